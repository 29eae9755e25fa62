// Presolve passes that find variable lattices.
#include "zelvo/mipstruct/mipvargcd.h"

// Neither pass is built yet: both answer 1811.
int mipvargcd_detect_rows(ZLVENV *, PresolveState *, int) { return 1811; }
int mipvargcd_detect_dual(ZLVENV *, PresolveState *, int) { return 1811; }
