// libFuzzer target of the solution pool filter file reader: every input is read
// as filters of the mixed integer fixed problem; filters that read are written
// back out, read again into a fresh copy and written again, which must give the
// same file. Built only with -DZELVO_FUZZ=ON and clang; run for example as
//   build-fuzz/bench/fuzz/fuzz_fltread -max_total_time=300 corpus/
#include <cstddef>
#include <cstdint>

#include "fuzz_problem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzz::on_fixed_problem(true, [&](ZLVENVptr env, ZLVLPptr lp) {
    const auto length = static_cast<ZLVLONG>(size);
    if (ZLVEreadcopysolnpoolfilters(env, lp, "fuzz.flt", fuzz::bytes_of(data, size), length) != 0 ||
        ZLVgetsolnpoolnumfilters(env, lp) == 0)
      return;
    fuzz::round_trip(
        env, lp, true, ".flt", "filters",
        [&](ZLVLPptr p, const char *f) { return ZLVfltwrite(env, p, f); },
        [&](ZLVLPptr p, const char *f) { return ZLVreadcopysolnpoolfilters(env, p, f); });
  });
}
