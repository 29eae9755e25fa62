// Solution values in the caller's terms, computed for any index range from
// the problem's solution record: unscaled, with the objective sense applied
// to duals and reduced costs, and reported slacks that satisfy
// slack = rhs - activity for 'L', 'E' and 'G' rows and activity = rhs +
// slack for ranged rows.
//
// A mixed-integer problem answers its value queries from the incumbent of
// its search ("No solution exists" without one).
#include "zelvo/model/solution.h"

#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// Bounds of this magnitude or more count as infinite and must not be unscaled: -1e20 divided by a
// column factor of 4 would become -2.5e19 and pass for a finite bound.
constexpr double kInf = 1e20;

// A continuous solution from which values can be computed.
bool usable(const ZLVLP *lp) { return ouris_has_solution(lp) != 0; }

// Duals and reduced costs are required together, so a record holding only one of them answers
// neither query. A null record is tolerated.
bool has_duals(const ZLVLP *lp) {
  const SolutionRecord *s = lp->solution;
  return s != nullptr && s->available && solution_duals(s) != nullptr &&
         solution_redcost(s) != nullptr;
}

// Null when no MIP layer is registered. The helpers below test for that and then answer false or
// 0, so the rest of the code can call them without its own test.
const LoadMipSlot *mipq() { return load_link_slot<LoadMipSlot>(); }

// The slot functions take a non-const problem, hence the cast.
bool has_incumbent(const ZLVLP *lp) {
  const LoadMipSlot *q = mipq();
  return q != nullptr && q->has_incumbent(const_cast<ZLVLP *>(lp)) != 0;
}
// Values (x, slacks) of the incumbent are held, not only its objective.
bool incumbent_values(const ZLVLP *lp) {
  const LoadMipSlot *q = mipq();
  return q != nullptr && q->incumbent_hasvalues(const_cast<ZLVLP *>(lp)) != 0;
}
bool has_search_state(const ZLVLP *lp) {
  const LoadMipSlot *q = mipq();
  return q != nullptr && q->has_search_state(const_cast<ZLVLP *>(lp)) != 0;
}
int status_isrelaxed(ZLVLP *lp) {
  const LoadMipSlot *q = mipq();
  return q != nullptr ? q->status_isrelaxed(lp) : 0;
}
int incumbent_isprimalfeas(ZLVLP *lp) {
  const LoadMipSlot *q = mipq();
  return q != nullptr ? q->incumbent_isprimalfeas(lp) : 0;
}
int incumbent_isdualfeas(ZLVLP *lp) {
  const LoadMipSlot *q = mipq();
  return q != nullptr ? q->incumbent_isdualfeas(lp) : 0;
}
// Codes 120 to 125 are the relaxed-sum and relaxed-number results, 126 is "feasopt aborted" and
// 127 the integer feasible solution.
bool feasopt_status(const ZLVLP *lp) { return lp->solstat >= 120 && lp->solstat <= 127; }

// Sign applied to duals and reduced costs.
double sign_of(const ZLVLP *lp) {
  // With objsen at -1 a stored dual of 3 is reported as -3. For an infeasible simplex solution the
  // stored sign is kept, whatever the objective sense.
  return ouris_simplex_solution_infeasible(lp) ? 1.0 : double(lp->lpdata->objsen);
}

// Primal values to report: a MIP's incumbent with its values (3023 for one
// without), a continuous problem's usable solution; 1217 otherwise.
int primal_available(const ZLVLP *lp) {
  if (!ouris_is_mip(lp)) return usable(lp) ? 0 : 1217;
  if (!has_incumbent(lp)) return 1217;
  return incumbent_values(lp) ? 0 : 3023;
}

// The handle test comes first, so the single-problem test runs only on something already
// recognised as a problem.
int check_lp(ZLVLP *lp) {
  if (!ouris_is_problem(lp)) return 1009;
  if (!ouris_is_single_problem(lp)) return 1023;
  return 0;
}

// Entry of the range queries: problem, output, synchronisation, range.
int range_entry(ZLVENV *env, ZLVLP *lp, const void *out, const char *routine, int32_t begin,
                int32_t end, bool rows) {
  // The null output test runs before the synchronisation, so that mistake is reported without
  // flushing pending changes. An empty range can pass through to the callers, which must cope with
  // end < begin.
  int s = check_lp(lp);
  if (s != 0) return s;
  if (out == nullptr) return 1004;
  s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  // Read after the synchronisation, because flushed changes may alter the number of rows or
  // columns.
  int32_t n = rows ? lp->lpdata->rows : lp->lpdata->cols;
  if (!api_check_range(env, routine, begin, end, 0, n)) return 1200;
  return 0;
}

}  // namespace

// Common engine of the value queries. Null outputs are skipped, and so are empty ranges, which
// callers pass as 0, -1. Each array is filled from its own index 0, so row rbegin lands in
// slack[0]. Callers must synchronise and check availability first. After an error return, outputs
// handled earlier may already be written.
int solution_compute(ZLVENV *env, ZLVLP *lp, int *stat, double *objval, double *x, double *pi,
                     double *slack, double *dj, int32_t rbegin, int32_t rend, int32_t cbegin,
                     int32_t cend) {
  if (!ouris_is_problem(lp)) return 1009;
  if (ouris_is_mip(lp)) {
    if (!has_incumbent(lp)) return 1217;
    if (pi != nullptr || dj != nullptr) return 1017;
    if (stat != nullptr) *stat = lp->solstat;
    // An incumbent implies a registered MIP layer.
    return mipq()->incumbent_values(env, lp, objval, x, slack, rbegin, rend, cbegin, cend);
  }
  const SolutionRecord *sol = lp->solution;
  if (sol == nullptr) return 1217;
  const LpData *d = lp->lpdata;
  const bool scaled = ouris_is_scaled(lp) != 0;
  // The factors are read only when scaled is true. Caller values follow from the stored ones as x
  // / f, pi / g, slack * g and dj * f.
  const double *g = d->act_rowscale;
  const double *f = d->act_colscale;
  const double w = sign_of(lp);
  const int32_t *cstat = solution_colstat(sol);
  const int32_t *head = solution_head(sol);
  const double *bval = solution_basicval(sol);
  uint64_t work = 0;

  if (stat != nullptr) *stat = lp->solstat;
  if (objval != nullptr) *objval = sol->dscalar[0];

  if (x != nullptr && cend >= cbegin) {
    const int32_t n = cend - cbegin + 1;
    // A record with a full vector is copied directly; otherwise x is rebuilt from the basis, which
    // needs statuses, head and basic values together.
    if (solution_fullx(sol) != nullptr) {
      for (int32_t k = 0; k < n; ++k) x[k] = solution_fullx(sol)[cbegin + k];
    } else {
      if (cstat == nullptr || head == nullptr || bval == nullptr) return 1004;
      // First pass of the rebuild: status 0 sits at the lower bound, 2 at the upper, and the rest
      // start at 0.0. The next two passes overwrite entries, so this one must come first.
      for (int32_t k = 0; k < n; ++k) {
        int32_t j = cbegin + k;
        x[k] = cstat[j] == 0 ? d->lb[j] : cstat[j] == 2 ? d->ub[j] : 0.0;
      }
      // head[p] names the column that is basic in position p. It may also name internal columns
      // beyond the model's own; the range test drops those.
      for (int32_t p = 0; p < d->rows; ++p)
        if (head[p] >= cbegin && head[p] <= cend) x[head[p] - cbegin] = bval[p];
      // Explicit index/value pairs are applied last, so they win over the bound or basic value set
      // before.
      const IndexValueList &l = sol->plist;
      if (l.index != nullptr)
        for (int32_t t = 0; t < l.count; ++t)
          if (l.index[t] >= cbegin && l.index[t] <= cend) x[l.index[t] - cbegin] = l.value[t];
    }
    // A stored 2 with a column factor of 4 is reported as 0.5. This is done once, after either way
    // of filling x.
    if (scaled)
      for (int32_t k = 0; k < n; ++k) x[k] /= f[cbegin + k];
    work += uint64_t(n) * 3;
  }

  if (pi != nullptr && rend >= rbegin) {
    // Not const, because the recomputation below writes the refreshed duals into the solution
    // record, where later calls read them.
    double *duals = solution_duals(sol);
    if (duals == nullptr) return 1004;
    // Under internal parameter 1017 (3; 2 unless the objective limit ended
    // the run) duals kept while the factor was updated are recomputed in
    // place from the basic costs: pi = B^-T c_B.
    int32_t mode = 0;
    // With a null environment mode stays 0, so the stored duals are used as they are.
    if (env != nullptr) zlvparams_get_int(env, 1017, &mode);
    if ((mode == 3 || (mode == 2 && lp->solstat != 12)) && head != nullptr && solution_basiccost(sol) != nullptr &&
        load_link_factor_state(lp, 0) != 0 && load_link_factor_updates(lp) > 0)
      load_link_factor_btran(env, lp, duals, solution_basiccost(sol));
    // With w = -1, a stored dual of 6 and a row factor of 2, the reported value is -3.
    for (int32_t i = rbegin; i <= rend; ++i) {
      double v = w * duals[i];
      pi[i - rbegin] = scaled ? v / g[i] : v;
    }
    work += uint64_t(rend - rbegin + 1) * 3;
  }

  if (slack != nullptr && rend >= rbegin) {
    const int32_t m = rend - rbegin + 1;
    const double *full = solution_fullslack(sol);
    if (full != nullptr) {
      bool ranged = false;
      for (int32_t i = rbegin; i <= rend; ++i) {
        double v = 0.0;
        // Ranged rows get 0.0 here as a placeholder and are only flagged. For 'G' the stored slack
        // is negated to give rhs - activity, which is not positive on a satisfied row.
        if (d->sense[i] == 'R')
          ranged = true;
        else
          v = d->sense[i] == 'G' ? -full[i] : full[i];
        slack[i - rbegin] = scaled ? v * g[i] : v;
      }
      if (ranged) {
        // A ranged row reports its range column's value: one pass over the
        // range columns, backwards so that a row's first one counts.
        const double *fx = solution_fullx(sol);
        // Range columns are internal columns past cols, so their values exist only in the full
        // vector.
        if (fx == nullptr) return 1004;
        for (int32_t j = d->wcols - 1; j >= d->cols; --j) {
          // A column without entries has no row to report to, and matbeg would not point at an
          // entry of its own.
          if (d->matcnt[j] <= 0) continue;
          const int32_t i = d->matind[d->matbeg[j]];
          if (i < rbegin || i > rend || d->sense[i] != 'R') continue;
          slack[i - rbegin] = scaled ? fx[j] * g[i] : fx[j];
        }
        work += uint64_t(d->wcols - d->cols);
      }
    } else {
      if (cstat == nullptr || head == nullptr || bval == nullptr) return 1004;
      // Rows whose slack is named by none of the passes below keep this 0.
      for (int32_t k = 0; k < m; ++k) slack[k] = 0.0;
      // Maps an internal column to its row and stores its value there. Columns below wcols are
      // range columns, whose row is their first matrix entry; later ones are slack columns, looked
      // up in slack_rows. With wcols = 10, column 12 uses slack_rows[2].
      auto put = [&](int32_t col, double v) {
        int32_t row;
        double sg = 1.0;
        bool range = col < d->wcols;
        if (range) {
          row = d->matind[d->matbeg[col]];
          // Range values are unscaled here by their own column factor; the loop at the end leaves
          // out 'R' rows so that they are not scaled twice.
          if (scaled) v /= f[col];
        } else {
          int32_t t = col - d->wcols;
          // Guards the lookup: without the slack map, or past its length, the column is ignored.
          if (d->slack_rows == nullptr || t >= d->icols - d->wcols) return;
          row = d->slack_rows[t];
          if (d->sense[row] == 'G') sg = -1.0;
        }
        if (row >= rbegin && row <= rend) slack[row - rbegin] = sg * v;
      };
      // Only range columns need a pass for values at a bound. A slack column at its bound gets
      // none and leaves its row at 0 unless plist names it.
      for (int32_t j = d->cols; j < d->wcols; ++j)
        if (cstat[j] == 0 || cstat[j] == 2) put(j, cstat[j] == 0 ? d->lb[j] : d->ub[j]);
      // The lower limit keeps the model's own columns out of put, which would otherwise take their
      // first entry for a range row.
      for (int32_t p = 0; p < d->rows; ++p)
        if (head[p] >= d->cols && head[p] < d->icols) put(head[p], bval[p]);
      const IndexValueList &l = sol->plist;
      if (l.index != nullptr)
        for (int32_t t = 0; t < l.count; ++t)
          if (l.index[t] >= d->cols && l.index[t] < d->icols) put(l.index[t], l.value[t]);
      if (scaled)
        for (int32_t i = rbegin; i <= rend; ++i)
          if (d->sense[i] != 'R') slack[i - rbegin] *= g[i];
    }
    work += uint64_t(m) * 3;
  }

  if (dj != nullptr && cend >= cbegin) {
    const double *rc = solution_redcost(sol);
    if (rc == nullptr) return 1004;
    for (int32_t j = cbegin; j <= cend; ++j) {
      double v = w * rc[j];
      if (scaled) v *= f[j];
      if (cstat != nullptr) {
        // Basic columns report an exact 0.0 instead of a rounding residue. For columns at the
        // upper bound the sign is flipped: w = 1, rc = -1.5 and f = 2 give -3, reported as 3.
        if (cstat[j] == 1) v = 0.0;
        else if (cstat[j] == 2) v = -v;
      }
      dj[j - cbegin] = v;
    }
    work += uint64_t(cend - cbegin + 1) * 3;
  }
  // Reached only on success; the early error returns charge nothing, and the MIP branch does not
  // pass here.
  detmt_charge(env, work);
  return 0;
}

int solution_solution(ZLVENV *env, ZLVLP *lp, int *lpstat, double *objval, double *x,
                      double *pi, double *slack, double *dj) {
  int s = check_lp(lp);
  if (s != 0) return s;
  s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (ouris_is_mip(lp)) {
    // Tested before the incumbent, so asking a MIP for duals gives 1017 whether or not it has a
    // solution.
    if (pi != nullptr || dj != nullptr) return 1017;
    if (!has_incumbent(lp)) return 1217;
    // Status and objective alone can be answered from an incumbent held without values; only x or
    // slack need them.
    if ((x != nullptr || slack != nullptr) && !incumbent_values(lp)) return 3023;
  } else if (!usable(lp)) {
    return 1217;
  }
  if ((pi != nullptr || dj != nullptr) && !has_duals(lp)) return 1232;
  const LpData *d = lp->lpdata;
  return solution_compute(env, lp, lpstat, objval, x, pi, slack, dj, 0, d->rows - 1, 0,
                          d->cols - 1);
}

// Unlike the value queries, a missing solution is no error here: method stays -1 and the other
// outputs 0. A failing synchronisation does not stop the collection either; its code is returned
// after the outputs are set.
int solution_solninfo(ZLVENV *env, ZLVLP *lp, int *method, int *soltype, int *pfeas,
                      int *dfeas) {
  int s = check_lp(lp);
  if (s != 0) return s;
  s = cache_sync_lp(env, lp);
  int m = -1, t = 0, pf = 0, df = 0;
  if (ouris_is_mip(lp)) {
    // The relaxed test comes first, so a relaxed status reports 11 even when a search state exists
    // as well.
    m = status_isrelaxed(lp) ? 11 : has_search_state(lp) ? 12 : -1;
    if (has_incumbent(lp)) t = 3;
    pf = incumbent_isprimalfeas(lp);
    // Dual feasibility is asked for only when the incumbent is primal feasible; otherwise it is 0.
    df = pf != 0 ? incumbent_isdualfeas(lp) : 0;
  } else if (usable(lp)) {
    const SolutionRecord *sol = lp->solution;
    m = sol->method;
    pf = sol->pfeas;
    df = sol->dfeas;
    // Solution type 3 means primal values only, 1 a solution with a basis and 2 one with duals but
    // no basis. An incumbent is also type 3.
    if (!has_duals(lp))
      t = 3;
    else
      // A QP simplex solution keeps its basis in the problem's basis
      // record (the head belongs to its KKT problem).
      t = (solution_colstat(sol) != nullptr && solution_head(sol) != nullptr) ||
                  (ouris_has_qp_simplex_solution(lp) != 0 && ouris_has_basis(lp) != 0)
              ? 1
              : 2;
  }
  if (method != nullptr) *method = m;
  if (soltype != nullptr) *soltype = t;
  if (pfeas != nullptr) *pfeas = pf;
  if (dfeas != nullptr) *dfeas = df;
  return s;
}

int solution_getobjval(ZLVENV *env, ZLVLP *lp, double *objval) {
  int s = check_lp(lp);
  if (s != 0) return s;
  if (objval == nullptr) return 1004;
  s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  // An incumbent without values is enough here, since only the objective is read; both ranges
  // passed on are empty.
  if (ouris_is_mip(lp) ? !has_incumbent(lp) : !usable(lp)) return 1217;
  return solution_compute(env, lp, nullptr, objval, nullptr, nullptr, nullptr, nullptr, 0, -1,
                          0, -1);
}

// Availability is tested after range_entry, because its synchronisation may change what solution
// the problem holds.
int solution_getx(ZLVENV *env, ZLVLP *lp, double *x, int32_t begin, int32_t end) {
  int s = range_entry(env, lp, x, "ZLVgetx", begin, end, false);
  if (s != 0) return s;
  if ((s = primal_available(lp)) != 0) return s;
  return solution_compute(env, lp, nullptr, nullptr, x, nullptr, nullptr, nullptr, 0, -1, begin,
                          end);
}

int solution_getslack(ZLVENV *env, ZLVLP *lp, double *slack, int32_t begin, int32_t end) {
  int s = range_entry(env, lp, slack, "ZLVgetslack", begin, end, true);
  if (s != 0) return s;
  if ((s = primal_available(lp)) != 0) return s;
  return solution_compute(env, lp, nullptr, nullptr, nullptr, nullptr, slack, nullptr, begin,
                          end, 0, -1);
}

namespace {

// Shared by the dual and reduced-cost queries; rows selects both the limit for the range check and
// the output slot of solution_compute. The order of tests separates a MIP (1017), no solution
// (1217) and a solution without duals (1232).
int dual_query(ZLVENV *env, ZLVLP *lp, double *out, const char *routine, int32_t begin,
               int32_t end, bool rows) {
  int s = range_entry(env, lp, out, routine, begin, end, rows);
  if (s != 0) return s;
  if (ouris_is_mip(lp)) return 1017;
  if (!usable(lp)) return 1217;
  if (!has_duals(lp)) return 1232;
  if (rows)
    return solution_compute(env, lp, nullptr, nullptr, nullptr, out, nullptr, nullptr, begin,
                            end, 0, -1);
  return solution_compute(env, lp, nullptr, nullptr, nullptr, nullptr, nullptr, out, 0, -1,
                          begin, end);
}

}  // namespace

int solution_getpi(ZLVENV *env, ZLVLP *lp, double *pi, int32_t begin, int32_t end) {
  return dual_query(env, lp, pi, "ZLVgetpi", begin, end, true);
}

int solution_getdj(ZLVENV *env, ZLVLP *lp, double *dj, int32_t begin, int32_t end) {
  return dual_query(env, lp, dj, "ZLVgetdj", begin, end, false);
}

// Activities are derived from the reported slacks, not from the matrix. ax first receives the
// slacks and is then converted in place, so no work array is needed.
int solution_getax(ZLVENV *env, ZLVLP *lp, double *ax, int32_t begin, int32_t end) {
  int s = check_lp(lp);
  if (s != 0) return s;
  if ((s = primal_available(lp)) != 0) return s;
  s = range_entry(env, lp, ax, "ZLVgetax", begin, end, true);
  if (s != 0) return s;
  s = solution_compute(env, lp, nullptr, nullptr, nullptr, nullptr, ax, nullptr, begin, end, 0,
                       -1);
  if (s != 0) return s;
  const LpData *d = lp->lpdata;
  const bool scaled = ouris_is_scaled(lp) != 0;
  for (int32_t i = begin; i <= end; ++i) {
    // The slacks are already in caller units, so a scaled right-hand side must be unscaled before
    // the two are combined.
    double rhs = scaled ? d->rhs[i] * d->act_rowscale[i] : d->rhs[i];
    double &v = ax[i - begin];
    // With rhs 10 and a reported value of 3, an 'L' row has activity 7 and a ranged row 13.
    v = d->sense[i] == 'R' ? rhs + v : rhs - v;
  }
  return 0;
}

// infeas first holds the row slacks and is then overwritten with the violations. A given x is
// indexed by column from 0 and must cover all columns, however short the row range is.
int solution_getrowinfeas(ZLVENV *env, ZLVLP *lp, const double *x, double *infeas,
                          int32_t begin, int32_t end) {
  int s = range_entry(env, lp, infeas, "ZLVgetrowinfeas", begin, end, true);
  if (s != 0) return s;
  const LpData *d = lp->lpdata;
  if (end < begin) return 0;
  if (x == nullptr) {
    if ((s = primal_available(lp)) != 0) return s;
    s = solution_compute(env, lp, nullptr, nullptr, nullptr, nullptr, infeas, nullptr, begin,
                         end, 0, -1);
    if (s != 0) return s;
  } else {
    // Reported slacks of the given point, in caller units.
    const bool scaled = ouris_is_scaled(lp) != 0;
    for (int32_t i = begin; i <= end; ++i) infeas[i - begin] = 0.0;
    for (int32_t j = 0; j < d->cols; ++j) {
      if (x[j] == 0.0) continue;
      for (int64_t k = d->matbeg[j], e = k + d->matcnt[j]; k < e; ++k) {
        int32_t i = d->matind[k];
        if (i < begin || i > end) continue;
        // Both factors are needed to recover the caller's coefficient: a stored 3 with row factor
        // 2 and column factor 0.5 gives 3.
        double a = d->matval[k];
        if (scaled) a *= d->act_rowscale[i] * d->act_colscale[j];
        infeas[i - begin] += a * x[j];
      }
    }
    for (int32_t i = begin; i <= end; ++i) {
      double rhs = scaled ? d->rhs[i] * d->act_rowscale[i] : d->rhs[i];
      double &v = infeas[i - begin];
      // Keeps the sign convention of solution_compute, so the switch below serves both sources of
      // slacks.
      v = d->sense[i] == 'R' ? v - rhs : rhs - v;
    }
    detmt_charge(env, uint64_t(d->cols) * 2);
  }
  for (int32_t i = begin; i <= end; ++i) {
    double &v = infeas[i - begin];
    // Copied first, because v refers to the element that is overwritten.
    const double sl = v;
    // The result is signed: positive when the activity is too high, negative when too low. An 'L'
    // row with slack -2 gives 2, a 'G' row with slack 2 gives -2, and a satisfied row gives 0.
    switch (d->sense[i]) {
      case 'E': v = -sl; break;
      case 'L': v = sl <= 0 ? -sl : 0.0; break;
      case 'G': v = sl >= 0 ? -sl : 0.0; break;
      case 'R': {
        // sl is activity - rhs here and must lie between 0 and r. With r = 5, sl = 7 gives 2; with
        // r = -4, sl = -6 gives -2. Without range values r is 0 and the row acts as an equation.
        double r = d->rngval != nullptr ? d->rngval[i] : 0.0;
        if (r > 0)
          v = sl < 0 ? sl : sl > r ? sl - r : 0.0;
        else
          v = sl > 0 ? sl : sl < r ? sl - r : 0.0;
        break;
      }
      default: v = 0.0;
    }
  }
  return 0;
}

int solution_getcolinfeas(ZLVENV *env, ZLVLP *lp, const double *x, double *infeas,
                          int32_t begin, int32_t end) {
  int s = range_entry(env, lp, infeas, "ZLVgetcolinfeas", begin, end, false);
  if (s != 0) return s;
  if (x == nullptr && (s = primal_available(lp)) != 0) return s;
  // Leaves before the allocation, so the size computed below is positive.
  if (end < begin) return 0;
  const LpData *d = lp->lpdata;
  const int32_t n = end - begin + 1;
  Allocator *a = env->allocator;
  double *v = static_cast<double *>(zlvsys_malloc(a, size_t(n) * sizeof(double)));
  if (v == nullptr) return 1001;
  if (x != nullptr) {
    // A caller's x is a full vector indexed by column, while v starts at begin.
    for (int32_t k = 0; k < n; ++k) v[k] = x[begin + k];
  } else {
    s = solution_compute(env, lp, nullptr, nullptr, v, nullptr, nullptr, nullptr, 0, -1, begin,
                         end);
  }
  if (s == 0) {
    const bool scaled = ouris_is_scaled(lp) != 0;
    for (int32_t k = 0; k < n; ++k) {
      int32_t j = begin + k;
      double lo = d->lb[j], up = d->ub[j];
      if (scaled) {
        if (lo > -kInf) lo /= d->act_colscale[j];
        if (up < kInf) up /= d->act_colscale[j];
      }
      const double val = v[k];
      const bool semi = d->ctype != nullptr && (d->ctype[j] == 'S' || d->ctype[j] == 'N');
      // A semi-continuous column is feasible at 0 as well as within its
      // bounds; any other value is measured against the bounds.
      if (semi && val == 0.0)
        infeas[k] = 0.0;
      else if (val < lo)
        infeas[k] = val - lo;
      else if (val > up)
        infeas[k] = val - up;
      else
        infeas[k] = 0.0;
    }
    detmt_charge(env, uint64_t(n) * 3);
  }
  // Reached on success and on failure alike, so the work array is released either way; after a
  // failure infeas has not been written.
  zlvsys_free(a, &v);
  return s;
}

// The method is the return value and the error goes to status, so 0 may mean an error. Nothing is
// synchronised here; the answer reflects the problem as it stands.
int solution_getmethod(ZLVENV *, ZLVLP *lp, int *status) {
  int st = 0, m = 0;
  if (!ouris_is_problem(lp)) {
    st = 1009;
  } else if (ouris_is_mip(lp) && has_search_state(lp)) {
    m = feasopt_status(lp) ? 11 : 12;
  } else if (!ouris_is_mip(lp) && lp->solution != nullptr) {
    m = lp->solution->method;
  } else {
    st = 1217;
  }
  if (status != nullptr) *status = st;
  return m;
}

// The copy is cut to the space given. With 5 entries and a space of 3, the first 3 are stored, nz
// is 3, surplus is -2 and the result is 1207. When all fits, surplus is 0 even if space is left
// over.
int solution_getqconstrdslack(ZLVENV *env, ZLVLP *lp, int32_t qind, int32_t *nz,
                              int32_t *ind, double *val, int32_t space, int32_t *surplus) {
  int s = check_lp(lp);
  if (s != 0) return s;
  s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (ouris_is_mip(lp)) return 1017;
  if (!usable(lp)) return 1217;
  const SolutionRecord *sol = lp->solution;
  if (sol->qcvec == nullptr || !has_duals(lp)) return 1232;
  if (qind < 0 || qind >= sol->qcvec_count) return 1200;
  if (space > 0 && (ind == nullptr || val == nullptr)) return 1004;
  const SparseVec &vec = sol->qcvec[qind];
  const double w = sign_of(lp);
  int32_t n = space < vec.count ? space : vec.count;
  // A negative space copies nothing, but still counts in full in the surplus.
  if (n < 0) n = 0;
  for (int32_t k = 0; k < n; ++k) {
    ind[k] = vec.indices[k];
    val[k] = w * vec.values[k];
  }
  if (nz != nullptr) *nz = n;
  if (space < vec.count) {
    if (surplus != nullptr) *surplus = space - vec.count;
    return 1207;
  }
  if (surplus != nullptr) *surplus = 0;
  return 0;
}
