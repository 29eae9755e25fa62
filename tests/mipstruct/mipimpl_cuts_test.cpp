// Implied-bound cuts: the two-term cut of an implication, the strongest
// bound at a point, the separator's acceptance rules, the row pass, and
// validity of every cut at the feasible points of tiny enumerated MIPs
// whose implication tables hold true implications on columns and row
// slacks.
#include <cmath>
#include <random>
#include <vector>

#include "bruteforce.h"
#include "structenv.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/miplimp.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/model/load.h"

namespace {

struct Cut {
  std::vector<int32_t> ind;
  std::vector<double> val;
  double rhs;
  double at(const std::vector<double> &x) const {
    double s = 0;
    for (size_t k = 0; k < ind.size(); ++k) s += val[k] * x[size_t(ind[k])];
    return s;
  }
  double coef(int32_t j) const {
    for (size_t k = 0; k < ind.size(); ++k)
      if (ind[k] == j) return val[k];
    return 0.0;
  }
};

class ImplCutTest : public StructEnv {
 protected:
  void TearDown() override {
    if (node != nullptr) ZLVfreeprob(handle, &node);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    StructEnv::TearDown();
  }
  // Loads the model, prepares a search state with an empty implication
  // table, a cut pool of one slot and a worker context.
  void build(const bruteforce::Mip &m) {
    mip = m;
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "implbd");
    ASSERT_EQ(status, 0);
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    st = lp->mipdata->search;
    ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
    ASSERT_EQ(mip_newworkerctx(env, lp), 0);
    w = lp->mipdata->worker;
    ImplicationTable *t = nullptr;
    ASSERT_EQ(mipimpl_table_create(env, &t, lp->lpdata->rows, lp->lpdata->cols), 0);
    mipsoln_replace_impltable(env, st, t);
    table = t;
    if (st->cutpool1 == nullptr) {
      ASSERT_EQ(mipcpool_newpool(env, 0, 0, &st->cutpool1), 0);
    }
    ASSERT_EQ(mipcpool_setslots(env, st->cutpool1, 1), 0);
  }
  void add(int32_t trigger, int32_t value, int32_t target, char sense, double bound) {
    const char type = target < mip.cols() ? mip.ctype[size_t(target)] : 'C';
    ASSERT_EQ(mipimpl_add(env, table, st->glb, st->gub, trigger, target, bound, type, sense, value, 0), 0);
  }
  // Global (or other) separation at x; the cuts of the slot, then cleared.
  std::vector<Cut> separate(const std::vector<double> &x, uint32_t flags, int32_t *count = nullptr) {
    for (size_t j = 0; j < x.size(); ++j) w->x[j] = x[j];
    int32_t cuts = -1;
    int64_t nz = -1;
    ZLVLP *at = node != nullptr ? node : lp;
    EXPECT_EQ(mipimpl_separate_implbd(env, lp, at, st, nullptr, w, 1000, 100000, flags, 0, &cuts, &nz), 0);
    if (count != nullptr) *count = cuts;
    std::vector<Cut> out;
    CutList *l = mipcpool_cutlist(st->cutpool1, 0);
    for (int32_t i = 0; l != nullptr && i < l->count; ++i) {
      const CutRecord *r = l->rows[i];
      if (r == nullptr || r->level < 0) continue;
      EXPECT_EQ(r->type, 8);
      EXPECT_EQ(r->sense, 'L');
      out.push_back({std::vector<int32_t>(r->indices, r->indices + r->nnz),
                     std::vector<double>(r->values, r->values + r->nnz), r->rhs});
    }
    mipcpool_clearslot(env, st->cutpool1, 0);
    return out;
  }
  bruteforce::Mip mip;
  ZLVLP *lp = nullptr;
  ZLVLP *node = nullptr;  // the node LP when its bounds differ from lp's
  MipSearchState *st = nullptr;
  MipWorkerContext *w = nullptr;
  ImplicationTable *table = nullptr;
};

// y binary, x integer in [0, u], the row x + (u - c) y <= u.
bruteforce::Mip single(double u, double c) {
  bruteforce::Mip m;
  m.obj = {0, 0};
  m.lb = {0, 0};
  m.ub = {1, u};
  m.ctype = "BI";
  m.rows.push_back({'L', u, 0, {1, 0}, {1, u - c}});
  return m;
}

TEST(ImplCutRow, TwoTermCutOfEachTriggerValueAndSense) {
  struct Case {
    int32_t v;
    char s;
    double b, c;
    double cy, cx, rhs;
  };
  const Case cases[] = {
      {1, 'U', 10, 3, 0.7, 0.1, 1.0},      // x <= 3 when y = 1, scaled by 10
      {1, 'L', 0, 0.5, 0.5, -1, 0},        // x >= 0.5 when y = 1
      {0, 'U', 1, 0.25, -0.75, 1, 0.25},   // x <= 0.25 when y = 0
      {0, 'L', -0.5, 0.5, -1, -1, -0.5},   // x >= 0.5 when y = 0
      {0, 'L', -4, 2, -1.5, -0.25, -0.5},  // scaled by 4
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << k.v << k.s << k.b << "," << k.c);
    int32_t ind[2];
    double coef[2], rhs = 0;
    mipimpl_cut_from_entry(3, k.v, 5, k.s, ind, coef, k.b, k.c, &rhs);
    EXPECT_EQ(ind[0], 3);
    EXPECT_EQ(ind[1], 5);
    EXPECT_NEAR(coef[0], k.cy, 1e-12);
    EXPECT_NEAR(coef[1], k.cx, 1e-12);
    EXPECT_NEAR(rhs, k.rhs, 1e-12);
  }
}

TEST(ImplCutRow, SubstituteMergesOrAppendsTheTarget) {
  // Cut 2 s + x3 <= 5 with s the slack of row x1 + 2 x3 <= 4 ('L'): s =
  // 4 - x1 - 2 x3 gives -2 x1 - 3 x3 <= -3.
  const int32_t cols[] = {1, 3};
  const double coefs[] = {1, 2};
  const int32_t ind[] = {10, 3};
  const double coef[] = {2, 1};
  int32_t oc[3], len = 0;
  double ov[3], rhs = 5;
  mipimpl_substitute_row(2, cols, coefs, 'L', ind, coef, 4, &len, oc, ov, &rhs, nullptr);
  ASSERT_EQ(len, 2);
  EXPECT_EQ(oc[0], 1);
  EXPECT_EQ(ov[0], -2);
  EXPECT_EQ(oc[1], 3);
  EXPECT_EQ(ov[1], -3);
  EXPECT_EQ(rhs, -3);
  // A 'G' row x1 >= 1 (s = x1 - 1) and a target outside the row.
  const int32_t ind2[] = {10, 7};
  rhs = 5;
  mipimpl_substitute_row(1, cols, coefs, 'G', ind2, coef, 1, &len, oc, ov, &rhs, nullptr);
  ASSERT_EQ(len, 2);
  EXPECT_EQ(ov[0], 2);
  EXPECT_EQ(oc[1], 7);
  EXPECT_EQ(ov[1], 1);
  EXPECT_EQ(rhs, 7);
}

// The implication x <= 3 when y = 1 on x in [0, 10]: at y = 0.5 the bound
// at the point is 6.5, at y = 0.9 it is 3.7 and x = 4 violates it.
TEST_F(ImplCutTest, ViolatedImplicationGivesScaledCut) {
  build(single(10, 3));
  add(0, 1, 1, 'U', 3);
  double e = 0;
  int64_t entry = -1;
  std::vector<double> x = {0.5, 4};
  EXPECT_GE(mipimpl_best_bound(st, 1, 'U', st->glb, st->gub, x.data(), nullptr, &entry, &e, 0, nullptr), 0);
  EXPECT_NEAR(e, 6.5, 1e-12);
  EXPECT_TRUE(separate(x, 0x100).empty());
  x[0] = 0.9;
  mipimpl_best_bound(st, 1, 'U', st->glb, st->gub, x.data(), nullptr, &entry, &e, 0, nullptr);
  EXPECT_NEAR(e, 3.7, 1e-12);
  int32_t count = 0;
  const std::vector<Cut> cuts = separate(x, 0x100, &count);
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_EQ(count, 1);
  // 0.7 y + 0.1 x <= 1, up to the pool's normalisation.
  const Cut &c = cuts[0];
  ASSERT_GT(c.coef(1), 0);
  EXPECT_NEAR(c.coef(0) / c.coef(1), 7.0, 1e-9);
  EXPECT_NEAR(c.rhs / c.coef(1), 10.0, 1e-9);
  // The same cut again is a duplicate and not counted.
  separate(x, 0x100, &count);
  EXPECT_EQ(count, 1);
  // Local implied bounds only: the node bounds equal the global ones.
  EXPECT_TRUE(separate(x, 0x40000, &count).empty());
  EXPECT_EQ(count, 0);
}

// The violation must exceed 0.01 (u - l): with x in [0, 100] and x <= 36
// when y = 1, y = 0.75 gives the bound 52 at the point.
TEST_F(ImplCutTest, ViolationOfExactlyOnePercentIsNotEnough) {
  build(single(100, 36));
  add(0, 1, 1, 'U', 36);
  int32_t count = -1;
  EXPECT_TRUE(separate({0.75, 53}, 0x100, &count).empty());
  EXPECT_EQ(count, 0);
  EXPECT_EQ(separate({0.75, 53.5}, 0x100, &count).size(), 1u);
  // Flag 0x100 alone never makes a pending local list.
  EXPECT_EQ(w->pending_impl, nullptr);
}

// A node bound tighter than the global one makes the implication local: it
// goes to the pending list with the node bound, not to the pool.
TEST_F(ImplCutTest, TighterNodeBoundGivesLocalImpliedBound) {
  build(single(10, 3));
  add(0, 1, 1, 'U', 3);
  bruteforce::Mip at_node = single(10, 3);
  at_node.ub[1] = 8;
  int status = 0;
  node = ZLVcreateprob(handle, &status, "node");
  ASSERT_EQ(bruteforce::load(handle, node, at_node), 0);
  // At the default setting the node bound must undercut the global one by
  // |10|: 8 stays global.
  std::vector<Cut> cuts = separate({0.9, 4}, 0x40000 | 0x100);
  EXPECT_EQ(cuts.size(), 1u);
  EXPECT_EQ(static_cast<PendingImplicationList *>(w->pending_impl)->count, 0);
  st->cuts.localimplbd = 3;
  st->cuts.localimplbd_factor = 0.01;
  int32_t count = -1;
  EXPECT_TRUE(separate({0.9, 4}, 0x40000 | 0x100, &count).empty());
  EXPECT_EQ(count, 1);
  auto *pending = static_cast<PendingImplicationList *>(w->pending_impl);
  ASSERT_NE(pending, nullptr);
  ASSERT_EQ(pending->count, 1);
  EXPECT_EQ(pending->positions[0], 0);
  EXPECT_EQ(pending->values[0], 8);
  // The node bounds are the separation context's: the integer column's
  // fractional node bound 8.6 is rounded inward.
  ZLVfreeprob(handle, &node);
  at_node.ub[1] = 8.6;
  node = ZLVcreateprob(handle, &status, "node");
  ASSERT_EQ(bruteforce::load(handle, node, at_node), 0);
  miplimp_pending_clear(pending);
  EXPECT_TRUE(separate({0.9, 4}, 0x40000 | 0x100, &count).empty());
  EXPECT_EQ(count, 1);
  ASSERT_EQ(pending->count, 1);
  EXPECT_EQ(pending->values[0], 8);
}

// Row pass: y = 1 forces the slack of x1 + x2 + x3 <= 2 to at least 1.
TEST_F(ImplCutTest, RowPassNeedsAGapAboveFivePercent) {
  bruteforce::Mip m;
  m.obj = {0, 0, 0, 0};
  m.lb = {0, 0, 0, 0};
  m.ub = {1, 1, 1, 1};
  m.ctype = "BBBB";
  m.rows.push_back({'L', 2, 0, {1, 2, 3}, {1, 1, 1}});
  m.rows.push_back({'L', 2, 0, {0, 1, 2, 3}, {1, 1, 1, 1}});
  build(m);
  add(0, 1, 4, 'L', 1);  // slot 4: slack of row 0
  std::vector<Cut> cuts = separate({1, 0.5, 0.5, 0.5}, 0x100);
  ASSERT_EQ(cuts.size(), 1u);
  // y + x1 + x2 + x3 <= 2.
  for (int32_t j = 0; j < 4; ++j) EXPECT_NEAR(cuts[0].coef(j) / cuts[0].coef(0), 1.0, 1e-12);
  EXPECT_NEAR(cuts[0].rhs / cuts[0].coef(0), 2.0, 1e-12);
  EXPECT_TRUE(separate({1, 0.35, 0.35, 0.35}, 0x100).empty());  // slack 0.95
}

// Tiny MIPs with every true implication the enumeration finds (columns
// and row slacks as targets, binaries and 0/1 row slacks as triggers):
// every cut holds at every feasible point.
TEST_F(ImplCutTest, CutsHoldAtEveryFeasiblePoint) {
  int total = 0, substituted = 0;
  for (unsigned seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 g(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
    bruteforce::Mip m;
    const int nb = pick(3, 5), n = nb + 2;
    for (int j = 0; j < n; ++j) {
      m.obj.push_back(0);
      m.lb.push_back(j < nb ? 0 : pick(-2, 0));
      m.ub.push_back(j < nb ? 1 : pick(2, 4));
      m.ctype.push_back(j < nb ? 'B' : 'I');
    }
    // A packing row (0/1 slack), mixed rows of both senses.
    {
      bruteforce::Row r{'L', 1, 0, {}, {}};
      for (int j = 0; j < nb; ++j)
        if (pick(0, 1) == 0) {
          r.cols.push_back(j);
          r.vals.push_back(1);
        }
      if (r.cols.size() >= 2) m.rows.push_back(r);
    }
    for (int i = 0, rows = pick(2, 3); i < rows; ++i) {
      bruteforce::Row r{"LG"[pick(0, 1)], double(pick(-2, 4)), 0, {}, {}};
      for (int j = 0; j < n; ++j)
        if (pick(0, 1) == 0) {
          r.cols.push_back(j);
          r.vals.push_back(pick(1, 4) * (pick(0, 1) ? 1 : -1));
        }
      if (!r.cols.empty()) m.rows.push_back(r);
    }
    build(m);
    const int nrows = int(m.rows.size());
    auto slack = [&](int i, const std::vector<double> &x) {
      const bruteforce::Row &r = m.rows[size_t(i)];
      double a = 0;
      for (size_t k = 0; k < r.cols.size(); ++k) a += r.vals[k] * x[size_t(r.cols[k])];
      return r.sense == 'G' ? a - r.rhs : r.rhs - a;
    };
    std::vector<std::vector<double>> feas;
    std::vector<double> x = m.lb;
    for (;;) {
      if (bruteforce::feasible(m, x)) feas.push_back(x);
      int j = 0;
      while (j < n && x[size_t(j)] >= m.ub[size_t(j)]) {
        x[size_t(j)] = m.lb[size_t(j)];
        ++j;
      }
      if (j == n) break;
      x[size_t(j)] += 1;
    }
    if (feas.empty()) {
      TearDown();
      StructEnv::SetUp();
      continue;
    }
    // Triggers: binaries, and row slacks that take only 0 and 1.
    std::vector<int32_t> triggers;
    for (int j = 0; j < nb; ++j) triggers.push_back(j);
    for (int i = 0; i < nrows; ++i) {
      bool binary = true;
      for (const auto &p : feas) binary = binary && (slack(i, p) == 0 || slack(i, p) == 1);
      if (binary) triggers.push_back(n + i);
    }
    auto value = [&](int32_t s, const std::vector<double> &p) { return s < n ? p[size_t(s)] : slack(s - n, p); };
    for (int32_t y : triggers)
      for (int v = 0; v <= 1; ++v) {
        std::vector<const std::vector<double> *> pts;
        for (const auto &p : feas)
          if (value(y, p) == v) pts.push_back(&p);
        if (pts.empty()) continue;
        for (int32_t target = nb; target < n + nrows; ++target) {
          if (target == y) continue;
          double lo = 1e30, hi = -1e30;
          for (const auto *p : pts) {
            lo = std::min(lo, value(target, *p));
            hi = std::max(hi, value(target, *p));
          }
          if (target < n) {
            if (lo > m.lb[size_t(target)]) add(y, v, target, 'L', lo);
            if (hi < m.ub[size_t(target)]) add(y, v, target, 'U', hi);
          } else if (lo > 0) {
            add(y, v, target, 'L', lo);
          }
        }
      }
    // Points in the box, binaries fractional.
    for (int trial = 0; trial < 25; ++trial) {
      std::vector<double> p(static_cast<size_t>(n));
      for (int j = 0; j < n; ++j)
        p[size_t(j)] = m.lb[size_t(j)] + (m.ub[size_t(j)] - m.lb[size_t(j)]) * (pick(0, 1000) / 1000.0);
      for (const Cut &c : separate(p, 0x100)) {
        ++total;
        if (c.ind.size() > 2) ++substituted;
        for (int32_t j : c.ind) ASSERT_LT(j, n);
        for (const auto &f : feas) ASSERT_LE(c.at(f), c.rhs + 1e-6) << "trial " << trial;
      }
    }
    TearDown();
    StructEnv::SetUp();
    lp = nullptr;
  }
  EXPECT_GT(total, 50);
  EXPECT_GT(substituted, 5);
}

// Local implied bounds worth adding at a node. y binary, x1 and x2 integer
// in [0, 100]; y = 1 forces x1 <= 3, y = 0 forces x2 >= 50. At y = 0.9 and
// node bounds x1 <= 10, x2 >= 40 the bounds at the point are x1 <= 3.7 and
// x2 >= 41; each counts when the point violates it by more than 0.01 and
// its gain over the node bound stays below 0.75 of its gain over the global
// bound (tightened by the worker's current implied-bound rows).
TEST_F(ImplCutTest, CountsLocalImpliedBoundsWorthAdding) {
  bruteforce::Mip m;
  m.obj = {0, 0, 0};
  m.lb = {0, 0, 0};
  m.ub = {1, 100, 100};
  m.ctype = "BII";
  m.rows.push_back({'L', 200, 0, {1, 2}, {1, 1}});
  build(m);
  add(0, 1, 1, 'U', 3);
  add(0, 0, 2, 'L', 50);
  ASSERT_EQ(table->count, 2);
  ASSERT_EQ(table->target[0], 1);
  ASSERT_EQ(table->target[1], 2);
  struct Case {
    const char *what;
    double lb1, ub1, lb2, ub2;
    std::vector<double> x;
    std::vector<std::pair<int64_t, double>> rows;  // the worker's current implied-bound rows
    int32_t count;
  };
  const Case cases[] = {
      {"both violated", 0, 10, 40, 100, {0.9, 4, 40.5}, {}, 2},
      {"violations below 0.01", 0, 10, 40, 100, {0.9, 3.709, 40.991}, {}, 0},
      {"node bounds equal the global ones", 0, 100, 0, 100, {0.9, 13, 4}, {}, 0},
      {"x1's row in the LP: x2 only", 0, 10, 40, 100, {0.9, 4, 40.5}, {{0, 10}}, 1},
      {"x2's row in the LP: x1 only", 0, 10, 40, 100, {0.9, 4, 40.5}, {{1, 40}}, 1},
      {"x1 fixed at the node", 3, 3, 40, 100, {0.9, 3.5, 40.5}, {}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    bruteforce::Mip at_node = m;
    at_node.lb = {0, c.lb1, c.lb2};
    at_node.ub = {1, c.ub1, c.ub2};
    int status = 0;
    if (node != nullptr) ZLVfreeprob(handle, &node);
    node = ZLVcreateprob(handle, &status, "node");
    ASSERT_EQ(bruteforce::load(handle, node, at_node), 0);
    for (size_t j = 0; j < c.x.size(); ++j) w->x[j] = c.x[j];
    auto *cur = static_cast<LocalImplicationList *>(w->localimpl92);
    miplimp_free(env, &cur);
    w->localimpl92 = nullptr;
    if (!c.rows.empty()) {
      LocalImplicationList *l = nullptr;
      ASSERT_EQ(miplimp_new(env, &l), 0);
      ASSERT_EQ(miplimp_reserve_all(env, l, int32_t(c.rows.size())), 0);
      for (size_t k = 0; k < c.rows.size(); ++k) {
        l->positions[k] = c.rows[k].first;
        l->values[k] = c.rows[k].second;
        l->rows[k] = 1 + int32_t(k);
      }
      l->count = int32_t(c.rows.size());
      w->localimpl92 = l;
    }
    int32_t count = -1;
    EXPECT_EQ(miplimp_count_candidates(env, node, st, w, &count), 0);
    EXPECT_EQ(count, c.count);
  }
  int32_t count = -1;
  EXPECT_EQ(miplimp_count_candidates(env, node, st, nullptr, &count), 1004);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(miplimp_count_candidates(env, nullptr, st, w, &count), 0);
  EXPECT_EQ(count, 0);
}

}  // namespace
