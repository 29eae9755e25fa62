// Barrier runs on shared netlib models: open, read, optimise, and check the
// objective against optimal.tsv and the solution on the unscaled model.
#pragma once
#include <string>

#include "zelvo.h"

namespace zelvo_test {

double netlib_optimum(const std::string &model);

struct BarRun {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  BarRun();
  BarRun(const BarRun &) = delete;
  BarRun &operator=(const BarRun &) = delete;
  ~BarRun();
  int read(const std::string &model);
};

// Largest violation of the rows and bounds by x, and of dual feasibility
// (reduced-cost sign against the bounds, c - A'pi - dj), each relative to
// the data; computed from the caller's view of the model.
struct SolutionCheck {
  double primal = 0.0;
  double dual = 0.0;
};
SolutionCheck check_solution(ZLVENV *env, ZLVLP *lp);

}  // namespace zelvo_test
