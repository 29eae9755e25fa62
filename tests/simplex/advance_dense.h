// Dense reference algebra of the basis-inverse and certificate tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "zelvo.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"

namespace densetest {

using Mat = std::vector<std::vector<double>>;

// Gauss-Jordan inverse with partial pivoting.
inline Mat inverse(Mat a) {
  const size_t m = a.size();
  Mat v(m, std::vector<double>(m, 0.0));
  for (size_t i = 0; i < m; ++i) v[i][i] = 1.0;
  for (size_t c = 0; c < m; ++c) {
    size_t p = c;
    for (size_t r = c + 1; r < m; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    std::swap(a[p], a[c]);
    std::swap(v[p], v[c]);
    const double d = a[c][c];
    EXPECT_NE(d, 0.0);
    for (size_t k = 0; k < m; ++k) {
      a[c][k] /= d;
      v[c][k] /= d;
    }
    for (size_t r = 0; r < m; ++r) {
      if (r == c || a[r][c] == 0.0) continue;
      const double f = a[r][c];
      for (size_t k = 0; k < m; ++k) {
        a[r][k] -= f * a[c][k];
        v[r][k] -= f * v[c][k];
      }
    }
  }
  return v;
}

// Frees the problem and closes the environment; a problem the test holds
// scaled with its own factor arrays is unscaled and let go of them first.
inline void close_problem(ZLVENV **env, ZLVLP **lp, bool held_scaled) {
  if (held_scaled) {
    load_unscale_matrix(*lp, detmt_env_clock(*env));
    (*lp)->lpdata->act_rowscale = nullptr;
    (*lp)->lpdata->act_colscale = nullptr;
  }
  ZLVfreeprob(*env, lp);
  ZLVcloseZELVO(env);
}

}  // namespace densetest
