// A verdict of the C interface (hvlic.h) as hvlic-batch's writers take it,
// for the programs that decode through that interface and word refusals as
// hvlic-batch does (the page's module, the SQLite extension).
#pragma once

#include <cstddef>

#include "hv_license_utils.h"
#include "hvlic.h"

inline hv::hv_text_check text_check_of(hvlic_verdict verdict, std::size_t position) {
    switch (verdict) {
    case HVLIC_OK:
        return {hv::hv_text_verdict::OK, 0};
    case HVLIC_EMPTY:
        return {hv::hv_text_verdict::EMPTY, 0};
    case HVLIC_TOO_LONG:
        return {hv::hv_text_verdict::TOO_LONG, 0};
    case HVLIC_NOT_GROUPS:
        return {hv::hv_text_verdict::LENGTH_NOT_GROUPS, 0};
    case HVLIC_OUTSIDE_ALPHABET:
    case HVLIC_INVALID_ARGUMENT:
        break;
    }
    return {hv::hv_text_verdict::OUTSIDE_ALPHABET, position};
}
