// The check the long heuristic tests make of every solution the outer
// search accepts: its vector in the original columns satisfies the model
// as read within 1e-6.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "mip/miplib3_check.h"
#include "zelvo.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsoln.h"

namespace heurfix {

// Empty when the incumbent of state, in the original columns, satisfies
// model (read in model_env) within 1e-6; otherwise what is wrong, led by
// the accepting source.
inline std::string accepted_problem(ZLVENV *env, MipSearchState *state, ZLVENVptr model_env, ZLVLPptr model,
                                    int source) {
  const int32_t n = mipincum_get_count_original(state->incumbent);
  const int cols = ZLVgetnumcols(model_env, model);
  std::vector<double> x(size_t(std::max({n, cols, 1})));
  const int st = mipincum_read_x_original(env, state->incumbent, x.data());
  if (st != 0 || n != cols)
    return "source " + std::to_string(source) + ": no original vector (" + std::to_string(st) + ")";
  x.resize(size_t(cols));
  const miplib3::Violation v = miplib3::measure(model_env, model, x, 0.0);
  if (v.bound > 1e-6 || v.row > 1e-6 || v.integrality > 1e-6)
    return "source " + std::to_string(source) + ": bound " + std::to_string(v.bound) + " row " +
           std::to_string(v.row) + " integrality " + std::to_string(v.integrality);
  return std::string();
}

}  // namespace heurfix
