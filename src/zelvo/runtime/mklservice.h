// Work-buffer release calls of the BLAS library. The library calls these
// where a BLAS with private buffers would release them: when a worker thread
// ends, when an environment closes and at shutdown. The BLAS the library
// links keeps no such buffers, so there is nothing to release: the calls
// report no memory in use and do nothing.
#pragma once

#include <cstdint>

// Releases the BLAS library's work buffers (at shutdown).
void mklservice_free_buffers();
// Ends the use of the BLAS library (at shutdown).
void mklservice_finalize();
// Bytes held in BLAS buffers; the number of buffers in *buffers. Always 0.
int64_t mklservice_mem_stat(int32_t *buffers);
// Releases the calling thread's BLAS buffers.
void mklservice_thread_free_buffers();
// Releases the calling thread's buffers when the BLAS reports memory in use
// (worker-thread end, environment close).
void mklservice_release_thread_buffers();
