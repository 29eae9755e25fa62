// Set-up of the standard dual pricing record (modes 1 and 6).
#pragma once
#include "zelvo.h"

// Releases the weighted record, creates the standard one when missing and
// binds it. 0 or 1001.
int sdfprice_setup(ZLVENV *env, ZLVLP *lp);
void sdfprice_free(ZLVENV *env, ZLVLP *lp);
