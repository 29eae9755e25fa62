// Default weights of sets read without weights, through both file readers.
#include <unistd.h>

#include <fstream>
#include <vector>
#include <string>

#include "mip/miptest.h"
#include "zelvo/mip/mipbbsos.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/model/load.h"

namespace {

using SosWeightTest = MipTest;

int count(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(SosWeightTest, SixSetsWithoutWeightsInLpAndMpsFiles) {
  std::string lpfile = "min\n x1 + x2 + x3 + x4 + x5 + x6 + x7\nst\n c: x1 + x7 >= 1\nsos\n";
  std::string mpsfile = "NAME six\nROWS\n N obj\n G c\nCOLUMNS\n";
  // Row c holds x1 and x7 in both texts, so both readers see the same model. The sets are the
  // pairs x1 x2 up to x6 x7, so neighbouring sets share a column.
  for (int k = 1; k <= 7; ++k)
    mpsfile += "    x" + std::to_string(k) + " obj 1" + (k == 1 || k == 7 ? " c 1\n" : "\n");
  mpsfile += "RHS\n    rhs c 1\nSOS\n";
  for (int k = 1; k <= 6; ++k) {
    lpfile += " s" + std::to_string(k) + ": S1:: x" + std::to_string(k) + " x" + std::to_string(k + 1) + "\n";
    mpsfile += " S1 s" + std::to_string(k) + "\n    x" + std::to_string(k) + "\n    x" + std::to_string(k + 1) + "\n";
  }
  lpfile += "end\n";
  mpsfile += "ENDATA\n";
  char dir[] = "/tmp/zlvsosXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  for (const auto &[name, text] : {std::pair<std::string, std::string>{"six.lp", lpfile}, {"six.mps", mpsfile}}) {
    SCOPED_TRACE(name);
    const std::string path = std::string(dir) + "/" + name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the reader opens it.
    std::ofstream(path) << text;
    // Without this, the second pass would also count the five messages of the first.
    warnings.clear();
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, path.c_str(), nullptr), 0) << errors;
    std::string want;
    // The messages and the cut-off line form one string, so they must appear in set order with
    // nothing between them.
    for (int k = 1; k <= 5; ++k) want += "Default weights 1, 2,... generated for set 's" + std::to_string(k) + "'\n";
    want += "Default weight warnings in excess of 5 not printed.\n";
    EXPECT_NE(warnings.find(want), std::string::npos) << warnings;
    EXPECT_EQ(count(warnings, "Default weights 1, 2"), 5);
    const SosData *r = lp->lpdata->sos;
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->count, 6);
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(r->weights[r->begins[k]], 1);
      EXPECT_EQ(r->weights[r->begins[k] + 1], 2);
    }
    unlink(path.c_str());
  }
  rmdir(dir);
}

TEST_F(SosWeightTest, OnlyZeroSetsAreWeighted) {
  // Set 0 owns entries 0 and 1, set 1 is empty and set 2 owns entries 2 and 3. The weight 1e-14
  // passes for zero, so set 0 becomes 1, 2, while the 3 keeps set 2 as it was, its zero included.
  const int64_t begins[] = {0, 2, 2, 4};
  double w[] = {0, 1e-14, 3, 0};
  EXPECT_EQ(mipbbsos_default_weights(env, 3, begins, w, nullptr), 2);  // the empty set counts
  EXPECT_EQ(w[0], 1);
  EXPECT_EQ(w[1], 2);
  EXPECT_EQ(w[2], 3);
  EXPECT_EQ(w[3], 0);
  EXPECT_EQ(count(warnings, "Default weights"), 2);
}

TEST_F(SosWeightTest, SetPseudoCostsKeepMaximaAndMergeOnce) {
  load(3, "CCC");
  int st = -1;
  EXPECT_EQ(mipbbsos_pcost_create(env, lp, &st), nullptr);  // no sets: no table
  EXPECT_EQ(st, 0);
  const char types[] = "11";
  const int beg[] = {0, 2};
  int mem[] = {0, 1, 1, 2};
  double wts[] = {1, 2, 1, 2};
  ASSERT_EQ(ZLVaddsos(handle, lp, 2, 4, types, beg, mem, wts, nullptr), 0) << errors;
  SosPseudoCostTable *m = mipbbsos_pcost_create(env, lp, &st);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(mipbbsos_pcost_count(m), 2);
  // A side without an observation reads -1e20, low enough for the first value, 4.0, to replace it
  // as the maximum.
  EXPECT_EQ(mipbbsos_pcost_getleft(m, 1), -1e20);
  mipbbsos_pcost_updateleft(env, m, 1, 4.0);
  mipbbsos_pcost_updateleft(env, m, 1, 3.0);  // below: kept, still counted
  EXPECT_EQ(mipbbsos_pcost_getleft(m, 1), 4.0);
  EXPECT_EQ(m->updates, 2u);
  // The clone counts its own updates from zero, so a merge can tell what it learned: 2 in m plus 1
  // in w give 3, the total that merge_stamp then holds.
  SosPseudoCostTable *w = mipbbsos_pcost_clone(env, m, &st);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->updates, 0u);
  mipbbsos_pcost_updateright(env, w, 0, 7.0);
  mipbbsos_pcost_merge(m, w, nullptr);
  EXPECT_EQ(mipbbsos_pcost_getright(m, 0), 7.0);
  EXPECT_EQ(m->updates, 3u);
  EXPECT_EQ(w->merge_stamp, 3u);
  mipbbsos_pcost_merge(m, w, nullptr);  // nothing new: nothing happens
  EXPECT_EQ(m->updates, 3u);
  mipbbsos_pcost_merge(m, m, nullptr);
  EXPECT_EQ(m->updates, 3u);
  EXPECT_EQ(mipbbsos_pcost_getright(m, 9), -1e20);
  mipbbsos_pcost_free(env, &w);
  mipbbsos_pcost_free(env, &m);
  EXPECT_EQ(m, nullptr);
}

// A member above the tolerance with bounds within 1e-10 of zero is no
// nonzero for branching; the violation sums skip only members whose bounds
// are exactly zero, and only with the skip-fixed flag.
TEST_F(SosWeightTest, FixedMembersForBranchingAndForViolationSums) {
  load(3, "CCC", {0, 0, 0}, {1, 1e-11, 0});
  const char types[] = "1";
  const int beg[] = {0};
  int mem[] = {0, 1, 2};
  double wts[] = {1, 2, 3};
  ASSERT_EQ(ZLVaddsos(handle, lp, 1, 3, types, beg, mem, wts, nullptr), 0) << errors;
  const SosData *sos = lp->lpdata->sos;
  const std::vector<double> x = {0.5, 0.5, 0.5};
  double m = -1;
  int64_t r = -2;
  // Columns 1 and 2 have bounds too close to zero to count. That leaves x0 as the single nonzero,
  // which satisfies a type 1 set.
  EXPECT_EQ(mipbbsos_split(lp, sos, 0, x.data(), 1e-6, &m, &r), 0);
  EXPECT_EQ(r, -1);
  // With the flag, column 2 with bounds [0, 0] drops out, but column 1 with its upper bound of
  // 1e-11 still counts.
  EXPECT_EQ(mipbbsos_setinfeas(lp, sos, 0, x.data(), 1, &m, 1e-6), 2);
  EXPECT_NEAR(m, 0.5, 1e-12);
  EXPECT_EQ(mipbbsos_setinfeas(lp, sos, 0, x.data(), 0, &m, 1e-6), 3);
}

TEST_F(SosWeightTest, SplitMeasuresAndChildFixings) {
  load(4, "CCCC", {0, 0, -1, 0}, {1, 1, 1, 0});
  const char types[] = "12";
  // Set 0 owns member positions 0 to 2 and set 1 owns 3 to 6. A split is such a position, not an
  // index within its set, so 5 means column 2.
  const int beg[] = {0, 3};
  int mem[] = {0, 1, 2, 0, 1, 2, 3};
  double wts[] = {1, 2, 3, 1, 2, 3, 4};
  ASSERT_EQ(ZLVaddsos(handle, lp, 2, 7, types, beg, mem, wts, nullptr), 0) << errors;
  const SosData *sos = lp->lpdata->sos;
  struct Case {
    const char *what;
    int32_t set;
    std::vector<double> x;
    int32_t n;
    double measure;
    int64_t split;
  };
  // The violated cases expect one minus the largest value over the sum: 0.3, 0.4, 0.3 gives 1 -
  // 0.4 = 0.6. In the last case the split is 5 because the left child of a type 2 set fixes
  // positions up to two before the split; at 4 it would fix nothing.
  const Case cases[] = {
      {"type 1, two nonzero", 0, {0.5, 0, 0.5, 0}, 2, 0.5, 2},
      {"type 1, one nonzero", 0, {0, 0.7, 0, 0}, 0, 0, -1},
      {"type 2, three nonzero", 1, {0.3, 0.4, 0.3, 0}, 3, 0.6, 5},
      {"type 2, adjacent pair", 1, {0, 0.5, 0.5, 0}, 0, 0, -1},
      {"type 2, pair apart", 1, {0.5, 0, 0.5, 0}, 2, 0.5, 5},
      {"type 2, nothing before the split moves it on", 1, {0.8, 0, 0.1, 0.1}, 2, 1 - 0.8 / 0.9, 5},  // x3 is fixed at 0
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    double m = -1;
    int64_t r = -2;
    EXPECT_EQ(mipbbsos_split(lp, sos, c.set, c.x.data(), 1e-6, &m, &r), c.n);
    EXPECT_NEAR(m, c.measure, 1e-12);
    EXPECT_EQ(r, c.split);
    EXPECT_EQ(mipbbsos_setinfeas(lp, sos, c.set, c.x.data(), 1, &m, 1e-6), c.n);
  }
  const std::vector<double> x = {0.5, 0, 0.5, 0};
  int32_t nviol = -1;
  double sum = -1;
  mipbbsos_sosinfeas(lp, sos, x.data(), 1, &nviol, &sum, 1e-6);
  EXPECT_EQ(nviol, 2);
  EXPECT_NEAR(sum, 1.0, 1e-12);
  // Fixings by the node bounds: [0, 1] an upper bound, [-1, 1] both, [0, 0]
  // nothing.
  int s = 0;
  BoundChangeList *l = mipbdchg_new(env, &s);
  ASSERT_EQ(mipbbsos_childbounds(env, lp, sos, 1, 5, 'R', l), 0);  // positions 5, 6: columns 2, 3
  ASSERT_EQ(l->count, 1);
  EXPECT_EQ(l->indices[0], 2);
  EXPECT_EQ(l->kinds[0], 'B');
  mipbdchg_clear(l);
  // The right child leaves positions 3 and 4 free and this one leaves 4 to 6. Sharing position 4
  // lets each adjacent pair survive in one of the children.
  ASSERT_EQ(mipbbsos_childbounds(env, lp, sos, 1, 5, 'L', l), 0);  // type 2: positions 3 .. 3
  ASSERT_EQ(l->count, 1);
  EXPECT_EQ(l->indices[0], 0);
  EXPECT_EQ(l->kinds[0], 'U');
  EXPECT_EQ(mipbbsos_childbounds(env, lp, sos, 1, 5, 'X', l), 0);
  // Set 1 ends at position 6 and there are two sets, so position 99 and set 5 are both refused.
  EXPECT_EQ(mipbbsos_childbounds(env, lp, sos, 1, 99, 'L', l), 1200);
  EXPECT_EQ(mipbbsos_childbounds(env, lp, sos, 5, 3, 'L', l), 1200);
  mipbdchg_free(env, &l);
}

}  // namespace
