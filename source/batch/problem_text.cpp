/*
 * Turns a text check's verdict into the words of a refused line, written with put_text and
 * put_number into room the caller keeps.
 */
#include "problem_text.h"

#include <cstdint>

#include "record_values.h"

char* write_problem_text(char* out, const hv::hv_text_check& check, std::size_t length) {
    using hv::hv_text_verdict;
    switch (check.verdict) {
    // OK writes nothing and returns out unchanged.
    case hv_text_verdict::OK:
        break;
    case hv_text_verdict::EMPTY:
        return put_text(out, "empty line");
    case hv_text_verdict::TOO_LONG:
        return put_text(out, "longer than 220 characters");
    case hv_text_verdict::LENGTH_NOT_GROUPS:
        out = put_text(out, "length ");
        out = put_number(out, std::uint64_t{length});
        return put_text(out, " is not a multiple of 4");
    case hv_text_verdict::OUTSIDE_ALPHABET:
        out = put_text(out, "character outside the alphabet at column ");
        // The position counts from 0 and the column from 1, so position 4 reads as column 5.
        out = put_number(out, std::uint64_t{check.position} + 1);
        break;
    }
    return out;
}

char* write_short_text_problem(char* out) { return put_text(out, "shorter than 220 characters"); }
