// libFuzzer target of the basis file reader: every input is read as a basis of
// the fixed problem; a basis that reads is written back out, read again into a
// fresh copy and written again, which must give the same file. Built only with
// -DZELVO_FUZZ=ON and clang; run for example as
//   build-fuzz/bench/fuzz/fuzz_basread -max_total_time=300 corpus/
#include <cstddef>
#include <cstdint>

#include "fuzz_problem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ZLVENVptr env = fuzz::environment();
  if (env == nullptr) return 0;
  ZLVLPptr lp = fuzz::fixed_problem(env, false);
  if (lp == nullptr) return 0;
  static const uint8_t none = 0;
  const auto *bytes = reinterpret_cast<const ZLVBYTE *>(size > 0 ? data : &none);
  if (ZLVEreadcopybase(env, lp, "fuzz.bas", bytes, static_cast<ZLVLONG>(size)) == 0) {
    fuzz::round_trip(
        env, lp, false, ".bas", "basis",
        [&](ZLVLPptr p, const char *f) { return ZLVmbasewrite(env, p, f); },
        [&](ZLVLPptr p, const char *f) { return ZLVreadcopybase(env, p, f); });
  }
  ZLVfreeprob(env, &lp);
  return 0;
}
