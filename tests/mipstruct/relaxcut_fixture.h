// Shared set-up of the separator tests that run on a solved relaxation: an
// environment with a cut list, a small binary MIP loaded and solved as an
// LP with a separation context over its rows and point, a generator of
// such MIPs and the check of the list's cuts at every feasible binary
// point.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "bruteforce.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mipstruct/mipcck.h"

class RelaxCutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    env = env_openzelvo(&s);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(mipcpool_newcutlist(in(), 16, 256, kCutDupNone, 0, nullptr, &list), 0);
  }
  void TearDown() override {
    reset();
    mipcpool_freecutlist(in(), &list);
    ZLVcloseZELVO(&env);
  }
  ZLVENV *in() { return env->inner != nullptr ? env->inner : env; }
  // Frees the context and the problem and empties the list; fixtures
  // holding more state free theirs here too.
  virtual void reset() {
    mipcck_context_free(in(), &ctx);
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    if (list != nullptr) mipcpool_clearcutlist(in(), list);
  }
  // Solves the relaxation of mip under the given name and loads a context
  // over its rows; false when it does not solve to optimality.
  bool prepare_relaxation(const bruteforce::Mip &mip, const char *name) {
    int s = 0;
    lp = ZLVcreateprob(env, &s, name);
    if (lp == nullptr || bruteforce::load(env, lp, mip) != 0 || ZLVchgprobtype(env, lp, 0) != 0) return false;
    if (ZLVlpopt(env, lp) != 0 || ZLVgetstat(env, lp) != 1) return false;
    EXPECT_EQ(mipcck_context_new(in(), &ctx, nullptr, lp, nullptr, 1, 1, 1), 0);
    EXPECT_EQ(mipcck_load_types(in(), ctx, lp, mip.ctype.c_str()), 0);
    EXPECT_EQ(mipcck_load_bounds(in(), ctx, mip.lb.data(), mip.ub.data()), 0);
    x.assign(static_cast<size_t>(mip.cols()), 0.0);
    EXPECT_EQ(ZLVgetx(env, lp, x.data(), 0, mip.cols() - 1), 0);
    EXPECT_EQ(mipcck_load_points(in(), ctx, nullptr, x.data()), 0);
    ctx->model_rows = int32_t(mip.rows.size());
    return true;
  }
  // Every cut of the list holds at every feasible binary point of mip;
  // with type >= 0 every cut is of that type too.
  void expect_cuts_hold(const bruteforce::Mip &mip, const char *what, int type = -1) {
    const int n = mip.cols();
    std::vector<double> p(static_cast<size_t>(n));
    for (int32_t pos = 0; pos < list->count; ++pos) {
      CutRecord *c = nullptr;
      if (mipcpool_getcut(list, pos, &c) != 0 || c == nullptr) continue;
      if (type >= 0) {
        EXPECT_EQ(c->type, type);
      }
      for (long a = 0; a < (1L << n); ++a) {
        for (int j = 0; j < n; ++j) p[size_t(j)] = double((a >> j) & 1);
        if (!bruteforce::feasible(mip, p)) continue;
        double act = 0;
        for (int32_t k = 0; k < c->nnz; ++k) act += c->values[k] * p[size_t(c->indices[k])];
        ASSERT_LE(act, c->rhs + 1e-6) << what << " cut " << pos << " point " << a;
      }
    }
  }

  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  SeparationContext *ctx = nullptr;
  CutList *list = nullptr;
  std::vector<double> x;
};

namespace relaxgen {

// The draws of random_binary: column and row counts, how often a column
// is left out of a row (one in skip_one_in), the share of a row's positive
// coefficients its right-hand side keeps, and every which row (from the
// third, 0 for none) is a covering row "at least two of its columns".
struct BinaryShape {
  int cols_lo, cols_hi, rows_lo, rows_hi, skip_one_in;
  double rhs_share;
  int cover_every = 0;
};

// A maximisation over binaries with knapsack rows (coefficients 1..9,
// some negated) and optionally covering rows; rows over fewer than two
// columns are dropped.
inline bruteforce::Mip random_binary(std::mt19937 &rng, const BinaryShape &shape) {
  std::uniform_int_distribution<int> ncol(shape.cols_lo, shape.cols_hi), nrow(shape.rows_lo, shape.rows_hi),
      coef(1, 9), pick(0, shape.skip_one_in - 1), obj(1, 20);
  bruteforce::Mip m;
  const int n = ncol(rng), rows = nrow(rng);
  m.objsen = -1;
  for (int j = 0; j < n; ++j) {
    m.obj.push_back(obj(rng));
    m.lb.push_back(0);
    m.ub.push_back(1);
  }
  m.ctype.assign(size_t(n), 'B');
  for (int r = 0; r < rows; ++r) {
    bruteforce::Row row{'L', 0, 0, {}, {}};
    double sum = 0;
    for (int j = 0; j < n; ++j) {
      if (pick(rng) == 0) continue;
      const double a = pick(rng) == 0 ? -coef(rng) : coef(rng);
      row.cols.push_back(j);
      row.vals.push_back(a);
      if (a > 0) sum += a;
    }
    if (row.cols.size() < 2) continue;
    row.rhs = std::floor(sum * shape.rhs_share);
    if (shape.cover_every > 0 && r % shape.cover_every == shape.cover_every - 1) {
      row.sense = 'G';
      for (double &v : row.vals) v = 1;
      row.rhs = 2;
    }
    m.rows.push_back(row);
  }
  return m;
}

}  // namespace relaxgen
