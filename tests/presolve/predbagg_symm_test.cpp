// Symmetric components linked in the aggregation forest, and the symmetry
// step of MIP presolve: its gates, orbit aggregation with the removal of
// copied rows, ordering rows among interchangeable continuous columns, the
// time limits of the detection, and optima kept end to end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "presolve_fixture.h"
#include "zelvo/env/limits.h"
#include "zelvo/mip/mipdbagg.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/mipstruct/mipautom.h"
#include "zelvo/mipstruct/mipsymm.h"
#include "zelvo/mipstruct/predbagg.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/zeit.h"

using namespace presolve_test;

namespace {

// Sparse model written row by row, loaded through the exports.
struct Sparse {
  std::vector<double> obj, lb, ub;
  std::string ctype;
  std::vector<std::vector<std::pair<int, double>>> rows;
  std::string sense;
  std::vector<double> rhs;
  int col(double c, char t, double l, double u) {
    obj.push_back(c);
    lb.push_back(l);
    ub.push_back(u);
    ctype.push_back(t);
    return int(obj.size()) - 1;
  }
  void row(char s, double r, std::vector<std::pair<int, double>> e) {
    rows.push_back(std::move(e));
    sense.push_back(s);
    rhs.push_back(r);
  }
  Model dense() const {
    Model m;
    m.lb = lb;
    m.ub = ub;
    m.obj = obj;
    m.sense = sense;
    m.rhs = rhs;
    m.ctype = ctype;
    for (const auto &r : rows) {
      std::vector<double> d(obj.size(), 0.0);
      for (const auto &e : r) d[size_t(e.first)] += e.second;
      m.rows.push_back(d);
    }
    return m;
  }
  // Row activities, bounds and integrality within tol.
  bool feasible(const std::vector<double> &x, double tol = 1e-6) const {
    for (size_t j = 0; j < obj.size(); ++j) {
      if (x[j] < lb[j] - tol || x[j] > ub[j] + tol) return false;
      if (ctype[j] != 'C' && std::fabs(x[j] - std::round(x[j])) > tol) return false;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
      double a = 0;
      for (const auto &e : rows[i]) a += e.second * x[size_t(e.first)];
      if ((sense[i] == 'L' && a > rhs[i] + tol) || (sense[i] == 'G' && a < rhs[i] - tol) ||
          (sense[i] == 'E' && std::fabs(a - rhs[i]) > tol))
        return false;
    }
    return true;
  }
};

// K identical machines: machine k opens at cost f (binary z_k) and carries
// a continuous load x_k <= C z_k at unit cost c; the loads cover demand D.
Sparse machines(int K, double f, double c, double C, double D) {
  Sparse s;
  std::vector<int> z, x;
  for (int k = 0; k < K; ++k) z.push_back(s.col(f, 'B', 0, 1));
  for (int k = 0; k < K; ++k) x.push_back(s.col(c, 'C', 0, C));
  for (int k = 0; k < K; ++k) s.row('L', 0, {{x[size_t(k)], 1}, {z[size_t(k)], -C}});
  std::vector<std::pair<int, double>> cover;
  for (int k = 0; k < K; ++k) cover.push_back({x[size_t(k)], 1});
  s.row('G', D, cover);
  return s;
}

// One shared switch y and K continuous copies x_k <= U y covering D.
Sparse shared_switch(int K, double U, double D) {
  Sparse s;
  const int y = s.col(5, 'B', 0, 1);
  std::vector<std::pair<int, double>> cover;
  for (int k = 0; k < K; ++k) {
    const int x = s.col(1, 'C', 0, 10);
    s.row('L', 0, {{x, 1}, {y, -U}});
    cover.push_back({x, 1});
  }
  s.row('G', D, cover);
  return s;
}

class SymmStep : public EnvFixture {
 protected:
  void make_state(const Sparse &s) {
    ASSERT_EQ(load(env, lp, s.dense()), 0);
    ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 0, 0, 0), 0);
    ps = lp->presolve;
    ASSERT_NE(ps, nullptr);
    ASSERT_NE(ps->ctype, nullptr);
    zeit_timer_start(inner(), &timer);
  }
  int step() { return predbagg_symmetry_presolve(inner(), lp, ps, &timer); }
  // The step runs and leaves the rows and columns as they are, dropping an
  // old symmetry record.
  void expect_step_declines() {
    const int rows = live_rows(), cols = live_cols();
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(ps->symmetry_rec, nullptr);
    EXPECT_EQ(ps->col_orbit, nullptr);
    EXPECT_EQ(live_rows(), rows);
    EXPECT_EQ(live_cols(), cols);
  }
  int live_rows() const {
    int r = 0;
    for (int32_t i = 0; i < ps->nrows; ++i) r += ps->row_count[i] >= 0;
    return r;
  }
  int live_cols() const {
    int c = 0;
    for (int32_t j = 0; j < ps->ncols; ++j) c += ps->col_count0[j] >= 0;
    return c;
  }
  // ZLVmipopt at the given symmetry level: status, objective and x on the
  // model as loaded.
  void solve(const Sparse &s, int level, int *stat, double *obj, std::vector<double> *x) {
    ASSERT_EQ(load(env, lp, s.dense()), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SYMMETRY, level), 0);
    ASSERT_EQ(ZLVmipopt(env, lp), 0);
    *stat = ZLVgetstat(env, lp);
    ASSERT_EQ(ZLVgetobjval(env, lp, obj), 0);
    x->assign(s.obj.size(), 0.0);
    ASSERT_EQ(ZLVgetx(env, lp, x->data(), 0, int(s.obj.size()) - 1), 0);
  }
  PresolveState *ps = nullptr;
  TimerRecord timer{};
};

// The step applies only at symmetry level -1 or 3..5 and with full
// reductions; otherwise it only frees an old record.
TEST_F(SymmStep, GatesLeaveTheStateAlone) {
  struct Case {
    int param, value;
  };
  for (const Case c : {Case{ZLV_PARAM_SYMMETRY, 0}, Case{ZLV_PARAM_SYMMETRY, 1}, Case{ZLV_PARAM_SYMMETRY, 2},
                       Case{ZLV_PARAM_REDUCE, 2}, Case{ZLV_PARAM_REDUCE, 1}}) {
    SCOPED_TRACE(testing::Message() << c.param << " = " << c.value);
    make_state(shared_switch(3, 10, 6));
    int st = 0;
    ps->symmetry_rec = mipautom_new_generator_list(inner(), &st);
    ASSERT_EQ(ZLVsetintparam(env, c.param, c.value), 0);
    expect_step_declines();
    ASSERT_EQ(ZLVsetintparam(env, c.param, c.param == ZLV_PARAM_SYMMETRY ? -1 : 3), 0);
  }
}

// One lazy constraint keeps the step out: the copies stay, an old record
// goes.
TEST_F(SymmStep, LazyConstraintLeavesTheStateAlone) {
  ASSERT_EQ(load(env, lp, shared_switch(3, 10, 6).dense()), 0);
  const double rhs = 0, val = 1;
  const ZLVNNZ beg = 0;
  const int ind = 1;
  ASSERT_EQ(ZLVaddlazyconstraints(env, lp, 1, 1, &rhs, "G", &beg, &ind, &val, nullptr), 0);
  ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 0, 0, 0), 0);
  ps = lp->presolve;
  ASSERT_NE(ps, nullptr);
  zeit_timer_start(inner(), &timer);
  int st = 0;
  ps->symmetry_rec = mipautom_new_generator_list(inner(), &st);
  expect_step_declines();
}

// Three copies x_k <= 10 y of one switch: with y fixed the copies are
// interchangeable, so x2 and x3 become x1 and their switch rows, now copies
// of the first, go; the cover row reads 3 x1 >= 6.
TEST_F(SymmStep, OrbitOfCopiesIsAggregatedAndCopiedRowsRemoved) {
  make_state(shared_switch(3, 10, 6));
  ASSERT_EQ(live_cols(), 4);
  ASSERT_EQ(live_rows(), 4);
  ASSERT_EQ(step(), 0);
  EXPECT_EQ(live_cols(), 2);
  EXPECT_EQ(live_rows(), 2);
  int kept = -1;
  for (int32_t j = 1; j < 4; ++j)
    if (ps->col_count0[j] >= 0) kept = j;
  ASSERT_GE(kept, 1);
  EXPECT_DOUBLE_EQ(ps->obj[kept], 3.0);
  const int32_t cover = 3;
  ASSERT_EQ(ps->row_count[cover], 1);
  EXPECT_DOUBLE_EQ(ps->row_value[ps->row_start[cover]], 3.0);
  // Merged orbits leave generators that need not be symmetries of the
  // smaller model: none is kept.
  EXPECT_EQ(ps->symmetry_rec, nullptr);
  EXPECT_EQ(ps->col_orbit, nullptr);
}

// With the detection masked off nothing is aggregated or removed.
TEST_F(SymmStep, MaskedDetectionChangesNothing) {
  make_state(shared_switch(3, 10, 6));
  ps->mask3 |= 0x200;
  ASSERT_EQ(step(), 0);
  EXPECT_EQ(live_cols(), 4);
  EXPECT_EQ(live_rows(), 4);
  EXPECT_EQ(ps->symmetry_rec, nullptr);
}

// Seven identical machines: the loads form a symmetric group of order 5040,
// so 21 rows x_a - x_b >= 0 of two entries each are appended and no
// symmetry data stays.
TEST_F(SymmStep, SevenInterchangeableLoadsGetOrderingRows) {
  make_state(machines(7, 3, 1, 4, 10));
  const int32_t rows = ps->nrows;
  ASSERT_EQ(step(), 0);
  ASSERT_EQ(ps->nrows, rows + 21);
  for (int32_t i = rows; i < ps->nrows; ++i) {
    ASSERT_EQ(ps->row_count[i], 2);
    EXPECT_EQ(ps->sense[i], 'G');
    EXPECT_EQ(ps->rhs[i], 0);
    double sum = 0;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
      EXPECT_EQ(ps->ctype[ps->row_colidx[k]], 'C');
      sum += ps->row_value[k];
    }
    EXPECT_EQ(sum, 0);
  }
  EXPECT_EQ(ps->symmetry_rec, nullptr);
  EXPECT_EQ(ps->col_orbit, nullptr);
  // Hidden 1160 off: orbit aggregation instead, no row appended. Only the
  // orbits that remain once every binary is fixed count, and there each
  // load is alone: merging the loads by their orbits in the whole group
  // would force every machine open (31 instead of 19).
  ASSERT_EQ(ZLVsetintparam(env, 1160, 0), 0);
  make_state(machines(7, 3, 1, 4, 10));
  const int cols = live_cols();
  ASSERT_EQ(step(), 0);
  EXPECT_EQ(ps->nrows, rows);
  EXPECT_EQ(live_cols(), cols);
  int stat = 0;
  double obj = 0;
  std::vector<double> x;
  solve(machines(7, 3, 1, 4, 10), -1, &stat, &obj, &x);
  EXPECT_EQ(stat, 101);
  EXPECT_NEAR(obj, 19, 1e-6);
}

// ZLVpresolve of a MIP ends with the symmetry step: the seven loads of the
// presolved problem carry their 21 ordering rows.
TEST_F(SymmStep, PresolveEntryRunsTheStep) {
  ASSERT_EQ(load(env, lp, machines(7, 3, 1, 4, 10).dense()), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 0), 0);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
  ASSERT_NE(red, nullptr);
  const LpData *q = red->lpdata;
  std::vector<int> count(size_t(q->rows), 0);
  std::vector<double> sum(size_t(q->rows), 0.0);
  for (int32_t j = 0; j < q->cols; ++j)
    for (int64_t k = q->matbeg[j]; k < q->matbeg[j] + q->matcnt[j]; ++k) {
      ++count[size_t(q->matind[k])];
      sum[size_t(q->matind[k])] += q->matval[k];
    }
  int ordering = 0;
  for (int32_t i = 0; i < q->rows; ++i)
    ordering += q->sense[i] == 'G' && q->rhs[i] == 0.0 && count[size_t(i)] == 2 && sum[size_t(i)] == 0.0;
  EXPECT_EQ(ordering, 21);
}

// Limits that run out during the detection end the step with their codes.
TEST_F(SymmStep, LimitsDuringDetection) {
  for (const auto &limit : {std::pair<double, double>{0.0, 1e75}, {1e75, 0.0}}) {
    make_state(machines(7, 3, 1, 4, 10));
    LimitFrame frame{};
    callback_limits_push(inner(), &frame, limit.first, limit.second);
    EXPECT_EQ(step(), limit.first == 0.0 ? 1123 : 1124);
    callback_limits_pop(inner());
  }
}

// End to end: the optimum with the step (ordering rows for the machines,
// orbit aggregation for the shared switches) is the known one and equals
// the one without symmetry handling, and the solution returned is feasible
// on the model as loaded. Machines: ceil(D / C) of them open, cost f each,
// plus c D; switches: 5 + D.
TEST_F(SymmStep, OptimaKeptEndToEnd) {
  const std::vector<std::pair<Sparse, double>> models = {
      {shared_switch(3, 10, 6), 11},     {shared_switch(5, 2, 7), 12},      {machines(7, 3, 1, 4, 10), 19},
      {machines(8, 5, 2, 3, 13), 51},    {machines(4, 2, 1, 5, 12), 18},    {machines(12, 3, 1, 4, 17), 32}};
  for (size_t k = 0; k < models.size(); ++k) {
    SCOPED_TRACE(k);
    int s0 = 0, s1 = 0;
    double v0 = 0, v1 = 0;
    std::vector<double> x0, x1;
    solve(models[k].first, 0, &s0, &v0, &x0);
    solve(models[k].first, -1, &s1, &v1, &x1);
    ASSERT_EQ(s0, 101);
    ASSERT_EQ(s1, 101);
    EXPECT_NEAR(v1, models[k].second, 1e-6);
    EXPECT_NEAR(v0, v1, 1e-6);
    EXPECT_TRUE(models[k].first.feasible(x1));
  }
}

// Three copies of two columns, each copy with its own row x_a + x_b <= 1,
// one block structure over the copies.
class Components : public EnvFixture {
 protected:
  struct Case {
    const char *name;
    int extra_row;      // 1: a row x0 + x2 + x6 shared by two copies
    double lb4;         // lower bound of column 4 (copy 2, position 0)
    int32_t flag3;      // flag word of column 3
    bool use_flags;
    int32_t count5;     // count of column 5
    int32_t nblocks;    // blocks in the record
    int64_t links;
  };
  int64_t run(const Case &c) {
    Model m;
    m.lb.assign(7, 0);
    m.ub.assign(7, 1);
    m.obj.assign(7, 1);
    m.ctype = "BBBBBBB";
    for (int l = 0; l < 3; ++l) {
      std::vector<double> r(7, 0);
      r[size_t(2 * l)] = r[size_t(2 * l + 1)] = 1;
      m.rows.push_back(r);
      m.sense += 'L';
      m.rhs.push_back(1);
    }
    if (c.extra_row) {
      m.rows.push_back({1, 0, 1, 0, 0, 0, 1});
      m.sense += 'L';
      m.rhs.push_back(1);
    }
    EXPECT_EQ(load(env, lp, m), 0);
    std::vector<int32_t> cols{0, 1, 2, 3, 4, 5};
    SymmChainItem item{0, c.nblocks, 2, cols.data(), nullptr};
    EXPECT_EQ(mipsymm_build_record(inner(), lp, &item, 1, 2 * c.nblocks), 0);
    std::vector<double> lb(7, 0), ub(7, 1);
    lb[4] = c.lb4;
    std::vector<int32_t> flags(7, 0), counts(7, 1), marks(size_t(m.rows.size()), 0), rings(7, 0);
    flags[3] = c.flag3;
    counts[5] = c.count5;
    AggForest *f = nullptr;
    EXPECT_EQ(mipdbagg_create(inner(), &f, int32_t(m.rows.size()), 7, 7), 0);
    int64_t links = -1;
    predbagg_aggregate_symmetric_components(inner(), lp, mipsymm_record_of(lp), counts.data(),
                                            c.use_flags ? flags.data() : nullptr, lp->lpdata->ctype, lb.data(),
                                            ub.data(), f, marks.data(), rings.data(), &links);
    for (int32_t v : marks) EXPECT_EQ(v, 0);
    EXPECT_EQ(f->links, links);
    if (links == 4) {
      double a = 1, b = 0;
      EXPECT_EQ(mipdbagg_find(inner(), f, 4, &a, &b), 0);
      EXPECT_EQ(a, 1);
      EXPECT_EQ(b, 0);
    }
    mipdbagg_free(inner(), &f);
    return links;
  }
};

TEST_F(Components, LinksIndependentCopies) {
  const Case cases[] = {
      {"three copies", 0, 0, 0, true, 1, 3, 4},
      {"a row shared by two copies", 1, 0, 0, true, 1, 3, 0},
      {"bounds 2e-10 apart", 0, 2e-10, 0, true, 1, 3, 0},
      {"bounds 1e-10 apart", 0, 1e-10, 0, true, 1, 3, 4},
      {"protected column", 0, 0, 0x20000, true, 1, 3, 0},
      {"protection without flags", 0, 0, 0x20000, false, 1, 3, 4},
      {"a copy without entries", 0, 0, 0, true, 0, 3, 3},
      {"one block", 0, 0, 0, true, 1, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c), c.links);
  }
  // Without a search state the dry run makes nothing.
  EXPECT_EQ(predbagg_count_symmetric_aggregations(inner(), lp, mipsymm_record_of(lp)), 0);
}

// Generators taken in turn see the rings the earlier ones joined: A links
// x1 to x0, B (x1 <-> x2) then tests x2 against the rows of x0 and x1
// together and links x2 to x1, and C (x0 <-> x2), whose columns are on one
// ring by then, is refused. A row x0 + x2 met through the ring rejects B.
TEST_F(Components, LaterGeneratorsSeeEarlierRings) {
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "x0 and x2 share a row" : "separate rows");
    Model m;
    m.lb.assign(3, 0);
    m.ub.assign(3, 1);
    m.obj.assign(3, 1);
    m.ctype = "BBB";
    for (int j = 0; j < 3; ++j) {
      std::vector<double> r(3, 0);
      r[size_t(j)] = 1;
      m.rows.push_back(r);
      m.sense += 'L';
      m.rhs.push_back(1);
    }
    if (shared) {
      m.rows.push_back({1, 0, 1});
      m.sense += 'L';
      m.rhs.push_back(1);
    }
    ASSERT_EQ(load(env, lp, m), 0);
    std::vector<int32_t> a{0, 1}, b{1, 2}, c{0, 2};
    SymmChainItem ic{0, 2, 1, c.data(), nullptr}, ib{0, 2, 1, b.data(), &ic}, ia{0, 2, 1, a.data(), &ib};
    ASSERT_EQ(mipsymm_build_record(inner(), lp, &ia, 3, 6), 0);
    std::vector<double> lb(3, 0), ub(3, 1);
    std::vector<int32_t> marks(m.rows.size(), 0), rings(3, 0);
    AggForest *f = nullptr;
    ASSERT_EQ(mipdbagg_create(inner(), &f, int32_t(m.rows.size()), 3, 3), 0);
    int64_t links = -1;
    predbagg_aggregate_symmetric_components(inner(), lp, mipsymm_record_of(lp), nullptr, nullptr,
                                            lp->lpdata->ctype, lb.data(), ub.data(), f, marks.data(),
                                            rings.data(), &links);
    EXPECT_EQ(links, shared ? 1 : 2);
    EXPECT_EQ(f->links, links);
    for (int32_t v : marks) EXPECT_EQ(v, 0);
    double a1 = 1, b1 = 0, a2 = 1, b2 = 0;
    const int32_t r1 = mipdbagg_find(inner(), f, 1, &a1, &b1), r2 = mipdbagg_find(inner(), f, 2, &a2, &b2);
    EXPECT_EQ(r1, mipdbagg_find(inner(), f, 0, &a2, &b2));
    if (shared) {
      EXPECT_EQ(r2, 2);
    } else {
      EXPECT_EQ(r2, r1);
    }
    mipdbagg_free(inner(), &f);
    ZLVfreeprob(env, &lp);
    int st = 0;
    lp = ZLVcreateprob(env, &st, "next");
    ASSERT_EQ(st, 0);
  }
}

// A symmetry record on the problem: the presolve set-up substitutes the
// second and third copies into the first.
TEST_F(Components, BoundAggregationSubstitutesCopies) {
  Model m;
  m.lb.assign(6, 0);
  m.ub.assign(6, 1);
  m.obj = {-1, -2, -1, -2, -1, -2};
  m.ctype = "BBBBBB";
  for (int l = 0; l < 3; ++l) {
    std::vector<double> r(6, 0);
    r[size_t(2 * l)] = r[size_t(2 * l + 1)] = 1;
    m.rows.push_back(r);
    m.sense += 'L';
    m.rhs.push_back(1);
  }
  ASSERT_EQ(load(env, lp, m), 0);
  std::vector<int32_t> cols{0, 1, 2, 3, 4, 5};
  SymmChainItem item{0, 3, 2, cols.data(), nullptr};
  ASSERT_EQ(mipsymm_build_record(inner(), lp, &item, 1, 6), 0);
  ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 0, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  for (int32_t j = 2; j < 6; ++j) EXPECT_EQ(ps->col_count0[j], -1) << j;
  EXPECT_EQ(ps->obj[0], -3);
  EXPECT_EQ(ps->obj[1], -6);
}

// The dry run counts the links on copies of the search state's bounds and
// leaves them as they were; the mask bit and problems whose copies a
// special ordered set couples outside the rows count none.
TEST_F(Components, DryRunCountsOnTheSearchBounds) {
  struct Case {
    const char *name;
    bool sos;         // an SOS1 over column 0 (copy 0) and column 2 (copy 1)
    bool masked;      // bit 7 of hidden 2200
    double lb4;       // search lower bound of column 4 (copy 2)
    int32_t links;
  };
  const Case cases[] = {
      {"three copies", false, false, 0, 4},
      {"bounds differ", false, false, 1, 0},
      {"mask bit", false, true, 0, 0},
      {"copies in one SOS", true, false, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    m.lb.assign(6, 0);
    m.ub.assign(6, 1);
    m.obj.assign(6, -1);
    m.ctype = "BBBBBB";
    for (int l = 0; l < 3; ++l) {
      std::vector<double> r(6, 0);
      r[size_t(2 * l)] = r[size_t(2 * l + 1)] = 1;
      m.rows.push_back(r);
      m.sense += 'L';
      m.rhs.push_back(1);
    }
    ASSERT_EQ(load(env, lp, m), 0);
    if (c.sos) {
      const ZLVNNZ beg = 0;
      const int members[] = {0, 2};
      const double weights[] = {1, 2};
      ASSERT_EQ(ZLVaddsos(env, lp, 1, 2, "1", &beg, members, weights, nullptr), 0);
    }
    std::vector<int32_t> cols{0, 1, 2, 3, 4, 5};
    SymmChainItem item{0, 3, 2, cols.data(), nullptr};
    ASSERT_EQ(mipsymm_build_record(inner(), lp, &item, 1, 6), 0);
    ASSERT_EQ(mipsoln_setupsearch(inner(), lp, 0, 0, nullptr), 0);
    MipSearchState *search = lp->mipdata->search;
    ASSERT_NE(search, nullptr);
    Allocator *a = inner()->allocator;
    search->glb = static_cast<double *>(zlvsys_malloc(a, 9 * sizeof(double)));
    search->gub = static_cast<double *>(zlvsys_malloc(a, 9 * sizeof(double)));
    ASSERT_NE(search->glb, nullptr);
    ASSERT_NE(search->gub, nullptr);
    for (int32_t j = 0; j < 9; ++j) {
      search->glb[j] = 0;
      search->gub[j] = 1;
    }
    search->glb[4] = c.lb4;
    ASSERT_EQ(zlvparams_set_long(inner(), 2200, c.masked ? 0x80 : 0), 0);
    EXPECT_EQ(predbagg_count_symmetric_aggregations(inner(), lp, mipsymm_record_of(lp)), c.links);
    for (int32_t j = 0; j < 6; ++j) {
      EXPECT_EQ(search->glb[j], j == 4 ? c.lb4 : 0) << j;
      EXPECT_EQ(search->gub[j], 1) << j;
    }
    ASSERT_EQ(zlvparams_set_long(inner(), 2200, 0), 0);
    ZLVfreeprob(env, &lp);
    int st = 0;
    lp = ZLVcreateprob(env, &st, "next");
    ASSERT_EQ(st, 0);
  }
}

}  // namespace
