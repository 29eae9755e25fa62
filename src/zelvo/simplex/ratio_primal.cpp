// Primal ratio tests and the crossover's leaving test.
#include "zelvo/simplex/ratio_primal.h"

#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/perturb.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/ratio.h"

using namespace pricecore;

namespace {

// Serves as an infinite ratio or distance: a step that reaches it without a leaving row is
// reported as unbounded, status 2.
constexpr double kNone = 1e75;
constexpr double kInf = 1e20;
constexpr double kTiny = 1e-13;

// The test for positive work comes before the cast, since a negative count would wrap to a huge
// uint64_t charge.
void charge(DetClock *clock, int64_t work) {
  if (work > 0) detclock_charge(clock, uint64_t(work));
}

bool is_finite_bound(double b) { return b > -kInf && b < kInf; }


// A result of -1 puts every column outside the preference, so weight() returns the same constant
// for all rows and the pivot size alone decides.
int32_t preference(const ZLVLP *lp, const RatioTest *rec) {
  const SimplexWork *w = lp->simplex;
  if (w != nullptr && (w->markowitz >= 0.1 || w->no_preference != 0)) return -1;
  return rec->prefer_count;
}

// Sparsity weight of basic column k: dense structural columns leave first.
double weight(const RatioTest *rec, int32_t pref, int32_t k) {
  // Slacks and columns outside the preference get just under 0.5, so a structural column with one
  // nonzero (0.5) barely beats a slack with the same pivot. Ten nonzeros give 9.5, and 50 or more
  // give 50.
  if (k < 0 || k >= pref) return 0.4999;
  const int32_t c = rec->colcount != nullptr ? rec->colcount[k] : 1;
  return c <= 49 ? double(c) - 0.5 : 50.0;
}

// The primal work's current feasibility tolerance over EPRHS, at least 1.
double tol_factor(ZLVENV *env, const ZLVLP *lp) {
  // Scales the cutoffs when the phase works with a loosened tolerance: phase_tol 1e-5 over EPRHS
  // 1e-6 gives 10, which lifts the 1e-9 pivot cutoff to 1e-8.
  double ep = 1e-6;
  if (env != nullptr) zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &ep);
  if (lp->primal == nullptr || ep <= 0.0) return 1.0;
  const double f = lp->primal->phase_tol / ep;
  return f > 1.0 ? f : 1.0;
}

// Candidate collection shared by the tests: rows whose basic variable has
// a finite bound in the direction of motion. H the largest candidate
// magnitude, G the largest magnitude of the other entries.
struct Collect {
  int32_t count = 0;
  double H = 0.0, G = 0.0;
  double big() const { return H > G ? H : G; }
};

// Fills three parallel arrays in the order of alpha's index list. With dir 'I', a = 2, x = 5 and a
// lower bound of 1 the ratio is (5 - 1) / 2 = 2; a value already past its bound gives a negative
// ratio. Entries without a finite bound ahead, or beyond the room, count only towards G.
Collect collect(const DenseIndexedVec *alpha, const double *x, const double *lo,
                const double *up, int dir, int32_t *rows, double *ratios, double *mags,
                int32_t room, double tau, DetClock *clock) {
  Collect c;
  const int32_t nnz = alpha->nnz > 0 ? alpha->nnz : 0;
  for (int32_t k = 0; k < nnz; ++k) {
    const int32_t i = alpha->indices[k];
    const double a = alpha->values[i];
    const double mag = std::fabs(a);
    // Entries at or below tau enter neither H nor G, which also keeps the divisions below away
    // from zero.
    if (mag <= tau) continue;
    // The basic variable falls for 'I' with a > 0 (and for 'D' with a < 0).
    const bool falls = dir == 'I' ? a > 0.0 : a < 0.0;
    const double b = falls ? lo[i] : up[i];
    if (!is_finite_bound(b) || c.count >= room) {
      if (mag > c.G) c.G = mag;
      continue;
    }
    rows[c.count] = i;
    ratios[c.count] = falls ? (x[i] - b) / mag : (b - x[i]) / mag;
    mags[c.count] = mag;
    ++c.count;
    if (mag > c.H) c.H = mag;
  }
  charge(clock, 3 * int64_t(nnz));
  return c;
}

// Harris bound over candidates with magnitude above tau (and, with a
// state array, state below 2); 1e75 without such candidates.
double harris(const RatioTest *rec, int32_t count, double tau, const int32_t *state) {
  // The minimum of t + tol / p over the eligible candidates; with tol 1e-6, t = 2 and p = 0.5 the
  // bound is 2.000002. The comparison is multiplied through by p, which is positive here, so a
  // division is needed only when the bound drops.
  double v = kNone;
  bool first = true;
  for (int32_t c = 0; c < count; ++c) {
    if (state != nullptr && state[c] >= 2) continue;
    const double p = rec->cand_pivot[c];
    if (p <= tau) continue;
    const double t = rec->cand_ratio[c];
    if (first) {
      v = t + rec->tol / p;
      first = false;
    } else if (rec->tol < (v - t) * p) {
      v = t + rec->tol / p;
    }
  }
  return v;
}

// Leaving bound after a phase-2 step: 2 when the new value is nearer to
// the upper bound than to the lower, else 0.
int32_t leaving_bound_phase2(double xnew, double l, double u) {
  // An infinite bound counts as 1e75 away, so a single finite bound wins; a tie, or two infinite
  // bounds, yields 0.
  const double du = is_finite_bound(u) ? std::fabs(u - xnew) : kNone;
  const double dl = is_finite_bound(l) ? std::fabs(xnew - l) : kNone;
  return du < dl ? 2 : 0;
}

// Bound code for a step without a leaving row, taken from the entering column q: 3 if it is free
// both ways, else the bound it moves towards.
int32_t no_row_bound(const ZLVLP *lp, int dir, int32_t q) {
  const LpData *d = lp->lpdata;
  if (q >= 0 && q < d->wcols && !is_finite_bound(d->lb[q]) && !is_finite_bound(d->ub[q])) return 3;
  return dir == 'I' ? 2 : 0;
}

}  // namespace

// Collects the candidates, computes the Harris bound, then takes the best weighted pivot among the
// ratios within it. Status 0 with chosen still -1 means that the entering variable goes to its
// other bound. On 9003 from the last checks chosen and step are already filled in, so the status
// must be read first.
int ratio_primal(ZLVENV *env, RatioTest *rec, ZLVLP *lp, int dir, const DenseIndexedVec *alpha,
                 int32_t q, double dq, double dist) {
  if (rec == nullptr || lp == nullptr || lp->solution == nullptr || alpha == nullptr) return 1009;
  if (dir != 'I' && dir != 'D') return 1003;
  DetClock *clock = clock_of(env);
  const int32_t pref = preference(lp, rec);
  ratio_reset(rec);
  const SolutionRecord *s = lp->solution;
  const double *x = solution_basicval(s);
  const double *lo = basic_lower(s);
  const double *up = basic_upper(s);
  const int32_t *head = solution_head(s);
  const double f = tol_factor(env, lp);
  const double delta = rec->tol;
  const Collect c = collect(alpha, x, lo, up, dir, rec->cand_index, rec->cand_ratio,
                            rec->cand_pivot, rec->capacity, kTiny, clock);
  rec->candidates = c.count;
  const double big = c.big();
  rec->largest_pivot = big;
  // No usable pivot: the entering variable runs to its other bound.
  if (c.H < 1e-9 * f) {
    // Candidates exist but the whole column is tiny, so neither a pivot nor an unbounded direction
    // can be trusted.
    if (c.count > 0 && big < 0.001) return 9003;
    rec->step = dist;
    rec->objchange = dq * dist;
    rec->leaving_bound = no_row_bound(lp, dir, q);
    return dist >= kNone ? 2 : 0;
  }
  // The cutoff grows with the column: a largest entry of 1e4 gives about 1e-9. If no candidate
  // passes, the weaker scaling gives 1.1e-12 for the same column, so that small pivots can still
  // set the bound.
  double tau = (big + 1.0) * kTiny;
  bool any = false;
  for (int32_t k = 0; k < c.count && !any; ++k) any = rec->cand_pivot[k] > tau;
  if (!any) tau = kTiny * (1.0 + 0.001 * big);
  PerturbState *ps = lp->primal != nullptr ? &lp->primal->perturbation : nullptr;
  // Each candidate's bound is shifted at most once, so the choice settles.
  for (int32_t round = 0;; ++round) {
  double v = harris(rec, c.count, tau, nullptr);
  // Candidates slightly past their bounds can make the Harris bound negative; it is clipped so
  // that the comparison with dist and the choice below start from a step of at least zero.
  if (v < 0.0) v = 0.0;
  rec->harris = v;
  // A distance that is smaller than the bound (not merely equal to it)
  // flips the entering variable.
  if (dist * (1.0 + 0x1p-52) < v) {
    rec->step = dist;
    rec->objchange = dq * dist;
    rec->leaving_bound = no_row_bound(lp, dir, q);
    return 0;
  }
  // Second Harris pass: a larger pivot is worth a slightly longer step. A pivot of 0.5 in a column
  // of 10 nonzeros scores 4.75 and beats a slack's pivot of 2, which scores about 1. Equal scores
  // keep the earlier candidate.
  int32_t best = -1;
  double score = -1.0;
  for (int32_t k = 0; k < c.count; ++k) {
    if (rec->cand_ratio[k] > v) continue;
    const int32_t i = rec->cand_index[k];
    const double sc = rec->cand_pivot[k] * weight(rec, pref, head[i]);
    if (sc > score) {
      score = sc;
      best = k;
    }
  }
  charge(clock, 2 * int64_t(c.count));
  if (best < 0) {
    // Every candidate lies above the clipped bound: the nearest one leaves.
    for (int32_t k = 0; k < c.count; ++k)
      if (best < 0 || rec->cand_ratio[k] < rec->cand_ratio[best]) best = k;
  }
  const int32_t r = rec->cand_index[best];
  const double t = rec->cand_pivot[best];
  rec->chosen = r;
  rec->step = rec->cand_ratio[best];
  // dq is negative, so a forward step lowers the objective and a positive change means a step the
  // wrong way.
  rec->objchange = dq * rec->step;
  // A step the wrong way, or one that worsens the objective, shifts the
  // violated bound of the leaving variable and the choice is made again.
  const double o0 = rec->objchange;
  // The smaller of 1e-6 and ten times the tolerance limits the objective change: a tolerance of
  // 1e-9 makes it 1e-8.
  const bool wrong = rec->step < -10.0 * delta || o0 > 10.0 * delta || o0 > 1e-6;
  // Variables whose icol entry is 2 are excluded from bound shifting.
  const bool pinned = lp->simplex != nullptr && lp->simplex->icol != nullptr && head[r] >= 0 &&
                      head[r] < lp->lpdata->icols && lp->simplex->icol[head[r]] == 2;
  if (wrong && !pinned && round < c.count && ps != nullptr && ps->shifting != 0 &&
      ps->shifts < ps->shift_limit && shift_bound(ps, lp, r) == 1) {
    // The ratio has to be rebuilt from the shifted bound before the next round, otherwise the same
    // row would look just as wrong again. The absolute value keeps it from being negative.
    const double a = alpha->values[r];
    const bool falls = (dir == 'I') == (a > 0.0);
    rec->cand_ratio[best] = falls ? std::fabs(x[r] - lo[r]) / std::fabs(a) : std::fabs(up[r] - x[r]) / std::fabs(a);
    continue;
  }
  const double o = rec->objchange;
  // The rows that could block are negligible beside those without a bound ahead, so the direction
  // counts as unbounded: with f = 1, H = 1e-8 against big = 1e6 gives 1e-14, below 1e-13.
  if ((o > 100.0 || t < 0.1 || c.H < 0.1) && c.H / big < kTiny * f) return 2;
  // The pivot must be large enough in itself and relative to the column: 0.001 passes alone but
  // fails beside an entry of 1e6.
  if (t < 1e-8 || t / big < 1e-8) return 9003;
  if (!rec->relaxed && (o > 1e-6 || o > 10.0 * delta || rec->step < -10.0 * delta)) return 9003;
  const double a = alpha->values[r];
  const double xnew = dir == 'I' ? x[r] - rec->step * a : x[r] + rec->step * a;
  rec->leaving_bound = leaving_bound_phase2(xnew, lo[r], up[r]);
  return 0;
  }
}

// The phase-1 objective is piecewise linear in the step, so the test may walk past breakpoints
// while the slope stays negative. Each round takes the group of rows within the Harris bound and
// either passes it or picks the leaving row from it.
int ratio_primal_phase1(ZLVENV *env, RatioTest *rec, ZLVLP *lp, int dir,
                        const DenseIndexedVec *alpha, double dq, double dist) {
  if (rec == nullptr || lp == nullptr || lp->solution == nullptr || alpha == nullptr) return 1009;
  if (dir != 'I' && dir != 'D') return 1003;
  DetClock *clock = clock_of(env);
  const int32_t pref = preference(lp, rec);
  ratio_reset(rec);
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  const double *x = solution_basicval(s);
  const double *lo = basic_lower(s);
  const double *up = basic_upper(s);
  const double *cost = solution_basiccost(s);
  const int32_t *head = solution_head(s);
  const PrimalSimplexWork *pw = lp->primal;
  const double f = tol_factor(env, lp);
  const double delta = rec->tol;
  const int32_t Nslack = d->icols;
  const Collect c = collect(alpha, x, lo, up, dir, rec->cand_index, rec->cand_ratio,
                            rec->cand_pivot, rec->capacity, kTiny, clock);
  rec->candidates = c.count;
  const double big = c.big();
  rec->largest_pivot = big;
  if (c.H < 1e-9 * f) {
    if (c.count > 0 && big < 0.001) return 9003;
    rec->step = dist;
    rec->objchange = dq * dist;
    rec->leaving_bound = dir == 'I' ? 2 : 0;
    return dist >= kNone ? 2 : 0;
  }
  const double tau = (0.001 * big + 1.0) * kTiny;
  // State 0 is untouched, 1 has been passed once and waits at its second bound, 2 is finished. The
  // early returns above come before any state is written, so they leave the array zero.
  int32_t *state = rec->cand_state;
  int32_t *flips = rec->flip_list;
  // A row can be passed at two breakpoints and is then listed twice, hence twice the capacity.
  const int32_t flip_room = 2 * rec->capacity;
  int32_t nflip = 0;
  double slope = dq;
  double last = 0.0;
  int32_t chosen = -1;
  int32_t groups = 0;
  int64_t work = 0;
  for (;;) {
    const double t = harris(rec, c.count, tau, state);
    work += c.count;
    if (dist < t) {
      // The entering variable reaches its other bound first.
      if (groups > 0)
        for (int32_t k = 0; k < c.count; ++k)
          if (state[k] == 0 && rec->cand_ratio[k] <= t && nflip < flip_room)
            flips[nflip++] = rec->cand_index[k];
      break;
    }
    // The group at this breakpoint.
    double grown = slope;
    int32_t members = 0;
    for (int32_t k = 0; k < c.count; ++k) {
      if (state[k] >= 2 || rec->cand_ratio[k] > t) continue;
      const int32_t kb = head[rec->cand_index[k]];
      // Each member raises the slope by its pivot, or twice that for columns from Nslack on. From
      // a slope of -3, pivots 1 and 1.5 give -0.5 and the group can be passed; a further pivot of
      // 1 gives 0.5 and the walk stops there.
      grown += kb < Nslack ? rec->cand_pivot[k] : 2.0 * rec->cand_pivot[k];
      ++members;
    }
    // Reached when the candidates are used up and dist is infinite; chosen stays -1 and the end of
    // the function reports the outcome.
    if (members == 0) break;
    if (grown >= -1e-6 || rec->longstep == 0) {
      double best = 0.0;
      for (int32_t k = 0; k < c.count; ++k) {
        if (state[k] >= 2 || rec->cand_ratio[k] > t) continue;
        const int32_t kb = head[rec->cand_index[k]];
        const double p = rec->cand_pivot[k];
        // Preferred columns compete by weighted pivot. Others need 0.4999 p above the best score
        // and then set it to p itself: after p = 1, a pivot of 1.5 (0.75) does not replace it,
        // while 2.1 (1.05) does.
        if (kb < pref) {
          const double sc = p * weight(rec, pref, kb);
          if (sc > best) {
            best = sc;
            chosen = k;
          }
        } else if (0.4999 * p > best ||
                   (double(kb) * 0.4999 > double(Nslack) && std::fabs(p - best) <= 1e-10)) {
          best = p;
          chosen = k;
        }
      }
      // No score was accepted; the first member is taken, so a nonempty group still yields a
      // leaving row.
      if (chosen < 0) {
        for (int32_t k = 0; k < c.count; ++k)
          if (state[k] < 2 && rec->cand_ratio[k] <= t) {
            chosen = k;
            break;
          }
      }
      break;
    }
    // Pass the group: rows infeasible now and boxed may be crossed once more.
    for (int32_t k = 0; k < c.count; ++k) {
      if (state[k] >= 2 || rec->cand_ratio[k] > t) continue;
      const int32_t i = rec->cand_index[k];
      const int32_t kb = head[i];
      if (nflip < flip_room) flips[nflip++] = i;
      if (state[k] == 1) {
        state[k] = 2;
        continue;
      }
      const bool boxed = pw != nullptr && kb >= 0 && kb < d->wcols && is_finite_bound(pw->lower[kb]) &&
                         is_finite_bound(pw->upper[kb]);
      // The row gets a second breakpoint at its far bound, measured from the current x because
      // ratios are total step lengths. A falling row with x = 12, pw->lower 0 and pivot 2 comes
      // back with ratio 6.
      if (cost != nullptr && cost[i] != 0.0 && boxed) {
        state[k] = 1;
        const double a = alpha->values[i];
        const bool falls = dir == 'I' ? a > 0.0 : a < 0.0;
        const double other = falls ? pw->lower[kb] : pw->upper[kb];
        rec->cand_ratio[k] = std::fabs(x[i] - other) / rec->cand_pivot[k];
      } else {
        state[k] = 2;
      }
    }
    // The stretch just walked is charged at the old slope, so this must precede the update of
    // slope. With slope -3 up to step 2 and -0.5 from there to step 4 the change is -6 - 1 = -7.
    rec->objchange += slope * (t - last);
    last = t;
    slope = grown;
    ++groups;
  }
  // A leaving row that is feasible within the tolerance but gives a step
  // the wrong way has its bound shifted, and the row with the largest
  // pivot under the new Harris bound is chosen again.
  PerturbState *ps = lp->primal != nullptr ? &lp->primal->perturbation : nullptr;
  for (int32_t round = 0; chosen >= 0 && round < c.count; ++round) {
    const int32_t r = rec->cand_index[chosen];
    if (!(rec->cand_ratio[chosen] < -1e-10) || ps == nullptr || ps->shifting == 0 ||
        ps->shifts >= ps->shift_limit)
      break;
    // A nonzero basic cost marks a row that is infeasible in this phase; its bound is left alone.
    if (cost != nullptr && cost[r] != 0.0) break;
    if (x[r] < lo[r] - delta || x[r] > up[r] + delta) break;
    const int32_t kb = head[r];
    if (lp->simplex != nullptr && lp->simplex->icol != nullptr && kb >= 0 && kb < d->icols &&
        lp->simplex->icol[kb] == 2)
      break;
    if (shift_bound(ps, lp, r) != 1) break;
    const double a = alpha->values[r];
    const bool falls = dir == 'I' ? a > 0.0 : a < 0.0;
    rec->cand_ratio[chosen] =
        falls ? (x[r] - lo[r]) / rec->cand_pivot[chosen] : (up[r] - x[r]) / rec->cand_pivot[chosen];
    const double t = harris(rec, c.count, tau, state);
    int32_t again = -1;
    for (int32_t k = 0; k < c.count; ++k) {
      if (state[k] >= 2 || rec->cand_pivot[k] <= tau || rec->cand_ratio[k] > t) continue;
      if (again < 0 || rec->cand_pivot[k] > rec->cand_pivot[again]) again = k;
    }
    work += 2 * int64_t(c.count);
    if (again < 0) break;
    chosen = again;
  }
  // The next test relies on zero states, so they are cleared before any of the returns below.
  for (int32_t k = 0; k < c.count; ++k) state[k] = 0;
  work += c.count;
  charge(clock, work);
  rec->flip_count = nflip;
  rec->passed = nflip;
  if (chosen < 0) {
    // No row leaves: the rest of the way to the opposite bound is charged at the current slope.
    rec->objchange += slope * (dist - last);
    rec->step = dist;
    rec->leaving_bound = dir == 'I' ? 2 : 0;
    if (big < 0.001) return 9003;
    return dist >= kNone ? 2 : 0;
  }
  const int32_t r = rec->cand_index[chosen];
  const double t = rec->cand_pivot[chosen];
  rec->chosen = r;
  rec->step = rec->cand_ratio[chosen];
  rec->objchange += slope * (rec->step - last);
  const double F = rec->objchange;
  if (t < 1e-8 || t / big < 1e-8) return 9003;
  if (!rec->relaxed && (F > 1e-6 || F > 10.0 * delta || rec->step < -10.0 * delta)) return 9003;
  const int32_t kb = head[r];
  // The upper bound is taken when it is the only finite one or at least as near as the lower. A
  // tie thus goes to the upper bound, unlike in phase 2.
  rec->leaving_bound = 0;
  if (pw != nullptr && kb >= 0 && kb < d->wcols && is_finite_bound(pw->upper[kb])) {
    const double a = alpha->values[r];
    const double xnew = dir == 'I' ? x[r] - rec->step * a : x[r] + rec->step * a;
    if (!is_finite_bound(pw->lower[kb]) ||
        std::fabs(pw->upper[kb] - xnew) <= std::fabs(xnew - pw->lower[kb]))
      rec->leaving_bound = 2;
  }
  return 0;
}

// dest needs room for flip_count entries, at most twice the record's capacity, and may receive a
// row twice.
int32_t ratio_primal_flips(const RatioTest *rec, int32_t *dest, DetClock *clock) {
  if (rec == nullptr) return 0;
  for (int32_t k = 0; k < rec->flip_count; ++k) dest[k] = rec->flip_list[k];
  charge(clock, rec->flip_count);
  return rec->flip_count;
}

// The first collection serves to measure the largest entry; the second overwrites the arrays with
// a cutoff scaled to it, about 1e-11 for an entry of 1e5. The bound is not clipped and can be
// negative. bound may be null, count may not.
double pleave_harris(const DenseIndexedVec *alpha, const double *x, const double *lower,
                     const double *upper, int dir, int32_t *count, double tol, double *bound,
                     int32_t *rows, double *ratios, double *mags, DetClock *clock) {
  const int32_t room = alpha->nnz > 0 ? alpha->nnz : 0;
  Collect c = collect(alpha, x, lower, upper, dir, rows, ratios, mags, room, kTiny, clock);
  const double seen = c.big();
  if (seen > kTiny)
    c = collect(alpha, x, lower, upper, dir, rows, ratios, mags, room,
                kTiny * (1.0 + 0.001 * seen), clock);
  double v = kNone;
  for (int32_t k = 0; k < c.count; ++k) {
    const double p = mags[k], t = ratios[k];
    if (k == 0 || tol < (v - t) * p) v = t + tol / p;
  }
  *count = c.count;
  if (bound != nullptr) *bound = v;
  return v;
}
