// Bound propagation of the fixing heuristics.
#include "zelvo/heur/mipheur2_prop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipsocp.h"
#include "zelvo/mip/mipview.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kZero = 1e-10;
constexpr double kInf = 1e20;
// An unset entry of the range cache holds this value, so any finite slack lies below nine tenths
// of it and the next tightening scan runs.
constexpr double kNoValue = 1e75;

// The sign is not told apart and 1e20 itself counts as infinite; callers know from the
// coefficient's sign which end of the activity is lost.
bool infinite(double v) { return std::fabs(v) >= kInf; }

// Shift row i's activity bounds by l. An unbounded activity stays at its
// sentinel: shifted, it would pass for a finite one and lend the row a
// slack of about 1e20.
inline void add_to_min(HeurProp *p, int32_t i, double l) {
  if (p->minact[i] > -kInf) p->minact[i] += l;
}
inline void add_to_max(HeurProp *p, int32_t i, double l) {
  if (p->maxact[i] < kInf) p->maxact[i] += l;
}

// Entries of row i (m: the objective row).
inline int64_t row_first(const HeurProp *p, int32_t i) { return i < p->m ? p->rowbeg[i] : 0; }
inline int64_t row_last(const HeurProp *p, int32_t i) { return i < p->m ? p->rowend[i] : p->objlen; }
inline int32_t entry_col(const HeurProp *p, int32_t i, int64_t k) { return i < p->m ? p->rowind[k] : p->objind[k]; }
// Objective coefficients are read by column from objc, not by position from objval, so the
// objective can go through the same loops as a model row.
inline double entry_val(const HeurProp *p, int32_t i, int64_t k) { return i < p->m ? p->rowval[k] : p->objc[p->objind[k]]; }

// Minimum and maximum activity of row i over the current bounds.
void row_activity(HeurProp *p, int32_t i) {
  // Each term takes the bound that makes it smallest for lo and largest for hi. For 2x - 3y with x
  // in [0, 4] and y in [1, 5], lo = 0 - 15 = -15 and hi = 8 - 3 = 5; were y unbounded above, lo
  // would become the sentinel -1e20 and hi would stay 5.
  double lo = 0.0, hi = 0.0;
  bool lo_inf = false, hi_inf = false;
  const int64_t b = row_first(p, i), e = row_last(p, i);
  for (int64_t k = b; k < e; ++k) {
    const int32_t j = entry_col(p, i, k);
    const double a = entry_val(p, i, k);
    if (a > 0) {
      // Infinite bounds raise a flag instead of entering the sum, since one 1e20 term would
      // swallow the finite ones and could cancel against another.
      if (infinite(p->lb[j])) lo_inf = true;
      else lo += a * p->lb[j];
      if (infinite(p->ub[j])) hi_inf = true;
      else hi += a * p->ub[j];
    } else if (a < 0) {
      if (infinite(p->ub[j])) lo_inf = true;
      else lo += a * p->ub[j];
      if (infinite(p->lb[j])) hi_inf = true;
      else hi += a * p->lb[j];
    }
  }
  // The constant goes into the objective's activity because mipheur2_propagate compares that
  // activity directly with the cutoff.
  if (i == p->m) {
    lo += p->objoff;
    hi += p->objoff;
  }
  p->minact[i] = lo_inf ? -kInf : lo;
  p->maxact[i] = hi_inf ? kInf : hi;
  detclock_charge(p->clock, uint64_t(e - b) + 1);
}

// Drops what the row remembers from earlier scans. The cursors stand past entries already fixed
// and the range describes tightened bounds, so both are wrong once a bound is relaxed again.
void reset_row(HeurProp *p, int32_t i) {
  p->bincur[i] = p->intcur[i] = p->contstart[i] = kPropRecompute;
  p->range[i] = kNoValue;
}

void push(HeurProp *p, int32_t item) {
  // A nonzero mark means the item is already waiting, so a row touched by many bound changes takes
  // one place in the queue.
  if (p->queue.marks[item] == 0 && p->queue.count < p->queue.size) mipqueue_push(&p->queue, item);
}

// Queues the sides of row r that a change of its activities may have made
// propagate.
void queue_row(HeurProp *p, int32_t r, bool min_rose, bool max_fell) {
  const char s = p->sense[r];
  // An 'L' row can be broken through its minimum activity alone and a 'G' row through its maximum
  // alone; an 'E' row can need both of its items, r and m + r.
  if (min_rose && (s == 'L' || s == 'E')) push(p, r);
  if (max_fell && (s == 'G' || s == 'E')) push(p, p->m + r);
}

void record(HeurProp *p, BoundTrail *t, int32_t j, char kind, double old) {
  // The mark is -1 while the bound has no entry in this step. Later changes of the same bound are
  // not recorded, so old keeps the value from before the step and an undo goes back there in one
  // move.
  int32_t &mark = p->marks[kind == 'L' ? j : p->n + j];
  if (mark != -1 || t->count >= t->capacity) return;
  t->col[t->count] = j;
  t->old[t->count] = old;
  t->kind[t->count] = kind;
  ++t->count;
  mark = 1;
}

}  // namespace

int mipheur2_prop_create(ZLVENV *env, HeurProp *p, const MipProblemView *view, const char *sense,
                         const MipSearchState *state, double *lb, double *ub, BoundTrail *trail) {
  // Cleared before the first check, so that a failing return leaves null pointers and zero counts
  // instead of whatever the caller's memory held.
  std::memset(p, 0, sizeof *p);
  std::memset(trail, 0, sizeof *trail);
  if (view == nullptr || state == nullptr || sense == nullptr || view->prop_rowbeg == nullptr ||
      state->prop_cols != view->cols || state->prop_rows < 0 || state->prop_rows > view->rows)
    return 1004;
  // m counts the rows of the search state's copy, which may be fewer than the view's rows; the row
  // items and the objective's index m are numbered by it.
  const int32_t m = state->prop_rows, n = view->cols;
  p->m = m;
  p->n = n;
  p->rowbeg = static_cast<const int64_t *>(view->prop_rowbeg);
  p->rowend = static_cast<const int64_t *>(view->prop_rowend);
  p->rowind = static_cast<const int32_t *>(view->prop_rowind);
  p->rowval = static_cast<const double *>(view->prop_rowval);
  p->sense = sense;
  p->rhs = view->rhs;
  p->ctype = view->ctypes;
  p->objlen = view->objrow_ind != nullptr ? view->objrow_len : 0;
  p->objind = static_cast<const int32_t *>(view->objrow_ind);
  p->objval = static_cast<const double *>(view->objrow_val);
  p->objoff = view->obj_constant;
  // The sets are taken over only together with the per-column index, because
  // mipheur2_bound_changed finds the sets of a column through it. Otherwise nsos stays 0 and the
  // indicator items start right at 2m.
  if (view->sos_count > 0 && view->prop_sosbeg != nullptr) {
    p->nsos = view->sos_count;
    p->sostype = view->sos_types;
    p->sosbeg = view->sos_begins;
    p->sosmem = view->sos_members;
    p->colsosbeg = static_cast<const int64_t *>(view->prop_sosbeg);
    p->colsos = static_cast<const int32_t *>(view->prop_sosind);
  }
  if (view->ind_count > 0 && view->indicators != nullptr) {
    p->ind = view->indicators;
    p->nind = view->ind_count;
  }
  // Cones over a different number of columns are left out, since their column indices would not
  // match the bound arrays.
  if (const auto *cones = static_cast<const MipConeRecord *>(view->cones);
      cones != nullptr && cones->ncones > 0 && cones->ncols == n)
    p->cones = cones;
  p->lb = lb;
  p->ub = ub;
  p->clock = detmt_env_clock(env);
  p->feastol = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  // One more activity entry than rows, for the objective, and one queue place more than there are
  // items: m = 3 with 2 sets and 1 indicator item gives items 0 .. 8 and q = 10.
  const int64_t rows = int64_t(m) + 1, q = 2 * int64_t(m) + p->nsos + p->nind + 1;
  const int64_t nz = m > 0 ? p->rowend[m - 1] : 0;  // bounds every structural entry position
  // Every pair has its take below with the same element size and count. An array added in one
  // place must be added in the other, or the pieces run past the end of the block.
  const uint64_t pairs[] = {sizeof(double), uint64_t(n), sizeof(double), uint64_t(rows), sizeof(double),
                            uint64_t(rows), sizeof(double), uint64_t(rows), sizeof(int32_t), uint64_t(rows),
                            sizeof(int32_t), uint64_t(rows), sizeof(int32_t), uint64_t(rows), sizeof(int32_t),
                            2 * uint64_t(n), sizeof(int32_t), uint64_t(q), sizeof(int32_t), uint64_t(q),
                            sizeof(int32_t), 2 * uint64_t(n), sizeof(double), 2 * uint64_t(n), sizeof(char),
                            2 * uint64_t(n), sizeof(int64_t), uint64_t(n) + 1, sizeof(int32_t), uint64_t(nz),
                            sizeof(double), uint64_t(nz), sizeof(int32_t),
                            p->ind != nullptr ? uint64_t(n) + 1 : 0, sizeof(int32_t), uint64_t(p->nind)};
  uint64_t bytes = 0;
  if (nz < 0 || !zlvsys_size_sum_pairs(&bytes, int(sizeof pairs / sizeof pairs[0] / 2), pairs)) return 1001;
  // The zeroed memory is relied on: the column begins are counted up from 0, the queue marks start
  // clear, and columns without an objective entry keep coefficient 0.
  p->block = zlvsys_calloc(env->allocator, 1, size_t(bytes > 0 ? bytes : 16));
  if (p->block == nullptr) return 1001;
  char *at = static_cast<char *>(p->block);
  auto take = [&](size_t size, int64_t count) {
    void *r = at;
    // Rounds each piece up to a multiple of 16 bytes so that the next one is aligned for doubles:
    // 5 int32 values take 20 bytes and move the pointer by 32. A count of zero or less takes
    // nothing.
    at += (size * size_t(count > 0 ? count : 0) + 15) / 16 * 16;
    return r;
  };
  p->objc = static_cast<double *>(take(sizeof(double), n));
  p->minact = static_cast<double *>(take(sizeof(double), rows));
  p->maxact = static_cast<double *>(take(sizeof(double), rows));
  p->range = static_cast<double *>(take(sizeof(double), rows));
  p->bincur = static_cast<int32_t *>(take(sizeof(int32_t), rows));
  p->intcur = static_cast<int32_t *>(take(sizeof(int32_t), rows));
  p->contstart = static_cast<int32_t *>(take(sizeof(int32_t), rows));
  p->marks = static_cast<int32_t *>(take(sizeof(int32_t), 2 * int64_t(n)));
  int32_t *ring = static_cast<int32_t *>(take(sizeof(int32_t), q));
  int32_t *qmarks = static_cast<int32_t *>(take(sizeof(int32_t), q));
  trail->col = static_cast<int32_t *>(take(sizeof(int32_t), 2 * int64_t(n)));
  trail->old = static_cast<double *>(take(sizeof(double), 2 * int64_t(n)));
  trail->kind = static_cast<char *>(take(sizeof(char), 2 * int64_t(n)));
  trail->capacity = 2 * n;
  // Column-wise copy of the model rows' structural entries, so that the
  // bound updates see exactly the entries the activities sum.
  int64_t *cbeg = static_cast<int64_t *>(take(sizeof(int64_t), int64_t(n) + 1));
  int32_t *crow = static_cast<int32_t *>(take(sizeof(int32_t), nz));
  double *cval = static_cast<double *>(take(sizeof(double), nz));
  mipheur2_colcopy(m, n, p->rowbeg, p->rowend, p->rowind, p->rowval, cbeg, crow, cval);
  p->colbeg = cbeg;
  p->colrow = crow;
  p->colval = cval;
  if (p->ind != nullptr) {
    // The items each column activates, bucketed by indicator column, so
    // that a bound change reaches its own items without a scan of the set.
    int32_t *ibeg = static_cast<int32_t *>(take(sizeof(int32_t), int64_t(n) + 1));
    int32_t *ipos = static_cast<int32_t *>(take(sizeof(int32_t), p->nind));
    const IndicatorSet *s = p->ind;
    // The items are chosen by their states at this moment; an item in neither active state gets no
    // bucket entry and is not reached by later bound changes.
    auto listed = [&](int32_t k) {
      const int32_t z = s->indcol[k];
      return z >= 0 && z < n && (s->state[k] == MIPIVAR_ACTIVE1 || s->state[k] == MIPIVAR_ACTIVE0);
    };
    // Counts go one place beyond their column, so that the running sum turns them into begins.
    for (int32_t k = 0; k < p->nind; ++k)
      if (listed(k)) ++ibeg[s->indcol[k] + 1];
    for (int32_t j = 0; j < n; ++j) ibeg[j + 1] += ibeg[j];
    // Filled through the begins, which then stand one bucket on.
    for (int32_t k = 0; k < p->nind; ++k)
      if (listed(k)) ipos[ibeg[s->indcol[k]]++] = k;
    // Moves the begins back by one bucket. With n = 3 and indicator columns 2, 0, 2 the begins are
    // 0 1 1 3 before the filling, 1 1 3 3 after it and 0 1 1 3 again here, with the items in the
    // order 1, 0, 2.
    for (int32_t j = n; j > 0; --j) ibeg[j] = ibeg[j - 1];
    ibeg[0] = 0;
    p->indbeg = ibeg;
    p->indpos = ipos;
    detclock_charge(p->clock, 2 * uint64_t(n) + 2 * uint64_t(p->nind));
  }
  detclock_charge(p->clock, 2 * uint64_t(nz) + uint64_t(n) + uint64_t(m));
  for (int32_t k = 0; k < p->objlen; ++k)
    if (p->objind[k] >= 0 && p->objind[k] < n) p->objc[p->objind[k]] = p->objval[k];
  // -1 is the state without a trail entry that record tests for, so the zeros of the allocation
  // would not do.
  std::fill(p->marks, p->marks + 2 * int64_t(n), -1);
  mipqueue_init(&p->queue, int32_t(q), ring, qmarks, p->clock);
  return 0;
}

int mipheur2_prop_create_search(ZLVENV *env, HeurProp *prop, ZLVLP *mip, MipSearchState *state, double *lb,
                                double *ub, BoundTrail *trail) {
  MipProblemView view;
  // The view can be local because the propagation data takes over its pointers and keeps none to
  // the view itself; the arrays behind them must outlive prop.
  mipsoln_problemview(&view, mip, state, nullptr, nullptr, nullptr, nullptr, nullptr);
  return mipheur2_prop_create(env, prop, &view, mip->lpdata->sense, state, lb, ub, trail);
}

bool mipheur2_prop_covers(const ZLVLP *mip, const MipSearchState *state) {
  if (mip == nullptr || mip->lpdata == nullptr) return false;
  if (!ouris_has_qconstraints(mip)) return true;
  const auto *cones = state != nullptr ? static_cast<const MipConeRecord *>(state->slots[MIPSLOT_CONES].data) : nullptr;
  // With 3 quadratic constraints and 2 cones the answer is false: at least one constraint would go
  // unseen by the propagation.
  return cones != nullptr && cones->ncols == mip->lpdata->cols && cones->ncones > 0 &&
         int64_t(cones->ncones) >= int64_t(load_link_qc_count(mip));
}

void mipheur2_prop_free(ZLVENV *env, HeurProp *p, BoundTrail *trail) {
  // The trail's arrays lie in the same block, so the trail ends with it. The bound arrays belong
  // to the caller and are left alone.
  zlvsys_free(env->allocator, &p->block);
  std::memset(p, 0, sizeof *p);
  if (trail != nullptr) std::memset(trail, 0, sizeof *trail);
}

void mipheur2_init_activities(ZLVENV *, HeurProp *p) {
  // Runs up to and including m, the objective. It has to come before the first bound change,
  // because creation leaves activities and cursors at 0, and a cursor of 0 reads as a position,
  // not as kPropRecompute.
  for (int32_t i = 0; i <= p->m; ++i) {
    row_activity(p, i);
    reset_row(p, i);
  }
}

void mipheur2_bound_changed(HeurProp *p, int32_t j, char kind, double v, double d) {
  if (std::fabs(d) <= kZero) return;
  // The old value is rebuilt from the difference, and infinity survives that: for a lower bound
  // going from -1e20 to 3, d rounds to 1e20 and v - d gives -1e20 again.
  const double old = v - d;
  // A bound that was infinite has no part in the activities to shift: its
  // rows are summed again.
  const bool from_inf = infinite(old);
  const int64_t b = p->colbeg[j], e = p->colbeg[j + 1];
  for (int64_t k = b; k < e; ++k) {
    const int32_t r = p->colrow[k];
    const double l = p->colval[k] * d;
    if (from_inf) {
      const double lo = p->minact[r], hi = p->maxact[r];
      // Summing again reads the bound arrays, which is why the new value must already be written
      // there. The row is queued only if a side really improved; it may still be unbounded through
      // another column.
      row_activity(p, r);
      queue_row(p, r, p->minact[r] > lo, p->maxact[r] < hi);
      continue;
    }
    // For a tightened bound the sign of l alone tells the side. An upper bound going from 5 to 3
    // under coefficient -2 gives l = 4, and the term's minimum rises from -10 to -6. Relaxed
    // bounds follow the opposite rule, see mipheur2_undo_bound.
    if (l > kZero) {
      add_to_min(p, r, l);
      queue_row(p, r, true, false);
    } else if (l < -kZero) {
      add_to_max(p, r, l);
      queue_row(p, r, false, true);
    }
  }
  uint64_t work = uint64_t(e - b);
  // A set matters once a member is forced away from zero, so it is queued when the lower bound
  // crosses 1e-5 and not again as it rises further.
  if (kind == 'L' && p->nsos > 0 && v > 1e-5 && old < 1e-5)
    for (int64_t t = p->colsosbeg[j]; t < p->colsosbeg[j + 1]; ++t) push(p, 2 * p->m + p->colsos[t]);
  if (p->ind != nullptr) {
    const int32_t base = 2 * p->m + p->nsos;
    for (int32_t t = p->indbeg[j]; t < p->indbeg[j + 1]; ++t) {
      const int32_t k = p->indpos[t];
      const bool active1 = p->ind->state[k] == MIPIVAR_ACTIVE1;
      // The kind is not consulted: on a 0-1 column a tightened lower bound lands on 1 and a
      // tightened upper bound on 0, so the value shows which items become active.
      if ((v > 0.5 && active1) || (v < 0.5 && !active1)) push(p, base + k);
    }
    work += uint64_t(p->indbeg[j + 1] - p->indbeg[j]);
  }
  // The objective row has no queue item; its activity is kept current here for the cutoff tests of
  // mipheur2_propagate.
  if (p->objc[j] != 0.0) {
    if (from_inf) {
      row_activity(p, p->m);
    } else {
      const double g = d * p->objc[j];
      if (g > 0) add_to_min(p, p->m, g);
      else add_to_max(p, p->m, g);
    }
  }
  detclock_charge(p->clock, work + 1);
}

void mipheur2_set_bound(HeurProp *p, BoundTrail *t, int32_t j, char kind, double v) {
  double &bound = kind == 'L' ? p->lb[j] : p->ub[j];
  const double old = bound;
  if (old == v) return;
  // The order matters: the old value is recorded before it is overwritten, and the new one is
  // stored before the activities are updated, as a row that must be summed again reads it. Whether
  // the change tightens or crosses the other bound is left to the caller.
  record(p, t, j, kind, old);
  bound = v;
  mipheur2_bound_changed(p, j, kind, v, v - old);
}

void mipheur2_propagate_row(HeurProp *p, int32_t i, int side, double x, BoundTrail *t) {
  // A side whose activity is unbounded has no finite slack: a bound taken
  // from it would cut off feasible points (a free column's upper bound
  // set to about -1e20 / |a|).
  if (side == 0 ? !(p->minact[i] > -kInf) : !(p->maxact[i] < kInf)) return;
  // Lets one code serve both sides: the lower side is handled as the upper side of the negated
  // row, so sigma * a > 0 means that raising the column uses up slack.
  const double sigma = side == 0 ? 1.0 : -1.0;
  const int64_t b = row_first(p, i), e = row_last(p, i);
  const int32_t len = int32_t(e - b);
  auto type_at = [&](int32_t pos) { return p->ctype != nullptr ? p->ctype[entry_col(p, i, b + pos)] : 'C'; };
  // Finds where each group starts, relying on the row order binary, general integer, rest. Types B
  // B I C give 0, 2 and 3; a missing group gives kPropNone.
  if (p->bincur[i] == kPropRecompute || p->intcur[i] == kPropRecompute || p->contstart[i] == kPropRecompute) {
    int32_t pos = 0;
    p->bincur[i] = len > 0 && type_at(0) == 'B' ? 0 : kPropNone;
    while (pos < len && type_at(pos) == 'B') ++pos;
    p->intcur[i] = pos < len && type_at(pos) == 'I' ? pos : kPropNone;
    while (pos < len && type_at(pos) == 'I') ++pos;
    p->contstart[i] = pos < len ? pos : kPropNone;
  }
  uint64_t work = 0;
  // Fixing phases: an entry whose one-unit move costs more than the slack
  // is fixed at the bound that minimises its term.
  for (int phase = 0; phase < 2; ++phase) {
    int32_t *cursor = phase == 0 ? &p->bincur[i] : &p->intcur[i];
    const char group = phase == 0 ? 'B' : 'I';
    while (*cursor >= 0) {
      const int64_t k = b + *cursor;
      const double a = entry_val(p, i, k);
      ++work;
      // The entries of a group come by decreasing magnitude, so the first one the slack covers
      // ends the phase. With 5x + 3y + 2z <= 6 over binaries and x at 1 the slack is about 1, so
      // the cursor passes x and fixes y and z at 0.
      if (!(std::fabs(a) > x)) break;
      const int32_t j = entry_col(p, i, k);
      // The cursor moves on for good: an entry passed here is fixed, and stays so until an undo
      // resets the row.
      const int32_t next = *cursor + 1;
      *cursor = next < len && type_at(next) == group ? next : kPropNone;
      if (p->lb[j] == p->ub[j]) continue;
      // The column goes to the bound this side's activity already counts it at. That activity does
      // not move, so x remains the right slack for all following entries.
      if (sigma * a > 0) mipheur2_set_bound(p, t, j, 'U', p->lb[j]);
      else mipheur2_set_bound(p, t, j, 'L', p->ub[j]);
    }
  }
  // Tightening phase, skipped while the slack covers nine tenths of the
  // largest range the last scan met.
  if (x < 0.9 * p->range[i]) {
    // Starts at the first general integer not yet fixed by the phase above, or at the continuous
    // entries; binaries are left to the fixing phase. With neither group the start is -1 and the
    // loop does not run.
    const int32_t from = p->intcur[i] >= 0 ? p->intcur[i] : p->contstart[i];
    double largest = 0.0;
    for (int32_t pos = from; pos >= 0 && pos < len; ++pos) {
      const int64_t k = b + pos;
      const int32_t j = entry_col(p, i, k);
      const double a = entry_val(p, i, k);
      ++work;
      double R = std::fabs(a) * (p->ub[j] - p->lb[j]);
      if (0.9 * R > x + kZero && a != 0.0) {
        // w is how far the column may move from the bound that minimises its term, negative when
        // it moves down from its upper bound. With slack 3 and y in [0, 10], a = 2 gives w = 1.5
        // and upper bound 1.5 (1 if integer), while a = -2 gives w = -1.5 and lower bound 8.5 (9
        // if integer).
        const double w = x / (sigma * a);
        const double D = p->ub[j] - p->lb[j];
        const bool integer = p->ctype != nullptr && p->ctype[j] != 'C';
        // A new bound must cut off more than a tenth of the range and differ noticeably from the
        // old one; smaller gains would queue the column's rows again for little.
        if (kZero * D < w && w < 0.9 * D && std::fabs(p->lb[j] + w - p->ub[j]) > kZero * std::fabs(p->ub[j])) {
          double u = p->lb[j] + w;
          // The 1e-5 keeps a value such as 2.999999 at 3 instead of losing a feasible integer.
          // Beyond 2.1e9 nothing is rounded and the old bound stands.
          if (integer) u = u > 2.1e9 ? p->ub[j] : std::floor(u + 1e-5);
          if (u < p->ub[j]) mipheur2_set_bound(p, t, j, 'U', u);
        } else if (kZero * D < -w && -w < 0.9 * D &&
                   std::fabs(p->ub[j] + w - p->lb[j]) > kZero * std::fabs(p->lb[j])) {
          double l = p->ub[j] + w;
          if (integer) l = l < -2.1e9 ? p->lb[j] : std::ceil(l - 1e-5);
          if (l > p->lb[j]) mipheur2_set_bound(p, t, j, 'L', l);
        }
        // Measured again with the new bounds, so that the cached range describes what is left to
        // tighten.
        R = std::fabs(a) * (p->ub[j] - p->lb[j]);
      }
      largest = std::max(largest, R);
    }
    // Ranges only shrink while bounds tighten, so this stays an upper limit for them until
    // reset_row clears it after an undo.
    p->range[i] = largest;
  }
  detclock_charge(p->clock, work + 1);
}

namespace {

// Zeroes every member of set s outside the window [keep0, keep1] of
// positions; an infeasible set gives 1.
int propagate_sos(HeurProp *p, int32_t s, double tol, BoundTrail *t) {
  const int64_t b = p->sosbeg[s], e = p->sosbeg[s + 1];
  int32_t positive = 0, first = -1, second = -1;
  for (int64_t k = b; k < e; ++k) {
    // Only members forced above the tolerance count; one that merely may be nonzero does not
    // restrict the others.
    if (p->lb[p->sosmem[k]] > tol) {
      if (positive == 0) first = int32_t(k - b);
      else if (positive == 1) second = int32_t(k - b);
      ++positive;
    }
  }
  detclock_charge(p->clock, uint64_t(e - b) + 1);
  // Only queued after a member rose above 1e-5; nothing to keep when none
  // is above the tolerance.
  if (positive == 0) return 0;
  int32_t keep0 = first, keep1 = first;
  if (p->sostype[s] == '1') {
    if (positive > 1) return 1;
  } else {
    // Any other type than '1' allows two nonzero members, and they must be neighbours.
    if (positive > 2 || (positive == 2 && second != first + 1)) return 1;
    if (positive == 2) {
      keep1 = second;
    } else {
      // A lone positive member may still pair with either neighbour. In a set of five with
      // position 2 positive, 1 .. 3 are kept and 0 and 4 go to zero. At an end of the set the
      // window reaches outside it, which does no harm as it is only compared with positions.
      keep0 = first - 1;
      keep1 = first + 1;
    }
  }
  for (int64_t k = b; k < e; ++k) {
    const int32_t pos = int32_t(k - b);
    if (pos >= keep0 && pos <= keep1) continue;
    const int32_t j = p->sosmem[k];
    if (p->ub[j] >= kZero) mipheur2_set_bound(p, t, j, 'U', 0.0);
  }
  return 0;
}

// Cone c (sum of the members' squares at most the head's square): the
// members' smallest squares bound the head away from zero, and the head's
// largest square bounds every member. A cone with a linear or shared part
// is not of that form and is passed over.
int sweep_cone(HeurProp *p, int32_t c, BoundTrail *t) {
  const MipConeRecord *r = p->cones;
  const int64_t b = r->quadbeg[c], e = r->quadbeg[c + 1];
  if ((r->linbeg != nullptr && r->linbeg[c + 1] > r->linbeg[c]) ||
      (r->sharedbeg != nullptr && r->sharedbeg[c + 1] > r->sharedbeg[c]))
    return kPropFeasible;
  int32_t h = -1;
  for (int64_t k = b; k < e; ++k) {
    const int32_t j = r->quadcols[k];
    if (j < 0 || j >= p->n) return kPropFeasible;
    // The head is recognised by its coefficient -1; a cone without such an entry is passed over.
    if (r->quadvals[k] == -1.0) h = j;
  }
  if (h < 0) return kPropFeasible;
  detclock_charge(p->clock, 2 * uint64_t(e - b) + 1);
  // Smallest square the column can take within its bounds: 4 for [-5, -2], and 0 as soon as the
  // interval reaches zero.
  auto least_square = [&](int32_t j) {
    if (p->lb[j] > kZero) return p->lb[j] * p->lb[j];
    if (p->ub[j] < -kZero) return p->ub[j] * p->ub[j];
    return 0.0;
  };
  auto integral = [&](int32_t j) { return p->ctype != nullptr && p->ctype[j] != 'C'; };
  const double H = std::min(kInf, std::max(p->lb[h] * p->lb[h], p->ub[h] * p->ub[h]));
  double T = 0.0;
  for (int64_t k = b; k < e; ++k)
    if (r->quadcols[k] != h) T += least_square(r->quadcols[k]);
  // Even with every member at its smallest square the sum exceeds the largest square the head can
  // reach.
  if (T > H + p->feastol) return kPropInfeasible;
  const double P = std::sqrt(T);
  // A head that cannot be negative is at least P; one that cannot be
  // positive is at most -P.
  if (-P - kZero < p->lb[h] && p->lb[h] < P - kZero) {
    const double v = integral(h) ? std::ceil(P - 1e-5) : P;
    // Gains of at most 1e-5 are dropped here and below, which keeps the alternation of cone sweeps
    // and queue from running on in tiny steps.
    if (v > p->lb[h] + 1e-5) mipheur2_set_bound(p, t, h, 'L', v);
  }
  if (-(P - kZero) < p->ub[h] && p->ub[h] < P + kZero) {
    const double v = integral(h) ? std::floor(1e-5 - P) : -P;
    if (v < p->ub[h] - 1e-5) mipheur2_set_bound(p, t, h, 'U', v);
  }
  for (int64_t k = b; k < e; ++k) {
    const int32_t j = r->quadcols[k];
    if (j == h) continue;
    // H - T is the room left when all members are at their least, and the member's own least
    // square is added back. With the head at most 6, x in [3, 5] and y in [4, 6], T = 25 and H =
    // 36, so x is at most sqrt(9 + 11), about 4.47, and y at most sqrt(27), about 5.20.
    const double V = std::sqrt(std::max(0.0, least_square(j) + H - T));
    if (p->ub[j] - kZero > V) {
      const double v = integral(j) ? std::floor(V + 1e-5) : V;
      if (v < p->ub[j] - 1e-5) mipheur2_set_bound(p, t, j, 'U', v);
    }
    if (-V > p->lb[j] + kZero) {
      const double v = integral(j) ? std::ceil(-V - 1e-5) : -V;
      if (v > p->lb[j] + 1e-5) mipheur2_set_bound(p, t, j, 'L', v);
    }
  }
  return kPropFeasible;
}

}  // namespace

int mipheur2_propagate(ZLVENV *, HeurProp *p, double c, double sostol, BoundTrail *t, double *objmin) {
  const double eps = p->feastol;
  const int32_t m = p->m;
  int e = kPropFeasible;
  for (;;) {
  while (p->queue.count > 0 && e == kPropFeasible) {
    const int32_t item = mipqueue_pop(&p->queue);
    if (item < 2 * m) {
      const int32_t i = item < m ? item : item - m;
      const int side = item < m ? 0 : 1;
      // Slack of this side against the best the current bounds allow. A negative value within the
      // feasibility tolerance is accepted, and the same tolerance is lent to the row when it
      // propagates.
      const double v = side == 0 ? p->rhs[i] - p->minact[i] : p->maxact[i] - p->rhs[i];
      if (v + eps < 0) {
        e = kPropInfeasible;
      } else if (p->minact[m] >= c) {
        e = kPropCutoff;
      } else {
        mipheur2_propagate_row(p, i, side, v + eps, t);
      }
    } else if (item < 2 * m + p->nsos) {
      e = propagate_sos(p, item - 2 * m, sostol, t);
    } else {
      // An indicator item is a bound on a single column that holds now that its indicator is set.
      // An 'E' item passes through both tests below and fixes the column.
      const int32_t k = item - 2 * m - p->nsos;
      const int32_t j = p->ind->lincol[k];
      const char s = p->ind->sense[k];
      const double bval = p->ind->rhs[k];
      if (j < 0 || j >= p->n) continue;
      if (s != 'G' && bval < p->ub[j] - 1e-6) {
        // The implied upper bound lies below the column's lower bound, so the active item cannot
        // be met. The break leaves the queue loop; the clean-up after the loops still runs.
        if (bval < p->lb[j] - 1e-6) {
          e = kPropInfeasible;
          break;
        }
        mipheur2_set_bound(p, t, j, 'U', bval);
      }
      if (s != 'L' && bval > p->lb[j] + 1e-6) {
        if (bval > p->ub[j] + 1e-6) {
          e = kPropInfeasible;
          break;
        }
        mipheur2_set_bound(p, t, j, 'L', bval);
      }
    }
  }
  // The cones once the queue has run empty; what they change queues
  // further items.
  if (e != kPropFeasible || p->cones == nullptr) break;
  for (int32_t k = 0; k < p->cones->ncones && e == kPropFeasible; ++k) e = sweep_cone(p, k, t);
  // Another round is needed only if a cone changed a bound that queued something; otherwise the
  // result stands.
  if (p->queue.count == 0) break;
  }
  // After an infeasible or cutoff result items may still be waiting; they belong to this step and
  // must not leak into the next one.
  mipqueue_clear(&p->queue, p->clock);
  // The trail keeps its entries, so the caller can still undo the step, but with the marks gone a
  // further change of the same bound gets a second entry.
  mipheur2_reset_marks(p, t);
  if (objmin != nullptr) *objmin = p->minact[m];
  // Bounds changed after the last row item are tested against the cutoff here. An objective beyond
  // it by more than the tolerance takes precedence over an infeasible result.
  return p->minact[m] > c + eps ? kPropCutoff : e;
}

void mipheur2_undo_bound(HeurProp *p, int32_t j, char kind, double old) {
  double &bound = kind == 'L' ? p->lb[j] : p->ub[j];
  const double cur = bound;
  bound = old;
  p->marks[kind == 'L' ? j : p->n + j] = -1;
  const double delta = old - cur;
  if (delta == 0.0) return;
  const bool inf = infinite(old) || infinite(cur);
  const int64_t b = p->colbeg[j], e = p->colbeg[j + 1];
  // Relaxing mirrors mipheur2_bound_changed: a positive shift belongs to the maximum, a negative
  // one to the minimum. Taking the upper bound from 3 back to 5 under coefficient -2 gives l = -4,
  // and the minimum returns from -6 to -10.
  for (int64_t k = b; k < e; ++k) {
    const int32_t r = p->colrow[k];
    // If either value is infinite no finite shift links the two activities, so the row is summed
    // afresh from the restored bound.
    if (inf) {
      row_activity(p, r);
    } else {
      const double l = p->colval[k] * delta;
      if (l > 0) add_to_max(p, r, l);
      else add_to_min(p, r, l);
    }
    reset_row(p, r);
  }
  if (p->objc[j] != 0.0) {
    if (inf) {
      row_activity(p, p->m);
    } else {
      const double g = delta * p->objc[j];
      if (g > 0) add_to_max(p, p->m, g);
      else add_to_min(p, p->m, g);
    }
    reset_row(p, p->m);
  }
  detclock_charge(p->clock, uint64_t(e - b) + 1);
}

void mipheur2_undo_step(HeurProp *p, BoundTrail *t) {
  // Newest first matters when a bound has two entries, after two propagations in one step: the
  // older value is then written last and wins.
  for (int32_t k = t->count - 1; k >= 0; --k) mipheur2_undo_bound(p, t->col[k], t->kind[k], t->old[k]);
  t->count = 0;
}

void mipheur2_queue_all_rows(HeurProp *p) {
  // Both flags are set because no activity has changed yet and the sense alone decides. Meant for
  // a first propagation, as mipheur2_init_activities queues nothing.
  for (int32_t i = 0; i < p->m; ++i) queue_row(p, i, true, true);
}

void mipheur2_reset_marks(HeurProp *p, const BoundTrail *t) {
  // Reads the trail up to its count, so it must run before the count goes to 0.
  for (int32_t k = 0; k < t->count; ++k) p->marks[t->kind[k] == 'L' ? t->col[k] : p->n + t->col[k]] = -1;
}

void mipheur2_colcopy(int32_t m, int32_t n, const int64_t *rowbeg, const int64_t *rowend, const int32_t *rowind,
                      const double *rowval, int64_t *cbeg, int32_t *crow, double *cval) {
  // Counting pass, one place beyond each column. For rows {0, 1} and {1} over two columns, cbeg
  // becomes 0 1 3 after the summing, 1 3 3 after the filling and 0 1 3 again after the final
  // shift.
  for (int32_t i = 0; i < m; ++i)
    for (int64_t k = rowbeg[i]; k < rowend[i]; ++k)
      if (rowind[k] >= 0 && rowind[k] < n) ++cbeg[rowind[k] + 1];
  for (int32_t j = 0; j < n; ++j) cbeg[j + 1] += cbeg[j];
  for (int32_t i = 0; i < m; ++i)
    for (int64_t k = rowbeg[i]; k < rowend[i]; ++k) {
      const int32_t j = rowind[k];
      if (j < 0 || j >= n) continue;
      crow[cbeg[j]] = i;
      cval[cbeg[j]++] = rowval[k];
    }
  for (int32_t j = n; j > 0; --j) cbeg[j] = cbeg[j - 1];
  cbeg[0] = 0;
}
