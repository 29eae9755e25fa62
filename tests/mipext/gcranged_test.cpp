// The MIP optimiser on models with a general constraint and a ranged row:
// the search runs on the linearised working copy (presolved or not), and
// x, slacks, objective and bound are reported on the model's columns and
// rows only.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "gcfixture.h"
#include "support/failalloc.h"
#include "zelvo/env/callback.h"

namespace {

// Columns x0..x4 ('I' but x3 'B'), x5..x9 continuous and fixed at 0.
// Rows: 2 <= x1 + x2 + x4 <= 4 (ranged) and x0 + x4 <= 5.
struct Case {
  const char *name;
  char gc;          // 'M' x0 = max(x1, x2), 'm' min, 'A' x0 = |x1|, 'P' x0 = pwl(x1), 'I' x3 = 1 -> x1 + x4 <= 1
  double lb1;       // x1's lower bound (-3 for abs)
  std::vector<double> obj;  // x0..x4
};

const Case kCases[] = {
    {"max", 'M', 0, {2, -1, 1, -3, 1.5}},
    {"min", 'm', 0, {-2, 1, 0.5, 0, -1}},
    {"abs", 'A', -3, {3, 1, -1, 0, 0.5}},
    {"pwl", 'P', 0, {-1, 1.5, 0.5, 0, 1}},
    {"indicator", 'I', 0, {0.5, -2, 1, -4, -1}},
};

constexpr double kUb[5] = {6, 3, 3, 1, 3};

bool near(double a, double b) { return std::fabs(a - b) <= 1e-6; }

double pwl(double u) {
  // Through (0, 0), (1, 3), (2, 1), (3, 4).
  static const double ys[4] = {0, 3, 1, 4};
  const int k = int(std::floor(u));
  if (k >= 3) return ys[3];
  return ys[k] + (u - k) * (ys[k + 1] - ys[k]);
}

bool holds(const Case &c, const double *x) {
  for (int j = 0; j < 5; ++j) {
    if (!near(x[j], std::round(x[j]))) return false;
    if (x[j] < (j == 1 ? c.lb1 : 0) - 1e-6 || x[j] > kUb[j] + 1e-6) return false;
  }
  for (int j = 5; j < 10; ++j)
    if (!near(x[j], 0)) return false;
  const double r0 = x[1] + x[2] + x[4];
  if (r0 < 2 - 1e-6 || r0 > 4 + 1e-6 || x[0] + x[4] > 5 + 1e-6) return false;
  switch (c.gc) {
    case 'M': return near(x[0], std::max(x[1], x[2]));
    case 'm': return near(x[0], std::min(x[1], x[2]));
    case 'A': return near(x[0], std::fabs(x[1]));
    case 'P': return near(x[0], pwl(x[1]));
    case 'I': return x[3] < 0.5 || x[1] + x[4] <= 1 + 1e-6;
    default: return true;
  }
}

double objective(const Case &c, const double *x) {
  double z = 0;
  for (int j = 0; j < 5; ++j) z += c.obj[size_t(j)] * x[j];
  return z;
}

// The optimum over every integer point of the box.
double enumerate(const Case &c, int sense) {
  double best = sense * 1e30;
  double x[10] = {0};
  std::function<void(int)> go = [&](int j) {
    if (j == 5) {
      if (holds(c, x)) {
        const double z = objective(c, x);
        if (sense * z < sense * best) best = z;
      }
      return;
    }
    for (double v = j == 1 ? c.lb1 : 0; v <= kUb[j] + 1e-9; v += 1) {
      x[j] = v;
      go(j + 1);
    }
  };
  go(0);
  return best;
}

class GcRanged : public GcTest {
 protected:
  void build(const Case &c, int sense) {
    for (int j = 0; j < 10; ++j) {
      const double l = j == 1 ? c.lb1 : 0, u = j < 5 ? kUb[j] : 0, o = j < 5 ? c.obj[size_t(j)] : 0;
      ASSERT_EQ(ZLVchgbds(handle, lp, 1, &j, "L", &l), 0);
      ASSERT_EQ(ZLVchgbds(handle, lp, 1, &j, "U", &u), 0);
      ASSERT_EQ(ZLVchgobj(handle, lp, 1, &j, &o), 0);
    }
    ASSERT_EQ(ZLVcopyctype(handle, lp, "IIIBICCCCC"), 0);
    ASSERT_EQ(ZLVchgobjsen(handle, lp, sense), 0);
    const double rhs[2] = {2, 5}, val[5] = {1, 1, 1, 1, 1};
    const ZLVNNZ beg[2] = {0, 3};
    const int ind[5] = {1, 2, 4, 0, 4};
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 2, 5, rhs, "RL", beg, ind, val, nullptr, nullptr), 0);
    const int row = 0;
    const double range = 2;
    ASSERT_EQ(ZLVchgrngval(handle, lp, 1, &row, &range), 0);
    const int64_t b[] = {0, 1};
    const int32_t ops[] = {1, 2};
    const double one[] = {1, 1};
    switch (c.gc) {
      case 'M': ASSERT_EQ(constraints_maxexpr_add(env, lp, 0, 2, 2, b, -1e20, ops, one, nullptr), 0); break;
      case 'm': ASSERT_EQ(constraints_minexpr_add(env, lp, 0, 2, 2, b, 1e20, ops, one, nullptr), 0); break;
      case 'A': ASSERT_EQ(constraints_addabs(env, lp, 0, 1, nullptr), 0); break;
      case 'P': {
        const double xs[] = {0, 1, 2, 3}, ys[] = {0, 3, 1, 4};
        ASSERT_EQ(constraints_addpwl(env, lp, 0, 1, 4, xs, 3, 3, ys, nullptr), 0);
        break;
      }
      case 'I': {
        const int32_t iind[] = {1, 4};
        const double ival[] = {1, 1};
        ASSERT_EQ(constraints_add_indicator(env, lp, 3, 0, 2, 'L', 1.0, 0.0, iind, ival, 1, nullptr), 0);
        break;
      }
      default: break;
    }
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
  }
  // Status 101 at the enumerated optimum; x, slacks and bound on the
  // model's ten columns and two rows.
  void expect_optimum(const Case &c, int sense) {
    const double best = enumerate(c, sense);
    EXPECT_EQ(ZLVgetstat(handle, lp), 101) << errors;
    double z = 1e30, bound = 1e30;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    EXPECT_NEAR(z, best, 1e-6);
    ASSERT_EQ(ZLVgetbestobjval(handle, lp, &bound), 0);
    EXPECT_LE(sense * bound, sense * z + 1e-6);
    EXPECT_GE(sense * bound, sense * z - 1e-3);
    EXPECT_EQ(ZLVgetnumcols(handle, lp), 10);
    EXPECT_EQ(ZLVgetnumrows(handle, lp), 2);
    std::vector<double> x(11, -7.0);
    ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, 9), 0);
    EXPECT_EQ(x[10], -7.0);
    EXPECT_TRUE(holds(c, x.data())) << x[0] << " " << x[1] << " " << x[2] << " " << x[3] << " " << x[4];
    EXPECT_NEAR(objective(c, x.data()), best, 1e-6);
    // The copy's columns are not the model's.
    double extra = 0;
    EXPECT_EQ(ZLVgetx(handle, lp, &extra, 10, 10), 1200);
    double sl[2] = {-7, -7};
    ASSERT_EQ(ZLVgetslack(handle, lp, sl, 0, 1), 0);
    // A ranged row's slack is its activity less the right-hand side.
    EXPECT_NEAR(sl[0], x[1] + x[2] + x[4] - 2, 1e-6);
    EXPECT_NEAR(sl[1], 5 - x[0] - x[4], 1e-6);
    EXPECT_EQ(mipbblin_gc_total(env, lp), 1);
  }
};

TEST_F(GcRanged, OptimiserSolvesEveryKindMinimisedAndMaximised) {
  for (const Case &c : kCases)
    for (int sense : {1, -1})
      for (int pre : {1, 0}) {
        SCOPED_TRACE(std::string(c.name) + (sense > 0 ? " min" : " max") + (pre ? " presolve" : " no presolve"));
        TearDown();
        SetUp();
        build(c, sense);
        ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, pre), 0);
        ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
        expect_optimum(c, sense);
        // A second call reports the same optimum.
        ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
        expect_optimum(c, sense);
      }
}

// Candidate points the generic callback reads, in the model's columns.
struct Seen {
  const Case *c = nullptr;
  int calls = 0, bad = 0, wide = 0;
};

int read_candidates(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG, void *h) {
  auto *s = static_cast<Seen *>(h);
  int point = 0;
  if (ZLVcallbackcandidateispoint(ctx, &point) != 0 || !point) return 0;
  ++s->calls;
  std::vector<double> x(11, -7.0);
  double z = 0;
  if (ZLVcallbackgetcandidatepoint(ctx, x.data(), 0, 9, &z) != 0 || !holds(*s->c, x.data()) ||
      !near(z, objective(*s->c, x.data())) || x[10] != -7.0) {
    ++s->bad;
    if (getenv("H5261DBG")) fprintf(stderr, "bad: %g %g %g %g %g %g %g %g %g %g | z %g obj %g holds %d\n", x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], x[8], x[9], z, objective(*s->c, x.data()), holds(*s->c, x.data()));
  }
  // The copy's columns are not the model's.
  if (ZLVcallbackgetcandidatepoint(ctx, x.data(), 0, 10, nullptr) == 0) ++s->wide;
  return 0;
}

TEST_F(GcRanged, CandidateCallbackReadsTheModelsColumns) {
  for (const Case &c : kCases)
    for (int pre : {1, 0}) {
      SCOPED_TRACE(std::string(c.name) + (pre ? " presolve" : " no presolve"));
      TearDown();
      SetUp();
      build(c, 1);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, pre), 0);
      Seen seen;
      seen.c = &c;
      ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, ZLVCB_CTX_CANDIDATE, read_candidates, &seen), 0);
      ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
      expect_optimum(c, 1);
      EXPECT_GT(seen.calls, 0);
      EXPECT_EQ(seen.bad, 0);
      EXPECT_EQ(seen.wide, 0);
    }
}

}  // namespace

namespace {

// Allocations of the optimiser on the max model with its ranged row failed
// in turn: every run answers 0 at the optimum or 1001, and frees what it
// allocated.
TEST_F(GcRanged, FailedAllocationsOfTheOptimiser) {
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  build(kCases[0], -1);
  Allocator *own = env->allocator;
  zelvo_test::FailAllocator fa;
  const double best = enumerate(kCases[0], -1);
  auto run = [&](int64_t fail_at, int *status) {
    env->allocator = fa.get();
    int st = 0;
    ZLVLPptr copy = ZLVcloneprob(handle, lp, &st);
    const int64_t r0 = fa.requests();
    if (copy != nullptr) {
      fa.set_fail_at(fail_at > 0 ? r0 + fail_at : 0);
      st = ZLVmipopt(handle, copy);
      fa.set_fail_at(0);
      *status = st == 0 ? ZLVgetstat(handle, copy) : st;
      double z = 0;
      if (*status == 101 && (ZLVgetobjval(handle, copy, &z) != 0 || !near(z, best))) *status = -1;
      ZLVfreeprob(handle, &copy);
    }
    env->allocator = own;
    return fa.requests() - r0;
  };
  int status = 0;
  const int64_t total = run(0, &status);
  ASSERT_EQ(status, 101);
  EXPECT_EQ(fa.live(), 0);
  int64_t refused = 0;
  for (int64_t k = 1; k <= total; ++k) {
    SCOPED_TRACE(k);
    const int64_t f0 = fa.failures();
    run(k, &status);
    if (fa.failures() == f0) break;
    if (status == 1001) ++refused;
    else EXPECT_EQ(status, 101);
    EXPECT_EQ(fa.live(), 0);
    if (HasFailure()) break;
  }
  EXPECT_GT(refused, 100);
  // The model is as given.
  run(0, &status);
  EXPECT_EQ(status, 101);
  EXPECT_EQ(ZLVgetnumcols(handle, lp), 10);
  EXPECT_EQ(mipbblin_gc_total(env, lp), 1);
}

}  // namespace
