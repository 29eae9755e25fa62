// Implication table: facts "when the trigger takes value v, the target obeys
// the lower (or upper) bound c", over variable slots (columns, then one
// slack per row). Entries live in parallel arrays and are reached through
// two singly linked lists per slot; deletion marks the bound (|bound| >=
// 1e75) and cleanup only unlinks. A key index merges duplicate keys while
// the table is being built. Also the derivation of implications from rows.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipimpl.h"

struct DetClock;
struct HashTable;
struct MipSearchState;

// Creates an empty table without key index; 1001 (nothing left behind).
int mipimpl_table_new(ZLVENV *env, ImplicationTable **out, int32_t nrows, int32_t ncols, int64_t capacity,
                      int64_t max_entries);
// Table sized for building (capacity max(10, ncols/10), limit from internal
// parameter 2072) with a key index.
int mipimpl_table_create(ZLVENV *env, ImplicationTable **out, int32_t nrows, int32_t ncols);
// Drops the search state's table and installs a new one made as by
// mipimpl_table_create; on failure the state is left without a table.
int mipimpl_table_rebuild(ZLVENV *env, MipSearchState *state, int32_t nrows, int32_t ncols);
int mipimpl_table_clone(ZLVENV *env, ImplicationTable **out, const ImplicationTable *source);
void mipimpl_table_free(ZLVENV *env, ImplicationTable **table);
// lower/upper are indexed by slot (columns, then row slacks); target_type
// is the target's type ('B'/'I' round the bound).
int mipimpl_add(ZLVENV *env, ImplicationTable *t, const double *lower, const double *upper, int32_t trigger,
                int32_t target, double bound, char target_type, char sense, int32_t trigger_value, int32_t source);
int mipimpl_table_merge(ZLVENV *env, ImplicationTable *t, ImplicationTable *other, const double *lower,
                        const double *upper, const char *slot_types);
void mipimpl_table_clear(ZLVENV *env, ImplicationTable *t);
void mipimpl_cleanup(ZLVENV *env, ImplicationTable *t);
void mipimpl_finish_build(ZLVENV *env, ImplicationTable *t);
void mipimpl_drop_target(ImplicationTable *t, int32_t column, DetClock *clock);
void mipimpl_drop_row_target(ImplicationTable *t, int32_t row, DetClock *clock);
void mipimpl_round_target(ImplicationTable *t, int32_t column, DetClock *clock, double lower, double upper,
                          double tolerance);
void mipimpl_shift_row_target(ImplicationTable *t, int32_t row, DetClock *clock, double shift);

// ---- Queries (every out-parameter may be null) --------------------------------
int64_t mipimpl_count(const ImplicationTable *t);
const int32_t *mipimpl_get_data(const ImplicationTable *t);
// First entry of list (0 or 1) of slot; -1 when empty or out of range.
int64_t mipimpl_find(const ImplicationTable *t, int32_t slot, int32_t list, int32_t *trigger, int32_t *trigger_value,
                     int32_t *target, char *sense, double *bound);
// Next entry in the trigger (target) list; -1 for a negative entry or at the end.
int64_t mipimpl_next_by_trigger(const ImplicationTable *t, int64_t entry, int32_t *trigger, int32_t *trigger_value,
                                int32_t *target, char *sense, double *bound);
int64_t mipimpl_next_by_target(const ImplicationTable *t, int64_t entry, int32_t *trigger, int32_t *trigger_value,
                               int32_t *target, char *sense, double *bound);
void mipimpl_get_entry(const ImplicationTable *t, int64_t entry, int32_t *trigger, int32_t *trigger_value,
                       int32_t *target, char *sense, double *bound, int32_t *source);
// begin: ncols + 2 int64; entries: one int64 per entry with column trigger and target.
void mipimpl_group_by_target(const ImplicationTable *t, int64_t *begin, int64_t *entries, DetClock *clock);

// ---- Key index and fixing helpers (no caller in the library) ----------------------
// Creates the key index when the table has none; stored entries are not
// entered. 0 or the creation status.
int mipimpl_index_create(ZLVENV *env, ImplicationTable *t);
void mipimpl_index_free(ZLVENV *env, ImplicationTable *t);
// Applies the implications of the column's trigger list 0 (its upper bound
// 0) or 1 (otherwise) to the bound arrays.
void mipimpl_apply_fixing(ImplicationTable *t, int32_t column, double *lower, double *upper, DetClock *clock);
// Per slot below length: the binary switching it off whose point value is
// smallest above x(i)/u(i) - 1e-10 (start: the column's variable-upper-bound
// binary), -1 for none; slots from length up to ncols get -1. 1 when the
// bound arrays or the variable-upper-bound array are missing, else 0.
int mipimpl_choose_vub(const ImplicationTable *t, const double *x, const char *slot_types, const double *lower,
                       const double *upper, int32_t *binaries, int32_t length, DetClock *clock);

// ---- Derivation from rows ---------------------------------------------------------
// Rows over the slots as the derivation reads them: each row lists its
// binary columns first.
struct MipImplRows {
  int32_t nrows;
  int32_t ncols;
  const int64_t *beg;
  const int64_t *end;
  const int32_t *ind;
  const double *val;
  const double *rhs;
  const char *sense;  // 'L', 'G', 'E'
  const char *ctype;  // column types ('B' binary)
};
// The search state's propagation rows over lp (column types from the
// state's slot, else lp's); pointers of empty slots stay null.
MipImplRows mipimpl_state_rows(const ZLVLP *lp, const MipSearchState *st);
// Records, for every unfixed binary of a mixed row, the bound the row
// forces on each non-binary column when the binary leaves its cheapest
// value; tightens lower/upper (column part) on the way. 0 or the first
// error of mipimpl_add.
int mipimpl_derive_rows(ZLVENV *env, ImplicationTable *t, const MipImplRows *rows, double *lower, double *upper);
// The same on a search state's row-wise copy, bounds, types and table.
int mipimpl_derive_from_rows(ZLVENV *env, ZLVLP *lp, MipSearchState *state);

// ---- Implied-bound cuts -------------------------------------------------------------
struct SeparationContext;
struct MipWorkerContext;

// Strongest implied bound on slot (columns, then row slacks) in sense 'L' or
// 'U' at the point: x holds the column values, slacks the row slacks (null:
// entries triggered by a row slack are skipped); entries whose source is
// below min_source are skipped. Returns the entry (also in *entry) or -1;
// *bound gets the bound, or the starting value when no entry improves it.
int64_t mipimpl_best_bound_in(const ImplicationTable *t, int32_t slot, char sense, const double *lower,
                              const double *upper, const double *x, const double *slacks, int64_t *entry,
                              double *bound, int32_t min_source, DetClock *clock);
// The same over the search state's table (-1 without one).
int64_t mipimpl_best_bound(const MipSearchState *state, int32_t slot, char sense, const double *lower,
                           const double *upper, const double *x, const double *slacks, int64_t *entry,
                           double *bound, int32_t min_source, DetClock *clock);
// Two-term cut coef[0] * trigger + coef[1] * target <= *rhs ('L') of the
// implication (trigger = value => target sense c) with b the target's own
// bound in that sense; divided by max(|b|, |c|) when that exceeds 1.
void mipimpl_cut_from_entry(int32_t trigger, int32_t trigger_value, int32_t target, char sense, int32_t *ind,
                            double *coef, double b, double c, double *rhs);
// rhs minus the activity of row at x over the state's row-wise copy,
// negated for a 'G' row; 0 for a row outside the copy.
double mipimpl_row_slack(const MipSearchState *state, int32_t row, char sense, const double *x, DetClock *clock,
                         double rhs);
// Replaces the row-slack trigger ind[0] of a two-term cut by the row (len
// entries cols/coefs, sense, right-hand side row_rhs): the output has the
// row's columns with -d * coefficient (d the trigger's coefficient, negated
// unless the row is 'L') and the target's coefficient merged or appended;
// *cut_rhs is lowered by row_rhs * d. out_cols/out_coefs need len + 1 entries.
void mipimpl_substitute_row(int32_t len, const int32_t *cols, const double *coefs, char sense, const int32_t *ind,
                            const double *coef, double row_rhs, int32_t *out_len, int32_t *out_cols,
                            double *out_coefs, double *cut_rhs, DetClock *clock);
// Implied-bound cuts of the node LP's point (the worker's x): flag 0x100
// global cuts (type 8) into the pool slot, flag 0x40000 local implied
// bounds of the node into the worker's pending implication list. The node
// bounds are those the separation context loads for node_lp (a context is
// made for the call when ctx is null). 0, 1001, 1004 or a status of the
// pool, the list or the context loaders; *cuts and *nz count what was made.
int mipimpl_separate_implbd(ZLVENV *env, ZLVLP *lp, ZLVLP *node_lp, MipSearchState *state, SeparationContext *ctx,
                            MipWorkerContext *worker, int32_t max_cuts, int64_t max_nz, uint32_t flags,
                            int32_t slot, int32_t *cuts, int64_t *nz);
