#include "zelvo/mip/mipqload_link.h"

// Filled at library start-up.
const MipqloadLink *mipqload_link = nullptr;
