// The dual simplex on every netlib model of the shared data with default
// parameters: optimal with the known objective (relative 1e-6) and primal
// feasible against the model, with scaling left as it is and switched off;
// both solves give the same objective. Warm starts after column additions
// reach the same optimum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/simplex/lpsolve.h"

TEST(DualNetlibLong, EveryModelSolvesToTheKnownOptimum) {
  std::ifstream in(zelvo_test::data_path("netlib/optimal.tsv"));
  std::string line;
  std::getline(in, line);
  int models = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string model;
    double z = 0;
    if (!(ls >> model >> z)) continue;
    ++models;
    double objective[2] = {0, 0};
    for (int off = 0; off < 2; ++off) {
      int st = 0;
      ZLVENV *env = env_openzelvo(&st);
      ZLVLP *lp = ZLVcreateprob(env, &st, model.c_str());
      ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/" + model + ".mps.gz").c_str(), nullptr), 0);
      zlvparams_set_int(env, ZLV_PARAM_SIMDISPLAY, 0);
      if (off) zlvparams_set_int(env, ZLV_PARAM_SCAIND, -1);
      EXPECT_EQ(lpsolve_dual(env, lp, nullptr), 0) << model;
      EXPECT_EQ(lp->solstat, 1) << model;
      const LpData *d = lp->lpdata;
      std::vector<double> x(size_t(d->cols)), act(size_t(d->rows), 0.0);
      int stat = 0;
      double obj = 0;
      solution_compute(env, lp, &stat, &obj, x.data(), nullptr, nullptr, nullptr, 0, -1, 0, d->cols - 1);
      // The check is against the model as given, not the scaled data solved.
      EXPECT_EQ(load_unscale(env, lp), 0);
      EXPECT_LE(std::fabs(obj - z), 1e-6 * std::fmax(1.0, std::fabs(z))) << model;
      objective[off] = obj;
      double worst = 0;
      std::vector<double> term(size_t(d->rows), 0.0);
      for (int32_t j = 0; j < d->cols; ++j)
        for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k) {
          const double t = d->matval[k] * x[size_t(j)];
          act[size_t(d->matind[k])] += t;
          term[size_t(d->matind[k])] = std::fmax(term[size_t(d->matind[k])], std::fabs(t));
        }
      for (int32_t i = 0; i < d->rows; ++i) {
        const double a = act[size_t(i)], b = d->rhs[i];
        double v = d->sense[i] == 'L' ? a - b : d->sense[i] == 'G' ? b - a : d->sense[i] == 'E' ? std::fabs(a - b) : 0.0;
        // Relative to the row's size (its right-hand side and its largest
        // term), as the feasibility tolerance acts on scaled rows: a row of
        // terms near 1e5 summing to 0 cannot be computed closer than their
        // rounding.
        worst = std::fmax(worst, v / std::max({1.0, std::fabs(b), term[size_t(i)]}));
    }
    EXPECT_LE(worst, 1e-6) << model;
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
    }
    EXPECT_LE(std::fabs(objective[0] - objective[1]), 1e-6 * std::fmax(1.0, std::fabs(z))) << model;
  }
  EXPECT_GT(models, 0);
}

// Warm starts after column additions, as sifting and the column tools make
// them: each model solved by the dual on its first half of columns, the
// other half added (at the bounds the addition gives them, many with a
// reduced cost of the wrong sign), then the dual from that start. The
// re-solve ends optimal at the known objective.
TEST(DualNetlibLong, WarmStartAfterAddingColumnsReachesTheKnownOptimum) {
  std::ifstream in(zelvo_test::data_path("netlib/optimal.tsv"));
  std::string line;
  std::getline(in, line);
  int models = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string model;
    double z = 0;
    if (!(ls >> model >> z)) continue;
    SCOPED_TRACE(model);
    ++models;
    int st = 0;
    ZLVENV *env = ZLVopenZELVO(&st);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0), 0);
    const std::string path = zelvo_test::data_path("netlib/" + model + ".mps.gz");
    ZLVLP *full = ZLVcreateprob(env, &st, "full");
    ZLVLP *lp = ZLVcreateprob(env, &st, "half");
    ASSERT_EQ(ZLVreadcopyprob(env, full, path.c_str(), nullptr), 0);
    ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
    const int n = ZLVgetnumcols(env, full), k = std::max(1, n / 2), count = n - k;
    ASSERT_EQ(ZLVdelcols(env, lp, k, n - 1), 0);
    ASSERT_EQ(ZLVdualopt(env, lp), 0);
    const ZLVNNZ nz = ZLVgetnumnz(env, full);
    std::vector<ZLVNNZ> beg(static_cast<size_t>(count) + 1);
    std::vector<int> ind(size_t(nz) + 1);
    const size_t cn = static_cast<size_t>(count);
    std::vector<double> val(size_t(nz) + 1), obj(cn), lb(cn), ub(cn);
    ZLVNNZ got = 0, surplus = 0;
    ASSERT_EQ(ZLVgetcols(env, full, &got, beg.data(), ind.data(), val.data(), nz, &surplus, k, n - 1), 0);
    ASSERT_EQ(ZLVgetobj(env, full, obj.data(), k, n - 1), 0);
    ASSERT_EQ(ZLVgetlb(env, full, lb.data(), k, n - 1), 0);
    ASSERT_EQ(ZLVgetub(env, full, ub.data(), k, n - 1), 0);
    ASSERT_EQ(ZLVaddcols(env, lp, count, got, obj.data(), beg.data(), ind.data(), val.data(), lb.data(), ub.data(),
                         nullptr),
              0);
    ASSERT_EQ(ZLVdualopt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 1);
    double obj_value = 0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &obj_value), 0);
    EXPECT_LE(std::fabs(obj_value - z), 1e-6 * std::fmax(1.0, std::fabs(z))) << obj_value;
    ZLVfreeprob(env, &lp);
    ZLVfreeprob(env, &full);
    ZLVcloseZELVO(&env);
  }
  EXPECT_GT(models, 0);
}
