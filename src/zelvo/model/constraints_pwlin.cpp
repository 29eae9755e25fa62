// Linearisation of piecewise-linear constraints: the function is shrunk to
// the range of its argument, then modelled by a type-2 ordered set, a
// two-sided split, segment selection or the incremental form; the
// reformulation record carries points into the new columns.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/constraints_link.h"
#include "zelvo/model/constraints_buf.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Magnitudes at or beyond this count as infinite. A first point at -kInf or a last point at kInf
// stands for a ray, whose shape comes from the neighbouring finite point and a slope rather than
// from its own ordinate.
constexpr double kInf = 1e20;

// Reformulation record: the shrunk function and how it was modelled.
struct PwlReform {
  explicit PwlReform(ZLVENV *env) : px(env), py(env), s(env), pa(env), pb(env) {}
  int32_t y = -1, x = -1;
  int32_t formulation = 0;  // 1 ordered set, 2 split, 3 segment selection, 4 incremental
  // Column index where this constraint's added columns begin. Each formulation lays its columns
  // out from here and pwl_extend writes to the same offsets, so a change of layout has to be made
  // in both places.
  int32_t first_aux = 0;
  int32_t segments = 0;     // formulation 3
  // Entry k of s is the slope from point k to point k + 1. The three arrays are filled with equal
  // lengths and are shortened together when points are dropped.
  GcBuf<double> px, py, s;
  // Formulation 3: piece ends.
  GcBuf<double> pa, pb;
  // Callers fill several buffers and then ask once, here, instead of testing after each append.
  bool failed() const { return px.failed || py.failed || s.failed || pa.failed || pb.failed; }
};

// The block comes from the environment's allocator, so the object is built in place and must be
// released through reform_delete, not with delete. Returns null when the allocation fails, which
// pwl_linearise reports as 1001.
PwlReform *reform_new(ZLVENV *env) {
  void *p = zlvsys_malloc(env->allocator, sizeof(PwlReform));
  return p != nullptr ? new (p) PwlReform(env) : nullptr;
}

// Runs the destructor by hand before the raw block goes back, because the buffers inside the
// record own memory of their own. A null record is accepted.
void reform_delete(ZLVENV *env, PwlReform **r) {
  if (*r == nullptr) return;
  (*r)->~PwlReform();
  zlvsys_free(env->allocator, r);
}

// Thin layer over the row, column and indicator calls. It adds up an estimate of the work done,
// three units per coefficient, which pwl_linearise charges to the deterministic clock once at the
// end.
struct Builder {
  ZLVENV *env;
  ZLVLP *lp;
  uint64_t work = 0;
  // The failed flags are tested here, so the formulations can append a whole row without checking
  // each push_back; a failed buffer ends in 1001 before its data is read.
  int row(const GcBuf<int32_t> &ind, const GcBuf<double> &val, char sense, double rhs) {
    if (ind.failed || val.failed) return 1001;
    const int64_t beg[1] = {0};
    work += 3 * ind.size();
    return constraints_link->mipbblin_addrows(env, lp, 1, int64_t(ind.size()), &rhs, &sense, beg,
                                              ind.data(), val.data(), nullptr);
  }
  int row(std::initializer_list<int32_t> ind, std::initializer_list<double> val, char sense,
          double rhs) {
    const int64_t beg[1] = {0};
    work += 3 * ind.size();
    return constraints_link->mipbblin_addrows(env, lp, 1, int64_t(ind.size()), &rhs, &sense, beg,
                                              ind.begin(), val.begin(), nullptr);
  }
  // Adds an indicator on a single column with coefficient 1. With compl_ 0 the bound on col holds
  // when z is 1, with compl_ 1 it holds when z is 0; formulation3 uses the first to impose a
  // piece's ends and the second to force w to zero.
  int ind1(int32_t z, int32_t compl_, int32_t col, char sense, double rhs) {
    const int32_t i[1] = {col};
    const double v[1] = {1.0};
    work += 3;
    return constraints_add_indicator(env, lp, z, compl_, 1, sense, rhs, 0.0, i, v, 1, nullptr);
  }
  int cols(int32_t n, const GcBuf<double> &lb, const GcBuf<double> &ub, const char *types) {
    if (lb.failed || ub.failed) return 1001;
    int s = constraints_link->mipbblin_addcols(env, lp, n, nullptr, lb.data(), ub.data(), types,
                                               nullptr);
    // Synchronises right after the columns go in, before the formulations add the rows that refer
    // to them.
    if (s == 0) s = cache_sync_lp(env, lp);
    return s;
  }
};

// f at a point of the closed domain, with both values at a jump.
void value_at(const double *px, const double *py, const double *s, size_t m, double v,
              double *lo, double *hi) {
  // After the scan k is the first point with px[k] >= v, so at a jump it is the first of the pair.
  // For a jump from 1 to 5 at v the results are lo = 1 and hi = 5; elsewhere both outputs are
  // equal.
  size_t k = 0;
  while (k < m && px[k] < v) ++k;
  if (k < m && k + 1 < m && px[k] == v && px[k + 1] == v) {
    *lo = std::min(py[k], py[k + 1]);
    *hi = std::max(py[k], py[k + 1]);
    return;
  }
  double f;
  // Beyond the last point the last ordinate is used, and before the first point the first one. The
  // caller adds a row on x for these cases, since the function is not defined there.
  if (k == m) f = py[m - 1];
  else if (px[k] == v || k == 0) f = py[k];
  else if (px[k - 1] <= -kInf) f = py[k] + (v - px[k]) * s[k - 1];
  else if (px[k] >= kInf) f = py[k - 1] + (v - px[k - 1]) * s[k];
  else f = py[k - 1] + (v - px[k - 1]) * (py[k] - py[k - 1]) / (px[k] - px[k - 1]);
  *lo = *hi = f;
}

// Writes x and y as combinations of the points with one weight column per point, and lets a type-2
// set keep the nonzero weights adjacent. The end states left and right mean 0 for a ray, 1 for the
// end point as given and 2 for an end cut at the bound of x.
int formulation1(Builder &b, PwlReform &r, bool use_bounds, double l, double u) {
  const int32_t n = int32_t(r.px.size());
  auto &px = r.px;
  auto &py = r.py;
  auto &s = r.s;
  const double rr = use_bounds ? u : kInf, ll = use_bounds ? l : -kInf;
  int right = 1, left = 1;
  double fr = 0, fl = 0;
  if (rr >= 1e8 && px[n - 1] >= kInf) {
    right = 0;
  } else if (rr < px[n - 1]) {
    // The cut end gets the ordinate of the last segment at the bound. With a previous point (10,
    // 4), slope 2 and u = 15 this is (15 - 10) * 2 + 4 = 14. An ordinate above 1e8 in magnitude is
    // not used as a coefficient; the end becomes a ray instead.
    fr = (rr - px[n - 2]) * s[n - 2] + py[n - 2];
    right = std::abs(fr) <= 1e8 ? 2 : 0;
  }
  if (ll <= -1e8 && px[0] <= -kInf) {
    left = 0;
  } else if (ll > px[0]) {
    fl = (ll - px[1]) * s[0] + py[1];
    left = std::abs(fl) <= 1e8 ? 2 : 0;
  }
  GcBuf<double> a(b.env), bb(b.env);
  a.assign(px.begin(), px.end());
  bb.assign(py.begin(), py.end());
  if (a.failed || bb.failed) return 1001;
  // A ray column holds a direction, not a point: one unit moves x by -1 and y by -s[0]. From a
  // neighbour (3, 4) with slope 2, a ray value of 5 gives x = 3 - 5 = -2 and y = 4 - 10 = -6.
  a[0] = left == 2 ? ll : left == 1 ? px[0] : -1.0;
  bb[0] = left == 2 ? fl : left == 1 ? py[0] : -s[0];
  a[size_t(n - 1)] = right == 2 ? rr : right == 1 ? px[n - 1] : 1.0;
  bb[size_t(n - 1)] = right == 2 ? fr : right == 1 ? py[n - 1] : s[n - 1];
  const int32_t first = r.first_aux;
  GcBuf<double> zeros(b.env, size_t(n), 0.0), infs(b.env, size_t(n), kInf);
  int st = b.cols(n, zeros, infs, nullptr);
  if (st != 0) return st;
  // The two points of a jump share an abscissa, so the adjacency rule alone would let both weights
  // be positive. With ordinates 1 and 5, weights of one half each would give y = 3, which is not a
  // value of the function; the type-1 set allows only one of them.
  for (int32_t k = 1; k < n; ++k) {
    if (px[k - 1] != px[k]) continue;
    const int64_t beg[1] = {0};
    const int32_t mem[2] = {first + k - 1, first + k};
    const double w[2] = {1.0, 2.0};
    const char t[1] = {'1'};
    if ((st = constraints_link->mipload_sos_append(b.env, b.lp, 1, 2, t, beg, mem, w, nullptr)) !=
        0)
      return st;
  }
  GcBuf<int32_t> ind(b.env);
  GcBuf<double> val(b.env);
  for (int32_t k = 0; k < n; ++k) {
    ind.push_back(first + k);
    val.push_back(a[size_t(k)]);
  }
  ind.push_back(r.x);
  val.push_back(-1.0);
  if ((st = b.row(ind, val, 'E', 0.0)) != 0) return st;
  GcBuf<double> w(b.env);
  w.assign(a.begin(), a.end());
  if (w.failed) return 1001;
  // Set weights have to increase strictly, yet jump points repeat an abscissa: 2, 2 becomes 2,
  // 2.000001. Only the order matters, so the shift does not move the modelled points, whose
  // coefficients stay in a.
  for (int32_t k = 1; k < n; ++k)
    if (w[size_t(k)] <= w[size_t(k - 1)]) w[size_t(k)] = w[size_t(k - 1)] + 1e-6;
  // A ray end has only the placeholder -1 or 1 in a, which says nothing about its position, so its
  // weight is put far outside the others. Finite ends are pushed out just enough to keep a gap
  // relative to their neighbour.
  w[0] = left != 0 ? std::min(w[0], w[1] - 2e-10 * (std::abs(w[1]) + 1)) : (w[1] - 1e17) * 0.5;
  w[size_t(n - 1)] = right != 0
                         ? std::max(w[size_t(n - 1)], w[size_t(n - 2)] + 2e-10 * (std::abs(w[size_t(n - 2)]) + 1))
                         : (1e17 + w[size_t(n - 2)]) * 0.5;
  {
    GcBuf<int32_t> mem(b.env, size_t(n));
    if (mem.failed) return 1001;
    for (int32_t k = 0; k < n; ++k) mem[size_t(k)] = first + k;
    const int64_t beg[1] = {0};
    const char t[1] = {'2'};
    if ((st = constraints_link->mipload_sos_append(b.env, b.lp, 1, n, t, beg, mem.data(), w.data(),
                                                   nullptr)) != 0)
      return st;
  }
  ind.clear();
  val.clear();
  // Ray columns are left out of the convexity row because they measure a distance and may exceed
  // 1. The weights of the real points alone sum to 1.
  for (int32_t k = 0; k < n; ++k) {
    if ((k == 0 && left == 0) || (k == n - 1 && right == 0)) continue;
    ind.push_back(first + k);
    val.push_back(1.0);
  }
  if ((st = b.row(ind, val, 'E', 1.0)) != 0) return st;
  ind.clear();
  val.clear();
  for (int32_t k = 0; k < n; ++k) {
    ind.push_back(first + k);
    val.push_back(bb[size_t(k)]);
  }
  ind.push_back(r.y);
  val.push_back(-1.0);
  if ((st = b.row(ind, val, 'E', 0.0)) != 0) return st;
  // The record describes the columns as built: rays as infinite ends, cut
  // ends at the cut.
  if (left == 0) px[0] = -kInf;
  if (left == 2) px[0] = ll, py[0] = fl;
  if (right == 0) px[size_t(n - 1)] = kInf;
  if (right == 2) px[size_t(n - 1)] = rr, py[size_t(n - 1)] = fr;
  return 0;
}

// Splits x at the middle point into a distance to the right, c1, and one to the left, c2. With x1
// = 2, y1 = 3, s0 = 1 and s1 = 4, x = 5 gives c1 = 3 and y = 3 + 12 = 15, while x = 0 gives c2 = 2
// and y = 3 - 2 = 1.
int formulation2(Builder &b, PwlReform &r, bool use_bounds, double l, double u) {
  const double x1 = r.px[1], y1 = r.py[1], s0 = r.s[0], s1 = r.s[1];
  const int32_t c1 = r.first_aux, c2 = c1 + 1, z = c1 + 2;
  GcBuf<double> lb(b.env, 3, 0.0), ub(b.env, 3, kInf);
  if (lb.failed || ub.failed) return 1001;
  if (use_bounds && u < kInf) ub[0] = u - x1;
  if (use_bounds && l > -kInf) ub[1] = x1 - l;
  ub[2] = 1.0;
  int st = b.cols(3, lb, ub, "CCB");
  // z = 1 closes the right side and z = 0 the left. Without this pair both distances could grow
  // together, leaving x in place while y drifts by s1 - s0 per unit.
  if (st == 0) st = b.ind1(z, 0, c1, 'L', 0.0);
  if (st == 0) st = b.ind1(z, 1, c2, 'L', 0.0);
  if (st == 0) st = b.row({r.x, c1, c2}, {1.0, -1.0, 1.0}, 'E', x1);
  if (st == 0) st = b.row({r.y, c1, c2}, {1.0, -s1, s0}, 'E', y1);
  return st;
}

// Gives each piece a binary z and a copy w of x that is zero unless the piece is selected. On a
// piece y is ck + tk * x, so y becomes a sum of c * z + t * w over the pieces.
int formulation3(Builder &b, PwlReform &r, double l, double u) {
  const auto &px = r.px;
  const auto &py = r.py;
  const auto &s = r.s;
  const size_t n = px.size();
  GcBuf<double> c(b.env), t(b.env);
  auto piece = [&](double a, double bnd, double ck, double tk) {
    r.pa.push_back(a);
    r.pb.push_back(bnd);
    c.push_back(ck);
    t.push_back(tk);
  };
  if (px[0] <= -kInf) piece(-kInf, px[1], py[1] - px[1] * s[0], s[0]);
  for (size_t k = 0; k + 1 < n; ++k) {
    if (px[k] <= -kInf || px[k + 1] >= kInf || !(px[k] < px[k + 1])) continue;
    // The intercept is taken at x = 0: points (1, 2) and (3, 8) give slope 3 and intercept 2 - 3 =
    // -1, and at x = 3 the piece yields -1 + 9 = 8. Jump pairs are skipped above, as their width
    // of zero would be the divisor.
    const double tk = (py[k + 1] - py[k]) / (px[k + 1] - px[k]);
    piece(px[k], px[k + 1], py[k] - px[k] * tk, tk);
  }
  if (px[n - 1] >= kInf) piece(px[n - 2], kInf, py[n - 2] - px[n - 2] * s[n - 2], s[n - 2]);
  // When the function ends in a jump, no segment reaches the last ordinate. A zero-length piece
  // with slope 0 makes that single value selectable.
  if (n >= 2 && px[n - 2] == px[n - 1] && px[n - 1] < kInf) piece(px[n - 1], px[n - 1], py[n - 1], 0.0);
  if (c.failed || t.failed || r.failed()) return 1001;
  const int32_t d = int32_t(r.pa.size());
  r.segments = d;
  const int32_t z0 = r.first_aux, w0 = z0 + d;
  GcBuf<double> lb(b.env, size_t(2 * d)), ub(b.env, size_t(2 * d));
  GcBuf<char> types(b.env, size_t(2 * d));
  if (lb.failed || ub.failed || types.failed) return 1001;
  for (int32_t k = 0; k < d; ++k) {
    lb[size_t(k)] = 0.0, ub[size_t(k)] = 1.0, types[size_t(k)] = 'B';
    // The copy's bounds are widened to include zero, because the copies of unselected pieces must
    // be zero. For x in [3, 8] they are [0, 8].
    lb[size_t(d + k)] = std::min(0.0, l), ub[size_t(d + k)] = std::max(0.0, u), types[size_t(d + k)] = 'C';
  }
  int st = b.cols(2 * d, lb, ub, types.data());
  for (int32_t k = 0; st == 0 && k < d; ++k) {
    const double a = r.pa[size_t(k)], e = r.pb[size_t(k)];
    const int32_t z = z0 + k, w = w0 + k;
    // With both ends finite, a * z <= w <= e * z is enough: z = 0 forces w to 0 and z = 1 puts it
    // in the piece. An infinite end cannot serve as a coefficient, so rays use indicators,
    // including one that zeroes w when z is 0.
    if (a > -kInf && e < kInf) {
      if (a == e) {
        st = b.row({z, w}, {a, -1.0}, 'E', 0.0);
      } else {
        st = b.row({z, w}, {a, -1.0}, 'L', 0.0);
        if (st == 0) st = b.row({w, z}, {1.0, -e}, 'L', 0.0);
      }
    } else {
      if (a > -kInf) st = b.ind1(z, 0, w, 'G', a);
      if (st == 0 && e < kInf) st = b.ind1(z, 0, w, 'L', e);
      if (st == 0) st = b.ind1(z, 1, w, 'E', 0.0);
    }
  }
  GcBuf<int32_t> ind(b.env);
  GcBuf<double> val(b.env);
  if (st == 0) {
    for (int32_t k = 0; k < d; ++k) ind.push_back(w0 + k), val.push_back(1.0);
    ind.push_back(r.x);
    val.push_back(-1.0);
    st = b.row(ind, val, 'E', 0.0);
  }
  if (st == 0) {
    ind.clear();
    val.clear();
    for (int32_t k = 0; k < d; ++k) ind.push_back(z0 + k), val.push_back(1.0);
    st = b.row(ind, val, 'E', 1.0);
  }
  if (st == 0) {
    ind.clear();
    val.clear();
    for (int32_t k = 0; k < d; ++k) {
      ind.push_back(z0 + k), val.push_back(c[size_t(k)]);
      ind.push_back(w0 + k), val.push_back(t[size_t(k)]);
    }
    ind.push_back(r.y);
    val.push_back(-1.0);
    st = b.row(ind, val, 'E', 0.0);
  }
  return st;
}

// Fills segments from left to right, each only after the one before it is full. The first is the
// exception: it is measured backwards from px[1], so that it can also be a ray. For points 0, 2,
// 5, 9 and x = 6 the lengths are 0, 3 and 1, and 2 - 0 + 3 + 1 = 6.
int formulation4(Builder &b, PwlReform &r) {
  const auto &px = r.px;
  const auto &py = r.py;
  const auto &s = r.s;
  const int32_t n = int32_t(px.size());
  const int32_t m = n - 1;
  const int32_t z0 = r.first_aux, d0 = z0 + m;
  GcBuf<double> lb(b.env, size_t(2 * m), 0.0), ub(b.env, size_t(2 * m));
  GcBuf<char> types(b.env, size_t(2 * m), 'C');
  if (lb.failed || ub.failed || types.failed) return 1001;
  for (int32_t k = 0; k < m; ++k) {
    // The first binary is fixed at 1; the columns hold m binaries followed by m lengths.
    lb[size_t(k)] = k == 0 ? 1.0 : 0.0;
    ub[size_t(k)] = 1.0;
    types[size_t(k)] = 'B';
    ub[size_t(m + k)] = px[size_t(k + 1)] - px[size_t(k)];
  }
  // Set outright because px[1] + 1e20 can round to slightly less than kInf when px[1] is a large
  // negative number.
  if (px[0] <= -kInf) ub[size_t(m)] = kInf;
  if (px[size_t(n - 1)] >= kInf) ub[size_t(2 * m - 1)] = kInf;
  int st = b.cols(2 * m, lb, ub, types.data());
  for (int32_t k = 0; st == 0 && k + 1 < m; ++k) st = b.row({z0 + k, z0 + k + 1}, {1.0, -1.0}, 'G', 0.0);
  // An unopened segment has length 0. Opening segment j requires the one before it to be at full
  // width, except that opening segment 1 requires d0 = 0, since d0 runs leftwards from px[1].
  for (int32_t j = 1; st == 0 && j < m; ++j) {
    st = b.ind1(z0 + j, 1, d0 + j, 'L', 0.0);
    if (st != 0) break;
    if (j == 1) st = b.ind1(z0 + 1, 0, d0, 'L', 0.0);
    else st = b.ind1(z0 + j, 0, d0 + j - 1, 'G', ub[size_t(m + j - 1)]);
  }
  GcBuf<int32_t> ind(b.env);
  GcBuf<double> val(b.env);
  if (st == 0) {
    ind.push_back(r.x), ind.push_back(d0);
    val.push_back(1.0), val.push_back(1.0);
    for (int32_t k = 1; k < m; ++k) ind.push_back(d0 + k), val.push_back(-1.0);
    st = b.row(ind, val, 'E', px[1]);
  }
  if (st == 0) {
    ind.clear(), val.clear();
    ind.push_back(r.y), ind.push_back(d0);
    val.push_back(1.0), val.push_back(s[0]);
    for (int32_t k = 1; k < m; ++k) {
      // A jump has zero width, so its length column cannot carry the change in y. Its binary does:
      // opening it adds py[k + 1] - py[k].
      if (px[size_t(k)] != px[size_t(k + 1)]) ind.push_back(d0 + k), val.push_back(-s[size_t(k)]);
      else ind.push_back(z0 + k), val.push_back(-(py[size_t(k + 1)] - py[size_t(k)]));
    }
    st = b.row(ind, val, 'E', py[1]);
  }
  return st;
}

// Reads the bounds of x, shrinks the function to them and emits either a few plain rows or one of
// four formulations. The plain-row exits add no columns and therefore store no record. Records
// without exactly one result and one argument return 0 with nothing added.
int pwl_linearise(ZLVENV *env, ZLVLP *lp, void *record) {
  const auto *rec = static_cast<const GcPwlRecord *>(record);
  if (rec->resultant.count != 1 || rec->argument.count != 1 || rec->resultant.indices[0] < 0 ||
      rec->argument.indices[0] < 0 || rec->npoints < 1)
    return 0;
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  Builder b{env, lp};
  const int32_t y = rec->resultant.indices[0], x = rec->argument.indices[0];
  const LpData *d = lp->lpdata;
  const double l = d->lb[x], u = d->ub[x];
  const int32_t preind = constraints_link->mipbblin_param_preind(env);
  int64_t p2200 = 0;
  zlvparams_get_long(env, 2200, &p2200);
  const bool use_bounds = preind != 0 && (p2200 & (int64_t(1) << 27)) == 0;
  int32_t lo = 0, hi = rec->npoints - 1;
  const double *px = rec->px, *py = rec->py, *ps = rec->slopes;
  if (use_bounds) {
    // With x practically fixed the function reduces to a range for y, a single value except at a
    // jump, where y may lie between the two ordinates.
    if (u - l <= 1e-10) {
      double flo, fhi;
      value_at(px, py, ps, size_t(rec->npoints), l, &flo, &fhi);
      st = b.row({y}, {1.0}, 'G', flo);
      if (st == 0) st = b.row({y}, {1.0}, 'L', fhi);
      // Outside the function's domain the constraint cannot hold.
      if (st == 0 && l < px[0]) st = b.row({x}, {1.0}, 'G', px[0]);
      if (st == 0 && l > px[rec->npoints - 1]) st = b.row({x}, {1.0}, 'L', px[rec->npoints - 1]);
      detclock_charge(detmt_env_clock(env), b.work);
      return st;
    }
    // A jump pair is never cut at a bound of x nor left as an end of the
    // shrunk function: cutting it would lose one of its values at that
    // bound, and the formulations expect jumps inside the function.
    uint64_t visited = 0;
    // Drops the last point while the one before it already reaches u. For 0, 2, 5, 9 and u = 4 the
    // 9 goes and the 5 stays, because the segment holding u still needs its right end. Three
    // points are required since px[hi - 2] is read.
    while (hi - lo + 1 >= 3) {
      ++visited;
      if (!(u <= px[hi - 1] && px[hi - 1] < px[hi] && px[hi - 2] < px[hi - 1])) break;
      --hi;
    }
    while (hi - lo + 1 >= 3) {
      ++visited;
      if (!(l >= px[lo + 1] && px[lo] < px[lo + 1] && px[lo + 1] < px[lo + 2])) break;
      ++lo;
    }
    b.work += 2 * visited;
    if (hi - lo + 1 == 2) {
      if (px[lo] == px[hi]) {
        // A lone jump: x sits at its abscissa and y between its values.
        st = b.row({x}, {1.0}, 'E', px[lo]);
        if (st == 0) st = b.row({y}, {1.0}, 'G', std::min(py[lo], py[hi]));
        if (st == 0) st = b.row({y}, {1.0}, 'L', std::max(py[lo], py[hi]));
      } else {
        // The line is anchored at a finite end, as the ordinate stored with an infinite point is
        // not a value on it. Slope 2 through (3, 4) gives y - 2x = -2.
        const int32_t k = px[lo] <= -kInf ? hi : lo;
        const double sl = ps[lo];
        st = b.row({y, x}, {1.0, -sl}, 'E', py[k] - sl * px[k]);
      }
      detclock_charge(detmt_env_clock(env), b.work);
      return st;
    }
  }
  // From here on this function owns the record; each failing path must delete it until the append
  // to the list succeeds.
  PwlReform *r = reform_new(env);
  if (r == nullptr) return 1001;
  r->y = y;
  r->x = x;
  r->px.assign(px + lo, px + hi + 1);
  r->py.assign(py + lo, py + hi + 1);
  r->s.assign(ps + lo, ps + hi + 1);
  b.work += 3 * uint64_t(hi - lo + 1);  // points, ordinates and slopes copied
  if (r->failed()) {
    reform_delete(env, &r);
    return 1001;
  }
  // Removes interior points that lie on the chord from the last kept point f to the next point,
  // within half the feasibility tolerance. A point next to a ray or in a jump is kept and becomes
  // the new f, because no chord can be drawn across it.
  if (preind != 0 && r->px.size() > 2) {
    double tol = 1e-6;
    zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &tol);
    const double K = 0.5 * tol;
    const size_t m = r->px.size();
    GcBuf<char> keep(env, m, 1);
    if (keep.failed) {
      reform_delete(env, &r);
      return 1001;
    }
    size_t f = 0;
    bool dropped = false;
    b.work += 2 * uint64_t(m - 2);
    for (size_t h = 1; h + 1 < m; ++h) {
      const double xh = r->px[h], xn = r->px[h + 1], xp = r->px[h - 1];
      if (xp <= -kInf || xn >= kInf || xh == xn || xh == xp || r->px[f] <= -kInf) {
        f = h;
        continue;
      }
      const double dev = r->py[h] - r->py[f] - (xh - r->px[f]) * (r->py[h + 1] - r->py[f]) / (xn - r->px[f]);
      if (std::abs(dev) <= K) {
        keep[h] = 0;
        dropped = true;
      } else {
        f = h;
      }
    }
    // Compacts in place, which works because k never passes h. Slopes are then recomputed, as a
    // kept point's old slope led to a neighbour that may be gone; rays and jumps keep theirs.
    if (dropped) {
      size_t k = 0;
      for (size_t h = 0; h < m; ++h) {
        if (!keep[h]) continue;
        r->px[k] = r->px[h], r->py[k] = r->py[h], r->s[k] = r->s[h];
        ++k;
      }
      r->px.resize(k), r->py.resize(k), r->s.resize(k);
      for (size_t j = 0; j + 1 < k; ++j)
        if (r->px[j] > -kInf && r->px[j + 1] < kInf && r->px[j] != r->px[j + 1])
          r->s[j] = (r->py[j + 1] - r->py[j]) / (r->px[j + 1] - r->px[j]);
    }
  }
  // Must be read before the formulation adds columns, since the current count is the index the
  // first new one receives.
  r->first_aux = query_numcols(env, lp);
  const size_t m = r->px.size();
  int32_t choice = 1;
  zlvparams_get_int(env, 2101, &choice);
  // Three points take the split whatever the parameter says. The incremental form is taken only on
  // request and when the slopes are of similar size; other cases use the ordered set.
  if (m == 3) {
    r->formulation = 2;
  } else if (choice == 0) {
    r->formulation = 3;
  } else if (choice == 2 && m > 3) {
    double limit = -1;
    zlvparams_get_dbl(env, 2232, &limit);
    if (limit < 0) {
      int32_t emph = 0;
      zlvparams_get_int(env, ZLV_PARAM_NUMERICALEMPHASIS, &emph);
      limit = emph != 0 ? 1000 : 100000;
    }
    double smin = kInf, smax = 0;
    for (size_t k = 0; k + 1 < m; ++k) {
      double mag = r->px[k] == r->px[k + 1] ? std::abs(r->py[k + 1] - r->py[k]) : std::abs(r->s[k]);
      // The floor avoids dividing by zero and makes a flat piece count as extremely small. Slopes
      // 0 and 1 give a ratio of 1e13, above the default limits, so such a function gets the
      // ordered set.
      mag = std::max(mag, 1e-13);
      smin = std::min(smin, mag);
      smax = std::max(smax, mag);
    }
    r->formulation = (limit >= 1e20 || smax / smin <= limit) ? 4 : 1;
  } else {
    r->formulation = 1;
  }
  switch (r->formulation) {
    case 1: st = formulation1(b, *r, use_bounds, l, u); break;
    case 2: st = formulation2(b, *r, use_bounds, l, u); break;
    case 3: st = formulation3(b, *r, l, u); break;
    default: st = formulation4(b, *r); break;
  }
  // Charged before the status is examined, so a failed build pays for its work too.
  detclock_charge(detmt_env_clock(env), b.work);
  if (st == 0) st = constraints_link->mipbblin_list_append(env, lp, &constraints_pwl_reform_ops, r);
  if (st != 0) reform_delete(env, &r);
  return st;
}

// Computes the added columns for a point given in the other columns, using the layout of the
// formulation recorded. It writes in place from first_aux, so x must be long enough for the added
// columns, and a null point is left alone.
int pwl_extend(ZLVENV *, void *data, double *x, int32_t *) {
  auto *r = static_cast<PwlReform *>(data);
  if (x == nullptr || r->x < 0) return 0;
  const double v = x[r->x];
  const auto &px = r->px;
  const auto &py = r->py;
  const int32_t n = int32_t(px.size());
  double *out = x + r->first_aux;
  // At a jump the point's y picks the side; the first of the pair is
  // taken unless y is closer to the second (always the first would carry a
  // point on the upper side into columns whose y row it breaks).
  int32_t jump = -1;
  bool upper = false;
  for (int32_t k = 0; k + 1 < n; ++k) {
    // A cut end that falls on the next point repeats it; that is no jump.
    if (px[size_t(k)] == v && px[size_t(k + 1)] == v && py[size_t(k)] != py[size_t(k + 1)]) {
      jump = k;
      const double yv = r->y >= 0 ? x[r->y] : py[size_t(k)];
      // For ordinates 1 and 5 and a y of 4 the distances are 3 and 1, so the second is taken. A
      // tie stays with the first.
      upper = std::abs(yv - py[size_t(k + 1)]) < std::abs(yv - py[size_t(k)]);
      break;
    }
  }
  switch (r->formulation) {
    case 1: {
      std::fill(out, out + n, 0.0);
      if (jump >= 0) {
        out[upper ? jump + 1 : jump] = 1.0;
        break;
      }
      if (v <= px[0]) {
        out[0] = 1.0;
        break;
      }
      int32_t k = 1;
      while (k < n && !(px[size_t(k - 1)] < v && v <= px[size_t(k)])) ++k;
      if (k == n) {
        out[n - 2] = v - px[size_t(n - 1)];
        out[n - 1] = 1.0;
      } else if (px[size_t(k - 1)] <= -kInf) {
        out[k - 1] = px[size_t(k)] - v;
        out[k] = 1.0;
      } else if (px[size_t(k)] >= kInf) {
        out[k - 1] = 1.0;
        out[k] = v - px[size_t(k - 1)];
      } else {
        // Ordinary interpolation: between 2 and 6, v = 3 gives weights 0.75 and 0.25, and 0.75 * 2
        // + 0.25 * 6 = 3.
        const double a = px[size_t(k - 1)], e = px[size_t(k)];
        out[k - 1] = (v - e) / (a - e);
        out[k] = (a - v) / (a - e);
      }
      break;
    }
    case 2: {
      // The split columns take the distance from x1 on their side, so that
      // x - c1 + c2 = x1 holds at the point (with both zero the carried
      // point would break that row whenever x is not x1).
      const double x1 = px[1];
      out[0] = std::max(0.0, v - x1);
      out[1] = std::max(0.0, x1 - v);
      out[2] = v < x1 ? 1.0 : 0.0;
      break;
    }
    case 3: {
      const int32_t d = r->segments;
      std::fill(out, out + 2 * d, 0.0);
      int32_t idx = 0;
      // Counts the pieces that end at or before v, which is the index of the piece holding it.
      // With ends 2, 5, 9 and v = 5 the count is 2, the piece from 5 to 9; v = 9 counts 3 and is
      // pulled back to the last. Zero-length pieces are not counted.
      for (int32_t k = 0; k < d; ++k)
        if (r->pa[size_t(k)] < r->pb[size_t(k)] && r->pb[size_t(k)] <= v) ++idx;
      if (idx >= d) idx = d - 1;
      // The first ordinate of a jump belongs to the piece ending there.
      if (jump >= 0 && !upper && idx > 0 && r->pb[size_t(idx - 1)] == v) --idx;
      out[idx] = 1.0;
      out[d + idx] = v;
      break;
    }
    default: {
      const int32_t m = n - 1;
      std::fill(out, out + 2 * m, 0.0);
      out[0] = 1.0;
      if (v <= px[1]) {
        out[m] = px[1] - v;
        // A jump right at the first finite point: its upper side is the
        // second segment's binary.
        if (jump == 1 && upper) out[1] = 1.0;
        break;
      }
      for (int32_t k = 1; k < m; ++k) {
        const double a = px[size_t(k)], e = px[size_t(k + 1)];
        if (a == e && a == v) {
          if (upper) out[k] = 1.0;
          break;
        }
        if (!(v > a)) break;
        out[k] = 1.0;
        // Passed segments are filled to their width and the walk goes on; a jump below v opens
        // with length 0. The last segment takes whatever remains.
        if (v >= e && k + 1 < m) {
          out[m + k] = e - a;
        } else {
          out[m + k] = v - a;
          break;
        }
      }
      break;
    }
  }
  return 0;
}

// Leaves the point unchanged and reports success.
int pwl_repair(ZLVENV *, void *, double *, int) { return 0; }

// Clears the caller's pointer as well, so the record is not reached again through it.
void pwl_reform_free(ZLVENV *env, void **data) {
  auto *r = static_cast<PwlReform *>(*data);
  reform_delete(env, &r);
  *data = nullptr;
}

}  // namespace

int constraints_pwl_linearise(ZLVENV *env, ZLVLP *lp, void *record) {
  return pwl_linearise(env, lp, record);
}

// Goes with each record appended by pwl_linearise, so the data pointer these functions receive is
// a PwlReform.
const GcReformOps constraints_pwl_reform_ops = {pwl_extend, pwl_repair, pwl_reform_free};
