// The team's synchronisation operations on hand-built records: the share
// of gathered nodes a worker keeps (and what one on a ticket keeps), the bound exchange with the master's
// tracker, and the idle-gate wake without sleepers.
#include <algorithm>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mip/mipbb.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

class TeamSyncTest : public MipTest {
 protected:
  void SetUp() override {
    MipTest::SetUp();
    load(3, "III");
    master = state();
    worker = state();
  }
  void TearDown() override {
    for (MipSearchState *s : {master, worker}) {
      mipnode_storefree(env, s);
      mipsoln_freesearchstate(env, &s);
    }
    MipTest::TearDown();
  }
  MipSearchState *state() {
    int s = 0;
    MipSearchState *st = mipsoln_newsearch(env, lp, &s);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(mipincum_store_setup(&st->incumbent, env, lp), 0);
    EXPECT_EQ(mipnode_storenew(env, &st->nodestore, 0, 1, 0, 0, 1e75, 1e75, "."), 0);
    EXPECT_EQ(mipnodel_pendingnew(env, st->nodestore->list, 1), 0);
    return st;
  }
  void add(MipSearchState *s, double bound) {
    MipNode *n = mipnode_new(env);
    n->bound = n->lpobj = bound;
    n->state = 'T';
    ASSERT_EQ(mipnode_storepush(env, s, &n, mipnode_priority(env, s, n)), 0);
  }
  std::vector<double> bounds(MipSearchState *s) {
    std::vector<double> b;
    MipNode *n = nullptr;
    while (mipnode_storetakenext(env, s, &n) == 0 && n != nullptr) {
      b.push_back(n->bound);
      mipnode_free(env, &n);
    }
    return b;
  }
  MipSearchState *master = nullptr;
  MipSearchState *worker = nullptr;
};

// Gathered nodes in priority order go to the worker at the positions
// f mod n = z, z the workers with nothing pending taken modulo n, so a
// worker of a team where nobody holds work still receives the best node
// of the master's store, and a worker without a node keeps one whenever the
// batch has any.
TEST_F(TeamSyncTest, BatchKeepsTheDeterministicShare) {
  struct Case {
    const char *what;
    int32_t threads;
    std::vector<int64_t> pending;  // the other workers' published counts
    std::vector<double> kept, returned;
  };
  const Case cases[] = {
      {"nobody pending, two workers", 2, {0}, {1, 3}, {2, 4}},
      {"nobody pending, three workers", 3, {0, 0}, {1, 4}, {2, 3}},
      {"the other worker pending", 2, {5}, {2}, {1, 3, 4}},
      {"two of three pending", 3, {5, 5}, {2}, {1, 3, 4}},
      // Four idle workers and four nodes: position 4 is missing, each idle
      // worker in turn takes the last gathered node.
      {"more idle workers than nodes", 5, {0, 0, 0, 5}, {4}, {1, 2, 3}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (double b : {1, 2, 3, 4}) add(master, b);
    const int32_t n = c.threads;
    std::vector<int64_t> pending(size_t(n), 0), granted(size_t(n), 0);
    std::vector<double> membytes(size_t(n), 0);
    std::vector<MipSearchState *> states(size_t(n), nullptr);
    for (int32_t k = 1; k < n; ++k) pending[size_t(k)] = c.pending[size_t(k - 1)];
    MipBcShared sh{};
    sh.threads = n;
    sh.master = master;
    sh.pending = pending.data();
    sh.membytes = membytes.data();
    sh.states = states.data();
    sh.granted = granted.data();
    MipBcBatch batch{1, -1, 1, ~uint64_t(0), -1, 0, 1e75, 1e75};
    MipChildHolder holder;
    mipbb_holder_init(&holder, nullptr);
    double bytes = -1;
    ASSERT_EQ(mipbb_run_batch(env, &sh, &batch, &holder, worker, 0, &bytes), 0);
    EXPECT_EQ(states[0], worker);
    EXPECT_EQ(pending[0], int64_t(c.kept.size()));
    int64_t open = int64_t(c.returned.size() + c.kept.size());
    for (int64_t p : c.pending) open += p;
    EXPECT_EQ(master->stats.open_nodes, open);
    EXPECT_EQ(bounds(worker), c.kept);
    EXPECT_EQ(bounds(master), c.returned);
    zlvsys_free(env->allocator, &sh.buffer);
  }
}

// A worker on a special-heuristic ticket keeps only the node it dives
// into: its other children and its store go to the master, and with an
// empty holder it takes the master's best node. Its store records what
// lies outside it.
TEST_F(TeamSyncTest, TicketWorkerKeepsOnlyItsDiveNode) {
  struct Case {
    const char *what;
    int32_t special;
    std::vector<double> children;  // the holder's; the first is the current one
    std::vector<double> own, master_nodes;
    std::vector<double> kept, returned;
    int32_t holder_left;
  };
  const Case cases[] = {
      {"node mode A with children", 0x1, {3, 6}, {2, 5}, {1, 4}, {}, {1, 2, 4, 5, 6}, 1},
      {"sub-MIP ticket, empty holder", 0x10, {}, {5}, {1, 4}, {1}, {4, 5}, 0},
      {"empty holder and stores", 0x2, {}, {}, {}, {}, {}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (double b : c.master_nodes) add(master, b);
    for (double b : c.own) add(worker, b);
    MipChildHolder holder;
    mipbb_holder_init(&holder, nullptr);
    for (size_t k = 0; k < c.children.size(); ++k) {
      MipNode *n = mipnode_new(env);
      n->bound = n->lpobj = c.children[k];
      n->state = 'T';
      if (k == 0) {
        mipbb_holder_init(&holder, n);
      } else {
        holder.slots[k] = n;
        ++holder.count;
      }
    }
    const int32_t n = 2;
    std::vector<int64_t> pending = {0, 3}, granted(2, 0);
    std::vector<double> membytes(2, 0);
    std::vector<MipSearchState *> states(2, nullptr);
    MipBcShared sh{};
    sh.threads = n;
    sh.master = master;
    sh.pending = pending.data();
    sh.membytes = membytes.data();
    sh.states = states.data();
    sh.granted = granted.data();
    MipBcBatch batch{1, -1, 1, ~uint64_t(0), -1, 0, 1e75, 1e75};
    double bytes = -1;
    ASSERT_EQ(mipbb_run_batch(env, &sh, &batch, &holder, worker, 0, &bytes, c.special), 0);
    EXPECT_EQ(holder.count, c.holder_left);
    EXPECT_EQ(pending[0], int64_t(c.kept.size()) + c.holder_left);
    EXPECT_EQ(worker->nodestore->outside_open, int64_t(c.returned.size()) + 3);
    EXPECT_EQ(worker->nodestore->outside_membytes, mipnode_store_membytes(master->nodestore));
    EXPECT_EQ(master->stats.open_nodes, int64_t(c.returned.size() + c.kept.size()) + c.holder_left + 3);
    EXPECT_EQ(bounds(worker), c.kept);
    EXPECT_EQ(bounds(master), c.returned);
    for (int32_t k = 0; k < 6; ++k)
      if (MipNode *node = mipbb_holder_take(&holder, k)) mipnode_free(env, &node);
    zlvsys_free(env->allocator, &sh.buffer);
  }
}

// A worker holding two children hands the one it does not dive into to
// the gathering when the busy workers are at least the open nodes in
// memory; nodes the master keeps in node files do not count, since no
// worker can be handed them before they are read back.
TEST_F(TeamSyncTest, HeldChildJoinsTheGatheringWhenFewNodesAreInMemory) {
  struct Case {
    const char *what;
    std::vector<double> master_nodes;
    int64_t master_file_nodes;
    int32_t idle;
    int32_t holder_left;
    std::vector<double> kept;
  };
  const Case cases[] = {
      {"nothing open elsewhere", {}, 0, 0, 1, {6}},
      {"master nodes only in files", {}, 2, 0, 1, {6}},
      {"one idle worker, a master node in memory", {9}, 0, 1, 2, {9}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (double b : c.master_nodes) add(master, b);
    MipChildHolder holder;
    MipNode *cur = mipnode_new(env);
    cur->bound = cur->lpobj = 3;
    cur->state = 'T';
    mipbb_holder_init(&holder, cur);
    MipNode *other = mipnode_new(env);
    other->bound = other->lpobj = 6;
    other->state = 'T';
    holder.slots[3] = other;
    ++holder.count;
    std::vector<int64_t> pending = {0, 5}, granted(2, 0);
    std::vector<double> membytes(2, 0);
    std::vector<MipSearchState *> states(2, nullptr);
    MipBcShared sh{};
    sh.threads = 2;
    sh.idle = c.idle;
    sh.master = master;
    sh.pending = pending.data();
    sh.membytes = membytes.data();
    sh.states = states.data();
    sh.granted = granted.data();
    MipBcBatch batch{1, -1, 1, ~uint64_t(0), -1, 0, 1e75, 1e75};
    master->nodestore->file_nodes = c.master_file_nodes;  // counted, no block to read back
    double bytes = -1;
    ASSERT_EQ(mipbb_run_batch(env, &sh, &batch, &holder, worker, 0, &bytes), 0);
    master->nodestore->file_nodes = 0;
    EXPECT_EQ(holder.count, c.holder_left);
    EXPECT_EQ(bounds(worker), c.kept);
    EXPECT_TRUE(bounds(master).empty());
    for (int32_t k = 0; k < 6; ++k)
      if (MipNode *node = mipbb_holder_take(&holder, k)) mipnode_free(env, &node);
    zlvsys_free(env->allocator, &sh.buffer);
  }
}

TEST_F(TeamSyncTest, BoundsReachTheMastersTracker) {
  int s = 0;
  for (MipSearchState *st : {master, worker}) {
    if (st->tracker == nullptr) st->tracker = mipzbest_new(env, &s);
    ASSERT_EQ(s, 0);
  }
  ASSERT_EQ(mipzbest_set_children(env, master->tracker, 2), 0);
  mipzbest_set_child(master->tracker, 0, 1e75);
  add(master, 7);
  add(worker, 5);
  int stop = 0;
  MipBcMonitor m{};
  m.master = master;
  m.search = worker;
  m.worker_env = env;
  m.thread = 1;
  m.threads = 2;
  m.stop_flag = m.failure_flag = &stop;
  // Children held by the worker below its store's best count.
  MipChildHolder holder;
  MipNode *child = mipnode_new(env);
  child->bound = 3;
  mipbb_holder_init(&holder, child);
  mipbb_sync_bounds(&m, &holder);
  EXPECT_EQ(master->tracker->children[1], 3);
  EXPECT_EQ(mipzbest_get_bound(master->tracker), 3);
  mipbb_sync_bounds(&m, nullptr);
  EXPECT_EQ(master->tracker->children[1], 5);
  // A team of one works on the master's own state: nothing moves.
  m.search = master;
  mipzbest_set_own(master->tracker, 9);
  mipbb_sync_bounds(&m, &holder);
  EXPECT_EQ(master->tracker->own, 9);
  EXPECT_EQ(mipbb_merge_worker(&m, nullptr), 0);
  MipNode *held = mipbb_holder_pop(&holder);
  mipnode_free(env, &held);
  EXPECT_EQ(mipbb_stop_requested(&m), 0);
  mipbb_request_stop(&m);
  EXPECT_EQ(mipbb_stop_requested(&m), 1);
}

// The master's incumbent bounds the master's own entry, not the worker's:
// the worker's own bound is its own tree and the master's open nodes.
TEST_F(TeamSyncTest, MastersIncumbentStaysOutOfTheWorkersOwnBound) {
  int s = 0;
  for (MipSearchState *st : {master, worker}) {
    if (st->tracker == nullptr) st->tracker = mipzbest_new(env, &s);
    ASSERT_EQ(s, 0);
  }
  ASSERT_EQ(mipzbest_set_children(env, master->tracker, 2), 0);
  mipzbest_set_child(master->tracker, 0, 1e75);
  add(master, 6);
  add(master, 7);
  add(worker, 5);
  mipincum_offer_objective(env, nullptr, master, 4);
  int stop = 0;
  MipBcMonitor m{};
  m.master = master;
  m.search = worker;
  m.worker_env = env;
  m.thread = 1;
  m.threads = 2;
  m.stop_flag = m.failure_flag = &stop;
  mipbb_sync_bounds(&m, nullptr);
  EXPECT_EQ(worker->tracker->own, 5);
  EXPECT_EQ(master->tracker->children[1], 5);
  EXPECT_EQ(master->tracker->own, 4);
  EXPECT_EQ(mipzbest_get_bound(master->tracker), 4);
  // The master's open nodes still bound the worker's entry.
  master->info.gap_pruned_bound = 4.5;
  mipbb_sync_bounds(&m, nullptr);
  EXPECT_EQ(worker->tracker->own, 4.5);
}

TEST_F(TeamSyncTest, WakeWithoutSleepersPublishesNothing) {
  MipBcIdleGate g{};
  g.threads = 2;
  g.published = ~uint64_t(0);
  ASSERT_EQ(pthread_mutex_init(&g.mutex, nullptr), 0);
  ASSERT_EQ(pthread_cond_init(&g.cond, nullptr), 0);
  mipbb_det_barrier(&g, env);
  EXPECT_EQ(g.published, ~uint64_t(0));
  EXPECT_EQ(g.wake, 0);
  mipbb_det_barrier(nullptr, env);
  pthread_cond_destroy(&g.cond);
  pthread_mutex_destroy(&g.mutex);
}

}  // namespace

namespace {

// The tree bound: the store's best open bound (1e75 for an empty tree),
// lowered by every child held in the holder.
TEST_F(TeamSyncTest, TreeBoundTakesStoreAndHolder) {
  EXPECT_EQ(mipbb_tree_bound(master, nullptr), 1e75);
  MipChildHolder h;
  mipbb_holder_init(&h, nullptr);
  EXPECT_EQ(mipbb_tree_bound(master, &h), 1e75);
  add(master, 7);
  add(master, 5);
  EXPECT_EQ(mipbb_tree_bound(master, &h), 5);
  MipNode *a = mipnode_new(env);
  MipNode *b = mipnode_new(env);
  ASSERT_TRUE(a != nullptr && b != nullptr);
  a->bound = 6;
  b->bound = 3;
  mipbb_holder_set(&h, 1, a);
  EXPECT_EQ(mipbb_tree_bound(master, &h), 5);
  mipbb_holder_set(&h, 5, b);
  EXPECT_EQ(mipbb_tree_bound(master, &h), 3);
  EXPECT_EQ(mipbb_searchbound(env, master, &h), 3);
  mipnode_free(env, &a);
  mipnode_free(env, &b);
  // An incumbent lowers it while it prunes; with hidden 2112 off (the
  // pool keeps nodes above it) it does not.
  mipincum_offer_objective(env, nullptr, master, 4);
  EXPECT_EQ(mipbb_tree_bound(master, nullptr), 4);
  mipincum_set_incumbent_prunes(master->incumbent, 0);
  EXPECT_EQ(mipbb_tree_bound(master, nullptr), 5);
}

}  // namespace
