// Branching-variable selection: the infeasibility rules with the branching
// direction, children and their order, the priority filter, the magnitude
// check, strong branching against re-solved children, the reliability
// threshold, and penalties at the tolerance.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "support/support.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbbsel.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/strongbr.h"
#include "zelvo/mip/mipbbsplit.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipbbvar.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/mipext/mipqload.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

class SelectTest : public MipTest {
 protected:
  void TearDown() override {
    if (rec != nullptr) mipbrnch_freebranches(env, &rec, cap);
    MipTest::TearDown();
  }
  // Columns by dense entries over the rows, all general integers in
  // [0, ub] unless types say otherwise; then the LP relaxation solved and
  // a worker with its candidates.
  void build(const std::vector<std::vector<double>> &cols, const std::vector<double> &obj,
             const std::vector<double> &rhs, const std::string &sense, std::string types = "", double ub = 10) {
    const int n = int(cols.size()), m = int(rhs.size());
    std::vector<int> beg, cnt, ind;
    std::vector<double> val, lb(size_t(n), 0.0), ubs(size_t(n), ub);
    for (const auto &c : cols) {
      beg.push_back(int(ind.size()));
      for (int i = 0; i < m; ++i)
        if (c[size_t(i)] != 0) {
          ind.push_back(i);
          val.push_back(c[size_t(i)]);
        }
      cnt.push_back(int(ind.size()) - beg.back());
    }
    ASSERT_EQ(ZLVcopylp(handle, lp, n, m, 1, obj.data(), rhs.data(), sense.c_str(), beg.data(), cnt.data(),
                        ind.data(), val.data(), lb.data(), ubs.data(), nullptr),
              0)
        << errors;
    ctype = types.empty() ? std::string(size_t(n), 'I') : types;
    solve();
  }
  void solve() {
    ASSERT_EQ(ZLVdualopt(handle, lp), 0) << errors;
    ASSERT_EQ(ZLVgetstat(handle, lp), 1);
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mip_newworkerctx(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    w = lp->mipdata->worker;
    state = lp->mipdata->search;
    const int n = ZLVgetnumcols(handle, lp);
    ASSERT_EQ(ZLVgetx(handle, lp, w->x, 0, n - 1), 0);
    ASSERT_EQ(ZLVgetobjval(handle, lp, &w->node_obj), 0);
    w->int_tol = 1e-5;
    ASSERT_EQ(mipbbvar_collect(env, lp, w, ctype.c_str(), 0), 0);
  }
  int select(int rule, int dir, int64_t itstamp = 1) {
    w->var_select = rule;
    w->branch_dir = dir;
    w->dive_type = 1;
    made = 0;
    prio = 0;
    return mipbbvar_select(env, state, lp, nullptr, ctype.c_str(), nullptr, 0.0, nullptr, &estimate, &prio, &score,
                           &decided, 0, 0, itstamp, &rec, &cap, &made);
  }
  MipWorkerContext *w = nullptr;
  MipSearchState *state = nullptr;
  std::string ctype;
  BranchRecord *rec = nullptr;
  int32_t cap = 0, made = 0, prio = 0, decided = 0;
  double estimate = 0, score = 0;
};


// Row-violation scores of x0 = 1.25 in 4 x0 + 4 x1 >= 5 and x2 = 2.7 in
// 10 x2 + 10 x3 >= 27, both rows tight: rounding down violates the row by
// a f, divided by the row norm (sqrt 32 and sqrt 200); rounding up none.
// A second call, with the norms kept, scores the same.
TEST_F(SelectTest, RowViolationScores) {
  build({{4, 0}, {4, 0}, {0, 10}, {0, 10}}, {1, 1.1, 1, 1.2}, {5, 27}, "GG");
  MipBranchCands *c = w->cands;
  ASSERT_EQ(c->nint, 2);
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    for (int32_t k = 0; k < 2; ++k) c->down[k] = c->up[k] = 0;
    ASSERT_EQ(mipbbvar_rowviolation(env, lp, state, w), 0);
    std::vector<double> d = {c->down[0], c->down[1]};
    std::sort(d.begin(), d.end());
    EXPECT_NEAR(d[0], 1.0 / std::sqrt(32.0), 1e-9);
    EXPECT_NEAR(d[1], 7.0 / std::sqrt(200.0), 1e-9);
    EXPECT_EQ(c->up[0], 0.0);
    EXPECT_EQ(c->up[1], 0.0);
  }
}

// The row-violation scores are charged by the entries they scan: both
// candidates' columns have three entries (two loose rows added), so a call
// with the norms kept costs the 6 entries beyond the slack query, and the
// first call also the 8 entries of the norm pass.
TEST_F(SelectTest, RowViolationChargesTheEntriesScanned) {
  build({{4, 0, 1, 1}, {4, 0, 0, 0}, {0, 10, 1, -1}, {0, 10, 0, 0}}, {1, 1.1, 1, 1.2}, {5, 27, 100, -100}, "GGLG");
  MipBranchCands *c = w->cands;
  ASSERT_EQ(c->nint, 2);
  DetClock *clock = detmt_env_clock(env);
  const uint32_t shift = clock->shift & 63;
  std::vector<double> slack(4);
  uint64_t before = clock->count;
  ASSERT_EQ(solution_compute(env, lp, nullptr, nullptr, nullptr, nullptr, slack.data(), nullptr, 0, 3, 0, -1), 0);
  const uint64_t query = (clock->count - before) >> shift;
  for (const uint64_t want : {14u, 6u}) {
    for (int32_t k = 0; k < 2; ++k) c->down[k] = c->up[k] = 0;
    before = clock->count;
    ASSERT_EQ(mipbbvar_rowviolation(env, lp, state, w), 0);
    EXPECT_EQ(((clock->count - before) >> shift) - query, want);
  }
}

// The infeasibility rules weigh an indicator candidate (here on x1, LP
// value 0, violation v) after the integer ones: rule 1 by v, rule -1 by
// 1 - v, with a direction only when x1 lies on its side of 0.5, and
// without one only when v > 0.01.
TEST_F(SelectTest, InfeasibilityRulesWithIndicatorCandidate) {
  build({{4, 0}, {4, 0}, {0, 10}, {0, 10}}, {1, 1.1, 1, 1.2}, {5, 27}, "GG");
  struct Case {
    int rule, dir;
    double v;
    int32_t column;
  } cases[] = {
      {1, 0, 0.9, 1},    // v 0.9 over min(f, 1 - f) 0.3
      {1, 0, 0.2, 2},    // 0.3 over v 0.2
      {-1, 1, 0.0, 2},   // x1 below 0.5: not for the up direction
      {-1, -1, 0.1, 1},  // 1 - v 0.9 over 1 - f 0.75
      {-1, 0, 0.1, 1},   // 0.9 over 1 - min(f, 1 - f) 0.75
      {-1, 0, 0.005, 0}, // v not above 0.01
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(testing::Message() << cs.rule << " " << cs.dir << " " << cs.v);
    ASSERT_EQ(mipbbvar_collect(env, lp, w, ctype.c_str(), 0), 0);
    MipBranchCands *c = w->cands;
    ASSERT_EQ(c->nint, 2);
    ASSERT_GE(c->capacity, 3);
    c->nind = 1;
    c->entry[2] = 1;
    c->value[2] = cs.v;
    ASSERT_EQ(select(cs.rule, cs.dir), 0) << errors;
    ASSERT_EQ(made, 2);
    EXPECT_EQ(rec[0].variable, cs.column);
  }
}

// Pseudo-reduced-cost scores without pseudo-costs: every candidate not
// excluded ends 1e-4 above its base 1e-4 f / 1e-4 (1 - f) plus its dual
// terms; an excluded one is left. The indicator candidate x1 (LP value 0)
// of (x1 = 1) -> x2 >= 5 takes the indicator layer's estimate over the
// dual split N: its own up rate 1.1 + 4 N0, and on the up branch, which
// activates the condition, the violation 5 - 2.7 times x2's up rate
// 1 + 10 N1.
TEST_F(SelectTest, PseudoReducedCostIndicatorCandidate) {
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SCAIND, -1), 0);
  build({{4, 0}, {4, 0}, {0, 10}, {0, 10}}, {1, 1.1, 1, 1.2}, {5, 27}, "GG");
  IndicatorSet *set = nullptr;
  ASSERT_EQ(mipivar_create(env, 1, &set), 0);
  lp->lpdata->indset = set;
  ASSERT_EQ(mipivar_add(env, set, 1, 2, 0, 'G', 5.0, -1, nullptr), 0);
  MipBranchCands *c = w->cands;
  ASSERT_EQ(c->nint, 2);
  ASSERT_GE(c->capacity, 4);
  c->nind = 2;
  c->entry[2] = 1;
  c->value[2] = 0.25;
  c->down[2] = c->up[2] = 0;
  c->entry[3] = 3;
  c->value[3] = 0.5;
  c->down[3] = -1;
  c->up[3] = 7;
  ASSERT_EQ(mipbbvar_pseudoredcost(env, lp, state, w, 0), 0);
  const double *N = w->dualsplit_up;
  ASSERT_NE(N, nullptr);
  EXPECT_NEAR(N[0], 0.25, 1e-12);
  EXPECT_NEAR(N[1], 0.1, 1e-12);
  EXPECT_NEAR(c->down[2], 1e-4 * 0.25 + 1e-4, 1e-12);
  EXPECT_NEAR(c->up[2], 1e-4 * 0.75 + (1.1 + 4 * N[0]) + 2.3 * (1 + 10 * N[1]) + 1e-4, 1e-12);
  EXPECT_EQ(c->down[3], -1);
  EXPECT_EQ(c->up[3], 7);
  for (int32_t k = 0; k < 2; ++k) {
    EXPECT_GE(c->down[k], 1e-4 * c->value[k] + 1e-4 - 1e-15);
    EXPECT_GE(c->up[k], 1e-4 * (1 - c->value[k]) + 1e-4 - 1e-15);
  }
}

// x0 = 1.25 (f 0.25) and x2 = 2.7 (f 0.7) at the LP optimum.
TEST_F(SelectTest, InfeasibilityRulesAndDirections) {
  build({{4, 0}, {4, 0}, {0, 10}, {0, 10}}, {1, 1.1, 1, 1.2}, {5, 27}, "GG");
  ASSERT_EQ(w->cands->nint, 2);
  struct Case {
    int rule, dir;
    int32_t column;
    char first;
  } cases[] = {
      {1, 0, 2, 0},    // most fractional: min(f, 1 - f) 0.3 against 0.25
      {-1, 0, 0, 0},   // least fractional
      {-1, 1, 2, 'U'}, // largest fraction, up child first
      {-1, -1, 0, 'D'},  // largest 1 - f, down child first
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.rule << " " << c.dir);
    ASSERT_EQ(mipbbvar_collect(env, lp, w, ctype.c_str(), 0), 0);
    ASSERT_EQ(select(c.rule, c.dir), 0) << errors;
    ASSERT_EQ(made, 2);
    EXPECT_EQ(rec[0].variable, c.column);
    EXPECT_EQ(rec[1].variable, c.column);
    EXPECT_NE(rec[0].kind, rec[1].kind);
    EXPECT_NE(rec[0].seq, rec[1].seq);
    EXPECT_EQ(rec[0].set_index, -1);
    if (c.first != 0) {
      EXPECT_EQ(rec[0].kind, c.first);
    }
    const BranchRecord &dn = rec[0].kind == 'D' ? rec[0] : rec[1];
    const BranchRecord &up = rec[0].kind == 'U' ? rec[0] : rec[1];
    // Child bounds are the node objective plus the LP penalties, which
    // never lower it.
    EXPECT_GE(dn.child_bound, w->node_obj - 1e-9);
    EXPECT_GE(up.child_bound, w->node_obj - 1e-9);
    EXPECT_EQ(dn.value, w->x[c.column]);
  }
  // Pseudo-cost rules without observations still choose among the two.
  for (int rule : {2, 4}) {
    ASSERT_EQ(mipbbvar_collect(env, lp, w, ctype.c_str(), 0), 0);
    w->strong_itlim = 1;  // penalties only
    ASSERT_EQ(select(rule, 0, 7 + rule), 0) << errors;
    EXPECT_EQ(made, 2) << rule;
    EXPECT_TRUE(rec[0].variable == 0 || rec[0].variable == 2);
    EXPECT_GT(estimate, 0);
  }
}

// Product branching on a node whose bounds have crossed: the node is
// discarded with no children rather than failing the search; with sound
// bounds the variable branching stands.
TEST_F(SelectTest, CrossedBoundsAtAProductNodeDiscardIt) {
  build({{4, 0}, {4, 0}, {0, 10}, {0, 10}}, {1, 1.1, 1, 1.2}, {5, 27}, "GG");
  int64_t qbeg[5] = {0, 0, 0, 0, 0};
  int32_t qcnt[4] = {0, 0, 0, 0};
  LinearisationRecord lin{};
  lin.ncols = 4;
  lin.qbeg = qbeg;
  lin.qcnt = qcnt;
  struct Attach {
    ZLVLP *lp;
    ~Attach() { lp->linearisation = nullptr; }
  } attach{lp};
  lp->linearisation = &lin;
  w->user58 = 1;
  w->var_select = 1;
  w->branch_dir = 0;
  w->dive_type = 1;
  for (bool crossed : {false, true}) {
    SCOPED_TRACE(crossed);
    if (crossed) {
      lp->lpdata->lb[3] = 5;
      lp->lpdata->ub[3] = 4;
    }
    ASSERT_EQ(mipbbvar_collect(env, lp, w, ctype.c_str(), 0), 0);
    made = 0;
    int32_t discard = -1;
    ASSERT_EQ(mipbrnch_fromlp(env, state, lp, nullptr, ctype.c_str(), nullptr, 0.0, nullptr, &estimate, &prio,
                              &score, &decided, 0, 0, 1, &rec, &cap, &made, &discard),
              0)
        << errors;
    EXPECT_EQ(discard, crossed ? 1 : 0);
    EXPECT_EQ(made, crossed ? 0 : 2);
  }
  lp->lpdata->lb[3] = 0;
  lp->lpdata->ub[3] = 10;
}

// Without a direction from the priority order or the parameter, the
// incumbent's value of the column decides the first child: under dive
// type 3 at every node, under dive type 0 at nodes whose stamp is 18
// modulo 19, and only while the store holds a solution.
TEST_F(SelectTest, GuidedDirectionFollowsTheIncumbent) {
  build({{2}}, {1}, {5}, "G");  // x0 = 2.5; the rule alone goes down
  ASSERT_EQ(w->cands->nint, 1);
  MipSolution &sol = state->incumbent->record->solution;
  const MipSolution saved = sol;
  double inc[1] = {5};
  struct Case {
    int dive;
    int64_t stamp;
    bool incumbent;
    char first;
  };
  const Case cases[] = {
      {0, 18, true, 'U'}, {0, 37, true, 'U'}, {0, 17, true, 'D'}, {0, 18, false, 'D'},
      {3, 5, true, 'U'},  {3, 5, false, 'D'}, {1, 18, true, 'D'},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.dive << " " << c.stamp << " " << c.incumbent);
    sol = saved;
    if (c.incumbent) {
      sol.seq = 1;
      sol.filled = 1;
      sol.x = inc;
      sol.x_len = 1;
    }
    ASSERT_EQ(mipbbvar_collect(env, lp, w, ctype.c_str(), 0), 0);
    w->var_select = 1;
    w->branch_dir = 0;
    w->dive_type = c.dive;
    w->node_stamp = c.stamp;
    made = 0;
    prio = 0;
    ASSERT_EQ(mipbbvar_select(env, state, lp, nullptr, ctype.c_str(), nullptr, 0.0, nullptr, &estimate, &prio,
                              &score, &decided, 0, 0, 1, &rec, &cap, &made),
              0);
    ASSERT_EQ(made, 2);
    EXPECT_EQ(rec[0].kind, c.first);
  }
  sol = saved;
}

TEST_F(SelectTest, PriorityFilterAndMagnitude) {
  build({{4, 0}, {4, 0}, {0, 10}, {0, 10}}, {1, 1.1, 1, 1.2}, {5, 27}, "GG");
  MipBranchCands *c = w->cands;
  c->ncols = 4;
  c->priority = static_cast<int32_t *>(zlvsys_calloc(env->allocator, 4, sizeof(int32_t)));
  c->priority[0] = 3;
  // Only the column of the highest priority survives.
  ASSERT_EQ(select(1, 0), 0);
  EXPECT_EQ(made, 2);
  EXPECT_EQ(rec[0].variable, 0);
  EXPECT_EQ(prio, 3);
  // Every candidate below the incoming priority: no children, priority
  // as it came.
  ASSERT_EQ(mipbbvar_collect(env, lp, w, ctype.c_str(), 0), 0);
  w->var_select = 1;
  made = 0;
  prio = 5;
  ASSERT_EQ(mipbbvar_select(env, state, lp, nullptr, ctype.c_str(), nullptr, 0.0, nullptr, &estimate, &prio, &score,
                            &decided, 0, 0, 1, &rec, &cap, &made),
            0);
  EXPECT_EQ(made, 0);
  EXPECT_EQ(prio, 5);
  EXPECT_EQ(score, -1e75);
}

TEST_F(SelectTest, MagnitudeBeyondTheIntegerLimit) {
  build({{2}}, {1}, {6e9 + 1}, "G", "I", 1e10);
  ASSERT_EQ(w->cands->nint, 1);
  EXPECT_EQ(select(1, 0), -3018);
  EXPECT_EQ(made, 0);
  EXPECT_EQ(errors, "ZELVO Error  3018: Magnitude of variable x1: 3e+09 exceeds integer limit 2100000000.\n");
}

TEST_F(SelectTest, ToleranceIsRestoredAndStrongStampRepeats) {
  build({{4, 0}, {4, 0}, {0, 10}, {0, 10}}, {1, 1.1, 1, 1.2}, {5, 27}, "GG");
  w->strong_itlim = 50;
  w->strong_candlim = 10;
  ASSERT_EQ(select(3, 0, 42), 0) << errors;
  EXPECT_EQ(made, 2);
  EXPECT_EQ(w->cands->last_sb_stamp, 42);
  EXPECT_EQ(w->int_tol, 1e-5);
  EXPECT_EQ(w->var_select, 3);
  // The same stamp again runs as rule 2: the stamp stays and the
  // tolerance comes back after the collection at 1e-6.
  ASSERT_EQ(mipbbvar_collect(env, lp, w, ctype.c_str(), 0), 0);
  ASSERT_EQ(select(3, 0, 42), 0) << errors;
  EXPECT_EQ(made, 2);
  EXPECT_EQ(w->int_tol, 1e-5);
}

// Strong branching with an iteration limit large enough and no incumbent
// reaches the optima of the children re-solved from scratch.
TEST_F(SelectTest, StrongBranchingGivesTheChildOptima) {
  for (const char *name : {"p0033", "lseu", "mod008", "stein27", "p0201"}) {
    SCOPED_TRACE(name);
    if (lp->lpdata->cols > 0) {
      ZLVfreeprob(handle, &lp);
      int st = 0;
      lp = ZLVcreateprob(handle, &st, name);
    }
    const std::string src = zelvo_test::data_path(std::string("miplib3/") + name + ".mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, src.c_str(), nullptr), 0) << errors;
    ctype = ctypes();
    ASSERT_EQ(ZLVchgprobtype(handle, lp, 0), 0);
    solve();
    ASSERT_GT(w->cands->nint, 2);
    w->strong_itlim = 100000;
    w->strong_candlim = 100;
    w->threads = 1;
    int32_t column = -1, dec = 0;
    char dir = 0;
    double dd = 0, ud = 0, sc = 0, value = 0;
    const double z = w->node_obj;
    // Copies for the re-solves before strong branching touches the LP.
    int status = 0;
    ZLVLPptr copy = ZLVcloneprob(handle, lp, &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(mipbbvar_strongbranch(env, state, lp, w, ctype.c_str(), nullptr, &column, &dir, &dd, &ud, &sc, &value,
                                    &dec, 5),
              0)
        << errors;
    ASSERT_GE(column, 0);
    auto child = [&](char kind, double bound) {
      int st = 0;
      ZLVLPptr c = ZLVcloneprob(handle, copy, &st);
      EXPECT_EQ(ZLVchgbds(handle, c, 1, &column, &kind, &bound), 0);
      EXPECT_EQ(ZLVdualopt(handle, c), 0);
      double obj = 1e75;
      if (ZLVgetstat(handle, c) == 1) ZLVgetobjval(handle, c, &obj);
      ZLVfreeprob(handle, &c);
      return obj;
    };
    const double zd = child('U', std::floor(value)), zu = child('L', std::floor(value) + 1);
    ZLVfreeprob(handle, &copy);
    ASSERT_LT(dd, 1e74);
    ASSERT_LT(ud, 1e74);
    const double tol = 1e-6 * (1 + std::fabs(z));
    if (dec == 1) {
      // An integer-feasible child decided: the increments are the
      // children's degradations themselves.
      EXPECT_NEAR(dd, zd - z, tol);
      EXPECT_NEAR(ud, zu - z, tol);
    } else {
      EXPECT_NEAR(dd, std::max(0.0, zd - z), tol);
      EXPECT_NEAR(ud, std::max(0.0, zu - z), tol);
      EXPECT_NEAR(sc, mipbb_productscore(dd, ud), 1e-9 * sc);
    }
  }
}

// Indicator candidates are evaluated by strong branching as the integer
// ones are. x0 = 1.25 in 4 x0 + 4 x1 >= 5 and x2 = 2.7 in 10 x2 + 10 x3 >= 27
// stand here as the columns of two indicator candidates, no integer ones:
// column 0 degrades by 0.025 down and 0.75 up, column 2 by 0.14 and 0.3,
// so column 2 wins the product score and goes down first.
TEST_F(SelectTest, StrongBranchingEvaluatesIndicatorCandidates) {
  build({{4, 0}, {4, 0}, {0, 10}, {0, 10}}, {1, 1.1, 1, 1.2}, {5, 27}, "GG");
  MipBranchCands *c = w->cands;
  ASSERT_EQ(c->nint, 2);
  c->nint = 0;
  c->nind = 2;
  c->entry[0] = 0;
  c->entry[1] = 2;
  c->value[0] = c->value[1] = 0.5;
  c->down[0] = c->down[1] = c->up[0] = c->up[1] = 0;
  w->strong_itlim = 1000;
  w->strong_candlim = 10;
  w->threads = 1;
  int32_t column = -1, dec = 0;
  char dir = 0;
  double dd = 0, ud = 0, sc = 0, value = 0;
  ASSERT_EQ(mipbbvar_strongbranch(env, state, lp, w, ctype.c_str(), nullptr, &column, &dir, &dd, &ud, &sc, &value,
                                  &dec, 5),
            0)
      << errors;
  EXPECT_EQ(dec, 0);
  EXPECT_EQ(column, 2);
  EXPECT_EQ(dir, 'D');
  EXPECT_NEAR(dd, 0.14, 1e-9);
  EXPECT_NEAR(ud, 0.3, 1e-9);
  EXPECT_NEAR(value, 2.7, 1e-9);
  EXPECT_NEAR(sc, mipbb_productscore(0.14, 0.3), 1e-12);
}

// The integer-feasible child of smallest objective decides; on equal
// objectives the first found stays (the up child is looked at before the
// down child of the same candidate).
TEST_F(SelectTest, IntegralChildKeepsTheFirstOfEqualObjectives) {
  build({{4, 0}, {4, 0}, {0, 10}, {0, 10}}, {1, 1.1, 1, 1.2}, {5, 27}, "GG");
  const int32_t cols[] = {0, 2};
  const double vals[] = {1.25, 2.7};
  struct Case {
    int32_t dcnt[2], ucnt[2];
    double dobj[2], uobj[2];
    int found;
    int32_t column;
    char dir;
  } cases[] = {
      {{-1, 0}, {0, -1}, {2, 5}, {5, 3}, 1, 0, 'U'},  // both at 5: the first candidate's up child
      {{0, 0}, {0, 2}, {5, 4}, {5, 3}, 1, 2, 'D'},    // a strictly smaller one later replaces
      {{0, 1}, {1, 1}, {5, 3}, {5, 3}, 1, 0, 'D'},    // the down child alone
      {{1, -1}, {2, -1}, {5, 3}, {5, 3}, 0, -1, 0},   // none integer feasible
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(testing::Message() << cs.column << cs.dir);
    int32_t column = -1;
    char dir = 0;
    double dd = 0, ud = 0, sc = 0, value = 0;
    EXPECT_EQ(mipbbvar_integralchild(env, lp, 2, cols, vals, cs.dcnt, 1.0, cs.ucnt, cs.dobj, cs.uobj, &column, &dir,
                                     &dd, &ud, &sc, &value),
              cs.found);
    EXPECT_EQ(column, cs.column);
    EXPECT_EQ(dir, cs.dir);
    if (cs.found != 0) {
      const int k = cs.column == 0 ? 0 : 1;
      EXPECT_EQ(dd, cs.dobj[k] - 1.0);
      EXPECT_EQ(ud, cs.uobj[k] - 1.0);
      EXPECT_EQ(sc, 10 * std::min(dd, ud) + std::max(dd, ud));
      EXPECT_EQ(value, vals[k]);
    }
  }
}

// Children reaching the cutoff become fixings of the node, in candidate
// order: an up child at the cutoff sets the upper bound to floor(x), a down
// child the lower bound to ceil(x); the node objective becomes the largest
// surviving child's. The first fixed candidate is reported, or the one
// whose both children reach the cutoff, which ends the scan.
TEST_F(SelectTest, StrongBranchingFixingsReportTheirCandidate) {
  const int32_t cols[] = {0, 2};
  const double vals[] = {1.25, 2.7};
  struct Case {
    double dobj[2], uobj[2];
    int32_t nfixed;
    int32_t column;
    char dir;
    double nodeobj;
    std::vector<char> kinds;  // of the pending changes, in order
  } cases[] = {
      {{2, 1.5}, {9, 3}, 1, 0, 'D', 2, {'U'}},               // the first candidate's up child
      {{9, 1.5}, {2, 3}, 1, 0, 'U', 2, {'L'}},               // its down child
      {{1.5, 1.5}, {3, 9}, 1, 2, 'D', 1.5, {'U'}},           // only the second: it is reported
      {{9, 9}, {1.5, 9}, 3, 2, 'D', 9, {'L', 'U', 'L'}},     // both children of the second stop the scan
      {{9, 9}, {9, 1.5}, 2, 0, 'D', 9, {'U', 'L'}},          // both of the first: the second is not looked at
      {{1.5, 1.5}, {3, 3}, 0, -1, 0, 1.0, {}},               // nothing reaches the cutoff
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(testing::Message() << cs.nfixed << cs.column << cs.dir);
    build({{4, 0}, {4, 0}, {0, 10}, {0, 10}}, {1, 1.1, 1, 1.2}, {5, 27}, "GG");
    w->node_obj = 1.0;
    mipbdchg_clear(&w->bc90);
    int32_t column = -1, nfixed = -1;
    char dir = 0;
    double dd = 0, ud = 0, sc = -1, value = 0;
    ASSERT_EQ(mipbbvar_sbfixings(env, lp, w, ctype.c_str(), 2, 5.0, cols, vals, cs.dobj, cs.uobj, &column, &dir, &dd,
                                 &ud, &sc, &value, &nfixed),
              0);
    EXPECT_EQ(nfixed, cs.nfixed);
    EXPECT_EQ(column, cs.column);
    EXPECT_EQ(dir, cs.dir);
    EXPECT_EQ(w->node_obj, cs.nodeobj);
    ASSERT_EQ(w->bc90.count, int32_t(cs.kinds.size()));
    for (int32_t i = 0; i < w->bc90.count; ++i) {
      EXPECT_EQ(w->bc90.kinds[i], cs.kinds[size_t(i)]);
      const double x = w->bc90.indices[i] == 0 ? 1.25 : 2.7;
      EXPECT_EQ(w->bc90.values[i], cs.kinds[size_t(i)] == 'U' ? std::floor(x) : std::ceil(x));
    }
    if (cs.column >= 0) {
      EXPECT_EQ(sc, 0);
      EXPECT_EQ(value, cs.column == 0 ? 1.25 : 2.7);
      EXPECT_EQ(dir == 'D' ? dd : ud, 0);
      EXPECT_EQ(dir == 'D' ? ud : dd, 1e75);
    }
    ZLVfreeprob(handle, &lp);
    int st = 0;
    lp = ZLVcreateprob(handle, &st, "fix");
  }
}

// Reliability branching initialises unreliable pseudo-costs by strong
// branching once per iteration stamp and then branches by them.
TEST_F(SelectTest, ReliabilityLearnsPseudoCosts) {
  const std::string src = zelvo_test::data_path("miplib3/p0033.mps.gz");
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, src.c_str(), nullptr), 0) << errors;
  ctype = ctypes();
  ASSERT_EQ(ZLVchgprobtype(handle, lp, 0), 0);
  solve();
  MipPseudoCosts *pc = nullptr;
  ASSERT_EQ(mipbbvar_pcost_new(env, &pc, lp), 0);
  state->pseudocosts = pc;
  ASSERT_EQ(mipbbvar_samenode_reserve(env, w, ZLVgetnumcols(handle, lp)), 0);
  w->hidden2117 = -1;
  w->strong_itlim = 1000;
  w->strong_candlim = 100;
  w->threads = 1;
  const int32_t ncand = w->cands->nint;
  ASSERT_GT(ncand, 1);
  ASSERT_EQ(select(2, 0, 77), 0) << errors;
  EXPECT_EQ(made, 2);
  EXPECT_EQ(w->cands->last_sb_stamp, 77);
  EXPECT_GT(score, 0);
  int64_t observed = 0;
  for (int32_t j = 0; j < pc->ncols; ++j) observed += pc->work.down_count[j] > 0 && pc->work.up_count[j] > 0;
  EXPECT_GE(observed, 1);
  // Same stamp: no strong branching again, the table unchanged.
  const int64_t total = pc->work.total_down + pc->work.total_up;
  ASSERT_EQ(mipbbvar_collect(env, lp, w, ctype.c_str(), 0), 0);
  ASSERT_EQ(select(2, 0, 77), 0) << errors;
  EXPECT_EQ(pc->work.total_down + pc->work.total_up, total);
  state->pseudocosts = nullptr;
  mipbbvar_pcost_free(env, &pc);
}

// A quadratic node solved by the QP simplex has no basis header; its
// candidates are columns and reliability branching still initialises
// their pseudo-costs by strong branching on the QP. The objective
// (x - t)'Q(x - t)/2 with a coupled Q has the fractional optimum x = t.
TEST_F(SelectTest, ReliabilityOnAQpSimplexNode) {
  const std::vector<double> t{1.3, 2.6, 0.4};
  const double q[3][3] = {{2, 1, 0}, {1, 2, 0}, {0, 0, 2}};
  std::vector<double> obj(3, 0.0), rhs{100}, lb(3, 0.0), ub(3, 10.0), val(3, 1.0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) obj[size_t(i)] -= q[i][j] * t[size_t(j)];
  std::vector<int> beg{0, 1, 2}, cnt{1, 1, 1}, ind{0, 0, 0};
  ASSERT_EQ(ZLVcopylp(handle, lp, 3, 1, 1, obj.data(), rhs.data(), "L", beg.data(), cnt.data(), ind.data(),
                      val.data(), lb.data(), ub.data(), nullptr),
            0)
      << errors;
  std::vector<ZLVNNZ> qbeg{0, 2, 4};
  std::vector<int> qcnt{2, 2, 1}, qind{0, 1, 0, 1, 2};
  std::vector<double> qval{2, 1, 1, 2, 2};
  ASSERT_EQ(ZLVcopyquad(handle, lp, qbeg.data(), qcnt.data(), qind.data(), qval.data()), 0) << errors;
  ctype = "III";
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_QPMETHOD, 2), 0);
  ASSERT_EQ(ZLVqpopt(handle, lp), 0) << errors;
  ASSERT_EQ(ZLVgetstat(handle, lp), 1);
  ASSERT_NE(ouris_has_qp_simplex_solution(lp), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  w = lp->mipdata->worker;
  state = lp->mipdata->search;
  ASSERT_EQ(ZLVgetx(handle, lp, w->x, 0, 2), 0);
  for (int32_t j = 0; j < 3; ++j) ASSERT_NEAR(w->x[j], t[size_t(j)], 1e-7);
  ASSERT_EQ(ZLVgetobjval(handle, lp, &w->node_obj), 0);
  w->int_tol = 1e-5;
  ASSERT_EQ(mipbbvar_collect(env, lp, w, ctype.c_str(), 0), 0);
  ASSERT_EQ(w->cands->nint, 3);
  ASSERT_EQ(w->cands->by_position, 0);
  MipPseudoCosts *pc = nullptr;
  ASSERT_EQ(mipbbvar_pcost_new(env, &pc, lp), 0);
  state->pseudocosts = pc;
  ASSERT_EQ(mipbbvar_samenode_reserve(env, w, 3), 0);
  w->hidden2117 = -1;
  w->strong_itlim = 1000;
  w->strong_candlim = 100;
  w->threads = 1;
  ASSERT_EQ(select(2, 0, 77), 0) << errors;
  EXPECT_EQ(made, 2);
  EXPECT_EQ(w->cands->last_sb_stamp, 77);
  // Column 2 is uncoupled: each child costs its squared distance to the
  // next integer, per unit of that distance.
  for (int32_t j = 0; j < 3; ++j) {
    SCOPED_TRACE(j);
    EXPECT_GT(pc->work.down_count[j], 0);
    EXPECT_GT(pc->work.up_count[j], 0);
  }
  EXPECT_NEAR(pc->work.down[2], 0.4, 1e-6);
  EXPECT_NEAR(pc->work.up[2], 0.6, 1e-6);
  state->pseudocosts = nullptr;
  mipbbvar_pcost_free(env, &pc);
}

// Indicator candidates join the unreliable list after the integer ones:
// with penalties standing in for strong branching (iteration limit 1), an
// indicator candidate on column 0 (x0 = 1.25) gets its pseudo-costs
// initialised, and in a second list after an integer candidate on
// column 2 both columns do.
TEST_F(SelectTest, ReliabilityListsIndicatorCandidates) {
  for (const bool with_integer : {false, true}) {
    SCOPED_TRACE(with_integer);
    build({{4, 0}, {4, 0}, {0, 10}, {0, 10}}, {1, 1.1, 1, 1.2}, {5, 27}, "GG");
    IndicatorSet *set = nullptr;
    ASSERT_EQ(mipivar_create(env, 1, &set), 0);
    lp->lpdata->indset = set;
    ASSERT_EQ(mipivar_add(env, set, 0, 2, 0, 'G', 5.0, -1, nullptr), 0);
    MipPseudoCosts *pc = nullptr;
    ASSERT_EQ(mipbbvar_pcost_new(env, &pc, lp), 0);
    state->pseudocosts = pc;
    ASSERT_EQ(mipbbvar_samenode_reserve(env, w, ZLVgetnumcols(handle, lp)), 0);
    MipBranchCands *c = w->cands;
    ASSERT_EQ(c->nint, 2);
    const int32_t col2 = c->entry[c->value[0] > 0.5 ? 0 : 1];  // x2's entry
    c->nint = with_integer ? 1 : 0;
    c->entry[0] = col2;
    c->value[0] = 0.7;
    c->nind = 1;
    c->entry[c->nint] = 0;
    c->value[c->nint] = 0.5;
    w->hidden2117 = -1;
    w->strong_itlim = 1;
    w->threads = 1;
    ASSERT_EQ(select(2, 0, 77), 0) << errors;
    EXPECT_GT(pc->work.down_count[0] + pc->work.up_count[0], 0);
    EXPECT_EQ(pc->work.down_count[2] + pc->work.up_count[2] > 0, with_integer);
    state->pseudocosts = nullptr;
    mipbbvar_pcost_free(env, &pc);
  }
}

// Reliability's strong branching switches the objective limits off in its
// trials: under a user's upper objective limit just above the node
// objective the pseudo-costs it learns are those learned without a limit.
TEST_F(SelectTest, ReliabilityTrialsIgnoreObjectiveLimits) {
  const std::string src = zelvo_test::data_path("miplib3/p0033.mps.gz");
  std::vector<double> learned[2];
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    // Each pass from the root LP afresh: fixings of a pass change the LP.
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, src.c_str(), nullptr), 0) << errors;
    ctype = ctypes();
    ASSERT_EQ(ZLVchgprobtype(handle, lp, 0), 0);
    solve();
    const double z = w->node_obj;
    MipPseudoCosts *pc = nullptr;
    ASSERT_EQ(mipbbvar_pcost_new(env, &pc, lp), 0);
    state->pseudocosts = pc;
    ASSERT_EQ(mipbbvar_samenode_reserve(env, w, ZLVgetnumcols(handle, lp)), 0);
    w->hidden2117 = -1;
    w->strong_itlim = 1000;
    w->strong_candlim = 100;
    w->threads = 1;
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_OBJULIM, pass == 0 ? 1e75 : z + 1e-3), 0);
    ASSERT_EQ(select(2, 0, 77), 0) << errors;
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_OBJULIM, 1e75), 0);
    for (int32_t j = 0; j < pc->ncols; ++j) {
      learned[pass].push_back(pc->work.down[j]);
      learned[pass].push_back(pc->work.up[j]);
    }
    state->pseudocosts = nullptr;
    mipbbvar_pcost_free(env, &pc);
  }
  ASSERT_EQ(learned[0].size(), learned[1].size());
  double most = 0;
  for (size_t k = 0; k < learned[0].size(); ++k) most = std::max(most, learned[0][k]);
  EXPECT_GT(most, 1e-3);
  // Under the limit strong branching may stop early (both children of a
  // candidate beyond it), leaving later columns unlearned; every column it
  // learned has its child's true optimum, not the limit.
  int32_t same = 0;
  for (size_t k = 0; k < learned[0].size(); ++k) {
    if (learned[1][k] == 1e-4) continue;
    EXPECT_NEAR(learned[0][k], learned[1][k], 1e-6) << k;
    ++same;
  }
  EXPECT_GT(same, 0);
}

TEST(BranchSplit, ContinuousKnapsack) {
  struct Case {
    double need;
    double want;
  } cases[] = {{0, 0}, {0.5, 0.5}, {1.5, 2}, {3, 6}, {3.5, 1e75}};
  for (const Case &c : cases) {
    int32_t cols[] = {0, 1, 2};
    double ratios[] = {3, 1, 2}, caps[] = {1, 1, 1}, inc = -1;
    mipbbvar_rowknapsack(0, 3, nullptr, nullptr, &inc, -c.need, 1e-9, cols, ratios, caps, nullptr);
    EXPECT_DOUBLE_EQ(inc, c.want) << c.need;
  }
}

// max x_j with x_j - 2 x_l - y <= -6.6, x_j in [3, 10], x_l in [0, 5]
// integer, y in [0, 10] at cost 2: x_j = 3.4 basic with x_l at its upper
// bound. With the split on, the down child fixes x_l at 5 and the up child
// carries x_j - x_l >= -1.
TEST_F(SelectTest, TableauRowSplit) {
  const double obj[] = {-1, 0, 2}, rhs[] = {-6.6}, lb[] = {3, 0, 0}, ub[] = {10, 5, 10};
  const int beg[] = {0, 1, 2}, cnt[] = {1, 1, 1}, ind[] = {0, 0, 0};
  const double val[] = {1, -2, -1};
  ASSERT_EQ(ZLVcopylp(handle, lp, 3, 1, 1, obj, rhs, "L", beg, cnt, ind, val, lb, ub, nullptr), 0) << errors;
  ctype = "IIC";
  solve();
  ASSERT_NEAR(w->x[0], 3.4, 1e-9);
  ASSERT_EQ(w->x[1], 5.0);
  ASSERT_EQ(zlvparams_set_long(env, 2086, -1), 0);
  ASSERT_EQ(select(1, 1), 0) << errors;
  ASSERT_EQ(made, 2);
  const BranchRecord &up = rec[0], &dn = rec[1];  // up first by the direction
  EXPECT_EQ(dn.kind, 'D');
  EXPECT_EQ(dn.variable, 0);
  ASSERT_NE(dn.bounds, nullptr);
  ASSERT_EQ(dn.bounds->count, 1);
  EXPECT_EQ(dn.bounds->indices[0], 1);
  EXPECT_EQ(dn.bounds->kinds[0], 'L');
  EXPECT_EQ(dn.bounds->values[0], 5.0);
  EXPECT_EQ(up.kind, 'C');
  ASSERT_EQ(mipcpool_cutcount(up.cuts), 1);
  CutRecord *cut = nullptr;
  ASSERT_EQ(mipcpool_getcut(up.cuts, 0, &cut), 0);
  auto lhs = [&](double xj, double xl) {
    double v = 0;
    for (int32_t k = 0; k < mipcpool_cutnnz(cut); ++k)
      v += mipcpool_cutvalues(cut)[k] * (mipcpool_cutindices(cut)[k] == 0 ? xj : xl);
    return v;
  };
  EXPECT_EQ(mipcpool_cutsense(cut), 'L');
  // Integer points with x_j - x_l >= -1 satisfy the cut, the one point of
  // the down side does not.
  EXPECT_LE(lhs(3, 4), mipcpool_cutrhs(cut) + 1e-9);
  EXPECT_LE(lhs(4, 5), mipcpool_cutrhs(cut) + 1e-9);
  EXPECT_GT(lhs(3, 5), mipcpool_cutrhs(cut) + 1e-9);
  // Child bounds: the up child pays for y (0.6 at cost 1 per unit of x_j),
  // the down child for the slack (0.4 at cost 1).
  EXPECT_NEAR(up.child_bound - w->node_obj, 0.6, 1e-6);
  EXPECT_NEAR(dn.child_bound - w->node_obj, 0.4, 1e-6);
  // Without a valid row-wise copy of the LP's matrix no split is made (x_j
  // is basic in the one row).
  price_rowcopy_invalidate(env, lp);
  BranchRecord a{}, b{};
  int done = -1;
  ASSERT_EQ(mipbbvar_try_split(env, lp, ctype.c_str(), 0, 0, w->x[0], w->node_obj, -1, &a, 1, &b, 2, &done), 0);
  EXPECT_EQ(done, 0);
  // Off by default: ordinary children.
  ASSERT_EQ(zlvparams_set_long(env, 2086, 0), 0);
  ASSERT_EQ(mipbbvar_collect(env, lp, w, ctype.c_str(), 0), 0);
  ASSERT_EQ(select(1, 1), 0) << errors;
  EXPECT_EQ(rec[0].kind, 'U');
  EXPECT_EQ(rec[1].kind, 'D');
}

// The same row with x_l at its lower bound: raising x_l moves x_j down by
// 2 per unit, but its reduced cost is positive, so no column joins the
// split and the children are the ordinary ones.
TEST_F(SelectTest, TableauRowSplitNeedsANegativeReducedCost) {
  const double obj[] = {-1, 0, 2}, rhs[] = {3.4}, lb[] = {3, 0, 0}, ub[] = {10, 5, 10};
  const int beg[] = {0, 1, 2}, cnt[] = {1, 1, 1}, ind[] = {0, 0, 0};
  const double val[] = {1, 2, -1};
  ASSERT_EQ(ZLVcopylp(handle, lp, 3, 1, 1, obj, rhs, "L", beg, cnt, ind, val, lb, ub, nullptr), 0) << errors;
  ctype = "IIC";
  solve();
  ASSERT_NEAR(w->x[0], 3.4, 1e-9);
  ASSERT_EQ(w->x[1], 0.0);
  ASSERT_EQ(zlvparams_set_long(env, 2086, -1), 0);
  ASSERT_EQ(select(1, 1), 0) << errors;
  ASSERT_EQ(made, 2);
  EXPECT_EQ(rec[0].kind, 'U');
  EXPECT_EQ(rec[1].kind, 'D');
  EXPECT_TRUE(rec[1].bounds == nullptr || rec[1].bounds->count == 0);
}

TEST(BranchReliability, DynamicThreshold) {
  struct Case {
    int64_t itstamp, sbiters;
    int32_t restarts;
    int64_t want;
  } cases[] = {
      {400000, 0, 0, 400000},  // R = Q / (1 + S) = 100000
      {400000, 110000, 0, 2},  // R = (125000 - 110000) / (125000 - 100000) = 0.6
      {400000, 200000, 0, 1},  // S beyond A: R clipped at 0, threshold the base
      {400000, 5000000, 3, 3}, // after restarts the base is the restart count
  };
  for (const Case &c : cases) {
    MipSearchState st{};
    MipBranchState b{};
    b.sb_iterations = c.sbiters;
    b.restarts = c.restarts;
    st.branching = &b;
    EXPECT_EQ(mipbbvar_dynamic_threshold(nullptr, &st, c.itstamp), c.want) << c.itstamp << " " << c.sbiters;
  }
}

// A node LP with a node-QCP companion attached has threshold 2, whatever
// the counts say; strong branching runs in parallel only with two threads
// or more and a team that can supply the second.
TEST_F(SelectTest, ThresholdOfAnAttachedNodeLpAndParallelStrongBranching) {
  int status = 0;
  ZLVLPptr other = ZLVcreateprob(handle, &status, "companion");
  ASSERT_EQ(status, 0);
  MipSearchState st{};
  MipBranchState b{};
  st.branching = &b;
  EXPECT_EQ(ouris_has_mip_attachment(lp), 0);
  EXPECT_EQ(mipbbvar_dynamic_threshold(lp, &st, 400000), 400000);
  lp->nodeqcp = reinterpret_cast<ZLVLP *>(other);
  EXPECT_EQ(ouris_has_mip_attachment(lp), 1);
  EXPECT_EQ(mipbbvar_dynamic_threshold(lp, &st, 400000), 2);
  lp->nodeqcp = nullptr;
  ZLVfreeprob(handle, &other);
  struct Case {
    int32_t threads;
    int want;
  } cases[] = {{0, 0}, {1, 0}, {4, 0}};  // this thread has no team
  for (const Case &c : cases) EXPECT_EQ(strong_parallel_possible(env, c.threads), c.want) << c.threads;
}

TEST_F(SelectTest, PenaltiesAtTheToleranceAreZero) {
  build({{4, 0}, {4, 0}, {0, 10}, {0, 10}}, {1, 1.1, 1, 1.2}, {5, 27}, "GG");
  MipBranchCands *c = w->cands;
  ASSERT_EQ(c->nint, 2);
  std::vector<double> f = {c->value[0], c->value[1]}, dn(2, -1), up(2, -1);
  mipbbvar_penalties(env, lp, 2, c->entry, f.data(), dn.data(), f[0], up.data());
  EXPECT_EQ(dn[0], 0.0);
  EXPECT_EQ(up[0], 0.0);
  EXPECT_GT(dn[1] + up[1], 0.0);
}

// The pseudo-reduced-cost rule boosts candidates that recorded conflicts
// fix: without conflicts it picks one of x0 and x2, with conflicts that
// fix the other one at both bounds the choice moves to it.
TEST_F(SelectTest, ConflictBoostDecidesBetweenCandidates) {
  build({{4, 0}, {4, 0}, {0, 10}, {0, 10}}, {1, 1.1, 1, 1.2}, {5, 27}, "GG");
  ASSERT_EQ(w->cands->nint, 2);
  ASSERT_EQ(select(4, 0, 11), 0) << errors;
  ASSERT_EQ(made, 2);
  const int32_t first = rec[0].variable;
  ASSERT_TRUE(first == 0 || first == 2);
  const int32_t other = first == 0 ? 2 : 0;
  ConflictPool *pool = mipconflict_search_pool(env, state, 4);
  ASSERT_NE(pool, nullptr);
  const int32_t cols[1] = {other};
  for (const char *side : {"0", "1"})
    for (int k = 0; k < 3; ++k) ASSERT_EQ(mipconflict_pool_add(env, pool, 1, cols, nullptr, side, nullptr), 0);
  ASSERT_EQ(mipbbvar_collect(env, lp, w, ctype.c_str(), 0), 0);
  ASSERT_EQ(select(4, 0, 12), 0) << errors;
  ASSERT_EQ(made, 2);
  EXPECT_EQ(rec[0].variable, other);
}

}  // namespace
