// hvlic-metrics: the licenses of license files as Prometheus metrics, in the
// text format (0.0.4) that node_exporter's textfile collector reads.
//
//   hvlic-metrics [--output=FILE] [--config=FILE] [FILE]...
//
// One series of each license family per decoded line, labelled with the
// license's sn, package_key, category and type and the file and line it
// came from; per file, the lines read, the lines refused by verdict and
// whether it could be read; the time of the run. Exit status 0 when every
// line decoded, 1 when any line was refused, 2 on trouble (bad usage, an
// input that cannot be read, output that cannot be written).

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include "config_names.h"
#include "hvlic.h"
#include "label_text.h"
#include "license_lines.h"
#include "metric_sections.h"
#include "replaced_file.h"
#include "stop_signal.h"

namespace {

constexpr char PROGRAM[] = "hvlic-metrics";
constexpr int EXIT_REFUSED = 1;
constexpr int EXIT_TROUBLE = 2;

constexpr std::size_t INPUT_BUFFER_SIZE = std::size_t{64} * 1024;
constexpr std::size_t ITEMS_BUFFER_SIZE = std::size_t{64} * 1024;
constexpr std::size_t SECTION_BUFFER_SIZE = std::size_t{64} * 1024;
constexpr std::size_t WALK_MEMORY = 1024;
constexpr std::size_t FILE_NAME_MAX = 4096;  // PATH_MAX: a longer name opens nothing

// The verdicts that refuse a line, as label values.
constexpr std::string_view VERDICT_NAMES[] = {
    "", "empty", "too_long", "not_groups", "outside_alphabet", "", "short",
};
constexpr int VERDICT_COUNT = static_cast<int>(std::size(VERDICT_NAMES));

void usage_error(const char* problem, const char* what) {
    (void)std::fprintf(stderr, "%s: %s '%s'\nTry '%s --help' for more information.\n", PROGRAM,
                       problem, what, PROGRAM);
}

void print_help() {
    (void)std::fputs(
        "Usage: hvlic-metrics [OPTION]... [FILE]...\n"
        "Write the licenses of license files, one license text per line, as Prometheus\n"
        "metrics for node_exporter's textfile collector. With no FILE and no --config,\n"
        "or when FILE is -, read standard input.\n"
        "\n"
        "  -o, --output=FILE    replace FILE (e.g. /var/lib/prometheus/node-exporter/\n"
        "                       hvlic.prom) whole, through a temporary file beside it;\n"
        "                       without it, write to standard output\n"
        "  -c, --config=FILE    also read the license files named in FILE, one per line\n"
        "                       (see hvlic-metrics.conf(5))\n"
        "  -h, --help           show this help and exit\n"
        "      --version        show the version and exit\n"
        "\n"
        "A line that is no whole license text (220 characters) is counted as refused,\n"
        "with a message on standard error, and gives no license series.\n"
        "Exit status: 0 when every line decoded, 1 when any line was refused,\n"
        "2 on trouble (bad usage, an input that cannot be read, failed output).\n",
        stdout);
}

struct run_state {
    metric_section sections[FAMILY_COUNT];
    bool refused;
    bool trouble;
    int output_error;  // errno of a failed write, or 0
};

// One file's reading: its label pair, what its lines gave.
struct file_reading {
    run_state* run;
    const char* name;
    std::string_view file_labels;  // file="..." (and file_hex="...")
    char* labels;                  // room for one license's label set
    std::uint64_t lines;
    std::uint64_t refused[VERDICT_COUNT];
};

char* put(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

template <typename Number>
std::string_view number_text(char (&buffer)[24], Number value) {
    const auto done = std::to_chars(buffer, buffer + sizeof buffer, value);
    return {buffer, static_cast<std::size_t>(done.ptr - buffer)};
}

// The label set of a decoded line: {sn=...,package_key=...,category=...,
// type=...,file=...,line=...}.
std::string_view license_labels(const file_reading& file, const hvlic_fields& fields,
                                std::uint64_t line) {
    char number[24];
    char* at = file.labels;
    *at++ = '{';
    at = put_label(at, "sn", fields.sn, std::strlen(fields.sn));
    *at++ = ',';
    at = put_label(at, "package_key", fields.package_key, std::strlen(fields.package_key));
    at = put(at, ",category=\"");
    at = put(at, number_text(number, fields.category));
    at = put(at, "\",type=\"");
    at = put(at, number_text(number, fields.type));
    at = put(at, "\",");
    at = put(at, file.file_labels);
    at = put(at, ",line=\"");
    at = put(at, number_text(number, line));
    at = put(at, "\"}");
    return {file.labels, static_cast<std::size_t>(at - file.labels)};
}

bool take_line(void* context, const hvlic_walk_item& item) {
    auto& file = *static_cast<file_reading*>(context);
    ++file.lines;
    if (item.verdict != HVLIC_OK) {
        if (item.verdict > 0 && item.verdict < VERDICT_COUNT)
            ++file.refused[item.verdict];
        file.run->refused = true;
        (void)std::fprintf(stderr, "%s: %s:%llu: %s\n", PROGRAM, file.name,
                           static_cast<unsigned long long>(item.number), item.reason);
        return true;
    }
    hvlic_fields fields;
    (void)hvlic_read_fields(&item.record, &fields);
    const std::string_view labels = license_labels(file, fields, item.number);
    char number[24];
    metric_section* sections = file.run->sections;
    int error = put_sample(sections[LICENSE_END_TIME], LICENSE_END_TIME, labels,
                           number_text(number, fields.end_time));
    if (error == 0)
        error = put_sample(sections[LICENSE_START_TIME], LICENSE_START_TIME, labels,
                           number_text(number, fields.start_time));
    if (error == 0)
        error = put_sample(sections[LICENSE_RESOURCE_UNITS], LICENSE_RESOURCE_UNITS, labels,
                           number_text(number, fields.resource_unit));
    if (error == 0)
        error = put_sample(sections[LICENSE_AVAILABLE_UNITS], LICENSE_AVAILABLE_UNITS, labels,
                           number_text(number, fields.available_unit));
    file.run->output_error = error;
    return error == 0;
}

// The file's own series: lines, refused lines by verdict, the read error.
int put_file_samples(const file_reading& file, bool read_error) {
    char number[24];
    char labels[SAMPLE_MAX];
    char* at = put(labels, "{");
    at = put(at, file.file_labels);
    char* const file_end = at;
    at = put(at, "}");
    const std::string_view file_set(labels, static_cast<std::size_t>(at - labels));
    metric_section* sections = file.run->sections;
    int error =
        put_sample(sections[FILE_LINES], FILE_LINES, file_set, number_text(number, file.lines));
    for (int verdict = 1; error == 0 && verdict < VERDICT_COUNT; ++verdict) {
        if (VERDICT_NAMES[verdict].empty())
            continue;
        at = put(file_end, ",verdict=\"");
        at = put(at, VERDICT_NAMES[verdict]);
        at = put(at, "\"}");
        error = put_sample(sections[FILE_REFUSED_LINES], FILE_REFUSED_LINES,
                           {labels, static_cast<std::size_t>(at - labels)},
                           number_text(number, file.refused[verdict]));
    }
    put(file_end, "}");
    if (error == 0)
        error = put_sample(sections[FILE_READ_ERROR], FILE_READ_ERROR, file_set,
                           read_error ? "1" : "0");
    return error;
}

// Reads one license file ("-" is standard input) into the sections. False
// when the run ends here: the output failed or a stop signal came.
bool read_file(run_state& run, const char* name, const license_line_buffers& buffers) {
    const std::size_t name_size = std::strlen(name);
    if (name_size > FILE_NAME_MAX) {
        (void)std::fprintf(stderr, "%s: a file name longer than %zu bytes\n", PROGRAM,
                           FILE_NAME_MAX);
        run.trouble = true;
        return true;
    }
    char file_labels[label_room(4, FILE_NAME_MAX)];
    char* end = put_label(file_labels, "file", name, name_size);
    char labels[SAMPLE_MAX];
    file_reading file{&run,   name, {file_labels, static_cast<std::size_t>(end - file_labels)},
                      labels, 0,    {}};
    const bool standard_input = std::strcmp(name, "-") == 0;
    const int fd = standard_input ? STDIN_FILENO : open(name, O_RDONLY | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    lines_result result = lines_result::failed;
    if (fd >= 0) {
        result = read_license_lines(fd, buffers, take_line, &file, stop_signal(), &error);
        if (!standard_input)
            close(fd);
    }
    if (result == lines_result::stopped)
        return false;
    const bool read_error = result == lines_result::failed;
    if (read_error) {
        (void)std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, name, std::strerror(error));
        run.trouble = true;
    }
    run.output_error = put_file_samples(file, read_error);
    return run.output_error == 0;
}

// The names of the run: the configuration file's, then the operands.
struct file_names {
    const config_names* config;
    char** operands;
    std::size_t operand_count;

    std::size_t size() const { return (config != nullptr ? config->count : 0) + operand_count; }
    const char* operator[](std::size_t i) const {
        const std::size_t from_config = config != nullptr ? config->count : 0;
        return i < from_config ? config->names[i] : operands[i - from_config];
    }
};

// A name given before: its file is read once, so that no two series share
// a label set (the collector would drop the whole file).
bool named_before(const file_names& names, std::size_t index) {
    for (std::size_t i = 0; i < index; ++i)
        if (std::strcmp(names[i], names[index]) == 0)
            return true;
    return false;
}

// Now, in seconds since the epoch with milliseconds.
std::string_view run_time(char (&buffer)[24]) {
    timespec now{};
    (void)clock_gettime(CLOCK_REALTIME, &now);
    const auto milliseconds = static_cast<unsigned>(now.tv_nsec / 1000000);
    char* at = std::to_chars(buffer, buffer + 16, static_cast<long long>(now.tv_sec)).ptr;
    *at++ = '.';
    *at++ = static_cast<char>('0' + milliseconds / 100);
    *at++ = static_cast<char>('0' + milliseconds / 10 % 10);
    *at++ = static_cast<char>('0' + milliseconds % 10);
    return {buffer, static_cast<std::size_t>(at - buffer)};
}

// Reads every file into the sections and puts them together on the output
// (the first section's descriptor). False when the run ends here.
bool write_metrics(run_state& run, const file_names& names, const char* scratch_folder) {
    char input[INPUT_BUFFER_SIZE];
    char items[ITEMS_BUFFER_SIZE];
    alignas(std::max_align_t) char walk_memory[WALK_MEMORY];
    const license_line_buffers buffers{input,        sizeof input, items,
                                       sizeof items, walk_memory,  sizeof walk_memory};
    static_assert(ITEMS_BUFFER_SIZE >= HVLIC_WALK_LINE_MAX);
    char section_buffers[FAMILY_COUNT - 1][SECTION_BUFFER_SIZE];
    for (int i = 1; i < FAMILY_COUNT; ++i) {
        const int fd = open_scratch(scratch_folder);
        if (fd < 0) {
            (void)std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, scratch_folder,
                               std::strerror(errno));
            run.trouble = true;
            for (int j = 1; j < i; ++j)
                close(run.sections[j].out.fd);
            return false;
        }
        // The buffer is only handed over here; it is written before it is read.
        // cppcheck-suppress legacyUninitvar
        run.sections[i] = {{fd, section_buffers[i - 1], SECTION_BUFFER_SIZE, 0}, false};
    }
    bool going = true;
    for (std::size_t i = 0; going && i < names.size(); ++i) {
        if (named_before(names, i)) {
            (void)std::fprintf(stderr, "%s: %s: named more than once; read once\n", PROGRAM,
                               names[i]);
            continue;
        }
        going = read_file(run, names[i], buffers);
    }
    if (going) {
        char number[24];
        run.output_error =
            put_sample(run.sections[RUN_TIMESTAMP], RUN_TIMESTAMP, "", run_time(number));
    }
    for (int i = 1; i < FAMILY_COUNT; ++i) {
        if (going && run.output_error == 0)
            run.output_error =
                append_section(run.sections[i], run.sections[0].out, input, sizeof input);
        close(run.sections[i].out.fd);
    }
    going = going && run.output_error == 0;
    if (going)
        run.output_error = flush_output(run.sections[0].out);
    return going && run.output_error == 0;
}

struct settings {
    const char* output = nullptr;
    const char* config = nullptr;
};

// Options of the command line, up to the first operand. Returns -1 to go on
// with the run, or the exit status when an option ends it.
int read_options(int argc, char** argv, settings& chosen) {
    enum {
        OPTION_VERSION = 256
    };
    static const option options[] = {
        {"output", required_argument, nullptr, 'o'},
        {"config", required_argument, nullptr, 'c'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, OPTION_VERSION},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    for (;;) {
        const int c = getopt_long(argc, argv, ":o:c:h", options, nullptr);
        switch (c) {
        case -1: return -1;
        case 'o': chosen.output = optarg; break;
        case 'c': chosen.config = optarg; break;
        case 'h': print_help(); return std::fflush(stdout) == 0 ? 0 : EXIT_TROUBLE;
        case OPTION_VERSION:
            (void)std::fputs("hvlic-metrics (hvlic) " HVLIC_VERSION "\n", stdout);
            return std::fflush(stdout) == 0 ? 0 : EXIT_TROUBLE;
        case ':':
            usage_error("option requires an argument:", argv[optind - 1]);
            return EXIT_TROUBLE;
        default: {
            char short_option[] = {'-', static_cast<char>(optopt), '\0'};
            usage_error("unknown option:", optopt != 0 ? short_option : argv[optind - 1]);
            return EXIT_TROUBLE;
        }
        }
    }
}

const char* scratch_folder(const replaced_file* file) {
    if (file != nullptr)
        return file->folder;
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

}  // namespace

int main(int argc, char** argv) {
    settings chosen;
    if (const int status = read_options(argc, argv, chosen); status >= 0)
        return status;
    if (hvlic_walk_size() > WALK_MEMORY) {
        (void)std::fprintf(stderr, "%s: the library's walk needs %zu bytes, not %zu\n", PROGRAM,
                           hvlic_walk_size(), WALK_MEMORY);
        return EXIT_TROUBLE;
    }
    config_names config{};
    if (chosen.config != nullptr && !read_config(PROGRAM, chosen.config, config))
        return EXIT_TROUBLE;
    char standard_input[] = "-";
    char* default_operands[] = {standard_input};
    file_names names{chosen.config != nullptr ? &config : nullptr, argv + optind,
                     static_cast<std::size_t>(argc - optind)};
    if (names.size() == 0 && chosen.config == nullptr)
        names = {nullptr, default_operands, 1};

    catch_stop_signals();
    replaced_file file{};
    int output_fd = STDOUT_FILENO;
    if (chosen.output != nullptr) {
        if (const int error = start_replacing(file, chosen.output); error != 0) {
            (void)std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, chosen.output,
                               std::strerror(error));
            return EXIT_TROUBLE;
        }
        output_fd = file.fd;
    }
    char output[SECTION_BUFFER_SIZE];
    run_state run{};
    run.sections[0] = {{output_fd, output, sizeof output, 0}, false};
    const bool written =
        write_metrics(run, names, scratch_folder(chosen.output != nullptr ? &file : nullptr));
    if (chosen.output != nullptr) {
        if (written && *stop_signal() == 0)
            run.output_error = finish_replacing(file);
        else
            abandon_replacing(file);
    }
    if (const int signal = *stop_signal(); signal != 0)
        end_by_signal(signal);
    if (run.output_error != 0) {
        if (run.output_error != EPIPE)
            (void)std::fprintf(stderr, "%s: %s: %s\n", PROGRAM,
                               chosen.output != nullptr ? chosen.output : "standard output",
                               std::strerror(run.output_error));
        return EXIT_TROUBLE;
    }
    if (run.trouble)
        return EXIT_TROUBLE;
    return run.refused ? EXIT_REFUSED : 0;
}
