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

#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include "descriptor_io.h"
#include "hvlic.h"
#include "output_buffer.h"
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
    (void)std::fputs("Usage: hvlic-batch [OPTION]... [FILE]...\n"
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

// Room for the library's walk state, which hvlic_walk_size() gives; checked
// once at the start.
constexpr std::size_t WALK_MEMORY = 1024;

struct run_state {
    output_buffer out;
    char* input;
    int format;        // HVLIC_WALK_JSONL or HVLIC_WALK_CSV
    unsigned flags;    // HVLIC_STRICT or none
    bool refused;      // a line was refused
    bool trouble;      // an input could not be opened or read
    int output_error;  // errno of a failed write, or 0
    bool line_output;  // a terminal: each line is written at once, as stdio would
};

// The place for the walk's next output and its room: one line's at a time on
// a terminal, else the buffer's rest. Null when a flush failed.
char* output_place(run_state& run, std::size_t* capacity) {
    char* place = output_room(run.out, HVLIC_WALK_LINE_MAX, &run.output_error);
    *capacity = run.line_output ? HVLIC_WALK_LINE_MAX : run.out.capacity - run.out.used;
    return place;
}

// Takes the walk's output into the buffer, and reports a line that it
// refused. False when the run ends here: the output failed.
bool take_output(run_state& run, const hvlic_walk* walk, std::size_t written, const char* name,
                 std::uint64_t& refused) {
    run.out.used += written;
    hvlic_walk_totals counts;
    hvlic_walk_counts(walk, &counts);
    if (counts.refused != refused) {
        refused = counts.refused;
        run.refused = true;
        (void)std::fprintf(stderr, "%s: %s:%" PRIu64 ": %s\n", PROGRAM, name, counts.lines,
                           hvlic_walk_reason(walk));
    }
    return !(run.line_output && written != 0 && (run.output_error = flush_output(run.out)) != 0);
}

// Decodes the lines of one input into the output. Returns false when the run
// ends here: the output failed or a stop signal came.
bool filter(run_state& run, int fd, const char* name) {
    alignas(std::max_align_t) char memory[WALK_MEMORY];
    // Refused lines one at a time, each reported as it comes.
    hvlic_walk* walk =
        hvlic_walk_start(memory, sizeof memory, run.format, run.flags | HVLIC_WALK_STOP_REFUSED);
    std::uint64_t refused = 0;
    std::size_t capacity = 0;
    std::size_t written = 0;
    for (;;) {
        const long count = read_waiting(fd, run.input, INPUT_BUFFER_SIZE, stop_signal());
        if (*stop_signal() != 0)
            return false;
        if (count < 0) {
            // A line begun before the failure is dropped.
            (void)std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, name,
                               std::strerror(static_cast<int>(-count)));
            run.trouble = true;
            return true;
        }
        if (count == 0)
            break;
        const auto size = static_cast<std::size_t>(count);
        for (std::size_t at = 0; at < size;) {
            char* place = output_place(run, &capacity);
            if (place == nullptr)
                return false;
            at += hvlic_walk_feed(walk, run.input + at, size - at, place, capacity, &written);
            if (!take_output(run, walk, written, name, refused) || *stop_signal() != 0)
                return false;
        }
    }
    char* place = output_place(run, &capacity);
    if (place == nullptr)
        return false;
    (void)hvlic_walk_end(walk, place, capacity, &written);
    return take_output(run, walk, written, name, refused);
}

// The CSV header row: the output of a walk over no input.
void write_header(run_state& run) {
    alignas(std::max_align_t) char memory[WALK_MEMORY];
    hvlic_walk* walk = hvlic_walk_start(memory, sizeof memory, HVLIC_WALK_CSV, HVLIC_WALK_HEADER);
    std::size_t written = 0;
    (void)hvlic_walk_end(walk, run.out.buffer, run.out.capacity, &written);
    run.out.used = written;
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
    enum {
        OPTION_NO_HEADER = 256,
        OPTION_STRICT,
        OPTION_VERSION
    };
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
        case -1: return -1;
        case 'f': chosen.format = optarg; break;
        case OPTION_NO_HEADER: chosen.header = false; break;
        case OPTION_STRICT: chosen.strict = true; break;
        case 'h': print_help(); return std::fflush(stdout) == 0 ? 0 : EXIT_TROUBLE;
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
    int format = HVLIC_WALK_JSONL;
    if (std::strcmp(chosen.format, "csv") == 0) {
        format = HVLIC_WALK_CSV;
    } else if (std::strcmp(chosen.format, "jsonl") != 0) {
        usage_error("unknown format (jsonl or csv):", chosen.format);
        return EXIT_TROUBLE;
    }
    if (hvlic_walk_size() > WALK_MEMORY) {
        (void)std::fprintf(stderr, "%s: the library's walk needs %zu bytes, not %zu\n", PROGRAM,
                           hvlic_walk_size(), WALK_MEMORY);
        return EXIT_TROUBLE;
    }
    catch_stop_signals();
    char input[INPUT_BUFFER_SIZE];
    char output[OUTPUT_BUFFER_SIZE];
    run_state run{{STDOUT_FILENO, output, sizeof output, 0},
                  input,
                  format,
                  chosen.strict ? HVLIC_STRICT : 0u,
                  false,
                  false,
                  0,
                  isatty(STDOUT_FILENO) == 1};
    if (chosen.header && format == HVLIC_WALK_CSV)
        write_header(run);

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
