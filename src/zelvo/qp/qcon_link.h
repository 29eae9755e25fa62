// Copy and release of the cone data a quadratic-constraint block holds:
// the MIP extensions' layer, which owns the record, fills this table at
// library start-up.
#pragma once
#include "zelvo.h"

struct ConeData;

struct QconLink {
  int (*mipsocp_conedata_copy)(ZLVENV *env, ConeData **dst, const ConeData *src);
  void (*mipsocp_conedata_free)(ZLVENV *env, ConeData **rec);
};

extern const QconLink *qcon_link;
