// The indefinite LDL' solver through its stand-alone entry set: solutions
// and inertia of generated indefinite matrices against dense references,
// the same factor at 1 and 4 threads and without the team's threads, the
// pattern checks, the entry set's messages and tolerance rules, and the
// kernels and records whose faults the matrices do not show.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "indef_gen.h"
#include "support/failalloc.h"
#include "zelvo/barrier/indefbinsearch.h"
#include "zelvo/barrier/indefblas.h"
#include "zelvo/barrier/indefdependset.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zlvsys.h"

using namespace indef_test;

namespace {

struct Solved {
  int status = -1;
  double berr = 1.0, relres = 1.0;
  int pos = -1, neg = -1, zer = -1;
  std::vector<double> x;
  Snapshot snap;
  int32_t team_used = -1;
};

// team_mode: the form of the threaded run (0 one supernode per task on the
// team, the record's own; 1 the task plan on the team; 2 the task plan with
// its choice between the team and the serial run; 3 the serial run).
Solved solve(const LowerMatrix &m, int32_t threads, int ordering = 0, uint32_t seed = 7,
             int32_t team_mode = 0) {
  Solved out;
  Handle h(m, threads, ordering);
  if ((out.status = h.status) != 0) return out;
  h.h->solver->team_mode = team_mode;
  if ((out.status = quarn_factorize(h.h, 0, 0, 0)) != 0) return out;
  out.team_used = h.h->solver->team_used;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  std::vector<double> b(m.n);
  for (auto &v : b) v = val(rng);
  out.x = b;
  double rmax = 0, rsum = 0;
  out.status = quarn_solve_refined(h.h, out.x.data(), &rmax, &rsum, &out.relres);
  out.berr = backward_error(m, out.x, b);
  quarn_inertia(h.h, &out.pos, &out.neg, &out.zer);
  out.snap = snapshot(h.h->solver);
  return out;
}

struct Case {
  const char *name;
  LowerMatrix (*make)();
  bool two_by_two;  // zero diagonals that force 2x2 pivots
};

const Case kCases[] = {
    {"sparse, a third zero diagonals", [] { return random_sym(150, 2.0, 0.33, 1); }, true},
    {"denser, half zero diagonals", [] { return random_sym(120, 6.0, 0.5, 2); }, true},
    {"all diagonals zero", [] { return random_sym(80, 3.0, 1.0, 3); }, true},
    {"KKT with zero block", [] { return kkt(120, 60, 1.0, 3, 4); }, true},
    {"KKT, square-ish", [] { return kkt(100, 90, 0.5, 4, 5); }, true},
    {"tiny", [] { return random_sym(3, 1.0, 0.5, 6); }, false},
};

}  // namespace

TEST(IndefSolve, ResidualAndInertiaMatchDenseReference) {
  for (const Case &c : kCases) {
    for (int ordering : {0, -1}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(ordering);
      const LowerMatrix m = c.make();
      const std::vector<double> ev = eigenvalues(dense(m), m.n);
      double big = 0;
      for (double e : ev) big = std::max(big, std::fabs(e));
      int pos = 0, neg = 0;
      for (double e : ev) {
        ASSERT_GT(std::fabs(e), 1e-9 * big) << "generated matrix is near-singular";
        (e > 0 ? pos : neg) += 1;
      }
      const Solved s = solve(m, 1, ordering);
      ASSERT_EQ(s.status, 0);
      EXPECT_LE(s.berr, 1e-10);
      EXPECT_LE(s.relres, 1e-10);
      EXPECT_EQ(s.pos, pos);
      EXPECT_EQ(s.neg, neg);
      EXPECT_EQ(s.zer, 0);
      // In the minimum-degree order (the identity order eliminates H
      // before the zero block of a KKT matrix).
      if (c.two_by_two && ordering == 0) {
        EXPECT_GT(std::count(s.snap.kinds.begin(), s.snap.kinds.end(), PIVKIND_2X2_FIRST), 0);
      }
    }
  }
}

TEST(IndefSolve, LargerMatricesSolveToBackwardError) {
  const LowerMatrix ms[] = {random_sym(3000, 3.0, 0.3, 11), kkt(2500, 1500, 1.0, 4, 12)};
  for (const LowerMatrix &m : ms) {
    const Solved s = solve(m, 1);
    ASSERT_EQ(s.status, 0);
    EXPECT_LE(s.berr, 1e-10);
    EXPECT_EQ(s.pos + s.neg + s.zer, m.n);
  }
}

// Every form of the threaded run gives the serial factor: one supernode per
// task (the record's own form, on the team even for these small matrices),
// the task plan on the team, and the plan's choice (which keeps them
// serial).
TEST(IndefThreads, SameFactorAndSolutionAtOneAndFourThreads) {
  const LowerMatrix ms[] = {kkt(1500, 800, 1.5, 4, 21), random_sym(1200, 4.0, 0.4, 22)};
  for (const LowerMatrix &m : ms) {
    const Solved one = solve(m, 1);
    ASSERT_EQ(one.status, 0);
    EXPECT_EQ(one.team_used, 0);
    for (int32_t mode : {0, 1, 2}) {
      SCOPED_TRACE(mode);
      const Solved four = solve(m, 4, 0, 7, mode);
      ASSERT_EQ(four.status, 0);
      EXPECT_EQ(four.team_used, mode == 2 ? 0 : 1);
      EXPECT_TRUE(one.snap == four.snap);
      EXPECT_EQ(one.x, four.x);
      EXPECT_EQ(one.pos, four.pos);
    }
  }
}

// The task plan: ascending ranges that cover every supernode once, fewer
// tasks than supernodes, and no supernode but a task's first with a child
// outside its task (so only a task's first supernode can wait).
TEST(IndefThreads, TaskPlanCoversEverySupernodeAndWaitsOnlyAtTaskStarts) {
  const LowerMatrix ms[] = {kkt(3000, 1600, 1.5, 4, 23), grid_kkt(60, 1200, 24, 0.0)};
  for (const LowerMatrix &m : ms) {
    Handle h(m, 4);
    ASSERT_EQ(h.status, 0);
    IndefSpMat *sp = h.h->solver;
    sp->team_mode = 1;
    ASSERT_EQ(quarn_factorize(h.h, 0, 0, 0), 0);
    ASSERT_EQ(sp->team_used, 1);
    ASSERT_GT(sp->ntasks, 1);
    EXPECT_LT(sp->ntasks, sp->nsuper);
    std::vector<int32_t> task_of(size_t(sp->nsuper), -1);
    int32_t next = 0;
    for (int32_t i = 0; i < sp->ntasks; ++i) {
      ASSERT_EQ(sp->task_first[i], next);
      ASSERT_GT(sp->task_last[i], sp->task_first[i]);
      for (int32_t s = sp->task_first[i]; s < sp->task_last[i]; ++s) task_of[size_t(s)] = i;
      next = sp->task_last[i];
    }
    ASSERT_EQ(next, sp->nsuper);
    for (int32_t c = 0; c < sp->nsuper; ++c) {
      const int32_t par = sp->sn[c]->parent;
      if (par < 0 || task_of[size_t(par)] == task_of[size_t(c)]) continue;
      EXPECT_EQ(sp->task_first[task_of[size_t(par)]], par) << "child " << c;
    }
  }
}

// The threaded run's choice is kept between factorisations of the same
// structure, made again after deferred columns changed it and when the form
// of the run changes; every factorisation gives the factor of a one-thread
// record factored as often.
TEST(IndefThreads, KeptTaskPlanFollowsTheFormOfTheRun) {
  const LowerMatrix m = kkt(1500, 800, 1.5, 4, 21);
  Handle one(m, 1), h(m, 4);
  ASSERT_EQ(one.status, 0);
  ASSERT_EQ(h.status, 0);
  IndefSpMat *sp = h.h->solver;
  struct Step {
    int32_t mode, team_used, plan_state;
  };
  const Step steps[] = {{1, 1, 2}, {1, 1, 2}, {1, 1, 2}, {0, 1, 2}, {2, 0, 1}, {2, 0, 1}, {1, 1, 2}};
  for (const Step &st : steps) {
    SCOPED_TRACE(st.mode);
    sp->team_mode = st.mode;
    ASSERT_EQ(quarn_factorize(one.h, 0, 0, 0), 0);
    ASSERT_EQ(quarn_factorize(h.h, 0, 0, 0), 0);
    EXPECT_EQ(sp->team_used, st.team_used);
    // Deferrals change the structure and a rebuild the update lists: the
    // next run plans again.
    const bool changed = sp->ndeferred > 0 || sp->nidle_updates > sp->nsuper;
    EXPECT_EQ(sp->plan_state, changed ? 0 : st.plan_state);
    if (!changed) {
      EXPECT_EQ(sp->plan_mode, st.mode);
    }
    if (st.mode == 0) {
      EXPECT_EQ(sp->ntasks, sp->nsuper);
    }
    EXPECT_TRUE(snapshot(sp) == snapshot(one.h->solver));
  }
}

TEST(IndefThreads, WithoutTeamThreadsTheFactorIsBuiltSerially) {
  const LowerMatrix m = kkt(800, 400, 1.5, 4, 31);
  const Solved one = solve(m, 1);
  ASSERT_EQ(one.status, 0);
  // A four-thread record factored outside any parallel region: the team
  // cannot supply threads (9031), no task runs, the supernodes are
  // factored on the calling thread.
  Handle h(m, 4);
  ASSERT_EQ(h.status, 0);
  IndefSpMat *sp = h.h->solver;
  ASSERT_EQ(sp->nthreads, 4);
  std::vector<MtTask> probe(4, MtTask{nullptr, nullptr});
  ASSERT_EQ(par_take_idle_threads(h.h->env, 4, probe.data()), 9031);
  int st = 0;
  indefspmat_compute_norms(h.h->env, sp, &st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(indefspmat_factor(h.h->env, sp), 0);
  EXPECT_EQ(sp->team_used, 0);
  EXPECT_TRUE(snapshot(sp) == one.snap);
}

// The threaded record's wait lists are copies of the update lists, and the
// copy is charged to the caller's ticks.
TEST(IndefThreads, WaitListsCopyTheUpdateListsAndChargeTicks) {
  const LowerMatrix m = kkt(300, 150, 1.5, 4, 33);
  Handle h(m, 4);
  ASSERT_EQ(h.status, 0);
  IndefSpMat *sp = h.h->solver;
  DetClock *clk = detmt_env_clock(h.h->env);
  const uint64_t t0 = clk->count;
  ASSERT_EQ(indefspmat_copy_update_lists(h.h->env, sp), 0);
  EXPECT_GT(clk->count, t0);
  int64_t listed = 0;
  for (int32_t s = 0; s < sp->nsuper; ++s) {
    const IndefSupernode *t = sp->sn[s];
    ASSERT_NE(t->waits, nullptr);
    const int32_t *u = nullptr, *w = nullptr;
    int32_t nu = 0, nw = 0;
    indefdependset_list_view(t->updaters, &u, &nu);
    indefdependset_list_view(t->waits, &w, &nw);
    ASSERT_EQ(nw, nu);
    EXPECT_TRUE(nu == 0 || std::memcmp(u, w, size_t(nu) * sizeof(int32_t)) == 0);
    listed += nu;
  }
  EXPECT_GT(listed, 0);
}

TEST(IndefThreads, RefactorisationKeepsPoolsFlat) {
  const LowerMatrix m = kkt(600, 300, 1.0, 3, 41);
  Handle h(m, 1);
  ASSERT_EQ(h.status, 0);
  std::vector<int64_t> caps;
  for (int k = 0; k < 12; ++k) {
    ASSERT_EQ(quarn_factorize(h.h, 0, 0, 0), 0);
    int64_t cap = 0;
    for (WorkPool *b = h.h->solver->pools[0]; b != nullptr; b = b->prev) cap += b->capacity;
    caps.push_back(cap);
  }
  // A single block is rewound by every factorisation; the chain of the
  // first ones is merged once, after which the capacity stays.
  for (size_t k = 3; k < caps.size(); ++k) EXPECT_EQ(caps[k], caps[2]);
  EXPECT_EQ(h.h->solver->pools[0]->prev, nullptr);
}

TEST(IndefPattern, MalformedPatternsAreRefused) {
  // 3x3 lower triangle: column 0 {0,1,2}, column 1 {1}, column 2 {2}.
  struct Bad {
    const char *what;
    int32_t n;
    int64_t nnz;
    std::vector<int64_t> colptr;
    std::vector<int32_t> rowind;
    int status;
  };
  const Bad bad[] = {
      {"good", 3, 5, {0, 3, 4, 5}, {0, 1, 2, 1, 2}, 0},
      {"start not zero", 3, 5, {1, 3, 4, 5}, {0, 1, 2, 1, 2}, 1003},
      {"starts descend", 3, 5, {0, 3, 2, 5}, {0, 1, 2, 1, 2}, 1003},
      {"last start is not nnz", 3, 5, {0, 3, 4, 4}, {0, 1, 2, 1, 2}, 1003},
      {"empty column", 3, 4, {0, 3, 3, 4}, {0, 1, 2, 2}, 1003},
      {"diagonal not first", 3, 5, {0, 3, 4, 5}, {1, 0, 2, 1, 2}, 1003},
      {"row above diagonal", 3, 5, {0, 1, 3, 5}, {0, 0, 1, 1, 2}, 1003},
      {"row out of range", 3, 5, {0, 3, 4, 5}, {0, 1, 7, 1, 2}, 1200},
      {"negative row", 3, 5, {0, 3, 4, 5}, {0, -1, 2, 1, 2}, 1200},
      {"repeated row", 3, 5, {0, 3, 4, 5}, {0, 1, 1, 1, 2}, 1003},
      {"nnz below n", 3, 2, {0, 1, 2, 2}, {0, 1}, 1003},
  };
  for (const Bad &b : bad) {
    SCOPED_TRACE(b.what);
    QuarnMatrix *h = reinterpret_cast<QuarnMatrix *>(&h);
    EXPECT_EQ(quarn_create(&h, 1, b.n, b.nnz, b.colptr.data(), b.rowind.data()), b.status);
    if (b.status != 0) {
      EXPECT_EQ(h, nullptr);
    }
    quarn_free(&h);
  }
  QuarnMatrix *h = nullptr;
  EXPECT_EQ(quarn_create(&h, 1, 3, 5, nullptr, nullptr), 1004);
  // The empty matrix is well formed and factors to nothing.
  const int64_t start = 0;
  ASSERT_EQ(quarn_create(&h, 1, 0, 0, &start, nullptr), 0);
  ASSERT_EQ(quarn_analyze(h, 0), 0);
  ASSERT_EQ(quarn_set_values(h, nullptr), 0);
  ASSERT_EQ(quarn_factorize(h, 0, 0, 0), 0);
  int pos = -1, neg = -1, zer = -1;
  quarn_inertia(h, &pos, &neg, &zer);
  EXPECT_EQ(pos + neg + zer, 0);
  EXPECT_EQ(quarn_free(&h), 0);
}

TEST(IndefEntrySet, ExpectedInertiaAndToleranceRules) {
  const LowerMatrix m = random_sym(20, 2.0, 0.3, 51);
  Handle h(m, 1);
  ASSERT_EQ(h.status, 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(quarn_factorize(h.h, 0, 1, 0), 1);
  EXPECT_EQ(quarn_factorize(h.h, 0, 0, 3), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Specifying the expected inertia before factorizing is not yet supported\n"),
            std::string::npos);
  EXPECT_NE(err.find("Error in function QuarnFactorize: pos = 0, zer = 0, neg = 3\n"), std::string::npos);

  IndefSpMat *sp = h.h->solver;
  EXPECT_EQ(sp->pivot_tol, 1e-6);
  quarn_set_pivot_tol(h.h, 0.001);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(quarn_increase_numerics(h.h, 10), 0);
  EXPECT_DOUBLE_EQ(sp->pivot_tol, 0.01);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Note: multiplying deferral tolerance by 10\n");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(quarn_increase_numerics(h.h, 1000), 0);
  EXPECT_EQ(sp->pivot_tol, 0.1);
  EXPECT_EQ(quarn_increase_numerics(h.h, 2), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: Pivot tolerance now at its max value (0.1)\n");
  testing::internal::GetCapturedStdout();

  // Pending raises: the static-pivot scale rises first, then the threshold.
  sp->pivot_tol = 0.001;
  sp->pivot_tol2 = 0.5;
  sp->pending_raises = 2;
  ASSERT_EQ(quarn_factorize(h.h, 0, 0, 0), 0);
  EXPECT_EQ(sp->pivot_tol2, 1.0);
  EXPECT_DOUBLE_EQ(sp->pivot_tol, 0.01);
  sp->pivot_tol2 = -1.0;
  sp->pending_raises = 2;
  ASSERT_EQ(quarn_factorize(h.h, 0, 0, 0), 0);
  EXPECT_EQ(sp->pivot_tol2, 1e-14);
}

TEST(IndefEntrySet, DiagonalUpdateRefactorsTheNewMatrix) {
  LowerMatrix m = kkt(60, 30, 1.0, 3, 61);
  Handle h(m, 1);
  ASSERT_EQ(h.status, 0);
  ASSERT_EQ(quarn_factorize(h.h, 0, 0, 0), 0);
  std::vector<double> d(m.n);
  for (int32_t i = 0; i < m.n; ++i) d[i] = i < 60 ? 2.0 + i * 0.01 : -1e-3;
  ASSERT_EQ(quarn_set_diagonal(h.h, d.data()), 0);
  for (int32_t i = 0; i < m.n; ++i) m.values[m.colptr[i]] = d[i];
  ASSERT_EQ(quarn_factorize(h.h, 0, 0, 0), 0);
  std::vector<double> b(m.n, 1.0), x = b;
  double rmax, rsum, rel;
  ASSERT_EQ(quarn_solve_refined(h.h, x.data(), &rmax, &rsum, &rel), 0);
  EXPECT_LE(backward_error(m, x, b), 1e-10);
  int pos, neg, zer;
  quarn_inertia(h.h, &pos, &neg, &zer);
  EXPECT_EQ(pos, 60);
  EXPECT_EQ(neg, 30);
  // A zero right-hand side gives zero and zero norms.
  std::vector<double> z(m.n, 0.0);
  ASSERT_EQ(quarn_solve_refined(h.h, z.data(), &rmax, &rsum, &rel), 0);
  EXPECT_EQ(rmax + rsum + rel, 0.0);
  for (double v : z) EXPECT_EQ(v, 0.0);
}

TEST(IndefEntrySet, ZeroMatrixGivesZeroPivotsAndZeroSolution) {
  // Column 0 couples to 1 with a zero value: every pivot is zero.
  const LowerMatrix m = from_columns({0, 0, 0}, {{{1, 0.0}}, {}, {}});
  Handle h(m, 1);
  ASSERT_EQ(h.status, 0);
  ASSERT_EQ(quarn_factorize(h.h, 0, 0, 0), 0);
  int pos, neg, zer;
  quarn_inertia(h.h, &pos, &neg, &zer);
  EXPECT_EQ(zer, 3);
  std::vector<double> v{1, 2, 3};
  ASSERT_EQ(quarn_solve(h.h, v.data()), 0);
  for (double x : v) EXPECT_EQ(x, 0.0);
}

// With static pivoting on (pivot_tol2 0, the limit at 0) a negligible
// block whose zero diagonals all fail the threshold test has no diagonal
// above the limit: its columns go to the parent, none is made a static
// pivot. Columns 0 and 1 (zero diagonals, an explicit zero between them)
// form one supernode above row 2; its parent holds 2 and 3. Rows 0 and 1
// are equal: one zero eigenvalue, two positive and one negative.
TEST(IndefEntrySet, StaticPivotOnlyAboveTheLimit) {
  const LowerMatrix m = from_columns({0, 0, 1, 1}, {{{1, 0.0}, {2, 1.0}}, {{2, 1.0}}, {{3, 1.0}}, {}});
  Handle h(m, 1, -1);
  ASSERT_EQ(h.status, 0);
  ASSERT_EQ(quarn_set_pivot_tol2(h.h, 0.0), 0);
  ASSERT_EQ(quarn_factorize(h.h, 0, 0, 0), 0);
  EXPECT_EQ(h.h->solver->nperturbed, 0);
  EXPECT_EQ(h.h->solver->ndeferred, 2);
  int pos, neg, zer;
  quarn_inertia(h.h, &pos, &neg, &zer);
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(neg, 1);
  EXPECT_EQ(zer, 1);
}

// A 2x2 block of D is counted by the signs of its eigenvalues.
TEST(IndefInertia, TwoByTwoBlocksCountedByEigenvalueSigns) {
  int st = 0;
  ZLVENV *env = env_openzelvo(&st);
  ASSERT_NE(env, nullptr);
  struct Block {
    double a, b, c;
    int pos, neg, zer;
  };
  const Block blocks[] = {
      {0, 1, 0, 1, 1, 0},    // det < 0
      {2, 1, 3, 2, 0, 0},    // det > 0, trace > 0
      {-2, 1, -3, 0, 2, 0},  // det > 0, trace < 0
      {1, 1, 1, 1, 0, 1},    // det = 0
  };
  for (const Block &bl : blocks) {
    IndefSupernode *s = nullptr;
    ASSERT_EQ(indefsnode_new(env, &s, 3, 3, 1), 0);
    ASSERT_EQ(indefsnode_pivots_new(env, &s->d, 3), 0);
    s->kinds = static_cast<uint8_t *>(zlvsys_malloc(env->allocator, 3));
    s->kinds[0] = PIVKIND_2X2_FIRST;
    s->kinds[1] = PIVKIND_2X2_SECOND;
    s->kinds[2] = PIVKIND_1X1;
    s->d->diag[0] = bl.a;
    s->d->diag[1] = bl.c;
    s->d->diag[2] = 0.0;  // an exact 0 of a 1x1 counts as negative
    s->d->off[0] = bl.b;
    s->d->n2x2 = 1;
    IndefSupernode *list[1] = {s};
    IndefSpMat sp{};
    sp.nsuper = 1;
    sp.n = 3;
    sp.sn = list;
    int32_t p, n, z;
    indefspmat_inertia(env, &sp, &p, &n, &z);
    EXPECT_EQ(p, bl.pos);
    EXPECT_EQ(n, bl.neg + 1);
    EXPECT_EQ(z, bl.zer);
    indefspmat_supernode_free(env, &s);
  }
  env_close(&env);
}

// A supernode record has one list head per thread and at least one, a
// wait list only when made for two or more threads, and its row list
// npiv entries into an allocation of nrows; a failed allocation leaves
// nothing behind.
TEST(IndefRecords, SupernodeHeadsWaitsAndAllocationFailures) {
  int st = 0;
  ZLVENV *env = env_openzelvo(&st);
  ASSERT_NE(env, nullptr);
  for (int32_t heads : {0, 1, 2, 4}) {
    SCOPED_TRACE(heads);
    IndefSupernode *s = nullptr;
    ASSERT_EQ(indefsnode_new(env, &s, 2, 5, heads), 0);
    EXPECT_EQ(s->waits != nullptr, heads >= 2);
    ASSERT_NE(s->updaters, nullptr);
    EXPECT_EQ(s->updaters->count, 0);
    EXPECT_GE(s->updaters->capacity, 16);
    for (int32_t h = 0; h < std::max(heads, 1); ++h) EXPECT_EQ(s->deferred_in[h], nullptr);
    EXPECT_EQ(indefsnode_rows_mem(s) + 2, s->rows);
    for (int32_t k = 0; k < 5; ++k) indefsnode_rows_mem(s)[k] = k;  // the whole allocation is usable
    indefspmat_supernode_free(env, &s);
    EXPECT_EQ(s, nullptr);
  }
  Allocator *saved = env->allocator;
  const int64_t runs = zelvo_test::failalloc_sweep([&](Allocator *a) {
    env->allocator = a;
    IndefSupernode *s = reinterpret_cast<IndefSupernode *>(&st);
    int r = indefsnode_new(env, &s, 3, 4, 2);
    if (r == 0) {
      // A deferred block still chained in a head is freed with the record.
      auto *b = static_cast<DeferredBlock *>(zlvsys_calloc(a, 1, sizeof(DeferredBlock)));
      if (b == nullptr) {
        r = 1001;
      } else {
        b->rows = static_cast<int32_t *>(zlvsys_malloc(a, 4 * sizeof(int32_t)));
        s->deferred_in[1] = b;
        if (b->rows == nullptr) r = 1001;
      }
    } else {
      EXPECT_EQ(s, nullptr);
    }
    if (r == 0) {
      r = indefsnode_pivots_new(env, &s->d, 3);
      if (r != 0) {
        EXPECT_EQ(s->d, nullptr);
      }
    }
    indefspmat_supernode_free(env, &s);
    env->allocator = saved;
    return r;
  });
  EXPECT_GE(runs, 12);  // record, heads, cols, rows, two lists of two, block, its rows, pivots
  env_close(&env);
}

// Columns 1 and 2 of the supernode {0, 1, 2} above row 3 have no
// acceptable pivot (zero diagonals, an explicit zero between them) and go
// to the parent {3, 4}; the one eliminated pivot stays, and the deferred
// positions, reordered by the pivot search, join the row list in order.
TEST(IndefRecords, DeferredColumnsJoinTheRowList) {
  const LowerMatrix m = from_columns(
      {1, 0, 0, 1, 1}, {{{1, 0.0}, {2, 0.0}, {3, 1.0}}, {{2, 0.0}, {3, 1.0}}, {{3, 1.0}}, {{4, 1.0}}, {}});
  Handle h(m, 1, -1);
  ASSERT_EQ(h.status, 0);
  ASSERT_EQ(quarn_set_pivot_tol2(h.h, 0.0), 0);
  IndefSpMat *sp = h.h->solver;
  ASSERT_EQ(sp->nsuper, 2);
  ASSERT_EQ(sp->sn[0]->npiv, 3);
  ASSERT_EQ(sp->sn[0]->parent, 1);
  ASSERT_EQ(sp->sn[1]->parent, -1);  // npiv = nrows: no parent
  ASSERT_EQ(quarn_factorize(h.h, 0, 0, 0), 0);
  EXPECT_EQ(sp->ndeferred, 2);
  const IndefSupernode *c = sp->sn[0], *par = sp->sn[1];
  EXPECT_EQ(c->npiv, 1);
  EXPECT_EQ(c->cols[0], 0);
  ASSERT_EQ(c->nrows, 4);
  EXPECT_EQ(std::vector<int32_t>(c->rows, c->rows + 3), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(c->flags, 1);
  EXPECT_EQ(par->flags, 2);
  EXPECT_EQ(par->npiv, 4);
  std::vector<int32_t> pc(par->cols, par->cols + par->npiv);
  std::sort(pc.begin(), pc.end());
  EXPECT_EQ(pc, (std::vector<int32_t>{1, 2, 3, 4}));
}

// A pivot block whose largest diagonal is tiny against the rows below it
// (1e-4 against 1, threshold 0.01) takes no pivot from the block-only
// choice: both columns fail the threshold test and go to the parent,
// instead of making multipliers of 1e4 in L. Columns 0 and 1 (an explicit
// zero between them) form one supernode above row 2; its parent holds 2
// and 3. Inertia: three positive, one negative.
TEST(IndefRecords, TinyBlockPivotAgainstLargeRowsIsDeferred) {
  const LowerMatrix m =
      from_columns({1e-4, 1e-4, 1, 1}, {{{1, 0.0}, {2, 1.0}}, {{2, 1.0}}, {{3, 1.0}}, {}});
  Handle h(m, 1, -1);
  ASSERT_EQ(h.status, 0);
  ASSERT_EQ(quarn_set_pivot_tol(h.h, 0.01), 0);
  IndefSpMat *sp = h.h->solver;
  ASSERT_EQ(sp->nsuper, 2);
  ASSERT_EQ(sp->sn[0]->npiv, 2);
  ASSERT_EQ(sp->sn[0]->nrows, 3);
  ASSERT_EQ(quarn_factorize(h.h, 0, 0, 0), 0);
  EXPECT_EQ(sp->ndeferred, 2);
  EXPECT_EQ(sp->sn[0]->npiv, 0);
  int pos, neg, zer;
  quarn_inertia(h.h, &pos, &neg, &zer);
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(neg, 1);
  EXPECT_EQ(zer, 0);
  std::vector<double> b{1, 2, 3, 4}, x = b;
  double rmax = 0, rsum = 0, rel = 1;
  ASSERT_EQ(quarn_solve_refined(h.h, x.data(), &rmax, &rsum, &rel), 0);
  EXPECT_LT(backward_error(m, x, b), 1e-12);
}

TEST(IndefContainers, SearchListsAndSets) {
  const int32_t a[] = {1, 3, 5, 7};
  int32_t nf = -1;
  EXPECT_EQ(indefbinsearch_find(5, a, 4, &nf, detmt_dummy_clock()), 2);
  EXPECT_EQ(nf, 0);
  EXPECT_EQ(indefbinsearch_find(4, a, 4, &nf, detmt_dummy_clock()), 2);
  EXPECT_EQ(nf, 1);
  EXPECT_EQ(indefbinsearch_find(4, a, 0, &nf, detmt_dummy_clock()), 0);
  EXPECT_EQ(nf, 1);

  int st = 0;
  ZLVENV *env = env_openzelvo(&st);
  ASSERT_NE(env, nullptr);
  IntList *l = nullptr, *c = nullptr;
  ASSERT_EQ(indefdependset_list_new(env, &l), 0);
  ASSERT_EQ(indefdependset_list_new(env, &c), 0);
  EXPECT_EQ(indefdependset_list_last_is(l, 0), -1);
  ASSERT_EQ(indefdependset_list_copy(env, c, l), 0);
  EXPECT_EQ(c->capacity, 0);
  ASSERT_EQ(indefdependset_list_push(env, c, 4), 0);
  EXPECT_EQ(c->capacity, 16);
  for (int32_t i = 0; i < 17; ++i) ASSERT_EQ(indefdependset_list_push(env, l, i), 0);
  EXPECT_EQ(l->capacity, 32);
  EXPECT_EQ(indefdependset_list_last_is(l, 16), 0);

  IndexSet *s = nullptr;
  ASSERT_EQ(indefdependset_set_new(env, &s, 800), 0);
  EXPECT_EQ(s->nbytes, 101);
  for (int32_t v : {9, 2, 30, 9}) indefdependset_set_add(s, v);
  EXPECT_EQ(s->count, 3);
  ASSERT_EQ(indefdependset_set_to_list(env, l, s, 31), 0);
  ASSERT_EQ(l->count, 3);
  EXPECT_EQ((std::vector<int32_t>(l->data, l->data + 3)), (std::vector<int32_t>{2, 9, 30}));
  // Equal counts: the list is taken as current and left alone.
  const int32_t *before = l->data;
  ASSERT_EQ(indefdependset_set_to_list(env, l, s, 31), 0);
  EXPECT_EQ(l->data, before);
  EXPECT_EQ(l->count, 3);
  indefdependset_set_clear(s, 800, l->data, l->count, detmt_dummy_clock());
  EXPECT_EQ(s->count, 0);
  for (int64_t b = 0; b < s->nbytes; ++b) EXPECT_EQ(s->data[b], 0);
  indefdependset_set_free(env, &s);
  indefdependset_list_free(env, &l);
  indefdependset_list_free(env, &c);
  EXPECT_EQ(l, nullptr);
  env_close(&env);
}

// An index outside the set's bit array is refused with 1200 and leaves the
// set as it was, alone or inside a list (whose entries before it are in).
TEST(IndefContainers, SetAddRefusesIndicesOutOfRange) {
  int st = 0;
  ZLVENV *env = env_openzelvo(&st);
  ASSERT_NE(env, nullptr);
  IndexSet *s = nullptr;
  ASSERT_EQ(indefdependset_set_new(env, &s, 16), 0);  // 3 bytes: indices 0 to 23
  for (int32_t bad : {-1, -9, 24, 1 << 30, INT32_MAX}) {
    EXPECT_EQ(indefdependset_set_add(s, bad), 1200) << bad;
  }
  EXPECT_EQ(s->count, 0);
  EXPECT_EQ(indefdependset_set_add(s, 23), 0);
  EXPECT_EQ(s->count, 1);
  IntList *l = nullptr;
  ASSERT_EQ(indefdependset_list_new(env, &l), 0);
  for (int32_t v : {3, 40, 5}) ASSERT_EQ(indefdependset_list_push(env, l, v), 0);
  EXPECT_EQ(indefdependset_set_add_list(l, s, detmt_dummy_clock()), 1200);
  EXPECT_EQ(s->count, 2);
  EXPECT_EQ(s->data[0], 1u << 3);
  indefdependset_list_free(env, &l);
  indefdependset_set_free(env, &s);
  env_close(&env);
}

// Emptying a set clears only the listed bits while 8 x members is below the
// array length, and the whole array from there on: a bit set outside the
// member list shows which way was taken.
TEST(IndefContainers, ClearTakesListedBitsOrTheWholeArray) {
  int st = 0;
  ZLVENV *env = env_openzelvo(&st);
  ASSERT_NE(env, nullptr);
  struct {
    int32_t members;
    bool whole;
  } const cases[] = {{12, false}, {13, true}};  // 96 < 101, 104 >= 101 bytes
  for (const auto &c : cases) {
    IndexSet *s = nullptr;
    ASSERT_EQ(indefdependset_set_new(env, &s, 800), 0);
    std::vector<int32_t> mem;
    for (int32_t k = 0; k < c.members; ++k) mem.push_back(7 + 61 * k);
    for (int32_t v : mem) indefdependset_set_add(s, v);
    indefdependset_set_add(s, 799);  // not in the list handed to clear
    indefdependset_set_clear(s, 800, mem.data(), c.members, detmt_dummy_clock());
    EXPECT_EQ(s->count, 0);
    int64_t left = 0;
    for (int64_t b = 0; b < s->nbytes; ++b) left += s->data[b] != 0 ? 1 : 0;
    EXPECT_EQ(left, c.whole ? 0 : 1) << c.members << " members";
    indefdependset_set_free(env, &s);
  }
  env_close(&env);
}

// A list whose doubled capacity would pass the int32 range of its count
// refuses the push and stays as it was.
TEST(IndefContainers, PushBeyondTheCountRangeIsRefused) {
  int st = 0;
  ZLVENV *env = env_openzelvo(&st);
  ASSERT_NE(env, nullptr);
  int32_t slot = 5;
  IntList l{int32_t(1) << 30, &slot, int64_t(1) << 30};
  EXPECT_EQ(indefdependset_list_push(env, &l, 1), 1001);
  EXPECT_EQ(l.count, int32_t(1) << 30);
  EXPECT_EQ(l.capacity, int64_t(1) << 30);
  EXPECT_EQ(l.data, &slot);
  EXPECT_EQ(slot, 5);
  env_close(&env);
}

TEST(IndefKernels, LowerUpdateAndLdProduct) {
  // beta 0, k 0 clears the lower triangle only; beta 1, k 0 changes nothing.
  double x[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  indefblas_lower_update(3, 0, nullptr, 3, nullptr, 3, 1.0, 1.0, x, 3, detmt_dummy_clock());
  EXPECT_EQ(x[1], 2);
  indefblas_lower_update(3, 0, nullptr, 3, nullptr, 3, 1.0, 0.0, x, 3, detmt_dummy_clock());
  const double want[9] = {0, 0, 0, 4, 0, 0, 7, 8, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(x[i], want[i]);

  int st = 0;
  ZLVENV *env = env_openzelvo(&st);
  ASSERT_NE(env, nullptr);
  PivotBlocks *d = nullptr;
  ASSERT_EQ(indefsnode_pivots_new(env, &d, 2), 0);
  d->diag[0] = 2;
  d->diag[1] = 5;
  d->off[0] = 3;
  d->first[0] = 0;
  d->second[0] = 1;
  d->n2x2 = 1;
  const double L[4] = {1, 0, 0, 1};
  double W[4];
  indefsnode_ld_product(d, 2, L, 2, W, detmt_dummy_clock());
  EXPECT_EQ((std::vector<double>(W, W + 4)), (std::vector<double>{2, 3, 3, 5}));
  indefsnode_pivots_free(env, &d);
  env_close(&env);
}

// The lower update against the column-by-column loop: the same bits in the
// lower triangle (every entry adds its terms in the order of l), nothing
// written above the diagonal, the same work charged; orders around the
// four-column blocks, zero multipliers and both betas.
TEST(IndefKernels, LowerUpdateMatchesTheColumnLoop) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  for (int32_t n : {1, 3, 4, 5, 8, 11, 17})
    for (int32_t k : {0, 1, 3, 6})
      for (double beta : {0.0, 1.0})
        for (double alpha : {1.0, -1.0}) {
          SCOPED_TRACE(testing::Message() << "n " << n << " k " << k << " beta " << beta << " alpha " << alpha);
          const int64_t lda = n + 2, ldb = n + 1, ldx = n + 3;
          std::vector<double> a(size_t(lda * std::max(k, 1))), b(size_t(ldb * std::max(k, 1)));
          for (double &e : a) e = val(rng);
          for (double &e : b) e = rng() % 4 == 0 ? 0.0 : val(rng);
          std::vector<double> x(size_t(ldx * n));
          for (double &e : x) e = val(rng);
          std::vector<double> want = x;
          uint64_t want_work = 0;
          for (int32_t j = 0; j < n; ++j) {
            if (beta == 0.0)
              for (int32_t i = j; i < n; ++i) want[size_t(i + j * ldx)] = 0.0;
            for (int32_t l = 0; l < k; ++l) {
              const double v = b[size_t(j + l * ldb)] * alpha;
              if (v == 0.0) continue;
              for (int32_t i = j; i < n; ++i) want[size_t(i + j * ldx)] += v * a[size_t(i + l * lda)];
              want_work += uint64_t(n - j);
            }
          }
          DetClock clock{};
          indefblas_lower_update(n, k, a.data(), lda, b.data(), ldb, alpha, beta, x.data(), ldx, &clock);
          EXPECT_EQ(std::memcmp(x.data(), want.data(), x.size() * sizeof(double)), 0);
          EXPECT_EQ(clock.count, k == 0 && beta == 1.0 ? 0 : want_work + uint64_t(n));
        }
}

// Pool rules: even takes from the top block while they fit strictly,
// chained blocks otherwise, and a reset that merges a chain and rewinds a
// single block (the fronts of the last factorisation are dead by then).
// The register-tiled kernels give the column loops' sums bit for bit: the
// descendants' products written from zero into a block of columns (deep
// enough to be tiled, with and without zero multipliers, more rows than a
// row block) with the loops' work, and the panel's delayed updates.
TEST(IndefKernels, TiledKernelsMatchTheColumnLoops) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  for (int32_t n : {6, 37, 300})
    for (int32_t k : {8, 13})
      for (int zeros : {0, 5}) {
        SCOPED_TRACE(testing::Message() << "n " << n << " k " << k << " zeros 1 in " << zeros);
        const int64_t lda = n + 2, ldb = n + 1;
        std::vector<double> a(size_t(lda * k)), b(size_t(ldb * k));
        for (double &e : a) e = val(rng);
        for (double &e : b) e = zeros > 0 && rng() % zeros == 0 ? 0.0 : val(rng);
        const int32_t j0 = std::min(n - 1, 2), j1 = std::min(n, j0 + 29);
        const int64_t ldx = n + 1;
        // Lower triangle from zero.
        std::vector<double> want(size_t(ldx * n), 7.0), got(size_t(ldx * (j1 - j0)), 7.0);
        const uint64_t want_work = indefblas_lower_update_cols(n, j0, j1, k, a.data(), lda, b.data(),
                                                               ldb, 1.0, 0.0, want.data(), ldx);
        EXPECT_EQ(indefblas_lower_set_block(n, j0, j1, k, a.data(), lda, b.data(), ldb, got.data(), ldx),
                  want_work);
        for (int32_t j = j0; j < j1; ++j)
          EXPECT_EQ(std::memcmp(&got[size_t((j - j0) * ldx + j)], &want[size_t(j * ldx + j)],
                                size_t(n - j) * sizeof(double)),
                    0)
              << "column " << j;
        // Rectangle from zero.
        std::vector<double> pw(size_t(ldx * n), 7.0), pg(size_t(ldx * (j1 - j0)), 7.0);
        const uint64_t pw_work = indefblas_product_nt_cols(n, j0, j1, k, a.data(), lda, b.data(), ldb,
                                                           pw.data(), ldx);
        EXPECT_EQ(indefblas_product_set_block(n, j0, j1, k, a.data(), lda, b.data(), ldb, pg.data(), ldx),
                  pw_work);
        EXPECT_EQ(std::memcmp(pg.data(), &pw[size_t(j0 * ldx)], size_t((j1 - j0) * ldx) * sizeof(double)), 0);
        // Delayed updates added to a strict lower triangle, term by term.
        std::vector<double> x(size_t(ldx * n));
        for (double &e : x) e = val(rng);
        std::vector<double> px = x;
        std::vector<uint8_t> hasz(size_t(n), 0);
        for (int32_t j = 0; j < n; ++j)
          for (int32_t l = 0; l < k; ++l) hasz[size_t(j)] |= b[size_t(j + l * ldb)] == 0.0;
        for (int32_t j = j0; j < j1; ++j)
          for (int32_t i = j + 1; i < n; ++i)
            for (int32_t l = 0; l < k; ++l) {
              const double v = b[size_t(j + l * ldb)];
              if (v != 0.0) x[size_t(i + j * ldx)] += v * a[size_t(i + l * lda)];
            }
        indefblas_panel_lower_cols(n, j0, j1, k, a.data(), lda, b.data(), ldb, hasz.data(), px.data(), ldx);
        EXPECT_EQ(std::memcmp(px.data(), x.data(), x.size() * sizeof(double)), 0);
      }
}

TEST(IndefPools, TakesChainsAndResets) {
  int st = 0;
  ZLVENV *env = env_openzelvo(&st);
  ASSERT_NE(env, nullptr);
  ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_THREADS, 1), 0);
  IndefSpMat *sp = nullptr;
  const int32_t npiv[1] = {4}, nrows[1] = {4};
  ASSERT_EQ(indefspmat_create(env, &sp, 4, 1, npiv, nrows, 0), 0);
  ASSERT_EQ(sp->nthreads, 1);
  EXPECT_EQ(sp->tsets2, nullptr);
  EXPECT_EQ(sp->threads[0].clock, nullptr);
  WorkPool *first = sp->pools[0];
  EXPECT_EQ(first->capacity, 17);  // 16 + 16/10
  double *p = nullptr, *q = nullptr, *r = nullptr;
  ASSERT_EQ(indefspmat_pool_take(env, sp, &p, 7, 0), 0);
  EXPECT_EQ(first->used, 8);
  ASSERT_EQ(indefspmat_pool_take(env, sp, &q, 8, 0), 0);
  EXPECT_EQ(q, p + 8);
  ASSERT_EQ(indefspmat_pool_take(env, sp, &r, 1, 0), 0);  // 16 + 2 does not fit in 17
  ASSERT_NE(sp->pools[0], first);
  EXPECT_EQ(sp->pools[0]->prev, first);
  EXPECT_EQ(sp->pools[0]->capacity, 18);
  ASSERT_EQ(indefspmat_pool_reset(env, &sp->pools[0]), 0);
  EXPECT_EQ(sp->pools[0]->prev, nullptr);
  EXPECT_EQ(sp->pools[0]->capacity, 35);
  ASSERT_EQ(indefspmat_pool_take(env, sp, &p, 30, 0), 0);
  ASSERT_EQ(indefspmat_pool_reset(env, &sp->pools[0]), 0);
  EXPECT_EQ(sp->pools[0]->used, 0);
  ASSERT_EQ(indefspmat_pool_take(env, sp, &q, 30, 0), 0);
  EXPECT_EQ(q, p);
  indefspmat_free(env, &sp);
  EXPECT_EQ(sp, nullptr);
  indefspmat_free(env, &sp);  // an empty handle is accepted
  env_close(&env);
}

// Four threads: the front storage (20 x 20 = 400) is split over the
// threads with 20 % headroom, each thread counts on its own clock and has a
// second set, and a full block chains one of (capacity + capacity/5) / 4,
// smaller than the block it replaces.
TEST(IndefPools, FourThreadsSplitThePoolsAndChainSmallerBlocks) {
  int st = 0;
  ZLVENV *env = env_openzelvo(&st);
  ASSERT_NE(env, nullptr);
  ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_THREADS, 4), 0);
  IndefSpMat *sp = nullptr;
  const int32_t npiv[1] = {20}, nrows[1] = {20};
  ASSERT_EQ(indefspmat_create(env, &sp, 20, 1, npiv, nrows, 0), 0);
  ASSERT_EQ(sp->nthreads, 4);
  ASSERT_NE(sp->tsets2, nullptr);
  EXPECT_EQ(sp->ntasks, 1);
  EXPECT_EQ(sp->task_first[0], 0);
  EXPECT_EQ(sp->task_last[0], 1);
  for (int32_t i = 0; i < 20; ++i) {
    EXPECT_EQ(sp->super_of[i], 0);
  }
  for (int32_t t = 0; t < 4; ++t) {
    EXPECT_EQ(sp->pools[t]->capacity, 120);  // (400 + 80) / 4
    EXPECT_NE(sp->threads[t].clock, nullptr);
    EXPECT_NE(sp->tsets2[t], nullptr);
  }
  EXPECT_EQ(sp->pivot_tol, 1e-6);
  EXPECT_EQ(sp->pivot_tol2, 1.0);
  double *p = nullptr, *q = nullptr;
  ASSERT_EQ(indefspmat_pool_take(env, sp, &p, 100, 2), 0);
  ASSERT_EQ(indefspmat_pool_take(env, sp, &q, 30, 2), 0);
  ASSERT_NE(sp->pools[2]->prev, nullptr);
  EXPECT_EQ(sp->pools[2]->capacity, 36);  // (120 + 24) / 4
  EXPECT_EQ(sp->pools[2]->used, 30);
  EXPECT_EQ(sp->pools[1]->prev, nullptr);  // the other threads' pools untouched
  indefspmat_pool_release(sp, 29, 2);
  EXPECT_EQ(sp->pools[2]->used, 0);
  indefspmat_free(env, &sp);
  EXPECT_EQ(sp, nullptr);
  env_close(&env);
}

TEST(IndefEntrySet, AnalysisAgainKeepsOrReplacesTheOrder) {
  const LowerMatrix m = kkt(80, 40, 1.0, 3, 71);
  Handle h(m, 1, 0);
  ASSERT_EQ(h.status, 0);
  const std::vector<int32_t> amd(h.h->perm, h.h->perm + m.n);
  for (int ordering : {5, -1}) {
    SCOPED_TRACE(ordering);
    ASSERT_EQ(quarn_analyze(h.h, ordering), 0);
    ASSERT_EQ(quarn_set_values(h.h, m.values.data()), 0);
    const std::vector<int32_t> perm(h.h->perm, h.h->perm + m.n);
    if (ordering == 5) {
      EXPECT_EQ(perm, amd);
    } else {
      for (int32_t i = 0; i < m.n; ++i) EXPECT_EQ(perm[size_t(i)], i);
    }
    ASSERT_EQ(quarn_factorize(h.h, 0, 0, 0), 0);
    std::vector<double> b(size_t(m.n), 1.0), x = b;
    ASSERT_EQ(quarn_solve(h.h, x.data()), 0);
    double rmax, rsum, rel;
    ASSERT_EQ(quarn_solve_refined(h.h, b.data(), &rmax, &rsum, &rel), 0);
    EXPECT_LE(backward_error(m, b, std::vector<double>(size_t(m.n), 1.0)), 1e-10);
  }
}

// A stop request ends the factorisation with the poll's status; cleared
// again, the next factorisation of the same record succeeds and gives the
// factor of an undisturbed run.
TEST(IndefThreads, StopRequestEndsTheFactorisation) {
  const LowerMatrix m = kkt(400, 200, 1.5, 4, 81);
  const Solved ref = solve(m, 1);
  ASSERT_EQ(ref.status, 0);
  for (int32_t threads : {1, 4, -4}) {  // -4: four threads, the task plan on the team
    SCOPED_TRACE(threads);
    Handle h(m, std::abs(threads));
    ASSERT_EQ(h.status, 0);
    if (threads < 0) h.h->solver->team_mode = 1;
    volatile int stop = 1;
    ASSERT_EQ(callback_setterminate(h.h->env, &stop), 0);
    EXPECT_EQ(quarn_factorize(h.h, 0, 0, 0), 13);
    stop = 0;
    ASSERT_EQ(quarn_factorize(h.h, 0, 0, 0), 0);
    EXPECT_TRUE(snapshot(h.h->solver) == ref.snap);
  }
}

// Dense blocks in a chain: every entry inside a block and between a block
// and the next one is present, a fraction of the diagonal is zero. In the
// identity order each block but the last is one supernode with the next
// block's rows below it, so the fronts are large and partial.
LowerMatrix block_chain(const std::vector<int32_t> &sizes, double zero_diag, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0), uni(0.0, 1.0);
  int32_t n = 0;
  for (int32_t b : sizes) n += b;
  std::vector<double> diag(static_cast<size_t>(n));
  std::vector<std::vector<std::pair<int32_t, double>>> cols(static_cast<size_t>(n));
  int32_t start = 0;
  for (size_t b = 0; b < sizes.size(); ++b) {
    const int32_t end = start + sizes[b], reach = b + 1 < sizes.size() ? end + sizes[b + 1] : end;
    for (int32_t i = start; i < end; ++i) {
      diag[size_t(i)] = uni(rng) < zero_diag ? 0.0 : val(rng) * 2.0;
      for (int32_t r = i + 1; r < reach; ++r) cols[size_t(i)].push_back({r, val(rng)});
    }
    start = end;
  }
  return from_columns(diag, cols);
}

// The dense kernels of a large supernode split over helpers borrowed from
// the team (the serial run's gang) give the one-thread factor bit for bit,
// and charge the ticks of the same record without helpers: square fronts
// updated by descendants (a random matrix's dense top), partial fronts with
// 2x2 pivots and updates of a supernode that does not hold the last
// position (a chain of dense blocks in the identity order).
TEST(IndefThreads, GangSplitKeepsTheFactorAndTheTicks) {
  struct GangCase {
    const char *name;
    LowerMatrix m;
    int ordering;
  };
  const GangCase cases[] = {
      {"random, dense top", random_sym(1400, 6.0, 0.5, 91), 0},
      {"chain of dense blocks", block_chain({450, 350, 250, 60}, 0.3, 92), -1},
  };
  for (const GangCase &c : cases) {
    SCOPED_TRACE(c.name);
    const Solved one = solve(c.m, 1, c.ordering);
    ASSERT_EQ(one.status, 0);
    EXPECT_GT(std::count(one.snap.kinds.begin(), one.snap.kinds.end(), PIVKIND_2X2_FIRST), 0);
    for (int32_t threads : {2, 4}) {
      SCOPED_TRACE(threads);
      const Solved s = solve(c.m, threads, c.ordering, 7, 2);
      ASSERT_EQ(s.status, 0);
      EXPECT_TRUE(s.snap == one.snap);
      EXPECT_EQ(s.x, one.x);
      EXPECT_EQ(s.pos, one.pos);
      EXPECT_EQ(s.neg, one.neg);
      EXPECT_EQ(s.zer, one.zer);
      // The same record without helpers (the serial run alone) charges the
      // same ticks.
      double ticks[2] = {0, 0};
      int32_t sections[2] = {0, 0};
      for (int32_t k : {0, 1}) {
        Handle h(c.m, threads, c.ordering);
        ASSERT_EQ(h.status, 0);
        h.h->solver->team_mode = k == 0 ? 2 : 3;
        ASSERT_EQ(quarn_factorize(h.h, 0, 0, 0), 0);
        EXPECT_EQ(h.h->solver->team_used, 0);
        sections[k] = h.h->solver->gang_sections;
        ASSERT_EQ(detmt_get_dettime(h.h->env, &ticks[k]), 0);
        EXPECT_TRUE(snapshot(h.h->solver) == one.snap);
      }
      EXPECT_GT(sections[0], 0);
      EXPECT_EQ(sections[1], 0);
      EXPECT_EQ(ticks[0], ticks[1]);
    }
  }
}

namespace {

bool same_bits(const std::vector<double> &a, const std::vector<double> &b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

struct PanelRun {
  int status = -1;
  Snapshot snap;
  std::vector<double> x;
  int pos = -1, neg = -1, zer = -1;
  int32_t ndeferred = -1;
  double ticks = -1;
};

// One factorisation and solve with the given panel width (1: every pivot's
// update at once) and pivot threshold.
PanelRun factor_with_panel(const LowerMatrix &m, int ordering, int32_t width, int32_t threads,
                           double pivot_tol) {
  PanelRun out;
  Handle h(m, threads, ordering);
  if ((out.status = h.status) != 0) return out;
  h.h->solver->panel_width = width;
  if (pivot_tol > 0 && (out.status = quarn_set_pivot_tol(h.h, pivot_tol)) != 0) return out;
  if ((out.status = quarn_factorize(h.h, 0, 0, 0)) != 0) return out;
  detmt_get_dettime(h.h->env, &out.ticks);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  out.x.resize(size_t(m.n));
  for (auto &v : out.x) v = val(rng);
  out.status = quarn_solve(h.h, out.x.data());
  quarn_inertia(h.h, &out.pos, &out.neg, &out.zer);
  out.snap = snapshot(h.h->solver);
  out.ndeferred = h.h->solver->ndeferred;
  return out;
}

}  // namespace

// Square fronts delay their 1x1 pivots' trailing updates over panels; the
// factor (L, D, pivot order and kinds, inertia) and the ticks are those of
// the one-pivot updates bit for bit. The cases take many panels, steps that
// leave a panel early for a 2x2 or a zero pivot (a high threshold makes the
// largest diagonal fail often), swaps that turn brought-up-to-date entries
// into rows, and columns deferred into the top front by a partial one.
TEST(IndefPanels, DelayedUpdatesKeepTheFactorBitForBit) {
  struct PanelCase {
    const char *name;
    LowerMatrix m;
    int ordering;
    double pivot_tol;  // 0: the default
  };
  const PanelCase cases[] = {
      {"random, dense top", random_sym(900, 6.0, 0.3, 71), 0, 0},
      {"random, dense top, high threshold", random_sym(700, 6.0, 0.5, 72), 0, 0.5},
      {"KKT, high threshold", kkt(260, 200, 1.0, 6, 73), 0, 0.5},
      {"chain with deferred columns", block_chain({90, 330}, 0.6, 74), -1, 0.5},
      {"zero block top", block_chain({200}, 1.0, 75), -1, 0},
  };
  for (const PanelCase &c : cases) {
    SCOPED_TRACE(c.name);
    const PanelRun ref = factor_with_panel(c.m, c.ordering, 1, 1, c.pivot_tol);
    ASSERT_EQ(ref.status, 0);
    for (int32_t width : {0, 3, 8}) {
      for (int32_t threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << "width " << width << ", threads " << threads);
        const PanelRun r = factor_with_panel(c.m, c.ordering, width, threads, c.pivot_tol);
        ASSERT_EQ(r.status, 0);
        EXPECT_TRUE(same_bits(r.snap.lvals, ref.snap.lvals));
        EXPECT_TRUE(same_bits(r.snap.dinv, ref.snap.dinv));
        EXPECT_TRUE(same_bits(r.snap.dinv_off, ref.snap.dinv_off));
        EXPECT_EQ(r.snap.pivpos, ref.snap.pivpos);
        EXPECT_EQ(r.snap.lrows, ref.snap.lrows);
        EXPECT_EQ(r.snap.kinds, ref.snap.kinds);
        EXPECT_TRUE(same_bits(r.x, ref.x));
        EXPECT_EQ(r.pos, ref.pos);
        EXPECT_EQ(r.neg, ref.neg);
        EXPECT_EQ(r.zer, ref.zer);
        EXPECT_EQ(r.ndeferred, ref.ndeferred);
        if (threads == 1) {
          EXPECT_EQ(r.ticks, ref.ticks);
        }
      }
    }
  }
}

// One descendant's update of a target's front against the dense product
// L*D*L' restricted to the target: the target holding the last position
// with and without a miss, the general case with packed columns and rows,
// and descendants that reach no pivot column (one idle update each, front
// and accumulators untouched). Only the lower triangle of the front moves;
// a nonnegative diagonal term is charged to negacc, a negative one to posacc.
TEST(IndefUpdate, DescendantUpdateMatchesTheDenseProduct) {
  int st = 0;
  ZLVENV *env = env_openzelvo(&st);
  ASSERT_NE(env, nullptr);
  constexpr int32_t N = 7, q = 2;
  // Descendant: two pivots (D = diag(2, -3)), off-diagonal rows 1, 2, 4, 5.
  int32_t urows[4] = {1, 2, 4, 5};
  const double l[4][q] = {{1, 2}, {-1, 1}, {3, 0.5}, {0.25, -2}};
  const int32_t nu = q + 4;
  double uvals[nu * q] = {};
  for (int32_t k = 0; k < 4; ++k) {
    for (int32_t c = 0; c < q; ++c) uvals[q + k + c * nu] = l[k][c];
  }
  double diag[q] = {2, -3};
  PivotBlocks d{};
  d.diag = diag;
  d.npiv = q;
  IndefSupernode u{};
  u.npiv = q;
  u.nrows = nu;
  u.values = uvals;
  u.rows = urows;
  u.d = &d;

  struct UpdCase {
    const char *what;
    std::vector<int32_t> cols, rows;
    bool idle;
  };
  const UpdCase cases[] = {
      {"last position, no miss", {4, 5, 6}, {}, false},
      {"last position, a miss packed", {2, 5, 6}, {}, false},
      {"last position, no pivot column reached", {3, 6}, {}, true},
      {"general, every row in the target", {1, 2}, {4, 5}, false},
      {"general, packed columns and rows", {1, 3}, {4}, false},
      {"general, rows only beyond the pivot columns", {3}, {4, 5}, true},
  };
  for (const UpdCase &c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t p = int32_t(c.cols.size()), nt = p + int32_t(c.rows.size());
    std::vector<int32_t> colmap(N, -1), rowmap(N, -1), local(N, -1), dst(N), dcol(N);
    for (int32_t k = 0; k < p; ++k) colmap[c.cols[k]] = local[c.cols[k]] = k;
    for (size_t k = 0; k < c.rows.size(); ++k) rowmap[c.rows[k]] = local[c.rows[k]] = p + int32_t(k);
    const int32_t lo = c.rows.empty() ? c.cols[0] : std::min(c.cols[0], c.rows[0]);
    std::vector<double> front(size_t(nt) * p), want(size_t(nt) * p), pos(N, 0), neg(N, 0);
    for (size_t i = 0; i < front.size(); ++i) front[i] = want[i] = 0.5 * double(i) + 1;
    std::vector<double> wpos(N, 0), wneg(N, 0);
    for (int32_t a = 0; a < 4; ++a) {
      for (int32_t b = 0; b < 4; ++b) {
        const int32_t r = local[urows[a]], cc = colmap[urows[b]];
        if (r < 0 || cc < 0 || r < cc) continue;
        double v = 0;
        for (int32_t k = 0; k < q; ++k) v += l[a][k] * diag[k] * l[b][k];
        want[r + size_t(cc) * nt] -= v;
        if (r == cc) {
          (v >= 0 ? wneg : wpos)[c.cols[cc]] -= v;
        }
      }
    }
    int32_t nidle = 0;
    ASSERT_EQ(indefspmat_update_from(env, &u, N, p, nt, c.cols.data(), lo, c.cols[p - 1],
                                     front.data(), dst.data(), dcol.data(), colmap.data(),
                                     rowmap.data(), pos.data(), neg.data(), &nidle),
              0);
    EXPECT_EQ(nidle, c.idle ? 1 : 0);
    for (size_t i = 0; i < front.size(); ++i) {
      EXPECT_DOUBLE_EQ(front[i], want[i]) << "entry " << i;
    }
    EXPECT_EQ(pos, wpos);
    EXPECT_EQ(neg, wneg);
  }
  env_close(&env);
}
