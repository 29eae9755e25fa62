// ZLVpresolve and ZLVgetredlp on the larger MIPLIB 3 models.
#include "mip/mippresolve_check.h"

namespace {

// Runs the shared presolve check once per table row, with the second value as the deterministic
// limit; a new model needs only a row here, its .mps.gz file under miplib3 and an entry among the
// known optima.
const miplib3::Case kLarge[] = {
    {"bell3a", 20000}, {"blend2", 20000},  {"dcmulti", 20000}, {"fixnet6", 20000}, {"gesa2", 20000},
    {"gt2", 20000},    {"khb05250", 20000}, {"l152lav", 20000}, {"misc03", 20000}, {"mod010", 20000},
    {"p0282", 20000},  {"p0548", 20000},   {"qnet1", 20000},   {"rgn", 20000},     {"vpm2", 20000},
};

class PresolvedMiplib3Long : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(PresolvedMiplib3Long, ReducedOptimumMapsBack) {
  mippresolve::presolve_and_check(GetParam().name, GetParam().dettilim);
}

INSTANTIATE_TEST_SUITE_P(Models, PresolvedMiplib3Long, ::testing::ValuesIn(kLarge), miplib3::case_name);

}  // namespace
