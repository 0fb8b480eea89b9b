// Captures what a test writes to stdout or stderr by pointing the stream's file
// descriptor at a temporary file, so printf and fprintf are caught as they are.
#pragma once

#include <cstdio>
#include <string>

#include <unistd.h>

class stream_capture {
public:
    explicit stream_capture(std::FILE* stream) : stream_(stream), fd_(fileno(stream)) {
        std::fflush(stream_);
        saved_fd_ = dup(fd_);
        file_ = std::tmpfile();
        dup2(fileno(file_), fd_);
    }

    stream_capture(const stream_capture&) = delete;
    stream_capture& operator=(const stream_capture&) = delete;

    ~stream_capture() {
        restore();
        std::fclose(file_);
    }

    // Ends the capture and returns everything written during it.
    std::string text() {
        restore();
        std::string out;
        std::rewind(file_);
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;)
            out.append(buf, n);
        return out;
    }

private:
    void restore() {
        if (saved_fd_ < 0)
            return;
        std::fflush(stream_);
        dup2(saved_fd_, fd_);
        close(saved_fd_);
        saved_fd_ = -1;
    }

    std::FILE* stream_;
    int fd_;
    int saved_fd_ = -1;
    std::FILE* file_ = nullptr;
};
