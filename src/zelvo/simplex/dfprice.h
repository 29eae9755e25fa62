// Standard dual row pricing: the most violated basic variable.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DualStandardPricing;

void dfprice_mark_stale(DualStandardPricing *rec);
void dfprice_update_keys(ZLVENV *env, DualStandardPricing *rec, ZLVLP *lp, int32_t count,
                         const int32_t *positions);
// Leaving position or -1, proposed column or -1; t the feasibility tolerance.
void dfprice_select_row(ZLVENV *env, DualStandardPricing *rec, ZLVLP *lp, const int32_t *marks,
                        int32_t *row, int32_t *col, double t);
