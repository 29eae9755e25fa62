// Clique search: the rapid engine over the columns of a pure binary
// problem with the clique table as its model (at most one true literal per
// clique, exactly one in the equality cliques), failed-literal probing in
// the deep setting, and a full check of every complete point.
#include <algorithm>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/linkedset.h"
#include "zelvo/heur/mipheurrapid.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipqueue.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Whether a row class stands for a partitioning or packing row (plain or
// complemented).
bool packing_class(int32_t c) { return c == 1 || c == 2 || c == 4 || c == 5 || c == 7 || c == 8; }

// Model state shared by the engine callbacks. free_count has to follow the engine's bounds, which
// the fix and unfix callbacks see to; the two queues carry the consequences still to be drawn. The
// table, lp, ctype and engine are borrowed, while the arrays and cand belong to the context.
struct RapidCliqueCtx {
  int32_t n = 0;
  int32_t k = 0;  // clique slots
  // Literals of each clique whose column is still free.
  int32_t *free_count = nullptr;
  int32_t *equality = nullptr;
  // 1 for a literal that is in no clique, which spares the fix callback its queue entry and scan.
  int32_t *noclique = nullptr;  // per literal code
  const CliqueTable *table = nullptr;
  ZLVLP *lp = nullptr;
  const char *ctype = nullptr;
  // Cliques holding each literal code, in slot order: the table's own
  // occurrence lists when it keeps them, else built here.
  const CliqueTable *occ_table = nullptr;
  int64_t *occbeg = nullptr;  // 2n + 1
  int32_t *occ = nullptr;
  // Candidates of the probing.
  LinkedSet *cand = nullptr;
  // Literals that became true and whose cliques still need the at-most-one step.
  IndexQueue lits{};
  // Cliques down to one free literal or none, waiting for the exactly-one step.
  IndexQueue cliques{};
  // Ring storage and queued marks behind the two queues; a mark keeps an entry from being queued
  // twice.
  int32_t *lring = nullptr, *lmarks = nullptr, *cring = nullptr, *cmarks = nullptr;
  RapidEngine *engine = nullptr;
};

// Literal code of a table literal, -1 out of range.
int32_t code_of(int32_t lit, int32_t n) {
  // A positive table literal is the column at one, a negative one the column at zero: with n = 10,
  // column 3 gives code 13 or 3. Zero names no column.
  const int32_t col = mipcliq_literal_column(lit);
  if (lit == 0 || col < 0 || col >= n) return -1;
  return lit > 0 ? n + col : col;
}

// The cliques holding literal code c.
struct OccSpan {
  const int32_t *at;
  int64_t count;
};
// The table keeps separate lists for zero and one literals, while the context's own array runs
// over all 2n codes; the callers see one span either way.
OccSpan occ_of(const RapidCliqueCtx *x, int32_t c) {
  if (const CliqueTable *t = x->occ_table) {
    const int32_t col = c < x->n ? c : c - x->n;
    return c < x->n ? OccSpan{t->occ0[col], t->occ_count0[col]} : OccSpan{t->occ1[col], t->occ_count1[col]};
  }
  return OccSpan{x->occ + x->occbeg[c], x->occbeg[c + 1] - x->occbeg[c]};
}

void mipheurrapid_clq_fix(void *user, int32_t, int32_t, int32_t c, DetClock *clock) {
  auto *x = static_cast<RapidCliqueCtx *>(user);
  const int32_t n = x->n;
  // Fixing a column settles two literals: c is now true and opp false, and both stop counting as
  // free in their cliques. c is queued because its cliques may hold no second true literal; the
  // cliques of opp are queued once they are left with at most one candidate.
  const int32_t opp = c < n ? c + n : c - n;
  uint64_t work = 2;
  if (!x->noclique[c]) {
    if (x->lits.marks[c] == 0) mipqueue_push(&x->lits, c);
    const OccSpan o = occ_of(x, c);
    for (int64_t p = 0; p < o.count; ++p) --x->free_count[o.at[p]];
    work += uint64_t(o.count);
  }
  if (!x->noclique[opp]) {
    const OccSpan o = occ_of(x, opp);
    for (int64_t p = 0; p < o.count; ++p) {
      const int32_t q = o.at[p];
      // The count has to drop even when the clique is already queued, so the decrement comes first
      // in the test.
      if (--x->free_count[q] <= 1 && x->cliques.marks[q] == 0) mipqueue_push(&x->cliques, q);
    }
    work += uint64_t(o.count);
  }
  detclock_charge(clock, work);
}

// Exact inverse of the counting in the fix callback. It leaves the queues alone, so whoever
// abandons a node or a probe has to clear them separately.
void mipheurrapid_clq_unfix(void *user, int32_t, int32_t, int32_t c, DetClock *clock) {
  auto *x = static_cast<RapidCliqueCtx *>(user);
  const int32_t n = x->n;
  const int32_t opp = c < n ? c + n : c - n;
  uint64_t work = 2;
  for (int32_t code : {c, opp}) {
    const OccSpan o = occ_of(x, code);
    for (int64_t p = 0; p < o.count; ++p) ++x->free_count[o.at[p]];
    work += uint64_t(o.count);
  }
  detclock_charge(clock, work);
}

// Every other literal of the cliques of the true literal (column v at t)
// becomes false. Returns 1 on a conflict.
int mipheurrapid_clq_at_most_one(RapidCliqueCtx *x, int32_t v, int32_t t, DetClock *clock) {
  RapidEngine *e = x->engine;
  const int32_t n = x->n;
  const int32_t code = t != 0 ? n + v : v;
  uint64_t work = 1;
  int conflict = 0;
  const OccSpan o = occ_of(x, code);
  for (int64_t p = 0; p < o.count && !conflict; ++p) {
    const int32_t q = o.at[p];
    // Marked while processed so that the fixings below do not queue it.
    const bool marked_here = x->cliques.marks[q] == 0;
    if (marked_here) x->cliques.marks[q] = 1;
    const int32_t len = x->table->lengths[q];
    const int32_t *lit = x->table->literals[q];
    work += uint64_t(len);
    // With x1 true in a clique of x1, x2 and the complement of x3, x2 goes to 0 and x3 to 1. A
    // literal that is already false is passed over, and one already true is the conflict. Each
    // fixing goes through the engine, so it lands on the trail and queues its own consequences.
    for (int32_t i = 0; i < len; ++i) {
      const int32_t w = mipcliq_literal_column(lit[i]);
      if (w == v || w < 0 || w >= n) continue;
      if (lit[i] > 0) {
        if (e->upper[w] > 0.5) {
          if (e->lower[w] > 0.5) {
            conflict = 1;
            break;
          }
          mipheurrapid_engine_fix(e, w, 0, clock);
        }
      } else if (e->lower[w] < 0.5) {
        if (e->upper[w] < 0.5) {
          conflict = 1;
          break;
        }
        mipheurrapid_engine_fix(e, w, 1, clock);
      }
    }
    // Only a mark set here is removed, also after a conflict; a clique that was already queued
    // keeps its mark.
    if (marked_here) x->cliques.marks[q] = 0;
  }
  detclock_charge(clock, work);
  return conflict;
}

// Equality cliques left without a true literal and one free literal make
// it true; one with no free literal and not exactly one true is a conflict.
int mipheurrapid_clq_exactly_one(RapidCliqueCtx *x, DetClock *clock) {
  RapidEngine *e = x->engine;
  const int32_t n = x->n;
  uint64_t work = 0;
  int conflict = 0;
  while (x->cliques.count > 0 && !conflict) {
    const int32_t q = mipqueue_pop(&x->cliques);
    ++work;
    if (!x->equality[q]) continue;
    const int32_t len = x->table->lengths[q];
    const int32_t *lit = x->table->literals[q];
    work += uint64_t(len);
    int32_t ntrue = 0, last = 0;
    for (int32_t i = 0; i < len; ++i) {
      const int32_t w = mipcliq_literal_column(lit[i]);
      if (w < 0 || w >= n) continue;
      // A free literal is remembered as the candidate; a fixed one is true when its sign agrees
      // with the value, so a negative literal counts when its column is 0.
      if (e->upper[w] - e->lower[w] >= 0.5) {
        last = lit[i];
      } else if ((lit[i] > 0) == (e->lower[w] > 0.5)) {
        ++ntrue;
      }
    }
    // With nothing free the clique must hold exactly one true literal, and none or two are a
    // conflict. With one free and none true, the remembered literal is forced.
    if (x->free_count[q] <= 0) {
      if (ntrue != 1) conflict = 1;
    } else if (ntrue == 0 && last != 0) {
      mipheurrapid_engine_fix(e, mipcliq_literal_column(last), last > 0 ? 1 : 0, clock);
    }
  }
  detclock_charge(clock, work);
  return conflict;
}

// Alternates the two rules until neither queue has work: the exactly-one step can make literals
// true, which then need the at-most-one step again. On a conflict both queues are emptied, since
// entries of an abandoned node would otherwise act in the next one.
int propagate_queues(RapidCliqueCtx *x, DetClock *clock) {
  const int32_t n = x->n;
  int conflict = 0;
  while (!conflict && (x->lits.count > 0 || x->cliques.count > 0)) {
    while (!conflict && x->lits.count > 0) {
      const int32_t c = mipqueue_pop(&x->lits);
      conflict = mipheurrapid_clq_at_most_one(x, c < n ? c : c - n, c < n ? 0 : 1, clock);
    }
    if (!conflict) conflict = mipheurrapid_clq_exactly_one(x, clock);
  }
  if (conflict) {
    mipqueue_clear(&x->lits, clock);
    mipqueue_clear(&x->cliques, clock);
  }
  return conflict;
}

void mipheurrapid_clq_propagate(void *user, RapidEngine *, int32_t, int *conflict, DetClock *clock) {
  *conflict = propagate_queues(static_cast<RapidCliqueCtx *>(user), clock);
}

// Failed-literal probing on the columns of nearly decided cliques, deep in
// the tree only.
void mipheurrapid_clq_lookahead(void *user, RapidEngine *e, int32_t, int *conflict, DetClock *clock) {
  auto *x = static_cast<RapidCliqueCtx *>(user);
  *conflict = 0;
  const int32_t n = x->n;
  // With n = 100 nothing is probed before 50 entries are on the trail.
  if (double(e->trail_len) < 0.5 * n) return;
  uint64_t work = uint64_t(x->k);
  for (int32_t q = 0; q < x->k; ++q) {
    // Cliques with one or two free literals react at once to a probe, so their free columns are
    // the candidates.
    if (x->free_count[q] != 1 && x->free_count[q] != 2) continue;
    const int32_t len = x->table->lengths[q];
    const int32_t *lit = x->table->literals[q];
    work += uint64_t(len);
    for (int32_t i = 0; i < len; ++i) {
      const int32_t w = mipcliq_literal_column(lit[i]);
      if (w >= 0 && w < n && e->upper[w] - e->lower[w] >= 0.5) linkedset_push_front(x->cand, w);
    }
  }
  detclock_charge(clock, work);
  if (x->cand->count == 0) return;
  int32_t mark = e->trail_len;
  int probes = 0;
  for (int32_t j = x->cand->next[n]; j != n; j = x->cand->next[j]) {
    // An earlier probe may have fixed this column as a consequence; it then does not count towards
    // the limit of 100 probes.
    if (e->upper[j] - e->lower[j] < 0.5) continue;
    if (++probes > 100) break;
    mipheurrapid_engine_fix(e, j, 1, clock);
    const int bad = propagate_queues(x, clock);
    // The undo does not touch the queues, so they are emptied here; the trail then goes back to
    // mark, which keeps the fixings proved so far.
    mipqueue_clear(&x->lits, clock);
    mipqueue_clear(&x->cliques, clock);
    mipheurrapid_engine_undo(e, mark, clock);
    if (!bad) continue;
    // Column j cannot be one here: it is zero, with its consequences.
    mipheurrapid_engine_fix(e, j, 0, clock);
    // Zero fails as well, so no completion of this node can satisfy the cliques.
    if (propagate_queues(x, clock)) {
      mipheurrapid_engine_undo(e, mark, clock);
      *conflict = 1;
      break;
    }
    // Moved past the proved fixings, so that undoing the next probe keeps them. They go when the
    // search undoes the node.
    mark = e->trail_len;
  }
  linkedset_clear(x->cand, clock);
}

int32_t mipheurrapid_clq_select(void *user, int32_t, const double *lower, const double *upper, DetClock *clock) {
  auto *x = static_cast<RapidCliqueCtx *>(user);
  const int32_t n = x->n;
  int32_t best = -1, bestcnt = 0;
  double bestscore = 0.0;
  uint64_t work = uint64_t(n);
  for (int32_t j = 0; j < n; ++j) {
    if (lower[j] > 0.5 || upper[j] < 0.5) continue;
    // The score is the product of the free counts of the equality cliques the column touches with
    // either literal: counts 2 and 3 give 6. A column in none keeps 1 and so goes ahead of any
    // score of 2 or more.
    double score = 1.0;
    int32_t cnt = n;
    for (int32_t code : {j, j + n}) {
      const OccSpan o = occ_of(x, code);
      for (int64_t p = 0; p < o.count; ++p) {
        const int32_t q = o.at[p];
        const int32_t f = x->free_count[q];
        if (!x->equality[q] || f == 0) continue;
        if (score < 1e75) score = std::min(score * double(f), 1e75);
        cnt = std::min(cnt, f);
      }
      work += uint64_t(o.count);
    }
    // Scores within 0.5 of each other count as equal and the smaller free count decides; remaining
    // ties keep the column met first.
    if (best < 0 || score < bestscore - 0.5 || (score <= bestscore + 0.5 && cnt < bestcnt)) {
      best = j;
      bestscore = score;
      bestcnt = cnt;
    }
  }
  detclock_charge(clock, work);
  return best;
}

// Satisfying the cliques need not satisfy every row, so the point goes through the full check. A
// failing status ends the search, while an infeasible point only closes this leaf.
int mipheurrapid_clq_submit(void *user, ZLVENV *env, ZLVLP *lp, const double *lower, int *found) {
  auto *x = static_cast<RapidCliqueCtx *>(user);
  int feasible = 0;
  const int st = mip_checksolution(env, lp, x->ctype, lower, &feasible);
  *found = st == 0 && feasible ? 1 : 0;
  return st;
}

// Also runs on a context that was not built or only part way: its pointers start null.
void free_ctx(ZLVENV *env, RapidCliqueCtx *x) {
  Allocator *a = env->allocator;
  zlvsys_free(a, &x->free_count);
  zlvsys_free(a, &x->equality);
  zlvsys_free(a, &x->noclique);
  zlvsys_free(a, &x->occbeg);
  zlvsys_free(a, &x->occ);
  linkedset_free(env, &x->cand);
  zlvsys_free(a, &x->lring);
  zlvsys_free(a, &x->lmarks);
  zlvsys_free(a, &x->cring);
  zlvsys_free(a, &x->cmarks);
}

// The table's occurrence lists serve when it keeps them for these columns.
bool table_lists_usable(const CliqueTable *t, int32_t n) {
  return t->occ0 != nullptr && t->occ1 != nullptr && t->occ_count0 != nullptr && t->occ_count1 != nullptr &&
         t->ncols == n;
}

// Context over the table for the bounds in lower/upper; 0 or 1001.
int build_ctx(ZLVENV *env, RapidCliqueCtx *x, const CliqueTable *t, const double *lower, const double *upper,
              DetClock *clock) {
  Allocator *a = env->allocator;
  const int32_t n = x->n, k = t->count;
  x->k = k;
  x->table = t;
  const size_t kk = size_t(k > 0 ? k : 1), nn = size_t(n > 0 ? n : 1);
  const bool own = !table_lists_usable(t, n);
  x->free_count = static_cast<int32_t *>(zlvsys_calloc(a, kk, 4));
  x->equality = static_cast<int32_t *>(zlvsys_calloc(a, kk, 4));
  x->noclique = static_cast<int32_t *>(zlvsys_calloc(a, 2 * nn, 4));
  if (own) x->occbeg = static_cast<int64_t *>(zlvsys_calloc(a, 2 * nn + 1, 8));
  x->lring = static_cast<int32_t *>(zlvsys_calloc(a, 2 * nn, 4));
  x->lmarks = static_cast<int32_t *>(zlvsys_calloc(a, 2 * nn, 4));
  x->cring = static_cast<int32_t *>(zlvsys_calloc(a, kk, 4));
  x->cmarks = static_cast<int32_t *>(zlvsys_calloc(a, kk, 4));
  if (x->free_count == nullptr || x->equality == nullptr || x->noclique == nullptr ||
      (own && x->occbeg == nullptr) || x->lring == nullptr || x->lmarks == nullptr || x->cring == nullptr ||
      x->cmarks == nullptr || linkedset_create(env, &x->cand, n) != 0)
    return 1001;
  int64_t total = 0;
  for (int32_t q = 0; q < k; ++q) {
    const int32_t len = t->lengths[q];
    const int32_t *lit = t->literals[q];
    for (int32_t i = 0; i < len; ++i) {
      const int32_t c = code_of(lit[i], n);
      if (c < 0) continue;
      // Counts are stored one place up so that the running sum below turns them into starts:
      // counts 2, 0, 3 become 0, 2, 2, 5.
      if (own) ++x->occbeg[c + 1];
      ++total;
      const int32_t w = c < n ? c : c - n;
      // Columns fixed by the given bounds are left out, which matches an engine whose trail is
      // still empty.
      if (upper[w] - lower[w] >= 0.5) ++x->free_count[q];
    }
    x->equality[q] = len > 0 && t->kinds[q] == 1 ? 1 : 0;
  }
  if (!own) {
    x->occ_table = t;
    for (int32_t j = 0; j < n; ++j) {
      x->noclique[j] = t->occ_count0[j] == 0 ? 1 : 0;
      x->noclique[n + j] = t->occ_count1[j] == 0 ? 1 : 0;
    }
    detclock_charge(clock, uint64_t(total + k + 2 * int64_t(n)));
  } else {
    for (int32_t c = 0; c < 2 * n; ++c) {
      // Read before the sum reaches this entry, while it still holds the literal's own count.
      x->noclique[c] = x->occbeg[c + 1] == 0 ? 1 : 0;
      x->occbeg[c + 1] += x->occbeg[c];
    }
    x->occ = static_cast<int32_t *>(zlvsys_malloc(a, size_t(total > 0 ? total : 1) * 4));
    auto *fill = static_cast<int64_t *>(zlvsys_malloc(a, (2 * nn + 1) * 8));
    if (x->occ == nullptr || fill == nullptr) {
      zlvsys_free(a, &fill);
      return 1001;
    }
    std::memcpy(fill, x->occbeg, (2 * nn + 1) * 8);
    for (int32_t q = 0; q < k; ++q) {
      const int32_t len = t->lengths[q];
      const int32_t *lit = t->literals[q];
      for (int32_t i = 0; i < len; ++i) {
        const int32_t c = code_of(lit[i], n);
        if (c >= 0) x->occ[fill[c]++] = q;
      }
    }
    zlvsys_free(a, &fill);
    detclock_charge(clock, uint64_t(2 * total + k + 4 * int64_t(n)));
  }
  mipqueue_init(&x->lits, 2 * n, x->lring, x->lmarks, clock);
  mipqueue_init(&x->cliques, k, x->cring, x->cmarks, clock);
  return 0;
}

}  // namespace

int mipheurrapid_run(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *nodelp, MipData *mipdata,
                     MipRunContext *run, MipNode *node, int bounds_source, int deep, int *found, double *objective,
                     int *complete, int32_t slot) {
  return mipheurrapid_run_verdict(env, state, lp, nodelp, mipdata, run, node, bounds_source, deep, found, objective,
                                  complete, nullptr, slot);
}

int mipheurrapid_run_verdict(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *nodelp, MipData *mipdata,
                             MipRunContext *run, MipNode *node, int bounds_source, int deep, int *found,
                             double *objective, int *complete, int *infeasible, int32_t slot) {
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  if (complete != nullptr) *complete = 0;
  if (infeasible != nullptr) *infeasible = 0;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || lp == nullptr || lp->lpdata == nullptr || w == nullptr) return 1004;
  // Balanced by the decrement at the end; returns inside the lambda below still pass through it
  // and the releases.
  ++w->heur_depth;
  int st = 0;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  DetClock *clock = detmt_env_clock(env);
  double *lower = nullptr, *upper = nullptr;
  RapidEngine *engine = nullptr;
  RapidCliqueCtx x;
  [&]() {
    // code42_done is set below once a problem does not suit, which makes later calls with this
    // worker return here. Sub-MIPs are turned away as well.
    if (w->code42_done != 0 || env->submip_depth > 0) return;
    const CliqueTable *t = mipcliq_resolve(static_cast<const CliqueTable *>(state->cliques));
    const auto *summary = static_cast<const int32_t *>(state->slots[MIPSLOT_ROWCLASS_SUMMARY].data);
    // The state's binary count when it is known (-1 until counted).
    int32_t nbin = state->nbin;
    if (nbin < 0 && d->ctype != nullptr) {
      nbin = 0;
      for (int32_t j = 0; j < n; ++j) nbin += d->ctype[j] == 'B' ? 1 : 0;
      detclock_charge(clock, uint64_t(n));
    }
    bool suits = n > 0 && d->ctype != nullptr && nbin >= n && t != nullptr && t->ncols >= n;
    if (suits) {
      bool any = false;
      for (int32_t q = 0; q < t->count && !any; ++q) any = t->lengths[q] > 0;
      suits = any;
    }
    if (suits && summary != nullptr) {
      // More than half of the rows must be partitioning or packing rows: at least 4 of 7, and also
      // 4 of 6.
      int64_t packing = 0;
      for (int32_t c : {1, 2, 4, 5, 7, 8}) packing += summary[c];
      suits = packing > m / 2;
    }
    if (suits && (bounds_source == 0 ? state->glb == nullptr || state->gub == nullptr : d->lb == nullptr))
      suits = false;
    if (!suits) {
      w->code42_done = 1;
      return;
    }
    const double *slb = bounds_source == 0 ? state->glb : d->lb;
    const double *sub = bounds_source == 0 ? state->gub : d->ub;
    if ((st = mipheurrapid_block_get(env, &lower, n)) != 0) return;
    if ((st = mipheurrapid_block_get(env, &upper, n)) != 0) return;
    std::memcpy(lower, slb, size_t(n) * 8);
    std::memcpy(upper, sub, size_t(n) * 8);
    if ((st = mipheurrapid_engine_create(env, &engine, n)) != 0) return;
    engine->lower = lower;
    engine->upper = upper;
    engine->tick_limit = deep ? 10000.0 : 20.0;
    engine->node_limit = 500000;
    engine->lookahead = deep ? 1 : 0;
    x.n = n;
    x.lp = lp;
    x.ctype = d->ctype;
    x.engine = engine;
    if ((st = build_ctx(env, &x, t, lower, upper, clock)) != 0) return;
    // Packing rows whose slacks are all fixed at zero make every plain
    // clique an exactly-one clique.
    const auto *classes = static_cast<const int32_t *>(state->slots[MIPSLOT_ROWCLASS].data);
    // One non-equality packing row whose slack may still exceed 1e-10 is enough to keep the plain
    // cliques plain. The slack of row i sits at slack_offset + i in the state's bounds.
    bool all_tight = true;
    if (classes != nullptr && state->gub != nullptr) {
      for (int32_t i = 0; i < m && all_tight; ++i)
        if (packing_class(classes[i]) && d->sense[i] != 'E' &&
            state->gub[int64_t(state->slack_offset) + i] > 1e-10)
          all_tight = false;
      detclock_charge(clock, uint64_t(m));
    }
    // A plain clique may also come from a set, a knapsack row or a pair of
    // indicators: made exactly-one it can cut off points of the problem.
    bool narrowed = false;
    if (all_tight)
      for (int32_t q = 0; q < x.k; ++q)
        if (t->lengths[q] > 0 && t->kinds[q] == 0) {
          x.equality[q] = 1;
          narrowed = true;
        }
    // Hooked up after build_ctx has counted and before the first fixing; otherwise free_count
    // would drift from the bounds.
    engine->fix = mipheurrapid_clq_fix;
    engine->unfix = mipheurrapid_clq_unfix;
    engine->user = &x;
    int got = 0, done = 0;
    const int sst = mipheurrapid_search(env, lp, engine, &x, mipheurrapid_clq_select, mipheurrapid_clq_propagate,
                                        mipheurrapid_clq_lookahead, mipheurrapid_clq_submit, &got, &done);
    if (complete != nullptr) *complete = done;
    // Running through a tree narrowed that way proves nothing.
    if (infeasible != nullptr) *infeasible = sst == 0 && done && !got && !narrowed ? 1 : 0;
    // Only running out of memory is passed on; a termination or another status leaves st at 0,
    // with complete at 0.
    if (sst == 1001) {
      st = 1001;
      return;
    }
    if (sst != 0 || !got || nodelp == nullptr) return;
    bool packed = false;
    int s = 0;
    if (node != nullptr) {
      s = heurmgr_packnode_norms(env, lp, nodelp, mipdata, node, 1);
      packed = s == 0;
    }
    int f = 0;
    double o = 1e75;
    // The accepted point is still in lower, because the search stops without undoing it.
    if (s == 0)
      s = heurmgr_fix_and_solve_lp(env, state, lp, nodelp, mipdata, run, lower, 1, 0, nullptr, nullptr, &f, nullptr,
                                   &o, slot, 1, 50);
    // Only a packed node is restored; without one the node LP keeps the
    // fixings of the fix-and-solve LP.
    if (packed) s = heurmgr_restorelp(env, lp, state, nodelp, mipdata, run, d->ctype, d->sos, d->indset, node, 0, s);
    if (s == 1001) st = 1001;
    if (f) {
      if (found != nullptr) *found = 1;
      if (objective != nullptr) *objective = o;
    }
  }();
  mipheurrapid_block_put(env, &lower);
  mipheurrapid_block_put(env, &upper);
  mipheurrapid_engine_free(env, &engine);
  free_ctx(env, &x);
  --w->heur_depth;
  return st;
}
