// Feasibility of a point on a model as the public interface gives it: the
// largest bound or row violation, each divided by 1 + |the limit it
// passes|. Rows are read with ZLVgetrows, so the check is independent of
// the library's own residuals.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "barrier/kkt_check.h"
#include "support/support.h"
#include "zelvo.h"

namespace qpfeas {

inline double violation(const zelvo_test::KktModel &md, const std::vector<double> &x) {
  double worst = 0.0;
  auto over = [&](double amount, double limit) {
    if (amount > 0.0) worst = std::max(worst, amount / (1.0 + std::fabs(limit)));
  };
  std::vector<double> ax(size_t(md.m) + 1, 0.0);
  for (int j = 0; j < md.n; ++j) {
    const double xj = x[size_t(j)], l = md.lb[size_t(j)], u = md.ub[size_t(j)];
    if (l > -1e20) over(l - xj, l);
    if (u < 1e20) over(xj - u, u);
    for (ZLVNNZ k = md.abeg[size_t(j)]; k < md.abeg[size_t(j) + 1]; ++k)
      ax[size_t(md.aind[size_t(k)])] += md.aval[size_t(k)] * xj;
  }
  for (int i = 0; i < md.m; ++i) {
    double lo, hi;
    zelvo_test::kkt_row_range(md, i, &lo, &hi);
    if (lo > -1e20) over(lo - ax[size_t(i)], lo);
    if (hi < 1e20) over(ax[size_t(i)] - hi, hi);
  }
  return worst;
}

// The relative error of obj against the known optimum z: relative, and
// absolute for an optimum near 0.
inline double objective_error(double obj, double z) { return std::fabs(obj - z) / std::max(1.0, std::fabs(z)); }

// Solves a model of the QP set by the primal (1) or dual (2) QP simplex,
// one thread, presolve on or off, and expects status 1 at the known
// optimum with a point feasible within 1e-6.
inline void expect_simplex_optimum(const std::string &name, int method, int preind) {
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, preind);
  ZLVLP *lp = ZLVcreateprob(env, &st, name.c_str());
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("qp/" + name + ".qps.gz").c_str(), nullptr), 0);
  EXPECT_EQ(method == 1 ? ZLVprimopt(env, lp) : ZLVdualopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
  double obj = 0.0;
  EXPECT_EQ(ZLVgetobjval(env, lp, &obj), 0);
  EXPECT_LE(objective_error(obj, zelvo_test::known_optimum("qp", name)), 1e-6) << obj;
  const zelvo_test::KktModel md = zelvo_test::kkt_model(env, lp);
  std::vector<double> x(size_t(md.n) + 1);
  EXPECT_EQ(ZLVgetx(env, lp, x.data(), 0, md.n - 1), 0);
  EXPECT_LE(violation(md, x), 1e-6);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace qpfeas
