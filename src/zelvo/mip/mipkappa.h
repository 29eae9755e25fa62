// Basis condition statistics of a search: node-LP bases sampled and
// classified by their condition number (stable below 1e7, suspicious
// below 1e10, unstable below 1e14, ill-posed from 1e14 on), with the
// attention level, the report and the query, shared by the threads of one
// search under the record's own lock.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/zlvlock.h"

struct KappaStats {
  ZlvRwLock lock;
  double max_kappa;
  int64_t calls;
  int64_t sampled;
  int64_t stable;
  int64_t suspicious;
  int64_t unstable;
  int64_t ill_posed;
};

KappaStats *mipkappa_stats_new(ZLVENV *env, int *status);
KappaStats *mipkappa_stats_clone(ZLVENV *env, KappaStats *source, int *status);
void mipkappa_stats_free(ZLVENV *env, KappaStats **stats);
KappaStats *mipkappa_stats_of(ZLVLP *lp);
// No lock: callers hold the records.
void mipkappa_stats_subtract(const KappaStats *a, KappaStats *b);
void mipkappa_stats_add(KappaStats *a, const KappaStats *b);
double mipkappa_stats_copy(const KappaStats *a, KappaStats *b);
void mipkappa_stats_assign(ZLVENV *env, KappaStats *target, KappaStats *source);
void mipkappa_stats_transfer(ZLVENV *env, ZLVLP *target, ZLVLP *source);
int64_t mipkappa_count_sampled(ZLVENV *env, KappaStats *s);
int64_t mipkappa_count_stable(ZLVENV *env, KappaStats *s);
int64_t mipkappa_count_suspicious(ZLVENV *env, KappaStats *s);
int64_t mipkappa_count_unstable(ZLVENV *env, KappaStats *s);
int64_t mipkappa_count_illposed(ZLVENV *env, KappaStats *s);
double mipkappa_frac_stable(ZLVENV *env, KappaStats *s);
double mipkappa_frac_suspicious(ZLVENV *env, KappaStats *s);
double mipkappa_frac_unstable(ZLVENV *env, KappaStats *s);
double mipkappa_frac_illposed(ZLVENV *env, KappaStats *s);
double mipkappa_max_condition(ZLVENV *env, KappaStats *s);
double mipkappa_attention_level(ZLVENV *env, KappaStats *s);
// Adds one condition number to the counts (the update step of a sample).
void mipkappa_add_sample(ZLVENV *env, KappaStats *s, double kappa);
// Samples the basis of the node LP: mode 1 every tenth call, mode 2 every
// call. A failing computation changes nothing.
void mipkappa_record(ZLVENV *env, int mode, KappaStats *s, ZLVLP *node_lp);
// A team worker's samples since its last merge (worker minus mark) go into
// the master's record; worker and mark then hold the master's counts. The
// mark is a plain copy whose lock is never used.
void mipkappa_stats_mark(ZLVENV *env, KappaStats *worker, KappaStats *mark);
void mipkappa_stats_merge_delta(ZLVENV *env, KappaStats *master, KappaStats *worker, KappaStats *mark);
void mipkappa_report(ZLVENV *env, ZLVLP *lp);
int mipkappa_query(ZLVENV *env, ZLVLP *lp, double *max, double *stable, double *suspicious, double *unstable,
                   double *illposed, double *attention);
