// Benders decomposition on generated two-stage models: facility location
// with open decisions in the master and the customers' flows in the
// subproblems, solved by decomposition and compared with the plain solve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/mip/mipbbeval.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipcuttype.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/mipext/zlvbenders.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/stubs.h"
#include "../support/failalloc.h"

namespace {

// The Benders record of the problem the MIP driver searched for lp (the
// presolved problem's, when presolve made one that carries a record), else
// lp's own.
BendersPartition *searched_partition(const ZLVLP *lp) {
  const ZLVLP *p = lp->presolve != nullptr ? lp->presolve->presolved : nullptr;
  return p != nullptr && p->benders != nullptr ? p->benders : lp->benders;
}

// Facility location: F facilities (open cost, capacity), C customers
// (demand). Columns: y_f (binary, or [0, 1] for the LP form), then x_fc
// for f, c (fraction of customer c served by f). Rows: per customer
// sum_f x_fc = 1; per pair x_fc <= y_f; with capacities, per facility
// sum_c d_c x_fc <= cap_f y_f.
struct Facility {
  int F = 0, C = 0;
  bool capacitated = false;
  std::vector<double> obj, lb, ub;
  std::string ctype;
  std::vector<double> rhs;
  std::vector<char> sense;
  std::vector<ZLVNNZ> beg;
  std::vector<int> ind;
  std::vector<double> val;
  int col_y(int f) const { return f; }
  int col_x(int f, int c) const { return F + f * C + c; }
};

Facility make_facility(int F, int C, unsigned seed, bool integer, bool capacitated) {
  Facility m;
  m.F = F, m.C = C, m.capacitated = capacitated;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> fx(F), fy(F), cx(C), cy(C), d(C);
  for (int f = 0; f < F; ++f) fx[f] = u(rng), fy[f] = u(rng);
  for (int c = 0; c < C; ++c) cx[c] = u(rng), cy[c] = u(rng), d[c] = 1 + std::floor(9 * u(rng));
  double total = 0;
  for (double v : d) total += v;
  for (int f = 0; f < F; ++f) {
    m.obj.push_back(std::round(20 + 30 * u(rng)));
    m.lb.push_back(0), m.ub.push_back(1);
    m.ctype.push_back(integer ? 'B' : 'C');
  }
  for (int f = 0; f < F; ++f)
    for (int c = 0; c < C; ++c) {
      const double dist = std::hypot(fx[f] - cx[c], fy[f] - cy[c]);
      m.obj.push_back(std::round(100 * dist * d[c]) / 10.0);
      m.lb.push_back(0), m.ub.push_back(1);
      m.ctype.push_back('C');
    }
  auto row = [&](double r, char s, std::vector<std::pair<int, double>> e) {
    m.beg.push_back(ZLVNNZ(m.ind.size()));
    m.rhs.push_back(r), m.sense.push_back(s);
    for (auto &p : e) m.ind.push_back(p.first), m.val.push_back(p.second);
  };
  for (int c = 0; c < C; ++c) {
    std::vector<std::pair<int, double>> e;
    for (int f = 0; f < F; ++f) e.push_back({m.col_x(f, c), 1.0});
    row(1, 'E', e);
  }
  for (int f = 0; f < F; ++f)
    for (int c = 0; c < C; ++c) row(0, 'L', {{m.col_x(f, c), 1.0}, {m.col_y(f), -1.0}});
  if (capacitated) {
    const double cap = std::ceil(1.6 * total / F);
    for (int f = 0; f < F; ++f) {
      std::vector<std::pair<int, double>> e;
      for (int c = 0; c < C; ++c) e.push_back({m.col_x(f, c), d[c]});
      e.push_back({m.col_y(f), -cap});
      row(0, 'L', e);
    }
  }
  return m;
}

class BendersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    ASSERT_EQ(status, 0);
    env = api_inner_env(handle);
    message_addfuncdest(env, env_error_channel(env), &errors, capture);
    message_addfuncdest(env, env_warning_channel(env), &warnings, capture);
    message_addfuncdest(env, env_results_channel(env), &results, capture);
  }
  void TearDown() override {
    for (ZLVLPptr &p : probs) ZLVfreeprob(handle, &p);
    message_delfuncdest(env, env_error_channel(env), &errors, capture);
    message_delfuncdest(env, env_warning_channel(env), &warnings, capture);
    message_delfuncdest(env, env_results_channel(env), &results, capture);
    ZLVcloseZELVO(&handle);
  }
  static void capture(void *h, const char *text) { *static_cast<std::string *>(h) += text; }

  ZLVLPptr build(const Facility &m, bool integer) {
    int status = 0;
    ZLVLPptr lp = ZLVcreateprob(handle, &status, "facility");
    EXPECT_EQ(status, 0);
    probs.push_back(lp);
    const int n = int(m.obj.size());
    EXPECT_EQ(ZLVnewcols(handle, lp, n, m.obj.data(), m.lb.data(), m.ub.data(),
                         integer ? m.ctype.c_str() : nullptr, nullptr),
              0)
        << errors;
    EXPECT_EQ(ZLVaddrows(handle, lp, 0, int(m.rhs.size()), ZLVNNZ(m.ind.size()), m.rhs.data(),
                         m.sense.data(), m.beg.data(), m.ind.data(), m.val.data(), nullptr, nullptr),
              0)
        << errors;
    return lp;
  }

  // Labels: 0 for the open decisions, customer c in subproblem
  // label(c) (a function of its index).
  void annotate(ZLVLPptr lp, const Facility &m, const std::vector<long long> &labels) {
    ASSERT_EQ(ZLVnewlongannotation(handle, lp, "zlvBendersPartition", 0), 0) << errors;
    int idx = -1;
    ASSERT_EQ(ZLVgetlongannotationindex(handle, lp, "zlvBendersPartition", &idx), 0);
    std::vector<int> cols;
    std::vector<ZLVLONG> vals;
    for (int f = 0; f < m.F; ++f)
      for (int c = 0; c < m.C; ++c) cols.push_back(m.col_x(f, c)), vals.push_back(labels[size_t(c)]);
    ASSERT_EQ(ZLVsetlongannotations(handle, lp, idx, 1, int(cols.size()), cols.data(), vals.data()), 0)
        << errors;
  }
  void annotate_blocks(ZLVLPptr lp, const Facility &m, int k) {
    std::vector<long long> labels;
    for (int c = 0; c < m.C; ++c) labels.push_back(c % k + 1);
    annotate(lp, m, labels);
  }

  // A facility model solved by the Benders loop at strategy 1 and the
  // master image of its optimum with eta 50 below the subproblem's value:
  // a point the candidate check cuts off.
  struct CandidatePoint {
    ZLVLPptr lp = nullptr;
    BendersSubproblemList *list = nullptr;
    ZLVLP *master = nullptr;
    int32_t n = 0, eta = -1;
    std::vector<double> low;
  };
  void candidate_point(CandidatePoint *p) {
    const Facility m = make_facility(4, 6, 97, true, true);
    p->lp = build(m, true);
    annotate_blocks(p->lp, m, 1);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 1), 0);
    ASSERT_EQ(ZLVbendersopt(handle, p->lp), 0) << errors;
    p->list = searched_partition(p->lp)->subproblems;
    ASSERT_NE(p->list, nullptr);
    p->master = p->list->master->master_lp;
    p->n = p->list->num_master_columns;
    std::vector<double> x(m.obj.size());
    p->low.assign(static_cast<size_t>(p->n), 0.0);
    ASSERT_EQ(ZLVgetx(handle, p->lp, x.data(), 0, int(x.size()) - 1), 0);
    zlvbenders_map_to_master(env, p->list->master, x.data(), p->low.data(), nullptr);
    p->eta = p->list->items[0]->eta_column;
    ASSERT_GE(p->eta, 0);
    p->low[size_t(p->eta)] -= 50;
  }

  // The plain optimum of the same model without decomposition.
  double plain_optimum(const Facility &m, bool integer) {
    ZLVLPptr lp = build(m, integer);
    const int saved = 0;
    EXPECT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, -1), 0);
    EXPECT_EQ(integer ? ZLVmipopt(handle, lp) : ZLVlpopt(handle, lp), 0) << errors;
    EXPECT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, saved), 0);
    double v = 0;
    EXPECT_EQ(ZLVgetobjval(handle, lp, &v), 0) << errors;
    return v;
  }

  // Largest violation of the rows and bounds of m at x.
  static double violation(const Facility &m, const std::vector<double> &x) {
    double worst = 0;
    for (size_t j = 0; j < x.size(); ++j) {
      worst = std::max({worst, m.lb[j] - x[j], x[j] - m.ub[j]});
      if (m.ctype[j] == 'B') worst = std::max(worst, std::fabs(x[j] - std::round(x[j])));
    }
    for (size_t i = 0; i < m.rhs.size(); ++i) {
      const size_t e = i + 1 < m.beg.size() ? size_t(m.beg[i + 1]) : m.ind.size();
      double a = 0;
      for (size_t q = size_t(m.beg[i]); q < e; ++q) a += m.val[q] * x[size_t(m.ind[q])];
      const double r = m.rhs[i];
      if (m.sense[i] == 'L') worst = std::max(worst, a - r);
      else if (m.sense[i] == 'G') worst = std::max(worst, r - a);
      else worst = std::max(worst, std::fabs(a - r));
    }
    return worst;
  }

  void expect_solution(ZLVLPptr lp, const Facility &m, double expected, bool integer) {
    double v = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &v), 0) << errors;
    EXPECT_NEAR(v, expected, 1e-4 * (1 + std::fabs(expected))) << results;
    std::vector<double> x(m.obj.size());
    ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, int(x.size()) - 1), 0) << errors;
    Facility typed = m;
    if (!integer) typed.ctype.assign(typed.ctype.size(), 'C');
    EXPECT_LE(violation(typed, x), 1e-6);
    double own = 0;
    for (size_t j = 0; j < x.size(); ++j) own += m.obj[j] * x[j];
    EXPECT_NEAR(own, v, 1e-6 * (1 + std::fabs(v)));
  }

  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  std::vector<ZLVLPptr> probs;
  std::string errors, warnings, results;
};

struct Case {
  int F, C;
  unsigned seed;
  int blocks;        // annotated subproblems; 0: automatic (strategy 3)
  bool capacitated;
};

// ---- The MIP road ---------------------------------------------------------------------

// The statuses that end a round, a loop or a candidate check: every time
// and deterministic-time limit (of the LP, MIP, conflict and other forms)
// and the aborts; an ordinary end does not stop.
TEST(BendersStopStatus, LimitsAndAborts) {
  for (int st : {11, 33, 107, 108, 1123, 1712, 25, 39, 131, 132, 1124, 1715, 13, 113, 114}) {
    EXPECT_TRUE(zlvbenders_is_stop_status(st)) << st;
  }
  for (int st : {0, 1, 2, 3, 10, 12, 101, 102, 103, 105, 1001}) {
    EXPECT_FALSE(zlvbenders_is_stop_status(st)) << st;
  }
}

TEST_F(BendersTest, MipRoadReachesThePlainOptimum) {
  const Case cases[] = {
      {3, 4, 1, 1, false}, {4, 6, 2, 3, false}, {5, 8, 3, 8, false},
      {4, 6, 4, 0, true},  {5, 7, 5, 1, true},  {6, 10, 6, 0, false},
  };
  for (const Case &c : cases) {
    // Annotated: as given (strategy 1) and refined (strategy 2);
    // otherwise automatic (strategy 3).
    for (int strategy : {1, 2, 3}) {
      if ((c.blocks > 0) == (strategy == 3)) continue;
      SCOPED_TRACE(std::to_string(c.F) + "x" + std::to_string(c.C) + " seed " + std::to_string(c.seed) +
                   " blocks " + std::to_string(c.blocks) + " strategy " + std::to_string(strategy));
      const Facility m = make_facility(c.F, c.C, c.seed, true, c.capacitated);
      const double expected = plain_optimum(m, true);
      ZLVLPptr lp = build(m, true);
      if (c.blocks > 0) annotate_blocks(lp, m, c.blocks);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, strategy), 0);
      ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
      EXPECT_EQ(ZLVgetstat(handle, lp), 101);
      expect_solution(lp, m, expected, true);
      double bound = 0;
      ASSERT_EQ(ZLVgetbestobjval(handle, lp, &bound), 0);
      EXPECT_LE(bound, expected + 1e-6 * (1 + std::fabs(expected)));
      int cuts = -1;
      ASSERT_EQ(ZLVgetnumcuts(handle, lp, 21, &cuts), 0);
      EXPECT_GT(cuts, 0);
    }
  }
  EXPECT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
}

// The root loop's progress table takes the node log's form and follows
// the MIP display: nothing below 2, a node line per iteration from 2 on,
// the cut column counting the round's Benders cuts; the loop's log level
// comes back. The master takes the loop's cuts without those slack at its
// last point.
TEST_F(BendersTest, MipRoadLogFollowsTheMipDisplay) {
  const Facility m = make_facility(6, 10, 6, true, false);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 3), 0);
  for (int display : {1, 2, 5}) {
    SCOPED_TRACE(display);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, display), 0);
    ZLVLPptr lp = build(m, true);
    results.clear();
    ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    int level = -1;
    ASSERT_EQ(ZLVgetintparam(handle, 1502, &level), 0);
    EXPECT_EQ(level, 1);
    // The loop's lines follow the decomposed problem's presolve and come
    // before the master's search starts its log.
    const size_t begin = std::min(results.find("      0     0 "), results.size());
    size_t end = results.size();
    for (const char *mark : {"Tried aggregator", "MIP Presolve", "Reduced MIP", "Root relaxation"})
      end = std::min(end, results.find(mark, begin));
    const std::string loop = results.substr(begin, end - begin);
    if (display >= 2) { EXPECT_LT(results.find("Presolve time"), begin) << results; }
    // From display 5 the master solves log with the user's simplex display,
    // which the MIP optimiser keeps while it runs with it at 0.
    // (The detailed display restarts the loop's count at every line.)
    if (display >= 5) {
      EXPECT_NE(loop.find("Iteration log"), std::string::npos) << results;
      continue;
    }
    if (display == 2) { EXPECT_EQ(loop.find("Iteration log"), std::string::npos) << results; }
    int64_t lines = 0, added = 0;
    for (size_t at = loop.find("      0     0 "); at != std::string::npos;
         at = loop.find("      0     0 ", at + 1)) {
      if (at != 0 && loop[at - 1] != '\n') continue;
      ++lines;
      const size_t eol = loop.find('\n', at), cut = loop.find("Benders: ", at);
      if (cut < eol) added += std::atoll(loop.c_str() + cut + 9);
    }
    if (display < 2) {
      EXPECT_EQ(lines, 0) << results;
      continue;
    }
    // The decomposition belongs to the problem the MIP driver searched.
    const ZLVLP *searched = lp->presolve != nullptr && lp->presolve->presolved != nullptr ? lp->presolve->presolved : lp;
    ASSERT_NE(searched->benders, nullptr);
    const BendersMaster *master = searched->benders->master;
    EXPECT_GE(master->iterations, 2) << results;
    EXPECT_GE(lines, master->iterations) << results;
    // The master keeps the loop's cuts but those slack at its last point:
    // fewer rows than the cut column adds up to, and its relaxation still
    // reaches the loop's bound.
    EXPECT_EQ(master->cuts_in_master, ZLVgetnumrows(handle, master->master_lp) - master->master_rows);
    EXPECT_GT(master->cuts_in_master, 0);
    EXPECT_LT(master->cuts_in_master, added) << results;
    int status = 0;
    ZLVLPptr relax = ZLVcloneprob(handle, master->master_lp, &status);
    ASSERT_EQ(status, 0);
    probs.push_back(relax);
    ASSERT_EQ(ZLVchgprobtype(handle, relax, ZLV_PROB_LP), 0);
    ASSERT_EQ(ZLVlpopt(handle, relax), 0);
    double v = 0;
    ASSERT_EQ(ZLVgetobjval(handle, relax, &v), 0);
    EXPECT_NEAR(v, master->loop_bound, 1e-6 * (1 + std::fabs(v)));
  }
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 2), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
}

// The Benders heuristic submits completed solutions of candidates that
// only optimality cuts rejected, the node hook completes integral points
// left without branches: with the heuristic effort at 0 or 1 and at 1 or
// 4 threads the search ends at the plain optimum, with a point feasible
// for the whole model.
TEST_F(BendersTest, HeuristicAndNodeHookKeepTheOptimum) {
  const Case cases[] = {{5, 8, 3, 2, false}, {5, 7, 5, 1, true}};
  for (const Case &c : cases) {
    const Facility m = make_facility(c.F, c.C, c.seed, true, c.capacitated);
    const double expected = plain_optimum(m, true);
    for (double effort : {0.0, 1.0})
      for (int threads : {1, 4}) {
        SCOPED_TRACE(std::to_string(c.F) + "x" + std::to_string(c.C) + " effort " + std::to_string(effort) +
                     " threads " + std::to_string(threads));
        ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_HEUREFFORT, effort), 0);
        ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, threads), 0);
        ZLVLPptr lp = build(m, true);
        annotate_blocks(lp, m, c.blocks);
        ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
        EXPECT_EQ(ZLVgetstat(handle, lp), 101);
        expect_solution(lp, m, expected, true);
      }
  }
  EXPECT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_HEUREFFORT, 1.0), 0);
  EXPECT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 0), 0);
}

TEST_F(BendersTest, MipoptTakesTheDecompositionUnderStrategy3) {
  const Facility m = make_facility(4, 6, 11, true, true);
  const double expected = plain_optimum(m, true);
  ZLVLPptr lp = build(m, true);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 3), 0);
  results.clear();
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_NE(results.find("Benders: "), std::string::npos) << results;
  expect_solution(lp, m, expected, true);
  int32_t st = -2;
  ASSERT_EQ(ZLVgetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, &st), 0);
  EXPECT_EQ(st, 3);
}

// Under hidden 1508 = 1 the MIP road refines the partition itself, for
// strategies 2 and 3 only: the uncapacitated customers are independent
// blocks.
TEST_F(BendersTest, MipRoadRefinesUnder1508) {
  const Facility m = make_facility(3, 5, 31, true, false);
  const double expected = plain_optimum(m, true);
  ASSERT_EQ(ZLVsetintparam(handle, 1508, 1), 0);
  for (int strategy : {1, 2}) {
    SCOPED_TRACE(strategy);
    ZLVLPptr lp = build(m, true);
    annotate_blocks(lp, m, 1);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, strategy), 0);
    ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    expect_solution(lp, m, expected, true);
    EXPECT_EQ(searched_partition(lp)->num_subproblems, strategy == 2 ? m.C : 1);
  }
  ASSERT_EQ(ZLVsetintparam(handle, 1508, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
}

// The root loop shows each iteration to the decomposed problem's progress
// callback, which may abort the solve there.
// Counts (and may abort at) the progress calls made once the
// decomposition is built: those of its root loop, not of the presolve
// before it.
struct ProgressProbe {
  int calls = 0;
  bool abort = false;
  const ZLVLP *lp = nullptr;
  // The decomposed problem's best bound at each call.
  std::vector<double> bounds;
};

int progress_probe(ZLVCALLBACKCONTEXTptr context, ZLVLONG id, void *handle) {
  auto *p = static_cast<ProgressProbe *>(handle);
  const BendersPartition *part = p->lp != nullptr ? searched_partition(p->lp) : nullptr;
  if (id == ZLV_CALLBACK_CONTEXT_GLOBAL_PROGRESS && part != nullptr && part->master != nullptr) {
    ++p->calls;
    const ZLVLP *d = part->master->problem;
    if (d != nullptr && d->mipdata != nullptr && d->mipdata->search != nullptr)
      p->bounds.push_back(d->mipdata->search->info.global_lower_bound);
    if (p->abort) return ZLVcallbackabort(context);
  }
  return 0;
}

TEST_F(BendersTest, MipRoadLoopCallsTheProgressCallback) {
  const Facility m = make_facility(6, 10, 6, true, false);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 3), 0);
  for (bool abort : {false, true}) {
    SCOPED_TRACE(abort);
    ZLVLPptr lp = build(m, true);
    ProgressProbe probe;
    probe.abort = abort;
    probe.lp = lp;
    ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, ZLV_CALLBACK_CONTEXT_GLOBAL_PROGRESS, progress_probe, &probe), 0);
    ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
    const BendersMaster *master = searched_partition(lp)->master;
    if (abort) {
      EXPECT_EQ(probe.calls, 1);
      EXPECT_EQ(master->iterations, 0);
      EXPECT_EQ(ZLVgetstat(handle, lp), 114);
    } else {
      EXPECT_GE(probe.calls, master->iterations);
      EXPECT_EQ(ZLVgetstat(handle, lp), 101);
      // The callback sees the loop's dual bound as the best bound, rising
      // and never above the optimum.
      double objective = 0;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &objective), 0);
      ASSERT_EQ(probe.bounds.size(), size_t(probe.calls));
      for (size_t k = 0; k < probe.bounds.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_GT(probe.bounds[k], -1e20);
        EXPECT_LE(probe.bounds[k], objective + 1e-6 * (1 + std::fabs(objective)));
        if (k > 0) {
          EXPECT_GE(probe.bounds[k], probe.bounds[k - 1]);
        }
      }
    }
  }
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
}

// The loop's log settings and the displays as the root loop sees them:
// below MIP display 2 no log; from 2 to 4 a line per iteration; from 5 on
// the loop keeps a log level of 2 or more as given and the master solves
// run with the user's five displays, which the MIP optimiser keeps while
// it runs them at 0. Everything comes back afterwards.
struct LoopSettingsProbe {
  ZLVENV *env = nullptr;
  const ZLVLP *lp = nullptr;
  int seen = 0;
  int32_t level = -1, presolve_display = -1, simplex_display = -1;
  int64_t interval = -1;
};

int loop_settings_probe(ZLVCALLBACKCONTEXTptr, ZLVLONG id, void *handle) {
  auto *p = static_cast<LoopSettingsProbe *>(handle);
  const BendersPartition *part = searched_partition(p->lp);
  if (id != ZLV_CALLBACK_CONTEXT_GLOBAL_PROGRESS || part == nullptr || part->master == nullptr || p->seen++)
    return 0;
  p->level = zlvparams_int_or(p->env, 1502, -1);
  p->interval = zlvparams_long_or(p->env, 1503, -1);
  p->presolve_display = zlvparams_int_or(p->env, 1043, -1);
  p->simplex_display = zlvparams_int_or(p->env, ZLV_PARAM_SIMDISPLAY, -1);
  return 0;
}

TEST_F(BendersTest, MipRoadLoopSettingsFollowTheMipDisplay) {
  const Facility m = make_facility(4, 6, 6, true, false);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 3), 0);
  ASSERT_EQ(ZLVsetintparam(handle, 1502, 3), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SIMDISPLAY, 2), 0);
  const struct {
    int display;
    int32_t level;
    int64_t interval;
    int32_t presolve_display, simplex_display;
  } cases[] = {{1, 0, 0, 0, 0}, {3, 1, 1, 0, 0}, {5, 3, 1, 1, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.display);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, c.display), 0);
    ZLVLPptr lp = build(m, true);
    LoopSettingsProbe probe;
    probe.env = env;
    probe.lp = lp;
    ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, ZLV_CALLBACK_CONTEXT_GLOBAL_PROGRESS, loop_settings_probe, &probe), 0);
    ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    ASSERT_GT(probe.seen, 0);
    EXPECT_EQ(probe.level, c.level);
    EXPECT_EQ(probe.interval, c.interval);
    EXPECT_EQ(probe.presolve_display, c.presolve_display);
    EXPECT_EQ(probe.simplex_display, c.simplex_display);
    EXPECT_EQ(zlvparams_int_or(env, 1502, -1), 3);
    EXPECT_EQ(zlvparams_long_or(env, 1503, -1), 0);
    EXPECT_EQ(zlvparams_int_or(env, 1043, -1), 1);
    EXPECT_EQ(zlvparams_int_or(env, ZLV_PARAM_SIMDISPLAY, -1), 2);
  }
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 2), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SIMDISPLAY, 1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, 1502, 1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
}

// ---- The LP road ----------------------------------------------------------------------

TEST_F(BendersTest, LpRoadReachesThePlainOptimum) {
  const Case cases[] = {{3, 4, 21, 1, false}, {4, 7, 22, 3, true}, {6, 12, 23, 5, false}};
  // With and without the in-out stabilisation of the master points.
  for (int inout : {1, 0}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::to_string(c.seed) + " in-out " + std::to_string(inout));
      ASSERT_EQ(ZLVsetintparam(handle, 1513, inout), 0);
      const Facility m = make_facility(c.F, c.C, c.seed, false, c.capacitated);
      const double expected = plain_optimum(m, false);
      ZLVLPptr lp = build(m, false);
      annotate_blocks(lp, m, c.blocks);
      results.clear();
      ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
      EXPECT_EQ(ZLVgetstat(handle, lp), 1) << results;
      expect_solution(lp, m, expected, false);
      char header[128];
      std::snprintf(header, sizeof header, "%8s %15s %15s %8s %8s %8s %8s\n", "It", "Primal bound",
                    "Dual bound", "#ocuts", "#fcuts", "Itcnt", "Time");
      EXPECT_NE(results.find(header), std::string::npos) << results;
    }
  }
  ASSERT_EQ(ZLVsetintparam(handle, 1513, 1), 0);
  // With the subproblems' solve work released after each solve (hidden
  // 1517), the road reaches the same optimum and the subproblem LPs keep no
  // solution between rounds.
  {
    const Facility m = make_facility(4, 7, 22, false, true);
    const double expected = plain_optimum(m, false);
    ZLVLPptr lp = build(m, false);
    annotate_blocks(lp, m, 3);
    ASSERT_EQ(ZLVsetintparam(handle, 1517, 1), 0);
    const int status = ZLVbendersopt(handle, lp);
    ASSERT_EQ(ZLVsetintparam(handle, 1517, 0), 0);
    ASSERT_EQ(status, 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 1);
    expect_solution(lp, m, expected, false);
    const BendersSubproblemList *list = searched_partition(lp)->subproblems;
    ASSERT_NE(list, nullptr);
    for (int32_t k = 0; k < list->count; ++k) EXPECT_EQ(ZLVgetstat(handle, list->items[k]->lp), 0);
  }
  // Subproblems cutting faster than the list's average (hidden 1507 at 1)
  // wait while the others give cuts: the road still reaches the optimum,
  // the list counts the solves and cuts of its subproblems, and some
  // subproblem was left waiting in some round.
  {
    const Facility m = make_facility(6, 12, 23, false, false);
    const double expected = plain_optimum(m, false);
    ZLVLPptr lp = build(m, false);
    annotate_blocks(lp, m, 5);
    ASSERT_EQ(ZLVsetdblparam(handle, 1507, 1.0), 0);
    const int status = ZLVbendersopt(handle, lp);
    ASSERT_EQ(ZLVsetdblparam(handle, 1507, 1e75), 0);
    ASSERT_EQ(status, 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 1);
    expect_solution(lp, m, expected, false);
    const BendersSubproblemList *list = searched_partition(lp)->subproblems;
    ASSERT_NE(list, nullptr);
    int64_t solves = 0, cuts = 0;
    for (int32_t k = 0; k < list->count; ++k)
      solves += list->items[k]->stats.solves, cuts += list->items[k]->stats.cut_derivations;
    EXPECT_GT(list->stats.skips, 0);
    EXPECT_EQ(list->stats.cut_derivations, cuts);
    EXPECT_LE(list->stats.solves, solves);
  }
  // Strategy 0 was used as 2 and reads back as 0.
  int32_t st = -2;
  ASSERT_EQ(ZLVgetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, &st), 0);
  EXPECT_EQ(st, 0);
}

// The skip test of the first pass compares each subproblem with the list's
// rate as the pass has raised it so far: a subproblem at 1 cut in 3 solves
// waits behind a list at 0 cuts, but not once the subproblem before it in
// the same pass has cut (1 in 2).
TEST_F(BendersTest, FirstPassSkipReadsTheListRateOfThePass) {
  const Facility m = make_facility(3, 4, 21, false, false);
  ZLVLPptr lp = build(m, false);
  annotate_blocks(lp, m, 2);
  ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
  BendersSubproblemList *list = searched_partition(lp)->subproblems;
  ASSERT_NE(list, nullptr);
  ASSERT_GE(list->count, 2);
  list->stats = workerstats_null;
  for (int32_t k = 0; k < list->count; ++k) list->items[k]->stats = workerstats_null;
  list->items[1]->stats.cut_derivations = 1;
  list->items[1]->stats.solves = 2;
  // No facility open: every block is infeasible and cuts.
  std::vector<double> x(size_t(list->num_master_columns), 0.0);
  ASSERT_EQ(ZLVsetdblparam(handle, 1507, 1.0), 0);
  BendersRound round{};
  const int s = zlvbenders_separate_round(env, list, x.data(), nullptr, &round, 1);
  ASSERT_EQ(ZLVsetdblparam(handle, 1507, 1e75), 0);
  ASSERT_EQ(s, 0) << errors;
  EXPECT_EQ(list->items[0]->stats.cut_derivations, 1);
  EXPECT_EQ(list->items[1]->stats.skips, 0);
  EXPECT_EQ(list->items[1]->stats.state, 3);
  EXPECT_EQ(list->stats.skips, 0);
  EXPECT_GE(round.rows, 2);
  zlvbenders_round_free(env, &round);
}

// The subproblem solves run with their own settings whatever the caller
// set, and the caller's values come back: with the barrier as worker
// algorithm and the caller asking for no crossover, every subproblem still
// ends with a basic solution (solution type 1 in the solve).
TEST_F(BendersTest, SubproblemSolvesRunWithTheirOwnSettings) {
  const Facility m = make_facility(4, 7, 22, false, true);
  const double expected = plain_optimum(m, false);
  ZLVLPptr lp = build(m, false);
  annotate_blocks(lp, m, 3);
  const int user[][2] = {{ZLV_PARAM_SOLUTIONTYPE, 2}, {ZLV_PARAM_PREREFORM, 0}, {ZLV_PARAM_REDUCE, 1},
                         {ZLV_PARAM_WORKERALG, 4}};
  for (const auto &u : user) ASSERT_EQ(ZLVsetintparam(handle, u[0], u[1]), 0);
  zlvparams_set_int(env, 1017, 2);
  ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 1) << results;
  expect_solution(lp, m, expected, false);
  ASSERT_NE(lp->benders, nullptr);
  const BendersSubproblemList *list = searched_partition(lp)->subproblems;
  ASSERT_NE(list, nullptr);
  ASSERT_GE(list->count, 1);
  for (int32_t k = 0; k < list->count; ++k) {
    int method = -1, type = -1, pfeas = -1, dfeas = -1;
    ASSERT_EQ(ZLVsolninfo(handle, list->items[k]->lp, &method, &type, &pfeas, &dfeas), 0) << errors;
    EXPECT_EQ(type, 1) << k;  // basic
  }
  for (const auto &u : user) {
    int v = -9;
    ASSERT_EQ(ZLVgetintparam(handle, u[0], &v), 0);
    EXPECT_EQ(v, u[1]) << u[0];
  }
  EXPECT_EQ(zlvparams_int_or(env, 1017, -1), 2);
}

// The progress table's lines, one per iteration with hidden 1503 at 1:
// cells at fixed positions in their formats, the iteration column counting
// from 0, a blank primal cell until a primal bound exists, and a last line
// without cuts at the optimum.
TEST_F(BendersTest, ProgressTableCellsHaveTheirFormats) {
  const Facility m = make_facility(6, 12, 23, false, false);
  const double expected = plain_optimum(m, false);
  for (int inout : {1, 0}) {
    SCOPED_TRACE(inout);
    ZLVLPptr lp = build(m, false);
    annotate_blocks(lp, m, 5);
    ASSERT_EQ(ZLVsetlongparam(handle, 1503, 1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, 1513, inout), 0);
    results.clear();
    ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
    ASSERT_EQ(ZLVsetlongparam(handle, 1503, 0), 0);
    ASSERT_EQ(ZLVsetintparam(handle, 1513, 1), 0);
    char header[128];
    std::snprintf(header, sizeof header, "%8s %15s %15s %8s %8s %8s %8s\n", "It", "Primal bound", "Dual bound",
                  "#ocuts", "#fcuts", "Itcnt", "Time");
    size_t at = results.find(header);
    ASSERT_NE(at, std::string::npos) << results;
    at += std::strlen(header);
    std::vector<std::string> lines;
    while (at < results.size()) {
      const size_t end = results.find('\n', at);
      if (end == std::string::npos) break;
      const std::string line = results.substr(at, end - at);
      if (line.size() != 76 || line.find_first_not_of(" 0123456789.-") != std::string::npos) break;
      lines.push_back(line);
      at = end + 1;
    }
    ASSERT_GE(lines.size(), 2u) << results;
    auto cell = [](const std::string &line, size_t from, size_t width) { return line.substr(from, width); };
    // A cell read back and written again in its format gives itself.
    auto same_int = [](const std::string &c, const char *fmt) {
      char buf[64];
      std::snprintf(buf, sizeof buf, fmt, std::atoll(c.c_str()));
      return c == buf;
    };
    auto same_dbl = [](const std::string &c, const char *fmt) {
      char buf[64];
      std::snprintf(buf, sizeof buf, fmt, std::atof(c.c_str()));
      return c == buf;
    };
    bool had_primal = false;
    for (size_t k = 0; k < lines.size(); ++k) {
      const std::string &l = lines[k];
      SCOPED_TRACE(l);
      EXPECT_TRUE(same_int(cell(l, 0, 8), "%8lld"));
      EXPECT_EQ(std::atoll(cell(l, 0, 8).c_str()), (long long)k);
      const std::string primal = cell(l, 8, 16);
      if (primal == std::string(16, ' ')) {
        EXPECT_FALSE(had_primal);
      } else {
        EXPECT_TRUE(same_dbl(primal, " %15.2f"));
        had_primal = true;
      }
      EXPECT_TRUE(same_dbl(cell(l, 24, 16), " %15.2f"));
      EXPECT_TRUE(same_int(cell(l, 40, 9), " %8lld"));
      EXPECT_TRUE(same_int(cell(l, 49, 9), " %8lld"));
      EXPECT_TRUE(same_int(cell(l, 58, 9), " %8lld"));
      EXPECT_TRUE(same_dbl(cell(l, 67, 9), " %8.2f"));
    }
    const std::string &last = lines.back();
    EXPECT_EQ(std::atoll(cell(last, 40, 9).c_str()) + std::atoll(cell(last, 49, 9).c_str()), 0);
    EXPECT_NEAR(std::atof(cell(last, 24, 16).c_str()), expected, 0.006 + 1e-9 * std::fabs(expected));
    EXPECT_GT(std::atoll(cell(lines[0], 40, 9).c_str()) + std::atoll(cell(lines[0], 49, 9).c_str()), 0);
  }
}

// The header call starts the iteration count afresh whenever the table is
// shown, with or without a header due; with the table off the count stays.
TEST_F(BendersTest, HeaderCallRestartsTheIterationCount) {
  const Facility m = make_facility(3, 5, 31, false, false);
  ZLVLPptr lp = build(m, false);
  annotate_blocks(lp, m, 2);
  ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
  BendersMaster *master = searched_partition(lp)->master;
  ASSERT_NE(master, nullptr);
  const struct {
    int level;
    int64_t before, after;
    bool header;
  } cases[] = {{1, 7, 0, false}, {1, -1, 0, true}, {0, 7, 7, false}, {0, -1, -1, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.level * 100 + c.before);
    ASSERT_EQ(ZLVsetintparam(handle, 1502, c.level), 0);
    master->iterations = c.before;
    results.clear();
    zlvbenders_print_header(env, master);
    EXPECT_EQ(master->iterations, c.after);
    EXPECT_EQ(results.find("Primal bound") != std::string::npos, c.header) << results;
  }
  ASSERT_EQ(ZLVsetintparam(handle, 1502, 1), 0);
}

TEST_F(BendersTest, LpoptTakesTheDecompositionOfAnAnnotatedLp) {
  const Facility m = make_facility(3, 5, 31, false, true);
  const double expected = plain_optimum(m, false);
  ZLVLPptr lp = build(m, false);
  annotate_blocks(lp, m, 2);
  results.clear();
  ASSERT_EQ(ZLVlpopt(handle, lp), 0) << errors;
  EXPECT_NE(results.find("Primal bound"), std::string::npos);
  expect_solution(lp, m, expected, false);
  // A clone does not share the decomposition.
  int status = 0;
  ZLVLPptr copy = ZLVcloneprob(handle, lp, &status);
  ASSERT_EQ(status, 0);
  EXPECT_NE(copy->benders, lp->benders);
  ZLVfreeprob(handle, &copy);
  // Advance keeps the built decomposition for the next run.
  ASSERT_NE(lp->benders, nullptr);
  const BendersMaster *built = searched_partition(lp)->master;
  ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
  EXPECT_EQ(searched_partition(lp)->master, built);
  expect_solution(lp, m, expected, false);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ADVIND, 0), 0);
  ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
  expect_solution(lp, m, expected, false);
}

// ---- Infeasible and unbounded subproblems -------------------------------------------------

TEST_F(BendersTest, InfeasibleSubproblemsProveTheProblemInfeasible) {
  // Capacities far below the demand: no choice of open facilities serves it.
  Facility m = make_facility(3, 5, 41, true, true);
  for (size_t i = 0; i < m.rhs.size(); ++i) {
    // Shrink every capacity coefficient of y (the last entry of the
    // capacity rows) to 1.
    const size_t e = i + 1 < m.beg.size() ? size_t(m.beg[i + 1]) : m.ind.size();
    if (e - size_t(m.beg[i]) > 2) m.val[e - 1] = -1.0;
  }
  for (bool integer : {true, false}) {
    SCOPED_TRACE(integer);
    ZLVLPptr lp = build(m, integer);
    annotate_blocks(lp, m, 1);
    ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), integer ? 103 : 3);
  }
}

TEST_F(BendersTest, UnboundedSubproblemGivesUnboundedLp) {
  // min y - z s.t. z - w <= y, z, w >= 0 free above, y in [0, 1]; the
  // subproblem (z, w) is unbounded below for every y.
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(handle, &status, "unbd");
  probs.push_back(lp);
  const double obj[] = {1, -1, 0}, lb[] = {0, 0, 0}, ub[] = {1, 1e20, 1e20};
  ASSERT_EQ(ZLVnewcols(handle, lp, 3, obj, lb, ub, nullptr, nullptr), 0);
  const double rhs[] = {0};
  const char sense[] = {'L'};
  const ZLVNNZ beg[] = {0};
  const int ind[] = {1, 2, 0};
  const double val[] = {1, -1, -1};
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 3, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVnewlongannotation(handle, lp, "zlvBendersPartition", 0), 0);
  const int cols[] = {1, 2};
  const ZLVLONG labels[] = {1, 1};
  ASSERT_EQ(ZLVsetlongannotations(handle, lp, 0, 1, 2, cols, labels), 0);
  ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 2);
}

// An unbounded subproblem does not stop the round: the other subproblems'
// cuts carry it on (status 0); without any cut the round reports 2.
TEST_F(BendersTest, UnboundedSubproblemLeavesTheOtherCutsToTheRound) {
  // min y - z + u s.t. z - w <= y (block 1, unbounded below), u + y >= 1
  // (block 2), y in [0, 1], z, w, u >= 0.
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(handle, &status, "unbd2");
  probs.push_back(lp);
  const double obj[] = {1, -1, 0, 1}, lb[] = {0, 0, 0, 0}, ub[] = {1, 1e20, 1e20, 1e20};
  ASSERT_EQ(ZLVnewcols(handle, lp, 4, obj, lb, ub, nullptr, nullptr), 0);
  const double rhs[] = {0, 1};
  const char sense[] = {'L', 'G'};
  const ZLVNNZ beg[] = {0, 3};
  const int ind[] = {1, 2, 0, 3, 0};
  const double val[] = {1, -1, -1, 1, 1};
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 2, 5, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVnewlongannotation(handle, lp, "zlvBendersPartition", 0), 0);
  const int cols[] = {1, 2, 3};
  const ZLVLONG labels[] = {1, 1, 2};
  ASSERT_EQ(ZLVsetlongannotations(handle, lp, 0, 1, 3, cols, labels), 0);
  ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 2);
  BendersSubproblemList *list = searched_partition(lp)->subproblems;
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 2);
  ASSERT_GT(list->num_master_columns, 0);
  // The block of u and its eta column.
  int32_t eta = -1;
  for (int32_t k = 0; k < list->count; ++k) {
    const BendersSubproblem *sp = list->items[k];
    for (int32_t c = sp->num_master_copies; c < sp->num_sub_columns; ++c)
      if (sp->column_map[c] == 3) eta = sp->eta_column;
  }
  ASSERT_GE(eta, 0);
  for (double promised : {-100.0, 100.0}) {
    SCOPED_TRACE(promised);
    std::vector<double> x(size_t(list->num_master_columns), 0.0);
    x[size_t(eta)] = promised;
    BendersRound round{};
    ASSERT_EQ(zlvbenders_separate_round(env, list, x.data(), nullptr, &round, 1), 0);
    if (promised < 0) {
      EXPECT_EQ(round.rows, 1);
      EXPECT_EQ(round.status, 0);
    } else {
      EXPECT_EQ(round.rows, 0);
      EXPECT_EQ(round.status, 2);
    }
    zlvbenders_round_free(env, &round);
  }
}

// ---- The entry ------------------------------------------------------------------------------

TEST_F(BendersTest, EntryRefusals) {
  const Facility m = make_facility(3, 3, 51, true, false);
  struct Refusal {
    const char *what;
    bool integer;
    int strategy;
    int annotate;      // 0 none, 1 blocks, 2 an integer column labelled, 3 a negative label
    int special;       // 0 none, 1 SOS, 2 indicator, 3 semi-continuous column, 4 lazy row, 5 ranged row
    int expected;
  } table[] = {
      {"strategy -1", true, -1, 1, 0, 1807},
      {"LP under 3", false, 3, 1, 0, 1807},
      {"LP without annotation", false, 0, 0, 0, 2000},
      {"MILP strategy 1 without annotation", true, 1, 0, 0, 2000},
      {"integer column in a subproblem", true, 1, 2, 0, 2002},
      {"negative label", true, 1, 3, 0, 2002},
      {"special ordered set before strategy", true, -1, 1, 1, 2004},
      {"indicator constraint", true, 1, 1, 2, 2004},
      {"semi-continuous column", true, 1, 1, 3, 2004},
      {"lazy constraint", true, 1, 1, 4, 2004},
      {"ranged row", false, 1, 1, 5, 2004},
  };
  for (const Refusal &r : table) {
    SCOPED_TRACE(r.what);
    ZLVLPptr lp = build(m, r.integer);
    if (r.annotate == 1) annotate_blocks(lp, m, 2);
    if (r.annotate >= 2) {
      ASSERT_EQ(ZLVnewlongannotation(handle, lp, "zlvBendersPartition", 0), 0);
      const int cols[] = {0, m.col_x(0, 0)};
      const ZLVLONG labels[] = {r.annotate == 2 ? 1 : 0, r.annotate == 2 ? 1 : -1};
      ASSERT_EQ(ZLVsetlongannotations(handle, lp, 0, 1, 2, cols, labels), 0);
    }
    const int x00 = m.col_x(0, 0);
    const double one = 1, two = 2;
    const char le = 'L', semi = 'S', ranged = 'R';
    const ZLVNNZ zero = 0;
    const int row0 = 0;
    if (r.special == 1) {
      const char type = '1';
      const int sind[] = {0, 1};
      const double sw[] = {1, 2};
      ASSERT_EQ(ZLVaddsos(handle, lp, 1, 2, &type, &zero, sind, sw, nullptr), 0) << errors;
    } else if (r.special == 2) {
      ASSERT_EQ(ZLVaddindconstr(handle, lp, 0, 0, 1, 1.0, 'L', &x00, &one, nullptr), 0) << errors;
    } else if (r.special == 3) {
      ASSERT_EQ(ZLVchgctype(handle, lp, 1, &x00, &semi), 0) << errors;
    } else if (r.special == 4) {
      ASSERT_EQ(ZLVaddlazyconstraints(handle, lp, 1, 1, &one, &le, &zero, &x00, &one, nullptr), 0) << errors;
    } else if (r.special == 5) {
      ASSERT_EQ(ZLVchgsense(handle, lp, 1, &row0, &ranged), 0) << errors;
      ASSERT_EQ(ZLVchgrngval(handle, lp, 1, &row0, &two), 0) << errors;
    }
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, r.strategy), 0);
    EXPECT_EQ(ZLVbendersopt(handle, lp), r.expected) << errors;
    int32_t st = -9;
    ASSERT_EQ(ZLVgetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, &st), 0);
    EXPECT_EQ(st, r.strategy);
  }
}

// A problem type other than LP and MILP is refused only after the strategy
// and partition steps: a fixed MILP under strategy 1 without an annotation
// has no decomposition (2000); with one it is not compatible (2004).
TEST_F(BendersTest, FixedMilpIsRefusedAfterThePartition) {
  const Facility m = make_facility(3, 3, 53, true, false);
  for (bool annotated : {false, true}) {
    SCOPED_TRACE(annotated);
    ZLVLPptr lp = build(m, true);
    if (annotated) annotate_blocks(lp, m, 2);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, -1), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    ASSERT_EQ(ZLVchgprobtype(handle, lp, ZLV_PROBTYPE_FIXEDMILP), 0) << errors;
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 1), 0);
    EXPECT_EQ(ZLVbendersopt(handle, lp), annotated ? 2004 : 2000) << errors;
  }
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
}

TEST_F(BendersTest, IntegerOnlyModelHasNoDecomposition) {
  Facility m = make_facility(3, 3, 61, true, false);
  m.ctype.assign(m.ctype.size(), 'I');
  ZLVLPptr lp = build(m, true);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 3), 0);
  EXPECT_EQ(ZLVbendersopt(handle, lp), 2000);
  EXPECT_NE(warnings.find("BENDERS WARNING: no continuous variables\n"), std::string::npos);
}

TEST_F(BendersTest, HugeLabelSolvesLikeLabelOne) {
  const Facility m = make_facility(4, 5, 71, true, true);
  const double expected = plain_optimum(m, true);
  for (long long label : {1LL, 2000000000LL, 2099999999LL}) {
    SCOPED_TRACE(label);
    ZLVLPptr lp = build(m, true);
    annotate(lp, m, std::vector<long long>(size_t(m.C), label));
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 1), 0);
    ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
    expect_solution(lp, m, expected, true);
    EXPECT_EQ(searched_partition(lp)->num_subproblems, 1);
  }
  ZLVLPptr lp = build(m, true);
  annotate(lp, m, std::vector<long long>(size_t(m.C), 2100000000LL));
  EXPECT_EQ(ZLVbendersopt(handle, lp), 2002);
}

TEST_F(BendersTest, HugeCostsRescaleTheEtaColumnsAndKeepTheOptimum) {
  // Costs of 1e9 make the cuts' master coefficients dwarf the eta
  // coefficient 1: the loop scales the eta columns up by powers of two, on
  // the LP road and on the MIP road, where the master takes the scales of
  // the root loop's copy.
  for (bool integer : {false, true}) {
    SCOPED_TRACE(integer ? "MILP" : "LP");
    Facility m = make_facility(4, 6, 91, integer, true);
    for (double &c : m.obj) c *= 1e9;
    const double expected = plain_optimum(m, integer);
    ZLVLPptr lp = build(m, integer);
    annotate_blocks(lp, m, 2);
    ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), integer ? 101 : 1) << results;
    expect_solution(lp, m, expected, integer);
    const BendersSubproblemList *list = searched_partition(lp)->subproblems;
    ASSERT_NE(list, nullptr);
    bool scaled = false;
    for (int32_t k = 0; k < list->count; ++k) {
      const double K = list->items[k]->obj_scale;
      EXPECT_EQ(K, std::ldexp(1.0, std::ilogb(K)));
      scaled = scaled || K > 1;
    }
    EXPECT_TRUE(scaled);
  }
}

// ---- Bound rows -----------------------------------------------------------------------------

TEST_F(BendersTest, BoundRowsLeaveTheSubproblemsAndKeepTheOptimum) {
  // The rows x_fc <= y_f hold one own column and one master column: every
  // mode from 1 up takes them out of the subproblem; -1 keeps them. The
  // capacity rows join all customers in one subproblem.
  const int F = 4, C = 6, blocks = 1;
  for (bool integer : {false, true}) {
    const Facility m = make_facility(F, C, integer ? 83 : 81, integer, true);
    const double expected = plain_optimum(m, integer);
    for (int mode : {-1, 1, 2, 3, 4}) {
      SCOPED_TRACE(std::string(integer ? "MILP" : "LP") + " mode " + std::to_string(mode));
      ASSERT_EQ(ZLVsetintparam(handle, 1514, mode), 0) << errors;
      ZLVLPptr lp = build(m, integer);
      annotate_blocks(lp, m, blocks);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 1), 0);
      ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
      EXPECT_EQ(ZLVgetstat(handle, lp), integer ? 101 : 1) << results;
      expect_solution(lp, m, expected, integer);
      const BendersSubproblemList *list = searched_partition(lp)->subproblems;
      ASSERT_NE(list, nullptr);
      for (int32_t k = 0; k < list->count; ++k) {
        const BendersSubproblem *sp = list->items[k];
        const int customers = C / blocks;
        if (mode < 0) {
          EXPECT_EQ(sp->bound_rows, nullptr);
          EXPECT_EQ(sp->num_sub_rows, customers * (1 + F) + F);
          continue;
        }
        ASSERT_NE(sp->bound_rows, nullptr);
        EXPECT_EQ(sp->bound_rows->row_count, F * customers);
        EXPECT_EQ(sp->bound_rows->bounded_count, F * customers);
        EXPECT_EQ(sp->num_sub_rows, customers + F);  // assignment and capacity rows
      }
    }
  }
  ASSERT_EQ(ZLVsetintparam(handle, 1514, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
}

// min -y + 0.1 x over y in [0, 1] (master) and x (subproblem) with the
// given rows on (x, y) and bounds of x: the bound rows cross for large y
// and the feasibility cut from the crossing rows settles the master.
struct BoundRowModel {
  const char *what;
  double xlb, xub;
  std::vector<char> sense;
  std::vector<double> rhs, xcoef, ycoef;
  int status;         // expected LP status
  double cut_coef, cut_rhs;  // the crossing's cut coef * y <= rhs at y = 1 (coef 0: no entry)
};

TEST_F(BendersTest, CrossingBoundRowsCutTheMaster) {
  const BoundRowModel table[] = {
      // x >= 3y and x <= 1 + y: y <= 0.5.
      {"lower and upper row", 0, 1e20, {'G', 'L'}, {0, 1}, {1, 1}, {-3, -1}, 1, 2, 1},
      // x >= 2y against the column's upper bound 1: y <= 0.5.
      {"lower row and upper bound", 0, 1, {'G'}, {0}, {1}, {-2}, 1, 1, 0.5},
      // -x >= 2y - 2 (x <= 2 - 2y) against the lower bound 1.5: y <= 0.25.
      {"upper row and lower bound", 1.5, 1e20, {'G'}, {-2}, {-1}, {-2}, 1, 1, 0.25},
      // 2x = 8y (an equality with one master entry) and x <= 1: y <= 0.25.
      {"equality row", 0, 1, {'E'}, {0}, {2}, {-8}, 1, 1, 0.25},
      // The column's own bounds cross: nothing satisfies the subproblem,
      // which the cut 0 <= -1 (the crossing's gap) states.
      {"own bounds crossing", 2, 1, {'L'}, {5}, {1}, {-1}, 3, 0, -1},
  };
  for (const BoundRowModel &t : table) {
    for (bool integer : {false, true}) {
      SCOPED_TRACE(std::string(t.what) + (integer ? " MILP" : " LP"));
      auto make = [&]() {
        int status = 0;
        ZLVLPptr lp = ZLVcreateprob(handle, &status, "bounds");
        probs.push_back(lp);
        const double obj[] = {-1, 0.1}, lb[] = {0, t.xlb}, ub[] = {1, t.xub};
        const char ct[] = {'I', 'C'};
        EXPECT_EQ(ZLVnewcols(handle, lp, 2, obj, lb, ub, integer ? ct : nullptr, nullptr), 0) << errors;
        const int rows = int(t.rhs.size());
        std::vector<ZLVNNZ> beg;
        std::vector<int> ind;
        std::vector<double> val;
        for (int i = 0; i < rows; ++i) {
          beg.push_back(ZLVNNZ(ind.size()));
          ind.push_back(1), val.push_back(t.xcoef[size_t(i)]);
          ind.push_back(0), val.push_back(t.ycoef[size_t(i)]);
        }
        EXPECT_EQ(ZLVaddrows(handle, lp, 0, rows, ZLVNNZ(ind.size()), t.rhs.data(), t.sense.data(),
                             beg.data(), ind.data(), val.data(), nullptr, nullptr),
                  0)
            << errors;
        return lp;
      };
      const int expected_status = integer ? (t.status == 1 ? 101 : 103) : t.status;
      double expected = 0;
      {
        ZLVLPptr plain = make();
        ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, -1), 0);
        ASSERT_EQ(integer ? ZLVmipopt(handle, plain) : ZLVlpopt(handle, plain), 0) << errors;
        ASSERT_EQ(ZLVgetstat(handle, plain), expected_status);
        if (t.status == 1) {
          ASSERT_EQ(ZLVgetobjval(handle, plain, &expected), 0);
        }
      }
      ZLVLPptr lp = make();
      ASSERT_EQ(ZLVnewlongannotation(handle, lp, "zlvBendersPartition", 0), 0);
      const int col = 1;
      const ZLVLONG label = 1;
      ASSERT_EQ(ZLVsetlongannotations(handle, lp, 0, 1, 1, &col, &label), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 1), 0);
      // The bound rows of the columns' own bounds: presolve off, so the
      // blocks do not receive propagated bounds.
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
      results.clear();
      const int run = ZLVbendersopt(handle, lp);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 1), 0);
      ASSERT_EQ(run, 0) << errors;
      EXPECT_EQ(ZLVgetstat(handle, lp), expected_status) << results;
      const BendersSubproblemList *list = searched_partition(lp)->subproblems;
      // The MIP optimiser finds crossing column bounds before any
      // decomposition is built; the LP road builds it and cuts.
      if (integer && list == nullptr && expected_status == 103) continue;
      ASSERT_NE(list, nullptr);
      BendersSubproblem *sp = list->items[0];
      ASSERT_NE(sp->bound_rows, nullptr);
      EXPECT_EQ(sp->num_sub_rows, 0);
      // The crossing at the master point y = 1 and its cut.
      const double y = 1;
      ASSERT_EQ(zlvbenders_apply_boundrows(env, sp, sp->bound_rows, &y), 0);
      int32_t ind[2] = {-1, -1}, cnt = -1;
      double coef[2] = {0, 0}, rhs = 0;
      ASSERT_EQ(zlvbenders_boundrows_feascut(env, sp->bound_rows, ind, coef, &cnt, &rhs), 1);
      ASSERT_EQ(cnt, t.cut_coef != 0 ? 1 : 0);
      if (cnt == 1) {
        EXPECT_EQ(ind[0], 0);
        EXPECT_NEAR(coef[0], t.cut_coef, 1e-12);
      }
      EXPECT_NEAR(rhs, t.cut_rhs, 1e-12);
      if (!integer) {
        // The separation at y = 1 takes that cut without a solve, and
        // without counting it as derived from an LP.
        std::vector<double> point(size_t(list->num_master_columns), 0.0);
        point[0] = y;
        const WorkerStats before = sp->stats;
        BendersRound round{};
        ASSERT_EQ(zlvbenders_separate_round(env, searched_partition(lp)->subproblems, point.data(), nullptr,
                                            &round, 0),
                  0)
            << errors;
        EXPECT_EQ(round.violated, 1);
        EXPECT_EQ(sp->stats.solves, before.solves);
        EXPECT_EQ(sp->stats.cut_derivations, before.cut_derivations);
        zlvbenders_round_free(env, &round);
      }
      if (t.status != 1) continue;
      double v = 0, x[2] = {0, 0};
      ASSERT_EQ(ZLVgetobjval(handle, lp, &v), 0);
      EXPECT_NEAR(v, expected, 1e-6);
      ASSERT_EQ(ZLVgetx(handle, lp, x, 0, 1), 0);
      for (size_t i = 0; i < t.rhs.size(); ++i) {
        const double a = t.xcoef[i] * x[1] + t.ycoef[i] * x[0];
        if (t.sense[i] != 'L') {
          EXPECT_GE(a, t.rhs[i] - 1e-6);
        }
        if (t.sense[i] != 'G') {
          EXPECT_LE(a, t.rhs[i] + 1e-6);
        }
      }
    }
  }
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
}

// ---- Subproblem forms and the cuts of infeasible points ----------------------------------

// A small LP: column 0 in the master, the others in subproblem 1.
struct SmallLp {
  std::vector<double> obj, lb, ub;
  struct Row {
    char sense;
    double rhs;
    std::vector<std::pair<int, double>> entries;
  };
  std::vector<Row> rows;
};

ZLVLPptr make_small(ZLVENVptr handle, std::vector<ZLVLPptr> &probs, const SmallLp &m) {
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(handle, &status, "small");
  probs.push_back(lp);
  const int n = int(m.obj.size());
  EXPECT_EQ(ZLVnewcols(handle, lp, n, m.obj.data(), m.lb.data(), m.ub.data(), nullptr, nullptr), 0);
  for (const SmallLp::Row &r : m.rows) {
    std::vector<int> ind;
    std::vector<double> val;
    for (const auto &e : r.entries) ind.push_back(e.first), val.push_back(e.second);
    const ZLVNNZ beg = 0;
    EXPECT_EQ(ZLVaddrows(handle, lp, 0, 1, ZLVNNZ(ind.size()), &r.rhs, &r.sense, &beg, ind.data(), val.data(),
                         nullptr, nullptr),
              0);
  }
  EXPECT_EQ(ZLVnewlongannotation(handle, lp, "zlvBendersPartition", 0), 0);
  std::vector<int> cols;
  std::vector<ZLVLONG> labels;
  for (int j = 1; j < n; ++j) cols.push_back(j), labels.push_back(1);
  EXPECT_EQ(ZLVsetlongannotations(handle, lp, 0, 1, int(cols.size()), cols.data(), labels.data()), 0);
  return lp;
}

// Columns from..end of a problem: (row, value) entries, objective, bounds.
struct ColumnRead {
  std::vector<std::vector<std::pair<int, double>>> entries;
  std::vector<double> obj, lb, ub;
};

ColumnRead read_columns(ZLVENVptr handle, ZLVLPptr lp, int from) {
  ColumnRead out;
  const int end = ZLVgetnumcols(handle, lp) - 1;
  if (end < from) return out;
  const int cnt = end - from + 1;
  std::vector<ZLVNNZ> beg(size_t(cnt) + 1);
  std::vector<int> ind(256);
  std::vector<double> val(256);
  ZLVNNZ nz = 0, surplus = 0;
  EXPECT_EQ(ZLVgetcols(handle, lp, &nz, beg.data(), ind.data(), val.data(), 256, &surplus, from, end), 0);
  beg[size_t(cnt)] = nz;
  out.entries.resize(size_t(cnt));
  for (int c = 0; c < cnt; ++c)
    for (ZLVNNZ q = beg[size_t(c)]; q < beg[size_t(c) + 1]; ++q)
      out.entries[size_t(c)].push_back({ind[size_t(q)], val[size_t(q)]});
  out.obj.resize(size_t(cnt)), out.lb.resize(size_t(cnt)), out.ub.resize(size_t(cnt));
  EXPECT_EQ(ZLVgetobj(handle, lp, out.obj.data(), from, end), 0);
  EXPECT_EQ(ZLVgetlb(handle, lp, out.lb.data(), from, end), 0);
  EXPECT_EQ(ZLVgetub(handle, lp, out.ub.data(), from, end), 0);
  return out;
}

using Entries = std::vector<std::pair<int, double>>;

// The feasibility form relaxes the rows the master copies touch (z0, and
// one more column per such equality row); the segment form moves the
// master part of every row toward a second point.
TEST_F(BendersTest, FeasibilityAndSegmentFormsTakeTheRowsTheMasterTouches) {
  // Rows 1, 2 and 4 hold the master column y; rows 1 and 4 are equalities.
  const SmallLp m{{1, 1, 2},
                  {0, 0, 0},
                  {10, 10, 10},
                  {{'G', 0.5, {{1, 1}, {2, 1}}},
                   {'E', 3, {{1, 1}, {2, 1}, {0, 1}}},
                   {'G', -4, {{2, 1}, {0, -1}}},
                   {'L', 20, {{1, 1}, {2, 1}}},
                   {'E', 5, {{1, 1}, {0, 2}, {2, 1}}}}};
  ASSERT_EQ(ZLVsetintparam(handle, 1514, -1), 0);
  ZLVLPptr lp = make_small(handle, probs, m);
  ASSERT_EQ(zlvbenders_partition(env, lp, 1, 1), 0) << errors;
  ASSERT_EQ(zlvbenders_ensure_decomposition(env, lp, 1e75), 0) << errors;
  ASSERT_EQ(ZLVsetintparam(handle, 1514, 0), 0);
  BendersSubproblem *sp = searched_partition(lp)->subproblems->items[0];
  ZLVLPptr sub = sp->lp;
  ASSERT_EQ(sp->num_master_copies, 1);
  ASSERT_EQ(sp->num_sub_columns, 3);
  ASSERT_EQ(sp->num_sub_rows, 5);
  ASSERT_EQ(sp->added_rows, 0);
  ASSERT_GE(sp->eta_column, 0);
  const int N = sp->num_sub_columns;
  // Back to the plain form between cases.
  auto drop = [&] {
    if (ZLVgetnumcols(handle, sub) > N) {
      ASSERT_EQ(ZLVdelcols(handle, sub, N, ZLVgetnumcols(handle, sub) - 1), 0);
    }
    if (ZLVgetnumrows(handle, sub) > 5) {
      ASSERT_EQ(ZLVdelrows(handle, sub, 5, ZLVgetnumrows(handle, sub) - 1), 0);
    }
    const int idx[] = {1, 2};
    ASSERT_EQ(ZLVchgobj(handle, sub, 2, idx, sp->sub_obj + 1), 0);
    sp->form = 0;
  };
  auto own_objective = [&] {
    double c[2] = {-1, -1};
    EXPECT_EQ(ZLVgetobj(handle, sub, c, 1, 2), 0);
    return std::vector<double>{c[0], c[1]};
  };
  // Feasibility form without names: columns come unnamed.
  ASSERT_EQ(zlvbenders_add_feas_columns(env, sp), 0) << errors;
  EXPECT_EQ(sp->form, 1);
  ColumnRead f = read_columns(handle, sub, N);
  ASSERT_EQ(f.entries.size(), 3u);
  EXPECT_EQ(f.entries[0], (Entries{{1, 1.0}, {2, 1.0}, {4, 1.0}}));
  EXPECT_EQ(f.entries[1], (Entries{{1, -1.0}}));
  EXPECT_EQ(f.entries[2], (Entries{{4, -1.0}}));
  EXPECT_EQ(f.obj, (std::vector<double>{1, 1, 1}));
  EXPECT_EQ(f.lb, (std::vector<double>{0, 0, 0}));
  EXPECT_GE(f.ub[0], 1e20);
  EXPECT_EQ(own_objective(), (std::vector<double>{0, 0}));
  char *name = nullptr;
  char store[64];
  ZLVSIZE surplus = 0;
  EXPECT_NE(ZLVgetcolname(handle, sub, &name, store, sizeof store, &surplus, N, N), 0);
  drop();
  // With column names the new columns are named, the equality columns by
  // their rows.
  {
    char n0[] = "y", n1[] = "a", n2[] = "b";
    char *names[] = {n0, n1, n2};
    const int idx[] = {0, 1, 2};
    ASSERT_EQ(ZLVchgcolname(handle, sub, 3, idx, names), 0) << errors;
  }
  ASSERT_EQ(zlvbenders_add_feas_columns(env, sp), 0) << errors;
  const char *expected_names[] = {"__z0__", "__zeq1__", "__zeq4__"};
  for (int c = 0; c < 3; ++c) {
    ASSERT_EQ(ZLVgetcolname(handle, sub, &name, store, sizeof store, &surplus, N + c, N + c), 0);
    EXPECT_STREQ(name, expected_names[c]);
  }
  drop();
  // Segment form from y = 1 toward p = 3 (the eta entries 4 and 6): the
  // master part of each row moves by its coefficient times 2.
  const int32_t e = sp->eta_column, nm = ZLVgetnumcols(handle, searched_partition(lp)->master->master_lp);
  std::vector<double> y(size_t(nm), 0.0), p(size_t(nm), 0.0);
  y[0] = 1, p[0] = 3, y[size_t(e)] = 4, p[size_t(e)] = 6;
  const double K = sp->obj_scale;
  ASSERT_EQ(zlvbenders_add_lambda_column(env, sp, y.data(), p.data(), 1), 0) << errors;
  EXPECT_EQ(sp->form, 2);
  f = read_columns(handle, sub, N);
  ASSERT_EQ(f.entries.size(), 1u);
  EXPECT_EQ(f.entries[0].size(), 4u);  // rows 1, 2 and 4 and the norm row
  EXPECT_EQ(Entries(f.entries[0].begin(), f.entries[0].begin() + 3), (Entries{{1, 2.0}, {2, -2.0}, {4, 4.0}}));
  EXPECT_EQ(f.entries[0][3], (std::pair<int, double>{5, 2 * K}));
  EXPECT_EQ(f.lb[0], 0);
  EXPECT_EQ(f.ub[0], 1);
  EXPECT_EQ(f.obj[0], 1);
  EXPECT_EQ(own_objective(), (std::vector<double>{0, 0}));
  ASSERT_EQ(ZLVgetnumrows(handle, sub), 6);
  {
    ZLVNNZ nz = 0, beg = 0, rs = 0;
    int ind[8];
    double val[8], rhs = 0;
    char sense = 0;
    ASSERT_EQ(ZLVgetrows(handle, sub, &nz, &beg, ind, val, 8, &rs, 5, 5), 0);
    ASSERT_EQ(ZLVgetrhs(handle, sub, &rhs, 5, 5), 0);
    ASSERT_EQ(ZLVgetsense(handle, sub, &sense, 5, 5), 0);
    EXPECT_EQ(sense, 'G');
    EXPECT_DOUBLE_EQ(rhs, -K * 4);
    std::vector<std::pair<int, double>> got;
    for (ZLVNNZ q = 0; q < nz; ++q) got.push_back({ind[q], val[q]});
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (Entries{{1, -sp->sub_obj[1]}, {2, -sp->sub_obj[2]}, {3, 2 * K}}));
  }
  drop();
  // y = p: no lambda entries, and no lambda entry in the norm row.
  ASSERT_EQ(zlvbenders_add_lambda_column(env, sp, y.data(), y.data(), 1), 0) << errors;
  f = read_columns(handle, sub, N);
  ASSERT_EQ(f.entries.size(), 1u);
  EXPECT_TRUE(f.entries[0].empty());
  ASSERT_EQ(ZLVgetnumrows(handle, sub), 6);
  drop();
  // Without an eta column: the own objective stays, no norm row.
  sp->eta_column = -1;
  ASSERT_EQ(zlvbenders_add_lambda_column(env, sp, y.data(), p.data(), 1), 0) << errors;
  sp->eta_column = e;
  EXPECT_EQ(ZLVgetnumrows(handle, sub), 5);
  EXPECT_EQ(own_objective(), (std::vector<double>{sp->sub_obj[1], sp->sub_obj[2]}));
  drop();
  // A subproblem whose rows the master does not touch once its bound rows
  // x1 <= y, x2 <= y are taken out: z0 without entries.
  {
    const SmallLp apart{{1, 0, 0},
                        {0, 0, 0},
                        {10, 10, 10},
                        {{'L', 0, {{1, 1}, {0, -1}}}, {'L', 0, {{2, 1}, {0, -1}}}, {'G', 3, {{1, 1}, {2, 1}}}}};
    ZLVLPptr lp2 = make_small(handle, probs, apart);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 1), 0);
    ASSERT_EQ(ZLVbendersopt(handle, lp2), 0) << errors;
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
    BendersSubproblem *sq = searched_partition(lp2)->subproblems->items[0];
    ASSERT_NE(sq->bound_rows, nullptr);
    if (ZLVgetnumcols(handle, sq->lp) > sq->num_sub_columns) {
      ASSERT_EQ(ZLVdelcols(handle, sq->lp, sq->num_sub_columns, ZLVgetnumcols(handle, sq->lp) - 1), 0);
    }
    sq->form = 0;
    ASSERT_EQ(zlvbenders_add_feas_columns(env, sq), 0) << errors;
    f = read_columns(handle, sq->lp, sq->num_sub_columns);
    ASSERT_EQ(f.entries.size(), 1u);
    EXPECT_TRUE(f.entries[0].empty());
  }
}

// Feasibility cuts of a point y = 1 that no subproblem solution fits:
// from the feasibility form's Farkas ray when the form cannot reach zero
// (the master reaches the subproblem through bound rows only), and from
// the segment toward a point that satisfies the subproblem when one is
// known.
TEST_F(BendersTest, InfeasiblePointsGetTheirFeasibilityCutFromEachForm) {
  // x1 <= y, x2 <= y, x1 + x2 >= 3: y >= 1.5.
  const SmallLp bounded{{1, 0, 0},
                        {0, 0, 0},
                        {10, 10, 10},
                        {{'L', 0, {{1, 1}, {0, -1}}}, {'L', 0, {{2, 1}, {0, -1}}}, {'G', 3, {{1, 1}, {2, 1}}}}};
  // x + y >= 3 with x <= 1, kept as a row: y >= 2.
  const SmallLp row{{1, 0}, {0, 0}, {10, 1}, {{'G', 3, {{1, 1}, {0, 1}}}}};
  struct Case {
    const char *name;
    const SmallLp *model;
    int bound_rows;     // 1514
    int normalised;     // 1515
    double best;        // y of the known point, < 0 none
    double optimum;
    int form;           // the form left on the subproblem
    double cut_rhs;     // of the cut -y <= rhs
  } cases[] = {
      {"Farkas ray of the feasibility form", &bounded, 0, 0, -1, 1.5, 1, -1.5},
      {"Farkas ray after an infeasible segment", &bounded, 0, 2, 5, 1.5, 0, -1.5},
      {"feasibility form", &row, -1, 0, -1, 2, 1, -2},
      {"segment toward the known point", &row, -1, 2, 5, 2, 2, -2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ZLVsetintparam(handle, 1514, c.bound_rows), 0);
    ASSERT_EQ(ZLVsetintparam(handle, 1515, c.normalised), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 1), 0);
    ZLVLPptr lp = make_small(handle, probs, *c.model);
    ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 1);
    double v = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &v), 0);
    EXPECT_NEAR(v, c.optimum, 1e-7);
    BendersSubproblemList *list = searched_partition(lp)->subproblems;
    BendersSubproblem *sp = list->items[0];
    ASSERT_EQ(sp->eta_column, -1);
    EXPECT_EQ(sp->bound_rows != nullptr, c.bound_rows == 0);
    std::vector<double> point(size_t(list->num_master_columns), 0.0), best = point;
    point[0] = 1, best[0] = c.best;
    double *saved = list->best_point;
    list->best_point = c.best >= 0 ? best.data() : nullptr;
    BendersRound round{};
    ASSERT_EQ(zlvbenders_separate_round(env, list, point.data(), nullptr, &round, 0), 0) << errors;
    list->best_point = saved;
    EXPECT_EQ(round.status, 0);
    EXPECT_EQ(round.infeasible, 0);
    ASSERT_EQ(round.rows, 1);
    EXPECT_EQ(round.feas_cuts, 1);
    ASSERT_EQ(round.beg[1], 1);
    EXPECT_EQ(round.ind[0], 0);
    EXPECT_NEAR(round.val[0], -1, 1e-9);
    EXPECT_NEAR(round.rhs[0], c.cut_rhs, 1e-9);
    EXPECT_EQ(sp->form, c.form);
    zlvbenders_round_free(env, &round);
  }
  ASSERT_EQ(ZLVsetintparam(handle, 1514, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, 1515, 2), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
}

// The optimality cut of a solved subproblem reads its right-hand side from
// the duals and the subproblem's own data: min y + c w with y >= x and
// w in [5, 100] at x = 3 gives x - K eta <= 0 whatever c, as w's reduced
// cost c within the tolerance adds no bound term; above the tolerance it
// adds c * 5 to the eta side.
TEST_F(BendersTest, OptimalityCutsTakeTheOwnBoundTermsBeyondTheTolerance) {
  struct Case {
    double cost, rhs;
  } cases[] = {{1e-7, 0}, {0.25, -1.25}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cost);
    const SmallLp model{{0, 1, c.cost}, {0, 0, 5}, {10, 10, 100}, {{'G', 0, {{1, 1}, {0, -1}}}}};
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 1), 0);
    ZLVLPptr lp = make_small(handle, probs, model);
    ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
    EXPECT_EQ(ZLVgetstat(handle, lp), 1);
    BendersSubproblemList *list = searched_partition(lp)->subproblems;
    BendersSubproblem *sp = list->items[0];
    ASSERT_GE(sp->eta_column, 0);
    std::vector<double> point(size_t(list->num_master_columns), 0.0);
    point[0] = 3;
    BendersRound round{};
    ASSERT_EQ(zlvbenders_separate_round(env, list, point.data(), nullptr, &round, 0), 0) << errors;
    EXPECT_EQ(round.status, 0);
    ASSERT_EQ(round.rows, 1);
    EXPECT_EQ(round.opt_cuts, 1);
    ASSERT_EQ(round.beg[1], 2);
    EXPECT_EQ(round.ind[0], 0);
    EXPECT_EQ(round.ind[1], sp->eta_column);
    // The pooled row is divided by K.
    EXPECT_NEAR(round.val[0] * sp->obj_scale, 1, 1e-9);
    EXPECT_NEAR(round.val[1], -1, 1e-9);
    EXPECT_NEAR(round.rhs[0] * sp->obj_scale, c.rhs, 1e-12);
    zlvbenders_round_free(env, &round);
  }
}

// ---- Cut cleaning before pooling ------------------------------------------------------------

// Raw cuts over three master columns (bounds [2, 5], [-1e12, 1e12] and
// [0, 1e75]) judged at the point 0.
TEST_F(BendersTest, RawCutsAreCleanedScaledAndJudgedBeforePooling) {
  struct Case {
    const char *name;
    std::vector<int32_t> ind;
    std::vector<double> val;
    double rhs;
    int feasibility;
    int take;
    std::vector<int32_t> kept_ind;
    std::vector<double> kept_val;
    double kept_rhs;
  };
  const Case cases[] = {
      // A tiny entry on a column with a small bound leaves with its bound term.
      {"tiny entry, small bound", {0, 1}, {1e-8, 1e3}, -1, 0, 1, {1}, {1e3}, -1 - 2e-8},
      {"tiny negative entry takes the upper bound", {0, 1}, {-1e-8, 1e3}, -1, 0, 1, {1}, {1e3}, -1 + 5e-8},
      // A tiny entry on a column with a huge bound rejects the cut unless it
      // is below 1e-13 of the largest.
      {"tiny entry, huge bound", {1, 0}, {1e-8, 1e3}, -1, 0, 0, {}, {}, 0},
      {"negligible entry, huge bound", {2, 0}, {1e-11, 1e3}, -1, 0, 1, {0}, {1e3}, -1},
      // Feasibility cuts are divided by their smallest kept magnitude.
      {"feasibility cut scaled", {0, 1}, {2, 4}, -6, 1, 1, {0, 1}, {1, 2}, -3},
      {"not violated", {0, 1}, {2, 4}, 6, 1, 0, {}, {}, 0},
  };
  std::vector<double> lb = {2, -1e12, 0}, ub = {5, 1e12, 1e75}, point(3, 0.0);
  BendersSubproblemList list{};
  list.num_master_columns = 3;
  list.master_lb = lb.data();
  list.master_ub = ub.data();
  list.count = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> ind = c.ind;
    std::vector<double> val = c.val;
    BendersSubproblem sp{};
    sp.eta_column = -1;
    sp.obj_scale = 1;
    sp.cut_ind = ind.data();
    sp.cut_val = val.data();
    sp.cut_nnz = int32_t(ind.size());
    sp.cut_rhs = c.rhs;
    BendersRound round{};
    int take = -1;
    ASSERT_EQ(zlvbenders_postprocess_cut(env, &round, &list, &sp, point.data(), c.feasibility, &take), 0);
    EXPECT_EQ(take, c.take);
    if (c.take == 0) continue;
    ASSERT_EQ(sp.cut_nnz, int32_t(c.kept_ind.size()));
    for (size_t i = 0; i < c.kept_ind.size(); ++i) {
      EXPECT_EQ(sp.cut_ind[i], c.kept_ind[i]);
      EXPECT_DOUBLE_EQ(sp.cut_val[i], c.kept_val[i]);
    }
    EXPECT_NEAR(sp.cut_rhs, c.kept_rhs, 1e-15);
  }
}

// ---- Stabilised separation --------------------------------------------------------------------

TEST_F(BendersTest, StabilisedSeparationRoundsBetweenCenterAndCandidate) {
  const Facility m = make_facility(4, 6, 97, true, true);
  const double expected = plain_optimum(m, true);
  ZLVLPptr lp = build(m, true);
  annotate_blocks(lp, m, 1);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 1), 0);
  ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
  expect_solution(lp, m, expected, true);
  BendersSubproblemList *list = searched_partition(lp)->subproblems;
  ASSERT_NE(list, nullptr);
  const int32_t n = list->num_master_columns;
  // The optimum in the master's columns; its eta values are the
  // subproblems' values, so it satisfies every subproblem.
  std::vector<double> x(m.obj.size());
  std::vector<double> a(static_cast<size_t>(n)), center;
  ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, int(x.size()) - 1), 0);
  zlvbenders_map_to_master(env, list->master, x.data(), a.data(), nullptr);
  const int32_t eta = list->items[0]->eta_column;
  ASSERT_GE(eta, 0);
  a[size_t(eta)] += 1e-3;
  center = a;
  center[size_t(eta)] += 10;  // another point satisfying the subproblem
  ASSERT_NE(list->best_point, nullptr);
  std::copy(center.begin(), center.end(), list->best_point);
  const double tol = 1e-6;
  auto run = [&](const std::vector<double> &cand, int keep, int32_t *rounds) {
    BendersRound round{};
    const int s = zlvbenders_separate_inout(env, list, 0.5, cand.data(), nullptr, tol, keep, 0, &round, rounds, nullptr);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(round.status, 0);
    struct Out {
      int32_t violated, rows;
      double least_violation;
    } out{round.violated, round.rows, 1e75};
    for (int32_t r = 0; r < round.rows; ++r) {
      double act = -round.rhs[r];
      for (int64_t q = round.beg[r]; q < round.beg[r + 1]; ++q) act += round.val[q] * cand[size_t(round.ind[q])];
      out.least_violation = std::min(out.least_violation, act);
    }
    zlvbenders_round_free(env, &round);
    return out;
  };
  // Every segment point satisfies the subproblem: four rounds move the
  // center toward the candidate, the fifth runs at the candidate.
  int32_t rounds = 0;
  auto out = run(a, 1, &rounds);
  EXPECT_EQ(rounds, 5);
  EXPECT_EQ(out.violated, 0);
  EXPECT_EQ(out.rows, 0);
  EXPECT_LT(list->best_point[eta], center[size_t(eta)]);  // the kept center moved
  // A candidate promising less than the subproblem's value: the cuts kept
  // are violated at the candidate itself.
  std::copy(center.begin(), center.end(), list->best_point);
  std::vector<double> low = a;
  low[size_t(eta)] -= 50;
  out = run(low, 0, &rounds);
  EXPECT_GT(out.rows, 0);
  EXPECT_GT(out.least_violation, tol);
  EXPECT_EQ(list->best_point[eta], center[size_t(eta)]);  // keep-center off
  // The complete flag keeps the completion of a candidate rejected by
  // optimality cuts alone, at its master objective, when it improves on
  // the stored best; without the flag nothing is kept.
  auto complete = [&](int flag) {
    BendersRound round{};
    int32_t count = 0;
    std::copy(center.begin(), center.end(), list->best_point);
    EXPECT_EQ(zlvbenders_separate_inout(env, list, 0.5, low.data(), nullptr, tol, 0, flag, &round, &count, nullptr), 0);
    zlvbenders_round_free(env, &round);
  };
  list->best_value = 1e75;
  complete(0);
  EXPECT_EQ(list->best_value, 1e75);
  complete(1);
  EXPECT_NEAR(list->best_value, expected, 1e-6 * (1 + std::fabs(expected)));
  double kept = 0;
  zlvbenders_map_to_master(env, list->master, list->best_x, nullptr, &kept);
  EXPECT_NEAR(kept, expected * lp->lpdata->objsen, 1e-6 * (1 + std::fabs(expected)));
  const double better = expected - lp->lpdata->objsen;
  list->best_value = better;
  complete(1);
  EXPECT_EQ(list->best_value, better);
  list->best_value = 1e75;
  // Without a center: one round at the candidate.
  double *saved = list->best_point;
  list->best_point = nullptr;
  out = run(low, 1, &rounds);
  list->best_point = saved;
  EXPECT_EQ(rounds, 1);
  EXPECT_GT(out.rows, 0);
  // One round at the candidate: its cuts are pooled when violated at the
  // reference point, the candidate itself without one.
  for (const double *ref : {static_cast<const double *>(nullptr), static_cast<const double *>(a.data())}) {
    BendersRound round{};
    round.check_all = 1;
    ASSERT_EQ(zlvbenders_separate_point(env, list, low.data(), ref, tol, nullptr, &round), 0);
    EXPECT_EQ(round.status, 0);
    EXPECT_EQ(round.check_all, 0);
    EXPECT_EQ(round.violated, 1);
    if (ref == nullptr) {
      EXPECT_GT(round.rows, 0);
    } else {
      EXPECT_EQ(round.rows, 0);
    }
    zlvbenders_round_free(env, &round);
  }
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
}

// A worker's copy shares the master record, carries the master-side
// vectors and the best completed solution, and owns its subproblem problems.
TEST_F(BendersTest, WorkerCopyCarriesTheMasterSideAndOwnsItsProblems) {
  const Facility m = make_facility(3, 4, 11, true, false);
  ZLVLPptr lp = build(m, true);
  annotate_blocks(lp, m, 1);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 1), 0);
  ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
  BendersSubproblemList *list = searched_partition(lp)->subproblems;
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->best_x, nullptr);
  ASSERT_GT(list->count, 0);
  for (int32_t j = 0; j < list->num_columns; ++j) list->best_x[j] = 0.25 * j;
  list->best_value = 7.5;
  list->items[0]->status = 1;
  BendersSubproblemList *copy = nullptr;
  ASSERT_EQ(zlvbenders_clone_state(env, list, &copy), 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->count, list->count);
  EXPECT_EQ(copy->master, list->master);
  EXPECT_EQ(copy->master_obj_offset, list->master_obj_offset);
  ASSERT_NE(copy->master_obj, nullptr);
  for (int32_t j = 0; j < list->num_master_columns; ++j) EXPECT_EQ(copy->master_obj[j], list->master_obj[j]);
  EXPECT_EQ(copy->best_value, 7.5);
  for (int32_t j = 0; j < list->num_columns; ++j) EXPECT_EQ(copy->best_x[j], 0.25 * j);
  BendersSubproblem *a = list->items[0], *b = copy->items[0];
  EXPECT_EQ(b->index, 0);
  EXPECT_EQ(b->status, 0);
  EXPECT_EQ(b->eta_column, a->eta_column);
  ASSERT_NE(b->lp, a->lp);
  // The copy's work buffers are its own (workers write them unlocked).
  for (const BendersSubproblem *sp : {a, b}) {
    ASSERT_NE(sp->work_index, nullptr);
    ASSERT_NE(sp->master_flags, nullptr);
    ASSERT_NE(sp->zero_obj, nullptr);
    for (int32_t j = 0; j < sp->num_sub_columns; ++j) EXPECT_EQ(sp->work_index[j], j);
    for (int32_t j = 0; j < sp->num_master_copies; ++j) EXPECT_EQ(sp->master_flags[j], 'B');
    for (int32_t j = 0; j < sp->num_sub_columns; ++j) EXPECT_EQ(sp->zero_obj[j], 0.0);
  }
  EXPECT_NE(b->duals, a->duals);
  EXPECT_NE(b->work_index, a->work_index);
  EXPECT_NE(b->bound_index, a->bound_index);
  EXPECT_NE(b->bound_value, a->bound_value);
  const int col = a->num_sub_columns - 1;
  double before = 0, after = 0;
  ASSERT_EQ(ZLVgetub(handle, a->lp, &before, col, col), 0);
  const char u = 'U';
  const double v = before - 0.5;
  ASSERT_EQ(ZLVchgbds(handle, b->lp, 1, &col, &u, &v), 0);
  ASSERT_EQ(ZLVgetub(handle, a->lp, &after, col, col), 0);
  EXPECT_EQ(after, before);
  zlvbenders_free_subproblems(env, &copy);
  EXPECT_EQ(copy, nullptr);
}

// Zero gap tolerances: the road proves the optimum (101), rather than
// stopping within the default gap (102) where its bound comes close.
TEST_F(BendersTest, MipRoadWithAndWithoutStabilisationReachesTheOptimum) {
  const Case cases[] = {{5, 12, 101, 1, true}, {6, 12, 102, 3, false}};
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPGAP, 0), 0);
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPAGAP, 0), 0);
  for (const Case &c : cases) {
    const Facility m = make_facility(c.F, c.C, c.seed, true, c.capacitated);
    const double expected = plain_optimum(m, true);
    for (int inout : {0, 1}) {
      SCOPED_TRACE(std::to_string(c.seed) + " in-out " + std::to_string(inout));
      ASSERT_EQ(ZLVsetintparam(handle, 1513, inout), 0);
      ZLVLPptr lp = build(m, true);
      annotate_blocks(lp, m, c.blocks);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 1), 0);
      ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
      EXPECT_EQ(ZLVgetstat(handle, lp), 101);
      expect_solution(lp, m, expected, true);
    }
  }
  ASSERT_EQ(ZLVsetintparam(handle, 1513, 1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPGAP, 1e-4), 0);
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPAGAP, 1e-6), 0);
}

// ---- The start point -----------------------------------------------------------------------------

// The LP loop's primal bound is its best point priced by the master
// objective: a start point that satisfies every subproblem, moved by the
// in-out separation. A start point that violates a subproblem is dropped,
// and without one the bound stays blank and the loop ends by convergence.
TEST_F(BendersTest, LpLoopPricesItsCheckedStartPoint) {
  const Facility m = make_facility(4, 7, 22, false, true);
  const double expected = plain_optimum(m, false);
  ZLVLPptr lp = build(m, false);
  annotate_blocks(lp, m, 1);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 1), 0);
  ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
  std::vector<double> opt(m.obj.size());
  ASSERT_EQ(ZLVgetx(handle, lp, opt.data(), 0, int(opt.size()) - 1), 0);
  BendersPartition *p = searched_partition(lp);
  struct Case {
    const char *name;
    bool start;
    double eta_shift;  // added to every eta value of the mapped optimum
    bool kept;
  } cases[] = {{"no start point", false, 0, false},
               {"start point satisfying the subproblems", true, 1, true},
               {"start point promising too little", true, -50, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh decomposition, without the cuts of the earlier runs.
    zlvbenders_free_master(env, &p->master);
    ASSERT_EQ(zlvbenders_ensure_decomposition(env, lp, 1e75), 0) << errors;
    BendersMaster *master = p->master;
    BendersSubproblemList *list = p->subproblems;
    const int32_t nm = ZLVgetnumcols(handle, master->master_lp);
    double priced = 0;
    if (c.start) {
      master->start_x = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(nm)));
      ASSERT_NE(master->start_x, nullptr);
      zlvbenders_map_to_master(env, master, opt.data(), master->start_x, nullptr);
      std::vector<double> obj(static_cast<size_t>(nm));
      ASSERT_EQ(ZLVgetobj(handle, master->master_lp, obj.data(), 0, nm - 1), 0);
      for (int32_t k = 0; k < list->count; ++k) master->start_x[list->items[k]->eta_column] += c.eta_shift;
      for (int32_t j = 0; j < nm; ++j) priced += obj[size_t(j)] * master->start_x[j];
    }
    std::vector<double> sol(m.obj.size(), 0.0);
    int32_t ms = -1, ls = -1;
    results.clear();
    ASSERT_EQ(zlvbenders_lp_loop(env, master, master->master_lp, sol.data(), 0, -1, 1e-6, nullptr, &ms, &ls), 0) << errors;
    EXPECT_EQ(ms, 1);
    EXPECT_EQ(ls, 0);
    EXPECT_EQ(master->start_x != nullptr, c.kept);
    EXPECT_EQ(list->best_point != nullptr, c.kept);
    // The primal-bound cells of the progress lines.
    std::vector<std::string> cells;
    for (size_t at = results.find("Time\n"); at != std::string::npos;) {
      const size_t line = at + 5, end = results.find('\n', line);
      if (end == std::string::npos || end - line < 24) break;
      cells.push_back(results.substr(line + 8, 16));
      at = end - 4;
    }
    ASSERT_FALSE(cells.empty()) << results;
    if (c.kept) {
      char first[32];
      std::snprintf(first, sizeof first, " %15.2f", priced);
      EXPECT_EQ(cells.front(), first) << results;
    } else {
      for (const std::string &cell : cells) EXPECT_EQ(cell, std::string(16, ' ')) << results;
    }
    EXPECT_LE(violation(m, sol), 1e-6);
    double v = 0;
    for (size_t j = 0; j < sol.size(); ++j) v += m.obj[j] * sol[j];
    EXPECT_NEAR(v, expected, 1e-5 * (1 + std::fabs(expected)));
  }
}

TEST_F(BendersTest, StartPointIsARelaxationPointAndAFailedOneIsNotKept) {
  const Facility m = make_facility(4, 6, 95, true, true);
  const double expected = plain_optimum(m, false);
  ZLVLPptr lp = build(m, false);
  annotate_blocks(lp, m, 2);
  ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
  expect_solution(lp, m, expected, false);
  BendersPartition *p = searched_partition(lp);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->start_x, nullptr);
  EXPECT_TRUE(p->flags & 2);
  Facility relaxed = m;
  relaxed.ctype.assign(relaxed.ctype.size(), 'C');
  EXPECT_LE(violation(relaxed, std::vector<double>(p->start_x, p->start_x + m.obj.size())), 1e-6);

  // Every allocation of the start-point computation failing in turn: an
  // error leaves no start point behind, and the next run with Advance
  // computes it again and reaches the optimum.
  zelvo_test::FailAllocator fa;
  Allocator *saved = env->allocator;
  int failing_runs = 0;
  for (int64_t k = 1; k < 100000; ++k) {
    zlvsys_free(saved, &p->start_x);
    p->flags = uint8_t(p->flags & ~2u);
    fa.set_fail_at(k, true);
    const int64_t before = fa.failures();
    env->allocator = fa.get();
    const int st = zlvbenders_core_point(env, lp, nullptr, nullptr);
    env->allocator = saved;
    if (fa.failures() == before) {
      ASSERT_EQ(st, 0);
      break;
    }
    ++failing_runs;
    if (st != 0) {
      EXPECT_EQ(p->start_x, nullptr) << k;
      EXPECT_FALSE(p->flags & 2) << k;
    } else {
      EXPECT_EQ(p->start_x == nullptr, !(p->flags & 2)) << k;
    }
    // Blocks of the run are freed through the allocator that made them.
    if (p->start_x != nullptr) {
      env->allocator = fa.get();
      fa.set_fail_at(0);
      zlvsys_free(fa.get(), &p->start_x);
      env->allocator = saved;
      p->flags = uint8_t(p->flags & ~2u);
    }
    EXPECT_EQ(fa.live(), 0) << k;
  }
  EXPECT_GT(failing_runs, 3);
  zlvsys_free(saved, &p->start_x);
  p->flags = uint8_t(p->flags & ~2u);
  ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
  expect_solution(lp, m, expected, false);
  EXPECT_NE(searched_partition(lp)->start_x, nullptr);
}

// ---- Partition details -------------------------------------------------------------------------

// With a search state holding an incumbent, the incumbent replaces the
// relaxation point when half the point's objective exceeds the incumbent's.
TEST_F(BendersTest, StartPointGivesWayToAMuchBetterIncumbent) {
  const Facility m = make_facility(4, 6, 95, true, false);
  ZLVLPptr lp = build(m, true);
  annotate_blocks(lp, m, 1);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 1), 0);
  ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
  BendersPartition *p = searched_partition(lp);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(lp->mipdata, nullptr);
  MipSearchState *state = lp->mipdata->search;
  ASSERT_NE(state, nullptr);
  MipIncumbentStore *store = state->incumbent;
  ASSERT_NE(store, nullptr);
  ASSERT_TRUE(mipincum_has_solution(store));
  MipSolution &inc = store->record->solution;
  const size_t n = m.obj.size();
  ASSERT_EQ(inc.x_len, int32_t(n));
  const double kept = inc.objective;
  auto start = [&](double incumbent_value) {
    inc.objective = incumbent_value;
    zlvsys_free(env->allocator, &p->start_x);
    p->flags = uint8_t(p->flags & ~2u);
    EXPECT_EQ(zlvbenders_core_point(env, lp, state, nullptr), 0);
    EXPECT_NE(p->start_x, nullptr);
    return p->start_x != nullptr ? std::vector<double>(p->start_x, p->start_x + n) : std::vector<double>();
  };
  const std::vector<double> incumbent(inc.x, inc.x + n);
  // The relaxation point's objective is positive (every cost is), so an
  // incumbent far below half of it wins and one far above does not.
  EXPECT_EQ(start(-1e9), incumbent);
  const std::vector<double> point = start(1e9);
  ASSERT_EQ(point.size(), n);
  EXPECT_NE(point, incumbent);
  inc.objective = kept;
}

TEST_F(BendersTest, RefinementSplitsIndependentBlocksAndMovesFixedColumns) {
  // Uncapacitated: each customer's flows form a block of their own.
  Facility m = make_facility(2, 3, 81, true, false);
  m.lb[size_t(m.col_x(1, 2))] = m.ub[size_t(m.col_x(1, 2))] = 0;
  ZLVLPptr lp = build(m, true);
  ASSERT_EQ(zlvbenders_partition(env, lp, 0, 0), 0);
  BendersPartition *p = searched_partition(lp);
  ASSERT_EQ(p->num_subproblems, 1);
  ASSERT_EQ(zlvbenders_refine_partition(env, lp, &p->num_subproblems, p->assignment), 0);
  EXPECT_EQ(p->num_subproblems, 3);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(p->assignment[m.col_x(0, c)], c + 1);
    EXPECT_EQ(p->assignment[m.col_x(1, c)], c == 2 ? 0 : c + 1);
  }
  EXPECT_EQ(p->assignment[0], 0);
  EXPECT_EQ(zlvbenders_get_partition(lp) + zlvbenders_get_partition_of(lp), 1);
}

// Blocks follow every link between subproblem columns, not only shared
// rows: a special ordered set over two customers' flows joins their blocks.
TEST_F(BendersTest, RefinementKeepsColumnsOfASetInOneBlock) {
  const Facility m = make_facility(2, 3, 81, true, false);
  ZLVLPptr lp = build(m, true);
  const int sind[2] = {m.col_x(0, 0), m.col_x(0, 1)};
  const double sw[2] = {1, 2};
  const char type = '1';
  const ZLVNNZ zero = 0;
  ASSERT_EQ(ZLVaddsos(handle, lp, 1, 2, &type, &zero, sind, sw, nullptr), 0) << errors;
  ASSERT_EQ(zlvbenders_partition(env, lp, 0, 0), 0);
  BendersPartition *p = searched_partition(lp);
  ASSERT_EQ(zlvbenders_refine_partition(env, lp, &p->num_subproblems, p->assignment), 0);
  EXPECT_EQ(p->num_subproblems, 2);
  for (int f = 0; f < 2; ++f) {
    EXPECT_EQ(p->assignment[m.col_x(f, 0)], 1);
    EXPECT_EQ(p->assignment[m.col_x(f, 1)], 1);
    EXPECT_EQ(p->assignment[m.col_x(f, 2)], 2);
  }
}

// Writing the presolved problem presolves the problem as a whole: the
// partition is dropped first (the next decomposition builds it again),
// and the file is the one written for the problem without a partition.
TEST_F(BendersTest, PresolvedWriteDropsThePartition) {
  const Facility m = make_facility(3, 4, 77, true, false);
  ZLVLPptr lp = build(m, true);
  const std::string plain = ::testing::TempDir() + "benders_plain.sav";
  const std::string split = ::testing::TempDir() + "benders_split.sav";
  double off = 0;
  const int plain_status = ZLVpreslvwrite(handle, lp, plain.c_str(), &off);
  ASSERT_TRUE(plain_status == 0 || plain_status == 1103) << errors;
  ASSERT_EQ(zlvbenders_partition(env, lp, 0, 0), 0);
  ASSERT_NE(lp->benders, nullptr);
  EXPECT_EQ(ZLVpreslvwrite(handle, lp, split.c_str(), &off), plain_status) << errors;
  EXPECT_EQ(lp->benders, nullptr);
  if (plain_status == 0) {
    int st = 0;
    ZLVLPptr a = ZLVcreateprob(handle, &st, "a"), b = ZLVcreateprob(handle, &st, "b");
    probs.push_back(a);
    probs.push_back(b);
    ASSERT_EQ(ZLVreadcopyprob(handle, a, plain.c_str(), nullptr), 0) << errors;
    ASSERT_EQ(ZLVreadcopyprob(handle, b, split.c_str(), nullptr), 0) << errors;
    EXPECT_EQ(ZLVgetnumrows(handle, a), ZLVgetnumrows(handle, b));
    EXPECT_EQ(ZLVgetnumcols(handle, a), ZLVgetnumcols(handle, b));
    EXPECT_EQ(ZLVgetnumnz(handle, a), ZLVgetnumnz(handle, b));
  }
  std::remove(plain.c_str());
  std::remove(split.c_str());
}

// A master's copy owns nothing; its presolved copy keeps pointing at the
// same decomposition, without an assignment and with its own bits kept.
TEST_F(BendersTest, PresolvedCopyOfAMasterCopyOwnsNothing) {
  const Facility m = make_facility(2, 3, 81, true, false);
  ZLVLPptr lp = build(m, true);
  ASSERT_EQ(zlvbenders_new_partition(env, &lp->benders), 0);
  BendersPartition *src = lp->benders;
  alignas(16) static char master_bytes[16], list_bytes[16];
  src->status = 1;
  src->flags = 0xA0;
  src->num_subproblems = 2;
  src->solve_state = 2;
  src->master = reinterpret_cast<BendersMaster *>(master_bytes);
  src->subproblems = reinterpret_cast<BendersSubproblemList *>(list_bytes);
  BendersPartition *copy = nullptr;
  ASSERT_EQ(zlvbenders_copy_presolved(env, lp, &copy), 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->status, 1u);
  EXPECT_EQ(copy->flags, 0xA0);
  EXPECT_EQ(copy->assignment, nullptr);
  EXPECT_EQ(copy->num_subproblems, -1);
  EXPECT_EQ(copy->solve_state, 2);
  EXPECT_EQ(copy->master, src->master);
  EXPECT_EQ(copy->subproblems, src->subproblems);
  // Neither record frees the decomposition it points to.
  zlvbenders_free_partition(env, &copy);
  EXPECT_EQ(copy, nullptr);
  zlvbenders_free_partition(env, &lp->benders);
  EXPECT_EQ(lp->benders, nullptr);
}

TEST_F(BendersTest, AnnotationFileRoundTrip) {
  const Facility m = make_facility(4, 6, 91, true, false);
  const double expected = plain_optimum(m, true);
  ZLVLPptr lp = build(m, true);
  const std::string path = ::testing::TempDir() + "benders_partition.ann";
  ASSERT_EQ(ZLVwritebendersannotation(handle, lp, path.c_str()), 0) << errors;
  // The writer leaves the problem's own annotations alone.
  int idx = -1;
  EXPECT_EQ(ZLVgetlongannotationindex(handle, lp, "zlvBendersPartition", &idx), 1210);
  ZLVLPptr back = build(m, true);
  ASSERT_EQ(ZLVreadcopyannotations(handle, back, path.c_str()), 0) << errors;
  ASSERT_EQ(ZLVgetlongannotationindex(handle, back, "zlvBendersPartition", &idx), 0);
  std::vector<ZLVLONG> labels(m.obj.size());
  ASSERT_EQ(ZLVgetlongannotations(handle, back, idx, 1, labels.data(), 0, int(labels.size()) - 1), 0);
  for (int f = 0; f < m.F; ++f) EXPECT_EQ(labels[size_t(f)], 0);
  for (int c = 0; c < m.C; ++c) EXPECT_EQ(labels[size_t(m.col_x(0, c))], c + 1);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 1), 0);
  ASSERT_EQ(ZLVbendersopt(handle, back), 0) << errors;
  expect_solution(back, m, expected, true);
  std::remove(path.c_str());
}

// Fractional points of the master's search are separated by the Benders
// family of the separation round and integer candidates by the candidate
// check: their rows reach the node LPs as Benders cuts (type 21), the
// master's cut summary counts them as such (none as user cuts), and the
// search ends at the plain optimum with the plain and the stabilised
// separation.
TEST_F(BendersTest, SeparationRoundCountsTheBendersFamily) {
  const Case cases[] = {{4, 6, 6, 0, true}, {8, 12, 7, 1, true}};
  for (const Case &c : cases) {
    const Facility m = make_facility(c.F, c.C, c.seed, true, c.capacitated);
    const double expected = plain_optimum(m, true);
    for (int inout : {1, 0}) {
      SCOPED_TRACE(std::to_string(c.F) + "x" + std::to_string(c.C) + " in-out " + std::to_string(inout));
      ASSERT_EQ(ZLVsetintparam(handle, 1513, inout), 0);
      ZLVLPptr lp = build(m, true);
      if (c.blocks > 0) annotate_blocks(lp, m, c.blocks);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, c.blocks > 0 ? 1 : 3), 0);
      results.clear();
      ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
      // Optimal, or optimal within the gap: the root loop ends at its first
      // stall without stabilisation, and the search goes on from there.
      const int stat = ZLVgetstat(handle, lp);
      EXPECT_TRUE(stat == 101 || stat == 102) << stat;
      expect_solution(lp, m, expected, true);
      const size_t p = results.find("Benders cuts applied:  ");
      ASSERT_NE(p, std::string::npos) << results;
      const long long applied = std::atoll(results.c_str() + p + 23);
      EXPECT_GT(applied, 0) << results;
      EXPECT_EQ(results.find("User cuts applied:  "), std::string::npos) << results;
      int cuts = -1;
      ASSERT_EQ(ZLVgetnumcuts(handle, lp, 21, &cuts), 0);
      EXPECT_GE(cuts, applied);
    }
  }
  EXPECT_EQ(ZLVsetintparam(handle, 1513, 1), 0);
  EXPECT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
}

// The separation mode of the candidate check on a master point promising
// 50 less than the subproblem's value: globally valid Benders rows (type
// 21) violated at the point, counted with their nonzeros, plain and
// stabilised. No cut budget, no nonzero budget, a sub-MIP environment or a
// point of another column space give nothing.
TEST_F(BendersTest, CheckCandidateSeparatesTheNodePoint) {
  CandidatePoint p;
  candidate_point(&p);
  if (HasFatalFailure()) return;
  ZLVLPptr lp = p.lp;
  BendersSubproblemList *list = p.list;
  ZLVLP *master = p.master;
  const int32_t n = p.n;
  std::vector<double> &low = p.low;
  BendersWorkerRecord rec{list, list};
  struct Check {
    const char *what;
    int32_t budget;
    int64_t nz_budget;
    int32_t depth;
    bool other_space;
    int inout;
    bool cuts;
  };
  const Check checks[] = {{"plain", 100, 10000, 0, false, 0, true},
                          {"stabilised", 100, 10000, 0, false, 1, true},
                          {"no cut budget", 0, 10000, 0, false, 0, false},
                          {"no nonzero budget", 100, 0, 0, false, 0, false},
                          {"sub-MIP", 100, 10000, 1, false, 0, false},
                          {"another column space", 100, 10000, 0, true, 0, false}};
  for (const Check &c : checks) {
    SCOPED_TRACE(c.what);
    CutList *cuts = nullptr;
    ASSERT_EQ(mipcpool_newcutlist(env, 16, 256, kCutDupNone, 0, nullptr, &cuts), 0);
    int32_t added = -1;
    int64_t nz = -1;
    int violated = -1, flag = -1;
    const int32_t depth = env->submip_depth;
    env->submip_depth = c.depth;
    const int s = zlvbenders_check_candidate(env, master, c.other_space ? lp : master, nullptr, &rec, 0, 1,
                                             c.budget, c.nz_budget, low.data(), cuts, c.inout, &added, &nz, &violated, &flag);
    env->submip_depth = depth;
    EXPECT_EQ(s, 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(added, mipcpool_cutcount(cuts));
    if (c.cuts) {
      EXPECT_GT(added, 0);
      EXPECT_EQ(violated, 1);
      int64_t total = 0;
      std::vector<int32_t> ind(static_cast<size_t>(n));
      std::vector<double> val(static_cast<size_t>(n));
      for (int32_t r = 0; r < mipcpool_cutcount(cuts); ++r) {
        int type = -1;
        int32_t level = -1, len = 0;
        double rhs = 0;
        char sense = 0;
        ASSERT_EQ(mipcpool_readcut(env, cuts, r, &type, &level, &len, &rhs, &sense, ind.data(), val.data()), 0);
        EXPECT_EQ(type, kCutBenders);
        EXPECT_EQ(level, 0);
        double act = 0;
        for (int32_t k = 0; k < len; ++k) act += val[size_t(k)] * low[size_t(ind[size_t(k)])];
        EXPECT_GT(act, rhs + 1e-6);
        total += len;
      }
      EXPECT_GE(nz, total);
    } else {
      EXPECT_EQ(added, 0);
      EXPECT_EQ(nz, 0);
      EXPECT_EQ(violated, 0);
    }
    mipcpool_freecutlist(env, &cuts);
  }
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
}

// The subproblems see the point clamped into the master's bounds, but a
// cut must cut off the point as given: a master column pushed past its
// bound far enough to satisfy the cut at the given point yields no row,
// while the subproblem is still found violated at the clamped point.
TEST_F(BendersTest, CheckCandidateCutsOffThePointAsGiven) {
  CandidatePoint p;
  candidate_point(&p);
  if (HasFatalFailure()) return;
  BendersSubproblemList *list = p.list;
  ZLVLP *master = p.master;
  const int32_t n = p.n, eta = p.eta;
  std::vector<double> &low = p.low;
  BendersWorkerRecord rec{list, list};
  std::vector<int32_t> ind(static_cast<size_t>(n));
  std::vector<double> val(static_cast<size_t>(n));
  for (int inout : {0, 1}) {
    SCOPED_TRACE(inout ? "stabilised" : "plain");
    // The cut at the point within bounds, and a column of it (not eta)
    // whose move past its bound satisfies the cut.
    CutList *cuts = nullptr;
    ASSERT_EQ(mipcpool_newcutlist(env, 16, 256, kCutDupNone, 0, nullptr, &cuts), 0);
    int32_t added = 0;
    ASSERT_EQ(zlvbenders_check_candidate(env, master, master, nullptr, &rec, 0, 1, 100, 10000, low.data(), cuts,
                                         inout, &added, nullptr, nullptr, nullptr),
              0);
    ASSERT_GT(added, 0);
    int type = 0;
    int32_t level = 0, len = 0;
    double rhs = 0;
    char sense = 0;
    ASSERT_EQ(mipcpool_readcut(env, cuts, 0, &type, &level, &len, &rhs, &sense, ind.data(), val.data()), 0);
    mipcpool_freecutlist(env, &cuts);
    double act = 0;
    int32_t col = -1;
    double coef = 0;
    for (int32_t k = 0; k < len; ++k) {
      act += val[size_t(k)] * low[size_t(ind[size_t(k)])];
      if (ind[size_t(k)] != eta && std::fabs(val[size_t(k)]) > std::fabs(coef)) col = ind[size_t(k)], coef = val[size_t(k)];
    }
    ASSERT_GE(col, 0) << "the cut has no master column but eta";
    std::vector<double> given = low;
    const double shift = 2 * (act - rhs) / std::fabs(coef) + 1;
    given[size_t(col)] = coef > 0 ? list->master_lb[col] - shift : list->master_ub[col] + shift;
    ASSERT_LT(std::fabs(given[size_t(col)]), 1e10);
    ASSERT_EQ(mipcpool_newcutlist(env, 16, 256, kCutDupNone, 0, nullptr, &cuts), 0);
    added = -1;
    int violated = -1, flag = -1;
    ASSERT_EQ(zlvbenders_check_candidate(env, master, master, nullptr, &rec, 0, 1, 100, 10000, given.data(), cuts,
                                         inout, &added, nullptr, &violated, &flag),
              0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(violated, 1);
    for (int32_t r = 0; r < mipcpool_cutcount(cuts); ++r) {
      ASSERT_EQ(mipcpool_readcut(env, cuts, r, &type, &level, &len, &rhs, &sense, ind.data(), val.data()), 0);
      double a = 0;
      for (int32_t k = 0; k < len; ++k) a += val[size_t(k)] * given[size_t(ind[size_t(k)])];
      EXPECT_GT(a, rhs + 1e-6) << "row " << r << " does not cut off the given point";
    }
    mipcpool_freecutlist(env, &cuts);
  }
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
}

// Candidate mode of the candidate check: a master point promising 50 less
// than the subproblem's value is cut off (budgets do not matter); the
// master image of the optimum is accepted with full_x holding a completed
// solution of the optimal value; a candidate of a sub-MIP, of another
// column space or without a thread record is rejected through the status
// flag without a subproblem solve.
TEST_F(BendersTest, CheckCandidateJudgesIntegerCandidates) {
  const Facility m = make_facility(4, 6, 97, true, true);
  const double expected = plain_optimum(m, true);
  ZLVLPptr lp = build(m, true);
  annotate_blocks(lp, m, 1);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 1), 0);
  ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
  BendersSubproblemList *list = searched_partition(lp)->subproblems;
  ASSERT_NE(list, nullptr);
  ZLVLP *master = list->master->master_lp;
  const int32_t n = list->num_master_columns;
  std::vector<double> x(m.obj.size()), best(static_cast<size_t>(n));
  ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, int(x.size()) - 1), 0);
  zlvbenders_map_to_master(env, list->master, x.data(), best.data(), nullptr);
  const int32_t eta = list->items[0]->eta_column;
  ASSERT_GE(eta, 0);
  std::vector<double> low = best;
  low[size_t(eta)] -= 50;
  BendersWorkerRecord rec{list, list};
  struct Check {
    const char *what;
    const std::vector<double> *point;
    int32_t budget;
    int32_t depth;
    bool other_space;
    bool record;
    int inout;
    bool cuts;
    int flag;
  };
  const Check checks[] = {{"violated, plain", &low, 2100000000, 0, false, true, 0, true, 0},
                          {"violated, stabilised", &low, 2100000000, 0, false, true, 1, true, 0},
                          {"violated, no budget", &low, 0, 0, false, true, 0, true, 0},
                          {"optimum, plain", &best, 2100000000, 0, false, true, 0, false, 0},
                          {"optimum, stabilised", &best, 2100000000, 0, false, true, 1, false, 0},
                          {"sub-MIP", &low, 2100000000, 1, false, true, 0, false, 1},
                          {"another column space", &low, 2100000000, 0, true, true, 0, false, 1},
                          {"no record", &low, 2100000000, 0, false, false, 0, false, 1}};
  for (const Check &c : checks) {
    SCOPED_TRACE(c.what);
    zlvsys_free(env->allocator, &list->full_x);
    CutList *cuts = nullptr;
    ASSERT_EQ(mipcpool_newcutlist(env, 16, 256, kCutDupNone, 0, nullptr, &cuts), 0);
    int32_t added = -1;
    int64_t nz = -1;
    int violated = -1, flag = -1;
    const int64_t solves = list->stats.solves;
    const int32_t depth = env->submip_depth;
    env->submip_depth = c.depth;
    const int s = zlvbenders_check_candidate(env, master, c.other_space ? lp : master, nullptr,
                                             c.record ? &rec : nullptr, 1, 0, c.budget, c.budget,
                                             c.point->data(), cuts, c.inout, &added, &nz, &violated, &flag);
    env->submip_depth = depth;
    EXPECT_EQ(s, 0);
    EXPECT_EQ(flag, c.flag);
    EXPECT_EQ(added, mipcpool_cutcount(cuts));
    if (c.flag != 0) {
      EXPECT_EQ(list->stats.solves, solves);
    }
    if (c.cuts) {
      EXPECT_GT(added, 0);
      EXPECT_EQ(violated, 1);
    } else {
      EXPECT_EQ(added, 0);
      EXPECT_EQ(violated, 0);
    }
    if (c.flag == 0 && !c.cuts) {
      // Accepted: full_x completes the candidate over the decomposed
      // problem's columns, at the optimal value.
      ASSERT_NE(list->full_x, nullptr);
      ASSERT_EQ(list->num_columns, int32_t(m.obj.size()));
      const std::vector<double> full(list->full_x, list->full_x + list->num_columns);
      double value = 0;
      for (size_t j = 0; j < full.size(); ++j) value += m.obj[j] * full[j];
      EXPECT_NEAR(value, expected, 1e-4 * (1 + std::fabs(expected)));
      EXPECT_LE(violation(m, full), 1e-6);
      for (int f = 0; f < m.F; ++f) EXPECT_NEAR(full[size_t(m.col_y(f))], x[size_t(m.col_y(f))], 1e-9);
    }
    mipcpool_freecutlist(env, &cuts);
  }
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
}

}  // namespace

namespace {

// The completed-solution check on the decomposed problem: the optimum
// passes; a column past its bound, a broken row or a fractional integer
// fails; with hidden 2087 on it is checked again in the space of the
// problem it was presolved from. An offer of a completed solution goes to
// the decomposed problem's incumbent store.
TEST_F(BendersTest, CompletedSolutionIsCheckedAndOfferedOnTheDecomposedProblem) {
  const Facility m = make_facility(4, 6, 97, true, true);
  ZLVLPptr lp = build(m, true);
  annotate_blocks(lp, m, 1);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 1), 0);
  ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
  const int n = ZLVgetnumcols(handle, lp);
  std::vector<double> x(static_cast<size_t>(n));
  ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, n - 1), 0);
  int open = -1;  // an open facility: binary column at 1
  for (int j = 0; j < n && open < 0; ++j)
    if (m.ctype[size_t(j)] == 'B' && x[size_t(j)] > 0.5) open = j;
  ASSERT_GE(open, 0);
  struct Case {
    const char *what;
    double value;  // new value of the open facility's column
    int ok;
  } cases[] = {{"optimum", 1.0, 1}, {"past its bound", 1.5, 0}, {"fractional", 0.5, 0},
               {"closed with flows", 0.0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> y = x;
    y[size_t(open)] = c.value;
    int ok = -1;
    ASSERT_EQ(zlvbenders_check_solution(env, lp, nullptr, y.data(), &ok), 0);
    EXPECT_EQ(ok, c.ok);
  }
  int ok = -1;
  EXPECT_EQ(zlvbenders_check_solution(env, lp, nullptr, nullptr, &ok), 1004);
  EXPECT_EQ(ok, 0);
  // Presolved: the solution crushed into the presolved problem passes
  // there and again, uncrushed, on the problem it came from.
  ZLVsetintparam(handle, 2087, 1);
  ZLVLPptr plain = build(m, true);
  ASSERT_EQ(ZLVpresolve(handle, plain, 0), 0);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(handle, plain, &red), 0);
  ASSERT_NE(red, nullptr);
  const int rn = ZLVgetnumcols(handle, red);
  std::vector<double> px(static_cast<size_t>(std::max(rn, 1)));
  ASSERT_EQ(ZLVcrushx(handle, plain, x.data(), px.data()), 0);
  ok = -1;
  ASSERT_EQ(zlvbenders_check_solution(env, const_cast<ZLVLP *>(red), plain, px.data(), &ok), 0);
  EXPECT_EQ(ok, 1);
  ZLVsetintparam(handle, 2087, 0);
  // Offers go to the decomposed problem's own incumbent store, set up on
  // first use: a worse solution after the optimum changes nothing.
  double opt = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &opt), 0);
  ZLVLPptr fresh = build(m, true);
  annotate_blocks(fresh, m, 1);
  std::vector<double> worse = x;
  for (int j = 0; j < n; ++j)
    if (m.ctype[size_t(j)] == 'B') worse[size_t(j)] = 1.0;  // every facility open
  double wv = 0;
  for (int j = 0; j < n; ++j) wv += m.obj[size_t(j)] * worse[size_t(j)];
  ASSERT_GT(wv, opt);
  for (const auto &[point, value] : {std::pair{&x, opt}, std::pair{&worse, wv}})
    ASSERT_EQ(zlvbenders_offer_solution(env, fresh, point->data(), n, -1, 0, value, nullptr, nullptr), 0);
  ASSERT_NE(fresh->mipdata, nullptr);
  ASSERT_NE(fresh->mipdata->search, nullptr);
  MipIncumbentStore *store = fresh->mipdata->search->incumbent;
  ASSERT_EQ(mipincum_has_solution(store), 1);
  EXPECT_NEAR(mipincum_get_objval(store), opt, 1e-9 * (1 + std::fabs(opt)));
  std::vector<double> back(static_cast<size_t>(n));
  double stored = 0;
  int32_t cols = n, rows = 0;
  ASSERT_EQ(mipincum_read_solution(env, store, &stored, back.data(), &cols, nullptr, &rows, nullptr), 0);
  EXPECT_EQ(back, x);
  EXPECT_EQ(zlvbenders_offer_solution(env, fresh, x.data(), n - 1, -1, 0, opt, nullptr, nullptr), 1004);
  EXPECT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
}

// The master's stored solutions are seeded from the decomposed problem's
// pool: each mapped onto the master columns with its objective value, the
// pool vector kept beside it.
TEST_F(BendersTest, MasterSolutionsAreSeededFromThePool) {
  const Facility m = make_facility(4, 6, 97, true, true);
  ZLVLPptr lp = build(m, true);
  annotate_blocks(lp, m, 1);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 1), 0);
  ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
  ASSERT_NE(lp->benders, nullptr);
  BendersMaster *mst = searched_partition(lp)->master;
  ASSERT_NE(mst, nullptr);
  ZLVLP *P = mst->problem;
  ASSERT_NE(P->mipdata, nullptr);
  ASSERT_NE(P->mipdata->search, nullptr);
  auto *pool = static_cast<SolutionPool *>(P->mipdata->search->pool);
  ASSERT_NE(pool, nullptr);
  ASSERT_EQ(pool->ncols, P->lpdata->cols);  // not presolved: no crush
  // The optimum and the solution with every facility open in the pool.
  const int n = P->lpdata->cols;
  std::vector<double> x(static_cast<size_t>(n));
  ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, n - 1), 0);
  std::vector<double> open = x;
  for (int j = 0; j < n; ++j)
    if (m.ctype[size_t(j)] == 'B') open[size_t(j)] = 1.0;
  for (const std::vector<double> *v : {&x, &open}) {
    double obj = 0;
    for (int j = 0; j < n; ++j) obj += m.obj[size_t(j)] * (*v)[size_t(j)];
    int outcome = 0;
    ASSERT_EQ(solpool_offer(env, P, pool, v->data(), 0, 0, obj, &outcome), 0);
  }
  const int32_t count = solpool_store_count(pool);
  ASSERT_GT(count, 0);
  ASSERT_EQ(zlvbenders_seed_master_solutions(env, mst), 0);
  ASSERT_EQ(mst->num_solutions, count);
  const int32_t nm = mst->master_lp->lpdata->cols;
  for (int32_t i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    std::vector<double> ux(static_cast<size_t>(pool->ncols)), mx(static_cast<size_t>(nm));
    ASSERT_EQ(solpool_get_solution(env, pool, i, ux.data(), nullptr), 0);
    double value = 0;
    zlvbenders_map_to_master(env, mst, ux.data(), mx.data(), &value);
    const MipSolution *sol = mst->solutions[i];
    ASSERT_NE(sol, nullptr);
    EXPECT_EQ(sol->origin, 59);
    EXPECT_EQ(sol->objective, value);
    EXPECT_EQ(std::vector<double>(sol->x, sol->x + nm), mx);
    EXPECT_EQ(std::vector<double>(sol->x_original, sol->x_original + pool->ncols), ux);
  }
  // Seeding again replaces the earlier seeds.
  ASSERT_EQ(zlvbenders_seed_master_solutions(env, mst), 0);
  EXPECT_EQ(mst->num_solutions, count);
  // With no stored solution the seeds stay as they are.
  MipSolution *first = mst->solutions[0];
  solpool_delete_range(env, pool, nullptr, 0, count - 1, 0);
  ASSERT_EQ(solpool_store_count(pool), 0);
  ASSERT_EQ(zlvbenders_seed_master_solutions(env, mst), 0);
  EXPECT_EQ(mst->num_solutions, count);
  EXPECT_EQ(mst->solutions[0], first);
  EXPECT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
}

}  // namespace

namespace {

// What the Benders heuristic sees when the heuristic manager runs it
// (code 36) at fractional nodes of a master's branch and cut, what it and
// the node hook do there at their gates, and the global lower bound a
// search of the master starts from.
struct HeurProbe {
  int runs = 0, probed = 0, source60 = 0;
  // Gate outcomes, checked after the solve.
  int effort0_found = -1, effort0_kept = 0;
  int equal_found = -1, equal_consumed = 0, equal_tried = 0;
  int submip_status = -1, submip_found = -1, submip_unsettled = -1;
  int frac_status = -1, frac_found = -1, frac_unsettled = -1;
  // Global lower bounds: the root loop's, the decomposed problem's search,
  // a search set up on a copy of the master, the running search.
  double loop_bound = 0, whole_bound = 0, copy_bound = 0, search_bound = 0;
};

void probe_before(void *h, const HeurCall *c) {
  if (c->code != 36) return;
  auto *p = static_cast<HeurProbe *>(h);
  ++p->runs;
  if (p->probed++ != 0) return;
  auto *master = static_cast<ZLVLP *>(c->aux);
  BendersWorkerRecord *rec = zlvbenders_worker_record(c->env, master);
  if (rec == nullptr) return;
  BendersSubproblemList *list = rec->list;
  p->loop_bound = list->master->loop_bound;
  const ZLVLP *whole = zlvbenders_decomposed_problem(master);
  p->whole_bound = whole != nullptr && whole->mipdata != nullptr && whole->mipdata->search != nullptr
                       ? whole->mipdata->search->info.global_lower_bound
                       : 1e75;
  int cs = 0;
  p->copy_bound = 1e75;
  if (ZLVLP *copy = load_cloneprob(c->env, master, &cs)) {
    if (mip_resetmipdata(c->env, copy) == 0 && mipsoln_setupsearch(c->env, copy, 0, 1, nullptr) == 0)
      p->copy_bound = copy->mipdata->search->info.global_lower_bound;
    load_freeprob(c->env, &copy);
  }
  p->search_bound = c->state->info.global_lower_bound;
  const double kept = list->best_value;
  int found = -1;
  double obj = 0;
  // Effort 0: at once, the stored value kept.
  list->best_value = -1e70;
  const double effort = zlvparams_dbl_or(c->env, ZLV_PARAM_HEUREFFORT, 1.0);
  zlvparams_set_dbl(c->env, ZLV_PARAM_HEUREFFORT, 0.0);
  zlvbenders_heuristic(c->env, c->state, c->mip, master, c->mipdata, c->mipdata->worker, &found, &obj);
  zlvparams_set_dbl(c->env, ZLV_PARAM_HEUREFFORT, effort);
  p->effort0_found = found;
  p->effort0_kept = list->best_value == -1e70 && obj == 1e75;
  // A stored value equal to the incumbent's: not submitted, consumed.
  const double inc = mipbb_incumbent_objective(c->state);
  if (inc < 1e75) {
    p->equal_tried = 1;
    list->best_value = (master->lpdata->objsen < 0 ? -1.0 : 1.0) * inc;
    zlvbenders_heuristic(c->env, c->state, c->mip, master, c->mipdata, c->mipdata->worker, &found, &obj);
    p->equal_found = found;
    p->equal_consumed = list->best_value == 1e75;
  }
  list->best_value = kept;
  // The node hook inside a sub-MIP does nothing; at the fractional node
  // point it settles every subproblem and submits nothing.
  const int32_t depth = c->env->submip_depth;
  c->env->submip_depth = 1;
  p->submip_status = zlvbenders_node_solution(c->env, master, c->mip, c->state, c->mipdata->worker, &p->submip_found,
                                              &obj, &p->submip_unsettled);
  c->env->submip_depth = depth;
  p->frac_status = zlvbenders_node_solution(c->env, master, c->mip, c->state, c->mipdata->worker, &p->frac_found,
                                            &obj, &p->frac_unsettled);
}

void probe_accepted(void *h, ZLVENV *, MipSearchState *, ZLVLP *, int source) {
  if (source == 60) ++static_cast<HeurProbe *>(h)->source60;
}

// A capacitated facility model whose master is branched on.
TEST_F(BendersTest, HeuristicRunsThroughTheManagerWithItsGates) {
  const Facility m = make_facility(10, 20, 11, true, true);
  const double expected = plain_optimum(m, true);
  for (double effort : {1.0, 0.0}) {
    SCOPED_TRACE("effort " + std::to_string(effort));
    HeurProbe probe;
    HeurTestHooks hooks{&probe, probe_accepted, probe_before, nullptr};
    heurmgr_set_test_hooks(&hooks);
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_HEUREFFORT, effort), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 1), 0);
    ZLVLPptr lp = build(m, true);
    annotate_blocks(lp, m, 1);
    const int status = ZLVbendersopt(handle, lp);
    heurmgr_set_test_hooks(nullptr);
    ASSERT_EQ(status, 0) << errors << warnings;
    // Optimal, or optimal within the gap tolerance (the search's path
    // depends on the scaling of the feasibility cuts).
    const int stat = ZLVgetstat(handle, lp);
    EXPECT_TRUE(stat == 101 || stat == 102) << stat;
    expect_solution(lp, m, expected, true);
    if (effort == 0.0) {
      EXPECT_EQ(probe.runs, 0);
      continue;
    }
    ASSERT_GT(probe.runs, 0);
    // The master's incumbents carry their completions' values, so on this
    // model no completion of the node hook beats one and no source-60
    // submission need be accepted; the incumbents came through the
    // completion.
    ASSERT_NE(lp->benders, nullptr);
    ASSERT_NE(searched_partition(lp)->master, nullptr);
    EXPECT_GT(searched_partition(lp)->master->completed_incumbents, 0);
    EXPECT_EQ(probe.effort0_found, 0);
    EXPECT_TRUE(probe.effort0_kept);
    ASSERT_EQ(probe.equal_tried, 1);
    EXPECT_EQ(probe.equal_found, 0);
    EXPECT_TRUE(probe.equal_consumed);
    EXPECT_EQ(probe.submip_status, 0);
    EXPECT_EQ(probe.submip_found, 0);
    EXPECT_EQ(probe.submip_unsettled, 1);
    EXPECT_EQ(probe.frac_status, 0);
    EXPECT_EQ(probe.frac_found, 0);
    EXPECT_EQ(probe.frac_unsettled, 0);
    // The root loop's bound reaches the master's search through the
    // decomposed problem's search (a minimisation: internal = user sense).
    EXPECT_GT(probe.loop_bound, -1e74);
    EXPECT_LE(probe.loop_bound, expected + 1e-6 * (1 + std::fabs(expected)));
    EXPECT_EQ(probe.whole_bound, probe.loop_bound);
    EXPECT_EQ(probe.copy_bound, probe.loop_bound);
    EXPECT_GE(probe.search_bound, probe.loop_bound);
  }
  EXPECT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_HEUREFFORT, 1.0), 0);
  EXPECT_EQ(ZLVsetintparam(handle, ZLV_PARAM_CUTPASS, 0), 0);
  EXPECT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
}

}  // namespace

namespace {

// The master's search accepts its candidates in Benders mode: each
// candidate the subproblems accept is installed with its completion, at
// the completion's objective, on the master itself and on its presolved
// problem. The optimum is that of the undecomposed model.
TEST_F(BendersTest, MasterSearchInstallsCompletedCandidates) {
  const Facility m = make_facility(10, 20, 11, true, true);
  const double expected = plain_optimum(m, true);
  for (int presolve : {1, 0}) {
    SCOPED_TRACE("presolve " + std::to_string(presolve));
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, presolve), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 1), 0);
    ZLVLPptr lp = build(m, true);
    annotate_blocks(lp, m, 1);
    ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors << warnings;
    // Optimal, possibly within the gap tolerances: the exact completion
    // values leave nodes whose bounds meet the incumbent to the gap rule.
    const int stat = ZLVgetstat(handle, lp);
    EXPECT_TRUE(stat == 101 || stat == 102) << stat;
    expect_solution(lp, m, expected, true);
    ASSERT_NE(lp->benders, nullptr);
    ASSERT_NE(searched_partition(lp)->master, nullptr);
    EXPECT_GT(searched_partition(lp)->master->completed_incumbents, 0);
  }
  EXPECT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 1), 0);
  EXPECT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
}

}  // namespace

namespace {

// A problem that keeps the partition of an earlier decomposition, run by
// the MIP optimiser itself with the decomposition switched off, is
// presolved and searched as a plain MIP: the driver drops the partition and
// the search reaches the plain optimum.
TEST_F(BendersTest, PlainSearchAfterADecompositionIsPresolved) {
  const Facility m = make_facility(5, 8, 3, true, false);
  const double expected = plain_optimum(m, true);
  ZLVLPptr lp = build(m, true);
  annotate_blocks(lp, m, 2);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 1), 0);
  ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
  ASSERT_NE(lp->benders, nullptr);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 2), 0);
  // Without the advanced start the finished search is not taken up again.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ADVIND, 0), 0);
  results.clear();
  const int run = stubs_run_mipopt(env, lp, nullptr);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ADVIND, 1), 0);
  ASSERT_EQ(run, 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  expect_solution(lp, m, expected, true);
  EXPECT_NE(results.find("Presolve time"), std::string::npos) << results;
  EXPECT_EQ(lp->benders, nullptr);
  EXPECT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
}

// With the other node heuristics off the master's search has no incumbent
// that carries a completion's value when the root loop's best completed
// solution is posted: the Benders heuristic's submissions (source 60) are
// accepted, and the search still ends at the plain optimum.
// With presolve on, the blocks take the propagated bounds: min x + y with
// x binary (master), y free (subproblem) and y + x >= 2 gives y >= 1, so
// the subproblem's objective has the lower bound 1; without presolve y
// keeps its infinite bound and the subproblem has none.
TEST_F(BendersTest, BlocksTakeThePresolvedBounds) {
  for (int preind : {1, 0}) {
    SCOPED_TRACE(preind);
    int status = 0;
    ZLVLPptr lp = ZLVcreateprob(handle, &status, "bounds");
    ASSERT_EQ(status, 0);
    probs.push_back(lp);
    const double obj[2] = {1, 1}, lb[2] = {0, -ZLV_INFBOUND}, ub[2] = {1, ZLV_INFBOUND};
    ASSERT_EQ(ZLVnewcols(handle, lp, 2, obj, lb, ub, "BC", nullptr), 0);
    const double rhs = 2, val[2] = {1, 1};
    const int ind[2] = {0, 1};
    const ZLVNNZ beg = 0;
    const char sense = 'G';
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 2, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, preind), 0);
    ZLVLP *p = lp;
    ASSERT_EQ(cache_sync_lp(env, p), 0);
    ASSERT_EQ(zlvbenders_partition(env, p, 0, 0), 0);
    BendersPartition *part = p->benders;
    BendersSubproblemList *list = nullptr;
    BendersMaster *master = nullptr;
    ASSERT_EQ(zlvbenders_build_decomposition(env, p, &part->num_subproblems, part->assignment, &list, 1e75,
                                             &master),
              0)
        << errors;
    ASSERT_NE(list, nullptr);
    const BendersSubproblem *sp = list->items[0];
    EXPECT_EQ(sp->bound_valid, preind);
    if (preind) {
      EXPECT_NEAR(sp->obj_lower_bound, 1.0, 1e-9);
    }
    zlvbenders_free_master(env, &master);
    zlvbenders_free_subproblems(env, &list);
  }
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 1), 0);
}

// A cutoff on an objective spread over six orders of magnitude bounds the
// columns with presolve on: min 1e6 x + y (x binary in the master, y in
// [0, 100] in the subproblem, x + y >= 1) under cutoff 50 leaves x <= 0
// (rounded) and y <= 50; without presolve, without a cutoff, or with a
// narrower spread the bounds stay.
TEST_F(BendersTest, CutoffTightensTheBlockBounds) {
  struct Case {
    int preind;
    double cutoff, cost, xub, yub;
  } cases[] = {{1, 50, 1e6, 0, 50}, {1, 1e75, 1e6, 1, 100}, {0, 50, 1e6, 1, 100}, {1, 50, 1e5, 1, 100}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.preind << " " << c.cutoff << " " << c.cost);
    int status = 0;
    ZLVLPptr lp = ZLVcreateprob(handle, &status, "cutoff");
    ASSERT_EQ(status, 0);
    probs.push_back(lp);
    const double obj[2] = {c.cost, 1}, lb[2] = {0, 0}, ub[2] = {1, 100};
    ASSERT_EQ(ZLVnewcols(handle, lp, 2, obj, lb, ub, "BC", nullptr), 0);
    const double rhs = 1, val[2] = {1, 1};
    const int ind[2] = {0, 1};
    const ZLVNNZ beg = 0;
    const char sense = 'G';
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 2, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, c.preind), 0);
    ZLVLP *p = lp;
    ASSERT_EQ(cache_sync_lp(env, p), 0);
    ASSERT_EQ(zlvbenders_partition(env, p, 0, 0), 0);
    BendersPartition *part = p->benders;
    BendersSubproblemList *list = nullptr;
    BendersMaster *master = nullptr;
    ASSERT_EQ(zlvbenders_build_decomposition(env, p, &part->num_subproblems, part->assignment, &list, c.cutoff,
                                             &master),
              0)
        << errors;
    ASSERT_NE(master, nullptr);
    ASSERT_NE(list, nullptr);
    const ZLVLP *sub = list->items[0]->lp;
    ASSERT_EQ(sub->lpdata->cols, 2);
    EXPECT_EQ(master->master_lp->lpdata->ub[0], c.xub);
    EXPECT_EQ(sub->lpdata->ub[0], c.xub);
    EXPECT_DOUBLE_EQ(sub->lpdata->ub[1], c.yub);
    zlvbenders_free_master(env, &master);
    zlvbenders_free_subproblems(env, &list);
  }
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 1), 0);
}

// The master and the subproblems carry the problem's column and row
// names; the eta column of the first subproblem is "__eta_0__".
TEST_F(BendersTest, BlocksCarryTheNames) {
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(handle, &status, "names");
  ASSERT_EQ(status, 0);
  probs.push_back(lp);
  const double obj[3] = {1, 1, 1}, lb[3] = {0, 0, 0}, ub[3] = {1, 10, 10};
  char c0[] = "open", c1[] = "ship", c2[] = "other", r0[] = "cover", r1[] = "link";
  char *cn[3] = {c0, c1, c2}, *rn[2] = {r0, r1};
  ASSERT_EQ(ZLVnewcols(handle, lp, 3, obj, lb, ub, "BCC", cn), 0);
  const double rhs[2] = {1, 0}, val[4] = {1, 1, 1, -1};
  const int ind[4] = {0, 1, 1, 2};
  const ZLVNNZ beg[2] = {0, 2};
  const char sense[2] = {'G', 'L'};
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 2, 4, rhs, sense, beg, ind, val, nullptr, rn), 0);
  ZLVLP *p = lp;
  ASSERT_EQ(cache_sync_lp(env, p), 0);
  ASSERT_EQ(zlvbenders_partition(env, p, 0, 0), 0);
  BendersPartition *part = p->benders;
  BendersSubproblemList *list = nullptr;
  BendersMaster *m = nullptr;
  ASSERT_EQ(zlvbenders_build_decomposition(env, p, &part->num_subproblems, part->assignment, &list, 1e75, &m), 0)
      << errors;
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(zlvbenders_add_eta_columns(env, m), 0);
  const LpData *md = m->master_lp->lpdata;
  ASSERT_NE(md->colnames, nullptr);
  ASSERT_EQ(md->cols, 2);
  EXPECT_STREQ(nameset_names(md->colnames)[0], "open");
  EXPECT_STREQ(nameset_names(md->colnames)[1], "__eta_0__");
  const LpData *sd = m->subproblems->items[0]->lp->lpdata;
  ASSERT_EQ(sd->cols, 3);
  ASSERT_NE(sd->colnames, nullptr);
  ASSERT_NE(sd->rownames, nullptr);
  EXPECT_STREQ(nameset_names(sd->colnames)[0], "open");
  EXPECT_STREQ(nameset_names(sd->colnames)[1], "ship");
  EXPECT_STREQ(nameset_names(sd->colnames)[2], "other");
  ASSERT_EQ(sd->rows, 2);
  EXPECT_STREQ(nameset_names(sd->rownames)[0], "cover");
  EXPECT_STREQ(nameset_names(sd->rownames)[1], "link");
  zlvbenders_free_master(env, &m);
  zlvbenders_free_subproblems(env, &list);
}

// A stop request found while building ends the build with the MIP form of
// the abort (114), before any subproblem exists.
TEST_F(BendersTest, BuildStopsWithTheMipStatus) {
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(handle, &status, "stop");
  ASSERT_EQ(status, 0);
  probs.push_back(lp);
  const double obj[2] = {1, 1}, lb[2] = {0, 0}, ub[2] = {1, 10};
  ASSERT_EQ(ZLVnewcols(handle, lp, 2, obj, lb, ub, "BC", nullptr), 0);
  const double rhs = 1, val[2] = {1, 1};
  const int ind[2] = {0, 1};
  const ZLVNNZ beg = 0;
  const char sense = 'G';
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 2, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
  ZLVLP *p = lp;
  ASSERT_EQ(cache_sync_lp(env, p), 0);
  ASSERT_EQ(zlvbenders_partition(env, p, 0, 0), 0);
  BendersPartition *part = p->benders;
  BendersSubproblemList *list = nullptr;
  BendersMaster *m = nullptr;
  volatile int stop = 1;
  ASSERT_EQ(ZLVsetterminate(handle, &stop), 0);
  const int s = zlvbenders_build_decomposition(env, p, &part->num_subproblems, part->assignment, &list, 1e75, &m);
  ASSERT_EQ(ZLVsetterminate(handle, nullptr), 0);
  EXPECT_EQ(s, 114);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(m, nullptr);
  zlvbenders_free_master(env, &m);
  zlvbenders_free_subproblems(env, &list);
}

TEST_F(BendersTest, HeuristicSubmissionsAreAccepted) {
  const Facility m = make_facility(10, 20, 11, true, true);
  const double expected = plain_optimum(m, true);
  HeurProbe probe;
  HeurTestHooks hooks{&probe, probe_accepted, nullptr, nullptr};
  heurmgr_set_test_hooks(&hooks);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 1), 0);
  ZLVLPptr lp = build(m, true);
  annotate_blocks(lp, m, 1);
  const int status = ZLVbendersopt(handle, lp);
  heurmgr_set_test_hooks(nullptr);
  EXPECT_EQ(ZLVsetintparam(handle, ZLV_PARAM_HEURFREQ, 0), 0);
  EXPECT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
  ASSERT_EQ(status, 0) << errors << warnings;
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  EXPECT_GT(probe.source60, 0);
  expect_solution(lp, m, expected, true);
}

// Submissions of origin 44 on the decomposed problem itself.
struct StartProbe {
  ZLVLP *problem = nullptr;
  int submitted = 0;
};

void start_accepted(void *h, ZLVENV *, MipSearchState *, ZLVLP *mip, int source) {
  auto *p = static_cast<StartProbe *>(h);
  if (source == 44 && mip == p->problem) ++p->submitted;
}

// The objective-fixing start heuristic runs when the costs span six
// orders of magnitude up to at least 1e6: the costly penalty column z is
// fixed at 0 and the sub-MIP's solution is offered on the decomposed
// problem. Costs 1e-3 and 1e5 do not run it.
TEST_F(BendersTest, ObjectiveFixingStartRunsOnWideCostRanges) {
  struct Case {
    double low, high;
    int submitted;
  } cases[] = {{1, 1e7, 1}, {1e-3, 1e5, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.high);
    // y integer in the master; x + y + z >= 4 with the penalty z.
    int status = 0;
    ZLVLPptr lp = ZLVcreateprob(handle, &status, "penalty");
    probs.push_back(lp);
    const double obj[] = {c.low, c.low, c.high}, lb[] = {0, 0, 0}, ub[] = {5, 10, 10};
    const char ctype[] = {'I', 'C', 'C'};
    ASSERT_EQ(ZLVnewcols(handle, lp, 3, obj, lb, ub, ctype, nullptr), 0);
    const double rhs = 4;
    const char sense = 'G';
    const ZLVNNZ beg = 0;
    const int ind[] = {0, 1, 2};
    const double val[] = {1, 1, 1};
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 3, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
    ASSERT_EQ(ZLVnewlongannotation(handle, lp, "zlvBendersPartition", 0), 0);
    const int cols[] = {1, 2};
    const ZLVLONG labels[] = {1, 1};
    ASSERT_EQ(ZLVsetlongannotations(handle, lp, 0, 1, 2, cols, labels), 0);
    StartProbe probe;
    probe.problem = lp;
    HeurTestHooks hooks{&probe, start_accepted, nullptr, nullptr};
    heurmgr_set_test_hooks(&hooks);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 1), 0);
    const int run = ZLVbendersopt(handle, lp);
    heurmgr_set_test_hooks(nullptr);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
    ASSERT_EQ(run, 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    double v = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &v), 0);
    EXPECT_NEAR(v, 4 * c.low, 1e-9);
    EXPECT_EQ(probe.submitted, c.submitted);
  }
}

// A call after a finished solve answers with the master's iteration
// count without running the cut loop again; the start heuristic, which
// comes before, runs again (its point is no improvement now, so only the
// ticks show it).
TEST_F(BendersTest, SecondRootCallAfterAFinishedSolveReturnsAtOnce) {
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(handle, &status, "penalty");
  probs.push_back(lp);
  const double obj[] = {1, 1, 1e7}, lb[] = {0, 0, 0}, ub[] = {5, 10, 10};
  ASSERT_EQ(ZLVnewcols(handle, lp, 3, obj, lb, ub, "ICC", nullptr), 0);
  const double rhs = 4, val[] = {1, 1, 1};
  const char sense = 'G';
  const ZLVNNZ beg = 0;
  const int ind[] = {0, 1, 2};
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 3, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVnewlongannotation(handle, lp, "zlvBendersPartition", 0), 0);
  const int cols[] = {1, 2};
  const ZLVLONG labels[] = {1, 1};
  ASSERT_EQ(ZLVsetlongannotations(handle, lp, 0, 1, 2, cols, labels), 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  ASSERT_EQ(zlvbenders_partition(env, lp, 1, 1), 0) << errors;
  StartProbe probe;
  probe.problem = lp;
  HeurTestHooks hooks{&probe, start_accepted, nullptr, nullptr};
  heurmgr_set_test_hooks(&hooks);
  int64_t its1 = -1, its2 = -1, ticks1 = -1, ticks2 = -1;
  const int first = zlvbenders_mipopt(env, lp, nullptr, &its1, &ticks1);
  const int64_t loop_iterations = lp->benders != nullptr && lp->benders->master != nullptr
                                      ? lp->benders->master->iterations
                                      : -1;
  const int submitted = probe.submitted;
  const int second = zlvbenders_mipopt(env, lp, nullptr, &its2, &ticks2);
  heurmgr_set_test_hooks(nullptr);
  ASSERT_EQ(first, 0) << errors;
  ASSERT_EQ(lp->benders->solve_state, 2);
  EXPECT_EQ(submitted, 1);
  EXPECT_EQ(second, 0) << errors;
  EXPECT_EQ(its2, its1);
  EXPECT_EQ(lp->benders->master->iterations, loop_iterations);
  EXPECT_GT(ticks2, 0);
  EXPECT_LT(ticks2, ticks1);
}

}  // namespace

namespace {

// The start heuristic's incumbent (y = 4, the costly x and z at 0) sets the
// cutoff with which the blocks are built: x and z lose the room above it.
// Under an objective difference of 0.5 the tightened blocks hold no point,
// and the heuristic's incumbent is the proven optimum. A user cutoff below
// the least objective over the bounds (x >= 1) leaves the bounds as they
// are: the problem has no point under it.
TEST_F(BendersTest, HeuristicCutoffTightensTheBuiltBlocks) {
  struct Case {
    double objdif, xlb, cutup;
    int stat;
    double master_ub, z_ub;
  } cases[] = {{0, 0, 1e75, 101, 0, 4e-7}, {0.5, 0, 1e75, 101, 0, 3.5e-7}, {0, 1, 5, 103, 5, 10}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.objdif << " " << c.xlb);
    int status = 0;
    ZLVLPptr lp = ZLVcreateprob(handle, &status, "penalty");
    probs.push_back(lp);
    const double obj[] = {1e7, 1, 1e7}, lb[] = {c.xlb, 0, 0}, ub[] = {5, 10, 10};
    ASSERT_EQ(ZLVnewcols(handle, lp, 3, obj, lb, ub, "ICC", nullptr), 0);
    const double rhs = 4, val[] = {1, 1, 1};
    const char sense = 'G';
    const ZLVNNZ beg = 0;
    const int ind[] = {0, 1, 2};
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 3, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
    ASSERT_EQ(ZLVnewlongannotation(handle, lp, "zlvBendersPartition", 0), 0);
    const int cols[] = {1, 2};
    const ZLVLONG labels[] = {1, 1};
    ASSERT_EQ(ZLVsetlongannotations(handle, lp, 0, 1, 2, cols, labels), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 1), 0);
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_OBJDIF, c.objdif), 0);
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_CUTUP, c.cutup), 0);
    const int run = ZLVbendersopt(handle, lp);
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_OBJDIF, 0), 0);
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_CUTUP, 1e75), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
    ASSERT_EQ(run, 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), c.stat);
    double v = 0;
    if (c.stat == 101) {
      ASSERT_EQ(ZLVgetobjval(handle, lp, &v), 0);
      EXPECT_NEAR(v, 4, 1e-6);
    }
    const BendersMaster *master = searched_partition(lp)->master;
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->master_lp->lpdata->ub[0], c.master_ub);
    EXPECT_NEAR(master->subproblems->items[0]->lp->lpdata->ub[2], c.z_ub, 1e-15);
  }
}

}  // namespace
