// Records and license texts for tests, built byte by byte at the documented
// offsets so that the tests do not lean on the record type's own layout.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "hv_license_utils.h"

namespace fixture {

struct record_bytes {
    std::uint8_t b[hv::HV_LICENSE_SIZE] = {};

    record_bytes& put_le(std::size_t offset, std::size_t width, std::uint64_t value) {
        for (std::size_t i = 0; i < width; ++i)
            b[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return *this;
    }
    // Copies text into a field; a shorter text leaves the field's remaining bytes as they are.
    record_bytes& put_text(std::size_t offset, std::string_view text) {
        std::memcpy(b + offset, text.data(), text.size());
        return *this;
    }

    hv::hv_license_t as_license() const {
        hv::hv_license_t license;
        std::memcpy(&license, b, sizeof b);
        return license;
    }

    std::string text() const {
        std::string out(hv::HV_LICENSE_TEXT_MAX, '\0');
        hv::hv_base64_encode(b, sizeof b, out.data(), out.size());
        return out;
    }
};

// Offsets of the stored format.
constexpr std::size_t CATEGORY = 64, TYPE = 65, SN = 66, RESOURCE_UNIT = 98, AVAILABLE_UNIT = 102,
                      START_TIME = 106, END_TIME = 114, PACKAGE_KEY = 122;

// A typical license: every field set, text fields shorter than their fields.
inline record_bytes typical() {
    record_bytes r;
    for (std::size_t i = 0; i < 64; ++i)
        r.b[i] = static_cast<std::uint8_t>(0xA0 + i);
    r.put_le(CATEGORY, 1, 7)
        .put_le(TYPE, 1, 9)
        .put_text(SN, "SN-0042")
        .put_le(RESOURCE_UNIT, 4, 100)
        .put_le(AVAILABLE_UNIT, 4, 42)
        .put_le(START_TIME, 8, 1700000000)
        .put_le(END_TIME, 8, 1800000000)
        .put_text(PACKAGE_KEY, "KEY-ALPHA");
    return r;
}

}  // namespace fixture
