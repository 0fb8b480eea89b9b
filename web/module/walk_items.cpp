// The library's walk with HVLIC_WALK_ITEMS, its items cut down to what a
// page keeps of each line (16 bytes): where the line stands, its verdict, and
// hint bits read from the library's reason.
//
// Nothing here allocates: the script passes the buffers in.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hvlic.h"
#include "module_export.h"

namespace {

// Hint bits of a refused line.
constexpr std::uint8_t HINT_BLANK = 1;            // the reason names a blank or invisible character
constexpr std::uint8_t HINT_DECODES_WITHOUT = 2;  // and the text decodes without it

std::uint8_t hints_of(std::string_view reason) {
    std::uint8_t hints = 0;
    if (reason.find(": U+") != std::string_view::npos)
        hints |= HINT_BLANK;
    if (reason.ends_with("without it the text decodes"))
        hints |= HINT_DECODES_WITHOUT;
    return hints;
}

}  // namespace

// One line as the page keeps it.
struct walk_line {
    double offset;         // of its first byte in the whole input (exact below 2^53)
    std::uint32_t length;  // bytes without the LF and a dropped CR, at most 2^32 - 1
    std::uint8_t verdict;  // hvlic_verdict
    std::uint8_t hints;
    std::uint16_t unused;
};
static_assert(sizeof(walk_line) == 16 && offsetof(walk_line, length) == 8 &&
              offsetof(walk_line, verdict) == 12 && offsetof(walk_line, hints) == 13);

extern "C" {

MODULE_EXPORT(walk_item_size) std::size_t walk_item_size() { return sizeof(hvlic_walk_item); }

// Writes a walk_line to line[k] for each of the count items.
MODULE_EXPORT(walk_lines_of_items)
void walk_lines_of_items(const hvlic_walk_item* item, std::size_t count, walk_line* line) {
    for (std::size_t k = 0; k < count; ++k) {
        const hvlic_walk_item& from = item[k];
        line[k] = walk_line{static_cast<double>(from.offset),
                            from.length > UINT32_MAX ? UINT32_MAX
                                                     : static_cast<std::uint32_t>(from.length),
                            static_cast<std::uint8_t>(from.verdict), hints_of(from.reason), 0};
    }
}

}  // extern "C"
