// The C interface's constants and struct layouts, as the script needs them:
// one text of "name=value" lines, read once when the module is loaded, so
// that no offset or size is written down twice.

#include <cstddef>

#include "hvlic.h"
#include "module_export.h"

namespace {

constexpr std::size_t TEXT_ROOM = 4096;

// A decimal number's digits at out, backwards from its end; returns the
// first digit.
constexpr char* put_digits_before(char* end, std::size_t value) {
    do {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

struct layout_text {
    char text[TEXT_ROOM] = {};
    std::size_t used = 0;

    constexpr void put(const char* name, std::size_t value) {
        for (const char* c = name; *c != '\0'; ++c)
            text[used++] = *c;
        text[used++] = '=';
        char digits[24] = {};
        char* const end = digits + sizeof digits;
        for (const char* d = put_digits_before(end, value); d != end; ++d)
            text[used++] = *d;
        text[used++] = '\n';
    }
};

#define PUT_OFFSET(out, prefix, type, member) out.put(prefix "." #member, offsetof(type, member))

constexpr layout_text make_layout() {
    layout_text out;
    out.put("TEXT_MAX", HVLIC_TEXT_MAX);
    out.put("FORM_MAX", HVLIC_FORM_MAX);
    out.put("REASON_MAX", HVLIC_REASON_MAX);
    out.put("RECORD_SIZE", HVLIC_RECORD_SIZE);
    // hvlic_make's opaque block: the record's first 64 bytes.
    out.put("OPAQUE_BLOCK_SIZE", 64);
    out.put("STRICT", HVLIC_STRICT);
    out.put("TEXT_WORDS", HVLIC_TEXT_WORDS);
    out.put("WALK_JSONL", HVLIC_WALK_JSONL);
    out.put("WALK_CSV", HVLIC_WALK_CSV);
    out.put("WALK_ITEMS", HVLIC_WALK_ITEMS);
    out.put("WALK_HEADER", HVLIC_WALK_HEADER);
    out.put("WALK_LINE_MAX", HVLIC_WALK_LINE_MAX);
    out.put("OK", HVLIC_OK);
    out.put("TOO_LONG", HVLIC_TOO_LONG);
    out.put("OUTSIDE_ALPHABET", HVLIC_OUTSIDE_ALPHABET);
    out.put("fields.size", sizeof(hvlic_fields));
    PUT_OFFSET(out, "fields", hvlic_fields, category);
    PUT_OFFSET(out, "fields", hvlic_fields, type);
    PUT_OFFSET(out, "fields", hvlic_fields, sn);
    out.put("fields.sn.size", sizeof hvlic_fields{}.sn);
    PUT_OFFSET(out, "fields", hvlic_fields, resource_unit);
    PUT_OFFSET(out, "fields", hvlic_fields, available_unit);
    PUT_OFFSET(out, "fields", hvlic_fields, start_time);
    PUT_OFFSET(out, "fields", hvlic_fields, end_time);
    PUT_OFFSET(out, "fields", hvlic_fields, package_key);
    out.put("fields.package_key.size", sizeof hvlic_fields{}.package_key);
    out.put("item.size", sizeof(hvlic_walk_item));
    PUT_OFFSET(out, "item", hvlic_walk_item, verdict);
    PUT_OFFSET(out, "item", hvlic_walk_item, position);
    PUT_OFFSET(out, "item", hvlic_walk_item, reason);
    out.put("finding.size", sizeof(hvlic_finding));
    PUT_OFFSET(out, "finding", hvlic_finding, code_point);
    PUT_OFFSET(out, "finding", hvlic_finding, column);
    PUT_OFFSET(out, "finding", hvlic_finding, size);
    out.put("totals.size", sizeof(hvlic_walk_totals));
    PUT_OFFSET(out, "totals", hvlic_walk_totals, lines);
    PUT_OFFSET(out, "totals", hvlic_walk_totals, refused);
    return out;
}

}  // namespace

extern "C" {

// The layout as text, NUL-ended; valid for the module's lifetime.
MODULE_EXPORT(module_layout) const char* module_layout() {
    static constexpr layout_text layout = make_layout();
    return layout.text;
}

}  // extern "C"
