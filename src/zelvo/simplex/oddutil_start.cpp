// Stored starts: installing statuses, values and pricing norms on a
// problem's basis record, and moving a stored start between problems.
#include <algorithm>
#include <cstring>

#include "zelvo/env/zlvcheck.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"

namespace {

// Room of the per-column and per-row arrays of a basis record: the LP
// data's capacities (never below the counts, never 0).
int64_t col_room(const LpData *d) { return std::max<int64_t>({d->colcap, d->cols, 1}); }
int64_t row_room(const LpData *d) { return std::max<int64_t>({d->rowcap, d->rows, 1}); }

// Frees a basis record that is not (or no longer) the problem's own; the
// record's release belongs to the problem object, so it runs there.
void discard_record(ZLVENV *env, ZLVLP *lp, BasisRecord **rec) {
  if (*rec == nullptr) return;
  BasisRecord *keep = lp->basis;
  lp->basis = *rec;
  load_free_basis(env, lp);
  lp->basis = keep;
  *rec = nullptr;
}

// Makes rec the problem's basis record, freeing the old one.
void adopt_record(ZLVENV *env, ZLVLP *lp, BasisRecord *rec) {
  load_free_basis(env, lp);
  lp->basis = rec;
}

BasisRecord *new_record(Allocator *a) {
  return static_cast<BasisRecord *>(zlvsys_calloc(a, 1, sizeof(BasisRecord)));
}

// Dual norms into a record: the arrays are reused when both exist.
int put_dnorms(Allocator *a, const LpData *d, BasisRecord *b, const double *norms,
               const int32_t *heads, int32_t len) {
  if (b->dnorm == nullptr || b->rowint == nullptr) {
    zlvsys_free(a, &b->dnorm);
    zlvsys_free(a, &b->rowint);
    b->last_word = 0;
    b->dnorm = load_alloc<double>(a, row_room(d), true);
    b->rowint = load_alloc<int32_t>(a, row_room(d), true);
    if (b->dnorm == nullptr || b->rowint == nullptr) {
      zlvsys_free(a, &b->dnorm);
      zlvsys_free(a, &b->rowint);
      return 1001;
    }
  }
  b->last_word = 0;
  if (len > 0) {
    std::memcpy(b->dnorm, norms, sizeof(double) * size_t(len));
    std::memcpy(b->rowint, heads, sizeof(int32_t) * size_t(len));
  }
  b->last_word = len;
  return 0;
}

// Primal norms into a record: len column norms and one per row.
int put_pnorms(Allocator *a, const LpData *d, BasisRecord *b, const double *cnorm,
               const double *rnorm, int32_t len) {
  if (b->pcnorm == nullptr || b->prnorm == nullptr) {
    zlvsys_free(a, &b->pcnorm);
    zlvsys_free(a, &b->prnorm);
    b->norm_word = 0;
    b->pcnorm = load_alloc<double>(a, col_room(d), true);
    b->prnorm = load_alloc<double>(a, row_room(d), true);
    if (b->pcnorm == nullptr || b->prnorm == nullptr) {
      zlvsys_free(a, &b->pcnorm);
      zlvsys_free(a, &b->prnorm);
      return 1001;
    }
  }
  b->norm_word = 0;
  if (len > 0) std::memcpy(b->pcnorm, cnorm, sizeof(double) * size_t(len));
  if (d->rows > 0) std::memcpy(b->prnorm, rnorm, sizeof(double) * size_t(d->rows));
  b->norm_word = len;
  return 0;
}

bool scaled(const LpData *d) { return d->act_rowscale != nullptr && d->act_colscale != nullptr; }

// Statuses and values in the internal form; the record is detached and
// freed by the caller on failure.
int fill_record(ZLVENV *env, ZLVLP *lp, BasisRecord *b, const int32_t *cstat,
                const int32_t *rstat, const double *x, const double *slack, const double *dj,
                const double *pi) {
  Allocator *a = env->allocator;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->cols;
  const bool sc = scaled(d);
  const bool maxi = d->objsen < 0;
  if (cstat != nullptr && rstat != nullptr) {
    b->rstat = load_alloc<int32_t>(a, row_room(d), true);
    b->cstat = load_alloc<int32_t>(a, col_room(d), true);
    if (b->rstat == nullptr || b->cstat == nullptr) return 1001;
    if (m > 0) std::memcpy(b->rstat, rstat, sizeof(int32_t) * size_t(m));
    if (n > 0) std::memcpy(b->cstat, cstat, sizeof(int32_t) * size_t(n));
  }
  if (x != nullptr) {
    b->rowval = load_alloc<double>(a, row_room(d), true);
    b->x = load_alloc<double>(a, col_room(d), true);
    if (b->rowval == nullptr || b->x == nullptr) return 1001;
    for (int32_t i = 0; i < m; ++i) {
      double v = sc ? slack[i] / d->act_rowscale[i] : slack[i];
      b->rowval[i] = d->sense[i] == 'G' ? -v : v;
    }
    for (int32_t j = 0; j < n; ++j) b->x[j] = sc ? x[j] * d->act_colscale[j] : x[j];
  }
  if (pi != nullptr) {
    b->pi = load_alloc<double>(a, row_room(d), true);
    b->dj = load_alloc<double>(a, col_room(d), true);
    if (b->pi == nullptr || b->dj == nullptr) return 1001;
    const double s = maxi ? -1.0 : 1.0;
    for (int32_t i = 0; i < m; ++i) b->pi[i] = s * (sc ? pi[i] * d->act_rowscale[i] : pi[i]);
    for (int32_t j = 0; j < n; ++j) b->dj[j] = s * (sc ? dj[j] / d->act_colscale[j] : dj[j]);
  }
  return 0;
}

void invalidate_for_mode(ZLVENV *env, ZLVLP *lp, int32_t mode) {
  if (mode == 0)
    freezer_invalidate(env, lp, 44);
  else if (mode == 1)
    freezer_invalidate(env, lp, 45);
}

}  // namespace

int oddutil_data_check_on(ZLVENV *env) {
  int32_t v = 0;
  return zlvparams_get_int(env, ZLV_PARAM_DATACHECK, &v) == 0 && v != 0 ? 1 : 0;
}

int oddutil_install_start(ZLVENV *env, ZLVLP *lp, const int32_t *cstat, const int32_t *rstat,
                          const double *x, const double *slack, const double *dj,
                          const double *pi, int32_t mode) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr) return 1009;
  const bool statuses = cstat != nullptr && rstat != nullptr;
  if (!statuses && x == nullptr && pi == nullptr) return 1004;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->cols;
  const bool check = oddutil_data_check_on(env);
  // Entries are checked, and the new record filled, before it replaces the
  // installed one: a refused start (bad entry, no memory) leaves the
  // caller's earlier start in place instead of an empty record.
  if (statuses && check) {
    int s = zlvcheck_basis_status(env, m, rstat);
    if (s == 0) s = zlvcheck_basis_status(env, n, cstat);
    if (s != 0) return s;
  }
  // Slacks and reduced costs missing beside given values are derived from
  // them (b - Ax and c - A'pi).
  double *own_slack = nullptr, *own_dj = nullptr;
  struct Temps {
    Allocator *a;
    double **s, **d;
    ~Temps() {
      if (*s) zlvsys_free(a, s);
      if (*d) zlvsys_free(a, d);
    }
  } temps{env->allocator, &own_slack, &own_dj};
  if (x != nullptr && slack == nullptr) {
    own_slack = load_alloc<double>(env->allocator, m);
    if (own_slack == nullptr) return 1001;
    int s = preutil_slackfromx(env, lp, x, own_slack, 0);
    if (s != 0) return s;
    slack = own_slack;
  }
  if (pi != nullptr && dj == nullptr) {
    own_dj = load_alloc<double>(env->allocator, n);
    if (own_dj == nullptr) return 1001;
    int s = preutil_djfrompi(env, lp, pi, own_dj);
    if (s != 0) return s;
    dj = own_dj;
  }
  if (check && x != nullptr) {
    int s = zlvcheck_finite(env, m, slack);
    if (s == 0) s = zlvcheck_finite(env, n, x);
    if (s != 0) return s;
  }
  if (check && pi != nullptr) {
    int s = zlvcheck_finite(env, m, pi);
    if (s == 0) s = zlvcheck_finite(env, n, dj);
    if (s != 0) return s;
  }
  BasisRecord *b = new_record(env->allocator);
  if (b == nullptr) return 1001;
  int s = fill_record(env, lp, b, statuses ? cstat : nullptr, statuses ? rstat : nullptr, x,
                      slack, pi != nullptr ? dj : nullptr, pi);
  if (s != 0) {
    discard_record(env, lp, &b);
    return s;
  }
  adopt_record(env, lp, b);
  uint64_t moved = (statuses ? 1u : 0u) + (x ? 1u : 0u) + (pi ? 1u : 0u);
  detclock_charge(detmt_env_clock(env), moved * (uint64_t(m) + uint64_t(n)));
  invalidate_for_mode(env, lp, mode);
  return 0;
}

int oddutil_copystart(ZLVENV *env, ZLVLP *lp, const int32_t *cstat, const int32_t *rstat,
                      const double *x, const double *slack, const double *dj, const double *pi) {
  if (!ouris_is_problem(lp)) return 1009;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  // A kept presolved problem takes the values crushed into its space (no
  // statuses: its slacks and reduced costs follow from them); the keep
  // flag at 2 lets the presolve state survive the install below.
  PresolveState *ps = lp->presolve;
  if (ps != nullptr && ps->presolved != nullptr && ps->updatable != 0) {
    Allocator *a = env->allocator;
    const LpData *q = ps->presolved->lpdata;
    double *px = x != nullptr ? load_alloc<double>(a, q->cols > 0 ? q->cols : 1, true) : nullptr;
    double *ppi = pi != nullptr ? load_alloc<double>(a, q->rows > 0 ? q->rows : 1, true) : nullptr;
    int c = (x != nullptr && px == nullptr) || (pi != nullptr && ppi == nullptr) ? 1001 : 0;
    if (c == 0 && x != nullptr) c = preadv_crushx(env, lp, x, px);
    if (c == 0 && pi != nullptr) c = preadv_crushpi(env, lp, pi, ppi);
    if (c == 0 && (px != nullptr || ppi != nullptr))
      c = oddutil_install_start(env, ps->presolved, nullptr, nullptr, px, nullptr, nullptr, ppi, 0);
    zlvsys_free(a, &px);
    zlvsys_free(a, &ppi);
    ps->updatable = c == 0 ? 2 : 0;
  }
  s = oddutil_install_start(env, lp, cstat, rstat, x, slack, dj, pi, 0);
  if (lp->presolve != nullptr && lp->presolve->updatable != 0) {
    lp->presolve->updatable = 1;
    if (s != 0) preutil_free_presolve(env, lp);
  }
  return s;
}

int oddutil_copybase(ZLVENV *env, ZLVLP *lp, const int32_t *cstat, const int32_t *rstat) {
  if (!ouris_is_problem(lp)) return 1009;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (cstat == nullptr || rstat == nullptr) return 1004;
  return oddutil_install_start(env, lp, cstat, rstat, nullptr, nullptr, nullptr, nullptr, 0);
}

int oddutil_copybasednorms(ZLVENV *env, ZLVLP *lp, const int32_t *cstat, const int32_t *rstat,
                           const double *dnorm) {
  if (!ouris_is_problem(lp)) return 1009;
  // The statuses go in first (missing ones answer 1004 there); missing
  // norms answer 1004 when they are stored, the statuses staying installed.
  int s = cache_sync_lp(env, lp);
  if (s == 0)
    s = oddutil_install_start(env, lp, cstat, rstat, nullptr, nullptr, nullptr, nullptr, 0);
  if (s != 0) return s;
  if (cstat == nullptr || rstat == nullptr) return 1004;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->cols;
  Allocator *a = env->allocator;
  int32_t *heads = load_alloc<int32_t>(a, m, true);
  if (heads == nullptr) return 1001;
  int32_t k = 0;
  bool over = false;
  for (int32_t j = 0; j < n && !over; ++j)
    if (cstat[j] == 1) {
      if (k == m) over = true; else heads[k++] = j;
    }
  for (int32_t i = 0; i < m && !over; ++i)
    if (rstat[i] == 1) {
      if (k == m) over = true; else heads[k++] = -i - 1;
    }
  if (over || k < m) s = 1262;
  if (s == 0 && dnorm != nullptr && oddutil_data_check_on(env)) s = zlvcheck_finite(env, m, dnorm);
  if (s == 0) s = oddutil_copydnorms(env, lp, dnorm, heads, m);
  zlvsys_free(a, &heads);
  return s;
}

int oddutil_copydnorms(ZLVENV *env, ZLVLP *lp, const double *norms, const int32_t *heads,
                       int32_t len) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr) return 1009;
  const LpData *d = lp->lpdata;
  if (len > d->rows) return 1208;
  if (len < 0) return 1003;
  if (norms == nullptr || heads == nullptr) return 1004;
  if (lp->basis == nullptr) {
    int s = load_alloc_basis(env, lp);
    if (s != 0) return s;
  }
  int s = put_dnorms(env->allocator, d, lp->basis, norms, heads, len);
  if (s != 0) return s;
  detclock_charge(detmt_env_clock(env), 2 * uint64_t(len));
  freezer_invalidate(env, lp, 46);
  return 0;
}

int oddutil_copypnorms(ZLVENV *env, ZLVLP *lp, const double *cnorm, const double *rnorm,
                       int32_t len) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr) return 1009;
  const LpData *d = lp->lpdata;
  if (len > d->cols) return 1208;
  if (len < 0) return 1003;
  if (cnorm == nullptr || rnorm == nullptr) return 1004;
  if (lp->basis == nullptr) {
    int s = load_alloc_basis(env, lp);
    if (s != 0) return s;
  }
  int s = put_pnorms(env->allocator, d, lp->basis, cnorm, rnorm, len);
  if (s == 0) detclock_charge(detmt_env_clock(env), uint64_t(len) + uint64_t(d->rows));
  return s;
}

int oddutil_transfer_basis(ZLVENV *env, ZLVLP *src, ZLVLP *dst) {
  if (!ouris_is_problem(src) || !ouris_is_problem(dst) || src->lpdata == nullptr ||
      dst->lpdata == nullptr)
    return 1009;
  const BasisRecord *sb = src->basis;
  if (sb == nullptr) return 9007;
  int s = cache_sync_lp(env, dst);
  if (s != 0) return s;
  const LpData *sd = src->lpdata;
  const LpData *dd = dst->lpdata;
  if (sd->rows != dd->rows || sd->cols != dd->cols) return 9008;
  const int32_t m = dd->rows, n = dd->cols;
  Allocator *a = env->allocator;
  // Factors removed (r, c: the source's) and applied (r2, c2: the
  // destination's); 1.0 where a problem is not held scaled.
  const double *r = scaled(sd) ? sd->act_rowscale : nullptr;
  const double *c = scaled(sd) ? sd->act_colscale : nullptr;
  const double *r2 = scaled(dd) ? dd->act_rowscale : nullptr;
  const double *c2 = scaled(dd) ? dd->act_colscale : nullptr;
  auto f = [](const double *v, int32_t k) { return v != nullptr ? v[k] : 1.0; };
  BasisRecord *b = new_record(a);
  if (b == nullptr) return 1001;
  if (sb->cstat != nullptr && sb->rstat != nullptr) {
    b->rstat = load_alloc<int32_t>(a, row_room(dd), true);
    b->cstat = load_alloc<int32_t>(a, col_room(dd), true);
    if (b->rstat == nullptr || b->cstat == nullptr) s = 1001;
    if (s == 0 && m > 0) std::memcpy(b->rstat, sb->rstat, sizeof(int32_t) * size_t(m));
    if (s == 0 && n > 0) std::memcpy(b->cstat, sb->cstat, sizeof(int32_t) * size_t(n));
  }
  if (s == 0 && sb->x != nullptr && sb->rowval != nullptr) {
    b->rowval = load_alloc<double>(a, row_room(dd), true);
    b->x = load_alloc<double>(a, col_room(dd), true);
    if (b->rowval == nullptr || b->x == nullptr) s = 1001;
    for (int32_t i = 0; s == 0 && i < m; ++i) b->rowval[i] = sb->rowval[i] * f(r, i) / f(r2, i);
    for (int32_t j = 0; s == 0 && j < n; ++j) b->x[j] = sb->x[j] * f(c2, j) / f(c, j);
  }
  if (s == 0 && sb->dj != nullptr && sb->pi != nullptr) {
    b->pi = load_alloc<double>(a, row_room(dd), true);
    b->dj = load_alloc<double>(a, col_room(dd), true);
    if (b->pi == nullptr || b->dj == nullptr) s = 1001;
    for (int32_t i = 0; s == 0 && i < m; ++i) b->pi[i] = sb->pi[i] * f(r2, i) / f(r, i);
    for (int32_t j = 0; s == 0 && j < n; ++j) b->dj[j] = sb->dj[j] * f(c, j) / f(c2, j);
  }
  // Out of memory the destination keeps its own start: a partial new
  // record without the invalidation would sit beside the factor and
  // solution derived from the old one.
  if (s != 0) {
    discard_record(env, dst, &b);
    return s;
  }
  // Norms that cannot be copied are left out without an error.
  if (sb->dnorm != nullptr && sb->rowint != nullptr && sb->last_word > 0 &&
      sb->last_word <= m)
    put_dnorms(a, dd, b, sb->dnorm, sb->rowint, sb->last_word);
  if (sb->pcnorm != nullptr && sb->prnorm != nullptr && sb->norm_word >= 0 &&
      sb->norm_word <= n)
    put_pnorms(a, dd, b, sb->pcnorm, sb->prnorm, sb->norm_word);
  adopt_record(env, dst, b);
  detclock_charge(detmt_env_clock(env), 4 * (uint64_t(m) + uint64_t(n)));
  freezer_invalidate(env, dst, 44);
  return 0;
}
