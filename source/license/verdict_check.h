// The license utilities' verdicts (hv_license_utils.h) in the C interface's
// terms (hvlic.h).
#pragma once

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
