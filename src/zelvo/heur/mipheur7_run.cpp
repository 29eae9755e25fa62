// The sub-MIP run of the neighbourhood heuristics: the node problem under
// the caller's fixings is built as a sub-MIP in a child environment (the
// search's lazy rows restricted to it as its lazy constraints), solved
// with a small node limit and a cutoff below the incumbent, and
// every improving solution goes back through the node LP: its integer
// values are fixed there, the LP is solved over the continuous columns and
// the result is offered under the caller's solution source.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur7.h"
#include "zelvo/mip/mipbbbound.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miptmp.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/stubs.h"

namespace {

constexpr int64_t kNoIterLimit = 9223372036800000000LL;
constexpr int kMaxPasses = 50;

// The node LP holds an optimal solution: a simplex one with its basis, or
// the barrier's point of a node LP with quadratic rows, which has none.
bool lp_solved(const ZLVLP *lp) {
  const bool point = ouris_has_basis(lp) != 0 || (ouris_has_qconstraints(lp) != 0 && ouris_has_solution(lp) != 0);
  return point && (lp->solstat == 1 || lp->solstat == 5);
}

// Process-wide counts, read by the benchmark of the sub-MIP heuristics.
struct Counts {
  std::atomic<int64_t> runs{0}, solves{0}, accepted{0};
  std::atomic<int64_t> calls[49] = {}, successes[49] = {};
};
Counts g_counts;

// The search's lazy rows under the fixings become lazy constraints of the
// sub-MIP: the columns outside it (fixed at their lower bounds) go into
// the right-hand side, and a row left without columns that its constant
// breaks makes the fixings infeasible.
int add_lazy_rows(ZLVENV *env, ZLVENV *child, ZLVLP *sub, CutList *lazy, const int32_t *map, const double *lb,
                  int32_t n, int *infeasible) {
  if (lazy == nullptr || mipcpool_liverows(lazy) == 0) return 0;
  const double tol = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  std::vector<double> rhs, val;
  std::vector<char> sense;
  std::vector<int64_t> beg;
  std::vector<int32_t> ind;
  uint64_t work = 0;
  mipcpool_rdlock(env, lazy);
  for (int32_t i = 0; i < lazy->count; ++i) {
    const CutRecord *r = lazy->rows[i];
    if (r == nullptr || !mipcpool_cutislive(r)) continue;
    const size_t at = ind.size();
    double b = r->rhs;
    bool outside = false;
    for (int32_t k = 0; k < r->nnz; ++k) {
      const int32_t j = r->indices[k];
      if (j < 0 || j >= n) {
        outside = true;
        break;
      }
      if (map[j] >= 0) {
        ind.push_back(map[j]);
        val.push_back(r->values[k]);
      } else {
        b -= r->values[k] * lb[j];
      }
    }
    work += uint64_t(r->nnz) + 1;
    if (outside) {
      ind.resize(at);
      val.resize(at);
      continue;
    }
    if (ind.size() == at) {
      const bool holds = r->sense == 'L' ? b >= -tol : r->sense == 'G' ? b <= tol : std::fabs(b) <= tol;
      if (!holds) *infeasible = 1;
      continue;
    }
    beg.push_back(int64_t(at));
    rhs.push_back(b);
    sense.push_back(r->sense);
  }
  mipcpool_unlock(lazy);
  detmt_charge(env, work);
  if (rhs.empty()) return 0;
  return miplazy_add(child, sub, int32_t(rhs.size()), int64_t(ind.size()), rhs.data(), sense.data(), beg.data(),
                     ind.data(), val.data(), nullptr);
}

}  // namespace

void mipheur7_counters(MipSubmipCounters *out) {
  out->runs = g_counts.runs.load();
  out->solves = g_counts.solves.load();
  out->accepted = g_counts.accepted.load();
  for (int k = 0; k < 49; ++k) {
    out->calls[k] = g_counts.calls[k].load();
    out->successes[k] = g_counts.successes[k].load();
  }
}

void mipheur7_reset_counters() {
  g_counts.runs = 0;
  g_counts.solves = 0;
  g_counts.accepted = 0;
  for (int k = 0; k < 49; ++k) {
    g_counts.calls[k] = 0;
    g_counts.successes[k] = 0;
  }
}

void mipheur7_count_call(int code, int found) {
  if (code < 0 || code > 48) return;
  ++g_counts.calls[code];
  if (found) ++g_counts.successes[code];
}

int mipheur7_run_submip(ZLVENV *env, MipSearchState *state, ZLVLP *source, ZLVLP *nodelp, MipData *mipdata,
                        MipRunContext *run, MipNode *node, int mode, int32_t threshold, double *lb, double *ub,
                        const char *senses, int *found, double *objective, double *values, int *substat,
                        int32_t slot, int32_t logarg, int64_t nodeadd, int source_id, int *outcome) {
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  if (substat != nullptr) *substat = -1;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || source == nullptr || source->lpdata == nullptr || nodelp == nullptr ||
      nodelp->lpdata == nullptr || w == nullptr || lb == nullptr || ub == nullptr || state->glb == nullptr ||
      state->gub == nullptr || state->incumbent == nullptr || mode < 0 || mode > 8)
    return 1004;
  ++w->heur_depth;
  const LpData *d = source->lpdata;
  const int32_t n = d->cols;
  const char *ctype = d->ctype;
  const double sense = d->objsen < 0 ? -1.0 : 1.0;
  MipIncumbentStore *store = state->incumbent;
  int out = 0;
  int last = -1;
  double objv = 1e75;
  int got = 0;
  int64_t nodelim = (mode == 1 || mode == 7) ? w->submip_nodelim2 : w->submip_nodelim;
  double budget = 1e75;
  if (mode == 8) {
    const double B = state->tracker != nullptr ? mipzbest_get_bound(state->tracker) : -1e75;
    const double R = state->root_obj;
    const double T = detmt_count_to_ticks(uint64_t(std::max<int64_t>(state->timing.root_lp_ticks, 0)));
    if (B > R + 1e-6) {
      nodelim /= 10;
      budget = 0.1 * T + 100.0 * detmt_count_to_ticks(1000000);
    } else {
      budget = std::min(T, detmt_count_to_ticks(1000000000)) + 0.2 * T + 200.0 * detmt_count_to_ticks(1000000);
    }
  }
  // Clamp the fixings into the global bounds.
  for (int32_t j = 0; j < n; ++j) {
    const double gl = state->glb[j], gu = state->gub[j];
    if (gu < gl) {
      if (substat != nullptr) *substat = 103;
      if (outcome != nullptr) *outcome = 4;
      --w->heur_depth;
      return 0;
    }
    lb[j] = std::min(std::max(gl, lb[j]), gu);
    ub[j] = std::min(std::max(gl, ub[j]), gu);
  }
  detmt_charge(env, uint64_t(n));
  // The node LP must have the source's columns: the fixings are given per
  // source column.
  if (nodelp->lpdata->cols != n) {
    if (outcome != nullptr) *outcome = 5;
    --w->heur_depth;
    return 0;
  }
  ZLVENV *child = nullptr;
  ZLVLP *sub = nullptr;
  int32_t *map = nullptr;
  std::vector<double> xs;
  int st = mip_childenv_open(env, MIPCHILD_SELECTED, &child);
  bool built = false, sub_has_x = false, lp_has_x = false;
  double lp_obj = 1e75;
  LoadScaleKeep kept;
  // A scratch list that throws ends the run with 1001; the child, the
  // sub-MIP and the nesting count are still released below.
  auto passes = [&]() {
    if (st != 0) return;
    zlvparams_set_int(child, ZLV_PARAM_SCRIND, 0);
    if (mode != 3) zlvparams_set_long(child, ZLV_PARAM_INTSOLLIM, 1);
    zlvparams_set_long(child, ZLV_PARAM_NODELIM, std::max<int64_t>(nodelim, 0));
    if (budget < 1e75) zlvparams_set_dbl(child, ZLV_PARAM_DETTILIM, budget);
    mipheur7_subparams(child);
    if (zlvparams_int_or(env, ZLV_PARAM_DATACHECK, 0) != 0) zlvparams_set_int(child, ZLV_PARAM_DATACHECK, 1);
    zlvparams_set_int(child, ZLV_PARAM_MIPKAPPASTATS, -1);
    if (mode == 2 || mode == 3 || mode == 8) zlvparams_set_int(child, ZLV_PARAM_MIPEMPHASIS, 1);
    if (mode == 8) {
      zlvparams_set_long(child, ZLV_PARAM_CUTPASS, -1);
      zlvparams_set_int(child, ZLV_PARAM_PROBE, -1);
      zlvparams_set_int(child, ZLV_PARAM_REPEATPRESOLVE, 0);
      zlvparams_set_int(child, 2132, -1);
    }
    mipheur7_setraw(child, ZLV_PARAM_SOLNPOOLCAPACITY, -1);
    // A sub-MIP runs on the calling worker's thread.
    zlvparams_set_int(child, ZLV_PARAM_THREADS, 1);

    map = miptmp_borrow_int(env, w, n);
    if (map == nullptr) {
      st = 1001;
      return;
    }
    // The sub-MIP is built from the unscaled node LP; its own factors go
    // back right after, so that the fixings, the re-solve and the caller's
    // restore all see the LP scaled as before.
    if ((st = load_scale_setaside(env, nodelp, &kept)) != 0) return;
    int infeas = 0;
    int32_t nfree = 0;
    st = mipheur7_build_submip(env, child, source, nodelp, &sub, d->sos, w->int_tol, d->indset, ctype,
                               mode == 8 ? nullptr : nodelp->lpdata->obj, lb, ub, senses, nullptr, 0, mode == 8, 0,
                               mode == 3, map, &nfree, nullptr, &infeas);
    load_scale_putback(env, nodelp, &kept);
    if (st != 0) return;
    if (sub != nullptr && !infeas) st = add_lazy_rows(env, child, sub, miplazy_lazy_list(state), map, lb, n, &infeas);
    if (st != 0) return;
    built = sub != nullptr;
    ++g_counts.runs;
    int32_t subcols = sub != nullptr ? sub->lpdata->cols : 0;
    int64_t nodes_used = 0;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
      if (infeas) {
        out = subcols > threshold ? 6 : 4;
        break;
      }
      bool resolve = false;
      bool probe = false;
      bool accepted_here = false;
      if (sub == nullptr) {
        if ((st = mipbb_installbounds(env, nodelp, 0, lb, ub, nullptr)) != 0) return;
        last = 101;
        if (substat != nullptr) *substat = 101;
        resolve = true;
      } else {
        int64_t itlim = kNoIterLimit;
        if (pass == 0 && subcols > threshold) {
          itlim = 0;
          probe = true;
        }
        zlvparams_set_long(child, 2133, itlim);
        if (pass > 0) zlvparams_set_long(child, ZLV_PARAM_NODELIM, std::max<int64_t>(nodelim - nodes_used, 0));
        const double C = mipincum_get_effective_cutoff(store);
        double cut = C;
        if (C < 1e75 && mipincum_has_solution(store)) {
          const double z = mipincum_get_objval(store);
          if (mode == 1) {
            cut = z;
          } else {
            const double agap = zlvparams_dbl_or(child, ZLV_PARAM_EPAGAP, 1e-6);
            cut = std::min(C, z - std::max(agap, 2e-10 * std::fabs(z) + 1e-9));
          }
        }
        if (mode != 7 && mode != 8 && cut < 1e75) {
          if (sense > 0) zlvparams_set_dbl(child, ZLV_PARAM_CUTUP, cut);
          else zlvparams_set_dbl(child, ZLV_PARAM_CUTLO, -cut);
        }
        ++g_counts.solves;
        const int r = stubs_run_mipopt(child, sub, nullptr);
        if (r == 9034 || r == -9034) {
          st = 9034;
          return;
        }
        last = sub->solstat;
        if (substat != nullptr) *substat = last;
        nodes_used = mipquery_getnodecnt(child, sub);
        if (sub->presolved != nullptr && sub->presolved->lpdata != nullptr) subcols = sub->presolved->lpdata->cols;
        const bool has_x = mip_hasincumbent(sub) != 0;
        sub_has_x = has_x;
        if (last != 103 && last != 119 && has_x) {
          bool go = true;
          if (mode != 8) {
            double so = 1e75;
            go = solution_getobjval(child, sub, &so) == 0 && sense * so < mipincum_get_effective_cutoff(store) - 1e-10;
          }
          if (go) {
            const int32_t ns = sub->lpdata->cols;
            xs.assign(size_t(ns > 0 ? ns : 1), 0.0);
            if (solution_getx(child, sub, xs.data(), 0, ns - 1) != 0) go = false;
          }
          if (go) {
            if ((st = mipbb_installbounds(env, nodelp, 0, lb, ub, nullptr)) != 0) return;
            std::vector<int32_t> ind;
            std::vector<char> kind;
            std::vector<double> val;
            auto add = [&](int32_t j, char k, double v) {
              ind.push_back(j);
              kind.push_back(k);
              val.push_back(v);
            };
            for (int32_t j = 0; j < n; ++j) {
              if (ctype[j] == 'C' || map[j] < 0) continue;
              const double x = xs[size_t(map[j])];
              const double v = mode == 3 ? x : std::min(std::max(std::floor(x + 0.5), state->glb[j]), state->gub[j]);
              add(j, 'B', v);
            }
            const SosData *sos = d->sos;
            for (int32_t k = 0; sos != nullptr && k < sos->count; ++k)
              for (int64_t p = sos->begins[k]; p < sos->begins[k + 1]; ++p) {
                const int32_t j = sos->members[p];
                if (j < 0 || j >= n || ctype[j] != 'C' || map[j] < 0) continue;
                const double x = xs[size_t(map[j])];
                if (std::fabs(x) < w->int_tol) add(j, 'B', mode == 3 ? x : 0.0);
              }
            const IndicatorSet *is = d->indset;
            for (int32_t k = 0; is != nullptr && k < is->count; ++k) {
              if (is->settled != nullptr && is->settled[k] != 0) continue;
              if (is->state[k] != 1 && is->state[k] != -1) continue;
              const int32_t y = is->indcol[k], xcol = is->lincol[k];
              if (y < 0 || y >= n || xcol < 0 || xcol >= n) continue;
              const bool at_one = is->state[k] > 0;
              const double yv = map[y] >= 0 ? xs[size_t(map[y])] : (at_one ? lb[y] : ub[y]);
              if (at_one ? !(yv > 0.5) : !(yv < 0.5)) continue;
              double l = 0, u = 0;
              query_unscaled_bounds(nodelp->lpdata, xcol, &l, &u);
              const double rr = is->rhs[k];
              const char sn = is->sense[k];
              if ((sn == 'L' || sn == 'E') && rr < ub[xcol] && rr < u) {
                if (rr >= l) add(xcol, 'U', rr);
                else add(xcol, 'B', mode == 3 ? l : rr);
              }
              if ((sn == 'G' || sn == 'E') && rr > lb[xcol] && rr > l) {
                if (rr <= u) add(xcol, 'L', rr);
                else add(xcol, 'B', mode == 3 ? u : rr);
              }
            }
            detmt_charge(env, 2 * uint64_t(n));
            if (!ind.empty())
              miputil_chgbds_lp(env, nodelp, int32_t(ind.size()), ind.data(), kind.data(), val.data(), nullptr);
            resolve = true;
          }
        }
      }
      if (resolve) {
        // Re-solve the node LP under the fixings and offer its point.
        NodeLpOutcome o{0, -1};
        int64_t its = 0, ticks = 0;
        double z = 1e75;
        int32_t h1017 = 0;
        zlvparams_get_int(env, 1017, &h1017);
        zlvparams_set_int(env, 1017, 0);
        if (h1017 != 0) nodelp->solstat = 0;
        st = mipslvlp_solvenodelp(env, state, nodelp, mipdata, run, ctype, w->node_alg, &o, &its, &ticks, &z, w->x);
        // An LP left unbounded by a simplex method may be bounded by the
        // search's lazy rows (or a callback's): they enter and it is solved
        // again. The rows hold globally and stay with the node LP.
        if (st == 0 && (nodelp->solstat == 2 || nodelp->solstat == 4 || nodelp->solstat == 21)) {
          int ms = 0;
          const int method = solution_getmethod(env, nodelp, &ms);
          if (method == 1 || method == 2) {
            ZLVLP *original = run != nullptr && run->original != nullptr ? run->original : source;
            st = miplazy_separate_unbounded(env, state, original, source, nodelp, mipdata, ctype, w->node_alg, &its,
                                            &ticks, &z, w->x);
          }
        }
        zlvparams_set_int(env, 1017, h1017);
        if (st == 5002) {
          st = 0;
        } else if (st != 0) {
          return;
        } else {
          w->node_obj = z;
          if (lp_solved(nodelp)) {
            lp_has_x = true;
            lp_obj = z;
            if (z < mipincum_get_effective_cutoff(store)) {
              int acc = 0;
              double accobj = 1e75;
              st = heurmgr_try_lp_solution(env, state, source, nodelp, mipdata, run, 0, 0, &w->node_obj, &acc,
                                           nullptr, &accobj, slot, mode == 3 ? 0 : 1, source_id);
              if (st != 0) return;
              if (acc) {
                got = 1;
                accepted_here = true;
                objv = accobj;
                ++g_counts.accepted;
                if (node != nullptr && logarg >= 0 && state->nodelog != nullptr)
                  st = mipnodelog_node(env, state->nodelog, state, w, nodelp, node, accobj, nodeadd,
                                       state->stats.lp_iterations, 1);
                if (st != 0) return;
              }
              if (acc || zlvparams_int_or(env, 2115, 0) != 0) {
                st = heurmgr_check_stop(env, source, state, w->solution_limit);
                if (st != 0) return;
              }
            }
          }
        }
        if (sub == nullptr) break;
      }
      // Pass end. The probe's presolved size decides: still too large, the
      // run ends; small enough, the next pass solves it.
      if (subcols > threshold) {
        out = 6;
        break;
      }
      if (probe && (last == 203 || last == 204)) continue;
      // Another pass only after a solution-limit stop whose solution was
      // taken: it lowered the cutoff, so the next pass looks further; a
      // solution the search did not take would only come back again. The
      // pass runs on the nodes left, also when none are: a node limit of 0
      // still solves the sub-MIP's root under the lowered cutoff.
      if (!(last == 104 && mode != 3) || !accepted_here) break;
    }
  };
  try {
    passes();
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  load_scale_putback(env, nodelp, &kept);
  // Outcome.
  if (last == 101 || last == 102) out = 2;
  else if (got) out = 1;
  else if (last == 103) out = 3;
  else if (last == 119) out = 4;
  else if (out == 0) out = 5;
  if (outcome != nullptr) *outcome = out;
  if (got) {
    if (found != nullptr) *found = 1;
    if (objective != nullptr) *objective = objv;
  } else if (objective != nullptr) {
    double so = 1e75;
    if (sub != nullptr && sub_has_x && solution_getobjval(child, sub, &so) == 0) *objective = sense * so;
    else if (!built && lp_has_x) *objective = lp_obj;
  }
  if (values != nullptr && sub != nullptr && sub_has_x && map != nullptr) {
    const int32_t ns = sub->lpdata->cols;
    bool have = true;
    try {
      xs.assign(size_t(ns > 0 ? ns : 1), 0.0);
    } catch (const std::bad_alloc &) {
      have = false;
      if (st == 0) st = 1001;
    }
    if (have && solution_getx(child, sub, xs.data(), 0, ns - 1) == 0)
      for (int32_t j = 0; j < n; ++j)
        if (ctype[j] != 'C') values[j] = map[j] >= 0 ? xs[size_t(map[j])] : lb[j];
  }
  if (map != nullptr) miptmp_return_int(w, &map, n);
  if (sub != nullptr) load_freeprob(child, &sub);
  mip_childenv_close(env, &child);
  --w->heur_depth;
  return st;
}
