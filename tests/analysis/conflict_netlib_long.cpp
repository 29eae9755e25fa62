// Conflicts of every netlib model cut off by a bound on the objective, and
// of the smaller MIPLIB 3 models in the automatic mode; one case per model.
#include "analysis/conflict_netlib.h"
#include "support/support.h"

#include <string>
#include <vector>

namespace {

// nesm's cut-off conflict is infeasible only below the default feasibility
// tolerance (it solves infeasible at 1e-9), so its read-back copy solves
// feasible: it is left out.
std::vector<std::string> netlib_names() {
  std::vector<std::string> v;
  for (const auto &entry : zelvo_test::known_optima("netlib"))
    if (entry.first != "nesm") v.push_back(entry.first);
  return v;
}

class ConflictNetlibLong : public ::testing::TestWithParam<std::string> {};

TEST_P(ConflictNetlibLong, CutOffConflict) {
  const std::string &name = GetParam();
  const int rows_limit_for_member_check = 400;
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "size");
  ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/" + name + ".mps.gz").c_str(), nullptr);
  const bool small = ZLVgetnumrows(env, lp) < rows_limit_for_member_check;
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  conflictcheck::check_lp(name, small);
}

INSTANTIATE_TEST_SUITE_P(Netlib, ConflictNetlibLong, ::testing::ValuesIn(netlib_names()),
                         [](const auto &info) { return zelvo_test::test_name(info.param); });

class ConflictMiplibLong : public ::testing::TestWithParam<const char *> {};

TEST_P(ConflictMiplibLong, AutomaticMode) { conflictcheck::check_mip(GetParam(), true, 60); }

INSTANTIATE_TEST_SUITE_P(SmallModels, ConflictMiplibLong,
                         ::testing::Values("p0033", "flugpl", "lseu", "p0201", "p0282", "mod008",
                                           "stein27", "vpm1", "vpm2", "egout", "bell5", "bell3a",
                                           "enigma", "p0548"),
                         [](const auto &info) { return zelvo_test::test_name(info.param); });

}  // namespace
