// Label pairs of the Prometheus text format: name="value", the value escaped
// as the format asks (\\, \", \n). The format is UTF-8, and a license's text
// fields and a file's name may be any bytes: a byte outside well-formed
// UTF-8 is shown as U+FFFD, and then a second pair, name_hex="...", gives
// every byte of the value in hexadecimal, so that nothing is lost and two
// different values never share one label set.
#pragma once

#include <cstddef>
#include <string_view>

// The most bytes that put_label writes for a name and a value of these sizes.
constexpr std::size_t label_room(std::size_t name_size, std::size_t value_size) {
    // name="value",name_hex="hex": each byte is at most 3 as U+FFFD, 2 in hex.
    return 2 * name_size + 4 + 3 * value_size + 2 * value_size + 4 + 2;
}

// Writes the pair (and the hexadecimal one when needed), without a comma
// after it, at out, which has room for label_room(name.size(), length).
// Returns the end of what it wrote.
char* put_label(char* out, std::string_view name, const char* value, std::size_t length);
