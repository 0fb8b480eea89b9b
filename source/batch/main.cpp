// hvlic-batch: decodes license texts, one per line, from files or standard
// input, and writes one JSON line or CSV row per input line, in order.
//
//   hvlic-batch [--format=jsonl|csv] [--no-header] [--strict] [FILE]...
//
// With --strict a text that decodes but is shorter than 220 characters (cut
// short) is refused too.
//
// Exit status 0 when every line decoded, 1 when any line was refused, 2 on
// trouble: bad usage, an input that cannot be opened or read (reported and
// skipped), or output that cannot be written. SIGINT, SIGTERM or SIGHUP
// stops the run after the write under way; it then ends by that signal.

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include "descriptor_io.h"
#include "hv_license_utils.h"
#include "line_reader.h"
#include "line_sink.h"
#include "output_buffer.h"
#include "problem_text.h"
#include "stop_signal.h"

namespace {

constexpr char PROGRAM[] = "hvlic-batch";
constexpr int EXIT_REFUSED = 1;
constexpr int EXIT_TROUBLE = 2;

// Large enough that a read or write call costs little per line; see
// docs/performance.md for the sizes measured.
constexpr std::size_t INPUT_BUFFER_SIZE = std::size_t{64} * 1024;
constexpr std::size_t OUTPUT_BUFFER_SIZE = std::size_t{64} * 1024;

void usage_error(const char* problem, const char* what) {
    (void)std::fprintf(stderr, "%s: %s '%s'\nTry '%s --help' for more information.\n", PROGRAM,
                       problem, what, PROGRAM);
}

void print_help() {
    (void)std::fputs(
        "Usage: hvlic-batch [OPTION]... [FILE]...\n"
        "Decode license texts, one per line, and write one JSON line or CSV row per\n"
        "input line, in order. With no FILE, or when FILE is -, read standard input.\n"
        "\n"
        "  -f, --format=FORMAT  jsonl (the default): one JSON object per line;\n"
        "                       csv: a header row, then one row per line\n"
        "      --no-header      leave out the CSV header row\n"
        "      --strict         also refuse a text shorter than 220 characters,\n"
        "                       which decodes but is most likely cut short\n"
        "  -h, --help           show this help and exit\n"
        "      --version        show the version and exit\n"
        "\n"
        "A refused line gives an error record and a message on standard error.\n"
        "Exit status: 0 when every line decoded, 1 when any line was refused,\n"
        "2 on trouble (bad usage, an input that cannot be read, failed output).\n",
        stdout);
}

long read_fd(void* source, char* buffer, std::size_t capacity) {
    return read_waiting(*static_cast<int*>(source), buffer, capacity, stop_signal());
}

struct run_state {
    line_sink sink;
    output_buffer out;
    char* input;
    bool strict;       // a text shorter than 220 characters is refused
    bool refused;      // a line was refused
    bool trouble;      // an input could not be opened or read
    int output_error;  // errno of a failed write, or 0
    bool line_output;  // a terminal: each line is written at once, as stdio would
};

// Decodes the lines of one input into the output. Returns false when the run
// ends here: the output failed or a stop signal came.
bool filter(run_state& run, int fd, const char* name) {
    line_reader reader = make_line_reader(read_fd, &fd, run.input, INPUT_BUFFER_SIZE);
    line current{};
    std::uint64_t number = 0;
    int error = 0;
    for (;;) {
        const line_status status = next_line(reader, current, &error);
        if (*stop_signal() != 0)
            return false;
        if (status == line_status::END)
            return true;
        if (status == line_status::READ_ERROR) {
            (void)std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, name, std::strerror(error));
            run.trouble = true;
            return true;
        }
        ++number;
        char* place = output_room(run.out, run.sink.line_max, &run.output_error);
        if (place == nullptr)
            return false;
        // _hvlic_decode_text clears the record before anything reads it.
        hv::hv_license_t license;  // NOLINT(cppcoreguidelines-pro-type-member-init)
        const hv::hv_text_check check =
            current.whole ? hv::_hvlic_decode_text(current.text, current.length, license)
                          : hv::hv_text_check{hv::_hvlic_text_length_verdict(current.length), 0};
        char problem[PROBLEM_TEXT_MAX];
        const char* problem_end = problem;
        if (check.verdict != hv::hv_text_verdict::OK)
            problem_end = write_problem_text(problem, check, current.length);
        else if (run.strict && current.length < hv::HV_LICENSE_TEXT_MAX)
            problem_end = write_short_text_problem(problem);
        if (problem_end == problem) {
            place = run.sink.record(place, license);
        } else {
            const std::string_view why(problem, static_cast<std::size_t>(problem_end - problem));
            place = run.sink.error(place, why);
            (void)std::fprintf(stderr, "%s: %s:%" PRIu64 ": %.*s\n", PROGRAM, name, number,
                               static_cast<int>(why.size()), why.data());
            run.refused = true;
        }
        run.out.used = static_cast<std::size_t>(place - run.out.buffer);
        if (run.line_output && (run.output_error = flush_output(run.out)) != 0)
            return false;
    }
}

// Reads the named input ("-" is standard input); false when the run ends here.
bool filter_operand(run_state& run, const char* name) {
    if (std::strcmp(name, "-") == 0)
        return filter(run, STDIN_FILENO, name);
    const int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        (void)std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, name, std::strerror(errno));
        run.trouble = true;
        return true;
    }
    const bool written = filter(run, fd, name);
    close(fd);
    return written;
}

struct settings {
    const char* format = "jsonl";
    bool header = true;
    bool strict = false;
};

// Options of the command line, up to the first operand. Returns -1 to go on
// with the run, or the exit status when an option ends it (--help,
// --version, a usage error).
int read_options(int argc, char** argv, settings& chosen) {
    enum { OPTION_NO_HEADER = 256, OPTION_STRICT, OPTION_VERSION };
    static const option options[] = {
        {"format", required_argument, nullptr, 'f'},
        {"no-header", no_argument, nullptr, OPTION_NO_HEADER},
        {"strict", no_argument, nullptr, OPTION_STRICT},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, OPTION_VERSION},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    for (;;) {
        const int c = getopt_long(argc, argv, ":f:h", options, nullptr);
        switch (c) {
        case -1:
            return -1;
        case 'f':
            chosen.format = optarg;
            break;
        case OPTION_NO_HEADER:
            chosen.header = false;
            break;
        case OPTION_STRICT:
            chosen.strict = true;
            break;
        case 'h':
            print_help();
            return std::fflush(stdout) == 0 ? 0 : EXIT_TROUBLE;
        case OPTION_VERSION:
            (void)std::fputs("hvlic-batch (hvlic) " HVLIC_VERSION "\n", stdout);
            return std::fflush(stdout) == 0 ? 0 : EXIT_TROUBLE;
        case ':':
            usage_error("option requires an argument:", argv[optind - 1]);
            return EXIT_TROUBLE;
        default: {
            // A short option is named alone, a long one as it was given.
            char short_option[] = {'-', static_cast<char>(optopt), '\0'};
            usage_error("unknown option:", optopt != 0 ? short_option : argv[optind - 1]);
            return EXIT_TROUBLE;
        }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    settings chosen;
    if (const int status = read_options(argc, argv, chosen); status >= 0)
        return status;
    catch_stop_signals();
    char input[INPUT_BUFFER_SIZE];
    char output[OUTPUT_BUFFER_SIZE];
    run_state run{{}, {STDOUT_FILENO, output, sizeof output, 0}, input, chosen.strict, false, false,
                  0, isatty(STDOUT_FILENO) == 1};
    if (!find_line_sink(chosen.format, run.sink)) {
        usage_error("unknown format (jsonl or csv):", chosen.format);
        return EXIT_TROUBLE;
    }
    if (chosen.header && run.sink.header != nullptr)
        run.out.used = static_cast<std::size_t>(run.sink.header(output) - output);

    bool written = true;
    if (optind == argc)
        written = filter(run, STDIN_FILENO, "-");
    for (int i = optind; written && i < argc; ++i)
        written = filter_operand(run, argv[i]);
    if (written && *stop_signal() == 0)
        run.output_error = flush_output(run.out);
    // Lines decoded but not yet written stay unwritten: the signal asked to stop.
    if (const int signal = *stop_signal(); signal != 0)
        end_by_signal(signal);

    if (run.output_error != 0) {
        // A reader that went away wants no more output and no message.
        if (run.output_error != EPIPE)
            (void)std::fprintf(stderr, "%s: standard output: %s\n", PROGRAM,
                               std::strerror(run.output_error));
        return EXIT_TROUBLE;
    }
    if (run.trouble)
        return EXIT_TROUBLE;
    return run.refused ? EXIT_REFUSED : 0;
}
