// Propagation set-up on a prepared search state: row kinds and ranges.
#include <vector>

#include "bruteforce.h"
#include "structenv.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/model/load.h"

namespace {

using MinipStateTest = StructEnv;

// Binaries x0..x11, integer y in [0, 4] (column 12), continuous w >= 0
// without upper bound (column 13).
bruteforce::Mip fixture() {
  bruteforce::Mip m;
  for (int j = 0; j < 14; ++j) {
    m.lb.push_back(0);
    m.ub.push_back(j < 12 ? 1 : (j == 12 ? 4 : 1e20));
    m.obj.push_back(1);
    m.ctype.push_back(j < 12 ? 'B' : (j == 12 ? 'I' : 'C'));
  }
  auto row = [&](std::vector<int> c, std::vector<double> v, char s, double r) {
    m.rows.push_back(bruteforce::Row{s, r, 0.0, std::move(c), std::move(v)});
  };
  std::vector<int> all(12);
  for (int j = 0; j < 12; ++j) all[size_t(j)] = j;
  row(all, std::vector<double>(12, 1.0), 'E', 1);  // partition over 12 binaries
  row({0, 1}, {1, 1}, 'L', 1);                     // packing
  row({12, 0}, {1, -4}, 'L', 0);                   // y <= 4 x0
  row({13, 1}, {1, -1}, 'G', 0);                   // w >= x1
  // Cover over ten binaries, -1 on x2: at least one of x2 at 0 or another at 1.
  std::vector<int> ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::vector<double> tv(10, 1.0);
  tv[2] = -1;
  row(ten, tv, 'G', 0);
  return m;
}

TEST_F(MinipStateTest, SetupInstallsKindsAndRanges) {
  int status = 0;
  ZLVLP *lp = ZLVcreateprob(handle, &status, "setup");
  ASSERT_EQ(status, 0);
  ASSERT_EQ(bruteforce::load(handle, lp, fixture()), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *st = lp->mipdata->search;
  ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
  ASSERT_EQ(mipminip_setup(env, lp, st), 0);
  const auto *kinds = static_cast<const int32_t *>(st->slots[MIPSLOT_ROWCLASS].data);
  ASSERT_NE(kinds, nullptr);
  EXPECT_EQ(std::vector<int32_t>(kinds, kinds + 5), (std::vector<int32_t>{1, 2, 13, 13, 3}));
  // An unbounded column makes its row's range 1e20.
  const auto *range = static_cast<const double *>(st->slots[MIPSLOT_NODEPROP_ROWVAL].data);
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(std::vector<double>(range, range + 5), (std::vector<double>{1, 1, 4, 1e20, 1}));
  // The objective reaches the unbounded column too.
  EXPECT_EQ(st->objterm_range, 1e20);
  // Setting up again replaces everything (the slots do not leak).
  ASSERT_EQ(mipminip_setup(env, lp, st), 0);
  mipminip_clear(env, st);
  EXPECT_EQ(st->slots[MIPSLOT_NODEPROP_ROWVAL].data, nullptr);
  ZLVfreeprob(handle, &lp);
}

}  // namespace
