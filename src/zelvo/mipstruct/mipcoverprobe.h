// Cover probing: every row side is relaxed to a knapsack over binary
// literals; a literal that, directly or through cliques and implications,
// forces items whose weights exceed the capacity cannot hold, so its column
// is fixed the other way; implication chains on general variables give
// tightened bounds and new implications. Also the probing of a disjunction:
// bounds that every one of a set of conditions implies are made global.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct CliqueTable;
struct ImplicationTable;
struct MipSearchState;
struct MipWorkerContext;
struct MipData;
struct TimerRecord;

struct CoverProbeWorkspace {
  int32_t capacity;
  void *block;
  int32_t *item_columns;
  int32_t *low_credited;
  int32_t *high_credited;
  int32_t *low_touched;
  int32_t *high_touched;
  double *weights;
  double *scores;
  int32_t *complemented;
  double *low_values;
  double *high_values;
  uint8_t *low_marks;
  uint8_t *high_marks;
  int64_t cand_capacity;
  int64_t cand_count;
  int32_t *cand_items;
  int32_t *cand_codes;
  double *cand_bounds;
};

int mipcoverprobe_workspace_new(ZLVENV *env, CoverProbeWorkspace **slot);
int mipcoverprobe_workspace_reserve(ZLVENV *env, CoverProbeWorkspace *ws, int32_t n);
void mipcoverprobe_workspace_free(ZLVENV *env, CoverProbeWorkspace **slot);
int mipcoverprobe_add_candidate(ZLVENV *env, CoverProbeWorkspace *ws, int32_t item, int32_t code, double bound);

// Lattice rounding of column j (lattice: (step, offset) pairs or null).
double mipcoverprobe_round_up(const double *lattice, int32_t j, double v);
double mipcoverprobe_round_down(const double *lattice, int32_t j, double v);

// Probes one row (sense 'L', 'G' or 'E'; a ranged row 'R' only on its
// lower side, other senses get both passes)
// over lower / upper (n = columns + rows slots; column_count columns).
// state_types: types of the n slots (fixings only on 'B'). 0, 1001, 1003
// (a row column outside the columns) or an implication insertion's status.
int mipcoverprobe_row(ZLVENV *env, const CliqueTable *cliques, ImplicationTable *impl, const double *lattice,
                      int32_t n, int32_t column_count, double rhs, const char *problem_types, const char *state_types,
                      double *lower, double *upper, int64_t row_length, char sense, const int32_t *row_columns,
                      const double *row_values, CoverProbeWorkspace *ws, int64_t *out_fixed,
                      int64_t *out_tightened);

// Cover probing at the root on the search state's global bounds and
// implication table. 0, 1001, an inner status, or 101 / 103 when the final
// propagation finds the bounds infeasible.
int mipcoverprobe_run(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipData *mip_data, MipWorkerContext *worker,
                      int32_t level, TimerRecord *stopwatch);

// Disjunction: at least one of the count conditions (columns[k], values[k],
// kinds[k]: '1'/'G' at least, '0'/'L' at most; binaries by literal) holds.
// Every bound all of them imply is made global. With check set, nothing is
// done when a condition already holds. Work arrays may be null (then
// allocated here); given stamps must be zero and are zero again on return.
int mipcoverprobe_disjunction(ZLVENV *env, ZLVLP *lp, MipSearchState *state, int32_t count, const int32_t *columns,
                              const double *values, const char *kinds, int check, int32_t *lower_list,
                              int32_t *upper_list, int32_t *lower_stamps, int32_t *upper_stamps, double *lower_values,
                              double *upper_values, int64_t *out_fixed, int64_t *out_tightened);
