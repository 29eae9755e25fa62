// Extended Gomory cuts on indicator constraints: the tableau row of a basic
// linear-part column that violates its switched-on constraint says how far
// the nonbasic columns must move to repair the violation; scaled by the
// violation it gives a cut that asks for that movement in proportion to the
// indicator.
#include <algorithm>
#include <cmath>
#include <new>
#include <numeric>
#include <vector>

#include "zelvo/env/limits.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcsfrac.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/simplex/binvert.h"

namespace {

// A nonbasic position counts as sitting at the context's (global) bound
// only when its value is there: the movement the cut asks for is measured
// from that bound.
constexpr double kAtBound = 1e-9;

}  // namespace

bool mipcsfrac_row_rank(const SeparationContext *ctx, const double *mult, int32_t m, int32_t mlp,
                        int64_t *rank) {
  int64_t r = 1;
  for (int32_t i = ctx->model_rows; i < mlp; ++i) {
    if (std::fabs(mult[i]) <= 1e-10) continue;
    if (!ctx->own_rows || i >= m) return false;
    r = std::max<int64_t>(r, int64_t(ctx->row_level != nullptr ? ctx->row_level[i] : 0) + 1);
  }
  *rank = r;
  return true;
}

bool mipcsfrac_rank_allowed(int32_t setting, int64_t passlim, int64_t rank) {
  if (rank >= kCckLocalLevel) return false;
  if (setting == 0 && passlim > 0) return true;
  if (setting <= 1) return rank <= 2;
  if (setting == 2) return rank <= 5;
  return true;
}

int mipcsfrac_indicator_pass(ZLVENV *env, ZLVLP *mip, ZLVLP *node_lp, MipSearchState *state,
                             SeparationContext *ctx, const int32_t *lpstat, CutRow *tab, CutRow *cut,
                             CutList *target, int32_t setting, int64_t passlim, int32_t cut_limit,
                             int64_t nz_budget, int32_t *added, int64_t *nz) {
  const IndicatorSet *set = mip != nullptr && mip->lpdata != nullptr ? mip->lpdata->indset : nullptr;
  if (set == nullptr || set->count <= 0 || ctx == nullptr || lpstat == nullptr) return 0;
  const int32_t nc = ctx->ncols, m = ctx->nrows;
  const int32_t mlp = query_numrows(env, node_lp);
  if (mlp < m) return 1004;
  DetClock *clock = detmt_env_clock(env);

  // Status of a position for the cut: 0 at its lower bound, 2 at its upper
  // bound, 1 basic, 3 anything else (free nonbasic, or nonbasic away from
  // the global bound).
  auto position_status = [&](int32_t j) -> int32_t {
    const int32_t s = lpstat[j];
    if (s == 1) return 1;
    const double v = ctx->x[j];
    if (j >= nc) {
      // A slack's LP status may name either side of its row: the point
      // decides.
      if (std::fabs(v - ctx->lb[j]) <= kAtBound) return 0;
      if (ctx->ub[j] < kCckInf && std::fabs(v - ctx->ub[j]) <= kAtBound) return 2;
      return 3;
    }
    if (s == 0 && std::fabs(v - ctx->lb[j]) <= kAtBound) return 0;
    if (s == 2 && std::fabs(v - ctx->ub[j]) <= kAtBound) return 2;
    return 3;
  };

  // Candidates: basic linear-part columns whose switched-on constraint the
  // point violates by more than 0.001, largest violation first.
  std::vector<int32_t> cand;
  std::vector<double> key;
  try {
    cand.reserve(size_t(set->count));
    key.reserve(size_t(set->count));
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  for (int32_t k = 0; k < set->count; ++k) {
    if (set->state[k] == MIPIVAR_REMOVED) continue;
    const int32_t c = set->lincol[k], z = set->indcol[k];
    if (c < 0 || c >= nc || z < 0 || z >= nc || lpstat[c] != 1) continue;
    const bool on = set->state[k] == MIPIVAR_ACTIVE1   ? ctx->x[z] >= 0.5
                    : set->state[k] == MIPIVAR_ACTIVE0 ? ctx->x[z] <= 0.5
                                                       : true;
    if (!on) continue;
    const double d = ctx->x[c] - set->rhs[k];
    const char sense = set->sense[k];
    if ((sense == 'L' || sense == 'E') && d > 0.001 && ctx->ub[c] > 1e6) {
      cand.push_back(k);
      key.push_back(-d);
    } else if ((sense == 'E' || sense == 'G') && d < -0.001 && ctx->lb[c] < -1e6) {
      cand.push_back(k);
      key.push_back(d);
    }
  }
  detclock_charge(clock, uint64_t(set->count));
  if (cand.empty()) return 0;
  std::vector<int32_t> order(cand.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return key[size_t(a)] < key[size_t(b)]; });

  std::vector<double> mult;
  try {
    mult.assign(size_t(mlp), 0.0);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  const int32_t display = zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 1);
  TimerRecord timer;
  zeit_timer_zero(&timer);
  zeit_timer_start(env, &timer);
  uint64_t last = 0;
  int st = mipbbusr_infocallback(env, mip, state, node_lp, 0, 0, 0.0, 108, 0, &last, 1);
  const int32_t K = std::min(int32_t(cand.size()), cut_limit);
  for (int32_t it = 0; st == 0 && it < K; ++it) {
    if (*nz >= nz_budget || *added >= cut_limit) break;
    if ((st = callback_check_termination_mip(env)) != 0) break;
    st = mipbbusr_infocallback(env, mip, state, node_lp, 0, 0, double(it) / double(K), 108, 0, &last, 0);
    if (st != 0) break;
    if (display > 0 && zeit_ticks_interval_passed(env, &timer, 10000.0) != 0)
      message_printf(env, env_results_channel(env),
                     "Elapsed time = %.2f sec. (%.2f ticks) for %lld of %lld candidates for extended Gomory cuts\n",
                     zeit_elapsed(env, &timer), zeit_ticks_elapsed(env, &timer), (long long)it, (long long)K);
    const int32_t k = cand[size_t(order[size_t(it)])];
    const int32_t c = set->lincol[k], z = set->indcol[k];
    int32_t pos = -1;
    if (advance_getijrow(env, node_lp, -1, c, &pos) != 0 || pos < 0 || pos >= mlp) continue;
    st = advance_binvrow(env, node_lp, pos, mult.data());
    if (st != 0) break;
    detclock_charge(clock, uint64_t(mlp));
    // Rank as for the Gomory cuts; a borrowing context knows no cut rows.
    int64_t rank = 1;
    const bool eligible = mipcsfrac_row_rank(ctx, mult.data(), m, mlp, &rank);
    if (!eligible || !mipcsfrac_rank_allowed(setting, passlim, rank)) continue;
    mipcck_cutrow_clear(tab);
    for (int32_t i = 0; i < m; ++i)
      if (std::fabs(mult[size_t(i)]) > 1e-10) mipcck_cutrow_add_row(tab, ctx, i, mult[size_t(i)]);
    if (std::fabs(mipcck_cutrow_get_coef(tab, c) - 1.0) > 1e-10) continue;

    // The tableau row reads x_c + sum a_j x_j = b. With t_j >= 0 the move
    // of nonbasic j away from its bound, a switched-on constraint needs
    // sum_j g_j t_j >= 1, g_j = a_j/delta at a lower bound and -a_j/delta
    // at an upper bound; terms with g_j <= 0 only hurt and are dropped.
    const double delta = ctx->x[c] - set->rhs[k];
    const int32_t len = mipcck_cutrow_length(tab);
    const int32_t *idx = mipcck_cutrow_indices(tab);
    const double *val = mipcck_cutrow_values(tab);
    mipcck_cutrow_clear(cut);
    // The cut is written as (indicator term) - sum g_j t_j <= 0, that is
    // -sum g_j x_j <= -sum g_j bound_j - (indicator term).
    double rhs = 0.0;
    bool ok = true;
    for (int32_t e = len - 1; e >= 0 && ok; --e) {
      const int32_t j = idx[e];
      const double a = val[e];
      if (j == c) continue;
      const int32_t s = position_status(j);
      // Noise on another basic column is no term of the row.
      if (s == 1 && std::fabs(a) <= 1e-9) continue;
      if (s == 1 || s == 3) {
        ok = false;
        break;
      }
      const double g = s == 0 ? a / delta : -a / delta;
      if (g <= 1e-10) continue;
      const double bound = s == 0 ? ctx->lb[j] : ctx->ub[j];
      // g_j t_j = g_j (x_j - lb_j) at a lower bound, g_j (ub_j - x_j) at
      // an upper one.
      const double coef = s == 0 ? g : -g;
      mipcck_cutrow_add_coef(cut, j, -coef);
      rhs -= coef * bound;
    }
    detclock_charge(clock, uint64_t(len));
    if (!ok || mipcck_cutrow_length(cut) == 0) continue;
    // Indicator term: z when the constraint is on at z = 1, 1 - z when it
    // is on at z = 0, 1 when it is always on.
    if (set->state[k] == MIPIVAR_ACTIVE1) {
      mipcck_cutrow_add_coef(cut, z, 1.0);
    } else if (set->state[k] == MIPIVAR_ACTIVE0) {
      mipcck_cutrow_add_coef(cut, z, -1.0);
      rhs -= 1.0;
    } else {
      rhs -= 1.0;
    }
    mipcck_cutrow_set_rhs(cut, rhs);
    mipcck_cutrow_eliminate_slacks(cut, ctx);
    const int32_t clen = mipcck_cutrow_length(cut);
    if (clen == 0) continue;
    const double v = mipcck_cutrow_dot(cut, ctx->x) - mipcck_cutrow_rhs(cut);
    const double big = mipcck_cutrow_max_abs(cut);
    if (v / std::max(1e-10, big) < double(clen) * 1e-5) continue;
    mipcck_cutrow_raise_level(cut, int32_t(rank));
    st = mipcck_add_cut(env, ctx, target, cut, 4, added, nz);
  }
  const int s1 = mipbbusr_infocallback(env, mip, state, node_lp, 0, 0, 1.0, 108, 0, &last, 1);
  if (st == 0) st = s1;
  return st;
}
