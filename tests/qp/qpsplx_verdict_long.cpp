// The primal QP simplex on liswet10, presolve on and off: once the
// refused candidates of a phase-1 pass come back, pricing must see them
// again, or the run ends its first phase with no candidate and calls the
// feasible model infeasible.
#include <gtest/gtest.h>

#include "qp_feas.h"

namespace {

class PrimalQpLiswet : public ::testing::TestWithParam<int> {};

TEST_P(PrimalQpLiswet, EndsOptimalAndFeasible) { qpfeas::expect_simplex_optimum("liswet10", 1, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Presolve, PrimalQpLiswet, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int> &info) { return info.param ? "on" : "off"; });

}  // namespace
