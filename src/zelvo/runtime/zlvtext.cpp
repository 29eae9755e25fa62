#include "zelvo/runtime/zlvtext.h"

#include <cstring>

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
