// libFuzzer target of the column-oriented model reader: any byte string is
// read as a model file (plain or compressed); what reads is written back.
// Built only with -DZELVO_FUZZ=ON and clang; run for example as
//   build-fuzz/bench/fuzz/fuzz_mpsread -max_total_time=300 corpus/
#include <cstddef>
#include <cstdint>

#include "zelvo.h"

namespace {

ZLVENVptr environment() {
  static ZLVENVptr env = [] {
    int status = 0;
    return ZLVopenZELVO(&status);
  }();
  return env;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ZLVENVptr env = environment();
  if (env == nullptr) return 0;
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "fuzz");
  if (lp == nullptr) return 0;
  const int read = ZLVEreadcopyprob(env, lp, "fuzz.mps", reinterpret_cast<const ZLVBYTE *>(data),
                                    static_cast<ZLVLONG>(size), "MPS");
  if (read == 0) ZLVwriteprob(env, lp, "/dev/null", "MPS");
  ZLVfreeprob(env, &lp);
  return 0;
}
