// Out-of-core store of a sparse factor. The store record is embedded in the
// factor; a factor that is to live on disk asks the store to open before its
// first factorisation. Keeping the factor on disk is not available in this
// build: opening answers 1811, so a factor that does not fit the working
// memory is refused instead of being factored silently in memory.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct OocStore {
  int32_t open;     // 1 while files are held
  int32_t nfiles;
  char *dir;        // private directory, null when none was made
};

void barooc_init(OocStore *store);
int barooc_open(ZLVENV *env, OocStore *store);
void barooc_close(ZLVENV *env, OocStore *store);
