// The C interface's walk (hvlic.h): lines fed in chunks cut anywhere, each
// decoded and written out as hvlic-batch writes it.
//
// A line that lies whole inside the chunk given is decoded where it lies. Only
// the line that a chunk ends inside of is kept for the next chunk: its bytes
// while it may still be a license text give or take one blank character,
// after that only its length, the first blank character in it, whether it
// looks like UTF-16 so far, and whether its last byte so far is a CR (dropped
// if an LF follows).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "blank_scan.h"
#include "csv_writer.h"
#include "hv_license_utils.h"
#include "hvlic.h"
#include "json_writer.h"
#include "reason_text.h"
#include "utf16_scan.h"

namespace {

// The longest text for which a reason can say "without it the text decodes":
// a whole license text and a blank character of the longest form.
constexpr std::size_t TEXT_HELD_MAX = hv::HV_LICENSE_TEXT_MAX + BLANK_SIZE_MAX;
// Held with the CR that may come before its LF.
constexpr std::size_t LINE_HELD_MAX = TEXT_HELD_MAX + 1;

constexpr unsigned KNOWN_FLAGS = HVLIC_STRICT | HVLIC_WALK_HEADER | HVLIC_WALK_STOP_REFUSED;

struct walk_state {
    std::uint64_t lines;
    std::uint64_t refused;
    std::uint64_t consumed;    // input bytes taken before this call's
    std::uint64_t line_start;  // offset of the unfinished line's first byte
    // The unfinished line: held bytes, or, once counting, its length (a last
    // CR not included while cr_pending) and the searches so far.
    std::uint64_t counted;
    blank_stream blanks;
    utf16_stream utf16;
    std::uint32_t held_size;
    int format;
    unsigned flags;
    bool started;   // the unfinished line has bytes
    bool counting;  // it is too long to hold
    bool cr_pending;
    bool header_due;
    bool ended;
    char held[LINE_HELD_MAX];
    char reason[HVLIC_REASON_MAX];
};

// Room for any line's output, and at the end for the CSV header (86 bytes)
// and the last line's row together.
static_assert(HVLIC_WALK_LINE_MAX >= JSON_LINE_MAX && HVLIC_WALK_LINE_MAX >= CSV_LINE_MAX + 128 &&
              HVLIC_WALK_LINE_MAX >= sizeof(hvlic_walk_entry));
static_assert(HVLIC_REASON_MAX == REASON_TEXT_MAX + 1);
// Bindings read items at these offsets (no call takes the struct, so the ABI
// check cannot see it): the same on 32- and 64-bit hosts and in WebAssembly.
static_assert(offsetof(hvlic_walk_item, offset) == 8 && offsetof(hvlic_walk_item, length) == 16 &&
              offsetof(hvlic_walk_item, verdict) == 24 &&
              offsetof(hvlic_walk_item, position) == 28 &&
              offsetof(hvlic_walk_item, record) == 32 && offsetof(hvlic_walk_item, reason) == 197 &&
              sizeof(hvlic_walk_item) == 392);
static_assert(offsetof(hvlic_walk_entry, finding) == 392 && sizeof(hvlic_walk_entry) == 408 &&
              offsetof(hvlic_finding, column) == 4 && offsetof(hvlic_finding, size) == 8 &&
              offsetof(hvlic_finding, flags) == 12);

walk_state& state_of(hvlic_walk* walk) { return *reinterpret_cast<walk_state*>(walk); }
const walk_state& state_of(const hvlic_walk* walk) {
    return *reinterpret_cast<const walk_state*>(walk);
}

// One finished line as the writers take it.
struct finished_line {
    const char* text;  // null for a counted line
    std::uint64_t length;
    std::uint64_t offset;
};

// What a refused line's words add to its verdict. A counted line is too
// long to decode, with or without a character.
text_finding finding_of(const walk_state& walk, const finished_line& line) {
    if (line.text != nullptr)
        return find_text_finding(line.text, static_cast<std::size_t>(line.length), walk.flags);
    if (looks_like_utf16(walk.utf16))
        return {NO_BLANK, 0, false, true};
    if (walk.blanks.found.which < 0)
        return NO_FINDING;
    return {walk.blanks.found, static_cast<std::uint8_t>(blank_size(walk.blanks.found)), false,
            false};
}

// Writes a line as an item, and with its finding as an entry.
char* write_item(const walk_state& walk, const finished_line& line, const text_verdict& found,
                 const hv::hv_license_t& license, std::size_t reason_length,
                 const text_finding& finding, char* out) {
    hvlic_walk_entry entry;
    std::memset(&entry, 0, sizeof entry);
    hvlic_walk_item& item = entry.item;
    item.number = walk.lines;
    item.offset = line.offset;
    item.length = line.length;
    item.verdict = found.verdict;
    item.position = static_cast<std::uint32_t>(found.position);
    std::memcpy(item.record.bytes, &license, sizeof item.record.bytes);
    std::memcpy(item.reason, walk.reason, reason_length);
    if (walk.format == HVLIC_WALK_ITEMS) {
        std::memcpy(out, &item, sizeof item);
        return out + sizeof item;
    }
    entry.finding = c_finding_of(finding);
    std::memcpy(out, &entry, sizeof entry);
    return out + sizeof entry;
}

// Decodes a finished line, counts it, writes its output at out and returns
// the end; *refused_line says whether it was refused (its reason is then the
// walk's). A counted line is too long to be anything but refused.
char* write_line(walk_state& walk, const finished_line& line, char* out, bool* refused_line) {
    hv::hv_license_t license;  // NOLINT(cppcoreguidelines-pro-type-member-init): cleared below
    text_verdict found{HVLIC_TOO_LONG, 0};
    if (line.text != nullptr) {
        found = check_text(line.text, static_cast<std::size_t>(line.length), walk.flags, license);
    } else {
        std::memset(&license, 0, sizeof license);
    }
    ++walk.lines;
    *refused_line = found.verdict != HVLIC_OK;
    const bool items = walk.format == HVLIC_WALK_ITEMS || walk.format == HVLIC_WALK_ENTRIES;
    if (!*refused_line && !items)
        return walk.format == HVLIC_WALK_JSONL ? write_json_record(out, license)
                                               : write_csv_record(out, license);
    std::size_t reason_length = 0;
    text_finding finding = NO_FINDING;
    if (*refused_line) {
        ++walk.refused;
        finding = finding_of(walk, line);
        reason_length = static_cast<std::size_t>(
            write_reason(walk.reason, found, line.length, finding, walk.flags) - walk.reason);
        walk.reason[reason_length] = '\0';
        if (!items) {
            const std::string_view why(walk.reason, reason_length);
            return walk.format == HVLIC_WALK_JSONL ? write_json_error(out, why)
                                                   : write_csv_error(out, why);
        }
        std::memset(&license, 0, sizeof license);
    }
    return write_item(walk, line, found, license, reason_length, finding, out);
}

// Counts bytes of a line too long to hold; a last CR waits to be known as
// text (another byte follows) or as the CR before an LF (dropped).
void count_bytes(walk_state& walk, const char* bytes, std::size_t n) {
    if (n == 0)
        return;
    if (walk.cr_pending) {
        feed_blank_stream(walk.blanks, "\r", 1);
        feed_utf16_stream(walk.utf16, "\r", 1);
        ++walk.counted;
        walk.cr_pending = false;
    }
    if (bytes[n - 1] == '\r') {
        walk.cr_pending = true;
        --n;
    }
    feed_blank_stream(walk.blanks, bytes, n);
    feed_utf16_stream(walk.utf16, bytes, n);
    walk.counted += n;
}

// Adds bytes without an LF to the unfinished line.
void add_to_line(walk_state& walk, const char* bytes, std::size_t n, std::uint64_t offset) {
    if (n == 0)
        return;
    if (!walk.started) {
        walk.started = true;
        walk.line_start = offset;
    }
    if (!walk.counting) {
        if (walk.held_size + n <= LINE_HELD_MAX) {
            std::memcpy(walk.held + walk.held_size, bytes, n);
            walk.held_size += static_cast<std::uint32_t>(n);
            return;
        }
        walk.counting = true;
        walk.counted = 0;
        walk.cr_pending = false;
        walk.blanks = NEW_BLANK_STREAM;
        walk.utf16 = NEW_UTF16_STREAM;
        count_bytes(walk, walk.held, walk.held_size);
        walk.held_size = 0;
    }
    count_bytes(walk, bytes, n);
}

// The unfinished line, ended by an LF or by the input's end.
finished_line take_line(walk_state& walk, bool ended_by_lf) {
    finished_line line{walk.held, walk.held_size, walk.line_start};
    if (walk.counting) {
        // A CR last in the input is text; before an LF it is dropped.
        if (walk.cr_pending && !ended_by_lf) {
            feed_blank_stream(walk.blanks, "\r", 1);
            feed_utf16_stream(walk.utf16, "\r", 1);
            ++walk.counted;
        }
        line = {nullptr, walk.counted, walk.line_start};
    } else if (ended_by_lf && line.length > 0 && walk.held[line.length - 1] == '\r') {
        --line.length;
    }
    walk.started = walk.counting = walk.cr_pending = false;
    walk.held_size = 0;
    return line;
}

char* write_header_if_due(walk_state& walk, char* out) {
    if (!walk.header_due)
        return out;
    walk.header_due = false;
    return write_csv_header(out);
}

}  // namespace

extern "C" {

size_t hvlic_walk_size(void) { return sizeof(walk_state); }

hvlic_walk* hvlic_walk_start(void* memory, size_t size, int format, unsigned flags) {
    if (memory == nullptr || size < sizeof(walk_state) ||
        reinterpret_cast<std::uintptr_t>(memory) % alignof(walk_state) != 0 ||
        (format != HVLIC_WALK_JSONL && format != HVLIC_WALK_CSV && format != HVLIC_WALK_ITEMS &&
         format != HVLIC_WALK_ENTRIES) ||
        (flags & ~KNOWN_FLAGS) != 0)
        return nullptr;
    // The caller owns the memory; the placement new only begins the state's
    // lifetime in it.
    // cppcheck-suppress legacyUninitvar
    walk_state* const state = new (memory) walk_state{};  // NOLINT(cppcoreguidelines-owning-memory)
    state->format = format;
    state->flags = flags;
    state->header_due = format == HVLIC_WALK_CSV && (flags & HVLIC_WALK_HEADER) != 0;
    return reinterpret_cast<hvlic_walk*>(state);
}

size_t hvlic_walk_feed(hvlic_walk* walk, const char* input, size_t length, char* out,
                       size_t capacity, size_t* written) {
    if (written != nullptr)
        *written = 0;
    if (walk == nullptr || (input == nullptr && length != 0) || out == nullptr ||
        written == nullptr)
        return 0;
    walk_state& state = state_of(walk);
    if (state.ended || capacity < HVLIC_WALK_LINE_MAX)
        return 0;
    char* const out_start = out;
    const auto room = [&] {
        return capacity - static_cast<std::size_t>(out - out_start) >= HVLIC_WALK_LINE_MAX;
    };
    out = write_header_if_due(state, out);
    const bool stop_refused = (state.flags & HVLIC_WALK_STOP_REFUSED) != 0;
    std::size_t at = 0;
    while (at < length && room()) {
        const char* const begin = input + at;
        const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', length - at));
        if (lf == nullptr) {
            add_to_line(state, begin, length - at, state.consumed + at);
            at = length;
            break;
        }
        const auto size = static_cast<std::size_t>(lf - begin);
        finished_line line{};
        if (state.started) {
            add_to_line(state, begin, size, state.consumed + at);
            line = take_line(state, true);
        } else {
            line = {begin, size, state.consumed + at};
            if (size > 0 && begin[size - 1] == '\r')
                --line.length;
        }
        at += size + 1;
        bool refused_line = false;
        out = write_line(state, line, out, &refused_line);
        if (refused_line && stop_refused)
            break;
    }
    state.consumed += at;
    *written = static_cast<std::size_t>(out - out_start);
    return at;
}

int hvlic_walk_end(hvlic_walk* walk, char* out, size_t capacity, size_t* written) {
    if (written != nullptr)
        *written = 0;
    if (walk == nullptr || out == nullptr || written == nullptr || capacity < HVLIC_WALK_LINE_MAX)
        return -1;
    walk_state& state = state_of(walk);
    if (state.ended)
        return 0;
    char* end = write_header_if_due(state, out);
    if (state.started) {
        bool refused_line = false;
        end = write_line(state, take_line(state, false), end, &refused_line);
    }
    state.ended = true;
    *written = static_cast<std::size_t>(end - out);
    return 0;
}

void hvlic_walk_counts(const hvlic_walk* walk, hvlic_walk_totals* counts) {
    if (counts == nullptr)
        return;
    *counts = {};
    if (walk != nullptr)
        *counts = {state_of(walk).lines, state_of(walk).refused};
}

const char* hvlic_walk_reason(const hvlic_walk* walk) {
    return walk != nullptr ? state_of(walk).reason : "";
}

}  // extern "C"
