// Column types of a problem's model data: installing, copying and freeing
// them. Only the column-type part of the mixed-integer data exists so far;
// special ordered sets, indicator sets and the other MIP records are added
// by their owners.
#pragma once
#include "zelvo.h"

// Takes *ctype (column-capacity bytes) into the model data and nulls the
// holder: counts the types other than 'C', marks the range columns 'C',
// invalidates with change code 10 and recomputes the problem type.
void mipload_install_ctype(ZLVENV *env, ZLVLP *lp, char **ctype);
// Frees the special ordered sets, general constraints, indicator set, user
// cuts, lazy constraints and column types of the model data and zeroes the
// non-continuous count.
void mipload_freesos(ZLVENV *env, ZLVLP *lp);
// Copies the column types (and the records that travel with them) of src
// into dst when src is mixed-integer; 0 or 1001.
int mipload_clone_mipdata(ZLVENV *env, ZLVLP *dst, const ZLVLP *src);
