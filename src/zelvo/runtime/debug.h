// Processor configuration, CPU-mask texts and thread binding, and the
// environment's lock-wait seconds.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct Allocator;

// Process-wide processor configuration, read once at library start-up.
struct CpuConfig {
  int32_t processors;      // processors online
  int32_t reserved;        // always -1
  int32_t hyperthreading;  // 1 when cores are shared by several hardware threads
};

// Affinity masks are 1024 bits in the operating system's CPU-set layout.
inline constexpr int MT_CPU_BITS = 1024;

// The calling thread's affinity before binding.
struct MtSavedAffinity {
  int32_t valid;              // 1 when `mask` was read successfully
  uint64_t mask[MT_CPU_BITS / 64];
  int32_t usable_before;      // the thread's count of mt_usable_processors' record
};

// Bit set of the vector instruction sets available (processor and OS):
// bits 0..6 SSE, SSE2, SSE3, SSSE3, SSE4.1, SSE4.2, POPCNT; bit 7 AVX,
// bit 8 AVX2 (both need the OS to save the AVX state); bit 9 AVX-512F
// (needs the AVX-512 state saved too).
extern int32_t ZLVcpufeatures;

int mt_detect_cpu_config();
const CpuConfig *mt_get_cpu_config();
// The /proc/cpuinfo scan of mt_detect_cpu_config on any file: 1 when it
// shows fewer cores than siblings, else 0 (also for a missing file).
int mt_read_hyperthreading(const char *path);

int mt_check_binding(const char *text);
int mt_parse_binding(Allocator *alloc, const CpuConfig *config, const char *text, int n,
                     int32_t *out);
int mt_bind_calling_thread(Allocator *alloc, const CpuConfig *config, const char *text,
                           MtSavedAffinity **saved);
int mt_unbind_calling_thread(Allocator *alloc, MtSavedAffinity **saved);

// Thread affinity helpers used by the team code: read the calling thread's
// mask (0 or 3700), restore it (0 or 3700), bind it to one processor
// (0 or 3700; processors outside 0..1023 are left unbound and give 0).
int mt_affinity_save(MtSavedAffinity *saved);
int mt_affinity_restore(const MtSavedAffinity *saved);
int mt_bind_to_core(int32_t core);

// The number of processors the calling thread may run on (at least 1), by
// its affinity; a thread the library bound to one processor counts the
// processors it could use before (the record goes back with the affinity
// on a restore). When the affinity cannot be read, the processors online.
int32_t mt_usable_processors();

// Lock-wait seconds of an environment.
double debug_lock_wait_seconds(ZLVENV *env);
void debug_lock_wait_reset(ZLVENV *env);
// Adds the given wall-clock seconds to the environment's lock-wait seconds.
void debug_lock_wait_add(ZLVENV *env, double seconds);
