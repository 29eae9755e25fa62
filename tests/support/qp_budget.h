// The time budget of the long tests that walk every model of the QP set:
// one time limit for every solve, so that a road that stalls fails in
// bounded time, and one table of the roads the largest models are not given
// because they cannot finish them within it.
#pragma once
#include <string>

namespace zelvo_test {

// Seconds a solve may take: over twice the longest that finishes (cont-101
// by the primal QP simplex and cvxqp1_l by the dual, about 50 each at one
// thread).
constexpr double kQpSolveLimit = 120.0;

// The ways the long tests solve a QP.
enum class QpRoad {
  PrimalSimplex,      // the primal QP simplex (ZLVprimopt, or ZLVqpopt by QP method 1)
  DualSimplex,        // the dual QP simplex (ZLVdualopt, or ZLVqpopt by QP method 2)
  QpoptDefault,       // ZLVqpopt at the default QP method
  Barrier,            // the QP barrier at default settings (the indefinite solver)
  BarrierBuiltin,     // the QP barrier with the built-in LDL' factorisation
  BarrierKeptQ,       // the QP barrier at default settings, presolve keeping a copy of Q
  HybridPrimalCross,  // ZLVhybbaropt: the barrier and the primal QP crossover
  BarrierDualCross,   // ZLVqpopt by QP method 4 with the dual QP crossover
};

// Whether the road is not given to the model with presolve on or off.
bool qp_road_skipped(const std::string &model, QpRoad road, bool presolve);

}  // namespace zelvo_test
