// The run context handed to node processing and heuristics, the per-type
// cut-count baseline of a search, and child environments for sub-solves.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct DetClock;
struct MipSearchState;
struct MipWorkerContext;

// Borrowed pointers of one call sequence plus a scratch block the context
// owns (freed by mipbb_endrunctx).
struct MipRunContext {
  void *owner;
  void *worker;  // the thread's MipWorkerContext (or the problem in the info callback)
  MipSearchState *state;
  ZLVENV *env;
  ZLVLP *lp;
  void *problem_data;
  const char *ctypes;
  void *sos;
  int32_t flag_a;
  int32_t flag_b;
  void *scratch;
  int32_t scratch_count;
  int32_t marker;
  // Read by the legacy MIP callback queries and actions, which also take
  // problem_data as the MIP data block (its worker is the thread's), flag_a
  // as the cut-pool slot, scratch as the cached incumbent copy and marker as
  // the origin code of a candidate (-1 none).
  ZLVLP *original;  // the application's problem, null when unknown
  ZLVLP *solved;    // the problem the search works on
  // When the search runs on the linearised working copy of the
  // application's problem: that problem, with original its copy (the
  // copy keeps the problem's columns first); null otherwise. The legacy
  // callbacks then see the problem's columns, mapped through the copy.
  ZLVLP *model = nullptr;
  double suminf;    // integer infeasibility sum of the current point
  int32_t ninf;     // and count
  // Progress of the informational calls of probing (phase and fraction)
  // and of fractional, disjunctive and flow/rounding cut generation.
  int32_t probe_phase;
  double progress[4];
  // A candidate shown to the lazy-constraint callback in place of the node
  // LP's point (solved space, with its objective in the user's sense):
  // the node queries read it while it is set.
  const double *cand_x = nullptr;
  double cand_obj = 0.0;
};

void mipbb_initrunctx(MipRunContext *ctx, void *owner, void *worker, MipSearchState *state, ZLVENV *env,
                      ZLVLP *lp, void *problem_data, const char *ctypes, void *sos, int32_t flag_a,
                      int32_t flag_b);
void mipbb_endrunctx(ZLVENV *env, MipRunContext *ctx);
// Frees the cached incumbent copy after a callback call; length 0.
void mipbb_runctx_cleartemp(ZLVENV *env, MipRunContext *ctx);
// Holds p as the worker's held node; the held flag says whether one is held.
void mipbb_setworkerslot(MipWorkerContext *worker, void *p);

// ---- Cut-count baseline (the state's statistics block) ---------------------------
// The second cut pool's per-type counters and their sum become the baseline.
void mipbb_cutcounts_snapshot(MipSearchState *state);
// Per-type counts since the baseline, never negative; zeros without a pool.
void mipbb_cutcounts_since(const MipSearchState *state, int32_t out[30]);
// The baseline counts rebuilt from the cut rows present in lp beyond the
// problem's own rows, plus the first pool's counters. rows is the
// problem's own row count. The scan is charged to clock (none when null).
void mipbb_cutcounts_fromlp(ZLVLP *lp, int32_t rows, MipSearchState *state, DetClock *clock);

// ---- Child environments for sub-solves -----------------------------------------
// Flags: bits 0-1 mode (0 new child, 1 clone, 2 top-level clone reset to
// defaults, 3 top-level clone); 4 the sub-MIP parameter profile; 8 the
// parent's selected parameters.
inline constexpr int MIPCHILD_MODE_MASK = 0x3;
inline constexpr int MIPCHILD_SUBPROFILE = 0x4;
inline constexpr int MIPCHILD_SELECTED = 0x8;

// A child for a sub-solve one sub-solve level below env, with the
// algorithm parameters and parameter file of env. 0 or the failing status;
// on failure *child is null. Flag 4 applies the sub-MIP parameter profile
// (mipheur7_subparams) after the parameter file.
int mip_childenv_open(ZLVENV *env, int flags, ZLVENV **child);
// A child with message channels of its own, without the sub-solve set-up;
// flag 4 switches folding off on it.
int mip_childenv_openplain(ZLVENV *env, int flags, ZLVENV **child);
void mip_childenv_close(ZLVENV *env, ZLVENV **child);
void mip_childenv_closeplain(ZLVENV *env, ZLVENV **child);
