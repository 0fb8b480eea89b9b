// Decodes the license text given as the only operand with the hvlic library
// (its C++ interface, linked statically) and prints one field per line. Run it
// from the project folder, against the build tree (after
// cmake --workflow --preset default):
//   $ c++ -std=c++20 examples/consumer/main.cpp $(PKG_CONFIG_PATH=build/default pkg-config --cflags --libs hvlic++) -o hvlic-consumer   # in the project folder
//   $ ./hvlic-consumer "$(cat examples/license.txt)"   # in the project folder
// or against the installed packages (libhvlic-dev, cmake, ninja-build), with
// this folder's CMakeLists.txt:
//   $ cmake -S examples/consumer -B consumer-build -G Ninja && cmake --build consumer-build   # in the project folder
//   $ consumer-build/hvlic-consumer "$(cat examples/license.txt)"   # in the project folder

#include <hv_license_utils.h>

#include <cinttypes>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s license_string\n", argc > 0 ? argv[0] : "hvlic-consumer");
        return 1;
    }

    hv::hv_license_t license;
    if (hv::_hvlic_decode(argv[1], &license) == 1)
        return 1;  // _hvlic_decode has reported why on standard error

    // Numbers are little-endian at unaligned offsets; text fields may fill
    // their width with no NUL, so the precision bounds every read.
    const auto resource_unit = static_cast<std::int32_t>(hv::hv_load_le32(license.resource_unit));
    const auto available_unit = static_cast<std::int32_t>(hv::hv_load_le32(license.available_unit));
    std::printf("category:       %u\n", unsigned{license.category});
    std::printf("type:           %u\n", unsigned{license.type});
    std::printf("sn:             %.*s\n", static_cast<int>(sizeof license.sn), license.sn);
    std::printf("resource_unit:  %" PRId32 "\n", resource_unit);
    std::printf("available_unit: %" PRId32 "\n", available_unit);
    std::printf("start_time:     %" PRIu64 "\n", hv::hv_load_le64(license.start_time));
    std::printf("end_time:       %" PRIu64 "\n", hv::hv_load_le64(license.end_time));
    std::printf("package_key:    %.*s\n", static_cast<int>(sizeof license.package_key),
                license.package_key);
    return 0;
}
