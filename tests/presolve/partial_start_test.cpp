// Completion of partial starts through the crush slots of a problem's
// reformulation records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"

namespace {

// A record defining column 3 as the sum of columns 0 to 2, once all three
// are known; with fail set the slot reports an error.
struct SumRecord {
  bool fail = false;
};

// Computes x[3] from the first three columns. A null known means that all values count as given.
// Otherwise a missing input is no error: the slot returns 0 and leaves x[3] alone. A mark of -1 on
// column 3 is kept, although its value is still written.
int sum_crush(ZLVENV *, void *data, double *x, int32_t *known) {
  if (static_cast<SumRecord *>(data)->fail) return 1003;
  if (known != nullptr && (known[0] != 1 || known[1] != 1 || known[2] != 1)) return 0;
  x[3] = x[0] + x[1] + x[2];
  if (known != nullptr && known[3] != -1) known[3] = 1;
  return 0;
}

// Leaves the record alone because it is a local variable of the test, not a heap block. The tests
// declare it after the Presolved object, so it is already gone when that object's destructor frees
// the problem; this function must not touch it.
void keep(ZLVENV *, void **) {}

const GcReformOps kSumOps = {sum_crush, nullptr, keep};

struct Presolved {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  Presolved() {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
    lp = ZLVcreateprob(env, &st, "afiro");
    EXPECT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/afiro.mps.gz").c_str(), nullptr), 0);
    // Creates the presolve state that the tests below rely on; the first one asserts that both it
    // and the presolved problem exist before adding a record.
    EXPECT_EQ(ZLVpresolve(env, lp, 2), 0);
  }
  ~Presolved() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  int cols() const { return ZLVgetnumcols(env, lp); }
};

TEST(PartialStart, SlotsSupplyTheColumnsTheyDefine) {
  Presolved p;
  ASSERT_NE(p.lp->presolve, nullptr);
  ASSERT_NE(p.lp->presolve->presolved, nullptr);
  SumRecord rec;
  ASSERT_EQ(mipbblin_list_append(p.env, p.lp, &kSumOps, &rec), 0);
  const int m = p.cols();
  std::vector<int32_t> marks(static_cast<size_t>(m)), oi(static_cast<size_t>(m));
  std::vector<double> ov(static_cast<size_t>(m));
  {
    SCOPED_TRACE("three given, the fourth defined, increasing order");
    // The pairs are deliberately out of order: they mean x0 = 1, x1 = 2 and x2 = 3, so the slot
    // adds x3 = 6 and the four pairs come back sorted by column.
    const int32_t ind[] = {2, 0, 1};
    const double val[] = {3.0, 1.0, 2.0};
    ASSERT_EQ(preadv_complete_partial_start(p.env, p.lp, 3, ind, val, oi.data(), ov.data(), marks.data()), 4);
    EXPECT_EQ(std::vector<int32_t>(oi.begin(), oi.begin() + 4), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(std::vector<double>(ov.begin(), ov.begin() + 4), (std::vector<double>{1, 2, 3, 6}));
  }
  {
    SCOPED_TRACE("a missing input column leaves the defined one out");
    // Column 1 is absent, so sum_crush returns before writing x[3] and the count stays at 2.
    const int32_t ind[] = {0, 2};
    const double val[] = {1.0, 2.0};
    ASSERT_EQ(preadv_complete_partial_start(p.env, p.lp, 2, ind, val, oi.data(), ov.data(), marks.data()), 2);
    EXPECT_EQ(oi[0], 0);
    EXPECT_EQ(oi[1], 2);
  }
  {
    SCOPED_TRACE("in place: outputs are the inputs");
    // Sized for all columns rather than for the three pairs, since the result written over the
    // input has a fourth entry: 1 + 5 + 7 = 13 for column 3.
    std::vector<int32_t> ind(static_cast<size_t>(m));
    std::vector<double> val(static_cast<size_t>(m));
    ind[0] = 1, ind[1] = 2, ind[2] = 0;
    val[0] = 5, val[1] = 7, val[2] = 1;
    ASSERT_EQ(preadv_complete_partial_start(p.env, p.lp, 3, ind.data(), val.data(), ind.data(), val.data(),
                                            marks.data()),
              4);
    EXPECT_EQ(std::vector<int32_t>(ind.begin(), ind.begin() + 4), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(std::vector<double>(val.begin(), val.begin() + 4), (std::vector<double>{1, 5, 7, 13}));
  }
}

// Every fallback gives the pairs back as they came, also when the outputs
// are the inputs: a failing slot, an index out of range, no records.
TEST(PartialStart, FallbacksReturnTheGivenPairs) {
  struct Case {
    const char *what;
    bool records, fail;
    // Position in the index list to spoil, or -1 to leave the list intact.
    int32_t bad;
  };
  for (const Case c : {Case{"failing slot", true, true, -1}, Case{"index out of range", true, false, 1},
                       Case{"no records", false, false, -1}}) {
    SCOPED_TRACE(c.what);
    Presolved p;
    SumRecord rec;
    rec.fail = c.fail;
    if (c.records) {
      ASSERT_EQ(mipbblin_list_append(p.env, p.lp, &kSumOps, &rec), 0);
    }
    const int m = p.cols();
    std::vector<int32_t> marks(static_cast<size_t>(m)), ind(static_cast<size_t>(m));
    std::vector<double> val(static_cast<size_t>(m));
    const std::vector<int32_t> gi{2, 0, 1};
    const std::vector<double> gv{3, 1, 2};
    for (int k = 0; k < 3; ++k) ind[size_t(k)] = gi[size_t(k)], val[size_t(k)] = gv[size_t(k)];
    // m is one past the last column, the smallest index out of range. For position 1 the list
    // becomes {2, m, 1}.
    if (c.bad >= 0) ind[size_t(c.bad)] = m;
    // Copied after the spoiling, because the bad index itself must come back unchanged. The count
    // of 3 and the unsorted order show that nothing was completed, and the slot's error code does
    // not surface as the result.
    const std::vector<int32_t> want_i(ind.begin(), ind.begin() + 3);
    ASSERT_EQ(preadv_complete_partial_start(p.env, p.lp, 3, ind.data(), val.data(), ind.data(), val.data(),
                                            marks.data()),
              3);
    EXPECT_EQ(std::vector<int32_t>(ind.begin(), ind.begin() + 3), want_i);
    EXPECT_EQ(std::vector<double>(val.begin(), val.begin() + 3), gv);
  }
}

}  // namespace
