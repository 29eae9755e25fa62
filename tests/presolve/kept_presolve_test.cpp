// A presolved problem kept in step with changes: bound changes that its
// reductions allow and right-hand-side changes under dual reductions only
// reach the presolved problem, others print their warning and drop it;
// the solve of the changed problem through the kept presolved problem
// reaches the optimum of a fresh solve.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/failalloc.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/model/load.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/preutil.h"

namespace {

struct Text {
  std::string all;
  static void take(void *h, const char *m) { static_cast<Text *>(h)->all += m; }
};

struct Session {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  Text warnings;
  ZLVCHANNELptr r = nullptr, w = nullptr, e = nullptr, l = nullptr;
  Session(const char *model, int reduce) {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ZLVsetintparam(env, ZLV_PARAM_REDUCE, reduce);
    lp = read(model);
    ZLVgetchannels(env, &r, &w, &e, &l);
    ZLVaddfuncdest(env, w, &warnings, Text::take);
  }
  ~Session() {
    ZLVdelfuncdest(env, w, &warnings, Text::take);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  ZLVLP *read(const char *model) {
    int st = 0;
    ZLVLP *p = ZLVcreateprob(env, &st, model);
    EXPECT_EQ(ZLVreadcopyprob(env, p, zelvo_test::data_path(std::string("netlib/") + model + ".mps.gz").c_str(),
                              nullptr),
              0);
    return p;
  }
  // The optimum of a fresh copy with the same change, solved without presolve.
  template <class Change>
  double fresh(const char *model, Change change) {
    ZLVLP *p = read(model);
    change(p);
    int pre = 1;
    ZLVgetintparam(env, ZLV_PARAM_PREIND, &pre);
    ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
    EXPECT_EQ(ZLVlpopt(env, p), 0);
    ZLVsetintparam(env, ZLV_PARAM_PREIND, pre);
    double z = 0;
    ZLVgetobjval(env, p, &z);
    ZLVfreeprob(env, &p);
    return z;
  }
};

// A kept column of the presolved problem.
int kept_column(ZLVENV *env, ZLVLP *lp) {
  const int n = ZLVgetnumcols(env, lp);
  std::vector<int> pc(static_cast<size_t>(n));
  EXPECT_EQ(ZLVgetprestat(env, lp, nullptr, pc.data(), nullptr, nullptr, nullptr), 0);
  for (int j = 0; j < n; ++j)
    if (pc[size_t(j)] >= 0) return j;
  return -1;
}

TEST(KeptPresolve, TighteningBoundsReachThePresolvedProblemUnderPrimalReductions) {
  Session s("sc50a", 1);
  ASSERT_EQ(ZLVpresolve(s.env, s.lp, 2), 0);
  ASSERT_NE(s.lp->presolve, nullptr);
  ASSERT_EQ(s.lp->presolve->updatable, 1);
  const int j = kept_column(s.env, s.lp);
  ASSERT_GE(j, 0);
  const int p = s.lp->presolve->col_code[j];
  int idx = j;
  char lu = 'U';
  double v = 5.0;
  ASSERT_EQ(ZLVchgbds(s.env, s.lp, 1, &idx, &lu, &v), 0);
  ASSERT_NE(s.lp->presolve, nullptr);
  EXPECT_EQ(s.lp->presolve->updatable, 1);
  double qu = 0;
  ASSERT_EQ(ZLVgetub(s.env, s.lp->presolve->presolved, &qu, p, p), 0);
  EXPECT_EQ(qu, 5.0);
  EXPECT_EQ(s.warnings.all, "");
  ASSERT_EQ(ZLVlpopt(s.env, s.lp), 0);
  ASSERT_EQ(ZLVgetstat(s.env, s.lp), 1);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(s.env, s.lp, &z), 0);
  const double want = s.fresh("sc50a", [&](ZLVLP *q) { ZLVchgbds(s.env, q, 1, &idx, &lu, &v); });
  EXPECT_NEAR(z, want, 1e-9 * (1 + std::fabs(want)));
}

TEST(KeptPresolve, ChangesTheReductionsForbidDropThePresolvedProblem) {
  struct Case {
    int reduce;
    int change;  // 0 a relaxing bound, 1 a rhs, 2 the objective of a removed column
    const char *warning;
  } cases[] = {{1, 0, "Warning: Changing bounds of the presolved model fails.\n"},
               {1, 1, "Warning: Changing rhs of the presolved model fails.\n"},
               {1, 2, "Warning: Changing obj. of the presolved model fails.\n"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.warning);
    Session s("sc50a", c.reduce);
    ASSERT_EQ(ZLVpresolve(s.env, s.lp, 2), 0);
    ASSERT_NE(s.lp->presolve, nullptr);
    if (c.change == 0) {
      int idx = kept_column(s.env, s.lp);
      char lu = 'U';
      double v = 1e20;
      double ub = 0;
      ZLVgetub(s.env, s.lp, &ub, idx, idx);
      if (ub >= 1e20) {
        lu = 'L';
        v = -1.0;  // below the lower bound 0: relaxes
      }
      ASSERT_EQ(ZLVchgbds(s.env, s.lp, 1, &idx, &lu, &v), 0);
    } else if (c.change == 1) {
      int i = 0;
      double b = 1.0;
      ASSERT_EQ(ZLVchgrhs(s.env, s.lp, 1, &i, &b), 0);
    } else {
      int j = 0;
      while (s.lp->presolve->col_code[j] >= 0) ++j;
      double v = 2.0;
      ASSERT_EQ(ZLVchgobj(s.env, s.lp, 1, &j, &v), 0);
    }
    EXPECT_EQ(s.lp->presolve, nullptr);
    EXPECT_NE(s.warnings.all.find(c.warning), std::string::npos) << s.warnings.all;
  }
}

TEST(KeptPresolve, RhsChangesReachThePresolvedProblemUnderDualReductions) {
  // The first model whose dual reductions leave a presolved problem.
  for (const char *model : {"sc50a", "sc105", "stocfor1", "adlittle", "kb2", "blend", "share2b",
                            "scagr7", "israel", "recipe"}) {
    Session s(model, 2);
    if (ZLVpresolve(s.env, s.lp, 2) != 0 || s.lp->presolve == nullptr ||
        s.lp->presolve->presolved == nullptr || s.lp->presolve->updatable != 1)
      continue;
    SCOPED_TRACE(model);
    ZLVLP *q = s.lp->presolve->presolved;
    ASSERT_EQ(ZLVgetnumrows(s.env, q), ZLVgetnumrows(s.env, s.lp));
    int i = 3;
    double b = 0;
    ASSERT_EQ(ZLVgetrhs(s.env, s.lp, &b, i, i), 0);
    b += 1.0;
    ASSERT_EQ(ZLVchgrhs(s.env, s.lp, 1, &i, &b), 0);
    ASSERT_NE(s.lp->presolve, nullptr);
    double qb = 0;
    ASSERT_EQ(ZLVgetrhs(s.env, q, &qb, i, i), 0);
    EXPECT_EQ(qb, b);
    ASSERT_EQ(ZLVlpopt(s.env, s.lp), 0);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(s.env, s.lp, &z), 0);
    const double want = s.fresh(model, [&](ZLVLP *p) { ZLVchgrhs(s.env, p, 1, &i, &b); });
    EXPECT_NEAR(z, want, 1e-9 * (1 + std::fabs(want)));
    return;
  }
  GTEST_FAIL() << "no model keeps a presolved problem under dual reductions";
}

// Objective changes on kept columns under primal reductions reach the
// presolved problem, and the kept presolved problem solves the changed
// problem to the optimum of a fresh solve.
TEST(KeptPresolve, ObjectiveChangesReachThePresolvedProblem) {
  Session s("sc50a", 1);
  ASSERT_EQ(ZLVpresolve(s.env, s.lp, 2), 0);
  ASSERT_NE(s.lp->presolve, nullptr);
  int j = kept_column(s.env, s.lp);
  ASSERT_GE(j, 0);
  const int p = s.lp->presolve->col_code[j];
  double old = 0, qold = 0;
  ASSERT_EQ(ZLVgetobj(s.env, s.lp, &old, j, j), 0);
  ZLVLP *q = s.lp->presolve->presolved;
  ASSERT_EQ(ZLVgetobj(s.env, q, &qold, p, p), 0);
  double v = old - 0.5;
  ASSERT_EQ(ZLVchgobj(s.env, s.lp, 1, &j, &v), 0);
  ASSERT_NE(s.lp->presolve, nullptr);
  EXPECT_EQ(s.lp->presolve->updatable, 1);
  double qnew = 0;
  ASSERT_EQ(ZLVgetobj(s.env, q, &qnew, p, p), 0);
  EXPECT_DOUBLE_EQ(qnew, qold - 0.5);
  ASSERT_EQ(ZLVlpopt(s.env, s.lp), 0);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(s.env, s.lp, &z), 0);
  const double want = s.fresh("sc50a", [&](ZLVLP *f) { ZLVchgobj(s.env, f, 1, &j, &v); });
  EXPECT_NEAR(z, want, 1e-9 * (1 + std::fabs(want)));
  EXPECT_EQ(s.warnings.all, "");
}

// Rows added to a kept presolved problem reach it in presolved columns;
// the changed problem solves to the optimum of a fresh solve. ZLVpreaddrows
// on a problem never presolved warns and adds the row.
TEST(KeptPresolve, AddedRowsReachThePresolvedProblem) {
  Session s("sc50a", 1);
  ASSERT_EQ(ZLVpresolve(s.env, s.lp, 2), 0);
  ASSERT_NE(s.lp->presolve, nullptr);
  ZLVLP *q = s.lp->presolve->presolved;
  const int qrows = ZLVgetnumrows(s.env, q), rows = ZLVgetnumrows(s.env, s.lp);
  // x_j + x_r <= 50 over two kept columns.
  const int j = kept_column(s.env, s.lp);
  int r = j + 1;
  while (s.lp->presolve->col_code[r] < 0) ++r;
  const int ind[2] = {j, r};
  const double val[2] = {1, 1}, rhs = 50;
  const char sense = 'L';
  const ZLVNNZ beg = 0;
  ASSERT_EQ(ZLVaddrows(s.env, s.lp, 0, 1, 2, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
  ASSERT_NE(s.lp->presolve, nullptr);
  EXPECT_EQ(s.lp->presolve->updatable, 1);
  EXPECT_EQ(ZLVgetnumrows(s.env, q), qrows + 1);
  // In presolved columns.
  int nz = 0, qbeg = 0, qind[2] = {-1, -1}, surplus = 0;
  double qval[2] = {0, 0};
  ASSERT_EQ(ZLVgetrows(s.env, q, &nz, &qbeg, qind, qval, 2, &surplus, qrows, qrows), 0);
  EXPECT_EQ(nz, 2);
  EXPECT_EQ(qind[0], s.lp->presolve->col_code[j]);
  EXPECT_EQ(qind[1], s.lp->presolve->col_code[r]);
  EXPECT_EQ(ZLVgetnumrows(s.env, s.lp), rows + 1);
  EXPECT_EQ(s.warnings.all, "");
  ASSERT_EQ(ZLVlpopt(s.env, s.lp), 0);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(s.env, s.lp, &z), 0);
  const double want = s.fresh("sc50a", [&](ZLVLP *f) {
    ZLVaddrows(s.env, f, 0, 1, 2, &rhs, &sense, &beg, ind, val, nullptr, nullptr);
  });
  EXPECT_NEAR(z, want, 1e-9 * (1 + std::fabs(want)));

  ZLVLP *plain = s.read("sc50a");
  ASSERT_EQ(ZLVpreaddrows(s.env, plain, 1, 2, &rhs, &sense, &beg, ind, val, nullptr), 0);
  EXPECT_EQ(ZLVgetnumrows(s.env, plain), rows + 1);
  EXPECT_NE(s.warnings.all.find("Warning: Adding rows to the presolved model fails.\n"), std::string::npos);
  ZLVfreeprob(s.env, &plain);
}

// ZLVpreaddrows adds its rows one at a time: a bad second row (a column
// outside the problem, a begin beyond the entries) is refused before the
// first one is added.
TEST(KeptPresolve, PreaddrowsRefusesABadRowBeforeAddingAny) {
  Session s("sc50a", 1);
  ASSERT_EQ(ZLVpresolve(s.env, s.lp, 2), 0);
  ASSERT_NE(s.lp->presolve, nullptr);
  const int rows = ZLVgetnumrows(s.env, s.lp), n = ZLVgetnumcols(s.env, s.lp);
  const int j = kept_column(s.env, s.lp);
  const double val[2] = {1, 1}, rhs[2] = {50, 60};
  const char sense[2] = {'L', 'L'};
  struct Case {
    const char *what;
    int ind[2];
    ZLVNNZ beg[2];
    int status;
  };
  const Case cases[] = {{"column out of range", {j, n}, {0, 1}, 1201},
                        {"begin beyond the entries", {j, j}, {0, 3}, 1200}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ZLVpreaddrows(s.env, s.lp, 2, 2, rhs, sense, c.beg, c.ind, val, nullptr), c.status);
    EXPECT_EQ(ZLVgetnumrows(s.env, s.lp), rows);
  }
}

// Columns added under dual reductions only reach the presolved problem;
// the changed problem solves to the optimum of a fresh solve.
TEST(KeptPresolve, AddedColumnsReachThePresolvedProblem) {
  for (const char *model : {"sc50a", "sc105", "stocfor1", "adlittle", "kb2", "blend", "share2b",
                            "scagr7", "israel", "recipe"}) {
    Session s(model, 2);
    if (ZLVpresolve(s.env, s.lp, 2) != 0 || s.lp->presolve == nullptr ||
        s.lp->presolve->presolved == nullptr || s.lp->presolve->updatable != 1)
      continue;
    SCOPED_TRACE(model);
    ZLVLP *q = s.lp->presolve->presolved;
    const int n = ZLVgetnumcols(s.env, s.lp), qn = ZLVgetnumcols(s.env, q);
    // A cheap column in rows 0 and 1.
    const double obj = -1, lb = 0, ub = 2;
    const ZLVNNZ beg = 0;
    const int ind[2] = {0, 1};
    const double val[2] = {1, 1};
    char cheap[] = "cheap";
    char *names[] = {cheap};
    ASSERT_EQ(ZLVaddcols(s.env, s.lp, 1, 2, &obj, &beg, ind, val, &lb, &ub, names), 0);
    ASSERT_NE(s.lp->presolve, nullptr);
    EXPECT_EQ(ZLVgetnumcols(s.env, q), qn + 1);
    EXPECT_EQ(s.lp->presolve->col_code[n], qn);
    // The presolved column carries the caller's name too.
    char *got = nullptr, store[16] = {};
    int surplus = 0;
    ASSERT_EQ(ZLVgetcolname(s.env, q, &got, store, sizeof store, &surplus, qn, qn), 0);
    EXPECT_STREQ(got, "cheap");
    EXPECT_EQ(s.warnings.all, "");
    ASSERT_EQ(ZLVlpopt(s.env, s.lp), 0);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(s.env, s.lp, &z), 0);
    const double want = s.fresh(model, [&](ZLVLP *f) {
      ZLVaddcols(s.env, f, 1, 2, &obj, &beg, ind, val, &lb, &ub, nullptr);
    });
    EXPECT_NEAR(z, want, 1e-9 * (1 + std::fabs(want)));
    return;
  }
  GTEST_FAIL() << "no model keeps a presolved problem under dual reductions";
}

}  // namespace

namespace {

// Clearing the objective: carried into a presolved problem that kept every
// column, with its constant; otherwise the warning and the state dropped.
TEST(KeptPresolve, ClearingTheObjective) {
  {
    Session s("sc50a", 1);
    // min x0 + x1 + 5 over x0 + 2x1 >= 2, 3x0 + x1 >= 3 and the redundant
    // x0 + x1 <= 100: presolve drops the row and keeps both columns.
    const double obj[2] = {1, 1}, rhs[3] = {2, 3, 100}, lb[2] = {0, 0}, ub[2] = {10, 10};
    const char sense[3] = {'G', 'G', 'L'};
    const int beg[2] = {0, 3}, cnt[2] = {3, 3}, ind[6] = {0, 1, 2, 0, 1, 2};
    const double val[6] = {1, 3, 1, 2, 1, 1};
    ASSERT_EQ(ZLVcopylp(s.env, s.lp, 2, 3, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    ASSERT_EQ(ZLVchgobjoffset(s.env, s.lp, 5.0), 0);
    ASSERT_EQ(ZLVpresolve(s.env, s.lp, 2), 0);
    ASSERT_NE(s.lp->presolve, nullptr);
    ZLVLP *q = s.lp->presolve->presolved;
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(ZLVgetnumcols(s.env, q), 2);
    double before = 0;
    ASSERT_EQ(ZLVgetobjoffset(s.env, q, &before), 0);
    EXPECT_EQ(before, 5.0);
    ASSERT_EQ(uchange_replace_objective(s.env, s.lp), 0);
    ASSERT_NE(s.lp->presolve, nullptr);
    EXPECT_EQ(s.lp->presolve->updatable, 1);
    EXPECT_EQ(s.warnings.all, "");
    double c[2] = {-1, -1}, off = -1;
    ASSERT_EQ(ZLVgetobj(s.env, q, c, 0, 1), 0);
    ASSERT_EQ(ZLVgetobjoffset(s.env, q, &off), 0);
    EXPECT_EQ(c[0], 0.0);
    EXPECT_EQ(c[1], 0.0);
    EXPECT_EQ(off, 0.0);
    ASSERT_EQ(ZLVlpopt(s.env, s.lp), 0);
    ASSERT_EQ(ZLVgetstat(s.env, s.lp), 1);
    double z = -1;
    ASSERT_EQ(ZLVgetobjval(s.env, s.lp, &z), 0);
    EXPECT_EQ(z, 0.0);
  }
  Session s("sc50a", 1);
  ASSERT_EQ(ZLVpresolve(s.env, s.lp, 2), 0);
  ASSERT_NE(s.lp->presolve, nullptr);
  ASSERT_EQ(uchange_replace_objective(s.env, s.lp), 0);
  EXPECT_EQ(s.warnings.all, "Warning: Changing obj. of the presolved model fails.\n");
  EXPECT_EQ(s.lp->presolve, nullptr);
  double c = -1;
  ASSERT_EQ(ZLVgetobj(s.env, s.lp, &c, 0, 0), 0);
  EXPECT_EQ(c, 0.0);
}

}  // namespace

// A bound change whose update of the kept presolved problem fails leaves
// the problem unchanged and drops the presolve state, which may no longer
// be in step with the problem.
TEST(KeptPresolve, FailedUpdateOfThePresolvedProblemDropsIt) {
  zelvo_test::FailAllocator fa;
  int st = 0;
  ZLVENV *env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_REDUCE, 1);
  ZLVLP *lp = ZLVcreateprob(env, &st, "sc50a");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/sc50a.mps.gz").c_str(), nullptr),
            0);
  ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
  ASSERT_NE(lp->presolve, nullptr);
  ASSERT_EQ(lp->presolve->updatable, 1);
  const int j = kept_column(env, lp);
  ASSERT_GE(j, 0);
  double before = 0;
  ASSERT_EQ(ZLVgetub(env, lp, &before, j, j), 0);
  // Pending columns make the change flush the cache first; the flush,
  // which must grow the column arrays, runs out of memory.
  const int add = 5000;
  std::vector<double> obj(add, 0.0), lb(add, 0.0), ub(add, 1.0);
  ASSERT_EQ(ZLVEcacheNewCols(env, lp, add, obj.data(), lb.data(), ub.data(), nullptr, nullptr), 0);
  ASSERT_NE(lp->presolve, nullptr);
  ASSERT_EQ(lp->presolve->updatable, 1);
  int idx = j;
  char lu = 'U';
  double v = before < 1e20 ? before / 2 : 5.0;
  fa.set_fail_at(fa.requests() + 1, true);
  const int s = ZLVchgbds(env, lp, 1, &idx, &lu, &v);
  fa.set_fail_at(0);
  EXPECT_EQ(s, 1001);
  EXPECT_EQ(lp->presolve, nullptr);
  double after = 0;
  ASSERT_EQ(ZLVgetub(env, lp, &after, j, j), 0);
  EXPECT_EQ(after, before);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  EXPECT_EQ(fa.live(), 0);
}

// The work arrays of a change carried into the kept presolved problem come
// from the environment's allocator: with every allocation failing, a bound
// or objective change of a kept column answers 1001 and leaves the
// problem as it was, and nothing leaks.
TEST(KeptPresolve, CarriedChangeWithoutMemoryLeavesTheProblem) {
  for (const char what : {'b', 'o'}) {
    SCOPED_TRACE(what);
    zelvo_test::FailAllocator fa;
    int st = 0;
    ZLVENV *env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
    ASSERT_NE(env, nullptr);
    ZLVsetintparam(env, ZLV_PARAM_REDUCE, 1);
    ZLVLP *lp = ZLVcreateprob(env, &st, "sc50a");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/sc50a.mps.gz").c_str(), nullptr), 0);
    ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
    ASSERT_NE(lp->presolve, nullptr);
    const int j = kept_column(env, lp);
    ASSERT_GE(j, 0);
    double ub = 0, c = 0;
    ASSERT_EQ(ZLVgetub(env, lp, &ub, j, j), 0);
    ASSERT_EQ(ZLVgetobj(env, lp, &c, j, j), 0);
    int idx = j;
    char lu = 'U';
    double v = what == 'b' ? (ub < 1e20 ? ub / 2 : 5.0) : c + 1;
    fa.set_fail_at(fa.requests() + 1, true);
    const int s = what == 'b' ? ZLVchgbds(env, lp, 1, &idx, &lu, &v) : ZLVchgobj(env, lp, 1, &idx, &v);
    fa.set_fail_at(0);
    EXPECT_EQ(s, 1001);
    double ub2 = 0, c2 = 0;
    ASSERT_EQ(ZLVgetub(env, lp, &ub2, j, j), 0);
    ASSERT_EQ(ZLVgetobj(env, lp, &c2, j, j), 0);
    EXPECT_EQ(ub2, ub);
    EXPECT_EQ(c2, c);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
    EXPECT_EQ(fa.live(), 0);
  }
}

// Under dual reductions presolve merges the parallel columns x0 and x1
// into one presolved column x0 + x1. That column still has an index, but
// it stands for the sum, so a bound of x0 cannot be carried to it: the
// change drops the presolved problem, and the solve reaches the optimum of
// a fresh solve.
TEST(KeptPresolve, BoundOfAMergedColumnDropsThePresolvedProblem) {
  Text warnings;
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ZLVCHANNELptr r = nullptr, w = nullptr, e = nullptr, l = nullptr;
  ZLVgetchannels(env, &r, &w, &e, &l);
  ZLVaddfuncdest(env, w, &warnings, Text::take);
  ZLVsetintparam(env, ZLV_PARAM_REDUCE, 2);
  // min -3x0 - 3x1 - 2y - 3z: x0 + x1 + y + z <= 4, 2x0 + 2x1 + y + 3z <= 7,
  // y + 2z <= 3, x0, x1 in [0, 0.5].
  const double obj[] = {-3, -3, -2, -3}, rhs[] = {4, 7, 3};
  const char sense[] = {'L', 'L', 'L'};
  const int beg[] = {0, 2, 4, 7}, cnt[] = {2, 2, 3, 3};
  const int ind[] = {0, 1, 0, 1, 0, 1, 2, 0, 1, 2};
  const double val[] = {1, 2, 1, 2, 1, 1, 1, 1, 3, 2};
  const double lb[] = {0, 0, 0, 0}, ub[] = {0.5, 0.5, 10, 10};
  auto load = [&](ZLVLP *p) {
    ASSERT_EQ(ZLVcopylp(env, p, 4, 3, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  };
  ZLVLP *lp = ZLVcreateprob(env, &st, "merged");
  load(lp);
  ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
  ASSERT_NE(lp->presolve, nullptr);
  ASSERT_EQ(lp->presolve->updatable, 1);
  ASSERT_GE(lp->presolve->col_code[0], 0);
  ASSERT_LT(lp->presolve->col_code[1], 0);
  int j = 0;
  char lu = 'U';
  double v = 2.0;  // relaxes
  ASSERT_EQ(ZLVchgbds(env, lp, 1, &j, &lu, &v), 0);
  EXPECT_EQ(lp->presolve, nullptr);
  EXPECT_NE(warnings.all.find("Warning: Changing bounds of the presolved model fails.\n"),
            std::string::npos)
      << warnings.all;
  ASSERT_EQ(ZLVlpopt(env, lp), 0);
  double z = 0, want = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  ZLVLP *fresh = ZLVcreateprob(env, &st, "fresh");
  load(fresh);
  ASSERT_EQ(ZLVchgbds(env, fresh, 1, &j, &lu, &v), 0);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
  ASSERT_EQ(ZLVlpopt(env, fresh), 0);
  ASSERT_EQ(ZLVgetobjval(env, fresh, &want), 0);
  EXPECT_NEAR(z, want, 1e-9 * (1 + std::fabs(want)));
  ZLVfreeprob(env, &fresh);
  ZLVfreeprob(env, &lp);
  ZLVdelfuncdest(env, w, &warnings, Text::take);
  ZLVcloseZELVO(&env);
}
