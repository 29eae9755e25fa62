/*
 * Copies a search state's counters into a snapshot, then lets later calls take that snapshot out
 * of a state, gather states into it, or write it back. mipsoln_snapshot_new is the one step here
 * that locks the state; the others read and write it directly, so the caller must keep other
 * threads away meanwhile. Subtract leaves growth since the snapshot in the state, and add expects
 * a state in exactly that form, because subtract also recodes the failure counts with a sign that
 * add decodes. The two remaining functions merge row flags between two arrays and sum timing
 * figures.
 */
#include "zelvo/mip/mipsnap.h"

#include <cstring>
#include <initializer_list>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/mip/mipkappa.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

MipStatsSnapshot *mipsoln_snapshot_new(ZLVENV *env, ZLVENV *env2, MipSearchState *st, int *status) {
  int dummy = 0;
  int &s = status != nullptr ? *status : dummy;
  // Held until all fields are copied so that the counters belong to one moment; every return below
  // has to unlock first.
  mip_rwlock_rdlock_timed(env2, &st->access);
  // Zeroed memory matters: heur, kappa and runstats stay null unless filled below, and subtract,
  // add and restore test kappa for null.
  auto *p = static_cast<MipStatsSnapshot *>(zlvsys_calloc(env->allocator, 1, sizeof(MipStatsSnapshot)));
  if (p == nullptr) {
    pthread_rwlock_unlock(&st->access.lock);
    s = 1001;
    return nullptr;
  }
  const MipStatsBlock &b = st->stats;
  p->nodes = b.nodes;
  p->children = b.children;
  p->open_nodes = b.open_nodes;
  p->lp_ticks = b.lp_ticks;
  p->lp_iterations = b.lp_iterations;
  p->strong_effort = b.strong_effort;
  p->lazy_effort = b.lazy_effort;
  p->prop_total = b.prop_total;
  p->cut_total = b.cut_total;
  std::memcpy(p->cut_counts, b.cut_counts, sizeof p->cut_counts);
  std::memcpy(p->lpstat_count, b.lpstat_count, sizeof p->lpstat_count);
  std::memcpy(p->lpstat_first, b.lpstat_first, sizeof p->lpstat_first);
  std::memcpy(p->lpstat_second, b.lpstat_second, sizeof p->lpstat_second);
  p->trouble = st->trouble;
  p->info = st->info;
  // Run-statistics records are not part of a snapshot; the node
  // statistics records merge through the worker's own marks
  // (mipstats_merge_state).
  if (st->heur != nullptr) {
    s = mipheur_link->heurstat_new(env, &p->heur);
    if (s != 0) {
      pthread_rwlock_unlock(&st->access.lock);
      zlvsys_free(env->allocator, &p);
      return nullptr;
    }
    mipheur_link->heurstat_copy(st->heur, p->heur);
  }
  if (st->kappa != nullptr) {
    p->kappa = mipkappa_stats_clone(env, st->kappa, &s);
    if (p->kappa == nullptr) {
      pthread_rwlock_unlock(&st->access.lock);
      mipheur_link->heurstat_free(env, &p->heur);
      zlvsys_free(env->allocator, &p);
      // A null return must carry a nonzero status, so a clone that failed without setting one is
      // reported as 1001.
      if (s == 0) s = 1001;
      return nullptr;
    }
  }
  p->reference_value = st->reference_value;
  std::memcpy(p->cut_failures, st->cut_failures, sizeof p->cut_failures);
  std::memcpy(p->cut_successes, st->cut_successes, sizeof p->cut_successes);
  pthread_rwlock_unlock(&st->access.lock);
  s = 0;
  return p;
}

void mipsoln_snapshot_free(ZLVENV *env, MipStatsSnapshot **snap) {
  if (snap == nullptr || *snap == nullptr) return;
  mipkappa_stats_free(env, &(*snap)->kappa);
  mipheur_link->heurstat_free(env, &(*snap)->heur);
  zlvsys_free(env->allocator, snap);
}

// Open nodes, the cut total and the per-kind cut counts are left as they stand; add skips the same
// fields, so these never become differences.
void mipsoln_snapshot_subtract(ZLVENV *, const MipStatsSnapshot *p, MipSearchState *st, MipWorkerContext *ctx) {
  MipStatsBlock &b = st->stats;
  // A worker's condition statistics keep only what it sampled itself.
  if (ctx != nullptr && p->kappa != nullptr && st->kappa != nullptr) mipkappa_stats_subtract(p->kappa, st->kappa);
  mipheur_link->heurstat_sub(p->heur, st->heur);
  b.nodes -= p->nodes;
  b.children -= p->children;
  b.lp_ticks -= p->lp_ticks;
  b.lp_iterations -= p->lp_iterations;
  b.strong_effort -= p->strong_effort;
  b.lazy_effort -= p->lazy_effort;
  b.prop_total -= p->prop_total;
  for (int k = 0; k < 9; ++k) {
    b.lpstat_count[k] -= p->lpstat_count[k];
    b.lpstat_first[k] -= p->lpstat_first[k];
    b.lpstat_second[k] -= p->lpstat_second[k];
  }
  for (int t = 0; t < 30; ++t) {
    st->cut_successes[t] -= p->cut_successes[t];
    // A success since the snapshot means the failure count is passed on whole, not as a
    // difference, marked by storing -1 - f. With 4 failures and successes going from 2 to 3, the
    // state gets 1 and -5. The extra -1 keeps a count of 0 distinguishable, as it becomes -1.
    if (st->cut_successes[t] >= 1)
      st->cut_failures[t] = -1 - st->cut_failures[t];
    else
      st->cut_failures[t] -= p->cut_failures[t];
  }
}

void mipsoln_snapshot_add(MipStatsSnapshot *p, const MipSearchState *st) {
  const MipStatsBlock &b = st->stats;
  if (p->kappa != nullptr && st->kappa != nullptr) mipkappa_stats_add(p->kappa, st->kappa);
  mipheur_link->heurstat_add(p->heur, st->heur);
  p->nodes += b.nodes;
  p->children += b.children;
  p->lp_ticks += b.lp_ticks;
  p->lp_iterations += b.lp_iterations;
  p->strong_effort += b.strong_effort;
  p->lazy_effort += b.lazy_effort;
  p->prop_total += b.prop_total;
  for (int k = 0; k < 9; ++k) {
    p->lpstat_count[k] += b.lpstat_count[k];
    p->lpstat_first[k] += b.lpstat_first[k];
    p->lpstat_second[k] += b.lpstat_second[k];
  }
  for (int t = 0; t < 30; ++t) {
    p->cut_successes[t] += st->cut_successes[t];
    // A negative value is a marked whole count and replaces the accumulated one: -5 gives back 4.
    // A value of zero or more is a plain difference and is added.
    if (st->cut_failures[t] < 0)
      p->cut_failures[t] = -1 - st->cut_failures[t];
    else
      p->cut_failures[t] += st->cut_failures[t];
  }
}

void mipsoln_snapshot_restore(const MipStatsSnapshot *p, MipSearchState *st) {
  // The reference value can only go down here, so a lower one already found by the state survives
  // the restore.
  if (p->reference_value < st->reference_value) st->reference_value = p->reference_value;
  // Just these two fields of info are written back; the rest of the state's pass information stays
  // current.
  st->info.node_horizon = p->info.node_horizon;
  st->info.progress_threshold = p->info.progress_threshold;
  MipStatsBlock &b = st->stats;
  b.nodes = p->nodes;
  b.children = p->children;
  b.open_nodes = p->open_nodes;
  b.lp_ticks = p->lp_ticks;
  b.lp_iterations = p->lp_iterations;
  b.strong_effort = p->strong_effort;
  b.lazy_effort = p->lazy_effort;
  b.prop_total = p->prop_total;
  std::memcpy(b.lpstat_count, p->lpstat_count, sizeof b.lpstat_count);
  std::memcpy(b.lpstat_first, p->lpstat_first, sizeof b.lpstat_first);
  std::memcpy(b.lpstat_second, p->lpstat_second, sizeof b.lpstat_second);
  std::memcpy(st->cut_failures, p->cut_failures, sizeof st->cut_failures);
  std::memcpy(st->cut_successes, p->cut_successes, sizeof st->cut_successes);
  if (p->kappa != nullptr && st->kappa != nullptr) mipkappa_stats_copy(p->kappa, st->kappa);
  mipheur_link->heurstat_copy(p->heur, st->heur);
}

void mipsoln_merge_rowflags(int32_t n, int32_t *a, int32_t *b, DetClock *clock) {
  for (int32_t i = 0; i < n; ++i) {
    int32_t v = a[i];
    for (int shift : {6, 9}) {
      // Each flag word holds two 3-bit fields, at bits 6 to 8 and 9 to 11, merged separately. With
      // 5 in a and 2 in b at shift 6, the result is 2. All other bits come from a, and b's own are
      // overwritten.
      const int32_t fa = (a[i] >> shift) & 7, fb = (b[i] >> shift) & 7;
      v = (v & ~(7 << shift)) | ((fa < fb ? fa : fb) << shift);
    }
    a[i] = v;
    b[i] = v;
  }
  // Work is charged by row count, not by time, so the deterministic clock advances equally on
  // every run.
  if (clock != nullptr && n > 0) detclock_charge(clock, 7 * uint64_t(n));
}

void mipsoln_timing_accumulate(MipPassInfo *info, int32_t n, double a, double b, double c) {
  // A thread count of 0 marks a record with no timing yet; the first call stores n, and later
  // calls keep that count and only add times.
  if (info->bc_threads == 0) {
    info->bc_threads = n;
    info->bc_sync = a;
    info->bc_wait = c;
  } else {
    info->bc_sync += a;
    info->bc_wait += b + c;
  }
}
