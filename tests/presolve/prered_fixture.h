// Tiny mixed-integer problems turned into a presolve state, and the
// enumeration that compares the state's reduced problem with the original
// point by point.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"

namespace prered_test {

struct Row {
  char sense;  // 'L', 'G' or 'E'
  double rhs;
  std::vector<int> cols;
  std::vector<double> vals;
};

struct Mip {
  int objsen = 1;
  std::vector<double> obj, lb, ub;
  std::string ctype;  // 'B', 'I' or 'C' per column
  std::vector<Row> rows;
  int cols() const { return int(obj.size()); }
};

inline bool row_holds(char sense, double act, double rhs, double tol) {
  if (sense == 'L') return act <= rhs + tol;
  if (sense == 'G') return act >= rhs - tol;
  return std::fabs(act - rhs) <= tol;
}

inline bool original_feasible(const Mip &m, const std::vector<double> &x) {
  for (const Row &r : m.rows) {
    double a = 0;
    for (size_t t = 0; t < r.cols.size(); ++t) a += r.vals[t] * x[r.cols[t]];
    if (!row_holds(r.sense, a, r.rhs, 1e-6)) return false;
  }
  return true;
}

inline double original_objective(const Mip &m, const std::vector<double> &x) {
  double v = 0;
  for (int j = 0; j < m.cols(); ++j) v += m.obj[j] * x[j];
  return v;
}

// Value presolve fixed a removed column at, NAN when it is not a fixing.
inline double fixed_value(const PresolveState *ps, int32_t j) {
  if (ps->col_code[j] == -1) return ps->orig_lb[j];
  if (ps->col_code[j] == -2) return ps->orig_ub[j];
  for (const AuxReductionRecord *r = ps->aux_reduction_top; r != nullptr; r = r->next)
    if (r->column == j && r->count == -1) return r->value;
  return NAN;
}

// The point of the reduced problem that an original point maps to: removed
// columns must sit at their fixed value (false otherwise); a new column takes
// the value its defining equality row (entry -1, right-hand side 0) gives.
inline bool reduced_point(const PresolveState *ps, int n, const std::vector<double> &x,
                          std::vector<double> *y) {
  y->assign(size_t(ps->ncols), 0.0);
  for (int j = 0; j < n; ++j) {
    (*y)[j] = x[j];
    if (ps->col_count0[j] < 0) {
      const double v = fixed_value(ps, j);
      if (std::isnan(v) || std::fabs(v - x[j]) > 1e-9) return false;
    }
  }
  for (int32_t z = n; z < ps->ncols; ++z) {
    for (int32_t i = 0; i < ps->nrows; ++i) {
      if (ps->row_count[i] <= 0 || ps->sense[i] != 'E' || ps->rhs[i] != 0) continue;
      double s = 0, c = 0;
      for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
        if (ps->row_colidx[k] == z) {
          c = ps->row_value[k];
        } else if (ps->row_colidx[k] < n) {
          s += ps->row_value[k] * x[ps->row_colidx[k]];
        }
      }
      if (c == -1) {
        (*y)[z] = s;
        break;
      }
    }
  }
  return true;
}

// Feasibility of y in the state's reduced problem (rows not removed, live
// columns, current bounds and types).
inline bool reduced_feasible(const PresolveState *ps, const std::vector<double> &y) {
  for (int32_t j = 0; j < ps->ncols; ++j) {
    if (ps->col_count0[j] < 0) continue;
    if (y[j] < ps->lb[j] - 1e-9 || y[j] > ps->ub[j] + 1e-9) return false;
    if (ps->ctype[j] != 'C' && std::fabs(y[j] - std::round(y[j])) > 1e-9) return false;
    if (ps->ctype[j] == 'B' && (y[j] < -1e-9 || y[j] > 1 + 1e-9)) return false;
  }
  for (int32_t i = 0; i < ps->nrows; ++i) {
    if (ps->row_count[i] < 0) continue;  // an empty row still has to hold
    double a = 0;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k)
      if (ps->col_count0[ps->row_colidx[k]] > 0) a += ps->row_value[k] * y[ps->row_colidx[k]];
    if (!row_holds(ps->sense[i], a, ps->rhs[i], 1e-7)) return false;
  }
  return true;
}

inline double reduced_objective(const PresolveState *ps, const std::vector<double> &y) {
  double v = ps->obj_offset;
  for (int32_t j = 0; j < ps->ncols; ++j)
    if (ps->col_count0[j] >= 0) v += ps->obj[j] * y[j];
  return v;
}

// Feasibility of the original point x in the original (first) and in the
// state's reduced problem (second).
inline std::pair<bool, bool> classify(const Mip &m, const PresolveState *ps,
                                      const std::vector<double> &x) {
  std::vector<double> y;
  return {original_feasible(m, x), reduced_point(ps, m.cols(), x, &y) && reduced_feasible(ps, y)};
}

// Outcome of enumerating every integer point of the original box.
struct Comparison {
  int points_lost = 0;    // feasible originally, infeasible when reduced
  int points_gained = 0;  // feasible when reduced only
  bool feasible = false;  // the original has a feasible point
  double original_opt = 0, reduced_opt = 0;
  bool reduced_feasible = false;
};

inline Comparison compare(const Mip &m, const PresolveState *ps) {
  Comparison c;
  const int n = m.cols();
  std::vector<double> x(static_cast<size_t>(n));
  std::vector<double> y;
  const double sense = m.objsen;
  std::function<void(int)> visit = [&](int j) {
    if (j == n) {
      const bool of = original_feasible(m, x);
      const bool rf = reduced_point(ps, n, x, &y) && reduced_feasible(ps, y);
      if (of && !rf) ++c.points_lost;
      if (rf && !of) ++c.points_gained;
      if (of) {
        const double v = original_objective(m, x);
        if (!c.feasible || sense * v < sense * c.original_opt) c.original_opt = v;
        c.feasible = true;
      }
      if (rf) {
        const double v = reduced_objective(ps, y);
        if (!c.reduced_feasible || sense * v < sense * c.reduced_opt) c.reduced_opt = v;
        c.reduced_feasible = true;
      }
      return;
    }
    for (double v = m.lb[j]; v <= m.ub[j] + 1e-9; v += 1) {
      x[j] = v;
      visit(j + 1);
    }
  };
  visit(0);
  return c;
}

// A random tiny problem: binary columns and general integers over a few
// values, rows with mixed and fractional coefficients and right-hand sides
// near the rows' activity ranges, so that many rows are tight.
inline Mip random_mip(std::mt19937 &rng, int n, int r, bool binaries_only) {
  static const double coefs[] = {1, 2, 3, -1, -2, 0.5, 1.5, 2.5, -1.5, 4, 7, 0.3};
  Mip m;
  for (int j = 0; j < n; ++j) {
    const bool bin = binaries_only || rng() % 3 != 0;
    m.ctype += bin ? 'B' : 'I';
    m.lb.push_back(bin ? 0 : -double(rng() % 2));
    m.ub.push_back(bin ? 1 : 2);
    m.obj.push_back(double(int(rng() % 7) - 3));
  }
  for (int i = 0; i < r; ++i) {
    Row row;
    const int u = rng() % 4;
    row.sense = u == 0 ? 'G' : u == 3 && rng() % 2 ? 'E' : 'L';
    double lo = 0, hi = 0;
    for (int j = 0; j < n; ++j) {
      if (rng() % 4 == 0) continue;
      const double a = coefs[rng() % 12];
      row.cols.push_back(j);
      row.vals.push_back(a);
      lo += a > 0 ? a * m.lb[j] : a * m.ub[j];
      hi += a > 0 ? a * m.ub[j] : a * m.lb[j];
    }
    if (row.cols.size() < 2) {
      --i;
      continue;
    }
    const double t = double(rng() % 5 + 1) / 6.0;
    row.rhs = std::round(2 * (lo + t * (hi - lo))) / 2;
    m.rows.push_back(row);
  }
  return m;
}

// An environment with one problem; build() loads a Mip and makes its
// presolve state with consistent counts and activities.
class StateFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    ASSERT_EQ(status, 0);
    env = api_inner_env(handle);
    lp = ZLVcreateprob(handle, &status, "prered");
    ASSERT_EQ(status, 0);
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
  PresolveState *build(const Mip &m) {
    const int n = m.cols(), r = int(m.rows.size());
    std::vector<int> beg(size_t(n) + 1), cnt(size_t(n) + 1), ind;
    std::vector<double> val, rhs;
    std::string sense;
    for (int j = 0; j < n; ++j) {
      beg[j] = int(ind.size());
      for (int i = 0; i < r; ++i)
        for (size_t t = 0; t < m.rows[i].cols.size(); ++t)
          if (m.rows[i].cols[t] == j) {
            ind.push_back(i);
            val.push_back(m.rows[i].vals[t]);
          }
      cnt[j] = int(ind.size()) - beg[j];
    }
    for (const Row &row : m.rows) {
      sense += row.sense;
      rhs.push_back(row.rhs);
    }
    ind.push_back(0);
    val.push_back(0);
    rhs.push_back(0);
    EXPECT_EQ(ZLVcopylp(handle, lp, n, r, m.objsen, m.obj.data(), rhs.data(), sense.c_str(),
                        beg.data(), cnt.data(), ind.data(), val.data(), m.lb.data(), m.ub.data(),
                        nullptr),
              0);
    EXPECT_EQ(ZLVcopyctype(handle, lp, m.ctype.c_str()), 0);
    EXPECT_EQ(preutil_create_presolve(env, lp, nullptr, 0, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    if (ps != nullptr) {
      EXPECT_EQ(preutil_compact_rows(env, ps), 0);
    }
    return ps;
  }
  DetClock *clock() { return detmt_dummy_clock(); }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
};

// Entries of row i of the state over live columns, as (column, value).
inline std::vector<std::pair<int, double>> live_row(const PresolveState *ps, int32_t i) {
  std::vector<std::pair<int, double>> out;
  for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k)
    if (ps->col_count0[ps->row_colidx[k]] > 0) out.push_back({ps->row_colidx[k], ps->row_value[k]});
  return out;
}

}  // namespace prered_test
