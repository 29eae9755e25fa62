// Nodes and the node store: keys per rule, byte accounting against a
// recount, take-next paths, flush order; node files in every mode with
// injected file failures.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "mip/miptest.h"
#include "support/support.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/miplclst.h"
#include "zelvo/mip/mipdisk.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miplimp.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mipnorms.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipuctrl.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/runtime/util.h"
#include "zelvo/runtime/pheap64.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

class NodeTest : public MipTest {
 protected:
  void SetUp() override {
    MipTest::SetUp();
    load(3, "III");
    int s = 0;
    st = mipsoln_newsearch(env, lp, &s);
    ASSERT_EQ(s, 0);
    ASSERT_EQ(mipincum_store_setup(&st->incumbent, env, lp), 0);
    other = mipsoln_newsearch(env, lp, &s);
    ASSERT_EQ(s, 0);
    ASSERT_EQ(mipincum_store_setup(&other->incumbent, env, lp), 0);
  }
  void TearDown() override {
    mipdisk_set_fault(0);
    mipnode_storefree(env, st);
    mipnode_storefree(env, other);
    mipsoln_freesearchstate(env, &st);
    mipsoln_freesearchstate(env, &other);
    MipTest::TearDown();
  }
  void make_store(int rule, int mode = 0, double workmem = 1e75, const char *dir = ".",
                  MipSearchState *s = nullptr) {
    if (s == nullptr) s = st;
    ASSERT_EQ(mipnode_storenew(env, &s->nodestore, 0, rule, 0, mode, workmem, 1e75, dir), 0);
    ASSERT_EQ(mipnodel_pendingnew(env, s->nodestore->list, 2), 0);
  }
  MipNode *node(double bound, int64_t seq = -1, double est = 0) {
    MipNode *n = mipnode_new(env);
    n->bound = bound;
    n->lpobj = bound;
    n->seq = seq;
    n->estimate_base = est;
    n->estimate = est;
    return n;
  }
  // The byte count rebuilt from the list's contents.
  static double recount(const MipNodeStore *s) {
    double b = mipnodel_bytes(s->list);
    for (int64_t k = 0; k < s->list->high_water; ++k)
      if (s->list->slots[k].node != nullptr) b += mipnode_bytes(s->list->slots[k].node);
    return b;
  }
  void set_delete_callback(ZLVdeletenodecallbackfunction f) {
    mipuctrl_setdeletenodecb(env, reinterpret_cast<void *>(f), nullptr);
  }
  MipSearchState *st = nullptr;
  MipSearchState *other = nullptr;
};

TEST_F(NodeTest, NewCopyAndFreeDefaults) {
  MipNode *n = mipnode_new(env);
  EXPECT_EQ(n->bound, -1e37);
  EXPECT_EQ(n->lpobj, -1e37);
  EXPECT_EQ(n->branch_var, -1);
  EXPECT_EQ(n->set_index, -1);
  EXPECT_EQ(n->seq, -1);
  EXPECT_EQ(n->state, 'F');
  EXPECT_EQ(n->kind, 'N');
  n->seq = 5;
  n->packed_len = 3;
  n->packed = static_cast<int32_t *>(zlvsys_calloc(env->allocator, 3, 4));
  ASSERT_EQ(mipnode_lpdata_new(env, &n->data), 0);
  EXPECT_TRUE(mipnode_lpdata_isempty(n->data));
  MipNode c{};
  mipnode_copy(&c, n);
  EXPECT_EQ(c.data, nullptr);
  EXPECT_EQ(c.packed, nullptr);
  EXPECT_EQ(c.seq, -1);
  EXPECT_EQ(c.packed_len, 3);
  EXPECT_EQ(mipnode_bytes(n), double(sizeof(MipNode)) + 12 + double(sizeof(MipNodeData)));
  mipnode_free(env, &n);
  EXPECT_EQ(n, nullptr);
  EXPECT_EQ(mipnode_bytes(nullptr), 0.0);
}

int g_deleted = 0;
std::vector<int> g_deleted_seq;
void count_deleted(ZLVCENVptr, int where, void *, int seq, void *) {
  EXPECT_EQ(where, 112);
  ++g_deleted;
  g_deleted_seq.push_back(seq);
}

TEST_F(NodeTest, DeleteCallbackOnlyForNumberedNodes) {
  set_delete_callback(count_deleted);
  g_deleted = 0;
  MipNode *a = node(0, -1), *b = node(0, 0);
  mipnode_free(env, &a);
  EXPECT_EQ(g_deleted, 0);
  mipnode_free(env, &b);
  EXPECT_EQ(g_deleted, 1);
  set_delete_callback(nullptr);
}

// A new incumbent becomes the reference value of the estimate keys and
// sets their weight to its gap to the root objective per unit of the
// root's infeasibility sum; the open nodes of the estimate rule are keyed
// again: A (LP 1, base 1) goes first under the weight 0.5 (1.5 against
// 1.85), B (LP 1.8, base 0.1) under the weight (10 - 2) / 2 = 4 (2.2
// against 5).
// A registration getter refused by the environment check leaves both
// given outputs null, in every family.
TEST_F(NodeTest, RefusedCallbackGettersClearTheirOutputs) {
  using Getter = int (*)(ZLVENV *, void **, void **);
  for (Getter g : {Getter(mipuctrl_getbranchcb), Getter(mipuctrl_getnodecb), Getter(mipuctrl_getnodecb_wide),
                   Getter(mipuctrl_getdeletenodecb), Getter(mipuctrl_getdeletenodecb_wide)}) {
    int a = 0, b = 0;
    void *func = &a, *handle = &b;
    EXPECT_EQ(g(nullptr, &func, &handle), 1002);
    EXPECT_EQ(func, nullptr);
    EXPECT_EQ(handle, nullptr);
  }
}

TEST_F(NodeTest, NewIncumbentRekeysTheEstimateRules) {
  make_store(2);
  st->nodestore->bb_interval = 0;  // no best-bound turns
  st->root_obj = 2;
  st->root_ninf = 4;
  st->root_suminf = 2;
  mipincum_set_searchstate(st->incumbent, st);
  MipNode *a = node(1, -1, 1), *b = node(1.8, -1, 0.1);
  a->lpobj = 1;
  b->lpobj = 1.8;
  ASSERT_EQ(mipnode_storepush(env, st, &a, mipnode_priority(env, st, a)), 0);
  ASSERT_EQ(mipnode_storepush(env, st, &b, mipnode_priority(env, st, b)), 0);
  auto first_key = [&] {
    int64_t slot = -1;
    double value = 0;
    MipNode *n = nullptr;
    EXPECT_EQ(mipnode_storeselect(env, st, 1, 0, 0, &slot, &value, &n), 0);
    return value;
  };
  EXPECT_DOUBLE_EQ(first_key(), 1.5);
  mipincum_offer_objective(env, nullptr, st, 10);
  EXPECT_EQ(st->reference_value, 10);
  EXPECT_DOUBLE_EQ(st->estimate_weight, 4);
  EXPECT_DOUBLE_EQ(first_key(), 2.2);
}

// A new incumbent prunes the open nodes at or above its cutoff and the
// store's best bound follows, unless the incumbent does not prune (hidden
// 2112 = 0) or only the initial cutoff prunes (hidden 2114 set).
TEST_F(NodeTest, NewIncumbentPrunesTheOpenNodes) {
  struct Case {
    int prunes, p2114;
    double incumbent;
    int64_t left;
    double best;
  };
  const Case cases[] = {
      {1, 0, 7, 2, 3},     // the node at 9 goes
      {1, 0, 2, 0, 1e75},  // every node goes
      {0, 0, 2, 3, 3},
      {1, 1, 2, 3, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.incumbent);
    mipnode_storefree(env, st);
    mipsoln_freesearchstate(env, &st);
    int s = 0;
    st = mipsoln_newsearch(env, lp, &s);
    ASSERT_EQ(s, 0);
    ASSERT_EQ(mipincum_store_setup(&st->incumbent, env, lp), 0);
    make_store(1);
    mipincum_set_searchstate(st->incumbent, st);
    mipincum_set_incumbent_prunes(st->incumbent, c.prunes);
    ASSERT_EQ(zlvparams_set_int(env, 2114, c.p2114), 0);
    for (double b : {3.0, 5.0, 9.0}) {
      MipNode *n = node(b);
      ASSERT_EQ(mipnode_storepush(env, st, &n, b), 0);
    }
    mipincum_offer_objective(env, nullptr, st, c.incumbent);
    EXPECT_EQ(mipnode_storecount(st->nodestore), c.left);
    EXPECT_EQ(st->nodestore->best_bound, c.best);
  }
  ASSERT_EQ(zlvparams_set_int(env, 2114, 0), 0);
}

TEST_F(NodeTest, KeysPerRule) {
  make_store(0);
  st->node_seq = 41;
  st->root_ninf = 4;
  st->reference_value = 10;
  st->estimate_weight = 2;
  struct Case {
    int rule;
    double bound, lpobj, base;
    int64_t seq;
    int32_t ninf;
    char kind;
    double want;
  };
  const Case cases[] = {
      {0, 3, 3, 0, 7, 0, 'N', -7},
      {0, 3, 3, 0, -1, 0, 'N', -42},                             // no number: the counter
      {1, 5, 5, 0, -1, 2, 'N', 5 + 0.5 * 1e-14 * 6},             // infeasibility tie-break
      {1, 1e80, 1e80, 0, -1, 0, 'N', 1e74},                      // capped
      {2, 1, 1, 3, -1, 0, 'N', 1 + 6},                           // estimate := w * base
      {2, 1, 1, -3, -1, 0, 'N', 1},                              // negative base counts as 0
      {2, 1, 1, 3, -1, 0, 'X', 1 + 3},                           // kind X keeps its estimate
      {3, 1, 1, 3, -1, 0, 'N', (1 - 10 + 6) / (1e-10 + 6)},
      {9, 1, 1, 0, -1, 0, 'N', 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rule);
    st->nodestore->rule = c.rule;
    MipNode *n = node(c.bound, c.seq, c.base);
    n->lpobj = c.lpobj;
    n->ninf = c.ninf;
    n->kind = c.kind;
    EXPECT_DOUBLE_EQ(mipnode_priority(env, st, n), c.want);
    mipnode_free(env, &n);
  }
  // Rule 4: inside the pool gap of the incumbent's objective a draw in
  // [0, 1), beyond it one plus a draw. The reference value of rule 3 may
  // stand elsewhere (the root sets it from the cutoff): it does not count.
  st->nodestore->rule = 4;
  MipNode *in = node(10), *out = node(1e6);
  st->incumbent->record->solution.objective = 1e75;  // no incumbent: every node is inside
  EXPECT_LT(mipnode_priority(env, st, out), 1);
  st->incumbent->record->solution.objective = 10;
  st->reference_value = 2e6;
  const double ki = mipnode_priority(env, st, in), ko = mipnode_priority(env, st, out);
  EXPECT_GE(ki, 0);
  EXPECT_LT(ki, 1);
  EXPECT_GE(ko, 1);
  EXPECT_LT(ko, 2);
  // With a solution pool the draw runs on the pool's generator state.
  SolutionPool pool{};
  pool.rng_state = 12345;
  uint64_t env_before = 0, env_after = 0;
  util_rand_get_seed(env, &env_before);
  st->pool = &pool;
  const double kp = mipnode_priority(env, st, in);
  st->pool = nullptr;
  util_rand_get_seed(env, &env_after);
  EXPECT_EQ(env_after, env_before);
  EXPECT_NE(pool.rng_state, 12345u);
  util_rand_set_seed(env, 12345);
  EXPECT_EQ(kp, util_rand_uniform(env));
  mipnode_free(env, &in);
  mipnode_free(env, &out);
  // Best bound: equal bounds, fewer infeasibilities first.
  st->nodestore->rule = 1;
  MipNode *few = node(2), *many = node(2);
  few->ninf = 1;
  many->ninf = 3;
  EXPECT_LT(mipnode_priority(env, st, few), mipnode_priority(env, st, many));
  mipnode_free(env, &few);
  mipnode_free(env, &many);
}

TEST_F(NodeTest, FlushOrderPruneValueAndEmptyStore) {
  make_store(0);
  MipNode *got = reinterpret_cast<MipNode *>(1);
  EXPECT_EQ(mipnode_storetakenext(env, st, &got), 0);
  EXPECT_EQ(got, nullptr);
  st->incumbent->record->cutoff = 10;
  // Depth first with numbers 1, 2, 3 and a node at the prune value.
  for (int64_t k = 1; k <= 3; ++k) ASSERT_EQ(mipnode_storeinsert(env, st, 0, node(double(k), k)), 0);
  ASSERT_EQ(mipnode_storeinsert(env, st, 0, node(10, 4)), 0);
  EXPECT_EQ(mipnode_storecount(st->nodestore), 4);
  ASSERT_EQ(mipnode_storeflush(env, st, 0), 0);
  EXPECT_EQ(mipnode_store_memcount(st->nodestore), 3);  // bound 10 is not below 10
  EXPECT_EQ(st->nodestore->best_bound, 1);
  // Flushed last to first, keys kept: the largest number comes first.
  std::vector<int64_t> order;
  while (true) {
    MipNode *n = nullptr;
    ASSERT_EQ(mipnode_storetakenext(env, st, &n), 0);
    if (n == nullptr) break;
    order.push_back(n->seq);
    mipnode_free(env, &n);
  }
  EXPECT_EQ(order, (std::vector<int64_t>{3, 2, 1}));
  EXPECT_EQ(st->nodestore->best_bound, 1e75);
}

TEST_F(NodeTest, BestBoundIntervalUnderEstimateRule) {
  for (int64_t interval : {7, 0}) {
    SCOPED_TRACE(interval);
    make_store(2);
    ASSERT_EQ(mipnode_storesettings(env, st, 2, 0, 0, ".", 1e75, 1e75, interval), 0);
    // Key (lpobj + estimate) prefers the nodes with small lpobj; the bound
    // heap prefers the ones with small bound.
    for (int k = 0; k < 20; ++k) {
      MipNode *n = node(100 - k);
      n->lpobj = k;
      ASSERT_EQ(mipnode_storepush(env, st, &n, n->lpobj), 0);
    }
    std::vector<int> bound_picks;
    for (int pick = 1; pick <= 16; ++pick) {
      MipNode *n = nullptr;
      ASSERT_EQ(mipnode_storetakenext(env, st, &n), 0);
      ASSERT_NE(n, nullptr);
      const double best_key = mipnodel_topkey(st->nodestore->list);
      if (n->lpobj > best_key) bound_picks.push_back(pick);
      mipnode_free(env, &n);
    }
    if (interval == 7) {
      EXPECT_EQ(bound_picks, (std::vector<int>{1, 8, 15}));
    } else {
      EXPECT_TRUE(bound_picks.empty());
    }
    mipnode_storefree(env, st);
  }
}

TEST_F(NodeTest, CutoffSendsKeyPathToBound) {
  make_store(0);
  st->incumbent->record->cutoff = 50;
  st->incumbent->record->solution.objective = 50;
  MipNode *late = node(60, 9), *early = node(1, 1);
  ASSERT_EQ(mipnode_storepush(env, st, &late, -9), 0);
  ASSERT_EQ(mipnode_storepush(env, st, &early, -1), 0);
  MipNode *n = nullptr;
  ASSERT_EQ(mipnode_storetakenext(env, st, &n), 0);
  EXPECT_EQ(n->seq, 1);  // top of the key heap is cut off: smallest bound instead
  mipnode_free(env, &n);
  // Taking the best node repairs the best open bound.
  EXPECT_EQ(st->nodestore->best_bound, 60);
}

TEST_F(NodeTest, ByteCountMatchesRecountAfterRandomMix) {
  make_store(1);
  make_store(1, 0, 1e75, ".", other);
  std::mt19937 rng(7);
  int64_t seq = 0;
  for (int step = 0; step < 4000; ++step) {
    const int op = int(rng() % 6);
    const double b = double(rng() % 1000);
    switch (op) {
      case 0: {
        MipNode *n = node(b, seq++);
        if (rng() % 3 == 0) {
          ASSERT_EQ(mipnode_lpdata_new(env, &n->data), 0);
          int s = 0;
          n->data->bounds = mipbdchg_new(env, &s);
          ASSERT_EQ(mipbdchg_set(env, n->data->bounds, 1, 'L', 'I', 2), 0);
        }
        if (st->nodestore->list->pending_count[0] >= kMipPendingCap) {
          ASSERT_EQ(mipnode_storeflush(env, st, 0), 0);
        }
        ASSERT_EQ(mipnode_storeinsert(env, st, 0, n), 0);
        break;
      }
      case 1:
        ASSERT_EQ(mipnode_storeflush(env, st, 0), 0);
        break;
      case 2: {
        MipNode *n = node(b, seq++);
        MipSearchState *t = rng() % 2 ? st : other;
        ASSERT_EQ(mipnode_storepush(env, t, &n, b), 0);
        break;
      }
      case 3: {
        MipNode *n = nullptr;
        ASSERT_EQ(mipnode_storesteal(env, st, other, &n), 0);
        break;
      }
      case 4: {
        MipNode *n = nullptr;
        ASSERT_EQ(mipnode_storetakenext(env, rng() % 2 ? st : other, &n), 0);
        mipnode_free(env, &n);
        break;
      }
      case 5:
        if (step % 50 == 0) mipnode_storeprune(env, st->nodestore, st, 900 + b / 10);
        break;
    }
    ASSERT_DOUBLE_EQ(st->nodestore->bytes_mem, recount(st->nodestore)) << "step " << step << " op " << op;
    ASSERT_DOUBLE_EQ(other->nodestore->bytes_mem, recount(other->nodestore)) << "step " << step;
    ASSERT_EQ(st->nodestore->best_bound <= mipnodel_bestbound(st->nodestore->list), true);
  }
}

// The push figures count every thread's pushes: a second thread's pushes
// (counted apart from the first's) show in the sums and in the peak, and a
// reset clears them all.
TEST_F(NodeTest, PushFiguresSumEveryThreadsPushes) {
  make_store(1);
  make_store(1, 0, 1e75, ".", other);
  mipnode_figures_reset();
  for (int k = 0; k < 2; ++k) {
    MipNode *n = node(10.0 + k);
    ASSERT_EQ(mipnode_storepush(env, other, &n, n->bound), 0);
  }
  std::vector<MipNode *> made;
  for (int k = 0; k < 3; ++k) made.push_back(node(20.0 + k));
  std::thread t([&] {
    for (MipNode *n : made) ASSERT_EQ(mipnode_storepush(env, st, &n, n->bound), 0);
  });
  t.join();
  MipNodeFigures f{};
  mipnode_figures(&f);
  EXPECT_EQ(f.pushed, 5u);
  EXPECT_EQ(f.record_bytes, 5.0 * sizeof(MipNode));
  EXPECT_EQ(f.peak_bytes, st->nodestore->bytes_mem);
  EXPECT_EQ(f.peak_nodes, 3);
  mipnode_figures_reset();
  mipnode_figures(&f);
  EXPECT_EQ(f.pushed, 0u);
  EXPECT_EQ(f.record_bytes, 0.0);
  EXPECT_EQ(f.peak_bytes, 0.0);
  EXPECT_EQ(f.peak_nodes, 0);
}

// Siblings sharing one norms record: the store charges the record once
// while any holder is in it, whatever the order of pushes, takes, steals
// and prunes; the count always equals a recount with the record once and
// ends at the empty store's bytes.
class SharedNormsTest : public NodeTest {
 protected:
  void SetUp() override {
    NodeTest::SetUp();
    int status = 0;
    src = ZLVcreateprob(handle, &status, "norms");
    ASSERT_EQ(status, 0);
    ASSERT_EQ(ZLVreadcopyprob(handle, src, zelvo_test::data_path("miplib3/p0033.mps.gz").c_str(), nullptr), 0);
    ASSERT_EQ(ZLVchgprobtype(handle, src, 0), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
    ASSERT_EQ(ZLVdualopt(handle, src), 0);
    const int m = ZLVgetnumrows(handle, src);
    const std::vector<double> norms(static_cast<size_t>(m), 2.0);
    std::vector<int32_t> heads(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) heads[size_t(i)] = -i - 1;
    ASSERT_EQ(oddutil_copydnorms(env, src, norms.data(), heads.data(), m), 0);
  }
  void TearDown() override {
    mipnorms_free(env, &last);
    if (src != nullptr) ZLVfreeprob(handle, &src);
    NodeTest::TearDown();
  }
  // A node holding a share of the record saved last (a new record after
  // a fresh start).
  MipNode *sibling(double bound, bool fresh = false) {
    if (fresh) mipnorms_free(env, &last);
    MipNode *n = node(bound);
    EXPECT_EQ(mipnode_lpdata_new(env, &n->data), 0);
    EXPECT_EQ(mipnorms_save_shared(env, src, 1, &n->data->norms, &last), 0);
    return n;
  }
  // The byte count rebuilt with every norms record once.
  static double recount_once(const MipNodeStore *s) {
    double b = mipnodel_bytes(s->list);
    std::set<const MipNormsRecord *> seen;
    for (int64_t k = 0; k < s->list->high_water; ++k) {
      const MipNode *n = s->list->slots[k].node;
      if (n == nullptr) continue;
      b += mipnode_bytes(n);
      const MipNormsRecord *r = n->data != nullptr ? n->data->norms : nullptr;
      if (r != nullptr && !seen.insert(r).second) b -= double(mipnorms_size(r)) + double(sizeof(MipNormsRecord));
    }
    return b;
  }
  ZLVLPptr src = nullptr;
  MipNormsRecord *last = nullptr;
};

TEST_F(SharedNormsTest, OneChargePerRecordInEveryOrder) {
  make_store(1);
  const double empty = st->nodestore->bytes_mem;
  // Three siblings of one record and a node of its own; pushed in one
  // order, then taken (by bound), pruned or freed with the store in every
  // order of the four.
  std::vector<int> order = {0, 1, 2, 3};
  int cases = 0;
  do {
    MipNode *n[4] = {sibling(order[0] + 1.0, true), sibling(order[1] + 1.0), sibling(order[2] + 1.0),
                     sibling(order[3] + 1.0, true)};
    for (MipNode *x : n) {
      ASSERT_EQ(mipnode_storepush(env, st, &x, x->bound), 0);
      ASSERT_DOUBLE_EQ(st->nodestore->bytes_mem, recount_once(st->nodestore));
    }
    // The shared record is charged once: three holders cost one record.
    EXPECT_LT(st->nodestore->bytes_mem, recount(st->nodestore));
    for (int k = 0; k < 4; ++k) {
      if (cases % 3 == 1 && k == 2) {
        mipnode_storeprune(env, st->nodestore, st, 3.5);  // bounds 4 and up go
      } else {
        MipNode *x = nullptr;
        ASSERT_EQ(mipnode_storetakenext(env, st, &x), 0);
        if (x == nullptr) break;
        mipnode_free(env, &x);
      }
      ASSERT_DOUBLE_EQ(st->nodestore->bytes_mem, recount_once(st->nodestore)) << "case " << cases << " take " << k;
    }
    EXPECT_EQ(mipnode_store_memcount(st->nodestore), 0);
    EXPECT_DOUBLE_EQ(st->nodestore->bytes_mem, empty) << "case " << cases;
    ++cases;
  } while (std::next_permutation(order.begin(), order.end()));
  // Freed with the store while its holders are inside: the record keeps no
  // charge and counts in full in the next store.
  MipNode *a = sibling(1, true), *b = sibling(2);
  ASSERT_EQ(mipnode_storepush(env, st, &a, 1), 0);
  ASSERT_EQ(mipnode_storepush(env, st, &b, 2), 0);
  mipnode_storefree(env, st);
  EXPECT_EQ(last->charge_store, 0u);
}

TEST_F(SharedNormsTest, StealsBetweenStoresNeverDrift) {
  make_store(1);
  make_store(1, 0, 1e75, ".", other);
  std::mt19937 rng(11);
  for (int step = 0; step < 3000; ++step) {
    const int op = int(rng() % 5);
    MipSearchState *s = rng() % 2 ? st : other;
    if (op <= 1) {
      MipNode *n = sibling(double(rng() % 100), rng() % 4 == 0);
      ASSERT_EQ(mipnode_storepush(env, s, &n, n->bound), 0);
    } else if (op == 2) {
      MipNode *n = nullptr;
      ASSERT_EQ(mipnode_storesteal(env, s, s == st ? other : st, &n), 0);
    } else if (op == 3) {
      MipNode *n = nullptr;
      ASSERT_EQ(mipnode_storetakenext(env, s, &n), 0);
      mipnode_free(env, &n);
    } else if (step % 40 == 0) {
      mipnode_storeprune(env, s->nodestore, s, double(rng() % 100));
    }
    // A store holding every holder of its records is counted with each
    // record once; a holder in the other store adds at most its copy.
    for (MipSearchState *t : {st, other}) {
      ASSERT_LE(recount_once(t->nodestore), t->nodestore->bytes_mem + 1e-6) << "step " << step;
      ASSERT_GE(recount(t->nodestore), t->nodestore->bytes_mem - 1e-6) << "step " << step;
    }
  }
  for (MipSearchState *t : {st, other}) {
    MipNode *n = nullptr;
    do {
      ASSERT_EQ(mipnode_storetakenext(env, t, &n), 0);
      mipnode_free(env, &n);
    } while (mipnode_store_memcount(t->nodestore) > 0);
  }
  // Back to the bytes of the (grown) empty lists.
  EXPECT_DOUBLE_EQ(st->nodestore->bytes_mem, mipnodel_bytes(st->nodestore->list));
  EXPECT_DOUBLE_EQ(other->nodestore->bytes_mem, mipnodel_bytes(other->nodestore->list));
}

// ---- Node files -----------------------------------------------------------

class NodeFileTest : public NodeTest {
 protected:
  void SetUp() override {
    NodeTest::SetUp();
    char templ[] = "/tmp/zlvnodesXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = templ;
  }
  void TearDown() override {
    NodeTest::TearDown();
    EXPECT_TRUE(entries(dir).empty()) << "files left behind";
    rmdir(dir.c_str());
  }
  static std::vector<std::string> entries(const std::string &d) {
    std::vector<std::string> out;
    DIR *h = opendir(d.c_str());
    if (h == nullptr) return out;
    while (dirent *e = readdir(h))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) out.push_back(e->d_name);
    closedir(h);
    return out;
  }
  // A node with every kind of node data and a packed array.
  MipNode *rich(int64_t seq, double bound) {
    MipNode *n = node(bound, seq, 0.25 * double(seq));
    n->depth = seq % 17;
    n->branch_var = int32_t(seq % 3);
    n->domain_word = 0x0123456789abcdefULL ^ uint64_t(seq);
    n->kind = 'U';
    n->cache_key = seq % 3 == 1 ? 0 : 1000 + seq;  // with and without a cached parent
    n->packed_len = 5;
    n->packed = static_cast<int32_t *>(zlvsys_malloc(env->allocator, 20));
    for (int k = 0; k < 5; ++k) n->packed[k] = int32_t(seq * 7 + k);
    if (seq % 2 == 0) {
      EXPECT_EQ(mipnode_lpdata_new(env, &n->data), 0);
      int s = 0;
      n->data->bounds = mipbdchg_new(env, &s);
      EXPECT_EQ(mipbdchg_set(env, n->data->bounds, 2, 'U', 'I', double(seq)), 0);
      const double dn[2] = {1.5, 2.5};
      const int32_t heads[2] = {0, -1};
      EXPECT_EQ(mipnorms_set_dual(env, &n->data->norms, 2, dn, heads), 0);
      EXPECT_EQ(miplimp_new(env, &n->data->implications), 0);
      EXPECT_EQ(miplimp_reserve_all(env, n->data->implications, 1), 0);
      n->data->implications->positions[0] = seq;
      n->data->implications->values[0] = 0.5;
      n->data->implications->rows[0] = 3;
      n->data->implications->count = 1;
      n->data->user_handle = reinterpret_cast<void *>(uintptr_t(seq + 1));
    }
    return n;
  }
  // A node's record bytes: the node itself as the files keep it.
  static std::vector<uint8_t> bytes(const MipNode *n) {
    std::vector<uint8_t> b(size_t(mipdisk_recordsize(n)));
    mipdisk_writerecord(n, b.data(), nullptr);
    return b;
  }
  std::string dir;
};

TEST_F(NodeFileTest, RecordRoundTripAndBadRecords) {
  MipNode *n = rich(6, 3.5);
  std::vector<uint8_t> b = bytes(n);
  EXPECT_EQ(b, bytes(n));  // no heap contents: writes repeat exactly
  MipNode *r = nullptr;
  int64_t len = 0;
  ASSERT_EQ(mipdisk_readrecord(env, &r, b.data(), int64_t(b.size()), &len), 0);
  EXPECT_EQ(len, int64_t(b.size()));
  EXPECT_EQ(bytes(r), b);
  EXPECT_EQ(r->data->user_handle, n->data->user_handle);
  EXPECT_EQ(r->cache_key, 1006);
  r->seq = n->seq = -1;
  mipnode_free(env, &r);
  // Packed length without an array: zeros, read back as an array.
  MipNode *bare = node(1);
  bare->packed_len = 3;
  b = bytes(bare);
  ASSERT_EQ(mipdisk_readrecord(env, &r, b.data(), int64_t(b.size()), nullptr), 0);
  ASSERT_NE(r->packed, nullptr);
  EXPECT_EQ(r->packed[0] | r->packed[1] | r->packed[2], 0);
  mipnode_free(env, &r);
  mipnode_free(env, &bare);
  // Damaged lengths and counts fail with 1802.
  b = bytes(n);
  struct Damage {
    const char *what;
    size_t at;
    int32_t value;
  };
  const Damage damage[] = {
      {"record length beyond the block", 0, 1 << 30},
      {"record length below the fixed part", 0, 8},
      {"negative packed length", 56, -2},
      {"packed length beyond the record", 56, 1 << 20},
      {"norm count beyond the record", 116 + 20, 1 << 24},
  };
  for (const Damage &d : damage) {
    SCOPED_TRACE(d.what);
    std::vector<uint8_t> bad = b;
    std::memcpy(bad.data() + d.at, &d.value, 4);
    if (d.at == 0) std::memset(bad.data() + 4, 0, 4);
    EXPECT_EQ(mipdisk_readrecord(env, &r, bad.data(), int64_t(bad.size()), nullptr), 1802);
    EXPECT_EQ(r, nullptr);
  }
  EXPECT_EQ(mipdisk_readrecord(env, &r, b.data(), 100, nullptr), 1802);
  mipnode_free(env, &n);
}

TEST_F(NodeFileTest, ModesReadBackEveryNodeBitForBit) {
  for (int mode : {0, 1, 2, 3}) {
    SCOPED_TRACE(mode);
    results.clear();
    ASSERT_EQ(mipnode_storenew(env, &st->nodestore, 0, 1, 0, mode, 0.05, 1e75, dir.c_str()), 0);
    MipNodeStore *s = st->nodestore;
    s->batch_threshold = 4096;
    std::map<int64_t, std::vector<uint8_t>> want;
    for (int64_t k = 0; k < 600; ++k) {
      MipNode *n = rich(k, double((k * 37) % 101));
      want[k] = bytes(n);
      ASSERT_EQ(mipnode_storepush(env, st, &n, n->bound), 0);
      ASSERT_DOUBLE_EQ(s->bytes_mem, recount(s));
    }
    if (mode == 0) {
      EXPECT_EQ(s->block_count, 0);
    } else {
      EXPECT_GT(s->block_count, 1);
      EXPECT_EQ(mipnode_store_memcount(s) + mipnode_store_filecount(s), 600);
      if (mode == 2) {
        EXPECT_EQ(mipnode_store_filebytes(s), mipnode_store_filebytes_packed(s));
      } else {
        EXPECT_LT(mipnode_store_filebytes_packed(s), mipnode_store_filebytes(s));
      }
    }
    const std::vector<std::string> made = entries(dir);
    if (mode >= 2) {
      ASSERT_EQ(made.size(), 1u);
      const std::string priv = dir + "/" + made[0];
      struct stat sb {};
      ASSERT_EQ(stat(priv.c_str(), &sb), 0);
      EXPECT_EQ(sb.st_mode & 0777, 0700u);
      const std::vector<std::string> files = entries(priv);
      EXPECT_EQ(int64_t(files.size()), s->block_count);
      for (const std::string &f : files) {
        ASSERT_EQ(stat((priv + "/" + f).c_str(), &sb), 0);
        EXPECT_EQ(sb.st_mode & 0777, 0600u);
        EXPECT_EQ(f.rfind("zlv", 0), 0u);
      }
      EXPECT_EQ(results, "Began writing nodes to disk (directory " + priv + " created)\n");
    } else {
      EXPECT_TRUE(made.empty());
    }
    // Best bound order over memory and files, every node intact.
    double last = -1e75;
    int64_t seen = 0;
    while (true) {
      MipNode *n = nullptr;
      ASSERT_EQ(mipnode_storetakenext(env, st, &n), 0);
      if (n == nullptr) break;
      EXPECT_GE(n->bound, last);
      last = n->bound;
      ASSERT_EQ(want.count(n->seq), 1u);
      const std::vector<uint8_t> got = bytes(n), &w = want[n->seq];
      size_t at = 0;
      while (at < got.size() && at < w.size() && got[at] == w[at]) ++at;
      EXPECT_EQ(got, w) << n->seq << " first difference at byte " << at;
      EXPECT_EQ(n->cache_key, n->seq % 3 == 1 ? 0 : 1000 + n->seq);
      want.erase(n->seq);
      ++seen;
      n->seq = -1;
      mipnode_free(env, &n);
    }
    EXPECT_EQ(seen, 600);
    EXPECT_EQ(mipnode_store_filecount(s), 0);
    mipnode_storefree(env, st);
    EXPECT_TRUE(entries(dir).empty());
  }
}

// A node's local cuts come back from a node file over the common list of
// the pool that holds the LP's cut rows (the second pool), where node
// loading looks for them.
TEST_F(NodeFileTest, LocalCutsRelinkToTheLpCutPool) {
  ASSERT_EQ(mipcpool_newpool(env, 3, 1, &st->cutpool1), 0);
  ASSERT_EQ(mipcpool_newpool(env, 3, 1, &st->cutpool2), 0);
  const void *common = mipcpool_commonlist(st->cutpool2);
  ASSERT_EQ(mipnode_storenew(env, &st->nodestore, 0, 1, 0, 1, 0.0001, 1e75, dir.c_str()), 0);
  st->nodestore->batch_threshold = 4096;
  for (int64_t k = 0; k < 200; ++k) {
    MipNode *n = rich(2 * k, double(k));
    ASSERT_EQ(miplclst_new(env, 2, common, &n->data->cuts), 0);
    ASSERT_EQ(miplclst_add(env, n->data->cuts, int32_t(k % 5), -1), 0);
    ASSERT_EQ(mipnode_storepush(env, st, &n, n->bound), 0);
  }
  ASSERT_GT(mipnode_store_filecount(st->nodestore), 0);
  int64_t seen = 0;
  while (true) {
    MipNode *n = nullptr;
    ASSERT_EQ(mipnode_storetakenext(env, st, &n), 0);
    if (n == nullptr) break;
    ASSERT_NE(n->data, nullptr);
    ASSERT_NE(n->data->cuts, nullptr);
    EXPECT_EQ(n->data->cuts->cuts.cutlist, common) << n->seq;
    ++seen;
    n->seq = -1;
    mipnode_free(env, &n);
  }
  EXPECT_EQ(seen, 200);
  mipnode_storefree(env, st);
  mipcpool_freepool(env, &st->cutpool1);
  mipcpool_freepool(env, &st->cutpool2);
}

// A worker flushing into the main store speaks through the search's node
// log: its own channels reach no one.
TEST_F(NodeFileTest, FirstFileMessageGoesThroughTheNodeLog) {
  ASSERT_EQ(mipnodelog_create(env, lp, st, &st->nodelog, nullptr), 0);
  int status = 0;
  ZLVENV *child = env_open_child(env, 1, &status);
  ASSERT_NE(child, nullptr);
  ASSERT_EQ(mipnode_storenew(env, &st->nodestore, 0, 1, 0, 2, 0.001, 1e75, dir.c_str()), 0);
  st->nodestore->batch_threshold = 4096;
  for (int64_t k = 0; k < 200; ++k) {
    MipNode *n = rich(k, double(k));
    ASSERT_EQ(mipnode_storepush(child, st, &n, double(k)), 0);
  }
  ASSERT_GT(st->nodestore->block_count, 0);
  EXPECT_EQ(results.rfind("Began writing nodes to disk (directory " + dir + "/zlv", 0), 0u) << results;
  mipnode_storefree(env, st);
  env_unlink_child(env, &child);
}

TEST_F(NodeFileTest, WorkerStoreNeverWrites) {
  ASSERT_EQ(mipnode_storenew(env, &other->nodestore, 0, 1, 0, 3, 0.001, 1e75, dir.c_str()), 0);
  ASSERT_EQ(mipnode_storeclone(env, &st->nodestore, other->nodestore), 0);
  for (int64_t k = 0; k < 200; ++k) {
    MipNode *n = rich(k, double(k));
    ASSERT_EQ(mipnode_storepush(env, st, &n, double(k)), 0);
  }
  EXPECT_EQ(st->nodestore->block_count, 0);
  EXPECT_TRUE(entries(dir).empty());
}

TEST_F(NodeFileTest, FailuresLoseNoNode) {
  struct Case {
    const char *what;
    int mode, fault;
    bool on_write;
    int status;
  };
  const Case cases[] = {
      {"open for writing", 2, 1, true, 1801}, {"short write", 3, 2, true, 1803},
      {"close", 2, 3, true, 1803},            {"open for reading", 2, 4, false, 1801},
      {"short read", 3, 5, false, 1802},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(mipnode_storenew(env, &st->nodestore, 0, 1, 0, c.mode, 0.01, 1e75, dir.c_str()), 0);
    MipNodeStore *s = st->nodestore;
    s->batch_threshold = 2048;
    int64_t held = 0, failures = 0;
    if (c.on_write) mipdisk_set_fault(c.fault);
    for (int64_t k = 0; k < 200; ++k) {
      MipNode *n = rich(k, double(k % 50));
      const int r = mipnode_storepush(env, st, &n, n->bound);
      if (r != 0) {
        EXPECT_EQ(r, c.status);
        ++failures;
        n->seq = -1;
        mipnode_free(env, &n);  // the caller's node stays with the caller
      } else {
        ++held;
      }
    }
    mipdisk_set_fault(0);
    if (c.on_write) {
      EXPECT_GT(failures, 0);
      EXPECT_EQ(s->block_count, 0);
    } else {
      ASSERT_GT(s->block_count, 0);
    }
    EXPECT_EQ(mipnode_storecount(s), held);
    ASSERT_DOUBLE_EQ(s->bytes_mem, recount(s));
    if (!c.on_write) {
      // Empty memory, then the read fails: the block stays indexed.
      while (mipnode_store_memcount(s) > 0) {
        MipNode *n = mipnode_storeremove(s, mipnodel_top(s->list), nullptr);
        n->seq = -1;
        mipnode_free(env, &n);
        --held;
      }
      const int64_t blocks = s->block_count;
      mipdisk_set_fault(c.fault);
      MipNode *n = nullptr;
      EXPECT_EQ(mipnode_storetakenext(env, st, &n), c.status);
      EXPECT_EQ(n, nullptr);
      mipdisk_set_fault(0);
      EXPECT_EQ(s->block_count, blocks);
      EXPECT_EQ(mipnode_storecount(s), held);
      int64_t back = 0;
      while (true) {
        ASSERT_EQ(mipnode_storetakenext(env, st, &n), 0);
        if (n == nullptr) break;
        ++back;
        n->seq = -1;
        mipnode_free(env, &n);
      }
      EXPECT_EQ(back, held);
    }
    mipnode_storefree(env, st);
  }
}

TEST_F(NodeFileTest, PruneAndCallbackReadBack) {
  ASSERT_EQ(mipnode_storenew(env, &st->nodestore, 0, 1, 0, 1, 0.01, 1e75, dir.c_str()), 0);
  MipNodeStore *s = st->nodestore;
  s->batch_threshold = 2048;
  for (int64_t k = 0; k < 300; ++k) {
    MipNode *n = rich(k, double(k));
    ASSERT_EQ(mipnode_storepush(env, st, &n, n->bound), 0);
  }
  ASSERT_GT(s->block_count, 0);
  // A block whose smallest bound equals the cutoff goes.
  const double smallest = s->blocks[0].min_key[1];
  const int64_t in_block = s->blocks[0].nodes;
  const int64_t before = mipnode_storecount(s);
  int64_t gone = mipdisk_prune(env, s, smallest);
  EXPECT_GE(gone, in_block);
  EXPECT_EQ(mipnode_storecount(s), before - gone);
  EXPECT_EQ(mipdisk_bestbound(s, nullptr) >= smallest, true);
  // With a delete-node callback, freeing reads every block back and
  // reports each numbered node once.
  set_delete_callback(count_deleted);
  g_deleted_seq.clear();
  const int64_t left = mipnode_storecount(s);
  mipnode_storefree(env, st);
  set_delete_callback(nullptr);
  EXPECT_EQ(int64_t(g_deleted_seq.size()), left);
  EXPECT_EQ(std::set<int>(g_deleted_seq.begin(), g_deleted_seq.end()).size(), g_deleted_seq.size());
}

TEST_F(NodeFileTest, LongDirectoryIsRefused) {
  // Too long for block names once the private directory exists, too long
  // for the private directory, too long to hold at all: 1422, nothing made.
  for (size_t length : {531u, 556u, 600u}) {
    SCOPED_TRACE(length);
    std::string longdir = dir;
    while (longdir.size() + 2 <= length) longdir += "/d";
    if (longdir.size() < length) longdir += "e";
    ASSERT_EQ(system(("mkdir -p " + longdir).c_str()), 0);
    ASSERT_EQ(mipnode_storenew(env, &st->nodestore, 0, 1, 0, 2, 0.01, 1e75, longdir.c_str()), 0);
    st->nodestore->batch_threshold = 2048;
    int bad = 0;
    int64_t pushed = 0;
    for (int64_t k = 0; k < 100 && bad == 0; ++k) {
      MipNode *n = rich(k, double(k));
      bad = mipnode_storepush(env, st, &n, n->bound);
      if (bad != 0) mipnode_free(env, &n);
      else ++pushed;
    }
    EXPECT_EQ(std::abs(bad), 1422);
    EXPECT_EQ(mipnode_storecount(st->nodestore), pushed);
    EXPECT_TRUE(entries(longdir).empty());
    mipnode_storefree(env, st);
    errors.clear();
    ASSERT_EQ(system(("rm -r " + dir + "/d").c_str()), 0);
  }
}

TEST_F(NodeFileTest, SelectPutsLargestKeysLast) {
  std::mt19937 rng(3);
  for (int n : {1, 2, 7, 100}) {
    for (int k = 0; k < n; ++k) {
      std::vector<PHeapPair> p(static_cast<size_t>(n));
      for (int q = 0; q < n; ++q) p[size_t(q)] = {double(rng() % 5), q};
      std::vector<double> keys;
      for (auto &x : p) keys.push_back(x.key);
      std::sort(keys.begin(), keys.end());
      mipdisk_select(p.data(), k, n, nullptr);
      for (int q = 0; q < k; ++q) EXPECT_LE(p[size_t(q)].key, keys[size_t(k)]);
      for (int q = k; q < n; ++q) EXPECT_GE(p[size_t(q)].key, keys[size_t(k)]);
    }
  }
}

}  // namespace
