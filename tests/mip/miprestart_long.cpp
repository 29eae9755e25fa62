// Every MIPLIB 3 model, at default settings and with a horizon low enough
// that the search restarts: none wrong, incumbents feasible on the model as
// read.
#include "mip/miprestart.h"
#include "support/support.h"

namespace {

const char *const kModels[] = {"bell3a", "bell5",  "blend2", "dcmulti", "egout", "enigma", "fixnet6",
                               "flugpl", "gesa2",  "gt2",    "khb05250", "l152lav", "lseu", "misc03",
                               "mod008", "mod010", "p0033",  "p0201",   "p0282", "p0548", "qnet1",
                               "rgn",    "stein27", "vpm1",  "vpm2"};

class MipRestartModels : public ::testing::TestWithParam<std::tuple<const char *, long long>> {};

TEST_P(MipRestartModels, NoneWrong) {
  const auto [name, horizon] = GetParam();
  miprestart::Settings set;
  if (horizon != 0) set.params.push_back({2116, horizon});
  miprestart::run(name, set);
}

INSTANTIATE_TEST_SUITE_P(Models, MipRestartModels,
                         ::testing::Combine(::testing::ValuesIn(kModels), ::testing::Values(0LL, 30LL)),
                         [](const ::testing::TestParamInfo<std::tuple<const char *, long long>> &info) {
                           return zelvo_test::test_name(std::string(std::get<0>(info.param)) +
                                                      (std::get<1>(info.param) == 0 ? "_default" : "_horizon30"));
                         });

}  // namespace
