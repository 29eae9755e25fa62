// The dual of a continuous linear program written as a column-oriented
// model file.
#pragma once

#include "zelvo.h"

// Opens the file (encoding parameter, compression by suffix) and writes the
// dual; *objshift receives the constant the dual's objective omits. 1421,
// -1422 (printed), 1017, 1018, 1031, 1012, 1001, 1004 for a null shift, or
// the stream's status.
int mpswrite_dualwrite_file(ZLVENV *env, ZLVLP *lp, const char *file_name, double *objshift);
// Forms and writes the dual into an open stream.
int mpswrite_dualwrite(ZLVENV *env, ZLVLP *lp, ZLVFILE *stream, double *objshift);
