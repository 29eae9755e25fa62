/*
 * Checks the doubly linked lists that file elements by their count, first through the CountQueue
 * record and then through the calls that work on bare head and node arrays. An element is filed at
 * the front of the list for its count, while parked ones sit on one extra list past the largest
 * count with their index stored complemented. Callers pass the current count with each operation,
 * so the counts given must match where the element is filed. The last test makes allocations fail
 * during creation.
 */
#include <gtest/gtest.h>

#include <vector>

#include "../support/failalloc.h"
#include "zelvo/env/env.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/runtime/detmt.h"

namespace {

// Elements of list `count`, front to back.
std::vector<int32_t> list_of(const CountQueue *q, int32_t count) {
  // A parked node holds ~index, which is negative even for element 0 (~0 is -1). Complementing it
  // again gives the element, so the same walk serves the ordinary lists and the parked one.
  std::vector<int32_t> out;
  for (const CountNode *n = q->heads[count]; n != nullptr; n = n->next)
    out.push_back(n->index < 0 ? ~n->index : n->index);
  return out;
}

struct Queue {
  CountQueue *q = nullptr;
  Queue(int32_t n, int32_t maxcount, int32_t mode) {
    // EXPECT rather than ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor.
    EXPECT_EQ(faclink_queue_create(nullptr, n, maxcount, mode, &q), 0);
  }
  ~Queue() { faclink_queue_free(nullptr, &q); }
};

TEST(CountQueue, BuildFilesInDescendingOrderAndParks) {
  Queue Q(6, 4, 'r');
  const int32_t counts[6] = {2, 1, 2, 0, 2, 3};
  const int32_t excluded[6] = {0, 0, 0, 0, 0, 1};
  const int32_t park[6] = {0, 0, 1, 0, 0, 0};
  faclink_queue_build(Q.q, 6, counts, excluded, park, detmt_dummy_clock());
  // Elements are filed in ascending order, each at the front, so 4 ends up before 0. Element 2
  // also has count 2 but is parked, and the excluded element 5 is in no list.
  EXPECT_EQ(list_of(Q.q, 2), (std::vector<int32_t>{4, 0}));
  EXPECT_EQ(list_of(Q.q, 1), (std::vector<int32_t>{1}));
  EXPECT_EQ(list_of(Q.q, 0), (std::vector<int32_t>{3}));
  EXPECT_TRUE(list_of(Q.q, 3).empty());
  // With a largest count of 4 the ordinary lists are 0 to 4, and the parked list is heads[5].
  EXPECT_EQ(list_of(Q.q, 5), (std::vector<int32_t>{2}));  // parked list
  EXPECT_LT(Q.q->nodes[2].index, 0);
  // Lists start with a null prev link.
  EXPECT_EQ(Q.q->heads[2]->prev, nullptr);
}

TEST(CountQueue, BestAndSecondBestScanFromTheScanStart) {
  Queue Q(5, 4, 'c');
  const int32_t zero[5] = {0, 0, 0, 0, 0};
  // Starts at -1 so that the 0.0 expected below can only have been written by the call that found
  // nothing.
  double score = -1;
  // Every element at count 0: nothing is offered.
  faclink_queue_build(Q.q, 5, zero, nullptr, nullptr, detmt_dummy_clock());
  EXPECT_EQ(faclink_queue_best(Q.q, &score, detmt_dummy_clock()), -1);
  EXPECT_EQ(score, 0.0);
  EXPECT_EQ(Q.q->scan_start, 5);
  const int32_t counts[5] = {3, 2, 4, 0, 3};
  // The fruitless scan left scan_start at 5, past the ordinary lists, so it is rewound before
  // elements are filed at counts 2 to 4.
  faclink_queue_reset_scan(Q.q);
  faclink_queue_build(Q.q, 5, counts, nullptr, nullptr, detmt_dummy_clock());
  EXPECT_EQ(faclink_queue_best(Q.q, &score, detmt_dummy_clock()), 1);
  // The score is 1 / count: element 1 has count 2.
  EXPECT_DOUBLE_EQ(score, 0.5);
  EXPECT_EQ(Q.q->scan_start, 2);
  // One element at the lowest count: the second best is the first of the
  // next non-empty list, scored with that list's count.
  EXPECT_EQ(faclink_queue_second_best(Q.q, &score, detmt_dummy_clock()), 4);
  EXPECT_DOUBLE_EQ(score, 1.0 / 3.0);
  EXPECT_EQ(Q.q->scan_start, 2);
  faclink_queue_move(Q.q, 1, 2, 3);
  // Element 4 again, but for another reason: list 3 is now 1, 4, 0 and the lowest non-empty one,
  // so the second best is its second element.
  EXPECT_EQ(faclink_queue_second_best(Q.q, &score, detmt_dummy_clock()), 4);
  EXPECT_EQ(faclink_queue_best(Q.q, &score, detmt_dummy_clock()), 1);
  EXPECT_EQ(list_of(Q.q, 3), (std::vector<int32_t>{1, 4, 0}));
}

TEST(CountQueue, ParkedElementsFollowTheModeRule) {
  struct Case {
    int32_t mode;
    int32_t count;
    bool returns;
  };
  for (Case c : {Case{'c', 2, false}, Case{'c', 1, true}, Case{'r', 2, true}, Case{'r', 1, true}}) {
    Queue Q(3, 4, c.mode);
    const int32_t counts[3] = {2, 2, 3};
    faclink_queue_build(Q.q, 3, counts, nullptr, nullptr, detmt_dummy_clock());
    faclink_queue_park(Q.q, 0, 2);
    EXPECT_EQ(list_of(Q.q, 2), (std::vector<int32_t>{1}));
    EXPECT_EQ(list_of(Q.q, 5), (std::vector<int32_t>{0}));
    // The moved element counts: a move between equal counts does nothing,
    // also for a parked element.
    faclink_queue_move(Q.q, 0, 2, 2);
    EXPECT_EQ(list_of(Q.q, 5), (std::vector<int32_t>{0}));
    // In mode 'c' the parked element stays out at count 2 and returns at count 1; in mode 'r' it
    // returns at both. Returning also restores its non-negative index.
    faclink_queue_insert(Q.q, 0, c.count);
    EXPECT_EQ(list_of(Q.q, 5).empty(), c.returns) << char(c.mode) << c.count;
    EXPECT_EQ(list_of(Q.q, c.count).front() == 0, c.returns) << char(c.mode) << c.count;
    EXPECT_EQ(Q.q->nodes[0].index >= 0, c.returns);
  }
}

TEST(CountQueue, UnparkDropsDoneElementsAndEmptiesTheParkedList) {
  Queue Q(4, 3, 'c');
  const int32_t counts[4] = {1, 2, 2, 3};
  faclink_queue_build(Q.q, 4, counts, nullptr, nullptr, detmt_dummy_clock());
  faclink_queue_park(Q.q, 1, 2);
  faclink_queue_park(Q.q, 3, 3);
  // Flags are indexed by element. Elements 1 and 3 are parked and done, so they end up in no list;
  // element 2 is flagged too but is not parked, and stays in list 2.
  const int32_t all_done[4] = {1, 1, 1, 1};
  faclink_queue_unpark(Q.q, all_done, counts, detmt_dummy_clock());
  EXPECT_TRUE(list_of(Q.q, 4).empty());
  EXPECT_EQ(list_of(Q.q, 2), (std::vector<int32_t>{2}));
  EXPECT_TRUE(list_of(Q.q, 3).empty());
  faclink_queue_park(Q.q, 2, 2);
  const int32_t none_done[4] = {0, 0, 0, 0};
  faclink_queue_unpark(Q.q, none_done, counts, detmt_dummy_clock());
  EXPECT_EQ(list_of(Q.q, 2), (std::vector<int32_t>{2}));
  EXPECT_GE(Q.q->nodes[2].index, 0);
  // Lists of elements: insert with skip flags, remove leaves parked ones.
  const int32_t list[2] = {1, 3};
  // Indexed by element, not by position in the list: skip[3] holds back element 3, the second
  // entry.
  const int32_t skip[4] = {0, 0, 0, 1};
  faclink_queue_insert_list(Q.q, 2, list, counts, skip, detmt_dummy_clock());
  EXPECT_EQ(list_of(Q.q, 2), (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(list_of(Q.q, 3).empty());
  faclink_queue_park(Q.q, 2, 2);
  const int32_t both[2] = {1, 2};
  faclink_queue_remove_list(Q.q, 2, both, counts, detmt_dummy_clock());
  EXPECT_TRUE(list_of(Q.q, 2).empty());
  EXPECT_EQ(list_of(Q.q, 4), (std::vector<int32_t>{2}));
}

TEST(CountLists, ArrayFormRangesAndBuild) {
  // Three rows over four columns.
  std::vector<CountNode> rn(3), cn(4);
  std::vector<CountNode *> rh(6, nullptr), ch(6, nullptr);
  const int32_t rc[3] = {2, 1, 2}, cc[4] = {1, 2, 0, 2};
  const int32_t rx[3] = {0, 0, 0}, cx[4] = {0, 0, 1, 0};
  // A clock used by this build alone, so its exact charge can be checked: 21 + 12 + 6 + 28 + 10 +
  // 5 = 82.
  DetClock clock{};
  faclink_build_row_col_lists(4, ch.data(), rh.data(), cn.data(), rn.data(), cc, rc, cx, rx, 3, 3,
                              &clock);
  auto elems = [](CountNode *h) {
    std::vector<int32_t> out;
    for (; h != nullptr; h = h->next) out.push_back(h->index);
    return out;
  };
  EXPECT_EQ(elems(rh[2]), (std::vector<int32_t>{2, 0}));
  EXPECT_EQ(elems(ch[2]), (std::vector<int32_t>{3, 1}));
  // Column 2 is the only one with count 0, and it is excluded.
  EXPECT_EQ(elems(ch[0]), (std::vector<int32_t>{}));
  EXPECT_EQ(clock.count, uint64_t(3 * 7 + 6 * 2 + 6 * 8 / 8 + 4 * 7 + 5 * 2 + 5 * 8 / 8));
  // Remove rows 0 and 2, park row 0, insert both again: the parked one
  // stays out under column mode at count 2 and returns under row mode.
  const int32_t list[2] = {0, 2};
  // The range is half-open and selects positions in list, not row numbers: 0 to 2 covers rows 0
  // and 2, while 1 to 2 further down covers row 2 alone.
  faclink_remove_range(0, 2, rc, list, rn.data(), rh.data(), detmt_dummy_clock());
  EXPECT_EQ(rh[2], nullptr);
  // Parking by hand takes two steps, complementing the index and filing the node on list 4, one
  // past the largest count of 3.
  rn[0].index = ~0;
  faclink_file(rh.data(), &rn[0], 4);
  faclink_insert_range(0, 2, rc, list, rn.data(), rh.data(), detmt_dummy_clock());
  EXPECT_EQ(elems(rh[2]), (std::vector<int32_t>{2}));
  // Row 2 must be unlinked before the next call files it again, since a node has a single pair of
  // links. Row 0 is still on the parked list.
  faclink_remove_range(1, 2, rc, list, rn.data(), rh.data(), detmt_dummy_clock());
  faclink_reinsert_range(0, 2, rc, list, rn.data(), rh.data(), 3, 'c', detmt_dummy_clock());
  EXPECT_EQ(elems(rh[2]), (std::vector<int32_t>{2}));
  EXPECT_EQ(rh[4], &rn[0]);
  faclink_remove_range(1, 2, rc, list, rn.data(), rh.data(), detmt_dummy_clock());
  faclink_reinsert_range(0, 2, rc, list, rn.data(), rh.data(), 3, 'r', detmt_dummy_clock());
  // Row 0 comes off the parked list and is filed first, then row 2 goes in front of it.
  EXPECT_EQ(elems(rh[2]), (std::vector<int32_t>{2, 0}));
  EXPECT_EQ(rh[4], nullptr);
}

TEST(CountQueue, CreateFailsCleanly) {
  // The record fails, then the block of nodes and heads: 1001, a null
  // queue and nothing left allocated.
  int st = 0;
  ZLVENV *env = env_openzelvo(&st);
  ASSERT_NE(env, nullptr);
  Allocator *own = env->allocator;
  for (int64_t k = 1; k <= 2; ++k) {
    zelvo_test::FailAllocator fa(k);
    env->allocator = fa.get();
    // Any non-null address will do: it shows that a failed create overwrites the pointer with
    // null.
    CountQueue *q = reinterpret_cast<CountQueue *>(&st);
    EXPECT_EQ(faclink_queue_create(env, 100, 10, 'r', &q), 1001) << k;
    EXPECT_EQ(q, nullptr);
    EXPECT_EQ(fa.live(), 0);
  }
  // The environment was opened with its own allocator, so that one must be back in place before
  // closing releases its memory.
  env->allocator = own;
  ZLVcloseZELVO(&env);
}

}  // namespace
