// Helpers of the generated dispatchers: slot lookup and the answers of a
// dispatcher that finds no environment or an empty slot.
#pragma once

#include "zelvo.h"
#include "zelvo/api/apitables.h"
#include "zelvo/env/env.h"

// Status of an empty slot: "Attempt to invoke unsupported operation".
constexpr int ZLV_UNSUPPORTED = 1811;

// The slot of a table set, or null when the set, its group table or the
// slot is empty.
template <class T, class F>
inline F api_slot(const ApiTableSet *set, const T *ApiTableSet::*group,
                  F T::*slot) {
  if (!set) return nullptr;
  const T *table = set->*group;
  return table ? table->*slot : nullptr;
}

// Reports 1811 once on the environment's error channel and returns value.
void api_report_empty_slot(const ZLVENV *env);
template <class R>
inline R api_report_unsupported(const ZLVENV *env, R value) {
  api_report_empty_slot(env);
  return value;
}

// Root environment of a problem handle whose first word names the problem
// itself; null for any other handle.
ZLVENV *api_problem_env(const void *problem);

// Owner of a message channel, or null.
ZLVENV *api_channel_env(const ZLVCHNL *channel);

// The error line of a code written without an environment: null for a
// code outside 1..99999 or without a text.
char *api_errtext_noenv(int code, char *buffer);
