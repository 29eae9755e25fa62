// The environment record and its construction, child environments, the
// object list and destruction.
#pragma once

#include <cstdint>
#include <cstdio>
#include <pthread.h>

#include "zelvo.h"
#include "zelvo/runtime/envcore.h"
#include "zelvo/runtime/message.h"

struct Allocator;
struct BlockRecycler;
struct DetState;
struct ModelAssistRecord;
struct DetClock;
struct ApiTableSet;
struct RecordDb;
struct MtThread;
struct MipSearchState;
struct JniThreadHooks;
struct CpuConfig;
struct UConverter;

// Dense workspace of the form crush and uncrush operations: values are 0
// between operations, list holds the columns an operation touched. One per
// environment, zero at creation, freed with it.
struct FormWorkspace {
  double *values;
  int32_t *list;
  int32_t size;
};

// Magic word at the start of every environment record.
constexpr int32_t ZLVENV_MAGIC = 0x5A6C5665;

constexpr int32_t ZLVENV_VERSION_NUMBER = 22010000;
#define ZLVENV_VERSION_TEXT "22.1.0.0"
#define ZLVENV_VERSION_IDENTIFIER "22.1.0.0 | 2022-03-09 | 1a383f8ce"
// Header text of legacy binary problem files: the product name, then the
// letters of the sections they may hold (MIP, quadratic objective, cuts,
// quadratic constraints). Its first five bytes identify such a file.
constexpr const char *ENV_LEGACY_HEADER = "ZELVOMIPQCQ";
// CPU-mask text child environments carry: no thread binding. Not the
// text "badmask": the binding parser reads its hexadecimal letters as a
// mask (processors 9, 11, 16, ...), so a child's run would bind its thread
// to those processors, or fail with 3700 on a machine with fewer.
#define ZLVENV_CHILD_CPUMASK "off"

// No time limit (seconds) / no deterministic limit (raw tick units).
constexpr double ZLV_NO_DEADLINE = 1e75;
constexpr uint64_t ZLV_NO_TICK_LIMIT = ~uint64_t(0);

// One saved level of time and tick limits. The storage belongs to the code
// that pushes the frame; the stack only links frames.
struct LimitFrame {
  LimitFrame *prev;
  double deadline;          // absolute clock reading; 1e75 = none
  double start_time;        // clock reading at push
  double last_time;         // clock reading at the last poll read
  double measured_seconds;  // summed positive intervals between reads
  uint64_t tick_limit;      // raw count at which the frame expires
  uint64_t tick_base;       // raw count at push
  uint64_t last_ticks;      // raw count at the last clock read
  uint64_t next_read_ticks; // raw count from which the poll reads the clock
  uint64_t measured_ticks;  // raw units over the measured intervals
  int32_t clock_kind;       // 1 CPU seconds, 0 wall seconds
};

// Doubly linked list of items handed back by a generic callback (posted
// heuristic solutions, rejection rows, user cuts). Every node begins with
// its previous and next links.
struct PostedNode {
  PostedNode *prev;
  PostedNode *next;
};

struct PostedList {
  PostedNode *first;
  PostedNode *last;
  int64_t count;
};

// The per-call record of a generic callback invocation; one is embedded
// in every environment. It is the record behind the public context handle
// (ZLVCALLBACKCONTEXTptr), so a caller's callback is called through its own
// type.
using CallbackContext = zlvcallbackcontext;
struct zlvcallbackcontext {
  ZLVLP *problem;
  int32_t threads;
  int32_t flags;
  int64_t context_id;
  ZLVENV *env;
  ZLVLP *search_problem;
  ZLVLP *node_lp;
  PostedList *posted;
  void *search;
  void *local_search;
  double *incumbent_x;
  double incumbent_obj;
  int32_t abort;
  void *record;
  double *global_lb;
  double *global_ub;
};

// Bits of CallbackContext::flags.
constexpr int32_t ZLVCB_FLAG_MIP = 1;
constexpr int32_t ZLVCB_FLAG_NO_POST = 2;
constexpr int32_t ZLVCB_FLAG_CONCURRENT_ROOT = 4;
constexpr int32_t ZLVCB_FLAG_MULTIOBJ = 8;
constexpr int32_t ZLVCB_FLAG_OUTSIDE_TREE = 16;

// Kinds of objects in an environment's object list.
constexpr int32_t ENV_OBJ_PROBLEM = 1;
constexpr int32_t ENV_OBJ_CHILD = 3;
constexpr int32_t ENV_OBJ_NETWORK = 4;
constexpr int32_t ENV_OBJ_PARAMSET = 5;

// Node by which an object is listed in its environment. It is the first
// member of a problem, a network problem and a parameter set.
struct EnvListNode {
  void *object;
  ZLVENV *root_env;  // top of the owner's parent chain; null for a child env
  int32_t kind;
  EnvListNode *prev;
  EnvListNode *next;
};

// Worker children opened by env_open_children: header, then n pointers.
struct EnvChildren {
  ZLVENV **child;
  int32_t n;
};

// Copies of the six parameter blocks.
struct EnvParamSnapshot {
  void *block[6];
};

// The environment record. Its base is the runtime's record (EnvCore: the
// magic word, allocator, channels, tick and thread state); the handle
// convention reads the magic word and the inner environment.
struct zlvenv : EnvCore {
  const ApiTableSet *tables;
  RecordDb *record_db;
  ModelAssistRecord *modelasst;  // top-level environments only
  ZLVENV *inner;
  Allocator *owner_allocator;
  void *jni_env;

  // Parameters fixed for tuning.
  int32_t fixed_capacity;
  int32_t fixed_count;
  int32_t *fixed_ids;

  ZLVCHNL channels[4];  // error, warning, results, log; named by the chnl_ pointers
  pthread_mutex_t mutex_storage;  // named by mutex when there are channels

  ZLVENV *parent;
  // The display settings a MIP run switched off, kept for its node LPs
  // and the decomposition's root loop at MIP display level 5 (valid while
  // mip_display_kept is 1): internal 1043, then the simplex, barrier,
  // network and sifting displays.
  int32_t mip_user_display[5];
  int32_t mip_display_kept;
  int32_t callback_state;  // 0 normal, 1 info callback running, 2 stripped
  uintptr_t callback_thread;  // with state 1: the thread running the info callback
  pthread_mutex_t *callback_mutex;
  int32_t thread_number;

  EnvListNode own_node;
  EnvListNode *list_head;
  EnvListNode *list_tail;
  uint64_t list_count;
  int32_t list_enabled;

  char *ident_text;  // 32 bytes

  LimitFrame *limit_head;
  LimitFrame own_limits;

  int (*terminate_func)(ZLVENV *env, void *handle);
  void *terminate_handle;
  int (*pause_func)(ZLVENV *env, ZLVLP **problem, uint64_t raw_ticks, void *handle);
  void *pause_handle;
  // Called by the MIP search of this environment on its events (101 a new
  // incumbent, 102 a finished root cut round) with the search state when
  // known and the incumbent store the event came from (may be null); not
  // inherited by children.
  int (*mip_event_func)(ZLVENV *env, MipSearchState *state, const void *store, int32_t code, void *handle);
  void *mip_event_handle;

  CallbackContext cb_context;

  int32_t submip_depth;

  FormWorkspace form_workspace;

  // Set while the runner of an API call entered at the root works, so
  // that the MIP and decomposition drivers raise the generic callback's
  // thread contexts once for the calling thread.
  int32_t entry_mark;
};

// ---- Construction and record accessors ----------------------------------

// Builds an environment: top level (read_overrides 1, no parent) or child
// (parent given). Returns null with *status set on failure.
ZLVENV *env_construct(int *status, int read_overrides, int with_channels,
                      ZLVENV *parent, Allocator *caller_allocator);

int env_versionnumber(ZLVENV *env, int *version);
const char *env_version_string();
void env_print_version(ZLVENV *env, ZLVCHNL *channel);
ZLVENV *env_root(ZLVENV *env, int *max_callback_state);
// Marks env as running an informational callback on the calling thread
// (state 1) and saves what was there; env_unmark_info_callback puts it
// back. Other threads passing through env do not see the mark.
struct EnvInfoMark {
  int32_t state;
  uintptr_t thread;
};
EnvInfoMark env_mark_info_callback(ZLVENV *env);
void env_unmark_info_callback(ZLVENV *env, const EnvInfoMark &saved);
int env_is_root(ZLVENV *env);
void env_add_nesting(ZLVENV *env, int32_t amount);
int env_noop(ZLVENV *env);
void env_report_error(ZLVENV *handle, int code);
// The exports layer's writer of error texts, registered at library start-up.
void env_register_error_reporter(void (*report)(ZLVENV *, int));

// Inner environment of a public handle (the magic test); null otherwise.
ZLVENV *env_inner(ZLVENV *handle);

// ---- Library start-up and shutdown (somain) -----------------------------
void env_mark_shared_object();
void env_library_init();
// Gives the runtime its hooks into the environment layer (envcore.h); run
// once by the library's start-up.
void env_register_runtime_hooks();
void env_library_fini();
ZLVENV *env_openzelvo(int *status);
int env_is_recording(ZLVENV *env);
// Switches the environment to the recording table set and creates its
// recording database; on failure (the code) it stays with the normal set.
int env_set_recording(ZLVENV *env);
// The recording layer's switch, registered at library start-up.
void env_register_recording(int (*set)(ZLVENV *));

// ---- Child environments and parameter snapshots -------------------------
ZLVENV *env_open_child(ZLVENV *parent, int with_channels, int *status);
ZLVENV *env_clone(ZLVENV *parent, int keep_callbacks, int with_channels,
                  int copy_context, int *status);
int env_open_children(ZLVENV *parent, int n, EnvChildren **children);
void env_free_children(ZLVENV *parent, EnvChildren **children);
void env_unlink_child(ZLVENV *parent, ZLVENV **child);
void env_copy_params(ZLVENV *dst, ZLVENV *src);
void env_copy_selected_params(ZLVENV *dst, ZLVENV *src);
int env_save_params(ZLVENV *env, EnvParamSnapshot **snapshot);
void env_restore_params(ZLVENV *env, EnvParamSnapshot *snapshot);
void env_free_param_snapshot(ZLVENV *env, EnvParamSnapshot **snapshot);
int env_clear_legacy_callbacks(ZLVENV *env);

// ---- Object list, closing and destruction -------------------------------
void env_link_problem(ZLVENV *env, EnvListNode *node);
void env_unlink_problem(ZLVENV *env, EnvListNode *node);
void env_move_object(ZLVENV *src, EnvListNode *node, ZLVENV *dst);
void env_move_objects_by_kind(ZLVENV *src, uint32_t kind_mask, ZLVENV *dst);
void env_free_mip_searches(ZLVENV *env);
// Frees a listed object of a kind a higher layer makes (a problem, a network
// problem), or a problem's MIP search. The layer that makes the objects
// registers its operation before it lists the first one, and the MIP
// search before it makes its first search state: a listed object of such
// a kind, or a search, implies the registration.
using EnvObjectFree = void (*)(ZLVENV *env, void *object);
void env_register_object_free(int32_t kind, EnvObjectFree func);
void env_register_search_free(EnvObjectFree func);
void env_destroy(ZLVENV **envp);
// 0 when destroyed (and *envp cleared); else the entry check's code and the
// environment stays live.
int env_close(ZLVENV **envp);
