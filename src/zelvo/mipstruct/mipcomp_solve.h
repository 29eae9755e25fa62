// Independent components of a MIP at the root: every component but the one
// with the most columns is reduced by dual fixing and, when small enough,
// solved as a sub-MIP in a child environment; its optimal values are fixed
// in the search state's global bounds.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct MipData;
struct MipRunContext;
struct MipNode;

// lp is the search problem (its node LP is lp->presolved, when present),
// state its search state, mipdata the MIP data whose worker context lends
// scratch arrays, run the run context handed to the fix-and-solve service,
// node the current node or null. level: internal parameter 2092's value
// (negative: nothing; 0 and 1 alike; 2 and 3 larger components and
// budgets, 3 every component). work_spent (tick-counter units) widens the
// budget. Returns 0 (also when nothing was done), 101 or 103 when a
// component is infeasible (101 when an incumbent exists), 1001, a stop
// status, or a failing service's status. *incomplete (when given) is 1
// when some sub-MIP ended neither optimal nor infeasible.
int mipcomp_solve_components(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipData *mipdata, MipRunContext *run,
                             MipNode *node, int level, uint64_t work_spent, int *incomplete);

// Counters of the calls in this process, for benchmarks: sub-MIPs run,
// components fixed by dual fixing alone, and the budget counts used.
struct MipCompStats {
  int64_t calls;
  int64_t components;
  int64_t submips;
  int64_t dual_fixed;
  uint64_t budget;
  uint64_t used;
};
void mipcomp_stats(MipCompStats *out);

// Whether the root set-up of a search on lp (for the user problem user)
// solves components: internal parameter 2092 not negative, 2113 and 2057
// off, dual reductions allowed, no linearisation record, bit 5 of the third
// reduction mask (internal parameter 2200) clear, and no user callback
// (the sub-MIPs would run without it).
bool mipcomp_root_wanted(ZLVENV *env, ZLVLP *user, ZLVLP *lp);
