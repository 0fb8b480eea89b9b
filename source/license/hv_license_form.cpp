// The three forms of a record, as printf's conversions render them: the only
// place where they are spelled out. hvlic prints them, hvlic_format hands them
// to C callers.

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "hv_license_utils.h"

namespace hv {

std::size_t _hvlic_form(const hv_license_t& license, std::int32_t format,
                        char (&out)[HV_LICENSE_FORM_MAX]) {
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

    // Every form takes the values in record order; the format strings stay
    // literals at the calls, so the compiler checks them against the values.
#define HV_FORM_VALUES \
    category, type, sn, resource_unit, available_unit, start_time, end_time, key_max, key

    int length = 0;
    switch (format) {
    case HVLIC_FORMAT_PLAIN:
        length = std::snprintf(out, sizeof out,
                               "%u %u %s %" PRId32 " %" PRId32 " %" PRIu64 " %" PRIu64 " %.*s\n",
                               HV_FORM_VALUES);
        break;
    case HVLIC_FORMAT_XML:
        length = std::snprintf(out, sizeof out,
                               "<hv_license>\n"
                               "<category>%u</category>\n"
                               "<type>%u</type>\n"
                               "<sn>%s</sn>\n"
                               "<resource_unit>%" PRId32 "</resource_unit>\n"
                               "<available_unit>%" PRId32 "</available_unit>\n"
                               "<start_time>%" PRIu64 "</start_time>\n"
                               "<end_time>%" PRIu64 "</end_time>\n"
                               "<package_key>%.*s</package_key>\n"
                               "</hv_license>\n",
                               HV_FORM_VALUES);
        break;
    case HVLIC_FORMAT_JSON:
        length = std::snprintf(out, sizeof out,
                               "{\n"
                               "    \"category\": %u,\n"
                               "    \"type\": %u,\n"
                               "    \"sn\": \"%s\",\n"
                               "    \"resource_unit\": %" PRId32 ",\n"
                               "    \"available_unit\": %" PRId32 ",\n"
                               "    \"start_time\": %" PRIu64 ",\n"
                               "    \"end_time\": %" PRIu64 ",\n"
                               "    \"package_key\": \"%.*s\"\n"
                               "}\n",
                               HV_FORM_VALUES);
        break;
    default: break;
    }
#undef HV_FORM_VALUES
    // Every value has a bounded width, so no form reaches the buffer's end
    // (the longest, XML with every field at its widest, is 358 bytes).
    if (length <= 0) {
        out[0] = '\0';
        return 0;
    }
    return static_cast<std::size_t>(length);
}

}  // namespace hv
