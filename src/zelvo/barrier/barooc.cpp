#include "zelvo/barrier/barooc.h"

#include "zelvo/runtime/zlvsys.h"

void barooc_init(OocStore *store) {
  store->open = 0;
  store->nfiles = 0;
  store->dir = nullptr;
}

int barooc_open(ZLVENV *, OocStore *) { return 1811; }

void barooc_close(ZLVENV *, OocStore *store) {
  if (store == nullptr) return;
  store->open = 0;
  store->nfiles = 0;
}
