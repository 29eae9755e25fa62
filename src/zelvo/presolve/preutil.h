// Presolve state of a problem: its record, creation, copy of the problem,
// freeing, the status mappings and the evaluators of slacks, objective
// values and reduced costs.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/zeit.h"

struct NameSet;
struct DetClock;
struct AggForest;
struct VarLattice;
struct SymmetryRecord;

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

// Change lists of rows and columns handed from pass to pass.
struct PresolveChangeLists {
  int32_t *row_list;
  int32_t row_count;
  int32_t *col_list;
  int32_t col_count;
  int32_t *row_list2;
  int32_t row_count2;
  int32_t *col_list2;
  int32_t col_count2;
  uint8_t *row_flag;
  uint8_t *col_flag;
};

// Entry of the problem's list of reformulations and presolve-extension
// hooks, freed with the presolve state.
struct ReformulationOps {
  int (*crush)(ZLVENV *env, void *data, double *x, int flag);
  int (*uncrush)(ZLVENV *env, void *data, double *x, int flag);
  void (*free)(ZLVENV *env, void **data);
};
struct ReformulationRecord {
  ReformulationRecord *next;
  ReformulationRecord *prev;
  const ReformulationOps *ops;
  void *data;
};

// Column lock bits.
constexpr int32_t PRESOLVE_LOCK_PROTECTED = 0x1;
constexpr int32_t PRESOLVE_LOCK_QOBJ = 0x38;
constexpr int32_t PRESOLVE_LOCK_QCONSTR = 0x1c0;
constexpr int32_t PRESOLVE_LOCK_SOS = 0xe00;
constexpr int32_t PRESOLVE_LOCK_INDICATOR = 0x7000;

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
  SymmetryRecord *symmetry_rec;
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
  // Members kept by the crushing layer and the QP and cone presolves.
  double *fixed_values;      // per original column, 1e75 where none (crushing)
  int32_t uncrush_form_count;  // -1 until the form uncrush list is built
  ReductionRecord **uncrush_forms;
  void *qp_layer;            // owned block of the QP presolve, freed with the state
  void *cone_layer;          // cone presolve's view, not owned
};

// Fixed bits of the reduction masks for callers that run only the basic
// reductions.
constexpr uint64_t PRESOLVE_BASIC_MASK1 = 0xfffffffffe189003ULL;
constexpr uint64_t PRESOLVE_BASIC_MASK2 = 0xdf1cb08f010f9003ULL;
constexpr uint64_t PRESOLVE_BASIC_MASK3 = 0xfffff9700047efdfULL;

// ---- Creation and freeing ---------------------------------------------------
// Builds the problem's presolve state (replacing any old one). Any nonzero
// status leaves what was built attached for preutil_free_presolve.
int preutil_create_presolve(ZLVENV *env, ZLVLP *lp, ZLVLP *working, int32_t mode,
                            int32_t caller_flag, int32_t parallel_allowed);
// Drops the problem's presolve state and its presolve-extension hooks;
// nothing happens without a state or while a change is carried into it
// (updatable 2).
void preutil_free_presolve(ZLVENV *env, ZLVLP *lp);
void preutil_release_presolve_contents(ZLVENV *env, PresolveState *ps);
void preutil_release_pass_data(ZLVENV *env, PresolveState *ps, int keep_rowwise);
void preutil_release_copy_data(ZLVENV *env, PresolveState *ps);
void preutil_free_pool_blocks(ZLVENV *env, PresolveState *ps);
void preutil_free_attachments(ZLVENV *env, ZLVLP *lp);

// Row-wise copy of the column-wise one, dropping entries not above the
// tolerance in magnitude.
void preutil_transpose(PresolveState *ps, double tolerance, DetClock *clock);

// ---- Status mappings and masks --------------------------------------------
int preutil_limit_status_to_error(int status);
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
