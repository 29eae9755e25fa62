// The problem writer the KKT problem is written to a file with: the file
// layer fills this table at library start-up.
#pragma once
#include "zelvo.h"

struct QppresoKktLink {
  int (*rwutil_writeprob)(ZLVENV *env, ZLVLP *lp, const char *filename, const char *type);
};

extern const QppresoKktLink *qppreso_kkt_link;
