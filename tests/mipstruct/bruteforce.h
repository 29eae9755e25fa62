// Tiny mixed-integer problems solved by enumeration, for checking presolve
// reductions: every column must be integral with a finite domain of a few
// points (the enumeration visits the product of the domains).
#pragma once

#include <string>
#include <vector>

#include "zelvo.h"

namespace bruteforce {

struct Row {
  char sense;    // 'L', 'G', 'E' or 'R' (rhs <= ax <= rhs + range)
  double rhs;
  double range;  // 'R' rows only
  std::vector<int> cols;
  std::vector<double> vals;
};

struct Mip {
  int objsen = 1;  // 1 minimise, -1 maximise
  double offset = 0.0;
  std::vector<double> obj, lb, ub;
  std::string ctype;  // 'B' or 'I' per column
  std::vector<Row> rows;
  int cols() const { return int(obj.size()); }
};

struct Result {
  bool feasible = false;
  double objective = 0.0;  // in the problem's own sense
  std::vector<double> x;   // an optimal point
};

// Row activities within tol of the senses, bounds and integrality kept.
bool feasible(const Mip &mip, const std::vector<double> &x, double tol = 1e-6);
double objective(const Mip &mip, const std::vector<double> &x);
// Enumerates every integer point of the box; feasible false when none.
Result solve(const Mip &mip);
// Loads the problem into lp through the exports (rows named r1, r2, ...,
// columns x1, x2, ...); 0 or the failing export's status.
int load(ZLVCENVptr env, ZLVLPptr lp, const Mip &mip);

}  // namespace bruteforce
