// Indicator presolve on the block's indicator constraints before they are
// reformulated: equivalence substitution along two-sided constraints,
// decisions from the activity range of the forms, rows for fixed
// antecedents and binary targets, and the dual removal of implication
// directions that no optimal solution needs (recorded so that points can be
// completed).
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/constraints_link.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/presolve/preind.h"
#include "zelvo/presolve/preind_link.h"
#include "zelvo/presolve/preind_mip_link.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Absolute tolerance for target_of: a coefficient no larger than this counts as zero, and a
// quotient must lie within it of 0 or 1 to count as that value.
constexpr double kTiny = 1e-10;

// k is not checked. The path starts from lp on each call, so a caller that has just added a row
// calls this again instead of keeping its old pointer.
GcIndicatorRecord *record(ZLVLP *lp, int32_t k) {
  return static_cast<GcIndicatorRecord *>(
      lp->lpdata->gconstr->kinds[GC_KIND_INDICATOR].elements[k]->data);
}

// -1 stands for a constraint without exactly one indicator column; callers test for a negative
// value before using it as an index.
int32_t indicator_of(const GcIndicatorRecord *r) {
  return r->indicator.count == 1 ? r->indicator.indices[0] : -1;
}

// An integer column passes with bounds up to 1e-10 outside 0 and 1, whereas binary3 wants them
// exactly inside. Without column types no column passes.
bool binary1(const LpData *d, int32_t y) {  // stage 1 test
  return d->ctype != nullptr &&
         (d->ctype[y] == 'B' || (d->ctype[y] == 'I' && d->lb[y] >= -1e-10 && d->ub[y] <= 1.0000000001));
}
bool binary3(const LpData *d, int32_t y) {  // stage 3 test
  return d->ctype != nullptr &&
         (d->ctype[y] == 'B' || (d->ctype[y] == 'I' && d->lb[y] >= 0 && d->ub[y] <= 1));
}

// Target of a one-term form on a binary: 1 (y = 1), 0 (y = 0) or -1.
int target_of(const LpData *d, const GcIndicatorRecord *r) {
  if (r->row.count != 1) return -1;
  const int32_t y = r->row.indices[0];
  const double a = r->row.values[0];
  if (!binary1(d, y) || std::fabs(a) <= kTiny) return -1;
  // Dividing by a turns the form into y against q, and a negative a reverses the sense. For
  // example, -3y <= -3 gives q = 1 and means y >= 1, so the target is 1; 2y <= 0 gives q = 0 and
  // target 0; y <= 0.5 gives -1, as q must be 0 or 1 itself.
  const double q = r->row.rhs / a;
  const auto near = [](double x, double v) { return std::fabs(x - v) < kTiny; };
  switch (r->row.sense) {
    case 'L': return a >= 0 ? (near(q, 0) ? 0 : -1) : (near(q, 1) ? 1 : -1);
    case 'G': return a >= 0 ? (near(q, 1) ? 1 : -1) : (near(q, 0) ? 0 : -1);
    case 'E': return near(q, 0) ? 0 : near(q, 1) ? 1 : -1;
    default: return -1;
  }
}

// The withdrawal must come before the index is overwritten, because it reads the old column from
// the same array. The last argument is 1 for indicator columns and 0 for the columns of a form, as
// in replace_form. The constraint must have an indicator column.
void set_indicator(ZLVLP *lp, GcIndicatorRecord *r, int32_t z, ZLVENV *env) {
  GconstrBlock *b = lp->lpdata->gconstr;
  preind_link->mipbblin_colref_withdraw(b, r->indicator.indices, r->indicator.count, 1);
  r->indicator.indices[0] = z;
  constraints_link->mipbblin_colref_add(env, b, r->indicator.indices, r->indicator.count, 1);
}

int replace_form(ZLVENV *env, ZLVLP *lp, GcIndicatorRecord *r, const GcIndicatorRecord *h) {
  GconstrBlock *b = lp->lpdata->gconstr;
  // The terms of h are copied first, so the new row is built from storage that neither record
  // owns.
  const std::vector<int32_t> ind(h->row.indices, h->row.indices + h->row.count);
  const std::vector<double> val(h->row.values, h->row.values + h->row.count);
  preind_link->mipbblin_colref_withdraw(b, r->row.indices, r->row.count, 0);
  int s = preind_link->mipbblin_row_set(env, &r->row, nullptr, int32_t(ind.size()), ind.data(),
                                        val.data(), h->row.rhs, h->row.sense);
  // References are added again from whatever r's row now holds, also when setting the row failed,
  // and the row's error is returned ahead of this one.
  const int t = constraints_link->mipbblin_colref_add(env, b, r->row.indices, r->row.count, 0);
  return s != 0 ? s : t;
}

int add_row(ZLVENV *env, ZLVLP *lp, int32_t n, const int32_t *ind, const double *val, char sense,
            double rhs) {
  const int64_t beg = 0;
  return constraints_link->mipbblin_addrows(env, lp, 1, n, &rhs, &sense, &beg, ind, val, nullptr);
}

// Removed-direction records: a copy of the constraint whose type holds the
// directions no longer formulated.
int preind_crush_removed_directions(ZLVENV *env, void *data, double *x, int32_t *known) {
  // Works out z from the form's value at x, since the dropped directions no longer hold z in
  // place. Forward (bit 1) means that active z implies the form; reverse (bit 2) means that the
  // form implies active z.
  const auto *r = static_cast<const GcIndicatorRecord *>(data);
  const int32_t z = indicator_of(r);
  if (z < 0 || r->type == 0) return 0;
  // z can be derived only when every column of the form is marked 1 in known; otherwise x and
  // known stay as they are.
  if (known != nullptr)
    for (int32_t k = 0; k < r->row.count; ++k)
      if (known[r->row.indices[k]] != 1) return 0;
  double E = 1e-6;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &E);
  double v = 0;
  for (int32_t k = 0; k < r->row.count; ++k) v += r->row.values[k] * x[r->row.indices[k]];
  const double b = r->row.rhs;
  const bool violated = r->row.sense == 'L'   ? v > b + E
                        : r->row.sense == 'G' ? v < b - E
                                              : (v > b + E || v < b - E);
  // A violated form rules out active z under the forward direction, and a satisfied one demands it
  // under the reverse. For example, with form y <= 3, z not complemented and y = 5, a dropped
  // forward direction sets z to 0. In the remaining cases z keeps its value, as the dropped
  // direction asks nothing of it.
  if (violated && (r->type & 1)) x[z] = r->complemented ? 1 : 0;
  else if (!violated && (r->type & 2)) x[z] = r->complemented ? 0 : 1;
  // A mark of -1 is left alone; any other becomes 1, so that records handled later can rely on z.
  if (known != nullptr && known[z] != -1) known[z] = 1;
  return 0;
}

int preind_uncrush_removed_directions(ZLVENV *env, void *data, double *x, int) {
  // The same computation serves both ways; with a null known array the values in x are all taken
  // as given.
  return preind_crush_removed_directions(env, data, x, nullptr);
}

void free_removed(ZLVENV *env, void **data) {
  // The data is a copy made by the indicator ops, so it is released by their own free function.
  if (constraints_indicator_ops.free != nullptr) constraints_indicator_ops.free(env, data);
}

const GcReformOps kRemovedOps = {preind_crush_removed_directions,
                                 preind_uncrush_removed_directions, free_removed};

// The first pass notes, per indicator column z, a two-sided constraint that defines it; the second
// uses these notes to rewrite the one-directional constraints. Type 3 records are only read in the
// second pass, so the noted indices and relations stay valid throughout.
int stage1(ZLVENV *env, ZLVLP *lp, int32_t n) {
  const LpData *d = lp->lpdata;
  const int32_t ncols = d->cols;
  std::vector<int32_t> eq_index(size_t(ncols), -1), eq_relation(size_t(ncols), 0);
  for (int32_t k = 0; k < n; ++k) {
    const GcIndicatorRecord *r = record(lp, k);
    const int32_t z = indicator_of(r);
    if (r->type != 3 || z < 0) continue;
    const int t = target_of(d, r);
    // The relation is 1 when z equals the binary y, -1 when z equals 1 - y, and 2 when z is the
    // truth value of some other form; a complemented z flips the sign, so -2 means z is 0 exactly
    // when that form holds. If several constraints define z, the last one counts.
    int rel = t == 1 ? 1 : t == 0 ? -1 : 2;
    if (r->complemented) rel = -rel;
    eq_relation[size_t(z)] = rel;
    eq_index[size_t(z)] = k;
  }
  for (int32_t k = 0; k < n; ++k) {
    GcIndicatorRecord *r = record(lp, k);
    if (r->type != 1) continue;
    const int32_t z = indicator_of(r);
    if (z >= 0 && (eq_relation[size_t(z)] == 1 || eq_relation[size_t(z)] == -1)) {
      int32_t cur = z, steps = 0;
      int parity = 0;
      // Follows equalities between binaries to the end of the chain, with parity holding whether
      // an odd number of them were negations. The limit of n steps stops the walk when the
      // definitions form a cycle, and then nothing is replaced. A relation of 1 or -1 implies a
      // one-term form, so indices[0] exists.
      while (eq_index[size_t(cur)] >= 0 && std::abs(eq_relation[size_t(cur)]) == 1 && steps < n) {
        if (eq_relation[size_t(cur)] == -1) parity ^= 1;
        ++steps;
        cur = record(lp, eq_index[size_t(cur)])->row.indices[0];
      }
      if (steps < n && steps > 0) {
        set_indicator(lp, r, cur, env);
        // For example, if z equals 1 - y, then "z = 1 implies the form" becomes "y = 0 implies the
        // form": the column changes to y and the complement flag flips.
        r->complemented ^= parity;
      }
    }
    int t = target_of(d, r);
    if (t < 0) continue;
    int32_t cur = r->row.indices[0], steps = 0, found = -1;
    // Looks for a form that can stand in for the target binary. If z implies y = 1, and y = 1
    // exactly when a.x <= b, then z can imply a.x <= b directly.
    while (eq_index[size_t(cur)] >= 0 && steps < n) {
      const int32_t h = eq_index[size_t(cur)];
      const int rel = eq_relation[size_t(cur)];
      if (rel == 2) {
        // A target of 0 here would need the negation of form h, which a copy of h cannot express,
        // so the search ends with -2 and the constraint keeps its form. Under relation -2 the
        // roles of 0 and 1 swap.
        found = t == 1 ? h : -2;
        break;
      }
      if (rel == -2) {
        found = t == 0 ? h : -2;
        break;
      }
      // cur is the complement of the next column, so the value wanted from the next one is the
      // opposite.
      if (rel == -1) t = 1 - t;
      ++steps;
      cur = record(lp, h)->row.indices[0];
    }
    if (found >= 0 && found != k) {
      const int s = replace_form(env, lp, r, record(lp, found));
      if (s != 0) return s;
    }
  }
  return 0;
}

void stage2(ZLVENV *env, ZLVLP *lp, int32_t n) {
  LpData *d = lp->lpdata;
  double E = 1e-6;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &E);
  for (int32_t k = 0; k < n; ++k) {
    GcIndicatorRecord *r = record(lp, k);
    const int32_t z = indicator_of(r);
    if (z < 0) continue;
    // The count goes up only when the column leaves type 'C', so one that already had another type
    // is not counted twice.
    if (d->ctype[z] == 'C') ++d->nonc_count;
    d->ctype[z] = 'B';
    // Sense 0 marks a constraint with nothing left to decide; stages 3 and 4 skip it.
    if (r->type == 0) r->row.sense = 0;
    // These are references into the problem's bounds, so the fixings below take effect at once and
    // later constraints see them in their activity range.
    double &l = d->lb[z], &u = d->ub[z];
    if (!(l <= 1 + E && u >= -E && l - E <= u) || r->row.sense == 0) continue;
    double mn = 0, mx = 0;
    constraints_link->mipbblin_linexpr_activity(r->row.count, r->row.indices, r->row.values, d->lb,
                                           d->ub, d->ctype, &mn, &mx, detmt_env_clock(env));
    const double b = r->row.rhs;
    // These tell whether each side of the form holds, or fails, over the whole activity range.
    // With x in [0, 4], x <= 5 has mx = 4 and always holds (lsat), while x >= 5 can never hold
    // (gviol).
    const bool lsat = mx <= b + E, lviol = mn > b + E, gsat = mn >= b - E, gviol = mx < b - E;
    const bool fwd = (r->type & 1) != 0, rev = (r->type & 2) != 0;
    const int c = r->complemented;
    auto fix_inactive = [&] { if (c) l = 1; else u = 0; };
    auto fix_active = [&] { if (c) u = 0; else l = 1; };
    char &s = r->row.sense;
    if (s == 'L') {
      // A form that always holds makes the forward direction empty and lets the reverse fix z
      // active. One that never holds makes the reverse empty and lets the forward fix z inactive.
      // Both ways the constraint is settled.
      if (lsat) { if (rev) fix_active(); s = 0; }
      else if (lviol) { if (fwd) fix_inactive(); s = 0; }
    } else if (s == 'G') {
      if (gsat) { if (rev) fix_active(); s = 0; }
      else if (gviol) { if (fwd) fix_inactive(); s = 0; }
    } else if (s == 'E') {
      if (lviol) { if (fwd) fix_inactive(); s = 0; }
      else if (lsat && gsat) { if (rev) fix_active(); s = 0; }
      else if (lsat && gviol) { if (fwd) fix_inactive(); s = 0; }
      else if (lsat) s = 'G';
      else if (gsat) s = 'L';
    }
  }
}

int stage3(ZLVENV *env, ZLVLP *lp, int32_t n) {
  double E = 1e-6, eplin = 1e-3, epint = 1e-5;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &E);
  zlvparams_get_dbl(env, ZLV_PARAM_EPLIN, &eplin);
  zlvparams_get_dbl(env, ZLV_PARAM_EPINT, &epint);
  int st = 0;
  for (int32_t k = 0; k < n && st == 0; ++k) {
    // Read again in each round, because the previous one may have added a row to the problem.
    const LpData *d = lp->lpdata;
    GcIndicatorRecord *r = record(lp, k);
    if (r->type == 0 || r->row.sense == 0) continue;
    const int32_t z = indicator_of(r);
    const int c = r->complemented;
    const double l = z >= 0 ? d->lb[z] : 0, u = z >= 0 ? d->ub[z] : 0;
    // The constraint's own tolerance, when it has one, takes precedence over the parameter as the
    // gap that separates "violated" from "satisfied".
    const double eps = r->extra != 0 ? r->extra : eplin;
    // off means z is fixed inactive and on means it is fixed active; a constraint without an
    // indicator column is treated as z = 0.
    const bool off = !c ? (z < 0 || u < 0.5) : l > 0.5;
    const bool on = !c ? l > 0.5 : (z < 0 || u < 0.5);
    const std::vector<int32_t> ind(r->row.indices, r->row.indices + r->row.count);
    const std::vector<double> val(r->row.values, r->row.values + r->row.count);
    const int32_t nz = int32_t(ind.size());
    const char sense = r->row.sense;
    const double b = r->row.rhs;
    if (off) {
      // With z inactive the forward direction asks nothing, and the reverse requires the form to
      // be violated. The negation of an equality is a choice between two sides, which one row
      // cannot state, so it is left.
      if (!(r->type & 2) || sense == 'E') continue;
      double bp = b + eps, bm = b - eps;
      if (nz > 0) {
        int integral = 0;
        double g = 0;
        st = preind_mip_link->miputil_rowgcd(env, nz, ind.data(), val.data(), 0, nullptr, nullptr, nullptr,
                                         d->ctype, d->cols, &integral, &g);
        if (st != 0) break;
        // When the row's activity takes only multiples of g, the violated side can start at the
        // next multiple. For 2x + 4y <= 5 over integers with eps 0.001, bp = 5.001 and g = 2 give
        // ceil(2.5005) * 2 = 6, so the row becomes 2x + 4y >= 6.
        if (integral && g > eps) bp = std::ceil(bp / g) * g, bm = std::floor(bm / g) * g;
      }
      st = sense == 'G' ? add_row(env, lp, nz, ind.data(), val.data(), 'L', bm)
                        : add_row(env, lp, nz, ind.data(), val.data(), 'G', bp);
      // The constraint stays whole when its row could not be added.
      if (st == 0) record(lp, k)->type = 0;
      continue;
    }
    if (on) {
      // With z active the form must simply hold, so it becomes an ordinary row; the reverse
      // direction is already met and needs none.
      if (r->type & 1) st = add_row(env, lp, nz, ind.data(), val.data(), sense, b);
      if (st == 0) record(lp, k)->type = 0;
      continue;
    }
    // From here on z is still free. A one-term form on a binary y that amounts to y = 0 or y = 1
    // can be written as one row over z and y.
    if (nz != 1 || !binary3(d, ind[0]) || std::fabs(val[0]) <= 0) continue;
    char s = sense;
    if (val[0] < 0 && s != 'E') s = s == 'L' ? 'G' : 'L';
    const double q = b / val[0];
    if (q < -E || q > 1 + E) continue;
    int target = -1;
    // Because y takes only 0 and 1, a fractional bound decides too: y <= 0.3 means y = 0 and y >=
    // 0.3 means y = 1. An equality counts only when q is about 0 or 1.
    if ((s == 'L' && q < 1 - epint) || (s == 'E' && q <= E)) target = 0;
    else if ((s == 'G' && q > epint) || (s == 'E' && q >= 1 - E)) target = 1;
    if (target < 0) continue;
    // The row's sense carries the directions: 'G' for forward only, 'L' for reverse only and 'E'
    // for both.
    const char rs = r->type == 3 ? 'E' : r->type == 1 ? 'G' : 'L';
    st = preind_add_binary_implication_row(env, lp, z, rs, ind[0], c ? 0 : 1, target);
    if (st != 0) break;
    // Fetched again after the row was added; clearing both sense and type keeps the later steps
    // from formulating the constraint a second time.
    r = record(lp, k);
    r->row.sense = 0;
    r->type = 0;
  }
  return st;
}

// Locks of a quadratic term q (already times the sense of its objective or
// row) on column i, paired with column j: a diagonal term locks like a
// linear coefficient; an off-diagonal one by the side of 0 on which j may
// lie, both ways when j's bounds hold 0 strictly inside.
void quadratic_term_locks(const LpData *d, int32_t i, int32_t j, double q, std::vector<int64_t> &up,
                          std::vector<int64_t> &down) {
  if (i < 0 || j < 0 || i >= d->cols || j >= d->cols) return;
  const size_t c = size_t(i);
  if (i == j) {
    if (q > 1e-10) ++up[c];
    if (q < -1e-10) ++down[c];
    return;
  }
  const double l = d->lb[j], u = d->ub[j];
  if (l < 0 && u > 0) {
    ++up[c];
    ++down[c];
    return;
  }
  // j lies on one side of 0 here, so the sign of q times x_j is known. With q = 3 and j in [-2,
  // 0], raising column i cannot increase the term, so only the down lock grows.
  const bool nonneg = l >= 0;
  if ((q > 1e-10 && nonneg) || (q < -1e-10 && !nonneg)) ++up[c];
  if ((q < -1e-10 && nonneg) || (q > 1e-10 && !nonneg)) ++down[c];
}

// The quadratic objective's locks (Q held by columns, both triangles, or as
// its diagonal), counted like the linear objective's.
void quadratic_objective_locks(const LpData *d, const QpBlock *qp, std::vector<int64_t> &up,
                               std::vector<int64_t> &down) {
  const QMatrix *Q = qp != nullptr ? qp->q : nullptr;
  if (Q == nullptr) return;
  const double sense = d->objsen < 0 ? -1.0 : 1.0;
  // Columns past Q's capacity have no quadratic terms, and its arrays must not be read there.
  const int32_t n = d->cols < Q->colcap ? d->cols : Q->colcap;
  if (Q->diagonal != 0 || Q->beg == nullptr) {
    for (int32_t j = 0; Q->diag != nullptr && j < n; ++j)
      quadratic_term_locks(d, j, j, Q->diag[j] * sense, up, down);
    return;
  }
  for (int32_t j = 0; j < n; ++j)
    for (int64_t t = Q->beg[j], e = t + Q->cnt[j]; t < e; ++t)
      quadratic_term_locks(d, j, Q->rowind[t], Q->val[t] * sense, up, down);
}

// Quadratic constraints lock their linear coefficients by the row's sense
// ('L' up on a positive coefficient, any other sense the other way round)
// and their quadratic terms as the objective's, the row's sense in place of
// the objective's.
void quadratic_constraint_locks(const LpData *d, const QConstrBlock *qc, std::vector<int64_t> &up,
                                std::vector<int64_t> &down) {
  if (qc == nullptr) return;
  for (int32_t k = 0; k < qc->count; ++k) {
    const QConstr *r = qc->records[k];
    if (r == nullptr) continue;
    const double s = r->sense == 'L' ? 1.0 : -1.0;
    for (int32_t t = 0; t < r->lincnt; ++t) {
      const int32_t j = r->linind[t];
      if (j < 0 || j >= d->cols) continue;
      const double a = r->linval[t] * s;
      if (a > 1e-10) ++up[size_t(j)];
      if (a < -1e-10) ++down[size_t(j)];
    }
    for (int64_t t = 0; t < r->quadcnt; ++t) {
      const int32_t i = r->quadrow[t], j = r->quadcol[t];
      const double q = r->quadval[t] * s;
      quadratic_term_locks(d, i, j, q, up, down);
      // An off-diagonal term is mirrored so that both of its columns get locks; the objective walk
      // needs no mirror, since its matrix holds both triangles.
      if (i != j) quadratic_term_locks(d, j, i, q, up, down);
    }
  }
}

// Lazy constraints lock as rows: 'L' up on a positive coefficient and down
// on a negative one, 'G' the other way round, 'E' both ways.
void lazy_constraint_locks(const LpData *d, std::vector<int64_t> &up, std::vector<int64_t> &down) {
  const RowTable *rows = d->lazycons;
  if (rows == nullptr) return;
  for (int32_t i = 0; i < rows->count; ++i) {
    const char s = rows->sense[i];
    for (int64_t t = rows->begin[i]; t < rows->begin[i + 1]; ++t) {
      const int32_t j = rows->index[t];
      if (j < 0 || j >= d->cols) continue;
      const double a = rows->value[t];
      if (s == 'L' || s == 'E') {
        if (a > 1e-10) ++up[size_t(j)];
        if (a < -1e-10) ++down[size_t(j)];
      }
      if (s == 'G' || s == 'E') {
        if (a < -1e-10) ++up[size_t(j)];
        if (a > 1e-10) ++down[size_t(j)];
      }
    }
  }
}

// Drops directions by counting, per column, what stands against raising it (up locks) and against
// lowering it (down locks). A direction that only pushes z one way is not needed when nothing else
// stops z from moving that way. The records' types are left alone; the result is in dirs.
int stage4(ZLVENV *env, ZLVLP *lp, int32_t n, int32_t *dirs, const int32_t *row_flags,
           int32_t rows0) {
  LpData *d = lp->lpdata;
  DetClock *clock = detmt_env_clock(env);
  const int32_t ncols = d->cols;
  std::vector<int64_t> up_locks(size_t(ncols), 0), down_locks(size_t(ncols), 0);
  std::vector<int32_t> ind_up(size_t(ncols), 0), ind_down(size_t(ncols), 0);
  for (int32_t j = 0; j < ncols; ++j) {
    const double c = d->obj[j] * d->objsen;
    if (c > 1e-10) ++up_locks[size_t(j)];
    if (c < -1e-10) ++down_locks[size_t(j)];
  }
  quadratic_objective_locks(d, lp->qpdata, up_locks, down_locks);
  // Both counts become the sum, so a column with an objective coefficient is locked both ways and
  // z keeps its directions. Locks added after this point keep their side.
  for (int32_t j = 0; j < ncols; ++j)
    up_locks[size_t(j)] = down_locks[size_t(j)] = up_locks[size_t(j)] + down_locks[size_t(j)];
  for (int32_t k = 0; k < n; ++k) {
    const GcIndicatorRecord *r = record(lp, k);
    dirs[k] = r->type;
    const int32_t z = indicator_of(r);
    if (r->type == 0 || r->row.sense == 0 || z < 0) continue;
    if (r->row.sense == 'E') {
      // Dropping the direction that pushes z up relies on being able to raise z. A z fixed at 0
      // cannot be raised, so the extra lock keeps that direction; a z fixed at 1 is treated
      // likewise downwards.
      if (d->ub[z] < 0.5) ++up_locks[size_t(z)];
      if (d->lb[z] > 0.5) ++down_locks[size_t(z)];
    }
    preind_direction_locks(r, r->type, r->row.sense, up_locks.data(), down_locks.data(), 1, clock);
    // updir is the direction that resists raising z: forward for a plain indicator, reverse for a
    // complemented one. downdir is the other. They are counted apart from the other locks so that
    // a constraint can subtract its own share.
    const int updir = r->complemented ? 2 : 1, downdir = r->complemented ? 1 : 2;
    if (r->type & updir) ++ind_up[size_t(z)];
    if (r->type & downdir) ++ind_down[size_t(z)];
  }
  if (d->sos != nullptr)
    for (int64_t k = 0; k < d->sos->begins[d->sos->count]; ++k)
      ++up_locks[size_t(d->sos->members[k])];
  quadratic_constraint_locks(d, lp->qcdata, up_locks, down_locks);
  lazy_constraint_locks(d, up_locks, down_locks);
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  d = lp->lpdata;
  bool changed = true;
  // Dropping a direction releases locks on the form's columns, which may be indicators elsewhere,
  // so the scan repeats until nothing changes. It ends because each change clears at least one of
  // the two bits in some dirs[k].
  while (changed && st == 0) {
    changed = false;
    for (int32_t k = 0; k < n && st == 0; ++k) {
      const GcIndicatorRecord *r = record(lp, k);
      const int32_t z = indicator_of(r);
      if (r->row.sense == 0 || dirs[k] == 0 || z < 0) continue;
      const int updir = r->complemented ? 2 : 1, downdir = r->complemented ? 1 : 2;
      const int32_t own_up = (dirs[k] & updir) ? 1 : 0;
      int32_t own_down = (dirs[k] & downdir) ? 1 : 0;
      const int64_t others_up = ind_up[size_t(z)] + up_locks[size_t(z)] - own_up;
      int64_t row_up = 0, row_down = 0;
      // The matrix column is scanned only if one of the tests below could still succeed, since row
      // locks can only add to the counts.
      if (others_up == 0 || own_down == ind_down[size_t(z)] + down_locks[size_t(z)]) {
        const int64_t e = d->matend != nullptr ? d->matend[z] : d->matbeg[z] + d->matcnt[z];
        for (int64_t p = d->matbeg[z]; p < e; ++p) {
          const int32_t i = d->matind[p];
          // row_flags covers just the rows present before the presolve added its own, hence the
          // rows0 limit; added rows are always counted.
          if (row_flags != nullptr && i < rows0 && row_flags[i] != 0) continue;
          const double a = d->matval[p];
          // A ranged row bounds its activity on both sides, so it locks as
          // an equality row does; left uncounted, z lost a direction the
          // row makes it need (a wrong "optimal" point).
          const char s = d->sense[i];
          const bool two = s == 'E' || s == 'R';
          if (s == 'L' || two) (a > 0 ? row_up : row_down) += 1;
          if (s == 'G' || two) (a < 0 ? row_up : row_down) += 1;
        }
      }
      const int32_t before = dirs[k];
      // Take a z that occurs only in "z = 1 exactly when x <= 3": its sole up lock is its own
      // forward direction, so the reverse goes. That leaves no down locks either, so the next test
      // drops the forward too, and z is later filled in from x.
      if (others_up + row_up == 0 && (dirs[k] & downdir)) {
        preind_direction_locks(r, downdir, r->row.sense, up_locks.data(), down_locks.data(), -1,
                               clock);
        dirs[k] &= ~downdir;
        --ind_down[size_t(z)];
        own_down = 0;
      }
      if (own_down == ind_down[size_t(z)] + down_locks[size_t(z)] + row_down && (dirs[k] & updir)) {
        preind_direction_locks(r, updir, r->row.sense, up_locks.data(), down_locks.data(), -1,
                               clock);
        dirs[k] &= ~updir;
        --ind_up[size_t(z)];
      }
      if (dirs[k] != before) {
        void *copy = nullptr;
        st = constraints_indicator_ops.copy(env, nullptr, r, &copy);
        if (st != 0) break;
        // Holds all directions dropped from this constraint so far, not just those of this round.
        static_cast<GcIndicatorRecord *>(copy)->type = r->type & ~dirs[k];
        st = constraints_link->mipbblin_list_append(env, lp, &kRemovedOps, copy);
        // The copy is released here only when it did not get into the list.
        if (st != 0) free_removed(env, &copy);
        changed = true;
      }
    }
  }
  return st;
}

}  // namespace

void preind_direction_locks(const GcIndicatorRecord *r, int32_t dirs, char sense, int64_t *up,
                            int64_t *down, int delta, DetClock *clock) {
  int nle = 0, nge = 0;
  const int f = dirs & 1, rv = (dirs & 2) ? 1 : 0;
  // A direction counts by the side of the form it may enforce: forward the stated sense, reverse
  // its opposite. For an equality each direction counts on both sides. The same arguments with
  // delta -1 undo an earlier +1 exactly.
  if (sense == 'L') nle = f, nge = rv;
  else if (sense == 'G') nle = rv, nge = f;
  else nle = nge = f + rv;
  for (int32_t k = 0; k < r->row.count; ++k) {
    const size_t j = size_t(r->row.indices[k]);
    const double a = r->row.values[k];
    if (a > 0) up[j] += nle * delta, down[j] += nge * delta;
    else if (a < 0) down[j] += nle * delta, up[j] += nge * delta;
    else down[j] += (nle + nge) * delta;
  }
  detclock_charge(clock, 2 * uint64_t(r->row.count > 0 ? r->row.count : 0));
}

int preind_add_binary_implication_row(ZLVENV *env, ZLVLP *lp, int32_t z, char sense, int32_t y,
                                      double zval, double yval) {
  double E = 1e-6;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &E);
  // For zval = 1 and yval = 1 this gives -z + y >= 0; for zval = 1 and yval = 0 it gives -z - y >=
  // -1, that is z + y <= 1; for zval = 0 and yval = 1 it gives z + y >= 1. With 'L' the same row
  // states the converse.
  double cz = 1, r = 0, cy = 1;
  if (zval > E) cz = -1, r = -1;
  if (yval <= E) cy = -1;
  else r += 1;
  // One column must not appear twice in a row, so its coefficients are merged. "z = 1 implies z =
  // 0" becomes -2z >= -1, which leaves a binary z only 0.
  if (z == y) {
    const double c = cz + cy;
    return add_row(env, lp, 1, &z, &c, sense, r);
  }
  const int32_t ind[2] = {z, y};
  const double val[2] = {cz, cy};
  return add_row(env, lp, 2, ind, val, sense, r);
}

namespace {

// Runs the stages in a fixed order: substitution first, so that the activity test sees the final
// forms, then rows for the constraints this leaves decided or binary, and the lock counting last,
// over what remains. The early returns leave dirs unwritten.
int presolve_stages(ZLVENV *env, ZLVLP *lp, const int64_t masks[2], int32_t *dirs,
                    const int32_t *row_flags) {
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  if (lp->lpdata->gconstr == nullptr) return 0;
  constraints_link->mipbblin_apply_colmap(lp->lpdata->gconstr, detmt_env_clock(env));
  const int32_t n = preind_indicator_count(lp->lpdata->gconstr);
  if (n == 0) return 0;
  if (lp->lpdata->ctype == nullptr) return 9016;
  // Taken before stage 3 can append rows, as stage 4 uses it to tell the caller's rows from new
  // ones.
  const int32_t rows0 = lp->lpdata->rows;
  const int64_t word = masks != nullptr ? masks[1] : 0;
  // Bits 22, 23 and 24 of the second mask word switch off stages 1, 3 and 4; null masks leave them
  // all on. Stage 2 has no switch.
  if (!(word & (int64_t(1) << 22))) st = stage1(env, lp, n);
  if (st == 0) stage2(env, lp, n);
  if (st == 0 && !(word & (int64_t(1) << 23))) st = stage3(env, lp, n);
  if (st != 0) return st;
  if (word & (int64_t(1) << 24)) {
    // Without the dual step, every direction that is left has to be formulated.
    for (int32_t k = 0; k < n; ++k) dirs[k] = record(lp, k)->type;
    return cache_sync_lp(env, lp);
  }
  return stage4(env, lp, n, dirs, row_flags, rows0);
}

}  // namespace

int preind_presolve(ZLVENV *env, ZLVLP *lp, const int64_t masks[2], int32_t *dirs,
                    const int32_t *row_flags) {
  // The work arrays are vectors: a failed allocation ends the call with
  // 1001 rather than leaving through the caller.
  try {
    return presolve_stages(env, lp, masks, dirs, row_flags);
  } catch (const std::bad_alloc &) {
    // Changes the stages made to the block before the failure are not undone.
    return 1001;
  }
}
