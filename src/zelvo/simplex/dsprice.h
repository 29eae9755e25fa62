// Weighted dual row pricing (steepest edge, devex), the weight updates
// after a pivot, the automatic choice between them and the switch of
// mode 6 to steepest edge.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/sparse.h"

struct DetClock;
struct DualWeightedPricing;

// Measurements of the sampled alternative backward solve for the automatic
// choice between steepest edge and devex: one solve and its work; one
// ratio test after it, its work and the pivot row's nonzeros.
void dsprice_note_btran_sample(DualWeightedPricing *rec, uint64_t work);
void dsprice_note_ratio_sample(DualWeightedPricing *rec, uint64_t work, int64_t nnz);
void dsprice_update_keys(ZLVENV *env, DualWeightedPricing *rec, ZLVLP *lp, int32_t count,
                         const int32_t *positions);
void dsprice_select_row(ZLVENV *env, DualWeightedPricing *rec, ZLVLP *lp, const int32_t *marks,
                        int32_t *row, int32_t *col, double t);
void dsprice_solve_columns(DualWeightedPricing *rec, DenseIndexedVec *alpha, ZLVLP *lp,
                           int32_t q, const SparseVec *rho, const DenseIndexedVec *alpha_r,
                           DetClock *clock);
void dsprice_update_weights(DualWeightedPricing *rec, int32_t q, const DenseIndexedVec *alpha,
                            int32_t r, const SparseVec *rho, const DenseIndexedVec *alpha_r,
                            ZLVLP *lp, DetClock *clock);
void dsprice_update_weights_edge(DualWeightedPricing *rec, const DenseIndexedVec *alpha,
                                 int32_t r, const SparseVec *rho, ZLVLP *lp, DetClock *clock);
void dsprice_adapt(ZLVENV *env, ZLVLP *lp);
void dsprice_switch_to_steepest(ZLVENV *env, ZLVLP *lp);
