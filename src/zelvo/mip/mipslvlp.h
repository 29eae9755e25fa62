// Node-LP solve: every LP relaxation of the branch-and-cut search goes
// through one routine that sets the LP-side parameters of the worker's
// environment for the call, runs one LP optimiser, retries on ambiguous
// outcomes, filters errors and maps LP statuses to MIP statuses; and the
// adaptive choice of simplex method and pricing among nine configurations.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct MipData;
struct MipWorkerContext;

// First unexpected outcome of a solve: (|status or error|, method or -1).
struct NodeLpOutcome {
  int32_t code;
  int32_t method;
};

// Method codes: 0 automatic, 1 primal, 2 dual, 3 network, 4 barrier,
// 5 sifting, 6 concurrent. Returns 0, 204, 108, 132, 114, 1031, a kept
// error (1001, 1027, 5002, 1018, 9034, 1807) or a callback's code.
// runctx is the callback data handed to a legacy solve callback (null:
// one is made for the call).
int mipslvlp_solvenodelp(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipData *mipdata,
                         void *runctx, const char *ctype, int method, NodeLpOutcome *outcome,
                         int64_t *iterations, int64_t *ticks, double *objective, double *x);

// The same with the method and pricing chosen from the configuration
// statistics; iterations is required.
int mipslvlp_adaptivesolve(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipData *mipdata,
                           void *runctx, const char *ctype, NodeLpOutcome *outcome,
                           int64_t *iterations, int64_t *ticks, double *objective, double *x);

// Chosen configuration in first..last, or -1.
int mipslvlp_chooseconfig(ZLVENV *env, const MipSearchState *state, const MipWorkerContext *worker,
                          int first, int last, double *average_iterations, double prior,
                          double *best_score);

// Method and pricing of configuration c (0..8).
void mipslvlp_configof(int c, int *method, int *pricing_param, int *pricing_value);
double mipslvlp_cfgscore(const MipSearchState *state, int c, double prior);
double mipslvlp_cfgavgiters(const MipSearchState *state, int c);
void mipslvlp_cfgrecord(MipSearchState *state, int c, uint64_t ticks, int64_t iterations);

// Gives copy (a clone of a node LP) its own node-link record: the link's
// column count and column types, no search state; a copy without a MIP
// data block gets one. 0, 1001 or 1234.
struct NodeLpLink;
int mipslvlp_copy_node_link(ZLVENV *env, ZLVLP *copy, const NodeLpLink *link);
// The same for the clone of target, from target's link (0 without one).
int mipslvlp_copy_target_link(ZLVENV *env, ZLVLP *clone, const ZLVLP *target);

// An integer parameter written straight into the parameter block, past the
// setter's range check (the dual pricing mode 6 is such a value).
void mipslvlp_setint_raw(ZLVENV *env, int id, int32_t value);
