// The primal network simplex: a spanning-tree basis kept in the node
// records, a composite phase one (costs plus a unit penalty on basic arcs
// that violate a bound, with the costs scaled down by a power of two when
// the penalty must dominate) and a phase two on the true costs.
#pragma once

#include "zelvo.h"

struct TimerRecord;

// Runs the simplex on a network; the outcome is the network's state.
// 0, 1001, 1002, 1009, 9034 (team aborted, internal) or a code of the
// termination check.
int netprim_opt(ZLVENV *env, ZLVNET *net, const TimerRecord *caller_timer);
// Validates and normalises the stored starting basis: 0 or 1262.
int net_checkbase(ZLVNET *net);
