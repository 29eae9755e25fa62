// The recording wrappers of the ZLVL width (generated into zlvrxl.cpp
// from the recording list); the frame is in zlvr.h.
#pragma once

#include "zelvo/api/apitables.h"

extern const ApiTable_base_2 zlvr_base_2;
