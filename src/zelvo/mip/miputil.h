// Small operations shared by the MIP driver, the queries and neighbouring
// components: predicates on a problem's MIP state, the first-LP-trouble
// record, the node-log header, status merging, node numbering, row-slack
// bookkeeping, the relative gap and the gcd family.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipsoln.h"

struct DetClock;
struct MipWorkerContext;

// ---- Predicates ----------------------------------------------------------------
int mip_hassearchstate(ZLVLP *lp);
int mip_hasincumbent(ZLVLP *lp);
// An incumbent whose values (not only its objective) are held.
int mip_incumbent_hasvalues(ZLVLP *lp);
int mip_incumbent_isprimalfeas(ZLVLP *lp);
// 1 when the incumbent of a finished search is also dual feasible
// (optimal statuses 101 and 115).
int mip_incumbent_isdualfeas(ZLVLP *lp);
int mip_status_isrelaxed(ZLVLP *lp);
int mip_status_isrelaxed_noabort(ZLVLP *lp);
int mip_hasmipstarts(ZLVLP *lp);
int mip_hasauxarrays(ZLVLP *lp);
int mip_lp_is_infeasible(ZLVLP *lp);

// ---- First LP trouble ----------------------------------------------------------
void mip_pair_reset(MipLpTrouble *p);
void mip_pair_set(MipLpTrouble *p, int32_t code, int32_t detail);
int32_t mip_pair_copy(MipLpTrouble *dst, const MipLpTrouble *src);
int mip_pair_isset(const MipLpTrouble *p);
int mip_pair_iserror(const MipLpTrouble *p);
int32_t mip_pair_code(const MipLpTrouble *p);
int32_t mip_pair_detail(const MipLpTrouble *p);
// buffer holds at least 510 bytes.
char *mip_pair_text(const MipLpTrouble *p, char *buffer);

// ---- Search bookkeeping --------------------------------------------------------
void mipbb_nodelogheader(ZLVENV *env);
int mipopt_polish_trigger_set(ZLVENV *env);
// A worker's private copy of the presolved problem: it keeps the link to the
// problem lp was presolved from and carries lp's generic callback
// registration without the global-progress, relaxation and branching
// contexts (the worker raises progress for the shared state itself, and no
// tree searches the copy). Null with *status set on failure.
ZLVLP *mipopt_worker_problem(ZLVENV *env, ZLVLP *lp, int *status);
// The generic callback of lp in the global-progress context for a worker's
// search state beside the shared one, when lp's registration asks for it;
// its status (113 or 114 when the user aborts), else 0.
int mipopt_worker_progress_cb(ZLVENV *env, MipSearchState *worker, ZLVLP *lp,
                              MipSearchState *shared);
int mip_merge_status(int a, int b);
int mip_nomem_to_internal(int status);
int64_t mipbb_nextnodeid(MipWorkerContext *ctx);
int64_t mipbb_nodesleft(const MipSearchState *state, int64_t count);
// Row i's slack in the global bounds: reset to [0, 1e75] (its implications
// and aggregation pairs dropped), or shifted by x (its implied bounds with it).
void mip_free_row(ZLVENV *env, MipSearchState *state, int32_t row);
void mip_shift_slack(ZLVENV *env, MipSearchState *state, int32_t row, double x);

// ---- Global bound changes ------------------------------------------------------
// Tightens the state's global column bounds by the entries (columns
// outside the state's column range are skipped). The search takes no
// indicator implications: indicator data must be null.
void miputil_chgbds_state(ZLVENV *env, MipSearchState *state, int32_t count, const int32_t *indices,
                          const char *kinds, const double *values);
void mipbdchg_apply_state(ZLVENV *env, MipSearchState *state, const BoundChangeList *list);

// ---- Numbers -------------------------------------------------------------------
double miputil_reldiff(int sense, double b, double c);
double miputil_fmod_tol(double a, double b);
int64_t miputil_intgcd(int64_t a, int64_t b);
// gcd of |values|; kind 1 integral, 2 multiples of 1/300, 0 real; 0 for none.
double miputil_coefgcd(int32_t n, const double *values, int *kind, DetClock *clock, double tol);
double miputil_gcd2(double a, double b, double tol);
double miputil_lcm2(double a, double b, double tol);
// gcd of a row's linear and quadratic coefficients over integer columns;
// 0 or 1001.
int miputil_rowgcd(ZLVENV *env, int32_t nlin, const int32_t *lind, const double *lval, int32_t nq,
                   const int32_t *qrow, const int32_t *qcol, const double *qval, const char *types,
                   int32_t ncols, int *integral, double *gcd);

// ---- LP bound changes ----------------------------------------------------------
// Tightens lp's bounds by the entries (values in user units; columns
// outside [0, n) are skipped) and keeps the basis statuses, the simplex
// work's fixed-column bookkeeping and the pricing row copy in step. marker
// (n ints, zero on entry and on return) or null enables the batch removal
// from the row copy. With indicator constraints in the LP, fixings of
// their indicator columns also bound their linear columns.
void miputil_chgbds_lp(ZLVENV *env, ZLVLP *lp, int32_t count, const int32_t *indices, const char *kinds,
                       const double *values, int32_t *marker);
void mipbdchg_apply(ZLVENV *env, ZLVLP *lp, const BoundChangeList *list, int32_t *marker);
// Sets lp's bounds exactly as the entries give them (values in user units;
// bounds may loosen; columns outside [0, n) are skipped). An infinite lower
// bound of +infinity or upper bound of -infinity is refused with a warning
// and leaves the bound; the other infinities store +-1e20. Statuses and the
// fixed-column bookkeeping follow; a change of the fixed set rebuilds the
// row copy. Indicator fixings bound their linear columns as above.
void miputil_chgbds_lp_user(ZLVENV *env, ZLVLP *lp, int32_t count, const int32_t *indices, const char *kinds,
                            const double *values);
// One lower (upper) bound, given unscaled; meant for tightening. A column
// outside the problem is ignored.
void miputil_setlb_lp(ZLVENV *env, ZLVLP *lp, int32_t j, double v);
void miputil_setub_lp(ZLVENV *env, ZLVLP *lp, int32_t j, double v);

struct MipData;
struct NodeLpOutcome;
struct SosData;
// Pivots the basic integer columns fixed by their bounds (and basic
// continuous SOS members fixed at 0) out of the node LP's basis and
// re-solves with the method that produced the solution, refreshing x (the
// worker's point, or null). *resolved 1 when it re-solved. Status of the
// re-solve, 0 when nothing was to do, 1001.
int mipbb_resolve_fixedbasic(ZLVENV *env, MipSearchState *state, ZLVLP *lp, void *runctx, MipData *mipdata,
                             NodeLpOutcome *outcome, const char *ctype, const SosData *sos, int *resolved,
                             double *objective, double *x);

// Integrality step of the objective: every integer solution's objective
// lies on offset + k * step (step 0 when none is known). lattice holds
// (g_j, h_j) pairs for every column of lp (the entries of a variable
// lattice table), x_j = g_j y_j + h_j with y_j integer, or is null for the
// column types' own lattice (integer columns 1, 0; continuous columns
// none). 0 or 1001.
int miputil_objgcd(ZLVENV *env, ZLVLP *lp, const double *lattice, double *step, double *offset);
