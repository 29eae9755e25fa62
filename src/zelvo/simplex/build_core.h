// Helpers shared by the starting-basis builders (build.cpp, build_dual.cpp).
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/build.h"

struct LpData;
struct DetClock;

// Variant of the candidate ordering by bound class: buckets free,
// one-sided across zero, other one-sided (slack columns last), boxed (and
// dense structural columns when dense_limit >= 0); within a bucket by the
// key base + bound term + cost term, ascending.
struct BuildOrder {
  bool base_nnz = false;              // base key: nonzero count (1 for slacks)
  bool cost_term = false;             // add the cost term under CRAIND
  bool cmax_over_candidates = false;  // cmax over the matrix candidates, else all matrix columns
  double cmax_start = 0.0;
  int64_t dense_limit = -1;           // structural columns above this go to the boxed bucket
};

// Charges work to a tick counter (none: nothing charged).
inline void buildcore_charge(DetClock *clock, uint64_t work) {
  if (clock != nullptr) detclock_charge(clock, work);
}


// Column class of the simplex work record (2 = fixed), 0 without one.
int32_t buildcore_kind(const ZLVLP *lp, int32_t j);
// Row of a slack or artificial column j (j >= wcols) / of a range column.
int32_t buildcore_unit_row(const LpData *d, int32_t j);
int32_t buildcore_range_row(const LpData *d, int32_t j);
// Markowitz threshold and second factor tolerance of the simplex work
// record (0.01 and 1e-8 without one).
void buildcore_thresholds(const ZLVLP *lp, double *t, double *q);
void buildcore_discard_factor(ZLVENV *env, ZLVLP *lp);
// Factorisation of the solution record's head (ratio may be null), and of
// a partial basis of k columns.
int buildcore_factorize(ZLVENV *env, ZLVLP *lp, double *t, double *ratio, double q);
int buildcore_factorize_columns(ZLVENV *env, ZLVLP *lp, int32_t k, const int32_t *head,
                                int32_t *accepted, int32_t *covered, double t, double q);
// Orders cand (work: ncand entries; keys: indexed by column, L entries).
void buildcore_order(ZLVENV *env, const ZLVLP *lp, int32_t *cand, int32_t ncand, int32_t *work,
                     double *keys, const BuildOrder &o, DetClock *clock);
// Completion after a crash (artificial columns dropped): range columns
// with an entry of magnitude in [0.01, 100] on uncovered rows, then
// artificial columns on uncovered rows while the unit columns number less
// than m. Returns the unit-column count.
int32_t buildcore_complete(ZLVLP *lp, int32_t *stat, int32_t *head, int32_t *k,
                           CrashRowRecord *rows, DetClock *clock);

// A double parameter, the fallback when it cannot be read.
double buildcore_param(ZLVENV *env, int id, double fallback);
// Structural or range column kept fixed by the simplex work record.
bool buildcore_fixed(const ZLVLP *lp, int32_t j);

// x := B^-1 b and y := B^-T c with the problem's factor (in place allowed).
void buildcore_ftran(ZLVLP *lp, double *x, const double *b, DetClock *clock);
void buildcore_btran(ZLVLP *lp, double *y, const double *c, DetClock *clock);

// Scratch of the superbasis builders, one block: candidate lists A and B
// and a mark per column (N + m int32 each), per-column distances (or
// ratios) and reduced-cost magnitudes (N + m doubles each), row slack and
// row dual measures (m doubles each).
struct SuperbScratch {
  void *block = nullptr;
  int32_t *lista = nullptr;
  int32_t *listb = nullptr;
  int32_t *mark = nullptr;
  double *dist = nullptr;
  double *rcmag = nullptr;
  double *rowslack = nullptr;
  double *rowdual = nullptr;
};
// Ranking with both kinds of values: each working column's distance
// becomes the ratio q = (pt + distance) / (reduced-cost magnitude + dt);
// list A takes the columns with distance > pt and q > 1.5, list B the
// other ones with q > 1.5; the row slack measures become the row ratios.
void buildcore_rank_by_ratio(const ZLVLP *lp, SuperbScratch *sc, double pt, double dt,
                             int32_t *na, int32_t *nb);
int buildcore_superb_alloc(ZLVENV *env, const LpData *d, SuperbScratch *s);
void buildcore_superb_free(ZLVENV *env, SuperbScratch *s);
// Value of working column j in the stored primal values (x, or the row
// value of a range or slack column's row).
double buildcore_value(const ZLVLP *lp, int32_t j);
// Bound distance and reduced-cost magnitude of working column j from the
// stored values, scaled (sc) as the ranking of the superbases wants them.
double buildcore_distance(const ZLVLP *lp, int32_t j, bool sc);
double buildcore_rcmag(const ZLVLP *lp, int32_t j, bool sc);
// Adaptive mode switch of the factor record, its singleton order: saved
// and cleared (rows first) for a construction, given back on failure.
int32_t buildcore_adaptive_off(ZLVENV *env, ZLVLP *lp);
void buildcore_adaptive_restore(ZLVLP *lp, int32_t saved);
