// Every MIPLIB 3 model solved with symmetry handling switched off (0), with
// symmetric fixing at the root (4) and at its strongest setting (5): an
// optimal status only with the known optimum, a limit status only with a
// valid bound.
#include "mip/miplib3_check.h"

namespace {

struct SymCase {
  miplib3::Case model;
  int symmetry;
};

const miplib3::Case kModels[] = {
    {"p0033", 1000},   {"flugpl", 1000},  {"enigma", 1000},  {"mod008", 500},    {"stein27", 1000},
    {"p0201", 1000},   {"bell3a", 5000},  {"bell5", 5000},   {"blend2", 5000},   {"dcmulti", 5000},
    {"egout", 5000},   {"fixnet6", 5000}, {"gesa2", 5000},   {"gt2", 5000},      {"khb05250", 5000},
    {"l152lav", 5000}, {"lseu", 5000},    {"misc03", 5000},  {"mod010", 5000},   {"p0282", 5000},
    {"p0548", 5000},   {"qnet1", 5000},   {"rgn", 5000},     {"vpm1", 5000},     {"vpm2", 5000},
};

std::vector<SymCase> cases() {
  std::vector<SymCase> out;
  for (int s : {0, 4, 5})
    for (const auto &m : kModels) out.push_back({m, s});
  return out;
}

void PrintTo(const SymCase &c, std::ostream *os) { *os << c.model.name << " at symmetry " << c.symmetry; }

class SymmetryMiplib : public ::testing::TestWithParam<SymCase> {};

TEST_P(SymmetryMiplib, OptimumOrValidBound) {
  const SymCase &c = GetParam();
  miplib3::solve_and_check(c.model.name, c.model.dettilim, 0, -1, {{ZLV_PARAM_SYMMETRY, c.symmetry}});
}

INSTANTIATE_TEST_SUITE_P(Models, SymmetryMiplib, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<SymCase> &info) {
                           return zelvo_test::test_name(std::string(info.param.model.name) + "_symmetry" +
                                                      std::to_string(info.param.symmetry));
                         });

}  // namespace
