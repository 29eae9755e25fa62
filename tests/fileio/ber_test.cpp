// The BER codec: octets written for the typed families, back-patched and
// end-of-contents lengths, round trips of every kind, and the reader's
// statuses on short, mismatched, truncated and overflowing input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "zelvo/fileio/ber.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct Sink {
  Bytes bytes;
  int writes = 0, flushes = 0;
  int fail_at = -1;  // write call that fails
  int flush_status = 0;
  std::vector<size_t> sizes;  // octets handed over per write call
};

void sink_write(const void *d, size_t, size_t n, void *arg, int *err) {
  Sink *s = static_cast<Sink *>(arg);
  if (s->writes++ == s->fail_at) {
    *err = 1;
    return;
  }
  const unsigned char *p = static_cast<const unsigned char *>(d);
  s->bytes.insert(s->bytes.end(), p, p + n);
  s->sizes.push_back(n);
}

int sink_flush(void *arg) {
  Sink *s = static_cast<Sink *>(arg);
  ++s->flushes;
  return s->flush_status;
}

Bytes write_with(const std::function<int(BerWriter *)> &f, int *status = nullptr) {
  Sink s;
  BerWriter *w = ber_writer_open(&s, sink_write, sink_flush);
  int st = f(w);
  const int c = ber_writer_close(w);
  if (st == BER_OK) st = c;
  if (status != nullptr) *status = st;
  return s.bytes;
}

struct Source {
  Bytes bytes;
  size_t pos = 0;
};

int64_t source_read(void *buf, size_t, size_t n, void *arg, int *, int *eof) {
  Source *s = static_cast<Source *>(arg);
  const size_t k = std::min(n, s->bytes.size() - s->pos);
  std::memcpy(buf, s->bytes.data() + s->pos, k);
  s->pos += k;
  if (s->pos == s->bytes.size()) *eof = 1;
  return static_cast<int64_t>(k);
}

// A reader over a copy of the bytes, closed at the end of the scope.
struct Reader {
  Source src;
  BerReader *r;
  explicit Reader(Bytes b) : src{std::move(b)} { r = ber_reader_open(&src, source_read); }
  ~Reader() { ber_reader_close(r); }
  int64_t pos() const { return ber_position(r); }
};

Bytes hex(const std::string &text) {
  Bytes out;
  std::istringstream in(text);
  std::string t;
  while (in >> t) out.push_back(static_cast<unsigned char>(std::stoi(t, nullptr, 16)));
  return out;
}

Bytes repeat(const Bytes &head, const Bytes &item, int n, const Bytes &tail) {
  Bytes out = head;
  for (int i = 0; i < n; ++i) out.insert(out.end(), item.begin(), item.end());
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

TEST(BerWrite, OctetsOfTheTypedFamilies) {
  const int32_t i3[] = {1, -1, 300};
  const uint32_t u3[] = {1, 4294967295u, 300};
  const int8_t c3[] = {-128, 127, 0};
  const uint8_t uc4[] = {255, 127, 0, 128};
  const int16_t s4[] = {-129, 128, -128, 255};
  const int64_t l3[] = {std::numeric_limits<int64_t>::min(), -1, int64_t{1} << 40};
  const uint64_t ul2[] = {~uint64_t{0}, 0};
  const int32_t i2[] = {7, -2};
  const int32_t i1[] = {7};
  const int b2[] = {1, 0};
  const double d2[] = {1.0, -0.5};
  const char *texts[] = {"ab", ""};
  const struct {
    std::function<int(BerWriter *)> f;
    const char *octets;
  } cases[] = {
      {[&](BerWriter *w) { return ber_write_int_array(w, 3, i3); }, "30 0A 02 01 01 02 01 FF 02 02 01 2C"},
      {[&](BerWriter *w) { return ber_write_int_enum_array(w, 3, i3); }, "30 0A 0A 01 01 0A 01 FF 0A 02 01 2C"},
      {[&](BerWriter *w) { return ber_write_uint_array(w, 3, u3); }, "30 0E 02 01 01 02 05 00 FF FF FF FF 02 02 01 2C"},
      {[&](BerWriter *w) { return ber_write_char_array(w, 3, c3); }, "30 09 02 01 80 02 01 7F 02 01 00"},
      {[&](BerWriter *w) { return ber_write_uchar_array(w, 4, uc4); }, "30 0E 02 02 00 FF 02 01 7F 02 01 00 02 02 00 80"},
      {[&](BerWriter *w) { return ber_write_short_array(w, 4, s4); }, "30 0F 02 02 FF 7F 02 02 00 80 02 01 80 02 02 00 FF"},
      {[&](BerWriter *w) { return ber_write_long_array(w, 3, l3); }, "30 15 02 08 80 00 00 00 00 00 00 00 02 01 FF 02 06 01 00 00 00 00 00"},
      {[&](BerWriter *w) { return ber_write_ulong_array(w, 2, ul2); }, "30 0E 02 09 00 FF FF FF FF FF FF FF FF 02 01 00"},
      {[&](BerWriter *w) { return ber_write_int_array_tagged(w, 2, 5, 2, i2); }, "A5 06 02 01 07 02 01 FE"},
      {[&](BerWriter *w) { return ber_write_int_array_tagged(w, 1, 31, 1, i1); }, "7F 1F 03 02 01 07"},
      {[&](BerWriter *w) { return ber_write_int_array_tagged(w, 3, 200, 1, i1); }, "FF 81 48 03 02 01 07"},
      {[&](BerWriter *w) { return ber_write_int_array_tagged(w, 0, 4294967295u, 1, i1); }, "3F 8F FF FF FF 7F 03 02 01 07"},
      {[&](BerWriter *w) { return ber_write_int_array(w, 0, nullptr); }, "30 00"},
      {[&](BerWriter *w) { return ber_write_int_array_tagged(w, 2, 3, 0, nullptr); }, "A3 00"},
      {[&](BerWriter *w) { return ber_write_int_array_tagged(w, 0, 16, 2, i2); }, "30 06 02 01 07 02 01 FE"},
      {[&](BerWriter *w) { return ber_write_int_array_tagged(w, 0, 17, 2, i2); }, "31 06 02 01 07 02 01 FE"},
      {[&](BerWriter *w) { return ber_write_uint(w, 4294967295u); }, "02 05 00 FF FF FF FF"},
      {[&](BerWriter *w) { return ber_write_int(w, -129); }, "02 02 FF 7F"},
      {[&](BerWriter *w) { return ber_write_uchar_enum(w, 200); }, "0A 02 00 C8"},
      {[&](BerWriter *w) { return ber_write_null(w); }, "05 00"},
      {[&](BerWriter *w) { return ber_write_null_tagged(w, 2, 3); }, "83 00"},
      {[&](BerWriter *w) { return ber_write_int_bool(w, -7); }, "01 01 FF"},
      {[&](BerWriter *w) { return ber_write_short_bool(w, 256); }, "01 01 FF"},
      {[&](BerWriter *w) { return ber_write_int_bool_tagged(w, 1, 200, 0); }, "5F 81 48 01 00"},
      {[&](BerWriter *w) { return ber_write_int_bool_tagged(w, 2, 31, 1); }, "9F 1F 01 FF"},
      {[&](BerWriter *w) { return ber_write_int_bool_array_tagged(w, 1, 5, 2, b2); }, "65 06 01 01 FF 01 01 00"},
      {[&](BerWriter *w) { return ber_write_string(w, "abc"); }, "0C 03 61 62 63"},
      {[&](BerWriter *w) { return ber_write_string(w, ""); }, "0C 00"},
      {[&](BerWriter *w) { return ber_write_utf8char_array(w, 3, "abc"); }, "30 09 0C 01 61 0C 01 62 0C 01 63"},
      {[&](BerWriter *w) { return ber_write_utf8char2_tagged(w, 2, 200, 'x'); }, "9F 81 48 01 78"},
      {[&](BerWriter *w) { return ber_write_string3_array_tagged(w, 1, 5, 2, texts); }, "65 06 0C 02 61 62 0C 00"},
      {[&](BerWriter *w) { return ber_write_utf8char_tagged(w, 0, 31, 'x'); }, "1F 1F 01 78"},
      {[&](BerWriter *w) { return ber_write_utf8char_array(w, 0, nullptr); }, "30 00"},
      {[&](BerWriter *w) { return ber_write_string_array(w, 0, nullptr); }, "30 00"},
      {[&](BerWriter *w) { return ber_write_double_array_tagged(w, 1, 5, 2, d2); }, "65 0A 09 03 80 00 01 09 03 C0 FF 01"},
      {[&](BerWriter *w) { return ber_write_double_tagged(w, 2, 1, INFINITY); }, "81 01 40"},
  };
  for (const auto &c : cases) {
    int st = -1;
    EXPECT_EQ(write_with(c.f, &st), hex(c.octets)) << c.octets;
    EXPECT_EQ(st, BER_OK);
  }
}

TEST(BerWrite, RealContents) {
  auto bits = [](uint64_t b) {
    double d;
    std::memcpy(&d, &b, 8);
    return d;
  };
  auto fbits = [](uint32_t b) {
    float f;
    std::memcpy(&f, &b, 4);
    return f;
  };
  const struct {
    double d;
    const char *dbl, *flt;
  } cases[] = {
      {1.0, "09 03 80 00 01", "09 03 80 00 01"},
      {-0.5, "09 03 C0 FF 01", "09 03 C0 FF 01"},
      {0.0, "09 00", "09 00"},
      {-0.0, "09 01 43", "09 01 43"},
      {1e20, "09 08 80 14 56 BC 75 E2 D6 31", "09 05 80 2D 2B 5E 3B"},
      {-INFINITY, "09 01 41", "09 01 41"},
      {-NAN, "09 01 42", "09 01 42"},
      {1024.0, "09 03 80 0A 01", "09 03 80 0A 01"},
      {255.0, "09 03 80 00 FF", "09 03 80 00 FF"},
      {0.1, "09 09 80 C9 0C CC CC CC CC CC CD", "09 05 80 E5 CC CC CD"},
      {bits(1), "09 04 81 FB CE 01", nullptr},
      {bits(0x7FEFFFFFFFFFFFFFull), "09 0A 81 03 CB 1F FF FF FF FF FF FF", nullptr},
      {std::ldexp(1.0, 128), "09 04 81 00 80 01", nullptr},
      {std::ldexp(1.0, -129), "09 04 81 FF 7F 01", nullptr},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(write_with([&](BerWriter *w) { return ber_write_double(w, c.d); }), hex(c.dbl))
        << c.dbl;
    if (c.flt != nullptr) {
      EXPECT_EQ(write_with([&](BerWriter *w) { return ber_write_float(w, float(c.d)); }),
                hex(c.flt));
    }
  }
  EXPECT_EQ(write_with([&](BerWriter *w) { return ber_write_float(w, fbits(1)); }),
            hex("09 04 81 FF 6B 01"));
  EXPECT_EQ(write_with([&](BerWriter *w) { return ber_write_float(w, fbits(0x7F7FFFFF)); }),
            hex("09 05 80 68 FF FF FF"));
}

TEST(BerWrite, LengthsBackPatchedOrClosedByEndOfContents) {
  std::vector<int32_t> v(5000, 300);
  const Bytes item = hex("02 02 01 2C");
  const struct {
    int n;
    Bytes head, tail;
  } cases[] = {
      {43, hex("30 81 AC"), {}},
      {100, hex("30 82 01 90"), {}},
      {1500, hex("30 82 17 70"), {}},
      {5000, hex("30 80"), hex("00 00")},
  };
  for (const auto &c : cases)
    EXPECT_EQ(write_with([&](BerWriter *w) { return ber_write_int_array(w, c.n, v.data()); }),
              repeat(c.head, item, c.n, c.tail))
        << c.n;
  // 127 and 128 octets of contents around the short form's end.
  std::string t(125, 'a');
  Bytes b = write_with([&](BerWriter *w) {
    int64_t start = 0;
    ber_begin_constructed(w, 1, 1, &start);
    ber_write_string(w, t.c_str());
    return ber_end_constructed(w, start);
  });
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 2), hex("61 7F"));
  t += 'a';
  b = write_with([&](BerWriter *w) {
    int64_t start = 0;
    ber_begin_constructed(w, 1, 1, &start);
    ber_write_string(w, t.c_str());
    return ber_end_constructed(w, start);
  });
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 3), hex("61 81 80"));
  EXPECT_EQ(b.size(), 131u);
  // 6,000 octets of items after 4,000 buffered octets: the length octet has
  // gone out, so the array ends with end-of-contents.
  std::vector<char> pad(3996, 'p');
  pad.push_back(0);
  b = write_with([&](BerWriter *w) {
    ber_write_string(w, pad.data());
    return ber_write_int_array(w, 1500, v.data());
  });
  EXPECT_EQ(b.size(), 4000u + 2 + 6000 + 2);
  EXPECT_EQ(Bytes(b.begin() + 4000, b.begin() + 4002), hex("30 80"));
}

// Where an integer array starts relative to the 4,096-octet blocks decides
// whether its length octet is still buffered when it closes. Padding of
// NULL elements (two octets each) places the array; the sink must see only
// whole blocks while the array is written.
TEST(BerWrite, IntegerArrayLengthFormByStartOffset) {
  std::vector<int32_t> v(2048, 300);
  const Bytes item = hex("02 02 01 2C");
  const struct {
    int pad_nulls, n;
    Bytes head, tail;
    size_t blocks_during_call;
  } cases[] = {
      {0, 1500, hex("30 82 17 70"), {}, 0},
      {2000, 1500, hex("30 80"), hex("00 00"), 1},
      {4000, 1023, hex("30 82 0F FC"), {}, 1},
      {0, 2048, hex("30 80"), hex("00 00"), 1},
      {50, 2048, hex("30 80"), hex("00 00"), 1},
      {2000, 2048, hex("30 80"), hex("00 00"), 1},
      {4000, 2048, hex("30 80"), hex("00 00"), 2},
  };
  for (const auto &c : cases) {
    Sink s;
    BerWriter *w = ber_writer_open(&s, sink_write, sink_flush);
    for (int i = 0; i < c.pad_nulls; ++i) {
      ASSERT_EQ(ber_write_null(w), BER_OK);
    }
    const size_t before = s.sizes.size();
    EXPECT_EQ(ber_write_int_array(w, c.n, v.data()), BER_OK);
    const std::vector<size_t> during(s.sizes.begin() + static_cast<std::ptrdiff_t>(before),
                                     s.sizes.end());
    EXPECT_EQ(during, std::vector<size_t>(c.blocks_during_call, 4096))
        << c.pad_nulls << " " << c.n;
    EXPECT_EQ(ber_writer_close(w), BER_OK);
    Bytes expect = repeat({}, hex("05 00"), c.pad_nulls, {});
    const Bytes array = repeat(c.head, item, c.n, c.tail);
    expect.insert(expect.end(), array.begin(), array.end());
    EXPECT_EQ(s.bytes, expect) << c.pad_nulls << " " << c.n;
  }
}

TEST(BerWrite, CallbacksAndFailures) {
  Sink s;
  BerWriter *w = ber_writer_open(&s, sink_write, sink_flush);
  EXPECT_EQ(ber_writer_close(w), BER_OK);
  EXPECT_EQ(s.writes, 0);
  EXPECT_EQ(s.flushes, 1);
  // A failing write in a long array: no end-of-contents, no further values.
  Sink f;
  f.fail_at = 0;
  w = ber_writer_open(&f, sink_write, sink_flush);
  std::vector<int32_t> v(5000, 300);
  EXPECT_EQ(ber_write_int_array(w, v.size(), v.data()), BER_IO);
  // The loop stopped at the first failed spill: the opening and 2,048 items
  // stay buffered, nothing counts as handed over, no length is patched.
  EXPECT_EQ(w->flushed, 0);
  EXPECT_EQ(w->buffered, 2 + 4 * 2048);
  EXPECT_EQ(w->octets[1], 0x80);
  f.fail_at = 1;  // the close's write fails too: flush is not called
  EXPECT_EQ(ber_writer_close(w), BER_IO);
  EXPECT_EQ(f.flushes, 0);
  EXPECT_TRUE(f.bytes.empty());
  Sink g;
  g.flush_status = 1;
  w = ber_writer_open(&g, sink_write, sink_flush);
  ber_write_null(w);
  EXPECT_EQ(ber_writer_close(w), BER_IO);
}

template <typename T>
void roundtrip_ints(const std::vector<T> &values, int (*wa)(BerWriter *, uint64_t, const T *),
                    int (*ra)(BerReader *, int64_t, uint64_t, T *), int (*ws)(BerWriter *, T),
                    int (*rs)(BerReader *, int64_t, T *)) {
  Bytes b = write_with([&](BerWriter *w) {
    int s = wa(w, values.size(), values.data());
    for (T v : values)
      if (s == BER_OK) s = ws(w, v);
    return s;
  });
  Reader rd(b);
  std::vector<T> back(values.size());
  ASSERT_EQ(ra(rd.r, -1, back.size(), back.data()), BER_OK);
  EXPECT_EQ(back, values);
  for (T v : values) {
    T x{};
    ASSERT_EQ(rs(rd.r, -1, &x), BER_OK);
    EXPECT_EQ(x, v);
  }
}

template <typename T>
std::vector<T> extremes_and_random(std::mt19937_64 &rng) {
  std::vector<T> v = {std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), T(0), T(1),
                      T(127), T(128)};
  if constexpr (std::is_signed_v<T>) {
    v.push_back(T(-1));
    v.push_back(T(-128));
    v.push_back(static_cast<T>(-129));
  }
  for (int i = 0; i < 200; ++i) v.push_back(static_cast<T>(rng()));
  return v;
}

TEST(BerRoundTrip, EveryIntegerKind) {
  std::mt19937_64 rng(7);
#define KIND(K, T)                                                                        \
  roundtrip_ints<T>(extremes_and_random<T>(rng), ber_write_##K##_array, ber_read_##K##_array, \
                    ber_write_##K, ber_read_##K);                                            \
  roundtrip_ints<T>(extremes_and_random<T>(rng), ber_write_##K##_enum_array,               \
                    ber_read_##K##_enum_array, ber_write_##K##_enum, ber_read_##K##_enum);
  BER_INT_KINDS(KIND)
#undef KIND
}

void expect_enum_twin(const Bytes &ints, const Bytes &enums, const char *kind) {
  ASSERT_EQ(ints.size(), enums.size()) << kind;
  size_t differ = 0;
  for (size_t k = 0; k < ints.size(); ++k) {
    if (ints[k] != enums[k]) {
      ++differ;
      EXPECT_EQ(ints[k], 0x02) << kind << " at " << k;
      EXPECT_EQ(enums[k], 0x0A) << kind << " at " << k;
    }
  }
  EXPECT_GT(differ, 0u) << kind;
}

// Every ENUMERATED array writes its INTEGER twin's octets with 0x0A for
// each item identifier; the array element stays a universal SEQUENCE.
TEST(BerWrite, EnumeratedArraysMatchTheirIntegerTwins) {
  std::mt19937_64 rng(11);
#define KIND(K, T)                                                                             \
  {                                                                                            \
    const std::vector<T> vals = extremes_and_random<T>(rng);                                   \
    const Bytes a = write_with(                                                                \
        [&](BerWriter *w) { return ber_write_##K##_array(w, vals.size(), vals.data()); });    \
    const Bytes e = write_with(                                                                \
        [&](BerWriter *w) { return ber_write_##K##_enum_array(w, vals.size(), vals.data()); }); \
    const Bytes at = write_with([&](BerWriter *w) {                                            \
      return ber_write_##K##_array_tagged(w, 2, 40, vals.size(), vals.data());                 \
    });                                                                                        \
    const Bytes et = write_with([&](BerWriter *w) {                                            \
      return ber_write_##K##_enum_array_tagged(w, 2, 40, vals.size(), vals.data());            \
    });                                                                                        \
    expect_enum_twin(a, e, #K);                                                                \
    expect_enum_twin(at, et, #K);                                                              \
    EXPECT_EQ(at[0], 0xBF) << #K;                                                              \
  }
  BER_INT_KINDS(KIND)
#undef KIND
}

// Truth values of every kind: true is nonzero in the full width, whatever
// the sign (a value whose only set bits lie in the top octet included), and
// reads back as exactly 1. The 3,000-value array spills past the buffer and
// closes with end-of-contents.
template <typename T>
void roundtrip_bools(int (*wa)(BerWriter *, uint64_t, const T *),
                     int (*ra)(BerReader *, int64_t, uint64_t, T *), int (*ws)(BerWriter *, T),
                     int (*rs)(BerReader *, int64_t, T *)) {
  const T top = static_cast<T>(uint64_t{1} << (8 * sizeof(T) - 1));
  const T high = static_cast<T>(uint64_t{1} << (8 * (sizeof(T) - 1)));
  const std::vector<T> singles = {T(0), T(1), high, top, static_cast<T>(~uint64_t{0})};
  std::vector<T> many(3000);
  for (size_t i = 0; i < many.size(); ++i) many[i] = i % 3 == 0 ? T(0) : (i % 3 == 1 ? high : top);
  const Bytes array = write_with([&](BerWriter *w) { return wa(w, many.size(), many.data()); });
  ASSERT_EQ(array.size(), 2 + 3 * many.size() + 2);
  EXPECT_EQ(Bytes(array.end() - 2, array.end()), hex("00 00"));
  Bytes b = array;
  for (T v : singles) {
    const Bytes one = write_with([&](BerWriter *w) { return ws(w, v); });
    EXPECT_EQ(one, hex(v != 0 ? "01 01 FF" : "01 01 00"));
    b.insert(b.end(), one.begin(), one.end());
  }
  Reader rd(b);
  std::vector<T> back(many.size(), T(7));
  ASSERT_EQ(ra(rd.r, -1, back.size(), back.data()), BER_OK);
  for (size_t i = 0; i < many.size(); ++i) ASSERT_EQ(back[i], T(i % 3 == 0 ? 0 : 1)) << i;
  for (T v : singles) {
    T x = T(7);
    ASSERT_EQ(rs(rd.r, -1, &x), BER_OK);
    EXPECT_EQ(x, T(v != 0 ? 1 : 0));
  }
}

TEST(BerRoundTrip, BooleansOfEveryKind) {
#define KIND(K, T)                                                                  \
  roundtrip_bools<T>(ber_write_##K##_bool_array, ber_read_##K##_bool_array,        \
                     ber_write_##K##_bool, ber_read_##K##_bool);
  BER_INT_KINDS(KIND)
#undef KIND
}

TEST(BerRoundTrip, RealsKeepTheirBits) {
  std::mt19937_64 rng(11);
  std::vector<double> d = {0.0, -0.0, 1.0, -1.0, 0.1, 1e300, -1e-300, 4.9e-324, 2.2e-308,
                           std::numeric_limits<double>::max(), INFINITY, -INFINITY};
  for (int i = 0; i < 2000; ++i) {
    uint64_t b = rng();
    double x;
    std::memcpy(&x, &b, 8);
    if (!std::isnan(x)) d.push_back(x);
  }
  Bytes bytes = write_with([&](BerWriter *w) { return ber_write_double_array(w, d.size(), d.data()); });
  Reader rd(bytes);
  std::vector<double> back(d.size());
  ASSERT_EQ(ber_read_double_array(rd.r, -1, back.size(), back.data()), BER_OK);
  EXPECT_EQ(std::memcmp(back.data(), d.data(), d.size() * 8), 0);
  // NaN of any sign or payload reads back as the one NaN of the kind.
  const uint64_t nan_bits = 0xFFF0000000001234ull;
  double nan;
  std::memcpy(&nan, &nan_bits, 8);
  Reader rn(write_with([&](BerWriter *w) { return ber_write_double(w, nan); }));
  double x = 0;
  ASSERT_EQ(ber_read_double(rn.r, -1, &x), BER_OK);
  uint64_t xb;
  std::memcpy(&xb, &x, 8);
  EXPECT_EQ(xb, 0x7FFFFFFFFFFFFFFFull);
  // Floats, subnormals included.
  std::vector<float> f = {0.0f, -0.0f, 1.4e-45f, 1.17e-38f, 3.4e38f, -2.5f};
  for (int i = 0; i < 500; ++i) {
    uint32_t b = static_cast<uint32_t>(rng());
    float y;
    std::memcpy(&y, &b, 4);
    if (!std::isnan(y)) f.push_back(y);
  }
  Reader rf(write_with([&](BerWriter *w) { return ber_write_float_array(w, f.size(), f.data()); }));
  std::vector<float> fb(f.size());
  ASSERT_EQ(ber_read_float_array(rf.r, -1, fb.size(), fb.data()), BER_OK);
  EXPECT_EQ(std::memcmp(fb.data(), f.data(), f.size() * 4), 0);
}

TEST(BerRead, RealsOfOtherEncoders) {
  const struct {
    const char *octets;
    int status;
    double value;
  } cases[] = {
      {"09 03 A0 01 01", BER_OK, 16.0},
      {"09 03 90 01 01", BER_OK, 8.0},
      {"09 03 8C 00 01", BER_OK, 8.0},
      {"09 04 83 01 01 01", BER_OK, 2.0},
      {"09 0B 80 00 01 00 00 00 00 00 00 00 00", BER_OK, 18446744073709551616.0},
      {"09 02 80 00", BER_OK, 0.0},
      {"09 01 44", BER_OVERFLOW, 0},
      {"09 03 B0 00 01", BER_OVERFLOW, 0},
      {"09 04 82 00 00 01", BER_OVERFLOW, 0},
      {"09 03 01 31 32", BER_OVERFLOW, 0},
      {"29 00", BER_MISMATCH, 0},
  };
  for (const auto &c : cases) {
    Reader rd(hex(c.octets));
    double v = -7;
    EXPECT_EQ(ber_read_double(rd.r, -1, &v), c.status) << c.octets;
    if (c.status == BER_OK) {
      EXPECT_EQ(v, c.value) << c.octets;
    }
    if (c.status == BER_OVERFLOW) {
      EXPECT_EQ(v, -7) << c.octets;
    }
  }
  // A double beyond the float range.
  Reader rd(hex("09 04 81 00 80 01 05 00"));
  float f = 3;
  EXPECT_EQ(ber_read_float(rd.r, -1, &f), BER_OVERFLOW);
  EXPECT_EQ(f, 3);
  EXPECT_EQ(ber_read_null(rd.r, -1), BER_OK);
}

// The float reader truncates (never rounds) what does not fit its
// mantissa, gives a signed zero below its range and refuses values above
// it; zeros keep their sign in both kinds.
TEST(BerRead, RealsNarrowedToFloatAndSignedZeros) {
  const struct {
    const char *octets;
    int status;
    uint32_t fbits;   // ber_read_float
    uint64_t dbits;   // ber_read_double
  } cases[] = {
      {"09 09 80 C9 0C CC CC CC CC CC CD", BER_OK, 0x3DCCCCCC, 0x3FB999999999999Aull},
      {"09 04 81 FB CE 01", BER_OK, 0x00000000, 0x0000000000000001ull},
      {"09 04 C1 FB CE 01", BER_OK, 0x80000000, 0x8000000000000001ull},
      {"09 02 C0 00", BER_OK, 0x80000000, 0x8000000000000000ull},
      {"09 03 80 00 00", BER_OK, 0x00000000, 0x0000000000000000ull},
      {"09 01 43", BER_OK, 0x80000000, 0x8000000000000000ull},
      {"09 0B 80 00 01 00 00 00 00 00 00 00 00", BER_OK, 0x5F800000, 0x43F0000000000000ull},
      {"09 0A 81 03 CB 1F FF FF FF FF FF FF", BER_OVERFLOW, 0, 0x7FEFFFFFFFFFFFFFull},
      {"09 04 81 00 80 01", BER_OVERFLOW, 0, 0x47F0000000000000ull},
  };
  for (const auto &c : cases) {
    Reader rf(hex(c.octets));
    float f = 5.0f;
    EXPECT_EQ(ber_read_float(rf.r, -1, &f), c.status) << c.octets;
    uint32_t fb = 0;
    std::memcpy(&fb, &f, 4);
    EXPECT_EQ(fb, c.status == BER_OK ? c.fbits : 0x40A00000u) << c.octets;
    Reader rd(hex(c.octets));
    double d = 0;
    EXPECT_EQ(ber_read_double(rd.r, -1, &d), BER_OK) << c.octets;
    uint64_t db = 0;
    std::memcpy(&db, &d, 8);
    EXPECT_EQ(db, c.dbits) << c.octets;
  }
}

// Tagged REALs carry the caller's identifier (long tag numbers too) and are
// refused by the universal reader; contents past the decoder's octets are
// passed over, so the next element reads.
TEST(BerRead, TaggedAndLongReals) {
  Bytes b = write_with([&](BerWriter *w) {
    int s = ber_write_double_tagged(w, 2, 1, 1.0);
    if (s == BER_OK) s = ber_write_double_tagged(w, 2, 1, 0.0);
    if (s == BER_OK) s = ber_write_float_tagged(w, 1, 200, -2.5f);
    if (s == BER_OK) s = ber_write_double_tagged(w, 2, 1, 1.0);
    return s;
  });
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 7), hex("81 03 80 00 01 81 00"));
  Reader rd(b);
  double d = 7;
  float f = 0;
  EXPECT_EQ(ber_read_double_tagged(rd.r, -1, 2, 1, &d), BER_OK);
  EXPECT_EQ(d, 1.0);
  EXPECT_EQ(ber_read_double_tagged(rd.r, -1, 2, 1, &d), BER_OK);
  EXPECT_EQ(d, 0.0);
  EXPECT_FALSE(std::signbit(d));
  EXPECT_EQ(ber_read_float_tagged(rd.r, -1, 1, 200, &f), BER_OK);
  EXPECT_EQ(f, -2.5f);
  d = 7;
  EXPECT_EQ(ber_read_double(rd.r, -1, &d), BER_MISMATCH);
  EXPECT_EQ(d, 7);
  // 5,000 contents octets: base 16, exponent -9,994, a mantissa 01 and
  // 4,996 zero octets, that is 2^56 x 2^(8 x 4,989 - 39,976) = 2^-8.
  Bytes big = hex("09 82 13 88 A1 D8 F6 01");
  big.resize(big.size() + 4996, 0);
  const Bytes tail = hex("05 00");
  big.insert(big.end(), tail.begin(), tail.end());
  Reader rl(big);
  ASSERT_EQ(ber_read_double(rl.r, -1, &d), BER_OK);
  EXPECT_EQ(d, std::ldexp(1.0, -8));
  EXPECT_EQ(rl.pos(), 5004);
  EXPECT_EQ(ber_read_null(rl.r, -1), BER_OK);
}

// Leading octets beyond the target's width are accepted only when they are
// 0x00; the value is always the last W octets over a sign-extended (signed)
// or zero (unsigned) prefill, stored also on overflow.
template <typename T>
int read_as(int (*f)(BerReader *, int64_t, T *), BerReader *r, int64_t *v) {
  T x{};
  const int s = f(r, -1, &x);
  if constexpr (std::is_signed_v<T>) *v = x;
  else *v = static_cast<int64_t>(static_cast<uint64_t>(x));
  return s;
}

TEST(BerRead, IntegerContentsByTheTargetWidth) {
  using Rd = int (*)(BerReader *, int64_t *);
  const Rd i32 = [](BerReader *r, int64_t *v) { return read_as<int32_t>(ber_read_int, r, v); };
  const Rd u32 = [](BerReader *r, int64_t *v) { return read_as<uint32_t>(ber_read_uint, r, v); };
  const Rd i16 = [](BerReader *r, int64_t *v) { return read_as<int16_t>(ber_read_short, r, v); };
  const Rd u16 = [](BerReader *r, int64_t *v) { return read_as<uint16_t>(ber_read_ushort, r, v); };
  const Rd u8 = [](BerReader *r, int64_t *v) { return read_as<uint8_t>(ber_read_uchar, r, v); };
  const Rd i8 = [](BerReader *r, int64_t *v) { return read_as<int8_t>(ber_read_char, r, v); };
  const Rd i64 = [](BerReader *r, int64_t *v) { return read_as<int64_t>(ber_read_long, r, v); };
  const Rd u64 = [](BerReader *r, int64_t *v) { return read_as<uint64_t>(ber_read_ulong, r, v); };
  const struct {
    const char *octets;
    Rd read;
    int status;
    int64_t value;
  } cases[] = {
      {"02 05 00 00 00 00 01", i32, BER_OK, 1},
      {"02 05 01 00 00 00 00", i32, BER_OVERFLOW, 0},
      {"02 05 FF FF FF FF FF", i32, BER_OVERFLOW, -1},
      {"02 05 00 80 00 00 00", i32, BER_OK, std::numeric_limits<int32_t>::min()},
      {"02 05 00 FF FF FF FF", i32, BER_OK, -1},
      {"02 05 00 FF FF FF FF", u32, BER_OK, 4294967295},
      {"02 01 80", i32, BER_OK, -128},
      {"02 01 80", u32, BER_OK, 128},
      {"02 01 80", i16, BER_OK, -128},
      {"02 01 80", u16, BER_OK, 128},
      {"02 01 FF", u8, BER_OK, 255},
      {"02 01 FF", i8, BER_OK, -1},
      {"02 02 FF 7F", u16, BER_OK, 0xFF7F},
      {"02 03 01 00 00", i8, BER_OVERFLOW, 0},
      {"02 06 01 00 00 00 00 00", i64, BER_OK, int64_t{1} << 40},
      {"02 09 00 FF FF FF FF FF FF FF FF", i64, BER_OK, -1},
      {"02 09 00 FF FF FF FF FF FF FF FF", u64, BER_OK, -1},
      {"02 09 01 00 00 00 00 00 00 00 00", u64, BER_OVERFLOW, 0},
  };
  for (const auto &c : cases) {
    const Bytes in = hex(c.octets);
    Reader rd(in);
    int64_t v = 12345;
    EXPECT_EQ(c.read(rd.r, &v), c.status) << c.octets;
    EXPECT_EQ(v, c.value) << c.octets;
    EXPECT_EQ(rd.pos(), static_cast<int64_t>(in.size())) << c.octets;
  }
  // A wrong universal tag or the constructed form: mismatch, value untouched,
  // position behind the length octets.
  for (const char *o : {"0A 01 01", "22 01 01"}) {
    Reader rd(hex(o));
    int64_t v = 7;
    EXPECT_EQ(ber_read_long(rd.r, -1, &v), BER_MISMATCH) << o;
    EXPECT_EQ(v, 7) << o;
    EXPECT_EQ(rd.pos(), 2) << o;
  }
  // Array items follow the same value rule; an item that does not fit is
  // stored from its low octets, the rest of the array is read and the
  // array reports the overflow.
  {
    Reader ra(hex("30 06 02 01 01 02 01 FF"));
    uint32_t u[2] = {};
    EXPECT_EQ(ber_read_uint_array(ra.r, -1, 2, u), BER_OK);
    EXPECT_EQ(u[0], 1u);
    EXPECT_EQ(u[1], 255u);
  }
  {
    Reader ra(hex("30 0A 02 03 01 00 00 02 01 05 05 00"));
    int8_t c[2] = {9, 9};
    EXPECT_EQ(ber_read_char_array(ra.r, -1, 2, c), BER_OVERFLOW);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[1], 5);
    EXPECT_EQ(ra.pos(), 12);
  }
}

// Scalar integers under a caller's class and tag: the identifier in short
// and high-tag form, the INTEGER contents, and a read that takes only a
// primitive element of exactly that class and tag.
TEST(BerRead, TaggedScalarIntegers) {
  EXPECT_EQ(write_with([](BerWriter *w) { return ber_write_int_tagged(w, 2, 5, -1); }), hex("85 01 FF"));
  EXPECT_EQ(write_with([](BerWriter *w) { return ber_write_ushort_enum(w, 40000); }), hex("0A 03 00 9C 40"));
  const Bytes big = write_with([](BerWriter *w) { return ber_write_ulong_tagged(w, 1, 200, ~uint64_t{0}); });
  EXPECT_EQ(big, hex("5F 81 48 09 00 FF FF FF FF FF FF FF FF"));
  {
    Reader rd(big);
    uint64_t v = 0;
    EXPECT_EQ(ber_read_ulong_tagged(rd.r, -1, 1, 200, &v), BER_OK);
    EXPECT_EQ(v, ~uint64_t{0});
    EXPECT_EQ(rd.pos(), static_cast<int64_t>(big.size()));
  }
  {
    Reader rd(hex("85 01 FF"));
    int16_t v = 0;
    EXPECT_EQ(ber_read_short_tagged(rd.r, -1, 2, 5, &v), BER_OK);
    EXPECT_EQ(v, -1);
  }
  // The constructed form, another tag or another class: mismatch, value
  // untouched, position behind the length octet.
  const struct {
    const char *octets;
    int cls;
    uint32_t tag;
  } wrong[] = {{"A5 01 FF", 2, 5}, {"85 01 FF", 2, 6}, {"45 01 FF", 2, 5}};
  for (const auto &c : wrong) {
    Reader rd(hex(c.octets));
    int32_t v = 7;
    EXPECT_EQ(ber_read_int_tagged(rd.r, -1, c.cls, c.tag, &v), BER_MISMATCH) << c.octets;
    EXPECT_EQ(v, 7) << c.octets;
    EXPECT_EQ(rd.pos(), 2) << c.octets;
  }
  // At its limit the read consumes nothing and leaves the value alone.
  Reader rd(hex("85 01 FF"));
  uint8_t u = 9;
  EXPECT_EQ(ber_read_uchar_tagged(rd.r, 0, 2, 5, &u), BER_END);
  EXPECT_EQ(u, 9);
  EXPECT_EQ(rd.pos(), 0);
}

TEST(BerRead, ArraysWithinTheirElement) {
  const Bytes def = hex("30 0A 02 01 01 02 01 FF 02 02 01 2C");
  const Bytes indef = hex("30 80 02 01 01 02 01 FF 02 02 01 2C 00 00");
  int32_t v[4] = {};
  {
    // Fewer items asked: the rest is passed over.
    Reader rd(def);
    EXPECT_EQ(ber_read_int_array(rd.r, -1, 2, v), BER_OK);
    EXPECT_EQ(rd.pos(), 12);
  }
  {
    // Items are read within the caller's limit: at the enclosing end a
    // short array reports BER_SHORT.
    int32_t w[4] = {0, 0, 0, 77};
    Reader rd(def);
    EXPECT_EQ(ber_read_int_array(rd.r, 12, 4, w), BER_SHORT);
    EXPECT_EQ(w[2], 300);
    EXPECT_EQ(w[3], 77);
    EXPECT_EQ(rd.pos(), 12);
  }
  {
    // Without a limit a short definite array reads on into its sibling.
    // An INTEGER sibling is taken as an item, and the array's end then
    // lies behind the position: never complete, the position stays put.
    Bytes b = def;
    b.insert(b.end(), {0x02, 0x01, 0x05});
    int32_t w[4] = {};
    Reader rd(b);
    EXPECT_EQ(ber_read_int_array(rd.r, -1, 4, w), BER_MISMATCH);
    EXPECT_EQ(w[2], 300);
    EXPECT_EQ(w[3], 5);
    EXPECT_EQ(rd.pos(), 15);
    // A sibling of another type is an item mismatch behind its header.
    Bytes c = def;
    c.insert(c.end(), {0x04, 0x01, 0x05});
    int32_t x[4] = {0, 0, 0, 77};
    Reader rc(c);
    EXPECT_EQ(ber_read_int_array(rc.r, -1, 4, x), BER_MISMATCH);
    EXPECT_EQ(x[3], 77);
    EXPECT_EQ(rc.pos(), 14);
    // The same rule for every array family.
    Reader rb(hex("30 03 01 01 FF 01 01 00"));
    int bv[2] = {};
    EXPECT_EQ(ber_read_int_bool_array(rb.r, -1, 2, bv), BER_MISMATCH);
    EXPECT_EQ(rb.pos(), 8);
  }
  {
    // Array header and item forms: (octets, tagged read?, status,
    // position afterwards).
    const struct {
      const char *octets;
      bool tagged;
      int status;
      int64_t pos;
    } cases[] = {
        {"63 03 02 01 07", false, BER_MISMATCH, 2},
        {"63 03 02 01 07", true, BER_OK, 5},
        {"43 03 02 01 07", true, BER_MISMATCH, 2},
        {"30 03 22 01 07", false, BER_MISMATCH, 4},
        {"30 03 42 01 07", false, BER_MISMATCH, 4},
        {"30 03 82 01 07", false, BER_MISMATCH, 4},
        {"30 03 0A 01 07", false, BER_MISMATCH, 4},
    };
    for (const auto &c : cases) {
      Reader rd(hex(c.octets));
      int32_t w[1] = {-9};
      const int st = c.tagged ? ber_read_int_array_tagged(rd.r, -1, 1, 3, 1, w)
                              : ber_read_int_array(rd.r, -1, 1, w);
      EXPECT_EQ(st, c.status) << c.octets;
      EXPECT_EQ(w[0], c.status == BER_OK ? 7 : -9) << c.octets;
      EXPECT_EQ(rd.pos(), c.pos) << c.octets;
    }
    Reader re(hex("30 03 02 01 07"));
    int32_t w[1] = {-9};
    EXPECT_EQ(ber_read_int_enum_array(re.r, -1, 1, w), BER_MISMATCH);
    EXPECT_EQ(w[0], -9);
  }
  {
    Reader rd(indef);
    EXPECT_EQ(ber_read_int_array(rd.r, -1, 4, v), BER_MISMATCH);
  }
  {
    Reader rd(indef);
    EXPECT_EQ(ber_read_int_array(rd.r, -1, 0, nullptr), BER_OK);
    EXPECT_EQ(rd.pos(), 14);
  }
  {
    Reader rd(def);
    EXPECT_EQ(ber_read_int_array(rd.r, 0, 3, v), BER_END);
    EXPECT_EQ(ber_read_int_enum_array(rd.r, -1, 3, v), BER_MISMATCH);
  }
  {
    Reader rd(hex("7F 28 03 01 01 FF"));
    int b[1] = {};
    EXPECT_EQ(ber_read_int_bool_array_tagged(rd.r, -1, 1, 40, 1, b), BER_OK);
    EXPECT_EQ(b[0], 1);
  }
  {
    // Truncated inside the array.
    Reader rd(hex("30 0A 02 01 01 02 01"));
    EXPECT_EQ(ber_read_int_array(rd.r, -1, 3, v), BER_TRUNCATED);
  }
}

TEST(BerRead, LongInputsStreamThroughTheWindow) {
  std::vector<int32_t> v(5000);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int32_t>(i * 7919);
  std::string text(10000, 'z');
  Bytes b = write_with([&](BerWriter *w) {
    int s = ber_write_int_array(w, v.size(), v.data());
    if (s == BER_OK) s = ber_write_string(w, text.c_str());
    return s;
  });
  Reader rd(b);
  std::vector<int32_t> back(v.size());
  ASSERT_EQ(ber_read_int_array(rd.r, -1, back.size(), back.data()), BER_OK);
  EXPECT_EQ(back, v);
  std::vector<char> t(text.size() + 1);
  ASSERT_EQ(ber_read_string(rd.r, -1, t.size(), t.data()), BER_OK);
  EXPECT_EQ(std::string(t.data()), text);
}

TEST(BerRead, NavigationAndMalformedNesting) {
  {
    // Peek at the limit; the next element at the top level past the end.
    Reader rd(hex("05 00"));
    int cls = 9;
    uint32_t tag = 9;
    EXPECT_EQ(ber_peek_tag(rd.r, 0, &cls, &tag), BER_OK);
    EXPECT_EQ(cls + int(tag), 0);
    EXPECT_EQ(ber_read_null(rd.r, -1), BER_OK);
    EXPECT_EQ(ber_read_null(rd.r, -1), BER_TRUNCATED);
  }
  const struct {
    const char *octets;
    int status;
  } skips[] = {
      // Nested indefinite elements are skipped to their own end.
      {"61 80 62 80 05 00 00 00 05 00 00 00", BER_OK},
      // Any element of tag number 0 ends an indefinite element, also one
      // of indefinite length whose own contents run to end-of-contents.
      {"61 80 05 00 20 80 05 00 00 00", BER_OK},
      {"61 80 62 80 A0 80 00 00 05 00 00 00", BER_OK},
      // A definite length past the input.
      {"61 05 05 00", BER_TRUNCATED},
      // A length that would wrap the end offset.
      {"61 88 7F FF FF FF FF FF FF FF", BER_TRUNCATED},
      {"61 89 01 00 00 00 00 00 00 00 00", BER_TRUNCATED},
      // An indefinite primitive.
      {"61 80 05 80 00 00", BER_MISMATCH},
      // Short long-form length octets.
      {"61 82 01", BER_TRUNCATED},
  };
  for (const auto &c : skips) {
    Reader rd(hex(c.octets));
    EXPECT_EQ(ber_skip_element(rd.r), c.status) << c.octets;
  }
  {
    // A child longer than its parent.
    Reader rd(hex("61 03 30 05 05 00 05 00"));
    int64_t end = 0;
    ASSERT_EQ(ber_enter_constructed(rd.r, -1, 1, 1, &end), BER_OK);
    int cls = 0, cons = 0;
    uint32_t tag = 0;
    int64_t inner = 0;
    EXPECT_EQ(ber_read_header(rd.r, end, &cls, &cons, &tag, &inner), BER_MISMATCH);
  }
  {
    // A deep run of indefinite elements is skipped without recursion.
    Bytes b;
    for (int i = 0; i < 100000; ++i) b.insert(b.end(), {0x30, 0x80});
    for (int i = 0; i < 100000; ++i) b.insert(b.end(), {0x00, 0x00});
    Reader rd(b);
    EXPECT_EQ(ber_skip_element(rd.r), BER_OK);
    EXPECT_EQ(rd.pos(), int64_t(b.size()));
  }
  {
    // Skipping to an end behind the position never moves back.
    Reader rd(hex("05 00 05 00"));
    ber_read_null(rd.r, -1);
    ber_read_null(rd.r, -1);
    EXPECT_EQ(ber_skip_to(rd.r, 1), BER_MISMATCH);
  }
}

// A source that counts its calls.
struct CountingSource {
  Source src;
  int calls = 0;
};

int64_t counting_read(void *buf, size_t size, size_t n, void *arg, int *err, int *eof) {
  CountingSource *c = static_cast<CountingSource *>(arg);
  ++c->calls;
  return source_read(buf, size, n, &c->src, err, eof);
}

TEST(BerRead, LimitsFormsAndTheEndOfInput) {
  {
    // A short input delivered with the end flag: the source is never asked
    // again, and every later shortage is truncation.
    CountingSource c{{hex("30 02 05 00 05 00")}};
    BerReader *r = ber_reader_open(&c, counting_read);
    ASSERT_NE(r, nullptr);
    int64_t end = 0;
    ASSERT_EQ(ber_enter_constructed(r, -1, 0, 16, &end), BER_OK);
    EXPECT_EQ(end, 4);
    EXPECT_EQ(ber_read_null(r, end), BER_OK);
    // At the limit every read ends and consumes nothing; a peek sees no
    // further element.
    int cls = 9, cons = 9;
    uint32_t tag = 9;
    int64_t inner = 0, length = 0;
    int32_t iv = 0;
    EXPECT_EQ(ber_read_header(r, end, &cls, &cons, &tag, &inner), BER_END);
    EXPECT_EQ(ber_enter_constructed(r, end, 0, 16, &inner), BER_END);
    EXPECT_EQ(ber_read_null(r, end), BER_END);
    EXPECT_EQ(ber_read_int(r, end, &iv), BER_END);
    EXPECT_EQ(ber_peek_length(r, end, &length), BER_END);
    EXPECT_EQ(ber_peek_tag(r, end, &cls, &tag), BER_OK);
    EXPECT_EQ(cls + int(tag), 0);
    EXPECT_EQ(ber_position(r), 4);
    // A buffered skip target only moves the read position.
    EXPECT_EQ(ber_leave_constructed(r, end), BER_OK);
    EXPECT_EQ(ber_skip_to(r, 5), BER_OK);
    EXPECT_EQ(ber_position(r), 5);
    EXPECT_EQ(r->base_offset, 0);
    EXPECT_EQ(ber_skip_to(r, 40000), BER_TRUNCATED);
    EXPECT_EQ(ber_read_null(r, -1), BER_TRUNCATED);
    EXPECT_EQ(ber_peek_tag(r, -1, &cls, &tag), BER_TRUNCATED);
    EXPECT_EQ(c.calls, 1);
    ber_reader_close(r);
  }
  {
    // A wrong tag or form: a mismatch with the header consumed.
    const struct {
      const char *octets;
      int status;
    } nulls[] = {{"05 00", BER_OK}, {"25 00", BER_MISMATCH}, {"02 00", BER_MISMATCH}};
    for (const auto &c : nulls) {
      Reader rd(hex(c.octets));
      EXPECT_EQ(ber_read_null(rd.r, -1), c.status) << c.octets;
      EXPECT_EQ(rd.pos(), 2) << c.octets;
    }
    Reader rd(hex("62 02 05 00"));
    int64_t end = 0;
    EXPECT_EQ(ber_enter_constructed(rd.r, -1, 1, 1, &end), BER_MISMATCH);
    EXPECT_EQ(end, 4);
    EXPECT_EQ(rd.pos(), 2);
  }
  {
    // An element many blocks long is skipped block by block.
    Bytes b = hex("04 82 4E 20");
    b.resize(b.size() + 20000, 0x55);
    b.insert(b.end(), {0x05, 0x00});
    Reader rd(b);
    EXPECT_EQ(ber_skip_element(rd.r), BER_OK);
    EXPECT_EQ(rd.pos(), 20004);
    EXPECT_EQ(ber_read_null(rd.r, -1), BER_OK);
  }
  {
    // Contents past the input: truncated, the complete header consumed.
    Reader rd(hex("04 05 00 00"));
    int cls = 0, cons = 0;
    uint32_t tag = 0;
    int64_t end = 0;
    EXPECT_EQ(ber_read_header(rd.r, -1, &cls, &cons, &tag, &end), BER_TRUNCATED);
    EXPECT_EQ(rd.pos(), 2);
  }
  {
    // High tag numbers up to 32 bits read back as written.
    const uint32_t tags[] = {30, 31, 127, 128, 16383, 16384, 0x7FFFFFFFu, 0xFFFFFFFFu};
    Bytes b = write_with([&](BerWriter *w) {
      int s = BER_OK;
      for (uint32_t t : tags) {
        if (s == BER_OK) s = ber_write_null_tagged(w, BER_CLASS_CONTEXT, t);
      }
      return s;
    });
    Reader rd(b);
    for (uint32_t t : tags) {
      int cls = 0;
      uint32_t peeked = 0;
      EXPECT_EQ(ber_peek_tag(rd.r, -1, &cls, &peeked), BER_OK);
      EXPECT_EQ(peeked, t);
      EXPECT_EQ(ber_read_null_tagged(rd.r, -1, BER_CLASS_CONTEXT, t), BER_OK) << t;
    }
    EXPECT_EQ(rd.pos(), int64_t(b.size()));
  }
}

TEST(BerRead, TextsAndTheirBuffers) {
  char buf[16];
  const struct {
    const char *octets;
    uint64_t size;
    int status;
    const char *text;
  } cases[] = {
      {"0C 03 61 62 63", 16, BER_OK, "abc"},
      {"0C 03 61 62 63", 3, BER_OVERFLOW, "ab"},
      {"0C 03 61 62 63", 4, BER_OK, "abc"},
      {"2C 80 0C 02 61 62 0C 01 63 00 00", 16, BER_OK, "abc"},
      {"2C 07 0C 02 61 62 0C 01 63", 16, BER_OK, "abc"},
      {"2C 00", 16, BER_OK, ""},
      {"2C 80 00 00", 16, BER_OK, ""},
      {"0C 00", 1, BER_OK, ""},
  };
  for (const auto &c : cases) {
    Reader rd(hex(c.octets));
    EXPECT_EQ(ber_read_string(rd.r, -1, c.size, buf), c.status) << c.octets;
    EXPECT_STREQ(buf, c.text) << c.octets;
    EXPECT_EQ(rd.pos(), int64_t(hex(c.octets).size())) << c.octets;
  }
  {
    Reader rd(hex("63 05 0C 03 61 62 63"));
    EXPECT_EQ(ber_read_string_tagged(rd.r, -1, 1, 3, 16, buf), BER_MISMATCH);
  }
  {
    // Segments nested past the depth a reader follows.
    Bytes b;
    for (int i = 0; i < 40; ++i) b.insert(b.end(), {0x2C, 0x80});
    for (int i = 0; i < 40; ++i) b.insert(b.end(), {0x00, 0x00});
    Reader rd(b);
    EXPECT_EQ(ber_read_string(rd.r, -1, 16, buf), BER_MISMATCH);
  }
  {
    // Texts that find no room come back null and the read succeeds (a pool
    // of size 0 passes the array over); a text cut to the pool is an
    // overflow. Every read ends behind the array.
    const struct {
      const char *octets;
      uint64_t count, size;
      int status;
      std::vector<int> at;  // offset of each text in the pool, -1 for null
      std::vector<const char *> texts;
    } cases[] = {
        {"65 06 0C 02 61 62 0C 00", 2, 4, BER_OK, {0, 3}, {"ab", ""}},
        {"65 80 0C 02 61 62 0C 00 00 00", 2, 3, BER_OK, {0, -1}, {"ab", nullptr}},
        {"65 06 0C 02 61 62 0C 00", 2, 0, BER_OK, {-1, -1}, {nullptr, nullptr}},
        {"65 0C 0C 02 61 62 0C 02 63 64 0C 02 65 66", 3, 5, BER_OVERFLOW, {0, 3, -1},
         {"ab", "c", nullptr}},
        {"65 04 0C 02 61 62", 1, 2, BER_OVERFLOW, {0}, {"a"}},
    };
    for (const auto &c : cases) {
      Reader rd(hex(c.octets));
      char *p[3] = {};
      char pool[8];
      EXPECT_EQ(ber_read_string_array_tagged(rd.r, -1, 1, 5, c.count, p, c.size, pool), c.status)
          << c.octets << " pool " << c.size;
      for (uint64_t i = 0; i < c.count; ++i) {
        EXPECT_EQ(p[i] == nullptr ? -1 : int(p[i] - pool), c.at[i]) << c.octets << " " << i;
        if (p[i] != nullptr && c.texts[i] != nullptr) {
          EXPECT_STREQ(p[i], c.texts[i]);
        }
      }
      EXPECT_EQ(rd.pos(), int64_t(hex(c.octets).size())) << c.octets;
    }
  }
  {
    Reader rd(hex("30 09 0C 01 61 0C 01 62 0C 01 63"));
    char c2[2];
    EXPECT_EQ(ber_read_utf8char_array(rd.r, -1, 2, c2), BER_OK);
    EXPECT_EQ(std::string(c2, 2), "ab");
    EXPECT_EQ(rd.pos(), 11);
  }
}

// Single characters take the first content octet (0 when there is none);
// character arrays take their items within the caller's limit.
TEST(BerRead, CharactersAndCharacterArrays) {
  const struct {
    const char *octets;
    int status;
    char c;
    int64_t pos;
  } singles[] = {
      {"0C 03 61 62 63", BER_OK, 'a', 5},
      {"0C 00", BER_OK, 0, 2},
      {"2C 03 0C 01 61", BER_MISMATCH, '?', 2},
  };
  for (const auto &c : singles) {
    Reader rd(hex(c.octets));
    char v = '?';
    EXPECT_EQ(ber_read_utf8char(rd.r, -1, &v), c.status) << c.octets;
    EXPECT_EQ(v, c.c) << c.octets;
    EXPECT_EQ(rd.pos(), c.pos) << c.octets;
  }
  const struct {
    const char *octets;
    int64_t limit;
    uint64_t count;
    int status;
    const char *chars;
  } arrays[] = {
      {"30 06 0C 01 61 0C 01 62", 8, 3, BER_SHORT, "ab"},
      {"30 80 0C 01 61 0C 01 62 00 00", -1, 3, BER_MISMATCH, "ab"},
      {"30 06 0C 01 61 0C 01 62", -1, 0, BER_OK, ""},
  };
  for (const auto &c : arrays) {
    Reader rd(hex(c.octets));
    char v[4] = {};
    EXPECT_EQ(ber_read_utf8char_array(rd.r, c.limit, c.count, v), c.status) << c.octets;
    EXPECT_STREQ(v, c.chars) << c.octets;
    if (c.status == BER_OK) {
      EXPECT_EQ(rd.pos(), int64_t(hex(c.octets).size())) << c.octets;
    }
  }
}

TEST(BerRead, BooleansAndRealArrays) {
  {
    Reader rd(hex("01 01 80 01 01 00 02 01 01"));
    int64_t v = 5;
    EXPECT_EQ(ber_read_long_bool(rd.r, -1, &v), BER_OK);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(ber_read_long_bool(rd.r, -1, &v), BER_OK);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(ber_read_long_bool(rd.r, -1, &v), BER_MISMATCH);
  }
  {
    // A refused REAL in an array leaves its slot, the later items are read,
    // and the array reports the overflow from behind its end.
    Reader rd(hex("30 0D 09 03 80 00 01 09 01 44 09 03 80 00 03"));
    double d[3] = {0, 7, 0};
    EXPECT_EQ(ber_read_double_array(rd.r, -1, 3, d), BER_OVERFLOW);
    EXPECT_EQ(d[0], 1.0);
    EXPECT_EQ(d[1], 7.0);
    EXPECT_EQ(d[2], 3.0);
    EXPECT_EQ(rd.pos(), 15);
  }
}

}  // namespace
