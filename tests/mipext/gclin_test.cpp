// Linearisation of min, max and piecewise-linear constraints. On tiny
// domains every formulation is checked by enumeration: the extended point
// of every graph point is feasible, and no point off the graph admits any
// values of the added columns (binaries and ordered-set supports are
// enumerated, the continuous rest is an LP feasibility solve).
#include <algorithm>
#include <cmath>
#include <functional>

#include "support/failalloc.h"
#include "gcfixture.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/presolve/preutil.h"

namespace {

class GcLin : public GcTest {
 protected:
  void SetUp() override {
    GcTest::SetUp();
    // x0 = x in [-2, 4], x1 = y free, x2.. operands in [0, 2].
    ASSERT_EQ(ZLVchgbds(handle, lp, 1, idx(0), "L", val(-2)), 0);
    ASSERT_EQ(ZLVchgbds(handle, lp, 1, idx(0), "U", val(4)), 0);
    ASSERT_EQ(ZLVchgbds(handle, lp, 1, idx(1), "L", val(-1e20)), 0);
    ASSERT_EQ(ZLVchgbds(handle, lp, 1, idx(1), "U", val(1e20)), 0);
    for (int j = 2; j < 10; ++j) {
      ASSERT_EQ(ZLVchgbds(handle, lp, 1, idx(j), "U", val(2)), 0);
    }
  }
  static const int *idx(int j) {
    static int v;
    v = j;
    return &v;
  }
  static const double *val(double d) {
    static double v;
    v = d;
    return &v;
  }
  void set_int(int id, int v) { ASSERT_EQ(zlvparams_set_int(env, id, v), 0); }

  int ncols() const { return lp->lpdata->cols; }
  int nrows() const { return lp->lpdata->rows; }

  // Linearises with the kinds' own entries (the environment's presolve
  // switch applies) and keeps the indicator constraints.
  int linearise_all() {
    for (int k = 7; k <= 9; ++k) {
      const GcKindOps *ops = mipbblin_kind_registry[k];
      const int n = mipbblin_gc_count(env, lp, k);
      for (int i = 0; i < n; ++i) {
        void *d = nullptr;
        EXPECT_EQ(mipbblin_gc_getdata(env, lp, k, i, &d), 0);
        int s = ops->linearise(env, lp, d);
        if (s != 0) return s;
      }
    }
    return cache_sync_lp(env, lp);
  }

  // All rows, bounds, integrality, indicator constraints and ordered sets.
  bool feasible(const std::vector<double> &x) {
    const LpData *d = lp->lpdata;
    const double tol = 1e-7;
    for (int j = 0; j < d->cols; ++j) {
      if (x[size_t(j)] < d->lb[j] - tol || x[size_t(j)] > d->ub[j] + tol) return false;
      if (d->ctype != nullptr && d->ctype[j] == 'B' && std::abs(x[size_t(j)] - std::round(x[size_t(j)])) > tol)
        return false;
    }
    std::vector<double> act(size_t(d->rows), 0.0);
    for (int j = 0; j < d->cols; ++j)
      for (int64_t t = d->matbeg[j]; t < d->matbeg[j] + d->matcnt[j]; ++t)
        act[size_t(d->matind[t])] += d->matval[t] * x[size_t(j)];
    for (int i = 0; i < d->rows; ++i) {
      const double a = act[size_t(i)], b = d->rhs[i];
      const double t = tol * (1 + std::abs(b));
      if (d->sense[i] == 'L' && a > b + t) return false;
      if (d->sense[i] == 'G' && a < b - t) return false;
      if (d->sense[i] == 'E' && std::abs(a - b) > t) return false;
    }
    for (int i = 0; i < mipbblin_gc_count(env, lp, 6); ++i) {
      void *r = nullptr;
      EXPECT_EQ(mipbblin_gc_getdata(env, lp, 6, i, &r), 0);
      if (!constraints_indicator_ops.satisfied(env, r, x.data())) return false;
    }
    if (const SosData *s = d->sos) {
      for (int k = 0; k < s->count; ++k) {
        std::vector<int> nz;
        for (int64_t t = s->begins[k]; t < s->begins[k + 1]; ++t)
          if (std::abs(x[size_t(s->members[t])]) > tol) nz.push_back(int(t - s->begins[k]));
        if (s->types[k] == '1' && nz.size() > 1) return false;
        if (s->types[k] == '2' && (nz.size() > 2 || (nz.size() == 2 && nz[1] != nz[0] + 1))) return false;
      }
    }
    return true;
  }

  // The point (x, y) extended into the added columns.
  std::vector<double> extend(double xv, double yv, std::vector<double> base = {}) {
    std::vector<double> p(size_t(ncols()), 0.0);
    for (size_t j = 0; j < base.size(); ++j) p[j] = base[j];
    p[0] = xv;
    p[1] = yv;
    EXPECT_EQ(mipbblin_reform_extend(env, lp, p.data()), 0);
    return p;
  }

  // Whether some values of the added columns (from column first on) make
  // the fixed original columns feasible.
  bool admits(const std::vector<double> &fixed, int first) {
    const LpData *d = lp->lpdata;
    std::vector<int> bins;
    for (int j = first; j < d->cols; ++j)
      if (d->ctype[j] == 'B') bins.push_back(j);
    EXPECT_LE(bins.size(), 12u);
    // Ordered sets: every allowed support (type 1 one member, type 2 two
    // neighbours).
    std::vector<std::vector<std::vector<int>>> supports;
    if (const SosData *s = d->sos) {
      for (int k = 0; k < s->count; ++k) {
        std::vector<std::vector<int>> opts;
        const int64_t b = s->begins[k], e = s->begins[k + 1];
        for (int64_t t = b; t < e; ++t) {
          if (s->types[k] == '1') opts.push_back({s->members[t]});
          else if (t + 1 < e) opts.push_back({s->members[t], s->members[t + 1]});
        }
        supports.push_back(opts);
      }
    }
    std::vector<size_t> choice(supports.size(), 0);
    for (uint64_t mask = 0; mask < (uint64_t(1) << bins.size()); ++mask) {
      for (;;) {
        if (solve_fixed(fixed, first, bins, mask, supports, choice)) return true;
        size_t k = 0;
        while (k < choice.size() && ++choice[k] == supports[k].size()) choice[k++] = 0;
        if (k == choice.size()) break;
      }
    }
    return false;
  }

  bool solve_fixed(const std::vector<double> &fixed, int first, const std::vector<int> &bins,
                   uint64_t mask, const std::vector<std::vector<std::vector<int>>> &supports,
                   const std::vector<size_t> &choice) {
    const LpData *d = lp->lpdata;
    const int n = d->cols;
    std::vector<double> lb(d->lb, d->lb + n), ub(d->ub, d->ub + n), obj(size_t(n), 0.0);
    for (int j = 0; j < first; ++j) lb[size_t(j)] = ub[size_t(j)] = fixed[size_t(j)];
    std::vector<double> z(size_t(n), 0.0);
    for (size_t b = 0; b < bins.size(); ++b) {
      const double v = (mask >> b) & 1 ? 1.0 : 0.0;
      lb[size_t(bins[b])] = ub[size_t(bins[b])] = z[size_t(bins[b])] = v;
    }
    if (const SosData *s = d->sos) {
      for (int k = 0; k < s->count; ++k) {
        const auto &keep = supports[size_t(k)][choice[size_t(k)]];
        for (int64_t t = s->begins[k]; t < s->begins[k + 1]; ++t)
          if (std::find(keep.begin(), keep.end(), s->members[t]) == keep.end())
            ub[size_t(s->members[t])] = std::min(ub[size_t(s->members[t])], 0.0);
      }
    }
    std::vector<int> beg(static_cast<size_t>(n)), cnt(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) beg[size_t(j)] = int(d->matbeg[j]), cnt[size_t(j)] = d->matcnt[j];
    int status = 0;
    ZLVLPptr q = ZLVcreateprob(handle, &status, "q");
    EXPECT_NE(q, nullptr);
    EXPECT_EQ(ZLVcopylp(handle, q, n, d->rows, 1, obj.data(), d->rhs, d->sense, beg.data(), cnt.data(),
                        d->matind, d->matval, lb.data(), ub.data(), nullptr),
              0);
    for (int i = 0; i < mipbblin_gc_count(env, lp, 6); ++i) {
      void *rec = nullptr;
      EXPECT_EQ(mipbblin_gc_getdata(env, lp, 6, i, &rec), 0);
      const auto *r = static_cast<const GcIndicatorRecord *>(rec);
      const double v = r->indicator.count > 0 ? z[size_t(r->indicator.indices[0])] : 0.0;
      if ((r->complemented ? 1.0 - v : v) < 0.5) continue;
      const int rb = 0;
      EXPECT_EQ(ZLVaddrows(handle, q, 0, 1, r->row.count, &r->row.rhs, &r->row.sense, &rb,
                           r->row.indices, r->row.values, nullptr, nullptr),
                0);
    }
    EXPECT_EQ(ZLVlpopt(handle, q), 0);
    const int stat = ZLVgetstat(handle, q);
    ZLVfreeprob(handle, &q);
    return stat == 1;
  }

  // Checks the graph of f over a grid of x with the given y offsets.
  void check_graph(const std::function<std::vector<double>(double)> &f, int first,
                   double from = -2, double to = 4) {
    for (double xv = from; xv <= to + 1e-9; xv += 0.5) {
      const std::vector<double> ys = f(xv);
      for (double yv : ys) {
        EXPECT_TRUE(feasible(extend(xv, yv))) << "x " << xv << " y " << yv;
        EXPECT_TRUE(admits({xv, yv}, first)) << "x " << xv << " y " << yv;
      }
      for (double off : {-1.0, 0.25, 1.0}) {
        const double yv = ys.front() + off;
        bool on = false;
        for (double g : ys) on = on || std::abs(g - yv) < 1e-9;
        if (ys.size() > 1 && yv > ys.front() && yv < ys.back()) continue;
        if (!on) {
          EXPECT_FALSE(admits({xv, yv}, first)) << "x " << xv << " y " << yv;
        }
      }
    }
  }
};

// f: slope -1 left of 0, (0,0) (1,1), jump to 2 at 1, (2,0), slope 0.5 after.
std::vector<double> f_jump(double x) {
  if (x < 1) return {x < 0 ? -x : x};
  if (x == 1) return {1, 2};
  if (x <= 2) return {2 - 2 * (x - 1)};
  return {0.5 * (x - 2)};
}

TEST_F(GcLin, PiecewiseFormulationsAdmitExactlyTheGraph) {
  const double xs[] = {0, 1, 1, 2}, ys[] = {0, 1, 2, 0};
  struct Case {
    int choice, preind, formulation;
  } cases[] = {{1, 0, 1}, {1, 1, 1}, {0, 0, 3}, {0, 1, 3}, {2, 0, 4}, {2, 1, 4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "choice " << c.choice << " preind " << c.preind);
    TearDown();
    SetUp();
    set_int(2101, c.choice);
    set_int(ZLV_PARAM_PREIND, c.preind);
    ASSERT_EQ(constraints_addpwl(env, lp, 1, 0, 4, xs, -1.0, 0.5, ys, nullptr), 0);
    ASSERT_EQ(linearise_all(), 0);
    ASSERT_NE(lp->attach_head, nullptr);
    check_graph(f_jump, 2);
    if (c.formulation == 1) {
      // The jump pair is a type-1 set over its two weights.
      ASSERT_NE(lp->lpdata->sos, nullptr);
      EXPECT_EQ(lp->lpdata->sos->types[0], '1');
      EXPECT_EQ(lp->lpdata->sos->types[1], '2');
    }
    preutil_free_attachments(env, lp);
  }
}

// A jump at a bound of x keeps both of its values at that bound: the
// function is shrunk to x's range without cutting the jump pair.
TEST_F(GcLin, JumpAtABoundKeepsBothValues) {
  const double xs[] = {0, 1, 1, 2}, ys[] = {0, 1, 2, 0};
  struct Case {
    double lo, hi;
    int choice;
  } cases[] = {{1, 4, 1}, {1, 4, 0}, {1, 4, 2}, {-2, 1, 1}, {-2, 1, 0}, {-2, 1, 2},
               {1, 1.5, 1}, {1, 1.5, 0}, {1, 1.5, 2}, {0.5, 1, 1}, {0.5, 1, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "x in [" << c.lo << ", " << c.hi << "] choice " << c.choice);
    TearDown();
    SetUp();
    set_int(2101, c.choice);
    set_int(ZLV_PARAM_PREIND, 1);
    ASSERT_EQ(ZLVchgbds(handle, lp, 1, idx(0), "L", val(c.lo)), 0);
    ASSERT_EQ(ZLVchgbds(handle, lp, 1, idx(0), "U", val(c.hi)), 0);
    ASSERT_EQ(constraints_addpwl(env, lp, 1, 0, 4, xs, -1.0, 0.5, ys, nullptr), 0);
    ASSERT_EQ(linearise_all(), 0);
    check_graph(f_jump, 2, c.lo, c.hi);
    preutil_free_attachments(env, lp);
  }
}

// End to end: a step from 0 to 1 at 0 with x >= 0 still reaches y = 0.
TEST_F(GcLin, StepAtTheLowerBoundReachesItsLowerValue) {
  int status = 0;
  ZLVLPptr q = ZLVcreateprob(handle, &status, "step");
  ASSERT_NE(q, nullptr);
  const double obj[2] = {0, 1}, lb[2] = {0, -1e20}, ub[2] = {5, 1e20};
  ASSERT_EQ(ZLVnewcols(handle, q, 2, obj, lb, ub, "CC", nullptr), 0);
  const double xs[2] = {0, 0}, ys[2] = {0, 1};
  ASSERT_EQ(ZLVaddpwl(handle, q, 1, 0, 0.0, 0.0, 2, xs, ys, nullptr), 0);
  ASSERT_EQ(ZLVmipopt(handle, q), 0);
  EXPECT_EQ(ZLVgetstat(handle, q), 101);
  double v = -1;
  EXPECT_EQ(ZLVgetobjval(handle, q, &v), 0);
  EXPECT_EQ(v, 0.0);
  ZLVfreeprob(handle, &q);
}

TEST_F(GcLin, AbsoluteValueUsesTheSplit) {
  for (int preind : {0, 1}) {
    TearDown();
    SetUp();
    set_int(ZLV_PARAM_PREIND, preind);
    ASSERT_EQ(constraints_addabs(env, lp, 1, 0, nullptr), 0);
    ASSERT_EQ(linearise_all(), 0);
    EXPECT_EQ(ncols(), 13);  // c1, c2 and the binary
    EXPECT_EQ(lp->lpdata->ctype[12], 'B');
    check_graph([](double x) { return std::vector<double>{std::abs(x)}; }, 2);
    preutil_free_attachments(env, lp);
  }
}

TEST_F(GcLin, PiecewiseCasesWithoutNewColumns) {
  // x fixed at 3 on a jump from 1 to 2: two bound rows on y.
  const double xs[] = {0, 3, 3, 5}, ys[] = {0, 1, 2, 2};
  ASSERT_EQ(ZLVchgbds(handle, lp, 1, idx(0), "B", val(3)), 0);
  ASSERT_EQ(constraints_addpwl(env, lp, 1, 0, 4, xs, 0.0, 0.0, ys, nullptr), 0);
  ASSERT_EQ(linearise_all(), 0);
  EXPECT_EQ(ncols(), 10);
  ASSERT_EQ(nrows(), 2);
  EXPECT_EQ(lp->lpdata->sense[0], 'G');
  EXPECT_EQ(lp->lpdata->rhs[0], 1.0);
  EXPECT_EQ(lp->lpdata->sense[1], 'L');
  EXPECT_EQ(lp->lpdata->rhs[1], 2.0);
  EXPECT_EQ(lp->attach_head, nullptr);

  // x in [0, 1] on points at -1e20, 0, 1, 2, 1e20: one segment, one row.
  TearDown();
  SetUp();
  const double x2[] = {0, 1, 2}, y2[] = {0, 1, 3};
  ASSERT_EQ(ZLVchgbds(handle, lp, 1, idx(0), "L", val(0)), 0);
  ASSERT_EQ(ZLVchgbds(handle, lp, 1, idx(0), "U", val(1)), 0);
  ASSERT_EQ(constraints_addpwl(env, lp, 1, 0, 3, x2, -1.0, 1.0, y2, nullptr), 0);
  ASSERT_EQ(linearise_all(), 0);
  EXPECT_EQ(ncols(), 10);
  ASSERT_EQ(nrows(), 1);
  EXPECT_EQ(lp->lpdata->sense[0], 'E');
  check_graph([](double x) { return std::vector<double>{x}; }, 2, 0, 1);
}

TEST_F(GcLin, SlopeRatioDecidesTheIncrementalForm) {
  set_int(2101, 2);
  set_int(ZLV_PARAM_PREIND, 0);
  struct Case {
    double y2;
    int added;  // incremental: 2 (n - 1); ordered set: n
  } cases[] = {{1 + 1e-7, 5}, {11, 8}};
  for (const Case &c : cases) {
    TearDown();
    SetUp();
    set_int(2101, 2);
    set_int(ZLV_PARAM_PREIND, 0);
    // Stored points: -1e20, (0,0), (1,1), (2,y2), 1e20 with slopes 5, 1,
    // y2 - 1 and 7.
    const double xs[] = {0, 1, 2}, ys[] = {0, 1, c.y2};
    ASSERT_EQ(constraints_addpwl(env, lp, 1, 0, 3, xs, 5.0, 7.0, ys, nullptr), 0);
    ASSERT_EQ(linearise_all(), 0);
    EXPECT_EQ(ncols() - 10, c.added);
    preutil_free_attachments(env, lp);
  }
}

// y = min(x2 + x3, 2 x4, 3) and the max mirror, over x2..x4 in {0, 1, 2}.
TEST_F(GcLin, MinAndMaxAdmitExactlyTheGraph) {
  const int64_t beg[] = {0, 2};
  const int32_t ind[] = {2, 3, 4};
  const double v[] = {1, 1, 2};
  for (int kind : {8, 9}) {
    for (int preind : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " preind " << preind);
      TearDown();
      SetUp();
      set_int(ZLV_PARAM_PREIND, preind);
      // Rows -5 <= y <= 5: y is limited both ways, so the one-sided test
      // answers 0 and both kinds keep their selectors.
      const int rb[] = {0, 1}, yc[] = {1, 1};
      const double one[] = {1, 1}, rhs[] = {-5, 5};
      ASSERT_EQ(ZLVaddrows(handle, lp, 0, 2, 2, rhs, "GL", rb, yc, one, nullptr, nullptr), 0);
      ASSERT_EQ(cache_sync_lp(env, lp), 0);
      const double c = kind == 8 ? 3.0 : 1.0;
      ASSERT_EQ(kind == 8 ? constraints_minexpr_add(env, lp, 1, 2, 3, beg, c, ind, v, nullptr)
                          : constraints_maxexpr_add(env, lp, 1, 2, 3, beg, c, ind, v, nullptr),
                0);
      ASSERT_EQ(linearise_all(), 0);
      const int first = 10;
      for (double a : {0.0, 1.0, 2.0})
        for (double b : {0.0, 2.0})
          for (double e : {0.0, 1.0, 2.0}) {
            const double f = kind == 8 ? std::min({a + b, 2 * e, c}) : std::max({a + b, 2 * e, c});
            std::vector<double> base(10, 0.0);
            base[2] = a, base[3] = b, base[4] = e;
            std::vector<double> p = extend(0, f, base);
            EXPECT_TRUE(feasible(p)) << a << " " << b << " " << e;
            std::vector<double> fixed(base);
            fixed[1] = f;
            EXPECT_TRUE(admits(fixed, first));
            fixed[1] = f + (kind == 8 ? 0.5 : -0.5);
            EXPECT_FALSE(admits(fixed, first));
            fixed[1] = f + (kind == 8 ? -0.5 : 0.5);
            EXPECT_FALSE(admits(fixed, first));
          }
      preutil_free_attachments(env, lp);
    }
  }
}

// y = max(x2 + x2, x3 + 0.5 y) = 2 max(x2, x3): a column repeated in an
// operand and the resultant among its own operand's columns. Each row of
// the linearisation holds a column once, and the graph is still exact.
TEST_F(GcLin, RepeatedColumnsInAnOperandAreOneEntry) {
  const int64_t beg[] = {0, 2};
  const int32_t ind[] = {2, 2, 3, 1};
  const double v[] = {1, 1, 1, 0.5};
  const int rb[] = {0, 1}, yc[] = {1, 1};
  const double one[] = {1, 1}, rhs[] = {-5, 5};
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 2, 2, rhs, "GL", rb, yc, one, nullptr, nullptr), 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  ASSERT_EQ(constraints_maxexpr_add(env, lp, 1, 2, 4, beg, -1e20, ind, v, nullptr), 0);
  ASSERT_EQ(linearise_all(), 0);
  const LpData *d = lp->lpdata;
  for (int j = 0; j < d->cols; ++j) {
    std::vector<int> rows(d->matind + d->matbeg[j], d->matind + d->matbeg[j] + d->matcnt[j]);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(std::adjacent_find(rows.begin(), rows.end()), rows.end()) << "column " << j;
  }
  for (double a : {0.0, 1.0, 2.0})
    for (double b : {0.0, 1.0, 2.0}) {
      const double f = 2 * std::max(a, b);
      std::vector<double> base(10, 0.0);
      base[2] = a, base[3] = b;
      EXPECT_TRUE(feasible(extend(0, f, base))) << a << " " << b;
      std::vector<double> fixed(base);
      fixed[1] = f;
      EXPECT_TRUE(admits(fixed, 10));
      fixed[1] = f - 0.5;
      EXPECT_FALSE(admits(fixed, 10));
    }
  preutil_free_attachments(env, lp);
}

TEST_F(GcLin, MinEdgeCases) {
  // Operands with minimal activity 7 and constant 5, presolve on: y = 5.
  ASSERT_EQ(ZLVchgbds(handle, lp, 1, idx(2), "L", val(7)), 0);
  ASSERT_EQ(ZLVchgbds(handle, lp, 1, idx(2), "U", val(9)), 0);
  const int64_t beg[] = {0};
  const int32_t ind[] = {2};
  const double v[] = {1};
  ASSERT_EQ(constraints_minexpr_add(env, lp, 1, 1, 1, beg, 5.0, ind, v, nullptr), 0);
  ASSERT_EQ(linearise_all(), 0);
  EXPECT_EQ(ncols(), 10);
  ASSERT_EQ(nrows(), 1);
  EXPECT_EQ(lp->lpdata->sense[0], 'E');
  EXPECT_EQ(lp->lpdata->rhs[0], 5.0);
  EXPECT_EQ(lp->attach_head, nullptr);
  // Presolve off: y <= 5, the operand row and a selector for the constant
  // (y occurs in no row, so the min keeps its selectors only when asked:
  // the one-sided form applies and no binary is added).
  TearDown();
  SetUp();
  set_int(ZLV_PARAM_PREIND, 0);
  ASSERT_EQ(ZLVchgbds(handle, lp, 1, idx(2), "L", val(7)), 0);
  ASSERT_EQ(ZLVchgbds(handle, lp, 1, idx(2), "U", val(9)), 0);
  ASSERT_EQ(constraints_minexpr_add(env, lp, 1, 1, 1, beg, 5.0, ind, v, nullptr), 0);
  ASSERT_EQ(linearise_all(), 0);
  EXPECT_EQ(lp->lpdata->sense[0], 'L');
  EXPECT_EQ(ncols(), 10);
  ASSERT_NE(lp->attach_head, nullptr);
  const auto *rec = static_cast<const GcMinMaxRecord *>(lp->attach_head->data);
  EXPECT_EQ(rec->lin_flag, 0);
  EXPECT_EQ(rec->const_used, 1);
  EXPECT_EQ(rec->first_aux, 10);
  // The repair moves y onto the minimum.
  std::vector<double> p(10, 0.0);
  p[2] = 8;
  p[1] = 2;
  ASSERT_EQ(lp->attach_head->ops->uncrush(env, lp->attach_head->data, p.data(), 0), 0);
  EXPECT_EQ(p[1], 5.0);
  preutil_free_attachments(env, lp);
  // No operand and no constant: y = 1e20 for min, -1e20 for max.
  for (int kind : {8, 9}) {
    TearDown();
    SetUp();
    // A nonzero count without operands reads no entry (the arrays may be absent).
    ASSERT_EQ(kind == 8 ? constraints_minexpr_add(env, lp, 1, 0, 3, nullptr, 1e20, nullptr, nullptr, nullptr)
                        : constraints_maxexpr_add(env, lp, 1, 0, 3, nullptr, -1e20, nullptr, nullptr, nullptr),
              0);
    ASSERT_EQ(linearise_all(), 0);
    ASSERT_EQ(nrows(), 1);
    EXPECT_EQ(lp->lpdata->rhs[0], kind == 8 ? 1e20 : -1e20);
  }
}

// The one-sided form looks at the quadratic parts term by term: only a
// quadratic term of y, an entry of y in Q, or a linear coefficient that
// pushes y the wrong way keeps the selectors of a min.
TEST_F(GcLin, OneSidedTestReadsTheQuadraticParts) {
  struct Case {
    const char *what;
    int qrow, qcol;     // quadratic term of the constraint
    double ycoef;       // linear coefficient of y (0: none)
    char sense;
    bool yin_q;         // y has an entry in the quadratic objective
    int lin_flag;
  };
  const Case cases[] = {
      {"y elsewhere", 2, 2, 0.0, 'L', false, 0},
      {"y linear, easier when larger", 2, 2, -1.0, 'L', false, 0},
      {"y linear, harder when larger", 2, 2, 1.0, 'L', false, 1},
      {"y in a quadratic term", 1, 1, 0.0, 'L', false, 1},
      {"y in the objective's Q", 2, 2, 0.0, 'L', true, 1},
  };
  for (const Case &c : cases) {
    TearDown();
    SetUp();
    set_int(ZLV_PARAM_PREIND, 0);
    const int li[] = {1};
    const double lv[] = {c.ycoef};
    const int qr[] = {c.qrow}, qc[] = {c.qcol};
    const double qv[] = {1.0};
    ASSERT_EQ(ZLVaddqconstr(handle, lp, c.ycoef != 0.0 ? 1 : 0, 1, 4.0, c.sense, li, lv, qr, qc,
                            qv, nullptr),
              0)
        << c.what;
    if (c.yin_q) {
      ASSERT_EQ(ZLVchgqpcoef(handle, lp, 1, 1, 2.0), 0) << c.what;
    }
    const int64_t beg[] = {0};
    const int32_t ind[] = {2};
    const double v[] = {1};
    ASSERT_EQ(constraints_minexpr_add(env, lp, 1, 1, 1, beg, 5.0, ind, v, nullptr), 0) << c.what;
    ASSERT_EQ(linearise_all(), 0) << c.what;
    ASSERT_NE(lp->attach_head, nullptr) << c.what;
    const auto *rec = static_cast<const GcMinMaxRecord *>(lp->attach_head->data);
    EXPECT_EQ(rec->lin_flag, c.lin_flag) << c.what;
    EXPECT_EQ(ncols(), c.lin_flag == 0 ? 10 : 12) << c.what;
    preutil_free_attachments(env, lp);
  }
}

TEST_F(GcLin, SatisfactionTolerances) {
  const int64_t beg[] = {0};
  const int32_t ind[] = {2};
  const double v[] = {1};
  ASSERT_EQ(constraints_minexpr_add(env, lp, 1, 1, 1, beg, 1e20, ind, v, nullptr), 0);
  void *rec = nullptr;
  ASSERT_EQ(mipbblin_gc_getdata(env, lp, 8, 0, &rec), 0);
  std::vector<double> p(10, 0.0);
  p[2] = 1.0;
  p[1] = 1.0 + 2e-6;
  EXPECT_FALSE(constraints_min_ops.satisfied(env, rec, p.data()));
  p[1] = 1.0 - 0.5e-6;
  EXPECT_TRUE(constraints_min_ops.satisfied(env, rec, p.data()));

  // Piecewise-linear violations: |f(x) - y| summed, the worst named; an
  // argument outside the domain does not count.
  double sum = -1, max = -1;
  int32_t worst = 7;
  ASSERT_EQ(constraints_pwl_quality(env, lp, p.data(), &sum, &max, &worst), 0);
  EXPECT_EQ(worst, -1);
  ASSERT_EQ(constraints_addabs(env, lp, 1, 0, nullptr), 0);        // |x0| = x1
  ASSERT_EQ(constraints_addabs(env, lp, 3, 2, nullptr), 0);        // |x2| = x3
  char buf[16];
  EXPECT_STREQ(constraints_pwl_default_name(lp, 0, buf), "p1");
  EXPECT_FALSE(constraints_has_pwl_names(lp));
  p[0] = -2, p[1] = 2.5, p[2] = 1, p[3] = 0;
  ASSERT_EQ(constraints_pwl_quality(env, lp, p.data(), &sum, &max, &worst), 0);
  EXPECT_DOUBLE_EQ(sum, 1.5);
  EXPECT_DOUBLE_EQ(max, 1.0);
  EXPECT_EQ(worst, 1);
  void *r = nullptr;
  ASSERT_EQ(mipbblin_gc_getdata(env, lp, 7, 0, &r), 0);
  EXPECT_FALSE(constraints_pwl_ops.satisfied(env, r, p.data()));
  p[1] = 2;
  EXPECT_TRUE(constraints_pwl_ops.satisfied(env, r, p.data()));
}

TEST_F(GcLin, FailedLinearisationRollsBack) {
  // Five min constraints with selectors; every allocation of the
  // linearisation fails in turn and leaves the model as it was.
  auto build = [&](ZLVENV *e, ZLVLP **out) {
    int st = 0;
    ZLVLP *q = load_createprob(e, &st, "f");
    std::vector<double> lb(6, 0.0), ub(6, 2.0);
    EXPECT_EQ(ZLVnewcols(handle, q, 6, nullptr, lb.data(), ub.data(), nullptr, nullptr), 0);
    const int rb = 0;
    const double one = 1, rhs = -5;
    for (int y = 0; y < 5; ++y) {
      EXPECT_EQ(ZLVaddrows(handle, q, 0, 1, 1, &rhs, "G", &rb, &y, &one, nullptr, nullptr), 0);
      const int64_t beg[] = {0, 1};
      const int32_t ind[] = {5, (y + 1) % 5};
      const double v[] = {1, 1};
      EXPECT_EQ(constraints_minexpr_add(e, q, y, 2, 2, beg, 1e20, ind, v, nullptr), 0);
    }
    EXPECT_EQ(cache_sync_lp(e, q), 0);
    *out = q;
  };
  ZLVLP *ref = nullptr;
  build(env, &ref);
  const int64_t zero[2] = {0, 0};
  ASSERT_EQ(mipbblin_linearize(env, ref, nullptr, MIPBBLIN_KEEP_INDICATORS, zero), 0);
  EXPECT_EQ(mipbblin_gc_count(env, ref, 8), 5);
  EXPECT_EQ(mipbblin_gc_count(env, ref, 6), 10);
  EXPECT_EQ(ref->lpdata->cols, 16);
  preutil_free_attachments(env, ref);
  load_freeprob(env, &ref);

  Allocator *saved = env->allocator;
  int failures = 0;
  for (int k = 1; k < 2000; ++k) {
    ZLVLP *q = nullptr;
    build(env, &q);
    zelvo_test::FailAllocator fa(k);
    const int64_t before = fa.failures();
    env->allocator = fa.get();
    const int s = mipbblin_linearize(env, q, nullptr, MIPBBLIN_KEEP_INDICATORS, zero);
    env->allocator = saved;
    const bool failed_one = fa.failures() > before;
    if (s != 0) {
      ++failures;
      EXPECT_EQ(s, 1001);
      EXPECT_EQ(q->lpdata->cols, 6);
      EXPECT_EQ(q->lpdata->rows, 5);
      EXPECT_EQ(mipbblin_gc_count(env, q, 8), 5);
      EXPECT_EQ(mipbblin_gc_count(env, q, 6), 0);
      EXPECT_EQ(q->attach_head, nullptr);
    }
    preutil_free_attachments(env, q);
    load_freeprob(env, &q);
    if (!failed_one) break;
  }
  EXPECT_GT(failures, 20);
}

}  // namespace

namespace {

// A full linearisation whose bound tightening or semi-continuous rewriting
// fails has taken no snapshot of this call yet: the model keeps its own
// columns and rows (rolling back to an earlier snapshot would delete them).
TEST_F(GcLin, FailedFullLinearisationKeepsTheModel) {
  const int64_t zero[2] = {0, 0};
  Allocator *saved = env->allocator;
  int failures = 0;
  for (int k = 1; k < 2000; ++k) {
    int st = 0;
    ZLVLP *q = load_createprob(env, &st, "f");
    std::vector<double> lb(3, 0.0), ub(3, 2.0);
    ASSERT_EQ(ZLVnewcols(handle, q, 3, nullptr, lb.data(), ub.data(), nullptr, nullptr), 0);
    const int rb = 0, c2 = 2;
    const double one = 1, rhs = 1;
    ASSERT_EQ(ZLVaddrows(handle, q, 0, 1, 1, &rhs, "G", &rb, &c2, &one, nullptr, nullptr), 0);
    // x0 = min(x1, x2), limited both ways: the selector form.
    const int64_t beg[] = {0, 1};
    const int32_t ind[] = {1, 2};
    const double v[] = {1, 1};
    ASSERT_EQ(constraints_minexpr_add(env, q, 0, 2, 2, beg, 1e20, ind, v, nullptr), 0);
    ASSERT_EQ(cache_sync_lp(env, q), 0);
    zelvo_test::FailAllocator fa(k);
    env->allocator = fa.get();
    const int s = mipbblin_linearize(env, q, nullptr, 0, zero);
    env->allocator = saved;
    if (s != 0) {
      ++failures;
      EXPECT_EQ(s, 1001) << k;
      EXPECT_EQ(q->lpdata->cols, 3) << k;
      EXPECT_EQ(q->lpdata->rows, 1) << k;
      EXPECT_EQ(mipbblin_gc_count(env, q, 8), 1) << k;
    } else {
      EXPECT_GT(q->lpdata->rows, 1);
    }
    preutil_free_attachments(env, q);
    load_freeprob(env, &q);
    if (fa.failures() == 0) break;
  }
  EXPECT_GT(failures, 2);
}

// Every allocation of a piecewise-linear linearisation fails in turn, for
// each formulation: 1001 and the model as before.
TEST_F(GcLin, FailedPiecewiseLinearisationRollsBack) {
  const double xs[] = {0, 1, 1, 2, 3}, ys[] = {0, 1, 2, 0, 1};
  const int64_t zero[2] = {0, 0};
  Allocator *saved = env->allocator;
  for (int choice : {1, 0, 2}) {
    SCOPED_TRACE(choice);
    set_int(2101, choice);
    int failures = 0;
    for (int k = 1; k < 5000; ++k) {
      int st = 0;
      ZLVLP *q = load_createprob(env, &st, "f");
      const double lb[2] = {-2, -50}, ub[2] = {4, 50};
      ASSERT_EQ(ZLVnewcols(handle, q, 2, nullptr, lb, ub, nullptr, nullptr), 0);
      ASSERT_EQ(constraints_addpwl(env, q, 1, 0, 5, xs, -1.0, 0.5, ys, nullptr), 0);
      ASSERT_EQ(cache_sync_lp(env, q), 0);
      zelvo_test::FailAllocator fa(k);
      env->allocator = fa.get();
      const int s = mipbblin_linearize(env, q, nullptr, MIPBBLIN_KEEP_INDICATORS, zero);
      env->allocator = saved;
      if (s != 0) {
        ++failures;
        EXPECT_EQ(s, 1001);
        EXPECT_EQ(q->lpdata->cols, 2);
        EXPECT_EQ(q->lpdata->rows, 0);
        EXPECT_EQ(mipbblin_gc_count(env, q, 7), 1);
        EXPECT_EQ(mipbblin_gc_count(env, q, 6), 0);
        EXPECT_TRUE(q->lpdata->sos == nullptr || q->lpdata->sos->count == 0);
        EXPECT_EQ(q->attach_head, nullptr);
      } else {
        EXPECT_GT(q->lpdata->cols, 2);
      }
      preutil_free_attachments(env, q);
      load_freeprob(env, &q);
      if (fa.failures() == 0) break;
    }
    EXPECT_GT(failures, 10);
  }
}

}  // namespace
