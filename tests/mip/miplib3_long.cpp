// The remaining MIPLIB 3 models solved end to end with default parameters
// and a deterministic limit: an optimal status only with the known optimum
// and a feasible incumbent, a limit status only with a valid bound.
#include "mip/miplib3_check.h"

namespace {

const miplib3::Case kLarge[] = {
    {"bell3a", 10000},  {"bell5", 10000}, {"blend2", 10000}, {"dcmulti", 10000}, {"egout", 10000},
    {"fixnet6", 10000}, {"gesa2", 10000}, {"gt2", 10000},    {"khb05250", 10000}, {"l152lav", 10000},
    {"lseu", 10000},
    {"misc03", 10000},  {"mod010", 10000}, {"p0282", 10000}, {"p0548", 10000},   {"qnet1", 10000},
    {"rgn", 10000},     {"vpm1", 10000},  {"vpm2", 10000},
};

class Miplib3Large : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(Miplib3Large, OptimumOrValidBound) { miplib3::solve_and_check(GetParam().name, GetParam().dettilim); }

INSTANTIATE_TEST_SUITE_P(Models, Miplib3Large, ::testing::ValuesIn(kLarge), miplib3::case_name);

}  // namespace
