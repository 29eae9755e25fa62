// Left-looking supernodal LDL' factorisation panel by panel: assembly of the
// matrix columns, updates by earlier panels, and the factorisation of the
// panel with the engine's pivot rule; the single-worker range and the
// ordered and dynamic parallel workers.
#pragma once
#include <cstdint>

#include "zelvo/runtime/mt.h"

struct CholeskyEngine;
struct DetClock;

void edfactor_range(CholeskyEngine *e, int32_t first, int32_t end, DetClock *clk);
void edfactor_worker_ordered(MtThread *member, void *arg);
void edfactor_worker_dynamic(MtThread *member, void *arg);

void edfactor_assemble(CholeskyEngine *e, int32_t j, int32_t c, int32_t w, const int32_t *R,
                       double *block, DetClock *clk);
void edfactor_update(int32_t choice, int32_t cs, int32_t ws, const int32_t *Rs,
                     const double *window, int32_t w, double *block, const double *spiv, int32_t p0,
                     int32_t p1, const int32_t *posmap, int32_t *idxmap, double *work,
                     double *prod, int32_t opts, DetClock *clk);
void edfactor_panel(int32_t j, int32_t c, int32_t w, double *block, double *pivots, double *ip,
                    double *u, CholeskyEngine *e, DetClock *clk);
// Adds a stored update (nr rows of the list `rows`, the first nw of them a
// packed triangle, the rest rows of nw values) to a target panel of width w
// whose row positions are in posmap.
void edfactor_scatter_update(int32_t nr, int32_t nw, const int32_t *rows, const double *upd, int32_t w,
                             double *block, int32_t *idx, const int32_t *posmap, DetClock *clk);
// Column-by-column variant for factors that may be indefinite: a dropped
// pivot is reinstated when a later entry of its column is too large to
// drop, and columns left unresolved are counted.
void edfactor_panel_guarded(int32_t j, int32_t c, int32_t w, double *block, double *pivots, double *ip,
                            double *u, CholeskyEngine *e, DetClock *clk);
// Pivot rule applied to the computed diagonal t of column j (panel first
// column f); returns the pivot.
double edfactor_pivot_rule(CholeskyEngine *e, int32_t j, int32_t f, double t);
// Column j of the finished factor: count, rows and values (pointers into
// the factor).
void edfactor_column(CholeskyEngine *e, int32_t j, int32_t *count, const int32_t **rows,
                     double *values);
