// The verdict and JSON line of license_check.h, made by hvlic-batch's own
// writers over libhvlic.so.1's decoder, so that SQL gives the same words and
// bytes as hvlic-batch.
#include "license_check.h"

#include <cstring>

#include "json_writer.h"
#include "problem_text.h"
#include "verdict_check.h"

namespace {

static_assert(PROBLEM_TEXT_MAX < HVLIC_PG_REASON_MAX);
static_assert(JSON_LINE_MAX < HVLIC_PG_JSON_MAX);

hv::hv_license_t license_of(const hvlic_record& record) {
    static_assert(sizeof(hv::hv_license_t) == sizeof record.bytes);
    hv::hv_license_t license;
    std::memcpy(&license, record.bytes, sizeof license);
    return license;
}

bool is_short(std::size_t length) { return length < HVLIC_TEXT_MAX; }

}  // namespace

int hvlic_pg_check(const char* text, std::size_t length, int strict, hvlic_record* record,
                   char* reason) {
    std::size_t position = 0;
    const hvlic_verdict verdict = hvlic_decode(text, length, record, &position);
    char* end = reason;
    if (verdict != HVLIC_OK)
        end = write_problem_text(reason, text_check_of(verdict, position), length);
    else if (strict != 0 && is_short(length))
        end = write_short_text_problem(reason);
    *end = '\0';
    return end == reason ? 1 : 0;
}

std::size_t hvlic_pg_json(const char* text, std::size_t length, int strict, char* out) {
    hvlic_record record;
    char reason[HVLIC_PG_REASON_MAX];
    char* end = hvlic_pg_check(text, length, strict, &record, reason) != 0
                    ? write_json_record(out, license_of(record))
                    : write_json_error(out, reason);
    // The writers end every line with LF; the value is the object alone.
    --end;
    *end = '\0';
    return static_cast<std::size_t>(end - out);
}
