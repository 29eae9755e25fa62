// libFuzzer target of the parameter file reader: every input is read as
// parameter settings; settings that read are written back out, read again and
// written again, which must give the same file. The environment returns to its
// defaults after each input. Built only with -DZELVO_FUZZ=ON and clang; run for
// example as
//   build-fuzz/bench/fuzz/fuzz_prmread -max_total_time=300 corpus/
#include <climits>
#include <cstddef>
#include <cstdint>

#include "fuzz_problem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ZLVENVptr env = fuzz::environment();
  if (env == nullptr || size > INT_MAX) return 0;
  static const char none = 0;
  if (ZLVEreadcopyparam(env, "fuzz.prm", size > 0 ? reinterpret_cast<const char *>(data) : &none,
                        static_cast<int>(size)) == 0) {
    const std::string path = fuzz::scratch(".prm");
    if (ZLVwriteparam(env, path.c_str()) == 0) {
      fuzz::expect_reread(ZLVreadcopyparam(env, path.c_str()), "parameters");
      const std::string second = fuzz::scratch(".prm", "b");
      if (ZLVwriteparam(env, second.c_str()) == 0)
        fuzz::expect_same_file(path, second, "parameters");
      std::remove(second.c_str());
    }
    std::remove(path.c_str());
  }
  ZLVsetdefaults(env);
  return 0;
}
