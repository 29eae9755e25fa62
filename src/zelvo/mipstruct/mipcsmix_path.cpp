// One aggregation path of the flow cover and rounding separator: the
// starting row with its continuous columns substituted (then strengthened,
// and tightening the global bounds it implies) goes to the cut generators;
// while no good cut comes out, one more row is added that cancels a
// continuous column strictly inside its bounds.
#include <cmath>

#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcsmix.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvlock.h"

namespace {

void mark_on_path(MixWork *mw, int32_t i) {
  mw->status[i] = -(mw->status[i] + 1);
  mw->path[mw->npath++] = i;
}

}  // namespace

int mipcsmix_aggregate_path(ZLVENV *env, MipSearchState *state, SeparationContext *ctx, CutList *list,
                            CutRow *start, CutRow *work, int32_t mode, MixWork *mw, int32_t agg_limit, int32_t r,
                            int32_t *cuts_added, int64_t *nz_added) {
  if (start->len < 2) return 0;
  mw->npath = 0;
  if (mw->status[r] >= 0) mark_on_path(mw, r);
  const double R = mw->max_mult;
  const int32_t nc = mw->ncols;
  uint64_t ticks = 0;
  bool substituted = false, success = false, any_cut = false;
  int st = 0;
  for (int32_t step = 0;;) {
    // Substitution of the defined columns.
    mipcck_cutrow_copy(work, start);
    if (agg_limit >= 1) {
      for (int32_t k = 0; k < start->len; ++k) {
        const int32_t j = start->idx[k];
        if (j >= nc || mw->def_row[j] < 0) continue;
        const double a = start->val[k], c = mw->def_coef[j];
        if (std::fabs(a / c) > R) continue;
        mipcck_cutrow_add_row(work, ctx, mw->def_row[j], -a / c);
        substituted = true;
      }
      int made = 0;
      mipcck_cutrow_substitute_defined(env, work, ctx, 2100000000, mw->single_row, mw->single_coef, 1e-6, 1e6,
                                       &made);
      if (made) substituted = true;
      mipcck_cutrow_substitute_defined(env, work, ctx, 2100000000, mw->dual_row, mw->dual_coef, 0.0, 1e6, &made);
      if (made) substituted = true;
      ticks += uint64_t(start->len) + uint64_t(work->len);
      // The working row is strengthened, and the bounds it implies tighten
      // the context's and the search state's global bounds under the
      // state's write lock (its rows are global: local rows start no path).
      mipcck_cutrow_strengthen(env, work, ctx, 3);
      const bool locked = state != nullptr && state->access_ready && zlvlock_rw_wrlock(env, &state->access) == 0;
      st = mipcck_cutrow_tighten_bounds(env, work, ctx, locked ? state->glb : nullptr, locked ? state->gub : nullptr,
                                        nullptr, nullptr);
      if (locked) zlvlock_rw_unlock(&state->access);
      if (st != 0) break;
    }

    // Generator kinds: flow cover 6, rounding 3 (with strong Chvatal-Gomory
    // 5 when enabled) and, once rows were combined, the cover kinds.
    uint32_t mask = 0;
    if (mode == 0 || (mode & kMixFlowCovers)) mask |= 1u << 6;
    if (mode == 0 || (mode & kMixRounding)) {
      mask |= 1u << 3;
      if (mw->strong_cg) mask |= 1u << 5;
    }
    if (mw->strong_cg && substituted && (mode == 0 || (mode & kMixRounding))) mask |= uint32_t(mw->cover_kinds);
    const double t1 = (mode == 0 && work->level != 0) ? kCckDefaultTol : kCckFineTol;
    const int32_t before = cuts_added != nullptr ? *cuts_added : 0;
    const int64_t nz_before = nz_added != nullptr ? *nz_added : 0;
    double v = 0.0;
    int kind = -1;
    st = mipcck_separate_base(env, state, ctx, list, work, 0, ctx->x, 0.5, t1, ctx->x_incumbent, ctx->lb, ctx->ub,
                              ctx->redcost, ctx->basis_status, nullptr, mask, mask, 30, &kind, nullptr, &v, cuts_added,
                              nz_added);
    if (st != 0) break;
    const bool added = cuts_added != nullptr && *cuts_added > before;
    if (!added) v = 0.0;
    if (added) any_cut = true;
    const int64_t nz = nz_added != nullptr ? *nz_added - nz_before : 0;
    if (v > 0.0 && v >= 0.1 * double(nz)) {
      success = true;
      break;
    }
    if (++step >= agg_limit) break;

    // Next row, first pass: a row whose only bad column is one of the
    // starting row's bad columns, fresh rows first.
    int32_t chosen = -1;
    double lambda = 0.0, target = 1e75;
    int64_t best_rank = INT64_MAX;
    double S = 0.0;
    for (int32_t k = 0; k < start->len; ++k) {
      const int32_t j = start->idx[k];
      if (j >= nc || !(mw->score[j] > 0.0)) continue;
      const double a = start->val[k];
      for (int64_t e = mw->col_begin[j]; e < mw->col_begin[j + 1]; ++e) {
        const int32_t i = mw->col_row[e];
        const double c = mw->col_val[e];
        if (mw->status[i] < 0 || !(std::fabs(c) > 1e-13)) continue;
        if (mw->bad[i] == 1) {
          if (std::fabs(a / c) > R) continue;
          const int64_t rank = int64_t(mw->neg2[i]) + 10 * int64_t(mw->status[i]);
          if (rank < best_rank) {
            best_rank = rank;
            chosen = i;
            target = -mw->score[j] * std::fabs(a);
            lambda = -a / c;
          }
        } else if (mw->bad[i] >= 2) {
          S += mw->bad[i];
        }
      }
      ticks += uint64_t(mw->col_begin[j + 1] - mw->col_begin[j]);
    }

    // Second pass: rows with several bad columns, by the change of the
    // weighted badness; each (row, multiplier) pair is evaluated once.
    const int32_t K = S > mw->threshold ? int32_t(std::floor(std::sqrt(double(nc) + 100.0))) : 2100000000;
    mw->ntouched = 0;
    int32_t *pos = mipcck_cutrow_positions(start);
    for (int32_t k = 0; k < start->len; ++k) {
      const int32_t j = start->idx[k];
      if (j >= nc || !(mw->score[j] > 0.0)) continue;
      const double a = start->val[k];
      for (int64_t e = mw->col_begin[j]; e < mw->col_begin[j + 1]; ++e) {
        const int32_t i = mw->col_row[e];
        const double c = mw->col_val[e];
        if (mw->status[i] < 0 || mw->bad[i] == 1 || mw->bad[i] > K || !(std::fabs(c) > 1e-13)) continue;
        const double lam = -a / c;
        if (std::fabs(lam) > R) continue;
        if (mw->cache[i] != 0.0 && std::fabs(mw->cache[i] - lam) <= 1e-10) continue;
        if (mw->cache[i] == 0.0) mw->touched[mw->ntouched++] = i;
        mw->cache[i] = lam;
        double cost = 1e-6 * mw->status[i];
        for (int64_t q = mw->bad_begin[i]; q < mw->bad_begin[i + 1]; ++q) {
          const int32_t col = mw->bad_col[q];
          const double b = mw->bad_val[q];
          const int32_t p = pos[col];
          if (p >= 0) {
            const double ak = start->val[p];
            cost += mw->score[col] * (std::fabs(lam * b + ak) - std::fabs(ak));
          } else {
            cost += mw->score[col] * std::fabs(lam * b);
          }
        }
        ticks += uint64_t(mw->bad_begin[i + 1] - mw->bad_begin[i]);
        if (cost < target) {
          target = cost;
          chosen = i;
          lambda = lam;
        }
      }
    }
    for (int32_t t = 0; t < mw->ntouched; ++t) mw->cache[mw->touched[t]] = 0.0;
    mw->ntouched = 0;
    if (chosen < 0) break;
    mark_on_path(mw, chosen);
    mipcck_cutrow_add_row(start, ctx, chosen, lambda);
    substituted = true;
  }

  // Statuses back; rows of a successful path count one more use.
  for (int32_t t = 0; t < mw->npath; ++t) {
    const int32_t i = mw->path[t];
    mw->status[i] = -mw->status[i] - 1 + (success ? 1 : 0);
    if (any_cut && i >= mw->model_rows) mw->status[i] = -1;
  }
  mw->npath = 0;
  if (env != nullptr) detclock_charge(detmt_env_clock(env), ticks);
  (void)state;
  return st;
}
