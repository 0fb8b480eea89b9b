// License texts at the edges of the decoding rule, with the verdict and
// position that each must get, shared by the tests of every interface that
// decodes: the C++ routines and the C interface.
#pragma once

#include <cstddef>
#include <string>

#include "hv_license_utils.h"
#include "license_fixture.h"

namespace fixture {

inline const std::string FULL = typical().text();

struct text_case {
    const char* name;
    std::string text;
    hv::hv_text_verdict verdict;
    std::size_t position;
};

inline const text_case TEXT_CASES[] = {
    {"220 characters", FULL, hv::hv_text_verdict::OK, 0},
    {"4 characters", "AAAA", hv::hv_text_verdict::OK, 0},
    {"empty", "", hv::hv_text_verdict::EMPTY, 0},
    {"219 characters", FULL.substr(0, 219), hv::hv_text_verdict::LENGTH_NOT_GROUPS, 0},
    {"221 characters", FULL + "A", hv::hv_text_verdict::TOO_LONG, 0},
    {"224 characters", FULL + "AAAA", hv::hv_text_verdict::TOO_LONG, 0},
    // The length is judged before any character.
    {"3 refused characters", "!!!", hv::hv_text_verdict::LENGTH_NOT_GROUPS, 0},
    {"228 refused characters", std::string(228, '!'), hv::hv_text_verdict::TOO_LONG, 0},
    {"refused at 9", FULL.substr(0, 9) + "!" + FULL.substr(10, 2),
     hv::hv_text_verdict::OUTSIDE_ALPHABET, 9},
    {"refused at 0 and 5", "-AAAA!AA", hv::hv_text_verdict::OUTSIDE_ALPHABET, 0},
    {"padding", "AAA=", hv::hv_text_verdict::OUTSIDE_ALPHABET, 3},
    {"high byte last", FULL.substr(0, 219) + "\xff", hv::hv_text_verdict::OUTSIDE_ALPHABET, 219},
    {"NUL inside", std::string("AAAA\0AAA", 8), hv::hv_text_verdict::OUTSIDE_ALPHABET, 4},
};

}  // namespace fixture
