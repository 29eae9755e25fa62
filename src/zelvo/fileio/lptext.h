// LP text layer: a line buffer that breaks lines before 80 characters and
// indents continuation lines, the text of labels, names, linear terms,
// senses and right-hand sides, and the one number format of LP, MPS and
// network output.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct Allocator;
struct LpData;

constexpr int64_t LPTEXT_LINE_BYTES = 2048;
constexpr int64_t LPTEXT_SCRATCH_BYTES = 1024;
constexpr int64_t LPTEXT_LINE_LIMIT = 80;  // a piece reaching this breaks the line
constexpr int LPTEXT_NAME_MAX = 255;

struct LpLineBuffer {
  ZLVCHNL *channel;
  char *line;      // LPTEXT_LINE_BYTES
  char *scratch;   // LPTEXT_SCRATCH_BYTES, names built on the fly
  int64_t indent;  // blanks that begin each continuation line
  int64_t fill;    // characters in the current line
  int32_t comment; // nonzero: every printed line begins with "\\"
};

LpLineBuffer *lpwrite_linebuf_new(ZLVENV *env, ZLVCHNL *channel, int64_t indent, int *status);
void lpwrite_linebuf_free(ZLVENV *env, LpLineBuffer **buffer);
// The caller wrote n characters at line + fill; they join the line under
// the line-breaking rule. Returns where the caller writes next.
char *lpwrite_linebuf_commit(ZLVENV *env, LpLineBuffer *buffer, int64_t n);
// Prints a non-empty line with its newline and empties it.
void lpwrite_linebuf_flush(ZLVENV *env, LpLineBuffer *buffer);
// Appends the sense text and the value as one piece; 0 or 1650.
int lpwrite_linebuf_rhs(ZLVENV *env, LpLineBuffer *buffer, char sense, double value);

// Appends the linear terms, one piece each; a column index at or above
// ncols is a range column named "Rg" + row_name. 0 or 1650.
int lpwrite_terms(ZLVENV *env, LpLineBuffer *buffer, int32_t ncols, const int32_t *indices,
                  const double *coefs, int64_t count, const char *const *col_names,
                  const char *row_name);
// Pointers to the structural column names of d into a new array *names
// (freed with zlvsys_free on the env's allocator; entries null where a
// column has a default name), or *names null when d carries no column
// names. 0 or 1001.
int lpwrite_column_names(ZLVENV *env, const LpData *d, const char ***names);
// One term into dest; returns its length.
int64_t lpwrite_format_term(Allocator *alloc, char *dest, int32_t datacheck, const char *name,
                            int32_t *started, int *status, double coef);
// " " + name + ":" padded with blanks to width; returns max(width, length).
int64_t lpwrite_label(char *dest, int64_t width, const char *name);
// The name cut to 255 bytes at a character boundary; returns its length.
int64_t lpwrite_copy_name(char *dest, const char *name);
// The four-character sense text; returns 4.
int64_t lpwrite_sense_text(char *dest, char sense);
// The LP name of column j of the problem (structural or range column).
void lpwrite_column_name(ZLVLP *lp, int32_t j, char *dest);

// The magnitude of value in the LP number format (never a sign): the
// shortest digits that read back to the same double. *status 0, or 1650
// for infinity or NaN, whatever the data check ("?" is written, and the
// caller stops). The data-check argument is kept for the callers' sake.
// Returns the length.
int64_t lpwrite_format_number(Allocator *alloc, char *dest, int32_t datacheck, int *status,
                              double value);
// With sign_position: '-' or a blank, then the magnitude; without it the
// value with a leading '-' when negative.
int64_t lpwrite_format_signed(Allocator *alloc, char *dest, int32_t datacheck,
                              int32_t sign_position, int *status, double value);
