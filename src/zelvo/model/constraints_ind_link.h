// The LP text of an indicator constraint record, written by the LP
// writer's owner for the kind's write entry. Filled at library start-up
// (constraints_ind_register_links), so never null while the library runs.
#pragma once

#include "zelvo.h"

struct LpLineBuffer;

struct ConstraintsIndLink {
  int (*constraints_ind_write_lp)(const void *record, const char *name, ZLVENV *env, ZLVLP *lp,
                                  LpLineBuffer *b, const char *const *colnames);
};

extern const ConstraintsIndLink *constraints_ind_link;
