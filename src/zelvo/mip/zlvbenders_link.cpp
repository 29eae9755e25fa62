#include "zelvo/mip/zlvbenders_link.h"

// Filled at library start-up.
const ZlvbendersLink *zlvbenders_link = nullptr;
