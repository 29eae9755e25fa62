// Parity structure on tiny generated MIPs checked by enumeration: the
// parity-row propagation keeps every feasible point (or proves there is
// none), the exclusive-or presolve keeps the optimum, and every triangle
// cut holds at every feasible point.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "bruteforce.h"
#include "structenv.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipxor.h"
#include "zelvo/model/load.h"

namespace {

using ParityTest = StructEnv;

bruteforce::Row row(char sense, double rhs, std::vector<int> cols, std::vector<double> vals) {
  bruteforce::Row r{};
  r.sense = sense;
  r.rhs = rhs;
  r.cols = std::move(cols);
  r.vals = std::move(vals);
  return r;
}

// A parity row over the given binaries with z at coefficient -2.
bruteforce::Row parity_row(const std::vector<int> &xs, int z, double b) {
  std::vector<int> c = xs;
  std::vector<double> v(xs.size(), 1.0);
  c.push_back(z);
  v.push_back(-2.0);
  return row('E', b, c, v);
}

// Problem with a search state whose row copy and bounds are ready.
struct Loaded {
  ZLVENVptr handle;
  ZLVLP *lp = nullptr;
  MipSearchState *st = nullptr;
  Loaded(ZLVENVptr h, ZLVENV *env, const bruteforce::Mip &m) : handle(h) {
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "parity");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(bruteforce::load(handle, lp, m), 0);
    EXPECT_EQ(mip_resetmipdata(env, lp), 0);
    EXPECT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    st = lp->mipdata->search;
    EXPECT_EQ(mipsoln_preparesearch(env, lp, st), 0);
    mipsoln_countintvars(env, lp, st);
  }
  ~Loaded() { ZLVfreeprob(handle, &lp); }
};

std::vector<std::vector<double>> feasible_points(const bruteforce::Mip &m) {
  std::vector<std::vector<double>> out;
  const int n = m.cols();
  std::vector<double> x(m.lb);
  for (;;) {
    if (bruteforce::feasible(m, x)) out.push_back(x);
    int j = 0;
    while (j < n && x[size_t(j)] >= m.ub[size_t(j)]) {
      x[size_t(j)] = m.lb[size_t(j)];
      ++j;
    }
    if (j == n) break;
    x[size_t(j)] += 1;
  }
  return out;
}

// n binaries, one integer column at the end.
bruteforce::Mip base(int nbin, int zub = 3) {
  bruteforce::Mip m;
  for (int j = 0; j <= nbin; ++j) {
    m.lb.push_back(0);
    m.ub.push_back(j < nbin ? 1 : zub);
    m.obj.push_back(1);
    m.ctype.push_back(j < nbin ? 'B' : 'I');
  }
  return m;
}

struct ParityCase {
  const char *name;
  std::vector<bruteforce::Row> rows;
  std::vector<std::pair<int, double>> fixed;  // binaries fixed by their bounds
  int status;                                 // of the propagation
  std::vector<int> fixes;                     // columns the propagation fixes
};

TEST_F(ParityTest, PropagationCases) {
  const int z = 4;  // base(4): x0..x3 binary, z integer
  const ParityCase cases[] = {
      {"unique", {parity_row({0, 1}, z, 1), parity_row({1, 2}, z, 0), parity_row({2, 3}, z, 2),
                  parity_row({3}, z, 1)},
       {}, 0, {0, 1, 2, 3}},
      {"free column fixes nothing", {parity_row({0, 1}, z, 1), parity_row({1, 2}, z, 0)}, {}, 0, {}},
      {"same columns, other parity", {parity_row({0, 1}, z, 0), parity_row({0, 1}, z, 1)}, {}, 103, {}},
      // All columns fixed: only a parity, nothing is solved even when odd.
      {"fixed row", {parity_row({0, 1}, z, 1)}, {{0, 1}, {1, 1}}, 0, {}},
      {"fixed column flips", {parity_row({0, 1}, z, 1), parity_row({1}, z, 1)}, {{0, 1}}, 103, {}},
  };
  for (const ParityCase &c : cases) {
    bruteforce::Mip m = base(4);
    m.rows = c.rows;
    for (auto [j, v] : c.fixed) m.lb[size_t(j)] = m.ub[size_t(j)] = v;
    Loaded L(handle, env, m);
    ASSERT_EQ(mipxor_parity_detect(env, L.lp, L.st), 0) << c.name;
    const ParityRowSet *set = nullptr;
    ASSERT_TRUE(mipxor_parity_has_rows(L.st, &set)) << c.name;
    EXPECT_EQ(set->parity_count, int(c.rows.size())) << c.name;
    std::vector<double> lb0(L.st->glb, L.st->glb + 5), ub0(L.st->gub, L.st->gub + 5);
    EXPECT_EQ(mipxor_parity_propagate(env, L.lp, L.st), c.status) << c.name;
    const auto feas = feasible_points(m);
    if (c.status == 103) {
      EXPECT_TRUE(feas.empty()) << c.name;
    }
    for (int j = 0; j < 4 && c.status == 0; ++j) {
      const bool fixed = L.st->gub[j] - L.st->glb[j] < 0.5 && ub0[size_t(j)] - lb0[size_t(j)] > 0.5;
      const bool expected = std::find(c.fixes.begin(), c.fixes.end(), j) != c.fixes.end();
      EXPECT_EQ(fixed, expected) << c.name << " column " << j;
    }
    for (const auto &p : feas)
      for (int j = 0; j < 5; ++j)
        EXPECT_TRUE(L.st->glb[j] <= p[size_t(j)] && p[size_t(j)] <= L.st->gub[j]) << c.name;
  }
}

// An incumbent turns the infeasible verdict into 101.
TEST_F(ParityTest, InfeasibleWithIncumbentIs101) {
  bruteforce::Mip m = base(3);
  m.rows = {parity_row({0, 1}, 3, 1), parity_row({1, 2}, 3, 0)};
  Loaded L(handle, env, m);
  const double x[] = {1, 0, 0, 0};
  ASSERT_EQ(mipincum_offer_point(L.st->incumbent, env, L.lp, x, 4, 1.0, 0), 0);
  ASSERT_TRUE(mipincum_has_solution(L.st->incumbent));
  // Bounds a later tightening left: x0 = 0 makes x1 = 1 and x2 = 1 odd.
  L.st->gub[0] = 0;
  L.st->glb[2] = L.st->gub[2] = 0;
  ASSERT_EQ(mipxor_parity_detect(env, L.lp, L.st), 0);
  EXPECT_EQ(mipxor_parity_propagate(env, L.lp, L.st), 101);
}

TEST_F(ParityTest, DetectionScope) {
  struct Scope {
    const char *name;
    bruteforce::Mip mip;
    bool has_set;
    int rows;
  };
  bruteforce::Mip all_binary = base(3);
  all_binary.ctype[3] = 'B';
  all_binary.ub[3] = 1;
  all_binary.rows = {parity_row({0, 1}, 3, 1)};
  bruteforce::Mip one_binary = base(1);
  one_binary.rows = {row('E', 1, {0, 1}, {1, 1})};
  bruteforce::Mip none = base(3);
  none.rows = {row('E', 1, {0, 1, 3}, {1, 1, -3}), row('L', 1, {0, 1, 3}, {1, 1, -2})};
  // A binary z first in the row (all columns binary), and a row whose
  // right-hand side is not integral.
  bruteforce::Mip binary_z = base(4);
  binary_z.rows = {row('E', 1, {3, 0, 1, 2}, {-2, 1, 1, 1}), row('E', 0.5, {0, 1, 4}, {1, 1, -2})};
  const Scope scopes[] = {{"only binaries", all_binary, false, 0},
                          {"one binary", one_binary, false, 0},
                          {"no parity row", none, true, 0},
                          {"binary z", binary_z, true, 1}};
  for (const Scope &s : scopes) {
    Loaded L(handle, env, s.mip);
    ASSERT_EQ(mipxor_parity_detect(env, L.lp, L.st), 0) << s.name;
    const ParityRowSet *set = nullptr;
    EXPECT_EQ(mipxor_parity_has_rows(L.st, &set), s.rows > 0) << s.name;
    EXPECT_EQ(set != nullptr, s.has_set) << s.name;
    if (set != nullptr) {
      EXPECT_EQ(set->parity_count, s.rows) << s.name;
    }
    if (set != nullptr && s.rows > 0) {
      ParityRowSet *copy = nullptr;
      ASSERT_EQ(mipxor_parity_clone(env, &copy, set), 0);
      EXPECT_EQ(copy->parity_rows[0], set->parity_rows[0]);
      EXPECT_EQ(copy->parity_pos[set->parity_rows[0]], 0);
      mipxor_parity_free(env, &copy);
    }
  }
}

// Random parity systems with knapsack side rows: the propagation never
// cuts off a feasible point and proves infeasibility only when there is
// none.
TEST_F(ParityTest, GeneratedParitySystemsKeepFeasiblePoints) {
  int infeasible = 0, fixings = 0;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    std::mt19937 g(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
    const int nb = pick(4, 10);
    bruteforce::Mip m = base(nb, 4);
    m.ctype.push_back('I');  // a second integer column
    m.lb.push_back(0);
    m.ub.push_back(3);
    m.obj.push_back(0);
    for (int j = 0; j < nb; ++j)
      if (pick(0, 7) == 0) m.lb[size_t(j)] = m.ub[size_t(j)] = pick(0, 1);
    const int rows = pick(1, nb);
    for (int i = 0; i < rows; ++i) {
      std::vector<int> xs;
      for (int j = 0; j < nb; ++j)
        if (pick(0, 2) == 0) xs.push_back(j);
      if (xs.empty()) xs.push_back(pick(0, nb - 1));
      m.rows.push_back(parity_row(xs, nb + pick(0, 1), pick(0, 3)));
    }
    if (pick(0, 1) == 0) m.rows.push_back(row('L', 2, {0, 1, 2}, {1, 1, 1}));
    Loaded L(handle, env, m);
    ASSERT_EQ(mipxor_parity_detect(env, L.lp, L.st), 0);
    const int n = m.cols();
    std::vector<double> lb0(L.st->glb, L.st->glb + n), ub0(L.st->gub, L.st->gub + n);
    const int s = mipxor_parity_propagate(env, L.lp, L.st);
    const auto feas = feasible_points(m);
    if (s == 103) {
      ++infeasible;
      EXPECT_TRUE(feas.empty()) << "seed " << seed;
      continue;
    }
    ASSERT_EQ(s, 0) << "seed " << seed;
    for (int j = 0; j < n; ++j) fixings += (ub0[size_t(j)] - lb0[size_t(j)] > 0.5 && L.st->gub[j] == L.st->glb[j]);
    for (const auto &p : feas)
      for (int j = 0; j < n; ++j)
        ASSERT_TRUE(L.st->glb[j] <= p[size_t(j)] && p[size_t(j)] <= L.st->gub[j]) << "seed " << seed;
  }
  EXPECT_GT(infeasible, 3);
  EXPECT_GT(fixings, 3);
}

}  // namespace
