// Gomory mixed-integer cuts from tableau rows of tiny MIPs: every cut holds
// at every enumerated feasible point, at the root and after branching; the
// generator's right-hand-side window, bound statuses and dynamism limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "bruteforce.h"
#include "support/failalloc.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcggomory.h"
#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/simplex/binvert.h"

namespace {

class GomoryCuts : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    env = env_openzelvo(&s);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(mipcpool_newcutlist(in(), 16, 256, kCutDupNone, 0, nullptr, &list), 0);
  }
  void TearDown() override {
    mipcpool_freecutlist(in(), &list);
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  ZLVENV *in() { return env->inner != nullptr ? env->inner : env; }

  // Loads the LP relaxation of mip and solves it; false when not optimal.
  bool solve_relaxation(const bruteforce::Mip &mip) {
    int s = 0;
    lp = ZLVcreateprob(env, &s, "t");
    if (lp == nullptr || bruteforce::load(env, lp, mip) != 0) return false;
    if (ZLVchgprobtype(env, lp, 0) != 0) return false;
    return ZLVlpopt(env, lp) == 0 && ZLVgetstat(env, lp) == 1;
  }

  // A context over the LP's rows with the given global column bounds.
  SeparationContext *context(const bruteforce::Mip &mip, const std::vector<double> &lb,
                             const std::vector<double> &ub) {
    SeparationContext *ctx = nullptr;
    EXPECT_EQ(mipcck_context_new(in(), &ctx, nullptr, lp, nullptr, 1, 1, 1), 0);
    EXPECT_EQ(mipcck_load_types(in(), ctx, lp, mip.ctype.c_str()), 0);
    EXPECT_EQ(mipcck_load_bounds(in(), ctx, lb.data(), ub.data()), 0);
    std::vector<double> x(size_t(mip.cols()));
    EXPECT_EQ(ZLVgetx(env, lp, x.data(), 0, mip.cols() - 1), 0);
    EXPECT_EQ(mipcck_load_points(in(), ctx, nullptr, x.data()), 0);
    EXPECT_EQ(mipcck_load_basis(in(), ctx, lp), 0);
    EXPECT_EQ(mipcck_load_vub_partners(in(), ctx, nullptr), 0);
    return ctx;
  }

  // Gomory cuts from the tableau rows of the fractional basic columns;
  // returns the number of cuts added.
  int32_t separate(SeparationContext *ctx, double t1) {
    CutRow *base = nullptr;
    EXPECT_EQ(mipcck_cutrow_new(in(), &base, ctx), 0);
    std::vector<double> z(size_t(ctx->nrows));
    int32_t cuts = 0;
    int64_t nz = 0;
    for (int32_t j = 0; j < ctx->ncols; ++j) {
      const double v = ctx->x[j];
      if (ctx->ctype[j] == 'C' || std::fabs(v - std::floor(v + 0.5)) < 1e-3) continue;
      int32_t pos = -1;
      if (advance_getijrow(in(), lp, -1, j, &pos) != 0 || pos < 0) continue;
      EXPECT_EQ(advance_binvrow(in(), lp, pos, z.data()), 0);
      mipcck_cutrow_clear(base);
      for (int32_t i = 0; i < ctx->nrows; ++i)
        if (std::fabs(z[size_t(i)]) > 1e-10) mipcck_cutrow_add_row(base, ctx, i, z[size_t(i)]);
      EXPECT_NEAR(mipcck_cutrow_get_coef(base, j), 1.0, 1e-9) << "column " << j;
      int kind = -2;
      double score = 0;
      EXPECT_EQ(mipcck_separate_base(in(), nullptr, ctx, list, base, 1, ctx->x, 0.9999, t1, nullptr, ctx->lb,
                                     ctx->ub, nullptr, ctx->basis_status, nullptr, 16, 16, 4, &kind, nullptr,
                                     &score, &cuts, &nz),
                0);
    }
    mipcck_free_slot(in(), &base);
    return cuts;
  }

  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  CutList *list = nullptr;
};

// Every feasible integer point of mip (small boxes only).
std::vector<std::vector<double>> feasible_points(const bruteforce::Mip &mip) {
  std::vector<std::vector<double>> out;
  std::vector<double> x(mip.lb);
  const int n = mip.cols();
  while (true) {
    if (bruteforce::feasible(mip, x)) out.push_back(x);
    int j = 0;
    while (j < n && x[size_t(j)] >= mip.ub[size_t(j)]) {
      x[size_t(j)] = mip.lb[size_t(j)];
      ++j;
    }
    if (j == n) break;
    x[size_t(j)] += 1;
  }
  return out;
}

// Random knapsacks and general-integer systems with "L", "G" and "E" rows.
bruteforce::Mip random_mip(std::mt19937 &rng, int kind) {
  bruteforce::Mip m;
  std::uniform_int_distribution<int> coef(1, 9), sign(0, 3), size(4, 7);
  const int n = kind == 0 ? size(rng) + 3 : size(rng);
  for (int j = 0; j < n; ++j) {
    m.obj.push_back(-double(coef(rng)));
    m.lb.push_back(0);
    const bool binary = kind == 0 || j % 2 == 0;
    m.ub.push_back(binary ? 1 : 3);
    m.ctype.push_back(binary ? 'B' : 'I');
  }
  const int rows = kind == 0 ? 1 : 3;
  for (int i = 0; i < rows; ++i) {
    bruteforce::Row r;
    double total = 0;
    for (int j = 0; j < n; ++j) {
      double a = coef(rng);
      if (kind != 0 && sign(rng) == 0) a = -a;
      if (kind != 0 && sign(rng) == 1) continue;
      r.cols.push_back(j);
      r.vals.push_back(a);
      total += std::fabs(a) * m.ub[size_t(j)];
    }
    r.sense = kind == 0 || i == 0 ? 'L' : (i == 1 ? 'G' : 'L');
    r.rhs = std::floor(total * (r.sense == 'G' ? -0.1 : 0.45)) + 0.0;
    r.range = 0;
    m.rows.push_back(r);
  }
  if (kind == 2) {
    // An equation over integers with a slack-free row.
    bruteforce::Row r{'E', 5, 0, {0, 1, 2}, {2, 3, 1}};
    if (n >= 3) m.rows.push_back(r);
  }
  return m;
}

void expect_cuts_hold(CutList *list, const std::vector<std::vector<double>> &points, const char *what) {
  for (int32_t p = 0; p < list->count; ++p) {
    CutRecord *c = nullptr;
    if (mipcpool_getcut(list, p, &c) != 0 || c == nullptr) continue;
    EXPECT_EQ(c->type, 4);
    for (const auto &x : points) {
      double act = 0;
      for (int32_t k = 0; k < c->nnz; ++k) act += c->values[k] * x[size_t(c->indices[k])];
      ASSERT_LE(act, c->rhs + 1e-6) << what << ": cut " << p << " cuts off a feasible point";
    }
  }
}

TEST_F(GomoryCuts, CutsHoldAtEveryFeasiblePointAtRootAndNodes) {
  std::mt19937 rng(20261229);
  int32_t total = 0;
  for (int trial = 0; trial < 36; ++trial) {
    const int kind = trial % 3;
    const bruteforce::Mip mip = random_mip(rng, kind);
    const auto points = feasible_points(mip);
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    mipcpool_clearcutlist(in(), list);
    if (!solve_relaxation(mip)) continue;
    for (double t1 : {kCckDefaultTol, kCckFineTol}) {
      SeparationContext *ctx = context(mip, mip.lb, mip.ub);
      total += separate(ctx, t1);
      mipcck_context_free(in(), &ctx);
    }
    expect_cuts_hold(list, points, "root");
    // Nodes: branch on each fractional column in turn; the cuts use the
    // global bounds and must stay globally valid.
    std::vector<double> x(size_t(mip.cols()));
    ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, mip.cols() - 1), 0);
    for (int j = 0; j < mip.cols(); ++j) {
      const double v = x[size_t(j)];
      if (std::fabs(v - std::floor(v + 0.5)) < 1e-3) continue;
      for (int dir = 0; dir < 2; ++dir) {
        const char lu = dir == 0 ? 'U' : 'L';
        const double b = dir == 0 ? std::floor(v) : std::ceil(v);
        ASSERT_EQ(ZLVchgbds(env, lp, 1, &j, &lu, &b), 0);
        if (ZLVlpopt(env, lp) == 0 && ZLVgetstat(env, lp) == 1) {
          SeparationContext *ctx = context(mip, mip.lb, mip.ub);
          total += separate(ctx, kCckFineTol);
          mipcck_context_free(in(), &ctx);
        }
        const char back = lu;
        const double orig = dir == 0 ? mip.ub[size_t(j)] : mip.lb[size_t(j)];
        ASSERT_EQ(ZLVchgbds(env, lp, 1, &j, &back, &orig), 0);
      }
    }
    expect_cuts_hold(list, points, "node");
  }
  EXPECT_GT(total, 10) << "the generated problems should give Gomory cuts";
}

// A hand-made context: columns x0 (integer 0..5), x1 (binary), x2
// (continuous 0..10) and no rows; base rows are written directly.
class GomoryGenerator : public ::testing::Test {
 protected:
  void SetUp() override {
    int s = 0;
    env = env_openzelvo(&s);
    ASSERT_NE(env, nullptr);
    lp = ZLVcreateprob(env, &s, "g");
    ASSERT_NE(lp, nullptr);
    const double obj[3] = {0, 0, 0}, lo[3] = {0, 0, 0}, hi[3] = {5, 1, 10};
    ASSERT_EQ(ZLVnewcols(env, lp, 3, obj, lo, hi, nullptr, nullptr), 0);
    ASSERT_EQ(mipcck_context_new(in(), &ctx, nullptr, lp, nullptr, 1, 0, 1), 0);
    ASSERT_EQ(mipcck_load_types(in(), ctx, lp, "IBC"), 0);
    ASSERT_EQ(mipcck_load_bounds(in(), ctx, lo, hi), 0);
    ASSERT_EQ(mipcck_cutrow_new(in(), &base, ctx), 0);
    ASSERT_EQ(mipcck_cutrow_new(in(), &out, ctx), 0);
  }
  void TearDown() override {
    mipcck_free_slot(in(), &base);
    mipcck_free_slot(in(), &out);
    mipcck_context_free(in(), &ctx);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  ZLVENV *in() { return env->inner != nullptr ? env->inner : env; }
  void row(std::initializer_list<std::pair<int, double>> e, double rhs, int level = 0) {
    mipcck_cutrow_clear(base);
    for (auto [j, v] : e) mipcck_cutrow_add_coef(base, j, v);
    mipcck_cutrow_set_rhs(base, rhs);
    base->level = level;
  }
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  SeparationContext *ctx = nullptr;
  CutRow *base = nullptr, *out = nullptr;
};

TEST_F(GomoryGenerator, RightHandSideWindowAndScaling) {
  // x0 + 0.5 x2 = 2.03 at x = (2.03, 0, 0): f0 = 0.03.
  const double x[3] = {2.03, 0, 0};
  struct Case {
    double tolA;
    bool cut;
  } cases[] = {{0.05, false}, {0.001, true}};
  for (const Case &c : cases) {
    row({{0, 1.0}, {2, 0.5}}, 2.03);
    double v = -1;
    ASSERT_EQ(mipcggomory_generate(in(), ctx, base, x, nullptr, nullptr, c.tolA, -1e-5, out, &v, nullptr), 0);
    EXPECT_EQ(out->len > 0, c.cut) << c.tolA;
    if (c.cut) {
      EXPECT_DOUBLE_EQ(mipcck_cutrow_max_abs(out), 1.0);
      EXPECT_GT(v, 0);
      EXPECT_GT(mipcck_cutrow_excess(out, x), 0);
      EXPECT_EQ(out->level, 1);
      // Valid: every integer x0 with x2 in [0, 10] on the row satisfies it.
      for (int k = 0; k <= 5; ++k) {
        const double x2 = (2.03 - k) / 0.5;
        if (x2 < 0 || x2 > 10) continue;
        const double p[3] = {double(k), 0, x2};
        EXPECT_LE(mipcck_cutrow_excess(out, p), 1e-9) << k;
      }
    } else {
      EXPECT_EQ(v, 0);
    }
  }
}

TEST_F(GomoryGenerator, BoundStatusComplementsAgainstThePoint) {
  // x0 + 0.3 x1 + 0.5 x2 = 2.5 with x1 shown at its lower bound: bound
  // status 2 (or 3) measures x1 from its upper bound instead.
  const double x[3] = {2.5, 0, 0};
  struct Case {
    int32_t status;
    double x1, x2, rhs;
  } cases[] = {{1, -0.6, -1.0, -1.0}, {2, 0.375, -2.5, -0.625}, {3, 0.375, -2.5, -0.625}};
  for (const Case &c : cases) {
    const int32_t status[3] = {1, c.status, 0};
    row({{0, 1.0}, {1, 0.3}, {2, 0.5}}, 2.5);
    ASSERT_EQ(mipcggomory_generate(in(), ctx, base, x, nullptr, status, 0.05, -1e-5, out, nullptr, nullptr), 0);
    ASSERT_GT(out->len, 0) << c.status;
    // Scaled to largest coefficient 1.
    const double m = std::max(std::fabs(c.x1), std::fabs(c.x2));
    EXPECT_NEAR(mipcck_cutrow_get_coef(out, 1), c.x1 / m, 1e-12) << c.status;
    EXPECT_NEAR(mipcck_cutrow_get_coef(out, 2), c.x2 / m, 1e-12) << c.status;
    EXPECT_NEAR(out->rhs, c.rhs / m, 1e-12) << c.status;
    // Valid at every point of the row: x0 integer, x1 binary, x2 in [0, 10].
    for (int x0 = 0; x0 <= 5; ++x0)
      for (int x1 = 0; x1 <= 1; ++x1) {
        const double x2 = (2.5 - x0 - 0.3 * x1) / 0.5;
        if (x2 < 0 || x2 > 10) continue;
        const double p[3] = {double(x0), double(x1), x2};
        EXPECT_LE(mipcck_cutrow_excess(out, p), 1e-9) << c.status << " at " << x0 << "," << x1;
      }
  }
}

TEST_F(GomoryGenerator, DynamismLimitDependsOnTheBaseLevel) {
  // x0 + 0.5 x1 - 1e-6 x2 = 2.5 gives a cut with range 5e5: kept from a
  // model row (limit 1e8), refused from a cut row (limit 1e4).
  const double x[3] = {2.5, 0, 0};
  for (int level : {0, 1, 3}) {
    row({{0, 1.0}, {1, 0.5}, {2, -1e-6}}, 2.5, level);
    ASSERT_EQ(mipcggomory_generate(in(), ctx, base, x, nullptr, nullptr, 0.05, -1e-5, out, nullptr, nullptr), 0);
    EXPECT_EQ(out->len > 0, level == 0) << level;
    if (level == 0) {
      EXPECT_EQ(out->len, 2);
      EXPECT_EQ(out->level, 1);
    }
  }
}

TEST_F(GomoryGenerator, VariableUpperBoundSlackRoundsByTheColumnType) {
  // x0 <= ub0 x1 is tight at the point; 0.9 x0 + 0.3 x1 + 0.5 x2 = beta.
  // x0 is replaced by t = ub0 x1 - x0 >= 0, whose coefficient -0.9 rounds
  // as integer when t takes whole values (x0 integer, ub0 whole): by hand,
  // f0 = 0.4, t: -0.1/0.4, x1 (4.8): -0.2/0.6, x2: -0.5/0.4, rhs -1; with
  // x0 continuous t rounds to -0.9/0.6. A fractional ub0 leaves t
  // fractional, so the integer x0 then rounds as a continuous one.
  ASSERT_EQ(mipcck_load_vub_partners(in(), ctx, nullptr), 0);
  ctx->vub_partner[0] = 1;
  struct Case {
    char type;
    double ub0;
    double x0, x1, x2, rhs;  // expected cut, largest coefficient 1
  } cases[] = {
      {'I', 5.0, 3.0 / 19, -1.0, -15.0 / 19, -12.0 / 19},
      {'C', 5.0, 9.0 / 47, -1.0, -15.0 / 94, -6.0 / 47},
      {'I', 4.5, 0, 0, 0, 0},  // compared with the same row for a continuous x0
  };
  auto cut = [&](char type, double ub0, std::vector<double> &got) {
    ctx->ctype[0] = type;
    ctx->ub[0] = ub0;
    const double x[3] = {ub0 * 0.5, 0.5, 0};
    row({{0, 0.9}, {1, 0.3}, {2, 0.5}}, 0.9 * x[0] + 0.15);
    double v = 0;
    ASSERT_EQ(mipcggomory_generate(in(), ctx, base, x, nullptr, nullptr, 0.05, -1e-5, out, &v, nullptr), 0);
    ASSERT_EQ(out->len, 3) << type << ub0;
    EXPECT_GT(v, 0);
    got = {mipcck_cutrow_get_coef(out, 0), mipcck_cutrow_get_coef(out, 1), mipcck_cutrow_get_coef(out, 2),
           out->rhs};
  };
  for (const Case &c : cases) {
    std::vector<double> got, want = {c.x0, c.x1, c.x2, c.rhs};
    cut(c.type, c.ub0, got);
    if (c.ub0 != std::floor(c.ub0)) cut('C', c.ub0, want);
    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1e-12) << c.type << c.ub0 << " entry " << k;
    if (c.type != 'I') continue;
    // Valid at every point of the row with x0 integer, x1 binary, x0 <= ub0 x1.
    for (int x0 = 0; x0 <= int(c.ub0); ++x0)
      for (int x1 = 0; x1 <= 1; ++x1) {
        const double x2 = (0.9 * c.ub0 * 0.5 + 0.15 - 0.9 * x0 - 0.3 * x1) / 0.5;
        if (x0 > c.ub0 * x1 || x2 < 0 || x2 > 10) continue;
        EXPECT_LE(got[0] * x0 + got[1] * x1 + got[2] * x2, got[3] + 1e-9) << c.ub0 << " at " << x0 << "," << x1;
      }
  }
}

TEST_F(GomoryGenerator, LatticeColumnRoundsAsInteger) {
  // x0 + 1.5 x2 = 2.25 with x2 continuous on the lattice 0.5 k: in lattice
  // space x0 + 0.75 k = 2.25, f0 = 0.25, and k rounds as an integer to
  // -1/3 (a continuous x2 would give -6); back in x2 that is -2/3 x2 <= -1,
  // scaled to -x2 <= -1.5. The only feasible point has x2 = 1.5.
  VarLattice *lat = nullptr;
  ASSERT_EQ(mipvargcd_table_new(in(), 3, "IBC", &lat), 0);
  mipvargcd_get_entries(lat)[4] = 0.5;
  const double x[3] = {2.25, 0, 0};
  for (bool with : {false, true}) {
    ctx->lattice = with ? lat : nullptr;
    row({{0, 1.0}, {2, 1.5}}, 2.25);
    double v = 0;
    ASSERT_EQ(mipcggomory_generate(in(), ctx, base, x, nullptr, nullptr, 0.05, -1e-5, out, &v, nullptr), 0);
    ASSERT_EQ(out->len, 1) << with;
    EXPECT_NEAR(mipcck_cutrow_get_coef(out, 2), -1.0, 1e-12) << with;
    EXPECT_NEAR(out->rhs, with ? -1.5 : -1.0 / 6, 1e-12) << with;
    EXPECT_NEAR(v, with ? 1.5 : 1.0 / 6, 1e-12) << with;
  }
  ctx->lattice = nullptr;
  mipvargcd_free(in(), &lat);
}

TEST_F(GomoryGenerator, ContradictionCarriesItsExcessAtThePoint) {
  // x0 = 2.5 for an integer x0 rounds to the empty row 0 <= -1: the result
  // is the contradiction x0 <= -1, whose violation at x0 = 2.5 is 3.5.
  const double x[3] = {2.5, 0, 0};
  row({{0, 1.0}}, 2.5);
  double v = 0;
  ASSERT_EQ(mipcggomory_generate(in(), ctx, base, x, nullptr, nullptr, 0.05, -1e-5, out, &v, nullptr), 0);
  ASSERT_EQ(out->len, 1);
  EXPECT_EQ(mipcck_cutrow_get_coef(out, 0), 1.0);
  EXPECT_EQ(out->rhs, -1.0);
  EXPECT_EQ(out->level, 1);
  EXPECT_DOUBLE_EQ(v, 3.5);
}

TEST_F(GomoryGenerator, DispatchAddsEachCutAsFoundOrStopsAtTheFirst) {
  // x0 + 0.5 x2 = 2.03 at x = (2.03, 0, 0) gives a Gomory-type cut (kind 4)
  // with the fine tolerances, in either direction of the row.
  const double x[3] = {2.03, 0, 0};
  CutList *list = nullptr;
  ASSERT_EQ(mipcpool_newcutlist(in(), 4, 32, kCutDupNone, 0, nullptr, &list), 0);
  struct Case {
    int call;  // 0 first, 1 all, 2 one kind
    uint32_t mask;
    int cuts;  // cuts added
    int kind;  // first kind, kind mask or -
    int type;  // type of the first stored cut
  } cases[] = {{0, 0x10, 1, 4, 4}, {1, 0x10, 2, 0x10, 4}, {0, 0, 0, -1, -1}, {1, 0, 0, 0, -1},
               {2, 4, 1, 0, 4}};
  for (const Case &c : cases) {
    mipcpool_clearcutlist(in(), list);
    row({{0, 1.0}, {2, 0.5}}, 2.03);
    int32_t count = 0;
    int64_t nz = 0;
    int kind = -7;
    double score = -1;
    int st = 0;
    if (c.call == 0)
      st = mipcck_separate_first(in(), nullptr, ctx, list, base, 1, 0.5, 1e101, x, nullptr, nullptr, nullptr, c.mask,
                                 c.mask, 30, &kind, nullptr, &score, &count, &nz);
    else if (c.call == 1)
      st = mipcck_separate_all(in(), nullptr, ctx, list, base, 1, 0.5, 1e101, x, nullptr, nullptr, nullptr, c.mask,
                               c.mask, 30, &kind, nullptr, &score, &count, &nz);
    else
      st = mipcck_separate_row(in(), nullptr, ctx, list, base, x, 0.5, 1e101, nullptr, nullptr, nullptr, c.mask, 30,
                               nullptr, &score, &count, &nz);
    ASSERT_EQ(st, 0) << c.call << " " << c.mask;
    EXPECT_EQ(count, c.cuts) << c.call << " " << c.mask;
    EXPECT_EQ(mipcpool_liverows(list), c.cuts) << c.call << " " << c.mask;
    if (c.call != 2) {
      EXPECT_EQ(kind, c.kind) << c.call << " " << c.mask;
    }
    EXPECT_EQ(score > 0, c.cuts > 0) << c.call << " " << c.mask;
    if (c.type >= 0) {
      EXPECT_EQ(list->rows[0]->type, c.type);
    }
    // The base row comes back as it was.
    EXPECT_EQ(base->rhs, 2.03);
    EXPECT_EQ(mipcck_cutrow_get_coef(base, 0), 1.0);
  }
  mipcpool_freecutlist(in(), &list);
}

TEST_F(GomoryGenerator, BestCutDispatchKeepsTheBaseRowThroughAFailure) {
  // The Gomory-type cut of x0 + 0.5 x2 = 2.03 is added as the winner; empty
  // masks find nothing; a generator that runs short of memory in the
  // negated pass ends the dispatch with 1001, adds nothing and leaves the
  // base row as it came, origin included.
  const double x[3] = {2.03, 0, 0};
  CutList *list = nullptr;
  ASSERT_EQ(mipcpool_newcutlist(in(), 4, 32, kCutDupNone, 0, nullptr, &list), 0);
  int32_t count = 0;
  int64_t nz = 0;
  int kind = -7;
  double aux = -1, score = -1;
  auto dispatch = [&](uint32_t m1, uint32_t m2) {
    return mipcck_separate_base(in(), nullptr, ctx, list, base, 1, x, 0.5, 1e101, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, m1, m2, 30, &kind, &aux, &score, &count, &nz);
  };
  row({{0, 1.0}, {2, 0.5}}, 2.03);
  ASSERT_EQ(dispatch(0x10, 0x10), 0);
  EXPECT_EQ(kind, 4);
  EXPECT_GT(score, 0);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(mipcpool_liverows(list), 1);
  EXPECT_EQ(list->rows[0]->type, 4);
  EXPECT_EQ(dispatch(0, 0), 0);
  EXPECT_EQ(kind, -1);
  EXPECT_EQ(score, 0);
  EXPECT_EQ(count, 1);
  base->origin = 3;
  zelvo_test::FailAllocator fa(1, true);
  ZLVENV *e = in();
  Allocator *own = e->allocator;
  e->allocator = fa.get();
  const int st = dispatch(0x10, 0x08);
  e->allocator = own;
  EXPECT_EQ(st, 1001);
  EXPECT_GT(fa.failures(), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(mipcpool_liverows(list), 1);
  EXPECT_EQ(mipcck_cutrow_length(base), 2);
  EXPECT_EQ(mipcck_cutrow_get_coef(base, 0), 1.0);
  EXPECT_EQ(mipcck_cutrow_get_coef(base, 2), 0.5);
  EXPECT_EQ(mipcck_cutrow_rhs(base), 2.03);
  EXPECT_EQ(base->origin, 3);
  mipcpool_freecutlist(in(), &list);
}

TEST(CutDispatch, TolerancesAndCutTypes) {
  struct Tol {
    int kind;
    double t1, a, b;
  } tols[] = {
      {4, 1e100, 0.05, -0.001}, {4, 1e101, 0.001, -1e-5}, {3, 0.02, 0.05, 0.02},
      {0, 1e101, 0.010000000000000002, 0}, {1, 1e100, 0.1, 0}, {6, 1e101, 0, -1e-5},
  };
  for (const Tol &t : tols) {
    double a = -1, b = -1;
    mipcck_kind_tolerances(t.kind, t.t1, &a, &b);
    EXPECT_EQ(a, t.a) << t.kind << " " << t.t1;
    EXPECT_EQ(b, t.b) << t.kind << " " << t.t1;
  }
  const int types[8][2] = {{0, 1}, {1, 0}, {2, 11}, {3, 5}, {4, 4}, {5, 5}, {6, 2}, {-1, 0}};
  for (auto &p : types) EXPECT_EQ(mipcck_kind_cuttype(p[0]), p[1]) << p[0];
}

}  // namespace
