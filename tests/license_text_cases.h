// tests/license_text_cases.tsv, the license texts at the edges of the
// decoding rule with the verdict and position that each must get, read for
// the C++ tests of the routines and of the C interface.
#pragma once

#include <cstddef>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "hv_license_utils.h"
#include "verdict_words.h"

namespace fixture {

// One row of the table once its recipe is expanded. `position` is parsed with `std::stoul` from
// the fourth column, so a non-numeric column throws while the table is read.
struct text_case {
    std::string name;
    std::string text;
    hv::hv_text_verdict verdict;
    std::size_t position;
};

namespace text_cases_detail {

// The table's verdict names; the C interface's other verdicts never come
// from the routines.
inline hv::hv_text_verdict verdict_named(const std::string& name) {
    if (name == "OK")
        return hv::hv_text_verdict::OK;
    if (name == "EMPTY")
        return hv::hv_text_verdict::EMPTY;
    if (name == "TOO_LONG")
        return hv::hv_text_verdict::TOO_LONG;
    if (name == "NOT_GROUPS")
        return hv::hv_text_verdict::LENGTH_NOT_GROUPS;
    if (name == "OUTSIDE_ALPHABET")
        return hv::hv_text_verdict::OUTSIDE_ALPHABET;
    throw std::runtime_error("unknown verdict: " + name);
}

// A recipe with {full} and {full:N} put in place.
inline std::string with_full(std::string recipe, const std::string& full) {
    // Each pass replaces the first "{full" token, up to the next '}', and then searches again from
    // the start. "{full}" becomes the whole text and "{full:N}" becomes its first N characters,
    // because `substr(6)` skips the six characters "{full:". For example, "{full:219}X" becomes
    // 219 characters of the full text followed by X.
    for (std::size_t at; (at = recipe.find("{full")) != std::string::npos;) {
        const std::size_t close = recipe.find('}', at);
        const std::string token = recipe.substr(at, close + 1 - at);
        const std::string piece =
            token == "{full}" ? full : full.substr(0, std::stoul(token.substr(6)));
        recipe.replace(at, token.size(), piece);
    }
    return recipe;
}

inline std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> columns;
    std::size_t from = 0;
    // Every tab ends a column and the rest of the line is always the last column. So "a\t\tb"
    // gives three columns with an empty middle one, and a line with no tab gives one column.
    for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
        columns.push_back(line.substr(from, tab - from));
    columns.push_back(line.substr(from));
    return columns;
}

inline std::vector<text_case> read(const std::string& path) {
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    // Lines starting with '#' are dropped before the header check, so comment lines may come
    // before the header.
    while (std::getline(file, line))
        if (!line.starts_with("#"))
            rows.push_back(split(line));
    if (rows.empty() || rows[0] != std::vector<std::string>{"name", "text", "verdict", "position"})
        throw std::runtime_error("unexpected header in " + path);
    std::string full;
    // The full text is found before any other row is built, because every recipe may refer to it.
    // If several rows have this name, the last one wins, and its text goes through `text_of`
    // without `with_full`.
    for (const auto& row : rows)
        if (row.size() == 4 && row[0] == "220 characters")
            full = verdict_words::text_of(row[1]);
    if (full.size() != hv::HV_LICENSE_TEXT_MAX)
        throw std::runtime_error("no case \"220 characters\" in " + path);
    std::vector<text_case> cases;
    // The loop starts at 1 to skip the header row.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const auto& row = rows[i];
        if (row.size() != 4)
            throw std::runtime_error("not four columns: " + row[0]);
        cases.push_back({row[0], verdict_words::text_of(with_full(row[1], full)),
                         verdict_named(row[2]), std::stoul(row[3])});
    }
    return cases;
}

}  // namespace text_cases_detail

// The table is read while this inline variable is initialised, so a missing file, a bad header or
// a bad row throws before any test runs.
inline const std::vector<text_case> TEXT_CASES =
    text_cases_detail::read(HVLIC_SOURCE_DIR "/tests/license_text_cases.tsv");

// FULL is declared after TEXT_CASES in this header, so it is initialised after it. It is simply
// the first data row's text, and `at(0)` throws if the table has no rows.
inline const std::string FULL = TEXT_CASES.at(0).text;

}  // namespace fixture
