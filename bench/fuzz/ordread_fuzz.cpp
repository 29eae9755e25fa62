// libFuzzer target of the priority order file reader: every input is read as an
// order of the mixed integer fixed problem; an order that reads is written back
// out, read again into a fresh copy and written again, which must give the same
// file. Built only with -DZELVO_FUZZ=ON and clang; run for example as
//   build-fuzz/bench/fuzz/fuzz_ordread -max_total_time=300 corpus/
#include <cstddef>
#include <cstdint>

#include "fuzz_problem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzz::on_fixed_problem(true, [&](ZLVENVptr env, ZLVLPptr lp) {
    if (ZLVEreadcopyorder(env, lp, "fuzz.ord", fuzz::bytes_of(data, size), static_cast<ZLVLONG>(size)) != 0) return;
    int cnt = 0, surplus = 0;
    ZLVgetorder(env, lp, &cnt, nullptr, nullptr, nullptr, 0, &surplus);
    if (surplus >= 0) return;  // no entries
    fuzz::round_trip(
        env, lp, true, ".ord", "order",
        [&](ZLVLPptr p, const char *f) { return ZLVordwrite(env, p, f); },
        [&](ZLVLPptr p, const char *f) { return ZLVreadcopyorder(env, p, f); });
  });
}
