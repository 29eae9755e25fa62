// Cut filter (a trial re-solve that decides which new cuts to keep) and the
// cuts that a generic callback adds in the relaxation context.
#include <cmath>
#include <cstring>

#include "zelvo/env/callback.h"
#include "zelvo/mip/callback_invoke.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipbbeval.h"
#include "zelvo/mip/mipbbvar.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"

namespace {

// A basis that belongs to an optimal LP solution.
bool usable_basis(const ZLVLP *lp) { return ouris_has_basis(lp) != 0 && (lp->solstat == 1 || lp->solstat == 5); }

// Column types and special ordered sets are those of the search problem.
int resolve_eval(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ZLVLP *node, MipData *pair, void *runctx,
                 int32_t *outcome) {
  // Both solves of the filter come through here and overwrite node_obj and x in the worker, so a
  // caller that needs the earlier values has to copy them first. When the solve itself fails, the
  // evaluation is skipped and *outcome keeps its value.
  MipWorkerContext *w = pair->worker;
  const char *ctype = lp->lpdata->ctype;
  int64_t ticks = 0;
  int st = mipslvlp_solvenodelp(env, state, node, pair, runctx, ctype, w->node_alg, nullptr, nullptr, &ticks,
                                &w->node_obj, w->x);
  // The trial's ticks join the search's LP tick total, rounded up as every
  // node LP solve's.
  state->stats.lp_ticks += int64_t(detmt_round_up_nice(uint64_t(ticks > 0 ? ticks : 0)));
  if (st != 0) return st;
  return mipbb_evalnodelp(env, state, node, w, runctx, 1, mipbb_cutoff_locked(env, state), ctype, lp->lpdata->sos,
                          nullptr, outcome);
}

// Dual and primal steepest-edge norms of an LP, when it has them.
struct SavedNorms {
  double *dual = nullptr;
  int32_t *heads = nullptr;
  int32_t ndual = 0;
  double *primal = nullptr;  // columns, then rows
  int32_t nprimal = 0;
  int32_t rows = 0;

  // Asks for each kind of norm twice, first with null arrays to learn the length and then for the
  // values. A kind the LP lacks or reports as empty leaves its pointers null and is no error.
  // After a failure the arrays already allocated stay with the struct, so release has to run all
  // the same.
  int save(ZLVENV *env, ZLVLP *lp) {
    Allocator *a = env->allocator;
    rows = lp->lpdata->rows;
    int st = 0;
    if (ouris_has_dnorms(lp) && query_getdnorms(env, lp, nullptr, nullptr, &ndual) == 0 && ndual > 0) {
      dual = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(ndual)));
      heads = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(ndual)));
      if (dual == nullptr || heads == nullptr) return 1001;
      st = query_getdnorms(env, lp, dual, heads, &ndual);
      if (st != 0) return st;
    }
    if (ouris_has_pnorms(lp) && query_getpnorms(env, lp, nullptr, nullptr, &nprimal) == 0 && nprimal > 0) {
      // One block serves both parts: with 5 column norms and 3 rows it holds 9 doubles, and the
      // row norms start at index 5.
      primal = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * (size_t(nprimal) + size_t(rows) + 1)));
      if (primal == nullptr) return 1001;
      st = query_getpnorms(env, lp, primal, primal + nprimal, &nprimal);
    }
    return st;
  }
  // After the trial rows are gone the LP has the rows it had at save.
  int restore(ZLVENV *env, ZLVLP *lp) const {
    // The norms fit only the row count they were taken with. On a mismatch they are left out, the
    // call still succeeds, and the next solve has the basis alone to start from.
    if (lp->lpdata->rows != rows) return 0;
    int st = 0;
    if (dual != nullptr && ndual > 0) st = oddutil_copydnorms(env, lp, dual, heads, ndual);
    if (st == 0 && primal != nullptr && nprimal > 0) st = oddutil_copypnorms(env, lp, primal, primal + nprimal, nprimal);
    return st;
  }
  void release(ZLVENV *env) {
    zlvsys_free(env->allocator, &dual);
    zlvsys_free(env->allocator, &heads);
    zlvsys_free(env->allocator, &primal);
  }
};

}  // namespace

// Adds the slot's cuts to the node LP as rows, solves it and edits the cut list by the result. The
// rows are then deleted and the LP is solved again from its old basis, so cuts that survive remain
// in the list and not in the LP. A negative level, a node without a basis or a list with nothing
// past start returns 0 and leaves outcome untouched.
int mipbb_cutfilter(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state, MipData *pair, void *runctx,
                    int32_t slot, NodeLpOutcome *, int32_t start, int shared_ctx, int type, uint32_t automask,
                    int keep_nonbinding, int drop_on_close, int32_t *outcome, int *finished) {
  if (finished != nullptr) *finished = 0;
  if (env == nullptr || lp == nullptr || node == nullptr || state == nullptr || pair == nullptr ||
      pair->worker == nullptr || outcome == nullptr)
    return 1004;
  int32_t level = zlvparams_int_or(env, 2141, 0);
  // Zero and unset both mean level 1, at which the gain is not tested and pays stays true; levels
  // 2 and up apply thresholds.
  if (level == 0) level = 1;
  CutList *list = mipcpool_cutlist(state->cutpool1, slot);
  if (level < 0 || !ouris_has_basis(node) || list == nullptr || list->count <= start) return 0;
  MipWorkerContext *w = pair->worker;
  Allocator *a = env->allocator;
  const int32_t n = node->lpdata->cols, m0 = node->lpdata->rows;
  int32_t *cstat = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(n + 1)));
  int32_t *rstat = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(m0 + 1)));
  if (cstat == nullptr || rstat == nullptr) {
    zlvsys_free(a, &cstat);
    zlvsys_free(a, &rstat);
    return 1001;
  }
  int st = query_getbase(env, node, cstat, rstat);
  // The steepest-edge norms go back with the basis so that the re-solve
  // after the trial starts warm.
  SavedNorms norms;
  if (st == 0) st = norms.save(env, node);
  const double old_obj = w->node_obj;
  const int32_t old_ninf = w->node_ninf;
  // With shared_ctx the whole list goes into the LP, although only entries from start on are
  // judged.
  const int32_t first = shared_ctx ? 0 : start;
  bool fin = false;
  int32_t trial = *outcome;
  if (st == 0) st = mipcpool_addcutrows(env, node, state->cutpool1, slot, first);
  if (st == 0) st = resolve_eval(env, lp, state, node, pair, runctx, &trial);
  // With parameter 2114 nonzero, a trial that ends in a cutoff judges nothing: the list stays
  // whole and fin stays false.
  if (st == 0 && !(trial == kEvalCutoff && zlvparams_int_or(env, 2114, 0) != 0)) {
    const int32_t m1 = node->lpdata->rows;
    // Positions in the slot list of the new rows whose slack is basic.
    auto nonbinding = [&](int32_t *pos, int32_t *cnt) -> int {
      *cnt = 0;
      int32_t *rs = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(m1 + 1)));
      if (rs == nullptr) return 1001;
      int s = query_getbase(env, node, nullptr, rs);
      for (int32_t i = m0; s == 0 && i < m1; ++i) {
        // The mapping relies on the rows having been appended in list order. With m0 = 100, first
        // = 0, start = 4 and 7 cuts in the list, the new rows are 100 to 106, and only rows 104 to
        // 106 can yield a position, 4 to 6.
        const int32_t p = first + (i - m0);
        if (rs[i] == 1 && p >= start && p < list->count) pos[(*cnt)++] = p;
      }
      zlvsys_free(a, &rs);
      return s;
    };
    int32_t *pos = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(m1 - m0 + 1)));
    if (pos == nullptr) st = 1001;
    int32_t cnt = 0;
    // The trial closed the node, so its outcome is the one reported. The list changes only if
    // drop_on_close is set and the final basis can show which slacks are basic.
    if (st == 0 && (trial == kEvalInfeasible || trial == kEvalCutoff)) {
      fin = true;
      if (drop_on_close && ouris_has_basis(node) &&
          (usable_basis(node) || ouris_status_is_objlimit(node) || mip_lp_is_infeasible(node))) {
        st = nonbinding(pos, &cnt);
        if (st == 0) st = mipcpool_deleteat(env, list, cnt, pos);
      }
    } else if (st == 0 && ouris_has_basis(node) && usable_basis(node)) {
      bool pays = true;
      const double gain = w->node_obj - old_obj;
      // The threshold scales with the objective: for a move from 100 to 101 it is 0.0005 * (100 +
      // 1 + 101) = 0.101, so the gain of 1 exceeds it.
      const double t = 0.0005 * (std::fabs(old_obj) + 1 + std::fabs(w->node_obj));
      double down = 1e-4, up = 1e-4;
      if (state->pseudocosts != nullptr) {
        const auto *pc = static_cast<const MipPseudoCosts *>(state->pseudocosts);
        down = mipbbvar_pcost_downdefault(pc);
        up = mipbbvar_pcost_updefault(pc);
      }
      if (level == 2) {
        // Types 5, 9 and 24 with their automask bit set must beat a pseudocost default as well as
        // t. In other cases a fall in node_ninf of 10 or more, say from 25 to 15, also pays.
        if ((type == 5 || type == 9 || type == 24) && type >= 0 && (automask & (1u << type)) != 0) {
          const double p = type == 9 ? std::fmax(down, up) : std::fmin(down, up);
          pays = gain > std::fmax(t, p);
        } else {
          pays = gain > t || old_ninf - w->node_ninf >= 10;
        }
      } else if (level >= 3) {
        pays = gain > std::fmax(t, 10 * std::fmin(down, up));
      }
      // An integral trial keeps its cuts even when the gain is too small, though its nonbinding
      // ones can still be dropped in the next branch.
      if (!pays && trial != kEvalIntegral) {
        st = mipcpool_truncate(env, list, start);
      } else if (!keep_nonbinding) {
        st = nonbinding(pos, &cnt);
        if (st == 0) st = mipcpool_deleteat(env, list, cnt, pos);
      }
    } else if (st == 0) {
      // Without an optimal basis there is no gain to judge, so the new cuts all go and those
      // before start stay.
      st = mipcpool_truncate(env, list, start);
    }
    zlvsys_free(a, &pos);
  }
  // Back to the LP as it was before the trial.
  if (node->lpdata->rows > m0) {
    // The order matters: the saved basis describes m0 rows, so the trial rows go first, and the
    // norms belong to that basis, so they follow it. The last solve sets node_obj and x for the LP
    // without the trial rows. This runs after an earlier failure too, and the earlier status is
    // then the one returned.
    int s = uchange_delrows(env, node, m0, node->lpdata->rows - 1);
    if (s == 0) s = oddutil_copybase(env, node, cstat, rstat);
    if (s == 0) s = norms.restore(env, node);
    int32_t restored = *outcome;
    if (s == 0) s = resolve_eval(env, lp, state, node, pair, runctx, &restored);
    if (st == 0) st = s;
    if (!fin) *outcome = restored;
  } else if (!fin) {
    *outcome = trial;
  }
  if (fin) *outcome = trial;
  if (finished != nullptr) *finished = fin ? 1 : 0;
  norms.release(env);
  zlvsys_free(a, &cstat);
  zlvsys_free(a, &rstat);
  return st;
}

// Calls the user's generic callback at the relaxation point and acts on its answer in this order:
// prune, leave the cut loop, or add the posted cuts. Global cuts go to the slot's list and local
// ones to the worker's pending list. Without a callback it returns 0 and leaves the outputs
// untouched.
int mipbb_relaxcb_cuts(ZLVENV *env, MipSearchState *state, ZLVLP *outer, ZLVLP *lp, ZLVLP *node,
                       MipWorkerContext *w, MipNode *noderec, MipData *, void *, int32_t slot, int last_round,
                       int root, int32_t *added, int32_t *local_pending, int *exit_flag, int32_t *outcome,
                       int *pruned) {
  if (env == nullptr || state == nullptr || outer == nullptr || node == nullptr || w == nullptr || added == nullptr ||
      local_pending == nullptr || outcome == nullptr)
    return 1004;
  const GenericCallback *g = outer->active_callback;
  if (g == nullptr || g->func == nullptr) return 0;
  CutList *list = mipcpool_cutlist(state->cutpool1, slot);
  if (list == nullptr) return 1004;
  const int32_t start = list->count;
  *added = -start;
  *local_pending = 0;
  RelaxationRecord rec;
  std::memset(&rec, 0, sizeof rec);
  // The point is the worker's, in the searched problem's columns: the
  // queries uncrush it through the presolve between lp and the user's.
  int st = callback_invoke_relaxation(env, lp != nullptr ? lp : outer, state, node, w, noderec, nullptr, nullptr,
                                      g->func, g->handle, &env->cb_context, &rec, w->x, last_round ? 1 : 0,
                                      ZLVCB_FLAG_MIP);
  if (st == 0 && rec.prune) {
    *outcome = kEvalCutoff;
    if (pruned != nullptr) *pruned = 1;
    // A prune at the root leaves nothing to search, so the bounds become 1e75 and the status is
    // 101 with a solution or 103 without one. Below the root st stays 0 and the outcome alone
    // closes the node.
    if (root) {
      w->node_obj = 1e75;
      if (state->tracker != nullptr) mipzbest_set_own(state->tracker, 1e75);
      state->root_obj = w->node_obj;
      st = state->incumbent != nullptr && mipincum_has_solution(state->incumbent) ? 101 : 103;
    }
  } else if (st == 0 && rec.exit_cut_loop) {
    if (exit_flag != nullptr) *exit_flag = 1;
  } else if (st == 0) {
    const int64_t depth = noderec != nullptr ? noderec->depth : 0;
    auto *pending = static_cast<CutList *>(w->cutlist);
    for (PostedNode *p = rec.user_cuts.first; p != nullptr && st == 0; p = p->next) {
      auto *c = reinterpret_cast<CallbackRow *>(p);
      int type = 0;
      switch (c->purge) {
        case 0: type = 15; break;
        case 1: type = 26; break;
        case 2: type = 27; break;
        default: st = 1003; break;
      }
      if (st != 0) break;
      // At the root the subtree is the whole tree, so a cut marked local is stored there as a
      // global one.
      const bool local = c->local != 0 && depth != 0 && !root;
      if (local) type = 23;
      char sense = c->sense == 'g' ? 'G' : c->sense;
      double rhs = c->rhs;
      // The pool stores the row in its own arrays; the posted copy stays
      // with the record.
      Allocator *a = env->allocator;
      int32_t *ind = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(c->nnz + 1)));
      double *val = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(c->nnz + 1)));
      if (ind == nullptr || val == nullptr) {
        zlvsys_free(a, &ind);
        zlvsys_free(a, &val);
        st = 1001;
        break;
      }
      for (int32_t k = 0; k < c->nnz; ++k) {
        ind[k] = c->ind[k];
        val[k] = c->val[k];
      }
      // For example, x + 2y >= 3 is stored as -x - 2y <= -3. The signs change in the working copy,
      // not in the posted row.
      if (sense == 'G') {
        for (int32_t k = 0; k < c->nnz; ++k) val[k] = -val[k];
        rhs = -rhs;
        sense = 'L';
      }
      int dup = 0, rejected = 0;
      if (local) {
        // The list is made on the first local cut and kept in the worker, where later calls and
        // the count at the end find it.
        if (pending == nullptr) {
          st = mipcpool_newcutlist(env, 1, 20, kCutDupExact, 0, nullptr, &pending);
          if (st == 0) w->cutlist = pending;
        }
        if (st == 0)
          st = mipcpool_addcut(env, pending, type, 0, c->nnz, sense, rhs, 1e75, ind, val, &dup, nullptr, &rejected);
      } else {
        // dup and rejected are not read. *added began at -start and gets the final length added,
        // so 4 cuts before and 6 after give 2, whatever the number posted.
        st = mipcpool_addcut(env, list, type, 0, c->nnz, sense, rhs, 1e75, ind, val, &dup, nullptr, &rejected);
      }
      zlvsys_free(a, &ind);
      zlvsys_free(a, &val);
    }
  }
  *added = list->count + *added;
  *local_pending = mipcpool_cutcount(static_cast<CutList *>(w->cutlist));
  // Prune, exit and error paths reach this line too, because the posted rows hang on the record
  // whichever way the call went.
  callback_free_relaxation_lists_untimed(env, &rec);
  return st;
}
