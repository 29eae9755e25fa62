// Carrying the solutions of one problem's incumbent store into another's:
// each is mapped to the target, checked there and offered to its store.
#pragma once
#include <cstdint>

#include "zelvo.h"

// Offers the source's history (newest first) and then its current solution
// to the target's store; the target's update count becomes the source's.
// *taken (may be null) is 1 when at least one offer was taken. Nothing is
// carried when the source's current solution has a nonzero origin code and
// a zero tag. 0 or the first failing step's status (1009 when the target
// has no incumbent store).
int crushstart_carry_incumbents(ZLVENV *env, ZLVLP *target, ZLVLP *source, int32_t *taken);
