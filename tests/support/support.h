// Shared helpers of the test binaries.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace zelvo_test {

// Path of a file under the shared model data folder (netlib/, miplib3/).
std::string data_path(const std::string &relative);

// The models of a data folder ("netlib", "miplib3") with their known
// optimal objectives, in the order of its optimal.tsv.
std::vector<std::pair<std::string, double>> known_optima(const std::string &folder);
// The known optimum of one model, NaN when the folder does not list it.
double known_optimum(const std::string &folder, const std::string &model);

}  // namespace zelvo_test
