// Root processing through the optimiser on a small knapsack: node limit 0,
// termination during the root, the cut families switched off for the tree,
// user cuts, pruning and the cut-loop exit of a relaxation callback, and the
// root a stop leaves packed.
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "miptest.h"
#include "support/support.h"
#include "zelvo/heur/mipheur7.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"

namespace {

constexpr ZLVLONG kRelaxation = 0x40;  // relaxation context

class RootTest : public MipTest {
 protected:
  RootTest() { search_on_problem = true; }
  // The four-binary knapsack (root LP 23.5, optimum 23) with its root kept
  // open.
  void knapsack() {
    four_binary_knapsack(handle, lp);
    // Gomory and rounding cuts close this root; the tests need the root LP above.
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FRACCUTS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_LANDPCUTS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIRCUTS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FLOWCOVERS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ZEROHALFCUTS, -1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_COVERS, -1), 0);
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
  }
  int solve() {
    results.clear();
    return ZLVmipopt(handle, lp);
  }
  // A fresh problem: max 3 x1 + 2 x2 + x3 over x1 + x2 <= 1, x2 + x3 <= 1,
  // binaries; the root LP's vertex (1, 0, 1) is integral (4).
  void fresh_three_binaries() {
    const std::vector<double> obj = {3, 2, 1}, lb(3, 0.0), ub(3, 1.0), val(4, 1.0);
    const std::vector<int> beg = {0, 1, 3}, cnt = {1, 2, 1}, ind = {0, 0, 1, 1};
    const double rhs[2] = {1, 1};
    const char sense[2] = {'L', 'L'};
    ASSERT_EQ(ZLVfreeprob(handle, &lp), 0);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "mip");
    ASSERT_EQ(status, 0);
    ASSERT_EQ(ZLVcopylp(handle, lp, 3, 2, -1, obj.data(), rhs, sense, beg.data(), cnt.data(), ind.data(),
                        val.data(), lb.data(), ub.data(), nullptr),
              0)
        << errors;
    ASSERT_EQ(ZLVcopyctype(handle, lp, "BBB"), 0) << errors;
  }
  // Lines of the results channel that start with text.
  int lines_starting(const char *text) const {
    const size_t n = std::strlen(text);
    int count = 0;
    for (size_t at = 0; at < results.size();) {
      count += results.compare(at, n, text) == 0 ? 1 : 0;
      const size_t end = results.find('\n', at);
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return count;
  }
  MipSearchState *search() { return lp->mipdata != nullptr ? lp->mipdata->search : nullptr; }
};

// What a relaxation callback does, by its handle.
struct CbPlan {
  int add_cut = 0;  // x1 + x2 + x3 <= 2
  int prune = 0;
  int exit_loop = 0;
  int calls = 0;
  int status = 0;  // last answer of the context function called
};

int relaxation_cb(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *h) {
  auto *p = static_cast<CbPlan *>(h);
  if (id != kRelaxation) return 0;
  ++p->calls;
  if (p->add_cut) {
    const double rhs = 2;
    const char sense = 'L';
    const ZLVNNZ beg = 0;
    const int ind[3] = {0, 1, 2};
    const double val[3] = {1, 1, 1};
    const int purge = 0, local = 0;
    p->status = ZLVcallbackaddusercuts(ctx, 1, 3, &rhs, &sense, &beg, ind, val, &purge, &local);
  }
  if (p->prune) p->status = ZLVcallbackprunenode(ctx);
  if (p->exit_loop) p->status = ZLVcallbackexitcutloop(ctx);
  return 0;
}

TEST_F(RootTest, NodeLimitZeroStopsAfterTheRoot) {
  knapsack();
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 0), 0);
  EXPECT_EQ(solve(), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 106);
}

TEST_F(RootTest, TerminationDuringTheRoot) {
  knapsack();
  volatile int flag = 1;
  ASSERT_EQ(ZLVsetterminate(handle, &flag), 0);
  EXPECT_EQ(solve(), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 114);
  ZLVsetterminate(handle, nullptr);
  // Limits that have passed when the root is processed.
  struct Case {
    int param;
    int expect;
  };
  for (const Case c : {Case{ZLV_PARAM_TILIM, 108}, Case{ZLV_PARAM_DETTILIM, 132}}) {
    SCOPED_TRACE(c.param);
    ASSERT_EQ(ZLVsetdblparam(handle, c.param, 0.0), 0);
    EXPECT_EQ(solve(), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), c.expect);
    ASSERT_EQ(ZLVsetdblparam(handle, c.param, 1e75), 0);
  }
}

// A stop during the root leaves the root held; one whose processing had
// started (state 'F') is packed for the next call, one in state 'N' keeps
// its bounds in the node LP.
TEST_F(RootTest, StopPacksARootWhoseProcessingStarted) {
  struct Plan {
    ZLVLP *lp = nullptr;
    char mark = 0;
    static int cb(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *h) {
      auto *p = static_cast<Plan *>(h);
      const ZLVLP *q = searched_problem(p->lp);
      if (id != kRelaxation || q->mipdata == nullptr || q->mipdata->worker == nullptr) return 0;
      if (auto *root = static_cast<MipNode *>(q->mipdata->worker->held_node)) root->state = p->mark;
      return ZLVcallbackabort(ctx);
    }
  };
  for (const char mark : {'F', 'N'}) {
    SCOPED_TRACE(mark);
    knapsack();
    Plan plan{lp, mark};
    ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, kRelaxation, Plan::cb, &plan), 0);
    EXPECT_EQ(solve(), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 114);
    const ZLVLP *q = searched_problem(lp);
    ASSERT_NE(q->mipdata, nullptr);
    const MipNode *root = q->mipdata->search != nullptr ? q->mipdata->search->root : nullptr;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->state, mark == 'F' ? 'T' : 'N');
    EXPECT_EQ(root->data != nullptr, mark == 'F');
    // The next call takes the search up from the held root.
    ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 0, nullptr, nullptr), 0);
    EXPECT_EQ(solve(), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
    EXPECT_DOUBLE_EQ(obj, 23);
  }
}

TEST_F(RootTest, FamiliesAtOneSeparateOnlyAtTheRoot) {
  knapsack();
  // Flow paths find no cuts here (cover cuts would close the root).
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FLOWPATHS, 1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_NODECUTS, 3), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ZEROHALFCUTS, 0), 0);
  // Zero-half cuts would close the root: the root LP takes no cut rows.
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_CUTSFACTOR, 0), 0);
  // The root ends open: what follows is branch and cut.
  solve();
  ASSERT_NE(search(), nullptr);
  EXPECT_EQ(search()->cuts.flowpaths, -1);
  EXPECT_EQ(search()->cuts.zerohalf, -1);
}

TEST_F(RootTest, UserCutAtTheRootClosesTheGap) {
  knapsack();
  CbPlan plan;
  plan.add_cut = 1;
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, kRelaxation, relaxation_cb, &plan), 0);
  EXPECT_EQ(solve(), 0) << errors;
  EXPECT_EQ(plan.status, 0);
  EXPECT_GE(plan.calls, 1);
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  double obj = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
  EXPECT_DOUBLE_EQ(obj, 23);
  std::vector<double> x(4);
  ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, 3), 0);
  EXPECT_EQ(x, (std::vector<double>{1, 1, 0, 0}));
  // The root was closed by its own solution: its line shows no node left.
  EXPECT_NE(results.find("\n      0     0 "), std::string::npos) << results;
  // The summary counts the applied user cut; the query agrees.
  EXPECT_NE(results.find("\n\nUser cuts applied:  1\n"), std::string::npos) << results;
  int n = -1;
  ASSERT_EQ(ZLVgetnumcuts(handle, lp, 15, &n), 0);
  EXPECT_EQ(n, 1);
}

// The integral objective gives the incumbent store its step; with an
// objective offset the base stays the linear part's and the store's
// constant takes the offset, so the incumbent's stored value lies on the
// lattice base + constant + k step.
TEST_F(RootTest, ObjectiveStepReachesTheStore) {
  knapsack();
  EXPECT_EQ(solve(), 0) << errors;
  double step = -1, base = -1;
  ASSERT_NE(search(), nullptr);
  mipincum_get_objective_lattice(search()->incumbent, &step, &base);
  EXPECT_EQ(step, 1);
  EXPECT_EQ(base, 0);
  double obj = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
  EXPECT_DOUBLE_EQ(obj, 23);
  knapsack();
  ASSERT_EQ(ZLVchgobjoffset(handle, lp, 0.5), 0);
  EXPECT_EQ(solve(), 0) << errors;
  mipincum_get_objective_lattice(search()->incumbent, &step, &base);
  EXPECT_EQ(step, 1);
  EXPECT_EQ(base, 0);
  const double constant = search()->incumbent->objective_offset;
  EXPECT_EQ(std::fabs(constant), 0.5);
  const double stored = mipincum_get_sol_objective(search()->incumbent);
  EXPECT_DOUBLE_EQ(stored - base - constant, std::round(stored - base - constant));
  ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
  EXPECT_DOUBLE_EQ(obj, 23.5);
}

TEST_F(RootTest, CutSummaryLinesBySetting) {
  knapsack();
  // At the defaults with no cut: no summary, not even the blank line.
  EXPECT_EQ(solve(), 0) << errors;
  EXPECT_EQ(results.find("applied"), std::string::npos) << results;
  // A family switched on by the user shows its line with count 0.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FLOWPATHS, 1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_CLIQUES, -1), 0);
  knapsack();  // a solved problem would answer at once
  EXPECT_EQ(solve(), 0) << errors;
  EXPECT_NE(results.find("\n\nFlow path cuts applied:  0\n"), std::string::npos) << results;
  EXPECT_EQ(results.find("Clique cuts"), std::string::npos);
  // No summary at display 0.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 0), 0);
  knapsack();
  EXPECT_EQ(solve(), 0) << errors;
  EXPECT_EQ(results.find("applied"), std::string::npos) << results;
}

TEST_F(RootTest, PrunedRootIsInfeasibleAndLogged) {
  knapsack();
  CbPlan plan;
  plan.prune = 1;
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, kRelaxation, relaxation_cb, &plan), 0);
  EXPECT_EQ(solve(), 0) << errors;
  EXPECT_EQ(plan.status, 0);
  EXPECT_EQ(plan.calls, 1);
  EXPECT_EQ(ZLVgetstat(handle, lp), 103);
  // The root line of the root LP, then the line of the closed root.
  EXPECT_NE(results.find("      0     1       23.5000     1"), std::string::npos) << results;
  EXPECT_NE(results.find("      0     0        cutoff"), std::string::npos) << results;
}

TEST_F(RootTest, ExitCutLoopLeavesTheRootOpen) {
  knapsack();
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 0), 0);
  CbPlan plan;
  plan.exit_loop = 1;
  plan.add_cut = 1;  // ignored: the callback asked to leave the loop
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, kRelaxation, relaxation_cb, &plan), 0);
  EXPECT_EQ(solve(), 0) << errors;
  EXPECT_EQ(plan.status, 0);
  EXPECT_EQ(ZLVgetstat(handle, lp), 106);
}

TEST_F(RootTest, BadUserCutsAreRefused) {
  knapsack();
  struct Bad {
    static int cb(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG, void *h) {
      auto *out = static_cast<std::vector<int> *>(h);
      if (!out->empty()) return 0;
      const double rhs = 1;
      const ZLVNNZ beg = 0;
      const int bad_col = 9, col = 0;
      const double one = 1;
      const char lsense = 'L', xsense = 'X';
      const int zero = 0;
      out->push_back(ZLVcallbackaddusercuts(ctx, 1, 1, &rhs, &lsense, &beg, &bad_col, &one, &zero, &zero));
      out->push_back(ZLVcallbackaddusercuts(ctx, 1, 1, &rhs, &xsense, &beg, &col, &one, &zero, &zero));
      out->push_back(ZLVcallbackaddusercuts(ctx, -1, 0, &rhs, &lsense, &beg, &col, &one, &zero, &zero));
      // Both per-cut arrays are required.
      out->push_back(ZLVcallbackaddusercuts(ctx, 1, 1, &rhs, &lsense, &beg, &col, &one, nullptr, &zero));
      out->push_back(ZLVcallbackaddusercuts(ctx, 1, 1, &rhs, &lsense, &beg, &col, &one, &zero, nullptr));
      return 0;
    }
  };
  std::vector<int> answers;
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 0), 0);
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, kRelaxation, Bad::cb, &answers), 0);
  EXPECT_EQ(solve(), 0) << errors;
  EXPECT_EQ(answers, (std::vector<int>{1200, 1003, 1003, 1004, 1004}));
  EXPECT_EQ(ZLVgetstat(handle, lp), 106);
}

// The three binaries of fresh_three_binaries: the root
// LP's vertex (1, 0, 1) is integral, so the root LP itself gives the only
// incumbent. The node log learns of it once: one incumbent file, and one
// starred line where lines are printed.
TEST_F(RootTest, IntegralRootLpWritesOneIncumbentFile) {
  char tmpl[] = "/tmp/rootincXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl, prefix = dir + "/inc";
  ASSERT_EQ(ZLVsetstrparam(handle, ZLV_PARAM_INTSOLFILEPREFIX, prefix.c_str()), 0);
  struct Case {
    int display;
    int starred;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {4, 1}};
  for (const Case c : cases) {
    SCOPED_TRACE(c.display);
    // A fresh problem each time: a solved one is not solved again.
    fresh_three_binaries();
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, c.display), 0);
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);  // no incumbent before the root LP
    EXPECT_EQ(solve(), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    double z = 0;
    EXPECT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    EXPECT_NEAR(z, 4.0, 1e-9);
    EXPECT_EQ(ZLVgetnodecnt(handle, lp), 0);
    FILE *f = std::fopen((prefix + "-00001.sol").c_str(), "r");
    EXPECT_NE(f, nullptr) << results;
    if (f != nullptr) std::fclose(f);
    EXPECT_EQ(std::fopen((prefix + "-00002.sol").c_str(), "r"), nullptr);
    EXPECT_EQ(lines_starting("*"), c.starred) << results;
    EXPECT_EQ(lines_starting("New incumbent written"), 1) << results;
    EXPECT_EQ(c.display == 1, results.find("Best integer =") != std::string::npos) << results;
    std::remove((prefix + "-00001.sol").c_str());
  }
  rmdir(dir.c_str());
}

// The same model with the start-of-solve heuristics on: the zero point (0)
// is the incumbent before the root LP, the integral root LP (4) the next.
// Each gets its own '*' line (or best-integer line) and file, in order:
// -00001.sol holds the zero point, -00002.sol the root LP's point.
TEST_F(RootTest, IncumbentFromBeforeTheRootLpGetsTheFirstFile) {
  char tmpl[] = "/tmp/preincXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl, prefix = dir + "/inc";
  ASSERT_EQ(ZLVsetstrparam(handle, ZLV_PARAM_INTSOLFILEPREFIX, prefix.c_str()), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);  // presolve alone would solve it
  auto read = [](const std::string &name) {
    std::string text;
    if (FILE *f = std::fopen(name.c_str(), "r")) {
      char buf[4096];
      for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
      std::fclose(f);
    }
    return text;
  };
  for (const int display : {0, 1, 2}) {
    SCOPED_TRACE(display);
    fresh_three_binaries();
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, display), 0);
    EXPECT_EQ(solve(), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    const std::string first = read(prefix + "-00001.sol"), second = read(prefix + "-00002.sol");
    EXPECT_NE(first.find("objectiveValue=\"0\""), std::string::npos) << results;
    EXPECT_NE(second.find("objectiveValue=\"4\""), std::string::npos) << results;
    EXPECT_EQ(std::fopen((prefix + "-00003.sol").c_str(), "r"), nullptr) << results;
    EXPECT_EQ(lines_starting("New incumbent written"), 2) << results;
    EXPECT_EQ(lines_starting("*"), display >= 2 ? 2 : 0) << results;
    EXPECT_EQ(lines_starting("Best integer ="), display == 1 ? 2 : 0) << results;
    // The log's first line is the incumbent's, after the root LP's timing.
    if (display == 2) {
      EXPECT_LT(results.find("Root relaxation"), results.find("\n*     0+")) << results;
    }
    std::remove((prefix + "-00001.sol").c_str());
    std::remove((prefix + "-00002.sol").c_str());
  }
  rmdir(dir.c_str());
}

// lseu repeats its presolve after the root (repeated presolve 3, whatever
// the root's incumbents fixed): the incumbent files of the pass after it go
// on from the first pass's numbers instead of writing over them.
TEST_F(RootTest, IncumbentFilesKeepTheirNumbersAcrossARepeatedPresolve) {
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("miplib3/lseu.mps.gz").c_str(), nullptr), 0);
  char tmpl[] = "/tmp/repfileXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl, prefix = dir + "/inc";
  ASSERT_EQ(ZLVsetstrparam(handle, ZLV_PARAM_INTSOLFILEPREFIX, prefix.c_str()), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_REPEATPRESOLVE, 3), 0);
  EXPECT_EQ(solve(), 0) << errors;
  double z = 0;
  EXPECT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NEAR(z, zelvo_test::known_optimum("miplib3", "lseu"), 1e-6);
  ASSERT_NE(results.find("Repeating presolve."), std::string::npos) << results;
  std::set<std::string> names;
  int written = 0;
  const std::string mark = "New incumbent written to file '";
  for (size_t at = results.find(mark); at != std::string::npos; at = results.find(mark, at + 1)) {
    ++written;
    const size_t b = at + mark.size();
    names.insert(results.substr(b, results.find('\'', b) - b));
  }
  EXPECT_GT(written, 1);
  EXPECT_EQ(int(names.size()), written) << results;
  // Numbered 1, 2, ... without a gap, and no incumbent twice: the pass
  // after the repeated presolve does not announce the one it carries.
  std::set<std::string> values;
  for (int k = 1; k <= written; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "-%05d.sol", k);
    EXPECT_EQ(names.count(prefix + name), 1u) << name;
    std::string text;
    if (FILE *f = std::fopen((prefix + name).c_str(), "r")) {
      char buf[4096];
      for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
      std::fclose(f);
    }
    const size_t at = text.find("objectiveValue=\"");
    ASSERT_NE(at, std::string::npos) << name;
    values.insert(text.substr(at, text.find('"', at + 16) - at));
  }
  EXPECT_EQ(int(values.size()), written) << results;
  for (const std::string &n : names) EXPECT_EQ(std::remove(n.c_str()), 0) << n;
  rmdir(dir.c_str());
}

// The cut rounds of the root each print their line below the root LP's,
// with the round's cuts in the Best Bound column; lines only where the
// display asks for them, and the search the same either way.
TEST_F(RootTest, CutRoundsPrintTheirRootLines) {
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("miplib3/p0201.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 0), 0);
  double ticks[2] = {0, 0};
  for (const int display : {1, 2}) {
    SCOPED_TRACE(display);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, display), 0);
    double t0 = 0, t1 = 0;
    ASSERT_EQ(ZLVgetdettime(handle, &t0), 0);
    EXPECT_EQ(solve(), 0) << errors;
    ASSERT_EQ(ZLVgetdettime(handle, &t1), 0);
    ticks[display - 1] = t1 - t0;
    int lp_lines = 0, cut_lines = 0;
    size_t first_lp = std::string::npos, first_cut = std::string::npos;
    for (size_t at = 0; at < results.size(); at = results.find('\n', at) + 1) {
      const size_t end = results.find('\n', at);
      const std::string line = results.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (line.compare(0, 13, "      0     1") == 0) {
        // Cuts show as "Cuts: n" or "<type>: n" where the bound would be.
        if (line.find(": ") != std::string::npos) {
          ++cut_lines;
          if (first_cut == std::string::npos) first_cut = at;
        } else {
          ++lp_lines;
          if (first_lp == std::string::npos) first_lp = at;
        }
      }
      if (end == std::string::npos) break;
    }
    if (display == 1) {
      EXPECT_EQ(lp_lines + cut_lines, 0) << results;
    } else {
      EXPECT_EQ(lp_lines, 1) << results;
      EXPECT_GT(cut_lines, 1) << results;
      EXPECT_LT(first_lp, first_cut) << results;
    }
    // A fresh problem for the next display level.
    ASSERT_EQ(ZLVfreeprob(handle, &lp), 0);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "mip");
    ASSERT_EQ(status, 0);
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("miplib3/p0201.mps.gz").c_str(), nullptr), 0);
  }
  EXPECT_EQ(ticks[0], ticks[1]);
}

}  // namespace

namespace {

// The lines of a log that are node-log lines: a node number (after an
// optional '*') in the first columns.
std::vector<std::string> node_lines(const std::string &text) {
  std::vector<std::string> out;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.size() > 13) {
      const size_t d = line.find_first_not_of(" *");
      if (d != std::string::npos && d < 7 && std::isdigit(static_cast<unsigned char>(line[d]))) out.push_back(line);
    }
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// Solutions the root's heuristics find get lines with a node-left count of
// the held root, never a negative one.
TEST_F(RootTest, RootHeuristicLinesCountTheOpenRoot) {
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 1), 0);
  for (const char *name : {"egout", "dcmulti"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(ZLVfreeprob(handle, &lp), 0);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "mip");
    ASSERT_EQ(status, 0);
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path(std::string("miplib3/") + name + ".mps.gz").c_str(),
                              nullptr),
              0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 0), 0);
    EXPECT_EQ(solve(), 0) << errors;
    int root_stars = 0;
    for (const std::string &line : node_lines(results)) {
      if (line[0] != '*' || line.compare(0, 7, "*     0") != 0) continue;
      ++root_stars;
      EXPECT_GE(std::atoll(line.substr(8, 5).c_str()), 0) << line;
    }
    EXPECT_GT(root_stars, 1) << results;
  }
}

// l152lav restarts from its tree: the pass after the restart prints no
// second line for its open root, whose own node line follows at once.
TEST_F(RootTest, PassAfterARestartPrintsNoRootLpLine) {
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("miplib3/l152lav.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 1), 0);  // the restart repeats the presolve
  ASSERT_EQ(ZLVsetlongparam(handle, 2116, 30), 0);            // a low horizon makes it restart
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 480), 0);
  EXPECT_EQ(solve(), 0) << errors;
  const size_t restart = results.find("Performing restart 1");
  ASSERT_NE(restart, std::string::npos) << results;
  // The first pass prints its root LP's line.
  EXPECT_NE(results.rfind("\n      0     1 ", restart), std::string::npos) << results;
  const std::vector<std::string> after = node_lines(results.substr(restart));
  ASSERT_FALSE(after.empty()) << results;
  for (size_t k = 1; k < after.size(); ++k)
    EXPECT_NE(after[k - 1].substr(7), after[k].substr(7)) << after[k - 1] << "\n" << after[k];
}

}  // namespace

// The first root round of a search without incumbent tries the
// LP-integrality fixing sub-MIP (heuristic code 37) by the heuristic
// effort alone: also with the node heuristics off (frequency -1), not
// with effort 0.
TEST_F(RootTest, FixingSubMipRunsWithTheNodeHeuristicsOff) {
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("miplib3/p0201.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
  for (double effort : {1.0, 0.0}) {
    SCOPED_TRACE(effort);
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_HEUREFFORT, effort), 0);
    MipSubmipCounters before{}, after{};
    mipheur7_counters(&before);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    mipheur7_counters(&after);
    const int stat = ZLVgetstat(handle, lp);
    EXPECT_TRUE(stat == 101 || stat == 102) << stat;
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    EXPECT_NEAR(z, zelvo_test::known_optimum("miplib3", "p0201"), 1e-6 * (1 + std::fabs(z)));
    EXPECT_EQ(after.calls[37] - before.calls[37], effort > 0 ? 1 : 0);
    // A fresh search for the next setting.
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("miplib3/p0201.mps.gz").c_str(), nullptr), 0);
  }
}

namespace {

// Calls of a user-cut callback at the root that adds nothing, by code.
struct RootCutCalls {
  int round = 0, last = 0;
  static int cb(ZLVCENVptr env, void *cbdata, int where, void *h, int *action) {
    auto *c = static_cast<RootCutCalls *>(h);
    *action = 0;
    int depth = -1;
    if (ZLVgetcallbacknodeinfo(env, cbdata, where, 0, 204, &depth) == 0 && depth == 0) {
      if (where == 106) ++c->round;
      if (where == 114) ++c->last;
    }
    return 0;
  }
};

}  // namespace

// A root round whose separators tighten bounds of the root LP but find no
// cut still counts as a successful round: the loop goes on. bell3a's third
// round is such a round (the loop used to end after it).
TEST_F(RootTest, RoundThatOnlyTightensBoundsKeepsTheRootGoing) {
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("miplib3/bell3a.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 0), 0);
  RootCutCalls calls;
  ASSERT_EQ(ZLVsetusercutcallbackfunc(handle, RootCutCalls::cb, &calls), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  ASSERT_EQ(ZLVsetusercutcallbackfunc(handle, nullptr, nullptr), 0);
  EXPECT_GT(calls.round, 3);
  // The last-round call comes once, when a round finds nothing.
  EXPECT_EQ(calls.last, 1);
}
