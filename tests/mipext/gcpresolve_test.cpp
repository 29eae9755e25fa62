// The presolve operations on models with a max constraint or a
// semi-continuous column: presolve works on the linearised copy, and the
// reduced problem, the written file and crushed vectors are the copy's,
// mapped to the model's columns.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "gcfixture.h"
#include "support/failalloc.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"

namespace {

struct Case {
  const char *name;
  const char *ctype;                // x0..x4; x5..x9 are 'C' and fixed at 0
  std::vector<double> lb, ub, obj;  // x0..x4
  char gc;                          // 'M': x0 = max(x1, x2); 'P': x0 = pwl(x1); else none
  double rhs;                       // of the row x1 + x2 >= rhs
  double range;                     // > 0: the row is ranged, x1 + x2 at most 3 + range
  std::function<bool(const double *)> holds;
  std::vector<std::vector<double>> points;  // feasible points, x0..x4
};

bool near(double a, double b) { return std::fabs(a - b) <= 1e-6; }
bool integral(double v) { return near(v, std::round(v)); }
// Within the bounds; a semi-continuous column may also be 0.
bool in_box(const Case &c, const double *x) {
  for (int j = 0; j < 5; ++j) {
    if (c.ctype[j] == 'S' && near(x[j], 0)) continue;
    if (x[j] < c.lb[size_t(j)] - 1e-6 || x[j] > c.ub[size_t(j)] + 1e-6) return false;
  }
  return true;
}

const Case kCases[] = {
    {"max",
     "IIIII",
     {0, 0, 0, 0, 0},
     {3, 3, 3, 0, 0},
     {3, -1, -1, 0, 0},
     'M',
     3,
     0,
     [](const double *x) {
       return integral(x[0]) && integral(x[1]) && integral(x[2]) && near(x[0], std::max(x[1], x[2])) &&
              x[1] + x[2] >= 3 - 1e-6;
     },
     {{2, 2, 2, 0, 0}, {3, 3, 0, 0, 0}, {3, 1, 3, 0, 0}}},
    // x1 semi-continuous in [2, 4]: 0 or between its bounds.
    {"semi",
     "CSICC",
     {0, 2, 0, 0, 0},
     {0, 4, 3, 0, 0},
     {0, 1, 0.9, 0, 0},
     0,
     1.5,
     0,
     [](const double *x) {
       return (near(x[1], 0) || (x[1] >= 2 - 1e-6 && x[1] <= 4 + 1e-6)) && integral(x[2]) &&
              x[1] + x[2] >= 1.5 - 1e-6;
     },
     {{0, 0, 2, 0, 0}, {0, 2.5, 0, 0, 0}, {0, 4, 3, 0, 0}}},
    // The max case with its row ranged to 3 <= x1 + x2 <= 4: the range
    // column follows the copy's columns, not the model's.
    {"max ranged",
     "IIIII",
     {0, 0, 0, 0, 0},
     {3, 3, 3, 0, 0},
     {3, -1, -2, 0, 0},
     'M',
     3,
     1,
     [](const double *x) {
       return integral(x[0]) && integral(x[1]) && integral(x[2]) && near(x[0], std::max(x[1], x[2])) &&
              x[1] + x[2] >= 3 - 1e-6 && x[1] + x[2] <= 4 + 1e-6;
     },
     {{2, 2, 2, 0, 0}, {3, 3, 0, 0, 0}, {3, 1, 3, 0, 0}, {3, 0, 3, 0, 0}}},
};

class GcPresolve : public GcTest {
 protected:
  void build(const Case &c) {
    for (int j = 0; j < 10; ++j) {
      const double l = j < 5 ? c.lb[size_t(j)] : 0, u = j < 5 ? c.ub[size_t(j)] : 0;
      const double o = j < 5 ? c.obj[size_t(j)] : 0;
      ASSERT_EQ(ZLVchgbds(handle, lp, 1, &j, "L", &l), 0);
      ASSERT_EQ(ZLVchgbds(handle, lp, 1, &j, "U", &u), 0);
      ASSERT_EQ(ZLVchgobj(handle, lp, 1, &j, &o), 0);
    }
    ASSERT_EQ(ZLVcopyctype(handle, lp, (std::string(c.ctype) + "CCCCC").c_str()), 0);
    const double rhs[1] = {c.rhs}, val[2] = {1, 1};
    const ZLVNNZ beg[1] = {0};
    const int ind[2] = {1, 2};
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 2, rhs, c.range > 0 ? "R" : "G", beg, ind, val, nullptr, nullptr), 0);
    if (c.range > 0) {
      const int row = 0;
      ASSERT_EQ(ZLVchgrngval(handle, lp, 1, &row, &c.range), 0);
    }
    if (c.gc == 'M') {
      const int64_t b[] = {0, 1};
      const int32_t ops[] = {1, 2};
      const double one[] = {1, 1};
      ASSERT_EQ(constraints_maxexpr_add(env, lp, 0, 2, 2, b, -1e20, ops, one, nullptr), 0);
    } else if (c.gc == 'P') {
      const double xs[] = {0, 2, 3, 4}, ys[] = {0, 4, 3, 5};
      ASSERT_EQ(constraints_addpwl(env, lp, 0, 1, 4, xs, 2, -1, ys, nullptr), 0);
    }
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
  }
  static double objective(const Case &c, const double *x) {
    double z = 0;
    for (int j = 0; j < 5; ++j) z += c.obj[size_t(j)] * x[j];
    return z;
  }
  // The optimum over the integer points of the integer columns and the
  // tenths of the continuous ones.
  static double enumerate(const Case &c, const std::function<double(const double *)> &extra = nullptr) {
    double best = 1e30;
    double x[5] = {0};
    std::function<void(int)> go = [&](int j) {
      if (j == 5) {
        if (c.holds(x) && in_box(c, x)) best = std::min(best, objective(c, x) + (extra ? extra(x) : 0.0));
        return;
      }
      const double step = c.ctype[j] == 'I' ? 1.0 : 0.1;
      const double from = c.ctype[j] == 'S' ? 0.0 : c.lb[size_t(j)];
      for (double v = from; v <= c.ub[size_t(j)] + 1e-9; v += step) {
        x[j] = std::round(v * 10) / 10;
        go(j + 1);
      }
    };
    go(0);
    return best;
  }
  static std::vector<double> full(const std::vector<double> &p) {
    std::vector<double> x(10, 0.0);
    for (size_t j = 0; j < p.size(); ++j) x[j] = p[j];
    return x;
  }
  ZLVLP *reduced() {
    ZLVCLPptr red = nullptr;
    EXPECT_EQ(ZLVgetredlp(handle, lp, &red), 0);
    return const_cast<ZLVLP *>(red);
  }
  // The model as given: ten columns, one row, its constraint.
  void expect_model_unchanged(const Case &c) {
    EXPECT_EQ(ZLVgetnumcols(handle, lp), 10);
    EXPECT_EQ(ZLVgetnumrows(handle, lp), 1);
    EXPECT_EQ(mipbblin_gc_count(env, lp, GC_KIND_MAX), c.gc == 'M' ? 1 : 0);
    EXPECT_EQ(mipbblin_gc_count(env, lp, GC_KIND_PWL), c.gc == 'P' ? 1 : 0);
    char t[10] = {};
    ASSERT_EQ(ZLVgetctype(handle, lp, t, 0, 9), 0);
    EXPECT_EQ(std::string(t, 5), c.ctype);
  }
  // Solves q (a clone of it) at default settings: status and objective.
  double solve(ZLVCLPptr q, std::vector<double> *x = nullptr) {
    int st = 0;
    ZLVLPptr copy = ZLVcloneprob(handle, q, &st);
    EXPECT_NE(copy, nullptr);
    if (copy == nullptr) return 1e30;
    EXPECT_EQ(ZLVmipopt(handle, copy), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, copy), 101);
    double z = 1e30;
    EXPECT_EQ(ZLVgetobjval(handle, copy, &z), 0);
    if (x != nullptr) {
      x->assign(size_t(ZLVgetnumcols(handle, copy)), 0.0);
      EXPECT_EQ(ZLVgetx(handle, copy, x->data(), 0, int(x->size()) - 1), 0);
    }
    ZLVfreeprob(handle, &copy);
    return z;
  }
};

TEST_F(GcPresolve, ReducedProblemSolvesToTheModelsOptimum) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    build(c);
    ASSERT_EQ(ZLVpresolve(handle, lp, 0), 0) << errors;
    ZLVLP *red = reduced();
    ASSERT_NE(red, nullptr);
    expect_model_unchanged(c);
    const double best = enumerate(c);
    std::vector<double> px;
    EXPECT_NEAR(solve(red, &px), best, 1e-6);
    // The reduced optimum uncrushed is an optimum of the model as given.
    std::vector<double> x(10, -1.0);
    ASSERT_EQ(ZLVuncrushx(handle, lp, x.data(), px.data()), 0);
    EXPECT_TRUE(c.holds(x.data()) && in_box(c, x.data())) << x[0] << " " << x[1] << " " << x[2];
    EXPECT_NEAR(objective(c, x.data()), best, 1e-6);
    int prestat = -1;
    std::vector<int> pcstat(10), ocstat(size_t(ZLVgetnumcols(handle, red)));
    ASSERT_EQ(ZLVgetprestat(handle, lp, &prestat, pcstat.data(), nullptr, ocstat.data(), nullptr), 0);
    EXPECT_EQ(prestat, 1);
    for (int o : ocstat) EXPECT_LT(o, 10);
  }
}

TEST_F(GcPresolve, CrushedFeasiblePointsComeBackUncrushed) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    build(c);
    // Primal reductions only: dual ones may cut feasible points that are
    // not optimal.
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_REDUCE, 1), 0);
    ASSERT_EQ(ZLVpresolve(handle, lp, 0), 0) << errors;
    ZLVLP *red = reduced();
    ASSERT_NE(red, nullptr);
    const int pn = ZLVgetnumcols(handle, red);
    for (const std::vector<double> &p : c.points) {
      const std::vector<double> x = full(p);
      ASSERT_TRUE(c.holds(x.data()));
      std::vector<double> px(size_t(pn), 0.0);
      ASSERT_EQ(ZLVcrushx(handle, lp, x.data(), px.data()), 0) << errors;
      // A point of the reduced problem with the same objective.
      int feasible = 0;
      ASSERT_EQ(mip_checksolution(env, red, red->lpdata->ctype, px.data(), &feasible), 0);
      EXPECT_TRUE(feasible) << p[1] << " " << p[2];
      double z = red->lpdata->objoffset;
      for (int k = 0; k < pn; ++k) z += red->lpdata->obj[k] * px[size_t(k)];
      EXPECT_NEAR(z, objective(c, x.data()), 1e-9);
      std::vector<double> back(10, -1.0);
      ASSERT_EQ(ZLVuncrushx(handle, lp, back.data(), px.data()), 0);
      for (int j = 0; j < 10; ++j) EXPECT_NEAR(back[size_t(j)], x[size_t(j)], 1e-9) << "column " << j;
    }
  }
}

TEST_F(GcPresolve, WrittenReducedProblemReadsBackToTheOptimum) {
  const std::string file = "/tmp/zelvo_gcpresolve_" + std::to_string(getpid()) + ".sav";
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    build(c);
    double off = 1e30;
    ASSERT_EQ(ZLVpreslvwrite(handle, lp, file.c_str(), &off), 0) << errors;
    // The fresh presolve of the write is dropped again.
    EXPECT_EQ(lp->presolve, nullptr);
    EXPECT_EQ(lp->attach_head, nullptr);
    expect_model_unchanged(c);
    int st = 0;
    ZLVLPptr back = ZLVcreateprob(handle, &st, "back");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(ZLVreadcopyprob(handle, back, file.c_str(), "SAV"), 0) << errors;
    EXPECT_NEAR(solve(back), enumerate(c), 1e-6) << "offset " << off;
    // It is the reduced problem that presolve leaves.
    ASSERT_EQ(ZLVpresolve(handle, lp, 0), 0);
    ZLVLP *red = reduced();
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(ZLVgetnumcols(handle, back), ZLVgetnumcols(handle, red));
    EXPECT_EQ(ZLVgetnumrows(handle, back), ZLVgetnumrows(handle, red));
    EXPECT_NEAR(off, red->lpdata->objoffset, 1e-12);
    ZLVfreeprob(handle, &back);
    std::remove(file.c_str());
  }
}

TEST_F(GcPresolve, BadIndicesAndSizesAreRefused) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    build(c);
    ASSERT_EQ(ZLVpresolve(handle, lp, 0), 0) << errors;
    ZLVLP *red = reduced();
    ASSERT_NE(red, nullptr);
    const int pn = ZLVgetnumcols(handle, red);
    std::vector<int> pind(size_t(pn + 10));
    std::vector<double> pval(size_t(pn + 10));
    int plen = -1;
    double off = 0;
    const double one = 1.0;
    // Form indices are the model's columns (its range column after them),
    // even where the copy has more.
    const int ranged = c.range > 0 ? 1 : 0;
    for (int bad : {-1, 10 + ranged, 11 + ranged, pn + 10}) {
      SCOPED_TRACE(bad);
      EXPECT_EQ(ZLVcrushform(handle, lp, 1, &bad, &one, &plen, &off, pind.data(), pval.data()), 1201);
    }
    for (int bad : {-1, pn}) {
      SCOPED_TRACE(bad);
      EXPECT_EQ(ZLVuncrushform(handle, lp, 1, &bad, &one, &plen, &off, pind.data(), pval.data()), 1201);
    }
    // A reduced column of the copy's own has no column of the model.
    std::vector<int> ocstat(static_cast<size_t>(pn));
    ASSERT_EQ(ZLVgetprestat(handle, lp, nullptr, nullptr, nullptr, ocstat.data(), nullptr), 0);
    int copy_only = 0;
    for (int k = 0; k < pn; ++k) {
      if (ocstat[size_t(k)] >= 0) continue;
      const int st = ZLVuncrushform(handle, lp, 1, &k, &one, &plen, &off, pind.data(), pval.data());
      if (st == 0) {
        // The model's range column.
        ASSERT_EQ(plen, 1);
        EXPECT_EQ(pind[0], 10) << k;
        EXPECT_EQ(ranged, 1);
      } else {
        EXPECT_EQ(st, 1120) << k;
        ++copy_only;
      }
    }
    EXPECT_GT(copy_only, 0);
    // A form on the model's columns crushes to the reduced columns.
    const int cols[2] = {1, 2};
    const double w[2] = {1, 1};
    ASSERT_EQ(ZLVcrushform(handle, lp, 2, cols, w, &plen, &off, pind.data(), pval.data()), 0);
    for (int k = 0; k < plen; ++k) EXPECT_LT(pind[size_t(k)], pn);
    std::vector<double> x(10, 0.0);
    EXPECT_EQ(ZLVcrushx(handle, lp, nullptr, x.data()), 1004);
    EXPECT_EQ(ZLVuncrushx(handle, lp, nullptr, x.data()), 1004);
  }
}

// Every allocation of the presolve on the copy failed in turn: the call
// answers 1001 and leaves the model as it was, without a presolve state or
// reformulation records, and nothing allocated stays behind.
class GcPresolveFailedAlloc : public GcPresolve {
 protected:
  void sweep(const Case &c) {
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 0), 0);
    build(c);
    Allocator *own = env->allocator;
    zelvo_test::FailAllocator fa;
    int64_t refused = 0;
    bool done = false;
    for (int64_t k = 1; k < 20000 && !done; ++k) {
      SCOPED_TRACE(k);
      env->allocator = fa.get();
      const int64_t f0 = fa.failures();
      fa.set_fail_at(fa.requests() + k);
      const int s = ZLVpresolve(handle, lp, 0);
      done = fa.failures() == f0;
      fa.set_fail_at(0);
      if (s == 0) {
        ASSERT_NE(reduced(), nullptr);
        // A failure the presolve got over (an optional step) still leaves
        // a reduced problem that solves to the optimum.
        if (!done) {
          EXPECT_NEAR(solve(reduced()), enumerate(c), 1e-6);
        }
      } else {
        EXPECT_EQ(s, 1001);
        EXPECT_EQ(lp->presolve, nullptr);
        EXPECT_EQ(lp->attach_head, nullptr);
        ++refused;
      }
      expect_model_unchanged(c);
      ZLVfreepresolve(handle, lp);
      env->allocator = own;
      EXPECT_EQ(fa.live(), 0);
    }
    EXPECT_TRUE(done);
    EXPECT_GT(refused, 10);
  }
};

TEST_F(GcPresolveFailedAlloc, MaxModelUnchanged) { sweep(kCases[0]); }
TEST_F(GcPresolveFailedAlloc, SemiContinuousModelUnchanged) { sweep(kCases[1]); }

// With presolve switched off the reduced problem is the linearised copy as
// built; the optimiser run after a presolve drops the presolve (a new copy
// replaces the one the records describe), and a presolve after it works
// again.
TEST_F(GcPresolve, PresolveOffAndTheOptimiserBetweenPresolves) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    build(c);
    const double best = enumerate(c);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
    ASSERT_EQ(ZLVpresolve(handle, lp, 0), 0) << errors;
    ASSERT_NE(reduced(), nullptr);
    EXPECT_NEAR(solve(reduced()), best, 1e-6);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 1), 0);
    ASSERT_EQ(ZLVpresolve(handle, lp, 0), 0) << errors;
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    EXPECT_NEAR(z, best, 1e-6);
    EXPECT_EQ(lp->presolve, nullptr);
    EXPECT_EQ(lp->attach_head, nullptr);
    std::vector<double> x(10), px(10);
    ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, 9), 0);
    EXPECT_EQ(ZLVcrushx(handle, lp, x.data(), px.data()), 1103);
    ASSERT_EQ(ZLVpresolve(handle, lp, 0), 0) << errors;
    ASSERT_NE(reduced(), nullptr);
    EXPECT_NEAR(solve(reduced()), best, 1e-6);
    expect_model_unchanged(c);
  }
}

// With x2 at 0 and x1 at least 3 presolve settles every column: there is no
// reduced problem, and the records alone give the model's optimum. The
// copy's own columns fixed at a bound come back at the copy's bound, the
// range column at its row's activity.
TEST_F(GcPresolve, PresolveThatSettlesEveryColumn) {
  for (Case c : {kCases[0], kCases[1], kCases[2]}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.ub[2] = 0;
    c.lb[1] = 3;
    build(c);
    ASSERT_EQ(ZLVpresolve(handle, lp, 0), 0) << errors;
    EXPECT_EQ(reduced(), nullptr);
    int prestat = -1;
    ASSERT_EQ(ZLVgetprestat(handle, lp, &prestat, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(prestat, 2);
    std::vector<double> x(10, -1.0);
    ASSERT_EQ(ZLVuncrushx(handle, lp, x.data(), nullptr), 0);
    EXPECT_TRUE(c.holds(x.data()) && in_box(c, x.data())) << x[0] << " " << x[1] << " " << x[2];
    EXPECT_NEAR(objective(c, x.data()), enumerate(c), 1e-6);
    const PresolveState *ps = lp->presolve;
    ASSERT_NE(ps, nullptr);
    std::vector<double> all(size_t(ps->ncols), -1.0);
    ASSERT_EQ(preadv_uncrushx(env, lp, all.data(), nullptr, ps->ncols), 0);
    int at_bound = 0;
    for (int j = 10; j < ps->orig_ncols; ++j) {
      if (ps->col_code[j] == -1 || ps->col_code[j] == -2) {
        ++at_bound;
        EXPECT_EQ(all[size_t(j)], ps->col_code[j] == -1 ? ps->orig_lb[j] : ps->orig_ub[j]) << j;
      }
    }
    EXPECT_GT(at_bound, 0);
    if (c.range > 0) {
      EXPECT_NEAR(all[size_t(ps->orig_ncols)], x[1] + x[2] - 3, 1e-9);
    }
    double off = 1;
    EXPECT_EQ(ZLVpreslvwrite(handle, lp, "/tmp/zelvo_gcpresolve_none.sav", &off), 1103);
    EXPECT_EQ(off, 0.0);
    expect_model_unchanged(c);
  }
}

// x0 = pwl(x1) through (0, 0), (2, 4), (3, 3), (4, 5) with x1 in [3, 4]. With
// presolve off the copy keeps every breakpoint and a type-2 set over
// columns of its own; without the set x1 = 3 would reach x0 = 4.
const Case kPwl = {"pwl",
                   "IIIII",
                   {0, 3, 0, 0, 0},
                   {5, 4, 0, 0, 0},
                   {-1, 1.8, 0, 0, 0},
                   'P',
                   1.5,
                   0,
                   [](const double *x) {
                     const double y = x[1] <= 2 ? 2 * x[1] : x[1] <= 3 ? 4 - (x[1] - 2) : 3 + 2 * (x[1] - 3);
                     return integral(x[0]) && integral(x[1]) && near(x[0], y) && x[1] + x[2] >= 1.5 - 1e-6;
                   },
                   {{3, 3, 0, 0, 0}, {5, 4, 0, 0, 0}}};

TEST_F(GcPresolve, SetsOfTheCopyReachTheReducedProblem) {
  build(kPwl);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVpresolve(handle, lp, 0), 0) << errors;
  ZLVLP *red = reduced();
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(ZLVgetnumsos(handle, red), 1);
  const double best = enumerate(kPwl);
  EXPECT_NEAR(best, 2.2, 1e-9);
  std::vector<double> px;
  EXPECT_NEAR(solve(red, &px), best, 1e-6);
  std::vector<double> x(10, -1.0);
  ASSERT_EQ(ZLVuncrushx(handle, lp, x.data(), px.data()), 0);
  EXPECT_TRUE(kPwl.holds(x.data())) << x[0] << " " << x[1];
  for (const std::vector<double> &p : kPwl.points) {
    const std::vector<double> u = full(p);
    std::vector<double> q(size_t(ZLVgetnumcols(handle, red)), 0.0), back(10, -1.0);
    ASSERT_EQ(ZLVcrushx(handle, lp, u.data(), q.data()), 0);
    int feasible = 0;
    ASSERT_EQ(mip_checksolution(env, red, red->lpdata->ctype, q.data(), &feasible), 0);
    EXPECT_TRUE(feasible) << p[1];
    ASSERT_EQ(ZLVuncrushx(handle, lp, back.data(), q.data()), 0);
    for (int j = 0; j < 10; ++j) EXPECT_NEAR(back[size_t(j)], u[size_t(j)], 1e-9) << "column " << j;
  }
  expect_model_unchanged(kPwl);
}

// An indicator constraint x9 = 1 -> x3 <= 1 beside x3 - x4 <= 5.5: the copy
// holds it as an indicator set, which presolve carries into the reduced
// problem. The cost of x9 decides which side the optimum takes.
TEST_F(GcPresolve, IndicatorConstraintOfTheModel) {
  for (double c9 : {-2.0, -12.0}) {
    SCOPED_TRACE(c9);
    TearDown();
    SetUp();
    const int j3 = 3, j4 = 4, j9 = 9;
    const double c3 = -1, c4 = 0.5;
    ASSERT_EQ(ZLVchgctype(handle, lp, 1, &j9, "B"), 0);
    ASSERT_EQ(ZLVchgctype(handle, lp, 1, &j4, "I"), 0);
    ASSERT_EQ(ZLVchgobj(handle, lp, 1, &j3, &c3), 0);
    ASSERT_EQ(ZLVchgobj(handle, lp, 1, &j4, &c4), 0);
    ASSERT_EQ(ZLVchgobj(handle, lp, 1, &j9, &c9), 0);
    const double rhs[1] = {5.5}, val[2] = {1, -1};
    const ZLVNNZ beg[1] = {0};
    const int ind[2] = {3, 4};
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 2, rhs, "L", beg, ind, val, nullptr, nullptr), 0);
    ASSERT_EQ(add_ind(9, 3), 0);
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
    // x3 as large as its rows allow for each x9 and x4.
    double best = 1e30;
    for (int z = 0; z <= 1; ++z)
      for (int k = 0; k <= 10; ++k) {
        const double x3 = std::min({10.0, 5.5 + k, z == 1 ? 1.0 : 10.0});
        best = std::min(best, c3 * x3 + c4 * k + c9 * z);
      }
    ASSERT_EQ(ZLVpresolve(handle, lp, 0), 0) << errors;
    ZLVLP *red = reduced();
    ASSERT_NE(red, nullptr);
    std::vector<double> px;
    EXPECT_NEAR(solve(red, &px), best, 1e-6);
    std::vector<double> x(10, -1.0);
    ASSERT_EQ(ZLVuncrushx(handle, lp, x.data(), px.data()), 0);
    EXPECT_NEAR(c3 * x[3] + c4 * x[4] + c9 * x[9], best, 1e-6);
    EXPECT_TRUE(x[9] < 0.5 || x[3] <= 1 + 1e-6) << x[3] << " " << x[9];
    EXPECT_EQ(ZLVgetnumcols(handle, lp), 10);
    EXPECT_EQ(mipbblin_gc_count(env, lp, GC_KIND_INDICATOR), 1);
  }
}

// x0 = max(x1, x2) with x0 at most 1 and x1 at least 2: the linearised copy
// is infeasible, presolve says so and leaves nothing behind.
TEST_F(GcPresolve, InfeasibleCopyIsReported) {
  Case c = kCases[0];
  c.ub[0] = 1;
  c.lb[1] = 2;
  build(c);
  EXPECT_EQ(ZLVpresolve(handle, lp, 0), 1117);
  EXPECT_NE(errors.find("1117"), std::string::npos) << errors;
  EXPECT_EQ(lp->presolve, nullptr);
  EXPECT_EQ(lp->attach_head, nullptr);
  EXPECT_EQ(reduced(), nullptr);
  expect_model_unchanged(c);
}

// The max and semi-continuous models with a quadratic objective: the
// working copy keeps Q over the model's columns.
TEST_F(GcPresolve, QuadraticObjectiveOverTheModelsColumns) {
  for (const Case &c : {kCases[0], kCases[1]}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    build(c);
    ASSERT_EQ(ZLVchgqpcoef(handle, lp, 1, 1, 0.4), 0);
    ASSERT_EQ(ZLVchgqpcoef(handle, lp, 2, 2, 0.8), 0);
    auto q = [](const double *x) { return 0.2 * x[1] * x[1] + 0.4 * x[2] * x[2]; };
    const double best = enumerate(c, q);
    ASSERT_EQ(ZLVpresolve(handle, lp, 0), 0) << errors;
    ZLVLP *red = reduced();
    ASSERT_NE(red, nullptr);
    std::vector<double> px;
    EXPECT_NEAR(solve(red, &px), best, 1e-6);
    std::vector<double> x(10, -1.0);
    ASSERT_EQ(ZLVuncrushx(handle, lp, x.data(), px.data()), 0);
    EXPECT_TRUE(c.holds(x.data()) && in_box(c, x.data())) << x[0] << " " << x[1] << " " << x[2];
    EXPECT_NEAR(objective(c, x.data()) + q(x.data()), best, 1e-6);
  }
}

}  // namespace
