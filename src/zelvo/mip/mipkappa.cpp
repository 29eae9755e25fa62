/*
 * Collects condition numbers of node LP bases and turns the counts into fractions, an attention
 * level and a printed report. A sample enters through mipkappa_record, which decides whether this
 * call is measured, and mipkappa_add_sample, which classifies it under the write lock. Readers
 * that need several counters copy them all under one read lock into a Values and calculate after
 * releasing it. For a team, a worker's record and its mark are folded into the master's by
 * mipkappa_stats_merge_delta, so the mark has to be set before the first merge.
 */
#include "zelvo/mip/mipkappa.h"

#include <algorithm>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/quality.h"

namespace {

void rd(ZLVENV *env, KappaStats *s) { mip_rwlock_rdlock_timed(env, &s->lock); }
void wr(ZLVENV *env, KappaStats *s) { mip_rwlock_wrlock_timed(env, &s->lock); }
// pthread_rwlock_unlock releases either kind of hold, so this pairs with both rd and wr.
void un(KappaStats *s) { pthread_rwlock_unlock(&s->lock.lock); }

// Snapshot of a record without its lock, so that figures derived from several counters all come
// from the same moment.
struct Values {
  double max;
  int64_t calls, sampled, stable, suspicious, unstable, ill;
};

Values read_values(ZLVENV *env, KappaStats *s) {
  rd(env, s);
  // Positional initialisation: the order must follow the members of Values, and since six of them
  // share one type a swap would still compile.
  const Values v{s->max_kappa, s->calls, s->sampled, s->stable, s->suspicious, s->unstable, s->ill_posed};
  un(s);
  return v;
}

void put_values(KappaStats *s, const Values &v) {
  s->max_kappa = v.max;
  s->calls = v.calls;
  s->sampled = v.sampled;
  s->stable = v.stable;
  s->suspicious = v.suspicious;
  s->unstable = v.unstable;
  s->ill_posed = v.ill;
}

// Weighted share of bad bases, from 0 to 1 (all ill-posed). Of 200 samples with 1 ill-posed, 10
// unstable and 40 suspicious: 0.005 + 0.05 * 0.3 + 0.2 * 0.01 = 0.022. Needs v.sampled > 0, which
// both callers test first.
double attention(const Values &v) {
  const double n = double(v.sampled);
  return double(v.ill) / n + (double(v.unstable) / n) * 0.3 + (double(v.suspicious) / n) * 0.01;
}

int64_t counter(ZLVENV *env, KappaStats *s, int64_t KappaStats::*field) {
  rd(env, s);
  const int64_t v = s->*field;
  un(s);
  return v;
}

double fraction(ZLVENV *env, KappaStats *s, int64_t KappaStats::*field) {
  rd(env, s);
  // Both counts are read under one hold of the lock, so a sample added meanwhile cannot enter the
  // divisor alone.
  const double v = double(s->*field) / double(s->sampled);
  un(s);
  return v;
}

}  // namespace

// The zeroed block already is a valid empty record; only the lock needs setting up. status may be
// null.
KappaStats *mipkappa_stats_new(ZLVENV *env, int *status) {
  auto *s = static_cast<KappaStats *>(zlvsys_calloc(env->allocator, 1, sizeof(KappaStats)));
  int st = s == nullptr ? 1001 : zlvlock_rw_init(env, &s->lock);
  if (st != 0) zlvsys_free(env->allocator, &s);
  if (status != nullptr) *status = st;
  return s;
}

KappaStats *mipkappa_stats_clone(ZLVENV *env, KappaStats *source, int *status) {
  KappaStats *s = mipkappa_stats_new(env, status);
  if (s == nullptr) return nullptr;
  // Only the source is locked: no other thread can know the new record yet.
  put_values(s, read_values(env, source));
  return s;
}

void mipkappa_stats_free(ZLVENV *env, KappaStats **stats) {
  if (stats == nullptr || *stats == nullptr) return;
  zlvlock_rw_destroy(&(*stats)->lock);
  zlvsys_free(env->allocator, stats);
}

KappaStats *mipkappa_stats_of(ZLVLP *lp) {
  if (lp == nullptr || lp->mipdata == nullptr || lp->mipdata->search == nullptr) return nullptr;
  return lp->mipdata->search->kappa;
}

// Takes a's counts out of b. max_kappa stays, since a maximum cannot be undone by subtraction.
void mipkappa_stats_subtract(const KappaStats *a, KappaStats *b) {
  if (a == b) return;
  b->calls -= a->calls;
  b->sampled -= a->sampled;
  b->stable -= a->stable;
  b->suspicious -= a->suspicious;
  b->unstable -= a->unstable;
  b->ill_posed -= a->ill_posed;
}

void mipkappa_stats_add(KappaStats *a, const KappaStats *b) {
  if (a == b) return;
  a->max_kappa = std::max(a->max_kappa, b->max_kappa);
  a->calls += b->calls;
  a->sampled += b->sampled;
  a->stable += b->stable;
  a->suspicious += b->suspicious;
  a->unstable += b->unstable;
  a->ill_posed += b->ill_posed;
}

// Overwrites b's counts but keeps the larger of the two maxima, so b's maximum never falls.
double mipkappa_stats_copy(const KappaStats *a, KappaStats *b) {
  b->max_kappa = std::max(a->max_kappa, b->max_kappa);
  b->calls = a->calls;
  b->sampled = a->sampled;
  b->stable = a->stable;
  b->suspicious = a->suspicious;
  b->unstable = a->unstable;
  b->ill_posed = a->ill_posed;
  return b->max_kappa;
}

// Replaces the target's values, maximum included. The source's lock is released before the
// target's is taken, so two opposite transfers cannot deadlock. A source without calls leaves the
// target as it was.
void mipkappa_stats_assign(ZLVENV *env, KappaStats *target, KappaStats *source) {
  if (target == nullptr || source == nullptr || target == source) return;
  const Values v = read_values(env, source);
  if (v.calls <= 0) return;
  wr(env, target);
  put_values(target, v);
  un(target);
}

void mipkappa_stats_transfer(ZLVENV *env, ZLVLP *target, ZLVLP *source) {
  mipkappa_stats_assign(env, mipkappa_stats_of(target), mipkappa_stats_of(source));
}

int64_t mipkappa_count_sampled(ZLVENV *env, KappaStats *s) {
  return s != nullptr ? counter(env, s, &KappaStats::sampled) : 0;
}
int64_t mipkappa_count_stable(ZLVENV *env, KappaStats *s) { return counter(env, s, &KappaStats::stable); }
int64_t mipkappa_count_suspicious(ZLVENV *env, KappaStats *s) { return counter(env, s, &KappaStats::suspicious); }
int64_t mipkappa_count_unstable(ZLVENV *env, KappaStats *s) { return counter(env, s, &KappaStats::unstable); }
int64_t mipkappa_count_illposed(ZLVENV *env, KappaStats *s) { return counter(env, s, &KappaStats::ill_posed); }
double mipkappa_frac_stable(ZLVENV *env, KappaStats *s) { return fraction(env, s, &KappaStats::stable); }
double mipkappa_frac_suspicious(ZLVENV *env, KappaStats *s) { return fraction(env, s, &KappaStats::suspicious); }
double mipkappa_frac_unstable(ZLVENV *env, KappaStats *s) { return fraction(env, s, &KappaStats::unstable); }
double mipkappa_frac_illposed(ZLVENV *env, KappaStats *s) { return fraction(env, s, &KappaStats::ill_posed); }
double mipkappa_max_condition(ZLVENV *env, KappaStats *s) {
  rd(env, s);
  const double v = s->max_kappa;
  un(s);
  return v;
}
double mipkappa_attention_level(ZLVENV *env, KappaStats *s) {
  const Values v = read_values(env, s);
  return v.sampled > 0 ? attention(v) : 0.0;
}

void mipkappa_add_sample(ZLVENV *env, KappaStats *s, double kappa) {
  wr(env, s);
  s->max_kappa = std::max(kappa, s->max_kappa);
  // Tested from the worst class down, each limit belonging to the worse class: 3e8 is suspicious,
  // exactly 1e14 is ill-posed. One class counter rises per sample, which keeps their sum equal to
  // sampled.
  if (kappa >= 1e14) ++s->ill_posed;
  else if (kappa >= 1e10) ++s->unstable;
  else if (kappa >= 1e7) ++s->suspicious;
  else ++s->stable;
  ++s->sampled;
  ++s->calls;
  un(s);
}

void mipkappa_stats_mark(ZLVENV *env, KappaStats *worker, KappaStats *mark) {
  put_values(mark, read_values(env, worker));
}

void mipkappa_stats_merge_delta(ZLVENV *env, KappaStats *master, KappaStats *worker, KappaStats *mark) {
  if (master == nullptr || worker == nullptr || mark == nullptr || master == worker) return;
  // Both locks are held until the mark is updated, worker first; code taking the same pair in the
  // other order could deadlock.
  wr(env, worker);
  wr(env, master);
  master->max_kappa = std::max(master->max_kappa, worker->max_kappa);
  // Only the growth since the mark is added: with master 30, worker 12 and mark 10 the master gets
  // 32, and so do worker and mark below. Without that reset the next merge would count the same
  // samples again.
  master->calls += worker->calls - mark->calls;
  master->sampled += worker->sampled - mark->sampled;
  master->stable += worker->stable - mark->stable;
  master->suspicious += worker->suspicious - mark->suspicious;
  master->unstable += worker->unstable - mark->unstable;
  master->ill_posed += worker->ill_posed - mark->ill_posed;
  mipkappa_stats_copy(master, worker);
  mipkappa_stats_copy(master, mark);
  un(master);
  un(worker);
}

void mipkappa_record(ZLVENV *env, int mode, KappaStats *s, ZLVLP *node_lp) {
  if (s == nullptr || (mode != 1 && mode != 2)) return;
  if (mode == 1) {
    rd(env, s);
    // The first call (calls 0) is measured, the next nine only raise calls, and at 10 the
    // following one is measured.
    const bool skip = s->calls % 10 != 0;
    un(s);
    if (skip) {
      wr(env, s);
      ++s->calls;
      un(s);
      return;
    }
  }
  // The estimate runs on the dummy tick counter: sampling leaves the
  // deterministic time of a run unchanged.
  double kappa = 0.0;
  detmt_env_uncosted_enter(env);
  const int st = quality_get_kappa(env, node_lp, &kappa);
  detmt_env_uncosted_leave(env);
  // The tick counter is already restored here. As calls has not moved, mode 1 tries again at the
  // next call.
  if (st != 0) return;
  mipkappa_add_sample(env, s, kappa);
}

void mipkappa_report(ZLVENV *env, ZLVLP *lp) {
  KappaStats *s = mipkappa_stats_of(lp);
  if (s == nullptr) return;
  const Values v = read_values(env, s);
  if (v.sampled <= 0) return;
  ZLVCHNL *out = env_results_channel(env);
  const double n = double(v.sampled);
  message_printf(env, out, "\nBranch-and-cut subproblem optimization:\n");
  message_printf(env, out, "Max condition number:                    %.4e\n", v.max);
  message_printf(env, out, "Percentage (number) of stable bases:     %6.2f%%   (%lld)\n", 100.0 * double(v.stable) / n,
                 static_cast<long long>(v.stable));
  message_printf(env, out, "Percentage (number) of suspicious bases: %6.2f%%   (%lld)\n",
                 100.0 * double(v.suspicious) / n, static_cast<long long>(v.suspicious));
  message_printf(env, out, "Percentage (number) of unstable bases:   %6.2f%%   (%lld)\n",
                 100.0 * double(v.unstable) / n, static_cast<long long>(v.unstable));
  message_printf(env, out, "Percentage (number) of ill-posed bases:  %6.2f%%   (%lld)\n", 100.0 * double(v.ill) / n,
                 static_cast<long long>(v.ill));
  const double a = attention(v);
  // One suspicious basis in 20000 gives 5e-7, so neither the level nor a warning is printed.
  // Otherwise only the worst class present gets its message.
  if (a > 1e-6) {
    message_printf(env, out, "Attention level:                         %f\n", a);
    if (v.ill > 0)
      message_printf(env, out, "ZELVO encountered serious numerical difficulties while solving this model.\n");
    else if (double(v.unstable) / n > 0)
      message_printf(env, out, "ZELVO encountered possible numerical difficulties while solving this model.\n");
    else if (double(v.suspicious) / n > 0)
      message_printf(env, out,
                     "ZELVO encountered possible slight numerical difficulties while solving this model.\n");
  }
}

int mipkappa_query(ZLVENV *env, ZLVLP *lp, double *max, double *stable, double *suspicious, double *unstable,
                   double *illposed, double *att) {
  // Cleared before the checks, so outputs read 0 on an error return too; each pointer may be null.
  for (double *p : {max, stable, suspicious, unstable, illposed, att})
    if (p != nullptr) *p = 0.0;
  if (!ouris_is_mip(lp)) return 3003;
  KappaStats *s = mipkappa_stats_of(lp);
  if (s == nullptr) return 1269;
  const Values v = read_values(env, s);
  if (v.sampled <= 0) return 1269;
  const double n = double(v.sampled);
  if (max != nullptr) *max = v.max;
  if (stable != nullptr) *stable = double(v.stable) / n;
  if (suspicious != nullptr) *suspicious = double(v.suspicious) / n;
  if (unstable != nullptr) *unstable = double(v.unstable) / n;
  if (illposed != nullptr) *illposed = double(v.ill) / n;
  // Same weights as attention(), but added in another order, so the last bits may differ from the
  // reported level.
  if (att != nullptr) *att = 0.3 * (double(v.unstable) / n) + double(v.ill) / n + 0.01 * (double(v.suspicious) / n);
  return 0;
}
