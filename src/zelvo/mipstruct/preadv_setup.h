// The structure steps of the set-up loop of a presolved MIP.
#pragma once
#include <cstdint>

#include "zelvo.h"

// One round of the set-up loop's steps on q's presolved problem M, whose
// MIP data and search state are prepared: implied integers (unless hidden
// parameter 2100 is negative or bit 57 of masks[0]), the integer counts,
// the worker context and the propagation data; the implication table with
// implications from rows (bit 59) and indicators (bit 60); the clique
// table, with its fixed members removed when bit 61 of hidden parameter
// 2189 is set and else cliques from rows (bit 61 of masks[0]); in round 0
// the heuristics before the root relaxation; with g > 0 and c >= 0
// probing and cover probing (masks[1] bits 0x1, 0x2); the clique table
// against the fixings (0x4) and the implication table's clean-up;
// symmetry detection and, with generators, its fixing (0x10); the scaling
// of M and q removed; with *restart set and g > 0 the problem-type switch
// when legacy callbacks are set and independent components (0x20), which,
// when found with hidden parameter 2092 below 3, clear *restart. 0, 1004
// without a search state, or the first failing step's status. The
// components get the work spent since phase_start (the clock count at the
// start of the set-up) as the work of their phase.
int preadv_setup_round(ZLVENV *env, ZLVLP *q, ZLVLP *M, const uint64_t masks[2], int32_t round, int32_t g,
                       int32_t c, uint64_t phase_start, int *restart);

// The solutions of M's incumbent store, newest first and then the current
// one, mapped to q, checked on q's rows, column types, sets and indicators
// and offered to q's store (its MIP data and search state set up when
// missing); the objective is recomputed for a quadratic q. Then q's
// solution pool is emptied. 0 or the first failing step's status.
int preadv_setup_carry_incumbents(ZLVENV *env, ZLVLP *q, ZLVLP *M);

// M's column bounds set from its search state's global bounds, so that the
// fixings and tightenings of the set-up reach the next presolve; a column
// whose global pair crosses keeps its own. Nothing without a search state
// or bounds, or while M is scaled.
void preadv_setup_restore_bounds(ZLVENV *env, ZLVLP *M);
