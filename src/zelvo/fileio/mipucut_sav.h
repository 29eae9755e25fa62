// The SAV section of the problem's user cuts.
#pragma once
#include "zelvo.h"

struct SavReader;
struct SavWriter;

int mipucut_write_sav(SavWriter *w, const ZLVLP *lp);
int mipucut_read_sav(SavReader *r, ZLVENV *env, ZLVLP *lp);
