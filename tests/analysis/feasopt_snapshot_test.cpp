// The relaxation's snapshot of a mixed-integer solution: taken from a
// solved MILP and installed after the search state is gone, it brings back
// the solution, the incumbent's sequence word, the search counters, the
// best bound and the condition statistics.
#include <gtest/gtest.h>

#include <vector>

#include "zelvo.h"
#include "zelvo/analysis/zlvfeasopt_impl.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipkappa.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/model/load.h"

namespace {

// Owns one environment and one problem for a single test pass. The destructor frees the problem
// before it closes the environment, because freeing the problem still needs the environment.
struct Env {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  Env() {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    lp = ZLVcreateprob(env, &st, "snap");
  }
  ~Env() {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
};

struct Counts {
  long long nodes, its, left, seq;
  double bound;
};

// Reads through query calls, not from the search structures, so the same function serves before
// the snapshot and after the install, when the search state is a different object.
Counts counts(Env &e) {
  Counts c{};
  int st = 0;
  c.nodes = ZLVgetnodecnt(e.env, e.lp);
  c.its = ZLVgetmipitcnt(e.env, e.lp);
  c.left = ZLVgetnodeleftcnt(e.env, e.lp);
  c.seq = mipquery_getincumbentseq(e.env, e.lp, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(ZLVgetbestobjval(e.env, e.lp, &c.bound), 0);
  return c;
}

TEST(FeasoptSnapshot, MipSolutionKeepsItsSearchCounters) {
  // Both senses pose the same problem: the best point is x = 0, y = 3, worth -9 when minimised and
  // 9 when maximised. This shows whether a sign is lost between internal and reported values.
  for (int sense : {1, -1}) {
    SCOPED_TRACE(sense);
    Env e;
    // min / max of -+(2x + 3y) over x + y <= 3.5, x, y integer in [0, 3].
    const double obj[2] = {2.0 * -sense, 3.0 * -sense}, lb[2] = {0, 0}, ub[2] = {3, 3};
    ASSERT_EQ(ZLVnewcols(e.env, e.lp, 2, obj, lb, ub, "II", nullptr), 0);
    const double rhs = 3.5;
    const char sen = 'L';
    const int beg = 0, ind[2] = {0, 1};
    const double val[2] = {1, 1};
    ASSERT_EQ(ZLVaddrows(e.env, e.lp, 0, 1, 2, &rhs, &sen, &beg, ind, val, nullptr, nullptr), 0);
    ZLVchgobjsen(e.env, e.lp, sense);
    ASSERT_EQ(ZLVmipopt(e.env, e.lp), 0);
    ASSERT_TRUE(mip_hasincumbent(e.lp));
    // Distinctive counts, as a longer search would leave them.
    MipSearchState *S = e.lp->mipdata->search;
    S->stats.nodes = 17, S->stats.lp_iterations = 230, S->stats.open_nodes = 4;
    S->info.prev_nodes = 3, S->info.prev_iterations = 20;
    S->stats.cut_counts[2] = 6;
    // Lies just below the internal optimum of -9, so a bound rebuilt from the incumbent would not
    // match it.
    S->info.global_lower_bound = -9.5;  // internal (minimisation) value
    S->incumbent->record->solution.node_found = 12;
    ASSERT_NE(S->kappa, nullptr);
    S->kappa->calls = 8, S->kappa->max_kappa = 1e7;
    const Counts before = counts(e);
    // The reported count adds earlier nodes to current ones: 17 + 3 = 20.
    EXPECT_EQ(before.nodes, 20);
    EXPECT_EQ(before.seq, 12);
    const int status = ZLVgetstat(e.env, e.lp);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(e.env, e.lp, &z), 0);

    feasopt::FeasoptSaved saved;
    // The sizes match the two columns and one row loaded above; the map stays empty because no
    // relaxation column or row was added.
    saved.cols = 2, saved.rows = 1;
    feasopt::FeasoptMap map;
    feasopt::FeasoptResult *r = nullptr;
    // The snapshot must be taken while the search state still exists.
    ASSERT_EQ(feasopt::result_new(e.env, e.lp, e.lp->probtype, saved, map, &r), 0);
    ASSERT_NE(r, nullptr);
    // From here S dangles, so later checks must fetch the search state again from the problem.
    mipsoln_freeproblemsearch(e.env, e.lp);
    ASSERT_FALSE(mip_hassearchstate(e.lp));
    // Clearing the status means the value checked below can only come from the install.
    e.lp->solstat = 0;

    ASSERT_EQ(feasopt::install_result(e.env, e.lp, true, r, false), 0);
    // The install consumes the result and nulls the caller's pointer, so the test has nothing to
    // free.
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), status);
    double z2 = 0;
    ASSERT_EQ(ZLVgetobjval(e.env, e.lp, &z2), 0);
    EXPECT_DOUBLE_EQ(z2, z);
    const Counts after = counts(e);
    EXPECT_EQ(after.nodes, before.nodes);
    EXPECT_EQ(after.its, before.its);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.seq, before.seq);
    EXPECT_DOUBLE_EQ(after.bound, before.bound);
    int cuts = 0;
    ASSERT_EQ(ZLVgetnumcuts(e.env, e.lp, 2, &cuts), 0);
    EXPECT_EQ(cuts, 6);
    const KappaStats *k = e.lp->mipdata->search->kappa;
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->calls, 8);
    EXPECT_EQ(k->max_kappa, 1e7);
  }
}

}  // namespace
