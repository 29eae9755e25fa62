// libFuzzer target of the annotation file reader: every input is read as
// annotations of the mixed integer fixed problem; annotations that read are
// written back out, read again into a fresh copy and written again, which must
// give the same file. Built only with -DZELVO_FUZZ=ON and clang; run for
// example as
//   build-fuzz/bench/fuzz/fuzz_annread -max_total_time=300 corpus/
#include <cstddef>
#include <cstdint>

#include "fuzz_problem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ZLVENVptr env = fuzz::environment();
  if (env == nullptr) return 0;
  ZLVLPptr lp = fuzz::fixed_problem(env, true);
  if (lp == nullptr) return 0;
  static const uint8_t none = 0;
  if (ZLVEreadcopyannotations(env, lp, "fuzz.ann",
                              reinterpret_cast<const ZLVBYTE *>(size > 0 ? data : &none),
                              static_cast<ZLVLONG>(size)) == 0 &&
      ZLVgetnumlongannotations(env, lp) + ZLVgetnumdblannotations(env, lp) > 0) {
    fuzz::round_trip(
        env, lp, true, ".ann", "annotations",
        [&](ZLVLPptr p, const char *f) { return ZLVwriteannotations(env, p, f); },
        [&](ZLVLPptr p, const char *f) { return ZLVreadcopyannotations(env, p, f); });
  }
  ZLVfreeprob(env, &lp);
  return 0;
}
