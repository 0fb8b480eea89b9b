// The verdict and JSON line of license_check.h: the verdict and its words
// from libhvlic.so.1's hvlic_check, the line from the library's own JSON
// writer (the one its walk writes hvlic-batch's lines with), so that SQL
// gives the same words and bytes as hvlic-batch.
#include "license_check.h"

#include <cstring>
#include <string_view>

#include "json_writer.h"

namespace {

static_assert(HVLIC_REASON_MAX <= HVLIC_PG_REASON_MAX);
static_assert(JSON_LINE_MAX < HVLIC_PG_JSON_MAX);

hv::hv_license_t license_of(const hvlic_record& record) {
    static_assert(sizeof(hv::hv_license_t) == sizeof record.bytes);
    hv::hv_license_t license;
    std::memcpy(&license, record.bytes, sizeof license);
    return license;
}

}  // namespace

int hvlic_pg_check(const char* text, std::size_t length, int strict, hvlic_record* record,
                   char* reason) {
    const unsigned flags = strict != 0 ? HVLIC_STRICT : 0u;
    return hvlic_check(text, length, flags, record, nullptr, reason, HVLIC_PG_REASON_MAX) ==
                   HVLIC_OK
               ? 1
               : 0;
}

std::size_t hvlic_pg_json(const char* text, std::size_t length, int strict, char* out) {
    hvlic_record record;
    char reason[HVLIC_PG_REASON_MAX];
    char* end = hvlic_pg_check(text, length, strict, &record, reason) != 0
                    ? write_json_record(out, license_of(record))
                    : write_json_error(out, reason);
    // The writer ends every line with LF; the value is the object alone.
    --end;
    *end = '\0';
    return static_cast<std::size_t>(end - out);
}
