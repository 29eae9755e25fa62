#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "miptest.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/runtime/detmt.h"

namespace {

class CutPoolTest : public MipTest {
 protected:
  void TearDown() override {
    for (CutPool *&p : pools) mipcpool_freepool(env, &p);
    MipTest::TearDown();
  }
  CutPool *make(int32_t mode = kCutDupParallel) {
    CutPool *p = nullptr;
    EXPECT_EQ(mipcpool_newpool(env, 0, mode, &p), 0);
    pools.push_back(p);
    return p;
  }
  // Row x_col <= rhs of the given type into slot 0.
  void add(CutPool *p, int32_t col, double rhs, int type = 5) {
    int32_t ind[] = {col};
    double val[] = {1.0};
    ASSERT_EQ(mipcpool_addpoolcut(env, p, 0, type, 0, 1, 'L', rhs, 1e75, ind, val, nullptr, nullptr,
                                  nullptr),
              0);
  }
  std::string rowname(int i) {
    char buf[64];
    char *names[1];
    int surplus = 0;
    EXPECT_EQ(ZLVgetrowname(handle, lp, names, buf, sizeof buf, &surplus, i, i), 0) << errors;
    return names[0];
  }
  std::vector<CutPool *> pools;
};

TEST_F(CutPoolTest, MergeActivatesAndCounts) {
  CutPool *p = make();
  add(p, 0, 1, 5);
  add(p, 1, 1, 9);
  ASSERT_EQ(mipcpool_mergeslot(env, p, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(mipcpool_activelen(mipcpool_activelist(p)), 2);
  EXPECT_EQ(mipcpool_typecounts(p)[5], 1);
  EXPECT_EQ(mipcpool_typecounts(p)[9], 1);
  EXPECT_EQ(mipcpool_cutcount(mipcpool_cutlist(p, 0)), 0);
  // A duplicate whose position is active changes nothing but the hits.
  add(p, 0, 1, 5);
  ASSERT_EQ(mipcpool_mergeslot(env, p, 0, 1, nullptr, nullptr), 0);
  EXPECT_EQ(mipcpool_activelen(mipcpool_activelist(p)), 2);
  EXPECT_EQ(mipcpool_typecounts(p)[5], 1);
  EXPECT_EQ(mipcpool_flaggedcount(p), 0);
  EXPECT_EQ(mipcpool_dupcount(mipcpool_commonlist(p)), 1u);
  // A duplicate of an inactive row is activated under the stored type.
  const int32_t first[] = {0};
  ASSERT_EQ(mipcpool_activedeletesorted(p, 1, first), 0);
  add(p, 0, 1, 12);
  ASSERT_EQ(mipcpool_mergeslot(env, p, 0, 1, nullptr, nullptr), 0);
  EXPECT_EQ(mipcpool_activelen(mipcpool_activelist(p)), 2);
  EXPECT_EQ(mipcpool_typecounts(p)[5], 2);
  EXPECT_EQ(mipcpool_typecounts(p)[12], 0);
  EXPECT_EQ(mipcpool_flaggedcount(p), 1);

  int type = -1;
  int32_t nnz = 0, level = 0;
  double dyn = 0;
  EXPECT_TRUE(mipcpool_activecutinfo(env, p, 1, &type, &nnz, &level, &dyn));
  EXPECT_EQ(type, 5);
  EXPECT_EQ(nnz, 1);
  EXPECT_FALSE(mipcpool_activecutinfo(env, p, 2, &type, &nnz, &level, &dyn));
  EXPECT_EQ(type, 30);
  EXPECT_EQ(nnz, -1);
  EXPECT_EQ(mipcpool_activecutlevel(env, p, 9), 0);
}

TEST_F(CutPoolTest, PendingRowsFollowTheActivePosition) {
  CutPool *p = make();
  for (int i = 0; i < 8; ++i) add(p, i, 1);
  ASSERT_EQ(mipcpool_mergeslot(env, p, 0, 0, nullptr, nullptr), 0);
  int32_t pos = 5;
  ASSERT_EQ(mipcpool_mergeslot(env, p, 0, 0, &pos, nullptr), 0);
  EXPECT_EQ(pos, 8);
  EXPECT_EQ(mipcpool_cutcount(p->pending[0]), 3);
  EXPECT_EQ(mipcpool_activelen(p->slotidx[0]), 3);
  ASSERT_EQ(mipcpool_mergeslot(env, p, 0, 0, &pos, nullptr), 0);
  EXPECT_EQ(mipcpool_cutcount(p->pending[0]), 3);
  // Clearing the common list resets the caller's position.
  mipcpool_clearcommon(env, p, &pos);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(mipcpool_livecount(p), 0);
  EXPECT_EQ(mipcpool_activelen(mipcpool_activelist(p)), 0);
}

// Children of a deterministic team stage their rows; the common list sees
// them only when the team merges the children, in the order it chooses.
TEST_F(CutPoolTest, DeferredChildrenMergeInTeamOrder) {
  CutPool *p = make();
  add(p, 0, 1);
  add(p, 1, 1);
  ASSERT_EQ(mipcpool_mergeslot(env, p, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(mipcpool_setdeferred(env, p, 0), 1003);  // a stand-alone pool has nothing to defer to
  CutPool *a = nullptr, *b = nullptr;
  ASSERT_EQ(mipcpool_clonepool(env, p, 0, 1, 0, &a), 0);
  pools.push_back(a);
  ASSERT_EQ(mipcpool_clonepool(env, p, 0, 1, 0, &b), 0);
  pools.push_back(b);
  ASSERT_EQ(mipcpool_setdeferred(env, a, 2), 0);
  ASSERT_EQ(mipcpool_setdeferred(env, b, 2), 0);
  auto total = [](const CutPool *c) {
    int32_t sum = 0;
    for (int k = 0; k < kMipCutTypes; ++k) sum += mipcpool_typecounts(c)[k];
    return sum;
  };
  const int32_t cloned = total(a) + total(b);
  CutList *common = mipcpool_commonlist(p);
  auto rhs_at = [&](int32_t e) { return common->rows[mipcpool_activelist(p)->positions[e]]->indices[0]; };

  // a: a new row, a row its LP holds already, the new row again.
  int32_t pos_a = 2, pos_b = 2;
  add(a, 2, 1);
  add(a, 0, 1);
  ASSERT_EQ(mipcpool_mergeslot(env, a, 0, 1, &pos_a, nullptr), 0);
  add(a, 2, 1);
  ASSERT_EQ(mipcpool_mergeslot(env, a, 0, 1, &pos_a, nullptr), 0);
  EXPECT_EQ(mipcpool_cutcount(a->pending[0]), 1);
  EXPECT_EQ(mipcpool_flaggedcount(a), 1);
  // b: another new row and a's row.
  add(b, 3, 1);
  add(b, 2, 1);
  ASSERT_EQ(mipcpool_mergeslot(env, b, 0, 1, &pos_b, nullptr), 0);
  EXPECT_EQ(mipcpool_cutcount(b->pending[0]), 2);
  // Nothing reached the common list, nor did the read positions move.
  EXPECT_EQ(mipcpool_cutcount(common), 2);
  EXPECT_EQ(mipcpool_activelen(mipcpool_activelist(p)), 2);
  EXPECT_EQ(pos_a, 2);
  EXPECT_EQ(pos_b, 2);

  // The team merges b first: its rows take the next positions in its order.
  ASSERT_EQ(mipcpool_mergepools(env, p, b, 1, 0, 2100000000, 1, &pos_b), 0);
  EXPECT_EQ(pos_b, 4);
  EXPECT_EQ(mipcpool_cutcount(b->pending[0]), 2);  // its LP gets no row twice
  ASSERT_EQ(mipcpool_mergepools(env, p, a, 1, 0, 2100000000, 1, &pos_a), 0);
  EXPECT_EQ(pos_a, 4);
  ASSERT_EQ(mipcpool_activelen(mipcpool_activelist(p)), 4);
  EXPECT_EQ(rhs_at(2), 3);
  EXPECT_EQ(rhs_at(3), 2);
  // Row 2, staged by both, counts once: the children's type counts add up
  // to the rows they made active.
  EXPECT_EQ(total(a) + total(b) - cloned, 2);
  // a's LP receives b's row only; its own is there already.
  ASSERT_EQ(mipcpool_cutcount(a->pending[0]), 2);
  EXPECT_EQ(a->pending[0]->rows[1]->indices[0], 3);
  EXPECT_EQ(a->slotidx[0]->positions[1], 2);
  // A second merge with nothing staged changes nothing.
  ASSERT_EQ(mipcpool_mergepools(env, p, a, 1, 0, 2100000000, 1, &pos_a), 0);
  EXPECT_EQ(mipcpool_cutcount(a->pending[0]), 2);
  EXPECT_EQ(mipcpool_cutcount(common), 4);
}

// A deferred child answers for its LP's rows from the shared active list
// only up to its last synchronisation; past it, from its own staged rows,
// whatever another worker merged meanwhile.
TEST_F(CutPoolTest, DeferredChildReadsItsOwnRowsPastTheSynchronisation) {
  CutPool *p = make();
  add(p, 0, 1);
  add(p, 1, 1);
  ASSERT_EQ(mipcpool_mergeslot(env, p, 0, 0, nullptr, nullptr), 0);
  CutPool *a = nullptr, *b = nullptr;
  ASSERT_EQ(mipcpool_clonepool(env, p, 0, 1, 0, &a), 0);
  pools.push_back(a);
  ASSERT_EQ(mipcpool_clonepool(env, p, 0, 1, 0, &b), 0);
  pools.push_back(b);
  ASSERT_EQ(mipcpool_setdeferred(env, a, 2), 0);
  ASSERT_EQ(mipcpool_setdeferred(env, b, 2), 0);
  int32_t pos_a = 2, pos_b = 2;
  int32_t ind[] = {2};
  double val[] = {1.0};
  ASSERT_EQ(mipcpool_addpoolcut(env, a, 0, 5, 2, 1, 'L', 1, 1e75, ind, val, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(mipcpool_mergeslot(env, a, 0, 1, &pos_a, nullptr), 0);
  ind[0] = 3;
  ASSERT_EQ(mipcpool_addpoolcut(env, b, 0, 9, 1, 1, 'L', 1, 1e75, ind, val, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(mipcpool_mergeslot(env, b, 0, 1, &pos_b, nullptr), 0);

  auto answers = [&](CutPool *c, int32_t entry, int want_type, int32_t want_level) {
    SCOPED_TRACE(entry);
    int type = -1;
    int32_t nnz = 0, level = -1;
    double dyn = 0;
    EXPECT_EQ(mipcpool_activecutinfo(env, c, entry, &type, &nnz, &level, &dyn), want_type >= 0);
    if (want_type >= 0) {
      EXPECT_EQ(type, want_type);
      EXPECT_EQ(level, want_level);
    }
  };
  answers(a, 1, 5, 0);   // the shared prefix
  answers(a, 2, 5, 2);   // its own staged row
  answers(a, 3, -1, 0);  // nothing past it
  // b merges first; a, not synchronised yet, still answers with its row.
  ASSERT_EQ(mipcpool_mergepools(env, p, b, 1, 0, 2100000000, 1, &pos_b), 0);
  ASSERT_EQ(mipcpool_activelen(mipcpool_activelist(p)), 3);
  answers(a, 2, 5, 2);
  EXPECT_EQ(mipcpool_activecutlevel(env, a, 2), 2);
  // After its own merge the shared list holds both, in team order.
  ASSERT_EQ(mipcpool_mergepools(env, p, a, 1, 0, 2100000000, 1, &pos_a), 0);
  answers(a, 2, 9, 1);
  answers(a, 3, 5, 2);
  answers(p, 2, 9, 1);  // the master reads the shared list as ever
}

// The rows of branchings and node-local cuts that workers of a
// deterministic team stage get staged positions; installed in the team's
// order they take the same common positions, and the workers' lists the
// same positions after the remap, whatever order (or interleaving) the
// workers staged in.
TEST_F(CutPoolTest, StagedPositionsInstallInTeamOrderWhateverTheStagingOrder) {
  struct Outcome {
    std::vector<int32_t> common;  // column of each common row
    std::vector<int32_t> active;
    std::vector<int32_t> list_a, list_b;
    bool operator==(const Outcome &) const = default;
  };
  // order 0: a stages first, 1: b first, 2: both at once on two threads.
  auto run = [&](int order) {
    SCOPED_TRACE(order);
    Outcome out;
    CutPool *p = make();
    add(p, 0, 1);
    add(p, 1, 1);
    EXPECT_EQ(mipcpool_mergeslot(env, p, 0, 0, nullptr, nullptr), 0);
    CutPool *a = nullptr, *b = nullptr;
    EXPECT_EQ(mipcpool_clonepool(env, p, 0, 0, 0, &a), 0);
    pools.push_back(a);
    EXPECT_EQ(mipcpool_clonepool(env, p, 0, 0, 0, &b), 0);
    pools.push_back(b);
    EXPECT_EQ(mipcpool_setdeferredpositions(env, a), 0);
    EXPECT_EQ(mipcpool_setdeferredpositions(env, b), 0);
    CutIndexList *la = nullptr, *lb = nullptr;
    EXPECT_EQ(mipcpool_indexlist_new(env, 4, a, &la), 0);
    EXPECT_EQ(mipcpool_indexlist_new(env, 4, b, &lb), 0);
    // a: a new row, a row active at the last synchronisation, another new
    // row, then the first again; b: a row of its own and a's first.
    auto stage_a = [&] {
      for (int32_t col : {2, 0, 3}) add(a, col, 1);
      EXPECT_EQ(mipcpool_mergeslot(env, a, 0, 1, nullptr, la), 0);
      add(a, 2, 1);
      EXPECT_EQ(mipcpool_mergeslot(env, a, 0, 1, nullptr, la), 0);
    };
    auto stage_b = [&] {
      for (int32_t col : {4, 2}) add(b, col, 1);
      EXPECT_EQ(mipcpool_mergeslot(env, b, 0, 1, nullptr, lb), 0);
    };
    if (order == 0) {
      stage_a();
      stage_b();
    } else if (order == 1) {
      stage_b();
      stage_a();
    } else {
      std::thread ta(stage_a), tb(stage_b);
      ta.join();
      tb.join();
    }
    CutList *common = mipcpool_commonlist(p);
    // Staged: nothing reached the common list; the lists name staged rows
    // (the active row keeps its position), which read through the pool.
    EXPECT_EQ(mipcpool_cutcount(common), 2);
    EXPECT_EQ(std::vector<int32_t>(la->positions, la->positions + la->count),
              (std::vector<int32_t>{mipcpool_stagedposition(0), 0, mipcpool_stagedposition(1),
                                    mipcpool_stagedposition(0)}));
    int type = 0;
    int32_t level = 0, nnz = 0, ind[4] = {};
    double rhs = 0, val[4] = {};
    char sense = 0;
    EXPECT_EQ(mipcpool_poolreadcut(env, a, la, 2, &type, &level, &nnz, &rhs, &sense, ind, val), 0);
    EXPECT_EQ(ind[0], 3);
    EXPECT_EQ(mipcpool_poolrow(env, b, lb, lb->positions[0])->indices[0], 4);
    // Another worker's pool does not read a's staged rows, nor does a
    // reader that does not know the pool.
    EXPECT_EQ(mipcpool_poolrow(env, p, la, la->positions[2]), nullptr);
    EXPECT_EQ(mipcpool_listreadcut(env, la, 2, &type, &level, &nnz, &rhs, &sense, ind, val), 1200);
    EXPECT_EQ(mipcpool_mergepools(env, p, a, 1, 0, 2100000000, 1, nullptr), 1003);

    // The team installs b, then a.
    CutIndexList *map = nullptr;
    EXPECT_EQ(mipcpool_indexlist_new(env, 2, b, &map), 0);
    EXPECT_EQ(mipcpool_installstaged(env, b, map), 0);
    mipcpool_remapstaged(lb, b, map);
    EXPECT_EQ(mipcpool_installstaged(env, a, map), 0);
    mipcpool_remapstaged(la, a, map);
    mipcpool_indexlist_free(env, &map);
    EXPECT_EQ(mipcpool_cutcount(a->staged), 0);
    for (int32_t q = 0; q < common->count; ++q) out.common.push_back(common->rows[q]->indices[0]);
    const CutIndexList *act = mipcpool_activelist(p);
    out.active.assign(act->positions, act->positions + act->count);
    out.list_a.assign(la->positions, la->positions + la->count);
    out.list_b.assign(lb->positions, lb->positions + lb->count);
    // Every position names its row in the common list now.
    EXPECT_EQ(mipcpool_listreadcut(env, la, 2, &type, &level, &nnz, &rhs, &sense, ind, val), 0);
    EXPECT_EQ(ind[0], 3);
    mipcpool_indexlist_free(env, &la);
    mipcpool_indexlist_free(env, &lb);
    return out;
  };
  const Outcome first = run(0);
  EXPECT_EQ(first.common, (std::vector<int32_t>{0, 1, 4, 2, 3}));
  EXPECT_EQ(first.active, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(first.list_b, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(first.list_a, (std::vector<int32_t>{3, 0, 4, 3}));  // b's row 2 serves a too
  EXPECT_EQ(run(1), first);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(run(2), first);
}

// Positions come from node records and node files: reading one outside
// the list it names fails instead of reading past it.
TEST_F(CutPoolTest, ReadingChecksPositions) {
  CutPool *p = make();
  add(p, 0, 1);
  ASSERT_EQ(mipcpool_mergeslot(env, p, 0, 0, nullptr, nullptr), 0);
  CutIndexList *l = nullptr;
  ASSERT_EQ(mipcpool_indexlist_new(env, 2, p, &l), 0);
  int type = 0;
  int32_t level = 0, nnz = 0, ind[2] = {};
  double rhs = 0, val[2] = {};
  char sense = 0;
  for (int32_t q : {0, 1, -1, 1 << 20}) {
    SCOPED_TRACE(q);
    l->count = 0;
    ASSERT_EQ(mipcpool_indexlist_append(env, l, q), 0);
    EXPECT_EQ(mipcpool_listreadcut(env, l, 0, &type, &level, &nnz, &rhs, &sense, ind, val), q == 0 ? 0 : 1200);
    EXPECT_EQ(mipcpool_poolrow(env, p, l, q) != nullptr, q == 0);
  }
  EXPECT_EQ(mipcpool_listreadcut(env, l, 1, &type, &level, &nnz, &rhs, &sense, ind, val), 1200);
  EXPECT_EQ(mipcpool_readcut(env, mipcpool_commonlist(p), 1, &type, &level, &nnz, &rhs, &sense, ind, val), 1200);
  mipcpool_indexlist_free(env, &l);
}

TEST_F(CutPoolTest, FlushNamesRowsByCommonPosition) {
  load(13);
  CutPool *p = make();
  for (int i = 0; i < 13; ++i) add(p, i, double(i + 1), i == 7 ? 9 : i == 12 ? 4 : 5);
  ASSERT_EQ(mipcpool_mergeslot(env, p, 0, 0, nullptr, nullptr), 0);
  std::vector<int32_t> drop;
  for (int i = 0; i < 13; ++i)
    if (i != 7 && i != 12) drop.push_back(i);
  ASSERT_EQ(mipcpool_activedeletesorted(p, int32_t(drop.size()), drop.data()), 0);
  int32_t pos = 0;
  ASSERT_EQ(mipcpool_mergeslot(env, p, 0, 0, &pos, nullptr), 0);
  ASSERT_EQ(mipcpool_flushslot(env, lp, p, 0), 0) << errors;
  ASSERT_EQ(ZLVgetnumrows(handle, lp), 3);  // the model's row and two cuts
  EXPECT_EQ(rowname(1), "z7");
  EXPECT_EQ(rowname(2), "r12");
  EXPECT_EQ(mipcpool_cutcount(p->pending[0]), 0);
  double rhs = 0;
  ASSERT_EQ(ZLVgetrhs(handle, lp, &rhs, 2, 2), 0);
  EXPECT_DOUBLE_EQ(rhs, 13.0);

  // New-cut rows are named after the LP's row numbers.
  for (int i = 0; i < 5; ++i) add(p, i, 1.0, 16);
  ASSERT_EQ(mipcpool_addcutrows(env, lp, p, 0, 3), 0);
  ASSERT_EQ(ZLVgetnumrows(handle, lp), 5);
  EXPECT_EQ(rowname(3), "t3");
  EXPECT_EQ(rowname(4), "t4");

  // A deferred child names the rows it staged by the common positions they
  // will most likely take: after the 13 rows of the common list.
  CutPool *a = nullptr;
  ASSERT_EQ(mipcpool_clonepool(env, p, 0, 1, 0, &a), 0);
  pools.push_back(a);
  int32_t apos = mipcpool_activelen(mipcpool_activelist(p));
  ASSERT_EQ(mipcpool_setdeferred(env, a, apos), 0);
  add(a, 3, 20.0);
  add(a, 4, 21.0);
  ASSERT_EQ(mipcpool_mergeslot(env, a, 0, 1, &apos, nullptr), 0);
  ASSERT_EQ(mipcpool_flushslot(env, lp, a, 0), 0) << errors;
  ASSERT_EQ(ZLVgetnumrows(handle, lp), 7);
  EXPECT_EQ(rowname(5), "m13");
  EXPECT_EQ(rowname(6), "m14");
}

TEST_F(CutPoolTest, FlushWithoutNamesAddsUnnamedRows) {
  double obj[] = {1, 1};
  double lb[] = {0, 0}, ub[] = {1, 1};
  ASSERT_EQ(ZLVnewcols(handle, lp, 2, obj, lb, ub, nullptr, nullptr), 0);
  CutPool *p = make();
  add(p, 1, 0.5, 9);
  int32_t pos = 0;
  ASSERT_EQ(mipcpool_mergeslot(env, p, 0, 0, &pos, nullptr), 0);
  ASSERT_EQ(mipcpool_flushslot(env, lp, p, 0), 0) << errors;
  EXPECT_EQ(ZLVgetnumrows(handle, lp), 1);
}

TEST_F(CutPoolTest, IndexLists) {
  CutIndexList *l = nullptr;
  ASSERT_EQ(mipcpool_indexlist_new(env, 0, nullptr, &l), 0);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(mipcpool_indexlist_append(env, l, 10 * i), 0);
  const int32_t bad[] = {1, 5};
  EXPECT_EQ(mipcpool_listdeletesorted(l, 2, bad), 1200);
  EXPECT_EQ(mipcpool_activelen(l), 5);
  const int32_t del[] = {1, 3};
  ASSERT_EQ(mipcpool_listdeletesorted(l, 2, del), 0);
  ASSERT_EQ(mipcpool_activelen(l), 3);
  int32_t v = -1;
  for (int e = 0; e < 3; ++e) {
    ASSERT_EQ(mipcpool_listget(l, e, &v), 0);
    EXPECT_EQ(v, 20 * e);
  }
  EXPECT_EQ(mipcpool_listget(l, 3, &v), 1200);
  EXPECT_EQ(v, 40);
  EXPECT_TRUE(mipcpool_indexlist_contains(l, 40));
  EXPECT_FALSE(mipcpool_indexlist_contains(l, 10));
  // Round trip through the node-file form.
  std::vector<uint8_t> buf(size_t(mipcpool_indexlist_bytes(l)));
  uint8_t *end = mipcpool_indexlist_write(l, buf.data());
  const uint8_t *cur = buf.data();
  int st = -1;
  CutIndexList *r = mipcpool_indexlist_read(env, &cur, end - buf.data(), &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(cur, end);
  ASSERT_EQ(mipcpool_activelen(r), 3);
  EXPECT_EQ(r->positions[2], 40);
  // Removal of sorted entries compacts the list and charges its moves; an
  // unsorted or outside entry removes nothing.
  DetClock clock{};
  for (const std::vector<int32_t> &wrong : {std::vector<int32_t>{1, 0}, std::vector<int32_t>{0, 3},
                                            std::vector<int32_t>{1, 1}}) {
    EXPECT_EQ(mipcpool_indexlist_remove(r, 2, wrong.data(), &clock), 1200);
    EXPECT_EQ(mipcpool_activelen(r), 3);
  }
  EXPECT_EQ(detclock_read(&clock), 0u);
  const int32_t ends[] = {0, 2};
  ASSERT_EQ(mipcpool_indexlist_remove(r, 2, ends, &clock), 0);
  ASSERT_EQ(mipcpool_activelen(r), 1);
  EXPECT_EQ(r->positions[0], 20);
  EXPECT_GT(detclock_read(&clock), 0u);
  EXPECT_EQ(mipcpool_indexlist_remove(r, 0, nullptr, &clock), 0);
  mipcpool_indexlist_free(env, &r);
  cur = buf.data();
  EXPECT_EQ(mipcpool_indexlist_read(env, &cur, 8, &st), nullptr);
  EXPECT_EQ(st, 1003);
  mipcpool_indexlist_free(env, &l);
  EXPECT_EQ(l, nullptr);
}

TEST_F(CutPoolTest, ClonesAndChildren) {
  CutPool *p = make();
  for (int i = 0; i < 4; ++i) add(p, i, 1, i);
  ASSERT_EQ(mipcpool_mergeslot(env, p, 0, 0, nullptr, nullptr), 0);
  CutPool *ind = nullptr;
  ASSERT_EQ(mipcpool_clonepool(env, p, 1, 0, 0, &ind), 0);
  pools.push_back(ind);
  ASSERT_EQ(mipcpool_activelen(mipcpool_activelist(ind)), 4);
  for (int e = 0; e < 4; ++e)
    EXPECT_EQ(mipcpool_activelist(ind)->positions[e], mipcpool_activelist(p)->positions[e]);
  EXPECT_EQ(std::vector<int32_t>(mipcpool_typecounts(ind), mipcpool_typecounts(ind) + 30),
            std::vector<int32_t>(mipcpool_typecounts(p), mipcpool_typecounts(p) + 30));

  // A separate child with a snapshot merges into the parent and follows it.
  CutPool *child = nullptr;
  ASSERT_EQ(mipcpool_clonepool(env, p, 0, 0, 1, &child), 0);
  pools.push_back(child);
  EXPECT_TRUE(mipcpool_isempty(child));
  EXPECT_EQ(mipcpool_snapshotlen(mipcpool_snapshot(child)), 4);
  int32_t ind0[] = {7};
  double val0[] = {2.0};
  ASSERT_EQ(mipcpool_addpoolcut(env, child, 0, 5, 0, 1, 'L', 2, 1e75, ind0, val0, nullptr, nullptr, nullptr),
            0);
  int32_t pos = 4;
  ASSERT_EQ(mipcpool_mergechild(env, nullptr, child, 0, 0, INT32_MAX, 1, &pos), 0);
  EXPECT_EQ(pos, 5);
  EXPECT_EQ(mipcpool_activelen(mipcpool_activelist(p)), 5);
  EXPECT_EQ(mipcpool_snapshotlen(mipcpool_snapshot(child)), 5);
  CutRecord *r = nullptr;
  ASSERT_EQ(mipcpool_snapshotget(mipcpool_snapshot(child), 4, &r), 0);
  EXPECT_EQ(r->indices[0], 7);
  EXPECT_EQ(mipcpool_snapshotget(mipcpool_snapshot(child), 5, &r), 1200);

  // A sharing child sees the parent's lists and never frees them.
  CutPool *share = nullptr;
  ASSERT_EQ(mipcpool_newchildpool(env, 0, 1, p, 1, 0, &share), 0);
  EXPECT_EQ(mipcpool_commonlist(share), mipcpool_commonlist(p));
  mipcpool_freepool(env, &share);
  EXPECT_EQ(mipcpool_livecount(p), 5);

  // Rows copied into private lists: new ones not in the pool, active ones.
  CutList *target = nullptr, *src = nullptr;
  ASSERT_EQ(mipcpool_newcutlist(env, 4, 4, kCutDupExact, 0, nullptr, &target), 0);
  ASSERT_EQ(mipcpool_newcutlist(env, 4, 4, kCutDupNone, 0, nullptr, &src), 0);
  for (int c : {0, 9}) {
    int32_t i1[] = {c};
    double v1[] = {1};
    mipcpool_addcut(env, src, 5, 0, 1, 'L', 1, 1e75, i1, v1, nullptr, nullptr, nullptr);
  }
  int32_t start = 0, added = 0;
  ASSERT_EQ(mipcpool_copynewcuts(env, target, src, p, &start, 0, &added), 0);
  EXPECT_EQ(added, 1);  // x0 <= 1 is in the pool already
  EXPECT_EQ(start, 2);
  int32_t count = 0;
  ASSERT_EQ(mipcpool_copyactivecuts(env, target, p, 2, &count, 1), 0);
  EXPECT_EQ(count, 4);  // positions 2, 3 and 4
  mipcpool_freecutlist(env, &target);
  mipcpool_freecutlist(env, &src);
}

// Workers add to their own separate child pools and merge into the
// master's common list at the same time.
TEST_F(CutPoolTest, ConcurrentMerges) {
  CutPool *p = make();
  CutPool *c[2] = {nullptr, nullptr};
  for (auto &k : c) {
    ASSERT_EQ(mipcpool_clonepool(env, p, 0, 0, 1, &k), 0);
    pools.push_back(k);
  }
  auto worker = [&](CutPool *child, int base) {
    int32_t pos = 0;
    for (int i = 0; i < 200; ++i) {
      int32_t ind[] = {base + i};
      double val[] = {1};
      mipcpool_addpoolcut(env, child, 0, 5, 0, 1, 'L', 1, 1e75, ind, val, nullptr, nullptr, nullptr);
      mipcpool_mergechild(env, nullptr, child, 0, 0, INT32_MAX, 1, &pos);
    }
  };
  std::thread a(worker, c[0], 0), b(worker, c[1], 1000);
  a.join();
  b.join();
  EXPECT_EQ(mipcpool_livecount(p), 400);
  EXPECT_EQ(mipcpool_activelen(mipcpool_activelist(p)), 400);
}

}  // namespace
