// The fixed sub-problem of a partial solution: the problem with the given
// values imposed, either as a clone with tightened bounds or reduced to
// the columns that stay free after propagation, with the fixed columns'
// contributions moved into right-hand sides and the objective offset.
#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/mipheur.h"
#include "zelvo/mip/mipbblin_link.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miprtbds.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/propagate.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qpload.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/stubs.h"

namespace {

constexpr double kZero = 1e-10;

// A source with a derived indicator set is restricted in the clone form:
// the set refers to rows by number and may be the only store of a
// presolved problem's indicator constraints, which the reduced form would
// lose (a larger sub-MIP, the same completion).
bool needs_clone(const ZLVLP *src) { return src->lpdata->indset != nullptr; }

// Marks the columns the general constraints of kind 6 and above use.
int mark_gc_columns(ZLVENV *env, const GconstrBlock *b, int32_t n, std::vector<uint8_t> &keep, uint64_t &work) {
  if (b == nullptr) return 0;
  std::vector<int32_t> used;
  try {
    used.assign(size_t(std::max(n, 1)), 0);
  } catch (...) {
    return 1001;
  }
  const GcKindOps *const *registry = mipbblin_link->mipbblin_kind_registry;
  for (int32_t k = GC_KIND_INDICATOR; k < b->nkinds && k < GC_NKINDS; ++k) {
    const GcKindOps *ops = registry[k];
    const GcKindEntry &ke = b->kinds[k];
    if (ke.count > 0 && (ops == nullptr || ops->mark_columns == nullptr || ops->copy == nullptr)) return 1003;
    for (int32_t i = 0; i < ke.count; ++i) ops->mark_columns(env, ke.elements[i]->data, used.data());
    work += uint64_t(ke.count);
  }
  for (int32_t j = 0; j < n; ++j)
    if (used[size_t(j)] != 0) keep[size_t(j)] = 1;
  return 0;
}

// The quadratic constraints over the kept columns: a term q·xi·xj between
// kept columns stays (mapped), one with a removed column of value v adds
// q·v to the kept column's linear coefficient, one between removed columns
// leaves q·vi·vj off the right-hand side; linear terms of removed columns
// move into the right-hand side. A constraint without quadratic terms left
// becomes a linear row.
int reduce_qconstraints(ZLVENV *env, const QConstrBlock *block, const std::vector<int32_t> &newcol,
                        const std::vector<double> &value, ZLVLP *sub, uint64_t &work) {
  const int32_t n = int32_t(newcol.size());
  auto inside = [n](int32_t j) { return j >= 0 && j < n; };
  // Position of a kept column in the constraint's linear part, -1 none;
  // reset after each constraint through the columns it touched.
  std::vector<int32_t> slot(size_t(std::max(n, 1)), -1), touched;
  for (int32_t k = 0; k < block->count; ++k) {
    const QConstr *c = block->records[k];
    if (c == nullptr) continue;
    double r = c->rhs;
    std::vector<int32_t> lind, qrow, qcol;
    std::vector<double> lval, qval;
    auto linear = [&](int32_t j, double a) {
      const int32_t t = newcol[size_t(j)];
      if (slot[size_t(j)] < 0) {
        slot[size_t(j)] = int32_t(lind.size());
        touched.push_back(j);
        lind.push_back(t);
        lval.push_back(0.0);
      }
      lval[size_t(slot[size_t(j)])] += a;
    };
    for (int64_t p = 0; p < c->quadcnt; ++p) {
      const int32_t i = c->quadrow[p], j = c->quadcol[p];
      if (!inside(i) || !inside(j)) return 1200;
      const double q = c->quadval[p];
      const bool ki = newcol[size_t(i)] >= 0, kj = newcol[size_t(j)] >= 0;
      if (ki && kj) {
        qrow.push_back(newcol[size_t(i)]);
        qcol.push_back(newcol[size_t(j)]);
        qval.push_back(q);
      } else if (ki) {
        linear(i, q * value[size_t(j)]);
      } else if (kj) {
        linear(j, q * value[size_t(i)]);
      } else {
        r -= q * value[size_t(i)] * value[size_t(j)];
      }
    }
    for (int32_t p = 0; p < c->lincnt; ++p) {
      const int32_t j = c->linind[p];
      if (!inside(j)) return 1200;
      if (newcol[size_t(j)] >= 0) linear(j, c->linval[p]);
      else r -= c->linval[p] * value[size_t(j)];
    }
    work += uint64_t(c->quadcnt) + uint64_t(c->lincnt);
    for (int32_t j : touched) slot[size_t(j)] = -1;
    touched.clear();
    int st = 0;
    if (!qval.empty()) {
      st = socpload_addqconstr(env, sub, int32_t(lind.size()), int64_t(qval.size()), r, c->sense, lind.data(),
                               lval.data(), qrow.data(), qcol.data(), qval.data(), nullptr);
    } else {
      const int64_t beg = 0;
      st = uchange_addrows(env, sub, 0, 1, int64_t(lind.size()), &r, &c->sense, &beg, lind.data(), lval.data(),
                           nullptr, nullptr);
    }
    if (st != 0) return st;
  }
  return 0;
}

// The quadratic objective on the kept columns: entries between kept columns
// stay (mapped), an entry with one removed column of value v moves q·v/2
// into the kept column's linear coefficient, one between removed columns
// q·vi·vj/2 into the offset. In diagonal form a removed column adds q·v²/2.
int reduce_quadratic(ZLVENV *env, const QMatrix *q, const std::vector<uint8_t> &keep,
                     const std::vector<int32_t> &newcol, const std::vector<double> &value, int32_t nn,
                     std::vector<double> &nobj, double &offset, ZLVLP *sub, uint64_t &work) {
  const int32_t n = int32_t(keep.size());
  if (q->diagonal) {
    std::vector<double> diag(size_t(std::max(nn, 1)), 0.0);
    for (int32_t j = 0; j < n && j < q->colcap; ++j) {
      const double v = q->diag[j];
      if (v == 0) continue;
      if (keep[size_t(j)]) diag[size_t(newcol[size_t(j)])] = v;
      else offset += 0.5 * v * value[size_t(j)] * value[size_t(j)];
    }
    work += uint64_t(n);
    return nn > 0 ? qpload_copyqpsep(env, sub, diag.data()) : 0;
  }
  std::vector<int64_t> beg(size_t(std::max(nn, 1)), 0);
  std::vector<int32_t> cnt(size_t(std::max(nn, 1)), 0), ind;
  std::vector<double> val;
  for (int32_t j = 0; j < n && j < q->colcap; ++j) {
    const int64_t b = q->beg[j], e = b + q->cnt[j];
    work += uint64_t(e - b);
    const int32_t cj = newcol[size_t(j)];
    if (cj >= 0) beg[size_t(cj)] = int64_t(ind.size());
    for (int64_t p = b; p < e; ++p) {
      const int32_t i = q->rowind[p];
      const double v = q->val[p];
      if (i < 0 || i >= n || v == 0) continue;
      const int32_t ci = newcol[size_t(i)];
      if (ci >= 0 && cj >= 0) {
        ind.push_back(ci);
        val.push_back(v);
        ++cnt[size_t(cj)];
      } else if (cj >= 0) {
        nobj[size_t(cj)] += 0.5 * v * value[size_t(i)];
      } else if (ci >= 0) {
        nobj[size_t(ci)] += 0.5 * v * value[size_t(j)];
      } else {
        offset += 0.5 * v * value[size_t(i)] * value[size_t(j)];
      }
    }
  }
  if (nn == 0) return 0;
  int st = qpload_copyquad(env, sub, beg.data(), cnt.data(), ind.data(), val.data());
  // The linear objective again, with the moved coefficients.
  if (st == 0) {
    std::vector<int32_t> all(static_cast<size_t>(nn));
    for (int32_t c = 0; c < nn; ++c) all[size_t(c)] = c;
    st = uchange_chgobj(env, sub, nn, all.data(), nobj.data());
  }
  return st;
}

// The lazy constraints over the kept columns: removed columns' terms move
// into the right-hand side; a constraint left without terms is still added.
int reduce_lazy(ZLVENV *env, const RowTable *t, const std::vector<int32_t> &newcol, const std::vector<double> &value,
                ZLVLP *sub, uint64_t &work) {
  if (t == nullptr || t->count <= 0) return 0;
  const int32_t n = int32_t(newcol.size());
  std::vector<double> rhs(t->rhs, t->rhs + t->count), val;
  std::vector<int64_t> beg;
  std::vector<int32_t> ind;
  for (int32_t r = 0; r < t->count; ++r) {
    beg.push_back(int64_t(ind.size()));
    for (int64_t p = t->begin[r]; p < t->begin[r + 1]; ++p) {
      const int32_t j = t->index[p];
      if (j < 0 || j >= n) return 1200;
      if (newcol[size_t(j)] >= 0) {
        ind.push_back(newcol[size_t(j)]);
        val.push_back(t->value[p]);
      } else {
        rhs[size_t(r)] -= t->value[p] * value[size_t(j)];
      }
    }
  }
  work += uint64_t(t->begin[t->count]) + uint64_t(t->count);
  return miplazy_add(env, sub, t->count, int64_t(ind.size()), rhs.data(), t->sense, beg.data(), ind.data(),
                     val.data(), nullptr);
}

int clone_form(ZLVENV *env, ZLVLP *src, const std::vector<double> &lb, const std::vector<double> &ub,
               int32_t *colmap, ZLVLP **out) {
  int st = 0;
  // The clone keeps its indicator-constraint set: it may be the problem's
  // only store of its indicator constraints.
  ZLVLP *c = load_clone_problem_for_node(env, src, 0, &st);
  if (c == nullptr) return st != 0 ? st : 1001;
  const int32_t n = src->lpdata->cols;
  std::vector<int32_t> ind(static_cast<size_t>(n));
  std::vector<char> lu(static_cast<size_t>(n), 'L');
  for (int32_t j = 0; j < n; ++j) {
    ind[size_t(j)] = j;
    colmap[j] = j;
  }
  if (n > 0) st = uchange_chgbds(env, c, n, ind.data(), lu.data(), lb.data());
  std::fill(lu.begin(), lu.end(), 'U');
  if (st == 0 && n > 0) st = uchange_chgbds(env, c, n, ind.data(), lu.data(), ub.data());
  if (st == 0) st = cache_sync_lp(env, c);
  if (st != 0) {
    load_freeprob(env, &c);
    return st;
  }
  *out = c;
  return 0;
}

}  // namespace

int mipheur_build_fixed_submip(ZLVENV *env, ZLVLP *src, int32_t mode, double *x, int32_t *colmap,
                               int32_t *infeasible, ZLVLP **out) {
  if (infeasible != nullptr) *infeasible = 0;
  if (out != nullptr) *out = nullptr;
  if (env == nullptr || src == nullptr || src->lpdata == nullptr || x == nullptr || colmap == nullptr ||
      infeasible == nullptr || out == nullptr || mode < 0 || mode > 3)
    return 1004;
  LpData *d = src->lpdata;
  const int32_t n = d->cols, m = d->rows;
  if (mode == 0) mode = ouris_has_qconstraints(src) != 0 ? 2 : 3;
  // The values in the model's own scale.
  LoadScaleKeep kept;
  int st = load_scale_setaside(env, src, &kept);
  if (st != 0) return st;
  std::vector<double> lb(static_cast<size_t>(n)), ub(static_cast<size_t>(n));
  for (int32_t j = 0; j < n; ++j) {
    lb[size_t(j)] = d->lb[j];
    ub[size_t(j)] = d->ub[j];
    if (!std::isnan(x[j])) {
      lb[size_t(j)] = std::max(x[j], d->lb[j]);
      ub[size_t(j)] = std::min(x[j], d->ub[j]);
    }
  }
  if (mode == 1 || needs_clone(src)) {
    load_scale_putback(env, src, &kept);
    return clone_form(env, src, lb, ub, colmap, out);
  }
  uint64_t work = 4 * uint64_t(n) + uint64_t(m);
  ZLVLP *sub = nullptr;
  [&]() {
    // Propagation of the fixings; the arrays are tightened in place.
    std::vector<double> lo(lb), hi(ub);
    st = presolve_basicpresolve(env, src, lb.data(), ub.data(), lo.data(), hi.data(), nullptr);
    if (st == 1117) {
      st = 0;
      *infeasible = 1;
      return;
    }
    if (st != 0) return;
    lb = lo;
    ub = hi;
    std::vector<uint8_t> keep(static_cast<size_t>(n), 0);
    // Special ordered sets: members fixed to zero where the forced ones
    // leave no room; kept sets keep their members that can be nonzero.
    const SosData *sos = d->sos;
    std::vector<uint8_t> keep_set;
    if (sos != nullptr && sos->count > 0) {
      keep_set.assign(size_t(sos->count), 0);
      for (int32_t k = 0; k < sos->count && *infeasible == 0; ++k) {
        const int64_t b = sos->begins[k], e = sos->begins[k + 1];
        auto member = [&](int64_t p) { return sos->members[p]; };
        auto forced = [&](int64_t p) {
          const int32_t j = member(p);
          return lb[size_t(j)] > kZero || ub[size_t(j)] < -kZero;
        };
        auto can = [&](int64_t p) {
          const int32_t j = member(p);
          return lb[size_t(j)] < -kZero || ub[size_t(j)] > kZero;
        };
        auto zero = [&](int64_t p) {
          if (forced(p)) *infeasible = 1;
          lb[size_t(member(p))] = ub[size_t(member(p))] = 0.0;
        };
        std::vector<int64_t> f;
        for (int64_t p = b; p < e; ++p)
          if (forced(p)) f.push_back(p);
        work += uint64_t(e - b);
        const char t = sos->types[k];
        if (t == '1') {
          if (f.size() >= 2) {
            *infeasible = 1;
          } else if (f.size() == 1) {
            for (int64_t p = b; p < e; ++p)
              if (p != f[0]) zero(p);
          } else {
            keep_set[size_t(k)] = 1;
            for (int64_t p = b; p < e; ++p)
              if (can(p)) keep[size_t(member(p))] = 1;
          }
        } else if (t == '2') {
          if (f.size() >= 3) {
            *infeasible = 1;
          } else if (f.empty()) {
            keep_set[size_t(k)] = 1;
            for (int64_t p = b; p < e; ++p) keep[size_t(member(p))] = 1;
          } else if (f.size() == 1) {
            for (int64_t p = b; p < e; ++p)
              if (p < f[0] - 1 || p >= f[0] + 2) zero(p);
            keep_set[size_t(k)] = 1;
            for (int64_t p = std::max(b, f[0] - 1); p <= std::min(e - 1, f[0] + 1); ++p)
              if (can(p)) keep[size_t(member(p))] = 1;
          } else if (f[1] == f[0] + 1) {
            for (int64_t p = b; p < e; ++p)
              if (p != f[0] && p != f[1]) zero(p);
          } else {
            *infeasible = 1;
          }
        }
      }
      if (*infeasible) return;
    }
    // The columns of general constraints stay, and in mode 2 the columns
    // of the quadratic constraints.
    if ((st = mark_gc_columns(env, d->gconstr, n, keep, work)) != 0) return;
    const QConstrBlock *qc = ouris_has_qconstraints(src) ? src->qcdata : nullptr;
    if (mode == 2 && qc != nullptr) {
      for (int32_t k = 0; k < qc->count; ++k) {
        const QConstr *c = qc->records[k];
        if (c == nullptr) continue;
        for (int32_t p = 0; p < c->lincnt; ++p)
          if (c->linind[p] >= 0 && c->linind[p] < n) keep[size_t(c->linind[p])] = 1;
        for (int64_t p = 0; p < c->quadcnt; ++p) {
          if (c->quadrow[p] >= 0 && c->quadrow[p] < n) keep[size_t(c->quadrow[p])] = 1;
          if (c->quadcol[p] >= 0 && c->quadcol[p] < n) keep[size_t(c->quadcol[p])] = 1;
        }
        work += uint64_t(c->lincnt) + uint64_t(c->quadcnt);
      }
    }
    for (int32_t j = 0; j < n; ++j)
      if (ub[size_t(j)] - lb[size_t(j)] > kZero) keep[size_t(j)] = 1;
    // Right-hand sides and the offset take the removed columns' values.
    std::vector<double> rhs(d->rhs, d->rhs + m);
    std::vector<int64_t> kept_nz(static_cast<size_t>(m), 0);
    double offset = d->objoffset;
    for (int32_t j = 0; j < n; ++j) {
      const int64_t b = d->matbeg[j], e = b + d->matcnt[j];
      work += uint64_t(e - b);
      if (keep[size_t(j)]) {
        for (int64_t p = b; p < e; ++p) ++kept_nz[size_t(d->matind[p])];
        continue;
      }
      const double v = lb[size_t(j)];
      for (int64_t p = b; p < e; ++p) rhs[size_t(d->matind[p])] -= v * d->matval[p];
      offset += v * d->obj[j];
    }
    // Rows left without kept entries must hold as they stand.
    std::vector<int32_t> rowmap(static_cast<size_t>(m), -1);
    std::vector<double> nrhs, nrng;
    std::vector<char> nsense;
    int32_t nm = 0;
    for (int32_t i = 0; i < m; ++i) {
      const double r = rhs[size_t(i)];
      const double q = d->rngval != nullptr ? d->rngval[i] : 0.0;
      if (kept_nz[size_t(i)] > 0) {
        rowmap[size_t(i)] = nm++;
        nrhs.push_back(r);
        nsense.push_back(d->sense[i]);
        nrng.push_back(q);
        continue;
      }
      bool ok = true;
      switch (d->sense[i]) {
        case 'L': ok = r >= -kZero; break;
        case 'G': ok = r <= kZero; break;
        case 'R':
          if (q > 0) ok = r <= kZero && r + q >= -kZero;
          else if (q < 0) ok = r + q <= kZero && r >= -kZero;
          else ok = std::fabs(r) <= kZero;
          break;
        default: ok = std::fabs(r) <= kZero; break;
      }
      if (!ok) {
        *infeasible = 1;
        return;
      }
    }
    // The removed columns' values go back to the caller.
    for (int32_t j = 0; j < n; ++j)
      if (!keep[size_t(j)]) x[j] = lb[size_t(j)];
    std::vector<int32_t> newcol(static_cast<size_t>(n), -1);
    std::vector<double> nobj, nlb, nub, nval;
    std::vector<int64_t> nbeg;
    std::vector<int32_t> ncnt, nind;
    std::string ntype;
    int32_t nn = 0;
    for (int32_t j = 0; j < n; ++j) {
      if (!keep[size_t(j)]) continue;
      newcol[size_t(j)] = nn;
      colmap[nn++] = j;
      nobj.push_back(d->obj[j]);
      nlb.push_back(lb[size_t(j)]);
      nub.push_back(ub[size_t(j)]);
      if (d->ctype != nullptr) ntype.push_back(d->ctype[j]);
      nbeg.push_back(int64_t(nind.size()));
      for (int64_t p = d->matbeg[j], e = p + d->matcnt[j]; p < e; ++p) {
        const int32_t r = rowmap[size_t(d->matind[p])];
        if (r < 0) continue;
        nind.push_back(r);
        nval.push_back(d->matval[p]);
      }
      ncnt.push_back(int32_t(int64_t(nind.size()) - nbeg.back()));
    }
    sub = load_createprob(env, &st, "");
    if (sub == nullptr) {
      if (st == 0) st = 1001;
      return;
    }
    const bool ranged = d->rngval != nullptr;
    st = uchange_copylp(env, sub, nn, nm, d->objsen, nobj.data(), nrhs.data(), nsense.data(), nbeg.data(),
                        ncnt.data(), nind.data(), nval.data(), nlb.data(), nub.data(), ranged ? nrng.data() : nullptr,
                        nullptr, nullptr);
    if (st == 0 && ouris_has_qpdata(src) && src->qpdata->q != nullptr)
      st = reduce_quadratic(env, src->qpdata->q, keep, newcol, lb, nn, nobj, offset, sub, work);
    if (st == 0) st = uchange_chgobjoffset(env, sub, offset);
    if (st == 0 && d->ctype != nullptr && nn > 0) st = miprtbds_copyctype(env, sub, ntype.data());
    // The kept sets over their kept members.
    if (st == 0 && !keep_set.empty()) {
      std::vector<char> types;
      std::vector<int64_t> begins{0};
      std::vector<int32_t> members;
      std::vector<double> weights;
      for (int32_t k = 0; k < sos->count; ++k) {
        if (!keep_set[size_t(k)]) continue;
        const size_t before = members.size();
        for (int64_t p = sos->begins[k]; p < sos->begins[k + 1]; ++p) {
          const int32_t c = newcol[size_t(sos->members[p])];
          if (c < 0 || !keep[size_t(sos->members[p])]) continue;
          members.push_back(c);
          weights.push_back(sos->weights != nullptr ? sos->weights[p] : double(p - sos->begins[k] + 1));
        }
        if (members.size() == before) continue;
        types.push_back(sos->types[k]);
        begins.push_back(int64_t(members.size()));
      }
      if (!types.empty())
        st = mipload_addsos(env, sub, int32_t(types.size()), int64_t(members.size()), types.data(), begins.data(),
                            members.data(), weights.data(), nullptr);
    }
    // General constraints through the column map (their columns are kept).
    if (st == 0 && d->gconstr != nullptr)
      st = mipbblin_link->mipbblin_gc_copy(env, sub, newcol.data(), d->gconstr);
    if (st == 0 && qc != nullptr) st = reduce_qconstraints(env, qc, newcol, lb, sub, work);
    if (st == 0) st = reduce_lazy(env, d->lazycons, newcol, lb, sub, work);
    if (st == 0) st = cache_sync_lp(env, sub);
    work += 3 * uint64_t(nn) + uint64_t(nind.size());
  }();
  load_scale_putback(env, src, &kept);
  detmt_charge(env, work);
  if (st != 0 || *infeasible != 0) {
    if (sub != nullptr) load_freeprob(env, &sub);
    return st;
  }
  *out = sub;
  return 0;
}

int mipheur_complete_by_submip(ZLVENV *env, ZLVLP *problem, double *x, int *completed) {
  if (completed != nullptr) *completed = 0;
  if (env == nullptr || problem == nullptr || problem->lpdata == nullptr || x == nullptr || completed == nullptr)
    return 1004;
  const int32_t n = problem->lpdata->cols;
  ZLVENV *child = nullptr;
  int st = mip_childenv_open(env, MIPCHILD_SELECTED | MIPCHILD_SUBPROFILE | 1, &child);
  if (st != 0) return st;
  ZLVLP *sub = nullptr;
  std::vector<double> y(x, x + n);
  std::vector<int32_t> map(static_cast<size_t>(n > 0 ? n : 1), -1);
  [&]() {
    int32_t infeasible = 0;
    st = mipheur_build_fixed_submip(child, problem, zlvparams_int_or(env, 2215, 0), y.data(), map.data(), &infeasible,
                                    &sub);
    if (st != 0 || sub == nullptr) return;
    const double tl = zlvparams_dbl_or(env, 2216, 1e75), dtl = zlvparams_dbl_or(env, 2217, 1e75);
    if (tl < 1e75 && (st = zlvparams_set_dbl(child, ZLV_PARAM_TILIM, tl)) != 0) return;
    if (dtl < 1e75 && (st = zlvparams_set_dbl(child, ZLV_PARAM_DETTILIM, dtl)) != 0) return;
    st = stubs_run_mipopt(child, sub, nullptr);
    if (st != 0) {
      // A stop of the sub-MIP is no error of the completion.
      if (std::abs(st) < 1000) st = 0;
      return;
    }
    const int32_t k = sub->lpdata->cols;
    std::vector<double> s(static_cast<size_t>(k > 0 ? k : 1));
    if (k > 0 && solution_getx(child, sub, s.data(), 0, k - 1) != 0) return;
    for (int32_t q = 0; q < k; ++q) y[size_t(map[size_t(q)])] = s[size_t(q)];
    std::copy(y.begin(), y.end(), x);
    *completed = 1;
  }();
  if (sub != nullptr) load_freeprob(child, &sub);
  mip_childenv_close(env, &child);
  return st;
}
