/*
 * Answers questions about environment and problem records by reading their fields, nearly always
 * as 1 or 0. Small inline helpers do the groundwork: one validity test, bit or value tests on the
 * problem type, and accessors for the solution record. The solution predicates build on each
 * other: a kind test looks at the method, the next level adds that the solution is available, and
 * the last adds a nonzero solstat. Order inside the conditions matters, because several helpers
 * dereference without a null test and rely on an earlier operand having made it. Tests that scan
 * columns or constraints charge their work to a clock when the caller passes one.
 */
#include "zelvo/model/ouris.h"

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/runtime/detmt.h"

namespace {

// The self pointer must equal the record's own address, so a byte copy of a record at another
// address fails even though its lpdata is set.
inline bool V(const ZLVLP *p) { return p != nullptr && p->lpdata != nullptr && p->self == p; }

// Types 3, 8 and 13 as a bit set; types of 64 and above never match.
constexpr uint64_t kFixedTypes = (uint64_t{1} << 3) | (uint64_t{1} << 8) | (uint64_t{1} << 13);
inline bool fixed_type(int32_t t) {
  // The range test must come before the shift, since shifting a 64-bit value by a negative count
  // or by 64 and more is undefined. For t = 8 the shift brings bit 8 down to bit 0 and the answer
  // is true; for t = 7 that bit is clear.
  return t >= 0 && t < 64 && ((kFixedTypes >> t) & 1u) != 0;
}
// The fixed types 3, 8 and 13 are not in this list, so a fixed problem does not count as a MIP
// here.
inline bool mip_type(int32_t t) { return t == 1 || t == 7 || t == 11; }
// Overlaps with mip_type at 7 and with fixed_type at 8. Types 10 to 13 are left out, so the
// solution kind tests treat them like linear problems.
inline bool quad_type(int32_t t) { return t == 5 || t == 7 || t == 8 || t == 9; }

// Needs no valid problem, just a non-null pointer, so the predicates built on it alone also answer
// for a record whose lpdata is null.
inline const SolutionRecord *rec(const ZLVLP *p) { return p != nullptr ? p->solution : nullptr; }
inline bool avail(const ZLVLP *p) { return rec(p) != nullptr && rec(p)->available != 0; }
// Dereferences the record untested: callers must have established that rec(p) is not null, usually
// as the left operand of the same condition.
inline int32_t method(const ZLVLP *p) { return rec(p)->method; }
// Reads p directly. It belongs after a test that fails on a null p.
inline bool status_set(const ZLVLP *p) { return p->solstat != 0; }
inline bool simplex_method(int32_t m) { return m == 1 || m == 2 || m == 8 || m == 9 || m == 10; }

int32_t param_int(ZLVENV *env, int id) {
  // Starting from 0 means that a lookup that writes nothing yields 0 rather than an indeterminate
  // value.
  int32_t v = 0;
  zlvparams_get_int(env, id, &v);
  return v;
}

bool solution_union(const ZLVLP *p) {
  // Has to come first, because method(p) below reads through the record.
  if (rec(p) == nullptr) return false;
  const bool a = avail(p);
  const int32_t m = method(p);
  // The two simplex tests include availability themselves; the other alternatives add it through
  // a. The Benders case is decided by its own test, not by a method number. The status is
  // deliberately not part of this union: callers combine it with the solstat condition they need.
  return ouris_has_simplex_solution(p) || ouris_has_qp_simplex_solution(p) || (m == 11 && a) ||
         (m == 15 && a) || (load_link_benders_usable(p) && a) || (m == 14 && a) ||
         (m == 4 && a);
}

}  // namespace

// ---- Handles and codes --------------------------------------------------------

int ouris_is_env(const ZLVENV *env) {
  return env != nullptr && env->params1 != nullptr && env->self == env ? 1 : 0;
}

int ouris_is_problem(const void *p) { return V(static_cast<const ZLVLP *>(p)) ? 1 : 0; }

int ouris_is_single_problem(const ZLVLP *p) { return V(p) && !fixed_type(p->probtype) ? 1 : 0; }

// Resolves a problem to the one that carries the data. For the fixed types that is fixed_form,
// which is stored in *out even when it is null or invalid; for other types *out is left untouched,
// so callers preset it to p. The result is the validity of the resolved problem: type 3 with a
// null fixed_form gives *out = null and 0.
int ouris_lp_of(ZLVLP *p, ZLVLP **out) {
  if (p == nullptr) return 0;
  if (fixed_type(p->probtype)) {
    p = p->fixed_form;
    if (out != nullptr) *out = p;
  }
  return V(p) ? 1 : 0;
}

int ouris_lp_of_nocheck(ZLVLP *p, ZLVLP **out) { return ouris_lp_of(p, out); }

// Works on the magnitude, so both signs count: 1000 and -1000 are errors, 999 and -999 are not.
int ouris_is_error_code(int status) { return status >= 1000 || status <= -1000 ? 1 : 0; }

// ---- Problem type ----------------------------------------------------------------

int ouris_is_mip(const ZLVLP *p) { return V(p) && mip_type(p->probtype) ? 1 : 0; }
// Turns the predicate into a status that a caller can return directly; a null or invalid problem
// also gets 3003.
int ouris_require_mip(const ZLVLP *p) { return ouris_is_mip(p) ? 0 : 3003; }
int ouris_is_milp_or_fixed(const ZLVLP *p) {
  return V(p) && (p->probtype == 1 || p->probtype == 3) ? 1 : 0;
}
int ouris_is_qp(const ZLVLP *p) { return V(p) && quad_type(p->probtype) ? 1 : 0; }
int ouris_is_plain_qp(const ZLVLP *p) { return V(p) && p->probtype == 5 ? 1 : 0; }
// Type 8 is one of the fixed types, so such a problem answers 1 here but 0 in ouris_is_mip.
int ouris_is_miqp(const ZLVLP *p) {
  return V(p) && (p->probtype == 7 || p->probtype == 8) ? 1 : 0;
}
// Decided by the type alone. Whether constraints are actually stored is the separate question of
// ouris_has_qconstraints, and the two can differ.
int ouris_is_qcp(const ZLVLP *p) {
  return V(p) && p->probtype >= 10 && p->probtype <= 13 ? 1 : 0;
}
int ouris_is_miqcp(const ZLVLP *p) {
  return V(p) && (p->probtype == 11 || p->probtype == 13) ? 1 : 0;
}

// ---- Model content --------------------------------------------------------------

int ouris_has_qpdata(const ZLVLP *p) { return V(p) && p->qpdata != nullptr ? 1 : 0; }
int ouris_has_qpdata2(const ZLVLP *p) { return ouris_has_qpdata(p); }
int ouris_qp_is_diagonal(const ZLVLP *p) {
  // The type must be quadratic as well as the block present: a leftover block on a problem of type
  // 0 does not count. The linked test runs last, once both are known.
  return V(p) && quad_type(p->probtype) && p->qpdata != nullptr && load_link_qp_is_diagonal(p)
             ? 1
             : 0;
}
int ouris_has_qlin_data(const ZLVLP *p) {
  return p != nullptr && p->linearisation != nullptr && V(p) && quad_type(p->probtype) &&
                 load_link_qlin_active(p)
             ? 1
             : 0;
}
int ouris_has_nodeqcp_problem(const ZLVLP *p) { return V(p) && p->nodeqcp != nullptr ? 1 : 0; }
int ouris_has_mip_attachment(const ZLVLP *p) { return V(p) && p->nodeqcp != nullptr ? 1 : 0; }
int ouris_has_qconstraints(const ZLVLP *p) {
  // No validity test here, so a record with qcdata is asked for its count even if its self pointer
  // does not match.
  return p != nullptr && p->qcdata != nullptr && load_link_qc_count(p) != 0 ? 1 : 0;
}
int ouris_has_equality_qconstraint(const ZLVLP *p, DetClock *clock) {
  if (p == nullptr || p->qcdata == nullptr) return 0;
  const QConstrBlock *b = p->qcdata;
  int32_t i = 0;
  while (i < b->count && b->records[i]->sense != 'E') ++i;
  // The scan stops either at an 'E' record or at count. With the match at index 2 the charge is 3;
  // with no match among 5 constraints it is 5.
  const bool found = i < b->count;
  // The constraints looked at, the one found included.
  if (clock != nullptr) detclock_charge(clock, static_cast<uint64_t>(i) + (found ? 1 : 0));
  return found ? 1 : 0;
}

// A QCP whose objective is one free column b, outside the linear rows,
// bounded by the single quadratic constraint through its linear part only.
int ouris_is_qcp_epigraph(const ZLVLP *p, DetClock *clock) {
  // A quadratic objective or a number of quadratic constraints other than one rules the form out
  // before anything is scanned or charged.
  if (p == nullptr || p->qpdata != nullptr || p->qcdata == nullptr || p->qcdata->count != 1)
    return 0;
  const LpData *d = p->lpdata;
  if (d == nullptr || d->cols < 1) return 0;
  uint64_t work = 0;
  // Three states: -1 while no cost has been seen, an index for exactly one, and -2 once there is a
  // second. The -2 is final, because neither test in the loop matches it again.
  int32_t b = -1;
  for (int32_t j = 0; j < d->cols; ++j) {
    const double c = d->obj[j] < 0 ? -d->obj[j] : d->obj[j];
    // Costs of magnitude up to 1e-13 count as zero, so tiny noise on another column does not spoil
    // the form.
    if (c > 1e-13) {
      if (b >= 0) b = -2;
      if (b == -1) b = j;
    }
  }
  work += uint64_t(d->cols);
  const QConstr *q = p->qcdata->records[0];
  int ok = 0;
  // The column must occur in no linear row and be free in both directions, with 1e20 and beyond as
  // infinite. Otherwise something besides the quadratic constraint could bound it.
  if (b >= 0 && d->matcnt[b] == 0 && d->ub[b] >= 1e20 && d->lb[b] <= -1e20) {
    int32_t at = -1;
    int32_t k = 0;
    // k is advanced once more after the match, so it equals the number of entries looked at: a
    // match at index 2 leaves k = 3.
    for (; k < q->lincnt && at < 0; ++k)
      if (q->linind[k] == b) at = k;
    work += uint64_t(k);
    if (at >= 0) {
      const double a = q->linval[at], sc = double(d->objsen) * d->obj[b];
      // The constraint's coefficient must match the sense-adjusted cost exactly, with no
      // tolerance, and with its sign turned unless the sense is 'G'. With objsen 1 and cost 1, a
      // constraint x^2 - t <= 0 has a = -1, so -a = 1 equals sc and passes; written as 'G' the
      // same constraint needs a = 1.
      ok = q->sense == 'G' ? a == sc : -a == sc;
      int64_t t = 0;
      // The column may not appear in a quadratic term on either side. The loop does not start if
      // the coefficient test already failed, and t counts the terms looked at, the offending one
      // included.
      for (; t < q->quadcnt && ok; ++t)
        if (q->quadrow[t] == b || q->quadcol[t] == b) ok = 0;
      work += uint64_t(t);
    }
  }
  if (clock != nullptr) detclock_charge(clock, work);
  return ok;
}
int ouris_has_gc_or_semicont(const ZLVLP *p, DetClock *clock) {
  if (p == nullptr) return 0;
  // General constraints decide at once, whatever the problem type or self pointer, and nothing is
  // charged on this path.
  if (p->lpdata != nullptr && p->lpdata->gconstr != nullptr && load_link_gc_count(p) > 0) return 1;
  if (p->self != p || p->lpdata == nullptr || !mip_type(p->probtype)) return 0;
  const LpData *d = p->lpdata;
  if (d->ctype == nullptr) return 0;
  int32_t j = 0;
  int found = 0;
  for (; j < d->cols; ++j)
    if (d->ctype[j] == 'S' || d->ctype[j] == 'N') {
      found = 1;
      // Steps past the match so that j is the number of columns read: a hit in column 4 charges 5.
      ++j;
      break;
    }
  if (clock != nullptr) detclock_charge(clock, static_cast<uint64_t>(j));
  return found;
}
int ouris_has_zero_objective(const ZLVLP *p, DetClock *clock) {
  // A quadratic block answers 0 without looking at its contents.
  if (!V(p) || p->qpdata != nullptr) return 0;
  const LpData *d = p->lpdata;
  int32_t j = 0;
  int zero = 1;
  for (; j < d->cols; ++j)
    if (!(d->obj[j] == 0.0)) {
      zero = 0;
      ++j;
      break;
    }
  if (clock != nullptr) detclock_charge(clock, static_cast<uint64_t>(j));
  return zero;
}
int ouris_has_colnames(const ZLVLP *p) { return V(p) && p->lpdata->colnames != nullptr ? 1 : 0; }
int ouris_has_rownames(const ZLVLP *p) { return V(p) && p->lpdata->rownames != nullptr ? 1 : 0; }
int ouris_has_multiobj_names(const ZLVLP *p) {
  return V(p) && p->lpdata->objset != nullptr && load_link_multiobj_has_names(p) ? 1 : 0;
}
// Both factor arrays are required, the same condition under which the model queries unscale
// values.
int ouris_is_scaled(const ZLVLP *p) {
  return V(p) && p->lpdata->act_rowscale != nullptr && p->lpdata->act_colscale != nullptr ? 1
                                                                                           : 0;
}

// ---- Derived records ---------------------------------------------------------------

int ouris_has_basis_record(const ZLVLP *p) { return V(p) && p->basis != nullptr ? 1 : 0; }
// Stronger than ouris_has_basis_record: the record can exist without statuses. The basis queries
// copy both status arrays on the strength of this answer.
int ouris_has_basis(const ZLVLP *p) {
  return V(p) && p->basis != nullptr && p->basis->cstat != nullptr && p->basis->rstat != nullptr
             ? 1
             : 0;
}
int ouris_has_basis_arrays(const ZLVLP *p) {
  return V(p) && p->basis != nullptr && p->basis->x != nullptr && p->basis->rowval != nullptr
             ? 1
             : 0;
}
int ouris_has_basis_values(const ZLVLP *p) {
  return V(p) && p->basis != nullptr && p->basis->dj != nullptr && p->basis->pi != nullptr ? 1
                                                                                           : 0;
}
int ouris_has_pnorms(const ZLVLP *p) {
  return V(p) && p->basis != nullptr && p->basis->pcnorm != nullptr &&
                 p->basis->prnorm != nullptr
             ? 1
             : 0;
}
int ouris_has_dnorms(const ZLVLP *p) {
  // Any nonzero last_word passes, a negative one included, so a reader that uses it as a length
  // must clamp it first.
  return V(p) && p->basis != nullptr && p->basis->dnorm != nullptr &&
                 p->basis->rowint != nullptr && p->basis->last_word != 0
             ? 1
             : 0;
}
int ouris_has_factor(const ZLVLP *p) {
  return V(p) && p->factor != nullptr && load_link_factor_state(p, 0) ? 1 : 0;
}
int ouris_has_factor_ready(const ZLVLP *p) {
  return V(p) && p->factor != nullptr && load_link_factor_state(p, 1) ? 1 : 0;
}
int ouris_has_simplex_work(const ZLVLP *p) {
  return p != nullptr && p->simplex != nullptr && p->simplex->valid != 0 ? 1 : 0;
}
int ouris_simplex_work_active(const ZLVLP *p) {
  return p != nullptr && load_link_work_active(p) ? 1 : 0;
}
int ouris_has_perturbation(const ZLVLP *p) {
  return p != nullptr && load_link_perturbation_active(p) ? 1 : 0;
}
int ouris_dual_work_list_nonempty(const ZLVLP *p) {
  return p != nullptr && p->dual != nullptr && load_link_dual_list_nonempty(p) ? 1 : 0;
}
int ouris_has_presolve_state(const ZLVLP *p) { return V(p) && p->presolve != nullptr ? 1 : 0; }
int ouris_has_solution_record(const ZLVLP *p) { return rec(p) != nullptr ? 1 : 0; }
// Primal values are there when the solution queries can give them: from
// the full column and row vectors, or, as a simplex solve of an LP leaves
// the record, from its column statuses, basis head and basic values.
// Testing only the full vectors would answer 0 on every simplex-solved LP.
// (A QP simplex solution keeps its head for the KKT problem and full
// vectors of its own, so only the first form counts there.)
int ouris_has_primal_solution(const ZLVLP *p) {
  const SolutionRecord *s = rec(p);
  if (s == nullptr || s->available == 0) return 0;
  const bool full = s->x != nullptr && s->slack != nullptr;
  const bool from_basis = ouris_solution_is_lp_simplex_kind(p) != 0 && s->icol != nullptr &&
                          s->irow != nullptr && s->drow[1] != nullptr;
  return full || from_basis ? 1 : 0;
}
int ouris_has_psb_list(const ZLVLP *p) { return rec(p) != nullptr && rec(p)->plist.count ? 1 : 0; }
int ouris_has_dsb_list(const ZLVLP *p) { return rec(p) != nullptr && rec(p)->dlist.count ? 1 : 0; }

// ---- Solution kind -----------------------------------------------------------------

int ouris_is_primal_solution(const ZLVLP *p) { return rec(p) && method(p) == 1 ? 1 : 0; }
int ouris_is_dual_solution(const ZLVLP *p) { return rec(p) && method(p) == 2 ? 1 : 0; }
int ouris_is_primal_feasible(const ZLVLP *p) { return rec(p) && rec(p)->pfeas == 1 ? 1 : 0; }
int ouris_is_dual_feasible(const ZLVLP *p) { return rec(p) && rec(p)->dfeas == 1 ? 1 : 0; }
// The quadratic exclusion applies only to a valid problem. On a valid quadratic problem, methods
// 8, 9 and 10 match neither this test nor the QP one, which accepts just 1 and 2.
int ouris_solution_is_lp_simplex_kind(const ZLVLP *p) {
  return rec(p) && !(V(p) && quad_type(p->probtype)) && simplex_method(method(p)) ? 1 : 0;
}
int ouris_solution_is_qp_simplex_kind(const ZLVLP *p) {
  return rec(p) && V(p) && quad_type(p->probtype) && (method(p) == 1 || method(p) == 2) ? 1 : 0;
}
int ouris_solution_is_barrier(const ZLVLP *p) { return rec(p) && method(p) == 4 ? 1 : 0; }
int ouris_solution_is_feasopt(const ZLVLP *p) { return rec(p) && method(p) == 11 ? 1 : 0; }
int ouris_solution_is_multiobj(const ZLVLP *p) { return rec(p) && method(p) == 14 ? 1 : 0; }
int ouris_solution_is_robust(const ZLVLP *p) { return rec(p) && method(p) == 15 ? 1 : 0; }
// Adds availability to the kind; ouris_has_simplex_basis adds a nonzero solstat on top. A stored
// but unavailable record therefore passes the kind test and fails here.
int ouris_has_simplex_solution(const ZLVLP *p) {
  return ouris_solution_is_lp_simplex_kind(p) && avail(p) ? 1 : 0;
}
int ouris_has_qp_simplex_solution(const ZLVLP *p) {
  return ouris_solution_is_qp_simplex_kind(p) && avail(p) ? 1 : 0;
}
int ouris_has_barrier_solution(const ZLVLP *p) {
  return rec(p) && method(p) == 4 && avail(p) ? 1 : 0;
}
int ouris_has_multiobj_solution(const ZLVLP *p) {
  return rec(p) && method(p) == 14 && avail(p) ? 1 : 0;
}
int ouris_has_robust_solution(const ZLVLP *p) {
  return rec(p) && method(p) == 15 && avail(p) ? 1 : 0;
}
int ouris_has_simplex_basis(const ZLVLP *p) {
  return ouris_has_simplex_solution(p) && status_set(p) ? 1 : 0;
}
int ouris_has_qp_basis(const ZLVLP *p) {
  return ouris_has_qp_simplex_solution(p) && status_set(p) ? 1 : 0;
}
int ouris_has_barrier_result(const ZLVLP *p) {
  return rec(p) && method(p) == 4 && avail(p) && status_set(p) ? 1 : 0;
}
int ouris_has_feasopt_result(const ZLVLP *p) {
  return rec(p) && method(p) == 11 && avail(p) && status_set(p) ? 1 : 0;
}
int ouris_has_multiobj_result(const ZLVLP *p) {
  return rec(p) && method(p) == 14 && avail(p) && status_set(p) ? 1 : 0;
}
int ouris_has_benders_result(const ZLVLP *p) {
  return rec(p) && load_link_benders_usable(p) && avail(p) && status_set(p) ? 1 : 0;
}
int ouris_simplex_solution_infeasible(const ZLVLP *p) {
  // The availability test stands after rec(p), which also covers a null p.
  if (!rec(p) || (V(p) && quad_type(p->probtype)) || !avail(p)) return 0;
  const SolutionRecord *s = rec(p);
  // Each method is judged by its own side: method 1 by pfeas, method 2 by dfeas. Methods 8, 9 and
  // 10 answer 0 whatever their flags say.
  return (s->method == 1 && s->pfeas != 1) || (s->method == 2 && s->dfeas != 1) ? 1 : 0;
}
// The union is false for a null p, which is what makes reading solstat in the second operand
// valid.
int ouris_has_solution(const ZLVLP *p) { return solution_union(p) && status_set(p) ? 1 : 0; }
int ouris_solution_optimal_or_unscaled(const ZLVLP *p) {
  // Accepts solstat 1 or 5, where ouris_solution_optimal accepts 1 alone.
  return solution_union(p) && (p->solstat == 1 || p->solstat == 5) ? 1 : 0;
}
int ouris_solution_optimal(const ZLVLP *p) {
  return solution_union(p) && p->solstat == 1 ? 1 : 0;
}

// ---- Solution status --------------------------------------------------------------------

int ouris_status_is_unbounded(const ZLVLP *p) {
  // The status tests need a valid problem but no solution record, since solstat lives on the
  // problem itself.
  return V(p) && (p->solstat == 2 || p->solstat == 4 || p->solstat == 21) ? 1 : 0;
}
int ouris_status_is_objlimit(const ZLVLP *p) {
  return V(p) && (p->solstat == 12 || p->solstat == 22) ? 1 : 0;
}
int ouris_status_is_aborted(const ZLVLP *p) { return V(p) && p->solstat == 13 ? 1 : 0; }
int ouris_status_is_itlim(const ZLVLP *p) { return V(p) && p->solstat == 10 ? 1 : 0; }
int ouris_status_is_timelim(const ZLVLP *p) { return V(p) && p->solstat == 11 ? 1 : 0; }
int ouris_status_is_dettimelim(const ZLVLP *p) { return V(p) && p->solstat == 25 ? 1 : 0; }
int ouris_status_not_conclusive(const ZLVLP *p) {
  if (!V(p)) return 0;
  const int32_t s = p->solstat;
  // Everything outside 1, 2, 3 and 5 is inconclusive, including 0 and also 4, which
  // ouris_status_is_unbounded accepts. An invalid problem answers 0, so 0 does not prove a
  // conclusive status.
  return s != 1 && s != 2 && s != 3 && s != 5 ? 1 : 0;
}
int ouris_status_has_values(const ZLVLP *p, int loose) {
  if (p == nullptr) return 0;
  if (V(p)) {
    const int32_t s = p->solstat;
    // These statuses answer 1 in both modes, provided the problem is valid.
    if (s == 1 || s == 5 || s == 6 || s == 20) return 1;
  }
  if (!loose) return 0;
  const int32_t s = p->solstat;
  // The loose mode works by exclusion: what is not ruled out here answers 1. Status 12, for
  // example, gives 0 strictly and 1 loosely, while 10, 11 and 25 give 0 in both.
  if (s == 10 || s == 11 || s == 25) return 0;
  // Status 13 is ruled out only when the self pointer matches; lpdata plays no part in this test.
  if (s == 13 && p->self == p) return 0;
  return 1;
}

// ---- Parameter-state comparisons and callbacks ---------------------------------------------

int ouris_target_nonconvex(ZLVENV *env) {
  if (env == nullptr) return 0;
  const int32_t target = param_int(env, 1131);
  // Parameter 1125 has to be 0, and a lookup that writes nothing also reads as 0 through
  // param_int.
  return param_int(env, 1125) == 0 && (target == 2 || target == 3) ? 1 : 0;
}





int ouris_has_legacy_mip_callbacks(ZLVENV *env) {
  // The parameter block is tested before zlvparams_block2 is asked for.
  if (env == nullptr || env->params1 == nullptr) return 0;
  const ParamBlock2 *m = zlvparams_block2(env);
  return m->mip_callback.func != nullptr || m->info_callback.func != nullptr ||
                 m->mipdriver_hook.func != nullptr
             ? 1
             : 0;
}

int callback_any_legacy_set(ZLVENV *env) {
  // Looks at a different set from ouris_has_legacy_mip_callbacks: info_callback and mipdriver_hook
  // are not among the callbacks read below, so an answer of 0 here does not imply 0 there.
  if (env == nullptr || env->params1 == nullptr) return 0;
  const ParamBlock1 *g = zlvparams_block1(env);
  const ParamBlock2 *m = zlvparams_block2(env);
  return g->lp_callback.func != nullptr || m->mip_callback.func != nullptr ||
                 m->branch_callback.func != nullptr || m->branchnosoln_callback.func != nullptr ||
                 m->lazyconstraint_callback.func != nullptr ||
                 m->usercut_callback.func != nullptr || m->node_callback.func != nullptr ||
                 m->heuristic_callback.func != nullptr || m->incumbent_callback.func != nullptr ||
                 m->solve_callback.func != nullptr || m->deletenode_callback.func != nullptr
             ? 1
             : 0;
}
