// The root phase's carry of the user problem's incumbents into the search
// of a pass: the user's own search takes its solution store into its ring;
// a presolved search gets the user's ring, incumbent and solution store
// offered through the candidate submission, and an abort reported by an
// offer ends the phase with 113.

#include <vector>

#include "mip/miptest.h"
#include "support/support.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipopt.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/runtime/detmt.h"

namespace {

class MipCarryTest : public MipTest {
 protected:
  // p0033 presolved without a search; the user problem's own search holds
  // populate's solutions of the model (from a separate copy) in its store,
  // ring and solution store, and the presolved problem a fresh search.
  void user_and_presolved() {
    const std::string file = zelvo_test::data_path("miplib3/p0033.mps.gz");
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
    int status = 0;
    ZLVLP *ref = ZLVcreateprob(handle, &status, "ref");
    ASSERT_EQ(ZLVreadcopyprob(handle, ref, file.c_str(), nullptr), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_POPULATELIM, 10), 0);
    ASSERT_EQ(ZLVpopulate(handle, ref), 0) << errors;
    ASSERT_EQ(ZLVgetobjval(handle, ref, &best), 0);
    const int n = ZLVgetnumcols(handle, ref), k = ZLVgetsolnpoolnumsolns(handle, ref);
    std::vector<std::pair<double, std::vector<double>>> points;
    for (int i = 0; i < k; ++i) {
      std::vector<double> x(static_cast<size_t>(n));
      double obj = 0;
      ASSERT_EQ(ZLVgetsolnpoolx(handle, ref, i, x.data(), 0, n - 1), 0);
      ASSERT_EQ(ZLVgetsolnpoolobjval(handle, ref, i, &obj), 0);
      points.emplace_back(obj, x);
    }
    ZLVfreeprob(handle, &ref);
    ASSERT_GE(points.size(), 2u);

    ASSERT_EQ(ZLVreadcopyprob(handle, lp, file.c_str(), nullptr), 0);
    ASSERT_EQ(ZLVpresolve(handle, lp, 0), 0) << errors;
    work = searched_problem(lp);
    ASSERT_NE(work, lp);
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
    us = lp->mipdata->search;
    ASSERT_EQ(mipincum_resize_history(env, us->incumbent, 9), 0);
    auto *pool = static_cast<SolutionPool *>(us->pool);
    ASSERT_NE(pool, nullptr);
    for (const auto &[obj, x] : points) {
      ASSERT_EQ(mipincum_offer_point(us->incumbent, env, lp, x.data(), n, obj, 0), 0);
      int outcome = 0;
      ASSERT_EQ(solpool_offer_solution(env, lp, pool, x.data(), 0, &outcome, obj), 0);
    }
    stored = solpool_store_count(pool);
    ASSERT_GE(stored, 2);
    ASSERT_EQ(mip_resetmipdata(env, work), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, work, 0, 0, nullptr), 0);
    ws = work->mipdata->search;
    ASSERT_EQ(mipincum_resize_history(env, ws->incumbent, 9), 0);
    ws->info.pass_index = 0;
  }
  // The ring entries of a store that came from the user's solution store.
  static std::vector<const MipSolution *> reoffered(const MipIncumbentStore *s) {
    std::vector<const MipSolution *> out;
    for (int32_t k = 0; k < s->record->history_fill; ++k)
      if (s->record->history[k].sol.source_kind == 4) out.push_back(&s->record->history[k].sol);
    return out;
  }
  double best = 0;
  int32_t stored = 0;
  ZLVLP *work = nullptr;
  MipSearchState *ws = nullptr, *us = nullptr;
};

// On its own search the user's stored solutions after the best one enter
// the ring, stamped for the pass; only on the first pass, and only while
// the store holds more solutions than the record (incumbent and ring).
TEST_F(MipCarryTest, OwnSearchTakesItsSolutionStoreIntoTheRing) {
  load(3, "III");
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
  MipSearchState *s = lp->mipdata->search;
  auto *pool = static_cast<SolutionPool *>(s->pool);
  ASSERT_NE(pool, nullptr);
  MipIncumbentStore *st = s->incumbent;
  ASSERT_EQ(mipincum_resize_history(env, st, 5), 0);
  const double zero[3] = {0, 0, 0};
  ASSERT_EQ(mipincum_offer_point(st, env, lp, zero, 3, 0, 0), 0);
  const double points[4][3] = {{2, 1, 0}, {0, 0, 0}, {1, 1, 0}, {1, 0, 0}};
  for (const auto &x : points) {
    int outcome = 0;
    ASSERT_EQ(solpool_offer_solution(env, lp, pool, x, 0, &outcome, x[0] + x[1] + x[2]), 0);
  }
  ASSERT_EQ(solpool_store_count(pool), 4);
  std::vector<int32_t> order(6);
  ASSERT_EQ(solpool_history_indices(env, pool, 6, order.data()), 0);
  EXPECT_EQ(order, (std::vector<int32_t>{1, 3, 2, 0, -1, -1}));

  s->info.prev_nodes = 7;
  s->info.pass_index = 1;
  ASSERT_EQ(mipopt_carry_user_incumbents(env, lp, lp, s), 0);
  EXPECT_EQ(mipincum_get_history_fill(st), 0) << "a later pass offers nothing again";

  s->info.pass_index = 0;
  const uint64_t before = detmt_env_clock(env)->count;
  ASSERT_EQ(mipopt_carry_user_incumbents(env, lp, lp, s), 0);
  ASSERT_EQ(mipincum_get_history_fill(st), 3);
  for (int32_t k = 0; k < 3; ++k) {
    const MipSolution &e = st->record->history[k].sol;
    SCOPED_TRACE(k);
    EXPECT_EQ(e.objective, double(k + 1));
    EXPECT_EQ(e.source_kind, 4);
    EXPECT_EQ(e.origin, 0);
    EXPECT_EQ(e.node_found, 7);
    EXPECT_GE(e.tick_stamp, before);
  }
  EXPECT_EQ(mipincum_get_objval(st), 0.0);

  // The record now counts as many solutions as the store holds.
  ASSERT_EQ(mipopt_carry_user_incumbents(env, lp, lp, s), 0);
  EXPECT_EQ(mipincum_get_history_fill(st), 3);
}

TEST_F(MipCarryTest, HistoryIndicesOfAnEmptyOrMissingStore) {
  std::vector<int32_t> order(3, 7);
  ASSERT_EQ(solpool_history_indices(env, nullptr, 3, order.data()), 0);
  EXPECT_EQ(order, (std::vector<int32_t>{-1, -1, -1}));
  EXPECT_EQ(solpool_history_indices(env, nullptr, 3, nullptr), 1004);
  EXPECT_EQ(solpool_history_indices(env, nullptr, 0, nullptr), 0);
}

// A presolved search without an incumbent gets the user's incumbent
// through the submission, which verifies it on the presolved problem; the
// user's stored solutions that pass follow, stamped with origin code 4.
TEST_F(MipCarryTest, PresolvedSearchTakesTheUserSolutions) {
  user_and_presolved();
  ws->info.prev_nodes = 3;
  ASSERT_EQ(mipopt_carry_user_incumbents(env, lp, work, ws), 0) << errors;
  ASSERT_TRUE(mipincum_has_solution(ws->incumbent));
  EXPECT_NEAR(mipincum_get_objval(ws->incumbent), best, 1e-6);
  EXPECT_EQ(ws->incumbent->record->solution.unchecked, 0);
  const auto carried = reoffered(ws->incumbent);
  ASSERT_FALSE(carried.empty());
  for (const MipSolution *e : carried) {
    EXPECT_GE(e->objective, best - 1e-6);
    EXPECT_EQ(e->origin, 0);
    EXPECT_EQ(e->node_found, 3);
    EXPECT_EQ(e->unchecked, 0);
  }
}

// The user's incumbent recorded above its true objective: its offer finds
// the better value and goes through the checks of a found solution, where
// the candidate callback aborts. The carry reports 113; without the abort
// it completes with the true objective.
TEST_F(MipCarryTest, AbortDuringTheOffersEndsThePhaseWith113) {
  user_and_presolved();
  struct Seen {
    int candidates = 0;
    bool abort = true;
  } seen;
  auto cb = [](ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *h) -> int {
    auto *s = static_cast<Seen *>(h);
    if (id == ZLV_CALLBACK_CONTEXT_CANDIDATE) {
      ++s->candidates;
      if (s->abort) ZLVcallbackabort(ctx);
    }
    return 0;
  };
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, ZLV_CALLBACK_CONTEXT_CANDIDATE, cb, &seen), 0);
  work->active_callback = callback_problem_generic(lp);
  for (bool abort : {true, false}) {
    SCOPED_TRACE(abort);
    seen = Seen{0, abort};
    ASSERT_EQ(mipsoln_setupsearch(env, work, 0, 0, nullptr), 0);
    ws = work->mipdata->search;
    ws->info.pass_index = 0;
    us->incumbent->record->solution.objective = best + 1;
    EXPECT_EQ(mipopt_carry_user_incumbents(env, lp, work, ws), abort ? 113 : 0) << errors;
    EXPECT_GE(seen.candidates, 1);
    if (!abort) {
      EXPECT_NEAR(mipincum_get_objval(ws->incumbent), best, 1e-6);
    }
  }
  work->active_callback = nullptr;
}

// A solution posted to the user problem's search before the solve moves to
// the presolved search, whose start processes it; the user's list is left
// empty.
TEST_F(MipCarryTest, UserPendingSolutionsMoveToThePresolvedSearch) {
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("miplib3/p0033.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
  MipIncumbentStore *u = lp->mipdata->search->incumbent;
  std::vector<double> zeros(size_t(ZLVgetnumcols(handle, lp)), 0.0);
  MipPendingSolution node{};
  node.values = zeros.data();
  node.problem = lp;
  ASSERT_EQ(mipincum_list_push(env, u, &node, 0), 0);
  ASSERT_EQ(u->pending_count, 1);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  ASSERT_NE(searched_problem(lp), lp);
  ASSERT_EQ(lp->mipdata->search->incumbent, u);
  EXPECT_EQ(u->pending_count, 0);
}

// Fails from its fourth call on.
int failing_relaxation(ZLVCALLBACKCONTEXTptr, ZLVLONG, void *handle) {
  int &calls = *static_cast<int *>(handle);
  return ++calls > 3 ? ZLVERR_CALLBACK : 0;
}

// An error in the search on the presolved problem: a presolve state made
// by presolve stays with the problem for the next call, without the search
// the error broke; one built with presolve off (no reductions) goes. Either
// way the next call searches afresh to the optimum.
TEST_F(MipCarryTest, PresolveStateAfterAnErrorInTheSearch) {
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  for (int preind : {1, 0}) {
    SCOPED_TRACE(preind);
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("miplib3/p0201.mps.gz").c_str(), nullptr), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, preind), 0);
    // The relaxation context is invoked by the search's node LPs only.
    int calls = 0;
    ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, ZLV_CALLBACK_CONTEXT_RELAXATION, failing_relaxation, &calls), 0);
    EXPECT_EQ(ZLVmipopt(handle, lp), ZLVERR_CALLBACK);
    if (preind == 1) {
      ASSERT_NE(lp->presolve, nullptr);
      ZLVLP *p = lp->presolve->presolved;
      ASSERT_NE(p, nullptr);
      EXPECT_TRUE(p->mipdata == nullptr || p->mipdata->search == nullptr);
    } else {
      EXPECT_EQ(lp->presolve, nullptr);
    }
    ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 0, nullptr, nullptr), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    EXPECT_NEAR(z, 7615, 1e-6);
  }
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 1), 0);
}

}  // namespace
