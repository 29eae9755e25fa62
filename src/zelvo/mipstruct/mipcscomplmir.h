// Complemented rounding cuts on linked rows: a model row holding two
// columns x_a and x_b, each tied to another column by a two-entry link row,
// is aggregated with both link rows so that x_a and x_b cancel, and the
// complemented rounding generator runs on the aggregate (cut type 5, hidden
// family 2211).
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct MipWorkerContext;
struct SeparationContext;
struct CutPool;
struct LinkedPairList;

// One block: the header, then the per-candidate arrays (K entries; the row
// starts K + 1) and the per-row arrays (R entries).
struct ComplMirRecord {
  int32_t count;       // K
  int32_t *z;          // selector columns
  int32_t *xa, *xb;    // linked columns
  int32_t *ra, *rb;    // their link rows
  int64_t *start;      // candidate k's rows: start[k] .. start[k + 1] - 1
  int32_t *rows;       // model rows holding x_a and x_b
  double *mula, *mulb; // multipliers of the link rows of x_a and x_b
  int64_t capacity_k;  // candidates and rows the block was sized for
  int64_t capacity_r;
};

// Root set-up from the presolve's linked pairs: the search state's record
// is replaced, or released when no candidate survives. 0 or 1001.
int mipcscomplmir_setup(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
// The same from a given candidate list (the list stays the caller's).
int mipcscomplmir_setup_from(ZLVENV *env, ZLVLP *lp, MipSearchState *state, const LinkedPairList *list,
                             int64_t total_rows);
// K, 0 for a null record.
int32_t mipcscomplmir_count(const ComplMirRecord *record);
const ComplMirRecord *mipcscomplmir_data(const MipSearchState *state);
// 0 or 1001; a null source gives 0 and no copy.
int mipcscomplmir_copy(ZLVENV *env, ComplMirRecord **out, const ComplMirRecord *source);
void mipcscomplmir_free(ZLVENV *env, ComplMirRecord **record);
// Words a copy of the record moves, as a clone's clock counts them.
uint64_t mipcscomplmir_copy_words(const ComplMirRecord *record);

// At most one cut per candidate into the pool slot's list within the
// budgets; the context is loaded for the node LP when a worker is given.
int mipcscomplmir_separate(ZLVENV *env, ZLVLP *lp, ZLVLP *node_lp, MipWorkerContext *worker, MipSearchState *state,
                           SeparationContext *ctx, int32_t cut_budget, int64_t nz_budget, CutPool *pool,
                           int32_t slot, int32_t *cuts_out, int64_t *nz_out);
