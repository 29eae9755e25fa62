// Bit-flip local search: the encoding of wider columns, start points, the
// incremental flip against a full recompute, tabu and aspiration, the
// objective target of a call, and runs of code 34 whose offers must hold
// on the model as read with the node LP put back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "../mipstruct/bruteforce.h"
#include "heur/heur_lpstate.h"
#include "heur_fixture.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur5.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/util.h"
#include "heur_nodelp.h"

namespace {

bruteforce::Mip box(int n, double lb, double ub, char type) {
  bruteforce::Mip m;
  m.obj.assign(size_t(n), 1.0);
  m.lb.assign(size_t(n), lb);
  m.ub.assign(size_t(n), ub);
  m.ctype = std::string(size_t(n), type);
  return m;
}

// Covering rows over binaries with costs, a knapsack row, and an integer
// column in [0, 6] in some rows.
bruteforce::Mip covering(uint64_t seed, int n, int m, bool with_int) {
  return heurfix::covering_with_knapsack(seed, n, m, with_int, false);
}

class LocalSearch : public heurfix::NodeLpTest {
 protected:
  void drop_problem() override {
    if (ls != nullptr) mipheur5_free_state(env, &ls);
    NodeLpTest::drop_problem();
  }
  void prepare(const bruteforce::Mip &m) {
    model = m;
    ASSERT_NO_FATAL_FAILURE(load_problem(m, "mip"));
    // Infeasible relaxations leave the worker's point as it is.
    (void)solution_getx(env, node, md->worker->x, 0, m.cols() - 1);
  }
  LocalSearchOptions options(int32_t li = INT32_MAX, int32_t lc = INT32_MAX) {
    LocalSearchOptions o;
    mipheur5_default_options(env, &o);
    o.range1 = li;
    o.range2 = lc;
    return o;
  }
  int build(const LocalSearchOptions &o, int norand = 0) {
    if (ls != nullptr) mipheur5_free_state(env, &ls);
    return mipheur5_build_state(env, lp, node, state, md, norand, &o, &ls);
  }
  bool incumbent_feasible() {
    const double *x = mipincum_solution_get_x(&state->incumbent->record->solution);
    if (x == nullptr) return false;
    std::vector<double> v(x, x + model.cols());
    return bruteforce::feasible(model, v, 1e-6);
  }

  LocalSearchState *ls = nullptr;
  bruteforce::Mip model;
};

TEST_F(LocalSearch, EncodingOfWiderColumns) {
  struct Case {
    char type;
    double lb, ub;
    int32_t limit;  // of the column's kind; the other kind's limit stays 1
    bool applicable;
    int32_t extra;  // extra bits
    int32_t shifted;
    double bound_rhs;  // of the one bound row, when there is one
  } cases[] = {
      {'B', 0, 1, 0, true, 0, 0, 0},         // binaries need no limit
      {'I', 0, 5, 1, false, 0, 0, 0},        // default limit: too wide
      {'I', 3, 4, 1, true, 0, 1, 0},         // one shifted bit
      {'I', 0, 5, 4, true, 3, 0, 5},         // weights 2, 4, 8 and <= 5
      {'I', 0, 100, -2, true, 1, 0, 100},    // clamped: one extra bit, row <= 100
      {'I', 0, 5, 0, false, 0, 0, 0},        // limit 0 for a non-binary column
      {'C', 0, 3e9, 30, false, 0, 0, 0},     // too wide without clamping
      {'C', -2, 1, 4, true, 2, 1, 3},        // shifted by -2, range 3
  };
  for (const Case &c : cases) {
    bruteforce::Mip m = box(2, c.lb, c.ub, c.type);
    m.rows.push_back({'L', 10, 0, {0, 1}, {1, 1}});
    prepare(m);
    const LocalSearchOptions o = c.type == 'C' ? options(1, c.limit) : options(c.limit, 1);
    ASSERT_EQ(build(o), 0);
    ASSERT_EQ(ls != nullptr, c.applicable) << c.type << " [" << c.lb << ", " << c.ub << "] limit " << c.limit;
    if (ls == nullptr) continue;
    EXPECT_EQ(ls->e, 2 * c.extra);
    EXPECT_EQ(ls->nshift, 2 * c.shifted);
    EXPECT_EQ(ls->mx, c.extra > 0 ? 2 : 0);
    if (c.extra > 0) {
      EXPECT_EQ(ls->xrhs[0], c.bound_rhs);
      // The extra bits carry the column's coefficients times their weight.
      for (int32_t k = 0; k < c.extra; ++k) {
        EXPECT_EQ(ls->bval[ls->n + k], std::ldexp(1.0, k + 1));
        EXPECT_EQ(ls->eobj[k], std::ldexp(1.0, k + 1));
      }
    }
    if (c.shifted) {
      EXPECT_EQ(ls->rhs[0], 10 - 2 * c.lb);
    }
  }
}

TEST_F(LocalSearch, StartPointsAndTheirValues) {
  bruteforce::Mip m = box(6, 0, 5, 'I');
  m.rows.push_back({'L', 30, 0, {0, 1, 2, 3, 4, 5}, {1, 1, 1, 1, 1, 1}});
  prepare(m);
  ASSERT_EQ(build(options(4, 1)), 0);
  ASSERT_NE(ls, nullptr);
  int inf = 0;
  // Mode 4: the lowest bit of this generator alternates.
  ASSERT_EQ(mipheur5_start_point(ls, 4, nullptr, &inf, 1e75), 0);
  for (int32_t b = 1; b < ls->n + ls->e; ++b) EXPECT_NE(ls->bits[b], ls->bits[b - 1]) << b;
  // A vector start decomposes from the highest weight down.
  const std::vector<double> v{0, 1, 2, 3, 4, 5};
  ASSERT_EQ(mipheur5_start_point(ls, 8, v.data(), &inf, 1e75), 0);
  std::vector<double> x(6);
  mipheur5_bits_to_x(ls, x.data());
  EXPECT_EQ(x, v);
  // Without incumbent values the incumbent start takes the lower bounds.
  ASSERT_EQ(mipheur5_start_point(ls, 3, nullptr, &inf, 1e75), 0);
  mipheur5_bits_to_x(ls, x.data());
  EXPECT_EQ(x, std::vector<double>(6, 0.0));
  // Expanded continuous columns decompose the same way; an unexpanded one
  // starts at 0.
  bruteforce::Mip c = box(3, 0, 7, 'C');
  c.ub[2] = 1;
  c.rows.push_back({'L', 30, 0, {0, 1, 2}, {1, 1, 1}});
  prepare(c);
  ASSERT_EQ(build(options(1, 4)), 0);
  ASSERT_NE(ls, nullptr);
  const std::vector<double> vc{3, 6.6, 1};
  ASSERT_EQ(mipheur5_start_point(ls, 8, vc.data(), &inf, 1e75), 0);
  x.assign(3, -1.0);
  mipheur5_bits_to_x(ls, x.data());
  EXPECT_EQ(x, std::vector<double>({3, 7, 0}));  // 6.6: 4 + 2, then 0.6 > 0.5
  // A row no flip can repair.
  bruteforce::Mip e = box(2, 0, 1, 'B');
  e.rows.push_back({'G', 3, 0, {0, 1}, {1, 1}});
  prepare(e);
  ASSERT_EQ(build(options()), 0);
  ASSERT_EQ(mipheur5_start_point(ls, 2, nullptr, &inf, 1e75), 0);
  EXPECT_EQ(inf, -1);
}

// After every flip the incremental state equals a full recompute of the
// same bits: activities, violated count, total score and helpful counts.
TEST_F(LocalSearch, FlipAgreesWithRecompute) {
  uint64_t seed = 7;
  auto next = [&](int lo, int hi) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + int((seed >> 33) % uint64_t(hi - lo + 1));
  };
  for (int trial = 0; trial < 30; ++trial) {
    bruteforce::Mip m;
    const int n = next(3, 8);
    for (int j = 0; j < n; ++j) {
      m.obj.push_back(next(-3, 3));
      m.lb.push_back(next(-1, 0));
      m.ub.push_back(m.lb.back() + next(1, 5));
      m.ctype += m.lb.back() == 0 && m.ub.back() == 1 ? 'B' : 'I';
    }
    for (int i = 0; i < next(1, 5); ++i) {
      bruteforce::Row r{"LGE"[next(0, 2)], double(next(-3, 6)), 0, {}, {}};
      for (int j = 0; j < n; ++j)
        if (int a = next(-3, 3); a != 0) {
          r.cols.push_back(j);
          r.vals.push_back(a);
        }
      if (!r.cols.empty()) m.rows.push_back(r);
    }
    if (m.rows.empty()) continue;
    prepare(m);
    ASSERT_EQ(build(options(4, 4)), 0);
    ASSERT_NE(ls, nullptr);
    LocalSearchState *ref = nullptr;
    const LocalSearchOptions o = options(4, 4);
    ASSERT_EQ(mipheur5_build_state(env, lp, node, state, md, 0, &o, &ref), 0);
    ASSERT_NE(ref, nullptr);
    int inf = 0;
    // A target that cuts the objective makes the pseudo-row take part.
    const double target = double(next(-4, 2));
    ASSERT_EQ(mipheur5_start_point(ls, 1, nullptr, &inf, target), 0);
    if (inf != 0) {
      mipheur5_free_state(env, &ref);
      continue;
    }
    const int32_t nb = ls->n + ls->e, nr = ls->m + ls->mx;
    for (int step = 0; step < 40; ++step) {
      const int32_t bit = next(0, nb - 1);
      double objterm = 0;
      const double predicted = mipheur5_flip_score(ls, bit, &objterm);
      ASSERT_EQ(mipheur5_flip(ls, bit, &inf), 0);
      if (inf != 0) break;
      std::memcpy(ref->bits, ls->bits, size_t(nb));
      int rinf = 0;
      ref->cutoff = ls->cutoff;
      ASSERT_EQ(mipheur5_recompute(ref, &rinf), 0);
      ASSERT_EQ(rinf, 0);
      const std::string what = "trial " + std::to_string(trial) + " step " + std::to_string(step);
      EXPECT_NEAR(ls->total, ref->total, 1e-9) << what;
      EXPECT_NEAR(predicted, ref->total, 1e-9) << what;
      EXPECT_EQ(ls->nviol, ref->nviol) << what;
      EXPECT_NEAR(ls->objact, ref->objact, 1e-9) << what;
      for (int32_t i = 0; i < nr; ++i) {
        EXPECT_NEAR(ls->act[i], ref->act[i], 1e-9) << what;
        EXPECT_EQ(ls->lcnt[i], ref->lcnt[i]) << what;
        EXPECT_EQ(ls->gcnt[i], ref->gcnt[i]) << what;
        EXPECT_GE(ls->llen[i], ls->lcnt[i]) << what;
        EXPECT_GE(ls->glen[i], ls->gcnt[i]) << what;
        // Every violated row is listed.
        if (ls->score[i] > 0) {
          bool listed = false;
          for (int32_t p = 0; p < ls->vlen; ++p) listed = listed || ls->vlist[p] == i;
          EXPECT_TRUE(listed) << what << " row " << i;
        }
      }
      EXPECT_EQ(ls->objcnt, ref->objcnt) << what;
    }
    mipheur5_free_state(env, &ref);
  }
}

// The rows' lists after a recompute hold, for each row, the bits of the
// pass in their order: the first added bit is the head and the walk from it
// meets the others from the last added back. A model with more entries than
// one node block has its lists laid out row by row; the rings must be the
// ones of adding during the pass, at the first start and after flips.
TEST_F(LocalSearch, RecomputeKeepsEachListInPassOrder) {
  uint64_t seed = 11;
  auto next = [&](int lo, int hi) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + int((seed >> 33) % uint64_t(hi - lo + 1));
  };
  bruteforce::Mip m = box(700, 0, 1, 'B');
  for (int i = 0; i < 36; ++i) {
    bruteforce::Row r{"LGE"[i % 3], double(next(1, 6)), 0, {}, {}};
    for (int j = 0; j < 700; ++j)
      if (next(0, 3) == 0) {
        r.cols.push_back(j);
        r.vals.push_back(next(0, 1) == 0 ? -double(next(1, 3)) : double(next(1, 3)));
      }
    m.rows.push_back(r);
  }
  prepare(m);
  ASSERT_EQ(build(options()), 0);
  ASSERT_NE(ls, nullptr);
  const int32_t nb = ls->n + ls->e, nr = ls->m + ls->mx;
  int64_t entries = 0;
  for (int32_t b = 0; b < ls->n; ++b) entries += ls->ccnt[b];
  ASSERT_GT(entries, 4096);
  ASSERT_EQ(ls->e, 0);
  // Each list as the pass adds to it: bits ascending, entries in order.
  auto expected = [&](int32_t i, bool at_most) {
    std::vector<std::pair<int32_t, double>> v;
    for (int32_t b = 0; b < ls->n; ++b) {
      auto visit = [&](int32_t r, double a) {
        if (r != i || a == 0.0) return;
        const char sn = i < ls->m ? ls->sense[i] : 'L';
        const double h = (2.0 * ls->bits[b] - 1.0) * a;
        if (h > 0 ? at_most && (sn == 'L' || sn == 'E') : !at_most && (sn == 'G' || sn == 'E'))
          v.emplace_back(b, a);
      };
      for (int64_t p = ls->cbeg[b]; p < ls->cbeg[b] + ls->ccnt[b]; ++p) visit(ls->cind[p], ls->cval[p]);
      if (ls->brow[b] >= 0) visit(ls->brow[b], ls->bval[b]);
    }
    return v;
  };
  auto ring = [](LocalSearchNode *head, int32_t len) {
    std::vector<std::pair<int32_t, double>> v;
    if (head == nullptr) return v;
    v.emplace_back(head->bit, head->coef);
    for (LocalSearchNode *p = head->next; p != head && int32_t(v.size()) <= len; p = p->next)
      v.emplace_back(p->bit, p->coef);
    // Head first, then from the last added back to the second.
    std::reverse(v.begin() + 1, v.end());
    return v;
  };
  auto check = [&](const char *when) {
    for (int32_t i = 0; i < nr; ++i) {
      EXPECT_EQ(ring(ls->lhead[i], ls->llen[i]), expected(i, true)) << when << " at-most list of row " << i;
      EXPECT_EQ(ring(ls->ghead[i], ls->glen[i]), expected(i, false)) << when << " at-least list of row " << i;
    }
  };
  int inf = 0;
  ASSERT_EQ(mipheur5_start_point(ls, 1, nullptr, &inf, 1e75), 0);
  ASSERT_EQ(inf, 0);
  check("first start");
  for (int step = 0; step < 200 && inf == 0; ++step) ASSERT_EQ(mipheur5_flip(ls, next(0, nb - 1), &inf), 0);
  ASSERT_EQ(mipheur5_recompute(ls, &inf), 0);
  check("after flips");
}

TEST_F(LocalSearch, TabuTenureAndAspiration) {
  // x0 + x1 >= 1 and x2 + x3 >= 1, all at 0.
  bruteforce::Mip m = box(4, 0, 1, 'B');
  m.rows.push_back({'G', 1, 0, {0, 1}, {1, 1}});
  m.rows.push_back({'G', 1, 0, {2, 3}, {1, 1}});
  prepare(m);
  ASSERT_EQ(build(options(), 1), 0);
  int inf = 0;
  ASSERT_EQ(mipheur5_start_point(ls, 1, nullptr, &inf, 1e75), 0);
  ASSERT_EQ(mipheur5_flip(ls, 0, &inf), 0);
  // Without randomness the bit stays tabu for 16 more clock ticks.
  EXPECT_EQ(ls->clock, 1);
  EXPECT_EQ(ls->tabu[0], 17);
  // Flip x0 back: the row is violated again and x0 is tabu; its flip
  // beats the best score of the descent, so it is still chosen over x1.
  ls->tabu[0] = ls->tabu[1] = 100;
  ls->bits[0] = 0;
  ASSERT_EQ(mipheur5_recompute(ls, &inf), 0);
  LocalSearchPick rec{-1, 1e20, 1e20, 0};
  LocalSearchNode *head = ls->ghead[0];
  mipheur5_pick_best(ls, &head, &rec, ls->total);
  EXPECT_GE(rec.bit, 0);
  EXPECT_LT(rec.score, ls->total);
  // With a reference it cannot beat, the tabu bit is skipped.
  ls->tabu[0] = 100;
  ls->tabu[1] = 0;
  LocalSearchPick rec2{-1, 1e20, 1e20, 0};
  head = ls->ghead[0];
  mipheur5_pick_best(ls, &head, &rec2, -1.0);
  EXPECT_EQ(rec2.bit, 1);
  // Equal scores: the bit whose value differs from its best value wins.
  ls->tabu[0] = ls->tabu[1] = 0;
  ls->best[0] = 1;  // x0 differs from its best value, x1 does not
  LocalSearchPick rec3{-1, 1e20, 1e20, 0};
  head = ls->ghead[0];
  mipheur5_pick_best(ls, &head, &rec3, -1.0);
  EXPECT_EQ(rec3.bit, 0);
  // An 'E' row below its right-hand side is repaired from its G side.
  bruteforce::Mip q = box(2, 0, 1, 'B');
  q.rows.push_back({'E', 1, 0, {0, 1}, {1, 1}});
  prepare(q);
  ASSERT_EQ(build(options(), 1), 0);
  ASSERT_EQ(mipheur5_start_point(ls, 1, nullptr, &inf, 1e75), 0);
  EXPECT_EQ(ls->gcnt[0], 2);
  EXPECT_EQ(ls->lcnt[0], 0);
  const int32_t bit = mipheur5_choose(ls, ls->total);
  EXPECT_TRUE(bit == 0 || bit == 1);
}

// 3 x0 - x1 <= -2 at all ones: x0 is the row's only helpful bit, and
// flipping it leaves the row violated with none; the flip stops there,
// before the tabu clock moves.
TEST_F(LocalSearch, FlipLeavingARowWithoutHelpfulBitIsInfeasible) {
  bruteforce::Mip m = box(2, 0, 1, 'B');
  m.rows.push_back({'L', -2, 0, {0, 1}, {3, -1}});
  prepare(m);
  ASSERT_EQ(build(options(), 1), 0);
  int inf = 0;
  ASSERT_EQ(mipheur5_start_point(ls, 2, nullptr, &inf, 1e75), 0);
  ASSERT_EQ(inf, 0);
  EXPECT_EQ(ls->lcnt[0], 1);
  ASSERT_EQ(mipheur5_flip(ls, 0, &inf), 0);
  EXPECT_EQ(inf, -1);
  EXPECT_EQ(ls->clock, 0);
}

TEST_F(LocalSearch, CallsAndTheirTargets) {
  prepare(covering(3, 10, 8, false));
  const LpState before = lp_state(handle, node);
  LocalSearchOptions o = options();
  struct Case {
    int64_t passes;
    bool searches;
  } passes[] = {{-9, false}, {-3, true}, {0, true}};
  for (const Case &c : passes) {
    o.effort = c.passes;
    int applicable = -1, found = -1;
    double obj = 0;
    int64_t moves = -1;
    LocalSearchState *cache = nullptr;
    ASSERT_EQ(mipheur5_run(env, state, lp, node, md, nullptr, record, &o, &applicable, &found, &obj, 0, &cache,
                           &moves),
              0);
    EXPECT_EQ(applicable, 1);
    EXPECT_EQ(cache != nullptr, c.searches) << c.passes;
    if (cache != nullptr) mipheur5_free_state(env, &cache);
    if (found) {
      EXPECT_TRUE(incumbent_feasible());
    }
    EXPECT_EQ(lp_state(handle, node), before);
  }
  // With an incumbent and the default relative target 0 nothing is
  // searched; with 0.05 the search runs toward 5% below it.
  o.effort = 0;
  int applicable = 0, found = 0;
  double obj = 0;
  ASSERT_EQ(mipheur5_localsearch(env, state, lp, node, md, nullptr, record, &o, &applicable, &found, &obj, 0), 0);
  ASSERT_LT(mipincum_get_objval(state->incumbent), 1e75);
  const double z = mipincum_get_objval(state->incumbent);
  o.target_fraction = 0.0;
  int64_t moves = -1;
  ASSERT_EQ(mipheur5_run(env, state, lp, node, md, nullptr, record, &o, &applicable, &found, &obj, 0, nullptr, &moves),
            0);
  EXPECT_EQ(applicable, 1);
  EXPECT_EQ(moves, 0);
  o.target_fraction = 0.05;
  o.start_mode = 3;
  ASSERT_EQ(mipheur5_run(env, state, lp, node, md, nullptr, record, &o, &applicable, &found, &obj, 0, nullptr, &moves),
            0);
  if (found) {
    EXPECT_LT(obj, z);
    EXPECT_TRUE(incumbent_feasible());
  }
  EXPECT_EQ(lp_state(handle, node), before);
  // Both limits 0 on a problem with a general integer: not applicable.
  prepare(covering(5, 8, 6, true));
  o = options(0, 0);
  ASSERT_EQ(mipheur5_localsearch(env, state, lp, node, md, nullptr, record, &o, &applicable, &found, &obj, 0), 0);
  EXPECT_EQ(applicable, 0);
}

// Code 34 through the dispatcher's table on generated problems: every
// accepted point holds on the model as read and the node LP comes back.
TEST_F(LocalSearch, Code34OffersHold) {
  int offers = 0;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    prepare(covering(seed, 14, 12, seed % 2 == 0));
    const LpState before = lp_state(handle, node);
    LocalSearchOptions o = options(-4, 4);
    LocalSearchCall arg{&o, 1};
    HeurCall call{env, state, lp, nullptr, node, md, nullptr, record, nullptr, 0, 0, 0, &arg, 34, 1e75, 0};
    int found = -1;
    double obj = 0;
    ASSERT_NE(heurmgr_code_fn(34), nullptr);
    ASSERT_EQ(heurmgr_code_fn(34)(&call, &found, &obj), 0) << seed;
    EXPECT_EQ(arg.applicable, 1);
    EXPECT_EQ(lp_state(handle, node), before) << seed;
    if (!found) continue;
    ++offers;
    EXPECT_TRUE(incumbent_feasible()) << seed;
    EXPECT_LT(obj, 1e75);
  }
  EXPECT_GT(offers, 6);
}

}  // namespace

namespace {

// Maximisation with a shifted column: the target bounds the objective
// x0 + x1 from below, and the pseudo-row's activity counts only the bits,
// so the shift comes off the target's bound: target 7 (min form -7) over
// x0 in [3, 4] and x1 in [2, 3] asks for both bits.
TEST_F(LocalSearch, MaximisationTargetOverShiftedColumns) {
  bruteforce::Mip m;
  m.objsen = -1;
  m.obj = {1, 1};
  m.lb = {3, 2};
  m.ub = {4, 3};
  m.ctype = "II";
  m.rows.push_back({'L', 10, 0, {0, 1}, {1, 1}});
  prepare(m);
  ASSERT_EQ(build(options(), 1), 0);
  ASSERT_NE(ls, nullptr);
  int inf = 0;
  ASSERT_EQ(mipheur5_start_point(ls, 1, nullptr, &inf, -7.0), 0);
  ASSERT_EQ(inf, 0);
  EXPECT_GT(ls->objscore, 0);
  ASSERT_EQ(mipheur5_flip(ls, 0, &inf), 0);
  EXPECT_GT(ls->objscore, 0);
  ASSERT_EQ(mipheur5_flip(ls, 1, &inf), 0);
  EXPECT_EQ(ls->objscore, 0);
  EXPECT_EQ(ls->nviol, 0);
  std::vector<double> x(2);
  mipheur5_bits_to_x(ls, x.data());
  EXPECT_EQ(x, (std::vector<double>{4, 3}));
  // A target beyond the best point (min form -8) cannot be met.
  ASSERT_EQ(mipheur5_start_point(ls, 2, nullptr, &inf, -8.0), 0);
  EXPECT_EQ(inf, 1);
}

}  // namespace
