/*
 * Checks, scores and enumerates integer points of a small model held as sparse rows, and hands the
 * same model to the solver. The search walks the box of bounds and passes each point through the
 * feasibility check before scoring it, so rows are tested only there. Loading is independent of
 * the search and turns the rows into column order first.
 */
#include "bruteforce.h"

#include <cmath>

namespace bruteforce {

bool feasible(const Mip &mip, const std::vector<double> &x, double tol) {
  const int n = mip.cols();
  if (int(x.size()) != n) return false;
  for (int j = 0; j < n; ++j) {
    if (x[j] < mip.lb[j] - tol || x[j] > mip.ub[j] + tol) return false;
    // Integrality is asked of every column; ctype is not read here.
    if (std::fabs(x[j] - std::round(x[j])) > tol) return false;
  }
  for (const Row &r : mip.rows) {
    double a = 0.0;
    for (size_t k = 0; k < r.cols.size(); ++k) a += r.vals[k] * x[size_t(r.cols[k])];
    switch (r.sense) {
      case 'L': if (a > r.rhs + tol) return false; break;
      case 'G': if (a < r.rhs - tol) return false; break;
      case 'E': if (std::fabs(a - r.rhs) > tol) return false; break;
      default:
        if (a < r.rhs - tol || a > r.rhs + r.range + tol) return false;
    }
  }
  return true;
}

double objective(const Mip &mip, const std::vector<double> &x) {
  double v = mip.offset;
  for (int j = 0; j < mip.cols(); ++j) v += mip.obj[j] * x[size_t(j)];
  return v;
}

Result solve(const Mip &mip) {
  Result best;
  const int n = mip.cols();
  std::vector<double> x(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) {
    // An empty domain leaves no point to visit: the result stays infeasible with x empty.
    if (mip.ub[j] < mip.lb[j]) return best;
    x[j] = std::ceil(mip.lb[j]);
  }
  for (;;) {
    if (feasible(mip, x)) {
      const double v = objective(mip, x);
      // The first feasible point is taken whatever its value, as best.objective starts at a
      // meaningless 0. The strict comparison then keeps the earliest of tied optima.
      if (!best.feasible || (mip.objsen > 0 ? v < best.objective : v > best.objective)) {
        best.feasible = true;
        best.objective = v;
        best.x = x;
      }
    }
    // Counts like an odometer with column 0 fastest: two columns in 0..1 give (0,0), (1,0), (0,1),
    // (1,1). After the last point every column resets and j reaches n, which ends the search; with
    // n = 0 that happens after one empty point.
    int j = 0;
    for (; j < n; ++j) {
      if (x[j] + 1 <= mip.ub[j] + 1e-9) {
        x[j] += 1;
        break;
      }
      x[j] = std::ceil(mip.lb[j]);
    }
    if (j == n) break;
  }
  return best;
}

int load(ZLVCENVptr env, ZLVLPptr lp, const Mip &mip) {
  const int n = mip.cols(), m = int(mip.rows.size());
  std::vector<std::vector<int>> ci(static_cast<size_t>(n));
  std::vector<std::vector<double>> cv(static_cast<size_t>(n));
  std::vector<double> rhs, range;
  std::string sense;
  for (int i = 0; i < m; ++i) {
    const Row &r = mip.rows[size_t(i)];
    // Rows are visited in ascending order, so each column's row indices come out ascending.
    for (size_t k = 0; k < r.cols.size(); ++k) {
      ci[size_t(r.cols[k])].push_back(i);
      cv[size_t(r.cols[k])].push_back(r.vals[k]);
    }
    rhs.push_back(r.rhs);
    range.push_back(r.sense == 'R' ? r.range : 0.0);
    sense.push_back(r.sense);
  }
  std::vector<int> beg, cnt, ind;
  std::vector<double> val;
  // Reserved so that data() is not null even when the matrix has no entries.
  ind.reserve(1);
  val.reserve(1);
  for (int j = 0; j < n; ++j) {
    beg.push_back(int(ind.size()));
    cnt.push_back(int(ci[size_t(j)].size()));
    ind.insert(ind.end(), ci[size_t(j)].begin(), ci[size_t(j)].end());
    val.insert(val.end(), cv[size_t(j)].begin(), cv[size_t(j)].end());
  }
  std::vector<std::string> cn, rn;
  std::vector<char *> cp, rp;
  for (int j = 0; j < n; ++j) cn.push_back("x" + std::to_string(j + 1));
  for (int i = 0; i < m; ++i) rn.push_back("r" + std::to_string(i + 1));
  // Pointers are taken only once the name vectors are complete, since growth would move the
  // strings.
  for (auto &s : cn) cp.push_back(s.data());
  for (auto &s : rn) rp.push_back(s.data());
  int s = ZLVcopylpwnames(env, lp, n, m, mip.objsen, mip.obj.data(), rhs.data(), sense.data(),
                          beg.data(), cnt.data(), ind.data(), val.data(), mip.lb.data(), mip.ub.data(),
                          range.data(), cp.data(), m > 0 ? rp.data() : nullptr);
  if (s == 0) s = ZLVcopyctype(env, lp, mip.ctype.c_str());
  if (s == 0 && mip.offset != 0.0) s = ZLVchgobjoffset(env, lp, mip.offset);
  return s;
}

}  // namespace bruteforce
