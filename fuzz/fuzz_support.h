// Shared by the fuzz harnesses: a reference model of the text codec, written
// from the format's definition rather than from the library's code, the check
// that turns a broken invariant into a crash, and quiet standard streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "hv_license_utils.h"

// A broken invariant aborts, which libFuzzer records as a crash with the
// input that caused it.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

namespace fuzz {

// The 6-bit value of a text character, or -1 for a character outside the
// alphabet. A linear search, independent of the decoder's reverse table.
inline int alphabet_value(unsigned char c) {
    for (int i = 0; i < 64; ++i)
        if (static_cast<unsigned char>(hv::HV_BASE64_ALPHABET[i]) == c)
            return i;
    return -1;
}

// Position of the first character outside the alphabet, or len when none is.
inline std::size_t first_outside_alphabet(const char* text, std::size_t len) {
    for (std::size_t i = 0; i < len; ++i)
        if (alphabet_value(static_cast<unsigned char>(text[i])) < 0)
            return i;
    return len;
}

// The text form of in[0, len), len a multiple of 3.
inline std::string reference_encode(const std::uint8_t* in, std::size_t len) {
    std::string out;
    for (std::size_t i = 0; i + 3 <= len; i += 3) {
        const std::uint32_t bits = static_cast<std::uint32_t>(in[i]) << 16 |
                                   static_cast<std::uint32_t>(in[i + 1]) << 8 | in[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6)
            out += hv::HV_BASE64_ALPHABET[bits >> shift & 63];
    }
    return out;
}

// The bytes of the complete groups of text[0, len) that hold only alphabet
// characters, up to the first group that does not.
inline std::basic_string<std::uint8_t> reference_decode(const char* text, std::size_t len) {
    std::basic_string<std::uint8_t> out;
    for (std::size_t i = 0; i + 4 <= len; i += 4) {
        std::uint32_t bits = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const int value = alphabet_value(static_cast<unsigned char>(text[i + k]));
            if (value < 0)
                return out;
            bits = bits << 6 | static_cast<std::uint32_t>(value);
        }
        out += static_cast<std::uint8_t>(bits >> 16);
        out += static_cast<std::uint8_t>(bits >> 8);
        out += static_cast<std::uint8_t>(bits);
    }
    return out;
}

// The code point of the UTF-8 sequence p[0, size), read without checks: the
// caller knows it well-formed.
inline std::uint32_t utf8_code_point(const char* p, std::size_t size) {
    const auto lead = static_cast<unsigned char>(p[0]);
    if (size == 1)
        return lead;
    std::uint32_t value = lead & (0x7Fu >> size);
    for (std::size_t k = 1; k < size; ++k)
        value = value << 6 | (static_cast<unsigned char>(p[k]) & 0x3Fu);
    return value;
}

// Sends standard output to /dev/null, and has libFuzzer close both standard
// streams (-close_fd_mask=3) before fuzzing: the encoder's refusals and the
// decoder's reports would otherwise print for most inputs. libFuzzer keeps
// its own output and the sanitizer reports on a duplicate of standard error.
// The flag goes first, so one given on the command line still wins.
inline void quiet_streams(int* argc, char*** argv) {
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
        dup2(null_fd, STDOUT_FILENO);
        close(null_fd);
    }
    static char close_fd_mask[] = "-close_fd_mask=3";
    static char* args[256];
    if (*argc < 1 || *argc + 2 > static_cast<int>(sizeof args / sizeof *args))
        return;
    int n = 0;
    args[n++] = (*argv)[0];
    args[n++] = close_fd_mask;
    for (int i = 1; i < *argc; ++i)
        args[n++] = (*argv)[i];
    args[n] = nullptr;
    *argc = n;
    *argv = args;
}

}  // namespace fuzz
