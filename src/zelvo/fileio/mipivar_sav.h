// The indicator section [APPLICATION 7] of SAV model files: written from
// the problem's indicator set or from the indicator constraints of its
// general-constraint block, read back through the model's indicator add.
#pragma once
#include "zelvo.h"

struct SavReader;
struct SavWriter;

int mipivar_sav_write_set(SavWriter *w, ZLVLP *lp);
int mipivar_sav_write_block(SavWriter *w, ZLVLP *lp);
int mipivar_sav_read(SavReader *r, ZLVLP *lp);
