// Indicator head of the grammar LP reader: the condition variable, whether
// it is complemented, and the arrow kind.
#pragma once

#include <cstdint>

struct Allocator;

struct LpIndicatorHead {
  char *name;         // terminated copy
  int64_t length;
  int32_t complemented;
  int32_t kind;       // 1 "->", 2 "<-", 3 "<->"
};

// Null when memory runs out.
LpIndicatorHead *zlvlpind_create(Allocator *a, const char *text, int64_t length,
                                 int32_t complemented, int32_t kind);
void zlvlpind_free(Allocator *a, LpIndicatorHead *head);
