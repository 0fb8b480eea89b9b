// tests/verdict_words.tsv, the one table of refused texts and their reasons
// that every layer is checked against, read for the C++ tests; also
// tests/text_words.tsv, the words of one whole text, in the same format.
#pragma once

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace verdict_words {

struct row {
    std::string recipe;  // as the table writes the text
    std::string text;
    bool strict;
    std::string reason;  // empty: the text decodes
};

// A text from its recipe: {N} is N letters A; \t \r \n \\ and \xNN escapes.
inline std::string text_of(const std::string& recipe) {
    std::string text;
    for (std::size_t i = 0; i < recipe.size();) {
        const char c = recipe[i];
        if (c == '{') {
            const std::size_t close = recipe.find('}', i);
            text.append(std::stoul(recipe.substr(i + 1, close - i - 1)), 'A');
            i = close + 1;
        } else if (c == '\\') {
            const char e = recipe.at(i + 1);
            if (e == 'x') {
                text += static_cast<char>(std::stoi(recipe.substr(i + 2, 2), nullptr, 16));
                i += 4;
                continue;
            }
            text += e == 't'    ? '\t'
                    : e == 'r'  ? '\r'
                    : e == 'n'  ? '\n'
                    : e == '\\' ? '\\'
                                : throw std::runtime_error(recipe);
            i += 2;
        } else {
            text += c;
            ++i;
        }
    }
    return text;
}

inline std::vector<row> read(const std::string& path) {
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    std::vector<row> rows;
    std::string line;
    bool header = true;
    while (std::getline(file, line)) {
        if (line.starts_with("#"))
            continue;
        if (header) {
            if (line != "text\tstrict\treason")
                throw std::runtime_error("unexpected header: " + line);
            header = false;
            continue;
        }
        const std::size_t first = line.find('\t');
        const std::size_t second = line.find('\t', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            throw std::runtime_error("not three columns: " + line);
        const std::string recipe = line.substr(0, first);
        rows.push_back({recipe, text_of(recipe), line.substr(first + 1, second - first - 1) == "1",
                        line.substr(second + 1)});
    }
    return rows;
}

}  // namespace verdict_words
