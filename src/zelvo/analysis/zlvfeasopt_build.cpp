// Building the relaxed problem: violation columns for rows, bounds,
// quadratic and indicator constraints, group columns, the count modes' 0-1 columns and
// the relaxation objective; saving what the relaxation changes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "zelvo/analysis/zlvfeasopt_impl.h"
#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipuchg.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qpload.h"
#include "zelvo/qp/qpqrychg.h"

namespace feasopt {

namespace {

// Appends one entry to the three parallel column arrays of the map. Entry j describes column j of
// the problem, so this has to run once for each added column, in the order the columns are added.
// A missed or swapped call would make set_relaxed_objective put weights on the wrong columns.
void note_col(FeasoptMap &map, char kind, int32_t src, bool aux = false) {
  map.colkind.push_back(kind);
  map.colsrc.push_back(src);
  map.colaux.push_back(aux ? 1 : 0);
}
// The same bookkeeping for added rows: the position in the arrays is the row index.
void note_row(FeasoptMap &map, char kind, int32_t src, bool aux = false) {
  map.rowkind.push_back(kind);
  map.rowsrc.push_back(src);
  map.rowaux.push_back(aux ? 1 : 0);
}

// One new column with the given bounds, type and single matrix entry
// (row -1: none).
int add_column(ZLVENV *env, ZLVLP *lp, int32_t row, double coef, double lb, double ub, char type,
               int32_t *outcol) {
  *outcol = -1;
  // New columns go to the end, so the count before the call is the index of the new one.
  const int32_t j = query_numcols(env, lp);
  const bool mip = ouris_is_mip(lp) != 0;
  int s;
  // The uchange_addcols call below passes no column type, so a typed column, or one without an
  // entry, is made first and its coefficient is set in a second step.
  if (row < 0 || type != 'C') {
    const char t = type;
    s = uchange_newcols(env, lp, 1, nullptr, &lb, &ub, mip ? &t : nullptr, nullptr);
    if (s == 0 && row >= 0) s = uchange_chgcoef(env, lp, row, j, coef);
  } else {
    const int64_t beg = 0;
    s = uchange_addcols(env, lp, 1, 1, nullptr, &beg, &row, &coef, &lb, &ub, nullptr);
  }
  if (s == 0) *outcol = j;
  return s;
}

// One new row over existing columns.
int add_row(ZLVENV *env, ZLVLP *lp, int32_t nz, const int32_t *ind, const double *val, char sense,
            double rhs) {
  const int64_t beg = 0;
  return uchange_addrows(env, lp, 0, 1, nz, &rhs, &sense, &beg, ind, val, nullptr, nullptr);
}

}  // namespace
}  // namespace feasopt

using namespace feasopt;

// Puts a nonnegative column into the row: +1 lets it lift the row's activity, -1 lets it lower it.
// For x >= 5 at x = 3, an upward column of 2 gives 3 + 2 >= 5. The column costs nothing here;
// set_relaxed_objective prices it later through the kind and source noted in the map.
int zlvfeasopt_relax_row(ZLVENV *env, ZLVLP *lp, int32_t row, int32_t *outcol, bool upward,
                         FeasoptMap &map, int32_t group, FeasoptStart *start, double shift) {
  const int s = add_column(env, lp, row, upward ? 1.0 : -1.0, 0.0, kInf, 'C', outcol);
  if (s != 0) return s;
  if (group >= 0) note_col(map, 'G', group);
  else note_col(map, upward ? 'L' : 'R', row);
  if (start != nullptr) {
    // The amount by which the start violates the relaxed side.
    const double sl = size_t(row) < start->slack.size() ? start->slack[size_t(row)] + shift : 0.0;
    // Only the violated direction starts above 0: with sl = 2 an upward column starts at 2 and a
    // downward one at 0.
    start->put(*outcol, std::max(0.0, upward ? sl : -sl));
  }
  return 0;
}

// Turns a bound into a row with a violation column and then opens the bound itself. A return of 0
// does not mean that a column was made, since an infinite bound leaves *outcol at -1, so callers
// have to look at both.
int zlvfeasopt_relax_bound(ZLVENV *env, ZLVLP *lp, int32_t col, int32_t *outcol, bool lower,
                           FeasoptMap &map, int32_t group, FeasoptStart *start) {
  *outcol = -1;
  double bd = 0.0;
  int s = lower ? query_getlb(env, lp, &bd, col, col) : query_getub(env, lp, &bd, col, col);
  if (s != 0) return s;
  // An infinite bound cannot be violated, so nothing is added.
  if (lower ? bd <= -kInf : bd >= kInf) return 0;
  const char kind = group >= 0 ? 'G' : (lower ? 'l' : 'u');
  const int32_t src = group >= 0 ? group : col;
  char type = 'C';
  const LpData *d = lp->lpdata;
  // Types are read only on a mixed-integer problem, so the semi branch below, which adds a 0-1
  // column, is reached only where such a column is allowed.
  if (d->ctype != nullptr && ouris_is_mip(lp)) type = d->ctype[col];
  const bool semi_type = lower && (type == 'S' || type == 'N');
  const bool semi = semi_type && bd > 0.0;
  // x_j + v >= L, or x_j - v <= U; v is the new column of the row.
  const int32_t v = query_numcols(env, lp);
  // The call below adds the column together with the row, so v, the column count before it, is
  // already a valid index in the row.
  const int32_t ind[2] = {col, v};
  const double val[2] = {1.0, lower ? 1.0 : -1.0};
  const char sense = lower ? 'G' : 'L';
  const int64_t beg = 0;
  s = uchange_addrows(env, lp, 1, 1, 2, &bd, &sense, &beg, ind, val, nullptr, nullptr);
  if (s != 0) return s;
  note_row(map, kind, src);
  // The amount by which the start violates the bound: the start value of
  // the priced column (w below for a semi-continuous bound, whose v and z
  // start at 0).
  const double xs = start != nullptr ? start->value(col) : 0.0;
  // For a lower bound of 4 and a start value of 1 this is 3, for an upper bound of 10 and a start
  // value of 12 it is 2, and inside the bound it is 0.
  const double viol = std::max(0.0, lower ? bd - xs : xs - bd);
  if (start != nullptr) start->put(v, semi ? 0.0 : viol);
  if (!semi) {
    note_col(map, kind, src);
    // A semi-continuous or semi-integer lower bound that is not positive
    // keeps its bound.
    if (!semi_type) {
      const char lu = lower ? 'L' : 'U';
      const double free_bd = lower ? -kInf : kInf;
      // The bound is opened only once the row stands in for it. If it stayed, x could not pass it
      // whatever v is. With L = 4 the row x + v >= 4 now admits x = 1 at v = 3.
      s = uchange_chgbds(env, lp, 1, &col, &lu, &free_bd);
    }
    if (s == 0) *outcol = v;
    return s;
  }
  // A semi-continuous lower bound L stays free of cost at x_j = 0: with a
  // 0-1 column z that forces x_j to 0, v = L z + w and only w is priced.
  note_col(map, 'G', col, true);
  // The auxiliary columns v and z are noted as kind 'G' with the column as source, not a group,
  // and only the aux flag tells them from real group columns. sum_weight gives kind 'G' no weight,
  // so of the three columns only w can carry a cost.
  int32_t z = -1, w = -1;
  s = add_column(env, lp, -1, 0.0, 0.0, 1.0, 'B', &z);
  if (s != 0) return s;
  note_col(map, 'G', col, true);
  if (start != nullptr) start->put(z, 0.0);
  s = add_column(env, lp, -1, 0.0, 0.0, kInf, 'C', &w);
  if (s != 0) return s;
  note_col(map, kind, src);
  if (start != nullptr) start->put(w, viol);
  const int32_t rind[3] = {v, z, w};
  // The row says v - L z - w = 0. With L = 4 and z = 1, x is 0 and v = 4 meets x + v >= 4 while w
  // stays 0. With z = 0 and x = 1, v has to be 3, and so is w, which is priced.
  const double rval[3] = {1.0, -bd, -1.0};
  s = add_row(env, lp, 3, rind, rval, 'E', 0.0);
  if (s != 0) return s;
  note_row(map, 'G', col, true);
  const double one = 1.0;
  // Active at z = 1, where it forces x to 0. Without it z = 1 would give any x the free allowance
  // of L.
  s = constraints_add_indicator(env, lp, z, 0, 1, 'E', 0.0, 0.0, &col, &one, 1, nullptr);
  if (s != 0) return s;
  const char lu = 'L';
  const double zero = 0.0;
  // The lower bound drops to 0 and not to minus infinity, so the relaxation does not let the
  // column go negative.
  s = uchange_chgbds(env, lp, 1, &col, &lu, &zero);
  if (s == 0) *outcol = w;
  return s;
}

// Adds a nonnegative column to the linear part of quadratic constraint k, with +1 for sense 'G'
// and -1 otherwise. A constraint with limit 10 and a left side of 13 then holds at a column value
// of 3. An index outside the block returns 1200 before anything is added.
int zlvfeasopt_relax_qconstr(ZLVENV *env, ZLVLP *lp, int32_t k, int32_t *outcol, FeasoptMap &map,
                             int32_t group, FeasoptStart *start) {
  *outcol = -1;
  const QConstrBlock *b = lp->qcdata;
  if (b == nullptr || k < 0 || k >= b->count) return 1200;
  const double coef = b->records[k]->sense == 'G' ? 1.0 : -1.0;
  int32_t v = -1;
  int s = add_column(env, lp, -1, 0.0, 0.0, kInf, 'C', &v);
  if (s != 0) return s;
  if (group >= 0) note_col(map, 'G', group);
  else note_col(map, 'Q', k);
  // The violation is not computed from the start here, unlike for rows and bounds; the column
  // simply starts at 0.
  if (start != nullptr) start->put(v, 0.0);
  // The column leaves the constraint with its deletion at the restore.
  s = socpload_appendlinear(env, lp, k, 1, &v, &coef);
  if (s == 0) *outcol = v;
  return s;
}

// Relaxes the linear part of an indicator constraint with a term of +1 (upward) or -1. Outside a
// group, k is noted as the source of an 'L' or 'R' column, so sum_weight reads its preference from
// rhspref at index k.
int zlvfeasopt_relax_indicator(ZLVENV *env, ZLVLP *lp, int32_t k, int32_t *outcol, bool upward,
                               FeasoptMap &map, int32_t group, FeasoptStart *start) {
  int s = add_column(env, lp, -1, 0.0, 0.0, kInf, 'C', outcol);
  if (s != 0) return s;
  if (start != nullptr) start->put(*outcol, 0.0);
  const double coef = upward ? 1.0 : -1.0;
  s = constraints_ind_append_terms(env, lp, k, 1, outcol, &coef);
  if (s != 0) {
    *outcol = -1;
    return s;
  }
  if (group >= 0) note_col(map, 'G', group);
  else note_col(map, upward ? 'L' : 'R', k);
  return 0;
}

// Gives a group one column that stands for its total violation. The group's columns have to be the
// contiguous range first..last. A single column serves as its own total, and no column or row is
// added.
int zlvfeasopt_aggregate_group(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t last,
                               int32_t *outcol, FeasoptMap &map, int32_t group,
                               FeasoptStart *start) {
  *outcol = -1;
  if (first == last) {
    *outcol = first;
    return 0;
  }
  int32_t z = -1;
  int s = add_column(env, lp, -1, 0.0, 0.0, kInf, 'C', &z);
  if (s != 0) return s;
  note_col(map, 'G', group);
  if (start != nullptr) start->put(z, 0.0);
  std::vector<int32_t> ind;
  std::vector<double> val;
  for (int32_t j = first; j <= last; ++j) {
    ind.push_back(j);
    val.push_back(1.0);
  }
  ind.push_back(z);
  val.push_back(-1.0);
  // The row sets the sum of the members equal to z: member values 1, 0 and 2 make z = 3, so
  // pricing z prices the whole group.
  s = add_row(env, lp, int32_t(ind.size()), ind.data(), val.data(), 'E', 0.0);
  if (s != 0) return s;
  note_row(map, 'G', group);
  *outcol = z;
  return 0;
}

namespace feasopt {
namespace {

// The type a relaxation needs: count modes turn continuous types into
// their mixed-integer forms, squares modes linear types into quadratic
// ones. Fixed and node types cannot change.
int change_type(ZLVENV *env, ZLVLP *lp, bool squares) {
  const int32_t t = lp->probtype;
  int32_t to = t;
  // These types are refused with 1022 before anything changes.
  if (t == 3 || t == 4 || t == 8 || t == 9 || t == 12) return 1022;
  if (squares) {
    if (t == 0) to = 5;
    if (t == 1) to = 7;
  } else {
    if (t == 0) to = 1;
    if (t == 5) to = 7;
    if (t == 10) to = 11;
  }
  // A type that already fits, such as 7 or 11 in either case, returns 0 without a call.
  return to == t ? 0 : mipuchg_chgprobtype(env, lp, to, nullptr);
}

// The sum-mode weight of a column by its kind and source.
double sum_weight(const FeasoptMap &map, char kind, int32_t src) {
  // A larger preference makes a violation cheaper: p = 4 weighs 0.25 and p = 0.5 weighs 2. A null
  // array or an entry that is not positive weighs 0.
  auto w = [](const double *p, int32_t i) { return p != nullptr && p[i] > 0.0 ? 1.0 / p[i] : 0.0; };
  // In the group form the weights belong to groups, and set_relaxed_objective places them through
  // groupcol.
  if (map.grppref != nullptr) return 0.0;
  switch (kind) {
    case 'L': case 'R': return w(map.rhspref, src);
    case 'r': return w(map.rngpref, src);
    case 'l': return w(map.lbpref, src);
    case 'u': return w(map.ubpref, src);
    case 'Q': return w(map.qpref, src);
    default: return 0.0;
  }
}

}  // namespace

// Gives each violation column, or each group's total column, a 0-1 column that has to be 1 before
// the violation can be positive. It has to run before set_relaxed_objective, which puts the
// weights on these 0-1 columns.
int add_count_columns(ZLVENV *env, ZLVLP *lp, int32_t given_cols, FeasoptMap &map,
                      FeasoptStart *start) {
  // The type changes first because the columns added below are of type 'B'.
  int s = change_type(env, lp, false);
  if (s != 0) return s;
  // Taken before the loop adds columns, so the 0-1 columns do not get switches of their own.
  const int32_t ncols = query_numcols(env, lp);
  std::vector<int32_t> switched;
  if (map.grppref != nullptr) {
    for (int32_t g = 0; g < map.grpcnt; ++g)
      if (map.grppref[g] > 0.0 && map.groupcol[size_t(g)] >= 0) switched.push_back(g);
    // In column order: the groups were relaxed from the last to the first.
    std::sort(switched.begin(), switched.end(),
              [&](int32_t a, int32_t b) { return map.groupcol[size_t(a)] < map.groupcol[size_t(b)]; });
  } else {
    // This takes in the auxiliary columns of a semi-continuous bound too. Their switches cost
    // nothing, as sum_weight returns 0 for kind 'G'.
    for (int32_t j = given_cols; j < ncols; ++j) switched.push_back(j);
  }
  auto switched_col = [&](int32_t item) {
    return map.grppref != nullptr ? map.groupcol[size_t(item)] : item;
  };
  // A 0-1 column starts at 1 when its column's start value is clearly
  // positive: above 10 times the feasibility tolerance and above 1e-10
  // times the largest start value among the switched columns.
  double t = 0.0, M = 0.0;
  // With a tolerance of 1e-6 and a largest start value of 5e6 the limits are 1e-5 and 5e-4, so a
  // start value of 1e-4 gives 0 and one of 1e-3 gives 1.
  if (start != nullptr) {
    t = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
    for (int32_t item : switched) M = std::max(M, std::fabs(start->value(switched_col(item))));
    M *= 1e-10;
  }
  const double one = 1.0;
  for (int32_t item : switched) {
    int32_t col = switched_col(item);
    int32_t b = -1;
    s = add_column(env, lp, -1, 0.0, 0.0, 1.0, 'B', &b);
    if (s != 0) return s;
    // The source of an 'i' column is the index of the column it switches, not of a row or bound.
    note_col(map, 'i', col);
    if (start != nullptr) {
      const double v = start->value(col);
      start->put(b, v > 10.0 * t && v > M ? 1.0 : 0.0);
    }
    // b = 0 forces the violation column to 0 (or below).
    s = constraints_add_indicator(env, lp, b, 1, 1, 'L', 0.0, 0.0, &col, &one, 1, nullptr);
    if (s != 0) return s;
    // From here groupcol names the switch instead of the total column, so the group's weight lands
    // on the count and not on the amount.
    if (map.grppref != nullptr) map.groupcol[size_t(item)] = b;
  }
  return 0;
}

// Replaces the whole objective by the weighted violation, to be minimised with offset 0. Modes 2
// and 3 price the 0-1 columns, modes 4 and 5 the squares, other modes the violation amounts. The
// problem's own columns, kind 'O', get weight 0. The given costs, sense and offset are
// overwritten, so zlvfeasopt_save_problem has to have run before.
int set_relaxed_objective(ZLVENV *env, ZLVLP *lp, int32_t mode, const FeasoptMap &map) {
  const int32_t n = query_numcols(env, lp);
  const bool squares = mode == 4 || mode == 5;
  const bool count = mode == 2 || mode == 3;
  std::vector<double> weight(static_cast<size_t>(n), 0.0);
  if (map.grppref != nullptr) {
    if (!squares)
      for (int32_t g = 0; g < map.grpcnt; ++g)
        if (map.grppref[g] > 0.0 && map.groupcol[size_t(g)] >= 0)
          weight[size_t(map.groupcol[size_t(g)])] = 1.0 / map.grppref[g];
  } else {
    for (int32_t j = 0; j < n; ++j) {
      const char k = map.colkind[size_t(j)];
      if (count) {
        if (k == 'i') {
          // Two steps lead to the weight: from the 0-1 column to its violation column, and from
          // there to the item's preference.
          const int32_t c = map.colsrc[size_t(j)];
          weight[size_t(j)] = sum_weight(map, map.colkind[size_t(c)], map.colsrc[size_t(c)]);
        }
      } else {
        weight[size_t(j)] = sum_weight(map, k, map.colsrc[size_t(j)]);
      }
    }
  }
  std::vector<int32_t> ind(static_cast<size_t>(n));
  for (int32_t j = 0; j < n; ++j) ind[size_t(j)] = j;
  std::vector<double> zero(static_cast<size_t>(n), 0.0);
  // In the squares modes the linear costs are all zero, and the weights go on the quadratic
  // diagonal below.
  int s = uchange_chgobj(env, lp, n, ind.data(), squares ? zero.data() : weight.data());
  if (s == 0) s = uchange_chgobjsen(env, lp, 1);
  if (s == 0) s = uchange_setobjoffset(env, lp, 0.0);
  if (s != 0) return s;
  const int32_t t = lp->probtype;
  if (squares) {
    if ((s = change_type(env, lp, true)) != 0) return s;
    // The diagonal takes the weights the sum mode would give as costs.
    std::vector<double> diag(static_cast<size_t>(n), 0.0);
    for (int32_t j = 0; j < n; ++j)
      diag[size_t(j)] = map.grppref != nullptr ? 0.0 : sum_weight(map, map.colkind[size_t(j)], map.colsrc[size_t(j)]);
    if (map.grppref != nullptr)
      for (int32_t g = 0; g < map.grpcnt; ++g)
        if (map.grppref[g] > 0.0 && map.groupcol[size_t(g)] >= 0)
          diag[size_t(map.groupcol[size_t(g)])] = 1.0 / map.grppref[g];
    return qpload_copyqpsep(env, lp, diag.data());
  }
  // The given quadratic objective must not mix with the weights. Type 5 falls back to 0 and type 7
  // to 1, which also covers a type 5 that add_count_columns raised to 7. Types 10 and 11 keep
  // their type and only have the quadratic objective emptied.
  if (t == 5) return mipuchg_chgprobtype(env, lp, 0, nullptr);
  if (t == 7) return mipuchg_chgprobtype(env, lp, 1, nullptr);
  if (t == 10 || t == 11) return zlvfeasopt_clear_quad(env, lp);
  return 0;
}

}  // namespace feasopt

// Empties the quadratic objective by copying in a matrix whose column counts are all 0. Without
// quadratic entries it does nothing and returns the status of the count.
int zlvfeasopt_clear_quad(ZLVENV *env, ZLVLP *lp) {
  int st = 0;
  if (lp->qpdata == nullptr || qpqrychg_getnumqpnz(env, lp, &st) <= 0) return st;
  const int32_t n = query_numcols(env, lp);
  std::vector<int64_t> beg(static_cast<size_t>(n) + 1, 0);
  std::vector<int32_t> cnt(static_cast<size_t>(n) + 1, 0);
  // The matrix has no entries, so these two only provide valid addresses for the index and value
  // arrays.
  int32_t dummy_i = 0;
  double dummy_v = 0.0;
  return qpload_copyquad(env, lp, beg.data(), cnt.data(), &dummy_i, &dummy_v);
}

// Starts the map with the problem's own columns and rows as kind 'O', each its own source. It has
// to be made before the first relaxation column or row, so that later entries line up with their
// indices. The preference and group arrays are kept as pointers, not copied, and must outlive the
// map. relaxed_cols and relaxed_rows only size the reservation.
FeasoptMap *zlvfeasopt_map_new(ZLVENV *env, ZLVLP *lp, int32_t relaxed_cols, int32_t relaxed_rows,
                               const double *rhspref, const double *rngpref, const double *lbpref,
                               const double *ubpref, const double *qpref, int32_t grpcnt,
                               int64_t concnt, const double *grppref, const int64_t *grpbeg,
                               const int32_t *grpind, const char *grptype, int *err) {
  *err = 0;
  const int32_t n = query_numcols(env, lp), m = query_numrows(env, lp);
  FeasoptMap *map = nullptr;
  try {
    map = new FeasoptMap;
    map->rhspref = rhspref;
    map->rngpref = rngpref;
    map->lbpref = lbpref;
    map->ubpref = ubpref;
    map->qpref = qpref;
    // Without group preferences the group count is 0, whatever the caller passed, and the group
    // loops do nothing.
    map->grpcnt = grppref != nullptr ? grpcnt : 0;
    map->concnt = concnt;
    map->grppref = grppref;
    map->grpbeg = grpbeg;
    map->grpind = grpind;
    map->grptype = grptype;
    map->groupcol.assign(static_cast<size_t>(map->grpcnt), -1);
    // The added columns and rows are appended as the relaxation makes them.
    const size_t cols = size_t(std::max(relaxed_cols, n)), rows = size_t(std::max(relaxed_rows, m));
    map->colsrc.reserve(cols);
    map->colkind.reserve(cols);
    map->colaux.reserve(cols);
    map->rowsrc.reserve(rows);
    map->rowkind.reserve(rows);
    map->rowaux.reserve(rows);
    map->colkind.assign(static_cast<size_t>(n), 'O');
    map->colaux.assign(static_cast<size_t>(n), 0);
    map->colsrc.resize(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) map->colsrc[size_t(j)] = j;
    map->rowkind.assign(static_cast<size_t>(m), 'O');
    map->rowaux.assign(static_cast<size_t>(m), 0);
    map->rowsrc.resize(static_cast<size_t>(m));
    for (int32_t i = 0; i < m; ++i) map->rowsrc[size_t(i)] = i;
  } catch (const std::bad_alloc &) {
    // The map may still be null here if its own allocation failed; deleting null does nothing.
    delete map;
    *err = 1001;
    return nullptr;
  }
  return map;
}

// Takes the pointer by reference and clears it, so a second call does nothing.
void zlvfeasopt_map_free(FeasoptMap *&map) {
  delete map;
  map = nullptr;
}

namespace {

// Records what the relaxation overwrites: quadratic and linear objective, sense, offset, type,
// bounds and row senses, with the given column and row counts. It may throw bad_alloc, which
// zlvfeasopt_save_problem catches.
int save_into(ZLVENV *env, ZLVLP *lp, FeasoptSaved &sv) {
  const int32_t n = query_numcols(env, lp), m = query_numrows(env, lp);
  int s = 0;
  const int64_t qnz = lp->qpdata != nullptr ? qpqrychg_getnumqpnz(env, lp, &s) : 0;
  if (s != 0) return s;
  if (qnz > 0 && n > 0) {
    sv.has_quad = true;
    sv.qbeg.assign(static_cast<size_t>(n) + 1, 0);
    sv.qcnt.assign(static_cast<size_t>(n), 0);
    sv.qind.assign(static_cast<size_t>(qnz), 0);
    sv.qval.assign(static_cast<size_t>(qnz), 0.0);
    int64_t got = 0, surplus = 0;
    s = qpqrychg_getquad(env, lp, &got, sv.qbeg.data(), sv.qind.data(), sv.qval.data(), qnz,
                         &surplus, 0, n - 1);
    if (s != 0) return s;
    // The end of the last column is set by hand so that each count is a difference of neighbours:
    // begins 0, 2, 2 with 5 entries give counts 2, 0 and 3.
    sv.qbeg[size_t(n)] = got;
    for (int32_t j = 0; j < n; ++j)
      sv.qcnt[size_t(j)] = int32_t(sv.qbeg[size_t(j) + 1] - sv.qbeg[size_t(j)]);
  }
  sv.cols = n;
  sv.rows = m;
  sv.probtype = lp->probtype;
  sv.objsen = lp->lpdata->objsen;
  sv.offset = lp->lpdata->objoffset;
  for (int32_t k = 4; k <= 9; ++k)
    sv.gccount[k] = mipbblin_gc_count_block(env, lp, lp->lpdata->gconstr, k);
  sv.lb.resize(static_cast<size_t>(n));
  sv.ub.resize(static_cast<size_t>(n));
  sv.obj.resize(static_cast<size_t>(n));
  sv.sense.resize(static_cast<size_t>(m));
  // The query ranges include both ends, so without columns 0..n - 1 would not be a valid range;
  // the same holds for the rows below.
  if (n > 0) {
    s = query_getlb(env, lp, sv.lb.data(), 0, n - 1);
    if (s == 0) s = query_getub(env, lp, sv.ub.data(), 0, n - 1);
    if (s == 0) s = query_getobj(env, lp, sv.obj.data(), 0, n - 1);
  }
  if (s == 0 && m > 0) s = query_getsense(env, lp, sv.sense.data(), 0, m - 1);
  if (s != 0) return s;
  const char *name = lp->lpdata->name != nullptr ? lp->lpdata->name : "";
  sv.empty = load_createprob(env, &s, name);
  // A null problem is an error even when the status says 0, and is then reported as 1001.
  if (sv.empty == nullptr) return s != 0 ? s : 1001;
  if (zlvmultiobj_is_multiobj(lp)) {
    // The relaxation works on one objective; the set comes back with the
    // problem's own objective. When the new set cannot be made, the given
    // one stays on the problem.
    ObjectiveSet *single = nullptr;
    if ((s = zlvmultiobj_new(env, &single, 1)) != 0) return s;
    // The new set exists before the pointers change hands. From here sv holds the given set while
    // the problem holds the single one, so sv has to last until the given set is put back.
    sv.objset = lp->lpdata->objset;
    lp->lpdata->objset = single;
  }
  return 0;
}

}  // namespace

// Returns the saved state, which then belongs to the caller, or null with *err set.
FeasoptSaved *zlvfeasopt_save_problem(ZLVENV *env, ZLVLP *lp, int *err) {
  FeasoptSaved *sv = nullptr;
  try {
    sv = new FeasoptSaved;
    *err = save_into(env, lp, *sv);
  } catch (const std::bad_alloc &) {
    *err = 1001;
  }
  if (*err == 0) return sv;
  // Nothing is kept of a failed save: the problem is still unchanged (the
  // multi-objective swap is its last step).
  if (sv != nullptr && sv->empty != nullptr) load_freeprob(env, &sv->empty);
  delete sv;
  return nullptr;
}
