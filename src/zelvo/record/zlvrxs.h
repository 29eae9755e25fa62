// The recording wrappers of the ZLVS width (generated into zlvrxs.cpp
// from the recording list); the frame is in zlvr.h.
#pragma once

#include "zelvo/api/apitables.h"

extern const ApiTable_base_1 zlvr_base_1;
