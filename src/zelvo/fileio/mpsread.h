// Reader of column-oriented model files: NAME, OBJSENSE, OBJNAME, REFROW,
// ROWS, COLUMNS (with integer markers), RHS, RANGES, BOUNDS and ENDATA.
// The SOS, USERCUTS, LAZYCONS, INDICATORS, PWLNAM and PWLCON sections are
// read into the output record; the problem builder loads the sets, the
// indicator and the piecewise-linear constraints and refuses user cuts and
// lazy constraints with 1811. The quadratic sections (QMATRIX, QUADOBJ,
// QCMATRIX) end the read itself with 1811 after a message naming the
// section.
#pragma once

#include "zelvo.h"

struct ReaderOutput;

// Fills `out` from the stream. 0, a positive code for the caller to report,
// or a negated code already printed with its line number. On failure `out`
// holds zero counts and null arrays.
int mpsread_read(ZLVENV *env, const char *file_name, ZLVFILE *stream, ReaderOutput *out);
