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
