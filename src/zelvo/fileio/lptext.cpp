// LP text lines, terms and numbers.
#include "zelvo/fileio/lptext.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Magnitude from which bounds and right-hand sides are infinite.
constexpr double kLpInfinity = 1e20;
// The most negative decimal exponent the readers convert (below: 0).
constexpr int kLpMinExponent = 307;

// The value travels with each number to lpwrite_format_number, which ignores it, so the setting
// changes nothing in the text.
int32_t datacheck_of(ZLVENV *env) {
  int32_t v = 0;
  zlvparams_get_int(env, ZLV_PARAM_DATACHECK, &v);
  return v;
}

void print_line(ZLVENV *env, const LpLineBuffer *b) {
  if (b->comment) message_printf(env, b->channel, "%s", "\\");
  message_printf(env, b->channel, "%s", b->line);
}

// Puts a piece of n characters, already written at line + fill, under the
// line-breaking rule.
void place_piece(ZLVENV *env, LpLineBuffer *b, int64_t n) {
  // Breaking at 80 keeps a line at 79 characters or fewer, unless a piece does not fit behind the
  // indent. With fill 70 and n 12, the 70 characters are printed and the piece opens the next
  // line. The test against indent stops a line of bare blanks from being printed ahead of an
  // oversized piece.
  if (b->fill + n >= LPTEXT_LINE_LIMIT && b->fill > b->indent) {
    char *piece = b->line + b->fill;
    const char saved = piece[0];
    // The newline and its NUL land on the first two bytes of the piece, which sits right behind
    // the finished text, so both bytes are saved and put back before the move.
    piece[0] = '\n';
    const char after = piece[1];
    piece[1] = 0;
    print_line(env, b);
    piece[0] = saved;
    piece[1] = after;
    // Source and target overlap when the piece is longer than the distance it moves, hence
    // memmove.
    std::memmove(b->line + b->indent, piece, static_cast<size_t>(n));
    std::memset(b->line, ' ', static_cast<size_t>(b->indent));
    b->fill = b->indent + n;
  } else {
    b->fill += n;
  }
  b->line[b->fill] = 0;
}

}  // namespace

LpLineBuffer *lpwrite_linebuf_new(ZLVENV *env, ZLVCHNL *channel, int64_t indent, int *status) {
  Allocator *a = env->allocator;
  // The zeroed structure starts with fill 0 and comment 0; commented lines need the flag set
  // afterwards.
  auto *b = static_cast<LpLineBuffer *>(zlvsys_calloc(a, 1, sizeof(LpLineBuffer)));
  if (b != nullptr) {
    b->line = static_cast<char *>(zlvsys_malloc(a, LPTEXT_LINE_BYTES));
    b->scratch = static_cast<char *>(zlvsys_malloc(a, LPTEXT_SCRATCH_BYTES));
  }
  if (b == nullptr || b->line == nullptr || b->scratch == nullptr) {
    lpwrite_linebuf_free(env, &b);
    if (status != nullptr) *status = 1001;
    return nullptr;
  }
  b->channel = channel;
  // The cap of 64 leaves room for a piece of up to 15 characters below the limit of 80.
  b->indent = indent < 0 ? 0 : (indent > 64 ? 64 : indent);
  b->line[0] = 0;
  if (status != nullptr) *status = 0;
  return b;
}

void lpwrite_linebuf_free(ZLVENV *env, LpLineBuffer **buffer) {
  if (buffer == nullptr || *buffer == nullptr) return;
  Allocator *a = env->allocator;
  zlvsys_free(a, &(*buffer)->line);
  zlvsys_free(a, &(*buffer)->scratch);
  zlvsys_free(a, buffer);
}

char *lpwrite_linebuf_commit(ZLVENV *env, LpLineBuffer *b, int64_t n) {
  place_piece(env, b, n);
  return b->line + b->fill;
}

void lpwrite_linebuf_flush(ZLVENV *env, LpLineBuffer *b) {
  // An empty line prints nothing, so two flushes in a row add no blank line.
  if (b->fill <= 0) return;
  b->line[b->fill] = '\n';
  b->line[b->fill + 1] = 0;
  print_line(env, b);
  b->fill = 0;
  b->line[0] = 0;
}

int lpwrite_linebuf_rhs(ZLVENV *env, LpLineBuffer *b, char sense, double value) {
  char *p = b->line + b->fill;
  int64_t n = lpwrite_sense_text(p, sense);
  int status = 0;
  // An infinite right-hand side is written as the infinity threshold,
  // which every reader takes as infinite.
  if (std::isinf(value)) value = value < 0 ? -kLpInfinity : kLpInfinity;
  // This test also catches -0.0, which is therefore written without a sign. NaN passes both tests
  // and comes back as 1650 from the number format.
  if (value == 0.0) {
    p[n++] = '0';
  } else {
    if (value < 0) p[n++] = '-';
    n += lpwrite_format_number(env->allocator, p + n, datacheck_of(env), &status, value);
  }
  p[n] = 0;
  place_piece(env, b, n);
  return status;
}

int64_t lpwrite_format_term(Allocator *alloc, char *dest, int32_t datacheck, const char *name,
                            int32_t *started, int *status, double coef) {
  int64_t n = 0;
  // With *started nonzero, 2.5 and x3 give " + 2.5 x3"; as the first term they give " 2.5 x3". A
  // coefficient of -1 gives " - x3" in either place.
  if (coef < 0) {
    dest[n++] = ' ';
    dest[n++] = '-';
  } else if (*started) {
    dest[n++] = ' ';
    dest[n++] = '+';
  }
  // Only an exact 1 goes without its number, so the term reads back as written.
  if (std::fabs(coef) != 1.0) {
    dest[n++] = ' ';
    // *status is written only when a number is formatted, so for coefficients 1 and -1 it keeps
    // what the caller put there; lpwrite_terms sets it to 0 before each term.
    int s = 0;
    n += lpwrite_format_number(alloc, dest + n, datacheck, &s, coef);
    if (status != nullptr) *status = s;
  }
  dest[n++] = ' ';
  n += lpwrite_copy_name(dest + n, name != nullptr ? name : "");
  *started = 1;
  return n;
}

int lpwrite_column_names(ZLVENV *env, const LpData *d, const char ***names) {
  *names = nullptr;
  // With *names left null, lpwrite_terms falls back to x1, x2 and so on for the structural
  // columns.
  if (d->colnames == nullptr || nameset_count(d->colnames) <= 0 || d->cols <= 0) return 0;
  auto **out = static_cast<const char **>(
      zlvsys_calloc(env->allocator, static_cast<size_t>(d->cols), sizeof(char *)));
  if (out == nullptr) return 1001;
  for (int32_t j = 0; j < d->cols; ++j) out[j] = nameset_getname(d->colnames, j);
  *names = out;
  return 0;
}

int lpwrite_terms(ZLVENV *env, LpLineBuffer *b, int32_t ncols, const int32_t *indices,
                  const double *coefs, int64_t count, const char *const *col_names,
                  const char *row_name) {
  const int32_t check = datacheck_of(env);
  int32_t started = 0;
  char defname[32];
  for (int64_t k = 0; k < count; ++k) {
    const int32_t j = indices[k];
    const char *name;
    // The range test must come first: the array from lpwrite_column_names has one entry per
    // structural column, so an index from ncols on must not reach it.
    if (j >= ncols) {
      std::snprintf(b->scratch, LPTEXT_SCRATCH_BYTES, "Rg%.255s", row_name != nullptr ? row_name : "");
      name = b->scratch;
    } else if (col_names != nullptr && j >= 0 && col_names[j] != nullptr) {
      name = col_names[j];
    } else {
      std::snprintf(defname, sizeof defname, "x%lld", static_cast<long long>(j) + 1);
      name = defname;
    }
    int status = 0;
    int32_t was_started = started;
    // The term is built in place behind the current text before the break is decided, so the line
    // buffer has to hold both at once. Names are cut at 255 bytes, which keeps this far below
    // 2048.
    const int64_t n =
        lpwrite_format_term(env->allocator, b->line + b->fill, check, name, &started, &status, coefs[k]);
    if (status != 0) {
      started = was_started;
      // A failed term is cut off again, so the line keeps the terms before it and no "?".
      b->line[b->fill] = 0;
      return status;
    }
    place_piece(env, b, n);
  }
  return 0;
}

int64_t lpwrite_label(char *dest, int64_t width, const char *name) {
  int64_t n = 0;
  // For c1 and width 6 the text is " c1:" and two blanks. A longer name gets no padding, but its
  // colon still follows.
  dest[n++] = ' ';
  n += lpwrite_copy_name(dest + n, name != nullptr ? name : "");
  dest[n++] = ':';
  while (n < width) dest[n++] = ' ';
  dest[n] = 0;
  return n;
}

// The destination needs 256 bytes, 255 for the name and one for the NUL.
int64_t lpwrite_copy_name(char *dest, const char *name) {
  int64_t n = 0;
  while (n < LPTEXT_NAME_MAX && name[n] != 0) {
    dest[n] = name[n];
    ++n;
  }
  // Only a name longer than 255 bytes can show a UTF-8 continuation byte here. If a two-byte
  // character occupies offsets 254 and 255, n steps back to its lead byte at 254, and 254 bytes
  // are kept.
  if (n == LPTEXT_NAME_MAX && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) {
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  }
  dest[n] = 0;
  return n;
}

int64_t lpwrite_sense_text(char *dest, char sense) {
  const char *t;
  switch (sense) {
    case 'E':
    case 'R': t = "  = "; break;
    case 'G': t = " >= "; break;
    case 'L': t = " <= "; break;
    case 'g': t = " => "; break;
    case 'l': t = " =< "; break;
    default: t = "  ? "; break;
  }
  // Each text has four characters, so five bytes take the NUL along.
  std::memcpy(dest, t, 5);
  return 4;
}

void lpwrite_column_name(ZLVLP *lp, int32_t j, char *dest) {
  const LpData *d = lp->lpdata;
  if (j < d->cols) {
    const char *name = d->colnames != nullptr ? nameset_getname(d->colnames, j) : nullptr;
    if (name != nullptr)
      lpwrite_copy_name(dest, name);
    else
      std::snprintf(dest, 32, "x%lld", static_cast<long long>(j) + 1);
    return;
  }
  // A range column is named after the row of its first matrix entry. Without an entry row stays -1
  // and the default name comes out as Rgc0. With the prefix, dest needs 258 bytes.
  int32_t row = -1;
  if (j < d->wcols && d->matcnt != nullptr && d->matcnt[j] > 0) row = d->matind[d->matbeg[j]];
  const char *rname =
      d->rownames != nullptr && row >= 0 ? nameset_getname(d->rownames, row) : nullptr;
  dest[0] = 'R';
  dest[1] = 'g';
  if (rname != nullptr)
    lpwrite_copy_name(dest + 2, rname);
  else
    std::snprintf(dest + 2, 32, "c%lld", static_cast<long long>(row) + 1);
}

int64_t lpwrite_format_number(Allocator *, char *dest, int32_t, int *status, double value) {
  if (status != nullptr) *status = 0;
  double v = std::fabs(value);
  if (!std::isfinite(v)) {
    // No reader takes "?" (or any text) as this value: the write stops
    // rather than leave a file that does not read back.
    dest[0] = '?';
    dest[1] = 0;
    if (status != nullptr) *status = 1650;
    return 1;
  }
  if (v == 0.0) {
    dest[0] = '0';
    dest[1] = 0;
    return 1;
  }
  // The shortest digits that read back to the same double.
  char sci[64];
  // The text from to_chars has no NUL; the next line adds one for the atoi below. 1234.5 gives
  // 1.2345e+03, hence the digits 12345, nd 5, e10 3 and d 4.
  const auto res = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
  *res.ptr = 0;
  char digits[24];
  int nd = 0;
  const char *p = sci;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits[nd++] = *p;
  while (nd > 1 && digits[nd - 1] == '0') --nd;
  const int e10 = std::atoi(p + 1);  // value = d.ddd x 10^e10
  const int d = e10 + 1;             // value = 0.ddd x 10^d
  int64_t n = 0;
  // Plain notation covers 1e-6 up to just below 1e15. 1234.5 has d 4 and gives 1234, then .5;
  // 0.001 has d -2 and gives two zeros after the point, then 1. 1e15 has d 16 and becomes 1e+15.
  if (d >= -5 && d <= 15) {
    if (d <= 0) {
      dest[n++] = '0';
      dest[n++] = '.';
      for (int k = 0; k < -d; ++k) dest[n++] = '0';
      for (int k = 0; k < nd; ++k) dest[n++] = digits[k];
    } else {
      for (int k = 0; k < d; ++k) dest[n++] = k < nd ? digits[k] : '0';
      if (nd > d) {
        dest[n++] = '.';
        for (int k = d; k < nd; ++k) dest[n++] = digits[k];
      }
    }
  } else if (e10 < -kLpMinExponent) {
    // Readers take decimal exponents below -307 as 0: the smallest
    // magnitudes keep the exponent -307 and move the digits behind zeros.
    dest[n++] = '0';
    dest[n++] = '.';
    // For 1.5e-310 the loop writes two zeros, which gives 0.0015e-307; for 1.5e-308 it writes
    // none, which gives 0.15e-307.
    for (int k = 0; k < -kLpMinExponent - e10 - 1; ++k) dest[n++] = '0';
    for (int k = 0; k < nd; ++k) dest[n++] = digits[k];
    n += std::snprintf(dest + n, 8, "e-%d", kLpMinExponent);
  } else {
    dest[n++] = digits[0];
    if (nd > 1) {
      dest[n++] = '.';
      for (int k = 1; k < nd; ++k) dest[n++] = digits[k];
    }
    // A double's exponent has at most three digits, so the longest text, such as e+308, fits the 8
    // bytes with its NUL.
    n += std::snprintf(dest + n, 8, "e%c%d", e10 < 0 ? '-' : '+', e10 < 0 ? -e10 : e10);
  }
  dest[n] = 0;
  return n;
}

int64_t lpwrite_format_signed(Allocator *alloc, char *dest, int32_t datacheck,
                              int32_t sign_position, int *status, double value) {
  // The sign is settled here because lpwrite_format_number drops it. -0.0 is not below zero and
  // gets no minus.
  int64_t n = 0;
  if (sign_position)
    dest[n++] = value < 0 ? '-' : ' ';
  else if (value < 0)
    dest[n++] = '-';
  return n + lpwrite_format_number(alloc, dest + n, datacheck, status, value);
}
