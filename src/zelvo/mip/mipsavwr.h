// The MIP section of SAV files: special ordered sets and MIP starts (user
// cuts and lazy constraints are refused before a file is written and
// reported when a file holds them).
#pragma once

#include "zelvo.h"

struct SavWriter;
struct SavReader;

// Writes [APPLICATION 5] when the problem has SOS data or a MIP-start set;
// nothing otherwise.
int mipsavwr_write(ZLVENV *env, SavWriter *w, ZLVLP *lp);
// Reads [APPLICATION 5] when it is the next element and installs its SOS
// and MIP starts (which replace the problem's); nothing is read otherwise.
// 1561, 1564, 1001, the install's status, or 1811 (printed) for user cuts
// or lazy constraints.
int mipsavwr_read(SavReader *r, ZLVENV *env, ZLVLP *lp);
