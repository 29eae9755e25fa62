#include "zelvo/qp/qppreso_sep.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#include <algorithm>

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/edinit.h"
#include "zelvo/barrier/qldl.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/qp/qpfactor.h"
#include "zelvo/qp/qppsd.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// An indefinite objective is reported and refused (-5002); the advice on
// the optimality targets goes to the warning channel unless hidden 1125.
int refuse_indefinite(ZLVENV *env, bool h1125, bool mip = false) {
  qpfactor_report_nonconvex(env);
  if (!h1125)
    message_printf(env, env_warning_channel(env),
                   mip ? "MIQP with an indefinite objective can be solved\n"
                         "to global optimality with optimality target 3.\n"
                       : "QP with an indefinite objective can be solved\n"
                         "to local optimality with optimality target 2,\n"
                         "or to global optimality with optimality target 3.\n");
  return -5002;
}

// Appends to the state: new columns each with an own -1 entry in a new row,
// coefficients of existing columns written into their reserved room.
struct Builder {
  PresolveState *ps;
  const ZLVLP *lp;
  double tau;
  int64_t at;          // running entry position
  int32_t n0, m0;      // counts before the step
  int32_t added = 0;   // columns (= rows) added
  int64_t *limit = nullptr;  // per state column: end of its reserved room
  int st = 0;
  uint64_t work = 0;

  int32_t row() const { return m0 + added; }

  // A new column with room for extra entries after its own; returns its
  // index, or -1 after a capacity failure.
  int32_t column(double lo, double up, double diag, int32_t extra) {
    const int32_t j = n0 + added;
    if (st != 0) return -1;
    if (j >= ps->col_capacity || m0 + added >= ps->row_capacity || at + 1 + extra > ps->nnz_capacity) {
      st = 1012;
      return -1;
    }
    const int32_t r = m0 + added;
    ps->col_start[j] = at;
    ps->col_rowidx[at] = r;
    ps->col_value[at] = -1.0;
    ps->col_count[j] = 1;
    ps->col_end[j] = at + 1;
    limit[j] = at + 1 + extra;
    at += 1 + extra;
    ps->lb[j] = lo;
    ps->ub[j] = up;
    ps->obj[j] = 0.0;
    ps->q_diag[j] = diag;
    if (ps->ctype != nullptr) ps->ctype[j] = 'C';
    ps->col_code[j] = 0;
    if (ps->col_lock != nullptr) ps->col_lock[j] |= PRESOLVE_LOCK_QOBJ;
    ps->rhs[r] = 0.0;
    ps->sense[r] = 'E';
    ps->row_code[r] = 0;
    ps->row_count[r] = 1;
    ++added;
    work += 4;
    return j;
  }
  // Coefficient v of state column j in row r, dropped at or below tau.
  void put(int32_t j, int32_t r, double v) {
    if (st != 0 || !(std::fabs(v) > tau)) return;
    if (ps->col_end[j] >= limit[j]) {
      st = 1012;
      return;
    }
    const int64_t e = ps->col_end[j]++;
    ps->col_rowidx[e] = r;
    ps->col_value[e] = v;
    ++ps->col_count[j];
    ++ps->row_count[r];
    ++work;
  }
};

}  // namespace

void qppreso_factor_layout(const ZLVLP *lp, const int32_t **map, const int32_t **counts) {
  const QpBlock *qp = lp != nullptr ? lp->qpdata : nullptr;
  const QMatrix *q = qp != nullptr ? qp->q : nullptr;
  *map = q != nullptr ? q->qpos : nullptr;
  *counts = q != nullptr && !q->diagonal && qp->factor != nullptr ? qp->factor->sigcount : nullptr;
}

void nbd_factor_layout(const ZLVLP *lp, const int32_t **map, const int32_t **counts) {
  nb_qfactor_arrays(const_cast<ZLVLP *>(lp), map, counts);
}

void qppreso_name_added(char **colnames, char *colstore, int32_t ncols, char **rownames, char *rowstore,
                        int32_t nrows, int32_t k) {
  auto name = [&](char **names, char *store, int32_t count, const char *fmt) {
    if (store == nullptr || names == nullptr) return;
    char *p = store;
    if (count > 0 && names[count - 1] != nullptr) p = names[count - 1] + std::strlen(names[count - 1]) + 1;
    for (int32_t t = 0; t < k; ++t) {
      const int len = std::sprintf(p, fmt, static_cast<long long>(t));
      names[count + t] = p;
      p += len + 1;
    }
  };
  name(colnames, colstore, ncols, "QY%lld");
  name(rownames, rowstore, nrows, "QR%lld");
}

int qppreso_separable_q(ZLVLP *lp, PresolveState *ps, DetClock *clock, double tau) {
  const QpBlock *qp = lp->qpdata;
  const QMatrix *q = qp != nullptr ? qp->q : nullptr;
  if (q == nullptr || ps->q_diag == nullptr || ps->q_linearize) return 0;
  const int32_t n = ps->ncols;
  const double s = ps->obj_sense;
  if (q->diagonal || (!ps->q_by_cholesky && !ps->q_by_ldl)) {
    // Diagonal form: the problem's diagonal over the state's own columns.
    const int32_t own = std::min(n, lp->lpdata->cols);
    for (int32_t j = 0; j < n; ++j) {
      ps->q_diag[j] = j < own ? q->diag[j] : 0.0;
      if (ps->q_diag[j] != 0.0 && ps->col_lock != nullptr) ps->col_lock[j] |= PRESOLVE_LOCK_QOBJ;
    }
    if (clock != nullptr) detclock_charge(clock, uint64_t(n) + 1);
    return 0;
  }
  const int32_t *map = nullptr, *counts = nullptr;
  if (ps->q_by_ldl) nbd_factor_layout(lp, &map, &counts);
  else qppreso_factor_layout(lp, &map, &counts);
  const int32_t K = q->nquad;
  std::vector<int64_t> limit(size_t(ps->col_capacity > 0 ? ps->col_capacity : 1), 0);
  Builder b{ps, lp, tau, ps->nnz, n, ps->nrows};
  b.limit = limit.data();
  for (int32_t j = 0; j < n; ++j) {
    ps->q_diag[j] = 0.0;
    limit[size_t(j)] = ps->col_end[j];
  }
  // The reserved room of each quadratic column ends it.
  for (int32_t p = 0; p < K; ++p) {
    const int32_t j = q->qlist[p];
    if (j >= n) continue;
    const int32_t r = counts != nullptr ? counts[p] : 0;
    ps->col_end[j] -= r;
  }
  if (ps->q_by_cholesky) {
    const QFactor *f = qp->factor;
    if (f == nullptr || f->sparse == nullptr) return 1012;
    std::vector<double> val(size_t(K > 0 ? K : 1));
    FactorRequest req;
    req.factor = f->sparse;
    req.qdata = const_cast<QpBlock *>(qp);
    req.aux = s;
    for (int32_t k = 0; k < K && b.st == 0; ++k) {
      int32_t cnt = 0;
      const int32_t *pos = nullptr;
      qpfactor_getcol(&req, k, &cnt, &pos, val.data(), clock);
      const double d = cnt > 0 ? val[0] : 0.0;
      const double W = d >= 0.0 ? std::sqrt(d) : 0.0;
      const int32_t r = b.row();
      if (W > tau) {
        if (b.column(-1e20, 1e20, s, 0) < 0) break;
        // The pivot's own column takes W (unit diagonal of L), the others W*L.
        for (int32_t t = 0; t < cnt; ++t) {
          const int32_t lpos = f->ordering[pos[t]];
          b.put(q->qlist[lpos], r, t == 0 ? W : W * val[t]);
        }
      } else {
        if (b.column(0.0, 0.0, s, 0) < 0) break;
      }
    }
  } else {
    const QLdlFactor *f = qp->ldl;
    if (f == nullptr) return 1012;
    for (int32_t sn = 0; sn < f->nsuper && b.st == 0; ++sn) {
      const int32_t ld = f->sn_rows[sn], nc = f->sn_cols[sn];
      const int32_t *idx = f->sn_index[sn], *pt = f->pivtype[sn];
      const double *blk = f->sn_block[sn];
      if (pt == nullptr) continue;
      auto col_of = [&](int32_t r) { return q->qlist[idx[r]]; };
      for (int32_t j = 0; j < nc && b.st == 0;) {
        const double *cj = blk + int64_t(j) * ld;
        if (pt[j] == 1) {
          const double d = cj[j];
          if (std::sqrt(std::fabs(d)) > tau) {
            const int32_t r = b.row();
            if (b.column(-1e20, 1e20, d * s, 0) < 0) break;
            b.put(col_of(j), r, 1.0);
            for (int32_t i = j + 1; i < ld; ++i) b.put(col_of(i), r, cj[i]);
          }
          j += 1;
        } else if (pt[j] == 2 && j + 1 < nc) {
          const double *cj1 = cj + ld;
          const double a = cj[j], bb = cj[j + 1], c = cj1[j + 1], det = a * c - bb * bb;
          double l1, l2, e11, e12, e21, e22;
          nb_eigen2x2(&l1, &l2, &e11, &e12, &e21, &e22, a, bb, c);
          const bool s1 = std::sqrt(std::fabs(l1)) > tau, s2 = std::sqrt(std::fabs(l2)) > tau;
          if (det != 0.0) {
            const bool z1 = (s1 && std::fabs(e11) > tau) || (s2 && std::fabs(e21) > tau);
            const bool z2 = (s1 && std::fabs(e12) > tau) || (s2 && std::fabs(e22) > tau);
            const int32_t uses1 = (s1 && std::fabs(e11) > tau) + (s2 && std::fabs(e21) > tau);
            const int32_t uses2 = (s1 && std::fabs(e12) > tau) + (s2 && std::fabs(e22) > tau);
            int32_t zc1 = -1, zc2 = -1, zr1 = -1, zr2 = -1;
            if (z1) {
              zr1 = b.row();
              zc1 = b.column(-1e20, 1e20, 0.0, uses1);
              b.put(col_of(j), zr1, 1.0);
              for (int32_t i = j + 2; i < ld; ++i) b.put(col_of(i), zr1, (cj[i] * c - cj1[i] * bb) / det);
            }
            if (z2 && b.st == 0) {
              zr2 = b.row();
              zc2 = b.column(-1e20, 1e20, 0.0, uses2);
              b.put(col_of(j + 1), zr2, 1.0);
              for (int32_t i = j + 2; i < ld; ++i) b.put(col_of(i), zr2, (cj1[i] * a - cj[i] * bb) / det);
            }
            auto wrow = [&](double lam, double ea, double eb) {
              if (b.st != 0) return;
              const int32_t r = b.row();
              if (b.column(-1e20, 1e20, lam * s, 0) < 0) return;
              if (zc1 >= 0) b.put(zc1, r, ea);
              if (zc2 >= 0) b.put(zc2, r, eb);
            };
            if (s1) wrow(l1, e11, e12);
            if (s2) wrow(l2, e21, e22);
          } else {
            // D is singular: each weighted square is built from the
            // eigenvector and W = L*D directly, e'L'x = e'x_block +
            // e'W'x_below / lambda, without D's inverse.
            auto wrow = [&](double lam, double ea, double eb) {
              if (b.st != 0) return;
              const int32_t r = b.row();
              if (b.column(-1e20, 1e20, lam * s, 0) < 0) return;
              b.put(col_of(j), r, ea);
              b.put(col_of(j + 1), r, eb);
              for (int32_t i = j + 2; i < ld; ++i) b.put(col_of(i), r, (ea * cj[i] + eb * cj1[i]) / lam);
            };
            if (s1) wrow(l1, e11, e12);
            if (s2) wrow(l2, e21, e22);
          }
          j += 2;
        } else {
          j += 1;
        }
        b.work += uint64_t(ld - j);
      }
    }
  }
  if (b.st == 0) {
    qppreso_name_added(ps->col_names, ps->col_name_store, n, ps->row_names, ps->row_name_store, ps->nrows,
                       b.added);
    ps->ncols += b.added;
    ps->nrows += b.added;
    ps->cols_added += b.added;
    ps->nnz = b.at;
  }
  if (clock != nullptr) detclock_charge(clock, b.work + uint64_t(n) + 1);
  return b.st;
}

namespace {

// Whether Q is linear once its fixed columns are substituted; asked only
// when primal reductions may substitute them (REDUCE 1 or 3).
bool primal_fixed(ZLVENV *env, const ZLVLP *lp) {
  return (zlvparams_int_or(env, ZLV_PARAM_REDUCE, 3) & 1) != 0 && qp_q_allfixed(lp, detmt_env_clock(env));
}

// The LDL' factor of sense*Q, built with the barrier display off.
int build_ldl(ZLVENV *env, ZLVLP *lp) {
  const int display = zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1);
  ZLVsetintparam(env, ZLV_PARAM_BARDISPLAY, 0);
  const int st = nb_qfactor_build(env, lp);
  ZLVsetintparam(env, ZLV_PARAM_BARDISPLAY, display);
  return st != 0 ? preutil_limit_status_to_error(st) : 0;
}

// Room for the LDL' form of a non-diagonal Q; the factor is (re)built
// first unless the caller just built it.
int plan_ldl_form(ZLVENV *env, ZLVLP *lp, QpSepPlan *plan, bool built = false) {
  if (!built || lp->qpdata->ldl == nullptr) {
    const int st = build_ldl(env, lp);
    if (st != 0) return st;
  }
  QLdlFactor *f = lp->qpdata->ldl;
  if (f == nullptr) return 0;
  int32_t n2 = 0, nn1 = 0;
  nb_qfactor_rowcounts(f, detmt_env_clock(env), &n2, &nn1);
  // One column and row per 1x1 pivot, at most four per 2x2 block; the z
  // columns keep room for two entries of the rows of the w columns.
  const int64_t added = int64_t(f->dim) + 2 * int64_t(n2);
  if (added > 2147483647) return 1012;
  plan->form = 2;
  plan->rows = int32_t(added);
  plan->cols = int32_t(added);
  plan->entries = added + 4 * int64_t(n2) + f->l_nnz;
  return 0;
}

// A non-convex Q: refused with 5002 when hidden parameter 1125 is set
// (without the hint); with some Q column not fixed, 3003 under the global
// target and 5002 (with the hint) under a target other than the
// first-order one; otherwise kept,
// or put in the LDL' form while hidden parameter 1126 is above 1 (and some
// Q column is not fixed). The LDL' factor is built with the barrier display
// off.
int plan_indefinite(ZLVENV *env, ZLVLP *lp, QpSepPlan *plan) {
  const int display = zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1);
  const int32_t target = zlvparams_int_or(env, ZLV_PARAM_OPTIMALITYTARGET, 0);
  const bool h1125 = zlvparams_int_or(env, 1125, 0) != 0;
  const bool fixed = primal_fixed(env, lp);
  // The global target is the mixed-integer search's: a continuous problem
  // is refused with 3003 (the QP optimizers hand such a problem to that
  // search, which makes no state for it).
  if (!h1125 && !fixed && target == 3) return 3003;
  if (h1125 || (!fixed && target != 2)) {
    // The factor's pivots alone would refuse a semidefinite Q whose
    // elimination cancels; the refusal waits for the test that checks a
    // direction of negative curvature, as the optimizers' own does.
    int convex = 1;
    const int st = qpfactor_convex(env, lp, &convex);
    if (st != 0) return preutil_limit_status_to_error(st);
    plan->convex = convex != 0 ? 1 : 0;
    if (convex) return 0;
    return refuse_indefinite(env, h1125);
  }
  if (display > 0)
    message_printf(env, env_results_channel(env), "Note: Q in objective is not positive semi-definite.\n");
  // A diagonal Q is carried as it is.
  if (fixed || lp->qpdata->q->diagonal || zlvparams_int_or(env, 1126, 1) <= 1) return 0;
  return plan_ldl_form(env, lp, plan);
}

}  // namespace

namespace {

// Room for the factor form of a convex Q: one new column and row per
// order of the factor.
void plan_factor_form(const QFactor *f, QpSepPlan *plan) {
  plan->form = 1;
  plan->rows = f->order;
  plan->cols = f->order;
  plan->entries = int64_t(f->order) + f->nsig;
}

// The simplex modes take the factor form of a convex, non-diagonal Q while
// hidden parameter 1126 is above 1, and keep Q otherwise.
int plan_simplex_convex(ZLVENV *env, ZLVLP *lp, QpSepPlan *plan) {
  QpBlock *qp = lp->qpdata;
  if (qp->q->diagonal || zlvparams_int_or(env, 1126, 1) <= 1) return 0;
  if (qp->factor == nullptr) {
    const int st = qpfactor_compute(env, qp, lp->lpdata->objsen);
    if (st != 0) return preutil_limit_status_to_error(st);
  }
  const QFactor *f = qp->factor;
  if (f == nullptr || f->sparse == nullptr || f->sigcount == nullptr) return 0;
  plan_factor_form(f, plan);
  return 0;
}

// The simplex modes test Q strictly (the curvature-checked test of the QP
// simplex's direct path), also when every Q column is fixed. A non-convex
// Q is kept when every Q column is fixed while primal reductions may
// substitute them; otherwise it is refused (without the hint under hidden
// parameter 1125), and under the global target a continuous problem is
// answered with code 3003. With primal reductions off the fixed columns
// stay in the presolved problem, and such a Q is refused here where the
// direct path, which skips the test when every Q column is fixed, solves
// it.
int plan_simplex(ZLVENV *env, ZLVLP *lp, QpSepPlan *plan) {
  const bool h1125 = zlvparams_int_or(env, 1125, 0) != 0;
  int convex = 1;
  const int st = qpfactor_strict_convex(env, lp, &convex, false);
  if (st != 0) return preutil_limit_status_to_error(st);
  plan->strict = 1;
  plan->convex = convex != 0 ? 1 : 0;
  if (convex) return plan_simplex_convex(env, lp, plan);
  if (!h1125 && primal_fixed(env, lp)) {
    if (zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1) > 0)
      message_printf(env, env_results_channel(env), "Note: Q in objective is not positive semi-definite.\n");
    return 0;
  }
  if (!h1125 && zlvparams_int_or(env, ZLV_PARAM_OPTIMALITYTARGET, 0) == 3) return 3003;
  return refuse_indefinite(env, h1125);
}

}  // namespace

namespace {

// How the global target carries a non-convex, non-diagonal Q of a
// mixed-integer problem: ZLV_PARAM_QTOLININD 1 keeps it as a copy for the
// search to linearise (form 3), 0 rewrites it through its LDL' factor
// (form 2). Automatic (-1) looks at the factor's inertia: few negative
// pivots (fewer than 3, or under 5% of the columns) or none below -1e-6
// take the LDL' form, many the linearisation.
int plan_global_target(ZLVENV *env, ZLVLP *lp, QpSepPlan *plan) {
  const int32_t choice = zlvparams_int_or(env, ZLV_PARAM_QTOLININD, -1);
  if (choice == 1) {
    plan->form = 3;
    return 0;
  }
  if (choice == 0) return plan_ldl_form(env, lp, plan);
  const int st = build_ldl(env, lp);
  if (st != 0) return st;
  const QLdlFactor *f = lp->qpdata->ldl;
  if (f == nullptr) return 0;
  int32_t npos = 0, nneg = 0;
  double most = 0.0;
  nb_qfactor_inertia(f, detmt_env_clock(env), &npos, &nneg, &most, 0.0005);
  const int32_t cols = lp->lpdata->cols;
  if (nneg < 3 || most > -1e-6 || double(nneg) < 0.05 * double(cols)) return plan_ldl_form(env, lp, plan, true);
  plan->form = 3;
  return 0;
}

// A mixed-integer problem keeps Q. Under the first-order and the default
// targets no test is made; otherwise Q is tested strictly, and a
// non-convex Q is refused (hidden parameter 1125: without the hint; the
// simplex modes: with the MIQP hint) unless every Q column is fixed or the
// target is the global one, which keeps a diagonal Q and carries another
// as plan_global_target chooses.
int plan_mixed_integer(ZLVENV *env, ZLVLP *lp, int32_t mode, QpSepPlan *plan) {
  const bool h1125 = zlvparams_int_or(env, 1125, 0) != 0;
  const int32_t target = zlvparams_int_or(env, ZLV_PARAM_OPTIMALITYTARGET, 0);
  if (!h1125 && (target == 0 || target == 1)) return 0;
  int convex = 1;
  const int st = qpfactor_strict_convex(env, lp, &convex, false);
  if (st != 0) return preutil_limit_status_to_error(st);
  plan->strict = 1;
  plan->convex = convex != 0 ? 1 : 0;
  if (convex) return 0;
  if (h1125) return refuse_indefinite(env, true);
  const bool fixed = primal_fixed(env, lp);
  if (!fixed && target != 3) return refuse_indefinite(env, mode != 1 && mode != 2, true);
  // A diagonal Q stays in the diagonal form.
  const int s = fixed || lp->qpdata->q->diagonal ? 0 : plan_global_target(env, lp, plan);
  if (s == 0 && zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1) > 0)
    message_printf(env, env_results_channel(env), "Note: Q in objective is not positive semi-definite.\n");
  return s;
}

}  // namespace

int qppreso_sep_plan(ZLVENV *env, ZLVLP *lp, int32_t mode, QpSepPlan *plan) {
  *plan = QpSepPlan{};
  QpBlock *qp = lp->qpdata;
  const QMatrix *q = qp != nullptr ? qp->q : nullptr;
  if (q == nullptr || !ouris_is_qp(lp)) return 0;
  if (ouris_is_mip(lp)) return plan_mixed_integer(env, lp, mode, plan);
  if (mode == 1 || mode == 2) return plan_simplex(env, lp, plan);
  if (!q->diagonal && qp->factor == nullptr) {
    const int st = qpfactor_compute(env, qp, lp->lpdata->objsen);
    if (st != 0) return preutil_limit_status_to_error(st);
  }
  if (qpfactor_diag_convex(lp, 0, detmt_env_clock(env)) == 0) return plan_indefinite(env, lp, plan);
  plan->convex = 1;
  // A diagonal Q is carried as it is.
  if (q->diagonal) return 0;
  const QFactor *f = qp->factor;
  if (f == nullptr || f->sparse == nullptr || f->sigcount == nullptr) return 0;
  // A factor that had to lift a pivot above zero is reported.
  if (zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1) != 0 && f->sparse->pivmin < -1e-10 &&
      !primal_fixed(env, lp)) {
    ZLVCHNL *w = env_warning_channel(env);
    message_printf(env, w, "\nWarning:  diagonal perturbation of %.1e ", std::fabs(f->sparse->pivmin));
    message_printf(env, w, "required to create PSD Q.\n\n");
  }
  // Hidden parameter 1126 at 0 keeps Q.
  if (zlvparams_int_or(env, 1126, 1) <= 0) return 0;
  plan_factor_form(f, plan);
  return 0;
}

int qppreso_sep_load(ZLVENV *env, ZLVLP *lp, PresolveState *ps, int32_t form) {
  const QMatrix *q = lp->qpdata != nullptr ? lp->qpdata->q : nullptr;
  if (q == nullptr) return 0;
  Allocator *a = env->allocator;
  DetClock *clock = detmt_env_clock(env);
  const int32_t cc = ps->col_capacity, n = ps->ncols, own = std::min(n, lp->lpdata->cols);
  // Q does not go into dual forms.
  ps->dual_mode = -1;
  if (ps->col_lock == nullptr) {
    ps->col_lock = static_cast<int32_t *>(zlvsys_calloc(a, size_t(cc), sizeof(int32_t)));
    if (ps->col_lock == nullptr) return 1001;
  }
  ps->q_diag = static_cast<double *>(zlvsys_calloc(a, size_t(cc), sizeof(double)));
  if (ps->q_diag == nullptr) return 1001;
  const int32_t *map = nullptr, *counts = nullptr;
  if (form == 2) {
    ps->q_by_ldl = 1;
    nbd_factor_layout(lp, &map, &counts);
  } else {
    ps->q_by_cholesky = 1;
    qppreso_factor_layout(lp, &map, &counts);
  }
  if (map == nullptr || counts == nullptr) return 1012;
  // Room at the end of each quadratic column for its entries in the new
  // rows: columns move right, the last first, so nothing is overwritten.
  std::vector<int64_t> room(size_t(n > 0 ? n : 1), 0);
  int64_t extra = 0;
  for (int32_t j = 0; j < own; ++j) {
    if (map[j] >= 0) room[size_t(j)] = counts[map[j]];
    extra += room[size_t(j)];
  }
  for (int32_t j = 1; j < n; ++j)
    if (ps->col_start[j] < ps->col_end[j - 1]) return 1012;  // not stored in column order
  const int64_t used = n > 0 ? ps->col_end[n - 1] : 0;
  if (used + extra > ps->nnz_capacity) return 1012;
  int64_t shift = extra;
  for (int32_t j = n - 1; j >= 0; --j) {
    shift -= room[size_t(j)];
    const int64_t b = ps->col_start[j], e = ps->col_end[j];
    if (shift > 0 && e > b) {
      std::memmove(ps->col_rowidx + b + shift, ps->col_rowidx + b, size_t(e - b) * sizeof(int32_t));
      std::memmove(ps->col_value + b + shift, ps->col_value + b, size_t(e - b) * sizeof(double));
    }
    ps->col_start[j] = b + shift;
    ps->col_end[j] = e + shift + room[size_t(j)];
  }
  ps->nnz = used + extra;
  const int32_t m0 = ps->nrows;
  std::vector<int32_t> before(ps->col_count, ps->col_count + n);
  int st = qppreso_separable_q(lp, ps, clock, 1e-13);
  if (st != 0) return st;
  // Counts of the columns that gained entries and of the new ones; the
  // row-wise copy over all rows.
  for (int32_t j = 0; j < n; ++j)
    if (ps->col_count0[j] >= 0) ps->col_count0[j] += ps->col_count[j] - before[size_t(j)];
  for (int32_t j = n; j < ps->ncols; ++j) ps->col_count0[j] = ps->col_count[j];
  ps->col_start[ps->ncols] = ps->nnz;
  for (int32_t i = m0; i < ps->nrows; ++i) ps->row_end[i] = 0;
  preutil_transpose(ps->nrows, ps->ncols, ps->row_count, ps->col_start, ps->col_end, ps->col_rowidx, 0.0,
                    ps->col_value, ps->row_start, ps->row_end, ps->row_colidx, ps->row_value, clock);
  ps->q_nnz = q->nquad;
  ps->has_q = 1;
  detclock_charge(clock, 2 * uint64_t(ps->nnz) + uint64_t(ps->ncols) + 1);
  return 0;
}
