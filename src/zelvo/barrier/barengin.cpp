#include "zelvo/barrier/barengin.h"

#include <algorithm>
#include <cmath>

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/edbsolve.h"
#include "zelvo/barrier/edfsolve.h"
#include "zelvo/barrier/barupd.h"
#include "zelvo/barrier/edinit.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

int add_dense_columns(ZLVENV *env, BarrierModel *model);

// Rows are held in factor order unless the dense-column mode keeps them in
// the problem's order; then the vectors go through the permutation.
bool rows_unpermuted(const BarrierModel *model) {
  return model->dense != nullptr && model->dense->mode == 2;
}

void load(const BarrierModel *model, double *out, const double *in) {
  const SparseFactor *f = model->factor;
  const int32_t nf = f->order;
  if (rows_unpermuted(model)) {
    for (int32_t i = 0; i < nf; ++i) out[f->iperm[i]] = in[i];
  } else if (out != in) {
    for (int32_t i = 0; i < nf; ++i) out[i] = in[i];
  }
}

// Division by the pivots with the zero-pivot rule; in is the right-hand
// side in row order, compared at the row of each position.
void diagonal(const BarrierModel *model, double *out, const double *in, int32_t *flag,
              double amax) {
  const SparseFactor *f = model->factor;
  const bool mode2 = rows_unpermuted(model);
  for (int32_t i = 0; i < f->order; ++i) {
    const double d = f->pivots[i];
    if (d != 0.0) {
      out[i] /= d;
      continue;
    }
    const double b = in[mode2 ? f->perm[i] : i];
    if (flag != nullptr && *flag == 1 && std::fabs(out[i]) > 0.001 + 0.001 * amax) *flag = 2;
    const double g = std::fabs(f->diag[i]);
    if (std::fabs(out[i]) > (std::fabs(b) + g) * 0.001) out[i] /= 1.84e-13 * g + 1e-8;
    else out[i] = 0.0;
  }
}

int unload(ZLVENV *env, const BarrierModel *model, double *out) {
  const SparseFactor *f = model->factor;
  const int32_t nf = f->order, m = model->problem->rows;
  if (rows_unpermuted(model) && nf > 0) {
    Allocator *a = barinit_alloc(env);
    auto *t = static_cast<double *>(zlvsys_malloc(a, size_t(nf) * sizeof(double)));
    if (t == nullptr) return 1001;
    for (int32_t i = 0; i < nf; ++i) t[f->perm[i]] = out[i];
    for (int32_t i = 0; i < nf; ++i) out[i] = t[i];
    zlvsys_free(a, &t);
  }
  for (int32_t i = nf; i < m; ++i) out[i] = 0.0;
  return 0;
}

int solve_one(ZLVENV *env, BarrierModel *model, double *out, const double *in, int32_t *flag) {
  SparseFactor *f = model->factor;
  const int32_t nf = f->order;
  double amax = 0.0;
  if (flag != nullptr && *flag == 1) {
    amax = -1e50;
    for (int32_t i = 0; i < nf; ++i) amax = std::max(amax, std::fabs(in[i]));
  }
  if (nf > 0) {
    // A right-hand side that aliases out is saved for the zero-pivot rule.
    const double *rhs = in;
    double *copy = nullptr;
    Allocator *a = barinit_alloc(env);
    if (out == in) {
      copy = static_cast<double *>(zlvsys_malloc(a, size_t(nf) * sizeof(double)));
      if (copy == nullptr) return 1001;
      for (int32_t i = 0; i < nf; ++i) copy[i] = in[i];
      rhs = copy;
    }
    load(model, out, rhs);
    int st = barengin_forward(env, f, out);
    if (st == 0) {
      diagonal(model, out, rhs, flag, amax);
      DetClock *clk = barinit_clock(env);
      for (int64_t k = f->nupdates - 1; k >= 0; --k)
        barupd_rank1_backward(f->updlen[k], f->updidx[k], f->updp[k], f->updbeta[k], out, clk);
      st = edbsolve_solve(env, f, out);
    }
    zlvsys_free(a, &copy);
    if (st != 0) return st;
  }
  detclock_charge(barinit_clock(env), uint64_t(3 * nf));
  return unload(env, model, out);
}

}  // namespace

int barengin_factor(ZLVENV *env, BarrierModel *model) {
  SparseFactor *f = model->factor;
  f->nupdates = 0;
  f->pivratio = 1.0;
  f->npivneg = f->npivunres = f->npivzero = 0;
  f->pivmin = 1e75;
  if (f->order > 0) {
    FactorRequest req;
    req.model = model;
    req.factor = f;
    // A cone model assembles its columns from the cone scaling.
    if (model->work != nullptr && model->work->socp != nullptr) req.conedata = model->work->socp;
    const int st = edinit_factor(&req, barinit_clock(env));
    if (st != 0) return st;
  }
  if (model->dense != nullptr && model->dense->nupd > 0) return add_dense_columns(env, model);
  return 0;
}

int barengin_forward(ZLVENV *env, SparseFactor *f, double *v) {
  const int st = edfsolve_solve(env, f, v);
  if (st != 0) return st;
  DetClock *clk = barinit_clock(env);
  for (int64_t k = 0; k < f->nupdates; ++k)
    barupd_rank1_forward(f->updlen[k], f->updidx[k], f->updp[k], f->updbeta[k], v, clk);
  return 0;
}

namespace {

// Records v, already through the forward solve, as the next rank-one factor
// of weight x and updates the pivots.
int record_update(ZLVENV *env, BarrierModel *model, double *v, double x) {
  SparseFactor *f = model->factor;
  const int32_t N = f->order;
  int32_t cnt = 0;
  for (int32_t i = 0; i < N; ++i)
    if (v[i] != 0.0 || std::isnan(v[i])) ++cnt;
  const int64_t slot = f->nupdates;
  Allocator *a = barinit_alloc(env);
  if (f->updalloc[slot] < cnt) {
    zlvsys_free(a, &f->updidx[slot]);
    zlvsys_free(a, &f->updp[slot]);
    zlvsys_free(a, &f->updbeta[slot]);
    f->updalloc[slot] = 0;
    const size_t c = size_t(cnt > 0 ? cnt : 1);
    f->updidx[slot] = static_cast<int32_t *>(zlvsys_malloc(a, c * sizeof(int32_t)));
    f->updp[slot] = static_cast<double *>(zlvsys_malloc(a, c * sizeof(double)));
    f->updbeta[slot] = static_cast<double *>(zlvsys_malloc(a, c * sizeof(double)));
    if (f->updidx[slot] == nullptr || f->updp[slot] == nullptr || f->updbeta[slot] == nullptr) return 1001;
    f->updalloc[slot] = cnt;
  }
  int32_t *idx = f->updidx[slot];
  double *p = f->updp[slot], *beta = f->updbeta[slot];
  int32_t e = 0;
  for (int32_t i = 0; i < N; ++i)
    if (v[i] != 0.0 || std::isnan(v[i])) {
      idx[e] = i;
      p[e] = v[i];
      ++e;
    }
  // The diagonal that a pivot is measured against grows by what the update
  // actually adds at that position: the weight left after the entries
  // before it, not the full weight. The full weight overstates it by the
  // ratio of the two, and sound pivots of a badly scaled sparse part then
  // fail the tiny-pivot test and are dropped.
  for (int32_t q = 0; q < e; ++q) {
    const int32_t i = idx[q];
    const double d = f->pivots[i], pi = p[q];
    f->diag[i] += x * pi * pi;
    if (pi == 0.0) {
      beta[q] = 0.0;
      continue;
    }
    const double dn = d + x * pi * pi;
    if (std::fabs(f->diag[i] + 1e-10) * 1.84e-15 > std::fabs(dn)) {
      f->pivots[i] = 0.0;
      beta[q] = 0.0;
    } else {
      f->pivots[i] = dn;
      if (d != 0.0) {
        beta[q] = x * pi / dn;
        x = x * d / dn;
      } else {
        beta[q] = 1.0 / pi;
        x = 0.0;
      }
    }
  }
  f->updlen[slot] = e;
  ++f->nupdates;
  detclock_charge(barinit_clock(env), uint64_t(3 * N + 2 * e));
  return 0;
}

// Column j of A scattered by factor position into v (N entries).
void scatter_column(const BarrierModel *model, int32_t j, double *v) {
  const BarrierProblem *bp = model->problem;
  const SparseFactor *f = model->factor;
  const int32_t N = f->order;
  for (int32_t i = 0; i < N; ++i) v[i] = 0.0;
  const bool mode2 = model->dense != nullptr && model->dense->mode == 2;
  for (int64_t q = bp->colbeg[j]; q < bp->colend[j]; ++q) {
    const int32_t r = bp->rowind[q];
    v[mode2 ? f->iperm[r] : r] = bp->colval[q];
  }
}

// In cone form a dense column's weight comes from the cone scaling: the
// column's own weight, or its cone's weight when it belongs to one; a column
// that stands for its cone adds its replacement vector and itself. The
// columns go one by one, in list order.
int add_cone_form_columns(ZLVENV *env, BarrierModel *model) {
  const DenseColumns *dc = model->dense;
  const BarrierProblem *bp = model->problem;
  BarrierWork *w = model->work;
  if (bp->colmap == nullptr || w == nullptr || w->coneweight == nullptr || w->coneweight2 == nullptr)
    return 1004;
  const int32_t n = bp->ncols;
  for (int32_t k = 0; k < dc->nupd; ++k) {
    const int32_t a = dc->updcols[k];
    if (a < 0 || a >= n) return 1003;
    const int32_t e = bp->colmap[a];
    int st = 0;
    if (e == ~a) {
      st = barupd_add_cone_column(env, model, a);
    } else {
      if (e < 0 && ~e >= n) return 1003;
      const double weight = e >= 0 ? w->coneweight[a] : w->coneweight2[~e];
      st = barupd_add_column(env, model, a, barwork_scratch(w), weight);
    }
    if (st != 0) return st;
  }
  return 0;
}

// The dense columns' rank-one factors, a group of columns at a time: the L solves
// and the factors made before the group do not depend on the group's own
// factors, so the group's columns pass through them together; inside it
// each column then takes the factors of the columns before it. Every column
// sees the same operations in the same order as when added one by one.
int add_dense_columns(ZLVENV *env, BarrierModel *model) {
  const DenseColumns *dc = model->dense;
  if (model->problem->conemode == 2) return add_cone_form_columns(env, model);
  SparseFactor *f = model->factor;
  const double *theta = barwork_theta(model->work);
  const int32_t N = f->order;
  constexpr int32_t G = kBarupdGroup;
  double *block = nullptr;
  if (dc->nupd >= G) {
    block = static_cast<double *>(zlvsys_malloc(barinit_alloc(env), size_t(G) * size_t(N > 0 ? N : 1) * sizeof(double)));
    if (block == nullptr) return 1001;
  }
  DetClock *clk = barinit_clock(env);
  int st = 0;
  int32_t k = 0;
  for (; block != nullptr && k + G <= dc->nupd && st == 0; k += G) {
    double *v[G];
    for (int32_t g = 0; g < G && st == 0; ++g) {
      v[g] = block + size_t(g) * size_t(N);
      scatter_column(model, dc->updcols[k + g], v[g]);
      st = edfsolve_solve(env, f, v[g]);
    }
    if (st != 0) break;
    const int64_t base = f->nupdates;
    for (int64_t q = 0; q < base; ++q)
      barupd_rank1_forward_group(f->updlen[q], f->updidx[q], f->updp[q], f->updbeta[q], v, clk);
    for (int32_t g = 0; g < G && st == 0; ++g) {
      for (int64_t q = base; q < f->nupdates; ++q)
        barupd_rank1_forward(f->updlen[q], f->updidx[q], f->updp[q], f->updbeta[q], v[g], clk);
      st = f->nupdates >= f->updcap ? 1001 : record_update(env, model, v[g], theta[dc->updcols[k + g]]);
    }
  }
  zlvsys_free(barinit_alloc(env), &block);
  for (; k < dc->nupd && st == 0; ++k) {
    const int32_t j = dc->updcols[k];
    st = barupd_add_column(env, model, j, barwork_scratch(model->work), theta[j]);
  }
  return st;
}

}  // namespace

int barupd_add_vector(ZLVENV *env, BarrierModel *model, double *v, double x) {
  SparseFactor *f = model->factor;
  if (f->nupdates >= f->updcap) return 1001;
  const int st = barengin_forward(env, f, v);
  if (st != 0) return st;
  return record_update(env, model, v, x);
}

int barupd_add_column(ZLVENV *env, BarrierModel *model, int32_t j, double *scratch, double weight) {
  scatter_column(model, j, scratch);
  return barupd_add_vector(env, model, scratch, weight);
}

int barupd_add_cone_column(ZLVENV *env, BarrierModel *model, int32_t a) {
  BarrierWork *w = model->work;
  if (w == nullptr || w->altcnt == nullptr || w->altidx == nullptr || w->altval == nullptr ||
      w->coneweight2 == nullptr)
    return 1004;
  const BarrierProblem *bp = model->problem;
  if (a < 0 || a >= bp->ncols) return 1003;
  const SparseFactor *f = model->factor;
  const int32_t N = f->order;
  double *v = barwork_scratch(w);
  for (int32_t i = 0; i < N; ++i) v[i] = 0.0;
  const bool mode2 = rows_unpermuted(model);
  const int32_t len = w->altcnt[a];
  if (len > 0 && (w->altidx[a] == nullptr || w->altval[a] == nullptr)) return 1004;
  for (int32_t q = 0; q < len; ++q) {
    const int32_t r = w->altidx[a][q];
    if (r < 0 || r >= (mode2 ? bp->rows : N)) return 1003;
    v[mode2 ? f->iperm[r] : r] = w->altval[a][q];
  }
  int st = barupd_add_vector(env, model, v, 1.0);
  if (st != 0) return st;
  scatter_column(model, a, v);
  return barupd_add_vector(env, model, v, -w->coneweight2[a]);
}

int barengin_solve(ZLVENV *env, BarrierModel *model, double *out, const double *in) {
  return solve_one(env, model, out, in, nullptr);
}

int barengin_solve_check(ZLVENV *env, BarrierModel *model, double *out, const double *in,
                         int32_t *flag) {
  return solve_one(env, model, out, in, flag);
}

int barengin_solve2(ZLVENV *env, BarrierModel *model, double *out1, const double *in1,
                    double *out2, const double *in2) {
  SparseFactor *f = model->factor;
  const int32_t nf = f->order;
  if (nf > 0) {
    // Right-hand sides that alias their outputs are saved for the zero-pivot
    // rule, as in the single solve.
    Allocator *a = barinit_alloc(env);
    const double *rhs1 = in1, *rhs2 = in2;
    double *copy = nullptr;
    const int32_t copies = (out1 == in1 ? 1 : 0) + (out2 == in2 ? 1 : 0);
    if (copies > 0) {
      copy = static_cast<double *>(zlvsys_malloc(a, size_t(copies) * size_t(nf) * sizeof(double)));
      if (copy == nullptr) return 1001;
      double *next = copy;
      if (out1 == in1) {
        for (int32_t i = 0; i < nf; ++i) next[i] = in1[i];
        rhs1 = next;
        next += nf;
      }
      if (out2 == in2) {
        for (int32_t i = 0; i < nf; ++i) next[i] = in2[i];
        rhs2 = next;
      }
    }
    load(model, out1, rhs1);
    load(model, out2, rhs2);
    int st = edfsolve_solve2(env, f, out1, out2);
    if (st == 0) {
      DetClock *clk = barinit_clock(env);
      for (int64_t k = 0; k < f->nupdates; ++k) {
        barupd_rank1_forward(f->updlen[k], f->updidx[k], f->updp[k], f->updbeta[k], out1, clk);
        barupd_rank1_forward(f->updlen[k], f->updidx[k], f->updp[k], f->updbeta[k], out2, clk);
      }
      diagonal(model, out1, rhs1, nullptr, 0.0);
      diagonal(model, out2, rhs2, nullptr, 0.0);
      for (int64_t k = f->nupdates - 1; k >= 0; --k) {
        barupd_rank1_backward(f->updlen[k], f->updidx[k], f->updp[k], f->updbeta[k], out1, clk);
        barupd_rank1_backward(f->updlen[k], f->updidx[k], f->updp[k], f->updbeta[k], out2, clk);
      }
      st = edbsolve_solve2(env, f, out1, out2);
    }
    zlvsys_free(a, &copy);
    if (st != 0) return st;
  }
  detclock_charge(barinit_clock(env), uint64_t(6 * nf));
  const int st = unload(env, model, out1);
  return st != 0 ? st : unload(env, model, out2);
}

int barengin_factor_reset(FactorRequest *req, DetClock *clock) {
  SparseFactor *f = req->factor;
  f->pivratio = 1.0;
  f->npivneg = f->npivunres = f->npivzero = 0;
  f->pivmin = 1e75;
  return f->order > 0 ? edinit_factor(req, clock) : 0;
}

namespace {

// Divides (unscale) or multiplies (scale back) the best iterate's column
// entries by the column scale factors and the row entries the other way.
void best_rescale(ZLVLP *lp, DetClock *clock, bool unscale) {
  if (lp == nullptr || lp->lpdata == nullptr || lp->barrier == nullptr) return;
  const LpData *d = lp->lpdata;
  const double *c = d->act_colscale, *r = d->act_rowscale;
  if (c == nullptr || r == nullptr) return;
  const BarrierModel *model = lp->barrier;
  const BarrierProblem *bp = model->problem;
  if (bp == nullptr || model->work == nullptr) return;
  BarrierIterate *it = model->work->best.iterate;
  if (it == nullptr || it->x == nullptr) return;
  // Columns and rows beyond the problem's own carry no scale factor.
  const int32_t n = bp->ncols, m = bp->rows;
  const int32_t nc = std::min(n, std::max(d->cols, d->wcols));
  const bool mode2 = model->dense != nullptr && model->dense->mode == 2;
  const int32_t *perm = model->factor != nullptr ? model->factor->perm : nullptr;
  for (int32_t j = 0; j < nc; ++j) {
    const double s = unscale ? 1.0 / c[j] : c[j];
    it->x[j] *= s;
    if (it->z != nullptr) it->z[j] /= s;
    if (it->t != nullptr) it->t[j] *= s;
    if (it->w != nullptr) it->w[j] /= s;
  }
  for (int32_t i = 0; i < m; ++i) {
    const int32_t g = mode2 || perm == nullptr ? i : perm[i];
    if (g < 0 || g >= d->rows) continue;
    const double s = unscale ? r[g] : 1.0 / r[g];
    it->x[int64_t(n) + i] *= s;
    if (it->z != nullptr) it->z[int64_t(n) + i] /= s;
    if (it->y != nullptr) it->y[i] /= s;
  }
  if (clock != nullptr) detclock_charge(clock, 4 * uint64_t(nc) + 3 * uint64_t(m));
}

}  // namespace

void barengin_best_unscale(ZLVLP *lp, DetClock *clock) { best_rescale(lp, clock, true); }

void barengin_best_unscale2(ZLVLP *lp, DetClock *clock) { best_rescale(lp, clock, false); }
