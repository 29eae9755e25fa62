// Reader of column-oriented model files: NAME, OBJSENSE, OBJNAME, REFROW,
// ROWS, COLUMNS (with integer markers), RHS, RANGES, BOUNDS and ENDATA.
// The SOS, USERCUTS, LAZYCONS, INDICATORS, PWLNAM, PWLCON and quadratic
// (QMATRIX, QUADOBJ, QCMATRIX) sections are read into the output record,
// from which the problem builder loads them.
#pragma once

#include "zelvo.h"

struct ReaderOutput;

// Fills `out` from the stream. 0, a positive code for the caller to report,
// or a negated code already printed with its line number. On failure `out`
// holds zero counts and null arrays.
int mpsread_read(ZLVENV *env, const char *file_name, ZLVFILE *stream, ReaderOutput *out);
