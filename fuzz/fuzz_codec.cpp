// Fuzz target: both codec routines on arbitrary bytes and an arbitrary output
// capacity.
//
// Input: byte 0 selects how the payload is read (bit 0 set: each payload byte
// below 0xF8 becomes the alphabet character of its low 6 bits, so most texts
// decode; bytes from 0xF8 stay as they are), bytes 1 and 2 are a capacity
// (little-endian), the rest is the payload, given to the encoder as bytes and
// to the decoder as text.
//
// Checks, for each routine: the result and the output bytes match the
// reference model; a refusal leaves the whole buffer untouched, except the
// complete groups before a character outside the alphabet; guard bytes past
// the capacity and past the returned count are never touched. Then
// decode(encode(x)) == x and encode(decode(t)) == t, and both routines agree
// with OpenSSL's EVP_EncodeBlock / EVP_DecodeBlock where the two define the
// same thing. Built with HVLIC_FUZZ_OPENSSL=0 (a target without OpenSSL, such
// as a cross build's), the harness keeps every check but the last.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#ifndef HVLIC_FUZZ_OPENSSL
#define HVLIC_FUZZ_OPENSSL 1
#endif
#if HVLIC_FUZZ_OPENSSL
#include <openssl/evp.h>
#endif

#include "fuzz_support.h"
#include "hv_license_utils.h"

namespace {

using bytes = std::vector<std::uint8_t>;

// Bytes past the capacity, inside the allocation, so a write just past the
// capacity shows even without AddressSanitizer.
constexpr std::size_t GUARD = 32;

// A different value at each position, so an overwrite with any one value shows.
std::uint8_t guard_value(std::size_t i) { return static_cast<std::uint8_t>(0xA5 ^ (i * 29)); }

bytes guarded_buffer(std::size_t capacity) {
    bytes buffer(capacity + GUARD);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = guard_value(i);
    return buffer;
}

bool untouched_from(const bytes& buffer, std::size_t from) {
    for (std::size_t i = from; i < buffer.size(); ++i)
        if (buffer[i] != guard_value(i))
            return false;
    return true;
}

char* as_text(std::uint8_t* p) { return reinterpret_cast<char*>(p); }
const char* as_text(const std::uint8_t* p) { return reinterpret_cast<const char*>(p); }

// A capacity from 0 to needed + 8, so both sides of the limit come up often.
std::size_t capacity_near(std::size_t raw, std::size_t needed) { return raw % (needed + 9); }

void check_encode(const bytes& in, std::size_t capacity) {
    bytes out = guarded_buffer(capacity);
    const std::int32_t count =
        hv::hv_base64_encode(in.data(), in.size(), as_text(out.data()), capacity);
    const std::size_t needed = in.size() / 3 * 4;
    if (in.size() % 3 != 0 || needed > capacity) {
        FUZZ_CHECK(count == -1);
        FUZZ_CHECK(untouched_from(out, 0));
        return;
    }
    FUZZ_CHECK(count == static_cast<std::int32_t>(needed));
    FUZZ_CHECK(fuzz::reference_encode(in.data(), in.size())
                   .compare(0, needed, as_text(out.data()), needed) == 0);
    FUZZ_CHECK(untouched_from(out, needed));
}

void check_decode(const bytes& text, std::size_t capacity) {
    bytes out = guarded_buffer(capacity);
    const std::int32_t count =
        hv::hv_base64_decode(as_text(text.data()), text.size(), out.data(), capacity);
    const std::size_t needed = text.size() / 4 * 3;
    if (text.size() % 4 != 0 || needed > capacity) {
        FUZZ_CHECK(count == -1);
        FUZZ_CHECK(untouched_from(out, 0));
        return;
    }
    const std::size_t bad = fuzz::first_outside_alphabet(as_text(text.data()), text.size());
    const std::size_t written = bad == text.size() ? needed : bad / 4 * 3;
    FUZZ_CHECK(count == (bad == text.size() ? static_cast<std::int32_t>(needed) : -1));
    const auto expected = fuzz::reference_decode(as_text(text.data()), text.size());
    FUZZ_CHECK(expected.size() == written);
    FUZZ_CHECK(std::memcmp(out.data(), expected.data(), written) == 0);
    FUZZ_CHECK(untouched_from(out, written));
}

// decode(encode(x)) == x for every x whose length is a multiple of 3, and
// encode(decode(t)) == t for every t that decodes.
void check_round_trips(const bytes& payload) {
    if (payload.size() % 3 == 0) {
        bytes text(payload.size() / 3 * 4);
        bytes back(payload.size());
        FUZZ_CHECK(hv::hv_base64_encode(payload.data(), payload.size(), as_text(text.data()),
                                        text.size()) == static_cast<std::int32_t>(text.size()));
        FUZZ_CHECK(hv::hv_base64_decode(as_text(text.data()), text.size(), back.data(),
                                        back.size()) == static_cast<std::int32_t>(back.size()));
        FUZZ_CHECK(back == payload);
    }
    bytes record(payload.size() / 4 * 3);
    if (hv::hv_base64_decode(as_text(payload.data()), payload.size(), record.data(),
                             record.size()) >= 0) {
        bytes text(payload.size());
        FUZZ_CHECK(hv::hv_base64_encode(record.data(), record.size(), as_text(text.data()),
                                        text.size()) == static_cast<std::int32_t>(text.size()));
        FUZZ_CHECK(text == payload);
    }
}

#if HVLIC_FUZZ_OPENSSL
// OpenSSL's routines write standard base64, the same bit grouping and the same
// alphabet, with two differences that the comparison steps around:
//  - EVP_EncodeBlock pads a final group of 1 or 2 bytes with '=' where our
//    encoder refuses, so the encoders are compared on lengths that are a
//    multiple of 3 only.
//  - EVP_DecodeBlock skips leading tabs and spaces, drops trailing tabs,
//    spaces, CR, LF and '-', and reads '=' as zero bits (counted in its
//    result), all of which our decoder refuses. Every other byte, NUL and the
//    bytes from 0x80 included, is either an alphabet character to both or an
//    error to both, so the decoders are compared on texts free of those six.
bool openssl_reads_alike(const bytes& text) {
    for (const std::uint8_t c : text)
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '-' || c == '=')
            return false;
    return true;
}

void check_against_openssl(const bytes& payload) {
    const int len = static_cast<int>(payload.size());
    if (payload.size() % 3 == 0) {
        bytes ours(payload.size() / 3 * 4);
        bytes theirs(ours.size() + 1);  // EVP_EncodeBlock adds a NUL
        const std::int32_t count =
            hv::hv_base64_encode(payload.data(), payload.size(), as_text(ours.data()), ours.size());
        FUZZ_CHECK(EVP_EncodeBlock(theirs.data(), payload.data(), len) == count);
        FUZZ_CHECK(std::equal(ours.begin(), ours.end(), theirs.begin()));
    }
    if (openssl_reads_alike(payload)) {
        bytes ours(payload.size() / 4 * 3 + 3);
        bytes theirs(ours.size());
        const std::int32_t count =
            hv::hv_base64_decode(as_text(payload.data()), payload.size(), ours.data(), ours.size());
        const int theirs_count = EVP_DecodeBlock(theirs.data(), payload.data(), len);
        FUZZ_CHECK(count == theirs_count);
        if (count > 0)
            FUZZ_CHECK(std::memcmp(ours.data(), theirs.data(), static_cast<std::size_t>(count)) ==
                       0);
    }
}
#endif

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::quiet_streams(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const bool map_to_alphabet = (data[0] & 1) != 0;
    const std::size_t raw_capacity = data[1] | static_cast<std::size_t>(data[2]) << 8;
    bytes payload(data + 3, data + size);
    if (map_to_alphabet)
        for (std::uint8_t& c : payload)
            if (c < 0xF8)
                c = static_cast<std::uint8_t>(hv::HV_BASE64_ALPHABET[c & 63]);

    check_encode(payload, capacity_near(raw_capacity, payload.size() / 3 * 4));
    check_decode(payload, capacity_near(raw_capacity, payload.size() / 4 * 3));
    check_round_trips(payload);
#if HVLIC_FUZZ_OPENSSL
    check_against_openssl(payload);
#endif
    return 0;
}
