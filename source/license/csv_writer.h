// CSV (RFC 4180): a header row, then one row per input line, each ending in
// CRLF. A decoded line fills the eight field columns and leaves `error`
// empty; a refused line leaves the eight empty and says why in `error`.
//
//   category,type,sn,resource_unit,available_unit,start_time,end_time,package_key,error
//   3,1,HV-1,64,48,1767225600,1798761600,PKG,
//   ,,,,,,,,empty line
//
// A text value is written byte for byte, between double quotes (each quote
// doubled) when it holds a comma, a double quote, CR or LF.
#pragma once

#include <cstddef>
#include <string_view>

#include "hv_license_utils.h"

// The longest row either routine writes, its line end included.
inline constexpr std::size_t CSV_LINE_MAX = 384;

// Each writes one row to out, which has room for CSV_LINE_MAX bytes, and
// returns the end of what it wrote.
char* write_csv_header(char* out);
char* write_csv_record(char* out, const hv::hv_license_t& license);
// The row of a refusal already in words (at most REASON_TEXT_MAX bytes,
// without a quote; between quotes when it holds a comma).
char* write_csv_error(char* out, std::string_view problem);
