// The problem object: the problem record ZLVLP, its column-wise model data
// LpData, the solution, basis and simplex work records hung on it, and the
// operations that build, copy, scale, permute and free problems.
//
// Records of subsystems that attach data to a problem are reached through
// forward-declared pointers; their owners define them.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/runtime/sparse.h"

struct Allocator;
struct DetClock;
struct NameSet;
struct HashTable;

// Records owned by other subsystems (defined by their owners).
struct AnnotationSet;
struct PoolRecord;
struct SolutionPool;
struct LuFactor;
struct PrimalSimplexWork;
struct QpSimplexState;
struct ConflictBlock;
struct DualSimplexWork;
struct RowwiseMatrix;
struct PresolveState;
struct ReformulationRecord;
struct MipData;
struct CloneLink;
struct BarrierModel;
struct ObjectiveScale;
struct SiftState;
struct LinearisationRecord;
struct BendersPartition;
struct ObjectiveSet;
struct DisableList;
struct RowTable;
struct GconstrBlock;
struct ChangeCache;
struct BasisPositionMap;

// ---- Model data of the problem's own constraint and objective families ----
// Their operations belong to the subsystems that build and use them.
struct SparseFactor;
struct ConeData;
struct QFactor;
struct QLdlFactor;

// Special ordered sets of a problem (held by its LP data). Set k has the
// members begins[k] .. begins[k+1]-1, stored in increasing weight order with
// consecutive weights at least 1e-10 apart.
struct SosData {
  int32_t count;
  char *types;       // '1' or '2' per set
  int64_t *begins;   // count + 1 entries
  int32_t *members;  // column indices
  double *weights;
  NameSet *names;    // prefix 's'; null when no set has a name
};

// One table of linear rows, sized exactly (no spare capacity): the user
// cuts and lazy constraints of a problem (LpData::usercuts, ::lazycons).
struct RowTable {
  int32_t count;
  double *rhs;     // [count]
  char *sense;     // [count]: 'L', 'G', 'E' ('R' is never stored)
  int64_t *begin;  // [count + 1]; begin[count] is the nonzero total
  int32_t *index;  // [nnz] column indices
  double *value;   // [nnz]
  NameSet *names;  // null, or exactly count names
};

// Entry of the problem's list of reformulations and presolve-extension
// hooks, freed with the presolve state.
// known (crush only; may be null): one flag per column, 0 not known,
// 1 known, -1 not to be marked; a slot that sets a column marks it known.
struct GcReformOps {
  int (*crush)(ZLVENV *env, void *data, double *x, int32_t *known);
  int (*uncrush)(ZLVENV *env, void *data, double *x, int flag);
  void (*free)(ZLVENV *env, void **data);
};
struct ReformulationRecord {
  ReformulationRecord *next;
  ReformulationRecord *prev;
  const GcReformOps *ops;
  void *data;
};

// Indicator-constraint set (LpData::indset): the reduced form of indicator
// constraints that mixed-integer solving works on. Each constraint reads:
// when the indicator column is at its active value, the linear column
// satisfies the sense and the right-hand side. Constraint states:
constexpr int32_t MIPIVAR_ACTIVE1 = 1;    // active when the indicator is 1
constexpr int32_t MIPIVAR_ACTIVE0 = -1;   // active when the indicator is 0
constexpr int32_t MIPIVAR_FORCED = 4;     // indicator fixed active
constexpr int32_t MIPIVAR_REMOVED = 5;    // redundant or never active

struct IndicatorSet {
  int32_t count;
  int32_t capacity;
  char *sense;        // 'L', 'G' or 'E'
  double *rhs;
  int32_t *indcol;    // indicator column
  int32_t *lincol;    // the column the condition bounds
  int32_t *bigmrow;   // first big-M row of the constraint, -1 when none
  int32_t *state;     // 1, -1, 4 or 5
  NameSet *names;     // null or exactly `count` names, default letter 'i'
  int32_t fresh;      // 1 until presolve builds a reduced set from it
  int32_t *settled;   // null, or nonzero once the constraint is settled
  int32_t *byind_beg; // bucket index by indicator column (states 1 and -1)
  int32_t *byind_pos;
  int32_t *bylin_beg; // bucket index by linear column (all but state 5)
  int32_t *bylin_pos;
  double *scale;      // null, or the violation scale of each constraint
  int32_t byind_cols;  // columns of the filled index by indicator column, else 0
  int32_t byind_count; // constraint count when that index was filled
  // Columns each prefix array has room for (it holds room + 2 entries).
  int32_t byind_room;
  int32_t bylin_room;
};

// True when the index by indicator column is filled and matches the set.
inline bool mipivar_byind_current(const IndicatorSet *s) {
  return s->byind_beg != nullptr && s->byind_pos != nullptr && s->byind_count == s->count;
}

// Calls f(i) for each constraint i of state 1 or -1 whose indicator column
// is z: through the index by indicator column when it is current, else by a
// scan of the set.
template <class F>
void mipivar_each_on_indicator(const IndicatorSet *s, int32_t z, F f) {
  if (mipivar_byind_current(s) && z >= 0 && z < s->byind_cols) {
    for (int32_t t = s->byind_beg[z]; t < s->byind_beg[z + 1]; ++t) f(s->byind_pos[t]);
    return;
  }
  for (int32_t i = 0; i < s->count; ++i)
    if (s->indcol[i] == z && (s->state[i] == MIPIVAR_ACTIVE1 || s->state[i] == MIPIVAR_ACTIVE0)) f(i);
}

// One quadratic constraint: sum_j a_j x_j + sum_k q_k x(r_k) x(c_k) <sense> rhs.
// The quadratic part is held in normal form (row >= column, sorted by column
// then row, no repeated pair); the linear part has repeated indices summed.
struct QConstr {
  int32_t lincnt;
  int64_t quadcnt;
  double rhs;
  char sense;        // 'L', 'G' or 'E'
  int32_t *linind;
  double *linval;
  int32_t *quadrow;
  int32_t *quadcol;
  double *quadval;
  // Factor data of the constraint's quadratic part (filled by the cone
  // set-up; reset whenever columns are deleted).
  int64_t fullcnt;
  int32_t *fullrow;
  int32_t *fullcol;
  double *fullval;
  int64_t *headmap;
  int32_t *factorcols;
  int32_t order;     // -1 without a factor
  int32_t tag;       // caller tag, -1 without a factor
  double scale;      // 0 without a factor
  int32_t *distinct;
  SparseFactor *factor;
};

struct QConstrBlock {
  int32_t count;
  int32_t capacity;
  QConstr **records;  // capacity slots, null from count on
  ConeData *cones;    // or null; attached by the mixed-integer cone handling, owned here
  NameSet *names;     // null, or one entry per constraint
};

// The quadratic objective ½·x'Qx over the structural columns: the full
// symmetric matrix column-wise (both triangles, each column sorted by row,
// gaps between columns allowed) or a diagonal only, held in the problem's
// current scaling (a stored entry is Q(i,j) / (c_i c_j)).
// The Q matrix. Arrays are sized by the problem's column capacity unless
// noted; the column-wise arrays are null in diagonal form.
struct QMatrix {
  int64_t nzcap;     // length of rowind and val; 0 in diagonal form
  int64_t *beg;      // column starts
  int32_t *cnt;      // column counts
  int32_t *rowind;   // [nzcap] row indices
  double *val;       // [nzcap] values
  double *diag;      // Q(j,j) per column, 0 where absent; all of Q in diagonal form
  int32_t nquad;     // quadratic columns (entries stored / nonzero diagonal)
  int64_t nnz;       // stored entries (column-wise) or nquad (diagonal)
  int64_t offdiag;   // stored off-diagonal entries with nonzero value
  int32_t diagonal;  // 1: held as the diagonal array only
  int32_t *qlist;    // quadratic columns in increasing order [nquad used]
  int32_t *qpos;     // position of each column in qlist, or -1
  int32_t colcap;    // columns the per-column arrays are sized for
};

// The quadratic objective of a problem. A new block is all null but for
// the Q matrix; the derived records are dropped whenever Q changes.
struct QpBlock {
  QMatrix *q;        // present while the block exists
  QFactor *factor;   // factor of sense·Q, built on demand
  QLdlFactor *ldl;   // indefinite factor of Q, built on demand
  ZLVLP *kkt;        // KKT problem of the QP simplex, built on demand
};

// Problem types.
constexpr int32_t ZLV_PROB_LP = 0;
constexpr int32_t ZLV_PROB_MILP = 1;
constexpr int32_t ZLV_PROB_FIXEDMILP = 3;
constexpr int32_t ZLV_PROB_NODELP = 4;
constexpr int32_t ZLV_PROB_QP = 5;
constexpr int32_t ZLV_PROB_MIQP = 7;
constexpr int32_t ZLV_PROB_FIXEDMIQP = 8;
constexpr int32_t ZLV_PROB_NODEQP = 9;
constexpr int32_t ZLV_PROB_QCP = 10;
constexpr int32_t ZLV_PROB_MIQCP = 11;
constexpr int32_t ZLV_PROB_NODEQCP = 12;
constexpr int32_t ZLV_PROB_FIXEDMIQCP = 13;

// Object kind of a problem in the environment's object list.
constexpr int32_t ZLV_OBJ_PROBLEM = 1;

// Internal status codes of the loading path (never leave the library).
constexpr int ZLV_INTERR_HOLDER = 9020;    // holder does not hold the current array
constexpr int ZLV_INTERR_CAPACITY = 9021;  // capacity not positive
constexpr int ZLV_INTERR_RANGECOLS = 9023; // range columns do not fit

// Columns presolve must keep.
struct ProtectedVars {
  int32_t count;
  int32_t *index;
};

// Conflict refiner arrays: four arrays and the record.
struct ConflictArrays {
  void *array[4];
};

// Cardinality set copied with ZLVPcopycardset: count, capacity and the
// array of constraint pointers.
struct CardinalitySet {
  int32_t count;
  int32_t capacity;
  void *data;
};

// Basis record: statuses, values and pricing norms of a basis. A basis
// exists when both status arrays are present; each pair below is present or
// absent together.
struct BasisRecord {
  int32_t *cstat;        // per structural column
  int32_t *rstat;        // per row
  double *x;             // column primal values
  double *rowval;        // row values (slacks)
  double *dj;            // reduced costs
  double *pi;            // dual values
  int32_t count;
  // Spare arrays: after a barrier run, the crossover's indicators of its
  // solution (double: lower and upper bound per structural column, one
  // per row); grown, compacted and dropped with the other value arrays.
  void *aux[3];
  double *pcnorm;        // primal pricing norms, columns
  double *prnorm;        // primal pricing norms, rows
  int32_t norm_word;
  double *dnorm;         // dual pricing norms, per row
  int32_t *rowint;       // an int32 per row
  int32_t last_word;
};

// Sparse list of (index, value) pairs kept with a solution. Its arrays are
// allocated on first use; `capacity` is the room it was initialised for.
struct IndexValueList {
  int32_t count;
  int32_t capacity;
  int32_t *index;
  double *value;
  // Superbasic-list bookkeeping of the simplex list operations
  // (simplex/superbas.h): `capacity` above is the index range. The map is
  // stored behind the entries in the index array's allocation and counts
  // only while `owner` equals `index`.
  int32_t room;          // entries the index and value arrays hold
  int32_t removals;      // entries removed since the engines last rebuilt from the list
  int32_t *map;          // position of each index, -1 when not listed
  const int32_t *owner;  // index array the room and map belong to
};

// Solution record. All arrays except the index lists and the per-constraint
// vectors live in one block.
struct MultiObjSolveState;

struct SolutionRecord {
  void *block;
  int32_t flag2;         // cleared by load_clear_solution_flag2
  int32_t available;     // solution-available flag
  int32_t reset_word;    // reset to 0 at set-up
  int32_t method;        // method code of the optimiser that produced it
  int32_t pfeas;         // primal-feasible flag (per-solve scalar, reset to 0)
  int32_t dfeas;         // dual-feasible flag (per-solve scalar, reset to 0)
  int64_t lscalar[10];   // per-solve 64-bit scalars, reset to 0
  int32_t minus_one;     // reset to -1
  double dscalar[5];     // reset to 0
  // Pointers into the block.
  int32_t *icol;         // per internal column
  double *dcol;          // per internal column
  double *drow[5];       // per row
  int32_t *irow;         // per row; absent for barrier-style solutions
  double *colarr;        // of column capacity (barrier, relaxation, multi-objective)
  double *rowarr;        // of rows
  double *x;             // full primal values (optional)
  double *slack;         // full row values (optional)
  double *extra[2];      // further arrays of other methods
  int32_t count_word;
  void *owned;           // owned array
  BasisPositionMap *posmap;
  IndexValueList plist;  // primal superbasic list; room column capacity + 2 x rows
  IndexValueList dlist;  // dual superbasic list; room rows
  SparseVec *qcvec;      // one per quadratic constraint
  int32_t qcvec_count;
  // Set by the dual simplex once the basic costs and bounds (drow[2],
  // drow[3], drow[4]) belong to the current basis (simplex/doptutil.h).
  int32_t basic_costs_set;
  // Activity indicators of a barrier solution for the crossover, in a block
  // of their own: the lower and upper bound of each working column and each
  // row's slack (near 1 away from the bound, near 0 at it, -1 without one).
  // barind_filled is 1 when the last barrier run wrote them.
  void *barind_block;
  double *barind_col;
  double *barind_upper;
  double *barind_row;
  int32_t barind_filled;
};

// Counters of the simplex work record: fixed columns, free columns, and
// the entries of columns that are not fixed.
enum SimplexWorkCounter { kWorkFixedCols = 0, kWorkFreeCols = 1, kWorkNonfixedNz = 2 };

// Fixed primal columns a QP simplex pass takes out of its KKT problem
// (qp/qpsplx_loop.cpp): the listed columns with their saved bounds and
// the right-hand side before their values were moved into it. The list
// stays recorded between passes and runs on the same problem; the bounds
// and the right-hand side are put back at the end of every pass.
struct SimplexFixedElim {
  int32_t recorded;  // an elimination has been recorded
  int32_t capacity;  // room of cols, lb and ub
  int32_t count;     // listed columns
  int32_t rows;      // length of rhs
  int32_t *cols;     // in index order
  double *lb;        // saved bounds
  double *ub;
  double *rhs;       // saved right-hand side over all rows
};

// Simplex work record.
struct SimplexWork {
  int32_t size;
  int32_t *icol;         // per internal column
  int32_t valid;
  int32_t valid2;
  double *drow;          // per row
  int64_t counter[4];    // indexed by SimplexWorkCounter
  double sum[2];
  int32_t index[4];      // three indices and a fourth reset to -1
  double value;          // caller-given
  double feas_tol;       // 0 from the set-up; the engines keep theirs in
  double opt_tol;        // their own work records
  double markowitz;      // Markowitz threshold of the run
  double tol1;           // 1e-8
  double tol2;           // 1e-7 unless kept
  DenseIndexedVec vec;   // over the rows
  int32_t *ia;           // arrays of the record's size
  int32_t *ib;
  double *da;
  double *db;
  double *dc;
  int32_t *ic;
  // Limits and pivot bookkeeping of a simplex run, set by the simplex
  // drivers (simplex/dualopt.h) and read by the engine modules.
  int64_t iter_limit;    // ITLIM
  double time_limit;     // TILIM
  double sing_tol;       // SINGTOL
  int32_t sing_limit;    // SINGLIM
  int32_t repair_count;  // singular factorisations repaired this run
  int32_t repair_passes;
  double obj_limit;      // OBJULIM, or -OBJLLIM when maximising
  int32_t rows;          // row count the limits were set for
  int32_t no_preference; // ratio tests ignore the sparsity preference
  double obj_offset;     // objective offset of cost shifts and perturbation
  int32_t last_enter;    // last pivot: entering column, leaving column and row (-1 none)
  int32_t last_leave_col;
  int32_t last_leave_row;
  int64_t refactor_count; // successful factorisations of the basis
  double dual_error;     // accumulated error estimates of the updates
  double primal_error;
  // Set by the dual crash basis (simplex/build.h) and by the dual driver for
  // an advanced start of sifting's work LP (simplex/dualopt_run.cpp): the
  // dual simplex set-up moves boxed columns whose reduced cost has the wrong
  // sign to their other bound, then clears it.
  int32_t crash_flag;
  // Fixed-column elimination of the QP simplex; freed with the record.
  SimplexFixedElim fixed_elim;
  // Candidates the QP simplex tries for one pivot, by its size table.
  int32_t qp_candidates;
};

// The objective set (lpdata->objset): objective 0 is the problem's own
// objective, objectives 1 and up are secondary objectives with sparse
// coefficients sorted by column.
struct ObjectiveRecord {
  int32_t nzcnt;
  int32_t *ind;
  double *val;
  double offset;
  double weight;
  int32_t priority;
  double abstol;
  double reltol;
  int32_t file_row;
  int32_t file_keep;
  int32_t file_drop;
};

struct ObjectiveSet {
  int32_t count;
  ObjectiveRecord *records;
  char **names;  // null: no names; else count entries, null for an absent name
  // Lookup table from a name to its index, built on the first lookup once
  // more than 16 names exist and dropped whenever the names change.
  HashTable *name_table;
  Allocator *name_table_alloc;  // the allocator the table was made with
};

// Column-wise model data.
struct LpData {
  char *name;
  int32_t rows;
  int32_t cols;
  int32_t rowcap;
  int32_t colcap;
  int64_t nzcap;
  int32_t objsen;            // 1 minimise, -1 maximise
  double *obj;               // [colcap]
  ObjectiveSet *objset;
  double *rhs;               // [rowcap]
  char *sense;               // [rowcap]
  NameSet *rownames;         // default letter 'c'
  NameSet *colnames;         // default letter 'x'
  void *reserved_a[2];
  int64_t *matbeg;           // [colcap]
  int32_t *matcnt;           // [colcap]
  int32_t *matind;           // [nzcap]
  double *matval;            // [nzcap]
  double *lb;                // [colcap]
  double *ub;                // [colcap]
  double *rngval;            // [rowcap] or null
  DisableList *disable;
  char *ctype;               // [colcap] or null
  RowTable *usercuts;
  RowTable *lazycons;
  SosData *sos;
  GconstrBlock *gconstr;
  IndicatorSet *indset;
  int32_t *rowsym;           // [rows]
  int32_t *colsym;           // [working columns]
  int32_t wcols;             // structural + range columns
  int32_t icols;             // working + slack columns
  int32_t icols_art;         // internal + artificial columns
  int32_t reserve_cols;
  int32_t slacks_built;
  int32_t nonc_count;        // column types other than 'C'
  int32_t structure_class;   // -1 until computed
  int64_t *matend;           // [colcap]
  double *lb2;               // [colcap] second bound pair
  double *ub2;
  int32_t *slack_rows;       // [rowcap] row of each internal column past the working ones
  double *slack_coef;        // [rowcap]
  int32_t scale_mode;        // -1 none, -2 not needed, 0 or 1
  double *act_rowscale;      // equal to the stored factors while scaled
  double *act_colscale;
  double min_rowscale;
  double min_colscale;
  double *rowscale;          // [rowcap]
  double *colscale;          // [colcap]
  double row_growth;         // parameter 1033 at construction
  double col_growth;         // parameter 1005 at construction
  double objoffset;
  int64_t one_a;             // each 1 at construction
  int64_t one_b;
  int32_t one_c;
  double tol[4];             // hidden parameters 1050, 1049, 1050, 1049
  ChangeCache *cache;
  // Capacity hints of the factorisation, kept across factor records: eta
  // entries to allocate and column-file entries for the update.
  int64_t eta_entry_hint;
  int64_t col_file_hint;
};

// The problem record. Its first five fields have the layout of an
// EnvListNode so that the problem links into the environment's object list
// directly.
struct zlvlp {
  ZLVLP *self;               // validity mark
  ZLVENV *root_env;
  int32_t kind;              // ZLV_OBJ_PROBLEM
  EnvListNode *prev;
  EnvListNode *next;
  ZLVLP *owner;              // owner of the cardinality data
  ZLVLP *self2;
  void *reserved_w;
  int32_t solstat;
  int32_t probtype;
  // Set on sifting's work LP: its added columns come at their lower bound,
  // so the dual start moves the boxed ones whose reduced cost has the wrong
  // sign (see crash_flag) instead of going through a dual phase 1.
  int32_t flip_added_columns;
  AnnotationSet *dannot;
  AnnotationSet *lannot;
  LpData *lpdata;
  BasisRecord *basis;
  ProtectedVars *protected_vars;
  SolutionRecord *solution;
  PoolRecord *pool_rec;
  SolutionPool *solnpool;
  LuFactor *factor;
  SimplexWork *simplex;
  PrimalSimplexWork *primal;
  QpSimplexState *qpsimplex;
  ConflictArrays *conflict_arrays;
  ConflictBlock *conflict_block;
  DualSimplexWork *dual;
  RowwiseMatrix *rowwise;
  PresolveState *presolve;
  int32_t mode_word;
  ReformulationRecord *attach_head;
  ReformulationRecord *attach_tail;
  MipData *mipdata;
  PoolRecord *pool_rec2;
  ZLVLP *fixed_form;
  ZLVLP *presolved;
  CloneLink *clone_link;
  BarrierModel *barrier;
  QpBlock *qpdata;
  ObjectiveScale *objscale;
  SiftState *sifting;
  QConstrBlock *qcdata;
  ZLVLP *nodeqcp;
  CardinalitySet *cardset;
  int32_t card_word;
  LinearisationRecord *linearisation;
  ZLVLP *indefqp;
  BendersPartition *benders;
  GenericCallback own_callback;   // function, context mask, handle
  GenericCallback *active_callback;
  void *modelasst_func;           // model-assistance callback
  void *modelasst_handle;
  int32_t record_word;
  int32_t busy_count;             // optimising calls working on the problem now
  int32_t search_node;            // nonzero while a MIP search uses it as its node LP
  // Nonzero for a model read from a file of a format version that carries
  // the extension data; it lets the MIP presolve run its extended passes.
  int32_t extension_flag;
  MultiObjSolveState *multiobj_state;  // left by a multi-objective solve
  // Set to 1 by the simplex when the work arrays of a pricing rule could
  // not be allocated; copies of the problem take it. Never cleared.
  int32_t low_memory_mark;
};

// Views of a problem as a list node (the layouts agree).
inline EnvListNode *load_list_node(ZLVLP *lp) { return reinterpret_cast<EnvListNode *>(lp); }

// ---- Construction and release ------------------------------------------
ZLVLP *load_problem_from_arrays(ZLVENV *env, int *status, char **name, int32_t n, int32_t m,
                                int32_t objsen, double **obj, double **rhs, char **sense,
                                int64_t **matbeg, int32_t **matcnt, int32_t **matind,
                                double **matval, double **lb, double **ub, double **rngval,
                                NameSet **colnames, NameSet **rownames, int32_t colcap,
                                int32_t rowcap, int64_t nzcap, char **ctype);
ZLVLP *load_createprob(ZLVENV *env, int *status, const char *name);
void load_free_problem_data(ZLVENV *env, ZLVLP **lpp, int release);
void load_freeprob(ZLVENV *env, ZLVLP **lpp);
void load_free_presolve_link(ZLVENV *env, ZLVLP *lp);
void load_free_nodeqcp(ZLVENV *env, ZLVLP *lp);
void load_free_fixed_form(ZLVENV *env, ZLVLP *lp);
void load_free_indefqp(ZLVENV *env, ZLVLP *lp);
void load_free_symmetry_arrays(ZLVENV *env, ZLVLP *lp);
void load_release_solve_data(ZLVENV *env, ZLVLP *lp);

// ---- Copies ---------------------------------------------------------------
// Spare room added to each capacity when a model is re-loaded; a copy made
// with zero room has capacities equal to its sizes.
struct LoadGrowthRoom {
  int32_t rows;
  int32_t cols;
  int64_t nzs;
};
ZLVLP *load_copy_model(ZLVENV *env, ZLVLP *src, int *status);
ZLVLP *load_copy_model_room(ZLVENV *env, ZLVLP *src, const LoadGrowthRoom &room, int *status);
ZLVLP *load_cloneprob(ZLVENV *env, ZLVLP *lp, int *status);
// Scale factors of src into dst (dst's capacities, 1.0 past src's); made
// the current factors when active. 0 or 1001 (dst then holds none).
int load_copy_scale_factors(ZLVENV *env, ZLVLP *dst, const ZLVLP *src, bool active);
ZLVLP *load_clone_problem_for_node(ZLVENV *env, ZLVLP *src, int32_t keep_callback, int *status);
int load_copy_scaling(ZLVENV *env, ZLVLP *dst, ZLVLP *src);
void load_swap_problems(ZLVENV *env, ZLVLP *a, ZLVLP *b);
// Gives a rebuilt problem what the caller set on the one it replaces: the
// callback settings, the model-assistance callback and the mode word.
void load_keep_caller_settings(ZLVLP *fresh, const ZLVLP *lp);

// ---- Scaling ----------------------------------------------------------------
void load_scale(ZLVENV *env, ZLVLP *lp, int32_t mode);
void load_prepare_for_change(ZLVENV *env, ZLVLP *lp);
void load_discard_scaling(ZLVENV *env, ZLVLP *lp);
int load_unscale(ZLVENV *env, ZLVLP *lp);
int load_has_scale_factors(const ZLVLP *lp);
// Factors set aside while a problem's data are read or changed unscaled,
// so that exactly these factors (not newly computed ones) can be put back.
struct LoadScaleKeep {
  double *rowscale = nullptr;
  double *colscale = nullptr;
  int32_t mode = -1;
  int32_t rowcap = 0, colcap = 0, rows = 0, cols = 0;
  int applied = 0;  // the data were held scaled
  int held = 0;
};
// Unscales lp and moves its factors into keep (nothing held when lp has
// none). The problem is left without factors until load_scale_putback.
int load_scale_setaside(ZLVENV *env, ZLVLP *lp, LoadScaleKeep *keep);
// Drops whatever factors lp got meanwhile, reinstalls the kept ones and
// scales the data with them again when they were held scaled. When the
// problem's shape changed the kept factors no longer fit and are freed,
// leaving lp unscaled. keep is empty afterwards.
void load_scale_putback(ZLVENV *env, ZLVLP *lp, LoadScaleKeep *keep);
void load_scale_matrix(ZLVLP *lp, DetClock *clock);
void load_unscale_matrix(ZLVLP *lp, DetClock *clock);
void load_scale_vectors(ZLVLP *lp, DetClock *clock);
void load_unscale_vectors(ZLVLP *lp, DetClock *clock);
// The power of two a scale factor is rounded to (v clamped to [1e-75, 1e75]).
double load_round_pow2(double v);
// A column factor s adjusted so that the scaled bounds [lb, ub] stay finite
// and the scaled bound range stays above the feasibility tolerance e.
double load_scale_safeguard(double s, double lb, double ub, double e);

// ---- The objective set ---------------------------------------------------------
// Name of objective i of the set, or null (no set, no such objective or no
// name).
const char *load_objective_name(const ObjectiveSet *set, int32_t i);
// Drops the set's name lookup table (the next lookup rebuilds it); every
// change of the names, or a swap of the name list, must call it.
void load_drop_objective_name_table(ObjectiveSet *set);
// Whether the problem has more than one objective or one with
// multi-objective attributes.
int load_is_multiobj(const ZLVLP *lp);

// ---- Permutation, names and other utilities --------------------------------
void load_perturb_data(ZLVENV *env, ZLVLP *lp);
// Numeric data an optimiser cannot compute with, checked at the start of
// every solve whatever the data-check setting: a NaN in the objective, its
// offset, the bounds, right-hand sides, range values of ranged rows or the
// matrix fails with 1225, an infinite objective or matrix coefficient with
// 1233 (both printed, returned negated). Bounds, right-hand sides and range
// values of magnitude 1e20 and beyond are infinite and pass. The quadratic
// objective and the terms of quadratic constraints are checked as the
// matrix, the right-hand sides of quadratic constraints as those of rows.
int load_check_solve_data(ZLVENV *env, ZLVLP *lp);
void load_update_probtype(ZLVLP *lp);
void load_structure_class(ZLVLP *lp);
void load_reset_structure_class(ZLVLP *lp);
void load_get_refactor_interval(ZLVENV *env, int32_t *interval, int32_t *automatic);
void stubs_discard_advanced_start(ZLVENV *env, ZLVLP *lp);
int load_colnames_set(ZLVENV *env, ZLVLP *lp);
int load_rownames_set(ZLVENV *env, ZLVLP *lp);

// ---- Solution, basis and simplex work records ------------------------------
int load_set_solution(ZLVENV *env, ZLVLP *lp, int32_t method);
void load_free_solution_arrays(ZLVENV *env, ZLVLP *lp);
int load_copy_solution(ZLVENV *env, ZLVLP *dst, ZLVLP *src);
void load_copy_solution_scalars(SolutionRecord *dst, const SolutionRecord *src);
void load_mark_solution_valid(ZLVLP *lp);
void load_clear_solution_valid(ZLVLP *lp);
void load_copy_solution_valid(ZLVLP *lp, const SolutionRecord *src);
void load_clear_solution_flag2(ZLVLP *lp);
void load_clear_solstat(ZLVLP *lp);
int load_alloc_basis(ZLVENV *env, ZLVLP *lp);
void load_free_basis(ZLVENV *env, ZLVLP *lp);
// Frees the record's value arrays and pricing norms and zeroes their counts;
// the statuses stay.
void load_basis_drop_derived(Allocator *a, BasisRecord *b);
int load_grow_basis_arrays(ZLVENV *env, BasisRecord *basis, int32_t old_cols, int32_t old_rows,
                           int32_t new_cols, int32_t new_rows);
void load_free_presolve_and_basis(ZLVENV *env, ZLVLP *lp);
int load_set_simplex_data(ZLVENV *env, ZLVLP *lp, int32_t size, double value);
void load_free_simplex_arrays(ZLVENV *env, ZLVLP *lp);
// Frees the arrays of a fixed-column elimination; capacity and count
// become 0 (the recorded flag is left to the owner).
void load_free_fixed_elim(ZLVENV *env, SimplexFixedElim *e);
void load_invalidate_simplex_work(ZLVLP *lp);
void load_invalidate_simplex_work_aux(ZLVLP *lp);
void load_free_protected(ZLVENV *env, ZLVLP *lp);
void load_free_conflict_arrays(ZLVENV *env, ZLVLP *lp);
void load_free_conflict_record(ZLVENV *env, ConflictArrays **record);

// ---- Internal column layout and capacity ------------------------------------
int load_build_range_columns(ZLVENV *env, ZLVLP *lp);
int load_build_column_ends(ZLVENV *env, ZLVLP *lp);
int load_build_slack_list(ZLVENV *env, ZLVLP *lp);
void load_drop_internal_columns(ZLVLP *lp, int32_t adjustment);
void load_invalidate_slack_list(ZLVLP *lp);
int load_grow_capacity(ZLVENV *env, ZLVLP *lp, double **obj, double **rhs, char **sense,
                       int64_t **matbeg, int32_t **matcnt, int32_t **matind, double **matval,
                       double **lb, double **ub, double **rngval, char **ctype, int32_t colcap,
                       int32_t rowcap, int64_t nzcap, int64_t qp_value);

// ---- Allocation helpers of the module --------------------------------------
// Uninitialised / zero-filled array of n elements of `size` bytes (n of 0
// allocates one element); the byte count goes through zlvsys_size_sum.
void *load_alloc_bytes(Allocator *a, uint64_t size, int64_t n, bool zero);
template <class T>
inline T *load_alloc(Allocator *a, int64_t n, bool zero = false) {
  return static_cast<T *>(load_alloc_bytes(a, sizeof(T), n, zero));
}
// Resizes *pp to n elements of `size` bytes; 0, or 1001 leaving *pp alone.
int load_realloc_bytes(Allocator *a, void **pp, uint64_t size, int64_t n);
template <class T>
inline int load_realloc(Allocator *a, T **pp, int64_t n) {
  void *p = *pp;
  int r = load_realloc_bytes(a, &p, sizeof(T), n);
  *pp = static_cast<T *>(p);
  return r;
}
