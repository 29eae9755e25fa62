// Fixture of the simplex-engine tests: a small LP built through the API
// with its working columns (range, slack), solution and simplex work
// records, plus dense reference products over the working columns.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/simplex/price.h"

namespace sxtest {

struct Lp {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  int m = 0, n = 0;

  // dense: row-major m x n.
  Lp(int rows, int cols, const std::vector<double> &dense, const char *sense,
     const std::vector<double> &rhs, std::vector<double> obj = {}, std::vector<double> lb = {},
     std::vector<double> ub = {}, int objsen = 1, const std::vector<double> *rng = nullptr)
      : m(rows), n(cols) {
    int st = -1;
    env = env_openzelvo(&st);
    EXPECT_EQ(st, 0);
    lp = ZLVcreateprob(env, &st, "sx");
    EXPECT_EQ(st, 0);
    if (obj.empty()) obj.assign(size_t(n), 1.0);
    if (lb.empty()) lb.assign(size_t(n), 0.0);
    if (ub.empty()) ub.assign(size_t(n), 10.0);
    std::vector<ZLVNNZ> beg;
    std::vector<int> cnt, ind;
    std::vector<double> val;
    for (int j = 0; j < n; ++j) {
      beg.push_back(ZLVNNZ(ind.size()));
      for (int i = 0; i < m; ++i) {
        const double v = dense[size_t(i) * n + j];
        if (v != 0.0) {
          ind.push_back(i);
          val.push_back(v);
        }
      }
      cnt.push_back(int(ind.size()) - int(beg.back()));
    }
    EXPECT_EQ(ZLVcopylp(env, lp, n, m, objsen, obj.data(), rhs.data(), sense, beg.data(),
                        cnt.data(), ind.data(), val.data(), lb.data(), ub.data(),
                        rng != nullptr ? rng->data() : nullptr),
              0);
    EXPECT_EQ(load_build_range_columns(env, lp), 0);
    EXPECT_EQ(load_build_column_ends(env, lp), 0);
    EXPECT_EQ(load_build_slack_list(env, lp), 0);
    EXPECT_EQ(load_set_solution(env, lp, 2), 0);
    EXPECT_EQ(load_set_simplex_data(env, lp, 8, 0.0), 0);
    SimplexWork *w = lp->simplex;
    for (int32_t j = 0; j < lp->lpdata->icols; ++j) w->icol[j] = 0;
    w->valid = 1;
    w->counter[kPriceActiveNnzCounter] = 0;
    for (int32_t j = 0; j < lp->lpdata->wcols; ++j)
      w->counter[kPriceActiveNnzCounter] += lp->lpdata->matcnt[j];
    // All columns at their lower bound, unit columns basic where present.
    int32_t *stat = solution_colstat(lp->solution);
    for (int32_t j = 0; j < N(); ++j) stat[j] = j >= S() ? 1 : 0;
  }
  // Freeing the problem frees its row-wise copy and dual work record.
  ~Lp() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  int32_t S() const { return lp->lpdata->wcols; }
  int32_t N() const { return lp->lpdata->icols_art; }
  int32_t *stat() const { return solution_colstat(lp->solution); }
  // Dense working column j.
  std::vector<double> column(int32_t j) const {
    std::vector<double> a(size_t(m), 0.0);
    SparseVec v;
    sparse_get_column(lp, j, &v);
    for (int32_t k = 0; k < v.count; ++k) a[size_t(v.indices[k])] += v.values[k];
    return a;
  }
  // Reference pivot row: -s_j (a_j^T rho) at nonbasic columns, 0 at basic.
  std::vector<double> pivot_row(const std::vector<double> &rho) const {
    std::vector<double> out(size_t(N()), 0.0);
    for (int32_t j = 0; j < N(); ++j) {
      if (stat()[j] == 1) continue;
      const std::vector<double> a = column(j);
      double s = 0.0;
      for (int i = 0; i < m; ++i) s += a[size_t(i)] * rho[size_t(i)];
      out[size_t(j)] = (stat()[j] == 2 ? 1.0 : -1.0) * s;
    }
    return out;
  }
};

// Owning DenseIndexedVec / SparseVec for the tests.
struct DVec {
  DenseIndexedVec v{};
  ZLVENV *env;
  DVec(ZLVENV *e, int32_t dim) : env(e) {
    EXPECT_EQ(sparse_dvec_alloc(env, &v, dim), 0);
    v.nnz = 0;
  }
  ~DVec() { sparse_dvec_free(env, &v); }
};

struct SVec {
  std::vector<int32_t> idx;
  std::vector<double> val;
  SparseVec v{};
  explicit SVec(const std::vector<double> &dense) {
    for (size_t i = 0; i < dense.size(); ++i)
      if (dense[i] != 0.0) {
        idx.push_back(int32_t(i));
        val.push_back(dense[i]);
      }
    v.count = int32_t(idx.size());
    v.indices = idx.data();
    v.values = val.data();
  }
};

}  // namespace sxtest
