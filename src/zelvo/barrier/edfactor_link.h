// The column values of the matrices the factor assembles for a quadratic
// objective, for quadratic constraints and for cones: given by the QP
// layer, which fills this table at library start-up.
#pragma once
#include <cstdint>

struct CholeskyEngine;
struct DetClock;
struct FactorRequest;

struct EdfactorLink {
  // Column k of the matrix into v (dense, by row).
  void (*qpfactor_loadcol)(const FactorRequest *req, int32_t k, double *v, DetClock *clock);
  void (*socpfact_colvalues)(const FactorRequest *req, int32_t p, double *v, DetClock *clock);
  void (*socpadat_column)(const FactorRequest *req, int32_t k, double *v, DetClock *clk);
  // A whole panel of a cone model through the factor's cone plan.
  void (*socpadat_cones)(CholeskyEngine *e, int32_t f, int32_t c, int32_t s, const int32_t *R,
                         int32_t *posmap, double *diag2, double *diag, double *B, DetClock *clk);
};

extern const EdfactorLink *edfactor_link;
