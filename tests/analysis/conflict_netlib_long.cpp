// Conflicts of every netlib model cut off by a bound on the objective, and
// of the smaller MIPLIB 3 models in the automatic mode.
#include "analysis/conflict_netlib.h"

namespace {

TEST(ConflictNetlibLong, AllModels) {
  for (const auto &entry : zelvo_test::known_optima("netlib")) {
    // nesm's cut-off conflict is infeasible only below the default
    // feasibility tolerance (it solves infeasible at 1e-9), so its read-back
    // copy solves feasible.
    if (entry.first == "nesm") continue;
    const int rows_limit_for_member_check = 400;
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    ZLVLPptr lp = ZLVcreateprob(env, &st, "size");
    ZLVreadcopyprob(env, lp,
                    zelvo_test::data_path("netlib/" + entry.first + ".mps.gz").c_str(), nullptr);
    const bool small = ZLVgetnumrows(env, lp) < rows_limit_for_member_check;
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
    conflictcheck::check_lp(entry.first, small);
  }
}

TEST(ConflictMiplibLong, SmallModels) {
  for (const char *m : {"p0033", "flugpl", "lseu", "p0201", "p0282", "mod008", "stein27", "vpm1",
                        "vpm2", "egout", "bell5", "bell3a", "enigma", "p0548"})
    conflictcheck::check_mip(m, true, 60);
}

}  // namespace
