// The small MIPLIB 3 models solved end to end with default parameters: an
// optimal status only with the known optimum and a feasible incumbent, a
// limit status only with a valid bound.
#include "mip/miplib3_check.h"

namespace {

// Limits in ticks keep each run to a second or two whether or not the
// search finishes, and stop every machine at the same point.
const miplib3::Case kSmall[] = {
    {"p0033", 1000}, {"flugpl", 1000}, {"enigma", 1000}, {"mod008", 500}, {"stein27", 1000}, {"p0201", 1000},
};

class Miplib3Small : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(Miplib3Small, OptimumOrValidBound) { miplib3::solve_and_check(GetParam().name, GetParam().dettilim); }

INSTANTIATE_TEST_SUITE_P(Models, Miplib3Small, ::testing::ValuesIn(kSmall), miplib3::case_name);

}  // namespace
