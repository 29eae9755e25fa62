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
// Reads a basis file (".bas" appended when the name does not open) and
// stores it as the network's starting basis; a failed read leaves the stored
// statuses as they were.
int net_readcopybase(ZLVENV *env, ZLVNET *net, const char *filename);
// The same from a memory buffer (a negative length counts as 0).
int net_readcopybase_mem(ZLVENV *env, ZLVNET *net, const char *buffer, int64_t length);
// The basis read from a stream opened by the caller.
int netread_base_stream(ZLVENV *env, ZLVNET *net, ZLVFILE *stream);
