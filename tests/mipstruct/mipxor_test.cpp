// Parity structure on tiny generated MIPs checked by enumeration: the
// parity-row propagation keeps every feasible point (or proves there is
// none), the exclusive-or presolve keeps the optimum, and every triangle
// cut holds at every feasible point.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "bruteforce.h"
#include "mippass_fixture.h"
#include "structenv.h"
#include "support/failalloc.h"
#include "support/newfault.h"
#include "zelvo/mip/mipcutlist.h"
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

// ---- Exclusive-or triples ---------------------------------------------------------

namespace {

// Rows of z >= |x - y| (even) or z >= |1 - x - y| (odd), written in the
// senses models use.
void add_xor(bruteforce::Mip &m, int z, int x, int y, bool odd) {
  if (!odd) {
    m.rows.push_back(row('G', 0, {z, x, y}, {1, -1, 1}));
    m.rows.push_back(row('L', 0, {x, y, z}, {-1, 1, -1}));
  } else {
    m.rows.push_back(row('G', 1, {z, x, y}, {1, 1, 1}));
    m.rows.push_back(row('L', 1, {x, z, y}, {1, -1, 1}));
  }
}

// nx inputs (cost 0) then nz outputs with the given costs.
bruteforce::Mip xor_base(int nx, const std::vector<double> &zcost) {
  bruteforce::Mip m;
  for (int j = 0; j < nx + int(zcost.size()); ++j) {
    m.lb.push_back(0);
    m.ub.push_back(1);
    m.obj.push_back(j < nx ? 0 : zcost[size_t(j - nx)]);
    m.ctype.push_back('B');
  }
  return m;
}

// A reduced optimum in the original columns, substitutions applied from
// the newest record back.
std::vector<double> expand_all(const PresolveState *ps, const std::vector<int> &cols, const std::vector<double> &x,
                               int ncols) {
  std::vector<double> full(size_t(ps->ncols));
  for (int32_t j = 0; j < ps->ncols; ++j) full[size_t(j)] = mippass::PassFixture::fixed_value(ps, j);
  for (size_t t = 0; t < cols.size(); ++t) full[size_t(cols[t])] = x[t];
  for (const AuxReductionRecord *r = ps->aux_reduction_top; r != nullptr; r = r->next) {
    if (r->count < 0) continue;
    double v = r->value;
    for (int32_t k = 0; k < r->count; ++k) v += r->values[k] * full[size_t(r->indices[k])];
    full[size_t(r->column)] = v;
  }
  full.resize(size_t(ncols));
  return full;
}

class XorPresolveTest : public mippass::PassFixture {
 protected:
  // Runs the reduction; checks the optimum and a feasible expansion, and
  // returns the number of columns it took out.
  int reduce_and_check(const bruteforce::Mip &m, const std::string &what) {
    PresolveState *ps = build(m);
    if (ps == nullptr) return -1;
    if (ps->col_lock == nullptr)
      ps->col_lock = static_cast<int32_t *>(zlvsys_calloc(env->allocator, size_t(ps->col_capacity), sizeof(int32_t)));
    const int32_t removed0 = ps->cols_removed;
    int live0 = 0;
    for (int32_t j = 0; j < ps->ncols; ++j) live0 += ps->col_count0[j] >= 0 ? 1 : 0;
    EXPECT_EQ(mipxor_presolve(env, lp), 0) << what;
    (void)removed0;
    const bruteforce::Result before = bruteforce::solve(m);
    std::vector<int> cols;
    const bruteforce::Mip r = mippass::PassFixture::reduced(ps, m.objsen, &cols);
    const bruteforce::Result after = bruteforce::solve(r);
    EXPECT_EQ(after.feasible, before.feasible) << what;
    if (before.feasible && after.feasible) {
      EXPECT_NEAR(after.objective, before.objective, 1e-7) << what;
      const std::vector<double> x = expand_all(ps, cols, after.x, m.cols());
      EXPECT_TRUE(bruteforce::feasible(m, x)) << what;
      EXPECT_NEAR(bruteforce::objective(m, x), before.objective, 1e-7) << what;
    }
    return live0 - int(cols.size());
  }
};

TEST_F(XorPresolveTest, ReductionCases) {
  struct Case {
    const char *name;
    bruteforce::Mip mip;
    int removed;  // columns taken out
  };
  std::vector<Case> cases;
  {  // x in one even triple: x follows y, z is 0.
    bruteforce::Mip m = xor_base(3, {3});
    add_xor(m, 3, 0, 1, false);
    m.rows.push_back(row('G', 1, {1, 2}, {1, 1}));
    m.obj[2] = 2;
    cases.push_back({"single even", m, 2});
  }
  {
    bruteforce::Mip m = xor_base(3, {3});
    add_xor(m, 3, 0, 1, true);
    m.rows.push_back(row('G', 1, {1, 2}, {1, 1}));
    m.obj[2] = 2;
    cases.push_back({"single odd", m, 2});
  }
  {  // Two even triples on the same pair: outputs merge, then x goes.
    bruteforce::Mip m = xor_base(2, {2, 3});
    add_xor(m, 2, 0, 1, false);
    add_xor(m, 3, 0, 1, false);
    m.rows.push_back(row('G', 1, {1}, {1}));
    cases.push_back({"same pair merges", m, 3});
  }
  {  // Even and odd on the same pair: the cheaper output is 1.
    bruteforce::Mip m = xor_base(2, {2, 5});
    add_xor(m, 2, 0, 1, false);
    add_xor(m, 3, 0, 1, true);
    cases.push_back({"mixed same pair", m, 3});
    bruteforce::Mip w = xor_base(2, {5, 2});
    add_xor(w, 2, 0, 1, false);
    add_xor(w, 3, 0, 1, true);
    cases.push_back({"mixed same pair, other side", w, 3});
  }
  {  // Same parity, different partners: the costlier output is fixed at 0.
    bruteforce::Mip m = xor_base(3, {2, 5});
    add_xor(m, 3, 0, 1, false);
    add_xor(m, 4, 0, 2, false);
    m.rows.push_back(row('E', 1, {1, 2}, {1, 1}));
    cases.push_back({"different partners", m, 1});
    bruteforce::Mip w = xor_base(3, {2, 5});
    add_xor(w, 3, 0, 1, false);
    add_xor(w, 4, 0, 2, true);
    w.rows.push_back(row('L', 1, {1, 2}, {1, 1}));
    cases.push_back({"mixed different partners", w, 1});
  }
  {  // Near-miss data is not taken: 0.9999, 1.0000001, zero cost, third row.
    bruteforce::Mip a = xor_base(2, {3});
    a.rows.push_back(row('G', 0, {2, 0, 1}, {1, -0.9999, 1}));
    a.rows.push_back(row('L', 0, {0, 1, 2}, {1, -1, -1}));
    cases.push_back({"coefficient 0.9999", a, 0});
    bruteforce::Mip b = xor_base(2, {3});
    b.rows.push_back(row('G', 1.0000001, {2, 0, 1}, {1, 1, 1}));
    b.rows.push_back(row('L', 1, {0, 2, 1}, {1, -1, 1}));
    cases.push_back({"rhs 1.0000001", b, 0});
    bruteforce::Mip c = xor_base(2, {0});
    add_xor(c, 2, 0, 1, false);
    cases.push_back({"zero cost output", c, 0});
    bruteforce::Mip d = xor_base(2, {3});
    add_xor(d, 2, 0, 1, false);
    d.rows.push_back(row('L', 1, {2, 0}, {1, 1}));
    cases.push_back({"third row on the output", d, 0});
  }
  for (const Case &c : cases) EXPECT_EQ(reduce_and_check(c.mip, c.name), c.removed) << c.name;
}

// Random exclusive-or chains over up to 6 inputs with side rows keep
// their optimum.
TEST_F(XorPresolveTest, GeneratedChainsKeepOptimum) {
  int removed = 0;
  for (unsigned seed = 1; seed <= 80; ++seed) {
    std::mt19937 g(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
    const int nx = pick(3, 6), nz = pick(1, std::min(6, 12 - nx));
    std::vector<double> costs;
    for (int k = 0; k < nz; ++k) costs.push_back(pick(1, 4));
    bruteforce::Mip m = xor_base(nx, costs);
    m.objsen = pick(0, 3) == 0 ? -1 : 1;
    if (m.objsen < 0)
      for (double &c : m.obj) c = -c;
    for (int k = 0; k < nz; ++k) {
      const int x = pick(0, nx - 2), y = pick(x + 1, nx - 1);
      if (pick(0, 1)) add_xor(m, nx + k, x, y, pick(0, 1) == 1);
      else add_xor(m, nx + k, y, x, pick(0, 1) == 1);
    }
    const int side = pick(0, 2);
    for (int i = 0; i < side; ++i) {
      const int a = pick(0, nx - 1), b = pick(0, nx - 1);
      if (a != b) m.rows.push_back(row("LGE"[pick(0, 2)], 1, {a, b}, {1, 1}));
    }
    if (pick(0, 1)) m.obj[size_t(pick(0, nx - 1))] = pick(-2, 2);
    removed += reduce_and_check(m, "seed " + std::to_string(seed));
  }
  EXPECT_GT(removed, 40);
}

// ---- Triangle cuts ----------------------------------------------------------------

using TriangleTest = StructEnv;

// Cuts of the triangle cuts on problem m, as column lists.
std::vector<std::vector<int32_t>> triangle_cuts(ZLVENVptr handle, ZLVENV *env, const bruteforce::Mip &m) {
  bruteforce::Mip with_int = m;
  Loaded L(handle, env, with_int);
  CutList *list = nullptr;
  EXPECT_EQ(mipcpool_newcutlist(env, 50, 500, kCutDupNone, 0, nullptr, &list), 0);
  EXPECT_EQ(mipxor_triangle_cuts(env, L.lp, list, 14), 0);
  std::vector<std::vector<int32_t>> out;
  for (int32_t p = 0; p < mipcpool_cutcount(list); ++p) {
    int type = 0;
    int32_t level = 0, nnz = 0, ind[8];
    double rhs = 0, val[8];
    char sense = 0;
    EXPECT_EQ(mipcpool_readcut(env, list, p, &type, &level, &nnz, &rhs, &sense, ind, val), 0);
    EXPECT_EQ(type, 14);
    EXPECT_EQ(nnz, 3);
    // The row -z1 - z2 - z3 <= -1, scaled as the list keeps it.
    std::vector<int32_t> cut(ind, ind + nnz);
    for (int32_t k = 0; k < nnz; ++k) EXPECT_NEAR(val[k] / std::fabs(rhs), -1.0, 1e-12);
    EXPECT_EQ(sense, 'L');
    out.push_back(cut);
  }
  mipcpool_freecutlist(env, &list);
  return out;
}

TEST_F(TriangleTest, TriangleKinds) {
  struct Case {
    const char *name;
    std::vector<bool> odd;  // edges 0-1, 0-2, 1-2
    int cuts;
  };
  const Case cases[] = {{"one odd edge", {true, false, false}, 1}, {"odd edge elsewhere", {false, false, true}, 1},
                        {"two odd edges", {true, true, false}, 0},  {"three even", {false, false, false}, 0},
                        {"three odd", {true, true, true}, 1}};
  for (const Case &c : cases) {
    bruteforce::Mip m = xor_base(3, {1, 2, 3});
    add_xor(m, 3, 0, 1, c.odd[0]);
    add_xor(m, 4, 0, 2, c.odd[1]);
    add_xor(m, 5, 1, 2, c.odd[2]);
    const auto cuts = triangle_cuts(handle, env, m);
    EXPECT_EQ(int(cuts.size()), c.cuts) << c.name;
    for (const auto &p : feasible_points(m))
      for (const auto &cut : cuts) {
        double s = 0;
        for (int32_t j : cut) s += p[size_t(j)];
        EXPECT_GE(s, 1.0 - 1e-6) << c.name;
      }
  }
}

// Random exclusive-or graphs: every cut holds at every feasible point.
TEST_F(TriangleTest, GeneratedCutsHold) {
  int total = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 g(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
    const int nx = pick(3, 5), nz = std::min(12 - nx, pick(3, 7));
    std::vector<double> costs;
    for (int k = 0; k < nz; ++k) costs.push_back(pick(1, 3));
    bruteforce::Mip m = xor_base(nx, costs);
    for (int k = 0; k < nz; ++k) {
      const int x = pick(0, nx - 2), y = pick(x + 1, nx - 1);
      add_xor(m, nx + k, x, y, pick(0, 1) == 1);
    }
    const auto cuts = triangle_cuts(handle, env, m);
    EXPECT_LE(int(cuts.size()), 2 * int(m.rows.size()) / 3);
    total += int(cuts.size());
    for (const auto &p : feasible_points(m))
      for (const auto &cut : cuts) {
        double s = 0;
        for (int32_t j : cut) s += p[size_t(j)];
        ASSERT_GE(s, 1.0 - 1e-6) << "seed " << seed;
      }
  }
  EXPECT_GT(total, 10);
}

// Every pair of 7 inputs joined by an odd triple: 35 triangles, 42 rows,
// at most 28 cuts.
TEST_F(TriangleTest, CutCapIsTwoThirdsOfRows) {
  std::vector<double> costs(21, 1.0);
  bruteforce::Mip m = xor_base(7, costs);
  int z = 7;
  for (int a = 0; a < 7; ++a)
    for (int b = a + 1; b < 7; ++b) add_xor(m, z++, a, b, true);
  const auto cuts = triangle_cuts(handle, env, m);
  EXPECT_EQ(int(cuts.size()), 2 * 42 / 3);
}

// The work arrays come from the environment's allocator: short of memory
// at any allocation the call gives 1001, adds nothing and leaves nothing
// allocated, and it makes no allocation that could throw.
TEST_F(TriangleTest, ShortOfMemoryGivesOutOfMemory) {
  bruteforce::Mip m = xor_base(3, {1, 2, 3});
  add_xor(m, 3, 0, 1, true);
  add_xor(m, 4, 0, 2, false);
  add_xor(m, 5, 1, 2, false);
  Loaded L(handle, env, m);
  Allocator *own = env->allocator;
  const int64_t runs = zelvo_test::failalloc_sweep([&](Allocator *a) {
    env->allocator = a;
    CutList *list = nullptr;
    int st = mipcpool_newcutlist(env, 50, 500, kCutDupNone, 0, nullptr, &list);
    if (st == 0) st = mipxor_triangle_cuts(env, L.lp, list, 14);
    const int32_t count = list != nullptr ? mipcpool_cutcount(list) : 0;
    mipcpool_freecutlist(env, &list);
    env->allocator = own;
    if (st == 0 && count != 1) return -1;
    if (st != 0 && count != 0) return -2;
    return st;
  });
  env->allocator = own;
  EXPECT_GE(runs, 3);
  CutList *list = nullptr;
  ASSERT_EQ(mipcpool_newcutlist(env, 50, 500, kCutDupNone, 0, nullptr, &list), 0);
  int st = -1;
  {
    LeakCheckOff off;
    newfault::arm(0);
    EXPECT_NO_THROW(st = mipxor_triangle_cuts(env, L.lp, list, 14));
    newfault::disarm();
  }
  EXPECT_FALSE(newfault::fired());
  EXPECT_EQ(st, 0);
  EXPECT_EQ(mipcpool_cutcount(list), 1);
  mipcpool_freecutlist(env, &list);
}

}  // namespace

// ---- Whole solves -------------------------------------------------------------------

namespace {

using ParityMipopt = mippass::PassFixture;

// Exclusive-or chains with parity rows solved by the optimiser, presolve
// and cuts on (the reduction, the parity propagation and the triangle cuts
// all take part), and with presolve off: the enumerated optimum.
TEST_F(ParityMipopt, OptimaMatchEnumeration) {
  int infeasible = 0;
  for (unsigned seed = 1; seed <= 30; ++seed) {
    std::mt19937 g(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
    const int nx = pick(3, 5), nz = pick(2, 5);
    std::vector<double> costs;
    for (int k = 0; k < nz; ++k) costs.push_back(pick(1, 4));
    bruteforce::Mip m = xor_base(nx, costs);
    for (int k = 0; k < nz; ++k) {
      const int x = pick(0, nx - 2), y = pick(x + 1, nx - 1);
      add_xor(m, nx + k, x, y, pick(0, 1) == 1);
    }
    // A parity row over the inputs with an integer column.
    m.lb.push_back(0);
    m.ub.push_back(3);
    m.obj.push_back(0);
    m.ctype.push_back('I');
    std::vector<int> xs;
    for (int j = 0; j < nx; ++j)
      if (pick(0, 1)) xs.push_back(j);
    if (xs.empty()) xs.push_back(0);
    m.rows.push_back(parity_row(xs, m.cols() - 1, pick(0, 3)));
    if (pick(0, 2) == 0) m.rows.push_back(parity_row(xs, m.cols() - 1, pick(0, 3)));
    const bruteforce::Result want = bruteforce::solve(m);
    infeasible += want.feasible ? 0 : 1;
    for (int presolve : {1, 0}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " presolve " + std::to_string(presolve));
      TearDown();
      SetUp();
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, presolve), 0);
      ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
      ASSERT_EQ(ZLVmipopt(handle, lp), 0);
      const int stat = ZLVgetstat(handle, lp);
      if (!want.feasible) {
        EXPECT_TRUE(stat == 103 || stat == 119) << stat;
        continue;
      }
      ASSERT_TRUE(stat == 101 || stat == 102) << stat;
      double z = 0;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
      EXPECT_NEAR(z, want.objective, 1e-6);
    }
  }
  EXPECT_GT(infeasible, 0);
}

// Long parity rows that bound propagation and probing cannot resolve,
// solved without cuts and heuristics: the parity propagation ends an
// inconsistent system before any branching, and a system with a unique
// parity solution is fixed at the root.
TEST_F(ParityMipopt, ParityVerdictBeforeBranching) {
  const auto run = [&](const bruteforce::Mip &m) {
    TearDown();
    SetUp();
    for (auto [id, v] : std::vector<std::pair<int, int>>{{ZLV_PARAM_SCRIND, 0},
                                                        {ZLV_PARAM_PREIND, 0},
                                                        {ZLV_PARAM_HEURFREQ, -1},
                                                        {ZLV_PARAM_PROBE, -1}})
      EXPECT_EQ(ZLVsetintparam(handle, id, v), 0);
    EXPECT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_CUTPASS, -1), 0);
    EXPECT_EQ(bruteforce::load(handle, lp, m), 0);
    EXPECT_EQ(ZLVmipopt(handle, lp), 0);
  };
  bruteforce::Mip m = base(6);  // x0..x5 binary, column 6 integer
  m.lb.push_back(0);
  m.ub.push_back(3);
  m.obj.push_back(0);
  m.ctype.push_back('I');
  m.rows = {parity_row({0, 1, 2, 3, 4, 5}, 6, 2), parity_row({0, 1, 2, 3, 4, 5}, 7, 1)};
  run(m);
  // Infeasible or unbounded after a presolve with dual reductions.
  EXPECT_EQ(ZLVgetstat(handle, lp), 119);
  EXPECT_EQ(ZLVgetnodecnt(handle, lp), 0);
  // Four rows of three over x0..x3 with a unique parity solution.
  for (int k = 0; k < 2; ++k) {
    m.lb.push_back(0);
    m.ub.push_back(3);
    m.obj.push_back(0);
    m.ctype.push_back('I');
  }
  m.rows = {parity_row({0, 1, 2}, 6, 1), parity_row({1, 2, 3}, 7, 0), parity_row({0, 2, 3}, 8, 1),
            parity_row({0, 1, 3}, 9, 0), row('L', 4, {0, 1, 2, 3, 4, 5}, {1, 1, 1, 1, 1, 1})};
  for (int j = 0; j < 6; ++j) m.obj[size_t(j)] = -1.0 - 0.25 * j;
  const bruteforce::Result want = bruteforce::solve(m);
  ASSERT_TRUE(want.feasible);
  run(m);
  ASSERT_EQ(ZLVgetstat(handle, lp), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NEAR(z, want.objective, 1e-9);
  EXPECT_EQ(ZLVgetnodecnt(handle, lp), 0);
}

}  // namespace
