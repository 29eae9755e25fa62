// General constraints of a problem: the general-constraint block that
// hangs on the LP data with its node records and kind method table, and the
// record layouts and method tables of the indicator, piecewise-linear, min
// and max kinds, their creation, evaluation, linearisation, propagation and
// queries. Absolute value is stored as a piecewise-linear constraint. The
// block's own operations (storage, column bookkeeping, generic queries,
// linearisation) are those of mipext/mipbblin.h.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;
struct NameSet;
struct PropagationContext;
struct LpLineBuffer;

// Kind ids shared with the problem's other constraint families.
constexpr int32_t GC_KIND_COLUMNS = 1;  // 1 and 2
constexpr int32_t GC_KIND_ROWS = 3;
constexpr int32_t GC_KIND_QCONSTRS = 4;
constexpr int32_t GC_KIND_SOS = 5;
constexpr int32_t GC_KIND_INDICATOR = 6;
constexpr int32_t GC_KIND_PWL = 7;
constexpr int32_t GC_KIND_MIN = 8;
constexpr int32_t GC_KIND_MAX = 9;
constexpr int32_t GC_NKINDS = 10;

// ---- Node records -----------------------------------------------------------
// The three node records share one head (next, indices, capacity, count,
// flag). Index and coefficient arrays share one allocation. A flag of 1
// makes the node's columns count in the block's flagged references.
struct GcIndexList {
  GcIndexList *next;
  int32_t *indices;
  int32_t capacity;
  int32_t count;
  uint8_t flag;
};

struct GcLinExpr {
  GcLinExpr *next;
  int32_t *indices;
  int32_t capacity;
  int32_t count;
  uint8_t flag;
  double *values;   // parallel to indices, in the same block
  double constant;
};

struct GcLinRow {
  GcLinRow *next;
  int32_t *indices;
  int32_t capacity;
  int32_t count;
  uint8_t flag;
  double *values;
  double constant;
  double rhs;
  char sense;       // 'L', 'G' or 'E'; 'L' when empty
};

// A stored general constraint: the kind record and the chains of the node
// records embedded in it. The kind's enumerate entry fills the chains; the
// same record serves as the column-reference lists of an enumeration.
struct GcElement {
  void *data;
  GcIndexList *ilists;
  GcLinExpr *exprs;
  GcLinRow *rows;
};
using GcColumnRefLists = GcElement;

// Special ordered set exchanged with the generic operations (kind 5); a
// record read out is one allocation, released with one free.
struct GcSosRecord {
  int32_t *indices;
  double *weights;
  int32_t count;
  char type;
  char *name;  // null when the set has none; set by reads only
};

// ---- Kind method table ------------------------------------------------------
// Any entry may be null; callers test before calling.
struct GcKindOps {
  // Frees the record and its nodes and clears *record.
  void (*free)(ZLVENV *env, void **record);
  // Pushes the record's nodes onto the three chains and sets their flags.
  int (*enumerate)(GcColumnRefLists *lists, void *record, DetClock *clock);
  // Independent copy, columns renumbered through colmap (null: none;
  // negative indices are kept). 1001 with *dst null on failure.
  int (*copy)(ZLVENV *env, const int32_t *colmap, const void *src, void **dst);
  // Models the constraint with rows, columns and other constraints.
  int (*linearise)(ZLVENV *env, ZLVLP *lp, void *record);
  // Registers bound propagators with a propagation state.
  int (*register_propagators)(ZLVENV *env, ZLVLP *lp, PropagationContext *ctx, void *record);
  // Nonzero when the point (one value per column) satisfies the constraint.
  int (*satisfied)(ZLVENV *env, const void *record, const double *x);
  // Appends the constraint's LP text to the line buffer.
  int (*write_lp)(const void *record, const char *name, ZLVENV *env, ZLVLP *lp,
                  LpLineBuffer *buffer, const char *const *colnames);
  // Sets flags[j] = 1 for every column j the constraint refers to.
  void (*mark_columns)(ZLVENV *env, const void *record, int32_t *flags);
};

// ---- The block --------------------------------------------------------------
struct GcKindEntry {
  int32_t count;
  int32_t capacity;
  GcElement **elements;  // index order
  int32_t snap_count;    // count when the last linearisation started
  int32_t cursor;        // elements already handed to the linearise entry
  NameSet *names;        // parallel to elements once created; may be null
};

struct GconstrBlock {
  int32_t linearised;    // 1 once a linearisation succeeded
  int32_t reduce;        // ZLV_PARAM_REDUCE at creation / last linearisation
  int32_t snap_cols;     // counts before the last linearisation (-1 while set up)
  int32_t snap_rows;
  int32_t snap_qcons;
  int32_t snap_sos;
  int64_t total;         // elements over all kinds
  int32_t nkinds;        // always GC_NKINDS
  GcKindEntry *kinds;    // [nkinds]; entries 0 to 5 stay empty
  int32_t *colmap;       // pending renumbering old -> new (-1 deleted)
  int32_t colmap_cap;
  int32_t colmap_len;    // -1: no renumbering pending
  int32_t colmap_fresh;  // 1 after a deletion was folded in
  int32_t ref_cap;       // length of refs and flagged_refs
  int64_t *refs;         // per column: node references
  int64_t *flagged_refs; // per column: references from flagged nodes (same block)
};

struct GcReformOps;

// y = min(e1(x), ..., ek(x), c) or the max; one allocation with the operands.
struct GcMinMaxRecord {
  GcIndexList resultant;  // exactly one column y
  double constant;        // none: >= 1e20 (min), <= -1e20 (max)
  int32_t nops;
  GcLinExpr *ops;         // [nops]
  int32_t lin_flag;       // 1 selector form, 0 one-sided form
  int32_t const_used;     // 1 when the linearisation used c as an operand
  int32_t first_aux;      // first column the linearisation added
};

// y = f(x), f stored as points with one slope each; one allocation with the
// three double arrays.
struct GcPwlRecord {
  GcIndexList resultant;
  GcIndexList argument;
  int32_t form;           // 0 from breakpoints, 1 from slopes
  int32_t point_cap;
  int32_t npoints;
  double *px;
  double *py;
  int32_t slope_cap;
  int32_t nslopes;
  double *slopes;
  double ymin;            // 1e20 / -1e20 while empty
  double ymax;
};

// z (active) -> linear part, with type 1 if, 2 only if, 3 if and only if.
struct GcIndicatorRecord {
  GcIndexList indicator;  // empty when the constraint has none
  GcLinRow row;
  double extra;           // tolerance value carried through copies
  int32_t work[2];        // for the mixed-integer layer: -1 and 0 on creation
  int32_t complemented;   // 1: triggered by z = 0
  int32_t type;
};

extern const GcKindOps constraints_indicator_ops;
extern const GcKindOps constraints_pwl_ops;
extern const GcKindOps constraints_min_ops;
extern const GcKindOps constraints_max_ops;
extern const GcReformOps constraints_min_reform_ops;
extern const GcReformOps constraints_max_reform_ops;
extern const GcReformOps constraints_pwl_reform_ops;

// ---- Indicator records ------------------------------------------------------
// Builds and stores one indicator constraint (indicator column -1: none).
// Column indices are always range-checked (1201).
int constraints_add_indicator(ZLVENV *env, ZLVLP *lp, int32_t indicator, int32_t complemented,
                              int32_t nnz, char sense, double rhs, double extra,
                              const int32_t *indices, const double *values, int32_t type,
                              const char *name);

// ---- Min and max ------------------------------------------------------------
int constraints_minexpr_add(ZLVENV *env, ZLVLP *lp, int32_t y, int32_t nops, int64_t nnz,
                            const int64_t *begins, double constant, const int32_t *indices,
                            const double *values, const char *name);
int constraints_maxexpr_add(ZLVENV *env, ZLVLP *lp, int32_t y, int32_t nops, int64_t nnz,
                            const int64_t *begins, double constant, const int32_t *indices,
                            const double *values, const char *name);
// 1 (larger y is never harder), -1 (never easier) or 0.
int constraints_onesided_test(ZLVENV *env, ZLVLP *lp, int32_t y);

// ---- Piecewise linear -------------------------------------------------------
int constraints_addpwl(ZLVENV *env, ZLVLP *lp, int32_t y, int32_t x, int32_t n,
                       const double *xs, double preslope, double postslope, const double *ys,
                       const char *name);
int constraints_pwl_add_general(ZLVENV *env, ZLVLP *lp, int32_t y, int32_t n, const double *xs,
                                int32_t nvalues, double a, double b, const double *values,
                                int32_t x, const char *name);
int constraints_addabs(ZLVENV *env, ZLVLP *lp, int32_t y, int32_t x, const char *name);
// 1 with *value = f(u) (w decides inside a jump) when u lies in the domain.
int constraints_pwl_eval(ZLVENV *env, const GcPwlRecord *rec, double u, double w, double *value);
// Normalises n points into rec (slopes null: computed). 0 or 1213.
int constraints_pwl_normalise(GcPwlRecord *rec, int32_t n, const double *xs, const double *ys,
                              double preslope, double postslope, const double *slopes);
// Ordinates of breakpoints from n + 1 slopes and a point (a, b). 0 or 1213.
int constraints_pwl_ordinates(int32_t n, const double *xs, const double *slopes, double a,
                              double b, double *ys);

// Entry 3 of the piecewise-linear kind.
int constraints_pwl_linearise(ZLVENV *env, ZLVLP *lp, void *record);

// Reported form of a stored function: breakpoints without infinite end
// points, pointers into the record.
struct GcPwlInfo {
  int32_t y;
  int32_t x;
  double preslope;
  double postslope;
  int32_t npoints;
  const double *xs;
  const double *ys;
};
int32_t constraints_numpwl(ZLVENV *env, const ZLVLP *lp);
int constraints_pwl_getinfo(ZLVENV *env, ZLVLP *lp, int32_t index, GcPwlInfo *info);
int constraints_getpwl(ZLVENV *env, ZLVLP *lp, int32_t index, int32_t *y, int32_t *x,
                       double *preslope, double *postslope, int32_t *count, double *xs,
                       double *ys, int32_t space, int32_t *surplus);
int constraints_getpwlname(ZLVENV *env, ZLVLP *lp, char *buffer, int64_t space,
                           int64_t *surplus, int32_t index);
int constraints_getpwlindex(ZLVENV *env, ZLVLP *lp, const char *name, int32_t *index);
const char *constraints_pwl_default_name(ZLVLP *lp, int32_t index, char *buffer);
int constraints_has_pwl_names(const ZLVLP *lp);
int constraints_delpwl(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end);
int constraints_delsetpwl(ZLVENV *env, ZLVLP *lp, int32_t *flags);
int constraints_pwl_quality(ZLVENV *env, ZLVLP *lp, const double *x, double *sum, double *max,
                            int32_t *worst);
