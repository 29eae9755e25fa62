// Priority-order files: a NAME line, one line per entry (direction "UP",
// "DN" or blanks in columns 2 and 3, the column name from column 5, then the
// priority) and ENDATA. Default extension ".ord".
#pragma once
#include <cstdint>

#include "zelvo.h"

// Reads an order from a stream against the given column names. The count
// and the three arrays (one entry per column) are required; at most one
// entry per column is returned, in the order of first appearance. Errors
// printed here are returned negated; after any error the count is 0.
int mipordrw_readord(ZLVENV *env, ZLVFILE *stream, int32_t ncols, const char *const *colnames,
                     int32_t *count, int32_t *indices, int32_t *priorities,
                     int32_t *directions);
// The same from a file.
int mipordrw_ordread(ZLVENV *env, const char *filename, int32_t ncols,
                     const char *const *colnames, int32_t *count, int32_t *indices,
                     int32_t *priorities, int32_t *directions);
// The same from a memory block of size bytes (a negative size counts as 0);
// the name is required (1004).
int mipordrw_ordread_memory(ZLVENV *env, const char *name, const void *buffer, int64_t size,
                            int32_t ncols, const char *const *colnames, int32_t *count,
                            int32_t *indices, int32_t *priorities, int32_t *directions);
// Reads an order file against the problem's column names (default names
// when it has none) and installs it; a failed read changes nothing.
int rwutil_readcopyorder(ZLVENV *env, ZLVLP *lp, const char *filename);
// The same from a memory block of size bytes; name (required, 1004) names
// the block.
int mipordrw_readcopyorder_memory(ZLVENV *env, ZLVLP *lp, const char *name, const void *buffer,
                                  int64_t size);
// Writes the problem's order (or the one the order-type parameter
// generates) to a file, or through a device with the compression the
// name's suffix asks for.
int mipordrw_ordwrite(ZLVENV *env, ZLVLP *lp, const char *filename);
int mipordrw_ordwrite_dev(ZLVENV *env, ZLVLP *lp, const char *name, ZLVIODEV *device);

// Solution-pool filter files (default extension ".flt"): a NAME line, per
// filter a "DIVFILTER" or "RNGFILTER" line (name, lower and upper limit)
// with its entry lines (column name and one or two values), and ENDATA.
// Reading replaces all filters of the problem. A file that does not parse
// changes nothing; once it has parsed, the old filters are deleted and the
// first filter the pool refuses ends the loading, with its status: the
// filters before it stay.
int mipordrw_readfilters(ZLVENV *env, ZLVLP *lp, ZLVFILE *stream);
int mipordrw_readcopyfilters(ZLVENV *env, ZLVLP *lp, const char *filename);
int mipordrw_readcopyfilters_memory(ZLVENV *env, ZLVLP *lp, const char *name, const void *buffer,
                                    int64_t size);
int mipordrw_fltwrite(ZLVENV *env, ZLVLP *lp, const char *filename);
int mipordrw_fltwrite_dev(ZLVENV *env, ZLVLP *lp, const char *name, ZLVIODEV *device);
