// Tolerance record of a simplex run: the working values of the hidden
// parameters 1050 (primal and QP) and 1049 (dual) kept on the LP data, the
// iteration count at which a run's loop first finished, and the post-run
// adjustment that lowers a working value after a run that went on long
// past its first finish.
#pragma once
#include <cstdint>

#include "zelvo.h"

// Sets *first_pass_mark to -1; a working value whose parameter changed
// since it was recorded is reset, with its record, to the parameter.
void simplex_tol_record(int64_t *first_pass_mark, ZLVENV *env, ZLVLP *lp);
// Stores the iteration count when the mark is still -1.
void simplex_first_pass_mark(int64_t *mark, int64_t iterations);
// Post-run adjustment with the run's first-pass mark.
void simplex_tol_adjust(int64_t mark, ZLVENV *env, ZLVLP *lp);
