// The lazy-constraint loop of the search: models whose rows are given only
// as lazy constraints or by callbacks end at their optima on one and two
// threads, with presolve on and off; the root's lazy-row reduction and its
// line; the ways the loop ends.
#include <atomic>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "support/tsp.h"
#include "zelvo.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipdom.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"

namespace {

// Euclidean TSP on n cities with the degree rows as model rows.
using Tour = zelvo_test::Tsp;

// The shortest tour by enumeration of the orders of cities 1..n-1.
double shortest(const Tour &t) {
  std::vector<int> p(size_t(t.n - 1));
  std::iota(p.begin(), p.end(), 1);
  double best = 1e300;
  do {
    if (p.front() > p.back()) continue;
    double len = t.cost[size_t(t.edge(0, p.front()))] + t.cost[size_t(t.edge(p.back(), 0))];
    for (size_t k = 0; k + 1 < p.size(); ++k) len += t.cost[size_t(t.edge(p[k], p[k + 1]))];
    best = std::min(best, len);
  } while (std::next_permutation(p.begin(), p.end()));
  return best;
}

// Whether the edges at 1 in x form one tour through every city.
bool one_tour(const Tour &t, const double *x) {
  std::vector<int> seen(size_t(t.n), 0);
  int at = 0, from = -1, visited = 0;
  for (;;) {
    seen[size_t(at)] = 1;
    ++visited;
    int next = -1;
    for (int u = 0; u < t.n && next < 0; ++u)
      if (u != at && u != from && x[t.edge(at, u)] > 0.5) next = u;
    if (next < 0) return false;
    if (next == 0) return visited == t.n;
    if (seen[size_t(next)]) return false;
    from = at;
    at = next;
  }
}

ZLVLPptr build_tour(ZLVENVptr env, const Tour &t) {
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "tour");
  const std::vector<double> lb(size_t(t.m()), 0), ub(size_t(t.m()), 1);
  const std::vector<char> ct(size_t(t.m()), 'B');
  EXPECT_EQ(ZLVnewcols(env, lp, t.m(), t.cost.data(), lb.data(), ub.data(), ct.data(), nullptr), 0);
  std::vector<int> beg, ind;
  std::vector<double> val;
  for (int i = 0; i < t.n; ++i) {
    beg.push_back(int(ind.size()));
    for (int j = 0; j < t.n; ++j)
      if (j != i) ind.push_back(t.edge(i, j)), val.push_back(1);
  }
  const std::vector<double> rhs(size_t(t.n), 2.0);
  const std::vector<char> sense(size_t(t.n), 'E');
  EXPECT_EQ(ZLVaddrows(env, lp, 0, t.n, int(ind.size()), rhs.data(), sense.data(), beg.data(), ind.data(),
                       val.data(), nullptr, nullptr),
            0);
  return lp;
}

// Every subtour row x(delta(S)) >= 2 (S without city 0, 2 <= |S| <= n-2)
// as a lazy constraint.
void add_subtour_rows(ZLVENVptr env, ZLVLPptr lp, const Tour &t) {
  std::vector<double> rhs, val;
  std::vector<char> sense;
  std::vector<ZLVNNZ> beg;
  std::vector<int> ind;
  const unsigned full = (1u << t.n) - 2;
  for (unsigned s = 2; s < full; s += 2) {
    const int size = __builtin_popcount(s);
    if (size < 2 || size > t.n - 2) continue;
    beg.push_back(ZLVNNZ(ind.size()));
    for (int i = 0; i < t.n; ++i)
      for (int j = i + 1; j < t.n; ++j)
        if (((s >> i) & 1u) != ((s >> j) & 1u)) ind.push_back(t.edge(i, j)), val.push_back(1);
    rhs.push_back(2);
    sense.push_back('G');
  }
  ASSERT_EQ(ZLVaddlazyconstraints(env, lp, int(rhs.size()), ZLVNNZ(ind.size()), rhs.data(), sense.data(), beg.data(),
                                  ind.data(), val.data(), nullptr),
            0);
}

// Subtour rows given only as lazy constraints, by a legacy lazy-constraint
// callback or by a generic candidate callback: the enumerated optimum on 1
// and 2 threads, presolve on and off, with and without the root's cuts (so
// that the tree's nodes meet the rows); the final point and every pooled
// incumbent are single tours.
TEST(LazyLoop, TourRowsReachTheOptimum) {
  for (int n : {8, 10}) {
    const Tour t = zelvo_test::tsp_make(n, 5 + uint64_t(n));
    const double best = shortest(t);
    {
      // The degree rows alone allow shorter subtours: the rows matter.
      int status = 0;
      ZLVENVptr env = ZLVopenZELVO(&status);
      ZLVLPptr lp = build_tour(env, t);
      ASSERT_EQ(ZLVmipopt(env, lp), 0);
      double obj = 0;
      ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
      EXPECT_LT(obj, best - 0.5);
      ZLVfreeprob(env, &lp);
      ZLVcloseZELVO(&env);
    }
    for (int how = 0; how < 3; ++how)
    for (int threads : {1, 2})
      for (int presolve : {0, 1})
        for (int cuts : {0, 1}) {
          SCOPED_TRACE(n * 10000 + how * 1000 + threads * 100 + presolve * 10 + cuts);
          int status = 0;
          ZLVENVptr env = ZLVopenZELVO(&status);
          ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, threads), 0);
          ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1), 0);
          ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, presolve), 0);
          if (!cuts) {
            ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_CUTPASS, -1), 0);
          }
          ZLVLPptr lp = build_tour(env, t);
          if (how == 0) {
            add_subtour_rows(env, lp, t);
            ASSERT_GT(ZLVgetnumlazyconstraints(env, lp), 100);
          } else if (how == 1) {
            ASSERT_EQ(ZLVsetlazyconstraintcallbackfunc(env, zelvo_test::tsp_legacy_subtours, const_cast<Tour *>(&t)), 0);
          } else {
            ASSERT_EQ(ZLVcallbacksetfunc(env, lp, 0x20, zelvo_test::tsp_candidate_subtours, const_cast<Tour *>(&t)), 0);
          }
          ASSERT_EQ(ZLVmipopt(env, lp), 0);
          EXPECT_EQ(ZLVgetstat(env, lp), 101);
          double obj = 0;
          ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
          EXPECT_NEAR(obj, best, 1e-6);
          std::vector<double> x(size_t(t.m()));
          ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, t.m() - 1), 0);
          EXPECT_TRUE(one_tour(t, x.data()));
          const int pooled = ZLVgetsolnpoolnumsolns(env, lp);
          for (int k = 0; k < pooled; ++k) {
            ASSERT_EQ(ZLVgetsolnpoolx(env, lp, k, x.data(), 0, t.m() - 1), 0);
            EXPECT_TRUE(one_tour(t, x.data())) << "pooled solution " << k;
          }
          ZLVfreeprob(env, &lp);
          ZLVcloseZELVO(&env);
        }
  }
}

struct Out {
  std::string text;
};

void keep_text(void *h, const char *m) { static_cast<Out *>(h)->text += m; }

// max x0 + x1 + x2 over binaries with x0 + x1 <= 1, x1 + x2 <= 1 and
// x0 + x2 <= 1, all tight at the root optimum (1/2, 1/2, 1/2), and, when
// asked, x0 + x1 + x2 <= 2.5, slack there by 1 (and not redundant by the
// bounds alone, which would leave it to presolve).
std::string reduce_root(bool slack_row, int display, double *obj) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
  EXPECT_EQ(ZLVsetintparam(env, 2057, 1), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIPDISPLAY, display), 0);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "r");
  const double c[3] = {-1, -1, -1}, lb[3] = {0, 0, 0}, ub[3] = {1, 1, 1};
  const char ct[3] = {'B', 'B', 'B'};
  EXPECT_EQ(ZLVnewcols(env, lp, 3, c, lb, ub, ct, nullptr), 0);
  const int beg[4] = {0, 2, 4, 6}, ind[9] = {0, 1, 1, 2, 0, 2, 0, 1, 2};
  const double val[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1}, rhs[4] = {1, 1, 1, 2.5};
  const char sense[4] = {'L', 'L', 'L', 'L'};
  EXPECT_EQ(ZLVaddrows(env, lp, 0, slack_row ? 4 : 3, slack_row ? 9 : 6, rhs, sense, beg, ind, val, nullptr, nullptr),
            0);
  ZLVCHANNELptr res = nullptr, warn = nullptr, err = nullptr, log = nullptr;
  EXPECT_EQ(ZLVgetchannels(env, &res, &warn, &err, &log), 0);
  Out out;
  EXPECT_EQ(ZLVaddfuncdest(env, res, &out, keep_text), 0);
  EXPECT_EQ(ZLVmipopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 101);
  EXPECT_EQ(ZLVgetobjval(env, lp, obj), 0);
  ZLVdelfuncdest(env, res, &out, keep_text);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return out.text;
}

// The slack row leaves the root LP (one of four rows; its three nonzeros
// leave the matrix) and the optimum stays; without a slack row or at
// display level 0 there is no line.
TEST(LazyLoop, RootReductionMovesSlackRowsAndSaysSo) {
  double obj = 0;
  const std::string with = reduce_root(true, 2, &obj);
  EXPECT_NEAR(obj, -1, 1e-9);
  EXPECT_NE(with.find("Lazy constraints: 1 of 4 (NZ in A from 9 to 6)\n"), std::string::npos) << with;
  const std::string quiet = reduce_root(true, 0, &obj);
  EXPECT_NEAR(obj, -1, 1e-9);
  EXPECT_EQ(quiet.find("Lazy constraints: "), std::string::npos) << quiet;
  const std::string tight = reduce_root(false, 2, &obj);
  EXPECT_NEAR(obj, -1, 1e-9);
  EXPECT_EQ(tight.find("Lazy constraints: "), std::string::npos) << tight;
}

// The rows that leave come from the search state's row-wise copy of the
// model rows, and their slacks from the root LP: with the copy's entries
// of the slack row doubled, the lazy row carries the copy's coefficients.
using LazyRootRows = MipTest;
TEST_F(LazyRootRows, MovedRowsComeFromTheStatesRowCopy) {
  const double c[3] = {-1, -1, -1}, lb[3] = {0, 0, 0}, ub[3] = {1, 1, 1};
  const char ct[3] = {'B', 'B', 'B'};
  const int beg[4] = {0, 2, 4, 6}, ind[9] = {0, 1, 1, 2, 0, 2, 0, 1, 2};
  const double val[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1}, rhs[4] = {1, 1, 1, 2.5};
  const char sense[4] = {'L', 'L', 'L', 'L'};
  ASSERT_EQ(ZLVnewcols(handle, lp, 3, c, lb, ub, ct, nullptr), 0);
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 4, 9, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *state = lp->mipdata->search;
  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  MipWorkerContext *w = lp->mipdata->worker;
  ASSERT_EQ(mipdom_build(env, lp, state), 0);
  ASSERT_EQ(state->prop_rows, 4);
  if (state->cutlists[2] == nullptr) {
    ASSERT_EQ(mipcpool_newcutlist(env, 50, 500, kCutDupNone, 0, nullptr, &state->cutlists[2]), 0);
  }
  const auto *rb = static_cast<const int64_t *>(state->slots[MIPSLOT_PROP_ROWBEG].data);
  const auto *re = static_cast<const int64_t *>(state->slots[MIPSLOT_PROP_ROWEND].data);
  auto *rv = static_cast<double *>(state->slots[MIPSLOT_PROP_ROWVAL].data);
  for (int64_t p = rb[3]; p < re[3]; ++p) rv[p] *= 2;
  // The root LP: the relaxation, solved at (1/2, 1/2, 1/2).
  int status = 0;
  ZLVLPptr root = ZLVcreateprob(handle, &status, "root");
  ASSERT_EQ(ZLVnewcols(handle, root, 3, c, lb, ub, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVaddrows(handle, root, 0, 4, 9, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVprimopt(handle, root), 0);
  ASSERT_EQ(ZLVgetx(handle, root, w->x, 0, 2), 0);
  EXPECT_EQ(miplazy_reduce_root(env, state, lp, root, w, nullptr, 4), 0) << errors;
  CutList *lazy = miplazy_lazy_list(state);
  ASSERT_EQ(mipcpool_cutcount(lazy), 1);
  CutRecord *r = nullptr;
  ASSERT_EQ(mipcpool_getcut(lazy, 0, &r), 0);
  // The list scales its rows: the copy's row reads 2 x <= 2.5, the
  // matrix's x <= 2.5.
  ASSERT_EQ(r->nnz, 3);
  for (int32_t k = 0; k < 3; ++k) {
    EXPECT_DOUBLE_EQ(r->rhs / r->values[k], 1.25) << k;
  }
  EXPECT_EQ(ZLVgetnumnz(handle, root), 6);
  ZLVfreeprob(handle, &root);
}

// ---- Ways the loop ends -------------------------------------------------------------------

// The rows of a callback: reject the candidates with x0 at 1 by a row that
// cuts them off (x0 <= 0) or by one that holds at them (x0 <= 1).
struct Rejector {
  bool cutting = true;
  std::atomic<int> calls{0};  // the callback runs on several threads at once
};

int reject_generic(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *handle) {
  auto *r = static_cast<Rejector *>(handle);
  if (id != 0x20) return 0;
  ++r->calls;
  double x[3] = {0, 0, 0}, obj = 0;
  if (ZLVcallbackgetcandidatepoint(ctx, x, 0, 2, &obj) != 0) return 1;
  if (x[0] < 0.5) return 0;
  const double rhs = r->cutting ? 0 : 1;
  const char sense = 'L';
  const int beg = 0, ind = 0;
  const double one = 1;
  return ZLVcallbackrejectcandidate(ctx, 1, 1, &rhs, &sense, &beg, &ind, &one) != 0;
}

// The legacy callback gives x0 <= 0 at every candidate with x0 at 1, also
// when the search holds the row already.
int reject_legacy(ZLVCENVptr env, void *cbdata, int where, void *handle, int *action) {
  auto *r = static_cast<Rejector *>(handle);
  ++r->calls;
  *action = 0;
  double x[3] = {0, 0, 0};
  if (ZLVgetcallbacknodex(env, cbdata, where, x, 0, 2) != 0) return 1;
  if (x[0] < 0.5) return 0;
  const int ind = 0;
  const double one = 1;
  if (ZLVcutcallbackadd(env, cbdata, where, 1, 0.0, 'L', &ind, &one, 0) != 0) return 1;
  *action = 2;
  return 0;
}

struct EndCase {
  const char *name;
  int lazy;          // 0 none, 1 a row that always holds, 2 rows x_j <= 0 of 600 columns, 3 rows no point holds
  int generic;       // 0 none, 1 a cutting rejection, 2 a rejection by a row that holds
  int legacy;        // a legacy callback giving x0 <= 0 again and again
  int stat;
  double obj;
  int advind = 1;    // ZLV_PARAM_ADVIND: 1 the basis form of the stall test, 0 the objective, duals and point
};

// Binaries x0..x{n-1}, max 3 x0 + x1 + x2 (+ the rest at 1) with
// x0 + x1 + x2 <= 2.
TEST(LazyLoop, EndCases) {
  const EndCase cases[] = {
      {"every source satisfied", 1, 0, 0, 101, -4},
      {"more than 500 violated rows", 2, 0, 0, 101, 0},
      {"no point holds the rows", 3, 0, 0, 103, 0},
      {"rejection with cutting rows", 0, 1, 0, 101, -2},
      {"rejection whose rows hold at the point", 0, 2, 0, 101, -2},
      {"rejection whose rows hold at the point, no advanced start", 0, 2, 0, 101, -2, 0},
      {"rejection with cutting rows, no advanced start", 0, 1, 0, 101, -2, 0},
      {"legacy rows given again", 0, 0, 1, 101, -2},
  };
  for (const EndCase &k : cases) {
    SCOPED_TRACE(k.name);
    int status = 0;
    ZLVENVptr env = ZLVopenZELVO(&status);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_ADVIND, k.advind), 0);
    const int n = k.lazy == 2 ? 600 : 3;
    ZLVLPptr lp = ZLVcreateprob(env, &status, "e");
    std::vector<double> c(static_cast<size_t>(n), -1.0), lb(static_cast<size_t>(n), 0.0), ub(static_cast<size_t>(n), 1.0);
    c[0] = -3;
    const std::vector<char> ct(static_cast<size_t>(n), 'B');
    ASSERT_EQ(ZLVnewcols(env, lp, n, c.data(), lb.data(), ub.data(), ct.data(), nullptr), 0);
    const int beg = 0, ind[3] = {0, 1, 2};
    const double val[3] = {1, 1, 1}, rhs = 2;
    const char sense = 'L';
    ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 3, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
    if (k.lazy == 1) {
      const double lr = 3;
      const char ls = 'L';
      const ZLVNNZ lbeg = 0;
      ASSERT_EQ(ZLVaddlazyconstraints(env, lp, 1, 3, &lr, &ls, &lbeg, ind, val, nullptr), 0);
    } else if (k.lazy == 2) {
      std::vector<double> lr(static_cast<size_t>(n), 0.0), lv(static_cast<size_t>(n), 1.0);
      std::vector<char> ls(static_cast<size_t>(n), 'L');
      std::vector<ZLVNNZ> lbeg(static_cast<size_t>(n));
      std::vector<int> li(static_cast<size_t>(n));
      for (int j = 0; j < n; ++j) lbeg[size_t(j)] = j, li[size_t(j)] = j;
      ASSERT_EQ(ZLVaddlazyconstraints(env, lp, n, n, lr.data(), ls.data(), lbeg.data(), li.data(), lv.data(), nullptr),
                0);
    } else if (k.lazy == 3) {
      const double lr = 4;
      const char ls = 'G';
      const ZLVNNZ lbeg = 0;
      ASSERT_EQ(ZLVaddlazyconstraints(env, lp, 1, 3, &lr, &ls, &lbeg, ind, val, nullptr), 0);
    }
    Rejector rej;
    rej.cutting = k.generic != 2;
    if (k.generic) {
      ASSERT_EQ(ZLVcallbacksetfunc(env, lp, 0x20, reject_generic, &rej), 0);
    }
    if (k.legacy) {
      ASSERT_EQ(ZLVsetlazyconstraintcallbackfunc(env, reject_legacy, &rej), 0);
    }
    ASSERT_EQ(ZLVmipopt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), k.stat);
    if (k.stat == 101) {
      double obj = 0;
      ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
      EXPECT_NEAR(obj, k.obj, 1e-9);
      std::vector<double> x(static_cast<size_t>(n));
      ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, n - 1), 0);
      if (k.generic || k.legacy) {
        EXPECT_LT(x[0], 0.5);
      }
      if (k.lazy == 2) {
        EXPECT_LT(*std::max_element(x.begin(), x.end()), 0.5);
      }
    }
    if (k.generic || k.legacy) {
      EXPECT_GT(rej.calls.load(), 0);
      // A stalled rejection branches the node instead of asking again.
      EXPECT_LT(rej.calls.load(), 50);
    }
    if (k.legacy) {
      ASSERT_EQ(ZLVsetlazyconstraintcallbackfunc(env, nullptr, nullptr), 0);
    }
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

}  // namespace
