// Logarithmic reformulation of special ordered sets: the Gray codes, the
// rows of each code bit, which sets are taken, and the optimum of
// generated problems kept, with original points crushed into the new
// code binaries.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "mippass_fixture.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/mipstruct/mippreso_post.h"
#include "zelvo/mipstruct/mipprereform.h"

using namespace mippass;

namespace {

struct Sets {
  std::string types;
  std::vector<int64_t> begins;
  std::vector<int32_t> members;
};

bool sets_hold(const Sets &s, const std::vector<double> &x) {
  for (size_t t = 0; t < s.types.size(); ++t) {
    std::vector<int64_t> nz;
    for (int64_t k = s.begins[t]; k < s.begins[t + 1]; ++k)
      if (std::fabs(x[size_t(s.members[size_t(k)])]) > 1e-9) nz.push_back(k);
    if (s.types[t] == '1' && nz.size() > 1) return false;
    if (s.types[t] == '2' && (nz.size() > 2 || (nz.size() == 2 && nz[1] - nz[0] != 1))) return false;
  }
  return true;
}

// Enumeration of m under the sets too: feasible points and the best one.
void enumerate(const bruteforce::Mip &m, const Sets &s, bruteforce::Result *best,
               std::vector<std::vector<double>> *points) {
  std::vector<double> x(m.lb);
  for (;;) {
    if (bruteforce::feasible(m, x) && sets_hold(s, x)) {
      points->push_back(x);
      const double v = bruteforce::objective(m, x);
      if (!best->feasible || (m.objsen > 0 ? v < best->objective : v > best->objective)) {
        best->feasible = true;
        best->objective = v;
        best->x = x;
      }
    }
    int j = 0;
    for (; j < m.cols(); ++j) {
      if (x[size_t(j)] + 1 <= m.ub[size_t(j)] + 1e-9) {
        x[size_t(j)] += 1;
        break;
      }
      x[size_t(j)] = m.lb[size_t(j)];
    }
    if (j == m.cols()) break;
  }
}

class SosReform : public PassFixture {
 protected:
  PresolveState *with_sets(const bruteforce::Mip &m, const Sets &s) {
    PresolveState *ps = build(m);
    if (ps != nullptr) attach_sos(ps, s.types, s.begins, s.members);
    return ps;
  }
  int reform(double c = 10.0) {
    return mipprereform_sos(env, lp->presolve, 1 << 20, 1 << 20, c, -1.0, c, -1.0);
  }
  const SosData *sets() const { return static_cast<const SosData *>(lp->presolve->sos_copy); }
};

bruteforce::Mip integers(std::vector<double> lb, std::vector<double> ub) {
  bruteforce::Mip m;
  m.obj.assign(lb.size(), 1.0);
  m.objsen = -1;
  m.lb = std::move(lb);
  m.ub = std::move(ub);
  m.ctype.assign(m.lb.size(), 'I');
  return m;
}

TEST(SosGrayCodes, SequencesOfOneBitSteps) {
  const std::vector<std::vector<int32_t>> expect = {{0, 1}, {2, 0, 1, 3}, {6, 2, 0, 4, 5, 1, 3, 7}};
  for (int32_t K = 1; K <= 3; ++K)
    for (int32_t t = 0; t < (1 << K); ++t) EXPECT_EQ(mipprereform_gray_code(K, t), expect[size_t(K - 1)][size_t(t)]);
  for (int32_t K = 1; K <= 15; ++K) {
    std::vector<char> seen(size_t(1) << K, 0);
    for (int32_t t = 0; t < (1 << K); ++t) {
      const int32_t c = mipprereform_gray_code(K, t);
      ASSERT_TRUE(c >= 0 && c < (1 << K) && !seen[size_t(c)]) << K << " " << t;
      seen[size_t(c)] = 1;
      if (t > 0) {
        EXPECT_EQ(__builtin_popcount(uint32_t(c ^ mipprereform_gray_code(K, t - 1))), 1);
      }
    }
  }
}

// Members entering the upper-bound row of bit i and value v.
std::vector<int32_t> entering(int32_t n, char type, int32_t K, int32_t i, int32_t v) {
  std::vector<int32_t> members(static_cast<size_t>(n)), cols(static_cast<size_t>(n) + 1), out;
  std::vector<double> ub(size_t(n), 1.0), vals(size_t(n) + 1);
  for (int32_t j = 0; j < n; ++j) members[size_t(j)] = j;
  int32_t len = 0;
  double rhs = 0;
  const double M = mipprereform_sos_bit_row(n, members.data(), type, ub.data(), 1, 2.0, K, 100, i, v,
                                            cols.data(), vals.data(), &len, &rhs);
  for (int32_t k = 0; k < len; ++k) {
    if (cols[size_t(k)] != 100) {
      out.push_back(cols[size_t(k)]);
    } else {
      EXPECT_EQ(vals[size_t(k)], v == 1 ? -M : M);
    }
  }
  EXPECT_EQ(rhs, v == 1 ? 0.0 : M);
  return out;
}

TEST(SosBitRows, MembersOfEachCodeBit) {
  using V = std::vector<int32_t>;
  // Type 1 of three members: codes are the positions.
  EXPECT_EQ(entering(3, '1', 2, 0, 1), V({1}));
  EXPECT_EQ(entering(3, '1', 2, 0, 0), V({0, 2}));
  EXPECT_EQ(entering(3, '1', 2, 1, 1), V({2}));
  EXPECT_EQ(entering(3, '1', 2, 1, 0), V({0, 1}));
  // Type 2 of five members: segment codes 2, 0, 1, 3.
  EXPECT_EQ(entering(5, '2', 2, 0, 1), V({3, 4}));
  EXPECT_EQ(entering(5, '2', 2, 0, 0), V({0, 1}));
  EXPECT_EQ(entering(5, '2', 2, 1, 1), V({0, 4}));
  EXPECT_EQ(entering(5, '2', 2, 1, 0), V({2}));
}

// Which sets are taken, and with how many code binaries and rows.
TEST_F(SosReform, SetsTakenAndTheirSize) {
  struct Case {
    const char *what;
    bruteforce::Mip mip;
    Sets sets;
    double c;
    int added_cols;  // 0: the set stays
  };
  const std::vector<Case> cases = {
      {"type 2 of two members stays", integers({0, 0}, {3, 3}), {"2", {0, 2}, {0, 1}}, 10, 0},
      {"type 2 of three members is the type 1 of the outer two", integers({0, 0, 0}, {3, 3, 3}),
       {"2", {0, 3}, {0, 1, 2}}, 10, 1},
      {"type 1 of two members", integers({0, 0}, {3, 3}), {"1", {0, 2}, {0, 1}}, 10, 1},
      {"type 1 of five members", integers({0, 0, 0, 0, 0}, {2, 2, 2, 2, 2}), {"1", {0, 5}, {0, 1, 2, 3, 4}}, 10, 3},
      {"a member bound of 20 beyond c = 10", integers({0, 0, 0}, {3, 20, 3}), {"1", {0, 3}, {0, 1, 2}}, 10, 0},
      {"members of both signs", integers({0, -2, 0}, {3, 0, 3}), {"1", {0, 3}, {0, 1, 2}}, 10, 0},
      {"nonpositive members", integers({-2, -2, -2}, {0, 0, 0}), {"1", {0, 3}, {0, 1, 2}}, 10, 2},
  };
  for (const Case &c : cases) {
    PresolveState *ps = with_sets(c.mip, c.sets);
    ASSERT_NE(ps, nullptr) << c.what;
    const int32_t n0 = ps->ncols, m0 = ps->nrows;
    ASSERT_EQ(reform(c.c), 0) << c.what;
    EXPECT_EQ(ps->ncols - n0, c.added_cols) << c.what;
    EXPECT_EQ(ps->nrows - m0, 4 * c.added_cols) << c.what;
    EXPECT_EQ(sets() == nullptr, c.added_cols > 0) << c.what;
  }
  // Five nonnegative type 1 members: the six lower-bound rows hold only
  // their code binary.
  PresolveState *ps = with_sets(integers({0, 0, 0, 0, 0}, {2, 2, 2, 2, 2}), {"1", {0, 5}, {0, 1, 2, 3, 4}});
  ASSERT_EQ(reform(), 0);
  int only_code = 0;
  for (int32_t i = 0; i < ps->nrows; ++i)
    if (ps->row_count[i] == 1 && ps->row_colidx[ps->row_start[i]] >= 5) ++only_code;
  EXPECT_EQ(only_code, 6);
  expect_copies_agree(ps);

  // The member of bound 20 beyond c = 10 but within d = 20 gets an
  // indicator binary (the first new column), which takes its place in the
  // rows; "binary at 0 forces it to 0" joins the state's indicators. A
  // point with that member nonzero crushes to its indicator at one and
  // the code of its position.
  ps = with_sets(integers({0, 0, 0}, {3, 20, 3}), {"1", {0, 3}, {0, 1, 2}});
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(mipprereform_sos(env, ps, 1 << 20, 1 << 20, 10.0, 20.0, 10.0, 20.0), 0);
  ASSERT_EQ(ps->ncols, 3 + 1 + 2);
  EXPECT_EQ(ps->nrows, 8);
  const auto *ind = static_cast<const IndicatorSet *>(ps->ind_copy);
  ASSERT_NE(ind, nullptr);
  ASSERT_EQ(ind->count, 1);
  EXPECT_EQ(ind->indcol[0], 3);
  EXPECT_EQ(ind->lincol[0], 1);
  EXPECT_EQ(ind->sense[0], 'E');
  EXPECT_EQ(ind->rhs[0], 0.0);
  EXPECT_EQ(ind->state[0], MIPIVAR_ACTIVE0);
  for (int32_t i = 0; i < ps->nrows; ++i)
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) EXPECT_NE(ps->row_colidx[k], 1) << i;
  expect_copies_agree(ps);
  std::vector<double> w = {0, 15, 0, 0.5, 0.5, 0.5};
  for (const AuxReductionRecord *q = ps->aux_reduction_top; q != nullptr; q = q->next) {
    if (q->count > 0 && q->indices[0] == -9) {
      ASSERT_EQ(mippreso_crush_added_columns(env, q, w.data(), ps->ncols), 0);
    }
  }
  EXPECT_EQ(w, (std::vector<double>{0, 15, 0, 1, 1, 0}));
}

// Generated problems with sets of both types: the reformulated problem has
// the same optimum, its optimum holds the sets, and every feasible point of
// the original crushes to a feasible point of the reformulated problem.
TEST_F(SosReform, KeepsOptimumAndCrushesOnGeneratedProblems) {
  std::mt19937 g(2026);
  for (int seed = 0; seed < 80; ++seed) {
    const int n = 5 + seed % 2;
    bruteforce::Mip m = random_mip(g, n, 2, 0.6);
    for (bruteforce::Row &row : m.rows)  // no range columns beside the code binaries
      if (row.sense == 'R') row.sense = 'L';
    const bool negative = seed % 7 == 3;
    for (int j = 0; j < n; ++j) {
      m.lb[size_t(j)] = negative ? -double(seed % 2 + 1) : 0;
      m.ub[size_t(j)] = negative ? 0 : double(1 + (seed + j) % 2);
      m.ctype[size_t(j)] = m.lb[size_t(j)] == 0 && m.ub[size_t(j)] == 1 ? 'B' : 'I';
    }
    Sets s;
    s.begins = {0};
    const char first = seed % 3 == 0 ? '1' : '2';
    const int len = 3 + seed % 3 <= n ? 3 + seed % 3 : n;
    s.types.push_back(first);
    for (int k = 0; k < len; ++k) s.members.push_back((k * 2 + seed) % n);
    s.begins.push_back(int64_t(s.members.size()));
    if (seed % 2 == 0) {  // a second, overlapping set of the other type
      s.types.push_back(first == '1' ? '2' : '1');
      for (int k = 0; k < 4; ++k) s.members.push_back((n - 1 - k + seed) % n);
      s.begins.push_back(int64_t(s.members.size()));
    }
    bruteforce::Result before;
    std::vector<std::vector<double>> points;
    enumerate(m, s, &before, &points);
    PresolveState *ps = with_sets(m, s);
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(reform(), 0) << seed;
    EXPECT_EQ(sets(), nullptr) << seed;
    std::vector<int> cols;
    const bruteforce::Mip r = reduced(ps, m.objsen, &cols);
    ASSERT_EQ(int(cols.size()), ps->ncols) << seed;
    const bruteforce::Result after = bruteforce::solve(r);
    ASSERT_EQ(after.feasible, before.feasible) << seed;
    if (before.feasible) {
      EXPECT_NEAR(after.objective, before.objective, 1e-9) << seed;
      const std::vector<double> x(after.x.begin(), after.x.begin() + n);
      EXPECT_TRUE(sets_hold(s, x) && bruteforce::feasible(m, x)) << seed;
    }
    for (const std::vector<double> &p : points) {
      std::vector<double> w(p);
      w.resize(size_t(ps->ncols), 0.0);
      for (const AuxReductionRecord *q = ps->aux_reduction_top; q != nullptr; q = q->next)
        if (q->count > 0 && q->indices[0] == -9) {
          ASSERT_EQ(mippreso_crush_added_columns(env, q, w.data(), ps->ncols), 0);
        }
      EXPECT_TRUE(bruteforce::feasible(r, w)) << seed;
    }
  }
}

// The whole road: the MIP optimiser presolves generated problems with sets
// with the reformulation on and off; both reach the enumerated optimum at
// a point that holds the sets.
TEST_F(SosReform, MipOptimiserReachesTheOptimum) {
  std::mt19937 g(77);
  for (int seed = 0; seed < 24; ++seed) {
    const int n = 6;
    bruteforce::Mip m = random_mip(g, n, 2, 0.6);
    for (int j = 0; j < n; ++j) {
      m.lb[size_t(j)] = 0;
      m.ub[size_t(j)] = double(1 + (seed + j) % 3);
      m.ctype[size_t(j)] = m.ub[size_t(j)] == 1 ? 'B' : 'I';
    }
    Sets s{seed % 2 == 0 ? "2" : "1", {0, 5}, {0, 1, 2, 3, 4}};
    bruteforce::Result best;
    std::vector<std::vector<double>> points;
    enumerate(m, s, &best, &points);
    // Bound limit 0.5 on type 2 sets: at the closing stage their members
    // above 1 reach the rows through indicator binaries.
    for (const int32_t on : {0, -1, 2}) {
      ASSERT_EQ(ZLVfreeprob(handle, &lp), 0);
      int status = 0;
      lp = ZLVcreateprob(handle, &status, "sos");
      ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
      const std::vector<double> weights = {1, 2, 3, 4, 5};
      const ZLVNNZ beg[] = {0};
      ASSERT_EQ(ZLVaddsos(handle, lp, 1, 5, s.types.c_str(), beg, s.members.data(), weights.data(), nullptr), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOS1REFORM, on == 2 ? 0 : on), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOS2REFORM, on == 2 ? 0 : on), 0);
      ASSERT_EQ(zlvparams_set_dbl(env, 2227, on == 2 ? 0.5 : 0.0), 0);
      ASSERT_EQ(ZLVmipopt(handle, lp), 0);
      const int stat = ZLVgetstat(handle, lp);
      if (!best.feasible) {
        EXPECT_TRUE(stat == 103 || stat == 119) << seed << " " << stat;
        continue;
      }
      ASSERT_TRUE(stat == 101 || stat == 102) << seed << " " << stat;
      double v = 0;
      std::vector<double> x(static_cast<size_t>(n));
      ASSERT_EQ(ZLVgetobjval(handle, lp, &v), 0);
      ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, n - 1), 0);
      EXPECT_NEAR(v, best.objective, 1e-6) << seed << " reform " << on;
      for (double &t : x) t = std::round(t);
      EXPECT_TRUE(sets_hold(s, x) && bruteforce::feasible(m, x)) << seed << " reform " << on;
    }
  }
}

}  // namespace
