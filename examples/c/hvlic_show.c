/* Reads a license text from a file and shows it through the C interface:
 * hvlic's JSON form, then the eight fields on one line as hvlic's plain form
 * prints them. Run it from the project folder, against the build tree (after
 * cmake --workflow --preset default; the program finds the library there):
 *   $ cc -std=c99 examples/c/hvlic_show.c $(PKG_CONFIG_PATH=build/default pkg-config --cflags --libs hvlic) -o hvlic_show   # in the project folder
 *   $ ./hvlic_show examples/license.txt   # in the project folder
 * or against the installed packages (libhvlic-dev, pkg-config):
 *   $ cc -std=c99 examples/c/hvlic_show.c $(pkg-config --cflags --libs hvlic) -o hvlic_show   # in the project folder
 *   $ ./hvlic_show examples/license.txt   # in the project folder
 */
#include <hvlic.h>

#include <inttypes.h>
#include <stdio.h>

int main(int argc, char **argv) {
    char text[4096];
    size_t length;
    FILE *file;
    hvlic_record record;
    hvlic_fields fields;
    hvlic_verdict verdict;
    size_t position = 0;
    char form[HVLIC_FORM_MAX];

    if (argc != 2) {
        fprintf(stderr, "usage: %s LICENSE-FILE\n", argv[0]);
        return 2;
    }
    file = fopen(argv[1], "rb");
    if (file == NULL) {
        perror(argv[1]);
        return 2;
    }
    length = fread(text, 1, sizeof text, file);
    fclose(file);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
        --length;

    verdict = hvlic_decode(text, length, &record, &position);
    if (verdict != HVLIC_OK) {
        fprintf(stderr, "%s: %s (column %zu)\n", argv[1], hvlic_verdict_text(verdict),
                position + 1);
        return 1;
    }
    hvlic_format(&record, HVLIC_FORM_JSON, form, sizeof form);
    fputs(form, stdout);

    hvlic_read_fields(&record, &fields);
    printf("%u %u %s %" PRId32 " %" PRId32 " %" PRIu64 " %" PRIu64 " %s\n",
           (unsigned)fields.category, (unsigned)fields.type, fields.sn, fields.resource_unit,
           fields.available_unit, fields.start_time, fields.end_time, fields.package_key);
    return 0;
}
