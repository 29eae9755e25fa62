// Processor configuration, CPU-mask texts, thread binding and lock-wait
// seconds.
#include "zelvo/runtime/debug.h"

#include <atomic>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cpuid.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zelvo/runtime/envcore.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int kOutOfMemory = 1001;
constexpr int kBadArgument = 1003;
constexpr int kBindFailed = 3700;

CpuConfig cpuconfig = {1, -1, 0};

// The processors the thread could use before the library bound it to one;
// 0 while it runs unbound by the library.
thread_local int32_t usable_before_binding = 0;

// Counts the calling thread's own mask, so a thread already bound to one processor gets 1 here;
// mt_usable_processors then prefers the count recorded before binding.
int32_t affinity_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (pthread_getaffinity_np(pthread_self(), sizeof set, &set) != 0) return cpuconfig.processors;
  const int c = CPU_COUNT(&set);
  return c > 0 ? c : 1;
}

static_assert(sizeof(cpu_set_t) == sizeof(MtSavedAffinity::mask),
              "affinity masks are 1024 bits");

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Any other character counts as 0, so mt_parse_binding passes over it without an error;
// mt_check_binding is the strict test.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// A text that asks for no binding: it begins with 'o' or with "au".
bool means_no_binding(const char *text) {
  return text != nullptr && (text[0] == 'o' || (text[0] == 'a' && text[1] == 'u'));
}

// Parses "<key> : <number>" after the key; -1 when the line does not fit.
long parse_count_after_key(const char *p) {
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != ':') return -1;
  ++p;
  while (*p == ' ' || *p == '\t') ++p;
  char *end = nullptr;
  long v = std::strtol(p, &end, 10);
  if (end == p) return -1;
  if (*end != '\0' && *end != '\n' && *end != ' ') return -1;
  return v;
}

// The xgetbv instruction faults unless the operating system has enabled it, so detect_features
// calls this only after seeing the OSXSAVE bit.
uint64_t xgetbv0() {
  uint32_t eax = 0, edx = 0;
  __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
  return (static_cast<uint64_t>(edx) << 32) | eax;
}

int32_t detect_features() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
  int32_t f = 0;
  if (d & bit_SSE) f |= 1 << 0;
  if (d & bit_SSE2) f |= 1 << 1;
  if (c & bit_SSE3) f |= 1 << 2;
  if (c & bit_SSSE3) f |= 1 << 3;
  if (c & bit_SSE4_1) f |= 1 << 4;
  if (c & bit_SSE4_2) f |= 1 << 5;
  if (c & bit_POPCNT) f |= 1 << 6;
  const bool osxsave = (c & bit_OSXSAVE) != 0;
  const uint64_t xcr0 = osxsave ? xgetbv0() : 0;
  // A processor may have AVX while the operating system does not preserve its registers across
  // thread switches. With OSXSAVE clear, xcr0 is 0 and both tests fail, leaving bits 7 to 9 clear.
  const bool avx_state = (xcr0 & 0x6) == 0x6;
  const bool avx512_state = (xcr0 & 0xe6) == 0xe6;
  if ((c & bit_AVX) && avx_state) f |= 1 << 7;
  unsigned a7 = 0, b7 = 0, c7 = 0, d7 = 0;
  if (__get_cpuid_count(7, 0, &a7, &b7, &c7, &d7)) {
    if ((b7 & bit_AVX2) && avx_state) f |= 1 << 8;
    if ((b7 & bit_AVX512F) && avx512_state) f |= 1 << 9;
  }
  return f;
}

}  // namespace

int32_t ZLVcpufeatures = 0;

int mt_read_hyperthreading(const char *path) {
  FILE *f = std::fopen(path, "r");
  if (f == nullptr) return 0;
  long siblings = -1, cores = -1;
  char line[256];
  // A line longer than 255 characters arrives in pieces, and each piece is tested as if it were a
  // line.
  while (std::fgets(line, sizeof line, f) != nullptr) {
    const char *p = line;
    while (*p == ' ' || *p == '\t') ++p;
    if (std::strncmp(p, "siblings", 8) == 0) {
      long v = parse_count_after_key(p + 8);
      if (v >= 0) siblings = v;
    } else if (std::strncmp(p, "cpu cores", 9) == 0) {
      long v = parse_count_after_key(p + 9);
      if (v >= 0) cores = v;
    }
    // Scanning stops once both keys have a value, so the entries of further processors are not
    // read. With 16 siblings and 8 cores the result is 1.
    if (siblings >= 0 && cores >= 0) break;
  }
  std::fclose(f);
  if (siblings < 0 || cores < 0) return 0;
  return cores < siblings ? 1 : 0;
}

int mt_detect_cpu_config() {
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  cpuconfig.processors = online > 0 ? static_cast<int32_t>(online) : 1;
  cpuconfig.reserved = -1;
  cpuconfig.hyperthreading = mt_read_hyperthreading("/proc/cpuinfo");
  ZLVcpufeatures = detect_features();
  return 0;
}

const CpuConfig *mt_get_cpu_config() { return &cpuconfig; }

int32_t mt_usable_processors() { return usable_before_binding > 0 ? usable_before_binding : affinity_count(); }

int mt_check_binding(const char *text) {
  if (text == nullptr) return kBadArgument;
  if (std::strcmp(text, "off") == 0 || std::strcmp(text, "auto") == 0) return 0;
  for (const char *p = text; *p; ++p)
    if (!is_hex_digit(*p)) return kBadArgument;
  return 0;
}

// Turns a hexadecimal mask into n processor numbers. Digits are read from the right, the last one
// covering processors 0 to 3, and the processors found are handed out in turn. With 4 processors,
// n = 4 and the text "5", bits 0 and 2 are set, so out becomes 0, 2, 0, 2. A text that asks for no
// binding fills out with -1; on a failure out is left as it was.
int mt_parse_binding(Allocator *alloc, const CpuConfig *config, const char *text, int n,
                     int32_t *out) {
  if (n <= 0) return 0;
  const int32_t processors = config != nullptr && config->processors > 0 ? config->processors : 1;
  const int m = processors < n ? processors : n;
  if (text == nullptr || means_no_binding(text)) {
    for (int i = 0; i < n; ++i) out[i] = -1;
    return 0;
  }
  int32_t *list = static_cast<int32_t *>(zlvsys_malloc(alloc, sizeof(int32_t) * m));
  if (list == nullptr) return kOutOfMemory;
  int len = 0;
  const size_t text_len = std::strlen(text);
  for (size_t p = 0; p < text_len && len < m; ++p) {
    const int v = hex_value(text[text_len - 1 - p]);
    for (int b = 0; b < 4 && len < m; ++b) {
      if (!(v & (1 << b))) continue;
      const uint64_t proc = 4 * static_cast<uint64_t>(p) + b;
      // Bits beyond the configured processors are dropped. A mask holding no others leaves the
      // list empty and gives 3700, which also keeps the modulo below from dividing by zero.
      if (proc < static_cast<uint64_t>(processors)) list[len++] = static_cast<int32_t>(proc);
    }
  }
  int status = 0;
  if (len == 0) {
    status = kBindFailed;
  } else {
    for (int i = 0; i < n; ++i) out[i] = list[i % len];
  }
  zlvsys_free(alloc, &list);
  return status;
}

int mt_affinity_save(MtSavedAffinity *saved) {
  // Stored before the mask is read, so that a restore puts the record back even when valid is 0.
  saved->usable_before = usable_before_binding;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (pthread_getaffinity_np(pthread_self(), sizeof set, &set) != 0) {
    saved->valid = 0;
    return kBindFailed;
  }
  std::memcpy(saved->mask, &set, sizeof set);
  saved->valid = 1;
  return 0;
}

int mt_affinity_restore(const MtSavedAffinity *saved) {
  if (saved == nullptr) return 0;
  usable_before_binding = saved->usable_before;
  if (!saved->valid) return 0;
  cpu_set_t set;
  std::memcpy(&set, saved->mask, sizeof set);
  return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0 ? 0 : kBindFailed;
}

int mt_bind_to_core(int32_t core) {
  if (core < 0 || core >= MT_CPU_BITS) return 0;
  // Recorded at the first binding only: on a second one the mask already holds a single processor,
  // and the count would shrink to 1.
  if (usable_before_binding == 0) usable_before_binding = affinity_count();
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(core, &set);
  return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0 ? 0 : kBindFailed;
}

// When no binding is asked for, *saved is not written, so a caller that later hands it to
// mt_unbind_calling_thread must set it to null first.
int mt_bind_calling_thread(Allocator *alloc, const CpuConfig *config, const char *text,
                           MtSavedAffinity **saved) {
  if (text == nullptr || means_no_binding(text)) return 0;
  MtSavedAffinity *rec = static_cast<MtSavedAffinity *>(zlvsys_calloc(alloc, 1, sizeof *rec));
  if (rec == nullptr) return kOutOfMemory;
  *saved = rec;
  int status = mt_affinity_save(rec);
  int32_t core = -1;
  // With n = 1 the lowest usable processor in the mask is chosen; given at least two processors,
  // the text "6" yields core 1.
  if (status == 0) status = mt_parse_binding(alloc, config, text, 1, &core);
  if (status == 0 && core >= 0 && core < MT_CPU_BITS) status = mt_bind_to_core(core);
  if (status != 0) {
    mt_affinity_restore(rec);
    zlvsys_free(alloc, saved);
  }
  return status;
}

// The record is freed whether or not the restore succeeds, so a failed call cannot be repeated
// with it.
int mt_unbind_calling_thread(Allocator *alloc, MtSavedAffinity **saved) {
  if (saved == nullptr || *saved == nullptr) return 0;
  int status = mt_affinity_restore(*saved);
  zlvsys_free(alloc, saved);
  return status;
}

// Threads that share an environment add their waits at the same time: the
// total is updated atomically so that no wait is lost.
double debug_lock_wait_seconds(ZLVENV *env) {
  return env != nullptr ? std::atomic_ref<double>(envcore(env)->lock_wait_seconds).load(std::memory_order_relaxed) : 0.0;
}

void debug_lock_wait_reset(ZLVENV *env) {
  if (env != nullptr) std::atomic_ref<double>(envcore(env)->lock_wait_seconds).store(0.0, std::memory_order_relaxed);
}

void debug_lock_wait_add(ZLVENV *env, double seconds) {
  // The comparison is false for NaN as well, which would otherwise stay in the total until the
  // next reset.
  if (env != nullptr && seconds > 0.0)
    std::atomic_ref<double>(envcore(env)->lock_wait_seconds).fetch_add(seconds, std::memory_order_relaxed);
}
