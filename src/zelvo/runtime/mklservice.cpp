// Work-buffer release calls of the BLAS library. The BLAS linked here keeps
// no private work buffers between calls, so every call has nothing to do.
#include "zelvo/runtime/mklservice.h"

void mklservice_free_buffers() {}

void mklservice_finalize() {}

int64_t mklservice_mem_stat(int32_t *buffers) {
  if (buffers != nullptr) *buffers = 0;
  return 0;
}

void mklservice_thread_free_buffers() {}

void mklservice_release_thread_buffers() {
  int32_t buffers = 0;
  if (mklservice_mem_stat(&buffers) > 0 || buffers > 0) mklservice_thread_free_buffers();
}
