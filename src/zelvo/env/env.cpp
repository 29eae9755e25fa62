// The environment record: construction, record accessors, child
// environments, parameter snapshots, the object list and destruction.
#include "zelvo/env/env.h"
#include "zelvo/env/zlvmodelasst.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "zelvo/env/callback.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/paramrw.h"
#include "zelvo/env/paramset.h"
#include "zelvo/env/somain.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/debug.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/mempool.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/mklservice.h"
#include "zelvo/runtime/zlvallocator.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvtext.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// Parameter numbers the environment reads or copies.
constexpr int kParamClockType = 1006;
constexpr int kParamThreads = 1067;
constexpr int kParamParallel = 1109;
constexpr int kParamRandomSeed = 1124;
constexpr int kParamTimeLimit = 1039;
constexpr int kParamDetTimeLimit = 1127;
constexpr int kParamApiEncoding = 1130;
constexpr int kParamCpuMask = 1144;
constexpr int kParamAuxRootThreads = 2139;
constexpr int kParamCloseFreesBlas = 1135;

// Encoding for an environment built without a parent; a child opens its converter from the
// parent's stored text instead.
constexpr const char *kDefaultApiEncoding = "ISO-8859-1";
constexpr const char *kChildCpuMask = ZLVENV_CHILD_CPUMASK;

// Parameters a child copies from its parent after its reset.
constexpr int kChildCopiedParams[] = {kParamClockType, kParamRandomSeed, kParamParallel,
                                      kParamThreads,   2014,             3026,
                                      3041,            2189,             2200,
                                      1145,            1504,             1505,
                                      1506,            2229};

// Tolerances copied by env_copy_selected_params.
constexpr int kSelectedParams[] = {1083, 1034, 1014, 1016, 1013, 1049, 1050, 1055,
                                   2008, 2009, 2010, 2068, 2073, 2087, 2170, 3028,
                                   3032, 3037, 5002, 5003};

// Gives the address of the pointer to block k, so one lookup serves allocation, copying, restoring
// and freeing. Callers dereference the result at once, so k must stay in 1 to 6; other values give
// nullptr.
void **block_slot(ZLVENV *env, int k) {
  switch (k) {
    case 1: return &env->params1;
    case 2: return &env->params2;
    case 3: return &env->params3;
    case 4: return &env->params4;
    case 5: return &env->params5;
    case 6: return &env->params6;
  }
  return nullptr;
}

// Strings count with their whole fixed buffer, so a copy carries the terminator and the tail with
// it. A type outside the four gives 0, and copy_param_value then copies nothing.
size_t param_value_size(const ParamDescriptor *d) {
  switch (param_type(d)) {
    case PARAMTYPE_INT: return sizeof(int32_t);
    case PARAMTYPE_LONG: return sizeof(int64_t);
    case PARAMTYPE_DBL: return sizeof(double);
    case PARAMTYPE_STR: return PARAM_STR_SIZE;
  }
  return 0;
}

// Copies one parameter's stored value without validation or side effects.
void copy_param_value(ZLVENV *dst, ZLVENV *src, int id) {
  const ParamDescriptor *d = zlvparams_find(id);
  if (d == nullptr) return;
  void *to = zlvparams_value_ptr(dst, id);
  const void *from = zlvparams_value_ptr(src, id);
  // Without storage on either side, or with the same storage on both, there is nothing to copy;
  // the last test also keeps memcpy off overlapping memory.
  if (to == nullptr || from == nullptr || to == from) return;
  std::memcpy(to, from, param_value_size(d));
}

// The getter's status is dropped and v starts at 0, so a read that stores nothing comes back as 0.
int32_t get_int(ZLVENV *env, int id) {
  int32_t v = 0;
  zlvparams_get_int(env, id, &v);
  return v;
}

// Writes the stored value directly instead of going through zlvparams_set_int; a parameter without
// storage is skipped.
void set_int_raw(ZLVENV *env, int id, int32_t value) {
  auto *p = static_cast<int32_t *>(zlvparams_value_ptr(env, id));
  if (p != nullptr) *p = value;
}

void set_str_raw(ZLVENV *env, int id, const char *text) {
  auto *p = static_cast<char *>(zlvparams_value_ptr(env, id));
  if (p == nullptr) return;
  // At most PARAM_STR_SIZE - 1 characters are taken, so the zero fill below writes at least the
  // terminator; longer text is cut. memmove allows text to lie inside the parameter's own buffer.
  const size_t n = strnlen(text, PARAM_STR_SIZE - 1);
  std::memmove(p, text, n);
  std::memset(p + n, 0, PARAM_STR_SIZE - n);
}

// The API-encoding text as stored now (empty when the blocks are missing).
void api_encoding_text(ZLVENV *env, char *buffer) {
  buffer[0] = '\0';
  auto *p = static_cast<const char *>(zlvparams_value_ptr(env, kParamApiEncoding));
  if (p == nullptr) return;
  // The buffer must hold PARAM_STR_SIZE bytes: strncpy pads short text with zeros up to the last
  // byte, and the next line ends text that fills it.
  std::strncpy(buffer, p, PARAM_STR_SIZE - 1);
  buffer[PARAM_STR_SIZE - 1] = '\0';
}

// After whole blocks were copied over the environment's own, the converter
// must follow the API-encoding text. When the new text cannot be opened the
// old text is put back so that text and converter keep agreeing.
void sync_api_converter(ZLVENV *env, const char *old_text) {
  char now[PARAM_STR_SIZE];
  api_encoding_text(env, now);
  // Equal text means the open converter still fits, so it is kept and nothing is reopened.
  if (std::strcmp(now, old_text) == 0) return;
  UConverter *conv = nullptr;
  if (zlvicu_open(now, &conv) != 0 || conv == nullptr) {
    zlvicu_close(conv);
    set_str_raw(env, kParamApiEncoding, old_text);
    return;
  }
  // The old converter is closed only once its replacement is open, so the environment keeps a
  // working one on every path through here.
  zlvicu_close(env->api_converter);
  env->api_converter = conv;
  env->api_ascii_compatible = zlvicu_is_ascii_compatible(conv);
}

// A raw copy of all six blocks, which takes the callback pointers and handles stored in them along
// with the numbers and texts. Since the API encoding is overwritten too, env_copy_params saves the
// old text first and calls sync_api_converter afterwards.
void copy_blocks(ZLVENV *dst, ZLVENV *src) {
  for (int k = 1; k <= 6; ++k) {
    void *to = *block_slot(dst, k);
    void *from = *block_slot(src, k);
    if (to != nullptr && from != nullptr && to != from)
      std::memcpy(to, from, zlvparams_block_size(k));
  }
}

// The node lies inside the object it lists, so linking allocates nothing. It must not be on a list
// already, because both of its links are overwritten.
void list_append(ZLVENV *env, EnvListNode *node) {
  node->prev = env->list_tail;
  node->next = nullptr;
  if (env->list_tail != nullptr)
    env->list_tail->next = node;
  else
    env->list_head = node;
  env->list_tail = node;
  env->list_count += 1;
}

// The node must be on this list. One with null links that is not on it would be taken for the sole
// entry, and head and tail would both become null; hence the list_contains tests before most
// calls.
void list_remove(ZLVENV *env, EnvListNode *node) {
  if (node->prev != nullptr)
    node->prev->next = node->next;
  else
    env->list_head = node->next;
  if (node->next != nullptr)
    node->next->prev = node->prev;
  else
    env->list_tail = node->prev;
  node->prev = nullptr;
  node->next = nullptr;
  env->list_count -= 1;
}

// Compares addresses only and never reads the given node's links, so it also answers for a node
// that was never listed. The cost grows with the length of the list.
bool list_contains(ZLVENV *env, EnvListNode *node) {
  for (EnvListNode *n = env->list_head; n != nullptr; n = n->next)
    if (n == node) return true;
  return false;
}

// Follows one self link, or stays at the given allocator when it has none. The environment's block
// is both allocated and freed through this, so the two calls meet the same allocator.
Allocator *self_of(Allocator *a) { return a->self != nullptr ? a->self : a; }

// Override variables of a top-level environment: the file, then the
// settings string (';' for line breaks), each read like a parameter file, so
// each successful read starts again from the defaults and a failed one
// leaves the parameters as they were.
void read_overrides(ZLVENV *env) {
  const char *file = std::getenv("QELT_ZELVO_PARAMETER_FILE");
  if (file != nullptr) {
    int rc = paramrw_readcopyparam(env, file);
    if (rc < 0) rc = -rc;
    if (rc != 0)
      std::fprintf(stderr, "Reading override parameter file '%s' failed (%d).\n", file, rc);
    else
      std::fprintf(stderr, "Reading override parameter file '%s' succeeded.\n", file);
    std::fflush(stderr);
  }
  const char *var = "QELT_ZELVO_PARAMETER_STRING";
  const char *settings = std::getenv(var);
  if (settings == nullptr || settings[0] == '\0') return;
  // Preset so that a failed duplication below is reported as 1001, as no read takes place then.
  int rc = 1001;
  char *copy = zlvtext_strdup(env->allocator, settings);
  if (copy != nullptr) {
    // The line breaks go into a copy because the string returned by getenv belongs to the process
    // environment.
    for (char *p = copy; *p != '\0'; ++p)
      if (*p == ';') *p = '\n';
    rc = paramrw_readcopy_memory(env, "$QELT_ZELVO_PARAMETER_STRING.prm", copy,
                                 int64_t(std::strlen(copy)));
    zlvsys_free(env->allocator, &copy);
  }
  if (rc < 0) rc = -rc;
  if (rc != 0)
    std::fprintf(stderr, "Reading override parameter settings from $%s failed (%d).\n", var, rc);
  else
    std::fprintf(stderr, "Reading override parameter settings from $%s succeeded.\n", var);
  std::fflush(stderr);
}

}  // namespace

// ---- Construction --------------------------------------------------------

ZLVENV *env_construct(int *status, int read_overrides, int with_channels, ZLVENV *parent,
                      Allocator *caller_allocator) {
  int rc = env_library_init_once();
  if (rc != 0) {
    *status = rc;
    return nullptr;
  }
  // A top-level environment carries its own Allocator record in its block; a child has none and
  // works with its parent's allocator.
  const bool top = parent == nullptr;
  const bool has_alloc_record = top;

  uint64_t total = 0;
  // One block holds the ZLVENV, then the Allocator record when there is one, then the DetState.
  // The parts are never freed singly; env_destroy releases the block as a whole.
  if (!zlvsys_size_sum(&total, 3, sizeof(ZLVENV), 1, sizeof(Allocator),
                       has_alloc_record ? 1 : 0, sizeof(DetState), 1)) {
    *status = 1001;
    return nullptr;
  }
  uint64_t env_bytes = 0, alloc_bytes = 0;
  // The same size routine gives the offsets of the second and third part, so they follow the rules
  // that gave the total.
  zlvsys_size_sum(&env_bytes, 1, sizeof(ZLVENV), 1);
  zlvsys_size_sum(&alloc_bytes, 1, sizeof(Allocator), has_alloc_record ? 1 : 0);

  // The caller's allocator comes first, then the parent's, then the default. It is kept in
  // owner_allocator because the block has to go back to where it came from.
  Allocator *owner = caller_allocator != nullptr ? caller_allocator
                     : parent != nullptr          ? parent->allocator
                                                  : zlvallocator_default;
  char *block = static_cast<char *>(zlvsys_malloc(self_of(owner), total));
  if (block == nullptr) {
    *status = 1001;
    return nullptr;
  }
  auto *env = reinterpret_cast<ZLVENV *>(block);
  // The zero fill lets env_destroy run on a half-built environment: what was not reached yet is
  // null and is passed over.
  std::memset(static_cast<void *>(env), 0, sizeof(ZLVENV));
  Allocator *embedded = nullptr;
  if (has_alloc_record) {
    embedded = reinterpret_cast<Allocator *>(block + env_bytes);
    std::memset(static_cast<void *>(embedded), 0, sizeof(Allocator));
    if (caller_allocator != nullptr)
      zlvallocator_init_forwarding(embedded, caller_allocator);
    else
      zlvallocator_init_default(embedded);
  }
  auto *det = reinterpret_cast<DetState *>(block + env_bytes + alloc_bytes);
  std::memset(static_cast<void *>(det), 0, sizeof(DetState));
  // A placeholder clock until detmt_state_init runs near the end, so that det->current is never
  // null in between.
  det->current = detmt_dummy_clock();

  // A child shares the allocator that may lie inside its top-level ancestor's block, so it has to
  // be destroyed before that block is freed. env_destroy does so for listed children.
  env->allocator = embedded != nullptr ? embedded : parent->allocator;
  env->owner_allocator = owner;
  env->merged_flags = parent != nullptr ? parent->merged_flags : 0;
  env->magic = ZLVENV_MAGIC;
  env->inner = env;
  env->self = env;
  env->rand_seed = 1;
  env->rand_state = 1;
  env->tables = env_normal_tables();
  env->record_db = nullptr;
  env->det = det;
  env->tick_offset = 0;
  env->submip_depth = parent != nullptr ? parent->submip_depth : 0;
  // NaN means not computed yet: callback_getincumbent evaluates the objective when it finds NaN
  // and keeps the result.
  env->cb_context.incumbent_obj = std::numeric_limits<double>::quiet_NaN();
  env->version_text = ZLVENV_VERSION_TEXT;

  rc = 0;
  // Runs once; break jumps to the shared status check, where a nonzero rc destroys what was built
  // so far.
  do {
    if (with_channels) {
      if (pthread_mutex_init(&env->mutex_storage, nullptr) != 0) {
        rc = 1234;
        break;
      }
      // Set only after the initialisation succeeded, since env_destroy destroys the mutex whenever
      // this pointer is not null.
      env->mutex = &env->mutex_storage;
    }

    char encoding[PARAM_STR_SIZE];
    if (parent != nullptr)
      api_encoding_text(parent, encoding);
    else
      std::strcpy(encoding, kDefaultApiEncoding);
    UConverter *conv = nullptr;
    if (zlvicu_open(encoding, &conv) != 0 || conv == nullptr) {
      zlvicu_close(conv);
      rc = 1235;
      break;
    }
    env->api_converter = conv;
    env->api_ascii_compatible = zlvicu_is_ascii_compatible(conv);

    env->ident_text = static_cast<char *>(zlvsys_malloc(env->allocator, 32));
    if (env->ident_text == nullptr) {
      rc = 1001;
      break;
    }
    std::snprintf(env->ident_text, 32, "%s %6d", ENV_LEGACY_HEADER, ZLVENV_VERSION_NUMBER);

    rc = mempool_recycler_create(env, &env->recycler);
    if (rc != 0) break;

    static constexpr int kBlockOrder[] = {1, 2, 5, 3, 4, 6};
    for (int k : kBlockOrder) {
      void *p = zlvsys_calloc(env->allocator, 1, zlvparams_block_size(k));
      if (p == nullptr) {
        rc = 1001;
        break;
      }
      *block_slot(env, k) = p;
    }
    // The break inside the for loop leaves only that loop, so a failed block allocation needs this
    // second test to reach the cleanup.
    if (rc != 0) break;

    if (with_channels) {
      for (ZLVCHNL &c : env->channels) message_channel_init(env, &c);
      // A non-null chnl_error later tells env_destroy that the channels were initialised and have
      // to be destroyed.
      env->chnl_error = &env->channels[0];
      env->chnl_warning = &env->channels[1];
      env->chnl_results = &env->channels[2];
      env->chnl_log = &env->channels[3];
    }

    env->cpu_config = mt_get_cpu_config();

    if (parent != nullptr) {
      env->callback_mutex = parent->callback_mutex;
      env->team_context = parent->team_context;
      env->worker_nesting = parent->worker_nesting;
      env->tick_offset = parent->tick_offset;
      env->jni_env = parent->jni_env;
      env->thread_hooks = parent->thread_hooks;
      // The reset comes before the copies from the parent, which it would otherwise overwrite.
      // Parameters not copied here keep their reset values unless the caller copies whole blocks
      // afterwards, as env_clone does.
      zlvparams_reset_all(env, 1);
      for (int id : kChildCopiedParams) copy_param_value(env, parent, id);
      // The converter was opened for the parent's API encoding; keep the
      // text in step with it.
      set_str_raw(env, kParamApiEncoding, encoding);
      // Only the value -1 passes to the child; with any other parent setting the child keeps its
      // reset value.
      if (get_int(parent, kParamAuxRootThreads) == -1) set_int_raw(env, kParamAuxRootThreads, -1);
      if (get_int(parent, 2177) == 0) set_int_raw(env, 2177, 0);
    } else {
      zlvparams_reset_all(env, 1);
      rc = zlvmodelasst_create(env, &env->modelasst);
      if (rc != 0) break;
      callback_setmodelasstfunc(env, zlvmodelasst_print_warning, env->modelasst);
    }

    env->list_enabled = 1;

    // The scope operator is needed because the parameter of the same name hides the function. The
    // overrides follow the reset, which would erase them, and precede the limits below, which read
    // the time limits they may set.
    if (read_overrides) ::read_overrides(env);

    // A child hands over its parent's current clock; a top-level environment has none to hand
    // over.
    rc = detmt_state_init(env, env->det, parent != nullptr ? &parent->det->current : nullptr);
    if (rc != 0) break;

    // These are the environment's own limits, taken from the parameters as they stand now;
    // env_destroy pops them.
    callback_limits_push(env, &env->own_limits, zlvparams_dbl_or(env, kParamTimeLimit, ZLV_NO_DEADLINE),
                         zlvparams_dbl_or(env, kParamDetTimeLimit, ZLV_NO_DEADLINE));

    if (parent != nullptr) {
      int32_t seed = get_int(env, kParamRandomSeed);
      // The cast through uint32_t prevents sign extension: a seed of -1 becomes 4294967295 and not
      // the largest 64-bit value.
      env->rand_seed = uint64_t(uint32_t(seed));
      env->rand_state = uint64_t(uint32_t(seed));
      set_str_raw(env, kParamCpuMask, kChildCpuMask);
      callback_limits_copy_to_child(env, parent);
    }
  } while (false);

  *status = rc;
  // env_destroy also sets env to null. The child's parent field is still null at this point, so
  // the parent's list and flags are not touched by a failed construction.
  if (rc != 0) {
    env_destroy(&env);
    return nullptr;
  }
  return env;
}

// ---- Record accessors ---------------------------------------------------

int env_versionnumber(ZLVENV *, int *version) {
  if (version != nullptr) *version = ZLVENV_VERSION_NUMBER;
  return 0;
}

const char *env_version_string() { return ZLVENV_VERSION_IDENTIFIER; }

void env_print_version(ZLVENV *env, ZLVCHNL *channel) {
  message_printf(env, channel, "Version identifier: %s\n", env_version_string());
}

namespace {

// A word per thread whose address names the thread.
uintptr_t this_thread_token() {
  static thread_local char token;
  // Only the address matters. Threads alive at the same time have different ones, and the byte
  // itself is never read.
  return reinterpret_cast<uintptr_t>(&token);
}

}  // namespace

// Climbs the parent links to the top and reports the highest callback state on the way. For
// example, a fresh child with state 2 below a root marked 1 by this thread gives 2; a child with
// state 0 below a root marked by another thread gives 0. A null env gives a null root and level 0.
ZLVENV *env_root(ZLVENV *env, int *max_callback_state) {
  int level = 0;
  ZLVENV *root = nullptr;
  for (ZLVENV *e = env; e != nullptr; e = e->parent) {
    // Worker threads walk to a root another thread may be marking. A mark
    // counts only on the thread that set it: a search worker must not be
    // refused with 1804 while the caller's thread runs an info callback.
    int32_t state = std::atomic_ref<int32_t>(e->callback_state).load(std::memory_order_relaxed);
    // Only state 1 is tied to a thread; a higher state, such as the 2 of a fresh child, counts on
    // all threads.
    if (state == 1 &&
        std::atomic_ref<uintptr_t>(e->callback_thread).load(std::memory_order_relaxed) != this_thread_token())
      state = 0;
    if (state > level) level = state;
    root = e;
  }
  if (max_callback_state != nullptr) *max_callback_state = level;
  return root;
}

// Returns the previous state and thread so that marks can nest. From state 0, two marks return 0
// and then 1, and undoing them in reverse order leads back to 1 and then 0. The returned mark must
// be handed to env_unmark_info_callback.
EnvInfoMark env_mark_info_callback(ZLVENV *env) {
  std::atomic_ref<int32_t> state(env->callback_state);
  std::atomic_ref<uintptr_t> thread(env->callback_thread);
  const EnvInfoMark saved{state.load(std::memory_order_relaxed), thread.load(std::memory_order_relaxed)};
  thread.store(this_thread_token(), std::memory_order_relaxed);
  state.store(1, std::memory_order_relaxed);
  return saved;
}

void env_unmark_info_callback(ZLVENV *env, const EnvInfoMark &saved) {
  std::atomic_ref<int32_t>(env->callback_state).store(saved.state, std::memory_order_relaxed);
  std::atomic_ref<uintptr_t>(env->callback_thread).store(saved.thread, std::memory_order_relaxed);
}

// Judged by the nesting count and not by the parent link: a child whose count is 0 passes as well.
// Null gives 0.
int env_is_root(ZLVENV *env) { return env != nullptr && env->worker_nesting == 0 ? 1 : 0; }

void env_add_nesting(ZLVENV *env, int32_t amount) {
  if (env != nullptr) env->worker_nesting += amount;
}

int env_noop(ZLVENV *) { return 0; }

ZLVENV *env_inner(ZLVENV *handle) {
  // The magic is set by env_construct and cleared by env_destroy; any other value in the handle is
  // answered with null.
  if (handle == nullptr || handle->magic != ZLVENV_MAGIC) return nullptr;
  return handle->inner;
}

// ---- Child environments ---------------------------------------------------

ZLVENV *env_open_child(ZLVENV *parent, int with_channels, int *status) {
  int rc = 0;
  // Overrides are off for a child, so the override variables are read for top-level environments
  // only, and a null allocator makes it use the parent's.
  ZLVENV *child = env_construct(&rc, 0, with_channels, parent, nullptr);
  if (child == nullptr) {
    if (rc == 0) rc = 1001;
    // The code is passed by address, so the caller's status is taken from rc afterwards, with a
    // negative value made positive.
    error_report(parent, &rc);
    *status = rc < 0 ? -rc : rc;
    return nullptr;
  }
  child->own_node.object = child;
  child->own_node.root_env = nullptr;
  child->own_node.kind = ENV_OBJ_CHILD;
  // Linked only after construction succeeded. From here on env_destroy also unlists the child and
  // merges its flags and lock waits into the parent.
  child->parent = parent;
  // State 2 remains until a caller clears it, as env_open_children does and env_clone does when
  // callbacks are kept.
  child->callback_state = 2;
  if (parent->list_enabled) list_append(parent, &child->own_node);
  *status = 0;
  return child;
}

ZLVENV *env_clone(ZLVENV *parent, int keep_callbacks, int with_channels, int copy_context,
                  int *status) {
  ZLVENV *clone = env_open_child(parent, with_channels, status);
  if (clone == nullptr) return nullptr;
  // Replaces the selective copies made during construction with the parent's full parameter
  // blocks, including the stored callbacks.
  env_copy_params(clone, parent);
  if (keep_callbacks)
    clone->callback_state = 0;
  else
    callback_warn_ignored_in_tuning(clone, 0);
  callback_limits_share(clone, parent);
  if (copy_context) callback_copy_env_context(clone, parent);
  return clone;
}

int env_open_children(ZLVENV *parent, int n, EnvChildren **children) {
  // A record left from an earlier opening is freed first, so *children must be null or valid on
  // entry.
  if (*children != nullptr) env_free_children(parent, children);
  const int64_t count = n > 0 ? n : 0;
  uint64_t total = 0;
  if (!zlvsys_size_sum(&total, 2, sizeof(EnvChildren), 1, sizeof(ZLVENV *), count))
    return 1001;
  // The zeroed child slots let env_free_children skip those that were never filled when an opening
  // fails halfway.
  auto *rec = static_cast<EnvChildren *>(zlvsys_calloc(parent->allocator, 1, total));
  if (rec == nullptr) return 1001;
  uint64_t header = 0;
  zlvsys_size_sum(&header, 1, sizeof(EnvChildren), 1);
  rec->child = reinterpret_cast<ZLVENV **>(reinterpret_cast<char *>(rec) + header);
  rec->n = int32_t(count);
  // A count of zero or below still succeeds with an empty record, which is freed like any other.
  if (count == 0) {
    *children = rec;
    return 0;
  }
  DetClock *pclock = detmt_state_clock(parent->det);
  const int32_t pclock_type = get_int(parent, kParamClockType);
  const int32_t pthreads = get_int(parent, kParamThreads);
  int rc = 0;
  for (int64_t i = 0; i < count && rc == 0; ++i) {
    ZLVENV *c = env_open_child(parent, 1, &rc);
    if (c == nullptr) break;
    rec->child[i] = c;
    // The whole-block copy must come before the thread, clock and seed settings below, or it would
    // overwrite them.
    env_copy_params(c, parent);
    c->callback_state = 0;
    callback_limits_share(c, parent);
    callback_copy_env_context(c, parent);
    // Child 0 keeps all the callbacks it copied; the others go through the stripping call.
    if (i > 0) callback_strip_child_callbacks(c);
    // Construction tied the clock to the parent's. The state is rebuilt without a parent clock and
    // then started at the parent's count, so the children count separately from one common point.
    detmt_state_free(c, c->det);
    rc = detmt_state_init(c, c->det, nullptr);
    if (rc != 0) {
      // Leave the state usable for destruction.
      c->det->current = detmt_dummy_clock();
      break;
    }
    c->det->current->count = pclock->count;
    zlvparams_set_int(c, kParamThreads, 1);
    // A parent with clock type 0 and more than one thread gives its children type 2; in other
    // cases the copied type stays.
    if (pclock_type == 0 && pthreads > 1) zlvparams_set_int(c, kParamClockType, 2);
    c->thread_number = int32_t(i);
    // The direct store leaves 1 in place whatever the setter above returned.
    set_int_raw(c, kParamThreads, 1);
    // Gives each child a seed of its own: a parent seed of 7 becomes 7, 8 and 9 for three
    // children. The sum is unsigned, so a seed at the int32 maximum wraps instead of overflowing.
    set_int_raw(c, kParamRandomSeed, int32_t(uint32_t(get_int(c, kParamRandomSeed)) + uint32_t(i)));
    c->pause_func = parent->pause_func;
    c->pause_handle = parent->pause_handle;
    c->current_problem = parent->current_problem;
    c->second_problem = parent->second_problem;
  }
  if (rc != 0) {
    // Freeing the record charges the n units of a failed opening.
    env_free_children(parent, &rec);
    *children = nullptr;
    return rc;
  }
  *children = rec;
  // Charged after the loop, so the children's starting counts do not contain it.
  detclock_charge(detmt_state_clock(parent->det), 4 * uint64_t(count));
  return 0;
}

void env_free_children(ZLVENV *parent, EnvChildren **children) {
  if (children == nullptr || *children == nullptr) return;
  EnvChildren *rec = *children;
  DetClock *dummy = detmt_dummy_clock();
  uint64_t furthest = 0;
  for (int32_t i = 0; i < rec->n; ++i) {
    ZLVENV *c = rec->child[i];
    if (c == nullptr) continue;
    // The count is read before the child is destroyed. The placeholder clock is left out because
    // it does not measure the child's work.
    if (c->det != nullptr && c->det->current != nullptr && c->det->current != dummy &&
        c->det->current->count > furthest)
      furthest = c->det->current->count;
    if (parent->list_enabled && list_contains(parent, &c->own_node))
      list_remove(parent, &c->own_node);
    env_destroy(&rec->child[i]);
  }
  DetClock *pc = parent->det != nullptr ? parent->det->current : nullptr;
  // The parent moves to the furthest child and not to the sum, since the children started from the
  // same count. With the parent at 1000 and children at 1400 and 1250 it goes to 1400, before the
  // n units are charged; it never moves back.
  if (pc != nullptr && pc != dummy && furthest > pc->count) pc->count = furthest;
  // Read now because the next line frees the record that holds it.
  const uint64_t n = uint64_t(rec->n > 0 ? rec->n : 0);
  zlvsys_free(parent->allocator, children);
  detclock_charge(detmt_state_clock(parent->det), n);
}

// Destroys the child as well as unlinking it, and leaves *child null. A null parent only skips the
// unlinking here.
void env_unlink_child(ZLVENV *parent, ZLVENV **child) {
  if (child == nullptr || *child == nullptr) return;
  if (parent != nullptr && parent->list_enabled && list_contains(parent, &(*child)->own_node))
    list_remove(parent, &(*child)->own_node);
  env_destroy(child);
}

void env_copy_params(ZLVENV *dst, ZLVENV *src) {
  if (dst == nullptr || src == nullptr || dst == src) return;
  char old_text[PARAM_STR_SIZE];
  // Saved before the copy, since sync_api_converter compares it with the new text and puts it back
  // when no converter opens for that.
  api_encoding_text(dst, old_text);
  copy_blocks(dst, src);
  sync_api_converter(dst, old_text);
}

void env_copy_selected_params(ZLVENV *dst, ZLVENV *src) {
  if (dst == nullptr || src == nullptr) return;
  // The API encoding is not among these ids, so the converter needs no matching step here.
  for (int id : kSelectedParams) copy_param_value(dst, src, id);
}

// The snapshot holds separate copies of the six blocks from env's allocator, so
// env_free_param_snapshot needs an environment with the same allocator. Restoring does not use it
// up.
int env_save_params(ZLVENV *env, EnvParamSnapshot **snapshot) {
  auto *snap =
      static_cast<EnvParamSnapshot *>(zlvsys_calloc(env->allocator, 1, sizeof(EnvParamSnapshot)));
  if (snap == nullptr) {
    *snapshot = nullptr;
    return 1001;
  }
  for (int k = 1; k <= 6; ++k) {
    size_t bytes = zlvparams_block_size(k);
    void *copy = zlvsys_malloc(env->allocator, bytes);
    if (copy == nullptr) {
      // Frees the blocks copied so far; the slots not reached are null from the calloc.
      env_free_param_snapshot(env, &snap);
      *snapshot = nullptr;
      return 1001;
    }
    std::memcpy(copy, *block_slot(env, k), bytes);
    snap->block[k - 1] = copy;
  }
  *snapshot = snap;
  return 0;
}

void env_restore_params(ZLVENV *env, EnvParamSnapshot *snapshot) {
  if (env == nullptr || snapshot == nullptr) return;
  // The restore runs uncosted. No return lies between this and the matching leave at the end,
  // which keeps the pair balanced.
  detmt_env_uncosted_enter(env);
  char old_text[PARAM_STR_SIZE];
  api_encoding_text(env, old_text);
  for (int k = 1; k <= 6; ++k)
    if (snapshot->block[k - 1] != nullptr)
      std::memcpy(*block_slot(env, k), snapshot->block[k - 1], zlvparams_block_size(k));
  sync_api_converter(env, old_text);
  auto *b2 = zlvparams_block2(env);
  // The copy above restored only the stored values. The info callback and the two parameters below
  // are passed through their setters again, so that whatever these do beyond storing follows the
  // restored values.
  callback_setinfocallbackfunc(env, reinterpret_cast<LegacyCallbackFunc>(b2->info_callback.func),
                               b2->info_callback.handle);
  zlvparams_set_int(env, 1035, get_int(env, 1035));
  zlvparams_set_int(env, kParamRandomSeed, get_int(env, kParamRandomSeed));
  detmt_env_uncosted_leave(env);
}

void env_free_param_snapshot(ZLVENV *env, EnvParamSnapshot **snapshot) {
  if (snapshot == nullptr || *snapshot == nullptr) return;
  for (void *&b : (*snapshot)->block) zlvsys_free(env->allocator, &b);
  zlvsys_free(env->allocator, snapshot);
}

int env_clear_legacy_callbacks(ZLVENV *env) {
  ParamBlock1 *b1 = zlvparams_block1(env);
  ParamBlock2 *b2 = zlvparams_block2(env);
  ParamBlock5 *b5 = zlvparams_block5(env);
  // Evaluated before anything is cleared. The prof_callback and modelasst_func entries are cleared
  // below but not counted, so an environment with only those returns 0.
  int any = b1->lp_callback.func || b5->net_callback.func || b2->mip_callback.func ||
                    b2->branch_callback.func || b2->branchnosoln_callback.func ||
                    b2->lazyconstraint_callback.func || b2->usercut_callback.func ||
                    b2->heuristic_callback.func || b2->incumbent_callback.func ||
                    b2->solve_callback.func || b2->node_callback.func ||
                    b2->deletenode_callback.func
                ? 1
                : 0;
  b1->lp_callback.func = nullptr;
  b1->prof_callback.func = nullptr;
  b1->modelasst_func.func = nullptr;
  b5->net_callback.func = nullptr;
  b2->mip_callback.func = nullptr;
  b2->branch_callback.func = nullptr;
  b2->branchnosoln_callback.func = nullptr;
  b2->lazyconstraint_callback.func = nullptr;
  b2->usercut_callback.func = nullptr;
  b2->heuristic_callback.func = nullptr;
  b2->incumbent_callback.func = nullptr;
  b2->solve_callback.func = nullptr;
  // These two lose their handle too; the entries above lose only the function pointer.
  b2->node_callback = ParamCallbackClosure{};
  b2->deletenode_callback = ParamCallbackClosure{};
  return any;
}

// ---- Object list -------------------------------------------------------

void env_link_problem(ZLVENV *env, EnvListNode *node) {
  if (env == nullptr || node == nullptr || !env->list_enabled) return;
  list_append(env, node);
}

void env_unlink_problem(ZLVENV *env, EnvListNode *node) {
  if (env == nullptr || node == nullptr || !env->list_enabled) return;
  if (list_contains(env, node)) list_remove(env, node);
}

void env_move_object(ZLVENV *src, EnvListNode *node, ZLVENV *dst) {
  if (src == nullptr || node == nullptr || dst == nullptr) return;
  // An object that is not listed in src is left alone, and neither list changes.
  if (!list_contains(src, node)) return;
  list_remove(src, node);
  list_append(dst, node);
  if (node->kind == ENV_OBJ_CHILD) {
    auto *child = static_cast<ZLVENV *>(node->object);
    // The child's own record, and not a handle that stands for it, must receive the new parent.
    if (child != nullptr && child->magic == ZLVENV_MAGIC) child = child->inner;
    if (child != nullptr) child->parent = dst;
  } else {
    // Problems and other objects record the top of dst's chain, not dst itself.
    node->root_env = env_root(dst, nullptr);
  }
}

void env_move_objects_by_kind(ZLVENV *src, uint32_t kind_mask, ZLVENV *dst) {
  if (src == nullptr || dst == nullptr) return;
  EnvListNode *n = src->list_head;
  while (n != nullptr) {
    // Taken first because a move rewrites the node's links, and the walk would otherwise carry on
    // in dst's list.
    EnvListNode *next = n->next;
    // Bit k of the mask selects kind k, so a mask of 5 moves kinds 0 and 2. The range test keeps
    // the shift within 32 bits.
    if (n->kind >= 0 && n->kind < 32 && (kind_mask & (1u << n->kind)) != 0)
      env_move_object(src, n, dst);
    n = next;
  }
}

// The MIP data block holds no second problem, so each listed problem frees
// only its own search.
namespace {
constexpr int32_t kObjectKinds = 8;
// The free functions are registered at run time, so the environment can release listed objects
// without calling their code directly. The release store and acquire load make what was set up
// before registering visible to the thread that frees.
std::atomic<EnvObjectFree> object_free[kObjectKinds] = {};
std::atomic<EnvObjectFree> search_free{nullptr};

void free_listed(ZLVENV *env, int32_t kind, void *object) {
  EnvObjectFree f = kind >= 0 && kind < kObjectKinds ? object_free[kind].load(std::memory_order_acquire) : nullptr;
  // A kind with no registered function is passed over and its object is not freed.
  if (f != nullptr) f(env, object);
}
}  // namespace

void env_register_object_free(int32_t kind, EnvObjectFree func) {
  if (kind >= 0 && kind < kObjectKinds) object_free[kind].store(func, std::memory_order_release);
}

void env_register_search_free(EnvObjectFree func) { search_free.store(func, std::memory_order_release); }

void env_free_mip_searches(ZLVENV *env) {
  if (env == nullptr) return;
  EnvObjectFree f = search_free.load(std::memory_order_acquire);
  if (f == nullptr) return;
  // The nodes stay listed. The next link is read after the call, so the registered function must
  // not unlink or free the problem it is given.
  for (EnvListNode *n = env->list_head; n != nullptr; n = n->next)
    if (n->kind == ENV_OBJ_PROBLEM) f(env, n->object);
}

// ---- Destruction --------------------------------------------------------

void env_destroy(ZLVENV **envp) {
  if (envp == nullptr || *envp == nullptr) return;
  ZLVENV *env = *envp;
  // For a top-level environment this allocator lies inside the block itself, so it serves for
  // everything except the block.
  Allocator *a = env->allocator;

  if (env->parent != nullptr) {
    // A child closed on its own must not stay listed in its parent.
    if (env->parent->list_enabled && list_contains(env->parent, &env->own_node))
      list_remove(env->parent, &env->own_node);
    env->parent->merged_flags |= env->merged_flags;
    // Other threads of the parent add their waits meanwhile: atomically.
    debug_lock_wait_add(env->parent, debug_lock_wait_seconds(env));
    debug_lock_wait_reset(env);
  }
  if (env->limit_head != nullptr) callback_limits_pop(env);

  // The form workspace of the crushing operations (the presolve layer's
  // release, written out here: the environment sits below it).
  zlvsys_free(a, &env->form_workspace.values);
  zlvsys_free(a, &env->form_workspace.list);
  env->form_workspace.size = 0;

  if (env->recycler != nullptr) mempool_recycler_destroy(env, &env->recycler);
  zlvmodelasst_free(env, &env->modelasst);

  // Takes the head anew each time, because freeing one object can change the list. The node is
  // unlinked first, since it may lie in the object's memory and must not be touched after the
  // free.
  while (env->list_count != 0 && env->list_head != nullptr) {
    EnvListNode *node = env->list_head;
    list_remove(env, node);
    switch (node->kind) {
      case ENV_OBJ_PARAMSET: {
        auto *set = static_cast<ZLVPARAMSET *>(node->object);
        // The set's own free unlinks it; the node is out of the list already.
        paramset_free(env, &set);
        break;
      }
      case ENV_OBJ_CHILD: {
        auto *child = static_cast<ZLVENV *>(node->object);
        // Recursion frees the child's own objects too. Its node is off the list by now, so the
        // unlisting step there finds nothing, but its flags and lock waits still reach this
        // environment.
        env_destroy(&child);
        break;
      }
      case ENV_OBJ_PROBLEM:
      case ENV_OBJ_NETWORK:
        free_listed(env, node->kind, node->object);
        break;
      default:
        break;
    }
  }
  env->list_head = env->list_tail = nullptr;
  env->list_count = 0;

  if (env->chnl_error != nullptr) {
    for (ZLVCHNL &c : env->channels) message_channel_destroy(env, &c);
    env->chnl_error = env->chnl_warning = env->chnl_results = env->chnl_log = nullptr;
  }

  zlvsys_free(a, &env->ident_text);
  zlvsys_free(a, &env->fixed_ids);
  env->fixed_capacity = env->fixed_count = 0;
  static constexpr int kFreeOrder[] = {1, 2, 5, 3, 4, 6};
  for (int k : kFreeOrder) zlvsys_free(a, block_slot(env, k));

  zlvicu_close(env->api_converter);
  env->api_converter = nullptr;

  env->self = nullptr;
  // Releases what the state holds; the DetState itself is part of the block and goes with it.
  if (env->det != nullptr) detmt_state_free(env, env->det);

  if (env->log_file != nullptr) {
    std::fclose(env->log_file);
    env->log_file = nullptr;
  }
  zlvsys_free(a, &env->log_file_name);

  if (env->mutex != nullptr) {
    pthread_mutex_destroy(env->mutex);
    env->mutex = nullptr;
  }

  env->magic = 0;
  // Fetched before the free. The embedded allocator cannot be used here because it lies in the
  // memory being released.
  Allocator *owner = self_of(env->owner_allocator);
  void *block = env;
  zlvsys_free(owner, &block);
  *envp = nullptr;
}

int env_close(ZLVENV **envp) {
  int32_t buffers = 0;
  // Runs before the handle is looked at, so the calling thread's buffers are released even when
  // there is no environment to close.
  if (mklservice_mem_stat(&buffers) > 0) mklservice_thread_free_buffers();
  if (envp == nullptr || *envp == nullptr) return 0;
  ZLVENV *env = *envp;
  // The parameter is read only when the self link and the first block are in place, as the value
  // may lie in storage that does not exist otherwise.
  if (env->self == env && env->params1 != nullptr && get_int(env, kParamCloseFreesBlas) != 0)
    mklservice_free_buffers();
  int rc = env_check_closable(env);
  // On a nonzero code the environment stays open and the caller's handle is unchanged, though the
  // buffers may already be gone.
  if (rc != 0) return rc;
  env_destroy(envp);
  return 0;
}

extern "C" ZLVLIBAPI int ZLVEsetnamedef(ZLVCENVptr, const char *, int) { return 0; }
extern "C" ZLVLIBAPI int ZLVSEsetnamedef(ZLVCENVptr, const char *, int) { return 0; }
extern "C" ZLVLIBAPI int ZLVLEsetnamedef(ZLVCENVptr, const char *, int) { return 0; }

int env_check_closable(ZLVENV *env) { return api_check_env_lp(env, nullptr); }

namespace {
void (*error_reporter)(ZLVENV *, int) = nullptr;
}  // namespace

// One reporter serves the whole process and a later registration replaces it. It has to be in
// place before env_report_error calls through it.
void env_register_error_reporter(void (*report)(ZLVENV *, int)) { error_reporter = report; }

void env_report_error(ZLVENV *handle, int code) { error_reporter(handle, code); }
