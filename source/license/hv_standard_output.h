// Writing whole outputs to file descriptors with write(2), so that a
// non-blocking descriptor is waited for instead of being taken for a failure
// (stdio gives up on EAGAIN and drops what it had buffered).
#pragma once

#include <cstddef>

namespace hv {

// All of data[0, size) to fd, however many calls it takes: an interrupted
// write goes on, and a descriptor that another program has put in
// non-blocking mode is waited for with poll. Returns 0, or the errno of the
// failure.
int hv_write_all(int fd, const char* data, std::size_t size);

// Flushes stdout's buffer, so that what the caller printed before comes
// first, then writes data[0, length) to standard output with hv_write_all.
// False when a write fails.
bool hv_write_standard_output(const char* data, std::size_t length);

}  // namespace hv
