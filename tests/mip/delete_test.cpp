// Deleting columns and names of a problem that holds special ordered sets
// or a priority order: members and order entries are renumbered, entries
// of deleted columns dropped, and every query agrees with the model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "miptest.h"
#include "support/support.h"

namespace {

// Equality is exact, on order as well as values; the weights used here are small whole numbers, so
// comparing doubles with == is reliable.
struct Sos {
  std::vector<int> members;
  std::vector<double> weights;
  bool operator==(const Sos &) const = default;
};

class DeleteMipTest : public MipTest {
 protected:
  void read(const char *file) {
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path(file).c_str(), nullptr), 0)
        << errors;
  }
  // Reads set k in two passes. The first call offers no space, so a set with members answers 1207
  // and leaves minus the needed length in surplus; the second call gets arrays of just that
  // length. An empty set already succeeds in the first pass and comes back as an empty Sos.
  Sos sos(int k) {
    ZLVNNZ nz = 0, beg = 0, surplus = 0;
    char type = 0;
    Sos s;
    const int r = ZLVgetsos(handle, lp, &nz, &type, &beg, nullptr, nullptr, 0, &surplus, k, k);
    if (surplus >= 0) {
      EXPECT_EQ(r, 0);
      return s;
    }
    EXPECT_EQ(r, 1207);
    s.members.resize(size_t(-surplus));
    s.weights.resize(size_t(-surplus));
    EXPECT_EQ(ZLVgetsos(handle, lp, &nz, &type, &beg, s.members.data(), s.weights.data(),
                        -surplus, &surplus, k, k),
              0)
        << errors;
    return s;
  }
  // Gives an empty string when the query fails, so a test comparing with a real name fails there.
  // The result is a copy and outlives buf.
  std::string colname(int j) {
    char *p = nullptr;
    char buf[64];
    ZLVSIZE surplus = 0;
    if (ZLVgetcolname(handle, lp, &p, buf, sizeof buf, &surplus, j, j) != 0) return "";
    return p;
  }
};

TEST_F(DeleteMipTest, ColumnDeletionsRenumberSetMembers) {
  read("netlib/afiro.mps.gz");
  const int n = ZLVgetnumcols(handle, lp);
  const ZLVNNZ beg = 0;
  const int members[] = {2, 5, 9, 20};
  const double weights[] = {1, 2, 3, 4};
  char name[] = "set";
  char *names[] = {name};
  ASSERT_EQ(ZLVaddsos(handle, lp, 1, 4, "1", &beg, members, weights, names), 0) << errors;
  const std::string kept = colname(9);

  // A range holding one member: the later members move down by three.
  ASSERT_EQ(ZLVdelcols(handle, lp, 4, 6), 0) << errors;
  EXPECT_EQ(ZLVgetnumcols(handle, lp), n - 3);
  // Member 5 goes together with its weight 2. Columns 9 and 20 become 6 and 17, while 2 lies
  // before the range and keeps its index.
  EXPECT_EQ(sos(0), (Sos{{2, 6, 17}, {1, 3, 4}}));
  EXPECT_EQ(colname(6), kept);
  EXPECT_EQ(ctypes(), std::string(size_t(n - 3), 'C'));

  // A delete set holding the first and the last member.
  std::vector<int> del(size_t(n - 3), 0);
  // These are indices after the first deletion. Column 0 is no member but still shifts the ones
  // behind it.
  del[2] = del[17] = del[0] = 1;
  ASSERT_EQ(ZLVdelsetcols(handle, lp, del.data()), 0) << errors;
  // The call overwrites the marks with new indices: columns 0 and 2 went before column 6, so it is
  // now 4.
  EXPECT_EQ(del[6], 4);
  EXPECT_EQ(sos(0), (Sos{{4}, {3}}));
  EXPECT_EQ(colname(4), kept);

  // The last member goes: the set stays, empty, with its name.
  ASSERT_EQ(ZLVdelcols(handle, lp, 4, 4), 0) << errors;
  EXPECT_EQ(ZLVgetnumsos(handle, lp), 1);
  EXPECT_EQ(sos(0), Sos{});
  char *p = nullptr;
  char buf[32];
  ZLVSIZE surplus = 0;
  ASSERT_EQ(ZLVgetsosname(handle, lp, &p, buf, sizeof buf, &surplus, 0, 0), 0) << errors;
  EXPECT_STREQ(p, "set");

  // Deleting all names takes the set names too.
  ASSERT_EQ(ZLVdelnames(handle, lp), 0) << errors;
  EXPECT_EQ(ZLVgetsosname(handle, lp, &p, buf, sizeof buf, &surplus, 0, 0), 1219);
  EXPECT_EQ(ZLVgetcolname(handle, lp, &p, buf, sizeof buf, &surplus, 0, 0), 1219);
  EXPECT_EQ(ZLVgetnumsos(handle, lp), 1);
}

TEST_F(DeleteMipTest, ColumnDeletionsRenumberThePriorityOrder) {
  read("miplib3/p0033.mps.gz");
  const int n = ZLVgetnumcols(handle, lp);
  const std::string types = ctypes();
  const int cols[] = {0, 3, 10, 32}, prio[] = {4, 3, 2, 1}, dir[] = {1, -1, 0, 1};
  ASSERT_EQ(ZLVcopyorder(handle, lp, 4, cols, prio, dir), 0) << errors;
  // Eight slots exceed the four entries, so one call is enough; the arrays are then cut to cnt so
  // that unused slots don't enter the comparison.
  auto order = [&] {
    int cnt = 0, surplus = 0;
    std::vector<int> ind(8), pr(8), di(8);
    EXPECT_EQ(ZLVgetorder(handle, lp, &cnt, ind.data(), pr.data(), di.data(), 8, &surplus), 0)
        << errors;
    ind.resize(size_t(cnt));
    pr.resize(size_t(cnt));
    di.resize(size_t(cnt));
    return std::vector<std::vector<int>>{ind, pr, di};
  };

  ASSERT_EQ(ZLVdelcols(handle, lp, 3, 3), 0) << errors;
  // The entry of column 3 leaves with its priority 3 and direction -1; 10 and 32 move down by one.
  EXPECT_EQ(order(), (std::vector<std::vector<int>>{{0, 9, 31}, {4, 2, 1}, {1, 0, 1}}));
  EXPECT_EQ(ctypes(), types.substr(0, 3) + types.substr(4));

  std::vector<int> del(size_t(n - 1), 0);
  // Column 0 has an order entry and column 5 has none, yet both shift the rest: 9 becomes 7 and 31
  // becomes 29.
  del[0] = del[5] = 1;
  ASSERT_EQ(ZLVdelsetcols(handle, lp, del.data()), 0) << errors;
  EXPECT_EQ(order(), (std::vector<std::vector<int>>{{7, 29}, {2, 1}, {0, 1}}));
  EXPECT_EQ(ZLVgetnumcols(handle, lp), n - 3);

  ASSERT_EQ(ZLVdelnames(handle, lp), 0) << errors;
  char *p = nullptr;
  char buf[32];
  ZLVSIZE surplus = 0;
  EXPECT_EQ(ZLVgetcolname(handle, lp, &p, buf, sizeof buf, &surplus, 0, 0), 1219);
  // The order refers to columns by index, so it outlasts their names.
  EXPECT_EQ(order()[0], (std::vector<int>{7, 29}));
}

}  // namespace
