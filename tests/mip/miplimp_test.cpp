// Local implication lists: pending growth, the node-file byte form and the
// plain-mode reconciliation when a worker switches nodes.
#include <memory>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mip/miplimp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"

namespace {

using LocalImplTest = MipTest;

// Builds a list by filling its arrays directly; the caller must free it or hand it to the worker.
// Entry k gets row row0 + k, so two entries with row0 4 stand for rows 4 and 5. Entries are stored
// in the order given, which is ascending by position throughout these tests.
LocalImplicationList *make_list(ZLVENV *env, std::vector<std::pair<int64_t, double>> e, int32_t row0) {
  LocalImplicationList *l = nullptr;
  EXPECT_EQ(miplimp_new(env, &l), 0);
  EXPECT_EQ(miplimp_reserve_all(env, l, int32_t(e.size())), 0);
  for (size_t k = 0; k < e.size(); ++k) {
    l->positions[k] = e[k].first;
    l->values[k] = e[k].second;
    l->rows[k] = row0 + int32_t(k);
  }
  // Reserving only makes room, so the count is set by hand once the arrays are filled.
  l->count = int32_t(e.size());
  return l;
}

TEST_F(LocalImplTest, PendingGrowthAndByteForm) {
  PendingImplicationList *p = nullptr;
  ASSERT_EQ(miplimp_pending_new(env, &p), 0);
  for (int k = 0; k < 101; ++k) ASSERT_EQ(miplimp_pending_add(env, p, k, 1.0), 0);
  EXPECT_EQ(p->capacity, 200);
  miplimp_pending_free(env, &p);

  LocalImplicationList *l = make_list(env, {{7, 1.5}, {300, -2}}, 4);
  EXPECT_EQ(l->capacity, 4);
  // The byte form is a 4-byte count followed by 8 + 8 + 4 bytes per entry for position, value and
  // row: 4 + 2 * 20 = 44.
  ASSERT_EQ(miplimp_sersize(l), 44);
  std::vector<uint8_t> buf(44);
  ASSERT_EQ(miplimp_write(l, buf.data()), buf.data() + 44);
  const uint8_t *cur = buf.data();
  int s = -1;
  LocalImplicationList *r = miplimp_read(env, &cur, 44, &s);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->positions[1], 300);
  EXPECT_EQ(r->values[1], -2);
  EXPECT_EQ(r->rows[1], 5);
  // The reader takes the cursor by address and can move it, so it goes back to the start before
  // the next read.
  cur = buf.data();
  // One byte short of the full form must fail with an error, not return a shortened list.
  EXPECT_EQ(miplimp_read(env, &cur, 43, &s), nullptr);
  EXPECT_EQ(s, 1003);
  uint8_t zero[4];
  // An empty list also reads back as null but with status 0, so only the status tells it from a
  // failed read.
  l->count = 0;
  miplimp_write(l, zero);
  cur = zero;
  EXPECT_EQ(miplimp_read(env, &cur, 4, &s), nullptr);
  EXPECT_EQ(s, 0);
  miplimp_free(env, &l);
  miplimp_free(env, &r);
}

TEST_F(LocalImplTest, Reconcile) {
  load(2, "BI");
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  MipWorkerContext *w = lp->mipdata->worker;
  struct Case {
    const char *what;
    std::vector<std::pair<int64_t, double>> current, target;
    int32_t nadd, nremoved;
    std::vector<int32_t> marked;
  };
  // The current list starts at row 10, so dropping its second entry marks row 11. A value outside
  // the tolerance counts as one removal and one addition. In the 5e-11 case position 4 is kept,
  // and the single removal is position 1, which the target lacks.
  const Case cases[] = {
      {"identical", {{1, 1}, {4, 2}}, {{1, 1}, {4, 2}}, 0, 0, {}},
      {"one entry gone", {{1, 1}, {4, 2}, {6, 3}}, {{1, 1}, {6, 3}}, 0, 1, {11}},
      // The tolerance is 1e-10 absolute.
      {"5e-11 apart is the same", {{1, 1}, {4, 2}}, {{4, 2 + 5e-11}}, 0, 1, {10}},
      {"2e-10 apart is replaced", {{4, 2}}, {{4, 2 + 2e-10}}, 1, 1, {10}},
      {"1e-9 apart is replaced", {{1, 1}}, {{1, 1 + 1e-9}}, 1, 1, {10}},
      {"new entry", {{1, 1}}, {{1, 1}, {9, 0}}, 1, 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The worker holds the list left by the previous case, which has to be freed before its
    // pointer is overwritten.
    auto *cur = static_cast<LocalImplicationList *>(w->localimpl92);
    miplimp_free(env, &cur);
    w->localimpl92 = make_list(env, c.current, 10);
    LocalImplicationList *t = make_list(env, c.target, 0);
    std::vector<int32_t> add(8, -1), marks(16, 0), pos(8, -1);
    int32_t nadd = -1, nrem = -1;
    ASSERT_EQ(miplimp_reconcile(env, nullptr, w, t, &nadd, add.data(), &nrem, marks.data(), 16, pos.data(), 0), 0);
    EXPECT_EQ(nadd, c.nadd);
    EXPECT_EQ(nrem, c.nremoved);
    for (int32_t row : c.marked) EXPECT_EQ(marks[size_t(row)], 1) << row;
    // With the expected rows already checked, the sum shows that no further row was marked.
    int sum = 0;
    for (int32_t m : marks) sum += m;
    EXPECT_EQ(sum, int(c.marked.size()));
    // Removed entries leave the worker's list at once, while additions are only reported: the new
    // entry case gives nadd 1 and still leaves one entry.
    EXPECT_EQ(miplimp_count(static_cast<LocalImplicationList *>(w->localimpl92)),
              int32_t(c.current.size()) - c.nremoved);
    miplimp_free(env, &t);
  }
  int32_t nadd = -1, nrem = -1;
  std::vector<int32_t> add(8), marks(16, 0);
  // A null target removes whatever the worker still holds, here the one entry left by the last
  // case.
  ASSERT_EQ(miplimp_reconcile(env, nullptr, w, nullptr, &nadd, add.data(), &nrem, marks.data(), 16, nullptr, 0),
            0);
  EXPECT_EQ(nrem, 1);
}

// Compare mode weighs a target entry by its distance from the table's bound
// of the implication (position 1: implied lower bound 10; position 4:
// implied upper bound 0) and keeps entries the target lacks.
TEST_F(LocalImplTest, ReconcileInCompareMode) {
  load(2, "BI");
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  MipWorkerContext *w = lp->mipdata->worker;
  char sense[6] = {'L', 'L', 'L', 'L', 'U', 'L'};
  double bound[6] = {0, 10, 0, 0, 0, 0};
  ImplicationTable table{};
  table.count = 6;
  table.sense = sense;
  table.bound = bound;
  auto state = std::make_unique<MipSearchState>();
  // Compare mode reaches the table through this slot of the search state, so the state must be
  // passed along with the mode.
  state->slots[MIPSLOT_IMPLICATIONS].data = &table;
  struct Case {
    const char *what;
    std::vector<std::pair<int64_t, double>> current, target;
    int32_t nadd, nremoved;
  };
  // At position 1 the distance from 10 is 9 for the value 1; 1.3 gives 8.7, about 3% less, and is
  // kept, while 2 gives 8, about 11% less, and is replaced. At position 4 the distance from 0
  // falls from 5 to 4.8, or 4%, and to 4, or 20%.
  const Case cases[] = {
      {"lower bound weakened by less than 5%", {{1, 1}}, {{1, 1.3}}, 0, 0},
      {"lower bound weakened by more", {{1, 1}}, {{1, 2}}, 1, 1},
      {"upper bound weakened by less than 5%", {{4, 5}}, {{4, 4.8}}, 0, 0},
      {"upper bound weakened by more", {{4, 5}}, {{4, 4}}, 1, 1},
      {"an entry the target lacks stays", {{1, 1}, {4, 5}}, {{1, 1}}, 0, 0},
      {"identical lists", {{1, 1}, {4, 5}}, {{1, 1}, {4, 5}}, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto *cur = static_cast<LocalImplicationList *>(w->localimpl92);
    miplimp_free(env, &cur);
    w->localimpl92 = make_list(env, c.current, 10);
    LocalImplicationList *t = make_list(env, c.target, 0);
    std::vector<int32_t> add(8, -1), marks(16, 0);
    int32_t nadd = -1, nrem = -1;
    ASSERT_EQ(miplimp_reconcile(env, state.get(), w, t, &nadd, add.data(), &nrem, marks.data(), 16, nullptr, 1), 0);
    EXPECT_EQ(nadd, c.nadd);
    EXPECT_EQ(nrem, c.nremoved);
    EXPECT_EQ(marks[10], c.nremoved > 0 ? 1 : 0);
    EXPECT_EQ(miplimp_count(static_cast<LocalImplicationList *>(w->localimpl92)),
              int32_t(c.current.size()) - c.nremoved);
    miplimp_free(env, &t);
  }
  // Without the table the weights are unknown.
  LocalImplicationList *t = make_list(env, {{1, 1}}, 0);
  std::vector<int32_t> add(8, -1), marks(16, 0);
  int32_t nadd = 0, nrem = 0;
  // The worker still holds positions 1 and 4 from the last case, so position 1 stands in both
  // lists. The call reports an error and does not fall back to the plain comparison.
  EXPECT_EQ(miplimp_reconcile(env, nullptr, w, t, &nadd, add.data(), &nrem, marks.data(), 16, nullptr, 1), 1004);
  miplimp_free(env, &t);
}

}  // namespace

namespace {

// Requests the lists cannot take: empty requests add nothing, bad indices
// are refused, and without a search state nothing is added.
TEST_F(LocalImplTest, AddingRowsChecksItsRequest) {
  load(3, "BBC");
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mip_newworkerctx(env, lp), 0);
  MipWorkerContext *w = lp->mipdata->worker;
  PendingImplicationList *p = nullptr;
  ASSERT_EQ(miplimp_pending_new(env, &p), 0);
  const int rows = ZLVgetnumrows(handle, lp);
  // These two calls need the pending list still empty: with nothing to add, even a null search
  // state is accepted.
  EXPECT_EQ(miplimp_addrows(env, lp, nullptr, lp, w, p), 0);
  EXPECT_EQ(miplimp_addrows_local(env, lp, nullptr, lp, w, p, 0, nullptr), 0);
  ASSERT_EQ(miplimp_pending_add(env, p, 5, 1.0), 0);
  // With one pending entry only index 0 is valid, so 1 is the first index past the end.
  const int32_t good[] = {0}, bad[] = {1}, neg[] = {-1};
  EXPECT_EQ(miplimp_addrows_local(env, lp, nullptr, lp, w, p, 1, bad), 1200);
  EXPECT_EQ(miplimp_addrows_local(env, lp, nullptr, lp, w, p, 1, neg), 1200);
  EXPECT_EQ(miplimp_addrows_local(env, lp, nullptr, lp, w, p, -1, good), 1003);
  // A valid index gets past the range check and then fails on the null search state, with the same
  // code as a negative count.
  EXPECT_EQ(miplimp_addrows_local(env, lp, nullptr, lp, w, p, 1, good), 1003);
  EXPECT_EQ(miplimp_addrows(env, lp, nullptr, lp, w, p), 1003);
  // The refused requests must leave the LP's rows, the worker's list and the pending entry as they
  // were.
  EXPECT_EQ(ZLVgetnumrows(handle, lp), rows);
  EXPECT_EQ(miplimp_count(static_cast<LocalImplicationList *>(w->localimpl92)), 0);
  EXPECT_EQ(miplimp_pending_count(p), 1);
  miplimp_pending_free(env, &p);
}

}  // namespace
