// Postsolve and the replay of the reduction stack.
#include "zelvo/presolve/unpreslv.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/presolve/presolve_link.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_link.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/presolve/unpreslv_link.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

const UnpreslvLink *unpreslv_link = nullptr;

namespace {

constexpr double kInf = 1e20;

using prework::clock_of;

void print_error(ZLVENV *env, int code) {
  if (const char *t = error_format(env, code)) message_printf(env, env_error_channel(env), "%s", t);
}

// The first range column of the state's column space: after the working
// problem's own columns, which are the problem's, then the columns a
// linearised copy added.
int32_t first_range_column(const PresolveState *ps, const LpData *d) {
  return ps->orig_ncols > d->cols ? ps->orig_ncols : d->cols;
}

// Rows owning the range columns, in column order (the k-th ranged row owns
// the k-th range column). Null when the problem has none.
int32_t *range_rows(Allocator *a, const LpData *d, int32_t count) {
  if (count <= 0) return nullptr;
  int32_t *rows = load_alloc<int32_t>(a, count);
  if (rows == nullptr) return nullptr;
  int32_t k = 0;
  for (int32_t i = 0; i < d->rows && k < count; ++i)
    if (d->sense[i] == 'R') rows[k++] = i;
  for (; k < count; ++k) rows[k] = -1;
  return rows;
}

// The vectors and options of one replay.
struct Replay {
  ZLVENV *env;
  ZLVLP *lp;
  PresolveState *ps;
  const LpData *d;
  int32_t *rs, *cs;
  double *x, *sl, *pi, *dj;
  bool st, du, fm, dfeas;
  double sense, epopt, eprhs;
  int32_t ncols, nrows, nrange;
  int32_t first_range;  // the first range column
  int32_t *rrow;        // rows of the range columns
  uint64_t work = 0;
  // Cone mode: the cone part of the duals of the columns with a conversion
  // record (kind 30) or a bound from a cone down to one column (kinds 34
  // to 36), with the multipliers of such cones after the columns, and the
  // column of the record replayed last when it was a kind 30.
  double *coneB = nullptr;
  int32_t last30 = -1;

  bool col_ok(int32_t j) const { return j >= 0 && j < ncols; }
  bool row_ok(int32_t i) const { return i >= 0 && i < nrows; }
  int32_t cst(int32_t j) const { return st && col_ok(j) ? cs[j] : -1; }
  void set_c(int32_t j, int32_t v) {
    if (st && col_ok(j)) cs[j] = v;
  }
  int32_t rst(int32_t i) const { return st && rs != nullptr && row_ok(i) ? rs[i] : -1; }
  void set_r(int32_t i, int32_t v) {
    if (st && rs != nullptr && row_ok(i)) rs[i] = v;
  }
  double X(int32_t j) const { return x != nullptr && col_ok(j) ? x[j] : 0.0; }
  void set_x(int32_t j, double v) {
    if (x != nullptr && col_ok(j)) x[j] = v;
  }
  double PI(int32_t i) const { return pi != nullptr && row_ok(i) ? pi[i] : 0.0; }
  void set_pi(int32_t i, double v) {
    if (du && pi != nullptr && row_ok(i)) pi[i] = v;
  }
  double DJ(int32_t j) const { return dj != nullptr && col_ok(j) ? dj[j] : 0.0; }
  void set_dj(int32_t j, double v) {
    if (du && dj != nullptr && col_ok(j)) dj[j] = v;
  }
  double SL(int32_t i) const { return sl != nullptr && row_ok(i) ? sl[i] : 0.0; }
  void set_sl(int32_t i, double v) {
    if (sl != nullptr && row_ok(i)) sl[i] = v;
  }
  // Bounds of column j in the original problem; the columns of a
  // linearised copy have the copy's, range columns take theirs from the
  // range value, added columns count as free.
  double olb(int32_t j) const {
    if (j >= 0 && j < d->cols) return d->lb[j];
    if (j >= 0 && j < first_range && ps->orig_lb != nullptr) return ps->orig_lb[j];
    const int32_t k = j - first_range;
    if (k >= 0 && k < nrange && rrow[k] >= 0) {
      const double r = d->rngval != nullptr ? d->rngval[rrow[k]] : 0.0;
      return r < 0 ? r : 0.0;
    }
    return -kInf;
  }
  double oub(int32_t j) const {
    if (j >= 0 && j < d->cols) return d->ub[j];
    if (j >= 0 && j < first_range && ps->orig_ub != nullptr) return ps->orig_ub[j];
    const int32_t k = j - first_range;
    if (k >= 0 && k < nrange && rrow[k] >= 0) {
      const double r = d->rngval != nullptr ? d->rngval[rrow[k]] : 0.0;
      return r > 0 ? r : 0.0;
    }
    return kInf;
  }
  // c_j * sense - sum over entries of pi[row] * a.
  double reduced(double c, const ReductionRecord *r, int32_t from, int32_t to) const {
    double s = c * sense;
    for (int32_t k = from; k < to; ++k) s -= PI(r->indices[k]) * r->values[k];
    return s;
  }
  // The updatable skip test of the bound kinds: the presolved problem kept
  // column c with bounds at least as tight as the ones the record carried.
  bool skip_lower(int32_t c, double v) const {
    return ps->updatable != 0 && col_ok(c) && ps->col_code[c] >= 0 && olb(c) > v + 1e-10;
  }
  bool skip_upper(int32_t c, double v) const {
    return ps->updatable != 0 && col_ok(c) && ps->col_code[c] >= 0 && v - 1e-10 > oub(c);
  }
};

// Kinds 1 and 2: the column takes the tightest limit its removed rows put
// on it, or its bound.
void replay_freed(Replay &R, const ReductionRecord *r, bool down) {
  const int32_t j = r->index;
  double best = down ? r->val2 : r->val1;
  int32_t bind = -1;
  double sum = 0.0;
  for (int32_t k = r->count - 1; k >= 1; --k) {
    const int32_t s = r->indices[k];
    if (s >= 0) {
      sum += R.X(s) * r->values[k];
      continue;
    }
    const int32_t row = -1 - s;
    const double cand = sum + r->values[k];
    R.set_r(row, 1);
    if (down ? cand < best : cand > best) {
      best = cand;
      bind = row;
    }
    sum = 0.0;
    --k;  // the (-1, a) entry that opens the row's group
  }
  R.set_x(j, best);
  if (bind < 0) {
    R.set_c(j, down ? 2 : 0);
  } else {
    R.set_c(j, 1);
    R.set_r(bind, 0);
  }
}

// Kinds 9 and 10: a forcing row takes the dual that keeps every reduced
// cost of its columns on the side of the bound they sit at. In the cone
// mode the same test and update serve: the entries the companion record
// (kind 31) marks, columns at a zero lower bound outside the cones, hold
// their whole reduced cost in dj here, since kinds 4 and 5 add it there
// and the cone part kept apart is only that of cone columns.
void replay_forcing(Replay &R, const ReductionRecord *r, bool at_min) {
  const int32_t row = r->index;
  if (r->count <= 0) {
    R.set_r(row, 1);
    return;
  }
  double best = 0.0;
  int32_t arg = -1;
  for (int32_t k = 0; k < r->count; ++k) {
    const int32_t c = r->indices[k];
    const double a = r->values[k];
    if (a != 0.0) R.set_c(c, (a > 0) == at_min ? 0 : 2);
    const double d = R.DJ(c);
    const bool cand = at_min ? ((a > 0 && d < 0) || (a < 0 && d > 0))
                             : ((a < 0 && d < 0) || (a > 0 && d > 0));
    if (!cand) continue;
    const double ratio = d / a;
    if (at_min ? ratio < best : ratio > best) {
      best = ratio;
      arg = k;
    }
  }
  R.set_pi(row, best);
  if (arg < 0) {
    R.set_r(row, 1);
    return;
  }
  R.set_r(row, 0);
  R.set_c(r->indices[arg], 1);
  for (int32_t k = 0; k < r->count; ++k) {
    const int32_t c = r->indices[k];
    R.set_dj(c, R.DJ(c) - r->values[k] * best);
  }
}

// Value of the substituted column of a kind-15 or kind-27 record.
void substituted_value(Replay &R, const ReductionRecord *r) {
  const int32_t c = r->count;
  if (r->indices == nullptr || c < 0) return;
  const int32_t end = r->indices[c + 2];
  double sum = 0.0;
  for (int32_t k = c + 3; k < end; ++k) sum += R.X(r->indices[k]) * r->values[k];
  const double a = r->values[1];
  if (a != 0.0) R.set_x(r->index, (r->values[c + 2] - sum) / a);
}

// Sum of pi * a over the rows of a group record other than row R, and the
// record's coefficient in R.
double group_sum(const Replay &R, const ReductionRecord *r, int32_t row, double *coef) {
  double s = 0.0;
  *coef = 0.0;
  for (int32_t k = 2; k < r->count + 2; ++k) {
    if (r->indices[k] == row) {
      *coef += r->values[k];
    } else {
      s += R.PI(r->indices[k]) * r->values[k];
    }
  }
  return s;
}

// Free mode: the reduced point need not be a vertex, so both merged columns
// may be positive with neither merged reduced cost exactly zero, and the
// row's dual the group rule takes from one column can leave another of the
// four reduced costs on the wrong side. The dual is moved to the nearest
// end of the interval where every one of them keeps the sign its column
// allows (at most 0 at an upper bound, else at least 0: the columns start
// at 0), and the four reduced costs are recomputed.
void group_keep_signs(Replay &R, ReductionRecord *const *g, int32_t row, const int32_t *dw) {
  if (!R.du || !R.row_ok(row)) return;
  double lo = -kInf, hi = kInf, s[4], coef[4];
  for (int w = 0; w < 4; ++w) {
    s[w] = group_sum(R, g[w], row, &coef[w]);
    if (coef[w] == 0.0) continue;
    // dj_w(p) = c_w - s_w - coef_w * p; t zeroes it.
    const double t = (g[w]->values[0] * R.sense - s[w]) / coef[w];
    if ((coef[w] > 0) != (dw[w] == 2)) hi = std::min(hi, t);
    else lo = std::max(lo, t);
  }
  const double p = R.PI(row);
  if (p >= lo && p <= hi) return;
  // An empty interval (merged reduced costs at 0 up to rounding): the
  // middle, which spreads the violation evenly.
  const double q = lo > hi ? 0.5 * (lo + hi) : p < lo ? lo : hi;
  R.set_pi(row, q);
  for (int w = 0; w < 4; ++w) R.set_dj(g[w]->index, g[w]->values[0] * R.sense - s[w] - coef[w] * q);
}

// The group rule of four kind-15/27 records (g[0] met first).
void replay_group(Replay &R, ReductionRecord *const *g, bool have_x) {
  if (R.st) {
    R.set_c(g[1]->index, R.cst(g[0]->index));
    R.set_c(g[3]->index, R.cst(g[2]->index));
  }
  const ReductionRecord *r0 = g[0];
  const int32_t row = r0->indices[r0->count + 2] >= r0->count + 4 ? r0->indices[r0->count + 4] : -1;
  int32_t dw[4];
  auto recompute_dj = [&](int32_t w) {
    double coef = 0;
    const double s = group_sum(R, g[w], -2, &coef);
    (void)coef;
    R.set_dj(g[w]->index, g[w]->values[0] * R.sense - s);
  };
  for (int w = 0; w < 4; ++w) {
    const int32_t j = g[w]->index;
    if (!R.fm) {
      dw[w] = R.cst(j);
    } else if (have_x) {
      const double v = R.X(j);
      if (std::fabs(v) <= R.eprhs) dw[w] = 0;
      else if (g[w]->val1 < 1e20 && std::fabs(v - g[w]->val1) <= R.eprhs) dw[w] = 2;
      else dw[w] = 1;
    } else {
      const double d = R.DJ(j);
      dw[w] = d < -R.epopt ? 2 : d > R.epopt ? 0 : 1;
    }
  }
  if (R.fm && !have_x) {
    dw[1] = dw[0];
    dw[3] = dw[2];
  }
  auto price_row = [&](int32_t b) {
    double coef = 0;
    const double s = group_sum(R, g[b], row, &coef);
    if (coef != 0.0) R.set_pi(row, (g[b]->values[0] * R.sense - s) / coef);
  };
  int32_t b = -1;
  if (dw[3] == 1 || dw[1] == 1) {
    b = dw[3] == 1 ? 3 : 1;
    price_row(b);
    R.set_dj(g[b]->index, 0.0);
    recompute_dj(b == 3 ? 1 : 3);
    recompute_dj(b == 3 ? 0 : 2);
  } else {
    for (int w = 0; w < 4 && b < 0; ++w)
      if (dw[w] == 2 && g[w]->val2 > g[w]->val1) b = w;
    for (int w = 3; w >= 0 && b < 0; --w)
      if (dw[w] == 2) b = w;
    if (b < 0) {
      double k1 = 0, k2 = 0;
      const double c1 = g[1]->values[0] * R.sense - group_sum(R, g[1], -2, &k1);
      const double c2 = g[2]->values[0] * R.sense - group_sum(R, g[2], -2, &k2);
      b = c1 < c2 ? 1 : 2;
    }
    price_row(b);
    dw[b] = 1;
    for (int w = 0; w < 4; ++w)
      if (w != b) recompute_dj(w);
    if (!R.fm) {
      R.set_dj(g[b]->index, 0.0);
      for (int w = 0; w < 4; ++w) R.set_c(g[w]->index, dw[w]);
    }
  }
  if (R.fm) group_keep_signs(R, g, row, dw);
  if (!R.fm) R.set_r(row, 0);
}

// Kinds 16 to 18: a doubleton equality substituted a column and carried
// its bounds onto the other column.
void replay_doubleton(Replay &R, const ReductionRecord *r) {
  const int32_t row = r->index;
  const int32_t k = r->indices[0], j = r->indices[1];
  const double a0 = r->values[0], a1 = r->values[1], a2 = r->values[2];
  if (a1 != 0.0) R.set_x(j, (a2 - a0 * R.X(k)) / a1);
  if (!R.du || a0 == 0.0) return;
  const int kind = r->kind;
  const int32_t ks = R.cst(k);
  const double dk = R.DJ(k);
  bool skip = false;
  if (kind == 16) {
    skip = R.skip_lower(k, r->val1);
  } else if (kind == 17) {
    skip = R.skip_upper(k, r->val2);
  } else if (R.fm ? dk >= 0 : ks == 0) {
    skip = R.skip_lower(k, r->val1);
  } else if (R.fm ? dk < 0 : ks == 2) {
    skip = R.skip_upper(k, r->val2);
  }
  if (skip) return;
  bool transfer;
  if (!R.fm) {
    transfer = kind == 16 ? ks == 0 : kind == 17 ? ks == 2 : (ks == 0 || ks == 2);
  } else {
    transfer = kind == 16 ? dk >= 0 : kind == 17 ? dk <= 0 : dk != 0;
  }
  if (!transfer) return;
  R.set_pi(row, R.PI(row) + dk / a0);
  const double djj = -a1 * dk / a0;
  R.set_dj(j, djj);
  R.set_dj(k, 0.0);
  if (R.fm) return;
  R.set_c(k, 1);
  int32_t js;
  if (R.dfeas && djj < -R.epopt) {
    js = 2;
  } else if (R.dfeas && djj > R.epopt) {
    js = 0;
  } else if (ks == 0) {
    js = a0 * a1 < 0 ? 0 : 2;
  } else {
    js = a0 * a1 > 0 ? 0 : 2;
  }
  R.set_c(j, js);
}

void replay_record(Replay &R, ReductionRecord *r, ReductionRecord **group, int *group_n) {
  const int32_t kind = r->kind;
  const int32_t j = r->index;
  const int32_t *I = r->indices;
  const double *V = r->values;
  const int32_t n = r->count;
  R.work += 3 + 2 * uint64_t(n > 0 ? n : 0);
  const int32_t after30 = R.last30;
  R.last30 = -1;
  switch (kind) {
    case 1:
    case 2:
      replay_freed(R, r, kind == 1);
      break;
    case 3:
    case 4:
    case 5: {
      R.set_x(j, kind == 5 ? r->val2 : r->val1);
      if (R.du) R.set_dj(j, R.DJ(j) + R.reduced(r->val0, r, 0, n));
      // A cone column's reduced cost leaves out its part of the cone's
      // dual, which its conversion record (replayed just before) carries.
      // Any other update stays in the reduced cost, also in the cone mode
      // for a column fixed at a bound of 0: a doubleton row that carried
      // that bound over (kinds 16 to 18, replayed later) moves only this
      // reduced cost to its row and substituted column, and kept apart the
      // update would leave a column whose own bound is below 0 with a
      // nonzero reduced cost strictly inside its bounds.
      if (R.du && R.coneB != nullptr && after30 == j && R.col_ok(j)) R.set_dj(j, R.DJ(j) - R.coneB[j]);
      if (kind == 3) R.set_c(j, R.DJ(j) >= -R.epopt ? 0 : 2);
      else R.set_c(j, kind == 4 ? 0 : 2);
      break;
    }
    case 6:
    case 44:
    case 7:
    case 45: {
      if (!R.du || n < 1) break;
      const bool lower = kind == 6 || kind == 44;
      const int32_t c = I[0];
      const double a = V[0];
      if (lower ? R.skip_lower(c, r->val1) : R.skip_upper(c, r->val2)) break;
      if (!R.fm) {
        const int32_t s = R.cst(c);
        if (s == (lower ? 0 : 2)) {
          R.set_c(c, 1);
          R.set_r(j, 0);
          if (a != 0.0) R.set_pi(j, R.DJ(c) / a);
          R.set_dj(c, 0.0);
        } else if (s == 1 || s == (lower ? 2 : 0)) {
          R.set_r(j, 1);
        }
      } else {
        const double d = R.DJ(c);
        if (lower ? d > 0 : d < 0) {
          if (a != 0.0) R.set_pi(j, d / a);
          R.set_dj(c, 0.0);
        } else if (d == 0) {
          R.set_pi(j, 0.0);
        }
      }
      break;
    }
    case 8:
    case 46: {
      if (n < 1) break;
      const int32_t c = I[0];
      const double a = V[0];
      if (a != 0.0) R.set_x(c, r->val0 / a);
      if (R.du) {
        if (a != 0.0) R.set_pi(j, R.DJ(c) / a);
        R.set_dj(c, 0.0);
      }
      R.set_c(c, 1);
      R.set_r(j, 0);
      break;
    }
    case 9:
    case 10:
      if (R.du) replay_forcing(R, r, kind == 9);
      break;
    case 11:
    case 13:
    case 14: {
      if (n < 3) break;
      const int32_t c = I[0];
      const double a0 = V[0], a1 = V[1], a2 = V[2];
      if (kind != 11 && R.st) {
        if (R.cst(c) < 0) R.set_c(c, kind == 13 ? R.rst(j) : 2 - R.rst(j));
        R.set_r(j, 0);
      }
      R.set_x(c, 0.0);
      double sum = 0.0;
      for (int32_t k = 3; k < n; ++k) sum += R.X(I[k]) * V[k];
      if (a0 != 0.0) R.set_x(c, (a2 - sum) / a0);
      if (kind == 11) {
        if (R.du && a0 != 0.0) R.set_pi(j, a1 / a0);
        R.set_dj(c, 0.0);
        R.set_c(c, 1);
        R.set_r(j, 0);
      } else if (R.du && a0 != 0.0) {
        R.set_pi(j, R.PI(j) + a1 / a0);
        R.set_dj(c, a1 - R.PI(j) * a0);
      }
      break;
    }
    case 12:
      R.set_x(j, 0.0);
      R.set_c(j, 3);
      if (R.du) R.set_dj(j, R.reduced(r->val0, r, 0, n));
      break;
    case 15:
    case 27: {
      if (I == nullptr || n < 0) break;
      substituted_value(R, r);
      const int32_t code = I[1];
      if (code >= 0) {
        if (R.du && V[1] != 0.0) R.set_pi(code, R.reduced(V[0], r, 2, n + 2) / V[1]);
        R.set_dj(j, 0.0);
        R.set_r(code, kind == 27 && R.cst(j) == 1 ? 1 : 0);
        R.set_c(j, 1);
      } else if (code == -4) {
        *group_n = 0;
        group[(*group_n)++] = r;
      } else if (*group_n > 0 && *group_n < 4) {
        group[(*group_n)++] = r;
        if (code == -1 && *group_n == 4) {
          if (R.du || R.st) replay_group(R, group, R.x != nullptr);
          *group_n = 0;
        }
      }
      break;
    }
    case 16:
    case 17:
    case 18:
      if (n >= 3) replay_doubleton(R, r);
      break;
    case 19: {
      if (n < 3) break;
      const int32_t k = I[2];
      const double a0 = V[0], a1 = V[1], a2 = V[2];
      const int32_t s0 = I[0], s1 = I[1];
      if (R.du && a2 != 0.0) R.set_dj(k, R.DJ(j) / a2);
      const double v = R.X(j);
      if (!R.fm && R.cst(j) == 3) {
        R.set_x(j, a0);
        R.set_x(k, a1);
        R.set_c(j, s0);
        R.set_c(k, s1);
      } else if ((v >= 0 && s0 == 0) || (v < 0 && s0 == 2)) {
        // The merged value goes to column j only on the side its one
        // bound allows (s0 names that bound); judging by the sign of the
        // value alone would put an upper-bounded j above its bound.
        R.set_x(k, a1);
        R.set_x(j, a0 + v);
        R.set_c(k, s1);
      } else {
        R.set_x(k, v * a2 + a1);
        R.set_x(j, a0);
        R.set_c(k, R.cst(j));
        R.set_c(j, s0);
      }
      break;
    }
    case 20: {
      if (n < 1) break;
      const int32_t row = I[0];
      const double a = V[0];
      if (R.du) R.set_dj(j, r->val0 * R.sense - R.PI(row) * a);
      const double v = a != 0.0 ? R.SL(row) / a : 0.0;
      if (!R.fm) {
        const int32_t s = R.rst(row);
        if (s == 1 || s == 3) {
          const double d = R.DJ(j);
          if (d < -R.epopt) {
            R.set_c(j, 2);
          } else if (d > R.epopt) {
            R.set_c(j, 0);
          } else {
            R.set_c(j, s);
            R.set_r(row, 0);
            R.set_x(j, v);
            R.set_sl(row, 0.0);
          }
        } else {
          R.set_c(j, r->val1 <= -kInf ? 2 : 0);
        }
      } else if ((r->val1 <= -kInf && v < 0) || (r->val2 >= kInf && v > 0)) {
        R.set_x(j, v);
        R.set_sl(row, 0.0);
      }
      break;
    }
    case 21: {
      if (n < 3) break;
      const int32_t k = I[2];
      const double a0 = V[0], a1 = V[1], a2 = V[2];
      if (a2 == 0.0) break;
      if (R.du) R.set_dj(k, R.DJ(j) / a2);
      const double sg = a2 > 0 ? 1.0 : -1.0, v = R.X(j);
      if (sg * (a1 / a2 + a0) >= sg * v) {
        R.set_x(k, a1);
        R.set_x(j, v - a1 / a2);
        R.set_c(k, I[1]);
      } else {
        R.set_x(k, a2 * (v - a0));
        R.set_x(j, a0);
        const int32_t s = R.cst(j);
        R.set_c(k, a2 > 0 ? s : s == 3 ? 3 : 2 - s);
        R.set_c(j, I[0]);
      }
      break;
    }
    case 22: {
      if (n < 3 || !R.du) break;
      const int32_t k = I[2];
      const char s0 = char(I[0]);
      const double p = R.PI(j);
      if ((R.fm || R.rst(j) != 1) && ((s0 == 'L' && p > R.epopt) || (s0 == 'G' && p < -R.epopt))) {
        R.set_pi(k, V[2] * p);
        R.set_pi(j, 0.0);
        R.set_r(k, R.rst(j));
        R.set_r(j, 1);
      }
      break;
    }
    case 23: {
      R.ps->no_qcp_duals = 1;
      R.set_x(j, r->val1);
      if (R.du) R.set_dj(j, r->val0 * R.sense);
      const double d = R.DJ(j);
      R.set_c(j, d > 0 ? 0 : d < 0 ? 2 : 1);
      break;
    }
    case 24: {
      if (!R.du) break;
      R.ps->no_qcp_duals = 1;
      double s = 0.0;
      for (int32_t k = 0; k < n; ++k) s += V[k] * R.X(I[k]);
      R.set_dj(j, R.sense * s);
      break;
    }
    case 25:
      if (R.st && !R.fm && n >= 1 && R.cst(j) == 1 && I[0] >= 0) R.set_r(I[0], 1);
      break;
    case 43: {
      if (n < 2) break;
      const int32_t q = I[1];
      if (I[0] == -2) {
        R.set_pi(q, 0.0);
        R.set_r(q, 1);
      }
      if (R.du) R.set_pi(j, R.PI(j) + r->val0 * R.PI(q));
      break;
    }
    case 30:
      R.last30 = j < 0 ? -j - 1 : j;
      if (R.coneB != nullptr) preutil_link->socppre_replay_fixed(R.ps, r, R.coneB);
      break;
    case 34:
    case 35:
    case 36: {
      // The cone's part of the column's reduced cost leaves it.
      const int32_t c = j < 0 ? -j - 1 : j;
      if (R.du && R.coneB != nullptr && R.dj != nullptr && R.col_ok(c)) {
        double d = R.DJ(c);
        preutil_link->socppre_replay_single(R.ps, r, R.X(c), &d, R.coneB);
        R.set_dj(c, d);
      }
      break;
    }
    default:
      // Kinds 26, 28, 29 and 31 to 42 are replayed only in the cone mode;
      // 31 has no part of its own.
      if (kind < 1 || kind > 46) R.ps->no_qcp_duals = 1;
      break;
  }
}

// Slacks in the state's column space: rhs - Ax with the range columns'
// entries -1 in their rows.
void state_slacks(const Replay &R, double *slack, const double *x) {
  const LpData *d = R.d;
  const int32_t m = R.nrows < d->rows ? R.nrows : d->rows;
  for (int32_t i = 0; i < R.nrows; ++i) slack[i] = i < m ? d->rhs[i] : 0.0;
  uint64_t work = 0;
  for (int32_t j = 0; j < d->cols && j < R.ncols; ++j) {
    const double v = x[j];
    if (v == 0.0) continue;
    const int64_t b = d->matbeg[j], e = b + d->matcnt[j];
    for (int64_t t = b; t < e; ++t) {
      const int32_t i = d->matind[t];
      if (i < m) slack[i] -= d->matval[t] * v;
    }
    work += uint64_t(e - b);
  }
  for (int32_t k = 0; k < R.nrange && R.first_range + k < R.ncols; ++k)
    if (R.rrow[k] >= 0 && R.rrow[k] < m) slack[R.rrow[k]] += x[R.first_range + k];
  detclock_charge(clock_of(R.env), 2 * work + uint64_t(R.nrows) + uint64_t(R.ncols));
}

void refill(Replay &R) {
  const LpData *d = R.d;
  PresolveState *ps = R.ps;
  const int32_t n = ps->orig_ncols_full < R.ncols ? ps->orig_ncols_full : R.ncols;
  const bool scaled = ouris_is_scaled(R.lp) != 0;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t code = ps->col_code[j];
    if (code != -1 && code != -2) continue;
    double v = code == -1 ? R.olb(j) : R.oub(j);
    if (scaled && j < d->cols) v /= d->act_colscale[j];
    R.set_x(j, v);
    if (!R.du || R.dj == nullptr) continue;
    if (j < d->cols) {
      double s = d->obj[j] * R.sense;
      const int64_t b = d->matbeg[j], e = b + d->matcnt[j];
      for (int64_t t = b; t < e; ++t) {
        const int32_t i = d->matind[t];
        s -= R.PI(i) * (scaled ? d->act_rowscale[i] : 1.0) * d->matval[t];
      }
      R.dj[j] = scaled ? s * d->act_colscale[j] : s;
      R.work += 2 * uint64_t(e - b);
    } else {
      const int32_t k = j - R.first_range;
      R.dj[j] = k >= 0 && k < R.nrange && R.rrow[k] >= 0 ? R.PI(R.rrow[k]) : 0.0;
    }
  }
  if (R.sl != nullptr && R.x != nullptr) state_slacks(R, R.sl, R.x);
}

int32_t count_range_columns(const PresolveState *ps, const LpData *d) {
  const int32_t k = ps->orig_ncols_full - first_range_column(ps, d);
  return k > 0 ? k : 0;
}

// Replay over lp's state ps with the common fields set: objective sense
// factor and tolerances.
Replay replay_on(ZLVENV *env, ZLVLP *lp, PresolveState *ps, double sense) {
  Replay R{};
  R.env = env;
  R.lp = lp;
  R.ps = ps;
  R.d = lp->lpdata;
  R.sense = sense;
  R.epopt = zlvparams_dbl_or(env, ZLV_PARAM_EPOPT, 1e-6);
  R.eprhs = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  R.ncols = ps->ncols;
  R.nrows = ps->nrows;
  R.first_range = first_range_column(ps, R.d);
  return R;
}

}  // namespace

double unpreslv_scatter_solution(const int32_t *col_code, const int32_t *row_code, int32_t ncols,
                                 int32_t nrows, double *x, double *pi, double sense,
                                 double *slack, double *dj, const double *px, const double *ppi,
                                 const double *pslack, const double *pdj, DetClock *clock) {
  if (pslack != nullptr) {
    for (int32_t i = 0; i < nrows; ++i) {
      const int32_t c = row_code[i];
      if (pi != nullptr) pi[i] = c >= 0 && ppi != nullptr ? ppi[c] * sense : 0.0;
      if (slack != nullptr) slack[i] = c >= 0 ? pslack[c] : 0.0;
    }
  }
  for (int32_t j = 0; j < ncols; ++j) {
    const int32_t c = col_code[j];
    if (x != nullptr) x[j] = c >= 0 && px != nullptr ? px[c] : 0.0;
    if (dj != nullptr) dj[j] = c >= 0 && pdj != nullptr ? pdj[c] * sense : 0.0;
  }
  if (clock != nullptr) detclock_charge(clock, 2 * uint64_t(nrows) + 2 * uint64_t(ncols));
  return sense;
}

void unpreslv_fold_range_columns(int skip_statuses, const LpData *d, const PresolveState *ps,
                                 int32_t *rstat, int32_t *cstat, double *x, double *slack,
                                 DetClock *clock) {
  const int32_t m = d->rows < ps->nrows ? d->rows : ps->nrows;
  // Range column k belongs to the k-th ranged row.
  const int32_t first = first_range_column(ps, d);
  int32_t k = first;
  const int32_t end = ps->orig_ncols_full < ps->ncols ? ps->orig_ncols_full : ps->ncols;
  for (int32_t i = 0; i < m && k < end; ++i) {
    if (d->sense[i] != 'R') continue;
    if (!skip_statuses && rstat != nullptr && cstat != nullptr && rstat[i] != 1)
      rstat[i] = cstat[k];
    ++k;
  }
  if (slack != nullptr)
    for (int32_t i = 0; i < m; ++i)
      if (d->sense[i] == 'G') slack[i] = -slack[i];
  if (x != nullptr && slack != nullptr) {
    k = first;
    for (int32_t i = 0; i < m && k < end; ++i) {
      if (d->sense[i] != 'R') continue;
      if (ps->col_code[k] < 0) {
        // The range column's coefficient in its row is -1.
        x[k] -= slack[i];
        slack[i] = 0.0;
      }
      ++k;
    }
  }
  if (clock != nullptr) detclock_charge(clock, 3 * uint64_t(m));
}

namespace {

// The replay; in the cone mode with duals, coneout (zeroed, of
// socppre_replay_size entries, may be null) receives the cone parts of the
// reduced costs that the replay took out.
int replay_stack(ZLVENV *env, ZLVLP *lp, int32_t *rstat, int32_t *cstat, double *x,
                 double *slack, double *pi, double *dj, int free_mode, int refill_on,
                 int dual_feasible, int cone_mode, double *coneout) {
  PresolveState *ps = lp->presolve;
  if (ps == nullptr) return 0;
  // The cone mode serves the postsolve of quadratically constrained
  // problems: the cone records are left for the dual vectors made from
  // them after the replay, but for the cone part of the columns removed
  // from a live cone and of the columns bounded by a cone down to one
  // column, which their reduced costs leave out.
  Replay R = replay_on(env, lp, ps, ps->obj_sense < 0 ? -1.0 : 1.0);
  double *coneB = nullptr;
  if (cone_mode != 0 && ps->cone_layer != nullptr && (pi != nullptr || cstat != nullptr)) {
    const int64_t size = preutil_link->socppre_replay_size(ps);
    coneB = coneout != nullptr ? coneout
                               : static_cast<double *>(zlvsys_calloc(env->allocator, size_t(size > 0 ? size : 1), sizeof(double)));
    if (coneB == nullptr) return 1001;
    if (!preutil_link->socppre_fixed_cone_duals(ps, coneB)) {
      if (coneout == nullptr) zlvsys_free(env->allocator, &coneB);
      coneB = nullptr;
    }
    R.coneB = coneB;
  }
  if (coneout != nullptr) coneB = nullptr;  // the caller's
  R.rs = rstat;
  R.cs = cstat;
  R.x = x;
  R.sl = slack;
  R.pi = pi;
  R.dj = dj;
  R.st = cstat != nullptr;
  R.du = pi != nullptr || cstat != nullptr;
  R.fm = free_mode != 0;
  R.dfeas = dual_feasible != 0;
  R.nrange = count_range_columns(ps, R.d);
  R.rrow = range_rows(env->allocator, R.d, R.nrange);
  if (R.nrange > 0 && R.rrow == nullptr) {
    if (coneB != nullptr) zlvsys_free(env->allocator, &coneB);
    return 1001;
  }
  ReductionRecord *group[4] = {nullptr, nullptr, nullptr, nullptr};
  int group_n = 0;
  for (ReductionRecord *r = ps->reduction_top; r != nullptr; r = r->prev)
    replay_record(R, r, group, &group_n);
  if (refill_on) refill(R);
  detclock_charge(clock_of(env), R.work);
  if (R.rrow != nullptr) zlvsys_free(env->allocator, &R.rrow);
  if (coneB != nullptr) zlvsys_free(env->allocator, &coneB);
  return 0;
}

}  // namespace

int unpreslv_replay(ZLVENV *env, ZLVLP *lp, int32_t *rstat, int32_t *cstat, double *x,
                    double *slack, double *pi, double *dj, int free_mode, int refill_on,
                    int dual_feasible, int cone_mode) {
  return replay_stack(env, lp, rstat, cstat, x, slack, pi, dj, free_mode, refill_on, dual_feasible,
                      cone_mode, nullptr);
}

namespace {

// Chronological keys of records drawn from the state's pool: the pool's
// blocks in the order they were taken, and the slot within a block. A
// record lies in the block with the largest start address not above it.
struct BlockOrder {
  struct Entry {
    uintptr_t start;
    uint64_t seq;
  };
  Entry *e = nullptr;
  int64_t n = 0;
};

int block_order(Allocator *a, const PresolveState *ps, BlockOrder *o) {
  int64_t n = 0;
  for (const PoolBlockNode *b = ps->pool_blocks; b != nullptr; b = b->next) ++n;
  o->n = n;
  if (n == 0) return 0;
  o->e = static_cast<BlockOrder::Entry *>(zlvsys_malloc(a, sizeof(BlockOrder::Entry) * size_t(n)));
  if (o->e == nullptr) return 1001;
  // The block list is linked newest first.
  int64_t k = 0;
  for (const PoolBlockNode *b = ps->pool_blocks; b != nullptr; b = b->next, ++k)
    o->e[k] = {reinterpret_cast<uintptr_t>(b->block), uint64_t(n - 1 - k)};
  std::sort(o->e, o->e + n, [](const BlockOrder::Entry &x, const BlockOrder::Entry &y) { return x.start < y.start; });
  return 0;
}

uint64_t record_key(const BlockOrder &o, const void *rec) {
  const uintptr_t p = reinterpret_cast<uintptr_t>(rec);
  int64_t lo = 0, hi = o.n - 1, at = -1;
  while (lo <= hi) {
    const int64_t mid = (lo + hi) / 2;
    if (o.e[mid].start <= p) {
      at = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  if (at < 0) return 0;
  return (o.e[at].seq << 32) | uint64_t((p - o.e[at].start) / sizeof(ReductionRecord));
}

}  // namespace

void unpreslv_apply_aux(const AuxReductionRecord *r, double *c, int32_t n) {
  const int32_t j = r->column;
  if (j < 0 || j >= n) return;
  auto X = [&](int32_t k) { return k >= 0 && k < n ? c[k] : 0.0; };
  auto set = [&](int32_t k, double v) {
    if (k >= 0 && k < n) c[k] = v;
  };
  const int32_t cnt = r->count;
  if (cnt < 1 || r->indices == nullptr) {
    c[j] = r->value;
    return;
  }
  const int32_t *f = r->indices;
  const double *a = r->values;
  const int32_t f0 = f[0];
  if (f0 >= 0) {
    double v = r->value;
    for (int32_t k = 0; k < cnt; ++k) v += a[k] * X(f[k]);
    c[j] = v;
    return;
  }
  if (f0 == -1 || f0 == -2) {
    // Segments read backwards; a negative index closes one.
    const bool up = f0 == -1;
    double m = r->value, sum = 0.0;
    for (int32_t k = cnt - 1; k >= 1; --k) {
      if (f[k] >= 0) {
        sum += a[k] * X(f[k]);
        continue;
      }
      m = up ? std::fmax(m, sum + a[k]) : std::fmin(m, sum + a[k]);
      sum = 0.0;
    }
    c[j] = up ? std::ceil(m) : std::floor(m);
    return;
  }
  if (cnt < 3) return;
  if (f0 == -3) {
    if (a[2] == 0.0) return;
    const double D = a[2] > 0 ? 1.0 : -1.0, v = c[j];
    if (D * (a[1] / a[2] + a[0]) >= D * v) {
      set(f[2], a[1]);
      c[j] = v - a[1] / a[2];
    } else {
      set(f[2], a[2] * (v - a[0]));
      c[j] = a[0];
    }
  } else if (f0 == -4) {
    const double v = c[j];
    if ((v >= 0 && f[1] == 0) || (v < 0 && f[1] == 2)) {
      set(f[2], a[1]);
      c[j] = a[0] + v;
    } else {
      set(f[2], v * a[2] + a[1]);
      c[j] = a[0];
    }
  }
  // Forms -5 to -9 define columns presolve added; their values are dropped.
}

int unpreslv_replay_mip_primal(ZLVENV *env, ZLVLP *lp, double *x) {
  PresolveState *ps = lp->presolve;
  if (ps == nullptr) return 0;
  Allocator *a = env->allocator;
  Replay R = replay_on(env, lp, ps, ps->obj_sense < 0 ? -1.0 : 1.0);
  R.x = x;
  R.fm = true;
  R.dfeas = true;
  R.nrange = count_range_columns(ps, R.d);
  R.rrow = range_rows(a, R.d, R.nrange);
  if (R.nrange > 0 && R.rrow == nullptr) return 1001;
  BlockOrder order;
  const bool both = ps->reduction_top != nullptr && ps->aux_reduction_top != nullptr;
  if (both && block_order(a, ps, &order) != 0) {
    zlvsys_free(a, &R.rrow);
    return 1001;
  }
  // Both lists are linked newest first: the walk takes the newer head.
  ReductionRecord *group[4] = {nullptr, nullptr, nullptr, nullptr};
  int group_n = 0;
  ReductionRecord *r = ps->reduction_top;
  AuxReductionRecord *q = ps->aux_reduction_top;
  while (r != nullptr || q != nullptr) {
    const bool take_aux = r == nullptr || (q != nullptr && (!both || record_key(order, q) > record_key(order, r)));
    if (take_aux) {
      unpreslv_apply_aux(q, x, R.ncols);
      R.work += 3 + 2 * uint64_t(q->count > 0 ? q->count : 0);
      q = q->next;
    } else {
      replay_record(R, r, group, &group_n);
      r = r->prev;
    }
  }
  refill(R);
  detclock_charge(clock_of(env), R.work + 2 * uint64_t(order.n));
  zlvsys_free(a, &order.e);
  zlvsys_free(a, &R.rrow);
  return 0;
}

void unpreslv_group_duals(ZLVENV *env, ZLVLP *lp, ReductionRecord *const *group, double *dj,
                          double *pi, double sense) {
  PresolveState *ps = lp->presolve;
  if (ps == nullptr) return;
  Replay R = replay_on(env, lp, ps, sense);
  R.pi = pi;
  R.dj = dj;
  R.du = true;
  R.fm = true;
  replay_group(R, group, false);
}

namespace {

// The dual's bound columns, after the last column a row names, come in the
// order of their single entry's row (the presolved column they belong to),
// at most two per row: the first one of row r, found by bisection.
int32_t first_bound_column(const LpData *q, int32_t last, int32_t r) {
  int32_t lo = last + 1, hi = q->cols;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int32_t row = q->matcnt[mid] > 0 ? q->matind[q->matbeg[mid]] : -1;
    if (row < r)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

bool bound_column_of(const LpData *q, int32_t k, int32_t r) {
  return k < q->cols && q->matcnt[k] > 0 && q->matind[q->matbeg[k]] == r;
}

// Statuses of the original problem from the presolved basis (or from the
// column codes alone when pc is null).
void original_statuses(const PresolveState *ps, const LpData *q, const int32_t *pc,
                       const int32_t *pr, int32_t *cstat, int32_t *rstat) {
  const int32_t n = ps->ncols, m = ps->nrows;
  auto negative = [](int32_t code) { return code == -1 ? 0 : code == -2 ? 2 : -1; };
  if (ps->dual_mode == -1 || pc == nullptr) {
    for (int32_t j = 0; j < n; ++j) {
      const int32_t c = ps->col_code[j];
      cstat[j] = c < 0 ? negative(c) : pc != nullptr ? pc[c] : -1;
    }
    for (int32_t i = 0; i < m; ++i) {
      const int32_t c = ps->row_code[i];
      rstat[i] = c < 0 || pr == nullptr ? 1 : pr[c];
    }
    return;
  }
  // The presolved problem is the dual: rows name its columns, columns its
  // rows; its columns after the last one a row names are bound columns.
  int32_t last = -1;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t c = ps->row_code[i];
    if (c >= 0) {
      rstat[i] = pc[c] == 1 ? 0 : 1;
      if (c > last) last = c;
    } else {
      rstat[i] = 1;
    }
  }
  const double qsense = q->objsen < 0 ? -1.0 : 1.0;
  // Bound columns of each presolved row (at most two).
  for (int32_t j = 0; j < n; ++j) {
    const int32_t c = ps->col_code[j];
    if (c < 0) {
      cstat[j] = negative(c);
      continue;
    }
    int32_t nonneg_basic = 0, other_basic = 0;
    for (int32_t k = first_bound_column(q, last, c); bound_column_of(q, k, c); ++k) {
      const double a = q->matval[q->matbeg[k]];
      if (pc[k] != 1) continue;
      if (a * -qsense >= 0) nonneg_basic = 1; else other_basic = 1;
    }
    if (nonneg_basic) {
      cstat[j] = 0;
    } else if (other_basic) {
      cstat[j] = 2;
    } else {
      char s = c < q->rows ? q->sense[c] : 'E';
      if (q->objsen >= 0) s = s == 'L' ? 'G' : s == 'G' ? 'L' : s;
      const int32_t rs = c < q->rows ? pr[c] : 1;
      if (s == 'E') cstat[j] = rs != 0 ? 3 : 1;
      else if (s == 'L') cstat[j] = rs == 1 ? 0 : 1;
      else if (s == 'G') cstat[j] = rs == 1 ? 2 : 1;
      else cstat[j] = 0;
    }
  }
}

// Free mode: the postsolved values become the problem's solution record,
// without statuses (x and reduced costs over the working columns, range
// columns included; slacks and duals over the rows), in the record's
// internal form.
int store_free_solution(ZLVENV *env, ZLVLP *lp, const PresolveState *ps, const double *x,
                        const double *slack, const double *pi, const double *dj) {
  int s = load_set_solution(env, lp, 4);
  if (s != 0) return s;
  SolutionRecord *sol = lp->solution;
  const LpData *d = lp->lpdata;
  const int32_t n = ps->ncols < d->wcols ? ps->ncols : d->wcols, m = ps->nrows < d->rows ? ps->nrows : d->rows;
  const int64_t xn = d->colcap > d->wcols ? d->colcap : d->wcols, rm = d->rows > 0 ? d->rows : 1;
  uint64_t total = 0;
  if (!zlvsys_size_sum(&total, 4, sizeof(double), xn > 0 ? xn : 1, sizeof(double), rm, sizeof(double), rm,
                       sizeof(double), xn > 0 ? xn : 1))
    return 1001;
  // The new block first: a reused record's arrays live in its old block,
  // which must stay whole when the new one cannot be had.
  auto *block = static_cast<double *>(zlvsys_calloc(env->allocator, 1, total));
  if (block == nullptr) return 1001;
  zlvsys_free(env->allocator, &sol->owned);
  sol->owned = block;
  const int64_t cx = xn > 0 ? xn : 1;
  sol->x = block;
  sol->slack = block + cx;
  const bool scaled = ouris_is_scaled(lp) != 0;
  const double *f = d->act_colscale, *g = d->act_rowscale;
  const double w = d->objsen < 0 ? -1.0 : 1.0, sense = ps->obj_sense < 0 ? -1.0 : 1.0;
  for (int32_t j = 0; j < n; ++j) sol->x[j] = scaled ? x[j] * f[j] : x[j];
  for (int32_t i = 0; i < m; ++i) sol->slack[i] = scaled ? slack[i] / g[i] : slack[i];
  // A reused record's duals pointed into its old block: without new duals
  // the record holds none.
  if (pi == nullptr || dj == nullptr) {
    sol->drow[0] = nullptr;
    sol->dcol = nullptr;
  } else {
    sol->drow[0] = block + cx + rm;
    sol->dcol = block + cx + 2 * rm;
    for (int32_t i = 0; i < m; ++i) sol->drow[0][i] = pi[i] * sense * (scaled ? g[i] : 1.0) / w;
    for (int32_t j = 0; j < n; ++j) sol->dcol[j] = dj[j] * sense / (w * (scaled ? f[j] : 1.0));
  }
  sol->dscalar[0] = preutil_objective_value(lp, x, clock_of(env));
  const ZLVLP *q = ps->presolved;
  if (q == nullptr) {
    sol->pfeas = sol->dfeas = 1;
  } else if (q->solution != nullptr) {
    const bool swap = ps->dual_mode != -1;
    sol->pfeas = swap ? q->solution->dfeas : q->solution->pfeas;
    sol->dfeas = swap ? q->solution->pfeas : q->solution->dfeas;
  }
  sol->available = 1;
  return 0;
}

}  // namespace

namespace {
int postsolve_values(ZLVENV *env, ZLVLP *lp, int32_t type, int32_t *rstat, int32_t *cstat, bool cone,
                     int oom_error = 1112);
}  // namespace

int unpreslv_postsolve(ZLVENV *env, ZLVLP *lp, int32_t type) {
  if (!ouris_is_problem(lp)) return 1009;
  PresolveState *ps = lp->presolve;
  if (ps == nullptr) return 1009;
  // The records hold the unscaled data.
  if (ouris_is_scaled(lp)) {
    const int u = load_unscale(env, lp);
    if (u != 0) return u;
  }
  // A QP presolved for methods without a basis is carried back by values.
  if (type != UNPRESLV_MIP && type != UNPRESLV_QCP && ouris_is_qp(lp) && ps->mode == 4)
    return preutil_link->qppreso_postsolve(env, lp);
  Allocator *a = env->allocator;
  int32_t *cstat = nullptr, *rstat = nullptr, *pc = nullptr, *pr = nullptr;
  auto release = [&]() {
    zlvsys_free(a, &cstat);
    zlvsys_free(a, &rstat);
    zlvsys_free(a, &pc);
    zlvsys_free(a, &pr);
  };
  const int32_t n = ps->ncols, m = ps->nrows;
  ZLVLP *q = ps->presolved;
  if (type == UNPRESLV_SOLUTION && zlvparams_int_or(env, ZLV_PARAM_SOLUTIONTYPE, 0) != 2) {
    cstat = load_alloc<int32_t>(a, n > 0 ? n : 1);
    rstat = load_alloc<int32_t>(a, m > 0 ? m : 1);
    if (cstat == nullptr || rstat == nullptr) {
      release();
      print_error(env, 1107);
      return 1001;
    }
    for (int32_t j = 0; j < n; ++j) cstat[j] = -1;
    for (int32_t i = 0; i < m; ++i) rstat[i] = -1;
  } else if (type == UNPRESLV_BASIC || type == UNPRESLV_BASIC_NOREFILL) {
    cstat = load_alloc<int32_t>(a, n > 0 ? n : 1);
    rstat = load_alloc<int32_t>(a, m > 0 ? m : 1);
    if (q != nullptr) {
      const LpData *qd = q->lpdata;
      pc = load_alloc<int32_t>(a, qd->cols > 0 ? qd->cols : 1);
      pr = load_alloc<int32_t>(a, qd->rows > 0 ? qd->rows : 1);
    }
    if (cstat == nullptr || rstat == nullptr || (q != nullptr && (pc == nullptr || pr == nullptr))) {
      release();
      print_error(env, 1107);
      return 1001;
    }
    if (q != nullptr) {
      if (!ouris_has_basis(q)) {
        release();
        return 1262;
      }
      const int s = query_getbase(env, q, pc, pr);
      if (s != 0) {
        release();
        print_error(env, 1115);
        return s;
      }
    }
    original_statuses(ps, q != nullptr ? q->lpdata : nullptr, pc, pr, cstat, rstat);
  }
  int status;
  if (type == UNPRESLV_MIP) {
    status = unpreslv_link->mippreso_postsolve(env, lp);
  } else if (type == UNPRESLV_QCP) {
    // The simple mapping when asked for, else the values and duals
    // through the stack (also for a state without cones, such as that of
    // a reduced problem whose cones presolve all resolved).
    const char *mode = std::getenv("ZELVO_OLDSTYLE_UNCRUSH");
    if (mode != nullptr && std::strcmp(mode, "yes") == 0)
      status = preutil_link->socppre_uncrush(env, lp);
    else
      status = postsolve_values(env, lp, ps->no_qcp_duals != 0 ? UNPRESLV_PRIMAL : UNPRESLV_SOLUTION,
                                nullptr, nullptr, true);
  } else {
    status = unpreslv_postsolve_lp(env, lp, type, rstat, cstat);
  }
  release();
  return status;
}

int unpreslv_postsolve_lp(ZLVENV *env, ZLVLP *lp, int32_t type, int32_t *rstat, int32_t *cstat) {
  return postsolve_values(env, lp, type, rstat, cstat, false);
}

int unpreslv_postsolve_qp(ZLVENV *env, ZLVLP *lp) {
  return postsolve_values(env, lp, UNPRESLV_SOLUTION, nullptr, nullptr, false, 1111);
}

namespace {

int postsolve_values(ZLVENV *env, ZLVLP *lp, int32_t type, int32_t *rstat, int32_t *cstat, bool cone,
                     int oom_error) {
  PresolveState *ps = lp->presolve;
  if (ps == nullptr) return 1009;
  Allocator *a = env->allocator;
  DetClock *clock = clock_of(env);
  const bool emphasis = zlvparams_int_or(env, ZLV_PARAM_MEMORYEMPHASIS, 0) != 0;
  bool basis_mode = false, refill_on = true;
  if (type == UNPRESLV_BASIC_NOREFILL) {
    basis_mode = true;
    refill_on = false;
    type = UNPRESLV_BASIC;
  } else if (type == UNPRESLV_BASIC) {
    basis_mode = true;
    refill_on = emphasis;
  }
  const bool duals = type != UNPRESLV_PRIMAL;
  const int32_t n = ps->ncols, m = ps->nrows;
  ZLVLP *q = ps->presolved;
  const int32_t qn = q != nullptr ? q->lpdata->cols : 0, qm = q != nullptr ? q->lpdata->rows : 0;
  double *x = load_alloc<double>(a, n > 0 ? n : 1, true);
  double *slack = load_alloc<double>(a, m > 0 ? m : 1, true);
  double *pi = duals ? load_alloc<double>(a, m > 0 ? m : 1, true) : nullptr;
  double *dj = duals ? load_alloc<double>(a, n > 0 ? n : 1, true) : nullptr;
  double *px = nullptr, *ps_ = nullptr, *ppi = nullptr, *pdj = nullptr;
  if (q != nullptr) {
    px = load_alloc<double>(a, qn > 0 ? qn : 1, true);
    ps_ = load_alloc<double>(a, qm > 0 ? qm : 1, true);
    if (duals) {
      ppi = load_alloc<double>(a, qm > 0 ? qm : 1, true);
      pdj = load_alloc<double>(a, qn > 0 ? qn : 1, true);
    }
  }
  auto release = [&]() {
    zlvsys_free(a, &x);
    zlvsys_free(a, &slack);
    zlvsys_free(a, &pi);
    zlvsys_free(a, &dj);
    zlvsys_free(a, &px);
    zlvsys_free(a, &ps_);
    zlvsys_free(a, &ppi);
    zlvsys_free(a, &pdj);
  };
  if (x == nullptr || slack == nullptr || (duals && (pi == nullptr || dj == nullptr)) ||
      (q != nullptr && (px == nullptr || ps_ == nullptr || (duals && (ppi == nullptr || pdj == nullptr))))) {
    release();
    print_error(env, oom_error);
    return 1001;
  }
  const double sense = ps->obj_sense < 0 ? -1.0 : 1.0;
  int dual_feasible = 0;
  bool no_reduced_duals = false;
  if (q != nullptr) {
    int stat = 0;
    double obj = 0;
    // Without a presolved solution (an aborted solve) the replay starts
    // from zero vectors: the scatter of zeros gives zeros.
    int fst = solution_solution(env, q, &stat, &obj, px, ppi, ps_, pdj);
    if (fst == 1232 && duals) {
      // The reduced solve kept no duals: its primal values still hold.
      fst = solution_solution(env, q, &stat, &obj, px, nullptr, ps_, nullptr);
      no_reduced_duals = fst == 0;
    }
    const bool fetched = fst == 0;
    if (!fetched) {
      // The fetch may have written part of the vectors before failing.
      std::fill(px, px + (qn > 0 ? qn : 1), 0.0);
      std::fill(ps_, ps_ + (qm > 0 ? qm : 1), 0.0);
      if (ppi != nullptr) std::fill(ppi, ppi + (qm > 0 ? qm : 1), 0.0);
      if (pdj != nullptr) std::fill(pdj, pdj + (qn > 0 ? qn : 1), 0.0);
    }
    // A cone state's reduced problem in the cone barrier's shape: its
    // shifts and bound rows undone first.
    if (cone) preutil_link->socppre_undo_reduced(ps, px, pdj, ppi, qn, qm, clock);
    if (ps->dual_mode != 1) {
      unpreslv_scatter_solution(ps->col_code, ps->row_code, n, m, x, pi, sense, slack, dj, px,
                                ppi, ps_, pdj, clock);
    } else {
      // Dual form: row i's dual is the value of the presolved column its
      // code names, column j's value the dual of the presolved row.
      const LpData *qd = q->lpdata;
      for (int32_t i = 0; i < m; ++i) {
        const int32_t c = ps->row_code[i];
        const bool ok = c >= 0 && c < qn;
        if (pi != nullptr) pi[i] = ok ? px[c] * sense : 0.0;
        slack[i] = ok && pdj != nullptr ? pdj[c] : 0.0;
      }
      int32_t last = -1;
      for (int32_t i = 0; i < m; ++i)
        if (ps->row_code[i] > last) last = ps->row_code[i];
      for (int32_t j = 0; j < n; ++j) {
        const int32_t r = ps->col_code[j];
        const bool ok = r >= 0 && r < qm;
        x[j] = ok && ppi != nullptr ? ppi[r] : 0.0;
        if (dj == nullptr) continue;
        double v = ok ? ps_[r] : 0.0;
        for (int32_t k = ok ? first_bound_column(qd, last, r) : qn; bound_column_of(qd, k, r); ++k)
          v += qd->matval[qd->matbeg[k]] < 0 ? -px[k] : px[k];
        dj[j] = v * sense;
      }
    }
    if (fetched)
      dual_feasible = ps->dual_mode != -1 ? ouris_is_primal_feasible(q) : ouris_is_dual_feasible(q);
  }
  // A cone postsolve with duals keeps the cone parts the replay takes out
  // of the reduced costs for the constraints' dual vectors.
  double *coneB = nullptr;
  if (cone && duals && ps->cone_layer != nullptr) {
    const int64_t size = preutil_link->socppre_replay_size(ps);
    coneB = load_alloc<double>(a, size > 0 ? size : 1, true);
    if (coneB == nullptr) {
      release();
      return 1001;
    }
  }
  // The QP postsolve names the QP solution on every allocation failure.
  auto named = [&](int st) {
    if (st == 1001 && oom_error == 1111) print_error(env, 1111);
    return st;
  };
  int status = replay_stack(env, lp, rstat, cstat, x, slack, pi, dj, basis_mode ? 0 : 1,
                            refill_on, dual_feasible, cone ? 1 : 0, coneB);
  if (status != 0) {
    zlvsys_free(a, &coneB);
    release();
    return named(status);
  }
  const LpData *d = lp->lpdata;
  unpreslv_fold_range_columns(basis_mode ? 0 : 1, d, ps, rstat, cstat, x, slack, clock);
  if (!basis_mode) {
    // A cone postsolve keeps duals only while the stack allows them.
    const bool keep = duals && !no_reduced_duals && !(cone && ps->no_qcp_duals != 0);
    status = named(store_free_solution(env, lp, ps, x, slack, keep ? pi : nullptr, keep ? dj : nullptr));
    if (status == 0 && cone && keep)
      status = preutil_link->socppre_cone_duals(env, lp, pi, dj, coneB);
    if (status == 0 && cone && ps->presolved != nullptr) lp->solstat = ps->presolved->solstat;
    zlvsys_free(a, &coneB);
    release();
    return status;
  }
  zlvsys_free(a, &coneB);
  const int32_t dn = d->cols, dm = d->rows;
  int32_t count = 0;
  const bool strengthen = zlvparams_int_or(env, ZLV_PARAM_BNDSTRENIND, -1) == 1 &&
                          ps->strengthened != nullptr;
  bool moved = false;
  if (strengthen) {
    for (int32_t j = 0; j < dn && j < n && !moved; ++j)
      moved = (cstat[j] == 0 && (ps->strengthened[j] & 2)) ||
              (cstat[j] == 2 && (ps->strengthened[j] & 1));
  }
  if (moved) {
    const double tol = ps->feas_tol;
    for (int32_t j = 0; j < dn && j < n; ++j) {
      if ((cstat[j] == 0 && std::fabs(x[j] - d->lb[j]) > tol) ||
          (cstat[j] == 2 && std::fabs(x[j] - d->ub[j]) > tol)) {
        cstat[j] = 3;
        ++count;
      }
    }
    // Range columns through their rows: a ranged row said to be at one end
    // of its range whose range column lies away from that end.
    const int32_t kend = ps->orig_ncols_full < n ? ps->orig_ncols_full : n;
    for (int32_t i = 0, k = first_range_column(ps, d); i < dm && i < m && k < kend; ++i) {
      if (d->sense[i] != 'R') continue;
      const double r = d->rngval != nullptr ? d->rngval[i] : 0.0;
      const double lo = r < 0 ? r : 0.0, hi = r > 0 ? r : 0.0;
      if ((rstat[i] == 0 && std::fabs(x[k] - lo) > tol) || (rstat[i] == 2 && std::fabs(x[k] - hi) > tol)) {
        rstat[i] = 3;
        ++count;
      }
      ++k;
    }
    for (int32_t i = 0; i < dm && i < m; ++i)
      if (rstat[i] == 0 && std::fabs(slack[i]) > tol) {
        rstat[i] = 3;
        ++count;
      }
  } else if (ps->dual_mode != -1 && q != nullptr) {
    for (int32_t j = 0; j < dn && j < n; ++j) count += cstat[j] == 3;
  }
  // A status the replay left unknown becomes nonbasic at a finite bound.
  for (int32_t j = 0; j < dn && j < n; ++j)
    if (cstat[j] < 0 || cstat[j] > 3)
      cstat[j] = d->lb[j] > -kInf ? 0 : d->ub[j] < kInf ? 2 : 3;
  for (int32_t i = 0; i < dm && i < m; ++i)
    if (rstat[i] < 0 || rstat[i] > 3) rstat[i] = 1;
  // The installer takes slacks as rhs - Ax and duals in the problem's sense.
  for (int32_t i = 0; i < dm && i < m; ++i)
    if (d->sense[i] == 'G') slack[i] = -slack[i];
  if (duals)
    for (int32_t i = 0; i < m; ++i) pi[i] *= sense;
  if (duals)
    for (int32_t j = 0; j < n; ++j) dj[j] *= sense;
  if (duals && ouris_has_qpdata(lp)) preutil_link->qpsplx_postsolve_dj(env, lp, x, pi, dj);
  const bool optimal = q != nullptr && q->solstat == 1;
  if (emphasis && optimal && duals) {
    status = presolve_link->oddutil_install_start(env, lp, cstat, rstat, x, slack, dj, pi, 0);
  } else if (count > 0) {
    status =
        presolve_link->oddutil_install_start(env, lp, cstat, rstat, x, slack, nullptr, nullptr, 0);
  } else {
    status = presolve_link->oddutil_install_start(env, lp, cstat, rstat, nullptr, nullptr, nullptr,
                                                  nullptr, 0);
  }
  if (status != 0) print_error(env, 1114);
  release();
  return status;
}

}  // namespace
