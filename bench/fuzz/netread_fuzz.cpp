// libFuzzer target of the network readers: any byte string is read as a
// network file (NET or DIMACS, chosen by its first character; plain or
// compressed); what reads is written back in both formats, and each text
// is read again. A written file that does not read back, or reads back with
// other counts, aborts the run (a NET file names only the nodes with a
// supply or an arc, so it may read back with fewer nodes). The environment
// refuses single allocations above 256 MB: a short DIMACS file may declare
// a network of 2^31 - 1 nodes, whose array the reader then asks for and,
// refused, fails with 1001 instead of exhausting the fuzzer's memory.
// Built with -DZELVO_FUZZ=ON and clang; run for example as
//   build-fuzz/bench/fuzz/fuzz_netread -max_total_time=600 -rss_limit_mb=2048 corpus/
// The default build runs it over bench/fuzz/seeds/netread/.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zelvo.h"
#include "zelvo/runtime/zlvallocator.h"

namespace {

constexpr size_t kLargest = size_t(256) << 20;

void *capped_malloc(Allocator *, size_t n) {
  return n <= kLargest ? std::malloc(n ? n : 1) : nullptr;
}
void *capped_calloc(Allocator *, size_t k, size_t n) {
  return k != 0 && n > kLargest / k ? nullptr : std::calloc(k ? k : 1, n ? n : 1);
}
void *capped_memalign(Allocator *, size_t alignment, size_t n) {
  void *p = nullptr;
  return n <= kLargest && posix_memalign(&p, alignment, n ? n : 1) == 0 ? p : nullptr;
}
void *capped_realloc(Allocator *, void *p, size_t n) {
  return n <= kLargest ? std::realloc(p, n ? n : 1) : nullptr;
}
void capped_free(Allocator *, void *p) { std::free(p); }

Allocator *capped() {
  static Allocator a = [] {
    Allocator x{};
    x.malloc = capped_malloc;
    x.calloc = capped_calloc;
    x.memalign = capped_memalign;
    x.realloc = capped_realloc;
    x.free = capped_free;
    return x;
  }();
  a.self = &a;
  return &a;
}

ZLVENVptr environment() {
  static ZLVENVptr env = [] {
    int status = 0;
    ZLVENVptr e = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(capped()), &status);
    if (e != nullptr) {
      // Small start sizes make the node and arc arrays grow on ordinary
      // inputs.
      ZLVsetintparam(e, ZLV_PARAM_ROWREADLIM, 2);
      ZLVsetintparam(e, ZLV_PARAM_COLREADLIM, 2);
    }
    return e;
  }();
  return env;
}

// Writes the network in the given format to a temporary file and reads it
// back into a second network with the same counts.
void write_and_read_back(ZLVENVptr env, ZLVNETptr net, const char *format) {
  char path[] = "/tmp/zelvo_fuzz_netXXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return;
  std::fclose(fdopen(fd, "w"));
  if (ZLVNETwriteprob(env, net, path, format) == 0) {
    int status = 0;
    ZLVNETptr back = ZLVNETcreateprob(env, &status, "back");
    if (back != nullptr) {
      status = ZLVNETreadcopyprob(env, back, path);
      if (status != 0 && status != 1001) {
        std::fprintf(stderr, "the %s file written does not read back: status %d\n", format, status);
        std::abort();
      }
      const int nodes = ZLVNETgetnumnodes(env, net), back_nodes = ZLVNETgetnumnodes(env, back);
      const bool net_format = format[0] == 'N';
      if (status == 0 && ((net_format ? back_nodes > nodes : back_nodes != nodes) ||
                          ZLVNETgetnumarcs(env, back) != ZLVNETgetnumarcs(env, net))) {
        std::fprintf(stderr, "the %s file reads back with other counts\n", format);
        std::abort();
      }
      ZLVNETfreeprob(env, &back);
    }
  }
  std::remove(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ZLVENVptr env = environment();
  if (env == nullptr) return 0;
  int status = 0;
  ZLVNETptr net = ZLVNETcreateprob(env, &status, "fuzz");
  if (net == nullptr) return 0;
  static const char empty = 0;
  const int read = ZLVENETreadcopyprob(env, net, "fuzz.net",
                                       size > 0 ? reinterpret_cast<const char *>(data) : &empty,
                                       static_cast<ZLVLONG>(size));
  if (read == 0) {
    write_and_read_back(env, net, "NET");
    write_and_read_back(env, net, "MIN");
  }
  ZLVNETfreeprob(env, &net);
  return 0;
}
