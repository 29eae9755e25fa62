// Dominance reductions of the mixed-integer presolve.
#include "zelvo/presolve/predom.h"

#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_arrays.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Two passes fix columns of the presolve state, each by finding a partner column through cheap
// filters and then confirming it entry by entry. The column pass screens partners with row masks
// and lock counts built beforehand and lets an exact test against the activities decide. The
// binary pass filters by equality-row sums, lock counts and cost, then compares coefficients row
// by row. Each search for a partner walks one short row, because a partner must appear in every
// row that matters. Scratch arrays are shared between candidates, so the marks of one must be
// cleared before the next, and a work budget can end either pass early.
constexpr double kInf = 1e20;

DetClock *clock_of(ZLVENV *env) {
  return env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock();
}

// A state without column types counts as all continuous, so none of its columns can be an integer
// candidate.
bool continuous_type(const PresolveState *ps, int32_t j) {
  return ps->ctype == nullptr || ps->ctype[j] == 'C' || ps->ctype[j] == 'c';
}

int32_t flag_word(const PresolveState *ps, int32_t j) {
  return ps->col_lock != nullptr ? ps->col_lock[j] : 0;
}

using WorkArrays = PresolveArrays<16>;

// ---- Column dominance by lock signatures --------------------------------------

constexpr uint8_t kRowLe = 1, kRowGe = 2, kRowEq = 3, kSenseBits = 3;
// Thin rows hold fewer than two integer columns and so cannot offer an integer partner. The other
// two marks belong to the candidate being tried and are cleared after it.
constexpr uint8_t kThin = 0x20, kTightened = 0x40, kLoosened = 0x80;

bool le_side(uint8_t f) { return (f & kSenseBits) == kRowLe || (f & kSenseBits) == kRowEq; }
bool ge_side(uint8_t f) { return (f & kSenseBits) == kRowGe || (f & kSenseBits) == kRowEq; }

// Signatures of the columns: per lock class a 64-bit row mask and a count.
// The weak counts double as marks: -1 for a column that is never a partner.
struct Locks {
  // An up lock is a row side that raising the column tightens, a down lock one that lowering it
  // tightens. A lock is weak when one unit step the other way makes that side redundant.
  uint64_t *mask[4];  // up-weak, down-weak, up-strong, down-strong
  int32_t *count[4];
};
enum { kUpWeak = 0, kDownWeak = 1, kUpStrong = 2, kDownStrong = 3 };

// A partner needs at least R weak locks and R is at least 1, so -1 in both weak counts fails the
// screen in either direction. This overwrites a real signature, so use it just for columns that
// are no longer tried as candidates.
void never_partner(Locks &L, int32_t j) { L.count[kUpWeak][j] = L.count[kDownWeak][j] = -1; }

// Drops the candidate's entries in removed rows and classifies the rest.
void build_signature(PresolveState *ps, const uint8_t *rowflag, Locks &L, int32_t j,
                     DetClock *clock) {
  // Kept entries move down in place; the write position never passes the read position, so no
  // buffer is needed.
  int64_t w = ps->col_start[j];
  for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
    const int32_t r = ps->col_rowidx[k];
    if (rowflag[r] == 0) continue;
    ps->col_rowidx[w] = r;
    ps->col_value[w] = ps->col_value[k];
    ++w;
    const double a = ps->col_value[k];
    const RowActivity &act = ps->activity[r];
    // Rows 64 apart share a bit: rows 3 and 67 both set bit 3. The masks can therefore rule a
    // partner out but cannot prove a match.
    const uint64_t bit = uint64_t(1) << (r % 64);
    if (le_side(rowflag[r])) {
      const bool weak = predom_weak_le_lock(act.max_inf, act.max, ps->rhs[r], std::fabs(a));
      // On the <= side a positive coefficient locks the column upward and a negative one downward;
      // the >= side below is the mirror image. An equality entry passes through both blocks and so
      // gives one lock in each direction.
      const int c = a > 0 ? (weak ? kUpWeak : kUpStrong) : (weak ? kDownWeak : kDownStrong);
      L.mask[c][j] |= bit;
      ++L.count[c][j];
    }
    if (ge_side(rowflag[r])) {
      const bool weak = predom_weak_ge_lock(act.min_inf, act.min, ps->rhs[r], std::fabs(a));
      const int c = a > 0 ? (weak ? kDownWeak : kDownStrong) : (weak ? kUpWeak : kUpStrong);
      L.mask[c][j] |= bit;
      ++L.count[c][j];
    }
  }
  // The charge covers the entries read, so it must come before col_end shrinks to the kept ones.
  detclock_charge(clock, 3 * uint64_t(ps->col_end[j] - ps->col_start[j]) + 1);
  ps->col_end[j] = w;
}

// Exact test of partner k moving by gamma against candidate v whose rows
// carry their effects in scratch and their marks in rowflag.
bool exact_move(const PresolveState *ps, const uint8_t *rowflag, const double *scratch, int32_t k,
                double gamma, int32_t R, DetClock *clock) {
  // Counts the candidate's tightened rows that k's move makes redundant. Every one of them has to
  // be found among k's entries for the move to be accepted.
  int32_t relaxed = 0;
  const int64_t b = ps->col_start[k], e = ps->col_end[k];
  detclock_charge(clock, 3 * uint64_t(e - b) + 1);
  for (int64_t t = b; t < e; ++t) {
    const int32_t r = ps->col_rowidx[t];
    const uint8_t f = rowflag[r];
    if (f == 0 || ps->row_count[r] < 1) continue;
    const double ek = ps->col_value[t] * gamma, tv = scratch[r];
    const RowActivity &act = ps->activity[r];
    const bool eq = (f & kSenseBits) == kRowEq;
    if (f & kTightened) {
      // A tightened row must become redundant through k's move alone. With a maximum of 10 and a
      // right-hand side of 8, an effect of -3 gives 7 and passes, while -1 gives 9 and fails.
      if (le_side(f) && !(ek < 0 && act.max_inf == 0 && act.max + ek <= ps->rhs[r] + 1e-10))
        return false;
      if (ge_side(f) && !(ek > 0 && act.min_inf == 0 && act.min + ek >= ps->rhs[r] - 1e-10))
        return false;
      ++relaxed;
    } else if (ek > 0 && le_side(f)) {
      // Where k's move uses up room, the candidate's move by beta must use at least as much: an
      // effect tv of 3 covers an ek of 2 but not of 4. A row without the candidate has no loosened
      // mark and fails here.
      if (!(f & kLoosened) || !(tv - ek >= -1e-10) || (eq && !(tv - ek <= 1e-10))) return false;
    } else if (ek < 0 && ge_side(f)) {
      if (!(f & kLoosened) || !(tv - ek <= 1e-10) || (eq && !(tv - ek >= -1e-10))) return false;
    }
  }
  // A smaller count means that k has no live entry in some row the candidate tightens, so nothing
  // would make that row redundant.
  return relaxed == R;
}

}  // namespace

// With a maximum of 10 and a right-hand side of 8, magnitude 3 gives 7 and a weak lock, while
// magnitude 1 gives 9 and a strong one. Any infinite contribution makes the lock strong.
bool predom_weak_le_lock(int32_t inf_count, double max_activity, double rhs, double magnitude) {
  return inf_count == 0 && max_activity - magnitude <= rhs + 1e-10;
}

// With a minimum of 2 and a right-hand side of 4, magnitude 3 reaches 5 and the lock is weak;
// magnitude 1 stops at 3 and it is strong.
bool predom_weak_ge_lock(int32_t inf_count, double min_activity, double rhs, double magnitude) {
  return inf_count == 0 && min_activity + magnitude >= rhs - 1e-10;
}

int predom_column_dominance(ZLVENV *env, PresolveState *ps) {
  const int32_t n = ps->ncols, m = ps->nrows;
  if (n <= 0 || m <= 0 || ps->ctype == nullptr) return 0;
  DetClock *clock = clock_of(env);
  const int32_t flags1159 = zlvparams_int_or(env, 1159, 0);
  // Bit 2 of the parameter lifts the work budget in practice; bit 4 does the same for the length
  // limit on pivot rows, which otherwise must have fewer than 2001 entries.
  const double budget = (flags1159 & 2) != 0 ? 1e75 : 1000.0 * n + 1e7;
  const int32_t cap = (flags1159 & 4) != 0 ? 2100000000 : 2001;

  // The lock counts, masks and scratch values are read or added to before anything else is stored
  // in them, so the pass relies on the arrays starting at zero.
  WorkArrays work(env);
  int32_t *cand = work.take<int32_t>(n);
  uint8_t *rowflag = work.take<uint8_t>(m);
  double *scratch = work.take<double>(m);
  Locks L;
  for (int c = 0; c < 4; ++c) {
    L.mask[c] = work.take<uint64_t>(n);
    L.count[c] = work.take<int32_t>(n);
  }
  if (!cand || !rowflag || !scratch || !L.mask[3] || !L.count[3] || !L.mask[0] ||
      !L.mask[1] || !L.mask[2] || !L.count[0] || !L.count[1] || !L.count[2])
    return 1001;

  auto valid = [&](int32_t j) {
    return !continuous_type(ps, j) && ps->col_count0[j] >= 1 && ps->ub[j] - ps->lb[j] > 1e-10;
  };
  // Candidates.
  int32_t ncand = 0;
  int32_t listed = 0;
  int status = 0;
  const bool tracked_list = presolve_collect_changed_rows(ps, true, cand, &listed, clock, &status);
  if (status != 0) return status;
  if (tracked_list && listed <= n / 2) {
    for (int32_t t = 0; t < listed; ++t) {
      const int32_t j = cand[t];
      if (!valid(j)) {
        // Columns outside the short list need no mark: they get no signature, so their weak counts
        // stay 0 and they fail the partner screen as well.
        never_partner(L, j);
      } else if (flag_word(ps, j) == 0) {
        cand[ncand++] = j;
      }
    }
  } else {
    // Too many listed: every column is marked, and the listed ones that
    // are valid and unflagged are tried.
    const bool tracked = ps->changes.track_mode != 0 && listed > 0;
    for (int32_t j = 0; j < n; ++j) {
      if (!valid(j)) never_partner(L, j);
    }
    if (tracked) {
      for (int32_t t = 0; t < listed; ++t) {
        const int32_t j = cand[t];
        // No signature exists yet, so a count of 0 here just means that the loop above did not
        // mark the column. Compacting cand in place works because ncand never exceeds t.
        if (L.count[kUpWeak][j] == 0 && flag_word(ps, j) == 0) cand[ncand++] = j;
      }
    } else {
      for (int32_t j = 0; j < n; ++j)
        if (valid(j) && flag_word(ps, j) == 0) cand[ncand++] = j;
    }
  }
  // Row flags.
  for (int32_t r = 0; r < m; ++r) {
    if (ps->row_count[r] < 1) {
      rowflag[r] = 0;
      continue;
    }
    // Any sense other than 'L' or 'G' is treated as an equality.
    rowflag[r] = ps->sense[r] == 'L' ? kRowLe : ps->sense[r] == 'G' ? kRowGe : kRowEq;
    if (ps->row_int_count != nullptr && ps->row_int_count[r] < 2) rowflag[r] |= kThin;
  }
  // All signatures must be ready before the search, since a candidate is compared with partners
  // that come later in the list too.
  for (int32_t t = 0; t < ncand; ++t) build_signature(ps, rowflag, L, cand[t], clock);
  detclock_charge(clock, uint64_t(m) + uint64_t(n));

  const uint64_t start = clock->count;
  int64_t attempts = 0, fixed = 0;
  for (int32_t t = 0; t < ncand && status == 0; ++t) {
    const int32_t v = cand[t];
    if (t > 0 && attempts > 0) {
      // The share of the budget that may be spent grows with the success rate. After 100 attempts
      // it is 0.01 + 0.01 = 0.02 with nothing fixed, but 0.21 + 0.01 = 0.22 with one column fixed.
      const double allowance = std::fmin(100.0, double(20 * fixed + 1) / double(attempts) + 0.01);
      if (allowance * budget < double(clock->count - start)) break;
    }
    if (!valid(v)) continue;
    const double cs = ps->obj[v] * ps->obj_sense;
    for (int dir = 0; dir < 2; ++dir) {
      // Direction 0 aims at the upper bound and direction 1 at the lower. The target must be
      // finite and the cost must not get worse on the way; a zero cost allows both.
      if (dir == 0 && !(ps->ub[v] < kInf && cs <= 0)) continue;
      if (dir == 1 && !(ps->lb[v] > -kInf && cs >= 0)) continue;
      // beta is the step away from the target bound, so a row with a negative effect on its <=
      // side is one that the move to the target tightens.
      const double beta = dir == 0 ? -1.0 : 1.0;
      ++attempts;
      // Pivot row: the shortest non-thin row that v's move to its target
      // tightens.
      int32_t pivot = -1;
      const int64_t vb = ps->col_start[v], ve = ps->col_end[v];
      for (int64_t k = vb; k < ve; ++k) {
        const int32_t r = ps->col_rowidx[k];
        const uint8_t f = rowflag[r];
        if (f == 0 || (f & kThin) || ps->row_count[r] < 1) continue;
        const double ab = ps->col_value[k] * beta;
        if (!((le_side(f) && ab < 0) || (ge_side(f) && ab > 0))) continue;
        if (ps->row_count[r] >= cap) continue;
        // An accepted partner has an entry in every tightened row, so walking a single one finds
        // them all, and the shortest costs least.
        if (pivot < 0 || ps->row_count[r] < ps->row_count[pivot]) pivot = r;
      }
      detclock_charge(clock, uint64_t(ve - vb) + 1);
      if (pivot < 0) continue;
      // The stored span is longer than the live count, so stale entries are squeezed out before
      // the row is walked.
      if (ps->row_end[pivot] - ps->row_start[pivot] > ps->row_count[pivot] &&
          ps->row_int_count != nullptr && ps->row_int_count[pivot] > 2) {
        int64_t w = ps->row_start[pivot];
        for (int64_t k = ps->row_start[pivot]; k < ps->row_end[pivot]; ++k) {
          if (ps->col_count0[ps->row_colidx[k]] < 0) continue;
          ps->row_colidx[w] = ps->row_colidx[k];
          ps->row_value[w] = ps->row_value[k];
          ++w;
        }
        detclock_charge(clock, uint64_t(ps->row_end[pivot] - ps->row_start[pivot]));
        ps->row_end[pivot] = w;
      }
      const int tw = dir == 0 ? kUpWeak : kDownWeak, ts = dir == 0 ? kUpStrong : kDownStrong;
      const int os = dir == 0 ? kDownStrong : kUpStrong;
      // R is the number of row sides the move to the target tightens. It is at least 1 here,
      // because the pivot row is one of them.
      const int32_t R = L.count[tw][v] + L.count[ts][v];
      const uint64_t V = L.mask[tw][v] | L.mask[ts][v];
      const uint64_t W = L.mask[os][v];
      const int32_t cW = L.count[os][v];
      bool prepared = false, success = false;
      for (int64_t q = ps->row_start[pivot]; q < ps->row_end[pivot] && !success; ++q) {
        const int32_t k = ps->row_colidx[q];
        if (k == v) continue;
        // Cheap first test: k needs R weak locks in one direction at least. Marked columns and
        // those without a signature drop out here.
        if (L.count[kUpWeak][k] < R && L.count[kDownWeak][k] < R) continue;
        if (!valid(k)) {
          never_partner(L, k);
          continue;
        }
        const double ck = ps->obj[k] * ps->obj_sense;
        for (int g = 0; g < 2 && !success; ++g) {
          const double gamma = g == 0 ? -1.0 : 1.0;
          // Moving k by gamma may cost no more than moving v by beta. With cs = -2 and beta = -1
          // the limit is 2, so gamma = 1 passes for ck = 1 and fails for ck = 3.
          if (!(cs * beta - ck * gamma >= -1e-10)) continue;
          const int relax = g == 0 ? kUpWeak : kDownWeak;
          const int tight = g == 0 ? kDownStrong : kUpStrong;
          // Every row bit of v's tightened rows must appear among k's weak locks. If v tightens
          // rows 3 and 70, bits 3 and 6 are needed, and a partner with bit 3 alone is rejected.
          if (L.count[relax][k] < R || (L.mask[relax][k] & V) != V) continue;
          // Rows that k's move tightens strongly must lie among those that v's step by beta
          // tightens strongly. Weak locks against k's move are not screened here and are left to
          // exact_move.
          if (L.count[tight][k] > cW || (L.mask[tight][k] & ~W) != 0) continue;
          // The effects and marks of v are written once per direction, and just when some partner
          // has passed the screens, since most of the cost lies in touching the rows.
          if (!prepared) {
            prepared = true;
            for (int64_t k2 = vb; k2 < ps->col_end[v]; ++k2) {
              const int32_t r = ps->col_rowidx[k2];
              const double ev = ps->col_value[k2] * beta;
              scratch[r] = ev;
              if (le_side(rowflag[r])) rowflag[r] |= ev < 0 ? kTightened : kLoosened;
              if (ge_side(rowflag[r])) rowflag[r] |= ev > 0 ? kTightened : kLoosened;
            }
          }
          success = exact_move(ps, rowflag, scratch, k, gamma, R, clock);
        }
      }
      // Clear v's effects and marks.
      if (prepared)
        for (int64_t k2 = vb; k2 < ps->col_end[v]; ++k2) {
          const int32_t r = ps->col_rowidx[k2];
          // A mark left behind would make exact_move take this row for one of the next
          // candidate's.
          scratch[r] = 0;
          rowflag[r] &= uint8_t(~(kTightened | kLoosened));
        }
      if (!success) continue;
      for (int64_t k2 = vb; k2 < ps->col_end[v]; ++k2) {
        const int32_t r = ps->col_rowidx[k2];
        // v is one of the two integer columns in such a row. Once it is fixed a single one
        // remains, so the row can no longer serve as a pivot row.
        if (rowflag[r] != 0 && ps->row_int_count != nullptr && ps->row_int_count[r] == 2)
          rowflag[r] |= kThin;
      }
      const double value = dir == 0 ? ps->ub[v] : ps->lb[v];
      status = preutil_fix_column(env, ps, v, value);
      if (status == 0) status = presolve_fix_column_at_bound(env, ps, v, dir == 0 ? 1 : 0);
      ++fixed;
      // v is about to leave the search, so later candidates must not rely on it as a partner; the
      // other direction is pointless too.
      never_partner(L, v);
      break;
    }
  }
  return status;
}

// ---- Binary column dominance ----------------------------------------------------

int predom_binary_dominance(ZLVENV *env, PresolveState *ps) {
  const int32_t n = ps->ncols, m = ps->nrows;
  if (n <= 0 || m <= 0 || ps->ctype == nullptr) return 0;
  DetClock *clock = clock_of(env);
  const double eps = ps->feas_tol, s = ps->obj_sense;
  WorkArrays work(env);
  int32_t *mark = work.take<int32_t>(n);
  int32_t *A = work.take<int32_t>(n);
  int32_t *B = work.take<int32_t>(n);
  double *fp = work.take<double>(n);
  double *aj = work.take<double>(m);  // j's coefficients by row in a comparison
  if (!mark || !A || !B || !fp || !aj) return 1001;

  auto binary = [&](int32_t j) { return ps->ctype[j] == 'B' && ps->col_count0[j] > 0; };
  int64_t nnz = 0;
  bool all_binary = true, inequality = false;
  for (int32_t j = 0; j < n; ++j) {
    mark[j] = -1;
    if (ps->col_count0[j] <= 0) continue;
    nnz += ps->col_count0[j];
    if (ps->ctype[j] != 'B') {
      all_binary = false;
      continue;
    }
    for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
      const int32_t r = ps->col_rowidx[k];
      if (ps->row_count[r] <= 0) continue;
      const double a = ps->col_value[k];
      const char sn = ps->sense[r];
      if (sn == 'E') {
        // Columns with the same equality coefficients get the same sum, so differing sums rule a
        // pair out. A coefficient 1 adds 2 in row 0 but 2.5 in row 1. Equal sums prove nothing,
        // and the comparison below checks the entries.
        fp[j] += (double(r + 1) + 1.0 / double(r + 1)) * a;
      } else {
        inequality = true;
        // A counts the inequality entries where raising the column takes up capacity, B the
        // remaining inequality entries.
        if ((sn == 'L' && a > 0) || (sn == 'G' && a < 0)) ++A[j]; else ++B[j];
      }
    }
  }
  detclock_charge(clock, uint64_t(nnz) + uint64_t(n));
  double f1 = 1, f2 = 1, f3 = 1;
  if (all_binary && inequality) {
    const int32_t p = zlvparams_int_or(env, 2203, 15744015);
    // The parameter packs three ten-bit factors. The default 15744015 is 15 in each field, which
    // gives a budget 15 times as large, a pivot row limit of 7500 and a partner limit of 300.
    f1 = double(p & 1023), f2 = double((p >> 10) & 1023), f3 = double((p >> 20) & 1023);
  }
  const int32_t flags1159 = zlvparams_int_or(env, 1159, 0);
  const double budget = (flags1159 & 2) != 0 ? 1e75 : (10.0 * n + 100000 + double(nnz)) * f1;
  const double pivot_cap = (flags1159 & 4) != 0 ? 2.1e9 : std::ceil(500 * f2);
  const double partner_cap = (flags1159 & 4) != 0 ? 2.1e9 : std::ceil(20 * f3);
  double measure = 0;

  for (int32_t j = 0; j < n; ++j) {
    if (!binary(j) || ps->ub[j] != 1.0) continue;
    if (measure >= budget) break;
    measure += ps->col_count0[j];
    double il = 0, iu = 0;
    presolve_implied_column_bounds(ps, j, 'C', 0, ps->lb, ps->ub, &il, &iu, 1, clock);
    // The rows themselves must keep j at or below 1. Otherwise the bound of j, and not a row,
    // could be what stops it from taking over for another column.
    if (iu > 1 + eps) continue;
    // Pivot row: the shortest row in which j can take up capacity.
    int32_t N = -1, best = n;
    for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
      const int32_t r = ps->col_rowidx[k];
      const int32_t cnt = ps->row_count[r];
      // Starting best at n means that a row with entries for all n columns is not taken.
      if (cnt < 1 || cnt >= best) continue;
      const double a = ps->col_value[k];
      const char sn = ps->sense[r];
      if (sn == 'E' || (sn == 'L' && a > 0) || (sn == 'G' && a < 0)) {
        N = r;
        best = cnt;
      }
    }
    // A dominated column needs a coefficient at least as demanding as j's wherever j takes up
    // capacity, and an equal one in equality rows. It therefore appears in N, and walking N alone
    // misses none.
    if (N < 0 || double(ps->row_count[N]) > pivot_cap) continue;
    const double cj = ps->obj[j];
    int32_t nc = 0;
    for (int64_t q = ps->row_start[N]; q < ps->row_end[N]; ++q) {
      const int32_t k = ps->row_colidx[q];
      if (k == j || !binary(k) || ps->lb[k] != 0.0) continue;
      if (std::fabs(fp[k] - fp[j]) > eps || !((cj - ps->obj[k]) * s < 1e-10)) continue;
      // Where j takes up capacity, k must do so as well, and where k gives capacity, j must too.
      // The counts have to agree with that before any entry is compared.
      if (!(A[j] <= A[k] && B[k] <= B[j])) continue;
      mark[k] = 0;
      ++nc;
    }
    measure += ps->row_count[N];
    // Refinement through j's other rows while too many candidates remain.
    int32_t level = 0;
    for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
      if (double(nc) <= partner_cap) break;
      const int32_t r = ps->col_rowidx[k];
      if (ps->row_count[r] <= 0) continue;
      const double a = ps->col_value[k];
      const char sn = ps->sense[r];
      if (!((sn == 'L' && a > 0) || (sn == 'G' && a < 0))) continue;
      const double sigma = sn == 'L' ? 1.0 : -1.0;
      nc = 0;
      for (int64_t q = ps->row_start[r]; q < ps->row_end[r]; ++q) {
        const int32_t c = ps->row_colidx[q];
        if (ps->col_count0[c] <= 0 || mark[c] != level) continue;
        // In a <= row with a = 3, a candidate with 5 stays because it uses more than j, and one
        // with 2 is dropped.
        if ((a - ps->row_value[q]) * sigma < eps) {
          // Survivors carry the number of rows passed, and dropped candidates keep their older
          // mark. After two rows the level is 2, and a column dropped in the second still shows 1.
          mark[c] = level + 1;
          ++nc;
        }
      }
      ++level;
      measure += ps->row_count[r];
    }
    // Comparison entry by entry.
    int status = 0;
    // Just the low 18 bits of the flag word block a column here, whereas the column dominance
    // wants the whole word to be 0.
    const bool j_free = (flag_word(ps, j) & 0x3ffff) == 0;
    for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) aj[ps->col_rowidx[k]] = ps->col_value[k];
    for (int64_t q = ps->row_start[N]; q < ps->row_end[N] && status == 0; ++q) {
      const int32_t c = ps->row_colidx[q];
      if (c == j || mark[c] != level || ps->col_count0[c] <= 0) continue;
      if (!((cj - ps->obj[c]) * s <= 1e-10) || !j_free || (flag_word(ps, c) & 0x3ffff) != 0)
        continue;
      bool fail = false, exclusive = false;
      auto test = [&](int32_t r, double a1, double a2, bool both) {
        const double d = a1 - a2;
        const char sn = ps->sense[r];
        // j must be no worse than c in the row: not larger in a <= row, not smaller in a >= row,
        // and equal in an equality. One failing row settles the pair.
        if ((sn == 'L' && d > eps / 100) || (sn == 'G' && d < -eps / 100) ||
            (sn == 'E' && std::fabs(d) > eps / 100)) {
          fail = true;
          return;
        }
        if (!both) return;
        const RowActivity &act = ps->activity[r];
        // Both at 1 must overrun the row. For x + y <= 1 with minimum activity 0, the room is 1
        // and the two need 2, so they exclude each other. An infinite minimum leaves no such
        // proof.
        if ((sn == 'L' || sn == 'E') && act.min_inf == 0 && ps->rhs[r] + eps - act.min < a1 + a2)
          exclusive = true;
        if ((sn == 'G' || sn == 'E') && act.max_inf == 0 &&
            eps - ps->rhs[r] + act.max < -(a1 + a2))
          exclusive = true;
      };
      // Rows of c, with j's coefficient from aj (0 where j is absent);
      // then j's rows without c, found by marking c's rows with NaN in aj
      // for the walk (aj is restored afterwards).
      for (int64_t t = ps->col_start[c]; t < ps->col_end[c] && !fail; ++t) {
        const int32_t r = ps->col_rowidx[t];
        if (ps->row_count[r] < 1) continue;
        test(r, aj[r], ps->col_value[t], aj[r] != 0.0);
      }
      if (!fail) {
        for (int64_t t = ps->col_start[c]; t < ps->col_end[c]; ++t)
          aj[ps->col_rowidx[t]] = std::nan("");
        for (int64_t t = ps->col_start[j]; t < ps->col_end[j] && !fail; ++t) {
          const int32_t r = ps->col_rowidx[t];
          if (ps->row_count[r] < 1 || std::isnan(aj[r])) continue;
          test(r, ps->col_value[t], 0.0, false);
        }
        // The order matters: c's rows are zeroed first and j's coefficients written back second,
        // or the rows they share would lose j's value.
        for (int64_t t = ps->col_start[c]; t < ps->col_end[c]; ++t) aj[ps->col_rowidx[t]] = 0;
        for (int64_t t = ps->col_start[j]; t < ps->col_end[j]; ++t)
          aj[ps->col_rowidx[t]] = ps->col_value[t];
      }
      measure += ps->col_count0[j] + ps->col_count0[c];
      detclock_charge(clock, 4 * uint64_t(ps->col_end[j] - ps->col_start[j] +
                                          ps->col_end[c] - ps->col_start[c]));
      // Being no worse in every row is not enough. Without a row that forbids both at 1, the best
      // solution could use the two together.
      if (fail || !exclusive) continue;
      status = preutil_fix_column(env, ps, c, 0.0);
      if (status == 0) status = presolve_fix_column_at_bound(env, ps, c, 0);
    }
    for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) aj[ps->col_rowidx[k]] = 0;
    // Marks were set just on columns of row N, so resetting that row restores the whole array for
    // the next j.
    for (int64_t q = ps->row_start[N]; q < ps->row_end[N]; ++q) mark[ps->row_colidx[q]] = -1;
    if (status != 0) return status;
  }
  return 0;
}

int predom_dominance_a(ZLVENV *env, PresolveState *ps) { return predom_binary_dominance(env, ps); }
int predom_dominance_b(ZLVENV *env, PresolveState *ps) { return predom_column_dominance(env, ps); }
