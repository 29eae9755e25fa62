// Tiny models with min, max, abs and piecewise-linear constraints and a
// semi-continuous column, solved by ZLVmipopt through their linearised
// working copy: each ends at its enumerated optimum with a point that
// satisfies the constraint as given.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "mipext/gcfixture.h"
#include "zelvo/presolve/preutil.h"

namespace {

struct GcCase {
  const char *name;
  std::vector<double> lb, ub, obj;  // columns x0..x4, the rest fixed at 0
  std::function<int(ZLVENV *, ZLVLP *)> add;
  std::function<bool(const double *)> holds;  // the constraint and rows
};

double min2(double a, double b) { return a < b ? a : b; }
double max2(double a, double b) { return a > b ? a : b; }
double pwl(double x) { return x <= 2 ? 2 * x : 4 - (x - 2); }  // (0,0) (2,4) (3,3)

const int64_t kBeg[] = {0, 1};
const int32_t kOps[] = {1, 2};
const double kOne[] = {1, 1};

const GcCase kCases[] = {
    {"min",
     {0, 0, 0, 0, 0},
     {3, 3, 3, 0, 0},
     {-2, 1, 1, 0, 0},
     [](ZLVENV *e, ZLVLP *p) { return constraints_minexpr_add(e, p, 0, 2, 2, kBeg, 1e20, kOps, kOne, nullptr); },
     [](const double *x) { return x[0] == min2(x[1], x[2]); }},
    {"max",
     {0, 0, 0, 0, 0},
     {3, 3, 3, 0, 0},
     {3, -1, -1, 0, 0},
     [](ZLVENV *e, ZLVLP *p) { return constraints_maxexpr_add(e, p, 0, 2, 2, kBeg, -1e20, kOps, kOne, nullptr); },
     [](const double *x) { return x[0] == max2(x[1], x[2]) && x[1] + x[2] >= 3; }},
    {"abs",
     {0, 0, 0, 0, -3},
     {3, 0, 0, 0, -2},
     {2, 0, 0, 0, 1},
     [](ZLVENV *e, ZLVLP *p) { return constraints_addabs(e, p, 0, 4, nullptr); },
     [](const double *x) { return x[0] == std::fabs(x[4]); }},
    {"pwl",
     {0, 0, 0, 0, 0},
     {4, 3, 0, 0, 0},
     {-1, 1, 0, 0, 0},
     [](ZLVENV *e, ZLVLP *p) {
       const double xs[] = {0, 2, 3}, ys[] = {0, 4, 3};
       return constraints_addpwl(e, p, 0, 1, 3, xs, 2, -1, ys, nullptr);
     },
     [](const double *x) { return x[0] == pwl(x[1]); }},
};

// The rows of the max case; the others have none.
void add_rows(ZLVENVptr h, ZLVLP *lp, const std::string &name) {
  if (name != "max") return;
  const double rhs[1] = {3}, val[2] = {1, 1};
  const ZLVNNZ beg[1] = {0};
  const int ind[2] = {1, 2};
  ASSERT_EQ(ZLVaddrows(h, lp, 0, 1, 2, rhs, "G", beg, ind, val, nullptr, nullptr), 0);
}

class GcSolve : public GcTest {
 protected:
  // Columns x0..x4 integer with the case's bounds and costs; x5..x9 at 0.
  void build(const GcCase &c) {
    for (int j = 0; j < 10; ++j) {
      const double l = j < 5 ? c.lb[size_t(j)] : 0, u = j < 5 ? c.ub[size_t(j)] : 0, o = j < 5 ? c.obj[size_t(j)] : 0;
      ASSERT_EQ(ZLVchgbds(handle, lp, 1, &j, "L", &l), 0);
      ASSERT_EQ(ZLVchgbds(handle, lp, 1, &j, "U", &u), 0);
      ASSERT_EQ(ZLVchgobj(handle, lp, 1, &j, &o), 0);
    }
    ASSERT_EQ(ZLVcopyctype(handle, lp, "IIIIIIIIII"), 0);
    add_rows(handle, lp, c.name);
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
    ASSERT_EQ(c.add(env, lp), 0);
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
  }
  // The optimum over the integer points of x0..x4.
  static double enumerate(const GcCase &c) {
    double best = 1e30;
    double x[10] = {0};
    std::function<void(int)> go = [&](int j) {
      if (j == 5) {
        if (!c.holds(x)) return;
        double z = 0;
        for (int k = 0; k < 5; ++k) z += c.obj[size_t(k)] * x[k];
        best = min2(best, z);
        return;
      }
      for (double v = c.lb[size_t(j)]; v <= c.ub[size_t(j)]; v += 1) {
        x[j] = v;
        go(j + 1);
      }
    };
    go(0);
    return best;
  }
};

// Whether the linearised working copy holds indicator constraints.
bool copy_has_indicators(ZLVENV *env, ZLVLP *lp) {
  ZLVLP *w = nullptr;
  if (preutil_prepare_working(env, lp, &w, 0, nullptr) != 0 || w == nullptr) return false;
  const bool ind = w->lpdata->indset != nullptr;
  preutil_free_attachments(env, lp);
  if (w != lp) {
    preutil_free_attachments(env, w);
    load_freeprob(env, &w);
  }
  return ind;
}

TEST_F(GcSolve, LinearisedModelsReachTheirOptima) {
  int solved = 0, with_indicators = 0;
  for (const GcCase &c : kCases) {
    {
      SCOPED_TRACE(c.name);
      TearDown();
      SetUp();
      build(c);
      // Cases whose copy holds indicator constraints go through the
      // indicator search.
      with_indicators += copy_has_indicators(env, lp) ? 1 : 0;
      const int rc = ZLVmipopt(handle, lp);
      ASSERT_EQ(rc, 0) << errors;
      ++solved;
      ASSERT_EQ(ZLVgetstat(handle, lp), 101);
      double z = 0;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
      EXPECT_NEAR(z, enumerate(c), 1e-6);
      std::vector<double> x(10);
      ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, 9), 0);
      for (double &v : x) v = std::round(v);
      EXPECT_TRUE(c.holds(x.data())) << x[0] << " " << x[1] << " " << x[2] << " " << x[4];
      // The solve leaves the problem's own data as it was.
      EXPECT_EQ(ZLVgetnumcols(handle, lp), 10);
    }
  }
  EXPECT_GT(solved, 0);
  EXPECT_GT(with_indicators, 0);
}

// x1 semi-continuous in [2, 4] (0 or between its bounds), x2 integer:
// min x1 + 0.9 x2 with x1 + x2 >= 1.5 ends at x1 = 0, x2 = 2.
TEST_F(GcSolve, SemiContinuousColumn) {
  {
    for (int j = 0; j < 10; ++j) {
      const double l = j == 1 ? 2 : 0, u = j == 1 ? 4 : j == 2 ? 3 : 0, o = j == 1 ? 1 : j == 2 ? 0.9 : 0;
      ASSERT_EQ(ZLVchgbds(handle, lp, 1, &j, "L", &l), 0);
      ASSERT_EQ(ZLVchgbds(handle, lp, 1, &j, "U", &u), 0);
      ASSERT_EQ(ZLVchgobj(handle, lp, 1, &j, &o), 0);
    }
    ASSERT_EQ(ZLVcopyctype(handle, lp, "CSICCCCCCC"), 0);
    const double rhs[1] = {1.5}, val[2] = {1, 1};
    const ZLVNNZ beg[1] = {0};
    const int ind[2] = {1, 2};
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 2, rhs, "G", beg, ind, val, nullptr, nullptr), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    ASSERT_EQ(ZLVgetstat(handle, lp), 101);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    EXPECT_NEAR(z, 1.8, 1e-6);
    std::vector<double> x(10);
    ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, 9), 0);
    EXPECT_NEAR(x[1], 0, 1e-6);
    EXPECT_NEAR(x[2], 2, 1e-6);
    // Without presolve the search runs on the copy itself.
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
    ASSERT_EQ(ZLVchgobj(handle, lp, 1, ind, val), 0);  // drops the kept result
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    EXPECT_NEAR(z, 1.8, 1e-6);
    // A root that proves the optimum ends 101 at node limit 0, with and
    // without presolve.
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_NODELIM, 0), 0);
    for (int pre : {1, 0}) {
      SCOPED_TRACE(pre);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, pre), 0);
      ASSERT_EQ(ZLVchgobj(handle, lp, 1, ind, val), 0);
      ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
      EXPECT_EQ(ZLVgetstat(handle, lp), 101);
      ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
      EXPECT_NEAR(z, 1.8, 1e-6);
    }
  }
}

}  // namespace
