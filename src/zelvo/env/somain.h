// Library start-up and shutdown, the opening of top-level environments and
// the switch to call recording.
#pragma once

#include "zelvo/env/env.h"

// Runs the one-time initialisation through the once-control and returns
// its result: 0, or 1813 when any step failed.
int env_library_init_once();

// The table set installed in new environments (null until the dispatch
// layer provides one at library start-up).
const ApiTableSet *env_normal_tables();
void env_register_normal_tables(const ApiTableSet *set);

// Entry check of closing: 1002 when the environment is not live, 1804 when
// an informational callback runs on its parent chain, else 0.
int env_check_closable(ZLVENV *env);

// For tests: the process-wide start-up state.
int env_library_shared_object_flag();
int env_library_init_result();
