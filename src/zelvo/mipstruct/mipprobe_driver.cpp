// The probing driver: candidates and their order, the adaptive work budget,
// the candidate loop, progress and summary lines, and the deterministic
// multi-worker form (private views, passes, merges in worker order).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/callback_invoke.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipbrbound.h"
#include "zelvo/mip/mipdbagg.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipcoverprobe.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/mipstruct/mipgublink.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipstruct/mipknap.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/mipstruct/mipprobe.h"
#include "zelvo/mipstruct/mipprobe_view.h"
#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/mt.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvlock.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/binvert.h"

namespace {

std::atomic<int32_t> g_forced_workers{0};
// Per thread: sub-MIP searches of worker threads probe at the same time.
thread_local ProbeRunStats g_last{};

struct ProbeContext;
struct ParallelRun;

// An array of n entries without initial values.
template <class T>
struct Scratch {
  std::unique_ptr<T[]> p;
  T *make(size_t n) {
    p.reset(new T[n]);
    return p.get();
  }
};

// One worker: its environment, view, lists, queues and counters.
struct ProbeWorker {
  ZLVENV *env = nullptr;
  ProbeContext *ctx = nullptr;
  ParallelRun *run = nullptr;  // several workers only
  int32_t index = 0;
  ProbeView view{};
  ProbeLists lists{};
  ProbeQueues queues{};
  ProbeDeductions ded{};
  ProbeRowSlacks slacks{};
  // Scratch written before it is read: left unset, so that a worker's
  // set-up does not touch pages its probes may never reach.
  Scratch<int32_t> ded_col;
  Scratch<char> ded_sense;
  Scratch<double> ded_val;
  Scratch<int32_t> sl_row, sl_trig;
  Scratch<double> sl_val;
  std::vector<int32_t> scratch;
  // Private copies (several workers only).
  DetClock sink{};
  std::vector<double> lb, ub, minact, maxact;
  std::vector<int32_t> mininf, maxinf;
  std::vector<char> sense;
  CliqueTable *cliques = nullptr;
  ImplicationTable *impl = nullptr;
  AggForest *forest = nullptr;
  // Own copies of the clause states and room for their bound events.
  ConflictState *rcstate = nullptr;
  ConflictState *cstate = nullptr;
  IndexQueue cevents{};
  std::vector<int32_t> cev_marks;
  Scratch<int32_t> cev_ring, ckeep;
  Scratch<double> cold, ckeepval;
  // Loop state.
  int32_t cursor = 0;
  double L = 0;
  int64_t probes = 0;
  int64_t F = 0, T = 0, S = 0;
  int32_t active = 1;
  int status = 0;
  uint64_t last_time_check = 0;
  // Fixed numerator of the adaptive factor (several workers), or < 0.
  double num_fixed = -1;
};

struct ProbeContext {
  ZLVENV *env;
  ZLVLP *lp;
  MipSearchState *st;
  const double *lp_values;
  int32_t level;
  int32_t mode;
  int32_t n, m;
  int32_t workers;
  std::vector<int32_t> cand;
  double budget;
  int64_t clique_limit;
  int32_t allow_sense;
  int32_t has_incumbent;
  int32_t display;
  TimerRecord *timer;
  TimerRecord disp;
  uint64_t last_report;
  uint64_t last_time_check;
  double probetime;
  double probedettime;
  int64_t probes = 0, F = 0, T = 0, S = 0;
  int64_t passes = 0;
  double work_max = 0;
  int32_t *lp_marks = nullptr;  // mode 1: candidates already probed at this root
};

// Entries of an aggregation forest.
int32_t forest_entries(const AggForest *f) { return mipdbagg_count(f); }

// The informational callback with the progress value, then the problem's
// generic callback in its local-progress context when it is registered for
// it (mode 0, worker 0). Solutions it posts go to the incumbent store.
int progress_callbacks(ZLVENV *env, ProbeContext *c, double progress, int force) {
  int s = mipbbusr_infocallback(env, c->lp, c->st, nullptr, 0, 0, progress, 107, 1, &c->last_report, force);
  return s != 0 ? s : callback_invoke_local_progress(env, c->lp, c->st);
}

int mipprobe_loop(ProbeContext *c, ProbeWorker *w, int32_t stride) {
  ZLVENV *env = w->env;
  ProbeView *v = &w->view;
  const int32_t n = c->n, ncand = int32_t(c->cand.size());
  double O = 1e75;
  int status = 0;
  DetClock *clock = detmt_env_clock(env);
  while (w->cursor < ncand && c->budget * O > w->L) {
    const int32_t cand = c->cand[size_t(w->cursor)];
    if (!(v->lb[cand] > 0.5 || v->ub[cand] < 0.5)) {
      // The caller's timer is read on the caller's environment only: a
      // child's deterministic time runs on another offset. A stop there
      // ends every worker's passes through the work maximum.
      if (c->probetime < 1e75 && c->timer != nullptr && w->index == 0) {
        const uint64_t now = clock->count;
        if (now - w->last_time_check > 10000000) {
          if (zeit_elapsed(env, c->timer) > c->probetime) {
            w->L = 1e75;
            break;
          }
          w->last_time_check = now;
        }
      }
      if (c->probedettime < 1e75 && c->timer != nullptr && w->index == 0 &&
          zeit_ticks_elapsed(env, c->timer) > c->probedettime) {
        w->L = 1e75;
        break;
      }
      if (w->index == 0) {
        if (c->mode == 0) {
          status = progress_callbacks(env, c, double(w->cursor) / double(ncand), 0);
          if (status != 0) break;
        }
        // The termination test walks the caller's environments and their
        // callbacks: worker 0 runs it, and its stop ends the others' passes.
        if ((status = callback_check_termination_mip(env)) != 0) break;
        if (c->display != 0 && zeit_ticks_interval_passed(env, &c->disp, 10000.0) != 0) {
          ZLVCHNL *ch = env_results_channel(env);
          message_printf(env, ch, "Elapsed time = %.2f sec. (%.2f ticks) for %.0f%% of probing",
                         zeit_elapsed(env, &c->disp), zeit_ticks_elapsed(env, &c->disp),
                         double(w->cursor) * 100.0 / double(ncand));
          if (w->F != 0) message_printf(env, ch, " (%lld vars fixed)", static_cast<long long>(w->F));
          message_printf(env, ch, "\n");
        }
      }
      if (c->mode == 1 && c->lp_marks != nullptr) c->lp_marks[cand] = 1;
      double work = 0;
      const uint64_t w0 = v->work;
      if (cand < n) {
        int32_t side = -1;
        status = mipprobe_probe_column(env, v, &w->lists, &w->queues, c->lp_values, cand, c->level, &side, &w->F,
                                       &w->T, w->lists.rowscratch, &w->ded, &w->slacks, &work, c->clique_limit,
                                       c->has_incumbent);
      } else {
        status = mipprobe_probe_row(env, v, &w->lists, &w->queues, cand - n, c->allow_sense, &w->S, &w->slacks,
                                    &work);
      }
      w->L += work;
      // Charged here as it is spent, so that the view keeps only the work
      // done outside the probes for its owner to charge.
      detclock_charge(clock, v->work - w0);
      v->work = w0;
      if (status != 0) break;
      ++w->probes;
      const double num = w->num_fixed >= 0
                             ? w->num_fixed
                             : 20.0 * double(w->F) + 1.0 + 5.0 * double(w->T) + 10.0 * double(forest_entries(v->forest));
      O = std::min(100.0, num / double(std::max<int64_t>(1, w->probes)) + 0.01);
    }
    w->cursor += stride;
  }
  return status;
}

// Working arrays of a worker's view; private copies when several run.
int setup_worker(ProbeContext *c, ProbeWorker *w, const ProbeView &shared, bool private_copy) {
  ZLVENV *env = w->env;
  const int32_t n = c->n, m = c->m;
  const size_t slots = size_t(n) + size_t(m);
  w->view = shared;
  if (private_copy) {
    w->view.brbound = nullptr;  // what a worker proves for branching is not merged
    w->view.sink = &w->sink;
    w->lb.assign(shared.lb, shared.lb + slots);
    w->ub.assign(shared.ub, shared.ub + slots);
    w->minact.assign(shared.minact, shared.minact + m);
    w->maxact.assign(shared.maxact, shared.maxact + m);
    w->mininf.assign(shared.mininf, shared.mininf + m);
    w->maxinf.assign(shared.maxinf, shared.maxinf + m);
    w->sense.assign(shared.sense, shared.sense + m);
    w->view.lb = w->lb.data();
    w->view.ub = w->ub.data();
    w->view.minact = w->minact.data();
    w->view.maxact = w->maxact.data();
    w->view.mininf = w->mininf.data();
    w->view.maxinf = w->maxinf.data();
    w->view.sense = w->sense.data();
    int s = mipcliq_table_create(env, &w->cliques, n, 1, nullptr);
    if (s == 0) s = mipimpl_table_create(env, &w->impl, m, n);
    // A fresh forest: the merge adds its relations to the shared one.
    if (s == 0 && shared.forest != nullptr)
      s = mipdbagg_create(env, &w->forest, shared.forest->tag, shared.forest->size, shared.forest->size);
    if (s != 0) return s;
    w->view.own_cliques = w->cliques;
    w->view.own_impl = w->impl;
    w->view.forest = w->forest;
    if (shared.rcstate != nullptr || shared.cstate != nullptr) {
      // The clause states belong to one thread: each worker watches the
      // pools through its own copies (the row-clause pool is private and
      // only read here, the learned one is read under its lock).
      if (shared.rcstate != nullptr) s = mipconflict_state_copy(env, &w->rcstate, shared.rcstate);
      if (s == 0 && shared.cstate != nullptr) s = mipconflict_state_copy(env, &w->cstate, shared.cstate);
      if (s != 0) return s;
      const size_t e = 2 * size_t(n) + 2;
      w->cev_marks.assign(e, 0);
      mipqueue_init(&w->cevents, int32_t(e), w->cev_ring.make(e), w->cev_marks.data(), detmt_dummy_clock());
      w->view.rcstate = w->rcstate;
      w->view.cstate = w->cstate;
      w->view.cenv = env;
      w->view.cevents = &w->cevents;
      w->view.cold = w->cold.make(e);
      w->view.ckeep = w->ckeep.make(e);
      w->view.ckeepval = w->ckeepval.make(e);
    }
    if (shared.scratch != nullptr) {
      w->scratch.assign(size_t(n) + 1, 0);
      w->view.scratch = w->scratch.data();
    }
  }
  w->view.work = 0;
  int s = mipprobe_lists_init(env, &w->lists, &w->view);
  if (s == 0) s = mipprobe_queues_init(env, &w->queues, m, n, shared.nsos);
  if (s != 0) return s;
  w->view.cur_lo = &w->lists.lo[0];
  w->view.cur_up = &w->lists.up[0];
  const size_t nd = 2 * slots + 2, ns = 2 * size_t(m) + 2;
  w->ded = ProbeDeductions{0, w->ded_col.make(nd), w->ded_sense.make(nd), w->ded_val.make(nd)};
  w->slacks = ProbeRowSlacks{0, w->sl_row.make(ns), w->sl_trig.make(ns), w->sl_val.make(ns)};
  return 0;
}

void free_worker(ProbeWorker *w) {
  ZLVENV *env = w->env;
  mipprobe_lists_free(env, &w->lists);
  mipprobe_queues_free(env, &w->queues);
  if (w->cliques != nullptr) mipcliq_free(env, &w->cliques, nullptr);
  if (w->impl != nullptr) mipimpl_table_free(env, &w->impl);
  if (w->forest != nullptr) mipdbagg_free(env, &w->forest);
  mipconflict_state_free(env, &w->rcstate);
  mipconflict_state_free(env, &w->cstate);
}

// Merges worker w's findings into the shared view; called in worker order.
int merge_worker(ProbeContext *c, ProbeWorker *w, ProbeView *sv, ProbeLists *sl, ProbeQueues *sq, int64_t F0,
                 int64_t T0, int64_t S0) {
  // The merging worker allocates and is charged: its environment shares
  // the caller's allocator.
  ZLVENV *env = w->env;
  const int32_t n = c->n, m = c->m;
  // The shared view's clause propagation charges the merging worker too,
  // not the caller's counter, which worker 0 advances on its own thread.
  ZLVENV *const cenv = sv->cenv;
  sv->cenv = env;
  sv->cur_lo = &sl->perm_lo;
  sv->cur_up = &sl->perm_up;
  mipprobe_set_clear(sv->cur_lo);
  mipprobe_set_clear(sv->cur_up);
  int status = 0;
  if (w->F + w->T > F0 + T0) {
    mipqueue_clear(&sq->rowq, detmt_dummy_clock());
    mipqueue_clear(&sq->litq, detmt_dummy_clock());
    int32_t inf = 0;
    int64_t f = 0, t = 0;
    for (int32_t j = 0; j < n && inf == 0; ++j) {
      if (w->view.lb[j] > sv->lb[j] + 1e-6)
        mipprobe_change_bound_implied(sv, j, 'L', sq, 1, w->view.lb[j], &inf, &f, &t);
      if (inf == 0 && w->view.ub[j] < sv->ub[j] - 1e-6)
        mipprobe_change_bound_implied(sv, j, 'U', sq, 1, w->view.ub[j], &inf, &f, &t);
    }
    if (inf == 0) mipprobe_propagate(sv, sq, &inf, &f, &t);
    c->F += f;
    c->T += t;
    if (inf != 0) status = c->has_incumbent != 0 ? 101 : 103;
  }
  mipprobe_set_clear(sv->cur_lo);
  mipprobe_set_clear(sv->cur_up);
  if (status == 0 && c->allow_sense != 0 && w->S > S0) {
    for (int32_t i = 0; i < m; ++i) {
      if (sv->sense[i] != 'E' && w->view.sense[i] == 'E') {
        sv->ub[n + i] = 0.0;
        sv->sense[i] = 'E';
        ++c->S;
      }
    }
  }
  if (status == 0 && w->forest != nullptr && sv->forest != nullptr) {
    int64_t bc = 0, oc = 0;
    mipdbagg_merge(env, sv->forest, w->forest, sv->ctype, sv->lb, sv->ub, &bc, &oc);
  }
  if (status == 0 && w->cliques != nullptr && sv->main_cliques != nullptr)
    status = mipcliq_transfer(env, sv->main_cliques, &w->cliques, c->clique_limit);
  if (status == 0) w->view.own_cliques = w->cliques;
  if (status == 0 && w->impl != nullptr && sv->main_impl != nullptr)
    status = mipimpl_table_merge(env, sv->main_impl, w->impl, sv->lb, sv->ub, sv->slottype);
  sv->cenv = cenv;
  return status;
}

// Shared state of a run with several workers: the shared view's merge
// lists and queues, the lock ring, the start latch and the abort flag.
struct ParallelRun {
  ProbeContext *ctx = nullptr;
  ProbeView *sv = nullptr;
  std::vector<ProbeWorker> *ws = nullptr;
  ProbeLists sl{};
  ProbeQueues sq{};
  ZlvLockRing ring{};
  bool ring_made = false;
  MtCondMutex latch{};
  bool latch_made = false;
  int32_t latch_count = 0;
  std::atomic<int32_t> abort{0};
  // Changed only by the worker holding its ring slot.
  int32_t active = 0;
};

// Counts the start latch down once; the last count wakes the waiters.
void mipprobe_latch_release(ParallelRun *R) {
  pthread_mutex_lock(&R->latch.mutex);
  if (--R->latch_count <= 0) pthread_cond_broadcast(&R->latch.cond);
  pthread_mutex_unlock(&R->latch.mutex);
}

void latch_wait(ParallelRun *R) {
  pthread_mutex_lock(&R->latch.mutex);
  while (R->latch_count > 0) pthread_cond_wait(&R->latch.cond, &R->latch.mutex);
  pthread_mutex_unlock(&R->latch.mutex);
}

void ring_take(ParallelRun *R, ProbeWorker *w) { zlvlock_acquire_timed(&R->ring, w->index, w->env); }
void ring_pass(ParallelRun *R, ProbeWorker *w) { zlvlock_release_ring(&R->ring, w->index, w->env); }
void ring_turn(ParallelRun *R, ProbeWorker *w) {
  ring_take(R, w);
  ring_pass(R, w);
}

// The private view takes the shared bounds and activities after a pass in
// which the merges changed them.
void refresh_worker(ProbeContext *c, ProbeWorker *w, const ProbeView *sv, int64_t F0, int64_t T0) {
  const int32_t n = c->n, m = c->m;
  if (c->F > F0 || c->T > T0) {
    std::memcpy(w->view.lb, sv->lb, sizeof(double) * size_t(n));
    std::memcpy(w->view.ub, sv->ub, sizeof(double) * size_t(n));
    std::memcpy(w->view.minact, sv->minact, sizeof(double) * size_t(m));
    std::memcpy(w->view.maxact, sv->maxact, sizeof(double) * size_t(m));
    std::memcpy(w->view.mininf, sv->mininf, sizeof(int32_t) * size_t(m));
    std::memcpy(w->view.maxinf, sv->maxinf, sizeof(int32_t) * size_t(m));
    // The copied bounds reach the worker's clause states.
    if (w->rcstate != nullptr) mipconflict_state_compare(w->env, w->rcstate, nullptr, w->view.lb, w->view.ub);
    if (w->cstate != nullptr) mipconflict_state_compare(w->env, w->cstate, nullptr, w->view.lb, w->view.ub);
    detclock_charge(detmt_env_clock(w->env), 2 * uint64_t(n) + 4 * uint64_t(m));
  }
  if (c->S > w->S) {
    std::memcpy(w->view.ub + n, sv->ub + n, sizeof(double) * size_t(m));
    std::memcpy(w->view.sense, sv->sense, size_t(m));
    w->S = c->S;
    detclock_charge(detmt_env_clock(w->env), 2 * uint64_t(m));
  }
}

// The passes of one worker: probing on its private view concurrently with
// the others, then the merges one at a time in worker order through the
// lock ring, so that the outcome does not depend on thread timing.
void worker_passes(ParallelRun *R, ProbeWorker *w) {
  ProbeContext *c = R->ctx;
  ProbeView *sv = R->sv;
  const int32_t nw = c->workers;
  const int32_t ncand = int32_t(c->cand.size());
  ring_turn(R, w);
  while (R->active > 0) {
    // The pass starts from the context's counters: the adaptive factor of
    // the worker's loop divides by all probes done so far, not only its own.
    const int64_t P = c->probes, F = c->F, T = c->T, S = c->S;
    const int32_t t = forest_entries(sv->forest);
    ring_turn(R, w);
    w->probes = P;
    if (w->status == 0 && w->active != 0) {
      w->F = F;
      w->T = T;
      w->S = S;
      w->L = c->work_max;
      w->num_fixed = 10.0 * t + 1.0 + 20.0 * double(F) + 5.0 * double(T);
      try {
        w->status = mipprobe_loop(c, w, nw);
      } catch (const std::bad_alloc &) {
        w->status = 1001;
      }
    }
    ring_turn(R, w);
    ring_take(R, w);
    if (w->active != 0 && w->status == 0) {
      const uint64_t before = sv->work;
      // A throw here would leave the ring unpassed and the others waiting.
      int s = 0;
      try {
        s = merge_worker(c, w, sv, &R->sl, &R->sq, F, T, S);
      } catch (const std::bad_alloc &) {
        s = 1001;
      }
      if (s != 0) w->status = s;
      detclock_charge(detmt_env_clock(w->env), sv->work - before);
      sv->work = 0;
    }
    c->probes += w->probes - P;
    if (w->index == 0) ++c->passes;
    if (w->status != 0) w->L = 1e75;
    c->work_max = std::max(c->work_max, w->L);
    if (w->active != 0 && w->cursor >= ncand) {
      w->active = 0;
      --R->active;
    }
    ring_pass(R, w);
    ring_turn(R, w);
    w->L = c->work_max;
    const double a = forest_entries(sv->forest);
    const double lim = std::min(100.0, (10.0 * a + 1.0 + 20.0 * double(c->F) + 5.0 * double(c->T)) /
                                           double(std::max<int64_t>(1, c->probes)) +
                                       0.01);
    if (w->L >= 1e75 || w->L >= lim * c->budget) break;
    if (w->active != 0) refresh_worker(c, w, sv, F, T);
  }
}

// The body of one of several workers, on its own environment and thread
// (worker 0 on the caller's).
int mipprobe_worker(ZLVENV *env, void *data) {
  auto *w = static_cast<ProbeWorker *>(data);
  ParallelRun *R = w->run;
  ProbeContext *c = R->ctx;
  w->env = env;
  // Workers on threads of their own announce their start and, after a
  // set-up that succeeded, their end to the generic callback.
  const GenericCallback *g = w->index > 0 ? callback_problem_generic(c->lp) : nullptr;
  const bool announce = g != nullptr && g->func != nullptr;
  const bool up = announce && (g->mask & uint64_t(ZLVCB_CTX_THREAD_UP)) != 0;
  int s = 0;
  try {
    if (up) s = callback_invoke_ctx2(env, g->func, g->handle, &env->cb_context, 0);
    if (s == 0) s = setup_worker(c, w, *R->sv, true);
    if (s == 0 && w->index == 0 && c->mode == 0) s = progress_callbacks(env, c, 0.0, 1);
  } catch (const std::bad_alloc &) {
    s = 1001;
  }
  if (s != 0) {
    w->status = s;
    R->abort.store(1);
  }
  mipprobe_latch_release(R);
  latch_wait(R);
  // The passes guard their own work; what still throws ends the worker
  // with 1001, its records freed.
  if (R->abort.load() == 0) {
    try {
      worker_passes(R, w);
      if (w->status == 0 && w->index == 0 && c->mode == 0) w->status = progress_callbacks(env, c, 1.0, 1);
    } catch (const std::bad_alloc &) {
      w->status = 1001;
      R->abort.store(1);
    }
  }
  free_worker(w);
  if (announce && s == 0 && (g->mask & uint64_t(ZLVCB_CTX_THREAD_DOWN)) != 0)
    callback_invoke_ctx4(env, g->func, g->handle, &env->cb_context, 0);
  return 0;
}

// Several workers on threads of the team: set-up of the shared lists, the
// ring, the latch and the child environments; the starts (worker 0 last,
// on the calling thread) and the joins; the merged status.
int run_parallel_in_team(ProbeContext *c, ProbeView *sv) {
  ZLVENV *env = c->env;
  const int32_t nw = c->workers, n = c->n, m = c->m;
  std::vector<ProbeWorker> ws(static_cast<size_t>(nw));
  ParallelRun R;
  R.ctx = c;
  R.sv = sv;
  R.ws = &ws;
  R.active = nw;
  int status = mipprobe_lists_init(env, &R.sl, sv);
  if (status == 0) status = mipprobe_queues_init(env, &R.sq, m, n, sv->nsos);
  if (status == 0) {
    status = zlvlock_array_init(env, &R.ring, nw);
    R.ring_made = status == 0;
  }
  if (status == 0) {
    status = mt_condmutex_init(&R.latch);
    R.latch_made = status == 0;
  }
  std::vector<ZLVENV *> children(static_cast<size_t>(nw), nullptr);
  for (int32_t k = 0; k < nw && status == 0; ++k) {
    ProbeWorker &w = ws[size_t(k)];
    w.index = k;
    w.ctx = c;
    w.run = &R;
    w.cursor = k;
    if (k == 0) {
      w.env = env;
      continue;
    }
    int s = 0;
    children[size_t(k)] = env_clone(env, 0, 0, 0, &s);
    if (children[size_t(k)] == nullptr) {
      status = s != 0 ? s : 1001;
      break;
    }
    w.env = children[size_t(k)];
    // Unlinked from the caller while it runs; the link comes back before
    // the child is destroyed, which reports its counters to the caller.
    w.env->parent = nullptr;
    zlvparams_set_int(w.env, ZLV_PARAM_THREADS, 1);
    if (zlvparams_int_or(w.env, ZLV_PARAM_THREADS, 1) > 1 && zlvparams_int_or(w.env, ZLV_PARAM_CLOCKTYPE, 2) == 0)
      zlvparams_set_int(w.env, ZLV_PARAM_CLOCKTYPE, 2);
  }
  int start_status = 0;
  if (status == 0) {
    std::vector<MtTeam *> teams(static_cast<size_t>(nw), nullptr);
    DetState *ds = env->det;
    DetClock *saved = ds->current;
    ds->current = detmt_dummy_clock();
    const int locked = par_team_lock(env);
    R.latch_count = nw;
    for (int32_t k = nw - 1; k >= 0; --k) {
      ProbeWorker &w = ws[size_t(k)];
      const int rc = par_start_async(env, mipprobe_worker, w.env, &w, 1, 0, k == 0 ? 1 : 0, &teams[size_t(k)]);
      if (rc != 0) {
        R.abort.store(1);
        mipprobe_latch_release(&R);
        start_status = mip_merge_status(start_status, rc);
      }
    }
    if (locked == 0) par_team_unlock(env);
    for (int32_t k = 0; k < nw; ++k)
      if (teams[size_t(k)] != nullptr) par_join(env, teams[size_t(k)]);
    ds->current = saved;
    status = start_status;
    for (int32_t k = 0; k < nw; ++k) status = mip_merge_status(status, ws[size_t(k)].status);
  }
  // Destroying a child adds its ring waits to the caller's total, once.
  for (int32_t k = 1; k < nw; ++k) {
    if (children[size_t(k)] == nullptr) continue;
    children[size_t(k)]->parent = env;
    env_unlink_child(env, &children[size_t(k)]);
  }
  if (R.ring_made) zlvlock_array_destroy(env, &R.ring);
  if (R.latch_made) mt_condmutex_destroy(&R.latch);
  mipprobe_lists_free(env, &R.sl);
  mipprobe_queues_free(env, &R.sq);
  // A team short of the threads it had when the count was read: the
  // workers that started stopped after their set-up, the shared view is
  // untouched and one worker probes instead.
  if (start_status == MT_NOT_ENOUGH_THREADS) return MT_NOT_ENOUGH_THREADS;
  return status;
}

struct OwnTeamCall {
  ProbeContext *ctx;
  ProbeView *sv;
  int status;
};

int own_team_body(ZLVENV *, ParallelCall *call) {
  auto *t = static_cast<OwnTeamCall *>(call->args);
  t->status = run_parallel_in_team(t->ctx, t->sv);
  return 0;
}

// Several workers; an environment outside any run gets a team of the
// worker count for them.
int run_parallel(ProbeContext *c, ProbeView *sv) {
  ZLVENV *env = c->env;
  if (env->team_context != nullptr) return run_parallel_in_team(c, sv);
  if (env->worker_nesting != 0) return MT_NOT_ENOUGH_THREADS;
  OwnTeamCall t{c, sv, 0};
  ParallelCall call{nullptr, 0, &t};
  const int rc = par_run_parallel(env, &call, own_team_body, c->workers, par_is_deterministic(env));
  if (rc != 0) return rc < 0 ? -rc : rc;
  return t.status;
}

// The rows probing proved to be equalities (ascending) become so in lp
// through the change service, which drops what lp derived from the old
// senses (the node LP copy among it); the search state is held aside so
// the invalidation leaves it. The state's structures built from the senses
// follow: the propagation row copy loses the slack entries of the new
// equalities, the row kinds, row clauses and ranges are set up again, and
// GUB links and knapsack rows, where built, are built again.
int apply_sense_changes(ZLVENV *env, ZLVLP *lp, MipSearchState *st, const std::vector<int32_t> &rows) {
  if (rows.empty() || lp->mipdata == nullptr) return 0;
  const std::vector<char> eq(rows.size(), 'E');
  MipSearchState *held = lp->mipdata->search;
  lp->mipdata->search = nullptr;
  int s = uchange_chgsense(env, lp, int32_t(rows.size()), rows.data(), eq.data());
  if (lp->mipdata != nullptr)
    lp->mipdata->search = held;
  else
    mipsoln_freesearchstate(env, &held);
  if (s != 0) return s;
  const int32_t m = lp->lpdata->rows;
  mipsoln_drop_slack_entries(st, m, rows.data(), int32_t(rows.size()));
  if (st->slots[MIPSLOT_ROWCLASS].data != nullptr) s = mipminip_setup(env, lp, st);
  if (s == 0 && st->slots[MIPSLOT_GUBLINKS].data != nullptr) s = mipgublink_build(env, lp, st);
  if (s == 0 && st->rowflags != nullptr && !(st->cuts.covers == -1 && st->cuts.h2075 == -1)) {
    int32_t k = 0, shorts = 0;
    int64_t len = 0;
    s = mipknap_classify_rows(env, lp, st, &k, &shorts, &len);
  }
  return s;
}

int probe_unguarded(ZLVENV *env, ZLVLP *lp, MipSearchState *st, MipWorkerContext *worker, const double *lp_values,
                    int32_t level, int32_t mode, int32_t root, TimerRecord *timer, int32_t *count, ZLVLP *node_lp) {
  if (count != nullptr) *count = 0;
  g_last = ProbeRunStats{};
  if (lp == nullptr || lp->lpdata == nullptr || st == nullptr || st->glb == nullptr || st->gub == nullptr) return 0;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  if (n == 0) return 0;
  ProbeViewData data;
  int s = mipprobe_view_build(env, lp, st, &data, nullptr, nullptr, 1, worker);
  if (s != 0) return s;
  ProbeView &sv = data.view;
  // Probing on the LP solution also tests probe sides by the LP's reduced
  // costs against the cutoff.
  std::vector<double> rc;
  std::vector<int32_t> rcstat;
  if (mode == 1 && lp_values != nullptr) mipprobe_attach_redcosts(env, lp, node_lp, st, &sv, &rc, &rcstat);
  if (sv.rc != nullptr) {
    if (st->brbound == nullptr) {
      st->brbound = mipbrbound_create(env, m, n, &s);
      if (s != 0) return s;
    }
    sv.brbound = st->brbound->rows == m && st->brbound->cols == n ? st->brbound : nullptr;
  }
  // The search's learned conflicts take part in the propagation.
  if (worker != nullptr && st->conflicts != nullptr) {
    auto *pool = static_cast<ConflictPool *>(st->conflicts);
    s = mipprobe_view_attach_conflicts(env, &data, pool, mipconflict_worker_state(env, worker, pool));
    if (s != 0) return s;
  }
  ProbeContext c{};
  c.env = env;
  c.lp = lp;
  c.st = st;
  c.lp_values = lp_values;
  c.level = level;
  c.mode = mode;
  c.n = n;
  c.m = m;
  c.timer = timer;
  c.probetime = zlvparams_dbl_or(env, ZLV_PARAM_PROBETIME, 1e75);
  c.probedettime = zlvparams_dbl_or(env, ZLV_PARAM_PROBEDETTIME, 1e75);
  c.has_incumbent = mipincum_has_solution(st->incumbent);
  const int32_t mipdisplay = zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 2);
  const bool first_pass = st->info.pass_index == 0;
  zeit_timer_zero(&c.disp);
  const bool started_timer = timer != nullptr && zeit_timer_is_running(timer) == 0;
  if (started_timer) zeit_timer_start(env, timer);
  if (mode == 0 && first_pass && mipdisplay >= 1) {
    zeit_timer_start(env, &c.disp);
    c.display = 1;
  }
  const int32_t seed = zlvparams_int_or(env, ZLV_PARAM_RANDOMSEED, 0);
  // The seed sum is taken modulo 2^32 and read as a signed value.
  const uint32_t usum = uint32_t(m) + uint32_t(n) + uint32_t(seed);
  uint64_t rng = uint64_t(int64_t(int32_t(usum)));
  double budget = 0;
  if (level == 0)
    budget = (double(n) + 10000.0) * 10000.0;
  else if (level == 1 || level == 2)
    budget = (double(n) + 50000.0) * 100000.0;
  else if (level == 3 || level == 4)
    budget = (double(n) + 50000.0) * 1000000.0;
  if (c.probetime < 1e75 || c.probedettime < 1e75) budget = 1e75;
  c.budget = budget;
  c.clique_limit = mipcliq_literal_limit(env, st);
  // Rows whose slack cannot be one become equalities when the problem was
  // presolved from a problem that holds the presolve state: the rows are
  // the search's own then, never the caller's. The run writes the new
  // senses into a copy its probes read; the problem takes them through the
  // change service at the end.
  const ZLVLP *owner = mipincum_next_link(lp);
  c.allow_sense = mode == 0 && owner != nullptr && ouris_has_presolve_state(owner) != 0 ? 1 : 0;
  std::vector<char> senses;
  if (c.allow_sense != 0) {
    senses.assign(d->sense, d->sense + m);
    sv.sense = senses.data();
  }
  // Candidates.
  uint64_t work = 0;
  if (mode == 0) {
    for (int32_t j = 0; j < n; ++j)
      if (sv.ctype[j] == 'B' && sv.lb[j] == 0.0 && sv.ub[j] == 1.0) c.cand.push_back(j);
    if (sv.slottype != nullptr)
      for (int32_t i = 0; i < m; ++i)
        if (sv.slottype[n + i] == 'B') c.cand.push_back(n + i);
    work += 2 * uint64_t(n) + uint64_t(m);
  } else if (lp_values != nullptr && node_lp != nullptr && node_lp->lpdata != nullptr &&
             node_lp->lpdata->cols >= n && ouris_has_simplex_solution(node_lp) != 0) {
    // The fractional binaries and binary row slacks of the LP basis, in
    // basis order; those probed earlier at this root are left out.
    int32_t *marks = nullptr;
    if (worker != nullptr && worker->lp_probe_marks != nullptr && worker->lp_probe_len == n + m)
      marks = worker->lp_probe_marks;
    c.lp_marks = marks;
    const int32_t mr = node_lp->lpdata->rows;
    std::vector<int32_t> head(size_t(mr) + 1);
    std::vector<double> xb(size_t(mr) + 1);
    if (advance_getbhead(env, node_lp, head.data(), xb.data()) == 0) {
      for (int32_t k = 0; k < mr; ++k) {
        const int32_t p = head[size_t(k)];
        double val = xb[size_t(k)];
        int32_t cand = -1;
        if (p >= 0) {
          if (p < n && sv.ctype[p] == 'B') cand = p;
        } else {
          const int32_t r = -p - 1;
          if (r < m && sv.slottype != nullptr && sv.slottype[n + r] == 'B') {
            cand = n + r;
            if (sv.sense[r] == 'G') val = -val;
          }
        }
        if (cand >= 0 && (marks == nullptr || marks[cand] == 0) && val > 1e-5 && val < 0.99999)
          c.cand.push_back(cand);
      }
      work += 2 * uint64_t(mr);
    }
  }
  // Scores: rows, cliques and a small random perturbation.
  std::vector<double> score(c.cand.size());
  const CliqueTable *ct = mipcliq_resolve(sv.main_cliques);
  for (size_t k = 0; k < c.cand.size(); ++k) {
    const int32_t j = c.cand[k];
    if (j >= n) {
      score[k] = -double(sv.rowend[j - n] - sv.rowbeg[j - n]);
      continue;
    }
    double sc = 0;
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
      const int32_t r = d->matind[p];
      const int64_t len = sv.rowend[r] - sv.rowbeg[r];
      if (len == 0) continue;
      const double w = 1.0 / (double(len) * double(len)) + 0.5;
      sc += sv.sense[r] == 'E' ? 2 * w : w;
    }
    work += 4 * uint64_t(d->matcnt[j]) + 4;
    if (ct != nullptr && ct->occ0 != nullptr) {
      for (int side = 0; side < 2; ++side) {
        const int32_t cnt = side == 0 ? ct->occ_count0[j] : ct->occ_count1[j];
        const int32_t *occ = side == 0 ? ct->occ0[j] : ct->occ1[j];
        int32_t mm = 0;
        for (int32_t a = 0; a < cnt; ++a) {
          const int32_t kind = ct->kinds[occ[a]];
          if (kind <= 2) ++mm;
          if (kind == MIPCLIQ_EXACTLY) sc += 100.0 / (std::sqrt(double(ct->lengths[occ[a]])) + 1e-10);
        }
        sc += 10.0 * mm;
        work += 3 * uint64_t(cnt);
      }
    }
    rng = rng * 6364136223846793005ULL + 1442695040888963407ULL;
    const double r = double((rng >> 32) & 0x7fffffffULL);
    score[k] = sc * (1.0 + r * 4.656612873077393e-13);
  }
  // Decreasing score; equal scores in the order the library's sort leaves them.
  sort_dbl_int_desc(int64_t(c.cand.size()), score.data(), c.cand.data(), detmt_env_clock(env));
  detclock_charge(detmt_env_clock(env), work + sv.work);
  sv.work = 0;
  g_last.candidates = int64_t(c.cand.size());
  int status = 0;
  if (!c.cand.empty()) {
    int32_t mode_out = 0;
    int32_t nw = par_threads_for(env, 3, &mode_out);
    const int32_t h2153 = zlvparams_int_or(env, 2153, 0);
    const int64_t nz = st->prop_nz > 0 ? st->prop_nz : 0;
    if (h2153 > 0) {
      nw = std::min(nw, h2153);
    } else {
      if (zlvparams_int_or(env, ZLV_PARAM_MEMORYEMPHASIS, 0) != 0 || mode == 1 || nz < 10000) nw = 1;
      if (nz < 100000) nw = std::min(nw, 4);
    }
    if (g_forced_workers.load() > 0) nw = g_forced_workers.load();
    nw = std::max(1, std::min<int32_t>(nw, int32_t(c.cand.size())));
    c.workers = nw;
    g_last.workers = nw;
    if (nw > 1) {
      status = run_parallel(&c, &sv);
      // Threads taken by others since the count was read: nothing was
      // started or changed, and one worker probes.
      if (status == MT_NOT_ENOUGH_THREADS) {
        status = 0;
        nw = 1;
        c.workers = 1;
        g_last.workers = 1;
      }
    }
    if (nw == 1) {
      std::vector<ProbeWorker> ws(1);
      ProbeWorker &w = ws[0];
      w.env = env;
      w.ctx = &c;
      // A throwing work array ends the run with 1001; the worker's lists
      // and queues are freed below all the same.
      try {
        status = setup_worker(&c, &w, sv, false);
        if (status == 0) {
          if (mode == 0) status = progress_callbacks(env, &c, 0.0, 1);
          if (status == 0) status = mipprobe_loop(&c, &w, 1);
          if (status == 0 && mode == 0) status = progress_callbacks(env, &c, 1.0, 1);
          detclock_charge(detmt_env_clock(env), w.view.work);
        }
      } catch (const std::bad_alloc &) {
        status = 1001;
      }
      c.probes = w.probes;
      c.F = w.F;
      c.T = w.T;
      c.S = w.S;
      free_worker(&w);
    }
  }
  g_last.probes = c.probes;
  g_last.passes = c.passes;
  g_last.passes = c.passes;
  g_last.fixed = c.F;
  g_last.tightened = c.T;
  g_last.senses = c.S;
  if (status == 0) {
    if (c.F > 0) status = mipcliq_remove_fixed(env, static_cast<CliqueTable *>(st->cliques), st->glb, st->gub);
    if (status == 0 && mode == 0 && first_pass && mipdisplay != 0) {
      ZLVCHNL *ch = env_results_channel(env);
      if (c.F + c.T > 0)
        message_printf(env, ch, "Probing fixed %lld vars, tightened %lld bounds.\n", static_cast<long long>(c.F),
                       static_cast<long long>(c.T));
      if (c.allow_sense != 0 && c.S != 0)
        message_printf(env, ch, "Probing changed sense of %lld constraints.\n", static_cast<long long>(c.S));
      if (c.display != 0) zeit_print_elapsed(env, ch, "Probing time = ", &c.disp, -1, nullptr);
    }
    if (count != nullptr) *count = int32_t(std::min<int64_t>(c.F + c.T, 2147483647));
  }
  if (status == 0) mipprobe_view_conflicts_seen(&data);
  if (c.allow_sense != 0 && status != 1001) {
    std::vector<int32_t> rows;
    for (int32_t i = 0; i < m; ++i)
      if (senses[size_t(i)] == 'E' && d->sense[i] != 'E') rows.push_back(i);
    const int s2 = apply_sense_changes(env, lp, st, rows);
    if (status == 0) status = s2;
  }
  // An infeasible root closes the search.
  if (root != 0 && (status == 101 || status == 103)) {
    if (worker != nullptr) worker->node_obj = 1e75;
    st->reference_value = 1e75;
    if (st->tracker != nullptr) st->tracker->own = 1e75;
  }
  if (started_timer) zeit_timer_stop(env, timer);
  return status;
}

}  // namespace

void mipprobe_last_stats(ProbeRunStats *out) { *out = g_last; }
void mipprobe_force_workers(int32_t n) { g_forced_workers.store(n); }

int mipprobe_probe(ZLVENV *env, ZLVLP *lp, MipSearchState *st, MipWorkerContext *worker, const double *lp_values,
                   int32_t level, int32_t mode, int32_t root, TimerRecord *timer, int32_t *count, ZLVLP *node_lp) {
  try {
    callback_call_info_hook(env, 8);
    const int s = probe_unguarded(env, lp, st, worker, lp_values, level, mode, root, timer, count, node_lp);
    callback_call_info_hook(env, 9);
    return s;
  } catch (const std::bad_alloc &) {
    callback_call_info_hook(env, 9);
    return 1001;
  }
}

int mipprobe_run(ZLVENV *env, ZLVLP *lp, MipSearchState *st, MipWorkerContext *worker, const double *lp_values,
                 int32_t level, int32_t mode, int32_t root, TimerRecord *timer, int32_t *count, ZLVLP *node_lp) {
  if (count != nullptr) *count = 0;
  if (timer != nullptr && zeit_timer_is_valid(timer) != 0) {
    if (zeit_elapsed(env, timer) >= zlvparams_dbl_or(env, ZLV_PARAM_PROBETIME, 1e75) ||
        zeit_ticks_elapsed(env, timer) >= zlvparams_dbl_or(env, ZLV_PARAM_PROBEDETTIME, 1e75))
      return 0;
  }
  const int s = mipprobe_probe(env, lp, st, worker, lp_values, level, mode, root, timer, count, node_lp);
  if (st != nullptr) mipimpl_cleanup(env, static_cast<ImplicationTable *>(st->slots[MIPSLOT_IMPLICATIONS].data));
  return s;
}

int mipprobe_root_steps(ZLVENV *env, ZLVLP *lp, MipSearchState *st) {
  if (st == nullptr || st->probe_level < 0) return 0;
  TimerRecord watch;
  zeit_timer_zero(&watch);
  MipWorkerContext *w = lp->mipdata != nullptr ? lp->mipdata->worker : nullptr;
  // Bits 0 and 1 of hidden 2200 skip probing and cover probing; probing
  // may drop the level below 0, which skips cover probing too.
  const uint64_t skip = uint64_t(zlvparams_long_or(env, 2200, 0));
  int s = 0;
  if ((skip & 1) == 0) s = mipprobe_run(env, lp, st, w, nullptr, st->probe_level, 0, 1, &watch, nullptr);
  if (s == 0 && st->probe_level >= 0 && (skip & 2) == 0)
    s = mipcoverprobe_run(env, lp, st, lp->mipdata, w, st->probe_level, &watch);
  return s;
}
