/*
 * Looks up reference optima and runs netlib models for the barrier tests, then measures how far a
 * solution is from feasible. A BarRun owns an environment and one problem, and a test reads a
 * model into it, optimises and passes both handles on to be checked. The check fetches the model
 * again through the public calls and recomputes row activities and reduced costs from it, so it
 * does not rely on the solver's own residuals.
 */
#include "barfix.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/support.h"

namespace zelvo_test {

double netlib_optimum(const std::string &model) {
  std::ifstream in(data_path("netlib/optimal.tsv"));
  std::string line, name;
  double z = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    // A line without a number as its second field is skipped.
    if (ls >> name >> z && name == model) return z;
  }
  // NaN makes a later tolerance comparison false, so an unknown model fails its test.
  return NAN;
}

BarRun::BarRun() {
  int st = 0;
  env = ZLVopenZELVO(&st);
  if (env != nullptr) {
    ZLVsetintparam(env, ZLVPARAM_Barrier_Display, 0);
    ZLVsetintparam(env, ZLVPARAM_Simplex_Display, 0);
  }
}

BarRun::~BarRun() {
  // The problem goes first, since freeing it needs the open environment.
  if (lp != nullptr) ZLVfreeprob(env, &lp);
  if (env != nullptr) ZLVcloseZELVO(&env);
}

int BarRun::read(const std::string &model) {
  int st = 0;
  lp = ZLVcreateprob(env, &st, model.c_str());
  if (st != 0) return st;
  // On a failed read lp stays set, and the destructor frees it.
  return ZLVreadcopyprob(env, lp, data_path("netlib/" + model + ".mps.gz").c_str(), nullptr);
}

SolutionCheck check_solution(ZLVENV *env, ZLVLP *lp) {
  const int n = ZLVgetnumcols(env, lp), m = ZLVgetnumrows(env, lp);
  const size_t N = static_cast<size_t>(n), M = static_cast<size_t>(m);
  std::vector<double> x(N), dj(N), pi(M), c(N), lb(N), ub(N), rhs(M), rng(M, 0.0), act(M, 0.0), red(N),
      size(M, 0.0);
  std::vector<char> sense(M);
  SolutionCheck out;
  if (ZLVgetx(env, lp, x.data(), 0, n - 1) != 0 || ZLVgetpi(env, lp, pi.data(), 0, m - 1) != 0 ||
      ZLVgetdj(env, lp, dj.data(), 0, n - 1) != 0) {
    // With no solution to fetch, infinity exceeds whatever tolerance the caller applies.
    out.primal = out.dual = INFINITY;
    return out;
  }
  ZLVgetobj(env, lp, c.data(), 0, n - 1);
  ZLVgetlb(env, lp, lb.data(), 0, n - 1);
  ZLVgetub(env, lp, ub.data(), 0, n - 1);
  ZLVgetrhs(env, lp, rhs.data(), 0, m - 1);
  ZLVgetsense(env, lp, sense.data(), 0, m - 1);
  if (m > 0) ZLVgetrngval(env, lp, rng.data(), 0, m - 1);
  // Starts as c and loses val * pi for each entry, ending as c - A'pi to compare with dj.
  red = c;
  for (int j = 0; j < n; ++j) {
    int nz = 0, surplus = 0, beg = 0;
    std::vector<int> ind(M + 1);
    std::vector<double> val(M + 1);
    ZLVgetcols(env, lp, &nz, &beg, ind.data(), val.data(), m + 1, &surplus, j, j);
    for (int k = 0; k < nz; ++k) {
      act[size_t(ind[size_t(k)])] += val[size_t(k)] * x[size_t(j)];
      size[size_t(ind[size_t(k)])] += std::fabs(val[size_t(k)] * x[size_t(j)]);
      red[size_t(j)] -= val[size_t(k)] * pi[size_t(ind[size_t(k)])];
    }
  }
  const int sg = ZLVgetobjsen(env, lp);
  for (int i = 0; i < m; ++i) {
    // The size term allows for cancellation: x = (1000, 990) with coefficients 1 and -1 in an 'L'
    // row with b = 4 gives a = 10, v = 6 and scale 1995, so about 0.003.
    const double a = act[size_t(i)], b = rhs[size_t(i)], scale = 1.0 + std::fabs(b) + size[size_t(i)];
    double v = 0.0;
    switch (sense[size_t(i)]) {
      case 'L': v = std::max(0.0, a - b); break;
      case 'G': v = std::max(0.0, b - a); break;
      case 'E': v = std::fabs(a - b); break;
      case 'R': {
        // The range value may have either sign: b = 10 with -3 gives [7, 10].
        const double lo = std::min(b, b + rng[size_t(i)]), hi = std::max(b, b + rng[size_t(i)]);
        v = std::max(std::max(0.0, lo - a), std::max(0.0, a - hi));
        break;
      }
    }
    out.primal = std::max(out.primal, v / scale);
  }
  for (int j = 0; j < n; ++j) {
    const double xv = x[size_t(j)];
    out.primal = std::max(out.primal, std::max(0.0, lb[size_t(j)] - xv) / (1.0 + std::fabs(lb[size_t(j)])));
    out.primal = std::max(out.primal, std::max(0.0, xv - ub[size_t(j)]) / (1.0 + std::fabs(ub[size_t(j)])));
    const double d = dj[size_t(j)];
    out.dual = std::max(out.dual, std::fabs(d - red[size_t(j)]) / (1.0 + std::fabs(c[size_t(j)])));
    // Sign of the reduced cost in minimisation form against the bounds.
    const double dm = sg * d;
    // With no lower bound x could fall for ever, so a positive dm is a violation; the next line
    // mirrors this for the upper bound. A column with both bounds finite may have either sign.
    if (lb[size_t(j)] <= -1e20) out.dual = std::max(out.dual, std::max(0.0, dm) / (1.0 + std::fabs(c[size_t(j)])));
    if (ub[size_t(j)] >= 1e20) out.dual = std::max(out.dual, std::max(0.0, -dm) / (1.0 + std::fabs(c[size_t(j)])));
  }
  return out;
}

}  // namespace zelvo_test
