// The MIP search on problems whose only discrete structure is special
// ordered sets: every node whose relaxation violates a set must be branched
// on it. Optima are checked against an enumeration of the set supports,
// one LP per combination of supports.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "zelvo.h"

namespace {

// Columns, rows and sets of a small problem with continuous members.
struct SosModel {
  int objsen = -1;
  std::vector<double> obj, lb, ub;
  std::vector<std::vector<std::pair<int, double>>> rows;
  std::string sense;
  std::vector<double> rhs;
  std::string types;
  std::vector<std::vector<int>> sets;

  int column(double c, double u) {
    obj.push_back(c);
    lb.push_back(0.0);
    ub.push_back(u);
    return int(obj.size()) - 1;
  }
  int row(char s, double b) {
    rows.emplace_back();
    sense.push_back(s);
    rhs.push_back(b);
    return int(rows.size()) - 1;
  }
};

// Loads the columns and rows, and the sets when with_sets.
void load(ZLVENVptr env, ZLVLPptr lp, const SosModel &m, bool with_sets) {
  const int n = int(m.obj.size()), r = int(m.rows.size());
  std::vector<std::vector<std::pair<int, double>>> cols(static_cast<size_t>(n));
  for (int i = 0; i < r; ++i)
    for (const auto &e : m.rows[size_t(i)]) cols[size_t(e.first)].push_back({i, e.second});
  std::vector<ZLVNNZ> beg;
  std::vector<int> cnt, ind;
  std::vector<double> val;
  for (const auto &c : cols) {
    beg.push_back(ZLVNNZ(ind.size()));
    cnt.push_back(int(c.size()));
    for (const auto &e : c) {
      ind.push_back(e.first);
      val.push_back(e.second);
    }
  }
  ASSERT_EQ(ZLVcopylp(env, lp, n, r, m.objsen, m.obj.data(), m.rhs.data(), m.sense.c_str(), beg.data(), cnt.data(),
                      ind.data(), val.data(), m.lb.data(), m.ub.data(), nullptr),
            0);
  if (!with_sets) return;
  std::vector<ZLVNNZ> sb;
  std::vector<int> members;
  std::vector<double> weights;
  for (const auto &s : m.sets) {
    sb.push_back(ZLVNNZ(members.size()));
    for (size_t k = 0; k < s.size(); ++k) {
      members.push_back(s[k]);
      weights.push_back(double(k + 1));
    }
  }
  ASSERT_EQ(ZLVaddsos(env, lp, int(m.sets.size()), ZLVNNZ(members.size()), m.types.c_str(), sb.data(),
                      members.data(), weights.data(), nullptr),
            0);
}

struct Enumerated {
  bool feasible = false;
  double objective = 0;
};

// Best LP over every combination of supports: a type-1 set keeps one
// member, a type-2 set two neighbours (a single member is within those).
Enumerated enumerate(ZLVENVptr env, const SosModel &m) {
  Enumerated best;
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "supports");
  EXPECT_NE(lp, nullptr);
  load(env, lp, m, false);
  std::vector<int> pick(m.sets.size(), 0);
  const auto options = [&](size_t s) {
    const int n = int(m.sets[s].size());
    return m.types[s] == '2' && n > 1 ? n - 1 : n;
  };
  for (;;) {
    std::vector<int> idx;
    std::vector<char> kind;
    std::vector<double> val;
    for (size_t s = 0; s < m.sets.size(); ++s)
      for (int k = 0; k < int(m.sets[s].size()); ++k) {
        const bool kept = k == pick[s] || (m.types[s] == '2' && k == pick[s] + 1);
        idx.push_back(m.sets[s][size_t(k)]);
        kind.push_back('U');
        val.push_back(kept ? m.ub[size_t(m.sets[s][size_t(k)])] : 0.0);
      }
    EXPECT_EQ(ZLVchgbds(env, lp, int(idx.size()), idx.data(), kind.data(), val.data()), 0);
    EXPECT_EQ(ZLVlpopt(env, lp), 0);
    if (ZLVgetstat(env, lp) == 1) {
      double z = 0;
      EXPECT_EQ(ZLVgetobjval(env, lp, &z), 0);
      if (!best.feasible || z * m.objsen < best.objective * m.objsen) best.objective = z;
      best.feasible = true;
    }
    size_t s = 0;
    while (s < pick.size() && ++pick[s] == options(s)) pick[s++] = 0;
    if (s == pick.size()) break;
  }
  ZLVfreeprob(env, &lp);
  return best;
}

struct Solved {
  int status = 0;
  double objective = 0;
  std::vector<double> x;
};

Solved solve(ZLVENVptr env, const SosModel &m) {
  Solved out;
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "sets");
  EXPECT_NE(lp, nullptr);
  load(env, lp, m, true);
  EXPECT_EQ(ZLVmipopt(env, lp), 0);
  out.status = ZLVgetstat(env, lp);
  out.x.assign(m.obj.size(), 0.0);
  if (out.status == 101 || out.status == 102) {
    EXPECT_EQ(ZLVgetobjval(env, lp, &out.objective), 0);
    EXPECT_EQ(ZLVgetx(env, lp, out.x.data(), 0, int(m.obj.size()) - 1), 0);
  }
  ZLVfreeprob(env, &lp);
  return out;
}

// Every set holds at x: at most one nonzero member for type 1, at most two
// neighbours for type 2.
bool sets_hold(const SosModel &m, const std::vector<double> &x) {
  for (size_t s = 0; s < m.sets.size(); ++s) {
    int first = -1, last = -1, nonzero = 0;
    for (int k = 0; k < int(m.sets[s].size()); ++k)
      if (std::fabs(x[size_t(m.sets[s][size_t(k)])]) > 1e-6) {
        if (first < 0) first = k;
        last = k;
        ++nonzero;
      }
    if (nonzero > (m.types[s] == '1' ? 1 : 2) || (nonzero == 2 && last - first > 1)) return false;
  }
  return true;
}

class SosSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    env = ZLVopenZELVO(&status);
    ASSERT_NE(env, nullptr);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
    ZLVsetdblparam(env, ZLV_PARAM_EPGAP, 0.0);
    ZLVsetdblparam(env, ZLV_PARAM_EPAGAP, 0.0);
    // The sets stay sets: no reformulation into binaries.
    ZLVsetintparam(env, ZLV_PARAM_SOS1REFORM, -1);
    ZLVsetintparam(env, ZLV_PARAM_SOS2REFORM, -1);
  }
  void TearDown() override { ZLVcloseZELVO(&env); }
  void expect_enumerated(const SosModel &m, const std::string &what) {
    const Enumerated e = enumerate(env, m);
    const Solved s = solve(env, m);
    if (!e.feasible) {
      EXPECT_EQ(s.status, 103) << what;
      return;
    }
    ASSERT_EQ(s.status, 101) << what << " (enumerated " << e.objective << ")";
    EXPECT_NEAR(s.objective, e.objective, 1e-6 * (1 + std::fabs(e.objective))) << what;
    EXPECT_TRUE(sets_hold(m, s.x)) << what;
  }
  ZLVENVptr env = nullptr;
};

// Two piecewise profits of x1, x2 in [0, 2] over breakpoints 0, 1, 2 and a
// budget row. The relaxation mixes the end breakpoints of a set and the
// relaxed point violates nothing but that set; the best point puts x2 on
// its second piece. The search once dropped such a root without branching
// and ended optimal at 17.566.
TEST_F(SosSearchTest, RootViolatingOnlyASetIsBranched) {
  SosModel m;
  const int budget = m.row('L', 3.6);
  const double profit[2][3] = {{4.384, 9.112, 16.155}, {4.194, 9.998, 26.064}};
  const double cost[2] = {1.909, 3.004};
  for (int k = 0; k < 2; ++k) {
    const int x = m.column(0.0, 2.0);
    const int convex = m.row('E', 1.0), link = m.row('E', 0.0);
    m.rows[size_t(budget)].push_back({x, cost[k]});
    m.rows[size_t(link)].push_back({x, -1.0});
    m.types.push_back('2');
    m.sets.emplace_back();
    for (int l = 0; l < 3; ++l) {
      const int w = m.column(profit[k][l], 1.0);
      m.rows[size_t(convex)].push_back({w, 1.0});
      m.rows[size_t(link)].push_back({w, double(l)});
      m.sets.back().push_back(w);
    }
  }
  for (int presolve : {0, 1}) {
    ZLVsetintparam(env, ZLV_PARAM_PREIND, presolve);
    const Enumerated e = enumerate(env, m);
    ASSERT_TRUE(e.feasible);
    // x1 = 1.8858 on its second piece, x2 = 0: 9.112 + 0.8858 * 7.043 + 4.194.
    EXPECT_NEAR(e.objective, 19.5447, 1e-4);
    const Solved s = solve(env, m);
    ASSERT_EQ(s.status, 101) << "presolve " << presolve;
    EXPECT_NEAR(s.objective, e.objective, 1e-6) << "presolve " << presolve;
    EXPECT_TRUE(sets_hold(m, s.x));
  }
}

// Groups of piecewise weights alternating a type-2 set (convexity row =
// 1) and a type-1 set (at most one level used), each linked to a level
// x_k. Maximising: random profits under a budget row. Minimising: random
// costs under a covering row over the levels.
SosModel generated(unsigned seed, int objsen, int groups, int members) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> value(0.0, 10.0), weight(1.0, 4.0);
  SosModel m;
  m.objsen = objsen;
  const int coupling = objsen == -1 ? m.row('L', 0.5 * groups * (members - 1)) : m.row('G', 0.6 * groups * (members - 1));
  for (int k = 0; k < groups; ++k) {
    const char type = k % 2 == 0 ? '2' : '1';
    const int x = m.column(0.0, double(members - 1));
    const int convex = m.row(type == '2' ? 'E' : 'L', 1.0), link = m.row('E', 0.0);
    m.rows[size_t(coupling)].push_back({x, weight(g)});
    m.rows[size_t(link)].push_back({x, -1.0});
    m.types.push_back(type);
    m.sets.emplace_back();
    for (int l = 0; l < members; ++l) {
      // Every third breakpoint is dearer: the profit (or cost) is not
      // concave (convex), so the relaxation leaves the sets.
      const int w = m.column(value(g) * (1 + l % 3), 1.0);
      m.rows[size_t(convex)].push_back({w, 1.0});
      m.rows[size_t(link)].push_back({w, double(l)});
      m.sets.back().push_back(w);
    }
  }
  return m;
}

TEST_F(SosSearchTest, GeneratedSetsMatchEnumeration) {
  for (unsigned seed : {2u, 4u, 16u, 18u})
    for (int objsen : {-1, 1}) {
      const SosModel m = generated(seed, objsen, 3, 4);
      for (int presolve : {0, 1})
        for (int threads : {1, 2}) {
          ZLVsetintparam(env, ZLV_PARAM_PREIND, presolve);
          ZLVsetintparam(env, ZLV_PARAM_THREADS, threads);
          expect_enumerated(m, "seed " + std::to_string(seed) + " sense " + std::to_string(objsen) + " presolve " +
                                   std::to_string(presolve) + " threads " + std::to_string(threads));
        }
    }
}

}  // namespace
