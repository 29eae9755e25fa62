// Bound queries of legacy and generic callbacks in the model's columns on
// MIPLIB 3 models whose presolve removes columns (fixes, substitutes,
// aggregates them) and adds working columns of its own: every node's bounds
// lie within the global bounds, those within the model's, and the node's
// point within its bounds; bounds a branch callback places on a removed
// column reach the children's bound queries.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/callback.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"

namespace {

// One record per solve, passed to the callback as its handle. read() fills n and the model's
// bounds before the optimize, the callback only adds counts, and the test judges them after the
// solve has returned.
struct Seen {
  int n = 0, calls = 0, faults = 0;
  std::vector<double> lb, ub;  // the model's bounds
  std::string first;
  // The old count is tested, so only the first fault leaves its text; later ones just raise the
  // number.
  void fault(const std::string &what) {
    if (faults++ == 0) first = what;
  }
};

std::string at(int j, double v, double lo, double hi) {
  return " column " + std::to_string(j) + ": " + std::to_string(v) + " in [" + std::to_string(lo) + ", " +
         std::to_string(hi) + "]";
}

// inner within [outer_lb, outer_ub] column by column; a point within its
// bounds up to 1e-5.
void nested(Seen *s, const std::vector<double> &lb, const std::vector<double> &ub, const std::vector<double> &olb,
            const std::vector<double> &oub, const char *what) {
  // Stops at the first bad column, so one call adds at most one fault.
  for (int j = 0; j < s->n; ++j) {
    // The second half catches crossed bounds: an inner [2, 1] has both ends inside an outer [0, 3]
    // yet is empty. With the upper test below, a column that passes has olb <= lb <= ub <= oub, up
    // to 1e-9.
    if (lb[size_t(j)] < olb[size_t(j)] - 1e-9 || lb[size_t(j)] > ub[size_t(j)] + 1e-9)
      return s->fault(std::string(what) + " lower" + at(j, lb[size_t(j)], olb[size_t(j)], ub[size_t(j)]));
    if (ub[size_t(j)] > oub[size_t(j)] + 1e-9)
      return s->fault(std::string(what) + " upper" + at(j, ub[size_t(j)], lb[size_t(j)], oub[size_t(j)]));
  }
}
// The point comes from a numerical LP solve, so it gets a wider allowance than the bounds do: with
// an upper bound of 1, 1.000005 passes and 1.00002 is a fault.
void inside(Seen *s, const std::vector<double> &x, const std::vector<double> &lb, const std::vector<double> &ub,
            const char *what) {
  for (int j = 0; j < s->n; ++j)
    if (x[size_t(j)] < lb[size_t(j)] - 1e-5 || x[size_t(j)] > ub[size_t(j)] + 1e-5)
      return s->fault(std::string(what) + " point" + at(j, x[size_t(j)], lb[size_t(j)], ub[size_t(j)]));
}

int legacy_cut(ZLVCENVptr env, void *cbdata, int where, void *h, int *action) {
  *action = 0;
  auto *s = static_cast<Seen *>(h);
  ++s->calls;
  const int n = s->n;
  const size_t m = size_t(n);
  std::vector<double> x(m), lb(m), ub(m), glb(m), gub(m);
  int st = ZLVgetcallbacknodex(env, cbdata, where, x.data(), 0, n - 1);
  // Each query runs only if those before it succeeded, so st ends as the code of the first
  // failure.
  if (st == 0) st = ZLVgetcallbacknodelb(env, cbdata, where, lb.data(), 0, n - 1);
  if (st == 0) st = ZLVgetcallbacknodeub(env, cbdata, where, ub.data(), 0, n - 1);
  if (st == 0) st = ZLVgetcallbackgloballb(env, cbdata, where, glb.data(), 0, n - 1);
  if (st == 0) st = ZLVgetcallbackglobalub(env, cbdata, where, gub.data(), 0, n - 1);
  // The comma records the fault and then returns 0. The comparisons are skipped, since some of the
  // arrays were never filled.
  if (st != 0) return s->fault("legacy query " + std::to_string(st)), 0;
  nested(s, glb, gub, s->lb, s->ub, "legacy global");
  nested(s, lb, ub, glb, gub, "legacy node");
  inside(s, x, lb, ub, "legacy node");
  return 0;
}

// Same checks as legacy_cut through the context queries. The relaxation point belongs to the
// relaxation context, the only one the test registers this for, so the context id needs no look.
int generic(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG, void *h) {
  auto *s = static_cast<Seen *>(h);
  ++s->calls;
  const int n = s->n;
  const size_t m = size_t(n);
  std::vector<double> x(m), lb(m), ub(m), glb(m), gub(m);
  double obj = 0;
  int st = ZLVcallbackgetrelaxationpoint(ctx, x.data(), 0, n - 1, &obj);
  if (st == 0) st = ZLVcallbackgetlocallb(ctx, lb.data(), 0, n - 1);
  if (st == 0) st = ZLVcallbackgetlocalub(ctx, ub.data(), 0, n - 1);
  if (st == 0) st = ZLVcallbackgetgloballb(ctx, glb.data(), 0, n - 1);
  if (st == 0) st = ZLVcallbackgetglobalub(ctx, gub.data(), 0, n - 1);
  if (st != 0) return s->fault("generic query " + std::to_string(st)), 0;
  nested(s, glb, gub, s->lb, s->ub, "generic global");
  nested(s, lb, ub, glb, gub, "generic local");
  inside(s, x, lb, ub, "generic local");
  return 0;
}

class PresolvedBounds : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    // The callbacks update plain ints and strings without a lock, and split_branch treats its
    // first call as the root; both rely on a single thread.
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1), 0);
    // Legacy queries then answer in the model's columns, which is what arrays of length n and
    // indices 0 to n - 1 need.
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIPCBREDLP, 0), 0);
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  // Can be called repeatedly in one test: the previous problem is freed before lp is overwritten.
  // The bounds are taken before any solve, so they are the model's own.
  void read(const std::string &name, Seen *s) {
    int st = 0;
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    lp = ZLVcreateprob(env, &st, name.c_str());
    ASSERT_EQ(st, 0);
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/" + name + ".mps.gz").c_str(), nullptr), 0);
    s->n = ZLVgetnumcols(env, lp);
    s->lb.resize(size_t(s->n));
    s->ub.resize(size_t(s->n));
    ASSERT_EQ(ZLVgetlb(env, lp, s->lb.data(), 0, s->n - 1), 0);
    ASSERT_EQ(ZLVgetub(env, lp, s->ub.data(), 0, s->n - 1), 0);
  }
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
};

// The presolve of these models adds working columns beyond the model's;
// the legacy bound queries once wrote the removed columns' values past an
// array sized by the model's columns.
TEST_F(PresolvedBounds, NodeAndGlobalBoundsOfEveryColumnNest) {
  for (const char *name : {"p0033", "lseu", "flugpl"}) {
    for (int kind = 0; kind < 2; ++kind) {
      SCOPED_TRACE(std::string(name) + (kind == 0 ? " legacy" : " generic"));
      Seen s;
      read(name, &s);
      ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_NODELIM, 100), 0);
      // Both setters run in each round, one with a null function, so exactly one kind of callback
      // is active.
      ASSERT_EQ(ZLVsetusercutcallbackfunc(env, kind == 0 ? legacy_cut : nullptr, &s), 0);
      ASSERT_EQ(ZLVcallbacksetfunc(env, lp, kind == 1 ? ZLVCB_CTX_RELAXATION : 0, kind == 1 ? generic : nullptr, &s),
                0);
      ASSERT_EQ(ZLVmipopt(env, lp), 0);
      // Without a call there would be no faults either, and the next check would pass having
      // tested nothing.
      EXPECT_GT(s.calls, 0);
      EXPECT_EQ(s.faults, 0) << s.first;
      // The environment outlives this round but s does not, so the handle must be dropped here.
      ASSERT_EQ(ZLVsetusercutcallbackfunc(env, nullptr, nullptr), 0);
    }
  }
}

// A branch callback splits the root on a column presolve substituted out;
// the children's rows hold the split, and their bound queries show it. The
// column is one that the presolve repeated after the root takes out.
struct Split {
  // col stays -1 until a column is chosen and lo is the value split at; down and up count later
  // calls that find the node on either side.
  int n = 0, col = -1, calls = 0, down = 0, up = 0, wrong = 0;
  double lo = 0;
  std::string first;
};

// The first call picks a column and creates both children; every later call only checks bounds and
// leaves the branching to the solver.
int split_branch(ZLVCENVptr cenv, void *cbdata, int where, void *h, int, int, int, int, const int *, const int *,
                 const char *, const double *, const double *est, int *action) {
  *action = 0;
  auto *s = static_cast<Split *>(h);
  ++s->calls;
  const int n = s->n;
  const size_t m = size_t(n);
  std::vector<double> x(m), lb(m), ub(m);
  int st = ZLVgetcallbacknodex(cenv, cbdata, where, x.data(), 0, n - 1);
  if (st == 0) st = ZLVgetcallbacknodelb(cenv, cbdata, where, lb.data(), 0, n - 1);
  if (st == 0) st = ZLVgetcallbacknodeub(cenv, cbdata, where, ub.data(), 0, n - 1);
  if (st != 0) return ++s->wrong, 0;
  if (s->calls == 1) {
    // A removed integer column without a fixed value.
    auto *run = static_cast<MipRunContext *>(cbdata);
    ZLVENV *env = api_inner_env(const_cast<ZLVENVptr>(cenv));
    const int32_t *crush = nullptr;
    if (preadv_crush_map(env, run->original, &crush) != 0 || crush == nullptr) return ++s->wrong, 0;
    // Sized for whichever is larger, since presolve may hold more columns than the model. An entry
    // still near 1e75 after the call means the column has no fixed value.
    std::vector<double> fixed(size_t(std::max(run->original->presolve->ncols, n)), 1e75);
    if (preadv_fixed_values(env, run->original, fixed.data()) != 0) return ++s->wrong, 0;
    for (int j = 0; j < n && s->col < 0; ++j) {
      char t = 'C';
      ZLVgetctype(cenv, run->original, &t, j, j);
      // A width of at least 1 keeps both children non-empty: bounds [0, 1] split into [0, 0] and
      // [1, 1]. The type starts as 'C', so a column whose type is not delivered is passed over.
      if (crush[j] < 0 && fixed[size_t(j)] >= 5e74 && t != 'C' && ub[size_t(j)] - lb[size_t(j)] >= 1) s->col = j;
    }
    // No later call searches again, so col stays -1 and the test reports it.
    if (s->col < 0) return 0;
    const int j = s->col;
    s->lo = lb[size_t(j)];
    const double down = s->lo, up = s->lo + 1;
    ZLVCNT seq = -1;
    // The children are x <= lo and x >= lo + 1, which lose no integer value.
    st = ZLVbranchcallbackbranchbds(cenv, cbdata, where, 1, &j, "U", &down, est[0], nullptr, &seq);
    if (st == 0) st = ZLVbranchcallbackbranchbds(cenv, cbdata, where, 1, &j, "L", &up, est[0], nullptr, &seq);
    if (st != 0) return ++s->wrong, 0;
    *action = 2;
    return 0;
  }
  if (s->col < 0) return 0;
  const size_t j = size_t(s->col);
  // Every later node descends from one of the two children. With lo = 0, bounds still at [0, 1]
  // match neither side and count as wrong.
  if (ub[j] <= s->lo + 1e-9) {
    ++s->down;
  } else if (lb[j] >= s->lo + 1 - 1e-9) {
    ++s->up;
  } else if (s->wrong++ == 0) {
    s->first = at(s->col, x[j], lb[j], ub[j]);
  }
  if (x[j] < lb[j] - 1e-5 || x[j] > ub[j] + 1e-5) ++s->wrong;
  return 0;
}

TEST_F(PresolvedBounds, BranchOnARemovedColumnBoundsTheChildren) {
  Split s;
  Seen model;
  read("lseu", &model);
  s.n = model.n;
  // The search must finish within this limit, as status 101 and the known optimum are expected
  // below.
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_NODELIM, 200), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_REPEATPRESOLVE, 3), 0);
  ASSERT_EQ(ZLVsetbranchcallbackfunc(env, split_branch, &s), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  ASSERT_GE(s.col, 0) << "presolve substituted no integer column of lseu";
  EXPECT_GT(s.down, 0);
  EXPECT_GT(s.up, 0);
  EXPECT_EQ(s.wrong, 0) << s.first;
  EXPECT_EQ(ZLVgetstat(env, lp), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  // The forced split must not cost the optimum. The allowance is relative: 0.001 for an objective
  // of 1000.
  EXPECT_NEAR(z, zelvo_test::known_optimum("miplib3", "lseu"), 1e-6 * std::fabs(z));
}

}  // namespace
