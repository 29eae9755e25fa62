// Preparation of a search state (global bounds, singleton rows, column
// types, cut budgets, integer counts) and its clones under the masks the
// searches use, on hand-made fixtures, concurrently and under failing
// allocations; every MIPLIB 3 model through attach, preparation, clones and
// free.
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <tuple>
#include <algorithm>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mip/mipnodelog.h"
#include "support/failalloc.h"
#include "support/support.h"
#include "zelvo/mip/mipbbsel.h"
#include "zelvo/mip/mipbbvar.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/miprclas.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsnap.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mip/zlvgraph.h"
#include "zelvo/mipext/mipqload.h"
#include "zelvo/mipstruct/mipcscomplmir.h"
#include "zelvo/mipstruct/mipcsmcf.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipstruct/mipsymm.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using MipPrepTest = MipTest;

MipSearchState *attach_prepared(ZLVENV *env, ZLVLP *lp) {
  if (lp->mipdata == nullptr && mip_resetmipdata(env, lp) != 0) return nullptr;
  if (mipsoln_setupsearch(env, lp, 0, 0, nullptr) != 0) return nullptr;
  MipSearchState *st = lp->mipdata->search;
  return mipsoln_preparesearch(env, lp, st) == 0 ? st : nullptr;
}

TEST_F(MipPrepTest, GlobalBoundsAndSingletonRows) {
  // x1 integer in [0.3, 7.6], x2 binary in [-1, 3], x3 continuous; one row
  // 2 x1 = 3 (x2 and x3 have no entry in it).
  load(3, "IBC", {0.3, -1, 0.5}, {7.6, 3, 9.5});
  const int zero[] = {0, 0};
  const int cols[] = {1, 2};
  const double nil[] = {0, 0};
  ASSERT_EQ(ZLVchgcoeflist(handle, lp, 2, zero, cols, nil), 0);
  ASSERT_EQ(ZLVchgcoef(handle, lp, 0, 0, 2.0), 0);
  const char e = 'E';
  const double three = 3;
  ASSERT_EQ(ZLVchgsense(handle, lp, 1, zero, &e), 0);
  ASSERT_EQ(ZLVchgrhs(handle, lp, 1, zero, &three), 0);
  MipSearchState *st = attach_prepared(env, lp);
  ASSERT_NE(st, nullptr);
  // An empty domain for the later propagation to detect.
  EXPECT_EQ(st->glb[0], 2);
  EXPECT_EQ(st->gub[0], 1);
  EXPECT_EQ(st->glb[1], 0);
  EXPECT_EQ(st->gub[1], 1);
  EXPECT_EQ(st->glb[2], 0.5);
  EXPECT_EQ(st->gub[2], 9.5);
  EXPECT_EQ(st->glb[3], 0);  // the row's slack
  EXPECT_EQ(st->gub[3], 1e75);
  EXPECT_EQ(std::memcmp(st->slots[MIPSLOT_CTYPE].data, "IBC", 3), 0);
  EXPECT_EQ(std::memcmp(st->slots[MIPSLOT_CTYPE_EXT].data, "IBCC", 4), 0);
  ASSERT_NE(st->aggforest, nullptr);
  mipsoln_countintvars(env, lp, st);
  EXPECT_EQ(st->nbin, 1);
  EXPECT_EQ(st->nint, 1);
}

// Sense change and tightening over the global bounds: a redundant row is
// emptied, a slack forced to 0 makes an equality, a slack with a positive
// lower bound tightens its row, a fixed column moves into the right-hand
// sides; an equality whose slack must be positive is infeasible.
TEST_F(MipPrepTest, SenseChangeAndTightening) {
  load(4, "IIIC");  // row 0: x1 + .. + x4 <= 100, redundant over [0, 10]
  const int beg[] = {0, 2, 4}, ind[] = {0, 1, 1, 2, 0, 3};
  const double val[] = {1, 1, 1, 1, 2, 1}, rhs[] = {15, 5, 5};
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 3, 6, rhs, "LLG", beg, ind, val, nullptr, nullptr), 0);
  MipSearchState *st = attach_prepared(env, lp);
  ASSERT_NE(st, nullptr);
  const int n = 4;
  st->glb[n + 1] = 1.5;  // row 1's slack at least 1.5, integral
  static_cast<char *>(st->slots[MIPSLOT_CTYPE_EXT].data)[n + 1] = 'I';
  st->gub[n + 2] = 0;    // row 2's slack is 0
  st->glb[3] = st->gub[3] = 2;  // x4 fixed at 2
  results.clear();
  ASSERT_EQ(mipsoln_reportsense(env, lp, st), 0);
  char sense[4];
  double r[4];
  ASSERT_EQ(ZLVgetsense(handle, lp, sense, 0, 3), 0);
  ASSERT_EQ(ZLVgetrhs(handle, lp, r, 0, 3), 0);
  EXPECT_EQ(std::string(sense, 4), "LLEG");
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(r[1], 13);
  EXPECT_EQ(r[2], 5);
  EXPECT_EQ(r[3], 3);  // 5 - 1 x 2
  EXPECT_EQ(st->glb[n + 1], 0);
  EXPECT_EQ(st->gub[n + 1], 1e75);
  EXPECT_EQ(lp->lpdata->matcnt[3], 0);
  EXPECT_EQ(lp->lpdata->matcnt[0], 2);  // rows 1 and 3; row 0 is empty now
  double lb = 0;
  ASSERT_EQ(ZLVgetlb(handle, lp, &lb, 3, 3), 0);
  EXPECT_EQ(lb, 2);
  EXPECT_EQ(results, "Changed sense of 1 constraints.\nTightened 1 constraints.\n");
  // The row-wise copy was rebuilt for the new matrix.
  EXPECT_EQ(st->prop_nz, 5);
  // Pass 1 prints nothing; a positive slack on the equality is infeasible.
  st->info.pass_index = 1;
  st->glb[n + 2] = 1;
  results.clear();
  EXPECT_EQ(mipsoln_reportsense(env, lp, st), 103);
  EXPECT_EQ(results, "");
}

// The implications of the rows the sense change rewrites follow them: those
// on the slack of the emptied row and those the tightened row's slack
// triggers go, a bound implied on the tightened row's slack moves with its
// right-hand side, others stay. (Kept, a bound on an emptied row's slack
// became an implied-bound cut that cut off the optimum.)
TEST_F(MipPrepTest, SenseChangeCarriesSlackImplications) {
  load(4, "BIIC");  // row 0 redundant over the bounds
  const int beg[] = {0}, ind[] = {1, 2};
  const double val[] = {1, 1}, rhs[] = {15};
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 2, rhs, "L", beg, ind, val, nullptr, nullptr), 0);
  MipSearchState *st = attach_prepared(env, lp);
  ASSERT_NE(st, nullptr);
  const int n = 4;
  st->gub[0] = 1;
  st->glb[n + 1] = 1.5;  // row 1 tightened by 2
  static_cast<char *>(st->slots[MIPSLOT_CTYPE_EXT].data)[n + 1] = 'I';
  ImplicationTable *t = nullptr;
  ASSERT_EQ(mipimpl_table_new(env, &t, 2, n, 8, 100), 0);
  struct Entry {
    int32_t trigger, target;
    char sense;
    double bound;
  };
  const Entry in[] = {{0, n + 0, 'L', 3}, {0, n + 1, 'U', 4}, {n + 1, 1, 'U', 3}, {0, 1, 'U', 3}};
  for (const Entry &e : in) ASSERT_EQ(mipimpl_add(env, t, st->glb, st->gub, e.trigger, e.target, e.bound, 'C', e.sense, 1, 0), 0);
  mipsoln_replace_impltable(env, st, t);
  ASSERT_EQ(mipsoln_reportsense(env, lp, st), 0);
  t = static_cast<ImplicationTable *>(st->slots[MIPSLOT_IMPLICATIONS].data);
  ASSERT_NE(t, nullptr);
  std::vector<std::tuple<int32_t, int32_t, char, double>> left;
  for (int64_t e = 0; e < t->count; ++e)
    if (std::fabs(t->bound[e]) < 1e75) left.emplace_back(t->trigger[e], t->target[e], t->sense[e], t->bound[e]);
  std::sort(left.begin(), left.end());
  const std::vector<std::tuple<int32_t, int32_t, char, double>> want = {{0, 1, 'U', 3}, {0, n + 1, 'U', 2}};
  EXPECT_EQ(left, want);
}

// A search over quadratic rows gives a worker's second pool (a separate
// child of the master's) a snapshot of the master's active rows; a linear
// search and an independent copy keep none.
TEST_F(MipPrepTest, QuadraticRowsGiveTheSecondPoolASnapshot) {
  for (const bool quad : {false, true}) {
    SCOPED_TRACE(quad);
    load(4, "BBIC");
    if (quad) {
      const int qi[] = {3};
      const double qv[] = {1};
      ASSERT_EQ(ZLVaddqconstr(handle, lp, 0, 1, 4.0, 'L', nullptr, nullptr, qi, qi, qv, nullptr), 0) << errors;
    }
    MipSearchState *master = attach_prepared(env, lp);
    ASSERT_NE(master, nullptr);
    if (master->cutpool1 == nullptr) {
      ASSERT_EQ(mipcpool_newpool(env, 0, 0, &master->cutpool1), 0);
    }
    if (master->cutpool2 == nullptr) {
      ASSERT_EQ(mipcpool_newpool(env, 2, 0, &master->cutpool2), 0);
    }
    int32_t cind[] = {2, 3};
    double cval[] = {1, 1};
    int dup = 0, rej = 0;
    int32_t pos = -1;
    ASSERT_EQ(mipcpool_addpoolcut(env, master->cutpool2, 0, 3, 0, 2, 'L', 5, 1e6, cind, cval, &dup, &pos, &rej), 0);
    ASSERT_EQ(mipcpool_mergeslot(env, master->cutpool2, 0, 0, &pos, nullptr), 0);
    for (const int32_t mask : {48, 33}) {
      SCOPED_TRACE(mask);
      int s = 0;
      MipSearchState *cl = mipsoln_clonesearchstate(nullptr, env, lp, master, mask, &s);
      ASSERT_EQ(s, 0);
      ASSERT_NE(cl, nullptr);
      ASSERT_NE(cl->cutpool2, nullptr);
      const CutSnapshot *snap = mipcpool_snapshot(cl->cutpool2);
      if (quad && mask == 48) {
        ASSERT_NE(snap, nullptr);
        EXPECT_EQ(mipcpool_snapshotlen(snap), 1);
      } else {
        EXPECT_EQ(snap, nullptr);
      }
      EXPECT_EQ(mipcpool_snapshot(cl->cutpool1), nullptr);
      mipsoln_freesearchstate(env, &cl);
    }
  }
}

TEST_F(MipPrepTest, CutBudgets) {
  load(1, "I");
  MipSearchState *st = attach_prepared(env, lp);
  ASSERT_NE(st, nullptr);
  struct Case {
    int32_t rows, cols;
    int64_t nz;
    double factor;
    int h2135;
    double h2131;
    int32_t limit, capacity;
    int64_t cap, nzcapacity, nzmin;
  };
  const Case cases[] = {
      {1000, 3000, 10, -1, 0, -1, 4000, 4000, 1000080, 5000100, 100020},
      {1000, 5000, 10, -1, 0, -1, 4000, 5000, 1000080, 5000100, 100020},
      {1000, 3000, 10, -1, 2, -1, 6000, 6000, 1000080, 5000100, 100020},
      {1000, 3000, 10, 2.5, 0, 0.5, 2500, 2500, 0, 0, 0},
      {1000, 3000, 10, 3e6, 0, 2, 2100000000, 2100000000, 20, 20, 0},
      {1000, 3000, int64_t(2e18), -1, 0, -1, 4000, 4000, 9223372036800000000LL,
       9223372036800000000LL, int64_t(4e18 + 100000.0)},
  };
  for (const Case &c : cases) {
    st->prop_rows = c.rows;
    st->prop_cols = c.cols;
    st->prop_nz = c.nz;
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_CUTSFACTOR, c.factor), 0);
    ASSERT_EQ(ZLVsetintparam(handle, 2135, c.h2135), 0);
    ASSERT_EQ(ZLVsetdblparam(handle, 2131, c.h2131), 0);
    mipsoln_cutbudgets(env, lp, st);
    EXPECT_EQ(st->budgets.row_limit, c.limit);
    EXPECT_EQ(st->budgets.row_capacity, c.capacity);
    EXPECT_EQ(st->budgets.nz_cap, c.cap);
    EXPECT_EQ(st->budgets.nz_capacity, c.nzcapacity);
    EXPECT_EQ(st->budgets.nz_min, c.nzmin);
  }
  // A linearised objective of ten products: 30 rows and 70 nonzeros more.
  ASSERT_EQ(mipqload_new(env, lp), 0);
  lp->linearisation->qbeg = static_cast<int64_t *>(zlvsys_calloc(env->allocator, 2, sizeof(int64_t)));
  lp->linearisation->nproducts = 10;
  st->prop_rows = 1000;
  st->prop_cols = 3000;
  st->prop_nz = 10;
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_CUTSFACTOR, -1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, 2135, 0), 0);
  ASSERT_EQ(ZLVsetdblparam(handle, 2131, -1), 0);
  mipsoln_cutbudgets(env, lp, st);
  EXPECT_EQ(st->budgets.row_limit, 4120);
  EXPECT_EQ(st->budgets.nz_cap, 1000640);
  mipqload_free(env, lp);
}

// A private plain block of n bytes in slot k of the master.
void fill(ZLVENV *env, MipSearchState *st, int k, size_t n) {
  void *p = zlvsys_calloc(env->allocator, n, 1);
  std::memset(p, 0x5a, n);
  mipsoln_replace_slot(env, st, k, p);
}

class MipCloneTest : public MipTest {
 protected:
  MipSearchState *master = nullptr;
  void SetUp() override {
    MipTest::SetUp();
    load(4, "BBIC");
    // x1 - x2 <= 0 gives the graph the edge 0 -> 1.
    const int rbeg[] = {0}, rind[] = {0, 1};
    const double rval[] = {1, -1}, rhs[] = {0};
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 2, rhs, "L", rbeg, rind, rval, nullptr, nullptr), 0);
    master = attach_prepared(env, lp);
    ASSERT_NE(master, nullptr);
    for (int k : {int(MIPSLOT_ROWCLASS), int(MIPSLOT_ROWVAL), int(MIPSLOT_COLMARK)}) fill(env, master, k, 64);
    fill(env, master, MIPSLOT_KNAPSACK_ROWS, 8);
    // The row-class summary, every entry distinct.
    auto *summary = static_cast<int32_t *>(zlvsys_calloc(env->allocator, kRowClassSummaryLength, sizeof(int32_t)));
    for (int k = 0; k < kRowClassSummaryLength; ++k) summary[k] = 1000 + k;
    mipsoln_replace_slot(env, master, MIPSLOT_ROWCLASS_SUMMARY, summary);
    // A linked-row record, set up on a side problem with one selector pair:
    // a <= 4 z, b <= 4 (1 - z), a + b >= 1.
    int st = 0;
    ZLVLPptr side = ZLVcreateprob(handle, &st, "side");
    ASSERT_NE(side, nullptr);
    const double lb[] = {0, 0, 0}, ub[] = {1, 9, 9};
    ASSERT_EQ(ZLVnewcols(handle, side, 3, nullptr, lb, ub, "BCC", nullptr), 0);
    const int sbeg[] = {0, 2, 4}, sind[] = {1, 0, 2, 0, 1, 2};
    const double sval[] = {1, -4, 1, 4, 1, 1}, srhs[] = {0, 4, 1};
    ASSERT_EQ(ZLVaddrows(handle, side, 0, 3, 6, srhs, "LLG", sbeg, sind, sval, nullptr, nullptr), 0);
    MipSearchState *ss = attach_prepared(env, side);
    ASSERT_NE(ss, nullptr);
    ASSERT_EQ(mipcscomplmir_setup(env, side, ss), 0);
    ASSERT_EQ(mipcscomplmir_count(mipcscomplmir_data(ss)), 1);
    void *rec = ss->slots[MIPSLOT_SEP2211].data;
    ss->slots[MIPSLOT_SEP2211].data = nullptr;
    mipsoln_replace_sepadata(env, master, rec);
    ZLVfreeprob(handle, &side);
    // The network slot holds a network list (an empty one), which its
    // release frees as such.
    mipsoln_replace_mcfdata(env, master, zlvsys_calloc(env->allocator, 1, sizeof(McfNetworkList)));
    // An implication table with one entry: x0 = 1 forces x2 <= 1.
    ImplicationTable *impl = nullptr;
    ASSERT_EQ(mipimpl_table_create(env, &impl, 1, 4), 0);
    mipsoln_replace_impltable(env, master, impl);
    ASSERT_EQ(mipimpl_add(env, impl, master->glb, master->gub, 0, 2, 1.0, 'I', 'U', 1, -1), 0);
    ASSERT_EQ(mipimpl_count(impl), 1);
    ASSERT_EQ(mipsoln_buildgraph(env, lp, master), 0);
    ASSERT_EQ(static_cast<AdjacencyGraph *>(master->slots[MIPSLOT_GRAPH].data)->nedges, 1);
    // Cut pools with one cut in the first, a cut list and a node store.
    ASSERT_EQ(mipcpool_newpool(env, 0, 0, &master->cutpool1), 0);
    ASSERT_EQ(mipcpool_newpool(env, 2, 0, &master->cutpool2), 0);
    ASSERT_EQ(mipcpool_newcutlist(env, 4, 20, 0, 0, nullptr, &master->cutlists[0]), 0);
    int32_t cind[] = {0, 1};
    double cval[] = {1, 1};
    int dup = 0, rej = 0;
    int32_t pos = -1;
    ASSERT_EQ(mipcpool_addpoolcut(env, master->cutpool1, 0, 3, 0, 2, 'L', 1, 1e6, cind, cval, &dup, &pos, &rej), 0);
    ASSERT_EQ(mipcpool_mergeslot(env, master->cutpool1, 0, 0, &pos, nullptr), 0);
    ASSERT_EQ(mipnode_storenew(env, &master->nodestore, 16, 1, 0, 0, 128, 1e75, ""), 0);
    master->reference_value = 42;
    master->stats.cut_total = 9;
    master->stats.nodes = 5;
    master->merge_counter = 3;
    mipzbest_set_own(master->tracker, 7);
  }
  int refs() const {
    int n = 0;
    for (const MipStateSlot &s : master->slots) n += s.refcount;
    return n;
  }
};

TEST_F(MipCloneTest, MasksShareCopyOrOmit) {
  enum Want { NONE, SHARED, COPIED, FRESH };
  struct Case {
    int32_t mask;
    Want ctype, rowclass, colmark, mcf, sep2211, impl, graph, graphrec;
    int32_t cutlevel;
  };
  const Case cases[] = {
      {48, SHARED, SHARED, SHARED, SHARED, SHARED, SHARED, SHARED, SHARED, 0},
      {33, COPIED, COPIED, COPIED, NONE, COPIED, COPIED, COPIED, COPIED, 0},
      {15, COPIED, COPIED, COPIED, NONE, NONE, FRESH, NONE, NONE, -1},
      {0, SHARED, SHARED, SHARED, SHARED, SHARED, COPIED, NONE, NONE, 0},
  };
  // A branching record and a pseudo-cost table: every clone of the same
  // columns starts from copies of both.
  int bs = 0;
  MipBranchState *br = mipbbvar_branchstate(env, master, &bs);
  ASSERT_NE(br, nullptr);
  br->restarts = 2;
  MipPseudoCosts *pc = nullptr;
  ASSERT_EQ(mipbbvar_pcost_new(env, &pc, lp), 0);
  master->pseudocosts = pc;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mask);
    int s = -1;
    MipSearchState *cl = mipsoln_clonesearchstate(env, env, lp, master, c.mask, &s);
    ASSERT_EQ(s, 0);
    ASSERT_NE(cl, nullptr);
    auto check = [&](int k, Want w) {
      const MipStateSlot &x = cl->slots[k];
      switch (w) {
        case NONE: EXPECT_EQ(x.data, nullptr) << k; break;
        case FRESH:  // a new empty implication table
          ASSERT_NE(x.data, nullptr) << k;
          EXPECT_NE(x.data, master->slots[k].data) << k;
          EXPECT_EQ(x.shared_from, nullptr) << k;
          EXPECT_EQ(mipimpl_count(static_cast<const ImplicationTable *>(x.data)), 0) << k;
          break;
        case SHARED:
          EXPECT_EQ(x.data, master->slots[k].data) << k;
          EXPECT_EQ(x.shared_from, &master->slots[k]) << k;
          EXPECT_EQ(master->slots[k].refcount, 1) << k;
          break;
        case COPIED:
          ASSERT_NE(x.data, nullptr) << k;
          EXPECT_NE(x.data, master->slots[k].data) << k;
          EXPECT_EQ(x.shared_from, nullptr) << k;
          if (k == MIPSLOT_GRAPH) {
            EXPECT_EQ(static_cast<AdjacencyGraph *>(x.data)->nedges, 1);
          } else if (k == MIPSLOT_GRAPH_ORDER) {
            const auto *a = static_cast<const MipGraphOrder *>(x.data);
            const auto *b = static_cast<const MipGraphOrder *>(master->slots[k].data);
            EXPECT_EQ(a->count, b->count);
            ASSERT_NE(a->order, nullptr);
            EXPECT_NE(a->order, b->order);
            const int32_t nodes = static_cast<const AdjacencyGraph *>(master->slots[MIPSLOT_GRAPH].data)->nnodes;
            EXPECT_EQ(std::memcmp(a->order, b->order, sizeof(int32_t) * size_t(nodes)), 0);
          } else if (k == MIPSLOT_GRAPH_LEVELS) {
            const auto *a = static_cast<const MipGraphLevels *>(x.data);
            const auto *b = static_cast<const MipGraphLevels *>(master->slots[k].data);
            EXPECT_EQ(a->max_level, b->max_level);
            EXPECT_EQ(std::memcmp(a->level, b->level, sizeof(int32_t) * 4), 0);
            EXPECT_EQ(a->starts[a->max_level + 1], b->starts[b->max_level + 1]);
          } else {
            EXPECT_EQ(std::memcmp(x.data, master->slots[k].data, 4), 0) << k;
          }
          break;
      }
    };
    check(MIPSLOT_CTYPE, c.ctype);
    check(MIPSLOT_CTYPE_EXT, c.ctype);
    check(MIPSLOT_ROWCLASS, c.rowclass);
    check(MIPSLOT_ROWVAL, c.rowclass);
    // The summary whole, under sharing and under copy.
    const auto *sum = static_cast<const int32_t *>(cl->slots[MIPSLOT_ROWCLASS_SUMMARY].data);
    ASSERT_NE(sum, nullptr);
    for (int k = 0; k < kRowClassSummaryLength; ++k) EXPECT_EQ(sum[k], 1000 + k) << k;
    check(MIPSLOT_COLMARK, c.colmark);
    check(MIPSLOT_MCF, c.mcf);
    check(MIPSLOT_KNAPSACK_ROWS, c.mcf);
    check(MIPSLOT_SEP2211, c.sep2211);
    check(MIPSLOT_IMPLICATIONS, c.impl);
    check(MIPSLOT_GRAPH, c.graph);
    for (int k : {int(MIPSLOT_GRAPH_ENDPOINTS), int(MIPSLOT_GRAPH_ORDER), int(MIPSLOT_GRAPH_LEVELS)})
      check(k, c.graphrec);
    ASSERT_NE(cl->branching, nullptr);
    EXPECT_NE(cl->branching, master->branching);
    EXPECT_EQ(static_cast<MipBranchState *>(cl->branching)->restarts, 2);
    ASSERT_NE(cl->pseudocosts, nullptr);
    EXPECT_NE(cl->pseudocosts, master->pseudocosts);
    EXPECT_EQ(cl->cuts.mircuts, c.cutlevel);
    EXPECT_EQ(cl->cuts.localimplbd_factor, 1.0);
    // Scalars: copied but for the cut total and the merge counter.
    EXPECT_EQ(cl->reference_value, 42);
    EXPECT_EQ(cl->stats.nodes, 5);
    EXPECT_EQ(cl->stats.cut_total, 0);
    EXPECT_EQ(cl->merge_counter, 0);
    // Propagation data shared or copied, with its sizes.
    EXPECT_EQ(cl->obj_constant, master->obj_constant);
    EXPECT_EQ(cl->prop_rows, master->prop_rows);
    EXPECT_EQ(cl->slots[MIPSLOT_PROP_ROWBEG].data == master->slots[MIPSLOT_PROP_ROWBEG].data, (c.mask & 1) == 0);
    // Cut pools and lists unless no-cuts; independent under copy, else
    // children reading the master's common list.
    if (c.mask & MIPCLONE_NOCUTS) {
      EXPECT_EQ(cl->cutpool1, nullptr);
      EXPECT_EQ(cl->cutlists[0], nullptr);
    } else {
      ASSERT_NE(cl->cutpool1, nullptr);
      ASSERT_NE(cl->cutpool2, nullptr);
      ASSERT_NE(cl->cutlists[0], nullptr);
      EXPECT_EQ(cl->cutpool1->parent == master->cutpool1, (c.mask & 1) == 0);
      EXPECT_EQ(mipcpool_livecount(cl->cutpool1), 1);
    }
    // An empty node store; only a worker's links to the master's.
    ASSERT_NE(cl->nodestore, nullptr);
    EXPECT_EQ(cl->nodestore->parent == master->nodestore, (c.mask & 1) == 0);
    // Private global bounds; the tracker shares the master's bound as its
    // cap, or holds it as its own under the copy bit.
    ASSERT_NE(cl->glb, nullptr);
    EXPECT_NE(cl->glb, master->glb);
    EXPECT_EQ(std::memcmp(cl->gub, master->gub, 5 * sizeof(double)), 0);
    EXPECT_EQ(cl->tracker->own, (c.mask & 1) ? 7 : -1e75);
    EXPECT_EQ(cl->tracker->cap, (c.mask & 1) ? 1e75 : 7);
    // The node log: a handle on the master's log, or a log of its own.
    ASSERT_NE(cl->nodelog, nullptr);
    EXPECT_EQ(cl->nodelog->log == master->nodelog->log, (c.mask & 1) == 0);
    EXPECT_EQ(cl->nodelog->index, (c.mask & 1) ? 0 : 1);
    mipsoln_freesearchstate(env, &cl);
    EXPECT_EQ(refs(), 0);
    EXPECT_EQ(master->nodelog->log->handles, 1);
  }
}

TEST_F(MipCloneTest, EightThreadsCloneOneMaster) {
  // Each worker runs under its own child environment, as in a search.
  EnvChildren *children = nullptr;
  ASSERT_EQ(env_open_children(env, 8, &children), 0);
  std::atomic<int> failures{0};
  std::vector<std::thread> team;
  for (int t = 0; t < 8; ++t)
    team.emplace_back([&, t] {
      ZLVENV *child = children->child[t];
      for (int r = 0; r < 20; ++r) {
        int s = 0;
        MipSearchState *cl =
            mipsoln_clonesearchstate(child, child, lp, master, (t % 2) ? 48 : 33, &s);
        if (cl == nullptr || s != 0) ++failures;
        mipsoln_freesearchstate(child, &cl);
      }
    });
  for (auto &th : team) th.join();
  env_free_children(env, &children);
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(refs(), 0);
}

TEST_F(MipCloneTest, CarryOver) {
  MipSearchState *next = nullptr;
  int s = 0;
  next = mipsoln_clonesearchstate(nullptr, env, lp, master, 1, &s);
  ASSERT_NE(next, nullptr);
  next->stats.nodes = 0;
  next->info.pass_index = 0;
  master->info.pass_index = 2;
  master->info.global_lower_bound = 3;
  mipzbest_set_own(next->tracker, 9);
  // The node log's counters and best values go along, into a log of the
  // next state's own.
  if (next->nodelog != nullptr && master->nodelog != nullptr && next->nodelog->log == master->nodelog->log) {
    mipnodelog_release(env, &next->nodelog);
    ASSERT_EQ(mipnodelog_create(env, lp, next, &next->nodelog, nullptr), 0);
  }
  ASSERT_NE(master->nodelog, nullptr);
  MipNodeLogData *from = master->nodelog->log;
  from->nodes_logged = 40;
  from->files_written = 2;
  from->has_incumbent = 1;
  from->best_integer = 7.5;
  from->best_bound = 6.5;
  ASSERT_EQ(mipsoln_copystats(env, next, master, 0), 0);
  const MipNodeLogData *to = next->nodelog->log;
  EXPECT_EQ(to->nodes_logged, 40);
  EXPECT_EQ(to->files_written, 2);
  EXPECT_EQ(to->has_incumbent, 1);
  EXPECT_EQ(to->best_integer, 7.5);
  EXPECT_EQ(to->best_bound, 6.5);
  EXPECT_EQ(next->stats.nodes, 5);
  EXPECT_EQ(next->info.pass_index, 2);
  EXPECT_EQ(next->info.global_lower_bound, 3);
  EXPECT_EQ(next->tracker->own, 9);  // the larger best bound
  // Carrying into the problem's own state adds the finished pass.
  next->info.prev_nodes = 10;
  ASSERT_EQ(mipsoln_carrysearch(env, lp, nullptr, next), 0);
  EXPECT_EQ(master->info.prev_nodes, 15);
  EXPECT_EQ(master->tracker->own, 9);
  EXPECT_EQ(mipsoln_carrysearch(env, lp, lp, nullptr), 0);
  mipsoln_freesearchstate(env, &next);
  // A target whose state is of another search kind gets a fresh state,
  // which then takes the history; a target without MIP data is refused.
  int st = 0;
  ZLVLPptr other = ZLVcreateprob(handle, &st, "other");
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(ZLVnewcols(handle, other, 4, nullptr, nullptr, nullptr, "BBIC", nullptr), 0);
  EXPECT_EQ(mipsoln_carrysearch(env, lp, other, master), 1004);
  ASSERT_EQ(mip_resetmipdata(env, other), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, other, 0, 0, nullptr), 0);
  other->mipdata->search->kind = 1;
  other->mipdata->search->info.prev_nodes = 1000;
  ASSERT_EQ(mipsoln_carrysearch(env, lp, other, master), 0);
  const MipSearchState *fresh = other->mipdata->search;
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->kind, 0);
  EXPECT_EQ(fresh->info.prev_nodes, master->info.prev_nodes + master->stats.nodes);
  ZLVfreeprob(handle, &other);
}

// The symmetry slot of a MIP data block: releasing a borrowed record only
// hands back the reference; the owner's release frees it.
TEST_F(MipCloneTest, SymmetrySlotReleaseKeepsTheOwnersRecord) {
  MipData *owner = nullptr, *borrower = nullptr;
  ASSERT_EQ(mip_newmipdata(env, &owner, 1), 0);
  ASSERT_EQ(mip_newmipdata(env, &borrower, 1), 0);
  auto *rec = static_cast<SymmetryRecord *>(zlvsys_calloc(env->allocator, 1, sizeof(SymmetryRecord)));
  ASSERT_NE(rec, nullptr);
  mipdata_replace_symmetry(env, owner, rec);
  // Borrowed as the worker set-up does.
  ASSERT_EQ(mipdata_share_symmetry(env, borrower, owner), 0);
  EXPECT_EQ(owner->symmetry.refcount, 1);
  EXPECT_EQ(borrower->symmetry.data, rec);
  EXPECT_EQ(borrower->symmetry.shared_from, &owner->symmetry);
  EXPECT_EQ(borrower->symmetry.refcount, 0);
  EXPECT_EQ(mipdata_release_symmetry(env, borrower), 0);
  EXPECT_EQ(borrower->symmetry.data, nullptr);
  EXPECT_EQ(borrower->symmetry.shared_from, nullptr);
  EXPECT_EQ(owner->symmetry.refcount, 0);
  EXPECT_EQ(owner->symmetry.data, rec);
  EXPECT_EQ(mipdata_release_symmetry(env, nullptr), 0);
  EXPECT_EQ(mipdata_release_symmetry(env, owner), 0);
  EXPECT_EQ(owner->symmetry.data, nullptr);
  mipclone_freeworker(env, &owner, 0);
  mipclone_freeworker(env, &borrower, 0);
}

// A worker block that borrowed the record hands the reference back when it
// is freed; a parent without a record lends nothing.
TEST_F(MipCloneTest, FreedWorkerBlockReturnsItsSymmetryReference) {
  MipData *owner = nullptr, *worker = nullptr, *bare = nullptr;
  ASSERT_EQ(mip_newmipdata(env, &owner, 1), 0);
  ASSERT_EQ(mip_newmipdata(env, &worker, 1), 0);
  ASSERT_EQ(mip_newmipdata(env, &bare, 1), 0);
  ASSERT_EQ(mipdata_share_symmetry(env, worker, bare), 0);
  EXPECT_EQ(worker->symmetry.data, nullptr);
  EXPECT_EQ(worker->symmetry.shared_from, nullptr);
  EXPECT_EQ(bare->symmetry.refcount, 0);
  auto *rec = static_cast<SymmetryRecord *>(zlvsys_calloc(env->allocator, 1, sizeof(SymmetryRecord)));
  ASSERT_NE(rec, nullptr);
  mipdata_replace_symmetry(env, owner, rec);
  ASSERT_EQ(mipdata_share_symmetry(env, worker, owner), 0);
  EXPECT_EQ(owner->symmetry.refcount, 1);
  mipclone_freeworker(env, &worker, 0);
  EXPECT_EQ(worker, nullptr);
  EXPECT_EQ(owner->symmetry.refcount, 0);
  EXPECT_EQ(owner->symmetry.data, rec);
  mipclone_freeworker(env, &bare, 0);
  mipclone_freeworker(env, &owner, 0);
}

// Allocation failures in preparation and clone: 1001, nothing leaked and,
// for the clone, the master's reference counts as before.
TEST(MipCloneMemory, FailuresLeakNothing) {
  zelvo_test::FailAllocator fa;
  int st = -1;
  ZLVENVptr e = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ASSERT_EQ(st, 0);
  ZLVENV *inner = api_inner_env(e);
  ZLVLPptr p = ZLVcreateprob(e, &st, "m");
  double obj[3] = {1, 2, 3};
  ASSERT_EQ(ZLVnewcols(e, p, 3, obj, nullptr, nullptr, "BIC", nullptr), 0);
  ASSERT_EQ(ZLVnewrows(e, p, 2, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(mip_resetmipdata(inner, p), 0);
  ASSERT_EQ(mipsoln_setupsearch(inner, p, 0, 0, nullptr), 0);
  MipSearchState *m = p->mipdata->search;
  // Every failure that is not only skipped gives 1001 with the state released.
  int failures = 0;
  for (int k = 1;; ++k) {
    mipsoln_release_all(inner, m);
    const int64_t live = fa.live(), failed = fa.failures();
    fa.set_fail_at(fa.requests() + k);
    const int s = mipsoln_preparesearch(inner, p, m);
    fa.set_fail_at(0);
    if (fa.failures() == failed) {
      ASSERT_EQ(s, 0);
      break;
    }
    if (s == 0) continue;
    ++failures;
    ASSERT_EQ(s, 1001);
    EXPECT_EQ(m->glb, nullptr);
    EXPECT_LE(fa.live(), live);
  }
  EXPECT_GE(failures, 3);
  fill(inner, m, MIPSLOT_ROWCLASS, 8);
  for (int32_t mask : {48, 33, 15}) {
    failures = 0;
    for (int k = 1;; ++k) {
      const int64_t live = fa.live();
      fa.set_fail_at(fa.requests() + k);
      int s = 0;
      MipSearchState *c = mipsoln_clonesearchstate(inner, inner, p, m, mask, &s);
      fa.set_fail_at(0);
      if (c != nullptr) {
        mipsoln_freesearchstate(inner, &c);
        break;
      }
      ++failures;
      ASSERT_EQ(s, 1001);
      EXPECT_EQ(fa.live(), live);
      EXPECT_EQ(m->slots[MIPSLOT_ROWCLASS].refcount, 0);
    }
    EXPECT_GE(failures, 2) << mask;
  }
  ASSERT_EQ(ZLVfreeprob(e, &p), 0);
  ASSERT_EQ(ZLVcloseZELVO(&e), 0);
  EXPECT_EQ(fa.live(), 0);
}

// Allocation failures in the graph records and in the sense change: 1001
// with nothing leaked, on a chain x0 <= x1 <= x2 whose first row's slack is
// held at 0 (the row becomes an equality) until a run gets through.
TEST(MipCloneMemory, GraphAndSenseChangeFailuresGive1001) {
  zelvo_test::FailAllocator fa;
  int st = -1;
  ZLVENVptr e = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ASSERT_EQ(st, 0);
  ZLVENV *inner = api_inner_env(e);
  ZLVLPptr p = ZLVcreateprob(e, &st, "chain");
  ASSERT_EQ(ZLVnewcols(e, p, 3, nullptr, nullptr, nullptr, "BBB", nullptr), 0);
  const int beg[] = {0, 2}, ind[] = {0, 1, 1, 2};
  const double val[] = {1, -1, 1, -1}, rhs[] = {0, 0};
  ASSERT_EQ(ZLVaddrows(e, p, 0, 2, 4, rhs, "LL", beg, ind, val, nullptr, nullptr), 0);
  ASSERT_EQ(mip_resetmipdata(inner, p), 0);
  ASSERT_EQ(mipsoln_setupsearch(inner, p, 0, 0, nullptr), 0);
  MipSearchState *m = p->mipdata->search;
  ASSERT_EQ(mipsoln_preparesearch(inner, p, m), 0);
  int failures = 0;
  for (int k = 1;; ++k) {
    const int64_t live = fa.live(), failed = fa.failures();
    fa.set_fail_at(fa.requests() + k);
    const int s = mipsoln_buildgraph(inner, p, m);
    fa.set_fail_at(0);
    if (fa.failures() == failed) {
      ASSERT_EQ(s, 0);
      break;
    }
    ++failures;
    ASSERT_EQ(s, 1001);
    EXPECT_LE(fa.live(), live);
  }
  EXPECT_GE(failures, 6);  // the buffer, the graph and the records with their work arrays
  const auto *levels = static_cast<const MipGraphLevels *>(m->slots[MIPSLOT_GRAPH_LEVELS].data);
  ASSERT_NE(levels, nullptr);
  ASSERT_NE(levels->level, nullptr);
  EXPECT_EQ(std::vector<int32_t>(levels->level, levels->level + 3), (std::vector<int32_t>{0, 1, 2}));
  failures = 0;
  for (int k = 1;; ++k) {
    m->gub[3] = 0;
    const int64_t live = fa.live(), failed = fa.failures();
    fa.set_fail_at(fa.requests() + k);
    const int s = mipsoln_reportsense(inner, p, m);
    fa.set_fail_at(0);
    if (fa.failures() == failed) {
      ASSERT_EQ(s, 0);
      break;
    }
    ++failures;
    ASSERT_EQ(s, 1001);
    EXPECT_LE(fa.live(), live);
  }
  EXPECT_GE(failures, 2);  // the redundancy marks and the new equalities
  char sense[2];
  ASSERT_EQ(ZLVgetsense(e, p, sense, 0, 1), 0);
  EXPECT_EQ(std::string(sense, 2), "EL");
  ASSERT_EQ(ZLVfreeprob(e, &p), 0);
  ASSERT_EQ(ZLVcloseZELVO(&e), 0);
  EXPECT_EQ(fa.live(), 0);
}

// Every MIPLIB 3 model: attach (reuse keeps the state), preparation with
// rounded integer bounds and the integer counts of the queries, clones
// under every mask, snapshot-free cycle and free with nothing left.
TEST(MipCloneMiplib, EveryModel) {
  const char *models[] = {"bell3a", "bell5",  "blend2",  "dcmulti",  "egout",   "enigma", "fixnet6",
                          "flugpl", "gesa2",  "gt2",     "khb05250", "l152lav", "lseu",   "misc03",
                          "mod008", "mod010", "p0033",   "p0201",    "p0282",   "p0548",  "qnet1",
                          "rgn",    "stein27", "vpm1",   "vpm2"};
  zelvo_test::FailAllocator fa;
  int st = -1;
  ZLVENVptr e = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ASSERT_EQ(st, 0);
  ZLVENV *inner = api_inner_env(e);
  for (const char *name : models) {
    SCOPED_TRACE(name);
    ZLVLPptr p = ZLVcreateprob(e, &st, name);
    const int64_t live = fa.live();
    const std::string src = zelvo_test::data_path(std::string("miplib3/") + name + ".mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(e, p, src.c_str(), nullptr), 0);
    MipSearchState *m = attach_prepared(inner, p);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(mipsoln_setupsearch(inner, p, 0, 1, nullptr), 0);
    EXPECT_EQ(p->mipdata->search, m);
    mipsoln_countintvars(inner, p, m);
    EXPECT_EQ(m->nbin, ZLVgetnumbin(e, p));
    EXPECT_EQ(m->nint, ZLVgetnumint(e, p));
    const int n = ZLVgetnumcols(e, p);
    std::vector<double> lb(static_cast<size_t>(n)), ub(static_cast<size_t>(n));
    ZLVgetlb(e, p, lb.data(), 0, n - 1);
    ZLVgetub(e, p, ub.data(), 0, n - 1);
    const char *t = static_cast<const char *>(m->slots[MIPSLOT_CTYPE].data);
    int bad = 0;
    // Integer bounds are integral and never looser than the model's.
    for (int j = 0; j < n; ++j) {
      if (t[j] == 'C') continue;
      const double l = m->glb[j], u = m->gub[j];
      if (lb[size_t(j)] > -1e20) bad += l != std::ceil(l) || l < lb[size_t(j)] - 1e-5;
      if (ub[size_t(j)] < 1e20) bad += u != std::floor(u) || u > ub[size_t(j)] + 1e-5;
    }
    EXPECT_EQ(bad, 0);
    // Cut budgets by the formula at the default settings (factor < 0,
    // hidden 2135 below 2: four rows per propagation row).
    double f = 0;
    ASSERT_EQ(ZLVgetdblparam(e, ZLV_PARAM_CUTSFACTOR, &f), 0);
    const int64_t R = m->prop_rows;
    EXPECT_EQ(R, ZLVgetnumrows(e, p));
    if (f < 0) {
      EXPECT_EQ(m->budgets.row_limit, 4 * R);
      EXPECT_EQ(m->budgets.row_capacity, std::max<int64_t>(n, 4 * R));
    }
    EXPECT_EQ(m->budgets.nz_cap, 8 * m->prop_nz + 1000000);
    // The graph group goes with mask 33 (copied) and 48 (shared) only.
    ASSERT_EQ(mipsoln_buildgraph(inner, p, m), 0);
    const auto *g = static_cast<const AdjacencyGraph *>(m->slots[MIPSLOT_GRAPH].data);
    ASSERT_NE(g, nullptr);
    for (int32_t mask : {48, 33, 15, 0}) {
      MipSearchState *c = mipsoln_clonesearchstate(inner, inner, p, m, mask, &st);
      ASSERT_NE(c, nullptr) << mask;
      const void *cg = c->slots[MIPSLOT_GRAPH].data;
      if (mask & MIPCLONE_GRAPH) {
        ASSERT_NE(cg, nullptr) << mask;
        EXPECT_EQ(cg == g, mask == 48);
        EXPECT_EQ(static_cast<const AdjacencyGraph *>(cg)->nedges, g->nedges);
        for (int k = MIPSLOT_GRAPH_ENDPOINTS; k <= MIPSLOT_GRAPH_LEVELS; ++k) EXPECT_NE(c->slots[k].data, nullptr);
      } else {
        EXPECT_EQ(cg, nullptr) << mask;
      }
      // A worker's statistics folded back: snapshot, subtract, add, restore.
      MipStatsSnapshot *snap = mipsoln_snapshot_new(inner, inner, m, &st);
      ASSERT_NE(snap, nullptr);
      c->stats.nodes += 11;
      c->stats.lp_iterations += 40;
      mipsoln_snapshot_subtract(inner, snap, c, nullptr);
      EXPECT_EQ(c->stats.nodes, 11);
      mipsoln_snapshot_add(snap, c);
      const int64_t before = m->stats.nodes;
      mipsoln_snapshot_restore(snap, m);
      EXPECT_EQ(m->stats.nodes, before + 11);
      mipsoln_snapshot_free(inner, &snap);
      mipsoln_freesearchstate(inner, &c);
    }
    for (const MipStateSlot &s : m->slots) EXPECT_EQ(s.refcount, 0);
    // Without the reuse flag attach gives a new state.
    EXPECT_GT(m->stats.nodes, 0);
    ASSERT_EQ(mipsoln_setupsearch(inner, p, 0, 0, nullptr), 0);
    ASSERT_NE(p->mipdata->search, nullptr);
    EXPECT_EQ(p->mipdata->search->stats.nodes, 0);
    ASSERT_EQ(ZLVfreeprob(e, &p), 0);
    EXPECT_LE(fa.live(), live);
  }
  ASSERT_EQ(ZLVcloseZELVO(&e), 0);
  EXPECT_EQ(fa.live(), 0);
}

}  // namespace
