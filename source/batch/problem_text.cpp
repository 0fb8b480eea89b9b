#include "problem_text.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

char* put(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

char* put_number(char* out, std::size_t value) {
    return std::to_chars(out, out + 20, value).ptr;
}

}  // namespace

char* write_problem_text(char* out, const hv::hv_text_check& check, std::size_t length) {
    using hv::hv_text_verdict;
    switch (check.verdict) {
    case hv_text_verdict::OK:
        break;
    case hv_text_verdict::EMPTY:
        return put(out, "empty line");
    case hv_text_verdict::TOO_LONG:
        return put(out, "longer than 220 characters");
    case hv_text_verdict::LENGTH_NOT_GROUPS:
        out = put(out, "length ");
        out = put_number(out, length);
        return put(out, " is not a multiple of 4");
    case hv_text_verdict::OUTSIDE_ALPHABET:
        out = put(out, "character outside the alphabet at column ");
        return put_number(out, check.position + 1);
    }
    return out;
}
