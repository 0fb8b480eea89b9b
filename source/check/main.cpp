// check_hvlic: a monitoring plugin (Nagios, Icinga 2, Naemon and others)
// that warns before a license ends, by the Monitoring Plugins development
// guidelines: one status line, performance data, exit status 0 OK,
// 1 WARNING, 2 CRITICAL, 3 UNKNOWN.
//
//   check_hvlic [-w RANGE] [-c RANGE] [-t SECONDS] [--ignore-refused] FILE...
//
// The license that ends first decides: its days left against the critical,
// then the warning range. A line that is no whole license text warns,
// unless --ignore-refused. A file that cannot be read, no license at all, or
// the time limit give UNKNOWN.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include "hvlic.h"
#include "license_lines.h"
#include "shown_text.h"
#include "threshold_range.h"
#include "timeout_signal.h"

namespace {

constexpr char PROGRAM[] = "check_hvlic";
constexpr char SERVICE[] = "HVLIC";

enum plugin_state {
    STATE_OK,
    STATE_WARNING,
    STATE_CRITICAL,
    STATE_UNKNOWN
};
// Indexed by plugin_state, whose values are also the exit statuses 0 to 3, so the enum and this
// array must keep the same order.
constexpr const char* STATE_NAMES[] = {"OK", "WARNING", "CRITICAL", "UNKNOWN"};

constexpr std::size_t INPUT_BUFFER_SIZE = std::size_t{64} * 1024;
constexpr std::size_t ITEMS_BUFFER_SIZE = std::size_t{16} * 1024;
// The library's walk state lives in a fixed array on main's stack of this size. main gives UNKNOWN
// before reading anything when hvlic_walk_size asks for more.
constexpr std::size_t WALK_MEMORY = 1024;
constexpr std::size_t FILE_NAME_MAX = 4096;
// Two file names of FILE_NAME_MAX bytes shown at 4 bytes each, and the rest.
constexpr std::size_t LINE_MAX_SIZE = 12 * FILE_NAME_MAX;
constexpr unsigned DEFAULT_TIMEOUT = 10;  // seconds, as the guidelines' plugins
constexpr double SECONDS_PER_DAY = 86400;

void print_help() {
    (void)std::fputs(
        "check_hvlic (hvlic) " HVLIC_VERSION "\n"
        "Warn before a license ends: reads license files, one license text per line,\n"
        "and checks the days left of the license that ends first.\n"
        "\n"
        "Usage: check_hvlic [-w RANGE] [-c RANGE] [-t SECONDS] [--ignore-refused] FILE...\n"
        "\n"
        "  -w, --warning=RANGE    days left that give WARNING (default 30: fewer than 30)\n"
        "  -c, --critical=RANGE   days left that give CRITICAL (default 7: fewer than 7)\n"
        "  -t, --timeout=SECONDS  give UNKNOWN after SECONDS (default 10; 0: no limit)\n"
        "      --ignore-refused   a line that is no whole license text does not warn\n"
        "  -h, --help             show this help and exit\n"
        "  -V, --version          show the version and exit\n"
        "\n"
        "RANGE is [@]START:END as the Monitoring Plugins guidelines define it (START\n"
        "0 when left out, ~ for minus infinity, END left out for infinity; @ alerts\n"
        "inside the range, else outside it), except that a bare number N means N:,\n"
        "fewer than N days. A license that has ended has negative days left.\n"
        "\n"
        "Exit status: 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN (a file that cannot be\n"
        "read, no license in the files, the time limit, bad usage).\n",
        stdout);
}

// Ends the run with one UNKNOWN line: the problem, printf-formatted.
// printf's formatting, checked by the format attribute, for the one line.
// NOLINTNEXTLINE(cert-dcl50-cpp)
[[noreturn]] __attribute__((format(printf, 1, 2))) void unknown(const char* format, ...) {
    // vsnprintf cuts a longer message to this size, so the printed line still ends in its newline.
    char problem[LINE_MAX_SIZE];
    va_list arguments;
    va_start(arguments, format);
    (void)std::vsnprintf(problem, sizeof problem, format, arguments);
    va_end(arguments);
    (void)std::printf("%s UNKNOWN - %s\n", SERVICE, problem);
    (void)std::fflush(stdout);
    std::exit(STATE_UNKNOWN);
}

// Where a line came from. file points at the argv string, which lives for the whole run.
struct license_place {
    const char* file;
    std::uint64_t line;
};

// What the files gave: the license that ends first, the counts, the first
// refused line.
struct check_state {
    const char* file;  // the file being read
    std::uint64_t licenses;
    std::uint64_t refused;
    // first_to_end holds nothing until this is set, so the first accepted license is always taken.
    bool found;
    hvlic_fields first_to_end;
    license_place first_to_end_place;
    license_place first_refused_place;
    // Copied so that it stays with the state after the callback returns. snprintf cuts it to
    // HVLIC_REASON_MAX - 1 bytes and ends it with a NUL.
    char first_refused_reason[HVLIC_REASON_MAX];
};

// Callback for read_license_lines, with the check_state as its context. A refused item is only
// counted; an accepted one is counted and competes for the earliest end. It returns true for every
// item.
bool take_line(void* context, const hvlic_walk_item& item) {
    auto& check = *static_cast<check_state*>(context);
    if (item.verdict != HVLIC_OK) {
        // The post-increment tests the count from before this line. So only the first refusal of
        // the whole run, over all files, keeps its place and reason.
        if (check.refused++ == 0) {
            check.first_refused_place = {check.file, item.number};
            (void)std::snprintf(check.first_refused_reason, sizeof check.first_refused_reason, "%s",
                                item.reason);
        }
        return true;
    }
    hvlic_fields fields;
    (void)hvlic_read_fields(&item.record, &fields);
    ++check.licenses;
    // Only a strictly earlier end replaces the current one. On equal end times, the license met
    // first (by file order, then line) stays.
    if (!check.found || fields.end_time < check.first_to_end.end_time) {
        check.found = true;
        check.first_to_end = fields;
        check.first_to_end_place = {check.file, item.number};
    }
    return true;
}

// The text without its NUL: the line is put together piece by piece.
char* put_text(char* at, const char* text) { return std::copy_n(text, std::strlen(text), at); }

// Assumes 32 bytes of room after at. Precision 1 is used for the status text and 2 for the
// performance data.
char* put_days(char* at, double days, int precision) {
    return std::to_chars(at, at + 32, days, std::chars_format::fixed, precision).ptr;
}

// 24 bytes hold the 20 digits of the largest 64-bit value.
char* put_unsigned(char* at, std::uint64_t value) { return std::to_chars(at, at + 24, value).ptr; }

// " (2027-01-01 00:00 UTC)" for an end within the calendar's years.
char* put_date(char* at, std::uint64_t seconds) {
    constexpr std::uint64_t LAST_SECOND_OF_9999 = 253402300799;
    constexpr auto LAST_TIME = static_cast<std::uint64_t>(std::numeric_limits<std::time_t>::max());
    // Later ends, and ends that time_t cannot hold, print no date. The cap keeps the year at four
    // digits.
    if (seconds > LAST_SECOND_OF_9999 || seconds > LAST_TIME)
        return at;
    const auto time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (gmtime_r(&time, &parts) == nullptr)
        return at;
    // strftime returns 0 when the text would not fit in 32 bytes, and then nothing is added.
    return at + std::strftime(at, 32, " (%Y-%m-%d %H:%M UTC)", &parts);
}

// license "SN" (package_key "KEY", FILE:LINE)
char* put_license(char* at, const check_state& check) {
    // The serial, package key and file name are escaped by put_shown, so their quotes, bars and
    // control bytes show as \xHH.
    const hvlic_fields& fields = check.first_to_end;
    at = put_text(at, "license \"");
    at = put_shown(at, fields.sn, std::strlen(fields.sn));
    at = put_text(at, "\" (package_key \"");
    at = put_shown(at, fields.package_key, std::strlen(fields.package_key));
    at = put_text(at, "\", ");
    const char* file = check.first_to_end_place.file;
    at = put_shown(at, file, std::strlen(file));
    *at++ = ':';
    at = put_unsigned(at, check.first_to_end_place.line);
    *at++ = ')';
    return at;
}

// "3 lines refused (first: FILE:LINE: reason)"
char* put_refused(char* at, const check_state& check) {
    // With no refusals the text is just "0 lines refused". One refusal gives, for example, "1 line
    // refused (first: a.lic:4: reason)".
    at = put_unsigned(at, check.refused);
    at = put_text(at, check.refused == 1 ? " line refused" : " lines refused");
    if (check.refused == 0)
        return at;
    at = put_text(at, " (first: ");
    const char* file = check.first_refused_place.file;
    at = put_shown(at, file, std::strlen(file));
    *at++ = ':';
    at = put_unsigned(at, check.first_refused_place.line);
    at = put_text(at, ": ");
    at = put_text(at, check.first_refused_reason);
    *at++ = ')';
    return at;
}

// Filled by read_options, which first sets warning to 30 and critical to 7. Both are bare numbers,
// meaning "fewer than".
struct settings {
    threshold_range warning{};
    threshold_range critical{};
    unsigned timeout = DEFAULT_TIMEOUT;
    bool ignore_refused = false;
};

// The whole text must be digits: from_chars on an unsigned takes no sign or space. So "10s" fails
// on ptr, and "99999999999" fails on range.
bool read_seconds(const char* text, unsigned* seconds) {
    const char* end = text + std::strlen(text);
    const auto done = std::from_chars(text, end, *seconds);
    return end != text && done.ec == std::errc{} && done.ptr == end;
}

// The command line's options; a usage error or --help/--version ends the run.
void read_options(int argc, char** argv, settings& chosen) {
    enum {
        OPTION_IGNORE_REFUSED = 256
    };
    static const option options[] = {
        {"warning", required_argument, nullptr, 'w'},
        {"critical", required_argument, nullptr, 'c'},
        {"timeout", required_argument, nullptr, 't'},
        {"ignore-refused", no_argument, nullptr, OPTION_IGNORE_REFUSED},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    (void)read_range("30", chosen.warning);
    (void)read_range("7", chosen.critical);
    // getopt prints nothing itself, so every usage error comes out as one UNKNOWN status line
    // through unknown.
    opterr = 0;
    for (;;) {
        // The leading ':' makes a missing argument return ':' instead of '?', so the two errors
        // get their own words.
        const int c = getopt_long(argc, argv, ":w:c:t:hV", options, nullptr);
        switch (c) {
        case -1: return;
        case 'w':
            if (!read_range(optarg, chosen.warning))
                unknown("invalid warning range '%s' (see %s --help)", optarg, PROGRAM);
            break;
        case 'c':
            if (!read_range(optarg, chosen.critical))
                unknown("invalid critical range '%s' (see %s --help)", optarg, PROGRAM);
            break;
        case 't':
            if (!read_seconds(optarg, &chosen.timeout))
                unknown("invalid timeout '%s': whole seconds (see %s --help)", optarg, PROGRAM);
            break;
        case OPTION_IGNORE_REFUSED: chosen.ignore_refused = true; break;
        // Exits with OK when the help reached stdout, and UNKNOWN when the flush failed.
        case 'h': print_help(); std::exit(std::fflush(stdout) == 0 ? STATE_OK : STATE_UNKNOWN);
        case 'V':
            (void)std::fputs("check_hvlic (hvlic) " HVLIC_VERSION "\n", stdout);
            std::exit(std::fflush(stdout) == 0 ? STATE_OK : STATE_UNKNOWN);
        case ':':
            // argv[optind - 1] is the word that held the option left without its argument.
            unknown("option '%s' requires an argument (see %s --help)", argv[optind - 1], PROGRAM);
        default: {
            // optopt holds an unknown short option's letter. When it is 0, the word at argv[optind
            // - 1] is shown instead.
            char short_option[] = {'-', static_cast<char>(optopt), '\0'};
            unknown("unknown option '%s' (see %s --help)",
                    optopt != 0 ? short_option : argv[optind - 1], PROGRAM);
        }
        }
    }
}

// Reads one file into the state; a failure or the time limit ends the run.
void read_file(check_state& check, const char* name, const license_line_buffers& buffers,
               unsigned timeout) {
    char shown[shown_room(FILE_NAME_MAX)];
    // strnlen stops one byte past FILE_NAME_MAX, so a longer name is shown cut to its first
    // FILE_NAME_MAX bytes and is never scanned further.
    const std::size_t name_size = strnlen(name, FILE_NAME_MAX + 1);
    *put_shown(shown, name, name_size > FILE_NAME_MAX ? FILE_NAME_MAX : name_size) = '\0';
    check.file = name;
    const int fd = open(name, O_RDONLY | O_CLOEXEC);
    // errno is taken at once, before close or any other call can change it.
    int error = fd < 0 ? errno : 0;
    lines_result result = lines_result::failed;
    if (fd >= 0) {
        // The timeout flag is passed in, so the reader can see that the time limit has run out.
        result = read_license_lines(fd, buffers, take_line, &check, timed_out(), &error);
        close(fd);
    }
    // Tested before the result, so a read cut short by the alarm is reported as a timeout rather
    // than as a read error.
    if (*timed_out() != 0)
        unknown("timed out after %u s reading %s", timeout, shown);
    if (result != lines_result::done)
        unknown("cannot read %s: %s", shown, std::strerror(error));
}

}  // namespace

// The order of steps matters: options, the library's walk size, the timer, every file, then
// cancelling the alarm before the one status line is built.
int main(int argc, char** argv) {
    settings chosen;
    read_options(argc, argv, chosen);
    if (optind == argc)
        unknown("no license file given (see %s --help)", PROGRAM);
    // Checked before any reading, because the walk memory is a fixed stack array.
    if (hvlic_walk_size() > WALK_MEMORY)
        unknown("the library's walk needs %zu bytes, not %zu", hvlic_walk_size(), WALK_MEMORY);
    // Started after the options, so --help and usage errors are not timed. Started before any
    // open, so every file counts against the limit.
    start_timeout(chosen.timeout);

    char input[INPUT_BUFFER_SIZE];
    char items[ITEMS_BUFFER_SIZE];
    alignas(std::max_align_t) char walk_memory[WALK_MEMORY];
    const license_line_buffers buffers{input,        sizeof input, items,
                                       sizeof items, walk_memory,  sizeof walk_memory};
    check_state check{};
    for (int i = optind; i < argc; ++i)
        read_file(check, argv[i], buffers, chosen.timeout);
    (void)alarm(0);

    char line[LINE_MAX_SIZE];
    char* at = line;
    // Finding no license at all gives UNKNOWN, not CRITICAL, for example "no license in the 3
    // files: 2 lines refused (first: ...)".
    if (!check.found) {
        const char* file = argv[optind];
        at = put_text(at, "no license in ");
        if (argc - optind == 1) {
            at = put_shown(at, file, std::strlen(file));
        } else {
            at = put_text(at, "the ");
            at = put_unsigned(at, static_cast<std::uint64_t>(argc - optind));
            at = put_text(at, " files");
        }
        if (check.refused != 0) {
            at = put_text(at, ": ");
            at = put_refused(at, check);
        }
        *at = '\0';
        unknown("%s", line);
    }

    // Fractional days, negative once the license has ended. For example, an end 129600 seconds
    // ahead gives 1.5.
    const double days_left = (static_cast<double>(check.first_to_end.end_time) -
                              static_cast<double>(std::time(nullptr))) /
                             SECONDS_PER_DAY;
    plugin_state state = STATE_OK;
    // Critical is tested first, so it wins when both ranges alert. With the defaults, 5 days left
    // is CRITICAL, 20 is WARNING and 40 is OK.
    if (alerts(chosen.critical, days_left))
        state = STATE_CRITICAL;
    else if (alerts(chosen.warning, days_left))
        state = STATE_WARNING;
    // Refused lines can only lift OK to WARNING; they never lower a CRITICAL or a WARNING.
    if (check.refused != 0 && !chosen.ignore_refused && state == STATE_OK)
        state = STATE_WARNING;

    at = put_text(at, SERVICE);
    *at++ = ' ';
    at = put_text(at, STATE_NAMES[state]);
    at = put_text(at, " - ");
    at = put_license(at, check);
    // A past end reads "ended 1.5 days ago" and a future one "ends in 1.5 days", with " days"
    // added just below.
    if (days_left >= 0) {
        at = put_text(at, " ends in ");
        at = put_days(at, days_left, 1);
    } else {
        at = put_text(at, " ended ");
        at = put_days(at, -days_left, 1);
        at = put_text(at, " days ago");
    }
    if (days_left >= 0)
        at = put_text(at, " days");
    at = put_date(at, check.first_to_end.end_time);
    at = put_text(at, "; ");
    at = put_unsigned(at, check.licenses);
    at = put_text(at, check.licenses == 1 ? " license, " : " licenses, ");
    at = put_refused(at, check);
    // Performance data has the form 'label'=value;warn;crit;min;max. The ranges appear as
    // read_range stored their text, so a bare 30 shows as 30:.
    at = put_text(at, " | 'days_left'=");
    at = put_days(at, days_left, 2);
    *at++ = ';';
    at = put_text(at, chosen.warning.text);
    *at++ = ';';
    at = put_text(at, chosen.critical.text);
    at = put_text(at, ";; 'licenses'=");
    at = put_unsigned(at, check.licenses);
    at = put_text(at, ";;;0; 'refused'=");
    at = put_unsigned(at, check.refused);
    at = put_text(at, ";;;0;\n");
    (void)std::fwrite(line, 1, static_cast<std::size_t>(at - line), stdout);
    // The state is the exit status, unless stdout could not be written, which gives UNKNOWN.
    return std::fflush(stdout) == 0 ? state : STATE_UNKNOWN;
}
