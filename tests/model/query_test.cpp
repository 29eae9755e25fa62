// Reading a loaded model back through the callable interface in its three
// widths: value ranges, coefficients, packed columns and rows, names and
// name lookups, the surplus convention, range errors, scaled data, pending
// cache columns, solution-status texts, counters and problem summaries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Appends instead of assigning, so several messages, or one message delivered in pieces, build up
// in the same string. The handle is the address given to ZLVaddfuncdest and must point to a live
// std::string whenever the channel writes.
void collect(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

// The model, column-wise (rows r0..r2, columns x0..x3):
//   r0:  x0 + 2 x1                 <= 4
//   r1:  3 x0        -  x2         >= 1
//   r2:         x1   +  x2 + 4 x3  in [2, 5]
// bounds: x0 in [0, 10], x1 free, x2 fixed at 2, x3 >= 0.
struct Model {
  std::vector<double> obj{1, -1, 0.5, 2};
  // Magnitude 1e20 stands for an infinite bound, so x1 is free; an upper bound of 1e20 leaves x3
  // open above.
  std::vector<double> lb{0, -1e20, 2, 0};
  std::vector<double> ub{10, 1e20, 2, 1e20};
  std::vector<double> rhs{4, 1, 2};
  // A row of sense 'R' takes its interval from two arrays: r2 has right-hand side 2 and range
  // value 3, which gives [2, 2 + 3] = [2, 5].
  std::vector<char> sense{'L', 'G', 'R'};
  std::vector<double> rng{0, 0, 3};
  // Column j owns the entries beg[j] .. beg[j] + cnt[j] - 1 of ind and val. For x2 these are
  // entries 4 and 5: row 1 with -1 and row 2 with 1. The counts add up to 7, the size of both
  // arrays.
  std::vector<int64_t> beg{0, 2, 4, 6};
  std::vector<int32_t> cnt{2, 2, 2, 1};
  std::vector<int32_t> ind{0, 1, 0, 2, 1, 2, 2};
  std::vector<double> val{1, 3, 2, 1, -1, 1, 4};
  // Lengths 1 to 4 make the space sums in the name tests easy to tell apart: with terminators the
  // four names take 2 + 3 + 4 + 5 = 14 bytes.
  std::vector<const char *> colnames{"a", "bb", "ccc", "dddd"};
  std::vector<const char *> rownames{"r0", "r1", "r2"};
};

// Gives each test a fresh environment with the model above loaded under the name "model", and
// gathers the error channel's text. Tests may write straight into lp's data, since nothing is
// shared between them.
class Query : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = -1;
    env = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    lp = ZLVcreateprob(env, &st, "model");
    ASSERT_EQ(st, 0);
    // The model keeps its begins as int64_t; the plain interface takes ZLVNNZ, so they are
    // converted element by element instead of casting the pointer.
    std::vector<ZLVNNZ> beg(M.beg.begin(), M.beg.end());
    ASSERT_EQ(ZLVcopylpwnames(env, lp, 4, 3, 1, M.obj.data(), M.rhs.data(), M.sense.data(),
                              beg.data(), M.cnt.data(), M.ind.data(), M.val.data(), M.lb.data(),
                              M.ub.data(), M.rng.data(), const_cast<char **>(M.colnames.data()),
                              const_cast<char **>(M.rownames.data())),
              0);
    ZLVCHANNELptr res, warn, err, log;
    ASSERT_EQ(ZLVgetchannels(env, &res, &warn, &err, &log), 0);
    // The destination is added after the load, so the collected text starts with what the test
    // itself provokes.
    ASSERT_EQ(ZLVaddfuncdest(env, err, &errors, collect), 0);
  }
  void TearDown() override {
    // A test or a failed creation may leave lp null. The problem is freed before its environment,
    // and a failed free is recorded with EXPECT so that the close still runs.
    if (lp) {
      EXPECT_EQ(ZLVfreeprob(env, &lp), 0);
    }
    ZLVcloseZELVO(&env);
  }
  // The error channel's text since the last call.
  std::string printed() {
    std::string s;
    // Swapping with an empty string hands the text over and clears the member in one step, so a
    // message is seen by one check and does not leak into the next.
    s.swap(errors);
    return s;
  }

  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  Model M;
  // The channel holds this member's address. It stays alive through TearDown, where the
  // environment is closed.
  std::string errors;
};

// Functions with one signature in all widths, tried in each.
using RangeFn = int (*)(ZLVCENVptr, ZLVCLPptr, double *, int, int);
// The slot number means the same in all these tables: 0 plain, 1 S, 2 L. A new table must keep
// that order, because the loops pair a function with kPrefix[w].
const RangeFn kGetobj[3] = {ZLVgetobj, ZLVSgetobj, ZLVLgetobj};
const RangeFn kGetrhs[3] = {ZLVgetrhs, ZLVSgetrhs, ZLVLgetrhs};
const RangeFn kGetlb[3] = {ZLVgetlb, ZLVSgetlb, ZLVLgetlb};
const RangeFn kGetub[3] = {ZLVgetub, ZLVSgetub, ZLVLgetub};
const RangeFn kGetrng[3] = {ZLVgetrngval, ZLVSgetrngval, ZLVLgetrngval};
using SenseFn = int (*)(ZLVCENVptr, ZLVCLPptr, char *, int, int);
const SenseFn kGetsense[3] = {ZLVgetsense, ZLVSgetsense, ZLVLgetsense};
using CoefFn = int (*)(ZLVCENVptr, ZLVCLPptr, int, int, double *);
const CoefFn kGetcoef[3] = {ZLVgetcoef, ZLVSgetcoef, ZLVLgetcoef};
using IndexFn = int (*)(ZLVCENVptr, ZLVCLPptr, const char *, int *);
const IndexFn kColindex[3] = {ZLVgetcolindex, ZLVSgetcolindex, ZLVLgetcolindex};
const IndexFn kRowindex[3] = {ZLVgetrowindex, ZLVSgetrowindex, ZLVLgetrowindex};
// Used in traces and also to build expected messages, so the spelling must match what the library
// prints.
const char *const kPrefix[3] = {"ZLV", "ZLVS", "ZLVL"};

TEST_F(Query, ValueRangesReadBackWhatWasLoadedInEveryWidth) {
  for (int w = 0; w < 3; ++w) {
    SCOPED_TRACE(kPrefix[w]);
    // The filler -7 occurs nowhere in the model, so a slot the first query failed to write would
    // show up in the comparison.
    std::vector<double> v(4, -7);
    ASSERT_EQ(kGetobj[w](env, lp, v.data(), 0, 3), 0);
    EXPECT_EQ(v, M.obj);
    ASSERT_EQ(kGetlb[w](env, lp, v.data(), 0, 3), 0);
    EXPECT_EQ(v, M.lb);
    ASSERT_EQ(kGetub[w](env, lp, v.data(), 0, 3), 0);
    EXPECT_EQ(v, M.ub);
    std::vector<double> r(3, -7);
    ASSERT_EQ(kGetrhs[w](env, lp, r.data(), 0, 2), 0);
    EXPECT_EQ(r, M.rhs);
    ASSERT_EQ(kGetrng[w](env, lp, r.data(), 0, 2), 0);
    // Rows without a range read back as 0, so r0 and r1 give 0 and r2 gives 3.
    EXPECT_EQ(r, M.rng);
    std::vector<char> s(3, '?');
    ASSERT_EQ(kGetsense[w](env, lp, s.data(), 0, 2), 0);
    EXPECT_EQ(s, M.sense);
    // A sub-range lands at the start of the array.
    ASSERT_EQ(kGetobj[w](env, lp, v.data(), 2, 3), 0);
    // Columns 2 and 3 were asked for, and their coefficients 0.5 and 2 arrive in slots 0 and 1,
    // not in slots 2 and 3.
    EXPECT_EQ(v[0], 0.5);
    EXPECT_EQ(v[1], 2);
    // An empty range touches nothing, even with a null array.
    EXPECT_EQ(kGetobj[w](env, lp, nullptr, 3, 2), 0);
  }
  EXPECT_EQ(ZLVgetnumcols(env, lp), 4);
  EXPECT_EQ(ZLVgetnumrows(env, lp), 3);
  EXPECT_EQ(ZLVgetnumnz(env, lp), 7);
  EXPECT_EQ(ZLVSgetnumnz(env, lp), 7);
  EXPECT_EQ(ZLVLgetnumnz(env, lp), 7);
  // The sense is the 1 passed to the copy call in SetUp.
  EXPECT_EQ(ZLVgetobjsen(env, lp), 1);
  EXPECT_EQ(ZLVgetprobtype(env, lp), 0);
  EXPECT_EQ(ZLVgetnumobjs(env, lp), 1);
  EXPECT_EQ(ZLVgetnumpwl(env, lp), 0);
  // None of the queries above may print, the empty range with the null array included.
  EXPECT_EQ(printed(), "");
}

TEST_F(Query, CoefficientsObjectiveRhsAndRanges) {
  // The copy call in SetUp passes no offset, so it is set in the stored data directly; otherwise
  // the first case could not be told from a default of zero.
  lp->lpdata->objoffset = 1.5;
  struct Case {
    int i, j;
    int status;
    double value;
  } cases[] = {
      {-1, -1, 0, 1.5},  // objective offset
      {-1, 3, 0, 2},     // objective coefficient
      {2, -1, 0, 2},     // right-hand side
      {2, -2, 0, 3},     // range value
      {0, -2, 0, 0},     // row without a range
      {2, 3, 0, 4},      // matrix entry
      {0, 3, 0, 0},      // absent entry
      {-1, -2, 1200, 0}, {-2, 0, 1200, 0}, {3, 0, 1200, 0}, {0, 4, 1200, 0}, {0, -3, 1200, 0},
  };
  for (int w = 0; w < 3; ++w) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(kPrefix[w]) + " " + std::to_string(c.i) + "," + std::to_string(c.j));
      // The value -99 is none of the expected results, so a successful call that leaves the output
      // alone fails the comparison. After an error status the value is not checked.
      double v = -99;
      EXPECT_EQ(kGetcoef[w](env, lp, c.i, c.j, &v), c.status);
      if (c.status == 0) {
        EXPECT_EQ(v, c.value);
      }
    }
  }
  // The range failures of the coefficient query print no range line.
  const std::string out = printed();
  // Unlike the range queries, which print a line for the offending 'begin' or 'end', this query
  // prints just the closing 1200 message.
  EXPECT_EQ(out.find("'begin'"), std::string::npos);
  EXPECT_EQ(out.find("'end'"), std::string::npos);
  EXPECT_NE(out.find("ZELVO Error  1200: Index is outside range of valid values.\n"),
            std::string::npos);
  EXPECT_EQ(ZLVgetcoef(env, lp, 0, 0, nullptr), 1004);
}

// The packed-matrix, name and count operations whose types differ per
// width, behind one interface.
template <int W>
struct Width;

// The primary template has no definition, so a width other than 0, 1 or 2 does not compile. The
// specializations keep the same member names and parameter order; a typed test can then be written
// once against Nnz, Size and these forwarders.
template <>
struct Width<0> {
  using Nnz = ZLVNNZ;
  using Size = ZLVSIZE;
  // Joined with a routine's short name to form the expected message, for example "ZLV" +
  // "getcols".
  static constexpr const char *prefix = "ZLV";
  static int getcols(ZLVCENVptr e, ZLVCLPptr l, Nnz *n, Nnz *b, int *i, double *v, Nnz sp,
                     Nnz *su, int f, int t) { return ZLVgetcols(e, l, n, b, i, v, sp, su, f, t); }
  static int getrows(ZLVCENVptr e, ZLVCLPptr l, Nnz *n, Nnz *b, int *i, double *v, Nnz sp,
                     Nnz *su, int f, int t) { return ZLVgetrows(e, l, n, b, i, v, sp, su, f, t); }
  static int colname(ZLVCENVptr e, ZLVCLPptr l, char **n, char *s, Size sp, Size *su, int f,
                     int t) { return ZLVgetcolname(e, l, n, s, sp, su, f, t); }
  static int rowname(ZLVCENVptr e, ZLVCLPptr l, char **n, char *s, Size sp, Size *su, int f,
                     int t) { return ZLVgetrowname(e, l, n, s, sp, su, f, t); }
  static int probname(ZLVCENVptr e, ZLVCLPptr l, char *b, Size sp, Size *su) {
    return ZLVgetprobname(e, l, b, sp, su);
  }
  static int objname(ZLVCENVptr e, ZLVCLPptr l, char *b, Size sp, Size *su) {
    return ZLVgetobjname(e, l, b, sp, su);
  }
};

template <>
struct Width<1> {
  using Nnz = ZLVSNNZ;
  using Size = ZLVSSIZE;
  static constexpr const char *prefix = "ZLVS";
  static int getcols(ZLVCENVptr e, ZLVCLPptr l, Nnz *n, Nnz *b, int *i, double *v, Nnz sp,
                     Nnz *su, int f, int t) { return ZLVSgetcols(e, l, n, b, i, v, sp, su, f, t); }
  static int getrows(ZLVCENVptr e, ZLVCLPptr l, Nnz *n, Nnz *b, int *i, double *v, Nnz sp,
                     Nnz *su, int f, int t) { return ZLVSgetrows(e, l, n, b, i, v, sp, su, f, t); }
  static int colname(ZLVCENVptr e, ZLVCLPptr l, char **n, char *s, Size sp, Size *su, int f,
                     int t) {
    return ZLVSgetcolname(e, l, const_cast<char **>(n), s, sp, su, f, t);
  }
  static int rowname(ZLVCENVptr e, ZLVCLPptr l, char **n, char *s, Size sp, Size *su, int f,
                     int t) {
    return ZLVSgetrowname(e, l, n, s, sp, su, f, t);
  }
  static int probname(ZLVCENVptr e, ZLVCLPptr l, char *b, Size sp, Size *su) {
    return ZLVSgetprobname(e, l, b, sp, su);
  }
  static int objname(ZLVCENVptr e, ZLVCLPptr l, char *b, Size sp, Size *su) {
    return ZLVSgetobjname(e, l, b, sp, su);
  }
};

template <>
struct Width<2> {
  using Nnz = ZLVLNNZ;
  using Size = ZLVLSIZE;
  static constexpr const char *prefix = "ZLVL";
  static int getcols(ZLVCENVptr e, ZLVCLPptr l, Nnz *n, Nnz *b, int *i, double *v, Nnz sp,
                     Nnz *su, int f, int t) { return ZLVLgetcols(e, l, n, b, i, v, sp, su, f, t); }
  static int getrows(ZLVCENVptr e, ZLVCLPptr l, Nnz *n, Nnz *b, int *i, double *v, Nnz sp,
                     Nnz *su, int f, int t) { return ZLVLgetrows(e, l, n, b, i, v, sp, su, f, t); }
  static int colname(ZLVCENVptr e, ZLVCLPptr l, char **n, char *s, Size sp, Size *su, int f,
                     int t) { return ZLVLgetcolname(e, l, n, s, sp, su, f, t); }
  static int rowname(ZLVCENVptr e, ZLVCLPptr l, char **n, char *s, Size sp, Size *su, int f,
                     int t) { return ZLVLgetrowname(e, l, n, s, sp, su, f, t); }
  static int probname(ZLVCENVptr e, ZLVCLPptr l, char *b, Size sp, Size *su) {
    return ZLVLgetprobname(e, l, b, sp, su);
  }
  static int objname(ZLVCENVptr e, ZLVCLPptr l, char *b, Size sp, Size *su) {
    return ZLVLgetobjname(e, l, b, sp, su);
  }
};

template <class T>
class QueryWidth : public Query {};
using Widths = ::testing::Types<Width<0>, Width<1>, Width<2>>;
// Instantiates every typed test once per width. Inside these tests the fixture is a dependent base
// class, which is why its members are reached through this->.
TYPED_TEST_SUITE(QueryWidth, Widths);

TYPED_TEST(QueryWidth, ColumnsAndRowsReadBackInPackedForm) {
  using W = TypeParam;
  using Nnz = typename W::Nnz;
  // Starting at -1 separates a count or surplus of zero that was written from one that was never
  // touched.
  Nnz nz = -1, sur = -1;
  std::vector<Nnz> beg(4, -1);
  std::vector<int> ind(7, -1);
  std::vector<double> val(7, 0);
  // The space is exactly the 7 entries of the model, so the surplus must come out as 7 - 7 = 0.
  ASSERT_EQ(W::getcols(this->env, this->lp, &nz, beg.data(), ind.data(), val.data(), 7, &sur, 0, 3), 0);
  EXPECT_EQ(nz, 7);
  EXPECT_EQ(sur, 0);
  EXPECT_EQ(beg, (std::vector<Nnz>{0, 2, 4, 6}));
  EXPECT_EQ(ind, this->M.ind);
  EXPECT_EQ(val, this->M.val);

  // Rows 1..2: (x0 3, x2 -1) and (x1 1, x2 1, x3 4), columns ascending.
  ASSERT_EQ(W::getrows(this->env, this->lp, &nz, beg.data(), ind.data(), val.data(), 10, &sur, 1, 2), 0);
  EXPECT_EQ(nz, 5);
  EXPECT_EQ(sur, 5);
  EXPECT_EQ(beg[0], 0);
  EXPECT_EQ(beg[1], 2);
  EXPECT_EQ(std::vector<int>(ind.begin(), ind.begin() + 5), (std::vector<int>{0, 2, 1, 2, 3}));
  EXPECT_EQ(std::vector<double>(val.begin(), val.begin() + 5),
            (std::vector<double>{3, -1, 1, 1, 4}));
  // One row.
  ASSERT_EQ(W::getrows(this->env, this->lp, &nz, beg.data(), ind.data(), val.data(), 10, &sur, 0, 0), 0);
  EXPECT_EQ(nz, 2);
  EXPECT_EQ(ind[0], 0);
  EXPECT_EQ(ind[1], 1);
  EXPECT_EQ(val[1], 2);
  EXPECT_EQ(this->printed(), "");
}

TYPED_TEST(QueryWidth, ShortSpaceFollowsTheSurplusConvention) {
  using W = TypeParam;
  using Nnz = typename W::Nnz;
  Nnz nz = -1, sur = -1;
  std::vector<Nnz> beg(4, -1);
  std::vector<int> ind(7, -1);
  std::vector<double> val(7, 0);
  // Size request: minus the entries of columns 1..3, begins zeroed, unprinted.
  EXPECT_EQ(W::getcols(this->env, this->lp, &nz, beg.data(), nullptr, nullptr, 0, &sur, 1, 3), 1207);
  EXPECT_EQ(sur, -5);
  EXPECT_EQ(beg[0], 0);
  EXPECT_EQ(beg[2], 0);
  EXPECT_EQ(this->printed(), "");
  // A short space keeps the leading entries and is printed.
  EXPECT_EQ(W::getcols(this->env, this->lp, &nz, beg.data(), ind.data(), val.data(), 3, &sur, 0, 3), 1207);
  EXPECT_EQ(nz, 3);
  EXPECT_EQ(sur, -4);
  EXPECT_EQ(std::vector<int>(ind.begin(), ind.begin() + 3), (std::vector<int>{0, 1, 0}));
  EXPECT_NE(this->printed().find("1207"), std::string::npos);
  // Rows with a short space: only the begins are written.
  std::fill(ind.begin(), ind.end(), -1);
  // Rows 1..2 need 5 entries, so a space of 2 gives -3. The count is reported as 2 although the
  // index array keeps its -1 filler, so after 1207 it must not be read as the number of entries
  // delivered by a row query.
  EXPECT_EQ(W::getrows(this->env, this->lp, &nz, beg.data(), ind.data(), val.data(), 2, &sur, 1, 2), 1207);
  EXPECT_EQ(sur, -3);
  EXPECT_EQ(nz, 2);
  EXPECT_EQ(beg[1], 2);
  EXPECT_EQ(ind[0], -1);
  // A positive space needs every output array.
  EXPECT_EQ(W::getcols(this->env, this->lp, &nz, beg.data(), nullptr, val.data(), 7, &sur, 0, 3), 1004);
  // Two messages are expected because the text was last taken before the short row query: 1207
  // comes from that call and 1004 from this one.
  EXPECT_EQ(this->printed(),
            "ZELVO Error  1207: Insufficient array length.\n"
            "ZELVO Error  1004: Null pointer for required data.\n");

  // Names: size request, short store, full store.
  std::vector<char *> names(4, nullptr);
  std::vector<char> store(64, 'z');
  typename W::Size ssur = -1;
  // A size request may overestimate, so the check is an inequality. With terminators the three
  // names take 3 + 4 + 5 = 12 bytes.
  EXPECT_EQ(W::colname(this->env, this->lp, names.data(), store.data(), 0, &ssur, 1, 3), 1207);
  EXPECT_LT(ssur, -9);  // at least the 9 bytes of "bb", "ccc", "dddd"
  EXPECT_EQ(this->printed(), "");
  // The store may be null just when the space is 0; with a space of 10 the call is refused.
  EXPECT_EQ(W::colname(this->env, this->lp, names.data(), nullptr, 10, &ssur, 0, 3), 1004);
  // Drops the 1004 text so that the later check for silence after a size request starts from an
  // empty string.
  this->printed();
  ASSERT_EQ(W::colname(this->env, this->lp, names.data(), store.data(), 64, &ssur, 0, 3), 0);
  // The 14 bytes are the four names with their terminators, 2 + 3 + 4 + 5.
  EXPECT_EQ(ssur, 64 - 14);
  EXPECT_STREQ(names[0], "a");
  EXPECT_STREQ(names[3], "dddd");
  // The pointer array is filled from slot 0 whatever the first row is, so row 2 is found in
  // names[0]. "r2" takes 3 bytes of 64, which leaves 61.
  ASSERT_EQ(W::rowname(this->env, this->lp, names.data(), store.data(), 64, &ssur, 2, 2), 0);
  EXPECT_STREQ(names[0], "r2");
  EXPECT_EQ(ssur, 61);

  // Single names: the problem name "model" takes 6 bytes; a size request
  // estimates (6 + 9) x 1 + 1 in a one-byte encoding.
  char buf[16];
  EXPECT_EQ(W::probname(this->env, this->lp, buf, 0, &ssur), 1207);
  // The estimate of 16 is larger than the 6 bytes the name really takes. A caller who allocates by
  // it has room to spare, as the surplus of 10 in the following call shows.
  EXPECT_EQ(ssur, -16);
  EXPECT_EQ(this->printed(), "");
  ASSERT_EQ(W::probname(this->env, this->lp, buf, 16, &ssur), 0);
  EXPECT_STREQ(buf, "model");
  EXPECT_EQ(ssur, 10);
  // The objective carries no name.
  EXPECT_EQ(W::objname(this->env, this->lp, buf, 16, &ssur), 1219);
}

TYPED_TEST(QueryWidth, PackedRangeErrorsNameTheRoutineOfTheWidth) {
  using W = TypeParam;
  using Nnz = typename W::Nnz;
  // The surplus starts at 7 so that the reset to 0 on a refused range can be seen.
  Nnz nz = 0, sur = 7;
  std::vector<Nnz> beg(8);
  std::vector<int> ind(8);
  std::vector<double> val(8);
  const std::string p = W::prefix;
  // A refused range prints two lines: first the detail, 1206 with the end 4 against the last
  // column 3, then the 1200 that is also the returned status.
  EXPECT_EQ(W::getcols(this->env, this->lp, &nz, beg.data(), ind.data(), val.data(), 8, &sur, 2, 4), 1200);
  EXPECT_EQ(sur, 0);
  EXPECT_EQ(this->printed(),
            "ZELVO Error  1206: " + p + "getcols: 'end' value 4 is greater than 3.\n"
            "ZELVO Error  1200: Index is outside range of valid values.\n");
  // Both ends are wrong here and both are reported, 'begin' before 'end', followed by a single
  // 1200 line.
  EXPECT_EQ(W::getrows(this->env, this->lp, &nz, beg.data(), ind.data(), val.data(), 8, &sur, -1, 3), 1200);
  EXPECT_EQ(this->printed(),
            "ZELVO Error  1205: " + p + "getrows: 'begin' value -1 is less than 0.\n"
            "ZELVO Error  1206: " + p + "getrows: 'end' value 3 is greater than 2.\n"
            "ZELVO Error  1200: Index is outside range of valid values.\n");
  // The name engines check the range themselves under the plain name.
  std::vector<char *> names(8);
  char store[64];
  typename W::Size ssur = 0;
  // Every width expects the plain name in this message, in contrast to the packed queries above,
  // whose messages carry the width's prefix.
  EXPECT_EQ(W::colname(this->env, this->lp, names.data(), store, 64, &ssur, 0, 4), 1200);
  EXPECT_NE(this->printed().find("ZLVgetcolname: 'end' value 4"), std::string::npos);
}

TEST_F(Query, ValueRangeErrorsNameTheirRoutine) {
  double v[8];
  for (int w = 0; w < 3; ++w) {
    SCOPED_TRACE(kPrefix[w]);
    // The engines name the plain routine in every width.
    EXPECT_EQ(kGetobj[w](env, lp, v, 0, 4), 1200);
    EXPECT_EQ(printed(),
              "ZELVO Error  1206: ZLVgetobj: 'end' value 4 is greater than 3.\n"
              "ZELVO Error  1200: Index is outside range of valid values.\n");
    // The range query checks in its body under its own width's name.
    EXPECT_EQ(kGetrng[w](env, lp, v, -1, 0), 1200);
    EXPECT_EQ(printed(), "ZELVO Error  1205: " + std::string(kPrefix[w]) +
                             "getrngval: 'begin' value -1 is less than 0.\n"
                             "ZELVO Error  1200: Index is outside range of valid values.\n");
    // A null array is an error once the range holds something; with an empty range the same kind
    // of query accepts it.
    EXPECT_EQ(kGetrhs[w](env, lp, nullptr, 0, 1), 1004);
    EXPECT_NE(printed().find("1004"), std::string::npos);
  }
}

TEST_F(Query, NameLookups) {
  for (int w = 0; w < 3; ++w) {
    SCOPED_TRACE(kPrefix[w]);
    int k = -1;
    ASSERT_EQ(kColindex[w](env, lp, "ccc", &k), 0);
    EXPECT_EQ(k, 2);
    ASSERT_EQ(kRowindex[w](env, lp, "r1", &k), 0);
    EXPECT_EQ(k, 1);
    // An absent name is not printed; a control character is.
    EXPECT_EQ(kColindex[w](env, lp, "zz", &k), 1210);
    EXPECT_EQ(printed(), "");
    // The tab is the control character. The name is rejected as malformed with 1236 instead of
    // being reported as absent.
    EXPECT_EQ(kColindex[w](env, lp, "a\tb", &k), 1236);
    EXPECT_NE(printed().find("1236"), std::string::npos);
    EXPECT_EQ(kRowindex[w](env, lp, nullptr, &k), 1004);
    // Clears the texts of this round; without it the check for silence after an absent name would
    // fail in the next width.
    printed();
  }
  // The model has no piecewise-linear constraints, so the lookup ends with 3003, here even with a
  // null pointer for the result.
  EXPECT_EQ(ZLVgetpwlindex(env, lp, "p", nullptr), 3003);
}

TEST_F(Query, ScaledDataAreReadUnscaled) {
  // A badly scaled model so that scaling changes the stored data.
  lp->lpdata->matval[0] = 1000;
  lp->lpdata->obj[3] = 250;
  std::vector<double> obj(4), lb(4), ub(4), rhs(3);
  // These first readings are the reference: they are taken while the data are unscaled and
  // compared with the same queries after scaling.
  ASSERT_EQ(ZLVgetobj(env, lp, obj.data(), 0, 3), 0);
  ASSERT_EQ(ZLVgetlb(env, lp, lb.data(), 0, 3), 0);
  ASSERT_EQ(ZLVgetub(env, lp, ub.data(), 0, 3), 0);
  ASSERT_EQ(ZLVgetrhs(env, lp, rhs.data(), 0, 2), 0);
  ZLVNNZ nz, beg[4], sur;
  int ind[7];
  double val[7];
  ASSERT_EQ(ZLVgetcols(env, lp, &nz, beg, ind, val, 7, &sur, 0, 3), 0);

  load_scale(env, lp, 1);
  // If scaling had left the model alone, the comparisons below would hold trivially, so the test
  // stops here in that case.
  ASSERT_TRUE(ouris_is_scaled(lp));
  std::vector<double> obj2(4), lb2(4), ub2(4), rhs2(3);
  ASSERT_EQ(ZLVgetobj(env, lp, obj2.data(), 0, 3), 0);
  ASSERT_EQ(ZLVgetlb(env, lp, lb2.data(), 0, 3), 0);
  ASSERT_EQ(ZLVgetub(env, lp, ub2.data(), 0, 3), 0);
  ASSERT_EQ(ZLVgetrhs(env, lp, rhs2.data(), 0, 2), 0);
  int ind2[7];
  double val2[7];
  ASSERT_EQ(ZLVgetcols(env, lp, &nz, beg, ind2, val2, 7, &sur, 0, 3), 0);
  // The tolerance is relative to the first argument: a value of 1000 may be off by 1e-9, while a
  // value of 0 must come back as exactly 0.
  auto near = [](double a, double b) { return a == b || std::fabs(a - b) <= 1e-12 * std::fabs(a); };
  for (int j = 0; j < 4; ++j) {
    EXPECT_PRED2(near, obj[j], obj2[j]) << j;
    EXPECT_PRED2(near, lb[j], lb2[j]) << j;
    EXPECT_PRED2(near, ub[j], ub2[j]) << j;
  }
  // Compared without tolerance: an infinite bound divided or multiplied by a scale factor would no
  // longer be recognised as 1e20.
  EXPECT_EQ(lb2[1], -1e20);  // infinite bounds stay as they are
  EXPECT_EQ(ub2[3], 1e20);
  for (int i = 0; i < 3; ++i) EXPECT_PRED2(near, rhs[i], rhs2[i]) << i;
  for (int k = 0; k < 7; ++k) {
    // Scaling changes values but not positions, so row indices must agree exactly while the values
    // get the tolerance.
    EXPECT_EQ(ind[k], ind2[k]);
    EXPECT_PRED2(near, val[k], val2[k]) << k;
  }
  double c = 0;
  // The single-coefficient query has to undo the scaling as well: it returns the 1000 stored above
  // and not the scaled entry.
  ASSERT_EQ(ZLVgetcoef(env, lp, 0, 0, &c), 0);
  EXPECT_PRED2(near, c, 1000.0);
}

TEST_F(Query, PendingCacheColumnsAreCounted) {
  const double obj[3] = {1, 2, 3};
  // Adds three columns to the cache without touching the stored model; the null pointers leave out
  // everything except the objective.
  ASSERT_EQ(cache_newcols(env, lp, 3, obj, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(lp->lpdata->cols, 4);  // not yet in the model
  // The count is the 4 stored columns plus the 3 waiting ones. It must include them without a
  // flush, since the flush is shown to happen at the reading below.
  EXPECT_EQ(ZLVgetnumcols(env, lp), 7);
  // Reading flushes them in.
  double v[3];
  // Columns 4..6 exist just in the cache when this is called. The range is valid against the count
  // of 7, and the flush puts the columns into the stored model before the values are copied.
  ASSERT_EQ(ZLVgetobj(env, lp, v, 4, 6), 0);
  EXPECT_EQ(v[2], 3);
  EXPECT_EQ(lp->lpdata->cols, 7);
}

// The internal column of the ranged row r2 is no entry of the caller's
// matrix: the flagged-row count sees the three entries of r2 only.
TEST_F(Query, RowNonzerosLeaveTheRangeColumnOut) {
  // One flag per row, nonzero for a row to be counted. r2 has entries in x1, x2 and x3.
  const int32_t marks[3] = {0, 0, 1};
  EXPECT_EQ(query_getnumrownz(env, lp, marks), 3);
  // Shows that the internal column is really present behind the caller's columns; without it the
  // count of 3 would prove nothing about leaving it out.
  ASSERT_GT(lp->lpdata->wcols, lp->lpdata->cols);  // built by the flush
  const int32_t all[3] = {1, 1, 1};
  // With all rows flagged the count equals the nonzeros of the model as loaded, 2 + 2 + 3 = 7.
  EXPECT_EQ(query_getnumrownz(env, lp, all), 7);
}

TEST_F(Query, EngineEdgeCases) {
  // Size request over columns 2..4 with names of 1, 2 and 3 characters.
  const char *names[5] = {"p", "qq", "a", "bb", "ccc"};
  const int first3[3] = {0, 1, 2};
  // The offset of 2 skips "p" and "qq", so columns 0..2 are given the names "a", "bb" and "ccc".
  ASSERT_EQ(ZLVchgcolname(env, lp, 3, first3, const_cast<char **>(names + 2)), 0);
  const double obj[1] = {0};
  const char *extra[1] = {"x4"};
  // Becomes column 4 and lies outside the range asked for below, so its name must not add to the
  // size.
  ASSERT_EQ(ZLVnewcols(env, lp, 1, obj, nullptr, nullptr, nullptr, const_cast<char **>(extra)), 0);
  int64_t sur = 1;
  EXPECT_EQ(query_getcolname(env, lp, nullptr, nullptr, 0, &sur, 1, 3), 1207);
  // Columns 1..3 are "bb", "ccc" and "dddd", which take 3, 4 and 5 bytes with their terminators.
  EXPECT_EQ(sur, -(3 + 4 + 5));
  // A five-character name into a space of 3: no terminator.
  char buf[8] = "#######";
  // "hello" needs 6 bytes with its terminator, so a space of 3 gives 3 - 6 = -3. Three characters
  // are copied and the fourth byte keeps its '#'; after 1207 the buffer is therefore not a
  // terminated string.
  EXPECT_EQ(query_copy_name("hello", buf, 3, &sur), 1207);
  EXPECT_EQ(sur, -3);
  EXPECT_EQ(std::string(buf, 4), "hel#");
  // The missing name is reported as 1219 and a null buffer with positive space as 1004, two
  // statuses a caller can tell apart.
  EXPECT_EQ(query_copy_name(nullptr, buf, 3, &sur), 1219);
  EXPECT_EQ(query_copy_name("x", nullptr, 3, &sur), 1004);
  // A size request (space 0) writes nothing into the buffer.
  buf[0] = '#';
  EXPECT_EQ(query_copy_name("hello", buf, 0, &sur), 1207);
  // This helper answers with the exact need of 6, unlike the problem-name query, whose size
  // request gives an estimate.
  EXPECT_EQ(sur, -6);
  EXPECT_EQ(buf[0], '#');

  // A row occurring twice in one column is reported once for that column.
  lp->lpdata->matind[1] = 0;  // column 0 now holds row 0 twice
  int64_t nz = 0, beg[1];
  int ind[4];
  double val[4];
  ASSERT_EQ(query_getrows(env, lp, &nz, beg, ind, val, 4, &sur, 0, 0), 0);
  // Without the rule there would be three entries: two for x0 and one for x1. The value kept for
  // x0 is 1, the first of its two.
  EXPECT_EQ(nz, 2);
  EXPECT_EQ(ind[0], 0);
  EXPECT_EQ(ind[1], 1);
  EXPECT_EQ(val[0], 1);
}

TEST_F(Query, FixedFormIsRefusedByTheEngines) {
  ZLVLP *fixed = load_createprob(env, nullptr, "fixed");
  ASSERT_NE(fixed, nullptr);
  // Set up by hand: the handle gets an empty problem as its fixed form and a type that says to use
  // it.
  lp->fixed_form = fixed;
  lp->probtype = ZLV_PROB_FIXEDMILP;
  double v[4];
  EXPECT_EQ(query_getobj(env, lp, v, 0, 0), 1023);
  // The bodies answer from the fixed form.
  EXPECT_EQ(ZLVgetnumcols(env, lp), 0);
  EXPECT_EQ(ZLVgetprobtype(env, lp), ZLV_PROB_FIXEDMILP);
  // Detached before the fixed form is freed, so that the handle, which TearDown frees later, does
  // not keep a pointer to released memory.
  lp->fixed_form = nullptr;
  lp->probtype = ZLV_PROB_LP;
  load_freeprob(env, &fixed);
}

// The certificate refuses quadratic problems, and judges the handle's own
// type even when a fixed form stands behind it.
TEST_F(Query, FarkasCertificateRefusesQuadraticProblems) {
  double proof = 0.0;
  const struct {
    int32_t type;
    int status;
  } cases[] = {{ZLV_PROB_QP, 1018}, {7, 1018}, {10, 1031}, {11, 1031}};
  for (const auto &c : cases) {
    // The type alone is changed and no quadratic data are loaded, so the refusal depends on the
    // type field.
    lp->probtype = c.type;
    EXPECT_EQ(ZLVdualfarkas(env, lp, nullptr, &proof), c.status) << c.type;
  }
  ZLVLP *fixed = load_createprob(env, nullptr, "fixed");
  ASSERT_NE(fixed, nullptr);
  lp->fixed_form = fixed;
  lp->probtype = 8;  // fixed MIQP: its fixed form is a plain problem
  // The status 1018 shows that type 8 on the handle decided the matter, not the plain type of the
  // problem behind it.
  EXPECT_EQ(ZLVdualfarkas(env, lp, nullptr, &proof), 1018);
  EXPECT_NE(printed().find("1018: Not available for quadratic programs"), std::string::npos);
  // The same order as in the fixed-form test: detach, restore the type, then free.
  lp->fixed_form = nullptr;
  lp->probtype = ZLV_PROB_LP;
  load_freeprob(env, &fixed);
}

TEST_F(Query, OffsetProtectedColumnsAndWeights) {
  lp->lpdata->objoffset = -2.5;
  double off = 0;
  ASSERT_EQ(ZLVgetobjoffset(env, lp, &off), 0);
  EXPECT_EQ(off, -2.5);
  // Protected columns with the surplus rule.
  int cnt = -1, ind[4], sur = -1;
  // No column is protected, so the whole space of 4 is left over. The surplus pointer itself is
  // required, as the call with a null one shows.
  EXPECT_EQ(ZLVgetprotected(env, lp, &cnt, ind, 4, &sur), 0);
  EXPECT_EQ(cnt, 0);
  EXPECT_EQ(sur, 4);
  EXPECT_EQ(ZLVgetprotected(env, lp, &cnt, ind, 4, nullptr), 1004);
  printed();
  // Weights: a negative row count is refused, none asked gives a warning.
  EXPECT_EQ(ZLVgetweight(env, lp, -1, nullptr, nullptr, nullptr, nullptr, 0), 1003);
  EXPECT_EQ(ZLVLgetweight(env, lp, -1, nullptr, nullptr, nullptr, nullptr, 0), 1003);
  EXPECT_EQ(ZLVgetweight(env, lp, 0, nullptr, nullptr, nullptr, nullptr, 0), 0);
  // Without a factored basis there is nothing to weigh with.
  // One row: its begin and the end after it.
  const ZLVNNZ rb[2] = {0, 1};
  const int ci[1] = {0};
  const double cv[1] = {1};
  double w[1];
  // Row 0 of the call uses the entries from rb[0] up to, not including, rb[1], which is the single
  // coefficient of x0. The input is complete, so 1258 comes from the missing factor.
  EXPECT_EQ(ZLVgetweight(env, lp, 1, rb, ci, cv, w, 2), 1258);
  // Null arrays are left to the engine, which asks for the factor first.
  EXPECT_EQ(ZLVgetweight(env, lp, 1, nullptr, ci, cv, w, 2), 1258);
  EXPECT_EQ(ZLVgetweight(env, lp, 1, rb, ci, cv, nullptr, 2), 1258);
  // No piecewise-linear constraint exists.
  int surplus = 0;
  // Index 0 does not exist either, but the null surplus pointer is found first and gives 1004;
  // with a surplus pointer the same call gets as far as the index and returns 1200.
  EXPECT_EQ(ZLVgetpwl(env, lp, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      0, nullptr),
            1004);
  EXPECT_EQ(ZLVgetpwl(env, lp, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      0, &surplus),
            1200);
  char buf[8];
  EXPECT_EQ(ZLVgetpwlname(env, lp, buf, 8, &surplus, 0), 1219);  // no names exist
}

// Basis statuses with x0, x1 and the slack of r1 basic, and dual norms
// stored in head order (slack of r1, x0, x1).
class QueryBasis : public Query {
 protected:
  // Extends the base SetUp, which must run first because the basis hangs on lp and its arrays come
  // from env's allocator.
  void SetUp() override {
    Query::SetUp();
    ASSERT_EQ(load_alloc_basis(env, lp), 0);
    BasisRecord *b = lp->basis;
    Allocator *a = env->allocator;
    // The four arrays are sized by the model: 4 column statuses, and 3 row statuses, norms and
    // head entries. The fixture does not free them; they belong to the basis record from here on.
    b->cstat = static_cast<int32_t *>(zlvsys_calloc(a, 4, sizeof(int32_t)));
    b->rstat = static_cast<int32_t *>(zlvsys_calloc(a, 3, sizeof(int32_t)));
    b->dnorm = static_cast<double *>(zlvsys_calloc(a, 3, sizeof(double)));
    b->rowint = static_cast<int32_t *>(zlvsys_calloc(a, 3, sizeof(int32_t)));
    ASSERT_TRUE(b->cstat && b->rstat && b->dnorm && b->rowint);
    // Status 1 means basic. x0, x1 and the slack of r1 have it, three in all, as a basis of a
    // three-row model needs.
    const int32_t cs[4] = {1, 1, 0, 2}, rs[3] = {0, 1, 2};
    std::memcpy(b->cstat, cs, sizeof cs);
    std::memcpy(b->rstat, rs, sizeof rs);
    // A head entry of 0 or more is a column; the slack of row i is written as -i - 1, so r1
    // becomes -2. Norms pair with the head by position: 30 for the slack, 10 for x0, 20 for x1.
    const int32_t head[3] = {-2, 0, 1};
    const double norm[3] = {30, 10, 20};
    std::memcpy(b->rowint, head, sizeof head);
    std::memcpy(b->dnorm, norm, sizeof norm);
    // Holds the number of stored dual norms here. It has to equal the row count, or the norm query
    // refuses with 1264.
    b->last_word = 3;
  }
};

TEST_F(QueryBasis, NormsOfTheBasicVariablesInColumnThenRowOrder) {
  int cs[4], rs[3];
  double dn[3];
  ASSERT_EQ(ZLVgetbasednorms(env, lp, cs, rs, dn), 0);
  // Stored order is slack, x0, x1 with 30, 10, 20; the query sorts by variable, columns before
  // slacks, and returns 10, 20, 30.
  EXPECT_EQ(std::vector<double>(dn, dn + 3), (std::vector<double>{10, 20, 30}));
  EXPECT_EQ(std::vector<int>(cs, cs + 4), (std::vector<int>{1, 1, 0, 2}));
  ASSERT_EQ(ZLVgetbase(env, lp, cs, rs), 0);
  EXPECT_EQ(std::vector<int>(rs, rs + 3), (std::vector<int>{0, 1, 2}));
  int32_t found = -1;
  // The range 1..1 covers the slack of r1, which is basic. Widening it to 1..2 takes in r2 with
  // status 2, and the answer turns to 1.
  ASSERT_EQ(query_rows_have_nonbasic(env, lp, 1, 1, &found), 0);
  EXPECT_EQ(found, 0);
  ASSERT_EQ(query_rows_have_nonbasic(env, lp, 1, 2, &found), 0);
  EXPECT_EQ(found, 1);
  // Stored dual norms come back with their head.
  double norms[3];
  int head[3], len = 0;
  // This query does not reorder: head and norms come back as stored, with the slack first.
  ASSERT_EQ(ZLVgetdnorms(env, lp, norms, head, &len), 0);
  EXPECT_EQ(len, 3);
  EXPECT_EQ(head[0], -2);
  EXPECT_EQ(norms[0], 30);
  // The record has dual norms but no primal ones, so the primal query answers 1264.
  EXPECT_EQ(ZLVgetpnorms(env, lp, norms, norms, &len), 1264);
  printed();

  // A basic variable without a norm, or a norm count other than the rows.
  lp->basis->cstat[2] = 1;
  lp->basis->cstat[0] = 0;
  EXPECT_EQ(ZLVgetbasednorms(env, lp, cs, rs, dn), 1262);
  // The statuses are still inconsistent, yet the answer changes to 1264: the norm count is
  // compared before the head is searched. The null array in the next call is noticed earlier
  // still.
  lp->basis->last_word = 2;
  EXPECT_EQ(ZLVgetbasednorms(env, lp, cs, rs, dn), 1264);
  EXPECT_EQ(ZLVgetbasednorms(env, lp, cs, rs, nullptr), 1004);
}

TEST_F(QueryBasis, DivergingIndexOfAnUnboundedOrInfeasibleRun) {
  int i = 0, j = 0;
  // The outputs start at 0, a valid index, so the test can see them reset to -1 although the call
  // fails.
  EXPECT_EQ(ZLVgetijdiv(env, lp, &i, &j), 1217);
  EXPECT_EQ(i, -1);
  EXPECT_EQ(j, -1);
  // Installs a solution record of method 1, a primal run, and marks it valid; the checks below get
  // past 1217 and reach the rules on method and status.
  ASSERT_EQ(load_set_solution(env, lp, 1), 0);
  load_mark_solution_valid(lp);
  lp->solstat = 1;
  EXPECT_EQ(ZLVgetijdiv(env, lp, &i, &j), 1254);  // primal run not unbounded
  // Method 2 is a dual run. The same status 1 is now refused with 1265, because such a run has a
  // diverging index just when it ended infeasible.
  lp->solution->method = 2;
  EXPECT_EQ(ZLVgetijdiv(env, lp, &i, &j), 1265);  // dual run not infeasible
  lp->solution->method = 1;
  lp->solstat = 2;
  // The record's field holds the index. The value 3 is a column, so j becomes 3 and i stays -1;
  // with -1 in the field there is no index, and the call returns 1217 in spite of a fitting method
  // and status.
  lp->solution->minus_one = 3;
  ASSERT_EQ(ZLVgetijdiv(env, lp, &i, &j), 0);
  EXPECT_EQ(i, -1);
  EXPECT_EQ(j, 3);
  lp->solution->minus_one = -1;
  EXPECT_EQ(ZLVgetijdiv(env, lp, &i, &j), 1217);
  EXPECT_EQ(ZLVgetijdiv(env, lp, nullptr, &j), 1004);
}

TEST_F(Query, InsideAnInformationalCallback) {
  // Puts the environment in the state it has while an informational callback runs, without having
  // to start a solve.
  env_mark_info_callback(env->inner);
  EXPECT_EQ(ZLVgetnumcols(env, lp), 4);
  EXPECT_EQ(ZLVgetnumrows(env, lp), 3);
  EXPECT_EQ(ZLVgetnumnz(env, lp), 7);
  EXPECT_EQ(ZLVgetnumobjs(env, lp), 1);
  int k = -1;
  EXPECT_EQ(ZLVgetcolindex(env, lp, "bb", &k), 0);
  EXPECT_EQ(k, 1);
  EXPECT_EQ(ZLVgetrowindex(env, lp, "r2", &k), 0);
  EXPECT_EQ(k, 2);
  EXPECT_EQ(printed(), "");
  double v[4];
  // Sizes and name lookups answer in this state, but reading model data is refused with 1804.
  EXPECT_EQ(ZLVgetobj(env, lp, v, 0, 3), 1804);
  // This query returns the sense itself and has no status to return, so a refusal shows as 0,
  // which is neither 1 nor -1.
  EXPECT_EQ(ZLVgetobjsen(env, lp), 0);
  EXPECT_EQ(ZLVgetpwlindex(env, lp, "p", &k), 1804);
  EXPECT_NE(printed().find("1804"), std::string::npos);
  // Taken back by hand, so that TearDown frees the problem and closes the environment outside the
  // callback state.
  env->inner->callback_state = 0;
}

TEST_F(Query, BadHandles) {
  double v[4];
  EXPECT_EQ(ZLVgetobj(env, nullptr, v, 0, 0), 1009);
  EXPECT_EQ(ZLVgetnumcols(env, nullptr), 0);
  // The failure value is -1 because 0 is a real answer here, the type of the model in this
  // fixture; the count above can use 0.
  EXPECT_EQ(ZLVgetprobtype(env, nullptr), -1);
  EXPECT_EQ(ZLVgetobj(nullptr, lp, v, 0, 0), 1002);
  int other_status = 0;
  ZLVENV *other = ZLVopenZELVO(&other_status);
  ASSERT_EQ(other_status, 0);
  // Both handles are valid by themselves, but lp was created in env. The mismatch has its own
  // status, 1806.
  EXPECT_EQ(ZLVgetobj(other, lp, v, 0, 0), 1806);
  ZLVcloseZELVO(&other);
}

// ---- Status texts ---------------------------------------------------------------

TEST(StatusText, TableLookups) {
  // The table has one record more than there are known codes, because a closing record ends it;
  // the scan below therefore finds 74.
  EXPECT_EQ(query_statustable_size(), 75);
  char buf[QUERY_STATSTRING_MAX];
  std::set<std::string> longs;
  int known = 0;
  for (int code = 1; code < 400; ++code) {
    if (query_getstatstring(code, buf) == nullptr) continue;
    ++known;
    // Strictly less, so the terminator fits too: a caller's buffer of QUERY_STATSTRING_MAX bytes
    // is enough for every long text found.
    EXPECT_LT(std::strlen(buf), size_t(QUERY_STATSTRING_MAX));
    char sbuf[QUERY_STATSTRING_MAX];
    // Each code with a long text must have a short one as well.
    ASSERT_NE(query_getstatstring_short(code, sbuf), nullptr) << code;
  }
  EXPECT_EQ(known, 74);  // every record but the closing one
  // Codes 11 and 107 share their long text and differ in the short one, so the two columns of the
  // table have to be checked separately.
  struct Case {
    int code;
    const char *long_text;
    const char *short_text;
  } cases[] = {
      {1, "optimal", "optimal"},
      {11, "time limit exceeded", "time lim exceeded"},
      {107, "time limit exceeded", "time lim exc, feas"},
      {102, "integer optimal, tolerance", "int optimal (tol)"},
      {128, "populate solution limit exceeded", "populate sol limit exceeded"},
      {306, "multi-objective stopped", "multi-obj stopped"},
      {0, "Unknown status value", "Unknown stat value"},
      {999, "Unknown status value", "Unknown stat value"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    char l[QUERY_STATSTRING_MAX], s[QUERY_STATSTRING_MAX];
    // The expectation comes from the text itself: a long text that starts with "Unknown" marks a
    // code the table does not have.
    const bool known_code = std::strncmp(c.long_text, "Unknown", 7) != 0;
    // An unknown code returns null but still fills the buffer, which is why the string comparisons
    // below run for such codes too.
    EXPECT_EQ(query_getstatstring(c.code, l) != nullptr, known_code);
    EXPECT_EQ(query_getstatstring_short(c.code, s) != nullptr, known_code);
    EXPECT_STREQ(l, c.long_text);
    EXPECT_STREQ(s, c.short_text);
  }
}

TEST_F(Query, StatusStringThroughTheInterface) {
  char buf[QUERY_STATSTRING_MAX];
  // Success returns the caller's own buffer, so the result can be used directly as a string and
  // needs no release.
  EXPECT_EQ(ZLVgetstatstring(env, 102, buf), buf);
  EXPECT_STREQ(buf, "integer optimal, tolerance");
  EXPECT_EQ(ZLVgetstatstring(env, 0, buf), nullptr);
  EXPECT_STREQ(buf, "Unknown status value");
  EXPECT_EQ(ZLVgetstatstring(nullptr, 1, buf), nullptr);
  EXPECT_EQ(printed(), "");
}

// ---- Solution counters and queries without a solution -------------------------

TEST_F(Query, CountersNeedAFittingSolution) {
  EXPECT_EQ(ZLVgetstat(env, lp), 0);
  // The count is returned directly, so a failure looks like a true count of 0; the printed 1217 is
  // what tells them apart.
  EXPECT_EQ(ZLVgetitcnt(env, lp), 0);
  EXPECT_NE(printed().find("ZELVO Error  1217: No solution exists.\n"), std::string::npos);
  EXPECT_EQ(ZLVgetsiftitcnt(env, lp), 0);
  EXPECT_NE(printed().find("1217"), std::string::npos);
  int cs[4], rs[3];
  EXPECT_EQ(ZLVgetbase(env, lp, cs, rs), 1262);
  // The null array is reported although there is no solution either, so the pointer check comes
  // first.
  EXPECT_EQ(ZLVgetray(env, lp, nullptr), 1004);
  EXPECT_NE(printed().find("1004"), std::string::npos);

  ASSERT_EQ(load_set_solution(env, lp, 1), 0);
  load_mark_solution_valid(lp);
  // 3000000000 is above 2147483647, the largest 32-bit int, and fits the wider return types.
  lp->solution->lscalar[QUERY_CNT_SIMPLEX] = 3000000000LL;
  lp->solution->lscalar[QUERY_CNT_PHASE1] = 12;
  lp->solution->lscalar[QUERY_CNT_CROSS_PPUSH] = 5;
  EXPECT_EQ(ZLVSgetitcnt(env, lp), 3000000000LL);
  EXPECT_EQ(ZLVLgetitcnt(env, lp), 3000000000LL);
  EXPECT_EQ(printed(), "");
  // The plain width cannot hold the count, so it returns the largest int and prints 1810; the two
  // wider ones return the exact count in silence.
  EXPECT_EQ(ZLVgetitcnt(env, lp), 2147483647);
  EXPECT_EQ(printed(), "ZELVO Error  1810: 32-bit overflow.\n");
  EXPECT_EQ(ZLVgetphase1cnt(env, lp), 12);
  EXPECT_EQ(ZLVgetcrossppushcnt(env, lp), 5);

  // A barrier solution has no phase-1 count; a QP simplex solution none of
  // crossover, even when its record holds the counts of one.
  ASSERT_EQ(load_set_solution(env, lp, 4), 0);
  load_mark_solution_valid(lp);
  EXPECT_EQ(ZLVgetphase1cnt(env, lp), 0);
  EXPECT_NE(printed().find("1217"), std::string::npos);
  lp->probtype = ZLV_PROB_QP;
  ASSERT_EQ(load_set_solution(env, lp, 1), 0);
  load_mark_solution_valid(lp);
  // Planted to show that the refusal rests on problem type and method: the 7 must not come out
  // even though the record holds it.
  lp->solution->lscalar[QUERY_CNT_CROSS_DEXCH] = 7;
  EXPECT_EQ(ZLVgetcrossppushcnt(env, lp), 0);
  EXPECT_NE(printed().find("1217"), std::string::npos);
  EXPECT_EQ(ZLVSgetcrossdexchcnt(env, lp), 0);
  EXPECT_NE(printed().find("1217"), std::string::npos);
  lp->probtype = ZLV_PROB_LP;
}

TEST_F(Query, SlackRangeIsCheckedInTheBody) {
  double v[3];
  const char *names[3] = {"ZLVgetslack", "ZLVSgetslack", "ZLVLgetslack"};
  using Fn = int (*)(ZLVCENVptr, ZLVCLPptr, double *, int, int);
  const Fn fns[3] = {ZLVgetslack, ZLVSgetslack, ZLVLgetslack};
  for (int w = 0; w < 3; ++w) {
    // Both ends are outside 0..2, so two detail lines come before the 1200, each with the name of
    // the width that was called.
    EXPECT_EQ(fns[w](env, lp, v, -1, 3), 1200);
    EXPECT_EQ(printed(), std::string("ZELVO Error  1205: ") + names[w] +
                             ": 'begin' value -1 is less than 0.\n"
                             "ZELVO Error  1206: " + names[w] +
                             ": 'end' value 3 is greater than 2.\n"
                             "ZELVO Error  1200: Index is outside range of valid values.\n");
  }
  // An end below the begin is an empty range the body does not check: the
  // engine answers that there is no solution.
  EXPECT_EQ(ZLVgetslack(env, lp, v, -1, -2), 1217);
  EXPECT_EQ(printed().find("1205"), std::string::npos);
  // The value queries leave the range to the solution engine, which names
  // the plain routine.
  EXPECT_EQ(ZLVSgetx(env, lp, v, 0, 9), 1200);
  EXPECT_NE(printed().find("ZLVgetx: 'end' value 9"), std::string::npos);
}

// ---- Problem summaries ------------------------------------------------------------

TEST_F(Query, Histograms) {
  int hist[8];
  // Column lengths of the non-fixed columns x0, x1, x3: 2, 2, 1.
  ASSERT_EQ(ZLVEgethist(env, lp, 'c', hist), 0);
  // Slot k counts the columns with k entries. Three rows allow lengths 0 to 3, so four slots are
  // filled.
  EXPECT_EQ(std::vector<int>(hist, hist + 4), (std::vector<int>{0, 1, 2, 0}));
  // Row lengths without the fixed x2: r0 2, r1 1, r2 2.
  ASSERT_EQ(ZLVEgethist(env, lp, 'r', hist), 0);
  // With four columns the lengths run from 0 to 4. r1 has entries in x0 and x2, and leaving out
  // the fixed x2 shortens it to 1.
  EXPECT_EQ(std::vector<int>(hist, hist + 5), (std::vector<int>{0, 1, 2, 0, 0}));
  // An unknown key and a null environment both give a plain 1 instead of one of the four-digit
  // error numbers.
  EXPECT_EQ(ZLVEgethist(env, lp, 'x', hist), 1);
  EXPECT_EQ(ZLVEgethist(nullptr, lp, 'c', hist), 1);
}

// All 85 outputs of the statistics export: ints at o[1..34] and o[65..85],
// doubles at d[35..64].
int probstats(ZLVCENVptr env, ZLVCLPptr lp, int *o, double *d) {
  // The array index equals the output's position in the argument list, so slot 0 stays unused and
  // both arrays need 86 elements. Inserting an output means shifting every index after it.
  return ZLVEgetprobstats(
      env, lp, &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], &o[7], &o[8], &o[9], &o[10], &o[11],
      &o[12], &o[13], &o[14], &o[15], &o[16], &o[17], &o[18], &o[19], &o[20], &o[21], &o[22],
      &o[23], &o[24], &o[25], &o[26], &o[27], &o[28], &o[29], &o[30], &o[31], &o[32], &o[33],
      &o[34], &d[35], &d[36], &d[37], &d[38], &d[39], &d[40], &d[41], &d[42], &d[43], &d[44],
      &d[45], &d[46], &d[47], &d[48], &d[49], &d[50], &d[51], &d[52], &d[53], &d[54], &d[55],
      &d[56], &d[57], &d[58], &d[59], &d[60], &d[61], &d[62], &d[63], &d[64], &o[65], &o[66],
      &o[67], &o[68], &o[69], &o[70], &o[71], &o[72], &o[73], &o[74], &o[75], &o[76], &o[77],
      &o[78], &o[79], &o[80], &o[81], &o[82], &o[83], &o[84], &o[85]);
}

TEST_F(Query, ProblemStatistics) {
  int o[86] = {};
  double d[86] = {};
  ASSERT_EQ(probstats(env, lp, o, d), 0);
  EXPECT_EQ(o[1], 1);
  EXPECT_EQ(o[2], 3);
  // Each of the four columns falls into one bound class, which gives the four counts of 1 further
  // down.
  EXPECT_EQ(o[3], 4);
  EXPECT_EQ(o[4], 4);  // objective nonzeros
  EXPECT_EQ(o[5], 3);  // nonzero right-hand sides
  EXPECT_EQ(o[6], 7);
  EXPECT_EQ(o[7], 0);
  EXPECT_EQ(o[8], 1);
  EXPECT_EQ(o[9], 1);
  EXPECT_EQ(o[10], 1);
  EXPECT_EQ(o[11], 1);  // x3 in [0, inf)
  EXPECT_EQ(o[12], 1);  // x1 free
  EXPECT_EQ(o[13], 1);  // x2 fixed
  EXPECT_EQ(o[14], 1);  // x0 boxed
  EXPECT_EQ(o[15], 0);
  EXPECT_EQ(d[35], 4);   // largest matrix entry
  // Sizes are compared by magnitude: the entry -1 counts as 1, so the smallest is 1 and not -1.
  EXPECT_EQ(d[36], 1);   // smallest
  EXPECT_EQ(d[37], 1);   // right-hand sides
  EXPECT_EQ(d[38], 4);
  EXPECT_EQ(d[39], 3);   // ranges
  // The zeros of r0 and r1 are not ranges, so smallest and largest are both the 3 of r2.
  EXPECT_EQ(d[40], 3);
  EXPECT_EQ(d[41], 0.5); // objective
  EXPECT_EQ(d[42], 2);
  // The finite nonzero bounds are the 10 of x0 and the two 2s of x2.
  EXPECT_EQ(d[43], 2);   // finite bounds, zeros ignored
  EXPECT_EQ(d[44], 10);
  EXPECT_EQ(d[45], -1e20);  // kinds without entries
  EXPECT_EQ(d[46], 1e20);
  EXPECT_EQ(probstats(nullptr, lp, o, d), 1002);
}

// The statistics and both histograms as one text, doubles in full precision.
std::string summary(ZLVCENVptr env, ZLVCLPptr lp) {
  int o[86] = {};
  double d[86] = {};
  EXPECT_EQ(probstats(env, lp, o, d), 0);
  std::string text;
  char buf[40];
  for (int k = 1; k < 86; ++k) {
    if (k >= 35 && k <= 64)
      std::snprintf(buf, sizeof buf, " %.17g", d[k]);
    else
      std::snprintf(buf, sizeof buf, " %d", o[k]);
    text += buf;
  }
  for (const char key : {'c', 'r'}) {
    // A column can have at most as many entries as there are rows, and a row as many as there are
    // columns. The extra slot added below is for length 0.
    const int n = key == 'c' ? ZLVgetnumrows(env, lp) : ZLVgetnumcols(env, lp);
    std::vector<int> hist(size_t(n) + 1);
    EXPECT_EQ(ZLVEgethist(env, lp, key, hist.data()), 0);
    text += std::string("\n") + key + ':';
    for (const int h : hist) text += ' ' + std::to_string(h);
  }
  return text;
}

TEST_F(Query, SummariesDescribeTheModelAsGivenWhileScaled) {
  // x2's entries are large beside the others, so its column factor is far
  // from 1; its bounds 5e-11 apart make it fixed as given but not once
  // scaled.
  ASSERT_EQ(ZLVchgcoef(env, lp, 1, 2, -4096), 0);
  ASSERT_EQ(ZLVchgcoef(env, lp, 2, 2, 4096), 0);
  const int j = 2;
  const char which = 'U';
  // The gap of 5e-11 is small enough for x2 to count as fixed, which the given summary confirms by
  // leaving it out of the column histogram.
  const double up = 2 + 5e-11;
  ASSERT_EQ(ZLVchgbds(env, lp, 1, &j, &which, &up), 0);
  const std::string given = summary(env, lp);
  EXPECT_NE(given.find("\nc: 0 1 2 0"), std::string::npos) << given;  // x2 left out
  // Brings the changes above into the stored model before it is scaled.
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  load_scale(env, lp, 1);
  ASSERT_TRUE(ouris_is_scaled(lp));
  // With a factor of 1 the scaled gap would equal the given one and the test would show nothing.
  ASSERT_NE(lp->lpdata->act_colscale[2], 1.0);
  // An exact text comparison: every statistic has to be computed from unscaled values and return
  // to the same last digit.
  EXPECT_EQ(summary(env, lp), given);
}

// Every value the queries give, with the summary, as one text.
std::string model_text(ZLVCENVptr env, ZLVCLPptr lp) {
  const int n = ZLVgetnumcols(env, lp), m = ZLVgetnumrows(env, lp);
  const size_t cols = static_cast<size_t>(n), rows = static_cast<size_t>(m);
  std::vector<double> obj(cols), lb(cols), ub(cols), rhs(rows), rng(rows);
  std::vector<char> sense(rows);
  // Range ends are inclusive, hence n - 1 for columns and m - 1 for rows.
  EXPECT_EQ(ZLVgetobj(env, lp, obj.data(), 0, n - 1), 0);
  EXPECT_EQ(ZLVgetlb(env, lp, lb.data(), 0, n - 1), 0);
  EXPECT_EQ(ZLVgetub(env, lp, ub.data(), 0, n - 1), 0);
  EXPECT_EQ(ZLVgetrhs(env, lp, rhs.data(), 0, m - 1), 0);
  EXPECT_EQ(ZLVgetrngval(env, lp, rng.data(), 0, m - 1), 0);
  EXPECT_EQ(ZLVgetsense(env, lp, sense.data(), 0, m - 1), 0);
  std::string text;
  char buf[40];
  auto put = [&](const char *tag, const std::vector<double> &v) {
    text += tag;
    for (const double x : v) {
      std::snprintf(buf, sizeof buf, " %.17g", x);
      text += buf;
    }
    text += '\n';
  };
  put("obj", obj);
  put("lb", lb);
  put("ub", ub);
  put("rhs", rhs);
  put("rng", rng);
  text += std::string(sense.begin(), sense.end()) + '\n';
  for (int i = 0; i < m; ++i) {
    std::vector<double> row(cols);
    // Reads every position, absent entries as 0, so the text does not depend on the order in which
    // a column stores its entries.
    for (int j = 0; j < n; ++j) EXPECT_EQ(ZLVgetcoef(env, lp, i, j, &row[size_t(j)]), 0);
    put("row", row);
  }
  return text + summary(env, lp);
}

TEST_F(Query, ChangesWhileScaledGiveTheModelOfChangesUnscaled) {
  int st = 0;
  // Holds the same model but stays unscaled throughout. Names are not copied, which does no harm
  // because model_text does not include them.
  ZLVLP *twin = ZLVcreateprob(env, &st, "twin");
  std::vector<ZLVNNZ> beg(M.beg.begin(), M.beg.end());
  ASSERT_EQ(ZLVcopylp(env, twin, 4, 3, 1, M.obj.data(), M.rhs.data(), M.sense.data(), beg.data(),
                      M.cnt.data(), M.ind.data(), M.val.data(), M.lb.data(), M.ub.data(),
                      M.rng.data()),
            0);
  // The large entry gives scaling something to do. Both problems get it, so they still describe
  // the same model.
  ASSERT_EQ(ZLVchgcoef(env, lp, 0, 0, 1000), 0);
  ASSERT_EQ(ZLVchgcoef(env, twin, 0, 0, 1000), 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  load_scale(env, lp, 1);
  ASSERT_TRUE(ouris_is_scaled(lp));
  // Checked before any change, so that a later difference can be put down to the changes and not
  // to the scaling.
  ASSERT_EQ(model_text(env, lp), model_text(env, twin));
  for (ZLVLP *p : {lp, twin}) {
    const int j[] = {0, 3};
    const char lu[] = {'U', 'L'};
    const double b[] = {7.5, -3};
    // Sets the upper bound of x0 to 7.5 and the lower bound of x3 to -3. New values are given in
    // the model's own units and must be scaled on the way into lp.
    ASSERT_EQ(ZLVchgbds(env, p, 2, j, lu, b), 0);
    const double c[] = {-4, 0.25};
    ASSERT_EQ(ZLVchgobj(env, p, 2, j, c), 0);
    const int i[] = {1, 2};
    const double r[] = {6, -2};
    ASSERT_EQ(ZLVchgrhs(env, p, 2, i, r), 0);
    const double rv = 9;
    // The address of i[1] passes row 2, the ranged row, whose range goes from 3 to 9.
    ASSERT_EQ(ZLVchgrngval(env, p, 1, &i[1], &rv), 0);
    // r2 had no entry in x0, so this inserts one instead of overwriting a stored value.
    ASSERT_EQ(ZLVchgcoef(env, p, 2, 0, 0.125), 0);
    const double nlb[] = {-1, 2}, nub[] = {1, 1e20}, nobj[] = {3, 500};
    // Adds columns 4 and 5, which have no scale factors from the earlier scaling; the second has
    // no upper bound.
    ASSERT_EQ(ZLVnewcols(env, p, 2, nobj, nlb, nub, nullptr, nullptr), 0);
    const ZLVNNZ rb = 0;
    const int ri[] = {0, 4, 5};
    const double rvl[] = {2, 64, -0.5}, rr = 10;
    const char rs = 'G';
    // The new row refers to columns 4 and 5, so it must come after the columns are added and
    // before the deletion, which moves higher indices down by one.
    ASSERT_EQ(ZLVaddrows(env, p, 0, 1, 3, &rr, &rs, &rb, ri, rvl, nullptr, nullptr), 0);
    ASSERT_EQ(ZLVdelcols(env, p, 1, 1), 0);
  }
  EXPECT_EQ(model_text(env, lp), model_text(env, twin));
  // The fixture knows nothing of this problem, so it is freed here, before TearDown closes the
  // environment it belongs to.
  ZLVfreeprob(env, &twin);
}

TEST(ScaledSummary, NetlibModelsReadThenSolvedGiveTheSameSummary) {
  for (const char *name : {"afiro", "boeing2", "bore3d", "e226"}) {
    SCOPED_TRACE(name);
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    ZLVLPptr lp = ZLVcreateprob(env, &st, name);
    ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
    const std::string path = zelvo_test::data_path(std::string("netlib/") + name + ".mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
    // Taken straight after reading, before the solve scales the model, and used as the reference.
    const std::string given = summary(env, lp);
    ASSERT_EQ(ZLVdualopt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 1);
    // Confirms that the solve leaves the model scaled; otherwise the comparison would not exercise
    // the unscaling.
    EXPECT_TRUE(ouris_is_scaled(lp));
    EXPECT_EQ(summary(env, lp), given);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

TEST_F(Query, QualityMetricsWithoutASolution) {
  double values[26];
  int flags[10];
  // Filled with 9 so that the zero found in the last slot must have been written by the failing
  // call.
  for (double &v : values) v = 9;
  EXPECT_EQ(ZLVEgetqualitymetrics(env, lp, -1, values, flags), 1217);
  EXPECT_EQ(values[25], 0);
  EXPECT_EQ(flags[0], 0);
  EXPECT_EQ(ZLVEgetqualitymetrics(nullptr, lp, -1, values, flags), 1002);
  // A mixed-integer problem without an incumbent measures nothing; there is
  // no pool solution to pick.
  lp->probtype = ZLV_PROB_MILP;
  // The type alone is switched. With no incumbent the call succeeds and measures nothing, while
  // asking for pool solution 0 is an index error.
  EXPECT_EQ(ZLVEgetqualitymetrics(env, lp, -1, values, flags), 0);
  EXPECT_EQ(flags[0], 4);
  EXPECT_EQ(flags[4], 0);
  EXPECT_EQ(ZLVEgetqualitymetrics(env, lp, 0, values, flags), 1200);
  lp->probtype = ZLV_PROB_LP;
  // These failures are reported through the return value alone, the null environment and the bad
  // pool index included.
  EXPECT_EQ(printed(), "");
}

TEST_F(Query, QualityReportLine) {
  std::string out;
  ZLVCHANNELptr res, warn, err, log;
  ASSERT_EQ(ZLVgetchannels(env, &res, &warn, &err, &log), 0);
  ASSERT_EQ(ZLVaddfuncdest(env, res, &out, collect), 0);
  // The last argument decides whether the second value is shown: with 0 it is left out, with 1 it
  // follows in parentheses.
  query_print_quality_line(env, res, "Max. x", 1.5, 0, 0);
  query_print_quality_line(env, res, "Max. slack", 2.0, 0.25, 1);
  // The label fills 40 columns, each value 12.
  EXPECT_EQ(out, "Max. x" + std::string(34, ' ') + " 1.50000e+00\n" + "Max. slack" +
                     std::string(30, ' ') + " 2.00000e+00  ( 2.50000e-01)\n");
}

}  // namespace
