// Generic-callback queries of a node (local bounds, relaxation status and
// duals) and the requests that act on the search (candidate rejections,
// posted solutions), on contexts filled the way the invokers fill them and
// inside a real branch-and-cut run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/callback.h"
#include "zelvo/mip/callback_invoke.h"
#include "zelvo/api/callback_relaxpi.h"
#include "zelvo/mip/callback_points.h"
#include "zelvo/mip/callback_requests.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// A small maximisation knapsack in 0-1 columns with a fractional root.
void knapsack(ZLVENVptr h, ZLVLPptr lp, int n) {
  std::vector<double> obj, a, lb(size_t(n), 0.0), ub(size_t(n), 1.0);
  double total = 0;
  for (int j = 0; j < n; ++j) {
    a.push_back(3 + (7 * j) % 11);
    obj.push_back(a.back() + (5 * j) % 7);
    total += a.back();
  }
  ASSERT_EQ(ZLVnewcols(h, lp, n, obj.data(), lb.data(), ub.data(), std::string(size_t(n), 'B').c_str(), nullptr),
            0);
  std::vector<int> ind;
  for (int j = 0; j < n; ++j) ind.push_back(j);
  // Two rows, the second a loose copy, so that the duals have two entries.
  std::vector<int> beg = {0, n};
  std::vector<int> ind2 = ind;
  ind2.insert(ind2.end(), ind.begin(), ind.end());
  std::vector<double> a2 = a;
  a2.insert(a2.end(), a.begin(), a.end());
  const double rhs[2] = {std::floor(total / 2) + 0.5, total};
  const char sense[2] = {'L', 'L'};
  ASSERT_EQ(ZLVaddrows(h, lp, 0, 2, 2 * n, rhs, sense, beg.data(), ind2.data(), a2.data(), nullptr, nullptr), 0);
  ASSERT_EQ(ZLVchgobjsen(h, lp, -1), 0);
}

class CallbackRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    ASSERT_EQ(status, 0);
    env = api_inner_env(handle);
    lp = ZLVcreateprob(handle, &status, "requests");
    ASSERT_EQ(status, 0);
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLPptr lp = nullptr;
};

// ---- Requests on a hand-filled candidate context ---------------------------

TEST_F(CallbackRequests, RejectionMarksTheCandidateAndQueuesItsRows) {
  knapsack(handle, lp, 4);
  ASSERT_EQ(cache_flush(env, lp, 0), 0);
  CandidateRecord rec{};
  CallbackContext q{};
  q.env = env;
  q.problem = q.search_problem = lp;
  q.context_id = ZLVCB_CTX_CANDIDATE;
  q.record = &rec;
  rec.kind = 117;
  const double rhs[2] = {1, 2};
  const char sense[2] = {'L', 'G'};
  const int64_t beg[2] = {0, 2};
  const int32_t ind[3] = {0, 3, 1};
  const double val[3] = {1, 1, -1};
  // The local form needs a candidate found at a node.
  EXPECT_EQ(callback_rejectcandidate(env, &q, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 1), 1811);
  EXPECT_EQ(rec.rejected, 0);
  // rcnt 0 still rejects.
  EXPECT_EQ(callback_rejectcandidate(env, &q, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(rec.rejected, 1);
  struct Case {
    int rcnt;
    int64_t nz;
    bool arrays;
    const int32_t *ind;
    int status;
  } cases[] = {{-1, 3, true, ind, 1003}, {2, 3, false, ind, 1004}, {2, -1, true, ind, 1003},
               {2, 3, true, nullptr, 1004}};
  for (const Case &c : cases)
    EXPECT_EQ(callback_rejectcandidate(env, &q, c.rcnt, c.nz, c.arrays ? rhs : nullptr, c.arrays ? sense : nullptr,
                                       c.arrays ? beg : nullptr, c.ind, val, 0),
              c.status)
        << c.rcnt << " " << c.nz;
  EXPECT_EQ(rec.rejections.count, 0);
  ASSERT_EQ(callback_rejectcandidate(env, &q, 2, 3, rhs, sense, beg, ind, val, 0), 0);
  ASSERT_EQ(rec.rejections.count, 2);
  auto *r0 = reinterpret_cast<CallbackRow *>(rec.rejections.first);
  auto *r1 = reinterpret_cast<CallbackRow *>(rec.rejections.last);
  EXPECT_EQ(r0->nnz, 2);
  EXPECT_EQ(r0->ind[1], 3);
  EXPECT_EQ(r0->sense, 'L');
  EXPECT_EQ(r0->local, 0);
  EXPECT_EQ(r1->nnz, 1);
  EXPECT_EQ(r1->val[0], -1);
  EXPECT_EQ(r1->rhs, 2);
  EXPECT_EQ(r1->sense, 'G');
  // A row over a column the problem lacks stops the loop; what was queued
  // before stays.
  const int32_t bad[3] = {0, 1, 9};
  EXPECT_EQ(callback_rejectcandidate(env, &q, 2, 3, rhs, sense, beg, bad, val, 0), 1200);
  EXPECT_EQ(rec.rejections.count, 3);
  // A non-finite right-hand side or coefficient stops the loop at its
  // row in the same way.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan_val[3] = {1, 1, std::nan("")}, inf_val[3] = {1, 1, -inf};
  const double inf_rhs[2] = {1, inf};
  struct Bad {
    const double *rhs, *val;
  } bad_rows[] = {{rhs, nan_val}, {rhs, inf_val}, {inf_rhs, val}};
  for (const Bad &b : bad_rows) {
    const int before = int(rec.rejections.count);
    EXPECT_EQ(callback_rejectcandidate(env, &q, 2, 3, b.rhs, sense, beg, ind, b.val, 0), 1003);
    EXPECT_EQ(rec.rejections.count, before + 1);
  }
  rec.kind = 111;
  ASSERT_EQ(callback_rejectcandidate(env, &q, 1, 1, rhs, sense, beg, ind, val, 1), 0);
  EXPECT_EQ(reinterpret_cast<CallbackRow *>(rec.rejections.last)->local, 1);
  callback_free_context_lists_untimed(env, &rec);
}

// User cuts on a hand-filled relaxation context: checks in order, the
// user's marks kept, values of each queued row on a 16-byte boundary.
TEST_F(CallbackRequests, UserCutsAreQueuedWithTheUsersMarks) {
  knapsack(handle, lp, 4);
  ASSERT_EQ(cache_flush(env, lp, 0), 0);
  RelaxationRecord rec{};
  CallbackContext q{};
  q.env = env;
  q.problem = q.search_problem = lp;
  q.context_id = ZLVCB_CTX_CANDIDATE;
  q.record = &rec;
  const double rhs[2] = {1, 2};
  const char sense[2] = {'L', 'E'};
  const int64_t beg[2] = {0, 2};
  const int32_t ind[3] = {0, 3, 1};
  const double val[3] = {1, 1, -1};
  const int32_t purge[2] = {1, 0}, local[2] = {0, 1};
  EXPECT_EQ(callback_addusercuts(env, &q, 2, 3, rhs, sense, beg, ind, val, purge, local), 1811);
  q.context_id = ZLVCB_CTX_RELAXATION;
  struct Case {
    int rcnt;
    int64_t nz;
    const int32_t *purge;
    const int32_t *ind;
    int status;
  } cases[] = {{-1, 3, purge, ind, 1003}, {0, -1, nullptr, nullptr, 0},   {2, 3, nullptr, ind, 1004},
               {2, -1, purge, ind, 1003}, {2, 3, purge, nullptr, 1004}};
  for (const Case &c : cases)
    EXPECT_EQ(callback_addusercuts(env, &q, c.rcnt, c.nz, rhs, sense, beg, c.ind, val, c.purge, local), c.status)
        << c.rcnt << " " << c.nz;
  EXPECT_EQ(rec.user_cuts.count, 0);
  ASSERT_EQ(callback_addusercuts(env, &q, 2, 3, rhs, sense, beg, ind, val, purge, local), 0);
  ASSERT_EQ(rec.user_cuts.count, 2);
  auto *r0 = reinterpret_cast<CallbackRow *>(rec.user_cuts.first);
  auto *r1 = reinterpret_cast<CallbackRow *>(rec.user_cuts.last);
  EXPECT_EQ(r0->nnz, 2);
  EXPECT_EQ(r0->ind[1], 3);
  EXPECT_EQ(r0->purge, 1);
  EXPECT_EQ(r0->local, 0);
  EXPECT_EQ(r1->sense, 'E');
  EXPECT_EQ(r1->val[0], -1);
  EXPECT_EQ(r1->purge, 0);
  EXPECT_EQ(r1->local, 1);
  for (const CallbackRow *r : {r0, r1}) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r->val) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(r->ind), reinterpret_cast<const uint8_t *>(r) + sizeof(CallbackRow));
  }
  // A failing second row keeps the first queued.
  const int32_t bad[3] = {0, 1, 9};
  EXPECT_EQ(callback_addusercuts(env, &q, 2, 3, rhs, sense, beg, bad, val, purge, local), 1200);
  EXPECT_EQ(rec.user_cuts.count, 3);
  callback_free_relaxation_lists_untimed(env, &rec);
}

TEST_F(CallbackRequests, PostedSolutionsAreQueuedWholeOrNotAtAll) {
  knapsack(handle, lp, 4);
  ASSERT_EQ(cache_flush(env, lp, 0), 0);
  PostedList posted{};
  CallbackContext q{};
  q.env = env;
  q.problem = q.search_problem = lp;
  q.context_id = ZLVCB_CTX_GLOBAL_PROGRESS;
  const int32_t all[4] = {0, 1, 2, 3};
  const double x[4] = {1, 0, 1, 0};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double some[4] = {1, nan, 1, 0};
  const int32_t out[1] = {4};
  // No posted list in this call: 1811.
  EXPECT_EQ(callback_postheursoln(env, &q, 4, all, x, 0, 5), 1811);
  q.posted = &posted;
  struct Case {
    int cnt;
    const int32_t *ind;
    const double *val;
    int strategy;
    int status;
  } cases[] = {
      {4, all, nullptr, 0, 1004}, {4, all, x, 3, 1003},    {4, all, x, -2, 1003},
      {3, all, x, 0, 1003},       {4, all, some, -1, 1003}, {1, out, x, 1, 1200},
      {4, all, x, 0, 0},          {3, all, x, 1, 0},        {4, all, some, 2, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(callback_postheursoln(env, &q, c.cnt, c.ind, c.val, c.strategy, 7), c.status)
        << c.cnt << " " << c.strategy;
  ASSERT_EQ(posted.count, 3);
  auto *s0 = reinterpret_cast<PostedSolution *>(posted.first);
  EXPECT_EQ(s0->strategy, 0);
  EXPECT_EQ(s0->objective, 7);
  EXPECT_EQ(s0->problem, lp);
  EXPECT_EQ(s0->values[2], 1);
  auto *s2 = reinterpret_cast<PostedSolution *>(posted.last);
  EXPECT_TRUE(std::isnan(s2->values[1]));
  EXPECT_EQ(s2->values[3], 0);
  // With the data check on, indices and values are checked before anything
  // is queued.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_DATACHECK, 1), 0);
  const double inf[4] = {1, 0, HUGE_VAL, 0};
  EXPECT_EQ(std::abs(callback_postheursoln(env, &q, 1, out, x, 1, 7)), 1201);
  EXPECT_NE(callback_postheursoln(env, &q, 4, all, inf, 0, 7), 0);
  const int repeated[2] = {1, 1};
  EXPECT_NE(callback_postheursoln(env, &q, 2, repeated, x, 0, 7), 0);
  EXPECT_EQ(posted.count, 3);
  // A NaN value passes the check (it leaves the column open for a repair).
  EXPECT_EQ(callback_postheursoln(env, &q, 4, all, some, 2, 7), 0);
  EXPECT_EQ(posted.count, 4);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_DATACHECK, 0), 0);
  // Posting is refused where the caller asked for no posts, and on an LP.
  q.flags = ZLVCB_FLAG_NO_POST;
  EXPECT_EQ(callback_postheursoln(env, &q, 4, all, x, 0, 5), 1811);
  q.flags = 0;
  ASSERT_EQ(ZLVchgprobtype(handle, lp, 0), 0);
  ASSERT_EQ(cache_flush(env, lp, 0), 0);
  EXPECT_EQ(callback_postheursoln(env, &q, 4, all, x, 0, 5), 3003);
  callback_free_pending_list_untimed(env, &posted);
}

TEST_F(CallbackRequests, RelaxationDualsCheckTheirArgumentsFirst) {
  knapsack(handle, lp, 4);
  ASSERT_EQ(cache_flush(env, lp, 0), 0);
  CandidateRecord rec{};
  CallbackContext q{};
  q.env = env;
  q.problem = q.search_problem = lp;
  q.context_id = ZLVCB_CTX_CANDIDATE;
  q.record = &rec;
  double pi[2];
  struct Case {
    double *pi;
    int begin, end;
    int status;
  } cases[] = {{pi, 0, 2, 1200}, {pi, -1, 0, 1200}, {nullptr, 0, 1, 1004}, {nullptr, 1, 0, 0}, {pi, 0, 1, 1811}};
  for (const Case &c : cases) {
    double tol = 0.5;
    EXPECT_EQ(callback_getrelaxationpi(&q, c.pi, c.begin, c.end, nullptr, nullptr, 0, -1, &tol), c.status)
        << c.begin << ".." << c.end;
    EXPECT_EQ(tol, 1e-6);
  }
}

// ---- Inside a branch-and-cut run ---------------------------------------------

struct RunProbe {
  int n = 0, m = 0;
  int relaxation_calls = 0;
  int status_rc = -1, status_again_rc = -1, status = -1, status_again = -1;
  int pi_rc = -1, empty_pi_rc = -1, range_rc = -1, local_rc = -1, global_rc = -1;
  double empty_tol = 0, tol = 0;
  std::vector<double> pi, lb, ub, glb, gub;
  bool local_inside_global = true;
};

int run_cb(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *h) {
  auto *p = static_cast<RunProbe *>(h);
  if (id == ZLVCB_CTX_RELAXATION) {
    std::vector<double> lb(size_t(p->n)), ub(size_t(p->n)), glb(size_t(p->n)), gub(size_t(p->n));
    p->local_rc = ZLVcallbackgetlocallb(ctx, lb.data(), 0, p->n - 1);
    if (p->local_rc == 0) p->local_rc = ZLVcallbackgetlocalub(ctx, ub.data(), 0, p->n - 1);
    p->global_rc = ZLVcallbackgetgloballb(ctx, glb.data(), 0, p->n - 1);
    if (p->global_rc == 0) p->global_rc = ZLVcallbackgetglobalub(ctx, gub.data(), 0, p->n - 1);
    for (int j = 0; j < p->n; ++j)
      if (lb[size_t(j)] < glb[size_t(j)] || ub[size_t(j)] > gub[size_t(j)]) p->local_inside_global = false;
    if (p->relaxation_calls++ == 0) {
      p->status_rc = ZLVcallbackgetrelaxationstatus(ctx, &p->status, 1);
      p->status_again_rc = ZLVcallbackgetrelaxationstatus(ctx, &p->status_again, 0);
      double tol = 1;
      p->empty_pi_rc = ZLVcallbackgetrelaxationpi(ctx, nullptr, 0, -1, nullptr, nullptr, 0, -1, &tol);
      p->empty_tol = tol;
      double one = 0;
      p->range_rc = ZLVcallbackgetrelaxationpi(ctx, &one, 0, p->m, nullptr, nullptr, 0, -1, &tol);
      p->pi.assign(size_t(p->m), 0.0);
      p->tol = 1e-9;
      p->pi_rc = ZLVcallbackgetrelaxationpi(ctx, p->pi.data(), 0, p->m - 1, nullptr, nullptr, 0, -1, &p->tol);
      p->lb = lb, p->ub = ub, p->glb = glb, p->gub = gub;
    }
  }
  return 0;
}

TEST_F(CallbackRequests, NodeQueriesInsideTheSearch) {
  const int n = 12;
  knapsack(handle, lp, n);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  // No heuristic's cutoff fixes the knapsack by reduced costs on the root
  // LP, so the search reaches the relaxation callback.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
  RunProbe p;
  p.n = n, p.m = 2;
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, ZLVCB_CTX_RELAXATION, run_cb, &p), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0);
  const int stat = ZLVgetstat(handle, lp);
  EXPECT_TRUE(stat == 101 || stat == 102) << stat;
  ASSERT_GT(p.relaxation_calls, 0);
  EXPECT_EQ(p.local_rc, 0);
  EXPECT_EQ(p.global_rc, 0);
  EXPECT_TRUE(p.local_inside_global);
  EXPECT_EQ(p.status_rc, 0);
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(p.status_again_rc, 0);
  EXPECT_EQ(p.status_again, 1);
  EXPECT_EQ(p.empty_pi_rc, 0);
  EXPECT_EQ(p.empty_tol, 1e-6);
  EXPECT_EQ(p.range_rc, 1200);
  ASSERT_EQ(p.pi_rc, 0);
  EXPECT_EQ(p.tol, 1e-7);  // the caller's 1e-9 gives way to the barrier's QCP tolerance

  // The duals are those of the continuous relaxation with the node's bounds.
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 0, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVchgprobtype(handle, lp, 0), 0);
  std::vector<int> ind, lu_ind;
  std::vector<char> lu;
  std::vector<double> bd;
  for (int j = 0; j < n; ++j) {
    lu_ind.push_back(j), lu.push_back('L'), bd.push_back(p.lb[size_t(j)]);
    lu_ind.push_back(j), lu.push_back('U'), bd.push_back(p.ub[size_t(j)]);
  }
  ASSERT_EQ(ZLVchgbds(handle, lp, 2 * n, lu_ind.data(), lu.data(), bd.data()), 0);
  ASSERT_EQ(ZLVdualopt(handle, lp), 0);
  ASSERT_EQ(ZLVgetstat(handle, lp), 1);
  double pi[2] = {0, 0};
  ASSERT_EQ(ZLVgetpi(handle, lp, pi, 0, 1), 0);
  EXPECT_NEAR(p.pi[0], pi[0], 1e-9);
  EXPECT_NEAR(p.pi[1], pi[1], 1e-9);
  EXPECT_GT(std::fabs(pi[0]) + std::fabs(pi[1]), 0);
}

// Sets every column of a problem to [lo, hi].
void set_all_bounds(ZLVENVptr h, ZLVLPptr lp, int n, double lo, double hi) {
  std::vector<int> ind;
  std::vector<char> lu;
  std::vector<double> bd;
  for (int j = 0; j < n; ++j) {
    ind.push_back(j), lu.push_back('L'), bd.push_back(lo);
    ind.push_back(j), lu.push_back('U'), bd.push_back(hi);
  }
  ASSERT_EQ(ZLVchgbds(h, lp, 2 * n, ind.data(), lu.data(), bd.data()), 0);
}

TEST_F(CallbackRequests, RelaxationDualsOfAnInfeasibleNode) {
  const int n = 4;
  knapsack(handle, lp, n);
  ASSERT_EQ(cache_flush(env, lp, 0), 0);
  // The duals of the user's continuous relaxation.
  int status = 0;
  ZLVLPptr relax = ZLVcloneprob(handle, lp, &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(ZLVchgprobtype(handle, relax, 0), 0);
  ASSERT_EQ(ZLVdualopt(handle, relax), 0);
  double want[2] = {0, 0};
  ASSERT_EQ(ZLVgetpi(handle, relax, want, 0, 1), 0);
  ZLVfreeprob(handle, &relax);

  // The duals of the user's relaxation with columns 1 and 3 fixed at 1 and
  // the capacity row raised to their weight 23: what the relaxation of the
  // right-hand sides leaves when the fixed columns alone overfill it.
  double want_raised[2] = {0, 0};
  {
    ZLVLPptr r = ZLVcloneprob(handle, lp, &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(ZLVchgprobtype(handle, r, 0), 0);
    const int ind[2] = {1, 3};
    const char lu[2] = {'B', 'B'};
    const double one[2] = {1, 1};
    ASSERT_EQ(ZLVchgbds(handle, r, 2, ind, lu, one), 0);
    const int row = 0;
    const double rhs = 23;
    ASSERT_EQ(ZLVchgrhs(handle, r, 1, &row, &rhs), 0);
    ASSERT_EQ(ZLVdualopt(handle, r), 0);
    ASSERT_EQ(ZLVgetpi(handle, r, want_raised, 0, 1), 0);
    ZLVfreeprob(handle, &r);
  }

  // Every column fixed: each row takes the activity of the fixed point and
  // is not relaxed, so the copy is feasible and has duals. Columns 1 and 3
  // fixed, 0 and 2 free again: the capacity row is relaxed by the excess.
  struct Case {
    double lo, hi;
    bool pair;  // only columns 1 and 3 at [lo, hi], the others at [0.9, 1]
    const double *expect;
  } cases[] = {{0.9, 1.0, false, want}, {1.0, 1.0, false, nullptr}, {1.0, 1.0, true, want_raised}};
  for (const Case &c : cases) {
    ZLVLPptr node = ZLVcloneprob(handle, lp, &status);
    ASSERT_EQ(status, 0);
    set_all_bounds(handle, node, n, c.pair ? 0.9 : c.lo, c.pair ? 1.0 : c.hi);
    if (c.pair) {
      const int ind[4] = {1, 1, 3, 3};
      const char lu[4] = {'L', 'U', 'L', 'U'};
      const double bd[4] = {c.lo, c.hi, c.lo, c.hi};
      ASSERT_EQ(ZLVchgbds(handle, node, 4, ind, lu, bd), 0);
    }
    int dummy = 0;
    RelaxationRecord rec{};
    rec.worker = rec.node = &dummy;
    CallbackContext q{};
    q.env = env;
    q.problem = q.search_problem = lp;
    q.node_lp = node;
    q.context_id = ZLVCB_CTX_RELAXATION;
    q.record = &rec;
    double pi[2] = {-7, -7}, tol = 0;
    EXPECT_EQ(callback_getrelaxationpi(&q, pi, 0, 1, nullptr, nullptr, 0, -1, &tol), 0) << c.lo << c.pair;
    if (c.expect != nullptr) {
      EXPECT_NEAR(pi[0], c.expect[0], 1e-9) << c.lo << c.pair;
      EXPECT_NEAR(pi[1], c.expect[1], 1e-9) << c.lo << c.pair;
    } else {
      EXPECT_TRUE(std::isfinite(pi[0]) && pi[0] != -7);
      EXPECT_TRUE(std::isfinite(pi[1]) && pi[1] != -7);
    }
    ZLVfreeprob(handle, &node);
  }
}

// A search on the presolved problem without the fixed first column: the
// node's bounds reach the user's columns through the presolve maps, so the
// duals are those of the user's relaxation with the node's bounds.
TEST_F(CallbackRequests, RelaxationDualsOfAPresolvedSearch) {
  const int n = 10;
  knapsack(handle, lp, n);
  // Column 0 fixed at 1 with a large weight; the same relaxation with it
  // free has other duals.
  const int zero = 0;
  const double one = 1.0;
  ASSERT_EQ(ZLVchgbds(handle, lp, 1, &zero, "L", &one), 0);
  ASSERT_EQ(ZLVchgcoef(handle, lp, 0, 0, 12.0), 0);
  ASSERT_EQ(ZLVchgcoef(handle, lp, 1, 0, 12.0), 0);
  ASSERT_EQ(ZLVpresolve(handle, lp, 0), 0);
  ASSERT_NE(lp->presolve, nullptr);
  ZLVLP *search = lp->presolve->presolved;
  ASSERT_NE(search, nullptr);
  ASSERT_LT(lp->presolve->col_code[0], 0);  // the fixed column is gone
  int status = 0;
  ZLVLPptr node = ZLVcloneprob(handle, search, &status);
  ASSERT_EQ(status, 0);
  // The node fixes the user's columns 4, 5 and 8 (the best ratios) at 0
  // on their presolved columns.
  for (const int j : {4, 5, 8}) {
    const int c = lp->presolve->col_code[j];
    ASSERT_GE(c, 0);
    const double nought = 0.0;
    ASSERT_EQ(ZLVchgbds(handle, node, 1, &c, "U", &nought), 0);
  }
  int dummy = 0;
  RelaxationRecord rec{};
  rec.worker = rec.node = &dummy;
  CallbackContext q{};
  q.env = env;
  q.problem = lp;
  q.search_problem = search;
  q.node_lp = node;
  q.context_id = ZLVCB_CTX_RELAXATION;
  q.record = &rec;
  std::vector<double> lb(static_cast<size_t>(n)), ub(static_cast<size_t>(n));
  ASSERT_EQ(callback_getlocallb(&q, lb.data(), 0, n - 1), 0);
  ASSERT_EQ(callback_getlocalub(&q, ub.data(), 0, n - 1), 0);
  EXPECT_EQ(lb[0], 1.0);
  EXPECT_EQ(ub[4] + ub[5] + ub[8], 0.0);
  double got[2] = {0, 0}, tol = 0;
  ASSERT_EQ(callback_getrelaxationpi(&q, got, 0, 1, nullptr, nullptr, 0, -1, &tol), 0);
  ZLVfreeprob(handle, &node);

  ZLVLPptr relax = ZLVcloneprob(handle, lp, &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(ZLVchgprobtype(handle, relax, 0), 0);
  std::vector<int> ind;
  std::vector<char> lu;
  std::vector<double> bd;
  for (int j = 0; j < n; ++j) {
    ind.push_back(j), lu.push_back('L'), bd.push_back(lb[size_t(j)]);
    ind.push_back(j), lu.push_back('U'), bd.push_back(ub[size_t(j)]);
  }
  ASSERT_EQ(ZLVchgbds(handle, relax, 2 * n, ind.data(), lu.data(), bd.data()), 0);
  ASSERT_EQ(ZLVdualopt(handle, relax), 0);
  ASSERT_EQ(ZLVgetstat(handle, relax), 1);
  double want[2] = {0, 0};
  ASSERT_EQ(ZLVgetpi(handle, relax, want, 0, 1), 0);
  ZLVfreeprob(handle, &relax);
  EXPECT_NEAR(got[0], want[0], 1e-9);
  EXPECT_NEAR(got[1], want[1], 1e-9);
}

// On a team the search problem's own state is the master's, whose global
// bounds other workers tighten before this worker's node LP takes them:
// the node's bounds are those of the worker's search state that the
// relaxation record names (for a candidate found at a node, the context's),
// so the node point lies within them.
TEST_F(CallbackRequests, LocalBoundsOfTheWorkersSearchState) {
  const int n = 10;
  knapsack(handle, lp, n);
  const int zero = 0;
  const double one = 1.0;
  ASSERT_EQ(ZLVchgbds(handle, lp, 1, &zero, "L", &one), 0);
  ASSERT_EQ(ZLVpresolve(handle, lp, 0), 0);
  ASSERT_NE(lp->presolve, nullptr);
  ZLVLP *search = lp->presolve->presolved;
  ASSERT_NE(search, nullptr);
  const int c = lp->presolve->col_code[3];
  ASSERT_GE(c, 0);
  const int m = search->lpdata->cols;
  int status = 0;
  ZLVLPptr node = ZLVcloneprob(handle, search, &status);
  ASSERT_EQ(status, 0);
  // Global bounds [0, 1] for the worker; the master has column 3 at 0.
  std::vector<double> wl(size_t(m), 0.0), wu(size_t(m), 1.0), ml(size_t(m), 0.0), mu(size_t(m), 1.0);
  mu[size_t(c)] = 0.0;
  MipSearchState worker{}, master{};
  worker.glb = wl.data(), worker.gub = wu.data(), worker.slack_offset = m;
  master.glb = ml.data(), master.gub = mu.data(), master.slack_offset = m;
  MipData md{};
  md.search = &master;
  MipData *kept = search->mipdata;
  search->mipdata = &md;
  for (const bool candidate : {false, true}) {
    SCOPED_TRACE(candidate ? "candidate" : "relaxation");
    int dummy = 0;
    RelaxationRecord rec{};
    rec.worker = rec.node = &dummy;
    rec.search = &worker;
    CandidateRecord crec{};
    crec.worker = crec.node = &dummy;
    crec.kind = 111;
    CallbackContext q{};
    q.env = env;
    q.problem = lp;
    q.search_problem = search;
    q.node_lp = node;
    q.context_id = candidate ? ZLVCB_CTX_CANDIDATE : ZLVCB_CTX_RELAXATION;
    q.record = candidate ? static_cast<void *>(&crec) : static_cast<void *>(&rec);
    q.search = &worker;
    std::vector<double> lb(static_cast<size_t>(n)), ub(static_cast<size_t>(n));
    EXPECT_EQ(callback_getlocallb(&q, lb.data(), 0, n - 1), 0);
    EXPECT_EQ(callback_getlocalub(&q, ub.data(), 0, n - 1), 0);
    EXPECT_EQ(lb[0], 1.0);
    EXPECT_EQ(ub[3], 1.0);
    EXPECT_EQ(lb[3], 0.0);
  }
  search->mipdata = kept;
  ZLVfreeprob(handle, &node);
}

struct PostProbe {
  int ret = 0;
  int rc = -1;
};

int post_cb(CallbackContext *q, int64_t, void *h) {
  auto *ctx = reinterpret_cast<ZLVCALLBACKCONTEXTptr>(q);
  auto *p = static_cast<PostProbe *>(h);
  const int ind[4] = {0, 1, 2, 3};
  const double x[4] = {1, 0, 1, 0};
  p->rc = ZLVcallbackpostheursoln(ctx, 4, ind, x, 3.5, 0);
  return p->ret;
}

TEST_F(CallbackRequests, PostedSolutionsReachTheIncumbentStore) {
  knapsack(handle, lp, 4);
  ASSERT_EQ(cache_flush(env, lp, 0), 0);
  MipSearchState st{};
  ASSERT_EQ(mipincum_store_setup(&st.incumbent, env, lp), 0);
  PostedList list{};
  PostProbe p;
  ASSERT_EQ(callback_invoke_ctx16(env, lp, &st, &st, post_cb, &p, &env->cb_context, &list, ZLVCB_FLAG_MIP), 0);
  EXPECT_EQ(p.rc, 0);
  EXPECT_EQ(list.count, 0);
  ASSERT_EQ(st.incumbent->pending_count, 1);
  const MipPendingSolution *n = st.incumbent->pending_head;
  EXPECT_EQ(n->problem, lp);
  EXPECT_EQ(n->values[0], 1);
  EXPECT_EQ(n->values[3], 0);
  EXPECT_EQ(reinterpret_cast<const PostedSolution *>(n)->objective, 3.5);
  // A callback that fails keeps its posts out of the store.
  p.ret = 1;
  EXPECT_EQ(callback_invoke_ctx16(env, lp, &st, &st, post_cb, &p, &env->cb_context, &list, ZLVCB_FLAG_MIP), 1006);
  EXPECT_EQ(p.rc, 0);
  EXPECT_EQ(st.incumbent->pending_count, 1);
  EXPECT_EQ(list.count, 1);
  callback_free_ctx8_list_untimed(env, &list);
  mipincum_store_free(env, &st.incumbent);
}

}  // namespace
