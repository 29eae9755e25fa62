// Every MIPLIB 3 model solved end to end with probing at its most thorough
// level, and with node probing at every fractional node, under a
// deterministic limit: an optimal status only with the known optimum, a
// limit status only with a valid bound.
#include <cstdlib>

#include "mip/miplib3_check.h"

namespace {

const miplib3::Case kModels[] = {
    {"bell3a", 10000}, {"bell5", 10000},   {"blend2", 10000}, {"dcmulti", 10000}, {"egout", 10000},
    {"enigma", 10000}, {"fixnet6", 10000}, {"flugpl", 10000}, {"gesa2", 10000},   {"gt2", 10000},
    {"khb05250", 10000}, {"l152lav", 10000}, {"lseu", 10000}, {"misc03", 10000}, {"mod008", 10000},
    {"mod010", 10000}, {"p0033", 10000},   {"p0201", 10000},  {"p0282", 10000},   {"p0548", 10000},
    {"qnet1", 10000},  {"rgn", 10000},     {"stein27", 10000}, {"vpm1", 10000},   {"vpm2", 10000},
};

// The settings reach the environment the check opens through the override
// string every top-level environment reads.
class ScopedSettings {
 public:
  explicit ScopedSettings(const char *settings) { setenv("QELT_ZELVO_PARAMETER_STRING", settings, 1); }
  ~ScopedSettings() { unsetenv("QELT_ZELVO_PARAMETER_STRING"); }
};

class Miplib3Probe : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(Miplib3Probe, ThoroughProbingKeepsTheOptimum) {
  ScopedSettings s("ZLVPARAM_MIP_Strategy_Probe 3");
  miplib3::solve_and_check(GetParam().name, GetParam().dettilim);
}

TEST_P(Miplib3Probe, NodeProbingKeepsTheOptimum) {
  ScopedSettings s("ZLVPARAM_MIP_Strategy_Probe 3;ZLVPARAM_MIP_Strategy_PresolveNode 3");
  miplib3::solve_and_check(GetParam().name, GetParam().dettilim);
}

INSTANTIATE_TEST_SUITE_P(Models, Miplib3Probe, ::testing::ValuesIn(kModels), miplib3::case_name);

}  // namespace
