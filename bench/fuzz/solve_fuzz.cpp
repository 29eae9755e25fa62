// libFuzzer target of the whole road of a model file: the input is read as
// a model (its first byte chooses LP or MPS, the rest is the file), what
// reads is optimised, then written as LP and as MPS and each text is read
// back. A file the library wrote that does not read back, or reads back
// with other dimensions, aborts the run.
// Built only with -DZELVO_FUZZ=ON and clang; run for example as
//   build-fuzz/bench/fuzz/fuzz_solve -max_total_time=300 corpus/
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "zelvo.h"

namespace {

ZLVENVptr environment() {
  static ZLVENVptr env = [] {
    int status = 0;
    ZLVENVptr e = ZLVopenZELVO(&status);
    if (e != nullptr) {
      // Small models only: a fuzz input must finish quickly.
      ZLVsetintparam(e, ZLVPARAM_Threads, 1);
      ZLVsetintparam(e, ZLVPARAM_Simplex_Limits_Iterations, 2000);
      ZLVsetdblparam(e, ZLVPARAM_TimeLimit, 2.0);
    }
    return e;
  }();
  return env;
}

struct Dimensions {
  int rows, cols, nz;
};

Dimensions dimensions(ZLVENVptr env, ZLVLPptr lp) {
  return {ZLVgetnumrows(env, lp), ZLVgetnumcols(env, lp), static_cast<int>(ZLVgetnumnz(env, lp))};
}

// Writes the problem in the given type to memory and reads the text back.
void write_and_read_back(ZLVENVptr env, ZLVLPptr lp, const char *type, const char *name) {
  ZLVIODEVptr dev = nullptr;
  if (ZLVEiodeviceOpenMemory(nullptr, 0, 2, &dev) != 0) return;
  const int written = ZLVEwriteprobdev(env, lp, name, dev, type);
  if (written == 0) {
    const auto *text = static_cast<const ZLVBYTE *>(ZLVEiodeviceMemoryData(dev));
    const ZLVLONG length = ZLVEiodeviceMemoryLength(dev);
    int status = 0;
    ZLVLPptr back = ZLVcreateprob(env, &status, "back");
    if (back != nullptr) {
      status = ZLVEreadcopyprob(env, back, name, text, length, type);
      if (status != 0 && status != 1001) {
        std::fprintf(stderr, "the %s file written does not read back: status %d\n", type, status);
        std::fwrite(text, 1, static_cast<size_t>(length), stderr);
        std::abort();
      }
      if (status == 0) {
        const Dimensions a = dimensions(env, lp), b = dimensions(env, back);
        // The LP form adds a column per ranged row.
        if (a.rows != b.rows || (type[0] == 'M' && (a.cols != b.cols || a.nz != b.nz))) {
          std::fprintf(stderr, "the %s file reads back with other dimensions\n", type);
          std::abort();
        }
      }
      ZLVfreeprob(env, &back);
    }
  }
  ZLVEiodeviceClose(&dev);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ZLVENVptr env = environment();
  if (env == nullptr || size < 1) return 0;
  const bool lp_file = (data[0] & 1) == 0;
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "fuzz");
  if (lp == nullptr) return 0;
  const int read = ZLVEreadcopyprob(env, lp, lp_file ? "fuzz.lp" : "fuzz.mps",
                                    reinterpret_cast<const ZLVBYTE *>(data + 1),
                                    static_cast<ZLVLONG>(size - 1), lp_file ? "LP" : "MPS");
  if (read == 0) {
    ZLVlpopt(env, lp);
    write_and_read_back(env, lp, "LP", "fuzz.lp");
    write_and_read_back(env, lp, "MPS", "fuzz.mps");
  }
  ZLVfreeprob(env, &lp);
  return 0;
}
