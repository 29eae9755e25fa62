// Shared helpers of the test binaries.
#pragma once
#include <string>

namespace zelvo_test {

// Path of a file under the shared model data folder (netlib/, miplib3/).
std::string data_path(const std::string &relative);

}  // namespace zelvo_test
