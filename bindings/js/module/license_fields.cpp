// A decoded license's fields as the script reads them: hvlic_read_fields,
// and for each text field its length and what its bytes are, so that the
// script makes each string with one native call and scans nothing.

#include <cstdint>
#include <cstring>

#include "hvlic.h"
#include "module_export.h"

namespace {

enum text_kind : std::uint32_t {
    TEXT_ASCII = 0,
    TEXT_UTF8 = 1,
    TEXT_BYTES = 2
};

// The field's length in the low byte, its kind above it.
std::uint32_t text_shape(const char* text) {
    const std::size_t length = std::strlen(text);
    std::uint32_t kind = TEXT_ASCII;
    for (std::size_t k = 0; k < length; ++k) {
        if (static_cast<unsigned char>(text[k]) >= 0x80) {
            kind = hvlic_utf8_prefix(text, length) == length ? TEXT_UTF8 : TEXT_BYTES;
            break;
        }
    }
    return static_cast<std::uint32_t>(length) | kind << 8;
}

}  // namespace

extern "C" {

// hvlic_read_fields, then shapes[0] for sn and shapes[1] for package_key.
MODULE_EXPORT(module_read_fields)
int module_read_fields(const hvlic_record* record, hvlic_fields* fields, std::uint32_t* shapes) {
    if (hvlic_read_fields(record, fields) != 0)
        return -1;
    shapes[0] = text_shape(fields->sn);
    shapes[1] = text_shape(fields->package_key);
    return 0;
}

}  // extern "C"
