// Presolve engines of the public operations: protected columns.
#pragma once
#include <cstdint>

#include "zelvo.h"

// Replaces the problem's protected columns by a copy of cnt indices; cnt 0
// clears them. 0, 1003, 1004, 1001, 1201, 1222 or the change cache's status.
int preadv_copyprotected(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices);
// Copies the protected columns out: 0, 1004, 1207 (space below the count,
// *surplus negative) or the change cache's status.
int preadv_getprotected(ZLVENV *env, ZLVLP *lp, int32_t *cnt, int32_t *indices, int32_t space,
                        int32_t *surplus);

// ---- Presolve entry and queries ----------------------------------------------
// Presolves the problem for the given method: 0, 1070 or the driver's status.
int preadv_presolve(ZLVENV *env, ZLVLP *lp, int32_t method);
// Frees the problem's presolve state, whatever it holds.
void preadv_freepresolve(ZLVENV *env, ZLVLP *lp);
// The presolved problem, or null; always 0.
int preadv_getredlp(ZLVENV *env, ZLVLP *lp, ZLVLP **out);
// Presolve status of the problem, its rows and columns and the presolved
// rows and columns (each output may be null): 0, 1004, 1018, 1119, 1001.
int preadv_getprestat(ZLVENV *env, ZLVLP *lp, int32_t *prestat, int32_t *pcstat,
                      int32_t *prstat, int32_t *ocstat, int32_t *orstat);
// Problem column of presolved column j; -1 when it has none, negative
// numbers counting from -1 for columns beyond the problem's.
int32_t preadv_getorigcolind(ZLVENV *env, ZLVLP *lp, int32_t j, int *status);
// Problem row of presolved row i, or -1.
int32_t preadv_getorigrowind(ZLVENV *env, ZLVLP *lp, int32_t i, int *status);
// Hands out the crush map and the origin map of the presolve state, each
// built on first request (either output may be null): 0 or 1001.
int preadv_presolve_maps(ZLVENV *env, ZLVLP *lp, const int32_t **crush, const int32_t **origin);
int preadv_crush_map(ZLVENV *env, ZLVLP *lp, const int32_t **crush);
