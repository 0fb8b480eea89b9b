// hvlic: decodes one license text and prints its fields.
//
//   hvlic license_string [display_format]
//
// display_format: 0 plain line (the default), 1 XML, 2 JSON; any other number
// prints nothing. Exit status 0 when the text decodes, 1 otherwise.

#include <cstdio>

#include "display_format.h"
#include "hv_license_utils.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::printf("usage: %s {license_string} [display_format]\n", argc > 0 ? argv[0] : "hvlic");
        return 1;
    }

    // _hvlic_decode clears the record before anything reads it.
    hv::hv_license_t license;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    if (hv::_hvlic_decode(argv[1], &license) == 1) {
        std::puts("error: license decode failure");
        return 1;
    }

    const std::int32_t format = argc == 3 ? parse_display_format(argv[2]) : hv::HVLIC_FORMAT_PLAIN;
    if (hv::_hvlic_show(license, format) == 1) {
        std::puts("error: show license information failure");
        return 1;
    }
    return 0;
}
