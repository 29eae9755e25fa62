// Variable lattices: per column a pair (scale, offset) saying that every
// useful value of the column lies on offset + scale * k with k integral
// (scale 0: no lattice). The table, its intersection rule, bound rounding,
// rows rewritten in lattice variables, the transfers between a presolve
// state and a search state, and the two presolve passes that find lattices
// (from equality rows, and from the rows that bound a column on the side
// its cost pushes it to).
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/presolve/preutil.h"  // VarLattice

struct PresolveState;
struct DetClock;
struct MipSearchState;

// ---- Lifecycle -------------------------------------------------------------
// 1 when columns of this type lie on the integers by default: every type but
// continuous 'C' and semi-continuous 'S' (whose values are not integral).
int mipvargcd_type_has_lattice(char type);
// New table of n columns; with types each entry gets its type's default
// ((1, 0) when the type has a lattice, else (0, 0)), without them (0, 0).
// 0, 1001 (n < 0 answers 1003). *out is null on failure.
int mipvargcd_table_new(ZLVENV *env, int32_t n, const char *types, VarLattice **out);
// Copy of src with its count as count and capacity; 0 or 1001.
int mipvargcd_clone(ZLVENV *env, VarLattice **out, const VarLattice *src);
// Frees the table and clears *table; null is ignored.
void mipvargcd_free(ZLVENV *env, VarLattice **table);
// Grows the array to exactly n pairs when capacity < n (1001 leaves the table
// unchanged); pairs from the old count up to n become (0, 0); count = n.
int mipvargcd_ensure(ZLVENV *env, VarLattice *table, int32_t n);

// ---- Entries ---------------------------------------------------------------
// Writes the default pair of the type into column j (nothing without a table or
// for j outside the table).
void mipvargcd_set_default(VarLattice *table, int32_t j, char type);
// Every working column of the state back to its type default (the table is
// sized to the state's columns first, or made when missing). 0 or 1001.
int mipvargcd_reset_presolve(ZLVENV *env, PresolveState *ps);
double *mipvargcd_get_entries(VarLattice *table);
const double *mipvargcd_get_entries(const VarLattice *table);
// Scale or offset of column j; 0 at or beyond count (and without a table).
double mipvargcd_get_scale(const VarLattice *table, int32_t j);
double mipvargcd_get_offset(const VarLattice *table, int32_t j);
// 1 when column j is beyond the table, has scale 0 or is exactly (1, 0).
int mipvargcd_is_identity(const VarLattice *table, int32_t j);

// ---- Intersection ----------------------------------------------------------
// Intersects the source lattice (scale, offset) into column j's entry.
// *changed is 1 when the entry moved; *conflict is 1 when both scales agree
// within 1e-10 but the residues differ by more than ZLV_PARAM_EPRHS (the
// entry is then kept). Either pointer may be null; a column outside the
// table does nothing.
void mipvargcd_intersect(ZLVENV *env, VarLattice *table, int32_t j, double scale, double offset,
                         int32_t *changed, int32_t *conflict);
// The integers intersected into every column below count whose type has a
// lattice.
void mipvargcd_normalize(ZLVENV *env, VarLattice *table, const char *types);
// Lattices of lp's presolve state carried onto the presolved columns in
// dest (intersection, conflicts ignored). 0 without a presolve state or
// table; else the status of the column maps.
int mipvargcd_from_presolve(ZLVENV *env, ZLVLP *lp, VarLattice *dest);
// Lattices of an inner presolve's table (src, over lp's presolved columns)
// joined to lp's own presolve state through its column origin map. Null src
// or no state does nothing.
int mipvargcd_to_presolve(ZLVENV *env, ZLVLP *lp, const VarLattice *src);
// Hook of the root phase after the normalisation; does nothing.
void mipvargcd_root_hook(ZLVENV *env, const char *types, VarLattice *table);
// The search state's table (made by mipsoln_preparesearch), or null.
VarLattice *mipvargcd_state_table(MipSearchState *state);
// Root set-up of the search state's table, right after the search state is
// prepared: the lattices that the presolve of source found (source is the
// problem whose presolve state produced the searched problem; null or a
// problem without presolve state adds nothing) carried in. 0, or the status
// of the column maps.
int mipvargcd_root_prepare(ZLVENV *env, ZLVLP *source, MipSearchState *state);
// Root normalisation of the search state's table on a fresh pass, after
// implied-integer detection has retyped columns: the integers intersected
// into every column whose type (the searched problem's types) has a
// lattice, then the root hook.
void mipvargcd_root_normalize(ZLVENV *env, MipSearchState *state, const char *types);

// ---- Rounding onto a lattice ---------------------------------------------------
// value rounded up (down) onto column j's lattice with tolerance tol;
// unchanged for scale 0 or |value| >= 1e20. entries is a pair array.
double mipvargcd_round_up(const double *entries, int32_t j, double value, double tol);
double mipvargcd_round_down(const double *entries, int32_t j, double value, double tol);
// Lower bound rounded up, upper bound down; nothing without a table or for a
// column beyond it.
void mipvargcd_round_bounds(const VarLattice *table, int32_t j, double *lower, double *upper,
                            double tol);

// ---- Rows in lattice variables -------------------------------------------------
// Rewrites the row sum a_k x_k in y_k = (x_k - o_k) / s_k for the columns with
// a lattice other than (1, 0): bounds, types and values (both value arrays
// given) by column index, coefficients by entry position; *rhs_out starts as
// rhs. Other columns are copied unchanged.
void mipvargcd_substitute(const VarLattice *table, const double *lb, const double *ub,
                          const char *types, const double *x, int32_t n, double rhs,
                          const int32_t *ind, const double *val, double *lb_out, double *ub_out,
                          char *types_out, double *x_out, double *rhs_out, double *val_out,
                          DetClock *clock);
// The inverse of mipvargcd_substitute on a row written in lattice variables.
void mipvargcd_scale_row(const VarLattice *table, int32_t n, double *rhs, const int32_t *ind,
                         double *val, DetClock *clock);

// ---- Presolve passes (mipvargcd_detect.cpp) -----------------------------------
// Lattices implied by equality rows (full 1: every row, not only the changed
// ones). 0, 1001, 1004 without the state's matrix copies, 1117 for
// conflicting lattices of a column, or the status of a bound tightening.
int mipvargcd_detect_rows(ZLVENV *env, PresolveState *ps, int full);
// Lattices of columns that only inequality rows bound, all from the side the
// objective pushes to. 0, 1001, 1004 as above, or the status of a bound
// tightening.
int mipvargcd_detect_dual(ZLVENV *env, PresolveState *ps, int full);

// Entry points of the mixed-integer presolve driver: the table back to type
// defaults before the closing passes, the equality-row pass and the dual
// pass (flag 0 in the rounds, 1 in the closing stage).
int mipvargcd_prepare(ZLVENV *env, PresolveState *ps);
int mipvargcd_detect(ZLVENV *env, PresolveState *ps, int flag);
int mipvargcd_reduce(ZLVENV *env, PresolveState *ps, int flag);
