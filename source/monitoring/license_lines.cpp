/*
 * Reads license texts from a descriptor and passes each line to a handler as the library's walk
 * item. The walk runs in the caller's memory. Each input chunk is fed to it, possibly over several
 * calls, and after every feed the items written so far go to the handler. At the end of input,
 * hvlic_walk_end delivers what the walk still holds. A stop signal, a false return from the
 * handler or a failed read ends the reading early.
 */
#include "license_lines.h"

#include <cerrno>
#include <cstring>

#include "descriptor_io.h"

namespace {

// Hands the items that the walk wrote to the handler; false when it stops.
bool hand_items(const char* items, std::size_t written, license_line_handler handler,
                void* context) {
    // Only whole items are handed out; the bound stops before any partial item at the end.
    for (std::size_t at = 0; at + sizeof(hvlic_walk_item) <= written;
         at += sizeof(hvlic_walk_item)) {
        hvlic_walk_item item;
        // Copied out, since the items buffer is plain char storage that need not be aligned for
        // hvlic_walk_item.
        std::memcpy(&item, items + at, sizeof item);
        if (!handler(context, item))
            return false;
    }
    return true;
}

}  // namespace

lines_result read_license_lines(int fd, const license_line_buffers& buffers,
                                license_line_handler handler, void* context,
                                const volatile std::sig_atomic_t* stop, int* error) {
    hvlic_walk* walk = hvlic_walk_start(buffers.walk_memory, buffers.walk_memory_size,
                                        HVLIC_WALK_ITEMS, HVLIC_STRICT);
    if (walk == nullptr) {
        *error = EINVAL;
        return lines_result::failed;
    }
    std::size_t written = 0;
    for (;;) {
        const long count = read_waiting(fd, buffers.input, buffers.input_size, stop);
        // Checked before the read's result, so a read cut short by a signal ends as stopped rather
        // than failed.
        if (*stop != 0)
            return lines_result::stopped;
        if (count < 0) {
            *error = static_cast<int>(-count);
            return lines_result::failed;
        }
        if (count == 0)
            break;
        const auto size = static_cast<std::size_t>(count);
        for (std::size_t at = 0; at < size;) {
            // A feed may consume only part of the chunk when the items buffer fills, so the loop
            // feeds the rest after the items are handed out.
            at += hvlic_walk_feed(walk, buffers.input + at, size - at, buffers.items,
                                  buffers.items_size, &written);
            if (!hand_items(buffers.items, written, handler, context))
                return lines_result::stopped;
        }
    }
    (void)hvlic_walk_end(walk, buffers.items, buffers.items_size, &written);
    return hand_items(buffers.items, written, handler, context) ? lines_result::done
                                                                : lines_result::stopped;
}
