// The glue of a solver-mode augmented-system factor: the augmented matrix
// [[D_x - sigma*Q, A'], [A, D_y]] read from a problem, factored and solved
// through the indefinite solver in matrix-index order, refreshed with a new
// barrier diagonal, against dense references.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "indef_gen.h"
#include "zelvo.h"
#include "zelvo/barrier/indef_glue.h"
#include "zelvo/model/load.h"

using namespace indef_test;

namespace {

// The members of the factor and work records the glue reads.
struct TestFactor {
  int32_t dim = 0, nsuper = 0;
  // The vectors ending in _v own the storage and the raw pointers below are views into them.
  // partition() sets those views last, so growing a vector afterwards would leave them dangling.
  std::vector<int32_t> where_v, rows_v, cols_v;
  std::vector<std::vector<int32_t>> index_v;
  std::vector<int32_t *> index_p;
  std::vector<double *> block_p;
  int32_t *where = nullptr, *sn_rows = nullptr, *sn_cols = nullptr;
  int32_t **sn_index = nullptr;
  double **sn_block = nullptr;
  IndefSpMat *solver = nullptr;
};

// Barrier diagonal and A by rows: the entries of row i lie at start[i] up to start[i + 1] in col
// and val. The pointers view the vectors and must be set again whenever a vector's storage moves.
struct TestWork {
  std::vector<double> d;
  std::vector<int64_t> start;
  std::vector<int32_t> col;
  std::vector<double> val;
  const double *diag = nullptr;
  const int64_t *at_start = nullptr;
  const int32_t *at_col = nullptr;
  const double *at_val = nullptr;
};

// Test problem data from which both the solver's input and the dense reference are built, so the
// two can be compared entry for entry.
struct Kkt {
  int n = 0, m = 0, sense = 1;
  std::vector<std::vector<std::pair<int, double>>> acol;  // per column (row, value)
  std::vector<std::vector<std::pair<int, double>>> qcol;  // per column (row, value), both triangles
};

// Builds A with one to three entries per row and a symmetric Q. With n and m both 0 no loop body
// runs, so the remainders by n are never taken.
Kkt make_kkt(int n, int m, uint32_t seed, int sense, bool diag_only = false) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  Kkt k;
  k.n = n;
  k.m = m;
  k.sense = sense;
  k.acol.resize(n);
  k.qcol.resize(n);
  for (int i = 0; i < m; ++i)
    for (int t = 0; t < 3; ++t) {
      // The first entry of row i goes to column i % n, so no row of A stays empty even if the
      // random picks repeat it.
      const int j = t == 0 ? i % n : int(rng() % uint32_t(n));
      bool dup = false;
      for (auto &e : k.acol[j]) dup |= e.first == i;
      if (!dup) k.acol[j].push_back({i, val(rng) + (val(rng) > 0 ? 1.0 : -1.0)});
    }
  // Each diagonal entry of Q is present and lies between 0 and 2. With diag_only it stays the
  // single entry of its column, which the separable load relies on.
  for (int j = 0; j < n; ++j) k.qcol[j].push_back({j, 1.0 + val(rng)});
  for (int t = 0; t < (diag_only ? 0 : n); ++t) {
    const int a = int(rng() % uint32_t(n)), b = int(rng() % uint32_t(n));
    if (a == b) continue;
    bool dup = false;
    // Off-diagonal pairs are stored in both columns, so looking in column a alone also finds a
    // pair drawn earlier as (b, a).
    for (auto &e : k.qcol[a]) dup |= e.first == b;
    if (dup) continue;
    const double v = 0.5 * val(rng);
    k.qcol[a].push_back({b, v});
    k.qcol[b].push_back({a, v});
  }
  for (auto &c : k.qcol) std::sort(c.begin(), c.end());
  for (auto &c : k.acol) std::sort(c.begin(), c.end());
  return k;
}

// Loads the data into an environment and problem of its own. The checks are EXPECT because the
// ASSERT macros return from the function, which a constructor does not allow.
struct Problem {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  Problem(const Kkt &k, bool withq, bool separable = false) {
    int st = 0;
    env = ZLVopenZELVO(&st);
    lp = ZLVcreateprob(env, &st, "kkt");
    std::vector<double> obj(k.n, 0.0), lb(k.n, 0.0), ub(k.n, 1e20), rhs(k.m, 1.0), vals;
    std::vector<char> sense(k.m, 'E');
    std::vector<int> beg, cnt, ind;
    for (int j = 0; j < k.n; ++j) {
      beg.push_back(int(ind.size()));
      for (auto &e : k.acol[j]) {
        ind.push_back(e.first);
        vals.push_back(e.second);
      }
      cnt.push_back(int(k.acol[j].size()));
    }
    EXPECT_EQ(ZLVcopylp(env, lp, k.n, k.m, k.sense, obj.data(), rhs.data(), sense.data(), beg.data(),
                        cnt.data(), ind.data(), vals.data(), lb.data(), ub.data(), nullptr),
              0);
    if (withq && separable) {
      std::vector<double> qd(size_t(k.n));
      // Entry 0 is the diagonal only for data made with diag_only; in a full Q, sorting may put a
      // smaller row first.
      for (int j = 0; j < k.n; ++j) qd[size_t(j)] = k.qcol[size_t(j)][0].second;
      EXPECT_EQ(ZLVcopyqpsep(env, lp, qd.data()), 0);
    } else if (withq) {
      std::vector<int> qb, qc, qi;
      std::vector<double> qv;
      for (int j = 0; j < k.n; ++j) {
        qb.push_back(int(qi.size()));
        for (auto &e : k.qcol[j]) {
          qi.push_back(e.first);
          qv.push_back(e.second);
        }
        qc.push_back(int(k.qcol[j].size()));
      }
      EXPECT_EQ(ZLVcopyquad(env, lp, qb.data(), qc.data(), qi.data(), qv.data()), 0);
    }
  }
  ~Problem() {
    // The problem goes first, since freeing it still takes the environment.
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
};

// The explicit lower triangle of K (pattern of A and Q, values given D).
LowerMatrix lower_kkt(const Kkt &k, const std::vector<double> &d, bool withq) {
  const int N = k.n + k.m;
  std::vector<double> diag(d.begin(), d.end());
  std::vector<std::vector<std::pair<int32_t, double>>> cols(N);
  for (int j = 0; j < k.n; ++j) {
    for (auto &e : k.qcol[j]) {
      // Without Q the entries stay as explicit zeros, so the pattern does not depend on withq.
      // With sense -1 a Q entry of 0.5 enters K as +0.5.
      const double v = withq ? -k.sense * e.second : 0.0;
      if (e.first == j)
        diag[j] += v;
      else if (e.first > j)
        cols[j].push_back({e.first, v});
    }
    // Rows of A follow the n columns, so n + row is always below the diagonal and the entry
    // belongs to the lower triangle.
    for (auto &e : k.acol[j]) cols[j].push_back({k.n + e.first, e.second});
  }
  return from_columns(diag, cols);
}

// Supernode partition of K's pattern: the one the stand-alone analysis
// finds with minimum degree, carried into the factor record.
void partition(const LowerMatrix &lm, TestFactor &f) {
  // This handle is freed on return, so everything needed from its analysis is copied into f.
  Handle h(lm, 1, 0);
  ASSERT_EQ(h.status, 0);
  const IndefSpMat *sp = h.h->solver;
  f.dim = sp->n;
  f.nsuper = sp->nsuper;
  f.where_v.assign(size_t(f.dim), 0);
  // perm gives the matrix index at an elimination position; where is its inverse.
  for (int32_t p = 0; p < f.dim; ++p) f.where_v[size_t(sp->perm[p])] = p;
  f.index_v.resize(size_t(f.nsuper));
  for (int32_t s = 0; s < f.nsuper; ++s) {
    const IndefSupernode *t = sp->sn[s];
    f.cols_v.push_back(t->npiv);
    f.rows_v.push_back(t->nrows);
    // Each index list holds the pivot columns first and then the rows below them, translated from
    // elimination positions to matrix indices.
    for (int32_t k = 0; k < t->npiv; ++k) f.index_v[size_t(s)].push_back(sp->perm[t->cols[k]]);
    for (int32_t k = 0; k < t->nrows - t->npiv; ++k) f.index_v[size_t(s)].push_back(sp->perm[t->rows[k]]);
  }
  // Addresses are taken only once all lists are complete, because push_back may move a list's
  // storage.
  for (auto &v : f.index_v) f.index_p.push_back(v.data());
  f.block_p.assign(size_t(f.nsuper), nullptr);
  f.where = f.where_v.data();
  f.sn_rows = f.rows_v.data();
  f.sn_cols = f.cols_v.data();
  f.sn_index = f.index_p.data();
  f.sn_block = f.block_p.data();
}

// Turns A's column lists into row storage. Visiting the columns in ascending order leaves the
// column indices of each row ascending too.
void fill_work(const Kkt &k, const std::vector<double> &d, TestWork &w) {
  w.d = d;
  w.start.assign(size_t(k.m) + 1, 0);
  std::vector<std::vector<std::pair<int, double>>> rows(size_t(k.m));
  for (int j = 0; j < k.n; ++j)
    for (auto &e : k.acol[j]) rows[size_t(e.first)].push_back({j, e.second});
  for (int i = 0; i < k.m; ++i) {
    for (auto &e : rows[size_t(i)]) {
      w.col.push_back(e.first);
      w.val.push_back(e.second);
    }
    w.start[size_t(i) + 1] = int64_t(w.col.size());
  }
  w.diag = w.d.data();
  w.at_start = w.start.data();
  w.at_col = w.col.data();
  w.at_val = w.val.data();
}

// Column terms spread from 1e-3 to 1e3, so the system is badly scaled; all row terms take the one
// value given.
std::vector<double> barrier_diag(const Kkt &k, uint32_t seed, double rowterm) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> e(-3.0, 3.0);
  std::vector<double> d(size_t(k.n + k.m));
  for (int j = 0; j < k.n; ++j) d[size_t(j)] = std::pow(10.0, e(rng));
  for (int i = 0; i < k.m; ++i) d[size_t(k.n + i)] = rowterm;
  return d;
}

}  // namespace

TEST(IndefGlue, SolvesTheAugmentedSystemOfAProblem) {
  struct Case {
    int n, m, sense;
    bool withq;
    double rowterm;
    bool separable;
  };
  // The first two cases share the seed 60 + 25 = 85 and hence the same A and Q; they differ in
  // objective sense and row term.
  const Case cases[] = {{60, 25, 1, true, 0.0, false},
                        {60, 25, -1, true, -1e-8, false},
                        {50, 30, 1, false, 0.0, false},
                        {50, 30, -1, true, 0.0, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sense);
    SCOPED_TRACE(c.withq);
    SCOPED_TRACE(c.separable);
    const Kkt k = make_kkt(c.n, c.m, uint32_t(c.n + c.m), c.sense, c.separable);
    Problem pr(k, c.withq, c.separable);
    if (c.separable) {
      ASSERT_NE(pr.lp->qpdata, nullptr);
      ASSERT_EQ(pr.lp->qpdata->q->diagonal, 1);
    }
    TestFactor f;
    TestWork w;
    std::vector<double> d = barrier_diag(k, 5, c.rowterm);
    partition(lower_kkt(k, d, true), f);
    fill_work(k, d, w);
    ASSERT_EQ(nbd_augsetup(pr.env, pr.lp, &w, &f, c.withq ? 1 : 0), 0);
    // Setup leaves the record's own block pointers null; the factor is reached through f.solver.
    for (double *b : f.block_p) EXPECT_EQ(b, nullptr);
    // The fixed diagonal part: -sigma*Q(g,g) with Q, else zero.
    for (int32_t p = 0; p < f.dim; ++p) {
      // diag_static is ordered by elimination position, so each entry is traced back to its matrix
      // index before the comparison.
      const int32_t g = f.solver->perm[p];
      double want = 0.0;
      if (c.withq && g < k.n)
        for (auto &e : k.qcol[size_t(g)])
          if (e.first == g) want = -k.sense * e.second;
      EXPECT_EQ(f.solver->diag_static[p], want);
    }
    // The second round changes only the barrier diagonal and factors again without a new setup,
    // which tests that no value of the first round lingers.
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      if (round == 1) {
        d = barrier_diag(k, 9, c.rowterm);
        w.d = d;
        w.diag = w.d.data();
      }
      ASSERT_EQ(nbd_augfactor(pr.env, &w, &f), 0);
      const LowerMatrix lm = lower_kkt(k, d, c.withq);
      std::vector<double> b(size_t(f.dim));
      for (int32_t i = 0; i < f.dim; ++i) b[size_t(i)] = std::cos(1.0 + i);
      // The solve overwrites its argument, so b is kept for the residual.
      std::vector<double> x = b;
      ASSERT_EQ(nbd_augsolve(pr.env, &f, x.data()), 0);
      EXPECT_LE(backward_error(lm, x, b), 1e-10);
      // K = LDL' is a congruence up to the permutation, so by Sylvester's law the pivot signs must
      // match the eigenvalue signs in number.
      const std::vector<double> ev = eigenvalues(dense(lm), lm.n);
      int pos = 0, neg = 0;
      for (double e : ev) (e > 0 ? pos : neg) += 1;
      int32_t fp, fn, fz;
      indefspmat_inertia(pr.env, f.solver, &fp, &fn, &fz);
      EXPECT_EQ(fp, pos);
      EXPECT_EQ(fn, neg);
    }
    // Must come before pr is destroyed at the end of the iteration, as it still needs the
    // environment.
    nbd_augfree(pr.env, &f);
    EXPECT_EQ(f.solver, nullptr);
  }
}

TEST(IndefGlue, ColumnAssemblySkipsRowsNotPresent) {
  const Kkt k = make_kkt(6, 3, 3, 1);
  Problem pr(k, true);
  TestWork w;
  fill_work(k, std::vector<double>(9, 2.0), w);
  // Column 0 into a map holding only itself and row 0 (index 6).
  std::vector<int32_t> pos(9, -1);
  // All other indices stay at -1. The column buffer has just two slots, so an entry that is not
  // skipped would have no place to go.
  pos[0] = 0;
  pos[6] = 1;
  double col[2] = {0, 0};
  nbd_assemble_column(pr.lp, &w, 0, pos.data(), col, 1, 1, detmt_dummy_clock());
  double q00 = 0.0;
  for (auto &e : k.qcol[0])
    if (e.first == 0) q00 = e.second;
  // The diagonal is D minus sense times Q(0,0), here 2 - q00 with sense 1.
  EXPECT_DOUBLE_EQ(col[0], 2.0 - q00);
  // This entry exists in A, since row 0 places its first entry in column 0 % 6 = 0.
  double a60 = 0.0;
  for (auto &e : k.acol[0])
    if (e.first == 0) a60 = e.second;
  EXPECT_EQ(col[1], a60);
}

// An empty record: the test solve of the factorisation has nothing to miss,
// so it is accepted at once without a tolerance raise.
TEST(IndefGlue, EmptyRecordIsAcceptedAtOnce) {
  const Kkt k = make_kkt(0, 0, 1, 1);
  Problem pr(k, false);
  // partition() is not called: dimension and supernode count stay 0 and the views stay null.
  TestFactor f;
  TestWork w;
  fill_work(k, {}, w);
  ASSERT_EQ(nbd_augsetup(pr.env, pr.lp, &w, &f, 0), 0);
  ASSERT_NE(f.solver, nullptr);
  // Read between setup and factorisation, so that a raise of either tolerance would show as a
  // difference.
  const double tol = f.solver->pivot_tol, tol2 = f.solver->pivot_tol2;
  ASSERT_EQ(nbd_augfactor(pr.env, &w, &f), 0);
  EXPECT_EQ(f.solver->pending_raises, 0);
  EXPECT_EQ(f.solver->pivot_tol, tol);
  EXPECT_EQ(f.solver->pivot_tol2, tol2);
  // Gives the solve a valid address although there is no entry to read or write.
  double none = 0.0;
  EXPECT_EQ(nbd_augsolve(pr.env, &f, &none), 0);
  nbd_augfree(pr.env, &f);
  EXPECT_EQ(f.solver, nullptr);
}
