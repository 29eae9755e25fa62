// libFuzzer target of the LP readers: every input is read as an LP file from
// memory into a reader output, which is then freed. A crash, a leak or a
// sanitizer report is a finding; errors are expected. Built twice with
// -DZELVO_FUZZ=ON and clang: fuzz_lpread (the default reader) and
// fuzz_zlvlpread (the grammar reader, LP_FUZZ_GRAMMAR defined). Run for
// example as
//   build-fuzz/bench/fuzz/fuzz_lpread -dict=bench/fuzz/lp.dict -max_total_time=300 corpus/
#include <cstddef>
#include <cstdint>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/fileio/lpread.h"
#include "zelvo/fileio/zlvlpread.h"
#include "zelvo/fileio/readmat.h"
#include "zelvo/fileio/rwutil.h"
#include "zelvo/runtime/zlvio.h"

namespace {

ZLVENV *environment() {
  static ZLVENVptr handle = [] {
    int status = 0;
    ZLVENVptr h = ZLVopenZELVO(&status);
    // Small start sizes make the accumulators and name sets grow on
    // ordinary inputs.
    if (h != nullptr) {
      ZLVsetintparam(h, ZLV_PARAM_ROWREADLIM, 2);
      ZLVsetintparam(h, ZLV_PARAM_COLREADLIM, 2);
      ZLVsetlongparam(h, ZLV_PARAM_NZREADLIM, 2);
    }
    return h;
  }();
  return handle != nullptr ? api_inner_env(handle) : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ZLVENV *env = environment();
  if (env == nullptr) return 0;
  static const uint8_t empty = 0;
  ZLVFILE *stream = nullptr;
  if (zlvio_open_stream(env->allocator, env, nullptr, size > 0 ? data : &empty, nullptr, nullptr,
                        nullptr, "rb", nullptr, size, nullptr, "ISO-8859-1", ZLVIO_COMPRESS_NONE,
                        &stream) != 0)
    return 0;
  ReaderOutput out;
  rwutil_init_output(env, &out);
#ifdef LP_FUZZ_GRAMMAR
  zlvlpread_read(env, "fuzz.lp", stream, &out);
#else
  lpread_read(env, "fuzz.lp", stream, &out);
#endif
  readmat_free_output(env, &out);
  zlvio_close_stream(env->allocator, 0, &stream);
  return 0;
}
