// Primal pricing: the four pricing records of the primal simplex (partial,
// full, devex, steepest edge), their set-up and release, the exact reduced
// cost of one column, the choice of the entering column by the primal
// work record's pricing mode, and the updates of weights, duals and reduced
// costs after a pivot.
//
// Reduced costs are the solution record's sign-adjusted ones: a nonbasic
// column is attractive when its stored value is negative (a free column
// when its magnitude is large); basic and excluded columns hold 1e37.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/dheap.h"
#include "zelvo/runtime/sparse.h"

struct BiasWeights;
struct DetClock;
struct PrimalSimplexWork;

// Room of the driver's candidate list in the full, devex and edge records.
constexpr int32_t kPrimalListRoom = 36;
constexpr int32_t kPartialListRoom = 35;

struct PrimalPartialPricing {
  int32_t pos[2];
  int32_t keep;             // candidates that survive a choice (initial limit)
  int32_t limit;            // a section scan stops above it; lowered to 2 at most
  int32_t sections;         // section k: columns k, k + S, k + 2S, ... below N
  int32_t section;          // where the next scan starts
  int32_t count;            // listed candidates
  int32_t list[kPartialListRoom];
  int32_t slots;            // slot capacity: keep + N / sections + 2
  int32_t room;             // column room R of the per-column arrays (primopt_column_room)
  double *cost;             // [R] objective of the reduced costs (sense applied)
  int32_t *order;           // [slots] sort index
  char *dir;                // [slots] 'I' or 'D'
  int32_t *cols;            // [slots]
  double *keys;             // [slots] priorities, smaller is better
  double chosen;            // value reported for the last choice
  BiasWeights *weights;     // the primal work's column weights
  int32_t reprice;          // the duals changed since the list was priced
};

struct PrimalFullPricing {
  int32_t pos[3];
  int32_t free_count;
  int32_t room;             // column room R of the per-column arrays (primopt_column_room)
  int32_t *free_list;       // [R + 1] columns of status 3
  int32_t list[kPrimalListRoom];
  double *cost;             // [R] sign-adjusted cost vector (price_primal_cost_vector)
  SparseVec rho;            // [m]
  DenseIndexedVec row;      // [R], nnz -1 untracked
  CandidateHeap heap;       // keys: the reduced costs; over the N columns at set-up
};

struct PrimalDevexPricing {
  int32_t pos[3];
  int32_t free_count;
  int32_t room;             // column room R of the per-column arrays (primopt_column_room)
  int32_t *free_list;       // [R + 1]
  int32_t list[kPrimalListRoom];
  double *cost;             // [R] sign-adjusted cost vector (price_primal_cost_vector)
  double *weight;           // [R] reference weights (norms), 1 after a reset
  double *key;              // [R] d_j / w_j; 1e37 basic or marked
  SparseVec rho;            // [m] row of the basis inverse
  DenseIndexedVec row;      // [R] pivot row
  CandidateHeap heap;
  int32_t stale;            // every key must be recomputed
};

struct PrimalEdgePricing {
  int32_t pos[3];
  int32_t free_count;
  int32_t room;             // column room R of the per-column arrays (primopt_column_room)
  int32_t *free_list;       // [R + 1]
  int32_t list[kPrimalListRoom];
  double *cost;             // [R] sign-adjusted cost vector (price_primal_cost_vector)
  double *gamma;            // [R] edge norms, 1 at set-up
  double *key;              // [R] d_j |d_j| / gamma_j; 1e37 basic or marked
  SparseVec rho;            // [m]
  DenseIndexedVec row;      // [R] pivot row
  int32_t *mark;            // [R]
  DenseIndexedVec nwork;    // [max(m, R)] work of the norm initialisation
  double *nvals;            // [max(m, R)]
  CandidateHeap heap;
  int32_t stale;
  int32_t *ref;             // mode 3: [R] column flags, then [m] position flags from ref + R; own block
};

// ---- Set-up and release ---------------------------------------------------------------
// Each set-up releases the other three kinds, creates its record when
// missing, binds the primal work's candidate list and initialises it. 0,
// 1009 without a primal work record, 1001 (the record is released).
int sppprice_setup(ZLVENV *env, ZLVLP *lp);
int spfprice_setup(ZLVENV *env, ZLVLP *lp);
int spdprice_setup(ZLVENV *env, ZLVLP *lp);
int spsprice_setup(ZLVENV *env, ZLVLP *lp);
void sppprice_free(ZLVENV *env, ZLVLP *lp);
void spfprice_free(ZLVENV *env, ZLVLP *lp);
void spdprice_free(ZLVENV *env, ZLVLP *lp);
void spsprice_free(ZLVENV *env, ZLVLP *lp);
// Initial candidate target of partial pricing for w working columns and m
// rows with the PRICELIM setting p (0 = automatic), N columns in all.
int32_t sppprice_target(int32_t w, int32_t m, int32_t N, int32_t p);
// Every devex reference weight becomes 1.
void spdprice_reset_weights(ZLVLP *lp, DetClock *clock);
// Exact sign-adjusted reduced cost of column j from the duals y (objective
// part 0 in phase 1), clamped to +-1e75.
void spdprice_reduced_cost(ZLVLP *lp, int32_t j, double *out, const double *y, DetClock *clock);

// Initial steepest-edge norms for the current basis (reuse: stored norms
// of the basis record may be taken). *stopped (may be null) becomes 1
// when the termination check interrupts the solves.
void spsprice_init_norms(ZLVENV *env, ZLVLP *lp, int32_t *stopped, int32_t reuse);
// Discards the primal norms stored with the basis. 0, or 1023 for the
// fixed form of a mixed-integer problem.
int price_killpnorms(ZLVENV *env, ZLVLP *lp);

// ---- Devex and full choice ------------------------------------------------------------
void pdprice_select_col(ZLVENV *env, PrimalDevexPricing *rec, ZLVLP *lp, const int32_t *marks,
                        int32_t *col, double t);
void pdprice_update_keys(ZLVENV *env, PrimalDevexPricing *rec, ZLVLP *lp, int32_t count,
                         const int32_t *cols);
// Weight update after a pivot on position r (leaving column `leave`,
// entering column q); alpha is the entering column by basis position.
// rho / row: null, a vector to use, or the address of a null pointer that
// receives the record's storage.
void pdprice_update_weights(ZLVENV *env, PrimalDevexPricing *rec, ZLVLP *lp, int32_t r,
                            int32_t leave, int32_t q, const DenseIndexedVec *alpha,
                            SparseVec **rho, DenseIndexedVec **row);
void pfprice_select_col(ZLVENV *env, PrimalFullPricing *rec, ZLVLP *lp, const int32_t *marks,
                        int32_t *col, double t);
void pfprice_update_keys(ZLVENV *env, PrimalFullPricing *rec, ZLVLP *lp, int32_t count,
                         const int32_t *cols);
void pfprice_invalidate(PrimalFullPricing *rec);
// Duals y and sign-adjusted reduced costs d from the record's cost vector
// over the row-wise copy; devex keys are then stale, the full heap is
// invalidated. Nothing without a valid factor and copy.
void pdprice_reduced_costs(PrimalDevexPricing *rec, double *d, ZLVLP *lp, double *y, DetClock *clock);
void pfprice_reduced_costs(PrimalFullPricing *rec, double *d, ZLVLP *lp, double *y, DetClock *clock);

// ---- Partial choice --------------------------------------------------------------------
// Entering column or -1; marks are the simplex work record's column marks
// (1 listed, set and cleared here; any nonzero mark is not scanned).
void ppprice_select_col(PrimalPartialPricing *rec, ZLVLP *lp, int32_t *marks, int32_t *col,
                        DetClock *clock, double t);
double ppprice_chosen_value(const PrimalPartialPricing *rec);
void ppprice_mark_stale(PrimalPartialPricing *rec);
void ppprice_set_stale(PrimalPartialPricing *rec);
// y = B^-T (basic costs); the list is re-priced at the next choice.
void ppprice_compute_duals(PrimalPartialPricing *rec, ZLVLP *lp, double *y, DetClock *clock);
// Keeps y current after an iteration: q entering (-1 none), r the leaving
// position, leave the leaving column (-1 for a bound flip of q). With the
// row of the inverse y += a * rho; else (r, b) joins a non-empty pending
// vector, or b * row r of the inverse is added directly. A non-empty
// pending vector is solved in place and added to y; the caller empties it.
void ppprice_update_duals(PrimalPartialPricing *rec, int32_t q, int32_t r, int32_t leave, SparseVec *pending,
                          ZLVLP *lp, double a, double b, double *y, const SparseVec *rho, DetClock *clock);

// ---- Steepest-edge choice ----------------------------------------------------------------
void psprice_select_col(ZLVENV *env, PrimalEdgePricing *rec, ZLVLP *lp, const int32_t *marks,
                        int32_t *col, double t);
void psprice_update_priorities(ZLVENV *env, PrimalEdgePricing *rec, ZLVLP *lp, int32_t count,
                               const int32_t *cols);
void psprice_mark_stale(PrimalEdgePricing *rec);
// As pdprice_reduced_costs; the priorities are then stale.
void psprice_reduced_costs(PrimalEdgePricing *rec, double *d, ZLVLP *lp, double *y, DetClock *clock);
// Goldfarb-Reid update of the edge norms after the pivot on position r
// (leaving column `leave`, entering column q, alpha_q by position). The
// slots follow pdprice_update_weights; without a pivot row, one paired
// backward solve gives the row of the inverse and w = B^-T alpha_q.
void psprice_update_weights(PrimalEdgePricing *rec, ZLVLP *lp, int32_t r, int32_t leave,
                            int32_t q, DenseIndexedVec *alpha_q, SparseVec **rho,
                            DenseIndexedVec **row, DetClock *clock);

// ---- Dispatch ---------------------------------------------------------------------------
// Chooses and verifies the entering column by the pricing mode; 1 when a
// column was chosen (*col), else 0 with *col -1.
int pprice_select_column(ZLVENV *env, PrimalSimplexWork *w, ZLVLP *lp, int32_t *col);
// A pivot as the weight updates see it: position r, leaving column, entering
// column, the entering column by position, and the slots of the row of the
// inverse and the pivot row (see pdprice_update_weights).
struct PrimalPivotData {
  int32_t row;
  int32_t leave;
  int32_t enter;
  DenseIndexedVec *alpha_q;
  SparseVec **rho;
  DenseIndexedVec **pivot_row;
};
// Weight updates of the steepest-edge and the devex record, each when present.
void pprice_update_weights(ZLVENV *env, PrimalSimplexWork *w, ZLVLP *lp, const PrimalPivotData *pivot);
// Keeps y and d current after the pivot of q (leaving position r, leaving
// column p; p < 0 for a bound flip of q, whose flip kind is q's old status).
// theta is the dual step over the old basis row rho (with pivot row alpha),
// d_leave the leaving column's new reduced cost, beta the multiplier of row
// r of the new basis inverse used when rho or alpha is missing; s (null:
// the primal work's scratch vector) collects such rows. Partial pricing
// keeps only y, through its own update.
void pprice_update_after_pivot(ZLVENV *env, PrimalSimplexWork *w, int32_t q, int32_t r, int32_t p,
                               int32_t flip_kind, double theta, double d_leave, double beta, SparseVec *s,
                               ZLVLP *lp, double *y, const SparseVec *rho, double *d,
                               const DenseIndexedVec *alpha);
// Reports changed reduced costs of the listed columns to the record in use.
void pprice_mark_columns(ZLVENV *env, PrimalSimplexWork *w, ZLVLP *lp, int32_t count,
                         const int32_t *cols);

// Steps the full, devex and steepest-edge choices share.
namespace ppricecore {
// The entering column: the free-column list is walked first (entries no
// longer of status 3 dropped); its first unmarked column with |d| above
// 1e-5 is taken at once. Otherwise the heap's proposal over keys stands
// when its reduced cost is below -t, else the free column of largest |d|
// when that exceeds t, else the proposal (-1 for none).
int32_t choose(ZLVENV *env, ZLVLP *lp, int32_t *free_count, int32_t *free_list, CandidateHeap *heap,
               const double *keys, const int32_t *marks, double t, DetClock *clock);
// y = B^-T (basic costs) and d from the sign-adjusted cost vector over the
// row-wise copy; false (nothing done) without a valid factor, a built copy
// or a cost vector.
bool reduced_costs(ZLVLP *lp, double *d, double *y, const double *cost, DetClock *clock);
// Adds b at basis position r of the pending vector (one entry per
// position, a repeated position adds to its entry; m is the row count).
void pending_add(SparseVec *pending, int32_t r, double b, int32_t m, DetClock *clock);
// y += B^-T pending: the vector is solved in place by the sparse backward
// solve; false (nothing done) without a valid factor.
bool pending_into_duals(ZLVLP *lp, SparseVec *pending, double *y, DetClock *clock);
}  // namespace ppricecore
