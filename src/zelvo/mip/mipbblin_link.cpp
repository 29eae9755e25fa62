#include "zelvo/mip/mipbblin_link.h"

// Filled at library start-up.
const MipbblinLink *mipbblin_link = nullptr;
