// Fills the table through which the indicator constraint kind writes its
// LP text (model/constraints_ind_link.h). Called once at library start-up.
#pragma once

#include "zelvo.h"

struct LpLineBuffer;

// One LP line of an indicator constraint record: the label at the buffer's
// indentation, " z = 1 ->" and the linear part with the reversed sense
// texts.
int constraints_ind_write_lp(const void *record, const char *name, ZLVENV *env, ZLVLP *lp,
                             LpLineBuffer *b, const char *const *colnames);
void constraints_ind_register_links();
