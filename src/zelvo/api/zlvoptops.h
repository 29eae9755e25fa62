// The optimising frame: what every optimising body runs around its
// optimiser entry (entry check, data-holding problem, parameter and
// callback listing, model-assistance hooks, callback-configuration check,
// the one report of a failure).
#pragma once

#include "zelvo.h"

// The optimiser entry a body calls: the environment, the problem the frame
// settled on and the body's own arguments.
using OptFrameEngine = int (*)(ZLVENV *env, ZLVLP *lp, void *args);

enum OptFrameProblem {
  OPTFRAME_DATA = 0,    // the problem that holds the data (fixed form of a fixed type)
  OPTFRAME_HANDLE = 1,  // the handle itself, which must be a valid problem
  OPTFRAME_SINGLE = 2,  // the handle itself, a valid problem that is not a fixed form
};

// Runs the frame for the export named by routine; the status returned to
// the caller (0 or the absolute value of the code reported once).
// precheck, when given, tests the body's own arguments right after the
// problem check (before the listings and hooks); a nonzero result ends the
// call with that status. flags adds ApiFrame flags (API_SOLVES for the
// bodies that only solve the problem).
using OptFrameCheck = int (*)(const void *args);
int api_optframe(ZLVCENVptr handle, ZLVLPptr lp, const char *routine, OptFrameEngine engine,
                 void *args, OptFrameProblem which = OPTFRAME_DATA, OptFrameCheck precheck = nullptr,
                 unsigned flags = 0);
