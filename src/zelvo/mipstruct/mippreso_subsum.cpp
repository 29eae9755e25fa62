// Binary knapsack rows tightened by their subset sums: the capacity drops
// to the largest reachable total and each weight rises as far as the other
// items allow, keeping every binary point on the same side of the row.
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/mipstruct/mippreso.h"
#include "zelvo/mipstruct/mippreso_pass.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int32_t kCap = 10000;
constexpr double kInf = 1e20;
constexpr double kDown = 0.9999999999999997;  // 1 - 3 * 2^-53
constexpr double kUp = 1.0000000000000002;    // 1 + 2^-52

inline double wide_lb(double l) { return l > 0 ? l * kDown : l * kUp; }
inline double wide_ub(double u) { return u > 0 ? u * kUp : u * kDown; }

// A sorted list of sums, tagged (forward lists) or not.
struct SumList {
  double *sum;
  int32_t *tag;  // null for untagged lists
  int32_t len;
};

// dst = src merged with src + w, sums above bound dropped, near-equal sums
// kept once (the one of src). New sums carry new_tag. false when the
// result would reach the capacity.
bool merge_shifted(const SumList &src, double w, double bound, int32_t new_tag, SumList *dst, uint64_t *work) {
  int32_t a = 0, b = 0, n = 0;
  const int32_t len = src.len;
  double last = -kInf;
  bool have = false;
  while (a < len || b < len) {
    const double sb = b < len ? src.sum[b] + w : kInf;
    const bool from_a = a < len && (b >= len || src.sum[a] <= sb + 1e-10);
    double s;
    int32_t t;
    if (from_a) {
      s = src.sum[a];
      t = src.tag != nullptr ? src.tag[a] : 0;
      ++a;
    } else {
      s = sb;
      t = new_tag;
      ++b;
      if (s > bound) {
        b = len;  // every later shifted sum is larger still
        continue;
      }
    }
    if (have && s - last <= 1e-10) continue;  // the earlier one (from src when tied) stays
    if (n + 1 >= kCap) return false;
    dst->sum[n] = s;
    if (dst->tag != nullptr) dst->tag[n] = t;
    ++n;
    last = s;
    have = true;
  }
  *work += uint64_t(2 * len);
  dst->len = n;
  return true;
}

}  // namespace

int mippreso_binary_row_pass(ZLVENV *env, PresolveState *ps) {
  DetClock *clock = prework::clock_of(env);
  const int32_t ncols = ps->ncols;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 4, sizeof(double), 4 * int64_t(kCap), sizeof(int32_t), 2 * int64_t(kCap),
                       sizeof(int32_t), int64_t(ncols) + 1, sizeof(double), int64_t(ncols) + 1))
    return 1001;
  char *block = static_cast<char *>(zlvsys_malloc(env->allocator, size_t(bytes)));
  if (block == nullptr) return 1001;
  double *fs0 = reinterpret_cast<double *>(block);
  double *fs1 = fs0 + kCap, *bs0 = fs1 + kCap, *bs1 = bs0 + kCap;
  double *weight = bs1 + kCap;
  int32_t *ft0 = reinterpret_cast<int32_t *>(weight + (ncols + 1));
  int32_t *ft1 = ft0 + kCap, *item = ft1 + kCap;
  uint64_t work = 0;
  int32_t rebuild = 0;
  for (int32_t i = 0; i < ps->nrows; ++i) {
    if (ps->row_count[i] <= 0) continue;
    const char sense = ps->sense[i];
    // Equality rows are left alone: a lowered capacity or a raised weight
    // could admit points that the equality excludes.
    if (sense != 'L' && sense != 'G') continue;
    const double X = sense == 'L' ? 1.0 : -1.0;
    const int64_t rb = ps->row_start[i], re = ps->row_end[i];
    if (re - rb > int64_t(ncols)) continue;  // item arrays hold one entry per column
    work += uint64_t(re - rb);
    int32_t m = 0;
    bool binary = true;
    double Y = X * ps->rhs[i];
    for (int64_t k = rb; k < re && binary; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (ps->col_count0[j] <= 0) continue;
      if (ps->ctype == nullptr || ps->ctype[j] != 'B') {
        binary = false;
        break;
      }
      const double c = X * ps->row_value[k];
      if (c > 0) {
        item[m] = j;
        weight[m] = c;
      } else {
        item[m] = -1 - j;
        weight[m] = -c;
        Y += -c;
      }
      ++m;
    }
    if (!binary || m == 0) continue;
    bool too_heavy = false;
    for (int32_t t = 0; t < m; ++t) too_heavy = too_heavy || weight[t] > Y + 1e-7;
    if (too_heavy) continue;
    // Forward sums, each tagged with the item that first reached it.
    SumList cur{fs0, ft0, 1}, nxt{fs1, ft1, 0};
    cur.sum[0] = 0;
    cur.tag[0] = -1;
    bool abandoned = false;
    for (int32_t t = 0; t < m && !abandoned; ++t) {
      abandoned = !merge_shifted(cur, weight[t], Y + 1e-6, t, &nxt, &work);
      std::swap(cur, nxt);
    }
    if (abandoned) continue;
    int32_t changes = 0;
    const double S = cur.sum[cur.len - 1];
    if (S < Y - 1e-6) {
      Y = S;
      changes = 1;
    }
    // Backward pass: raise each weight to what the others leave free.
    const double o = Y + 1e-6;
    SumList B{bs0, nullptr, 1}, Bn{bs1, nullptr, 0};
    B.sum[0] = 0;
    for (int32_t t = m - 1; t >= 1 && !abandoned; --t) {
      int32_t keep = 0;
      for (int32_t q = 0; q < cur.len; ++q)
        if (cur.tag[q] < t) {
          cur.sum[keep] = cur.sum[q];
          cur.tag[keep] = cur.tag[q];
          ++keep;
        }
      work += uint64_t(cur.len);
      cur.len = keep;
      const double cap = o - weight[t];
      // Largest f + g <= cap: f ascending, g descending.
      double best = -kInf;
      int32_t g = B.len - 1;
      for (int32_t f = 0; f < cur.len && best <= cap - 1e-6; ++f) {
        while (g >= 0 && cur.sum[f] + B.sum[g] > cap) --g;
        if (g < 0) break;
        const double v = cur.sum[f] + B.sum[g];
        if (v > best) best = v;
      }
      work += uint64_t(cur.len + B.len);
      // cap - 1e-6 is Y - w up to rounding: only a real raise counts.
      if (best > -kInf && best < cap - 1e-6 && Y - best > weight[t] + 1e-9) {
        weight[t] = Y - best;
        ++changes;
      }
      abandoned = !merge_shifted(B, weight[t], o, 0, &Bn, &work);
      std::swap(B, Bn);
    }
    if (abandoned) continue;
    {
      double g = -kInf;
      for (int32_t q = 0; q < B.len; ++q)
        if (B.sum[q] < o - weight[0]) g = B.sum[q];
      if (g > -kInf && g < o - weight[0] - 2e-6) {
        weight[0] = Y - g;
        ++changes;
      }
    }
    if (changes == 0) continue;
    // Write back in collection order; removed columns drop out of the row.
    ps->coefs_modified += changes;
    double rhs = X * Y;
    for (int32_t t = 0; t < m; ++t) {
      const int64_t k = rb + t;
      if (item[t] >= 0) {
        ps->row_colidx[k] = item[t];
        ps->row_value[k] = X * weight[t];
      } else {
        ps->row_colidx[k] = -1 - item[t];
        ps->row_value[k] = -X * weight[t];
        rhs -= X * weight[t];
      }
    }
    ps->rhs[i] = rhs;
    ps->row_end[i] = rb + m;
    ps->row_count[i] = m;
    RowActivity &act = ps->activity[i];
    act = RowActivity{0, 0, 0, 0};
    for (int64_t k = rb; k < rb + m; ++k) {
      const int32_t j = ps->row_colidx[k];
      const double a = ps->row_value[k];
      const double hi = a > 0 ? ps->ub[j] : ps->lb[j], lo = a > 0 ? ps->lb[j] : ps->ub[j];
      if (std::fabs(hi) >= kInf) ++act.max_inf;
      else act.max += a * (a > 0 ? wide_ub(hi) : wide_lb(hi));
      if (std::fabs(lo) >= kInf) ++act.min_inf;
      else act.min += a * (a > 0 ? wide_lb(lo) : wide_ub(lo));
      mippreso_set_column_coefficient(ps, i, j, &rebuild, clock, a);
    }
    work += 3 * uint64_t(m);
  }
  if (rebuild) preutil_rebuild_columns(ps, clock);
  detclock_charge(clock, work + uint64_t(ps->nrows));
  zlvsys_free(env->allocator, &block);
  return 0;
}
