// Priority orders: copy and query through the callable interface, the
// failure rule, and the three generated orders.
#include "mip/miptest.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using OrderTest = MipTest;

// The three vectors run in parallel: entry k gives column idx[k] priority prio[k] and direction
// dir[k]. Equality compares them position by position, so the same entries in another sequence
// count as different.
struct Order {
  std::vector<int> idx, prio, dir;
  bool operator==(const Order &o) const {
    return idx == o.idx && prio == o.prio && dir == o.dir;
  }
};

// Queries in two steps. The first call offers no space, so a stored order of n entries answers
// 1207 with surplus -n; the second passes arrays of exactly n and must leave surplus 0. With
// nothing to return, the first status must equal expect and the result is an empty Order.
Order read_order(ZLVENVptr e, ZLVLPptr p, int expect = 0) {
  int cnt = 0, surplus = 0;
  const int first = ZLVgetorder(e, p, &cnt, nullptr, nullptr, nullptr, 0, &surplus);
  EXPECT_EQ(first, surplus < 0 ? 1207 : expect);
  Order o;
  const int n = -surplus;
  if (n <= 0) return o;
  o.idx.resize(size_t(n));
  o.prio.resize(size_t(n));
  o.dir.resize(size_t(n));
  EXPECT_EQ(ZLVgetorder(e, p, &cnt, o.idx.data(), o.prio.data(), o.dir.data(), n, &surplus), 0);
  EXPECT_EQ(cnt, n);
  EXPECT_EQ(surplus, 0);
  return o;
}

TEST_F(OrderTest, CopyAndQuery) {
  load(4);
  const int idx[] = {2, 0};
  const int prio[] = {5, 1};
  const int dir[] = {1, -1};
  // A problem without column types refuses an order with 3003. Once types are set, the query gives
  // 3016 until an order is copied.
  EXPECT_EQ(ZLVcopyorder(handle, lp, 2, idx, prio, dir), 3003);
  ASSERT_EQ(ZLVcopyctype(handle, lp, "ICIC"), 0);
  int cnt = 0, surplus = 0;
  EXPECT_EQ(ZLVgetorder(handle, lp, &cnt, nullptr, nullptr, nullptr, 0, &surplus), 3016);
  EXPECT_EQ(ZLVcopyorder(handle, lp, -1, idx, prio, dir), 1003);
  EXPECT_EQ(ZLVcopyorder(handle, lp, 2, nullptr, prio, dir), 1004);
  ASSERT_EQ(ZLVcopyorder(handle, lp, 2, idx, prio, dir), 0);
  EXPECT_EQ(read_order(handle, lp), (Order{{2, 0}, {5, 1}, {1, -1}}));
  // Missing priorities and directions read as zeros.
  ASSERT_EQ(ZLVcopyorder(handle, lp, 1, idx, nullptr, nullptr), 0);
  // The second copy replaces the first whole: column 0 is gone, not merged.
  EXPECT_EQ(read_order(handle, lp), (Order{{2}, {0}, {0}}));
  errors.clear();
  EXPECT_EQ(ZLVgetorder(handle, lp, &cnt, nullptr, nullptr, nullptr, 0, nullptr), 1004);
  // One entry is stored and no space is offered, hence surplus -1.
  EXPECT_EQ(ZLVgetorder(handle, lp, &cnt, nullptr, nullptr, nullptr, 0, &surplus), 1207);
  EXPECT_EQ(surplus, -1);
  // A count of 0 removes the order.
  ASSERT_EQ(ZLVcopyorder(handle, lp, 0, idx, nullptr, nullptr), 0);
  EXPECT_EQ(ZLVgetorder(handle, lp, &cnt, nullptr, nullptr, nullptr, 0, &surplus), 3016);
}

// Each case fails on its second entry, after a valid first one, so an order overwritten entry by
// entry would show up as a difference from before.
TEST_F(OrderTest, FailedCopyKeepsTheOrder) {
  load(3, "III");
  const int idx[] = {0, 1};
  const int prio[] = {4, 3};
  ASSERT_EQ(ZLVcopyorder(handle, lp, 2, idx, prio, nullptr), 0);
  const Order before{{0, 1}, {4, 3}, {0, 0}};
  struct Case {
    // Value of the data check parameter for this case: the index out of range is refused even with
    // 0, while the duplicate, the negative priority and the direction 2 are tested with 1.
    int datacheck;
    std::vector<int> idx, prio, dir;
    int status;
  } cases[] = {
      {0, {0, 3}, {1, 1}, {0, 0}, 1201},
      {1, {0, 0}, {1, 1}, {0, 0}, 1222},
      {1, {0, 1}, {1, -1}, {0, 0}, 3006},
      {1, {0, 1}, {1, 1}, {0, 2}, 3007},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.status);
    ASSERT_EQ(intparam(ZLV_PARAM_DATACHECK, c.datacheck), 0);
    EXPECT_EQ(ZLVcopyorder(handle, lp, 2, c.idx.data(), c.prio.data(), c.dir.data()), c.status);
    EXPECT_EQ(read_order(handle, lp), before);
  }
}

// The range cases fit one pattern. With 9 as the widest range of an 'I' column, the 'B' and 'S'
// columns get 9 + 2 = 11 and an 'I' column of range r gets 11 - r, so ranges 9 and 1 give 2 and
// 10. Unbounded 'I' columns get 1. A range of 4.2e9 would exceed int32, so the top value is held
// at INT32_MAX.
TEST_F(OrderTest, GeneratedOrders) {
  struct Case {
    const char *what;
    int type;
    std::string ctype;
    std::vector<double> lb, ub, obj;
    Order want;
    const char *message;
  } cases[] = {
      {"ranges, integers unbounded", 2, "BIIC", {0, 0, -1e20, 0}, {1, 1e20, 5, 1}, {1, 1, 1, 1},
       {{0, 1, 2}, {2, 1, 1}, {0, 0, 0}}, "Generated priority order by increasing bound range.\n"},
      {"ranges, narrowest first", 2, "BIIS", {0, 0, 2, 0}, {1, 9, 3, 4}, {1, 1, 1, 1},
       {{0, 1, 2, 3}, {11, 2, 10, 11}, {0, 0, 0, 0}}, ""},
      {"costs all zero", 1, "ICIB", {}, {}, {0, 0, 0, 0},
       {{0, 2, 3}, {1, 1, 1}, {0, 0, 0}}, "Generated priority order by decreasing cost.\n"},
      {"decreasing cost", 1, "IIIC", {}, {}, {1, 2, 100, 5},
       {{0, 1, 2}, {1, 1, 2}, {0, 0, 0}}, ""},
      {"equal cost per count", 3, "IIC", {}, {}, {2, 2, 7},
       {{0, 1}, {1, 1}, {0, 0}}, "increasing cost per coefficient count.\n"},
      // Continuous columns score 0 and widen the spread: 10 and 11 share a level.
      {"cost spread from zero", 1, "IIIC", {}, {}, {10, 11, 14, 0},
       {{0, 1, 2}, {1, 1, 2}, {0, 0, 0}}, ""},
      {"range past int32", 2, "BIC", {0, -2.1e9, 0}, {1, 2.1e9, 1}, {1, 1, 1},
       {{0, 1}, {INT32_MAX, 2}, {0, 0}}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    load(int(c.ctype.size()), c.ctype, c.lb, c.ub, c.obj);
    ASSERT_EQ(intparam(ZLV_PARAM_MIPORDTYPE, c.type), 0);
    results.clear();
    // No order was copied, so this query is what generates one. Clearing results just before ties
    // the message to it.
    EXPECT_EQ(read_order(handle, lp), c.want);
    // An empty message matches any output, so those cases check the order alone.
    EXPECT_NE(results.find(c.message), std::string::npos) << results;
  }
  // A continuous column of an indicator constraint is a candidate of the
  // cost orders; the other continuous columns are not.
  load(4, "BCCC", {}, {}, {1, 2, 3, 4});
  const int lin[] = {2};
  const double val[] = {1.0};
  ASSERT_EQ(ZLVaddindconstr(handle, lp, 0, 0, 1, 5.0, 'L', lin, val, nullptr), 0) << errors;
  ASSERT_EQ(intparam(ZLV_PARAM_MIPORDTYPE, 1), 0);
  // Column 2 enters through the indicator constraint; column 3 stays out although its cost of 4 is
  // the highest.
  EXPECT_EQ(read_order(handle, lp), (Order{{0, 2}, {1, 2}, {0, 0}}));
  int cnt = 0;
  int32_t *i = nullptr, *p = nullptr, *d = nullptr;
  // Type 4 is refused, and the index array pointer must stay null.
  EXPECT_EQ(mipquery_genorder(env, lp, 4, &cnt, &i, &p, &d), 1003);
  EXPECT_EQ(i, nullptr);
}

}  // namespace
