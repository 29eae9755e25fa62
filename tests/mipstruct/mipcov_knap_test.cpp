// Knapsack cover procedures, packings and the facet LP, GUB covers and
// aggregation pairs: every inequality holds at every 0-1 point of its
// knapsack (and of its cliques), on generated knapsacks and points.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "structenv.h"
#include "support/failalloc.h"
#include "zelvo.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipdom.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipagg.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcggubcov.h"
#include "zelvo/mipstruct/mipcgknap.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/model/cache.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

struct Knap {
  int n = 0;
  std::vector<int32_t> cols, comp;
  std::vector<double> w, x;
  double b = 0;
};

// A knapsack over columns 0..n-1 with a point that satisfies it: some
// literals at 0 or 1, the others fractional, scaled into the capacity.
Knap random_knap(Lcg &g, int nmin, int nmax) {
  Knap k;
  k.n = g.range(nmin, nmax);
  double sum = 0;
  for (int j = 0; j < k.n; ++j) {
    k.cols.push_back(j);
    k.comp.push_back(g.range(0, 3) == 0 ? 1 : 0);
    const double w = g.range(1, 30) / double(g.range(1, 3));
    k.w.push_back(w);
    sum += w;
  }
  k.b = std::floor(sum * g.range(30, 70) / 100.0);
  std::vector<double> z(size_t(k.n));
  for (int j = 0; j < k.n; ++j) {
    const int r = g.range(0, 9);
    z[size_t(j)] = r < 2 ? 0.0 : r < 4 ? 1.0 : g.range(1, 99) / 100.0;
  }
  for (int pass = 0; pass < 60; ++pass) {
    double a = 0;
    for (int j = 0; j < k.n; ++j) a += k.w[size_t(j)] * z[size_t(j)];
    if (a <= k.b + 1e-9) break;
    // The fractional literals shrink first, then the ones.
    for (int j = 0; j < k.n; ++j)
      if (z[size_t(j)] < 1.0 || pass > 20) z[size_t(j)] *= 0.8;
  }
  for (int j = 0; j < k.n; ++j) k.x.push_back(k.comp[size_t(j)] ? 1.0 - z[size_t(j)] : z[size_t(j)]);
  return k;
}

// Every 0-1 point of the knapsack (and of the cliques, each a list of
// literals of which at most one holds) satisfies sum coef x <= rhs.
bool holds(const Knap &k, const std::vector<std::vector<int32_t>> &cliques, int32_t count, const int32_t *cols,
           const double *coefs, double rhs, std::vector<double> *witness = nullptr) {
  std::vector<double> x(size_t(k.n));
  for (uint32_t m = 0; m < (1u << k.n); ++m) {
    double a = 0;
    for (int j = 0; j < k.n; ++j) {
      x[size_t(j)] = (m >> j) & 1u;
      const double z = k.comp[size_t(j)] ? 1.0 - x[size_t(j)] : x[size_t(j)];
      a += k.w[size_t(j)] * z;
    }
    if (a > k.b + 1e-9) continue;
    bool ok = true;
    for (const auto &c : cliques) {
      int t = 0;
      for (int32_t v : c) t += literal_true(v, x) ? 1 : 0;
      ok = ok && t <= 1;
    }
    if (!ok) continue;
    double lhs = 0;
    for (int32_t e = 0; e < count; ++e) lhs += coefs[e] * x[size_t(cols[e])];
    if (lhs > rhs + 1e-6) {
      if (witness != nullptr) *witness = x;
      return false;
    }
  }
  return true;
}

double activity(int32_t count, const int32_t *cols, const double *coefs, const std::vector<double> &x) {
  double a = 0;
  for (int32_t e = 0; e < count; ++e) a += coefs[e] * x[size_t(cols[e])];
  return a;
}

class CoverProcedures : public StructEnv {
 protected:
  void SetUp() override {
    StructEnv::SetUp();
    int s = 0;
    lp = ZLVcreateprob(handle, &s, "k");
    ASSERT_NE(lp, nullptr);
    ASSERT_EQ(ZLVnewcols(handle, lp, 16, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(mipcck_context_new(env, &ctx, nullptr, lp, nullptr, 0, 0, 0), 0);
    ASSERT_EQ(mipcck_context_ensure(env, ctx, 0, 0, 1), 0);
  }
  void TearDown() override {
    mipcck_context_free(env, &ctx);
    ZLVfreeprob(handle, &lp);
    StructEnv::TearDown();
  }
  // Runs the lifted (exact false) or exact procedure on k into out.
  int run(const Knap &k, bool exact, int32_t *count, double *rhs, int32_t lp_limit = 0) {
    for (int j = 0; j < k.n; ++j) {
      ctx->iw1[j] = k.cols[size_t(j)];
      ctx->dw1[j] = k.w[size_t(j)];
      ctx->iw5[j] = k.comp[size_t(j)];
    }
    if (!exact)
      return mipcgknap_lifted_cover(env, ctx, k.n, ctx->iw1, ctx->dw1, ctx->iw5, k.b, k.x.data(), nullptr, count, rhs,
                                    ctx->iw6, ctx->dw2);
    int flag = 0;
    return mipcgknap_exact_cover(env, ctx, k.n, ctx->iw1, ctx->dw1, ctx->iw5, k.b, 0.1, k.x.data(), nullptr, count,
                                 rhs, ctx->iw6, ctx->dw2, lp_limit, &flag);
  }
  ZLVLP *lp = nullptr;
  SeparationContext *ctx = nullptr;
};

TEST_F(CoverProcedures, LiftedAndExactCoversHoldOnGeneratedKnapsacks) {
  struct Case {
    bool exact;
    int strategy;
    int32_t lp_limit;
    int trials;
  } cases[] = {{false, 0, 0, 3000}, {true, 2, 0, 1500}, {true, 4, 12, 150}, {true, 3, 12, 150}, {true, 2, 12, 150}};
  for (const Case &c : cases) {
    ASSERT_EQ(zlvparams_set_int(env, 2122, c.strategy), 0);
    Lcg g(17 + c.strategy);
    int violated = 0;
    for (int t = 0; t < c.trials; ++t) {
      const Knap k = random_knap(g, 3, 12);
      int32_t count = -1;
      double rhs = 0;
      ASSERT_EQ(run(k, c.exact, &count, &rhs, c.lp_limit), 0);
      if (count == 0) continue;
      std::vector<double> wit;
      ASSERT_TRUE(holds(k, {}, count, ctx->iw6, ctx->dw2, rhs, &wit))
          << "exact " << c.exact << " strategy " << c.strategy << " trial " << t;
      if (activity(count, ctx->iw6, ctx->dw2, k.x) > rhs + 1e-6) ++violated;
    }
    EXPECT_GT(violated, c.trials / 50) << "exact " << c.exact << " strategy " << c.strategy;
  }
}

TEST_F(CoverProcedures, EdgeCasesOfTheLiftedCover) {
  int32_t count = -1;
  double rhs = 0;
  // An item heavier than the capacity left by the items at one: x0 <= 0.
  Knap heavy{3, {0, 1, 2}, {0, 0, 0}, {10, 1, 1}, {0.3, 1, 1}, 5};
  ASSERT_EQ(run(heavy, false, &count, &rhs), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(ctx->iw6[0], 0);
  EXPECT_EQ(ctx->dw2[0], 1.0);
  EXPECT_EQ(rhs, 0.0);
  // Fractional items that cannot exceed the capacity give nothing; so do
  // a negative capacity and a knapsack beyond 50,000 items.
  Knap light{3, {0, 1, 2}, {0, 0, 0}, {2, 2, 2}, {0.5, 0.5, 0.4}, 7};
  ASSERT_EQ(run(light, false, &count, &rhs), 0);
  EXPECT_EQ(count, 0);
  light.b = -1;
  ASSERT_EQ(run(light, false, &count, &rhs), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(mipcgknap_lifted_cover(env, ctx, 50001, ctx->iw1, ctx->dw1, ctx->iw5, 3.0, light.x.data(), nullptr,
                                   &count, &rhs, ctx->iw6, ctx->dw2),
            0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(mipcgknap_lifted_cover(env, nullptr, 3, ctx->iw1, ctx->dw1, ctx->iw5, 3.0, light.x.data(), nullptr,
                                   &count, &rhs, ctx->iw6, ctx->dw2),
            1004);
  // The lifting table doubles, takes a larger need whole and refuses more
  // than 100,000,000 entries.
  mipcck_context_release_work(env, ctx);
  ctx->n = ctx->ncols;
  ASSERT_EQ(mipcck_context_ensure(env, ctx, 0, 0, 1), 0);
  EXPECT_EQ(mipcgknap_table_capacity(ctx), 0);
  const struct {
    int64_t need, capacity;
    bool ok;
  } growth[] = {{10, 10, true}, {15, 20, true}, {20, 20, true}, {55, 55, true}, {100000001, 55, false}};
  for (const auto &c : growth) {
    EXPECT_EQ(mipcgknap_table_reserve(env, ctx, c.need), c.ok) << c.need;
    EXPECT_EQ(mipcgknap_table_capacity(ctx), c.capacity) << c.need;
  }
  // Literal values of exactly 1e-5 and 0.99999 are fractional.
  const int32_t cols[3] = {0, 1, 2}, comp[3] = {0, 0, 0};
  const double w[3] = {4, 4, 4}, x[3] = {1e-5, 0.99999, 0.5};
  int32_t nf = 0, nz = 0, no = 0, frac[3], zo[3];
  double bp = 0, eps = 0;
  mipcgknap_partition_items(3, cols, w, comp, x, 3, 7, 1e-5, &nf, &nz, &no, frac, zo, &bp, &eps, nullptr);
  EXPECT_EQ(nf, 3);
  EXPECT_EQ(nz + no, 0);
}

TEST_F(CoverProcedures, LiftedCoverWorkedByHand) {
  // 4 x0 + 4 x1 + 11 (1 - x2) + 0.5 x3 <= 10 at x = (0.9, 0.9, 0.75, 1):
  // x3 is at one (capacity 9.5 left), x0 and x1 form the packing (m = 2)
  // and z2 = 1 - x2 is heavier than any room the packing can make, so it
  // is lifted with m + 1 = 3. Down-lifting x3 finds no higher value: it
  // keeps coefficient 0 and stays out. z0 + z1 + 3 z2 <= 2 comes back as
  // x0 + x1 - 3 x2 <= -1.
  Knap k{4, {0, 1, 2, 3}, {0, 0, 1, 0}, {4, 4, 11, 0.5}, {0.9, 0.9, 0.75, 1}, 10};
  int32_t count = -1;
  double rhs = 0;
  ASSERT_EQ(run(k, false, &count, &rhs), 0);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(rhs, -1.0);
  double coef[4] = {0, 0, 0, 0};
  for (int32_t e = 0; e < count; ++e) {
    ASSERT_GE(ctx->iw6[e], 0);
    ASSERT_LT(ctx->iw6[e], 3);
    coef[ctx->iw6[e]] = ctx->dw2[e];
  }
  EXPECT_EQ(coef[0], 1.0);
  EXPECT_EQ(coef[1], 1.0);
  EXPECT_EQ(coef[2], -3.0);
  EXPECT_TRUE(holds(k, {}, count, ctx->iw6, ctx->dw2, rhs));
}

TEST_F(CoverProcedures, ColumnBothPlainAndComplementedGivesAValidCut) {
  // 3 x0 + 3 (1 - x0) + 3 x1 <= 5 forces x1 = 0. The cover z0 + z1 + z2 <=
  // 1 must come back as x1 <= 0; turning both x0 entries back by the first
  // item's flag would give 2 x0 + x1 <= 1, which cuts off x0 = 1, x1 = 0.
  Knap k{3, {0, 0, 1}, {0, 1, 0}, {3, 3, 3}, {0.5, 0.5}, 5};
  int32_t count = -1;
  double rhs = 0;
  ASSERT_EQ(run(k, false, &count, &rhs), 0);
  ASSERT_GT(count, 0);
  for (int x0 = 0; x0 <= 1; ++x0) {
    const std::vector<double> pt = {double(x0), 0.0};
    EXPECT_LE(activity(count, ctx->iw6, ctx->dw2, pt), rhs + 1e-9) << "x0 = " << x0;
  }
  EXPECT_GT(activity(count, ctx->iw6, ctx->dw2, k.x), rhs + 0.1);
}

TEST_F(CoverProcedures, MaximalPackingsAndTheFacetLp) {
  // Exclusion is explored first: {1, 2} then {0, 2}; {2} alone is not
  // maximal.
  const double w[3] = {4, 3, 2};
  int32_t masks[8];
  int64_t count = 0;
  EXPECT_EQ(mipcgknap_enum_packings(2, w, 8, masks, &count, nullptr, 6), 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(masks[0], 0b110);
  EXPECT_EQ(masks[1], 0b101);
  EXPECT_EQ(mipcgknap_enum_packings(2, w, 1, masks, &count, nullptr, 6), 1);
  EXPECT_EQ(mipcgknap_enum_packings(0, w, 8, masks, &count, nullptr, 6), 2);

  std::vector<double> big(33, 1.0), vals(33, 0.5), coefs(33);
  double rhs = 0;
  int flag = 0;
  EXPECT_EQ(mipcgknap_lp_facet(env, 33, big.data(), vals.data(), coefs.data(), &rhs, 5, 0.1, &flag), -1);
  EXPECT_EQ(mipcgknap_lp_facet(env, 1, big.data(), vals.data(), coefs.data(), &rhs, 5, 0.1, &flag), -2);
  // Any two of three items of weight 3 exceed 5: the facet is the clique.
  const double w3[3] = {3, 3, 3}, inside[3] = {0.3, 0.3, 0.3}, outside[3] = {0.6, 0.6, 0.6};
  double c3[3] = {0, 0, 0};
  ASSERT_EQ(mipcgknap_lp_facet(env, 3, w3, inside, c3, &rhs, 5, 0.1, &flag), 0);
  EXPECT_EQ(flag, 0);
  ASSERT_EQ(mipcgknap_lp_facet(env, 3, w3, outside, c3, &rhs, 5, 0.1, &flag), 0);
  ASSERT_EQ(flag, 1);
  EXPECT_EQ(rhs, 1.0);
  for (double c : c3) EXPECT_EQ(c, 1.0);
}

// Item 2 fits in no packing, so its covering row cannot hold: the LP is
// infeasible, and even with a threshold its phase-one objective passes
// there is no optimum and no facet.
TEST_F(CoverProcedures, FacetLpOverAnInfeasibleCoveringLpGivesNothing) {
  const double w[3] = {3, 3, 7}, v[3] = {0.7, 0.7, 0.9};
  double c[3] = {0, 0, 0}, rhs = 0;
  int flag = -1;
  EXPECT_EQ(mipcgknap_lp_facet(env, 3, w, v, c, &rhs, 5, -1.0, &flag), 0);
  EXPECT_EQ(flag, 0);
}

TEST_F(CoverProcedures, FacetLpLeavesTheParametersUnchanged) {
  const int ints[] = {ZLV_PARAM_PREIND, 1017, ZLV_PARAM_THREADS};
  const int dbls[] = {ZLV_PARAM_EPRHS, ZLV_PARAM_EPOPT, ZLV_PARAM_EPMRK};
  auto snapshot = [&](std::vector<double> *out) {
    out->clear();
    for (int id : ints) out->push_back(zlvparams_int_or(env, id, -7));
    for (int id : dbls) out->push_back(zlvparams_dbl_or(env, id, -7));
  };
  std::vector<double> before;
  snapshot(&before);
  std::atomic<bool> stop{false}, changed{false};
  std::thread reader([&] {
    std::vector<double> now;
    while (!stop.load()) {
      snapshot(&now);
      if (now != before) changed = true;
    }
  });
  const double w[4] = {3, 3, 4, 2}, v[4] = {0.6, 0.6, 0.5, 0.7};
  double c[4], rhs = 0;
  int flag = 0;
  for (int k = 0; k < 20; ++k) ASSERT_EQ(mipcgknap_lp_facet(env, 4, w, v, c, &rhs, 6, 0.1, &flag), 0);
  stop = true;
  reader.join();
  EXPECT_FALSE(changed.load());
  std::vector<double> after;
  snapshot(&after);
  EXPECT_EQ(after, before);
}

// GUB covers on knapsack rows whose columns lie in generated cliques.
class GubCovers : public StructEnv {
 protected:
  void TearDown() override {
    mipcck_free_slot(env, &base);
    mipcck_free_slot(env, &out);
    mipcck_context_free(env, &ctx);
    if (state != nullptr) {
      auto *t = static_cast<CliqueTable *>(state->cliques);
      mipcliq_free(env, &t, nullptr);
      zlvsys_free(env->allocator, &state);
    }
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    StructEnv::TearDown();
  }
  // The knapsack as the row of an LP, the cliques in the state's table,
  // the point loaded into a context.
  void prepare(const Knap &k, const std::vector<std::vector<int32_t>> &cliques, const std::vector<double> &x) {
    TearDownParts();
    int s = 0;
    lp = ZLVcreateprob(handle, &s, "g");
    ASSERT_EQ(ZLVnewcols(handle, lp, k.n, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    // Row a.x <= b with the complemented items written out.
    std::vector<int32_t> ind;
    std::vector<double> val;
    double rhs = k.b;
    for (int j = 0; j < k.n; ++j) {
      ind.push_back(j);
      val.push_back(k.comp[size_t(j)] ? -k.w[size_t(j)] : k.w[size_t(j)]);
      if (k.comp[size_t(j)]) rhs -= k.w[size_t(j)];
    }
    const ZLVNNZ beg = 0;
    const char sense = 'L';
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, ZLVNNZ(ind.size()), &rhs, &sense, &beg, ind.data(), val.data(), nullptr,
                         nullptr),
              0);
    ASSERT_EQ(mipcck_context_new(env, &ctx, nullptr, lp, nullptr, 1, 1, 1), 0);
    ASSERT_EQ(mipcck_load_types(env, ctx, lp, std::string(size_t(k.n), 'B').c_str()), 0);
    const std::vector<double> lb(size_t(k.n), 0.0), ub(size_t(k.n), 1.0);
    ASSERT_EQ(mipcck_load_bounds(env, ctx, lb.data(), ub.data()), 0);
    ASSERT_EQ(mipcck_load_points(env, ctx, nullptr, x.data()), 0);
    state = static_cast<MipSearchState *>(zlvsys_calloc(env->allocator, 1, sizeof(MipSearchState)));
    CliqueTable *t = nullptr;
    ASSERT_EQ(mipcliq_table_create(env, &t, k.n, 0, nullptr), 0);
    for (const auto &c : cliques) {
      int32_t idx = 0;
      ASSERT_EQ(mipcliq_add_clique(env, t, int32_t(c.size()), c.data(), 0, &idx, nullptr), 0);
    }
    ASSERT_EQ(mipcliq_ensure_lists(env, t), 0);
    state->cliques = t;
    ASSERT_EQ(mipcck_cutrow_new(env, &base, ctx), 0);
    ASSERT_EQ(mipcck_cutrow_new(env, &out, ctx), 0);
    mipcck_cutrow_add_row(base, ctx, 0, 1.0);
  }
  void TearDownParts() {
    mipcck_free_slot(env, &base);
    mipcck_free_slot(env, &out);
    mipcck_context_free(env, &ctx);
    if (state != nullptr) {
      auto *t = static_cast<CliqueTable *>(state->cliques);
      mipcliq_free(env, &t, nullptr);
      zlvsys_free(env->allocator, &state);
    }
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
  }
  ZLVLP *lp = nullptr;
  SeparationContext *ctx = nullptr;
  MipSearchState *state = nullptr;
  CutRow *base = nullptr, *out = nullptr;
};

TEST_F(GubCovers, CutsHoldOnGeneratedCliqueKnapsacks) {
  Lcg g(5);
  int cuts = 0;
  for (int t = 0; t < 4000; ++t) {
    Knap k = random_knap(g, 4, 11);
    // Disjoint cliques of two to four literals over the columns.
    std::vector<std::vector<int32_t>> cliques;
    for (int j = 0; j + 1 < k.n;) {
      const int len = std::min(g.range(2, 4), k.n - j);
      std::vector<int32_t> c;
      for (int q = 0; q < len; ++q) c.push_back(g.range(0, 4) == 0 ? ~(j + q) : j + q + 1);
      cliques.push_back(c);
      j += len + g.range(0, 1);
    }
    // The point: literals of each clique scaled to sum at most 1.
    std::vector<double> x = k.x;
    for (const auto &c : cliques) {
      double s = 0;
      for (int32_t v : c) s += v > 0 ? x[size_t(v - 1)] : 1.0 - x[size_t(~v)];
      if (s <= 1.0) continue;
      for (int32_t v : c) {
        if (v > 0)
          x[size_t(v - 1)] /= s;
        else
          x[size_t(~v)] = 1.0 - (1.0 - x[size_t(~v)]) / s;
      }
    }
    Knap kx = k;
    kx.x = x;
    double act = 0;
    for (int j = 0; j < k.n; ++j) act += k.w[size_t(j)] * (k.comp[size_t(j)] ? 1 - x[size_t(j)] : x[size_t(j)]);
    if (act > k.b + 1e-9) continue;
    prepare(kx, cliques, x);
    double viol = 0;
    ASSERT_EQ(mipcggubcov_generate(env, state, ctx, base, ctx->x, out, 0.1, &viol), 0);
    if (viol <= 0) continue;
    ++cuts;
    for (int32_t e = 0; e < out->len; ++e) ASSERT_LT(out->idx[e], k.n);
    ASSERT_TRUE(holds(kx, cliques, out->len, out->idx, out->val, out->rhs)) << "trial " << t;
  }
  EXPECT_GT(cuts, 50) << cuts;
}

TEST_F(GubCovers, RowsWithoutAFittingCliquePairGiveNothing) {
  // Items 0 and 1 share a clique but weigh 6 each against a capacity of
  // 10: the knapsack implies the clique, so no GUB cover and no mark.
  Knap k{3, {0, 1, 2}, {0, 0, 0}, {6, 6, 3}, {0.5, 0.5, 0.6}, 10};
  prepare(k, {{1, 2}}, k.x);
  double viol = 0;
  ASSERT_EQ(mipcggubcov_generate(env, state, ctx, base, ctx->x, out, 0.1, &viol), 0);
  EXPECT_EQ(viol, 0.0);
  EXPECT_EQ(out->len, 0);
  double smallest[1] = {1e75};
  int32_t touched[1];
  int found = -1;
  const int32_t cols[3] = {0, 1, 2};
  const double w[3] = {6, 6, 3};
  mipcggubcov_row_has_fitting_pair(10, 3, cols, w, smallest, touched, static_cast<CliqueTable *>(state->cliques),
                                   &found, nullptr);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(smallest[0], 1e75);
  // Weights that sum to exactly the capacity fit.
  const double w2[3] = {5, 5, 3};
  mipcggubcov_row_has_fitting_pair(10, 3, cols, w2, smallest, touched, static_cast<CliqueTable *>(state->cliques),
                                   &found, nullptr);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(smallest[0], 1e75);
}

// Aggregation pairs and GUB marks on small LPs with the search state's row
// copy.
class ModelRows : public StructEnv {
 protected:
  void TearDown() override {
    reset();
    StructEnv::TearDown();
  }
  void reset() {
    if (state != nullptr) {
      auto *p = static_cast<AggPairs *>(state->root_agg);
      mipagg_free(env, &p);
      mipdom_release(env, state);
      zlvsys_free(env->allocator, &state->glb);
      zlvsys_free(env->allocator, &state->gub);
      zlvsys_free(env->allocator, &state);
    }
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
  }
  // Columns x (continuous, 0..100), y1, y2 (binary); rows c x + a1 y1 (s1)
  // 0 and x + a2 y2 (s2) 0.
  void build(double a1, char s1, double a2, char s2, double c = 1) {
    reset();
    int s = 0;
    lp = ZLVcreateprob(handle, &s, "a");
    const double lb[3] = {0, 0, 0}, ub[3] = {100, 1, 1};
    ASSERT_EQ(ZLVnewcols(handle, lp, 3, nullptr, lb, ub, "CBB", nullptr), 0);
    const double rhs[2] = {0, 0};
    const char sense[2] = {s1, s2};
    const ZLVNNZ beg[2] = {0, 2};
    const int ind[4] = {0, 1, 0, 2};
    const double val[4] = {c, a1, 1, a2};
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 2, 4, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
    state = static_cast<MipSearchState *>(zlvsys_calloc(env->allocator, 1, sizeof(MipSearchState)));
    ASSERT_EQ(mipdom_build(env, lp, state), 0);
    state->glb = static_cast<double *>(zlvsys_calloc(env->allocator, 5, sizeof(double)));
    state->gub = static_cast<double *>(zlvsys_calloc(env->allocator, 5, sizeof(double)));
    for (int j = 0; j < 3; ++j) state->gub[j] = ub[j];
    ASSERT_EQ(mipagg_build(env, lp, state), 0);
  }
  ZLVLP *lp = nullptr;
  MipSearchState *state = nullptr;
};

TEST_F(ModelRows, PairOfOppositeSidesOnOneContinuousColumn) {
  // x - 10 y1 <= 0 and x - 4 y2 >= 0 pair with multiplier 1 into
  // -10 y1 + 4 y2 <= 0, which over binaries strengthens to
  // -4 y1 + 4 y2 <= 0.
  build(-10, 'L', -4, 'G');
  const AggPairs *p = mipagg_state_pairs(state);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->count, 1);
  EXPECT_EQ(p->rowA[0], 0);
  EXPECT_EQ(p->rowB[0], 1);
  EXPECT_DOUBLE_EQ(p->mult[0], 1.0);
  double work[3] = {0, 0, 0}, val[3], rhs = 0;
  int32_t ind[3], count = 0;
  mipagg_pair_row(env, lp, state, 0, 1, p->mult[0], work, &count, &rhs, ind, val);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(ind[0], 1);
  EXPECT_DOUBLE_EQ(val[0], -4);
  EXPECT_EQ(ind[1], 2);
  EXPECT_DOUBLE_EQ(val[1], 4);
  EXPECT_DOUBLE_EQ(rhs, 0);
  for (double v : work) EXPECT_EQ(v, 0.0);
  // The copy is exact; a dropped row empties its pairs.
  AggPairs *copy = nullptr;
  ASSERT_EQ(mipagg_copy(env, &copy, p), 0);
  ASSERT_EQ(copy->count, 1);
  mipagg_drop_row(env, copy, 1);
  EXPECT_EQ(copy->rowA[0], -1);
  mipagg_pair_row(env, lp, state, copy->rowA[0], copy->rowB[0], copy->mult[0], work, &count, &rhs, ind, val);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(rhs, 1e75);
  mipagg_free(env, &copy);
  EXPECT_EQ(copy, nullptr);
}

TEST_F(ModelRows, RowsThatCannotPair) {
  // The same side of x needs a negative multiplier; coefficients beyond
  // 1e6 never pair.
  const struct {
    double a1;
    char s1;
    double a2;
    char s2;
    double c;
  } cases[] = {{-10, 'L', -4, 'L', 1}, {-10, 'L', -4, 'G', 1e6}};
  for (const auto &c : cases) {
    build(c.a1, c.s1, c.a2, c.s2, c.c);
    EXPECT_EQ(mipagg_state_pairs(state), nullptr) << c.s2 << " " << c.c;
  }
  // A combined row that the bounds can never violate is empty.
  build(-10, 'L', -4, 'G');
  double work[3] = {0, 0, 0}, val[3], rhs = 0;
  int32_t ind[3], count = -1;
  state->gub[2] = 0.0;  // y2 fixed at 0: -10 y1 + 4 y2 <= 0 always holds
  mipagg_pair_row(env, lp, state, 0, 1, 1.0, work, &count, &rhs, ind, val);
  EXPECT_EQ(count, 0);
}


TEST_F(ModelRows, PairsGiveCliquesAndLeaveWhenTheyBecomeOne) {
  // The pair's binary row -4 y1 + 4 y2 <= 0 over literals reads
  // 4 (1 - y1) + 4 y2 <= 4: the clique {y1 at 0, y2 at 1}; every two items
  // conflict, so the pair leaves and the emptied list is freed.
  build(-10, 'L', -4, 'G');
  ASSERT_NE(mipagg_state_pairs(state), nullptr);
  CliqueTable *t = nullptr;
  ASSERT_EQ(mipcliq_table_create(env, &t, 3, 0, nullptr), 0);
  const char types[3] = {'C', 'B', 'B'};
  MipRowView none{0, 3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, types};
  ASSERT_EQ(mipcliq_from_rowview(env, t, &none, nullptr, nullptr, state->glb, state->gub, nullptr, nullptr, 1e-6,
                                 1000000, lp, state),
            0);
  ASSERT_EQ(t->count, 1);
  EXPECT_EQ(t->kinds[0], 0);
  EXPECT_EQ(std::vector<int32_t>(t->literals[0], t->literals[0] + t->lengths[0]), (std::vector<int32_t>{-2, 3}));
  EXPECT_EQ(mipagg_state_pairs(state), nullptr);
  mipcliq_free(env, &t, nullptr);
}

TEST_F(ModelRows, GubMarksFollowFittingCliquePairs) {
  // An equation whose clique pair fits its capacity exactly both ways, a
  // row whose pair is too heavy, a row without clique columns and a row of
  // 501 items.
  int s = 0;
  lp = ZLVcreateprob(handle, &s, "m");
  const int n = 504;
  std::vector<double> lb(static_cast<size_t>(n), 0.0), ub(static_cast<size_t>(n), 1.0);
  ASSERT_EQ(ZLVnewcols(handle, lp, n, nullptr, lb.data(), ub.data(), std::string(static_cast<size_t>(n), 'B').c_str(),
                       nullptr),
            0);
  std::vector<ZLVNNZ> beg;
  std::vector<int> ind;
  std::vector<double> val;
  auto row = [&](std::vector<int> c, std::vector<double> v) {
    beg.push_back(ZLVNNZ(ind.size()));
    ind.insert(ind.end(), c.begin(), c.end());
    val.insert(val.end(), v.begin(), v.end());
  };
  row({0, 1, 2}, {2, 3, 5});
  row({0, 1, 2}, {6, 6, 3});
  row({2, 3}, {2, 3});
  std::vector<int> many;
  std::vector<double> ones;
  for (int j = 0; j < 501; ++j) {
    many.push_back(j < 2 ? j : j + 3);
    ones.push_back(j < 2 ? 1.0 : 0.5);
  }
  row(many, ones);
  const double rhs[4] = {5, 10, 4, 100};
  const char sense[4] = {'E', 'L', 'L', 'L'};
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 4, ZLVNNZ(ind.size()), rhs, sense, beg.data(), ind.data(), val.data(), nullptr,
                       nullptr),
            0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  state = static_cast<MipSearchState *>(zlvsys_calloc(env->allocator, 1, sizeof(MipSearchState)));
  ASSERT_EQ(mipdom_build(env, lp, state), 0);
  state->glb = static_cast<double *>(zlvsys_calloc(env->allocator, size_t(n) + 4, sizeof(double)));
  state->gub = static_cast<double *>(zlvsys_calloc(env->allocator, size_t(n) + 4, sizeof(double)));
  for (int j = 0; j < n; ++j) state->gub[j] = 1.0;
  int32_t marks = -1;
  // No clique table: nothing is marked.
  ASSERT_EQ(mipcggubcov_mark_rows(env, lp, state, &marks), 0);
  EXPECT_EQ(marks, 0);
  CliqueTable *t = nullptr;
  ASSERT_EQ(mipcliq_table_create(env, &t, n, 0, nullptr), 0);
  const int32_t clique[2] = {1, 2};
  int32_t idx = 0;
  ASSERT_EQ(mipcliq_add_clique(env, t, 2, clique, 0, &idx, nullptr), 0);
  state->cliques = t;
  ASSERT_EQ(mipcggubcov_mark_rows(env, lp, state, &marks), 0);
  EXPECT_EQ(marks, 2);
  ASSERT_NE(state->rowflags, nullptr);
  EXPECT_EQ(state->rowflags[0] & 0xc, 0xc);
  EXPECT_EQ(state->rowflags[1] & 0xc, 0);
  EXPECT_EQ(state->rowflags[2] & 0xc, 0);
  EXPECT_EQ(state->rowflags[3] & 0xc, 0);
  // The array starts with both strengthening fields of every row at 5, so
  // the first reading of a row strengthens it and keeps the outcome's code:
  // 6 x0 + 6 x1 + 3 x2 <= 10 is tightened (a field left at 0 would have
  // switched strengthening off); its unread negated side keeps 5.
  EXPECT_NE((state->rowflags[1] >> 6) & 7, 0);
  EXPECT_EQ((state->rowflags[1] >> 9) & 7, 5);
  // The pass's own arrays come from the environment's allocator: without
  // memory it gives 1001 and marks nothing.
  {
    zelvo_test::FailAllocator fail(1, true);
    Allocator *own = env->allocator;
    env->allocator = fail.get();
    const int st = mipcggubcov_mark_rows(env, lp, state, &marks);
    env->allocator = own;
    EXPECT_EQ(st, 1001);
    EXPECT_EQ(marks, 0);
    EXPECT_GE(fail.failures(), 1);
    EXPECT_EQ(fail.live(), 0);
  }
  mipcliq_free(env, &t, nullptr);
  state->cliques = nullptr;
  zlvsys_free(env->allocator, &state->rowflags);
}

}  // namespace
