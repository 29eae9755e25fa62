// The records of a parallel root's synchronisation, which the MIP driver
// owns and reads: the shared exchange area and a participant's plan, with
// the plan's direction and item bits. Making and running them:
// mipstruct/mipsync.h.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct MipRunStats;
struct CutList;
struct MtTeam;

struct MipSyncExchange {
  ZLVENV *env;
  ZLVLP *problem;
  MtTeam *lock;            // its ordered lock guards every synchronisation; null: none
  MipSearchState *search;  // the exchanged values
  MipRunStats *stats;      // installed as the copy's statistics
  CutList *cuts;
  double main_root_bound;      // published by the main participant
  double supplier_root_bound;  // published by the cut supplier
  int32_t stop;                // an abort was requested: every later call answers 114
};

// Direction bits of a plan.
inline constexpr int32_t MIPSYNC_PUSH = 1;
inline constexpr int32_t MIPSYNC_PULL = 2;

// Item bits of a plan.
inline constexpr int32_t MIPSYNC_INCUMBENTS = 1;
inline constexpr int32_t MIPSYNC_BOUNDS = 2;
inline constexpr int32_t MIPSYNC_BESTBOUND = 4;
inline constexpr int32_t MIPSYNC_COUNTERS = 8;
inline constexpr int32_t MIPSYNC_CUTS = 16;
inline constexpr int32_t MIPSYNC_TAKE_PENDING = 32;  // the exchange's pending list to the participant
inline constexpr int32_t MIPSYNC_GIVE_PENDING = 64;  // the participant's pending list to the exchange

struct MipSyncPlan {
  int32_t direction;
  int32_t items;
  int64_t interval;  // ticks between two synchronisations; 0 every call
  int64_t last;      // tick count at the last synchronisation
  int32_t force;     // exchange incumbents without comparing objectives
  int32_t supplier;  // supplies cuts, publishes the supplier root bound
  int32_t main;      // publishes the main root bound, pulls the supplier's cuts
  int32_t cut_start;
  MipSearchState *search;  // optional copy whose bound follows the exchange's
};
