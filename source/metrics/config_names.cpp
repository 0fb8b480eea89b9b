#include "config_names.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "descriptor_io.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Reads the whole file into text; its size, or -1 after a message.
long read_whole(const char* program, const char* path, char* text, std::size_t capacity) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        (void)std::fprintf(stderr, "%s: %s: %s\n", program, path, std::strerror(errno));
        return -1;
    }
    const volatile std::sig_atomic_t never = 0;
    std::size_t size = 0;
    long count = 0;
    do {
        count = read_waiting(fd, text + size, capacity - size, &never);
        if (count > 0)
            size += static_cast<std::size_t>(count);
    } while (count > 0 && size < capacity);
    close(fd);
    if (count < 0) {
        (void)std::fprintf(stderr, "%s: %s: %s\n", program, path,
                           std::strerror(static_cast<int>(-count)));
        return -1;
    }
    if (size == capacity) {
        (void)std::fprintf(stderr, "%s: %s: longer than %zu bytes\n", program, path, capacity - 1);
        return -1;
    }
    return static_cast<long>(size);
}

}  // namespace

bool read_config(const char* program, const char* path, config_names& config) {
    config.count = 0;
    // One byte more than the largest file: a full buffer means a larger file.
    const long size = read_whole(program, path, config.text, sizeof config.text);
    if (size < 0)
        return false;
    char* end = config.text + size;
    std::size_t number = 0;
    for (char* line = config.text; line < end;) {
        ++number;
        char* line_end =
            static_cast<char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
        if (line_end == nullptr)
            line_end = end;
        char* next = line_end + 1;
        if (std::memchr(line, '\0', static_cast<std::size_t>(line_end - line)) != nullptr) {
            (void)std::fprintf(stderr, "%s: %s:%zu: a NUL byte in a file name\n", program, path,
                               number);
            return false;
        }
        while (line < line_end && blank(*line))
            ++line;
        while (line_end > line && blank(line_end[-1]))
            --line_end;
        if (line < line_end && *line != '#') {
            if (config.count == CONFIG_NAMES_MAX) {
                (void)std::fprintf(stderr, "%s: %s:%zu: more than %zu license files\n", program,
                                   path, number, CONFIG_NAMES_MAX);
                return false;
            }
            *line_end = '\0';
            config.names[config.count++] = line;
        }
        line = next;
    }
    return true;
}
