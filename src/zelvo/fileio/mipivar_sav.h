// The indicator section [APPLICATION 7] of SAV model files: written from
// the problem's indicator set or from the indicator constraints of its
// general-constraint block, read back through the model's indicator add.
#pragma once
#include "zelvo.h"

struct SavReader;
struct SavWriter;

int mipivar_write_sav(SavWriter *w, ZLVLP *lp);
int mipivar_write_sav_gc(SavWriter *w, ZLVLP *lp);
int mipivar_read_sav(SavReader *r, ZLVLP *lp);
