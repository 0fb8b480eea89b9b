/* hvlic.h: the C interface of the hvlic license library.
 *
 * A license text is 4 to 220 characters of base64 (A-Z a-z 0-9 + /, no
 * padding), a multiple of 4 long; it carries a 165-byte license record whose
 * eight fields are shown as one plain line, an XML fragment or a JSON object,
 * exactly as the hvlic tool prints them.
 *
 * Every buffer belongs to the caller. No call allocates, prints, reads past a
 * length or writes past a capacity that it is given, and none keeps state but
 * a walk's, in memory that its caller owns, so every call is safe from any
 * number of threads at once (one walk used by one thread at a time).
 *
 * Link with libhvlic.so.1 (pkg-config hvlic) or with the static libhvlic.a,
 * which needs no C++ runtime for these calls. See hvlic(3).
 */
#ifndef HVLIC_H
#define HVLIC_H

#include <stddef.h>
#include <stdint.h>

#if defined(HVLIC_BUILDING_LIBRARY) && defined(__GNUC__)
#define HVLIC_API __attribute__((visibility("default")))
#else
#define HVLIC_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define HVLIC_VERSION_MAJOR 1
#define HVLIC_VERSION_MINOR 2
#define HVLIC_VERSION_PATCH 0

#define HVLIC_RECORD_SIZE 165 /* bytes of a license record */
#define HVLIC_TEXT_MAX    220 /* characters of the longest license text */
#define HVLIC_FORM_PLAIN  0   /* one line of eight values */
#define HVLIC_FORM_XML    1   /* <hv_license> fragment, ten lines */
#define HVLIC_FORM_JSON   2   /* JSON object, ten lines */
#define HVLIC_FORM_MAX    512 /* no form of any record is longer, its NUL included */

/* The record's bytes, as the license text carries them. */
typedef struct hvlic_record {
    unsigned char bytes[HVLIC_RECORD_SIZE];
} hvlic_record;

typedef enum hvlic_verdict {
    HVLIC_OK = 0,
    HVLIC_EMPTY = 1,            /* no characters */
    HVLIC_TOO_LONG = 2,         /* more than HVLIC_TEXT_MAX */
    HVLIC_NOT_GROUPS = 3,       /* length not a multiple of 4 */
    HVLIC_OUTSIDE_ALPHABET = 4, /* a character outside the alphabet, at *position */
    HVLIC_INVALID_ARGUMENT = 5, /* a null pointer */
    HVLIC_SHORT = 6             /* since 1.1: decodes, but shorter than HVLIC_TEXT_MAX;
                                   refused only under HVLIC_STRICT */
} hvlic_verdict;

/* The eight fields, in record order. */
typedef struct hvlic_fields {
    uint8_t category;
    uint8_t type;
    char sn[33]; /* the field's text up to its first NUL, then a NUL */
    int32_t resource_unit;
    int32_t available_unit;
    uint64_t start_time;
    uint64_t end_time;
    char package_key[44]; /* likewise */
} hvlic_fields;

/* Decodes text[0, length) into *record. A NUL is an ordinary character
 * outside the alphabet; a null text with length 0 is the empty text.
 *
 * HVLIC_INVALID_ARGUMENT, touching nothing, for a null record or a null text
 * with a non-zero length. Otherwise the record is cleared, then the first of
 * these that holds is returned: HVLIC_EMPTY, HVLIC_TOO_LONG, HVLIC_NOT_GROUPS
 * (the record all zeros), HVLIC_OUTSIDE_ALPHABET (the record holds the whole
 * groups of four characters before that character, zeros after them), or
 * HVLIC_OK (the bytes past a short text's stretch are zero).
 *
 * position may be null; otherwise it gets the index of the first character
 * outside the alphabet for HVLIC_OUTSIDE_ALPHABET, and 0 for every other
 * verdict but HVLIC_INVALID_ARGUMENT. */
HVLIC_API hvlic_verdict hvlic_decode(const char *text, size_t length, hvlic_record *record,
                                     size_t *position);

/* Reads the eight fields of *record into *fields: numbers from their
 * little-endian bytes, text fields up to their first NUL or their width, then
 * a NUL. Returns 0, or -1 for a null pointer (nothing written). */
HVLIC_API int hvlic_read_fields(const hvlic_record *record, hvlic_fields *fields);

/* The bytes that hvlic prints for *record in form `form` (HVLIC_FORM_PLAIN,
 * _XML or _JSON; any other number is the empty form). Text fields are written
 * byte for byte, unescaped, as hvlic writes them.
 *
 * Returns the form's length without a NUL. Writes the form and a NUL to out
 * only when out is not null and the length is less than capacity; otherwise
 * writes nothing, so hvlic_format(record, form, NULL, 0) asks for the length.
 * A buffer of HVLIC_FORM_MAX always suffices. A null record returns 0. */
HVLIC_API size_t hvlic_format(const hvlic_record *record, int form, char *out, size_t capacity);

/* Writes the license text of the record made of *fields and the 64-byte
 * opaque_block (null: 64 zero bytes), then a NUL, to text. Returns
 * HVLIC_TEXT_MAX, or -1, writing nothing, for a null fields or text, a
 * capacity below HVLIC_TEXT_MAX + 1, or an sn or package_key without a NUL
 * within its array. */
HVLIC_API int hvlic_make(const hvlic_fields *fields, const unsigned char *opaque_block, char *text,
                         size_t capacity);

/* A short English text for a verdict; never null, also for a number that is
 * not one of the enum's. */
HVLIC_API const char *hvlic_verdict_text(hvlic_verdict verdict);

/* The library's version, "MAJOR.MINOR.PATCH", as hvlic-batch --version prints
 * it. The macros above give the version that a program was compiled with. */
HVLIC_API const char *hvlic_version(void);

/* Since 1.1 (version node HVLIC_1.1) ------------------------------------- */

#define HVLIC_STRICT     1u  /* flag: a text shorter than HVLIC_TEXT_MAX is refused */
#define HVLIC_REASON_MAX 192 /* no reason is longer, its NUL included */

/* Decodes text[0, length) as hvlic_decode does and says why a refused text
 * is refused, in the words that hvlic-batch writes. Under HVLIC_STRICT in
 * flags, a text that decodes but is shorter than HVLIC_TEXT_MAX is
 * HVLIC_SHORT (its record still filled).
 *
 * record and position may be null (not written); otherwise they get what
 * hvlic_decode gives them. When reason is not null and capacity is not 0,
 * writes the reason and a NUL, cut to capacity - 1 bytes ("" for HVLIC_OK);
 * HVLIC_REASON_MAX always suffices:
 *
 *   empty line
 *   longer than 220 characters
 *   length 7 is not a multiple of 4
 *   character outside the alphabet at column 5
 *   shorter than 220 characters
 *
 * Columns count bytes from 1. When the text holds a blank or invisible
 * character (U+0020 SPACE, U+0009 CHARACTER TABULATION, U+000A LINE FEED
 * (since 1.2), U+000D CARRIAGE RETURN, U+00A0 NO-BREAK SPACE, U+200B ZERO
 * WIDTH SPACE, U+200C ZERO WIDTH NON-JOINER, U+200D ZERO WIDTH JOINER,
 * U+2060 WORD JOINER, U+FEFF BYTE ORDER MARK, as UTF-8), the first one and
 * its column follow, and whether the text without it decodes under the same
 * flags; a CR LF that ends the text is named as one line end:
 *
 *   longer than 220 characters: U+0020 SPACE at column 221, and without it the text decodes
 *   character outside the alphabet at column 3: U+00A0 NO-BREAK SPACE at column 3
 *   longer than 220 characters: U+000D CARRIAGE RETURN and U+000A LINE FEED at column 221,
 *       and without them the text decodes                               (one line)
 *
 * Since 1.2, a text whose NUL bytes fall in the pattern of UTF-16 (every
 * other byte NUL, after a byte order mark FF FE or FE FF if there is one) is
 * said to look like it instead:
 *
 *   character outside the alphabet at column 2: the line looks like UTF-16; save the file as
 *       UTF-8 or ASCII                                                  (one line)
 *
 * HVLIC_INVALID_ARGUMENT, touching nothing, for a null text with a non-zero
 * length or a flag other than HVLIC_STRICT. */
HVLIC_API hvlic_verdict hvlic_check(const char *text, size_t length, unsigned flags,
                                    hvlic_record *record, size_t *position, char *reason,
                                    size_t capacity);

/* The walk: license texts, one per line, fed in chunks cut anywhere (inside
 * a line, a CR LF or a UTF-8 sequence), written out as hvlic-batch writes
 * them. A line ends at LF; a CR just before the LF is dropped; a last line
 * without LF counts once the input's end is given. A line is held only while
 * it may still be a license text give or take a blank character (at most
 * HVLIC_TEXT_MAX + 4 bytes); a longer one is counted and refused without
 * being held, so the walk's memory is its state, whatever the input.
 *
 * The state is hvlic_walk_size() bytes that the caller owns (no call
 * allocates); one walk is used by one thread at a time, and holds no
 * pointer, so it may be copied or moved between calls. */
typedef struct hvlic_walk hvlic_walk;

#define HVLIC_WALK_JSONL        0 /* format: one JSON object per line, as hvlic-batch */
#define HVLIC_WALK_CSV          1 /* format: one CSV row per line (CRLF), as hvlic-batch --format=csv */
#define HVLIC_WALK_ITEMS        2    /* format: one hvlic_walk_item per line */
#define HVLIC_WALK_HEADER       2u   /* flag: the CSV header row first (CSV only) */
#define HVLIC_WALK_STOP_REFUSED 4u   /* flag: hvlic_walk_feed returns after each refused line */
#define HVLIC_WALK_LINE_MAX     1024 /* no line's output is longer, nor the header's and one line's */

/* One line as HVLIC_WALK_ITEMS writes it: sizeof(hvlic_walk_item) bytes,
 * copied byte for byte (out needs no alignment; cast only an aligned one). */
typedef struct hvlic_walk_item {
    uint64_t number;               /* from 1 */
    uint64_t offset;               /* of its first byte in the whole input */
    uint64_t length;               /* bytes, without the LF and a dropped CR */
    int32_t verdict;               /* hvlic_verdict */
    uint32_t position;             /* HVLIC_OUTSIDE_ALPHABET: index of the character; else 0 */
    hvlic_record record;           /* all zeros for a refused line */
    char reason[HVLIC_REASON_MAX]; /* as hvlic_check words it, NUL-ended; "" for a decoded line */
} hvlic_walk_item;

typedef struct hvlic_walk_totals {
    uint64_t lines;   /* lines written so far */
    uint64_t refused; /* of them, refused */
} hvlic_walk_totals;

/* The bytes of a walk's state. */
HVLIC_API size_t hvlic_walk_size(void);

/* Starts a walk in memory[0, size), aligned for uint64_t (as malloc aligns),
 * with format HVLIC_WALK_JSONL, _CSV or _ITEMS and flags HVLIC_STRICT,
 * HVLIC_WALK_HEADER and HVLIC_WALK_STOP_REFUSED. Returns the walk (at
 * memory), or null for null or misaligned memory, a size below
 * hvlic_walk_size(), or an unknown format or flag. */
HVLIC_API hvlic_walk *hvlic_walk_start(void *memory, size_t size, int format, unsigned flags);

/* Reads input[0, length) and writes the output of every line that it
 * completes to out[0, capacity), taking a line only while room for
 * HVLIC_WALK_LINE_MAX bytes is left. Returns the input bytes consumed and
 * sets *written to the bytes written. Fewer than length are consumed when out
 * is full (flush it and feed the rest), or under HVLIC_WALK_STOP_REFUSED
 * just after a refused line (its number is the lines count, its reason
 * hvlic_walk_reason's). Consumes nothing, writing nothing, when an argument is
 * null (input only when length is not 0), capacity is below
 * HVLIC_WALK_LINE_MAX or the walk has ended. */
HVLIC_API size_t hvlic_walk_feed(hvlic_walk *walk, const char *input, size_t length, char *out,
                                 size_t capacity, size_t *written);

/* The end of the input: writes the last line's output when it had no LF (and
 * the CSV header of an empty input), to out[0, capacity), and ends the walk.
 * Returns 0, or -1, writing nothing, for a null argument or a capacity below
 * HVLIC_WALK_LINE_MAX. An ended walk writes nothing more. */
HVLIC_API int hvlic_walk_end(hvlic_walk *walk, char *out, size_t capacity, size_t *written);

/* The lines written so far and, of them, the refused; zeros for a null
 * walk. */
HVLIC_API void hvlic_walk_counts(const hvlic_walk *walk, hvlic_walk_totals *counts);

/* The reason of the last refused line, as hvlic_check words it; "" before
 * any, and for a null walk. Valid until the walk's next call. */
HVLIC_API const char *hvlic_walk_reason(const hvlic_walk *walk);

/* Since 1.2 (version node HVLIC_1.2) ------------------------------------- */

/* flag: the reason speaks of one text, not a line of a file: "empty text",
 * "the text looks like UTF-16; save it as UTF-8 or ASCII" */
#define HVLIC_TEXT_WORDS 8u

/* What a refused text's reason says after its verdict, as data: the first
 * blank or invisible character that reasons name (code_point, column, size,
 * and HVLIC_FINDING_DECODES_WITHOUT when the text without it decodes under
 * the same flags), or, with only HVLIC_FINDING_UTF16 in flags, that the text
 * looks like UTF-16. All zeros when the reason says neither, and for a text
 * that decodes. A column past UINT32_MAX (a text over 4 GiB) is UINT32_MAX;
 * the words hold the exact one. */
typedef struct hvlic_finding {
    uint32_t code_point; /* the character, e.g. 0x200B; 0x0A for an LF or a CR LF that
                            ends the text */
    uint32_t column;     /* of its first byte (a CR LF's: the CR's), counting bytes from 1 */
    uint32_t size;       /* its bytes in the text (a CR LF that ends the text: 2) */
    uint32_t flags;      /* HVLIC_FINDING_* */
} hvlic_finding;

#define HVLIC_FINDING_DECODES_WITHOUT 1u /* the text without it decodes under the same flags */
#define HVLIC_FINDING_UTF16           2u /* NUL bytes in the pattern of UTF-16 text */

/* hvlic_check, and the finding behind its words in *finding (may be null;
 * otherwise written for every verdict but HVLIC_INVALID_ARGUMENT). flags:
 * HVLIC_STRICT, HVLIC_TEXT_WORDS. HVLIC_INVALID_ARGUMENT, touching nothing,
 * for a null text with a non-zero length or another flag. */
HVLIC_API hvlic_verdict hvlic_diagnose(const char *text, size_t length, unsigned flags,
                                       hvlic_record *record, size_t *position,
                                       hvlic_finding *finding, char *reason, size_t capacity);

/* The name of a blank or invisible character that the library knows (the
 * ones a reason names and the others that a reader may want shown by
 * value), as Unicode names it ("ZERO WIDTH SPACE"; a control character by
 * its alias, "LINE FEED"; U+FEFF as reasons name it, "BYTE ORDER MARK"), a
 * static string; null for any other code point. */
HVLIC_API const char *hvlic_character_name(uint32_t code_point);

/* The output line of one whole text in walk format HVLIC_WALK_JSONL or
 * HVLIC_WALK_CSV, as hvlic-batch writes a line holding it (its line end
 * included, no CSV header), but with the text taken whole: an LF in it is a
 * character, not a line end, and a CR at its end stays. flags: HVLIC_STRICT,
 * HVLIC_TEXT_WORDS.
 *
 * Returns the line's length without a NUL; writes the line and a NUL only
 * when out is not null and the length is less than capacity (so a null out
 * asks for the length). HVLIC_WALK_LINE_MAX always suffices. Returns 0 for a
 * null text with a non-zero length, an unknown format or an unknown flag. */
HVLIC_API size_t hvlic_line(const char *text, size_t length, unsigned flags, int format, char *out,
                            size_t capacity);

/* The bytes at the start of text[0, length) that form whole, well-formed
 * UTF-8 sequences (RFC 3629: no overlong form, no surrogate, nothing above
 * U+10FFFF): length itself when all of it is UTF-8, so a binding can tell a
 * text field that it may show as text from one that it must show as bytes.
 * 0 for a null text. */
HVLIC_API size_t hvlic_utf8_prefix(const char *text, size_t length);

/* Walk format: one hvlic_walk_entry per line, the item and its finding
 * (sizeof(hvlic_walk_entry) bytes, copied as items are). */
#define HVLIC_WALK_ENTRIES 3

typedef struct hvlic_walk_entry {
    hvlic_walk_item item;
    hvlic_finding finding; /* of a refused line; all zeros for a decoded one */
} hvlic_walk_entry;

#ifdef __cplusplus
}
#endif

#endif /* HVLIC_H */
