// Cliques and implications of a presolved MIP's search carried to the
// problem its repeated presolve leaves.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct PreadvCarried;

// Reads the cliques of kind 3 or more and the implications of r's search
// state ws, through r's crush map (codes into r', -1 / -2 for a column
// fixed at its lower / upper bound in r, other negatives removed), into a
// carry for r': a member fixed at a bound of 0 leaves its clique, any other
// removed or fixed member discards the clique, kept members keep their
// sign; an implication needs both columns kept, the first binary and the
// second not binary in r', and a bound tighter than the second column's in
// r' by more than 1e-6 (and that bound below 1e10 in magnitude). *out is
// null when nothing is carried. 0 or 1001.
int preadv_carry_collect(ZLVENV *env, const ZLVLP *r, const ZLVLP *rp, const MipSearchState *ws,
                         const int32_t *crush, PreadvCarried **out);
// Adds the carry to rp's search state, setting up its MIP data, search
// state, clique table and implication table when missing; the clique table
// then drops its fixed members. Frees the carry. 0 or a status.
int preadv_carry_install(ZLVENV *env, ZLVLP *rp, PreadvCarried **carried);
void preadv_carry_free(PreadvCarried **carried);
