#include "hv_license_utils.h"

#include <array>
#include <cinttypes>
#include <cstring>

namespace hv {
namespace {

constexpr std::uint8_t NOT_IN_ALPHABET = 0xFF;

using reverse_table = std::array<std::uint8_t, 256>;

constexpr reverse_table make_reverse_table() {
    reverse_table table{};
    table.fill(NOT_IN_ALPHABET);
    for (std::uint8_t i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(HV_BASE64_ALPHABET[i])] = i;
    return table;
}

// Derived from the alphabet once, at compile time; indexed only by unsigned char.
constexpr reverse_table REVERSE = make_reverse_table();

constexpr std::int32_t COUNT_MAX = INT32_MAX;

}  // namespace

std::int32_t hv_base64_encode(const std::uint8_t* in, std::size_t in_len, char* out,
                              std::size_t out_cap) {
    if (in_len % 3 != 0) {
        std::fprintf(stderr, "Padding isn't supported! (input data: %zu)\n", in_len);
        return -1;
    }
    const std::size_t groups = in_len / 3;
    if (groups > COUNT_MAX / 4) {
        std::fprintf(stderr, "Input data is too long! (input data: %zu)\n", in_len);
        return -1;
    }
    const std::size_t count = groups * 4;
    if (count > out_cap) {
        std::fputs("Output buffer is too small!\n", stderr);
        return -1;
    }
    for (std::size_t g = 0; g < groups; ++g, in += 3, out += 4) {
        const std::uint32_t bits = static_cast<std::uint32_t>(in[0]) << 16 |
                                   static_cast<std::uint32_t>(in[1]) << 8 | in[2];
        out[0] = HV_BASE64_ALPHABET[bits >> 18];
        out[1] = HV_BASE64_ALPHABET[bits >> 12 & 63];
        out[2] = HV_BASE64_ALPHABET[bits >> 6 & 63];
        out[3] = HV_BASE64_ALPHABET[bits & 63];
    }
    return static_cast<std::int32_t>(count);
}

std::int32_t hv_base64_decode(const char* in, std::size_t in_len, std::uint8_t* out,
                              std::size_t out_cap) {
    if (in_len % 4 != 0)
        return -1;
    const std::size_t groups = in_len / 4;
    if (groups > COUNT_MAX / 3)
        return -1;
    const std::size_t count = groups * 3;
    if (count > out_cap)
        return -1;
    const auto* text = reinterpret_cast<const unsigned char*>(in);
    for (std::size_t g = 0; g < groups; ++g, text += 4, out += 3) {
        const std::uint8_t s0 = REVERSE[text[0]];
        const std::uint8_t s1 = REVERSE[text[1]];
        const std::uint8_t s2 = REVERSE[text[2]];
        const std::uint8_t s3 = REVERSE[text[3]];
        // Valid values are 0..63, so one OR finds any marker in the group.
        if ((s0 | s1 | s2 | s3) == NOT_IN_ALPHABET)
            return -1;
        const std::uint32_t bits = static_cast<std::uint32_t>(s0) << 18 |
                                   static_cast<std::uint32_t>(s1) << 12 |
                                   static_cast<std::uint32_t>(s2) << 6 | s3;
        out[0] = static_cast<std::uint8_t>(bits >> 16);
        out[1] = static_cast<std::uint8_t>(bits >> 8);
        out[2] = static_cast<std::uint8_t>(bits);
    }
    return static_cast<std::int32_t>(count);
}

std::uint8_t _hvlic_decode(const char* text, hv_license_t* license) {
    if (text == nullptr || license == nullptr) {
        HVLIC_ERR("null license string or licence structure");
        return 1;
    }
    auto* record = reinterpret_cast<std::uint8_t*>(license);
    std::memset(record, 0, HV_LICENSE_SIZE);
    if (hv_base64_decode(text, std::strlen(text), record, HV_LICENSE_SIZE) <= 0) {
        HVLIC_ERR("HALVO base64 decode failure");
        return 1;
    }
    return 0;
}

std::uint8_t _hvlic_show(const hv_license_t& license, std::int32_t format) {
    char sn[sizeof license.sn + 1];
    std::memcpy(sn, license.sn, sizeof license.sn);
    sn[sizeof license.sn] = '\0';

    const unsigned category = license.category;
    const unsigned type = license.type;
    const auto resource_unit = static_cast<std::int32_t>(hv_load_le32(license.resource_unit));
    const auto available_unit = static_cast<std::int32_t>(hv_load_le32(license.available_unit));
    const std::uint64_t start_time = hv_load_le64(license.start_time);
    const std::uint64_t end_time = hv_load_le64(license.end_time);
    // package_key may fill its field with no NUL: the precision bounds the read.
    const int key_max = sizeof license.package_key;
    const char* key = license.package_key;

    switch (format) {
    case HVLIC_FORMAT_PLAIN:
        std::printf("%u %u %s %" PRId32 " %" PRId32 " %" PRIu64 " %" PRIu64 " %.*s\n",
                    category, type, sn, resource_unit, available_unit, start_time, end_time,
                    key_max, key);
        break;
    case HVLIC_FORMAT_XML:
        std::printf("<hv_license>\n"
                    "<category>%u</category>\n"
                    "<type>%u</type>\n"
                    "<sn>%s</sn>\n"
                    "<resource_unit>%" PRId32 "</resource_unit>\n"
                    "<available_unit>%" PRId32 "</available_unit>\n"
                    "<start_time>%" PRIu64 "</start_time>\n"
                    "<end_time>%" PRIu64 "</end_time>\n"
                    "<package_key>%.*s</package_key>\n"
                    "</hv_license>\n",
                    category, type, sn, resource_unit, available_unit, start_time, end_time,
                    key_max, key);
        break;
    case HVLIC_FORMAT_JSON:
        std::printf("{\n"
                    "    \"category\": %u,\n"
                    "    \"type\": %u,\n"
                    "    \"sn\": \"%s\",\n"
                    "    \"resource_unit\": %" PRId32 ",\n"
                    "    \"available_unit\": %" PRId32 ",\n"
                    "    \"start_time\": %" PRIu64 ",\n"
                    "    \"end_time\": %" PRIu64 ",\n"
                    "    \"package_key\": \"%.*s\"\n"
                    "}\n",
                    category, type, sn, resource_unit, available_unit, start_time, end_time,
                    key_max, key);
        break;
    default:
        return 0;
    }
    // A full disk or a closed pipe shows only here: printf buffers the form.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        HVLIC_ERR("standard output write failure");
        return 1;
    }
    return 0;
}

}  // namespace hv
