#include "support/support.h"

namespace zelvo_test {

std::string data_path(const std::string &relative) {
  return std::string(ZELVO_SHARED_DATA) + "/" + relative;
}

}  // namespace zelvo_test
