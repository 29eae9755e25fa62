// Term values of the grammar LP reader.
#include "zelvo/fileio/zlvlpterm.h"

#include "zelvo/fileio/zlvlpmem.h"

// Builds and frees the coefficient-and-name values that the parser passes on, singly or in pairs.
// A term owns its copied name, and a pair takes over the terms given to it. Freeing the pair
// therefore ends the life of both terms.
LpTermValue *zlvlpterm_create(Allocator *a, const char *text, int64_t length, double coef) {
  if (length < 0 || (text == nullptr && length > 0)) return nullptr;
  auto *t = static_cast<LpTermValue *>(zlvlpmem_alloc(a, sizeof(LpTermValue)));
  if (t == nullptr) return nullptr;
  t->name = zlvlpmem_strndup(a, length > 0 ? text : "", static_cast<size_t>(length));
  if (t->name == nullptr) {
    zlvlpmem_free(a, t);
    return nullptr;
  }
  t->coef = coef;
  t->length = length;
  return t;
}

void zlvlpterm_free(Allocator *a, LpTermValue *t) {
  if (t == nullptr) return;
  zlvlpmem_free(a, t->name);
  zlvlpmem_free(a, t);
}

LpTermPair *zlvlpterm_pair_create(Allocator *a, LpTermValue *first, LpTermValue *second) {
  auto *p = static_cast<LpTermPair *>(zlvlpmem_alloc(a, sizeof(LpTermPair)));
  // On failure the two terms still belong to the caller.
  if (p == nullptr) return nullptr;
  p->first = first;
  p->second = second;
  return p;
}

void zlvlpterm_pair_free(Allocator *a, LpTermPair *p) {
  if (p == nullptr) return;
  if (p->second != p->first) zlvlpterm_free(a, p->second);
  zlvlpterm_free(a, p->first);
  zlvlpmem_free(a, p);
}
