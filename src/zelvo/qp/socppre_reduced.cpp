// The cones of a continuous reduced problem in the shape the cone barrier
// takes: every column a member of one cone (free), the head of one cone
// (from 0, no upper bound) or an ordinary column on [0, inf). Bounds that
// do not fit become rows, columns outside the cones are shifted or
// complemented onto [0, inf), free columns outside the cones stay free (the
// iteration carries them without a barrier term: a cone of their own with
// an empty, cost-free head would leave the dual no interior point), a cone
// without a head gets a head column bounded by the root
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
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/socppre.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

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

// Owned arrays of the new shape, freed unless handed over.
struct Grown {
  Allocator *a;
  double *obj = nullptr, *lb = nullptr, *ub = nullptr, *rhs = nullptr, *val = nullptr;
  char *sense = nullptr;
  int64_t *beg = nullptr;
  int32_t *cnt = nullptr, *ind = nullptr;
  ~Grown() {
    zlvsys_free(a, &obj);
    zlvsys_free(a, &lb);
    zlvsys_free(a, &ub);
    zlvsys_free(a, &rhs);
    zlvsys_free(a, &val);
    zlvsys_free(a, &sense);
    zlvsys_free(a, &beg);
    zlvsys_free(a, &cnt);
    zlvsys_free(a, &ind);
  }
};

template <class T>
T *grab(Allocator *a, int64_t n) {
  return static_cast<T *>(zlvsys_malloc(a, sizeof(T) * size_t(n > 0 ? n : 1)));
}

template <class T>
void hand(T *&from, T *&to, Allocator *a) {
  zlvsys_free(a, &to);
  to = from;
  from = nullptr;
}

int compactcones_body(ZLVENV *env, PresolveState *ps, int32_t n) {
  auto *pc = static_cast<PresolveCones *>(ps->cone_layer);
  if (pc == nullptr) return 0;
  // The state keeps every cone's member list, whatever the dual setting.
  if (pc->nconeentry > 0 && (pc->memberbeg == nullptr || pc->members == nullptr)) return 1004;
  Allocator *a = env->allocator;
  uint64_t work = 0;
  // The cones left over the reduced columns: removed columns of a cone are
  // fixed, their squares are (or move) into its constant.
  std::vector<int32_t> keep;            // entries of the cones that stay, in order
  std::vector<double> constant;         // per cone that stays
  std::vector<int32_t> conecol(size_t(n > 0 ? n : 1), -1), headcol(conecol.size(), 0);
  SocpReducedCone rc;
  for (int32_t t = 0; t < pc->nconeentry; ++t) {
    const int32_t k = pc->coneentry[t];
    if (k < 0 || k >= pc->nentries) return 1200;
    if (pc->entrymap[k] < 0) continue;
    const int s = socppre_reduced_cone(ps, pc, k, n, &rc, &work);
    if (s != 0) return s;
    const bool member = rc.cols.size() > size_t(rc.heads);
    const SocpConeCols cc = socppre_cone_cols(ps, rc.heads > 0, member, rc.constant);
    if (cc.verdict == 1) {
      pc->entrymap[k] = -1;
      ++pc->dropped;
      continue;
    }
    if (cc.verdict != 0) {
      ps->no_qcp_duals = 1;
      return cc.verdict;
    }
    const int32_t pos = int32_t(keep.size());
    keep.push_back(k);
    constant.push_back(rc.constant);
    for (size_t e = 0; e < rc.cols.size(); ++e) {
      conecol[size_t(rc.cols[e])] = pos;
      headcol[size_t(rc.cols[e])] = rc.head[e];
    }
  }
  for (int32_t k = 0; k < pc->nentries; ++k) pc->entrymap[k] = -1;
  for (size_t t = 0; t < keep.size(); ++t) pc->entrymap[keep[t]] = int32_t(t);
  const int32_t ncones = int32_t(keep.size());
  if (ncones == 0 && zlvparams_int_or(env, 1087, 1) != 0) {
    pc->nconeentry = 0;
    detmt_charge(env, work);
    return 0;
  }
  // The membership index over the reduced columns, cone positions in place
  // of entries (heads as -(position + 1)); constants by position.
  int64_t *beg = grab<int64_t>(a, int64_t(n) + 1);
  int32_t *cnt = grab<int32_t>(a, n), *list = grab<int32_t>(a, n);
  if (beg == nullptr || cnt == nullptr || list == nullptr) {
    zlvsys_free(a, &beg);
    zlvsys_free(a, &cnt);
    zlvsys_free(a, &list);
    return 1001;
  }
  int64_t at = 0;
  for (int32_t r = 0; r < n; ++r) {
    beg[r] = at;
    const int32_t pos = conecol[size_t(r)];
    cnt[r] = pos >= 0 ? 1 : 0;
    if (pos >= 0) list[at++] = headcol[size_t(r)] ? -pos - 1 : pos;
  }
  beg[n] = at;
  zlvsys_free(a, &pc->colbeg);
  zlvsys_free(a, &pc->colcnt);
  zlvsys_free(a, &pc->conelist);
  pc->colbeg = beg;
  pc->colcnt = cnt;
  pc->conelist = list;
  pc->ncols = n;
  for (int32_t t = 0; t < ncones; ++t) {
    pc->constant[t] = constant[size_t(t)];
    pc->coneentry[t] = keep[size_t(t)];
  }
  pc->nconeentry = ncones;
  detmt_charge(env, work + uint64_t(n));
  return 0;
}

int buildreduced_body(ZLVENV *env, const ZLVLP *lp, PresolveState *ps, SocpReducedArrays *R,
                      const int32_t *col_keep, QConstrBlock **out) {
  *out = nullptr;
  auto *pc = static_cast<PresolveCones *>(ps->cone_layer);
  if (pc == nullptr) return 0;
  const int32_t n = R->n, m = R->m;
  const bool duals = ps->qcp_duals != 0;
  const int32_t h1087 = zlvparams_int_or(env, 1087, 1);
  const int32_t ncones = pc->nconeentry;
  if (ncones == 0 && h1087 != 0) return 0;
  // The membership index must be the one compacted onto these columns.
  if (pc->ncols != n) return 1200;
  Allocator *a = env->allocator;
  uint64_t work = 0;
  // Each cone's columns from the membership index: its head and its
  // members in column order.
  struct Cone {
    int32_t head = -1;  // reduced column, -1 without
    std::vector<int32_t> members;
    int32_t newhead = -1, newconst = -1;  // added columns
  };
  std::vector<Cone> cones(static_cast<size_t>(ncones));
  // Role of each reduced column: 0 none, 1 head, 2 member.
  std::vector<int8_t> role(size_t(n > 0 ? n : 1), 0);
  for (int32_t r = 0; r < n; ++r) {
    if (pc->colcnt[r] < 1) continue;
    const int32_t v = pc->conelist[pc->colbeg[r]];
    const int32_t pos = v < 0 ? -v - 1 : v;
    if (pos >= ncones) return 1200;
    if (v < 0) {
      cones[size_t(pos)].head = r;
      role[size_t(r)] = 1;
    } else {
      cones[size_t(pos)].members.push_back(r);
      role[size_t(r)] = 2;
    }
  }
  // New columns: the cones' heads and constant columns in cone order; new
  // rows in the same order, a column's lower-bound row before its
  // upper-bound row.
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
  for (int32_t t = 0; t < ncones && st == 0; ++t) {
    Cone &c = cones[size_t(t)];
    const SocpConeCols cc = socppre_cone_cols(ps, c.head >= 0, !c.members.empty(), pc->constant[t]);
    const int32_t entry = pc->coneentry[t];
    if (cc.newhead) {
      const double r = cc.headbound;
      c.newhead = add_col(0.0);
      const int32_t row = add_row(c.newhead, 'L', r);
      const int32_t pay[2] = {c.newhead, row};
      if (duals) st = push_record(env, ps, 37, entry, r, 0.0, 0.0, pay, 2);
    }
    if (st == 0 && cc.newconst) {
      const double r = cc.constroot;
      c.newconst = add_col(-kInf);
      const int32_t row = add_row(c.newconst, 'G', r);
      const int32_t pay[2] = {c.newconst, row};
      if (duals) st = push_record(env, ps, 38, entry, r, 0.0, 0.0, pay, 2);
    }
  }
  // Column by column: bound rows of cone columns, shifts and complements
  // of the others (their entries, costs and right-hand sides follow); a
  // free column outside the cones stays as it is.
  std::vector<int8_t> negated(size_t(n > 0 ? n : 1), 0);
  double *rhs = R->rhs;
  std::vector<double> rhsmove(size_t(m > 0 ? m : 1), 0.0);
  for (int32_t r = 0; r < n && st == 0; ++r) {
    const int32_t j = col_keep[r];
    double &l = R->lb[r], &u = R->ub[r];
    const double c = R->obj[r];
    const int64_t b = R->beg[r], e = b + R->cnt[r];
    work += uint64_t(e - b) + 1;
    if (role[size_t(r)] != 0) {
      // A head takes no negative value.
      if (role[size_t(r)] == 1 && l < 0.0) l = 0.0;
      if (l > -kInf && (l != 0.0 || role[size_t(r)] == 2)) {
        const int32_t row = add_row(r, 'G', l);
        if (duals) st = socppre_pushboundrow(env, ps, -(j + 1), row, l);
        l = role[size_t(r)] == 2 ? -kInf : 0.0;
      }
      if (st == 0 && u < kInf) {
        const int32_t row = add_row(r, 'L', u);
        if (duals) st = socppre_pushboundrow(env, ps, j, row, u);
        u = kInf;
      }
      continue;
    }
    if (l <= -kInf && u >= kInf) continue;
    if (l <= -kInf) {
      // x = u - x'.
      R->offset += c * u;
      R->obj[r] = -c;
      for (int64_t t = b; t < e; ++t) {
        rhsmove[size_t(R->ind[t])] -= u * R->val[t];
        R->val[t] = -R->val[t];
      }
      negated[size_t(r)] = 1;
      st = socppre_pushshift(env, ps, -(j + 1), u);
      l = 0.0;
      u = kInf;
      continue;
    }
    if (l != 0.0) {
      // x = l + x'.
      R->offset += c * l;
      for (int64_t t = b; t < e; ++t) rhsmove[size_t(R->ind[t])] -= l * R->val[t];
      st = socppre_pushshift(env, ps, j, l);
      if (u < kInf) {
        u -= l;
        if (u >= kInf) u = 9.9e19;
      }
      l = 0.0;
      if (st == 0 && u < kInf) {
        const int32_t row = add_row(r, 'L', u);
        if (duals) st = socppre_pushboundrow(env, ps, j, -(row + 1), u);
        u = kInf;
      }
      continue;
    }
    if (u < kInf) {
      const int32_t row = add_row(r, 'L', u);
      if (duals) st = socppre_pushboundrow(env, ps, j, row, u);
      u = kInf;
    }
  }
  if (st != 0) return st;
  for (int32_t i = 0; i < m; ++i) rhs[i] += rhsmove[size_t(i)];
  // The arrays, reallocated once for the new columns, rows and entries:
  // each column's entries followed by those of its new rows.
  const int32_t nc = int32_t(newlb.size()), nr = int32_t(rows.size());
  const int32_t N = n + nc, M = m + nr;
  const int64_t NZ = R->nnz + nr;
  if (int64_t(n) + nc > 2147483647 || int64_t(m) + nr > 2147483647) return 1012;
  std::vector<int32_t> rowsof(size_t(N) + 1, 0);  // new rows per column, then begins
  for (const NewRow &w : rows) ++rowsof[size_t(w.col) + 1];
  for (int32_t c = 0; c < N; ++c) rowsof[size_t(c) + 1] += rowsof[size_t(c)];
  std::vector<int32_t> rowat(size_t(nr > 0 ? nr : 1));
  {
    std::vector<int32_t> fill(rowsof.begin(), rowsof.end() - 1);
    for (int32_t t = 0; t < nr; ++t) rowat[size_t(fill[size_t(rows[size_t(t)].col)]++)] = t;
  }
  Grown G{a};
  G.obj = grab<double>(a, N);
  G.lb = grab<double>(a, N);
  G.ub = grab<double>(a, N);
  G.rhs = grab<double>(a, M);
  G.sense = grab<char>(a, M);
  G.beg = grab<int64_t>(a, int64_t(N) + 1);
  G.cnt = grab<int32_t>(a, N);
  G.ind = grab<int32_t>(a, NZ);
  G.val = grab<double>(a, NZ);
  if (!G.obj || !G.lb || !G.ub || !G.rhs || !G.sense || !G.beg || !G.cnt || !G.ind || !G.val)
    return 1001;
  int64_t at = 0;
  for (int32_t c = 0; c < N; ++c) {
    G.beg[c] = at;
    if (c < n) {
      G.obj[c] = R->obj[c];
      G.lb[c] = R->lb[c];
      G.ub[c] = R->ub[c];
      for (int64_t t = R->beg[c], e = t + R->cnt[c]; t < e; ++t) {
        G.ind[at] = R->ind[t];
        G.val[at++] = R->val[t];
      }
    } else {
      G.obj[c] = 0.0;
      G.lb[c] = newlb[size_t(c - n)];
      G.ub[c] = kInf;
    }
    for (int32_t s = rowsof[size_t(c)]; s < rowsof[size_t(c) + 1]; ++s) {
      G.ind[at] = m + rowat[size_t(s)];
      G.val[at++] = 1.0;
    }
    G.cnt[c] = int32_t(at - G.beg[c]);
  }
  G.beg[N] = at;
  for (int32_t i = 0; i < m; ++i) {
    G.rhs[i] = rhs[i];
    G.sense[i] = R->sense[i];
  }
  for (int32_t t = 0; t < nr; ++t) {
    G.rhs[m + t] = rows[size_t(t)].rhs;
    G.sense[m + t] = rows[size_t(t)].sense;
  }
  work += uint64_t(at) + uint64_t(N) + uint64_t(M);
  // Names of the new columns and rows.
  const bool node = lp->probtype == ZLV_PROB_NODEQCP;
  auto add_names = [&](NameSet *set, int32_t count, const char *fmt) {
    if (set == nullptr || count == 0) return 0;
    std::vector<std::string> text;
    std::vector<const char *> list;
    char buf[32];
    for (int32_t t = 0; t < count; ++t) {
      std::snprintf(buf, sizeof buf, fmt, static_cast<long long>(t));
      text.emplace_back(buf);
    }
    for (const std::string &s : text) list.push_back(s.c_str());
    return nameset_add(a, set, count, list.data());
  };
  st = add_names(R->cnames, nc, node ? "NCV%lld" : "CV%lld");
  if (st == 0) st = add_names(R->rnames, nr, node ? "NCR%lld" : "CR%lld");
  if (st != 0) return st;
  // One quadratic constraint per cone, in cone order: sum of the members'
  // squares minus the head's <= 0. Cones of a head alone (h >= 0 already
  // holds them) give no block unless 1087 is 0.
  bool any_member = false;
  for (const Cone &c : cones) any_member = any_member || !c.members.empty() || c.newconst >= 0;
  if (any_member || h1087 == 0) {
    QConstrBlock *blk = qcon_newblock(env);
    if (blk == nullptr) return 1001;
    const bool names = socpqry_hasnames(lp);
    std::vector<int32_t> idx;
    std::vector<double> val;
    for (int32_t t = 0; t < ncones && st == 0; ++t) {
      const Cone &c = cones[size_t(t)];
      const int32_t entry = pc->coneentry[t];
      idx.assign(1, c.head >= 0 ? c.head : c.newhead);
      if (c.newconst >= 0) idx.push_back(c.newconst);
      idx.insert(idx.end(), c.members.begin(), c.members.end());
      val.assign(idx.size(), 1.0);
      val[0] = -1.0;
      char buf[32];
      const char *name;
      if (entry == pc->objentry) {
        name = "OBJQPART";
      } else if (names && entry < socpqry_numqconstrs(env, lp)) {
        name = socpqry_qconstrname(lp, entry, buf);
      } else {
        std::snprintf(buf, sizeof buf, "qc%lld", static_cast<long long>(t));
        name = buf;
      }
      st = qcon_create(env, blk, 0, 0, int64_t(idx.size()), 'L', 0.0, nullptr, nullptr, idx.data(),
                       idx.data(), val.data(), name);
      work += idx.size();
    }
    if (st != 0) {
      socpload_freeqconstrlist(env, &blk);
      return st;
    }
    // Under 1087 at 0 a block without cones is kept: the reduced problem
    // stays quadratically constrained.
    *out = blk;
  }
  hand(G.obj, R->obj, a);
  hand(G.lb, R->lb, a);
  hand(G.ub, R->ub, a);
  hand(G.rhs, R->rhs, a);
  hand(G.sense, R->sense, a);
  hand(G.beg, R->beg, a);
  hand(G.cnt, R->cnt, a);
  hand(G.ind, R->ind, a);
  hand(G.val, R->val, a);
  R->n = N;
  R->m = M;
  R->nnz = at;
  detmt_charge(env, work + uint64_t(nc) + uint64_t(nr));
  return 0;
}

}  // namespace

int socppre_pushboundrow(ZLVENV *env, PresolveState *ps, int32_t colcode, int32_t rowcode, double value) {
  const int32_t pay[1] = {rowcode};
  return colcode < 0 ? push_record(env, ps, 28, colcode, 0.0, value, 0.0, pay, 1)
                     : push_record(env, ps, 28, colcode, 0.0, 0.0, value, pay, 1);
}

int socppre_pushshift(ZLVENV *env, PresolveState *ps, int32_t colcode, double value) {
  return push_record(env, ps, 26, colcode, value, 0.0, 0.0, nullptr, 0);
}

int socppre_compactcones(ZLVENV *env, PresolveState *ps, int32_t n) {
  try {
    return compactcones_body(env, ps, n);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}

int socppre_buildreduced(ZLVENV *env, const ZLVLP *lp, PresolveState *ps, SocpReducedArrays *R,
                         const int32_t *col_keep, QConstrBlock **out) {
  try {
    return buildreduced_body(env, lp, ps, R, col_keep, out);
  } catch (const std::bad_alloc &) {
    if (out != nullptr && *out != nullptr) qcon_freearray(env, out);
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

bool socppre_cone_term(const PresolveState *ps, int32_t j) {
  const auto *pc = static_cast<const PresolveCones *>(ps->cone_layer);
  if (pc == nullptr || j < 0 || j >= pc->ncols) return false;
  const int32_t cnt = pc->colcnt[j] < 0 ? -pc->colcnt[j] : pc->colcnt[j];
  for (int64_t p = pc->colbeg[j]; p < pc->colbeg[j] + cnt; ++p)
    if (pc->conelist[p] >= 0) return true;
  return false;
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
  // Every removed column of a cone gets mu times its own gradient, so each
  // column's part keeps its value and sign when several columns of one
  // cone are removed.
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
  // The share of the reduced cost at the bound the cone set: the positive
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
