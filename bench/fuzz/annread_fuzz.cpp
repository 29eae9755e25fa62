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
  return fuzz::on_fixed_problem(true, [&](ZLVENVptr env, ZLVLPptr lp) {
    if (ZLVEreadcopyannotations(env, lp, "fuzz.ann", fuzz::bytes_of(data, size), static_cast<ZLVLONG>(size)) != 0 ||
        ZLVgetnumlongannotations(env, lp) + ZLVgetnumdblannotations(env, lp) == 0)
      return;
    fuzz::round_trip(
        env, lp, true, ".ann", "annotations",
        [&](ZLVLPptr p, const char *f) { return ZLVwriteannotations(env, p, f); },
        [&](ZLVLPptr p, const char *f) { return ZLVreadcopyannotations(env, p, f); });
  });
}
