// The mixed-integer presolve over problems with a quadratic objective:
// generated convex MIQPs keep their enumerated optimum through the
// presolve (the presolved problem carries the mapped costs and Q, and its
// optimum postsolves to an optimal original point), the search reaches
// the same optimum with presolve on and off, and concave columns outside
// every row become binaries with their terms rewritten.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "bruteforce.h"
#include "mippass_fixture.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipstruct/mippreso.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"

namespace {

// (k, p, q) with k <= p: the objective term q x_k x_p, or q x_k^2 / 2 for
// k = p (Q holds q at (k, p) and (p, k)).
using Term = std::tuple<int, int, double>;

struct Miqp {
  bruteforce::Mip m;
  std::vector<Term> q;
};

double value(const Miqp &p, const std::vector<double> &x) {
  double v = bruteforce::objective(p.m, x);
  for (const auto &[k, l, q] : p.q) v += (k == l ? 0.5 : 1.0) * q * x[size_t(k)] * x[size_t(l)];
  return v;
}

struct Best {
  bool feasible = false;
  double objective = 0.0;
  int64_t points = 0;  // size of the box
};

// Every integer point of the box (continuous columns on their integer
// points: the data are integral, so the envelopes of products take
// integral values there); points 0 when the box is too large to walk.
Best enumerate(const Miqp &p) {
  Best b;
  const int n = p.m.cols();
  b.points = 1;
  for (int j = 0; j < n; ++j) {
    const double w = p.m.ub[size_t(j)] - p.m.lb[size_t(j)] + 1;
    if (!(w >= 1 && w < 1e6) || double(b.points) * w > 4e5) {
      b.points = 0;
      return b;
    }
    b.points *= int64_t(w);
  }
  std::vector<double> x(p.m.lb);
  for (int j = 0; j < n; ++j) x[size_t(j)] = std::ceil(x[size_t(j)] - 1e-9);
  for (;;) {
    if (bruteforce::feasible(p.m, x)) {
      const double v = value(p, x);
      if (!b.feasible || (p.m.objsen > 0 ? v < b.objective : v > b.objective)) b.objective = v;
      b.feasible = true;
    }
    int j = 0;
    for (; j < n && (x[size_t(j)] += 1) > p.m.ub[size_t(j)] + 1e-9; ++j)
      x[size_t(j)] = std::ceil(p.m.lb[size_t(j)] - 1e-9);
    if (j == n) break;
  }
  return b;
}

// A convex quadratic objective over binaries and small integers: Q is a
// sum of rank-one terms w v v' (v with two entries) plus a nonnegative
// diagonal; rows keep a point of the box feasible in most problems.
// A wide one (ten to twelve columns, mostly binaries, as many rows) runs
// with change tracking on.
Miqp random_miqp(unsigned seed, bool wide = false) {
  std::mt19937 g(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
  Miqp p;
  bruteforce::Mip &m = p.m;
  const int n = wide ? pick(10, 12) : pick(3, 7);
  m.objsen = pick(0, 3) == 0 ? -1 : 1;
  for (int j = 0; j < n; ++j) {
    const bool bin = wide ? j >= 2 : pick(0, 1) == 0;
    const int l = bin ? 0 : pick(-1, 1);
    m.lb.push_back(l);
    m.ub.push_back(bin ? 1 : l + pick(1, wide ? 2 : 3));
    m.obj.push_back(pick(-5, 5));
    m.ctype.push_back(bin ? 'B' : 'I');
  }
  std::vector<double> x0;
  for (int j = 0; j < n; ++j) x0.push_back(pick(int(m.lb[size_t(j)]), int(m.ub[size_t(j)])));
  const int rows = wide ? pick(10, 12) : pick(0, 3);
  const char senses[] = {'L', 'G', 'E'};
  for (int i = 0; i < rows; ++i) {
    bruteforce::Row r{senses[pick(0, 2)], 0, 0, {}, {}};
    double at = 0;
    for (int j = 0; j < n; ++j) {
      if (pick(0, 2) == 0 || (wide && pick(0, 2) != 0)) continue;
      const int a = pick(-3, 3);
      if (a == 0) continue;
      r.cols.push_back(j);
      r.vals.push_back(a);
      at += a * x0[size_t(j)];
    }
    r.rhs = r.sense == 'L' ? at + pick(0, 2) : r.sense == 'G' ? at - pick(0, 2) : at;
    m.rows.push_back(r);
  }
  // Q in the objective's own sense: convex for a minimisation, concave
  // for a maximisation.
  std::vector<std::vector<double>> Q(size_t(n), std::vector<double>(size_t(n), 0.0));
  for (int t = wide ? pick(2, 5) : pick(1, 3); t > 0; --t) {
    const int a = pick(0, n - 1), b = pick(0, n - 1);
    const double va = pick(1, 2), vb = pick(-2, 2), w = pick(1, 2);
    Q[size_t(a)][size_t(a)] += w * va * va;
    Q[size_t(b)][size_t(b)] += w * vb * vb;
    if (a != b) {
      Q[size_t(a)][size_t(b)] += w * va * vb;
      Q[size_t(b)][size_t(a)] += w * va * vb;
    } else {
      Q[size_t(a)][size_t(a)] += 2 * w * va * vb;
    }
  }
  for (int j = 0; j < n; ++j)
    if (pick(0, 2) == 0) Q[size_t(j)][size_t(j)] += pick(1, 3);
  for (int k = 0; k < n; ++k)
    for (int l = k; l < n; ++l)
      if (Q[size_t(k)][size_t(l)] != 0) p.q.push_back({k, l, m.objsen * Q[size_t(k)][size_t(l)]});
  return p;
}

class MiqpPresolve : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    ASSERT_EQ(status, 0);
    env = api_inner_env(handle);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 0), 0);
    fresh();
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
  void fresh() {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "miqp");
    ASSERT_EQ(status, 0);
  }
  void load(const Miqp &p) {
    ASSERT_EQ(bruteforce::load(handle, lp, p.m), 0);
    const int n = p.m.cols();
    std::vector<std::vector<std::pair<int, double>>> cols(static_cast<size_t>(n));
    for (const auto &[k, l, q] : p.q) {
      cols[size_t(k)].push_back({l, q});
      if (l != k) cols[size_t(l)].push_back({k, q});
    }
    std::vector<ZLVNNZ> beg;
    std::vector<int> cnt, ind;
    std::vector<double> val;
    for (const auto &c : cols) {
      beg.push_back(ZLVNNZ(ind.size()));
      cnt.push_back(int(c.size()));
      for (const auto &[r, q] : c) {
        ind.push_back(r);
        val.push_back(q);
      }
    }
    ind.push_back(0);
    val.push_back(0);
    ASSERT_EQ(ZLVcopyquad(handle, lp, beg.data(), cnt.data(), ind.data(), val.data()), 0);
  }
  // The presolved problem with its quadratic objective.
  Miqp presolved() const {
    Miqp out;
    bruteforce::Mip &m = out.m;
    const ZLVLP *p = lp->presolve->presolved;
    const LpData *d = p->lpdata;
    m.objsen = d->objsen;
    m.offset = d->objoffset;
    m.obj.assign(d->obj, d->obj + d->cols);
    m.lb.assign(d->lb, d->lb + d->cols);
    m.ub.assign(d->ub, d->ub + d->cols);
    m.ctype = std::string(d->ctype, size_t(d->cols));
    m.rows.resize(size_t(d->rows));
    for (int i = 0; i < d->rows; ++i) {
      m.rows[size_t(i)].sense = d->sense[i];
      m.rows[size_t(i)].rhs = d->rhs[i];
      m.rows[size_t(i)].range = d->rngval != nullptr ? d->rngval[i] : 0.0;
    }
    for (int j = 0; j < d->cols; ++j)
      for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k) {
        m.rows[size_t(d->matind[k])].cols.push_back(j);
        m.rows[size_t(d->matind[k])].vals.push_back(d->matval[k]);
      }
    const QMatrix *q = p->qpdata != nullptr ? p->qpdata->q : nullptr;
    if (q == nullptr) return out;
    for (int j = 0; j < d->cols; ++j) {
      if (q->diagonal) {
        if (q->diag[j] != 0) out.q.push_back({j, j, q->diag[j]});
        continue;
      }
      for (int64_t k = q->beg[j]; k < q->beg[j] + q->cnt[j]; ++k)
        if (q->rowind[k] >= j) out.q.push_back({j, q->rowind[k], q->val[k]});
    }
    return out;
  }
  // An optimal point of the presolved problem, by enumeration.
  std::vector<double> optimum_of(const Miqp &p, double want) const {
    const int n = p.m.cols();
    if (n == 0) return {};
    std::vector<double> x(p.m.lb);
    for (int j = 0; j < n; ++j) x[size_t(j)] = std::ceil(x[size_t(j)] - 1e-9);
    for (;;) {
      if (bruteforce::feasible(p.m, x) && std::fabs(value(p, x) - want) <= 1e-9) return x;
      int j = 0;
      for (; j < n && (x[size_t(j)] += 1) > p.m.ub[size_t(j)] + 1e-9; ++j)
        x[size_t(j)] = std::ceil(p.m.lb[size_t(j)] - 1e-9);
      if (j == n) return {};
    }
  }

  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
};

// The presolved problem, Q included, has the enumerated optimum, and its
// optimum postsolves to an optimal point of the original: at defaults,
// without the product linearisation, with primal or dual reductions only
// and with every optional pass on.
TEST_F(MiqpPresolve, EnumeratedOptimumIsKept) {
  struct Variant {
    const char *name;
    int reduce, qtolin, all;
  } variants[] = {{"defaults", 3, 1, 0}, {"no products", 3, 0, 0}, {"primal", 1, 1, 0},
                  {"dual", 2, 1, 0},     {"all passes", 3, 1, 1}};
  int checked = 0, quadratic_left = 0, too_large = 0;
  for (unsigned seed = 1; seed <= 2000; ++seed) {
    const Miqp p = random_miqp(seed, seed % 5 == 0);
    const Best want = enumerate(p);
    for (const Variant &v : variants) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " " + v.name);
      fresh();
      ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_REDUCE, v.reduce), 0);
      ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_QTOLININD, v.qtolin), 0);
      ASSERT_EQ(zlvparams_set_int(env, 1159, v.all), 0);
      ASSERT_EQ(zlvparams_set_int(env, 2146, v.all ? 2 : 0), 0);
      ASSERT_EQ(zlvparams_set_int(env, 1094, v.all ? 1 : -1), 0);
      ASSERT_EQ(zlvparams_set_long(env, 2189, v.all ? 0 : int64_t(1) << 49), 0);
      load(p);
      const int st = mippreso_presolve(env, lp, nullptr, 0, nullptr);
      if (!want.feasible) {
        EXPECT_TRUE(st == 0 || st == 1117 || st == 1101) << st;
        continue;
      }
      ASSERT_EQ(st, 0);
      // Without a state nothing was reduced.
      if (lp->presolve == nullptr) continue;
      std::vector<double> y;
      double got = 0;
      if (lp->presolve->presolved == nullptr) {
        got = lp->presolve->obj_offset;  // everything was removed
      } else {
        const Miqp r = presolved();
        quadratic_left += !r.q.empty();
        const Best b = enumerate(r);
        if (b.points == 0) {  // product columns made the box too large to walk
          ++too_large;
          continue;
        }
        ASSERT_TRUE(b.feasible);
        got = b.objective;
        y = optimum_of(r, got);
        ASSERT_EQ(int(y.size()), r.m.cols());
      }
      EXPECT_NEAR(got, want.objective, 1e-9);
      std::vector<double> x(size_t(p.m.cols()));
      y.push_back(0.0);  // a presolved problem without columns still takes a point
      const double *py = lp->presolve->presolved != nullptr ? y.data() : nullptr;
      ASSERT_EQ(preadv_uncrushx(env, lp, x.data(), py, p.m.cols()), 0);
      EXPECT_TRUE(bruteforce::feasible(p.m, x));
      EXPECT_NEAR(value(p, x), want.objective, 1e-9);
      ++checked;
    }
  }
  EXPECT_GT(checked, 300);
  EXPECT_LT(too_large, checked / 20);
  EXPECT_GT(quadratic_left, 50);  // many presolved problems still hold Q
}

// Products with a binary factor leave Q for product columns and their
// envelope rows in the presolve of a MIQP; without the linearisation they
// stay in the presolved Q. Both keep the optimum.
TEST_F(MiqpPresolve, BinaryProductsAreLinearisedInPresolve) {
  // min 3 x y - 2 x - 2 y + z^2 - 3 z over binaries x, y and z in [0, 3],
  // x + y + z <= 3 (optimum -4 at x = 1, y = 0, z = 1 or 2).
  Miqp p;
  p.m.obj = {-2, -2, -3};
  p.m.lb = {0, 0, 0};
  p.m.ub = {1, 1, 3};
  p.m.ctype = "BBI";
  p.m.rows = {{'L', 3, 0, {0, 1, 2}, {1, 1, 1}}};
  p.q = {{0, 1, 3}, {2, 2, 2}};
  ASSERT_EQ(enumerate(p).objective, -4);
  struct Case {
    int qtolin;
    size_t terms_left;
  } cases[] = {{1, 1}, {0, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.qtolin);
    fresh();
    ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_QTOLININD, c.qtolin), 0);
    load(p);
    ASSERT_EQ(mippreso_presolve(env, lp, nullptr, 0, nullptr), 0);
    // Without a state nothing was reduced.
    if (lp->presolve == nullptr) {
      EXPECT_EQ(c.qtolin, 0);
      continue;
    }
    ASSERT_NE(lp->presolve->presolved, nullptr);
    const Miqp r = presolved();
    EXPECT_EQ(r.q.size(), c.terms_left);
    EXPECT_EQ(enumerate(r).objective, -4);
  }
}

// A non-binary column of range one made binary (x3 = 1 + y) and later
// fixed at y = 1, a value equal to x3's original lower bound, postsolves
// to x3 = 2.
TEST_F(MiqpPresolve, LatticeBinaryFixedAtAnOriginalBoundPostsolves) {
  // max 4 x0 + 5 x1 + 3 x2 - 5 x3 - x1^2 / 2 - 2 x2^2 over x0 binary,
  // x1 in [0, 2], x2 in [1, 4], x3 in [1, 2] integers,
  // -x0 + 2 x1 + 2 x3 = 8, -2 x0 + x1 = 2 (optimum -1 at 0, 2, 1, 2).
  Miqp p;
  p.m.objsen = -1;
  p.m.obj = {4, 5, 3, -5};
  p.m.lb = {0, 0, 1, 1};
  p.m.ub = {1, 2, 4, 2};
  p.m.ctype = "BIII";
  p.m.rows = {{'E', 8, 0, {0, 1, 3}, {-1, 2, 2}}, {'E', 2, 0, {0, 1}, {-2, 1}}};
  p.q = {{1, 1, -1}, {2, 2, -4}};
  ASSERT_EQ(enumerate(p).objective, -1);
  ASSERT_EQ(zlvparams_set_int(env, 1159, 1), 0);
  ASSERT_EQ(zlvparams_set_int(env, 2146, 2), 0);
  load(p);
  ASSERT_EQ(mippreso_presolve(env, lp, nullptr, 0, nullptr), 0);
  ASSERT_NE(lp->presolve, nullptr);
  ASSERT_EQ(lp->presolve->presolved, nullptr);  // solved by presolve
  std::vector<double> x(4);
  ASSERT_EQ(preadv_uncrushx(env, lp, x.data(), nullptr, 4), 0);
  EXPECT_EQ(x, (std::vector<double>{0, 2, 1, 2}));
}

// The search solves the generated MIQPs to the enumerated optimum with
// presolve on and off.
TEST_F(MiqpPresolve, SearchReachesTheOptimumWithPresolveOnAndOff) {
  int solved = 0;
  for (unsigned seed = 200; seed < 240; ++seed) {
    const Miqp p = random_miqp(seed, seed % 4 == 0);
    const Best want = enumerate(p);
    for (int pre = 0; pre <= 1; ++pre) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " presolve " + std::to_string(pre));
      fresh();
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, pre), 0);
      load(p);
      ASSERT_EQ(ZLVmipopt(handle, lp), 0);
      const int stat = ZLVgetstat(handle, lp);
      if (!want.feasible) {
        EXPECT_TRUE(stat == 103 || stat == 119) << stat;
        continue;
      }
      ASSERT_TRUE(stat == 101 || stat == 102) << stat;
      double z = 0;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
      EXPECT_NEAR(z, want.objective, 1e-5);
      std::vector<double> x(size_t(p.m.cols()));
      ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, p.m.cols() - 1), 0);
      for (double &v : x) v = std::round(v);
      EXPECT_TRUE(bruteforce::feasible(p.m, x));
      EXPECT_NEAR(value(p, x), want.objective, 1e-5);
      ++solved;
    }
  }
  EXPECT_GT(solved, 50);
}

}  // namespace

namespace {

using mippass::clk;

// Concave columns outside every row on hand-made states: each converted
// column is a binary whose objective, with its terms rewritten, equals the
// original at both ends; convex or row-bound columns stay.
class ConcaveColumns : public mippass::PassFixture {
 protected:
  PresolveState *with_q(const bruteforce::Mip &m, const std::vector<Term> &terms) {
    PresolveState *ps = build(m);
    if (ps == nullptr) return nullptr;
    Allocator *a = env->allocator;
    const int32_t cap = ps->col_capacity;
    std::vector<std::vector<std::pair<int, double>>> cols(size_t(ps->ncols));
    for (const auto &[k, p, q] : terms) {
      cols[size_t(k)].push_back({p, q});
      if (p != k) cols[size_t(p)].push_back({k, q});
    }
    ps->q_start = static_cast<int64_t *>(zlvsys_calloc(a, size_t(cap) + 1, sizeof(int64_t)));
    ps->q_count = static_cast<int32_t *>(zlvsys_calloc(a, size_t(cap), sizeof(int32_t)));
    ps->q_rowidx = static_cast<int32_t *>(zlvsys_calloc(a, 2 * terms.size() + 1, sizeof(int32_t)));
    ps->q_value = static_cast<double *>(zlvsys_calloc(a, 2 * terms.size() + 1, sizeof(double)));
    int64_t at = 0;
    for (int32_t j = 0; j < ps->ncols; ++j) {
      ps->q_start[j] = at;
      ps->q_count[j] = int32_t(cols[size_t(j)].size());
      for (const auto &[p, q] : cols[size_t(j)]) {
        ps->q_rowidx[at] = p;
        ps->q_value[at++] = q;
      }
    }
    for (int32_t j = ps->ncols; j <= cap; ++j) ps->q_start[j] = at;
    ps->q_nnz = at;
    return ps;
  }
  // The state's objective at y (its columns' own values).
  static double state_value(const PresolveState *ps, const std::vector<double> &y) {
    double v = ps->obj_offset;
    for (int32_t j = 0; j < ps->ncols; ++j) {
      v += ps->obj[j] * y[size_t(j)];
      for (int64_t t = ps->q_start[j]; t < ps->q_start[j] + ps->q_count[j]; ++t)
        v += 0.5 * ps->q_value[t] * y[size_t(j)] * y[size_t(ps->q_rowidx[t])];
    }
    return v;
  }
};

TEST_F(ConcaveColumns, ConvertedColumnsKeepTheObjectiveAtTheirEnds) {
  // Columns: x0 in [1, 3] and x2 in [-2, 0] outside every row, concave
  // along themselves; x1 in [0, 2] in a row; x3 in [0, 2] outside the rows
  // but convex; x4 in [0, 1] continuous with a concave square.
  bruteforce::Mip m;
  m.objsen = 1;
  m.obj = {1, -1, 2, 1, 3};
  m.lb = {1, 0, -2, 0, 0};
  m.ub = {3, 2, 0, 2, 1};
  m.ctype = "IIIII";
  m.rows = {{'L', 2, 0, {1}, {1}}};
  const std::vector<Term> terms = {{0, 0, -2}, {0, 1, 3}, {0, 2, 1}, {1, 1, 2},
                                   {2, 2, -1}, {3, 3, 4}, {1, 3, 1}, {4, 4, -3}};
  PresolveState *ps = with_q(m, terms);
  ASSERT_NE(ps, nullptr);
  ps->ctype[4] = 'C';
  Miqp orig{m, terms};
  ASSERT_EQ(mippreso_concave_to_binary(env, ps), 0);
  const std::string types(ps->ctype, ps->ctype + 5);
  EXPECT_EQ(types, "BIBIB");
  EXPECT_EQ(ps->lb[0], 0.0);
  EXPECT_EQ(ps->ub[0], 1.0);
  EXPECT_EQ(ps->lb[2], 0.0);
  EXPECT_EQ(ps->ub[2], 1.0);
  // x0 = 1 + 2 y0, x2 = -2 + 2 y2, the others as they are.
  for (int y0 = 0; y0 <= 1; ++y0)
    for (int x1 = 0; x1 <= 2; ++x1)
      for (int y2 = 0; y2 <= 1; ++y2)
        for (int x3 = 0; x3 <= 2; ++x3)
          for (int x4 = 0; x4 <= 1; ++x4) {
            const std::vector<double> y = {double(y0), double(x1), double(y2), double(x3), double(x4)};
            const std::vector<double> x = {1.0 + 2 * y0, double(x1), -2.0 + 2 * y2, double(x3), double(x4)};
            EXPECT_NEAR(state_value(ps, y), value(orig, x), 1e-12);
          }
  // The records map the binaries back to the original columns.
  int records = 0;
  for (const AuxReductionRecord *r = ps->aux_reduction_top; r != nullptr; r = r->next) ++records;
  EXPECT_EQ(records, 2);
}

TEST_F(ConcaveColumns, DiagonalObjectiveConvertsOnlyConcaveUnitColumns) {
  bruteforce::Mip m;
  m.objsen = -1;  // maximising a convex square is the concave case
  m.obj = {1, 1, 1, 1};
  m.lb = {0, 0, 0, 0};
  m.ub = {1, 1, 1, 2};
  m.ctype = "IIII";
  m.rows = {{'L', 1, 0, {2}, {1}}};
  PresolveState *ps = build(m);
  ASSERT_NE(ps, nullptr);
  for (int j = 0; j < 4; ++j) ps->ctype[j] = 'C';
  ps->q_diag = static_cast<double *>(zlvsys_calloc(env->allocator, size_t(ps->col_capacity), sizeof(double)));
  ps->q_diag[0] = 3;   // converted
  ps->q_diag[1] = -3;  // convex for a maximisation: stays
  ps->q_diag[2] = 3;   // in a row: stays
  ps->q_diag[3] = 3;   // not over [0, 1]: stays
  ASSERT_EQ(mippreso_concave_to_binary(env, ps), 0);
  EXPECT_EQ(std::string(ps->ctype, ps->ctype + 4), "BCCC");
  EXPECT_EQ(ps->q_diag[0], 3.0);
}

}  // namespace
