// The standard library's allocations of this binary can be made to fail
// (support/newfault.h).
#include "support/newfault.inc"
