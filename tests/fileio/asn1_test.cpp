// The SAV record layer: composite elements with absent parts, the
// next-element test, unread data on leaving, and status mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/env/env.h"
#include "zelvo/fileio/asn1.h"
#include "zelvo/fileio/constraints_sav.h"
#include "zelvo/fileio/mipivar_sav.h"
#include "zelvo/fileio/nameset32_sav.h"
#include "zelvo/fileio/savwrite.h"
#include "zelvo/fileio/mipsavwr.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/constraints.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// One in-memory stream serves both directions: writing appends to `bytes`, reading advances `pos`.
// Since `pos` moves only on reads, a buffer just written can be read from its start without
// rewinding.
struct Buffer {
  std::vector<unsigned char> bytes;
  size_t pos = 0;
};
// The writer's output callback. Output is only ever appended, so a length field can no longer be
// patched once its bytes have arrived here.
void put(const void *d, size_t, size_t n, void *arg, int *) {
  auto *b = static_cast<Buffer *>(arg);
  b->bytes.insert(b->bytes.end(), static_cast<const unsigned char *>(d),
                  static_cast<const unsigned char *>(d) + n);
}
int flush(void *) { return 0; }
// The reader's input callback, which may return fewer bytes than asked. End of input is raised in
// the same call that hands out the last byte, not on a later empty read: with 5 bytes left and n =
// 16 it copies 5, returns 5 and sets *eof.
int64_t get(void *buf, size_t, size_t n, void *arg, int *, int *eof) {
  auto *b = static_cast<Buffer *>(arg);
  const size_t k = std::min(n, b->bytes.size() - b->pos);
  std::memcpy(buf, b->bytes.data() + b->pos, k);
  b->pos += k;
  if (b->pos == b->bytes.size()) *eof = 1;
  return int64_t(k);
}

// Fixture that owns one environment, one buffer and one reader. Most tests call write() once and
// then read through `r`, already positioned inside [APPLICATION 1]; tests needing another layout
// fill `buf` and open `r` themselves.
class RecordLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    handle = ZLVopenZELVO(&st);
    env = api_inner_env(handle);
  }
  // The reader goes first because it still refers to the environment. A test that never opened `r`
  // leaves r.ber null, hence the check.
  void TearDown() override {
    if (r.ber != nullptr) ber_reader_close(r.ber);
    ZLVcloseZELVO(&handle);
  }
  // Writes inside one [APPLICATION 1] element, then opens a reader inside it.
  void write(const std::function<void(SavWriter *)> &f) {
    // Zeroing the writer starts its nesting depth at 0; each begin must then be matched by an end
    // with the same tag.
    SavWriter w{};
    w.ber = ber_writer_open(&buf, put, flush);
    asn1_begin_element(&w, 1);
    f(&w);
    asn1_end_element(&w, 1);
    // The writer has to be closed before the reader opens, because it may still hold bytes back in
    // order to patch element lengths. gtest's fatal assertions need a function returning void,
    // which is why write() reports nothing to its caller.
    ASSERT_EQ(ber_writer_close(w.ber), BER_OK);
    r.ber = ber_reader_open(&buf, get);
    r.env = env;
    ASSERT_EQ(asn1_enter_section(&r, 1), 0);
  }
  // Releases a block that a reader allocated from the environment. zlvsys_free gets the address of
  // the local parameter, so the caller's own pointer keeps its old value and must not be used
  // again.
  void free_block(void *p) { zlvsys_free(env->allocator, &p); }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  Buffer buf;
  SavReader r{};
};

TEST_F(RecordLayer, TextsAndAbsentParts) {
  write([](SavWriter *w) {
    // An empty text and a null text are different records: the first reads back as an allocated
    // "", the second as a null pointer.
    asn1_write_string(w, "");
    asn1_write_string(w, nullptr);
    // A count of 3 with both arrays null is stored as an absent vector, and the reader reports 0
    // entries rather than 3.
    asn1_write_sparse_vector(w, 3, nullptr, nullptr);
    const int32_t cs[] = {1, 2};
    // Here the count is 0 although the array pointer is not null; the status array still reads
    // back as null, so a part counts as absent through either its count or its pointer.
    asn1_write_basis(w, 0, cs, 0, nullptr);
    const int64_t beg[] = {0};
    const int32_t ind[] = {4};
    const double val[] = {2.5}, rhs[] = {7};
    asn1_write_row_block(w, 1, 1, beg, ind, val, "G", rhs);
  });
  char *t = nullptr;
  ASSERT_EQ(asn1_read_string(&r, &t), 0);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t, "");
  free_block(t);
  ASSERT_EQ(asn1_read_string(&r, &t), 0);
  EXPECT_EQ(t, nullptr);
  // Starting at 9 makes the later check for 0 prove that the reader itself stored the count.
  int32_t n = 9;
  int32_t *i = nullptr;
  double *v = nullptr;
  ASSERT_EQ(asn1_read_sparse_vector(&r, &n, &i, &v), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(i, nullptr);
  int32_t nc = 0, nr = 0, *cs = nullptr, *rs = nullptr;
  ASSERT_EQ(asn1_read_basis(&r, &nc, &cs, &nr, &rs), 0);
  EXPECT_EQ(cs, nullptr);
  EXPECT_EQ(rs, nullptr);
  int32_t rows = 0;
  int64_t nz = 0, *beg = nullptr;
  int32_t *ind = nullptr;
  double *val = nullptr, *rhs = nullptr;
  char *sense = nullptr;
  ASSERT_EQ(asn1_read_row_block(&r, &rows, &nz, &beg, &ind, &val, &sense, &rhs), 0);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(ind[0], 4);
  EXPECT_EQ(sense[0], 'G');
  EXPECT_EQ(rhs[0], 7);
  // The arrays of the row block belong to the caller once the read succeeds, and each is a
  // separate allocation to be freed on its own.
  for (void *p : {static_cast<void *>(beg), static_cast<void *>(ind), static_cast<void *>(val),
                  static_cast<void *>(sense), static_cast<void *>(rhs)})
    free_block(p);
  // Every element written has been read by now, so leaving finds nothing to skip and extra_data
  // stays 0.
  EXPECT_EQ(asn1_leave_section(&r, 1), 0);
  EXPECT_EQ(r.extra_data, 0);
}

TEST_F(RecordLayer, ExpectLeaveAndWidths) {
  write([](SavWriter *w) {
    asn1_write_double(w, 1.5);
    // The same value is written twice because the failed 32-bit read below uses up the first copy;
    // the 64-bit read then takes the second.
    asn1_write_int64(w, int64_t{1} << 40);
    asn1_write_int64(w, int64_t{1} << 40);
    asn1_begin_element(w, 9);
    asn1_write_int(w, 1);
    asn1_write_int(w, 2);
    asn1_end_element(w, 9);
  });
  int32_t flag = 0;
  // The test only looks at the next element and does not consume it, which is why the REAL can
  // still be read afterwards. It answers through `flag`; its return value stays 0 whether or not
  // the tag matches.
  ASSERT_EQ(asn1_expect_int(&r, 9, &flag), 0);
  EXPECT_EQ(flag, 1);  // a universal REAL has tag number 9
  double d = 0;
  ASSERT_EQ(asn1_read_double(&r, &d), 0);
  int32_t small = 0;
  // 2^40 does not fit in an int32_t, so the read returns 1564 instead of a truncated number. The
  // reader has still moved past the element.
  EXPECT_EQ(asn1_read_int(&r, &small), 1564);
  int64_t big = 0;
  ASSERT_EQ(asn1_read_int64(&r, &big), 0);
  EXPECT_EQ(big, int64_t{1} << 40);
  ASSERT_EQ(asn1_expect_int(&r, 9, &flag), 0);
  EXPECT_EQ(flag, 1);  // and so does [APPLICATION 9]
  ASSERT_EQ(asn1_enter_section(&r, 9), 0);
  ASSERT_EQ(asn1_read_int(&r, &small), 0);
  // Leaving with data unread is not an error: the status is 0, the rest of the element is skipped,
  // and only extra_data records it.
  ASSERT_EQ(asn1_leave_section(&r, 9), 0);
  EXPECT_EQ(r.extra_data, 1);  // the second INTEGER was not read
  // Running out of elements is an ordinary "no" for the test, with status 0, whereas an actual
  // read at the same place returns 1561.
  ASSERT_EQ(asn1_expect_int(&r, 9, &flag), 0);
  EXPECT_EQ(flag, 0);  // at the end of the element
  EXPECT_EQ(asn1_read_int(&r, &small), 1561);
}

// A text list read with a smaller count passes the rest over.
TEST_F(RecordLayer, TextListItemsBeyondTheCountArePassedOver) {
  write([](SavWriter *w) {
    const char *t[] = {"ab", "c"};
    asn1_write_string_array(w, 2, t);
    asn1_write_int(w, 5);
  });
  // The caller supplies both the pointer array and the 8 characters of storage, so there is
  // nothing to free. "ab" needs 3 of them with its terminator.
  char pool[8];
  char *texts[1] = {nullptr};
  ASSERT_EQ(asn1_read_string_array(&r, 1, texts, 8, pool), 0);
  EXPECT_STREQ(texts[0], "ab");
  int32_t v = 0;
  // Reading 5 shows that the reader stands after the whole list and not at the second text "c".
  ASSERT_EQ(asn1_read_int(&r, &v), 0);
  EXPECT_EQ(v, 5);
}

// Entering takes no limit: the header after the parent's end is still
// entered, and reads inside it stay within its own end.
TEST_F(RecordLayer, EnterTakesNoLimit) {
  // write() produces a single outer element, while this test needs two siblings at the top level,
  // so it drives the writer directly.
  SavWriter w{};
  w.ber = ber_writer_open(&buf, put, flush);
  ASSERT_EQ(asn1_begin_element(&w, 1), 0);
  ASSERT_EQ(asn1_write_int(&w, 7), 0);
  ASSERT_EQ(asn1_end_element(&w, 1), 0);
  ASSERT_EQ(asn1_begin_element(&w, 3), 0);
  ASSERT_EQ(asn1_write_int(&w, 8), 0);
  ASSERT_EQ(asn1_end_element(&w, 3), 0);
  // Both elements are closed, so the depth is back where it started.
  ASSERT_EQ(w.depth, 0);
  ASSERT_EQ(ber_writer_close(w.ber), BER_OK);
  r.ber = ber_reader_open(&buf, get);
  r.env = env;
  ASSERT_EQ(asn1_enter_section(&r, 1), 0);
  int32_t v = 0;
  ASSERT_EQ(asn1_read_int(&r, &v), 0);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(asn1_read_int(&r, &v), 1561);  // at the element's end
  // Section 1 has not been left, so entering section 3 stacks on top of it and the depth becomes
  // 2, although the two elements are siblings in the data.
  ASSERT_EQ(asn1_enter_section(&r, 3), 0);
  EXPECT_EQ(r.depth, 2);
  ASSERT_EQ(asn1_read_int(&r, &v), 0);
  EXPECT_EQ(v, 8);
  // The end that applies is now that of section 3, the innermost one entered.
  EXPECT_EQ(asn1_read_int(&r, &v), 1561);
}


// Leaving an element over trailing octets that do not read as a header
// passes them over and reports them as unread data.
TEST_F(RecordLayer, LeavePassesOverAnUnreadableTail) {
  // The octets are supplied directly rather than through write(), so both sections are entered by
  // hand.
  buf.bytes = {0x61, 0x06, 0x63, 0x04, 0x02, 0x01, 0x07, 0xAA};
  r.ber = ber_reader_open(&buf, get);
  r.env = env;
  ASSERT_EQ(asn1_enter_section(&r, 1), 0);
  ASSERT_EQ(asn1_enter_section(&r, 3), 0);
  int32_t v = 0;
  ASSERT_EQ(asn1_read_int(&r, &v), 0);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(asn1_leave_section(&r, 3), 0);
  EXPECT_EQ(r.extra_data, 1);
  // The outer section can still be left normally, so skipping the tail put the reader back at a
  // usable position.
  EXPECT_EQ(asn1_leave_section(&r, 1), 0);
}

// A composite reader that finds another element leaves its counts at 0.
TEST_F(RecordLayer, CompositeNotFoundLeavesZeroCounts) {
  // Each wrapper gives one composite reader a common shape: the status is returned and the count
  // goes to *c. If a checked array pointer is not null the wrapper returns -1, which can never
  // equal the expected 1561, so a single comparison covers status and pointers.
  const std::vector<std::function<int(SavReader *, int64_t *)>> readers = {
      [](SavReader *q, int64_t *c) {
        int32_t n = 0, *i = nullptr;
        double *v = nullptr;
        const int s = asn1_read_sparse_vector(q, &n, &i, &v);
        *c = n;
        return i == nullptr && v == nullptr ? s : -1;
      },
      [](SavReader *q, int64_t *c) {
        int32_t *a = nullptr, *b = nullptr;
        double *v = nullptr;
        // The count is passed straight through, so the 9 the caller put there must be overwritten
        // by the reader itself.
        const int s = asn1_read_sparse_matrix(q, c, &a, &b, &v);
        return a == nullptr && b == nullptr && v == nullptr ? s : -1;
      },
      [](SavReader *q, int64_t *c) {
        int32_t nc = 0, nr = 0, *cs = nullptr, *rs = nullptr;
        const int s = asn1_read_basis(q, &nc, &cs, &nr, &rs);
        *c = nc != 0 ? nc : nr;
        return cs == nullptr && rs == nullptr ? s : -1;
      },
      [](SavReader *q, int64_t *c) {
        int32_t m = 0, *ind = nullptr;
        int64_t *beg = nullptr;
        double *val = nullptr, *rhs = nullptr;
        char *sense = nullptr;
        // Two counts are folded into one: *c receives the nonzero count, and a row count other
        // than 0 replaces it, so *c ends at 0 only when both are 0.
        const int s = asn1_read_row_block(q, &m, c, &beg, &ind, &val, &sense, &rhs);
        if (m != 0) *c = m;
        return beg == nullptr && ind == nullptr ? s : -1;
      },
  };
  for (size_t k = 0; k < readers.size(); ++k) {
    // A new buffer and reader for each round keep what one composite reader consumed from
    // affecting the next. They are locals, so TearDown does not know this reader and it is closed
    // at the end of the round.
    Buffer in;
    in.bytes = {0x61, 0x03, 0x02, 0x01, 0x05};
    SavReader q{};
    q.ber = ber_reader_open(&in, get);
    q.env = env;
    ASSERT_EQ(asn1_enter_section(&q, 1), 0);
    int64_t count = 9;
    EXPECT_EQ(readers[k](&q, &count), 1561) << k;
    EXPECT_EQ(count, 0) << k;
    ber_reader_close(q.ber);
  }
}

}  // namespace

namespace {

// Forwards to the environment's allocator and keeps the largest request.
struct Largest {
  // Must stay the first member: the callbacks receive a pointer to `head` and cast it back to
  // Largest.
  Allocator head;
  // The allocator that really serves the requests; it has to be set before `head` is installed in
  // an environment.
  Allocator *parent;
  size_t largest;
};
// The size is recorded before forwarding, so a huge request is noticed even if the parent refuses
// it. The parent is called with its own pointer, not with `a`, because it expects its own object
// there.
void *largest_malloc(Allocator *a, size_t n) {
  auto *l = reinterpret_cast<Largest *>(a);
  l->largest = std::max(l->largest, n);
  return l->parent->malloc(l->parent, n);
}
// Records the total in bytes: 6000 items of 8 bytes count as 48000.
void *largest_calloc(Allocator *a, size_t n, size_t s) {
  auto *l = reinterpret_cast<Largest *>(a);
  l->largest = std::max(l->largest, n * s);
  return l->parent->calloc(l->parent, n, s);
}
void *largest_memalign(Allocator *a, size_t al, size_t n) {
  auto *l = reinterpret_cast<Largest *>(a);
  l->largest = std::max(l->largest, n);
  return l->parent->memalign(l->parent, al, n);
}
// Records the full new size of the block, not the growth.
void *largest_realloc(Allocator *a, void *p, size_t n) {
  auto *l = reinterpret_cast<Largest *>(a);
  l->largest = std::max(l->largest, n);
  return l->parent->realloc(l->parent, p, n);
}
// Blocks come from the parent in any case, so one obtained through the wrapper can be freed after
// the wrapper is removed, and the other way round.
void largest_free(Allocator *a, void *p) {
  auto *l = reinterpret_cast<Largest *>(a);
  l->parent->free(l->parent, p);
}

}  // namespace

// A count larger than its element can hold is refused as missing data
// before anything is allocated for it; a count that fits still reads.
TEST_F(RecordLayer, CountsBeyondTheElementAllocateNothing) {
  const int32_t ind[] = {0, 1};
  const double val[] = {1.0, 2.0};
  // Arrays long enough that the writer cannot go back to patch the lengths
  // of the elements around them: those elements end in end-of-contents, so
  // no definite end bounds the counts read inside them.
  const std::vector<int32_t> many(6000, 0);
  const std::vector<double> vals(6000, 0.5);
  const std::string chars(6000, 'L');
  auto many_ints = [&](SavWriter *w) { asn1_write_int_array(w, 6000, many.data()); };
  auto many_doubles = [&](SavWriter *w) { asn1_write_double_array(w, 6000, vals.data(), -1); };
  // An objective element up to its entries: count, offset, weight,
  // priority, tolerances, name.
  auto objective_head = [](SavWriter *w, int32_t nz) {
    // Leaves element 32 open: the caller writes the entries and then ends the element. `nz` is
    // only the count announced and need not match the entries that follow.
    asn1_begin_element(w, 32);
    asn1_write_int(w, nz);
    asn1_write_double(w, 0.0);
    asn1_write_double(w, 1.0);
    asn1_write_int(w, 0);
    asn1_write_double(w, 0.0);
    asn1_write_double(w, 0.0);
    asn1_write_string(w, "o");
  };
  // One row of the table: `put` writes the record inside [APPLICATION 1], `get` reads it back and
  // returns the reader's status, `status` is the result expected, and `what` names the row in a
  // failure message.
  struct Case {
    const char *what;
    std::function<void(SavWriter *)> put;
    std::function<int(SavReader *)> get;
    int status;
  };
  const Case cases[] = {
      {"vector",
       [&](SavWriter *w) {
         asn1_begin_element(w, ASN1_TAG_SPARSE_VECTOR);
         // Announces 400000000 entries but supplies two. The int32_t indices alone would take 1.6
         // GB, far over the 1 MiB checked at the end.
         asn1_write_int(w, 400000000);
         asn1_write_int_array(w, 2, ind);
         asn1_write_double_array(w, 2, val, -1);
         asn1_end_element(w, ASN1_TAG_SPARSE_VECTOR);
       },
       [&](SavReader *rd) {
         int32_t n = 0, *i = nullptr;
         double *v = nullptr;
         const int s = asn1_read_sparse_vector(rd, &n, &i, &v);
         EXPECT_EQ(i, nullptr);
         return s;
       },
       1561},
      {"vector without a definite end",
       [&](SavWriter *w) {
         // Long enough that the writer cannot go back to patch the lengths.
         std::vector<int32_t> many(6000, 3);
         std::vector<double> vals(6000, 0.5);
         asn1_begin_element(w, ASN1_TAG_SPARSE_VECTOR);
         asn1_write_int(w, 400000000);
         asn1_write_int_array(w, 6000, many.data());
         asn1_write_double_array(w, 6000, vals.data(), -1);
         asn1_end_element(w, ASN1_TAG_SPARSE_VECTOR);
       },
       [&](SavReader *rd) {
         // Confirms the premise of the case: -1 means that no enclosing element gives a definite
         // end, so the count cannot be refused by comparing it with the bytes left in the element.
         EXPECT_EQ(asn1_limit(rd), -1);
         int32_t n = 0, *i = nullptr;
         double *v = nullptr;
         const int s = asn1_read_sparse_vector(rd, &n, &i, &v);
         EXPECT_EQ(i, nullptr);
         return s;
       },
       1561},
      {"vector that fits", [&](SavWriter *w) { asn1_write_sparse_vector(w, 2, ind, val); },
       [&](SavReader *rd) {
         int32_t n = 0, *i = nullptr;
         double *v = nullptr;
         const int s = asn1_read_sparse_vector(rd, &n, &i, &v);
         // The counterpart to the refusals: a truthful count of 2 must pass the same check and
         // deliver its data.
         EXPECT_EQ(n, 2);
         if (s == 0) {
           EXPECT_EQ(v[1], 2.0);
         }
         // The recording allocator is still installed at this point, so these frees go through
         // largest_free to the parent.
         free_block(i);
         free_block(v);
         return s;
       },
       0},
      {"matrix",
       [&](SavWriter *w) {
         asn1_begin_element(w, ASN1_TAG_SPARSE_MATRIX);
         asn1_write_int64(w, int64_t{1} << 40);
         asn1_end_element(w, ASN1_TAG_SPARSE_MATRIX);
       },
       [&](SavReader *rd) {
         int64_t n = 0;
         int32_t *a = nullptr, *b = nullptr;
         double *v = nullptr;
         return asn1_read_sparse_matrix(rd, &n, &a, &b, &v);
       },
       1561},
      {"matrix without a definite end",
       [&](SavWriter *w) {
         asn1_begin_element(w, ASN1_TAG_SPARSE_MATRIX);
         asn1_write_int64(w, int64_t{1} << 40);
         many_ints(w);
         many_ints(w);
         many_doubles(w);
         asn1_end_element(w, ASN1_TAG_SPARSE_MATRIX);
       },
       [&](SavReader *rd) {
         int64_t n = 0;
         int32_t *a = nullptr, *b = nullptr;
         double *v = nullptr;
         return asn1_read_sparse_matrix(rd, &n, &a, &b, &v);
       },
       1561},
      {"text without a definite end",
       [&](SavWriter *w) {
         asn1_begin_element(w, ASN1_TAG_TEXT);
         asn1_write_int(w, 1 << 30);
         asn1_write_chars(w, 6000, chars.data(), -1);
         asn1_end_element(w, ASN1_TAG_TEXT);
       },
       [&](SavReader *rd) {
         char *t = nullptr;
         return asn1_read_string(rd, &t);
       },
       1561},
      {"basis without a definite end",
       [&](SavWriter *w) {
         asn1_begin_element(w, ASN1_TAG_BASIS);
         asn1_write_int(w, 1 << 30);
         many_ints(w);
         asn1_end_element(w, ASN1_TAG_BASIS);
       },
       [&](SavReader *rd) {
         int32_t nc = 0, nr = 0, *cs = nullptr, *rs = nullptr;
         return asn1_read_basis(rd, &nc, &cs, &nr, &rs);
       },
       1561},
      {"row block without a definite end",
       [&](SavWriter *w) {
         const int64_t beg[] = {0};
         asn1_begin_element(w, ASN1_TAG_ROW_BLOCK);
         // The row count of 1 is truthful and has its one start offset; only the nonzero count,
         // 2^36 against 6000 indices, is out of proportion.
         asn1_write_int(w, 1);
         asn1_write_int64(w, int64_t{1} << 36);
         asn1_write_int64_array(w, 1, beg);
         many_ints(w);
         asn1_end_element(w, ASN1_TAG_ROW_BLOCK);
       },
       [&](SavReader *rd) {
         int32_t rows = 0, *i = nullptr;
         int64_t nz = 0, *b = nullptr;
         double *v = nullptr, *h = nullptr;
         char *c = nullptr;
         return asn1_read_row_block(rd, &rows, &nz, &b, &i, &v, &c, &h);
       },
       1561},
      {"LP section with an extent the data does not hold",
       [&](SavWriter *w) {
         const double two[] = {1, 2}, one[] = {4};
         asn1_begin_element(w, ASN1_TAG_LP);
         for (int32_t k : {2, 1, 1, 2, 1}) asn1_write_int(w, k);
         // The small counts go with the short arrays written below; 2^36 is the only one the data
         // cannot match, since just 6000 doubles follow.
         asn1_write_int64(w, int64_t{1} << 36);
         asn1_write_double_array(w, 2, two, -1);
         asn1_write_double_array(w, 1, one, -1);
         asn1_write_double_array(w, 2, two, -1);
         asn1_write_double_array(w, 2, two, -1);
         many_doubles(w);
         asn1_end_element(w, ASN1_TAG_LP);
       },
       // Refused before the problem is looked at.
       [&](SavReader *rd) { return savwrite_read_lp(rd, nullptr); },
       1561},
      {"special ordered sets without a definite end",
       [&](SavWriter *w) {
         asn1_begin_element(w, 5);
         asn1_begin_element(w, 12);
         asn1_write_int(w, 1 << 30);
         asn1_write_int64(w, 2);
         asn1_write_chars(w, 6000, chars.data(), -1);
         asn1_end_element(w, 12);
         asn1_end_element(w, 5);
       },
       [&](SavReader *rd) { return mipsavwr_read(rd, env, nullptr); },
       1561},
      {"objective count without a definite end",
       [&](SavWriter *w) {
         asn1_begin_element(w, ASN1_TAG_MULTIOBJ);
         asn1_write_int(w, 1 << 30);
         int64_t seq = 0;
         // This sequence is opened on the BER layer directly, so `seq` must be kept and handed to
         // ber_end_constructed, before the surrounding element is ended.
         ber_begin_constructed(w->ber, BER_CLASS_UNIVERSAL, 16, &seq);
         // One objective whose entries fill the buffer, then the sequence ends.
         objective_head(w, 6000);
         many_ints(w);
         many_doubles(w);
         asn1_end_element(w, 32);
         ber_end_constructed(w->ber, seq);
         asn1_end_element(w, ASN1_TAG_MULTIOBJ);
       },
       [&](SavReader *rd) { return zlvmultiobj_read_sav(rd, nullptr, nullptr); },
       1561},
      {"objective entries without a definite end",
       [&](SavWriter *w) {
         asn1_begin_element(w, ASN1_TAG_MULTIOBJ);
         asn1_write_int(w, 1);
         int64_t seq = 0;
         ber_begin_constructed(w->ber, BER_CLASS_UNIVERSAL, 16, &seq);
         // The reverse of the case before: one objective is announced and present, but it claims
         // 2^30 entries and holds 6000.
         objective_head(w, 1 << 30);
         many_ints(w);
         many_doubles(w);
         asn1_end_element(w, 32);
         ber_end_constructed(w->ber, seq);
         asn1_end_element(w, ASN1_TAG_MULTIOBJ);
       },
       [&](SavReader *rd) { return zlvmultiobj_read_sav(rd, nullptr, nullptr); },
       1561},
      {"names without a definite end",
       [&](SavWriter *w) {
         std::vector<std::string> texts(3000, "name");
         std::vector<char *> nm;
         // `nm` points into the strings of `texts`, so `texts` must neither be resized nor go away
         // before the array has been written.
         for (std::string &t : texts) nm.push_back(t.data());
         // The count of the list, not of the names written.
         asn1_begin_element(w, ASN1_TAG_NAMES);
         asn1_write_int(w, 1 << 30);
         asn1_write_size(w, int64_t{1} << 40);
         asn1_write_string_array(w, 3000, nm.data());
         asn1_end_element(w, ASN1_TAG_NAMES);
       },
       [&](SavReader *rd) {
         EXPECT_EQ(asn1_limit(rd), -1);
         int32_t n = 0;
         char **names = nullptr, *store = nullptr;
         int64_t size = 0;
         return nameset_read_names(rd, &n, &names, &size, &store, -1);
       },
       1561},
      {"indicator section without a definite end",
       [&](SavWriter *w) {
         asn1_begin_element(w, ASN1_TAG_INDICATORS);
         asn1_write_int(w, 1 << 30);
         asn1_write_int64(w, 0);
         many_ints(w);
         asn1_end_element(w, ASN1_TAG_INDICATORS);
       },
       [&](SavReader *rd) { return mipivar_sav_read(rd, nullptr); },
       1561},
      {"piecewise-linear count",
       [&](SavWriter *w) {
         asn1_begin_element(w, ASN1_TAG_GENCONSTRS);
         asn1_write_int(w, 1 << 30);
         asn1_end_element(w, ASN1_TAG_GENCONSTRS);
       },
       [&](SavReader *rd) { return constraints_pwl_read_section(rd, nullptr); },
       1561},
      {"piecewise-linear breakpoints without a definite end",
       [&](SavWriter *w) {
         asn1_begin_element(w, ASN1_TAG_GENCONSTRS);
         // One item is announced and one is written; the excess is further in, at the 2^30
         // breakpoints backed by 6000 doubles.
         asn1_write_int(w, 1);
         asn1_begin_element(w, 29);
         asn1_write_int(w, 0);
         asn1_write_int(w, 1);
         asn1_write_double(w, 0.0);
         asn1_write_double(w, 0.0);
         asn1_write_int(w, 1 << 30);
         many_doubles(w);
         asn1_end_element(w, 29);
         asn1_end_element(w, ASN1_TAG_GENCONSTRS);
       },
       [&](SavReader *rd) { return constraints_pwl_read_section(rd, nullptr); },
       1561},
      {"text",
       [&](SavWriter *w) {
         asn1_begin_element(w, ASN1_TAG_TEXT);
         // Nothing follows the count, so the element is short enough to get a definite length,
         // unlike the earlier text case with 6000 characters.
         asn1_write_int(w, 1 << 30);
         asn1_end_element(w, ASN1_TAG_TEXT);
       },
       [&](SavReader *rd) {
         char *t = nullptr;
         return asn1_read_string(rd, &t);
       },
       1561},
      {"row block",
       [&](SavWriter *w) {
         asn1_begin_element(w, ASN1_TAG_ROW_BLOCK);
         asn1_write_int(w, 1);
         asn1_write_int64(w, int64_t{1} << 36);
         asn1_end_element(w, ASN1_TAG_ROW_BLOCK);
       },
       [&](SavReader *rd) {
         int32_t rows = 0, *i = nullptr;
         int64_t nz = 0, *b = nullptr;
         double *v = nullptr, *h = nullptr;
         char *c = nullptr;
         return asn1_read_row_block(rd, &rows, &nz, &b, &i, &v, &c, &h);
       },
       1561},
      {"indicator section",
       [&](SavWriter *w) {
         asn1_begin_element(w, ASN1_TAG_INDICATORS);
         asn1_write_int(w, 400000000);
         asn1_write_int64(w, int64_t{1} << 36);
         asn1_end_element(w, ASN1_TAG_INDICATORS);
       },
       // The counts are refused before the problem is looked at.
       [&](SavReader *rd) { return mipivar_sav_read(rd, nullptr); },
       1561},
  };
  Largest l{};
  l.head.self = &l.head;
  l.head.malloc = largest_malloc;
  l.head.calloc = largest_calloc;
  l.head.memalign = largest_memalign;
  l.head.realloc = largest_realloc;
  l.head.free = largest_free;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // `r` is reused for each case and TearDown closes only the last reader, so the previous one is
    // closed here, before the reset would lose its pointer. Replacing `buf` also sets the read
    // position back to 0.
    if (r.ber != nullptr) ber_reader_close(r.ber);
    r = SavReader{};
    buf = Buffer{};
    write(c.put);
    // The recording allocator goes in only after write() has returned, so memory taken to write
    // the record and open the reader is not counted.
    l.parent = env->allocator;
    l.largest = 0;
    env->allocator = &l.head;
    EXPECT_EQ(c.get(&r), c.status);
    // The environment's own allocator must be back before the test ends: `l` is a local, and
    // TearDown closes the environment after it is gone.
    env->allocator = l.parent;
    // 1 MiB separates the two outcomes clearly: an array of 6000 doubles is 48000 bytes, while an
    // array sized by one of the false counts would be hundreds of megabytes or more.
    EXPECT_LT(l.largest, size_t{1} << 20);
  }
}
