#include "zelvo/runtime/compress.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/failalloc.h"
#include "support/support.h"
#include "zelvo/env/env.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes words(std::initializer_list<uint32_t> ws) {
  Bytes b(ws.size() * 4);
  size_t i = 0;
  for (uint32_t w : ws) std::memcpy(b.data() + 4 * i++, &w, 4);
  return b;
}

// Compressed bytes, or an empty vector when the data did not get smaller.
Bytes encode(const Bytes &in, ZLVENV *env = nullptr) {
  Bytes out(in.size() + 1);
  int64_t a = -7;
  compress_encode(env, static_cast<int64_t>(in.size()), in.data(), &a, out.data());
  if (a == static_cast<int64_t>(in.size()) + 1) return {};
  EXPECT_LT(a, static_cast<int64_t>(in.size()));
  out.resize(static_cast<size_t>(a));
  return out;
}

void expect_round_trip(const Bytes &in) {
  Bytes c = encode(in);
  if (c.empty()) return;
  Bytes back(in.size() + 16, 0xEE);
  ASSERT_EQ(compress_decode(c.size(), c.data(), in.size(), back.data()), 0);
  EXPECT_TRUE(std::equal(in.begin(), in.end(), back.begin())) << "length " << in.size();
  for (size_t i = in.size(); i < back.size(); ++i) ASSERT_EQ(back[i], 0xEE);
}

TEST(Compress, TooShortOrIncompressible) {
  for (size_t n : {0, 1, 3}) {
    Bytes in(n, 0);
    Bytes out(n + 1);
    int64_t a = 0;
    compress_encode(nullptr, n, in.data(), &a, out.data());
    EXPECT_EQ(a, static_cast<int64_t>(n) + 1);
  }
  // Eight distinct words and one copy: the padded second group makes the
  // output as long as the input.
  Bytes in = words({1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_TRUE(encode(in).empty());
  std::mt19937 rng(5);
  Bytes noise(1000);
  for (auto &b : noise) b = static_cast<uint8_t>(rng());
  EXPECT_TRUE(encode(noise).empty());
}

TEST(Compress, ExactEncodings) {
  // 1,024 zero words: three runs of 270 and one of 214, padded.
  Bytes zeros(4096, 0);
  Bytes expect = {0x0F, 0xFF, 0xFF, 255, 0xFF, 0xFF, 255, 0xFF, 0xFF, 255, 0xFF, 0xFF, 199};
  expect.resize(29, 0);
  EXPECT_EQ(encode(zeros), expect);

  // Eight literals, then four copies of them as matches of 8 words, code 7.
  Bytes rep = words({1, 2, 3, 4, 5, 6, 7, 8});
  Bytes eight = rep;
  for (int i = 0; i < 4; ++i) rep.insert(rep.end(), eight.begin(), eight.end());
  Bytes c = encode(rep);
  ASSERT_EQ(c.size(), 58u);
  EXPECT_EQ(c[0], 0x00);
  EXPECT_TRUE(std::equal(eight.begin(), eight.end(), c.begin() + 1));
  EXPECT_EQ(c[33], 0x0F);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c[34 + 2 * i], 0x70);
    EXPECT_EQ(c[35 + 2 * i], 0x07);
  }

  // A one-word match and a zero run among literals.
  Bytes mixed = words({11, 22, 33, 11, 44, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Bytes want = {0x28};
  Bytes lits = words({11, 22, 33});
  want.insert(want.end(), lits.begin(), lits.end());
  want.insert(want.end(), {0x00, 0x02});
  Bytes w44 = words({44});
  want.insert(want.end(), w44.begin(), w44.end());
  want.insert(want.end(), {0x9F, 0xFF});
  want.resize(want.size() + 8, 0);
  EXPECT_EQ(encode(mixed), want);
}

TEST(Compress, RoundTripsEveryLengthAndTail) {
  std::mt19937 rng(11);
  for (size_t n = 4; n <= 200; ++n) {
    Bytes in(n);
    // Small alphabet of words, zero runs and repeats: compressible.
    for (size_t i = 0; i < n; ++i) in[i] = (i / 4) % 5 == 0 ? 0 : static_cast<uint8_t>(rng() % 3);
    expect_round_trip(in);
  }
  // Long matches (270 words), the window edge (4,096 words) and long zero
  // runs in one input.
  Bytes big;
  for (int block = 0; block < 40; ++block) {
    for (int i = 0; i < 700; ++i) {
      uint32_t w = block % 3 == 0 ? 0 : static_cast<uint32_t>((i * 2654435761u) >> (block % 7));
      uint8_t b[4];
      std::memcpy(b, &w, 4);
      big.insert(big.end(), b, b + 4);
    }
  }
  big.push_back(9);
  big.push_back(8);
  ASSERT_FALSE(encode(big).empty());
  expect_round_trip(big);
}

Bytes read_gz(const std::string &path) {
  Bytes out;
  gzFile f = gzopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  uint8_t buf[65536];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  gzclose(f);
  return out;
}

TEST(Compress, RoundTripsModelData) {
  Bytes text = read_gz(zelvo_test::data_path("netlib/afiro.mps.gz"));
  ASSERT_FALSE(text.empty());
  expect_round_trip(text);
  // The same model's numbers as an array of doubles.
  std::vector<double> values;
  for (size_t i = 0; i + 8 <= text.size(); i += 8) values.push_back(static_cast<double>(text[i] % 7));
  Bytes raw(values.size() * 8);
  std::memcpy(raw.data(), values.data(), raw.size());
  ASSERT_FALSE(encode(raw).empty());
  expect_round_trip(raw);
}

TEST(Compress, CorruptInputIsRejectedWithinBounds) {
  Bytes in;
  for (int i = 0; i < 3000; ++i) in.push_back(static_cast<uint8_t>(i % 17 == 0 ? i : 0));
  in.push_back(1);
  Bytes c = encode(in);
  ASSERT_FALSE(c.empty());
  const size_t guard = 64;
  // Truncated: the words run short (only padding may go missing unnoticed).
  for (size_t a = 0; a < c.size(); ++a) {
    Bytes out(in.size() + guard, 0xEE);
    int rc = compress_decode(a, c.data(), in.size(), out.data());
    if (a + 4 * 7 + 1 < c.size()) {
      EXPECT_EQ(rc, 1003) << a;
    }
    for (size_t i = in.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE);
  }
  // Random damage: an error or some output, never a write past the end.
  std::mt19937 rng(3);
  for (int trial = 0; trial < 500; ++trial) {
    Bytes bad = c;
    for (int k = 0; k < 3; ++k) bad[rng() % bad.size()] = static_cast<uint8_t>(rng());
    Bytes out(in.size() + guard, 0xEE);
    int rc = compress_decode(bad.size(), bad.data(), in.size(), out.data());
    EXPECT_TRUE(rc == 0 || rc == 1003);
    for (size_t i = in.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE);
  }
  // A match reaching back before the start.
  Bytes early = {0x01, 0x00, 0x05};
  early.resize(1 + 2 + 28, 0);
  Bytes out(64, 0);
  EXPECT_EQ(compress_decode(early.size(), early.data(), 32, out.data()), 1003);
}

TEST(Compress, OutOfMemoryLeavesDataUncompressed) {
  zelvo_test::FailAllocator fa(1);
  auto env = std::make_unique<ZLVENV>();
  env->allocator = fa.get();
  Bytes zeros(4096, 0);
  for (int64_t k : {1, 2}) {
    fa.set_fail_at(fa.requests() + 1 + (k - 1));
    Bytes out(zeros.size());
    int64_t a = 0;
    compress_encode(env.get(), zeros.size(), zeros.data(), &a, out.data());
    EXPECT_EQ(a, 4097);
    EXPECT_EQ(fa.live(), 0);
  }
  fa.set_fail_at(0);
  Bytes c = encode(zeros, env.get());
  EXPECT_EQ(c.size(), 29u);
  EXPECT_EQ(fa.live(), 0);
}

}  // namespace
