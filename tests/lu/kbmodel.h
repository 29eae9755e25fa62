// Test models for kernel B and the basis-selection code: a problem with
// the columns of a dense matrix and its slack list.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lutestutil.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/lu/factor.h"
#include "zelvo/model/load.h"

namespace zelvo_test {

// A problem with the columns of a dense matrix (row senses given), its
// column ends and slack list built, and a solution record for the header.
struct Model {
  ZLVENV *handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  DenseMatrix a;

  Model(const DenseMatrix &mat, const std::string &sense) : a(mat) {
    int status = -1;
    handle = ZLVopenZELVO(&status);
    env = api_inner_env(handle);
    lp = ZLVcreateprob(handle, &status, "kb");
    std::vector<ZLVNNZ> beg;
    std::vector<int32_t> cnt, ind;
    std::vector<double> val, obj(size_t(a.k), 0.0), lb(size_t(a.k), 0.0), ub(size_t(a.k), 1e30),
        rhs(size_t(a.m), 1.0);
    for (int32_t j = 0; j < a.k; ++j) {
      beg.push_back(ZLVNNZ(ind.size()));
      for (int32_t i = 0; i < a.m; ++i) {
        if (a.at(i, j) != 0.0) {
          ind.push_back(i);
          val.push_back(a.at(i, j));
        }
      }
      cnt.push_back(int32_t(ind.size() - size_t(beg.back())));
    }
    EXPECT_EQ(ZLVcopylp(handle, lp, a.k, a.m, 1, obj.data(), rhs.data(), sense.data(), beg.data(),
                        cnt.data(), ind.data(), val.data(), lb.data(), ub.data(), nullptr),
              0);
    EXPECT_EQ(load_build_column_ends(env, lp), 0);
    EXPECT_EQ(load_build_slack_list(env, lp), 0);
    EXPECT_EQ(load_set_solution(env, lp, 1), 0);
  }
  ~Model() {
    ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
  int32_t n() const { return a.k; }
  int32_t m() const { return a.m; }
  // Dense columns of the listed variables (structural, or slack/unit).
  DenseMatrix columns(const std::vector<int32_t> &vars) const {
    const LpData *d = lp->lpdata;
    DenseMatrix b(a.m, int32_t(vars.size()));
    for (size_t p = 0; p < vars.size(); ++p) {
      int32_t v = vars[p];
      if (v < a.k) {
        for (int32_t i = 0; i < a.m; ++i) b.at(i, int32_t(p)) = a.at(i, v);
      } else {
        b.at(d->slack_rows[v - d->wcols], int32_t(p)) = d->slack_coef[v - d->wcols];
      }
    }
    return b;
  }
  int32_t slack_of(int32_t row) const {
    const LpData *d = lp->lpdata;
    for (int32_t s = 0; s < d->icols - d->wcols; ++s)
      if (d->slack_rows[s] == row) return d->wcols + s;
    return -1;
  }
};

// Rows 0..4 ('L'); c2 = c0 + c1 and c4 = 2 c3 are dependent, row 4 is
// touched only by c5.
inline DenseMatrix rank_three() {
  DenseMatrix a(5, 6);
  a.at(0, 0) = 1;  a.at(1, 0) = 1;
  a.at(1, 1) = 1;  a.at(2, 1) = 2;
  a.at(0, 2) = 1;  a.at(1, 2) = 2;  a.at(2, 2) = 2;
  a.at(0, 3) = 0.5; a.at(3, 3) = 1;
  a.at(0, 4) = 1;  a.at(3, 4) = 2;
  a.at(4, 5) = 3;  a.at(2, 5) = 0.3;
  return a;
}

inline int32_t dense_rank(DenseMatrix b) {
  int32_t r = 0;
  for (int32_t j = 0; j < b.k && r < b.m; ++j) {
    int32_t p = -1;
    double best = 1e-9;
    for (int32_t i = r; i < b.m; ++i)
      if (std::abs(b.at(i, j)) > best) best = std::abs(b.at(p = i, j));
    if (p < 0) continue;
    for (int32_t c = 0; c < b.k; ++c) std::swap(b.at(r, c), b.at(p, c));
    for (int32_t i = r + 1; i < b.m; ++i) {
      double f = b.at(i, j) / b.at(r, j);
      for (int32_t c = j; c < b.k; ++c) b.at(i, c) -= f * b.at(r, c);
    }
    ++r;
  }
  return r;
}

}  // namespace zelvo_test
