// Primal-dual predictor-corrector barrier on the normal equations.
//
// The iteration works on a private copy of the problem: rows and columns
// scaled by geometric means, the rows put into the elimination order of the
// factor. Variables are the n working columns and one slack per row whose
// sense is not 'E' (coefficient +1 for 'L', -1 for 'G'); ranged rows carry
// their range column and count as equalities. Every variable j may have a
// finite lower bound l (gap xl = x - l, dual z) and a finite upper bound u
// (slack w = u - x, dual s):
//   A x = b,  x + w = u,  A'y + z - s = c,  xl z = mu,  w s = mu.
// Each Newton step eliminates dz, dw, ds and solves
//   (A Theta A') dy = rp + A Theta r,  dx = Theta (A'dy - r),
// with Theta = 1 / (z/xl + s/w); the factor comes from the Cholesky engine.
#include "zelvo/barrier/barpdpc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barorder.h"
#include "zelvo/barrier/barsymbo.h"
#include "zelvo/barrier/edbsolve.h"
#include "zelvo/barrier/edfsolve.h"
#include "zelvo/barrier/edinit.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kInf = 1e20;

// An array from the environment's allocator, freed with its owner.
template <class T>
struct Buf {
  Allocator *a = nullptr;
  T *p = nullptr;
  Buf() = default;
  Buf(const Buf &) = delete;
  Buf &operator=(const Buf &) = delete;
  ~Buf() { zlvsys_free(a, &p); }
  bool init(Allocator *al, int64_t n) {
    a = al;
    uint64_t bytes = 0;
    if (n < 0 || zlvsys_size_sum(&bytes, 1, n, sizeof(T)) == 0) return false;
    p = static_cast<T *>(zlvsys_calloc(a, 1, bytes == 0 ? sizeof(T) : size_t(bytes)));
    return p != nullptr;
  }
  T &operator[](int64_t i) { return p[i]; }
  const T &operator[](int64_t i) const { return p[i]; }
};

struct Ipm {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  DetClock *clk = nullptr;
  Allocator *alloc = nullptr;
  int32_t m = 0, n = 0, N = 0;
  int display = 1;
  BarrierModel *model = nullptr;
  // Working copy of the problem (rows in factor order after set-up).
  Buf<int64_t> beg, end;
  Buf<int32_t> cnt, ind;
  Buf<double> val, obj, rhs, lb, ub;
  Buf<char> sense;
  Buf<double> rs, cs;       // row scale (original row order), column scale
  Buf<int32_t> perm;        // factor position -> original row
  // Per variable (n + m): bounds, cost, flags.
  Buf<double> lo, up, c;
  Buf<char> hasl, hasu, active;
  Buf<double> sg;           // slack coefficient per row position
  // Iterate and directions.
  Buf<double> x, z, w, s, y;
  Buf<double> dx, dz, dw, ds, dy;
  Buf<double> ax, az, aw, as, ay;   // predictor direction
  Buf<double> rp, rd, ru, rxz, rws, r, rhsy, t1, t2, theta_save;
  // Best iterate so far (x, z, w, s over n + m; y over m).
  Buf<double> bx, bz, bw, bs, by;
  int64_t bestit = -1;
  double reg = 0.0;
  bool equal_steps = false;  // one step length for the primal and the dual
  double bnorm = 0, cnorm = 0, unorm = 0;
  int32_t pairs = 0;
  double prel = 0;  // largest row-relative primal infeasibility
  double pinf = 0, uinf = 0, dinf = 0, pobj = 0, dobj = 0, mu = 0, relgap = 0;

  double *theta() { return barwork_theta(model->work); }
};

// ---- Products with the working copy -------------------------------------

// out = A x over the structural columns plus the slacks.
void mult_ax(Ipm &p, const double *xv, double *out) {
  for (int32_t i = 0; i < p.m; ++i) out[i] = p.sg[i] * xv[p.n + i];
  int64_t work = p.m;
  for (int32_t j = 0; j < p.n; ++j) {
    const double v = xv[j];
    if (v == 0.0) continue;
    for (int64_t q = p.beg[j]; q < p.end[j]; ++q) out[p.ind[q]] += p.val[q] * v;
    work += p.end[j] - p.beg[j];
  }
  detclock_charge(p.clk, uint64_t(work));
}

// out = A' yv over all n + m variables.
void mult_aty(Ipm &p, const double *yv, double *out) {
  int64_t work = p.m + p.n;
  for (int32_t j = 0; j < p.n; ++j) {
    double t = 0.0;
    for (int64_t q = p.beg[j]; q < p.end[j]; ++q) t += p.val[q] * yv[p.ind[q]];
    out[j] = t;
    work += p.end[j] - p.beg[j];
  }
  for (int32_t i = 0; i < p.m; ++i) out[p.n + i] = p.sg[i] * yv[i];
  detclock_charge(p.clk, uint64_t(work));
}

// out = (A Theta A' + slack terms) v, for the refinement of the solves.
void mult_normal(Ipm &p, const double *v, double *out) {
  const double *th = p.theta();
  mult_aty(p, v, p.t1.p);
  for (int32_t j = 0; j < p.N; ++j) p.t1[j] *= th[j];
  // The slack part: sg^2 = 1 times theta of the slack.
  for (int32_t i = 0; i < p.m; ++i) p.t1[p.n + i] = p.active[p.n + i] ? th[p.n + i] * v[i] : 0.0;
  for (int32_t i = 0; i < p.m; ++i) out[i] = p.t1[p.n + i];
  for (int32_t j = 0; j < p.n; ++j) {
    const double t = p.t1[j];
    if (t == 0.0) continue;
    for (int64_t q = p.beg[j]; q < p.end[j]; ++q) out[p.ind[q]] += p.val[q] * t;
  }
  detclock_charge(p.clk, uint64_t(2 * p.N));
}

// ---- Factor and solves -----------------------------------------------------

int factorise(Ipm &p) {
  FactorRequest req;
  req.model = p.model;
  req.factor = p.model->factor;
  return edinit_factor(&req, p.clk);
}

int solve_once(Ipm &p, double *v) {
  SparseFactor *f = p.model->factor;
  int st = edfsolve_solve(p.env, f, v);
  if (st != 0) return st;
  for (int32_t i = 0; i < p.m; ++i) {
    const double d = f->pivots[i];
    v[i] = d != 0.0 && std::isfinite(d) ? v[i] / d : 0.0;
  }
  return edbsolve_solve(p.env, f, v);
}

// Solves the normal equations for rhs (overwritten with the solution),
// with up to six refinement passes while the residual shrinks.
int solve_normal(Ipm &p, double *v) {
  const int32_t m = p.m;
  Buf<double> b, res;
  if (!b.init(p.alloc, m) || !res.init(p.alloc, m)) return 1001;
  std::memcpy(b.p, v, size_t(m) * sizeof(double));
  int st = solve_once(p, v);
  if (st != 0) return st;
  double prev = 1e300;
  for (int pass = 0; pass < 6; ++pass) {
    mult_normal(p, v, res.p);
    double rn = 0.0;
    for (int32_t i = 0; i < m; ++i) {
      res[i] = b[i] - res[i];
      rn = std::max(rn, std::fabs(res[i]));
    }
    if (!(rn < prev) || rn == 0.0) break;
    prev = rn;
    st = solve_once(p, res.p);
    if (st != 0) return st;
    for (int32_t i = 0; i < m; ++i) v[i] += res[i];
  }
  return 0;
}

// ---- Set-up ---------------------------------------------------------------

int fill_rowcopy(Ipm &p) {
  BarrierProblem *bp = p.model->problem;
  BarrierRowCopy *rc = bp->rowcopy;
  const int32_t m = bp->rows;
  for (int32_t i = 0; i <= m; ++i) rc->rowbeg[i] = 0;
  for (int32_t j = 0; j < bp->ncols; ++j)
    for (int64_t q = bp->colbeg[j]; q < bp->colend[j]; ++q) ++rc->rowbeg[bp->rowind[q] + 1];
  for (int32_t i = 0; i < m; ++i) rc->rowbeg[i + 1] += rc->rowbeg[i];
  for (int32_t i = 0; i < m; ++i) rc->rowunit[i] = 1;
  Buf<int64_t> next;
  if (!next.init(p.alloc, m)) return 1001;
  for (int32_t i = 0; i < m; ++i) next[i] = rc->rowbeg[i];
  for (int32_t j = 0; j < bp->ncols; ++j)
    for (int64_t q = bp->colbeg[j]; q < bp->colend[j]; ++q) {
      const int32_t row = bp->rowind[q];
      const int64_t at = next[row]++;
      rc->rowcol[at] = j;
      rc->rowpos[at] = q;
      rc->rowval[at] = bp->colval[q];
      if (bp->colval[q] != 1.0) rc->rowunit[row] = 0;
    }
  detclock_charge(p.clk, uint64_t(2 * bp->nnz + m));
  return 0;
}

// Geometric-mean scaling of rows and columns (a few passes), factors
// rounded to powers of two so that scaling loses no bits.
int compute_scaling(Ipm &p) {
  const int32_t m = p.m, n = p.n;
  for (int32_t i = 0; i < m; ++i) p.rs[i] = 1.0;
  for (int32_t j = 0; j < n; ++j) p.cs[j] = 1.0;
  Buf<double> rmin, rmax;
  if (!rmin.init(p.alloc, m) || !rmax.init(p.alloc, m)) return 1001;
  for (int pass = 0; pass < 6; ++pass) {
    for (int32_t i = 0; i < m; ++i) {
      rmin[i] = 1e300;
      rmax[i] = 0.0;
    }
    for (int32_t j = 0; j < n; ++j)
      for (int64_t q = p.beg[j]; q < p.end[j]; ++q) {
        const double a = std::fabs(p.val[q]) * p.cs[j];
        if (a == 0.0) continue;
        const int32_t i = p.ind[q];
        rmin[i] = std::min(rmin[i], a);
        rmax[i] = std::max(rmax[i], a);
      }
    for (int32_t i = 0; i < m; ++i)
      p.rs[i] = rmax[i] > 0.0 ? 1.0 / std::sqrt(rmin[i] * rmax[i]) : 1.0;
    for (int32_t j = 0; j < n; ++j) {
      double cmin = 1e300, cmax = 0.0;
      for (int64_t q = p.beg[j]; q < p.end[j]; ++q) {
        const double a = std::fabs(p.val[q]) * p.rs[p.ind[q]];
        if (a == 0.0) continue;
        cmin = std::min(cmin, a);
        cmax = std::max(cmax, a);
      }
      p.cs[j] = cmax > 0.0 ? 1.0 / std::sqrt(cmin * cmax) : 1.0;
    }
  }
  for (int32_t i = 0; i < m; ++i) p.rs[i] = std::exp2(std::round(std::log2(p.rs[i])));
  for (int32_t j = 0; j < n; ++j) p.cs[j] = std::exp2(std::round(std::log2(p.cs[j])));
  detclock_charge(p.clk, uint64_t(12 * (p.beg[n] + m + n)));
  return 0;
}

int allocate(Ipm &p, const LpData *d) {
  Allocator *a = p.alloc;
  int64_t total = 0;
  for (int32_t j = 0; j < p.n; ++j) total += d->matend[j] - d->matbeg[j];
  const int32_t m = p.m, n = p.n, N = p.N;
  bool ok = p.beg.init(a, n + 1) && p.end.init(a, n + 1) && p.cnt.init(a, n + 1) &&
            p.ind.init(a, total) && p.val.init(a, total) && p.obj.init(a, n) &&
            p.rhs.init(a, m) && p.lb.init(a, n) && p.ub.init(a, n) && p.sense.init(a, m) &&
            p.rs.init(a, m) && p.cs.init(a, n) && p.perm.init(a, m) && p.lo.init(a, N) &&
            p.up.init(a, N) && p.c.init(a, N) && p.hasl.init(a, N) && p.hasu.init(a, N) &&
            p.active.init(a, N) && p.sg.init(a, m);
  Buf<double> *vecN[] = {&p.x, &p.z, &p.w, &p.s, &p.dx, &p.dz, &p.dw, &p.ds, &p.ax, &p.az,
                         &p.aw, &p.as, &p.rd, &p.ru, &p.rxz, &p.rws, &p.r, &p.t1, &p.t2,
                         &p.theta_save, &p.bx, &p.bz, &p.bw, &p.bs};
  for (Buf<double> *b : vecN) ok = ok && b->init(a, N);
  Buf<double> *vecM[] = {&p.y, &p.dy, &p.ay, &p.rp, &p.rhsy, &p.by};
  for (Buf<double> *b : vecM) ok = ok && b->init(a, m);
  if (!ok) return 1001;
  int64_t k = 0;
  for (int32_t j = 0; j < n; ++j) {
    p.beg[j] = k;
    for (int64_t q = d->matbeg[j]; q < d->matend[j]; ++q) {
      p.ind[k] = d->matind[q];
      p.val[k] = d->matval[q];
      ++k;
    }
    p.end[j] = k;
    p.cnt[j] = int32_t(p.end[j] - p.beg[j]);
  }
  p.beg[n] = k;
  return 0;
}

// Copies and scales the data, builds the engine records on the copy,
// orders, analyses and puts the copy's rows into factor order.
int setup(Ipm &p) {
  LpData *d = p.lp->lpdata;
  p.m = d->rows;
  p.n = d->wcols;
  p.N = p.n + p.m;
  int st = allocate(p, d);
  if (st != 0) return st;
  const int32_t m = p.m, n = p.n;
  const double sense = double(d->objsen);
  if ((st = compute_scaling(p)) != 0) return st;
  for (int32_t j = 0; j < n; ++j) {
    const double f = p.cs[j];
    for (int64_t q = p.beg[j]; q < p.end[j]; ++q) p.val[q] *= f * p.rs[p.ind[q]];
    p.obj[j] = sense * d->obj[j] * f;
    p.lb[j] = d->lb[j] > -kInf ? d->lb[j] / f : -kInf;
    p.ub[j] = d->ub[j] < kInf ? d->ub[j] / f : kInf;
  }
  for (int32_t i = 0; i < m; ++i) {
    p.rhs[i] = d->rhs[i] * p.rs[i];
    p.sense[i] = d->sense[i] == 'R' ? 'E' : d->sense[i];
  }

  p.model = barinit_model_new(p.env, p.lp, &st);
  if (st != 0) return st;
  BarrierProblem *bp = p.model->problem;
  bp->obj = p.obj.p;
  bp->rhs = p.rhs.p;
  bp->sense = p.sense.p;
  bp->colbeg = p.beg.p;
  bp->colend = p.end.p;
  bp->colcnt = p.cnt.p;
  bp->rowind = p.ind.p;
  bp->colval = p.val.p;
  bp->lb = p.lb.p;
  bp->ub = p.ub.p;
  bp->ncols = n;
  bp->rows = m;
  bp->objsense = 1;
  // The copy has the problem's structure and bounds; only the unit-column
  // marks change with the scaling.
  for (int32_t j = 0; j < n; ++j) {
    int32_t unit = 1;
    for (int64_t q = p.beg[j]; q < p.end[j] && unit; ++q) unit = p.val[q] == 1.0;
    bp->unitcol[j] = unit;
  }
  if ((st = barinit_dense_new(p.env, p.model)) != 0) return st;
  if ((st = fill_rowcopy(p)) != 0) return st;
  if ((st = barinit_work_new(p.env, p.model, 0)) != 0) return st;
  if ((st = barinit_factor_new(p.env, &p.model->factor, m, m, 0, bp->threads)) != 0) return st;
  if ((st = barorder_order(p.env, bp, p.model->factor, nullptr)) != 0) return st;
  if ((st = barsymbo_stats(p.env, p.model, p.display > 0 ? 1 : 0)) != 0) return st;
  Buf<int32_t> work;
  if (!work.init(p.alloc, m + 1)) return 1001;
  const int32_t *fperm = p.model->factor->perm;
  for (int32_t k = 0; k < m; ++k) p.perm[k] = fperm[k];
  barorder_permute(p.env, bp, fperm, work.p);
  if ((st = fill_rowcopy(p)) != 0) return st;

  // Variables in factor row order.
  for (int32_t j = 0; j < n; ++j) {
    p.lo[j] = p.lb[j];
    p.up[j] = p.ub[j];
    p.c[j] = p.obj[j];
    p.hasl[j] = p.lb[j] > -kInf;
    p.hasu[j] = p.ub[j] < kInf;
    p.active[j] = 1;
  }
  for (int32_t k = 0; k < m; ++k) {
    const char sn = p.sense[k];
    const int32_t v = n + k;
    p.sg[k] = sn == 'L' ? 1.0 : sn == 'G' ? -1.0 : 0.0;
    p.lo[v] = 0.0;
    p.up[v] = kInf;
    p.c[v] = 0.0;
    p.active[v] = sn != 'E';
    p.hasl[v] = p.active[v];
    p.hasu[v] = 0;
  }
  p.pairs = 0;
  for (int32_t j = 0; j < p.N; ++j) p.pairs += (p.hasl[j] ? 1 : 0) + (p.hasu[j] ? 1 : 0);
  p.bnorm = p.cnorm = p.unorm = 0.0;
  for (int32_t i = 0; i < m; ++i) p.bnorm = std::max(p.bnorm, std::fabs(p.rhs[i]));
  for (int32_t j = 0; j < n; ++j) {
    p.cnorm = std::max(p.cnorm, std::fabs(p.c[j]));
    if (p.hasu[j]) p.unorm = std::max(p.unorm, std::fabs(p.up[j]));
  }
  return 0;
}

// ---- Theta ---------------------------------------------------------------

void compute_theta(Ipm &p) {
  double *th = p.theta();
  double tmax = 0.0, h = 0.0;
  int64_t count = 0;
  bool anyfree = false;
  for (int32_t j = 0; j < p.N; ++j) {
    if (!p.active[j]) {
      // An equality row takes a tiny diagonal term so that rows that become
      // dependent near the optimum keep a usable pivot; the refinement of
      // the solves works with the exact matrix.
      th[j] = j >= p.n ? p.reg : 0.0;
      continue;
    }
    double D = 0.0;
    if (p.hasl[j]) D += p.z[j] / (p.x[j] - p.lo[j]);
    if (p.hasu[j]) D += p.s[j] / p.w[j];
    if (p.hasl[j] || p.hasu[j]) {
      th[j] = D > 0.0 ? 1.0 / D : 1e30;
      tmax = std::max(tmax, th[j]);
      if (th[j] >= 1.0) {
        ++count;
        h += 1.0 / th[j];
      }
    } else {
      th[j] = 0.0;
      anyfree = true;
    }
  }
  if (anyfree) {
    double xmax = 0.0;
    for (int32_t j = 0; j < p.n; ++j)
      if (!p.hasl[j] && !p.hasu[j]) xmax = std::max(xmax, std::fabs(p.x[j]));
    if (xmax == 0.0) xmax = 1.0;
    double tf = 1e8;
    if (count > 0) {
      const double tcap = std::min(tmax, 1e37), rr = 1e6 / (h / double(count));
      tf = rr <= tcap ? std::sqrt(tcap * rr) : tcap;
    }
    for (int32_t j = 0; j < p.n; ++j)
      if (!p.hasl[j] && !p.hasu[j]) th[j] = (std::max(std::fabs(p.x[j]), 1e-6 * xmax) / xmax) * tf;
  }
  detclock_charge(p.clk, uint64_t(3 * p.N));
}

// ---- Residuals and measures ------------------------------------------------

void residuals(Ipm &p) {
  mult_ax(p, p.x.p, p.rp.p);
  // Size of each row's terms, for the row-relative infeasibility.
  double *size = p.rhsy.p;
  for (int32_t i = 0; i < p.m; ++i) size[i] = 1.0 + std::fabs(p.rhs[i]) + std::fabs(p.x[p.n + i] * p.sg[i]);
  for (int32_t j = 0; j < p.n; ++j) {
    const double v = std::fabs(p.x[j]);
    for (int64_t q = p.beg[j]; q < p.end[j]; ++q) size[p.ind[q]] += std::fabs(p.val[q]) * v;
  }
  p.pinf = p.prel = 0.0;
  for (int32_t i = 0; i < p.m; ++i) {
    p.rp[i] = p.rhs[i] - p.rp[i];
    p.pinf = std::max(p.pinf, std::fabs(p.rp[i]));
    p.prel = std::max(p.prel, std::fabs(p.rp[i]) / size[i]);
  }
  detclock_charge(p.clk, uint64_t(p.beg[p.n] + 2 * p.m));
  mult_aty(p, p.y.p, p.rd.p);
  p.dinf = p.uinf = 0.0;
  double comp = 0.0;
  p.pobj = p.dobj = 0.0;
  for (int32_t i = 0; i < p.m; ++i) p.dobj += p.rhs[i] * p.y[i];
  for (int32_t j = 0; j < p.N; ++j) {
    if (!p.active[j]) {
      p.rd[j] = 0.0;
      p.ru[j] = 0.0;
      continue;
    }
    double v = p.c[j] - p.rd[j];
    if (p.hasl[j]) {
      v -= p.z[j];
      comp += (p.x[j] - p.lo[j]) * p.z[j];
      p.dobj += p.lo[j] * p.z[j];
    }
    if (p.hasu[j]) {
      v += p.s[j];
      p.ru[j] = p.up[j] - p.x[j] - p.w[j];
      p.uinf = std::max(p.uinf, std::fabs(p.ru[j]));
      comp += p.w[j] * p.s[j];
      p.dobj -= p.up[j] * p.s[j];
    } else {
      p.ru[j] = 0.0;
    }
    p.rd[j] = v;
    p.dinf = std::max(p.dinf, std::fabs(v));
    p.pobj += p.c[j] * p.x[j];
  }
  p.mu = p.pairs > 0 ? comp / double(p.pairs) : 0.0;
  p.relgap = std::fabs(p.pobj - p.dobj) / (1.0 + std::fabs(p.pobj));
  detclock_charge(p.clk, uint64_t(4 * p.N));
}

// ---- Starting point ----------------------------------------------------------

// Equality rows that depend on earlier rows in factor order: their pivot
// in A A' is negligible against the row's own diagonal. Their entries are
// cleared in the working copy (the structure stays), so the factor meets
// an exactly zero row and their dual stays 0; the rows still count in the
// residuals of the solution on the problem itself.
int drop_dependent_rows(Ipm &p, int32_t *dropped) {
  *dropped = 0;
  Buf<double> diag;
  if (!diag.init(p.alloc, p.m)) return 1001;
  for (int32_t j = 0; j < p.n; ++j)
    for (int64_t q = p.beg[j]; q < p.end[j]; ++q) diag[p.ind[q]] += p.val[q] * p.val[q];
  Buf<char> drop;
  if (!drop.init(p.alloc, p.m)) return 1001;
  const double *piv = p.model->factor->pivots;
  for (int32_t k = 0; k < p.m; ++k)
    if (p.sg[k] == 0.0 && diag[k] > 0.0 && std::fabs(piv[k]) <= 1e-11 * diag[k]) {
      drop[k] = 1;
      ++*dropped;
    }
  if (*dropped == 0) return 0;
  for (int32_t j = 0; j < p.n; ++j)
    for (int64_t q = p.beg[j]; q < p.end[j]; ++q)
      if (drop[p.ind[q]]) p.val[q] = 0.0;
  for (int32_t k = 0; k < p.m; ++k)
    if (drop[k]) p.rhs[k] = 0.0;
  if (int st = fill_rowcopy(p); st != 0) return st;
  if (p.display > 0)
    message_printf(p.env, env_results_channel(p.env), "Dependent rows dropped: %d\n", *dropped);
  detclock_charge(p.clk, uint64_t(2 * p.beg[p.n] + p.m));
  return factorise(p);
}

int starting_point(Ipm &p) {
  double *th = p.theta();
  for (int32_t j = 0; j < p.N; ++j) th[j] = p.active[j] ? 1.0 : 0.0;
  int st = factorise(p);
  if (st != 0) return st;
  int32_t dropped = 0;
  if ((st = drop_dependent_rows(p, &dropped)) != 0) return st;
  // Least-norm x with A x = b; y from A A' y = A c.
  for (int32_t i = 0; i < p.m; ++i) p.rhsy[i] = p.rhs[i];
  if ((st = solve_normal(p, p.rhsy.p)) != 0) return st;
  mult_aty(p, p.rhsy.p, p.x.p);
  for (int32_t j = 0; j < p.N; ++j)
    if (!p.active[j]) p.x[j] = 0.0;
  mult_ax(p, p.c.p, p.y.p);
  if ((st = solve_normal(p, p.y.p)) != 0) return st;
  mult_aty(p, p.y.p, p.t1.p);
  double minp = 0.0, mind = 0.0;
  for (int32_t j = 0; j < p.N; ++j) {
    if (!p.active[j]) continue;
    const double zc = p.c[j] - p.t1[j];
    p.z[j] = p.s[j] = 0.0;
    if (p.hasl[j]) {
      p.t2[j] = p.x[j] - p.lo[j];
      minp = std::min(minp, p.t2[j]);
    }
    if (p.hasu[j]) {
      p.w[j] = p.up[j] - p.x[j];
      minp = std::min(minp, p.w[j]);
    }
    if (p.hasl[j] && p.hasu[j]) {
      if (zc >= 0.0) p.z[j] = zc;
      else p.s[j] = -zc;
    } else if (p.hasl[j]) {
      p.z[j] = zc;
      mind = std::min(mind, zc);
    } else if (p.hasu[j]) {
      p.s[j] = -zc;
      mind = std::min(mind, -zc);
    }
  }
  const double dp = -1.5 * minp, dd = -1.5 * mind;
  double xz = 0.0, sx = 0.0, sz = 0.0;
  for (int32_t j = 0; j < p.N; ++j) {
    if (!p.active[j]) continue;
    if (p.hasl[j]) {
      p.t2[j] += dp;
      p.z[j] += dd;
    }
    if (p.hasu[j]) {
      p.w[j] += dp;
      p.s[j] += dd;
    }
    if (p.hasl[j]) {
      xz += p.t2[j] * p.z[j];
      sx += p.t2[j];
      sz += p.z[j];
    }
    if (p.hasu[j]) {
      xz += p.w[j] * p.s[j];
      sx += p.w[j];
      sz += p.s[j];
    }
  }
  const double ep = sz > 0.0 ? 0.5 * xz / sz : 1.0, ed = sx > 0.0 ? 0.5 * xz / sx : 1.0;
  // A floor keeps every pair away from zero when the data give no scale.
  const double floor = 1e-2 * std::max(1.0, std::max(p.bnorm, p.cnorm) * 1e-2);
  for (int32_t j = 0; j < p.N; ++j) {
    if (!p.active[j]) continue;
    if (p.hasl[j]) {
      p.t2[j] = std::max(p.t2[j] + ep, floor);
      p.z[j] = std::max(p.z[j] + ed, floor);
      p.x[j] = p.lo[j] + p.t2[j];
    }
    if (p.hasu[j]) {
      p.w[j] = std::max(p.w[j] + ep, floor);
      p.s[j] = std::max(p.s[j] + ed, floor);
      if (!p.hasl[j]) p.x[j] = p.up[j] - p.w[j];
    }
  }
  detclock_charge(p.clk, uint64_t(6 * p.N));
  return 0;
}

// ---- Directions --------------------------------------------------------------

// Solves for (dx, dy, dz, dw, ds) with the complementarity right-hand sides
// rxz and rws in place; the factor is current.
int direction(Ipm &p, double *dxv, double *dyv, double *dzv, double *dwv, double *dsv) {
  const double *th = p.theta();
  for (int32_t j = 0; j < p.N; ++j) {
    if (!p.active[j]) {
      p.r[j] = 0.0;
      continue;
    }
    double v = p.rd[j];
    if (p.hasl[j]) v -= p.rxz[j] / (p.x[j] - p.lo[j]);
    if (p.hasu[j]) v += (p.rws[j] - p.s[j] * p.ru[j]) / p.w[j];
    p.r[j] = v;
    p.t1[j] = th[j] * v;
  }
  for (int32_t j = 0; j < p.N; ++j)
    if (!p.active[j]) p.t1[j] = 0.0;
  mult_ax(p, p.t1.p, dyv);
  for (int32_t i = 0; i < p.m; ++i) dyv[i] += p.rp[i];
  int st = solve_normal(p, dyv);
  if (st != 0) return st;
  mult_aty(p, dyv, dxv);
  for (int32_t j = 0; j < p.N; ++j) {
    if (!p.active[j]) {
      dxv[j] = dzv[j] = dwv[j] = dsv[j] = 0.0;
      continue;
    }
    const double d = th[j] * (dxv[j] - p.r[j]);
    dxv[j] = d;
    dzv[j] = p.hasl[j] ? (p.rxz[j] - p.z[j] * d) / (p.x[j] - p.lo[j]) : 0.0;
    if (p.hasu[j]) {
      dwv[j] = p.ru[j] - d;
      dsv[j] = (p.rws[j] - p.s[j] * dwv[j]) / p.w[j];
    } else {
      dwv[j] = dsv[j] = 0.0;
    }
  }
  detclock_charge(p.clk, uint64_t(8 * p.N));
  return 0;
}

void ratios(Ipm &p, const double *dxv, const double *dzv, const double *dwv, const double *dsv,
            double *ap, double *ad) {
  double a = 1.0, b = 1.0;
  for (int32_t j = 0; j < p.N; ++j) {
    if (!p.active[j]) continue;
    if (p.hasl[j]) {
      if (dxv[j] < 0.0) a = std::min(a, -(p.x[j] - p.lo[j]) / dxv[j]);
      if (dzv[j] < 0.0) b = std::min(b, -p.z[j] / dzv[j]);
    }
    if (p.hasu[j]) {
      if (dwv[j] < 0.0) a = std::min(a, -p.w[j] / dwv[j]);
      if (dsv[j] < 0.0) b = std::min(b, -p.s[j] / dsv[j]);
    }
  }
  *ap = a;
  *ad = b;
  detclock_charge(p.clk, uint64_t(2 * p.N));
}

double trial_mu(Ipm &p, double ap, double ad, const double *dxv, const double *dzv,
                const double *dwv, const double *dsv) {
  double comp = 0.0;
  for (int32_t j = 0; j < p.N; ++j) {
    if (!p.active[j]) continue;
    if (p.hasl[j]) comp += (p.x[j] - p.lo[j] + ap * dxv[j]) * (p.z[j] + ad * dzv[j]);
    if (p.hasu[j]) comp += (p.w[j] + ap * dwv[j]) * (p.s[j] + ad * dsv[j]);
  }
  detclock_charge(p.clk, uint64_t(p.N));
  return p.pairs > 0 ? comp / double(p.pairs) : 0.0;
}

void log_header(Ipm &p) {
  if (p.display < 1) return;
  message_printf(p.env, env_results_channel(p.env), " %3s %15s %15s %9s %9s %9s %9s\n", "Itn",
                 "Primal Obj", "Dual Obj", "Prim Inf", "Upper Inf", "Dual Inf", " ");
}

void log_row(Ipm &p, int64_t it, double offset) {
  if (p.display < 1) return;
  message_printf(p.env, env_results_channel(p.env), " %3lld %15.7e %15.7e %9.2e %9.2e %9.2e\n",
                 static_cast<long long>(it), p.pobj + offset, p.dobj + offset, p.pinf, p.uinf,
                 p.dinf);
}

bool finite_iterate(Ipm &p) {
  return std::isfinite(p.pobj) && std::isfinite(p.dobj) && std::isfinite(p.pinf) &&
         std::isfinite(p.dinf) && std::isfinite(p.uinf);
}

// ---- Results -------------------------------------------------------------------

void write_results(Ipm &p, BarrierOutput *out) {
  const LpData *d = p.lp->lpdata;
  const int32_t m = p.m, n = p.n;
  // Column values back to the problem's scale.
  for (int32_t j = 0; j < n; ++j) out->x[j] = p.x[j] * p.cs[j];
  // Duals back to the original row order and scale.
  for (int32_t k = 0; k < m; ++k) {
    const int32_t i = p.perm[k];
    out->pi[i] = p.y[k] * p.rs[i];
  }
  // Activities, slacks and reduced costs from the problem's own data.
  for (int32_t i = 0; i < m; ++i) out->slack[i] = 0.0;
  double obj = d->objoffset;
  for (int32_t j = 0; j < n; ++j) {
    double t = 0.0;
    for (int64_t q = d->matbeg[j]; q < d->matend[j]; ++q) {
      out->slack[d->matind[q]] += d->matval[q] * out->x[j];
      t += d->matval[q] * out->pi[d->matind[q]];
    }
    out->dj[j] = double(d->objsen) * d->obj[j] - t;
    obj += d->obj[j] * out->x[j];
  }
  for (int32_t i = 0; i < m; ++i) {
    const double act = out->slack[i];
    out->slack[i] = d->sense[i] == 'G' ? act - d->rhs[i] : d->rhs[i] - act;
  }
  out->objval = obj;
  out->solstat = 1;
  detclock_charge(p.clk, uint64_t(3 * (p.beg[n] + m + n)));
}

void keep_best(Ipm &p, int64_t it) {
  const size_t bn = size_t(p.N) * sizeof(double), bm = size_t(p.m) * sizeof(double);
  std::memcpy(p.bx.p, p.x.p, bn);
  std::memcpy(p.bz.p, p.z.p, bn);
  std::memcpy(p.bw.p, p.w.p, bn);
  std::memcpy(p.bs.p, p.s.p, bn);
  std::memcpy(p.by.p, p.y.p, bm);
  p.bestit = it;
  detclock_charge(p.clk, uint64_t(4 * p.N + p.m));
}

void restore_best(Ipm &p) {
  if (p.bestit < 0) return;
  const size_t bn = size_t(p.N) * sizeof(double), bm = size_t(p.m) * sizeof(double);
  std::memcpy(p.x.p, p.bx.p, bn);
  std::memcpy(p.z.p, p.bz.p, bn);
  std::memcpy(p.w.p, p.bw.p, bn);
  std::memcpy(p.s.p, p.bs.p, bn);
  std::memcpy(p.y.p, p.by.p, bm);
  detclock_charge(p.clk, uint64_t(4 * p.N + p.m));
  residuals(p);
}

// Relative measures: primal against the larger of b and x, dual against
// the larger of c and the duals.
struct Measures {
  double rp, ru, rd, merit;
};
Measures measures(Ipm &p) {
  const double nx = barstart_norm_inf(p.x.p, p.N, p.clk);
  const double ny = std::max(barstart_norm_inf(p.y.p, p.m, p.clk), barstart_norm_inf(p.z.p, p.N, p.clk));
  Measures q;
  q.rp = p.prel;
  q.ru = p.uinf / (1.0 + std::max(p.unorm, nx));
  q.rd = p.dinf / (1.0 + std::max(p.cnorm, ny));
  q.merit = std::max(std::max(q.rp, q.ru), std::max(q.rd, p.relgap));
  return q;
}

int run(Ipm &p, BarrierOutput *out) {
  int st = setup(p);
  if (st != 0) return st;
  const double offset = p.lp->lpdata->objoffset * double(p.lp->lpdata->objsen);
  const int64_t itlim = zlvparams_long_or(p.env, ZLV_PARAM_BARITLIM, INT64_MAX);
  const double tol = zlvparams_dbl_or(p.env, ZLV_PARAM_BAREPCOMP, 1e-8);
  if ((st = starting_point(p)) != 0) return st;
  p.reg = 1e-8;
  residuals(p);
  const double xstart = 1.0 + barstart_norm_inf(p.x.p, p.N, p.clk);
  const double ystart = 1.0 + std::max(barstart_norm_inf(p.y.p, p.m, p.clk),
                                       barstart_norm_inf(p.z.p, p.N, p.clk));
  log_header(p);
  int64_t it = 0;
  int status = 0;
  int stall = 0;
  double bestmerit = 1e300, stallmerit = 1e300;
  for (;;) {
    log_row(p, it, offset);
    if (!finite_iterate(p)) {
      status = 6;
      break;
    }
    const Measures q = measures(p);
    const double rp = q.rp, ru = q.ru, rdl = q.rd;
    if (q.merit < bestmerit) keep_best(p, it);
    if (rp < tol && ru < tol && rdl < tol && p.relgap < tol) {
      status = 1;
      break;
    }
    const double nx = barstart_norm_inf(p.x.p, p.N, p.clk);
    const double ny = std::max(barstart_norm_inf(p.y.p, p.m, p.clk), barstart_norm_inf(p.z.p, p.N, p.clk));
    if (it > 5 && ny > 1e12 * ystart && rp > tol) {
      status = 3;
      break;
    }
    if (it > 5 && nx > 1e12 * xstart && rdl > tol) {
      status = 2;
      break;
    }
    if (it >= itlim) {
      status = 10;
      if (p.display > 0)
        message_printf(p.env, env_results_channel(p.env), " Barrier iteration limit exceeded.\n");
      break;
    }
    const int h = callback_check_termination(p.env);
    if (h != 0) {
      if (p.display > 0)
        message_printf(p.env, env_results_channel(p.env),
                       h == 11 ? " Barrier time limit exceeded.\n" : " Barrier aborted.\n");
      status = h;
      break;
    }
    if (q.merit < 0.5 * stallmerit) {
      stallmerit = q.merit;
      stall = 0;
    } else if (++stall >= 30) {
      status = 6;
      break;
    }
    bestmerit = std::min(bestmerit, q.merit);
    ++it;
    compute_theta(p);
    if ((st = factorise(p)) != 0) return st;
    // Predictor.
    for (int32_t j = 0; j < p.N; ++j) {
      p.rxz[j] = p.hasl[j] ? -(p.x[j] - p.lo[j]) * p.z[j] : 0.0;
      p.rws[j] = p.hasu[j] ? -p.w[j] * p.s[j] : 0.0;
    }
    if ((st = direction(p, p.ax.p, p.ay.p, p.az.p, p.aw.p, p.as.p)) != 0) return st;
    double ap = 1.0, ad = 1.0;
    ratios(p, p.ax.p, p.az.p, p.aw.p, p.as.p, &ap, &ad);
    const double muaff = trial_mu(p, ap, ad, p.ax.p, p.az.p, p.aw.p, p.as.p);
    double sigma = p.mu > 0.0 ? std::pow(muaff / p.mu, 3.0) : 0.0;
    sigma = std::min(1.0, std::max(0.0, sigma));
    // Corrector with the second-order term.
    const double target = sigma * p.mu;
    for (int32_t j = 0; j < p.N; ++j) {
      p.rxz[j] = p.hasl[j] ? target - (p.x[j] - p.lo[j]) * p.z[j] - p.ax[j] * p.az[j] : 0.0;
      p.rws[j] = p.hasu[j] ? target - p.w[j] * p.s[j] - p.aw[j] * p.as[j] : 0.0;
    }
    if ((st = direction(p, p.dx.p, p.dy.p, p.dz.p, p.dw.p, p.ds.p)) != 0) return st;
    ratios(p, p.dx.p, p.dz.p, p.dw.p, p.ds.p, &ap, &ad);
    // Step factor: cautious far from the optimum, close to 1 near it.
    const double eta = std::max(0.9, std::min(0.9999, 1.0 - 0.1 * std::sqrt(p.mu > 0 ? p.mu : 0.0)));
    ap = std::min(1.0, eta * ap);
    ad = std::min(1.0, eta * ad);
    if (p.equal_steps) ap = ad = std::min(ap, ad);
    for (int32_t j = 0; j < p.N; ++j) {
      if (!p.active[j]) continue;
      p.x[j] += ap * p.dx[j];
      if (p.hasl[j]) p.z[j] += ad * p.dz[j];
      if (p.hasu[j]) {
        p.w[j] += ap * p.dw[j];
        p.s[j] += ad * p.ds[j];
      }
    }
    for (int32_t i = 0; i < p.m; ++i) p.y[i] += ad * p.dy[i];
    detclock_charge(p.clk, uint64_t(4 * p.N));
    residuals(p);
  }
  out->itcnt = it;
  // Non-optimal endings report the best iterate seen; one that meets the
  // tolerances is optimal.
  if (status == 6 || status == 2 || status == 3) {
    restore_best(p);
    const Measures q = measures(p);
    if (status == 6 && finite_iterate(p) && q.rp < tol && q.ru < tol && q.rd < tol && p.relgap < tol)
      status = 1;
  }
  const Measures q = measures(p);
  out->pfeas = q.rp < 1e-8 && q.ru < 1e-8;
  out->dfeas = q.rd < 1e-8;
  out->nearfeasible = q.rp < 1e-6 && q.rd < 1e-6;
  if (status == 1) out->pfeas = out->dfeas = 1;
  if (finite_iterate(p)) write_results(p, out);
  return status;
}

}  // namespace

double barstart_norm1(const double *v, int64_t n, DetClock *clk) {
  double s = 0.0;
  for (int64_t i = 0; i < n; ++i) s += std::fabs(v[i]);
  if (clk != nullptr) detclock_charge(clk, uint64_t(n));
  return s;
}

double barstart_norm_inf(const double *v, int64_t n, DetClock *clk) {
  double s = 0.0;
  for (int64_t i = 0; i < n; ++i) s = std::max(s, std::fabs(v[i]));
  if (clk != nullptr) detclock_charge(clk, uint64_t(n));
  return s;
}

int barpdpc_driver(ZLVENV *env, ZLVLP *lp, BarrierOutput *out) {
  if (lp == nullptr || lp->lpdata == nullptr || out == nullptr) return 1009;
  LpData *d = lp->lpdata;
  int st = 0;
  if (d->matend == nullptr && (st = load_build_column_ends(env, lp)) != 0) return st;
  // A model an earlier run left behind is not resumed: start afresh.
  if (lp->barrier != nullptr) barinit_model_free(env, &lp->barrier);
  Ipm p;
  p.env = env;
  p.lp = lp;
  p.clk = barinit_clock(env);
  p.alloc = barinit_alloc(env);
  p.display = zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1);
  out->solstat = 0;
  out->objval = 0.0;
  out->pfeas = out->dfeas = 0;
  out->itcnt = 0;
  int status = run(p, out);
  barinit_model_free(env, &p.model);
  if (status == 6) {
    // Separate primal and dual steps lost their way: start again with one
    // step length for both, which is slower but keeps the two sides in
    // step. The iterations of both runs count.
    const int64_t first = out->itcnt;
    Ipm q;
    q.env = env;
    q.lp = lp;
    q.clk = p.clk;
    q.alloc = p.alloc;
    q.display = p.display;
    q.equal_steps = true;
    status = run(q, out);
    barinit_model_free(env, &q.model);
    out->itcnt += first;
  }
  return status;
}
