// The integer passes on the MIPLIB 3 models: each model's presolve state
// goes through the row, singleton-column and set passes; the problem left
// in the state, solved as it stands, reaches the known optimum.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mippass_fixture.h"
#include "support/support.h"
#include "zelvo/presolve/presolve_lp.h"

using namespace mippass;

namespace {

// Runs the presolve passes on real models and judges them by solving what remains. The test reads
// each model into the fixture's lp, builds a state on it and applies the passes in place, so each
// pass sees the bounds and coefficients the earlier ones left. load_state then copies the live
// part of that state into a separate problem, whose result is compared with the known optimum of
// the full model.
class MiplibPasses : public PassFixture {
 protected:
  // Loads the problem left in lp's state into out (offset included).
  int load_state(ZLVLPptr out) {
    const PresolveState *ps = lp->presolve;
    // Maps a state column to its index in the compacted problem; -1 marks a removed column.
    std::vector<int> pos(size_t(ps->ncols), -1);
    std::vector<double> obj, lb, ub;
    std::string ctype;
    int n = 0;
    for (int32_t j = 0; j < ps->ncols; ++j) {
      // A count of 0 is an empty column, kept because its cost and bounds still count in the
      // objective.
      if (ps->col_count0[j] < 0) continue;
      pos[size_t(j)] = n++;
      obj.push_back(ps->obj[j]);
      lb.push_back(ps->lb[j]);
      ub.push_back(ps->ub[j]);
      ctype.push_back(ps->ctype[j] == 'B' || ps->ctype[j] == 'I' ? ps->ctype[j] : 'C');
    }
    // The state is read by rows but ZLVcopylp takes columns, so entries are gathered per column
    // first.
    std::vector<std::vector<int>> ci(static_cast<size_t>(n));
    std::vector<std::vector<double>> cv(static_cast<size_t>(n));
    std::vector<double> rhs;
    std::string sense;
    int m = 0;
    for (int32_t i = 0; i < ps->nrows; ++i) {
      if (ps->row_count[i] < 0) continue;
      for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
        const int32_t j = ps->row_colidx[k];
        // Rows can still list removed columns; without this skip their pos of -1 would be used as
        // an index.
        if (ps->col_count0[j] <= 0 || ps->row_value[k] == 0) continue;
        ci[size_t(pos[size_t(j)])].push_back(m);
        cv[size_t(pos[size_t(j)])].push_back(ps->row_value[k]);
      }
      rhs.push_back(ps->rhs[i]);
      sense.push_back(ps->sense[i]);
      ++m;
    }
    std::vector<int> beg, cnt, ind;
    std::vector<double> val;
    for (int j = 0; j < n; ++j) {
      // Columns with 2, 0 and 3 entries get beg 0, 2, 2 and cnt 2, 0, 3.
      beg.push_back(int(ind.size()));
      cnt.push_back(int(ci[size_t(j)].size()));
      ind.insert(ind.end(), ci[size_t(j)].begin(), ci[size_t(j)].end());
      val.insert(val.end(), cv[size_t(j)].begin(), cv[size_t(j)].end());
    }
    // Padding outside every column's count, so the arrays are not empty even when no entry is
    // left.
    ind.push_back(0);
    val.push_back(0);
    int s = ZLVcopylp(handle, out, n, m, int(ps->obj_sense), obj.data(), rhs.data(), sense.data(),
                      beg.data(), cnt.data(), ind.data(), val.data(), lb.data(), ub.data(), nullptr);
    if (s == 0) s = ZLVcopyctype(handle, out, ctype.c_str());
    // Carries the constant part of the objective, without which the result could not be compared
    // with the full model's optimum.
    if (s == 0) s = ZLVchgobjoffset(handle, out, ps->obj_offset);
    return s;
  }
};

TEST_F(MiplibPasses, ReducedModelsKeepTheirOptima) {
  ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_TILIM, 60), 0);
  // Presolve is off so that the solver works on the passes' own output.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  int solved = 0;
  for (const auto &[name, optimum] : zelvo_test::known_optima("miplib3")) {
    SCOPED_TRACE(name);
    // lp is reused for each model, so the previous model's state goes first.
    if (lp->presolve != nullptr) preutil_free_presolve(env, lp);
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("miplib3/" + name + ".mps.gz").c_str(), nullptr), 0);
    ASSERT_EQ(preutil_create_presolve(env, lp, nullptr, 0, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    preutil_row_activities(ps, clk());
    mippreso_count_row_integers(ps, clk());
    int s = mippreso_strengthen_bounds(env, lp, nullptr);
    ASSERT_EQ(s, 0);
    mippreso_reduce_coefficients(ps, clk());
    ASSERT_EQ(mippreso_fix_dominated_singletons(env, lp), 0);
    int32_t counter = 0;
    ASSERT_EQ(mippreso_dual_bounds_from_singletons(env, ps, &counter), 0);
    // The passes in between may have changed bounds and coefficients, so activities are recomputed
    // before strengthening again.
    preutil_row_activities(ps, clk());
    ASSERT_EQ(mippreso_strengthen_bounds(env, lp, nullptr), 0);
    mippreso_reduce_coefficients(ps, clk());
    RecordProperty(name + "_bounds_coefs_cols",
                   std::to_string(ps->bounds_tightened) + " " + std::to_string(ps->coefs_modified) +
                       " " + std::to_string(ps->cols_removed));
    int status = 0;
    ZLVLPptr red = ZLVcreateprob(handle, &status, "reduced");
    ASSERT_EQ(load_state(red), 0);
    ASSERT_EQ(ZLVmipopt(handle, red), 0);
    const int stat = ZLVgetstat(handle, red);
    if (stat == 101 || stat == 102) {
      double z = 0;
      ASSERT_EQ(ZLVgetobjval(handle, red, &z), 0);
      // The absolute term leaves slack when the optimum is 0; an optimum of 1000 allows 0.10001.
      EXPECT_NEAR(z, optimum, 1e-4 * std::fabs(optimum) + 1e-5) << name;
      ++solved;
    } else {
      // Unfinished: the best bound may not pass the optimum.
      double bound = 0;
      if (ZLVgetbestobjval(handle, red, &bound) == 0) {
        EXPECT_LE(bound, optimum + 1e-4 * std::fabs(optimum) + 1e-5) << name;
      }
    }
    ZLVfreeprob(handle, &red);
  }
  RecordProperty("solved", solved);
  // Unfinished models pass on a bound alone, so at least six must be solved for the run to count.
  EXPECT_GT(solved, 5);
}

}  // namespace
