#include "zelvo/runtime/zlvtext.h"

#include <cstring>

#include "zelvo/runtime/envcore.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"

int zlvtext_check_name(const char *text) {
  if (text == nullptr) return 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0; ++p) {
    if (*p < 32 || *p == 127) return 1236;
  }
  return 0;
}

int zlvtext_check_names(const char *const *texts, int64_t count) {
  if (texts == nullptr) return 0;
  for (int64_t i = 0; i < count; ++i) {
    int st = zlvtext_check_name(texts[i]);
    if (st != 0) return st;
  }
  return 0;
}

size_t zlvtext_strlen(const char *text) { return text != nullptr ? std::strlen(text) : 0; }

size_t zlvtext_strlen_raw(const char *text) { return std::strlen(text); }

size_t zlvtext_strlen16(const void *text) {
  const uint16_t *p = static_cast<const uint16_t *>(text);
  size_t n = 0;
  while (p[n] != 0) ++n;
  return 2 * n;
}

size_t zlvtext_strlen32(const void *text) {
  const uint32_t *p = static_cast<const uint32_t *>(text);
  size_t n = 0;
  while (p[n] != 0) ++n;
  return 4 * n;
}

char *zlvtext_strdup(Allocator *a, const char *text) {
  if (text == nullptr) return nullptr;
  size_t n = std::strlen(text) + 1;
  char *copy = static_cast<char *>(zlvsys_malloc(a, n));
  if (copy != nullptr) std::memcpy(copy, text, n);
  return copy;
}

int zlvtext_ends_with(const char *text, const char *suffix) {
  if (text == nullptr || suffix == nullptr) return 0;
  size_t ns = std::strlen(suffix);
  if (ns == 0) return 1;
  size_t nt = std::strlen(text);
  return nt >= ns && std::memcmp(text + nt - ns, suffix, ns) == 0 ? 1 : 0;
}

int zlvtext_utoa(char *buf, uint64_t value) {
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = 0, j = n - 1; i < j; ++i, --j) {
    char t = buf[i];
    buf[i] = buf[j];
    buf[j] = t;
  }
  buf[n] = '\0';
  return n;
}

int zlvtext_itoa(char *buf, int64_t value) {
  if (value < 0) {
    buf[0] = '-';
    // Negate in unsigned arithmetic so the most negative value is exact.
    uint64_t mag = uint64_t{0} - static_cast<uint64_t>(value);
    return 1 + zlvtext_utoa(buf + 1, mag);
  }
  return zlvtext_utoa(buf, static_cast<uint64_t>(value));
}

int zlvtext_read_line(ZLVENV *env, ZLVFILE *stream, char **buf, int64_t *cap, int64_t *len) {
  constexpr int64_t kPiece = 8192;
  char piece[kPiece];
  char *b = *buf;
  int64_t m = b != nullptr ? *cap : 0;
  int64_t n = 0;  // line length so far
  for (;;) {
    int64_t got = 0;
    int st = zlvio_gets_plain(piece, kPiece, &got, stream);
    if (st != 0) {
      *buf = b;
      return st;
    }
    if (got <= 0) break;
    if (got > INT64_MAX - n) {
      *buf = b;
      return 1810;
    }
    int64_t need = n + got;  // bytes of line; one more for the terminator
    if (need >= m) {
      if (need > (INT64_MAX - 1) / 3 * 2) {
        *buf = b;
        return 1810;
      }
      // One byte beyond need + need / 2 for the terminator, which a one-byte
      // line would otherwise have no room for.
      int64_t grown = need + need / 2 + 1;
      char *nb = static_cast<char *>(b != nullptr ? zlvsys_realloc(envcore(env)->allocator, b, static_cast<size_t>(grown))
                                                  : zlvsys_malloc(envcore(env)->allocator, static_cast<size_t>(grown)));
      if (nb == nullptr) {
        *buf = b;
        return 1001;
      }
      b = nb;
      m = grown;
      *cap = m;
    }
    std::memcpy(b + n, piece, static_cast<size_t>(got));
    n += got;
    if (piece[got - 1] == '\n') break;
  }
  // Nothing read into no buffer: leave the pointer null.
  if (b != nullptr) b[n] = '\0';
  *buf = b;
  *cap = m;
  *len = n;
  return 0;
}
