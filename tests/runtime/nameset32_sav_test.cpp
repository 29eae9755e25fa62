// Name sets packed for in-memory compression, and written to and read from
// model files: the SAV name-set element and the legacy name-set record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/fileio/asn1.h"
#include "zelvo/fileio/nameset32_sav.h"
#include "zelvo/fileio/savread.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/lpcomp.h"
#include "zelvo/simplex/nameset32.h"

namespace {

using Names = std::vector<std::string>;

// Copies every name into a std::string, so the result can still be compared after the set changes.
// A std::string cannot be built from a null pointer, so use this only on sets without null names.
Names names_of(const NameSet *s) {
  Names v;
  for (int32_t i = 0; i < nameset_count(s); ++i) v.emplace_back(nameset_getname(s, i));
  return v;
}

class NameSetFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    handle = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    env = api_inner_env(handle);
  }
  void TearDown() override { ZLVcloseZELVO(&handle); }
  // Starts with room for 4 names and 16 bytes, so longer lists go through growth, and with a hash
  // table. The pointers in p are borrowed from names and end with this call. An empty list passes
  // a count of 0, where p.data() may be null.
  NameSet *make(const Names &names) {
    int st = 0;
    NameSet *s = nameset_create(env->allocator, 4, 16, 'x', 1, &st);
    std::vector<const char *> p;
    for (const auto &n : names) p.push_back(n.c_str());
    EXPECT_EQ(nameset_add(env->allocator, s, int32_t(p.size()), p.data()), 0);
    return s;
  }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
};

TEST_F(NameSetFiles, PackedNamesUnpackEqual) {
  Names names;
  // The remainder leaves 37 distinct texts among 400 names: "constraint_0" stands at indexes 0,
  // 37, 74 and so on. The names are compared by index below, so repeated texts do not matter.
  for (int i = 0; i < 400; ++i) names.push_back("constraint_" + std::to_string(i % 37));
  NameSet *s = make(names);
  nameset_delete(env->allocator, s, 5);  // a hole: the set is no longer compact
  names.erase(names.begin() + 5);
  ASSERT_EQ(nameset_pack(env, s, nullptr), 0);
  // Packing drops the hash table, and the store is unreadable as text until nameset_unpack has
  // run, so no name may be read in between.
  EXPECT_EQ(s->table, nullptr);
  nameset_unpack(env, s);
  EXPECT_EQ(names_of(s), names);
  nameset_free(env->allocator, &s);
  // Through the LP compression of a problem, which takes the name stores.
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(handle, &st, "p");
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("netlib/25fv47.mps.gz").c_str(),
                            nullptr),
            0);
  // Taken before the compression, because the name stores are handed to rec and the names cannot
  // be read until lpcomp_decompress.
  const Names cols = names_of(lp->lpdata->colnames), rows = names_of(lp->lpdata->rownames);
  LpCompression rec;
  lpcomp_init(&rec);
  lpcomp_compress(env, lp, &rec);
  EXPECT_EQ(rec.names_packed[0], 1);
  EXPECT_EQ(rec.names_packed[1], 1);
  bool store_taken = false;
  // A slot holds the address of the pointer field, not the pointer itself, so the search compares
  // against the address of the store member.
  for (int32_t k = 0; k < rec.count; ++k)
    store_taken |= rec.slot[k] == reinterpret_cast<void **>(&lp->lpdata->colnames->store);
  EXPECT_TRUE(store_taken);
  ASSERT_EQ(lpcomp_decompress(env, lp, &rec), 0);
  EXPECT_EQ(names_of(lp->lpdata->colnames), cols);
  EXPECT_EQ(names_of(lp->lpdata->rownames), rows);
  // Finding index 17 shows that lookups work again after decompression, not just access by index.
  EXPECT_EQ(nameset_find(lp->lpdata->colnames, cols[17].c_str()), 17);
  ZLVfreeprob(handle, &lp);
}

// Byte buffer that serves as the file for both directions: sink_write appends at the end,
// sink_read moves pos forward. Setting pos back to 0 lets the same bytes be read again.
struct Sink {
  std::vector<unsigned char> bytes;
  size_t pos = 0;
};
// Ignores the element size and takes n as a number of bytes, which is right only for elements of
// size 1. The status argument is left alone, so a write never reports failure.
void sink_write(const void *d, size_t, size_t n, void *arg, int *) {
  auto *s = static_cast<Sink *>(arg);
  s->bytes.insert(s->bytes.end(), static_cast<const unsigned char *>(d),
                  static_cast<const unsigned char *>(d) + n);
}
int sink_flush(void *) { return 0; }
// Returns fewer than n bytes near the end, and sets *eof along with the last byte rather than on
// the following call: with 10 bytes left and n = 10, one call delivers all ten and sets it.
int64_t sink_read(void *buf, size_t, size_t n, void *arg, int *, int *eof) {
  auto *s = static_cast<Sink *>(arg);
  const size_t k = std::min(n, s->bytes.size() - s->pos);
  std::memcpy(buf, s->bytes.data() + s->pos, k);
  s->pos += k;
  if (s->pos == s->bytes.size()) *eof = 1;
  return int64_t(k);
}

TEST_F(NameSetFiles, SavSectionReadsBackCompact) {
  // One empty set and one that gets a hole at index 1. nameset_add turns the empty third name into
  // a default name, so the result is compared with names_of(s) and not with this list.
  for (const Names &names : {Names{}, Names{"alpha", "b", "", "gamma"}}) {
    NameSet *s = make(names);
    if (!names.empty()) nameset_delete(env->allocator, s, 1);
    nameset_setnamegrow(s, 7);
    Sink sink;
    BerWriter *b = ber_writer_open(&sink, sink_write, sink_flush);
    SavWriter w{};
    w.ber = b;
    ASSERT_EQ(nameset_write(&w, s), 0);
    // The writer has to be closed before reading starts: sink_read signals the end as soon as pos
    // reaches the bytes present, so a part written later would be cut off.
    ASSERT_EQ(ber_writer_close(b), BER_OK);
    BerReader *r = ber_reader_open(&sink, sink_read);
    SavReader rd{};
    rd.ber = r;
    rd.env = env;
    NameSet *back = nullptr;
    ASSERT_EQ(nameset_read(&rd, &back), 0);
    ber_reader_close(r);
    EXPECT_EQ(names_of(back), names_of(s));
    EXPECT_EQ(back->compact, 1);
    // The capacity read back is the name count but at least 1: three names remain after the
    // deletion, so 3 there, and 1 for the empty set.
    EXPECT_EQ(back->name_cap, std::max(nameset_count(s), 1));
    EXPECT_EQ(back->name_grow, 7);
    EXPECT_EQ(back->prefix, 'x');
    EXPECT_EQ(back->used, std::max<int64_t>(s->used, 0));
    nameset_free(env->allocator, &back);
    nameset_free(env->allocator, &s);
  }
}

// A name list under a caller's tag: a name of 200 bytes takes a long-form
// length, and the list reads back packed into a store of the size written.
TEST_F(NameSetFiles, NameListLayoutAndLongNames) {
  const std::string longname(200, 'n');
  char a[] = "a";
  std::string l = longname;
  char *names[] = {a, l.data()};
  Sink sink;
  BerWriter *b = ber_writer_open(&sink, sink_write, sink_flush);
  SavWriter w{};
  w.ber = b;
  ASSERT_EQ(nameset_write_names(&w, 2, names, 300, nullptr, 23), 0);
  ASSERT_EQ(ber_writer_close(b), BER_OK);
  const std::vector<unsigned char> &o = sink.bytes;
  ASSERT_GT(o.size(), 2u);
  EXPECT_EQ(o[0], 0x60 | 23);  // [APPLICATION 23], constructed
  // The SEQUENCE of this small list is back-patched to its definite length.
  const unsigned char seq[] = {0x30, 0x81, 206, 0x0C, 0x01, 'a', 0x0C, 0x81, 200, 'n'};
  // 206 is 3 bytes for "a" (tag, length, text) plus 203 for the long name (tag, two length bytes,
  // 200 characters). Lengths above 127 need the 0x81 prefix; 0x0C is the tag of a UTF8String.
  EXPECT_NE(std::search(o.begin(), o.end(), std::begin(seq), std::end(seq)), o.end());
  for (const int tag : {23, 19}) {
    sink.pos = 0;
    BerReader *r = ber_reader_open(&sink, sink_read);
    SavReader rd{};
    rd.ber = r;
    rd.env = env;
    // The value -7 cannot come from a successful read, so it shows below whether an output was
    // written.
    int32_t count = -7;
    char **back = nullptr;
    char *store = nullptr;
    int64_t size = -7;
    const int st = nameset_read_names(&rd, &count, &back, &size, &store, tag);
    ber_reader_close(r);
    if (tag == 23) {
      ASSERT_EQ(st, 0);
      ASSERT_EQ(count, 2);
      // The size is the 300 passed to the writer, not the 203 bytes that the two names need with
      // their terminators.
      EXPECT_EQ(size, 300);
      EXPECT_STREQ(back[0], "a");
      EXPECT_EQ(back[0], store);
      EXPECT_EQ(back[1], store + 2);
      EXPECT_EQ(std::string(back[1]), longname);
    } else {
      // Another tag fails and leaves the outputs as they were.
      EXPECT_NE(st, 0);
      EXPECT_EQ(count, -7);
      EXPECT_EQ(size, -7);
      EXPECT_EQ(back, nullptr);
    }
    zlvsys_free(env->allocator, &back);
    zlvsys_free(env->allocator, &store);
  }
}

// A legacy name-set record, little-endian.
std::vector<unsigned char> legacy_record(const std::vector<int32_t> &offsets,
                                         const std::string &store, int32_t compact = 1) {
  std::vector<unsigned char> b;
  auto i32 = [&](int32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<unsigned char>(uint32_t(v) >> (8 * k)));
  };
  // Nine integers, the offsets, then the store bytes: two offsets and a 6-byte store give 36 + 8 +
  // 6 = 50 bytes. The leading 1 marks a set as present; with 0 there the reader returns a null
  // set.
  for (int32_t v : std::vector<int32_t>{1, compact, 10, 100, int32_t(offsets.size()),
                                        int32_t(store.size()), 'q', 1, 0})
    i32(v);
  for (int32_t o : offsets) i32(o);
  b.insert(b.end(), store.begin(), store.end());
  return b;
}

TEST_F(NameSetFiles, LegacyRecordNotPresent) {
  const unsigned char bytes[] = {0, 0, 0, 0, 0xAB};
  ZLVFILE *f = nullptr;
  ASSERT_EQ(zlvio_open_stream(env->allocator, nullptr, nullptr, bytes, nullptr, nullptr, nullptr,
                              "rb", nullptr, sizeof(bytes), nullptr, "no_encoding",
                              ZLVIO_COMPRESS_NONE, &f),
            0);
  // No converter is given, since the record ends at its leading zero and no name text is reached.
  LegacySavReader lr{f, 0, nullptr};
  NameSet *s = reinterpret_cast<NameSet *>(&lr);  // overwritten with null
  EXPECT_EQ(nameset_read_plain(env, &lr, &s), 0);
  EXPECT_EQ(s, nullptr);
  zlvio_close_stream(env->allocator, 0, &f);
}

TEST_F(NameSetFiles, LegacyRecord) {
  // Offsets index the store, so {3, 0} makes the text at byte 3 name 0 and "ab" name 1. The
  // failing rows have an offset of 9 in a 5-byte store, and a store whose last name lacks its
  // terminator. Store lengths are explicit because the texts contain null bytes.
  const struct {
    std::vector<int32_t> offsets;
    std::string store;
    int status;
    Names names;
    int32_t compact;
  } cases[] = {
      {{3, 0}, std::string("ab\0c\xE9\0", 6), 0, {"c\xC3\xA9", "ab"}, 1},
      {{3, 0}, std::string("ab\0c\xE9\0", 6), 0, {"c\xC3\xA9", "ab"}, 0},
      {{0, 9}, std::string("ab\0c\0", 5), 1564, {}, 1},
      {{0}, std::string("abc", 3), 1564, {}, 1},
  };
  for (const auto &c : cases) {
    ZLVFILE *f = nullptr;
    const auto bytes = legacy_record(c.offsets, c.store, c.compact);
    ASSERT_EQ(zlvio_open_stream(env->allocator, nullptr, nullptr, bytes.data(), nullptr, nullptr,
                                nullptr, "rb", nullptr, bytes.size(), nullptr, "no_encoding",
                                ZLVIO_COMPRESS_NONE, &f),
              0);
    LegacySavReader lr{f, 0, nullptr};
    ASSERT_EQ(zlvicu_open("ISO-8859-1", &lr.converter), 0);
    NameSet *s = nullptr;
    EXPECT_EQ(nameset_read_plain(env, &lr, &s), c.status);
    if (c.status == 0) {
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(names_of(s), c.names);
      EXPECT_EQ(s->prefix, 'q');
      // The single byte E9 becomes C3 A9 in UTF-8, so the 6 bytes of the record grow to 7: 4 for
      // name 0 and 3 for "ab", terminators included.
      EXPECT_EQ(s->used, 7);  // packed in index order, UTF-8
      // The record's compact flag is kept; every byte read counts as waste.
      EXPECT_EQ(s->compact, c.compact);
      EXPECT_EQ(s->waste, 7);
    } else {
      EXPECT_EQ(s, nullptr);
    }
    nameset_free(env->allocator, &s);
    zlvicu_close(lr.converter);
    zlvio_close_stream(env->allocator, 0, &f);
  }
}

}  // namespace
