// Writing a short output to standard output with write(2), so that a
// non-blocking descriptor is waited for instead of being taken for a failure
// (stdio gives up on EAGAIN and drops what it had buffered).
#pragma once

#include <cstddef>

namespace hv {

// Flushes stdout's buffer, so that what the caller printed before comes
// first, then writes data[0, length) to file descriptor 1, waiting with poll
// while it would block and going on after a signal. False when a write fails.
bool hv_write_standard_output(const char* data, std::size_t length);

}  // namespace hv
