// Set-up of the weighted dual pricing record and its steepest-edge or
// devex norms.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;
struct DualWeightedPricing;

// Releases the standard record, creates the weighted one when missing and
// binds it; on memory failure also releases the row-wise copy. 0 or 1001.
int sdsprice_setup(ZLVENV *env, ZLVLP *lp);
// As sdsprice_setup, keeping the row-wise copy on memory failure.
int sdsprice_setup_for_switch(ZLVENV *env, ZLVLP *lp);
void sdsprice_free(ZLVENV *env, ZLVLP *lp);
// Initial norms for the current basis; *status (may be null) 0 or a
// termination status; marks the norms valid on 0.
void sdsprice_init_norms(ZLVENV *env, ZLVLP *lp, int *status, int32_t reuse);
void sdsprice_refresh_norms(ZLVENV *env, ZLVLP *lp, int32_t count, const int32_t *rows);
void sdprice_invalidate_norms(ZLVLP *lp);
// Dual pricing weights of a record outside the dual driver (the crossover's
// dual push sorts its list by them). Mode 0 sets every weight to 1.
void dualprice_reset_weights(DualWeightedPricing *rec, int32_t mode, DetClock *clock);
// The weights of the rows for the current basis: row norms by the singleton
// shortcut and BTRANs, each capped at 0.2 m. A row the termination check
// leaves out keeps weight 1. The norms are not marked valid (they are capped).
void dualprice_init_weights(ZLVENV *env, DualWeightedPricing *rec, ZLVLP *lp, DetClock *clock);
// Body of ZLVkilldnorms.
int price_killdnorms(ZLVENV *env, ZLVLP *lp);
