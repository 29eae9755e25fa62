// Callbacks of every kind on a MIP that the optimiser presolves: the search
// runs on the presolved problem (two fixed columns removed, the others
// renumbered), yet every point, bound and row the callbacks exchange is in
// the model's space, at one thread and at four.
#include <climits>
#include <cmath>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "mip/miptest.h"
#include "support/support.h"
#include "zelvo/env/callback.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/model/load.h"

namespace {

constexpr int kN = 40, kM = 3;
constexpr int kOne = 7, kZero = 19;  // fixed at 1 and at 0 by their bounds
// The side row: x7 plus ten free columns at most 4. The candidate and lazy
// callbacks enforce it; it holds the fixed x7, so its crushed form has a
// constant.
const std::vector<int> kSide = {0, 1, 2, 3, 4, 5, 6, kOne, 8, 9, 10};
// With x7 fixed at 1 the row leaves room for three of the ten free columns. Its crushed form over
// those ten therefore has right-hand side 4 - 1 = 3.
constexpr double kSideRhs = 4;

// Integral and between 10 and 59, so no entry of a row is zero or negative. weight(0, 7) is 10 +
// 259 % 50 = 19.
double weight(int i, int j) { return 10 + (37 * j + 17 * i * j + 11 * i) % 50; }
// The floored mean of the column's weights plus a spread of 0 to 16. For column 7 the weights 19,
// 49 and 29 give floor(97 / 3) = 32, and 91 % 17 = 6 makes it 38.
double value(int j) {
  double s = 0;
  for (int i = 0; i < kM; ++i) s += weight(i, j);
  return std::floor(s / 3) + (13 * j) % 17;
}
// Two fifths of the row's total weight, rounded down: the columns cannot all be 1 together, so the
// rows bind.
double capacity(int i) {
  double s = 0;
  for (int j = 0; j < kN; ++j) s += weight(i, j);
  return std::floor(0.4 * s);
}

// The values index kKindNames, so both lists must keep the same order.
enum Kind { kCandidate, kRelaxation, kBranching, kLegacyBranch, kLegacyCut, kIncumbent, kLazy, kHeuristic };
const char *const kKindNames[] = {"Candidate", "Relaxation", "Branching", "LegacyBranch",
                                  "LegacyCut", "Incumbent",  "Lazy",      "Heuristic"};
// For these kinds the model is loaded without the side row and the callback alone supplies it; the
// expected optimum comes from a model that holds the row.
bool enforces_side_row(Kind k) { return k == kCandidate || k == kLazy; }

// What the callbacks saw; the first fault is kept.
struct Seen {
  // generic and count_calls hold this for their whole call. The methods below take no lock
  // themselves, because std::mutex is not recursive.
  std::mutex lock;
  int calls = 0, actions = 0, faults = 0;
  // Stays at INT_MAX when no callback saw a problem, which then fails the test's comparison with
  // kN.
  int search_cols = INT_MAX;  // fewest columns of the problem searched
  std::string first;
  void fault(const std::string &what) {
    if (faults++ == 0) first = what;
  }
  void searched(int cols) { search_cols = std::min(search_cols, cols); }
};

// Includes the fixed x7, so a correct point of the model has an activity of at least 1.
double side_activity(const std::vector<double> &x) {
  double s = 0;
  for (int j : kSide) s += x[size_t(j)];
  return s;
}

// A point of the model's space: the fixed columns at their values, every
// column within [0, 1]; an integral one also satisfies the rows.
void check_point(Seen *s, const std::vector<double> &x, bool integral, const char *what) {
  if (std::fabs(x[kOne] - 1) > 1e-6 || std::fabs(x[kZero]) > 1e-6)
    return s->fault(std::string(what) + ": fixed columns at " + std::to_string(x[kOne]) + ", " +
                    std::to_string(x[kZero]));
  for (int j = 0; j < kN; ++j)
    if (x[size_t(j)] < -1e-6 || x[size_t(j)] > 1 + 1e-6) return s->fault(std::string(what) + ": out of bounds");
  // A fractional point is held only to the fixed values and the bounds; its row activities are not
  // examined.
  if (!integral) return;
  for (int j = 0; j < kN; ++j)
    if (std::fabs(x[size_t(j)] - std::round(x[size_t(j)])) > 1e-6) return s->fault(std::string(what) + ": fractional");
  for (int i = 0; i < kM; ++i) {
    double a = 0;
    for (int j = 0; j < kN; ++j) a += weight(i, j) * x[size_t(j)];
    if (a > capacity(i) + 1e-6) return s->fault(std::string(what) + ": violates a row");
  }
}

// Compares without a tolerance, unlike check_point: the model's bounds are the exact numbers 0 and
// 1, and a node's bounds must lie within them.
void check_bounds(Seen *s, const std::vector<double> &lb, const std::vector<double> &ub, const char *what) {
  if (lb[kOne] != 1 || ub[kOne] != 1 || lb[kZero] != 0 || ub[kZero] != 0)
    return s->fault(std::string(what) + ": bounds of the fixed columns");
  for (int j = 0; j < kN; ++j)
    if (lb[size_t(j)] < 0 || ub[size_t(j)] > 1 || lb[size_t(j)] > ub[size_t(j)])
      return s->fault(std::string(what) + ": bounds out of [0, 1]");
}

// The most fractional free column of x, or -1.
int most_fractional(const std::vector<double> &x) {
  int pick = -1;
  // Starting at the tolerance instead of 0 skips columns that are integral up to rounding. The
  // distance to the nearest integer decides: 0.3, 0.5 and 0.9 score 0.3, 0.5 and 0.1, so the
  // second is picked. Ties keep the lowest index.
  double best = 1e-6;
  for (int j = 0; j < kN; ++j) {
    const double f = x[size_t(j)] - std::floor(x[size_t(j)]);
    if (std::min(f, 1 - f) > best) best = std::min(f, 1 - f), pick = j;
  }
  return pick;
}

// The model's first row: a valid cut that names both fixed columns.
struct Row {
  std::vector<int> ind;
  std::vector<double> val;
  double rhs = 0;
};
// The model already holds this row, so adding it as a cut removes no solution. Once the fixed
// columns are substituted, x7 moves its weight 19 to the right-hand side and the entry of x19
// contributes nothing.
Row first_row() {
  Row r;
  for (int j = 0; j < kN; ++j) r.ind.push_back(j), r.val.push_back(weight(0, j));
  r.rhs = capacity(0);
  return r;
}

// ---- Generic callback ----------------------------------------------------------

int generic(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *h) {
  auto *s = static_cast<Seen *>(h);
  std::lock_guard<std::mutex> hold(s->lock);
  ++s->calls;
  // The callback functions speak of the model's columns, so the size of the problem really
  // searched is read from the solver's own context structure.
  const ZLVLP *search = reinterpret_cast<CallbackContext *>(ctx)->search_problem;
  if (search != nullptr && search->lpdata != nullptr) s->searched(search->lpdata->cols);
  std::vector<double> x(kN), lb(kN), ub(kN);
  double obj = 0;
  if (id == ZLVCB_CTX_CANDIDATE) {
    int st = ZLVcallbackgetcandidatepoint(ctx, x.data(), 0, kN - 1, &obj);
    if (st != 0) return s->fault("candidate point " + std::to_string(st)), 0;
    check_point(s, x, true, "candidate");
    double z = 0;
    for (int j = 0; j < kN; ++j) z += value(j) * x[size_t(j)];
    // The tolerance grows with the value: near 500 it is about 5e-4. A search that lost the
    // constant of the fixed columns would be off by value(7) = 38 and be caught.
    if (std::fabs(z - obj) > 1e-6 * (1 + std::fabs(z))) s->fault("candidate objective");
    // A candidate that keeps the side row is left alone and does not count as an action.
    if (side_activity(x) <= kSideRhs + 1e-6) return 0;
    const std::vector<double> ones(kSide.size(), 1.0);
    const ZLVNNZ beg = 0;
    const char sense = 'L';
    // Hands over the side row in the model's indices, x7 among them, as the reason for the
    // rejection.
    st = ZLVcallbackrejectcandidate(ctx, 1, ZLVNNZ(kSide.size()), &kSideRhs, &sense, &beg, kSide.data(), ones.data());
    if (st != 0) s->fault("reject " + std::to_string(st));
    ++s->actions;
    return 0;
  }
  // The relaxation and branching contexts both start from the node's relaxation point.
  int st = ZLVcallbackgetrelaxationpoint(ctx, x.data(), 0, kN - 1, &obj);
  if (st != 0) return s->fault("relaxation point " + std::to_string(st)), 0;
  check_point(s, x, false, "relaxation");
  if (id == ZLVCB_CTX_RELAXATION) {
    std::vector<double> glb(kN), gub(kN);
    // The four queries stop at the first that fails, and st keeps its code for the message.
    if ((st = ZLVcallbackgetlocallb(ctx, lb.data(), 0, kN - 1)) != 0 ||
        (st = ZLVcallbackgetlocalub(ctx, ub.data(), 0, kN - 1)) != 0 ||
        (st = ZLVcallbackgetgloballb(ctx, glb.data(), 0, kN - 1)) != 0 ||
        (st = ZLVcallbackgetglobalub(ctx, gub.data(), 0, kN - 1)) != 0)
      return s->fault("bounds " + std::to_string(st)), 0;
    check_bounds(s, lb, ub, "local");
    check_bounds(s, glb, gub, "global");
    // The point and the local bounds come from separate queries; a mapping that differed between
    // them would put some column outside its interval.
    for (int j = 0; j < kN; ++j)
      if (x[size_t(j)] < lb[size_t(j)] - 1e-6 || x[size_t(j)] > ub[size_t(j)] + 1e-6) s->fault("point off its node");
    // One cut is enough to test the mapping. The checks above stay ahead of this return so that
    // later calls are still examined.
    if (s->actions > 0) return 0;
    const Row r = first_row();
    const ZLVNNZ beg = 0;
    const char sense = 'L';
    const int purge = 0, local = 0;
    st = ZLVcallbackaddusercuts(ctx, 1, ZLVNNZ(r.ind.size()), &r.rhs, &sense, &beg, r.ind.data(), r.val.data(), &purge,
                                &local);
    if (st != 0) s->fault("user cut " + std::to_string(st));
    ++s->actions;
    return 0;
  }
  // Branching: two children on the most fractional column, by its index in
  // the model.
  const int j = most_fractional(x);
  // No child is made when the point is integral within the tolerance.
  if (j < 0) return 0;
  // For a column at 0.4 these are 0 and 1: the children get upper bound 0 and lower bound 1, which
  // excludes the fractional point and keeps both integral values.
  const double lo = std::floor(x[size_t(j)]), hi = std::ceil(x[size_t(j)]);
  const char U = 'U', L = 'L';
  ZLVCNT down = -1, up = -1;
  st = ZLVcallbackmakebranch(ctx, 1, &j, &U, &lo, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, obj, &down);
  // The second child is tried only if the first was made, so st holds the first error.
  if (st == 0)
    st = ZLVcallbackmakebranch(ctx, 1, &j, &L, &hi, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, obj, &up);
  if (st != 0) s->fault("branch " + std::to_string(st));
  ++s->actions;
  return 0;
}

// ---- Legacy callbacks (model space: ZLV_PARAM_MIPCBREDLP 0) -------------------

Seen *opened(void *cbdata, void *h) {
  auto *s = static_cast<Seen *>(h);
  ++s->calls;
  const ZLVLP *solved = static_cast<MipRunContext *>(cbdata)->solved;
  if (solved != nullptr && solved->lpdata != nullptr) s->searched(solved->lpdata->cols);
  return s;
}

// The node's point and bounds, checked; false when a query failed.
bool node_point(ZLVCENVptr env, void *cbdata, int where, Seen *s, std::vector<double> &x) {
  std::vector<double> lb(kN), ub(kN);
  // Sizes x for the query; callers pass an empty vector.
  x.assign(kN, 0.0);
  int st = ZLVgetcallbacknodex(env, cbdata, where, x.data(), 0, kN - 1);
  // Each query runs only after the previous one succeeded, so the message below carries the first
  // error code.
  if (st == 0) st = ZLVgetcallbacknodelb(env, cbdata, where, lb.data(), 0, kN - 1);
  if (st == 0) st = ZLVgetcallbacknodeub(env, cbdata, where, ub.data(), 0, kN - 1);
  if (st != 0) {
    s->fault("node query " + std::to_string(st) + " in context " + std::to_string(where));
    return false;
  }
  check_point(s, x, false, "node");
  check_bounds(s, lb, ub, "node");
  return true;
}

int legacy_branch(ZLVCENVptr env, void *cbdata, int where, void *h, int, int, int, int entries, const int *,
                  const int *cols, const char *, const double *, const double *est, int *action) {
  *action = 0;
  std::vector<double> x;
  Seen *s = opened(cbdata, h);
  // The proposed branch names model columns, never the fixed ones.
  for (int k = 0; k < entries; ++k)
    if (cols[k] < 0 || cols[k] >= kN || cols[k] == kOne || cols[k] == kZero) s->fault("proposed column");
  if (!node_point(env, cbdata, where, s, x)) return 0;
  const int j = most_fractional(x);
  // The action is still 0 here, and no child has been created.
  if (j < 0) return 0;
  const double down = std::floor(x[size_t(j)]), up = std::ceil(x[size_t(j)]);
  ZLVCNT seq = -1;
  // Both children take the estimate of the first proposed one. The action becomes 2 only after
  // both calls succeed.
  int st = ZLVbranchcallbackbranchbds(env, cbdata, where, 1, &j, "U", &down, est[0], nullptr, &seq);
  if (st == 0) st = ZLVbranchcallbackbranchbds(env, cbdata, where, 1, &j, "L", &up, est[0], nullptr, &seq);
  if (st != 0) return s->fault("branch " + std::to_string(st)), 0;
  ++s->actions;
  *action = 2;
  return 0;
}

int legacy_cut(ZLVCENVptr env, void *cbdata, int where, void *h, int *action) {
  *action = 0;
  std::vector<double> x;
  Seen *s = opened(cbdata, h);
  // The order of the two tests matters: node_point must run on every call for its checks, while
  // the cut is added only once.
  if (!node_point(env, cbdata, where, s, x) || s->actions > 0) return 0;
  const Row r = first_row();
  const int st = ZLVcutcallbackadd(env, cbdata, where, int(r.ind.size()), r.rhs, 'L', r.ind.data(), r.val.data(), 0);
  if (st != 0) s->fault("cut " + std::to_string(st));
  ++s->actions;
  return 0;
}

int legacy_lazy(ZLVCENVptr env, void *cbdata, int where, void *h, int *action) {
  *action = 0;
  std::vector<double> x;
  Seen *s = opened(cbdata, h);
  // A point that keeps the side row, or a failed query, adds nothing. Unlike the cut callback,
  // there is no limit to one row: every violating point is answered.
  if (!node_point(env, cbdata, where, s, x) || side_activity(x) <= kSideRhs + 1e-6) return 0;
  const std::vector<double> ones(kSide.size(), 1.0);
  const int st = ZLVcutcallbackadd(env, cbdata, where, int(kSide.size()), kSideRhs, 'L', kSide.data(), ones.data(), 0);
  if (st != 0) s->fault("lazy row " + std::to_string(st));
  ++s->actions;
  return 0;
}

// Only observes: the feasible flag is left as it came and no action is counted, which is why the
// test asks no action of this kind.
int legacy_incumbent(ZLVCENVptr, void *cbdata, int, void *h, double objective, double *x, int *, int *action) {
  *action = 0;
  Seen *s = opened(cbdata, h);
  const std::vector<double> p(x, x + kN);
  check_point(s, p, true, "incumbent");
  double z = 0;
  for (int j = 0; j < kN; ++j) z += value(j) * p[size_t(j)];
  if (std::fabs(z - objective) > 1e-6 * (1 + std::fabs(z))) s->fault("incumbent objective");
  return 0;
}

// Offers the node point rounded down, which every row keeps.
int legacy_heuristic(ZLVCENVptr, void *cbdata, int, void *h, double *objective, double *x, int *checkfeas,
                     int *action) {
  *action = 0;
  Seen *s = opened(cbdata, h);
  // A copy of the node point, since x is overwritten below with the rounded one.
  std::vector<double> p(x, x + kN);
  check_point(s, p, false, "heuristic");
  double z = 0;
  for (int j = 0; j < kN; ++j) {
    // The small shift protects values just under an integer. If x7 arrived as 0.9999999995, a
    // plain floor would give 0 and break its bound; with the shift it gives 1.
    x[j] = std::floor(p[size_t(j)] + 1e-9);
    z += value(j) * x[j];
  }
  *objective = z;
  *checkfeas = 1;
  *action = 2;
  ++s->actions;
  return 0;
}

// Both TEST_P and TEST_F cases use this fixture. The TEST_F ones must not call GetParam, which has
// no value there.
class PresolvedCallbacks : public MipTest, public ::testing::WithParamInterface<std::tuple<Kind, int>> {
 protected:
  // May be called again on the same lp, replacing the model it held. A failed ASSERT leaves only
  // this helper, not the test that called it.
  void build(bool side_row) {
    std::vector<double> obj(kN), lb(kN, 0.0), ub(kN, 1.0), rhs(kM), val;
    std::vector<int> beg(kN), cnt(kN, kM), ind;
    for (int j = 0; j < kN; ++j) {
      obj[size_t(j)] = value(j);
      // The matrix is dense and stored by column, so each column starts kM entries after the last:
      // column 7 at 21.
      beg[size_t(j)] = j * kM;
      for (int i = 0; i < kM; ++i) ind.push_back(i), val.push_back(weight(i, j));
    }
    for (int i = 0; i < kM; ++i) rhs[size_t(i)] = capacity(i);
    // Equal bounds fix the two columns, which gives presolve something to remove.
    lb[kOne] = 1;
    ub[kZero] = 0;
    const std::string sense(kM, 'L');
    ASSERT_EQ(ZLVcopylp(handle, lp, kN, kM, -1, obj.data(), rhs.data(), sense.c_str(), beg.data(), cnt.data(),
                        ind.data(), val.data(), lb.data(), ub.data(), nullptr),
              0)
        << errors;
    ASSERT_EQ(ZLVcopyctype(handle, lp, std::string(kN, 'B').c_str()), 0) << errors;
    if (side_row) {
      const std::vector<double> ones(kSide.size(), 1.0);
      const int b = 0;
      const char L = 'L';
      ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, int(kSide.size()), &kSideRhs, &L, &b, kSide.data(), ones.data(), nullptr,
                           nullptr),
                0);
    }
    // With both gap tolerances at zero the search may not stop at a slightly worse point, which
    // the 1e-6 comparison of optima would report as a fault.
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPGAP, 0), 0);
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPAGAP, 0), 0);
  }
  // The optimum of the model (with the side row when asked), found without
  // callbacks or presolve.
  double reference(bool side_row) {
    build(side_row);
    EXPECT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
    EXPECT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    double z = 0;
    EXPECT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    // The parameter belongs to the environment and outlives this solve; left at 0, the run under
    // test would search the full model.
    EXPECT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 1), 0);
    return z;
  }
  // The generic kinds are registered on the problem, the legacy ones on the environment, so this
  // comes after build. The solver keeps the pointer s, which must live through the solve.
  void attach(Kind k, Seen *s) {
    int st = 0;
    switch (k) {
      case kCandidate: st = ZLVcallbacksetfunc(handle, lp, ZLVCB_CTX_CANDIDATE, generic, s); break;
      case kRelaxation: st = ZLVcallbacksetfunc(handle, lp, ZLVCB_CTX_RELAXATION, generic, s); break;
      case kBranching: st = ZLVcallbacksetfunc(handle, lp, ZLVCB_CTX_BRANCHING, generic, s); break;
      case kLegacyBranch: st = ZLVsetbranchcallbackfunc(handle, legacy_branch, s); break;
      case kLegacyCut: st = ZLVsetusercutcallbackfunc(handle, legacy_cut, s); break;
      case kIncumbent: st = ZLVsetincumbentcallbackfunc(handle, legacy_incumbent, s); break;
      case kLazy: st = ZLVsetlazyconstraintcallbackfunc(handle, legacy_lazy, s); break;
      case kHeuristic: st = ZLVsetheuristiccallbackfunc(handle, legacy_heuristic, s); break;
    }
    ASSERT_EQ(st, 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPCBREDLP, 0), 0);
  }
};

TEST_P(PresolvedCallbacks, OptimumRightAndDataInTheModelsSpace) {
  const auto [kind, threads] = GetParam();
  // Runs before attach, so no callback takes part in the reference solve.
  const double expected = reference(enforces_side_row(kind));
  // Always without the side row: for the kinds that enforce it, only the callback can bring the
  // optimum down to the expected value.
  build(false);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, threads), 0);
  Seen seen;
  attach(kind, &seen);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors << seen.first;
  ASSERT_EQ(ZLVgetstat(handle, lp), 101) << errors << seen.first;
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NEAR(z, expected, 1e-6);
  std::vector<double> x(kN);
  ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, kN - 1), 0);
  // Records into seen as well, so it must precede the check of the fault count.
  check_point(&seen, x, true, "solution");
  if (enforces_side_row(kind)) {
    EXPECT_LE(side_activity(x), kSideRhs + 1e-6);
  }
  EXPECT_EQ(seen.faults, 0) << seen.first;
  EXPECT_GT(seen.calls, 0);
  // The search ran on the presolved problem.
  EXPECT_LT(seen.search_cols, kN);
  if (kind != kIncumbent) {
    EXPECT_GT(seen.actions, 0);
  }
}

// A heuristic callback's solution of the model's space, checked by the
// search, becomes the incumbent in that space: the search stops at its
// root without other heuristics, so no other point can take its place.
struct Offer {
  std::vector<double> x;
  double objective = 0;
  int calls = 0;
};

// Ignores the node's point and offers the stored one on every call.
int offer_optimum(ZLVCENVptr, void *, int, void *h, double *objective, double *x, int *checkfeas, int *action) {
  auto *o = static_cast<Offer *>(h);
  ++o->calls;
  for (int j = 0; j < kN; ++j) x[j] = o->x[size_t(j)];
  *objective = o->objective;
  *checkfeas = 1;
  *action = 2;
  return 0;
}

TEST_F(PresolvedCallbacks, HeuristicSolutionOfTheModelsSpaceIsTheIncumbent) {
  Offer offer;
  offer.objective = reference(false);
  offer.x.assign(kN, 0.0);
  // Read before build, which replaces the solved model.
  ASSERT_EQ(ZLVgetx(handle, lp, offer.x.data(), 0, kN - 1), 0);
  build(false);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 0), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPCBREDLP, 0), 0);
  ASSERT_EQ(ZLVsetheuristiccallbackfunc(handle, offer_optimum, &offer), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_GT(offer.calls, 0);
  double z = 0;
  // The final status is not asserted, since the node limit may end the run; it is only printed if
  // there is no objective.
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0) << ZLVgetstat(handle, lp);
  EXPECT_NEAR(z, offer.objective, 1e-6);
  std::vector<double> x(kN);
  ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, kN - 1), 0);
  // The objective alone would not do: a point with its columns permuted wrongly could still report
  // the right value.
  for (int j = 0; j < kN; ++j) EXPECT_NEAR(x[size_t(j)], offer.x[size_t(j)], 1e-6) << j;
}

int count_calls(ZLVCALLBACKCONTEXTptr, ZLVLONG, void *h) {
  auto *s = static_cast<Seen *>(h);
  std::lock_guard<std::mutex> hold(s->lock);
  ++s->calls;
  return 0;
}

// The parallel root's workers search copies with a registration of their
// own: the user's keeps every context it was given, with presolve off and
// on.
TEST_F(PresolvedCallbacks, RegistrationKeepsItsContextsBesideRootWorkers) {
  const ZLVLONG mask = ZLVCB_CTX_THREAD_UP | ZLVCB_CTX_THREAD_DOWN | ZLVCB_CTX_LOCAL_PROGRESS |
                       ZLVCB_CTX_GLOBAL_PROGRESS;
  for (int preind : {0, 1}) {
    SCOPED_TRACE(preind);
    build(false);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, preind), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 4), 0);
    Seen seen;
    // Registered anew in each round, because the user handle must point to this round's seen.
    ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, mask, count_calls, &seen), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    EXPECT_GT(seen.calls, 0);
    ZLVLONG after = 0;
    ZLVcallbackfunction f = nullptr;
    void *h = nullptr;
    // Mask, function and handle are all compared: a worker's registration written over the user's
    // would change at least one.
    ASSERT_EQ(ZLVcallbackgetfunc(handle, lp, &after, &f, &h), 0);
    EXPECT_EQ(after, mask);
    EXPECT_EQ(f, &count_calls);
    EXPECT_EQ(h, &seen);
  }
}

// Local progress over a presolved problem at four threads: the master's
// search and the parallel root's copies all call it, and every call reads
// the incumbent and the global bounds in the model's columns.
struct Progress {
  std::mutex lock;
  // Addresses of the problems, used only to count distinct ones and never followed.
  std::set<const void *> searched;
  int calls = 0, incumbents = 0, faults = 0;
  std::string first;
};

int local_progress(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG, void *h) {
  auto *p = static_cast<Progress *>(h);
  std::lock_guard<std::mutex> hold(p->lock);
  ++p->calls;
  p->searched.insert(reinterpret_cast<CallbackContext *>(ctx)->search_problem);
  std::vector<double> x(kN), lb(kN), ub(kN);
  double obj = 0;
  // A fresh Seen for each call lets the shared checks be reused; its outcome is merged into p at
  // the end.
  Seen s;
  if (ZLVcallbackgetgloballb(ctx, lb.data(), 0, kN - 1) != 0 || ZLVcallbackgetglobalub(ctx, ub.data(), 0, kN - 1) != 0)
    s.fault("global bounds");
  else
    check_bounds(&s, lb, ub, "global");
  const int st = ZLVcallbackgetincumbent(ctx, x.data(), 0, kN - 1, &obj);
  if (st == 0) {
    ++p->incumbents;
    check_point(&s, x, true, "incumbent");
  } else if (st != 1217) {
    s.fault("incumbent " + std::to_string(st));
  }
  // Counts at most one fault per call, and keeps the message of the first faulty call.
  if (s.faults > 0 && p->faults++ == 0) p->first = s.first;
  return 0;
}

TEST_F(PresolvedCallbacks, LocalProgressOfTheRootWorkersInTheModelsSpace) {
  build(false);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 4), 0);
  Progress seen;
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, ZLVCB_CTX_LOCAL_PROGRESS, local_progress, &seen), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  EXPECT_EQ(seen.faults, 0) << seen.first;
  EXPECT_GT(seen.incumbents, 0);
  // The master's problem and a worker's copy at least.
  EXPECT_GE(seen.searched.size(), 2u);
}

// The model's bounds, against which lseu's relaxation callback checks what
// it reads.
struct Bounds {
  std::mutex lock;
  std::vector<double> lb, ub;
  int calls = 0, faults = 0;
};

int within_model(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG, void *h) {
  auto *b = static_cast<Bounds *>(h);
  std::lock_guard<std::mutex> hold(b->lock);
  ++b->calls;
  // The vectors must be filled before the callback is registered, since their length sets the
  // range of every query.
  const int n = int(b->lb.size());
  const size_t sn = static_cast<size_t>(n);
  std::vector<double> x(sn), lo(sn), hi(sn);
  double obj = 0;
  if (ZLVcallbackgetrelaxationpoint(ctx, x.data(), 0, n - 1, &obj) != 0 ||
      ZLVcallbackgetlocallb(ctx, lo.data(), 0, n - 1) != 0 || ZLVcallbackgetlocalub(ctx, hi.data(), 0, n - 1) != 0) {
    ++b->faults;
    return 0;
  }
  for (int j = 0; j < n; ++j) {
    const size_t k = size_t(j);
    // The node's bounds may only tighten the model's, and the point must lie between them. If
    // branching lowered a 0/1 column's upper bound to 0, a value of 1 there is a fault.
    if (lo[k] < b->lb[k] - 1e-9 || hi[k] > b->ub[k] + 1e-9 || lo[k] > hi[k] + 1e-9 || x[k] < lo[k] - 1e-6 ||
        x[k] > hi[k] + 1e-6)
      ++b->faults;
  }
  return 0;
}

// lseu presolved again after the root (repeated presolve 3, whatever the
// root's incumbents fixed): the callback then reads through the composed
// presolve, still in the model's columns.
TEST_F(PresolvedCallbacks, RelaxationAcrossARepeatedPresolve) {
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("miplib3/lseu.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 2), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_REPEATPRESOLVE, 3), 0);
  const int n = ZLVgetnumcols(handle, lp);
  Bounds b;
  b.lb.resize(size_t(n));
  b.ub.resize(size_t(n));
  // Taken from the model before the solve, as the yardstick for every call.
  ASSERT_EQ(ZLVgetlb(handle, lp, b.lb.data(), 0, n - 1), 0);
  ASSERT_EQ(ZLVgetub(handle, lp, b.ub.data(), 0, n - 1), 0);
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, ZLVCB_CTX_RELAXATION, within_model, &b), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NEAR(z, zelvo_test::known_optimum("miplib3", "lseu"), 1e-6);
  // Proves that the second presolve took place; without it the test could pass on a single one.
  EXPECT_NE(results.find("Repeating presolve."), std::string::npos) << results;
  EXPECT_GT(b.calls, 0);
  EXPECT_EQ(b.faults, 0);
}

// Eight kinds at two thread counts make sixteen tests.
INSTANTIATE_TEST_SUITE_P(Kinds, PresolvedCallbacks,
                         ::testing::Combine(::testing::Values(kCandidate, kRelaxation, kBranching, kLegacyBranch,
                                                              kLegacyCut, kIncumbent, kLazy, kHeuristic),
                                            ::testing::Values(1, 4)),
                         [](const ::testing::TestParamInfo<std::tuple<Kind, int>> &i) {
                           // Gives names such as Lazy_4threads. They must be unique and hold only
                           // letters, digits and underscores.
                           return std::string(kKindNames[std::get<0>(i.param)]) + "_" +
                                  std::to_string(std::get<1>(i.param)) + "threads";
                         });

}  // namespace
