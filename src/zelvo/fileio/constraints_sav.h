// The general-constraint sections of the binary model file.
#pragma once

#include "zelvo.h"

struct SavWriter;
struct SavReader;

// Piecewise-linear section of the binary model file (nothing is written
// without such constraints; an absent section reads as none).
int constraints_pwl_write_section(SavWriter *w, ZLVLP *lp);
int constraints_pwl_read_section(SavReader *r, ZLVLP *lp);
