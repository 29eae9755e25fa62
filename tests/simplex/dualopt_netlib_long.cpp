// The dual simplex on every netlib model of the shared data with default
// parameters: optimal with the known objective (relative 1e-6) and primal
// feasible against the model, with scaling left as it is and switched off;
// both solves give the same objective.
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
