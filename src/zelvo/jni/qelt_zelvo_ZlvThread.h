// Java native bridge: the process-wide thread-hook record that attaches the
// library's worker threads to the Java virtual machine.
#pragma once

#include "zelvo/runtime/par.h"

namespace zjni {

// The one record; its address is handed to every environment that went
// through threadInit and never changes.
JniThreadHooks *thread_hooks();

}  // namespace zjni
