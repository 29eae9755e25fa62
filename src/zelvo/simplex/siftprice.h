// Dynamic rows of the dual simplex: a subset of the rows is kept out of
// the LP (through the disable record) and brought in when violated.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct SiftPricing;

int siftprice_setup(ZLVENV *env, ZLVLP *lp);
int siftprice_refactor_step(ZLVENV *env, ZLVLP *lp, int32_t *out);
int siftprice_check(ZLVENV *env, ZLVLP *lp);
int siftprice_before_pricing(ZLVENV *env, ZLVLP *lp);
int siftprice_add_rows(ZLVENV *env, ZLVLP *lp, int32_t *added, int32_t flag);
double siftprice_note_changes(ZLVENV *env, ZLVLP *lp, int32_t count, const int32_t *positions);
// Every row back into the LP: 0 or the status of putting them back; the
// number of rows that were out goes to was_out (may be null).
int siftprice_restore_rows(ZLVENV *env, ZLVLP *lp, int32_t *was_out);
void siftprice_finish(ZLVENV *env, ZLVLP *lp);
// Around a superbasic push: every row back into the LP (0 or the status of
// putting them back), then the subset chosen again when the parameter asks
// for one; the rows leave at the next refactorisation.
int dynrows_suspend(ZLVENV *env, ZLVLP *lp);
int dynrows_resume(ZLVENV *env, ZLVLP *lp);
void siftprice_free(ZLVENV *env, ZLVLP *lp);
// State of the scheme; 0 without a record.
int32_t siftprice_mode(const ZLVLP *lp);
// Rows the dynamic rows keep out of the dual at present; 0 without a record.
int32_t siftprice_rows_out(const ZLVLP *lp);
