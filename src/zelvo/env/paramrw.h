// Parameter files: reading them into sets and environments, writing the
// non-default settings of an environment or a set, and the listing of
// non-default parameters printed before an optimisation.
#pragma once

#include <cstdint>

#include "zelvo.h"

// Header line of every written parameter file.
#define PARAMRW_HEADER_FORMAT "ZELVO Parameter File Version %s\n"

// A new set holding every parameter that differs from its default except
// the screen output, fixed parameters, the child CPU mask and the given
// ids.
int paramrw_nondefault_set(ZLVENV *env, int exclude_count, const int *exclude_ids,
                           ZLVPARAMSET **set);

int paramrw_writeparam(ZLVENV *env, const char *path);
// Writes a set: the header when the flag is set and a stream is given,
// then one line per setting to the stream, or to the channel without one.
// hier 1: hierarchical names, 0: old-style names.
int paramrw_writeparam_stream(ZLVENV *env, ZLVCHNL *channel, ZLVFILE *stream,
                              ZLVCPARAMSETptr set, int header, int hier);
int paramrw_log_nondefault(ZLVENV *env, ZLVCHNL *channel, int print_version, int hier,
                           int exclude_count, const int *exclude_ids);

// Parses an open stream into the set; name is used in the version warning.
int paramrw_read_prm(ZLVENV *env, const char *name, ZLVFILE *stream, ZLVPARAMSET *set);
int paramrw_read_file(ZLVENV *env, const char *path, ZLVPARAMSET **set);
int paramrw_read_into_set(ZLVENV *env, const char *path, ZLVPARAMSET *set);
// Reads a file and applies it on top of the defaults, all or nothing.
int paramrw_readcopyparam(ZLVENV *env, const char *path);
// The same over a memory buffer; reports a nonzero result (the export
// ZLVEreadcopyparam is this with the handle's magic test).
int paramrw_readcopy_memory(ZLVENV *env, const char *name, const char *buffer,
                            int64_t length);

