// Probe change lists and the probing propagation engine.
#include "zelvo/mipstruct/mipprobe.h"

#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/mipstruct/mipgublink.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// A bound at or beyond this magnitude counts as infinite: its term is counted in mininf or maxinf
// and left out of the activity sum.
constexpr double kInf = 1e20;
// Stored as the infinite-term count of a row that is not propagated. Bound changes and undos still
// step that count up and down without a test, so row_rule compares with half the value and such a
// row can't drift into looking finite.
constexpr int32_t kExcludedRow = 2100000000;
// Factors that make a product of a coefficient and a bound err downwards.
constexpr double kDown = 0.9999999999999997;  // 1 - 3 * 2^-53
// Enlarges the magnitude of a product, while kDown shrinks it. A negative product therefore takes
// this factor and a positive one takes kDown, and both move towards minus infinity.
constexpr double kUp = 1.0000000000000002;    // 1 + 2^-52

template <class T>
T *take(ZLVENV *env, int64_t n) {
  uint64_t bytes = 0;
  // A request for zero elements still takes one, so a null result means failure: a negative count,
  // a size that could not be formed or an allocation that failed.
  if (n < 0 || !zlvsys_size_sum(&bytes, 1, sizeof(T), n > 0 ? n : 1)) return nullptr;
  return static_cast<T *>(zlvsys_malloc(env->allocator, bytes));
}

inline bool is_binary_slot(const ProbeView *v, int32_t j) {
  // Slots from ncols on are row slacks. Without slottype none of them counts as binary.
  return j < v->ncols ? v->ctype[j] == 'B' : (v->slottype != nullptr && v->slottype[j] == 'B');
}

inline void empty_queues(ProbeView *v, ProbeQueues *q) {
  mipqueue_clear(&q->rowq, mipprobe_sink(v));
  mipqueue_clear(&q->litq, mipprobe_sink(v));
}

}  // namespace

// ---- Change lists ----------------------------------------------------------------

void mipprobe_list_reset(ProbeChangeList *l) {
  if (l == nullptr) return;
  // Forgets the arrays without freeing them, so this suits a list that owns nothing yet; a list
  // with arrays goes through mipprobe_list_clear.
  std::memset(l, 0, sizeof(*l));
}

// A failure returns at once and leaves the later pointers as they were. The list must therefore be
// zeroed beforehand if mipprobe_list_clear is to give back a partly built one.
int mipprobe_list_init(ZLVENV *env, ProbeChangeList *l, int32_t capacity, double *tracked) {
  l->capacity = capacity;
  l->tracked = tracked;
  l->count = l->saved_count = l->mark = 0;
  l->indices = take<int32_t>(env, capacity);
  if (l->indices == nullptr) return 1001;
  // Zeroed by the allocator: the pages of a large list are then mapped
  // only where a probe reaches them.
  l->positions = static_cast<int32_t *>(zlvsys_calloc(env->allocator, size_t(capacity > 0 ? capacity : 1), 4));
  if (l->positions == nullptr) return 1001;
  l->old_values = take<double>(env, capacity);
  if (l->old_values == nullptr) return 1001;
  return 0;
}

void mipprobe_list_clear(ZLVENV *env, ProbeChangeList *l) {
  if (l == nullptr) return;
  l->count = l->saved_count = l->mark = 0;
  zlvsys_free(env->allocator, &l->old_values);
  zlvsys_free(env->allocator, &l->positions);
  zlvsys_free(env->allocator, &l->indices);
}

void mipprobe_set_value(ProbeChangeList *l, int32_t j, double value) {
  // Membership needs positions[j] to lie below count and indices at that place to name j. Stale
  // positions from earlier probes fail that test, which is why emptying a list only resets
  // counters.
  if (mipprobe_list_has(l, j)) {
    const int32_t p = l->positions[j];
    // A real change to an entry before the mark must move it behind the mark. It trades places
    // with the last entry before the mark, which then drops by one: with entries a b c d and mark
    // 3, changing a gives c b a d and mark 2.
    if (std::fabs(l->tracked[j] - value) > 0.0 && p < l->mark) {
      const int32_t q = l->mark - 1;
      if (p != q) {
        const int32_t k = l->indices[q];
        std::swap(l->indices[p], l->indices[q]);
        std::swap(l->old_values[p], l->old_values[q]);
        l->positions[k] = p;
        l->positions[j] = q;
      }
      --l->mark;
    }
  } else {
    // A new entry goes to the end and so lies at or after the mark. There is no capacity test: an
    // index enters once, so indices below capacity can't overfill the arrays.
    const int32_t p = l->count++;
    l->indices[p] = j;
    // The old value has to be read before the assignment at the end overwrites it. Later changes
    // of the same index leave it alone, so an undo goes back to the value before the first change.
    l->old_values[p] = l->tracked[j];
    l->positions[j] = p;
  }
  l->tracked[j] = value;
}

double mipprobe_set_old_value(const ProbeChangeList *l, int32_t j) {
  return mipprobe_list_has(l, j) ? l->old_values[l->positions[j]] : l->tracked[j];
}

void mipprobe_set_undo(ProbeChangeList *l, DetClock *clock) {
  // Swapping restores the array and leaves the probe's values in old_values, where saved_count
  // tells how many are readable until new entries overwrite them.
  for (int32_t p = 0; p < l->count; ++p) std::swap(l->tracked[l->indices[p]], l->old_values[p]);
  if (clock != nullptr) detclock_charge(clock, 2 * uint64_t(l->count));
  l->saved_count = l->count;
  l->count = 0;
}

void mipprobe_set_clear(ProbeChangeList *l) { l->count = l->saved_count = l->mark = 0; }

void mipprobe_set_mark(ProbeChangeList *l) { l->mark = l->count; }

void mipprobe_clear_change_sets(ProbeView *v) {
  mipprobe_set_clear(v->cur_lo);
  mipprobe_set_clear(v->cur_up);
}

// ---- Queues ------------------------------------------------------------------------

int mipprobe_queues_init(ZLVENV *env, ProbeQueues *q, int32_t nrows, int32_t ncols, int32_t nsos) {
  // The row queue holds both sides of each row, two objective sides and one entry per special
  // ordered set; the literal queue holds two literals per column. With 3 rows, 2 sets and 4
  // columns that is 10 and 8 entries, hence 36 integers of storage.
  const int64_t rs = 2 * int64_t(nrows) + 2 + nsos, ls = 2 * int64_t(ncols);
  std::memset(q, 0, sizeof(*q));
  // The sum is formed in 64 bits and capped here, so the casts to int32_t below can't overflow.
  // The structure is already zeroed, so mipprobe_queues_free can follow this return.
  if (rs + ls > 1000000000) return 1001;
  q->storage = take<int32_t>(env, 2 * (rs + ls));
  if (q->storage == nullptr) return 1001;
  // The rings are written before they are read; the marks are cleared by
  // the queues' set-up.
  mipqueue_init(&q->rowq, int32_t(rs), q->storage, q->storage + rs, detmt_dummy_clock());
  mipqueue_init(&q->litq, int32_t(ls), q->storage + 2 * rs, q->storage + 2 * rs + ls, detmt_dummy_clock());
  return 0;
}

void mipprobe_queues_free(ZLVENV *env, ProbeQueues *q) {
  zlvsys_free(env->allocator, &q->storage);
  // Both queues point into the storage just released, so they are wiped with it.
  std::memset(q, 0, sizeof(*q));
}

// ---- Activities ----------------------------------------------------------------------

void mipprobe_row_activity(int64_t count, const int32_t *ind, const double *val, const double *lower,
                           const double *upper, int negate, double *sum, int32_t *ninf, uint64_t *work) {
  // For coefficients 2 and -1 over [1, 3] and [0, 5] the sum is 2 - 5 = -3. With negate the signs
  // flip and the sum is -6 + 0 = -6, so the largest activity of the row is 6.
  double s = 0.0;
  int32_t k = 0;
  for (int64_t p = 0; p < count; ++p) {
    const double c = negate != 0 ? -val[p] : val[p];
    const int32_t j = ind[p];
    // The smallest activity takes the lower bound under a positive coefficient and the upper bound
    // otherwise. Infinite bounds are only counted, so the sum is the true minimum only while the
    // count is zero.
    if (c > 0) {
      const double b = lower[j];
      if (b <= -kInf)
        ++k;
      else
        s += c * b * (b > 0 ? kDown : kUp);
    } else {
      const double b = upper[j];
      if (b >= kInf)
        ++k;
      else
        s += c * b * (b > 0 ? kUp : kDown);
    }
  }
  *sum = s;
  *ninf = k;
  if (work != nullptr) *work += 3 * uint64_t(count);
}

void mipprobe_row_activities(ProbeView *v, const int32_t *kinds) {
  for (int32_t i = 0; i < v->nrows; ++i) {
    const int64_t b = v->rowbeg[i], len = v->rowend[i] - b;
    const char s = v->sense[i];
    // Long cover rows are propagated row by row unless the row clauses
    // hold them.
    const bool propagated = (s == 'L' || s == 'G' || s == 'E') &&
                            (kinds == nullptr || mipminip_row_is_propagated(kinds[i], len) ||
                             (v->rcstate == nullptr && mipminip_row_is_long_clause(kinds[i], len)));
    // An excluded row gets the large count on both sides, which keeps it out of the zero tests
    // that queue rows and makes row_rule return early.
    if (!propagated) {
      v->minact[i] = v->maxact[i] = 0.0;
      v->mininf[i] = v->maxinf[i] = kExcludedRow;
      v->work += 9;
      continue;
    }
    double sum = 0;
    int32_t k = 0;
    mipprobe_row_activity(len, v->rowind + b, v->rowval + b, v->lb, v->ub, 0, &sum, &k, &v->work);
    v->minact[i] = sum;
    v->mininf[i] = k;
    // The maximum is the negated minimum of the negated row. Since the minimum errs downwards, the
    // maximum errs upwards, and the two enclose the true activity range.
    mipprobe_row_activity(len, v->rowind + b, v->rowval + b, v->lb, v->ub, 1, &sum, &k, &v->work);
    v->maxact[i] = -sum;
    v->maxinf[i] = k;
    v->work += 9;
  }
}

// ---- Bound changes ----------------------------------------------------------------------

void mipprobe_change_bound(ProbeView *v, ProbeQueues *q, int32_t j, char sense, int32_t *infeasible, double x,
                           int64_t *fixed, int64_t *tightened) {
  // Rounds the new bound, drops it if it gains nothing, records it in cur_lo or cur_up, then
  // updates the row activities and queues whatever may react. All bound changes of a probe have to
  // come through here, because mipprobe_undo reverses only what the lists hold.
  const int32_t n = v->ncols, m = v->nrows;
  const bool lower = sense == 'L';
  const bool binary = is_binary_slot(v, j);
  if (!binary) {
    if (j < n && v->lattice != nullptr) {
      // Rounds inwards to the points o + t * k. With step 3 and offset 1, a lower bound of 5
      // becomes 7 and an upper bound of 5 becomes 4.
      const double t = v->lattice[2 * j], o = v->lattice[2 * j + 1];
      if (t > 0 && std::fabs(x) < kInf)
        x = lower ? o + t * std::ceil((x - o) / t - 1e-5) : o + t * std::floor((x - o) / t + 1e-5);
    }
    const char type = j < n ? v->ctype[j] : (v->slottype != nullptr ? v->slottype[j] : 'C');
    if (type != 'C') {
      // The tolerance keeps noise from costing a whole unit: a lower bound of 2.000001 stays 2,
      // while 2.3 becomes 3.
      if (lower && x > -kInf) x = std::ceil(x - 1e-5);
      if (!lower && x < kInf) x = std::floor(x + 1e-5);
    }
  }
  double h, e;
  bool significant;
  if (lower) {
    const double u = v->ub[j];
    // A bound that passes the opposite one by no more than 1e-6 is put on it, so rounding error
    // fixes the column instead of making it infeasible.
    if (x > u && x <= u + 1e-6) x = u;
    h = v->lb[j];
    // A gain of at most 1e-10 returns before anything is listed, counted or queued. Propagation
    // depends on this to stop repeating changes already made.
    if (h + 1e-10 >= x) return;
    // This is the amount the activity term moves by. From a finite bound it is the difference, 2
    // to 5 giving 3; from an infinite one the term was absent from the sum, so all of x enters.
    e = h <= -kInf ? x : x - h;
    // Small steps still update activities but do not queue rows, which cuts off long chains of
    // tiny tightenings. On [0, 1000] a rise to 0.5 is below a thousandth of the width and queues
    // nothing, a rise to 2 does. With an infinite upper bound the step is measured against the old
    // lower bound instead.
    significant = h <= -kInf || !((u < kInf && (u - h) * 0.001 > e) || (u >= kInf && e < std::fabs(h) * 0.001));
    mipprobe_set_value(v->cur_lo, j, x);
  } else {
    const double l = v->lb[j];
    if (x < l && x >= l - 1e-6) x = l;
    h = v->ub[j];
    if (h - 1e-10 <= x) return;
    e = h >= kInf ? x : x - h;
    significant =
        h >= kInf || !((l > -kInf && (h - l) * 0.001 > -e) || (l <= -kInf && -e < std::fabs(h) * 0.001));
    mipprobe_set_value(v->cur_up, j, x);
  }
  if (binary) {
    if (fixed != nullptr) ++*fixed;
  } else if (tightened != nullptr) {
    ++*tightened;
  }
  const bool was_inf = lower ? h <= -kInf : h >= kInf;
  bool infeas = false;
  // Crossed bounds stop the queueing below but not the activity update. The change is already in
  // the list, and the undo will take its share out of every row it touches.
  if (v->ub[j] < v->lb[j] - 1e-6) {
    infeas = true;
    if (infeasible != nullptr) *infeasible = 1;
    v->work += 10;
  }
  if (j >= n) {  // slack slots carry no matrix entries
    v->work += 10;
    return;
  }
  if (!infeas) {
    // sos_rule counts members whose lower bound exceeds 1e-5, so a set matters only when the bound
    // crosses that value. Sets follow the rows and the objective in numbering: with 10 rows, set 3
    // is entry 25.
    if (lower && x > 1e-5 && h <= 1e-5 && v->colsosbeg != nullptr) {
      for (int64_t p = v->colsosbeg[j]; p < v->colsosbeg[j + 1]; ++p) {
        const int32_t e2 = 2 * m + 2 + v->colsosind[p];
        if (q->rowq.marks[e2] == 0) mipqueue_push(&q->rowq, e2);
        v->work += 3;
      }
    }
    if (binary) {
      // Literal j stands for the column at zero and n + j for the column at one. A nonzero queue
      // mark or exclusion mark keeps the literal out.
      const int32_t lit = lower ? n + j : j;
      if ((v->excluded == nullptr || v->excluded[lit] == 0) && q->litq.marks[lit] == 0) mipqueue_push(&q->litq, lit);
      if (v->cstate != nullptr)
        mipconflict_state_on_tighten(v->cstate, nullptr, j, lower ? 'L' : 'U', mipprobe_sink(v));
      if (v->rcstate != nullptr)
        mipconflict_state_on_tighten(v->rcstate, v->rcpool, j, lower ? 'L' : 'U', mipprobe_sink(v));
    }
    if (v->obj_active != 0 && v->objcoef != nullptr) {
      const double c = v->objcoef[j];
      if (std::fabs(c) > 1e-10) {
        // A change that raises the minimum of the objective concerns its upper limit, entry 2m;
        // one that lowers the maximum concerns entry 2m + 1.
        const int32_t e2 = c * (lower ? 1.0 : -1.0) > 0 ? 2 * m : 2 * m + 1;
        if (q->rowq.marks[e2] == 0) mipqueue_push(&q->rowq, e2);
      }
    }
  }
  // Activities.
  const double g = lower ? 1.0 : -1.0;
  uint64_t work = 10;
  for (int64_t p = v->colbeg[j]; p < v->colbeg[j] + v->colcnt[j]; ++p) {
    const int32_t i = v->colind[p];
    const double a = v->colval[p];
    work += 10;
    // Raising a lower bound under a positive coefficient, or cutting an upper bound under a
    // negative one, raises the minimum activity. The other two combinations lower the maximum.
    if (a * g > 0) {
      v->minact[i] += e * a;
      if (was_inf) --v->mininf[i];
      // The side is worth a visit only if no infinite term is left and its slack is below the
      // row's range, the same limit row_rule applies. With right side 10, minimum 7 and range 5,
      // the slack 3 queues the row.
      if (!infeas && v->mininf[i] == 0 && v->sense[i] != 'G' && significant &&
          v->range[i] - 1e-10 > v->rhs[i] - v->minact[i] && q->rowq.marks[i] == 0)
        mipqueue_push(&q->rowq, i);
    } else {
      v->maxact[i] += e * a;
      if (was_inf) --v->maxinf[i];
      // The greater-or-equal side of row i is entry m + i, with its slack measured from the
      // maximum activity.
      if (!infeas && v->maxinf[i] == 0 && v->sense[i] != 'L' && significant &&
          v->range[i] - 1e-10 > v->maxact[i] - v->rhs[i] && q->rowq.marks[m + i] == 0)
        mipqueue_push(&q->rowq, m + i);
    }
  }
  v->work += work;
}

// ---- Rules ------------------------------------------------------------------------------

// Clique rule: literal of j (side 0 at zero, 1 at one) made true; every
// other literal of its cliques becomes false.
void mipprobe_propagate_cliques(ProbeView *v, const CliqueTable *table, ProbeQueues *q, int32_t j, int32_t side,
                                int32_t *infeasible, int64_t *fixed, int64_t *tightened) {
  const CliqueTable *t = mipcliq_resolve(table);
  // Columns the table does not cover have no occurrence lists, so they must leave before those are
  // indexed.
  if (t == nullptr || t->occ0 == nullptr || j >= t->ncols) return;
  const int32_t cnt = side == 1 ? t->occ_count1[j] : t->occ_count0[j];
  const int32_t *occ = side == 1 ? t->occ1[j] : t->occ0[j];
  uint64_t work = 0;
  for (int32_t a = 0; a < cnt && *infeasible == 0; ++a) {
    const int32_t s = occ[a];
    const int32_t len = t->lengths[s];
    const int32_t *lits = t->literals[s];
    work += 3 + 3 * uint64_t(len);
    for (int32_t b = 0; b < len && *infeasible == 0; ++b) {
      const int32_t lit = lits[b];
      const int32_t k = mipcliq_literal_column(lit);
      if (k == j || k < 0 || k >= v->ncols) continue;
      // A negative literal stands for the column at zero, so making it false raises the lower
      // bound to one. If the column is already fixed the other way the bounds cross, and that is
      // how a clique with two true literals shows up as infeasible.
      if (lit < 0) {
        if (v->lb[k] < 0.5) mipprobe_change_bound(v, q, k, 'L', infeasible, 1.0, fixed, tightened);
      } else if (v->ub[k] > 0.5) {
        mipprobe_change_bound(v, q, k, 'U', infeasible, 0.0, fixed, tightened);
      }
    }
  }
  v->work += work;
}

void mipprobe_propagate_indicators(ProbeView *v, ProbeQueues *q, int32_t j, char s, int32_t *infeasible,
                                   int64_t *fixed, int64_t *tightened) {
  if (v->indbeg == nullptr || j >= v->ncols) return;
  // A change of the upper bound has put the binary at zero, which activates the entries marked -1;
  // a change of the lower bound activates those marked 1.
  const int32_t act = s == 'U' ? -1 : 1;
  for (int64_t p = v->indbeg[j]; p < v->indbeg[j + 1] && *infeasible == 0; ++p) {
    v->work += 2;
    if (v->indact[p] != act) continue;
    const int32_t k = v->indtarget[p];
    const double b = v->indrhs[p];
    if (k < 0 || k >= v->ncols || std::fabs(b) > 2.1e9) continue;
    const char sg = v->indsense[p];
    const bool cont = v->ctype[k] == 'C';
    // An equality passes through both tests and so sets both bounds. For an integer target a right
    // side of 3.7 gives upper bound 3 or lower bound 4, and as an equality the two cross.
    if (sg == 'L' || sg == 'E') mipprobe_change_bound(v, q, k, 'U', infeasible, cont ? b : std::floor(b + 1e-5), fixed, tightened);
    if (*infeasible == 0 && (sg == 'E' || sg == 'G'))
      mipprobe_change_bound(v, q, k, 'L', infeasible, cont ? b : std::ceil(b - 1e-5), fixed, tightened);
  }
}

namespace {

// Walks the implications triggered by every binary of the current lists.
void walk_implications(ProbeView *v, ProbeQueues *q, int32_t *infeasible, int64_t *fixed, int64_t *tightened) {
  const int32_t n = v->ncols;
  for (int pass = 0; pass < 2 && *infeasible == 0; ++pass) {
    ProbeChangeList *l = pass == 0 ? v->cur_up : v->cur_lo;
    const int32_t value = pass == 0 ? 0 : 1;
    // The count is read again at each step because bound changes append to these lists. Binaries
    // that an implication adds to the list being walked are thus followed in the same pass.
    for (int32_t p = 0; p < l->count && *infeasible == 0; ++p) {
      const int32_t c = l->indices[p];
      v->work += 2;
      if (c >= n || v->ctype[c] != 'B') continue;
      for (int tb = 0; tb < 2 && *infeasible == 0; ++tb) {
        const ImplicationTable *t = tb == 0 ? v->own_impl : v->main_impl;
        // A single worker may have the main table as its own; it is then walked once, on the
        // second turn.
        if (t == nullptr || mipimpl_count(t) == 0 || (tb == 0 && t == v->main_impl)) continue;
        int32_t trig = 0, tv = 0, tg = 0;
        char sg = 0;
        double b = 0;
        for (int64_t e = mipimpl_find(t, c, value, &trig, &tv, &tg, &sg, &b); e >= 0 && *infeasible == 0;
             e = mipimpl_next_by_trigger(t, e, &trig, &tv, &tg, &sg, &b)) {
          v->work += 2;
          if (trig != c || tv != value || tg < 0 || tg >= n || std::fabs(b) >= 1e75) continue;
          if (sg == 'L') {
            if (b > v->lb[tg] + 1e-6) mipprobe_change_bound(v, q, tg, 'L', infeasible, b, fixed, tightened);
          } else if (sg == 'U') {
            if (b < v->ub[tg] + 1e-6) mipprobe_change_bound(v, q, tg, 'U', infeasible, b, fixed, tightened);
          }
        }
      }
    }
  }
}

// Binary prefix of a row (or the objective) with slack w for side sign s.
void binary_prefix(ProbeView *v, ProbeQueues *q, const int32_t *ind, const double *val, int64_t len, double sg,
                   double w, int32_t *infeasible, int64_t *fixed, int64_t *tightened, int64_t *prefix_end) {
  // A coefficient must exceed the slack by a small relative margin before it fixes anything, so
  // rounding in w can't cause a fixing. In 5a + 3b + 2c <= 4 with all three free, a is fixed at
  // zero and the scan stops at b.
  const double w2 = 1.00001 * w;
  int64_t p = 0;
  for (; p < len && *infeasible == 0; ++p) {
    const int32_t j = ind[p];
    if (v->ctype[j] != 'B') break;
    const double k = sg * val[p];
    v->work += 2;
    if (std::fabs(k) < w2) {
      // Later binaries have smaller coefficients: none can be tightened.
      while (p < len && v->ctype[ind[p]] == 'B') ++p;
      break;
    }
    // The fixing goes to the bound the minimum activity already assumes, so the slack w stays
    // exact for the rest of the row.
    if (v->lb[j] == 0.0 && v->ub[j] == 1.0) {
      if (k > 1e-10)
        mipprobe_change_bound(v, q, j, 'U', infeasible, 0.0, fixed, tightened);
      else if (k < -1e-10)
        mipprobe_change_bound(v, q, j, 'L', infeasible, 1.0, fixed, tightened);
    }
  }
  if (prefix_end != nullptr) *prefix_end = p;
}

void row_rule(ProbeView *v, ProbeQueues *q, int32_t entry, int32_t *infeasible, int64_t *fixed, int64_t *tightened) {
  const int32_t m = v->nrows;
  // Entries from m on are greater-or-equal sides. They are handled as the less-or-equal side of
  // the negated row, with sg turning the signs.
  const bool ge = entry >= m;
  const int32_t i = ge ? entry - m : entry;
  const double sg = ge ? -1.0 : 1.0;
  const char s = v->sense[i];
  const double rhs = v->rhs[i];
  // Once the activity range has closed, no bound can follow from the row, and only a violation by
  // more than 0.001 is left to detect.
  if (v->mininf[i] == 0 && v->maxinf[i] == 0 && std::fabs(v->maxact[i] - v->minact[i]) < 1e-6) {
    if ((s == 'L' && v->minact[i] > rhs + 0.001) || (s == 'G' && v->maxact[i] < rhs - 0.001) ||
        (s == 'E' && std::fabs(v->minact[i] - rhs) > 0.001))
      *infeasible = 1;
    return;
  }
  if (v->mininf[i] >= kExcludedRow / 2) return;
  // mipprobe_change_bound queues an entry only if its mark is zero, so a borrowed mark is enough
  // to block it. Every path after this point must reach the restore at the end.
  const int32_t saved_mark = q->rowq.marks[entry];
  q->rowq.marks[entry] = 1;  // changes made here do not queue the side again
  const int64_t b = v->rowbeg[i], len = v->rowend[i] - b;
  const int32_t *ind = v->rowind + b;
  const double *val = v->rowval + b;
  if (v->range[i] < 1e76) {
    double sum = 0;
    int32_t k = 0;
    // The activity is summed afresh from the bounds and stored back, which removes the rounding
    // that step-by-step updates have gathered.
    mipprobe_row_activity(len, ind, val, v->lb, v->ub, ge ? 1 : 0, &sum, &k, &v->work);
    if (ge) {
      v->maxact[i] = -sum;
      v->maxinf[i] = k;
    } else {
      v->minact[i] = sum;
      v->mininf[i] = k;
    }
    if (k == 0) {
      // The room left on this side. For a row >= 4 with maximum activity 6, sum is -6 and w is -4
      // + 6 = 2.
      const double w = sg * rhs - sum;
      if (w < -0.001) {
        *infeasible = 1;
      } else if (w < v->range[i] - 1e-10) {
        int64_t p0 = 0;
        binary_prefix(v, q, ind, val, len, sg, w, infeasible, fixed, tightened, &p0);
        for (int64_t p = p0; p < len && *infeasible == 0; ++p) {
          const int32_t j = ind[p];
          const double kk = sg * val[p];
          const double l = v->lb[j], u = v->ub[j];
          const bool cont = v->ctype[j] == 'C';
          v->work += 3;
          if (kk > 1e-10 && w < (u - l) * kk - 1e-10) {
            // The column may rise above its lower bound by the slack divided by its coefficient.
            // With slack 5, coefficient 2 and lower bound 1 that gives 3.5, or 3 for an integer
            // column. The lower bound is finite here because k is zero.
            double nu = w / kk + l;
            // Very large results are dropped instead of installed as bounds; the integer branch
            // also rounds nu as part of the test.
            if (cont ? nu > 1e10 : (nu = std::floor(nu + 1e-5)) > 2.1e9) continue;
            if (nu < u - 1e-10) mipprobe_change_bound(v, q, j, 'U', infeasible, nu, fixed, tightened);
          } else if (kk < -1e-10 && w < -(u - l) * kk - 1e-10) {
            // With a negative coefficient the column is held from below, counting down from its
            // upper bound: slack 3, coefficient -2 and upper bound 10 give 8.5, or 9 for an
            // integer column.
            double nl = w / kk + u;
            if (cont ? nl < -1e10 : (nl = std::ceil(nl - 1e-5)) < -2.1e9) continue;
            if (nl > l + 1e-10) mipprobe_change_bound(v, q, j, 'L', infeasible, nl, fixed, tightened);
          }
        }
      }
    }
  } else if (v->gub != nullptr && v->scratch != nullptr) {
    int32_t nfix = 0, col = -1, inf = 0;
    double nl = -1e75, nu = 1e75;
    DetClock *clock = mipprobe_sink(v);
    mipgublink_propagate_row(v->gub, v->rowbeg, v->rowend, v->rowind, v->rowval, v->rhs, v->ctype, v->lattice, v->lb,
                             v->ub, i, ge ? 0 : 1, ge ? 1 : 0, v->scratch, &nfix, &col, &nl, &nu, &inf, clock);
    v->work += 4 * uint64_t(len);
    if (inf != 0) *infeasible = 1;
    // The row's fixings come back as codes in scratch: a value below ncols puts that column at
    // zero, and one from ncols on puts column f - ncols at one. They are replayed through
    // mipprobe_change_bound so that they can be undone.
    for (int32_t a = 0; a < nfix && *infeasible == 0; ++a) {
      const int32_t f = v->scratch[a];
      if (f < v->ncols)
        mipprobe_change_bound(v, q, f, 'U', infeasible, 0.0, fixed, tightened);
      else
        mipprobe_change_bound(v, q, f - v->ncols, 'L', infeasible, 1.0, fixed, tightened);
    }
    if (*infeasible == 0 && col >= 0 && col < v->ncols) {
      if (nl > v->lb[col] + 1e-10) mipprobe_change_bound(v, q, col, 'L', infeasible, nl, fixed, tightened);
      if (*infeasible == 0 && nu < v->ub[col] - 1e-10)
        mipprobe_change_bound(v, q, col, 'U', infeasible, nu, fixed, tightened);
    }
  }
  q->rowq.marks[entry] = saved_mark;
}

void objective_rule(ProbeView *v, ProbeQueues *q, int32_t entry, int32_t *infeasible, int64_t *fixed,
                    int64_t *tightened) {
  const bool upper = entry == 2 * v->nrows;
  const double sg = upper ? 1.0 : -1.0;
  double sum = 0;
  int32_t k = 0;
  mipprobe_row_activity(v->objlen, v->objind, v->objval, v->lb, v->ub, upper ? 0 : 1, &sum, &k, &v->work);
  // A single infinite term leaves the objective's minimum unbounded, and nothing follows from the
  // limit.
  if (k > 0) return;
  // The constant is moved to the limit's side first. With an upper limit of 20, constant 5 and
  // smallest sum 12 the slack is 3, so a free binary costing 4 must stay at zero.
  const double w = upper ? (v->objup - v->objconst) - sum : -(v->objlo - v->objconst) - sum;
  if (w < -0.001) {
    *infeasible = 1;
    return;
  }
  if (w < v->objrange - 1e-10) {
    const int32_t saved = q->rowq.marks[entry];
    q->rowq.marks[entry] = 1;
    binary_prefix(v, q, v->objind, v->objval, v->objlen, sg, w, infeasible, fixed, tightened, nullptr);
    q->rowq.marks[entry] = saved;
  }
}

void sos_rule(ProbeView *v, ProbeQueues *q, int32_t k, int32_t *infeasible, int64_t *fixed, int64_t *tightened) {
  const int64_t b = v->sosbeg[k], e = v->sosbeg[k + 1];
  int64_t nz = 0, p = -1, p2 = -1;
  for (int64_t a = b; a < e; ++a) {
    const int32_t j = v->sosmem[a];
    // A lower bound above 1e-5 proves the member nonzero. The positions of the first two such
    // members are enough to decide both kinds of set.
    if (j >= 0 && j < v->ncols && v->lb[j] > 1e-5) {
      if (nz == 0) p = a - b;
      else if (nz == 1) p2 = a - b;
      ++nz;
    }
  }
  v->work += uint64_t(e - b);
  if (nz == 0) return;
  int64_t keep_lo = p, keep_hi = p;
  if (v->sostype[k] == '1') {
    if (nz >= 2) {
      *infeasible = 1;
      return;
    }
  } else {
    if (nz >= 3 || (nz == 2 && p2 != p + 1)) {
      *infeasible = 1;
      return;
    }
    if (nz == 1) {
      // In a set that allows two neighbours, one nonzero at position 3 leaves positions 2 to 4
      // open. Nonzeros at 3 and 4 leave just those two.
      keep_lo = p - 1;
      keep_hi = p + 1;
    } else {
      keep_hi = p + 1;
    }
  }
  for (int64_t a = b; a < e && *infeasible == 0; ++a) {
    const int64_t pos = a - b;
    if (pos >= keep_lo && pos <= keep_hi) continue;
    const int32_t j = v->sosmem[a];
    if (j >= 0 && j < v->ncols && v->ub[j] >= 1e-10) mipprobe_change_bound(v, q, j, 'U', infeasible, 0.0, fixed, tightened);
  }
}

void literal_phase(ProbeView *v, ProbeQueues *q, int32_t *infeasible, int64_t *fixed, int64_t *tightened) {
  const int32_t n = v->ncols;
  // The changes made in this loop may push further literals, so it runs until the queue is dry or
  // a contradiction turns up.
  while (q->litq.count > 0 && *infeasible == 0) {
    const int32_t e = mipqueue_pop(&q->litq);
    v->work += 1;
    const int32_t j = e >= n ? e - n : e;
    const int32_t side = e >= n ? 1 : 0;
    if (v->ctype[j] != 'B') continue;
    mipprobe_propagate_cliques(v, v->main_cliques, q, j, side, infeasible, fixed, tightened);
    if (*infeasible == 0 && v->own_cliques != nullptr && v->own_cliques != v->main_cliques)
      mipprobe_propagate_cliques(v, v->own_cliques, q, j, side, infeasible, fixed, tightened);
    if (*infeasible == 0)
      mipprobe_propagate_indicators(v, q, j, side == 1 ? 'L' : 'U', infeasible, fixed, tightened);
  }
}

}  // namespace

void mipprobe_change_bound_implied(ProbeView *v, int32_t j, char s, ProbeQueues *q, int with_implications,
                                   double value, int32_t *infeasible, int64_t *fixed, int64_t *tightened) {
  const int32_t n = v->ncols;
  int32_t inf = 0;
  int64_t f = 0, t = 0;
  int32_t lit = -1, saved = 0;
  if (j < n) {
    // The literal is marked as queued for the length of the change, which keeps it out of the
    // literal queue. Its clique and indicator rules are run directly below instead.
    lit = s == 'L' ? n + j : j;
    saved = q->litq.marks[lit];
    q->litq.marks[lit] = 1;
  }
  mipprobe_change_bound(v, q, j, s, &inf, value, &f, &t);
  if (lit >= 0) q->litq.marks[lit] = saved;
  if (fixed != nullptr) *fixed += f;
  if (tightened != nullptr) *tightened += t;
  if (inf != 0) {
    // Pending entries belong to a state that is about to be undone, so they are dropped and do not
    // leak into the next probe.
    empty_queues(v, q);
    if (infeasible != nullptr) *infeasible = 1;
    return;
  }
  // Without an actual change there is nothing to follow up.
  if (f + t == 0) return;
  if (j < n && v->ctype[j] == 'B') {
    const int32_t side = s == 'U' ? 0 : 1;
    mipprobe_propagate_cliques(v, v->main_cliques, q, j, side, &inf, fixed, tightened);
    if (inf == 0 && v->own_cliques != nullptr && v->own_cliques != v->main_cliques)
      mipprobe_propagate_cliques(v, v->own_cliques, q, j, side, &inf, fixed, tightened);
    if (inf != 0) {
      empty_queues(v, q);
      if (infeasible != nullptr) *infeasible = 1;
      return;
    }
  }
  // This walks the whole current lists, not just column j, so binaries fixed by the cliques above
  // trigger their implications too.
  if (with_implications != 0) walk_implications(v, q, &inf, fixed, tightened);
  if (inf == 0) mipprobe_propagate_indicators(v, q, j, s, &inf, fixed, tightened);
  if (inf != 0) {
    empty_queues(v, q);
    if (infeasible != nullptr) *infeasible = 1;
  }
}

namespace {

// The fixings the clauses of pool force through state, taken back and
// applied again through the change lists.
void clause_fixings(ProbeView *v, ProbeQueues *q, ConflictPool *pool, ConflictState *state, int32_t *infeasible,
                    int64_t *fixed, int64_t *tightened, int32_t *applied) {
  const int32_t n = v->ncols;
  int cinf = 0;
  int64_t prop = 0;
  // Collects the bounds that the events replace; the loop below reads them back by event code. It
  // is attached only for this call.
  state->event_old = v->cold;
  mipconflict_propagate(v->cenv, pool, state, v->cevents, v->lb, v->ub, &cinf, &prop);
  state->event_old = nullptr;
  // The clauses wrote their fixings into the bounds: each is taken back
  // and applied again through the change lists, which the undo reads.
  int32_t k = 0;
  while (v->cevents->count > 0) {
    const int32_t e = mipqueue_pop(v->cevents);
    const bool lower = e >= n;
    const int32_t j = lower ? e - n : e;
    double &b = lower ? v->lb[j] : v->ub[j];
    v->ckeep[k] = e;
    v->ckeepval[k++] = b;
    // The old bound has to be back in place first. Otherwise mipprobe_change_bound would find no
    // gain and return, and neither the lists nor the activities would learn of the fixing.
    b = v->cold[e];
    v->work += 2;
  }
  int32_t inf = cinf != 0 ? 1 : 0;
  // After a contradiction the fixings stay taken back, so the bounds agree with what the change
  // lists record.
  for (int32_t a = 0; a < k && inf == 0; ++a) {
    const int32_t e = v->ckeep[a];
    const bool lower = e >= n;
    mipprobe_change_bound(v, q, lower ? e - n : e, lower ? 'L' : 'U', &inf, v->ckeepval[a], fixed, tightened);
  }
  *applied += k;
  if (inf != 0) {
    empty_queues(v, q);
    *infeasible = 1;
  }
}

}  // namespace

void mipprobe_apply_conflict_fixings(ProbeView *v, ProbeQueues *q, int32_t *infeasible, int64_t *fixed,
                                     int64_t *tightened, int32_t *applied) {
  *applied = 0;
  // The row clauses go first, and the conflict clauses run only if no contradiction came out of
  // them.
  if (*infeasible == 0 && v->rcstate != nullptr)
    clause_fixings(v, q, v->rcpool, v->rcstate, infeasible, fixed, tightened, applied);
  if (*infeasible == 0 && v->cstate != nullptr)
    clause_fixings(v, q, v->cpool, v->cstate, infeasible, fixed, tightened, applied);
}

void mipprobe_propagate(ProbeView *v, ProbeQueues *q, int32_t *infeasible, int64_t *fixed, int64_t *tightened) {
  const int32_t m = v->nrows;
  int32_t inf = 0;
  bool rows_popped = false;
  // Literals are drained before the first row and again after each one, so a row is evaluated on
  // bounds that already include the clique and indicator consequences.
  literal_phase(v, q, &inf, fixed, tightened);
  for (;;) {
    // Conflict clauses whenever the row queue runs empty; what they fix
    // goes through the literal and row phases again. Before the first row
    // is popped the clauses run again after every literal phase that left
    // the row queue empty, as long as they push literals.
    if (inf == 0 && q->rowq.count == 0 && (v->cstate != nullptr || v->rcstate != nullptr)) {
      int32_t applied = 0;
      mipprobe_apply_conflict_fixings(v, q, &inf, fixed, tightened, &applied);
      const bool pushed = q->litq.count > 0;
      if (inf == 0 && applied > 0) literal_phase(v, q, &inf, fixed, tightened);
      if (inf == 0 && pushed && !rows_popped && q->rowq.count == 0) continue;
    }
    if (inf != 0 || q->rowq.count == 0) break;
    rows_popped = true;
    const int32_t e = mipqueue_pop(&q->rowq);
    v->work += 1;
    // The entry's range selects the rule, in the order the queue was sized: row sides, the two
    // objective sides, then the special ordered sets.
    if (e < 2 * m)
      row_rule(v, q, e, &inf, fixed, tightened);
    else if (e < 2 * m + 2)
      objective_rule(v, q, e, &inf, fixed, tightened);
    else if (e - 2 * m - 2 < v->nsos)
      sos_rule(v, q, e - 2 * m - 2, &inf, fixed, tightened);
    if (inf == 0) literal_phase(v, q, &inf, fixed, tightened);
  }
  if (inf != 0) {
    empty_queues(v, q);
    *infeasible = 1;
  }
}

void mipprobe_apply_changes(ProbeView *v, ProbeQueues *q, int32_t count, const int32_t *columns, const char *senses,
                            const double *values, int implied, int32_t *infeasible, int64_t *fixed,
                            int64_t *tightened) {
  // Leftover entries would refer to an earlier set of bounds, so both calls that start a
  // propagation begin with empty queues.
  empty_queues(v, q);
  int32_t inf = 0;
  for (int32_t a = 0; a < count && inf == 0; ++a) {
    if (implied != 0)
      mipprobe_change_bound_implied(v, columns[a], senses[a], q, 0, values[a], &inf, fixed, tightened);
    else
      mipprobe_change_bound(v, q, columns[a], senses[a], &inf, values[a], fixed, tightened);
  }
  if (inf == 0 && implied != 0) {
    // The changes were made with implications switched off, so one walk over the finished lists
    // serves them all.
    walk_implications(v, q, &inf, fixed, tightened);
    // Entries before the mark are the given changes and their direct consequences. What the
    // propagation below adds or changes again ends up at or after it.
    mipprobe_set_mark(v->cur_lo);
    mipprobe_set_mark(v->cur_up);
  }
  if (inf == 0)
    mipprobe_propagate(v, q, &inf, fixed, tightened);
  else
    empty_queues(v, q);
  *infeasible = inf;
}

void mipprobe_apply_one(ProbeView *v, int32_t j, char s, ProbeQueues *q, double value, int implied,
                        int32_t *infeasible) {
  empty_queues(v, q);
  int32_t inf = 0;
  if (implied != 0) {
    // A single change walks its implications inside the call, so no separate walk is needed here
    // as in mipprobe_apply_changes.
    mipprobe_change_bound_implied(v, j, s, q, 1, value, &inf, nullptr, nullptr);
    mipprobe_set_mark(v->cur_lo);
    mipprobe_set_mark(v->cur_up);
  } else {
    mipprobe_change_bound(v, q, j, s, &inf, value, nullptr, nullptr);
  }
  if (inf == 0)
    mipprobe_propagate(v, q, &inf, nullptr, nullptr);
  else
    empty_queues(v, q);
  *infeasible = inf;
}

void mipprobe_undo(ProbeView *v) {
  const int32_t n = v->ncols;
  uint64_t work = 0;
  for (int pass = 0; pass < 2; ++pass) {
    const ProbeChangeList *l = pass == 0 ? v->cur_lo : v->cur_up;
    const bool lower = pass == 0;
    for (int32_t p = 0; p < l->count; ++p) {
      const int32_t j = l->indices[p];
      // Slack slots have no matrix entries, so mipprobe_change_bound moved no activity for them;
      // only their bounds go back.
      if (j >= n) continue;
      const double o = l->old_values[p], x = l->tracked[j];
      const bool was_inf = lower ? o <= -kInf : o >= kInf;
      for (int64_t e = v->colbeg[j]; e < v->colbeg[j] + v->colcnt[j]; ++e) {
        const int32_t i = v->colind[e];
        const double a = v->colval[e];
        const bool on_min = lower ? a > 0 : a < 0;
        double &act = on_min ? v->minact[i] : v->maxact[i];
        int32_t &cnt = on_min ? v->mininf[i] : v->maxinf[i];
        // The exact reverse of mipprobe_change_bound. A bound that was infinite gives up its whole
        // term and is counted again; a finite one gives back the difference, so 2 to 5 under
        // coefficient 3 had added 9 and now adds (2 - 5) * 3 = -9.
        if (was_inf) {
          act -= x * a;
          ++cnt;
        } else {
          act += (o - x) * a;
        }
      }
      work += 2 + 2 * uint64_t(v->colcnt[j]);
      if (v->cstate != nullptr)
        mipconflict_state_on_relax(v->cstate, j, lower ? 'L' : 'U', mipprobe_sink(v));
      if (v->rcstate != nullptr)
        mipconflict_state_on_relax(v->rcstate, j, lower ? 'L' : 'U', mipprobe_sink(v));
    }
  }
  v->work += work;
  // This must come after the loop, which needs the changed bounds still in the arrays and the old
  // ones still in the lists.
  mipprobe_set_undo(v->cur_lo, nullptr);
  mipprobe_set_undo(v->cur_up, nullptr);
  v->work += 2 * uint64_t(v->cur_lo->saved_count + v->cur_up->saved_count);
}

int mipprobe_lists_init(ZLVENV *env, ProbeLists *l, const ProbeView *v) {
  // Zeroing first lets mipprobe_lists_free run after a failure at any later step.
  std::memset(l, 0, sizeof(*l));
  // Row slacks have bounds in the same arrays as the columns, so a list needs room for both.
  const int32_t slots = v->ncols + v->nrows;
  int s = 0;
  for (int e = 0; e < 2 && s == 0; ++e) {
    // All six lists track the same two bound arrays, so changes recorded in one pair are seen
    // through the others as current values.
    s = mipprobe_list_init(env, &l->lo[e], slots, v->lb);
    if (s == 0) s = mipprobe_list_init(env, &l->up[e], slots, v->ub);
  }
  if (s == 0) s = mipprobe_list_init(env, &l->perm_lo, slots, v->lb);
  if (s == 0) s = mipprobe_list_init(env, &l->perm_up, slots, v->ub);
  if (s != 0) return s;
  l->buf_col = take<int32_t>(env, v->ncols);
  l->buf_sense = take<char>(env, v->ncols);
  l->buf_value = take<double>(env, v->ncols);
  l->rowscratch = take<int32_t>(env, 2 * int64_t(v->nrows));
  if (l->buf_col == nullptr || l->buf_sense == nullptr || l->buf_value == nullptr || l->rowscratch == nullptr)
    return 1001;
  // Only the first half is promised to be zero; whoever uses it has to leave it zero again.
  std::memset(l->rowscratch, 0, sizeof(int32_t) * size_t(v->nrows > 0 ? v->nrows : 1));
  return 0;
}

void mipprobe_lists_free(ZLVENV *env, ProbeLists *l) {
  for (int e = 0; e < 2; ++e) {
    mipprobe_list_clear(env, &l->lo[e]);
    mipprobe_list_clear(env, &l->up[e]);
  }
  mipprobe_list_clear(env, &l->perm_lo);
  mipprobe_list_clear(env, &l->perm_up);
  zlvsys_free(env->allocator, &l->buf_col);
  zlvsys_free(env->allocator, &l->buf_sense);
  zlvsys_free(env->allocator, &l->buf_value);
  zlvsys_free(env->allocator, &l->rowscratch);
}
