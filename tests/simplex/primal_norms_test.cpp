// Primal steepest-edge norms: the slack basis without solves, exact norms
// through the factor (column by column and row by row, against a dense
// inverse), stored norms, the cap, the reference framework, discarding
// stored norms, and the update after a pivot with each way of passing its
// vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "advance_dense.h"
#include "sxfixture.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/primopt.h"

using namespace sxtest;

namespace {

struct NormLp : Lp {
  // 2 x 2 with rows L L; working columns 0, 1, slacks 2, 3.
  explicit NormLp(const std::vector<double> &dense) : Lp(2, 2, dense, "LL", {4, 4}) {}
  ~NormLp() { poptutil_free_work(env, lp); }
  // Basis of the given columns, every other column at its lower bound.
  void basis(int32_t a, int32_t b) {
    for (int32_t j = 0; j < N(); ++j) stat()[j] = (j == a || j == b) ? 1 : 0;
    solution_head(lp->solution)[0] = a;
    solution_head(lp->solution)[1] = b;
    double u = 0.01;
    ASSERT_EQ(factor_factorize(env, lp, &u, 1, nullptr, 1e-11), 0);
  }
  const double *init(int32_t mode) {
    EXPECT_EQ(primopt_setup_cleanup(env, lp, mode), 0);
    int32_t stopped = -1;
    spsprice_init_norms(env, lp, &stopped, 0);
    EXPECT_EQ(stopped, 0);
    return lp->primal->steepest_pricing->gamma;
  }
};

struct Sink {
  std::string text;
};

void collect(void *h, const char *line) { static_cast<Sink *>(h)->text += line; }

// Collects the results channel of env while it lives.
struct Results {
  ZLVENV *env;
  ZLVCHANNELptr res = nullptr;
  Sink sink;
  explicit Results(ZLVENV *e) : env(e) {
    ZLVCHANNELptr w = nullptr, er = nullptr, lg = nullptr;
    EXPECT_EQ(ZLVgetchannels(env, &res, &w, &er, &lg), 0);
    EXPECT_EQ(ZLVaddfuncdest(env, res, &sink, collect), 0);
  }
  ~Results() { ZLVdelfuncdest(env, res, &sink, collect); }
};

// Small deterministic generator.
struct Lcg {
  uint64_t s;
  uint32_t next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return uint32_t(s >> 33);
  }
};

// m x n matrix with entries from {-3, ..., 3} \ {0} at the given density in
// percent; every column gets at least one entry.
std::vector<double> random_matrix(int m, int n, int density, uint64_t seed) {
  Lcg g{seed};
  std::vector<double> a(size_t(m) * size_t(n), 0.0);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < m; ++i)
      if (int(g.next() % 100) < density) {
        const int v = int(g.next() % 6) - 3;  // -3 .. 2, 0 taken as 3
        a[size_t(i) * n + j] = v == 0 ? 3.0 : double(v);
      }
    a[size_t(g.next() % uint32_t(m)) * n + j] = 2.0 + double(g.next() % 3);
  }
  return a;
}

// Smallest pivot magnitude of the Gaussian elimination of the columns.
double smallest_pivot(densetest::Mat b) {
  const size_t m = b.size();
  double least = 1e300;
  for (size_t c = 0; c < m; ++c) {
    size_t p = c;
    for (size_t r = c + 1; r < m; ++r)
      if (std::fabs(b[r][c]) > std::fabs(b[p][c])) p = r;
    std::swap(b[p], b[c]);
    least = std::min(least, std::fabs(b[c][c]));
    if (b[c][c] == 0.0) return 0.0;
    for (size_t r = c + 1; r < m; ++r) {
      const double f = b[r][c] / b[c][c];
      for (size_t k = c; k < m; ++k) b[r][k] -= f * b[c][k];
    }
  }
  return least;
}

// Basis matrix of the head (column i = working column head[i]).
densetest::Mat basis_matrix(const Lp &t, const std::vector<int32_t> &head) {
  densetest::Mat b(size_t(t.m), std::vector<double>(size_t(t.m), 0.0));
  for (int i = 0; i < t.m; ++i) {
    const std::vector<double> a = t.column(head[size_t(i)]);
    for (int r = 0; r < t.m; ++r) b[size_t(r)][size_t(i)] = a[size_t(r)];
  }
  return b;
}

// min(1e8, 1 + |B^-1 a_j|^2) from a dense inverse.
double reference_norm(const Lp &t, const densetest::Mat &inv, int32_t j) {
  const std::vector<double> a = t.column(j);
  double s = 1.0;
  for (int i = 0; i < t.m; ++i) {
    double x = 0.0;
    for (int r = 0; r < t.m; ++r) x += inv[size_t(i)][size_t(r)] * a[size_t(r)];
    s += x * x;
  }
  return std::min(1e8, s);
}

// Installs the head as the basis (every other column at its lower bound)
// and factors it.
void install(Lp &t, const std::vector<int32_t> &head) {
  for (int32_t j = 0; j < t.N(); ++j) t.stat()[j] = 0;
  for (int i = 0; i < t.m; ++i) {
    t.stat()[head[size_t(i)]] = 1;
    solution_head(t.lp->solution)[i] = head[size_t(i)];
  }
  double u = 0.01;
  ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
}

// A random nonsingular head of m working columns with at least `structural`
// of them structural (more when the draw gives them).
std::vector<int32_t> random_head(const Lp &t, int structural, Lcg &g) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    std::vector<int32_t> pick;
    std::vector<char> used(size_t(t.N()), 0);
    while (int(pick.size()) < t.m) {
      const bool take_structural = int(pick.size()) < structural;
      const int32_t j = take_structural ? int32_t(g.next() % uint32_t(t.S())) : int32_t(g.next() % uint32_t(t.N()));
      if (used[size_t(j)]) continue;
      used[size_t(j)] = 1;
      pick.push_back(j);
    }
    if (smallest_pivot(basis_matrix(t, pick)) > 1e-3) return pick;
  }
  ADD_FAILURE() << "no nonsingular basis drawn";
  return {};
}

}  // namespace

// Exact norms of every nonbasic column against a dense inverse, by the
// row-wise method (columns outnumber twice the rows) and the column-wise
// one, over random sparse matrices and bases; an excluded column gets 1,
// and the framework mode gives 1 to every nonbasic column.
TEST(PrimalNorms, ExactNormsMatchADenseInverse) {
  struct Case {
    int m, n, density, structural;
    uint64_t seed;
    bool rowwise;
    int32_t excluded;  // structural column marked out of pricing, or -1
  };
  const Case cases[] = {
      {3, 8, 40, 3, 1, true, -1},    // all-structural basis
      {4, 12, 30, 2, 2, true, 5},    // mixed basis, one excluded column
      {6, 20, 15, 4, 3, true, -1},   // sparse: many singleton rows
      {5, 16, 60, 5, 4, true, 0},    // dense: few singleton rows
      {8, 30, 10, 8, 5, true, -1},   // very sparse, all structural
      {4, 3, 50, 2, 6, false, -1},   // 2m >= N: column by column
      {6, 6, 30, 4, 7, false, 2},
  };
  for (const Case &c : cases) {
    for (int32_t mode : {2, 3}) {
      SCOPED_TRACE("seed " + std::to_string(c.seed) + " mode " + std::to_string(mode));
      std::vector<double> rhs(size_t(c.m), 4.0);
      std::string sense(size_t(c.m), 'L');
      Lp t(c.m, c.n, random_matrix(c.m, c.n, c.density, c.seed), sense.c_str(), rhs);
      ASSERT_EQ(2 * t.m < t.N(), c.rowwise);
      Lcg g{c.seed * 77 + 1};
      const std::vector<int32_t> head = random_head(t, c.structural, g);
      ASSERT_EQ(int(head.size()), c.m);
      install(t, head);
      if (c.excluded >= 0) t.lp->simplex->icol[c.excluded] = kPriceMarkExcluded;
      ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, mode), 0);
      zlvparams_set_int(t.env, ZLV_PARAM_SIMDISPLAY, 1);
      std::string said;
      int32_t stopped = -1;
      {
        Results out(t.env);
        spsprice_init_norms(t.env, t.lp, &stopped, 0);
        said = out.sink.text;
      }
      EXPECT_EQ(stopped, 0);
      const double *gam = t.lp->primal->steepest_pricing->gamma;
      if (mode == 3) {
        EXPECT_EQ(said, "");
        for (int32_t j = 0; j < t.N(); ++j) EXPECT_EQ(gam[j], t.stat()[j] == 1 ? 0.0 : 1.0) << j;
      } else {
        EXPECT_EQ(said, c.rowwise ? "Initializing primal norms rowwise . . .\n"
                                  : "Initializing primal norms . . .\n");
        const densetest::Mat inv = densetest::inverse(basis_matrix(t, head));
        for (int32_t j = 0; j < t.N(); ++j) {
          if (t.stat()[j] == 1) continue;
          if (j == c.excluded) {
            EXPECT_EQ(gam[j], 1.0) << j;
            continue;
          }
          const double want = reference_norm(t, inv, j);
          EXPECT_NEAR(gam[j], want, 1e-9 * want) << j;
        }
      }
      poptutil_free_work(t.env, t.lp);
    }
  }
}

// A termination request stops either method after its first solve: the
// out argument becomes 1 and the columns not reached keep norm 1.
TEST(PrimalNorms, TerminationStopsTheSolves) {
  struct Case {
    int m, n;
    uint64_t seed;
  };
  for (const Case &c : {Case{4, 12, 11}, Case{4, 3, 12}}) {
    SCOPED_TRACE(c.seed);
    std::vector<double> rhs(size_t(c.m), 4.0);
    std::string sense(size_t(c.m), 'L');
    Lp t(c.m, c.n, random_matrix(c.m, c.n, 100, c.seed), sense.c_str(), rhs);
    Lcg g{c.seed};
    const std::vector<int32_t> head = random_head(t, std::min(c.m, c.n), g);
    ASSERT_EQ(int(head.size()), c.m);
    install(t, head);
    ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, 2), 0);
    volatile int stop = 1;
    ASSERT_EQ(ZLVsetterminate(t.env, &stop), 0);
    int32_t stopped = 0;
    spsprice_init_norms(t.env, t.lp, &stopped, 0);
    EXPECT_EQ(stopped, 1);
    const double *gam = t.lp->primal->steepest_pricing->gamma;
    const densetest::Mat inv = densetest::inverse(basis_matrix(t, head));
    int32_t left = 0;
    for (int32_t j = 0; j < t.N(); ++j)
      if (t.stat()[j] != 1 && gam[j] == 1.0 && reference_norm(t, inv, j) > 1.0) ++left;
    EXPECT_GT(left, 0);
    ASSERT_EQ(ZLVsetterminate(t.env, nullptr), 0);
    poptutil_free_work(t.env, t.lp);
  }
}

// Stored norms for fewer model columns than the problem has: the stored
// ones are taken, the rest computed exactly and counted; the count is
// printed only with the display on; with the reuse flag 0 they are ignored.
TEST(PrimalNorms, StoredNormsAreReusedAndTheRestComputed) {
  for (int32_t display : {0, 1}) {
    Lp t(2, 3, {1, 2, 1, 3, 1, 0}, "LL", {4, 4});
    const int cstat[3] = {0, 0, 0}, rstat[2] = {1, 1};
    const double cnorm[1] = {7.0}, rnorm[2] = {5.0, 6.0};
    ASSERT_EQ(ZLVcopybase(t.env, t.lp, cstat, rstat), 0);
    ASSERT_EQ(ZLVcopypnorms(t.env, t.lp, cnorm, rnorm, 1), 0);
    // Basis: column 0 at position 0, slack of row 1 at position 1.
    const std::vector<int32_t> head = {0, 4};
    install(t, head);
    ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, 2), 0);
    zlvparams_set_int(t.env, ZLV_PARAM_SIMDISPLAY, display);
    const double *gam = t.lp->primal->steepest_pricing->gamma;
    const densetest::Mat inv = densetest::inverse(basis_matrix(t, head));
    {
      Results out(t.env);
      spsprice_init_norms(t.env, t.lp, nullptr, 1);
      EXPECT_EQ(out.sink.text, display != 0 ? "Reinitializing primal norms . . .\nComputed 2 new norms.\n" : "");
    }
    EXPECT_EQ(gam[0], 7.0);
    EXPECT_NEAR(gam[1], reference_norm(t, inv, 1), 1e-12);
    EXPECT_NEAR(gam[2], reference_norm(t, inv, 2), 1e-12);
    EXPECT_EQ(gam[3], 5.0);
    EXPECT_EQ(gam[4], 6.0);
    // Reuse flag 0: exact norms for the current basis instead.
    spsprice_init_norms(t.env, t.lp, nullptr, 0);
    for (int32_t j : {1, 2, 3}) EXPECT_NEAR(gam[j], reference_norm(t, inv, j), 1e-12) << j;
    poptutil_free_work(t.env, t.lp);
  }
}

TEST(PrimalNorms, SlackBasisNeedsNoSolve) {
  NormLp t({3, 1, 4, 0});
  t.basis(2, 3);
  const double *g = t.init(2);
  EXPECT_EQ(g[0], 26.0);  // entries 3 and 4
  EXPECT_EQ(g[1], 2.0);
  EXPECT_EQ(g[2], 1.0);   // basic slacks
  EXPECT_EQ(g[3], 1.0);
}

TEST(PrimalNorms, ExactNormsThroughTheFactor) {
  // B = [a0, e1] = [[3, 0], [4, 1]]: B^-1 a1 = B^-1 e0 = (1/3, -4/3).
  NormLp t({3, 1, 4, 0});
  t.basis(0, 3);
  const double *g = t.init(2);
  EXPECT_EQ(g[0], 1.0);
  EXPECT_EQ(g[3], 1.0);
  EXPECT_NEAR(g[1], 1.0 + 17.0 / 9.0, 1e-12);
  EXPECT_NEAR(g[2], 1.0 + 17.0 / 9.0, 1e-12);
}

TEST(PrimalNorms, NearlySingularBasisIsCapped) {
  NormLp t({1, 1, 1, 1 + 1e-5});
  t.basis(0, 1);
  const double *g = t.init(2);
  EXPECT_EQ(g[2], 1e8);
  EXPECT_EQ(g[3], 1e8);
}

TEST(PrimalNorms, ReferenceFrameworkFollowsTheCurrentBasis) {
  NormLp t({3, 1, 4, 0});
  t.basis(2, 3);
  ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, 3), 0);
  PrimalEdgePricing *rec = t.lp->primal->steepest_pricing;
  ASSERT_NE(rec->ref, nullptr);
  t.basis(0, 3);
  spsprice_init_norms(t.env, t.lp, nullptr, 1);
  const int32_t flags[4] = {0, 1, 1, 0};
  const double norms[4] = {0.0, 1.0, 1.0, 0.0};
  for (int32_t j = 0; j < 4; ++j) {
    EXPECT_EQ(rec->ref[j], flags[j]) << j;
    EXPECT_EQ(rec->gamma[j], norms[j]) << j;
  }
  EXPECT_EQ(rec->ref[4], 0);
  EXPECT_EQ(rec->ref[5], 0);
}

TEST(PrimalNorms, KillWithoutStoredNorms) {
  NormLp t({3, 1, 4, 0});
  EXPECT_EQ(price_killpnorms(t.env, t.lp), 0);
  EXPECT_EQ(price_killpnorms(t.env, nullptr), 1009);
}

// The exports drop the norms stored with a basis, primal and dual alike,
// and refuse handles that are no problem.
TEST(PrimalNorms, KillExportsDropTheStoredNorms) {
  Lp t(2, 2, {1, 1, 1, -1}, "LL", {4, 4});
  const int cstat[2] = {0, 0}, rstat[2] = {1, 1};
  const double cnorm[2] = {2.0, 3.0}, rnorm[2] = {1.0, 1.0};
  const int head[2] = {-1, -2};
  ASSERT_EQ(ZLVcopybase(t.env, t.lp, cstat, rstat), 0);
  ASSERT_EQ(ZLVcopypnorms(t.env, t.lp, cnorm, rnorm, 2), 0);
  ASSERT_EQ(ZLVcopydnorms(t.env, t.lp, rnorm, head, 2), 0);
  double c[2], r[2], dn[2];
  int len = 0, h[2];
  ASSERT_EQ(ZLVgetpnorms(t.env, t.lp, c, r, &len), 0);
  EXPECT_EQ(c[1], 3.0);
  EXPECT_EQ(ZLVkillpnorms(t.lp), 0);
  EXPECT_NE(ZLVgetpnorms(t.env, t.lp, c, r, &len), 0);
  ASSERT_EQ(ZLVgetdnorms(t.env, t.lp, dn, h, &len), 0);
  EXPECT_EQ(ZLVkilldnorms(t.lp), 0);
  EXPECT_NE(ZLVgetdnorms(t.env, t.lp, dn, h, &len), 0);
  // Nothing stored any more: still success.
  EXPECT_EQ(ZLVkillpnorms(t.lp), 0);
  EXPECT_EQ(ZLVSkillpnorms(t.lp), 0);
  EXPECT_EQ(ZLVLkilldnorms(t.lp), 0);
  EXPECT_EQ(ZLVkillpnorms(nullptr), 1002);
  EXPECT_EQ(ZLVkilldnorms(nullptr), 1002);
  int junk[4] = {0, 0, 0, 0};
  EXPECT_EQ(ZLVkillpnorms(reinterpret_cast<ZLVLPptr>(junk)), 1002);
}

TEST(PrimalNorms, UpdateAfterAPivotMatchesTheNewBasis) {
  // 2 x 3, columns (1, 3), (2, 1), (1, 0); slacks 3, 4. Column 0 enters
  // at position 1 where slack 4 leaves.
  Lp t(2, 3, {1, 2, 1, 3, 1, 0}, "LL", {4, 4});
  for (int32_t j = 0; j < t.N(); ++j) t.stat()[j] = j >= 3 ? 1 : 0;
  solution_head(t.lp->solution)[0] = 3;
  solution_head(t.lp->solution)[1] = 4;
  double u = 0.01;
  ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
  ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, 2), 0);
  spsprice_init_norms(t.env, t.lp, nullptr, 0);
  PrimalEdgePricing *rec = t.lp->primal->steepest_pricing;
  DVec alpha(t.env, 2);
  sparse_dvec_set(&alpha.v, 0, 1.0);
  sparse_dvec_set(&alpha.v, 1, 3.0);
  psprice_update_weights(rec, t.lp, 1, 4, 0, &alpha.v, nullptr, nullptr, detmt_dummy_clock());
  const std::vector<double> updated(rec->gamma, rec->gamma + t.N());
  // Exact norms of the new basis.
  t.stat()[0] = 1;
  t.stat()[4] = 0;
  solution_head(t.lp->solution)[1] = 0;
  // The statuses changed behind the row-wise copy's back.
  price_rowcopy_invalidate(t.env, t.lp);
  ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
  spsprice_init_norms(t.env, t.lp, nullptr, 0);
  for (int32_t j : {1, 2, 4}) EXPECT_NEAR(updated[size_t(j)], rec->gamma[j], 1e-12) << j;
  EXPECT_NEAR(updated[4], 11.0 / 9.0, 1e-12);
  poptutil_free_work(t.env, t.lp);
}

TEST(PrimalNorms, UpdateSlotsGiveTheSameWeights) {
  // The pivot of the test above, with the vectors formed by the update
  // itself, with the caller's pivot row, and with the caller's row of the
  // inverse (w already in the record from the first run).
  Lp t(2, 3, {1, 2, 1, 3, 1, 0}, "LL", {4, 4});
  for (int32_t j = 0; j < t.N(); ++j) t.stat()[j] = j >= 3 ? 1 : 0;
  solution_head(t.lp->solution)[0] = 3;
  solution_head(t.lp->solution)[1] = 4;
  double u = 0.01;
  ASSERT_EQ(factor_factorize(t.env, t.lp, &u, 1, nullptr, 1e-11), 0);
  ASSERT_EQ(primopt_setup_cleanup(t.env, t.lp, 2), 0);
  spsprice_init_norms(t.env, t.lp, nullptr, 0);
  PrimalEdgePricing *rec = t.lp->primal->steepest_pricing;
  const std::vector<double> start(rec->gamma, rec->gamma + t.N());
  DVec alpha(t.env, 2);
  sparse_dvec_set(&alpha.v, 0, 1.0);
  sparse_dvec_set(&alpha.v, 1, 3.0);
  SparseVec *rho = nullptr;
  DenseIndexedVec *row = nullptr;
  psprice_update_weights(rec, t.lp, 1, 4, 0, &alpha.v, &rho, &row, detmt_dummy_clock());
  ASSERT_EQ(rho, &rec->rho);  // the record's vectors are handed back
  ASSERT_EQ(row, &rec->row);
  const std::vector<double> want(rec->gamma, rec->gamma + t.N());
  // The caller's copies of both vectors.
  DVec mine(t.env, t.N());
  for (int32_t k = 0; k < row->nnz; ++k) sparse_dvec_set(&mine.v, row->indices[k], row->values[row->indices[k]]);
  std::vector<int32_t> ri(rho->indices, rho->indices + rho->count);
  std::vector<double> rv(rho->values, rho->values + rho->count);
  SparseVec rho_copy{rho->count, ri.data(), rv.data()};
  struct Case {
    const char *what;
    bool give_row, give_rho;
  } cases[] = {{"pivot row given", true, false}, {"row of the inverse given", false, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::copy(start.begin(), start.end(), rec->gamma);
    SparseVec *rs = c.give_rho ? &rho_copy : nullptr;
    DenseIndexedVec *ps = c.give_row ? &mine.v : nullptr;
    psprice_update_weights(rec, t.lp, 1, 4, 0, &alpha.v, &rs, &ps, detmt_dummy_clock());
    for (int32_t j = 0; j < t.N(); ++j) EXPECT_NEAR(rec->gamma[j], want[size_t(j)], 1e-12) << j;
    if (c.give_row) {
      EXPECT_EQ(rs, nullptr);  // no row of the inverse needed
    } else {
      EXPECT_EQ(ps, &rec->row);
    }
  }
  // A pivot below 1e-10 counts as 1e-10: the weights keep their floors.
  std::copy(start.begin(), start.end(), rec->gamma);
  DVec tiny(t.env, 2);
  sparse_dvec_set(&tiny.v, 0, 1.0);
  sparse_dvec_set(&tiny.v, 1, 1e-12);
  psprice_update_weights(rec, t.lp, 1, 4, 0, &tiny.v, nullptr, nullptr, detmt_dummy_clock());
  EXPECT_DOUBLE_EQ(rec->gamma[4], 2.0 / (1e-10 * 1e-10));
  for (int32_t j : {1, 2}) EXPECT_GE(rec->gamma[j], 1.0) << j;
  poptutil_free_work(t.env, t.lp);
}
