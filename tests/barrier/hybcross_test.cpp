// Barrier then crossover on afiro: the primal and the dual crossover end
// with an optimal simplex basis, barrier and crossover counters answer, and
// the time lines close the log; a non-convex QP's refusal is reported once.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "barfix.h"
#include "zelvo.h"
#include "zelvo/lu/kernelb.h"

using zelvo_test::BarRun;

namespace {

struct Text {
  std::string s;
  static void collect(void *h, const char *t) { static_cast<Text *>(h)->s += t; }
};


}  // namespace

TEST(HybridCrossover, BothKindsEndWithABasisAndTheTimeLines) {
  const std::regex crossover_line("Total crossover time = [0-9]+\\.[0-9]{2} sec\\. \\([0-9]+\\.[0-9]{2} ticks\\)\n");
  const std::regex total_line("\nTotal time on [0-9]+ threads = [0-9]+\\.[0-9]{2} sec\\. \\([0-9]+\\.[0-9]{2} ticks\\)\n");
  for (int kind : {int('p'), int('d'), int('n')}) {
    SCOPED_TRACE(kind);
    BarRun r;
    ASSERT_EQ(r.read("afiro"), 0);
    ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
    ASSERT_EQ(ZLVgetchannels(r.env, &results, &warning, &error, &log), 0);
    Text text;
    ASSERT_EQ(ZLVaddfuncdest(r.env, results, &text, Text::collect), 0);
    ZLVsetintparam(r.env, ZLVPARAM_Simplex_Display, 1);
    ASSERT_EQ(ZLVhybbaropt(r.env, r.lp, kind), 0);
    ZLVdelfuncdest(r.env, results, &text, Text::collect);
    EXPECT_EQ(ZLVgetstat(r.env, r.lp), 1);
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(r.env, r.lp, &obj), 0);
    EXPECT_NEAR(obj, -464.75314286, 1e-6 * 464.75314286);
    EXPECT_GT(ZLVgetbaritcnt(r.env, r.lp), 0);
    EXPECT_EQ(std::regex_search(text.s, crossover_line), kind != 'n') << text.s;
    EXPECT_TRUE(std::regex_search(text.s, total_line)) << text.s;
    if (kind == 'n') continue;
    EXPECT_EQ(ZLVgetmethod(r.env, r.lp), kind == 'p' ? 1 : 2);
    EXPECT_NE(text.s.find(kind == 'p' ? "\nPrimal crossover.\n" : "\nDual crossover.\n"), std::string::npos);
    const int n = ZLVgetnumcols(r.env, r.lp), m = ZLVgetnumrows(r.env, r.lp);
    std::vector<int> cstat(static_cast<size_t>(n)), rstat(static_cast<size_t>(m));
    ASSERT_EQ(ZLVgetbase(r.env, r.lp, cstat.data(), rstat.data()), 0);
    int basic = 0;
    for (int v : cstat) basic += v == 1;
    for (int v : rstat) basic += v == 1;
    EXPECT_EQ(basic, m);
    EXPECT_GT(ZLVgetcrossppushcnt(r.env, r.lp) + ZLVgetcrosspexchcnt(r.env, r.lp), 0);
  }
}

// The crossover's push and exchange counters answer the sums of what its
// summary lines print. On afiro kernel B leads the dual into a restart of
// its solve; on blend and share2b both pushes of the crossover move
// variables.
TEST(HybridCrossover, PushCountersMatchTheSummaryLines) {
  const std::regex summary("  (Primal|Dual):  Pushed ([0-9]+), exchanged ([0-9]+)\\.\n");
  struct Case {
    const char *model;
    int kind;
  };
  std::vector<Case> cases;
  for (const char *model : {"afiro", "blend", "share2b"})
    for (int kind : {int('p'), int('d')}) cases.push_back({model, kind});
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.model << ", kind " << char(c.kind));
    BarRun r;
    ASSERT_EQ(r.read(c.model), 0);
    ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
    ASSERT_EQ(ZLVgetchannels(r.env, &results, &warning, &error, &log), 0);
    Text text;
    ASSERT_EQ(ZLVaddfuncdest(r.env, results, &text, Text::collect), 0);
    ZLVsetintparam(r.env, ZLVPARAM_Simplex_Display, 1);
    const int st = ZLVhybbaropt(r.env, r.lp, c.kind);
    ZLVdelfuncdest(r.env, results, &text, Text::collect);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(ZLVgetstat(r.env, r.lp), 1);
    long long want[4] = {0, 0, 0, 0};  // primal push, exchange, dual push, exchange
    for (std::sregex_iterator it(text.s.begin(), text.s.end(), summary), end; it != end; ++it) {
      const int side = (*it)[1] == "Primal" ? 0 : 2;
      want[side] += std::stoll((*it)[2]);
      want[side + 1] += std::stoll((*it)[3]);
    }
    EXPECT_GT(want[0] + want[1] + want[2] + want[3], 0) << text.s;
    EXPECT_EQ(ZLVgetcrossppushcnt(r.env, r.lp), want[0]) << text.s;
    EXPECT_EQ(ZLVgetcrosspexchcnt(r.env, r.lp), want[1]) << text.s;
    EXPECT_EQ(ZLVgetcrossdpushcnt(r.env, r.lp), want[2]) << text.s;
    EXPECT_EQ(ZLVgetcrossdexchcnt(r.env, r.lp), want[3]) << text.s;
  }
}

// A non-convex objective at the default target is refused with 5002, its
// error line printed once with the name filled in (the barrier's report
// is not repeated as a raw template by the routine's frame), and the hint
// naming the targets that solve it printed once.
TEST(HybridCrossover, NonconvexRefusalIsReportedOnce) {
  for (const bool hybrid : {false, true}) {
    SCOPED_TRACE(hybrid ? "ZLVhybbaropt" : "ZLVbaropt");
    BarRun r;
    int st = 0;
    r.lp = ZLVcreateprob(r.env, &st, "nonconvex");
    ASSERT_NE(r.lp, nullptr);
    const double obj[2] = {1, 0}, rhs[1] = {1.5}, lb[2] = {0, 0}, ub[2] = {1, 1}, val[2] = {1, 1};
    const char sense[1] = {'L'};
    const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
    ASSERT_EQ(ZLVcopylp(r.env, r.lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    const ZLVNNZ qbeg[2] = {0, 2};
    const int qcnt[2] = {2, 2}, qind[4] = {0, 1, 0, 1};
    const double q[4] = {-2, 0.5, 0.5, -2};
    ASSERT_EQ(ZLVcopyquad(r.env, r.lp, qbeg, qcnt, qind, q), 0);
    ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
    ASSERT_EQ(ZLVgetchannels(r.env, &results, &warning, &error, &log), 0);
    Text text, warn;
    ASSERT_EQ(ZLVaddfuncdest(r.env, error, &text, Text::collect), 0);
    ASSERT_EQ(ZLVaddfuncdest(r.env, warning, &warn, Text::collect), 0);
    EXPECT_EQ(hybrid ? ZLVhybbaropt(r.env, r.lp, 'p') : ZLVbaropt(r.env, r.lp), 5002);
    ZLVdelfuncdest(r.env, error, &text, Text::collect);
    ZLVdelfuncdest(r.env, warning, &warn, Text::collect);
    const std::string hint =
        "QP with an indefinite objective can be solved\nto local optimality with optimality target 2,\n"
        "or to global optimality with optimality target 3.\n";
    const size_t h = warn.s.find(hint);
    EXPECT_NE(h, std::string::npos) << warn.s;
    EXPECT_EQ(warn.s.find(hint, h + 1), std::string::npos) << warn.s;
    const std::string line = "ZELVO Error  5002: objective is not convex.\n";
    const size_t at = text.s.find(line);
    EXPECT_NE(at, std::string::npos) << text.s;
    EXPECT_EQ(text.s.find("ZELVO Error  5002", at + 1), std::string::npos) << text.s;
    EXPECT_EQ(text.s.find("%s"), std::string::npos) << text.s;
  }
}
