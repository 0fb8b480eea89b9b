// hv_base64_encode / hv_base64_decode beside OpenSSL's EVP_EncodeBlock /
// EVP_DecodeBlock on the same bytes and the same text, in one run: one license
// record (165 bytes, 220 characters) and 768 KiB.
//
// HV_BASE64_ALPHABET is the RFC 4648 alphabet, so OpenSSL reads the same text;
// every benchmark first checks that its routine gives the expected result.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "hv_license_utils.h"

namespace {

constexpr std::size_t RECORD_BYTES = hv::HV_LICENSE_SIZE;
constexpr std::size_t LARGE_BYTES = 768 * 1024;
static_assert(LARGE_BYTES % 3 == 0);

// Bytes from a fixed linear congruential sequence: the same input every run.
std::vector<std::uint8_t> make_bytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t state = 0x2545F491u;
    for (auto& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

std::vector<char> make_text(const std::vector<std::uint8_t>& bytes) {
    std::vector<char> text(bytes.size() / 3 * 4);
    hv::hv_base64_encode(bytes.data(), bytes.size(), text.data(), text.size());
    return text;
}

struct codec_input {
    std::vector<std::uint8_t> bytes;
    std::vector<char> text;
};

codec_input make_input(std::size_t size) {
    std::vector<std::uint8_t> bytes = make_bytes(size);
    std::vector<char> text = make_text(bytes);
    return {std::move(bytes), std::move(text)};
}

const codec_input& input_of_size(std::size_t size) {
    static const codec_input record = make_input(RECORD_BYTES);
    static const codec_input large = make_input(LARGE_BYTES);
    return size == RECORD_BYTES ? record : large;
}

void set_counters(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void BM_hv_base64_decode(benchmark::State& state) {
    const codec_input& in = input_of_size(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> out(in.bytes.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            hv::hv_base64_decode(in.text.data(), in.text.size(), out.data(), out.size()));
        benchmark::ClobberMemory();
    }
    if (out != in.bytes)
        state.SkipWithError("hv_base64_decode gave other bytes");
    set_counters(state, in.bytes.size());
}

void BM_EVP_DecodeBlock(benchmark::State& state) {
    const codec_input& in = input_of_size(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> out(in.bytes.size());
    const auto* text = reinterpret_cast<const unsigned char*>(in.text.data());
    const int text_len = static_cast<int>(in.text.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(EVP_DecodeBlock(out.data(), text, text_len));
        benchmark::ClobberMemory();
    }
    if (out != in.bytes)
        state.SkipWithError("EVP_DecodeBlock gave other bytes");
    set_counters(state, in.bytes.size());
}

void BM_hv_base64_encode(benchmark::State& state) {
    const codec_input& in = input_of_size(static_cast<std::size_t>(state.range(0)));
    std::vector<char> out(in.text.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            hv::hv_base64_encode(in.bytes.data(), in.bytes.size(), out.data(), out.size()));
        benchmark::ClobberMemory();
    }
    if (out != in.text)
        state.SkipWithError("hv_base64_encode gave another text");
    set_counters(state, in.bytes.size());
}

void BM_EVP_EncodeBlock(benchmark::State& state) {
    const codec_input& in = input_of_size(static_cast<std::size_t>(state.range(0)));
    // EVP_EncodeBlock ends the text with a NUL.
    std::vector<char> out(in.text.size() + 1);
    const int bytes_len = static_cast<int>(in.bytes.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                                 in.bytes.data(), bytes_len));
        benchmark::ClobberMemory();
    }
    if (std::memcmp(out.data(), in.text.data(), in.text.size()) != 0)
        state.SkipWithError("EVP_EncodeBlock gave another text");
    set_counters(state, in.bytes.size());
}

// Each pair runs side by side, ours first, for each input size.
BENCHMARK(BM_hv_base64_decode)->Arg(RECORD_BYTES)->Arg(LARGE_BYTES);
BENCHMARK(BM_EVP_DecodeBlock)->Arg(RECORD_BYTES)->Arg(LARGE_BYTES);
BENCHMARK(BM_hv_base64_encode)->Arg(RECORD_BYTES)->Arg(LARGE_BYTES);
BENCHMARK(BM_EVP_EncodeBlock)->Arg(RECORD_BYTES)->Arg(LARGE_BYTES);

}  // namespace
