// Byte serializer: big-endian values appended to a growing buffer, and a
// bounds-checked reader over a caller's bytes.
#ifndef ZELVO_RUNTIME_SERIALIZER_H
#define ZELVO_RUNTIME_SERIALIZER_H

#include <stdint.h>

struct Serializer;
struct Deserializer;

// Every put returns 0 or 1001 (out of memory).
struct Serializer {
  int (*put_uint8)(Serializer *s, int value);
  int (*put_uint16)(Serializer *s, int value);
  int (*put_uint32)(Serializer *s, int value);
  int (*put_uint64)(Serializer *s, uint64_t value);
  int (*put_float)(Serializer *s, float value);
  int (*put_double)(Serializer *s, double value);
  int (*put_bytes)(Serializer *s, int64_t count, const void *bytes);
  int (*put_uint16_array)(Serializer *s, int64_t count, const uint16_t *values);
  int (*put_uint32_array)(Serializer *s, int64_t count, const uint32_t *values);
  int (*put_uint64_array)(Serializer *s, int64_t count, const uint64_t *values);
  int (*put_float_array)(Serializer *s, int64_t count, const float *values);
  int (*put_double_array)(Serializer *s, int64_t count, const double *values);
  uint8_t *buffer;   // null until the first put
  int64_t position;  // bytes written
  int64_t capacity;  // size of the buffer
};

// Every get returns 0 or 1003 (fewer bytes left than asked for; nothing is
// consumed then).
struct Deserializer {
  int (*get_uint8)(Deserializer *d, uint8_t *out);
  int (*get_uint16)(Deserializer *d, uint16_t *out);
  int (*get_uint32)(Deserializer *d, uint32_t *out);
  int (*get_uint64)(Deserializer *d, uint64_t *out);
  int (*get_float)(Deserializer *d, float *out);
  int (*get_double)(Deserializer *d, double *out);
  int (*get_bytes)(Deserializer *d, int64_t count, void *out);
  int (*get_uint16_array)(Deserializer *d, int64_t count, uint16_t *out);
  int (*get_uint32_array)(Deserializer *d, int64_t count, uint32_t *out);
  int (*get_uint64_array)(Deserializer *d, int64_t count, uint64_t *out);
  int (*get_float_array)(Deserializer *d, int64_t count, float *out);
  int (*get_double_array)(Deserializer *d, int64_t count, double *out);
  const uint8_t *buffer;  // the caller's bytes, not owned
  int64_t position;       // bytes consumed
  int64_t length;         // size of the caller's bytes
};

int serializer_create(Serializer **out);
void serializer_destroy(Serializer *s);
int64_t serializer_length(const Serializer *s);
const void *serializer_payload(const Serializer *s);

int deserializer_create(Deserializer **out, int64_t length, const void *buffer);
void deserializer_destroy(Deserializer *d);
int64_t deserializer_left(const Deserializer *d);

#endif  // ZELVO_RUNTIME_SERIALIZER_H
