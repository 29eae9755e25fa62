// Java native bridge: the process-wide thread-hook record that attaches the
// library's worker threads to the Java virtual machine.
#pragma once

#include <cstdint>

#include "zelvo/runtime/par.h"

namespace zjni {

// The one record; its address is handed to every environment that went
// through threadInit and never changes.
JniThreadHooks *thread_hooks();

// Calls of the attach and detach hooks so far, and of either on the first
// thread that called threadInit.
void thread_hook_counts(int64_t out[3]);

}  // namespace zjni
