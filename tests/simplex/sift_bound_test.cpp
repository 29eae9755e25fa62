// Sifting's bounded objective column: which column is bounded and how,
// the bounds given back after the run, and the second pass it costs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/simplex/zlvsift.h"

namespace {

// Columns x0..x2 in [0, 10] and z in [1, 30]; rows x_i - z <= 0 for the
// rows z is in, further rows x0 + x1 + x2 <= 100.
struct Fixture {
  int rows = 4;
  int z_rows = 3;       // rows holding z, the first ones
  bool cost_on_x = false;
  char first_sense = 'L';
  double first_rng = 0;  // nonzero: the first row is ranged
  bool g_row = false;    // one more row z + x0 >= 0.5, satisfied at z = 1
  double z_coef = -1;    // z's coefficient in its rows
  double z_lb = 1, z_ub = 30;
};

ZLVLPptr build(ZLVENVptr env, const Fixture &f) {
  ZLVLPptr lp = ZLVcreateprob(env, nullptr, "bounded");
  const double obj[4] = {f.cost_on_x ? 1.0 : 0.0, 0, 0, 1};
  const double lb[4] = {0, 0, 0, f.z_lb}, ub[4] = {10, 10, 10, f.z_ub};
  EXPECT_EQ(ZLVnewcols(env, lp, 4, obj, lb, ub, nullptr, nullptr), 0);
  std::vector<ZLVNNZ> beg;
  std::vector<int> ind;
  std::vector<double> val, rhs;
  std::vector<char> sense;
  for (int i = 0; i < f.rows; ++i) {
    beg.push_back(ZLVNNZ(ind.size()));
    if (i < f.z_rows) {
      ind.insert(ind.end(), {i % 3, 3});
      val.insert(val.end(), {1.0, f.z_coef});
      rhs.push_back(0);
    } else {
      ind.insert(ind.end(), {0, 1, 2});
      val.insert(val.end(), {1.0, 1.0, 1.0});
      rhs.push_back(100);
    }
    sense.push_back(i == 0 ? f.first_sense : 'L');
  }
  if (f.g_row) {
    beg.push_back(ZLVNNZ(ind.size()));
    ind.insert(ind.end(), {0, 3});
    val.insert(val.end(), {1.0, 1.0});
    rhs.push_back(0.5);
    sense.push_back('G');
  }
  EXPECT_EQ(ZLVaddrows(env, lp, 0, int(rhs.size()), ZLVNNZ(ind.size()), rhs.data(), sense.data(),
                       beg.data(), ind.data(), val.data(), nullptr, nullptr),
            0);
  if (f.first_rng != 0) {
    const int r0 = 0;
    EXPECT_EQ(ZLVchgrngval(env, lp, 1, &r0, &f.first_rng), 0);
  }
  return lp;
}

void bounds_of_z(ZLVENVptr env, ZLVLPptr lp, double *l, double *u) {
  EXPECT_EQ(ZLVgetlb(env, lp, l, 3, 3), 0);
  EXPECT_EQ(ZLVgetub(env, lp, u, 3, 3), 0);
}

TEST(SiftBoundedColumn, DecisionAndRestore) {
  struct Case {
    const char *name;
    Fixture f;
    int bounded;     // expected column, -2 for none
    double capped;   // z's upper bound while bounded
  };
  Fixture dense, half, two, ranged, grow;
  half.z_rows = 2;      // exactly half the rows: not dense enough
  two.cost_on_x = true;  // two objective nonzeros
  ranged.first_sense = 'R';
  ranged.first_rng = 5;
  grow.g_row = true;     // a 'G' row met at the reference point
  grow.rows = 4;
  const Case cases[] = {
      {"dense", dense, 3, 1.0},
      {"exactly half", half, -2, 30.0},
      {"two nonzeros", two, -2, 30.0},
      {"G row met", grow, 3, 1.0},
  };
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ZLVLPptr lp = build(env, c.f);
    SiftState *s = zlvsift_new_state(env, lp, 0, &st);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(st, 0);
    ASSERT_EQ(zlvsift_bound_objective_column(env, s), 0);
    EXPECT_EQ(s->bounded_col, c.bounded);
    double l = 0, u = 0;
    bounds_of_z(env, lp, &l, &u);
    // Capped at the reference value 1 (its lower bound, the smaller in
    // magnitude); bounds 0.001 or less apart are not moved further.
    EXPECT_EQ(l, 1.0);
    EXPECT_EQ(u, c.capped);
    EXPECT_EQ(s->ub[3], c.capped);
    ASSERT_EQ(zlvsift_restore_bounded_column(env, s), 0);
    EXPECT_EQ(s->bounded_col, -2);
    bounds_of_z(env, lp, &l, &u);
    EXPECT_EQ(l, 1.0);
    EXPECT_EQ(u, 30.0);
    EXPECT_EQ(s->ub[3], 30.0);
    zlvsift_free_state(env, &s);
    ZLVfreeprob(env, &lp);
  }
  // A ranged row fails the reference point: no cap at the reference value.
  {
    ZLVLPptr lp = build(env, ranged);
    SiftState *s = zlvsift_new_state(env, lp, 0, &st);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(zlvsift_bound_objective_column(env, s), 0);
    double l = 0, u = 0;
    bounds_of_z(env, lp, &l, &u);
    EXPECT_GT(u, 1.0);
    ASSERT_EQ(zlvsift_restore_bounded_column(env, s), 0);
    bounds_of_z(env, lp, &l, &u);
    EXPECT_EQ(u, 30.0);
    zlvsift_free_state(env, &s);
    ZLVfreeprob(env, &lp);
  }
  ZLVcloseZELVO(&env);
}

// On a problem held scaled the cap is taken in the run's terms and written
// in the model's own: z in [1, 30] with coefficients -0.001 is capped at
// its reference value 1, and its bounds come back exactly.
TEST(SiftBoundedColumn, ScaledProblemKeepsTheModelsTerms) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  Fixture f;
  f.z_coef = -0.001;
  ZLVLPptr lp = build(env, f);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  load_scale(env, lp, 0);
  ASSERT_TRUE(ouris_is_scaled(lp));
  const double factor = lp->lpdata->act_colscale[3];
  ASSERT_NE(factor, 1.0);
  SiftState *s = zlvsift_new_state(env, lp, 0, &st);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(zlvsift_bound_objective_column(env, s), 0);
  EXPECT_EQ(s->bounded_col, 3);
  EXPECT_EQ(s->saved_ub, 30 * factor);  // the state holds the run's terms
  double l = 0, u = 0;
  bounds_of_z(env, lp, &l, &u);
  EXPECT_EQ(l, 1.0);
  EXPECT_EQ(u, 1.0);
  EXPECT_EQ(s->ub[3], 1 * factor);
  EXPECT_TRUE(ouris_is_scaled(lp));
  ASSERT_EQ(zlvsift_restore_bounded_column(env, s), 0);
  bounds_of_z(env, lp, &l, &u);
  EXPECT_EQ(l, 1.0);
  EXPECT_EQ(u, 30.0);
  zlvsift_free_state(env, &s);
  // The whole run: one more pass, the optimum, the bounds as given.
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIFTALG, 2), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIFTDISPLAY, 0), 0);
  ASSERT_EQ(ZLVsiftopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
  double z = 0;
  EXPECT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, 1.0, 1e-9);
  bounds_of_z(env, lp, &l, &u);
  EXPECT_EQ(l, 1.0);
  EXPECT_EQ(u, 30.0);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

int count(const std::string &log, const std::string &what) {
  int n = 0;
  for (size_t p = log.find(what); p != std::string::npos; p = log.find(what, p + 1)) ++n;
  return n;
}

void collect(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

// The run bounds the column on a cold start with a simplex work method and
// then makes a second pass; a barrier work method or an advanced start
// keep it to one. Every run ends at the optimum with the bounds as given.
TEST(SiftBoundedColumn, SecondPassOnlyWhenBounded) {
  struct Case {
    const char *name;
    int alg;
    bool warm;
    int passes;
  };
  const Case cases[] = {
      {"dual work method", 2, false, 2},
      {"primal work method", 1, false, 2},
      {"barrier work method", 4, false, 1},
      {"advanced start", 2, true, 1},
  };
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVCHANNELptr results = nullptr;
  ASSERT_EQ(ZLVgetchannels(env, &results, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIFTDISPLAY, 1), 0);
  // Presolve settles the fixture whole and the run then starts from a
  // basis; the passes are counted on the problem as given.
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ZLVLPptr lp = build(env, Fixture{});
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIFTALG, c.alg), 0);
    if (c.warm) {
      ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0), 0);
      ASSERT_EQ(ZLVdualopt(env, lp), 0);
      ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 1), 0);
    }
    std::string log;
    ASSERT_EQ(ZLVaddfuncdest(env, results, &log, collect), 0);
    EXPECT_EQ(ZLVsiftopt(env, lp), 0);
    EXPECT_EQ(ZLVdelfuncdest(env, results, &log, collect), 0);
    EXPECT_EQ(count(log, "Iteration log"), c.passes) << log;
    EXPECT_EQ(ZLVgetstat(env, lp), 1);
    double z = 0;
    EXPECT_EQ(ZLVgetobjval(env, lp, &z), 0);
    EXPECT_NEAR(z, 1.0, 1e-9);
    double l = 0, u = 0;
    bounds_of_z(env, lp, &l, &u);
    EXPECT_EQ(l, 1.0);
    EXPECT_EQ(u, 30.0);
    ZLVfreeprob(env, &lp);
  }
  ZLVcloseZELVO(&env);
}

// The widest netlib model with its objective kept only on one column that
// lies in more than half of its rows: sifting bounds that column, gives the
// bounds back and ends at the optimum the dual simplex finds.
TEST(SiftBoundedColumn, WidestNetlibModelWithOneDenseObjectiveColumn) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIFTDISPLAY, 1), 0);
  ZLVCHANNELptr results = nullptr;
  ASSERT_EQ(ZLVgetchannels(env, &results, nullptr, nullptr, nullptr), 0);
  auto read = [&]() {
    ZLVLPptr lp = ZLVcreateprob(env, nullptr, "fit1d");
    EXPECT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/fit1d.mps.gz").c_str(),
                              nullptr),
              0);
    const int m = ZLVgetnumrows(env, lp), n = ZLVgetnumcols(env, lp);
    // The densest column keeps its cost; every other cost goes.
    std::vector<double> obj(size_t(n), 0.0);
    EXPECT_EQ(ZLVgetobj(env, lp, obj.data(), 0, n - 1), 0);
    int best = -1, best_count = 0;
    for (int j = 0; j < n; ++j) {
      ZLVNNZ nz = 0, beg = 0, surplus = 0;
      ZLVgetcols(env, lp, &nz, &beg, nullptr, nullptr, 0, &surplus, j, j);
      const int cnt = int(-surplus);
      if (cnt > best_count && obj[size_t(j)] != 0) best = j, best_count = cnt;
    }
    EXPECT_GT(2 * best_count, m);
    for (int j = 0; j < n; ++j)
      if (j != best) obj[size_t(j)] = 0;
    std::vector<int> idx(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) idx[size_t(j)] = j;
    EXPECT_EQ(ZLVchgobj(env, lp, n, idx.data(), obj.data()), 0);
    return std::pair<ZLVLPptr, int>(lp, best);
  };
  auto [ref, col] = read();
  ASSERT_EQ(ZLVdualopt(env, ref), 0);
  ASSERT_EQ(ZLVgetstat(env, ref), 1);
  double want = 0;
  ASSERT_EQ(ZLVgetobjval(env, ref, &want), 0);
  double lb0 = 0, ub0 = 0;
  ZLVgetlb(env, ref, &lb0, col, col);
  ZLVgetub(env, ref, &ub0, col, col);
  for (int alg : {1, 2}) {
    SCOPED_TRACE(alg);
    auto [lp, j] = read();
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIFTALG, alg), 0);
    std::string log;
    ASSERT_EQ(ZLVaddfuncdest(env, results, &log, collect), 0);
    EXPECT_EQ(ZLVsiftopt(env, lp), 0);
    EXPECT_EQ(ZLVdelfuncdest(env, results, &log, collect), 0);
    EXPECT_EQ(count(log, "Iteration log"), 2);
    EXPECT_EQ(ZLVgetstat(env, lp), 1);
    double z = 0;
    EXPECT_EQ(ZLVgetobjval(env, lp, &z), 0);
    EXPECT_NEAR(z, want, 1e-6 * (1 + std::fabs(want)));
    double l = 0, u = 0;
    ZLVgetlb(env, lp, &l, j, j);
    ZLVgetub(env, lp, &u, j, j);
    EXPECT_EQ(l, lb0);
    EXPECT_EQ(u, ub0);
    ZLVfreeprob(env, &lp);
  }
  ZLVfreeprob(env, &ref);
  ZLVcloseZELVO(&env);
}

// With a barrier point on the full problem and an advanced start, the
// first work LP takes exactly the columns strictly inside their bounds;
// the others wait at the bound they sit on. The point is taken before the
// run scales the problem: also after a barrier solve without scaling,
// whose point the run's scaling makes unavailable.
struct FirstWork {
  int calls = 0;
  std::vector<int> columns;  // full columns of the first work LP
  static int record(ZLVENV *, SiftState *s, int, void *handle) {
    auto *f = static_cast<FirstWork *>(handle);
    if (++f->calls == 2)
      for (int32_t k = 0; k < s->work_cols; ++k)
        if (s->full_index[size_t(k)] >= 0) f->columns.push_back(s->full_index[size_t(k)]);
    return 0;  // no change: the run stops after the first work LP
  }
};

TEST(SiftInitialColumns, BarrierPointGivesTheInteriorColumns) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_BARDISPLAY, 0), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIFTDISPLAY, 0), 0);
  for (int barrier_scaind : {0, -1}) {
    SCOPED_TRACE(barrier_scaind);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SOLUTIONTYPE, 2), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SCAIND, barrier_scaind), 0);
    ZLVLPptr lp = ZLVcreateprob(env, nullptr, "fit1d");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/fit1d.mps.gz").c_str(), nullptr),
              0);
    ASSERT_EQ(ZLVbaropt(env, lp), 0);
    int method = 0, type = 0;
    ASSERT_EQ(ZLVsolninfo(env, lp, &method, &type, nullptr, nullptr), 0);
    ASSERT_EQ(method, 4);
    const int n = ZLVgetnumcols(env, lp);
    const size_t cols = static_cast<size_t>(n);
    std::vector<double> x(cols), lb(cols), ub(cols);
    ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetlb(env, lp, lb.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetub(env, lp, ub.data(), 0, n - 1), 0);
    std::vector<int> inside;
    for (int j = 0; j < n; ++j)
      if (x[size_t(j)] != lb[size_t(j)] && x[size_t(j)] != ub[size_t(j)]) inside.push_back(j);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SOLUTIONTYPE, 0), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SCAIND, 0), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIFTALG, 2), 0);
    SiftState *s = zlvsift_new_state(env, lp, 0, &st);
    ASSERT_NE(s, nullptr);
    FirstWork seen;
    ASSERT_EQ(siftcb_set_callback(env, s, FirstWork::record, &seen), 0);
    EXPECT_EQ(zlvsift_run(env, s), 0);
    EXPECT_TRUE(ouris_is_scaled(lp));
    EXPECT_FALSE(inside.empty());
    EXPECT_EQ(seen.columns, inside);
    zlvsift_free_state(env, &s);
    ZLVfreeprob(env, &lp);
  }
  ZLVcloseZELVO(&env);
}

}  // namespace
