// Set-up of the weighted dual pricing record and its steepest-edge or
// devex norms.
#pragma once
#include <cstdint>

#include "zelvo.h"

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
// Body of ZLVkilldnorms.
int price_killdnorms(ZLVENV *env, ZLVLP *lp);
