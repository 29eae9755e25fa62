// libFuzzer target of the binary model readers: any byte string is read as
// a SAV file, which sends a stream that does not start with an [APPLICATION
// 1] element to the legacy reader; what reads is written back as SAV. The
// first byte chooses the legacy reader's first byte order.
// Built only with -DZELVO_FUZZ=ON and clang; run for example as
//   build-fuzz/bench/fuzz/fuzz_savread -max_total_time=300 corpus/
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
  if (env == nullptr || size == 0) return 0;
  ZLVsetintparam(env, 1032, data[0] & 1);
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "fuzz");
  if (lp == nullptr) return 0;
  const int read = ZLVEreadcopyprob(env, lp, "fuzz.sav", reinterpret_cast<const ZLVBYTE *>(data + 1),
                                    static_cast<ZLVLONG>(size - 1), "SAV");
  if (read == 0) ZLVwriteprob(env, lp, "/dev/null", "SAV");
  ZLVfreeprob(env, &lp);
  return 0;
}
