#include "support/qp_budget.h"

namespace zelvo_test {

namespace {

// Roads a model is not given, with the reason; presolve -1 means both
// settings. Times as the tests run them (one thread for the QP roads test,
// the default thread count for the others).
struct Skip {
  const char *model;
  QpRoad road;
  int presolve;
};
const Skip kSkips[] = {
    // The dual QP simplex reaches the optimum in about 17,600 iterations
    // presolved and 18,500 unpresolved, but in 120 to 180 s at one thread,
    // past the limit; the unpresolved run is qp/qpsplx_verdict_long.cpp's.
    {"cont-101", QpRoad::DualSimplex, -1},
    // The primal QP crossover after the barrier takes about 75 s on
    // cont-101 presolved (too near the limit with other tests running) and
    // 270 s unpresolved; on cvxqp1_l it does not end within the limit.
    {"cont-101", QpRoad::HybridPrimalCross, -1},
    {"cvxqp1_l", QpRoad::HybridPrimalCross, 1},
    // The dual QP crossover does not end within the limit on cont-101
    // unpresolved, nor on cvxqp1_l, whose barrier ends in about 20 s.
    {"cont-101", QpRoad::BarrierDualCross, 0},
    {"cvxqp1_l", QpRoad::BarrierDualCross, -1},
    // Unpresolved, the augmented-system barrier runs past the limit on
    // cvxqp1_l at default settings and with the built-in factorisation
    // (over 8 min), and the crossover roads with it.
    {"cvxqp1_l", QpRoad::Barrier, 0},
    {"cvxqp1_l", QpRoad::BarrierBuiltin, 0},
    {"cvxqp1_l", QpRoad::QpoptDefault, 0},
    {"cvxqp1_l", QpRoad::HybridPrimalCross, 0},
    // With a kept copy of Q the factor of cvxqp1_l's augmented system holds
    // about 16 million nonzeros (5e10 operations an iteration): the barrier
    // runs over 5 min.
    {"cvxqp1_l", QpRoad::BarrierKeptQ, 1},
    // The dual crossover on cont-101 presolved ends with a singular basis
    // (forced pivots of 1e-10 while restoring complementarity ruin its
    // conditioning); the dual QP simplex from the ordinary start then stops
    // at the limit, as on the dual QP simplex road above (status 11).
    {"cont-101", QpRoad::BarrierDualCross, 1},
};

}  // namespace

bool qp_road_skipped(const std::string &model, QpRoad road, bool presolve) {
  for (const Skip &k : kSkips)
    if (model == k.model && road == k.road && (k.presolve < 0 || k.presolve == (presolve ? 1 : 0))) return true;
  return false;
}

}  // namespace zelvo_test
