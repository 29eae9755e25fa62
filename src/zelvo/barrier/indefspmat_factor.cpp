// Numeric factorisation of the indefinite solver: tolerance raises, front
// assembly from the pools, left-looking updates by descendants, the serial
// run (whose large supernodes may borrow the team's idle threads for their
// dense kernels) and the threaded run over the supernodes, and the
// publication of the factor in the flat arrays the solves read.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <initializer_list>
#include <new>

#include <sched.h>

#include "zelvo/barrier/indefbinsearch.h"
#include "zelvo/barrier/indefblas.h"
#include "zelvo/barrier/indefgang.h"
#include "zelvo/barrier/indefspmat.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

// One step of a wait for another thread's supernode: a processor pause,
// and after a long wait a yield so that a busy machine can run the thread
// being waited for.
inline void wait_step(uint32_t &spins) {
  __builtin_ia32_pause();
  if (++spins > 4096) sched_yield();
}

inline uint8_t load_done(const uint8_t *p) {
  return std::atomic_ref<uint8_t>(*const_cast<uint8_t *>(p)).load(std::memory_order_acquire);
}
inline void store_done(uint8_t *p, uint8_t v) {
  std::atomic_ref<uint8_t>(*p).store(v, std::memory_order_release);
}

void apply_raises(IndefSpMat *sp) {
  for (int32_t r = 0; r < sp->pending_raises; ++r) {
    double &t = sp->pivot_tol2, &x = sp->pivot_tol;
    if (t < 0.0)
      t = 0.0;
    else if (t == 0.0)
      t = 1e-14;
    else if (t < 1.0)
      t = std::min(1.0, 10.0 * t);
    else
      x = x == 0.0 ? 1e-14 : std::min(0.1, 10.0 * x);
  }
  sp->pending_raises = 0;
}

// Sets the maps of target t and subtracts every descendant on its list.
int update_target(ZLVENV *env, IndefSpMat *sp, IndefSupernode *t, int32_t *work, int32_t *nidle,
                  bool wait, IndefUpdateScratch *scratch, IndefGang *gang = nullptr) {
  const int32_t n = sp->n;
  int32_t *dst = work, *dcol = work + n, *colmap = work + 2 * n, *rowmap = work + 3 * n;
  const int32_t no = t->nrows - t->npiv;
  for (int32_t k = 0; k < t->npiv; ++k) colmap[t->cols[k]] = k;
  for (int32_t k = 0; k < no; ++k) rowmap[t->rows[k]] = t->npiv + k;
  const int32_t lo = no > 0 ? std::min(t->cols[0], t->rows[0]) : t->cols[0];
  const int32_t last = t->cols[t->npiv - 1];
  int st = 0;
  for (int32_t k = 0; k < t->updaters->count; ++k) {
    const int32_t u = t->updaters->data[k];
    if (wait) {
      uint8_t d;
      uint32_t spins = 0;
      while ((d = load_done(&sp->sn_done[u])) == 0) wait_step(spins);
      if (d == 2) {
        st = -1;
        break;
      }
    }
    const IndefSupernode *us = sp->sn[u];
    if (us->npiv == 0) continue;
    st = indefspmat_update_from(env, us, n, t->npiv, t->nrows, t->cols, lo, last, t->values, dst,
                                dcol, colmap, rowmap, sp->posacc, sp->negacc, nidle, scratch,
                                gang);
    if (st != 0) break;
  }
  for (int32_t k = 0; k < t->npiv; ++k) colmap[t->cols[k]] = -1;
  for (int32_t k = 0; k < no; ++k) rowmap[t->rows[k]] = -1;
  detclock_charge(detmt_env_clock(env), uint64_t(t->nrows));
  return st;
}

// One supernode of the serial run: assembly, the updates by its
// descendants and its own elimination; with a gang, their large dense
// kernels are split over the gang's threads.
int serial_step(ZLVENV *env, IndefSpMat *sp, int32_t j, int32_t *work, IndefUpdateScratch *scratch,
                IndefGang *gang) {
  int st = callback_check_termination(env);
  if (st == 0) st = indefspmat_assemble_front(env, sp, j, sp->perm, work + 2 * int64_t(sp->n), 0);
  if (st != 0) return st;
  IndefSupernode *t = sp->sn[j];
  if (t->npiv > 0 && t->updaters->count > 0)
    st = update_target(env, sp, t, work, &sp->nidle_updates, false, scratch, gang);
  if (st != 0) return st;
  sp->gang = gang;
  st = indefsnode_factor(env, t, j, sp, 0, &sp->ndeferred, sp->pivot_tol, &sp->nperturbed);
  sp->gang = nullptr;
  return st;
}

// A supernode of the serial run on the calling thread and helpers borrowed
// from the team (task 0 runs the supernode, the others help until it is
// done). The borrowing keeps the caller's tick counter current, so the
// supernode charges what it charges without helpers.
struct GangSection {
  ZLVENV *env;
  IndefSpMat *sp;
  int32_t j;
  int32_t *work;
  IndefUpdateScratch *scratch;
  IndefGang gang;
  int st;
  uint64_t charged;  // counts the supernode charged
};
struct GangHelper {
  IndefGang *gang;
  int32_t self;
};

void gang_lead(MtThread *, void *arg) {
  auto *g = static_cast<GangSection *>(arg);
  DetClock *clk = detmt_env_clock(g->env);
  const uint64_t start = clk->count;
  try {
    g->st = serial_step(g->env, g->sp, g->j, g->work, g->scratch, &g->gang);
  } catch (const std::bad_alloc &) {
    g->st = 1001;
  }
  g->charged = clk->count - start;
  indefgang_close(&g->gang);
}

void gang_help(MtThread *, void *arg) {
  auto *h = static_cast<GangHelper *>(arg);
  indefgang_help(h->gang, h->self);
}

// Runs supernode j with a gang when the team has idle threads; false when
// it could not start one (the caller then runs the supernode alone).
bool serial_step_gang(ZLVENV *env, IndefSpMat *sp, int32_t j, int32_t *work,
                      IndefUpdateScratch *scratch, int *st) {
  const int64_t idle = par_team_idle_count(env);
  const int32_t T = int32_t(std::min<int64_t>({sp->nthreads, kIndefGangThreads, idle + 1}));
  if (T < 2) return false;
  GangSection sec{env, sp, j, work, scratch, {}, 0, 0};
  indefgang_init(&sec.gang, T);
  GangHelper helpers[kIndefGangMax];
  MtTask tasks[kIndefGangMax];
  tasks[0] = MtTask{gang_lead, &sec};
  for (int32_t k = 1; k < T; ++k) {
    helpers[k] = GangHelper{&sec.gang, k};
    tasks[k] = MtTask{gang_help, &helpers[k]};
  }
  DetClock *clk = detmt_env_clock(env);
  const uint64_t before = clk->count;
  if (par_take_idle_threads_ticked(env, uint32_t(T), tasks) != 0) return false;
  // The team lock's steps around the borrowing moved the caller's counter
  // too; it keeps only the supernode's charges, so the ticks do not depend
  // on whether helpers were free.
  const uint64_t after = sec.charged > kDetUnlimited - before ? kDetUnlimited : before + sec.charged;
  std::atomic_ref<uint64_t>(clk->count).store(after, std::memory_order_relaxed);
  *st = sec.st;
  ++sp->gang_sections;
  return true;
}

int factor_serial(ZLVENV *env, IndefSpMat *sp) {
  const int32_t n = sp->n;
  sp->serial_run = 1;
  int32_t *work = static_cast<int32_t *>(
      zlvsys_malloc(alloc_of(env), size_t(4 * int64_t(n) + 1) * sizeof(int32_t)));
  if (work == nullptr) return 1001;
  for (int64_t i = 2 * int64_t(n); i < 4 * int64_t(n); ++i) work[i] = -1;
  IndefUpdateScratch scratch;
  // The plan's gang marks hold for a kept serial choice of this form.
  const bool gangs = sp->nthreads > 1 && sp->plan_state == 1 && sp->plan_mode == sp->team_mode;
  int st = indefspmat_pool_reset(env, &sp->pools[0]);
  for (int32_t j = 0; st == 0 && j < sp->nsuper; ++j) {
    if (gangs && sp->sn_gang[j] != 0 && serial_step_gang(env, sp, j, work, &scratch, &st)) continue;
    st = serial_step(env, sp, j, work, &scratch, nullptr);
  }
  sp->serial_run = 0;
  indefspmat_update_scratch_free(env, &scratch);
  zlvsys_free(alloc_of(env), &work);
  return st;
}

// Task plan of the threaded run. By default (team_mode 0) every supernode
// is one task and a record of several threads always runs on the team; the
// other forms are kept for the tests and benchmarks that compare against
// it. A task is a range of consecutive supernodes that one thread runs in
// index order; any such ranges give the same factor (every supernode waits
// for its descendants). The cost of a supernode, in estimated nanoseconds,
// is what its thread does for it (the factorisation is left-looking): a
// charge for its assembly and bookkeeping, its front's size, the update by
// every descendant on its list (a charge per visit plus pivots x rows x
// columns of the block that hits it) and its own elimination.
//
// In the planned forms a supernode joins the task being formed when the
// task stays within the cost limit and it cannot wait there: it has no
// children, or all of them are in that task. Otherwise it starts a new
// task. Only the first supernode of a task can wait, cheap subtrees
// numbered together and chains of the tree go whole to one task, and the
// team's mutex and hand-off are paid once per task. With the choice
// (team_mode 2) the run stays serial when the whole factor is cheap, or
// when a list schedule of the plan on the team (tasks taken in order by the
// thread that is free first, a supernode starting when its children are
// done, a charge per task for its hand-off, the work weighted for the
// slower memory of a threaded run) does not beat the serial cost by
// kMinSpeedup.
constexpr double kNodeCharge = 300.0;      // assembly and bookkeeping of a supernode
constexpr double kUpdateCharge = 150.0;    // one visit of a descendant
constexpr double kMulAdd = 0.25;           // one multiply-add of a dense kernel
constexpr double kTaskCharge = 5000.0;     // hand-off of a task between threads
constexpr double kMinTaskCost = 5.0e4;     // smallest cost limit of a task
constexpr double kSerialCost = 1.0e7;      // below it (10 ms) the team costs more than it saves
constexpr double kThreadPenalty = 1.5;     // work of a threaded run against a serial one
constexpr double kMinSpeedup = 1.25;       // estimated gain the team must offer
constexpr double kTasksPerThread = 16.0;   // task cost limit: total / (this x threads)
constexpr int32_t kMaxModelled = 64;       // threads the schedule models

// Estimated cost of supernode s as its thread sees it (see above). With
// bound set, the blocks of the descendants are taken whole (an upper bound
// that needs no search). *split receives the share of it in dense kernels
// large enough for a gang to split (kIndefGangMinWork multiply-adds).
double supernode_cost(const IndefSpMat *sp, int32_t s, bool bound, double *split) {
  const IndefSupernode *t = sp->sn[s];
  const double r = t->nrows, p = t->npiv;
  // own elimination: sum over pivots c < p of (r - c) x (p - c)
  const double own = p * (p + 1.0) * (3.0 * r - p + 1.0) / 6.0;
  double cost = kNodeCharge + r * p * kMulAdd + own * kMulAdd;
  // The first pivot's trailing update is the largest.
  *split = (p - 1.0) * (2.0 * r - p + 1.0) / 2.0 >= double(kIndefGangMinWork) ? own * kMulAdd : 0.0;
  if (t->npiv == 0 || t->updaters == nullptr) return cost;
  auto add_update = [&](double q, double o, double e) {
    const double mul = q * o * e;
    cost += kUpdateCharge + mul * kMulAdd;
    if (mul >= double(kIndefGangMinWork)) *split += mul * kMulAdd;
  };
  if (bound) {
    for (int32_t k = 0; k < t->updaters->count; ++k) {
      const IndefSupernode *u = sp->sn[t->updaters->data[k]];
      const double nr = u->nrows - u->npiv;
      add_update(u->npiv, nr, nr);
    }
    return cost;
  }
  int32_t lo = t->cols[0], last = t->cols[0];
  for (int32_t k = 1; k < t->npiv; ++k) {
    lo = std::min(lo, t->cols[k]);
    last = std::max(last, t->cols[k]);
  }
  if (t->nrows > t->npiv) lo = std::min(lo, t->rows[0]);
  DetClock *dummy = detmt_dummy_clock();
  for (int32_t k = 0; k < t->updaters->count; ++k) {
    const IndefSupernode *u = sp->sn[t->updaters->data[k]];
    const int32_t nr = u->nrows - u->npiv;
    int32_t nf = 0;
    const int32_t r0 = indefbinsearch_find(lo, u->rows, nr, &nf, dummy);
    const int32_t o = nr - r0;
    const int32_t e = o > 0 ? indefbinsearch_find(last, u->rows + r0, o, &nf, dummy) + (nf == 0 ? 1 : 0) : 0;
    add_update(u->npiv, o, e);
  }
  return cost;
}

// Fills task_first/task_last/ntasks and the gang marks of the serial run;
// returns false when the run should stay serial. scratch holds 2 x nsuper
// doubles and nsuper int32 (not read in the form of one supernode per
// task).
//
// In the serial run that the plan with the choice gives, a supernode whose
// dense kernels large enough to split cost kGangCost or more is factored
// with the team's idle threads as helpers of those kernels; the serial
// run's estimate counts that part as shared by the threads (weighted as the
// team's work) plus the charge of borrowing them.
constexpr double kGangCost = 1.0e6;     // 1 ms: a supernode worth its helpers
constexpr double kGangCharge = 3.0e4;   // borrowing the helpers and handing them back

bool plan_tasks(IndefSpMat *sp, double *scratch) {
  const int32_t ns = sp->nsuper, T = sp->nthreads;
  std::memset(sp->sn_gang, 0, size_t(ns));
  if (sp->team_mode == 0) {
    for (int32_t s = 0; s < ns; ++s) {
      sp->task_first[s] = s;
      sp->task_last[s] = s + 1;
    }
    sp->ntasks = ns;
    return T > 1;
  }
  if (sp->team_mode == 3) return false;
  double *w = scratch, *ready = scratch + ns;
  int32_t *minchild = reinterpret_cast<int32_t *>(scratch + 2 * int64_t(ns));
  double total = 0.0;
  if (sp->team_mode == 2) {
    // A factor whose cost bound is below the serial limit stays serial
    // without the searches of the exact estimate; its gang marks come from
    // the bound.
    for (int32_t s = 0; s < ns && total < kSerialCost; ++s) {
      double split = 0.0;
      total += supernode_cost(sp, s, true, &split);
      sp->sn_gang[s] = split >= kGangCost ? 1 : 0;
    }
    if (T < 2 || total < kSerialCost) return false;
    total = 0.0;
  }
  double serial = 0.0;  // the serial run's estimate with its gangs
  for (int32_t s = 0; s < ns; ++s) {
    double split = 0.0;
    w[s] = supernode_cost(sp, s, false, &split);
    ready[s] = 0.0;
    minchild[s] = -1;
    total += w[s];
    sp->sn_gang[s] = split >= kGangCost ? 1 : 0;
    serial += w[s];
    if (sp->sn_gang[s] != 0)
      serial += split * (kThreadPenalty / std::min(T, kIndefGangThreads) - 1.0) + kGangCharge;
  }
  for (int32_t s = 0; s < ns; ++s) {
    const int32_t par = sp->sn[s]->parent;
    if (par > s && par < ns && minchild[par] < 0) minchild[par] = s;
  }
  if (T < 2 || (sp->team_mode == 2 && total < kSerialCost)) return false;
  const double limit = std::max(kMinTaskCost, total / (kTasksPerThread * T));
  double freeat[kMaxModelled] = {0.0};
  const int32_t tm = std::min(T, kMaxModelled);
  int32_t nt = 0, th = -1;
  double clock = 0.0, cost = 0.0;
  for (int32_t s = 0; s < ns; ++s) {
    const double ws = w[s] * kThreadPenalty;
    if (th >= 0 && cost + ws <= limit && (minchild[s] < 0 || minchild[s] >= sp->task_first[nt - 1])) {
      sp->task_last[nt - 1] = s + 1;
    } else {
      if (th >= 0) freeat[th] = clock;
      th = 0;
      for (int32_t k = 1; k < tm; ++k)
        if (freeat[k] < freeat[th]) th = k;
      clock = std::max(freeat[th] + kTaskCharge, ready[s]);
      cost = 0.0;
      sp->task_first[nt] = s;
      sp->task_last[nt++] = s + 1;
    }
    clock += ws;
    cost += ws;
    const int32_t par = sp->sn[s]->parent;
    if (par > s && par < ns) ready[par] = std::max(ready[par], clock);
  }
  if (th >= 0) freeat[th] = clock;
  double span = 0.0;
  for (int32_t k = 0; k < tm; ++k) span = std::max(span, freeat[k]);
  sp->ntasks = nt;
  return nt > 1 && (sp->team_mode == 1 || kMinSpeedup * span < serial);
}

// Advances the shared accounting index over finished tasks (mutex held).
void advance_accounting(IndefSpMat *sp, IndefFactorTask *task) {
  int32_t &next = *task->next_account;
  while (next < sp->ntasks &&
         std::atomic_ref<int32_t>(task->task_done[next]).load(std::memory_order_acquire) != 0) {
    detclock_charge(task->main_clock, task->task_work[next] / uint64_t(sp->nthreads));
    ++next;
  }
}

int factor_threaded(ZLVENV *env, IndefSpMat *sp, bool *ran) {
  *ran = false;
  const int32_t T = sp->nthreads, n = sp->n;
  Allocator *a = alloc_of(env);
  {
    uint64_t bytes = 0;
    if (zlvsys_size_sum(&bytes, 2, sizeof(double), 2 * int64_t(sp->nsuper), sizeof(int32_t),
                        int64_t(sp->nsuper)) == 0)
      return 1001;
    bool team = sp->plan_state == 2;
    if (sp->team_mode == 0) {
      // One supernode per task, as the record was made: nothing to plan.
      if (sp->plan_state == 0 || sp->plan_mode != 0) team = plan_tasks(sp, nullptr);
      sp->plan_state = 2;
      sp->plan_mode = 0;
    } else if (sp->plan_state == 0 || sp->plan_mode != sp->team_mode) {
      double *scratch = static_cast<double *>(zlvsys_malloc(a, size_t(bytes) + 16));
      if (scratch == nullptr) return 1001;
      team = plan_tasks(sp, scratch);
      zlvsys_free(a, &scratch);
      detclock_charge(detmt_env_clock(env), 4 * uint64_t(sp->nsuper));
      sp->plan_state = team ? 2 : 1;
      sp->plan_mode = sp->team_mode;
    }
    if (!team) return 0;  // the serial run makes the same factor
  }
  const int64_t slice = 4 * int64_t(n);
  if (slice > 0 && int64_t(T) > INT64_MAX / int64_t(sizeof(int32_t)) / slice) return 1001;
  int32_t *work = static_cast<int32_t *>(zlvsys_malloc(a, size_t(T * slice + 1) * sizeof(int32_t)));
  auto *task_work = static_cast<uint64_t *>(zlvsys_calloc(a, size_t(sp->ntasks + 1), sizeof(uint64_t)));
  auto *task_done = static_cast<int32_t *>(zlvsys_calloc(a, size_t(sp->ntasks + 1), sizeof(int32_t)));
  int st = work && task_work && task_done ? 0 : 1001;
  DetClock *caller = detmt_env_clock(env);
  int32_t next_account = 0;
  if (st == 0) {
    std::memset(sp->sn_done, 0, size_t(sp->nsuper));
    for (int32_t k = 0; st == 0 && k < T; ++k) {
      st = indefspmat_pool_reset(env, &sp->pools[k]);
      IndefFactorTask *task = &sp->threads[k];
      if (task->clock != nullptr) task->clock->count = caller->count;
      sp->thread_slots[k] = MtTask{indefspmat_factor_task, task};
      task->main_clock = caller;
      task->work = work + k * slice;
      for (int64_t i = 2 * int64_t(n); i < slice; ++i) task->work[i] = -1;
      // Each run starts its records clean: a status kept from a failed
      // run would fail every supernode of every later factorisation.
      task->status = 0;
      task->nidle = task->ndeferred = task->nperturbed = 0;
      task->task_done = task_done;
      task->task_work = task_work;
      task->next_account = &next_account;
    }
  }
  if (st == 0) {
    sp->task_next = 0;
    const int rc = par_take_idle_threads(env, uint32_t(T), sp->thread_slots);
    if (rc == 0) {
      *ran = true;
      for (int32_t i = next_account; i < sp->ntasks; ++i)
        if (task_done[i]) detclock_charge(caller, task_work[i] / uint64_t(T));
      for (int32_t k = 0; k < T; ++k) {
        const IndefFactorTask *task = &sp->threads[k];
        if (task->status != 0) st = task->status;
        if (st != 0) break;
        sp->nidle_updates += task->nidle;
        sp->ndeferred += task->ndeferred;
        sp->nperturbed += task->nperturbed;
      }
    }
  }
  zlvsys_free(a, &work);
  zlvsys_free(a, &task_work);
  zlvsys_free(a, &task_done);
  return st;
}

int publish(ZLVENV *env, IndefSpMat *sp) {
  Allocator *a = alloc_of(env);
  int32_t pos = 0;
  int64_t nrow_total = 0, nblocks = 0;
  for (int32_t j = 0; j < sp->nsuper; ++j) {
    IndefSupernode *s = sp->sn[j];
    s->pos = pos;
    for (int32_t k = 0; k < s->npiv; ++k) {
      sp->pivcol[pos + k] = s->cols[k];
      sp->pivpos[s->cols[k]] = pos + k;
    }
    pos += s->npiv;
  }
  zlvsys_free(a, &sp->lrows);
  zlvsys_free(a, &sp->dinv_off);
  for (int32_t j = 0; j < sp->nsuper; ++j) {
    IndefSupernode *s = sp->sn[j];
    sp->sn_ld[j] = s->nrows;
    sp->sn_npiv[j] = s->npiv;
    sp->sn_l[j] = s->values;
    sp->sn_pos[j] = s->pos;
    sp->sn_kindpos[j] = s->pos;
    if (s->npiv > 0) {
      std::memcpy(sp->pivkind + s->pos, s->kinds, size_t(s->npiv));
      nblocks += s->dinv->n2x2;
    }
    const int64_t r = s->nrows - s->npiv;
    if (nrow_total > INT64_MAX - 1 - r) return 1810;
    nrow_total += r;
  }
  sp->lrows = static_cast<int32_t *>(zlvsys_malloc(a, size_t(nrow_total > 0 ? nrow_total : 1) * sizeof(int32_t)));
  sp->dinv_off = static_cast<double *>(zlvsys_malloc(a, size_t(nblocks > 0 ? nblocks : 1) * sizeof(double)));
  if (sp->lrows == nullptr || sp->dinv_off == nullptr) return 1001;
  int64_t ro = 0, bo = 0;
  for (int32_t j = 0; j < sp->nsuper; ++j) {
    const IndefSupernode *s = sp->sn[j];
    sp->sn_rowoff[j] = ro;
    const int32_t r = s->nrows - s->npiv;
    if (r > 0) std::memcpy(sp->lrows + ro, s->rows, size_t(r) * sizeof(int32_t));
    ro += r;
    if (s->npiv == 0) continue;
    std::memcpy(sp->dinv + s->pos, s->dinv->diag, size_t(s->npiv) * sizeof(double));
    for (int32_t b = 0; b < s->dinv->n2x2; ++b) sp->dinv_off[bo++] = s->dinv->off[b];
  }
  detclock_charge(detmt_env_clock(env), uint64_t(sp->n) + uint64_t(nrow_total));
  return 0;
}

}  // namespace

// ---- front assembly ------------------------------------------------------------

int indefspmat_assemble_front(ZLVENV *env, IndefSpMat *sp, int32_t j, const int32_t *perm,
                              int32_t *scratch, int32_t thread) {
  IndefSupernode *s = sp->sn[j];
  const int32_t p = s->npiv, r = s->nrows;
  if (p == 0) return 0;
  const int64_t count = int64_t(r) * int64_t(p);
  double *front = nullptr;
  int st = indefspmat_pool_take(env, sp, &front, count, thread);
  if (st != 0) return st;
  s->values = front;
  DetClock *clk = detmt_env_clock(env);
  sort_int_asc(p, s->cols, clk);
  const IndefMatrixSource *src = sp->source;
  if (s->flags == 0 && src->assembled != nullptr && j < src->assembled->nsuper &&
      src->assembled->sn_npiv[j] == p && src->assembled->sn_nrows[j] == r) {
    std::memcpy(front, src->assembled->sn_val[j], size_t(count) * sizeof(double));
  } else {
    std::memset(front, 0, size_t(count) * sizeof(double));
    for (int32_t k = 0; k < p; ++k) scratch[perm[s->cols[k]]] = k;
    for (int32_t k = 0; k < r - p; ++k) scratch[perm[s->rows[k]]] = p + k;
    for (int32_t k = 0; k < p; ++k) {
      const int32_t idx = perm[s->cols[k]];
      indefspmat_assemble_column(src, front + int64_t(k) * r, idx, scratch, sp->shift_q, clk);
      scratch[idx] = -1;
    }
    for (int32_t k = 0; k < r - p; ++k) scratch[perm[s->rows[k]]] = -1;
  }
  for (int32_t k = 0; k < p; ++k) {
    const double v = front[k + int64_t(k) * r];
    const int32_t c = s->cols[k];
    if (v > 0.0) {
      sp->posacc[c] = v;
      sp->negacc[c] = 0.0;
    } else {
      sp->negacc[c] = v;
      sp->posacc[c] = 0.0;
    }
  }
  detclock_charge(clk, uint64_t(count) + uint64_t(p));
  return 0;
}

// ---- update by a descendant --------------------------------------------------------

namespace {

// Bytes of the update's arrays of the given double counts, each rounded up
// to 16 bytes; false when the sum leaves the 64-bit range.
bool work_bytes(uint64_t *bytes, std::initializer_list<uint64_t> counts) {
  uint64_t sum = 16;
  for (uint64_t c : counts) {
    uint64_t b = 0;
    if (__builtin_mul_overflow(c, uint64_t(sizeof(double)), &b) ||
        __builtin_add_overflow(b, uint64_t(15), &b) ||
        __builtin_add_overflow(sum, b & ~uint64_t(15), &sum))
      return false;
  }
  *bytes = sum;
  return sum <= uint64_t(SIZE_MAX);
}

// The update's work storage: the thread's scratch, grown when too small, or
// a fresh allocation without one.
char *take_work(Allocator *a, IndefUpdateScratch *scratch, uint64_t bytes) {
  if (scratch == nullptr) return static_cast<char *>(zlvsys_malloc(a, size_t(bytes)));
  if (scratch->bytes < bytes) {
    zlvsys_free(a, &scratch->mem);
    scratch->bytes = 0;
    // Grown by a quarter beyond the request, so a run of rising sizes
    // reallocates a few times only.
    uint64_t want = bytes + std::min<uint64_t>(bytes / 4, uint64_t(SIZE_MAX) - bytes);
    scratch->mem = static_cast<char *>(zlvsys_malloc(a, size_t(want)));
    if (scratch->mem == nullptr) {
      want = bytes;
      scratch->mem = static_cast<char *>(zlvsys_malloc(a, size_t(want)));
    }
    if (scratch->mem == nullptr) return nullptr;
    scratch->bytes = want;
  }
  return scratch->mem;
}

// Columns of a descendant's update computed at a time (more when its
// depth lets the tiled kernels reuse the rows across them).
constexpr int32_t kUpdateCols = 8;
constexpr int32_t kUpdateColsDeep = 32;
inline int32_t update_cols(int32_t q) {
  return q >= kIndefTiledDepth ? kUpdateColsDeep : kUpdateCols;
}
// Columns of X held: a chunk on one thread; with a gang a chunk per block,
// or the whole product when that is smaller (then each block computes its
// columns in place).
inline int64_t update_xcols(const IndefGang *gang, bool split, int32_t ncols, int32_t q) {
  const int64_t c = update_cols(q);
  if (!split) return std::min<int64_t>(ncols, c);
  return std::min<int64_t>(ncols, int64_t(gang->nblocks) * c);
}

// An update by a descendant split into blocks of its columns (the columns
// of X): block b computes its rows of W = L*D, its columns of X and
// scatters them. Distinct columns of X go to distinct pivot columns of the
// target, so the blocks write disjoint columns of the front and disjoint
// accumulators.
struct UpdateSplit {
  const PivotBlocks *d;
  int32_t q;
  bool lower;            // X is the lower triangle of Lc*W' (target holds the last position)
  int32_t ncols, nrows;  // X is nrows x ncols (ncols x ncols when lower)
  const double *Lc, *Lr;  // rows giving X's columns and its rows
  int64_t ldc, ldr;
  double *W, *X;
  const int32_t *dcol, *dst;
  const int32_t *tcols;
  double *front;
  int64_t nt;
  double *posacc, *negacc;
  int64_t xcols;  // columns X holds
  int32_t cut[kIndefGangMax + 1];
  uint64_t work[kIndefGangMax];
};

inline void scatter_diag(UpdateSplit *e, int32_t c, double v) {
  if (v >= 0.0)
    e->negacc[e->tcols[c]] -= v;
  else
    e->posacc[e->tcols[c]] -= v;
  e->front[c + int64_t(c) * e->nt] -= v;
}

void update_block(void *ctx, int32_t b, int32_t) {
  auto *e = static_cast<UpdateSplit *>(ctx);
  const int32_t j0 = e->cut[b], j1 = e->cut[b + 1];
  if (j0 >= j1) {
    e->work[b] = 0;
    return;
  }
  const int32_t m = e->ncols;
  indefsnode_ld_product_rows(e->d, j0, j1, e->Lc, e->ldc, e->W, m);
  double *F = e->front;
  const int64_t nt = e->nt;
  // The block's columns of X, a few at a time in its own slice (or in
  // place when X holds every column).
  uint64_t work = 0;
  const int32_t cols = update_cols(e->q);
  const bool whole = e->xcols >= m;
  if (e->lower) {
    for (int32_t c0 = j0; c0 < j1; c0 += cols) {
      const int32_t c1 = std::min(j1, c0 + cols);
      double *X = e->X + (whole ? int64_t(c0) : int64_t(b) * cols) * m;
      work += indefblas_lower_set_block(m, c0, c1, e->q, e->Lc, e->ldc, e->W, m, X, m);
      for (int32_t j = c0; j < c1; ++j) {
        const int32_t c = e->dst[j];
        const double *xj = X + int64_t(j - c0) * m;
        scatter_diag(e, c, xj[j]);
        for (int32_t k = j + 1; k < m; ++k) F[e->dst[k] + int64_t(c) * nt] -= xj[k];
      }
    }
    e->work[b] = work;
    return;
  }
  const int32_t orr = e->nrows;
  for (int32_t c0 = j0; c0 < j1; c0 += cols) {
    const int32_t c1 = std::min(j1, c0 + cols);
    double *X = e->X + (whole ? int64_t(c0) : int64_t(b) * cols) * orr;
    work += indefblas_product_set_block(orr, c0, c1, e->q, e->Lr, e->ldr, e->W, m, X, orr);
    for (int32_t j = c0; j < c1; ++j) {
      const int32_t c = e->dcol[j];
      if (c < 0) continue;
      const double *xj = X + int64_t(j - c0) * orr;
      for (int32_t k = 0; k < orr; ++k) {
        const int32_t r = e->dst[k];
        if (r < 0 || r < c) continue;
        if (r == c)
          scatter_diag(e, c, xj[k]);
        else
          F[r + int64_t(c) * nt] -= xj[k];
      }
    }
  }
  e->work[b] = work;
}

// Runs a split update; the work of the product's columns (the caller adds
// the charges that do not depend on the data). Kept out of line, so that
// the small updates keep a lean frame.
[[gnu::noinline]] uint64_t run_update_split(IndefGang *gang, const PivotBlocks *d, int32_t q,
                                            bool lower, int32_t ncols, int32_t nrows,
                                            const double *Lc, const double *Lr, int64_t ldc,
                                            int64_t ldr, double *W, double *X, const int32_t *dcol,
                                            const int32_t *dst, const int32_t *tcols,
                                            double *front, int64_t nt, double *posacc,
                                            double *negacc) {
  UpdateSplit e{d, q, lower, ncols, nrows, Lc, Lr, ldc, ldr, W, X, dcol, dst, tcols,
                front, nt, posacc, negacc, update_xcols(gang, true, ncols, q), {}, {}};
  const int32_t T = gang->nblocks;
  if (lower)
    indefgang_trapezoid_cuts(ncols, ncols, T, e.cut);
  else
    indefgang_even_cuts(ncols, T, e.cut);
  indefgang_run(gang, update_block, &e);
  uint64_t work = 0;
  for (int32_t b = 0; b < T; ++b) work += e.work[b];
  return work;
}

}  // namespace

void indefspmat_update_scratch_free(ZLVENV *env, IndefUpdateScratch *scratch) {
  zlvsys_free(alloc_of(env), &scratch->mem);
  scratch->bytes = 0;
}

int indefspmat_update_from(ZLVENV *env, const IndefSupernode *u, int32_t N, int32_t p, int32_t nt,
                           const int32_t *tcols, int32_t lo, int32_t last, double *front,
                           int32_t *dst, int32_t *dcol, const int32_t *colmap,
                           const int32_t *rowmap, double *posacc, double *negacc, int32_t *nidle,
                           IndefUpdateScratch *scratch, IndefGang *gang) {
  (void)p;
  if (gang != nullptr && gang->nthreads <= 1) gang = nullptr;
  DetClock *clk = detmt_env_clock(env);
  const int32_t q = u->npiv, nu = u->nrows, nr = nu - q;
  const int32_t *rows = u->rows;
  int32_t nf = 0;
  const int32_t r0 = indefbinsearch_find(lo, rows, nr, &nf, clk);
  const int32_t o = nr - r0;
  const int32_t *cand = rows + r0;
  const double *panel = u->values + q + r0;  // candidate rows, leading dimension nu
  auto F = [&](int32_t i, int32_t j) -> double & { return front[i + int64_t(j) * nt]; };
  Allocator *a = alloc_of(env);

  if (last == N - 1) {
    int32_t mc = 0;
    for (int32_t k = 0; k < o; ++k) {
      dst[k] = colmap[cand[k]];
      if (dst[k] < 0) ++mc;
    }
    if (mc == o) {
      ++*nidle;
      return 0;
    }
    const int32_t m = o - mc;
    const bool split = gang != nullptr && int64_t(m) * (m + 1) / 2 * q >= kIndefGangMinWork;
    // X is computed a few columns at a time and each block scattered while
    // it is in cache (a slice per gang block).
    const int64_t xcols = update_xcols(gang, split, m, q);
    uint64_t bytes = 0;
    if (!work_bytes(&bytes, {uint64_t(mc > 0 ? m : 0) * uint64_t(q), uint64_t(m) * uint64_t(q),
                             uint64_t(m) * uint64_t(xcols)}))
      return 1001;
    char *mem = take_work(a, scratch, bytes);
    if (mem == nullptr) return 1001;
    double *packed = reinterpret_cast<double *>(mem);
    double *W = packed + ((int64_t(mc > 0 ? m : 0) * q + 1) & ~int64_t(1));
    double *X = W + ((int64_t(m) * q + 1) & ~int64_t(1));
    const double *L = panel;
    int64_t ldl = nu;
    if (mc > 0) {
      int32_t k2 = 0;
      for (int32_t k = 0; k < o; ++k) {
        if (dst[k] < 0) continue;
        for (int32_t l = 0; l < q; ++l) packed[k2 + int64_t(l) * m] = panel[k + int64_t(l) * nu];
        dst[k2++] = dst[k];
      }
      L = packed;
      ldl = m;
    }
    if (split) {
      const uint64_t work = run_update_split(gang, u->d, q, true, m, m, L, L, ldl, ldl, W, X,
                                             nullptr, dst, tcols, front, nt, posacc, negacc);
      detclock_charge(clk, uint64_t(m) * uint64_t(u->d->npiv + 2 * u->d->n2x2) + 1);
      detclock_charge(clk, work + uint64_t(m));
      detclock_charge(clk, uint64_t(m) * uint64_t(m) + uint64_t(o));
      if (scratch == nullptr) zlvsys_free(a, &mem);
      return 0;
    }
    indefsnode_ld_product(u->d, m, L, ldl, W, clk);
    // Subtracts columns j0..j1 of the product, held from Xb on, from the
    // front's lower triangle.
    auto scatter = [&](int32_t j0, int32_t j1, const double *Xb) {
      for (int32_t j = j0; j < j1; ++j) {
        const int32_t c = dst[j];
        const double *xj = Xb + int64_t(j - j0) * m;
        const double v = xj[j];
        if (v >= 0.0)
          negacc[tcols[c]] -= v;
        else
          posacc[tcols[c]] -= v;
        F(c, c) -= v;
        for (int32_t k = j + 1; k < m; ++k) F(dst[k], c) -= xj[k];
      }
    };
    if (m <= update_cols(q)) {
      // One chunk: the whole product at once.
      indefblas_lower_update(m, q, L, ldl, W, m, 1.0, 0.0, X, m, clk);
      scatter(0, m, X);
      detclock_charge(clk, uint64_t(m) * uint64_t(m) + uint64_t(o));
      if (scratch == nullptr) zlvsys_free(a, &mem);
      return 0;
    }
    uint64_t work = 0;
    for (int32_t j0 = 0; j0 < m; j0 += update_cols(q)) {
      const int32_t j1 = std::min(m, j0 + update_cols(q));
      work += indefblas_lower_set_block(m, j0, j1, q, L, ldl, W, m, X, m);
      scatter(j0, j1, X);
    }
    detclock_charge(clk, work + uint64_t(m));
    detclock_charge(clk, uint64_t(m) * uint64_t(m) + uint64_t(o));
    if (scratch == nullptr) zlvsys_free(a, &mem);
    return 0;
  }

  const int32_t e = o > 0 ? indefbinsearch_find(last, cand, o, &nf, clk) + (nf == 0 ? 1 : 0) : 0;
  int32_t mc = 0, mr = 0;
  for (int32_t k = 0; k < o; ++k) {
    const int32_t cm = colmap[cand[k]];
    if (k < e) {
      dcol[k] = cm;
      if (cm < 0) ++mc;
    }
    dst[k] = cm >= 0 ? cm : rowmap[cand[k]];
    if (dst[k] < 0) ++mr;
  }
  if (mc == e) {
    ++*nidle;
    return 0;
  }
  int mode = 1;
  if (mc + mr != 0) {
    const double de = e, d_o = o, dmc = mc, dmr = mr;
    double best = std::min(de * d_o, 1e75);
    const double c2 = d_o * (2 * de - 2 * dmc), c3 = de * (2 * d_o - 2 * dmr),
                 c4 = (de - dmc) * (de + 2 * d_o - dmc - 2 * dmr);
    if (c2 < best) {
      best = c2;
      mode = 2;
    }
    if (c3 < best) {
      best = c3;
      mode = 3;
    }
    if (c4 < best) mode = 4;
  }
  const bool pack_cols = mode == 2 || mode == 4, pack_rows = mode == 3 || mode == 4;
  const int32_t ec = pack_cols ? e - mc : e, orr = pack_rows ? o - mr : o;
  const bool split = gang != nullptr && int64_t(orr) * ec * q >= kIndefGangMinWork;
  const int64_t xcols = update_xcols(gang, split, ec, q);
  uint64_t bytes = 0;
  if (!work_bytes(&bytes, {uint64_t(pack_cols ? ec : 0) * uint64_t(q),
                           uint64_t(pack_rows ? orr : 0) * uint64_t(q), uint64_t(ec) * uint64_t(q),
                           uint64_t(orr) * uint64_t(xcols)}))
    return 1001;
  char *mem = take_work(a, scratch, bytes);
  if (mem == nullptr) return 1001;
  uint64_t at = 0;
  auto carve = [&](int64_t cnt) {
    double *d = reinterpret_cast<double *>(mem + at);
    at += (uint64_t(cnt) * sizeof(double) + 15) & ~uint64_t(15);
    return d;
  };
  double *pc = carve(int64_t(pack_cols ? ec : 0) * q);
  double *pr = carve(int64_t(pack_rows ? orr : 0) * q);
  double *W = carve(int64_t(ec) * q);
  double *X = carve(int64_t(orr) * xcols);
  const double *Lc = panel, *Lr = panel;
  int64_t ldc = nu, ldr = nu;
  if (pack_cols) {
    int32_t k2 = 0;
    for (int32_t k = 0; k < e; ++k) {
      if (dcol[k] < 0) continue;
      for (int32_t l = 0; l < q; ++l) pc[k2 + int64_t(l) * ec] = panel[k + int64_t(l) * nu];
      dcol[k2++] = dcol[k];
    }
    Lc = pc;
    ldc = ec;
  }
  if (pack_rows) {
    int32_t k2 = 0;
    for (int32_t k = 0; k < o; ++k) {
      if (dst[k] < 0) continue;
      for (int32_t l = 0; l < q; ++l) pr[k2 + int64_t(l) * orr] = panel[k + int64_t(l) * nu];
      dst[k2++] = dst[k];
    }
    Lr = pr;
    ldr = orr;
  }
  if (split) {
    const uint64_t work = run_update_split(gang, u->d, q, false, ec, orr, Lc, Lr, ldc, ldr, W, X,
                                           dcol, dst, tcols, front, nt, posacc, negacc);
    detclock_charge(clk, uint64_t(ec) * uint64_t(u->d->npiv + 2 * u->d->n2x2) + 1);
    if (orr > 0) detclock_charge(clk, work + uint64_t(ec));
    detclock_charge(clk, uint64_t(orr) * uint64_t(ec) + uint64_t(o));
    if (scratch == nullptr) zlvsys_free(a, &mem);
    return 0;
  }
  indefsnode_ld_product(u->d, ec, Lc, ldc, W, clk);
  // Subtracts columns j0..j1 of the product, held from Xb on, from the
  // front's lower triangle.
  auto scatter = [&](int32_t j0, int32_t j1, const double *Xb) {
    for (int32_t j = j0; j < j1; ++j) {
      const int32_t c = dcol[j];
      if (c < 0) continue;
      const double *xj = Xb + int64_t(j - j0) * orr;
      for (int32_t k = 0; k < orr; ++k) {
        const int32_t r = dst[k];
        if (r < 0 || r < c) continue;
        if (r == c) {
          const double v = xj[k];
          if (v >= 0.0)
            negacc[tcols[c]] -= v;
          else
            posacc[tcols[c]] -= v;
          F(c, c) -= v;
        } else {
          F(r, c) -= xj[k];
        }
      }
    }
  };
  if (ec <= update_cols(q)) {
    // One chunk: the whole product at once.
    indefblas_product_nt(orr, ec, q, Lr, ldr, W, ec, X, orr, clk);
    scatter(0, ec, X);
    detclock_charge(clk, uint64_t(orr) * uint64_t(ec) + uint64_t(o));
    if (scratch == nullptr) zlvsys_free(a, &mem);
    return 0;
  }
  uint64_t work = 0;
  for (int32_t j0 = 0; j0 < ec; j0 += update_cols(q)) {
    const int32_t j1 = std::min(ec, j0 + update_cols(q));
    work += indefblas_product_set_block(orr, j0, j1, q, Lr, ldr, W, ec, X, orr);
    scatter(j0, j1, X);
  }
  if (orr > 0) detclock_charge(clk, work + uint64_t(ec));
  detclock_charge(clk, uint64_t(orr) * uint64_t(ec) + uint64_t(o));
  if (scratch == nullptr) zlvsys_free(a, &mem);
  return 0;
}

// ---- threaded task -------------------------------------------------------------

void indefspmat_factor_task(MtThread *member, void *arg) {
  (void)member;
  auto *task = static_cast<IndefFactorTask *>(arg);
  IndefSpMat *sp = task->spmat;
  ZLVENV *env = sp->env;
  const int32_t n = sp->n;
  int32_t *colmap = task->work + 2 * int64_t(n);
  DetClock *clk = task->clock != nullptr ? task->clock : detmt_dummy_clock();
  IndefUpdateScratch scratch;
  // Tasks are handed out by an atomic counter and the accounting takes the
  // mutex only when no other thread holds it: a thread that finds it taken
  // leaves its finished task to the next advance (at the latest the one
  // after its loop, or the caller's after the run). The caller's counter
  // receives the same amounts in the same order; no thread waits on the
  // mutex for every supernode.
  std::atomic_ref<int32_t> next(sp->task_next);
  // The task's status and counters live on its own stack while it runs:
  // the records of the threads share cache lines.
  int status = task->status;
  int32_t nidle = task->nidle, ndeferred = task->ndeferred, nperturbed = task->nperturbed;
  for (;;) {
    const int32_t i = next.fetch_add(1, std::memory_order_relaxed);
    if (i >= sp->ntasks) break;
    const uint64_t start = clk->count;
    uint64_t book = 0;
    for (int32_t s = sp->task_first[i]; s < sp->task_last[i]; ++s) {
      IndefSupernode *t = sp->sn[s];
      bool failed = status != 0;
      // A throw fails the supernode like any other error: it is still
      // marked done, so that no task waits for it, and the task ends with
      // 1001.
      try {
        if (!failed) {
          int st = callback_check_termination(env);
          if (st == 0) st = indefspmat_assemble_front(env, sp, s, sp->perm, colmap, task->thread);
          if (st != 0) {
            status = st;
            failed = true;
          }
        }
        if (!failed && t->waits != nullptr && t->waits->count > 0) {
          if (t->npiv > 0) {
            const int st = update_target(env, sp, t, task->work, &nidle, true, &scratch);
            if (st < 0) {
              failed = true;
            } else if (st > 0) {
              status = st;
              failed = true;
            }
          }
          if (!failed && (t->npiv == 0 || t->updaters->count < t->waits->count)) {
            for (int32_t k = 0; k < t->waits->count && !failed; ++k) {
              uint8_t d;
              uint32_t spins = 0;
              while ((d = load_done(&sp->sn_done[t->waits->data[k]])) == 0) wait_step(spins);
              if (d == 2) failed = true;
            }
          }
          book += uint64_t(t->waits->count);
        }
        if (!failed) {
          const int st = indefsnode_factor(env, t, s, sp, task->thread, &ndeferred,
                                           sp->pivot_tol, &nperturbed);
          if (st != 0) {
            status = st;
            failed = true;
          }
        }
      } catch (const std::bad_alloc &) {
        status = 1001;
        failed = true;
      }
      store_done(&sp->sn_done[s], failed ? 2 : 1);
      book += 1;
    }
    detclock_charge(clk, book);
    task->task_work[i] += clk->count - start;
    std::atomic_ref<int32_t>(task->task_done[i]).store(1, std::memory_order_release);
    if (pthread_mutex_trylock(sp->mutex) == 0) {
      advance_accounting(sp, task);
      pthread_mutex_unlock(sp->mutex);
    }
  }
  task->status = status;
  task->nidle = nidle;
  task->ndeferred = ndeferred;
  task->nperturbed = nperturbed;
  pthread_mutex_lock(sp->mutex);
  advance_accounting(sp, task);
  pthread_mutex_unlock(sp->mutex);
  indefspmat_update_scratch_free(env, &scratch);
}

// ---- driver --------------------------------------------------------------------

int indefspmat_factor(ZLVENV *env, IndefSpMat *sp) {
  if (env == nullptr) env = sp->env;
  apply_raises(sp);
  sp->nidle_updates = sp->nperturbed = sp->ndeferred = 0;
  if (!sp->diag_valid) detclock_charge(detmt_env_clock(env), indefspmat_refresh_diag(sp));
  int st = 0;
  bool ran = false;
  sp->gang_sections = 0;
  if (sp->nthreads > 1) st = factor_threaded(env, sp, &ran);
  sp->team_used = ran ? 1 : 0;
  // Without the team's threads no task ran: the same factor serially.
  if (st == 0 && !ran) st = factor_serial(env, sp);
  if (st != 0) {
    sp->plan_state = 0;
    return st;
  }
  // Deferred columns changed the supernodes' structure for good, a rebuild
  // changes the update lists: the next threaded run plans again.
  if (sp->ndeferred > 0) sp->plan_state = 0;
  if (sp->nidle_updates > sp->nsuper) {
    sp->plan_state = 0;
    st = indefspmat_build_tree(env, sp->nsuper, sp->sn, sp->super_of, 1);
    if (st != 0) return st;
  }
  return publish(env, sp);
}
