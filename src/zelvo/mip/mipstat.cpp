/*
 * Keeps the running figures of a solve in lockable records and answers questions about them.
 * mipruns_add creates a record, appends it to the problem's list and hooks it into the search
 * state; calls for root solves, solved nodes and nodes added or removed then feed it.
 * mipstat_stall_test compares the figures with those stored by its previous call. For parallel
 * work, mipstat_copy and mipstat_snapshot_new set the baselines from which mipstat_merge counts,
 * and each merge renews them. The values 1e75 and -1e75 mark figures not yet recorded.
 */
#include "zelvo/mip/mipstat.h"

#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// The record arrives zeroed, so this sets just the fields whose starting state is not zero. In
// mipstat_merge an unset first_value or best_checked_value of 1e75 loses to any smaller real
// value. The decay 0.998046875 is 1 - 1/512, so a new sample weighs 1/512 until mipstat_set_window
// changes it.
void init_values(MipRunStats *r) {
  r->first_value = r->latest_root_value = 1e75;
  r->latest_node_value = -1e75;
  r->best_checked_value = 1e75;
  r->last_incumbent = 1e75;
  r->last_node_value = -1e75;
  r->last_test_updates = -1;
  r->growth_decay = r->sample_decay = 0.998046875;
}

// Holds the write lock for the enclosing scope, and the destructor releases it on every return
// path. The constructor dereferences rec, so callers test for null first.
struct Write {
  MipRunStats *r;
  Write(ZLVENV *env, MipRunStats *rec) : r(rec) { mip_rwlock_wrlock_timed(env, &r->lock); }
  ~Write() { pthread_rwlock_unlock(&r->lock.lock); }
};
// The shared counterpart of Write. While either guard is alive, do not call a function that takes
// the write lock of the same record: the thread can deadlock on itself.
struct Read {
  MipRunStats *r;
  Read(ZLVENV *env, MipRunStats *rec) : r(rec) { mip_rwlock_rdlock_timed(env, &r->lock); }
  ~Read() { pthread_rwlock_unlock(&r->lock.lock); }
};

// When the lock cannot be initialised the memory is released again, so callers go by the status
// and leave *out alone after a failure.
int new_record(ZLVENV *env, MipRunStats **out) {
  *out = static_cast<MipRunStats *>(zlvsys_calloc(env->allocator, 1, sizeof(MipRunStats)));
  if (*out == nullptr) return 1001;
  const int s = zlvlock_rw_init(env, &(*out)->lock);
  if (s != 0) zlvsys_free(env->allocator, out);
  return s;
}

}  // namespace

int mipruns_new(ZLVENV *env, MipRunList **out, int32_t capacity) {
  *out = nullptr;
  auto *l = static_cast<MipRunList *>(zlvsys_calloc(env->allocator, 1, sizeof(MipRunList)));
  if (l == nullptr) return 1001;
  l->capacity = capacity > 1 ? capacity : 1;
  l->runs = static_cast<MipRunStats **>(zlvsys_calloc(env->allocator, size_t(l->capacity), sizeof(void *)));
  if (l->runs == nullptr) {
    zlvsys_free(env->allocator, &l);
    return 1001;
  }
  *out = l;
  return 0;
}

int mipruns_add(ZLVENV *env, ZLVLP *lp, MipSearchState *st, int32_t columns, int32_t rows) {
  if (st != nullptr) st->runstats = nullptr;
  if (!ouris_is_problem(lp) || lp->mipdata == nullptr) return 1004;
  // Through this reference a new list is stored straight into the MIP data, so it stays with the
  // problem even if a later step here fails.
  MipRunList *&l = lp->mipdata->runs;
  if (l == nullptr) {
    const int s = mipruns_new(env, &l, 8);
    if (s != 0) return s;
  }
  if (l->count >= l->capacity) {
    // Rounds up to a multiple of 8 above count + 1: a full list of 8 grows to 9 / 8 * 8 + 8 = 16
    // slots. The array holds pointers, so records keep their addresses and search states pointing
    // at them stay valid.
    const int32_t cap = (l->count + 1) / 8 * 8 + 8;
    // The result goes to a local first; on failure the list still has its old array and capacity.
    void *p = zlvsys_realloc(env->allocator, l->runs, size_t(cap) * sizeof(void *));
    if (p == nullptr) return 1001;
    l->runs = static_cast<MipRunStats **>(p);
    l->capacity = cap;
  }
  MipRunStats *r = nullptr;
  const int s = new_record(env, &r);
  if (s != 0) return s;
  init_values(r);
  r->columns = columns;
  r->rows = rows;
  // The record joins the list only once it is complete, so count covers no half-made entry.
  l->runs[l->count++] = r;
  if (st != nullptr) st->runstats = r;
  return 0;
}

void mipruns_free(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->mipdata == nullptr || lp->mipdata->runs == nullptr) return;
  // The search states borrow their record from the list, so their pointers are cleared before the
  // records are destroyed.
  if (MipSearchState *s = lp->mipdata->search) s->runstats = nullptr;
  ZLVLP *node = lp->presolved;
  if (ouris_is_problem(node) && node->mipdata != nullptr && node->mipdata->search != nullptr)
    node->mipdata->search->runstats = nullptr;
  MipRunList *&l = lp->mipdata->runs;
  for (int32_t k = 0; k < l->count; ++k) mipstat_free(env, &l->runs[k]);
  zlvsys_free(env->allocator, &l->runs);
  zlvsys_free(env->allocator, &l);
}

int32_t mipruns_count(const MipRunList *l) { return l != nullptr ? l->count : -1; }

double mipruns_summary(const MipRunList *l, double *latest_root, double *first, double *end_s, double *lp_s,
                       double *end_t, double *lp_t, int64_t *latest_it, int64_t *first_it, int32_t *last_index,
                       int64_t *solves, int32_t *columns, int32_t *rows) {
  double zl = 0, z0 = 0, es = 0, ls = 0, et = 0, lt = 0, value = 0;
  int64_t il = 0, i0 = 0, n = 0;
  int32_t c = 0, r = 0, last = 0;
  if (l != nullptr) {
    // Counts every slot, including records that never got a first value; an empty list gives -1,
    // while a missing list leaves 0.
    last = l->count - 1;
    for (int32_t k = 0; k < l->count; ++k) {
      const MipRunStats *s = l->runs[k];
      if (s == nullptr) continue;
      // Taken before the skip below, so a last record without a first value makes the result 1e75:
      // first values 10, 12 and 1e75 return 1e75, while the sums cover the first two records.
      value = s->first_value;
      if (s->first_value == 1e75) continue;
      n += s->root_solves;
      es += s->root_end_seconds;
      et += s->root_end_ticks;
      if (s->tree_opened) {
        zl = s->latest_root_value;
        il = s->latest_root_iterations;
      }
      // Tied to slot 0, not to the first usable record: if slot 0 was skipped, these outputs
      // remain zero.
      if (k == 0) {
        z0 = s->first_value;
        i0 = s->first_iterations;
        ls = s->root_lp_seconds;
        lt = s->root_lp_ticks;
        c = s->columns;
        r = s->rows;
      }
    }
  }
  if (latest_root != nullptr) *latest_root = zl;
  if (first != nullptr) *first = z0;
  if (end_s != nullptr) *end_s = es;
  if (lp_s != nullptr) *lp_s = ls;
  if (end_t != nullptr) *end_t = et;
  if (lp_t != nullptr) *lp_t = lt;
  if (latest_it != nullptr) *latest_it = il;
  if (first_it != nullptr) *first_it = i0;
  if (last_index != nullptr) *last_index = last;
  if (solves != nullptr) *solves = n;
  if (columns != nullptr) *columns = c;
  if (rows != nullptr) *rows = r;
  return value;
}

int mipstat_copy(ZLVENV *env, const MipRunStats *rec, MipRunStats **out) {
  *out = nullptr;
  if (rec == nullptr) return 0;
  MipRunStats *c = nullptr;
  const int s = new_record(env, &c);
  if (s != 0) return s;
  // The memcpy overwrites the whole record, so the copy's own initialised lock is set aside and
  // put back afterwards.
  const ZlvRwLock lock = c->lock;
  std::memcpy(static_cast<void *>(c), rec, sizeof *c);
  c->lock = lock;
  // Baseline for mipstat_merge, which adds only the open nodes gained or lost since this point.
  c->open_at_merge = rec->open_nodes;
  *out = c;
  return 0;
}

void mipstat_free(ZLVENV *env, MipRunStats **rec) {
  if (rec == nullptr || *rec == nullptr) return;
  zlvlock_rw_destroy(&(*rec)->lock);
  zlvsys_free(env->allocator, rec);
}

// Stores the counters that mipstat_merge subtracts from the worker's. Take it while worker and
// master agree on them, otherwise the first merge counts the difference as new work. A null record
// is no error and yields a null snapshot.
int mipstat_snapshot_new(ZLVENV *env, const MipRunStats *rec, MipRunStatsSnapshot **out) {
  *out = nullptr;
  if (rec == nullptr) return 0;
  auto *s = static_cast<MipRunStatsSnapshot *>(zlvsys_calloc(env->allocator, 1, sizeof(MipRunStatsSnapshot)));
  if (s == nullptr) return 1001;
  *s = MipRunStatsSnapshot{rec->root_solves, rec->root_passes, rec->checked, rec->checked2};
  *out = s;
  return 0;
}

void mipstat_snapshot_free(ZLVENV *env, MipRunStatsSnapshot **snap) {
  if (snap != nullptr) zlvsys_free(env->allocator, snap);
}

int32_t mipstat_snapshot_checked(const MipRunStatsSnapshot *snap) { return snap != nullptr ? snap->checked2 : 0; }

int mipstat_root_solve(ZLVENV *env, MipRunStats *r, int64_t it, int32_t passes, double value) {
  if (r == nullptr) return 0;
  Write w(env, r);
  ++r->root_solves;
  // Only the first reading sets these; later solves move the latest values alone.
  if (r->first_value == 1e75) {
    r->first_value = value;
    r->first_iterations = it;
  }
  r->latest_root_value = value;
  r->latest_root_iterations = it;
  r->root_passes += passes;
  r->latest_iterations = it;
  return 0;
}

int mipstat_get_root(ZLVENV *env, MipRunStats *r, int64_t *solves, int32_t *passes, int64_t *iterations,
                     double *first, double *latest) {
  int64_t n = 0, it = 0;
  int32_t p = 0;
  double z0 = 1e75, z1 = 1e75;
  if (r != nullptr) {
    Read rd(env, r);
    // mipstat_node_solved can also set first_value, so a record may pass this test with zero root
    // solves and a latest root value of 1e75.
    if (r->first_value != 1e75) {
      n = r->root_solves;
      p = r->root_passes;
      it = r->latest_root_iterations;
      z0 = r->first_value;
      z1 = r->latest_root_value;
    }
  }
  if (solves != nullptr) *solves = n;
  if (passes != nullptr) *passes = p;
  if (iterations != nullptr) *iterations = it;
  if (first != nullptr) *first = z0;
  if (latest != nullptr) *latest = z1;
  return 0;
}

void mipstat_set_root_time(MipRunStats *r, int kind, double seconds, double ticks) {
  if (r == nullptr) return;
  if (kind == 0) {
    r->root_lp_seconds = seconds;
    r->root_lp_ticks = ticks;
  } else {
    r->root_end_seconds = seconds;
    r->root_end_ticks = ticks;
  }
}

// Besides storing the latest readings, this supplies the last_node that mipstat_growth,
// mipstat_sample_average and mipstat_get_progress use to decide whether there is anything to
// report.
int mipstat_node_solved(ZLVENV *env, MipRunStats *r, int64_t it, int64_t node, int64_t open, double sample,
                        double value) {
  if (r == nullptr) return 0;
  Write w(env, r);
  r->last_node = node;
  if (r->first_value == 1e75) {
    r->first_value = value;
    r->first_iterations = it;
  }
  // Stays 1 once set, even after the tree empties again; mipruns_summary takes its latest root
  // figures only from records with this mark.
  if (open > 0) r->tree_opened = 1;
  if (open > r->most_open_nodes) r->most_open_nodes = open;
  r->latest_iterations = it;
  r->latest_node_value = value;
  r->open_at_latest_node = open;
  // Samples at or above the limit, and NaN, leave the average alone. The average starts at 0, so
  // with the initial decay a first sample of 512 lifts it just to 1.
  if (sample < 2100000000.0) r->sample = r->sample * r->sample_decay + (1 - r->sample_decay) * sample;
  return 0;
}

int mipstat_solution_checked(ZLVENV *env, MipRunStats *r, int64_t it, double value) {
  if (r == nullptr) return 0;
  Write w(env, r);
  // Replaces the stored value without comparing; the minimum of two records is formed in
  // mipstat_merge.
  r->best_checked_value = value;
  ++r->checked;
  ++r->checked2;
  r->latest_iterations = it;
  return 0;
}

// Pulls growth towards 1, as mipstat_node_done pulls it towards -1, so a positive average means
// that recent additions outweigh completions. With a decay of 0.5, an addition takes 0 to 0.5 and
// a completion then gives 0.25 - 1 + 0.5 = -0.25. The node pointer is only tested for null.
void mipstat_node_add(ZLVENV *env, MipRunStats *r, const void *node, int kind) {
  if (r == nullptr || node == nullptr) return;
  Write w(env, r);
  ++r->open_nodes;
  if (kind != 5) r->growth = r->growth * r->growth_decay + 1 - r->growth_decay;
}

void mipstat_node_done(ZLVENV *env, MipRunStats *r, const void *node, int kind) {
  if (r == nullptr || node == nullptr) return;
  Write w(env, r);
  --r->open_nodes;
  // Kinds 3 and 5 still lower the open count but do not touch the average.
  if (kind != 3 && kind != 5) r->growth = r->growth * r->growth_decay - 1 + r->growth_decay;
}

// Bulk removal changes the open count alone, so it does not register as shrinkage in growth.
void mipstat_nodes_removed(ZLVENV *env, MipRunStats *r, int64_t n) {
  if (r == nullptr) return;
  Write w(env, r);
  r->open_nodes -= n;
}

int64_t mipstat_open_nodes(ZLVENV *env, MipRunStats *r) {
  if (r == nullptr) return 0;
  Read g(env, r);
  return r->open_nodes;
}

int64_t mipstat_read_count(ZLVENV *env, MipRunStats *r) {
  if (r == nullptr) return 0;
  Read g(env, r);
  return r->node_mark;
}

void mipstat_set_mark(ZLVENV *env, MipRunStats *r, int64_t n) {
  if (r == nullptr) return;
  Write w(env, r);
  r->node_mark = n;
}

int32_t mipstat_checked_count(ZLVENV *env, MipRunStats *r) {
  if (r == nullptr) return -1;
  Read g(env, r);
  return r->checked2;
}

int mipstat_get_progress(ZLVENV *env, MipRunStats *r, int64_t *latest_it, int64_t *last_node, int64_t *open_latest,
                         int64_t *most_open, int32_t *checked, double *latest_value, double *best_checked) {
  int64_t it = 0, node = 0, open = 0, most = 0;
  int32_t n = 0;
  double v = 0, b = 0;
  if (r != nullptr) {
    Read g(env, r);
    // Until a node with a positive number is recorded everything reads as zero, even if root
    // solves have already set the iteration count.
    if (r->last_node > 0) {
      it = r->latest_iterations;
      node = r->last_node;
      open = r->open_at_latest_node;
      most = r->most_open_nodes;
      n = r->checked;
      v = r->latest_node_value;
      b = r->best_checked_value;
    }
  }
  if (latest_it != nullptr) *latest_it = it;
  if (last_node != nullptr) *last_node = node;
  if (open_latest != nullptr) *open_latest = open;
  if (most_open != nullptr) *most_open = most;
  if (checked != nullptr) *checked = n;
  if (latest_value != nullptr) *latest_value = v;
  if (best_checked != nullptr) *best_checked = b;
  return 0;
}

double mipstat_growth(ZLVENV *env, MipRunStats *r) {
  if (r == nullptr) return 1e75;
  Read g(env, r);
  // Below node 5 the average rests on too few updates, and 1e75 tells the caller there is none.
  return r->last_node < 5 ? 1e75 : r->growth;
}

double mipstat_sample_average(ZLVENV *env, MipRunStats *r) {
  if (r == nullptr) return 1e75;
  Read g(env, r);
  return r->last_node < 5 ? 1e75 : r->sample;
}

void mipstat_set_window(ZLVENV *env, MipRunStats *r, int64_t n) {
  if (r == nullptr) return;
  Write w(env, r);
  // Chosen so that old data keeps a weight of 0.2 after 0.2 * n updates: n = 100 gives 0.2^(1/20),
  // about 0.923, and twenty updates bring that to 0.2. The cap takes over near n = 80,500, and a
  // non-positive n uses it directly, avoiding a division by zero.
  const double d = n > 0 ? std::fmin(std::pow(0.2, 1.0 / (0.2 * double(n))), 0.9999) : 0.9999;
  r->growth_decay = r->sample_decay = d;
}

int mipstat_stall_test(ZLVENV *env, MipRunStats *r, int32_t count, int64_t updates, double bound,
                       double incumbent) {
  if (r == nullptr) return 0;
  const double epagap = zlvparams_dbl_or(env, ZLV_PARAM_EPAGAP, 1e-6);
  const double epgap = zlvparams_dbl_or(env, ZLV_PARAM_EPGAP, 1e-4);
  Write w(env, r);
  const double v = r->latest_node_value, g = r->growth;
  // Needs an earlier test to compare with, a growing tree, no rise in count or updates, and an
  // incumbent that has not improved yet still lies above the node value.
  bool slow = r->stall_tests > 0 && g > 0.2 && r->last_test_count >= count &&
              r->last_test_updates >= updates && incumbent < 1e75 &&
              incumbent - r->last_incumbent >= -1e-10 && incumbent - v > 1e-5;
  // Slow means that less than a quarter of the distance to the incumbent was closed since the last
  // test. With incumbent 100 and a previous node value of 80, a value of 84 gives 16/20 = 0.8 and
  // is slow, while 86 gives 0.7 and is not.
  if (slow) slow = (incumbent - v) / std::fmax(1e-13, incumbent - r->last_node_value) > 0.75;
  r->consecutive_stalls = slow ? r->consecutive_stalls + 1 : 0;
  ++r->stall_tests;
  // The comparison values are replaced only after the checks above have used them, and on every
  // call, whatever the outcome.
  r->last_test_count = count;
  r->last_growth = g;
  r->last_incumbent = incumbent;
  r->last_node_value = v;
  r->last_test_updates = updates;
  // One slow test is enough, provided the node value has risen measurably above the first value:
  // from 1000 it must reach about 1000.001.
  if (r->consecutive_stalls > 0 &&
      v - r->first_value >= std::fmax(std::fmax(std::fabs(v), std::fabs(r->first_value)), 1.0) * 1e-6) {
    const double gap = incumbent - bound;
    // The parameters can only widen these tolerances beyond 1e-4 and 1e-3. With the default
    // relative gap and an incumbent of 100, a gap of 0.1 or less counts as closed and the search
    // is not reported as stalled.
    const bool closed = gap <= std::fmax(epagap, 1e-4) * 1.0000000000001 ||
                        gap <= std::fmax(epgap, 1e-3) * (std::fabs(incumbent) + 1e-10);
    if (!closed) {
      r->stall_flag = 1;
      return 1;
    }
  }
  r->stall_flag = 0;
  return 0;
}

// Folds a worker's progress into the master, then brings the worker level with it. No lock is
// taken here, so the caller must keep other threads off both records. Sizes, root times and
// stall-test history stay separate in each record.
void mipstat_merge(MipRunStats *m, MipRunStats *w, MipRunStatsSnapshot *snap, int32_t workers) {
  if (m == nullptr || w == nullptr || m == w || snap == nullptr) return;
  // Adds only the work since the baseline: master 10, worker 11 and snapshot 8 give 13.
  m->root_solves += w->root_solves - snap->root_solves;
  m->root_passes += w->root_passes - snap->root_passes;
  m->checked += w->checked - snap->checked;
  m->checked2 += w->checked2 - snap->checked2;
  // The difference may be negative: a worker that went from 50 to 42 open nodes lowers the master
  // by 8.
  m->open_nodes += w->open_nodes - w->open_at_merge;
  // These figures are high-water marks, not sums, so merging the same value twice changes nothing.
  auto maxi = [](int64_t &a, int64_t b) {
    if (b > a) a = b;
  };
  maxi(m->last_node, w->last_node);
  maxi(m->node_mark, w->node_mark);
  maxi(m->latest_root_iterations, w->latest_root_iterations);
  maxi(m->latest_iterations, w->latest_iterations);
  maxi(m->most_open_nodes, w->most_open_nodes);
  m->latest_root_value = std::fmax(m->latest_root_value, w->latest_root_value);
  m->tree_opened |= w->tree_opened;
  if (w->first_value < m->first_value) {
    m->first_value = w->first_value;
    m->first_iterations = w->first_iterations;
  }
  m->best_checked_value = std::fmin(m->best_checked_value, w->best_checked_value);
  // The open count moves together with the value, so the pair keeps describing the same node.
  if (w->latest_node_value >= m->latest_node_value) {
    m->latest_node_value = w->latest_node_value;
    m->open_at_latest_node = w->open_at_latest_node;
  }
  // Dividing by the number of workers makes a full round add the mean change: four workers that
  // each rose by 0.2 contribute 0.05 apiece. Zero workers leaves the master's averages as they
  // are.
  if (workers != 0) {
    m->growth += (w->growth - w->growth_at_merge) / workers;
    m->sample += (w->sample - w->sample_at_merge) / workers;
  }
  // The worker takes the master's merged values and baselines.
  w->root_solves = m->root_solves;
  w->root_passes = m->root_passes;
  w->checked = m->checked;
  w->checked2 = m->checked2;
  w->open_nodes = m->open_nodes;
  w->last_node = m->last_node;
  w->node_mark = m->node_mark;
  w->latest_root_iterations = m->latest_root_iterations;
  w->latest_iterations = m->latest_iterations;
  w->most_open_nodes = m->most_open_nodes;
  w->latest_root_value = m->latest_root_value;
  w->tree_opened = m->tree_opened;
  w->first_value = m->first_value;
  w->first_iterations = m->first_iterations;
  w->best_checked_value = m->best_checked_value;
  w->latest_node_value = m->latest_node_value;
  w->open_at_latest_node = m->open_at_latest_node;
  w->growth = m->growth;
  w->sample = m->sample;
  // With the baselines equal to the values just taken, a second merge without new work adds
  // nothing to the counters or averages.
  w->open_at_merge = m->open_nodes;
  w->growth_at_merge = m->growth;
  w->sample_at_merge = m->sample;
  // A window set on the master reaches the worker here.
  w->growth_decay = m->growth_decay;
  w->sample_decay = m->sample_decay;
  *snap = MipRunStatsSnapshot{m->root_solves, m->root_passes, m->checked, m->checked2};
}
