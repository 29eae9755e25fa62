/*
 * Answers for dispatchers without a usable environment or slot: it reports the unsupported call,
 * finds an environment from a handle, or looks up an error text by code alone.
 */
#include "zelvo/api/dispatch_support.h"

#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"

void api_report_empty_slot(const ZLVENV *env) {
  // The reporter takes a mutable environment.
  env_report_error(const_cast<ZLVENV *>(env), ZLV_UNSUPPORTED);
}

ZLVENV *api_problem_env(const void *problem) {
  if (!problem) return nullptr;
  const EnvListNode *node = static_cast<const EnvListNode *>(problem);
  if (node->object != problem) return nullptr;
  return node->root_env;
}

ZLVENV *api_channel_env(const ZLVCHNL *channel) {
  return channel ? channel->env : nullptr;
}

char *api_errtext_noenv(int code, char *buffer) {
  if (code < 1 || code > 99999 || !buffer) return nullptr;
  return error_getstring(code, buffer);
}
