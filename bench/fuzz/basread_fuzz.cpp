// libFuzzer target of the basis file reader: every input is read as a basis of
// the fixed problem; a basis that reads is written back out, read again into a
// fresh copy and written again, which must give the same file. Built only with
// -DZELVO_FUZZ=ON and clang; run for example as
//   build-fuzz/bench/fuzz/fuzz_basread -max_total_time=300 corpus/
#include <cstddef>
#include <cstdint>

#include "fuzz_problem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzz::on_fixed_problem(false, [&](ZLVENVptr env, ZLVLPptr lp) {
    if (ZLVEreadcopybase(env, lp, "fuzz.bas", fuzz::bytes_of(data, size), static_cast<ZLVLONG>(size)) != 0) return;
    fuzz::round_trip(
        env, lp, false, ".bas", "basis",
        [&](ZLVLPptr p, const char *f) { return ZLVmbasewrite(env, p, f); },
        [&](ZLVLPptr p, const char *f) { return ZLVreadcopybase(env, p, f); });
  });
}
