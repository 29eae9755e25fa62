// Extension operations: basis availability, special ordered set names,
// distinct priorities, nonzeros of flagged rows and the environment
// queries and settings.
#include <gtest/gtest.h>

#include <string>

#include "apitest.h"

namespace {

// Runs extension calls against a small continuous problem that is rebuilt for each test, so a test
// may turn it into a MIP or add objectives, sets and constraints without affecting the others.
// SetUp needs the base fixture's env before it can create lp, and TearDown frees lp before handing
// back to the base. Calls that return a count or a yes/no answer 0 on failure, so for these the
// tests also look at errors to see whether a message was printed.
class ExtOpsTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    int status = -1;
    lp = ZLVcreateprob(env, &status, "ext");
    ASSERT_NE(lp, nullptr);
    // r0: x0 + x1 <= 4, r1: x1 + x2 >= 1, r2: x0 + x2 = 2
    const double obj[] = {1, 1, 1}, rhs[] = {4, 1, 2}, lb[] = {0, 0, 0}, ub[] = {5, 5, 5};
    const char sense[] = {'L', 'G', 'E'};
    // The matrix is stored by column: column j has cnt[j] entries from beg[j]. Column 1 starts at
    // 2 and so holds rows 0 and 1.
    const ZLVNNZ beg[] = {0, 2, 4};
    const int cnt[] = {2, 2, 2}, ind[] = {0, 2, 0, 1, 1, 2};
    const double val[] = {1, 1, 1, 1, 1, 1};
    ASSERT_EQ(ZLVcopylp(env, lp, 3, 3, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr),
              0);
  }
  void TearDown() override {
    ZLVfreeprob(env, &lp);
    ApiTest::TearDown();
  }
  ZLVLPptr lp = nullptr;
};

TEST_F(ExtOpsTest, RowNonzerosPrioritiesAndBasis) {
  // Flags rows 0 and 2, with two nonzeros each, hence 4; row 1 is left out.
  const int flags[] = {1, 0, 1};
  EXPECT_EQ(ZLVEgetnumrownz(env, lp, flags), 4);
  EXPECT_EQ(ZLVLEgetnumrownz(env, lp, flags), 4);
  EXPECT_EQ(ZLVEgetnumrownz(env, nullptr, flags), 0);
  EXPECT_NE(errors.all().find("1009"), std::string::npos);

  EXPECT_EQ(ZLVEgetnumprios(env, lp), 1);
  ASSERT_EQ(ZLVsetnumobjs(env, lp, 3), 0);
  // Moves the third objective to priority 5 while the other two keep their shared one, making two
  // distinct priorities.
  ASSERT_EQ(ZLVmultiobjchgattribs(env, lp, 2, 0, 1, 5, 0, 0, nullptr), 0);
  EXPECT_EQ(ZLVEgetnumprios(env, lp), 2);
  // Drops the 1009 message from the row count above, so the emptiness check below covers only the
  // two silent queries.
  errors.lines.clear();
  EXPECT_EQ(ZLVEgetnumprios(env, nullptr), 0);
  EXPECT_EQ(ZLVEismultiobj(env, nullptr), 0);
  EXPECT_TRUE(errors.lines.empty());

  EXPECT_EQ(ZLVEcangetbase(env, lp), 0);
  // Returns to one objective with weight 1 and priority 0, so that ZLVlpopt solves a plain LP and
  // leaves a basis to fetch.
  ASSERT_EQ(ZLVsetnumobjs(env, lp, 1), 0);
  ASSERT_EQ(ZLVmultiobjchgattribs(env, lp, 0, 0, 1, 0, 0, 0, nullptr), 0);
  ASSERT_EQ(ZLVlpopt(env, lp), 0);
  EXPECT_EQ(ZLVEcangetbase(env, lp), 1);
}

// The memory-block order read: 3003 for a problem that is not a MIP, then
// 1004 for a null name; on a MIP the block's entries become its order.
TEST_F(ExtOpsTest, OrderFromAMemoryBlock) {
  const std::string block = "NAME ext\n UP x2   5\n DN x0   2\nENDATA\n";
  const char *const names[] = {"x0", "x1", "x2"};
  const int idx[] = {0, 1, 2};
  // The problem was copied without names, and the block refers to its columns by name.
  ASSERT_EQ(ZLVSchgcolname(env, lp, 3, idx, names), 0);
  EXPECT_EQ(ZLVEreadcopyorder(env, lp, "ext.ord", block.data(), ZLVLONG(block.size())), 3003);
  ASSERT_EQ(ZLVcopyctype(env, lp, "III"), 0);
  EXPECT_EQ(ZLVEreadcopyorder(env, lp, nullptr, block.data(), ZLVLONG(block.size())), 1004);
  // The three widths share one signature, so one loop covers them. The count stays 2 on the later
  // passes because a read replaces the order instead of adding to it.
  for (auto *fn : {ZLVEreadcopyorder, ZLVSEreadcopyorder, ZLVLEreadcopyorder}) {
    ASSERT_EQ(fn(env, lp, "ext.ord", block.data(), ZLVLONG(block.size())), 0);
    int cnt = 0, surplus = 0, ind[3] = {}, prio[3] = {}, dir[3] = {};
    ASSERT_EQ(ZLVgetorder(env, lp, &cnt, ind, prio, dir, 3, &surplus), 0);
    ASSERT_EQ(cnt, 2);
    // Entries keep the block's sequence, not column order: x2 comes first. UP reads back as
    // direction 1 and DN as -1.
    EXPECT_EQ(ind[0], 2);
    EXPECT_EQ(prio[0], 5);
    EXPECT_EQ(dir[0], 1);
    EXPECT_EQ(ind[1], 0);
    EXPECT_EQ(prio[1], 2);
    EXPECT_EQ(dir[1], -1);
  }
  // A negative length reads an empty block: a file without NAME line.
  EXPECT_NE(ZLVEreadcopyorder(env, lp, "ext.ord", block.data(), -5), 0);
}

TEST_F(ExtOpsTest, SosNames) {
  const char types[] = {'1'};
  const ZLVNNZ beg[] = {0};
  const int members[] = {0, 1};
  const double weights[] = {1, 2};
  ASSERT_EQ(ZLVaddsos(env, lp, 1, 2, types, beg, members, weights, nullptr), 0);
  const int which[] = {0};
  // The call takes char ** although the names are literals, which must not be written through.
  char *names[] = {const_cast<char *>("s_first")};
  EXPECT_EQ(ZLVEchgsosname(env, lp, 1, which, names), 0);
  char *bad[] = {const_cast<char *>("bad\nname")};
  EXPECT_EQ(ZLVEchgsosname(env, lp, 1, which, bad), 1236);
  EXPECT_EQ(ZLVEchgsosname(env, lp, 1, nullptr, names), 1004);
  // Only set 0 exists, so index 1 is the first one past the end.
  const int out_of_range[] = {1};
  EXPECT_NE(ZLVEchgsosname(env, lp, 1, out_of_range, names), 0);
}

TEST_F(ExtOpsTest, EnvironmentQueriesAndSettings) {
  // Starts at -1, which neither answer uses, so the first check also proves that the flag was
  // written.
  int flag = -1;
  EXPECT_EQ(ZLVEencodedstrparam(env, 1144, &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(ZLVEencodedstrparam(env, 1129, &flag), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(ZLVEencodedstrparam(env, 1144, nullptr), 1004);
  int width = 0;
  EXPECT_EQ(ZLVEgetnulbytes(env, &width), 0);
  EXPECT_EQ(width, 1);
  EXPECT_GE(ZLVEgetmaxthreads(env), 1);
  // The result is the thread count itself, at least 1 for a real environment, so 0 marks the
  // failure.
  EXPECT_EQ(ZLVEgetmaxthreads(nullptr), 0);
  volatile int terminate = 0;
  EXPECT_EQ(ZLVEsetpyterminate(env, &terminate), 0);
  EXPECT_EQ(ZLVEsetpyterminate(env, nullptr), 0);
}

}  // namespace

namespace {

// The general-constraint adds of this group return their failure without
// printing it: a bad name, an index out of range, a fixed-type problem.
constexpr double xs[] = {0, 1}, ys[] = {0, 1};

TEST_F(ExtOpsTest, GeneralConstraintAddsFailSilently) {
  struct Case {
    const char *what;
    // A plain function pointer suffices because the lambdas capture nothing; xs and ys are at
    // namespace scope for that reason.
    int (*call)(ZLVCENVptr, ZLVLPptr);
    int want;
  } cases[] = {
      {"addpwl bad name",
       [](ZLVCENVptr e, ZLVLPptr p) { return ZLVaddpwl(e, p, 0, 1, 0, 0, 2, xs, ys, "a\tb"); },
       1236},
      {"addpwl no problem",
       [](ZLVCENVptr e, ZLVLPptr) { return ZLVaddpwl(e, nullptr, 0, 1, 0, 0, 2, xs, ys, "p"); },
       1009},
      {"Eaddabs bad name",
       [](ZLVCENVptr e, ZLVLPptr p) { return ZLVEaddabs(e, p, 0, 1, "a\nb"); }, 1236},
      {"Eaddpwl bad name",
       [](ZLVCENVptr e, ZLVLPptr p) {
         return ZLVEaddpwl(e, p, 0, 2, xs, 2, ys, 0, 0, 1, "a\tb");
       },
       1236},
  };
  for (const Case &c : cases) {
    // Cleared on every pass so that a message is blamed on the case that printed it.
    errors.lines.clear();
    EXPECT_EQ(c.call(env, lp), c.want) << c.what;
    EXPECT_TRUE(errors.lines.empty()) << c.what << ": " << errors.all();
  }
  // None of the refused adds may leave a constraint behind, so the count is still 0 before the
  // valid one.
  EXPECT_EQ(ZLVgetnumpwl(env, lp), 0);
  // A valid add still succeeds.
  EXPECT_EQ(ZLVaddpwl(env, lp, 0, 1, 0, 0, 2, xs, ys, "p"), 0);
  EXPECT_EQ(ZLVgetnumpwl(env, lp), 1);
}

}  // namespace
