// Projected aggregation cover cuts (cut type 24, hidden family 2214): a
// combination of model rows (non-negative multipliers, free ones for
// equality rows) in which every unfixed non-binary column cancels projects
// the model onto the binaries; the aggregate goes to the cover and rounding
// generators. The combinations come from small LPs over the row multipliers
// solved in a child environment: once at the root (a barrier solve that
// finds the rows able to take part at all) and, in global rounds, one LP
// per chosen row. Productive combinations are stored and replayed in the
// other rounds.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct MipWorkerContext;
struct SeparationContext;
struct CutPool;
struct CutList;

struct ProcgRecord {
  int32_t row_count;
  uint64_t base_work;       // W: the root LP work (raw tick-counter units)
  uint64_t total_work;      // W + W'
  uint64_t work_spent;      // raw units of this family's auxiliary solves
  uint64_t work_increment;  // budget added per global call (0 none)
  uint64_t work_max;        // overall budget (0 none)
  int32_t finished;         // no more global separation
  int64_t unproductive;     // global calls in a row without a cut
  int32_t *ages;            // per row: failed tries; 5 skips the row
  int32_t *keep;            // per row: 1 when it may take part
  CutList *stored;          // productive combinations: rows as indices
};

// Rows the search state's rows hold that mix binaries with other columns,
// kept in the special-rows slot for the root LP's test. 0 or 1001.
int mipcsprocg_detect(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
// A private copy of the detection's record (a copying clone's); a null
// source gives a null copy. 0 or 1001.
int mipcsprocg_copy_detected(ZLVENV *env, const void *source, void **out);

// Root set-up: the record is replaced, or none is left when the root LP
// fails or keeps no row. Failures are silent.
void mipcsprocg_setup(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
int mipcsprocg_root_lp(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ProcgRecord *record, int *nothing_kept);
// The auxiliary LP in child over the k selected rows (row_map: model row to
// column or -1; row_list: column to model row) with one equality row per
// flagged non-binary column. With forcing, a column that cannot cancel
// (a single selected entry, or entries of one strict sign without an
// equality row) gets no row; its rows' multipliers are fixed at 0 and lose
// their candidate flag.
int mipcsprocg_build_lp(ZLVENV *env, ZLVENV *child, ZLVLP *lp, const char *senses, int32_t k,
                        const int32_t *row_map, const int32_t *row_list, const uint8_t *nonbinary, int forcing,
                        int32_t *eq_rows, int32_t *candidates, int32_t *candidate_count, int32_t *forced,
                        int32_t *forced_count, ZLVLP **aux_out);

struct ProcgRoundAux {
  int32_t eq_rows;
  int32_t k;
  int32_t marked_count;
  int32_t *row_map;   // per model row
  int32_t *row_list;  // per auxiliary column
  int32_t *marks;     // per auxiliary column
  ZLVENV *child;
  ZLVLP *aux;
};
int mipcsprocg_prepare_round(ZLVENV *env, ZLVLP *lp, SeparationContext *ctx, const int32_t *ages, const int32_t *keep,
                             ProcgRoundAux **out);
void mipcsprocg_free_round(ZLVENV *env, ProcgRoundAux **round);

int64_t mipcsprocg_count_stored(const ProcgRecord *record);
const ProcgRecord *mipcsprocg_data(const MipSearchState *state);
int mipcsprocg_copy(ZLVENV *env, const ProcgRecord *source, ProcgRecord **out);
void mipcsprocg_free(ZLVENV *env, ProcgRecord **record);
// Words a copy of the record moves, as a clone's clock counts them.
uint64_t mipcsprocg_copy_words(const ProcgRecord *record);

// Separation into the pool slot's list within the budgets: new LPs in
// global rounds, the stored combinations in the others.
int mipcsprocg_separate(ZLVENV *env, ZLVLP *lp, ZLVLP *node_lp, MipWorkerContext *worker, MipSearchState *state,
                        SeparationContext *ctx, int32_t cut_budget, int64_t nz_budget, CutPool *pool, int32_t slot,
                        int32_t global, int32_t *cuts_out, int64_t *nz_out);
