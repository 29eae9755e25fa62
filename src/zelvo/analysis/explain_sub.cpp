// The conflict refiner's working state and its subproblem. The clone has
// a zero objective (no quadratic part, a QP as an LP) and one slack column
// per row after the problem's columns, fixed at 0 while the row is on and
// free while it is off; bounds are switched by bound changes to their
// copied values or to the relaxed values; a quadratic constraint has its
// parts taken out (it compares zero with zero) and SOS and general
// constraints are deleted and added again from copies. Rows and columns
// of the clone never change after it is built.
#include "zelvo/analysis/explain_sub.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "zelvo/analysis/explain.h"
#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/mip/mipstart.h"
#include "zelvo/mip/mipuchg.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/propagate.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qpload.h"
#include "zelvo/qp/qpqrychg.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvallocator.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/stubs.h"

namespace {

constexpr double kInf = 1e20;

DetClock *clock_of(ZLVENV *env) { return detmt_env_clock(env); }

int64_t group_end(const RefinerState *st, int64_t g) {
  if (st->beg == nullptr) return g + 1;
  return g + 1 < st->ngroups ? st->beg[g + 1] : st->nmembers;
}
int64_t group_begin(const RefinerState *st, int64_t g) {
  return st->beg == nullptr ? g : st->beg[g];
}

int32_t kind_of_id(const int64_t *offsets, int64_t id) {
  int32_t kind = 1;
  while (kind < 9 && id >= offsets[kind + 1]) ++kind;
  return kind;
}

bool is_mip_type(int32_t t) { return t == 1 || t == 7 || t == 11; }

// Bytes of an array in the record's block, rounded up to 16.
size_t aligned(size_t bytes) { return (bytes + 15) & ~size_t(15); }

}  // namespace

Allocator *explain_alloc(ZLVENV *env) {
  return env != nullptr && env->allocator != nullptr ? env->allocator : zlvallocator_default;
}

void *explain_array_block(Allocator *a, size_t n, size_t size) { return zlvsys_calloc(a, n, size); }

void explain_array_free(Allocator *a, void *p) { zlvsys_free(a, &p); }

bool explain_subproblem_fits(int64_t n, int64_t m, int64_t q) {
  return n >= 0 && m >= 0 && q >= 0 && n + m <= INT32_MAX && n + m + q <= INT32_MAX;
}

// ---- Switches of quadratic, SOS and general constraints ----------------------------

void explain_qc_take_out(ConflictSubproblem *sub, int32_t q) {
  ZLVLP *c = sub->clone;
  if (c == nullptr || c->qcdata == nullptr || q < 0 || q >= sub->kinds[4].count) return;
  // A second take-out would overwrite the saved parts with zeros.
  if (sub->qout[q]) return;
  qcon_suspend(c->qcdata, q, &sub->qlin[q], &sub->qquad[q], &sub->qrhs[q]);
  sub->qout[q] = 1;
  freezer_invalidate(sub->env, c, 64);
}

void explain_qc_put_back(ConflictSubproblem *sub, int32_t q) {
  ZLVLP *c = sub->clone;
  if (c == nullptr || c->qcdata == nullptr || q < 0 || q >= sub->kinds[4].count) return;
  if (!sub->qout[q]) return;
  qcon_resume(c->qcdata, q, sub->qlin[q], sub->qquad[q], sub->qrhs[q]);
  sub->qout[q] = 0;
  freezer_invalidate(sub->env, c, 64);
}

int explain_gc_add_copies(ZLVENV *env, ZLVLP *clone, int32_t kind, int32_t count, void **records,
                          int copy) {
  if (kind < 5 || kind > 9) return 1003;
  // Kinds 6 to 9 all have a copy entry in the registry.
  const GcKindOps *ops = kind == 5 ? nullptr : mipbblin_kind_registry[kind];
  for (int32_t i = 0; i < count; ++i) {
    int s = 0;
    if (kind == 5) {
      const auto *r = static_cast<const GcSosRecord *>(records[i]);
      const int64_t b0 = 0;
      s = mipload_sos_append(env, clone, 1, r->count, &r->type, &b0, r->indices, r->weights,
                             nullptr);
    } else {
      void *rec = records[i];
      if (copy) s = ops->copy(env, nullptr, records[i], &rec);
      if (s == 0) s = mipbblin_gc_change(env, clone, rec, kind, nullptr);
      if (s != 0 && copy && rec != nullptr && rec != records[i] && ops->free != nullptr)
        ops->free(env, &rec);
    }
    freezer_invalidate(env, clone, 12);
    if (s != 0) return s;
  }
  return 0;
}

void explain_gc_free_copies(ZLVENV *env, ZLVLP *clone, int32_t kind, int32_t count,
                            void **records) {
  if (records == nullptr) return;
  if (clone != nullptr) freezer_invalidate(env, clone, 12);
  const GcKindOps *ops = kind >= 6 && kind <= 9 ? mipbblin_kind_registry[kind] : nullptr;
  for (int32_t i = 0; i < count; ++i) {
    if (records[i] == nullptr) continue;
    if (ops != nullptr && ops->free != nullptr) ops->free(env, &records[i]);
    if (records[i] != nullptr) zlvsys_free(explain_alloc(env), &records[i]);
  }
}

// ---- Building and freeing a clone ---------------------------------------------------

void explain_subproblem_free(ZLVENV *env, ConflictSubproblem **psub) {
  if (psub == nullptr || *psub == nullptr) return;
  ConflictSubproblem *sub = *psub;
  Allocator *a = explain_alloc(env);
  // Parts taken out go back before the clone is freed.
  if (sub->qout != nullptr)
    for (int32_t q = 0; q < sub->kinds[4].count; ++q) explain_qc_put_back(sub, q);
  for (int k = 5; k <= 9; ++k) {
    ConflictKindSwitch &ks = sub->kinds[k];
    explain_gc_free_copies(env, sub->clone, k, ks.count, ks.saved);
    zlvsys_free(a, &ks.saved);
    zlvsys_free(a, &ks.pos);
  }
  if (sub->clone != nullptr) load_freeprob(env, &sub->clone);
  zlvsys_free(a, &sub->qrhs);
  zlvsys_free(a, &sub->qlin);
  zlvsys_free(a, &sub->qquad);
  zlvsys_free(a, &sub->qout);
  zlvsys_free(a, &sub->queued);
  zlvsys_free(a, &sub->delflags);
  zlvsys_free(a, psub);
}

namespace {

int build_clone(ZLVENV *env, ZLVLP *lp, ConflictSubproblem *sub, int32_t n, int32_t m) {
  Allocator *a = explain_alloc(env);
  int s = 0;
  ZLVLP *c = load_cloneprob(env, lp, &s);
  if (c == nullptr) return s != 0 ? s : 1001;
  sub->clone = c;
  // Tests decide feasibility only: the clone keeps no objective set, so a
  // problem with several objectives is tested as a single-objective one.
  if (c->lpdata != nullptr && c->lpdata->objset != nullptr) zlvmultiobj_free(env, &c->lpdata->objset);
  // No quadratic objective.
  int64_t qnz = 0, qsur = 0;
  if (n > 0 &&
      qpqrychg_getquad(env, c, &qnz, nullptr, nullptr, nullptr, 0, &qsur, 0, n - 1) == 1207) {
    // From the environment's allocator: a failed allocation answers 1001
    // instead of throwing past the refinement's clean-up.
    auto *qb = static_cast<int64_t *>(zlvsys_calloc(a, size_t(n), sizeof(int64_t)));
    auto *qc = static_cast<int32_t *>(zlvsys_calloc(a, size_t(n), sizeof(int32_t)));
    const int32_t i0 = 0;
    const double v0 = 0;
    s = qb != nullptr && qc != nullptr ? qpload_copyquad(env, c, qb, qc, &i0, &v0) : 1001;
    zlvsys_free(a, &qb);
    zlvsys_free(a, &qc);
    if (s != 0) return s;
  }
  const size_t k = size_t(std::max(n, m) > 0 ? std::max(n, m) : 1);
  auto *idx = static_cast<int32_t *>(zlvsys_calloc(a, k, sizeof(int32_t)));
  auto *one = static_cast<double *>(zlvsys_calloc(a, k, sizeof(double)));
  auto *beg = static_cast<int64_t *>(zlvsys_calloc(a, k, sizeof(int64_t)));
  if (idx == nullptr || one == nullptr || beg == nullptr) s = 1001;
  if (s == 0) {
    for (size_t i = 0; i < k; ++i) idx[i] = int32_t(i), one[i] = 1.0, beg[i] = int64_t(i);
    if (n > 0) s = uchange_chgobj(env, c, n, idx, sub->zeros);
  }
  if (s == 0) preutil_free_presolve(env, c);
  // Slack column n + i: coefficient 1 in row i only, fixed at 0.
  if (s == 0 && m > 0)
    s = uchange_addcols(env, c, m, m, sub->zeros, beg, idx, one, sub->zeros, sub->zeros, nullptr);
  zlvsys_free(a, &idx);
  zlvsys_free(a, &one);
  zlvsys_free(a, &beg);
  return s;
}

}  // namespace

ConflictSubproblem *explain_subproblem_create(ZLVENV *env, ZLVLP *lp, const double *lbc,
                                              const double *ubc, const int64_t *offsets,
                                              const MipStartRecord *ms, int *status) {
  *status = 0;
  const int32_t n = query_numcols(env, lp), m = query_numrows(env, lp);
  const int32_t q = mipbblin_gc_count(env, lp, 4);
  // Slot arrays and slack columns are indexed in 32 bits.
  if (!explain_subproblem_fits(n, m, q)) {
    *status = 1001;
    return nullptr;
  }
  Allocator *a = explain_alloc(env);
  const size_t w = size_t(n) + size_t(m) + size_t(q) > 0 ? size_t(n) + size_t(m) + size_t(q) : 1;
  const size_t head = aligned(sizeof(ConflictSubproblem));
  const size_t dbl = aligned(w * sizeof(double)), chr = aligned(w);
  auto *base = static_cast<char *>(zlvsys_calloc(a, 1, head + 3 * dbl + 3 * chr));
  if (base == nullptr) {
    *status = 1001;
    return nullptr;
  }
  auto *sub = reinterpret_cast<ConflictSubproblem *>(base);
  sub->env = env;
  sub->lbc = lbc;
  sub->ubc = ubc;
  sub->ncols = n;
  sub->nslots = offsets[10];
  sub->ms = ms;
  sub->offsets = offsets;
  sub->probtype = lp->probtype;
  sub->relax_lo = reinterpret_cast<double *>(base + head);
  sub->relax_up = reinterpret_cast<double *>(base + head + dbl);
  sub->zeros = reinterpret_cast<double *>(base + head + 2 * dbl);
  sub->lch = base + head + 3 * dbl;
  sub->uch = sub->lch + chr;
  sub->bch = sub->uch + chr;
  const char *ct = lp->lpdata != nullptr ? lp->lpdata->ctype : nullptr;
  for (size_t i = 0; i < w; ++i) {
    const bool semi = i < size_t(n) && ct != nullptr && (ct[i] == 'S' || ct[i] == 'N');
    sub->relax_lo[i] = semi ? 0.0 : -kInf;
    sub->relax_up[i] = kInf;
    sub->lch[i] = 'L', sub->uch[i] = 'U', sub->bch[i] = 'B';
  }
  int s = build_clone(env, lp, sub, n, m);
  // Save slots of the quadratic constraints, filled by a take-out and an
  // immediate put-back so that every constraint stays on.
  sub->kinds[4].count = q;
  if (s == 0 && q > 0) {
    if (sub->clone->qcdata == nullptr) s = 1004;
    else if (sub->clone->qcdata->count != q) s = 1200;
    sub->qrhs = static_cast<double *>(zlvsys_calloc(a, size_t(q), sizeof(double)));
    sub->qlin = static_cast<int32_t *>(zlvsys_calloc(a, size_t(q), sizeof(int32_t)));
    sub->qquad = static_cast<int64_t *>(zlvsys_calloc(a, size_t(q), sizeof(int64_t)));
    sub->qout = static_cast<char *>(zlvsys_calloc(a, size_t(q), 1));
    if (sub->qrhs == nullptr || sub->qlin == nullptr || sub->qquad == nullptr || sub->qout == nullptr)
      s = 1001;
    for (int32_t i = 0; i < q && s == 0; ++i) {
      explain_qc_take_out(sub, i);
      explain_qc_put_back(sub, i);
    }
  }
  // SOS and general constraints: identity maps and a copy of each.
  for (int k = 5; k <= 9 && s == 0; ++k) {
    ConflictKindSwitch &ks = sub->kinds[k];
    const int64_t cnt = offsets[k + 1] - offsets[k];
    if (cnt == 0) continue;
    if (mipbblin_gc_count(env, sub->clone, k) != cnt) {
      s = 1200;
      break;
    }
    ks.count = int32_t(cnt);
    ks.present = ks.count;
    ks.pos = static_cast<int32_t *>(zlvsys_calloc(a, size_t(cnt), sizeof(int32_t)));
    ks.saved = static_cast<void **>(zlvsys_calloc(a, size_t(cnt), sizeof(void *)));
    if (ks.pos == nullptr || ks.saved == nullptr) {
      s = 1001;
      break;
    }
    for (int32_t i = 0; i < ks.count; ++i) ks.pos[i] = i;
    s = mipbblin_getgconstrs(env, sub->clone, k, 0, ks.count - 1, ks.saved);
  }
  // A QP is tested as an LP, an MIQP as an MILP.
  if (s == 0 && sub->clone->probtype == 5) s = mipuchg_chgprobtype(env, sub->clone, 0, nullptr);
  else if (s == 0 && sub->clone->probtype == 7) s = mipuchg_chgprobtype(env, sub->clone, 1, nullptr);
  if (s == 0) {
    const size_t slots = size_t(sub->nslots > 0 ? sub->nslots : 1);
    sub->queued = static_cast<void **>(zlvsys_calloc(a, slots, sizeof(void *)));
    sub->delflags = static_cast<int32_t *>(zlvsys_calloc(a, slots, sizeof(int32_t)));
    if (sub->queued == nullptr || sub->delflags == nullptr) s = 1001;
  }
  sub->learnt_nodes = -1;
  if (s != 0) {
    explain_subproblem_free(env, &sub);
    *status = s;
    return nullptr;
  }
  return sub;
}

PropagationContext *explain_propagator_create(ZLVENV *env, ZLVLP *lp, int *status) {
  *status = 0;
  const int32_t n = query_numcols(env, lp);
  int64_t nobj = query_numrows(env, lp);
  for (int k = 4; k <= 9; ++k) nobj += mipbblin_gc_count(env, lp, k);
  int s = 0;
  PropagationContext *p = propagate_create(env, n, nobj > 0 ? nobj : 1, &s);
  if (p == nullptr) {
    *status = s != 0 ? s : 1001;
    return nullptr;
  }
  s = propagate_load_problem(env, p, lp, nullptr, nullptr);
  // Members of kinds 3 to 7 are switched by their registration order (min
  // and max constraints register none).
  if (s == 0) {
    int64_t expect = query_numrows(env, lp);
    for (int k = 4; k <= 7; ++k) expect += mipbblin_gc_count(env, lp, k);
    if (p->nprops != expect) s = 1200;
  }
  if (s != 0) {
    propagate_free(env, &p);
    *status = s;
    return nullptr;
  }
  p->round_limit = 16;
  return p;
}

// ---- Switching ------------------------------------------------------------------------

void explain_collect_members(RefinerState *st, int64_t a, int64_t b, int64_t *nlower,
                             int64_t *nupper, int64_t *nother) {
  int64_t nl = 0, no = 0;
  const bool bounds = st->lbc != nullptr;
  // Lower-bound columns from the front of the column scratch, upper-bound
  // columns from its back (reversed into place below).
  const int64_t cap = st->nmembers;
  int64_t nu = 0;
  for (int64_t p = a; p <= b; ++p) {
    const int64_t g = st->order[p];
    for (int64_t k = group_begin(st, g); k < group_end(st, g); ++k) {
      const int kind = st->mkind[k];
      if (kind == 1) {
        if (bounds) st->sc_cols[nl++] = st->mind[k];
      } else if (kind == 2) {
        if (bounds) st->sc_cols[cap - 1 - nu++] = st->mind[k];
      } else {
        st->sc_ids[no++] = st->offset[kind] + st->mind[k];
      }
    }
  }
  std::reverse(st->sc_cols + cap - nu, st->sc_cols + cap);
  std::memmove(st->sc_cols + nl, st->sc_cols + cap - nu, size_t(nu) * sizeof(int32_t));
  *nlower = nl;
  *nupper = nu;
  *nother = no;
}

namespace {

// Sorts a list and drops repeated entries: a member listed by two groups
// is switched once.
template <typename T>
int64_t sort_unique(T *v, int64_t n) {
  std::sort(v, v + n);
  return int64_t(std::unique(v, v + n) - v);
}

// Mode 2: constraint objects switched on and off, bounds set to their
// copies or to -1e20 and 1e20.
void switch_prop(RefinerState *st, int64_t nl, int64_t nu, int64_t no, bool on, DetClock *clock) {
  const int64_t off3 = st->offset[3];
  int64_t np = 0;
  for (int64_t i = 0; i < no; ++i) {
    const int64_t id = st->sc_ids[i];
    // Min and max constraints have no constraint object.
    if (kind_of_id(st->offset, id) >= 8) continue;
    st->sc_ids[np++] = id - off3;
  }
  if (np > 0) {
    if (on) propagate_enable(st->prop, np, st->sc_ids, clock);
    else propagate_disable(st->prop, np, st->sc_ids, clock);
  }
  const int32_t *lc = st->sc_cols, *uc = st->sc_cols + nl;
  if (nl > 0) {
    for (int64_t i = 0; i < nl; ++i) st->sc_vals[i] = on ? st->lbc[lc[i]] : -kInf;
    propagate_set_initial_lower(st->prop, int32_t(nl), lc, st->sc_vals, clock);
  }
  if (nu > 0) {
    for (int64_t i = 0; i < nu; ++i) st->sc_vals[i] = on ? st->ubc[uc[i]] : kInf;
    propagate_set_initial_upper(st->prop, int32_t(nu), uc, st->sc_vals, clock);
  }
}

// One bound change per run of consecutive columns, with the values of
// those columns in vals (indexed by column) and the character row ch.
int change_runs(ZLVENV *env, ZLVLP *c, const int32_t *cols, int64_t cnt, const char *ch,
                const double *vals, int32_t *runidx) {
  for (int64_t i = 0; i < cnt;) {
    int64_t j = i + 1;
    while (j < cnt && cols[j] == cols[j - 1] + 1) ++j;
    const int32_t len = int32_t(j - i);
    for (int32_t t = 0; t < len; ++t) runidx[t] = cols[i] + t;
    const int s = uchange_chgbds(env, c, len, runidx, ch, vals + cols[i]);
    if (s != 0) return s;
    i = j;
  }
  return 0;
}

// Modes 3 and 5 to 7 on the clone.
void switch_clone(RefinerState *st, int64_t nl, int64_t nu, int64_t no, bool on) {
  ZLVENV *env = st->env;
  ConflictSubproblem *sub = st->sub;
  ZLVLP *c = sub->clone;
  // Two ticks per listed member, and per constraint kind switched its
  // listed and present constraints.
  DetClock *clock = clock_of(env);
  detclock_charge(clock, uint64_t(nl + nu + no) * 2 + 5);
  if (zlvparams_int_or(env, ZLV_PARAM_REDUCE, 3) != 3) preutil_free_presolve(env, st->lp);
  int32_t *lc = st->sc_cols, *uc = st->sc_cols + nl;
  nl = sort_unique(lc, nl);
  nu = sort_unique(uc, nu);
  // The run indices go behind the columns in the scratch.
  int32_t *runidx = st->sc_cols + (uc - st->sc_cols) + nu;
  int s = 0;
  if (nl > 0) s = change_runs(env, c, lc, nl, sub->lch, on ? st->lbc : sub->relax_lo, runidx);
  if (s == 0 && nu > 0) s = change_runs(env, c, uc, nu, sub->uch, on ? st->ubc : sub->relax_up, runidx);
  if (s != 0) {
    st->pending = s;
    return;
  }
  no = sort_unique(st->sc_ids, no);
  const int64_t *ids = st->sc_ids;
  int64_t p = 0;
  // Rows: their slack columns in one change each way.
  int32_t *slack = st->sc_cols;
  int32_t ns = 0;
  for (; p < no && ids[p] < st->offset[4]; ++p) slack[ns++] = sub->ncols + int32_t(ids[p] - st->offset[3]);
  if (ns > 0) {
    if (on) {
      s = uchange_chgbds(env, c, ns, slack, sub->bch, sub->zeros);
    } else {
      s = uchange_chgbds(env, c, ns, slack, sub->lch, sub->relax_lo + sub->ncols);
      if (s == 0) s = uchange_chgbds(env, c, ns, slack, sub->uch, sub->relax_up);
    }
    if (s != 0) {
      st->pending = s;
      return;
    }
  }
  // Quadratic constraints one by one.
  uint64_t work = 0;
  for (; p < no && ids[p] < st->offset[5]; ++p, ++work) {
    const int32_t q = int32_t(ids[p] - st->offset[4]);
    if (on) explain_qc_put_back(sub, q);
    else explain_qc_take_out(sub, q);
  }
  // SOS and general constraints by kind.
  for (int k = 5; k <= 9 && p < no; ++k) {
    ConflictKindSwitch &ks = sub->kinds[k];
    const int64_t first = p;
    while (p < no && ids[p] < st->offset[k + 1]) ++p;
    if (p == first) continue;
    work += uint64_t(p - first) + uint64_t(ks.present);
    if (on) {
      void **queue = sub->queued + st->offset[k];
      int32_t nq = 0;
      for (int64_t t = first; t < p; ++t) {
        const int32_t i = int32_t(ids[t] - st->offset[k]);
        if (ks.pos[i] >= 0) continue;
        ks.pos[i] = ks.present++;
        queue[nq++] = ks.saved[i];
      }
      if (nq > 0) s = explain_gc_add_copies(env, c, k, nq, queue, 1);
      std::fill(queue, queue + nq, nullptr);
    } else {
      int32_t *flags = sub->delflags + st->offset[k];
      bool any = false;
      for (int64_t t = first; t < p; ++t) {
        int32_t &pos = ks.pos[ids[t] - st->offset[k]];
        if (pos < 0) continue;
        flags[pos] = 1;
        pos = -1;
        --ks.present;
        any = true;
      }
      if (!any) continue;
      // The deletion writes into the flag slots the new position of every
      // constraint that remains.
      s = k == 5 ? mipload_delsetsos(env, c, flags) : mipbblin_gc_delset(env, c, k, flags);
      if (s == 0)
        for (int32_t i = 0; i < ks.count; ++i)
          if (ks.pos[i] >= 0) ks.pos[i] = flags[ks.pos[i]];
      std::fill(flags, flags + ks.count, 0);
    }
    if (s != 0) {
      st->pending = s;
      return;
    }
  }
  detclock_charge(clock, work);
}

void switch_range(RefinerState *st, int64_t a, int64_t b, bool on, DetClock *clock) {
  if (st->pending != 0 || b < a) return;
  // The LP-based analysis of mode 4 decides on the problem itself: its
  // clone keeps every member on.
  if (st->mode == 0 || st->mode == 1 || st->mode == 4) return;
  if (st->prop == nullptr && st->sub == nullptr) return;
  int64_t nl = 0, nu = 0, no = 0;
  explain_collect_members(st, a, b, &nl, &nu, &no);
  if (st->prop != nullptr) switch_prop(st, nl, nu, no, on, clock);
  else switch_clone(st, nl, nu, no, on);
}

}  // namespace

void explain_activate(RefinerState *st, int64_t a, int64_t b, DetClock *clock) {
  if (b < a || st->pending != 0) return;
  switch_range(st, a, b, true, clock);
  st->active += b - a + 1;
}

void explain_deactivate(RefinerState *st, int64_t a, int64_t b, DetClock *clock) {
  if (st->pending != 0) return;
  // Only positions below the active count are on.
  b = std::min(b, st->active - 1);
  if (b < a) return;
  switch_range(st, a, b, false, clock);
  st->active -= b - a + 1;
}

// ---- One test ---------------------------------------------------------------------------

int explain_test(ConflictSubproblem *sub, int32_t mode, int *pending) {
  ZLVENV *env = sub->env;
  ZLVLP *c = sub->clone;
  int32_t scrind = 0;
  int64_t nodelim = 0;
  zlvparams_get_int(env, ZLV_PARAM_SCRIND, &scrind);
  if (zlvparams_int_or(env, ZLV_PARAM_CONFLICTDISPLAY, 1) < 2)
    zlvparams_set_int(env, ZLV_PARAM_SCRIND, 0);
  zlvparams_get_long(env, ZLV_PARAM_NODELIM, &nodelim);
  int r = 0;
  if (mode == 3) {
    if (zlvparams_int_or(env, ZLV_PARAM_PREIND, 1) != 0) {
      int32_t h = 0;
      zlvparams_get_int(env, 1085, &h);
      zlvparams_set_int(env, 1085, 0);
      r = preadv_presolve(env, c, c->probtype == 5 ? 1 : 2100000000);
      zlvparams_set_int(env, 1085, h);
    } else {
      c->solstat = 0;
    }
  } else {
    if (mode == 5 && sub->learnt_nodes > 1 && sub->learnt_nodes < nodelim)
      zlvparams_set_long(env, ZLV_PARAM_NODELIM, sub->learnt_nodes);
    if (mode == 7 && sub->ms != nullptr) {
      int ns = 0;
      const int32_t k = mipstart_getnummipstarts(env, c, &ns);
      int s = ns;
      if (s == 0 && k > 0) s = mipstart_delmipstarts(env, c, 0, k - 1);
      const int64_t b0 = 0;
      if (s == 0)
        s = mipstart_addmipstarts(env, c, 1, sub->ms->nzcnt, &b0, sub->ms->ind, sub->ms->val,
                                  &sub->ms->effort, nullptr);
      if (s == 0) s = zlvparams_set_int(env, ZLV_PARAM_ADVIND, 1);
      // The solve ends after the start: the test asks whether the start
      // can be completed on this sub-problem (104) or not (103).
      if (s == 0) (void)mipstart_set_startsonly(mipstart_of(c), 1);
      if (s != 0) {
        *pending = s;
        zlvparams_set_long(env, ZLV_PARAM_NODELIM, nodelim);
        zlvparams_set_int(env, ZLV_PARAM_SCRIND, scrind);
        return 1;
      }
    }
    // The start alone decides a start's test: the start-of-solve points
    // are not tried (hidden 2148 off for the solve), since a trivial point
    // they find would read as a completed start and hide its conflict.
    int32_t trivial = 1;
    if (mode == 7) {
      zlvparams_get_int(env, 2148, &trivial);
      zlvparams_set_int(env, 2148, 0);
    }
    if (is_mip_type(c->probtype)) {
      r = stubs_run_mipopt(env, c, nullptr);
    } else if (c->probtype == ZLV_PROB_QP) {
      r = stubs_solve_qp(env, c, nullptr);
    } else if (c->probtype == ZLV_PROB_QCP) {
      // Quadratically constrained: the barrier from no start on the
      // presolved problem.
      int32_t adv = 1, pre = 1, red = 3;
      zlvparams_get_int(env, ZLV_PARAM_ADVIND, &adv);
      zlvparams_get_int(env, ZLV_PARAM_PREIND, &pre);
      zlvparams_get_int(env, ZLV_PARAM_REDUCE, &red);
      zlvparams_set_int(env, ZLV_PARAM_ADVIND, 0);
      zlvparams_set_int(env, ZLV_PARAM_PREIND, 1);
      zlvparams_set_int(env, ZLV_PARAM_REDUCE, red | 1);
      r = stubs_run_barrier(env, c, nullptr, -1);
      zlvparams_set_int(env, ZLV_PARAM_ADVIND, adv);
      zlvparams_set_int(env, ZLV_PARAM_PREIND, pre);
      zlvparams_set_int(env, ZLV_PARAM_REDUCE, red);
    } else {
      r = stubs_solve_lp(env, c, nullptr);
    }
    if (mode == 7) zlvparams_set_int(env, 2148, trivial);
  }
  r = r < 0 ? -r : r;
  const int32_t s = c->solstat;
  bool inf = false;
  int pend = 0;
  if (r == 1101 || r == 1117 || r == 1118) {
    inf = true;
  } else if (r == 5002 && sub->kinds[4].count > 0) {
    // A nonconvex quadratically constrained test proves nothing.
  } else if (r == 1123) {
    c->solstat = 11;
  } else if (r == 1124) {
    c->solstat = 25;
  } else {
    switch (s) {
      case 3: case 4: case 22: case 103: case 106: case 108: case 112: case 119: case 132:
      case 204: inf = true; break;
      default: break;
    }
    pend = r;
  }
  if (mode == 5) {
    if (inf && pend == 0 && sub->learnt_nodes < 0) {
      const int64_t cnt = mipquery_getnodecnt(env, c);
      sub->learnt_nodes = cnt < 1 ? -1 : cnt;
    } else if (sub->learnt_nodes < nodelim && (c->solstat == 105 || c->solstat == 106)) {
      c->solstat = 127;
      inf = false;
    }
  }
  zlvparams_set_long(env, ZLV_PARAM_NODELIM, nodelim);
  zlvparams_set_int(env, ZLV_PARAM_SCRIND, scrind);
  *pending = pend;
  return inf ? 0 : 1;
}

// ---- Release, setup ---------------------------------------------------------------------

namespace {

// The clone's last basis becomes the problem's: its first columns are the
// problem's, and a basic slack column stands for its row's own slack. A
// basis the problem does not accept is dropped.
void copy_back_basis(ZLVENV *env, ConflictSubproblem *sub, ZLVLP *lp, int32_t m) {
  ZLVLP *c = sub->clone;
  int32_t chk = 0;
  if (!query_cangetbase(env, c, &chk) || chk != 0) return;
  const int32_t n = sub->ncols;
  // The release never fails: a basis that cannot be read (no room for it
  // included) or installed is dropped from the problem.
  Allocator *a = explain_alloc(env);
  auto *cs = static_cast<int32_t *>(zlvsys_calloc(a, size_t(n) + size_t(m) + 1, sizeof(int32_t)));
  auto *rs = static_cast<int32_t *>(zlvsys_calloc(a, size_t(m) + 1, sizeof(int32_t)));
  int s = cs != nullptr && rs != nullptr ? query_getbase(env, c, cs, rs) : 1001;
  if (s == 0) {
    for (int32_t i = 0; i < m; ++i)
      if (cs[size_t(n) + size_t(i)] == 1) rs[size_t(i)] = 1;  // basic
    s = oddutil_install_start(env, lp, cs, rs, nullptr, nullptr, nullptr, nullptr, 0);
  }
  zlvsys_free(a, &cs);
  zlvsys_free(a, &rs);
  if (s != 0) load_free_basis(env, lp);
  detclock_charge(clock_of(env), uint64_t(n) + 2 * uint64_t(m));
}

// The clone's MIP starts replace the problem's (only the start set: the
// rest of the problem's MIP data stays), without the slack columns.
void copy_back_starts(ZLVENV *env, ConflictSubproblem *sub, ZLVLP *lp, int32_t m) {
  ZLVLP *c = sub->clone;
  if (c->mipdata == nullptr || c->mipdata->starts == nullptr || lp->mipdata == nullptr) return;
  // Only the start set is replaced: resetting the problem's whole MIP data
  // block would drop the caller's priority order with it.
  MipStartSet *set = c->mipdata->starts;
  c->mipdata->starts = nullptr;
  if (m > 0) mipstart_delcolrange(set, sub->ncols, sub->ncols + m - 1);
  (void)mipstart_set_startsonly(set, 0);
  mipstart_freeset(env, &lp->mipdata->starts);
  lp->mipdata->starts = set;
}

}  // namespace

void explain_subproblem_release(ZLVENV *env, RefinerState *st) {
  if (st->prop != nullptr) propagate_free(env, &st->prop);
  ConflictSubproblem *sub = st->sub;
  if (sub == nullptr) return;
  if (sub->clone != nullptr) {
    const int32_t m = query_numrows(env, sub->clone);
    freezer_invalidate(env, st->lp, 4);
    copy_back_basis(env, sub, st->lp, m);
    copy_back_starts(env, sub, st->lp, m);
    // The clone's last status goes back to the problem.
    st->lp->solstat = sub->clone->solstat;
  }
  explain_subproblem_free(env, &st->sub);
}

int explain_subproblem_setup(ZLVENV *env, RefinerState *st, int32_t mode) {
  explain_subproblem_release(env, st);
  int s = 0;
  if (mode == 2) {
    st->prop = explain_propagator_create(env, st->lp, &s);
    if (st->prop == nullptr) return s;
  } else if (mode != 0 && mode != 1) {
    st->sub = explain_subproblem_create(env, st->lp, st->lbc, st->ubc, st->offset, st->ms, &s);
    if (st->sub == nullptr) return s;
  }
  st->mode = mode;
  // The new subproblem has every member on: switch off the positions from
  // the non-excluded count on, with every position counted active.
  const int64_t active = st->active;
  st->active = st->ngroups;
  explain_deactivate(st, st->nonexcl, st->ngroups - 1, clock_of(env));
  st->active = active;
  return st->pending;
}

// ---- The refiner state ----------------------------------------------------------------

int explain_state_create(ZLVENV *env, ZLVLP *lp, int64_t ngroups, int64_t nmembers,
                         const double *pref, const int64_t *beg, const int32_t *ind,
                         const char *type, int32_t *grpstat, int32_t mode, RefinerState **out) {
  *out = nullptr;
  Allocator *a = explain_alloc(env);
  auto *st = static_cast<RefinerState *>(zlvsys_calloc(a, 1, sizeof(RefinerState)));
  if (st == nullptr) return 1001;
  *out = st;
  st->env = env;
  st->lp = lp;
  st->ngroups = ngroups;
  st->nmembers = nmembers;
  st->pref = pref;
  st->beg = beg;
  st->grpstat_out = grpstat;
  st->asked = mode;
  st->mode = mode;
  st->n = query_numcols(env, lp);
  st->m = query_numrows(env, lp);
  st->counts[1] = st->counts[2] = st->n;
  st->counts[3] = st->m;
  for (int k = 4; k <= 9; ++k) st->counts[k] = mipbblin_gc_count(env, lp, k);
  st->offset[0] = 0;
  st->offset[1] = 0;
  for (int k = 1; k <= 9; ++k) st->offset[k + 1] = st->offset[k] + st->counts[k];
  const size_t ng = size_t(ngroups > 0 ? ngroups : 1), nm = size_t(nmembers > 0 ? nmembers : 1);
  // The column scratch holds the listed bound columns and, behind them,
  // the column indices of one bound change per run; rows reuse it for
  // their slack columns.
  const size_t ncs = 2 * nm + size_t(st->m) + 1;
  st->mind = static_cast<int32_t *>(zlvsys_calloc(a, nm, sizeof(int32_t)));
  st->mkind = static_cast<char *>(zlvsys_calloc(a, nm, 1));
  st->order = static_cast<int64_t *>(zlvsys_calloc(a, ng, sizeof(int64_t)));
  st->gstat = static_cast<int32_t *>(zlvsys_calloc(a, ng, sizeof(int32_t)));
  st->sc_cols = static_cast<int32_t *>(zlvsys_calloc(a, ncs, sizeof(int32_t)));
  st->sc_ids = static_cast<int64_t *>(zlvsys_calloc(a, nm, sizeof(int64_t)));
  st->sc_vals = static_cast<double *>(zlvsys_calloc(a, nm, sizeof(double)));
  if (st->mind == nullptr || st->mkind == nullptr || st->order == nullptr ||
      st->gstat == nullptr || st->sc_cols == nullptr || st->sc_ids == nullptr ||
      st->sc_vals == nullptr)
    return 1001;
  // Members, checked, sorted by id within each group (ids: scratch of the
  // largest group).
  bool bounds = false;
  int64_t widest = 0;
  for (int64_t g = 0; g < ngroups; ++g) widest = std::max(widest, std::min(nmembers, group_end(st, g) - group_begin(st, g)));
  ExplainArray<int64_t> ids(env);
  if (!ids.make(size_t(widest > 1 ? widest : 1))) return 1001;
  for (int64_t g = 0; g < ngroups; ++g) {
    const int64_t b = group_begin(st, g), e = group_end(st, g);
    if (b < 0 || e > nmembers || e < b) return 1200;
    for (int64_t k = b; k < e; ++k) {
      const int kind = type == nullptr ? 3 : type[k];
      if (kind < 1 || kind > 9) return 1200;
      if (ind[k] < 0 || ind[k] >= st->counts[kind]) return 1200;
      st->mind[k] = ind[k];
      st->mkind[k] = char(kind);
      bounds = bounds || kind == 1 || kind == 2;
    }
    if (e - b > 1) {
      for (int64_t k = b; k < e; ++k) ids[size_t(k - b)] = st->offset[int(st->mkind[k])] + st->mind[k];
      std::sort(ids.data(), ids.data() + (e - b));
      for (int64_t k = b; k < e; ++k) {
        const int64_t id = ids[size_t(k - b)];
        const int32_t kind = kind_of_id(st->offset, id);
        st->mkind[k] = char(kind);
        st->mind[k] = int32_t(id - st->offset[kind]);
      }
    }
  }
  detclock_charge(clock_of(env), uint64_t(nmembers) * 3 + uint64_t(ngroups));
  if (bounds && st->n > 0) {
    st->lbc = static_cast<double *>(zlvsys_calloc(a, size_t(st->n), sizeof(double)));
    st->ubc = static_cast<double *>(zlvsys_calloc(a, size_t(st->n), sizeof(double)));
    if (st->lbc == nullptr || st->ubc == nullptr) return 1001;
    int s = query_getlb(env, lp, st->lbc, 0, st->n - 1);
    if (s == 0) s = query_getub(env, lp, st->ubc, 0, st->n - 1);
    if (s != 0) return s;
  }
  // Order: candidates by preference, largest first; fixed; excluded last.
  ExplainArray<double> key(env);
  if (!key.make(ng)) return 1001;
  for (int64_t g = 0; g < ngroups; ++g) {
    const double p = pref[g];
    key[size_t(g)] = p > 0 ? -1.0 - p : p < 0 ? 1.0 : 0.0;
    st->gstat[g] = p < 0 ? 1 : 0;
    st->order[g] = g;
  }
  std::stable_sort(st->order, st->order + ngroups,
                   [&](int64_t x, int64_t y) { return key[size_t(x)] < key[size_t(y)]; });
  int64_t ne = ngroups;
  while (ne > 0 && st->gstat[st->order[ne - 1]] == 1) st->gstat[st->order[--ne]] = -1;
  st->nonexcl = ne;
  int64_t ncand = 0;
  while (ncand < ne && pref[st->order[ncand]] > 0) ++ncand;
  st->ncand = ncand;
  st->active = ncand;
  if (mode == 7) {
    const int s = explain_mipstart_record(env, lp, &st->ms);
    if (s != 0) return s;
  }
  st->mode = 0;
  if (mode != 0 && mode != 1) {
    const int s = explain_subproblem_setup(env, st, mode);
    if (s != 0) return s;
  }
  st->mode = mode;
  return 0;
}

void explain_state_free(ZLVENV *env, RefinerState **pst) {
  if (pst == nullptr || *pst == nullptr) return;
  RefinerState *st = *pst;
  explain_subproblem_release(env, st);
  Allocator *a = explain_alloc(env);
  explain_mipstart_free(env, &st->ms);
  zlvsys_free(a, &st->mind);
  zlvsys_free(a, &st->mkind);
  zlvsys_free(a, &st->order);
  zlvsys_free(a, &st->gstat);
  zlvsys_free(a, &st->lbc);
  zlvsys_free(a, &st->ubc);
  zlvsys_free(a, &st->sc_cols);
  zlvsys_free(a, &st->sc_ids);
  zlvsys_free(a, &st->sc_vals);
  zlvsys_free(a, pst);
}
