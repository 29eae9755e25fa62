// ZLVpresolve and ZLVgetredlp on the small MIPLIB 3 models.
#include "mip/mippresolve_check.h"

namespace {

const miplib3::Case kSmall[] = {
    {"p0033", 1000}, {"flugpl", 1000}, {"enigma", 1000}, {"mod008", 500}, {"stein27", 1000},
    {"p0201", 1000}, {"lseu", 1000},   {"egout", 1000},  {"bell5", 1000}, {"vpm1", 1000},
};

class PresolvedMiplib3 : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(PresolvedMiplib3, ReducedOptimumMapsBack) {
  mippresolve::presolve_and_check(GetParam().name, GetParam().dettilim);
}

INSTANTIATE_TEST_SUITE_P(Models, PresolvedMiplib3, ::testing::ValuesIn(kSmall), miplib3::case_name);

}  // namespace
