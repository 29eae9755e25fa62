// The fields of the environment record the runtime works with (allocator,
// channels, tick state, thread-team context, error text, streams), and the
// hooks through which it reads what the environment layer keeps: parameter
// values, the root of a parent chain and the callback settings. The
// environment record derives from this base record; the environment layer
// fills the hooks when the library starts (envcore_register).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <pthread.h>

#include "zelvo.h"

struct Allocator;
struct BlockRecycler;
struct DetState;
struct MtThread;
struct JniThreadHooks;
struct CpuConfig;
struct UConverter;

// Size of a string parameter's buffer: at most 511 characters and the
// terminating zero byte (the parameter table's size).
constexpr size_t ENV_PARAM_STR_SIZE = 512;

// Base record of every environment record. Its first word is the magic
// word of the handle convention.
struct EnvCore {
  int32_t magic;
  Allocator *allocator;
  ZLVENV *self;
  BlockRecycler *recycler;

  // Parameter blocks: general/LP, MIP, barrier, QP, network, Benders. Their
  // layout belongs to the parameter table; the runtime only tests that the
  // first exists and reads values through the hooks.
  void *params1;
  void *params2;
  void *params3;
  void *params4;
  void *params5;
  void *params6;

  // Channels: pointers name the environment's inline channels, or are null
  // when it has none.
  ZLVCHNL *chnl_error;
  ZLVCHNL *chnl_warning;
  ZLVCHNL *chnl_results;
  ZLVCHNL *chnl_log;
  pthread_mutex_t *mutex;  // serialises screen output; null without channels

  uint64_t rand_state;
  uint64_t rand_seed;
  char error_text[1024];
  const CpuConfig *cpu_config;
  double lock_wait_seconds;

  ZLVLP *current_problem;
  ZLVLP *second_problem;

  DetState *det;
  MtThread *team_context;
  int32_t worker_nesting;
  int64_t tick_offset;

  UConverter *api_converter;
  int32_t api_ascii_compatible;
  int32_t merged_flags;

  FILE *log_file;
  char *log_file_name;
  const char *version_text;  // printed in the head of a clone's log

  // Used by the thread package for environments driven from a Java VM.
  JniThreadHooks *thread_hooks;

  // Sorted position after the last name found by mpsutil_name_lookup;
  // speeds up lookups in sorted order, never changes their results.
  int32_t name_lookup_cursor;
};

// What the runtime asks of the environment layer. A hook left null answers
// as for an environment without parameters or parent: the parameter reads
// fail (1002), the root is the environment itself outside any callback, no
// callback is set, the callback context is left alone and no handle leads
// to an environment.
struct EnvCoreOps {
  // Parameter values by number, as the parameter table's typed reads.
  int (*get_int)(ZLVENV *env, int id, int32_t *value);
  int (*get_str)(ZLVENV *env, int id, char *buffer);
  // Top of env's parent chain; *max_callback_state (when given) gets the
  // highest callback state met on the way.
  ZLVENV *(*root)(ZLVENV *env, int *max_callback_state);
  // Root environment an object of the environment's list belongs to.
  ZLVENV *(*object_root)(const void *object);
  // Nonzero when an LP or MIP callback is set on env.
  int (*callbacks_set)(ZLVENV *env);
  // Exchanges the problem (when problem is given) and the thread count
  // (when threads is given) of env's generic callback context with
  // *problem and *threads: a parallel run installs its own and later gives
  // the outer ones back.
  void (*exchange_context_run)(ZLVENV *env, ZLVLP **problem, int32_t *threads);
  // Inner environment of a public handle (the magic test); null otherwise.
  ZLVENV *(*inner)(ZLVENV *handle);
};

// Installs the hooks; called once at library start-up, before any
// environment exists.
void envcore_register(const EnvCoreOps *ops);

// Calls through the hooks (the fallbacks above when unset).
int envcore_get_int(ZLVENV *env, int id, int32_t *value);
int envcore_get_str(ZLVENV *env, int id, char *buffer);
// The value of an integer parameter, or fallback when env is null or the
// read fails.
int32_t envcore_int_or(ZLVENV *env, int id, int32_t fallback);
ZLVENV *envcore_root(ZLVENV *env, int *max_callback_state);
ZLVENV *envcore_object_root(const void *object);
int envcore_callbacks_set(ZLVENV *env);
void envcore_exchange_context_run(ZLVENV *env, ZLVLP **problem, int32_t *threads);
ZLVENV *envcore_inner(ZLVENV *handle);

// The runtime's view of an environment. The environment record derives
// from EnvCore as its first and only base, so the base record starts at
// the record's address (a test checks it against the derived-to-base
// conversion).
inline EnvCore *envcore(ZLVENV *env) { return reinterpret_cast<EnvCore *>(env); }
inline const EnvCore *envcore(const ZLVENV *env) { return reinterpret_cast<const EnvCore *>(env); }

// Convenience accessors for the channels (null when absent).
inline ZLVCHNL *env_error_channel(ZLVENV *env) { return env ? envcore(env)->chnl_error : nullptr; }
inline ZLVCHNL *env_warning_channel(ZLVENV *env) { return env ? envcore(env)->chnl_warning : nullptr; }
inline ZLVCHNL *env_results_channel(ZLVENV *env) { return env ? envcore(env)->chnl_results : nullptr; }
inline ZLVCHNL *env_log_channel(ZLVENV *env) { return env ? envcore(env)->chnl_log : nullptr; }
