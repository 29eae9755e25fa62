// Indicator constraints in the branch-and-cut search: generated small MIPs
// whose binaries switch rows on and off (at 1 and complemented, 'L', 'G'
// and 'E' conditions) are solved by the optimiser at one to three threads,
// with and without presolve, and compared with an enumeration of every
// integer point; the incumbent must satisfy every indicator constraint.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"

namespace {

struct Ind {
  int z;
  int complemented;
  char sense;
  double rhs;
  std::vector<int> cols;
  std::vector<double> vals;
};

struct Row {
  char sense;
  double rhs;
  std::vector<int> cols;
  std::vector<double> vals;
};

// Columns: binaries first, then general integers in [0, ub].
struct Model {
  int nbin = 0, nint = 0;
  std::vector<double> obj, ub;
  std::vector<Row> rows;
  std::vector<Ind> inds;
  int cols() const { return nbin + nint; }
};

double dot(const std::vector<int> &c, const std::vector<double> &v, const std::vector<double> &x) {
  double s = 0;
  for (size_t k = 0; k < c.size(); ++k) s += v[k] * x[size_t(c[k])];
  return s;
}

bool holds(char sense, double a, double rhs, double tol) {
  if (sense == 'L') return a <= rhs + tol;
  if (sense == 'G') return a >= rhs - tol;
  return std::fabs(a - rhs) <= tol;
}

// The largest violation of an indicator constraint at x (0 when all hold).
double worst_indicator(const Model &m, const std::vector<double> &x) {
  double worst = 0;
  for (const Ind &c : m.inds) {
    const bool on = c.complemented ? x[size_t(c.z)] < 0.5 : x[size_t(c.z)] > 0.5;
    if (!on) continue;
    const double a = dot(c.cols, c.vals, x);
    double v = 0;
    if (c.sense != 'G') v = std::max(v, a - c.rhs);
    if (c.sense != 'L') v = std::max(v, c.rhs - a);
    worst = std::max(worst, v);
  }
  return worst;
}

// The optimum over every integer point, or 1e75 when there is none.
double enumerate(const Model &m) {
  const int n = m.cols();
  std::vector<double> x(size_t(n), 0.0);
  double best = 1e75;
  for (;;) {
    bool ok = true;
    for (const Row &r : m.rows) ok = ok && holds(r.sense, dot(r.cols, r.vals, x), r.rhs, 1e-9);
    if (ok && worst_indicator(m, x) <= 1e-9) {
      double o = 0;
      for (int j = 0; j < n; ++j) o += m.obj[size_t(j)] * x[size_t(j)];
      best = std::min(best, o);
    }
    int j = 0;
    while (j < n && x[size_t(j)] >= m.ub[size_t(j)]) x[size_t(j++)] = 0;
    if (j == n) break;
    x[size_t(j)] += 1;
  }
  return best;
}

struct Lcg {
  uint64_t s;
  int next(int k) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return int((s >> 33) % uint64_t(k));
  }
};

// A fixed-charge flavoured family: integer columns are driven by covering
// rows, binaries pay to switch conditions that bound them.
Model generate(uint64_t seed) {
  Lcg g{seed};
  Model m;
  m.nbin = 3 + g.next(4);
  m.nint = 2 + g.next(2);
  const int n = m.cols();
  for (int j = 0; j < n; ++j) {
    const bool bin = j < m.nbin;
    m.ub.push_back(bin ? 1 : 3 + g.next(3));
    m.obj.push_back(bin ? 1 + g.next(6) : g.next(3) == 0 ? g.next(5) - 2 : -1 - g.next(4));
  }
  const int nrows = 1 + g.next(3);
  for (int r = 0; r < nrows; ++r) {
    Row row;
    row.sense = "LGE"[g.next(3)];
    for (int j = 0; j < n; ++j)
      if (g.next(2) == 0) {
        row.cols.push_back(j);
        row.vals.push_back(1 + g.next(3));
      }
    if (row.cols.empty()) {
      row.cols.push_back(m.nbin);
      row.vals.push_back(1);
    }
    row.rhs = row.sense == 'L' ? 4 + g.next(6) : 1 + g.next(4);
    m.rows.push_back(row);
  }
  const int ninds = 2 + g.next(7);
  for (int k = 0; k < ninds; ++k) {
    Ind c;
    c.z = g.next(m.nbin);
    // Half are switches: the integer columns stay at 0 unless z is on.
    const bool sw = g.next(2) == 0;
    c.complemented = sw ? 1 : g.next(3) == 0;
    c.sense = sw ? 'L' : "LGE"[g.next(3)];
    const int terms = 1 + g.next(2);
    for (int t = 0; t < terms; ++t) {
      const int j = m.nbin + g.next(m.nint);
      bool dup = false;
      for (int q : c.cols) dup = dup || q == j;
      if (dup) continue;
      c.cols.push_back(j);
      c.vals.push_back(g.next(4) == 0 ? -1 : 1 + g.next(2));
    }
    if (sw)
      for (double &v : c.vals) v = std::fabs(v);
    c.rhs = sw ? 0 : g.next(5);
    m.inds.push_back(c);
  }
  return m;
}

class IndSearch : public MipTest {
 protected:
  void build(const Model &m) {
    const int n = m.cols();
    std::string ct;
    std::vector<double> lb(size_t(n), 0.0);
    for (int j = 0; j < n; ++j) ct += j < m.nbin ? 'B' : 'I';
    ASSERT_EQ(ZLVnewcols(handle, lp, n, m.obj.data(), lb.data(), m.ub.data(), ct.c_str(), nullptr), 0) << errors;
    for (const Row &r : m.rows) {
      const int beg = 0;
      ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, int(r.cols.size()), &r.rhs, &r.sense, &beg, r.cols.data(),
                           r.vals.data(), nullptr, nullptr),
                0)
          << errors;
    }
    for (const Ind &c : m.inds)
      ASSERT_EQ(ZLVaddindconstr(handle, lp, c.z, c.complemented, int(c.cols.size()), c.rhs, c.sense,
                                c.cols.data(), c.vals.data(), nullptr),
                0)
          << errors;
  }
  // The same model with its indicator constraints in the reduced form the
  // search works on: each condition bounds one column (a constraint with
  // several terms gets a continuous column tied to its sum by a row).
  void build_reduced(const Model &m) {
    const int n = m.cols();
    std::string ct;
    std::vector<double> lb(size_t(n), 0.0);
    for (int j = 0; j < n; ++j) ct += j < m.nbin ? 'B' : 'I';
    ASSERT_EQ(ZLVnewcols(handle, lp, n, m.obj.data(), lb.data(), m.ub.data(), ct.c_str(), nullptr), 0) << errors;
    for (const Row &r : m.rows) {
      const int beg = 0;
      ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, int(r.cols.size()), &r.rhs, &r.sense, &beg, r.cols.data(),
                           r.vals.data(), nullptr, nullptr),
                0);
    }
    struct Entry {
      int32_t z, s;
      int comp;
      char sense;
      double rhs;
    };
    std::vector<Entry> entries;
    for (const Ind &c : m.inds) {
      if (c.cols.size() == 1) {
        const double a = c.vals[0];
        char sn = c.sense;
        if (a < 0 && sn != 'E') sn = sn == 'L' ? 'G' : 'L';
        entries.push_back({c.z, c.cols[0], c.complemented, sn, c.rhs / a});
        continue;
      }
      double lo = 0, hi = 0;
      for (size_t k = 0; k < c.cols.size(); ++k) {
        const double v = c.vals[k] * m.ub[size_t(c.cols[k])];
        (v < 0 ? lo : hi) += v;
      }
      const int32_t sc = ZLVgetnumcols(handle, lp);
      const double zero = 0;
      ASSERT_EQ(ZLVnewcols(handle, lp, 1, &zero, &lo, &hi, "C", nullptr), 0);
      std::vector<int> cols = c.cols;
      std::vector<double> vals = c.vals;
      cols.push_back(sc);
      vals.push_back(-1);
      const int beg = 0;
      const char e = 'E';
      ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, int(cols.size()), &zero, &e, &beg, cols.data(), vals.data(), nullptr,
                           nullptr),
                0);
      entries.push_back({c.z, sc, c.complemented, c.sense, c.rhs});
    }
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
    IndicatorSet *set = nullptr;
    ASSERT_EQ(mipivar_create(env, int32_t(entries.size()), &set), 0);
    for (const Entry &e : entries) ASSERT_EQ(mipivar_add(env, set, e.z, e.s, e.comp, e.sense, e.rhs, -1, nullptr), 0);
    lp->lpdata->indset = set;
  }
  // Solves the problem with the given threads and presolve switch; the
  // optimum (1e75 when proven infeasible) and the incumbent's violation.
  void solve(int threads, int preind, int *status, double *obj, std::vector<double> *x) {
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, threads), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, preind), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    *status = ZLVgetstat(handle, lp);
    *obj = 1e75;
    x->assign(size_t(ZLVgetnumcols(handle, lp)), 0.0);
    if (*status == 101 || *status == 102) {
      ASSERT_EQ(ZLVgetobjval(handle, lp, obj), 0);
      ASSERT_EQ(ZLVgetx(handle, lp, x->data(), 0, int(x->size()) - 1), 0);
    }
  }
};

TEST_F(IndSearch, ReducedSetsReachTheEnumeratedOptimum) {
  // No big-M rows: the search enforces the conditions by node bounds and
  // indicator branching alone (without presolve), or with the rows the
  // presolve transfer makes.
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPGAP, 0.0), 0);
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPAGAP, 0.0), 0);
  int64_t branched = 0;
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    const Model m = generate(seed);
    const double best = enumerate(m);
    for (int variant = 0; variant < 8; ++variant) {
      const int plain = variant / 4, threads = 1 + (variant / 2) % 2, preind = variant % 2;
      // Plain: no heuristics, cuts or probing, so that the tree search
      // itself meets the conditions.
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_HEURFREQ, plain ? -1 : 0), 0);
      ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_CUTPASS, plain ? -1 : 0), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PROBE, plain ? -1 : 0), 0);
      ZLVfreeprob(handle, &lp);
      int st = 0;
      lp = ZLVcreateprob(handle, &st, "ind");
      ASSERT_EQ(st, 0);
      build_reduced(m);
      double obj = 0;
      std::vector<double> x;
      solve(threads, preind, &st, &obj, &x);
      SCOPED_TRACE("seed " + std::to_string(seed) + " plain " + std::to_string(plain) + " threads " +
                   std::to_string(threads) + " preind " + std::to_string(preind));
      if (best >= 1e75) {
        // Infeasible or unbounded after a presolve with dual reductions.
        EXPECT_TRUE(st == 103 || st == 119) << st << " " << errors;
        continue;
      }
      ASSERT_EQ(st, 101) << errors;
      EXPECT_NEAR(obj, best, 1e-6);
      EXPECT_LE(worst_indicator(m, x), 1e-6);
      if (preind == 0) branched += ZLVgetnodecnt(handle, lp);
    }
  }
  EXPECT_GT(branched, 0);
}

TEST_F(IndSearch, GeneratedModelsReachTheEnumeratedOptimum) {
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPGAP, 0.0), 0);
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPAGAP, 0.0), 0);
  int feasible_models = 0;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    const Model m = generate(seed);
    const double best = enumerate(m);
    feasible_models += best < 1e75;
    for (int threads : {1, 2, 3})
      for (int preind : {0, 1}) {
        ZLVfreeprob(handle, &lp);
        int st = 0;
        lp = ZLVcreateprob(handle, &st, "ind");
        ASSERT_EQ(st, 0);
        build(m);
        double obj = 0;
        std::vector<double> x;
        solve(threads, preind, &st, &obj, &x);
        SCOPED_TRACE("seed " + std::to_string(seed) + " threads " + std::to_string(threads) + " preind " +
                     std::to_string(preind));
        if (best >= 1e75) {
          EXPECT_EQ(st, 103) << errors;
          continue;
        }
        ASSERT_EQ(st, 101) << errors;
        EXPECT_NEAR(obj, best, 1e-6);
        EXPECT_LE(worst_indicator(m, x), 1e-6);
      }
  }
  EXPECT_GT(feasible_models, 20);
}

}  // namespace

namespace {

TEST_F(IndSearch, BigMRowsExtractedByPresolveKeepTheOptimum) {
  // Rows x - 1000 z <= 0 (x integer, z binary) that presolve turns into
  // indicator constraints on new columns once internal parameter 2096 is
  // at 100; with and without coefficient reduction before.
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPGAP, 0.0), 0);
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPAGAP, 0.0), 0);
  ASSERT_EQ(ZLVsetdblparam(handle, 2096, 100.0), 0);
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    Model m = generate(seed);
    for (int k = 0; k < m.nint; ++k)
      m.rows.push_back({'L', 0.0, {m.nbin + k, k % m.nbin}, {1.0, -1000.0}});
    const double best = enumerate(m);
    for (int coered : {0, 2}) {
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_COEREDIND, coered), 0);
      ZLVfreeprob(handle, &lp);
      int st = 0;
      lp = ZLVcreateprob(handle, &st, "ind");
      ASSERT_EQ(st, 0);
      build(m);
      double obj = 0;
      std::vector<double> x;
      solve(1, 1, &st, &obj, &x);
      SCOPED_TRACE("seed " + std::to_string(seed) + " coefficient reduction " + std::to_string(coered));
      if (best >= 1e75) {
        EXPECT_EQ(st, 103) << errors;
        continue;
      }
      ASSERT_EQ(st, 101) << errors;
      EXPECT_NEAR(obj, best, 1e-6);
      EXPECT_LE(worst_indicator(m, x), 1e-6);
    }
  }
}

}  // namespace

namespace {

TEST_F(IndSearch, DeterministicTeamRepeatsItsSearch) {
  // The reduced form without heuristics, cuts or probing at two threads:
  // two runs give the same nodes and objective.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_CUTPASS, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PROBE, -1), 0);
  int64_t nodes = 0;
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    const Model m = generate(seed);
    int first_nodes = -1;
    double first_obj = 0;
    for (int run = 0; run < 2; ++run) {
      ZLVfreeprob(handle, &lp);
      int st = 0;
      lp = ZLVcreateprob(handle, &st, "ind");
      ASSERT_EQ(st, 0);
      build_reduced(m);
      double obj = 0;
      std::vector<double> x;
      solve(2, 0, &st, &obj, &x);
      const int n = ZLVgetnodecnt(handle, lp);
      if (run == 0) {
        first_nodes = n;
        first_obj = obj;
        nodes += n;
      } else {
        EXPECT_EQ(n, first_nodes) << seed;
        EXPECT_EQ(obj, first_obj) << seed;
      }
    }
  }
  EXPECT_GT(nodes, 0);
}

}  // namespace

namespace {

// Facility location with continuous shares: y_i = 0 -> the load of facility
// i is 0 (an indicator on a sum of continuous columns), capacity rows, every
// customer served in full. The reference optimum is the best LP over the
// open sets (closed facilities' shares fixed at 0).
class IndFacility : public MipTest {
 protected:
  static constexpr int F = 3, C = 6;
  // The data of instance seed.
  void data(uint64_t seed) {
    Lcg g{seed * 7919};
    for (int i = 0; i < F; ++i) {
      open_cost[i] = 15 + g.next(30);
      cap[i] = 15 + g.next(25);
      for (int j = 0; j < C; ++j) ship[i][j] = 1 + g.next(6);
    }
    for (int j = 0; j < C; ++j) demand[j] = 3 + g.next(7);
  }
  double open_cost[F], cap[F], demand[C], ship[F][C];
  void build(bool with_indicators, int open_mask) {
    const int n = F + F * C;
    std::vector<double> obj(static_cast<size_t>(n)), lb(size_t(n), 0.0), ub(size_t(n), 1.0);
    std::string ct(size_t(n), 'C');
    for (int i = 0; i < F; ++i) {
      obj[size_t(i)] = open_cost[i];
      ct[size_t(i)] = 'B';
      if (open_mask >= 0) lb[size_t(i)] = ub[size_t(i)] = (open_mask >> i) & 1;
      for (int j = 0; j < C; ++j) {
        obj[size_t(F + i * C + j)] = demand[j] * ship[i][j];
        if (open_mask >= 0 && ((open_mask >> i) & 1) == 0) ub[size_t(F + i * C + j)] = 0;
      }
    }
    ASSERT_EQ(ZLVnewcols(handle, lp, n, obj.data(), lb.data(), ub.data(), open_mask >= 0 ? nullptr : ct.c_str(),
                         nullptr),
              0);
    for (int j = 0; j < C; ++j) {
      std::vector<int> ind;
      std::vector<double> val;
      for (int i = 0; i < F; ++i) ind.push_back(F + i * C + j), val.push_back(1.0);
      const double rhs = 1;
      const int beg = 0;
      ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, F, &rhs, "E", &beg, ind.data(), val.data(), nullptr, nullptr), 0);
    }
    for (int i = 0; i < F; ++i) {
      std::vector<int> ind;
      std::vector<double> val;
      for (int j = 0; j < C; ++j) ind.push_back(F + i * C + j), val.push_back(demand[j]);
      const int beg = 0;
      ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, C, &cap[i], "L", &beg, ind.data(), val.data(), nullptr, nullptr), 0);
      if (with_indicators) {
        ASSERT_EQ(ZLVaddindconstr(handle, lp, i, 1, C, 0.0, 'L', ind.data(), val.data(), nullptr), 0);
      }
    }
  }
  void fresh() {
    ZLVfreeprob(handle, &lp);
    int st = 0;
    lp = ZLVcreateprob(handle, &st, "facility");
    ASSERT_EQ(st, 0);
  }
};

TEST_F(IndFacility, ContinuousLoadsReachTheBestOpenSet) {
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPGAP, 0.0), 0);
  int checked = 0;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    data(seed);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 1), 0);
    double best = 1e75;
    for (int mask = 0; mask < (1 << F); ++mask) {
      fresh();
      build(false, mask);
      ASSERT_EQ(ZLVlpopt(handle, lp), 0);
      if (ZLVgetstat(handle, lp) != 1) continue;
      double z = 0;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
      best = std::min(best, z);
    }
    if (best >= 1e75) continue;
    ++checked;
    for (int variant = 0; variant < 4; ++variant) {
      SCOPED_TRACE(variant);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1 + variant / 2), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, variant % 2), 0);
      fresh();
      build(true, -1);
      ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
      ASSERT_EQ(ZLVgetstat(handle, lp), 101);
      double z = 0;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
      EXPECT_NEAR(z, best, 1e-6);
      std::vector<double> infeas(F);
      ASSERT_EQ(ZLVgetindconstrinfeas(handle, lp, nullptr, infeas.data(), 0, F - 1), 0);
      for (double v : infeas) EXPECT_LE(std::fabs(v), 1e-6);
    }
  }
  EXPECT_GT(checked, 6);
}

}  // namespace
