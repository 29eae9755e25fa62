// Library start-up and shutdown: the one-time initialisation, the
// finalisation, the load and unload hooks of the shared object, and the
// construction of top-level environments (the exports that open them are
// in the api layer).
#include "zelvo/env/somain.h"

#include <cstddef>
#include <cstdlib>
#include <link.h>
#include <pthread.h>

#include "zelvo/runtime/debug.h"
#include "zelvo/runtime/mklservice.h"
#include "zelvo/runtime/zlvicubind.h"
#include "zelvo/runtime/zlvtlsallocator.h"

namespace {

int sharedobject = 0;
int globalInitResult = 0;
pthread_once_t zlvonce_globalInit_control = PTHREAD_ONCE_INIT;

void run_library_init() { env_library_init(); }

// 1 when addr lies in a loaded segment of the main program (the first
// object dl_iterate_phdr reports).
struct MainProbe {
  uintptr_t addr;
  int index;
  int in_main;
};

int probe_main(struct dl_phdr_info *info, size_t, void *data) {
  auto *p = static_cast<MainProbe *>(data);
  if (p->index++ != 0) return 1;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr) &ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    uintptr_t lo = info->dlpi_addr + ph.p_vaddr;
    if (p->addr >= lo && p->addr < lo + ph.p_memsz) p->in_main = 1;
  }
  return 1;
}

// The load hook runs for the static archive too when its object is linked
// into a program; only a library loaded as a separate object counts as a
// shared object.
__attribute__((constructor)) void somain_load_hook() {
  MainProbe probe{reinterpret_cast<uintptr_t>(&somain_load_hook), 0, 0};
  dl_iterate_phdr(probe_main, &probe);
  if (!probe.in_main) ZLVPinitsolib();
}

__attribute__((destructor)) void somain_unload_hook() {
  if (sharedobject) ZLVPfinitsolib();
}

}  // namespace

void env_mark_shared_object() { sharedobject = 1; }

void env_library_init() {
  if (!sharedobject && std::atexit(env_library_fini) != 0) globalInitResult = 1813;
  if (zlvtlsallocator_key_create() != 0) globalInitResult = 1813;
  if (mt_detect_cpu_config() != 0) globalInitResult = 1813;
  env_register_runtime_hooks();
}

void env_library_fini() {
  zlvu_cleanup();
  mklservice_free_buffers();
  mklservice_finalize();
  zlvtlsallocator_key_delete();
}

int env_library_init_once() {
  pthread_once(&zlvonce_globalInit_control, run_library_init);
  return globalInitResult;
}

int env_library_shared_object_flag() { return sharedobject; }
int env_library_init_result() { return globalInitResult; }

ZLVENV *env_openzelvo(int *status) {
  int rc = 0;
  ZLVENV *env = env_construct(&rc, 1, 1, nullptr, nullptr);
  if (env != nullptr && rc != 0) env_destroy(&env);
  if (status != nullptr) *status = rc;
  return env;
}

int env_is_recording(ZLVENV *env) { return env != nullptr && env->record_db != nullptr ? 1 : 0; }

namespace {
int (*recording_switch)(ZLVENV *) = nullptr;
}  // namespace

void env_register_recording(int (*set)(ZLVENV *)) { recording_switch = set; }

int env_set_recording(ZLVENV *env) { return recording_switch(env); }

extern "C" {

ZLVLIBAPI void ZLVPinitsolib(void) { env_mark_shared_object(); }

ZLVLIBAPI void ZLVPfinitsolib(void) { env_library_fini(); }

}  // extern "C"

namespace {
const ApiTableSet *normal_tables = nullptr;
}  // namespace

const ApiTableSet *env_normal_tables() { return normal_tables; }
void env_register_normal_tables(const ApiTableSet *set) { normal_tables = set; }
