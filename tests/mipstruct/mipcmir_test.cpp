// The rounding and flow cover generators on hand-made rows (known cuts and
// the cases that must give none) and on rows of generated MIPs at many
// points, where every cut must hold at every feasible point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "mipflow_fixture.h"
#include "zelvo/mipstruct/mipcgcmir.h"
#include "zelvo/mipstruct/mipcgflow.h"
#include "zelvo/mipstruct/mipcgstrongcg.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

class RoundingGenerators : public FlowCutFixture {
 protected:
  // Runs kind k on base through the dispatcher with the fine tolerances.
  double run(int kind, double t1 = kCckFineTol) {
    double aux = 0, score = 0;
    EXPECT_EQ(mipcck_run_generator(in(), nullptr, ctx, base, ctx->x, nullptr, 0.5, t1, nullptr, nullptr, kind, out,
                                   &aux, &score),
              0);
    return score;
  }
  double coef(int32_t j) { return mipcck_cutrow_get_coef(out, j); }
};

// f1 + f2 <= 5 with f_j <= 4 y_j: the cover {1, 2} has excess 3 and gives
// f1 + f2 - y1 - y2 <= 3, violated at f = (3, 2), y = (0.75, 0.5).
TEST_F(RoundingGenerators, FlowCoverOfTwoArcs) {
  bruteforce::Mip m;
  m.obj = {0, 0, 0, 0};
  m.lb = {0, 0, 0, 0};
  m.ub = {1, 1, 4, 4};
  m.ctype = "BBII";
  m.rows.push_back({'L', 5, 0, {2, 3}, {1, 1}});
  load(m, "BBCC");
  context_at({0.75, 0.5, 3, 2}, {-1, -1, 0, 1});
  mipcck_cutrow_add_row(base, ctx, 0, 1.0);
  double v = 0;
  ASSERT_EQ(mipcgflow_generate(in(), ctx, base, ctx->x, out, &v, -1e-5, nullptr), 0);
  ASSERT_EQ(out->len, 4);
  EXPECT_NEAR(v, 0.75, 1e-9);
  EXPECT_DOUBLE_EQ(coef(2), 1.0);
  EXPECT_DOUBLE_EQ(coef(3), 1.0);
  EXPECT_DOUBLE_EQ(coef(0), -1.0);
  EXPECT_DOUBLE_EQ(coef(1), -1.0);
  EXPECT_DOUBLE_EQ(out->rhs, 3.0);
  // Without partners each flow's binary is 1: no binary is fractional.
  context_at({0.75, 0.5, 3, 2});
  mipcck_cutrow_add_row(base, ctx, 0, 1.0);
  ASSERT_EQ(mipcgflow_generate(in(), ctx, base, ctx->x, out, &v, -1e-5, nullptr), 0);
  EXPECT_EQ(out->len, 0);
}

// 2 x1 + 2 x2 <= 3 over integers 0..2 rounds to x1 + x2 <= 1.
TEST_F(RoundingGenerators, MirOfAnIntegerRow) {
  bruteforce::Mip m;
  m.obj = {0, 0};
  m.lb = {0, 0};
  m.ub = {2, 2};
  m.ctype = "II";
  m.rows.push_back({'L', 3, 0, {0, 1}, {2, 2}});
  load(m, "II");
  context_at({0.75, 0.75});
  mipcck_cutrow_add_row(base, ctx, 0, 1.0);
  for (int kind : {3, 5}) {
    ASSERT_GT(run(kind), 0.0) << kind;
    const double s = coef(0);
    ASSERT_GT(s, 0.0) << kind;
    EXPECT_NEAR(coef(1) / s, 1.0, 1e-9) << kind;
    EXPECT_NEAR(out->rhs / s, 1.0, 1e-9) << kind;
  }
}

TEST_F(RoundingGenerators, RowsThatGiveNoCut) {
  struct Case {
    const char *what;
    std::vector<double> lb, ub, point, vals;
    std::string types;
    double rhs;
    int kinds;  // bit k: kind k must give no cut
  } cases[] = {
      // Integer entries all at a bound (within 1e-5).
      {"integers at bounds", {0, 0}, {3, 3}, {0.000001, 3}, {2, 3}, "II", 7.5, 0x68},
      // A continuous column free in both directions.
      {"free continuous", {0, -1e20}, {3, 1e20}, {1.5, 0.2}, {2, 1}, "IC", 3.5, 0x68},
      // A negative lower bound in a flow row.
      {"negative bound", {0, -1}, {1, 3}, {0.5, 1.5}, {1, 1}, "BC", 2, 0x40},
      // A strong Chvatal-Gomory row without integer entries.
      {"no integers", {0, 0}, {3, 3}, {1.5, 0.5}, {2, 1}, "CC", 3.5, 0x28},
  };
  for (const Case &c : cases) {
    bruteforce::Mip m;
    m.obj.assign(c.lb.size(), 0.0);
    m.lb = c.lb;
    m.ub = c.ub;
    m.ctype = std::string(c.lb.size(), 'I');
    m.rows.push_back({'L', c.rhs, 0, {0, 1}, c.vals});
    load(m, c.types);
    context_at(c.point);
    mipcck_cutrow_add_row(base, ctx, 0, 1.0);
    for (int kind = 3; kind <= 6; ++kind) {
      if ((c.kinds & (1 << kind)) == 0) continue;
      EXPECT_EQ(run(kind), 0.0) << c.what << " kind " << kind;
      EXPECT_EQ(out->len, 0) << c.what << " kind " << kind;
    }
  }
}

TEST_F(RoundingGenerators, ContradictionAndAcceptance) {
  // 2 x <= -1 with x >= 0 integer rounds to x0 <= -1, violated by 1.3 at
  // x0 = 0.3.
  bruteforce::Mip m;
  m.obj = {0};
  m.lb = {0};
  m.ub = {3};
  m.ctype = "I";
  m.rows.push_back({'L', -1, 0, {0}, {2}});
  load(m, "I");
  context_at({0.3});
  mipcck_cutrow_add_row(base, ctx, 0, 1.0);
  double v = 0;
  ASSERT_EQ(mipcgcmir_generate(in(), ctx, base, ctx->x, 1, 1, 0.5, 0.001, -1e-5, out, nullptr, &v, nullptr), 0);
  ASSERT_EQ(out->len, 1);
  EXPECT_NEAR(v, 1.3, 1e-12);  // x0 = 0.3 against x0 <= -1
  EXPECT_EQ(out->idx[0], 0);
  EXPECT_DOUBLE_EQ(out->val[0], 1.0);
  EXPECT_DOUBLE_EQ(out->rhs, -1.0);
  // A rounded row that is empty with a negative rhs finishes as the
  // contradiction x0 <= lb - 1, with its violation at the point.
  mipcck_cutrow_clear(out);
  mipcck_cutrow_add_rhs(out, -2.0);
  EXPECT_NEAR(mipcgcmir_finish(ctx, base, ctx->x, 1e6, -1e-5, out), 1.3, 1e-12);
  ASSERT_EQ(out->len, 1);
  EXPECT_EQ(out->idx[0], 0);
  EXPECT_DOUBLE_EQ(out->rhs, -1.0);
  EXPECT_EQ(out->level, base->level + 1);

  // 3 x0 + 3 x1 <= 4 at (0.67, 0.67): the cut x0 + x1 <= 1 is violated by
  // 0.34; a tolerance asking 0.2 per entry refuses it, 0.001 takes it.
  bruteforce::Mip k;
  k.obj = {0, 0};
  k.lb = {0, 0};
  k.ub = {1, 1};
  k.ctype = "BB";
  k.rows.push_back({'L', 4, 0, {0, 1}, {3, 3}});
  load(k, "BB");
  context_at({0.67, 0.67});
  mipcck_cutrow_add_row(base, ctx, 0, 1.0);
  ASSERT_EQ(mipcgcmir_generate(in(), ctx, base, ctx->x, 1, 1, 0.5, 0.001, -0.2, out, nullptr, &v, nullptr), 0);
  EXPECT_EQ(out->len, 0);
  mipcck_cutrow_add_row(base, ctx, 0, 0.0);
  ASSERT_EQ(mipcgcmir_generate(in(), ctx, base, ctx->x, 1, 1, 0.5, 0.001, -0.001, out, nullptr, &v, nullptr), 0);
  EXPECT_EQ(out->len, 2);
  EXPECT_GT(v, 0.0);
}

// -x0 + u x1 <= 0.5 with x0 <= u x1 (x0 integer, x1 binary): the variable
// upper bound turns x0 into t = u x1 - x0 >= 0 and the row into t <= 0.5.
// With a whole u, t is integer and rounds to t <= 0; with u = 4.5 the point
// (4, 1) has t = 0.5, so t must not be rounded and no cut comes.
TEST_F(RoundingGenerators, StrongCgRoundsAVariableUpperBoundSlackOnlyWhenWhole) {
  struct Case {
    double u;
    int32_t len;
  } cases[] = {{5.0, 2}, {4.5, 0}};
  for (const Case &c : cases) {
    bruteforce::Mip m;
    m.obj = {0, 0};
    m.lb = {0, 0};
    m.ub = {c.u, 1};
    m.ctype = "IB";
    m.rows.push_back({'L', 0.5, 0, {0, 1}, {-1, c.u}});
    load(m, "IB");
    const double x1 = 0.5, x0 = c.u * x1 - 0.25;
    context_at({x0, x1}, {1, -1});
    mipcck_cutrow_add_row(base, ctx, 0, 1.0);
    double v = 0;
    ASSERT_EQ(mipcgstrongcg_generate(in(), ctx, base, ctx->x, out, &v, 0.5, 0.05, -1e-5, nullptr), 0);
    ASSERT_EQ(out->len, c.len) << c.u;
    if (c.len > 0) {
      EXPECT_NEAR(coef(1) / -coef(0), c.u, 1e-12);
      EXPECT_NEAR(out->rhs, 0.0, 1e-12);
      EXPECT_NEAR(v, 0.25, 1e-12);
    }
    for (int a = 0; a <= int(c.u); ++a)
      for (int b = 0; b <= 1; ++b) {
        if (a > c.u * b || -a + c.u * b > 0.5) continue;
        EXPECT_LE(coef(0) * a + coef(1) * b, out->rhs + 1e-9) << c.u << " at " << a << "," << b;
      }
  }
}

TEST(StrongCgRounding, StepsBetweenIntegers) {
  // f0 = 0.3 gives k = 3: a fractional part of 0.8 rounds to 3/4 above the
  // floor, one below f0 to the floor.
  EXPECT_DOUBLE_EQ(mipcgstrongcg_round(2.8, 0.3, 3), 2.75);
  EXPECT_DOUBLE_EQ(mipcgstrongcg_round(-1.9, 0.3, 3), -2.0);
  EXPECT_DOUBLE_EQ(mipcgstrongcg_round(4.0, 0.3, 3), 4.0);
}

TEST(FlowLifting, FunctionPieces) {
  // Two large capacities 5 and 4 (M = 5, 9), lambda 2, B = 12.
  const double M[2] = {5, 9}, rho[1] = {0};
  EXPECT_DOUBLE_EQ(mipcgflow_lifting_function(13, 12, 2, M, rho, 2, nullptr), 9 - 12 - 4);
  EXPECT_DOUBLE_EQ(mipcgflow_lifting_function(8, 12, 2, M, rho, 2, nullptr), 9 - 8 - 4);
  EXPECT_DOUBLE_EQ(mipcgflow_lifting_function(4, 12, 2, M, rho, 2, nullptr), 5 - 4 - 2);
  EXPECT_DOUBLE_EQ(mipcgflow_lifting_function(2, 12, 2, M, rho, 2, nullptr), 0);
  EXPECT_DOUBLE_EQ(mipcgflow_lifting_function(6, 12, 2, M, rho, 2, nullptr), -2);
  EXPECT_TRUE(mipcgflow_partner_open(M, 0) == false);
}

// Rows of generated MIPs (single rows and sums of two) at LP optima of
// random objectives and at random points of the box: every cut of kinds 3,
// 5 and 6 holds at every feasible point.
TEST_F(RoundingGenerators, CutsOfGeneratedRowsHold) {
  Lcg g(7);
  int64_t cuts[7] = {};
  for (int model = 0; model < 36; ++model) {
    std::vector<int32_t> partners;
    bruteforce::Mip m;
    std::string types;
    if (model % 3 == 0) {
      flowgen::FixedCharge fc = flowgen::fixed_charge(g, g.range(2, 3), g.range(0, 1));
      m = fc.mip;
      types = fc.types;
      if (model % 2 == 0) partners = fc.partners;
    } else if (model % 3 == 1) {
      m = flowgen::integer_rows(g, g.range(4, 6));
      types = m.ctype;
      // A continuous column now and then.
      if (model % 2 == 0) types[0] = 'C';
    } else {
      m = flowgen::knapsack(g, g.range(4, 7));
      types = m.ctype;
    }
    load(m, types);
    const auto pts = feasible_points();
    if (pts.empty()) continue;
    const int n = m.cols();
    for (int trial = 0; trial < 6; ++trial) {
      std::vector<double> point(static_cast<size_t>(n));
      if (trial % 2 == 0) {
        for (int j = 0; j < n; ++j) {
          const double c = g.range(-5, 5);
          ZLVchgobj(env, lp, 1, &j, &c);
        }
        if (!solve_relaxation()) continue;
        point = x;
      } else {
        for (int j = 0; j < n; ++j)
          point[size_t(j)] = m.lb[size_t(j)] + (m.ub[size_t(j)] - m.lb[size_t(j)]) * (g.range(0, 100) / 100.0);
      }
      context_at(point, partners);
      const int32_t rows = ctx->nrows;
      for (int32_t r = -1; r < rows; ++r) {
        for (int dir = 0; dir < 2; ++dir) {
          mipcck_cutrow_clear(base);
          const double sgn = dir == 0 ? 1.0 : -1.0;
          if (r >= 0) {
            const char s = ctx->row_sense[r];
            if ((s == 'L' && dir == 1) || (s == 'G' && dir == 0)) continue;
            mipcck_cutrow_add_row(base, ctx, r, sgn);
          } else {
            // The last row plus every row before it, times its sense.
            for (int32_t i = 0; i < rows; ++i) {
              const char s = ctx->row_sense[i];
              mipcck_cutrow_add_row(base, ctx, i, s == 'G' ? -1.0 : 1.0);
            }
            if (dir == 1) continue;
          }
          for (int kind : {3, 5, 6}) {
            for (double t1 : {kCckFineTol, kCckDefaultTol}) {
              if (run(kind, t1) <= 0.0) continue;
              ++cuts[kind];
              const double w = worst(pts, out->len, out->idx, out->val, out->rhs);
              EXPECT_LE(w, 1e-6) << "model " << model << " trial " << trial << " row " << r << " dir " << dir
                                 << " kind " << kind;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(cuts[3], 20);
  EXPECT_GT(cuts[5], 5);
  EXPECT_GT(cuts[6], 5);
}

}  // namespace

namespace {

// Partners come from the implication table's variable-upper-bound binaries,
// for columns with global lower bound 0 whose binary is a binary column.
TEST_F(RoundingGenerators, PartnersFromTheImplicationTable) {
  bruteforce::Mip m;
  m.obj = {0, 0, 0, 0, 0};
  m.lb = {0, 0, 0, 1, 0};
  m.ub = {1, 4, 4, 4, 3};
  m.ctype = "BIIII";
  m.rows.push_back({'L', 5, 0, {1, 2, 3, 4}, {1, 1, 1, 1}});
  load(m, "BCCCI");
  context_at({0.5, 1, 1, 1, 1});
  mipcck_free_slot(in(), &base);
  mipcck_free_slot(in(), &out);
  ImplicationTable *impl = nullptr;
  ASSERT_EQ(mipimpl_table_new(in(), &impl, 1, 5, 16, 100), 0);
  // Column 1 switched off by binary 0; column 3 has lower bound 1; column 4
  // names an integer column; column 2 names itself.
  impl->vub_binary[1] = 0;
  impl->vub_binary[2] = 2;
  impl->vub_binary[3] = 0;
  impl->vub_binary[4] = 1;
  MipSearchState *st = static_cast<MipSearchState *>(std::calloc(1, sizeof(MipSearchState)));
  ASSERT_NE(st, nullptr);
  std::vector<double> glb = {0, 0, 0, 1, 0};
  st->glb = glb.data();
  st->slots[MIPSLOT_IMPLICATIONS].data = impl;
  zlvsys_free(in()->allocator, &ctx->vub_partner);
  ASSERT_EQ(mipcck_load_vub_partners(in(), ctx, st), 0);
  const int32_t want[6] = {-1, 0, -1, -1, -1, -1};
  for (int p = 0; p < 6; ++p) EXPECT_EQ(ctx->vub_partner[p], want[p]) << p;
  std::free(st);
  mipimpl_table_free(in(), &impl);
}

}  // namespace
