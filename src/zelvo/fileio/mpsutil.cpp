// Text fields, numbers, name widths and indicator columns of the text
// formats.
#include "zelvo/fileio/mpsutil.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// A null environment is passed to detmt_state_clock as a null state instead of being dereferenced
// here.
DetClock *env_clock(ZLVENV *env) {
  return detmt_state_clock(env != nullptr ? env->det : nullptr);
}

// Prints an error of the table with its arguments on the error channel.
void print_error(ZLVENV *env, int code, ...) {
  if (env == nullptr) return;
  const char *f = error_format(env, code);
  if (f == nullptr) return;
  // The table text is copied into a local buffer and used as the format, so the arguments must
  // match its conversions in type and order. Callers therefore cast line numbers to long long.
  char format[ERROR_TEXT_CAPACITY];
  std::snprintf(format, sizeof format, "%s", f);
  va_list ap;
  va_start(ap, code);
  message_vprintf(env, env_error_channel(env), format, ap);
  va_end(ap);
}

// The range test comes before the lookup, so a byte of 128 or more is never white space. This
// agrees with the class table, where such bytes belong to fields.
bool is_space(unsigned char c) { return c < 128 && ZLVisspacelookup[c] != 0; }

// Shared by the three public field readers, which differ only in limit. dest must hold limit + 1
// bytes. NUL has no MPSUTIL_FIELD bit, so the loops stop at the end of the text, and with no field
// left dest becomes empty. Passing the returned position to the next call walks along the line.
const char *read_field(ZLVENV *env, const char *text, char *dest, const unsigned char *table,
                       int64_t line, int64_t *truncations, int limit) {
  // Read as unsigned, since a negative char would index in front of the table.
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  while (*p != 0 && is_space(*p)) ++p;
  int n = 0;
  while (n < limit && (table[*p] & MPSUTIL_FIELD) != 0) dest[n++] = static_cast<char>(*p++);
  // A field of exactly limit bytes is kept whole; only one more field byte makes it a cut.
  if (n == limit && (table[*p] & MPSUTIL_FIELD) != 0) {
    // Keep whole characters: a cut before a continuation byte moves back
    // to the first byte of that character.
    if (limit > MPSUTIL_CODE_FIELD && (*p & 0xC0) == 0x80) {
      while (n > 0 && (static_cast<unsigned char>(dest[n - 1]) & 0xC0) == 0x80) --n;
      // Drops the first byte of the split character once its continuation bytes are gone. With C3
      // at dest[254] and A9 next in the text, n falls from 255 to 254.
      if (n > 0 && static_cast<unsigned char>(dest[n - 1]) >= 0xC0) --n;
    }
    while ((table[*p] & MPSUTIL_FIELD) != 0) ++p;
    // The warning below prints dest, so it has to be terminated already.
    dest[n] = 0;
    int64_t seen = 0;
    // Counting goes on after the warnings stop at 20. Without a counter seen stays 0 and every cut
    // is warned about.
    if (truncations != nullptr) seen = (*truncations)++;
    if (seen < 20 && env != nullptr)
      message_printf(env, env_warning_channel(env), "Warning, line %lld:  '%s' truncated.\n",
                     static_cast<long long>(line), dest);
  }
  dest[n] = 0;
  return reinterpret_cast<const char *>(p);
}

}  // namespace

// Has to run before the table is given to any reader. Classes are bits that combine: 'E' ends up
// as exponent letter, field byte and row type at once.
void mpsutil_init_class_table(unsigned char *t) {
  std::memset(t, 0, 256);
  for (int c : {'D', 'd', 'E', 'e'}) t[c] |= MPSUTIL_EXPONENT;
  for (int c = '0'; c <= '9'; ++c) t[c] |= MPSUTIL_DIGIT;
  // Bytes 9 to 13 and the blank stay without a class, which is what makes them separate fields.
  for (int c = 0; c < 32; ++c)
    if (c < 9 || c > 13) t[c] |= MPSUTIL_SKIPLINE;
  t[127] |= MPSUTIL_SKIPLINE;
  // '*' also receives the field bit below, so it marks a comment only as the first byte of a line
  // and is ordinary text elsewhere.
  t['*'] |= MPSUTIL_SKIPLINE;
  for (int c = 33; c < 127; ++c) t[c] |= MPSUTIL_FIELD;
  // Keeps the bytes of UTF-8 names inside their field.
  for (int c = 128; c < 256; ++c) t[c] |= MPSUTIL_FIELD;
  for (int c : {'E', 'G', 'L', 'N', 'e', 'g', 'l', 'n'}) t[c] |= MPSUTIL_ROWTYPE;
}

int mpsutil_read_line(ZLVENV *env, ZLVFILE *stream, char *buffer, const unsigned char *table,
                      int64_t *line_counter, int *status) {
  for (;;) {
    int64_t len = 0;
    buffer[0] = 0;
    const int r = zlvio_gets_ex(buffer, MPSUTIL_LINE_BUFFER, &len, stream, '\n');
    if (r != 0) {
      buffer[0] = 0;
      *status = r;
      return 0;
    }
    if (len <= 0) {
      buffer[0] = 0;
      *status = 0;
      return 0;
    }
    // Counted before any line is skipped, so messages give the line's position in the file,
    // comments and blanks included.
    ++*line_counter;
    // A full buffer without a newline at its end means the line did not fit. A full buffer that
    // ends in the newline still passes.
    if (len >= MPSUTIL_LINE_BUFFER - 1 && buffer[len - 1] != '\n') {
      print_error(env, 1465, static_cast<long long>(*line_counter),
                  static_cast<int>(MPSUTIL_LINE_BUFFER - 1));
      buffer[0] = 0;
      *status = -1465;
      return 0;
    }
    const auto *p = reinterpret_cast<const unsigned char *>(buffer);
    // Only the first byte decides; a '*' after leading blanks does not hide the line.
    if ((table[p[0]] & MPSUTIL_SKIPLINE) != 0) continue;
    bool field = false;
    for (int64_t k = 0; k < len && !field; ++k) field = (table[p[k]] & MPSUTIL_FIELD) != 0;
    if (!field) continue;
    *status = 0;
    return 1;
  }
}

const char *mpsutil_read_code_field(ZLVENV *env, const char *text, char *dest,
                                    const unsigned char *table, int64_t line,
                                    int64_t *truncations) {
  return read_field(env, text, dest, table, line, truncations, MPSUTIL_CODE_FIELD);
}

const char *mpsutil_read_name_field(ZLVENV *env, const char *text, char *dest,
                                    const unsigned char *table, int64_t line,
                                    int64_t *truncations) {
  return read_field(env, text, dest, table, line, truncations, MPSUTIL_NAME_FIELD);
}

const char *mpsutil_read_short_field(ZLVENV *env, const char *text, char *dest,
                                     const unsigned char *table, int64_t line,
                                     int64_t *truncations) {
  return read_field(env, text, dest, table, line, truncations, MPSUTIL_SHORT_FIELD);
}

// Consumes a single letter and does not look at the byte behind it. On 0, *letter and *position
// are left unset.
int mpsutil_read_row_type(const char *text, const unsigned char *table, char *letter,
                          const char **position) {
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  while (*p != 0 && is_space(*p)) ++p;
  if ((table[*p] & MPSUTIL_ROWTYPE) == 0) return 0;
  *letter = static_cast<char>(*p >= 'a' ? *p - 'a' + 'A' : *p);
  *position = reinterpret_cast<const char *>(p + 1);
  return 1;
}

// The number grammar: [sign] [digits] [. digits] [exponent-letter [sign]
// digits]. A lone sign is 1; a mantissa without digits ("." or a text that
// starts with the exponent letter) is 0. The mantissa is converted
// correctly rounded (std::from_chars); beyond the double range the value
// is infinite, with the text's sign. Correct rounding rather than digits
// accumulated in extended precision: the accumulated form can miss the
// nearest double by one unit in the last place (0.287994), and a file
// whose numbers the writers gave in shortest round-trip digits would then
// read back changed.
int mpsutil_read_number(ZLVENV *env, const char *text, const unsigned char *table, int64_t line,
                        double *value) {
  *value = 0.0;
  if (text == nullptr || text[0] == 0) return 0;
  const char *p = text;
  bool negative = false;
  // The sign is taken off here and applied to the result at the end, because std::from_chars
  // accepts no '+'.
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
    if (*p == 0) {
      *value = negative ? -1.0 : 1.0;
      return 0;
    }
  }
  const char *mant = p;
  // Counts digits on both sides of the point, so that a mantissa without any can be caught before
  // the converter, which would reject it.
  int64_t digits = 0;
  while ((table[static_cast<unsigned char>(*p)] & MPSUTIL_DIGIT) != 0) ++p, ++digits;
  if (*p == '.') {
    ++p;
    while ((table[static_cast<unsigned char>(*p)] & MPSUTIL_DIGIT) != 0) ++p, ++digits;
  }
  const char *mant_end = p;
  int64_t exponent = 0;
  bool has_exponent = false;
  if ((table[static_cast<unsigned char>(*p)] & MPSUTIL_EXPONENT) != 0) {
    has_exponent = true;
    ++p;
    bool eneg = false;
    if (*p == '+' || *p == '-') eneg = *p++ == '-';
    while ((table[static_cast<unsigned char>(*p)] & MPSUTIL_DIGIT) != 0) {
      // Stops growing at 100000 or above, so the exponent stays below 1,000,000 and cannot
      // overflow, while the loop still consumes the remaining digits.
      if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
      ++p;
    }
    if (eneg) exponent = -exponent;
  }
  // On an error the value read so far is still stored: the mantissa alone
  // for an exponent out of range, the number before the stray text else.
  int status = 0;
  // The limit applies to the exponent as written, not to the value: 0.001e310 is refused although
  // it equals 1e307.
  if (exponent > 308) {
    print_error(env, 1435, static_cast<long long>(line), text);
    status = -1435;
    exponent = 0;
    has_exponent = false;
  } else if (*p != 0) {
    print_error(env, 1434, static_cast<long long>(line), text);
    status = -1434;
  }
  if (exponent < -307) return status;  // *value is 0.0
  if (digits == 0) {
    *value = negative ? -0.0 : 0.0;
    return status;
  }
  // Mantissa and exponent as one text for the correctly rounded converter.
  const int64_t mlen = mant_end - mant;
  char local[96];
  char *buf = local;
  Allocator *a = env != nullptr ? env->allocator : nullptr;
  // The 16 spare bytes hold the exponent text, at most five characters such as e-307, and its NUL.
  // Mantissas of up to 80 bytes stay in the local buffer.
  if (mlen + 16 > static_cast<int64_t>(sizeof local)) {
    if (a != nullptr) buf = static_cast<char *>(zlvsys_malloc(a, static_cast<size_t>(mlen + 16)));
    if (a == nullptr || buf == nullptr) return status != 0 ? status : 1001;
  }
  std::memcpy(buf, mant, static_cast<size_t>(mlen));
  int64_t n = mlen;
  // The exponent is rewritten with 'e', as std::from_chars does not know the letter 'D'.
  if (has_exponent) n += std::snprintf(buf + n, 16, "e%lld", static_cast<long long>(exponent));
  double v = 0.0;
  const auto res = std::from_chars(buf, buf + n, v, std::chars_format::general);
  // std::from_chars leaves v unchanged in this case and does not tell overflow from underflow.
  if (res.ec == std::errc::result_out_of_range) {
    // Beyond the double range: the decimal magnitude of the first nonzero
    // digit decides between infinity and 0.
    int64_t lead = 0;  // digits before the point after leading zeros, or minus the zeros after it
    const char *q = mant;
    while (q < mant_end && (*q == '0')) ++q;
    if (q < mant_end && *q != '.') {
      while (q < mant_end && *q != '.') ++q, ++lead;
    } else if (q < mant_end) {
      ++q;
      while (q < mant_end && *q == '0') ++q, --lead;
    }
    // 1800e305 has lead 4, and 305 + 4 is positive: infinity. A mantissa with twenty zeros between
    // the point and its first digit, at exponent -307, gives -327: zero.
    v = exponent + lead > 0 ? HUGE_VAL : 0.0;
  }
  if (buf != local) zlvsys_free(a, &buf);
  *value = negative ? -v : v;
  return status;
}

// Plain digit strings are converted directly in 64 bits; other texts go through
// mpsutil_read_number if allow_real permits. Both paths end at the same int32 range test, and
// *value stays 0 on failure.
int mpsutil_read_int(ZLVENV *env, const char *text, const unsigned char *table, int64_t line,
                     int allow_real, int32_t *value) {
  *value = 0;
  if (text == nullptr || text[0] == 0) return 0;
  const char *p = text;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p++ == '-';
    if (*p == 0) {
      *value = negative ? -1 : 1;
      return 0;
    }
  }
  int64_t v = 0;
  // A leading zero with more text behind it, as in 007, leaves the fast path and so needs
  // allow_real.
  bool fast = *p != 0 && !(p[0] == '0' && p[1] != 0);
  for (const char *q = p; fast && *q != 0; ++q) {
    // Overflow is tested before the multiplication, so v never exceeds INT64_MAX and can be
    // negated below.
    if ((table[static_cast<unsigned char>(*q)] & MPSUTIL_DIGIT) == 0 ||
        v > (INT64_MAX - (*q - '0')) / 10) {
      fast = false;
      break;
    }
    v = v * 10 + (*q - '0');
  }
  if (fast) {
    if (negative) v = -v;
  } else {
    if (!allow_real) {
      print_error(env, 1434, static_cast<long long>(line), text);
      return -1434;
    }
    double d = 0.0;
    // Gets the whole text, as that function handles the sign itself. Its error is returned without
    // printing a second message.
    const int r = mpsutil_read_number(env, text, table, line, &d);
    if (r != 0) return r;
    if (!(d <= 9.223372036854776e18 && d >= -9.223372036854776e18)) {
      print_error(env, 1434, static_cast<long long>(line), text);
      return -1434;
    }
    // d may equal 2^63, which int64_t cannot hold, so it is replaced by the largest double below
    // that. The int32 test then refuses it.
    v = static_cast<int64_t>(std::trunc(d) >= 9.2233720368547748e18 ? 9.2233720368547748e18
                                                                      : std::trunc(d));
  }
  if (v < INT32_MIN || v > INT32_MAX) {
    print_error(env, 1434, static_cast<long long>(line), text);
    return -1434;
  }
  *value = static_cast<int32_t>(v);
  return 0;
}

// Only 1448 and 1449 get a name argument; the text of any other code passed here may use the line
// number alone.
int mpsutil_line_error(ZLVENV *env, int code, const char *name, int64_t line) {
  if (code == 1448 || code == 1449)
    print_error(env, code, static_cast<long long>(line), name != nullptr ? name : "");
  else
    print_error(env, code, static_cast<long long>(line));
  return -code;
}

void mpsutil_sort_int_double(int32_t count, int32_t *keys, double *values, DetClock *clock) {
  if (count < 2) return;
  // The sort is always handed a clock, a dummy one when the caller has none.
  sort_int_dbl_asc(count, keys, values, clock != nullptr ? clock : detmt_dummy_clock());
}

// dest must hold width + 1 bytes.
void mpsutil_pad_name(const char *text, int width, char *dest, DetClock *clock) {
  int n = 0;
  while (n < width && text[n] != 0) {
    dest[n] = text[n];
    ++n;
  }
  // text[width] is read only if the copy filled the width, so never beyond the terminator. If it
  // continues a character, n moves back to that character's first byte: width 3 and "ab" plus a
  // two-byte character give n = 2.
  if (n == width && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) {
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  // Starts at the cut, so it also blanks copied bytes of a split character.
  for (int k = n; k < width; ++k) dest[k] = ' ';
  dest[width] = 0;
  if (clock != nullptr) detclock_charge(clock, static_cast<uint64_t>(width));
}

int mpsutil_name_width(int32_t count, const char *const *names, DetClock *clock) {
  int64_t w = 8;
  if (names != nullptr) {
    uint64_t work = 0;
    for (int32_t i = 0; i < count; ++i) {
      if (names[i] == nullptr) continue;
      const int64_t len = static_cast<int64_t>(std::strlen(names[i]));
      work += static_cast<uint64_t>(len);
      if (len > w) w = len;
    }
    if (clock != nullptr) detclock_charge(clock, work);
    return static_cast<int>(w);
  }
  int digits = 1;
  for (int64_t c = count; c >= 10; c /= 10) ++digits;
  // One more than the digits leaves room for a generated name's letter: 9,999,999 names need 8,
  // 10,000,000 need 9.
  return digits > 7 ? digits + 1 : 8;
}

void mpsutil_name_widths(ZLVENV *env, ZLVLP *lp, int *col_width, int *row_width) {
  const LpData *d = lp->lpdata;
  DetClock *clock = env_clock(env);
  const NameSet *cn = d->colnames, *rn = d->rownames;
  *col_width = mpsutil_name_width(d->cols, cn != nullptr ? nameset_names(cn) : nullptr, clock);
  *row_width = mpsutil_name_width(d->rows, rn != nullptr ? nameset_names(rn) : nullptr, clock);
}

// Changes col_types, lower and upper in place. Entries of ind_columns may repeat or be negative,
// but must be below the number of columns.
int mpsutil_check_indicator_columns(ZLVENV *env, const char *const *col_names,
                                    const int32_t *ind_columns, int32_t count, char *col_types,
                                    double *lower, double *upper) {
  if (count <= 0) return 0;
  Allocator *a = env->allocator;
  auto *cols = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * count));
  if (cols == nullptr) return 1001;
  std::memcpy(cols, ind_columns, sizeof(int32_t) * count);
  // Sorting a copy keeps the caller's order, puts duplicates side by side for the test below and
  // issues warnings in column order.
  sort_int_asc(count, cols, env_clock(env));
  int64_t warnings = 0;
  ZLVCHNL *ch = env_warning_channel(env);
  auto warn = [&](const char *format, int32_t j) {
    if (warnings++ < 20)
      message_printf(env, ch, format, col_names != nullptr && col_names[j] ? col_names[j] : "");
  };
  for (int32_t k = 0; k < count; ++k) {
    const int32_t j = cols[k];
    if ((k > 0 && cols[k - 1] == j) || j < 0) continue;
    if (col_types[j] == 'B') continue;
    // A fixed column keeps its type and bounds. Fixed at 0 or 1 it passes silently; fixed at 0.5
    // it is warned about.
    if (std::fabs(upper[j] - lower[j]) < 1e-10) {
      if (std::fabs(upper[j] - 1.0) > 1e-10 && std::fabs(upper[j]) > 1e-10)
        warn("Warning: indicator variable '%.255s' is fixed to other than 0.0 or 1.0.\n", j);
      continue;
    }
    // An infinite upper bound becomes 1 silently. Any other bound away from 1, such as 5, is kept
    // and warned about.
    if (upper[j] >= 1e20)
      upper[j] = 1.0;
    else if (std::fabs(upper[j] - 1.0) > 1e-10)
      warn("Warning: indicator variable '%.255s' has upper bound other than 1.0.\n", j);
    // A semi-continuous column may be 0 whatever its lower bound, so a lower bound up to 1 is
    // replaced by 0 without a warning.
    if ((col_types[j] == 'S' || col_types[j] == 'N') && lower[j] <= 1.0000000001)
      lower[j] = 0.0;
    else if (std::fabs(lower[j]) > 1e-10)
      warn("Warning: indicator variable '%.255s' has lower bound other than 0.0.\n", j);
    // Set last, because the test of the lower bound still needs the old type.
    col_types[j] = 'B';
  }
  if (warnings > 20)
    message_printf(env, ch, "%lld indicator variable warnings not printed.\n",
                   static_cast<long long>(warnings - 20));
  zlvsys_free(a, &cols);
  return 0;
}
