// Greedy heuristic for set-partitioning problems: pure binary columns and
// equality rows, filled column by column in a chosen order without
// overfilling any row.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/beforelpheur.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Builds a 0/1 point by switching columns on one at a time while no equality row is pushed above
// its right-hand side, once for each requested ordering. Two running counts, of met and of
// overfilled rows, decide when a pass is complete, so the rows need no rescan after a column is
// added. A complete point that beats the cutoff goes either through the node LP or straight to the
// incumbent check. Work is gathered locally and must be charged before a termination or limit
// check, since those checks read the clock.
constexpr uint64_t kCheckEvery = 10000000;

int termination(ZLVENV *env) {
  const int t = callback_check_termination(env);
  return t != 0 ? callback_map_lp_status_to_mip(t) : 0;
}

}  // namespace

int beforelpheur_greedy_binary(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *nodelp, MipData *mipdata,
                               MipRunContext *run, MipNode *node, int submit_mode, int *found, double *objective,
                               int32_t slot, const TimerRecord *timer, int32_t norders, const int32_t *orders) {
  if (env == nullptr || state == nullptr || lp == nullptr || lp->lpdata == nullptr) return 1004;
  if (submit_mode == 0 && nodelp == nullptr) return 1004;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  // Raised only after the argument checks have passed and lowered once at the end; a return placed
  // between the two outside the lambda would leave the depth too high.
  if (w != nullptr) ++w->heur_depth;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  Allocator *A = env->allocator;
  int32_t *cand = nullptr;
  double *x = nullptr, *act = nullptr, *key1 = nullptr, *key2 = nullptr;
  int st = 0, got = 0;
  double gotobj = 1e75;
  bool packed = false;
  uint64_t work = 0, since = 0;
  // The body is a lambda so that each early return still reaches the shared ending, which charges
  // leftover work, restores a packed node, frees the arrays and lowers the depth. The status
  // travels out through st.
  [&]() {
    if ((d->sos != nullptr && d->sos->count > 0) || (d->indset != nullptr && d->indset->count > 0) ||
        ouris_has_qconstraints(lp) || d->ctype == nullptr || n <= 0)
      return;
    // With nbin at zero or above, the state's counts replace the scan of row senses: fewer than n
    // or m respectively ends the run with status 0. The scan in the other branch covers rows only;
    // column types are checked while the candidates are gathered.
    if (state->nbin >= 0) {
      if (state->nbin < n || state->nrows_eq < m) return;
    } else {
      for (int32_t i = 0; i < m; ++i)
        if (d->sense[i] != 'E') return;
      work += uint64_t(m);
    }
    cand = static_cast<int32_t *>(zlvsys_malloc(A, sizeof(int32_t) * size_t(n)));
    x = static_cast<double *>(zlvsys_calloc(A, size_t(n), sizeof(double)));
    act = static_cast<double *>(zlvsys_calloc(A, size_t(m > 0 ? m : 1), sizeof(double)));
    if (cand == nullptr || x == nullptr || act == nullptr) {
      st = 1001;
      return;
    }
    if (norders <= 0 || orders == nullptr) return;
    const double eps = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
    // Multiplying costs by this sign makes a smaller key better for both minimisation and
    // maximisation.
    const double sense = d->objsen < 0 ? -1.0 : 1.0;
    auto nnz = [&](int32_t j) { return d->matcnt[j]; };
    // Adds column j at one; rows that reach their right-hand side join M,
    // those pushed past it by more than eps join O.
    auto add_column = [&](int32_t j, int32_t *O, int32_t *M) {
      for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
        const int32_t i = d->matind[p];
        // With right-hand side 1, a first coefficient of 1 moves the difference from -1 to 0, so M
        // rises by one. A second would move it from 0 to 1, lowering M and raising O.
        const double before = act[i] - d->rhs[i];
        act[i] += d->matval[p];
        const double after = act[i] - d->rhs[i];
        const bool was_met = std::fabs(before) <= eps, is_met = std::fabs(after) <= eps;
        const bool was_over = before > eps, is_over = after > eps;
        *M += int32_t(is_met) - int32_t(was_met);
        *O += int32_t(is_over) - int32_t(was_over);
      }
      work += uint64_t(d->matcnt[j]);
    };
    auto charge = [&]() {
      detmt_charge(env, work);
      work = 0;
    };
    for (int32_t k = 0; k < norders; ++k) {
      const int32_t order = orders[k];
      std::fill(x, x + n, 0.0);
      std::fill(act, act + m, 0.0);
      double obj = 0.0;
      int32_t O = 0, M = 0;
      for (int32_t i = 0; i < m; ++i) {
        // These counts describe the zero point: a row with right-hand side 0 is met before any
        // column is added, and one with a negative right-hand side is already overfilled.
        if (d->rhs[i] < -eps) ++O;
        else if (std::fabs(d->rhs[i]) <= eps) ++M;
      }
      int32_t nc = 0;
      for (int32_t j = 0; j < n; ++j) {
        if (d->ctype[j] != 'B') return;
        // Columns with a lower bound above 0.5 are forced to one. Those with an upper bound below
        // 0.5 enter neither branch and so stay at zero.
        if (d->lb[j] > 0.5) {
          x[j] = 1.0;
          obj += d->obj[j];
          add_column(j, &O, &M);
        } else if (d->ub[j] >= 0.5) {
          cand[nc++] = j;
        }
      }
      work += uint64_t(n) + uint64_t(m);
      // The forced columns are the same in every ordering, and candidates with negative
      // coefficients are refused later, so nothing could bring an overfilled row back down. That
      // ends all passes, not just this one.
      if (O > 0) return;
      // The scan's work is on the clock before the termination check reads it.
      charge();
      since = 0;
      if ((st = termination(env)) != 0) return;
      // When the forced columns alone meet every row, each ordering would give the same point, so
      // it is tried once and the remaining orderings are dropped.
      const bool last = M == m;
      if (!last) {
        if (order >= 1 && order <= 3) {
          if (key1 == nullptr) key1 = static_cast<double *>(zlvsys_malloc(A, sizeof(double) * size_t(n)));
          if (order == 3 && key2 == nullptr) key2 = static_cast<double *>(zlvsys_malloc(A, sizeof(double) * size_t(n)));
          if (key1 == nullptr || (order == 3 && key2 == nullptr)) {
            st = 1001;
            return;
          }
          for (int32_t c = 0; c < nc; ++c) {
            const int32_t j = cand[c];
            const double cs = d->obj[j] * sense;
            const int32_t z = nnz(j);
            // Smaller keys come first, and a column without nonzeros gets 1e75 to go behind the
            // others. Under ordering 2, cost 6 over 3 nonzeros gives 2 and precedes cost 5 over 2,
            // which gives 2.5. Under ordering 3, 4 nonzeros give 0.25 and precede 2 nonzeros with
            // 0.5. Keys are indexed by column, not by position in cand.
            if (z <= 0) key1[j] = 1e75;
            else if (order == 1) key1[j] = cs;
            else if (order == 2) key1[j] = cs / double(z);
            else key1[j] = 1.0 / double(z);
            if (order == 3) key2[j] = cs;
          }
          // Ties keep column order.
          if (order == 3)
            std::stable_sort(cand, cand + nc, [&](int32_t a, int32_t b) {
              return key1[a] < key1[b] || (key1[a] == key1[b] && key2[a] < key2[b]);
            });
          else
            std::stable_sort(cand, cand + nc, [&](int32_t a, int32_t b) { return key1[a] < key1[b]; });
          work += uint64_t(nc) * 8;
        }
        for (int32_t c = 0; c < nc && M < m; ++c) {
          const int32_t j = cand[c];
          bool ok = true;
          for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j] && ok; ++p) {
            const double a = d->matval[p];
            // For right-hand side 1 and coefficient 1, a row with activity 0 gives 0 and accepts
            // the column, while activity 1 gives 1 and refuses it. One refusing row is enough.
            if (a < 0.0 || act[d->matind[p]] - d->rhs[d->matind[p]] + a > eps) ok = false;
          }
          work += uint64_t(d->matcnt[j]);
          if (ok) {
            x[j] = 1.0;
            obj += d->obj[j];
            add_column(j, &O, &M);
          }
          // Pending work is put on the clock once it exceeds ten million units, so a long pass can
          // notice a limit before it is finished.
          if (work > kCheckEvery) {
            detmt_charge(env, work);
            since += work;
            work = 0;
            if (since > kCheckEvery) {
              since = 0;
              if ((st = termination(env)) != 0) return;
            }
          }
        }
      }
      // The cutoff is in minimisation form, with the objective offset.
      const double z = sense * (obj + d->objoffset);
      // The pass's work is charged before the submission checks the limits.
      charge();
      if (M == m && z < mipincum_get_cutoff_locked(env, state->incumbent)) {
        int f = 0;
        double fo = 1e75;
        if (submit_mode == 0) {
          // The node is packed just before the first LP submission and not again for later
          // orderings; the flag also tells the ending whether there is something to restore.
          if (node != nullptr && !packed) {
            if ((st = heurmgr_packnode_norms(env, lp, nodelp, mipdata, node, 1)) != 0) return;
            packed = true;
          }
          st = heurmgr_fix_and_solve_lp(env, state, lp, nodelp, mipdata, run, x, 0, 0, nullptr, nullptr, &f, nullptr,
                                        &fo, slot, 1, 54);
        } else {
          st = beforelpheur_submit_point(env, lp, state, x, 39, &f, &fo, timer);
        }
        // Each submission overwrites the result of the one before, so a later ordering that finds
        // nothing resets got to 0 and the objective to 1e75.
        got = f;
        gotobj = f ? fo : 1e75;
        if (st != 0) return;
      }
      if (last) return;
    }
  }();
  detmt_charge(env, work);
  // Only a packed node is restored; without one the node LP keeps the
  // fixings of the last fix-and-solve LP.
  if (packed) st = heurmgr_restorelp(env, lp, state, nodelp, mipdata, run, d->ctype, d->sos, d->indset, node, 0, st);
  if (found != nullptr) *found = got;
  if (objective != nullptr) *objective = gotobj;
  zlvsys_free(A, &cand);
  zlvsys_free(A, &x);
  zlvsys_free(A, &act);
  zlvsys_free(A, &key1);
  zlvsys_free(A, &key2);
  if (w != nullptr) --w->heur_depth;
  return st;
}
