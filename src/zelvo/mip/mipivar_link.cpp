#include "zelvo/mip/mipivar_link.h"

// Filled at library start-up.
const MipivarLink *mipivar_link = nullptr;
