// Every MIPLIB 3 model solved with presolve off (ZLV_PARAM_PREIND 0) under a
// deterministic limit, checked as the default runs are; and at the default
// settings the solve prints the presolve log and leaves every parameter as
// it was.
#include <cstdio>
#include <string>
#include <vector>

#include "mip/miplib3_check.h"
#include "zelvo/env/zlvparams.h"

namespace {

// Both suites below run over this table, but only the presolve-off one uses the tick limits; the
// log suite takes just the names.
const miplib3::Case kModels[] = {
    {"bell3a", 10000},  {"bell5", 10000},   {"blend2", 10000}, {"dcmulti", 10000}, {"egout", 10000},
    {"enigma", 10000},  {"fixnet6", 10000}, {"flugpl", 10000}, {"gesa2", 10000},   {"gt2", 10000},
    {"khb05250", 10000}, {"l152lav", 10000}, {"lseu", 10000},  {"misc03", 10000},  {"mod008", 10000},
    {"mod010", 10000},  {"p0033", 10000},   {"p0201", 10000},  {"p0282", 10000},   {"p0548", 10000},
    {"qnet1", 10000},   {"rgn", 10000},     {"stein27", 10000}, {"vpm1", 10000},   {"vpm2", 10000},
};

class Miplib3PresolveOff : public ::testing::TestWithParam<miplib3::Case> {};

// Zero threads and a gap of -1 make solve_and_check leave the thread, parallel mode and gap
// parameters alone, so PREIND is the only integer parameter passed in for the solve. Stopping at
// the limit also passes, provided the best bound does not go past the known optimum.
TEST_P(Miplib3PresolveOff, OptimumOrValidBound) {
  miplib3::solve_and_check(GetParam().name, GetParam().dettilim, 0, -1, {{ZLV_PARAM_PREIND, 0}});
}

INSTANTIATE_TEST_SUITE_P(Models, Miplib3PresolveOff, ::testing::ValuesIn(kModels), miplib3::case_name);

// Every parameter's value as text, in the catalogue's order.
std::vector<std::string> parameter_values(ZLVENVptr env) {
  int n = 0;
  const ParamDescriptor *t = zlvparams_table(&n);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    // Cleared for each entry, so a parameter that none of the three getters accepts yields an
    // empty string.
    char buf[64] = {0};
    int v = 0;
    ZLVLONG l = 0;
    double d = 0;
    // The getters are tried in turn and the first to return 0 supplies the text, so the
    // parameter's type need not be looked up.
    if (ZLVgetintparam(env, t[i].id, &v) == 0) std::snprintf(buf, sizeof buf, "%d", v);
    else if (ZLVgetlongparam(env, t[i].id, &l) == 0) std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(l));
    else if (ZLVgetdblparam(env, t[i].id, &d) == 0) std::snprintf(buf, sizeof buf, "%.17g", d);
    // One string is pushed per table entry, whatever the getters return, so index i here matches
    // t[i] in the caller.
    out.push_back(buf);
  }
  return out;
}

class Miplib3PresolveLog : public ::testing::TestWithParam<miplib3::Case> {};

// Takes a snapshot of the parameters on either side of one solve and compares them entry by entry,
// while the results channel is collected in a string for the log checks.
TEST_P(Miplib3PresolveLog, LinesPrintedAndParametersKept) {
  const std::string name = GetParam().name;
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  std::string log;
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, logc = nullptr;
  ASSERT_EQ(ZLVgetchannels(env, &results, &warning, &error, &logc), 0);
  ASSERT_EQ(ZLVaddfuncdest(env, results, &log, miplib3::collect_text), 0);
  ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, 2000), 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, name.c_str());
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/" + name + ".mps.gz").c_str(), nullptr), 0);
  // Taken after the test's own settings, so the screen switch and the 2000 tick limit are in both
  // snapshots and do not show up as differences.
  const std::vector<std::string> before = parameter_values(env);
  EXPECT_EQ(ZLVmipopt(env, lp), 0);
  const std::vector<std::string> after = parameter_values(env);
  int n = 0;
  const ParamDescriptor *t = zlvparams_table(&n);
  for (int i = 0; i < n; ++i) EXPECT_EQ(before[size_t(i)], after[size_t(i)]) << "parameter " << t[i].id;
  // Only the fixed start of each line is searched for, since the figures after it vary by model
  // and run.
  EXPECT_NE(log.find("Tried aggregator "), std::string::npos) << log;
  EXPECT_NE(log.find("Presolve time = "), std::string::npos) << log;
  // The channel holds the address of the local string, so it is detached before the environment
  // closes.
  ZLVdelfuncdest(env, results, &log, miplib3::collect_text);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

INSTANTIATE_TEST_SUITE_P(Models, Miplib3PresolveLog, ::testing::ValuesIn(kModels), miplib3::case_name);

}  // namespace
