// Shared helpers of the test binaries.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "zelvo.h"

namespace zelvo_test {

// Path of a file under the shared model data folder (netlib/, miplib3/).
std::string data_path(const std::string &relative);

// The models of a data folder ("netlib", "miplib3") with their known
// optimal objectives, in the order of its optimal.tsv.
std::vector<std::pair<std::string, double>> known_optima(const std::string &folder);
// The known optimum of one model, NaN when the folder does not list it.
double known_optimum(const std::string &folder, const std::string &model);

// Whether the optimal basis solution held by lp, of objective obj, stands
// at the known optimum z: within 1e-6 relative, or else off only by what
// the optimality and feasibility tolerances allow. For a basis solution x
// with duals pi and reduced costs d, and an optimum x*,
//   c'x - c'x* = pi'(Ax - b) + d'(x - x*),
// so the whole difference is carried by the columns whose reduced cost has
// the wrong sign (each within the tolerance), by bound violations (of x
// and of x*) and by row residuals. The reference x* is a cold dual-simplex
// solve of a copy, itself within 1e-6 of z; the share bounds c'x - c'x*.
// Off the known value, the objective must also be that of x and every row
// dual must have the sign its activity's position asks for (within the
// optimality tolerance), the wrong-signed share counting like a column's.
// detail, when given, says what failed.
bool at_known_optimum(ZLVENVptr env, ZLVLPptr lp, double obj, double z, std::string *detail = nullptr);

// A valid GoogleTest name for a parameterized case named after name (a
// model file's name, say): every character other than an ASCII letter or
// digit becomes '_', an empty name becomes "_", and a name another input
// already maps to gets "_2", "_3", ... so that distinct inputs never share
// a name. The same input always gets the same name within one program.
std::string test_name(const std::string &name);

// Copies the dense matrix Q (Q[i][j] the entry of row i, column j; only
// its nonzeros stored) as lp's objective Q; ZLVcopyquad's status.
int copy_dense_q(ZLVENVptr env, ZLVLPptr lp, const std::vector<std::vector<double>> &Q);

}  // namespace zelvo_test
