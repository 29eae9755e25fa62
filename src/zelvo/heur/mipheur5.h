// Bit-flip local search of the MIP solver. The problem is seen as a pure
// 0-1 picture: every column is one bit, general-integer and continuous
// columns with a wider domain get extra weighted bits and a bound row.
// The search minimises a score over violated rows and an objective
// pseudo-row (an estimate of the flips still needed), flipping one bit at
// a time with tabu, aspiration and random walks; a feasible bit vector is
// handed back through the fix-and-solve LP (source 19). A standalone run
// searches a whole problem on several threads.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/heur/mipheur.h"

struct MipSearchState;
struct MipData;
struct MipRunContext;
struct MipNode;

// One candidate of a row's list (or the objective list): the bit's
// coefficient there and the bit position; lists are circular.
struct LocalSearchNode {
  double coef;
  int32_t bit;
  LocalSearchNode *next;
};

// An expanded column: its first extra bit and extra-bit count.
struct LocalSearchExpansion {
  int32_t col;
  int32_t first;
  int32_t count;
};

struct LocalSearchState {
  ZLVENV *env;
  ZLVLP *mip;
  ZLVLP *nodelp;
  MipSearchState *search;
  MipData *mipdata;
  // Problem rows (right-hand sides shifted when columns are shifted).
  int32_t m;
  const double *rhs;
  double *rhs_own;
  const char *sense;
  // Bound rows of the expanded columns, numbered after the problem rows.
  int32_t mx;
  double *xrhs;
  // Bits 0..n-1 are the columns (their column-wise matrix is the
  // problem's); bits n..n+e-1 the extra bits with their own entries.
  int32_t n;
  const double *obj;
  const int64_t *cbeg;
  const int32_t *ccnt;
  const int32_t *cind;
  const double *cval;
  int32_t e;
  double *eobj;
  int64_t *ebeg;  // [e + 1]
  int32_t *eind;
  double *eval;
  // The one bound-row entry of each bit (-1 none) and its weight.
  int32_t *brow;
  double *bval;
  LocalSearchExpansion *exp;
  int32_t nexp;
  int32_t nobjbits;
  int32_t *objbits;
  uint8_t *bits;
  uint8_t *best;
  int32_t *hist;
  int32_t histcap;
  int32_t histcnt;  // histcap + 1 once the history overflowed
  double *act;      // [m + mx]
  double objact;
  double *score;
  double *lsum;
  double *gsum;
  double objsum;
  double objscore;
  double total;
  double cutoff;
  int32_t nviol;
  int32_t *vlist;  // capacity m + mx
  int32_t vlen;
  int32_t *lcnt, *gcnt, *llen, *glen;
  LocalSearchNode **lhead, **ghead;
  int32_t objcnt;
  int32_t objlen;
  LocalSearchNode *objhead;
  LocalSearchNode *freelist;
  void *blocks;
  int64_t clock;
  int64_t *tabu;
  double walkp;
  uint8_t *rowmark;
  uint8_t *bitmark;
  int32_t ridx;
  double rbuf[2048];
  int32_t *shifted;
  int32_t nshift;
  double cshift;
  double maxviol;  // NaN until first computed
  int32_t norand;
  double tol;      // feasibility tolerance of the rows
  uint64_t work;   // entries touched since the last charge
  int32_t lp_touched;  // the fix-and-solve LP changed the node LP
  LocalSearchOptions opt;
};

// Deterministic units charged per entry touched by the moves (scores,
// flips, list scans), in line with the cost of the solver's other loops.
constexpr uint64_t kLocalSearchWorkScale = 12;

// The record heuristic code 34 reads: its options (null: the
// environment's defaults) and a flag it clears when the search cannot run
// on the problem.
struct LocalSearchCall {
  LocalSearchOptions *options;
  int32_t applicable;
};

// The fixed defaults, with an environment its hidden parameters (the same
// record as mipheur5_ls_defaults fills).
void mipheur5_default_options(ZLVENV *env, LocalSearchOptions *opt);

// Builds the 0-1 picture of mip. Not applicable (bit limits, domains,
// ranged rows): status 0 and no state. 1001 when memory runs out.
int mipheur5_build_state(ZLVENV *env, ZLVLP *mip, ZLVLP *nodelp, MipSearchState *search, MipData *mipdata,
                         int norand, const LocalSearchOptions *opt, LocalSearchState **out);
void mipheur5_free_state(ZLVENV *env, LocalSearchState **sp);

// Start point of mode 1..8 (other modes keep the current bits), then the
// full recompute. *infeasible: -(row + 1) for a violated row no flip can
// repair, 1 for the objective, else 0.
int mipheur5_start_point(LocalSearchState *s, int32_t mode, const double *start, int *infeasible, double target);
int mipheur5_recompute(LocalSearchState *s, int *infeasible);

// Candidate lists.
int mipheur5_list_add(LocalSearchState *s, int32_t bit, LocalSearchNode **head, int32_t *len, double coef);
void mipheur5_list_compact(LocalSearchState *s, LocalSearchNode **head, int32_t *len, double sigma);

// The total score after flipping bit, the state unchanged; *objterm the
// new objective term (1e20 without a cutoff).
double mipheur5_flip_score(LocalSearchState *s, int32_t bit, double *objterm);

struct LocalSearchPick {
  int32_t bit;
  double score;
  double key;
  int64_t ties;
};
void mipheur5_pick_best(LocalSearchState *s, LocalSearchNode **head, LocalSearchPick *rec, double reference);
void mipheur5_pick_objective_random(LocalSearchState *s, LocalSearchNode **head, LocalSearchPick *rec);
// One selection of the descent: the bit to flip, or -1 after `tries`
// empty selections in a row.
int32_t mipheur5_choose(LocalSearchState *s, double best);
int mipheur5_flip(LocalSearchState *s, int32_t bit, int *infeasible);
void mipheur5_violated_compact(LocalSearchState *s, int32_t drop);

// Column values of the current bits.
void mipheur5_bits_to_x(const LocalSearchState *s, double *x);

int mipheur5_descent(LocalSearchState *s, MipRunContext *run, int *found, double *objective, double *best_score,
                     int32_t slot, int64_t *flips);
int mipheur5_run(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata, MipRunContext *run,
                 MipNode *node, const LocalSearchOptions *opt, int *applicable, int *found, double *objective,
                 int32_t slot, LocalSearchState **cache, int64_t *moves);
int mipheur5_localsearch(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                         MipRunContext *run, MipNode *node, const LocalSearchOptions *opt, int *applicable, int *found,
                         double *objective, int32_t slot);

struct HeurCall;
// Code 34 of the dispatcher; its options are a LocalSearchCall.
int mipheur5_code34(const HeurCall *call, int *found, double *objective);

// The standalone run on several threads: presolve, one searching thread
// per team member plus one, a MIP status and the statistics table.
int mipheur5_parallel_run(ZLVENV *env, ZLVLP *lp, int value);
// Runs mipheur5_parallel_run in a parallel region of ZLV_PARAM_THREADS
// threads (all cores at 0), or in line inside a running team.
int mipheur5_parallel_entry(ZLVENV *env, ZLVLP *lp, int value);
