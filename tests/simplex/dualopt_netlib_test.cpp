// The dual simplex on small netlib models: optimal with the known
// objective, primal feasible when checked against the model, for every
// dual pricing mode; the same iteration count and objective bits on a
// second solve.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/lpsolve.h"

namespace {

std::map<std::string, double> optimal_values() {
  std::map<std::string, double> v;
  std::ifstream in(zelvo_test::data_path("netlib/optimal.tsv"));
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string name;
    double z = 0;
    if (ls >> name >> z) v[name] = z;
  }
  return v;
}

struct Solve {
  int32_t rows = 0;
  double ticks = 0;
  int status = -1;
  int solstat = -1;
  int64_t iterations = -1;
  double objective = 0;
  double worst_row = 0;  // largest row violation of x against the model
  double worst_bound = 0;
};

// Models with more than max_rows rows are read but not solved.
Solve solve(const std::string &model, int pricing, int32_t max_rows = 2147483647) {
  Solve r;
  int st = 0;
  ZLVENV *env = env_openzelvo(&st);
  ZLVLP *lp = ZLVcreateprob(env, &st, model.c_str());
  EXPECT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/" + model + ".mps.gz").c_str(), nullptr), 0);
  zlvparams_set_int(env, ZLV_PARAM_DPRIIND, pricing);
  zlvparams_set_int(env, ZLV_PARAM_SIMDISPLAY, 0);
  r.rows = lp->lpdata->rows;
  if (r.rows > max_rows) {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
    return r;
  }
  double t0 = 0, t1 = 0;
  detmt_get_dettime(env, &t0);
  r.status = lpsolve_dual(env, lp, nullptr);
  detmt_get_dettime(env, &t1);
  r.ticks = t1 - t0;
  r.solstat = lp->solstat;
  r.iterations = lp->solution->lscalar[0];
  const LpData *d = lp->lpdata;
  std::vector<double> x(size_t(d->cols)), act(size_t(d->rows), 0.0);
  int stat = 0;
  solution_compute(env, lp, &stat, &r.objective, x.data(), nullptr, nullptr, nullptr, 0, -1, 0, d->cols - 1);
  // The check is against the model as given, not the scaled data solved.
  EXPECT_EQ(load_unscale(env, lp), 0);
  for (int32_t j = 0; j < d->cols; ++j) {
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k)
      act[size_t(d->matind[k])] += d->matval[k] * x[size_t(j)];
    r.worst_bound = std::fmax(r.worst_bound, std::fmax(d->lb[j] - x[size_t(j)], x[size_t(j)] - d->ub[j]));
  }
  for (int32_t i = 0; i < d->rows; ++i) {
    const double a = act[size_t(i)], b = d->rhs[i];
    double v = 0;
    switch (d->sense[i]) {
      case 'L': v = a - b; break;
      case 'G': v = b - a; break;
      case 'E': v = std::fabs(a - b); break;
      case 'R': {
        const double lo = d->rngval[i] >= 0 ? b : b + d->rngval[i];
        const double hi = d->rngval[i] >= 0 ? b + d->rngval[i] : b;
        v = std::fmax(lo - a, a - hi);
        break;
      }
    }
    r.worst_row = std::fmax(r.worst_row, v);
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return r;
}

}  // namespace

TEST(DualNetlib, SmallModelsSolveToTheKnownOptimum) {
  const std::map<std::string, double> opt = optimal_values();
  for (const char *model : {"afiro", "sc50a", "sc50b", "adlittle", "blend"}) {
    ASSERT_EQ(opt.count(model), 1u) << model;
    const double z = opt.at(model);
    for (int pricing : {0, 1, 2, 3, 4, 5, 6}) {
      const Solve r = solve(model, pricing);
      EXPECT_EQ(r.status, 0) << model << " pricing " << pricing;
      EXPECT_EQ(r.solstat, 1) << model << " pricing " << pricing;
      EXPECT_LE(std::fabs(r.objective - z), 1e-6 * std::fmax(1.0, std::fabs(z))) << model << " pricing " << pricing;
      EXPECT_LE(r.worst_row, 1e-6) << model << " pricing " << pricing;
      EXPECT_LE(r.worst_bound, 1e-6) << model << " pricing " << pricing;
    }
  }
}

TEST(DualNetlib, SecondSolveRepeatsTheFirst) {
  const Solve a = solve("adlittle", 0), b = solve("adlittle", 0);
  EXPECT_EQ(a.iterations, b.iterations);
  EXPECT_EQ(a.ticks, b.ticks);
  EXPECT_EQ(a.objective, b.objective);
}

// The smaller half of the netlib models (up to 400 rows) with default
// pricing; the long test covers them all.
TEST(DualNetlib, SmallAndMediumHalf) {
  int models = 0;
  for (const auto &[model, z] : optimal_values()) {
    const Solve r = solve(model, 0, 400);
    if (r.rows > 400) continue;
    ++models;
    EXPECT_EQ(r.solstat, 1) << model;
    EXPECT_LE(std::fabs(r.objective - z), 1e-6 * std::fmax(1.0, std::fabs(z))) << model;
  }
  EXPECT_GE(models, 20);
}
