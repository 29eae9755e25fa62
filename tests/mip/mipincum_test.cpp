// Incumbent store: cutoff rules, offers (snap, ties, early filter),
// objective-only offers, locked reads, the history ring, worker stores and
// their merge, solution records and the pending list, the acceptance of
// node solutions, the point checks and the candidate submission, and many
// threads offering to one store and pool.
#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "mip/miptest.h"
#include "support/failalloc.h"
#include "support/support.h"
#include "zelvo/env/callback.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/callback_info.h"
#include "zelvo/mip/callback_invoke.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipopt.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/mipext/zlvbenders.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/mip/mipnorms.h"
#include "zelvo/runtime/hash32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

class MipIncumTest : public MipTest {
 protected:
  // Store on a 3-column problem (columns in [0, 10], objective 1 each).
  void make_store(const std::string &ctype = "III") {
    load(3, ctype);
    ASSERT_EQ(mipincum_store_setup(&store, env, lp), 0);
  }
  void TearDown() override {
    mipincum_store_free(env, &store);
    MipTest::TearDown();
  }
  // A checked candidate over 3 columns with the given objective.
  MipSolution *cand(double obj, double x0 = 1, int unchecked = 0) {
    const double x[3] = {x0, 2, 3};
    MipSolution *c = nullptr;
    EXPECT_EQ(mipincum_solution_new(env, lp, 0, unchecked, 0, 3, obj, x, nullptr, nullptr, 6, &c), 0);
    c->seq = 1;
    return c;
  }
  int offer(double obj, double x0 = 1, int unchecked = 0, SolutionPool *pool = nullptr) {
    MipSolution *c = cand(obj, x0, unchecked);
    int acc = -1;
    EXPECT_EQ(mipincum_offer_solution(store, env, lp, pool, c, 0, 0, &acc), 0);
    mipincum_solution_free(env, &c);
    return acc;
  }
  MipIncumbentStore *store = nullptr;
};

// The gap test: the gap limits close it first; the polishing limits are
// read only once a solution (or a history entry) exists.
TEST_F(MipIncumTest, GapTest) {
  make_store();
  struct Case {
    double agap, rgap, polish_agap, polish_rgap;
    bool filled;
    double bound;
    int open;
  };
  const Case cases[] = {
      {1e-6, 1e-4, 0, 0, true, 99.995, 0},  // relative gap
      {10, 0, 0, 0, true, 95, 0},           // absolute gap
      {0, 0, 10, 0, false, 95, 1},          // no solution: polishing limits unread
      {0, 0, 10, 0, true, 95, 0},
      {0, 0, 0, 0.1, true, 95, 0},
      {0, 0, 0, 0, true, 95, 1},
  };
  EXPECT_EQ(offer(100), 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bound);
    ASSERT_EQ(zlvparams_set_dbl(env, ZLV_PARAM_EPAGAP, c.agap), 0);
    ASSERT_EQ(zlvparams_set_dbl(env, ZLV_PARAM_EPGAP, c.rgap), 0);
    ASSERT_EQ(zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTEREPAGAP, c.polish_agap), 0);
    ASSERT_EQ(zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTEREPGAP, c.polish_rgap), 0);
    store->record->solution.filled = c.filled ? 1 : 0;
    EXPECT_EQ(mipincum_gap_is_open(env, store, c.bound), c.open);
  }
  store->record->solution.filled = 1;
}

TEST_F(MipIncumTest, CutoffRules) {
  make_store();
  struct Case {
    double objdif, step, shift, inc, cutoff;
  };
  const Case cases[] = {
      {5, 0, 0, 100, 95},             // required improvement only
      {0, 1, 0, 10, 9.00001},         // lattice with the integrality margin
      {0, 0, 1e-8, 0, 2e-8},          // accuracy shift
      {0, 0, 0, 1e75, 1e75},          // none stays none
  };
  for (const Case &c : cases) {
    store->objdif = c.objdif;
    mipincum_set_objective_lattice(store, c.step, 0);
    store->accuracy_shift = c.shift;
    EXPECT_NEAR(mipincum_cutoff_from_objective(env, store, 0, c.inc), c.cutoff, 1e-12) << c.inc;
  }
  // The lattice from the objective's step, its base (the offset of the
  // linear part) and the store's objective constant: the cutoff is the
  // lattice point below the incumbent, plus the integrality margin.
  struct StepCase {
    double step, offset, constant, inc, cutoff;
  };
  const StepCase steps[] = {
      {1, 0, 0.5, 10.5, 9.50001},      // constant only
      {1, 0.5, 0.25, 10.75, 9.75001},  // both
      {2, 1, -0.5, 4.5, 2.50001},      // wider step, negative constant
  };
  for (const StepCase &c : steps) {
    store->objective_offset = c.constant;
    mipincum_set_objective_lattice(store, c.step, c.offset);
    EXPECT_NEAR(mipincum_cutoff_from_objective(env, store, 0, c.inc), c.cutoff, 1e-12) << c.inc;
  }
  // A step of 0 clears the lattice.
  mipincum_set_objstep(store, 0, 0.5);
  double step = -1, base = -1;
  mipincum_get_objective_lattice(store, &step, &base);
  EXPECT_EQ(step, 0);
  EXPECT_EQ(base, 0);
  store->objective_offset = 0;
  // Outside values: relaxed upwards, then put on the lattice.
  store->objdif = 0;
  store->accuracy_shift = 0;
  mipincum_set_objective_lattice(store, 0, 0);
  EXPECT_DOUBLE_EQ(mipincum_cutoff_from_objective(env, store, 1, 100), 100 + (1e-8 + 1e-10));
  mipincum_set_objective_lattice(store, 1, 0);
  EXPECT_NEAR(mipincum_cutoff_from_objective(env, store, 1, 10.5), 10.00001, 1e-12);
  // The relaxed cutoff without pool gaps is capped by the initial cutoff.
  mipincum_set_initial_cutoff(env, store, 50);
  EXPECT_EQ(offer(20), 1);
  EXPECT_DOUBLE_EQ(mipincum_get_relaxed_cutoff(store), store->record->initial_cutoff);
  mipincum_set_poolagap(store, 2);
  EXPECT_DOUBLE_EQ(mipincum_get_relaxed_cutoff(store), 22 * (1 + 1e-10));
}

TEST_F(MipIncumTest, OfferTiesSnapAndEarlyFilter) {
  make_store();
  EXPECT_EQ(offer(10), 1);
  EXPECT_EQ(store->update_count, 1);
  EXPECT_EQ(offer(10), 0);  // equal to a checked incumbent
  EXPECT_EQ(offer(11), 0);
  // An unchecked incumbent is replaced by an equal checked candidate, and
  // a checked candidate slightly worse takes the incumbent's objective.
  mipincum_offer_objective(env, lp, nullptr, 5);  // no search state: nothing
  MipSearchState st{};
  st.incumbent = store;
  mipincum_offer_objective(env, lp, &st, 5);
  EXPECT_EQ(store->record->solution.objective, 5);
  EXPECT_EQ(store->record->solution.unchecked, 1);
  EXPECT_EQ(store->record->solution.filled, 1);  // keeps the old vector
  EXPECT_EQ(store->record->solution.source_kind, 1);
  EXPECT_EQ(offer(5 + 4e-8, 7), 1);
  EXPECT_EQ(store->record->solution.objective, 5);
  EXPECT_EQ(store->record->solution.unchecked, 0);
  EXPECT_EQ(store->record->solution.x[0], 7);
  // Above the initial cutoff with a problem given: neither store nor pool.
  mipincum_set_initial_cutoff(env, store, 3);
  MipSolution *c = cand(4, 1);
  int acc = -1;
  EXPECT_EQ(mipincum_offer_solution(store, env, lp, nullptr, c, 0, 0, &acc), 0);
  EXPECT_EQ(acc, 0);
  EXPECT_EQ(c->objective, 4);  // not consumed
  EXPECT_EQ(mipincum_offer_solution(store, env, lp, nullptr, c, 0, 1, &acc), 0);
  EXPECT_EQ(acc, 0);  // force_accept does not pass the early filter
  EXPECT_EQ(mipincum_offer_solution(store, env, lp, nullptr, c, 1, 1, &acc), 0);
  EXPECT_EQ(acc, 1);
  EXPECT_EQ(c->x, nullptr);  // moved: empty and freeable
  EXPECT_EQ(c->objective, 1e75);
  mipincum_solution_free(env, &c);
  // Outside bounds only lower the cutoff.
  const double before = store->record->cutoff;
  mipincum_offer_bound(env, store, 1e9);
  EXPECT_EQ(store->record->cutoff, before);
}

TEST_F(MipIncumTest, LockedReads) {
  make_store();
  double obj = 0;
  std::vector<double> x(3);
  EXPECT_EQ(mipincum_read_x(env, store, x.data()), 3023);
  EXPECT_EQ(mipincum_read_x(env, store, nullptr), 0);
  EXPECT_EQ(offer(6, 4), 1);
  const int32_t cs[5] = {1, 0, 1, 0, 2}, rs[1] = {1};
  ASSERT_EQ(mipincum_solution_set_basis(env, &store->record->solution, 5, cs, 1, rs, nullptr), 0);
  int32_t nc = 3, nr = 1, got[5] = {}, rgot[1] = {};
  EXPECT_EQ(mipincum_read_solution(env, store, &obj, x.data(), &nc, got, &nr, rgot), 1207);
  EXPECT_EQ(nc, -2);
  EXPECT_EQ(got[2], 1);
  EXPECT_EQ(nr, 1);
  EXPECT_EQ(obj, 6);
  EXPECT_EQ(x[0], 4);
  EXPECT_EQ(mipincum_read_x_range(env, store, x.data(), 1, 3), 1200);
  EXPECT_EQ(mipincum_read_x_range(env, store, x.data(), 1, 2), 0);
  EXPECT_EQ(mipincum_get_x_entry(store, 3), 0);
  // Deleting basis entries closes the gaps; the last index is capped.
  mipincum_delete_basis_entries(env, store, 5, 9, 1, 2);
  EXPECT_EQ(store->record->solution.col_status_len, 3);
  EXPECT_EQ(store->record->solution.col_status[1], 0);
  EXPECT_EQ(store->record->solution.col_status[2], 2);
  EXPECT_EQ(store->record->solution.row_status_len, 1);
  const char types[] = "IIC";
  store->record->solution.x[0] = 2.3;
  store->record->solution.x[1] = 4.9;
  EXPECT_NEAR(mipincum_max_int_violation(env, store, types, 1e-6), 0.3, 1e-12);
}

// The copy of an incumbent's vectors: both spaces when asked for and held,
// lengths as recorded, nothing for a record without a vector.
TEST(IncumbentCopy, CopiesTheVectorsItHolds) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ASSERT_NE(env, nullptr);
  MipSolution inc{};
  double x[3] = {1, 2, 3}, xo[2] = {7, 8};
  inc.x_len = 3;
  inc.x_original_len = -1;
  double *cx = nullptr, *co = nullptr;
  int32_t co_len = 5;
  EXPECT_EQ(mipincum_copy_vectors(env, &inc, &cx, &co, &co_len), 0);
  EXPECT_EQ(cx, nullptr);
  EXPECT_EQ(co, nullptr);
  EXPECT_EQ(co_len, -1);
  inc.x = x;
  EXPECT_EQ(mipincum_copy_vectors(env, &inc, &cx, &co, &co_len), 0);
  ASSERT_NE(cx, nullptr);
  EXPECT_NE(cx, x);
  EXPECT_EQ(std::vector<double>(cx, cx + 3), std::vector<double>(x, x + 3));
  EXPECT_EQ(co, nullptr) << "no original-space vector recorded";
  zlvsys_free(env->allocator, &cx);
  inc.x_original = xo;
  inc.x_original_len = 2;
  EXPECT_EQ(mipincum_copy_vectors(env, &inc, &cx, &co, &co_len), 0);
  ASSERT_NE(co, nullptr);
  EXPECT_EQ(co_len, 2);
  EXPECT_EQ(std::vector<double>(co, co + 2), std::vector<double>(xo, xo + 2));
  zlvsys_free(env->allocator, &cx);
  zlvsys_free(env->allocator, &co);
  // Without a place for it the original-space vector is not copied.
  EXPECT_EQ(mipincum_copy_vectors(env, &inc, &cx, nullptr, nullptr), 0);
  EXPECT_NE(cx, nullptr);
  zlvsys_free(env->allocator, &cx);
  ZLVcloseZELVO(&env);
}

TEST_F(MipIncumTest, HistoryRing) {
  make_store();
  ASSERT_EQ(mipincum_resize_history(env, store, 3), 0);
  for (double v : {50.0, 40.0, 30.0, 20.0, 10.0}) EXPECT_EQ(offer(v, v), 1);
  // Full ring of capacity 3 holds the three best former incumbents.
  MipIncumbentRecord *r = store->record;
  ASSERT_EQ(r->history_fill, 3);
  EXPECT_EQ(r->history[0].sol.objective, 20);
  EXPECT_EQ(r->history[2].sol.objective, 40);
  EXPECT_EQ(r->history[0].sol.x[0], 20);
  EXPECT_EQ(r->solution.x[0], 10);
  // A candidate equal to an entry goes after it.
  MipSolution *c = cand(30, 99);
  mipincum_history_insert(env, store, c, nullptr);
  EXPECT_EQ(r->history[1].sol.x[0], 30);
  EXPECT_EQ(r->history[2].sol.x[0], 99);
  EXPECT_EQ(c->x, nullptr);
  mipincum_solution_free(env, &c);
  // Shrinking below the fill keeps the filled entries.
  ASSERT_EQ(mipincum_resize_history(env, store, 1), 0);
  EXPECT_EQ(r->history_capacity, 3);
  MipSolution *out = nullptr;
  EXPECT_EQ(mipincum_copy_solution(env, store, 3, &out), 1200);
  ASSERT_EQ(mipincum_copy_solution(env, store, 2, &out), 0);
  EXPECT_EQ(out->x[0], 99);
  mipincum_solution_free(env, &out);
  EXPECT_EQ(mipincum_read_x_or_history(env, store, std::vector<double>(3).data()), 0);
}

// The ring a search sizes at its root: 9 entries by default or with a
// polishing trigger, 3 with only hidden 2119 on, otherwise left as it is.
TEST_F(MipIncumTest, RootSizesTheHistory) {
  make_store();
  struct Case {
    int64_t h2089, h2119;
    double polish_gap;
    int32_t size;
  } cases[] = {{0, 0, 0, 9}, {-1, 0, 0, 3}, {-1, -1, 0, 0}, {-1, -1, 0.5, 9}, {-1, 5, 0, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.h2089 << " " << c.h2119 << " " << c.polish_gap);
    ASSERT_EQ(zlvparams_set_long(env, 2089, c.h2089), 0);
    ASSERT_EQ(zlvparams_set_long(env, 2119, c.h2119), 0);
    ASSERT_EQ(zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTEREPGAP, c.polish_gap), 0);
    EXPECT_EQ(mipincum_root_history_size(env), c.size);
    ASSERT_EQ(mipincum_resize_history(env, store, 5), 0);
    ASSERT_EQ(mipincum_size_root_history(env, store), 0);
    EXPECT_EQ(mipincum_get_history_capacity(store), c.size > 0 ? c.size : 5);
  }
}

// A solve leaves its search with the ring its root sized.
TEST_F(MipIncumTest, SolveKeepsTheRootHistorySize) {
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  for (int64_t h2089 : {0, -1}) {
    SCOPED_TRACE(h2089);
    ASSERT_EQ(zlvparams_set_long(env, 2089, h2089), 0);
    int status = 0;
    ZLVfreeprob(handle, &lp);
    lp = ZLVcreateprob(handle, &status, "fresh");
    ASSERT_EQ(status, 0);
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("miplib3/p0033.mps.gz").c_str(), nullptr), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    ASSERT_NE(lp->mipdata, nullptr);
    ASSERT_NE(lp->mipdata->search, nullptr);
    EXPECT_EQ(mipincum_get_history_capacity(lp->mipdata->search->incumbent), h2089 == 0 ? 9 : 3);
  }
}

// Carrying the user problem's incumbents into the working search: the
// working ring grows to the user's size when the working search holds no
// incumbent or a worse one, and nothing is carried when it already holds
// one as good as the user's and the solution store holds nothing it has not
// counted. The points are pool solutions of an earlier populate, the
// optimum left out; the working problem is a second copy of the model.
TEST_F(MipIncumTest, UserIncumbentsCarriedOnlyWhenTheyImproveTheWorkingSearch) {
  const std::string file = zelvo_test::data_path("miplib3/p0033.mps.gz");
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, file.c_str(), nullptr), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_POPULATELIM, 10), 0);
  // Intensity 4 keeps presolve to primal reductions, whose tree holds the
  // non-optimal points.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOLNPOOLINTENSITY, 4), 0);
  ASSERT_EQ(ZLVpopulate(handle, lp), 0) << errors;
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SOLNPOOLINTENSITY, 0), 0);
  const int n = ZLVgetnumcols(handle, lp), k = ZLVgetsolnpoolnumsolns(handle, lp);
  double best = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &best), 0);
  std::vector<std::pair<double, std::vector<double>>> points;
  for (int i = 0; i < k; ++i) {
    std::vector<double> x(static_cast<size_t>(n));
    double obj = 0;
    ASSERT_EQ(ZLVgetsolnpoolx(handle, lp, i, x.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetsolnpoolobjval(handle, lp, i, &obj), 0);
    if (obj > best + 0.5) points.emplace_back(obj, x);
  }
  std::sort(points.begin(), points.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
  ASSERT_GE(points.size(), 3u);
  auto fresh = [&](const char *name) {
    int status = 0;
    ZLVLP *q = ZLVcreateprob(handle, &status, name);
    EXPECT_EQ(ZLVreadcopyprob(handle, q, file.c_str(), nullptr), 0);
    EXPECT_EQ(mip_resetmipdata(env, q), 0);
    EXPECT_EQ(mipsoln_setupsearch(env, q, 0, 1, nullptr), 0);
    return q;
  };
  ZLVfreeprob(handle, &lp);
  lp = fresh("user");
  MipIncumbentStore *u = lp->mipdata->search->incumbent;
  ASSERT_EQ(mipincum_resize_history(env, u, 40), 0);
  // The user's incumbent is the best of the points; the others fill its ring.
  for (const auto &[obj, x] : points) ASSERT_EQ(mipincum_offer_point(u, env, lp, x.data(), n, obj, 0), 0);
  ASSERT_GE(mipincum_get_history_fill(u), 2);
  struct Case {
    const char *name;
    int held;  // -1 none, else the index of the point the working search holds
    int32_t capacity;
  };
  const Case cases[] = {{"none", -1, 40}, {"worse", 0, 40}, {"as good", int(points.size()) - 1, 9}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ZLVLP *w = fresh("working");
    MipSearchState *ws = w->mipdata->search;
    ASSERT_EQ(mipincum_resize_history(env, ws->incumbent, 9), 0);
    if (c.held >= 0) {
      const auto &[obj, x] = points[size_t(c.held)];
      ASSERT_EQ(mipincum_offer_point(ws->incumbent, env, w, x.data(), n, obj, 0), 0);
    }
    ASSERT_EQ(mipopt_carry_user_incumbents(env, lp, w, ws), 0);
    EXPECT_EQ(mipincum_get_history_capacity(ws->incumbent), c.capacity);
    ZLVfreeprob(handle, &w);
  }
}

// Frees made while the store's write lock is held, seen by an allocator
// whose free tries the lock.
pthread_rwlock_t *g_watched_lock = nullptr;
AllocatorFreeFn g_plain_free = nullptr;
int g_frees_under_lock = 0;
void watching_free(Allocator *self, void *p) {
  if (g_watched_lock != nullptr && p != nullptr) {
    if (pthread_rwlock_tryrdlock(g_watched_lock) == 0)
      pthread_rwlock_unlock(g_watched_lock);
    else
      ++g_frees_under_lock;
  }
  g_plain_free(self, p);
}

TEST_F(MipIncumTest, InstallationsFreeNothingUnderTheWriteLock) {
  make_store();
  ASSERT_EQ(mipincum_resize_history(env, store, 2), 0);
  Allocator *a = env->allocator;
  g_plain_free = a->free;
  a->free = watching_free;
  g_watched_lock = &store->lock->lock;
  g_frees_under_lock = 0;
  // Each better candidate carries basis statuses; the full ring drops an
  // entry at every push, whose buffers the record lets go of.
  const int32_t cs[3] = {1, 0, 1}, rs[1] = {0};
  for (double v : {50.0, 40.0, 30.0, 20.0, 10.0}) {
    MipSolution *c = cand(v, v);
    ASSERT_EQ(mipincum_solution_set_basis(env, c, 3, cs, 1, rs, nullptr), 0);
    int acc = -1;
    EXPECT_EQ(mipincum_offer_solution(store, env, lp, nullptr, c, 0, 0, &acc), 0);
    EXPECT_EQ(acc, 1);
    mipincum_solution_free(env, &c);
  }
  g_watched_lock = nullptr;
  a->free = g_plain_free;
  EXPECT_EQ(g_frees_under_lock, 0);
  MipIncumbentRecord *r = store->record;
  EXPECT_EQ(r->history_fill, 2);
  EXPECT_EQ(r->history[0].sol.x[0], 20);
  EXPECT_EQ(r->history[1].sol.x[0], 30);
  EXPECT_EQ(r->solution.x[0], 10);
  ASSERT_EQ(r->solution.col_status_len, 3);
  EXPECT_EQ(r->solution.col_status[0], 1);
}

TEST_F(MipIncumTest, WorkerStoreMerge) {
  make_store();
  ASSERT_EQ(mipincum_resize_history(env, store, 4), 0);
  EXPECT_EQ(offer(20, 20), 1);
  EXPECT_EQ(offer(15, 15), 1);
  MipIncumbentStore *w = nullptr;
  ASSERT_EQ(mipincum_store_new(env, &w, store), 0);
  EXPECT_EQ(w->record->solution.objective, 15);
  EXPECT_EQ(w->record->history_fill, 1);
  EXPECT_EQ(w->record->history[0].from_master, 1);
  // A worker holding only the master's entries adds nothing.
  mipincum_merge(env, w, store);
  EXPECT_EQ(store->record->history_fill, 1);
  // The worker finds a better incumbent: records are exchanged and the
  // worker ends with the same solution.
  std::swap(store, w);
  EXPECT_EQ(offer(12, 12), 1);
  std::swap(store, w);
  mipincum_merge(env, w, store);
  EXPECT_EQ(store->record->solution.objective, 12);
  EXPECT_EQ(store->record->solution.x[0], 12);
  EXPECT_EQ(w->record->solution.objective, 12);
  ASSERT_EQ(store->record->history_fill, 2);
  EXPECT_EQ(store->record->history[0].sol.objective, 15);
  EXPECT_EQ(store->record->history[1].sol.objective, 20);
  EXPECT_EQ(store->update_count, 3);
  EXPECT_EQ(w->update_count, 3);
  // Statistics over a restart.
  mipincum_carry_stats(env, w, store);
  EXPECT_EQ(w->record->solution.objective, 12);
  mipincum_store_free(env, &w);
}

// The ring merge exchanges entries and allocates nothing: with no memory
// left the master still takes the worker's entries, in objective order
// with its own first on ties, up to its capacity.
void *no_block(Allocator *, size_t) { return nullptr; }
void *no_array(Allocator *, size_t, size_t) { return nullptr; }

TEST_F(MipIncumTest, RingMergeNeedsNoMemory) {
  make_store();
  ASSERT_EQ(mipincum_resize_history(env, store, 3), 0);
  for (double v : {30.0, 20.0, 10.0}) EXPECT_EQ(offer(v, v), 1);
  MipIncumbentStore *w = nullptr;
  ASSERT_EQ(mipincum_store_new(env, &w, store), 0);
  w->record->history_fill = 0;  // the worker keeps only its own entries
  for (double v : {25.0, 20.0}) {
    MipSolution *c = cand(v, v + 80);
    mipincum_history_insert(env, w, c, nullptr);
    mipincum_solution_free(env, &c);
  }
  Allocator *a = env->allocator;
  const Allocator saved = *a;
  a->malloc = no_block;
  a->memalign = no_array;
  a->calloc = no_array;
  mipincum_history_merge(env, store->record, w->record, nullptr);
  *a = saved;
  const MipIncumbentRecord *r = store->record;
  ASSERT_EQ(r->history_fill, 3);
  const double x0[3] = {20, 100, 105};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(r->history[k].sol.x[0], x0[k]) << k;
  }
  EXPECT_EQ(w->record->history_fill, 0);
  mipincum_store_free(env, &w);
}

// Problem links rewired into a cycle: the mapping to the original space
// ends after as many links as the root walk and at the same problem,
// instead of running round the cycle.
TEST_F(MipIncumTest, MappingAlongACycleOfLinksEnds) {
  // Two copies of a model whose presolve drops only its redundant third
  // row and keeps both columns.
  auto build = [&](ZLVLP *p) {
    const double obj[2] = {-1, -1}, lb[2] = {0, 0}, ub[2] = {10, 10}, rhs[3] = {7, 7, 100};
    const char sense[3] = {'L', 'L', 'L'};
    const int beg[2] = {0, 3}, cnt[2] = {3, 3}, ind[6] = {0, 1, 2, 0, 1, 2};
    const double val[6] = {2, 3, 1, 3, 2, 1};
    ASSERT_EQ(ZLVcopylp(handle, p, 2, 3, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0) << errors;
    ASSERT_EQ(ZLVpresolve(handle, p, 0), 0) << errors;
    ASSERT_NE(p->presolve, nullptr);
    ASSERT_NE(p->presolve->presolved, nullptr);
    ASSERT_EQ(ZLVgetnumcols(handle, p->presolve->presolved), 2);
  };
  int st = 0;
  ZLVLP *b = ZLVcreateprob(handle, &st, "b");
  ASSERT_NE(b, nullptr);
  build(lp);
  build(b);
  ZLVLP *const lp_link = lp->self2, *const b_link = b->self2;
  lp->self2 = b;
  b->self2 = lp;
  ZLVLP *const root = mipincum_root_original(lp);
  const double x[2] = {1, 1};
  double *orig = nullptr;
  int32_t len = -1;
  EXPECT_EQ(mipincum_map_to_original(env, lp, x, 2, nullptr, nullptr, &orig, &len), 0);
  EXPECT_EQ(len, ZLVgetnumcols(handle, root));
  zlvsys_free(env->allocator, &orig);
  lp->self2 = lp_link;
  b->self2 = b_link;
  ZLVfreeprob(handle, &b);
}

// Offers take their first look at the incumbent without the lock: every
// way the incumbent or the initial cutoff changes must reach that look,
// or an offer is dropped or admitted on an old value.
TEST_F(MipIncumTest, OffersSeeEveryChangeOfTheIncumbent) {
  struct Case {
    const char *what;
    double offered;
    int accepted;
  };
  const Case cases[] = {
      {"forced", 25, 1},     // a forced worse incumbent (30) is beaten by 25
      {"objective", 25, 1},  // the locked objective write raised it to 30
      {"initial", 7, 0},     // a lowered initial cutoff (5) filters 7 first
      {"merge", 9, 0},       // a worker's 8 merged in beats 9
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    make_store();
    EXPECT_EQ(offer(10, 10), 1);
    const std::string what = c.what;
    if (what == "forced") {
      MipSolution *f = cand(30, 30);
      int acc = 0;
      ASSERT_EQ(mipincum_offer_solution(store, env, lp, nullptr, f, 0, 1, &acc), 0);
      EXPECT_EQ(acc, 1);
      mipincum_solution_free(env, &f);
    } else if (what == "objective") {
      mipincum_set_objective_locked(env, store, 0, 30);
    } else if (what == "initial") {
      mipincum_set_initial_cutoff(env, store, 5);
    } else {
      MipIncumbentStore *w = nullptr;
      ASSERT_EQ(mipincum_store_new(env, &w, store), 0);
      std::swap(store, w);
      EXPECT_EQ(offer(8, 8), 1);
      std::swap(store, w);
      mipincum_merge(env, w, store);
      mipincum_store_free(env, &w);
    }
    EXPECT_EQ(offer(c.offered, c.offered), c.accepted);
    mipincum_store_free(env, &store);
  }
}

// A copied installation that finds no memory for the candidate's vector
// takes the objective without the point: the record is marked unchecked,
// as over an objective-only candidate. With memory the copy is checked; a
// moved candidate is left empty and is freed safely.
TEST(IncumbentInstall, CopyWithoutMemoryLeavesTheRecordUnchecked) {
  zelvo_test::FailAllocator fa;
  int st = -1;
  ZLVENVptr e = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ASSERT_EQ(st, 0);
  ZLVENV *env = api_inner_env(e);
  MipIncumbentRecord rec{};
  ASSERT_EQ(mipincum_solution_init(env, &rec.solution, 0, 0), 0);
  rec.initial_cutoff = 1e75;
  const double x[3] = {1, 2, 3};
  MipSolution *c = nullptr;
  ASSERT_EQ(mipincum_solution_build(env, nullptr, 0, 0, 0, 3, 5.0, x, 3, x, 6, &c), 0);
  fa.set_fail_at(fa.requests() + 1);
  mipincum_install(env, &rec, nullptr, c, 1, 1e75);
  fa.set_fail_at(0);
  EXPECT_EQ(rec.solution.objective, 5.0);
  EXPECT_EQ(rec.solution.filled, 0);
  EXPECT_EQ(rec.solution.unchecked, 1);
  mipincum_install(env, &rec, nullptr, c, 1, 1e75);
  EXPECT_EQ(rec.solution.filled, 1);
  EXPECT_EQ(rec.solution.unchecked, 0);
  ASSERT_NE(rec.solution.x, nullptr);
  EXPECT_EQ(rec.solution.x[2], 3.0);
  // A moved candidate hands its vectors over and is left empty.
  const double *moved = c->x;
  mipincum_install(env, &rec, nullptr, c, 0, 1e75);
  EXPECT_EQ(rec.solution.x, moved);
  EXPECT_EQ(rec.solution.unchecked, 0);
  EXPECT_EQ(rec.solution.source_kind, 6);
  EXPECT_EQ(c->x, nullptr);
  EXPECT_EQ(c->x_original, nullptr);
  EXPECT_EQ(c->x_len, -1);
  EXPECT_EQ(c->x_original_len, -1);
  EXPECT_EQ(c->objective, 1e75);
  EXPECT_EQ(c->source_kind, -1);
  mipincum_solution_clear(env, &rec.solution);
  mipincum_solution_free(env, &c);
  ASSERT_EQ(ZLVcloseZELVO(&e), 0);
  EXPECT_EQ(fa.live(), 0);
}

TEST_F(MipIncumTest, RecordsAndPendingList) {
  make_store();
  MipSolution *r = nullptr;
  const double xo[3] = {1, 2, 3};
  ASSERT_EQ(mipincum_solution_build(env, nullptr, 0, 0, 0, 3, 7, nullptr, 3, xo, 1, &r), 0);
  EXPECT_EQ(r->filled, 0);
  EXPECT_EQ(r->unchecked, 1);
  EXPECT_EQ(mipincum_solution_verify(env, r, lp, lp), 0);  // own problem: nothing
  // An objective-only candidate over a filled incumbent keeps the vector.
  EXPECT_EQ(offer(9, 4), 1);
  mipincum_install(env, store->record, nullptr, r, 0, 1e75);
  EXPECT_EQ(store->record->solution.objective, 7);
  EXPECT_EQ(store->record->solution.x[0], 4);
  EXPECT_EQ(store->record->solution.unchecked, 1);
  mipincum_solution_clear(env, r);
  mipincum_solution_clear(env, r);  // twice is safe
  mipincum_solution_free(env, &r);

  EXPECT_EQ(mipincum_list_pop(store), nullptr);
  MipIncumbentStore *other = nullptr;
  ASSERT_EQ(mipincum_store_new(env, &other, store), 0);
  mipincum_list_append(env, store, other);  // empty: nothing
  EXPECT_EQ(mipincum_list_is_empty(store), 1);
  double vals[3] = {5, 6, 7};
  MipPendingSolution n{};
  n.values = vals;
  n.problem = lp;
  n.word_a = 42;
  ASSERT_EQ(mipincum_list_push(env, other, &n, 0), 0);
  ASSERT_EQ(mipincum_list_push(env, other, &n, 0), 0);
  mipincum_list_append(env, store, other);
  EXPECT_EQ(store->pending_count, 2);
  EXPECT_EQ(mipincum_list_is_empty(other), 1);
  MipPendingSolution *p = mipincum_list_pop(store);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->values[2], 7);
  EXPECT_EQ(p->word_a, 42);
  EXPECT_EQ(p->next, nullptr);
  mipincum_list_free_node(env, &p);
  mipincum_store_free(env, &other);  // store keeps one pending node, freed with it
}

TEST_F(MipIncumTest, PointChecks) {
  // One row x1 + x2 + x3 ranged: rhs 1, range 3; x1 semi-continuous in
  // [5, 10], x2 binary.
  load(3, "SBC", {5, 0, -10}, {10, 1, 10});
  int row = 0;
  char r = 'R';
  ASSERT_EQ(ZLVchgsense(handle, lp, 1, &row, &r), 0);
  double rng = 3;
  ASSERT_EQ(ZLVchgrngval(handle, lp, 1, &row, &rng), 0);
  double one = 1;
  ASSERT_EQ(ZLVchgrhs(handle, lp, 1, &row, &one), 0);
  struct Case {
    double x1, x2, x3;
    int feasible;
  };
  const Case cases[] = {
      {1e-7, 0, 1, 1},         // semi-continuous about zero
      {1, 0, 1, 0},            // semi-continuous below its lower bound
      {0, 0.99999, 1, 1},      // integral within 1e-5
      {0, 0.9999, 1, 0},
      {0, 0, 1 - 9e-7, 1},     // ranged: activity - rhs in [-1e-6, 3 + 1e-6]
      {0, 0, 4 + 9e-7, 1},
      {0, 0, -1, 0},
      {0, 0, 4.5, 0},
  };
  for (const Case &c : cases) {
    const double x[3] = {c.x1, c.x2, c.x3};
    int feas = -1;
    ASSERT_EQ(mip_checksolution(env, lp, lp->lpdata->ctype, x, &feas), 0);
    EXPECT_EQ(feas, c.feasible) << c.x1 << " " << c.x2 << " " << c.x3;
  }
}

// Quadratic rows (mask bit 2) are held to the feasibility tolerance row
// by row, whatever the quadratic tolerance argument: the callers pass 0,
// and a strict test against 0 would reject points for round-off.
TEST_F(MipIncumTest, QuadraticRowsWithinTheFeasibilityTolerance) {
  load(3, "CCC", {0, 0, 0}, {10, 10, 10});
  const int q[1] = {0};
  const double qv[1] = {1};
  ASSERT_EQ(ZLVaddqconstr(handle, lp, 0, 1, 1.0, 'L', nullptr, nullptr, q, q, qv, nullptr), 0) << errors;
  struct Case {
    double x0;
    int feasible;
  } cases[] = {{1, 1}, {1 + 1e-10, 1}, {1 + 4e-7, 1}, {1 + 1e-6, 0}, {1.01, 0}};
  for (const Case &c : cases) {
    const double x[3] = {c.x0, 0, 0};
    int feas = -1;
    ASSERT_EQ(mip_checkfeasibility(env, lp, 2, nullptr, 0.0, x, &feas), 0) << errors;
    EXPECT_EQ(feas, c.feasible) << c.x0;
  }
}

// General constraints are checked by their kinds: x1 = 1 -> x2 + x3 <= 2,
// and x3 = max(x2, 1). Once both are deleted nothing but the model counts.
TEST_F(MipIncumTest, PointChecksOfGeneralConstraints) {
  load(3, "BCC", {0, 0, 0}, {1, 10, 10});
  const int lin[2] = {1, 2};
  const double one[2] = {1, 1};
  ASSERT_EQ(ZLVaddindconstr(handle, lp, 0, 0, 2, 2.0, 'L', lin, one, nullptr), 0) << errors;
  const ZLVNNZ beg = 0;
  const int arg = 1;
  const double coef = 1;
  ASSERT_EQ(ZLVEaddmaxexpr(handle, lp, 2, 1.0, 1, 1, &beg, &arg, &coef, nullptr), 0) << errors;
  struct Case {
    double x1, x2, x3;
    int feasible;
  };
  const Case cases[] = {
      {1, 1, 1, 1},  // indicator on, 1 + 1 <= 2, 1 = max(1, 1)
      {1, 2, 2, 0},  // indicator on, 4 > 2
      {0, 2, 2, 1},  // indicator off: the row does not bind
      {0, 3, 1, 0},  // 1 != max(3, 1)
      {0, 0.5, 1, 1},
  };
  for (const Case &c : cases) {
    const double x[3] = {c.x1, c.x2, c.x3};
    int feas = -1;
    ASSERT_EQ(mip_checksolution(env, lp, lp->lpdata->ctype, x, &feas), 0) << errors;
    EXPECT_EQ(feas, c.feasible) << c.x1 << " " << c.x2 << " " << c.x3;
  }
  ASSERT_EQ(ZLVdelindconstrs(handle, lp, 0, 0), 0) << errors;
  ASSERT_EQ(ZLVEdelgconstrs(handle, lp, 9, 0, 0), 0) << errors;
  const double x[3] = {0, 3, 1};
  int feas = -1;
  ASSERT_EQ(mip_checksolution(env, lp, lp->lpdata->ctype, x, &feas), 0) << errors;
  EXPECT_EQ(feas, 1);
}

TEST_F(MipIncumTest, CandidateSubmission) {
  load(3, "III");
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
  MipSearchState *st = lp->mipdata->search;
  const double x[3] = {1, 2, 3};
  struct Case {
    double xo0;         // original-space value of the first column
    int marked;         // the point maps back to another vector: marked
    int partition = -1;  // Benders record: -1 none, 0 own, 1 a master's copy
  };
  // An own partition marks every candidate for the subproblem checks; a
  // master's copy of one is compared like a problem without a partition.
  const Case cases[] = {{1, 0}, {1 + 2e-6, 1}, {1 + 5e-7, 0}, {1, 1, 0}, {1 + 2e-6, 1, 1}, {1, 0, 1}};
  for (const Case &c : cases) {
    zlvbenders_free_partition(env, &lp->benders);
    if (c.partition >= 0) {
      ASSERT_EQ(zlvbenders_new_partition(env, &lp->benders), 0);
      lp->benders->status = uint32_t(c.partition);
    }
    mipincum_store_free(env, &st->incumbent);
    ASSERT_EQ(mipincum_store_setup(&st->incumbent, env, lp), 0);
    MipIncumbentStore *s = st->incumbent;
    const double xo[3] = {c.xo0, 2, 3};
    MipSolution *cnd = nullptr;
    ASSERT_EQ(mipincum_solution_build(env, nullptr, 0, 0, 0, 3, 6, x, 3, xo, 0, &cnd), 0);
    cnd->seq = 5;
    ASSERT_EQ(mipincum_submit_candidate(env, lp, lp, cnd, 0, nullptr), 0);
    mipincum_solution_free(env, &cnd);
    EXPECT_EQ(s->record->solution.objective, 6);
    EXPECT_EQ(s->record->solution.unchecked, c.marked) << c.xo0 << " " << c.partition;
    EXPECT_EQ(s->record->solution.seq, 0);  // provenance counters cleared
    EXPECT_EQ(s->update_count, 0);          // the submission restores the count
  }
  zlvbenders_free_partition(env, &lp->benders);
  // A kept candidate the store does not take goes into the history.
  MipIncumbentStore *s = st->incumbent;
  ASSERT_EQ(mipincum_resize_history(env, s, 2), 0);
  s->record->solution.unchecked = 0;
  const double x2[3] = {1, 2, 4};
  MipSolution *cnd = nullptr;
  ASSERT_EQ(mipincum_solution_new(env, lp, 0, 0, 0, 3, 7, x2, nullptr, nullptr, 0, &cnd), 0);
  ASSERT_EQ(mipincum_submit_candidate(env, lp, lp, cnd, 0, nullptr), 0);
  mipincum_solution_free(env, &cnd);
  ASSERT_EQ(s->record->history_fill, 1);
  EXPECT_EQ(s->record->history[0].sol.objective, 7);
  // Forced marks go to the store unchecked and never into the history.
  ASSERT_EQ(mipincum_solution_new(env, lp, 0, 0, 0, 3, 8, x2, nullptr, nullptr, 0, &cnd), 0);
  ASSERT_EQ(mipincum_submit_candidate(env, lp, lp, cnd, 1, nullptr), 0);
  mipincum_solution_free(env, &cnd);
  EXPECT_EQ(s->record->history_fill, 1);
}

// A candidate of a problem with lazy constraints is offered marked, and
// the store judges the lazy rows at the verified point: one that breaks
// them is refused, one that keeps them is installed marked, also when the
// caller's original-space vector broke them.
TEST_F(MipIncumTest, CandidatesOfALazyProblemAreOfferedMarked) {
  load(3, "III");
  const int lbeg = 0, lind[2] = {0, 1};
  const double lval[2] = {1, 1}, lrhs = 2.5;
  const char lsense = 'L';
  ASSERT_EQ(ZLVaddlazyconstraints(handle, lp, 1, 2, &lrhs, &lsense, &lbeg, lind, lval, nullptr), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
  MipIncumbentStore *s = lp->mipdata->search->incumbent;
  const double bad[3] = {1, 2, 3}, good[3] = {1, 1, 3};
  MipSolution *cnd = nullptr;
  ASSERT_EQ(mipincum_solution_build(env, nullptr, 0, 0, 0, 3, 6, bad, 3, bad, 0, &cnd), 0);
  ASSERT_EQ(mipincum_submit_candidate(env, lp, lp, cnd, 0, nullptr), 0);
  mipincum_solution_free(env, &cnd);
  EXPECT_GE(s->record->solution.objective, 1e75);
  ASSERT_EQ(mipincum_solution_build(env, nullptr, 0, 0, 0, 3, 5, good, 3, bad, 0, &cnd), 0);
  ASSERT_EQ(mipincum_submit_candidate(env, lp, lp, cnd, 0, nullptr), 0);
  mipincum_solution_free(env, &cnd);
  EXPECT_EQ(s->record->solution.objective, 5);
  EXPECT_EQ(s->record->solution.unchecked, 1);
}

// Kept candidates the store does not take go into the full history ring
// under the write lock; the entry they push out is freed after it.
TEST_F(MipIncumTest, HistoryInsertionsFreeNothingUnderTheWriteLock) {
  load(3, "III");
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
  MipIncumbentStore *s = lp->mipdata->search->incumbent;
  ASSERT_EQ(mipincum_resize_history(env, s, 2), 0);
  auto submit = [&](double x2) {
    const double x[3] = {1, 2, x2};
    MipSolution *c = nullptr;
    ASSERT_EQ(mipincum_solution_new(env, lp, 0, 0, 0, 3, 3 + x2, x, nullptr, nullptr, 0, &c), 0);
    const int32_t cs[3] = {1, 0, 1}, rs[1] = {0};
    ASSERT_EQ(mipincum_solution_set_basis(env, c, 3, cs, 1, rs, nullptr), 0);
    ASSERT_EQ(mipincum_submit_candidate(env, lp, lp, c, 0, nullptr), 0);
    mipincum_solution_free(env, &c);
  };
  submit(3);  // the incumbent, objective 6
  ASSERT_EQ(s->record->solution.objective, 6);
  s->record->solution.unchecked = 0;
  Allocator *a = env->allocator;
  g_plain_free = a->free;
  a->free = watching_free;
  g_watched_lock = &s->lock->lock;
  g_frees_under_lock = 0;
  for (double x2 : {6.0, 5.0, 4.0}) submit(x2);  // the third pushes 9 out
  g_watched_lock = nullptr;
  a->free = g_plain_free;
  EXPECT_EQ(g_frees_under_lock, 0);
  ASSERT_EQ(s->record->history_fill, 2);
  EXPECT_EQ(s->record->history[0].sol.objective, 7);
  EXPECT_EQ(s->record->history[1].sol.objective, 8);
  EXPECT_EQ(s->record->solution.objective, 6);
}

TEST_F(MipIncumTest, AcceptanceReasons) {
  make_store();
  double vals[3] = {1, 1, 1};  // objective 3
  MipAcceptLp L{vals, 0, nullptr};
  struct Run {
    int32_t accepted, pool, reason;
    double obj;
    int status;
  };
  auto run = [&](double lpobj, int exact) {
    Run r{};
    r.status = mipincum_check_original(nullptr, store, lp, &L, nullptr, 1, lpobj, 1, 2, 3, nullptr, exact, &r.obj,
                                       nullptr, 0, 0, env, lp, nullptr, 6, 0, &r.accepted, &r.pool, &r.reason);
    return r;
  };
  L.abort_mark = 1;
  Run a = run(3, 0);
  EXPECT_EQ(a.reason, 5);
  EXPECT_EQ(L.abort_mark, 0);
  EXPECT_EQ(a.obj, 1e75);
  a = run(3, 0);
  EXPECT_EQ(a.accepted, 1);
  EXPECT_EQ(a.obj, 3);
  EXPECT_EQ(store->record->solution.node_found, 2);
  // Equal within (|W| + 1) 1e-10: improving only with exact compare.
  mipincum_set_objective_locked(env, store, store->record->solution.producer_flag, 3 + 1e-10);
  EXPECT_EQ(run(3, 0).accepted, 0);
  EXPECT_EQ(run(3, 1).accepted, 1);
  // Above the initial cutoff: rejected before any callback.
  mipincum_set_initial_cutoff(env, store, 2);
  a = run(3, 0);
  EXPECT_EQ(a.reason, 5);
  EXPECT_EQ(a.accepted, 0);
  // Under numerical emphasis the point is checked on the problem itself.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_NUMERICALEMPHASIS, 1), 0);
  store->record->initial_cutoff = 1e75;
  // A write of the record outside the store's operations reaches the
  // offers' first look at the next release of the write lock.
  mipincum_refresh_cutoff(env, store);
  vals[0] = 0.5;  // fractional on an integer column
  a = run(2.5, 0);
  EXPECT_EQ(a.reason, 5);
  EXPECT_TRUE(results.empty());  // no message without an original model
}

// An accepted candidate takes O's basis statuses and its pricing norms as
// the incumbent's warm start.
TEST_F(MipIncumTest, AcceptedCandidateKeepsTheWarmStartOfO) {
  make_store();
  int status = 0;
  ZLVLPptr o = ZLVcreateprob(handle, &status, "o");
  ASSERT_EQ(status, 0);
  // min x0 + x1 subject to x0 + 2 x1 >= 2, 3 x0 + x1 >= 3.
  const double obj[] = {1, 1}, rhs[] = {2, 3}, val[] = {1, 3, 2, 1}, lb[] = {0, 0}, ub[] = {10, 10};
  const char sense[] = "GG";
  const int beg[] = {0, 2}, cnt[] = {2, 2}, ind[] = {0, 1, 0, 1};
  ASSERT_EQ(ZLVcopylp(handle, o, 2, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_DPRIIND, 2), 0);
  ASSERT_EQ(ZLVdualopt(handle, o), 0);
  ASSERT_TRUE(ouris_has_dnorms(o));
  double vals[3] = {1, 1, 1};
  MipAcceptLp L{vals, 0, nullptr};
  double got = 0;
  int32_t accepted = 0, pool = 0, reason = 0;
  ASSERT_EQ(mipincum_check_original(nullptr, store, lp, &L, nullptr, 1, 3, 1, 2, 3, nullptr, 0, &got, nullptr, 0, 0,
                                    env, o, nullptr, 6, 0, &accepted, &pool, &reason),
            0);
  ASSERT_EQ(accepted, 1);
  const MipSolution &inc = store->record->solution;
  EXPECT_EQ(inc.col_status_len, 2);
  EXPECT_EQ(inc.row_status_len, 2);
  ASSERT_NE(inc.warm_start, nullptr);
  EXPECT_EQ(inc.warm_start->ndual, 2);
  ZLVfreeprob(handle, &o);
}

// A problem with a usable Benders partition: the master's values are
// checked on the master, the objective comes from the completed solution
// the context carries, and the LP values are restored afterwards.
TEST_F(MipIncumTest, BendersModeChecksTheMaster) {
  make_store("IIC");  // subproblem columns are continuous
  ASSERT_EQ(ZLVnewlongannotation(handle, lp, "zlvBendersPartition", 0), 0) << errors;
  const int col = 2;
  const ZLVLONG label = 1;
  ASSERT_EQ(ZLVsetlongannotations(handle, lp, 0, 1, 1, &col, &label), 0) << errors;
  ASSERT_EQ(zlvbenders_partition(env, lp, 1, 1), 0);
  ASSERT_EQ(zlvbenders_get_partition(lp), 1);
  // The master: the two master columns, integer in [0, 10], in one row.
  int status = 0;
  ZLVLPptr M = ZLVcreateprob(handle, &status, "master");
  ASSERT_EQ(status, 0);
  const double obj[2] = {1, 1}, lb[2] = {0, 0}, ub[2] = {10, 10}, one[2] = {1, 1}, rhs = 100;
  const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
  const char sense = 'L';
  ASSERT_EQ(ZLVcopylp(handle, M, 2, 1, 1, obj, &rhs, &sense, beg, cnt, ind, one, lb, ub, nullptr), 0) << errors;
  ASSERT_EQ(ZLVcopyctype(handle, M, "II"), 0) << errors;
  double master_x[2] = {1, 2};
  const double full[3] = {1, 2, 4};  // objective 7
  BendersNodeRecord rec{M, master_x, 2, lp, full, 3};
  double vals[3] = {9, 9, 9};
  MipAcceptLp L{vals, 0, nullptr};
  L.benders = &rec;
  struct Result {
    int status;
    int32_t accepted, reason;
    double obj;
  };
  auto run = [&]() {
    Result r{};
    r.status = mipincum_check_original(nullptr, store, lp, &L, nullptr, 1, 1.0, 1, 2, 3, nullptr, 0, &r.obj,
                                       nullptr, 0, 0, env, lp, nullptr, 6, 0, &r.accepted, nullptr, &r.reason);
    EXPECT_EQ(std::vector<double>(vals, vals + 3), (std::vector<double>{9, 9, 9}));
    return r;
  };
  // Master values off the master's integrality: refused.
  master_x[0] = 0.5;
  Result r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.accepted, 0);
  EXPECT_EQ(r.reason, 5);
  EXPECT_EQ(r.obj, 1e75);
  // Feasible master values: the completion is installed with its own
  // objective, not the LP's.
  master_x[0] = 1;
  r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.accepted, 1);
  EXPECT_EQ(r.obj, 7);
  const MipSolution &inc = store->record->solution;
  EXPECT_EQ(inc.objective, 7);
  EXPECT_EQ(std::vector<double>(inc.x, inc.x + 3), (std::vector<double>(full, full + 3)));
  EXPECT_EQ(std::vector<double>(inc.x_original, inc.x_original + inc.x_original_len),
            (std::vector<double>(full, full + 3)));
  // Without the record, or with master values of other columns, the
  // candidate cannot be read.
  rec.master_cols = 3;
  EXPECT_EQ(run().status, 1207);
  L.benders = nullptr;
  EXPECT_EQ(run().status, 1004);
  ZLVfreeprob(handle, &M);
}

// Every kind of general constraint that can hold elements tests them.
TEST(GeneralConstraintKinds, EveryRegisteredKindCanTestItsElements) {
  for (int32_t k = 0; k < GC_NKINDS; ++k) {
    const GcKindOps *ops = mipbblin_kind_registry[k];
    if (ops != nullptr) {
      EXPECT_NE(ops->satisfied, nullptr) << "kind " << k;
    }
  }
}

// The caller's callback context: its worker's legacy incumbent callback
// judges the candidate with code 111 (117 for a heuristic's): a rejection
// gives reason 5 and pool status -10, an acceptance installs it.
struct IncumbentVerdict {
  int feasible = 1, calls = 0, where = 0;
};
int verdict_cb(ZLVCENVptr, void *, int wherefrom, void *handle, double, double *, int *isfeas, int *action) {
  auto *v = static_cast<IncumbentVerdict *>(handle);
  ++v->calls;
  v->where = wherefrom;
  *isfeas = v->feasible;
  *action = 0;
  return 0;
}

TEST_F(MipIncumTest, CallbackContextAsksTheIncumbentCallback) {
  make_store();
  IncumbentVerdict verdict;
  ASSERT_EQ(ZLVsetincumbentcallbackfunc(handle, verdict_cb, &verdict), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  // The node LP the context names: the model as an LP, solved.
  int status = 0;
  ZLVLPptr node = ZLVcloneprob(handle, lp, &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(ZLVchgprobtype(handle, node, 0), 0);
  ASSERT_EQ(ZLVlpopt(handle, node), 0);
  MipRunContext ctx;
  mipbbusr_fillctx(&ctx, env, lp, lp, nullptr, node, lp->mipdata, 0);
  double vals[3] = {1, 1, 1};  // objective 3
  MipAcceptLp L{vals, 0, nullptr};
  auto run = [&](int where_mode, int32_t *pool, int32_t *reason) {
    int32_t accepted = 0;
    double obj = 0;
    EXPECT_EQ(mipincum_check_original(nullptr, store, lp, &L, nullptr, 1, 3, 1, 2, 3, &ctx, 0, &obj, nullptr, 0,
                                      where_mode, env, lp, nullptr, 6, 0, &accepted, pool, reason),
              0);
    return accepted;
  };
  int32_t pool = 0, reason = 0;
  verdict.feasible = 0;
  EXPECT_EQ(run(0, &pool, &reason), 0);
  EXPECT_EQ(reason, 5);
  EXPECT_EQ(pool, -10);
  EXPECT_EQ(verdict.calls, 1);
  EXPECT_EQ(verdict.where, 111);
  verdict.feasible = 1;
  reason = 0;
  EXPECT_EQ(run(1, &pool, &reason), 1);
  EXPECT_NE(reason, 5);
  EXPECT_EQ(verdict.calls, 2);
  EXPECT_EQ(verdict.where, 117);
  // A context checking a MIP start keeps its code.
  ctx.marker = kMipCbIncumbentStart;
  verdict.feasible = 0;
  EXPECT_EQ(run(1, &pool, &reason), 0);
  EXPECT_EQ(verdict.calls, 3);
  EXPECT_EQ(verdict.where, 119);
  ZLVfreeprob(handle, &node);
}

// The run pool is offered every candidate that reaches the improvement
// test, improving or not; a candidate over the initial cutoff is refused
// before the lazy rows are searched (no pool status -10), and the lazy
// rows refuse a candidate under it.
TEST_F(MipIncumTest, PoolOffersAndTheLazyRowsOrder) {
  make_store();
  SolutionPool *pool = nullptr;
  ASSERT_EQ(solpool_ensure(&pool, env, lp, 0), 0);
  ASSERT_NE(pool, nullptr);
  double vals[3] = {1, 1, 1};  // objective 3
  MipAcceptLp L{vals, 0, nullptr};
  struct Run {
    int32_t accepted, pool, reason;
  };
  auto run = [&]() {
    Run r{};
    double obj = 0;
    EXPECT_EQ(mipincum_check_original(nullptr, store, lp, &L, pool, 1, 3, 1, 2, 3, nullptr, 0, &obj, nullptr, 0, 0,
                                      env, lp, nullptr, 6, 0, &r.accepted, &r.pool, &r.reason),
              0);
    return r;
  };
  Run r = run();
  EXPECT_EQ(r.accepted, 1);
  EXPECT_EQ(pool->count, 1);
  // Not improving on the incumbent: still offered.
  vals[0] = 0;
  vals[1] = 3;  // objective 3 again
  r = run();
  EXPECT_EQ(r.accepted, 0);
  EXPECT_EQ(pool->count, 2);
  EXPECT_EQ(r.pool, SOLPOOL_INSERTED);
  // x0 + x1 <= 1 as a lazy row: both points break it.
  const double lrhs = 1, lval[2] = {1, 1};
  const char lsense = 'L';
  const int lbeg = 0, lind[2] = {0, 1};
  ASSERT_EQ(ZLVaddlazyconstraints(handle, lp, 1, 2, &lrhs, &lsense, &lbeg, lind, lval, nullptr), 0);
  mipincum_set_objective_locked(env, store, store->record->solution.producer_flag, 10);
  r = run();
  EXPECT_EQ(r.reason, 5);
  EXPECT_EQ(r.pool, -10);
  EXPECT_EQ(pool->count, 2);
  mipincum_set_initial_cutoff(env, store, 2);
  r = run();
  EXPECT_EQ(r.reason, 5);
  EXPECT_EQ(r.pool, 0);
  solpool_free(env, &pool);
}

TEST_F(MipIncumTest, ConcurrentOffersToStoreAndPool) {
  make_store();
  SolutionPool *main_pool = nullptr, *pool = nullptr;
  ASSERT_EQ(solpool_ensure(&main_pool, env, lp, 1), 0);
  ASSERT_EQ(solpool_ensure(&pool, env, lp, 0), 0);
  ASSERT_NE(pool, nullptr);
  ASSERT_EQ(mipincum_resize_history(env, store, 8), 0);
  constexpr int kThreads = 8, kOffers = 200;
  std::vector<std::thread> team;
  for (int t = 0; t < kThreads; ++t) {
    team.emplace_back([this, t, pool] {
      for (int k = 0; k < kOffers; ++k) {
        const double v = 1000 - (k * kThreads + t) % 997;
        MipSolution *c = cand(v, v);
        int acc = 0;
        mipincum_offer_solution(store, env, lp, pool, c, 0, 0, &acc);
        mipincum_solution_free(env, &c);
      }
    });
  }
  for (auto &th : team) th.join();
  double best = 1e75;
  for (int t = 0; t < kThreads; ++t)
    for (int k = 0; k < kOffers; ++k) best = std::min(best, 1000.0 - (k * kThreads + t) % 997);
  EXPECT_EQ(store->record->solution.objective, best);
  EXPECT_EQ(store->record->solution.x[0], best);
  // Every distinct vector once; the index finds each stored one.
  EXPECT_EQ(pool->count, 997);
  for (int32_t i = 0; i < pool->count; ++i) EXPECT_EQ(hash_find(pool->index, pool->solutions[i]), i);
  for (int32_t i = 1; i < store->record->history_fill; ++i)
    EXPECT_LE(store->record->history[i - 1].sol.objective, store->record->history[i].sol.objective);
  solpool_free(env, &pool);
}

}  // namespace

namespace {

TEST_F(MipIncumTest, CallbackInformationFromTheStore) {
  load(3, "III");
  ASSERT_EQ(ZLVchgobjsen(handle, lp, -1), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
  MipSearchState *st = lp->mipdata->search;
  CallbackContext q{};
  q.problem = lp;
  q.env = env;
  q.context_id = ZLVCB_CTX_CANDIDATE;
  int32_t has = -1;
  double best = 0;
  EXPECT_EQ(callback_getinfoint(&q, 6, &has), 1811);  // no search
  q.search = st;
  ASSERT_EQ(callback_getinfoint(&q, 6, &has), 0);
  EXPECT_EQ(has, 0);
  ASSERT_EQ(callback_getinfodbl(&q, 3, &best), 0);
  EXPECT_EQ(best, -1e75);
  const double x[3] = {1, 2, 3};
  MipSolution *c = nullptr;
  ASSERT_EQ(mipincum_solution_new(env, lp, 0, 0, 0, 3, -6, x, nullptr, nullptr, 0, &c), 0);
  int acc = 0;
  ASSERT_EQ(mipincum_offer_solution(st->incumbent, env, lp, nullptr, c, 0, 0, &acc), 0);
  mipincum_solution_free(env, &c);
  ASSERT_EQ(callback_getinfoint(&q, 6, &has), 0);
  EXPECT_EQ(has, 1);
  ASSERT_EQ(callback_getinfodbl(&q, 3, &best), 0);
  EXPECT_EQ(best, 6);  // internal -6 of a maximisation
}

// Solutions a progress callback posted reach the store's pending list in
// posting order once the callback returns 0; an aborted call keeps them in
// the list for the caller to free.
int quiet_cb(CallbackContext *c, int64_t, void *h) {
  if (*static_cast<int *>(h) != 0) c->abort = 1;
  return 0;
}

TEST_F(MipIncumTest, PostedSolutionsJoinThePendingList) {
  load(3, "III");
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
  MipSearchState *st = lp->mipdata->search;
  auto post = [&](PostedList *list, int64_t tag) {
    auto *n = static_cast<MipPendingSolution *>(zlvsys_calloc(env->allocator, 1, sizeof(MipPendingSolution)));
    n->word_a = tag;
    n->problem = lp;
    auto *pn = reinterpret_cast<PostedNode *>(n);
    pn->prev = list->last;
    if (list->last != nullptr) list->last->next = pn;
    else list->first = pn;
    list->last = pn;
    ++list->count;
  };
  CallbackContext q{};
  q.env = env;
  PostedList list{};
  post(&list, 1);
  post(&list, 2);
  int rc = 13;
  EXPECT_EQ(callback_invoke_ctx16(env, lp, st, st, quiet_cb, &rc, &q, &list, 0), 13);
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(st->incumbent->pending_count, 0);
  rc = 0;
  EXPECT_EQ(callback_invoke_ctx16(env, lp, st, st, quiet_cb, &rc, &q, &list, 0), 0);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(list.last, nullptr);
  ASSERT_EQ(st->incumbent->pending_count, 2);
  EXPECT_EQ(st->incumbent->pending_head->word_a, 1);
  EXPECT_EQ(st->incumbent->pending_tail->word_a, 2);
}

// The local-progress context runs only for a registration that names it;
// the callback sees the search's problem, its stop request comes back, and
// a solution it posts reaches the store's pending list.
struct LocalSeen {
  int calls = 0, stop = 0, post = 0;
  const void *problem = nullptr;
};

int local_seen(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *h) {
  auto *s = static_cast<LocalSeen *>(h);
  if (id != ZLVCB_CTX_LOCAL_PROGRESS) return 0;
  ++s->calls;
  s->problem = reinterpret_cast<CallbackContext *>(ctx)->search_problem;
  if (s->post != 0) {
    const int ind[3] = {0, 1, 2};
    const double x[3] = {1, 1, 1};
    EXPECT_EQ(ZLVcallbackpostheursoln(ctx, 3, ind, x, 3.0, 0), 0);
  }
  return s->stop;
}

TEST_F(MipIncumTest, LocalProgressOnlyWhenRegisteredForIt) {
  load(3, "III");
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
  MipSearchState *st = lp->mipdata->search;
  LocalSeen seen;
  EXPECT_EQ(callback_invoke_local_progress(env, lp, st), 0);
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, ZLVCB_CTX_GLOBAL_PROGRESS, local_seen, &seen), 0);
  EXPECT_EQ(callback_invoke_local_progress(env, lp, st), 0);
  EXPECT_EQ(seen.calls, 0);
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, ZLVCB_CTX_LOCAL_PROGRESS, local_seen, &seen), 0);
  seen.post = 1;
  EXPECT_EQ(callback_invoke_local_progress(env, lp, st), 0);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.problem, lp);
  EXPECT_EQ(st->incumbent->pending_count, 1);
  seen.post = 0;
  seen.stop = 1;
  EXPECT_NE(callback_invoke_local_progress(env, lp, st), 0);
  EXPECT_EQ(seen.calls, 2);
}

}  // namespace

namespace {

TEST_F(MipIncumTest, FixedFormAtTheIncumbentOrAPoolSolution) {
  load(3, "III");
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 1, nullptr), 0);
  EXPECT_EQ(ZLVchgprobtype(handle, lp, 3), 1217);  // no incumbent yet
  MipSearchState *st = lp->mipdata->search;
  const double x[3] = {1, 2, 3};
  MipSolution *c = nullptr;
  ASSERT_EQ(mipincum_solution_new(env, lp, 0, 0, 0, 3, 6, x, nullptr, nullptr, 0, &c), 0);
  c->seq = 1;
  const int32_t cstat[3] = {0, 1, 2}, rstat[1] = {0};  // lower, basic, upper
  ASSERT_EQ(mipincum_solution_set_basis(env, c, 3, cstat, 1, rstat, nullptr), 0);
  int acc = 0;
  ASSERT_EQ(mipincum_offer_solution(st->incumbent, env, lp, nullptr, c, 0, 0, &acc), 0);
  mipincum_solution_free(env, &c);
  ASSERT_EQ(ZLVchgprobtype(handle, lp, 3), 0) << errors;
  ASSERT_NE(lp->fixed_form, nullptr);
  EXPECT_EQ(lp->fixed_form->lpdata->lb[1], 2);
  EXPECT_EQ(lp->fixed_form->lpdata->ub[2], 3);
  // The search state is the same after the build, and the companion
  // starts from the incumbent's values and statuses.
  EXPECT_EQ(lp->mipdata->search, st);
  EXPECT_TRUE(mipincum_has_solution(st->incumbent));
  const BasisRecord *b = lp->fixed_form->basis;
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->cstat, nullptr);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(b->cstat[j], cstat[j]) << j;
  EXPECT_EQ(b->rstat[0], rstat[0]);
  ASSERT_NE(b->x, nullptr);
  EXPECT_EQ(b->x[2], 3);
  // A pool solution: the main pool's position 0.
  ASSERT_EQ(ZLVchgprobtype(handle, lp, 1), 0);
  SolutionPool *M = nullptr;
  ASSERT_EQ(solpool_ensure(&M, env, lp, 1), 0);
  const double y[3] = {4, 5, 6};
  ASSERT_EQ(solpool_offer(env, lp, M, y, 0, 0, 15, nullptr), 0);
  EXPECT_EQ(ZLVchgprobtypesolnpool(handle, lp, 1, 0), 1022);
  EXPECT_EQ(ZLVchgprobtypesolnpool(handle, lp, 3, 1), 1200);
  ASSERT_EQ(ZLVchgprobtypesolnpool(handle, lp, 3, 0), 0) << errors;
  EXPECT_EQ(lp->fixed_form->lpdata->lb[0], 4);
}

}  // namespace
