// The standalone local-search run: after MIP presolve, one searching thread
// per member of the environment's thread team, each on its own copy of the
// searched problem in its own child environment, cycling through start
// strategies with an adaptive objective target and exchanging solutions
// through the searched problem's incumbent store under the team's ordered
// lock.
//
// With a presolved problem the threads search copies of it and exchange in
// its store; the given problem's incumbent is crushed into that store first
// and the best point found is postsolved onto the given problem at the end.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur5.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstart.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/heur/beforelpheur.h"
#include "zelvo/mipstruct/mippreso_post.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/simplex/stubs.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/mt.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/scopeend.h"

namespace {

struct LsBarrier {
  MtCondMutex cm;
  int32_t count;
  int32_t released;
  int32_t active;
};

// What the threads share, written only under the team's ordered lock.
struct LsShared {
  std::atomic<int32_t> stop;  // also set outside the lock on an error
  double best;  // minimisation form, 1e75 none
  uint64_t start_ticks;
  uint64_t last_line;
  double start_time;
  int32_t display;    // of the calling environment
  int64_t intsollim;
};

struct LsThreadSlot {
  LsBarrier *barrier;
  MtTeam *team;
  ZLVLP *given;
  ZLVLP *copy;
  ZLVCHNL *log;
  MtTeam *task;
  int32_t presolved;
  int32_t status;
  int32_t thread;
  int32_t started;
  int32_t callback;
  LsShared *shared;
  int64_t moves;
  double wait_time;
  double total_time;
  int32_t strategies;
};

struct Strategy {
  int32_t bit;
  const char *label;
  int32_t mode;
};
constexpr Strategy kStrategies[] = {{0x01, "0 ", 1}, {0x10, "0R", 5}, {0x02, "1 ", 2}, {0x20, "1R", 6},
                                    {0x08, "I ", 3}, {0x40, "IR", 7}, {0x04, "R ", 4}};

double sense_of(const ZLVLP *lp) { return lp->lpdata->objsen < 0 ? -1.0 : 1.0; }

// Offers x to lp's store (and with to_pool to its search's solution pool)
// after checking it on lp; *accepted when the store took it.
int offer_checked(ZLVENV *env, ZLVLP *lp, const double *x, bool to_pool, int *accepted) {
  *accepted = 0;
  MipSearchState *search = lp->mipdata->search;
  int feasible = 0;
  int st = mip_checksolution(env, lp, lp->lpdata->ctype, x, &feasible);
  if (st != 0 || !feasible) return st;
  const int32_t n = lp->lpdata->cols;
  MipSolution cand;
  if ((st = mipincum_solution_init(env, &cand, n, n)) != 0) return st;
  cand.x = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(std::max(n, 1))));
  if (cand.x == nullptr) {
    mipincum_solution_clear(env, &cand);
    return 1001;
  }
  std::memcpy(cand.x, x, sizeof(double) * size_t(std::max(n, 0)));
  cand.x_len = n;
  cand.filled = 1;
  cand.objective = sense_of(lp) * preutil_objective_value(lp, x, detmt_env_clock(env));
  mipincum_solution_setinfo(&cand, 0, 0, 0, 0, int64_t(detmt_env_clock(env)->count));
  SolutionPool *pool = to_pool ? static_cast<SolutionPool *>(search->pool) : nullptr;
  st = mipincum_offer_solution(search->incumbent, env, lp, pool, &cand, 0, 0, accepted);
  mipincum_solution_clear(env, &cand);
  return st;
}

// The copy gets its MIP data and search state, then whatever node-level
// machinery it lacks (node LP, worker context, packing record); *flags
// names what the preparation created, for the release.
int prepare_copy(ZLVENV *env, ZLVLP *copy, int32_t *flags) {
  *flags = 0;
  int st = copy->mipdata == nullptr ? mip_resetmipdata(env, copy) : 0;
  if (st == 0) st = cache_sync_lp(env, copy);
  if (st == 0 && copy->mipdata->search == nullptr) st = mipsoln_setupsearch(env, copy, 0, 0, nullptr);
  if (st == 0) st = mipsoln_preparesearch(env, copy, copy->mipdata->search);
  if (st == 0) st = beforelpheur_prepare_problem(env, copy, copy->mipdata->search, flags);
  if (st == 0 && copy->presolved == nullptr) st = 1004;
  return st;
}

int mipheur5_ls_thread(ZLVENV *env, void *data) {
  auto *slot = static_cast<LsThreadSlot *>(data);
  const double t0 = zeit_wallclock();
  ZLVLP *copy = slot->copy, *given = slot->given;
  LsShared *sh = slot->shared;
  env->rand_state += uint64_t(slot->thread);
  double own_best = 1e75, rho = 0.05;
  int32_t n = 0;
  int st = 0;
  bool locked = false;
  int32_t prepared = 0;
  LocalSearchState *cache = nullptr;
  std::vector<double> x;
  auto lock = [&]() {
    if (slot->team == nullptr) return;
    const double w0 = zeit_wallclock();
    par_lock(env, slot->team);
    slot->wait_time += zeit_wallclock() - w0;
    locked = true;
  };
  auto unlock = [&]() {
    if (locked) par_unlock(env, slot->team);
    locked = false;
  };
  // Threads other than the first announce their start and end to the
  // copy's generic callback.
  const GenericCallback *g = slot->callback ? copy->active_callback : nullptr;
  const bool announce = g != nullptr && g->func != nullptr;
  bool up = true;
  if (announce && (g->mask & uint64_t(ZLVCB_CTX_THREAD_UP)) != 0) {
    st = callback_invoke_ctx2(env, g->func, g->handle, &env->cb_context, 0);
    up = st == 0;
  }
  // The start barrier counts every thread once, also one that ends before
  // it: the others never wait for a thread that has stopped.
  bool passed = false;
  auto pass_barrier = [&](bool wait) {
    if (passed || slot->barrier == nullptr || !slot->barrier->active) return;
    passed = true;
    LsBarrier *b = slot->barrier;
    pthread_mutex_lock(&b->cm.mutex);
    if (--b->count <= 0) pthread_cond_broadcast(&b->cm.cond);
    while (wait && b->count > 0 && !b->released) pthread_cond_wait(&b->cm.cond, &b->cm.mutex);
    pthread_mutex_unlock(&b->cm.mutex);
  };
  // A work array that throws ends the thread with 1001 and stops the
  // others; its run context, lock and cache are given back below.
  try {
    [&]() {
      if (!up) return;
      if ((st = prepare_copy(env, copy, &prepared)) != 0) return;
      ZLVLP *nodelp = copy->presolved;
      MipRunContext run{};
      mipbb_initrunctx(&run, nullptr, copy->mipdata->worker, copy->mipdata->search, env, copy, copy->mipdata,
                       copy->lpdata->ctype, copy->lpdata->sos, 0, 0);
      AtScopeEnd run_end{[&] { mipbb_endrunctx(env, &run); }};
      x.assign(size_t(std::max(copy->lpdata->cols, 1)), 0.0);
      pass_barrier(true);
      int32_t set = slot->strategies;
      const bool alternate = (set & 0x08) != 0 && (set & 0x40) != 0;
      if (alternate) {
        set &= ~0x40;
        slot->strategies &= ~0x40;
      }
      while ((set & 0x7f) != 0) {
        const Strategy *sg = nullptr;
        for (const Strategy &c : kStrategies)
          if ((set & c.bit) != 0) {
            sg = &c;
            break;
          }
        if (sg->bit != 0x04) n = 0;
        if (sg->bit == 0x01 || sg->bit == 0x10 || sg->bit == 0x02 || sg->bit == 0x20) {
          set &= ~sg->bit;
        } else if (sg->bit == 0x08 || sg->bit == 0x40) {
          if (alternate) set = (set & ~sg->bit) | (sg->bit == 0x08 ? 0x40 : 0x08);
          else if (rho < 1e-4) set &= ~sg->bit;
        }
        zlvparams_set_int(env, 2185, sg->mode);
        LocalSearchOptions o;
        mipheur5_default_options(env, &o);
        o.tune1 = 20000;
        o.tune2 = 8.0;
        o.target = 1e75;
        o.tune4 = 20.0;
        o.setup = 0;
        o.target_fraction = rho;
        o.keep_target = 0;
        o.start_mode = sg->mode;
        o.start_data = nullptr;
        int applicable = 1, found = 0;
        double obj = 1e75;
        int64_t moves = 0;
        st = mipheur5_run(env, copy->mipdata->search, copy, nodelp, copy->mipdata, &run, nullptr, &o, &applicable,
                          &found, &obj, 0, &cache, &moves);
        slot->moves = moves;
        if (st != 0) {
          sh->stop = 1;
          break;
        }
        if (!applicable) {
          if (slot->log != nullptr)
            message_printf(env, slot->log, "LS: Thread %4d: heuristic is not applicable\n", slot->thread);
          break;
        }
        MipIncumbentStore *gs = given->mipdata->search->incumbent;
        const double gsense = sense_of(given);
        if (!found) {
          rho /= 2;
          if (slot->log != nullptr && sh->display > 3) {
            if (mipincum_has_solution(gs) == 0)
              message_printf(env, slot->log, "LS: Thread %4d %s: fail (no solution)\n", slot->thread, sg->label);
            else
              message_printf(env, slot->log, "LS: Thread %4d %s: fail (best %f)\n", slot->thread, sg->label,
                             gsense * mipincum_get_objval(gs));
          }
          lock();
        } else {
          rho = rho < 0.05 ? 0.05 : 2 * rho;
          lock();
          if (sh->stop) break;
          MipIncumbentStore *cs = copy->mipdata->search->incumbent;
          if ((st = mipincum_read_x(env, cs, x.data())) != 0) {
            st = 0;
          } else {
            const double o2 = mipincum_get_objval(cs);
            const double cutoff = mipincum_get_cutoff_locked(env, gs);
            // The lines show objectives in the problem's own sense, as the
            // incumbent beside them (a maximisation would show o2 negated).
            if (cutoff <= o2) {
              if (slot->log != nullptr && sh->display > 2)
                message_printf(env, slot->log, "LS: Thread %4d %s: solution with objective %f (best %f)\n",
                               slot->thread, sg->label, gsense * o2, gsense * mipincum_get_objval(gs));
            } else {
              n = -1;
              if (slot->log != nullptr && sh->display > 1) {
                if (mipincum_has_solution(gs) == 0)
                  message_printf(env, slot->log, "LS: Thread %4d %s: solution with objective %f (first)\n",
                                 slot->thread, sg->label, gsense * o2);
                else
                  message_printf(env, slot->log, "LS: Thread %4d %s: solution with objective %f (previous %f)\n",
                                 slot->thread, sg->label, gsense * o2, gsense * mipincum_get_objval(gs));
              }
              int accepted = 0;
              if ((st = offer_checked(env, given, x.data(), true, &accepted)) != 0) {
                sh->stop = 1;
                break;
              }
              // A point the given problem refuses leaves the shared best as
              // it is: no thread could import that objective from the store.
              if (accepted) {
                sh->best = std::min(sh->best, o2);
                if (mipincum_get_update_count(gs) >= sh->intsollim) {
                  sh->stop = 1;
                  st = 104;
                  break;
                }
              }
            }
          }
        }
        bool import = false;
        if (sh->best < own_best) {
          own_best = sh->best;
          set = slot->strategies | ((slot->strategies & 0x80) != 0 ? 0x08 : 0);
          rho = 0.05;
          import = true;
        }
        if (slot->log != nullptr && sh->display > 1) {
          const uint64_t now = detmt_env_clock(env)->count;
          if (now > sh->last_line + 100000000ULL) {
            sh->last_line = now;
            const double secs = zeit_wallclock() - sh->start_time;
            const double ticks = detmt_count_to_ticks(now - sh->start_ticks);
            if (sh->best >= 1e75)
              message_printf(env, slot->log, "LS: Elapsed time = %.2f sec. (%.2f ticks) infeasible\n", secs, ticks);
            else
              message_printf(env, slot->log, "LS: Elapsed time = %.2f sec. (%.2f ticks) %f\n", secs, ticks,
                             gsense * sh->best);
          }
        }
        unlock();
        if (import && mipincum_read_x(env, gs, x.data()) == 0) {
          int accepted = 0;
          if ((st = offer_checked(env, copy, x.data(), false, &accepted)) != 0) {
            sh->stop = 1;
            break;
          }
        }
        if (++n > 4) break;
      }
    }();
  } catch (const std::bad_alloc &) {
    st = 1001;
    sh->stop = 1;
  }
  pass_barrier(false);
  unlock();
  if (cache != nullptr) mipheur5_free_state(env, &cache);
  slot->status = callback_map_lp_status_to_mip(st);
  slot->total_time = zeit_wallclock() - t0;
  if (announce && up && (g->mask & uint64_t(ZLVCB_CTX_THREAD_DOWN)) != 0)
    callback_invoke_ctx4(env, g->func, g->handle, &env->cb_context, 0);
  if (copy->mipdata != nullptr) beforelpheur_release_problem(env, copy, copy->mipdata->search, prepared);
  return 0;
}

// Thunk of a task start.
int ls_task(ZLVENV *env, void *data) {
  try {
    return mipheur5_ls_thread(env, data);
  } catch (const std::bad_alloc &) {
    static_cast<LsThreadSlot *>(data)->status = 1001;
    static_cast<LsThreadSlot *>(data)->shared->stop = 1;
  }
  return 0;
}

// MIP presolve of lp. *searched is the problem the threads search: the
// presolved problem (*presolved set) with MIP data, a search state and the
// given incumbent crushed into its store when it holds there; lp itself
// when presolve does not apply (off, or data it cannot take); none when
// presolve proved lp infeasible or unbounded or removed everything.
int presolve_for_run(ZLVENV *env, ZLVLP *lp, ZLVLP **searched, bool *presolved) {
  *searched = nullptr;
  *presolved = false;
  if (zlvparams_int_or(env, ZLV_PARAM_PREIND, 1) == 0) {
    *searched = lp;
    return 0;
  }
  // The presolve records hold unscaled data.
  int st = load_unscale(env, lp);
  if (st != 0) return st;
  // The run shows the presolve's messages (internal parameter 1043 at 1,
  // as the MIP optimiser shows them) whatever value an enclosing solve left
  // in the parameter; the presolve restores the parameter.
  st = preadv_mip_presolve(env, lp, nullptr, 0, nullptr, 1);
  const int a = st < 0 ? -st : st;
  if (a == 1101 || a == 1117) {
    preadv_freepresolve(env, lp);
    return 0;
  }
  if (st != 0) {
    preadv_freepresolve(env, lp);
    return st;
  }
  if (lp->presolve == nullptr) {
    *searched = lp;
    return 0;
  }
  ZLVLP *p = lp->presolve->presolved;
  if (p == nullptr) {
    preadv_freepresolve(env, lp);
    return 0;
  }
  st = p->mipdata == nullptr ? mip_resetmipdata(env, p) : 0;
  if (st == 0) st = preadv_prepare_caches(env, lp);
  if (st == 0 && p->mipdata->search == nullptr) st = mipsoln_setupsearch(env, p, 0, 0, nullptr);
  const MipSearchState *us = lp->mipdata->search;
  if (st == 0 && us->incumbent != nullptr && us->incumbent->record != nullptr &&
      mipincum_has_solution(us->incumbent) != 0) {
    const MipSolution &sol = us->incumbent->record->solution;
    const int32_t n = lp->lpdata->cols, pn = p->lpdata->cols;
    if (sol.x != nullptr && sol.x_len >= n) {
      std::vector<double> px(size_t(std::max(pn, 1)), 0.0);
      int accepted = 0, rows = 1;
      // A point presolve cut off (not optimal) is not carried over; the
      // crush takes quadratic rows, so they are checked too.
      int c = preadv_crushx_search(env, lp, sol.x, px.data());
      if (c == 0) c = mip_checkfeasibility(env, p, 2, nullptr, 0.0, px.data(), &rows);
      if (c == 0 && rows) c = offer_checked(env, p, px.data(), false, &accepted);
      if (c == 1001) st = 1001;
    }
  }
  if (st != 0) {
    preadv_freepresolve(env, lp);
    return st;
  }
  *searched = p;
  *presolved = true;
  return 0;
}

}  // namespace

int mipheur5_parallel_run(ZLVENV *env, ZLVLP *lp, int value) {
  (void)value;
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr) return 1004;
  const int32_t disp = zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 2);
  ZLVCHNL *log = disp >= 1 ? env_results_channel(env) : nullptr;
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  LsShared shared{{0}, 1e75, detmt_env_clock(env)->count, detmt_env_clock(env)->count, zeit_wallclock(),
                  disp, zlvparams_long_or(env, ZLV_PARAM_INTSOLLIM, INT64_MAX)};
  if (lp->mipdata == nullptr && (st = mip_resetmipdata(env, lp)) != 0) return st;
  if (lp->mipdata->search == nullptr && (st = mipsoln_setupsearch(env, lp, 0, 0, nullptr)) != 0) return st;
  ZLVLP *searched = nullptr;
  bool presolved = false;
  if ((st = presolve_for_run(env, lp, &searched, &presolved)) != 0) return st;
  if (searched == nullptr) {
    // Presolve decided the problem or left nothing to search: the MIP
    // optimiser settles it.
    return stubs_run_mipopt(env, lp, nullptr);
  }
  MipSearchState *gstate = searched->mipdata->search;
  if (mipincum_has_solution(gstate->incumbent) != 0) shared.best = mipincum_get_objval(gstate->incumbent);
  const int locked = par_team_lock(env);
  const int32_t T = env->team_context != nullptr ? int32_t(std::max<uint32_t>(1, par_team_thread_count(env))) : 1;
  if (log != nullptr) message_printf(env, log, "LS: Starting local search on %d threads\n", T);
  std::vector<LsThreadSlot> slots(static_cast<size_t>(T));
  std::vector<ZLVENV *> children(static_cast<size_t>(T), nullptr);
  LsBarrier barrier{};
  bool barrier_made = false;
  for (int32_t k = 0; k < T && st == 0; ++k) {
    if ((st = mip_childenv_open(env, MIPCHILD_SUBPROFILE | 3, &children[size_t(k)])) != 0) break;
    LsThreadSlot &s = slots[size_t(k)];
    s = LsThreadSlot{};
    s.team = env->team_context != nullptr ? mt_thread_team(env->team_context) : nullptr;
    s.given = searched;
    int cs = 0;
    s.copy = load_clone_problem_for_node(children[size_t(k)], searched, 1, &cs);
    if (s.copy == nullptr) st = cs != 0 ? cs : 1001;
    s.log = log;
    s.presolved = presolved ? 1 : 0;
    s.thread = k;
    s.callback = k != 0;
    s.shared = &shared;
    s.strategies = 0x83;
  }
  const bool ran = st == 0;
  if (st == 0 && env->team_context != nullptr) {
    barrier_made = mt_condmutex_init(&barrier.cm) == 0;
    barrier.count = T;
    barrier.active = barrier_made;
    for (LsThreadSlot &s : slots) s.barrier = barrier_made ? &barrier : nullptr;
    if (locked == 0) par_team_unlock(env);
    for (int32_t k = T - 1; k >= 0; --k) {
      LsThreadSlot &s = slots[size_t(k)];
      const int rc = par_start_async(env, ls_task, children[size_t(k)], &s, 1, 0, k == 0 ? 1 : 0, &s.task);
      if (rc != 0) {
        shared.stop = 1;
        if (barrier_made) {
          pthread_mutex_lock(&barrier.cm.mutex);
          barrier.count = -1;
          barrier.released = 1;
          pthread_cond_broadcast(&barrier.cm.cond);
          pthread_mutex_unlock(&barrier.cm.mutex);
        }
        st = rc;
        break;
      }
      s.started = 1;
    }
    for (LsThreadSlot &s : slots)
      if (s.started) {
        par_join(env, s.task);
        s.task = nullptr;
        s.started = 0;
      }
  } else {
    if (locked == 0) par_team_unlock(env);
    if (st == 0) mipheur5_ls_thread(children[0], &slots[0]);
  }
  int run = 0;
  if (st == 0) {
    for (const LsThreadSlot &s : slots) {
      if (run == 0) run = s.status;
      else if (ouris_is_error_code(s.status) && !ouris_is_error_code(run)) run = s.status;
    }
    // The best point of the presolved search goes onto the problem.
    if (presolved && mipincum_has_solution(gstate->incumbent) != 0) {
      const int ps = mippreso_postsolve(env, lp);
      if (ps != 0 && ps != 1217) run = ps;
    }
    const bool inc = mipincum_has_solution(lp->mipdata->search->incumbent) != 0;
    int32_t solstat = inc ? 113 : 114;
    int ret = 0;
    if (run == 0 || run == 13 || run == 113 || run == 114) solstat = inc ? 113 : 114;
    else if (run == 11 || run == 107 || run == 108) solstat = inc ? 107 : 108;
    else if (run == 25 || run == 131 || run == 132) solstat = inc ? 131 : 132;
    else if (run == 104) solstat = 104;
    else ret = run;
    lp->solstat = solstat;
    st = ret;
  }
  // The statistics follow every run that started its threads, also one
  // whose task start failed.
  if (ran && log != nullptr) {
    message_printf(env, log, "\n");
    message_printf(env, log, "LS: Thread stats  %15s  %10s  %10s\n", "moves", "total time", "wait time");
    for (const LsThreadSlot &s : slots)
      message_printf(env, log, "LS: Thread %4d:  %15lld  %10.3f  %10.3f\n", s.thread, (long long)s.moves,
                     s.total_time, s.wait_time);
  }
  for (int32_t k = 0; k < T; ++k) {
    if (slots[size_t(k)].copy != nullptr) load_freeprob(children[size_t(k)], &slots[size_t(k)].copy);
    if (children[size_t(k)] != nullptr) mip_childenv_close(env, &children[size_t(k)]);
  }
  // The presolved problem and its search go with the run.
  if (presolved) preadv_freepresolve(env, lp);
  if (st == 0 || !ouris_is_error_code(st)) {
    const int r = mipstart_from_solutions(env, lp);
    if (st == 0) st = r;
  }
  if (barrier_made) mt_condmutex_destroy(&barrier.cm);
  return st;
}

namespace {

struct EntryArgs {
  ZLVLP *lp;
  int value;
};

int entry_thunk(ZLVENV *env, ParallelCall *call) {
  auto *a = static_cast<EntryArgs *>(call->args);
  return mipheur5_parallel_run(env, a->lp, a->value);
}

}  // namespace

int mipheur5_parallel_entry(ZLVENV *env, ZLVLP *lp, int value) {
  if (env == nullptr || lp == nullptr) return 1004;
  if (env->team_context != nullptr) return mipheur5_parallel_run(env, lp, value);
  int32_t n = zlvparams_int_or(env, ZLV_PARAM_THREADS, 0);
  if (n <= 0) n = par_core_count(env);
  EntryArgs args{lp, value};
  ParallelCall call{lp, 1, &args};
  return par_run_parallel(env, &call, entry_thunk, std::max(n, 1), par_is_deterministic(env));
}
