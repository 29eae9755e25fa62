// The indefinite solver on matrices of 10^4 rows: backward error after
// refinement and the same factor and solution at 1 and 4 threads (the
// automatic choice and the task plan on the team).
#include <gtest/gtest.h>

#include "indef_gen.h"

using namespace indef_test;

TEST(IndefLong, TenThousandRowsAtOneAndFourThreads) {
  const LowerMatrix ms[] = {random_sym(10000, 3.0, 0.4, 101), kkt(6000, 4000, 2.0, 4, 102)};
  for (const LowerMatrix &m : ms) {
    std::vector<double> b(size_t(m.n));
    for (int32_t i = 0; i < m.n; ++i) b[size_t(i)] = std::sin(0.5 + i);
    Snapshot first;
    std::vector<double> x1;
    for (int32_t threads : {1, 4, -4}) {  // -4: four threads, the task plan on the team
      SCOPED_TRACE(threads);
      Handle h(m, std::abs(threads));
      ASSERT_EQ(h.status, 0);
      if (threads < 0) h.h->solver->team_mode = 1;
      ASSERT_EQ(quarn_factorize(h.h, 0, 0, 0), 0);
      std::vector<double> x = b;
      double rmax, rsum, rel;
      ASSERT_EQ(quarn_solve_refined(h.h, x.data(), &rmax, &rsum, &rel), 0);
      EXPECT_LE(backward_error(m, x, b), 1e-10);
      if (threads == 1) {
        first = snapshot(h.h->solver);
        x1 = x;
      } else {
        EXPECT_TRUE(snapshot(h.h->solver) == first);
        EXPECT_EQ(x, x1);
      }
    }
  }
}
