/*
 * Owns the record behind the model-assistance warnings and carries findings from the data checks
 * to a handler. zlvmodelasst_report calls whatever function the environment's slot holds; when
 * that is zlvmodelasst_print_warning, the finding goes on to the registered writer. That writer is
 * shared by all environments, while a record belongs to the allocator of the environment that
 * created it.
 */
#include "zelvo/env/zlvmodelasst.h"

#include <atomic>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int kParamDataCheck = 1056;

ParamBlock1 *block1(ZLVENV *env) { return zlvparams_block1(env); }

// The writer of the warnings, registered by the checks when they first run.
std::atomic<ModelAsstHandler> warning_writer{nullptr};

}  // namespace

// ---- Record ---------------------------------------------------------------

int zlvmodelasst_create(ZLVENV *env, ModelAssistRecord **out) {
  *out = nullptr;
  Allocator *a = env->allocator;
  // Zeroed memory leaves both array pointers null, so the failure path below can hand a half-built
  // record to zlvmodelasst_free.
  auto *r = static_cast<ModelAssistRecord *>(zlvsys_calloc(a, 1, sizeof(ModelAssistRecord)));
  if (r == nullptr) return 1001;
  r->counters = static_cast<int64_t *>(zlvsys_calloc(a, kModelAsstIssues, sizeof(int64_t)));
  r->name_flags = static_cast<int32_t *>(zlvsys_calloc(a, 8, sizeof(int32_t)));
  if (r->counters == nullptr || r->name_flags == nullptr) {
    zlvmodelasst_free(env, &r);
    return 1001;
  }
  *out = r;
  return 0;
}

void zlvmodelasst_free(ZLVENV *env, ModelAssistRecord **record) {
  if (record == nullptr || *record == nullptr) return;
  // The arrays go first, since they are reached through the record.
  zlvsys_free(env->allocator, &(*record)->counters);
  zlvsys_free(env->allocator, &(*record)->name_flags);
  zlvsys_free(env->allocator, record);
}

int zlvmodelasst_is_active(ZLVENV *env) {
  if (env == nullptr || block1(env)->modelasst_func.func == nullptr) return 0;
  int32_t v = 0;
  zlvparams_get_int(env, kParamDataCheck, &v);
  return v == 2 ? 1 : 0;
}

int zlvmodelasst_report(ZLVENV *env, int32_t code, const void *data) {
  const ParamCallbackSlot &slot = block1(env)->modelasst_func;
  if (slot.func == nullptr) return 0;
  // The issue lives on this stack frame, so a handler must not keep the pointer after it returns.
  const ModelIssue issue{code, data};
  return reinterpret_cast<ModelAsstHandler>(slot.func)(env, &issue, slot.handle);
}

// The release store pairs with the acquire load in zlvmodelasst_print_warning: a thread that sees
// the writer also sees what was set up before registration.
void zlvmodelasst_register_writer(ModelAsstHandler writer) {
  warning_writer.store(writer, std::memory_order_release);
}

int zlvmodelasst_print_warning(ZLVENV *env, const ModelIssue *issue, void *handle) {
  // Findings come only from the checks, which register the writer first.
  ModelAsstHandler writer = warning_writer.load(std::memory_order_acquire);
  return writer != nullptr ? writer(env, issue, handle) : 0;
}
