#include "zelvo/mip/mipparroot.h"

int mipparroot_rootcuts(ZLVENV *, ZLVLP *) { return 1811; }
