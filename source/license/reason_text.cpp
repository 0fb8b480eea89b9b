#include "reason_text.h"

#include "csv_writer.h"
#include "json_writer.h"
#include "record_values.h"
#include "verdict_check.h"

namespace {

char* write_verdict_words(char* out, const text_verdict& found, std::uint64_t length) {
    switch (found.verdict) {
    case HVLIC_OK:
    case HVLIC_INVALID_ARGUMENT: break;
    case HVLIC_EMPTY: return put_text(out, "empty line");
    case HVLIC_TOO_LONG: return put_text(out, "longer than 220 characters");
    case HVLIC_NOT_GROUPS:
        out = put_text(out, "length ");
        out = put_number(out, length);
        return put_text(out, " is not a multiple of 4");
    case HVLIC_OUTSIDE_ALPHABET:
        out = put_text(out, "character outside the alphabet at column ");
        out = put_number(out, std::uint64_t{found.position} + 1);
        break;
    case HVLIC_SHORT: return put_text(out, "shorter than 220 characters");
    }
    return out;
}

}  // namespace

char* write_reason(char* out, const text_verdict& found, std::uint64_t length,
                   const blank_hint& hint) {
    char* const start = out;
    out = write_verdict_words(out, found, length);
    if (out == start || hint.blank.which < 0)
        return out;
    out = put_text(out, ": ");
    out = put_text(out, BLANK_CHARACTERS[hint.blank.which].name);
    out = put_text(out, " at column ");
    out = put_number(out, hint.blank.position + 1);
    if (hint.decodes_without)
        out = put_text(out, ", and without it the text decodes");
    return out;
}

// The longest verdict's words, with the longest blank character's.
static_assert(REASON_TEXT_MAX >= 33 + 2 + 28 + 11 + NUMBER_TEXT_MAX + 33);

char* write_problem_text(char* out, const hv::hv_text_check& check, std::size_t length) {
    return write_verdict_words(out, {c_verdict_of(check.verdict), check.position}, length);
}

char* write_json_refusal(char* out, const hv::hv_text_check& check, std::size_t length) {
    char problem[PROBLEM_TEXT_MAX];
    const char* problem_end = write_problem_text(problem, check, length);
    return write_json_error(out, {problem, static_cast<std::size_t>(problem_end - problem)});
}

char* write_csv_refusal(char* out, const hv::hv_text_check& check, std::size_t length) {
    char problem[PROBLEM_TEXT_MAX];
    const char* problem_end = write_problem_text(problem, check, length);
    return write_csv_error(out, {problem, static_cast<std::size_t>(problem_end - problem)});
}
