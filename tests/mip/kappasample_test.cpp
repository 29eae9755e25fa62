// Basis condition sampled during a MIP solve: the node bases of a small
// MIP with two nearly parallel equations, the quality queries of the
// statistics at each sampling level, the deterministic time that sampling
// leaves unchanged, and model assistance, which samples every basis and
// reports the classes to its callback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mip/miptest.h"
#include "support/support.h"
#include "zelvo/mip/mipkappa.h"

namespace {

class KappaSampleTest : public MipTest {
 protected:
  KappaSampleTest() { search_on_problem = true; }
  // x0, x1 integer in [0, 5]; x2 + x3 = 1 and x2 + (1 + 1e-9) x3 - 1e-9 x0
  // = 1 keep x2 and x3 basic on two rows whose basis has a condition
  // number of about 4e9; 2 x0 + 2 x1 <= 7 makes the root fractional.
  void load_ill_conditioned() {
    const double e = 1e-9;
    const double obj[] = {-1, -1, 0, 0.1};
    const double lb[] = {0, 0, -1e6, -1e6}, ub[] = {5, 5, 1e6, 1e6};
    const int beg[] = {0, 2, 3, 5}, cnt[] = {2, 1, 2, 2}, ind[] = {1, 2, 2, 0, 1, 0, 1};
    const double val[] = {-e, 2, 2, 1, 1, 1, 1 + e}, rhs[] = {1, 1, 7};
    const char sense[] = "EEL";
    ASSERT_EQ(ZLVcopylp(handle, lp, 4, 3, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0) << errors;
    ASSERT_EQ(ZLVcopyctype(handle, lp, "IICC"), 0) << errors;
  }
  // Solves and returns the deterministic ticks the solve took.
  double solve() {
    double t0 = 0, t1 = 0;
    EXPECT_EQ(ZLVgetdettime(handle, &t0), 0);
    EXPECT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    EXPECT_EQ(ZLVgetdettime(handle, &t1), 0);
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    return t1 - t0;
  }
};

TEST_F(KappaSampleTest, QueriesAnswerAtEachLevelAndTicksStayTheSame) {
  struct Case {
    int level;
    int want;  // status of the queries
  } cases[] = {{0, 1269}, {1, 0}, {2, 0}};
  double ticks0 = -1;
  long long nodes0 = -1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.level);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "kappa");
    load_ill_conditioned();
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPKAPPASTATS, c.level), 0);
    const double ticks = solve();
    // Sampling is not costed: every level takes the same path and time.
    if (c.level == 0) {
      ticks0 = ticks;
      nodes0 = ZLVgetnodecnt(handle, lp);
    } else {
      EXPECT_EQ(ticks, ticks0);
      EXPECT_EQ(ZLVgetnodecnt(handle, lp), nodes0);
    }
    double max = -1, stable = -1, suspicious = -1, unstable = -1, ill = -1, attention = -1;
    EXPECT_EQ(ZLVgetdblquality(handle, lp, &max, ZLV_QUAL_KAPPA_MAX), c.want);
    EXPECT_EQ(ZLVgetdblquality(handle, lp, &stable, ZLV_QUAL_KAPPA_FRAC_STABLE), c.want);
    EXPECT_EQ(ZLVgetdblquality(handle, lp, &suspicious, ZLV_QUAL_KAPPA_FRAC_SUSPICIOUS), c.want);
    EXPECT_EQ(ZLVgetdblquality(handle, lp, &unstable, ZLV_QUAL_KAPPA_FRAC_UNSTABLE), c.want);
    EXPECT_EQ(ZLVgetdblquality(handle, lp, &ill, ZLV_QUAL_KAPPA_FRAC_ILLPOSED), c.want);
    EXPECT_EQ(ZLVgetdblquality(handle, lp, &attention, ZLV_QUAL_KAPPA_ATTENTION), c.want);
    if (c.want != 0) continue;
    // The node bases are suspicious: condition about 4e9.
    EXPECT_GT(max, 1e9);
    EXPECT_LT(max, 1e10);
    EXPECT_GT(suspicious, 0.5);
    EXPECT_DOUBLE_EQ(stable + suspicious + unstable + ill, 1.0);
    EXPECT_DOUBLE_EQ(attention, ill + 0.3 * unstable + 0.01 * suspicious);
  }
}

struct Issues {
  std::vector<int> ids;
  std::vector<std::string> texts;
  static int take(int id, const char *message, void *handle) {
    auto *self = static_cast<Issues *>(handle);
    self->ids.push_back(id);
    self->texts.emplace_back(message != nullptr ? message : "");
    return 0;
  }
};

TEST_F(KappaSampleTest, ModelAssistanceSamplesEveryBasisAndReportsTheClasses) {
  load_ill_conditioned();
  Issues seen;
  ASSERT_EQ(ZLVmodelasstcallbacksetfunc(handle, lp, Issues::take, &seen), 0) << errors;
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_DATACHECK, 2), 0);
  // Under data checking a column may still be named for both its bounds,
  // as the search does when it installs its global bounds.
  const int both[] = {0, 0};
  const double bounds[] = {0, 5};
  ASSERT_EQ(ZLVchgbds(handle, lp, 2, both, "LU", bounds), 0) << errors;
  solve();
  // Sampling was switched on for the run only.
  int level = -1;
  ASSERT_EQ(ZLVgetintparam(handle, ZLV_PARAM_MIPKAPPASTATS, &level), 0);
  EXPECT_EQ(level, 0);
  double suspicious = 0;
  ASSERT_EQ(ZLVgetdblquality(handle, lp, &suspicious, ZLV_QUAL_KAPPA_FRAC_SUSPICIOUS), 0) << errors;
  // One report per class with bases in it, with its share and count.
  int reported = 0;
  for (size_t k = 0; k < seen.ids.size(); ++k) {
    const int id = seen.ids[k];
    EXPECT_TRUE(id != 1034 && id != 1035) << seen.texts[k];
    if (id != 1033) continue;
    ++reported;
    char share[32];
    std::snprintf(share, sizeof share, "%6.2f%%", 100.0 * suspicious);
    EXPECT_NE(seen.texts[k].find(share), std::string::npos) << seen.texts[k];
    EXPECT_NE(seen.texts[k].find("suspicious condition number"), std::string::npos) << seen.texts[k];
  }
  EXPECT_EQ(reported, 1);
}

}  // namespace

// Worker threads sample into their own records; each merge carries their
// samples into the search's record, so a threaded solve reports about as
// many samples per node as a solve on one thread. stein27's trees have
// hundreds of nodes, so the root's samples do not decide the ratio.
TEST_F(KappaSampleTest, SamplesOfEveryThreadReachTheSearchRecord) {
  const std::string src = zelvo_test::data_path("miplib3/stein27.mps.gz");
  double ratio[2] = {0, 0};
  const int threads[2] = {1, 4};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(threads[k]);
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, src.c_str(), nullptr), 0) << errors;
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, threads[k]), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPKAPPASTATS, 2), 0);
    // The team of the master's tree: no root workers, whose b&c worker's
    // team may close the model at the root.
    ASSERT_EQ(ZLVsetintparam(handle, 2138, -1), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    const long long nodes = ZLVgetnodecnt(handle, lp);
    const int64_t sampled = mipkappa_count_sampled(env, mipkappa_stats_of(lp));
    ASSERT_GT(nodes, 10);
    ratio[k] = double(sampled) / double(nodes);
  }
  EXPECT_GT(ratio[0], 0.5);
  EXPECT_GT(ratio[1], 0.5 * ratio[0]);
}
