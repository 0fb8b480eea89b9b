// Replays saved inputs through a fuzz harness without libFuzzer, so every
// ordinary test run (any compiler, with or without sanitizers) checks the
// seed corpus and every input a fuzzer ever found.
//
//   <harness>_replay DIR_OR_FILE...
//
// Runs LLVMFuzzerTestOneInput once per file (directories are read one level
// deep, in name order); a broken check aborts. Prints the number of inputs.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool replay(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), {}};
    // An exact copy on the heap, so a read past the input's end is reported.
    auto* copy = new std::uint8_t[data.size()];
    std::copy(data.begin(), data.end(), copy);
    LLVMFuzzerTestOneInput(copy, data.size());
    delete[] copy;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path = argv[i];
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
        } else {
            files.push_back(path);
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "%s: no inputs\n", argc > 0 ? argv[0] : "replay");
        return 1;
    }

    LLVMFuzzerInitialize(&argc, &argv);
    for (const auto& file : files)
        if (!replay(file))
            return 1;
    std::fprintf(stderr, "replayed %zu inputs\n", files.size());
    return 0;
}
