// Normal-equations systems of shared LP models for the Cholesky engine
// tests: a model read from the shared data, its barrier records, a row copy
// filled by plain transposition, a column scaling, and the order, analysis,
// factorisation and solve steps with a residual check.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/barrier/barinit.h"

namespace zelvo_test {

// Fills the row copy of the model's problem from its columns.
void chol_fill_rowcopy(BarrierModel *model);

struct CholSystem {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  BarrierModel *model = nullptr;
  int status = 0;

  CholSystem() = default;
  CholSystem(const CholSystem &) = delete;
  CholSystem &operator=(const CholSystem &) = delete;
  ~CholSystem();

  // Reads netlib/<name>, builds the records and a scaling: theta 1 or drawn
  // log-uniformly from [1e-4, 1e4] with a fixed seed; rowterm on the
  // diagonal of every row.
  int load(const std::string &name, bool random_theta, double rowterm = 0.0);
  // Loads a model given by columns (m rows).
  int load_columns(int32_t m, const std::vector<std::vector<std::pair<int32_t, double>>> &cols,
                   bool random_theta, double rowterm = 0.0);
  // Orders, analyses with the given worker count and puts the problem rows
  // into the chosen order.
  int analyse(int32_t workers, int print = 0);
  int factor();
  // b = M*x0 for a fixed x0, forward solve, pivots, backward solve; the
  // scaled residual of the computed solution. With two, both vectors go
  // through the two-vector solves.
  int solve_check(double *residual, std::vector<double> *solution = nullptr, bool two = false);

  SparseFactor *f() const { return model->factor; }
  BarrierProblem *bp() const { return model->problem; }
  // y = M*x with the (permuted) problem data.
  void multiply(const double *x, double *y) const;
};

// Scaled residual |M x - b|inf / (|M|inf |x|inf + |b|inf) of the system.
double chol_residual(const CholSystem &s, const double *x, const double *b);

// A shared netlib model ordered, analysed, factored and solved under every
// ordering choice with unit and spread scalings: a small residual each time.
void expect_small_residual_every_ordering(const char *model);

}  // namespace zelvo_test
