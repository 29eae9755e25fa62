// The MIP section of SAV files: user cuts, lazy constraints, special
// ordered sets and MIP starts.
#pragma once

#include "zelvo.h"

struct SavWriter;
struct SavReader;

// Writes [APPLICATION 5] when the problem has user cuts, lazy constraints,
// SOS data or a MIP-start set; nothing otherwise.
int mipsavwr_write(ZLVENV *env, SavWriter *w, ZLVLP *lp);
// Reads [APPLICATION 5] when it is the next element and installs its SOS
// and MIP starts (which replace the problem's) and appends its user cuts
// and lazy constraints; nothing is read otherwise. 1561, 1564, 1001 or the
// install's status.
int mipsavwr_read(SavReader *r, ZLVENV *env, ZLVLP *lp);
