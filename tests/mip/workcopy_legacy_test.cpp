// Legacy callbacks on a model that the optimiser searches through its
// linearised working copy (a min constraint, a semi-continuous column):
// at one thread and on a team, the callbacks read points, bounds, types
// and the incumbent in the model's columns whatever ZLV_PARAM_MIPCBREDLP
// says, the rows, branches and solutions they give name the model's
// columns, and the search ends at the optimum the test enumerates.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "mip/miptest.h"

namespace {

// x0 = min(x1, x2), x1 and x2 integer in [0, 3]; x3 semi-continuous in
// [2, 4]; x4 integer in [0, 3]; x3 + x4 >= 1.5. min -3 x0 + x1 + x2 + x3 +
// 0.9 x4. The callbacks' hidden row: x1 + x2 <= 4.
constexpr int kN = 5;
const double kObj[kN] = {-3, 1, 1, 1, 0.9};

// The optimum by enumeration, with or without the hidden row. The cost of
// x3 grows with it, so the least value of its piece is enough: 0 or 2.
double enumerated_optimum(bool hidden) {
  double best = 1e30;
  for (int x1 = 0; x1 <= 3; ++x1)
    for (int x2 = 0; x2 <= 3; ++x2)
      for (int x4 = 0; x4 <= 3; ++x4)
        for (double x3 : {0.0, 2.0}) {
          if (x3 + x4 < 1.5 || (hidden && x1 + x2 > 4)) continue;
          const double x[kN] = {double(std::min(x1, x2)), double(x1), double(x2), x3, double(x4)};
          double z = 0;
          for (int j = 0; j < kN; ++j) z += kObj[j] * x[j];
          best = std::min(best, z);
        }
  return best;
}

struct Seen {
  std::mutex lock;
  char kind = 0;  // 'l' lazy, 'i' incumbent, 'b' branch
  int calls = 0, rows = 0, rejected = 0, branched = 0, faults = 0;
  std::string first;
  void fault(const std::string &what) {
    if (faults++ == 0) first = what;
  }
};

Seen *seen_of(void *h) { return static_cast<Seen *>(h); }

// The model's point at a candidate: the min and the semi-continuous column
// hold, and one column past the model is out of range.
void check_candidate(Seen *s, ZLVCENVptr env, void *cbdata, int where, const double *x) {
  if (std::fabs(x[0] - std::min(x[1], x[2])) > 1e-6) s->fault("min constraint at a candidate");
  if (x[3] > 1e-6 && x[3] < 2 - 1e-6) s->fault("semi-continuous column at " + std::to_string(x[3]));
  double wide[kN + 1];
  if (ZLVgetcallbacknodex(env, cbdata, where, wide, 0, kN) != 1200) s->fault("node x past the model's columns");
  ZLVCLPptr model = nullptr;
  if (ZLVgetcallbacklp(env, cbdata, where, &model) != 0 || ZLVgetnumcols(env, model) != kN)
    s->fault("callback problem is not the model");
  char types[kN + 1] = {};
  if (ZLVgetcallbackctype(env, cbdata, where, types, 0, kN - 1) != 0 || std::string(types) != "CIISI")
    s->fault(std::string("column types ") + types);
  if (ZLVgetcallbackctype(env, cbdata, where, types, 0, kN) == 0) s->fault("types past the model's columns");
  double lb[kN], ub[kN];
  if (ZLVgetcallbacknodelb(env, cbdata, where, lb, 0, kN - 1) != 0 ||
      ZLVgetcallbacknodeub(env, cbdata, where, ub, 0, kN - 1) != 0) {
    s->fault("node bounds");
    return;
  }
  for (int j = 0; j < kN; ++j)
    if (x[j] < lb[j] - 1e-6 || x[j] > ub[j] + 1e-6 || lb[j] < -1e-9 || ub[j] > 4 + 1e-9)
      s->fault("node bounds of column " + std::to_string(j));
  double inc[kN];
  const int st = ZLVgetcallbackincumbent(env, cbdata, where, inc, 0, kN - 1);
  if (st == 0 && std::fabs(inc[0] - std::min(inc[1], inc[2])) > 1e-6) s->fault("incumbent breaks the min");
  if (st != 0 && st != 1217) s->fault("incumbent " + std::to_string(st));
}

int lazy_cb(ZLVCENVptr env, void *cbdata, int where, void *h, int *action) {
  Seen *s = seen_of(h);
  std::lock_guard<std::mutex> g(s->lock);
  ++s->calls;
  *action = 0;
  double x[kN];
  if (ZLVgetcallbacknodex(env, cbdata, where, x, 0, kN - 1) != 0) return s->fault("lazy node x"), 0;
  check_candidate(s, env, cbdata, where, x);
  if (x[1] + x[2] <= 4 + 1e-6) return 0;
  const int ind[2] = {1, 2};
  const double val[2] = {1, 1};
  // Column kN is no column of the model.
  const int bad[2] = {1, kN};
  if (ZLVcutcallbackadd(env, cbdata, where, 2, 4.0, 'L', bad, val, 0) == 0) s->fault("row past the model accepted");
  if (ZLVcutcallbackadd(env, cbdata, where, 2, 4.0, 'L', ind, val, 0) != 0) return s->fault("lazy row"), 0;
  ++s->rows;
  *action = 2;
  return 0;
}

int incumbent_cb(ZLVCENVptr env, void *cbdata, int where, void *h, double objective, double *x, int *feasible,
                 int *action) {
  Seen *s = seen_of(h);
  std::lock_guard<std::mutex> g(s->lock);
  ++s->calls;
  *action = 0;
  check_candidate(s, env, cbdata, where, x);
  double z = 0;
  for (int j = 0; j < kN; ++j) z += kObj[j] * x[j];
  if (std::fabs(z - objective) > 1e-6 * (1 + std::fabs(z))) s->fault("incumbent objective " + std::to_string(objective));
  if (x[1] + x[2] > 4 + 1e-6) {
    *feasible = 0;
    ++s->rejected;
  }
  return 0;
}

// Makes its own two children on the first fractional model column, with
// the hidden row enforced by the incumbent callback.
int branch_cb(ZLVCENVptr env, void *cbdata, int where, void *h, int, int, int nodes, int entries, const int *,
              const int *cols, const char *, const double *, const double *est, int *action) {
  Seen *s = seen_of(h);
  std::lock_guard<std::mutex> g(s->lock);
  *action = 0;
  for (int k = 0; k < entries && nodes > 0; ++k)
    if (cols[k] < 0 || cols[k] >= kN) s->fault("proposed column " + std::to_string(cols[k]));
  double x[kN];
  if (ZLVgetcallbacknodex(env, cbdata, where, x, 0, kN - 1) != 0) return s->fault("branch node x"), 0;
  int j = -1;
  for (int q : {1, 2, 4})
    if (j < 0 && std::fabs(x[q] - std::round(x[q])) > 1e-6) j = q;
  if (j < 0) return 0;
  const double down = std::floor(x[j]), up = std::ceil(x[j]);
  ZLVCNT seq = -1;
  if (ZLVbranchcallbackbranchbds(env, cbdata, where, 1, &j, "U", &down, est[0], nullptr, &seq) != 0 ||
      ZLVbranchcallbackbranchbds(env, cbdata, where, 1, &j, "L", &up, est[0], nullptr, &seq) != 0)
    return s->fault("own children"), 0;
  ++s->branched;
  *action = 2;
  return 0;
}

// Supplies the optimum in the model's columns at the first call; the
// search completes the copy's columns and takes it as its incumbent.
int heuristic_cb(ZLVCENVptr env, void *cbdata, int where, void *h, double *objective, double *x, int *checkfeas,
                 int *action) {
  Seen *s = seen_of(h);
  std::lock_guard<std::mutex> g(s->lock);
  *action = 0;
  if (s->calls++ > 0) return 0;
  double wide[kN + 1];
  if (ZLVgetcallbacknodex(env, cbdata, where, wide, 0, kN) != 1200) s->fault("heuristic node x past the model");
  const double best[kN] = {2, 2, 2, 0, 2};
  double z = 0;
  for (int j = 0; j < kN; ++j) {
    x[j] = best[j];
    z += kObj[j] * best[j];
  }
  *objective = z;
  *checkfeas = 1;
  *action = 2;
  return 0;
}

// After the heuristic's solution every incumbent is worth at most its value.
int incumbent_after_heuristic(ZLVCENVptr env, void *cbdata, int where, void *h, double objective, double *,
                              int *, int *action) {
  Seen *s = seen_of(h);
  std::lock_guard<std::mutex> g(s->lock);
  *action = 0;
  double inc[kN];
  if (ZLVgetcallbackincumbent(env, cbdata, where, inc, 0, kN - 1) == 0) {
    double z = 0;
    for (int j = 0; j < kN; ++j) z += kObj[j] * inc[j];
    if (z > -0.2 + 1e-6) s->fault("incumbent worse than the heuristic's: " + std::to_string(z));
    ++s->rows;
  }
  if (objective < -0.2 - 1e-6) s->fault("candidate past the heuristic's optimum");
  return 0;
}

class WorkingCopyLegacy : public MipTest {
 protected:
  void build() {
    const double lb[kN] = {0, 0, 0, 2, 0}, ub[kN] = {3, 3, 3, 4, 3};
    ASSERT_EQ(ZLVnewcols(handle, lp, kN, kObj, lb, ub, "CIISI", nullptr), 0) << errors;
    const double rhs = 1.5, val[2] = {1, 1};
    const ZLVNNZ beg = 0;
    const int ind[2] = {3, 4};
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 2, &rhs, "G", &beg, ind, val, nullptr, nullptr), 0) << errors;
    const ZLVNNZ ebeg[2] = {0, 1};
    const int eind[2] = {1, 2};
    const double eval[2] = {1, 1};
    ASSERT_EQ(ZLVEaddminexpr(handle, lp, 0, 1e20, 2, 2, ebeg, eind, eval, nullptr), 0) << errors;
  }
};

// A heuristic callback's solution in the model's columns becomes the
// incumbent (the hidden row is a model row here), in either callback
// space, with and without presolve.
TEST_F(WorkingCopyLegacy, HeuristicSolutionInTheModelsColumnsIsTaken) {
  for (int reduced : {1, 0})
    for (int presolve : {1, 0}) {
      SCOPED_TRACE("reduced " + std::to_string(reduced) + " presolve " + std::to_string(presolve));
      if (lp != nullptr) {
        ASSERT_EQ(ZLVfreeprob(handle, &lp), 0);
      }
      int status = 0;
      lp = ZLVcreateprob(handle, &status, "copy");
      ASSERT_EQ(status, 0);
      build();
      // The hidden row as a model row: the heuristic's point is optimal.
      const double rhs = 4, val[2] = {1, 1};
      const ZLVNNZ beg = 0;
      const int ind[2] = {1, 2};
      ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 2, &rhs, "L", &beg, ind, val, nullptr, nullptr), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPCBREDLP, reduced), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, presolve), 0);
      // Without cuts and the search's own heuristics the root stays open.
      ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_CUTPASS, -1), 0);
      ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
      Seen heur, inc;
      ASSERT_EQ(ZLVsetheuristiccallbackfunc(handle, heuristic_cb, &heur), 0);
      ASSERT_EQ(ZLVsetincumbentcallbackfunc(handle, incumbent_after_heuristic, &inc), 0);
      // At node limit 1 the incumbent is the heuristic's at the first node
      // (without cut rounds the root runs no heuristics): without it the
      // search finds none.
      ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 1), 0);
      ASSERT_EQ(ZLVsetheuristiccallbackfunc(handle, nullptr, nullptr), 0);
      ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
      EXPECT_EQ(ZLVgetstat(handle, lp), 106);
      ASSERT_EQ(ZLVsetheuristiccallbackfunc(handle, heuristic_cb, &heur), 0);
      ASSERT_EQ(ZLVchgobj(handle, lp, 1, ind, &kObj[1]), 0);  // drops the kept result
      ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
      const int stat = ZLVgetstat(handle, lp);
      EXPECT_TRUE(stat == 105 || stat == 101) << stat;
      double z = 0;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
      EXPECT_NEAR(z, enumerated_optimum(true), 1e-6);
      std::vector<double> x(kN);
      ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, kN - 1), 0);
      for (int j = 0; j < kN; ++j) EXPECT_NEAR(x[j], j == 3 ? 0 : 2, 1e-6) << j;
      EXPECT_EQ(heur.faults, 0) << heur.first;
      EXPECT_EQ(inc.faults, 0) << inc.first;
      EXPECT_GT(heur.calls, 0);
    }
  ASSERT_EQ(ZLVsetheuristiccallbackfunc(handle, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVsetincumbentcallbackfunc(handle, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_CUTPASS, 0), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, 0), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 9223372036800000000LL), 0);
}

TEST_F(WorkingCopyLegacy, CallbacksSeeTheModelsColumnsAndReachTheOptimum) {
  struct Case {
    char kind;
    int reduced;  // ZLV_PARAM_MIPCBREDLP
    int presolve;
    int threads;
  } cases[] = {{'l', 1, 1, 1}, {'l', 0, 1, 1}, {'l', 1, 0, 1}, {'l', 1, 1, 2}, {'i', 1, 1, 1},
               {'i', 0, 0, 1},    {'i', 1, 1, 2}, {'b', 1, 1, 1}, {'b', 0, 0, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(1, c.kind) + " reduced " + std::to_string(c.reduced) + " presolve " +
                 std::to_string(c.presolve) + " threads " + std::to_string(c.threads));
    if (lp != nullptr) {
      ASSERT_EQ(ZLVfreeprob(handle, &lp), 0);
    }
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "copy");
    ASSERT_EQ(status, 0);
    build();
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPCBREDLP, c.reduced), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, c.presolve), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, c.threads), 0);
    Seen seen;
    seen.kind = c.kind;
    ASSERT_EQ(ZLVsetlazyconstraintcallbackfunc(handle, c.kind == 'l' ? lazy_cb : nullptr, &seen), 0);
    ASSERT_EQ(ZLVsetincumbentcallbackfunc(handle, c.kind != 'l' ? incumbent_cb : nullptr, &seen), 0);
    ASSERT_EQ(ZLVsetbranchcallbackfunc(handle, c.kind == 'b' ? branch_cb : nullptr, &seen), 0);
    errors.clear();
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101) << errors;
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    EXPECT_NEAR(z, enumerated_optimum(true), 1e-6);
    std::vector<double> x(kN);
    ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, kN - 1), 0);
    EXPECT_LE(x[1] + x[2], 4 + 1e-6);
    EXPECT_NEAR(x[0], std::min(x[1], x[2]), 1e-6);
    EXPECT_EQ(seen.faults, 0) << seen.first;
    EXPECT_GT(seen.calls, 0);
    if (c.kind == 'l') {
      EXPECT_GT(seen.rows, 0);
    }
    if (c.kind == 'i') {
      EXPECT_GT(seen.rejected, 0);
    }
    if (c.kind == 'b') {
      EXPECT_GT(seen.branched, 0);
    }
    EXPECT_EQ(ZLVgetnumcols(handle, lp), kN);
  }
  ASSERT_EQ(ZLVsetlazyconstraintcallbackfunc(handle, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVsetincumbentcallbackfunc(handle, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVsetbranchcallbackfunc(handle, nullptr, nullptr), 0);
  // Without the hidden row the model's own optimum is lower.
  EXPECT_LT(enumerated_optimum(false), enumerated_optimum(true) - 0.5);
}

}  // namespace
