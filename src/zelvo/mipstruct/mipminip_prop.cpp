// Node domain propagation: seeding, the event fan-out, the row rule with
// the GUB-link rule, the implication walk, the SOS, indicator and
// separable quadratic rules, the cutoff (row or separable quadratic
// objective) and the conflict-pool pass.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/mipstruct/mipgublink.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/mipstruct/mipsymm.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// The state of one mipminip_propagate call, handed by reference to each rule. The bounds
// themselves live in the view, so a rule works on what earlier rules have just tightened. A rule
// returns nonzero when it proves the box empty; the bounds may then be left crossed, and the
// caller must drop the box, as node presolve does when it neither hands over nor caches it.
struct Ctx {
  ZLVENV *env;
  MipPropView *v;
  // One index space for all constraint work: rows on their upper side, rows on their lower side,
  // SOS, indicators to apply, indicators to test, quadratic constraints. With 3 rows, 1 SOS, 2
  // indicators and 1 quadratic constraint these are 0-2, 3-5, 6, 7-8, 9-10 and 11. The layout is
  // spelled out again in enqueue, prepare_work and mipminip_propagate, so it must change in all of
  // them together.
  IndexQueue rowq;
  // Filled by mipconflict_propagate: j stands for a lowered upper bound of column j and n + j for
  // a raised lower bound, the reverse of the implication queue below.
  IndexQueue cflq;
  // Here j stands for a raised lower bound of column j and n + j for a lowered upper bound.
  IndexQueue impq;
  // The implication table while its chains are walked (null otherwise).
  const ImplicationTable *impl;
  // Where the walk of each column's list 0 and list 1 resumes: the
  // caller's positions when it installed them, else the work copies.
  int64_t *pos0;
  int64_t *pos1;
  MipPropWork *w;
  // A mark of 1 asks node presolve to give the bound to the LP at once, -1 to keep it on the
  // postponed list, and 0 says nothing. Both mark arrays are present or both are null.
  int32_t *lmarks;
  int32_t *umarks;
  // Optional list of columns whose bounds met, appended to by enqueue. A column is added at each
  // event that finds it fixed, so it can appear more than once.
  int32_t *fixed;
  int32_t *nfixed;
  int64_t changes;
  // Compared with the work limit of the call, unlike ticks, which are collected here and put on
  // the deterministic clock in one charge at the end.
  int64_t work;
  uint64_t ticks;
  double eprhs;
  // Tolerance for rounding to a column's lattice, at least 1e-05 even when eprhs is smaller.
  double tol;
  int infeasible;
};

// The propagation types win over the column types when both are given, and without any types each
// column counts as continuous, so nothing is rounded to integers.
inline bool is_cont(const Ctx &c, int32_t j) {
  const char *t = c.v->proptypes != nullptr ? c.v->proptypes : c.v->ctypes;
  return t == nullptr || t[j] == 'C';
}
// This looks at ctypes alone and not at proptypes, so the two tests can draw on different arrays
// for the same column. Without ctypes no column is binary.
inline bool is_binary(const Ctx &c, int32_t j) { return c.v->ctypes != nullptr && c.v->ctypes[j] == 'B'; }

// A constraint rule holds its own mark at 1 while it runs. The events it raises therefore do not
// queue the same constraint side again, and it has to reset the mark on the way out or that side
// could not be queued later.
inline void push_row(Ctx &c, int32_t idx) {
  if (c.rowq.marks[idx] == 0) mipqueue_push(&c.rowq, idx);
}

// The event fan-out: rows, SOS, indicators and the conflict state.
void enqueue(Ctx &c, int32_t j, char kind) {
  // The new bound must be in lb or ub before this is called: the fixed list, the indicator
  // conditions and the quadratic test below read the bounds, not the event.
  MipPropView *v = c.v;
  const int32_t m = v->rows;
  if (c.fixed != nullptr && std::fabs(v->ub[j] - v->lb[j]) < 1e-10) c.fixed[(*c.nfixed)++] = j;
  const double w = kind == 'L' ? 1.0 : -1.0;
  const ImplicationTable *t = c.impl;
  for (int64_t k = v->colbeg[j]; k < v->colend[j]; ++k) {
    const int32_t i = v->colind[k];
    // Rows of one binary and one other column live in the implications.
    if (t != nullptr && v->rowkinds != nullptr && (v->rowkinds[i] == 13 || v->rowkinds[i] == 14)) continue;
    const char s = v->senses[i];
    // A value of 1 leaves the upper side of the row to its clauses and 2 leaves the lower side.
    // This holds for events; a seeding of all rows pushes both sides whatever the value is.
    const uint8_t by_clause = v->rowclause_side != nullptr ? v->rowclause_side[i] : 0;
    // A side is queued when the event raises its least activity. For 2x - 3y <= 4, raising x's
    // lower bound gives 2 * 1 > 0 and lowering y's upper bound gives -3 * -1 > 0, so both queue
    // the upper side. Raising y's lower bound gives -3 and would concern only a 'G' or 'E' row,
    // through index m + i.
    if (v->colval[k] * w > 0) {
      if ((s == 'L' || s == 'E') && by_clause != 1) push_row(c, i);
    } else if ((s == 'E' || s == 'G') && by_clause != 2) {
      push_row(c, m + i);
    }
  }
  c.ticks += 3 * uint64_t(v->colend[j] - v->colbeg[j]);
  MipPropWork *wk = c.w;
  if (kind == 'L' && v->nsos > 0) {
    for (int64_t k = wk->sos_colbeg[j]; k < wk->sos_colbeg[j + 1]; ++k) push_row(c, 2 * m + wk->sos_colind[k]);
  }
  const int32_t n = v->cols;
  bool apply_indicators = true, test_indicators = true;
  if (t != nullptr) {
    // With implications in use they carry the indicator relations too.
    apply_indicators = false;
    // The head arrays are used in two ways. For a binary column head1 and head0 start the entries
    // it triggers at 1 and at 0; for another column head0 starts the entries that bound it from
    // above and head1 those that bound it from below.
    if (is_binary(c, j)) {
      const int64_t e = (kind == 'L' ? t->head1 : t->head0)[j];
      if (e >= 0 && t->trigger[e] == j && t->target[e] < n && c.impq.marks[kind == 'L' ? j : n + j] == 0)
        mipqueue_push(&c.impq, kind == 'L' ? j : n + j);
    } else {
      const int32_t q = kind == 'L' ? j : n + j;
      // A position of -1 says the column's list has been walked to its end, so no further
      // tightening can fire anything in it.
      if ((kind == 'L' ? c.pos0 : c.pos1)[j] != -1 && c.impq.marks[q] == 0) mipqueue_push(&c.impq, q);
      test_indicators = false;
    }
  }
  // With implications in use just the test part can remain, and that for a binary column, because
  // the walk for other columns already excludes the trigger values.
  if (v->nind > 0 && (apply_indicators || test_indicators)) {
    const int32_t apply0 = 2 * m + v->nsos, test0 = apply0 + v->nind;
    for (int64_t k = wk->indb_colbeg[j]; apply_indicators && k < wk->indb_colbeg[j + 1]; ++k) {
      const int32_t q = wk->indb_colind[k];
      if (v->ind_inactive != nullptr && v->ind_inactive[q]) continue;
      const bool by1 = v->ind_trigger[q] >= 0;
      // A nonnegative ind_trigger means the indicator is active at 1, a negative one at 0. The
      // relation is queued when the binary sits exactly at that value; the rules here write exact
      // 0.0 and 1.0.
      if ((v->lb[j] == 1.0 && by1) || (v->lb[j] != 1.0 && !by1 && v->ub[j] == 0.0)) push_row(c, apply0 + q);
    }
    for (int64_t k = wk->indt_colbeg[j]; test_indicators && k < wk->indt_colbeg[j + 1]; ++k) {
      const int32_t q = wk->indt_colind[k];
      if (v->ind_inactive != nullptr && v->ind_inactive[q]) continue;
      // A lowered upper bound can contradict a 'G' or 'E' relation on the target, a raised lower
      // bound an 'L' or 'E' one. The other pairings cannot settle the binary.
      if ((kind == 'U' && v->ind_sense[q] != 'L') || (kind == 'L' && v->ind_sense[q] != 'G')) push_row(c, test0 + q);
    }
  }
  // Either bound moves the minimum of the column's terms; without
  // square-plus-linear lists a domain that still holds 0 pushes nothing.
  if (v->nqc > 0 && !(v->qc_slbeg == nullptr && v->lb[j] <= 0.0 && v->ub[j] >= 0.0)) {
    // Quadratic constraints follow both indicator blocks, hence twice nind in the offset.
    const int32_t qc0 = 2 * m + v->nsos + 2 * v->nind;
    for (int64_t k = wk->qc_colbeg[j]; k < wk->qc_colbeg[j + 1]; ++k) push_row(c, qc0 + wk->qc_colind[k]);
  }
  if (v->state != nullptr) mipconflict_state_on_tighten(v->state, nullptr, j, kind, detmt_env_clock(c.env));
  if (v->rowstate != nullptr) mipconflict_state_wake(v->rowstate, j, kind, detmt_env_clock(c.env));
}

inline void set_mark(int32_t *marks, int32_t j, int32_t value) {
  if (marks != nullptr) marks[j] = value;
}

// Fixes column j at lb (upper bound lowered) or at ub.
void fix_at(Ctx &c, int32_t j, bool at_lower) {
  // The bound is copied from the opposite side, so the column becomes exactly a point. A
  // continuous column gets no mark here: its fixing serves further propagation but is not
  // requested for the LP.
  MipPropView *v = c.v;
  if (at_lower) {
    v->ub[j] = v->lb[j];
    if (!is_cont(c, j)) set_mark(c.umarks, j, 1);
  } else {
    v->lb[j] = v->ub[j];
    if (!is_cont(c, j)) set_mark(c.lmarks, j, 1);
  }
  ++c.changes;
  enqueue(c, j, at_lower ? 'U' : 'L');
}

// The GUB-link rule on side s of a linked row: member fixings, then the
// linked column's bounds. 1 when the row proves the box infeasible.
int gub_rule(Ctx &c, int32_t r, int side) {
  MipPropView *v = c.v;
  const GubLinks *g = v->gublinks;
  const int32_t n = v->cols;
  // The link table must describe this very matrix, and the row must be linked; otherwise the rule
  // has nothing to say and reports no infeasibility.
  if (g->nrows != v->rows || g->ncols != n || r >= g->nrows || g->row_link[r] < 0 || v->gub_rowbeg == nullptr)
    return 0;
  const char *types = v->proptypes != nullptr ? v->proptypes : v->ctypes;
  int32_t nfix = 0, column = -1, infeasible = 0;
  double nl = -1e20, nu = 1e20;
  DetClock *clock = detmt_env_clock(c.env);
  mipgublink_propagate_row(g, v->gub_rowbeg, v->gub_rowend, v->gub_rowind, v->gub_rowval, v->rhs, types,
                           v->lattice, v->lb, v->ub, r, side == 0 ? 1 : 0, side == 1 ? 1 : 0, c.w->gub_fix, &nfix,
                           &column, &nl, &nu, &infeasible, clock);
  if (infeasible != 0) return 1;
  // An entry below n fixes that column at 0 and an entry n + j fixes column j at 1. With n = 10,
  // entry 3 sets x3 = 0 and entry 13 sets x3 = 1; this is why gub_fix has room for 2n entries.
  for (int32_t k = 0; k < nfix; ++k) {
    const int32_t f = c.w->gub_fix[k];
    const int32_t j = f < n ? f : f - n;
    if (j < 0 || j >= n) continue;
    if (f < n) {
      if (v->ub[j] <= 0.0) continue;
      v->ub[j] = 0.0;
      set_mark(c.umarks, j, 1);
      ++c.changes;
      // The column was already held above zero, so the fixing contradicts the box. The fixing at 1
      // below has the mirrored check.
      if (v->lb[j] > c.eprhs) return 1;
      enqueue(c, j, 'U');
    } else {
      if (v->lb[j] >= 1.0) continue;
      v->lb[j] = 1.0;
      set_mark(c.lmarks, j, 1);
      ++c.changes;
      if (v->ub[j] < 1.0 - c.eprhs) return 1;
      enqueue(c, j, 'L');
    }
  }
  if (column < 0 || column >= n) return 0;
  const bool integral = !is_cont(c, column);
  if (nl > v->lb[column] + 1e-10) {
    const double old = v->lb[column];
    v->lb[column] = nl;
    ++c.changes;
    if (integral) set_mark(c.lmarks, column, 1);
    // Any gain above 1e-10 is stored, but an event is raised only for a move of more than one
    // percent of the new value. Going from 99.5 to 100 is kept silently, going from 90 to 100
    // wakes the column's rows. Otherwise rows could feed each other ever smaller steps.
    if (nl - old > 0.01 * std::fabs(nl)) enqueue(c, column, 'L');
  }
  if (nu < v->ub[column] - 1e-10) {
    const double old = v->ub[column];
    v->ub[column] = nu;
    ++c.changes;
    if (integral) set_mark(c.umarks, column, 1);
    if (old - nu > 0.01 * std::fabs(nu)) enqueue(c, column, 'U');
  }
  // Linked-column bounds that cross are an infeasible box, never a result.
  if (v->lb[column] > v->ub[column] + 1000 * c.eprhs * (std::fabs(v->ub[column]) + 1)) return 1;
  return 0;
}

// Implication walk after the event idx (column idx mod n, 'L' below n).
int walk_implications(Ctx &c, int32_t idx) {
  MipPropView *v = c.v;
  const ImplicationTable *t = c.impl;
  const int32_t n = v->cols;
  const int32_t col = idx < n ? idx : idx - n;
  const char kind = idx < n ? 'L' : 'U';
  const double ep = c.eprhs;
  // While the mark is set, events raised below for this same column and side do not queue another
  // walk.
  c.impq.marks[idx] = 1;
  int inf = 0;
  // Every entry examined costs one unit of work, one that changes a bound
  // two more; the ticks are 5 per entry plus the changes made.
  int64_t examined = 0;
  const int64_t changes0 = c.changes;
  if (is_binary(c, col)) {
    const int32_t value = kind == 'L' ? 1 : 0;
    // The binary has reached the trigger value, so the bound of each entry in its list now holds
    // for the entry's target. An entry for a target at or beyond n ends the walk.
    for (int64_t e = (kind == 'L' ? t->head1 : t->head0)[col]; e >= 0 && !inf; e = t->next_by_trigger[e]) {
      // A list headed by another kind of entry is not this trigger's list.
      if (t->trigger[e] != col || t->trigger_value[e] != value) break;
      const int32_t tg = t->target[e];
      if (tg >= n) break;
      ++examined;
      ++c.work;
      double b = t->bound[e];
      // A magnitude of 1e75 or more is taken as no bound; the entry is passed over but still
      // counted as examined.
      if (std::fabs(b) >= 1e75) continue;
      const bool cont = is_cont(c, tg);
      if (t->sense[e] == 'U' && b < v->ub[tg]) {
        // The bound goes to the lattice first and then, for an integer column, to an integer with
        // 1e-05 of tolerance: 2.999995 becomes 3 and 2.7 becomes 2. The comparison is repeated
        // afterwards because rounding can change which bound is tighter.
        b = mipminip_lattice_round_down(v->lattice, tg, b, c.tol);
        if (!cont) b = std::floor(b + 1e-05);
        if (b < v->ub[tg]) {
          const double old = v->ub[tg], width = old - v->lb[tg];
          v->ub[tg] = b;
          ++c.changes;
          c.work += 2;
          // An integer column that becomes fixed is marked for the LP. Another move of more than
          // 0.01 is marked for postponing, and a smaller one leaves the mark as it was.
          if (!cont && b - v->lb[tg] <= 1e-10 && b >= v->lb[tg]) {
            set_mark(c.umarks, tg, 1);
          } else if (old - b > 0.01) {
            set_mark(c.umarks, tg, -1);
          }
          // Crossing by more than 100 times the tolerance is infeasible, a smaller one is
          // numerical noise and is closed to a point. With a tolerance of 1e-06 and a lower bound
          // of 5, an upper bound of 4.99995 is reset to 5 while 4.99 ends the node.
          if (v->ub[tg] + 100 * ep < v->lb[tg]) {
            inf = 1;
          } else if (v->ub[tg] < v->lb[tg]) {
            v->ub[tg] = v->lb[tg];
          } else if (width > 0 && old - v->ub[tg] > 0.01 * width) {
            enqueue(c, tg, 'U');
          }
        }
      } else if (t->sense[e] == 'L' && b > v->lb[tg]) {
        b = mipminip_lattice_round_up(v->lattice, tg, b, c.tol);
        if (!cont) b = std::ceil(b - 1e-05);
        if (b > v->lb[tg]) {
          const double old = v->lb[tg], width = v->ub[tg] - old;
          v->lb[tg] = b;
          ++c.changes;
          c.work += 2;
          if (!cont && v->ub[tg] - b <= 1e-10 && b <= v->ub[tg]) {
            set_mark(c.lmarks, tg, 1);
          } else if (b - old > 0.01) {
            set_mark(c.lmarks, tg, -1);
          }
          if (v->ub[tg] + 100 * ep < v->lb[tg]) {
            inf = 1;
          } else if (v->lb[tg] > v->ub[tg]) {
            v->lb[tg] = v->ub[tg];
          } else if (width > 0 && v->lb[tg] - old > 0.01 * width) {
            enqueue(c, tg, 'L');
          }
        }
      }
      if (v->ub[tg] + 100 * ep < v->lb[tg]) inf = 1;
    }
  } else {
    // Upper-bound implications on col for a raised lower bound, lower-bound
    // ones for a lowered upper bound; each firing one excludes its trigger
    // value. The walk resumes where the last one stopped.
    int64_t *pos = kind == 'L' ? c.pos0 : c.pos1;
    // A raised lower bound can contradict implied upper bounds, hence the opposite sense.
    const char want = kind == 'L' ? 'U' : 'L';
    int64_t e = pos[col];
    // An installed position outside the table (another table's) restarts
    // at the list head.
    if (e >= t->count) e = (kind == 'L' ? t->head0 : t->head1)[col];
    for (; e >= 0 && !inf; e = t->next_by_target[e]) {
      if (t->target[e] != col || t->sense[e] != want) {
        e = -1;
        break;
      }
      ++examined;
      ++c.work;
      const double h = t->bound[e];
      if (std::fabs(h) >= 1e75) continue;
      // Stopping at the first entry that does not fire relies on the list being ordered by bound,
      // which is why mipminip_propagate asks for a sorted table. With a lower bound of 5 and
      // implied upper bounds 3, 4 and 7, the first two fire and the walk stops at 7.
      const bool fires = kind == 'L' ? v->lb[col] > h + ep : v->ub[col] < h - ep;
      if (!fires) break;
      const int32_t z = t->trigger[e];
      if (z >= n || !is_binary(c, z)) continue;
      // The trigger value would force a bound that the column already violates, so the binary
      // takes the other value: an entry for value 1 fixes it at 0, an entry for value 0 fixes it
      // at 1.
      if (t->trigger_value[e] == 1) {
        if (v->ub[z] > ep) {
          v->ub[z] = 0.0;
          ++c.changes;
          c.work += 2;
          if (v->lb[z] > ep) {
            inf = 1;
          } else {
            set_mark(c.umarks, z, 1);
            enqueue(c, z, 'U');
          }
        }
      } else if (v->lb[z] < 1.0 - ep) {
        v->lb[z] = 1.0;
        ++c.changes;
        c.work += 2;
        if (v->ub[z] + ep < 1.0) {
          inf = 1;
        } else {
          set_mark(c.lmarks, z, 1);
          enqueue(c, z, 'L');
        }
      }
    }
    // The entry that did not fire is where the next walk begins. This is valid because bounds only
    // tighten within a call, so the entries before it need no second look; -1 records a finished
    // list.
    pos[col] = e;
  }
  c.ticks += 5 * uint64_t(examined) + uint64_t(c.changes - changes0);
  c.impq.marks[idx] = 0;
  return inf;
}

// Propagates one side of a row. Side 0 reads it as a*x <= rhs and side 1 as -a*x <= -rhs, with K
// as the sign that turns both into the first form. The slack over the least activity then decides:
// infeasible, forcing, or a bound per column. For 3x + 2y <= 12 with x and y in [0, 10] the slack
// is 12, so x <= 4 and y <= 6. Returns 1 when the side cannot be met.
int mipminip_propagate_row(Ctx &c, int32_t r, int side, int64_t cnt, const int32_t *ind, const double *val, char sense,
                  double range, double rhs) {
  MipPropView *v = c.v;
  // The linear objective's cutoff comes in with r = -1. It is not a queued row, so it has no mark
  // to set or clear.
  const int32_t qidx = r >= 0 ? (side == 0 ? r : v->rows + r) : -1;
  double K = 0.0;
  if (side == 0 && (sense == 'E' || sense == 'L')) K = 1.0;
  if (side == 1 && (sense == 'E' || sense == 'G')) K = -1.0;
  // The sense does not bound this side. Leaving here is possible without cleaning up because the
  // mark is set further down.
  if (K == 0.0) return 0;
  if (qidx >= 0) c.rowq.marks[qidx] = 1;
  c.work += cnt;
  double S = 0.0;
  int32_t f = 0;
  mipminip_row_minactivity(int32_t(cnt), ind, val, v->lb, v->ub, side, &S, &f, &c.ticks);
  // f counts the columns whose contribution to the least activity is infinite. With any of them
  // the slack is taken as unlimited, which rules out both the infeasible and the forcing case.
  const double slack = f == 0 ? K * rhs - S : 1e20;
  const double ep = c.eprhs;
  int inf = 0;
  if (slack < -1000 * ep) {
    inf = 1;
  } else if (slack < 1e-10) {
    // With no slack left each column has to sit at the bound that gives the least activity: the
    // lower one for a positive coefficient, the upper one for a negative one.
    for (int64_t k = 0; k < cnt; ++k) {
      const int32_t j = ind[k];
      const double a = K * val[k];
      if (!(v->ub[j] > v->lb[j]) || std::fabs(a) < ep) continue;
      if (std::fabs(a) * (v->ub[j] - v->lb[j]) < 0.1 * ep / double(cnt)) {
        // For a domain so narrow that either end is within tolerance, the cleaner end is
        // preferred: the first one that becomes whole when multiplied by some i up to 20. In
        // [0.49999999999, 0.5] the lower bound fails for i = 1 and 2 but 2 * 0.5 is whole, so the
        // column is fixed at 0.5. All such choices together shift the activity by less than a
        // tenth of the tolerance.
        int choice = 0;
        for (int i = 1; i <= 20 && choice == 0; ++i) {
          const double x = i * v->lb[j], y = i * v->ub[j];
          if (std::fabs(x - std::round(x)) <= 1e-13) {
            choice = 1;
          } else if (std::fabs(y - std::round(y)) <= 1e-13) {
            choice = 2;
          }
        }
        if (choice != 0) {
          fix_at(c, j, choice == 1);
          continue;
        }
      }
      fix_at(c, j, a > 0);
    }
  } else if (range != 1e76) {
    // With exactly one infinite contribution the finite ones still bound that one column, and no
    // other. For x - y <= 4 with x unbounded below and y <= 3, S is -3 and x <= 4 + 3 = 7.
    if (f == 1 && std::fabs(S) < 1e20) {
      int64_t hit = -1;
      for (int64_t k = 0; k < cnt; ++k) {
        const int32_t j = ind[k];
        const double a = K * val[k];
        // A binary cannot be the column with the infinite bound.
        if (is_binary(c, j) || std::fabs(a) <= ep) continue;
        if ((a > 0 && v->lb[j] <= -1e20) || (a < 0 && v->ub[j] >= 1e20)) {
          hit = k;
          break;
        }
      }
      if (hit >= 0) {
        const int32_t j = ind[hit];
        const double a = K * val[hit];
        double U = (K * rhs - S) / a;
        // An integer column takes the rounded bound, as in the rule below:
        // a fractional bound would leave the column fractional where it
        // sits nonbasic, which the integrality test does not examine.
        const bool integral = !is_cont(c, j) && std::fabs(U) <= 2.1e9;
        if (a > 0) {
          U = mipminip_lattice_round_down(v->lattice, j, U, c.tol);
          if (integral) U = std::floor(U + 1e-05);
          const double lb = v->lb[j], old = v->ub[j];
          if (lb - U > 1000 * ep * (std::fabs(lb) + 1)) {
            inf = 1;
          } else {
            // A gain that is tiny relative to the bound, or a bound beyond 1e10, keeps the old
            // value: such bounds cost work and add numerical trouble without confining the column.
            // The lower-bound branch mirrors this with -1e10.
            const double nb = (old - U < (1 + std::fabs(U)) * 1e-10 || U > 1e10) ? old : U;
            if (nb < old) {
              v->ub[j] = std::max(nb, lb);
              ++c.changes;
              set_mark(c.umarks, j, v->ub[j] - lb <= 1e-10 ? 1 : -1);
              if (old - v->ub[j] > 0.01 * std::fabs(v->ub[j])) enqueue(c, j, 'U');
            }
          }
        } else {
          U = mipminip_lattice_round_up(v->lattice, j, U, c.tol);
          if (integral) U = std::ceil(U - 1e-05);
          const double ub = v->ub[j], old = v->lb[j];
          if (U - ub > 1000 * ep * (std::fabs(ub) + 1)) {
            inf = 1;
          } else {
            const double nb = (U - old < (1 + std::fabs(U)) * 1e-10 || U < -1e10) ? old : U;
            if (nb > old) {
              v->lb[j] = std::min(nb, ub);
              ++c.changes;
              set_mark(c.lmarks, j, ub - v->lb[j] <= 1e-10 ? 1 : -1);
              if (v->lb[j] - old > 0.01 * std::fabs(v->lb[j])) enqueue(c, j, 'L');
            }
          }
        }
      }
    } else if (f == 0 && slack < range - 1e-10) {
      // S and the slack stay valid for all that follows, because each step moves the bound that
      // does not enter the least activity: the upper one for a positive coefficient, the lower one
      // for a negative one. A column can thus be tightened without recomputing the sum.
      const double vp = 1.00001 * slack;
      int64_t k = 0;
      // This scan expects the row to list its binaries first, by falling absolute coefficient,
      // since it stops at the first one that fits. For 7a + 5b + 3c <= 6 with all three free, a
      // exceeds the slack and is fixed at 0, and b ends the scan.
      for (; k < cnt && is_binary(c, ind[k]); ++k) {
        const int32_t j = ind[k];
        const double a = K * val[k];
        if (std::fabs(a) < ep || std::fabs(a) <= vp) break;
        if (v->lb[j] == 0.0 && v->ub[j] == 1.0) fix_at(c, j, a > 0);
      }
      for (; k < cnt; ++k) {
        const int32_t j = ind[k];
        // Binaries left over after the early stop are passed over; they fit within the slack.
        if (is_binary(c, j)) continue;
        const double q = K * val[k];
        if (std::fabs(q) < ep) continue;
        const double lb = v->lb[j], ub = v->ub[j], width = ub - lb;
        if (q > 0 && slack < q * width - 1e-10) {
          const double raw = lb + slack / q;
          double cand = mipminip_lattice_round_down(v->lattice, j, raw, c.tol);
          double nb = ub;
          if (is_cont(c, j)) {
            // A continuous bound is loosened by at most 1e-09, so rounding errors in the activity
            // do not cut off points that satisfy the row. Negligible gains and bounds beyond 1e10
            // are not taken.
            if (!((slack / q + 1) * 1e-10 > ub - cand || cand > 1e10)) nb = cand + std::min(0.1 * ep, 1e-09);
          } else {
            // The rounded value counts only up to 2.1e9; beyond that the integer column keeps its
            // old bound.
            const double fl = std::floor(cand + 1e-05);
            if (fl <= 2.1e9) nb = fl;
          }
          if (nb < ub) {
            const bool now_fixed = !is_cont(c, j) && nb - lb <= 1e-10;
            if (now_fixed) {
              // Otherwise the mark depends on what rounding gained over the plain row bound, not
              // on how far the bound moved. From 3x <= 10 the raw bound 3.33 becomes 3 and is
              // marked for postponing; from 3x <= 9 the bound 3 is already implied by the row and
              // gets no mark.
              set_mark(c.umarks, j, 1);
            } else if (raw - nb > 0.01) {
              set_mark(c.umarks, j, -1);
            }
            v->ub[j] = std::max(nb, lb);
            ++c.changes;
            // Events need a move of more than one percent of the former width, so a wide domain is
            // not shaved in many small rounds.
            if (ub - v->ub[j] > 0.01 * width) enqueue(c, j, 'U');
          }
        } else if (q < 0 && slack < -q * width - 1e-10) {
          const double raw = ub + slack / q;
          double cand = mipminip_lattice_round_up(v->lattice, j, raw, c.tol);
          double nb = lb;
          if (is_cont(c, j)) {
            if ((1 - slack / q) * 1e-10 <= cand - lb && cand >= -1e10) nb = cand - std::min(0.1 * ep, 1e-09);
          } else {
            const double cl = std::ceil(cand - 1e-05);
            if (cl >= -2.1e9) nb = cl;
          }
          if (nb > lb) {
            const bool now_fixed = !is_cont(c, j) && ub - nb <= 1e-10;
            if (now_fixed) {
              set_mark(c.lmarks, j, 1);
            } else if (nb - raw > 0.01) {
              set_mark(c.lmarks, j, -1);
            }
            v->lb[j] = std::min(nb, ub);
            ++c.changes;
            if (v->lb[j] - lb > 0.01 * width) enqueue(c, j, 'L');
          }
        }
      }
    }
  } else if (r >= 0 && v->gublinks != nullptr) {
    // Reached for a row whose range is 1e76 and which is neither infeasible nor forcing: the
    // per-column tightening is skipped and the link rule takes its place. The cutoff row has no
    // index and never gets here.
    inf = gub_rule(c, r, side);
  }
  c.ticks += 4 * uint64_t(cnt);
  if (qidx >= 0) c.rowq.marks[qidx] = 0;
  return inf;
}

// Sets an SOS member to zero.
void sos_zero(Ctx &c, int32_t j) {
  // A bound already at zero is left alone unless it is marked for postponing; then it is written
  // again with mark 1 so that the zero goes to the LP now. Callers pass members whose domain
  // contains zero up to 1e-05.
  MipPropView *v = c.v;
  if (v->lb[j] < -1e-10 || (c.lmarks != nullptr && c.lmarks[j] == -1)) {
    v->lb[j] = 0.0;
    set_mark(c.lmarks, j, 1);
    ++c.changes;
    enqueue(c, j, 'L');
  }
  if (v->ub[j] > 1e-10 || (c.umarks != nullptr && c.umarks[j] == -1)) {
    v->ub[j] = 0.0;
    set_mark(c.umarks, j, 1);
    ++c.changes;
    enqueue(c, j, 'U');
  }
}

// Looks for the members whose domain excludes zero and fixes at zero those that can no longer be
// nonzero beside them. Positions count from the start of the set. A set without such a member
// gives nothing.
int propagate_sos(Ctx &c, int32_t s, int32_t idx) {
  MipPropView *v = c.v;
  c.rowq.marks[idx] = 1;
  const int64_t b = v->sos_begins[s], e = v->sos_begins[s + 1];
  c.work += e - b;
  c.ticks += 2 * uint64_t(e - b);
  int64_t first = -1, last = -1;
  for (int64_t k = b; k < e; ++k) {
    const int32_t j = v->sos_members[k];
    if (v->lb[j] > 1e-05 || v->ub[j] < -1e-05) {
      if (first < 0) first = k - b;
      last = k - b;
    }
  }
  int inf = 0;
  const char t = v->sos_types[s];
  // Two nonzero members break a type 1 set, and two that are not neighbours break a type 2 set:
  // positions 1 and 3 are infeasible, 1 and 2 are not.
  if (first >= 0 && (t == '1' || t == '2')) {
    if (t == '1' && first != last) inf = 1;
    if (t == '2' && first < last - 1) inf = 1;
    if (!inf) {
      // The window lo to hi holds the positions that may stay nonzero. In a set of five with
      // position 2 nonzero, type 1 zeroes 0, 1, 3 and 4, while type 2 keeps both neighbours and
      // zeroes 0 and 4. The window may reach past either end of the set, as it is only compared
      // with and never used as an index.
      int64_t lo = first, hi = first;
      if (t == '2') {
        if (first == last) {
          lo = first - 1;
          hi = first + 1;
        } else {
          hi = last;
        }
      }
      for (int64_t k = 0; k < e - b; ++k) {
        if (k < lo || k > hi) sos_zero(c, v->sos_members[b + k]);
      }
    }
  }
  c.rowq.marks[idx] = 0;
  return inf;
}

// Runs once the binary has its triggering value, so the relation on the target holds outright and
// its right-hand side becomes a bound. An 'E' relation goes through both halves. Returns 1 if the
// target cannot meet it.
int indicator_apply(Ctx &c, int32_t q, int32_t idx) {
  MipPropView *v = c.v;
  c.rowq.marks[idx] = 1;
  c.work += 2;
  const int32_t t = v->ind_target[q];
  const char s = v->ind_sense[q];
  const double r = v->ind_rhs[q];
  const double ep = c.eprhs;
  int inf = 0;
  if ((s == 'L' || s == 'E') && r < v->ub[t] - ep) {
    ++c.changes;
    double nb = mipminip_lattice_round_down(v->lattice, t, r, c.tol);
    if (!is_cont(c, t)) nb = std::floor(nb + 1e-05);
    v->ub[t] = nb;
    // The new bound is written before this check, so an infeasible result leaves the target's
    // bounds crossed.
    if (v->lb[t] <= v->ub[t] + ep) {
      if (!is_cont(c, t)) set_mark(c.umarks, t, 1);
      enqueue(c, t, 'U');
    } else {
      inf = 1;
    }
  }
  if (!inf && (s == 'G' || s == 'E') && r > v->lb[t] + ep) {
    ++c.changes;
    double nb = mipminip_lattice_round_up(v->lattice, t, r, c.tol);
    if (!is_cont(c, t)) nb = std::ceil(nb - 1e-05);
    v->lb[t] = nb;
    if (v->lb[t] <= v->ub[t] + ep) {
      set_mark(c.lmarks, t, 1);
      enqueue(c, t, 'L');
    } else {
      inf = 1;
    }
  }
  if (v->ub[t] + ep < v->lb[t]) inf = 1;
  c.rowq.marks[idx] = 0;
  return inf;
}

// The binary of indicator q must leave its triggering value.
int indicator_release(Ctx &c, int32_t q) {
  MipPropView *v = c.v;
  const int32_t z = v->ind_binary[q];
  const double ep = c.eprhs;
  // A negative trigger means active at 0, so the way out is to raise the binary to 1; otherwise it
  // is lowered to 0. If it is already held at the triggering value there is no way out and the box
  // is infeasible.
  if (v->ind_trigger[q] < 0) {
    if (v->lb[z] < 1 - ep) {
      v->lb[z] = 1.0;
      ++c.changes;
      if (v->ub[z] + ep >= 1) {
        enqueue(c, z, 'L');
        set_mark(c.lmarks, z, 1);
      } else {
        return 1;
      }
    }
  } else if (v->ub[z] > ep) {
    v->ub[z] = 0.0;
    ++c.changes;
    if (v->lb[z] <= ep) {
      enqueue(c, z, 'U');
      set_mark(c.umarks, z, 1);
    } else {
      return 1;
    }
  }
  return 0;
}

// The reverse of indicator_apply: when the target's domain cannot meet the relation, the binary
// must not take its triggering value. If z = 1 demands x <= 5 and x has lower bound 6, z is fixed
// at 0.
int indicator_test(Ctx &c, int32_t q, int32_t idx) {
  MipPropView *v = c.v;
  c.rowq.marks[idx] = 1;
  c.work += 4;
  const int32_t z = v->ind_binary[q], t = v->ind_target[q];
  const char s = v->ind_sense[q];
  const double r = v->ind_rhs[q], ep = c.eprhs;
  int inf = 0;
  if ((s == 'L' || s == 'E') && r < v->lb[t] - ep) inf = indicator_release(c, q);
  if (!inf && (s == 'G' || s == 'E') && r > v->ub[t] + ep) inf = indicator_release(c, q);
  if (v->ub[z] + ep < v->lb[z]) inf = 1;
  c.rowq.marks[idx] = 0;
  return inf;
}

// A branching on an indicator's binary: the bound was applied with the
// branching, so only the events and the infeasibility checks remain.
int indicator_branch(Ctx &c, int32_t q) {
  MipPropView *v = c.v;
  const int32_t t = v->ind_target[q];
  const char s = v->ind_sense[q];
  const double r = v->ind_rhs[q];
  if (v->lb[t] - v->ub[t] > 1e-10) return 1;
  // 'L' is handled by this half and returns from it, 'G' skips it, and 'E' goes through both. An
  // event is raised for a bound that differs from the global one and still agrees with the
  // right-hand side.
  if (s != 'G') {
    if (v->lb[t] - r > 1e-10) return 1;
    if (r - 1e-10 <= v->ub[t] && v->ub[t] < v->gub[t]) enqueue(c, t, 'U');
    if (s == 'L') return 0;
  }
  if (v->ub[t] - r < -1e-10) return 1;
  if (v->lb[t] <= r + 1e-10 && v->lb[t] > v->glb[t]) enqueue(c, t, 'L');
  return 0;
}

// ---- Quadratic rules -------------------------------------------------------------

bool view_continuous(const MipPropView *v, int32_t j) {
  // The same test as is_cont, for the term functions that receive the view and not the call's
  // state.
  const char *t = v->proptypes != nullptr ? v->proptypes : v->ctypes;
  return t == nullptr || t[j] == 'C';
}

// The least value of 0.5 d x^2 + e x over [l, u] (*at its point): at a
// finite bound, or for d > 0 at the vertex -e/d rounded down and up on the
// column's lattice when it lies inside. The caller keeps a concave term
// off infinite bounds.
double mipminip_term_minimum(const MipPropView *v, int32_t j, double d, double e, double l, double u, double *at) {
  // Candidates are compared strictly, so a tie keeps the first one. For d = 2 and e = -3 on [0, 5]
  // with lattice step 1 the term is x^2 - 3x: the ends give 0 and 10, the vertex 1.5 rounds to 1
  // and 2 with -2 each, and the result is -2 at 1.
  double best = 1e300, h = 0.0;
  auto consider = [&](double x) {
    if (std::fabs(x) >= 1e20) return;
    const double f = 0.5 * d * x * x + e * x;
    if (f < best) {
      best = f;
      h = x;
    }
  };
  consider(l);
  consider(u);
  if (d > 0) {
    // The derivative d * x + e vanishes here. Only a convex term has its minimum inside the
    // domain; a concave one has it at an end, which was considered above.
    const double vx = -e / d;
    if (vx > l && vx < u) {
      consider(std::min(std::max(mipminip_lattice_round_down(v->lattice, j, vx, 0.0), l), u));
      consider(std::min(std::max(mipminip_lattice_round_up(v->lattice, j, vx, 0.0), l), u));
    }
  }
  if (best == 1e300) {
    // A linear or convex term without a finite candidate: the least value
    // is unbounded below only for a linear term along its infinite bound.
    best = d > 0 ? 0.0 : -1e300;
  }
  *at = h;
  return best;
}

// Events of a single-column tightening.
void tightened(Ctx &c, int32_t j, int moved) {
  // Bit 1 of moved stands for a raised lower bound and bit 2 for a lowered upper bound; a convex
  // term can set both.
  if (moved & 1) enqueue(c, j, 'L');
  if (moved & 2) enqueue(c, j, 'U');
}

// Separable quadratic constraint q: the minimum of its terms over the box,
// then every term tightened within the slack that the others leave.
int propagate_quadratic(Ctx &c, int32_t q, int32_t idx) {
  MipPropView *v = c.v;
  c.rowq.marks[idx] = 1;
  const int64_t sb = v->qc_sqbeg[q], se = v->qc_sqbeg[q + 1];
  const int64_t pb = v->qc_slbeg != nullptr ? v->qc_slbeg[q] : 0, pe = v->qc_slbeg != nullptr ? v->qc_slbeg[q + 1] : 0;
  const int64_t lb0 = v->qc_linbeg != nullptr ? v->qc_linbeg[q] : 0,
                le = v->qc_linbeg != nullptr ? v->qc_linbeg[q + 1] : 0;
  c.work += se - sb;
  c.ticks += uint64_t(se - sb + pe - pb + le - lb0) + 1;
  // Exits after this point go through here, because a mark left set would keep the constraint from
  // being queued again.
  auto done = [&](int r) {
    c.rowq.marks[idx] = 0;
    return r;
  };
  double minimum = 0.0;
  auto square = [&](int32_t j, double a, double b) {
    // A concave term on an unbounded domain has no finite minimum, so the whole constraint can
    // prove nothing and is given up without a result. The term a * x^2 is passed on as 2a, since
    // the minimum is taken of 0.5 * d * x^2.
    if (a < 0 && (v->lb[j] <= -1e20 || v->ub[j] >= 1e20)) return false;
    double h = 0;
    minimum += mipminip_term_minimum(v, j, 2 * a, b, v->lb[j], v->ub[j], &h);
    return true;
  };
  for (int64_t k = sb; k < se; ++k)
    if (!square(v->qc_sqcol[k], v->qc_sqa[k], 0.0)) return done(0);
  for (int64_t k = pb; k < pe; ++k)
    if (!square(v->qc_slcol[k], v->qc_sla[k], v->qc_slb[k])) return done(0);
  int64_t open = -1;
  for (int64_t k = lb0; k < le; ++k) {
    const int32_t j = v->qc_lincol[k];
    const double b = v->qc_linb[k], x = b >= 0 ? v->lb[j] : v->ub[j];
    if (std::fabs(x) >= 1e20) {
      // With two unbounded linear terms either one can make up for the other, so no column can be
      // bounded.
      if (open >= 0) return done(0);
      open = k;
    } else {
      minimum += b * x;
    }
  }
  // A record without the other term lists is of cones (right-hand side
  // 0); otherwise every constraint, pure squares included, carries its own
  // right-hand side, which taking as 0 would tighten wrongly.
  const double rhs = (v->qc_slbeg != nullptr || v->qc_linbeg != nullptr) && v->qc_rhs != nullptr ? v->qc_rhs[q] : 0.0;
  // What the terms may use together above their minimum. For x^2 + y^2 <= 25 with x in [3, 10] and
  // y in [0, 10] the minimum is 9 and the slack 16, which gives x <= 5 and y <= 4.
  const double slack = rhs - minimum;
  const double ep = c.eprhs;
  int moved = 0, inf = 0;
  // An unbounded linear term leaves the minimum without a finite value:
  // the slack then bounds that column alone and proves no infeasibility.
  if (open >= 0) {
    const int32_t j = v->qc_lincol[open];
    if (std::fabs(v->qc_linb[open]) > ep) {
      inf = mipminip_tighten_linear_term(ep, v->lb, v->ub, v->qc_linb[open], slack, v, j, c.lmarks, c.umarks,
                                         &c.changes, &moved);
      tightened(c, j, moved);
    }
    return done(inf);
  }
  // A slack below this margin means that even the least value over the box misses the right-hand
  // side.
  if (slack < -1000 * ep) return done(1);
  // The slack is not recomputed between terms. A tightening can only raise the minimum of its own
  // term, so the older slack is at worst too generous and the later bounds remain valid.
  for (int64_t k = sb; k < se && !inf; ++k) {
    const int32_t j = v->qc_sqcol[k];
    inf = mipminip_tighten_quadratic_term(ep, v->lb, v->ub, 2 * v->qc_sqa[k], 0.0, slack, v, j, c.lmarks, c.umarks,
                                          &c.changes, &moved);
    tightened(c, j, moved);
  }
  for (int64_t k = pb; k < pe && !inf; ++k) {
    const int32_t j = v->qc_slcol[k];
    inf = mipminip_tighten_quadratic_term(ep, v->lb, v->ub, 2 * v->qc_sla[k], v->qc_slb[k], slack, v, j, c.lmarks,
                                          c.umarks, &c.changes, &moved);
    tightened(c, j, moved);
  }
  for (int64_t k = lb0; k < le && !inf; ++k) {
    const int32_t j = v->qc_lincol[k];
    inf = mipminip_tighten_linear_term(ep, v->lb, v->ub, v->qc_linb[k], slack, v, j, c.lmarks, c.umarks, &c.changes,
                                       &moved);
    tightened(c, j, moved);
  }
  return done(inf);
}

// The cutoff of a separable quadratic objective (allowance A = cutoff
// minus the objective constant): the minimum of its terms over the box,
// then every column tightened within the slack the others leave.
int mipminip_propagate_quadratic_objective(Ctx &c, double allowance) {
  MipPropView *v = c.v;
  const double s = v->qobj_sense, ep = c.eprhs;
  c.work += v->qobj_ncols + v->objlen;
  c.ticks += uint64_t(v->qobj_ncols) + uint64_t(v->objlen) + 1;
  auto quad = [&](int32_t j) { return v->qobj_diag[j] * s; };
  // Splits the columns between the two loops. A signed diagonal in [0, 1e-06) is treated as linear
  // and taken from the objective list; any other is taken from qobj_cols with its linear part
  // included. Each loop skips the other's columns, so no term is counted twice.
  auto linear = [&](double q) { return q >= 0 && q < 1e-06; };
  double minimum = 0.0;
  for (int32_t t = 0; t < v->qobj_ncols; ++t) {
    const int32_t j = v->qobj_cols[t];
    const double q = quad(j);
    if (linear(q)) continue;
    if (q < 0 && (v->lb[j] <= -1e20 || v->ub[j] >= 1e20)) return 0;
    double h = 0;
    minimum += mipminip_term_minimum(v, j, q, s * v->qobj_lin[j], v->lb[j], v->ub[j], &h);
  }
  int32_t open = -1;
  for (int32_t k = 0; k < v->objlen; ++k) {
    const int32_t j = v->objind[k];
    if (!linear(quad(j))) continue;
    const double b = v->objval[k], x = b >= 0 ? v->lb[j] : v->ub[j];
    if (std::fabs(x) >= 1e20) {
      // A second unbounded linear term leaves no column that the cutoff could bound.
      if (open >= 0) return 0;
      open = k;
    } else {
      minimum += b * x;
    }
  }
  int moved = 0, inf = 0;
  double slack = allowance - minimum;
  // One unbounded term: only its own column can be bounded, and a tiny
  // coefficient gives nothing; the slack bounds no other column then.
  if (open >= 0) {
    const int32_t j = v->objind[open];
    if (std::fabs(s * v->qobj_lin[j]) > ep) {
      inf = mipminip_tighten_linear_term(ep, v->lb, v->ub, v->objval[open], slack, v, j, c.lmarks, c.umarks,
                                         &c.changes, &moved);
      tightened(c, j, moved);
    }
    return inf;
  }
  if (slack < -1000 * ep) return 1;
  // A slightly negative slack within tolerance becomes zero, so the terms are held at their
  // minimum and not tested against an unreachable value.
  if (slack < 0) slack = 0;
  for (int32_t t = 0; t < v->qobj_ncols && !inf; ++t) {
    const int32_t j = v->qobj_cols[t];
    const double q = quad(j);
    if (linear(q)) continue;
    inf = mipminip_tighten_quadratic_term(ep, v->lb, v->ub, q, s * v->qobj_lin[j], slack, v, j, c.lmarks, c.umarks,
                                          &c.changes, &moved);
    tightened(c, j, moved);
  }
  for (int32_t k = 0; k < v->objlen && !inf; ++k) {
    const int32_t j = v->objind[k];
    if (!linear(quad(j))) continue;
    inf = mipminip_tighten_linear_term(ep, v->lb, v->ub, v->objval[k], slack, v, j, c.lmarks, c.umarks, &c.changes,
                                       &moved);
    tightened(c, j, moved);
  }
  return inf;
}

// Per-column lists of the SOS and indicator constraints.
template <class Member>
int build_lists(Allocator *a, int32_t n, int32_t count, Member member, int64_t **beg, int32_t **ind) {
  // Builds the column-to-constraint lists by running member twice, first to count and then to
  // fill, so it must name the same columns both times. Old lists are freed first, and on failure
  // both pointers are left null with 1001 returned.
  zlvsys_free(a, beg);
  zlvsys_free(a, ind);
  *beg = static_cast<int64_t *>(zlvsys_calloc(a, size_t(n) + 1, 8));
  if (*beg == nullptr) return 1001;
  int64_t total = 0;
  for (int32_t s = 0; s < count; ++s) {
    member(s, [&](int32_t j) {
      // Counts go one place ahead, so the running sum turns them into start offsets. For
      // constraints {0, 2} and {2} over 3 columns the counts 0, 1, 0, 2 become 0, 1, 1, 3: column
      // 0 has one entry, column 1 none, column 2 two.
      ++(*beg)[j + 1];
      ++total;
    });
  }
  for (int32_t j = 0; j < n; ++j) (*beg)[j + 1] += (*beg)[j];
  *ind = static_cast<int32_t *>(zlvsys_malloc(a, size_t(total > 0 ? total : 1) * 4));
  auto *pos = static_cast<int64_t *>(zlvsys_malloc(a, (size_t(n) + 1) * 8));
  if (*ind == nullptr || pos == nullptr) {
    zlvsys_free(a, &pos);
    zlvsys_free(a, beg);
    zlvsys_free(a, ind);
    return 1001;
  }
  // Filling advances a copy, since beg itself must keep the start offsets.
  std::memcpy(pos, *beg, (size_t(n) + 1) * 8);
  for (int32_t s = 0; s < count; ++s) member(s, [&](int32_t j) { (*ind)[pos[j]++] = s; });
  zlvsys_free(a, &pos);
  return 0;
}

int prepare_work(ZLVENV *env, MipPropView *v, MipPropWork *w) {
  Allocator *a = env->allocator;
  const int64_t rs = 2 * int64_t(v->rows) + v->nsos + 2 * int64_t(v->nind) + v->nqc;
  const int64_t cs = 2 * int64_t(v->cols);
  // Queue entries are 32-bit indices, so a larger index space is refused like a lack of memory.
  if (rs > INT32_MAX || cs > INT32_MAX) return 1001;
  // The buffers only grow and are shared by successive calls with different sizes. Their old
  // contents are not carried over when they are replaced.
  if (w->rowspace < rs) {
    zlvsys_free(a, &w->row_ring);
    zlvsys_free(a, &w->row_marks);
    w->row_ring = static_cast<int32_t *>(zlvsys_malloc(a, size_t(rs > 0 ? rs : 1) * 4));
    w->row_marks = static_cast<int32_t *>(zlvsys_malloc(a, size_t(rs > 0 ? rs : 1) * 4));
    // A capacity of zero after a failed allocation makes the next call try again and not rely on a
    // missing array.
    w->rowspace = (w->row_ring && w->row_marks) ? int32_t(rs) : 0;
    if (w->rowspace == 0 && rs > 0) return 1001;
  }
  if (w->colspace < cs) {
    for (int32_t **p : {&w->cfl_ring, &w->cfl_marks, &w->imp_ring, &w->imp_marks, &w->gub_fix}) zlvsys_free(a, p);
    zlvsys_free(a, &w->chain0);
    zlvsys_free(a, &w->chain1);
    const size_t room = size_t(cs > 0 ? cs : 1);
    w->cfl_ring = static_cast<int32_t *>(zlvsys_malloc(a, room * 4));
    w->cfl_marks = static_cast<int32_t *>(zlvsys_malloc(a, room * 4));
    w->imp_ring = static_cast<int32_t *>(zlvsys_malloc(a, room * 4));
    w->imp_marks = static_cast<int32_t *>(zlvsys_malloc(a, room * 4));
    w->gub_fix = static_cast<int32_t *>(zlvsys_malloc(a, room * 4));
    w->chain0 = static_cast<int64_t *>(zlvsys_malloc(a, room * 8));
    w->chain1 = static_cast<int64_t *>(zlvsys_malloc(a, room * 8));
    const bool ok = w->cfl_ring && w->cfl_marks && w->imp_ring && w->imp_marks && w->gub_fix && w->chain0 &&
                    w->chain1;
    w->colspace = ok ? int32_t(cs) : 0;
    if (w->colspace == 0 && cs > 0) return 1001;
  }
  // The lists are taken as current by the addresses of the arrays and the counts, not by their
  // contents. Code that changes those arrays in place, or may get new ones at an old address, has
  // to call mipminip_work_forget_lists first.
  const bool same = w->lists_sos == v->sos_members && w->lists_ind == v->ind_binary && w->lists_qc == v->qc_sqbeg &&
                    w->lists_cols == v->cols && w->lists_nsos == v->nsos && w->lists_nind == v->nind &&
                    w->lists_nqc == v->nqc;
  if ((v->nsos > 0 || v->nind > 0 || v->nqc > 0) && !same) {
    int st = 0;
    if (v->nsos > 0) {
      st = build_lists(a, v->cols, v->nsos, [v](int32_t s, auto add) {
        for (int64_t k = v->sos_begins[s]; k < v->sos_begins[s + 1]; ++k) add(v->sos_members[k]);
      }, &w->sos_colbeg, &w->sos_colind);
    }
    if (st == 0 && v->nind > 0) {
      st = build_lists(a, v->cols, v->nind, [v](int32_t q, auto add) { add(v->ind_binary[q]); }, &w->indb_colbeg,
                       &w->indb_colind);
      if (st == 0) {
        st = build_lists(a, v->cols, v->nind, [v](int32_t q, auto add) { add(v->ind_target[q]); }, &w->indt_colbeg,
                         &w->indt_colind);
      }
    }
    if (st == 0 && v->nqc > 0) {
      st = build_lists(a, v->cols, v->nqc, [v](int32_t q, auto add) {
        for (int64_t k = v->qc_sqbeg[q]; k < v->qc_sqbeg[q + 1]; ++k) add(v->qc_sqcol[k]);
        for (int64_t k = v->qc_slbeg != nullptr ? v->qc_slbeg[q] : 0; v->qc_slbeg != nullptr && k < v->qc_slbeg[q + 1];
             ++k)
          add(v->qc_slcol[k]);
        for (int64_t k = v->qc_linbeg != nullptr ? v->qc_linbeg[q] : 0;
             v->qc_linbeg != nullptr && k < v->qc_linbeg[q + 1]; ++k)
          add(v->qc_lincol[k]);
      }, &w->qc_colbeg, &w->qc_colind);
    }
    if (st != 0) {
      // Some lists may already be rebuilt and others not, so none of them may pass for current on
      // the next call.
      mipminip_work_forget_lists(w);
      return st;
    }
    w->lists_sos = v->sos_members;
    w->lists_ind = v->ind_binary;
    w->lists_qc = v->qc_sqbeg;
    w->lists_cols = v->cols;
    w->lists_nsos = v->nsos;
    w->lists_nind = v->nind;
    w->lists_nqc = v->nqc;
  }
  return 0;
}

// Every index the view names lies inside its counts.
bool view_is_sound(const MipPropView *v) {
  // Takes time in proportion to all nonzeros of the view, which is what a caller saves by setting
  // indices_checked; the rules then use the indices without any test of their own.
  for (int32_t i = 0; i < v->rows; ++i) {
    for (int64_t k = v->rowbeg[i]; k < v->rowend[i]; ++k) {
      if (v->rowind[k] < 0 || v->rowind[k] >= v->cols) return false;
    }
  }
  for (int32_t j = 0; j < v->cols; ++j) {
    for (int64_t k = v->colbeg[j]; k < v->colend[j]; ++k) {
      if (v->colind[k] < 0 || v->colind[k] >= v->rows) return false;
    }
  }
  for (int32_t s = 0; s < v->nsos; ++s) {
    for (int64_t k = v->sos_begins[s]; k < v->sos_begins[s + 1]; ++k) {
      if (v->sos_members[k] < 0 || v->sos_members[k] >= v->cols) return false;
    }
  }
  for (int32_t q = 0; q < v->nind; ++q) {
    if (v->ind_binary[q] < 0 || v->ind_binary[q] >= v->cols || v->ind_target[q] < 0 || v->ind_target[q] >= v->cols) {
      return false;
    }
  }
  for (int32_t k = 0; k < v->objlen; ++k) {
    if (v->objind[k] < 0 || v->objind[k] >= v->cols) return false;
  }
  auto column_ok = [v](int32_t j) { return j >= 0 && j < v->cols; };
  if (v->nqc > 0) {
    // The square list is required once there are quadratic constraints; the square-plus-linear and
    // linear lists may be absent.
    if (v->qc_sqbeg == nullptr) return false;
    for (int64_t k = v->qc_sqbeg[0]; k < v->qc_sqbeg[v->nqc]; ++k)
      if (!column_ok(v->qc_sqcol[k])) return false;
    for (int64_t k = v->qc_slbeg != nullptr ? v->qc_slbeg[0] : 0; v->qc_slbeg != nullptr && k < v->qc_slbeg[v->nqc]; ++k)
      if (!column_ok(v->qc_slcol[k])) return false;
    for (int64_t k = v->qc_linbeg != nullptr ? v->qc_linbeg[0] : 0; v->qc_linbeg != nullptr && k < v->qc_linbeg[v->nqc];
         ++k)
      if (!column_ok(v->qc_lincol[k])) return false;
  }
  for (int32_t t = 0; v->qobj_present && t < v->qobj_ncols; ++t)
    if (!column_ok(v->qobj_cols[t])) return false;
  return true;
}

}  // namespace

// Frees the arrays but not the struct, which belongs to the caller. Zeroing it also resets the
// capacities, so the same struct can be used again and will allocate anew.
void mipminip_work_free(ZLVENV *env, MipPropWork *w) {
  if (w == nullptr) return;
  Allocator *a = env->allocator;
  for (int32_t **p : {&w->row_ring, &w->row_marks, &w->cfl_ring, &w->cfl_marks, &w->imp_ring, &w->imp_marks,
                      &w->gub_fix, &w->sos_colind, &w->indb_colind, &w->indt_colind, &w->qc_colind}) {
    zlvsys_free(a, p);
  }
  for (int64_t **p : {&w->sos_colbeg, &w->indb_colbeg, &w->indt_colbeg, &w->qc_colbeg, &w->chain0, &w->chain1})
    zlvsys_free(a, p);
  std::memset(w, 0, sizeof(*w));
}

// A column count of -1 matches no view, so the next call that needs the lists rebuilds them. The
// arrays are kept until build_lists or mipminip_work_free releases them.
void mipminip_work_forget_lists(MipPropWork *w) {
  w->lists_sos = nullptr;
  w->lists_ind = nullptr;
  w->lists_qc = nullptr;
  w->lists_cols = -1;
}

namespace {

// Upper bounds along orbits: every column whose upper bound this call
// lowered (marked) and each member of its orbit under blocks agreeing on
// the working lower bounds take the smallest upper bound of the orbit,
// the members with the listed column's mark. 0, 1001 or a stop status.
// The blocks must also agree on the global upper bounds: symmetric fixing
// at the root lowers them in the blocks it chooses, and a block exchange
// that crosses such a choice is no symmetry of the node; giving an orbit
// the lowered bound there can cut off every optimum the fixing kept.
int orbit_bounds(Ctx &c) {
  MipPropView *v = c.v;
  const int32_t n = v->cols;
  std::vector<int32_t> list;
  for (int32_t j = 0; j < n; ++j)
    if (c.umarks[j] != 0) list.push_back(j);
  c.ticks += uint64_t(n);
  if (list.empty()) return 0;
  const int32_t k = int32_t(list.size());
  std::vector<int32_t> members(static_cast<size_t>(n)), ends(static_cast<size_t>(k));
  std::vector<double> minimum(static_cast<size_t>(k));
  // Goes in as each listed column's own upper bound and is read back after the call as the
  // smallest one of its orbit.
  for (int32_t i = 0; i < k; ++i) minimum[size_t(i)] = v->ub[list[size_t(i)]];
  const int st = mipsymm_orbit_bounds(c.env, v->symmetry, v->lb, v->ub, nullptr, k, list.data(), members.data(),
                                      ends.data(), minimum.data(), v->gub);
  // The end offsets are cumulative, so a last one of zero means that no orbit has members and
  // there is nothing to spread.
  if (st != 0 || ends[size_t(k - 1)] <= 0) return st;
  int32_t p = 0;
  for (int32_t i = 0; i < k; ++i) {
    const int32_t j = list[size_t(i)];
    const double u = minimum[size_t(i)];
    if (u < v->ub[j]) v->ub[j] = std::max(v->lb[j], u);
    // p runs on from one orbit to the next, since ends holds the end of each group within members.
    // With ends 2 and 5 the first column owns positions 0 and 1 and the second 2 to 4.
    for (; p < ends[size_t(i)]; ++p) {
      const int32_t y = members[size_t(p)];
      if (y < 0 || y >= n || !(v->ub[y] > u)) continue;
      // The bound never goes below the member's lower bound, so this step cannot cross a domain.
      v->ub[y] = std::max(v->lb[y], u);
      c.umarks[y] = c.umarks[j];
      ++c.changes;
    }
  }
  c.ticks += uint64_t(ends[size_t(k - 1)]);
  return 0;
}

}  // namespace

// Tightens the view's bounds in place and returns 1 if the box is infeasible. Errors are reported
// through status with a result of 0, so a caller must look at status before trusting a 0. Mode 0
// runs just the clause pass, mode 1 works from the events of the listed columns, mode 2 adds all
// rows or those of columns that differ from the global bounds, and mode 3 takes all rows without a
// work limit.
int mipminip_propagate(ZLVENV *env, MipPropView *v, MipPropWork *work, int mode, int all_rows,
                       int indicator_trigger, uint64_t tick_budget, const int32_t *list, const char *dirs,
                       int32_t listlen, int32_t *lmarks, int32_t *umarks, MipPropResult *result,
                       int32_t *fixed, int32_t *nfixed, int *status) {
  *status = 0;
  result->changes = 0;
  result->last_pass = 0;
  // Stays at 1e75 for an infeasible box and for the early returns with a status.
  result->objbound = 1e75;
  if (list != nullptr) {
    for (int32_t k = 0; k < listlen; ++k) {
      if (list[k] < 0 || list[k] >= v->cols) {
        *status = 1003;
        return 0;
      }
    }
  }
  if ((!v->indices_checked && !view_is_sound(v)) || mode < 0 || mode > 3) {
    *status = 1003;
    return 0;
  }
  int st = prepare_work(env, v, work);
  if (st != 0) {
    *status = st;
    return 0;
  }
  Ctx c{};
  c.env = env;
  c.v = v;
  c.w = work;
  // With one mark array missing both are dropped, so the rules need to test just one pointer for
  // each side.
  c.lmarks = (lmarks != nullptr && umarks != nullptr) ? lmarks : nullptr;
  c.umarks = c.lmarks != nullptr ? umarks : nullptr;
  c.fixed = nfixed != nullptr ? fixed : nullptr;
  c.nfixed = nfixed;
  c.eprhs = v->eprhs > 0 ? v->eprhs : 1e-06;
  c.tol = std::max(1e-05, c.eprhs);
  DetClock *clock = detmt_env_clock(env);
  const uint64_t tick0 = clock->count;
  const int32_t m = v->rows, n = v->cols;
  const int64_t rowspace = 2 * int64_t(m) + v->nsos + 2 * int64_t(v->nind) + v->nqc;
  mipqueue_init(&c.rowq, int32_t(rowspace), work->row_ring, work->row_marks, clock);
  mipqueue_init(&c.cflq, 2 * n, work->cfl_ring, work->cfl_marks, clock);
  mipqueue_init(&c.impq, 2 * n, work->imp_ring, work->imp_marks, clock);
  // Implications are walked when the table covers these columns and was
  // sorted for it; the walk of each column resumes at the positions the
  // caller installed (which it keeps), else starts at its list heads.
  {
    const ImplicationTable *t = v->impl;
    if (t != nullptr && t->count > 0 && t->sort_enabled == 1 && t->ncols == n && n > 0) {
      c.impl = t;
      // The caller's arrays are advanced in place. Node presolve relies on this: it stores them
      // with the node's bounds so that a child resumes the walks where its parent stopped.
      if (v->chain0 != nullptr && v->chain1 != nullptr) {
        c.pos0 = v->chain0;
        c.pos1 = v->chain1;
      } else {
        std::memcpy(work->chain0, t->head0, size_t(n) * sizeof(int64_t));
        std::memcpy(work->chain1, t->head1, size_t(n) * sizeof(int64_t));
        c.ticks += 2 * uint64_t(n);
        c.pos0 = work->chain0;
        c.pos1 = work->chain1;
      }
    }
  }
  // The link rule reads all four row arrays. If one is missing the pointer is cleared in the view
  // itself, so the rule also stays off for later calls with the same view.
  if (v->gublinks != nullptr && (v->gub_rowbeg == nullptr || v->gub_rowend == nullptr || v->gub_rowind == nullptr ||
                            v->gub_rowval == nullptr))
    v->gublinks = nullptr;
  // For 100 rows and 300 columns the base is min(500, 300) = 300, which allows 24000 units of work
  // in mode 2 and 6000 in mode 1.
  const int64_t limit_base = std::min<int64_t>(5 * int64_t(m), n);
  const int64_t factor = v->work_factor_large ? 100000 : (mode == 2 ? 80 : 20);
  // A tick budget replaces the work limit; the two are not in force together.
  const bool no_limit = mode == 3 || tick_budget != 0;
  const int64_t limit = no_limit ? INT64_MAX : limit_base * factor;
  // Zero means no budget. Otherwise processing goes on until the clock has advanced by more than
  // twenty times the given number.
  auto over_budget = [&]() { return tick_budget != 0 && clock->count - tick0 > 20 * tick_budget; };

  // Seeding.
  int inf = 0;
  if (list != nullptr) {
    for (int32_t k = 0; k < listlen && !inf; ++k) {
      const int32_t j = list[k];
      if (dirs != nullptr) {
        if (v->lb[j] - v->ub[j] > 1e-10) {
          inf = 1;
          break;
        }
        // The branching bound is already in the box. Branching up raised the lower bound, so 'U'
        // turns into an 'L' event and 'D' into a 'U' event.
        enqueue(c, j, dirs[k] == 'U' ? 'L' : 'U');
      } else if (v->lb[j] == 0.0 && v->ub[j] == 0.0) {
        // Without directions the list is a set in which just the members fixed at zero matter. An
        // event is raised for a side whose global bound was away from zero, that is, where the
        // fixing took something away.
        if (v->glb[j] < -1e-10 && !is_binary(c, j)) enqueue(c, j, 'L');
        if (v->gub[j] > 1e-10) enqueue(c, j, 'U');
      }
    }
    if (!inf && indicator_trigger && v->nind > 0) {
      for (int32_t k = 0; k < listlen && !inf; ++k) {
        const int32_t j = list[k];
        const char d = dirs != nullptr ? dirs[k] : 'D';
        if (dirs == nullptr && !(v->lb[j] == 0.0 && v->ub[j] == 0.0)) continue;
        for (int64_t p = work->indb_colbeg[j]; p < work->indb_colbeg[j + 1] && !inf; ++p) {
          const int32_t q = work->indb_colind[p];
          if (v->ind_inactive != nullptr && v->ind_inactive[q]) continue;
          // Both sides agree when the branching put the binary at its triggering value: up for an
          // indicator active at 1, down for one active at 0. Members fixed at zero count as
          // branched down.
          if ((d == 'U') == (v->ind_trigger[q] >= 0)) inf = indicator_branch(c, q);
        }
      }
    }
  }
  if (!inf) {
    if (mode == 3 || (mode == 2 && all_rows)) {
      for (int32_t i = 0; i < m; ++i) {
        if (v->senses[i] == 'L' || v->senses[i] == 'E') push_row(c, i);
        if (v->senses[i] == 'E' || v->senses[i] == 'G') push_row(c, m + i);
      }
      for (int32_t q = 0; q < v->nqc; ++q) push_row(c, 2 * m + v->nsos + 2 * v->nind + q);
    } else if (mode == 2) {
      ConflictState *saved = v->state, *saved_rows = v->rowstate;
      v->state = nullptr;  // these events are not reported to the conflict states
      v->rowstate = nullptr;
      for (int32_t j = 0; j < n && !inf; ++j) {
        if (v->lb[j] - v->ub[j] > 1e-10) {
          inf = 1;
          break;
        }
        if (v->lb[j] > v->glb[j] + 1e-06) enqueue(c, j, 'L');
        if (v->ub[j] < v->gub[j] - 1e-06) enqueue(c, j, 'U');
      }
      // The crossing test above leaves the loop with break and not with return, so that the two
      // pointers are restored on that path as well.
      v->state = saved;
      v->rowstate = saved_rows;
    }
  }
  if (!inf && v->state != nullptr) mipconflict_state_compare(env, v->state, nullptr, v->lb, v->ub);
  if (!inf && v->rowstate != nullptr) mipconflict_state_compare(env, v->rowstate, nullptr, v->lb, v->ub);

  // Main loop.
  auto cutoff_step = [&]() {
    // A cutoff of 1e75 or more means there is none. The objective constant is taken off first
    // because neither rule includes it in the activity.
    if (v->cutoff >= 1e75 || inf) return;
    if (v->qobj_present) {
      // A quadratic objective bounds the box only through the separable
      // rule; the linear row alone is no bound when Q has other terms.
      if (v->qobj_separable && v->qobj_diag != nullptr && v->qobj_lin != nullptr)
        inf = mipminip_propagate_quadratic_objective(c, v->cutoff - v->objconst);
    } else if (v->objlen > 0) {
      inf = mipminip_propagate_row(c, -1, 0, v->objlen, v->objind, v->objval, 'L', v->objrange, v->cutoff - v->objconst);
    }
  };
  // Works the queues until they are empty or a limit is reached. Returns 0 then, 1 for an
  // infeasible box and 2 when the environment asks to stop; entries still queued are cleared at
  // the end of the call.
  auto process = [&]() {
    int64_t iter = 0;
    while (!over_budget()) {
      if (++iter % 10000 == 0 && callback_check_termination(env) != 0) return 2;
      if ((c.rowq.count == 0 && c.impq.count == 0) || c.work >= limit) break;
      // Implications are drained before the next row is taken, so rows see the binaries'
      // consequences and are not evaluated on bounds about to change.
      if (c.impq.count > 0) {
        if (walk_implications(c, mipqueue_pop(&c.impq)) != 0) {
          inf = 1;
          return 1;
        }
        continue;
      }
      const int32_t idx = mipqueue_pop(&c.rowq);
      // Decodes the index by the layout that enqueue used. The row mark is handled inside each
      // rule, not here.
      if (idx < 2 * m) {
        const int32_t i = idx < m ? idx : idx - m;
        const int64_t b = v->rowbeg[i];
        inf = mipminip_propagate_row(c, i, idx < m ? 0 : 1, v->rowend[i] - b, v->rowind + b, v->rowval + b, v->senses[i],
                            v->rowrange != nullptr ? v->rowrange[i] : 1e20, v->rhs[i]);
      } else if (idx < 2 * m + v->nsos) {
        inf = propagate_sos(c, idx - 2 * m, idx);
      } else if (idx < 2 * m + v->nsos + v->nind) {
        inf = indicator_apply(c, idx - 2 * m - v->nsos, idx);
      } else if (idx < 2 * m + v->nsos + 2 * v->nind) {
        inf = indicator_test(c, idx - 2 * m - v->nsos - v->nind, idx);
      } else {
        inf = propagate_quadratic(c, idx - 2 * m - v->nsos - 2 * v->nind, idx);
      }
      if (inf) return 1;
    }
    return 0;
  };
  // After a stop request the loop below still makes one clause pass and then ends.
  int terminated = 0;
  const int64_t changes_at_loop = c.changes;
  // Processing left for any reason but infeasibility (a stop included)
  // ends with the cutoff step.
  if (mode != 0 && !inf) {
    if (c.rowq.count == 0 && c.impq.count == 0 && c.work < limit) {
      cutoff_step();
    } else if (c.work < limit) {
      const int r = process();
      if (r == 2) terminated = 1;
      if (r != 1 && c.work < limit) cutoff_step();
    }
  }
  for (;;) {
    // Rewritten at the start of each round, so in the end it tells whether bounds had changed by
    // the time the last clause pass began.
    result->last_pass = c.changes > changes_at_loop ? 1 : 0;
    // The row clauses first, then the learned conflicts; the row pool is
    // never purged.
    for (int pass = 0; pass < 2; ++pass) {
      ConflictPool *cp = pass == 0 ? v->rowpool : v->pool;
      ConflictState *cs = pass == 0 ? v->rowstate : v->state;
      if (inf || cp == nullptr || cs == nullptr) continue;
      int cinf = 0;
      int64_t prop = 0;
      mipconflict_propagate(env, cp, cs, &c.cflq, v->lb, v->ub, &cinf, &prop);
      if (cinf) inf = 1;
      c.changes += prop;
      if (pass == 1) mipconflict_pool_purge_if_due(env, cp, cs, 0);
    }
    {
      // The queue is emptied even when the box is infeasible, but then without raising events.
      // Otherwise each entry is turned into an ordinary event, which is how clause fixings reach
      // rows and implications.
      while (c.cflq.count > 0) {
        const int32_t e = mipqueue_pop(&c.cflq);
        if (inf) continue;
        if (e < n) {
          if (!is_cont(c, e)) set_mark(c.umarks, e, 1);
          enqueue(c, e, 'U');
        } else {
          if (!is_cont(c, e - n)) set_mark(c.lmarks, e - n, 1);
          enqueue(c, e - n, 'L');
        }
      }
    }
    // Row clauses woken by the learned conflicts' fixings keep the loop going.
    const bool row_clauses_due = v->rowpool != nullptr && v->rowstate != nullptr && v->rowstate->queue.count > 0;
    if (over_budget() || mode == 0 || inf || terminated ||
        (c.rowq.count == 0 && c.impq.count == 0 && !row_clauses_due) || c.work >= limit)
      break;
    // If just row clauses are waiting, this returns at once, the cutoff is tried, and the next
    // round's clause pass serves them.
    const int r = process();
    if (r == 2) terminated = 1;
    if (r != 1 && c.work < limit) cutoff_step();
  }

  // Finish.
  if (!inf && v->objlen > 0) {
    double s = 0.0;
    int32_t f = 0;
    mipminip_row_minactivity(v->objlen, v->objind, v->objval, v->lb, v->ub, 0, &s, &f, &c.ticks);
    // A lower bound on the linear objective over the final box, or -1e20 if a column lets it fall
    // without limit.
    result->objbound = f > 0 ? -1e20 : s + v->objconst;
  } else if (!inf) {
    result->objbound = v->objconst;
  }
  for (ConflictState *cs : {v->state, v->rowstate})
    if (cs != nullptr && mipconflict_state_attached(cs) > 0) mipconflict_state_snapshot(cs, v->lb, v->ub, clock);
  // The orbit step takes the upper-bound marks as its list of lowered columns, so it needs the
  // mark arrays. It comes after the main loop, and the bounds it lowers raise no events in this
  // call.
  if (!inf && c.umarks != nullptr && c.changes > 0 && mipsymm_has_generators(v->symmetry) &&
      v->symmetry->ncols == n) {
    const int os = orbit_bounds(c);
    if (os != 0 && *status == 0) *status = os;
  }
  // A limit or an infeasible box can leave entries behind, and the rings and marks belong to work,
  // which the next call uses again.
  mipqueue_clear(&c.rowq, clock);
  mipqueue_clear(&c.cflq, clock);
  mipqueue_clear(&c.impq, clock);
  result->changes = c.changes;
  detclock_charge(clock, c.ticks);
  return inf;
}

namespace {

// A new bound of column j applied: the change counted, the mark set, the
// side recorded in moved.
void apply_lower(double *lb, int32_t j, double b, int32_t *lmarks, int64_t *changes, int *moved) {
  lb[j] = b;
  // Unlike in fix_at, continuous columns are marked too; for those node presolve still asks
  // mipminip_bound_is_usable before the bound goes to the LP.
  if (lmarks != nullptr) lmarks[j] = 1;
  ++*changes;
  *moved |= 1;
}
void apply_upper(double *ub, int32_t j, double b, int32_t *umarks, int64_t *changes, int *moved) {
  ub[j] = b;
  if (umarks != nullptr) umarks[j] = 1;
  ++*changes;
  *moved |= 2;
}

}  // namespace

// Bounds the column by 0.5*d*x^2 + e*x <= least + slack, where least is the term's own minimum,
// which the caller had subtracted and which is added back here. Completing the square gives (x +
// e/d)^2 <= D for d > 0 and >= D for d < 0. With d = 2, e = 0, the domain [0, 10] and slack 16, D
// is 16 and x <= 4. Returns 1 if no value fits; moved tells which bounds changed.
int mipminip_tighten_quadratic_term(double eprhs, double *lb, double *ub, double d, double e, double slack,
                                    const MipPropView *view, int32_t column, int32_t *lmarks, int32_t *umarks,
                                    int64_t *changes, int *moved) {
  *moved = 0;
  // Dividing by a curvature this small would give meaningless roots, so the term is left alone.
  if (std::fabs(d) < 1e-06) return 0;
  const int32_t j = column;
  const double l = lb[j], u = ub[j];
  if (d < 0 && (l <= -1e20 || u >= 1e20)) return 0;
  double h = 0.0;
  const double least = mipminip_term_minimum(view, j, d, e, l, u, &h);
  const double D = e * e / (d * d) + 2.0 * (least + slack) / d;
  // With a negative D a convex term stays above its allowance everywhere, so the box is
  // infeasible, while a concave one stays below it everywhere and gives no bound.
  if (D < -eprhs) return d > 0 ? 1 : 0;
  const double w = D <= 1e-10 ? 0.0 : std::sqrt(D);
  const bool cont = view_continuous(view, j);
  const double width = u - l;
  const double *lat = view->lattice;
  if (d > 0) {
    // The two roots, widened outwards by 1e-06 before rounding so that a point on the boundary is
    // kept.
    double nl = -(w + e / d) - 1e-06, nu = w - e / d + 1e-06;
    nl = mipminip_lattice_round_up(lat, j, nl, 1e-05);
    nu = mipminip_lattice_round_down(lat, j, nu, 1e-05);
    if (!cont) {
      nl = std::ceil(nl - 1e-05);
      nu = std::floor(nu + 1e-05);
    }
    // A bound is applied if it gains more than one percent of the width and more than 1e-10. It is
    // clipped at the opposite bound, so the domain may close but not cross.
    if (nl > l + 0.01 * width && nl > l + 1e-10) apply_lower(lb, j, std::min(nl, ub[j]), lmarks, changes, moved);
    if (nu < u - 0.01 * width && nu < u - 1e-10) apply_upper(ub, j, std::max(nu, lb[j]), umarks, changes, moved);
    return 0;
  }
  // Concave: the column lies at most at `left` or at least at `right`.
  double left = -(w + e / d) + 1e-06, right = w - e / d - 1e-06;
  left = mipminip_lattice_round_down(lat, j, left, 1e-05);
  right = mipminip_lattice_round_up(lat, j, right, 1e-05);
  if (!cont) {
    left = std::floor(left + 1e-05);
    right = std::ceil(right - 1e-05);
  }
  // Tells which outer part of the line the domain can no longer reach. For -x^2 <= -4 the parts
  // are x <= -2 and x >= 2; with x in [-1, 5] the left one is out of reach and the lower bound
  // rises to 2.
  const bool no_left = left < l - 1e-10, no_right = right > u + 1e-10;
  // The whole domain inside the excluded gap: the term cannot be met.
  if (no_left && no_right) return 1;
  // If both parts are still reachable nothing is changed, because a gap inside the domain cannot
  // be expressed by two bounds.
  if (no_left && right > l + 0.01 * width) apply_lower(lb, j, std::min(right, ub[j]), lmarks, changes, moved);
  else if (no_right && u > left + 0.01 * width) apply_upper(ub, j, std::max(left, lb[j]), umarks, changes, moved);
  return 0;
}

// Bounds the column by its own least contribution plus the slack. For d = 2, lower bound 1 and
// slack 6 the upper bound becomes 1 + 3 = 4; for d = -2, upper bound 5 and slack 6 the lower bound
// becomes 5 - 3 = 2. Returns 1 if the result lies clearly outside the domain.
int mipminip_tighten_linear_term(double eprhs, double *lb, double *ub, double d, double slack,
                                 const MipPropView *view, int32_t column, int32_t *lmarks, int32_t *umarks,
                                 int64_t *changes, int *moved) {
  *moved = 0;
  if (d == 0.0) return 0;
  const int32_t j = column;
  const double l = lb[j], u = ub[j];
  const bool cont = view_continuous(view, j);
  const double *lat = view->lattice;
  if (d > 0) {
    const bool finite = l > -1e20;
    // For an infinite bound the caller has left this term out of the minimum, so the slack alone
    // limits d * x and the base is 0.
    double cand = (finite ? l : 0.0) + slack / d;
    cand = mipminip_lattice_round_down(lat, j, cand, 1e-05);
    if (!cont) cand = std::floor(cand + 1e-05);
    if (finite) {
      // The margin grows with the size of the bound, so large values are not called infeasible for
      // rounding errors. A smaller overshoot is clipped to the bound further down.
      if (l - cand > 1000 * eprhs * (std::fabs(l) + 1)) return 1;
      if (!(u - cand > 0.01 * (u - l))) return 0;
    } else {
      if (cand <= -1e20) return 1;
      // Without a finite width the one-percent rule has no meaning, so a relative gain of 1e-10 is
      // asked for instead, and bounds beyond 1e10 are not taken.
      if (u - cand < (std::fabs(cand) + 1) * 1e-10 || cand > 1e10) return 0;
    }
    const double b = std::max(cand, l);
    if (b < u - 1e-10) apply_upper(ub, j, b, umarks, changes, moved);
    return 0;
  }
  const bool finite = u < 1e20;
  // The mirrored case: slack / d is negative or zero for a nonnegative slack, so the candidate
  // moves down from the upper bound.
  double cand = (finite ? u : 0.0) + slack / d;
  cand = mipminip_lattice_round_up(lat, j, cand, 1e-05);
  if (!cont) cand = std::ceil(cand - 1e-05);
  if (finite) {
    if (cand - u > 1000 * eprhs * (std::fabs(u) + 1)) return 1;
    if (!(cand - l > 0.01 * (u - l))) return 0;
  } else {
    if (cand >= 1e20) return 1;
    if (cand - l < (std::fabs(cand) + 1) * 1e-10 || cand < -1e10) return 0;
  }
  const double b = std::min(cand, u);
  if (b > l + 1e-10) apply_lower(lb, j, b, lmarks, changes, moved);
  return 0;
}
