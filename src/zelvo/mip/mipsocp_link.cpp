#include "zelvo/mip/mipsocp_link.h"

// Filled at library start-up.
const MipsocpLink *mipsocp_link = nullptr;
