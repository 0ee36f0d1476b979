/* Services the host simulator supplies to the module.
 *
 * C linkage; every argument by pointer; integers are 64-bit; every text is a
 * pointer and a length (texts are blank-padded, never NUL-terminated); flags
 * are 64-bit integers, 0 for false and 1 for true. The module leaves these
 * symbols undefined; the process that loads it supplies them.
 *
 * Shared areas (PLEX_STORE and the rest) are reached through accessor
 * functions, because the host may grow them: each call returns the current
 * base and the number of words. For an area returned as (base, count), word n
 * of the area is base[n] for n = 1..count (base[0] is word 0, present but
 * not part of the area's numbered words).
 */
#ifndef RTX_HOST_API_H
#define RTX_HOST_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Unit number of the standard output channel for HOST_WRITE_LINE. */
#define HOST_STDOUT_UNIT (-1)

/* Status values of HOST_READ_LINE. */
#define HOST_READ_OK 0
#define HOST_READ_EOF (-1)
#define HOST_READ_ERROR 1
#define HOST_READ_FAILED 2

/* ---- units and files ---- */

/* code "G": *unit := a free unit number; code "F": the number is given back. */
void HOST_LUN(const char* code, int64_t code_len, int64_t* unit);

/* Connects the named file to *unit. options: "STATUS=OLD",
 * "STATUS=OLD,READONLY" or "status=new". *status := 0 or an error number. */
void HOST_OPEN(const int64_t* unit, const char* a, int64_t a_len, const char* file,
               int64_t file_len, const char* b, int64_t b_len, const char* options,
               int64_t options_len, int64_t* status);

/* Closes *unit, keeping its file. options " " or "STATUS=KEEP". */
void HOST_CLOSE(const int64_t* unit, const char* options, int64_t options_len, int64_t* status);

/* *flag := 1 when the named file exists (what = "EXIST"). */
void HOST_INQUIRE(const int64_t* unit, const char* a, int64_t a_len, const char* file,
                  int64_t file_len, const char* b, int64_t b_len, const char* what,
                  int64_t what_len, const char* xxx, int64_t xxx_len, int64_t* flag,
                  int64_t* status);

/* Record services: write one line (without its line end) to a unit; read
 * the next line of a unit. The read copies at most *capacity bytes of the
 * line into buf, sets *length to the line's full length (which may exceed
 * *capacity) and *status to HOST_READ_OK, HOST_READ_EOF, HOST_READ_ERROR
 * (a line that cannot be read; the next read goes on after it) or
 * HOST_READ_FAILED (the file itself could not be read on; nothing more
 * comes from it). */
void HOST_WRITE_LINE(const int64_t* unit, const char* text, const int64_t* length);
void HOST_READ_LINE(const int64_t* unit, char* buf, const int64_t* capacity, int64_t* length,
                    int64_t* status);

/* ---- text utilities ---- */

/* result := text without leading blanks / upper-cased, padded to result_len. */
void HOST_LTRIM(char* result, int64_t result_len, const char* text, int64_t text_len);
void HOST_UPPER(char* result, int64_t result_len, const char* text, int64_t text_len);
/* Length without trailing blanks; position of the last non-blank. */
int64_t HOST_STRLEN(const char* text, int64_t text_len);
int64_t HOST_STRLENB(const char* text, int64_t text_len);
/* HOST_INT("OUT") is the host's output unit. */
int64_t HOST_INT(const char* name, int64_t name_len);
/* Integer value of a four-character word (0 when it is no integer). */
int64_t HOST_ATOI(const char* word, int64_t word_len);

/* The keyword reader: delivers the next keyword line of *unit.
 * words: *nwords words of 4 characters each (4 * *nwords bytes).
 * line: 80 characters. */
void HOST_KEYWORD(const int64_t* unit, const int64_t* nwords, char* words, int64_t* end_flag,
                  char* line, int64_t* value_first, int64_t* value_last, int64_t* unused1,
                  int64_t* unused2, int64_t* unused3, int64_t* unused4, int64_t* keyword_len,
                  int64_t* line_counter, int64_t* ierror);

/* ---- the plex ---- */

void PLEX_STORE(int64_t** base, int64_t* count);
void PLEX_GLOBAL(int64_t** base, int64_t* count);
void PLEX_NCOMP(int64_t** base, int64_t* count);
void PLEX_OFFSETS1(int64_t** base, int64_t* count);
void PLEX_OFFSETS4(int64_t** base, int64_t* count);

/* Base position (plex word number) of the area with the given identifier. */
int64_t PLEX_LOCATE_INT(const int64_t* area_id);
int64_t PLEX_LOCATE_REAL(const int64_t* area_id);

/* The first *n characters of text as plex text words (four characters a
 * word, followed by four blanks); *word_count := the number of words. The
 * caller provides room for (*n + 3) / 4 words. */
void PLEX_CS2INT(const int64_t* n, const char* text, int64_t text_len, int64_t* word_count,
                 int64_t* words);

/* *location := the entry of the given kind (1 block, 15 stream) named by the
 * words in the current hierarchy context, 0 when absent. */
void PLEX_FIND_HIER(const int64_t* words, const int64_t* word_count, const int64_t* kind,
                    int64_t* location, int64_t* second);

/* *stream := plex identifier of outlet *n of the block (0 when none). */
void PDF_BLOCK_OUTLET(const int64_t* block_location, const int64_t* n, int64_t* stream);

int64_t HIER_TOP_CONTEXT(void);
void HIER_STACK_PUSH(const int64_t* handle);
void HIER_STACK_POP(void);

/* Heap in PLEX_STORE: position of the first of *word_count new words; 0 when
 * the request cannot be met. HOST_FREE gives the block back. */
int64_t HOST_ALLOC(const int64_t* word_count);
void HOST_FREE(const int64_t* position);

/* ---- run history and parameter areas ---- */

void HISTORY_WRITE(const char* text, const int64_t* length);

/* LIQDENS_PARAMS: three arrays of 650 reals (words 1..1950);
 * CRITPROP_PARAMS: 650 reals. Word n is base[n]. */
void LIQDENS_PARAMS(double** base, int64_t* count);
void CRITPROP_PARAMS(double** base, int64_t* count);

#ifdef __cplusplus
}
#endif

#endif /* RTX_HOST_API_H */
