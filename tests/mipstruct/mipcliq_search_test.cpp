// Whole solves of tiny generated MIPs with packing, precedence, GUB-shaped
// and mixed rows, so that the root tables, node propagation through the
// implications and GUB links, implied-bound cuts and clique-guided
// branching all take part: every solve ends at the enumerated optimum (or
// reports the model infeasible), at one and at two threads.
#include <cmath>
#include <random>

#include "bruteforce.h"
#include "structenv.h"

namespace {

using CliqueSearchTest = StructEnv;

bruteforce::Mip generate(unsigned seed) {
  std::mt19937 g(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
  bruteforce::Mip m;
  m.objsen = pick(0, 1) ? 1 : -1;
  const int nb = pick(8, 11), n = nb + 2;
  for (int j = 0; j < n; ++j) {
    m.lb.push_back(0);
    m.ub.push_back(j < nb ? 1 : pick(3, 6));
    m.obj.push_back(m.objsen * -pick(1, 9));  // every column pays off
    m.ctype.push_back(j < nb ? 'B' : 'I');
  }
  // A knapsack over all binaries keeps the relaxation fractional.
  {
    bruteforce::Row k{'L', 0, 0, {}, {}};
    double total = 0;
    for (int j = 0; j < n; ++j) {
      k.cols.push_back(j);
      k.vals.push_back(pick(3, 9));
      total += k.vals.back() * m.ub[size_t(j)];
    }
    k.rhs = std::floor(total / 3);
    m.rows.push_back(k);
  }
  for (int i = 0, rows = pick(3, 6); i < rows; ++i) {
    bruteforce::Row r{'L', 1, 0, {}, {}};
    switch (pick(0, 3)) {
      case 0:  // packing or partitioning
        for (int j = 0; j < nb; ++j)
          if (pick(0, 2) == 0) {
            r.cols.push_back(j);
            r.vals.push_back(1);
          }
        r.sense = pick(0, 3) == 0 ? 'E' : 'L';
        break;
      case 1: {  // an integer switched by a binary: x <= u y or x >= l y
        const int y = pick(0, nb - 1), x = nb + pick(0, 1);
        r.cols = {x, y};
        const int u = pick(1, 4);
        r.vals = {1.0, double(pick(0, 1) ? -u : -1)};
        r.sense = pick(0, 2) == 0 ? 'G' : 'L';
        r.rhs = 0;
        break;
      }
      case 2: {  // GUB-shaped: members with decreasing weights link x
        const int first = pick(0, nb - 4);
        for (int k = 0; k < 4; ++k) {
          r.cols.push_back(first + k);
          r.vals.push_back(4 - k);
        }
        r.cols.push_back(nb);
        r.vals.push_back(-1);
        r.sense = pick(0, 1) ? 'E' : 'L';
        r.rhs = pick(0, 1);
        bruteforce::Row p{'L', 1, 0, {}, {}};
        p.cols.assign(r.cols.begin(), r.cols.begin() + 4);
        p.vals.assign(4, 1.0);
        m.rows.push_back(p);
        break;
      }
      default:  // mixed knapsack
        for (int j = 0; j < n; ++j)
          if (pick(0, 1) == 0) {
            r.cols.push_back(j);
            r.vals.push_back(pick(-4, 6));
          }
        r.sense = "LG"[pick(0, 1)];
        r.rhs = pick(-2, 8);
    }
    if (!r.cols.empty()) m.rows.push_back(r);
  }
  return m;
}

TEST_F(CliqueSearchTest, SolvesReachTheEnumeratedOptimum) {
  int solved = 0, infeasible = 0, nodes = 0;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    const bruteforce::Mip m = generate(seed);
    const bruteforce::Result want = bruteforce::solve(m);
    for (int threads : {1, 2}) {
      SCOPED_TRACE(threads);
      int status = 0;
      ZLVLPptr lp = ZLVcreateprob(handle, &status, "gen");
      ASSERT_EQ(status, 0);
      ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, threads), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 0), 0);
      // Presolve, probing and the root heuristics would settle most of
      // these models before the search.
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PROBE, -1), 0);
      ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
      // Without cuts the searches branch.
      for (int family : {ZLV_PARAM_FRACCUTS, ZLV_PARAM_MIRCUTS, ZLV_PARAM_FLOWCOVERS, ZLV_PARAM_COVERS,
                         ZLV_PARAM_GUBCOVERS, ZLV_PARAM_CLIQUES, ZLV_PARAM_IMPLBD, ZLV_PARAM_LANDPCUTS})
        ASSERT_EQ(ZLVsetintparam(handle, family, -1), 0);
      ASSERT_EQ(ZLVmipopt(handle, lp), 0);
      const int stat = ZLVgetstat(handle, lp);
      if (!want.feasible) {
        EXPECT_EQ(stat, 103);
        ++infeasible;
      } else {
        ASSERT_TRUE(stat == 101 || stat == 102) << stat;
        double z = 0;
        ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
        EXPECT_NEAR(z, want.objective, 1e-6 * (1 + std::fabs(want.objective)));
        ++solved;
        nodes += ZLVgetnodecnt(handle, lp);
      }
      ZLVfreeprob(handle, &lp);
    }
  }
  EXPECT_GT(solved, 60);
  EXPECT_GT(nodes, 100);  // the search branches, so node propagation runs
  EXPECT_GT(infeasible, 0);
}

}  // namespace
