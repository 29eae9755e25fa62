// libFuzzer target of the priority order file reader: every input is read as
// an order of the mixed integer fixed problem; an order that reads is written
// back out and read again into a fresh copy. Built only with -DZELVO_FUZZ=ON
// and clang; run for example as
//   build-fuzz/bench/fuzz/fuzz_ordread -max_total_time=300 corpus/
#include <cstddef>
#include <cstdint>

#include "fuzz_problem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ZLVENVptr env = fuzz::environment();
  if (env == nullptr) return 0;
  ZLVLPptr lp = fuzz::fixed_problem(env, true);
  if (lp == nullptr) return 0;
  static const uint8_t none = 0;
  if (ZLVEreadcopyorder(env, lp, "fuzz.ord", reinterpret_cast<const ZLVBYTE *>(size > 0 ? data : &none),
                        static_cast<ZLVLONG>(size)) == 0) {
    int cnt = 0, surplus = 0;
    ZLVgetorder(env, lp, &cnt, nullptr, nullptr, nullptr, 0, &surplus);
    if (surplus < 0) {
      const std::string path = fuzz::scratch(".ord");
      if (ZLVordwrite(env, lp, path.c_str()) == 0) {
        ZLVLPptr again = fuzz::fixed_problem(env, true);
        if (again != nullptr) {
          fuzz::expect_reread(ZLVreadcopyorder(env, again, path.c_str()), "order");
          ZLVfreeprob(env, &again);
        }
      }
      std::remove(path.c_str());
    }
  }
  ZLVfreeprob(env, &lp);
  return 0;
}
