// Gomory fractional cut separator.
#include "zelvo/mipstruct/mipcsfrac.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbbsel.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/zlvlock.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/simplex/binvert.h"
#include "zelvo/simplex/build.h"

namespace {

int32_t int_param(ZLVENV *env, int id, int32_t fallback) {
  int32_t v = fallback;
  return zlvparams_get_int(env, id, &v) == 0 ? v : fallback;
}

int64_t long_param(ZLVENV *env, int id, int64_t fallback) {
  int64_t v = fallback;
  return zlvparams_get_long(env, id, &v) == 0 ? v : fallback;
}

double dbl_param(ZLVENV *env, int id, double fallback) {
  double v = fallback;
  return zlvparams_get_dbl(env, id, &v) == 0 ? v : fallback;
}

// Class of a context row as the row classification gives it, for the two
// classes the set-row claims use: 1 for sum of binaries = 1, 2 for sum of
// binaries <= 1 (unit coefficients), 0 otherwise.
int32_t set_row_class(const SeparationContext *ctx, int32_t r) {
  const char sense = ctx->row_sense[r];
  if ((sense != 'E' && sense != 'L') || std::fabs(ctx->row_rhs[r] - 1.0) > 1e-13) return 0;
  for (int64_t e = ctx->row_begin[r]; e < ctx->row_end[r]; ++e) {
    const int32_t j = ctx->row_col[e];
    if (j >= ctx->ncols) continue;
    if (ctx->ctype[j] != 'B' || std::fabs(ctx->row_val[e] - 1.0) > 1e-13) return 0;
  }
  return sense == 'E' ? 1 : 2;
}

}  // namespace

int mipcsfrac_separate(ZLVENV *env, ZLVLP *mip, ZLVLP *node_lp, MipWorkerContext *worker, MipSearchState *state,
                       SeparationContext *ctx, int32_t cut_limit, int64_t nz_budget, CutPool *pool, int32_t slot,
                       CutList *list, int root, int32_t *cuts_added, int64_t *nz_added, int32_t *handover,
                       int32_t *handover_count) {
  int32_t added = 0;
  int64_t nz = 0;
  int32_t handed = 0;
  auto finish = [&](int st) {
    if (cuts_added != nullptr) *cuts_added = added;
    if (nz_added != nullptr) *nz_added = nz;
    if (handover_count != nullptr) *handover_count = handed;
    // A stop keeps its solution-found twin when an incumbent exists.
    return mipcck_stop_status(state, st);
  };
  if (cut_limit <= 0 || nz_budget <= 0 || ctx == nullptr || node_lp == nullptr || ouris_is_qcp(node_lp))
    return finish(0);
  CutList *target = pool != nullptr ? mipcpool_cutlist(pool, slot) : list;
  if (target == nullptr) return finish(1004);
  int32_t err = 0;
  if (!query_cangetbase(env, node_lp, &err) || err != 0) return finish(0);
  // The problem whose basis gives the tableau rows: the node LP, or for a
  // quadratic program the inner linear problem that holds the QP simplex
  // basis, read through its variable-to-basis-position map.
  const bool qp = ouris_is_qp(node_lp) != 0;
  ZLVLP *tab = node_lp;
  const int32_t *posmap = nullptr;
  if (qp) {
    ZLVLP *kkt = node_lp->qpdata != nullptr ? node_lp->qpdata->kkt : nullptr;
    if (kkt == nullptr || kkt->lpdata == nullptr || kkt->qpsimplex == nullptr || advance_factored(env, kkt) != 0)
      return finish(0);
    if (build_position_map(kkt) == nullptr && build_basis_position_map(env, kkt) != 0) return finish(0);
    posmap = build_position_map(kkt);
    if (posmap == nullptr) return finish(0);
    tab = kkt;
  }

  // Context for this node LP.
  int st = 0;
  if (state != nullptr && worker != nullptr)
    st = mipcck_load_context(env, ctx, nullptr, node_lp, state, worker, 0);
  else if (ctx->basis_status == nullptr)
    st = mipcck_load_basis(env, ctx, node_lp);
  if (st != 0) return finish(st);
  if (ctx->x == nullptr || ctx->lb == nullptr || ctx->row_begin == nullptr) return finish(1004);
  // m: rows of the context; mlp: rows of the node LP (more when a
  // borrowing context holds only the model rows).
  const int32_t nc = ctx->ncols, m = ctx->nrows;
  const int32_t mlp = query_numrows(env, node_lp);
  if (mlp < m || query_numcols(env, node_lp) != nc || (ctx->own_rows && mlp != m)) return finish(1004);
  const int32_t n = nc + mlp;
  // Rows of the tableau's problem (more than the context's for a QP).
  const int32_t tabrows = qp ? tab->lpdata->rows : mlp;
  if (tabrows < mlp) return finish(1004);

  const int32_t setting = state != nullptr ? state->cuts.fraccuts : int_param(env, ZLV_PARAM_FRACCUTS, 0);
  const int64_t passlim = long_param(env, ZLV_PARAM_FRACPASS, 0);
  if (setting < 0) return finish(0);

  // Nonzero budget in automatic mode: five times the model's size.
  if (setting == 0 && passlim <= 0) {
    int64_t n0 = 0, all = 0;
    for (int32_t r = 0; r < m; ++r) {
      int64_t len = ctx->row_end[r] - ctx->row_begin[r] - (ctx->row_sense[r] == 'E' ? 0 : 1);
      all += len;
      if (r < ctx->model_rows) n0 += len;
    }
    if (ctx->model_rows == 0) n0 = 10;
    // A context that holds only the model rows leaves the node LP's cut
    // rows out of its count: the LP's own count then stands for all rows.
    if (mlp > m) {
      int32_t qs = 0;
      const int64_t lpnz = query_getnumnz(env, node_lp, &qs);
      if (qs == 0) all = std::max(all, lpnz);
    }
    // Indicator constraints widen the budget: the extended pass cuts on them.
    const IndicatorSet *inds = mip != nullptr && mip->lpdata != nullptr ? mip->lpdata->indset : nullptr;
    const int64_t cap = 5 * (n0 + (inds != nullptr ? inds->count : 0)) - all;
    if (cap <= 0) return finish(0);
    nz_budget = std::min(nz_budget, cap);
  }

  // Local basis statuses: columns then rows.
  std::vector<int32_t> status(static_cast<size_t>(n) + 1);
  if (query_getbase(env, node_lp, status.data(), status.data() + nc) != 0) return finish(1262);
  // The LP's own statuses, for the indicator pass.
  const std::vector<int32_t> lpstat(status);
  // Nonbasic slacks take their bound from the point: the LP's row status
  // may name the other side of a ranged or "G" row.
  for (int32_t r = 0; r < mlp; ++r) status[size_t(nc + r)] = 1;

  // Candidates: the worker's fractional candidate list, collected for the
  // point the context holds (basis positions of fractional basic integer
  // columns; for a QP the columns themselves, placed through the inner
  // problem's map). Without a worker, the fractional basic integer columns
  // of the context in column order.
  std::vector<int32_t> cand_col, cand_pos;
  auto add_candidate = [&](int32_t j, int32_t pos) {
    if (j < 0 || j >= nc || ctx->ctype[j] == 'C' || status[size_t(j)] != 1) return;
    const double v = ctx->x[j];
    if (v - std::floor(v) <= 0.0) return;
    if (pos < 0 && qp) pos = posmap[j];
    if (pos < 0 && !qp && (advance_getijrow(env, node_lp, -1, j, &pos) != 0 || pos < 0)) return;
    if (pos < 0 || pos >= tabrows) return;
    cand_col.push_back(j);
    cand_pos.push_back(pos);
  };
  MipBranchCands *list_of = nullptr;
  if (worker != nullptr && worker->x != nullptr && ctx->ctype != nullptr &&
      mipbbvar_collect(env, node_lp, worker, ctx->ctype, 1) == 0 && mipbbvar_cands_get(env, worker, &list_of) == 0 &&
      list_of != nullptr) {
    const int32_t *head = list_of->by_position != 0 && node_lp->solution != nullptr
                              ? solution_head(node_lp->solution)
                              : nullptr;
    for (int32_t k = 0; k < list_of->nint; ++k) {
      const int32_t e = list_of->entry[k];
      if (list_of->by_position == 0)
        add_candidate(e, -1);
      else if (head != nullptr && e >= 0 && e < mlp)
        add_candidate(head[e], qp ? -1 : e);
    }
  } else {
    for (int32_t j = 0; j < nc; ++j) add_candidate(j, -1);
  }
  const int32_t ncand = int32_t(cand_col.size());
  const size_t nk = static_cast<size_t>(ncand);
  DetClock *clock = detmt_env_clock(env);

  // Set-row claims: in each set-partitioning or set-packing model row the
  // first unclaimed column nonbasic at its upper bound 1 is claimed by the
  // row; the row's other unclaimed columns then count as at their lower
  // bound. Tableau rows later lose their claimed columns through the rows.
  std::vector<int32_t> claim;
  int32_t claimed = 0;
  const auto *classes =
      state != nullptr ? static_cast<const int32_t *>(state->slots[MIPSLOT_ROWCLASS].data) : nullptr;
  // Without the search state's classes the rows are classified here.
  if (ctx->row_col != nullptr && ctx->row_sense != nullptr && ctx->row_rhs != nullptr) {
    claim.assign(static_cast<size_t>(nc), -1);
    uint64_t work = 0;
    for (int32_t r = 0; r < ctx->model_rows && r < m; ++r) {
      const int32_t cls = classes != nullptr ? classes[r] : set_row_class(ctx, r);
      if (cls != 1 && cls != 2) continue;
      int32_t got = -1;
      for (int64_t e = ctx->row_begin[r]; e < ctx->row_end[r] && got < 0; ++e) {
        const int32_t j = ctx->row_col[e];
        if (j < nc && status[size_t(j)] == 2 && claim[size_t(j)] < 0 && ctx->x[j] > 0.9999999999) got = j;
      }
      work += uint64_t(ctx->row_end[r] - ctx->row_begin[r]);
      if (got < 0) continue;
      claim[size_t(got)] = r;
      ++claimed;
      for (int64_t e = ctx->row_begin[r]; e < ctx->row_end[r]; ++e) {
        const int32_t j = ctx->row_col[e];
        if (j < nc && claim[size_t(j)] < 0) status[size_t(j)] = 0;
      }
    }
    detclock_charge(clock, work);
  }
  std::vector<double> frac(nk), down(nk), up(nk), score(nk, -1e75);
  for (int32_t k = 0; k < ncand; ++k) {
    const double v = ctx->x[cand_col[size_t(k)]];
    frac[size_t(k)] = v - std::floor(v);
  }
  const double epint = dbl_param(env, ZLV_PARAM_EPINT, 1e-5);
  double gap = 1e75;
  // The cutoff is in minimisation form: so is the node LP's objective,
  // negated when the node LP maximises.
  if (state != nullptr && state->incumbent != nullptr && node_lp->lpdata != nullptr) {
    double obj = 0.0;
    if (solution_getobjval(env, node_lp, &obj) == 0)
      gap = mipincum_get_cutoff_locked(env, state->incumbent) - (node_lp->lpdata->objsen < 0 ? -obj : obj);
  }
  double t = epint;
  if (gap > 1e37) {
    gap = 1e37;
    t = std::max(epint, 1e-4);
  }
  if (ncand > 0)
    mipbbvar_penalties(env, node_lp, ncand, qp ? cand_col.data() : cand_pos.data(), frac.data(), down.data(), epint,
                       up.data());
  // Root fixings hold for the whole search: they go into the search
  // state's global bounds as well (under its write lock).
  const bool record = root && state != nullptr && state->glb != nullptr && state->gub != nullptr;
  const bool locked = record && state->access_ready && zlvlock_rw_wrlock(env, &state->access) == 0;
  double *glb = record && (locked || !state->access_ready) ? state->glb : nullptr;
  double *gub = record && (locked || !state->access_ready) ? state->gub : nullptr;
  for (int32_t k = 0; k < ncand; ++k) {
    const int32_t j = cand_col[size_t(k)];
    const double v = ctx->x[j];
    const double fl = std::floor(v), ce = std::ceil(v);
    if (ctx->lb[j] > fl || ce > ctx->ub[j] || fl == ce) continue;
    double &u = up[size_t(k)], &d = down[size_t(k)];
    // Fixing by degradation is globally valid only on the root LP; at
    // other nodes the estimates only order the candidates.
    if (u >= gap) {
      if ((gap == 1e37 && v >= ctx->ub[j] - t) || !root) {
        u = 0.9999 * gap;
      } else {
        mipcck_tighten_ub(ctx, gub, j, fl);
        ++added;
      }
    }
    if (d >= gap) {
      if ((gap == 1e37 && ctx->lb[j] + t >= v) || !root) {
        d = 0.9999 * gap;
      } else {
        mipcck_tighten_lb(ctx, glb, j, ce);
        ++added;
      }
    }
    if (d < gap && u < gap) score[size_t(k)] = 100.0 * std::min(d, u) + std::max(d, u);
  }
  if (locked) zlvlock_rw_unlock(&state->access);

  CutRow *base = nullptr, *backup = nullptr;
  st = mipcck_cutrow_new(env, &base, ctx);
  if (st == 0) st = mipcck_cutrow_new(env, &backup, ctx);
  std::vector<double> z(static_cast<size_t>(tabrows));
  auto hand = [&](int32_t j) {
    if (handover != nullptr) handover[handed++] = j;
  };
  // The QP penalties factor the inner problem afresh; a factor they leave
  // unusable gives no tableau rows.
  const bool tableau = !qp || advance_factored(env, tab) == 0;
  const int32_t K = tableau ? std::min(ncand, cut_limit) : 0;
  // Candidates in the order the loop takes them: score above -1, largest
  // first, ties to the lower index. The scores stay fixed through the loop,
  // so one sort stands for a scan for the best remaining score per
  // iteration, which was quadratic in the candidate count.
  std::vector<int32_t> order;
  order.reserve(nk);
  for (int32_t k = 0; k < ncand; ++k)
    if (score[size_t(k)] > -1) order.push_back(k);
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return score[size_t(a)] > score[size_t(b)]; });
  // A nested solve (a sub-MIP of a heuristic or a decomposition) prints no
  // progress lines of its own.
  const int32_t display = env->submip_depth > 0 ? 0 : zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 1);
  TimerRecord timer;
  zeit_timer_zero(&timer);
  zeit_timer_start(env, &timer);
  uint64_t last = 0;
  if (st == 0) st = mipbbusr_infocallback(env, mip, state, node_lp, 0, 0, 0.0, 108, 0, &last, 1);
  for (int32_t it = 0; st == 0 && it < K; ++it) {
    // The iteration count alone bounds the cuts; the round's budgets may
    // go negative.
    if (nz >= nz_budget) break;
    if ((st = callback_check_termination_mip(env)) != 0) break;
    st = mipbbusr_infocallback(env, mip, state, node_lp, 0, 0, double(it) / double(K), 108, 0, &last, 0);
    if (st != 0) break;
    if (display > 0 && zeit_ticks_interval_passed(env, &timer, 10000.0) != 0)
      message_printf(env, env_results_channel(env),
                     "Elapsed time = %.2f sec. (%.2f ticks) for %lld of %lld candidates for Gomory cuts\n",
                     zeit_elapsed(env, &timer), zeit_ticks_elapsed(env, &timer), (long long)it, (long long)K);
    if (size_t(it) >= order.size()) break;
    const int32_t best = order[size_t(it)];
    const int32_t c = cand_col[size_t(best)];
    const double f = frac[size_t(best)];
    if (f < 0.001 || 1.0 - f < 0.001) continue;
    st = advance_binvrow(env, tab, cand_pos[size_t(best)], z.data());
    if (st != 0) break;
    detclock_charge(clock, uint64_t(tabrows));
    // A QP tableau row that uses an inner row past the context's rows has
    // no row of the context to stand for it.
    bool inner = false;
    for (int32_t i = mlp; i < tabrows && !inner; ++i) inner = std::fabs(z[size_t(i)]) > 1e-10;
    if (inner) continue;
    int64_t rank = 1;
    const bool eligible = mipcsfrac_row_rank(ctx, z.data(), m, mlp, &rank);
    if (!eligible || !mipcsfrac_rank_allowed(setting, passlim, rank)) {
      hand(c);
      continue;
    }
    mipcck_cutrow_clear(base);
    for (int32_t i = 0; i < m; ++i)
      if (std::fabs(z[size_t(i)]) > 1e-10) mipcck_cutrow_add_row(base, ctx, i, z[size_t(i)]);
    if (std::fabs(mipcck_cutrow_get_coef(base, c) - 1.0) > 1e-10) {
      hand(c);
      continue;
    }
    // Claimed columns leave through their rows; a substitution that cannot
    // clear one is undone whole.
    if (claimed > 0) {
      mipcck_cutrow_copy(backup, base);
      const int32_t blen = mipcck_cutrow_length(backup);
      const int32_t *bidx = mipcck_cutrow_indices(backup);
      const double *bval = mipcck_cutrow_values(backup);
      for (int32_t k = 0; k < blen; ++k) {
        const int32_t d = bidx[k];
        if (d >= nc || claim[size_t(d)] < 0) continue;
        mipcck_cutrow_add_row(base, ctx, claim[size_t(d)], -bval[k]);
        if (mipcck_cutrow_get_coef(base, d) != 0.0) {
          mipcck_cutrow_copy(base, backup);
          break;
        }
      }
      detclock_charge(clock, uint64_t(blen));
    }
    const double t1 = (setting != 0 || (root && rank <= 1)) ? kCckFineTol : kCckDefaultTol;
    int32_t before = added;
    int kind = -1;
    double sc = 0.0;
    st = mipcck_separate_base(env, state, ctx, target, base, 1, ctx->x, 0.9999, t1, ctx->x_incumbent, ctx->lb,
                              ctx->ub, ctx->redcost, ctx->basis_status, status.data(), 16, 16, 4, &kind, nullptr,
                              &sc, &added, &nz);
    if (st != 0) break;
    if (added == before) hand(c);
  }
  if (st == 0) st = mipbbusr_infocallback(env, mip, state, node_lp, 0, 0, 1.0, 108, 0, &last, 1);
  // Extended cuts on the indicator constraints, within what is left.
  if (st == 0 && nz < nz_budget && added < cut_limit && !ouris_is_qp(node_lp))
    st = mipcsfrac_indicator_pass(env, mip, node_lp, state, ctx, lpstat.data(), base, backup, target, setting,
                                  passlim, cut_limit, nz_budget, &added, &nz);
  mipcck_free_slot(env, &base);
  mipcck_free_slot(env, &backup);
  return finish(st);
}
