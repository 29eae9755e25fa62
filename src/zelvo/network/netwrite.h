// Writers of network files: NET and DIMACS by file type, any other type
// through the problem writers after copying the network into an LP.
#pragma once

#include <cstdint>

#include "zelvo.h"

int net_writeprob(ZLVENV *env, ZLVNET *net, const char *filename, const char *type);
// The same onto a caller's device (1004 without one); compression follows
// the file name.
int net_writeprobdev(ZLVENV *env, ZLVNET *net, const char *filename, ZLVIODEV *device,
                     const char *type);
// Writes the network's lines to an open stream: format 'n' NET, 'd' DIMACS.
int netwrite_write(ZLVENV *env, ZLVNET *net, ZLVFILE *stream, char format);
// Writes the network's basis in the MPS basis format (nodes as rows, arcs as
// columns). 1262 without a basis, 1421 without a file name, -1422 (printed)
// when the file cannot be opened.
int netwrite_basis(ZLVENV *env, ZLVNET *net, const char *filename);
// The same onto a caller's device; compression follows the file name.
int netwrite_basisdev(ZLVENV *env, ZLVNET *net, const char *filename, ZLVIODEV *device);
// Range listings of nodes or arcs first..last (clipped to the network) in
// NET syntax, with default names standing in for missing ones. The bound
// listing with summary set ends with a line on the arcs at [0, inf) it left
// out. They return the first number-formatting failure.
int netwrite_supplylist(ZLVENV *env, ZLVNET *net, ZLVFILE *out, int32_t first, int32_t last);
int netwrite_arclist(ZLVENV *env, ZLVNET *net, ZLVFILE *out, int32_t first, int32_t last);
int netwrite_costlist(ZLVENV *env, ZLVNET *net, ZLVFILE *out, int32_t first, int32_t last);
int netwrite_boundlist(ZLVENV *env, ZLVNET *net, ZLVFILE *out, int32_t first, int32_t last,
                       int summary);
