// Reader of XML solution files: the start vectors of the first solution.
#pragma once

#include <cstdint>

#include "zelvo.h"

// Reads the first "ZELVOSolution" of the stream. Every out argument gets a
// new array owned by the caller, or null: the statuses (cstat, rstat) when
// a status was read or both counts are 0, each value vector when one of its
// values was read. The name arrays may be null (entries then go by index).
// 1002, 1004, 1003, 1001, the stream's status, or the first failure of the
// document (printed ones negated: -1425 malformed XML, -1434, -1435,
// -1551); nothing is handed out on failure.
int xmlread_read_solution(ZLVENV *env, ZLVFILE *stream, int32_t ncols, int32_t nrows,
                          const char *const *colnames, const char *const *rownames,
                          int32_t **cstat, int32_t **rstat, double **x, double **slack,
                          double **dj, double **pi);

// Reads every "ZELVOSolution" of a MIP-start document as one start. The
// caller's arrays (from the environment's allocator, with the capacities
// given: begins, efforts and levels hold *start_cap entries, indices and
// values *entry_cap) are grown as needed and handed back with the counts,
// also on failure. begins[k] is start k's first entry. *names receives one
// entry per start (null for an unnamed start) pointing into *store; the
// caller frees both. 1004 or 1003 (counts then 0, arrays null), 1001, the
// stream's status, or the first failure of the document (printed ones
// negated: -1425 malformed or no header first, -1434, -1435).
int xmlread_read_mipstarts(ZLVENV *env, ZLVFILE *stream, int32_t ncols,
                           const char *const *colnames, int32_t *mcnt, int64_t *nzcnt,
                           int64_t **begins, int32_t **indices, double **values,
                           int32_t **efforts, int32_t **levels, char ***names, char **store,
                           int32_t *start_cap, int64_t *entry_cap);
