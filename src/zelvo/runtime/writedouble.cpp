// Double formatting and parsing.
//
// Digits come from the correctly rounded, locale-independent conversions of
// the standard library (std::to_chars / std::from_chars, and strtod in the C
// locale for reading under a rounding mode other than to nearest), which
// allocate nothing; the layout (fixed or exponential notation, exponent digits,
// padding, infinity and NaN) follows the library's own rules so that the
// same value looks the same on every platform and survives a write and a
// read exactly.
#include "zelvo/runtime/writedouble.h"

#include <cfenv>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

namespace {

constexpr int kDigitsMax = 1000;
constexpr int kSpecialDecpt = 9999;
// Holds the fixed text of the largest double with kDigitsMax decimals.
constexpr size_t kScratch = 16384;

// A digit string without leading or trailing zeros (a lone "0" for zero);
// the value is 0.d1d2... x 10^decpt. For infinity and NaN decpt is 9999 and
// the digits hold the name.
struct Digits {
  char text[kScratch];
  int len = 0;
  int decpt = 0;
  bool negative = false;
};

void strip_trailing_zeros(Digits &d) {
  while (d.len > 1 && d.text[d.len - 1] == '0') --d.len;
  d.text[d.len] = '\0';
}

// `significant` correctly rounded significant digits (at least 1).
void digits_significant(double a, int significant, Digits &d) {
  char buf[kScratch];
  if (significant < 1) significant = 1;
  auto res = std::to_chars(buf, buf + sizeof buf - 1, a, std::chars_format::scientific,
                           significant - 1);
  *res.ptr = '\0';
  d.len = 0;
  const char *p = buf;
  for (; *p != 'e' && *p != '\0'; ++p)
    if (*p >= '0' && *p <= '9') d.text[d.len++] = *p;
  int exponent = 0;
  if (*p == 'e') std::from_chars(p + 1 + (p[1] == '+'), res.ptr, exponent);
  d.decpt = exponent + 1;
  strip_trailing_zeros(d);
  if (d.len == 1 && d.text[0] == '0') d.decpt = 1;
}

// Correctly rounded to `decimals` digits after the point.
void digits_fixed(double a, int decimals, Digits &d) {
  char buf[kScratch];
  if (decimals < 0) decimals = 0;
  auto res = std::to_chars(buf, buf + sizeof buf - 1, a, std::chars_format::fixed, decimals);
  *res.ptr = '\0';
  int int_digits = 0;
  bool seen_point = false;
  int len = 0;
  for (const char *p = buf; p < res.ptr; ++p) {
    if (*p == '.') {
      seen_point = true;
      continue;
    }
    d.text[len++] = *p;
    if (!seen_point) ++int_digits;
  }
  int lead = 0;
  while (lead < len && d.text[lead] == '0') ++lead;
  if (lead == len) {
    d.text[0] = '0';
    d.len = 1;
    d.text[1] = '\0';
    d.decpt = 1;
    return;
  }
  std::memmove(d.text, d.text + lead, static_cast<size_t>(len - lead));
  d.len = len - lead;
  d.decpt = int_digits - lead;
  strip_trailing_zeros(d);
}

class Writer {
 public:
  explicit Writer(char *out) : out_(out) {}
  void put(char c) { out_[n_++] = c; }
  void put(const char *s, int len) {
    std::memcpy(out_ + n_, s, static_cast<size_t>(len));
    n_ += len;
  }
  void repeat(char c, int count) {
    for (int i = 0; i < count; ++i) out_[n_++] = c;
  }
  int size() const { return n_; }
  char *data() { return out_; }

 private:
  char *out_;
  int n_ = 0;
};

void write_exponential(Writer &w, const Digits &d, int exponential, char letter,
                       int short_exponent, int digits) {
  w.put(d.text[0]);
  if (exponential != 0 && digits > 0) {
    w.put('.');
    int have = d.len - 1;
    int take = have < digits ? have : digits;
    w.put(d.text + 1, take);
    w.repeat('0', digits - take);
  } else if (d.len > 1) {
    w.put('.');
    w.put(d.text + 1, d.len - 1);
  }
  int e = d.decpt - 1;
  w.put(letter);
  w.put(e < 0 ? '-' : '+');
  if (e < 0) e = -e;
  int hundreds = e / 100;
  int tens = (e / 10) % 10;
  if (hundreds != 0) w.put(static_cast<char>('0' + hundreds));
  if (!(short_exponent != 0 && tens == 0 && hundreds == 0)) w.put(static_cast<char>('0' + tens));
  w.put(static_cast<char>('0' + e % 10));
}

void write_fixed(Writer &w, const Digits &d, int fixed, int digits) {
  int used = 0;  // digits of the string written so far
  if (d.decpt <= 0) {
    w.put('0');
  } else {
    int take = d.len < d.decpt ? d.len : d.decpt;
    w.put(d.text, take);
    w.repeat('0', d.decpt - take);
    used = take;
  }
  if (fixed != 0 && digits > 0) {
    w.put('.');
    int after = 0;
    if (d.decpt < 0) {
      int zeros = -d.decpt < digits ? -d.decpt : digits;
      w.repeat('0', zeros);
      after = zeros;
    }
    int rest = d.len - used;
    int take = rest < digits - after ? rest : digits - after;
    if (take > 0) {
      w.put(d.text + used, take);
      after += take;
    }
    w.repeat('0', digits - after);
  } else if (used < d.len) {
    w.put('.');
    if (d.decpt < 0) w.repeat('0', -d.decpt);
    w.put(d.text + used, d.len - used);
  }
}

// Parses "[%][-][width][.digits]letter"; false for anything else.
bool parse_format(const char *format, int &left, int &width, int &digits, char &letter) {
  if (format == nullptr) return false;
  const char *p = format;
  if (*p == '%') ++p;
  left = 0;
  if (*p == '-') {
    left = 1;
    ++p;
  }
  width = 0;
  while (*p >= '0' && *p <= '9') {
    width = width * 10 + (*p - '0');
    if (width > kDigitsMax) return false;
    ++p;
  }
  digits = 6;
  if (*p == '.') {
    ++p;
    if (!(*p >= '0' && *p <= '9')) return false;
    digits = 0;
    while (*p >= '0' && *p <= '9') {
      digits = digits * 10 + (*p - '0');
      if (digits > kDigitsMax) return false;
      ++p;
    }
  }
  letter = *p;
  if (std::strchr("eEfgG", letter) == nullptr || letter == '\0') return false;
  return p[1] == '\0';
}

}  // namespace

int numfmt_format_double(Allocator *, char *buffer, int fixed, int exponential,
                         char exponent_letter, int short_exponent, double value,
                         int left_justify, int width, int digits, int upper_limit,
                         int lower_limit, int sign, int question_mark, int strict,
                         int64_t *length) {
  if (buffer == nullptr) return 1004;
  if (digits > kDigitsMax) digits = kDigitsMax;
  if (digits < 0) digits = 0;
  if (width > kDigitsMax) width = kDigitsMax;

  static thread_local Digits d;
  d.negative = std::signbit(value);
  double a = std::fabs(value);
  if (std::isinf(a) || std::isnan(a)) {
    const char *name = std::isinf(a) ? "Infinity" : "NaN";
    d.len = static_cast<int>(std::strlen(name));
    std::memcpy(d.text, name, static_cast<size_t>(d.len) + 1);
    d.decpt = kSpecialDecpt;
  } else if (fixed != 0) {
    digits_fixed(a, digits, d);
  } else {
    digits_significant(a, exponential != 0 ? digits + 1 : digits, d);
  }

  int status = 0;
  Writer w(buffer);
  if (d.negative && sign != 0) w.put('-');
  if (d.decpt == kSpecialDecpt) {
    if (strict != 0) status = 1650;
    if (question_mark != 0)
      w.put('?');
    else
      w.put(d.text, d.len);
  } else if (fixed == 0 &&
             (d.decpt > upper_limit || d.decpt < lower_limit || exponential != 0)) {
    write_exponential(w, d, exponential, exponent_letter, short_exponent, digits);
  } else {
    write_fixed(w, d, fixed, digits);
  }

  int n = w.size();
  if (width > n) {
    if (left_justify != 0) {
      std::memset(buffer + n, ' ', static_cast<size_t>(width - n));
    } else {
      std::memmove(buffer + (width - n), buffer, static_cast<size_t>(n));
      std::memset(buffer, ' ', static_cast<size_t>(width - n));
    }
    n = width;
  }
  buffer[n] = '\0';
  if (length != nullptr) *length = n;
  return status;
}

int numfmt_write_double(Allocator *alloc, char *buffer, const char *format, int strict,
                        int64_t *length, double value) {
  int left = 0, width = 0, digits = 6;
  char letter = 0;
  if (!parse_format(format, left, width, digits, letter)) return -1;
  int fixed = letter == 'f';
  int exponential = letter == 'e' || letter == 'E';
  char exp_letter = (letter == 'E' || letter == 'G') ? 'E' : 'e';
  return numfmt_format_double(alloc, buffer, fixed, exponential, exp_letter, 0, value, left,
                              width, digits, digits, -3, 1, 0, strict, length);
}

int numfmt_strtod(Allocator *, const char *text, double *value) {
  if (value != nullptr) *value = 0.0;
  if (text == nullptr) return 0;
  const char *p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  // from_chars takes no sign of its own besides '-', and no '+'.
  if (*p == '-' || *p == '+') return 0;
  const char *end = p + std::strlen(p);
  double v = 0.0;
  auto res = std::from_chars(p, end, v, std::chars_format::general);
  if (res.ec == std::errc::invalid_argument) return 0;
  if (std::fegetround() != FE_TONEAREST && *res.ptr != 'x' && *res.ptr != 'X') {
    // from_chars rounds to nearest only; under another rounding mode the C
    // locale's strtod, which honours it, reads the same number from its sign
    // on (the direction depends on the sign). A hexadecimal prefix, which
    // strtod would read, is left to from_chars, which reads its 0.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (c_locale != static_cast<locale_t>(nullptr)) {
      const double w = strtod_l(p - (p > text && (p[-1] == '-' || p[-1] == '+') ? 1 : 0), nullptr, c_locale);
      if (value != nullptr) *value = w;
      return 1;
    }
  }
  if (res.ec == std::errc::result_out_of_range) {
    // Beyond the double range: overflow gives infinity, underflow zero.
    // Decide by the decimal exponent of the first significant digit.
    long exp10 = 0;
    const char *q = p;
    bool nonzero = false;
    long int_digits = 0, lead_frac_zeros = 0;
    for (; *q >= '0' && *q <= '9'; ++q) {
      if (*q != '0') nonzero = true;
      if (nonzero) ++int_digits;
    }
    if (*q == '.') {
      for (++q; *q >= '0' && *q <= '9'; ++q) {
        if (nonzero) break;
        if (*q == '0')
          ++lead_frac_zeros;
        else
          nonzero = true;
      }
    }
    const char *e = std::strpbrk(p, "eE");
    if (e != nullptr && e < res.ptr) {
      long x = 0;
      const char *s = e + 1;
      bool neg = *s == '-';
      if (*s == '-' || *s == '+') ++s;
      for (; *s >= '0' && *s <= '9' && x < 100000000; ++s) x = x * 10 + (*s - '0');
      exp10 = neg ? -x : x;
    }
    long magnitude = (int_digits > 0 ? int_digits : -lead_frac_zeros) + exp10;
    v = magnitude > 0 ? HUGE_VAL : 0.0;
  }
  if (value != nullptr) *value = negative ? -v : v;
  return 1;
}
