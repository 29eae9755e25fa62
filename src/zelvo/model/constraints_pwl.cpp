// Piecewise-linear constraints y = f(x): the stored function, its creation
// from breakpoints, from slopes and for absolute value, and evaluation.
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/constraints_link.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// Stores a piecewise-linear function as points in non-decreasing x, with slopes[k] belonging to
// the piece that leaves point k, and evaluates it. The end pieces are held as extra points at x =
// -1e20 and x = 1e20. An add checks its arguments, allocates a record, turns slopes into ordinates
// where needed, normalises the points and passes the record to the general-constraint block.
// Feasibility and quality both rest on constraints_pwl_eval, and the reads turn the two end points
// back into slopes.
constexpr double kInf = 1e20;

// Record with room for npts points and nslopes slopes, one block.
GcPwlRecord *pwl_alloc(ZLVENV *env, int32_t npts, int32_t nslopes) {
  uint64_t total = 0;
  // Header, x, y, slopes and the two column indices share the block. A size that cannot be formed
  // gives null, which callers report as 1001.
  if (!zlvsys_size_sum(&total, 5, sizeof(GcPwlRecord), 1, sizeof(double), npts, sizeof(double),
                       npts, sizeof(double), nslopes, sizeof(int32_t), 2))
    return nullptr;
  auto *base = static_cast<char *>(zlvsys_calloc(env->allocator, 1, size_t(total)));
  if (base == nullptr) return nullptr;
  auto *r = reinterpret_cast<GcPwlRecord *>(base);
  // Each array starts at a multiple of 16 bytes from the base: three points need 24 bytes and
  // advance the offset by 32.
  auto round = [](size_t v) { return (v + 15) & ~size_t(15); };
  size_t off = round(sizeof(GcPwlRecord));
  r->px = reinterpret_cast<double *>(base + off);
  off += round(size_t(npts) * sizeof(double));
  r->py = reinterpret_cast<double *>(base + off);
  off += round(size_t(npts) * sizeof(double));
  r->slopes = reinterpret_cast<double *>(base + off);
  off += round(size_t(nslopes) * sizeof(double));
  auto *cols = reinterpret_cast<int32_t *>(base + off);
  // Both index lists borrow one int from the tail of the block, so they hold at most one column
  // and must not be freed on their own.
  r->resultant.indices = cols;
  r->resultant.capacity = 1;
  r->argument.indices = cols + 1;
  r->argument.capacity = 1;
  r->point_cap = npts;
  r->slope_cap = nslopes;
  // The range starts inverted, so the first ordinate noted sets both ends.
  r->ymin = kInf;
  r->ymax = -kInf;
  return r;
}

void pwl_free(ZLVENV *env, void **record) {
  if (*record != nullptr) zlvsys_free(env->allocator, record);
}

// Puts the record's two lists in front of the chain: resultant, argument, then the former head.
// The nodes are members of the record, so the chain is usable only while the record lives.
int pwl_enumerate(GcColumnRefLists *lists, void *record, DetClock *) {
  auto *r = static_cast<GcPwlRecord *>(record);
  r->resultant.flag = 0;
  r->argument.flag = 0;
  r->argument.next = lists->ilists;
  r->resultant.next = &r->argument;
  lists->ilists = &r->resultant;
  return 0;
}

// The copy has room for just the points in use, not for the source's capacity. A null colmap keeps
// the indices, and a negative index is kept too, since it cannot index the map. On failure *dst
// stays null.
int pwl_copy(ZLVENV *env, const int32_t *colmap, const void *src, void **dst) {
  const auto *s = static_cast<const GcPwlRecord *>(src);
  *dst = nullptr;
  GcPwlRecord *r = pwl_alloc(env, s->npoints, s->nslopes);
  if (r == nullptr) return 1001;
  auto map = [&](int32_t j) { return colmap != nullptr && j >= 0 ? colmap[j] : j; };
  r->resultant.count = s->resultant.count > 0 ? 1 : 0;
  if (r->resultant.count) r->resultant.indices[0] = map(s->resultant.indices[0]);
  r->argument.count = s->argument.count > 0 ? 1 : 0;
  if (r->argument.count) r->argument.indices[0] = map(s->argument.indices[0]);
  r->form = s->form;
  r->npoints = s->npoints;
  r->nslopes = s->nslopes;
  if (s->npoints > 0) {
    std::memcpy(r->px, s->px, size_t(s->npoints) * sizeof(double));
    std::memcpy(r->py, s->py, size_t(s->npoints) * sizeof(double));
  }
  if (s->nslopes > 0) std::memcpy(r->slopes, s->slopes, size_t(s->nslopes) * sizeof(double));
  r->ymin = s->ymin;
  r->ymax = s->ymax;
  detclock_charge(detmt_env_clock(env), 3 * uint64_t(s->npoints));
  *dst = r;
  return 0;
}

double eprhs(ZLVENV *env) {
  double tol = 1e-6;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &tol);
  return tol;
}

// pwl_copy stores whatever the map yields, so an index can be negative even when the count is 1;
// such a record has no usable column on that side.
bool has_columns(const GcPwlRecord *r) {
  return r->resultant.count == 1 && r->argument.count == 1 && r->resultant.indices[0] >= 0 &&
         r->argument.indices[0] >= 0;
}

// A record without both columns counts as satisfied, an argument outside the function's domain as
// violated. Passing y to the evaluation lets each value within a jump match.
int pwl_satisfied(ZLVENV *env, const void *record, const double *x) {
  const auto *r = static_cast<const GcPwlRecord *>(record);
  if (!has_columns(r)) return 1;
  const double y = x[r->resultant.indices[0]];
  double f = 0.0;
  if (!constraints_pwl_eval(env, r, x[r->argument.indices[0]], y, &f)) return 0;
  return std::abs(f - y) <= eprhs(env) ? 1 : 0;
}

// Sets flags to 1 and leaves the others as they were, so marks from several records add up. Each
// column is tested on its own, so one is marked even if the other is gone.
void pwl_mark(ZLVENV *, const void *record, int32_t *flags) {
  const auto *r = static_cast<const GcPwlRecord *>(record);
  if (r->resultant.count > 0 && r->resultant.indices[0] >= 0) flags[r->resultant.indices[0]] = 1;
  if (r->argument.count > 0 && r->argument.indices[0] >= 0) flags[r->argument.indices[0]] = 1;
}

// Ordinate for the point at x = -1e20: a rising piece comes from -1e20, a falling one from 1e20,
// and a flat one keeps the neighbour's value.
double left_side(double slope, double neighbour) {
  return slope > 0 ? -kInf : slope < 0 ? kInf : neighbour;
}
double right_side(double slope, double neighbour) {
  return slope > 0 ? kInf : slope < 0 ? -kInf : neighbour;
}

// Ordinates are only ever added to the range. A point later dropped as collinear does no harm,
// because it lies between the ends of its straight piece.
void note_ordinate(GcPwlRecord *r, double y) {
  if (y < r->ymin) r->ymin = y;
  if (y > r->ymax) r->ymax = y;
}

void put_point(GcPwlRecord *r, int32_t k, double x, double y, double s) {
  r->px[k] = x;
  r->py[k] = y;
  r->slopes[k] = s;
  note_ordinate(r, y);
}

// Strict on both sides, so exactly 1e20 is refused, and so is NaN, for which both comparisons are
// false.
bool finite_slope(double s) { return s > -kInf && s < kInf; }

// Only the range is checked; y and x may be the same column.
int check_columns(ZLVENV *env, ZLVLP *lp, int32_t y, int32_t x) {
  const int32_t n = query_numcols(env, lp);
  return (y < 0 || y >= n || x < 0 || x >= n) ? 1200 : 0;
}

int check_problem(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_env(env)) return 1002;
  if (!ouris_is_problem(lp)) return 1009;
  if (!ouris_is_single_problem(lp)) return 1023;
  return 0;
}

// Takes over r: if the block refuses the record it is freed here, so callers must not touch r
// after this call, whatever the status.
int store(ZLVENV *env, ZLVLP *lp, GcPwlRecord *r, int32_t y, int32_t x, const char *name) {
  r->resultant.indices[0] = y;
  r->resultant.count = 1;
  r->argument.indices[0] = x;
  r->argument.count = 1;
  void *p = r;
  int s = constraints_link->mipbblin_gc_change(env, lp, r, GC_KIND_PWL, name);
  if (s != 0) pwl_free(env, &p);
  return s;
}

}  // namespace

int constraints_pwl_normalise(GcPwlRecord *r, int32_t n, const double *xs, const double *ys,
                              double p, double q, const double *given) {
  int32_t m = 0;
  r->nslopes = 0;
  r->npoints = 0;
  // A slope of 1e20 stands for no end piece, and a first breakpoint already at -1e20 needs no
  // extra point.
  if (p != kInf && xs[0] > -kInf) put_point(r, m++, -kInf, left_side(p, ys[0]), p);
  for (int32_t i = 0; i < n; ++i) {
    double s;
    if (given != nullptr) {
      s = given[i];
    } else if (i + 1 < n) {
      // Two breakpoints at the same x form a jump, and the height of the jump takes the place of
      // the slope, which avoids a division by zero.
      s = xs[i + 1] != xs[i] ? (ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i]) : ys[i + 1] - ys[i];
    } else {
      s = q;
    }
    const double xi = xs[i];
    double yi = ys[i];
    // A breakpoint at infinite x gets its ordinate from the slope; the given y is not used, except
    // that a flat piece on the left without a successor keeps it.
    if (xi <= -kInf) yi = left_side(s, i + 1 < n ? ys[i + 1] : yi);
    else if (xi >= kInf) yi = right_side(s, m > 0 ? r->py[m - 1] : yi);
    if (m > 0) {
      if (xi < r->px[m - 1]) return 1213;
      if (xi <= -kInf) return 1213;
      if (xi >= kInf && r->px[m - 1] >= kInf) return 1213;
      // A jump has two points, its ends; a third stored point at the same x would leave the middle
      // one without meaning.
      if (m > 1 && xi == r->px[m - 1] && xi == r->px[m - 2]) return 1213;
      // An exact repeat adds no point but passes on its slope, since the slope computed for the
      // first of the pair was the jump height 0.
      if (xi == r->px[m - 1] && yi == r->py[m - 1]) {
        r->slopes[m - 1] = s;
        continue;
      }
      // The last point is no kink if the pieces on both sides have the same slope, so the new
      // point overwrites it. With y = x at 0, 1 and 2 and end slopes 1, only (2, 2) remains
      // between the end points. The m == 2 test keeps a finite point before an infinite one.
      if (m > 1 && r->px[m - 2] < r->px[m - 1] && r->px[m - 1] < xi &&
          r->slopes[m - 2] == r->slopes[m - 1] && !(xi >= kInf && m == 2)) {
        put_point(r, m - 1, xi, yi, s);
        continue;
      }
    }
    if (m >= r->point_cap) return 1213;
    put_point(r, m++, xi, yi, s);
  }
  if (q != kInf && xs[n - 1] < kInf) {
    const double yq = right_side(q, m > 0 ? r->py[m - 1] : 0.0);
    // The same merge for the closing end point. With points (0, 0) and (1, 1) and end slopes 0 and
    // 1, the point (1, 1) gives way to the end point. Requiring m > 2 leaves a finite point, from
    // which the evaluation measures the end pieces.
    if (m > 2 && r->px[m - 2] < r->px[m - 1] && r->slopes[m - 2] == r->slopes[m - 1]) {
      put_point(r, m - 1, kInf, yq, q);
    } else {
      if (m >= r->point_cap) return 1213;
      put_point(r, m++, kInf, yq, q);
    }
  }
  r->npoints = m;
  r->nslopes = m;
  return 0;
}

// Computes ordinates by walking from the anchor (a, b) to the right and then to the left; s[k] is
// the slope before breakpoint k and s[n] the one after the last. For xs = {0, 2}, s = {1, 3, 0}
// and anchor (1, 5), the right walk gives 5 + 1 * 3 = 8 and the left walk 5 - 1 * 3 = 2.
int constraints_pwl_ordinates(int32_t n, const double *xs, const double *s, double a, double b,
                              double *ys) {
  // c becomes the number of leading breakpoints at or left of the anchor, so s[c] is the slope of
  // the piece on which both walks start.
  int32_t c = 0;
  while (c < n && xs[c] <= a) ++c;
  double v = b, prev = a;
  for (int32_t k = c; k < n; ++k) {
    if (k == 0 || xs[k] != xs[k - 1]) {
      v += (xs[k] - prev) * s[k];
    } else {
      // Between equal breakpoints s[k] is a jump height and is added without a length.
      if (a == xs[k]) return 1213;
      v += s[k];
    }
    ys[k] = v;
    prev = xs[k];
  }
  v = b;
  prev = a;
  for (int32_t k = c - 1; k >= 0; --k) {
    if (k == n - 1 || xs[k] != xs[k + 1]) {
      v += (xs[k] - prev) * s[k + 1];
    } else {
      // An anchor on a jump is refused, as b could belong to either end of it.
      if (a == xs[k]) return 1213;
      v -= s[k + 1];
    }
    ys[k] = v;
    prev = xs[k];
  }
  return 0;
}

int constraints_addpwl(ZLVENV *env, ZLVLP *lp, int32_t y, int32_t x, int32_t n,
                       const double *xs, double preslope, double postslope, const double *ys,
                       const char *name) {
  int s = check_problem(env, lp);
  if (s != 0) return s;
  if (n < 1) return 1213;
  if (xs == nullptr || ys == nullptr) return 1004;
  if ((s = check_columns(env, lp, y, x)) != 0) return s;
  if (!finite_slope(preslope) || !finite_slope(postslope)) return 1650;
  // Keeps n + 2 within int32_t; the two extra places are for the end points.
  if (n > INT32_MAX - 2) return 1001;
  freezer_invalidate(env, lp, 12);
  GcPwlRecord *r = pwl_alloc(env, n + 2, n + 2);
  if (r == nullptr) return 1001;
  r->form = 0;
  s = constraints_pwl_normalise(r, n, xs, ys, preslope, postslope, nullptr);
  detclock_charge(detmt_env_clock(env), 2 * uint64_t(n));
  // The record has not reached the block yet, so a refused point list has to free it here.
  if (s != 0) {
    void *p = r;
    pwl_free(env, &p);
    return s;
  }
  return store(env, lp, r, y, x, name);
}

// Serves two forms, told apart by the number of values. With v == n they are ordinates and a, b
// the end slopes; with v == n + 1 they are slopes and (a, b) is a point of the function.
int constraints_pwl_add_general(ZLVENV *env, ZLVLP *lp, int32_t y, int32_t n, const double *xs,
                                int32_t v, double a, double b, const double *values, int32_t x,
                                const char *name) {
  int s = check_problem(env, lp);
  if (s != 0) return s;
  if ((s = check_columns(env, lp, y, x)) != 0) return s;
  if (!finite_slope(a) || !finite_slope(b)) return 1650;
  if (n < 0 || v < 0) return 1003;
  if ((n > 0 && xs == nullptr) || (v > 0 && values == nullptr)) return 1004;
  if (v != n && v != n + 1) return 1003;
  // Every slope of the slope form is checked like the end slopes of the
  // breakpoint form, not only the anchor. An inner slope or jump height of
  // 1e20 or more, infinite or NaN gives infinite or NaN ordinates at finite
  // breakpoints (two opposite infinite slopes give inf - inf), which no
  // point satisfies and no row can hold, yet would be stored as success.
  // An end slope of exactly 1e20 would store no end point on that side, a
  // function that stops at its first or last breakpoint; the linearisation
  // of a function of two or three points models it as if it went on, so
  // points outside it would pass as feasible. Both are refused (1650).
  if (v != n)
    for (int32_t k = 0; k < v; ++k)
      if (!finite_slope(values[k])) return 1650;
  freezer_invalidate(env, lp, 12);
  // Without breakpoints the function is a line through (a, b) with a single slope. It is restated
  // as one breakpoint at a with that slope on both sides, so the code below can count on n >= 1.
  if (n == 0) {
    if (v < 1) return 1003;
    const double one[1] = {a};
    const double two[2] = {values[0], values[0]};
    return constraints_pwl_add_general(env, lp, y, 1, one, 2, a, b, two, x, name);
  }
  if (n > INT32_MAX - 2) return 1001;
  GcPwlRecord *r = pwl_alloc(env, n + 2, (v != n ? v : n) + 2);
  if (r == nullptr) return 1001;
  void *p = r;
  if (v == n) {
    r->form = 0;
    s = constraints_pwl_normalise(r, n, xs, values, a, b, nullptr);
  } else {
    r->form = 1;
    auto *ys = static_cast<double *>(zlvsys_malloc(env->allocator, size_t(n) * sizeof(double)));
    if (ys == nullptr) {
      pwl_free(env, &p);
      return 1001;
    }
    s = constraints_pwl_ordinates(n, xs, values, a, b, ys);
    // values + 1 lines up slopes and breakpoints: entry i is then the slope that leaves breakpoint
    // i. The first and last values serve as the end slopes.
    if (s == 0) s = constraints_pwl_normalise(r, n, xs, ys, values[0], values[v - 1], values + 1);
    zlvsys_free(env->allocator, &ys);
  }
  detclock_charge(detmt_env_clock(env), 2 * uint64_t(n));
  if (s != 0) {
    pwl_free(env, &p);
    return s;
  }
  return store(env, lp, r, y, x, name);
}

// Builds the slope form with one breakpoint at 0, slopes -1 and 1 and anchor (0, 0). The stored
// points are (-1e20, 1e20), (0, 0) and (1e20, 1e20), which fill the three places exactly.
int constraints_addabs(ZLVENV *env, ZLVLP *lp, int32_t y, int32_t x, const char *name) {
  int s = check_problem(env, lp);
  if (s != 0) return s;
  if ((s = check_columns(env, lp, y, x)) != 0) return s;
  freezer_invalidate(env, lp, 12);
  GcPwlRecord *r = pwl_alloc(env, 3, 4);
  if (r == nullptr) return 1001;
  r->form = 1;
  const double xs[1] = {0.0};
  const double slopes[2] = {-1.0, 1.0};
  double ys[1];
  s = constraints_pwl_ordinates(1, xs, slopes, 0.0, 0.0, ys);
  if (s == 0) s = constraints_pwl_normalise(r, 1, xs, ys, -1.0, 1.0, slopes + 1);
  if (s != 0) {
    void *p = r;
    pwl_free(env, &p);
    return s;
  }
  return store(env, lp, r, y, x, name);
}

// Returns 0 without setting *value when the function has no points or u lies outside them by more
// than the tolerance. w matters only at a jump.
int constraints_pwl_eval(ZLVENV *env, const GcPwlRecord *r, double u, double w, double *value) {
  const double tol = eprhs(env);
  const int32_t m = r->npoints;
  if (m == 0) return 0;
  const double *px = r->px, *py = r->py, *s = r->slopes;
  if (u < px[0] - tol || u > px[m - 1] + tol) return 0;
  // Work charged: the breakpoints visited.
  DetClock *clock = detmt_env_clock(env);
  // Jumps come first, because there the function takes a whole interval: w is clamped to it. For a
  // jump from 1 to 3, w = 2.5 gives 2.5 and w = 5 gives 3.
  for (int32_t k = 0; k + 1 < m; ++k) {
    if (px[k] != px[k + 1] || std::abs(u - px[k]) >= tol) continue;
    const double lo = std::min(py[k], py[k + 1]), hi = std::max(py[k], py[k + 1]);
    *value = w < lo ? lo : w > hi ? hi : w;
    detclock_charge(clock, uint64_t(k) + 2);
    return 1;
  }
  // d is the first point not left of u, so px[d - 1] < u <= px[d] and the division below never
  // meets a jump. End pieces use the stored slope, because their far ordinate is 1e20 for a slope
  // of 2 as well as 1. For abs(x) at u = -3, d is 1 and the value is 0 + (-3 - 0) * -1 = 3.
  int32_t d = 0;
  while (d < m && u > px[d]) ++d;
  detclock_charge(clock, uint64_t(m) + uint64_t(d));
  if (d == 0) *value = py[0];
  else if (d == m) *value = py[m - 1];
  else if (px[d - 1] <= -kInf) *value = py[d] + (u - px[d]) * s[d - 1];
  else if (px[d] >= kInf) *value = py[d - 1] + (u - px[d - 1]) * s[d];
  else *value = py[d - 1] + (u - px[d - 1]) * (py[d] - py[d - 1]) / (px[d] - px[d - 1]);
  return 1;
}

namespace {

// One bound propagator per constraint, made by the propagation's owner.
int pwl_register(ZLVENV *env, ZLVLP *lp, PropagationContext *ctx, void *record) {
  return constraints_link->constraints_pwl_register(env, lp, ctx, record);
}

}  // namespace

// Initialised by position, so the entries must stay in the order of the members of GcKindOps.
const GcKindOps constraints_pwl_ops = {pwl_free,      pwl_enumerate, pwl_copy,
                                       constraints_pwl_linearise, pwl_register,
                                       pwl_satisfied, nullptr,        pwl_mark};

// ---- Queries ------------------------------------------------------------------

namespace {

// Null covers a problem without lpdata, one without a block and an index out of range.
const GcPwlRecord *pwl_at(const ZLVLP *lp, int32_t index) {
  const GconstrBlock *b = lp->lpdata != nullptr ? lp->lpdata->gconstr : nullptr;
  if (b == nullptr || index < 0 || index >= b->kinds[GC_KIND_PWL].count) return nullptr;
  return static_cast<const GcPwlRecord *>(b->kinds[GC_KIND_PWL].elements[index]->data);
}

// Turns the infinite end points back into slopes, with 1e20 for a side that has none. For abs(x)
// this gives slopes -1 and 1 and the single point (0, 0).
void info_of(const GcPwlRecord *r, GcPwlInfo *info) {
  const int32_t m = r->npoints;
  int32_t first = 0, last = m - 1;
  info->preslope = kInf;
  info->postslope = kInf;
  if (m > 0 && r->px[0] <= -kInf) {
    info->preslope = r->slopes[0];
    first = 1;
  }
  if (m > 0 && r->px[m - 1] >= kInf) {
    info->postslope = r->slopes[m - 1];
    last = m - 2;
  }
  info->y = r->resultant.count == 1 ? r->resultant.indices[0] : -1;
  info->x = r->argument.count == 1 ? r->argument.indices[0] : -1;
  info->npoints = last >= first ? last - first + 1 : 0;
  // These point into the record, so they are valid only as long as it is.
  info->xs = r->px + first;
  info->ys = r->py + first;
}

}  // namespace

int32_t constraints_numpwl(ZLVENV *env, const ZLVLP *lp) {
  if (lp == nullptr || lp->lpdata == nullptr) return 0;
  return constraints_link->mipbblin_gc_count(env, lp, GC_KIND_PWL);
}

int constraints_pwl_getinfo(ZLVENV *env, ZLVLP *lp, int32_t index, GcPwlInfo *info) {
  // Has to come before the record's column indices are read.
  constraints_link->mipbblin_sync_colmap(env, lp);
  const GcPwlRecord *r = pwl_at(lp, index);
  if (r == nullptr) return 1200;
  info_of(r, info);
  return 0;
}

int constraints_getpwl(ZLVENV *env, ZLVLP *lp, int32_t index, int32_t *y, int32_t *x,
                       double *preslope, double *postslope, int32_t *count, double *xs,
                       double *ys, int32_t space, int32_t *surplus) {
  GcPwlInfo info{};
  int s = constraints_pwl_getinfo(env, lp, index, &info);
  if (s != 0) return s;
  if (y != nullptr) *y = info.y;
  if (x != nullptr) *x = info.x;
  if (preslope != nullptr) *preslope = info.preslope;
  if (postslope != nullptr) *postslope = info.postslope;
  if (count != nullptr) *count = info.npoints;
  // Negative when the arrays are too short: three points and space 0 give -3 and status 1207. The
  // scalar outputs are already set by then, so such a call can be used to ask for the size.
  if (surplus != nullptr) *surplus = space - info.npoints;
  if (space < info.npoints) return 1207;
  if (info.npoints > 0) {
    if (xs == nullptr || ys == nullptr) return 1004;
    std::memcpy(xs, info.xs, size_t(info.npoints) * sizeof(double));
    std::memcpy(ys, info.ys, size_t(info.npoints) * sizeof(double));
  }
  return 0;
}

// lp itself must not be null; only its lpdata may be.
int constraints_has_pwl_names(const ZLVLP *lp) {
  return constraints_link->mipbblin_gc_get(lp->lpdata != nullptr ? lp->lpdata->gconstr : nullptr,
                                           GC_KIND_PWL) != nullptr;
}

int constraints_getpwlname(ZLVENV *env, ZLVLP *lp, char *buffer, int64_t space,
                           int64_t *surplus, int32_t index) {
  // The copy below dereferences the block without a test and relies on this exit.
  if (!constraints_has_pwl_names(lp)) return 1219;
  if (!api_check_range(env, "ZLVgetpwlname", index, index, 0, constraints_numpwl(env, lp)))
    return 1200;
  return nameset_copyname(lp->lpdata->gconstr->kinds[GC_KIND_PWL].names, buffer, space, surplus,
                          index);
}

// Status 1210 covers both a kind without names and a name not found, with *index left at -1.
int constraints_getpwlindex(ZLVENV *, ZLVLP *lp, const char *name, int32_t *index) {
  *index = -1;
  const NameSet *names = constraints_link->mipbblin_gc_get(
      lp->lpdata != nullptr ? lp->lpdata->gconstr : nullptr, GC_KIND_PWL);
  if (names == nullptr) return 1210;
  const int32_t i = nameset_find(names, name);
  if (i < 0) return 1210;
  *index = i;
  return 0;
}

// Callers must use the returned pointer, as buffer stays untouched when names exist. Otherwise it
// needs 16 bytes and receives a name counted from 1, so index 0 gives p1.
const char *constraints_pwl_default_name(ZLVLP *lp, int32_t index, char *buffer) {
  if (constraints_has_pwl_names(lp))
    return nameset_getname(lp->lpdata->gconstr->kinds[GC_KIND_PWL].names, index);
  std::snprintf(buffer, 16, "p%lld", static_cast<long long>(index) + 1);
  return buffer;
}

int constraints_delpwl(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end) {
  return constraints_link->mipbblin_gc_delete(env, lp, GC_KIND_PWL, begin, end);
}

int constraints_delsetpwl(ZLVENV *env, ZLVLP *lp, int32_t *flags) {
  return constraints_link->mipbblin_gc_delset(env, lp, GC_KIND_PWL, flags);
}

// Measures abs(f(x) - y) for each constraint that can be evaluated and returns the sum, the
// largest value and its index. *worst stays -1 if no value exceeds 0.
int constraints_pwl_quality(ZLVENV *env, ZLVLP *lp, const double *x, double *sum, double *max,
                            int32_t *worst) {
  *sum = 0.0;
  *max = 0.0;
  *worst = -1;
  const int32_t n = constraints_numpwl(env, lp);
  if (n == 0) return 0;
  // Without a point the quality is measured at the problem's solution.
  double *own = nullptr;
  if (x == nullptr) {
    const int32_t ncols = lp->lpdata->cols;
    // Asks for at least one entry, so a problem without columns does not request a block of size
    // 0.
    own = static_cast<double *>(zlvsys_malloc(env->allocator, size_t(ncols > 0 ? ncols : 1) * sizeof(double)));
    if (own == nullptr) return 1001;
    const int s = solution_compute(env, lp, nullptr, nullptr, own, nullptr, nullptr, nullptr, 0,
                                   -1, 0, ncols - 1);
    if (s != 0) {
      zlvsys_free(env->allocator, &own);
      return s;
    }
    x = own;
  }
  constraints_link->mipbblin_sync_colmap(env, lp);
  for (int32_t i = 0; i < n; ++i) {
    const GcPwlRecord *r = pwl_at(lp, i);
    // A constraint without both columns, or with an argument outside its domain, adds nothing to
    // the sum or the maximum.
    if (!has_columns(r)) continue;
    double f = 0;
    const double yv = x[r->resultant.indices[0]];
    if (!constraints_pwl_eval(env, r, x[r->argument.indices[0]], yv, &f)) continue;
    const double v = std::abs(f - yv);
    *sum += v;
    // The strict comparison keeps the lowest index among equal violations.
    if (v > *max) {
      *max = v;
      *worst = i;
    }
  }
  zlvsys_free(env->allocator, &own);
  return 0;
}
