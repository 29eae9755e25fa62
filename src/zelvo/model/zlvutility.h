// Entry checks of the default bodies that look at the problem object.
#pragma once

#include "zelvo.h"

// api_check_env_lp, then (on 0 or 1804) 1009 for anything that is not a
// problem and 1023 for a problem of a fixed type; else the first result.
int api_check_env_single_lp(ZLVENV *env, const void *problem);
// api_check_env_lp, then (on 0 or 1804) 1009 unless the object leads to a
// problem, which is stored through *lp.
int api_check_env_lp_exists(ZLVENV *env, const void *object, ZLVLP **lp);
