/* The C interface's per-record cost: hvlic_decode, hvlic_read_fields and
 * hvlic_format (JSON) on a set of different license texts, repeated. Built
 * twice, linked to libhvlic.so.1 and to libhvlic.a, so that bench/c_interface.sh
 * can set the two side by side.
 *
 *   c_interface_bench [ROUNDS]
 *
 * Prints nanoseconds per record and a checksum of the forms (the same for both
 * builds, or one of them is wrong). */
#define _POSIX_C_SOURCE 199309L
#include <hvlic.h>

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#define TEXTS 1024

static char texts[TEXTS][HVLIC_TEXT_MAX + 1];

static void make_texts(void) {
    unsigned char opaque[64];
    uint64_t state = 0x9E3779B97F4A7C15u;
    int i, k;
    for (i = 0; i < TEXTS; ++i) {
        hvlic_fields fields = {0};
        for (k = 0; k < 64; ++k) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            opaque[k] = (unsigned char)(state >> 56);
        }
        fields.category = (uint8_t)i;
        fields.type = (uint8_t)(i >> 3);
        snprintf(fields.sn, sizeof fields.sn, "HV-2026-%06d", i);
        fields.resource_unit = (int32_t)(state >> 40) - 100000;
        fields.available_unit = i * 7;
        fields.start_time = 1767225600u + (uint64_t)i * 86400u;
        fields.end_time = state;
        snprintf(fields.package_key, sizeof fields.package_key, "PKG-ENTERPRISE-%04X-%04X", i,
                 (unsigned)(state >> 48));
        if (hvlic_make(&fields, opaque, texts[i], sizeof texts[i]) != HVLIC_TEXT_MAX) {
            fputs("c_interface_bench: hvlic_make failed\n", stderr);
            exit(1);
        }
    }
}

static double seconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

int main(int argc, char **argv) {
    const long rounds = argc > 1 ? atol(argv[1]) : 200;
    uint64_t checksum = 0;
    double start, elapsed;
    long r;
    int i;

    make_texts();
    start = seconds();
    for (r = 0; r < rounds; ++r) {
        for (i = 0; i < TEXTS; ++i) {
            hvlic_record record;
            hvlic_fields fields;
            char form[HVLIC_FORM_MAX];
            size_t length;
            if (hvlic_decode(texts[i], HVLIC_TEXT_MAX, &record, NULL) != HVLIC_OK)
                return 1;
            hvlic_read_fields(&record, &fields);
            length = hvlic_format(&record, HVLIC_FORM_JSON, form, sizeof form);
            checksum = checksum * 31 + length + (unsigned char)form[length / 2] + fields.end_time;
        }
    }
    elapsed = seconds() - start;
    printf("%.1f ns/record checksum %016" PRIx64 "\n", elapsed * 1e9 / ((double)rounds * TEXTS),
           checksum);
    return 0;
}
