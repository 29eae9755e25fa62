// Reliability branching with the pseudo-cost table of the search: root
// strong branching that proves one child of a binary infeasible must not
// close the other child.
#include <cmath>
#include <vector>

#include "mip/miptest.h"
#include "support/support.h"

namespace {

class BbReliabilityTest : public MipTest {};

// Fixed-charge pairs: flow x_k >= d_k needs its switch y_k (x_k <= y_k),
// so every y_k = 0 child is infeasible while the LP sets y_k = d_k. The
// optimum opens every switch: sum of the charges plus the flow costs.
TEST_F(BbReliabilityTest, InfeasibleDownChildrenLeaveTheUpChildrenOpen) {
  const std::vector<double> demand = {0.3, 0.45, 0.6, 0.25};
  const std::vector<double> charge = {5, 3, 4, 2};
  const int n = int(demand.size());
  // Columns: y_0..y_{n-1} (binary charges), then x_0..x_{n-1} (flow, cost 1).
  std::vector<double> obj, lb, ub;
  std::vector<char> ct;
  for (int k = 0; k < n; ++k) {
    obj.push_back(charge[size_t(k)]);
    lb.push_back(0);
    ub.push_back(1);
    ct.push_back('B');
  }
  for (int k = 0; k < n; ++k) {
    obj.push_back(1);
    lb.push_back(demand[size_t(k)]);
    ub.push_back(1);
    ct.push_back('C');
  }
  ASSERT_EQ(ZLVnewcols(handle, lp, 2 * n, obj.data(), lb.data(), ub.data(), ct.data(), nullptr), 0);
  std::vector<int> beg, ind;
  std::vector<double> val, rhs;
  std::vector<char> sense;
  for (int k = 0; k < n; ++k) {
    beg.push_back(int(ind.size()));
    ind.push_back(n + k);  // x_k - y_k <= 0
    val.push_back(1);
    ind.push_back(k);
    val.push_back(-1);
    rhs.push_back(0);
    sense.push_back('L');
  }
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, n, int(ind.size()), rhs.data(), sense.data(), beg.data(), ind.data(),
                       val.data(), nullptr, nullptr),
            0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 101);
  double z = 0, expect = 0;
  for (int k = 0; k < n; ++k) expect += charge[size_t(k)] + demand[size_t(k)];
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NEAR(z, expect, 1e-6);
  std::vector<double> x(size_t(2 * n));
  ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, 2 * n - 1), 0);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(x[size_t(k)], 1.0, 1e-6) << k;
}

}  // namespace
