#include "zelvo/qp/socppre.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/gcagg.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/socpopt.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kInf = 1e20;

// How a column of the problem is held in the cone form: x = shift + sign*x'.
struct ColMap {
  int32_t col;   // column x' of the cone form
  double shift;
  double sign;
};

// The cone form under construction, column by column.
struct Form {
  std::vector<std::vector<std::pair<int32_t, double>>> cols;
  std::vector<double> obj, lb;
  std::vector<double> rhs;
  std::vector<char> sense;
  std::vector<std::vector<int32_t>> cones;  // members, head first
  int32_t add_col(double c, double l) {
    cols.emplace_back();
    obj.push_back(c);
    lb.push_back(l);
    return int32_t(cols.size() - 1);
  }
  int32_t add_row(char s, double b) {
    sense.push_back(s);
    rhs.push_back(b);
    return int32_t(rhs.size() - 1);
  }
  void put(int32_t row, int32_t col, double v) {
    if (v != 0.0) cols[size_t(col)].emplace_back(row, v);
  }
};

// Where each quadratic constraint's dual is read: the cone's head column in
// the cone form and the link rows that carry the problem's columns.
struct ConeOfConstraint {
  int32_t head = -1;
  int32_t firstrow = 0, endrow = 0;
};

// x'Sx = sum_k (F_k x)^2 over the listed columns, for a positive
// semidefinite S given by its entries; false when S is not (within
// tolerance) positive semidefinite.
bool factor_psd(int32_t k, std::vector<double> &S, std::vector<std::vector<double>> &F) {
  // LDL' with symmetric pivoting on the largest remaining diagonal.
  std::vector<int32_t> piv(static_cast<size_t>(k));
  for (int32_t i = 0; i < k; ++i) piv[size_t(i)] = i;
  double big = 0.0;
  for (int32_t i = 0; i < k; ++i) big = std::max(big, std::fabs(S[size_t(i) * k + i]));
  const double tol = 1e-10 * std::max(1.0, big);
  std::vector<double> A = S;
  auto at = [&](int32_t r, int32_t c) -> double & { return A[size_t(r) * k + c]; };
  for (int32_t p = 0; p < k; ++p) {
    int32_t best = p;
    for (int32_t i = p + 1; i < k; ++i)
      if (at(i, i) > at(best, best)) best = i;
    if (best != p) {
      for (int32_t c = 0; c < k; ++c) std::swap(at(p, c), at(best, c));
      for (int32_t r = 0; r < k; ++r) std::swap(at(r, p), at(r, best));
      std::swap(piv[size_t(p)], piv[size_t(best)]);
    }
    const double d = at(p, p);
    if (d < -tol) return false;
    if (d <= tol) {
      // The rest must vanish for a semidefinite matrix.
      for (int32_t r = p; r < k; ++r)
        for (int32_t c = p; c < k; ++c)
          if (std::fabs(at(r, c)) > 1e-8 * std::max(1.0, big)) return false;
      break;
    }
    std::vector<double> row(size_t(k), 0.0);
    const double sd = std::sqrt(d);
    for (int32_t c = p; c < k; ++c) row[size_t(piv[size_t(c)])] = at(p, c) / sd;
    for (int32_t r = p + 1; r < k; ++r) {
      const double f = at(r, p) / d;
      if (f == 0.0) continue;
      for (int32_t c = p + 1; c < k; ++c) at(r, c) -= f * at(p, c);
    }
    F.push_back(std::move(row));
  }
  return true;
}

// The entry past the constraints is the objective.
void report_nonconvex(ZLVENV *env, ZLVLP *lp, int32_t q) {
  char buffer[16];
  char name[300];
  if (q >= socpqry_numqconstrs(env, lp))
    std::snprintf(name, sizeof name, "objective");
  else
    std::snprintf(name, sizeof name, "'%.255s'", socpqry_qconstrname(lp, q, buffer));
  if (const char *fmt = error_format(env, 5002)) message_printf(env, env_error_channel(env), fmt, name);
  message_printf(env, env_error_channel(env), "\n");
}

template <class T>
T *copy_out(Allocator *a, const std::vector<T> &v) {
  auto *p = static_cast<T *>(zlvsys_malloc(a, (v.empty() ? 1 : v.size()) * sizeof(T)));
  if (p != nullptr && !v.empty()) std::memcpy(p, v.data(), v.size() * sizeof(T));
  return p;
}

}  // namespace

bool socppre_has_qobj(const ZLVLP *lp) {
  const QMatrix *q = lp->qpdata != nullptr ? lp->qpdata->q : nullptr;
  return q != nullptr && q->nnz > 0;
}

namespace {
thread_local double objective_scale = 1.0;
}  // namespace

double socppre_objective_scale() { return objective_scale; }

void socppre_set_objective_scale(double scale) { objective_scale = scale > 0.0 ? scale : 1.0; }

double socppre_objective_quadratic(const ZLVLP *lp, const double *x) {
  if (!socppre_has_qobj(lp) || x == nullptr) return 0.0;
  return 0.5 * double(lp->lpdata->objsen) * qppreso_xqx(lp, x, detmt_dummy_clock());
}

namespace {

int solve_form(ZLVENV *env, ZLVLP *lp);

// Whether a quadratic equality keeps a product once columns fixed by their
// bounds are substituted (when they will be).
bool has_quadratic_equality(ZLVENV *env, const ZLVLP *lp) {
  int32_t preind = 1, reduce = 3, keep = 1;
  zlvparams_get_int(env, ZLV_PARAM_PREIND, &preind);
  zlvparams_get_int(env, ZLV_PARAM_REDUCE, &reduce);
  zlvparams_get_int(env, ZLV_PARAM_CALCQCPDUALS, &keep);
  const bool primal =
      lp->probtype != ZLV_PROB_NODEQCP && preind != 0 && (reduce & 1) != 0 && keep != 2;
  const LpData *d = lp->lpdata;
  auto fixed = [&](int32_t j) { return primal && d->ub[j] - d->lb[j] <= 1e-10; };
  const QConstrBlock *qb = lp->qcdata;
  for (int32_t q = 0; qb != nullptr && q < qb->count; ++q) {
    const QConstr *c = qb->records[q];
    if (c->sense != 'E') continue;
    for (int64_t e = 0; e < c->quadcnt; ++e)
      if (c->quadval[e] != 0.0 && !fixed(c->quadrow[e]) && !fixed(c->quadcol[e])) return true;
  }
  return false;
}

// Quadratic equalities have no cone form: the presolve's aggregation
// takes the columns they define out of a working copy, which is solved
// instead. The columns come back through the definitions the aggregation
// put on the copy's reformulation list (newest first); the rows of the
// copy are not the problem's, so the solution holds no duals.
int solve_aggregated(ZLVENV *env, ZLVLP *lp) {
  LpData *d = lp->lpdata;
  const int32_t n0 = d->cols, m0 = d->rows;
  int st = 0;
  ZLVLP *copy = load_cloneprob(env, lp, &st);
  if (copy == nullptr) return st != 0 ? st : 1001;
  st = cache_sync_lp(env, copy);
  // Definitions the copy may have carried over are not this solve's.
  const ReformulationRecord *before = copy->attach_tail;
  if (st == 0) st = gcagg_presolve(env, copy, 0);
  if (st == 1) {
    // A definition would raise a degree above two.
    const QConstrBlock *qb = lp->qcdata;
    int32_t q = 0;
    while (q < qb->count && qb->records[q]->sense != 'E') ++q;
    report_nonconvex(env, lp, q);
    st = -5002;
  }
  if (st == 0) st = solve_form(env, copy);
  const SolutionRecord *rs = copy->solution;
  if (st == 0 && (rs == nullptr || rs->x == nullptr)) st = 1217;
  Allocator *a = env->allocator;
  if (st == 0) st = load_set_solution(env, lp, 4);
  if (st == 0) {
    SolutionRecord *s = lp->solution;
    zlvsys_free(a, &s->owned);
    const int32_t wn = std::max(d->wcols, n0), cap = std::max(wn, 1), rr = std::max(m0, 1);
    const int32_t nc = std::max(copy->lpdata->cols, n0);
    auto *block = static_cast<double *>(zlvsys_calloc(a, size_t(cap) + size_t(rr) + size_t(nc), sizeof(double)));
    if (block == nullptr) st = 1001;
    if (st == 0) {
      s->owned = block;
      s->x = block;
      s->slack = block + cap;
      double *cx = block + cap + rr;
      for (int32_t j = 0; j < copy->lpdata->cols; ++j) cx[j] = rs->x[j];
      for (ReformulationRecord *r = copy->attach_tail; st == 0 && r != nullptr && r != before; r = r->prev)
        if (r->ops != nullptr && r->ops->uncrush != nullptr) st = r->ops->uncrush(env, r->data, cx, 0);
      for (int32_t j = 0; j < n0; ++j) s->x[j] = cx[j];
      std::vector<double> act(size_t(m0), 0.0);
      for (int32_t j = 0; j < n0; ++j)
        for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p)
          act[size_t(d->matind[p])] += d->matval[p] * s->x[j];
      for (int32_t i = 0; i < m0; ++i)
        s->slack[i] = d->sense[i] == 'G' ? act[size_t(i)] - d->rhs[i] : d->rhs[i] - act[size_t(i)];
      for (int32_t j = n0; j < wn; ++j) {
        const int32_t i = d->matind[d->matbeg[j]];
        s->x[j] = act[size_t(i)] - d->rhs[i];
      }
      s->dcol = nullptr;
      s->drow[0] = nullptr;
      s->pfeas = rs->pfeas;
      s->dfeas = rs->dfeas;
      s->dscalar[0] = preutil_objective_value(lp, s->x, detmt_env_clock(env));
      s->lscalar[QUERY_CNT_BARRIER] = rs->lscalar[QUERY_CNT_BARRIER];
      s->available = 1;
      lp->solstat = copy->solstat;
    }
    if (st != 0) load_free_solution_arrays(env, lp);
  }
  load_freeprob(env, &copy);
  return st;
}

}  // namespace

bool socppre_has_quadratic_equality(ZLVENV *env, const ZLVLP *lp) { return has_quadratic_equality(env, lp); }

void socppre_drop_duals(ZLVENV *env, SolutionRecord *s) {
  Allocator *a = env->allocator;
  s->dcol = nullptr;
  s->drow[0] = nullptr;
  for (int32_t q = 0; q < s->qcvec_count; ++q) {
    zlvsys_free(a, &s->qcvec[q].indices);
    zlvsys_free(a, &s->qcvec[q].values);
  }
  zlvsys_free(a, &s->qcvec);
  s->qcvec_count = 0;
}

int socppre_solve(ZLVENV *env, ZLVLP *lp) {
  load_prepare_for_change(env, lp);
  if (has_quadratic_equality(env, lp)) return solve_aggregated(env, lp);
  return solve_form(env, lp);
}

namespace {

int solve_form(ZLVENV *env, ZLVLP *lp) {
  LpData *d = lp->lpdata;
  const int32_t n0 = d->cols, m0 = d->rows;
  const QConstrBlock *qb = lp->qcdata;
  const int32_t nq = qb != nullptr ? qb->count : 0;
  const double objsen = double(d->objsen);
  // The constraints normalised to a'x + x'Qx <= b and classified: entries
  // that are not convex are refused here. With presolve and primal
  // reductions on, columns fixed by their bounds are substituted out (not
  // at nodes of a search, whose duals the search reads); a substitution
  // leaves the solution without duals.
  int32_t preind = 1, reduce = 3, keep = 1;
  zlvparams_get_int(env, ZLV_PARAM_PREIND, &preind);
  zlvparams_get_int(env, ZLV_PARAM_REDUCE, &reduce);
  zlvparams_get_int(env, ZLV_PARAM_CALCQCPDUALS, &keep);
  const bool node = lp->probtype == ZLV_PROB_NODEQCP;
  struct InputGuard {
    ZLVENV *env;
    ConeInput *ci = nullptr;
    ~InputGuard() { socppre_freeinput(env, &ci); }
  } in{env};
  auto *flags = static_cast<PresolveState *>(zlvsys_calloc(env->allocator, 1, sizeof(PresolveState)));
  if (flags == nullptr) return 1001;
  int primal = !node && preind != 0 && (reduce & 1) != 0 && keep != 2 ? 1 : 0;
  int st0 = 0;
  for (int pass = 0; pass < 2; ++pass) {
    flags->qcp_duals = node ? 1 : keep;
    flags->no_qcp_duals = flags->qcp_duals == 0 ? 1 : 0;
    socppre_freeinput(env, &in.ci);
    st0 = socppre_copyqconstrs(env, lp, socppre_has_qobj(lp) ? 1 : 0, nq, n0, &in.ci, primal, nullptr,
                               nullptr, flags);
    // This form reads each constraint's sense from the problem (an
    // equality left with quadratic terms is refused below, one left linear
    // is an equality row): its entries are classified as inequalities.
    for (int32_t q = 0; st0 == 0 && q < in.ci->nentries; ++q) in.ci->entries[q]->sense = 'L';
    int objcone = 0;
    if (st0 == 0) st0 = socppre_classify(env, lp, nullptr, nullptr, 0, in.ci, flags, &objcone);
    // Found infeasible by the substitution: the barrier tells it on the
    // whole problem.
    if (st0 == 1117 && primal) {
      primal = 0;
      continue;
    }
    // A limit reached while a part was factored: the entries as they are,
    // the barrier stops at the same limit.
    if (st0 > 0 && st0 < 1000 && pass == 0) {
      primal = 0;
      pass = 1;
      flags->no_qcp_duals = flags->qcp_duals == 0 ? 1 : 0;
      socppre_freeinput(env, &in.ci);
      st0 = socppre_copyqconstrs(env, lp, 0, nq, n0, &in.ci, 0, nullptr, nullptr, flags);
    }
    break;
  }
  bool duals = flags->no_qcp_duals == 0;
  double feastol = 1e-6;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &feastol);
  zlvsys_free(env->allocator, &flags);
  if (st0 != 0) return st0;
  Form F;
  F.obj.reserve(size_t(n0));
  // Columns that a constraint of squares uses as they are: a coefficient of
  // exactly 1 (a member, 1) or -1 (the head, 2, a column at or above 0), at
  // the column's first such use; owner is that constraint.
  std::vector<int8_t> direct(static_cast<size_t>(n0), 0);
  std::vector<int32_t> owner(static_cast<size_t>(n0), -1);
  for (int32_t q = 0; q < nq; ++q) {
    const QConstr *c = in.ci->entries[q];
    if (c->quadcnt == 0 || qb->records[q]->sense == 'E') continue;
    bool diag = true;
    int32_t nneg = 0;
    for (int64_t t = 0; t < c->quadcnt; ++t) {
      diag = diag && c->quadrow[t] == c->quadcol[t];
      if (c->quadval[t] < 0.0) ++nneg;
    }
    const bool headed = nneg == 1 && c->lincnt == 0 && c->rhs <= 0.0;
    if (!diag || !(headed || nneg == 0)) continue;
    for (int64_t t = 0; t < c->quadcnt; ++t) {
      const int32_t j = c->quadcol[t];
      if (owner[size_t(j)] >= 0) continue;
      if (c->quadval[t] == 1.0) direct[size_t(j)] = 1;
      else if (c->quadval[t] == -1.0 && headed && d->lb[j] >= 0.0) direct[size_t(j)] = 2;
      else continue;
      owner[size_t(j)] = q;
    }
  }
  // With presolve on, the cones over the problem's own columns tighten
  // their bounds, and a cone resolved into bounds leaves the form (without
  // duals then). Found infeasible, the barrier tells it on the whole
  // problem.
  std::vector<double> LB(d->lb, d->lb + n0), UB(d->ub, d->ub + n0);
  std::vector<int8_t> resolved(static_cast<size_t>(nq), 0);
  if (primal && nq > 0) {
    std::vector<int32_t> entrymap(static_cast<size_t>(nq), -1);
    std::vector<int32_t> coneentry, colcnt(static_cast<size_t>(n0), 0), conelist(static_cast<size_t>(n0), 0);
    std::vector<int64_t> colbeg(static_cast<size_t>(n0) + 1);
    std::vector<double> constant(static_cast<size_t>(nq), 0.0);
    for (int32_t q = 0; q < nq; ++q) {
      const QConstr *c = in.ci->entries[q];
      bool own = c->quadcnt > 0 && c->lincnt == 0 && qb->records[q]->sense != 'E';
      for (int64_t t = 0; t < c->quadcnt && own; ++t)
        own = c->quadrow[t] == c->quadcol[t] && owner[size_t(c->quadcol[t])] == q;
      if (!own) continue;
      entrymap[size_t(q)] = q;
      coneentry.push_back(q);
      constant[size_t(q)] = -c->rhs;
    }
    for (int32_t j = 0; j < n0; ++j) {
      colbeg[size_t(j)] = j;
      const int32_t q = owner[size_t(j)];
      if (q >= 0 && entrymap[size_t(q)] >= 0) {
        colcnt[size_t(j)] = 1;
        conelist[size_t(j)] = direct[size_t(j)] == 2 ? -q - 1 : q;
      }
    }
    colbeg[size_t(n0)] = n0;
    PresolveCones pc{nq, 0, n0, colbeg.data(), colcnt.data(), conelist.data(), constant.data(),
                     entrymap.data(), coneentry.data(), int32_t(coneentry.size()),
                     -1, nullptr, nullptr, 0, 0, 0};
    const std::vector<int32_t> cones = coneentry;
    int32_t moved = 0;
    std::vector<double> lb2 = LB, ub2 = UB;
    if (!cones.empty() && socppre_conebounds(env, &pc, d->ctype, nullptr, lb2.data(), ub2.data(), &moved, nullptr) == 0) {
      LB.swap(lb2);
      UB.swap(ub2);
      for (const int32_t q : cones) resolved[size_t(q)] = entrymap[size_t(q)] < 0 ? 1 : 0;
      if (moved > 0 || pc.dropped > 0) duals = false;
      // The columns of a resolved cone are ordinary columns again.
      for (int32_t j = 0; j < n0; ++j)
        if (owner[size_t(j)] >= 0 && resolved[size_t(owner[size_t(j)])]) {
          owner[size_t(j)] = -1;
          direct[size_t(j)] = 0;
        }
    }
  }
  // Columns onto [0, inf) or left free; columns used as they
  // are keep their values (a head from 0, a member free), their bounds
  // become rows.
  std::vector<ColMap> cmap(static_cast<size_t>(n0));
  double offset = d->objoffset;
  for (int32_t j = 0; j < n0; ++j) {
    const double l = LB[size_t(j)], u = UB[size_t(j)], c = d->obj[j];
    ColMap &cm = cmap[size_t(j)];
    if (direct[size_t(j)] != 0) {
      cm = {F.add_col(c, direct[size_t(j)] == 2 ? 0.0 : -kInf), 0.0, 1.0};
    } else if (l <= -kInf && u >= kInf) {
      // Free: the cone iteration carries it without a barrier term.
      cm = {F.add_col(c, -kInf), 0.0, 1.0};
    } else if (l <= -kInf) {
      cm = {F.add_col(-c, 0.0), u, -1.0};
      offset += c * u;
    } else {
      cm = {F.add_col(c, 0.0), l, 1.0};
      offset += c * l;
    }
  }
  // The problem's rows over x'.
  for (int32_t i = 0; i < m0; ++i) F.add_row(d->sense[i] == 'R' ? 'E' : d->sense[i], d->rhs[i]);
  for (int32_t j = 0; j < n0; ++j) {
    const ColMap &cm = cmap[size_t(j)];
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
      const int32_t i = d->matind[p];
      const double a = d->matval[p];
      F.put(i, cm.col, cm.sign * a);
      F.rhs[size_t(i)] -= a * cm.shift;
    }
  }
  // Ranged rows: a'x - r = low with 0 <= r <= width.
  for (int32_t i = 0; i < m0; ++i) {
    if (d->sense[i] != 'R') continue;
    const double rv = d->rngval != nullptr ? d->rngval[i] : 0.0;
    const double low = rv >= 0 ? d->rhs[i] : d->rhs[i] + rv;
    F.rhs[size_t(i)] += low - d->rhs[i];
    const int32_t r = F.add_col(0.0, 0.0);
    F.put(i, r, -1.0);
    const int32_t b = F.add_row('L', std::fabs(rv));
    F.put(b, r, 1.0);
  }
  // Finite upper bounds of shifted columns, the bounds of columns used as
  // they are.
  for (int32_t j = 0; j < n0; ++j) {
    const double l = LB[size_t(j)], u = UB[size_t(j)];
    if (direct[size_t(j)] != 0) {
      if (l > -kInf && (direct[size_t(j)] == 1 || l > 0.0)) {
        const int32_t b = F.add_row('G', l);
        F.put(b, cmap[size_t(j)].col, 1.0);
      }
      if (u < kInf) {
        const int32_t b = F.add_row('L', u);
        F.put(b, cmap[size_t(j)].col, 1.0);
      }
    } else if (l > -kInf && u < kInf) {
      const int32_t b = F.add_row('L', u - l);
      F.put(b, cmap[size_t(j)].col, 1.0);
    }
  }
  // A quadratic objective 1/2 x'Qx becomes s t with a new column t >= 0 and
  // the entry s 1/2 x'Qx - t <= 0 (s the objective sense) after the
  // constraints; its form below is -t/2 + h = 1/2, h - w = 1, which makes
  // h^2 - w^2 = t.
  const QMatrix *Q = socppre_has_qobj(lp) ? lp->qpdata->q : nullptr;
  std::vector<int32_t> oqr, oqc, oli;
  std::vector<double> oqv, olv;
  QConstr objq{};
  if (Q != nullptr) {
    for (int32_t j = 0; j < n0 && j < Q->colcap; ++j) {
      if (Q->diagonal) {
        if (Q->diag[j] != 0.0) {
          oqr.push_back(j);
          oqc.push_back(j);
          oqv.push_back(0.5 * objsen * Q->diag[j]);
        }
        continue;
      }
      for (int64_t p = Q->beg[j]; p < Q->beg[j] + Q->cnt[j]; ++p) {
        const int32_t r = Q->rowind[p];
        if (r < j || Q->val[p] == 0.0) continue;
        oqr.push_back(r);
        oqc.push_back(j);
        oqv.push_back((r == j ? 0.5 : 1.0) * objsen * Q->val[p]);
      }
    }
    const int32_t t = F.add_col(objsen, 0.0);
    cmap.push_back({t, 0.0, 1.0});
    oli.push_back(n0);
    olv.push_back(-1.0);
    objq.lincnt = 1;
    objq.linind = oli.data();
    objq.linval = olv.data();
    objq.quadcnt = int64_t(oqv.size());
    objq.quadrow = oqr.data();
    objq.quadcol = oqc.data();
    objq.quadval = oqv.data();
    objq.sense = 'L';
    objq.rhs = 0.0;
  }
  const int32_t nentries = nq + (Q != nullptr ? 1 : 0);
  // The quadratic constraints.
  std::vector<ConeOfConstraint> qcone(static_cast<size_t>(nentries));
  for (int32_t q = 0; q < nentries; ++q) {
    const QConstr *c = q < nq ? in.ci->entries[q] : &objq;
    const char sense = q < nq ? qb->records[q]->sense : 'L';
    const double sg = 1.0;
    if (q < nq && resolved[size_t(q)]) {
      // Its columns' bounds hold it.
      qcone[size_t(q)].firstrow = qcone[size_t(q)].endrow = int32_t(F.rhs.size());
      continue;
    }
    bool anyquad = false;
    for (int64_t e = 0; e < c->quadcnt && !anyquad; ++e) anyquad = c->quadval[e] != 0.0;
    if (!anyquad) {
      // Nothing quadratic is left: a linear row (of any sense), none for a
      // constraint left without terms that holds.
      ConeOfConstraint &lc = qcone[size_t(q)];
      lc.firstrow = lc.endrow = int32_t(F.rhs.size());
      if (c->lincnt == 0 && (sense == 'E' ? std::fabs(c->rhs) <= feastol : c->rhs >= -feastol))
        continue;
      const int32_t r = F.add_row(sense == 'E' ? 'E' : 'L', c->rhs);
      std::map<int32_t, double> a;
      for (int32_t t = 0; t < c->lincnt; ++t) a[c->linind[t]] += c->linval[t];
      for (const auto &[j, v] : a) {
        const ColMap &cm = cmap[size_t(j)];
        F.put(r, cm.col, v * cm.sign);
        F.rhs[size_t(r)] -= v * cm.shift;
      }
      lc.endrow = r + 1;
      continue;
    }
    if (sense == 'E') {
      report_nonconvex(env, lp, q);
      return -5002;
    }
    double b = sg * c->rhs;
    // Distinct columns of the quadratic part: squares and products.
    std::vector<int32_t> colsq;
    std::map<int32_t, int32_t> local;
    for (int64_t e = 0; e < c->quadcnt; ++e)
      for (int32_t j : {c->quadrow[e], c->quadcol[e]})
        if (local.emplace(j, int32_t(colsq.size())).second) colsq.push_back(j);
    const int32_t k = int32_t(colsq.size());
    struct Off {
      int32_t r, c;
      double v;  // coefficient of x_r x_c
    };
    std::vector<double> diag(static_cast<size_t>(k), 0.0);
    std::vector<Off> off;
    std::vector<int32_t> offcount(static_cast<size_t>(k), 0);
    for (int64_t e = 0; e < c->quadcnt; ++e) {
      const int32_t r = local[c->quadrow[e]], t = local[c->quadcol[e]];
      const double v = sg * c->quadval[e];
      if (v == 0.0) continue;
      if (r == t) {
        diag[size_t(r)] += v;
      } else {
        off.push_back({r, t, v});
        ++offcount[size_t(r)];
        ++offcount[size_t(t)];
      }
    }
    // A lone negative square or a lone negative product heads the cone.
    int32_t hneg = -1, pa = -1, pb = -1, nneg = 0;
    for (int32_t i = 0; i < k; ++i)
      if (diag[size_t(i)] < 0.0) {
        hneg = i;
        ++nneg;
      }
    size_t pair_entry = 0;
    if (nneg == 0)
      for (size_t e = 0; e < off.size(); ++e) {
        const Off &o = off[e];
        if (o.v < 0.0 && diag[size_t(o.r)] == 0.0 && diag[size_t(o.c)] == 0.0 &&
            offcount[size_t(o.r)] == 1 && offcount[size_t(o.c)] == 1) {
          pa = o.r;
          pb = o.c;
          pair_entry = e;
          break;
        }
      }
    const bool lin = c->lincnt > 0;
    ConeOfConstraint &cc = qcone[size_t(q)];
    cc.firstrow = int32_t(F.rhs.size());
    // Members y = F x over the semidefinite part left after the head's
    // columns (skip) are set aside: a square root per lone square, the
    // factor of the coupled columns.
    auto add_members = [&](std::vector<int32_t> &members, int32_t skip1, int32_t skip2) {
      std::vector<std::vector<std::pair<int32_t, double>>> rows;
      std::vector<int32_t> coupled;
      std::vector<int32_t> where(static_cast<size_t>(k), -1);
      for (size_t e = 0; e < off.size(); ++e) {
        if ((pa >= 0 && e == pair_entry)) continue;
        const Off &o = off[e];
        for (int32_t i : {o.r, o.c}) {
          if (i == skip1 || i == skip2) return false;  // a product with the head
          if (where[size_t(i)] < 0) {
            where[size_t(i)] = int32_t(coupled.size());
            coupled.push_back(i);
          }
        }
      }
      for (int32_t i = 0; i < k; ++i) {
        if (i == skip1 || i == skip2 || where[size_t(i)] >= 0) continue;
        const double v = diag[size_t(i)];
        if (v < 0.0) return false;
        const int32_t j = colsq[size_t(i)];
        if (v == 1.0 && owner[size_t(j)] == q && direct[size_t(j)] == 1) {
          members.push_back(cmap[size_t(j)].col);
          continue;
        }
        if (v > 0.0) rows.push_back({{i, std::sqrt(v)}});
      }
      const int32_t kk = int32_t(coupled.size());
      if (kk > 0) {
        std::vector<double> S(size_t(kk) * size_t(kk), 0.0);
        for (int32_t t = 0; t < kk; ++t) S[size_t(t) * kk + t] = diag[size_t(coupled[size_t(t)])];
        for (size_t e = 0; e < off.size(); ++e) {
          if ((pa >= 0 && e == pair_entry)) continue;
          const int32_t r = where[size_t(off[e].r)], t = where[size_t(off[e].c)];
          S[size_t(r) * kk + t] += 0.5 * off[e].v;
          S[size_t(t) * kk + r] += 0.5 * off[e].v;
        }
        std::vector<std::vector<double>> dense;
        if (!factor_psd(kk, S, dense)) return false;
        for (const auto &row : dense) {
          std::vector<std::pair<int32_t, double>> sp;
          for (int32_t t = 0; t < kk; ++t)
            if (row[size_t(t)] != 0.0) sp.emplace_back(coupled[size_t(t)], row[size_t(t)]);
          rows.push_back(std::move(sp));
        }
      }
      for (const auto &row : rows) {
        // y - sum_j f_j x_j = 0 over x = shift + sign x'.
        const int32_t y = F.add_col(0.0, -kInf);
        const int32_t r = F.add_row('E', 0.0);
        F.put(r, y, 1.0);
        for (const auto &[t, f] : row) {
          const ColMap &cm = cmap[size_t(colsq[size_t(t)])];
          F.put(r, cm.col, -f * cm.sign);
          F.rhs[size_t(r)] += f * cm.shift;
        }
        members.push_back(y);
      }
      return true;
    };
    std::vector<int32_t> members;
    bool ok = true;
    if ((nneg == 1 || pa >= 0) && !lin && b <= 0.0) {
      // ||F x||^2 + |b| <= p x_h^2 (or p x_a x_b) with the head columns >= 0.
      // A head column may start just below zero (as the classification
      // allows); the head of the form starts at zero.
      auto nonneg = [&](int32_t i) { return LB[size_t(colsq[size_t(i)])] >= -1e-10; };
      const int32_t hc = nneg == 1 ? colsq[size_t(hneg)] : -1;
      const bool hdirect = hc >= 0 && owner[size_t(hc)] == q && direct[size_t(hc)] == 2;
      const int32_t h = hdirect ? cmap[size_t(hc)].col : F.add_col(0.0, 0.0);
      members.push_back(h);
      cc.head = h;
      if (nneg == 1) {
        ok = nonneg(hneg) && offcount[size_t(hneg)] == 0;
        if (!hdirect) {
          const double p = std::sqrt(-diag[size_t(hneg)]);
          const ColMap &cm = cmap[size_t(hc)];
          const int32_t r = F.add_row('E', p * cm.shift);
          F.put(r, h, 1.0);
          F.put(r, cm.col, -p * cm.sign);
        }
      } else {
        ok = nonneg(pa) && nonneg(pb);
        const double s = std::sqrt(-off[pair_entry].v) / 2.0;
        const int32_t g = F.add_col(0.0, -kInf);
        const ColMap &ca = cmap[size_t(colsq[size_t(pa)])], &cb = cmap[size_t(colsq[size_t(pb)])];
        const int32_t r1 = F.add_row('E', s * (ca.shift + cb.shift));
        F.put(r1, h, 1.0);
        F.put(r1, ca.col, -s * ca.sign);
        F.put(r1, cb.col, -s * cb.sign);
        const int32_t r2 = F.add_row('E', s * (ca.shift - cb.shift));
        F.put(r2, g, 1.0);
        F.put(r2, ca.col, -s * ca.sign);
        F.put(r2, cb.col, s * cb.sign);
        members.push_back(g);
      }
      if (ok) ok = add_members(members, nneg == 1 ? hneg : pa, nneg == 1 ? -1 : pb);
      if (ok && b < 0.0) {
        const int32_t w = F.add_col(0.0, -kInf);
        const int32_t r = F.add_row('E', std::sqrt(-b));
        F.put(r, w, 1.0);
        members.push_back(w);
      }
    } else if (nneg == 0 && !lin && b >= 0.0) {
      // ||F x||^2 <= b: a head h <= sqrt(b) over the members.
      const int32_t h = F.add_col(0.0, 0.0);
      members.push_back(h);
      cc.head = h;
      pa = pb = -1;
      ok = add_members(members, -1, -1);
      const int32_t r = F.add_row('L', std::sqrt(b));
      F.put(r, h, 1.0);
    } else if (nneg == 0) {
      // ||F x||^2 + a'x <= b: f^2 - g^2 = b - a'x through the rows
      // f + a'x/(2N) = (N^2 + b)/(2N) and f - g = N. N balances the rows'
      // entries: sqrt(max |a_j|), or sqrt(sqrt|b| max |a_j|) when b is not
      // 0, and at least 1.
      std::map<int32_t, double> a;
      for (int32_t t = 0; t < c->lincnt; ++t) a[c->linind[t]] += sg * c->linval[t];
      double amax = 0.0;
      for (const auto &[j, v] : a) amax = std::max(amax, std::fabs(v * cmap[size_t(j)].sign));
      double N = std::sqrt(amax);
      if (b != 0.0) N = std::sqrt(std::sqrt(std::fabs(b)) * amax);
      N = std::max(N, 1.0);
      if (c == &objq) N = socppre_objective_scale();  // 1 unless a repeated run scales it
      const int32_t f = F.add_col(0.0, 0.0), g = F.add_col(0.0, -kInf);
      members.push_back(f);
      cc.head = f;
      pa = pb = -1;
      ok = add_members(members, -1, -1);
      members.push_back(g);
      const int32_t r1 = F.add_row('E', (N * N + b) / (2.0 * N));
      const int32_t r2 = F.add_row('E', N);
      F.put(r1, f, 1.0);
      F.put(r2, f, 1.0);
      F.put(r2, g, -1.0);
      for (const auto &[j, v] : a) {
        const ColMap &cm = cmap[size_t(j)];
        F.put(r1, cm.col, 0.5 * v * cm.sign / N);
        F.rhs[size_t(r1)] -= 0.5 * v * cm.shift / N;
      }
    } else {
      ok = false;
    }
    if (!ok) {
      report_nonconvex(env, lp, q);
      return -5002;
    }
    cc.endrow = int32_t(F.rhs.size());
    F.cones.push_back(std::move(members));
  }
  // The private problem.
  Allocator *a = env->allocator;
  const int32_t n = int32_t(F.cols.size()), m = int32_t(F.rhs.size());
  std::vector<int64_t> beg(static_cast<size_t>(n));
  std::vector<int32_t> cnt(static_cast<size_t>(n));
  std::vector<int32_t> ind;
  std::vector<double> val, ub(size_t(n), kInf);
  for (int32_t j = 0; j < n; ++j) {
    beg[size_t(j)] = int64_t(ind.size());
    auto &col = F.cols[size_t(j)];
    std::sort(col.begin(), col.end());
    for (const auto &[r, v] : col) {
      ind.push_back(r);
      val.push_back(v);
    }
    cnt[size_t(j)] = int32_t(col.size());
  }
  std::vector<char> nm = {'c', 'o', 'n', 'e', '\0'};
  char *name = copy_out(a, nm);
  double *obj = copy_out(a, F.obj), *rhs = copy_out(a, F.rhs), *lb = copy_out(a, F.lb);
  double *ubp = copy_out(a, ub), *matval = copy_out(a, val);
  char *sense = copy_out(a, F.sense);
  int64_t *matbeg = copy_out(a, beg);
  int32_t *matcnt = copy_out(a, cnt), *matind = copy_out(a, ind);
  int st = 0;
  ZLVLP *R = load_problem_from_arrays(env, &st, &name, n, m, d->objsen, &obj, &rhs, &sense, &matbeg,
                                      &matcnt, &matind, &matval, &lb, &ubp, nullptr, nullptr,
                                      nullptr, std::max(n, 1), std::max(m, 1),
                                      std::max<int64_t>(int64_t(ind.size()), 1), nullptr);
  for (void **p : {(void **)&name, (void **)&obj, (void **)&rhs, (void **)&sense, (void **)&matbeg,
                   (void **)&matcnt, (void **)&matind, (void **)&matval, (void **)&lb, (void **)&ubp})
    zlvsys_free(a, p);
  if (R == nullptr) return st != 0 ? st : 1001;
  R->lpdata->objoffset = offset;
  for (const auto &mem : F.cones) {
    std::vector<int32_t> idx(mem.begin(), mem.end());
    std::vector<double> qv(mem.size(), 1.0);
    qv[0] = -1.0;
    st = socpload_addqconstr(env, R, 0, int64_t(idx.size()), 0.0, 'L', nullptr, nullptr, idx.data(),
                             idx.data(), qv.data(), nullptr);
    if (st != 0) break;
  }
  // The link rows pass their residuals on to the constraints of the
  // problem (squared): past the tolerance the run goes on while it keeps
  // halving its residuals (the refined mode), then stops as optimal.
  if (st == 0) {
    double refine = 0.0;
    zlvparams_get_dbl(env, 3032, &refine);
    if (refine == 0.0) zlvparams_set_dbl(env, 3032, 0.01);
    st = socpopt_opt_cone_form(env, R);
    if (refine == 0.0) zlvparams_set_dbl(env, 3032, 0.0);
  }
  // The solution of the problem from the cone form's.
  if (st == 0) {
    const SolutionRecord *rs = R->solution;
    st = load_set_solution(env, lp, 4);
    if (st == 0) {
      SolutionRecord *s = lp->solution;
      zlvsys_free(a, &s->owned);
      const int32_t wn = d->wcols, cap = std::max(wn, 1), rr = std::max(m0, 1);
      auto *block = static_cast<double *>(zlvsys_calloc(a, size_t(2 * (cap + rr)), sizeof(double)));
      if (block == nullptr) st = 1001;
      if (st == 0) {
        s->owned = block;
        s->x = block;
        s->dcol = block + cap;
        s->slack = block + 2 * cap;
        s->drow[0] = block + 2 * cap + rr;
        const double *rx = rs->x, *ry = rs->drow[0];
        for (int32_t j = 0; j < n0; ++j) {
          const ColMap &cm = cmap[size_t(j)];
          s->x[j] = cm.shift + cm.sign * rx[cm.col];
        }
        for (int32_t i = 0; i < m0; ++i) s->drow[0][i] = ry[i];
        // Activities, slacks and range columns from x.
        std::vector<double> act(size_t(m0), 0.0);
        for (int32_t j = 0; j < n0; ++j)
          for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p)
            act[size_t(d->matind[p])] += d->matval[p] * s->x[j];
        for (int32_t i = 0; i < m0; ++i)
          s->slack[i] = d->sense[i] == 'G' ? act[size_t(i)] - d->rhs[i] : d->rhs[i] - act[size_t(i)];
        for (int32_t j = n0; j < wn; ++j) {
          const int32_t i = d->matind[d->matbeg[j]];
          s->x[j] = act[size_t(i)] - d->rhs[i];
        }
        // Dual vector of each quadratic constraint: what its link rows
        // contribute to the stationarity of the problem's columns.
        s->qcvec = static_cast<SparseVec *>(zlvsys_calloc(a, size_t(std::max(nq, 1)), sizeof(SparseVec)));
        if (s->qcvec == nullptr) st = 1001;
        std::vector<double> qsum(size_t(n0), 0.0);
        if (st == 0) s->qcvec_count = nq;
        // Column of the cone form to its problem column (and sign).
        std::vector<int32_t> back(size_t(n), -1);
        for (int32_t j = 0; j < n0; ++j) back[size_t(cmap[size_t(j)].col)] = j;
        // Entries of the problem's columns in the link rows, by row.
        std::vector<std::vector<std::pair<int32_t, double>>> byrow(static_cast<size_t>(m));
        for (int32_t j = 0; j < n; ++j) {
          if (back[size_t(j)] < 0) continue;
          for (const auto &[r, coef] : F.cols[size_t(j)])
            if (r >= m0) byrow[size_t(r)].emplace_back(back[size_t(j)], coef);
        }
        std::vector<std::vector<int32_t>> directof(static_cast<size_t>(nq));
        for (int32_t j = 0; j < n0; ++j)
          if (owner[size_t(j)] >= 0) directof[size_t(owner[size_t(j)])].push_back(j);
        for (int32_t q = 0; q < nq && st == 0; ++q) {
          const ConeOfConstraint &cc = qcone[size_t(q)];
          std::map<int32_t, double> v;
          for (int32_t r = cc.firstrow; r < cc.endrow; ++r)
            for (const auto &[j, coef] : byrow[size_t(r)]) v[j] += cmap[size_t(j)].sign * coef * ry[r];
          // A column in the cone as it is: the cone's dual part, what its
          // cost leaves after every row of the cone form.
          for (const int32_t j : directof[size_t(q)]) {
            const int32_t col = cmap[size_t(j)].col;
            double r = objsen * F.obj[size_t(col)];
            for (const auto &[row, coef] : F.cols[size_t(col)]) r -= coef * ry[row];
            v[j] += r;
          }
          SparseVec &sv = s->qcvec[q];
          sv.count = int32_t(v.size());
          sv.indices = static_cast<int32_t *>(zlvsys_malloc(a, std::max<size_t>(v.size(), 1) * sizeof(int32_t)));
          sv.values = static_cast<double *>(zlvsys_malloc(a, std::max<size_t>(v.size(), 1) * sizeof(double)));
          if (sv.indices == nullptr || sv.values == nullptr) {
            st = 1001;
            break;
          }
          int32_t t = 0;
          for (const auto &[j, x] : v) {
            sv.indices[t] = j;
            sv.values[t++] = x;
            qsum[size_t(j)] += x;
          }
        }
        // Q x of the objective.
        std::vector<double> qx(static_cast<size_t>(n0), 0.0);
        double xqx = 0.0;
        for (size_t e = 0; e < oqv.size(); ++e) {
          const int32_t r = oqr[e], cl = oqc[e];
          // oqv holds s/2 Q_jj and s Q_rj (r > j).
          const double v = oqv[e] * objsen;
          if (r == cl) {
            qx[size_t(r)] += 2.0 * v * s->x[r];
            xqx += 2.0 * v * s->x[r] * s->x[r];
          } else {
            qx[size_t(r)] += v * s->x[cl];
            qx[size_t(cl)] += v * s->x[r];
            xqx += 2.0 * v * s->x[r] * s->x[cl];
          }
        }
        // Reduced costs in minimisation form: s (c + Qx) - A'y - the
        // constraint duals.
        for (int32_t j = 0; j < wn && st == 0; ++j) {
          double r = j < n0 ? objsen * (d->obj[j] + qx[size_t(j)]) - qsum[size_t(j)] : 0.0;
          for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p)
            r -= d->matval[p] * ry[d->matind[p]];
          s->dcol[j] = r;
        }
        double objval = d->objoffset;
        for (int32_t j = 0; j < n0; ++j) objval += d->obj[j] * s->x[j];
        objval += 0.5 * xqx;
        s->pfeas = rs->pfeas;
        s->dfeas = rs->dfeas;
        s->dscalar[0] = objval;
        s->lscalar[QUERY_CNT_BARRIER] = rs->lscalar[QUERY_CNT_BARRIER];
        s->available = 1;
        lp->solstat = R->solstat;
        // The cone form's stopping tests measure its homogeneous point
        // against the starting residuals: a solution of large norm (small
        // tau) passes them while x misses the problem's rows. Such a point
        // is not reported optimal.
        if (lp->solstat == 1 && socpopt_max_violation(lp, s->x, detmt_env_clock(env)) > feastol) {
          lp->solstat = 6;
          s->pfeas = 0;
        }
        if (!duals) socppre_drop_duals(env, s);
      }
      if (st != 0) load_free_solution_arrays(env, lp);
    }
  }
  load_freeprob(env, &R);
  detmt_charge(env, uint64_t(n) + uint64_t(m) + uint64_t(ind.size()));
  return st;
}

}  // namespace
