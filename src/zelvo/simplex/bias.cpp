// Pricing bias weights.
#include "zelvo/simplex/bias.h"

#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/price_core.h"

using namespace pricecore;

namespace {

// Bytes kept free at the start of the block that bias_attach receives; the three arrays follow
// them. bias_size must count the same layout.
constexpr int64_t kHeader = 48;

// Rounds up to a multiple of 16, so 20 becomes 32 and 32 stays 32.
uint64_t round16(uint64_t b) { return (b + 15) & ~uint64_t(15); }

void charge(DetClock *clock, int64_t work) {
  // The cast to unsigned would turn a negative amount into a huge one, hence the test.
  if (work > 0) detclock_charge(clock, uint64_t(work));
}

void unit_weights(BiasWeights *w) {
  if (w->weights == nullptr) return;
  for (int32_t k = 0; k < w->n; ++k) w->weights[k] = 1.0;
}

// c0 of the weight formulas from the simplex work counters.
double offset(const ZLVLP *lp) {
  const SimplexWork *sw = lp->simplex;
  const LpData *d = lp->lpdata;
  if (sw == nullptr) return 1.0;
  const double E = double(sw->counter[2]);
  const double F = double(sw->counter[0]);
  const double ns = double(d->wcols), N = double(d->icols_art);
  // With E = 50, F = 20, ns = 120 and N = 100 this gives 0.5 * 70 / 100 = 0.35. The test on F
  // keeps the divisor positive.
  if (E > 0.0 && F < ns) return 0.5 * (E + ns - N) / (ns - F);
  return 1.0;
}

// Entries in column j. An index at or beyond wcols counts as a single entry, a negative one (no
// column) as none.
int32_t column_count(const ZLVLP *lp, int32_t j) {
  const LpData *d = lp->lpdata;
  if (j < 0) return 0;
  if (j < d->wcols) return int32_t(d->matend[j] - d->matbeg[j]);
  return 1;
}

}  // namespace

// Bytes for the header and three arrays of n doubles, or -1 when n is negative or the size
// overflows.
int64_t bias_size(int32_t n) {
  if (n < 0) return -1;
  uint64_t one = 0;
  if (!zlvsys_size_sum(&one, 1, sizeof(double), int64_t(n))) return -1;
  const uint64_t total = uint64_t(kHeader) + 3 * round16(one);
  if (total > uint64_t(INT64_MAX)) return -1;
  return int64_t(total);
}

// Lays weights, density and counts out one after another; for n = 3 they start at bytes 48, 80 and
// 112. Mode 3 keeps unit weights, as bias_after_factor_dual returns at once on it; mode 0 lets the
// next factor call build weights. The size product is formed in double, so it cannot overflow
// int32.
void bias_attach(BiasWeights *w, void *block, int32_t n, int32_t rows, int32_t cols, int32_t off,
                 DetClock *clock) {
  if (block != nullptr) {
    char *b = static_cast<char *>(block) + kHeader;
    const uint64_t one = round16(sizeof(double) * uint64_t(n > 0 ? n : 0));
    w->weights = reinterpret_cast<double *>(b);
    w->density = reinterpret_cast<double *>(b + one);
    w->counts = reinterpret_cast<double *>(b + 2 * one);
  }
  w->n = n;
  w->offset = -1.0;
  w->cap = 0.2 * double(n);
  if (off)
    w->mode = 4;
  else if (double(rows) * double(cols) < 3e7)
    w->mode = 3;
  else
    w->mode = 0;
  unit_weights(w);
  if (w->density != nullptr)
    for (int32_t k = 0; k < n; ++k) w->density[k] = w->counts[k] = 0.0;
  charge(clock, 3 * int64_t(n));
}

// Rebuilds the row weights from the fresh factor. Each density starts at 1 and is replaced in
// place by the path count of the FTRAN. A basic column with 5 entries, offset 1 and density 20
// gets weight 6 / 120 = 0.05.
void bias_after_factor_dual(BiasWeights *w, ZLVLP *lp, DetClock *clock) {
  if (w->mode == 3 || w->mode == 4 || w->weights == nullptr) return;
  LuFactor *f = lp->factor;
  const int32_t *head = lp->solution != nullptr ? solution_head(lp->solution) : nullptr;
  if (f == nullptr || !f->valid || head == nullptr || f->m != w->n) return;
  w->offset = offset(lp);
  const double c0 = w->offset;
  for (int32_t k = 0; k < w->n; ++k) w->density[k] = 1.0;
  lu_visit(f, [&]<class R, class I>() {
    solve_ftran_path_count<R, I>(lu_as<R, I>(f), w->density, w->density, clock);
  });
  w->cap = 0.2 * double(w->n);
  int32_t dense_rows = 0;
  for (int32_t k = 0; k < w->n; ++k) {
    // Counted before the cap is applied: for n below 500 the cap is under 100 and would hide these
    // rows.
    if (w->density[k] > 100.0) ++dense_rows;
    if (w->density[k] > w->cap) w->density[k] = w->cap;
  }
  if (w->mode == 5 || w->mode == 6 || double(dense_rows) <= w->cap) {
    for (int32_t k = 0; k < w->n; ++k) {
      w->counts[k] = double(column_count(lp, head[k]));
      w->weights[k] = (w->counts[k] + c0) / (w->density[k] + 100.0);
    }
    w->mode = (w->mode == 5 || w->mode == 6) ? 6 : 1;
  } else {
    // Too many dense rows, for n = 1000 more than 200, give up the weights. Mode 3 then makes
    // later calls return early. Modes 5 and 6 never get here, and mode 0 still has unit weights.
    if (w->mode != 0) unit_weights(w);
    w->mode = 3;
  }
  charge(clock, 4 * int64_t(w->n));
}

// Updates only the rows the entering column touches, reusing the stored offset and cap instead of
// solving again.
void bias_after_update_dual(BiasWeights *w, ZLVLP *lp, DetClock *clock) {
  if ((w->mode != 1 && w->mode != 6) || w->weights == nullptr) return;
  // The last pivot of the simplex work record; its FTRAN'd column is the
  // record's column vector and the leaving row's BTRAN the dual work's
  // row vector.
  const SimplexWork *sw = lp->simplex;
  if (sw == nullptr || lp->dual == nullptr) return;
  const int32_t q = sw->last_enter, r = sw->last_leave_row;
  if (r < 0 || r >= w->n) return;
  const double k = double(lp->dual->rho.count);
  w->counts[r] = double(column_count(lp, q));
  const DenseIndexedVec &col = sw->vec;
  const int32_t nr = col.nnz > 0 ? col.nnz : 0;
  for (int32_t t = 0; t < nr; ++t) {
    const int32_t i = col.indices[t];
    if (i < 0 || i >= w->n) continue;
    // The density grows by the row vector's count up to the cap: 190 + 15 with cap 200 becomes
    // 200.
    const double v = w->density[i] + k;
    w->density[i] = v < w->cap ? v : w->cap;
  }
  // Row r now holds the entering column, so its density starts afresh. This must precede the
  // weight loop, which reads it.
  w->density[r] = k;
  for (int32_t t = 0; t < nr; ++t) {
    const int32_t i = col.indices[t];
    if (i < 0 || i >= w->n) continue;
    w->weights[i] = (w->counts[i] + w->offset) / (w->density[i] + 100.0);
  }
  charge(clock, 4 * int64_t(nr) + 2);
}

// Here weights are indexed by column, not by basis row, and depend only on entry counts and the
// offset: 4 entries with offset 1 give 0.2.
void bias_after_factor_primal(BiasWeights *w, ZLVLP *lp, DetClock *clock) {
  if (w->mode == 4 || w->weights == nullptr) return;
  LuFactor *f = lp->factor;
  if (f != nullptr && f->valid) {
    const double fnz = double(lu_visit(f, [&]<class R, class I>() {
      return int64_t(lu_as<R, I>(f)->factor_nnz_at_refactor);
    }));
    const double bnz = double(lu_visit(f, [&]<class R, class I>() {
      return int64_t(lu_as<R, I>(f)->basis_nnz_at_refactor);
    }));
    // A factor over 10% larger than the basis, say 1101 entries against 1000, switches to mode 3.
    if (fnz > 1.1 * bnz) {
      if (w->mode == 1 || w->mode == 2) unit_weights(w);
      w->mode = 3;
      return;
    }
  }
  // Mode 2 already holds column weights, which are kept across refactorisations.
  if (w->mode == 2 || w->mode == 3) return;
  w->offset = offset(lp);
  const LpData *d = lp->lpdata;
  for (int32_t j = 0; j < w->n; ++j) {
    if (j < d->wcols) {
      const int32_t nz = column_count(lp, j);
      w->weights[j] = nz > 0 ? 1.0 / (double(nz) + w->offset) : 1.0;
    } else {
      w->weights[j] = 1.0 / (w->offset + 1.0);
    }
  }
  w->mode = 2;
  charge(clock, 2 * int64_t(w->n));
}

// Modes 1 and 2 keep their weights under a new number. Mode 3 becomes 5, which lets
// bias_after_factor_dual build weights again; mode 4 stays off.
void bias_trouble(BiasWeights *w) {
  if (w->mode == 1)
    w->mode = 6;
  else if (w->mode == 2)
    w->mode = 7;
  else if (w->mode != 4)
    w->mode = 5;
}

// Returns the previous mode. A request for 1 or 2 that differs from the current mode stores 0,
// since the weights must first be built by a factor call; 5, 6 and 7 all go through bias_trouble.
int32_t bias_set_mode(BiasWeights *w, int32_t a, DetClock *clock) {
  const int32_t old = w->mode;
  const bool idle = old == 0 || old == 3 || old == 4;
  if (a == 0 || a == 3 || a == 4) {
    if (!idle) unit_weights(w);
    w->mode = a;
  } else if (a == 1 || a == 2) {
    if (a != old) {
      if (!idle) unit_weights(w);
      w->mode = 0;
    }
  } else if (a == 5 || a == 6 || a == 7) {
    bias_trouble(w);
  }
  charge(clock, w->n);
  return old;
}

// Moves mode and weights into a new record and leaves w in mode 4, where the factor and update
// calls do nothing. On 1001 w is unchanged, because both allocations come before any write to it.
// The caller holds the record until bias_restore frees it.
int bias_save(ZLVENV *env, BiasWeights *w, BiasWeights **saved) {
  Allocator *a = alloc_of(env);
  auto *s = static_cast<BiasWeights *>(zlvsys_calloc(a, 1, sizeof(BiasWeights)));
  if (s == nullptr) return 1001;
  s->mode = w->mode;
  s->n = w->n;
  const bool live = w->mode == 1 || w->mode == 2 || w->mode == 6 || w->mode == 7;
  if (live && w->n > 0 && w->weights != nullptr) {
    s->weights = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(w->n)));
    if (s->weights == nullptr) {
      zlvsys_free(a, &s);
      return 1001;
    }
    std::memcpy(s->weights, w->weights, sizeof(double) * size_t(w->n));
    unit_weights(w);
  }
  w->mode = 4;
  *saved = s;
  return 0;
}

// A null w just discards the record. Weights are copied back only when the dimension still
// matches.
void bias_restore(ZLVENV *env, BiasWeights *w, BiasWeights **saved) {
  if (saved == nullptr || *saved == nullptr) return;
  Allocator *a = alloc_of(env);
  BiasWeights *s = *saved;
  if (w != nullptr) {
    w->mode = s->mode;
    const bool live = s->mode == 1 || s->mode == 2 || s->mode == 6 || s->mode == 7;
    if (live && s->weights != nullptr && w->weights != nullptr && s->n == w->n)
      std::memcpy(w->weights, s->weights, sizeof(double) * size_t(w->n));
  }
  // The array goes first, as its pointer lives in the record freed next.
  zlvsys_free(a, &s->weights);
  zlvsys_free(a, saved);
}
