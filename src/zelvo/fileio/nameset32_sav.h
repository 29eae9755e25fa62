// Name sets in model files: the name list and name-set elements of SAV
// files and the name-set record of legacy binary files.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct NameSet;
struct SavWriter;
struct SavReader;
struct LegacySavReader;

// A name list [APPLICATION tag] (19 for a negative tag): the count, the
// store size, then one UTF8String per name.
int nameset_write_names(SavWriter *w, int32_t count, char *const *names, int64_t size,
                        const char *store, int tag);
// Reads a name list into a new pointer array and store (the caller frees
// both); the outputs are written only on success. A negative count reads
// an empty list. 0, 1001, 1561 or 1564.
int nameset_read_names(SavReader *r, int32_t *count, char ***names, int64_t *size,
                       char **store, int tag);
// The name-set section [APPLICATION 20]: growth settings, prefix, names.
int nameset_write(SavWriter *w, const NameSet *set);
// Builds a new compact set from a name-set section; null on failure.
int nameset_read(SavReader *r, NameSet **set);
// A name-set record of a legacy binary file (null when its presence word
// is 0); names are converted to UTF-8.
int nameset_read_plain(ZLVENV *env, LegacySavReader *lr, NameSet **set);
