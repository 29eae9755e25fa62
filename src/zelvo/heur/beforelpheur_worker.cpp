// Before-LP heuristics on worker threads: the launch beside the root
// set-up, the workers that take stages from the shared queue and exchange
// solutions with a shared search state, and the join that hands what they
// found to the problem.
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "zelvo/env/callback.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/mip/callback_invoke.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/beforelpheur.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mipparroot.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/mt.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvlock.h"
#include "zelvo/runtime/zlvsys.h"

struct BeforeLpWorkers;

namespace {

struct BeforeLpWorker {
  BeforeLpWorkers *all;
  int32_t index;
  ZLVENV *env;  // the worker's child environment
  int32_t status;
  int32_t started;
};

}  // namespace

// The worker array and what its members share; one per launch.
struct BeforeLpWorkers {
  ZLVENV *master;
  ZLVLP *orig;
  ZLVLP *lp;
  MtTeam *team;  // the master's thread team: its ordered lock guards the queue
  int32_t n;
  int32_t mode;  // hidden 2190
  int32_t polish;
  int64_t sollimit;
  TimerRecord timer;
  BeforeLpStageQueue *queue;
  MipSearchState *shared;
  BeforeLpWorker *workers;
  MtTeam **handles;  // n + 1 slots, the last one for the root set-up
  // Guarded by sync: the set-up barrier and the start word.
  pthread_mutex_t mutex;
  pthread_cond_t cond;
  int32_t sync_ready;
  int32_t running;
  uint64_t max_ticks;
  int32_t start;
  // Guarded by the queue lock.
  int32_t slot;        // -1 nobody; 0..n-1 a worker ended the solve; n the root set-up ended first
  int32_t completion;  // the status with which a worker ended the solve
};

namespace {

constexpr double kNone = 1e75;

double objective_of(const MipSearchState *s) {
  return s != nullptr && s->incumbent != nullptr && mipincum_has_solution(s->incumbent) != 0
             ? mipincum_get_sol_objective(s->incumbent)
             : kNone;
}

const GenericCallback *generic_of(ZLVLP *lp) {
  const GenericCallback *g = callback_problem_generic(lp);
  return g != nullptr && g->func != nullptr ? g : nullptr;
}

bool wants(const GenericCallback *g, int64_t ctx) { return g != nullptr && (g->mask & uint64_t(ctx)) != 0; }

// Solutions in both directions between a worker's state and the shared
// one, under the queue lock held by the caller and the shared state's
// write lock (tried first; a blocking wait is added to the environment's
// lock-wait seconds). *p gets the shared objective read first; before a
// stage the stores are merged only when the two objectives differ.
int exchange(ZLVENV *env, BeforeLpWorkers *W, MipSearchState *priv, double g, double *p, bool always) {
  MipSearchState *S = W->shared;
  const bool locked = S->access_ready && zlvlock_rw_wrlock(env, &S->access) == 0;
  *p = objective_of(S);
  if (always || *p != g) mipincum_merge(env, priv->incumbent, S->incumbent);
  S->info.heur_flags |= priv->info.heur_flags;
  const int st = mipopt_worker_progress_cb(env, priv, W->lp, S);
  mipincum_list_append(env, S->incumbent, priv->incumbent);
  if (locked) zlvlock_rw_unlock(&S->access);
  return st;
}

// A failed set-up passes too, with its ticks: the launch never waits for
// it and the root set-up still starts after it in deterministic time.
void barrier_pass(BeforeLpWorkers *W, ZLVENV *env) {
  pthread_mutex_lock(&W->mutex);
  if (env->team_context != nullptr) {
    const uint64_t own = mt_clock_load(mt_thread_clock(env->team_context));
    if (own != MT_COUNT_NONE) W->max_ticks = std::max(W->max_ticks, own);
  }
  if (--W->running <= 0) pthread_cond_broadcast(&W->cond);
  pthread_mutex_unlock(&W->mutex);
}

// Binaries at least as many as the working columns (a ranged row's
// column counts too).
bool all_binary(const ZLVLP *lp, const MipSearchState *s) { return s->nbin >= lp->lpdata->wcols; }

bool pure_binary(const ZLVLP *lp, const MipSearchState *s) {
  return all_binary(lp, s) && !ouris_is_miqcp(lp) && !ouris_is_miqp(lp);
}

// Claims the completion for worker k with status w when nobody has; under
// the queue lock. 1 when claimed.
bool claim(BeforeLpWorkers *W, int32_t k, int w) {
  if (W->polish != 1 || W->mode != 0 || W->slot != -1) return false;
  // Stores of the slot are atomic: sub-solves read it without the lock.
  std::atomic_ref<int32_t>(W->slot).store(k, std::memory_order_release);
  W->completion = w;
  W->handles[k] = nullptr;
  return true;
}

// Takes the next stage; 1 with *code and *value, 0 when the worker is to
// leave (queue dry or lock refused).
int take_stage(ZLVENV *env, BeforeLpWorkers *W, uint32_t *code, double *value) {
  BeforeLpStageQueue *q = W->queue;
  const int det = env->team_context != nullptr && mt_team_is_deterministic(env->team_context);
  uint64_t step = 1;
  if (par_lock(env, W->team) != 0) return 0;
  while (q->head >= q->tail && q->in_progress > 0) {
    par_unlock(env, W->team);
    if (det) {
      DetClock *c = mt_thread_clock(env->team_context);
      mt_clock_store(c, mt_clock_load(c) + step);
      if (step < (uint64_t(1) << 31)) step *= 2;
    } else {
      // The queue is read again under the lock: its counts change under
      // the lock only.
      sched_yield();
    }
    if (par_lock(env, W->team) != 0) return 0;
  }
  const int got = beforelpheur_queue_take(q, code, value);
  par_unlock(env, W->team);
  return got;
}

void stage_done(ZLVENV *env, BeforeLpWorkers *W) {
  // The count is lowered even when the lock is refused: nobody may wait
  // for a stage that nobody runs.
  if (par_lock(env, W->team) == 0) {
    --W->queue->in_progress;
    par_unlock(env, W->team);
  } else {
    std::atomic_ref<int32_t>(W->queue->in_progress).fetch_sub(1);
  }
}

int worker_body(ZLVENV *env, BeforeLpWorker *me) {
  BeforeLpWorkers *W = me->all;
  int st = 0;
  bool reached = false;
  ZLVLP *copy = nullptr;
  MipSearchState *priv = nullptr;
  // Set-up: a private copy of the problem and of the shared state. The
  // clones read the shared state one worker at a time. A throwing work
  // array ends the set-up with 1001: the worker still passes the start
  // barrier, so the launch never waits for it.
  try {
    copy = mipopt_worker_problem(env, W->lp, &st);
    if (st == 0 && copy->solnpool == nullptr) st = solpool_ensure(&copy->solnpool, env, copy, 0);
    if (st == 0) {
      pthread_mutex_lock(&W->mutex);
      try {
        priv = mipsoln_clonesearchstate(env, env, copy, W->shared, 0, &st);
      } catch (const std::bad_alloc &) {
        st = 1001;
      }
      pthread_mutex_unlock(&W->mutex);
      if (priv == nullptr && st == 0) st = 1001;
    }
    if (st == 0 && priv->cutpool1 == nullptr) st = mipcpool_newpool(env, std::max(priv->prop_rows, 0), 1, &priv->cutpool1);
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  reached = st == 0;
  barrier_pass(W, env);
  if (st == 0) {
    pthread_mutex_lock(&W->mutex);
    while (W->start == 0) pthread_cond_wait(&W->cond, &W->mutex);
    const int32_t go = W->start;
    pthread_mutex_unlock(&W->mutex);
    if (go < 0) reached = false;
  }
  const GenericCallback *g = generic_of(W->lp);
  bool open = false;
  int32_t k = me->index;
  while (st == 0 && reached) {
    const double G = objective_of(priv);
    uint32_t K = 0;
    double V = 0.0;
    if (!take_stage(env, W, &K, &V)) break;
    if (wants(g, ZLVCB_CTX_THREAD_UP)) {
      st = callback_invoke_ctx2(env, g->func, g->handle, &env->cb_context, 0);
      if (st != 0) {
        stage_done(env, W);
        break;
      }
      // Kept (a context the callback did not ask for): only a callback that
      // wants the thread-down context is owed one when the worker leaves.
      open = wants(g, ZLVCB_CTX_THREAD_DOWN);
    }
    double P = kNone;
    if (par_lock(env, W->team) != 0) {
      stage_done(env, W);
      break;
    }
    st = exchange(env, W, priv, G, &P, false);
    par_unlock(env, W->team);
    int flag = 0;
    // A stage whose work array throws ends the worker with 1001; its copy
    // is freed below.
    try {
      if (st == 0) st = beforelpheur_run_stage(env, W->orig, copy, priv, int32_t(K), &V, &W->timer, &flag);
    } catch (const std::bad_alloc &) {
      st = 1001;
    }
    const double T = objective_of(priv);
    bool claimed = false;
    if (st == 0 && T < G) {
      if (par_lock(env, W->team) != 0) {
        stage_done(env, W);
        break;
      }
      st = exchange(env, W, priv, G, &P, true);
      int w = 0;
      if (st == 113 || st == 114) w = st;
      else if (st == 0) {
        const int c = heurmgr_check_stop(env, copy, priv, W->sollimit);
        if (c == 101 || c == 102 || c == 104) w = c;
      }
      claimed = w != 0 && claim(W, k, w);
      par_unlock(env, W->team);
      if (claimed) {
        stage_done(env, W);
        st = par_abort_team_locked(env, W->n + 1, W->handles);
        break;
      }
    }
    if (wants(g, ZLVCB_CTX_THREAD_DOWN)) {
      callback_invoke_ctx4(env, g->func, g->handle, &env->cb_context, 0);
      open = false;
    }
    if (st == 0) {
      if (P > T) {
        const int Q = pure_binary(copy, priv) ? 1 : 0;
        st = beforelpheur_enqueue_improvers(env, W->queue, Q);
      }
      if (st == 0 && (K == 10 || K == 19) && all_binary(copy, priv) && T < kNone) {
        const double p = zlvparams_dbl_or(env, 2184, 0.0);
        bool again = true;
        if (P > T) V = std::min(p, 2 * V);
        else if (V >= 0.01) V *= 0.5;
        else again = false;
        if (again) st = beforelpheur_enqueue(env, W->queue, K, &V);
      }
    }
    stage_done(env, W);
  }
  if (open) callback_invoke_ctx4(env, g->func, g->handle, &env->cb_context, 0);
  if ((st == 113 || st == 114) && par_lock(env, W->team) == 0) {
    const bool claimed = claim(W, k, st);
    par_unlock(env, W->team);
    if (claimed) (void)par_abort_team_locked(env, W->n + 1, W->handles);
  }
  if (copy != nullptr && copy->mipdata != nullptr) copy->mipdata->search = nullptr;
  if (priv != nullptr) mipsoln_freesearchstate(env, &priv);
  if (copy != nullptr) load_freeprob(env, &copy);
  if (par_lock(env, W->team) == 0) {
    W->handles[k] = nullptr;
    par_unlock(env, W->team);
  }
  return st;
}

int worker_task(ZLVENV *env, void *data) {
  auto *me = static_cast<BeforeLpWorker *>(data);
  try {
    me->status = worker_body(env, me);
  } catch (const std::bad_alloc &) {
    me->status = 1001;
  }
  return 0;
}

// Frees what the launch still owns; with tick counting suspended.
void beforelpheur_free_workers(ZLVENV *env, BeforeLpWorkers **wp) {
  BeforeLpWorkers *W = *wp;
  if (W == nullptr) return;
  DetUncostedScope uncosted(env);
  for (int32_t k = 0; k < W->n; ++k)
    if (W->workers[k].env != nullptr) env_unlink_child(env, &W->workers[k].env);
  beforelpheur_free_queue(env, &W->queue);
  if (W->shared != nullptr) mipsoln_freesearchstate(env, &W->shared);
  if (W->sync_ready) {
    pthread_cond_destroy(&W->cond);
    pthread_mutex_destroy(&W->mutex);
  }
  zlvsys_free(env->allocator, wp);
}

// Which stages the workers start with.
int fill_queue(ZLVENV *env, BeforeLpWorkers *W, int f1) {
  BeforeLpStageQueue *q = W->queue;
  MipSearchState *s = W->lp->mipdata->search;
  const ZLVLP *lp = W->lp;
  int st = 0;
  auto put = [&](uint32_t code, const double *v) {
    if (st == 0) st = beforelpheur_enqueue(env, q, code, v);
  };
  if (zlvparams_int_or(env, 2187, 1) != 0) put(12, nullptr);
  if (s->incumbent != nullptr && mipincum_has_solution(s->incumbent) != 0 && st == 0)
    st = beforelpheur_enqueue_improvers(env, q, pure_binary(lp, s) ? 1 : 0);
  if (f1) put(4, nullptr);
  put(3, nullptr);
  put(2, nullptr);
  if (zlvparams_int_or(env, 2142, 1) != 0) put(5, nullptr);
  const bool ls = (zlvparams_int_or(env, 2182, 3) & 1) != 0;
  const double p = zlvparams_dbl_or(env, 2184, 0.0), m = -3.0 - p;
  if (ls) {
    put(9, &p);
    put(10, &m);
  }
  put(14, nullptr);
  const int32_t cols = lp->lpdata->cols;
  if ((s->nbin < 0 || s->nbin == cols) && (s->nrows_eq < 0 || s->nrows_eq == s->prop_rows)) {
    put(15, nullptr);
    put(16, nullptr);
    put(17, nullptr);
  }
  if (zlvparams_int_or(env, 2194, 1) != 0) {
    put(7, nullptr);
    put(8, nullptr);
  }
  put(13, nullptr);
  const int32_t start = zlvparams_int_or(env, 2185, 0);
  if (ls && (start == 0 || start == 1) && !ouris_is_miqcp(lp)) {
    put(18, &p);
    put(19, &m);
  }
  if (s->nbin < 0 || double(s->nbin) >= 0.9 * cols)
    for (uint32_t c = 22; c <= 27; ++c) put(c, nullptr);
  put(28, nullptr);
  return st;
}

// Sub-solves of a worker's stages stop once the launch has ended: what
// they would find can no longer reach the shared state.
int launch_over(ZLVENV *, void *handle) {
  const auto *W = static_cast<const BeforeLpWorkers *>(handle);
  return std::atomic_ref<const int32_t>(W->slot).load(std::memory_order_acquire) != -1 ? 1 : 0;
}

int open_child(ZLVENV *env, BeforeLpWorkers *W, ZLVENV **out) {
  int st = 0;
  ZLVENV *c = env_open_child(env, 0, &st);
  if (c == nullptr) return st != 0 ? st : 1001;
  c->terminate_func = launch_over;
  c->terminate_handle = W;
  if (W->mode == 0) env_copy_selected_params(c, env);
  zlvparams_set_int(c, ZLV_PARAM_SCRIND, 0);
  zlvparams_set_int(c, ZLV_PARAM_MIPDISPLAY, 0);
  zlvparams_set_dbl(c, ZLV_PARAM_CUTLO, zlvparams_dbl_or(env, ZLV_PARAM_CUTLO, -1e75));
  zlvparams_set_dbl(c, ZLV_PARAM_CUTUP, zlvparams_dbl_or(env, ZLV_PARAM_CUTUP, 1e75));
  if ((zlvparams_int_or(env, 2182, 3) & 1) != 0) {
    zlvparams_set_long(c, 2183, zlvparams_long_or(env, 2183, 0));
    zlvparams_set_dbl(c, 2184, zlvparams_dbl_or(env, 2184, 0.0));
    zlvparams_set_int(c, 2185, zlvparams_int_or(env, 2185, 0));
    zlvparams_set_int(c, 2192, zlvparams_int_or(env, 2192, 1));
    zlvparams_set_int(c, 2193, zlvparams_int_or(env, 2193, 1));
  }
  ZLVENV *own = c->cb_context.env;
  c->cb_context = env->cb_context;
  c->cb_context.env = own;
  c->cb_context.search = nullptr;
  c->cb_context.flags |= 0x10;
  zlvparams_set_long(c, 2189, zlvparams_long_or(env, 2189, 0) | 0x1000);
  *out = c;
  return 0;
}

// Root first: every solution the shared store keeps, the last of its
// history first and its incumbent last, is offered to the problem's store
// and pool; each one taken gets its node-log line.
int offer_into(ZLVENV *env, BeforeLpWorkers *W) {
  MipSearchState *P = W->lp->mipdata != nullptr ? W->lp->mipdata->search : nullptr;
  MipSearchState *S = W->shared;
  if (P == nullptr || P->incumbent == nullptr || S == nullptr || S->incumbent == nullptr) return 0;
  MipWorkerContext *w = W->lp->mipdata->worker;
  auto *pool = static_cast<SolutionPool *>(P->pool);
  int st = 0;
  MipSolution *sol = nullptr;
  auto offer = [&]() {
    int accepted = 0;
    st = mipincum_offer_solution(P->incumbent, env, W->lp, pool, sol, 0, 0, &accepted);
    mipincum_solution_free(env, &sol);
    if (st == 0 && accepted && w != nullptr && W->lp->presolved != nullptr)
      st = mipnodelog_node(env, P->nodelog, P, w, W->lp->presolved, nullptr, objective_of(P), 1,
                           P->stats.lp_iterations, 1);
  };
  if (mipincum_has_solution(S->incumbent) != 0) {
    for (int32_t k = mipincum_get_history_fill(S->incumbent) - 1; k >= 0 && st == 0; --k) {
      st = mipincum_copy_solution(env, S->incumbent, k, &sol);
      if (st == 0) offer();
    }
  }
  if (st == 0 && mipincum_get_sol_valid(S->incumbent) != 0) {
    st = mipincum_copy_solution_ext(env, S->incumbent, 0, &sol);
    if (st == 0) offer();
  }
  mipincum_solution_free(env, &sol);
  if (st != 0) return st;
  mipincum_list_append(env, P->incumbent, S->incumbent);
  P->info.heur_flags |= S->info.heur_flags;
  return 0;
}

// A worker ended the solve: the shared state becomes the problem's search
// state, marked as taken over, and the root set-up's node LP and worker
// context go. The shared state was cloned without a solution pool, and the
// run's statistics record and the node log's counters belong to the
// problem's state: they move to it first, else the solve would end without
// the solutions the pool kept, its statistics or its log's totals.
int take_over(ZLVENV *env, BeforeLpWorkers *W) {
  ZLVLP *lp = W->lp;
  MipData *md = lp->mipdata;
  MipSearchState *S = W->shared;
  if (md == nullptr || S == nullptr) return 0;
  if (MipSearchState *P = md->search; P != nullptr) {
    if (S->pool == nullptr) {
      S->pool = P->pool;
      P->pool = nullptr;
    }
    S->runstats = P->runstats;
    P->runstats = nullptr;
    if (S->nodelog != nullptr && P->nodelog != nullptr) {
      const int st = mipnodelog_copy_progress(env, S->nodelog, P->nodelog);
      if (st != 0) return st;
    }
    mipsoln_freesearchstate(env, &md->search);
  }
  S->taken_over = 1;
  md->search = S;
  W->shared = nullptr;
  load_free_presolve_link(env, lp);
  mip_freeworkerctx(env, &md->worker, lp->lpdata->wcols);
  return 0;
}

}  // namespace

void beforelpheur_set_go(BeforeLpWorkers *W, int32_t value) {
  if (W == nullptr) return;
  pthread_mutex_lock(&W->mutex);
  W->start = value;
  pthread_cond_broadcast(&W->cond);
  pthread_mutex_unlock(&W->mutex);
}

int beforelpheur_root_done(ZLVENV *env, BeforeLpWorkers *W) {
  if (W == nullptr) return 0;
  int st = par_lock(env, W->team);
  if (st != 0) return st;
  const bool first = W->slot == -1;
  if (first) std::atomic_ref<int32_t>(W->slot).store(W->n, std::memory_order_release);
  W->handles[W->n] = nullptr;
  par_unlock(env, W->team);
  if (!first) return 0;
  // The workers are marked stopped under the lock they take, the lock of
  // the master's team, so that where each one stops follows the clocks;
  // inside the root set-up's own team that is its parent's lock.
  MtTeam *own = env->team_context != nullptr ? mt_thread_team(env->team_context) : nullptr;
  if (own != W->team && own != nullptr && mt_team_parent(own) == W->team)
    return par_abort_team_locked(env, W->n + 1, W->handles);
  par_abort_team(env, W->n + 1, W->handles);
  return 0;
}

int beforelpheur_take_status(BeforeLpWorkers *W) {
  if (W == nullptr) return 0;
  ZLVENV *env = W->master;
  const int st = beforelpheur_root_done(env, W);
  if (st != 0) return st;
  return W->slot >= 0 && W->slot < W->n ? W->completion : 0;
}

int beforelpheur_join(ZLVENV *env, ZLVLP *lp, int *root_ended, BeforeLpWorkers **wp) {
  BeforeLpWorkers *W = *wp;
  if (W == nullptr) return 0;
  (void)lp;  // the workers' own record names the problem
  int st = 0;
  {
    DetUncostedScope uncosted(env);
    if (W->slot >= 0 && W->slot < W->n) {
      st = take_over(env, W);
      if (st == 0) st = W->completion;
      if (root_ended != nullptr) *root_ended = 1;
    } else if (W->slot == W->n) {
      st = offer_into(env, W);
      if (st == 0 && W->n > 0) {
        const int f = W->workers[0].status;
        if ((f >= 1000 || f <= -1000) && f != 9034 && f != -9034) st = f;
      }
    }
    // A worker that ran out of memory fails the call whatever else ended
    // the launch: its stages may have stopped half-way.
    for (int32_t k = 0; k < W->n && std::abs(st) < 1000; ++k)
      if (W->workers[k].status == 1001 || W->workers[k].status == -1001) st = 1001;
  }
  beforelpheur_free_workers(env, wp);
  return st;
}

namespace {

struct RootTask {
  BeforeLpHook hook;
  void *record;
  int status;
  int ran;
};

int root_task(ZLVENV *env, void *data) {
  auto *t = static_cast<RootTask *>(data);
  t->ran = 1;
  try {
    t->status = t->hook(env, t->record);
  } catch (const std::bad_alloc &) {
    t->status = 1001;
  }
  return 0;
}

}  // namespace

uint64_t beforelpheur_ticks_past(uint64_t own, uint64_t maxt, uint32_t shift) {
  if (own > maxt) return 0;
  const uint32_t sh = shift & 63;
  const uint64_t gap = maxt - own + 1;
  // A gap cut down to whole units would leave the counter short of maxt
  // whenever the shift is not 0.
  return (gap >> sh) + ((gap & ((uint64_t(1) << sh) - 1)) != 0 ? 1 : 0);
}

int32_t beforelpheur_launch_workers(ZLVENV *env, ZLVLP *orig, ZLVLP *lp, const TimerRecord *timer, int f1,
                                    BeforeLpHook hook, void *record, int *root_ended, int *hook_called) {
  auto *rec = static_cast<RootSetupRecord *>(record);
  if (env->team_context == nullptr) return 0;
  // Kept (lost rows): the rows of a candidate callback's rejection on a
  // worker's copy reach at most the worker's private state, which dies
  // with it, so a point refused once with a row could later be taken
  // against that row. No workers start beside a candidate callback.
  if (const GenericCallback *cg = generic_of(lp); wants(cg, ZLVCB_CTX_CANDIDATE)) return 0;
  int32_t n = std::min<int32_t>(mipparroot_auxthreads(env, lp, zlvparams_int_or(env, ZLV_PARAM_STARTALG, 0), 1), 4);
  if (n <= 0) return 0;
  MipSearchState *state = lp->mipdata->search;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 3, sizeof(BeforeLpWorkers), int64_t(1), sizeof(BeforeLpWorker), int64_t(n),
                       sizeof(MtTeam *), int64_t(n) + 1))
    return 1001;
  auto *block = static_cast<char *>(zlvsys_calloc(env->allocator, 1, bytes));
  if (block == nullptr) return 1001;
  auto *W = reinterpret_cast<BeforeLpWorkers *>(block);
  W->workers = reinterpret_cast<BeforeLpWorker *>(block + sizeof(BeforeLpWorkers));
  W->handles = reinterpret_cast<MtTeam **>(block + sizeof(BeforeLpWorkers) + sizeof(BeforeLpWorker) * size_t(n));
  W->master = env;
  W->orig = orig;
  W->lp = lp;
  W->team = mt_thread_team(env->team_context);
  W->n = n;
  W->mode = zlvparams_int_or(env, 2190, 0);
  W->polish = mipopt_polish_trigger_set(env) == 0 ? 1 : 0;
  W->sollimit = zlvparams_long_or(env, ZLV_PARAM_INTSOLLIM, 9223372036800000000LL);
  if (timer != nullptr) W->timer = *timer;
  W->slot = -1;
  int st = 0;
  if (pthread_mutex_init(&W->mutex, nullptr) != 0) st = 1809;
  else if (pthread_cond_init(&W->cond, nullptr) != 0) {
    pthread_mutex_destroy(&W->mutex);
    st = 1809;
  } else {
    W->sync_ready = 1;
  }
  // The shared state starts as a copy of the problem's, without a pool.
  if (st == 0) {
    DetUncostedScope uncosted(env);
    const int32_t cap = zlvparams_int_or(env, ZLV_PARAM_SOLNPOOLCAPACITY, 2100000000);
    mipslvlp_setint_raw(env, ZLV_PARAM_SOLNPOOLCAPACITY, -1);
    W->shared = mipsoln_clonesearchstate(env, env, lp, state, 15, &st);
    mipslvlp_setint_raw(env, ZLV_PARAM_SOLNPOOLCAPACITY, cap);
    if (W->shared == nullptr && st == 0) st = 1001;
  }
  if (st == 0 && W->shared->incumbent != nullptr) st = mipincum_resize_history(env, W->shared->incumbent, 8);
  if (st == 0) st = beforelpheur_new_queue(env, &W->queue, W->team, n);
  if (st == 0) st = fill_queue(env, W, f1);
  for (int32_t k = 0; k < n && st == 0; ++k) {
    W->workers[k].all = W;
    W->workers[k].index = k;
    st = open_child(env, W, &W->workers[k].env);
  }
  if (st != 0) {
    beforelpheur_free_workers(env, &W);
    return st;
  }
  if (rec != nullptr) rec->workers = n;
  // Start: every worker makes its copies, then waits for the root set-up.
  const int locked = par_team_lock(env);
  W->running = n;
  for (int32_t k = 0; k < n; ++k) {
    MtTeam *h = nullptr;
    const int rc = par_start_async(env, worker_task, W->workers[k].env, &W->workers[k], 1, 0, 0, &h);
    if (rc != 0) {
      pthread_mutex_lock(&W->mutex);
      --W->running;
      pthread_mutex_unlock(&W->mutex);
      continue;
    }
    W->handles[k] = h;
    W->workers[k].started = 1;
  }
  MtTeam *joins[4] = {};
  for (int32_t k = 0; k < n; ++k) joins[k] = W->handles[k];
  pthread_mutex_lock(&W->mutex);
  while (W->running > 0) pthread_cond_wait(&W->cond, &W->mutex);
  const uint64_t maxt = W->max_ticks;
  pthread_mutex_unlock(&W->mutex);
  // The root set-up starts later in deterministic time than any set-up.
  if (DetClock *c = detmt_env_clock(env); c != nullptr && c->count != MT_COUNT_NONE && maxt >= c->count)
    detclock_charge(c, beforelpheur_ticks_past(c->count, maxt, c->shift));
  // The root set-up releases the workers when it begins and stops them
  // when it ends. It runs as a task of its own team, made of the calling
  // thread and every thread the team has idle, started under the team
  // lock it took for the workers' start: its team locks and the threads it
  // grants (parallel probing, the root LP) are its team's, and do not wait
  // for the clocks of the workers beside it. The task runs on the master's
  // own environment, where the set-up leaves its node LP and parameters.
  const GenericCallback *g = generic_of(lp);
  if (rec != nullptr) rec->heur = W;
  if (wants(g, ZLVCB_CTX_THREAD_DOWN) && W->mode != 2) {
    callback_invoke_ctx4(env, g->func, g->handle, &env->cb_context, 0);
    if (rec != nullptr) rec->callback_down = 1;
  }
  RootTask task{hook, record, 0, 0};
  int started = MT_NOT_ENOUGH_THREADS;
  if (locked == 0 && W->mode != 2) {
    const int64_t idle = par_team_idle_count(env);
    const uint32_t grant = uint32_t(std::clamp<int64_t>(idle, 0, 2099999999) + 1);
    MtTeam *none = nullptr;  // a waiting start leaves no handle
    // The banner of the set-up reports the threads beyond its own.
    if (rec != nullptr) rec->lp_threads = grant > 1 ? int32_t(std::min<uint32_t>(grant, 2099999999u)) : 0;
    started = par_start_async(env, root_task, env, &task, grant, 0, 1, &none);
  }
  if (locked == 0) par_team_unlock(env);
  if (!task.ran && W->mode != 2) {
    // The set-up could not start as a task of its own (a refused lock or
    // a failed start): the launch is abandoned, the workers leave without
    // a stage, and the entry runs the set-up on the calling thread.
    beforelpheur_set_go(W, -1);
    if (rec != nullptr) rec->lp_threads = 0;
    if (wants(g, ZLVCB_CTX_THREAD_UP)) (void)callback_invoke_ctx2(env, g->func, g->handle, &env->cb_context, 0);
    for (int32_t k = 0; k < n; ++k)
      if (joins[k] != nullptr) par_join(env, joins[k]);
    if (rec != nullptr) rec->heur = nullptr;
    st = beforelpheur_join(env, lp, root_ended, &W);
    if (lp->mipdata != nullptr && lp->mipdata->worker != nullptr)
      lp->mipdata->worker->threads = par_threads_for(env, 3, &lp->mipdata->worker->parallel_mode);
    return st;
  }
  // With hidden 2190 = 2 the set-up runs on the calling thread beside the
  // workers.
  if (!task.ran) task.status = hook(env, record);
  else if (task.status == 0 && started != 0) task.status = started;
  const int h = task.status;
  if (rec != nullptr) rec->status = h;
  *hook_called = 1;
  // Without the set-up's own steps the workers are released and stopped
  // here.
  if (W->start == 0) beforelpheur_set_go(W, -1);
  (void)beforelpheur_root_done(env, W);
  int back = 0;
  if (wants(g, ZLVCB_CTX_THREAD_UP) && W->mode != 2) back = callback_invoke_ctx2(env, g->func, g->handle, &env->cb_context, 0);
  for (int32_t k = 0; k < n; ++k)
    if (joins[k] != nullptr) par_join(env, joins[k]);
  st = beforelpheur_join(env, lp, root_ended, &W);
  if (rec != nullptr) rec->heur = nullptr;
  // The set-up counted its threads while the workers held some.
  if (lp->mipdata != nullptr && lp->mipdata->worker != nullptr)
    lp->mipdata->worker->threads = par_threads_for(env, 3, &lp->mipdata->worker->parallel_mode);
  if (st == 0 && back != 0) st = back;
  if (rec != nullptr && (h == 9034 || h == -9034) && root_ended != nullptr) *root_ended = 1;
  return st;
}
