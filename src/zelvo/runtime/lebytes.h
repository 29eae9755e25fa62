// Little-endian byte images of plain values (integers, floating point), for
// records written field by field whatever the machine's byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lebytes {

// Writes v at p, least significant byte first; returns the byte after it.
template <class T>
uint8_t *put(uint8_t *p, T v) {
  static_assert(sizeof(T) <= sizeof(uint64_t));
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof v);
  for (size_t b = 0; b < sizeof v; ++b) *p++ = uint8_t(bits >> (8 * b));
  return p;
}

// Reads a value written by put.
template <class T>
T get(const uint8_t *p) {
  static_assert(sizeof(T) <= sizeof(uint64_t));
  uint64_t bits = 0;
  for (size_t b = 0; b < sizeof(T); ++b) bits |= uint64_t(p[b]) << (8 * b);
  T v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

}  // namespace lebytes
