// Knapsack cover patterns: a covering row sum(w_j x_j) >= max w_j over
// binaries is replaced by one binary per minimal count vector over its
// weight groups (a pattern), a row per group that makes the group hold the
// chosen pattern's count, and a row that chooses one pattern. Columns of a
// common set-packing row count once in a group, since at most one of them
// is 1. The record maps an original point onto the pattern binaries.
#include "zelvo/mipstruct/mipprereform.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using prework::alloc_n;
using prework::clock_of;

constexpr int32_t kMaxSteps = 2048;

bool present(const PresolveState *ps, int32_t j) { return ps->col_count0[j] > 0; }
bool continuous(const PresolveState *ps, int32_t j) {
  return ps->ctype == nullptr || ps->ctype[j] == 'C' || ps->ctype[j] == 'c';
}
bool binary(const PresolveState *ps, int32_t j) { return ps->ctype != nullptr && ps->ctype[j] == 'B'; }

int64_t gcd64(int64_t a, int64_t b) {
  while (b != 0) {
    const int64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

int64_t round_away(double v) { return int64_t(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// One entry of a candidate row.
struct Entry {
  int32_t col;
  int32_t weight;
};

// Work of one call, freed together.
struct Work {
  int32_t *claim = nullptr;       // set-packing ordinal + 1 per column, 0 none
  int32_t *claim_len = nullptr;   // entry count of the claiming row
  int32_t *claim_xor = nullptr;   // xor of its column indices
  int32_t *marks = nullptr;       // per set-packing ordinal: stamp of the last group counting it
  int32_t *cands = nullptr;       // candidate rows in scan order
  Entry *entries = nullptr;
  int32_t *group_start = nullptr;
  int32_t *weights = nullptr;
  int32_t *sizes = nullptr;
  uint8_t *counts = nullptr;
  uint8_t *store = nullptr;
};

void free_work(Allocator *a, Work *w) {
  zlvsys_free(a, &w->claim);
  zlvsys_free(a, &w->claim_len);
  zlvsys_free(a, &w->claim_xor);
  zlvsys_free(a, &w->marks);
  zlvsys_free(a, &w->cands);
  zlvsys_free(a, &w->entries);
  zlvsys_free(a, &w->group_start);
  zlvsys_free(a, &w->weights);
  zlvsys_free(a, &w->sizes);
  zlvsys_free(a, &w->counts);
  zlvsys_free(a, &w->store);
}

// Sign that turns row i into a >= row (0: not usable).
double cover_sign(char sense, double r) {
  switch (sense) {
    case 'E': return r < 0 ? 1.0 : -1.0;
    case 'G': return 1.0;
    case 'L': return -1.0;
    default: return 0.0;
  }
}

}  // namespace

void mipprereform_enum_patterns(PatternEnum *e, int32_t requirement, int32_t p) {
  if (p >= e->groups) return;
  for (int32_t i = 0; i <= e->sizes[p]; ++i) {
    if (++e->steps > kMaxSteps) {
      e->patterns = -1;
      break;
    }
    e->counts[p] = uint8_t(i);
    const int32_t d = requirement - i * e->weights[p];
    if (d < 1) {
      if (e->patterns >= e->max_patterns) {
        e->patterns = -1;
        break;
      }
      for (int32_t k = 0; k < e->groups; ++k) e->store[int64_t(e->patterns) * e->groups + k] = e->counts[k];
      ++e->patterns;
      e->worst_rest = std::max(e->worst_rest, d);
      break;
    }
    mipprereform_enum_patterns(e, d, p + 1);
    if (e->patterns < 0) break;
  }
  e->counts[p] = 0;
}

int mipprereform_pattern_crush(ZLVENV *env, const AuxReductionRecord *r, double *x, int32_t n) {
  (void)env;
  if (r == nullptr || r->indices == nullptr || r->values == nullptr || r->count < 5) return 0;
  const int32_t Y = ~r->indices[1], first = r->indices[2], npat = ~r->indices[3];
  const int32_t k = r->count - 4;
  if (Y < 1 || npat < 1 || Y > k) return 1200;
  const int32_t *cols = r->indices + 4;
  const double *weights = r->values;
  const double *bytes = r->values + k;
  int32_t have[256];
  if (Y > 256) return 1200;
  int32_t g = -1;
  double last = std::numeric_limits<double>::infinity();
  for (int32_t t = 0; t < k; ++t) {
    if (weights[t] < last) {
      if (++g >= Y) return 1200;
      have[g] = 0;
      last = weights[t];
    }
    const int32_t j = cols[t];
    if (j >= 0 && j < n && x[j] > 0.5) ++have[g];
  }
  int32_t chosen = -1;
  for (int32_t p = 0; p < npat && chosen < 0; ++p) {
    bool fits = true;
    for (int32_t q = 0; q < Y && fits; ++q) fits = bytes[int64_t(p) * Y + q] <= double(have[q]);
    if (fits) chosen = p;
  }
  for (int32_t p = 0; p < npat; ++p)
    if (first + p >= 0 && first + p < n) x[first + p] = p == chosen ? 1.0 : 0.0;
  return 0;
}

int mipprereform_knapsack_patterns(ZLVENV *env, ZLVLP *lp) {
  PresolveState *ps = lp != nullptr ? lp->presolve : nullptr;
  if (env == nullptr || ps == nullptr || ps->nrows <= 0 || ps->ncols <= 0) return 0;
  Allocator *al = env->allocator;
  DetClock *clock = clock_of(env);
  const int32_t m0 = ps->nrows, n0 = ps->ncols;
  Work w;
  w.claim = alloc_n<int32_t>(al, n0);
  w.claim_len = alloc_n<int32_t>(al, n0);
  w.claim_xor = alloc_n<int32_t>(al, n0);
  w.marks = alloc_n<int32_t>(al, int64_t(m0) + 1);
  w.cands = alloc_n<int32_t>(al, m0);
  if (!w.claim || !w.claim_len || !w.claim_xor || !w.marks || !w.cands) {
    free_work(al, &w);
    return 1001;
  }
  for (int32_t j = 0; j < n0; ++j) w.claim[j] = w.claim_len[j] = w.claim_xor[j] = 0;
  for (int32_t i = 0; i <= m0; ++i) w.marks[i] = 0;
  // Row scan: set-packing rows claim their columns, covering rows become
  // candidates.
  int32_t O = 0, packing = 0, rows_with_entries = 0, present_cols = 0, longest = 0;
  uint64_t work = 0;
  for (int32_t j = 0; j < n0; ++j)
    if (present(ps, j)) ++present_cols;
  for (int32_t i = 0; i < m0; ++i) {
    if (ps->row_count[i] <= 0) continue;
    int32_t k = 0, xr = 0;
    bool integral = true;
    for (int64_t p = ps->row_start[i]; p < ps->row_end[i]; ++p) {
      const int32_t c = ps->row_colidx[p];
      if (!present(ps, c)) continue;
      ++k;
      xr ^= c;
      if (continuous(ps, c)) integral = false;
    }
    work += uint64_t(ps->row_end[i] - ps->row_start[i]);
    if (k > 0) ++rows_with_entries;
    const double r = ps->rhs[i];
    if (k < 2 || !integral || !(std::fabs(r) > 1e-10 && std::fabs(r) < 2147483647.0) ||
        std::fabs(r - std::round(r)) > 1e-13)
      continue;
    if (ps->activity[i].min_inf != 0 || ps->activity[i].max_inf != 0) continue;
    const double t = cover_sign(ps->sense[i], r);
    if (t == 0) continue;
    bool pack = std::fabs(1.0 + r * t) <= 1e-13, cand = ps->sense[i] != 'E' && r * t > 0;
    double wmin = 1e300, wmax = -1e300;
    for (int64_t p = ps->row_start[i]; p < ps->row_end[i] && (pack || cand); ++p) {
      const int32_t c = ps->row_colidx[p];
      if (!present(ps, c)) continue;
      const double a = t * ps->row_value[p];
      if (!binary(ps, c)) pack = cand = false;
      if (std::fabs(a + 1.0) > 1e-13) pack = false;
      if (!(a > 1e-10) || std::fabs(a - std::round(a)) > 1e-13 || !(a < 2147483647.0 / k) ||
          !(r * t / a < 50))
        cand = false;
      wmin = std::min(wmin, a);
      wmax = std::max(wmax, a);
    }
    if (pack) {
      const int32_t ord = ++packing;
      for (int64_t p = ps->row_start[i]; p < ps->row_end[i]; ++p) {
        const int32_t c = ps->row_colidx[p];
        if (!present(ps, c)) continue;
        if (w.claim[c] != 0 && (w.claim_len[c] > k || (w.claim_len[c] == k && w.claim_xor[c] >= xr)))
          continue;
        w.claim[c] = ord;
        w.claim_len[c] = k;
        w.claim_xor[c] = xr;
      }
    }
    if (cand && wmax - wmin > 0.5) {
      w.cands[O++] = i;
      longest = std::max(longest, k);
    }
  }
  detclock_charge(clock, 2 * work + uint64_t(n0));
  work = 0;
  const double A = O > 0 ? std::min(1024.0, 0.75 * present_cols / O) : 0;
  const double B = O > 0 ? std::min(1024.0, 0.8 * rows_with_entries / O) : 0;
  if (O == 0 || A < 2 || B < 2) {
    free_work(al, &w);
    return 0;
  }
  w.entries = alloc_n<Entry>(al, longest);
  w.group_start = alloc_n<int32_t>(al, int64_t(longest) + 1);
  w.weights = alloc_n<int32_t>(al, longest);
  w.sizes = alloc_n<int32_t>(al, longest);
  w.counts = alloc_n<uint8_t>(al, longest);
  const int32_t store_cap = kMaxSteps;  // Y times the pattern limit never exceeds it
  w.store = alloc_n<uint8_t>(al, store_cap);
  if (!w.entries || !w.group_start || !w.weights || !w.sizes || !w.counts || !w.store) {
    free_work(al, &w);
    return 1001;
  }
  int status = 0;
  int32_t stamp = 0, replaced = 0;
  for (int32_t q = 0; q < O && status == 0; ++q) {
    const int32_t i = w.cands[q];
    const double t = cover_sign(ps->sense[i], ps->rhs[i]);
    int64_t r = round_away(ps->rhs[i] * t);
    int32_t k = 0;
    for (int64_t p = ps->row_start[i]; p < ps->row_end[i]; ++p) {
      const int32_t c = ps->row_colidx[p];
      if (!present(ps, c)) continue;
      w.entries[k++] = {c, int32_t(round_away(t * ps->row_value[p]))};
    }
    work += uint64_t(ps->row_end[i] - ps->row_start[i]);
    int64_t g = r;
    int32_t wmax = 0;
    for (int32_t p = 0; p < k; ++p) {
      g = gcd64(g, w.entries[p].weight);
      wmax = std::max(wmax, w.entries[p].weight);
    }
    if (g <= 0) continue;
    const int64_t e = r / g;
    if (e != wmax / g) continue;
    for (int32_t p = 0; p < k; ++p) w.entries[p].weight = int32_t(w.entries[p].weight / g);
    std::stable_sort(w.entries, w.entries + k, [](const Entry &a, const Entry &b) { return a.weight > b.weight; });
    int32_t Y = 0;
    for (int32_t p = 0; p < k; ++p) {
      if (p == 0 || w.entries[p].weight != w.entries[p - 1].weight) {
        w.group_start[Y] = p;
        w.weights[Y] = w.entries[p].weight;
        w.sizes[Y] = 0;
        ++Y;
        stamp += 1;
      }
      const int32_t cl = w.claim[w.entries[p].col];
      if (cl != 0) {
        if (w.marks[cl] == stamp) continue;  // its set-packing row already counted here
        w.marks[cl] = stamp;
      }
      ++w.sizes[Y - 1];
    }
    w.group_start[Y] = k;
    work += 3 * uint64_t(k);
    if (Y > B || double(e - Y) / double(e) <= 0.5 || double(Y) / double(k) > 0.0125) continue;
    bool too_wide = false;
    for (int32_t y = 0; y < Y && !too_wide; ++y) {
      const int64_t wk = w.weights[y], nk = w.sizes[y];
      too_wide = (e >= wk * nk && nk > 125) || (e < wk * nk && (e + wk - 1) / wk > 125);
    }
    if (too_wide) continue;
    PatternEnum pe{Y, w.counts, w.weights, w.sizes, 0, 0, int32_t(std::min<double>(kMaxSteps / Y, A)),
                   w.store, std::numeric_limits<int32_t>::min()};
    for (int32_t y = 0; y < Y; ++y) w.counts[y] = 0;
    mipprereform_enum_patterns(&pe, int32_t(e), 0);
    work += uint64_t(pe.steps) * uint64_t(Y);
    const int32_t npat = pe.patterns;
    if (npat < 1) continue;
    // The new columns and rows, with room for their entries.
    int64_t nz = int64_t(k) + npat;
    for (int64_t b = 0; b < int64_t(npat) * Y; ++b)
      if (w.store[b] != 0) ++nz;
    int64_t free_at = 0;
    for (int32_t h = 0; h < ps->nrows; ++h) free_at = std::max(free_at, ps->row_end[h]);
    int64_t base = 0;
    if (ps->ncols > 0) base = std::max(base, ps->col_end[ps->ncols - 1]);
    if (ps->nrows > 0) base = std::max(base, ps->row_end[ps->nrows - 1]);
    const int32_t first_col = ps->ncols, first_row = ps->nrows;
    status = preutil_add_columns(env, ps, npat, 'B', 0.0, 0.0, 1.0);
    if (status == 0) status = preutil_add_rows(env, ps, Y + 1, 'G', 0.0);
    if (status == 0) status = preutil_grow_matrix(env, ps, std::max<int64_t>(0, free_at - base) + nz);
    if (status != 0) break;
    // Group rows: +1 on the group's columns, -count on each pattern binary
    // that needs the group; entries in column order.
    for (int32_t y = 0; y < Y; ++y) {
      const int32_t row = first_row + y;
      ps->row_start[row] = free_at;
      const int64_t from = free_at;
      for (int32_t p = w.group_start[y]; p < w.group_start[y + 1]; ++p) {
        ps->row_colidx[free_at] = w.entries[p].col;
        ps->row_value[free_at++] = 1.0;
      }
      std::sort(ps->row_colidx + from, ps->row_colidx + free_at);
      for (int32_t p = 0; p < npat; ++p) {
        const uint8_t c = w.store[int64_t(p) * Y + y];
        if (c == 0) continue;
        ps->row_colidx[free_at] = first_col + p;
        ps->row_value[free_at++] = -double(c);
        ++ps->col_count0[first_col + p];
      }
      ps->row_end[row] = free_at;
      ps->row_count[row] = int32_t(free_at - from);
      ps->rhs[row] = 0.0;
      ps->sense[row] = 'G';
    }
    const int32_t choice = first_row + Y;
    ps->row_start[choice] = free_at;
    for (int32_t p = 0; p < npat; ++p) {
      ps->row_colidx[free_at] = first_col + p;
      ps->row_value[free_at++] = 1.0;
      ++ps->col_count0[first_col + p];
    }
    ps->row_end[choice] = free_at;
    ps->row_count[choice] = npat;
    ps->rhs[choice] = 1.0;
    ps->sense[choice] = 'E';
    // The covering row leaves; its columns keep their counts in the group
    // rows.
    status = presolve_drop_vector(env, ps, ps->row_start, ps->row_end, ps->row_colidx, ps->row_count,
                                  ps->col_count0, i, 0, 0);
    if (status != 0) break;
    ps->row_code[i] = -3;
    // The record: [-8, ~Y, first pattern column, ~patterns, columns],
    // values [weights, pattern counts].
    const int32_t len = 4 + k;
    const int64_t vlen = int64_t(k) + int64_t(npat) * Y;
    AuxReductionRecord *rec = nullptr;
    status = preutil_link_aux_reduction(env, ps, std::max<int64_t>(len, vlen), &rec);
    if (status != 0) break;
    rec->column = first_col;
    rec->count = len;
    rec->value = std::numeric_limits<double>::quiet_NaN();
    rec->indices[0] = -8;
    rec->indices[1] = ~Y;
    rec->indices[2] = first_col;
    rec->indices[3] = ~npat;
    for (int32_t p = 0; p < k; ++p) {
      rec->indices[4 + p] = w.entries[p].col;
      rec->values[p] = double(w.entries[p].weight);
    }
    for (int64_t b = 0; b < int64_t(npat) * Y; ++b) rec->values[k + b] = double(w.store[b]);
    ++replaced;
    work += uint64_t(nz);
  }
  const int32_t m1 = ps->nrows, n1 = ps->ncols;
  free_work(al, &w);
  if (replaced > 0) {
    const int s = preutil_compact_rows(env, ps);
    if (status == 0) status = s;
    if (s == 0) {
      for (int32_t j = n0; j < n1; ++j) presolve_mark_changed(ps, j, 1, 0, clock);
      for (int32_t i = m0; i < m1; ++i) presolve_mark_changed(ps, i, 0, 0, clock);
    }
  }
  detclock_charge(clock, 2 * work);
  return status;
}
