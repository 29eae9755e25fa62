// Readers of network files: the name-based NET format and the DIMACS
// minimum-cost-flow format, chosen by the file's first significant letter.
#pragma once

#include <cstdint>

#include "zelvo.h"

// Reads a file into the network; a failed read leaves the network as it
// was.
int net_readcopyprob(ZLVENV *env, ZLVNET *net, const char *filename);
// The same from a memory buffer; the file name names the problem.
int net_readcopyprob_mem(ZLVENV *env, ZLVNET *net, const char *filename, const char *buffer,
                         int64_t length);
// Detection and reading on a stream opened by the caller.
int netread_any(ZLVENV *env, ZLVNET *net, const char *filename, ZLVFILE *stream);
