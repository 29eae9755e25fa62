// The dual of a continuous linear program written as a column-oriented
// model file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zelvo.h"

struct NameSet;

// Opens the file (encoding parameter, compression by suffix) and writes the
// dual; *objshift receives the constant the dual's objective omits. 1421,
// -1422 (printed), 1017, 1018, 1031, 1012, 1001, 1004 for a null shift, or
// the stream's status.
int mpswrite_dualwrite_file(ZLVENV *env, ZLVLP *lp, const char *file_name, double *objshift);
// Forms and writes the dual into an open stream.
int mpswrite_dualwrite(ZLVENV *env, ZLVLP *lp, ZLVFILE *stream, double *objshift);
// Width of the dual file's name fields: at least 8, and at least the
// right-hand-side vector's name, every dual row name (the columns' names,
// defaults x1, x2, ... without `colnames`), every dual column name (the
// rows' names, defaults c1, c2, ... without `rownames`) and, with bound
// duals, the bound duals' names.
size_t mpswrite_dual_name_width(const char *rhsname, int32_t n, int32_t m, const NameSet *colnames,
                                const NameSet *rownames, bool bound_duals);
