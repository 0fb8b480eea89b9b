// One compact JSON object per line (RFC 8259), with the field names of
// hvlic's JSON form:
//
//   {"category":3,"type":1,"sn":"HV-1",...,"package_key":"PKG"}
//   {"error":"empty line"}
//
// Numbers are JSON numbers. A text field that is valid UTF-8 is a JSON
// string, escaped as RFC 8259 requires; any other text field is the object
// {"hex":"..."} of its bytes in lower-case hexadecimal, so no byte is lost.
#pragma once

#include <cstddef>
#include <string_view>

#include "hv_license_utils.h"

// The longest line either routine writes, its LF included.
inline constexpr std::size_t JSON_LINE_MAX = 768;

// Each writes one line to out, which has room for JSON_LINE_MAX bytes, and
// returns the end of what it wrote.
char* write_json_record(char* out, const hv::hv_license_t& license);
// The error record of a refusal already in words (at most REASON_TEXT_MAX
// bytes, written as it is).
char* write_json_error(char* out, std::string_view problem);
