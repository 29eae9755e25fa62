// The cone form of a quadratically constrained problem inside its presolve
// state: the normalised entries written as second-order cones over the
// state's columns (new columns tied to them by equality rows where a
// variable cannot enter as it is), the cone structure kept with the state,
// the quadratic constraints of the reduced problem, and the postsolve of a
// reduced solution through the state's reduction stack.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/presolve_parallel.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/socpfact.h"
#include "zelvo/qp/socppre.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kInf = 1e20;
constexpr int32_t kNoCone = INT32_MIN;

template <class T>
T *alloc_zero(Allocator *a, int64_t n) {
  uint64_t bytes = 0;
  if (n < 0 || !zlvsys_size_sum(&bytes, 1, sizeof(T), uint64_t(n))) return nullptr;
  return static_cast<T *>(zlvsys_calloc(a, 1, bytes > 0 ? size_t(bytes) : 16));
}

// Writer of the cone form into the state: new columns and rows after the
// existing ones, entries of existing columns into the room left at each
// column's end, entries of new columns packed in creation order.
struct FormWriter {
  ZLVENV *env;
  PresolveState *ps;
  double tol;
  int64_t cap;
  int32_t first;  // first new column
  int64_t base;   // where it starts
  int status = 0;
  uint64_t work = 0;
  int32_t new_col(double obj, double lb) {
    if (status != 0) return -1;
    if (ps->ncols >= ps->col_capacity) {
      status = 1012;
      return -1;
    }
    // After the room of the last old column, or after the last new one.
    const int64_t at = ps->ncols > first ? ps->col_end[ps->ncols - 1] : base;
    status = preutil_add_columns(env, ps, 1, 'C', obj, lb, kInf);
    const int32_t j = ps->ncols - 1;
    if (status == 0) {
      ps->col_start[j] = ps->col_end[j] = ps->col_start[j + 1] = at;
      ps->col_code[j] = -100;
      ps->col_lock[j] = 0;
    }
    return j;
  }
  int32_t new_row(char sense, double rhs) {
    if (status != 0) return -1;
    if (ps->nrows >= ps->row_capacity) {
      status = 1012;
      return -1;
    }
    status = preutil_add_rows(env, ps, 1, sense, rhs);
    return ps->nrows - 1;
  }
  void put(int32_t i, int32_t j, double v) {
    if (status != 0 || i < 0 || j < 0 || std::fabs(v) <= tol) return;
    const int64_t k = ps->col_end[j];
    if (k >= cap || (j + 1 < ps->ncols && k >= ps->col_start[j + 1])) {
      status = 1012;
      return;
    }
    ps->col_rowidx[k] = i;
    ps->col_value[k] = v;
    ps->col_end[j] = k + 1;
    ++ps->col_count[j];
    ++ps->row_count[i];
    ++work;
  }
};

int push(ZLVENV *env, PresolveState *ps, int32_t kind, int32_t index, double v0, int32_t count,
         const std::vector<int32_t> &ind, const std::vector<double> &val) {
  ReductionRecord *r = nullptr;
  const int s = preutil_new_reduction(env, ps, int64_t(ind.size()), &r, kind, index, v0, 0.0, 0.0,
                                      count);
  if (s != 0) return s;
  for (size_t t = 0; t < ind.size(); ++t) {
    r->indices[t] = ind[t];
    r->values[t] = t < val.size() ? val[t] : 0.0;
  }
  return 0;
}

void name_new(char **names, char *store, int64_t size, int64_t at, int32_t first, int32_t end,
              const char *fmt) {
  if (names == nullptr) return;
  for (int32_t j = first; j < end; ++j) {
    if (at + 19 > size) {
      names[j] = nullptr;
      continue;
    }
    const int w = std::snprintf(store + at, 19, fmt, static_cast<long long>(j - first));
    names[j] = store + at;
    at += w + 1;
  }
}

int64_t name_end(char **names, const char *store, int32_t count) {
  int64_t at = 0;
  if (names == nullptr) return 0;
  for (int32_t j = 0; j < count; ++j)
    if (names[j] != nullptr)
      at = std::max<int64_t>(at, names[j] - store + int64_t(std::strlen(names[j])) + 1);
  return at;
}

}  // namespace

int socppre_state_input(ZLVENV *env, ZLVLP *lp, PresolveState *ps, const double *lb,
                        const double *ub, ConeInput **out) {
  *out = nullptr;
  const QConstrBlock *qb = lp->qcdata;
  const int32_t nq = qb != nullptr ? qb->count : 0;
  const bool objq = socppre_has_qobj(lp);
  if (nq == 0 && !objq) return 0;
  const LpData *d = lp->lpdata;
  ConeInput *ci = nullptr;
  const int primal = (ps->reduce & 1) != 0 ? 1 : 0;
  int st = socppre_copyqconstrs(env, lp, objq ? 1 : 0, nq, d->cols, &ci, primal, lb, ub, ps);
  int objcone = 0;
  // Quadratic parts over binaries are made convex first when asked for (and
  // primal reductions are on) on a problem with column types.
  const int binconv = primal != 0 && ps->qp_make_psd != 0 && d->ctype != nullptr ? 1 : 0;
  if (st == 0) st = socppre_classify(env, lp, lb, ub, binconv, ci, ps, &objcone);
  // The state's columns hold a range column per ranged row besides the
  // problem's; their count with the cone columns must stay a 32-bit count.
  int32_t ranged = 0;
  for (int32_t i = 0; i < d->rows; ++i) ranged += d->sense[i] == 'R';
  if (st == 0 && (int64_t(d->rows) + ci->newrows > 2147483647 ||
                  int64_t(d->cols) + ranged + ci->newcols > 2147483647))
    st = 1012;
  if (st != 0) {
    socppre_freeinput(env, &ci);
    return st;
  }
  *out = ci;
  return 0;
}

void socppre_freecones(ZLVENV *env, PresolveCones **pc) {
  if (pc == nullptr || *pc == nullptr) return;
  Allocator *a = env->allocator;
  PresolveCones *c = *pc;
  zlvsys_free(a, &c->colbeg);
  zlvsys_free(a, &c->colcnt);
  zlvsys_free(a, &c->conelist);
  zlvsys_free(a, &c->constant);
  zlvsys_free(a, &c->entrymap);
  zlvsys_free(a, &c->coneentry);
  zlvsys_free(a, &c->memberbeg);
  zlvsys_free(a, &c->members);
  zlvsys_free(a, pc);
}

namespace {
int socppre_state_conebounds_body(ZLVENV *env, PresolveState *ps) {
  auto *pc = static_cast<PresolveCones *>(ps->cone_layer);
  if (pc == nullptr || pc->dropped >= pc->nentries || pc->nconeentry == 0) return 0;
  const int32_t n = std::min(pc->ncols, ps->ncols);
  std::vector<double> l0(ps->lb, ps->lb + n), u0(ps->ub, ps->ub + n);
  const int32_t dropped0 = pc->dropped;
  // Each live column's cone (a column belongs to one at most), -(cone + 1)
  // for its head; the call drops the memberships of the cones it resolves.
  std::vector<int32_t> cone0(size_t(n > 0 ? n : 1), kNoCone);
  for (int32_t j = 0; j < n; ++j)
    if (pc->colcnt[j] > 0 && ps->col_count0[j] >= 0) cone0[size_t(j)] = pc->conelist[pc->colbeg[j]];
  std::vector<int32_t> resolved(size_t(pc->nentries > 0 ? pc->nentries : 1), 0);
  int32_t changed = 0;
  const int st = socppre_conebounds(env, pc, ps->ctype, ps->col_count0, ps->lb, ps->ub, &changed,
                                    resolved.data());
  DetClock *clock = detmt_env_clock(env);
  for (int32_t j = 0; j < n; ++j) {
    if (ps->col_count0[j] < 0) continue;
    // The row activities follow each bound that moved (the column's rows
    // are queued as changed with it).
    const double l = ps->lb[j], u = ps->ub[j];
    const bool lo = l != l0[size_t(j)], up = u != u0[size_t(j)];
    if (lo) socppre_activity_raiselb(ps, j, clock, l0[size_t(j)], l);
    if (up) socppre_activity_lowerub(ps, j, clock, u0[size_t(j)], u);
    if (lo || up) {
      ps->bounds_tightened += int(lo) + int(up);
      presolve_mark_changed(ps, j, 1, 0, clock);
    }
  }
  // A cone down to one column left that column's moved bounds, which the
  // records keep for the postsolve (the column's reduced cost at such a
  // bound is the cone's dual): 32 (lower) and 33 (upper) when the cone has
  // no other member, else 34 (lower), 35 (upper) or 36 (both) with the
  // cone, whose removed members take their part of its dual from that
  // column. A cone of more columns resolved here (no slack left) fixed
  // them all at a corner, where the cone's multiplier is not determined:
  // the solution then carries no duals (records 32/33 of such a cone move
  // a reduced cost into the cone's dual only from an infinite or zero old
  // bound: a member's reduced cost would stay at a bound the problem does
  // not have, the dual vector no multiple of the gradient).
  bool covered = st == 0 && ps->qcp_duals != 0 && pc->memberbeg != nullptr;
  for (int32_t k = 0; k < pc->nentries && covered; ++k)
    if (resolved[size_t(k)] == -3) covered = false;
  int32_t moved = 0;
  for (int32_t j = 0; j < n; ++j) moved += ps->lb[j] != l0[size_t(j)] || ps->ub[j] != u0[size_t(j)];
  if (!covered && (moved > 0 || pc->dropped > dropped0)) ps->no_qcp_duals = 1;
  static const std::vector<int32_t> none_i;
  static const std::vector<double> none_v;
  for (int32_t j = 0; j < n && covered && st == 0; ++j) {
    const bool lo = ps->lb[j] != l0[size_t(j)], up = ps->ub[j] != u0[size_t(j)];
    if (!lo && !up) continue;
    const int32_t m = cone0[size_t(j)], k = m == kNoCone ? -1 : m < 0 ? -m - 1 : m;
    const bool single = k >= 0 && k < pc->nentries && resolved[size_t(k)] == -4;
    int s = 0;
    if (single && pc->memberbeg[k + 1] - pc->memberbeg[k] > 1) {
      const double l = ps->lb[j], u = ps->ub[j];
      if (m < 0 || !up)
        s = socppre_pushconerec(env, ps, 34, k, m < 0 ? -j - 1 : j, l0[size_t(j)], l, 0.0);
      else if (!lo)
        s = socppre_pushconerec(env, ps, 35, k, j, u0[size_t(j)], 0.0, u);
      else
        s = socppre_pushconerec(env, ps, 36, k, j, 0.0, l, u);
    } else {
      // The column itself as the index while it is a member of a cone left
      // alive; -(column + 1) for the head of a live cone or the only column
      // of a resolved one.
      const bool member = k >= 0 && k < pc->nentries && m >= 0 && resolved[size_t(k)] == 0;
      const int32_t at = member ? j : -j - 1;
      if (lo) s = push(env, ps, 32, at, l0[size_t(j)], 0, none_i, none_v);
      if (s == 0 && up) s = push(env, ps, 33, at, u0[size_t(j)], 0, none_i, none_v);
    }
    if (s != 0) return s;
  }
  // A column whose bounds met leaves the problem as fixed; a live cone it
  // still belongs to takes its square into the constant.
  for (int32_t j = 0; j < n && st == 0; ++j) {
    if (ps->col_count0[j] < 0 || !(ps->ub[j] - ps->lb[j] < 1e-10)) continue;
    if (ps->lb[j] == l0[size_t(j)] && ps->ub[j] == u0[size_t(j)]) continue;
    const double v = ps->lb[j];
    int s = 0;
    if (ps->is_mip) {
      s = preutil_fix_column(env, ps, j, v);
    } else {
      s = preutil_eliminate_column(env, ps, j, 3, ps->col_count0[j], ps->row_count, ps->obj[j], v, v, ps->col_start,
                                   ps->col_end, ps->col_rowidx, ps->col_value, 0);
    }
    if (s == 0) s = presolve_fix_column_at_bound(env, ps, j, 0);
    if (s != 0) return s;
  }
  // Protection of the cone columns from the other reductions: 0x40 for any
  // cone column, with 0x100 for a head (it may rise, not fall) and 0x80 for
  // a member (it may move towards 0, not away) at a lower bound of at least
  // 0; both with a negative lower bound; none once no live cone holds it.
  if (ps->col_lock != nullptr && st == 0) {
    for (int32_t j = 0; j < n; ++j) {
      if (ps->col_count0[j] < 0) continue;
      int32_t flags = 0;
      for (int64_t p = pc->colbeg[j]; p < pc->colbeg[j] + std::max(pc->colcnt[j], 0); ++p) {
        const int32_t m = pc->conelist[p], k = m < 0 ? -m - 1 : m;
        if (k < 0 || k >= pc->nentries || pc->entrymap[k] < 0) continue;
        flags |= ps->lb[j] < 0.0 ? PRESOLVE_LOCK_QCONSTR : m < 0 ? 0x140 : 0xc0;
      }
      ps->col_lock[j] = (ps->col_lock[j] & ~PRESOLVE_LOCK_QCONSTR) | flags;
    }
  }
  ps->qconstr_reductions += pc->dropped - dropped0;
  detclock_charge(clock, 3 * uint64_t(n));
  return st;
}
}  // namespace


namespace {
int socppre_reformulate_body(ZLVENV *env, PresolveState *ps, ConeInput *ci, double tol) {
  Allocator *a = env->allocator;
  DetClock *clock = detmt_env_clock(env);
  const int32_t n = ps->ncols, m = ps->nrows, ne = ci->nentries;
  const bool duals = ps->qcp_duals != 0;
  int32_t h1100 = ps->hidden_1100 & 3;
  if (ps->col_lock == nullptr) {
    ps->col_lock = alloc_zero<int32_t>(a, ps->col_capacity);
    if (ps->col_lock == nullptr) return 1001;
  }
  // Room at the end of each existing column for its entries in the new
  // rows: columns move right, the last first.
  for (int32_t j = 1; j < n; ++j)
    if (ps->col_start[j] < ps->col_end[j - 1]) return 1012;
  const int64_t used = n > 0 ? ps->col_end[n - 1] : 0;
  int64_t extra = 0;
  for (int32_t j = 0; j < ci->ncols && j < n; ++j) extra += int64_t(ci->colcount[j]);
  if (used + extra > ps->nnz_capacity) return 1012;
  int64_t shift = extra;
  for (int32_t j = n - 1; j >= 0; --j) {
    const int64_t room = j < ci->ncols ? int64_t(ci->colcount[j]) : 0;
    shift -= room;
    const int64_t b = ps->col_start[j], e = ps->col_end[j];
    if (shift > 0 && e > b) {
      std::memmove(ps->col_rowidx + b + shift, ps->col_rowidx + b, size_t(e - b) * sizeof(int32_t));
      std::memmove(ps->col_value + b + shift, ps->col_value + b, size_t(e - b) * sizeof(double));
    }
    ps->col_start[j] = b + shift;
    ps->col_end[j] = e + shift;
  }
  // New columns start after the last column's room.
  if (n > 0) {
    const int64_t room = n - 1 < ci->ncols ? int64_t(ci->colcount[n - 1]) : 0;
    ps->col_start[n] = ps->col_end[n - 1] + room;
  } else {
    ps->col_start[0] = 0;
  }
  std::vector<int32_t> before(ps->col_count, ps->col_count + n);
  const int64_t cname0 = name_end(ps->col_names, ps->col_name_store, n);
  const int64_t rname0 = name_end(ps->row_names, ps->row_name_store, m);
  // The new columns and rows are named once at the end; while they are
  // added the state shows no names, so that adding one does not scan every
  // name before it (the room is reserved, the name arrays never grow here).
  struct HideNames {
    PresolveState *ps;
    char **cols, **rows;
    ~HideNames() {
      ps->col_names = cols;
      ps->row_names = rows;
    }
  } hidden{ps, ps->col_names, ps->row_names};
  ps->col_names = nullptr;
  ps->row_names = nullptr;
  const int32_t added_c0 = ps->cols_added, added_r0 = ps->rows_added;

  auto *pc = static_cast<PresolveCones *>(zlvsys_calloc(a, 1, sizeof(PresolveCones)));
  if (pc == nullptr) return 1001;
  pc->nentries = ne;
  pc->dropped = ci->nlinear;
  pc->objentry = ci->objentry;
  pc->firstrow = m;
  pc->firstcol = n;
  pc->constant = alloc_zero<double>(a, ne);
  pc->entrymap = alloc_zero<int32_t>(a, ne);
  pc->coneentry = alloc_zero<int32_t>(a, ne);
  pc->memberbeg = alloc_zero<int64_t>(a, int64_t(ne) + 1);
  if (!pc->constant || !pc->entrymap || !pc->coneentry || !pc->memberbeg) {
    socppre_freecones(env, &pc);
    return 1001;
  }
  ps->cone_layer = pc;

  FormWriter W{env, ps, tol, ps->nnz_capacity, n, ps->col_start[n]};
  std::vector<int8_t> inuse(size_t(n > 0 ? n : 1), 0);
  std::vector<int32_t> allmembers;
  allmembers.reserve(size_t(ci->conesize));
  std::vector<int32_t> ind;
  std::vector<double> val;
  std::vector<double> fv(16);
  int st = 0;
  for (int32_t k = 0; k < ne && st == 0; ++k) {
    QConstr *q = ci->entries[k];
    const int32_t kind = ci->kind[k];
    pc->memberbeg[k] = int64_t(allmembers.size());
    pc->constant[k] = 0.0;
    pc->entrymap[k] = -1;
    int32_t head = -1;
    std::vector<int32_t> mem;
    ind.clear();
    val.clear();
    if (kind == CONEIN_REDUNDANT) continue;
    if (kind == CONEIN_LINEAR) {
      // An equality left linear (its quadratic columns fixed) stays an
      // equality row: as 'L' it would lose its other side.
      const int32_t r = W.new_row(q->sense == 'E' ? 'E' : 'L', q->rhs);
      ind.push_back(r);
      val.push_back(0.0);
      for (int32_t t = 0; t < q->lincnt; ++t) {
        W.put(r, q->linind[t], q->linval[t]);
        ind.push_back(q->linind[t]);
        val.push_back(q->linval[t]);
      }
      if (W.status == 0 && duals) st = push(env, ps, 39, k, q->rhs, q->lincnt, ind, val);
      if (st == 0) st = W.status;
      continue;
    }
    if (kind == CONEIN_PURE || kind == CONEIN_SCALED) {
      for (int64_t t = 0; t < q->quadcnt && W.status == 0; ++t) {
        const int32_t x = q->quadcol[t];
        const double c = q->quadval[t];
        const bool neg = c < 0.0;
        const bool unit = kind == CONEIN_PURE || c == 1.0 || c == -1.0;
        int32_t col = x;
        double f = 1.0;
        if (unit && inuse[size_t(x)] == 0) {
          inuse[size_t(x)] = 1;
        } else {
          f = kind == CONEIN_PURE ? 1.0 : std::sqrt(std::fabs(c));
          col = W.new_col(0.0, neg ? 0.0 : -kInf);
          const int32_t r = W.new_row('E', 0.0);
          W.put(r, x, f);
          W.put(r, col, -1.0);
        }
        if (neg) head = col;
        else mem.push_back(col);
        ind.push_back(x);
        val.push_back(f);
        ind.push_back(col);
        val.push_back(0.0);
      }
      for (int32_t t = 0; t < q->lincnt; ++t) {
        ind.push_back(q->linind[t]);
        val.push_back(1.0);
        ind.push_back(q->linind[t]);
        val.push_back(0.0);
      }
      if (W.status == 0 && duals) {
        st = push(env, ps, 42, k, 0.0, int32_t(ind.size() / 2), ind, val);
        // The pairs of the quadratic terms come first; their number.
        if (st == 0) ps->reduction_top->val1 = double(q->quadcnt);
      }
    } else {
      // Factored: one new column and row per factor column that carries
      // anything, positions mapped to variables through the factor's list.
      if (duals) st = push(env, ps, 29, -1, 0.0, 1, std::vector<int32_t>{k}, std::vector<double>{0.0});
      const int32_t order = q->order;
      if (int64_t(fv.size()) < order) fv.resize(size_t(order));
      for (int32_t i = 0; i < order && st == 0 && W.status == 0; ++i) {
        int32_t cnt = 0;
        const int32_t *rows = nullptr;
        const int64_t p = socpfact_getcolumn(q, i, &cnt, &rows, fv.data(), clock);
        const bool paired = p != order;
        if (cnt == 0 || (!paired && fv[0] <= 0.0)) continue;
        const int32_t y = W.new_col(0.0, 0.0);
        const int32_t r = W.new_row('E', 0.0);
        ind.clear();
        val.clear();
        auto term = [&](int32_t col, double v) {
          W.put(r, col, v);
          ind.push_back(col);
          val.push_back(v);
        };
        bool is_head;
        if (paired && p != i) {
          const double s = std::sqrt(2.0 * std::fabs(fv[0]));
          term(q->factorcols[i], s);
          term(q->factorcols[p], i < p ? s : -s);
          term(y, -2.0);
          is_head = p >= i;
        } else {
          const double sd = std::sqrt(std::fabs(fv[0]));
          term(q->factorcols[rows[0]], sd);
          for (int32_t t = 1; t < cnt; ++t) term(q->factorcols[rows[t]], fv[size_t(t)] * sd);
          term(y, -1.0);
          is_head = paired;
        }
        if (is_head) {
          head = y;
        } else {
          ps->lb[y] = -kInf;
          mem.push_back(y);
        }
        if (duals && W.status == 0) st = push(env, ps, 29, r, 0.0, int32_t(ind.size()), ind, val);
      }
    }
    if (st == 0) st = W.status;
    if (st != 0) break;
    pc->coneentry[pc->nconeentry++] = k;
    pc->entrymap[k] = k;
    const bool lin = q->lincnt > 0 && kind != CONEIN_PURE;
    if (!lin) {
      pc->constant[k] = -q->rhs;
    } else {
      // x'Qx <= b - a'x as z1^2 - z2^2 = b - a'x over a head z1 and a
      // member z2, scaled by N.
      const double b = q->rhs;
      double N = 1.0;
      if ((h1100 & 2) == 0) {
        double big = 0.0;
        for (int32_t t = 0; t < q->lincnt; ++t) big = std::max(big, std::fabs(q->linval[t]));
        N = std::sqrt(big);
        if (b != 0.0) N = std::sqrt(std::sqrt(std::fabs(b)) * big);
        N = std::max(N, 1.0);
      }
      const bool bit0 = (h1100 & 1) != 0;
      const int32_t r1 = W.new_row('E', (N * N + b) / (2.0 * N));
      const int32_t r2 = W.new_row('E', bit0 ? b / N : N);
      const int32_t z1 = W.new_col(0.0, 0.0);
      W.put(r1, z1, 1.0);
      W.put(r2, z1, 1.0);
      const int32_t z2 = W.new_col(0.0, -kInf);
      W.put(r2, z2, bit0 ? 1.0 : -1.0);
      ind = bit0 ? std::vector<int32_t>{r1, r2} : std::vector<int32_t>{r1};
      val = bit0 ? std::vector<double>{1.0, 0.0} : std::vector<double>{0.0};
      for (int32_t t = 0; t < q->lincnt; ++t) {
        const int32_t j = q->linind[t];
        W.put(r1, j, 0.5 * q->linval[t] / N);
        if (bit0) W.put(r2, j, q->linval[t] / N);
        ind.push_back(j);
        val.push_back(q->linval[t] / N);
      }
      head = z1;
      mem.push_back(z2);
      st = W.status;
      if (st == 0 && duals) st = push(env, ps, 40, k, 0.0, q->lincnt, ind, val);
    }
    if (k == ci->objentry && st == 0) {
      // t >= the entry's form: -0.5 t / N + h = 0.5 N, h - w = N, so that
      // h^2 - w^2 = t; N is 1 unless a retry scales the objective's cone.
      const double SN = socppre_objective_scale();
      const int32_t r1 = W.new_row('E', 0.5 * SN), r2 = W.new_row('E', SN);
      const int32_t t = W.new_col(ps->obj_sense < 0 ? -1.0 : 1.0, 0.0);
      W.put(r1, t, -0.5 / SN);
      const int32_t h = W.new_col(0.0, 0.0);
      W.put(r1, h, 1.0);
      W.put(r2, h, 1.0);
      const int32_t w = W.new_col(0.0, -kInf);
      W.put(r2, w, -1.0);
      head = h;
      mem.push_back(w);
      st = W.status;
    }
    if (head >= 0) allmembers.push_back(-head - 1);
    allmembers.insert(allmembers.end(), mem.begin(), mem.end());
  }
  if (st != 0) return st;
  pc->memberbeg[ne] = int64_t(allmembers.size());
  pc->nmembers = int64_t(allmembers.size());
  pc->members = alloc_zero<int32_t>(a, pc->nmembers);
  if (pc->members == nullptr) return 1001;
  std::copy(allmembers.begin(), allmembers.end(), pc->members);
  // The columns and rows the form added belong to the problem from the
  // start: they are not counted as presolve additions.
  ps->cols_added = added_c0;
  ps->rows_added = added_r0;
  ps->ncols_at_start = ps->ncols;
  const int32_t N = ps->ncols, M = ps->nrows;
  name_new(hidden.cols, ps->col_name_store, ps->col_name_store_size, cname0, n, N, "QCV%lld");
  name_new(hidden.rows, ps->row_name_store, ps->row_name_store_size, rname0, m, M, "QCR%lld");
  // Membership index: each column in at most one cone.
  pc->ncols = N;
  pc->colbeg = alloc_zero<int64_t>(a, int64_t(N) + 1);
  pc->colcnt = alloc_zero<int32_t>(a, N);
  pc->conelist = alloc_zero<int32_t>(a, pc->nmembers);
  if (!pc->colbeg || !pc->colcnt || !pc->conelist) return 1001;
  for (int32_t k = 0; k < ne; ++k)
    for (int64_t e = pc->memberbeg[k]; e < pc->memberbeg[k + 1]; ++e) {
      const int32_t c = pc->members[e] < 0 ? -pc->members[e] - 1 : pc->members[e];
      ++pc->colcnt[c];
    }
  for (int32_t j = 0; j < N; ++j) pc->colbeg[j + 1] = pc->colbeg[j] + pc->colcnt[j];
  {
    std::vector<int64_t> at(pc->colbeg, pc->colbeg + N);
    for (int32_t k = 0; k < ne; ++k)
      for (int64_t e = pc->memberbeg[k]; e < pc->memberbeg[k + 1]; ++e) {
        const bool hd = pc->members[e] < 0;
        const int32_t c = hd ? -pc->members[e] - 1 : pc->members[e];
        pc->conelist[at[size_t(c)]++] = hd ? -k - 1 : k;
        ps->col_lock[c] |= PRESOLVE_LOCK_QCONSTR;
      }
  }
  // Cones with a constant leave a record for the postsolve of their duals.
  for (int32_t t = 0; t < pc->nconeentry && duals && st == 0; ++t) {
    const int32_t k = pc->coneentry[t];
    const double c = pc->constant[k];
    if (std::fabs(c) <= 1e-10) continue;
    ind.assign({k, 0});
    val.assign({std::sqrt(std::fabs(c)), 0.0});
    const int64_t b = pc->memberbeg[k], e = pc->memberbeg[k + 1];
    for (int64_t p = b; p < e; ++p) {
      ind.push_back(pc->members[p]);
      val.push_back(0.0);
    }
    st = push(env, ps, 41, c < 0 ? -2100000000 : 2100000000, c, int32_t(e - b), ind, val);
  }
  if (st != 0) return st;
  // Counts of the columns that gained entries and of the new ones; the
  // row-wise copy over all rows.
  for (int32_t j = 0; j < n; ++j)
    if (ps->col_count0[j] >= 0) ps->col_count0[j] += ps->col_count[j] - before[size_t(j)];
  for (int32_t j = n; j < N; ++j) ps->col_count0[j] = ps->col_count[j];
  ps->nnz = N > 0 ? ps->col_end[N - 1] : 0;
  ps->col_start[N] = ps->nnz;
  for (int32_t i = m; i < M; ++i) ps->row_end[i] = 0;
  preutil_transpose(M, N, ps->row_count, ps->col_start, ps->col_end, ps->col_rowidx, 0.0,
                    ps->col_value, ps->row_start, ps->row_end, ps->row_colidx, ps->row_value, clock);
  // The objective's part and the fixed columns' contributions.
  ps->obj_offset += ci->objconst;
  for (int32_t j = 0; j < ci->ncols && j < n; ++j) ps->obj[j] += ci->objadd[j];
  detclock_charge(clock, W.work + 2 * uint64_t(ps->nnz) + uint64_t(N) + uint64_t(M) +
                             uint64_t(allmembers.size()));
  return 0;
}
}  // namespace


namespace {
// The mixed-integer counterpart of socppre_compactcones and
// socppre_buildreduced, run on the made problem through the change
// operations so that the added head and constant columns are columns of
// the state as well (the crush of a start and the disaggregation that
// follows map them). The cones are walked, dropped and judged by the same
// socppre_reduced_cone and socppre_cone_cols, the bounds stay on the
// columns, and the entry map ends as each cone's position. As in the
// continuous shape, a free column outside the cones gets no cone of its
// own: its empty, cost-free head would leave a relaxation's dual without
// an interior point.
int socppre_reduced_qconstrs_body(ZLVENV *env, const ZLVLP *lp, PresolveState *ps, ZLVLP *p,
                             const int32_t *col_keep, int32_t n) {
  (void)col_keep;
  const auto *pc = static_cast<const PresolveCones *>(ps->cone_layer);
  if (pc == nullptr) return 0;
  if (pc->nconeentry > 0 && (pc->memberbeg == nullptr || pc->members == nullptr)) return 1004;
  const bool names = socpqry_hasnames(lp);
  std::vector<int32_t> idx;
  std::vector<double> val;
  int32_t pos = 0;
  int64_t added = 0;
  uint64_t work = 0;
  SocpReducedCone rc;
  // The entry map ends as each cone's position among the reduced problem's
  // constraints (-1 for a cone that got none).
  std::vector<int32_t> posof(size_t(pc->nentries), -1);
  for (int32_t t = 0; t < pc->nconeentry; ++t) {
    const int32_t k = pc->coneentry[t];
    if (k < 0 || k >= pc->nentries) return 1200;
    if (pc->entrymap[k] < 0) continue;
    int s = socppre_reduced_cone(ps, pc, k, n, &rc, &work);
    if (s != 0) return s;
    idx.assign(rc.cols.begin(), rc.cols.end());
    val.resize(idx.size());
    for (size_t e = 0; e < idx.size(); ++e) {
      val[e] = rc.head[e] != 0 ? -1.0 : 1.0;
      // A head takes no negative value.
      if (rc.head[e] != 0 && p->lpdata->lb[idx[e]] < 0.0) {
        const char lu = 'L';
        const double zero = 0.0;
        s = uchange_chgbds(env, p, 1, &idx[e], &lu, &zero);
        if (s != 0) return s;
      }
    }
    const bool headed = rc.heads == 1;
    const SocpConeCols cc =
        socppre_cone_cols(ps, rc.heads > 0, idx.size() > size_t(rc.heads), rc.constant);
    if (cc.verdict == 1) continue;
    if (cc.verdict != 0) return cc.verdict;
    // The search takes every row as a cone sum x_m^2 - x_h^2 <= 0, its
    // bounds on the columns: the head column h >= 0 of a cone without one
    // gets the row h <= its bound, the constant's member column w the row
    // w >= its root. Crushed points take the values that keep them
    // feasible (the bound, the root). A headed cone's negative constant
    // stays on the right-hand side.
    const double rhs = headed && rc.constant < 0.0 ? -rc.constant : 0.0;
    for (int part = 0; part < 2; ++part) {
      const bool head = part == 0;
      if (head ? !cc.newhead : !cc.newconst) continue;
      const double v = head ? cc.headbound : cc.constroot;
      int st = cache_sync_lp(env, p);
      const int32_t col = p->lpdata->cols;
      const double zero = 0.0, one = 1.0, lo = head ? 0.0 : -1e20, up = 1e20;
      const char ct = 'C', rs = head ? 'L' : 'G';
      const int64_t beg0 = 0;
      char cn[32], rn[32];
      std::snprintf(cn, sizeof cn, "CV%lld", static_cast<long long>(added));
      std::snprintf(rn, sizeof rn, "CR%lld", static_cast<long long>(added));
      const char *cnp = cn, *rnp = rn;
      if (st == 0)
        st = uchange_newcols(env, p, 1, &zero, &lo, &up, p->lpdata->ctype != nullptr ? &ct : nullptr,
                             p->lpdata->colnames != nullptr ? &cnp : nullptr);
      if (st == 0)
        st = uchange_addrows(env, p, 0, 1, 1, &v, &rs, &beg0, &col, &one, nullptr,
                             p->lpdata->rownames != nullptr ? &rnp : nullptr);
      if (st == 0) st = cache_sync_lp(env, p);
      const int32_t first = ps->ncols;
      if (st == 0) st = preutil_add_columns(env, ps, 1, 'C', 0.0, lo, up);
      if (st == 0) {
        ps->col_code[first] = col;
        st = presolve_push_value_record(env, ps, first, v);
      }
      if (st != 0) return st;
      ++added;
      if (head) {
        idx.insert(idx.begin(), col);
        val.insert(val.begin(), -1.0);
      } else {
        idx.push_back(col);
        val.push_back(1.0);
      }
    }
    char buf[32];
    const char *name;
    if (k == pc->objentry) {
      name = "OBJQPART";
    } else if (names && k < socpqry_numqconstrs(env, lp)) {
      name = socpqry_qconstrname(lp, k, buf);
    } else {
      std::snprintf(buf, sizeof buf, "qc%lld", static_cast<long long>(pos));
      name = buf;
    }
    s = socpload_addqconstr(env, p, 0, int64_t(idx.size()), rhs, 'L', nullptr, nullptr, idx.data(),
                            idx.data(), val.data(), name);
    if (s != 0) return s;
    posof[size_t(k)] = pos++;
  }
  // Under 1087 at 0 a problem whose cones all went keeps an empty block:
  // it stays quadratically constrained, as the continuous shape does.
  if (pos == 0 && p->qcdata == nullptr && zlvparams_int_or(env, 1087, 1) == 0) {
    QConstrBlock *blk = qcon_newblock(env);
    if (blk == nullptr) return 1001;
    socpload_installqconstrs(env, p, &blk);
  }
  for (int32_t k = 0; k < pc->nentries; ++k) pc->entrymap[k] = posof[size_t(k)];
  detmt_charge(env, work + uint64_t(pc->nconeentry));
  return 0;
}
}  // namespace


namespace {
int socppre_cone_duals_body(ZLVENV *env, ZLVLP *lp, const double *pi, const double *dj,
                            const double *B) {
  PresolveState *ps = lp->presolve;
  const auto *pc = ps != nullptr ? static_cast<const PresolveCones *>(ps->cone_layer) : nullptr;
  SolutionRecord *sol = lp->solution;
  if (pc == nullptr || sol == nullptr) return 0;
  Allocator *a = env->allocator;
  const LpData *d = lp->lpdata;
  const int32_t n0 = d->cols, N = ps->ncols, M = ps->nrows;
  const int32_t nq = std::max(ps->num_qconstrs, socpqry_numqconstrs(env, lp));
  const int32_t nvec = socp_numqcon_all(lp);
  // Reduced problem's cone duals on the state's columns, in the sense the
  // solution record keeps (as the replayed row duals are).
  std::vector<double> cd(size_t(N > 0 ? N : 1), 0.0);
  const ZLVLP *q = ps->presolved;
  const double sense = ps->obj_sense < 0 ? -1.0 : 1.0;
  uint64_t work = 0;
  if (q != nullptr && q->solution != nullptr && q->solution->qcvec != nullptr) {
    const int32_t qn = q->lpdata->cols;
    std::vector<int32_t> back(size_t(qn > 0 ? qn : 1), -1);
    for (int32_t j = 0; j < N; ++j)
      if (ps->col_code[j] >= 0 && ps->col_code[j] < qn) back[size_t(ps->col_code[j])] = j;
    const SolutionRecord *rs = q->solution;
    for (int32_t v = 0; v < rs->qcvec_count; ++v)
      for (int32_t t = 0; t < rs->qcvec[v].count; ++t) {
        const int32_t rj = rs->qcvec[v].indices[t];
        if (rj >= 0 && rj < qn && back[size_t(rj)] >= 0) cd[size_t(back[size_t(rj)])] += rs->qcvec[v].values[t];
        ++work;
      }
  }
  // Columns whose bounds a cone of one column set (records 32 and 33, the
  // cone dropped since): a reduced cost at such a bound, its old bound not
  // reached, is that cone's dual; it moves from the reduced cost into the
  // cone's vector (term added after the sign below is applied). Judged by
  // the old bound not being reached rather than by its being infinite: a
  // finite old bound beyond the cone's (x in [-1, 5] with x^2 <= 9) would
  // leave the reduced cost on a column inside its own bounds.
  std::vector<std::pair<int32_t, std::pair<int32_t, double>>> single;
  if (sol->dcol != nullptr && sol->x != nullptr && pc->memberbeg != nullptr) {
    std::vector<int32_t> alone(size_t(N > 0 ? N : 1), -1);
    bool any = false;
    for (const ReductionRecord *r = ps->reduction_top; r != nullptr && !any; r = r->prev)
      any = r->kind == 32 || r->kind == 33;
    for (int32_t k = 0; any && k < pc->nentries; ++k)
      if (pc->entrymap[k] < 0 && pc->memberbeg[k + 1] - pc->memberbeg[k] == 1) {
        const int32_t m = pc->members[pc->memberbeg[k]], j = m < 0 ? -m - 1 : m;
        if (j >= 0 && j < N) alone[size_t(j)] = k;
      }
    const double tol = ps->feas_tol > 0 ? ps->feas_tol : 1e-6;
    for (const ReductionRecord *r = ps->reduction_top; any && r != nullptr; r = r->prev) {
      if (r->kind != 32 && r->kind != 33) continue;
      const int32_t j = r->index < 0 ? -r->index - 1 : r->index;
      ++work;
      if (j < 0 || j >= n0 || j >= N || alone[size_t(j)] < 0) continue;
      const double v = sol->dcol[j], x = sol->x[j], old = r->val0;
      const bool at = r->kind == 32 ? v > 0 && !(x <= old + tol * (1 + std::fabs(old)))
                                    : v < 0 && !(x >= old - tol * (1 + std::fabs(old)));
      if (!at) continue;
      single.push_back({alone[size_t(j)], {j, v}});
      sol->dcol[j] = 0.0;
    }
  }
  // Cone columns presolve removed at a value, and columns of cones down to
  // one column: their part of the cone's dual, as the replay left it.
  if (B != nullptr) {
    for (int32_t j = 0; j < N; ++j) cd[size_t(j)] += B[j];
    work += uint64_t(N);
  }
  // Terms of each vector over the problem's columns, merged at the end (a
  // dense accumulator per vector would cost vectors times columns).
  struct Terms {
    std::vector<std::pair<int32_t, double>> t;
    void add(int32_t j, double v) { t.emplace_back(j, v); }
  };
  std::vector<Terms> acc(size_t(nvec > 0 ? nvec : 1));
  // Vectors written by a factored entry's head record or rebuilt by a
  // linear entry's record keep only entries above 1e-10 in magnitude.
  std::vector<char> cut(size_t(nvec > 0 ? nvec : 1), 0);
  auto mark_cut = [&](int32_t k) {
    const int32_t v = k == pc->objentry ? nvec - 1 : k;
    if (k >= 0 && v >= 0 && v < nvec) cut[size_t(v)] = 1;
  };
  auto vec_of = [&](int32_t k) -> Terms * {
    const int32_t v = k == pc->objentry ? nvec - 1 : k;
    if (k < 0 || v < 0 || v >= nvec || (k != pc->objentry && k >= nq)) return nullptr;
    return &acc[size_t(v)];
  };
  auto PI = [&](int32_t r) { return r >= 0 && r < M ? pi[r] : 0.0; };
  auto DJ = [&](int32_t j) { return j >= 0 && j < N && dj != nullptr ? dj[j] : 0.0; };
  // Records oldest first; the rows of a factored entry follow its head
  // record.
  std::vector<const ReductionRecord *> recs;
  for (const ReductionRecord *r = ps->reduction_top; r != nullptr; r = r->prev)
    if (r->kind == 29 || (r->kind >= 39 && r->kind <= 42)) recs.push_back(r);
  std::reverse(recs.begin(), recs.end());
  int32_t factored = -1;
  const bool bit0 = (ps->hidden_1100 & 1) != 0;
  for (const ReductionRecord *r : recs) {
    const int32_t *I = r->indices;
    const double *V = r->values;
    work += uint64_t(r->count > 0 ? r->count : 0) + 1;
    switch (r->kind) {
      case 29: {
        if (r->index == -1) {
          factored = r->count >= 1 ? I[0] : -1;
          mark_cut(factored);
          break;
        }
        Terms *w = vec_of(factored);
        if (w == nullptr) break;
        const double p = PI(r->index);
        for (int32_t t = 0; t < r->count; ++t)
          if (I[t] >= 0 && I[t] < n0) w->add(I[t], V[t] * p);
        break;
      }
      case 39: {
        Terms *w = vec_of(r->index);
        if (w == nullptr || r->count < 0) break;
        mark_cut(r->index);
        const double p = PI(I[0]);
        for (int32_t t = 0; t < r->count; ++t)
          if (I[t + 1] >= 0 && I[t + 1] < n0) w->add(I[t + 1], V[t + 1] * p);
        break;
      }
      case 40: {
        Terms *w = vec_of(r->index);
        if (w == nullptr) break;
        const int32_t head = bit0 ? 2 : 1;
        const double p1 = PI(I[0]), p2 = bit0 ? PI(I[1]) : 0.0;
        for (int32_t t = 0; t < r->count; ++t) {
          const int32_t j = I[head + t];
          if (j >= 0 && j < n0) w->add(j, V[head + t] * (0.5 * p1 + (bit0 ? p2 : 0.0)));
        }
        break;
      }
      case 42: {
        Terms *w = vec_of(r->index);
        if (w == nullptr) break;
        // A column in the cone as it is: its cone dual; a copy y = f x: the
        // dual of the copy's row, from the copy's stationarity.
        const int32_t pairs = std::min<int32_t>(r->count, int32_t(r->val1));
        for (int32_t t = 0; t < pairs; ++t) {
          const int32_t x = I[2 * t], y = I[2 * t + 1];
          if (x < 0 || x >= n0 || y < 0 || y >= N) continue;
          w->add(x, y == x ? cd[size_t(x)] : V[2 * t] * (cd[size_t(y)] + DJ(y)));
        }
        break;
      }
      default:
        break;
    }
  }
  // A factored entry and a linear part hold no column of the problem in
  // their cones: their rows carry everything. The linear terms' pairs of a
  // kind 42 record are left to the entry's record 40.
  const double out = sense * (d->objsen < 0 ? -1.0 : 1.0);
  for (const auto &[k, t] : single)
    if (Terms *w = vec_of(k)) w->add(t.first, t.second * out);
  auto *vecs = static_cast<SparseVec *>(zlvsys_calloc(a, size_t(nvec > 0 ? nvec : 1), sizeof(SparseVec)));
  if (vecs == nullptr) return 1001;
  int st = 0;
  for (int32_t v = 0; v < nvec && st == 0; ++v) {
    // Terms of one column summed; exact zeros left out, and entries not
    // above 1e-10 of the vectors marked above.
    auto &w = acc[size_t(v)].t;
    const double least = cut[size_t(v)] ? 1e-10 : 0.0;
    std::stable_sort(w.begin(), w.end(),
              [](const std::pair<int32_t, double> &p, const std::pair<int32_t, double> &q) { return p.first < q.first; });
    size_t kept = 0;
    for (size_t e = 0; e < w.size();) {
      const int32_t j = w[e].first;
      double sum = 0.0;
      for (; e < w.size() && w[e].first == j; ++e) sum += w[e].second;
      if (std::fabs(sum) > least) w[kept++] = {j, sum};
    }
    w.resize(kept);
    const int32_t cnt = int32_t(kept);
    SparseVec &sv = vecs[v];
    sv.indices = static_cast<int32_t *>(zlvsys_malloc(a, size_t(cnt > 0 ? cnt : 1) * sizeof(int32_t)));
    sv.values = static_cast<double *>(zlvsys_malloc(a, size_t(cnt > 0 ? cnt : 1) * sizeof(double)));
    if (sv.indices == nullptr || sv.values == nullptr) {
      st = 1001;
      break;
    }
    for (const auto &[j, x] : w) {
      sv.indices[sv.count] = j;
      sv.values[sv.count++] = x * out;
    }
    work += w.size();
  }
  if (st != 0) {
    for (int32_t v = 0; v < nvec; ++v) {
      zlvsys_free(a, &vecs[v].indices);
      zlvsys_free(a, &vecs[v].values);
    }
    zlvsys_free(a, &vecs);
    return st;
  }
  if (sol->qcvec != nullptr) {
    for (int32_t v = 0; v < sol->qcvec_count; ++v) {
      zlvsys_free(a, &sol->qcvec[v].indices);
      zlvsys_free(a, &sol->qcvec[v].values);
    }
    zlvsys_free(a, &sol->qcvec);
  }
  sol->qcvec = vecs;
  sol->qcvec_count = nvec;
  // Hidden 1140 set: the reduced costs keep the constraints' dual vectors
  // (their entries added back), else they are what the vectors leave.
  if (sol->dcol != nullptr && zlvparams_int_or(env, 1140, 0) != 0) {
    const int32_t wn = std::min(d->wcols, N);
    for (int32_t v = 0; v < nvec; ++v)
      for (int32_t t = 0; t < vecs[v].count; ++t)
        if (vecs[v].indices[t] >= 0 && vecs[v].indices[t] < wn) sol->dcol[vecs[v].indices[t]] += vecs[v].values[t];
    work += uint64_t(wn);
  }
  detmt_charge(env, work);
  return 0;
}
}  // namespace


int32_t socp_numqcon_all(const ZLVLP *lp) {
  const int32_t now = socpqry_numqconstrs(nullptr, lp);
  const PresolveState *ps = lp->presolve;
  if (ps == nullptr) return now;
  const auto *pc = static_cast<const PresolveCones *>(ps->cone_layer);
  const int32_t cone = pc != nullptr && pc->objentry >= 0 ? 1 : 0;
  return std::max(ps->num_qconstrs, now) + cone;
}

int socppre_uncrush(ZLVENV *env, ZLVLP *lp) {
  PresolveState *ps = lp->presolve;
  if (ps == nullptr) return 1009;
  Allocator *a = env->allocator;
  LpData *d = lp->lpdata;
  ZLVLP *q = ps->presolved;
  const int32_t qn = q != nullptr ? q->lpdata->cols : 0;
  const int32_t n = std::max(ps->ncols, d->wcols), m = d->rows;
  double *px = alloc_zero<double>(a, std::max(qn, 1));
  double *x = alloc_zero<double>(a, std::max(n, 1));
  double *slack = alloc_zero<double>(a, std::max(m, 1));
  int st = px != nullptr && x != nullptr && slack != nullptr ? 0 : 1001;
  int pf = 1, df = 1;
  if (st == 0 && q != nullptr) {
    const SolutionRecord *rs = q->solution;
    if (rs != nullptr && rs->x != nullptr) {
      for (int32_t j = 0; j < qn; ++j) px[j] = rs->x[j];
      pf = rs->pfeas;
      df = rs->dfeas;
    } else {
      pf = df = 0;
    }
  }
  if (st == 0) st = preadv_uncrushx(env, lp, x, px, n);
  if (st == 0) st = load_set_solution(env, lp, 4);
  if (st == 0) {
    SolutionRecord *s = lp->solution;
    zlvsys_free(a, &s->owned);
    const int32_t wn = std::max(d->wcols, d->cols), cap = std::max(wn, 1), rr = std::max(m, 1);
    auto *block = static_cast<double *>(zlvsys_calloc(a, size_t(cap) + size_t(rr), sizeof(double)));
    if (block == nullptr) {
      st = 1001;
    } else {
      s->owned = block;
      s->x = block;
      s->slack = block + cap;
      for (int32_t j = 0; j < d->cols && j < n; ++j) s->x[j] = x[j];
      // Activities of the rows over the problem's own columns: slacks as
      // the solution record keeps them, a range column's value from its
      // row.
      for (int32_t i = 0; i < m; ++i) slack[i] = 0.0;
      for (int32_t j = 0; j < d->cols; ++j)
        for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p)
          slack[d->matind[p]] += d->matval[p] * s->x[j];
      for (int32_t i = 0; i < m; ++i)
        s->slack[i] = d->sense[i] == 'G' ? slack[i] - d->rhs[i] : d->rhs[i] - slack[i];
      // A range column takes its row's slack, which becomes 0.
      for (int32_t j = d->cols; j < wn; ++j) {
        const int32_t i = d->matind[d->matbeg[j]];
        if (i < 0 || i >= m) continue;
        s->x[j] = slack[i] - d->rhs[i];
        s->slack[i] = 0.0;
      }
      s->dcol = nullptr;
      s->drow[0] = nullptr;
      s->pfeas = pf;
      s->dfeas = df;
      s->dscalar[0] = preutil_objective_value(lp, s->x, detmt_env_clock(env));
      s->available = 1;
      if (q != nullptr) lp->solstat = q->solstat;
    }
    if (st != 0) load_free_solution_arrays(env, lp);
  }
  zlvsys_free(a, &px);
  zlvsys_free(a, &x);
  zlvsys_free(a, &slack);
  return st;
}

// The scratch arrays of the cone form come from the standard containers:
// a shortage ends the call with 1001, no exception leaves it.
int socppre_state_conebounds(ZLVENV *env, PresolveState *ps) {
  try {
    return socppre_state_conebounds_body(env, ps);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}

int socppre_reformulate(ZLVENV *env, PresolveState *ps, ConeInput *ci, double tol) {
  try {
    return socppre_reformulate_body(env, ps, ci, tol);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}

int socppre_reduced_qconstrs(ZLVENV *env, const ZLVLP *lp, PresolveState *ps, ZLVLP *p,
                             const int32_t *col_keep, int32_t n) {
  try {
    return socppre_reduced_qconstrs_body(env, lp, ps, p, col_keep, n);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}

int socppre_cone_duals(ZLVENV *env, ZLVLP *lp, const double *pi, const double *dj, const double *B) {
  try {
    return socppre_cone_duals_body(env, lp, pi, dj, B);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}
