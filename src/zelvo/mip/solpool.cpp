// Solution pool hooks. No operation of this build creates a pool, so there
// are no stored solutions to mark.
#include "zelvo/mip/solpool.h"

void solpool_note_problem_change(ZLVENV *, ZLVLP *, int32_t) {}
