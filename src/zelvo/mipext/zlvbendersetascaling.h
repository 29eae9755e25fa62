// Power-of-two rescaling of the eta columns of a Benders master.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct BendersSubproblemList;

// Pending eta scales of one LP Benders loop: one entry per subproblem,
// -1 none, >= 0 a scale waiting to be applied.
struct BendersEtaScaling {
  double *pending_scale;
};

void zlvbenders_etascaling_init(BendersEtaScaling *rec);
int zlvbenders_etascaling_free(ZLVENV *env, BendersEtaScaling *rec);
// Reads the stored matrix: flush the change cache first.
int zlvbenders_col_has_entries(const ZLVLP *lp, int32_t column);
// Rounds *c (> 0) up to a power of two, records it as subproblem k's
// pending scale and returns it through *c.
int zlvbenders_eta_scale_request(ZLVENV *env, double **pending_scale, double *c, int32_t k,
                                 int32_t count);
void zlvbenders_eta_scale_clear(double **pending_scale, int32_t k);
// Applies subproblem k's pending scale to the master LP and records it in
// the list and the subproblem.
int zlvbenders_rescale_eta(ZLVENV *env, ZLVLP *master_lp, BendersSubproblemList *list,
                           double **pending_scale, int32_t k, int resolve);
// Changes subproblem k's eta column in lp from scale b to scale a; records
// nothing.
int zlvbenders_rescale_eta_column(ZLVENV *env, ZLVLP *lp, BendersSubproblemList *list,
                                  const void *unused, int32_t k, int resolve, double a, double b);
