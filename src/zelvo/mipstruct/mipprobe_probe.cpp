// Probing one candidate: a binary column at zero and at one, or a row whose
// slack is binary at slack one, and what the outcomes prove.
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipdbagg.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipstruct/mipprobe.h"
#include "zelvo/mip/mipbrbound.h"
#include "zelvo/runtime/detmt.h"

namespace {

// Entry position of j among the entries an undo left readable, or -1.
inline int32_t saved_pos(const ProbeChangeList *l, int32_t j) {
  // positions[j] may be left over from an earlier use of the list, so it counts only if it lies
  // below saved_count and the entry there still names j. With saved_count 3, a position of 5 gives
  // -1.
  const int32_t p = l->positions[j];
  return (p < l->saved_count && l->indices[p] == j) ? p : -1;
}

// Nothing checks the capacity here, so the arrays must have room for one entry per saved lower and
// upper change of a side.
void push_deduction(ProbeDeductions *d, int32_t j, char s, double x) {
  d->column[d->count] = j;
  d->sense[d->count] = s;
  d->value[d->count] = x;
  ++d->count;
}

inline char slot_type(const ProbeView *v, int32_t j) {
  return j < v->ncols ? v->ctype[j] : (v->slottype != nullptr ? v->slottype[j] : 'C');
}

// Applies the deductions permanently through the view's permanent lists.
int apply_permanent(ProbeView *v, ProbeLists *lists, ProbeQueues *q, const ProbeDeductions *d, int64_t *fixed,
                    int64_t *tightened, int has_incumbent) {
  // The permanent changes go through their own pair of lists so that the saved entries of both
  // sides stay readable; mipprobe_probe_column still builds cliques and implications from them
  // afterwards. Nothing is undone, so the new bounds stay.
  ProbeChangeList *lo = v->cur_lo, *up = v->cur_up;
  v->cur_lo = &lists->perm_lo;
  v->cur_up = &lists->perm_up;
  mipprobe_set_clear(v->cur_lo);
  mipprobe_set_clear(v->cur_up);
  int32_t inf = 0;
  mipprobe_apply_changes(v, q, d->count, d->column, d->sense, d->value, 0, &inf, fixed, tightened);
  mipprobe_set_clear(v->cur_lo);
  mipprobe_set_clear(v->cur_up);
  v->cur_lo = lo;
  v->cur_up = up;
  return inf != 0 ? (has_incumbent != 0 ? 101 : 103) : 0;
}

}  // namespace

// Finds rows whose slack is forced above zero by the bounds of the current side, so it must run
// after propagation and before mipprobe_undo. Entries are appended without resetting out->count:
// mipprobe_probe_column calls this once per side and tells the entries apart by their trigger.
void mipprobe_collect_row_slacks(ProbeView *v, int32_t *scratch, int32_t side, ProbeRowSlacks *out) {
  const int32_t n = v->ncols;
  int32_t nrow = 0;
  uint64_t work = 0;
  // scratch: nrows marks (0 on entry and exit) followed by the row list.
  int32_t *mark = scratch;
  int32_t *list = scratch + v->nrows;
  for (int pass = 0; pass < 2; ++pass) {
    const ProbeChangeList *l = pass == 0 ? v->cur_lo : v->cur_up;
    for (int32_t p = 0; p < l->count; ++p) {
      const int32_t j = l->indices[p];
      if (j >= n) continue;
      for (int64_t e = v->colbeg[j]; e < v->colbeg[j] + v->colcnt[j]; ++e) {
        const int32_t i = v->colind[e];
        if (mark[i] == 0) {
          mark[i] = 1;
          list[nrow++] = i;
        }
      }
      work += 3 * uint64_t(v->colcnt[j]);
    }
  }
  // Rows held as clauses are not in the column copy: those whose clause
  // gained a second true literal may have slack.
  if (v->rcstate != nullptr) {
    for (int32_t c; (c = mipconflict_state_pop_flagged_row(v->rcstate, mipprobe_sink(v))) >= 0;) {
      const int32_t i = v->rcmap[c];
      work += 1;
      // A clause may map to no row of the view, and a row reached through a changed column is
      // already listed.
      if (i < 0 || i >= v->nrows || mark[i] != 0) continue;
      mark[i] = 1;
      list[nrow++] = i;
    }
  }
  for (int32_t a = 0; a < nrow; ++a) {
    const int32_t i = list[a];
    // The mark is cleared ahead of the skips below, which keeps the marks zero on exit.
    mark[i] = 0;
    const char s = v->sense[i];
    if (s == 'E' || (v->slottype != nullptr && v->slottype[n + i] == 'B')) continue;
    const double b = v->rhs[i];
    const int64_t rb = v->rowbeg[i], len = v->rowend[i] - rb;
    if (s == 'G') {
      // Counts from 1050000000 up flag a row whose running activity is not used: it is summed
      // afresh and not written back. Other rows are summed only if the running minimum is finite
      // and already clears the right-hand side by 1e-6.
      const bool excluded = v->mininf[i] >= 2100000000 / 2;
      if (!(excluded || (v->mininf[i] == 0 && v->minact[i] > b + 1e-6))) continue;
      double sum = 0;
      int32_t k = 0;
      mipprobe_row_activity(len, v->rowind + rb, v->rowval + rb, v->lb, v->ub, 0, &sum, &k, &work);
      if (k != 0) continue;
      // What the least activity has above the right-hand side is slack in every point of this
      // side. For x + y >= 1 with both lower bounds at 1, sum is 2 and slack 1 is recorded.
      if (sum - b > 9.999999999999999e-05) {
        out->row[out->count] = i;
        out->trigger[out->count] = side;
        out->slack[out->count++] = sum - b;
      }
      if (!excluded) v->minact[i] = sum;
    } else if (s == 'L') {
      const bool excluded = v->maxinf[i] >= 2100000000 / 2;
      if (!(excluded || (v->maxinf[i] == 0 && v->maxact[i] < b - 1e-6))) continue;
      double sum = 0;
      int32_t k = 0;
      mipprobe_row_activity(len, v->rowind + rb, v->rowval + rb, v->lb, v->ub, 1, &sum, &k, &work);
      if (k != 0) continue;
      // With the flag at 1 the sum comes back negated. If the activity is at most 3 and the
      // right-hand side is 5, sum is -3 and the slack is at least 2.
      const double mx = -sum;
      if (b - mx > 9.999999999999999e-05) {
        out->row[out->count] = i;
        out->trigger[out->count] = side;
        out->slack[out->count++] = b - mx;
      }
      if (!excluded) v->maxact[i] = mx;
    }
  }
  v->work += work;
}

// Must run before the undo, while old_values holds the bounds from before the side and lb and ub
// hold the new ones. With rc_z 10, a lower bound raised from 0 to 1 at reduced cost 3 gives 13,
// which closes the side if the cutoff is 12.
void mipprobe_redcost_test(ProbeView *v, int32_t *infeasible, int32_t index, int32_t side, int32_t level) {
  if (v->rc == nullptr || v->rcstat == nullptr) return;
  const int32_t n = v->ncols;
  double f = v->rc_z;
  // A column the side moved off the bound it sits at in the LP solution
  // costs at least the move times its reduced cost (only dual-feasible
  // signs count: positive at a lower bound, negative at an upper bound).
  // An infinite old bound gives no finite move and would call any side
  // with such a column infeasible.
  const ProbeChangeList *lo = v->cur_lo, *up = v->cur_up;
  for (int32_t p = 0; p < lo->count; ++p) {
    const int32_t j = lo->indices[p];
    if (j < 0 || j >= n || v->rcstat[j] != 0 || !(v->rc[j] > 1e-10) || lo->old_values[p] <= -1e20) continue;
    f += (v->lb[j] - lo->old_values[p]) * v->rc[j];
  }
  for (int32_t p = 0; p < up->count; ++p) {
    const int32_t j = up->indices[p];
    if (j < 0 || j >= n || v->rcstat[j] != 2 || !(v->rc[j] < -1e-10) || up->old_values[p] >= 1e20) continue;
    f += (up->old_values[p] - v->ub[j]) * -v->rc[j];
  }
  v->work += 4 * uint64_t(lo->count + up->count);
  // A value equal to the cutoff leaves the side open. A surviving side is recorded only with level
  // and index nonnegative and a gain over rc_z above 1e-10.
  if (f > v->rc_cutoff)
    *infeasible = 1;
  else if (level >= 0 && index >= 0 && f > v->rc_z + 1e-10)
    mipbrbound_record(v->brbound, index, 1 - side, f);
}

// Tries the column at 0 and at 1, undoes each trial, then draws conclusions from the saved
// entries. A negative level only reports deductions, failing side and slacks; otherwise the
// deductions are applied and aggregations, cliques and implications are stored. Returns 0, the 101
// or 103 of apply_permanent, or the error of a failed table insertion.
int mipprobe_probe_column(ZLVENV *env, ProbeView *v, ProbeLists *lists, ProbeQueues *q, const double *lp_values,
                          int32_t c, int32_t level, int32_t *side_out, int64_t *fixed, int64_t *tightened,
                          int32_t *scratch, ProbeDeductions *ded, ProbeRowSlacks *slacks, double *work,
                          int64_t clique_limit, int has_incumbent) {
  const int32_t n = v->ncols;
  if (side_out != nullptr) *side_out = -1;
  ded->count = 0;
  if (slacks != nullptr) slacks->count = 0;
  int32_t bad = -1;
  for (int32_t e = 0; e < 2; ++e) {
    v->cur_lo = &lists->lo[e];
    v->cur_up = &lists->up[e];
    mipprobe_set_clear(v->cur_lo);
    mipprobe_set_clear(v->cur_up);
    // A side that ended infeasible can leave entries queued, which would otherwise be worked off
    // under the bounds of the next probe.
    mipqueue_clear(&q->rowq, mipprobe_sink(v));
    mipqueue_clear(&q->litq, mipprobe_sink(v));
    if (slacks != nullptr && v->rcstate != nullptr) mipconflict_state_clear_rowqueue(v->rcstate, mipprobe_sink(v));
    const uint64_t w0 = v->work;
    int32_t inf = 0;
    const char s = e == 0 ? 'U' : 'L';
    const double x = e == 0 ? 0.0 : 1.0;
    if (level >= 0) {
      mipprobe_change_bound_implied(v, c, s, q, 1, x, &inf, nullptr, nullptr);
      // Entries below the mark come from this first step, later ones from propagation. The clique
      // and implication loops start at the mark and so store only what propagation found.
      mipprobe_set_mark(v->cur_lo);
      mipprobe_set_mark(v->cur_up);
    } else {
      mipprobe_change_bound(v, q, c, s, &inf, x, nullptr, nullptr);
    }
    if (inf == 0) mipprobe_propagate(v, q, &inf, nullptr, nullptr);
    if (work != nullptr) *work += double(v->work - w0);
    if (inf == 0 && v->rc != nullptr) mipprobe_redcost_test(v, &inf, c, e, level);
    if (inf == 0 && slacks != nullptr) mipprobe_collect_row_slacks(v, scratch, e, slacks);
    // The undo runs for a failed side too. Afterwards the entries stay readable up to saved_count,
    // and old_values holds the bounds the side had reached, the reverse of its meaning before the
    // undo.
    mipprobe_undo(v);
    if (inf != 0) {
      bad = e;
      break;
    }
  }
  if (bad >= 0) {
    if (side_out != nullptr) *side_out = bad;
    if (bad == 0) {
      push_deduction(ded, c, 'L', 1.0);
    } else {
      // With side 1 impossible the column is 0, so what side 0 derived holds outright. Side 0 was
      // completed before side 1 was tried, so its lists are usable here.
      const ProbeChangeList *lo = &lists->lo[0], *up = &lists->up[0];
      for (int32_t p = 0; p < lo->saved_count; ++p) push_deduction(ded, lo->indices[p], 'L', lo->old_values[p]);
      for (int32_t p = 0; p < up->saved_count; ++p) push_deduction(ded, up->indices[p], 'U', up->old_values[p]);
    }
    if (level < 0) return 0;
    return apply_permanent(v, lists, q, ded, fixed, tightened, has_incumbent);
  }
  // Both sides feasible: common bounds, in the order of side 1's lists.
  const ProbeChangeList *lo0 = &lists->lo[0], *lo1 = &lists->lo[1], *up0 = &lists->up[0], *up1 = &lists->up[1];
  // A bound moved on both sides holds in general at the weaker value: lower bounds 3 and 2 give 2,
  // upper bounds 4 and 6 give 6.
  for (int32_t p = 0; p < lo1->saved_count; ++p) {
    const int32_t j = lo1->indices[p];
    const int32_t p0 = saved_pos(lo0, j);
    if (p0 >= 0) push_deduction(ded, j, 'L', std::fmin(lo0->old_values[p0], lo1->old_values[p]));
  }
  for (int32_t p = 0; p < up1->saved_count; ++p) {
    const int32_t j = up1->indices[p];
    const int32_t p0 = saved_pos(up0, j);
    if (p0 >= 0) push_deduction(ded, j, 'U', std::fmax(up0->old_values[p0], up1->old_values[p]));
  }
  v->work += 2 * uint64_t(lo1->saved_count + up1->saved_count);
  if (level < 0) return 0;
  // Aggregations x_j = a x_c + b from opposite forcings.
  if (v->forest != nullptr) {
    // If x_j sits at one end for x_c = 0 and at the other for x_c = 1, it is a linear function of
    // x_c. For bounds 2 and 5, pass 0 gives x_j = 3 x_c + 2 and pass 1 gives x_j = -3 x_c + 5.
    // This comes before the deductions are applied, while lb and ub are still the bounds the sides
    // started from.
    for (int pass = 0; pass < 2; ++pass) {
      const ProbeChangeList *a1 = pass == 0 ? lo1 : up1;
      const ProbeChangeList *a0 = pass == 0 ? up0 : lo0;
      for (int32_t p = 0; p < a1->saved_count; ++p) {
        const int32_t j = a1->indices[p];
        if (j == c || j >= n) continue;
        const int32_t p0 = saved_pos(a0, j);
        if (p0 < 0) continue;
        const double l = v->lb[j], u = v->ub[j];
        if (!(l > -1e7 && l < 1e7 && u > -1e7 && u < 1e7)) continue;
        const double x1 = a1->old_values[p], x0 = a0->old_values[p0];
        int64_t bc = 0, oc = 0;
        if (pass == 0 && x1 >= u - 1e-10 && x0 <= l + 1e-10)
          mipdbagg_add_relation(env, v->forest, v->ctype, j, c, v->lb, u - l, l, v->ub, &bc, &oc, nullptr);
        else if (pass == 1 && x0 >= u - 1e-10 && x1 <= l + 1e-10)
          mipdbagg_add_relation(env, v->forest, v->ctype, j, c, v->lb, l - u, u, v->ub, &bc, &oc, nullptr);
      }
    }
  }
  // Applied before the cliques and implications so that those are tested against the tightened
  // bounds. A binary raised to 1 on both sides then has lower bound 1 and fails the lb == 0 test
  // below, so no redundant pair is stored.
  if (ded->count > 0) {
    const int s = apply_permanent(v, lists, q, ded, fixed, tightened, has_incumbent);
    if (s != 0) return s;
  }
  // Two-literal cliques from the consequences of each side.
  int64_t total = 0;
  const CliqueTable *mc = mipcliq_resolve(v->main_cliques);
  if (mc != nullptr) total += mc->total;
  // A main table that is also the view's own must not be counted twice. The limit is tested once,
  // before the loops, so the pairs of one probe may carry the total past it.
  if (v->own_cliques != nullptr && v->own_cliques != v->main_cliques) total += mipcliq_resolve(v->own_cliques)->total;
  if (v->own_cliques != nullptr && total < clique_limit) {
    for (int32_t e = 0; e < 2; ++e) {
      // Literal j + 1 is true at x_j = 1 and ~j at x_j = 0, and a pair says that at most one of
      // its literals is true. If x_4 = 0 forces x_7 to 1, the pair is {-5, -8}: both cannot be 0.
      const int32_t litc = e == 0 ? ~c : c + 1;
      for (int pass = 0; pass < 2; ++pass) {
        const ProbeChangeList *l = pass == 0 ? &lists->lo[e] : &lists->up[e];
        for (int32_t p = l->mark; p < l->saved_count; ++p) {
          const int32_t j = l->indices[p];
          if (j >= n || j == c || v->ctype[j] != 'B') continue;
          int32_t pair[2] = {litc, 0};
          if (pass == 0 && v->lb[j] == 0.0 && l->old_values[p] == 1.0)
            pair[1] = ~j;
          else if (pass == 1 && v->ub[j] == 1.0 && l->old_values[p] == 0.0)
            pair[1] = j + 1;
          else
            continue;
          // Given LP values, only pairs they violate by more than 0.1 are kept. For {-5, -8} with
          // x_4 = 0.3 and x_7 = 0.2 the excess is 0.7 + 0.8 - 1 = 0.5.
          if (lp_values != nullptr) {
            double viol = -1.0;
            for (int32_t lit : pair) viol += lit > 0 ? lp_values[lit - 1] : 1.0 - lp_values[~lit];
            if (viol <= 0.1) continue;
          }
          const int s = mipcliq_add_clique(env, v->own_cliques, 2, pair, MIPCLIQ_PAIR, nullptr, nullptr);
          if (s != 0) return s;
        }
      }
    }
  }
  // Implications on non-binary columns and row slacks.
  if (v->own_impl != nullptr) {
    for (int32_t e = 0; e < 2; ++e) {
      for (int pass = 0; pass < 2; ++pass) {
        const ProbeChangeList *l = pass == 0 ? &lists->lo[e] : &lists->up[e];
        for (int32_t p = l->mark; p < l->saved_count; ++p) {
          const int32_t j = l->indices[p];
          if (j >= n || j == c || v->ctype[j] == 'B') continue;
          const double x = l->old_values[p];
          // A bound no tighter than the present one says nothing new; the deductions applied above
          // may have caught up with it.
          if (pass == 0 ? !(x > v->lb[j] + 1e-10) : !(x < v->ub[j] - 1e-10)) continue;
          const int s = mipimpl_add(env, v->own_impl, v->lb, v->ub, c, j, x, v->ctype[j], pass == 0 ? 'L' : 'U', e, 0);
          if (s != 0) return s;
        }
      }
    }
    // Slot n + row stands for the slack of that row, which is at least the recorded amount
    // whenever the column takes the trigger value.
    for (int32_t a = 0; slacks != nullptr && a < slacks->count; ++a) {
      const int s = mipimpl_add(env, v->own_impl, v->lb, v->ub, c, n + slacks->row[a], slacks->slack[a], 'C', 'L',
                                slacks->trigger[a], 0);
      if (s != 0) return s;
    }
  }
  return 0;
}

// Puts the slack of row r at 1 by moving the free columns to the ends that take the row furthest
// from its right-hand side; for x - y <= 0 that is x = 0, y = 1. The row must be one whose slack
// cannot exceed 1, or this would not be the only point with slack 1.
int mipprobe_probe_row(ZLVENV *env, ProbeView *v, ProbeLists *lists, ProbeQueues *q, int32_t r, int allow_sense,
                       int64_t *senses, ProbeRowSlacks *slacks, double *work) {
  const int32_t n = v->ncols;
  if (v->sense[r] == 'E' || (v->sense[r] != 'L' && v->sense[r] != 'G')) return 0;
  const int64_t b = v->rowbeg[r], e = v->rowend[r];
  const double sg = v->sense[r] == 'L' ? 1.0 : -1.0;
  // Columns at the values that put the slack at one; only rows over
  // binaries have a single such point.
  for (int64_t p = b; p < e; ++p) {
    const int32_t j = v->rowind[p];
    // A gap under 0.5 counts as fixed, whatever the type. A free column that is not binary ends
    // the probe with nothing changed.
    if (v->ub[j] - v->lb[j] >= 0.5 && v->ctype[j] != 'B') return 0;
  }
  v->cur_lo = &lists->lo[0];
  v->cur_up = &lists->up[0];
  mipprobe_set_clear(v->cur_lo);
  mipprobe_set_clear(v->cur_up);
  int32_t *cols = lists->buf_col;
  char *sen = lists->buf_sense;
  double *val = lists->buf_value;
  int32_t k = 0;
  for (int64_t p = b; p < e; ++p) {
    const int32_t j = v->rowind[p];
    if (v->ub[j] - v->lb[j] < 0.5) continue;
    cols[k] = j;
    // In an L row positive coefficients go to 0 and negative ones to 1; sg swaps this for a G row.
    if (v->rowval[p] * sg > 0) {
      sen[k] = 'U';
      val[k++] = 0.0;
    } else {
      sen[k] = 'L';
      val[k++] = 1.0;
    }
  }
  if (slacks != nullptr && v->rcstate != nullptr) mipconflict_state_clear_rowqueue(v->rcstate, mipprobe_sink(v));
  // The scan is charged to the counter; the work measure takes the
  // propagation alone.
  v->work += 3 * uint64_t(e - b);
  const uint64_t w0 = v->work;
  int32_t inf = 0;
  mipprobe_apply_changes(v, q, k, cols, sen, val, 1, &inf, nullptr, nullptr);
  if (work != nullptr) *work += double(v->work - w0);
  if (slacks != nullptr) slacks->count = 0;
  if (inf == 0 && v->rc != nullptr) mipprobe_redcost_test(v, &inf, n + r, 0, 0);
  if (inf == 0 && slacks != nullptr) mipprobe_collect_row_slacks(v, lists->rowscratch, 1, slacks);
  mipprobe_undo(v);
  if (inf != 0) {
    // The slack cannot be 1, so it is 0 and the row holds with equality. The bound is written
    // after the undo and outside the change lists, so it stays; ub must reach slot n + r.
    v->ub[n + r] = 0.0;
    if (allow_sense != 0) {
      v->sense[r] = 'E';
      if (senses != nullptr) ++*senses;
    }
    return 0;
  }
  if (v->own_impl == nullptr) return 0;
  for (int pass = 0; pass < 2; ++pass) {
    const ProbeChangeList *l = pass == 0 ? &lists->lo[0] : &lists->up[0];
    // Stored with the slack in the role of the binary: slack 1 implies the bound on x_j.
    for (int32_t p = l->mark; p < l->saved_count; ++p) {
      const int32_t j = l->indices[p];
      if (j >= n || v->ctype[j] == 'B') continue;
      const int s = mipimpl_add(env, v->own_impl, v->lb, v->ub, n + r, j, l->old_values[p], slot_type(v, j),
                                pass == 0 ? 'L' : 'U', 1, 0);
      if (s != 0) return s;
    }
  }
  for (int32_t a = 0; slacks != nullptr && a < slacks->count; ++a) {
    const int s = mipimpl_add(env, v->own_impl, v->lb, v->ub, n + r, n + slacks->row[a], slacks->slack[a], 'C', 'L',
                              slacks->trigger[a], 0);
    if (s != 0) return s;
  }
  return 0;
}
