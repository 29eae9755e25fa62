// Cover cut separator and the root preparation of the cover families.
#include "zelvo/mipstruct/mipcscov.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipagg.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcggubcov.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipknap.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Offers marked model rows, and then combined rows from the aggregation pairs, to the cover
// generators. Root preparation supplies the row flags and may switch GUB covers off; without flags
// the separator goes straight to the pairs. Both walks start at a position drawn from the random
// seed and a node count, share one scratch row and add to the same cut and nonzero totals, which
// are checked before each row or pair. In automatic mode a clock budget can drop GUB covers part
// way.
constexpr uint64_t kLcgMul = 6364136223846793005ULL;
constexpr uint64_t kLcgAdd = 1442695040888963407ULL;

// Gives a start in 0 .. count - 1 from bits 32 to 62 of s, since the low bits of such a generator
// repeat after short periods. If those bits hold 17 and count is 5, the start is 2. The count must
// be at least 1, as it becomes the divisor.
int32_t cyclic_start(uint64_t s, int32_t count) {
  const int64_t span = int64_t(std::min(count - 1, 2147483646)) + 1;
  return int32_t(int64_t((s >> 32) & 2147483647ULL) % span);
}

// A missing state or table counts as no cliques, which turns GUB covers off in the separator.
int32_t clique_count(const MipSearchState *state) {
  const auto *t = state != nullptr ? mipcliq_resolve(static_cast<const CliqueTable *>(state->cliques)) : nullptr;
  return t != nullptr ? t->count : 0;
}

}  // namespace

int mipcscov_load_node_bounds(ZLVENV *env, SeparationContext *ctx, MipSearchState *state, ZLVLP *node_lp,
                              MipWorkerContext *worker) {
  return mipcck_load_node_bounds(env, ctx, state, node_lp, worker);
}

int mipcscov_separate_covers(ZLVENV *env, ZLVLP *model, ZLVLP *node_lp, MipWorkerContext *worker,
                             MipSearchState *state, SeparationContext *ctx, int32_t m, int32_t cut_limit,
                             int64_t nz_budget, CutPool *pool, int32_t slot, CutList *list, int gub_on, int knap_on,
                             int local_on, int32_t *added_out, int64_t *nz_out) {
  int32_t added = 0;
  int64_t nz = 0;
  CutRow *row = nullptr;
  DetClock *clock = env != nullptr ? detmt_env_clock(env) : nullptr;
  // Every return passes through here, so m ticks are charged and the totals reported after an
  // error or a stop too.
  auto finish = [&](int st) {
    if (clock != nullptr) detclock_charge(clock, uint64_t(m > 0 ? m : 0));
    mipcck_free_slot(env, &row);
    if (added_out != nullptr) *added_out = added;
    if (nz_out != nullptr) *nz_out = nz;
    return st;
  };
  if (cut_limit < 1 || nz_budget < 1 || m < 1) return finish(0);
  if (ctx == nullptr || state == nullptr) return finish(1004);
  CutList *target = pool != nullptr ? mipcpool_cutlist(pool, slot) : list;
  if (target == nullptr) return finish(1004);
  bool gub = gub_on != 0 && clique_count(state) > 0;
  int st = 0;
  if (worker != nullptr) {
    st = mipcck_load_context(env, ctx, model, node_lp, state, worker, 0);
    if (st != 0) return finish(st);
  }
  if (ctx->x == nullptr || ctx->lb == nullptr || ctx->row_begin == nullptr) return finish(1004);
  st = mipcck_cutrow_new(env, &row, ctx);
  if (st != 0) return finish(st);
  CutList *local = nullptr;
  // A null local list turns local covers off. Without a worker they need node bounds that the
  // caller has already put into the context.
  if (local_on != 0 && worker == nullptr && ctx->local_lb != nullptr && ctx->local_ub != nullptr) {
    local = target;
  } else if (local_on != 0 && worker != nullptr) {
    local = static_cast<CutList *>(worker->cutlist);
    if (local == nullptr) {
      st = mipcpool_newcutlist(env, 1, 20, kCutDupNone, 0, nullptr, &local);
      if (st != 0) return finish(st);
      // Stored on the worker at once, so later calls find the list and an error further down does
      // not lose it.
      worker->cutlist = local;
    }
    st = mipcscov_load_node_bounds(env, ctx, state, node_lp, worker);
    if (st != 0) return finish(st);
  }
  // Only the automatic setting is subject to the clock budget and to the parameter test before the
  // pairs.
  const bool gub_auto = state->cuts.gubcovers == 0;
  // The GUB budget counts from here: the loads above are not GUB work.
  const uint64_t tick0 = clock != nullptr ? clock->count : 0;
  // The work counter that sizes the GUB budget and varies the start: the
  // thread's own node count, which no other thread writes, so that
  // deterministic runs repeat (without a worker context, the search
  // state's).
  const int64_t work1 = worker != nullptr ? worker->nodes_processed : state->stats.nodes;
  const int64_t work2 = work1;
  // The node count adds a tenth of itself, so 1000 nodes add 100 ticks; a negative count adds
  // nothing.
  const uint64_t budget = tick0 + 500000000ULL + uint64_t(std::max<int64_t>(work1, 0)) / 10;
  auto over_budget = [&]() { return clock != nullptr && clock->count > budget; };
  const int32_t seed = zlvparams_int_or(env, ZLV_PARAM_RANDOMSEED, 202009243);
  // Unsigned arithmetic wraps on overflow, so equal seeds and node counts give the same start.
  uint64_t s = (uint64_t(int64_t(seed)) + uint64_t(std::max<int64_t>(work2, 0))) * kLcgMul + kLcgAdd;
  // Bounds the row walk and also the rows that a pair may name.
  const int32_t rows = std::min(m, ctx->nrows);
  const int32_t *flags = state->rowflags;
  const int32_t nflags = state->prop_rows;
  const double *x = ctx->x;
  // In the mask, 1 asks for GUB covers and 2 for knapsack covers. Success shows only as a change
  // in added, since the return value is a status.
  auto separate = [&](uint32_t mask, int cut_type, int passes) {
    int kind = -1;
    return mipcck_separate_base(env, state, ctx, target, row, passes, x, 0.5, kCckDefaultTol, ctx->x_incumbent,
                                ctx->lb, ctx->ub, ctx->redcost, ctx->basis_status, nullptr, mask, mask, cut_type,
                                &kind, nullptr, nullptr, &added, &nz);
  };
  // Builds the same row side again for the local list. Its cuts count in added and nz as well, so
  // they use up the same limits.
  auto local_cover = [&](int32_t r, double mult) {
    mipcck_cutrow_clear(row);
    mipcck_cutrow_add_row(row, ctx, r, mult);
    const int s2 = mipcck_separate_row(env, state, ctx, local, row, x, 0.5, kCckDefaultTol, ctx->redcost,
                                       ctx->basis_status, nullptr, 2, 11, nullptr, nullptr, &added, &nz);
    mipcck_cutrow_clear(row);
    return s2;
  };
  if (flags != nullptr) {
    const int32_t start = cyclic_start(s, rows);
    for (int32_t c = 0; c < rows && st == 0; ++c) {
      if (added >= cut_limit || nz >= nz_budget) break;
      const int term = callback_check_termination(env);
      if (term != 0) return finish(mipcck_stop_status(state, term));
      // Once dropped, GUB covers stay off for the rest of the call, pairs included.
      if (gub_auto && gub && over_budget()) gub = false;
      const int32_t r = (start + c) % rows;
      // The flag array covers only the first nflags rows; a context with more rows would be read
      // past its end.
      if (r >= nflags) continue;
      const int32_t F = flags[r];
      // Side 0 takes the row as it stands and side 1 its negation, each with its own flag bits.
      // With F = 0x11, side 0 has its knapsack bit but also enum_bit, so mask 2 is not set; a
      // local cover may still be tried, because that test reads the knapsack bit alone.
      for (int side = 0; side < 2 && st == 0; ++side) {
        const int32_t gub_bit = side == 0 ? 0x4 : 0x8, knap_bit = side == 0 ? 0x1 : 0x2;
        const int32_t enum_bit = side == 0 ? 0x10 : 0x20;
        const double mult = side == 0 ? 1.0 : -1.0;
        uint32_t mask = 0;
        if (gub && (F & gub_bit) != 0) mask |= 1u;
        if (knap_on != 0 && (F & knap_bit) != 0 && (F & enum_bit) == 0) mask |= 2u;
        const int32_t before = added;
        if (mask != 0) {
          mipcck_cutrow_clear(row);
          mipcck_cutrow_add_row(row, ctx, r, mult);
          st = separate(mask, 30, 0);
          mipcck_cutrow_clear(row);
        }
        // The counts are also equal when the mask was 0, so a side that was not offered above
        // still gets its local try.
        if (st == 0 && local != nullptr && (F & knap_bit) != 0 && added == before) st = local_cover(r, mult);
      }
    }
  }
  if (st != 0) return finish(st);
  // In automatic mode the pairs get GUB covers only if parameter 2135 is at least 2; the fallback
  // of 0 leaves them out.
  if (gub_auto && zlvparams_int_or(env, 2135, 0) < 2) gub = false;
  const AggPairs *pairs = mipagg_state_pairs(state);
  if (pairs != nullptr && pairs->count > 0 && (knap_on != 0 || gub)) {
    uint32_t mask = (knap_on != 0 ? 2u : 0u) | (gub ? 1u : 0u);
    // A further generator step keeps the pair walk from reusing the draw that placed the row walk.
    s = s * kLcgMul + kLcgAdd;
    const int32_t start = cyclic_start(s, pairs->count);
    for (int32_t c = 0; c < pairs->count && st == 0; ++c) {
      if (added >= cut_limit || nz >= nz_budget) break;
      const int term = callback_check_termination(env);
      if (term != 0) return finish(mipcck_stop_status(state, term));
      const int32_t p = (start + c) % pairs->count;
      const int32_t A = pairs->rowA[p], B = pairs->rowB[p];
      if (A < 0 || B < 0 || A >= rows || B >= rows) continue;
      if (gub_auto && (mask & 1u) != 0 && over_budget()) mask &= ~1u;
      // Reached with an empty mask when the budget removed GUB covers and knapsack covers were off
      // from the start.
      if (mask == 0) break;
      const double t = pairs->mult[p];
      // A 'G' row enters with its sign flipped. If t exceeds 1 in size, both weights are divided
      // by it, which keeps their ratio and makes the larger one 1. With t = -4, A 'L' and B 'G',
      // the weights 1 and 4 become 0.25 and 1.
      double dA = ctx->row_sense[A] == 'G' ? -1.0 : 1.0;
      double dB = ctx->row_sense[B] == 'G' ? -t : t;
      const double at = std::fabs(t);
      if (at > 1.0000000001) {
        dA /= at;
        dB /= at;
      }
      mipcck_cutrow_clear(row);
      mipcck_cutrow_add_row(row, ctx, A, dA);
      mipcck_cutrow_add_row(row, ctx, B, dB);
      mipcck_cutrow_strengthen(env, row, ctx, 3);
      st = separate(mask, 0, 1);
      mipcck_cutrow_clear(row);
    }
  }
  return finish(st);
}

// Existing row flags are kept, so a repeated call does not classify again. A failing step returns
// at once and leaves the GUB setting as it was.
int mipcscov_prepare_root(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  if (env == nullptr || lp == nullptr || state == nullptr) return 1004;
  int st = 0;
  // The knapsack classification, unless the clique set-up made it.
  if (state->rowflags == nullptr && !(state->cuts.covers == -1 && state->cuts.h2075 == -1)) {
    int32_t k = 0, shorts = 0;
    int64_t len = 0;
    st = mipknap_classify_rows(env, lp, state, &k, &shorts, &len);
    if (st != 0) return st;
  }
  if (state->cuts.gubcovers != -1) {
    int32_t marks = 0;
    st = mipcggubcov_mark_rows(env, lp, state, &marks);
    if (st != 0) return st;
    // The same value is tested above, so a later call skips the marking too.
    if (marks == 0) state->cuts.gubcovers = -1;
  }
  return 0;
}
