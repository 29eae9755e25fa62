// Byte serializer and deserializer. Values are written most significant
// byte first with no tags, lengths or padding.
#include "zelvo/runtime/serializer.h"

#include <cstring>

#include "zelvo/runtime/zlvallocator.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Writes and reads untagged big-endian bytes through records of function pointers. A put reserves
// room, stores at position and advances it; the finished bytes are then taken with
// serializer_payload and serializer_length. A get mirrors this over the caller's buffer, which
// must outlive the reader. Since the bytes carry neither types nor counts, the reader has to
// repeat the writer's calls in the same order with the same counts.
constexpr int kNoMemory = 1001;
constexpr int kBadArgument = 1003;
constexpr int kNullPointer = 1004;
constexpr int64_t kFirstCapacity = 1024;

// Records and buffers are allocated and freed through this one allocator, so no environment is
// needed.
Allocator *plain() { return &zlvallocator_plain; }

// Makes room for n more bytes; 0 or 1001 (the serializer is then unchanged).
int reserve(Serializer *s, int64_t n) {
  int64_t p = s->position;
  int64_t c = s->capacity;
  if (c - p >= n) return 0;
  // Tested by subtraction because p + n itself could overflow.
  if (n > INT64_MAX - p) return kNoMemory;
  int64_t need = p + n;
  int64_t size;
  if (s->buffer == nullptr) {
    size = need <= kFirstCapacity ? kFirstCapacity : need;
    if (size == 0) size = 1;
    void *b = zlvsys_malloc(plain(), static_cast<size_t>(size));
    if (b == nullptr) return kNoMemory;
    s->buffer = static_cast<uint8_t *>(b);
  } else {
    // Doubling keeps repeated small puts cheap. With capacity 1024 and position 1000, 100 more
    // bytes give 2048, while 2000 more do not fit in that and give exactly 3000.
    size = (c <= INT64_MAX / 2 && 2 * c - p >= n) ? 2 * c : need;
    void *b = zlvsys_realloc(plain(), s->buffer, static_cast<size_t>(size));
    if (b == nullptr) return kNoMemory;
    s->buffer = static_cast<uint8_t *>(b);
  }
  // Recorded only after the allocation succeeded, so a failure leaves the old buffer and capacity
  // valid.
  s->capacity = size;
  return 0;
}

// Fills from the last byte backwards by shifting, so the result does not depend on the host's byte
// order: 0x0102 stores 02 in out[1], then 01 in out[0]. T must be unsigned.
template <class T>
void store_be(uint8_t *out, T v) {
  for (int i = static_cast<int>(sizeof(T)) - 1; i >= 0; --i) {
    out[i] = static_cast<uint8_t>(v & 0xFF);
    v = static_cast<T>(v >> 8);
  }
}

template <class T>
T load_be(const uint8_t *in) {
  T v = 0;
  // Small types are widened to int by the shift; the cast brings the value back to the width of T.
  // Bytes 01 02 give 1, then 0x0102.
  for (size_t i = 0; i < sizeof(T); ++i) v = static_cast<T>((v << 8) | in[i]);
  return v;
}

template <class U>
int put_scalar(Serializer *s, U v) {
  int status = reserve(s, sizeof(U));
  if (status != 0) return status;
  store_be(s->buffer + s->position, v);
  // Moved last, so a put that fails adds nothing to the payload.
  s->position += sizeof(U);
  return 0;
}

// count * element size for a run; -1 when the product overflows.
int64_t run_bytes(int64_t count, size_t size) {
  // Division finds the overflow without performing it. Callers have already dropped counts of zero
  // or less.
  if (count > INT64_MAX / static_cast<int64_t>(size)) return -1;
  return count * static_cast<int64_t>(size);
}

// U is the unsigned type of the same size as T, so floats and doubles travel as their bit
// patterns. An empty run succeeds even with null values, and room for the whole run is reserved at
// once, so it is written completely or not at all.
template <class U, class T>
int put_array(Serializer *s, int64_t count, const T *values) {
  if (count <= 0) return 0;
  if (values == nullptr) return kNullPointer;
  int64_t n = run_bytes(count, sizeof(U));
  if (n < 0) return kNoMemory;
  int status = reserve(s, n);
  if (status != 0) return status;
  uint8_t *out = s->buffer + s->position;
  for (int64_t i = 0; i < count; ++i) {
    U v;
    // Copying the bits avoids a numeric conversion, which would turn 1.5 into 1.
    std::memcpy(&v, &values[i], sizeof v);
    store_be(out + i * static_cast<int64_t>(sizeof(U)), v);
  }
  s->position += n;
  return 0;
}

// Only the low 8 bits are kept: 300 is written as 44 and -1 as 255.
int put_uint8(Serializer *s, int value) { return put_scalar(s, static_cast<uint8_t>(value)); }
int put_uint16(Serializer *s, int value) { return put_scalar(s, static_cast<uint16_t>(value)); }
int put_uint32(Serializer *s, int value) { return put_scalar(s, static_cast<uint32_t>(value)); }
int put_uint64(Serializer *s, uint64_t value) { return put_scalar(s, value); }
int put_float(Serializer *s, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return put_scalar(s, bits);
}
int put_double(Serializer *s, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return put_scalar(s, bits);
}
// The bytes go out in their given order and the count is not written, so the reader must learn it
// some other way.
int put_bytes(Serializer *s, int64_t count, const void *bytes) {
  if (count <= 0) return 0;
  if (bytes == nullptr) return kNullPointer;
  int status = reserve(s, count);
  if (status != 0) return status;
  std::memcpy(s->buffer + s->position, bytes, static_cast<size_t>(count));
  s->position += count;
  return 0;
}
int put_uint16_array(Serializer *s, int64_t count, const uint16_t *v) {
  return put_array<uint16_t>(s, count, v);
}
int put_uint32_array(Serializer *s, int64_t count, const uint32_t *v) {
  return put_array<uint32_t>(s, count, v);
}
int put_uint64_array(Serializer *s, int64_t count, const uint64_t *v) {
  return put_array<uint64_t>(s, count, v);
}
int put_float_array(Serializer *s, int64_t count, const float *v) {
  return put_array<uint32_t>(s, count, v);
}
int put_double_array(Serializer *s, int64_t count, const double *v) {
  return put_array<uint64_t>(s, count, v);
}

// The length is checked before the pointer, so a short buffer reports 1003 even when out is null.
// Either failure leaves position unchanged.
template <class U, class T>
int get_scalar(Deserializer *d, T *out) {
  if (d->length - d->position < static_cast<int64_t>(sizeof(U))) return kBadArgument;
  if (out == nullptr) return kNullPointer;
  U v = load_be<U>(d->buffer + d->position);
  std::memcpy(out, &v, sizeof v);
  d->position += sizeof(U);
  return 0;
}

template <class U, class T>
int get_array(Deserializer *d, int64_t count, T *out) {
  if (count <= 0) return 0;
  int64_t n = run_bytes(count, sizeof(U));
  // A byte count that overflows is treated like a short buffer, as no buffer could hold it.
  // Checking the whole run first means out is untouched on failure.
  if (n < 0 || d->length - d->position < n) return kBadArgument;
  if (out == nullptr) return kNullPointer;
  const uint8_t *in = d->buffer + d->position;
  for (int64_t i = 0; i < count; ++i) {
    U v = load_be<U>(in + i * static_cast<int64_t>(sizeof(U)));
    std::memcpy(&out[i], &v, sizeof v);
  }
  d->position += n;
  return 0;
}

int get_uint8(Deserializer *d, uint8_t *out) { return get_scalar<uint8_t>(d, out); }
int get_uint16(Deserializer *d, uint16_t *out) { return get_scalar<uint16_t>(d, out); }
int get_uint32(Deserializer *d, uint32_t *out) { return get_scalar<uint32_t>(d, out); }
int get_uint64(Deserializer *d, uint64_t *out) { return get_scalar<uint64_t>(d, out); }
int get_float(Deserializer *d, float *out) { return get_scalar<uint32_t>(d, out); }
int get_double(Deserializer *d, double *out) { return get_scalar<uint64_t>(d, out); }
int get_bytes(Deserializer *d, int64_t count, void *out) {
  if (count <= 0) return 0;
  if (d->length - d->position < count) return kBadArgument;
  if (out == nullptr) return kNullPointer;
  std::memcpy(out, d->buffer + d->position, static_cast<size_t>(count));
  d->position += count;
  return 0;
}
int get_uint16_array(Deserializer *d, int64_t count, uint16_t *out) {
  return get_array<uint16_t>(d, count, out);
}
int get_uint32_array(Deserializer *d, int64_t count, uint32_t *out) {
  return get_array<uint32_t>(d, count, out);
}
int get_uint64_array(Deserializer *d, int64_t count, uint64_t *out) {
  return get_array<uint64_t>(d, count, out);
}
int get_float_array(Deserializer *d, int64_t count, float *out) {
  return get_array<uint32_t>(d, count, out);
}
int get_double_array(Deserializer *d, int64_t count, double *out) {
  return get_array<uint64_t>(d, count, out);
}

}  // namespace

int serializer_create(Serializer **out) {
  if (out == nullptr) return kNullPointer;
  *out = nullptr;
  // The zeroed record gives a null buffer with position and capacity 0, the state in which reserve
  // makes its first allocation.
  auto *s = static_cast<Serializer *>(zlvsys_calloc(plain(), 1, sizeof(Serializer)));
  if (s == nullptr) return kNoMemory;
  s->put_uint8 = put_uint8;
  s->put_uint16 = put_uint16;
  s->put_uint32 = put_uint32;
  s->put_uint64 = put_uint64;
  s->put_float = put_float;
  s->put_double = put_double;
  s->put_bytes = put_bytes;
  s->put_uint16_array = put_uint16_array;
  s->put_uint32_array = put_uint32_array;
  s->put_uint64_array = put_uint64_array;
  s->put_float_array = put_float_array;
  s->put_double_array = put_double_array;
  *out = s;
  return 0;
}

// Frees the buffer along with the record, so a pointer from serializer_payload must not be used
// afterwards.
void serializer_destroy(Serializer *s) {
  if (s == nullptr) return;
  zlvsys_free(plain(), &s->buffer);
  zlvsys_free_nonnull(plain(), s);
}

int64_t serializer_length(const Serializer *s) { return s != nullptr ? s->position : 0; }

// The pointer stays owned by the serializer, and a later put may move the buffer; fetch it after
// the last put.
const void *serializer_payload(const Serializer *s) { return s != nullptr ? s->buffer : nullptr; }

int deserializer_create(Deserializer **out, int64_t length, const void *buffer) {
  if (out == nullptr) return kNullPointer;
  *out = nullptr;
  // A null buffer is accepted only with length 0, which gives a reader whose scalar gets return
  // 1003.
  if (length < 0 || (length > 0 && buffer == nullptr)) return kBadArgument;
  auto *d = static_cast<Deserializer *>(zlvsys_calloc(plain(), 1, sizeof(Deserializer)));
  if (d == nullptr) return kNoMemory;
  d->get_uint8 = get_uint8;
  d->get_uint16 = get_uint16;
  d->get_uint32 = get_uint32;
  d->get_uint64 = get_uint64;
  d->get_float = get_float;
  d->get_double = get_double;
  d->get_bytes = get_bytes;
  d->get_uint16_array = get_uint16_array;
  d->get_uint32_array = get_uint32_array;
  d->get_uint64_array = get_uint64_array;
  d->get_float_array = get_float_array;
  d->get_double_array = get_double_array;
  d->buffer = static_cast<const uint8_t *>(buffer);
  d->length = length;
  *out = d;
  return 0;
}

// Frees the record only; the bytes belong to the caller.
void deserializer_destroy(Deserializer *d) {
  if (d != nullptr) zlvsys_free_nonnull(plain(), d);
}

int64_t deserializer_left(const Deserializer *d) {
  return d != nullptr ? d->length - d->position : 0;
}
