// Presolve engines of the public operations: protected columns.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct PresolveState;
struct ReductionRecord;
struct AuxReductionRecord;
struct DetClock;
struct TimerRecord;
struct MipSearchState;
struct FormWorkspace;

// Replaces the problem's protected columns by a copy of cnt indices; cnt 0
// clears them. 0, 1003, 1004, 1001, 1201, 1222 or the change cache's status.
int preadv_copyprotected(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices);
// Copies the protected columns out: 0, 1004, 1207 (space below the count,
// *surplus negative) or the change cache's status.
int preadv_getprotected(ZLVENV *env, ZLVLP *lp, int32_t *cnt, int32_t *indices, int32_t space,
                        int32_t *surplus);

// ---- Presolve entry and queries ----------------------------------------------
// Presolves the problem for the given method: 0, 1070 or the driver's status.
int preadv_presolve(ZLVENV *env, ZLVLP *lp, int32_t method);
// The mixed-integer presolve of lp (caller: the working problem presolve
// copies, or null; mode and fraction as the MIP presolve takes them;
// display: the presolve-message setting to follow, -1 for the current
// one), with the presolved problem linked back to lp: 0 or the presolve's
// status.
int preadv_mip_presolve(ZLVENV *env, ZLVLP *lp, ZLVLP *caller, int32_t mode, double *fraction,
                        int32_t display);
// Frees the problem's presolve state, whatever it holds.
void preadv_freepresolve(ZLVENV *env, ZLVLP *lp);
// The presolved problem, or null; always 0.
int preadv_getredlp(ZLVENV *env, ZLVLP *lp, ZLVLP **out);
// Presolve status of the problem, its rows and columns and the presolved
// rows and columns (each output may be null): 0, 1004, 1018, 1119, 1001.
int preadv_getprestat(ZLVENV *env, ZLVLP *lp, int32_t *prestat, int32_t *pcstat,
                      int32_t *prstat, int32_t *ocstat, int32_t *orstat);
// Problem column of presolved column j; -1 when it has none, negative
// numbers counting from -1 for columns beyond the problem's.
int32_t preadv_getorigcolind(ZLVENV *env, ZLVLP *lp, int32_t j, int *status);
// Problem row of presolved row i, or -1.
int32_t preadv_getorigrowind(ZLVENV *env, ZLVLP *lp, int32_t i, int *status);
// The presolved problem's set of the problem's SOS n (the presolve
// state's set map), -1 without a state, for n outside the map, or when
// presolve removed the set or turned it into a row.
int32_t preadv_sos_map_get(const ZLVLP *lp, int32_t n);
// The problem's SOS whose set the presolved problem holds as set k, -1
// when none maps to it.
int32_t preadv_sos_pre_to_orig(const ZLVLP *lp, int32_t k);
// Hands out the crush map and the origin map of the presolve state, each
// built on first request (either output may be null): 0 or 1001.
int preadv_presolve_maps(ZLVENV *env, ZLVLP *lp, const int32_t **crush, const int32_t **origin);
int preadv_crush_map(ZLVENV *env, ZLVLP *lp, const int32_t **crush);

// Builds whatever is missing of the crush and origin maps, the fixed
// values and both form lists, so that crushing and uncrushing afterwards
// only read the state (before threads share the problem). 0 or 1001.
int preadv_prepare_caches(ZLVENV *env, ZLVLP *lp);
// Builds, once, the arrays through which points of the presolved problem
// map back to the problem's columns and the problem's points into the
// presolved columns: the crush map, the origin map and the fixed values.
// After it, workers that map solutions through the state only read them.
// 0 without a state; 0 or 1001.
int preadv_prepare_origmaps(ZLVENV *env, ZLVLP *lp);

// ---- Tests on a presolved MIP ----------------------------------------------------
// s when s != 0; else 1 when p has integer columns, indicator constraints
// or a type-1 SOS of binaries only; -1 when its column count exceeds
// 5 x rows + 1000; 0 otherwise. One unit per column and member read.
int preadv_mip_character(const ZLVLP *p, int s, DetClock *clock);
// Whether some type-1 SOS of p has only binary members (an empty one
// counts).
bool preadv_has_binary_sos1(const ZLVLP *p, DetClock *clock);
// Replaces every type-1 SOS of the presolved problem m whose members are
// all binary (and distinct) by the row "members sum to at most 1" and
// deletes those sets (an empty one without a row); the set map of q's
// presolve state, when it leads to m, follows. Off when bit 56 of the
// second MIP reduction mask is set. *converted (may be null) counts the
// sets replaced. 0, 1004 or a model change's status.
int preadv_binary_sos1_rows(ZLVENV *env, ZLVLP *q, ZLVLP *m, int32_t *converted);
// Whether b < (1 - x) a: b is smaller than a by more than the fraction x.
bool preadv_shrinks_by(int32_t a, int32_t b, double x);

// ---- Set-up loop of a presolved MIP ------------------------------------------------
// Presolves lp when it holds no presolve state (caller as the MIP presolve
// takes it), then, on its presolved problem M: type-1 sets of binaries
// become rows, M gets MIP data and a prepared search state, the round's
// structure steps run on it (implied integers, propagation data,
// implications, cliques, the heuristics before the root relaxation in the
// first round, probing, symmetry, independent components; M and lp lose
// their scaling), the best solution of M's search joins lp's store (mode 1
// also drops the search's cut pools and lists), and M is presolved again
// when restarts are allowed; with a growing fraction (fraction, then plus
// step each round) this repeats while a represolve removes more than that
// fraction of M's columns. forced, when nonzero, stands for M's character.
// M's search, when made here, continues lp's search data. At the end the
// newest presolved problem's root ticks and seconds are at least the
// thread's tick count and the time since the caller's timer (may be null).
// 0, 1002, 1009, 3003 or the status of a failing step.
int preadv_mip_root_setup(ZLVENV *env, ZLVLP *lp, ZLVLP *caller, int32_t mode, int32_t forced, double fraction,
                          double step, const TimerRecord *timer);

// ---- Repeated presolve of a presolved MIP ----------------------------------------
// Presolves q's presolved MIP r (null: q's own presolved problem; q itself
// when it has no presolve state) once more and folds the second state into
// q's, so that q keeps one state whose maps lead to the newest presolved
// problem. fraction (may be null) goes to the MIP presolve. The new
// presolved problem's type-1 sets of binaries become rows, then its search
// is set up from r's (its node log goes on) and takes r's pending
// solutions (those over r's columns carried to q's); the cuts and conflicts of r's search are
// crushed onto the new presolved problem and go to its search state (single
// conflicts tighten its bounds), and so do its cliques of the probing kinds
// and its implications (rules with preadv_carry_collect); the rest of r's
// search goes with r. 0, 1002, 1023, 3003, 9013, 1001, 1117 (a conflict
// presolve left empty) or the presolve's status; on failure q's first
// presolve stays as it was.
int preadv_represolve_mip(ZLVENV *env, ZLVLP *q, ZLVLP *r, double *fraction);
// Sets marks[j] = 1 (j < ncols) for every column of P's space that a
// record above `below` (and an auxiliary record above `aux_below`) names:
// after a represolve, with the tops from before it, the columns the second
// presolve touched.
void preadv_mark_record_columns(const PresolveState *P, const ReductionRecord *below,
                                const AuxReductionRecord *aux_below, uint8_t *marks, int32_t ncols);
// Folds r's presolve state into q's, where r is q's presolved problem:
// the columns and rows of r's state that q's space lacks (those its
// presolve added, range columns of r, lines r gained after q's presolve)
// are appended to q's space, records renumbered into q's space and
// stacked on q's, codes composed, r's presolved problem becomes q's and r
// is freed. 9013 when r's state does not fit q's (a code past r, a record
// naming a line outside r's state or of a layout the renumbering does not
// know) and 1001 or 1012 before the composition starts leave both states
// as they were; a later 1001 is returned after the composition ends.
// With kept non-null, r's search state is taken out of r before r is freed
// and handed to the caller (null when r had none or r stays).
int preadv_compose_presolve(ZLVENV *env, ZLVLP *q, ZLVLP *r, MipSearchState **kept = nullptr);

// ---- Crushing and uncrushing -------------------------------------------------
// Values of the removed columns in the original space (1e75 where none),
// into values (ncols entries) or, when null, into the state's cache.
// 0, 1103, 1001.
int preadv_fixed_values(ZLVENV *env, ZLVLP *lp, double *values);
// Original x (one per problem column) to the presolved space (one per
// presolved column). 0, 1103, 1018, 1031, 1119, 1001, 9015, a
// reformulation slot's status, or the status of the MIP presolve's
// evaluators of added columns (1200 for a record they cannot read).
int preadv_crushx(ZLVENV *env, ZLVLP *lp, const double *x, double *prex);
// As preadv_crushx, the crush of every carry of a solution or a start of a
// mixed-integer problem into its presolved search: quadratic rows are no
// refusal there (the columns the cone presolve adds are crushed by their
// records). The point is not checked; callers check it on the presolved problem, its
// quadratic rows included, before they offer it.
int preadv_crushx_search(ZLVENV *env, ZLVLP *lp, const double *x, double *prex);
// Original row duals to the presolved rows. 0, 1103, 1017, 1018, 1031, 1119, 1001.
int preadv_crushpi(ZLVENV *env, ZLVLP *lp, const double *pi, double *prepi);
// A linear form over original columns rewritten over the presolved columns
// (presolved indices, or original indices of kept columns with
// presolved_indices 0) plus an offset. 0, 1103, 1018, 1119, 1003, 1001,
// 1121, -1201 (reported).
int preadv_crushform(ZLVENV *env, ZLVLP *lp, int32_t len, const int32_t *ind, const double *val,
                     int32_t *plen, double *offset, int32_t *pind, double *pval,
                     int presolved_indices);
int preadv_crushform_keep_indices(ZLVENV *env, ZLVLP *lp, int32_t len, const int32_t *ind,
                                  const double *val, int32_t *plen, double *offset, int32_t *pind,
                                  double *pval);

// The environment's form workspace made to hold at least n entries (grown
// with its new values zeroed, shrunk when n is below half of it); 0 or
// 1001, which leaves it freed.
int preadv_form_workspace_ensure(ZLVENV *env, FormWorkspace *ws, int32_t n);
void preadv_form_workspace_free(ZLVENV *env, FormWorkspace *ws);
// Presolved x back to len entries of x. 0, 1103, 1004, 1018, 1119, 1001,
// or the replay's or a slot's status.
int preadv_uncrushx(ZLVENV *env, ZLVLP *lp, double *x, const double *prex, int32_t len);
// x carried back through a chain of presolve levels: levels[0] is the
// problem whose presolved problem x belongs to, each next level the problem
// the previous one was reduced from. Each level's uncrush writes the
// columns its presolve state keeps; *out receives a new vector (count 0:
// none) holding at least *len values, the last level's column count.
// 0, 1001, or the first failing uncrush's status (nothing kept).
int preadv_uncrushx_chain(ZLVENV *env, ZLVLP *const *levels, int32_t count, const double *x,
                          double **out, int32_t *len);
// Presolved row duals back to the problem's rows (x: original primal values
// of a QP, else null). 0, 1103, 1004, 1017, 1018, 1031, 1119, 1001, or an
// evaluator's status.
int preadv_uncrushpi(ZLVENV *env, ZLVLP *lp, double *pi, const double *prepi, const double *x);
// A linear form over presolved columns rewritten over original columns.
// 0, 1103, 1018, 1119, 1003, 1001, 1120, -1201 (reported).
int preadv_uncrushform(ZLVENV *env, ZLVLP *lp, int32_t len, const int32_t *ind,
                       const double *val, int32_t *plen, double *offset, int32_t *pind,
                       double *pval);
// The uncrush slots of the problem's reformulation records, tail to head.
int preadv_run_uncrush_slots(ZLVENV *env, ZLVLP *lp, double *x);
// Completes a partial start of n (column, value) pairs through the crush
// slots of the problem's reformulation records: the given columns and those
// the slots supply, in increasing column order, go to the outputs (out_val
// has room for every problem column; marks is scratch of one int32 per
// column). Returns the number of entries written. Without a presolved
// problem or records, on a column out of range and when a slot fails, the
// given pairs come back unchanged and n is returned. The outputs may be the
// inputs.
int32_t preadv_complete_partial_start(ZLVENV *env, ZLVLP *lp, int32_t n, const int32_t *ind,
                                      const double *val, int32_t *out_ind, double *out_val,
                                      int32_t *marks);
