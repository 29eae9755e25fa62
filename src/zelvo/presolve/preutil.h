// Presolve state of a problem: its record, creation, copy of the problem,
// freeing, the status mappings and the evaluators of slacks, objective
// values and reduced costs.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zeit.h"

struct NameSet;
struct DetClock;

// Aggregation forest: affine equations x_i = scale_i x_parent + shift_i
// between variables, kept consistent through their representatives.
struct AggForest {
  int32_t capacity;
  int32_t size;
  int32_t tag;
  int32_t links;
  int32_t *parent;  // -1 for a representative
  double *scale;
  double *shift;
};

// Permutation generators over the columns in cycle notation: every cycle
// lists its entries and repeats its first one (the transposition (a b) is
// a, b, a). The list owns the generator arrays and both arrays.
struct GeneratorList {
  int32_t ncols;      // column vertices of the searched graph
  int32_t nrowvert;   // row-side vertices of the searched graph
  int32_t count;
  int64_t **gens;
  int64_t *lengths;
  int32_t capacity;   // room of gens and lengths
};

// Variable lattices of the state's columns: per column a pair (scale,
// offset) saying that every useful value of the column lies on offset +
// scale * k with k integral (scale 0: no lattice).
struct VarLattice {
  double *entries;   // capacity pairs: entries[2j] scale, entries[2j + 1] offset
  int32_t count;     // columns described
  int32_t capacity;  // pairs the array holds
};

// Activity bounds of one presolve row: finite parts of the smallest and
// largest activity and the counts of infinite contributions to each.
struct RowActivity {
  double min;
  double max;
  int32_t min_inf;
  int32_t max_inf;
};

// A record of the reduction stack that postsolve replays.
struct ReductionRecord {
  int32_t kind;
  int32_t index;
  int32_t count;
  double val0;
  double val1;
  double val2;
  ReductionRecord *prev;
  int32_t *indices;
  double *values;
};

// A record of the auxiliary list: column = value + sum of terms, or fixed at
// value when count is -1.
struct AuxReductionRecord {
  int32_t column;
  int32_t count;
  double value;
  AuxReductionRecord *next;
  int32_t *indices;
  double *values;
};

// Pooled blocks the records and their payloads are drawn from.
struct ReductionPool {
  int32_t records_per_block;
  int64_t values_per_block;
  int64_t indices_per_block;
  int32_t records_used;
  int64_t values_used;
  int64_t indices_used;
  ReductionRecord *record_block;
  double *value_block;
  int32_t *index_block;
};

// One node of the list of every block the pool allocated.
struct PoolBlockNode {
  void *block;
  PoolBlockNode *next;
};

// Parallel record lent to the workers of probing. The shared empty record
// has every field zero.
struct PresolveParTask {
  void (*function)(void *);
  void *user_data;
};
struct PresolvePar {
  int32_t threads;
  int32_t uses;
  int32_t active;
  PresolveParTask *tasks;
  DetClock **clocks;
  void *workers;       // per thread a copy of the caller's limit frame
  void *sync;          // mutex and condition pair
};

// Quadratic-constraint conversion record; its arrays belong to the
// quadratic-constraint presolve.
struct PresolveQcpRecord {
  int32_t converted;
  int32_t count2;
  int32_t count3;
  double *cvalues;
  int32_t *cindex;
  int32_t *iwork;
  double *dwork;
  double *duals;
  int32_t minus_one;
  int32_t *kmap;
};

// Change lists of rows and columns handed from pass to pass: a column and
// a row list for each of the two tracking modes.
struct PresolveChangeLists {
  int32_t track_mode;  // 0 off, 1 or 2: the lists being filled
  int32_t *cols1_list, *rows1_list, *cols2_list, *rows2_list;
  int8_t *cols1_flag, *rows1_flag, *cols2_flag, *rows2_flag;
  int32_t cols1_pass_len, rows1_pass_len, cols2_pass_len, rows2_pass_len;
  int32_t cols1_count, rows1_count, cols2_count, rows2_count;
};

// Column lock bits.
constexpr int32_t PRESOLVE_LOCK_PROTECTED = 0x1;
constexpr int32_t PRESOLVE_LOCK_QOBJ = 0x38;
constexpr int32_t PRESOLVE_LOCK_QCONSTR = 0x1c0;
constexpr int32_t PRESOLVE_LOCK_SOS = 0xe00;
constexpr int32_t PRESOLVE_LOCK_INDICATOR = 0x7000;
// Indicator lock bits by direction; together they make PRESOLVE_LOCK_INDICATOR.
constexpr int32_t MIPIVAR_LOCK_UP = 0x3000;    // restricted from increasing
constexpr int32_t MIPIVAR_LOCK_DOWN = 0x5000;  // restricted from decreasing

// End of the names written into a name store, for the store and the line
// count it was taken at.
struct PresolveNameEnd {
  const char *store;
  int32_t lines;
  int64_t end;
};

struct PresolveState {
  int32_t mode;
  int32_t num_binary;
  int32_t num_integer;
  int32_t num_other_columns;
  int32_t num_eq_rows;
  int32_t num_le_rows;
  int32_t num_ge_rows;
  int32_t num_ranged_rows;
  TimerRecord timer;
  int32_t outcome;
  int32_t presolve_on;
  int32_t num_passes;
  int32_t reduce;
  int32_t linear;
  int32_t reformulations;
  int32_t hidden_1071;
  int32_t updatable;
  int32_t origin;
  int32_t hidden_1092;
  int32_t hidden_1059;
  int32_t hidden_1069;
  int32_t hidden_1060;
  int32_t hidden_1061;
  int32_t hidden_1094;
  int32_t hidden_1070;
  int32_t hidden_1072;
  int32_t hidden_1091;
  int32_t hidden_2180;
  int32_t hidden_1100;
  int32_t hidden_1079;
  double hidden_1055;
  double hidden_2096;
  double hidden_2097;
  double hidden_1095;
  int32_t aggregator;
  int32_t dependency;
  int32_t dual_mode;
  int32_t predual;
  int32_t coeff_reduce;
  int32_t hidden_1042;
  int32_t bound_strength;
  int32_t symmetry;
  int64_t agg_fill;
  int32_t caller_flag;
  int32_t qp_make_psd;
  int32_t qp_to_lin;
  double hidden_3031;
  int32_t rows_removed;
  int32_t rows_added;
  int32_t cols_removed;
  int32_t cols_added;
  int64_t coefs_modified;
  int32_t indicator_reductions;
  int32_t sos_reductions;
  int32_t qconstr_reductions;
  int64_t agg_substitutions;
  int64_t bounds_tightened;
  int64_t binary_conversions;
  int32_t step_limit;
  int32_t step_count;
  ZLVLP *presolved;
  int32_t lp_flags;
  double obj_offset;
  double obj_sense;
  int64_t *col_start;
  int32_t *col_count;
  int32_t *col_rowidx;
  double *col_value;
  double *lb;
  double *ub;
  const double *orig_lb;
  const double *orig_ub;
  double *rhs;
  double *obj;
  int64_t q_nnz;
  int64_t *q_start;
  int32_t *q_count;
  int32_t *q_rowidx;
  double *q_value;
  double *q_diag;
  int32_t opt_target;
  int32_t q_by_cholesky;
  int32_t q_by_ldl;
  int32_t q_linearize;
  int32_t hidden_1126;
  int32_t hidden_1125;
  // The problem's solution record when the state was made: primal-feasible
  // flag and method code (both 0 without a record).
  int32_t sol_pfeas;
  int32_t sol_method;
  int32_t q_strict;
  int32_t q_convex;
  char *sense;
  char *ctype;
  char **col_names;
  char *col_name_store;
  int64_t col_name_store_size;
  NameSet *col_nameset;
  char **row_names;
  char *row_name_store;
  int64_t row_name_store_size;
  NameSet *row_nameset;
  // End of the names in use in each store, kept by the line appends so that
  // they need not scan every name (preutil_matrix.cpp); trusted only for
  // the store and line count it was taken at.
  PresolveNameEnd col_name_end;
  PresolveNameEnd row_name_end;
  int32_t *row_code;
  int32_t *col_code;
  int32_t num_sos;
  int32_t *sos_map;
  AuxReductionRecord *aux_reduction_top;
  ReductionRecord *reduction_top;
  int32_t form_record_count;
  ReductionRecord **form_records;
  int32_t *crush_map;
  int32_t *uncrush_col_map;
  int32_t nrows;
  int32_t orig_ncols;
  int32_t ncols;
  int32_t orig_ncols_full;
  int32_t num_qconstrs;
  int32_t has_q;
  int32_t ncols_at_start;
  int64_t nnz;
  int32_t row_capacity;
  int32_t col_capacity;
  int64_t nnz_capacity;
  int32_t is_mip;
  double feas_tol;
  double int_tol;
  double opt_tol;
  double bound_relax;
  AggForest *agg_forest;
  GeneratorList *symmetry_rec;  // generators kept by the symmetry step
  int32_t *col_orbit;
  int32_t *row_orbit;
  void *coef_reduce_work;
  VarLattice *var_lattice;
  int64_t *col_end;
  int64_t *row_start;
  int64_t *row_end;
  int32_t *row_colidx;
  double *row_value;
  int32_t *row_count;
  int32_t *col_count0;
  RowActivity *activity;
  int32_t activity_count;
  int32_t *row_int_count;
  double *dual_row_lb;
  double *dual_row_ub;
  uint8_t *strengthened;
  int32_t *col_lock;
  double *start_x;
  ReductionPool *reduction_pool;
  PoolBlockNode *pool_blocks;
  PresolveQcpRecord *qcp_conv;
  int32_t *qcp_row_map;
  void *sos_copy;
  void *ind_copy;
  PresolveChangeLists changes;
  PresolvePar *par;
  int32_t *benders_part;
  int32_t benders_part_len;
  int32_t *work;
  int32_t work_cap;
  int32_t no_qcp_duals;
  int32_t qcp_duals;
  uint64_t mask1;
  uint64_t mask2;
  uint64_t mask3;
  // Growth factors of the aggregator, one per column (1.0 when created),
  // kept across its calls.
  double *agg_growth;
  // Members kept by the crushing layer and the QP and cone presolves.
  double *fixed_values;      // per original column, 1e75 where none (crushing)
  int32_t uncrush_form_count;  // -1 until the form uncrush list is built
  ReductionRecord **uncrush_forms;
  void *qp_layer;            // owned block of the QP presolve, freed with the state
  void *cone_layer;          // cone presolve's view, not owned
  // Owned original bounds (lb, then ub, ncols each) when the state was
  // copied from a working copy with columns the problem does not have;
  // orig_lb and orig_ub then point into it.
  double *orig_bounds;
  // Notes for the message of a column found unbounded after presolve removed
  // its rows. row_note holds, for each of the first row_note_count rows, 0
  // while the row is live and (removal order << 8) | reduction kind once a
  // pass removed it; removal_kind is the kind of the pass running now.
  // col_had_entries flags the caller's columns with entries above 1e-13 in
  // the model.
  int64_t *row_note;
  int32_t row_note_count;
  int32_t removal_kind;
  int64_t removal_order;
  uint8_t *col_had_entries;
};

// Reduction kinds of the row-removal notes.
enum PresolveRemovalKind : int32_t {
  PRESOLVE_RM_UNKNOWN = 0,
  PRESOLVE_RM_BASIC,
  PRESOLVE_RM_FREE_ROW,
  PRESOLVE_RM_SINGLETON_ROW,
  PRESOLVE_RM_FORCING_ROW,
  PRESOLVE_RM_REDUNDANT_ROW,
  PRESOLVE_RM_FREE_COLUMN_SINGLETON,
  PRESOLVE_RM_SLACK_SINGLETON,
  PRESOLVE_RM_DUAL_FIXING,
  PRESOLVE_RM_DUPLICATE_ROW,
  PRESOLVE_RM_IMPLIED_BOUNDS,
  PRESOLVE_RM_SPARSIFY,
  PRESOLVE_RM_AGGREGATOR,
  PRESOLVE_RM_DEPENDENT_ROW,
  PRESOLVE_RM_COUNT
};

// Sets the reduction kind of row removals for the life of a pass and puts
// the previous kind back at its end.
struct PresolveRemovalScope {
  PresolveState *ps;
  int32_t saved;
  PresolveRemovalScope(PresolveState *p, int32_t kind) : ps(p), saved(p->removal_kind) {
    p->removal_kind = kind;
  }
  ~PresolveRemovalScope() { ps->removal_kind = saved; }
  PresolveRemovalScope(const PresolveRemovalScope &) = delete;
  PresolveRemovalScope &operator=(const PresolveRemovalScope &) = delete;
};

// Notes that row i was removed by the pass of kind removal_kind.
inline void presolve_note_row_removed(PresolveState *ps, int32_t i) {
  if (ps->row_note != nullptr && i >= 0 && i < ps->row_note_count)
    ps->row_note[i] = (++ps->removal_order << 8) | ps->removal_kind;
}

// Fixed bits of the reduction masks for callers that run only the basic
// reductions.
constexpr uint64_t PRESOLVE_BASIC_MASK1 = 0xfffffffffe189003ULL;
constexpr uint64_t PRESOLVE_BASIC_MASK2 = 0xdf1cb08f010f9003ULL;
constexpr uint64_t PRESOLVE_BASIC_MASK3 = 0xfffff9700047efdfULL;

// ---- Creation and freeing ---------------------------------------------------
// Builds the problem's presolve state (replacing any old one). Without a
// working problem, a mixed-integer problem with general constraints or
// semi-continuous or semi-integer columns is copied from its linearised
// working copy (made and freed here; its reformulation records stay with
// the problem for the state). A given working problem is used as it is.
// The working problem's general-constraint block reads as none while the
// state is made (1003 when it still holds constraints not linearised);
// mode 13 builds the Benders form from the problem's partition (1004
// without one). 1003 also while a change is carried into the old state.
// Any nonzero status leaves what was built attached for
// preutil_free_presolve.
int preutil_create_presolve(ZLVENV *env, ZLVLP *lp, ZLVLP *working, int32_t mode,
                            int32_t caller_flag, int32_t parallel_allowed);
// The working problem presolve copies: a continuous problem itself (its
// empty general-constraint block released; general constraints, which
// need binaries to be linearised, answer 3003), else a working copy with
// its general constraints linearised, whose reformulation records move to
// the problem (caller_flag 2: with the presolve switch off), replacing the
// problem's presolve state; the copy keeps the problem's quadratic
// constraints. 1117 (copy status 103) for crossing bounds.
int preutil_prepare_working(ZLVENV *env, ZLVLP *lp, ZLVLP **working_out, int32_t caller_flag,
                            int32_t *aggregated_out);
// Drops the problem's presolve state and its presolve-extension hooks;
// nothing happens without a state or while a change is carried into it
// (updatable 2).
void preutil_free_presolve(ZLVENV *env, ZLVLP *lp);
void preutil_release_presolve_contents(ZLVENV *env, PresolveState *ps);
void preutil_release_pass_data(ZLVENV *env, PresolveState *ps, int keep_rowwise);
void preutil_release_copy_data(ZLVENV *env, PresolveState *ps);
void preutil_free_pool_blocks(ZLVENV *env, PresolveState *ps);
void preutil_free_attachments(ZLVENV *env, ZLVLP *lp);
// Registers the problem's presolve slot (presolve state and reformulation
// records) with the model layer; called when either is made.
void preutil_register_slot();

// ---- Matrix utilities ----------------------------------------------------------
// Row-wise copy of a column-wise one; with a positive tolerance entries not
// above it in magnitude are dropped, and rows whose count is not positive
// get no entries. values_out may be null.
void preutil_transpose(int32_t m, int32_t n, const int32_t *row_counts, const int64_t *col_start,
                       const int64_t *col_end, const int32_t *col_rowidx, double tolerance,
                       const double *col_value, int64_t *row_start, int64_t *row_end,
                       int32_t *row_colidx, double *row_value, DetClock *clock);
// Drops the entries of removed columns (saved length not positive) from row
// i of the row-wise copy and sets its end and count. Charges nothing:
// returns the entries scanned.
uint64_t preutil_compact_row(PresolveState *ps, int32_t i);
// Largest magnitude of column j over its active rows (0 for none); charges
// nothing.
double preutil_column_max_coef(const PresolveState *ps, int32_t j);
// Drops from the row-wise copy the entries of removed columns (negative
// saved length) and recounts the live columns' saved lengths from it; rows
// whose count is not positive are emptied. Charges nothing: returns the
// entries scanned.
uint64_t preutil_drop_dead_row_entries(PresolveState *ps);
// Column-wise copy laid out again from the row-wise one, columns packed in
// order; rows whose count is not positive are emptied first.
void preutil_rebuild_columns(PresolveState *ps, DetClock *clock);
// The lines (columns or rows) a pass visits: the changed lines of the
// current tracking phase when that list is shorter than all lines, in
// *list; -1 (and a null list) for all.
int32_t preutil_changed_lines(const PresolveState *ps, bool columns, const int32_t **list);
int preutil_compact_rows(ZLVENV *env, PresolveState *ps);
void preutil_row_activities(PresolveState *ps, DetClock *clock);
void preutil_problem_activities(const ZLVLP *lp, const double *lb, const double *ub,
                                double *max_act, double *min_act, int32_t *max_inf,
                                int32_t *min_inf, DetClock *clock);
int preutil_add_columns(ZLVENV *env, PresolveState *ps, int32_t n, char type, double obj,
                        double lb, double ub);
int preutil_add_rows(ZLVENV *env, PresolveState *ps, int32_t n, char sense, double rhs);
int preutil_grow_matrix(ZLVENV *env, PresolveState *ps, int64_t n);
void preutil_release_work(ZLVENV *env, PresolveState *ps);
int preutil_grow_i64(ZLVENV *env, int64_t **array, int64_t used, int64_t old_cap, int64_t new_cap);
int preutil_grow_f64(ZLVENV *env, double **array, int64_t used, int64_t old_cap, int64_t new_cap);
int preutil_grow_i32(ZLVENV *env, int32_t **array, int64_t used, int64_t old_cap, int64_t new_cap);
int preutil_grow_byte(ZLVENV *env, char **array, int64_t used, int64_t old_cap, int64_t new_cap);

// ---- State services ----------------------------------------------------------------
int preutil_alloc_work(ZLVENV *env, PresolveState *ps);
// Lends the shared work array (one loan at a time); 0 or 1001.
int preutil_borrow_work(ZLVENV *env, PresolveState *ps, int32_t **out);
void preutil_return_work(ZLVENV *env, PresolveState *ps, int32_t **array);
// Appends indicator entries to the state's indicator copy.
int preutil_append_indicators(ZLVENV *env, PresolveState *ps, int32_t n, char sense,
                              int32_t value, double rhs);

// ---- Reduction stack (records drawn from the state's pool) -----------------
ReductionRecord *preutil_push_reduction(ZLVENV *env, PresolveState *ps, int64_t n);
int preutil_new_reduction(ZLVENV *env, PresolveState *ps, int64_t n, ReductionRecord **out,
                          int32_t kind, int32_t index, double val0, double val1, double val2,
                          int32_t count);
int preutil_link_reduction(ZLVENV *env, PresolveState *ps, int64_t n, ReductionRecord **out);
int preutil_link_aux_reduction(ZLVENV *env, PresolveState *ps, int64_t n,
                               AuxReductionRecord **out);
int preutil_push_sparse_reduction(ZLVENV *env, PresolveState *ps, int32_t column, int32_t count,
                                  const int32_t *indices, const double *values, double value,
                                  AuxReductionRecord **out);
int preutil_fix_column(ZLVENV *env, PresolveState *ps, int32_t j, double x);
// Eliminates line j (a column, or a row for the row kinds) with a record
// carrying the live entries of the line; e selects the value the column
// takes (0: val1, 1: val2, other: 0; negative: no column code written).
int preutil_eliminate_column(ZLVENV *env, PresolveState *ps, int32_t j, int32_t kind, int64_t n,
                             const int32_t *other_counts, double val0, double val1, double val2,
                             const int64_t *starts, const int64_t *ends, const int32_t *indices,
                             const double *values, int32_t e);
int preutil_push_qp_fixed_column(ZLVENV *env, PresolveState *ps, int32_t j, double a, double b);

// ---- Status mappings and masks --------------------------------------------
int preutil_limit_status_to_error(int status);
// Solution status of an optimiser run inside presolve to a presolve code.
int preutil_status_to_error(int status, int mip);
// Stores the solution status of a presolve verdict on the problem (0), or
// returns a code it does not know unchanged.
int preutil_presolve_outcome(ZLVENV *env, ZLVLP *lp, int code);
int preutil_presolve_outcome_mip(ZLVLP *lp, int code, DetClock *clock);
bool preutil_dual_reductions_allowed(ZLVENV *env);
// Progress line, legacy informational callback (context 7) and the
// termination poll: 0 to go on, 1106, 1123, 1124 or another status.
int preutil_presolve_progress(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
void preutil_mask_basic_reductions(uint64_t *mask);
void preutil_mask_basic_mip_reductions(uint64_t *masks);

// ---- Parallel record -------------------------------------------------------
PresolvePar *preutil_shared_empty_par();
int32_t preutil_par_lend(ZLVENV *env, PresolvePar *par, void (*function)(void *),
                         void *user_data, int64_t stride, int32_t max);
void preutil_par_return(ZLVENV *env, PresolvePar *par);

// ---- Evaluators --------------------------------------------------------------
int preutil_slackfromx(ZLVENV *env, ZLVLP *lp, const double *x, double *slack,
                       int include_range_cols);
double preutil_objective_value(const ZLVLP *lp, const double *x, DetClock *clock);
double preutil_objfromx(ZLVENV *env, const ZLVLP *lp, const double *x, int *status);
int preutil_djfrompi(ZLVENV *env, ZLVLP *lp, const double *pi, double *dj);
int preutil_qpdjfrompi(ZLVENV *env, ZLVLP *lp, const double *pi, const double *x, double *dj);
