// The separable form of Q in a presolve state: one diagonal value per state
// column, with new columns and equality rows that turn x'(sense*Q)x into a
// sum of weighted squares when Q is not diagonal (through the factor of Q,
// or through its LDL' factor for an indefinite Q).
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/presolve/preutil_link.h"

struct DetClock;
struct PresolveState;

// Chooses the form for a presolve in the given mode. The simplex modes 1
// and 2 keep Q after the strict convexity test (-5002, or 3003 under the
// global target, for a non-convex Q). A convex non-diagonal Q of a
// continuous problem presolved in another mode takes the factor form while hidden parameter 1126
// is above 0; the factor of Q is computed first when the QP block has none,
// and a factor that lifted a pivot by more than 1e-10 is reported on the
// warning channel while the barrier display is on. A non-convex Q under
// the first-order target takes the LDL' form while 1126 is above 1 (its
// LDL' factor built first). 0 or the factor's status (limits 11, 13, 25;
// 1001, 1012). A mixed-integer problem keeps Q: under targets 0 and 1
// untested (unless hidden parameter 1125), otherwise after the strict test,
// refusing a non-convex Q with -5002 except under the global target or
// with every Q column fixed. Under the global target a non-convex,
// non-diagonal Q is kept for linearisation (form 3) or takes the LDL' form
// as ZLV_PARAM_QTOLININD says (1, 0; -1 by the factor's inertia).
int qppreso_sep_plan(ZLVENV *env, ZLVLP *lp, int32_t mode, QpSepPlan *plan);
// Loads Q into a freshly copied state in the planned factor form (1 or
// 2): room reserved in each quadratic column, the new columns and rows
// appended, the row-wise copy rebuilt. 0, 1001 or 1012.
int qppreso_sep_load(ZLVENV *env, ZLVLP *lp, PresolveState *ps, int32_t form);

// The Q matrix's position map (column -> quadratic-list position, -1 for
// columns without Q) and, unless Q is diagonal, the factor's significant
// entries per list position (how many new-row entries each column gets).
void qppreso_factor_layout(const ZLVLP *lp, const int32_t **map, const int32_t **counts);
// The same pair from the LDL' factor (its row counts, nb_qfactor_rowcounts).
void nbd_factor_layout(const ZLVLP *lp, const int32_t **map, const int32_t **counts);

// Fills the state's diagonal array in the form the state chose
// (q_by_cholesky, q_by_ldl, q_linearize, or a diagonal Q) and, in the two
// factor forms, appends the new columns and rows; tau drops pivots and
// coefficients. The reserved positions of the quadratic columns (their
// counts from the layout) end each of them. 0, or 1012 when the state's
// capacities or a column's reserved room would be exceeded (nothing is
// written past them).
int qppreso_separable_q(ZLVLP *lp, PresolveState *ps, DetClock *clock, double tau);

// Names the k added columns "QY%lld" and rows "QR%lld" right after the last
// existing name in each buffer; a null buffer skips that half.
void qppreso_name_added(char **colnames, char *colstore, int32_t ncols, char **rownames, char *rowstore,
                        int32_t nrows, int32_t k);
