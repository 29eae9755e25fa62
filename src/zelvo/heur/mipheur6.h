// The feasibility pump (heuristic code 10), the repair of stored MIP
// starts and the two node-time schedules that pick repair-type and
// polishing-type heuristic codes for the branch-and-cut driver.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipbb_heur_link.h"

struct MipSearchState;
struct MipData;
struct MipRunContext;
struct MipNode;
struct TimerRecord;

// ---- Feasibility pump -----------------------------------------------------------
// Alternates rounding the node-LP point with an LP that minimises the
// distance to the rounded point (blended with the objective); binaries
// first, then all integer columns when there are general integers. An
// integral end point is fixed and its continuous part solved; otherwise a
// sub-MIP stopped at its first solution searches around the best point.
// The node LP (bounds, objective, rows, columns, basis) is as it was on
// return. *found 1 with *objective when a solution reached the store.
int mipheur6_fpump(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                   MipRunContext *run, MipNode *node, int *found, double *objective, int32_t slot);

// One pump phase (1: binary columns, 2: all integer columns) from the LP
// point in `point` (node-LP columns); on return `point` holds the LP
// point of smallest fractionality, *best that fractionality. alpha (the
// objective's weight) is read and written. *stop is set when an LP of the
// phase ended on a limit. 0, an error or a termination status.
int mipheur6_pump(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata, int phase,
                  TimerRecord *timer, double *alpha, double *point, double *best, int32_t *iterations,
                  int32_t *perturbations, int *stop);

// Nearest integer of the pump's distance rows: floor(t + 0.5), also for
// negative t.
double mipheur6_nearest(double t);

// ---- Repair and schedules ---------------------------------------------------------
// The argument set of the schedules (HeurScheduleArgs) is the search's
// record in mip/mipbb_heur_link.h.

// Tries to complete, then to search around, every stored MIP start of the
// search state (codes 11 and 26 with the start's index).
int mipheur6_repair(const HeurScheduleArgs *a, int *found, double *objective);

// Repair-type codes by node counts, the incumbent and the time used.
// root/node_flag: 1/0 at the root node, 0/1 at processed nodes, 1/1 at the
// two further points of the root processing.
int mipheur6_repair_schedule(const HeurScheduleArgs *a, int root, int node_flag, int *found, double *objective);

// Polishing-type codes (random fixing, crossover, agreement); force: the
// root processing's call, which the worker's hidden 2220 bit 7 may turn
// into forced runs.
int mipheur6_polish_schedule(const HeurScheduleArgs *a, int force, int *found, double *objective);

// Whether this process has printed the limited-polishing line (tests).
int mipheur6_polish_message_printed();
