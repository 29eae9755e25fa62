// The cone barrier driver: set-up of the barrier model for a problem in
// cone form, the run of the cone iteration, the solution on the problem,
// and the model kept for a resumed run after a limit.
#include "zelvo/qp/socpopt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zelvo/barrier/barengin.h"
#include "zelvo/barrier/bardense.h"
#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barmatve.h"
#include "zelvo/barrier/barorder.h"
#include "zelvo/barrier/barpdpc.h"
#include "zelvo/barrier/barsymbo.h"
#include "zelvo/barrier/edinit.h"
#include "zelvo/barrier/hybopt.h"
#include "zelvo/barrier/zlvbar.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/unpreslv.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/socppre.h"
#include "zelvo/qp/socputil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kInf = 1e20;

template <class T>
T *alloc_n(Allocator *a, int64_t n) {
  uint64_t bytes = 0;
  if (n < 0 || !zlvsys_size_sum(&bytes, 1, sizeof(T), uint64_t(n))) return nullptr;
  return static_cast<T *>(zlvsys_calloc(a, 1, bytes > 0 ? size_t(bytes) : 16));
}


// Row parts of the iterate (y, row slacks and their duals) between the
// problem's order and the factor's: to_factor reorders by the permutation,
// otherwise by its inverse.
int iterate_rows(ZLVENV *env, BarrierModel *model, BarrierIterate *it, bool to_factor) {
  const int32_t m = model->problem->rows, n = model->problem->ncols;
  Allocator *a = barinit_alloc(env);
  auto *work = alloc_n<int32_t>(a, m > 0 ? m : 1);
  auto *inv = alloc_n<int32_t>(a, m > 0 ? m : 1);
  if (work == nullptr || inv == nullptr) {
    zlvsys_free(a, &work);
    zlvsys_free(a, &inv);
    return 1001;
  }
  const int32_t *perm = model->factor->perm;
  if (!to_factor) {
    for (int32_t i = 0; i < m; ++i) inv[perm[i]] = i;
    perm = inv;
  }
  DetClock *clk = barinit_clock(env);
  barorder_invperm(m, perm, it->y, work, clk);
  barorder_invperm(m, perm, it->x + n, work, clk);
  barorder_invperm(m, perm, it->z + n, work, clk);
  zlvsys_free(a, &work);
  zlvsys_free(a, &inv);
  return 0;
}

// Problem data rows back into the problem's order.
int rows_back(ZLVENV *env, BarrierModel *model) {
  const int32_t m = model->problem->rows;
  Allocator *a = barinit_alloc(env);
  auto *work = alloc_n<int32_t>(a, m > 0 ? m : 1);
  auto *inv = alloc_n<int32_t>(a, m > 0 ? m : 1);
  if (work == nullptr || inv == nullptr) {
    zlvsys_free(a, &work);
    zlvsys_free(a, &inv);
    return 1001;
  }
  for (int32_t i = 0; i < m; ++i) inv[model->factor->perm[i]] = i;
  barorder_permute(env, model->problem, inv, work);
  barmatve_rowcopy(model->problem, barinit_clock(env));
  zlvsys_free(a, &work);
  zlvsys_free(a, &inv);
  return 0;
}

// Range rows as equalities during the solve, back to 'R' afterwards.
void mark_ranges(BarrierProblem *bp, char letter) {
  for (int32_t j = bp->cols; j < bp->ncols; ++j) {
    if (bp->colend[j] <= bp->colbeg[j]) continue;
    const int32_t r = bp->rowind[bp->colbeg[j]];
    const char old = bp->sense[r];
    if (letter == 'E' && old != 'E') --bp->ninequal;
    if (letter != 'E' && old == 'E') ++bp->ninequal;
    bp->sense[r] = letter;
  }
}

// The dual vector of each cone constraint: the cone's part of the dual
// slacks; the members' reduced costs are then 0.
int cone_duals(ZLVENV *env, ZLVLP *lp) {
  SolutionRecord *s = lp->solution;
  const QConstrBlock *qb = lp->qcdata;
  const int32_t nq = qb != nullptr ? qb->count : 0;
  if (nq == 0) return 0;
  Allocator *a = env->allocator;
  s->qcvec = static_cast<SparseVec *>(zlvsys_calloc(a, size_t(nq), sizeof(SparseVec)));
  if (s->qcvec == nullptr) return 1001;
  s->qcvec_count = nq;
  for (int32_t k = 0; k < nq; ++k) {
    const QConstr *q = qb->records[k];
    SparseVec &v = s->qcvec[k];
    const int64_t cnt = q->quadcnt;
    v.indices = alloc_n<int32_t>(a, cnt);
    v.values = alloc_n<double>(a, cnt);
    if (v.indices == nullptr || v.values == nullptr) return 1001;
    v.count = int32_t(cnt);
    for (int64_t e = 0; e < cnt; ++e) {
      const int32_t j = q->quadrow[e];
      v.indices[e] = j;
      v.values[e] = s->dcol[j];
    }
    for (int64_t e = 0; e < cnt; ++e) s->dcol[q->quadrow[e]] = 0.0;
  }
  return 0;
}


// Runs solve_fn in the refined mode: internal 3032 is 0.01 for the run when
// it is 0, then 0 again.
int refined_run(ZLVENV *env, ZLVLP *lp, int (*solve_fn)(ZLVENV *, ZLVLP *)) {
  double refine = 0.0;
  zlvparams_get_dbl(env, 3032, &refine);
  if (refine == 0.0) zlvparams_set_dbl(env, 3032, 0.01);
  const int st = solve_fn(env, lp);
  if (refine == 0.0) zlvparams_set_dbl(env, 3032, 0.0);
  return st;
}

// The carried columns' rows by factor position: through the inverse
// permutation when the rows keep their own order, else the rows (in factor
// order) are the positions and the carried columns trail them.
int carried_pattern(ZLVENV *env, BarrierModel *model, bool own_order) {
  BarrierProblem *bp = model->problem;
  DenseColumns *dc = model->dense;
  if (own_order) {
    barsymbo_dense_pattern(env, bp, dc, model->factor->iperm);
    return 0;
  }
  Allocator *a = barinit_alloc(env);
  const int64_t g = int64_t(bp->rows) + dc->nextra;
  auto *ident = alloc_n<int32_t>(a, g);
  if (ident == nullptr) return 1001;
  for (int64_t k = 0; k < g; ++k) ident[k] = int32_t(k);
  barsymbo_dense_pattern(env, bp, dc, ident);
  zlvsys_free(a, &ident);
  detclock_charge(barinit_clock(env), uint64_t(g));
  return 0;
}

// Dense columns carried as extra unknowns of the factored system: the
// dense-column search of the cone model, kept to the ordinary columns it
// puts in the factor (kind 1). A cone member's term is tied to its cone's
// row vector and head scalar, so no member is carried, and the search's
// rank-one columns (cone members) stay in the factor as well; a model with
// a big cone keeps every column in the factor, since the big cones'
// correction solves with the rows alone. In dense-column mode 2 the
// carried columns are ordered as extra vertices beside the rows, which keep
// their own order, and the matrix is assembled column by column; in mode 1
// they trail the rows, which take the factor's order, and the matrix is
// assembled supernode by supernode through the factor's plan.
int find_carried(ZLVENV *env, BarrierModel *model) {
  BarrierProblem *bp = model->problem;
  // The search reads the cone lists; a model left without cones (all fixed
  // by presolve) factors every column.
  if (bp->ncones == 0 || bp->colmap == nullptr || bp->conebeg == nullptr || bp->conemembers == nullptr ||
      bp->conepattern == nullptr || bp->conepatcnt == nullptr)
    return 0;
  int st = bardense_find_cone(env, model);
  DenseColumns *dc = model->dense;
  if (st != 0 || dc == nullptr) return st;
  bool keep = dc->kind == 1;
  for (int32_t c = 0; keep && c < bp->ncones; ++c) keep = !socputil_cone_is_big(bp, c);
  int32_t E = 0;
  for (int32_t k = 0; keep && k < dc->nextra; ++k) {
    const int32_t j = dc->extracols[k];
    if (bp->colmap == nullptr || bp->colmap[j] >= 0) dc->extracols[E++] = j;
  }
  if (!keep || E == 0) {
    barinit_densecols_free(env, &model->dense);
    return 0;
  }
  for (int32_t j = 0; j < bp->ncols; ++j) dc->colmark[j] = 0;
  for (int32_t k = 0; k < E; ++k) dc->colmark[dc->extracols[k]] = 1;
  dc->nextra = E;
  dc->nupd = 0;
  dc->ntotal = E;
  detclock_charge(barinit_clock(env), uint64_t(bp->ncols));
  // The pattern of the kept columns (the search's numbered them all), by
  // row: the ordering of mode 2 reads it so.
  return carried_pattern(env, model, false);
}

}  // namespace

void socpopt_row_interval(const LpData *d, int32_t i, double *lo, double *hi) {
  const double b = d->rhs[i];
  *lo = *hi = b;
  if (d->sense[i] == 'L') *lo = -kInf;
  if (d->sense[i] == 'G') *hi = kInf;
  if (d->sense[i] == 'R') {
    const double r = d->rngval != nullptr ? d->rngval[i] : 0.0;
    *lo = std::min(b, b + r);
    *hi = std::max(b, b + r);
  }
}

// The largest violation of lp's bounds, rows and quadratic constraints at x.
double socpopt_max_violation(const ZLVLP *lp, const double *x, DetClock *clk, double *act_out) {
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  std::vector<double> own;
  if (act_out == nullptr) own.assign(size_t(m > 0 ? m : 1), 0.0);
  double *act = act_out != nullptr ? act_out : own.data();
  std::fill(act, act + m, 0.0);
  double v = 0.0;
  for (int32_t j = 0; j < n; ++j) {
    v = std::max({v, d->lb[j] - x[j], x[j] - d->ub[j]});
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p)
      act[d->matind[p]] += d->matval[p] * x[j];
  }
  for (int32_t i = 0; i < m; ++i) {
    double lo = 0.0, hi = 0.0;
    socpopt_row_interval(d, i, &lo, &hi);
    v = std::max({v, lo - act[i], act[i] - hi});
  }
  uint64_t work = uint64_t(n) + uint64_t(m);
  // A quadratic constraint's violation is measured as the distance of x
  // from its surface to first order: the function's excess over the
  // gradient's norm (when above 1). Unscaled, the excess of a cone whose
  // head is 3e6 is the rounding of terms near 1e13, some 1e-3, at a point
  // on the cone.
  const QConstrBlock *qb = lp->qcdata;
  std::vector<double> grad;
  std::vector<char> mark;
  std::vector<int32_t> touched;
  if (qb != nullptr && qb->count > 0) {
    grad.assign(size_t(n > 0 ? n : 1), 0.0);
    mark.assign(grad.size(), 0);
  }
  for (int32_t k = 0; qb != nullptr && k < qb->count; ++k) {
    const QConstr *q = qb->records[k];
    double a = 0.0;
    touched.clear();
    auto add = [&](int32_t j, double g) {
      if (mark[size_t(j)] == 0) {
        mark[size_t(j)] = 1;
        touched.push_back(j);
      }
      grad[size_t(j)] += g;
    };
    for (int32_t t = 0; t < q->lincnt; ++t) {
      a += q->linval[t] * x[q->linind[t]];
      add(q->linind[t], q->linval[t]);
    }
    for (int64_t t = 0; t < q->quadcnt; ++t) {
      const int32_t r = q->quadrow[t], c = q->quadcol[t];
      a += q->quadval[t] * x[r] * x[c];
      add(r, q->quadval[t] * x[c]);
      add(c, q->quadval[t] * x[r]);
    }
    double gg = 0.0;
    for (const int32_t j : touched) {
      gg += grad[size_t(j)] * grad[size_t(j)];
      grad[size_t(j)] = 0.0;
      mark[size_t(j)] = 0;
    }
    const double excess = q->sense == 'G' ? q->rhs - a : q->sense == 'E' ? std::fabs(a - q->rhs) : a - q->rhs;
    v = std::max(v, excess / std::max(1.0, std::sqrt(gg)));
    work += 3 * (uint64_t(q->lincnt) + uint64_t(q->quadcnt));
  }
  detclock_charge(clk, work);
  return v;
}

bool socpopt_free_column(const BarrierProblem *bp, int32_t j) {
  return (bp->colmap == nullptr || bp->colmap[j] >= 0) && bp->lb[j] <= -kInf;
}

int socpopt_work_new(ZLVENV *env, BarrierModel *model) {
  Allocator *a = barinit_alloc(env);
  BarrierWork *bw = model->work;
  socpopt_work_free(env, &bw->socp);
  auto *sw = static_cast<SocpWork *>(zlvsys_calloc(a, 1, sizeof(SocpWork)));
  if (sw == nullptr) return 1001;
  *sw = SocpWork{};
  bw->socp = sw;
  const BarrierProblem *bp = model->problem;
  const int32_t n = bp->ncols, m = bp->rows, K = bp->ncones;
  const int64_t N = int64_t(n) + m;
  sw->n = n;
  sw->m = m;
  sw->ncones = K;
  sw->homogeneous = 1;
  for (double **v : {&sw->w, &sw->lam, &sw->rd, &sw->wrd, &sw->rc, &sw->dx, &sw->dz, &sw->sdx,
                     &sw->sdz})
    *v = alloc_n<double>(a, N);
  for (double **v : {&sw->rp, &sw->dy, &sw->sdy, &sw->scratch}) *v = alloc_n<double>(a, m);
  sw->ca = alloc_n<double>(a, K);
  sw->cb = alloc_n<double>(a, K);
  sw->cd = alloc_n<double>(a, n);
  const bool ok = sw->w && sw->lam && sw->rd && sw->wrd && sw->rc && sw->dx && sw->dz && sw->sdx &&
                  sw->sdz && sw->rp && sw->dy && sw->sdy && sw->scratch && sw->ca && sw->cb && sw->cd;
  if (!ok) return 1001;
  int32_t nfree = 0;
  for (int32_t j = 0; j < n; ++j) nfree += socpopt_free_column(bp, j) ? 1 : 0;
  if (nfree > 0) {
    sw->isfree = static_cast<char *>(zlvsys_calloc(a, size_t(n), 1));
    if (sw->isfree == nullptr) return 1001;
    for (int32_t j = 0; j < n; ++j) sw->isfree[j] = socpopt_free_column(bp, j) ? 1 : 0;
    sw->nfree = nfree;
  }
  return 0;
}

int32_t socpopt_carried(const BarrierModel *model) {
  const DenseColumns *dc = model != nullptr ? model->dense : nullptr;
  return dc != nullptr && dc->kind == 1 && (dc->mode == 1 || dc->mode == 2) ? dc->nextra : 0;
}

void socpopt_work_free(ZLVENV *env, SocpWork **slot) {
  if (slot == nullptr || *slot == nullptr) return;
  Allocator *a = barinit_alloc(env);
  SocpWork *sw = *slot;
  for (double **v : {&sw->w, &sw->lam, &sw->rd, &sw->wrd, &sw->rc, &sw->dx, &sw->dz, &sw->sdx,
                     &sw->sdz, &sw->rp, &sw->dy, &sw->sdy, &sw->scratch, &sw->ca, &sw->cb,
                     &sw->cd, &sw->patval})
    zlvsys_free(a, v);
  zlvsys_free(a, &sw->patbeg);
  zlvsys_free(a, &sw->patrow);
  zlvsys_free(a, &sw->rowconebeg);
  zlvsys_free(a, &sw->rowcone);
  zlvsys_free(a, &sw->rowconepos);
  zlvsys_free(a, &sw->isbig);
  zlvsys_free(a, &sw->headbig);
  zlvsys_free(a, &sw->isfree);
  zlvsys_free(a, &sw->bigcone);
  for (double **v : {&sw->U, &sw->Z, &sw->cap, &sw->cdiag}) zlvsys_free(a, v);
  zlvsys_free(a, &sw->cappiv);
  zlvsys_free(a, &sw->solvebuf);
  zlvsys_free(a, &sw->dirbuf);
  zlvsys_free(a, slot);
}

void socpopt_copy_solution(const BarrierProblem *bp, const BarrierIterate *it, double *x,
                           double *slack, double *dj, double *pi, DetClock *clk) {
  const int32_t n = bp->ncols, m = bp->rows;
  std::memcpy(x, it->x, size_t(n) * sizeof(double));
  std::memcpy(slack, it->x + n, size_t(m) * sizeof(double));
  std::memcpy(dj, it->z, size_t(n) * sizeof(double));
  std::memcpy(pi, it->y, size_t(m) * sizeof(double));
  detclock_charge(clk, uint64_t(n) + uint64_t(m));
}

void socpopt_scale_iterate(BarrierModel *model, int direction, DetClock *clk) {
  const BarrierProblem *bp = model->problem;
  BarrierIterate *it = model->iterate;
  const int64_t N = int64_t(bp->ncols) + bp->rows;
  if (direction == 1) it->tausave = it->tau;
  const double t = it->tausave > 0.0 ? it->tausave : 1.0;
  const double f = direction == 0 ? t : 1.0 / t;
  for (int64_t k = 0; k < N; ++k) {
    it->x[k] *= f;
    it->z[k] *= f;
  }
  for (int32_t i = 0; i < bp->rows; ++i) it->y[i] *= f;
  detclock_charge(clk, uint64_t(3 * N));
}

int socpopt_rescale_from_iterate(ZLVENV *env, BarrierModel *model) {
  const BarrierProblem *bp = model->problem;
  BarrierIterate *it = model->iterate;
  SocpWork *sw = model->work->socp;
  DetClock *clk = barinit_clock(env);
  const int64_t N = int64_t(bp->ncols) + bp->rows;
  Allocator *a = barinit_alloc(env);
  // W = I first (the starting scaling), so that the scaled points are x and z.
  double *x = alloc_n<double>(a, 2 * N);
  if (x == nullptr) return 1001;
  double *z = x + N;
  std::memcpy(x, it->x, size_t(N) * sizeof(double));
  std::memcpy(z, it->z, size_t(N) * sizeof(double));
  const double tau = it->tau, kappa = it->kappa;
  socpopt_start(bp, sw, it, clk);
  it->tau = tau;
  it->kappa = kappa;
  for (int64_t k = 0; k < N; ++k) {
    const bool eq = k >= bp->ncols && bp->sense[k - bp->ncols] == 'E';
    if (eq) x[k] = z[k] = 0.0;
  }
  int st = socpopt_update_scaling(env, model, x, z);
  zlvsys_free(a, &x);
  if (st == 0) socpopt_rebuild_point(model, clk);
  return st;
}

bool socpopt_in_cone_form(const ZLVLP *lp) {
  const LpData *d = lp->lpdata;
  if (d == nullptr || d->wcols != d->cols) return false;
  if (ouris_is_qp(lp) || socppre_has_qobj(lp)) return false;
  const QConstrBlock *qb = lp->qcdata;
  const int32_t n = d->cols;
  // Role of each column: 0 none, 1 head, 2 tail.
  std::vector<char> role(size_t(n), 0);
  if (qb != nullptr)
    for (int32_t k = 0; k < qb->count; ++k) {
      const QConstr *q = qb->records[k];
      if (q->lincnt != 0 || q->rhs != 0.0 || (q->sense != 'L' && q->sense != 'G')) return false;
      const double s = q->sense == 'L' ? 1.0 : -1.0;
      int heads = 0;
      for (int64_t e = 0; e < q->quadcnt; ++e) {
        const int32_t j = q->quadrow[e];
        if (j != q->quadcol[e] || j < 0 || j >= n || role[size_t(j)] != 0) return false;
        const double v = q->quadval[e] * s;
        if (v == -1.0 && heads == 0) {
          role[size_t(j)] = 1;
          ++heads;
        } else if (v == 1.0) {
          role[size_t(j)] = 2;
        } else {
          return false;
        }
      }
      if (heads != 1) return false;
    }
  for (int32_t j = 0; j < n; ++j) {
    if (d->ub[j] < kInf) return false;
    // Tails have no lower bound, heads 0; other columns either (free or
    // non-negative).
    const char r = role[size_t(j)];
    if (r == 2 ? d->lb[j] > -kInf : r == 1 ? d->lb[j] != 0.0 : d->lb[j] != 0.0 && d->lb[j] > -kInf)
      return false;
  }
  for (int32_t i = 0; i < d->rows; ++i)
    if (d->sense[i] != 'L' && d->sense[i] != 'G' && d->sense[i] != 'E') return false;
  return true;
}

// A run that ends short of an optimum is repeated with the objective's cone
// scaled when the quadratic part at its point is above this (a scale above
// 10), at most this many times.
constexpr double kObjectiveRetryAbove = 100.0;
constexpr int kObjectiveRetries = 3;
// The complementarity gap, over max(1, |objective|), above which an optimum
// of the cone form is not taken as one in the caller's terms: a certificate
// far weaker than any right answer on our QP set gives (at most 4e-4).
constexpr double kCallerGapTolerance = 1e-3;

namespace {

// Whether the solution on lp fails the check in the caller's terms: a
// violated row, bound or quadratic constraint (infeasible set), or a
// complementarity gap far above any right answer's. A solution postsolved
// through a presolve state keeps the constraints' dual vectors in its
// reduced costs under hidden 1140.
bool short_in_caller_terms(ZLVENV *env, const ZLVLP *lp, bool postsolved, bool *infeasible) {
  const bool kept = zlvparams_int_or(env, 1140, 0) != 0 && postsolved;
  const SocpoptCheck chk = socpopt_check_point(lp, barinit_clock(env), kept);
  *infeasible = chk.primal > zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  return *infeasible || (chk.has_duals && chk.gap > kCallerGapTolerance);
}

// An optimum that fails the check in the caller's terms is a run that
// stopped short: status 6, the point kept.
void demote_if_short(ZLVENV *env, ZLVLP *lp, bool postsolved = false) {
  bool infeasible = false;
  if (lp->solstat != 1 || !short_in_caller_terms(env, lp, postsolved, &infeasible)) return;
  lp->solstat = 6;
  if (infeasible && lp->solution != nullptr) lp->solution->pfeas = 0;
}

int cone_solve(ZLVENV *env, ZLVLP *lp);

// The problem whose presolve the barrier driver runs on this thread, while
// it runs.
thread_local const ZLVLP *presolving = nullptr;

// Whether lp is that problem's presolved problem: its optimum is checked in
// its problem's terms, after the postsolve. In its own terms an objective
// offset from substituted columns can cancel the objective and leave the
// gap at the rounding of the terms (huestis, padded with an inactive
// quadratic constraint, then ended short).
bool checked_after_postsolve(const ZLVLP *lp) {
  const PresolveState *ps = presolving != nullptr ? presolving->presolve : nullptr;
  return ps != nullptr && ps->presolved == lp;
}

// The objective's cone holds h^2 - w^2 = t with h - w = 1: for a quadratic
// part t in the millions both h and w are about t/2 and the point sits on
// the cone's edge, where the scaling degrades. A run (once) that ends short
// of an optimum with t well above 1 is solved again with the cone scaled by
// sqrt(t) at its point, which puts h near sqrt(t) and w near 0; again while
// that scale moves by more than a factor of 2. The nodes of a search are
// left as they end. Kept: switched off, the shared QPs qscagr7, qpcboei2,
// qscagr25, qcapri, qscfxm1, qscfxm3, qforplan and huestis, padded with an
// inactive quadratic constraint, end short of their optimum (status 6,
// rows missed by 6e-6 to 3).
template <class Once>
int with_retries(ZLVLP *lp, Once once) {
  int rc = once();
  double scale = 1.0;
  for (int retry = 0; retry < kObjectiveRetries && lp->probtype != ZLV_PROB_NODEQCP; ++retry) {
    const SolutionRecord *s = lp->solution;
    if (rc != 0 || lp->solstat != 6 || s == nullptr || s->x == nullptr) break;
    const double t = socppre_objective_quadratic(lp, s->x);
    if (!std::isfinite(t) || t <= kObjectiveRetryAbove) break;
    const double next = std::sqrt(t);
    if (next < 2.0 * scale && next > 0.5 * scale) break;
    scale = next;
    const int64_t first = s->lscalar[QUERY_CNT_BARRIER];
    struct ScaleGuard {
      explicit ScaleGuard(double v) { socppre_set_objective_scale(v); }
      ~ScaleGuard() { socppre_set_objective_scale(1.0); }
    } guard(scale);
    rc = once();
    if (rc == 0 && lp->solution != nullptr) lp->solution->lscalar[QUERY_CNT_BARRIER] += first;
  }
  return rc;
}

// The cone form of the whole problem, retries and all.
int whole_problem(ZLVENV *env, ZLVLP *lp) {
  return with_retries(lp, [&] { return socppre_solve(env, lp); });
}

int solve(ZLVENV *env, ZLVLP *lp, bool own_terms) {
  if (!ouris_is_env(env)) return 1002;
  ZLVLP *base = nullptr;
  if (!ouris_lp_of(lp, &base)) return 1009;
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  if (ouris_is_mip(lp)) return 1017;
  // A problem not in cone form is solved through the cone form of the whole
  // problem; presolve is the barrier driver's.
  if (!socpopt_in_cone_form(lp)) {
    st = whole_problem(env, lp);
    // An optimum of the cone form is checked once more in the caller's
    // terms, after the point is mapped back: a violated row or bound, or
    // a complementarity gap far above any right answer's, makes it a run
    // that stopped short (status 6); the point is kept.
    if (st == 0) demote_if_short(env, lp);
    return st;
  }
  // A problem given in cone form is its own cone form: the iteration's
  // measures, relative to the starting residuals and scaled by tau, pass
  // while x / tau can still miss the rows, so it runs in the refined mode,
  // which goes on while x / tau misses a row, as the cone forms built here
  // do; its optimum is checked in the problem's terms (a presolved
  // problem's after the postsolve, in its problem's). The nodes of a search
  // are left as the iteration ends them.
  if (!own_terms || lp->probtype == ZLV_PROB_NODEQCP) return cone_solve(env, lp);
  st = refined_run(env, lp, cone_solve);
  if (st == 0 && !checked_after_postsolve(lp)) demote_if_short(env, lp);
  return st;
}

// The cone barrier on a problem in cone form.
int cone_solve(ZLVENV *env, ZLVLP *lp) {
  int st = 0;
  LpData *d = lp->lpdata;
  if (d->matend == nullptr && (st = load_build_column_ends(env, lp)) != 0) return st;
  load_prepare_for_change(env, lp);
  if (zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1) == 0) bar_freedata(env, lp);
  freezer_invalidate(env, lp, 41);
  st = load_set_solution(env, lp, 4);
  if (st != 0) return st;
  st = hybopt_attach_solution_arrays(env, lp);
  if (st != 0) return st;
  SolutionRecord *sol = lp->solution;
  sol->pfeas = sol->dfeas = 0;
  sol->lscalar[QUERY_CNT_BARRIER] = 0;
  sol->dscalar[0] = 0.0;
  DetClock *clk = barinit_clock(env);
  BarrierModel *model = lp->barrier;
  const bool reused = model != nullptr && model->work != nullptr && model->work->socp != nullptr;
  if (model != nullptr && !reused) bar_freedata(env, lp);
  if (reused) {
    // A refresh that cannot list the free columns ends the run.
    st = barinit_setthreads(env, lp, model->problem, 0);
    socpopt_scale_iterate(model, 0, clk);
  } else {
    model = barinit_model_new(env, lp, &st);
    if (model == nullptr) return st != 0 ? st : 1001;
  }
  BarrierProblem *bp = model->problem;
  bp->objoffset = d->objoffset;
  const int32_t m = bp->rows;
  bool keep = false, permuted = false, ranged = false, copied = false;
  int st2 = 0;
  int32_t pfeas = 0, dfeas = 0;
  int64_t itcnt = 0;
  double obj = 0.0;
  if (st == 0) st = callback_check_termination(env);
  bp->conemode = 2;
  if (st == 0) {
    mark_ranges(bp, 'E');
    ranged = true;
  }
  const int32_t T = std::max(1, bp->threads);
  if (st == 0 && !reused) {
    st = barinit_dense_new(env, model);
    if (st == 0) barmatve_rowcopy(bp, clk);
    if (st == 0) st = find_carried(env, model);
    const int32_t E = socpopt_carried(model);
    if (st == 0) st = barinit_factor_new(env, &model->factor, m, m + E, 0, T);
    if (st == 0) st = barorder_order(env, bp, model->factor, model->dense);
  }
  // Carried columns in mode 2 keep the rows in their own order.
  const bool own_order = socpopt_carried(model) > 0 && model->dense->mode == 2;
  if (st == 0) st = callback_check_termination(env);
  if (st == 0) {
    if (!reused) {
      st = barsymbo_stats(env, model, 1);
      if (st == 0) st = barinit_iterate_new(env, model);
      if (st == 0) st = barinit_work_new(env, model, 1);
      if (st == 0) st = socpopt_work_new(env, model);
    } else {
      SparseFactor *f = model->factor;
      if (f->engine == nullptr || f->engine->workers != T)
        if (edinit_factor_setup(env, bp, f, nullptr, T) != 0) st = 1001;
      bp->threads = T;
      if (st == 0 && !own_order) st = iterate_rows(env, model, model->iterate, true);
    }
  }
  if (st == 0 && m > 0 && !own_order) {
    Allocator *a = barinit_alloc(env);
    auto *work = alloc_n<int32_t>(a, m);
    if (work == nullptr) {
      st = 1001;
    } else {
      barorder_permute(env, bp, model->factor->perm, work);
      permuted = true;
      zlvsys_free(a, &work);
    }
  }
  if (st == 0) barmatve_rowcopy(bp, clk);
  if (st == 0 && socpopt_carried(model) > 0) st = carried_pattern(env, model, own_order);
  if (st == 0) st = socpopt_cone_patterns(env, model);
  if (st == 0) st = callback_check_termination(env);
  if (st == 0) {
    st = socpopt_loop(env, model, reused ? 1 : 0, &obj, &pfeas, &dfeas, &itcnt);
    if (st == 10 || st == 11 || st == 13 || st == 25) keep = itcnt >= 1;
    if (st >= 1 && st <= 999) {
      if (permuted) {
        int r = iterate_rows(env, model, model->iterate, false);
        if (r == 0) r = rows_back(env, model);
        if (r != 0) st = r;
        permuted = false;
      }
      if (st >= 1 && st <= 999) {
        socpopt_scale_iterate(model, 1, clk);
        socpopt_copy_solution(bp, model->iterate, sol->x, sol->slack, sol->dcol, sol->drow[0], clk);
        copied = true;
      }
    }
  }
  // A stop before the first iteration still reports the current point.
  if ((st == 11 || st == 13 || st == 25) && !copied) {
    int r = 0;
    if (model->iterate == nullptr) r = barinit_iterate_new(env, model);
    else if (permuted) r = iterate_rows(env, model, model->iterate, false);
    if (r == 0 && permuted) {
      r = rows_back(env, model);
      permuted = false;
    }
    if (r != 0) st = r;
    else socpopt_copy_solution(bp, model->iterate, sol->x, sol->slack, sol->dcol, sol->drow[0], clk);
  }
  if (permuted) {
    const int r = rows_back(env, model);
    if (r != 0 && (st == 0 || st < 1000)) st = r;
  }
  if (ranged) mark_ranges(bp, 'R');
  if (!keep) {
    barinit_model_free(env, &model);
    lp->barrier = nullptr;
  } else {
    zlvbar_link_model(model, lp);
  }
  if (st >= 1 && st <= 999 && copied) st2 = cone_duals(env, lp);
  if (st2 != 0) st = st2;
  if (st >= 1 && st <= 999) {
    sol->pfeas = pfeas;
    sol->dfeas = dfeas;
    sol->dscalar[0] = obj;
    sol->lscalar[QUERY_CNT_BARRIER] = itcnt;
    sol->available = 1;
    lp->solstat = st;
    return 0;
  }
  load_free_solution_arrays(env, lp);
  return st;
}

}  // namespace

int socpopt_opt(ZLVENV *env, ZLVLP *lp) { return solve(env, lp, true); }

int socpopt_opt_cone_form(ZLVENV *env, ZLVLP *lp) { return solve(env, lp, false); }

int socpopt_presolved_opt(ZLVENV *env, ZLVLP *lp, int (*run)(void *ctx), void *ctx) {
  if (!ouris_is_env(env)) return 1002;
  // A problem given in cone form is solved as given, not
  // presolved: presolved, liswet10 written in cone form was called optimal
  // at 25.0 (its optimum 49.49; rows relaxed by 2e-7 allow 25.0), while as
  // given its run ends short (status 6) and says so.
  if (socpopt_in_cone_form(lp)) return socpopt_opt(env, lp);
  // Quadratic equalities that keep a product have no cone form: the columns
  // they define are aggregated out of the whole problem first.
  if (socppre_has_quadratic_equality(env, lp)) {
    const int st = whole_problem(env, lp);
    if (st == 0) demote_if_short(env, lp);
    return st;
  }
  // One presolved run: the driver presolves, solves the presolved problem
  // and postsolves. Kept: its point can miss the problem's own rows by
  // more than the feasibility tolerance (the presolved problem's refined
  // run stops when its residuals stop halving; the simple mapping restores
  // no column presolve substituted), and the cone form of the whole problem
  // then solves it again; switched off, qscagr7, qscfxm1, qscfxm3, stadat2
  // and huestis (padded as above) end with status 6, rows missed by 1e-6
  // to 5e-2.
  bool postsolved = false;
  auto once = [&]() {
    const ZLVLP *outer = presolving;
    presolving = lp;
    int rc = run(ctx);
    presolving = outer;
    postsolved = rc == 0;
    const SolutionRecord *sol = lp->solution;
    if (rc == 0 && lp->solstat == 1 && sol != nullptr && sol->x != nullptr &&
        socpopt_max_violation(lp, sol->x, barinit_clock(env)) > zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6)) {
      preutil_free_presolve(env, lp);
      postsolved = false;
      rc = socppre_solve(env, lp);
      // The simple mapping asked for stores no duals.
      const char *mode = std::getenv("ZELVO_OLDSTYLE_UNCRUSH");
      SolutionRecord *s = lp->solution;
      if (rc == 0 && s != nullptr && mode != nullptr && std::strcmp(mode, "yes") == 0) socppre_drop_duals(env, s);
    }
    return rc;
  };
  int st = with_retries(lp, once);
  // Kept: a presolved run that still ends short of an optimum is solved
  // once more through the cone form of the whole problem, retries and all,
  // with no column substituted: substituting fixed columns can move terms
  // far larger than the optimum into the objective's offset, and the gap,
  // judged against the objective with its offset, then sits at the
  // rounding of those terms. Switched off, s268 and qscfxm3 (padded as
  // above) end with status 6.
  if (st == 0 && lp->solstat == 6 && lp->solution != nullptr && lp->probtype != ZLV_PROB_NODEQCP) {
    const int64_t first = lp->solution->lscalar[QUERY_CNT_BARRIER];
    preutil_free_presolve(env, lp);
    int32_t preind = 1;
    zlvparams_get_int(env, ZLV_PARAM_PREIND, &preind);
    zlvparams_set_int(env, ZLV_PARAM_PREIND, 0);
    postsolved = false;
    st = whole_problem(env, lp);
    zlvparams_set_int(env, ZLV_PARAM_PREIND, preind);
    if (st == 0 && lp->solution != nullptr) lp->solution->lscalar[QUERY_CNT_BARRIER] += first;
  }
  if (st == 0) demote_if_short(env, lp, postsolved);
  return st;
}
