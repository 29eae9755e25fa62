// Sense and right-hand side values of the grammar LP reader.
#include "zelvo/fileio/zlvlprhs.h"

#include "zelvo/fileio/zlvlpmem.h"

LpSenseValue *zlvlprhs_create(Allocator *a, char sense, double value) {
  auto *r = static_cast<LpSenseValue *>(zlvlpmem_alloc(a, sizeof(LpSenseValue)));
  if (r == nullptr) return nullptr;
  r->sense = sense;
  r->value = value;
  return r;
}

void zlvlprhs_free(Allocator *a, LpSenseValue *r) { zlvlpmem_free(a, r); }
