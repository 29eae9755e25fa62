// Every MIPLIB 3 model with thorough probing and node presolve
// (ZLV_PARAM_PROBE 3, ZLV_PARAM_PRESLVND 3) under a deterministic limit: an
// optimal status only with the known optimum and a feasible incumbent, a
// limit status only with a valid bound.
#include "mip/miplib3_check.h"

namespace {

const miplib3::Case kModels[] = {
    {"bell3a", 10000}, {"bell5", 10000},    {"blend2", 10000},  {"dcmulti", 10000}, {"egout", 10000},
    {"enigma", 10000}, {"fixnet6", 10000},  {"flugpl", 10000},  {"gesa2", 10000},   {"gt2", 10000},
    {"khb05250", 10000}, {"l152lav", 10000}, {"lseu", 10000},   {"misc03", 10000},  {"mod008", 10000},
    {"mod010", 10000}, {"p0033", 10000},    {"p0201", 10000},   {"p0282", 10000},   {"p0548", 10000},
    {"qnet1", 10000},  {"rgn", 10000},      {"stein27", 10000}, {"vpm1", 10000},    {"vpm2", 10000},
};

class ThoroughProbing : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(ThoroughProbing, OptimumOrValidBound) {
  miplib3::solve_and_check(GetParam().name, GetParam().dettilim, 0, -1,
                           {{ZLV_PARAM_PROBE, 3}, {ZLV_PARAM_PRESLVND, 3}});
}

INSTANTIATE_TEST_SUITE_P(Models, ThoroughProbing, ::testing::ValuesIn(kModels), miplib3::case_name);

}  // namespace
