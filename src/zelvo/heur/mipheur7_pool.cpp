// Sub-MIPs over known solutions: the agreement of the incumbent with two
// earlier incumbents fixes the integer columns they share, and the
// crossover recombines a small population of solutions by random fixing
// around the best, by their integer hull and by pairwise agreement.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/heurstat.h"
#include "zelvo/heur/mipheur7.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miptmp.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"

namespace {

// Two heuristics turn known solutions into column bounds and hand them to mipheur7_run_submip,
// which solves the restricted problem and offers improvements through the node LP. Both copy
// solutions out of the incumbent store, start from the global bounds in state and tighten integer
// columns. The crossover also keeps its members sorted in pointer arrays through
// mipheur7_pop_insert, with one slot spare for the next child. Once the node LP may have changed,
// heurmgr_restorelp must run before the return, even after an error, and heur_depth must go back
// down. mipheur7_code_pool selects the heuristic by its code and counts the call.
constexpr int32_t kNoLimit = 2100000000;

// History entry k of the store into out (n values) and its objective.
int history_entry(ZLVENV *env, MipIncumbentStore *s, int32_t k, int32_t n, double *out, double *obj) {
  // The store hands over a copy that this function owns. A missing x therefore only sets the
  // status 1217 and falls through, so that the copy is still freed.
  MipSolution *sol = nullptr;
  int st = mipincum_copy_solution(env, s, k, &sol);
  if (st != 0) return st;
  if (sol == nullptr) return 1217;
  const double *x = mipincum_solution_get_x(sol);
  if (x == nullptr) st = 1217;
  else std::copy(x, x + n, out);
  if (obj != nullptr) *obj = mipincum_solution_get_objective(sol);
  mipincum_solution_free(env, &sol);
  return st;
}

bool integer_type(char t) { return t != 'C'; }

// Chooses `count` of the listed columns uniformly at random (each visited
// in order is chosen with probability still-to-choose / still-to-visit)
// and hands each chosen one to take.
template <class Take>
void pick_random(HeurRandomState *r, const std::vector<int32_t> &cols, int32_t count, Take take) {
  // Counts the columns not yet visited, the current one included. To take 2 of 3, the first is
  // taken with chance 2/3; if it was, the second has 1/2, and if that one is missed the last has
  // 1/1. With draws below 1 this yields exactly `count` columns, or all of them when `count` is
  // larger.
  int32_t left = int32_t(cols.size());
  for (int32_t j : cols) {
    // Stopping here also draws no further random numbers, so the state of the generator afterwards
    // depends on where the last column was taken.
    if (count <= 0) break;
    if (heurmgr_rand_draw(r) < double(count) / double(left)) {
      take(j);
      --count;
    }
    --left;
  }
}

}  // namespace

int mipheur7_agreement(ZLVENV *env, MipSearchState *state, ZLVLP *source, ZLVLP *orig, ZLVLP *nodelp,
                       MipData *mipdata, MipRunContext *run, MipNode *node, int *found, double *objective,
                       int32_t slot, int32_t logarg, int64_t nodeadd) {
  (void)orig;
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || source == nullptr || nodelp == nullptr || w == nullptr ||
      state->incumbent == nullptr || state->glb == nullptr || state->gub == nullptr)
    return 1004;
  MipIncumbentStore *store = state->incumbent;
  const int32_t hist = mipincum_get_history_fill(store);
  const bool valid = mipincum_get_sol_valid(store) != 0;
  const int64_t updates = mipincum_get_update_count(store);
  // Three solutions are needed: a valid incumbent with two history entries, or three history
  // entries without one. An unchanged update count means that this worker has already tried the
  // present set.
  if (hist + (valid ? 1 : 0) < 3 || updates == w->agree_seen) return 0;
  // Marked before the work, so that a run that ends early, for instance with too few fixings, is
  // not repeated on the same solutions.
  w->agree_seen = updates;
  if (!mipincum_has_solution(store) || (!valid && hist <= 0)) return 0;
  ++w->heur_depth;
  const LpData *d = source->lpdata;
  const int32_t n = d->cols;
  std::vector<double> s0(size_t(n > 0 ? n : 1)), s1(s0.size()), s2(s0.size()), lb(s0.size()), ub(s0.size());
  int st = 0;
  bool touched = false;
  // The body is a lambda so that each early return still reaches the restore and the heur_depth
  // decrement below.
  [&]() {
    if (valid) {
      double z = 0;
      int32_t cnt = n;
      if ((st = mipincum_read_solution(env, store, &z, s0.data(), &cnt, nullptr, nullptr, nullptr)) != 0) return;
      if ((st = history_entry(env, store, 0, n, s1.data(), nullptr)) != 0) return;
      if ((st = history_entry(env, store, 1, n, s2.data(), nullptr)) != 0) return;
    } else {
      if ((st = history_entry(env, store, 0, n, s0.data(), nullptr)) != 0) return;
      if ((st = history_entry(env, store, 1, n, s1.data(), nullptr)) != 0) return;
      if ((st = history_entry(env, store, 2, n, s2.data(), nullptr)) != 0) return;
    }
    int32_t fixed = 0;
    for (int32_t j = 0; j < n; ++j) {
      lb[size_t(j)] = state->glb[j];
      ub[size_t(j)] = state->gub[j];
      if (!integer_type(d->ctype[j])) continue;
      // Solutions are integral only within a tolerance, so the first is rounded and the others are
      // compared with a margin of 0.5: 2.9999999, 3 and 3.0000001 agree and fix the column at
      // exactly 3. Columns that disagree and continuous ones keep the global bounds.
      const double v = std::floor(s0[size_t(j)] + 0.5);
      if (std::fabs(v - s1[size_t(j)]) <= 0.5 && std::fabs(v - s2[size_t(j)]) <= 0.5) {
        lb[size_t(j)] = ub[size_t(j)] = v;
        ++fixed;
      }
    }
    detmt_charge(env, 4 * uint64_t(n));
    // At least 10 columns and 5 percent of the integer ones must be fixed: 100 integer columns
    // need 10, 400 need 20. With fewer, the node LP has not been touched and no restore is due.
    if (double(fixed) < std::max(10.0, 0.05 * double(state->nbin + state->nint))) return;
    if (node != nullptr && (st = heurmgr_packnode_norms(env, source, nodelp, mipdata, node, 1)) != 0) return;
    touched = true;
    int sstat = -1;
    // No practical column count exceeds kNoLimit, so the run neither probes the presolved size
    // first nor gives up because of it.
    st = mipheur7_run_submip(env, state, source, nodelp, mipdata, run, node, 6, kNoLimit, lb.data(), ub.data(),
                             nullptr, found, objective, nullptr, &sstat, slot, logarg, nodeadd, 35, nullptr);
    // Solutions accepted during the run raise the update count themselves. Reading it again keeps
    // the heuristic from starting over merely because of its own find.
    if (st == 0) w->agree_seen = mipincum_get_update_count(store);
  }();
  if (touched)
    st = heurmgr_restorelp(env, source, state, nodelp, mipdata, run, d->ctype, d->sos, d->indset, node, 0, st);
  --w->heur_depth;
  return st;
}

// Expects the child in slot *P and members 0 to *P - 1 in ascending order of objective. It either
// moves the child to its place or drops it as a duplicate.
void mipheur7_pop_insert(ZLVLP *mip, double **values, double *objs, int32_t *P, DetClock *clock) {
  const int32_t p = *P;
  const double z = objs[p];
  if (z >= 1e75) return;
  const LpData *d = mip->lpdata;
  const int32_t n = d->cols;
  uint64_t work = 0;
  int32_t at = 0;  // the child goes to position `at`
  // Walks from the worst member towards the best. With objectives 1, 3, 5 and a child of 4, member
  // 5 sets `at` to 2 and member 3 stops the walk, giving 1, 3, 4, 5. A child that ties with a
  // member but differs in an integer column goes in front of it.
  for (int32_t i = p - 1; i >= 0; --i) {
    const double dz = z - objs[i];
    const double e = 1e-5 * (std::fabs(z) + 1.0);
    if (dz > e) {
      at = i + 1;
      break;
    }
    if (std::fabs(dz) <= e) {
      bool differs = false;
      for (int32_t j = 0; j < n && !differs; ++j)
        if (d->ctype[j] != 'C' && std::fabs(values[p][j] - values[i][j]) > 0.5) differs = true;
      work += uint64_t(n);
      if (!differs) {
        // A duplicate leaves *P alone and marks the slot empty, so the next child overwrites its
        // array.
        objs[p] = 1e75;
        if (clock != nullptr) detclock_charge(clock, work);
        return;
      }
    }
    at = i;
  }
  // Only pointers move, never the solution arrays, so the slots always hold the same arrays in a
  // new order and no two slots share one.
  double *child = values[p];
  for (int32_t i = p; i > at; --i) {
    values[i] = values[i - 1];
    objs[i] = objs[i - 1];
  }
  values[at] = child;
  objs[at] = z;
  if (p <= 18 && objs[p] < 1e75) *P = p + 1;
  // At 19 members the worst one's array is the spare for the next child.
  if (clock != nullptr) detclock_charge(clock, work + uint64_t(p));
}

int mipheur7_crossover(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *orig, ZLVLP *nodelp,
                       MipData *mipdata, MipRunContext *run, MipNode *node, int *found, double *objective,
                       int32_t slot, int32_t logarg, int64_t nodeadd) {
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || mip == nullptr || nodelp == nullptr || w == nullptr ||
      state->incumbent == nullptr || state->glb == nullptr || state->gub == nullptr)
    return 1004;
  MipIncumbentStore *store = state->incumbent;
  ++w->heur_depth;
  const uint64_t t0 = detmt_env_clock(env)->count;
  const uint64_t limit = callback_limits_get_ticklimit(env);
  w->cross_seq = w->next_node;
  w->cross_events = w->nodes_processed;
  const LpData *d = mip->lpdata;
  const int32_t n = d->cols;
  const char *ctype = d->ctype;
  std::vector<std::vector<double>> store_arrays;
  double *vals[20];
  double objs[20];
  std::vector<double> lb, ub;
  try {
    // Twenty arrays are 19 members at most plus the spare slot. They own the memory, while vals
    // holds the pointers that insertion reorders, so store_arrays[k] need not belong to member k
    // later on.
    store_arrays.assign(20, std::vector<double>(size_t(n > 0 ? n : 1), 0.0));
    lb.assign(size_t(n > 0 ? n : 1), 0.0);
    ub = lb;
  } catch (const std::bad_alloc &) {
    --w->heur_depth;
    return 1001;
  }
  for (int k = 0; k < 20; ++k) {
    vals[k] = store_arrays[size_t(k)].data();
    objs[k] = 1e75;
  }
  int32_t P = 0;
  int st = 0;
  bool touched = false;
  auto node_bounds = [&]() {
    std::copy(state->glb, state->glb + n, lb.begin());
    std::copy(state->gub, state->gub + n, ub.begin());
  };
  // 1 to go on, 0 to end (st holds the status).
  auto stop_tests = [&]() {
    const int t = callback_check_termination(env);
    if (t != 0) {
      st = callback_map_lp_status_to_mip(t);
      return false;
    }
    const double B = state->tracker != nullptr ? mipzbest_get_bound(state->tracker) : -1e75;
    // An incumbent already at the best bound cannot be improved, so the run ends with status 0.
    // Without a tracker the bound is -1e75 and this test does not stop the search.
    if (mipincum_has_solution(store) && mipincum_get_sol_objective(store) < B + 1e-10) return false;
    return true;
  };
  // Runs one sub-MIP into the spare slot P; returns whether a child was
  // accepted, with *aborted for a sub-MIP that was aborted.
  auto run_one = [&](int *outcome, bool *aborted) {
    int f = 0, sstat = -1;
    objs[P] = 1e75;
    // The node's pricing norms go into its record too: the sub-MIP runs
    // solve the node LP, and the restore is to bring back the node's own.
    if (!touched && node != nullptr && (st = heurmgr_packnode_norms(env, mip, nodelp, mipdata, node, 1)) != 0)
      return false;
    touched = true;
    // The run writes only the integer columns into vals[P]; continuous entries keep whatever the
    // array held. The population code must therefore go on skipping columns of type 'C'.
    st = mipheur7_run_submip(env, state, mip, nodelp, mipdata, run, node, 7, kNoLimit, lb.data(), ub.data(), nullptr,
                             &f, &objs[P], vals[P], &sstat, slot, logarg, nodeadd, 34, outcome);
    *aborted = sstat == 113 || sstat == 114;
    if (st != 0) return false;
    if (f) {
      if (found != nullptr) *found = 1;
      if (objective != nullptr) *objective = objs[P];
      return true;
    }
    // The run can report the sub-MIP's own objective even when the search accepted nothing, so the
    // slot is marked empty again.
    objs[P] = 1e75;
    return false;
  };
  // The phases' scratch lists may throw once the node is packed: the run
  // then ends with 1001 and the node LP is still restored below.
  auto phases = [&]() {
    // Seeding from the incumbent and its history, or without an incumbent
    // from the newest solutions stored with the original problem.
    if (mipincum_has_solution(store) && mipincum_has_solution_or_status(store)) {
      int32_t s = 0;
      if (mipincum_get_sol_valid(store)) {
        int32_t cnt = n;
        // If the incumbent cannot be read, s stays 0 and history entry 0 takes slot 0 instead.
        if (mipincum_read_solution(env, store, &objs[0], vals[0], &cnt, nullptr, nullptr, nullptr) == 0) s = 1;
        else objs[0] = 1e75;
      }
      // With the incumbent in slot 0 and 12 history entries, P is 10 and slots 1 to 9 take history
      // entries 0 to 8.
      P = std::min(s + mipincum_get_history_fill(store), 10);
      for (int32_t k = s; k < P; ++k)
        if ((st = history_entry(env, store, k - s, n, vals[k], &objs[k])) != 0) return;
    } else {
      P = mipheur7_stored_solutions(env, orig, mip, 10, vals, objs);
    }
    if (P == 0) return;
    // Phase 1: random fixing around member 0.
    for (int r = 0; r < 10; ++r) {
      if (!stop_tests()) return;
      double rho = w->fixrate[30];
      // The last round fixes more than the adapted rate, up to 0.95: a rate of 0.6 becomes 0.7.
      // Such a round does not feed the adaptation below, which requires the unchanged rate.
      if (r == 9) rho = std::min(rho + 0.1, 0.95);
      node_bounds();
      std::vector<int32_t> cand;
      for (int32_t j = 0; j < n; ++j)
        if (ctype[j] != 'C' && ub[size_t(j)] - lb[size_t(j)] > 0.5) cand.push_back(j);
      if (cand.empty()) break;
      pick_random(&w->random, cand, int32_t(std::floor(double(cand.size()) * rho)),
                  [&](int32_t j) { lb[size_t(j)] = ub[size_t(j)] = std::floor(vals[0][j] + 0.5); });
      int outcome = 0;
      bool aborted = false;
      const bool got = run_one(&outcome, &aborted);
      if (st != 0) return;
      if (rho == w->fixrate[30]) mipheur7_adapt_rate(env, w, 30, outcome);
      if (got) mipheur7_pop_insert(mip, vals, objs, &P, detmt_env_clock(env));
      // This phase may use a third of the ticks left at the start. The counts are unsigned, so
      // limit < t0 has to be tested before the subtraction, which would otherwise wrap to a huge
      // allowance.
      const uint64_t used = detmt_env_clock(env)->count - t0;
      // A limit already reached at the start left no ticks: the phase ends
      // after its first round.
      if (aborted || (limit != ZLV_NO_TICK_LIMIT && (limit < t0 || used > (limit - t0) / 3))) break;
    }
    // Phase 2: the integer hull of the population.
    if (P > 2) {
      if (!stop_tests()) return;
      node_bounds();
      std::vector<double> hl(size_t(n > 0 ? n : 1)), hu(hl.size());
      for (int32_t j = 0; j < n; ++j) {
        if (ctype[j] == 'C') continue;
        hl[size_t(j)] = hu[size_t(j)] = std::floor(vals[0][j] + 0.5);
        for (int32_t i = 1; i <= P - 2; ++i) {
          const double v = vals[i][j];
          if (v < hl[size_t(j)] - 0.5) hl[size_t(j)] = std::floor(v + 0.5);
          else if (v > hu[size_t(j)] + 0.5) hu[size_t(j)] = std::floor(v + 0.5);
        }
      }
      std::vector<int32_t> agree;
      for (int32_t j = 0; j < n; ++j) {
        if (ctype[j] == 'C') continue;
        // This test needs the node's bounds, so it must come before the hull overwrites them.
        if (ub[size_t(j)] - lb[size_t(j)] > 0.5 && hu[size_t(j)] - hl[size_t(j)] < 0.5) agree.push_back(j);
        // The hull replaces the node's bounds of every integer column.
        lb[size_t(j)] = hl[size_t(j)];
        ub[size_t(j)] = hu[size_t(j)];
      }
      const int32_t K2 = int32_t(agree.size());
      // At least five agreeing columns, or a tenth of them if that is more, are freed: of 30, 25
      // stay fixed; of 100, 90 do; of 4, none.
      const int32_t keep = std::max(0, std::min(9 * K2 / 10, K2 - 5));
      // The agreeing columns freed at random get the node's bounds back.
      pick_random(&w->random, agree, K2 - keep, [&](int32_t j) {
        lb[size_t(j)] = state->glb[j];
        ub[size_t(j)] = state->gub[j];
      });
      int outcome = 0;
      bool aborted = false;
      run_one(&outcome, &aborted);
      // A child of the hull is already recorded in found and objective, but it does not join the
      // population: clearing the slot leaves phase 3 with the same members.
      objs[P] = 1e75;
      if (st != 0 || aborted) return;
    }
    // Phase 3: pairwise crossover.
    for (int r = 0; r < 40 && P > 1; ++r) {
      if (!stop_tests()) return;
      const double r1 = heurmgr_rand_draw(&w->random) * 2147483648.0, r2 = heurmgr_rand_draw(&w->random) * 2147483648.0;
      // a lies in 1 to P - 1 and b in 0 to a - 1, so the parents always differ and b stands nearer
      // the front. With P = 5 and draws of 10 and 7, a is 10 % 4 + 1 = 3 and b is 7 % 3 = 1.
      const int32_t a = int32_t(int64_t(r1) % (P - 1)) + 1;
      const int32_t b = int32_t(int64_t(r2) % a);
      node_bounds();
      std::vector<int32_t> cand;
      for (int32_t j = 0; j < n; ++j)
        if (ctype[j] != 'C' && ub[size_t(j)] - lb[size_t(j)] > 0.5 && std::fabs(vals[a][j] - vals[b][j]) < 0.5)
          cand.push_back(j);
      const int32_t K3 = int32_t(cand.size());
      // Of 50 agreeing columns 40 are fixed, of 20 only 15, and with five or fewer none, so at
      // least five stay free whenever there are that many.
      const int32_t F = std::max(0, std::min(8 * K3 / 10, K3 - 5));
      const double *xb = vals[b];
      pick_random(&w->random, cand, F, [&](int32_t j) { lb[size_t(j)] = ub[size_t(j)] = std::floor(xb[j] + 0.5); });
      int outcome = 0;
      bool aborted = false;
      const bool got = run_one(&outcome, &aborted);
      if (st != 0) return;
      // An inserted child raises P until the population is full, so later rounds can draw it as a
      // parent.
      if (got) mipheur7_pop_insert(mip, vals, objs, &P, detmt_env_clock(env));
      if (aborted) return;
    }
  };
  try {
    phases();
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  detmt_charge(env, 20 * uint64_t(n));
  if (touched)
    st = heurmgr_restorelp(env, mip, state, nodelp, mipdata, run, ctype, d->sos, d->indset, node, 0, st);
  --w->heur_depth;
  return st;
}

// Codes other than 30 and 31 run nothing and return 0, yet the call is still counted. The logarg
// of -1 keeps the sub-MIP run from writing node log entries for its finds.
int mipheur7_code_pool(const HeurCall *c, int *found, double *objective) {
  int st = 0;
  if (c->code == 30)
    st = mipheur7_crossover(c->env, c->state, c->mip, static_cast<ZLVLP *>(c->aux), c->nodelp, c->mipdata, c->run,
                            c->node, found, objective, c->slot, -1, c->node_offset);
  else if (c->code == 31)
    st = mipheur7_agreement(c->env, c->state, c->mip, static_cast<ZLVLP *>(c->aux), c->nodelp, c->mipdata, c->run,
                            c->node, found, objective, c->slot, -1, c->node_offset);
  mipheur7_count_call(c->code, found != nullptr && *found);
  return st;
}
