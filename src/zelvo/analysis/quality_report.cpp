// The solution quality report and its two infeasibility listings: the
// largest infeasibilities and residuals of a basic solution, the totals and
// maxima of a barrier solution, the errors of a mixed-integer incumbent.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "zelvo/analysis/quality.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipkappa.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvallocator.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Bounds at or beyond this magnitude count as absent, so list_bounds skips them instead of
// measuring a violation against 1e20.
constexpr double kInf = 1e20;
// Absolute cut-off for a listing item, applied to the violation in the caller's units before any
// scaled form is worked out. A violation of exactly 1e-10 is still left out.
constexpr double kListTol = 1e-10;

// Gives the environment's own allocator or the process default. A block must be released through
// the same allocator that supplied it, which is why Values keeps the pointer beside its memory.
Allocator *alloc_of(ZLVENV *env) {
  return env->allocator != nullptr ? env->allocator : zlvallocator_default;
}

// One listing line: the label (rows only), the name padded to 22
// characters (or followed by one blank), "=", the value and, for a scaled
// problem, its scaled form.
void list_line(ZLVENV *env, ZLVCHNL *c, const char *label, const char *name, bool scaled,
               double value, double scaled_value) {
  // Holds at most 22 blanks and the terminator. A name "x1" gets 20 blanks so that "=" lines up; a
  // 30-character name gets one blank and pushes its "=" to the right.
  char pad[24];
  const size_t len = std::strlen(name);
  const size_t fill = len < 22 ? 22 - len : 1;
  std::memset(pad, ' ', fill);
  pad[fill] = '\0';
  if (scaled)
    message_printf(env, c, "%s%s%s=%12.5e  (%12.5e)\n", label, name, pad, value, scaled_value);
  else
    message_printf(env, c, "%s%s%s=%12.5e\n", label, name, pad, value);
}

// The labels are six characters wide, trailing blank included, so row names start in the same
// column whatever the sense. Senses other than 'E' and 'R' fall through to the slack label.
const char *row_label(char sense) {
  return sense == 'E' ? "artif " : sense == 'R' ? "range " : "slack ";
}

// Prints a listing's header before its first item.
struct Header {
  const char *text;
  ZLVCHNL *channel;
  bool done = false;
  void once(ZLVENV *env) {
    if (!done) message_printf(env, channel, "%s", text);
    done = true;
  }
};

// Current x, slacks and, when asked, duals and reduced costs in the
// caller's units.
struct Values {
  Allocator *a = nullptr;
  double *x = nullptr, *s = nullptr, *pi = nullptr, *dj = nullptr;
  ~Values() { zlvsys_free(a, &x); }
};

// Fills v from the current solution in a single allocation and returns 0 or an error code. With
// duals false, pi and dj still point at reserved room but nothing is computed into them, so a
// caller that passes false must not read them.
int load_values(ZLVENV *env, ZLVLP *lp, Values *v, bool duals) {
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  uint64_t size = 0;
  if (!zlvsys_size_sum(&size, 4, sizeof(double), uint64_t(n), sizeof(double), uint64_t(m),
                       sizeof(double), uint64_t(m), sizeof(double), uint64_t(n)))
    return 1001;
  v->a = alloc_of(env);
  v->x = static_cast<double *>(zlvsys_malloc(v->a, size > 0 ? size_t(size) : 16));
  if (v->x == nullptr) return 1001;
  // Counts the doubles a section of k values takes once rounded up to 16 bytes: three values need
  // 24 bytes, become 32 and so take 4 doubles. These offsets have to agree with the section sizes
  // added up by zlvsys_size_sum above, in the same order x, s, pi, dj.
  auto room = [](int32_t k) { return ((size_t(k) * sizeof(double) + 15) / 16) * 2; };
  v->s = v->x + room(n);
  v->pi = v->s + room(m);
  v->dj = v->pi + room(m);
  return solution_compute(env, lp, nullptr, nullptr, v->x, duals ? v->pi : nullptr, v->s,
                          duals ? v->dj : nullptr, 0, m - 1, 0, n - 1);
}

// Column and row parts of the bound listing; basic_only examines basic
// columns alone.
void list_bounds(ZLVENV *env, ZLVCHNL *channel, ZLVLP *lp, const Values &v, bool basic_only) {
  const LpData *d = lp->lpdata;
  const bool scaled = ouris_is_scaled(lp) != 0;
  const int32_t *cstat = lp->solution != nullptr ? solution_colstat(lp->solution) : nullptr;
  Header h{scaled ? "Bound infeasibilities--unscaled (scaled):\n" : "Bound infeasibilities:\n",
           channel};
  char buf[16];
  for (int32_t j = 0; j < d->cols; ++j) {
    // Without a column status array no column can be shown to be basic, so basic_only then skips
    // them all. The row loop further down does not look at basic_only.
    if (basic_only && (cstat == nullptr || cstat[j] != 1)) continue;
    const double c = scaled ? d->act_colscale[j] : 1.0;
    double viol = 0.0;
    // The stored bounds are in scaled units while v.x is not, hence the division by c. With a
    // stored upper bound 8, c = 4 and x = 2.5, the bound is 2 and the violation 0.5; the scaled
    // form printed later is 0.5 * 4 = 2.
    if (d->ub[j] < kInf) viol = std::fmax(viol, v.x[j] - d->ub[j] / c);
    if (d->lb[j] > -kInf) viol = std::fmax(viol, d->lb[j] / c - v.x[j]);
    if (viol <= kListTol) continue;
    h.once(env);
    list_line(env, channel, "", nameset_name_or_default(d->colnames, 'x', j, buf), scaled, viol,
              viol * c);
  }
  for (int32_t i = 0; i < d->rows; ++i) {
    const double s = v.s[i];
    double viol = 0.0;
    // The sign convention of the slack decides what is a violation: it must be zero on an
    // equality, not positive on a 'G' row and not negative on an 'L' row. An unknown sense leaves
    // viol at 0 and the row is skipped.
    switch (d->sense[i]) {
      case 'E': viol = std::fabs(s); break;
      case 'G': viol = s; break;
      case 'L': viol = -s; break;
      case 'R': {
        // A range slack must lie between 0 and r, where r may have either sign. With r = 5, a
        // slack of -1 is on the wrong side and violates by 1, while a slack of 7 overshoots the
        // far end by 2. An infinite range has no far end to overshoot, and a missing range array
        // counts as r = 0.
        const double r = d->rngval != nullptr ? d->rngval[i] : 0.0;
        if ((s < 0.0 && r > 0.0) || (s > 0.0 && r < 0.0)) viol = std::fabs(s);
        else if (std::fabs(s) > std::fabs(r) && std::fabs(r) < kInf) viol = std::fabs(s - r);
        break;
      }
      default: break;
    }
    if (viol <= kListTol) continue;
    h.once(env);
    // Row slacks scale the opposite way to columns: the scaled value is the unscaled one divided
    // by the row factor, where a column violation is multiplied by its factor.
    const double r = scaled ? d->act_rowscale[i] : 1.0;
    list_line(env, channel, row_label(d->sense[i]), nameset_name_or_default(d->rownames, 'c', i, buf),
              scaled, viol, viol / r);
  }
  // The charge depends on the problem's size and not on how many lines were printed, so the
  // deterministic clock moves the same way whatever the listing contains.
  detmt_charge(env, 4 * (uint64_t(d->cols) + uint64_t(d->rows)));
}

}  // namespace

// Lists bound violations for all columns and rows, not just basic ones. A mixed-integer problem is
// refused with 1217, the same code as a problem without a solution. The solution arrays are freed
// when v goes out of scope.
int quality_list_bound_infeas(ZLVENV *env, ZLVLP *lp, ZLVCHNL *channel) {
  if (!ouris_is_problem(lp)) return 1009;
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  if (ouris_is_mip(lp) || !ouris_has_solution(lp)) return 1217;
  Values v;
  st = load_values(env, lp, &v, false);
  if (st == 0) list_bounds(env, channel, lp, v, false);
  return st;
}

// Lists primal violations of the basic columns, then reduced-cost violations of nonbasic columns
// and of rows. It needs column statuses, duals and reduced costs together and returns 1232 if one
// of them is absent, before anything is printed.
int quality_list_basis_infeas(ZLVENV *env, ZLVLP *lp, ZLVCHNL *channel) {
  if (!ouris_is_problem(lp)) return 1009;
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  if (ouris_is_mip(lp) || !ouris_has_solution(lp)) return 1217;
  const SolutionRecord *sol = lp->solution;
  const int32_t *cstat = solution_colstat(sol);
  if (cstat == nullptr || solution_duals(sol) == nullptr || solution_redcost(sol) == nullptr)
    return 1232;
  Values v;
  st = load_values(env, lp, &v, true);
  if (st != 0) return st;
  // A dual simplex solution that is not dual feasible has no meaningful
  // primal bound listing.
  if (!ouris_is_dual_solution(lp) || ouris_is_dual_feasible(lp)) list_bounds(env, channel, lp, v, true);
  const LpData *d = lp->lpdata;
  const bool scaled = ouris_is_scaled(lp) != 0;
  // Turns the duals into minimisation form so that the sign tests below need one version. With
  // objsen -1, a reduced cost of 0.5 becomes -0.5, which is a violation of 0.5 for a column of
  // status 0. The values of an infeasible simplex solution are taken as they are, without the
  // objective sense.
  const double sg = ouris_simplex_solution_infeasible(lp) ? 1.0 : double(d->objsen);
  // Allocated from v.a and owned here, unlike the arrays in v, so it has to be released by hand at
  // the end. No return lies between this call and that release except the one for a failed
  // allocation.
  int32_t *rstat = quality_range_statuses(v.a, d, cstat);
  if (rstat == nullptr) return 1001;
  Header h{scaled ? "Reduced-cost infeasibilities--unscaled (scaled):\n"
                  : "Reduced-cost infeasibilities:\n",
           channel};
  char buf[16];
  for (int32_t j = 0; j < d->cols; ++j) {
    if (cstat[j] == 1) continue;
    // A fixed column may have a reduced cost of either sign, so it cannot violate. The stored
    // bound width is scaled, and multiplying the tolerance by the column factor makes this the
    // same test as an unscaled width below 1e-10.
    if (d->ub[j] - d->lb[j] < 1e-10 * (scaled ? d->act_colscale[j] : 1.0)) continue;
    const double sd = sg * v.dj[j];
    // Status 0 calls for a reduced cost that is not negative, status 2 for one that is not
    // positive, and any other nonbasic status for zero. A value of -0.3 is thus a violation of 0.3
    // at status 0 and none at status 2.
    const double viol = cstat[j] == 0 ? -sd : cstat[j] == 2 ? sd : std::fabs(sd);
    if (viol <= kListTol) continue;
    h.once(env);
    const double c = scaled ? d->act_colscale[j] : 1.0;
    list_line(env, channel, "", nameset_name_or_default(d->colnames, 'x', j, buf), scaled, viol,
              viol / c);
  }
  for (int32_t i = 0; i < d->rows; ++i) {
    const char sense = d->sense[i];
    // The dual value of an equality row may have either sign, so there is nothing to check.
    if (sense == 'E') continue;
    const double sp = sg * v.pi[i];
    double viol;
    if (sense == 'L') {
      viol = sp;
    } else if (sense == 'G') {
      viol = -sp;
    } else if (sense == 'R') {
      // A range row behaves like an 'L' row or a 'G' row depending on which end is active; status
      // 2 takes the 'L' test and any other status the 'G' test.
      viol = rstat[i] == 2 ? sp : -sp;
    } else {
      continue;
    }
    if (viol <= kListTol) continue;
    h.once(env);
    const double r = scaled ? d->act_rowscale[i] : 1.0;
    list_line(env, channel, sense == 'R' ? "range " : "slack ",
              nameset_name_or_default(d->rownames, 'c', i, buf), scaled, viol, viol * r);
  }
  zlvsys_free(v.a, &rstat);
  detmt_charge(env, 4 * (uint64_t(d->cols) + uint64_t(d->rows)) + uint64_t(d->wcols));
  return 0;
}

namespace {

// The width goes in through "%-*s", which pads the label on the right but never cuts it. Callers
// keep one width per report so that the number columns line up: 46 for the mixed-integer and
// quadratically constrained reports, 40 for the interior one.
void line2(ZLVENV *env, int width, const char *name, double total, double max) {
  message_printf(env, env_results_channel(env), "%-*s%12.5e %12.5e\n", width, name, total, max);
}
void line1(ZLVENV *env, int width, const char *name, double v) {
  message_printf(env, env_results_channel(env), "%-*s%12.5e\n", width, name, v);
}
void line_obj(ZLVENV *env, int width, const char *name, double v) {
  message_printf(env, env_results_channel(env), "%-*s%17.10e\n", width, name, v);
}

// A maximum line in its unscaled or scaled form.
void max_line(ZLVENV *env, bool scaled, const char *scaled_text, const char *plain_text,
              double v, double sv) {
  ZLVCHNL *c = env_results_channel(env);
  if (scaled)
    message_printf(env, c, scaled_text, v, sv);
  else
    message_printf(env, c, plain_text, v);
}

// Decides whether the |slack| line appears. A range row counts as an inequality here; a problem of
// equalities alone, or without rows, gets no such line.
bool has_inequality(const LpData *d) {
  for (int32_t i = 0; i < d->rows; ++i)
    if (d->sense[i] != 'E') return true;
  return false;
}

void residual_line(ZLVENV *env, bool scaled, const QualityStat &res, const QualityStat &sres) {
  max_line(env, scaled, "Max. unscaled (scaled) Ax-b resid.          = %g (%g)\n",
           "Maximum Ax-b residual              = %g\n", res.max, sres.max);
}
void x_line(ZLVENV *env, bool scaled, const QualitySet &xs) {
  max_line(env, scaled, "Max. unscaled (scaled) |x|                  = %g (%g)\n",
           "Maximum |x|                        = %g\n", xs.abs.max, xs.abs_scaled.max);
}
void slack_line(ZLVENV *env, ZLVLP *lp, bool scaled, const QualitySet &ss) {
  if (!has_inequality(lp->lpdata)) return;
  max_line(env, scaled, "Max. unscaled (scaled) |slack|              = %g (%g)\n",
           "Maximum |slack|                    = %g\n", ss.abs.max, ss.abs_scaled.max);
}

// Reports the incumbent when soln is negative and pool member soln otherwise. All measures are
// taken from one copy of x before the first result line is printed, so a failing measure returns
// its code without leaving half a report. A missing incumbent is not an error: a message and the
// condition statistics are printed and 0 is returned.
int mip_report(ZLVENV *env, ZLVLP *lp, int soln) {
  ZLVCHNL *out = env_results_channel(env);
  if (soln < 0 && !mip_hasincumbent(lp)) {
    message_printf(env, out, "No incumbent solution exists.\n");
    mipkappa_report(env, lp);
    return 0;
  }
  // The incumbent's values, or those of pool member soln.
  const int32_t n = lp->lpdata->cols;
  Allocator *a = alloc_of(env);
  // At least 16 bytes are requested, so a problem without columns still gets a real block and a
  // null result can only mean that memory ran out.
  double *x = static_cast<double *>(zlvsys_malloc(a, n > 0 ? size_t(n) * sizeof(double) : 16));
  if (x == nullptr) return 1001;
  int st = 0;
  if (soln < 0)
    st = n > 0 ? solution_getx(env, lp, x, 0, n - 1) : 0;
  else
    st = solpool_get_x(env, lp, soln, x, 0, n - 1);
  QualitySet xs, ss;
  QualityStat res, sres, in, qr, qab, qvi, ind, pwl;
  const bool qc = ouris_is_qcp(lp) != 0;
  const bool has_ind = mipivar_numindconstrs(env, lp) > 0;
  const bool has_pwl = constraints_numpwl(env, lp) > 0;
  // Every step is guarded by st, so the first failure skips the rest and control still reaches the
  // zlvsys_free below. The quadratic, indicator and piecewise-linear measures run under the same
  // conditions that later decide whether their lines are printed.
  if (st == 0) st = quality_x_measures(env, lp, x, &xs);
  if (st == 0) st = quality_row_residual(env, lp, x, &res, &sres);
  if (st == 0) st = quality_slack_measures(env, lp, x, &ss);
  if (st == 0) st = quality_integrality(env, lp, x, &in);
  if (st == 0 && qc) st = quality_qconstr_residual(env, lp, x, &qr);
  if (st == 0 && qc) st = quality_qconstr_slack_measures(env, lp, x, &qab, &qvi);
  if (st == 0 && has_ind) st = quality_indicator_measures(env, lp, x, &ind);
  if (st == 0 && has_pwl) st = quality_pwl_measures(env, lp, x, &pwl);
  double obj = 0.0;
  // The objective is evaluated from x, so this has to stay ahead of the release on the next line.
  if (st == 0) obj = preutil_objective_value(lp, x, detmt_env_clock(env));
  zlvsys_free(a, &x);
  if (st != 0) return st;
  const char *label = qc ? "MIQCP" : ouris_is_qp(lp) ? "MIQP" : "MILP";
  if (soln < 0) {
    message_printf(env, out, "Incumbent solution:\n");
  } else {
    char buf[32];
    message_printf(env, out, "Solution pool solution '%s' (of %d):\n", solpool_solname(lp, soln, buf),
                   solpool_num_solutions(env, lp));
  }
  char name[64];
  // Builds the label in the shared name buffer and prints it at once, so the next call may
  // overwrite it. The longest label, "MIQCP indicator slack bound error (Total, Max)", has 46
  // characters, which fills the column width exactly and fits the 64-byte buffer.
  auto pair = [&](const char *what, const QualityStat &s) {
    std::snprintf(name, sizeof name, "%s %s (Total, Max)", label, what);
    line2(env, 46, name, s.total, s.max);
  };
  std::snprintf(name, sizeof name, "%s objective", label);
  line_obj(env, 46, name, obj);
  pair("solution norm |x|", xs.abs);
  pair("solution error (Ax=b)", res);
  if (qc) pair("solution error (x'Qx+dx=f)", qr);
  pair("x bound error", xs.viol);
  pair("x integrality error", in);
  pair("slack bound error", ss.viol);
  if (qc) pair("quad. slack bound error", qvi);
  if (has_ind) pair("indicator slack bound error", ind);
  if (has_pwl) pair("piecewise linear error", pwl);
  if (soln < 0) mipkappa_report(env, lp);
  return 0;
}

// Covers solutions reported without duals. Individual violations go to the log channel and the
// maxima to the results channel; a quadratic objective skips the listing but keeps the maxima.
int primal_report(ZLVENV *env, ZLVLP *lp, bool scaled) {
  QualitySet xs, ss;
  int st = quality_x_measures(env, lp, nullptr, &xs);
  if (st == 0) st = quality_slack_measures(env, lp, nullptr, &ss);
  if (st != 0) return st;
  if (!ouris_is_qp(lp)) {
    st = quality_list_bound_infeas(env, lp, env_log_channel(env));
    if (st != 0) return st;
  }
  const double b = std::fmax(xs.viol.max, ss.viol.max);
  const double sb = std::fmax(xs.viol_scaled.max, ss.viol_scaled.max);
  ZLVCHNL *c = env_results_channel(env);
  // The comparison is with exact zero, not with the listing tolerance. A largest violation of
  // 1e-12 therefore gets its maximum line although the listing shows no item for it.
  if (b == 0.0)
    message_printf(env, c, "There are no bound infeasibilities.\n");
  else
    max_line(env, scaled, "Max. unscaled (scaled) bound infeas.        = %g (%g)\n",
             "Maximum bound infeasibility        = %g\n", b, sb);
  QualityStat res, sres;
  st = quality_row_residual(env, lp, nullptr, &res, &sres);
  if (st != 0) return st;
  residual_line(env, scaled, res, sres);
  x_line(env, scaled, xs);
  slack_line(env, lp, scaled, ss);
  return 0;
}

// Extends the primal report with reduced costs, duals and the condition number. The four measures
// come first, then the listing, then the summary lines; the residuals are computed after the first
// lines are out, so an error there ends the report part way.
int basis_report(ZLVENV *env, ZLVLP *lp, bool scaled) {
  QualitySet xs, ss, ds, ps;
  int st = quality_x_measures(env, lp, nullptr, &xs);
  if (st == 0) st = quality_slack_measures(env, lp, nullptr, &ss);
  if (st == 0) st = quality_redcost_measures(env, lp, &ds);
  if (st == 0) st = quality_pi_measures(env, lp, &ps);
  if (st != 0) return st;
  if (!ouris_is_qp(lp)) {
    st = quality_list_basis_infeas(env, lp, env_log_channel(env));
    if (st != 0) return st;
  }
  const double b = std::fmax(xs.viol.max, ss.viol.max);
  const double sb = std::fmax(xs.viol_scaled.max, ss.viol_scaled.max);
  const double r = std::fmax(ds.viol.max, ps.viol.max);
  const double sr = std::fmax(ds.viol_scaled.max, ps.viol_scaled.max);
  ZLVCHNL *c = env_results_channel(env);
  // Both "There are no" messages are printed ahead of either maximum line, which is why each value
  // is tested twice instead of using an else branch.
  if (b == 0.0) message_printf(env, c, "There are no bound infeasibilities.\n");
  if (r == 0.0) message_printf(env, c, "There are no reduced-cost infeasibilities.\n");
  if (b != 0.0)
    max_line(env, scaled, "Max. unscaled (scaled) bound infeas.        = %g (%g)\n",
             "Maximum bound infeasibility        = %g\n", b, sb);
  if (r != 0.0)
    max_line(env, scaled, "Max. unscaled (scaled) reduced-cost infeas. = %g (%g)\n",
             "Maximum reduced-cost infeasibility = %g\n", r, sr);
  QualityStat res, sres;
  st = quality_row_residual(env, lp, nullptr, &res, &sres);
  if (st != 0) return st;
  residual_line(env, scaled, res, sres);
  double dres = 0.0, sdres = 0.0;
  // The unscaled dual residual is quality 15 and the scaled one 16. The second is fetched for a
  // scaled problem alone; otherwise sdres stays 0 and max_line does not print it.
  st = quality_getdblquality(env, lp, &dres, 15, nullptr);
  if (st == 0 && scaled) st = quality_getdblquality(env, lp, &sdres, 16, nullptr);
  if (st != 0) return st;
  max_line(env, scaled, "Max. unscaled (scaled) c-B'pi resid.        = %g (%g)\n",
           "Maximum c-B'pi residual            = %g\n", dres, sdres);
  x_line(env, scaled, xs);
  slack_line(env, lp, scaled, ss);
  max_line(env, scaled, "Max. unscaled (scaled) |pi|                 = %g (%g)\n",
           "Maximum |pi|                       = %g\n", ps.abs.max, ps.abs_scaled.max);
  max_line(env, scaled, "Max. unscaled (scaled) |red-cost|           = %g (%g)\n",
           "Maximum |red-cost|                 = %g\n", ds.abs.max, ds.abs_scaled.max);
  // The condition line is left out when there is no factorisation or the
  // estimate fails.
  double kappa = -1.0;
  if (quality_get_kappa(env, lp, &kappa) == 0) {
    if (scaled)
      message_printf(env, c, "Condition number of scaled basis            = %.1e\n", kappa);
    else
      message_printf(env, c, "Condition number of unscaled basis = %.1e\n", kappa);
  }
  return 0;
}

// Primal figures only: the dual outputs of the objective and normalised-error calls are passed as
// null. qab is filled because the call returns it along with qvi, but just the violations in qvi
// are printed.
int qc_report(ZLVENV *env, ZLVLP *lp) {
  QualitySet xs, ss;
  QualityStat qab, qvi, res, sres, qr;
  double obj = 0.0, perr = 0.0;
  int st = quality_x_measures(env, lp, nullptr, &xs);
  if (st == 0) st = quality_slack_measures(env, lp, nullptr, &ss);
  if (st == 0) st = quality_qconstr_slack_measures(env, lp, nullptr, &qab, &qvi);
  if (st == 0) st = quality_row_residual(env, lp, nullptr, &res, &sres);
  if (st == 0) st = quality_objective_gap(env, lp, nullptr, &obj, nullptr);
  if (st == 0) st = quality_normalized_errors(env, lp, &perr, nullptr);
  if (st == 0) st = quality_qconstr_residual(env, lp, nullptr, &qr);
  if (st != 0) return st;
  line_obj(env, 46, "Primal objective", obj);
  line2(env, 46, "Primal norm |x| (Total, Max)", xs.abs.total, xs.abs.max);
  line2(env, 46, "Primal error (Ax=b) (Total, Max)", res.total, res.max);
  line2(env, 46, "Primal error (x'Qx+dx=f) (Total, Max)", qr.total, qr.max);
  line2(env, 46, "Primal x bound error (Total, Max)", xs.viol.total, xs.viol.max);
  line2(env, 46, "Primal slack bound error (Total, Max)", ss.viol.total, ss.viol.max);
  line2(env, 46, "Primal quad. slack bound error (Total, Max)", qvi.total, qvi.max);
  line1(env, 46, "Primal normalized error (Ax=b) (Max)", perr);
  return 0;
}

// Gathers primal, dual and complementarity measures first and prints afterwards, so the report is
// either complete or absent. It does not print scaled values, even for a scaled problem.
int interior_report(ZLVENV *env, ZLVLP *lp) {
  QualitySet xs, ss, ds, ps;
  QualityStat res, sres, dres, sdres;
  QualityComplementarity cm;
  double gap = 0.0, pobj = 0.0, dobj = 0.0, perr = 0.0, derr = 0.0;
  int st = quality_x_measures(env, lp, nullptr, &xs);
  if (st == 0) st = quality_slack_measures(env, lp, nullptr, &ss);
  if (st == 0) st = quality_redcost_measures(env, lp, &ds);
  if (st == 0) st = quality_pi_measures(env, lp, &ps);
  if (st == 0) st = quality_row_residual(env, lp, nullptr, &res, &sres);
  if (st == 0) st = quality_dual_residual(env, lp, &dres, &sdres);
  if (st == 0) st = quality_complementarity(env, lp, &cm);
  if (st == 0) st = quality_objective_gap(env, lp, &gap, &pobj, &dobj);
  if (st == 0) st = quality_normalized_errors(env, lp, &perr, &derr);
  if (st != 0) return st;
  line_obj(env, 40, "Primal objective", pobj);
  line_obj(env, 40, "Dual objective", dobj);
  line1(env, 40, "Duality gap", gap);
  line1(env, 40, "Complementarity (Total)", cm.total);
  line2(env, 40, "Column complementarity (Total, Max)", cm.col.total, cm.col.max);
  line2(env, 40, "Row complementarity (Total, Max)", cm.row.total, cm.row.max);
  line2(env, 40, "Primal norm |x| (Total, Max)", xs.abs.total, xs.abs.max);
  line2(env, 40, "Dual norm |rc| (Total, Max)", ds.abs.total, ds.abs.max);
  line2(env, 40, "Primal error (Ax=b) (Total, Max)", res.total, res.max);
  line2(env, 40, "Dual error (A'pi+rc=c) (Total, Max)", dres.total, dres.max);
  line2(env, 40, "Primal x bound error (Total, Max)", xs.viol.total, xs.viol.max);
  line2(env, 40, "Primal slack bound error (Total, Max)", ss.viol.total, ss.viol.max);
  line2(env, 40, "Dual pi bound error (Total, Max)", ps.viol.total, ps.viol.max);
  line2(env, 40, "Dual rc bound error (Total, Max)", ds.viol.total, ds.viol.max);
  line1(env, 40, "Primal normalized error (Ax=b) (Max)", perr);
  line1(env, 40, "Dual normalized error (A'pi+rc=c) (Max)", derr);
  return 0;
}

}  // namespace

// Picks the report by problem and solution kind, and the order of the tests matters. Mixed-integer
// problems go first because they may be reported without a solution; feasopt, Benders and
// multi-objective results come before the basis test, so they get the primal report even if a
// basis exists. What remains is a quadratically constrained or an interior solution. soln has a
// meaning for mixed-integer problems alone.
int quality_show(ZLVENV *env, ZLVLP *lp, int soln) {
  if (!ouris_is_env(env)) return 1002;
  ZLVLP *q = lp;
  if (!ouris_lp_of(lp, &q)) return 1009;
  lp = q;
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  if (ouris_is_mip(lp)) return mip_report(env, lp, soln);
  if (!ouris_has_solution(lp)) return 1217;
  // A multi-objective solve leaves its solution on the problem itself (the
  // working copy stays inside the solve state): it is reported there.
  const bool scaled = ouris_is_scaled(lp) != 0;
  if (ouris_has_feasopt_result(lp) || ouris_has_benders_result(lp) ||
      ouris_has_multiobj_solution(lp))
    return primal_report(env, lp, scaled);
  if (ouris_has_simplex_basis(lp) || ouris_has_qp_basis(lp)) return basis_report(env, lp, scaled);
  if (ouris_is_qcp(lp)) return qc_report(env, lp);
  return interior_report(env, lp);
}

extern "C" {

// Generates one C entry point per name prefix with the same body. An invalid environment returns
// directly because there is nothing to report the error on; other failures go through
// error_report, and a negative code is handed to the caller as its positive value.
#define QUALITY_REPORT_EXPORT(P)                                             \
  int P##Eshowquality(ZLVCENVptr handle, ZLVCLPptr lp, int soln) {           \
    ZLVENV *env = env_inner(const_cast<ZLVENV *>(handle));                   \
    if (!ouris_is_env(env)) return 1002;                                     \
    int st = quality_show(env, const_cast<ZLVLP *>(lp), soln);               \
    if (st != 0) error_report(env, &st);                                     \
    return st < 0 ? -st : st;                                                \
  }
QUALITY_REPORT_EXPORT(ZLV)
QUALITY_REPORT_EXPORT(ZLVS)
QUALITY_REPORT_EXPORT(ZLVL)
#undef QUALITY_REPORT_EXPORT

}  // extern "C"
