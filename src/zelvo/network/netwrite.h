// Writers of network files: NET and DIMACS by file type, any other type
// through the problem writers after copying the network into an LP.
#pragma once

#include "zelvo.h"

int net_writeprob(ZLVENV *env, ZLVNET *net, const char *filename, const char *type);
// Writes the network's lines to an open stream: format 'n' NET, 'd' DIMACS.
int netwrite_write(ZLVENV *env, ZLVNET *net, ZLVFILE *stream, char format);
