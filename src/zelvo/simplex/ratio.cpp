// Ratio-test record and the dual ratio tests.
#include "zelvo/simplex/ratio.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/perturb.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/simparam.h"

using namespace pricecore;

namespace {

constexpr double kNone = 1e75;
constexpr double kUsed = 1e37;
constexpr double kInf = 1e20;

void charge(DetClock *clock, int64_t work) {
  if (work > 0) detclock_charge(clock, uint64_t(work));
}

uint64_t round16(uint64_t b) { return (b + 15) & ~uint64_t(15); }

// Bounds of working column j: explicit for structural and range columns,
// [0, inf) for slacks, [0, 0] for artificial columns.
void col_bounds(const ZLVLP *lp, int32_t j, double *l, double *u) {
  const LpData *d = lp->lpdata;
  if (j < d->wcols) {
    *l = d->lb[j];
    *u = d->ub[j];
  } else if (j < d->icols) {
    *l = 0.0;
    *u = kInf;
  } else {
    *l = 0.0;
    *u = 0.0;
  }
}

bool boxed(const ZLVLP *lp, int32_t j, double *range) {
  if (j >= lp->lpdata->wcols) return false;
  double l, u;
  col_bounds(lp, j, &l, &u);
  if (l <= -kInf || u >= kInf) return false;
  *range = u - l;
  return true;
}

// Sparsity weight of a candidate column in the dual tests.
double weight(const ZLVLP *lp, const RatioTest *rec, int32_t pref, int32_t j, bool typed) {
  if (j >= pref) return 0.4999;
  const int32_t c = rec->colcount != nullptr ? rec->colcount[j] : 1;
  double w = c <= 49 ? double(c) - 0.5 : 50.0;
  const char *ctype = lp->lpdata->ctype;
  if (typed && ctype != nullptr && j < lp->lpdata->cols) w *= ctype[j] == 'C' ? 1.1 : 2.1;
  return w;
}

// The tolerance factor of the dual tests.
double tol_factor(ZLVENV *env, const ZLVLP *lp) {
  const double ep = simparam::dbl_or<ZLV_PARAM_EPOPT>(env, 1e-6);
  if (lp->dual == nullptr || ep <= 0.0) return 1.0;
  const double f = lp->dual->tol_ratio / ep;
  return f > 1.0 ? f : 1.0;
}

// Whether statuses of wrong-sign entries are looked at (free columns or
// primal superbasics exist).
bool look_at_status(const ZLVLP *lp) {
  const SimplexWork *w = lp->simplex;
  if (w != nullptr && w->counter[1] != 0) return true;
  return lp->solution != nullptr && lp->solution->plist.count > 0;
}


int32_t preference(const ZLVLP *lp, const RatioTest *rec) {
  const SimplexWork *w = lp->simplex;
  if (w != nullptr && (w->markowitz >= 0.1 || w->no_preference != 0)) return -1;
  return rec->prefer_count;
}

// First pass of the dual tests over the pivot row: candidates with their
// ratios and magnitudes, the Harris bound O and the magnitude Q that set
// it, the largest candidate N and the largest ineligible magnitude P.
// first_flag admits entries of the direction's sign, second_flag those of
// the other sign (phase 1); with null flags the phase-2 rule applies.
struct Pass {
  int32_t count = 0;
  int32_t open = 0;  // candidates of the front block (all without one)
  double O = kNone, Q = 0.0, N = 0.0, P = 0.0;
};

// Swaps candidate positions a and b.
void swap_candidates(RatioTest *rec, int32_t a, int32_t b) {
  if (a == b) return;
  std::swap(rec->cand_index[a], rec->cand_index[b]);
  std::swap(rec->cand_ratio[a], rec->cand_ratio[b]);
  std::swap(rec->cand_pivot[a], rec->cand_pivot[b]);
}

// Long pivot rows: the open candidates with ratio at most O move to the
// front block, so that the stages scan that block alone. Returns its size.
// The stages charge the candidates they scan under the bound, as without
// the block.
int32_t gather_front(RatioTest *rec, double O) {
  int32_t open = 0;
  for (int32_t c = 0; c < rec->candidates; ++c)
    if (rec->cand_ratio[c] < kUsed && rec->cand_ratio[c] <= O) swap_candidates(rec, open++, c);
  return open;
}

Pass first_pass(RatioTest *rec, const ZLVLP *lp, int dir, const DenseIndexedVec *alpha,
                const double *d, double tau, const int32_t *flag1, const int32_t *flag2,
                DetClock *clock, bool front = false) {
  Pass ps;
  const int32_t *stat = solution_colstat(lp->solution);
  const bool status_rule = look_at_status(lp);
  const double delta = rec->tol;
  for (int32_t k = 0; k < alpha->nnz; ++k) {
    const int32_t j = alpha->indices[k];
    const double a = alpha->values[j];
    const double mag = std::fabs(a);
    if (mag <= tau) continue;
    // Artificial columns (bounds 0 and 0) never enter.
    if (j >= lp->lpdata->icols) continue;
    const bool right = dir == 'I' ? a > 0.0 : a < 0.0;
    bool admit;
    if (flag1 != nullptr)
      admit = right ? flag1[j] != 0 : flag2[j] != 0;
    else
      admit = right || (status_rule && stat[j] == 3);
    if (!admit) {
      if (mag > ps.P) ps.P = mag;
      continue;
    }
    const double t = dir == 'I' ? d[j] / a : -d[j] / a;
    const int32_t c = ps.count++;
    rec->cand_index[c] = j;
    rec->cand_ratio[c] = t;
    rec->cand_pivot[c] = mag;
    if (mag > ps.N) ps.N = mag;
    if (c == 0) {
      ps.O = t + delta / mag;
      ps.Q = mag;
    } else if (delta < (ps.O - t) * mag) {
      ps.O = t + delta / mag;
      ps.Q = mag;
    }
    // The running bound only falls, so a candidate left behind stays above it.
    if (front && t <= ps.O) swap_candidates(rec, ps.open++, c);
  }
  if (!front) ps.open = ps.count;
  charge(clock, 4 * int64_t(alpha->nnz) + 3 * int64_t(ps.count));
  return ps;
}

// Harris bound over the open candidates whose magnitude exceeds tol.
double harris(const RatioTest *rec, double delta, double tol) {
  double O = kNone;
  bool first = true;
  for (int32_t c = 0; c < rec->candidates; ++c) {
    const double t = rec->cand_ratio[c], p = rec->cand_pivot[c];
    if (t >= kUsed || p <= tol) continue;
    if (first || delta < (O - t) * p) {
      O = t + delta / p;
      first = false;
    }
  }
  return O;
}

// Final checks of the dual tests.
int final_checks(const RatioTest *rec, double U, double V, double N, double M, double f,
                 double step_bound, double delta, int pending) {
  if ((V < -100.0 || U < 0.1 || N < 0.1) && M > 0.0 && N / M < 1e-13 * f)
    return step_bound >= kNone ? 2 : 0;
  if (M > 0.0 && (rec->pivot_tol > U / M || rec->pivot_tol > U)) return kDualRestart;
  if (rec->relaxed) return pending;
  if (V < -1e-6) return kDualRestart;
  if (V < -10.0 * delta || rec->step < -10.0 * delta) return kDualRestart;
  return pending;
}

}  // namespace

// ---- Record life cycle ------------------------------------------------------------------

int ratio_create(ZLVENV *env, int32_t n, RatioTest **out) {
  *out = nullptr;
  if (n < 0) return 1003;
  const int64_t nn = n > 0 ? n : 1;
  uint64_t parts[6] = {0, 0, 0, 0, 0, 0};
  if (!zlvsys_size_sum(&parts[0], 1, sizeof(int32_t), nn) ||
      !zlvsys_size_sum(&parts[1], 1, sizeof(int32_t), 2 * nn) ||
      !zlvsys_size_sum(&parts[2], 1, sizeof(int32_t), 2 * nn) ||
      !zlvsys_size_sum(&parts[3], 1, sizeof(int32_t), nn) ||
      !zlvsys_size_sum(&parts[4], 1, sizeof(double), nn) ||
      !zlvsys_size_sum(&parts[5], 1, sizeof(double), nn))
    return 1001;
  uint64_t total = round16(sizeof(RatioTest));
  for (uint64_t p : parts) total += round16(p);
  auto *block = static_cast<char *>(zlvsys_calloc(alloc_of(env), 1, total));
  if (block == nullptr) return 1001;
  auto *r = reinterpret_cast<RatioTest *>(block);
  uint64_t off = round16(sizeof(RatioTest));
  r->cand_index = reinterpret_cast<int32_t *>(block + off);
  off += round16(parts[0]);
  r->flip_list = reinterpret_cast<int32_t *>(block + off);
  off += round16(parts[1]);
  r->flip_pos = reinterpret_cast<int32_t *>(block + off);
  off += round16(parts[2]);
  r->cand_state = reinterpret_cast<int32_t *>(block + off);
  off += round16(parts[3]);
  r->cand_ratio = reinterpret_cast<double *>(block + off);
  off += round16(parts[4]);
  r->cand_pivot = reinterpret_cast<double *>(block + off);
  r->capacity = n;
  r->longstep = 1;
  r->relaxed = 0;
  r->longstep_limit = 0;
  r->chosen = -1;
  r->leaving_bound = 1;
  *out = r;
  return 0;
}

void ratio_reset(RatioTest *rec) {
  rec->chosen = -1;
  rec->leaving_bound = 1;
  rec->step = kNone;
  rec->harris = kNone;
  rec->objchange = 0.0;
  rec->flip_start = 0;
  rec->flip_count = 0;
  rec->candidates = 0;
  rec->open = 0;
  rec->passed = 0;
  rec->largest_pivot = 0.0;
}

void ratio_free(ZLVENV *env, RatioTest **rec) {
  if (rec == nullptr || *rec == nullptr) return;
  zlvsys_free(alloc_of(env), rec);
}

namespace {

void setup(ZLVENV *env, RatioTest *rec, ZLVLP *lp, double tol) {
  rec->chosen = -1;
  rec->prefer_count = simparam::int_or<1068>(env, 0) != 0 ? -1 : lp->lpdata->cols;
  rec->colcount = lp->lpdata->matcnt;
  rec->pivot_tol = 1e-8;
  rec->tol = tol;
}

}  // namespace

void ratio_setup_dual(ZLVENV *env, RatioTest *rec, ZLVLP *lp) {
  setup(env, rec, lp, simparam::dbl_or<ZLV_PARAM_EPOPT>(env, 1e-6));
}

void ratio_setup_primal(ZLVENV *env, RatioTest *rec, ZLVLP *lp) {
  setup(env, rec, lp, simparam::dbl_or<ZLV_PARAM_EPRHS>(env, 1e-6));
}

// ---- Dual phase 2 -----------------------------------------------------------------------

int ratio_dual(ZLVENV *env, RatioTest *rec, ZLVLP *lp, int dir, const SparseVec *rho,
               const DenseIndexedVec *alpha_in, double step_bound, double infeas) {
  DetClock *clock = clock_of(env);
  const int32_t pref = preference(lp, rec);
  ratio_reset(rec);
  DenseIndexedVec *alpha = const_cast<DenseIndexedVec *>(alpha_in);
  if (alpha->nnz <= 0 && rho != nullptr && rho->count > 0 && lp->rowwise != nullptr)
    price_row_times_matrix(alpha, rho, lp->rowwise, solution_colstat(lp->solution), nullptr, clock);
  SolutionRecord *sol = lp->solution;
  if (rec->longstep != 0 && sol->lscalar[0] < rec->longstep_limit)
    return ratio_dual_longstep(env, rec, lp, dir, alpha, step_bound, infeas);
  double *d = solution_redcost(sol);
  const double delta = rec->tol;
  const double f = tol_factor(env, lp);
  const bool front = alpha->nnz > 127;
  Pass ps = first_pass(rec, lp, dir, alpha, d, 1e-13, nullptr, nullptr, clock, front);
  if (ps.count > 0 && ps.O < kNone && ps.Q < 1e-10 * ps.N) {
    // Retry without the tiny candidates; keep the first pass when none is left.
    const Pass first = ps;
    std::vector<int32_t> keep_i(rec->cand_index, rec->cand_index + first.count);
    std::vector<double> keep_r(rec->cand_ratio, rec->cand_ratio + first.count);
    std::vector<double> keep_p(rec->cand_pivot, rec->cand_pivot + first.count);
    ps = first_pass(rec, lp, dir, alpha, d, 1e-13 * 1000.0 * first.N, nullptr, nullptr, clock);
    if (ps.count == 0) {
      ps = first;
      std::memcpy(rec->cand_index, keep_i.data(), sizeof(int32_t) * keep_i.size());
      std::memcpy(rec->cand_ratio, keep_r.data(), sizeof(double) * keep_r.size());
      std::memcpy(rec->cand_pivot, keep_p.data(), sizeof(double) * keep_p.size());
    }
  }
  const double M = ps.P > ps.N ? ps.P : ps.N;
  rec->candidates = ps.count;
  rec->open = ps.open;
  rec->largest_pivot = M;
  if (ps.N < 1e-9 * f) {
    rec->step = step_bound;
    rec->objchange = step_bound * infeas;
    return step_bound >= kNone ? 2 : 0;
  }
  // Without a front block every candidate is open.
  const bool blocked_front = rec->open < rec->candidates;
  const bool flipping = rec->longstep != 0 && (sol->plist.count == 0);
  PerturbState *shift = lp->dual != nullptr ? &lp->dual->perturb : nullptr;
  double O = ps.O;
  double slope = infeas, flipobj = 0.0;
  int32_t W = -1;              // candidate position of the entering column
  // Remembered candidates by column (positions move with the front block).
  int32_t good = -1;           // latest chosen candidate with p >= 1e-6
  double good_step = 0.0, good_obj = 0.0, good_p = 0.0;
  int32_t good_flips = 0;
  int32_t small = -1;          // largest chosen candidate below 1e-6
  double small_p = 0.0, small_step = 0.0, small_obj = 0.0;
  int32_t small_flips = 0;
  int32_t stages = 0;
  int64_t scanned = 0;
  for (;;) {
    if (++stages > rec->candidates + 2) break;  // every stage uses up a group
    if (O < 0.0) {
      // Raised to 0, the bound may take in candidates left out of the
      // front block: all of them are open again.
      O = 0.0;
      rec->open = rec->candidates;
    }
    if (O > step_bound) {
      rec->step = step_bound;
      rec->objchange = flipobj + slope * step_bound;
      rec->harris = O;
      return 0;
    }
    if (O >= kUsed) {
      if (good >= 0 || small >= 0) break;  // fall back below
      rec->step = kNone;
      return 2;
    }
    // The group: open candidates with ratio at most O.
    double best = -1.0, decrease = 0.0, gflip = 0.0;
    int32_t w = -1;
    bool blocked = false;
    const int32_t flip_mark = rec->flip_count;
    for (int32_t c = 0; c < rec->open; ++c) {
      const double t = rec->cand_ratio[c];
      if (t >= kUsed || t > O) continue;
      ++scanned;
      const int32_t j = rec->cand_index[c];
      const double p = rec->cand_pivot[c];
      const double ww = weight(lp, rec, pref, j, true);
      const double score = p / ww;
      if (score > best) {
        best = score;
        w = c;
      }
      if (flipping && slope >= 1e-6 && !blocked) {
        double range = 0.0;
        if (boxed(lp, j, &range) && rec->flip_count < 2 * rec->capacity) {
          rec->flip_list[rec->flip_count] = j;
          rec->flip_pos[rec->flip_count] = c;
          rec->flip_count += 1;
          gflip += d[j] * range;
          decrease += p * range;
        } else {
          blocked = true;
        }
      }
    }
    if (w < 0) {
      O = kNone;
      continue;
    }
    const double pw = rec->cand_pivot[w];
    if (pw >= 1e-6) {
      good = rec->cand_index[w];
      good_p = pw;
      good_step = rec->cand_ratio[w];
      good_obj = flipobj + slope * good_step;
      good_flips = flip_mark;
    } else if (small < 0 || pw > small_p || rec->cand_index[w] == small) {
      // Kept with its stage like the candidate above (a stage repeated
      // after a shift refreshes its ratio).
      small = rec->cand_index[w];
      small_p = pw;
      small_step = rec->cand_ratio[w];
      small_obj = flipobj + slope * small_step;
      small_flips = flip_mark;
    }
    const double rest = slope - 0.9999999999999997 * decrease;
    if (flipping && !blocked && slope >= 1e-6 && rest > 0.0) {
      // Pass the whole group: its flips are committed.
      for (int32_t c = 0; c < rec->open; ++c)
        if (rec->cand_ratio[c] < kUsed && rec->cand_ratio[c] <= O) rec->cand_ratio[c] = kUsed;
      flipobj += gflip;
      slope = rest;
      rec->flip_start = rec->flip_count;
      O = harris(rec, delta, 1e-11 * M);
      if (O >= kNone) O = harris(rec, delta, 1e-13);
      if (blocked_front) rec->open = gather_front(rec, O);
      continue;
    }
    rec->flip_count = flip_mark;  // the group's flips do not happen
    W = w;
    double tW = rec->cand_ratio[W];
    double obj = flipobj + slope * tW;
    // Cost shifting of the entering column when its step or the gain has
    // the wrong sign.
    if (shift != nullptr && (tW < -10.0 * delta || obj < -10.0 * delta || obj < -1e-6)) {
      const int32_t j = rec->cand_index[W];
      bool shifted = shift_cost(shift, lp, j) == 1;
      if (shifted)
        rec->cand_ratio[W] = dir == 'I' ? d[j] / alpha->values[j] : -d[j] / alpha->values[j];
      // Flips that already lowered the objective: their columns with a
      // negative reduced cost are shifted as well and the flip gain counted
      // again.
      if (flipobj < -1e-6 || flipobj < -10.0 * delta) {
        double again = 0.0;
        for (int32_t k = 0; k < rec->flip_count; ++k) {
          const int32_t fj = rec->flip_list[k];
          if (d[fj] < 0.0 && shift_cost(shift, lp, fj) == 1) shifted = true;
          double range = 0.0;
          boxed(lp, fj, &range);
          again += d[fj] * range;
        }
        flipobj = again;
      }
      if (shifted) {
        O = harris(rec, delta, 1e-11 * M);
        if (O >= kNone) O = harris(rec, delta, 1e-13);
        if (blocked_front) rec->open = gather_front(rec, O);
        W = -1;
        continue;
      }
    }
    rec->step = tW;
    rec->objchange = obj;
    rec->harris = O;
    break;
  }
  charge(clock, scanned);
  int32_t q = W >= 0 ? rec->cand_index[W] : -1;
  double U = W >= 0 ? rec->cand_pivot[W] : 0.0;
  if (q < 0 || U < 1e-6) {
    if (good >= 0 && good != q) {
      q = good;
      U = good_p;
      rec->step = good_step;
      rec->objchange = good_obj;
      rec->flip_count = good_flips;
    } else if (small >= 0 && (q < 0 || small_p > U)) {
      // The largest small pivot enters at its own stage's step, and the
      // flips of its stage and later ones are dropped as for the candidate
      // above: a column from a passed group is in the flip list itself,
      // and the current step (1e75 once every group passed) is not its.
      q = small;
      U = small_p;
      rec->step = small_step;
      rec->objchange = small_obj;
      rec->flip_count = small_flips;
    }
  }
  if (q < 0) {
    rec->step = kNone;
    return 2;
  }
  rec->chosen = q;
  const int st = final_checks(rec, U, rec->objchange, ps.N, M, f, step_bound, delta, 0);
  if (st == 0 && (U < 0.1 || ps.N < 0.1 || rec->objchange < -100.0) && M > 0.0 && ps.N / M < 1e-13 * f)
    rec->step = step_bound;
  return st;
}

int ratio_dual_longstep(ZLVENV *env, RatioTest *rec, ZLVLP *lp, int dir,
                        const DenseIndexedVec *alpha, double step_bound, double infeas) {
  DetClock *clock = clock_of(env);
  ratio_reset(rec);
  const double *d = solution_redcost(lp->solution);
  const int32_t *stat = solution_colstat(lp->solution);
  const bool status_rule = look_at_status(lp);
  const double delta = rec->tol;
  const double f = tol_factor(env, lp);
  // Candidates: ratio and slope contribution (1e75 for columns that
  // are not boxed).
  double D = 0.0, W = 0.0;
  int32_t n = 0;
  std::vector<double> contrib;
  contrib.reserve(size_t(alpha->nnz));
  for (int32_t k = 0; k < alpha->nnz; ++k) {
    const int32_t j = alpha->indices[k];
    const double a = alpha->values[j];
    const double mag = std::fabs(a);
    if (mag <= 1e-13 || j >= lp->lpdata->icols) continue;
    const bool right = dir == 'I' ? a > 0.0 : a < 0.0;
    if (!right && !(status_rule && stat[j] == 3)) {
      if (mag > W) W = mag;
      continue;
    }
    double range = 0.0;
    rec->cand_index[n] = j;
    rec->cand_ratio[n] = d[j] / mag;
    rec->cand_pivot[n] = mag;
    contrib.push_back(boxed(lp, j, &range) ? mag * range : kNone);
    if (mag > D) D = mag;
    ++n;
  }
  charge(clock, 4 * int64_t(alpha->nnz) + 3 * int64_t(n));
  rec->candidates = n;
  rec->open = n;
  rec->largest_pivot = D > W ? D : W;
  int pending = 0;
  if (D < 1e-9 * f) {
    if (n > 0 && (W > D ? W : D) < 0.001) {
      pending = kDualRestart;
    } else {
      rec->step = step_bound;
      rec->objchange = step_bound * infeas;
      return step_bound >= kNone ? 2 : 0;
    }
  }
  // The breakpoint by selection: the candidates are partitioned around the
  // ratio of the first unsettled one (smaller ratios to its left, the
  // record's arrays and the contributions moved together); a left part
  // that keeps the slope negative is passed and the search goes right,
  // otherwise it stays within the left part. Positions [0, passed) end as
  // the passed candidates and the breakpoint sits at position passed.
  std::vector<int32_t> scan(static_cast<size_t>(n));  // scan position, for ties
  for (int32_t c = 0; c < n; ++c) scan[size_t(c)] = c;
  auto swap_c = [&](int32_t x, int32_t y) {
    std::swap(scan[size_t(x)], scan[size_t(y)]);
    std::swap(rec->cand_index[x], rec->cand_index[y]);
    std::swap(rec->cand_ratio[x], rec->cand_ratio[y]);
    std::swap(rec->cand_pivot[x], rec->cand_pivot[y]);
    std::swap(contrib[size_t(x)], contrib[size_t(y)]);
  };
  double slope = -infeas;
  int32_t lo = 0, hi = n;
  int64_t moved = 0;
  while (lo < hi) {
    const double pivot = rec->cand_ratio[lo];
    int32_t mid = lo;  // [lo+1, mid] hold ratios below the pivot
    for (int32_t k = lo + 1; k < hi; ++k)
      if (rec->cand_ratio[k] < pivot) swap_c(++mid, k);
    swap_c(lo, mid);  // the pivot candidate between the two parts
    moved += hi - lo;
    double left = 0.0;
    for (int32_t k = lo; k < mid; ++k) left += contrib[size_t(k)];
    if (slope + left < 0.0) {
      slope += left;
      if (slope + contrib[size_t(mid)] < 0.0) {
        slope += contrib[size_t(mid)];
        lo = mid + 1;
      } else {
        lo = hi = mid;
      }
    } else {
      hi = mid;
    }
  }
  const int32_t passed = lo;
  if (passed < n && slope < 0.0) slope += contrib[size_t(passed)];
  charge(clock, 2 * moved + 2 * int64_t(n));
  const double tol_feas = lp->dual != nullptr ? lp->dual->tol_primal : 1e-6;
  if (step_bound >= kNone && passed == n && slope < -tol_feas) {
    rec->step = kNone;
    rec->objchange = kNone;
    return 2;
  }
  // Flip list and objective change of a step: the first `count`
  // candidates with a ratio at most `limit`, the entering one excluded.
  auto flip_sum = [&](int32_t count, double limit, int32_t skip, double step) {
    double obj = 0.0, s_sum = 0.0;
    rec->flip_count = 0;
    for (int32_t c = 0; c < count; ++c) {
      if (c == skip || rec->cand_ratio[c] > limit) continue;
      double range = 0.0;
      const int32_t j = rec->cand_index[c];
      boxed(lp, j, &range);
      obj += d[j] * range;
      s_sum += contrib[size_t(c)];
      rec->flip_list[rec->flip_count] = j;
      rec->flip_pos[rec->flip_count] = c;
      rec->flip_count += 1;
    }
    return obj + (infeas - s_sum) * step;
  };
  const double tn = passed < n ? rec->cand_ratio[passed] : kNone;
  if (passed == n && step_bound >= kNone) {
    // Every breakpoint passed and the flips leave the row within the
    // feasibility tolerance: the step ends at the last breakpoint and no
    // column enters (an infinite step would move every reduced cost on the
    // row by 1e75).
    double last = 0.0;
    for (int32_t c = 0; c < n; ++c) last = std::max(last, rec->cand_ratio[c]);
    rec->step = last;
    rec->objchange = flip_sum(n, kNone, -1, last);
    return pending;
  }
  if (step_bound <= tn) {
    rec->step = step_bound;
    rec->objchange = flip_sum(passed, step_bound, -1, step_bound);
    return pending;
  }
  // The final group around the breakpoint and the entering column.
  const int32_t b = passed;
  double F = delta / rec->cand_pivot[b] + rec->cand_ratio[b];
  for (int32_t c = passed + 1; c < n; ++c) {
    const double t = rec->cand_ratio[c], p = rec->cand_pivot[c];
    if (t < F && delta < (F - t) * p) F = t + delta / p;
  }
  auto lw = [&](int32_t j) {
    if (j >= lp->lpdata->cols) return 0.4999;
    const int32_t c = rec->colcount != nullptr ? rec->colcount[j] : 1;
    return c <= 49 ? double(c) - 0.5 : 50.0;
  };
  int32_t enter = -1;
  double best = -1.0;
  for (int32_t c = passed; c < n; ++c) {
    if (!(rec->cand_ratio[c] < F) && c != b) continue;
    // Equal scores go to the first candidate in scan order.
    const double score = rec->cand_pivot[c] / lw(rec->cand_index[c]);
    if (score > best || (score == best && scan[size_t(c)] < scan[size_t(enter)])) {
      best = score;
      enter = c;
    }
  }
  int32_t keep = passed;
  if (rec->cand_pivot[enter] < 1e-6) {
    int32_t big = enter;
    for (int32_t c = 0; c < n; ++c) {
      if (c >= passed && !(rec->cand_ratio[c] < F)) continue;
      if (rec->cand_pivot[c] > rec->cand_pivot[big]) big = c;
    }
    // The passed candidates keep those below the new step; the entering
    // candidate is found again by its column after the moves.
    const int32_t qcol = rec->cand_index[big];
    const double te = rec->cand_ratio[big];
    int32_t w = 0;
    for (int32_t c = 0; c < passed; ++c)
      if (rec->cand_ratio[c] < te) swap_c(w++, c);
    keep = w;
    for (int32_t c = 0; c < n; ++c)
      if (rec->cand_index[c] == qcol) enter = c;
  }
  rec->chosen = rec->cand_index[enter];
  rec->step = rec->cand_ratio[enter];
  rec->harris = F;
  rec->objchange = flip_sum(keep, kNone, enter, rec->step);
  // Cost shifting when the step or the gain has the wrong sign: the
  // entering column's negative reduced cost goes to zero and the step with
  // it; flips that still lower the objective have their negative reduced
  // costs shifted, and only those the step now reaches stay flips.
  PerturbState *shift = lp->dual != nullptr ? &lp->dual->perturb : nullptr;
  double *dw = solution_redcost(lp->solution);
  const int32_t q = rec->chosen;
  if (shift != nullptr && shift->shifting != 0 && shift->shifts < shift->shift_limit &&
      dw[q] > -1000.0 &&
      (rec->step < -10.0 * delta || rec->objchange < -10.0 * delta || rec->objchange < -1e-6)) {
    if (dw[q] < 0.0 && shift_cost_to_zero(shift, lp, q) == 1) {
      rec->step = 0.0;
      rec->cand_ratio[enter] = 0.0;
      rec->objchange = flip_sum(keep, kNone, enter, rec->step);
    }
    if (rec->objchange < -10.0 * delta || rec->objchange < -1e-6) {
      int32_t w = 0;
      for (int32_t c = 0; c < keep; ++c) {
        const int32_t j = rec->cand_index[c];
        if (c != enter && dw[j] < 0.0) shift_cost(shift, lp, j);
        if (c == enter || dw[j] <= rec->cand_pivot[c] * rec->step) {
          if (c == enter) enter = w;
          swap_c(w++, c);
        }
      }
      keep = w;
      rec->objchange = flip_sum(keep, kNone, enter, rec->step);
    }
  }
  const double U = rec->cand_pivot[enter];
  const double V = rec->objchange;
  const double big = D > W ? D : W;
  if ((V < -100.0 || U < 0.1 || D < 0.1) && big > 0.0 && D / big < 1e-13 * f) return 2;
  if (D > 0.0 && (rec->pivot_tol > U / D || rec->pivot_tol > U)) return kDualRestart;
  if (rec->relaxed) return pending;
  if (V < -1e-6 || V < -10.0 * delta || rec->step < -10.0 * delta) return kDualRestart;
  return pending;
}

// ---- Dual phase 1 -----------------------------------------------------------------------

int ratio_dual_phase1(ZLVENV *env, RatioTest *rec, ZLVLP *lp, int dir, const SparseVec *rho,
                      const DenseIndexedVec *alpha_in, double step_bound, double infeas) {
  DetClock *clock = clock_of(env);
  ratio_reset(rec);
  DualSimplexWork *dw = lp->dual;
  if (dw == nullptr || dw->box_lower == nullptr || dw->box_upper == nullptr) return 1004;
  DenseIndexedVec *alpha = const_cast<DenseIndexedVec *>(alpha_in);
  if (alpha->nnz <= 0 && rho != nullptr && rho->count > 0 && lp->rowwise != nullptr)
    price_row_times_matrix(alpha, rho, lp->rowwise, solution_colstat(lp->solution), nullptr, clock);
  double *d = solution_redcost(lp->solution);
  const int32_t *stat = solution_colstat(lp->solution);
  const double delta = rec->tol;
  const double f = tol_factor(env, lp);
  // The first flag admits entries of the direction's sign, the second the
  // others.
  const int32_t *flag1 = dw->box_lower;
  const int32_t *flag2 = dw->box_upper;
  // Harris bound over the candidates not yet taken whose magnitude exceeds
  // `floor`.
  auto harris_open = [&](double floor) {
    double b = kNone;
    bool firstc = true;
    for (int32_t c = 0; c < rec->candidates; ++c) {
      if (rec->cand_state[c] || rec->cand_pivot[c] <= floor) continue;
      const double tc = rec->cand_ratio[c], p = rec->cand_pivot[c];
      if (firstc || delta < (b - tc) * p) {
        b = tc + delta / p;
        firstc = false;
      }
    }
    return b;
  };
  Pass ps = first_pass(rec, lp, dir, alpha, d, 1e-13, flag1, flag2, clock);
  if (ps.count > 0 && ps.Q < 1e-10 * ps.N) {
    const Pass first = ps;
    std::vector<int32_t> ki(rec->cand_index, rec->cand_index + first.count);
    std::vector<double> kr(rec->cand_ratio, rec->cand_ratio + first.count);
    std::vector<double> kp(rec->cand_pivot, rec->cand_pivot + first.count);
    ps = first_pass(rec, lp, dir, alpha, d, 1e-10 * first.N, flag1, flag2, clock);
    if (ps.count == 0) {
      ps = first;
      std::memcpy(rec->cand_index, ki.data(), sizeof(int32_t) * ki.size());
      std::memcpy(rec->cand_ratio, kr.data(), sizeof(double) * kr.size());
      std::memcpy(rec->cand_pivot, kp.data(), sizeof(double) * kp.size());
    }
  }
  rec->candidates = ps.count;
  rec->open = ps.count;
  rec->largest_pivot = ps.N;
  if (ps.N < 1e-9 * f) {
    rec->step = step_bound;
    rec->objchange = step_bound * infeas;
    return step_bound >= kNone ? 2 : 0;
  }
  const bool status_rule = look_at_status(lp);
  double u = ps.O, slope = infeas, last = 0.0, obj = 0.0;
  int32_t groups = 0, enter = -1;
  int32_t listed = 0;
  // The stages from the Harris bound u: groups are taken while they leave
  // slope, the last one's largest member enters.
  auto run_stages = [&]() {
    slope = infeas;
    last = 0.0;
    obj = 0.0;
    groups = 0;
    enter = -1;
    listed = 0;
    while (u < kNone && u <= step_bound) {
      double decrease = 0.0, bestp = -1.0;
      int32_t best = -1;
      for (int32_t c = 0; c < rec->candidates; ++c) {
        if (rec->cand_state[c] || rec->cand_ratio[c] > u) continue;
        rec->cand_state[c] = 1;
        if (listed < 2 * rec->capacity) rec->flip_list[listed++] = c;
        const double p = rec->cand_pivot[c];
        decrease += (status_rule && stat[rec->cand_index[c]] == 3) ? 2.0 * p : p;
        if (p > bestp) {
          bestp = p;
          best = c;
        }
      }
      if (best < 0) break;
      const double rest = slope - decrease;
      if (rest <= 1e-6 || rec->longstep == 0 || groups >= 1000) {
        enter = best;
        break;
      }
      // Pass the group.
      const double t = rec->cand_ratio[best] > last ? rec->cand_ratio[best] : last;
      obj += slope * (t - last);
      last = t;
      slope = rest;
      ++groups;
      u = harris_open(1e-11 * ps.N);
    }
  };
  run_stages();
  // Cost shifting while the entering step has the wrong sign: a slightly
  // negative reduced cost of an entering column the first flag admits is
  // shifted and the stages start again from a fresh Harris bound.
  PerturbState *shift = &dw->perturb;
  while (enter >= 0 && rec->cand_ratio[enter] < -1e-10 && shift->shifting != 0 &&
         shift->shifts < shift->shift_limit) {
    const int32_t q = rec->cand_index[enter];
    const double a = alpha->values[q];
    const bool first = flag1[q] != 0 && (dir == 'I' ? a > 0.0 : a < 0.0);
    if (!(d[q] < 0.0 && d[q] > -delta && first)) break;
    if (shift_cost(shift, lp, q) != 1) break;
    rec->cand_ratio[enter] = dir == 'I' ? d[q] / a : -d[q] / a;
    for (int32_t k = 0; k < listed; ++k) rec->cand_state[rec->flip_list[k]] = 0;
    u = harris_open(1e-11 * ps.N);
    run_stages();
  }
  rec->flip_count = listed;
  int st = 0;
  if (enter < 0) {
    rec->step = step_bound;
    rec->objchange = obj + slope * (step_bound - last);
    st = step_bound >= kNone ? 2 : 0;
  } else {
    rec->chosen = rec->cand_index[enter];
    rec->step = rec->cand_ratio[enter];
    rec->objchange = obj + slope * (rec->step - last);
    double P = rec->cand_pivot[enter];
    double big = ps.N;
    if (rec->objchange < -100.0 || P < 0.1 || ps.N < 0.1) {
      for (int32_t k = 0; k < alpha->nnz; ++k) {
        const double a = std::fabs(alpha->values[alpha->indices[k]]);
        if (a > big) big = a;
      }
    }
    if (big > 0.0 && (rec->pivot_tol > P / big || rec->pivot_tol > P))
      st = kDualRestart;
    else if (rec->relaxed)
      st = 0;
    else if (rec->objchange < -1e-6 || rec->objchange < -10.0 * delta || rec->step < -10.0 * delta)
      st = kDualRestart;
  }
  rec->harris = u;
  // The flip list of phase 1 holds the columns of the groups taken.
  for (int32_t k = 0; k < listed; ++k) {
    const int32_t c = rec->flip_list[k];
    rec->cand_state[c] = 0;
    rec->flip_pos[k] = c;
    rec->flip_list[k] = rec->cand_index[c];
  }
  charge(clock, 2 * int64_t(rec->candidates));
  return st;
}

int32_t ratio_dual_flips(const RatioTest *rec, int32_t *dest, DetClock *clock) {
  if (rec == nullptr || rec->longstep == 0) return 0;
  if (dest != nullptr) std::memcpy(dest, rec->flip_list, sizeof(int32_t) * size_t(rec->flip_count));
  charge(clock, rec->flip_count);
  return rec->flip_count;
}

int32_t ratio_dual_phase1_flips(const RatioTest *rec, int32_t *dest, DetClock *clock) {
  if (rec == nullptr) return 0;
  if (dest != nullptr) std::memcpy(dest, rec->flip_list, sizeof(int32_t) * size_t(rec->flip_count));
  charge(clock, rec->flip_count);
  return rec->flip_count;
}
