// Term values of the grammar LP reader: a coefficient with a variable
// name, and a pair of them for a quadratic product or square. They live in
// the reader's auto-clean allocator.
#pragma once

#include <cstdint>

struct Allocator;

struct LpTermValue {
  double coef;
  char *name;        // terminated copy
  int64_t length;
};

struct LpTermPair {
  LpTermValue *first;
  LpTermValue *second;  // the same pointer as first for a square
};

// Copies the first length bytes of text; null when memory runs out.
LpTermValue *zlvlpterm_create(Allocator *a, const char *text, int64_t length, double coef);
void zlvlpterm_free(Allocator *a, LpTermValue *term);
LpTermPair *zlvlpterm_pair_create(Allocator *a, LpTermValue *first, LpTermValue *second);
// Frees both terms, a shared one once, and the pair.
void zlvlpterm_pair_free(Allocator *a, LpTermPair *pair);
