// The cones of a continuous reduced problem in the shape the cone barrier
// takes: every column a member of one cone (free), the head of one cone
// (from 0, no upper bound) or an ordinary column on [0, inf). Bounds that
// do not fit become rows, columns outside the cones are shifted or
// complemented onto [0, inf), free columns outside the cones get a cone of
// their own, a cone without a head gets a head column bounded by the root
// of its constant, a positive constant becomes a member column. Each cone
// is one quadratic constraint sum members^2 - head^2 <= 0. The shifts and
// the bound rows go on the reduction stack; a reduced solution is brought
// back through them before the stack's other records are replayed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/socppre.h"
#include "zelvo/runtime/detmt.h"

namespace {

constexpr double kInf = 1e20;

// One bound row or cone row of the shape: a single entry 1 in col.
struct NewRow {
  int32_t col;
  char sense;
  double rhs;
};

int push_record(ZLVENV *env, PresolveState *ps, int32_t kind, int32_t index, double v0, double v1,
                double v2, const int32_t *ind, int32_t cnt) {
  ReductionRecord *r = nullptr;
  const int s = preutil_new_reduction(env, ps, cnt, &r, kind, index, v0, v1, v2, cnt);
  if (s != 0) return s;
  for (int32_t t = 0; t < cnt; ++t) {
    r->indices[t] = ind[t];
    r->values[t] = 0.0;
  }
  return 0;
}

int buildreduced_body(ZLVENV *env, const ZLVLP *lp, PresolveState *ps, ZLVLP *p,
                      const int32_t *col_keep, int32_t n) {
  auto *pc = static_cast<PresolveCones *>(ps->cone_layer);
  if (pc == nullptr) return 0;
  // The state keeps every cone's member list, whatever the dual setting.
  if (pc->nconeentry > 0 && (pc->memberbeg == nullptr || pc->members == nullptr)) return 1200;
  LpData *d = p->lpdata;
  const int32_t m = d->rows;
  const double T = 1e4 * ps->feas_tol * ps->feas_tol;
  const bool primal = (ps->reduce & 1) != 0;
  const bool duals = ps->qcp_duals != 0;
  const int32_t h1087 = zlvparams_int_or(env, 1087, 1);
  uint64_t work = 0;
  // The cones left, over the reduced columns: removed columns of a cone are
  // fixed, their squares are (or move) into its constant.
  struct Cone {
    int32_t entry;
    int32_t head = -1;  // reduced column, -1 without
    std::vector<int32_t> members;
    double constant = 0.0;
    int32_t newhead = -1, newconst = -1;  // added columns
  };
  std::vector<Cone> cones;
  for (int32_t t = 0; t < pc->nconeentry; ++t) {
    const int32_t k = pc->coneentry[t];
    if (pc->entrymap[k] < 0) continue;
    Cone c;
    c.entry = k;
    c.constant = pc->constant[k];
    for (int64_t e = pc->memberbeg[k]; e < pc->memberbeg[k + 1]; ++e) {
      const bool hd = pc->members[e] < 0;
      const int32_t j = hd ? -pc->members[e] - 1 : pc->members[e];
      ++work;
      if (j < 0 || j >= ps->ncols) return 1200;
      const int32_t r = ps->col_code[j];
      if (r >= 0) {
        if (r >= n) return 1200;
        if (hd) c.head = r;
        else c.members.push_back(r);
        continue;
      }
      // Removed by a fix: its square is in the constant already; removed
      // otherwise, only a fixed column's square can move there.
      if (j < pc->ncols && pc->colcnt[j] < 0) continue;
      if (!(ps->ub[j] - ps->lb[j] <= 1e-10)) return 1811;
      const double v = ps->lb[j];
      c.constant += hd ? -v * v : v * v;
    }
    if (c.head < 0 && c.constant <= T && c.members.empty() && primal) {
      pc->entrymap[k] = -1;
      ++pc->dropped;
      continue;
    }
    if (c.head < 0 && c.constant > T && primal) {
      ps->no_qcp_duals = 1;
      return 1117;
    }
    cones.push_back(std::move(c));
  }
  std::vector<int32_t> posof(size_t(pc->nentries), -1);
  for (size_t t = 0; t < cones.size(); ++t) posof[size_t(cones[t].entry)] = int32_t(t);
  for (int32_t k = 0; k < pc->nentries; ++k) pc->entrymap[k] = posof[size_t(k)];
  if (cones.empty() && h1087 != 0) {
    detmt_charge(env, work);
    return 0;
  }
  // Role of each reduced column: 0 none, 1 head, 2 member.
  std::vector<int8_t> role(size_t(n > 0 ? n : 1), 0);
  for (const Cone &c : cones) {
    if (c.head >= 0) role[size_t(c.head)] = 1;
    for (int32_t r : c.members) role[size_t(r)] = 2;
  }
  // New columns: the cones' heads and constant columns in cone order, then
  // the heads of free columns in column order; new rows likewise.
  std::vector<double> newlb;
  std::vector<NewRow> rows;
  auto add_col = [&](double lb) {
    newlb.push_back(lb);
    return n + int32_t(newlb.size()) - 1;
  };
  auto add_row = [&](int32_t col, char sense, double rhs) {
    rows.push_back({col, sense, rhs});
    return m + int32_t(rows.size()) - 1;
  };
  int st = 0;
  for (size_t t = 0; t < cones.size() && st == 0; ++t) {
    Cone &c = cones[t];
    if (c.head < 0) {
      const double r = c.constant < 0.0 ? std::sqrt(-c.constant) : 0.0;
      c.newhead = add_col(0.0);
      const int32_t row = add_row(c.newhead, 'L', r);
      const int32_t pay[2] = {c.newhead, row};
      if (duals) st = push_record(env, ps, 37, c.entry, r, 0.0, 0.0, pay, 2);
    }
    if (c.constant > T) {
      const double r = std::sqrt(c.constant);
      c.newconst = add_col(-kInf);
      const int32_t row = add_row(c.newconst, 'G', r);
      const int32_t pay[2] = {c.newconst, row};
      if (duals) st = push_record(env, ps, 38, c.entry, r, 0.0, 0.0, pay, 2);
    }
  }
  // Free columns outside the cones: a cone of their own.
  std::vector<int32_t> ownhead(size_t(n > 0 ? n : 1), -1);
  double offset = 0.0;
  std::vector<double> rhsmove(size_t(m > 0 ? m : 1), 0.0);
  std::vector<double> LB(d->lb, d->lb + n), UB(d->ub, d->ub + n);
  std::vector<int32_t> negrow, negcol, objcol;
  std::vector<double> negval, objval;
  for (int32_t r = 0; r < n && st == 0; ++r) {
    const int32_t j = col_keep[r];
    double &l = LB[size_t(r)], &u = UB[size_t(r)];
    const double c = d->obj[r];
    const int64_t b = d->matbeg[r], e = b + d->matcnt[r];
    work += uint64_t(e - b) + 1;
    if (role[size_t(r)] != 0) {
      // A head takes no negative value.
      if (role[size_t(r)] == 1 && l < 0.0) l = 0.0;
      if (l > -kInf && (l != 0.0 || role[size_t(r)] == 2)) {
        const int32_t row = add_row(r, 'G', l);
        const int32_t pay[1] = {row};
        if (duals) st = push_record(env, ps, 28, -(j + 1), 0.0, l, 0.0, pay, 1);
        l = role[size_t(r)] == 2 ? -kInf : 0.0;
      }
      if (st == 0 && u < kInf) {
        const int32_t row = add_row(r, 'L', u);
        const int32_t pay[1] = {row};
        if (duals) st = push_record(env, ps, 28, j, 0.0, 0.0, u, pay, 1);
        u = kInf;
      }
      continue;
    }
    if (l <= -kInf && u >= kInf) {
      ownhead[size_t(r)] = -2;  // its head comes after the cones' columns
      continue;
    }
    if (l <= -kInf) {
      // x = u - x'.
      offset += c * u;
      objcol.push_back(r);
      objval.push_back(-c);
      for (int64_t t = b; t < e; ++t) {
        rhsmove[size_t(d->matind[t])] -= u * d->matval[t];
        negrow.push_back(d->matind[t]);
        negcol.push_back(r);
        negval.push_back(-d->matval[t]);
      }
      st = push_record(env, ps, 26, -(j + 1), u, 0.0, 0.0, nullptr, 0);
      l = 0.0;
      u = kInf;
      continue;
    }
    if (l != 0.0) {
      // x = l + x'.
      offset += c * l;
      for (int64_t t = b; t < e; ++t) rhsmove[size_t(d->matind[t])] -= l * d->matval[t];
      st = push_record(env, ps, 26, j, l, 0.0, 0.0, nullptr, 0);
      if (u < kInf) {
        u -= l;
        if (u >= kInf) u = 9.9e19;
      }
      const bool shifted = true;
      l = 0.0;
      if (st == 0 && u < kInf) {
        const int32_t row = add_row(r, 'L', u);
        const int32_t pay[1] = {shifted ? -(row + 1) : row};
        if (duals) st = push_record(env, ps, 28, j, 0.0, 0.0, u, pay, 1);
        u = kInf;
      }
      continue;
    }
    if (u < kInf) {
      const int32_t row = add_row(r, 'L', u);
      const int32_t pay[1] = {row};
      if (duals) st = push_record(env, ps, 28, j, 0.0, 0.0, u, pay, 1);
      u = kInf;
    }
  }
  for (int32_t r = 0; r < n && st == 0; ++r)
    if (ownhead[size_t(r)] == -2) ownhead[size_t(r)] = add_col(0.0);
  if (st != 0) return st;
  // The moved bounds, costs, entries and right-hand sides.
  {
    std::vector<int32_t> ind;
    std::vector<char> lu;
    std::vector<double> bd;
    for (int32_t r = 0; r < n; ++r) {
      if (LB[size_t(r)] != d->lb[r]) {
        ind.push_back(r);
        lu.push_back('L');
        bd.push_back(LB[size_t(r)]);
      }
      if (UB[size_t(r)] != d->ub[r]) {
        ind.push_back(r);
        lu.push_back('U');
        bd.push_back(UB[size_t(r)]);
      }
    }
    if (!ind.empty())
      st = uchange_chgbds(env, p, int32_t(ind.size()), ind.data(), lu.data(), bd.data());
    if (st == 0 && !objcol.empty())
      st = uchange_chgobj(env, p, int32_t(objcol.size()), objcol.data(), objval.data());
    if (st == 0 && !negval.empty())
      st = uchange_chgcoeflist(env, p, int64_t(negval.size()), negrow.data(), negcol.data(),
                               negval.data());
    std::vector<int32_t> rind;
    std::vector<double> rval;
    for (int32_t i = 0; i < m; ++i)
      if (rhsmove[size_t(i)] != 0.0) {
        rind.push_back(i);
        rval.push_back(d->rhs[i] + rhsmove[size_t(i)]);
      }
    if (st == 0 && !rind.empty())
      st = uchange_chgrhs(env, p, int32_t(rind.size()), rind.data(), rval.data());
    if (st == 0 && offset != 0.0) st = uchange_chgobjoffset(env, p, d->objoffset + offset);
    if (st != 0) return st;
  }
  // The new columns (no entries yet), then the new rows over them.
  const int32_t nc = int32_t(newlb.size()), nr = int32_t(rows.size());
  const bool cnames = d->colnames != nullptr, rnames = d->rownames != nullptr;
  const bool node = lp->probtype == ZLV_PROB_NODEQCP;
  std::vector<std::string> cn, rn;
  std::vector<const char *> cnp, rnp;
  if (nc > 0) {
    if (cnames) {
      char buf[32];
      for (int32_t t = 0; t < nc; ++t) {
        std::snprintf(buf, sizeof buf, node ? "NCV%lld" : "CV%lld", static_cast<long long>(t));
        cn.emplace_back(buf);
      }
      for (const std::string &s : cn) cnp.push_back(s.c_str());
    }
    std::vector<double> obj(size_t(nc), 0.0), ub(size_t(nc), kInf);
    std::vector<int64_t> beg(size_t(nc), 0);
    st = uchange_addcols(env, p, nc, 0, obj.data(), beg.data(), nullptr, nullptr, newlb.data(),
                         ub.data(), cnames ? cnp.data() : nullptr);
    if (st == 0) st = cache_sync_lp(env, p);
    if (st != 0) return st;
  }
  if (nr > 0) {
    if (rnames) {
      char buf[32];
      for (int32_t t = 0; t < nr; ++t) {
        std::snprintf(buf, sizeof buf, node ? "NCR%lld" : "CR%lld", static_cast<long long>(t));
        rn.emplace_back(buf);
      }
      for (const std::string &s : rn) rnp.push_back(s.c_str());
    }
    std::vector<double> rhs(static_cast<size_t>(nr)), val(size_t(nr), 1.0);
    std::vector<char> sense(static_cast<size_t>(nr));
    std::vector<int64_t> beg(static_cast<size_t>(nr));
    std::vector<int32_t> ind(static_cast<size_t>(nr));
    for (int32_t t = 0; t < nr; ++t) {
      rhs[size_t(t)] = rows[size_t(t)].rhs;
      sense[size_t(t)] = rows[size_t(t)].sense;
      beg[size_t(t)] = t;
      ind[size_t(t)] = rows[size_t(t)].col;
    }
    st = uchange_addrows(env, p, 0, nr, nr, rhs.data(), sense.data(), beg.data(), ind.data(),
                         val.data(), nullptr, rnames ? rnp.data() : nullptr);
    if (st == 0) st = cache_sync_lp(env, p);
    if (st != 0) return st;
  }
  // One quadratic constraint per cone, in cone order, then the cones of
  // the free columns.
  const bool names = socpqry_hasnames(lp);
  std::vector<int32_t> idx;
  std::vector<double> val;
  for (size_t t = 0; t < cones.size() && st == 0; ++t) {
    const Cone &c = cones[t];
    idx.assign(1, c.head >= 0 ? c.head : c.newhead);
    if (c.newconst >= 0) idx.push_back(c.newconst);
    idx.insert(idx.end(), c.members.begin(), c.members.end());
    val.assign(idx.size(), 1.0);
    val[0] = -1.0;
    char buf[32];
    const char *name;
    if (c.entry == pc->objentry) {
      name = "OBJQPART";
    } else if (names && c.entry < socpqry_numqconstrs(env, lp)) {
      name = socpqry_qconstrname(lp, c.entry, buf);
    } else {
      std::snprintf(buf, sizeof buf, "qc%lld", static_cast<long long>(t));
      name = buf;
    }
    st = socpload_addqconstr(env, p, 0, int64_t(idx.size()), 0.0, 'L', nullptr, nullptr, idx.data(),
                             idx.data(), val.data(), name);
    work += idx.size();
  }
  for (int32_t r = 0; r < n && st == 0; ++r) {
    if (ownhead[size_t(r)] < 0) continue;
    const int32_t two[2] = {ownhead[size_t(r)], r};
    const double qv[2] = {-1.0, 1.0};
    char buf[32];
    std::snprintf(buf, sizeof buf, "qc%lld",
                  static_cast<long long>(cones.size()) + static_cast<long long>(r));
    st = socpload_addqconstr(env, p, 0, 2, 0.0, 'L', nullptr, nullptr, two, two, qv, buf);
  }
  detmt_charge(env, work + uint64_t(nc) + uint64_t(nr));
  return st;
}

}  // namespace

int socppre_buildreduced(ZLVENV *env, const ZLVLP *lp, PresolveState *ps, ZLVLP *p,
                         const int32_t *col_keep, int32_t n) {
  try {
    return buildreduced_body(env, lp, ps, p, col_keep, n);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}

void socppre_undo_reduced(const PresolveState *ps, double *x, double *dj, const double *pi,
                          int32_t qn, int32_t qm, DetClock *clk) {
  if (ps == nullptr || ps->cone_layer == nullptr) return;
  uint64_t work = 0;
  for (const ReductionRecord *r = ps->reduction_top; r != nullptr; r = r->prev, ++work) {
    if (r->kind != 26 && r->kind != 28 && r->kind != 37 && r->kind != 38) break;
    const int32_t code = r->index;
    const int32_t j = code < 0 ? -code - 1 : code;
    if (r->kind == 37 || r->kind == 38 || j < 0 || j >= ps->ncols) continue;
    const int32_t c = ps->col_code[j];
    if (c < 0 || c >= qn) continue;
    if (r->kind == 28) {
      // The bound row's dual returns to the column's reduced cost.
      const int32_t rc = r->count >= 1 ? r->indices[0] : -1;
      const int32_t row = rc < 0 ? -rc - 1 : rc;
      if (dj != nullptr && pi != nullptr && row >= 0 && row < qm) dj[c] += pi[row];
      continue;
    }
    if (code < 0) {
      if (x != nullptr) x[c] = r->val0 - x[c];
      if (dj != nullptr) dj[c] = -dj[c];
    } else if (x != nullptr) {
      x[c] += r->val0;
    }
  }
  detclock_charge(clk, work);
}

int socppre_push_fixed_member(ZLVENV *env, PresolveState *ps, int32_t j, double c) {
  const auto *pc = static_cast<const PresolveCones *>(ps->cone_layer);
  if (pc == nullptr || ps->qcp_duals == 0 || j < 0 || j >= pc->ncols || pc->colcnt[j] < 1) return 0;
  const int32_t ref = pc->conelist[pc->colbeg[j]];
  const bool head = ref < 0;
  const int32_t l = head ? -ref - 1 : ref;
  if (l < 0 || l >= pc->nentries || pc->entrymap[l] < 0) return 0;
  ReductionRecord *r = nullptr;
  const double m = head ? -c * c : c * c;
  const int s = preutil_new_reduction(env, ps, 1, &r, 30, head ? -1 - j : j, m, 0.0, 0.0, 1);
  if (s != 0) return s;
  r->indices[0] = l;
  r->values[0] = c;
  return 0;
}

bool socppre_fixed_cone_duals(const PresolveState *ps, double *B) {
  const auto *pc = ps != nullptr ? static_cast<const PresolveCones *>(ps->cone_layer) : nullptr;
  if (pc == nullptr) return false;
  bool any = false;
  for (const ReductionRecord *r = ps->reduction_top; r != nullptr && !any; r = r->prev)
    any = r->kind == 30 || (r->kind >= 34 && r->kind <= 36);
  if (!any) return false;
  // Multipliers of the cones that records 34 to 36 resolve: not known
  // before the replay reaches them.
  for (int32_t k = 0; k < pc->nentries; ++k) B[ps->ncols + k] = std::nan("");
  const ZLVLP *q = ps->presolved;
  const SolutionRecord *rs = q != nullptr ? q->solution : nullptr;
  if (rs == nullptr || rs->qcvec == nullptr || rs->x == nullptr) return true;
  const int32_t qn = q->lpdata->cols;
  // The cone's multiplier (times 2) from the reduced cone t's dual vector
  // at reduced column k: its component there over the column's value.
  auto component = [&](int32_t t, int32_t k) {
    if (t < 0 || t >= rs->qcvec_count) return 0.0;
    const auto &v = rs->qcvec[t];
    for (int32_t e = 0; e < v.count; ++e)
      if (v.indices[e] == k) return v.values[e];
    return 0.0;
  };
  std::vector<double> scale(size_t(pc->nentries > 0 ? pc->nentries : 1), 0.0);
  std::vector<char> known(scale.size(), 0);
  // The shape's columns first: w >= sqrt(K) (38) is a member at sqrt(K), h
  // <= sqrt(-K) (37) a head at sqrt(-K), K the cone's constant.
  for (const ReductionRecord *r = ps->reduction_top; r != nullptr; r = r->prev) {
    if (r->kind != 26 && r->kind != 28 && r->kind != 37 && r->kind != 38) break;
    if ((r->kind != 37 && r->kind != 38) || r->count < 1 || !(r->val0 > 0.0)) continue;
    const int32_t l = r->index;
    if (l < 0 || l >= pc->nentries) continue;
    const double p = component(pc->entrymap[l], r->indices[0]);
    scale[size_t(l)] = r->kind == 38 ? p / r->val0 : -p / r->val0;
    known[size_t(l)] = 1;
  }
  for (const ReductionRecord *r = ps->reduction_top; r != nullptr; r = r->prev) {
    if (r->kind != 30 || r->count < 1) continue;
    const int32_t j = r->index < 0 ? -r->index - 1 : r->index, l = r->indices[0];
    const double c = r->values[0];
    if (j < 0 || j >= ps->ncols || l < 0 || l >= pc->nentries || std::fabs(c) <= 1e-10) continue;
    if (!known[size_t(l)]) {
      // No column of the shape holds the constant: the cone's head.
      known[size_t(l)] = 1;
      for (int64_t e = pc->memberbeg != nullptr ? pc->memberbeg[l] : 0;
           pc->memberbeg != nullptr && e < pc->memberbeg[l + 1]; ++e) {
        if (pc->members[e] >= 0) continue;
        const int32_t h = -pc->members[e] - 1;
        const int32_t k = h >= 0 && h < ps->ncols ? ps->col_code[h] : -1;
        if (k >= 0 && k < qn && rs->x[k] > 1e-10) scale[size_t(l)] = -component(pc->entrymap[l], k) / rs->x[k];
        break;
      }
    }
    B[j] = (r->index < 0 ? -c : c) * scale[size_t(l)];
  }
  return true;
}

int64_t socppre_replay_size(const PresolveState *ps) {
  const auto *pc = ps != nullptr ? static_cast<const PresolveCones *>(ps->cone_layer) : nullptr;
  return int64_t(ps != nullptr ? ps->ncols : 0) + (pc != nullptr ? pc->nentries : 0);
}

void socppre_replay_single(const PresolveState *ps, const ReductionRecord *r, double x, double *dj,
                           double *B) {
  const auto *pc = static_cast<const PresolveCones *>(ps->cone_layer);
  if (pc == nullptr || r->count < 1) return;
  const bool head = r->index < 0;
  const int32_t j = head ? -r->index - 1 : r->index, k = r->indices[0];
  if (j < 0 || j >= ps->ncols || k < 0 || k >= pc->nentries) return;
  // The part of the reduced cost at the bound the cone set: the positive
  // part at a lower bound (34), the negative part at an upper bound (35),
  // all of it when the cone set both (36). Within 1e-10 on that side the
  // rest is taken as 0.
  const double v = *dj;
  double moved = 0.0;
  if (r->kind == 34) {
    if (v > 1e-10) moved = v;
    else if (v > -1e-10) *dj = 0.0;
  } else if (r->kind == 35) {
    if (v < -1e-10) moved = v;
    else if (v < 1e-10) *dj = 0.0;
  } else {
    moved = v;
  }
  *dj -= moved;
  B[j] += moved;
  // The cone's multiplier (times 2) from the gradient at the column's
  // value: 2 mu x for a member, -2 mu x for the head.
  double &scale = B[ps->ncols + k];
  scale = std::fabs(x) > 1e-10 ? (head ? -moved : moved) / x : 0.0;
}

void socppre_replay_fixed(const PresolveState *ps, const ReductionRecord *r, double *B) {
  const auto *pc = static_cast<const PresolveCones *>(ps->cone_layer);
  if (pc == nullptr || r->count < 1) return;
  const int32_t j = r->index < 0 ? -r->index - 1 : r->index, k = r->indices[0];
  if (j < 0 || j >= ps->ncols || k < 0 || k >= pc->nentries) return;
  const double scale = B[ps->ncols + k], c = r->values[0];
  if (std::isnan(scale) || std::fabs(c) <= 1e-10) return;
  B[j] = (r->index < 0 ? -c : c) * scale;
}
