// Conflicts of real models made infeasible by a bound on the objective:
// the row "objective <= optimum - max(1, 1e-3 |optimum|)" is added to a
// model of the test set, the refinement must end with a conflict, the
// written conflict must read back infeasible, and (for a minimal one)
// every member dropped alone must leave a feasible problem.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/conflict_fixture.h"
#include "support/support.h"
#include "zelvo.h"

namespace conflictcheck {

using conflictfix::Env;

// Reads the model and adds the objective row; false when it cannot.
inline bool load_cut_model(Env &e, const std::string &folder, const std::string &model) {
  const double opt = zelvo_test::known_optimum(folder, model);
  if (ZLVreadcopyprob(e.env, e.lp, zelvo_test::data_path(folder + "/" + model + ".mps.gz").c_str(),
                      nullptr) != 0)
    return false;
  const int n = ZLVgetnumcols(e.env, e.lp);
  std::vector<double> obj(static_cast<size_t>(n));
  ZLVgetobj(e.env, e.lp, obj.data(), 0, n - 1);
  double offset = 0;
  ZLVgetobjoffset(e.env, e.lp, &offset);
  std::vector<int> ind;
  std::vector<double> val;
  for (int j = 0; j < n; ++j)
    if (obj[size_t(j)] != 0) ind.push_back(j), val.push_back(obj[size_t(j)]);
  const double rhs = opt - std::max(1.0, 1e-3 * std::fabs(opt)) - offset;
  const char sense = 'L';
  const ZLVNNZ beg = 0;
  return ZLVaddrows(e.env, e.lp, 0, 1, int(ind.size()), &rhs, &sense, &beg, ind.data(), val.data(),
                    nullptr, nullptr) == 0;
}

// What one refinement gave.
struct Outcome {
  int status = 0, stat = 0, rows = 0, cols = 0;
};

inline Outcome refine(Env &e) {
  Outcome o;
  o.status = ZLVrefineconflict(e.env, e.lp, &o.rows, &o.cols);
  o.stat = ZLVgetstat(e.env, e.lp);
  return o;
}

inline void check_lp(const std::string &model, bool each_member) {
  SCOPED_TRACE(model);
  Env e(model.c_str());
  ASSERT_TRUE(load_cut_model(e, "netlib", model));
  const Outcome o = refine(e);
  ASSERT_EQ(o.status, 0);
  ASSERT_EQ(o.stat, 31);
  EXPECT_GT(o.rows + o.cols, 0);
  const conflictfix::Conflict c = conflictfix::read_conflict(e);
  EXPECT_EQ(int(c.rows.size()), o.rows);
  EXPECT_EQ(int(c.cols.size()), o.cols);
  conflictfix::written_conflict_is_infeasible(e, "conflict_" + model + ".lp");
  if (each_member) conflictfix::each_member_is_needed(e, c);
}

// Mode 0 on a MILP: a conflict (minimal or not) whose LP file ends
// infeasible under the MIP optimiser.
// With a time limit the refinement may stop with 33 instead (allowed when
// stop_ok), and then the file is not solved.
inline void check_mip(const std::string &model, bool stop_ok = false, double tilim = 120) {
  SCOPED_TRACE(model);
  Env e(model.c_str());
  ASSERT_TRUE(load_cut_model(e, "miplib3", model));
  ZLVsetdblparam(e.env, ZLV_PARAM_TILIM, tilim);
  const Outcome o = refine(e);
  EXPECT_TRUE(o.status == 0 || o.status == 1720) << o.status;
  if (stop_ok && o.stat == 33) return;
  EXPECT_TRUE(o.stat == 31 || o.stat == 32) << o.stat;
  const std::string file = "conflict_" + model + ".lp";
  ASSERT_EQ(ZLVclpwrite(e.env, e.lp, file.c_str()), 0);
  int st = 0;
  ZLVLPptr q = ZLVcreateprob(e.env, &st, "back");
  ASSERT_EQ(ZLVreadcopyprob(e.env, q, file.c_str(), nullptr), 0);
  if (ZLVgetprobtype(e.env, q) == 1) {
    ZLVmipopt(e.env, q);
    // 108: the time limit came before the proof, with no solution found;
    // 119: infeasible, read as infeasible or unbounded after a presolve with
    // dual reductions.
    const int back = ZLVgetstat(e.env, q);
    EXPECT_TRUE(back == 103 || back == 119 || (stop_ok && back == 108)) << back;
  } else {
    ZLVlpopt(e.env, q);
    EXPECT_EQ(ZLVgetstat(e.env, q), 3);
  }
  ZLVfreeprob(e.env, &q);
  std::remove(file.c_str());
}

}  // namespace conflictcheck
