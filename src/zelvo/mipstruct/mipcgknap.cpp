// Knapsack cover procedures: the lifted cover (packing of the fractional
// items with exact sequential lifting, heavy-item and extended-cover
// fall-backs) and the minimal cover with exact lifting, both finishing
// with the down-lifting of the items at one and the up-lifting of the
// items at zero.
#include "zelvo/mipstruct/mipcgknap.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int64_t kTableMax = 100000000;
constexpr double kTableInf = 1e37;

std::atomic<int64_t> g_table_peak{0};

// The lifting table lives in the context's first spare pointer: a 16-byte
// header holding the capacity, then the entries.
double *lift_table(ZLVENV *env, SeparationContext *ctx, int64_t need) {
  if (need > kTableMax) return nullptr;
  auto *blk = static_cast<int64_t *>(ctx->spare[0]);
  const int64_t cap = blk != nullptr ? blk[0] : 0;
  if (cap >= need) return reinterpret_cast<double *>(blk + 2);
  int64_t nc = std::max(need, 2 * cap);
  if (need > kTableMax / 2) nc = kTableMax;
  nc = std::min(nc, kTableMax);
  const size_t bytes = 16 + size_t(nc) * sizeof(double);
  void *p = blk != nullptr ? zlvsys_realloc(env->allocator, blk, bytes) : zlvsys_malloc(env->allocator, bytes);
  if (p == nullptr) return nullptr;
  blk = static_cast<int64_t *>(p);
  blk[0] = nc;
  ctx->spare[0] = p;
  int64_t seen = g_table_peak.load(std::memory_order_relaxed);
  while (int64_t(bytes) > seen && !g_table_peak.compare_exchange_weak(seen, int64_t(bytes))) {
  }
  return reinterpret_cast<double *>(blk + 2);
}

DetClock *clock_of(ZLVENV *env) { return env != nullptr ? detmt_env_clock(env) : nullptr; }

void charge(DetClock *c, int64_t w) {
  if (c != nullptr && w > 0) detclock_charge(c, uint64_t(w));
}

// State of one cover procedure call over the context's arrays.
struct Work {
  ZLVENV *env;
  SeparationContext *ctx;
  DetClock *clock;
  int32_t n;
  const int32_t *cols;
  const double *w;
  const int32_t *comp;
  const double *q;
  double *z;          // literal values per item
  int32_t *frac;      // fractional items
  int32_t nfrac;
  int32_t *zo;        // zero items from 0 up, one items from n - 1 down
  int32_t nzero, none;
  int32_t *ent_item;  // entries of the inequality: item, integer coefficient
  int32_t *ent_coef;
  int32_t ne;
  double bprime, eps;
};

int32_t one_item(const Work &k, int32_t i) { return k.zo[k.n - 1 - i]; }

// Items below lo are at zero, above hi at one while they fit; returns the
// fractional weight.
double partition(Work &k, double b, double lo, double hi) {
  k.nfrac = k.nzero = k.none = 0;
  double cap = b, fw = 0.0;
  for (int32_t j = 0; j < k.n; ++j) {
    const double v = k.z[j];
    if (v < lo) {
      k.zo[k.nzero++] = j;
    } else if (v > hi && cap > k.w[j] + 1e-6) {
      k.zo[k.n - 1 - k.none++] = j;
      cap -= k.w[j];
    } else {
      k.frac[k.nfrac++] = j;
      fw += k.w[j];
    }
  }
  k.bprime = cap;
  k.eps = cap > 1 ? 1e-6 * std::fabs(cap) : 1e-6;
  charge(k.clock, 2 * int64_t(k.n));
  return fw;
}

// Fractional items by value, decreasing (weight, decreasing, on ties).
void order_fractional(Work &k) {
  const double *z = k.z, *w = k.w;
  std::sort(k.frac, k.frac + k.nfrac, [z, w](int32_t a, int32_t b) {
    if (z[a] != z[b]) return z[a] > z[b];
    if (w[a] != w[b]) return w[a] > w[b];
    return a < b;
  });
  charge(k.clock, 4 * int64_t(k.nfrac));
}

void add_entry(Work &k, int32_t item, int32_t coef) {
  k.ent_item[k.ne] = item;
  k.ent_coef[k.ne] = coef;
  ++k.ne;
}

// Items with incumbent value 0 first by weight, decreasing; the others by
// incumbent value, increasing. Without an incumbent all by weight.
void order_lift(const Work &k, int32_t *items, int32_t count) {
  const double *w = k.w, *q = k.q;
  const int32_t *cols = k.cols;
  if (q == nullptr) {
    std::sort(items, items + count, [w](int32_t a, int32_t b) { return w[a] != w[b] ? w[a] > w[b] : a < b; });
  } else {
    std::sort(items, items + count, [w, q, cols](int32_t a, int32_t b) {
      const double qa = q[cols[a]], qb = q[cols[b]];
      const bool za = qa == 0.0, zb = qb == 0.0;
      if (za != zb) return za;
      if (za) return w[a] != w[b] ? w[a] > w[b] : a < b;
      return qa != qb ? qa < qb : a < b;
    });
  }
  charge(k.clock, 4 * int64_t(count));
}

// Least-weight table of the current entries: D[v] is the least weight of
// entries whose coefficients sum to exactly v, v = 0..top. False when the
// table cannot be had.
bool build_table(Work &k, double **table, int64_t *top) {
  int64_t sum = 0;
  for (int32_t e = 0; e < k.ne; ++e) sum += k.ent_coef[e];
  if (sum > 99999998) return false;
  const int64_t T = sum + 1;
  double *D = lift_table(k.env, k.ctx, T + 1);
  if (D == nullptr) return false;
  D[0] = 0.0;
  for (int64_t v = 1; v <= T; ++v) D[v] = kTableInf;
  for (int32_t e = 0; e < k.ne; ++e) {
    const int32_t a = k.ent_coef[e];
    const double wt = k.w[k.ent_item[e]];
    for (int64_t v = T; v >= a; --v) D[v] = std::min(D[v], D[v - a] + wt);
  }
  charge(k.clock, int64_t(k.ne) * (T + 1));
  *table = D;
  *top = T;
  return true;
}

// Down-lifting of the items at one, in the lifting order, from capacity
// cap; cap ends as the full capacity. False when the table cannot grow.
// With early_stop an item's table update ends at the first value below
// the new capacity (enough while every later query asks for at least that
// capacity); without it the table stays exact for smaller queries too.
bool lift_ones(Work &k, double eps, double *cap, int32_t *rhs, double **table, int64_t *top, bool early_stop) {
  int32_t *ones = k.zo + (k.n - k.none);
  order_lift(k, ones, k.none);
  double *D = *table;
  int64_t T = *top;
  for (int32_t i = 0; i < k.none; ++i) {
    const int32_t item = ones[i];
    const double a = k.w[item];
    int64_t v = T;
    while (v > 0 && !(D[v] < eps + *cap + a)) --v;
    charge(k.clock, T - v + 1);
    *cap += a;
    const int64_t alpha = v - *rhs;
    if (alpha < 1) continue;
    add_entry(k, item, int32_t(alpha));
    *rhs = int32_t(v);
    const int64_t nt = T + alpha;
    D = lift_table(k.env, k.ctx, nt + 1);
    if (D == nullptr) return false;
    for (int64_t u = T + 1; u <= nt; ++u) D[u] = kTableInf;
    T = nt;
    for (int64_t u = T; u >= alpha; --u) {
      const double nv = std::min(D[u], D[u - alpha] + a);
      D[u] = nv;
      if (early_stop && nv < *cap) break;
    }
  }
  *table = D;
  *top = T;
  return true;
}

// The inequality written out over the columns. Each entry is turned back
// by its own item's complement flag, so a column that appears both plain
// and complemented still gives a valid inequality.
void write_result(const Work &k, int32_t rhs, int32_t *count, double *out_rhs, int32_t *out_cols, double *out_coefs) {
  double beta = rhs;
  for (int32_t e = 0; e < k.ne; ++e) {
    const int32_t item = k.ent_item[e];
    double c = k.ent_coef[e];
    if (k.comp[item] != 0) {
      beta -= c;
      c = -c;
    }
    out_cols[e] = k.cols[item];
    out_coefs[e] = c;
  }
  *count = k.ne;
  *out_rhs = beta;
}

bool setup(Work &k, ZLVENV *env, SeparationContext *ctx, int32_t n, const int32_t *cols, const double *w,
           const int32_t *comp, const double *x, const double *q, int32_t *out_cols) {
  k.env = env;
  k.ctx = ctx;
  k.clock = clock_of(env);
  k.n = n;
  k.cols = cols;
  k.w = w;
  k.comp = comp;
  k.q = q;
  k.z = ctx->dw5;
  k.frac = ctx->iw7;
  k.zo = ctx->iw8;
  k.ent_item = out_cols;
  k.ent_coef = ctx->iw9;
  k.ne = 0;
  k.nfrac = k.nzero = k.none = 0;
  // The arrays hold one entry per position of the context; a knapsack has
  // at most one item per column.
  if (n > ctx->n) return false;
  for (int32_t j = 0; j < n; ++j) k.z[j] = comp[j] != 0 ? 1.0 - x[cols[j]] : x[cols[j]];
  charge(k.clock, n);
  return true;
}

// Prefix of the ordered fractional items reaching c, walked back to a
// minimal cover. Returns the kept count (-1 when no prefix reaches c);
// kept: the items kept in order, W their weight, V their values, vmax the
// largest kept weight, *end the prefix length.
int32_t minimal_prefix(Work &k, double c, int32_t *kept, double *W, double *V, double *vmax, int32_t *end) {
  double wsum = 0.0, vsum = 0.0;
  int32_t p = 0;
  while (p < k.nfrac && wsum < c) {
    wsum += k.w[k.frac[p]];
    vsum += k.z[k.frac[p]];
    ++p;
  }
  if (wsum < c) return -1;
  *end = p;
  double big = 0.0;
  int32_t s = 0;
  for (int32_t i = p - 1; i >= 0; --i) {
    const int32_t j = k.frac[i];
    if (wsum - k.w[j] >= c) {
      wsum -= k.w[j];
      vsum -= k.z[j];
    } else {
      big = std::max(big, k.w[j]);
      if (kept != nullptr) kept[s] = j;
      ++s;
    }
  }
  *W = wsum;
  *V = vsum;
  *vmax = big;
  charge(k.clock, 2 * int64_t(p));
  return s;
}

}  // namespace

bool mipcgknap_table_reserve(ZLVENV *env, SeparationContext *ctx, int64_t need) {
  return ctx != nullptr && lift_table(env, ctx, need) != nullptr;
}

int64_t mipcgknap_table_capacity(const SeparationContext *ctx) {
  const auto *blk = ctx != nullptr ? static_cast<const int64_t *>(ctx->spare[0]) : nullptr;
  return blk != nullptr ? blk[0] : 0;
}

void mipcgknap_partition_items(int32_t n, const int32_t *cols, const double *weights, const int32_t *comp,
                               const double *x, int32_t stack_base, double b, double t, int32_t *nfrac,
                               int32_t *nzero, int32_t *none, int32_t *frac, int32_t *zo, double *bprime,
                               double *eps, DetClock *clock) {
  *nfrac = *nzero = *none = 0;
  double cap = b, fw = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    const double v = comp[j] != 0 ? 1.0 - x[cols[j]] : x[cols[j]];
    if (v < t) {
      zo[(*nzero)++] = j;
    } else if (v > 1.0 - t && cap > weights[j] + 1e-6) {
      zo[stack_base - 1 - (*none)++] = j;
      cap -= weights[j];
    } else {
      frac[(*nfrac)++] = j;
      fw += weights[j];
    }
  }
  *bprime = cap;
  *eps = cap > 1 ? 1e-6 * std::fabs(cap) : 1e-6;
  if (fw < cap + *eps) *nfrac = 0;
  charge(clock, 2 * int64_t(n));
}

int mipcgknap_lifted_cover(ZLVENV *env, SeparationContext *ctx, int32_t n, const int32_t *cols,
                           const double *weights, const int32_t *comp, double b, const double *x, const double *q,
                           int32_t *out_count, double *out_rhs, int32_t *out_cols, double *out_coefs) {
  *out_count = 0;
  if (ctx == nullptr) return 1004;
  int st = mipcck_context_ensure(env, ctx, 0, 0, 1);
  if (st != 0) return st;
  if (n > 50000 || b < 0) return 0;
  Work k{};
  if (!setup(k, env, ctx, n, cols, weights, comp, x, q, out_cols)) return 0;
  const double fw = partition(k, b, 1e-5, 0.99999);
  double c = k.bprime + k.eps;
  if (fw < c) return 0;
  order_fractional(k);
  double heavy = 0.0;
  for (int32_t i = 0; i < k.nfrac; ++i)
    if (k.w[k.frac[i]] >= c) heavy += k.z[k.frac[i]];
  if (!(heavy > 0.1)) heavy = 0.0;
  // Extended-cover measure.
  double measure = 0.0;
  {
    double W = 0, V = 0, vmax = 0;
    int32_t end = 0;
    const int32_t s = minimal_prefix(k, c, nullptr, &W, &V, &vmax, &end);
    if (s < 0) return 0;
    for (int32_t i = end; i < k.nfrac; ++i) {
      const int32_t j = k.frac[i];
      if (c <= W - vmax + k.w[j]) {
        V += k.z[j];
        W -= std::max(vmax - k.w[j], 0.0);
      }
    }
    if (V > s - 1 + 0.1) measure = 1 - s + V;
  }
  // Packing of the high-value fractional items.
  double WP = 0.0, lifted = 0.0;
  int32_t m = 0, rest = 0;
  for (int32_t i = 0; i < k.nfrac; ++i) {
    const int32_t j = k.frac[i];
    if (WP + k.w[j] < c) {
      WP += k.w[j];
      add_entry(k, j, 1);
      lifted += k.z[j];
      ++m;
    } else {
      k.frac[rest++] = j;
    }
  }
  k.nfrac = rest;
  int32_t rhs = 0;
  double lift_cap = k.bprime;
  bool have = false;
  if (rest > 0) {
    // Packing weights by weight, decreasing.
    std::sort(k.ent_item, k.ent_item + m, [&k](int32_t a, int32_t b2) {
      return k.w[a] != k.w[b2] ? k.w[a] > k.w[b2] : a < b2;
    });
    double *E = ctx->dw4;
    double *D = lift_table(env, ctx, int64_t(m) + 1);
    if (D == nullptr) return 0;
    E[0] = 0.0;
    D[0] = 0.0;
    for (int32_t i = 1; i <= m; ++i) {
      E[i] = E[i - 1] + k.w[k.ent_item[i - 1]];
      D[i] = D[i - 1] + k.w[k.ent_item[m - i]];
    }
    const double slack = c - WP;
    for (int32_t i = 0; i < rest; ++i) {
      const int32_t j = k.frac[i];
      const double a = k.w[j];
      int32_t g = -1;
      for (int32_t t = 0; t <= m; ++t)
        if (a <= E[t] + slack) {
          g = t;
          break;
        }
      int32_t alpha;
      if (g < 0) {
        alpha = m + 1;
      } else if (g == 0) {
        alpha = 0;
      } else if (E[g] < a - k.eps) {
        alpha = g;
      } else if (c - a > D[m - g + 1]) {
        alpha = g - 1;
      } else {
        alpha = g;
        for (int32_t v = m; v >= g; --v) D[v] = std::min(D[v], D[v - g] + a);
      }
      charge(k.clock, m + 1);
      if (alpha > 0) {
        add_entry(k, j, alpha);
        lifted += alpha * k.z[j];
      }
    }
    if (k.ne > 0 && lifted - m > 0.1) {
      rhs = m;
      have = true;
    }
  }
  if (!have) {
    k.ne = 0;
    if (!(heavy > 0 || measure > 0)) return 0;
    partition(k, b, 1e-5, 0.99999);
    c = k.bprime + k.eps;
    lift_cap = k.bprime;
    order_fractional(k);
    if (heavy > 0.1) {
      for (int32_t i = 0; i < k.nfrac; ++i)
        if (k.w[k.frac[i]] >= c) add_entry(k, k.frac[i], 1);
      rhs = 0;
    } else if (measure > 0.1) {
      double W = 0, V = 0, vmax = 0;
      int32_t end = 0;
      const int32_t s = minimal_prefix(k, c, k.ent_item, &W, &V, &vmax, &end);
      if (s < 0) return 0;
      for (int32_t e = 0; e < s; ++e) k.ent_coef[e] = 1;
      k.ne = s;
      for (int32_t i = end; i < k.nfrac; ++i) {
        const int32_t j = k.frac[i];
        if (c <= W - vmax + k.w[j]) {
          add_entry(k, j, 1);
          W -= std::max(vmax - k.w[j], 0.0);
        }
      }
      rhs = s - 1;
    } else {
      return 0;
    }
    if (k.ne == 0) return 0;
  }
  // Exact lifting of the items at one and at zero.
  double *D = nullptr;
  int64_t top = 0;
  if (!build_table(k, &D, &top)) return 0;
  double cap = lift_cap;
  if (!lift_ones(k, k.eps, &cap, &rhs, &D, &top, true)) return 0;
  // Up-lifting of the zero items by the entries' ratio bound.
  int32_t *ratio = k.frac;  // entry positions by coefficient per weight, decreasing
  auto r_of = [&k](int32_t e) {
    const double wt = k.w[k.ent_item[e]];
    return double(k.ent_coef[e]) / (wt == 0.0 ? 1e-13 : wt);
  };
  for (int32_t e = 0; e < k.ne; ++e) ratio[e] = e;
  // Entry position breaks ties: the order of a stable sort without its
  // temporary buffer (nothing is allocated per call).
  std::sort(ratio, ratio + k.ne, [&r_of](int32_t a, int32_t b2) {
    const double ra = r_of(a), rb = r_of(b2);
    return ra != rb ? ra > rb : a < b2;
  });
  double S = 0.0, A = 0.0;
  for (int32_t e = 0; e < k.ne; ++e) {
    S += k.ent_coef[e];
    A += k.w[k.ent_item[e]];
  }
  int32_t *zeros = k.zo;
  order_lift(k, zeros, k.nzero);
  const double eps = k.eps;
  for (int32_t i = 0; i < k.nzero; ++i) {
    const int32_t j = zeros[i];
    const double a = k.w[j];
    double alpha;
    if (A < eps + cap - a) {
      alpha = rhs - S;
    } else {
      double tw = 0.0, tc = 0.0, part = 0.0;
      for (int32_t p = 0; p < k.ne; ++p) {
        const int32_t e = ratio[p];
        const double we = k.w[k.ent_item[e]];
        if (eps + cap - a > tw + we) {
          tw += we;
          tc += k.ent_coef[e];
        } else {
          if (eps < cap - a - tw) part = r_of(e) * (cap - a - tw);
          break;
        }
      }
      charge(k.clock, k.ne);
      const double f = rhs - std::floor(tc + part + eps);
      if (f >= 2.1e9) continue;
      alpha = f;
    }
    if (alpha >= 1) {
      const int32_t e = k.ne;
      add_entry(k, j, int32_t(alpha));
      const double re = r_of(e);
      int32_t p = e;
      while (p > 0 && r_of(ratio[p - 1]) < re) {
        ratio[p] = ratio[p - 1];
        --p;
      }
      ratio[p] = e;
      S += alpha;
      A += a;
    }
  }
  write_result(k, rhs, out_count, out_rhs, out_cols, out_coefs);
  return 0;
}

int mipcgknap_exact_cover(ZLVENV *env, SeparationContext *ctx, int32_t n, const int32_t *cols,
                          const double *weights, const int32_t *comp, double b, double t2, const double *x,
                          const double *q, int32_t *out_count, double *out_rhs, int32_t *out_cols,
                          double *out_coefs, int32_t lp_limit, int *out_lp_flag) {
  *out_count = 0;
  if (out_lp_flag != nullptr) *out_lp_flag = 0;
  if (ctx == nullptr) return 1004;
  int st = mipcck_context_ensure(env, ctx, 0, 0, 1);
  if (st != 0) return st;
  if (n > 50000) return 0;
  const double feastol = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  const double epint = zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
  const int32_t strategy = std::max(1, zlvparams_int_or(env, 2122, 0));
  const double eps2 = b > 1 ? feastol * b : feastol;
  double total = 0.0, largest = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    total += weights[j];
    largest = std::max(largest, weights[j]);
  }
  if (!(largest - eps2 < b && b <= total + eps2)) return 0;
  Work k{};
  if (!setup(k, env, ctx, n, cols, weights, comp, x, q, out_cols)) return 0;
  const double fw = partition(k, b, epint, 1.0 - epint);
  if (fw < k.bprime + k.eps) return 0;
  const double c2 = k.bprime + eps2;
  // Fractional items by weight, decreasing.
  std::sort(k.frac, k.frac + k.nfrac, [&k](int32_t a, int32_t b2) {
    return k.w[a] != k.w[b2] ? k.w[a] > k.w[b2] : a < b2;
  });
  double *z = k.z;  // values of returned one items become 1 below
  double cover_value = 0.0;
  int32_t csize = 0;
  if (k.nfrac > 0 && k.w[k.frac[0]] < c2) {
    order_fractional(k);
    double W = 0, V = 0, vmax = 0;
    int32_t end = 0;
    const int32_t s = minimal_prefix(k, c2, k.ent_item, &W, &V, &vmax, &end);
    if (s < 0) return 0;
    for (int32_t e = 0; e < s; ++e) k.ent_coef[e] = 1;
    k.ne = csize = s;
    cover_value = V;
    // The cover leaves the fractional list.
    int32_t rest = 0;
    for (int32_t i = 0; i < k.nfrac; ++i) {
      const int32_t j = k.frac[i];
      bool in = false;
      for (int32_t e = 0; e < s && !in; ++e) in = k.ent_item[e] == j;
      if (!in) k.frac[rest++] = j;
    }
    k.nfrac = rest;
  } else if (k.nfrac > 0) {
    const int32_t h = k.frac[0];
    add_entry(k, h, 1);
    cover_value = z[h];
    double cap = k.bprime;
    int32_t rest = 0;
    for (int32_t i = 1; i < k.nfrac; ++i) k.frac[rest++] = k.frac[i];
    bool second = false;
    // One items back into the capacity, the last stacked first.
    while (k.none > 0) {
      const int32_t j = one_item(k, k.none - 1);
      --k.none;
      cap += k.w[j];
      z[j] = 1.0;
      if (k.w[h] < eps2 + cap) {
        add_entry(k, j, 1);
        cover_value += 1.0;
        second = true;
        break;
      }
      k.frac[rest++] = j;
    }
    if (!second) return 0;
    k.nfrac = rest;
    k.bprime = cap;
    csize = 2;
  } else {
    return 0;
  }
  int32_t rhs = csize - 1;
  const double cc = k.bprime + eps2;
  const int32_t s_all = k.nfrac + csize;
  const bool lp_ok = s_all >= 3 && s_all <= lp_limit;
  bool done = false;
  auto exact_sequential = [&]() -> bool {
    double value = cover_value;
    if (k.nfrac == 0) return value - rhs > t2;
    // Cover by weight, decreasing; D[v] = the v smallest cover weights.
    std::sort(k.ent_item, k.ent_item + k.ne, [&k](int32_t a, int32_t b2) {
      return k.w[a] != k.w[b2] ? k.w[a] > k.w[b2] : a < b2;
    });
    double *D = lift_table(env, ctx, int64_t(rhs) + 1);
    if (D == nullptr) return false;
    D[0] = 0.0;
    for (int32_t v = 1; v <= rhs; ++v) D[v] = D[v - 1] + k.w[k.ent_item[k.ne - v]];
    for (int32_t i = 0; i < k.nfrac; ++i) {
      const int32_t j = k.frac[i];
      const double d = cc - k.w[j];
      int32_t alpha = 0;
      for (int32_t v = rhs; v >= 0 && D[v] >= d; --v) ++alpha;
      if (alpha > 0) {
        for (int32_t v = rhs; v >= alpha; --v) D[v] = std::min(D[v], D[v - alpha] + k.w[j]);
        add_entry(k, j, alpha);
        value += alpha * z[j];
      }
      charge(k.clock, rhs + 1);
    }
    return value - rhs > t2;
  };
  auto lp_lift = [&](int *lpst) -> bool {
    // Items: the remaining fractional ones, then the cover.
    const int32_t s = s_all;
    double *wv = ctx->dw3, *vals = ctx->dw4, *coef = ctx->cw1;
    auto *items = static_cast<int32_t *>(zlvsys_malloc(env->allocator, sizeof(int32_t) * size_t(s)));
    if (items == nullptr) {
      *lpst = 1001;
      return false;
    }
    for (int32_t i = 0; i < k.nfrac; ++i) items[i] = k.frac[i];
    for (int32_t e = 0; e < csize; ++e) items[k.nfrac + e] = k.ent_item[e];
    for (int32_t i = 0; i < s; ++i) {
      wv[i] = k.w[items[i]];
      vals[i] = z[items[i]];
    }
    double frhs = 0.0;
    int flag = 0;
    *lpst = mipcgknap_lp_facet(env, s, wv, vals, coef, &frhs, cc, t2, &flag);
    if (*lpst < 0) *lpst = 0;
    if (*lpst != 0 || flag == 0) {
      zlvsys_free(env->allocator, &items);
      return false;
    }
    k.ne = 0;
    for (int32_t i = 0; i < s; ++i) {
      const int32_t a = int32_t(std::floor(coef[i] + 0.5));
      if (a > 0) add_entry(k, items[i], a);
    }
    zlvsys_free(env->allocator, &items);
    if (k.ne == 0) return false;
    if (out_lp_flag != nullptr) *out_lp_flag = 1;
    rhs = int32_t(std::floor(frhs + 0.5));
    return true;
  };
  int lpst = 0;
  if (strategy == 2) {
    const bool had_rest = k.nfrac > 0;
    done = exact_sequential();
    if (!done && had_rest && lp_ok) {
      k.ne = csize;
      for (int32_t e = 0; e < csize; ++e) k.ent_coef[e] = 1;
      done = lp_lift(&lpst);
    }
  } else if (strategy == 4) {
    if (lp_ok)
      done = lp_lift(&lpst);
    else
      done = exact_sequential();
  } else {
    done = lp_ok && lp_lift(&lpst);
  }
  if (lpst > 0) return lpst;
  if (!done) return 0;
  double *D = nullptr;
  int64_t top = 0;
  if (!build_table(k, &D, &top)) return 0;
  double cap = k.bprime;
  // The zero items below query the table at capacities under the full
  // one, so the table is kept exact.
  if (!lift_ones(k, eps2, &cap, &rhs, &D, &top, false)) return 0;
  int32_t *zeros = k.zo;
  order_lift(k, zeros, k.nzero);
  for (int32_t i = 0; i < k.nzero; ++i) {
    const int32_t j = zeros[i];
    const double d = eps2 + cap - k.w[j];
    int64_t alpha = 0;
    for (int64_t v = rhs; v >= 0 && D[v] >= d; --v) ++alpha;
    charge(k.clock, alpha + 1);
    if (alpha > 0) {
      for (int64_t v = rhs; v >= alpha; --v) D[v] = std::min(D[v], D[v - alpha] + k.w[j]);
      add_entry(k, j, int32_t(alpha));
    }
  }
  write_result(k, rhs, out_count, out_rhs, out_cols, out_coefs);
  return 0;
}

int64_t mipcgknap_table_peak_bytes() { return g_table_peak.load(std::memory_order_relaxed); }
