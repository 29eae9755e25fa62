// A netlib model of the shared data read into a problem with its slack and
// range columns built, for factorising its bases directly: the slack basis,
// a greedy crash basis or (after a solve) the optimal one.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"

namespace zelvo_test {

struct NetlibModel {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  // With solve set the model is solved by the dual simplex and keeps its
  // optimal basis; otherwise it gets an empty basis head to fill.
  explicit NetlibModel(const std::string &name, bool solve = false) {
    int st = -1;
    env = env_openzelvo(&st);
    EXPECT_EQ(st, 0);
    lp = ZLVcreateprob(env, &st, name.c_str());
    EXPECT_EQ(st, 0);
    EXPECT_EQ(ZLVreadcopyprob(env, lp, data_path("netlib/" + name + ".mps.gz").c_str(), nullptr), 0);
    zlvparams_set_int(env, ZLV_PARAM_SIMDISPLAY, 0);
    zlvparams_set_int(env, ZLV_PARAM_PREIND, 0);
    if (solve) {
      EXPECT_EQ(ZLVdualopt(env, lp), 0) << name;
    } else {
      EXPECT_EQ(load_build_range_columns(env, lp), 0);
      EXPECT_EQ(load_build_slack_list(env, lp), 0);
      EXPECT_EQ(load_set_solution(env, lp, 2), 0);
    }
  }
  ~NetlibModel() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  NetlibModel(const NetlibModel &) = delete;
  NetlibModel &operator=(const NetlibModel &) = delete;
  LpData *d() const { return lp->lpdata; }
  int32_t *head() const { return solution_head(lp->solution); }
  // Unit column of row r (slack, range or artificial), appending an
  // artificial column when the row has none.
  int32_t unit_column(int32_t r) {
    for (int32_t v = d()->cols; v < d()->wcols; ++v)
      if (d()->matcnt[v] > 0 && d()->matind[d()->matbeg[v]] == r) return v;
    return simputil_find_or_add_artificial(env, lp, r, nullptr);
  }
  void slack_basis() {
    for (int32_t r = 0; r < d()->rows; ++r) head()[r] = unit_column(r);
  }
  // Greedy triangular crash: structural columns in order take an uncovered
  // row where their entry is largest in magnitude among the column's
  // uncovered rows (at least 0.5); rows left uncovered keep their unit
  // column. Later columns may have entries in earlier pivot rows, so the
  // basis need not be triangular and may be singular (the driver repairs
  // it). With later_ties a column takes the last of its equal largest
  // entries, otherwise the first. Returns the number of structural columns
  // taken.
  int32_t crash_basis(bool later_ties = false) {
    const int32_t m = d()->rows;
    std::vector<int32_t> by_row(size_t(m), -1);
    int32_t taken = 0;
    for (int32_t j = 0; j < d()->cols; ++j) {
      int32_t best = -1;
      double bv = 0.0;
      for (int64_t q = d()->matbeg[j]; q < d()->matbeg[j] + d()->matcnt[j]; ++q) {
        double v = std::fabs(d()->matval[q]);
        if (by_row[size_t(d()->matind[q])] < 0 && (v > bv || (later_ties && v == bv))) {
          bv = v;
          best = d()->matind[q];
        }
      }
      if (best >= 0 && bv >= 0.5) {
        by_row[size_t(best)] = j;
        ++taken;
      }
    }
    for (int32_t r = 0; r < m; ++r) head()[r] = by_row[size_t(r)] >= 0 ? by_row[size_t(r)] : unit_column(r);
    return taken;
  }
};

}  // namespace zelvo_test
