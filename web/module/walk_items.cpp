// The library's walk with HVLIC_WALK_ENTRIES, its entries cut down to what a
// page keeps of each line (16 bytes): where the line stands, its verdict, and
// hint bits from the finding behind its reason.
//
// Nothing here allocates: the script passes the buffers in.

#include <cstddef>
#include <cstdint>

#include "hvlic.h"
#include "module_export.h"

namespace {

// Hint bits of a refused line.
constexpr std::uint8_t HINT_BLANK = 1;            // the reason names a blank or invisible character
constexpr std::uint8_t HINT_DECODES_WITHOUT = 2;  // and the text decodes without it

std::uint8_t hints_of(const hvlic_finding& finding) {
    if (finding.code_point == 0)
        return 0;
    return HINT_BLANK |
           ((finding.flags & HVLIC_FINDING_DECODES_WITHOUT) != 0 ? HINT_DECODES_WITHOUT : 0);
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

MODULE_EXPORT(walk_item_size) std::size_t walk_item_size() { return sizeof(hvlic_walk_entry); }

// Writes a walk_line to line[k] for each of the count entries.
MODULE_EXPORT(walk_lines_of_items)
void walk_lines_of_items(const hvlic_walk_entry* entry, std::size_t count, walk_line* line) {
    for (std::size_t k = 0; k < count; ++k) {
        const hvlic_walk_item& from = entry[k].item;
        line[k] = walk_line{static_cast<double>(from.offset),
                            from.length > UINT32_MAX ? UINT32_MAX
                                                     : static_cast<std::uint32_t>(from.length),
                            static_cast<std::uint8_t>(from.verdict), hints_of(entry[k].finding), 0};
    }
}

}  // extern "C"
