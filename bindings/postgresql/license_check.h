/* license_check.h: a license text's verdict and hvlic-batch's JSON line for
 * it, in hvlic-batch's words, for the PostgreSQL extension's C code.
 *
 * Everything here is plain C over caller-owned buffers: no allocation, no
 * exception, nothing that PostgreSQL's error handling could leave behind. */
#ifndef HVLIC_PG_LICENSE_CHECK_H
#define HVLIC_PG_LICENSE_CHECK_H

#include <stddef.h>

#include "hvlic.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Room for any reason, its NUL included. */
#define HVLIC_PG_REASON_MAX HVLIC_REASON_MAX
/* Room for any JSON line, its NUL included. */
#define HVLIC_PG_JSON_MAX 1024

/* Decodes text[0, length) into *record. Returns 1 when it decodes; otherwise
 * 0 with the reason that hvlic-batch gives, and a NUL, in
 * reason[HVLIC_PG_REASON_MAX]. With strict, a text that decodes but is
 * shorter than a whole license text is refused too. */
int hvlic_pg_check(const char *text, size_t length, int strict, hvlic_record *record, char *reason);

/* Writes hvlic-batch's JSON line for text[0, length), without its LF, and a
 * NUL to out[HVLIC_PG_JSON_MAX]; returns its length. The line is ASCII but
 * for text fields that are valid UTF-8. */
size_t hvlic_pg_json(const char *text, size_t length, int strict, char *out);

#ifdef __cplusplus
}
#endif

#endif
