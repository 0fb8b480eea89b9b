/*
 * Builds the metrics output in the Prometheus text format, one section per metric family, and
 * joins the sections into one output. put_sample appends a sample line to a section's output
 * buffer. The first call for a section also writes the family's HELP and TYPE lines, and the
 * section's started flag records that this is done. open_scratch gives a descriptor that a section
 * can gather into. append_section then flushes that section, rewinds its file and copies the file
 * to the output. It uses sendfile where it can, or else reads and writes through the caller's
 * buffer. A section's samples must all be put before it is appended.
 */
#include "metric_sections.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include "descriptor_io.h"

namespace {

// The HELP text and sample name of one family, indexed by metric_family.
struct family_text {
    std::string_view name;
    std::string_view help;
};

// Names and units by Prometheus's conventions: base units (seconds), the
// unit as the suffix, gauges throughout, since each run states the present.
constexpr family_text FAMILIES[FAMILY_COUNT] = {
    {"hvlic_license_end_time_seconds",
     "End of the license's validity (end_time), in seconds since the epoch."},
    {"hvlic_license_start_time_seconds",
     "Start of the license's validity (start_time), in seconds since the epoch."},
    {"hvlic_license_resource_units", "Units of resource that the license grants (resource_unit)."},
    {"hvlic_license_available_units", "Units of resource still available (available_unit)."},
    {"hvlic_file_lines", "Lines read from the license file."},
    {"hvlic_file_refused_lines",
     "Lines of the license file that are no whole license text, by verdict."},
    {"hvlic_file_read_error", "1 when the license file could not be opened or read to its end."},
    {"hvlic_metrics_run_timestamp_seconds",
     "Time at which hvlic-metrics wrote these metrics, in seconds since the epoch."},
};

// Copies text without a terminator and returns the byte after it; the caller has asked output_room
// for enough space first.
char* put(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

}  // namespace

int open_scratch(const char* dir) {
    // Tries an unnamed O_TMPFILE file first; the named fallback is taken only on the errnos that
    // open returns where the kernel or file system has no O_TMPFILE, and any other failure is
    // returned as it is.
    const int fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    char path[PATH_MAX];
    // A return at or above the buffer size means the path was cut, which would also cut the XXXXXX
    // that mkostemp needs.
    if (std::snprintf(path, sizeof path, "%s/.hvlic-metrics.XXXXXX", dir) >=
        static_cast<int>(sizeof path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int named = mkostemp(path, O_CLOEXEC);
    // Unlinked at once, so the file has no name and is gone when its descriptor closes.
    if (named >= 0)
        (void)unlink(path);
    return named;
}

int put_sample(metric_section& section, metric_family family, std::string_view labels,
               std::string_view value) {
    const family_text& text = FAMILIES[family];
    int error = 0;
    if (!section.started) {
        // # HELP name help\n# TYPE name gauge\n
        char* at = output_room(section.out, 2 * text.name.size() + text.help.size() + 32, &error);
        if (at == nullptr)
            return error;
        at = put(at, "# HELP ");
        at = put(at, text.name);
        *at++ = ' ';
        at = put(at, text.help);
        at = put(at, "\n# TYPE ");
        at = put(at, text.name);
        at = put(at, " gauge\n");
        section.out.used = static_cast<std::size_t>(at - section.out.buffer);
        // Set only after the header is stored, so a failed request for room leaves the header to
        // be written by the next call.
        section.started = true;
    }
    char* at =
        output_room(section.out, text.name.size() + labels.size() + value.size() + 2, &error);
    if (at == nullptr)
        return error;
    at = put(at, text.name);
    at = put(at, labels);
    *at++ = ' ';
    at = put(at, value);
    *at++ = '\n';
    // used is recomputed from where the writes ended, so it matches exactly the bytes put.
    section.out.used = static_cast<std::size_t>(at - section.out.buffer);
    return 0;
}

int append_section(metric_section& section, output_buffer& out, char* buffer, std::size_t size) {
    // The section's buffered bytes go to its file first; otherwise the copy would miss them.
    if (const int error = flush_output(section.out); error != 0)
        return error;
    // The scratch file is written from its start in sequence, so the current offset is its length.
    const off_t length = lseek(section.out.fd, 0, SEEK_CUR);
    if (length < 0 || lseek(section.out.fd, 0, SEEK_SET) < 0)
        return errno;
    // Bytes already held in out must reach its descriptor before the section's bytes, or they
    // would land after them.
    if (const int error = flush_output(out); error != 0)
        return error;
    // In the kernel, from the scratch file's pages: no copy through here.
    auto left = static_cast<std::size_t>(length);
    while (left > 0) {
        // With a null offset, sendfile moves the scratch file's own offset, so the copy loop below
        // resumes at the first byte not yet sent.
        const ssize_t sent = sendfile(out.fd, section.out.fd, nullptr, left);
        if (sent > 0) {
            left -= static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno != EINVAL && errno != ENOSYS && errno != EAGAIN)
            return errno;
        // A result of 0 also ends up here, when the file is shorter than the length measured.
        break;  // an output that sendfile cannot write (or a short file): copy it
    }
    // read_waiting takes a stop flag, and this one never becomes non-zero, so only the end of the
    // file or an error ends the copy.
    const volatile std::sig_atomic_t never = 0;
    for (;;) {
        const long count = read_waiting(section.out.fd, buffer, size, &never);
        if (count < 0)
            return static_cast<int>(-count);
        if (count == 0)
            return 0;
        // Wraps the caller's buffer as holding count bytes, so flush_output writes exactly those
        // bytes to out.fd.
        output_buffer writer{out.fd, buffer, size, static_cast<std::size_t>(count)};
        if (const int error = flush_output(writer); error != 0)
            return error;
    }
}
