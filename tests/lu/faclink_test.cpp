// Drivers on problems built through the library: basis factorisation with
// repair, column-mode rank detection and the dependency check of equality
// rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <random>
#include <vector>

#include "lutestutil.h"
#include "support/failalloc.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/ftsolve.h"
#include "zelvo/lu/solve.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/simplex/bias.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"

using namespace zelvo_test;

namespace {

struct Problem {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  Problem(int m, int n, const std::vector<double> &dense_rowmajor, const char *sense,
          const std::vector<double> &rhs, Allocator *alloc = nullptr) {
    int st = -1;
    env = alloc != nullptr ? ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(alloc), &st)
                           : env_openzelvo(&st);
    EXPECT_EQ(st, 0);
    lp = ZLVcreateprob(env, &st, "t");
    EXPECT_EQ(st, 0);
    std::vector<ZLVNNZ> beg;
    std::vector<int> cnt, ind;
    std::vector<double> val, obj(size_t(n), 0.0), lb(size_t(n), 0.0), ub(size_t(n), 10.0);
    for (int j = 0; j < n; ++j) {
      beg.push_back(ZLVNNZ(ind.size()));
      for (int i = 0; i < m; ++i) {
        double v = dense_rowmajor[size_t(i) * n + j];
        if (v != 0.0) {
          ind.push_back(i);
          val.push_back(v);
        }
      }
      cnt.push_back(int(ind.size()) - int(beg.back()));
    }
    EXPECT_EQ(ZLVcopylp(env, lp, n, m, 1, obj.data(), rhs.data(), sense, beg.data(), cnt.data(),
                        ind.data(), val.data(), lb.data(), ub.data(), nullptr),
              0);
    EXPECT_EQ(load_build_range_columns(env, lp), 0);
    EXPECT_EQ(load_build_slack_list(env, lp), 0);
    EXPECT_EQ(load_set_solution(env, lp, 2), 0);
  }
  ~Problem() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  // Dense basis of the current head.
  DenseMatrix basis() const {
    const LpData *d = lp->lpdata;
    DenseMatrix b(d->rows, d->rows);
    const int32_t *head = solution_head(lp->solution);
    for (int32_t p = 0; p < d->rows; ++p) {
      int32_t v = head[p];
      if (v < d->wcols) {
        for (int64_t q = d->matbeg[v]; q < d->matbeg[v] + d->matcnt[v]; ++q) b.at(d->matind[q], p) = d->matval[q];
      } else {
        b.at(d->slack_rows[v - d->wcols], p) = d->slack_coef[v - d->wcols];
      }
    }
    return b;
  }
};

template <class R, class I>
double residual_of(LuFactor *f, const DenseMatrix &b) {
  return factor_residual(lu_as<R, I>(f), b);
}

double residual(LuFactor *f, const DenseMatrix &b) {
  return lu_visit(f, [&]<class R, class I>() { return residual_of<R, I>(f, b); });
}

// Rows: 4, columns 0..3; column 3 duplicates column 0. Senses L L E G give
// slacks 4 (row 0), 5 (row 1), 6 (row 3); L L L G give 4 .. 7.
const std::vector<double> kDup = {2, 1, 0, 2,  //
                                  0, 3, 1, 0,  //
                                  1, 0, 4, 1,  //
                                  0, 1, 0, 0};

TEST(FactorDrivers, NonsingularHeadFactorises) {
  Problem pb(4, 4, kDup, "LLEG", {1, 2, 3, 4});
  int32_t *head = solution_head(pb.lp->solution);
  int32_t h[4] = {0, 1, 2, 6};
  for (int p = 0; p < 4; ++p) head[p] = h[p];
  double u = 0.01;
  ASSERT_EQ(factor_factorize(pb.env, pb.lp, &u, 1, nullptr, 1e-11), 0);
  ASSERT_NE(pb.lp->factor, nullptr);
  EXPECT_EQ(pb.lp->factor->valid, 1);
  EXPECT_EQ(pb.lp->factor->narrow, 1);  // default variant: double, 32-bit counts
  EXPECT_EQ(pb.lp->factor->extended, 0);
  EXPECT_LT(residual(pb.lp->factor, pb.basis()), 1e-12);
  EXPECT_EQ(u, 0.01);
}

// The kernel's files are sized from the problem's working file
// multipliers, which also carry what a record grew or compressed them to
// over to the records created after it.
TEST(FactorDrivers, FileMultipliersComeFromTheProblem) {
  Problem pb(4, 4, kDup, "LLEG", {1, 2, 3, 4});
  int32_t *head = solution_head(pb.lp->solution);
  int32_t h[4] = {0, 1, 2, 6};
  for (int p = 0; p < 4; ++p) head[p] = h[p];
  pb.lp->lpdata->row_growth = 5.0;
  pb.lp->lpdata->col_growth = 4.0;
  double u = 0.01;
  ASSERT_EQ(factor_factorize(pb.env, pb.lp, &u, 1, nullptr, 1e-11), 0);
  LuFactor *f = pb.lp->factor;
  EXPECT_EQ(f->row_file_factor, 5.0);
  EXPECT_EQ(f->col_file_factor, 4.0);
  // Entries of columns 0, 1, 2 and the slack of row 3, plus a slot per row.
  const int64_t R = lu_visit(f, [&]<class R, class I>() { return int64_t(lu_as<R, I>(f)->row_file_capacity); });
  EXPECT_EQ(R, int64_t((8 + 4) * 5.0));
  // Multipliers set on the problem since (as a presolved problem's growth
  // is handed back) are the ones the next factorisation uses, and a new
  // record takes them too.
  pb.lp->lpdata->row_growth = 2.5;
  pb.lp->lpdata->col_growth = 2.0;
  ASSERT_EQ(factor_factorize(pb.env, pb.lp, &u, 1, nullptr, 1e-11), 0);
  EXPECT_EQ(f->row_file_factor, 2.5);
  EXPECT_EQ(lu_visit(f, [&]<class R, class I>() { return int64_t(lu_as<R, I>(f)->row_file_capacity); }),
            int64_t((8 + 4) * 2.5));
  EXPECT_EQ(pb.lp->lpdata->row_growth, 2.5);
  ASSERT_EQ(lu_switch_to_64bit(pb.env, pb.lp), 0);
  EXPECT_EQ(pb.lp->factor->row_file_factor, 2.5);
  EXPECT_EQ(pb.lp->factor->col_file_factor, 2.0);
  ASSERT_EQ(factor_factorize(pb.env, pb.lp, &u, 1, nullptr, 1e-11), 0);
  EXPECT_LT(residual(pb.lp->factor, pb.basis()), 1e-12);
}

// With a dual work record the pricing weights follow the factor: computed
// from each new factor, and marked for recomputation first when the
// threshold moved (here raised by the repair of a singular basis).
TEST(FactorDrivers, DualPricingWeightsFollowTheFactor) {
  Problem pb(4, 4, kDup, "LLEG", {1, 2, 3, 4});
  int32_t *head = solution_head(pb.lp->solution);
  const int32_t good[4] = {0, 1, 2, 6}, singular[4] = {0, 1, 2, 3};
  for (int p = 0; p < 4; ++p) head[p] = good[p];
  ASSERT_EQ(dualopt_init_work(pb.env, pb.lp), 0);
  BiasWeights &w = pb.lp->dual->bias;
  w.mode = 0;  // in use (the model is below the size that switches it on)
  double u = 0.01;
  ASSERT_EQ(factor_factorize(pb.env, pb.lp, &u, 1, nullptr, 1e-11), 0);
  EXPECT_EQ(w.mode, 1);
  for (int p = 0; p < 4; ++p) EXPECT_GT(w.density[p], 0.0);
  pb.lp->solution->lscalar[QUERY_CNT_SIMPLEX] = 1;
  for (int p = 0; p < 4; ++p) head[p] = singular[p];
  ASSERT_EQ(factor_factorize(pb.env, pb.lp, &u, 1, nullptr, 1e-11), ZLV_FACTOR_REPAIRED);
  EXPECT_EQ(u, 0.1);
  EXPECT_EQ(w.mode, 6);  // marked (1 -> 6), then recomputed in that state
  dualopt_free_work(pb.env, pb.lp);
}

// With a primal work record its column weights are computed from each new
// factor (1 / (entries + c0), slacks 1 / (1 + c0)) and the dual work's are
// left alone; the steepest-edge and devex weights are no part of it.
TEST(FactorDrivers, PrimalPricingWeightsFollowTheFactor) {
  Problem pb(4, 4, kDup, "LLEG", {1, 2, 3, 4});
  int32_t *head = solution_head(pb.lp->solution);
  const int32_t good[4] = {0, 1, 2, 6};
  for (int p = 0; p < 4; ++p) head[p] = good[p];
  ASSERT_EQ(dualopt_init_work(pb.env, pb.lp), 0);
  ASSERT_EQ(poptutil_init_work(pb.env, pb.lp), 0);
  BiasWeights &wp = pb.lp->primal->column_weights;
  BiasWeights &wd = pb.lp->dual->bias;
  wp.mode = 0;
  wd.mode = 0;
  double u = 0.01;
  ASSERT_EQ(factor_factorize(pb.env, pb.lp, &u, 1, nullptr, 1e-11), 0);
  EXPECT_EQ(wp.mode, 2);
  EXPECT_EQ(wd.mode, 0);
  const double c0 = wp.offset;
  EXPECT_DOUBLE_EQ(wp.weights[0], 1.0 / (2.0 + c0));  // column 0 has two entries
  EXPECT_DOUBLE_EQ(wp.weights[6], 1.0 / (1.0 + c0));  // a slack
  poptutil_free_work(pb.env, pb.lp);
  dualopt_free_work(pb.env, pb.lp);
}

TEST(FactorDrivers, SingularHeadIsRepairedWithSlacks) {
  // With "LLEG" the row left without a pivot may be the equality row, which
  // then receives an artificial column.
  for (int mode : {0, 1})
  for (const char *sense : {"LLLG", "LLEG"}) {
    Problem pb(4, 4, kDup, sense, {1, 2, 3, 4});
    int32_t *head = solution_head(pb.lp->solution);
    int32_t h[4] = {0, 1, 2, 3};
    for (int p = 0; p < 4; ++p) head[p] = h[p];
    double u = 0.01;
    ASSERT_EQ(factor_factorize(pb.env, pb.lp, &u, mode, nullptr, 1e-11), ZLV_FACTOR_REPAIRED);
    EXPECT_EQ(pb.lp->factor->valid, 1);
    // Exactly one of the duplicate pair left; the rest stayed; one slack came in.
    int kept_dup = 0, slacks = 0, others = 0;
    for (int p = 0; p < 4; ++p) {
      if (head[p] == 0 || head[p] == 3) ++kept_dup;
      if (head[p] >= 4) ++slacks;
      if (head[p] == 1 || head[p] == 2) ++others;
    }
    EXPECT_EQ(kept_dup, 1);
    EXPECT_EQ(slacks, 1);
    EXPECT_EQ(others, 2);
    EXPECT_LT(residual(pb.lp->factor, pb.basis()), 1e-12);
    // The dropped column is nonbasic (bounds 0 and 10, basic value 0: lower
    // bound in both modes).
    int dropped = (head[0] == 0 || head[1] == 0 || head[2] == 0 || head[3] == 0) ? 3 : 0;
    EXPECT_EQ(solution_colstat(pb.lp->solution)[dropped], 0);
    EXPECT_EQ(u, mode == 1 ? 0.1 : 0.01);
  }
}

// The repairs of a run count against its singularity limit: below it a
// singular basis is repaired (9002), at it the singular code comes back
// with the basis untouched; the count grows either way. Successful
// factorisations are counted.
TEST(FactorDrivers, RepairCountAgainstTheSingularityLimit) {
  for (int32_t count : {0, 3}) {
    Problem pb(4, 4, kDup, "LLLG", {1, 2, 3, 4});
    ASSERT_EQ(load_set_simplex_data(pb.env, pb.lp, 8, 0.0), 0);
    SimplexWork *sw = pb.lp->simplex;
    EXPECT_EQ(sw->sing_limit, 10);
    sw->sing_limit = 3;
    sw->repair_count = count;
    int32_t *head = solution_head(pb.lp->solution);
    const int32_t singular[4] = {0, 1, 2, 3};
    for (int p = 0; p < 4; ++p) head[p] = singular[p];
    double u = 0.01;
    const int st = factor_factorize(pb.env, pb.lp, &u, 1, nullptr, 1e-11);
    EXPECT_EQ(sw->repair_count, count + 1);
    if (count < 3) {
      EXPECT_EQ(st, ZLV_FACTOR_REPAIRED);
      EXPECT_EQ(u, 0.1);
      EXPECT_EQ(sw->refactor_count, 1);
    } else {
      EXPECT_EQ(st, 1256);
      EXPECT_EQ(u, 0.01);
      for (int p = 0; p < 4; ++p) EXPECT_EQ(head[p], singular[p]);
      EXPECT_EQ(sw->refactor_count, 0);
    }
  }
}

// The retry ladder of both drivers around a scripted stand-in for the
// kernel: each run's result comes from the script (its last entry once it
// is used up), and the inputs of each run are recorded.
struct KernelScript {
  std::vector<int> results;
  std::vector<double> markowitz, growth, rfilemul;
};
KernelScript *g_kernel_script = nullptr;

int scripted_kernel_a(ZLVLP *, const FactorKernelArgs *args) {
  KernelScript &s = *g_kernel_script;
  const size_t k = std::min(s.markowitz.size(), s.results.size() - 1);
  s.markowitz.push_back(args->markowitz);
  s.growth.push_back(args->growth_limit);
  s.rfilemul.push_back(args->rfilemul);
  return s.results[k];
}

void collect_text(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

TEST(FactorDrivers, RetryLadder) {
  struct Case {
    const char *what;
    bool columns;  // factor_factorize_columns, else factor_factorize
    std::vector<int> script;
    double u0, rmul0;
    int status;
    size_t calls;
    double u1;
    const char *warning;
  };
  const char *kCompress = "Compressing row and column files.\n";
  const std::vector<Case> cases = {
      {"limit ends at once", false, {25}, 0.01, 3.0, 25, 1, 0.01, ""},
      {"abort ends at once", true, {9034}, 0.01, 3.0, 9034, 1, 0.01, ""},
      {"memory twice: one compression", false, {1001, 1001}, 0.01, 3.0, 1001, 2, 0.01, kCompress},
      {"memory once", false, {1001, 0}, 0.01, 3.0, 0, 2, 0.01, kCompress},
      {"memory at the smallest files", false, {1001, 0}, 0.01, 1.1, 1001, 1, 0.01, ""},
      {"columns: memory once", true, {1001, 0}, 0.01, 3.0, 0, 2, 0.01, kCompress},
      {"dense memory", false, {9000, 0}, 0.01, 3.0, 0, 2, 0.01,
       "Not enough memory for dense factorization.\n"},
      {"poor factor raises the threshold", false, {9009, 0}, 0.01, 3.0, 0, 2, 0.1,
       "Markowitz threshold set to 0.1\n"},
      {"poor factor at the top threshold", false, {9009, 9009, 0}, 0.99999, 3.0, 0, 3, 0.99999, ""},
      {"columns: singular is a success", true, {1256}, 0.01, 3.0, ZLV_FACTOR_REPAIRED, 1, 0.01, ""},
      {"columns: another code, ten retries", true, {9050}, 0.01, 3.0, 9050, 11, 0.01, ""},
      {"overflow moves to 64-bit counts", false, {9023, 0}, 0.01, 3.0, 0, 2, 0.01, ""},
      {"overflow of 64-bit counts", false, {9023, 9023}, 0.01, 3.0, 1001, 2, 0.01, ""},
      {"columns: overflow goes back", true, {9023}, 0.01, 3.0, 9023, 1, 0.01, ""},
  };
  for (const Case &c : cases) {
    Problem pb(4, 4, kDup, "LLEG", {1, 2, 3, 4});
    int32_t *head = solution_head(pb.lp->solution);
    const int32_t h[4] = {0, 1, 2, 6};
    for (int p = 0; p < 4; ++p) head[p] = h[p];
    // An iterated problem with the display on: threshold changes are told.
    pb.lp->solution->lscalar[QUERY_CNT_SIMPLEX] = 1;
    pb.lp->lpdata->row_growth = c.rmul0;
    ASSERT_EQ(lu_ensure_factor(pb.env, pb.lp), 0);
    std::string warn;
    ASSERT_EQ(message_addfuncdest(pb.env, env_warning_channel(pb.env), &warn, collect_text), 0);
    KernelScript s{c.script, {}, {}, {}};
    g_kernel_script = &s;
    factor_a_kernel_hook = &scripted_kernel_a;
    double u = c.u0;
    const int32_t list[4] = {0, 1, 2, 6};
    int32_t pos[4], rows[4];
    const int st = c.columns ? factor_factorize_columns(pb.env, pb.lp, 4, list, pos, rows, u, 1e-11, nullptr)
                             : factor_factorize(pb.env, pb.lp, &u, 1, nullptr, 1e-11);
    factor_a_kernel_hook = nullptr;
    g_kernel_script = nullptr;
    message_delfuncdest(pb.env, env_warning_channel(pb.env), &warn, collect_text);
    EXPECT_EQ(st, c.status) << c.what;
    EXPECT_EQ(s.markowitz.size(), c.calls) << c.what;
    EXPECT_EQ(u, c.u1) << c.what;
    EXPECT_EQ(warn, c.warning) << c.what;
    const LuFactor *f = pb.lp->factor;
    if (c.script[0] == 1001 && c.rmul0 > 1.1) {
      EXPECT_EQ(s.rfilemul, (std::vector<double>{c.rmul0, 1.1})) << c.what;
      EXPECT_EQ(f->files_compressed, 1) << c.what;
      EXPECT_EQ(pb.lp->lpdata->row_growth, 1.1) << c.what;
      EXPECT_EQ(pb.lp->lpdata->col_growth, 1.1) << c.what;
    }
    EXPECT_EQ(f->dense_threshold, c.script[0] == 9000 ? 10.0 : 0.5) << c.what;
    EXPECT_EQ(f->narrow, c.script[0] == 9023 && !c.columns ? 0 : 1) << c.what;
    // The growth test is given up once the threshold cannot rise further.
    if (c.script[0] == 9009) {
      EXPECT_EQ(s.growth, c.u0 == 0.99999 ? (std::vector<double>{1e60, 0, 0})
                                          : (std::vector<double>{1e60, 1e60}))
          << c.what;
    }
  }
}

TEST(FactorDrivers, ColumnModeReportsRank) {
  Problem pb(4, 4, kDup, "LLEG", {1, 2, 3, 4});
  ASSERT_EQ(lu_ensure_factor(pb.env, pb.lp), 0);
  int32_t list[5] = {0, 1, 2, 3, 6};
  int32_t pos[5], rows[4];
  // Five columns on four rows: one is left dependent, every row is pivoted.
  ASSERT_EQ(factor_factorize_columns(pb.env, pb.lp, 5, list, pos, rows, 0.01, 1e-11, nullptr), 0);
  EXPECT_EQ(pos[0] + pos[3], 1);
  EXPECT_EQ(pos[1] + pos[2] + pos[4], 3);
  // Two of them cover only two rows: a success reported as singular.
  ASSERT_EQ(factor_factorize_columns(pb.env, pb.lp, 2, list + 1, pos, rows, 0.01, 1e-11, nullptr),
            ZLV_FACTOR_REPAIRED);
  EXPECT_EQ(pos[0] + pos[1], 2);
  EXPECT_EQ(rows[0] + rows[1] + rows[2] + rows[3], 2);
  int32_t bad[1] = {99};
  EXPECT_EQ(factor_factorize_columns(pb.env, pb.lp, 1, bad, nullptr, nullptr, 0.01, 1e-11, nullptr), 1003);
}

TEST(FactorDrivers, DependentEqualityRows) {
  // Rows 1 and 3 are identical equalities with equal right-hand sides; row
  // 0 is 'L' and never flagged.
  const std::vector<double> a = {1, 1, 0,  //
                                 0, 2, 1,  //
                                 1, 0, 1,  //
                                 0, 2, 1};
  Problem pb(4, 3, a, "LEEE", {5, 3, 2, 3});
  std::vector<int32_t> flags(4);
  std::vector<double> x(4);
  int32_t count = -1;
  ASSERT_EQ(factor_find_dependent_rows(pb.env, pb.lp, &count, flags.data(), x.data(), 1e-8), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(flags[0], 0);
  EXPECT_EQ(flags[2], 0);
  EXPECT_EQ(flags[1] + flags[3], 1);
  int dep = flags[1] ? 1 : 3;
  EXPECT_NEAR(x[size_t(dep)], 0.0, 1e-12);
  EXPECT_EQ(pb.lp->factor, nullptr);  // the problem's own (absent) record is back
  // Without equality rows nothing is flagged.
  Problem none(2, 2, {1, 0, 0, 1}, "LG", {1, 1});
  std::vector<int32_t> f2(2, 7);
  ASSERT_EQ(factor_find_dependent_rows(none.env, none.lp, &count, f2.data(), nullptr, 1e-8), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(f2[0] + f2[1], 0);
}

TEST(FactorDrivers, RepairRebuildsArtificialColumns) {
  // Equality row 2 has no slack: an artificial column covers it. With the
  // duplicate pair (0, 3) basic, one of them leaves; the artificial keeps
  // its pivot and stays basic under a rebuilt index, and the unused
  // artificial of row 1 disappears.
  Problem pb(4, 4, kDup, "LLEG", {1, 2, 3, 4});
  LpData *d = pb.lp->lpdata;
  const int32_t a2 = simputil_add_artificial(pb.lp, 2);
  const int32_t a1 = simputil_add_artificial(pb.lp, 1);
  ASSERT_GE(a2, 0);
  ASSERT_GE(a1, 0);
  int32_t *head = solution_head(pb.lp->solution);
  int32_t h[4] = {0, 3, a2, 6};
  for (int p = 0; p < 4; ++p) head[p] = h[p];
  double u = 0.01;
  ASSERT_EQ(factor_factorize(pb.env, pb.lp, &u, 0, nullptr, 1e-11), ZLV_FACTOR_REPAIRED);
  EXPECT_LT(residual(pb.lp->factor, pb.basis()), 1e-12);
  int artificials = 0, art_row2 = 0;
  for (int p = 0; p < 4; ++p) {
    if (head[p] >= d->icols) {
      ++artificials;
      if (d->slack_rows[head[p] - d->wcols] == 2) ++art_row2;
    }
  }
  // Row 2's artificial plus, at most, one new artificial for an uncovered
  // row without a slack; the column count holds exactly the basic ones.
  EXPECT_EQ(art_row2, 1);
  EXPECT_EQ(d->icols_art - d->icols, artificials);
}

TEST(FactorDrivers, DependencyFilterKeepsAbsorbableRows) {
  // Row 2 equals row 1 up to an entry 1e-9 in column 2 (below the pivot
  // tolerance) and its right-hand side differs by 1e-3. With column 2's
  // range 10 the residual cannot be absorbed (flagged); with range 1e12
  // it can (not flagged). Columns 1 and 2 get the same range, so the
  // answer does not depend on which of them takes the last pivot.
  const std::vector<double> a = {1, 1, 0,  //
                                 0, 2, 1,  //
                                 0, 2, 1 + 1e-9};
  for (double ub : {10.0, 1e12}) {
    Problem pb(3, 3, a, "EEE", {1, 3, 3.001});
    pb.lp->lpdata->ub[1] = ub;
    pb.lp->lpdata->ub[2] = ub;
    std::vector<int32_t> flags(3);
    int32_t count = -1;
    ASSERT_EQ(factor_find_dependent_rows(pb.env, pb.lp, &count, flags.data(), nullptr, 1e-8), 0);
    EXPECT_EQ(count, ub < 100 ? 1 : 0) << ub;
    EXPECT_EQ(flags[0], 0);
  }
}

TEST(FactorDrivers, HeaderSortBasicBoundsAndCosts) {
  // The basic values and both basic bound arrays move with their columns.
  // The basic costs are computed afresh for the sorted header while the
  // solution record's working data are not valid (objective x sense for a
  // structural column, 0 for a slack), and move with the columns when they
  // are.
  for (int32_t valid : {0, 1}) {
    Problem pb(4, 4, kDup, "LLLG", {1, 2, 3, 4});
    for (int j = 0; j < 4; ++j) pb.lp->lpdata->obj[j] = 1.0 + j;
    SolutionRecord *sr = pb.lp->solution;
    sr->flag2 = valid;
    int32_t *head = solution_head(sr);
    double *bl = pricecore::basic_lower(sr), *bu = pricecore::basic_upper(sr);
    double *cb = solution_basiccost(sr);
    const int32_t h[4] = {6, 1, 4, 2};
    for (int p = 0; p < 4; ++p) {
      head[p] = h[p];
      solution_basicval(sr)[p] = 10.0 * h[p];
      bl[p] = -double(h[p]);
      bu[p] = 100.0 + h[p];
      cb[p] = 1000.0 + h[p];
    }
    ASSERT_EQ(factor_sort_basis_header(pb.env, pb.lp, detmt_dummy_clock()), 0);
    const int32_t want[4] = {1, 2, 4, 6};
    for (int p = 0; p < 4; ++p) {
      const int32_t j = want[p];
      EXPECT_EQ(head[p], j);
      EXPECT_EQ(solution_basicval(sr)[p], 10.0 * j);
      if (valid) {
        EXPECT_EQ(bl[p], -double(j));
        EXPECT_EQ(bu[p], 100.0 + j);
        EXPECT_EQ(cb[p], 1000.0 + j);
      } else {
        EXPECT_EQ(cb[p], j < 4 ? 1.0 + j : 0.0) << p;
        EXPECT_EQ(bl[p], 0.0) << p;
        EXPECT_EQ(bu[p], j < 4 ? 10.0 : 1e20) << p;
      }
    }
  }
}

TEST(FactorDrivers, HeaderSortMovesValuesWithColumns) {
  Problem pb(4, 4, kDup, "LLLG", {1, 2, 3, 4});
  SolutionRecord *sr = pb.lp->solution;
  int32_t *head = solution_head(sr);
  double *bv = solution_basicval(sr);
  const int32_t h[4] = {6, 1, 4, 2};
  for (int p = 0; p < 4; ++p) {
    head[p] = h[p];
    bv[p] = 10.0 * h[p];
  }
  ASSERT_EQ(factor_sort_basis_header(pb.env, pb.lp, detmt_dummy_clock()), 0);
  const int32_t want[4] = {1, 2, 4, 6};
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(head[p], want[p]);
    EXPECT_EQ(bv[p], 10.0 * want[p]);
  }
  // Already ascending: nothing moves.
  ASSERT_EQ(factor_sort_basis_header(pb.env, pb.lp, detmt_dummy_clock()), 0);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(bv[p], 10.0 * want[p]);
  // The dual simplex's position marks go with their columns.
  ASSERT_EQ(dualopt_init_work(pb.env, pb.lp), 0);
  ASSERT_NE(pb.lp->dual->row_marks, nullptr);
  const int32_t h2[4] = {4, 6, 1, 2};
  for (int p = 0; p < 4; ++p) {
    head[p] = h2[p];
    pb.lp->dual->row_marks[p] = h2[p] == 6 ? 33 : 0;
  }
  ASSERT_EQ(factor_sort_basis_header(pb.env, pb.lp, detmt_dummy_clock()), 0);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(pb.lp->dual->row_marks[p], head[p] == 6 ? 33 : 0);
  dualopt_free_work(pb.env, pb.lp);
  // The driver sorts once the iterations since the last sort exceed
  // 0.1 m + 50, and stamps the record.
  head[0] = 6;
  head[3] = 1;
  sr->lscalar[0] = 100;
  double u = 0.01;
  ASSERT_EQ(factor_factorize(pb.env, pb.lp, &u, 1, nullptr, 1e-11), 0);
  EXPECT_EQ(head[0], 1);
  EXPECT_EQ(head[3], 6);
  EXPECT_EQ(pb.lp->factor->rebuild_iteration, 100);
  EXPECT_LT(residual(pb.lp->factor, pb.basis()), 1e-12);
}

TEST(FactorDrivers, DispatchRunsKernelBOfTheVariant) {
  Problem pb(4, 4, kDup, "LLLG", {1, 2, 3, 4});
  // A nonbasic row-wise copy of the old basis becomes invalid.
  ASSERT_EQ(load_build_column_ends(pb.env, pb.lp), 0);
  for (int32_t v = 0; v < pb.lp->lpdata->icols; ++v) solution_colstat(pb.lp->solution)[v] = 0;
  ASSERT_EQ(price_rowcopy_build(pb.env, pb.lp), 0);
  ASSERT_EQ(price_rowcopy_kind(pb.lp->rowwise), 0);
  std::vector<int32_t> basis = {0, 1, 2, 3};
  std::vector<double> w_row(4, 1.0), w_var(8, 1.0);
  int32_t nb = 4, nc = 0, rank = -1;
  double u = 0.01;
  ASSERT_EQ(factor_dispatch(pb.env, pb.lp, &nb, basis.data(), &nc, nullptr, 1.5, 1e-9, nullptr,
                            &rank, w_row.data(), w_var.data(), &u, 0, ~uint64_t{0}),
            0);
  ASSERT_EQ(nb, 4);
  ASSERT_NE(pb.lp->factor, nullptr);
  EXPECT_EQ(pb.lp->factor->valid, 1);
  EXPECT_EQ(pb.lp->factor->narrow, 1);
  EXPECT_LT(residual(pb.lp->factor, pb.basis()), 1e-12);
  EXPECT_EQ(price_rowcopy_kind(pb.lp->rowwise), -1);
}

// k updates through the driver solve the updated basis like a dense solve,
// in every variant; the check refuses tiny pivots.
template <class R, class I>
void updates_match_dense(int ext, int wide, int reinv = 0) {
  const int m = 30, n = 60;
  std::mt19937_64 g(uint64_t(3 + 2 * ext + wide));
  std::uniform_real_distribution<double> v(-1.0, 1.0);
  std::vector<double> a(size_t(m) * n, 0.0);
  for (int j = 0; j < n; ++j)
    for (int e = 0; e < 3; ++e) a[size_t(g() % m) * n + j] = v(g) + (v(g) > 0 ? 1.0 : -1.0);
  Problem pb(m, n, a, std::string(size_t(m), 'L').c_str(), std::vector<double>(size_t(m), 1.0));
  ASSERT_EQ(zlvparams_set_int(pb.env, 1093, ext), 0);
  ASSERT_EQ(zlvparams_set_int(pb.env, 1133, wide), 0);
  if (reinv > 0) {
    ASSERT_EQ(zlvparams_set_int(pb.env, ZLV_PARAM_REINV, reinv), 0);
  }
  LpData *d = pb.lp->lpdata;
  int32_t *head = solution_head(pb.lp->solution);
  for (int r = 0; r < m; ++r) head[r] = d->wcols + r;  // slack basis
  double u = 0.01;
  ASSERT_EQ(factor_factorize(pb.env, pb.lp, &u, 1, nullptr, 1e-11), 0);
  ASSERT_TRUE((lu_is_variant<R, I>(pb.lp->factor)));
  auto *f = lu_as<R, I>(pb.lp->factor);
  DetClock *clock = detmt_dummy_clock();
  const size_t ms = static_cast<size_t>(m);
  std::vector<int32_t> idx(ms);
  std::vector<double> val(ms), col(ms), alpha(ms);
  int done = 0;
  for (int j = 0; j < n && done < 12; ++j) {
    SparseVec ent{0, idx.data(), val.data()};
    std::fill(col.begin(), col.end(), 0.0);
    for (int64_t q = d->matbeg[j]; q < d->matbeg[j] + d->matcnt[j]; ++q) {
      idx[size_t(ent.count)] = d->matind[q];
      val[size_t(ent.count)] = d->matval[q];
      col[size_t(d->matind[q])] += d->matval[q];
      ++ent.count;
    }
    solve_ftran<R, I>(f, alpha.data(), col.data(), clock);
    int32_t r = -1;
    for (int32_t p = 0; p < m; ++p)
      if (head[p] >= d->wcols && std::fabs(alpha[size_t(p)]) > 0.3 &&
          (r < 0 || std::fabs(alpha[size_t(p)]) > std::fabs(alpha[size_t(r)])))
        r = p;
    if (r < 0) continue;
    int32_t status = 0;
    ASSERT_EQ((ftsolve_check_pivot<R, I>(f, r, &ent, 0, &status, clock, alpha[size_t(r)], nullptr)), 0);
    const int32_t leaving = head[r];
    head[r] = j;
    ASSERT_EQ((ftsolve_update<R, I>(pb.env, pb.lp, r, leaving, &ent, alpha[size_t(r)], nullptr,
                                    nullptr)),
              0);
    ++done;
    f = lu_as<R, I>(pb.lp->factor);
    // With a refactorisation interval k the update is refused (and the
    // basis refactorised) once k - 1 updates exist.
    if (reinv > 0) {
      EXPECT_EQ(f->updates, done % reinv) << done;
    }
    DenseMatrix b = pb.basis();
    std::vector<double> rhs(ms), z(ms), y(ms);
    for (int i = 0; i < m; ++i) rhs[size_t(i)] = std::cos(1.0 + i + done);
    solve_ftran<R, I>(f, z.data(), rhs.data(), clock);
    EXPECT_LT(max_abs_diff(z, dense_solve(b, rhs, false)), 1e-9) << done;
    solve_btran<R, I>(f, y.data(), rhs.data(), clock);
    EXPECT_LT(max_abs_diff(y, dense_solve(b, rhs, true)), 1e-9) << done;
  }
  EXPECT_EQ(done, 12);
  if (reinv == 0) {
    EXPECT_EQ(f->updates, 12);
  }
  // A pivot of 1e-13 is refused and limits the eta file; the vectors the
  // check computed are emptied again.
  int32_t status = 0;
  EXPECT_EQ((ftsolve_check_pivot<R, I>(f, 0, nullptr, 0, &status, clock, 1e-13, nullptr)), 9003);
  EXPECT_EQ(f->u_inverse_row.count, 0);
  EXPECT_EQ(f->eta->limit, 1);
}

TEST(FactorUpdate, DriverUpdatesSolveLikeDense) {
  updates_match_dense<double, int32_t>(0, 0);
  updates_match_dense<double, int64_t>(0, 1);
  updates_match_dense<long double, int32_t>(1, 0);
  updates_match_dense<long double, int64_t>(1, 1);
  updates_match_dense<double, int32_t>(0, 0, 5);
}

TEST(FactorDrivers, LimitedDependencyCheckAgreesWithTheFullOne) {
  struct Case {
    int m, n;
    std::vector<double> a;
    const char *sense;
    std::vector<double> rhs;
    double ub2;
    int dependent;
  };
  const std::vector<Case> cases = {
      // Identical equality rows 1 and 3 (row 0 is 'L').
      {4, 3, {1, 1, 0, 0, 2, 1, 1, 0, 1, 0, 2, 1}, "LEEE", {5, 3, 2, 3}, 10.0, 1},
      // Nearly dependent row with a residual that columns 1 and 2 can
      // absorb within their bounds, or not.
      {3, 3, {1, 1, 0, 0, 2, 1, 0, 2, 1 + 1e-9}, "EEE", {1, 3, 3.001}, 10.0, 1},
      {3, 3, {1, 1, 0, 0, 2, 1, 0, 2, 1 + 1e-9}, "EEE", {1, 3, 3.001}, 1e12, 0},
      // No singleton at all: a 3-cycle plus its sum.
      {4, 3, {1, 1, 0, 0, 1, 1, 1, 0, 1, 2, 2, 2}, "EEEE", {1, 1, 1, 3}, 10.0, 1},
      // No equality row.
      {2, 2, {1, 0, 0, 1}, "LG", {1, 1}, 10.0, 0},
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    const Case &k = cases[c];
    std::vector<int32_t> f_full(size_t(k.m)), f_lim(size_t(k.m));
    std::vector<double> x_full(size_t(k.m)), x_lim(size_t(k.m));
    int32_t n_full = -1, n_lim = -1;
    {
      Problem pb(k.m, k.n, k.a, k.sense, k.rhs);
      for (int j = 1; j < k.n; ++j) pb.lp->lpdata->ub[j] = k.ub2;
      ASSERT_EQ(factor_find_dependent_rows(pb.env, pb.lp, &n_full, f_full.data(), x_full.data(), 1e-8), 0);
    }
    {
      Problem pb(k.m, k.n, k.a, k.sense, k.rhs);
      for (int j = 1; j < k.n; ++j) pb.lp->lpdata->ub[j] = k.ub2;
      ASSERT_EQ(factor_find_dependent_rows_limited(pb.env, pb.lp, &n_lim, f_lim.data(), x_lim.data(),
                                                   ~uint64_t{0}, 1e-8),
                0);
      EXPECT_EQ(pb.lp->factor, nullptr);
    }
    EXPECT_EQ(n_full, k.dependent) << c;
    EXPECT_EQ(n_lim, k.dependent) << c;
    if (c == 0) {
      // The flagged duplicate has a transformed right-hand side of 0.
      for (int i = 0; i < k.m; ++i) {
        if (f_lim[size_t(i)]) {
          EXPECT_NEAR(x_lim[size_t(i)], 0.0, 1e-12);
        }
      }
    }
  }
  // A tick limit already reached: the deterministic-time status, no flags.
  Problem pb(4, 3, cases[3].a, "EEEE", {1, 1, 1, 3});
  std::vector<int32_t> flags(4, 7);
  int32_t cnt = -1;
  EXPECT_EQ(factor_find_dependent_rows_limited(pb.env, pb.lp, &cnt, flags.data(), nullptr, 0, 1e-8), 25);
  EXPECT_EQ(cnt, 0);
  for (int32_t fl : flags) EXPECT_EQ(fl, 0);
}

// A dense 40 x 40 block (dense enough for the dense hand-off) plus a row
// equal to the sum of its first two rows whose right-hand side misses by 5.
struct DenseDependentBlock {
  static constexpr int n = 40, m = n + 1;
  std::vector<double> a, rhs;
  DenseDependentBlock() : a(size_t(m) * n), rhs(static_cast<size_t>(m), 0.0) {
    std::mt19937_64 g(7);
    std::uniform_real_distribution<double> v(0.5, 2.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) a[size_t(i) * n + j] = (i == j ? 10.0 : 0.0) + v(g);
    for (int j = 0; j < n; ++j) a[size_t(n) * n + j] = a[size_t(j)] + a[size_t(n) + j];
    for (int i = 0; i < n; ++i) rhs[size_t(i)] = 1.0 + 0.1 * i;
    rhs[size_t(n)] = rhs[0] + rhs[1] + 5.0;
  }
};

TEST(FactorDrivers, InconsistentDependentRowOfADenseBlockKeepsItsFlag) {
  // Columns are boxed in [0, 1]: after elimination the row has no entry
  // left that could absorb the residual, so both checks keep its flag.
  const DenseDependentBlock blk;
  const int n = blk.n, m = blk.m;
  const std::vector<double> &a = blk.a, &rhs = blk.rhs;
  for (int limited : {0, 1}) {
    Problem pb(m, n, a, std::string(size_t(m), 'E').c_str(), rhs);
    for (int j = 0; j < n; ++j) pb.lp->lpdata->ub[j] = 1.0;
    std::vector<int32_t> flags(static_cast<size_t>(m), -1);
    std::vector<double> x(static_cast<size_t>(m));
    int32_t count = -1;
    int st = limited ? factor_find_dependent_rows_limited(pb.env, pb.lp, &count, flags.data(), x.data(), ~uint64_t{0}, 1e-8)
                     : factor_find_dependent_rows(pb.env, pb.lp, &count, flags.data(), x.data(), 1e-8);
    ASSERT_EQ(st, 0) << limited;
    ASSERT_EQ(count, 1) << limited;
    int flagged = -1;
    for (int i = 0; i < m; ++i)
      if (flags[size_t(i)]) flagged = i;
    ASSERT_TRUE(flagged == 0 || flagged == 1 || flagged == n) << limited;
    // The residual of the flagged row is the miss, up to its sign.
    EXPECT_NEAR(std::fabs(x[size_t(flagged)]), 5.0, 1e-8) << limited;
  }
}

TEST(FactorDrivers, LimitedDependencyCheckTickLimitReachesTheKernel) {
  // The same problem and environment give the same clock readings. The
  // dense block has no singletons, so nearly all the work is the kernel's:
  // a limit half-way through the unlimited run stops the kernel with the
  // deterministic-time status and nothing flagged, and no record is left.
  const DenseDependentBlock blk;
  uint64_t start = 0, end = 0;
  {
    Problem pb(blk.m, blk.n, blk.a, std::string(size_t(blk.m), 'E').c_str(), blk.rhs);
    std::vector<int32_t> flags(static_cast<size_t>(blk.m));
    int32_t count = -1;
    start = detmt_env_clock(pb.env)->count;
    ASSERT_EQ(factor_find_dependent_rows_limited(pb.env, pb.lp, &count, flags.data(), nullptr, ~uint64_t{0}, 1e-8), 0);
    end = detmt_env_clock(pb.env)->count;
    ASSERT_EQ(count, 1);
  }
  ASSERT_GT(end, start + 1000);
  Problem pb(blk.m, blk.n, blk.a, std::string(size_t(blk.m), 'E').c_str(), blk.rhs);
  std::vector<int32_t> flags(static_cast<size_t>(blk.m), 7);
  int32_t count = -1;
  EXPECT_EQ(factor_find_dependent_rows_limited(pb.env, pb.lp, &count, flags.data(), nullptr,
                                               start + (end - start) / 2, 1e-8),
            25);
  EXPECT_EQ(count, 0);
  for (int32_t f : flags) EXPECT_EQ(f, 0);
  EXPECT_EQ(pb.lp->factor, nullptr);
  // The stopped run went past the work done before the kernel.
  EXPECT_GT(detmt_env_clock(pb.env)->count, start + (end - start) / 4);
}

TEST(FactorDrivers, LimitedDependencyCheckFindsTheDependentRowOfACycle) {
  // Rows 0..2 form a 3-cycle (no column or row singleton) and row 3 is
  // their sum: kernel B pivots rows 0..2 and leaves row 3, whose
  // right-hand side goes through the three L columns to rhs3 - (rhs0 +
  // rhs1 + rhs2). Its entries cancel exactly, so nothing can absorb a
  // residual: an inconsistent row keeps its flag as well. In every
  // variant.
  const std::vector<double> a = {1, 1, 0, 0, 1, 1, 1, 0, 1, 2, 2, 2};
  struct Case {
    double rhs3, x3;
  };
  for (int variant = 0; variant < 4; ++variant)
    for (const Case c : {Case{3, 0}, Case{4, 1}, Case{1, -2}}) {
      Problem pb(4, 3, a, "EEEE", {1, 1, 1, c.rhs3});
      ASSERT_EQ(zlvparams_set_int(pb.env, 1093, variant & 1), 0);
      ASSERT_EQ(zlvparams_set_int(pb.env, 1133, variant >> 1), 0);
      std::vector<int32_t> flags(4, -1);
      std::vector<double> x(4);
      int32_t count = -1;
      ASSERT_EQ(factor_find_dependent_rows_limited(pb.env, pb.lp, &count, flags.data(), x.data(),
                                                   ~uint64_t{0}, 1e-8),
                0)
          << variant;
      EXPECT_EQ(count, 1) << variant << " " << c.rhs3;
      EXPECT_EQ(flags, (std::vector<int32_t>{0, 0, 0, 1})) << variant << " " << c.rhs3;
      EXPECT_NEAR(x[3], c.x3, 1e-12) << variant << " " << c.rhs3;
    }
}

TEST(FactorDrivers, PivotRowsOfAMaskedColumnSet) {
  // Rows 1 and 3 identical; mask on rows 1..3: one of them gets no pivot,
  // row 0 lies outside the mask and counts as done.
  const std::vector<double> a = {1, 1, 0,  //
                                 0, 2, 1,  //
                                 1, 0, 1,  //
                                 0, 2, 1};
  Problem pb(4, 3, a, "LEEE", {5, 3, 2, 3});
  ASSERT_EQ(lu_ensure_factor(pb.env, pb.lp), 0);
  int32_t list[3] = {0, 1, 2};
  int32_t mask[4] = {0, 1, 1, 1};
  std::vector<double> w_row(4, 1.0), w_var(16, 1.0);
  std::vector<int32_t> piv(4, -1);
  double u = 0.01;
  int st = factor_find_pivot_rows(pb.env, pb.lp, 3, list, w_row.data(), w_var.data(), &u, 1e-8,
                                  piv.data(), mask, ~uint64_t{0});
  ASSERT_TRUE(st == 0 || st == ZLV_FACTOR_REPAIRED) << st;
  EXPECT_NE(piv[0], 0);
  EXPECT_NE(piv[2], 0);
  EXPECT_EQ((piv[1] != 0) + (piv[3] != 0), 1);
}

// The pivot rows of the elimination loop (the steps after the singleton
// phases) are out of the row file.
template <class R, class I>
bool loop_pivot_rows_released(LuFactor *head, int32_t steps) {
  auto *f = lu_as<R, I>(head);
  if (f->rank_before_loop >= steps) return false;
  for (int32_t t = f->rank_before_loop; t < steps; ++t) {
    const int32_t r = f->row_of_slot[t];
    if (f->u_row_count[r] != 0 || int64_t(f->u_row_begin[r]) != -1 || int64_t(f->u_row_end[r]) != -1)
      return false;
  }
  return true;
}

TEST(FactorDrivers, MaskedWideRunReleasesPivotRowsAndKeepsItsLColumns) {
  // Equality rows 0..6 random and independent, rows 7 and 8 combinations
  // of them, row 9 outside the mask. The masked run (wide mode) pivots
  // seven rows, takes each loop pivot row out of the row file, and its L
  // columns reduce every column (and a consistent right-hand side) to zero
  // in the two rows left. In every variant. (The singleton phases' pivot
  // rows stay.)
  const int m = 10, n = 8;
  std::mt19937_64 g(11);
  std::uniform_real_distribution<double> v(-2.0, 2.0);
  std::vector<double> a(size_t(m) * n, 0.0);
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < n; ++j)
      if ((i + j) % 3 != 0) a[size_t(i) * n + j] = v(g);
  for (int j = 0; j < n; ++j) {
    a[size_t(7) * n + j] = a[size_t(0) * n + j] + 2.0 * a[size_t(3) * n + j];
    a[size_t(8) * n + j] = a[size_t(1) * n + j] - a[size_t(5) * n + j] + 0.5 * a[size_t(6) * n + j];
    a[size_t(9) * n + j] = 1.0;
  }
  std::vector<double> rhs(static_cast<size_t>(m));
  for (int i = 0; i < 7; ++i) rhs[size_t(i)] = 1.0 + i;
  rhs[7] = rhs[0] + 2.0 * rhs[3];
  rhs[8] = rhs[1] - rhs[5] + 0.5 * rhs[6];
  rhs[9] = 4.0;
  for (int variant = 0; variant < 4; ++variant) {
    Problem pb(m, n, a, "EEEEEEEEEL", rhs);
    ASSERT_EQ(zlvparams_set_int(pb.env, 1093, variant & 1), 0);
    ASSERT_EQ(zlvparams_set_int(pb.env, 1133, variant >> 1), 0);
    ASSERT_EQ(lu_ensure_factor(pb.env, pb.lp), 0);
    std::vector<int32_t> list(static_cast<size_t>(n)), mask(static_cast<size_t>(m), 1), piv(static_cast<size_t>(m), -1);
    for (int j = 0; j < n; ++j) list[size_t(j)] = j;
    mask[9] = 0;
    std::vector<double> w_row(size_t(m), 1.0), w_var(size_t(n + m + 1), 1.0);
    double u = 0.01;
    ASSERT_EQ(factor_find_pivot_rows(pb.env, pb.lp, n, list.data(), w_row.data(), w_var.data(), &u,
                                     1e-8, piv.data(), mask.data(), ~uint64_t{0}),
              0)
        << variant;
    EXPECT_NE(piv[9], 0);
    int32_t steps = 0;
    std::vector<int32_t> left;
    for (int i = 0; i < 9; ++i) {
      if (piv[size_t(i)] != 0) ++steps;
      else left.push_back(i);
    }
    ASSERT_EQ(steps, 7) << variant;
    LuFactor *f = pb.lp->factor;
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(lu_visit(f, [&]<class R, class I>() { return loop_pivot_rows_released<R, I>(f, steps); }))
        << variant;
    FactorMaskedView view;
    ASSERT_EQ(factor_masked_view(pb.env, pb.lp, steps, nullptr, 0, &view), 0);
    ASSERT_EQ(view.steps, steps);
    auto reduce = [&](std::vector<double> x) {
      for (int32_t t = 0; t < view.steps; ++t)
        for (int64_t q = view.lbeg[t]; q < view.lbeg[t + 1]; ++q)
          x[size_t(view.lind[q])] += x[size_t(view.pivot_row[t])] * view.lval[q];
      return x;
    };
    for (int j = 0; j <= n; ++j) {
      std::vector<double> x(size_t(m), 0.0);
      for (int i = 0; i < 9; ++i) x[size_t(i)] = j < n ? a[size_t(i) * n + j] : rhs[size_t(i)];
      x = reduce(x);
      for (int32_t i : left) EXPECT_NEAR(x[size_t(i)], 0.0, 1e-9) << variant << " col " << j;
    }
    // The run empties every column without a pivot: the rows left keep
    // no entries.
    for (int32_t i : left) {
      EXPECT_EQ(view.rbeg[i], view.rend[i]);
      EXPECT_EQ(lu_visit(f, [&]<class R, class I>() { return lu_as<R, I>(f)->u_row_count[i]; }), 0);
    }
    factor_masked_view_free(pb.env, &view);
    EXPECT_EQ(view.owned, nullptr);
  }
}

TEST(FactorDrivers, LimitedCheckAbsorbsResidualsThroughDroppedColumns) {
  // Column 0 is a singleton of row 0; rows 1 and 2 differ by d in column
  // 2, below the pivot tolerance: kernel B pivots one of them, the other's
  // entry (about d) goes with its emptied column and the row's
  // dropped-range measure takes range x |entry|. Its residual 0.001
  // clears the flag when columns 1 and 2 are wide, not when they are
  // fixed, nor when the entry is too small (1e-10 or less) to count.
  struct Case {
    double d, lb, ub;
    int32_t dependent;
  };
  for (const Case c : {Case{1e-9, 0, 1e12, 0}, Case{1e-9, 5, 5, 1}, Case{1e-11, 0, 1e12, 1},
                       Case{1e-9, 0, 10, 1}}) {
    const std::vector<double> a = {1, 1, 0, 0, 2, 1, 0, 2, 1 + c.d};
    for (int run = 0; run < 2; ++run) {
      Problem pb(3, 3, a, "EEE", {1, 3, 3.001});
      for (int j = 1; j < 3; ++j) {
        pb.lp->lpdata->lb[j] = c.lb;
        pb.lp->lpdata->ub[j] = c.ub;
      }
      if (run == 0) {
        std::vector<int32_t> flags(3, -1);
        std::vector<double> x(3);
        int32_t count = -1;
        ASSERT_EQ(factor_find_dependent_rows_limited(pb.env, pb.lp, &count, flags.data(), x.data(),
                                                     ~uint64_t{0}, 1e-8),
                  0);
        EXPECT_EQ(count, c.dependent) << c.d << " " << c.ub;
        continue;
      }
      // The measure itself, from the masked run on rows 1 and 2.
      ASSERT_EQ(lu_ensure_factor(pb.env, pb.lp), 0);
      const int32_t list[2] = {1, 2};
      const int32_t mask[3] = {0, 1, 1};
      std::vector<double> w_row(3, 1.0), w_var(8, 1.0);
      std::vector<int32_t> piv(3, -1);
      double u = 0.01;
      ASSERT_EQ(factor_find_pivot_rows(pb.env, pb.lp, 2, list, w_row.data(), w_var.data(), &u,
                                       1e-8, piv.data(), mask, ~uint64_t{0}),
                0);
      ASSERT_EQ((piv[1] != 0) + (piv[2] != 0), 1);
      const int32_t left = piv[1] != 0 ? 2 : 1, other = 3 - left;
      // The measure is the record's row_range_max, in the record's precision.
      const std::vector<double> dr = lu_visit(pb.lp->factor, [&]<class R, class I>() {
        const auto *f = lu_as<R, I>(pb.lp->factor);
        std::vector<double> out(3);
        for (int32_t i = 0; i < 3; ++i) out[size_t(i)] = double(f->row_range_max[i]);
        return out;
      });
      const double range = c.ub - c.lb;
      EXPECT_EQ(dr[other], 0.0);
      if (c.d > 1e-10 && range > 0.0) {
        EXPECT_GT(dr[left], 0.4 * c.d * range) << c.d << " " << c.ub;
        EXPECT_LT(dr[left], 2.5 * c.d * range) << c.d << " " << c.ub;
      } else {
        EXPECT_EQ(dr[left], 0.0);
      }
    }
  }
}

TEST(FactorDrivers, RepairKeepsTheNonbasicRowCopyInStep) {
  // The row-wise copy of the nonbasic columns holds, after a repair, the
  // dropped column and no entering one (slack or range column alike).
  for (const char *sense : {"LLLG", "LLRG"}) {
    Problem pb(4, 4, kDup, sense, {1, 2, 3, 4});
    LpData *d = pb.lp->lpdata;
    if (d->rngval != nullptr) {
      d->rngval[2] = 2.0;
      ASSERT_EQ(load_build_range_columns(pb.env, pb.lp), 0);
      ASSERT_EQ(load_build_slack_list(pb.env, pb.lp), 0);
    }
    ASSERT_EQ(load_build_column_ends(pb.env, pb.lp), 0);
    int32_t *head = solution_head(pb.lp->solution);
    int32_t *stat = solution_colstat(pb.lp->solution);
    const int32_t h[4] = {0, 1, 2, 3};
    for (int32_t v = 0; v < d->icols; ++v) stat[v] = 0;
    for (int p = 0; p < 4; ++p) {
      head[p] = h[p];
      stat[h[p]] = 1;
    }
    ASSERT_EQ(price_rowcopy_build(pb.env, pb.lp), 0);
    ASSERT_EQ(price_rowcopy_kind(pb.lp->rowwise), 0);
    double u = 0.01;
    ASSERT_EQ(factor_factorize(pb.env, pb.lp, &u, 1, nullptr, 1e-11), ZLV_FACTOR_REPAIRED) << sense;
    const RowwiseMatrix *c = pb.lp->rowwise;
    for (int32_t r = 0; r < 4; ++r) {
      std::multiset<int32_t> have, want;
      for (int64_t q = c->row_start[r]; q < c->row_end[r]; ++q) have.insert(c->col[q]);
      for (int32_t v = 0; v < d->icols; ++v) {
        if (stat[v] == 1) continue;
        bool in_row = false;
        if (v < d->wcols) {
          for (int64_t q = d->matbeg[v]; q < d->matbeg[v] + d->matcnt[v]; ++q) in_row |= d->matind[q] == r;
        } else {
          in_row = d->slack_rows[v - d->wcols] == r;
        }
        if (in_row) want.insert(v);
      }
      EXPECT_EQ(have, want) << sense << " row " << r;
    }
  }
}

template <class R, class I>
void extension_matches_dense(int ext, int wide) {
  // Row 3 is restored: its entries in basic columns 0 and 2 lie at the ends
  // of their columns and were left out of the factorised basis (values 0),
  // while the row's slack is basic.
  const std::vector<double> a = {4, 1, 0, 1,  //
                                 1, 3, 1, 0,  //
                                 0, 1, 5, 1,  //
                                 2, 0, -1.5, 0};
  Problem pb(4, 4, a, "LLLL", {1, 2, 3, 4});
  ASSERT_EQ(zlvparams_set_int(pb.env, 1093, ext), 0);
  ASSERT_EQ(zlvparams_set_int(pb.env, 1133, wide), 0);
  LpData *d = pb.lp->lpdata;
  int32_t *head = solution_head(pb.lp->solution);
  const int32_t h[4] = {0, 1, 2, d->wcols + 3};
  for (int p = 0; p < 4; ++p) head[p] = h[p];
  std::vector<std::pair<int64_t, double>> hidden;
  for (int32_t j = 0; j < 4; ++j)
    for (int64_t q = d->matbeg[j]; q < d->matbeg[j] + d->matcnt[j]; ++q)
      if (d->matind[q] == 3) {
        hidden.push_back({q, d->matval[q]});
        d->matval[q] = 0.0;
      }
  double u = 0.01;
  ASSERT_EQ(factor_factorize(pb.env, pb.lp, &u, 1, nullptr, 1e-11), 0);
  auto *f = lu_as<R, I>(pb.lp->factor);
  // Nothing restored: the files stay, the cached row of U^-1 goes.
  const auto fill = f->col_file_fill, rfill = f->row_file_fill;
  f->u_inverse_row.count = 1;
  ftsolve_extend_for_rows<R, I>(pb.env, pb.lp, 0, nullptr, nullptr);
  EXPECT_EQ(f->valid, 1);
  EXPECT_EQ(f->col_file_fill, fill);
  EXPECT_EQ(f->row_file_fill, rfill);
  EXPECT_EQ(f->u_inverse_row.count, 0);
  for (auto [q, v] : hidden) d->matval[q] = v;
  const int32_t rows[1] = {3};
  const int32_t counts[4] = {1, 0, 1, 0};
  ftsolve_extend_for_rows<R, I>(pb.env, pb.lp, 1, rows, counts);
  ASSERT_EQ(f->valid, 1);
  DenseMatrix b = pb.basis();
  EXPECT_LT(factor_residual(f, b), 1e-12);
  std::vector<double> rhs = {1, -2, 0.5, 3};
  EXPECT_LT(max_abs_diff(ref_ftran(f, rhs), dense_solve(b, rhs, false)), 1e-12);
  EXPECT_LT(max_abs_diff(ref_btran(f, rhs), dense_solve(b, rhs, true)), 1e-12);
  // A row out of range invalidates the factor instead.
  const int32_t bad[1] = {9};
  ftsolve_extend_for_rows<R, I>(pb.env, pb.lp, 1, bad, counts);
  EXPECT_EQ(f->valid, 0);
}

template <class R, class I>
void extension_leaves_the_unit_block(int ext, int wide) {
  // Column 0's only entry in the factorised basis is in row 0, so its U
  // column is empty; the restored row 3 gives it an entry, and the column
  // leaves the leading block of empty U columns.
  const std::vector<double> a = {4, 1, 0, 1,  //
                                 0, 3, 1, 0,  //
                                 0, 1, 5, 1,  //
                                 2, 0, 0, 0};
  Problem pb(4, 4, a, "LLLL", {1, 2, 3, 4});
  ASSERT_EQ(zlvparams_set_int(pb.env, 1093, ext), 0);
  ASSERT_EQ(zlvparams_set_int(pb.env, 1133, wide), 0);
  LpData *d = pb.lp->lpdata;
  int32_t *head = solution_head(pb.lp->solution);
  const int32_t h[4] = {0, 1, 2, d->wcols + 3};
  for (int p = 0; p < 4; ++p) head[p] = h[p];
  int64_t at = -1;
  for (int64_t q = d->matbeg[0]; q < d->matbeg[0] + d->matcnt[0]; ++q)
    if (d->matind[q] == 3) at = q;
  ASSERT_GE(at, 0);
  const double hidden = d->matval[at];
  d->matval[at] = 0.0;
  double u = 0.01;
  ASSERT_EQ(factor_factorize(pb.env, pb.lp, &u, 1, nullptr, 1e-11), 0);
  auto *f = lu_as<R, I>(pb.lp->factor);
  const int32_t unit = f->u_unit_steps;
  ASSERT_LT(f->step_of_position[0], unit);
  d->matval[at] = hidden;
  const int32_t rows[1] = {3};
  const int32_t counts[4] = {1, 0, 0, 0};
  ftsolve_extend_for_rows<R, I>(pb.env, pb.lp, 1, rows, counts);
  ASSERT_EQ(f->valid, 1);
  EXPECT_EQ(f->u_unit_steps, unit - 1);
  EXPECT_EQ(f->step_of_position[0], unit - 1);
  EXPECT_EQ(int64_t(f->u_col_end[0] - f->u_col_begin[0]), 1);
  DenseMatrix b = pb.basis();
  EXPECT_LT(factor_residual(f, b), 1e-12);
  std::vector<double> rhs = {1, -2, 0.5, 3};
  EXPECT_LT(max_abs_diff(ref_ftran(f, rhs), dense_solve(b, rhs, false)), 1e-12);
  EXPECT_LT(max_abs_diff(ref_btran(f, rhs), dense_solve(b, rhs, true)), 1e-12);
}

TEST(FactorUpdate, RestoredRowsMoveAColumnOutOfTheUnitBlock) {
  extension_leaves_the_unit_block<double, int32_t>(0, 0);
  extension_leaves_the_unit_block<long double, int64_t>(1, 1);
}

TEST(FactorUpdate, RestoredRowsExtendTheFactor) {
  extension_matches_dense<double, int32_t>(0, 0);
  extension_matches_dense<double, int64_t>(0, 1);
  extension_matches_dense<long double, int32_t>(1, 0);
  extension_matches_dense<long double, int64_t>(1, 1);
}

TEST(FactorDrivers, AllocationFailuresReturn1001AndLeakNothing) {
  // Every allocation of a repairing factorisation and of a dependency check
  // fails once in turn: the result is the success code or 1001, the factor
  // is never left valid after 1001, and nothing leaks.
  FailAllocator fa;
  int failing = 0;
  {
    Problem pb(4, 4, kDup, "LLEG", {1, 2, 3, 4}, fa.get());
    for (int64_t k = 1; k < 5000; ++k) {
      int32_t *head = solution_head(pb.lp->solution);
      const int32_t h[4] = {0, 1, 2, 3};
      for (int p = 0; p < 4; ++p) head[p] = h[p];
      simputil_drop_artificials(pb.lp);
      lu_free_any(pb.env, pb.lp);
      fa.set_fail_at(fa.requests() + k);
      double u = 0.01;
      int st = factor_factorize(pb.env, pb.lp, &u, 0, nullptr, 1e-11);
      const bool failed = fa.failures() > 0;
      fa.set_fail_at(0);
      if (st == 1001) {
        EXPECT_TRUE(pb.lp->factor == nullptr || pb.lp->factor->valid == 0) << k;
      } else {
        EXPECT_EQ(st, ZLV_FACTOR_REPAIRED) << k;
        EXPECT_LT(residual(pb.lp->factor, pb.basis()), 1e-12) << k;
      }
      std::vector<int32_t> flags(4);
      int32_t count = 0;
      fa.set_fail_at(fa.requests() + k);
      int st2 = factor_find_dependent_rows(pb.env, pb.lp, &count, flags.data(), nullptr, 1e-8);
      const bool failed2 = fa.failures() > 0;
      fa.set_fail_at(0);
      EXPECT_TRUE(st2 == 0 || st2 == 1001) << k;
      if (!failed && !failed2) break;
      ++failing;
    }
  }
  EXPECT_GT(failing, 5);
  EXPECT_EQ(fa.live(), 0);
}

TEST(FactorDrivers, TerminationPollStopsTheFactorisation) {
  // With hidden parameter 1137 at 1 a set terminate flag stops the kernel
  // (sparse loop or dense kernel alike) with status 13, which the driver
  // returns as it is; without the poll the factorisation completes.
  for (int poll : {0, 1}) {
    Problem pb(4, 4, kDup, "LLLG", {1, 2, 3, 4});
    int32_t *head = solution_head(pb.lp->solution);
    const int32_t h[4] = {0, 1, 2, 7};
    for (int p = 0; p < 4; ++p) head[p] = h[p];
    static volatile int stop = 1;
    ASSERT_EQ(ZLVsetterminate(pb.env, &stop), 0);
    ASSERT_EQ(zlvparams_set_int(pb.env, 1137, poll), 0);
    double u = 0.01;
    EXPECT_EQ(factor_factorize(pb.env, pb.lp, &u, 1, nullptr, 1e-11), poll ? 13 : 0);
    ASSERT_EQ(ZLVsetterminate(pb.env, nullptr), 0);
  }
}

TEST(FactorDrivers, DependencyChecksAgreeOnRandomConsistentSystems) {
  // Random sparse equality systems with more rows than columns and a
  // consistent right-hand side: both checks flag m - rank rows, and every
  // flagged row's transformed right-hand side vanishes.
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    const int m = 30, n = 22;
    std::mt19937_64 g(seed);
    std::uniform_real_distribution<double> v(-1.0, 1.0);
    std::vector<double> a(size_t(m) * n, 0.0), x0(static_cast<size_t>(n)), rhs(static_cast<size_t>(m), 0.0);
    for (int i = 0; i < m; ++i)
      for (int e = 0; e < (seed % 2 ? 1 : 3); ++e) a[size_t(i) * n + size_t(g() % n)] = v(g) + (v(g) > 0 ? 1 : -1);
    for (auto &x : x0) x = v(g);
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < n; ++j) rhs[size_t(i)] += a[size_t(i) * n + j] * x0[size_t(j)];
    DenseMatrix at(m, n);
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < n; ++j) at.at(i, j) = a[size_t(i) * n + j];
    // Rank by dense elimination with partial pivoting.
    int rank = 0;
    {
      DenseMatrix w = at;
      std::vector<bool> used(static_cast<size_t>(m), false);
      for (int j = 0; j < n; ++j) {
        int p = -1;
        for (int i = 0; i < m; ++i)
          if (!used[size_t(i)] && std::fabs(w.at(i, j)) > 1e-9 && (p < 0 || std::fabs(w.at(i, j)) > std::fabs(w.at(p, j)))) p = i;
        if (p < 0) continue;
        used[size_t(p)] = true;
        ++rank;
        for (int i = 0; i < m; ++i) {
          if (i == p || w.at(i, j) == 0.0) continue;
          const double l = w.at(i, j) / w.at(p, j);
          for (int c = j; c < n; ++c) w.at(i, c) -= l * w.at(p, c);
        }
      }
    }
    for (int limited : {0, 1}) {
      Problem pb(m, n, a, std::string(size_t(m), 'E').c_str(), rhs);
      for (int j = 0; j < n; ++j) {
        pb.lp->lpdata->lb[j] = -1e20;
        pb.lp->lpdata->ub[j] = 1e20;
      }
      std::vector<int32_t> flags(static_cast<size_t>(m));
      std::vector<double> x(static_cast<size_t>(m));
      int32_t count = -1;
      int st = limited ? factor_find_dependent_rows_limited(pb.env, pb.lp, &count, flags.data(), x.data(), ~uint64_t{0}, 1e-8)
                       : factor_find_dependent_rows(pb.env, pb.lp, &count, flags.data(), x.data(), 1e-8);
      ASSERT_EQ(st, 0) << seed;
      EXPECT_EQ(count, m - rank) << seed << " limited " << limited;
      for (int i = 0; i < m; ++i) {
        if (flags[size_t(i)]) {
          EXPECT_NEAR(x[size_t(i)], 0.0, 1e-9) << seed;
        }
      }
    }
  }
}

TEST(FactorDrivers, DependencyChecksFlagEqualityRowsOnlyAndPivotOnNoTinyEntry) {
  struct Case {
    const char *what;
    int m, n;
    std::vector<double> a;
    const char *sense;
    std::vector<double> rhs;
    int dependent;
    std::vector<int32_t> limited_flags;  // empty: only the count is fixed
  };
  const std::vector<Case> cases = {
      {"one row five times: only an equality copy is flagged", 5, 2,
       {1, 2, 1, 2, 1, 2, 1, 2, 1, 2}, "EELGR", {3, 3, 3, 3, 3}, 1, {}},
      {"no equality copy: nothing flagged", 3, 2, {1, 2, 1, 2, 1, 2}, "LGR", {3, 3, 3}, 0,
       {0, 0, 0}},
      {"a row whose one entry is tiny is no row singleton", 2, 1, {1e-12, 1}, "EE", {0, 1}, 1,
       {1, 0}},
      {"a column whose one entry is tiny proves nothing", 2, 2, {1e-12, 1, 0, 1}, "EE", {1, 1}, 1,
       {1, 0}},
  };
  for (const Case &c : cases) {
    for (int limited : {0, 1}) {
      Problem pb(c.m, c.n, c.a, c.sense, c.rhs);
      std::vector<int32_t> flags(size_t(c.m), -1);
      std::vector<double> x(size_t(c.m));
      int32_t count = -1;
      const int st =
          limited ? factor_find_dependent_rows_limited(pb.env, pb.lp, &count, flags.data(),
                                                       x.data(), ~uint64_t{0}, 1e-8)
                  : factor_find_dependent_rows(pb.env, pb.lp, &count, flags.data(), x.data(), 1e-8);
      ASSERT_EQ(st, 0) << c.what << " limited " << limited;
      EXPECT_EQ(count, c.dependent) << c.what << " limited " << limited;
      for (int i = 0; i < c.m; ++i) {
        if (c.sense[i] != 'E') {
          EXPECT_EQ(flags[size_t(i)], 0) << c.what;
        }
        if (flags[size_t(i)]) {
          EXPECT_NEAR(x[size_t(i)], 0.0, 1e-9) << c.what;
        }
      }
      if (limited && !c.limited_flags.empty()) {
        EXPECT_EQ(flags, c.limited_flags) << c.what;
      }
    }
  }
}

TEST(FactorDrivers, DependencyFinishAppliesLAndFiltersByColumnRanges) {
  // Rows 0 and 1 are equal up to their right-hand sides; the pivot on row
  // 0 leaves row 1 with the multiplier -1 and one remaining entry 0.5 in
  // column 1 (range 10, or 1).
  Problem pb(2, 2, {1, 0.5, 1, 0.5}, "EE", {3, 3});
  LpData *d = pb.lp->lpdata;
  const int32_t prow[1] = {0};
  const int64_t lbeg[2] = {0, 1};
  const int32_t lind[1] = {1};
  const double lval[1] = {-1.0};
  const int64_t rbeg[2] = {0, 0}, rend[2] = {0, 1};
  const int32_t rvar[1] = {1};
  const double rval[1] = {0.5};
  FactorMaskedView v;
  v.steps = 1;
  v.pivot_row = prow;
  v.lbeg = lbeg;
  v.lind = lind;
  v.lval = lval;
  v.rbeg = rbeg;
  v.rend = rend;
  v.rvar = rvar;
  v.rval = rval;
  struct Case {
    double x1, ub, x1_after;
    int32_t flag;
  };
  // |x| / 2 against |a| x range: 0.5 x 10 absorbs a residual of 1, 0.5 x 1
  // does not reach 0.5; a residual of 0 always keeps the flag.
  for (const Case c : {Case{3, 10, 0, 1}, Case{4, 10, 1, 0}, Case{4, 1, 1, 1}, Case{4, 1.01, 1, 0}}) {
    d->ub[1] = c.ub;
    d->lb[1] = 0.0;
    double x[2] = {3.0, c.x1};
    int32_t flags[2] = {0, 1};
    factor_dependency_finish(d, &v, 1, flags, x, 1e-6);
    EXPECT_DOUBLE_EQ(x[1], c.x1_after) << c.x1 << " " << c.ub;
    EXPECT_EQ(flags[1], c.flag) << c.x1 << " " << c.ub;
    EXPECT_DOUBLE_EQ(x[0], 3.0);
  }
  // No pivot applied (p = 0), and an index out of range is skipped.
  const int32_t bad[1] = {7};
  v.rvar = bad;
  double x[2] = {3.0, 4.0};
  int32_t flags[2] = {0, 1};
  factor_dependency_finish(d, &v, 0, flags, x, 1e-6);
  EXPECT_DOUBLE_EQ(x[1], 4.0);
  EXPECT_EQ(flags[1], 1);
  // Without a valid factor record there is no view.
  FactorMaskedView none;
  EXPECT_EQ(factor_masked_view(pb.env, pb.lp, 0, nullptr, 0, &none), 1009);
  EXPECT_EQ(none.owned, nullptr);
}

TEST(FactorDrivers, LimitedDependencyCheckAllocationFailures) {
  // A 3-cycle plus its sum needs the factorisation after the singletons:
  // each allocation fails once in turn; the result is the answer or 1001
  // with nothing flagged, the problem's own record is back, nothing leaks.
  FailAllocator fa;
  int failing = 0;
  {
    Problem pb(4, 3, {1, 1, 0, 0, 1, 1, 1, 0, 1, 2, 2, 2}, "EEEE", {1, 1, 1, 3}, fa.get());
    ASSERT_EQ(lu_ensure_factor(pb.env, pb.lp), 0);
    LuFactor *own = pb.lp->factor;
    for (int64_t k = 1; k < 5000; ++k) {
      std::vector<int32_t> flags(4, 7);
      int32_t count = -1;
      fa.set_fail_at(fa.requests() + k);
      const int st = factor_find_dependent_rows_limited(pb.env, pb.lp, &count, flags.data(),
                                                        nullptr, ~uint64_t{0}, 1e-8);
      const bool failed = fa.failures() > 0;
      fa.set_fail_at(0);
      EXPECT_EQ(pb.lp->factor, own) << k;
      if (st == 1001) {
        EXPECT_EQ(count, 0) << k;
        for (int32_t f : flags) EXPECT_EQ(f, 0) << k;
      } else {
        ASSERT_EQ(st, 0) << k;
        EXPECT_EQ(count, 1) << k;
      }
      if (!failed) break;
      ++failing;
    }
  }
  EXPECT_GT(failing, 3);
  EXPECT_EQ(fa.live(), 0);
}

}  // namespace
