// The root structure set-up on generated MIPs: every clique and
// implication holds at every feasible point, and no feasible point leaves
// the global bounds.
#include <cmath>
#include <random>
#include <vector>

#include "bruteforce.h"
#include "structenv.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipgublink.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/model/load.h"
#include "zelvo/env/zlvparams.h"

namespace {

using CliqueRootTest = StructEnv;

// Up to 12 binaries and two integer columns: packing rows, knapsack rows,
// mixed rows with an integer column and a GUB-shaped row.
bruteforce::Mip random_mip(unsigned seed) {
  std::mt19937 g(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
  bruteforce::Mip m;
  const int nb = pick(6, 10), n = nb + 2;
  for (int j = 0; j < n; ++j) {
    m.lb.push_back(0);
    m.ub.push_back(j < nb ? 1 : 4);
    m.obj.push_back(pick(-3, 3));
    m.ctype.push_back(j < nb ? 'B' : 'I');
  }
  const int rows = pick(3, 6);
  for (int i = 0; i < rows; ++i) {
    bruteforce::Row r{};
    const int kind = pick(0, 3);
    if (kind == 0) {  // packing or partitioning
      for (int j = 0; j < nb; ++j)
        if (pick(0, 2) == 0) {
          r.cols.push_back(j);
          r.vals.push_back(1);
        }
      r.sense = pick(0, 3) == 0 ? 'E' : 'L';
      r.rhs = 1;
    } else if (kind == 1) {  // knapsack over binaries, any signs
      for (int j = 0; j < nb; ++j)
        if (pick(0, 1) == 0) {
          r.cols.push_back(j);
          r.vals.push_back(pick(-6, 8));
        }
      r.sense = "LG"[pick(0, 1)];
      r.rhs = pick(-2, 9);
    } else if (kind == 2) {  // mixed with an integer column
      for (int j = 0; j < nb; ++j)
        if (pick(0, 2) == 0) {
          r.cols.push_back(j);
          r.vals.push_back(pick(-5, 5));
        }
      r.cols.push_back(nb + pick(0, 1));
      r.vals.push_back(pick(0, 1) ? 1 : -2);
      r.sense = "LGE"[pick(0, 2)];
      r.rhs = pick(-3, 6);
    } else {  // five members with decreasing weights and a linked column
      const int first = pick(0, nb - 5);
      for (int k = 0; k < 5; ++k) {
        r.cols.push_back(first + k);
        r.vals.push_back(6 - k);
      }
      r.cols.push_back(nb);
      r.vals.push_back(-1);
      r.sense = pick(0, 1) ? 'E' : 'L';
      r.rhs = pick(0, 2);
      bruteforce::Row p{};  // the members form a clique
      p.cols.assign(r.cols.begin(), r.cols.begin() + 5);
      p.vals.assign(5, 1.0);
      p.sense = 'L';
      p.rhs = 1;
      m.rows.push_back(p);
    }
    if (!r.cols.empty()) m.rows.push_back(r);
  }
  return m;
}

TEST_F(CliqueRootTest, GeneratedMipsKeepEveryFeasiblePoint) {
  int cliques = 0, implications = 0, links = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    const bruteforce::Mip m = random_mip(seed);
    int status = 0;
    ZLVLP *lp = ZLVcreateprob(handle, &status, "root");
    ASSERT_EQ(status, 0);
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    MipSearchState *st = lp->mipdata->search;
    ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
    mipsoln_countintvars(env, lp, st);
    // Feasible points of the model.
    const int n = m.cols();
    std::vector<std::vector<double>> feas;
    std::vector<double> x(static_cast<size_t>(n), 0.0);
    for (;;) {
      if (bruteforce::feasible(m, x)) feas.push_back(x);
      int j = 0;
      while (j < n && x[size_t(j)] >= m.ub[size_t(j)]) x[size_t(j++)] = 0;
      if (j == n) break;
      x[size_t(j)] += 1;
    }
    const int s = mipcliq_root_setup(env, lp, st);
    if (s == 103) {
      EXPECT_TRUE(feas.empty()) << "seed " << seed;
    } else {
      ASSERT_EQ(s, 0) << "seed " << seed;
      auto *t = static_cast<CliqueTable *>(st->cliques);
      auto *impl = static_cast<ImplicationTable *>(st->slots[MIPSLOT_IMPLICATIONS].data);
      ASSERT_NE(t, nullptr);
      cliques += t->count;
      implications += int(mipimpl_count(impl));
      links += mipgublink_present(st);
      for (const auto &p : feas) {
        for (int j = 0; j < n; ++j)
          ASSERT_TRUE(st->glb[j] - 1e-9 <= p[size_t(j)] && p[size_t(j)] <= st->gub[j] + 1e-9) << "seed " << seed;
        for (int32_t c = 0; c < t->count; ++c) {
          int trues = 0;
          for (int32_t q = 0; q < t->lengths[c]; ++q) trues += literal_true(t->literals[c][q], p) ? 1 : 0;
          ASSERT_LE(trues, 1) << "seed " << seed << " clique " << c;
        }
        for (int64_t e = 0; e < mipimpl_count(impl); ++e) {
          int32_t trig = 0, val = 0, tg = 0;
          char sense = 0;
          double b = 0;
          mipimpl_get_entry(impl, e, &trig, &val, &tg, &sense, &b, nullptr);
          if (std::fabs(b) >= 1e75 || tg >= n || std::fabs(p[size_t(trig)] - val) > 0.5) continue;
          if (sense == 'L')
            EXPECT_GE(p[size_t(tg)], b - 1e-9) << "seed " << seed;
          else
            EXPECT_LE(p[size_t(tg)], b + 1e-9) << "seed " << seed;
        }
      }
    }
    // The state frees its tables with the problem.
    ZLVfreeprob(handle, &lp);
  }
  EXPECT_GT(cliques, 40);
  EXPECT_GT(implications, 10);
  EXPECT_GT(links, 0);
}


// A search state prepared for the root set-up of m.
MipSearchState *prepared(ZLVENV *env, ZLVENVptr handle, ZLVLP **lp, const bruteforce::Mip &m) {
  int status = 0;
  *lp = ZLVcreateprob(handle, &status, "root");
  if (status != 0 || bruteforce::load(handle, *lp, m) != 0 || mip_resetmipdata(env, *lp) != 0 ||
      mipsoln_setupsearch(env, *lp, 0, 0, nullptr) != 0)
    return nullptr;
  MipSearchState *st = (*lp)->mipdata->search;
  if (mipsoln_preparesearch(env, *lp, st) != 0) return nullptr;
  mipsoln_countintvars(env, *lp, st);
  return st;
}

// With presolve off and a probing level below 1 the table is only refreshed
// against the fixings: no GUB links (nor growth, domination removal or
// probing); with presolve on, or from level 1, the links are built.
TEST_F(CliqueRootTest, PresolveOffBelowLevelOneOnlyRefreshesTheTable) {
  // The first generated model whose default set-up builds GUB links.
  bruteforce::Mip m;
  bool found = false;
  for (unsigned seed = 1; seed <= 40 && !found; ++seed) {
    m = random_mip(seed);
    ZLVLP *lp = nullptr;
    MipSearchState *st = prepared(env, handle, &lp, m);
    ASSERT_NE(st, nullptr);
    st->probe_level = 0;
    found = mipcliq_root_setup(env, lp, st) == 0 && mipgublink_present(st) != 0;
    ZLVfreeprob(handle, &lp);
  }
  ASSERT_TRUE(found);
  struct Case {
    int preind, probe, links;
  };
  for (const Case &c : {Case{1, 0, 1}, Case{0, 0, 0}, Case{0, -1, 0}, Case{0, 1, 1}}) {
    SCOPED_TRACE(c.preind * 10 + c.probe);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, c.preind), 0);
    ZLVLP *lp = nullptr;
    MipSearchState *st = prepared(env, handle, &lp, m);
    ASSERT_NE(st, nullptr);
    st->probe_level = c.probe;
    EXPECT_EQ(mipcliq_root_setup(env, lp, st), 0);
    EXPECT_EQ(mipgublink_present(st), c.links);
    ASSERT_NE(st->cliques, nullptr);
    EXPECT_GT(static_cast<CliqueTable *>(st->cliques)->count, 0);
    ZLVfreeprob(handle, &lp);
  }
}

// Six two-literal cliques chain x0 = 1 to x0 = 0 and back, so no point is
// feasible; below probing level 0 (no growth, probing or merging) the
// one-level probing on the cliques misses it, the equivalent literals find
// it, and bit 3 of hidden 2200 skips them.
TEST_F(CliqueRootTest, EquivalentLiteralsFollowBitThree) {
  bruteforce::Mip m;
  for (int j = 0; j < 5; ++j) {
    m.lb.push_back(0);
    m.ub.push_back(1);
    m.obj.push_back(1);
    m.ctype.push_back('B');
  }
  m.rows.push_back({'L', 0, 0, {0, 1}, {1, -1}});    // x0 = 1 -> x1 = 1
  m.rows.push_back({'L', 0, 0, {1, 2}, {1, -1}});    // x1 = 1 -> x2 = 1
  m.rows.push_back({'L', 1, 0, {0, 2}, {1, 1}});     // x2 = 1 -> x0 = 0
  m.rows.push_back({'L', -1, 0, {0, 3}, {-1, -1}});  // x0 = 0 -> x3 = 1
  m.rows.push_back({'L', 0, 0, {3, 4}, {1, -1}});    // x3 = 1 -> x4 = 1
  m.rows.push_back({'L', 0, 0, {4, 0}, {1, -1}});    // x4 = 1 -> x0 = 1
  for (int bits : {0, 8}) {
    SCOPED_TRACE(bits);
    ASSERT_EQ(zlvparams_set_long(env, 2200, bits), 0);
    ZLVLP *lp = nullptr;
    MipSearchState *st = prepared(env, handle, &lp, m);
    ASSERT_NE(st, nullptr);
    st->probe_level = -1;
    EXPECT_EQ(mipcliq_root_setup(env, lp, st), bits == 0 ? 103 : 0);
    ZLVfreeprob(handle, &lp);
  }
}

}  // namespace
