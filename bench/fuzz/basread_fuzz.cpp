// libFuzzer target of the basis file reader: every input is read as a basis of
// the fixed problem; a basis that reads is written out and read into a fresh
// copy, and from there the round trip (write, read into another copy, write)
// must give the same file. The first write is left out of the comparison: a
// basis with values pairs a row at its upper bound XU and gives it an SR
// record, which reads back superbasic, so the next file pairs it XL. Built only with
// -DZELVO_FUZZ=ON and clang; run for example as
//   build-fuzz/bench/fuzz/fuzz_basread -max_total_time=300 corpus/
#include <cstddef>
#include <cstdint>

#include "fuzz_problem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzz::on_fixed_problem(false, [&](ZLVENVptr env, ZLVLPptr lp) {
    if (ZLVEreadcopybase(env, lp, "fuzz.bas", fuzz::bytes_of(data, size), static_cast<ZLVLONG>(size)) != 0) return;
    const std::string first = fuzz::scratch(".bas", "s");
    if (ZLVmbasewrite(env, lp, first.c_str()) == 0) {
      ZLVLPptr settled = fuzz::fixed_problem(env, false);
      if (settled != nullptr) {
        fuzz::expect_reread(ZLVreadcopybase(env, settled, first.c_str()), "basis");
        fuzz::round_trip(
            env, settled, false, ".bas", "basis",
            [&](ZLVLPptr p, const char *f) { return ZLVmbasewrite(env, p, f); },
            [&](ZLVLPptr p, const char *f) { return ZLVreadcopybase(env, p, f); });
        ZLVfreeprob(env, &settled);
      }
    }
    std::remove(first.c_str());
  });
}
