#include <gtest/gtest.h>

#include "loadfixture.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/ouris.h"

namespace {

TEST_F(LoadTest, SolutionRecordReuse) {
  ZLVLP *lp = build(small_model());
  ASSERT_EQ(load_set_solution(env, lp, 1), 0);
  SolutionRecord *first = lp->solution;
  ASSERT_NE(first->dcol, nullptr);
  ASSERT_NE(first->irow, nullptr);
  first->available = 1;
  first->lscalar[3] = 77;
  first->minus_one = 5;
  // Dual simplex after primal simplex on an LP: same record, header reset.
  ASSERT_EQ(load_set_solution(env, lp, 2), 0);
  EXPECT_EQ(lp->solution, first);
  EXPECT_EQ(first->method, 2);
  EXPECT_EQ(first->available, 1);
  EXPECT_EQ(first->lscalar[3], 0);
  EXPECT_EQ(first->minus_one, -1);
  // Barrier after simplex: a new record with the barrier arrays.
  ASSERT_EQ(load_set_solution(env, lp, 4), 0);
  EXPECT_EQ(lp->solution->method, 4);
  EXPECT_EQ(lp->solution->available, 0);
  EXPECT_EQ(lp->solution->irow, nullptr);
  EXPECT_NE(lp->solution->colarr, nullptr);
  // On a QP only methods 1 and 2 are reused by the simplex methods.
  ASSERT_EQ(load_set_solution(env, lp, 8), 0);
  lp->probtype = ZLV_PROB_QP;
  SolutionRecord *pivot = lp->solution;
  ASSERT_EQ(load_set_solution(env, lp, 1), 0);
  EXPECT_EQ(lp->solution->method, 1);
  (void)pivot;
  load_free_solution_arrays(env, lp);
  EXPECT_EQ(lp->solution, nullptr);
  load_freeprob(env, &lp);
}

TEST_F(LoadTest, SolutionCopyCarriesArtificialColumns) {
  ZLVLP *src = build(small_model());
  ZLVLP *dst = build(small_model());
  ASSERT_EQ(load_set_solution(env, src, 2), 0);
  SolutionRecord *s = src->solution;
  s->available = 1;
  s->pfeas = 1;
  s->lscalar[0] = 12;
  s->drow[0][2] = 4.5;
  s->dcol[1] = -2;
  // Two artificial columns on rows 2 and 3, after the two slacks.
  LpData *d = src->lpdata;
  const int32_t slacks = d->icols - d->wcols;
  d->slack_rows[slacks] = 2;
  d->slack_rows[slacks + 1] = 3;
  d->icols_art = d->icols + 2;
  ASSERT_EQ(load_copy_solution(env, dst, src), 0);
  const SolutionRecord *t = dst->solution;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->method, 2);
  EXPECT_EQ(t->available, 1);
  EXPECT_EQ(t->pfeas, 1);
  EXPECT_EQ(t->lscalar[0], 12);
  EXPECT_EQ(t->drow[0][2], 4.5);
  EXPECT_EQ(t->dcol[1], -2);
  const LpData *e = dst->lpdata;
  EXPECT_EQ(e->icols_art - e->icols, 2);
  EXPECT_EQ(e->slack_rows[slacks], 2);
  EXPECT_EQ(e->slack_rows[slacks + 1], 3);
  load_freeprob(env, &dst);
  load_freeprob(env, &src);
}

TEST_F(LoadTest, BasisAndSimplexWorkRecords) {
  ZLVLP *lp = build(small_model());
  ASSERT_EQ(load_alloc_basis(env, lp), 0);
  BasisRecord *b = lp->basis;
  b->cstat = load_alloc<int32_t>(env->allocator, 3);
  b->rstat = load_alloc<int32_t>(env->allocator, 4);
  for (int k = 0; k < 3; ++k) b->cstat[k] = k;
  EXPECT_TRUE(ouris_has_basis(lp));
  EXPECT_FALSE(ouris_has_basis_arrays(lp));
  ASSERT_EQ(load_grow_basis_arrays(env, b, 3, 4, 50, 60), 0);
  EXPECT_EQ(b->cstat[2], 2);
  EXPECT_EQ(b->x, nullptr);  // absent arrays stay absent

  ASSERT_EQ(load_set_simplex_data(env, lp, 8, 2.5), 0);
  SimplexWork *w = lp->simplex;
  w->valid = 1;
  w->tol2 = 3e-7;
  w->index[3] = 9;
  EXPECT_TRUE(ouris_has_simplex_work(lp));
  // Same size: reused, scalars reset; the second tolerance is kept only
  // while advanced start is on.
  ASSERT_EQ(load_set_simplex_data(env, lp, 8, 1.0), 0);
  EXPECT_EQ(lp->simplex, w);
  EXPECT_EQ(w->tol2, 3e-7);
  EXPECT_EQ(w->index[3], -1);
  EXPECT_EQ(w->value, 1.0);
  ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_ADVIND, 0), 0);
  ASSERT_EQ(load_set_simplex_data(env, lp, 8, 1.0), 0);
  EXPECT_EQ(w->tol2, 1e-7);
  load_invalidate_simplex_work(lp);
  EXPECT_FALSE(ouris_has_simplex_work(lp));
  load_freeprob(env, &lp);
}

// The crossover indicators of a barrier run grow with the columns and the
// rows; the new room holds no indicator.
TEST_F(LoadTest, CrossoverIndicatorsGrowWithTheBasis) {
  close();
  static zelvo_test::FailAllocator fa;  // outlives the environment on every exit
  open(&fa);
  ZLVLP *lp = build(small_model());
  ASSERT_EQ(load_alloc_basis(env, lp), 0);
  BasisRecord *b = lp->basis;
  auto *lo = load_alloc<double>(env->allocator, 3, true), *row = load_alloc<double>(env->allocator, 4, true);
  lo[2] = 7;
  row[3] = 8;
  b->aux[0] = lo;
  b->aux[2] = row;
  const int64_t before = fa.requests();
  ASSERT_EQ(load_grow_basis_arrays(env, b, 3, 4, 500, 600), 0);
  ASSERT_EQ(fa.requests() - before, 2);  // the two arrays present, nothing else
  const auto *glo = static_cast<const double *>(b->aux[0]), *grow = static_cast<const double *>(b->aux[2]);
  EXPECT_EQ(glo[2], 7.0);
  EXPECT_EQ(glo[499], 0.0);
  EXPECT_EQ(grow[3], 8.0);
  EXPECT_EQ(grow[599], 0.0);
  EXPECT_EQ(b->aux[1], nullptr);
  load_freeprob(env, &lp);
}

}  // namespace
