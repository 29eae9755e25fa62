#include "support/support.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace zelvo_test {

std::string data_path(const std::string &relative) {
  return std::string(ZELVO_SHARED_DATA) + "/" + relative;
}

std::vector<std::pair<std::string, double>> known_optima(const std::string &folder) {
  std::vector<std::pair<std::string, double>> out;
  std::ifstream in(data_path(folder + "/optimal.tsv"));
  std::string line, name;
  double z = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    if (ls >> name >> z) out.emplace_back(name, z);
  }
  return out;
}

double known_optimum(const std::string &folder, const std::string &model) {
  for (const auto &m : known_optima(folder))
    if (m.first == model) return m.second;
  return NAN;
}

}  // namespace zelvo_test
