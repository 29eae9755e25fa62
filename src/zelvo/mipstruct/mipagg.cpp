// Aggregation pairs: row pairs whose non-binary parts cancel, found row by
// row through the columns of each row's non-binary entries.
#include "zelvo/mipstruct/mipagg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipimpr.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Lays the header and the three arrays in one block, which is why mipagg_free needs a single call.
// Null stands for an overflowing size as well as a failed allocation.
AggPairs *new_pairs(ZLVENV *env, int32_t capacity) {
  uint64_t total = 0;
  const size_t head = (sizeof(AggPairs) + 15) & ~size_t(15);
  uint64_t a = 0, b = 0, c = 0;
  if (!zlvsys_size_sum(&a, 1, sizeof(int32_t), capacity) || !zlvsys_size_sum(&b, 1, sizeof(int32_t), capacity) ||
      !zlvsys_size_sum(&c, 1, sizeof(double), capacity) ||
      !zlvsys_size_sum(&total, 4, size_t(1), head, size_t(1), a, size_t(1), b, size_t(1), c))
    return nullptr;
  auto *blk = static_cast<char *>(zlvsys_malloc(env->allocator, size_t(total == 0 ? 16 : total)));
  if (blk == nullptr) return nullptr;
  auto *p = reinterpret_cast<AggPairs *>(blk);
  p->count = 0;
  p->capacity = capacity;
  p->rowA = reinterpret_cast<int32_t *>(blk + head);
  p->rowB = reinterpret_cast<int32_t *>(blk + head + a);
  p->mult = reinterpret_cast<double *>(blk + head + a + b);
  return p;
}

struct RowCopy {
  const int64_t *beg, *end;
  const int32_t *ind;
  const double *val;
};

bool row_copy(const MipSearchState *st, RowCopy *rc) {
  rc->beg = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
  rc->end = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
  rc->ind = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
  rc->val = static_cast<const double *>(st->slots[MIPSLOT_PROP_ROWVAL].data);
  return rc->beg != nullptr && rc->end != nullptr && rc->ind != nullptr && rc->val != nullptr;
}

double sgn(char sense) { return sense == 'G' ? -1.0 : 1.0; }

}  // namespace

AggPairs *mipagg_state_pairs(const MipSearchState *state) {
  return state != nullptr ? static_cast<AggPairs *>(state->root_agg) : nullptr;
}

void mipagg_free(ZLVENV *env, AggPairs **slot) {
  if (slot == nullptr || *slot == nullptr) return;
  zlvsys_free(env->allocator, slot);
  *slot = nullptr;
}

// The copy's capacity is the source's count, which lets build use it to trim a record. Dropped
// pairs are copied along as -1.
int mipagg_copy(ZLVENV *env, AggPairs **out, const AggPairs *source) {
  *out = nullptr;
  if (source == nullptr) return 0;
  AggPairs *p = new_pairs(env, source->count);
  if (p == nullptr) return 1001;
  p->count = source->count;
  std::memcpy(p->rowA, source->rowA, size_t(source->count) * sizeof(int32_t));
  std::memcpy(p->rowB, source->rowB, size_t(source->count) * sizeof(int32_t));
  std::memcpy(p->mult, source->mult, size_t(source->count) * sizeof(double));
  *out = p;
  return 0;
}

// Pairs keep their places and count does not fall; mipagg_pair_row answers a negative row index
// with count 0.
void mipagg_drop_row(ZLVENV *, AggPairs *pairs, int32_t row) {
  if (pairs == nullptr) return;
  for (int32_t k = 0; k < pairs->count; ++k)
    if (pairs->rowA[k] == row || pairs->rowB[k] == row) pairs->rowA[k] = pairs->rowB[k] = -1;
}

// Replacing x by 1 - x' turns -3x + 2y <= 1 into 3x' + 2y <= 4, which presumes binary variables. A
// zero coefficient is flagged too, without changing the rhs.
void mipagg_complement(ZLVENV *, int32_t count, double *rhs, double *val, int32_t *complemented) {
  for (int32_t k = 0; k < count; ++k) {
    if (val[k] <= 0) {
      *rhs += -val[k];
      val[k] = -val[k];
      complemented[k] = 1;
    } else {
      complemented[k] = 0;
    }
  }
}

void mipagg_pair_row(ZLVENV *env, ZLVLP *lp, MipSearchState *state, int32_t r, int32_t i, double lambda,
                     double *work, int32_t *count_out, double *rhs_out, int32_t *ind, double *val) {
  *count_out = 0;
  *rhs_out = 1e75;
  RowCopy rc{};
  if (r < 0 || i < 0 || lp == nullptr || lp->lpdata == nullptr || state == nullptr || !row_copy(state, &rc)) return;
  const LpData *d = lp->lpdata;
  if (r >= d->rows || i >= d->rows || r >= state->prop_rows || i >= state->prop_rows) return;
  const int32_t n = d->cols;
  const char *ctype = d->ctype;
  double dr = sgn(d->sense[r]), di = d->sense[i] == 'G' ? -lambda : lambda;
  // Keeps both multipliers at about 1 or below in size: lambda 4 on two <= rows gives 0.25 and 1.
  // dr has to be divided first, while di still holds its old value.
  if (std::fabs(di) > 1.0000000001) {
    dr /= std::fabs(di);
    di /= std::fabs(di);
  }
  int32_t cnt = 0;
  for (int pass = 0; pass < 2; ++pass) {
    const int32_t row = pass == 0 ? r : i;
    const double f = pass == 0 ? dr : di;
    for (int64_t p = rc.beg[row]; p < rc.end[row]; ++p) {
      const int32_t j = rc.ind[p];
      if (j < 0 || j >= n) continue;
      if (work[j] == 0.0 && ctype != nullptr && ctype[j] == 'B') ind[cnt++] = j;
      work[j] += f * rc.val[p];
      // Zero means the column was not met yet, so a sum that cancels exactly is kept barely
      // nonzero. Otherwise another entry of the column would put it into ind again.
      if (work[j] == 0.0) work[j] = 1e-300;
    }
  }
  // Non-binary columns cancel; their scatter entries are cleared by a
  // second walk.
  for (int pass = 0; pass < 2; ++pass) {
    const int32_t row = pass == 0 ? r : i;
    for (int64_t p = rc.beg[row]; p < rc.end[row]; ++p) {
      const int32_t j = rc.ind[p];
      if (j >= 0 && j < n && !(ctype != nullptr && ctype[j] == 'B')) work[j] = 0.0;
    }
  }
  int32_t kept = 0;
  for (int32_t k = 0; k < cnt; ++k) {
    const int32_t j = ind[k];
    const double v = work[j];
    // Resetting here restores the zero work array the next call depends on. Sums of size 1e-10 or
    // less count as cancelled.
    work[j] = 0.0;
    if (std::fabs(v) > 1e-10) {
      ind[kept] = j;
      val[kept++] = v;
    }
  }
  double rhs = dr * d->rhs[r] + di * d->rhs[i];
  if (env != nullptr)
    detclock_charge(detmt_env_clock(env), uint64_t(2 * (rc.end[r] - rc.beg[r] + rc.end[i] - rc.beg[i]) + cnt));
  // The row over binaries is strengthened over the global bounds before it
  // is judged.
  if (env != nullptr && kept > 0)
    mipimpr_strengthenrow(env, ctype, state->glb, state->gub, 3, &kept, &rhs, ind, val, nullptr, nullptr);
  // A row that the bounds can never violate is of no use.
  double act = 0.0;
  // The largest value the left side can reach, using upper bounds for positive coefficients and
  // lower bounds for the rest. Over free binaries 2x + 3y reaches 5, so a rhs of 5 discards the
  // row and a rhs of 4 keeps it.
  for (int32_t k = 0; k < kept; ++k) act += val[k] * (val[k] > 0 ? state->gub[ind[k]] : state->glb[ind[k]]);
  const double feastol = env != nullptr ? zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6) : 1e-6;
  if (act < rhs + feastol) {
    *rhs_out = rhs;
    return;
  }
  *count_out = kept;
  *rhs_out = rhs;
}

namespace {

// Fixes a row r and walks the columns of its non-binary entries, counting for each row met how
// many of them one multiplier cancels. A row qualifies when that count equals the non-binary entry
// count of both rows, so neither has one left over. The state's row copy and lp's columns must
// describe the same rows.
int build(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  AggPairs *old = static_cast<AggPairs *>(state->root_agg);
  mipagg_free(env, &old);
  state->root_agg = nullptr;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->cols;
  if (d->ctype == nullptr || m <= 0) return 0;
  int32_t nbin = 0;
  for (int32_t j = 0; j < n; ++j) nbin += d->ctype[j] == 'B';
  if (nbin == 0 || nbin == n) return 0;
  RowCopy rc{};
  if (!row_copy(state, &rc) || state->prop_rows < m || state->glb == nullptr) return 0;
  DetClock *clock = detmt_env_clock(env);
  std::vector<int32_t> nb(size_t(m), 0), len(size_t(m), 0);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
      ++len[size_t(d->matind[p])];
      if (d->ctype[j] != 'B') ++nb[size_t(d->matind[p])];
    }
  int64_t scanned = 0;
  for (int32_t j = 0; j < n; ++j) scanned += d->matcnt[j];
  detclock_charge(clock, uint64_t(scanned));
  const int32_t capacity = int32_t(std::min<int64_t>(2 * int64_t(m), 2100000000));
  AggPairs *pairs = new_pairs(env, capacity);
  if (pairs == nullptr) return 1001;
  // The state owns the record from here on, so it is not lost if a vector below throws.
  state->root_agg = pairs;
  // Caps the column entries visited in one build: 1000 columns allow 200000. Passing the cap ends
  // the search with the pairs found so far.
  const int64_t limit = 100 * int64_t(n) + 100000;
  int64_t work = 0;
  std::vector<int32_t> cnt(size_t(m), 0), met;
  std::vector<double> mult(size_t(m), 0.0), scatter(size_t(n), 0.0), pind_val(size_t(n) + 1, 0.0);
  std::vector<int32_t> pind(size_t(n) + 1, 0);
  met.reserve(64);
  auto is_eq = [d](int32_t row) { return d->sense[row] == 'E'; };
  int st = 0;
  bool stop = false;
  for (int32_t r = 0; r < m && !stop; ++r) {
    if (r % 100 == 0) {
      if ((st = callback_check_termination_mip(env)) != 0) break;
    }
    // Row r must mix binary and other columns; a row without binaries can only come in as the
    // second row i.
    if (!(nb[size_t(r)] > 0 && nb[size_t(r)] < len[size_t(r)])) continue;
    const double sr = sgn(d->sense[r]);
    int32_t k = 0;
    for (int64_t p = rc.beg[r]; p < rc.end[r] && !stop; ++p) {
      const int32_t j = rc.ind[p];
      if (j < 0 || j >= n || d->ctype[j] == 'B') continue;
      ++k;
      const double a = sr * rc.val[p];
      int32_t consistent = 0;
      for (int64_t q = d->matbeg[j]; q < d->matbeg[j] + d->matcnt[j]; ++q) {
        const int32_t i = d->matind[q];
        const double b = sgn(d->sense[i]) * d->matval[q];
        // c is 0 for a row not met yet, strongly negative once rejected, and otherwise the number
        // of columns its multiplier cancels. A row first met at a later column stays below k and
        // cannot reach nb[r].
        int32_t &c = cnt[size_t(i)];
        if (c == 0) {
          met.push_back(i);
          // Chosen so that a + lam * b = 0: a = 2 and b = -4 give 0.5. A negative multiplier would
          // turn an inequality round, so only equations may take one.
          const double lam = -a / b;
          if ((lam < 0 && !is_eq(i)) || std::fabs(a) + std::fabs(b) > 1e6) {
            c = -2100000000;
            mult[size_t(i)] = -1e75;
          } else {
            c = 1;
            mult[size_t(i)] = lam;
          }
        } else if (c >= 0 && std::fabs(mult[size_t(i)] * b + a) < 1e-10) {
          ++c;
        }
        if (c == k) ++consistent;
        if (c == nb[size_t(r)] && c == nb[size_t(i)] && i != r) {
          bool cand;
          // Decides which side records a pair, so that it is stored once. A row i without binaries
          // never serves as r, an inequality and an equation are paired from the inequality's
          // side, and two of a kind are paired from the lower index.
          if (nb[size_t(i)] == len[size_t(i)])
            cand = true;
          else if (is_eq(r))
            cand = is_eq(i) && i > r;
          else
            cand = is_eq(i) || i > r;
          if (cand) {
            int32_t pc = 0;
            double prhs = 0;
            mipagg_pair_row(env, lp, state, r, i, mult[size_t(i)], scatter.data(), &pc, &prhs, pind.data(),
                            pind_val.data());
            if (pc > 0) {
              pairs->rowA[pairs->count] = r;
              pairs->rowB[pairs->count] = i;
              pairs->mult[pairs->count] = mult[size_t(i)];
              if (++pairs->count >= pairs->capacity) stop = true;
            }
          }
        }
        if (++work > limit) stop = true;
        if (stop) break;
      }
      detclock_charge(clock, uint64_t(d->matcnt[j]));
      // No row cancels the first k columns together, so none can cancel them all and the rest of r
      // is skipped.
      if (consistent == 0) break;
    }
    for (int32_t i : met) cnt[size_t(i)] = 0;
    met.clear();
  }
  if (pairs->count == 0) {
    mipagg_free(env, &pairs);
    state->root_agg = nullptr;
  } else if (pairs->count < pairs->capacity) {
    AggPairs *exact = nullptr;
    // The trimmed copy is made before the larger record is freed, so if it fails the state still
    // holds the full one.
    if (mipagg_copy(env, &exact, pairs) != 0) return 1001;
    mipagg_free(env, &pairs);
    state->root_agg = exact;
  }
  return st;
}

}  // namespace

int mipagg_build(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || state == nullptr) return 1004;
  try {
    return build(env, lp, state);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}
