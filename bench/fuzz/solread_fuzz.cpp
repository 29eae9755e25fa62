// libFuzzer target of the XML solution and MIP start readers. The first byte
// chooses the reader: odd reads the rest as MIP starts into the mixed integer
// form of the fixed problem, even as a solution into its continuous form. MIP
// starts that read are written back out, read again into a fresh copy and
// written again, which must give the same file. Built only with -DZELVO_FUZZ=ON
// and clang; run for example as
//   build-fuzz/bench/fuzz/fuzz_solread -max_total_time=300 corpus/
#include <cstddef>
#include <cstdint>

#include "fuzz_problem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const bool mip = (data[0] & 1) != 0;
  return fuzz::on_fixed_problem(mip, [&](ZLVENVptr env, ZLVLPptr lp) {
    const auto *bytes = reinterpret_cast<const ZLVBYTE *>(data + 1);
    const auto length = static_cast<ZLVLONG>(size - 1);
    if (!mip) {
      ZLVEreadcopysol(env, lp, "fuzz.sol", bytes, length);
      return;
    }
    if (ZLVEreadcopymipstarts(env, lp, "fuzz.mst", bytes, length) != 0) return;
    const int starts = ZLVgetnummipstarts(env, lp);
    if (starts <= 0) return;
    fuzz::round_trip(
        env, lp, true, ".mst", "mipstarts",
        [&](ZLVLPptr p, const char *f) { return ZLVwritemipstarts(env, p, f, 0, starts - 1); },
        [&](ZLVLPptr p, const char *f) { return ZLVreadcopymipstarts(env, p, f); });
  });
}
