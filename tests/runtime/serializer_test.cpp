/*
 * Checks that a Serializer packs typed values into a bare big-endian byte stream and that a
 * Deserializer returns them when asked for the same types and counts in the same order. The
 * fixture hands each of its tests an empty serializer and destroys it afterwards. Failures come
 * back as statuses: 1001 for a write whose size cannot be represented, 1003 for a read beyond the
 * remaining bytes or a negative input length. A refused put or get leaves the stream as it was, so
 * the tests go on using the same object.
 */
#include "zelvo/runtime/serializer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> bytes_of(const Serializer *s) {
  const auto *p = static_cast<const uint8_t *>(serializer_payload(s));
  // The vector is a copy, so it stays valid when a later put replaces the buffer.
  return std::vector<uint8_t>(p, p + serializer_length(s));
}

struct SerializerTest : ::testing::Test {
  void SetUp() override { ASSERT_EQ(serializer_create(&s), 0); }
  // If creation fails, s may still be null here; destroying null is accepted, as the Growth test
  // shows.
  void TearDown() override { serializer_destroy(s); }
  Serializer *s = nullptr;
};

TEST_F(SerializerTest, BigEndianLayout) {
  // No buffer exists before the first put, which then allocates 1024 bytes even for a 4-byte
  // value.
  EXPECT_EQ(serializer_payload(s), nullptr);
  ASSERT_EQ(s->put_uint32(s, 0x01020304), 0);
  EXPECT_EQ(bytes_of(s), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(s->capacity, 1024);
  ASSERT_EQ(s->put_double(s, 1.0), 0);
  ASSERT_EQ(s->put_uint16(s, 0x12345), 0);  // low 16 bits
  ASSERT_EQ(s->put_uint8(s, 0x1FF), 0);     // low 8 bits
  ASSERT_EQ(s->put_float(s, -2.0f), 0);
  EXPECT_EQ(bytes_of(s), (std::vector<uint8_t>{1, 2, 3, 4, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0x23,
                                              0x45, 0xFF, 0xC0, 0, 0, 0}));
}

TEST_F(SerializerTest, Growth) {
  // These puts fill the first buffer to its last byte without growing it; only byte 1025 doubles
  // it.
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(s->put_uint8(s, i), 0);
  EXPECT_EQ(s->capacity, 1024);
  ASSERT_EQ(s->put_uint8(s, 0), 0);
  EXPECT_EQ(s->capacity, 2048);
  // A run that doubling cannot hold gets exactly the room it needs.
  std::vector<uint8_t> big(10000, 7);
  ASSERT_EQ(s->put_bytes(s, big.size(), big.data()), 0);
  // Doubling 2048 gives 4096, less than the 1025 + 10000 = 11025 bytes needed, so the exact size
  // is taken.
  EXPECT_EQ(s->capacity, 1025 + 10000);

  Serializer *fresh = nullptr;
  ASSERT_EQ(serializer_create(&fresh), 0);
  std::vector<uint8_t> run(5000, 1);
  ASSERT_EQ(fresh->put_bytes(fresh, 5000, run.data()), 0);
  // The same rule holds for a first put: 5000 bytes exceed the usual first buffer of 1024.
  EXPECT_EQ(fresh->capacity, 5000);
  // A zero or negative count succeeds and writes nothing, so a null source is accepted.
  EXPECT_EQ(fresh->put_bytes(fresh, 0, nullptr), 0);
  EXPECT_EQ(fresh->put_double_array(fresh, -3, nullptr), 0);
  EXPECT_EQ(serializer_length(fresh), 5000);
  serializer_destroy(fresh);
  serializer_destroy(nullptr);
}

TEST_F(SerializerTest, RoundTripEveryKind) {
  const uint16_t a16[] = {0, 1, 0xBEEF};
  const uint32_t a32[] = {0xDEADBEEF, 5};
  const uint64_t a64[] = {0x0102030405060708ULL, UINT64_MAX};
  const float af[] = {1.5f, -0.0f};
  const double ad[] = {3.141592653589793, -1e300, 5e-324};
  ASSERT_EQ(s->put_uint8(s, 200), 0);
  ASSERT_EQ(s->put_uint16(s, 65535), 0);
  ASSERT_EQ(s->put_uint32(s, -1), 0);
  ASSERT_EQ(s->put_uint64(s, 0x8000000000000001ULL), 0);
  ASSERT_EQ(s->put_float(s, 0.1f), 0);
  ASSERT_EQ(s->put_double(s, -0.1), 0);
  ASSERT_EQ(s->put_bytes(s, 3, "xyz"), 0);
  ASSERT_EQ(s->put_uint16_array(s, 3, a16), 0);
  ASSERT_EQ(s->put_uint32_array(s, 2, a32), 0);
  ASSERT_EQ(s->put_uint64_array(s, 2, a64), 0);
  ASSERT_EQ(s->put_float_array(s, 2, af), 0);
  ASSERT_EQ(s->put_double_array(s, 3, ad), 0);
  // Arrays add only their elements, with no stored count, for 92 bytes in total. The reader has to
  // know each count.
  EXPECT_EQ(serializer_length(s), 1 + 2 + 4 + 8 + 4 + 8 + 3 + 6 + 8 + 16 + 8 + 24);

  Deserializer *d = nullptr;
  ASSERT_EQ(deserializer_create(&d, serializer_length(s), serializer_payload(s)), 0);
  uint8_t u8;
  uint16_t u16, b16[3];
  uint32_t u32, b32[2];
  uint64_t u64, b64[2];
  float f, bf[2];
  double x, bd[3];
  char text[3];
  ASSERT_EQ(d->get_uint8(d, &u8), 0);
  ASSERT_EQ(d->get_uint16(d, &u16), 0);
  ASSERT_EQ(d->get_uint32(d, &u32), 0);
  ASSERT_EQ(d->get_uint64(d, &u64), 0);
  ASSERT_EQ(d->get_float(d, &f), 0);
  ASSERT_EQ(d->get_double(d, &x), 0);
  ASSERT_EQ(d->get_bytes(d, 3, text), 0);
  ASSERT_EQ(d->get_uint16_array(d, 3, b16), 0);
  ASSERT_EQ(d->get_uint32_array(d, 2, b32), 0);
  ASSERT_EQ(d->get_uint64_array(d, 2, b64), 0);
  ASSERT_EQ(d->get_float_array(d, 2, bf), 0);
  ASSERT_EQ(d->get_double_array(d, 3, bd), 0);
  EXPECT_EQ(deserializer_left(d), 0);
  EXPECT_EQ(u8, 200);
  EXPECT_EQ(u16, 65535);
  EXPECT_EQ(u32, 0xFFFFFFFFu);
  EXPECT_EQ(u64, 0x8000000000000001ULL);
  EXPECT_EQ(f, 0.1f);
  EXPECT_EQ(x, -0.1);
  EXPECT_EQ(std::memcmp(text, "xyz", 3), 0);
  EXPECT_EQ(std::memcmp(b16, a16, sizeof a16), 0);
  EXPECT_EQ(std::memcmp(b32, a32, sizeof a32), 0);
  EXPECT_EQ(std::memcmp(b64, a64, sizeof a64), 0);
  EXPECT_EQ(std::memcmp(bf, af, sizeof af), 0);  // bit patterns, -0.0f included
  EXPECT_EQ(std::memcmp(bd, ad, sizeof ad), 0);
  deserializer_destroy(d);
}

TEST(Deserializer, ShortInputConsumesNothing) {
  const uint8_t three[] = {0xAB, 0xCD, 0xEF};
  Deserializer *d = nullptr;
  ASSERT_EQ(deserializer_create(&d, 3, three), 0);
  uint16_t v = 0;
  ASSERT_EQ(d->get_uint16(d, &v), 0);
  EXPECT_EQ(v, 0xABCD);
  // The value 7 shows whether a refused read writes to its output.
  v = 7;
  EXPECT_EQ(d->get_uint16(d, &v), 1003);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(deserializer_left(d), 1);
  uint8_t b = 0;
  EXPECT_EQ(d->get_uint8(d, &b), 0);
  EXPECT_EQ(b, 0xEF);
  EXPECT_EQ(deserializer_left(d), 0);
  EXPECT_EQ(d->get_bytes(d, 0, nullptr), 0);
  deserializer_destroy(d);

  const uint8_t seven[7] = {};
  ASSERT_EQ(deserializer_create(&d, 7, seven), 0);
  uint32_t arr[2] = {1, 2};
  // Two elements need 8 bytes and 7 are left. The whole read is refused, although the first
  // element alone would fit.
  EXPECT_EQ(d->get_uint32_array(d, 2, arr), 1003);
  EXPECT_EQ(arr[0], 1u);
  EXPECT_EQ(deserializer_left(d), 7);
  deserializer_destroy(d);
  deserializer_destroy(nullptr);
}

// count x element size must not wrap around into a small request.
TEST_F(SerializerTest, OverflowingCountsAreRefused) {
  const uint64_t one = 1;
  ASSERT_EQ(s->put_uint8(s, 9), 0);
  // This is 2^61 + 1, and times 8 it is 2^64 + 8, which wraps to 8 in 64 bits. The wrapped size
  // would match the single value supplied here and the 8-byte input below, so a wrapped request
  // would look valid.
  const int64_t huge = INT64_MAX / 4 + 2;  // x 8 wraps
  EXPECT_EQ(s->put_uint64_array(s, huge, &one), 1001);
  EXPECT_EQ(s->put_double_array(s, INT64_MAX, reinterpret_cast<const double *>(&one)), 1001);
  // Bytes need no multiplication, but adding INT64_MAX to the 1 byte already stored overflows the
  // length.
  EXPECT_EQ(s->put_bytes(s, INT64_MAX, &one), 1001);
  EXPECT_EQ(bytes_of(s), std::vector<uint8_t>{9});  // unchanged

  Deserializer *d = nullptr;
  ASSERT_EQ(deserializer_create(&d, 8, &one), 0);
  uint64_t out = 0;
  EXPECT_EQ(d->get_uint64_array(d, huge, &out), 1003);
  EXPECT_EQ(d->get_bytes(d, INT64_MAX, &out), 1003);
  EXPECT_EQ(deserializer_left(d), 8);
  deserializer_destroy(d);
  EXPECT_EQ(deserializer_create(&d, -1, &one), 1003);
  // A failed creation also resets the pointer, which until then held the destroyed object.
  EXPECT_EQ(d, nullptr);
}

}  // namespace
