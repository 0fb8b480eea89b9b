// Reads on file descriptors that go on through what is not a failure: an
// interrupted call, and a descriptor in non-blocking mode (set by another
// program sharing it) that is not ready yet, which is waited for with
// poll(2). Writes go through the library's hv_write_all, which does the same.
#pragma once

#include <csignal>
#include <cstddef>

// Up to capacity bytes from fd: the count, 0 at the end of the input, or
// -errno on failure. Returns -EINTR, reading nothing, once *stop is set (also
// when it was set before the call); an interrupted read is tried again while
// it is not.
long read_waiting(int fd, char* buffer, std::size_t capacity,
                  const volatile std::sig_atomic_t* stop);
