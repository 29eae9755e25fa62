// Invalidation of the data derived from a problem's model. Every model
// change and every optimiser calls freezer_invalidate with a change code
// (1..69) naming the kind of change; each code discards a fixed, ordered
// list of derived records.
#pragma once
#include <cstdint>

#include "zelvo.h"

// Discards the derived data that a change of kind `code` makes stale.
// Codes outside 1..69 do nothing.
void freezer_invalidate(ZLVENV *env, ZLVLP *lp, int code);

// Discards every derived record except the basis, the solution record
// itself, the pool and the model; the fixed form only when flag != 0.
void freezer_free_all(ZLVENV *env, ZLVLP *lp, int flag);

// Test hook: when set, every discard step that runs reports its name (one
// call per step, in order) before it acts. Null by default.
using FreezerTraceFunc = void (*)(void *handle, const char *step);
void freezer_set_trace(FreezerTraceFunc func, void *handle);
