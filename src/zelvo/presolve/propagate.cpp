// Bound propagation engine and the basic presolve.
#include "zelvo/presolve/propagate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/presolve/preind_link.h"
#include "zelvo/presolve/zlvproprnd.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Tightens column bounds by letting each constraint derive bounds from the others until nothing
// changes, a round limit stops it or bounds cross. A context is created with fixed capacities,
// loaded with columns first, then with propagators that hang watch entries on their columns.
// propagate_run drains the propagator queue, whose derived bounds pass through the two rounding
// functions into the working arrays and the changed list, then drains that list to wake watchers
// for the next round. Edits to initial bounds or to the set of propagators raise needs_reset, and
// the next run then starts again from the initial bounds. Status 1117 reports crossed bounds.
constexpr double kInf = 1e20;

Allocator *alloc_of(const PropagationContext *ctx) { return ctx->env->allocator; }

// Walks just the listed members and restores each one's -2, so the cost follows the list's length
// and not its capacity. The successor has to be read before the link is overwritten.
void list_clear(PropList *l) {
  int64_t k = l->head;
  while (k >= 0) {
    const int64_t nx = l->next[k];
    l->next[k] = -2;
    k = nx;
  }
  l->head = -1;
  l->count = 0;
}

// An index already listed is left where it is, so a column changed several times in a round is
// handled once. The last member's link is -1, taken from the empty head, which keeps it distinct
// from the -2 of an index not listed.
void list_push(PropList *l, int64_t k) {
  if (l->next[k] != -2) return;
  l->next[k] = l->head;
  l->head = k;
  ++l->count;
}

// Returns -1 on an empty list. The popped index gets its -2 back before the caller works on it, so
// it can be pushed again during that work.
int64_t list_pop(PropList *l) {
  const int64_t k = l->head;
  if (k < 0) return -1;
  l->head = l->next[k];
  l->next[k] = -2;
  --l->count;
  return k;
}

bool enabled(const Propagator *p) { return !p->disabled; }

// ---- Special ordered sets ----------------------------------------------------

SosPropagator *sos_of(Propagator *p) { return reinterpret_cast<SosPropagator *>(p); }

void sos_attach(PropagationContext *ctx, Propagator *p) {
  SosPropagator *s = sos_of(p);
  for (int32_t k = 0; k < s->count; ++k) propagate_watch(ctx, &s->entries[k]);
}

// Looks for the first member whose bounds exclude zero by more than the tolerance, for example a
// lower bound of 0.5 or an upper bound of -2. It always returns 0: a set with two such members
// shows up later as crossed bounds, not here.
int sos_init(Propagator *p, PropagationContext *ctx, DetClock *clock) {
  SosPropagator *s = sos_of(p);
  const double f = ctx->feas_tol;
  s->first_nonzero = -1;
  for (int32_t k = 0; k < s->count; ++k) {
    const int32_t j = s->entries[k].col;
    if (ctx->ub[j] < -f || ctx->lb[j] > f) {
      s->first_nonzero = k;
      break;
    }
  }
  detclock_charge(clock, uint64_t(s->count));
  return 0;
}

int32_t sos_position(const SosPropagator *s, const WatchEntry *e) {
  return int32_t(e - s->entries);
}

// Reacts only when the lower bound moves from at most the tolerance to above it, the moment the
// member can no longer be zero. The position stored is that of the latest such member, not
// necessarily the first in set order.
int sos_lower_changed(Propagator *p, PropagationContext *ctx, WatchEntry *e, int32_t, double nv,
                      double ov) {
  SosPropagator *s = sos_of(p);
  const double f = ctx->feas_tol;
  if (nv > f && !(ov > f)) s->first_nonzero = sos_position(s, e);
  return 0;
}

// Mirror case: the member becomes surely nonzero when its upper bound falls below minus the
// tolerance.
int sos_upper_changed(Propagator *p, PropagationContext *ctx, WatchEntry *e, int32_t, double nv,
                      double ov) {
  SosPropagator *s = sos_of(p);
  const double f = ctx->feas_tol;
  if (nv < -f && !(ov < -f)) s->first_nonzero = sos_position(s, e);
  return 0;
}

// Touches only the sides that lie beyond zero. A column with a positive lower bound still gets the
// upper bound 0, and propagate_run finds the crossing when it takes the column off the changed
// list.
void drive_to_zero(PropagationContext *ctx, int32_t j) {
  if (ctx->ub[j] > 0) propagate_round_upper(ctx, j, 0.0);
  if (ctx->lb[j] < 0) propagate_round_lower(ctx, j, 0.0);
}

// One member known to be nonzero forces all the others to zero. If a second member is nonzero as
// well, its bounds cross and the run ends as infeasible.
int sos1_propagate(Propagator *p, PropagationContext *ctx, int64_t, DetClock *clock) {
  SosPropagator *s = sos_of(p);
  if (s->first_nonzero < 0) return 0;
  for (int32_t k = 0; k < s->count; ++k)
    if (k != s->first_nonzero) drive_to_zero(ctx, s->entries[k].col);
  detclock_charge(clock, uint64_t(s->count));
  return 0;
}

// first_nonzero serves only as a sign that some member is nonzero, since the change callbacks may
// leave a later position in it. The first one is searched again by the current bounds. With five
// members and position 1 nonzero, positions 3 and 4 are driven to zero while 2 may still be its
// nonzero neighbour.
int sos2_propagate(Propagator *p, PropagationContext *ctx, int64_t, DetClock *clock) {
  SosPropagator *s = sos_of(p);
  if (s->first_nonzero < 0) return 0;
  const double f = ctx->feas_tol;
  int32_t first = -1;
  for (int32_t k = 0; k < s->count && first < 0; ++k) {
    const int32_t j = s->entries[k].col;
    if (ctx->ub[j] < -f || ctx->lb[j] > f) first = k;
  }
  if (first < 0) return 0;
  for (int32_t k = first + 2; k < s->count; ++k) drive_to_zero(ctx, s->entries[k].col);
  detclock_charge(clock, uint64_t(s->count));
  return 0;
}

// ---- Quadratic constraints ---------------------------------------------------

QconstrPropagator *qc_of(Propagator *p) { return reinterpret_cast<QconstrPropagator *>(p); }

void qc_attach(PropagationContext *ctx, Propagator *p) {
  QconstrPropagator *q = qc_of(p);
  for (int32_t k = 0; k < q->count; ++k) propagate_watch(ctx, &q->entries[k]);
}

// Quadratic constraints keep no running activity: qc_propagate hands over the current working
// bounds at each call, so neither initialising nor a bound change has anything to update.
int qc_nothing(Propagator *, PropagationContext *, DetClock *) { return 0; }
int qc_changed(Propagator *, PropagationContext *, WatchEntry *, int32_t, double, double) {
  return 0;
}

// The propagator stores just an index into the problem's constraint block, so the context's
// problem must stay alive and unchanged while it runs. A missing block or an index outside it
// yields no bounds and no error.
int qc_propagate(Propagator *p, PropagationContext *ctx, int64_t, DetClock *clock) {
  QconstrPropagator *qp = qc_of(p);
  const QConstrBlock *qb = ctx->lp != nullptr ? ctx->lp->qcdata : nullptr;
  if (qb == nullptr || qp->qc < 0 || qp->qc >= qb->count) return 0;
  const QConstr *q = qb->records[qp->qc];
  // The pair count is passed on as a 32-bit number; a larger constraint is skipped, which loses
  // tightening but derives nothing false.
  if (q->quadcnt > INT32_MAX) return 0;
  const int32_t nq = int32_t(q->quadcnt);
  // An equality propagates as both of its inequalities.
  for (const char sense : {q->sense == 'G' ? 'G' : 'L', q->sense == 'E' ? 'G' : '\0'}) {
    // Sense 'L' or 'G' gives one pass and then the zero character that ends the loop; 'E' gives a
    // pass as 'L' and a second as 'G'. The second pass already sees bounds tightened by the first.
    if (sense == '\0') break;
    proprnd_constraint_propagate(ctx, qp->count, qp->entries, sense, q->lincnt, q->linind, q->rhs,
                                 q->linval, nq, q->quadrow, q->quadcol, q->quadval, ctx->lb,
                                 ctx->ub, clock, ctx);
  }
  return 0;
}

const GcPropagatorOps kQconstrOps = {qc_attach, qc_nothing, qc_changed, qc_changed, qc_propagate};

// Both set types share attaching, initialising and change handling and differ only in the
// propagate step. The entries must follow the field order of GcPropagatorOps.
const GcPropagatorOps kSos1Ops = {sos_attach, sos_init, sos_lower_changed, sos_upper_changed,
                                sos1_propagate};
const GcPropagatorOps kSos2Ops = {sos_attach, sos_init, sos_lower_changed, sos_upper_changed,
                                sos2_propagate};

}  // namespace

// ---- Creation ------------------------------------------------------------------

int propagate_alloc(ZLVENV *env, PropagationContext *ctx, int32_t ncols, int64_t nprops) {
  // On failure the arrays made so far stay in the context, and the caller releases them with
  // propagate_free, as propagate_create does. Zero counts are raised to one so that no array is
  // empty.
  Allocator *a = env->allocator;
  ctx->ncols = 0;
  ctx->nprops = 0;
  ctx->nmarked = 0;
  const int64_t n = ncols > 0 ? ncols : 1, p = nprops > 0 ? nprops : 1;
  ctx->col_cap = int32_t(n);
  ctx->prop_cap = p;
  ctx->changed.next = load_alloc<int64_t>(a, n);
  ctx->queue.next = load_alloc<int64_t>(a, p);
  uint64_t total = 0;
  if (zlvsys_size_sum(&total, 6, n, sizeof(double) * 6, n, sizeof(char), n, sizeof(int32_t), n,
                      sizeof(WatchEntry *), p, sizeof(int64_t), p, sizeof(Propagator *)) == 0)
    return 1012;
  // Room for rounding each piece up to 16 bytes. With 8-byte pointers the doubles need no padding,
  // the three 8-byte arrays at most 8 bytes each, the counters at most 12 and the types at most
  // 15, together 51.
  total += 64;
  ctx->work = ctx->changed.next && ctx->queue.next ? zlvsys_calloc(a, 1, size_t(total)) : nullptr;
  if (ctx->work == nullptr) return 1001;
  char *w = static_cast<char *>(ctx->work);
  auto take = [&](size_t bytes) {
    char *r = w;
    w += (bytes + 15) & ~size_t(15);
    return r;
  };
  double *dd = reinterpret_cast<double *>(take(sizeof(double) * 6 * size_t(n)));
  ctx->lb = dd;
  ctx->ub = dd + n;
  ctx->ref_lb = dd + 2 * n;
  ctx->ref_ub = dd + 3 * n;
  ctx->init_lb = dd + 4 * n;
  ctx->init_ub = dd + 5 * n;
  ctx->watch = reinterpret_cast<WatchEntry **>(take(sizeof(WatchEntry *) * size_t(n)));
  ctx->marked_list = reinterpret_cast<int64_t *>(take(sizeof(int64_t) * size_t(p)));
  ctx->props = reinterpret_cast<Propagator **>(take(sizeof(Propagator *) * size_t(p)));
  ctx->col_counter = reinterpret_cast<int32_t *>(take(sizeof(int32_t) * size_t(n)));
  ctx->ctype_store = take(size_t(n));
  ctx->ctype = ctx->ctype_store;
  // Both link arrays must hold -2 throughout before the first push, because any other value reads
  // as already listed and the push would be ignored.
  for (int64_t k = 0; k < n; ++k) ctx->changed.next[k] = -2;
  for (int64_t k = 0; k < p; ++k) ctx->queue.next[k] = -2;
  ctx->changed.head = ctx->queue.head = -1;
  ctx->changed.count = ctx->queue.count = 0;
  ctx->needs_reset = 1;
  ctx->fixed_marking = 1;
  ctx->conflict_marking = 0;
  ctx->current = -1;
  return 0;
}

PropagationContext *propagate_create(ZLVENV *env, int32_t ncols, int64_t nprops, int *status) {
  PropagationContext *ctx =
      static_cast<PropagationContext *>(zlvsys_calloc(env->allocator, 1, sizeof(PropagationContext)));
  if (ctx == nullptr) {
    if (status) *status = 1001;
    return nullptr;
  }
  ctx->env = env;
  ctx->min_change = 1e-6;
  double v = 0;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &v);
  ctx->feas_tol = v;
  zlvparams_get_dbl(env, ZLV_PARAM_EPINT, &v);
  // A floor keeps integer rounding tolerant of numerical noise even when the parameter is 0:
  // without it a derived lower bound of 2 + 1e-12 would be rounded up to 3.
  ctx->int_tol = v > 1e-9 ? v : 1e-9;
  ctx->strict_inf = zlvparams_int_or(env, 1155, 1) & 1;
  const int32_t passes = zlvparams_int_or(env, ZLV_PARAM_PREPASS, -1);
  // The value -1 stands for the automatic choice and becomes 128 rounds. A limit of 0 still lets
  // one round run, since propagate_run tests the limit at the end of a round.
  ctx->round_limit = passes == -1 ? 128 : passes;
  const int s = propagate_alloc(env, ctx, ncols, nprops);
  if (s != 0) {
    propagate_free(env, &ctx);
    if (status) *status = s;
    return nullptr;
  }
  if (status) *status = 0;
  return ctx;
}

// Also accepts a half-built context: it was allocated zeroed, so whatever was not reached is null
// and skipped. Propagators made with propagate_alloc_block go away with the chain, so pointers to
// them end here too.
void propagate_free(ZLVENV *env, PropagationContext **pctx) {
  PropagationContext *ctx = *pctx;
  if (ctx == nullptr) return;
  Allocator *a = env->allocator;
  if (ctx->changed.next) zlvsys_free(a, &ctx->changed.next);
  if (ctx->queue.next) zlvsys_free(a, &ctx->queue.next);
  PropBlock *b = ctx->chain;
  while (b != nullptr) {
    PropBlock *nx = b->next;
    zlvsys_free(a, &b);
    b = nx;
  }
  for (double *&q : ctx->qwork)
    if (q != nullptr) zlvsys_free(a, &q);
  if (ctx->work) zlvsys_free(a, &ctx->work);
  zlvsys_free(a, pctx);
}

// Appends columns after those already loaded and cuts the count to the remaining capacity. The
// given bounds can only tighten the problem's own: bounds [0, 10] with given [2, 15] load as [2,
// 10]. Either given array may be null.
void propagate_load_columns(PropagationContext *ctx, int32_t n, const double *lb_given,
                            const double *ub_given, const double *lb, const double *ub,
                            const char *ctype) {
  const int32_t first = ctx->ncols;
  if (int64_t(first) + n > ctx->col_cap) n = ctx->col_cap - first;
  const bool typed = ctype != nullptr;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t j = first + k;
    double l = lb[k], u = ub[k];
    if (lb_given != nullptr && lb_given[k] > l) l = lb_given[k];
    if (ub_given != nullptr && ub_given[k] < u) u = ub_given[k];
    const char t = typed ? ctype[k] : 'C';
    // Binary columns are clipped to [0, 1], but tighter bounds stay, so a binary already fixed at
    // 1 keeps its lower bound of 1.
    if (typed && t == 'B') {
      if (l <= 0) l = 0;
      if (u >= 1) u = 1;
    }
    ctx->ctype_store[j] = t;
    ctx->lb[j] = ctx->ref_lb[j] = ctx->init_lb[j] = l;
    ctx->ub[j] = ctx->ref_ub[j] = ctx->init_ub[j] = u;
    ctx->watch[j] = nullptr;
  }
  ctx->ncols = first + n;
  ctx->ctype = typed ? ctx->ctype_store : nullptr;
  list_clear(&ctx->changed);
  list_clear(&ctx->queue);
}

// Returns zeroed memory owned by the context; callers must not free it themselves. The new
// propagators depend on the zeroing, since their marked and disabled flags are never set
// explicitly when they are built. The first 16 bytes hold the chain link, and the caller's part
// starts behind them.
void *propagate_alloc_block(PropagationContext *ctx, int64_t bytes, int *status) {
  uint64_t total = 0;
  if (bytes < 0 || zlvsys_size_sum(&total, 1, uint64_t(bytes) + 16, 1) == 0) {
    if (status) *status = 1012;
    return nullptr;
  }
  PropBlock *b = static_cast<PropBlock *>(zlvsys_calloc(alloc_of(ctx), 1, size_t(total)));
  if (b == nullptr) {
    if (status) *status = 1001;
    return nullptr;
  }
  b->next = ctx->chain;
  ctx->chain = b;
  if (status) *status = 0;
  return reinterpret_cast<char *>(b) + 16;
}

// Returns the following entry, so a caller can fill an array in sequence. prop must be the index
// at which the propagator will stand in ctx->props.
WatchEntry *propagate_fill_watch_entry(WatchEntry *e, int64_t prop, int32_t col) {
  e->link = nullptr;
  e->prop = prop;
  e->coef = 0.0;
  e->col = col;
  return e + 1;
}

// Puts the entry at the front of its column's list. The list runs through the entry itself, so the
// entry must not move and must not be linked a second time while it is still listed.
void propagate_watch(PropagationContext *ctx, WatchEntry *e) {
  e->link = ctx->watch[e->col];
  ctx->watch[e->col] = e;
}

// The capacity is fixed at creation, so a full table is an error and does not grow. The
// propagator's index is the value of nprops before the call, and its watch entries have to carry
// that number.
int propagate_add(PropagationContext *ctx, Propagator *p) {
  if (ctx->nprops >= ctx->prop_cap) return 1001;
  ctx->props[ctx->nprops++] = p;
  ctx->needs_reset = 1;
  return 0;
}

// Made on first demand and reused by later calls, each with room for col_cap columns. The context
// owns them and propagate_free releases them.
double **propagate_qwork_arrays(PropagationContext *ctx, int *status) {
  // Each missing array is made, so a call after a failed one never hands
  // out a partial set.
  for (double *&q : ctx->qwork) {
    if (q != nullptr) continue;
    q = load_alloc<double>(alloc_of(ctx), ctx->col_cap, true);
    if (q == nullptr) {
      if (status) *status = 1001;
      return nullptr;
    }
  }
  if (status) *status = 0;
  return ctx->qwork;
}

// ---- Propagators of a problem ------------------------------------------------

int propagate_add_row_propagators(ZLVENV *env, PropagationContext *ctx, ZLVLP *lp) {
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->cols;
  if (m == 0) return 0;
  if (ctx->nprops + m > ctx->prop_cap || n > ctx->ncols) return 1001;
  Allocator *a = env->allocator;
  int64_t *start = load_alloc<int64_t>(a, int64_t(m) + 1, true);
  if (start == nullptr) return 1001;
  // Counts the nonzeros of each row one place ahead, so that the running sum below turns the
  // counts into offsets: rows with 2, 0 and 3 nonzeros give 0, 2, 2, 5. The filling pass must skip
  // the same zero coefficients, or a row would run into its neighbour's entries.
  for (int32_t j = 0; j < n; ++j)
    for (int64_t t = d->matbeg[j], e = t + d->matcnt[j]; t < e; ++t)
      if (d->matval[t] != 0.0) ++start[d->matind[t] + 1];
  for (int32_t i = 0; i < m; ++i) start[i + 1] += start[i];
  const int64_t nnz = start[m];
  int s = 0;
  LinearRowRecord *rows = static_cast<LinearRowRecord *>(
      propagate_alloc_block(ctx, int64_t(sizeof(LinearRowRecord)) * m, &s));
  WatchEntry *ent = rows != nullptr ? static_cast<WatchEntry *>(propagate_alloc_block(
                                          ctx, int64_t(sizeof(WatchEntry)) * (nnz > 0 ? nnz : 1), &s))
                                    : nullptr;
  if (ent == nullptr) {
    zlvsys_free(a, &start);
    return s;
  }
  const int64_t base = ctx->nprops;
  for (int32_t i = 0; i < m; ++i) {
    LinearRowRecord *r = &rows[i];
    r->head.ops = proprnd_row_ops();
    r->head.kind = PROP_KIND_ROW;
    const double b = d->rhs[i];
    switch (d->sense[i]) {
      case 'E': r->lower = b; r->upper = b; break;
      case 'L': r->lower = -kInf; r->upper = b; break;
      case 'G': r->lower = b; r->upper = kInf; break;
      default: {
        // For the remaining sense the sign of the range value tells on which side of the
        // right-hand side the interval lies: with 10 and -4 the row becomes [6, 10], with 10 and 4
        // it becomes [10, 14]. Without range values it acts as an equality.
        const double rv = d->rngval != nullptr ? d->rngval[i] : 0.0;
        if (rv < 0) {
          r->lower = b + rv;
          r->upper = b;
        } else {
          r->lower = b;
          r->upper = b + rv;
        }
      }
    }
    r->min_act = kInf;
    r->max_act = -kInf;
    r->entries = ent + start[i];
    // Serves as the fill position in the next loop and ends up as the number of entries.
    r->count = 0;
  }
  for (int32_t j = 0; j < n; ++j)
    for (int64_t t = d->matbeg[j], e = t + d->matcnt[j]; t < e; ++t) {
      if (d->matval[t] == 0.0) continue;
      const int32_t i = d->matind[t];
      LinearRowRecord *r = &rows[i];
      WatchEntry *w = &r->entries[r->count++];
      // Must match the place the row gets in ctx->props below, where the rows are added in order
      // starting at base.
      w->prop = base + i;
      w->coef = d->matval[t];
      w->col = j;
    }
  for (int32_t i = 0; i < m; ++i) {
    ctx->props[ctx->nprops++] = &rows[i].head;
    rows[i].head.ops->attach(ctx, &rows[i].head);
  }
  ctx->needs_reset = 1;
  zlvsys_free(a, &start);
  detclock_charge(detmt_env_clock(env), 3 * uint64_t(nnz) + 2 * uint64_t(m));
  return 0;
}

int propagate_add_qconstr_propagators(ZLVENV *env, PropagationContext *ctx, ZLVLP *lp) {
  const QConstrBlock *qb = lp->qcdata;
  const int32_t nq = qb != nullptr ? qb->count : 0;
  if (nq == 0) return 0;
  if (ctx->nprops + nq > ctx->prop_cap) return 1001;
  Allocator *a = env->allocator;
  const int32_t n = ctx->ncols;
  auto *mark = static_cast<int32_t *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(int32_t)));
  if (mark == nullptr) return 1001;
  int s = 0;
  uint64_t work = 0;
  for (int32_t k = 0; k < nq && s == 0; ++k) {
    const QConstr *q = qb->records[k];
    // Distinct columns, each index checked against the context's columns.
    int32_t cnt = 0;
    auto add = [&](int32_t j) {
      if (j < 0 || j >= n) {
        s = 1201;
        return;
      }
      // mark holds k + 1 for a column already counted in constraint k. Values left by earlier
      // constraints are different, so the array needs no clearing in between. A linear part on
      // columns 2 and 5 with the pair (5, 7) counts three columns.
      if (mark[j] != k + 1) {
        mark[j] = k + 1;
        ++cnt;
      }
    };
    for (int32_t t = 0; t < q->lincnt && s == 0; ++t) add(q->linind[t]);
    for (int64_t t = 0; t < q->quadcnt && s == 0; ++t) {
      add(q->quadrow[t]);
      add(q->quadcol[t]);
    }
    if (s != 0) break;
    char *blk = static_cast<char *>(propagate_alloc_block(
        ctx, int64_t(sizeof(QconstrPropagator)) + int64_t(sizeof(WatchEntry)) * (cnt > 0 ? cnt : 1), &s));
    if (blk == nullptr) break;
    QconstrPropagator *p = reinterpret_cast<QconstrPropagator *>(blk);
    p->head.ops = &kQconstrOps;
    p->head.kind = PROP_KIND_QCONSTR;
    p->count = cnt;
    p->qc = k;
    p->entries = reinterpret_cast<WatchEntry *>(blk + sizeof(QconstrPropagator));
    const int64_t idx = ctx->nprops;
    int32_t w = 0;
    auto fill = [&](int32_t j) {
      if (mark[j] == k + 1) {
        // Flipping the sign records that the column has its entry, so repeats in the linear part
        // or the pairs are passed over and exactly cnt entries are written.
        mark[j] = -(k + 1);
        propagate_fill_watch_entry(&p->entries[w++], idx, j);
      }
    };
    for (int32_t t = 0; t < q->lincnt; ++t) fill(q->linind[t]);
    for (int64_t t = 0; t < q->quadcnt; ++t) {
      fill(q->quadrow[t]);
      fill(q->quadcol[t]);
    }
    ctx->props[ctx->nprops++] = &p->head;
    p->head.ops->attach(ctx, &p->head);
    work += uint64_t(q->lincnt) + 2 * uint64_t(q->quadcnt);
  }
  zlvsys_free(a, &mark);
  if (s == 0) ctx->needs_reset = 1;
  detclock_charge(detmt_env_clock(env), work + uint64_t(nq));
  return s;
}

int propagate_add_sos_propagators(ZLVENV *env, PropagationContext *ctx, ZLVLP *lp) {
  const SosData *sos = lp->lpdata->sos;
  if (sos == nullptr || sos->count == 0) return 0;
  if (ctx->nprops + sos->count > ctx->prop_cap) return 1001;
  for (int32_t t = 0; t < sos->count; ++t) {
    // The member range ends where the next set begins, so begins needs one element more than there
    // are sets.
    const int64_t b = sos->begins[t], e = sos->begins[t + 1];
    const int32_t cnt = int32_t(e - b);
    int s = 0;
    char *blk = static_cast<char *>(propagate_alloc_block(
        ctx, int64_t(sizeof(SosPropagator)) + int64_t(sizeof(WatchEntry)) * cnt, &s));
    if (blk == nullptr) return s;
    SosPropagator *p = reinterpret_cast<SosPropagator *>(blk);
    p->head.ops = sos->types[t] == '2' ? &kSos2Ops : &kSos1Ops;
    p->head.kind = PROP_KIND_SOS;
    p->first_nonzero = -1;
    p->set = t;
    p->count = cnt;
    p->entries = reinterpret_cast<WatchEntry *>(blk + sizeof(SosPropagator));
    const int64_t idx = ctx->nprops;
    for (int32_t k = 0; k < cnt; ++k) {
      const int32_t j = sos->members[b + k];
      // The set is attached only after all its members have passed this check, so a bad index
      // leaves none of its entries on a watch list.
      if (j < 0 || j >= ctx->ncols) return 1201;
      propagate_fill_watch_entry(&p->entries[k], idx, j);
    }
    ctx->props[ctx->nprops++] = &p->head;
    p->head.ops->attach(ctx, &p->head);
  }
  ctx->needs_reset = 1;
  detclock_charge(detmt_env_clock(env), uint64_t(sos->count));
  return 0;
}

int propagate_load_problem(ZLVENV *env, PropagationContext *ctx, ZLVLP *lp, const double *lb,
                           const double *ub) {
  // Has to come before the problem data is read, because this call may change what the bounds and
  // coefficients below look like.
  load_prepare_for_change(env, lp);
  const LpData *d = lp->lpdata;
  propagate_load_columns(ctx, d->cols, lb, ub, d->lb, d->ub, d->ctype);
  ctx->lp = lp;
  // Rows go in first: in a fresh context the propagator index of a row then equals its row number,
  // which presolve_basicpresolve uses to set its row flags. The columns must be loaded already,
  // since the adders check their indices against ctx->ncols.
  int s = propagate_add_row_propagators(env, ctx, lp);
  if (s == 0) s = propagate_add_qconstr_propagators(env, ctx, lp);
  if (s == 0) s = propagate_add_sos_propagators(env, ctx, lp);
  // The general-constraint layer adds the propagators of its kinds. The
  // reduced indicator set of a presolved problem is applied to the bounds
  // the propagation ends with (its callers do that).
  if (s == 0 && d->gconstr != nullptr) s = preind_link->mipbblin_gc_presolve(env, lp, ctx);
  return s;
}

// ---- Bounds ---------------------------------------------------------------------

void propagate_round_lower(PropagationContext *ctx, int32_t j, double x) {
  if (std::fabs(x) >= 1e10) return;
  const double t = ctx->int_tol, f = ctx->feas_tol;
  switch (ctx->ctype != nullptr ? ctx->ctype[j] : 'C') {
    // A binary lower bound above 1 + t becomes 1e20, which no upper bound can meet; one above t
    // becomes 1; anything lower becomes at least 0. So 0.3 gives 1 and -0.2 gives 0.
    case 'B': x = x > 1 + t ? kInf : x > t ? (x > 1 ? x : 1.0) : (x > 0 ? x : 0.0); break;
    // Subtracting the tolerance first keeps noise from costing a whole unit: with t = 1e-5,
    // 2.000001 rounds to 2 while 2.3 rounds to 3.
    case 'I': x = std::ceil(x - t); break;
    case 'N':
      x = std::ceil(x - t);
      // Such a column is either zero or at least its initial lower bound, so a positive bound
      // lifts it to that value: with an initial lower bound of 5, a derived 2 becomes 5.
      if (x > f) x = std::max(x, ctx->init_lb[j]);
      break;
    case 'S':
      if (x > f) x = std::max(x, ctx->init_lb[j]);
      break;
    default: break;
  }
  const double u = ctx->ub[j];
  if (x >= u - 1e-10) {
    // With conflict marking on, a propagator that would cross the bounds by more than the
    // tolerance is marked and its bound stops at u + f. propagate_run then passes it over and
    // tests it again at the end.
    if (ctx->conflict_marking && ctx->current >= 0 && x > u + f) {
      x = u + f;
      propagate_mark(ctx, ctx->current);
    } else if (u < x && x <= u + 1e-10) {
      x = u;
    }
  }
  // A bound looser than the working one (another propagator tightened the
  // column in this round) is not stored: it would loosen the column until
  // a later round derives the tighter bound again.
  if (x > ctx->ref_lb[j] + ctx->min_change && x > ctx->lb[j]) {
    list_push(&ctx->changed, j);
    // Counts infinite bounds that become finite; propagate_run goes on past its round limit as
    // long as a round adds to this number.
    if (ctx->lb[j] <= -kInf) ++ctx->finite_count;
    ctx->lb[j] = x;
  }
}

void propagate_round_upper(PropagationContext *ctx, int32_t j, double x) {
  if (std::fabs(x) >= 1e10) return;
  const double t = ctx->int_tol, f = ctx->feas_tol;
  switch (ctx->ctype != nullptr ? ctx->ctype[j] : 'C') {
    // Mirrors the lower case: an upper bound below -t becomes -1e20 and forces a crossing, one
    // below 1 - t becomes at most 0, so 0.7 gives 0.
    case 'B': x = x < -t ? -kInf : x < 1 - t ? (x < 0 ? x : 0.0) : (x < 1 ? x : 1.0); break;
    case 'I': x = std::floor(x + t); break;
    case 'N':
      x = std::floor(x + t);
      if (x < -f) x = -kInf;
      else if (x < ctx->init_lb[j] - f) x = 0;
      break;
    case 'S':
      if (x < -f) x = -kInf;
      else if (x < ctx->init_lb[j] - f) x = 0;
      break;
    default: break;
  }
  const double l = ctx->lb[j];
  if (x <= l + 1e-10) {
    if (ctx->conflict_marking && ctx->current >= 0 && x < l - f) {
      x = l - f;
      propagate_mark(ctx, ctx->current);
    } else if (l - 1e-10 <= x && x < l) {
      x = l;
    }
  }
  // As for lower bounds, never loosen the working bound.
  if (ctx->ref_ub[j] > x + ctx->min_change && x < ctx->ub[j]) {
    list_push(&ctx->changed, j);
    if (ctx->ub[j] >= kInf) ++ctx->finite_count;
    ctx->ub[j] = x;
  }
}

// The flag test keeps a propagator from entering the marked list twice while it is marked.
int propagate_mark(PropagationContext *ctx, int64_t index) {
  Propagator *p = ctx->props[index];
  if (p->marked) return 0;
  p->marked = 1;
  ctx->marked_list[ctx->nmarked++] = index;
  return 1;
}

void propagate_queue(PropagationContext *ctx, int64_t index) { list_push(&ctx->queue, index); }

// ---- Running --------------------------------------------------------------------

void propagate_reset(PropagationContext *ctx, DetClock *clock) {
  for (int64_t k = 0; k < ctx->nmarked; ++k) ctx->props[ctx->marked_list[k]]->marked = 0;
  ctx->nmarked = 0;
  const bool typed = ctx->ctype != nullptr;
  for (int32_t j = 0; j < ctx->ncols; ++j) {
    double l = ctx->init_lb[j];
    // Semi-continuous and semi-integer columns may also be zero, so their working lower bound
    // starts at 0. The positive one stays in init_lb, where the rounding functions look it up.
    if (typed && (ctx->ctype[j] == 'S' || ctx->ctype[j] == 'N') && l > 0) l = 0;
    ctx->lb[j] = ctx->ref_lb[j] = l;
    ctx->ub[j] = ctx->ref_ub[j] = ctx->init_ub[j];
  }
  list_clear(&ctx->changed);
  list_clear(&ctx->queue);
  // Comes after the bounds are restored, because init derives a propagator's state from the
  // working bounds.
  for (int64_t k = 0; k < ctx->nprops; ++k) {
    Propagator *p = ctx->props[k];
    if (enabled(p)) p->ops->init(p, ctx, clock);
  }
  ctx->needs_reset = 0;
  detclock_charge(clock, 2 * uint64_t(ctx->ncols) + uint64_t(ctx->nprops));
}

int propagate_run(PropagationContext *ctx, DetClock *clock) {
  if (ctx->needs_reset) propagate_reset(ctx, clock);
  int status = 0;
  const double f = ctx->feas_tol;
  uint64_t work = 0;
  // With nothing pending, this is a full run: all bounds are checked for crossings and every
  // active propagator is queued. If propagate_enable has left work in the queue, only that work
  // and its consequences are run.
  if (ctx->changed.count == 0 && ctx->queue.count == 0) {
    for (int32_t j = 0; j < ctx->ncols && status == 0; ++j)
      if (ctx->lb[j] - f > ctx->ub[j]) status = 1117;
    work += 2 * uint64_t(ctx->ncols);
    // Propagators set aside by an earlier run stay aside; they are checked
    // again at the end.
    for (int64_t k = 0; k < ctx->nprops && status == 0; ++k) {
      Propagator *p = ctx->props[k];
      if (!enabled(p) || p->marked) continue;
      if (p->ops->init(p, ctx, clock) != 0) status = 1117;
      else list_push(&ctx->queue, k);
      ++work;
    }
  }
  for (int32_t round = 1; status == 0 && ctx->queue.count > 0; ++round) {
    const int32_t finite_before = ctx->finite_count;
    // Propagators queued before this round run once each.
    int64_t k;
    while (status == 0 && (k = list_pop(&ctx->queue)) >= 0) {
      Propagator *p = ctx->props[k];
      ++work;
      if (!enabled(p) || p->marked) continue;
      ctx->current = k;
      ++ctx->runs;
      status = p->ops->propagate(p, ctx, k, clock);
    }
    ctx->current = -1;
    int64_t j;
    while (status == 0 && (j = list_pop(&ctx->changed)) >= 0) {
      work += 2;
      if (ctx->ub[j] < ctx->lb[j] - f) {
        status = 1117;
        break;
      }
      status = proprnd_column_changed(ctx, int32_t(j), clock);
    }
    // With a limit of 32, rounds 1 to 32 always go on while work remains. From round 33 on, a
    // round that made no infinite bound finite is the last one. Stopping early is no error, as the
    // bounds found so far remain valid.
    if (round > ctx->round_limit && ctx->finite_count == finite_before) break;
  }
  list_clear(&ctx->changed);
  list_clear(&ctx->queue);
  if (status == 0) {
    // Marked propagators took no further part in the rounds, so each is initialised once more on
    // the final bounds; a nonzero result means its constraint cannot hold.
    for (int64_t k = 0; k < ctx->nmarked; ++k) {
      Propagator *p = ctx->props[ctx->marked_list[k]];
      if (p->ops->init(p, ctx, clock) != 0) status = 1117;
      ++work;
    }
  }
  ctx->current = -1;
  detclock_charge(clock, work);
  return status;
}

void propagate_enable(PropagationContext *ctx, int64_t count, const int64_t *list,
                      DetClock *clock) {
  for (int64_t t = 0; t < count; ++t) {
    const int64_t k = list[t];
    if (k < 0 || k >= ctx->nprops) continue;
    Propagator *p = ctx->props[k];
    if (!p->disabled) continue;
    p->ops->attach(ctx, p);
    p->disabled = 0;
    // If a reset is pending, attaching is enough, since the reset initialises all propagators and
    // the run queues them. Otherwise only the newly enabled ones are initialised and queued, and
    // the next run continues from the current bounds.
    if (!ctx->needs_reset) {
      p->ops->init(p, ctx, clock);
      list_push(&ctx->queue, k);
    }
  }
  if (!ctx->needs_reset) {
    int64_t kept = 0;
    for (int64_t t = 0; t < ctx->nmarked; ++t)
      if (ctx->props[ctx->marked_list[t]]->marked) ctx->marked_list[kept++] = ctx->marked_list[t];
    ctx->nmarked = kept;
  }
  detclock_charge(clock, uint64_t(count));
}

namespace {

// Unlinks the entries of disabled propagators through a pointer to the link itself, so the list
// head needs no special case. The entries stay in their block and can be attached again by
// propagate_enable.
void prune_column(PropagationContext *ctx, int32_t j) {
  WatchEntry **pp = &ctx->watch[j];
  while (*pp != nullptr) {
    if (ctx->props[(*pp)->prop]->disabled)
      *pp = (*pp)->link;
    else
      pp = &(*pp)->link;
  }
}

}  // namespace

// Sets the disabled flags first and then removes the entries from the watch lists, since pruning
// goes by those flags. A reset must follow, because working bounds derived with the help of a
// disabled constraint no longer hold.
void propagate_disable(PropagationContext *ctx, int64_t count, const int64_t *list,
                       DetClock *clock) {
  for (int64_t k = 0; k < ctx->nmarked; ++k) ctx->props[ctx->marked_list[k]]->marked = 0;
  ctx->nmarked = 0;
  int64_t entries = 0;
  bool all = false;
  for (int64_t t = 0; t < count; ++t) {
    const int64_t k = list[t];
    if (k < 0 || k >= ctx->nprops) continue;
    Propagator *p = ctx->props[k];
    if (p->disabled) continue;
    p->disabled = 1;
    WatchEntry *ent = nullptr;
    int32_t cnt = 0;
    if (p->kind == PROP_KIND_ROW) {
      ent = reinterpret_cast<LinearRowRecord *>(p)->entries;
      cnt = reinterpret_cast<LinearRowRecord *>(p)->count;
    } else if (p->kind == PROP_KIND_SOS) {
      ent = reinterpret_cast<SosPropagator *>(p)->entries;
      cnt = reinterpret_cast<SosPropagator *>(p)->count;
    } else {
      all = true;
    }
    entries += cnt;
    // Counting the affected columns pays only while there are few entries. With 100 columns, two
    // rows of 60 and 50 entries make 110, and every column is pruned.
    if (entries > ctx->ncols) all = true;
    if (!all)
      for (int32_t e = 0; e < cnt; ++e) ++ctx->col_counter[ent[e].col];
  }
  for (int32_t j = 0; j < ctx->ncols; ++j) {
    if (all || ctx->col_counter[j] > 0) prune_column(ctx, j);
    // Cleared for all columns, so the next call starts from zero counts.
    ctx->col_counter[j] = 0;
  }
  ctx->needs_reset = 1;
  detclock_charge(clock, uint64_t(ctx->ncols) + uint64_t(count));
}

// Changes the initial bound only; the working bounds follow at the reset of the next run. Indices
// outside the loaded columns are ignored.
void propagate_set_initial_lower(PropagationContext *ctx, int32_t count, const int32_t *cols,
                                 const double *values, DetClock *clock) {
  for (int32_t t = 0; t < count; ++t)
    if (cols[t] >= 0 && cols[t] < ctx->ncols) ctx->init_lb[cols[t]] = values[t];
  ctx->needs_reset = 1;
  detclock_charge(clock, uint64_t(count));
}

void propagate_set_initial_upper(PropagationContext *ctx, int32_t count, const int32_t *cols,
                                 const double *values, DetClock *clock) {
  for (int32_t t = 0; t < count; ++t)
    if (cols[t] >= 0 && cols[t] < ctx->ncols) ctx->init_ub[cols[t]] = values[t];
  ctx->needs_reset = 1;
  detclock_charge(clock, uint64_t(count));
}

// ---- Basic presolve --------------------------------------------------------------

int presolve_basicpresolve(ZLVENV *env, ZLVLP *lp, const double *lb_start,
                           const double *ub_start, double *lb_out, double *ub_out,
                           int32_t *row_flags) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr) return 1009;
  DetClock *clock = detmt_env_clock(env);
  // The counts include pending changes; rows and columns still in the
  // change cache are brought into the data so that every one is loaded.
  if (query_numcols(env, lp) != lp->lpdata->cols ||
      query_numrows(env, lp) != lp->lpdata->rows) {
    const int s = cache_sync_lp(env, lp);
    if (s != 0) return s;
  }
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  const int64_t nsos = d->sos != nullptr ? d->sos->count : 0;
  // One place for each constraint that propagate_load_problem may add, as the propagator table
  // cannot grow later.
  const int64_t cap = int64_t(m) + nsos + load_link_qc_count(lp) + load_link_gc_count(lp);
  int status = 0;
  PropagationContext *ctx = propagate_create(env, n, cap, &status);
  if (ctx == nullptr) return status;
  status = propagate_load_problem(env, ctx, lp, lb_start, ub_start);
  if (status != 0) {
    propagate_free(env, &ctx);
    return status;
  }
  ctx->fixed_marking = 0;
  ctx->round_limit = 32;
  status = propagate_run(ctx, clock);
  // Infeasibility is a result and not a failure: 1117 passes on, the bounds and flags are still
  // written, and the code is returned at the end.
  if (status != 0 && status != 1117) {
    propagate_free(env, &ctx);
    return status;
  }
  // Indicator constraints whose indicator column the propagated bounds fix
  // at its active value bound their linear columns.
  const double f = ctx->feas_tol;
  if (status == 0 && d->indset != nullptr) {
    status = preind_link->mipivar_propagate_arrays(env, d->indset, ctx->lb, ctx->ub);
    if (status != 0) {
      propagate_free(env, &ctx);
      return status;
    }
    // Bounds the indicator constraints cross make the problem infeasible.
    for (int32_t j = 0; j < n && status == 0; ++j)
      if (ctx->lb[j] - f > ctx->ub[j]) status = 1117;
  }
  uint64_t work = 0;
  if (lb_out != nullptr) {
    for (int32_t j = 0; j < n; ++j) {
      double l = ctx->lb[j];
      // Crossed bounds with a huge lower value are reported in moderate numbers that still cross.
      // A binary with lower bound 1e20 and upper bound 1 comes out as 2.1e9 and 2099999999 - f.
      // The upper value is changed in the context so that the next loop writes it.
      if (l > 2.1e9 && l > ctx->ub[j] + f) {
        l = 2.1e9;
        ctx->ub[j] = 2099999999.0 - f;
      }
      lb_out[j] = l;
    }
    work += 3 * uint64_t(n);
  }
  if (ub_out != nullptr) {
    for (int32_t j = 0; j < n; ++j) {
      double u = ctx->ub[j];
      // The same for a huge negative upper bound, except that the lower bounds have already been
      // written, so the output array itself is corrected.
      if (u < -2.1e9 && ctx->lb[j] > u + f) {
        u = -2.1e9;
        if (lb_out != nullptr) lb_out[j] = f - 2099999999.0;
      }
      ub_out[j] = u;
    }
    work += 3 * uint64_t(n);
  }
  if (row_flags != nullptr) {
    for (int32_t i = 0; i < m; ++i) row_flags[i] = 0;
    for (int64_t k = 0; k < ctx->nmarked; ++k) {
      const int64_t idx = ctx->marked_list[k];
      // The first m propagators are the rows in their own order, so the index serves as the row
      // number; marked constraints of other kinds have no flag to set.
      if (idx < m && ctx->props[idx]->kind == PROP_KIND_ROW) row_flags[idx] = 1;
    }
    work += 2 * uint64_t(ctx->nmarked);
  }
  detclock_charge(clock, work);
  propagate_free(env, &ctx);
  return status;
}
