// Row strengthening by a small sub-MIP over a side row: the largest value
// of the row over the side row (its best bound, valid also when the node
// limit stops the solve) lowers the right-hand side, and the same bound
// with one 0-1 column fixed at 1 or at 0 lifts or lowers its coefficient.
#include "zelvo/mipext/mipivar_submip.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/mipheur7.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/mip/miprtbds.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/simplex/stubs.h"

namespace {

// Child of the sub-solves: node limit, the sub-MIP profile, integrality
// tolerance 0, no solution pool, quiet on the calling thread. The
// sub-problem maximises: the library reads a maximisation's cutoff from
// ZLV_PARAM_CUTLO, so the ZLV_PARAM_CUTUP each solve sets cuts nothing off,
// and the best bound is the maximum's however far below rhs it lies.
int open_child(ZLVENV *env, ZLVENV **child) {
  int st = mip_childenv_open(env, 0, child);
  if (st != 0) return st;
  ZLVENV *c = *child;
  if ((st = zlvparams_set_long(c, ZLV_PARAM_NODELIM, 1000)) != 0) return st;
  mipheur7_subparams(c);
  if ((st = zlvparams_set_dbl(c, ZLV_PARAM_EPINT, 0.0)) != 0) return st;
  if ((st = mipheur7_setraw(c, ZLV_PARAM_SOLNPOOLCAPACITY, -1)) != 0) return st;
  if ((st = zlvparams_set_int(c, ZLV_PARAM_THREADS, 1)) != 0) return st;
  if ((st = zlvparams_set_int(c, ZLV_PARAM_SCRIND, 0)) != 0) return st;
  return zlvparams_set_int(c, ZLV_PARAM_MIPDISPLAY, 0);
}

struct Sub {
  ZLVENV *child = nullptr;
  ZLVLP *lp = nullptr;
  bool integral = false;

  // Bound of the maximisation under the current fixings, rounded down for
  // an integral objective; *ok false when the solve gives no finite bound
  // (infeasible, or no bound recorded), which changes nothing.
  int bound(double rhs, double *z, bool *ok) {
    *ok = false;
    int st = zlvparams_set_dbl(child, ZLV_PARAM_CUTUP, rhs);
    if (st != 0) return st;
    if ((st = stubs_run_mipopt(child, lp, nullptr)) != 0) return st;
    if (lp->solstat == 103 || lp->solstat == 119) return 0;
    // The best bound, not the objective: a search ended by the gap
    // tolerances can stop below the maximum.
    double v = 0;
    if ((st = mipquery_getbestobjval(child, lp, &v)) != 0) return st;
    if (!(std::fabs(v) < 1e20)) return 0;
    *z = integral ? std::floor(v + 1e-5) : v;
    *ok = true;
    return 0;
  }
};

}  // namespace

int mipivar_strengthen_by_submip(ZLVENV *env, const char *ctype, const double *lb, const double *ub, int32_t *n,
                                 double *rhs, double beta, int32_t *ind, double *val, int32_t side_n,
                                 const int32_t *side_ind, const double *side_val, int32_t *changes) {
  if (changes != nullptr) *changes = 0;
  if (env == nullptr || ctype == nullptr || lb == nullptr || ub == nullptr || n == nullptr || rhs == nullptr ||
      changes == nullptr || *n < 0 || side_n < 0 || (*n > 0 && (ind == nullptr || val == nullptr)) ||
      (side_n > 0 && (side_ind == nullptr || side_val == nullptr)))
    return 1004;
  // The side row's shape.
  int32_t binaries = 0;
  for (int32_t k = 0; k < side_n; ++k) {
    if (side_ind[k] < 0) return 1200;
    if (ctype[side_ind[k]] == 'B') ++binaries;
    if (std::fabs(std::fabs(side_val[k]) - std::fabs(side_val[0])) > 1e-10) return 0;
  }
  if (binaries == 0 || binaries > 100) return 0;
  for (int32_t k = 0; k < *n; ++k)
    if (ind[k] < 0) return 1200;

  // Sub-problem columns: the row's, then the side row's the row lacks.
  // Copies first: the side arrays may be the row's own.
  std::vector<int32_t> cols, rowpos, sorted, sind;
  std::vector<double> coef, sval, obj, lo, hi, mval;
  std::vector<int64_t> beg;
  std::vector<int32_t> mind;
  std::vector<char> types;
  try {
    cols.assign(ind, ind + *n);
    coef.assign(val, val + *n);
    sind.assign(side_ind, side_ind + side_n);
    sval.assign(side_val, side_val + side_n);
    sorted = cols;
    std::sort(sorted.begin(), sorted.end());
    for (int32_t j : sind)
      if (!std::binary_search(sorted.begin(), sorted.end(), j) &&
          std::find(cols.begin() + *n, cols.end(), j) == cols.end()) {
        cols.push_back(j);
        coef.push_back(0.0);
      }
    const size_t q = cols.size();
    obj = coef;
    lo.resize(q);
    hi.resize(q);
    types.resize(q);
    beg.assign(q + 1, 0);
    for (size_t p = 0; p < q; ++p) {
      const int32_t j = cols[p];
      const char t = ctype[j];
      lo[p] = lb[j];
      hi[p] = ub[j];
      types[p] = t;
    }
    // The side row as the one constraint (its entries by column).
    std::vector<double> dense(q, 0.0);
    std::vector<char> in(q, 0);
    for (int32_t k = 0; k < side_n; ++k) {
      const size_t p = size_t(std::find(cols.begin(), cols.end(), sind[k]) - cols.begin());
      dense[p] += sval[k];
      in[p] = 1;
    }
    for (size_t p = 0; p < q; ++p) {
      if (in[p]) {
        mind.push_back(0);
        mval.push_back(dense[p]);
      }
      beg[p + 1] = int64_t(mind.size());
    }
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  const int32_t q = int32_t(cols.size());
  double b = *rhs;
  int32_t count = 0;

  Sub S;
  S.integral = true;
  // A semi-continuous column takes continuous values like a continuous
  // one: rounding the bound down would cut off points of the row.
  for (int32_t p = 0; p < *n && S.integral; ++p)
    S.integral = ctype[cols[p]] != 'C' && ctype[cols[p]] != 'S' && std::fabs(coef[p] - std::round(coef[p])) <= 1e-10;
  int st = open_child(env, &S.child);
  if (st == 0) {
    S.lp = load_createprob(S.child, &st, "");
    if (S.lp == nullptr && st == 0) st = 1001;
  }
  const char L = 'L';
  if (st == 0) st = uchange_newrows(S.child, S.lp, 1, &beta, &L, nullptr, nullptr);
  if (st == 0)
    st = uchange_addcols(S.child, S.lp, q, int64_t(mind.size()), obj.data(), beg.data(), mind.data(), mval.data(),
                         lo.data(), hi.data(), nullptr);
  if (st == 0) st = miprtbds_copyctype(S.child, S.lp, types.data());
  if (st == 0) st = uchange_chgobjsen(S.child, S.lp, -1);
  auto set_coef = [&](int32_t p, double v) -> int {
    coef[p] = v;
    ++count;
    return uchange_chgobj(S.child, S.lp, 1, &p, &v);
  };
  double z = 0;
  bool ok = false;
  if (st == 0) st = S.bound(b, &z, &ok);
  if (st == 0 && ok && b - z > 0.01 * std::max(b, 1.0)) {
    b = z;
    ++count;
  }
  for (int32_t p = 0; p < q && st == 0; ++p) {
    const int32_t j = cols[p];
    if (ctype[j] != 'B' || lb[j] != 0.0 || ub[j] != 1.0) continue;
    const double c = coef[p];
    const char kl = 'L', ku = 'U';
    const double one = 1, zero = 0;
    // At one: the room left lifts the coefficient.
    if ((st = uchange_chgbds(S.child, S.lp, 1, &p, &kl, &one)) != 0) break;
    st = S.bound(b, &z, &ok);
    if (st == 0) st = uchange_chgbds(S.child, S.lp, 1, &p, &kl, &zero);
    if (st != 0) break;
    if (ok && b - z > 0.01 * std::max(std::fabs(c), 1.0) && (st = set_coef(p, c + (b - z))) != 0) break;
    // At zero: the room left comes off the coefficient and the right-hand side.
    if ((st = uchange_chgbds(S.child, S.lp, 1, &p, &ku, &zero)) != 0) break;
    st = S.bound(b, &z, &ok);
    if (st == 0) st = uchange_chgbds(S.child, S.lp, 1, &p, &ku, &one);
    if (st != 0) break;
    if (ok && b - z > 0.01 * std::max(std::fabs(c), 1.0)) {
      const double d = b - z;
      b -= d;
      if ((st = set_coef(p, c - d)) != 0) break;
    }
  }
  if (S.lp != nullptr) load_freeprob(S.child, &S.lp);
  if (S.child != nullptr) mip_childenv_close(env, &S.child);
  if (st != 0 || count == 0) return st;
  int32_t m = 0;
  for (int32_t p = 0; p < q; ++p) {
    if (std::fabs(coef[p]) <= 1e-10) continue;
    ind[m] = cols[p];
    val[m++] = coef[p];
  }
  *n = m;
  *rhs = b;
  *changes = count;
  return 0;
}
