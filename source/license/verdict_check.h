// The C interface's verdicts (hvlic.h) and the license utilities'
// (hv_license_utils.h), each in the other's terms.
#pragma once

#include <cstddef>

#include "hv_license_utils.h"
#include "hvlic.h"

inline hvlic_verdict c_verdict_of(hv::hv_text_verdict verdict) {
    switch (verdict) {
    case hv::hv_text_verdict::OK: return HVLIC_OK;
    case hv::hv_text_verdict::EMPTY: return HVLIC_EMPTY;
    case hv::hv_text_verdict::TOO_LONG: return HVLIC_TOO_LONG;
    case hv::hv_text_verdict::LENGTH_NOT_GROUPS: return HVLIC_NOT_GROUPS;
    case hv::hv_text_verdict::OUTSIDE_ALPHABET: break;
    }
    return HVLIC_OUTSIDE_ALPHABET;
}

inline hv::hv_text_check text_check_of(hvlic_verdict verdict, std::size_t position) {
    switch (verdict) {
    case HVLIC_OK:
    case HVLIC_SHORT: return {hv::hv_text_verdict::OK, 0};
    case HVLIC_EMPTY: return {hv::hv_text_verdict::EMPTY, 0};
    case HVLIC_TOO_LONG: return {hv::hv_text_verdict::TOO_LONG, 0};
    case HVLIC_NOT_GROUPS: return {hv::hv_text_verdict::LENGTH_NOT_GROUPS, 0};
    case HVLIC_OUTSIDE_ALPHABET:
    case HVLIC_INVALID_ARGUMENT: break;
    }
    return {hv::hv_text_verdict::OUTSIDE_ALPHABET, position};
}
