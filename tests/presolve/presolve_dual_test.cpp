// The dual form of the presolved problem: the decision on its shape, the
// dual built from the presolved LP (bound columns, senses, names) and the
// solution of the original problem recovered through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "presolve_fixture.h"
#include "solution_check.h"
#include "support/failalloc.h"
#include "zelvo.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_summary.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using presolve_test::INF;
using presolve_test::Log;
using presolve_test::Model;

class DualForm : public presolve_test::LoggedFixture {
 protected:
  void SetUp() override {
    LoggedFixture::SetUp();
  }
  double direct(const Model &m, int objsen) {
    int s = 0;
    ZLVLP *q = ZLVcreateprob(env, &s, "direct");
    EXPECT_EQ(presolve_test::load(env, q, m), 0);
    EXPECT_EQ(ZLVchgobjsen(env, q, objsen), 0);
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
    EXPECT_EQ(ZLVdualopt(env, q), 0);
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 1), 0);
    EXPECT_EQ(ZLVgetstat(env, q), 1);
    double z = NAN;
    EXPECT_EQ(ZLVgetobjval(env, q, &z), 0);
    ZLVfreeprob(env, &q);
    return z;
  }
};

// Dense rows leave presolve nothing to remove, so the presolved problem is
// the dual of the whole model.
TEST_F(DualForm, FormedDualKeepsTheOptimum) {
  const std::vector<std::vector<double>> rows = {
      {1, 2, 1, 3}, {2, -1, 3, 1}, {1, 1, -2, 2}};
  struct C {
    const char *what;
    std::vector<double> lb, ub;
    std::string sense;
  };
  const std::vector<C> cases = {
      {"nonnegative columns", {0, 0, 0, 0}, {INF, INF, INF, INF}, "LGL"},
      {"boxed and shifted columns", {2, 0, -1, 0}, {5, 4, 3, INF}, "LLG"},
      {"free and nonpositive columns", {-INF, 0, -INF, 0}, {INF, 6, 0, 6}, "LGE"},
      {"a column fixed at 0", {0, 0, 0, 0}, {6, 0, 6, 6}, "LLL"},
  };
  for (const C &c : cases)
    for (int objsen : {1, -1}) {
      SCOPED_TRACE(std::string(c.what) + (objsen > 0 ? " min" : " max"));
      const Model m{c.lb, c.ub, {1, -2, 1.5, -1}, rows, c.sense, {12, 1, 10}};
      Model run = m;
      if (objsen < 0)
        for (double &v : run.obj) v = -v;
      const double want = direct(run, objsen);
      ASSERT_EQ(presolve_test::load(env, lp, run), 0);
      ASSERT_EQ(ZLVchgobjsen(env, lp, objsen), 0);
      ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREDUAL, 1), 0);
      log.text.clear();
      ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
      ASSERT_NE(lp->presolve, nullptr);
      EXPECT_EQ(lp->presolve->dual_mode, 1);
      ZLVCLPptr red = nullptr;
      ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
      // A model presolve removes entirely has no dual to form.
      if (red != nullptr) {
        EXPECT_EQ(ZLVgetobjsen(env, red), -objsen);
        EXPECT_LE(ZLVgetnumrows(env, red), 4) << "one dual row per presolved column";
        int prestat = 0;
        EXPECT_EQ(ZLVgetprestat(env, lp, &prestat, nullptr, nullptr, nullptr, nullptr), 1119);
        int s = 0;
        ZLVLP *q = ZLVcloneprob(env, red, &s);
        EXPECT_EQ(ZLVdualopt(env, q), 0);
        EXPECT_EQ(ZLVgetstat(env, q), 1);
        double z = NAN;
        EXPECT_EQ(ZLVgetobjval(env, q, &z), 0);
        ZLVfreeprob(env, &q);
        EXPECT_NEAR(z, want, 1e-9 * (1 + std::fabs(want)));
      }
      // Through the optimiser: the postsolved primal meets the model.
      ASSERT_EQ(ZLVfreepresolve(env, lp), 0);
      ASSERT_EQ(ZLVprimopt(env, lp), 0);
      ASSERT_EQ(ZLVgetstat(env, lp), 1);
      std::vector<double> x(4);
      ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, 3), 0);
      double obj = 0;
      for (int j = 0; j < 4; ++j) {
        EXPECT_GE(x[size_t(j)], run.lb[size_t(j)] - 1e-7);
        EXPECT_LE(x[size_t(j)], run.ub[size_t(j)] + 1e-7);
        obj += run.obj[size_t(j)] * x[size_t(j)];
      }
      for (size_t i = 0; i < rows.size(); ++i) {
        double a = 0;
        for (int j = 0; j < 4; ++j) a += rows[i][size_t(j)] * x[size_t(j)];
        if (run.sense[i] == 'L') {
          EXPECT_LE(a, run.rhs[i] + 1e-7) << i;
        } else if (run.sense[i] == 'G') {
          EXPECT_GE(a, run.rhs[i] - 1e-7) << i;
        } else {
          EXPECT_NEAR(a, run.rhs[i], 1e-7) << i;
        }
      }
      EXPECT_NEAR(obj, want, 1e-7 * (1 + std::fabs(want)));
      ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREDUAL, 0), 0);
    }
}

// The built dual, whole, under both senses (X = +1 minimise, -1 maximise):
// x1 in [0, inf) gives an 'L' row ('G' when maximising) and no bound
// column; x2 free an 'E' row and none; x3 fixed at 0 one upper-bound
// column "w2" with entry -X; x4 in [2, 5] an 'E' row with "z3" (entry X,
// objective X*2) and "w3" (entry -X, objective -X*5). The first columns
// are the primal rows with their right-hand sides as costs and the row
// duals' bounds; the dual right-hand sides are the primal costs.
TEST_F(DualForm, BoundColumnsAndSenses) {
  const Model m{{0, -INF, 0, 2},
                {INF, INF, 0, 5},
                {1, -2, 1.5, -1},
                {{1, 2, 1, 3}, {2, -1, 3, 1}, {1, 1, -2, 2}},
                "LLL",
                {12, 1, 10}};
  for (int objsen : {1, -1}) {
    SCOPED_TRACE(objsen);
    const double X = objsen;
    ASSERT_EQ(presolve_test::load(env, lp, m), 0);
    ASSERT_EQ(ZLVchgobjsen(env, lp, objsen), 0);
    // Named rows name the dual's first columns; unnamed columns name the
    // dual rows by default.
    const int rows_idx[3] = {0, 1, 2};
    char r1[] = "r1", r2[] = "r2", r3[] = "r3";
    char *rnames[3] = {r1, r2, r3};
    ASSERT_EQ(ZLVchgrowname(env, lp, 3, rows_idx, rnames), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREDUAL, 1), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_REDUCE, 0), 0);
    ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
    ZLVCLPptr red = nullptr;
    ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(ZLVgetobjsen(env, red), -objsen);
    ASSERT_EQ(ZLVgetnumrows(env, red), 4);
    ASSERT_EQ(ZLVgetnumcols(env, red), 6);
    std::vector<char> sense(4);
    ASSERT_EQ(ZLVgetsense(env, red, sense.data(), 0, 3), 0);
    EXPECT_EQ(std::string(sense.begin(), sense.end()), objsen > 0 ? "LELE" : "GEGE");
    std::vector<double> rhs(4), obj(6), lb(6), ub(6);
    ASSERT_EQ(ZLVgetrhs(env, red, rhs.data(), 0, 3), 0);
    ASSERT_EQ(ZLVgetobj(env, red, obj.data(), 0, 5), 0);
    ASSERT_EQ(ZLVgetlb(env, red, lb.data(), 0, 5), 0);
    ASSERT_EQ(ZLVgetub(env, red, ub.data(), 0, 5), 0);
    EXPECT_EQ(rhs, m.obj);
    EXPECT_EQ(obj, (std::vector<double>{12, 1, 10, 0, 2 * X, -5 * X}));
    // 'L' rows: duals at most 0 when minimising, at least 0 when maximising.
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(lb[size_t(k)], objsen > 0 ? -INF : 0.0) << k;
      EXPECT_EQ(ub[size_t(k)], objsen > 0 ? 0.0 : INF) << k;
    }
    for (int k = 3; k < 6; ++k) {
      EXPECT_EQ(lb[size_t(k)], 0.0) << k;
      EXPECT_EQ(ub[size_t(k)], INF) << k;
    }
    std::vector<ZLVNNZ> beg(7);
    std::vector<int> ind(32);
    std::vector<double> val(32);
    int nz = 0, surplus = 0;
    ASSERT_EQ(ZLVgetcols(env, red, &nz, beg.data(), ind.data(), val.data(), 32, &surplus, 0, 5), 0);
    beg[6] = nz;
    ASSERT_EQ(nz, 12 + 3);
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(beg[size_t(i) + 1] - beg[size_t(i)], 4) << i;
      for (ZLVNNZ k = beg[size_t(i)]; k < beg[size_t(i) + 1]; ++k)
        EXPECT_EQ(val[size_t(k)], m.rows[size_t(i)][size_t(ind[size_t(k)])]) << i;
    }
    const std::vector<std::pair<int, double>> bound_entries = {{2, -X}, {3, X}, {3, -X}};
    for (int k = 3; k < 6; ++k) {
      ASSERT_EQ(beg[size_t(k) + 1] - beg[size_t(k)], 1) << k;
      EXPECT_EQ(ind[size_t(beg[size_t(k)])], bound_entries[size_t(k - 3)].first) << k;
      EXPECT_EQ(val[size_t(beg[size_t(k)])], bound_entries[size_t(k - 3)].second) << k;
    }
    auto name_of = [&](bool col, int k) {
      char buf[32] = {};
      int surplus2 = 0;
      char *p[1] = {nullptr};
      const int s = col ? ZLVgetcolname(env, red, p, buf, sizeof buf, &surplus2, k, k)
                        : ZLVgetrowname(env, red, p, buf, sizeof buf, &surplus2, k, k);
      EXPECT_EQ(s, 0);
      return std::string(p[0] != nullptr ? p[0] : "");
    };
    std::vector<std::string> cols, rows;
    for (int k = 0; k < 6; ++k) cols.push_back(name_of(true, k));
    for (int k = 0; k < 4; ++k) rows.push_back(name_of(false, k));
    EXPECT_EQ(cols, (std::vector<std::string>{"r1", "r2", "r3", "w2", "z3", "w3"}));
    EXPECT_EQ(rows, (std::vector<std::string>{"x1", "x2", "x3", "x4"}));
    ASSERT_EQ(ZLVfreepresolve(env, lp), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_REDUCE, 3), 0);
  }
}

// Without names the bound columns are still named "z"/"w" with their
// primal column's index; the other lines take their default names.
TEST_F(DualForm, UnnamedProblemNamesItsBoundColumns) {
  const Model m{{0, -INF, 0, 2},
                {INF, INF, 0, 5},
                {1, -2, 1.5, -1},
                {{1, 2, 1, 3}, {2, -1, 3, 1}, {1, 1, -2, 2}},
                "LLL",
                {12, 1, 10}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREDUAL, 1), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_REDUCE, 0), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
  ASSERT_NE(red, nullptr);
  ASSERT_EQ(ZLVgetnumcols(env, red), 6);
  std::vector<std::string> cols;
  for (int k = 0; k < 6; ++k) {
    char buf[32] = {};
    int surplus = 0;
    char *p[1] = {nullptr};
    EXPECT_EQ(ZLVgetcolname(env, red, p, buf, sizeof buf, &surplus, k, k), 0);
    cols.push_back(p[0] != nullptr ? p[0] : "");
  }
  EXPECT_EQ(cols, (std::vector<std::string>{"c1", "c2", "c3", "w2", "z3", "w3"}));
  ASSERT_EQ(ZLVfreepresolve(env, lp), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_REDUCE, 3), 0);
}

// Rows and columns presolve removes leave the dual: its rows are the
// surviving columns and its first columns the surviving rows, named after
// their original lines.
TEST_F(DualForm, RemovedLinesLeaveTheDual) {
  // x3 is fixed by its bounds and the last row is a singleton row that
  // becomes a bound; both leave before the dual is formed.
  const Model m{{0, 0, 1, 0},
                {INF, INF, 1, INF},
                {1, -2, 1.5, -1},
                {{1, 2, 1, 3}, {2, -1, 3, 1}, {1, 1, -2, 2}, {0, 0, 0, 1}},
                "LLLL",
                {12, 1, 10, 4}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  // Only the rows are named: the columns take their default names.
  const int rows_idx[4] = {0, 1, 2, 3};
  char r1[] = "r1", r2[] = "r2", r3[] = "r3", r4[] = "r4";
  char *rnames[4] = {r1, r2, r3, r4};
  ASSERT_EQ(ZLVchgrowname(env, lp, 4, rows_idx, rnames), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREDUAL, 1), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
  ASSERT_NE(red, nullptr);
  const PresolveState *ps = lp->presolve;
  ASSERT_NE(ps, nullptr);
  EXPECT_LT(ps->col_code[2], 0) << "x3 fixed by its bounds";
  EXPECT_LT(ps->row_code[3], 0) << "the singleton row is removed";
  const int dm = ZLVgetnumrows(env, red), dn = ZLVgetnumcols(env, red);
  ASSERT_GE(dm, 1);
  // Each surviving original column names the dual row its code gives, each
  // surviving original row the dual column.
  for (int j = 0; j < 4; ++j) {
    if (ps->col_code[j] < 0) continue;
    ASSERT_LT(ps->col_code[j], dm);
    char buf[32] = {};
    int surplus = 0;
    char *p[1] = {nullptr};
    ASSERT_EQ(ZLVgetrowname(env, red, p, buf, sizeof buf, &surplus, ps->col_code[j], ps->col_code[j]), 0);
    EXPECT_EQ(std::string(p[0]), "x" + std::to_string(j + 1));
    double r = 0;
    ASSERT_EQ(ZLVgetrhs(env, red, &r, ps->col_code[j], ps->col_code[j]), 0);
    EXPECT_EQ(r, m.obj[size_t(j)]) << j;
  }
  for (int i = 0; i < 4; ++i) {
    if (ps->row_code[i] < 0) continue;
    ASSERT_LT(ps->row_code[i], dn);
    char buf[32] = {};
    int surplus = 0;
    char *p[1] = {nullptr};
    ASSERT_EQ(ZLVgetcolname(env, red, p, buf, sizeof buf, &surplus, ps->row_code[i], ps->row_code[i]), 0);
    EXPECT_EQ(std::string(p[0]), "r" + std::to_string(i + 1));
  }
  // Through the optimiser the model's optimum comes back.
  ASSERT_EQ(ZLVfreepresolve(env, lp), 0);
  const double want = direct(m, 1);
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  double z = NAN;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, want, 1e-9 * (1 + std::fabs(want)));
}

// A state whose first column lies behind the others (as after fill moved a
// column that outgrew its segment and the rest were packed) forms the same
// dual as the ordered layout: moving entries down in place there would
// overwrite the columns still to be moved.
TEST_F(DualForm, RelocatedColumnFormsTheSameDual) {
  const Model m{{0, -INF, 0, 2},
                {INF, INF, 0, 5},
                {1, -2, 1.5, -1},
                {{1, 2, 1, 3}, {2, -1, 3, 1}, {1, 1, -2, 2}},
                "LLL",
                {12, 1, 10}};
  auto dual_of = [&](bool relocate) {
    EXPECT_EQ(presolve_test::load(env, lp, m), 0);
    ZLVENV *e = inner();
    EXPECT_EQ(preutil_create_presolve(e, lp, nullptr, 2, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    EXPECT_NE(ps, nullptr);
    if (ps == nullptr) return std::vector<double>{};
    if (relocate) {
      // The other columns packed from the start, the first one after them.
      std::vector<int32_t> idx;
      std::vector<double> val;
      std::vector<int64_t> start(size_t(ps->ncols));
      for (int32_t j = 1; j <= ps->ncols; ++j) {
        const int32_t c = j % ps->ncols;
        start[size_t(c)] = int64_t(idx.size());
        for (int64_t k = ps->col_start[c]; k < ps->col_end[c]; ++k) {
          idx.push_back(ps->col_rowidx[k]);
          val.push_back(ps->col_value[k]);
        }
      }
      for (int32_t c = 0; c < ps->ncols; ++c) {
        ps->col_end[c] = start[size_t(c)] + (ps->col_end[c] - ps->col_start[c]);
        ps->col_start[c] = start[size_t(c)];
      }
      std::copy(idx.begin(), idx.end(), ps->col_rowidx);
      std::copy(val.begin(), val.end(), ps->col_value);
      EXPECT_GT(ps->col_start[0], ps->col_start[1]);
    }
    ps->dual_mode = 1;
    EXPECT_EQ(preutil_dual_row_bounds(e, ps), 0);
    EXPECT_EQ(preutil_summary(e, lp, ps), 0);
    std::vector<double> out;
    ZLVCLPptr red = nullptr;
    EXPECT_EQ(ZLVgetredlp(env, lp, &red), 0);
    EXPECT_NE(red, nullptr);
    if (red == nullptr) return out;
    const int n = ZLVgetnumcols(env, red), r = ZLVgetnumrows(env, red);
    out.push_back(n);
    out.push_back(r);
    for (int k = 0; k < n; ++k) {
      std::vector<double> col(size_t(r), 0.0);
      ZLVNNZ beg[1] = {0};
      int ind[8], nz = 0, surplus = 0;
      double val[8];
      EXPECT_EQ(ZLVgetcols(env, red, &nz, beg, ind, val, 8, &surplus, k, k), 0);
      for (int t = 0; t < nz; ++t) col[size_t(ind[t])] = val[t];
      out.insert(out.end(), col.begin(), col.end());
    }
    ZLVfreepresolve(env, lp);
    return out;
  };
  const std::vector<double> packed = dual_of(false);
  ASSERT_EQ(packed.size(), size_t(2 + 6 * 4));
  EXPECT_EQ(dual_of(true), packed);
}

// The automatic decision of the simplex methods (at least 5000 live rows,
// a quarter of them no fewer than the columns) on a covering LP: the
// primal and the dual simplex solve it through the dual presolve forms,
// and the solution recovered (x, duals, slacks, reduced costs) passes the
// check on the model at the optimum of a run that never forms the dual.
TEST_F(DualForm, AutomaticDualOfATallLp) {
  const int m = 5000, n = 300;
  std::vector<double> obj(n), lb(n, 0.0), ub(n, INF), rhs(m), val;
  std::vector<ZLVNNZ> beg(n);
  std::vector<int> cnt(n), ind;
  std::vector<std::vector<std::pair<int, double>>> cols(n);
  uint64_t seed = 7;
  auto next = [&]() {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return seed >> 33;
  };
  for (int i = 0; i < m; ++i) {
    rhs[size_t(i)] = 1.0 + double(next() % 5);
    for (int t = 0; t < 3; ++t) cols[next() % n].push_back({i, 1.0 + double(next() % 4)});
  }
  for (int j = 0; j < n; ++j) {
    obj[size_t(j)] = 1.0 + double(next() % 9);
    beg[size_t(j)] = ZLVNNZ(ind.size());
    int last = -1;
    for (const auto &e : cols[size_t(j)]) {
      if (e.first == last) continue;  // one entry per row and column
      ind.push_back(e.first);
      val.push_back(e.second);
      last = e.first;
    }
    cnt[size_t(j)] = int(ind.size() - size_t(beg[size_t(j)]));
  }
  const std::vector<char> sense(size_t(m), 'G');
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1), 0);
  // The dual simplex with dynamic rows would ask for a dense first row.
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_DYNAMICROWS, 0), 0);
  for (int method : {1, 2}) {
    double z[2] = {0, 0};
    for (int predual : {-1, 0}) {
      SCOPED_TRACE("method " + std::to_string(method) + " PREDUAL " + std::to_string(predual));
      ASSERT_EQ(ZLVcopylp(env, lp, n, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(),
                          cnt.data(), ind.data(), val.data(), lb.data(), ub.data(), nullptr),
                0);
      ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREDUAL, predual), 0);
      log.text.clear();
      ASSERT_EQ(method == 1 ? ZLVprimopt(env, lp) : ZLVdualopt(env, lp), 0);
      ASSERT_EQ(ZLVgetstat(env, lp), 1);
      EXPECT_EQ(log.text.find("DUAL formed by presolve\n") != std::string::npos, predual == 0);
      const zelvo_test::ModelCopy M(env, lp);
      std::vector<double> x(static_cast<size_t>(n)), pi(static_cast<size_t>(m)),
          slack(static_cast<size_t>(m)), dj(static_cast<size_t>(n));
      int stat = 0;
      ASSERT_EQ(ZLVsolution(env, lp, &stat, &z[predual + 1], x.data(), pi.data(), slack.data(),
                            dj.data()),
                0);
      const auto c = zelvo_test::check_solution(M, x, pi, slack, dj, 1e-6);
      EXPECT_TRUE(zelvo_test::passes(c, 1e-6))
          << c.worst << ": bound " << c.bound << " row " << c.row << " slack " << c.slack
          << " sign " << c.dual_sign << " dj " << c.reduced << " comp " << c.comp;
    }
    EXPECT_NEAR(z[1], z[0], 1e-9 * (1 + std::fabs(z[0]))) << "method " << method;
  }
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREDUAL, 0), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_DYNAMICROWS, -1), 0);
}

// Each allocation of a presolve that forms the dual (named rows, bound
// columns) failing in turn: the presolve answers 1001 without a presolved
// problem, or, where the failing allocation was one it can do without,
// forms the same dual; freeing the presolve leaves no block behind.
TEST_F(DualForm, FailedAllocationsAreReportedAndFreed) {
  const Model m{{0, -INF, 0, 2},
                {INF, INF, 0, 5},
                {1, -2, 1.5, -1},
                {{1, 2, 1, 3}, {2, -1, 3, 1}, {1, 1, -2, 2}},
                "LLL",
                {12, 1, 10}};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  const int rows_idx[3] = {0, 1, 2};
  char r1[] = "r1", r2[] = "r2", r3[] = "r3";
  char *rnames[3] = {r1, r2, r3};
  ASSERT_EQ(ZLVchgrowname(env, lp, 3, rows_idx, rnames), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREDUAL, 1), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_REDUCE, 0), 0);
  ASSERT_EQ(ZLVsetintparam(env, 1043, 0), 0);
  ZLVENV *e = inner();
  Allocator *own = e->allocator;
  zelvo_test::FailAllocator fa;
  int64_t refused = 0;
  for (int64_t k = 1; k < 5000; ++k) {
    SCOPED_TRACE(k);
    e->allocator = fa.get();
    const int64_t f0 = fa.failures();
    fa.set_fail_at(fa.requests() + k);
    const int s = ZLVpresolve(env, lp, 2);
    const bool failed = fa.failures() > f0;
    fa.set_fail_at(0);
    ZLVCLPptr red = nullptr;
    ZLVgetredlp(env, lp, &red);
    if (s == 0) {
      ASSERT_NE(red, nullptr);
      EXPECT_EQ(ZLVgetnumrows(env, red), 4);
      EXPECT_EQ(ZLVgetnumcols(env, red), 6);
      EXPECT_EQ(ZLVgetobjsen(env, red), -1);
    } else {
      EXPECT_EQ(s, 1001);
      EXPECT_EQ(red, nullptr);
      ++refused;
    }
    ZLVfreepresolve(env, lp);
    e->allocator = own;
    EXPECT_EQ(fa.live(), 0);
    if (!failed) break;
  }
  EXPECT_GT(refused, 10);
}

// The simplex rule: at least 5000 live rows and a quarter of them no fewer
// than the live columns.
TEST(DualDecision, SimplexRuleOnTheShape) {
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVENV *e = env->inner != nullptr ? env->inner : env;
  Log log;
  ZLVCHANNELptr results = nullptr, w = nullptr, er = nullptr, l = nullptr;
  ASSERT_EQ(ZLVgetchannels(env, &results, &w, &er, &l), 0);
  ASSERT_EQ(ZLVaddfuncdest(env, results, &log, Log::take), 0);
  struct C {
    int32_t mode, rows, cols, want;
  };
  const std::vector<C> cases = {
      {1, 20000, 5000, 1}, {1, 20000, 5001, -1}, {1, 4999, 10, -1}, {4, 20000, 10, -1}};
  for (const C &c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols));
    std::vector<int32_t> rc(size_t(c.rows), 3), cc(size_t(c.cols), 2);
    std::vector<double> rhs(size_t(c.rows), 1.0);
    PresolveState ps{};
    ps.mode = c.mode;
    ps.nrows = c.rows;
    ps.ncols = c.cols;
    ps.row_count = rc.data();
    ps.col_count0 = cc.data();
    ps.rhs = rhs.data();
    log.text.clear();
    EXPECT_EQ(preutil_dual_formation_test(e, &ps), 0);
    EXPECT_EQ(ps.dual_mode, c.want);
    EXPECT_EQ(log.text, c.want == 1 ? "DUAL formed by presolve\n" : "");
  }
  // The dual simplex with dynamic rows looks at the first row with a
  // nonzero right-hand side: none means no dual.
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_DYNAMICROWS, 1), 0);
  std::vector<int32_t> rc(20000, 3000), cc(5000, 2);
  std::vector<double> rhs(20000, 0.0);
  PresolveState ps{};
  ps.mode = 2;
  ps.nrows = 20000;
  ps.ncols = 5000;
  ps.row_count = rc.data();
  ps.col_count0 = cc.data();
  ps.rhs = rhs.data();
  EXPECT_EQ(preutil_dual_formation_test(e, &ps), 0);
  EXPECT_EQ(ps.dual_mode, -1);
  rhs[7] = 1.0;
  EXPECT_EQ(preutil_dual_formation_test(e, &ps), 0);
  EXPECT_EQ(ps.dual_mode, 1);
  ZLVdelfuncdest(env, results, &log, Log::take);
  ZLVcloseZELVO(&env);
}

}  // namespace
