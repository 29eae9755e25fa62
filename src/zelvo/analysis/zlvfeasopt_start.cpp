// The starting point of a feasibility relaxation: captured from the given
// problem before anything changes, extended by every relaxation step with
// the start values of the columns it adds, and handed to the relaxed
// problem before phase I.
#include <algorithm>
#include <cmath>

#include "zelvo/analysis/zlvfeasopt_impl.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipstart.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/simplex/oddutil.h"

namespace feasopt {

void FeasoptStart::put(int32_t col, double v) {
  if (dense) {
    if (size_t(col) >= x.size()) x.resize(size_t(col) + 1, 0.0);
    x[size_t(col)] = v;
    return;
  }
  ind.push_back(col);
  val.push_back(v);
  count = int64_t(ind.size());
}

double FeasoptStart::value(int32_t col) const {
  if (col < 0) return 0.0;
  if (dense) return size_t(col) < x.size() ? x[size_t(col)] : 0.0;
  const auto it = std::lower_bound(ind.begin(), ind.end(), col);
  return it != ind.end() && *it == col ? val[size_t(it - ind.begin())] : 0.0;
}

namespace {

// The column values held with the problem's basis record, unscaled.
void basis_values(const ZLVLP *lp, int32_t n, double *x) {
  const LpData *d = lp->lpdata;
  const bool scaled = ouris_is_scaled(lp) != 0;
  for (int32_t j = 0; j < n; ++j)
    x[j] = scaled ? lp->basis->x[j] / d->act_colscale[j] : lp->basis->x[j];
}

// Right-hand side minus activity of every row at x. The slack helper
// reports ranged rows the other way round (activity minus right-hand
// side); they are turned back.
int row_slacks(ZLVENV *env, ZLVLP *lp, const double *x, std::vector<double> &slack) {
  const int32_t m = query_numrows(env, lp);
  slack.assign(static_cast<size_t>(m), 0.0);
  if (m == 0) return 0;
  const int s = preutil_slackfromx(env, lp, x, slack.data(), 0);
  if (s != 0) return s;
  const LpData *d = lp->lpdata;
  if (d->wcols > d->cols || d->rngval != nullptr)
    for (int32_t i = 0; i < m; ++i)
      if (d->sense[i] == 'R') slack[size_t(i)] = -slack[size_t(i)];
  return 0;
}

bool mip_holds_feasible(ZLVLP *lp) {
  switch (lp->solstat) {
    case 101: case 102: case 104: case 105: case 107: case 109: case 111: case 113: case 116:
    case 131: case 203:
      return mip_hasincumbent(lp) != 0;
    default: return false;
  }
}

// The values of all columns of a mixed-integer problem: MIP start 0 when
// it has an entry for every column; without MIP starts the current
// solution when there is an incumbent or the result of an earlier
// relaxation. False when there is none.
bool mip_start_values(ZLVENV *env, ZLVLP *lp, int32_t n, std::vector<double> &x) {
  const MipStartSet *set = mipstart_of(lp);
  x.assign(static_cast<size_t>(n), 0.0);
  if (mipstart_setcount(set) > 0) {
    if (n == 0 || mipstart_entrycount(set, 0) != n) return false;
    // Entries are held sorted by column without repeats, so n entries
    // name every column once.
    for (int32_t k = 0; k < n; ++k) {
      const int32_t j = set->indices[0][k];
      if (j < 0 || j >= n) return false;
      x[size_t(j)] = set->values[0][k];
    }
    return true;
  }
  const bool relaxed_result = lp->solstat >= 120 && lp->solstat <= 125;
  if (n == 0 || (mip_hasincumbent(lp) == 0 && !relaxed_result)) return false;
  return solution_getx(env, lp, x.data(), 0, n - 1) == 0;
}

}  // namespace
}  // namespace feasopt

using namespace feasopt;

int zlvfeasopt_capture_start(ZLVENV *env, ZLVLP *lp, int32_t probtype, bool count_mode,
                             int32_t relaxed_cols, int32_t relaxed_rows, bool *feasible,
                             FeasoptStart **out) {
  (void)relaxed_rows;
  *out = nullptr;
  *feasible = false;
  if (zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1) == 0) return 0;
  const bool mip = is_mip_type(probtype);
  if (mip) {
    *feasible = mip_holds_feasible(lp);
  } else if (ouris_has_solution(lp)) {
    int pfeas = 0;
    *feasible = solution_solninfo(env, lp, nullptr, nullptr, &pfeas, nullptr) == 0 && pfeas != 0;
  }
  const int32_t n = query_numcols(env, lp);
  std::vector<double> x;
  bool dense = false;
  if (mip) {
    if (!mip_start_values(env, lp, n, x)) return 0;
  } else if (count_mode) {
    // The solution's values when there is one, else those of the basis
    // record.
    const bool solution = ouris_has_solution(lp) != 0;
    if (!solution && !ouris_has_basis_arrays(lp)) return 0;
    x.assign(static_cast<size_t>(n), 0.0);
    if (solution) {
      if (n > 0 && solution_getx(env, lp, x.data(), 0, n - 1) != 0) return 0;
    } else {
      basis_values(lp, n, x.data());
    }
  } else {
    // Values without a basis: a complete basis does not survive the
    // relaxation's changes, so it is not carried.
    if (!ouris_has_basis_arrays(lp) || ouris_has_basis(lp)) return 0;
    x.assign(static_cast<size_t>(n), 0.0);
    basis_values(lp, n, x.data());
    dense = true;
  }
  auto *st = new FeasoptStart;
  st->dense = dense;
  int s = row_slacks(env, lp, x.data(), st->slack);
  if (s != 0) {
    delete st;
    return s;
  }
  const size_t room = size_t(std::max(relaxed_cols, n));
  if (dense) {
    x.resize(room, 0.0);
    st->x = std::move(x);
    st->count = int64_t(n);
  } else {
    st->ind.reserve(room);
    st->val.reserve(room);
    for (int32_t j = 0; j < n; ++j) st->put(j, x[size_t(j)]);
  }
  *out = st;
  return 0;
}

namespace feasopt {

int pass_start(ZLVENV *env, ZLVLP *lp, const FeasoptStart *start) {
  if (start == nullptr) return 0;
  const int32_t n = query_numcols(env, lp);
  if (start->dense) {
    std::vector<double> x(start->x);
    x.resize(static_cast<size_t>(n), 0.0);
    return oddutil_copystart(env, lp, nullptr, nullptr, x.data(), nullptr, nullptr, nullptr);
  }
  // Continuous columns' values do not reach the MIP optimiser; every
  // other column (integer, binary, semi-continuous, semi-integer) keeps
  // its value, rounded.
  const char *ctype = lp->lpdata->ctype;
  std::vector<int32_t> ind;
  std::vector<double> val;
  for (size_t k = 0; k < start->ind.size(); ++k) {
    const int32_t j = start->ind[k];
    if (j < 0 || j >= n) continue;
    const char t = ctype != nullptr ? ctype[j] : 'C';
    if (t == 'C') continue;
    ind.push_back(j);
    val.push_back(std::floor(start->val[k] + 0.5));
  }
  return mipstart_copyonestart(env, lp, int32_t(ind.size()), ind.data(), val.data());
}

}  // namespace feasopt
