#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "miptest.h"
#include "zelvo/mip/mipcutlist.h"

namespace {

class CutListTest : public MipTest {
 protected:
  void TearDown() override {
    for (CutList *&l : lists) mipcpool_freecutlist(env, &l);
    MipTest::TearDown();
  }
  CutList *make(int32_t mode, uint32_t shared = 0, CutList *parent = nullptr) {
    CutList *l = nullptr;
    EXPECT_EQ(mipcpool_newcutlist(env, 4, 8, mode, shared, parent, &l), 0);
    lists.push_back(l);
    return l;
  }
  struct Added {
    int st, dup, pos, rej;
  };
  Added add(CutList *l, std::vector<int32_t> ind, std::vector<double> val, char sense, double rhs,
            int type = 5, int level = 0, double maxdyn = 1e75) {
    Added a{};
    a.st = mipcpool_addcut(env, l, type, level, int32_t(ind.size()), sense, rhs, maxdyn, ind.data(),
                           val.data(), &a.dup, &a.pos, &a.rej);
    return a;
  }
  double rhs_at(CutList *l, int32_t p) {
    CutRecord *r = nullptr;
    EXPECT_EQ(mipcpool_getcut(l, p, &r), 0);
    return r->rhs;
  }
  std::vector<CutList *> lists;
};

TEST_F(CutListTest, Normalisation) {
  CutList *l = make(kCutDupNone);
  // Empty rows: satisfied ones are dropped as duplicates.
  Added a = add(l, {}, {}, 'L', -1e-7);
  EXPECT_EQ(a.dup, 1);
  EXPECT_EQ(a.pos, -1);
  a = add(l, {}, {}, 'L', -2e-6);
  EXPECT_EQ(a.dup, 0);
  EXPECT_EQ(a.pos, 0);
  // 2x1 + 4x3 >= 2 is stored as -0.5x1 - x3 <= -0.5, columns out of order.
  a = add(l, {3, 1}, {4, 2}, 'G', 2);
  ASSERT_EQ(a.pos, 1);
  CutRecord *r = nullptr;
  ASSERT_EQ(mipcpool_getcut(l, 1, &r), 0);
  EXPECT_EQ(r->sense, 'L');
  ASSERT_EQ(r->nnz, 2);
  EXPECT_EQ(r->indices[0], 1);
  EXPECT_EQ(r->indices[1], 3);
  EXPECT_DOUBLE_EQ(r->values[0], -0.5);
  EXPECT_DOUBLE_EQ(r->values[1], -1.0);
  EXPECT_DOUBLE_EQ(r->rhs, -0.5);
  EXPECT_DOUBLE_EQ(r->dynamism, 2.0);
  // Tiny entries go; the rest is scaled to a largest coefficient of 1.
  a = add(l, {0, 2}, {1e-14, 3}, 'L', 6);
  ASSERT_EQ(mipcpool_getcut(l, a.pos, &r), 0);
  ASSERT_EQ(r->nnz, 1);
  EXPECT_EQ(r->indices[0], 2);
  EXPECT_DOUBLE_EQ(r->values[0], 1.0);
  EXPECT_DOUBLE_EQ(r->rhs, 2.0);
  // A longer row out of order with a column given twice: sorted, merged.
  a = add(l, {7, 5, 3, 1, 6, 4, 2, 5}, {1, 1, 1, 1, 1, 1, 1, 1}, 'L', 4);
  ASSERT_EQ(mipcpool_getcut(l, a.pos, &r), 0);
  ASSERT_EQ(r->nnz, 7);
  for (int k = 0; k < 7; ++k) EXPECT_EQ(r->indices[k], k + 1);
  EXPECT_DOUBLE_EQ(r->values[4], 1.0);  // column 5: 2, scaled by 1/2
  EXPECT_DOUBLE_EQ(r->values[0], 0.5);
  mipcpool_deletecut(env, l, a.pos);
  // Benders rows keep their scale.
  a = add(l, {0, 1}, {5, 1}, 'L', 10, kCutBenders);
  ASSERT_EQ(mipcpool_getcut(l, a.pos, &r), 0);
  EXPECT_DOUBLE_EQ(r->values[0], 5.0);
  EXPECT_EQ(l->type_counts[kCutBenders], 1);
  EXPECT_EQ(mipcpool_liverows(l), 4);
  EXPECT_EQ(mipcpool_sizedelta(l), 5);
  // Negative levels are not stored and are no error.
  a = add(l, {0}, {1}, 'L', 1, 5, -1);
  EXPECT_EQ(a.st, 0);
  EXPECT_EQ(a.pos, -1);
  EXPECT_EQ(mipcpool_getcut(l, mipcpool_cutcount(l), &r), 1200);
  EXPECT_EQ(r, nullptr);
}

TEST_F(CutListTest, Dynamism) {
  CutList *l = make(kCutDupNone);
  struct Case {
    std::vector<double> val;
    double maxdyn;
    int rejected;
  } cases[] = {{{1e-7, 1}, 1e6, 1}, {{1, 2e6}, 1e6, 1}, {{1, 1e6}, 1e6, 0}, {{1e-12, 1}, 1e75, 0}};
  for (const Case &c : cases) {
    Added a = add(l, {0, 1}, c.val, 'L', 1, 5, 0, c.maxdyn);
    EXPECT_EQ(a.rej, c.rejected) << c.val[0] << " " << c.val[1];
    EXPECT_EQ(a.pos == -1, c.rejected == 1);
  }
}

TEST_F(CutListTest, ParallelModeKeepsTighterRow) {
  CutList *l = make(kCutDupParallel);
  EXPECT_EQ(add(l, {0, 1}, {1, 1}, 'L', 4).pos, 0);
  Added a = add(l, {0, 1}, {2, 2}, 'L', 6);  // x1 + x2 <= 3
  EXPECT_EQ(a.dup, 1);
  EXPECT_EQ(a.pos, 0);
  EXPECT_DOUBLE_EQ(rhs_at(l, 0), 3.0);
  EXPECT_EQ(mipcpool_dupcount(l), 1u);
  a = add(l, {0, 1}, {1, 1}, 'L', 5);
  EXPECT_EQ(a.dup, 1);
  EXPECT_DOUBLE_EQ(rhs_at(l, 0), 3.0);
  EXPECT_EQ(mipcpool_liverows(l), 1);

  // Near-ties are resolved by level, then by the class of the type.
  struct Case {
    int old_type, old_level, new_type, new_level;
    bool replaced;
  } cases[] = {{5, 1, 5, 0, true}, {4, 0, 5, 0, true}, {5, 0, 4, 0, false}, {5, 0, 5, 1, false}};
  for (const Case &c : cases) {
    CutList *m = make(kCutDupParallel);
    add(m, {0, 1}, {1, 1}, 'L', 3, c.old_type, c.old_level);
    add(m, {0, 1}, {1, 1}, 'L', 3 - 5e-7, c.new_type, c.new_level);
    EXPECT_EQ(rhs_at(m, 0) < 3.0, c.replaced) << c.old_type << "/" << c.new_type;
    CutRecord *r = nullptr;
    mipcpool_getcut(m, 0, &r);
    EXPECT_EQ(m->type_counts[r->type], 1);
    EXPECT_EQ(mipcpool_liverows(m), 1);
  }

  // In a shared list the tighter row is a second entry.
  CutList *s = make(kCutDupParallel, 1);
  add(s, {0, 1}, {1, 1}, 'L', 4);
  a = add(s, {0, 1}, {1, 1}, 'L', 3);
  EXPECT_EQ(a.dup, 0);
  EXPECT_EQ(a.pos, 1);
}

TEST_F(CutListTest, OtherModes) {
  CutList *scaled = make(kCutDupScaled);
  add(scaled, {0, 1}, {1, 1}, 'L', 4);
  EXPECT_EQ(add(scaled, {0, 1}, {1, 1}, 'L', 3).pos, 1);
  EXPECT_EQ(add(scaled, {0, 1}, {3, 3}, 'L', 9).pos, 1);  // same row scaled
  CutList *none = make(kCutDupNone);
  add(none, {0, 1}, {1, 1}, 'L', 4);
  EXPECT_EQ(add(none, {0, 1}, {1, 1}, 'L', 4).pos, 1);
  CutList *exact = make(kCutDupExact);
  add(exact, {0, 1}, {1, 0.5}, 'L', 4);
  EXPECT_EQ(add(exact, {0, 1}, {1, 0.5}, 'L', 4).dup, 1);
  EXPECT_EQ(add(exact, {0, 1}, {1, 0.5}, 'E', 4).dup, 0);
}

// A 'G' record handed in as it is meets only rows of its own sense: an
// owned copy is stored as 'L', a shared record is held as it is.
TEST_F(CutListTest, GreaterRecordsMatchTheirOwnSense) {
  int32_t ind[] = {0, 1};
  double val[] = {-1, -1};
  auto rec = [&](double rhs, uint8_t shared) {
    CutRecord r{};
    r.rhs = rhs;
    r.nnz = 2;
    r.indices = ind;
    r.values = val;
    r.shared = shared;
    r.type = 5;
    r.sense = 'G';
    r.dynamism = 1;
    return r;
  };
  int dup = -1;
  int32_t pos = -2;
  CutList *exact = make(kCutDupExact);
  CutRecord g = rec(-4, 0);
  ASSERT_EQ(mipcpool_locatecut(env, exact, &g, &dup, &pos), 0);
  EXPECT_EQ(pos, 0);
  ASSERT_EQ(mipcpool_locatecut(env, exact, &g, &dup, &pos), 0);
  EXPECT_EQ(dup, 0);
  EXPECT_EQ(pos, 1);  // the stored copy is an 'L' row

  // Against a held 'G' row the tightness is measured in the 'G' sense.
  CutList *par = make(kCutDupParallel);
  CutRecord held = rec(-4, 1);  // x0 + x1 <= 4
  ASSERT_EQ(mipcpool_locatecut(env, par, &held, &dup, &pos), 0);
  EXPECT_EQ(pos, 0);
  CutRecord looser = rec(-5, 0), tighter = rec(-3, 0);
  ASSERT_EQ(mipcpool_locatecut(env, par, &looser, &dup, &pos), 0);
  EXPECT_EQ(dup, 1);
  EXPECT_EQ(pos, 0);
  ASSERT_EQ(mipcpool_locatecut(env, par, &tighter, &dup, &pos), 0);
  EXPECT_EQ(dup, 0);
  EXPECT_EQ(pos, 1);
  EXPECT_DOUBLE_EQ(rhs_at(par, 1), 3.0);
}

TEST_F(CutListTest, DeleteAndCompact) {
  CutList *l = make(kCutDupExact);
  for (int i = 0; i < 5; ++i) add(l, {i}, {1}, 'L', i);
  const int32_t del[] = {1, 3};
  ASSERT_EQ(mipcpool_deleteat(env, l, 2, del), 0);
  ASSERT_EQ(mipcpool_cutcount(l), 3);
  for (int p = 0; p < 3; ++p) {
    CutRecord *r = nullptr;
    mipcpool_getcut(l, p, &r);
    EXPECT_EQ(r->indices[0], 2 * p);
    Added a = add(l, {2 * p}, {1}, 'L', 2 * p);
    EXPECT_EQ(a.dup, 1);
    EXPECT_EQ(a.pos, p);
  }
  const int32_t bad[] = {7};
  EXPECT_EQ(mipcpool_deleteat(env, l, 1, bad), 1200);
  EXPECT_EQ(mipcpool_deleterange(env, l, 1, 2), 0);
  EXPECT_EQ(mipcpool_cutcount(l), 2);
  EXPECT_EQ(mipcpool_sizedelta(l), 2);

  // The whole range is a clear.
  ASSERT_EQ(mipcpool_deleterange(env, l, 0, 100), 0);
  EXPECT_EQ(mipcpool_cutcount(l), 0);
  EXPECT_EQ(mipcpool_dupcount(l), 0u);
  EXPECT_EQ(mipcpool_sizedelta(l), 0);
  EXPECT_EQ(l->type_counts[5], 0);
  EXPECT_EQ(add(l, {0}, {1}, 'L', 0).pos, 0);  // the table was emptied too

  // A single deletion marks; compaction removes.
  add(l, {1}, {1}, 'L', 0);
  mipcpool_deletecut(env, l, 0);
  EXPECT_EQ(mipcpool_liverows(l), 1);
  EXPECT_EQ(mipcpool_cutcount(l), 2);
  EXPECT_EQ(add(l, {0}, {1}, 'L', 0).pos, 2);  // deleted rows are no duplicates
}

TEST_F(CutListTest, PointTests) {
  CutList *l = make(kCutDupNone);
  add(l, {0}, {1}, 'L', 1);       // x0 <= 1
  add(l, {1}, {1}, 'L', 1);       // x1 <= 1
  add(l, {0, 1}, {1, 1}, 'E', 2);  // x0 + x1 = 2
  const double x[] = {2, 2};
  const double y[] = {1, 1};
  EXPECT_FALSE(mipcpool_allsatisfied(env, l, x, 1e-6));
  EXPECT_TRUE(mipcpool_allsatisfied(env, l, y, 1e-6));
  int32_t rows = -1;
  int64_t nz = -1;
  int viol = 0;
  ASSERT_EQ(mipcpool_collectviolated(env, l, x, 10, 100, nullptr, 1e-6, &rows, &nz, &viol), 0);
  EXPECT_EQ(viol, 1);
  EXPECT_EQ(rows, 0);
  CutList *t = make(kCutDupExact);
  ASSERT_EQ(mipcpool_collectviolated(env, l, x, 1, 100, t, 1e-6, &rows, &nz, &viol), 0);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(nz, 1);
  EXPECT_EQ(mipcpool_cutcount(t), 1);
  ASSERT_EQ(mipcpool_collectviolated(env, l, x, 10, 100, t, 1e-6, &rows, &nz, &viol), 0);
  EXPECT_EQ(rows, 2);  // the first one is a duplicate now
  EXPECT_EQ(mipcpool_cutcount(t), 3);
}

TEST_F(CutListTest, CloneSyncAndSharedChild) {
  CutList *parent = make(kCutDupExact);
  add(parent, {0}, {1}, 'L', 1);
  CutList *child = nullptr;
  ASSERT_EQ(mipcpool_clonecutlist(env, parent, 0, 1, &child), 0);
  EXPECT_EQ(mipcpool_cutcount(child), 1);
  add(child, {1}, {1}, 'L', 1);
  add(parent, {2}, {1}, 'L', 1);
  int32_t pa = 1, pb = 1;
  ASSERT_EQ(mipcpool_synclists(env, child, parent, &pa, &pb), 0);
  EXPECT_EQ(mipcpool_cutcount(parent), 3);
  EXPECT_EQ(mipcpool_cutcount(child), 3);
  EXPECT_EQ(pa, 3);
  EXPECT_EQ(pb, 3);
  // The parent holds the child's shared rows by reference; they outlive it.
  mipcpool_freecutlist(env, &child);
  CutRecord *r = nullptr;
  ASSERT_EQ(mipcpool_getcut(parent, 2, &r), 0);
  EXPECT_EQ(r->indices[0], 1);
  EXPECT_EQ(r->shared, 1);
  int type = -1;
  int32_t level = -2, nnz = 0, ind[1] = {-1};
  double rhs = 0, val[1] = {0};
  char sense = 0;
  ASSERT_EQ(mipcpool_readcut(env, parent, 2, &type, &level, &nnz, &rhs, &sense, ind, val), 0);
  EXPECT_EQ(nnz, 1);
  EXPECT_EQ(ind[0], 1);
  EXPECT_EQ(sense, 'L');
}

// Copies in both directions between two lists, with the pair locked in
// the global order whatever the roles, never deadlock.
TEST_F(CutListTest, ConcurrentCopiesBetweenLists) {
  CutList *a = make(kCutDupExact);
  CutList *b = make(kCutDupExact);
  const double x[] = {5, 5, 5, 5};
  auto worker = [&](CutList *src, CutList *dst, int base) {
    for (int i = 0; i < 300; ++i) {
      std::vector<int32_t> ind = {i % 4};
      std::vector<double> val = {1.0};
      mipcpool_addcut(env, src, 5, 0, 1, 'L', double(base + i), 1e75, ind.data(), val.data(),
                      nullptr, nullptr, nullptr);
      mipcpool_collectviolated(env, src, x, 1000, 100000, dst, 1e-6, nullptr, nullptr, nullptr);
    }
  };
  std::thread t1(worker, a, b, 0);
  std::thread t2(worker, b, a, 1000);
  t1.join();
  t2.join();
  EXPECT_GE(mipcpool_cutcount(a), 300);
  EXPECT_GE(mipcpool_cutcount(b), 300);
}

}  // namespace
