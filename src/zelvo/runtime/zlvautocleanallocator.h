// Auto-clean allocator: remembers every block it hands out so that all of
// them can be released in one call. Lives on the stack of one routine and
// is used by one thread.
#pragma once
#include "zelvo/runtime/zlvallocator.h"

void zlvautocleanallocator_init(Allocator *a, Allocator *parent);
// Frees every block still held; the allocator can be used again afterwards.
void zlvautocleanallocator_free_all(Allocator *a);
// 1 when a is null or holds no block, else 0.
int zlvautocleanallocator_is_empty(const Allocator *a);
