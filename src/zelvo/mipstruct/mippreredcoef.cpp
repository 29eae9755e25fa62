// Coefficient reduction by an auxiliary LP. A row of integer columns in
// complemented form sum c_j y_j <= b (c > 0, y in [0, w]) is grouped by
// equal coefficients; the LP "coeflp" over its maximal feasible points
// (columns lambda) and minimal infeasible points (columns mu),
//   max sum mu  s.t.  -sum y_g lambda + sum x_g mu <= 0 (1 for groups no
//   maximal feasible point leaves below their width), sum lambda - sum mu = 1,
// has as duals the coefficients pi_g and right-hand side pi_G of a row that
// holds at every feasible point and is violated by at least 1 at every
// infeasible one, with pi_G as small as possible.
#include "zelvo/mipstruct/mippreredcoef.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/presolve/presub.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/hash32.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/stubs.h"

namespace {

constexpr int64_t kValueLimit = 1000000;
constexpr int32_t kPointLimit = 65536;
constexpr int32_t kColumnLimit = 2500;

int32_t key_index(const void *key) { return *static_cast<const int32_t *>(key); }

int32_t cache_hash(void *owner, const void *key, int32_t buckets) {
  const auto *c = static_cast<const CoefReductionCache *>(owner);
  const int32_t k = key_index(key);
  const int64_t b = c->starts[k], e = c->starts[k + 1];
  uint32_t h = 0;
  for (int64_t v = b; v < e; ++v) {
    uint32_t cw[2], ww[2];
    std::memcpy(cw, &c->key_coefs[v], sizeof cw);
    std::memcpy(ww, &c->key_widths[v], sizeof ww);
    for (int t = 0; t < 2; ++t) h = h * 961u + cw[t] * 31u + ww[t];
  }
  return int32_t(h % uint32_t(buckets));
}

int32_t cache_equal(void *owner, const void *probe, const void *stored) {
  const auto *c = static_cast<const CoefReductionCache *>(owner);
  const int32_t p = key_index(probe), s = key_index(stored);
  const int64_t pb = c->starts[p], sb = c->starts[s];
  const int64_t len = c->starts[p + 1] - pb;
  if (c->starts[s + 1] - sb != len) return 0;
  for (int64_t v = 0; v < len; ++v)
    if (!(c->key_widths[pb + v] == c->key_widths[sb + v]) || !(c->key_coefs[pb + v] == c->key_coefs[sb + v]))
      return 0;
  return 1;
}

template <class T>
bool regrow(ZLVENV *env, T **p, int64_t n) {
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, sizeof(T), n)) return false;
  void *q = zlvsys_realloc(env->allocator, *p, size_t(bytes));
  if (q == nullptr) return false;
  *p = static_cast<T *>(q);
  return true;
}

// Room for one more entry and len more values.
int make_room(ZLVENV *env, CoefReductionCache *c, int32_t len) {
  if (c->entry_count + 1 >= c->entry_capacity) {
    const int64_t cap = std::max<int64_t>(int64_t(c->entry_count) + 2, 2 * int64_t(c->entry_capacity));
    if (cap > INT32_MAX - 1) return 1012;
    if (!regrow(env, &c->starts, cap + 1) || !regrow(env, &c->changes, cap)) return 1001;
    c->entry_capacity = int32_t(cap);
  }
  if (c->value_count + len > c->value_capacity) {
    const int64_t cap = std::max<int64_t>(c->value_count + len, 2 * c->value_capacity);
    if (!regrow(env, &c->key_coefs, cap) || !regrow(env, &c->key_widths, cap) || !regrow(env, &c->results, cap))
      return 1001;
    c->value_capacity = cap;
  }
  return 0;
}

// One row in complemented, grouped form.
struct Work {
  int32_t *col;     // kept entries: column, complement flag, group
  double *coef;     // n + 1
  double *newcoef;  // n + 1
  double *width;    // n + 1
  int32_t *comp;
  int32_t *group;
  int32_t *members;  // entries per group
};

// The auxiliary LP of one key and its solve: *changes the outcome (0 for
// no usable result), new coefficients and b in res (G + 1 values).
struct PointLp {
  ZLVENV *env;
  ZLVENV *child;
  ZLVLP *lp;
  int32_t G;
  const double *c;  // G group coefficients, ascending
  const double *w;  // G group widths
  double b;
  bool allint;
};

int solve_key(PointLp &P, const int32_t *members, int32_t *changes, double *res) {
  *changes = 0;
  ZLVENV *ch = P.child;
  ZLVLP *lp = P.lp;
  const int32_t G = P.G;
  int st = 0;
  const int32_t nr = query_numrows(ch, lp), nc = query_numcols(ch, lp);
  if (nr > 0 && (st = uchange_delrows(ch, lp, 0, nr - 1)) != 0) return st;
  if (nc > 0 && (st = uchange_delcols(ch, lp, 0, nc - 1)) != 0) return st;
  int give_up = 0;
  st = mippreredcoef_build_lp(P.env, G, P.c, P.w, P.allint ? 1 : 0, ch, P.b, lp, &give_up);
  if (st != 0 || give_up != 0) return st;
  if ((st = stubs_primopt(ch, lp, nullptr)) != 0) return st;
  if (lp->solstat != 1) return 0;
  if ((st = solution_getpi(ch, lp, res, 0, G)) != 0) return st;
  bool integral = true;
  for (int32_t g = 0; g < G; ++g) {
    const double r = std::floor(res[g] + 0.5);
    if (std::fabs(res[g] - r) <= 1e-8) res[g] = r;
    else integral = false;
  }
  const double rb = std::floor(res[G] + 0.5);
  if (std::fabs(res[G] - rb) <= 1e-8 || integral) res[G] = rb;
  if (P.allint && !integral) return 0;
  int32_t count = 0;
  for (int32_t g = 0; g < G; ++g)
    if (std::fabs(res[g] - P.c[g]) > 1e-10) count += members[g];
  if (std::fabs(res[G] - P.b) > 1e-10) ++count;
  *changes = count;
  return 0;
}

}  // namespace

int mippreredcoef_add_points(ZLVENV *env, int32_t G, const double *c, const double *w, int allint, ZLVENV *child,
                             double b, ZLVLP *lp, int *give_up, double *y, int32_t *ind, double *val,
                             uint8_t *loose, int feasible) {
  const double eps = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  const double J = std::max(10.0, 1e-10 * b / eps);
  double T1 = 0, T2 = 0;
  if (feasible != 0) {
    T1 = allint != 0 ? b + 0.5 : b + eps / J;
    T2 = allint != 0 ? b + 0.5 : b + eps * J;
  } else {
    // Points y of this pass stand for x = w - y.
    double S = -b;
    for (int32_t g = 0; g < G; ++g) S += c[g] * w[g];
    T1 = allint != 0 ? S - 0.5 : S - eps * J;
    T2 = allint != 0 ? S - 0.5 : S - eps / J;
  }
  if (T1 < 0) {
    if (T2 >= 0) *give_up = 1;
    return 0;
  }
  uint64_t work = 0;
  int st = 0;
  // Emits the point (unset groups at 0) as one LP column.
  auto emit = [&](double s, double m) {
    if (s + m <= T2) {
      *give_up = 1;  // too close to the threshold
      return;
    }
    int32_t k = 0;
    for (int32_t g = 0; g < G; ++g) {
      const double yg = y[g] < 0 ? 0.0 : y[g];
      if (feasible != 0) {
        if (yg < w[g]) loose[g] = 1;
        if (yg > 0) {
          ind[k] = g;
          val[k++] = -yg;
        }
      } else if (std::fabs(w[g] - yg) > 1e-13) {
        ind[k] = g;
        val[k++] = w[g] - yg;
      }
    }
    ind[k] = G;
    val[k++] = feasible != 0 ? 1.0 : -1.0;
    work += uint64_t(G) + 1;
    const double cost = feasible != 0 ? 0.0 : 1.0, lo = 0, hi = 1e20;
    const int64_t beg = 0;
    st = uchange_addcols(child, lp, 1, k, &cost, &beg, ind, val, &lo, &hi, nullptr);
    if (st == 0 && query_numcols(child, lp) > kColumnLimit) *give_up = 1;
  };
  // Depth-first over y_g (-1 unset, else 0 .. w_g): the maximal points of
  // sum c_g y_g <= T1, each group taking as much as fits before the next.
  for (int32_t g = 0; g < G; ++g) y[g] = -1;
  int32_t i = 0;
  double s = 0, m = 1e75;
  while (i >= 0 && st == 0 && *give_up == 0) {
    ++work;
    if (i == G) {
      if (s + m > T1) {
        emit(s, m);
        if (st != 0 || *give_up != 0) break;
      }
      // Strip from the end: a group at its width is stripped together with
      // the one before it.
      i = G - 1;
      for (;;) {
        const double was = y[i];
        s -= c[i] * was;
        y[i] = -1;
        --i;
        if (was < w[i + 1] || i < 0) break;
      }
    } else if (y[i] < 0) {
      const double k = std::floor((T1 - s) / c[i]);
      const double v = std::min(k, w[i]);
      if (k < w[i] && allint == 0 && c[i] * (k + 1) <= T2 - s) {
        *give_up = 1;
        break;
      }
      if (v > 0) {
        y[i] = v;
        s += c[i] * v;
        ++i;
      } else {
        if (s + m > T1) {
          emit(s, m);
          if (st != 0 || *give_up != 0) break;
        }
        y[i] = -1;
        --i;
      }
    } else if (y[i] == 0) {
      y[i] = -1;
      --i;
    } else {
      m = std::min(m, c[i]);
      double d = 1;
      if (i == G - 1)
        d = y[i];
      else if (c[i + 1] > T1 - s)
        d = std::trunc(std::max(1.0, std::ceil((c[i + 1] - (T1 - s)) / c[i] - eps)));
      if (d > y[i]) {
        s -= c[i] * y[i];
        y[i] = -1;
        --i;
      } else {
        y[i] -= d;
        s -= c[i] * d;
        ++i;
      }
    }
  }
  detclock_charge(prework::clock_of(env), work);
  return st;
}

int mippreredcoef_build_lp(ZLVENV *env, int32_t G, const double *c, const double *w, int allint, ZLVENV *child,
                           double b, ZLVLP *lp, int *give_up) {
  *give_up = 0;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 4, sizeof(double), 2 * (int64_t(G) + 1), sizeof(double), int64_t(G) + 1,
                       sizeof(int32_t), int64_t(G) + 1, uint64_t(1), int64_t(G) + 1))
    return 1001;
  char *block = static_cast<char *>(zlvsys_calloc(env->allocator, size_t(bytes), 1));
  if (block == nullptr) return 1001;
  double *rhs = reinterpret_cast<double *>(block);
  double *val = rhs + (G + 1);
  double *y = val + (G + 1);
  int32_t *ind = reinterpret_cast<int32_t *>(y + (G + 1));
  auto *loose = reinterpret_cast<uint8_t *>(ind + (G + 1));
  char *sense = reinterpret_cast<char *>(val);  // G + 1 bytes, used before the points
  // Rows: one per group (<= 0), then the convexity row (= 1).
  for (int32_t g = 0; g < G; ++g) {
    rhs[g] = 0;
    sense[g] = 'L';
  }
  rhs[G] = 1;
  sense[G] = 'E';
  int st = uchange_newrows(child, lp, G + 1, rhs, sense, nullptr, nullptr);
  if (st == 0)
    st = mippreredcoef_add_points(env, G, c, w, allint, child, b, lp, give_up, y, ind, val, loose, 1);
  if (st == 0 && *give_up == 0)
    st = mippreredcoef_add_points(env, G, c, w, allint, child, b, lp, give_up, y, ind, val, loose, 0);
  // Groups that no maximal feasible point leaves below their width.
  for (int32_t g = 0; g < G && st == 0 && *give_up == 0; ++g) {
    if (loose[g] != 0) continue;
    const double one = 1;
    st = uchange_chgrhs(child, lp, 1, &g, &one);
  }
  zlvsys_free(env->allocator, &block);
  return st;
}

int mippreredcoef_cache_create(ZLVENV *env, CoefReductionCache **cache) {
  *cache = nullptr;
  auto *c = static_cast<CoefReductionCache *>(zlvsys_calloc(env->allocator, 1, sizeof(CoefReductionCache)));
  if (c == nullptr) return 1001;
  c->entry_capacity = 10000;
  c->value_capacity = 100000;
  c->starts = static_cast<int64_t *>(zlvsys_calloc(env->allocator, size_t(c->entry_capacity) + 1, sizeof(int64_t)));
  c->changes = static_cast<int32_t *>(zlvsys_calloc(env->allocator, size_t(c->entry_capacity), sizeof(int32_t)));
  c->key_coefs = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(c->value_capacity)));
  c->key_widths = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(c->value_capacity)));
  c->results = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(c->value_capacity)));
  int st = 0;
  if (c->starts != nullptr && c->changes != nullptr && c->key_coefs != nullptr && c->key_widths != nullptr &&
      c->results != nullptr)
    c->table = hash_create(env->allocator, c, cache_hash, cache_equal, 100000, 2, &st);
  if (c->table == nullptr) {
    mippreredcoef_free(env, &c);
    return st != 0 ? st : 1001;
  }
  *cache = c;
  return 0;
}

void mippreredcoef_free(ZLVENV *env, CoefReductionCache **cache) {
  if (cache == nullptr || *cache == nullptr) return;
  CoefReductionCache *c = *cache;
  hash_free(env->allocator, &c->table);
  zlvsys_free(env->allocator, &c->starts);
  zlvsys_free(env->allocator, &c->changes);
  zlvsys_free(env->allocator, &c->key_coefs);
  zlvsys_free(env->allocator, &c->key_widths);
  zlvsys_free(env->allocator, &c->results);
  zlvsys_free(env->allocator, cache);
}

int mippreredcoef_cache_lookup(ZLVENV *env, CoefReductionCache *c, int32_t len, const double *coefs,
                               const double *widths, int32_t *changes, double *results) {
  *changes = -1;
  const int st = make_room(env, c, len);
  if (st != 0) return st;
  const int64_t at = c->value_count;
  std::memcpy(c->key_coefs + at, coefs, sizeof(double) * size_t(len));
  std::memcpy(c->key_widths + at, widths, sizeof(double) * size_t(len));
  c->starts[c->entry_count] = at;
  c->starts[c->entry_count + 1] = at + len;
  const int32_t found = hash_find_int(c->table, c->entry_count);
  if (found < 0) return 0;
  *changes = c->changes[found];
  if (*changes > 0 && results != nullptr)
    std::memcpy(results, c->results + c->starts[found], sizeof(double) * size_t(len));
  return 0;
}

int mippreredcoef_cache_commit(ZLVENV *env, CoefReductionCache *c, int32_t len, int32_t changes,
                               const double *results) {
  const int32_t k = c->entry_count;
  c->changes[k] = changes;
  if (changes > 0 && results != nullptr)
    std::memcpy(c->results + c->value_count, results, sizeof(double) * size_t(len));
  c->entry_count = k + 1;
  c->value_count += len;
  c->starts[k + 1] = c->value_count;
  return hash_insert_int(env->allocator, c->table, k, k);
}

int mippreredcoef_reduce(ZLVENV *env, PresolveState *ps) {
  DetClock *clock = prework::clock_of(env);
  const int32_t n = ps->ncols;
  const size_t nn = size_t(n > 0 ? n : 1);
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 7, sizeof(int32_t), nn + 4, sizeof(double), nn + 3, sizeof(double), nn + 3,
                       sizeof(double), nn + 3, sizeof(int32_t), nn + 4, sizeof(int32_t), nn + 4, sizeof(int32_t),
                       nn + 4))
    return 1001;
  char *block = static_cast<char *>(zlvsys_malloc(env->allocator, size_t(bytes)));
  if (block == nullptr) return 1001;
  Work W{};
  {
    char *p = block;
    auto take = [&](size_t size, size_t count) {
      char *q = p;
      p += (size * count + 15) / 16 * 16;
      return q;
    };
    W.col = reinterpret_cast<int32_t *>(take(sizeof(int32_t), nn));
    W.coef = reinterpret_cast<double *>(take(sizeof(double), nn + 1));
    W.newcoef = reinterpret_cast<double *>(take(sizeof(double), nn + 1));
    W.width = reinterpret_cast<double *>(take(sizeof(double), nn + 1));
    W.comp = reinterpret_cast<int32_t *>(take(sizeof(int32_t), nn));
    W.group = reinterpret_cast<int32_t *>(take(sizeof(int32_t), nn));
    W.members = reinterpret_cast<int32_t *>(take(sizeof(int32_t), nn));
  }
  ZLVENV *child = nullptr;
  ZLVLP *lp = nullptr;
  int st = mip_childenv_openplain(env, MIPCHILD_SUBPROFILE, &child);
  if (st == 0) st = zlvparams_set_dbl(child, ZLV_PARAM_EPRHS, 1e-9);
  if (st == 0) st = zlvparams_set_dbl(child, ZLV_PARAM_EPOPT, 1e-9);
  if (st == 0) st = zlvparams_set_long(child, ZLV_PARAM_ITLIM, 100);
  if (st == 0) lp = load_createprob(child, &st, "coeflp");
  if (st == 0 && lp == nullptr) st = 1001;
  if (st == 0) st = uchange_chgobjsen(child, lp, -1);
  const double tol = ps->feas_tol;
  uint64_t work = 0;
  bool rewritten = false;
  const int32_t *list = nullptr;
  const int32_t nlist = preutil_changed_lines(ps, false, &list);
  const int32_t total = nlist >= 0 ? nlist : ps->nrows;
  for (int32_t t = 0; t < total && st == 0; ++t) {
    const int32_t i = nlist >= 0 ? list[t] : t;
    if (i < 0 || i >= ps->nrows) continue;
    const char sense = ps->sense[i];
    if (ps->row_count[i] < 2 || sense == 'E' || (sense != 'L' && sense != 'G')) continue;
    if (ps->row_int_count == nullptr || ps->row_int_count[i] != ps->row_count[i]) continue;
    const RowActivity &act = ps->activity[i];
    if ((sense == 'L' && act.max_inf == 0 && ps->rhs[i] - act.max > -1e-10) ||
        (sense == 'G' && act.min_inf == 0 && act.min - ps->rhs[i] > -1e-10)) {
      st = presolve_drop_vector(env, ps, ps->row_start, ps->row_end, ps->row_colidx, ps->row_count,
                                ps->col_count0, i, 1, 1);
      continue;
    }
    // Complemented less-or-equal form.
    const double s = sense == 'L' ? 1.0 : -1.0;
    double b = s * ps->rhs[i];
    int32_t q = 0;
    bool give_up = false, allint = true;
    const int64_t rb = ps->row_start[i], re = ps->row_end[i];
    if (re - rb > int64_t(n)) continue;  // the work arrays hold one entry per column
    work += uint64_t(re - rb);
    for (int64_t k = rb; k < re && !give_up; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (ps->col_count0[j] <= 0) continue;
      double a = s * ps->row_value[k];
      const double l = ps->lb[j], u = ps->ub[j];
      int32_t comp = 0;
      if (a >= 0) {
        if (l <= -1e6) give_up = true;
        b -= l * a;
      } else {
        if (u >= 1e6) give_up = true;
        b -= u * a;
        comp = 1;
        a = -a;
      }
      if (give_up) break;
      if (a < 10 * tol) {
        give_up = true;
        break;
      }
      const double w = u - l;
      if (w <= 1e-10) continue;
      if (w >= 1e6) {
        give_up = true;
        break;
      }
      const double r = std::floor(a + 0.5);
      if (std::fabs(r - a) <= 1e-10) {
        if (std::fabs(r - a) * w > 0.1 * tol) {
          give_up = true;
          break;
        }
        a = r;
      } else {
        allint = false;
      }
      if (a == 0) continue;
      W.col[q] = j;
      W.comp[q] = comp;
      W.coef[q] = a;
      W.width[q] = w;
      ++q;
    }
    if (give_up || q < 2) continue;
    if (allint) b = std::floor(b + tol);
    // Sorted by coefficient, carrying column, complement flag and width.
    sort_dbl_multi_asc(q, W.coef, W.col, W.comp, W.width, clock);
    // A coefficient above b would be cut to b below and so admit its
    // column at one alone: such rows (whose bounds are not yet tightened)
    // are left as they are.
    if (W.coef[q - 1] > b + tol) continue;
    if (W.coef[0] + W.coef[1] > b + tol) W.coef[0] = b;
    // Groups of equal coefficients: coefficients in gk, widths in gwid
    // (one spare slot each for the key's b and 0).
    double *gk = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * 2 * (size_t(q) + 1)));
    if (gk == nullptr) {
      st = 1001;
      break;
    }
    double *gwid = gk + (q + 1);
    int32_t G = 0;
    for (int32_t m = 0; m < q; ++m) {
      if (m > 0 && W.coef[0] + W.coef[m] > b + tol) W.coef[m] = b;
      if (G > 0 && W.coef[m] - gk[G - 1] <= 1e-13) {
        gwid[G - 1] += W.width[m];
        ++W.members[G - 1];
      } else {
        gk[G] = W.coef[m];
        gwid[G] = W.width[m];
        W.members[G] = 1;
        ++G;
      }
      W.group[m] = G - 1;
    }
    double D = gk[0];
    for (int32_t g = 1; g < G; ++g) D = std::max(D, gk[g] - gk[g - 1]);
    bool leave = G <= 1 || (std::fabs(gk[0] - 1) <= 1e-10 && gwid[0] >= D - tol);
    double points = 1;
    for (int32_t g = 0; g < G && !leave; ++g) {
      gwid[g] = std::min(gwid[g], std::floor(b / gk[g] + 1e-10) + 1);
      points *= gwid[g] + 1;
      if (points > kPointLimit) leave = true;
    }
    work += 4 * uint64_t(q);
    if (leave) {
      zlvsys_free(env->allocator, &gk);
      continue;
    }
    // Cache lookup of the shape; an LP for a new one.
    CoefReductionCache *cache = static_cast<CoefReductionCache *>(ps->coef_reduce_work);
    if (cache == nullptr) {
      st = mippreredcoef_cache_create(env, &cache);
      ps->coef_reduce_work = cache;
    }
    double *res = W.newcoef;
    int32_t changes = -1;
    if (st == 0) {
      gk[G] = b;
      gwid[G] = 0;
      st = mippreredcoef_cache_lookup(env, cache, G + 1, gk, gwid, &changes, res);
    }
    if (st == 0 && changes < 0) {
      if (cache->value_count + G + 1 > kValueLimit) {
        changes = 0;
      } else {
        PointLp P{env, child, lp, G, gk, gwid, b, allint};
        st = solve_key(P, W.members, &changes, res);
        if (st == 0 && cache->value_count + G + 1 <= kValueLimit)
          st = mippreredcoef_cache_commit(env, cache, G + 1, changes, res);
        if (st == 0 && changes > 0 && cache->value_count + G + 1 <= kValueLimit) {
          int32_t again = -1;
          st = mippreredcoef_cache_lookup(env, cache, G + 1, res, gwid, &again, nullptr);
          if (st == 0 && again < 0) st = mippreredcoef_cache_commit(env, cache, G + 1, 0, nullptr);
        }
      }
    }
    if (st == 0 && changes > 0) {
      // The new row over the kept entries, uncomplemented and in the
      // row's own sign.
      double rhs = res[G];
      int32_t w = 0;
      for (int32_t m = 0; m < q; ++m) {
        const int32_t j = W.col[m];
        const double c = res[W.group[m]];
        double v;
        if (W.comp[m]) {
          v = -c;
          rhs -= ps->ub[j] * c;
        } else {
          v = c;
          rhs += ps->lb[j] * c;
        }
        if (std::fabs(v) <= 1e-13) continue;
        ps->row_colidx[rb + w] = j;
        ps->row_value[rb + w] = s * v;
        ++w;
      }
      ps->rhs[i] = s * rhs;
      ps->row_end[i] = rb + w;
      ps->row_count[i] = w;
      presub_refresh_row(ps, i, clock);
      ps->coefs_modified += changes;
      presolve_mark_changed(ps, i, 0, 0, clock);
      rewritten = true;
    }
    zlvsys_free(env->allocator, &gk);
  }
  if (rewritten) {
    const int s2 = preutil_compact_rows(env, ps);
    if (st == 0) st = s2;
  }
  detclock_charge(clock, work + uint64_t(total));
  if (lp != nullptr) load_freeprob(child, &lp);
  if (child != nullptr) mip_childenv_closeplain(env, &child);
  zlvsys_free(env->allocator, &block);
  return st;
}
