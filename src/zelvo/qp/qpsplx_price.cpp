// Pricing of the QP simplex: the entering variable of an iteration, the
// infeasibility of a candidate and the keys of the pricing heap.
#include <cmath>

#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/build.h"

namespace {

// Chooses the variable that enters the basis and keeps the pricing keys current. KKT indices cover
// primal columns 0..P-1, row duals P..K-1 and reduced costs K..K+P-1, so j and K + j form a
// complementary pair. In an ordinary iteration the primal pass reads the basic reduced cost of j
// and lets j enter, while the dual pass reads the basic value of j and lets K + j enter. The two
// key updates feed the heap that the selection uses while density is below 1; at higher density it
// scans the basis. Selection sets restoring, which the infeasibility function reads afterwards.
constexpr double kNoKey = 1e37;

int32_t kind_of(const ZLVLP *kkt, int32_t j) {
  const SimplexWork *w = kkt->simplex;
  return w != nullptr && w->icol != nullptr ? w->icol[j] : 0;
}

// Magnitudes of 1e20 and above count as no bound, so such a limit can never be violated.
bool bounded(double b) { return std::fabs(b) < 1e20; }

// What the key of a primal column reads, taken once per call.
struct Keys {
  // A negative entry means the variable is nonbasic.
  const int32_t *pos;   // basis position of every KKT variable
  const int32_t *stat;  // statuses
  const int32_t *kind;  // simplex work kinds, null: all 0
  const double *xb;     // basic values
  const double *wlb, *wub;
  double feas_tol;
  // K is the offset from a primal column to its reduced cost; open_pair is a primal column index,
  // negative when no pair is open.
  int32_t K, open_pair;
  bool primal_pass;
  Keys(const ZLVLP *kkt, const int32_t *map, bool pp)
      : pos(map),
        stat(solution_colstat(kkt->solution)),
        kind(kkt->simplex != nullptr ? kkt->simplex->icol : nullptr),
        xb(solution_basicval(kkt->solution)),
        wlb(kkt->qpsimplex->wlb),
        wub(kkt->qpsimplex->wub),
        feas_tol(kkt->qpsimplex->feas_tol),
        K(qppreso_layout(kkt)->rcbase),
        open_pair(kkt->qpsimplex->open_pair),
        primal_pass(pp) {}
  int32_t kind_at(int32_t v) const { return kind != nullptr ? kind[v] : 0; }
  // Key of primal column j: 1e37 no candidate, -1e37 take at once.
  double of(int32_t j) const {
    // A key is the negated violation, so a more negative key is a better candidate. At the lower
    // bound (status 0) a reduced cost of -0.4 gives -0.4, and at the upper bound (status 2) a
    // reduced cost of 0.4 also gives -0.4.
    if (primal_pass) {
      const int32_t q = pos[K + j];
      if (kind_at(j) != 0 || q < 0) return kNoKey;
      const double d = xb[q];
      switch (stat[j]) {
        case 0: return d;
        case 2: return -d;
        // A nonbasic column without bounds can move either way, so either sign of d counts. Beyond
        // ten tolerances it gets the smallest key there is and goes ahead of the bounded columns.
        case 3: {
          const double k = -std::fabs(d);
          return k < -10.0 * feas_tol ? -kNoKey : k;
        }
        default: return kNoKey;
      }
    }
    const int32_t q = pos[j];
    // The kind tested belongs to K + j, the variable that would enter, not to j whose value is
    // read.
    if (kind_at(K + j) != 0 || j == open_pair) return kNoKey;
    if (q < 0) return kNoKey;
    const double x = xb[q];
    // With a lower bound of 2 and a value of 1.5 the key is -0.5. A value within its bounds gets
    // 1e37 rather than zero.
    if (bounded(wlb[j]) && wlb[j] > x) return x - wlb[j];
    if (bounded(wub[j]) && wub[j] < x) return wub[j] - x;
    return kNoKey;
  }
};

// Both the head and the position map must exist, since the callers index them without further
// tests.
bool usable(const ZLVLP *kkt) {
  return kkt != nullptr && kkt->qpsimplex != nullptr && kkt->solution != nullptr &&
         kkt->lpdata != nullptr && qppreso_layout(kkt) != nullptr &&
         solution_head(kkt->solution) != nullptr && build_position_map(kkt) != nullptr;
}

void refresh(ZLVENV *env, QpSimplexState *s, int32_t count) {
  if (count > 0) dheap_refresh(env, &s->heap, s->keys, count, s->update_list);
}

}  // namespace

// Rekeys the columns whose basic member sits at one of the given positions, for use once basic
// values have changed there. Keys of other columns stay as they are, so a column whose member has
// left the basis has to go through qpsutil_keys_by_variable.
void qpsutil_keys_by_position(ZLVENV *env, ZLVLP *kkt, int32_t count, const int32_t *positions) {
  if (!usable(kkt) || positions == nullptr) return;
  const KktLayout *lay = qppreso_layout(kkt);
  const int32_t P = lay->primal, K = lay->rcbase, rows = kkt->lpdata->rows;
  QpSimplexState *s = kkt->qpsimplex;
  const int32_t *head = solution_head(kkt->solution);
  const int32_t *pos = build_position_map(kkt);
  const bool pp = qpsutil_is_primal_pass(kkt) != 0;
  const Keys keys(kkt, pos, pp);
  double *key = s->keys;
  int32_t *list = s->update_list;
  int32_t n = 0;
  if (pp) {
    for (int32_t t = 0; t < count; ++t) {
      const int32_t p = positions[t];
      if (p < 0 || p >= rows) continue;
      // The primal pass keys a column through its basic reduced cost: with K = 8, a head entry of
      // 10 rekeys column 2. Row duals and basic primal columns fall outside the range and are
      // skipped.
      const int32_t j = head[p] - K;
      if (j < 0 || j >= P) continue;
      key[j] = keys.of(j);
      list[n++] = j;
    }
  } else {
    for (int32_t t = 0; t < count; ++t) {
      const int32_t p = positions[t];
      if (p < 0 || p >= rows) continue;
      const int32_t j = head[p];
      if (j < 0 || j >= P) continue;
      key[j] = keys.of(j);
      list[n++] = j;
    }
  }
  detclock_charge(detmt_env_clock(env), uint64_t(count > 0 ? count : 0));
  refresh(env, s, n);
}

// Rekeys by the variable that could enter, which is the opposite member of the pair from the one
// found by position: primal columns in the primal pass, reduced costs in the dual pass. It also
// reaches columns that now have no candidate and writes 1e37 for them.
void qpsutil_keys_by_variable(ZLVENV *env, ZLVLP *kkt, int32_t count, const int32_t *vars) {
  if (!usable(kkt) || vars == nullptr) return;
  const KktLayout *lay = qppreso_layout(kkt);
  const int32_t P = lay->primal, K = lay->rcbase;
  QpSimplexState *s = kkt->qpsimplex;
  const int32_t *pos = build_position_map(kkt);
  const bool pp = qpsutil_is_primal_pass(kkt) != 0;
  const Keys keys(kkt, pos, pp);
  int32_t n = 0;
  for (int32_t t = 0; t < count; ++t) {
    const int32_t v = vars[t];
    int32_t j = -1;
    if (pp && v >= 0 && v < P) j = v;
    if (!pp && v >= K && v < K + P) j = v - K;
    if (j < 0) continue;
    s->keys[j] = keys.of(j);
    s->update_list[n++] = j;
  }
  detclock_charge(detmt_env_clock(env), uint64_t(count > 0 ? count : 0));
  refresh(env, s, n);
}

// Returns 1 with the variable in *entering, or 0 with -1 there. The order is fixed: an open pair
// first, then the restoration stack, then pricing.
int qpsutil_choose_entering(ZLVENV *env, QpSimplexState *st, ZLVLP *kkt, int32_t *entering) {
  if (entering != nullptr) *entering = -1;
  if (!usable(kkt) || st == nullptr || st != kkt->qpsimplex || entering == nullptr) return 0;
  const KktLayout *lay = qppreso_layout(kkt);
  const int32_t P = lay->primal, K = lay->rcbase, rows = kkt->lpdata->rows;
  const int32_t W = kkt->lpdata->wcols;
  const int32_t *head = solution_head(kkt->solution);
  const int32_t *stat = solution_colstat(kkt->solution);
  const double *xb = solution_basicval(kkt->solution);
  const int32_t *pos = build_position_map(kkt);
  const bool pp = qpsutil_is_primal_pass(kkt) != 0;
  const double tol = st->feas_tol;
  DetClock *clock = detmt_env_clock(env);
  int32_t e = -1;
  // Cleared up front, so that it is set on return only when the choice came from the restoration
  // stack.
  st->restoring = 0;

  // While a pair is open there is no pricing: the complement of the variable that left last has to
  // enter.
  if (st->open_pair >= 0) {
    st->partner_pos = -1;
    const int32_t last = st->last_leave;
    // Without a recorded leaving variable, the first pair with neither member basic supplies the
    // entering one.
    if (last < 0) {
      for (int32_t f = 0; f < P; ++f)
        if (pos[f] < 0 && pos[K + f] < 0) {
          e = pp ? K + f : f;
          break;
        }
      detclock_charge(clock, uint64_t(P));
    } else if (last < K) {
      // A row dual has no complement here, so its leaving yields no entering variable.
      e = last < P ? K + last : -1;
    } else if (last < K + P) {
      e = last - K;
    }
    *entering = e;
    return e >= 0 ? 1 : 0;
  }

  // Restoration stack, from the top. When the primal pass's stack empties,
  // the objective value is recomputed (the moved costs are back).
  int32_t &top = pp ? st->cost_count : st->bound_count;
  // top refers to the counter in the state, so popping below shortens the stored stack itself.
  const bool had_entries = top > 0;
  while (top > 0) {
    const int32_t q = st->stack[top - 1];
    const int32_t v = q >= 0 && q < rows ? head[q] : -1;
    // Stack entries are basis positions, whose occupant may have changed since the push. An entry
    // counts only if the variable there now is still marked; otherwise it is popped.
    if (pp && v >= 0 && v < P && st->cost_mark[v]) {
      e = K + v;
    } else if (!pp && v >= K && v < K + P && st->bound_mark[v - K]) {
      e = v - K;
    }
    if (e >= 0) {
      // The entry is not popped here, so the next call looks at it again.
      st->partner_pos = q;
      st->restoring = 1;
      *entering = e;
      return 1;
    }
    --top;
  }
  if (pp && had_entries) kkt->solution->dscalar[0] = qpsplx_objective(kkt, clock);

  if (st->density < 1.0) {
    const int32_t i = dheap_select(env, &st->heap, st->keys);
    // The heap's choice must still exceed the tolerance; a key of 1e37 or a tiny violation ends
    // pricing with no candidate.
    if (i >= 0 && i < P && st->keys[i] < -tol) {
      e = pp ? i : K + i;
      st->partner_pos = pos[pp ? K + i : i];
    }
    *entering = e;
    return e >= 0 ? 1 : 0;
  }

  // Starting at tol makes the strict comparison reject violations within tolerance, and on a tie
  // the lower position wins.
  double best = tol;
  int32_t bestpos = -1;
  for (int32_t p = 0; p < rows; ++p) {
    const int32_t v = head[p];
    if (v < 0 || v >= W) continue;
    double viol;
    if (pp) {
      if (v < K || v >= K + P || kind_of(kkt, v - K) != 0) continue;
      const int32_t j = v - K;
      const double d = xb[p];
      if (stat[j] == 0) {
        viol = -d;
      } else if (stat[j] == 2) {
        viol = d;
      } else if (stat[j] == 3) {
        viol = std::fabs(d);
        // Same rule as the -1e37 key: a clearly nonzero reduced cost of a free column ends the
        // scan at once.
        if (viol > 10.0 * tol) {
          bestpos = p;
          break;
        }
      } else {
        continue;
      }
    } else {
      if (v >= P || kind_of(kkt, K + v) != 0) continue;
      const double x = xb[p];
      viol = 0.0;
      if (bounded(st->wlb[v]) && st->wlb[v] - x > viol) viol = st->wlb[v] - x;
      if (bounded(st->wub[v]) && x - st->wub[v] > viol) viol = x - st->wub[v];
    }
    if (viol > best) {
      best = viol;
      bestpos = p;
    }
  }
  detclock_charge(clock, 2 * uint64_t(rows));
  if (bestpos >= 0) {
    const int32_t v = head[bestpos];
    e = pp ? v - K : K + v;
    st->partner_pos = bestpos;
  }
  *entering = e;
  return e >= 0 ? 1 : 0;
}

// Returns the amount by which the candidate is infeasible and, through dir, the direction in which
// it should move (1 up, -1 down, 0 none). It depends on the open pair and restoring flag left by
// the selection.
double qpsutil_infeasibility(const ZLVLP *kkt, int32_t var, int32_t pos, int32_t *dir) {
  int32_t dummy = 0;
  int32_t &d = dir != nullptr ? *dir : dummy;
  d = 0;
  if (!usable(kkt)) return 0.0;
  const KktLayout *lay = qppreso_layout(kkt);
  const int32_t P = lay->primal, K = lay->rcbase, m = lay->m;
  const int32_t W = kkt->lpdata->wcols, rows = kkt->lpdata->rows;
  if (var < 0 || var >= W) return 0.0;
  const QpSimplexState *s = kkt->qpsimplex;
  const int32_t *stat = solution_colstat(kkt->solution);
  const double *xb = solution_basicval(kkt->solution);
  const double val = pos >= 0 && pos < rows ? xb[pos] : 0.0;
  const bool pp = qpsutil_is_primal_pass(kkt) != 0;
  if (s->open_pair >= 0) {
    // Only primal columns and their reduced costs have a direction; a
    // row dual gets none.
    if (var < P)
      d = stat[var] == 0 ? 1 : stat[var] == 2 ? -1 : 0;
    else if (var >= K && var < K + P)
      d = stat[var - K] == 0 ? 1 : -1;
    return 0.0;
  }
  if (!s->restoring) {
    if (pp) {
      if (var >= P) return 0.0;
      if (stat[var] == 0) {
        d = 1;
        return -val;
      }
      if (stat[var] == 2) {
        d = -1;
        return val;
      }
      // A free column moves against the sign of its reduced cost: -3 gives direction 1 and amount
      // 3.
      d = val <= 0.0 ? 1 : -1;
      return std::fabs(val);
    }
    // In the dual pass the violation is that of the basic variable at pos; var is only
    // range-checked.
    const int32_t v = pos >= 0 && pos < rows ? solution_head(kkt->solution)[pos] : -1;
    if (v < 0 || v >= W) return 0.0;
    if (bounded(s->wlb[v]) && val < s->wlb[v]) {
      d = 1;
      return s->wlb[v] - val;
    }
    if (bounded(s->wub[v]) && val > s->wub[v]) {
      d = -1;
      return val - s->wub[v];
    }
    return 0.0;
  }
  if (pp) {
    if (var < K || var >= K + P) return 0.0;
    const int32_t r = m + (var - K);
    // Restoring a cost measures how far the working right-hand side is from the stored one: 4
    // against 4.5 gives -0.5, hence direction 1 and amount 0.5.
    const double amount = kkt->lpdata->rhs[r] - s->wrhs[r];
    if (amount <= 0.0) {
      d = 1;
      return -amount;
    }
    d = -1;
    return amount;
  }
  // Restoring a bound in the dual pass: the status of the entering primal column gives the
  // direction, and the value at pos gives the signed amount.
  if (stat[var] == 0) {
    d = 1;
    return -val;
  }
  d = -1;
  return val;
}
