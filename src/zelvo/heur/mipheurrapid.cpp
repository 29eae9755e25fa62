// The rapid depth-first search engine: a branch stack and a trail of
// fixings over n 0/1 variables; everything problem-specific lives in the
// callbacks.
#include "zelvo/heur/mipheurrapid.h"

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/mempool.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// A free 0/1 variable has a gap of 1 and a fixed one a gap of 0; the threshold sits between the
// two, clear of rounding.
constexpr double kFreeGap = 0.5000000001;

bool is_free(const RapidEngine *e, int32_t v) { return e->upper[v] - e->lower[v] >= kFreeGap; }

}  // namespace

int mipheurrapid_engine_create(ZLVENV *env, RapidEngine **out, int32_t n) {
  if (out == nullptr) return 1004;
  *out = nullptr;
  if (env == nullptr || n < 0) return 1004;
  // One block: the header, then the three int arrays.
  const size_t len = size_t(n) + 1;
  // The header is rounded up to a multiple of 8, so 100 bytes would take 104; one free releases
  // everything. The zeroed block leaves the bounds, callbacks and user pointer null for the caller
  // to fill in.
  const size_t head = (sizeof(RapidEngine) + 7) / 8 * 8;
  auto *raw = static_cast<char *>(zlvsys_calloc(env->allocator, 1, head + 3 * len * sizeof(int32_t)));
  if (raw == nullptr) return 1001;
  auto *e = reinterpret_cast<RapidEngine *>(raw);
  e->n = n;
  e->stack = reinterpret_cast<int32_t *>(raw + head);
  e->marks = e->stack + len;
  e->trail = e->marks + len;
  e->tick_limit = 1e75;
  e->node_limit = 9223372036800000000LL;
  e->lookahead = 1;
  *out = e;
  return 0;
}

void mipheurrapid_engine_free(ZLVENV *env, RapidEngine **engine) {
  if (env == nullptr || engine == nullptr || *engine == nullptr) return;
  void *p = *engine;
  zlvsys_free(env->allocator, &p);
  *engine = nullptr;
}

// With n = 5, variable 2 at 1 is code 7. The variable has to be free: each is then on the trail at
// most once, which keeps it within its n + 1 entries, and the undo can reopen it to plain 0/1
// bounds. The callback sees the bound already set.
void mipheurrapid_engine_fix(RapidEngine *e, int32_t var, int32_t value, DetClock *clock) {
  const int32_t code = value != 0 ? e->n + var : var;
  if (value != 0)
    e->lower[var] = 1.0;
  else
    e->upper[var] = 0.0;
  e->trail[e->trail_len++] = code;
  if (e->fix != nullptr) e->fix(e->user, var, value != 0 ? 1 : 0, code, clock);
}

// Each entry reopens its bound before the unfix callback runs: with n = 5, code 7 gives variable 2
// its lower bound 0 back.
void mipheurrapid_engine_undo(RapidEngine *e, int32_t mark, DetClock *clock) {
  while (e->trail_len > mark) {
    const int32_t c = e->trail[--e->trail_len];
    const int32_t v = c < e->n ? c : c - e->n;
    const int32_t value = c < e->n ? 0 : 1;
    if (value == 0)
      e->upper[v] = 1.0;
    else
      e->lower[v] = 0.0;
    if (e->unfix != nullptr) e->unfix(e->user, v, value, c, clock);
  }
}

int mipheurrapid_search(ZLVENV *env, ZLVLP *lp, RapidEngine *e, void *user, RapidSelectFn select,
                        RapidPropagateFn propagate, RapidPropagateFn lookahead, RapidSubmitFn submit, int *found,
                        int *complete) {
  if (found != nullptr) *found = 0;
  if (complete != nullptr) *complete = 0;
  if (env == nullptr || e == nullptr || select == nullptr || submit == nullptr ||
      (e->n > 0 && (e->lower == nullptr || e->upper == nullptr)))
    return 1004;
  DetClock *clock = detmt_env_clock(env);
  const uint64_t start = clock->count;
  const int32_t n = e->n;
  e->top = 0;
  e->trail_len = 0;
  e->stack[0] = -1;
  e->marks[0] = 0;
  e->top = 1;
  e->nodes = 0;
  int got = 0;
  int done = 0;
  int st = 0;
  bool stopped = false;
  for (int64_t k = 0; e->top >= 1 && !stopped; ++k) {
    if (k > e->node_limit || detmt_count_to_ticks(clock->count - start) > e->tick_limit) {
      stopped = true;
      break;
    }
    if (k % 10000 == 0) {
      const int t = callback_check_termination(env);
      if (t != 0) {
        st = callback_map_lp_status_to_mip(t);
        stopped = true;
        break;
      }
    }
    e->nodes = k + 1;
    --e->top;
    const int32_t b = e->stack[e->top];
    // Drops all that was fixed since this branch was pushed, its sibling's subtree included. That
    // is why a conflict below can simply continue.
    mipheurrapid_engine_undo(e, e->marks[e->top], clock);
    int32_t v = n;
    if (b >= 0) {
      v = b < n ? b : b - n;
      // A branch whose variable got fixed on the way down cannot be
      // explored: the search gives up as incomplete.
      if (!is_free(e, v)) {
        stopped = true;
        break;
      }
      mipheurrapid_engine_fix(e, v, b >= n ? 1 : 0, clock);
      if (propagate != nullptr) {
        int conflict = 0;
        propagate(user, e, v, &conflict, clock);
        if (conflict) continue;
      }
    }
    // Unlike the propagation, this also runs at the root, where v is n.
    if (e->lookahead && lookahead != nullptr) {
      int conflict = 0;
      lookahead(user, e, v, &conflict, clock);
      if (conflict) continue;
    }
    const int32_t f = select(user, v, e->lower, e->upper, clock);
    if (f == -1) {
      int ok = 0;
      // With every variable fixed, lower is the assignment itself. On acceptance the bounds stay
      // as they are, so the caller can read the point from them.
      st = submit(user, env, lp, e->lower, &ok);
      if (st != 0 || ok) {
        stopped = true;
        got = st == 0 ? 1 : 0;
        done = st == 0 && e->top < 1 ? 1 : 0;
        break;
      }
      continue;
    }
    // A choice out of range or beyond the stack ends the search.
    if (f < 0 || f >= n || e->top + 2 > n + 1) {
      stopped = true;
      break;
    }
    // Zero goes in first and one on top, so one is explored first; both share the mark of this
    // node. Each level leaves at most one open sibling, so at depth n - 1 the stack holds at most
    // (n - 1) + 2 = n + 1 entries.
    e->stack[e->top] = f;
    e->marks[e->top++] = e->trail_len;
    e->stack[e->top] = f + n;
    e->marks[e->top++] = e->trail_len;
  }
  // An exhausted tree leaves the bounds as the search found them.
  if (!stopped) {
    mipheurrapid_engine_undo(e, 0, clock);
    done = 1;
  }
  if (found != nullptr) *found = got;
  if (complete != nullptr) *complete = done;
  return st;
}

int mipheurrapid_block_get(ZLVENV *env, double **block, int64_t n) {
  // At least one double is requested, so n = 0 does not ask for an empty block.
  void *p = nullptr;
  const int st = mempool_work_get(env, &p, uint64_t(n > 0 ? n : 1) * sizeof(double), 0);
  *block = static_cast<double *>(p);
  return st;
}

void mipheurrapid_block_put(ZLVENV *env, double **block) {
  void *p = *block;
  mempool_work_put(env, &p);
  *block = nullptr;
}
