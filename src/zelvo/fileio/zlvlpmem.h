// Memory of the LP readers: wrappers over the reader's auto-clean allocator
// for short-lived token values, the one growth rule of the reader stores
// (1.2 x capacity + 100), and the record the grammar reader's scanner,
// actions and entry share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zelvo.h"

struct Allocator;
struct LpVarInfo;
struct LpLinInfo;
struct LpQuadInfo;
struct LpPwlPoints;
struct LpPwlMat;
struct ReaderRowSet;
struct QConstrBlock;

// Calls the allocator's own slots; null when memory runs out.
void *zlvlpmem_alloc(Allocator *a, size_t size);
void *zlvlpmem_realloc(Allocator *a, void *p, size_t size);
void zlvlpmem_free(Allocator *a, void *p);
char *zlvlpmem_strdup(Allocator *a, const char *text);
// The first n bytes of text and a terminator.
char *zlvlpmem_strndup(Allocator *a, const char *text, size_t n);

// Next capacity of a store: 1.2 x capacity + 100 in double precision,
// capped at limit. 0 with *next set, or 1012 when it would not grow.
int zlvlpmem_next_capacity(int64_t capacity, int64_t limit, int64_t *next);
// Resizes *array (environment's allocator) from old_count to new_count
// elements of elem_size bytes; with zero_fill the new elements are zeroed.
// 0, or 1001 with *array unchanged.
int zlvlpmem_resize(ZLVENV *env, void **array, size_t elem_size, int64_t old_count,
                    int64_t new_count, int zero_fill);

// Sections of the parse state.
enum : int32_t {
  LPPARSE_BEFORE_CONSTRAINTS = -1,
  LPPARSE_CONSTRAINTS = 0,
  LPPARSE_LAZY = 1,
  LPPARSE_USER_CUTS = 2,
};

// What the grammar reader's scanner, actions and entry share during one read.
struct LpParseState {
  int32_t section;          // LPPARSE_*
  int32_t error;            // 0, or the error that ends the parse (negative once reported)
  LpVarInfo *columns;
  ReaderRowSet *rows;       // constraints, letter 'c'
  char *pending_name;       // label of the item being read (environment's allocator), or null
  ReaderRowSet *sos;        // special ordered sets, letter 's'
  LpLinInfo *terms;
  LpQuadInfo *quad_terms;
  int32_t q_count;          // quadratic objective, filled when the objective ends
  int32_t *q_first;
  int32_t *q_second;
  double *q_values;
  LpPwlPoints *points;
  LpPwlMat *pwl;
  ZLVENV *env;
  ZLVFILE *stream;
  int32_t *obj_sense;       // the caller's destinations
  double *obj_constant;
  char **obj_name;
  ReaderRowSet **user_cuts;         // letter 'u'
  ReaderRowSet **lazy_constraints;  // letter 'l'
  QConstrBlock **quad_constraints;
  ReaderRowSet **indicators;        // letter 'i'
  int32_t fatal;
  void *fatal_jump;         // the scanner's fatal exit, as the scanner keeps it
  char fatal_message[128];
  Allocator *scratch;       // the reader's auto-clean allocator
};

// zlvlpmem_resize on every array given, in order; stops at the first failure.
template <class... Ts>
int zlvlpmem_resize_all(ZLVENV *env, int64_t old_count, int64_t new_count, int zero_fill,
                        Ts **...arrays) {
  int s = 0;
  ((s = s != 0 ? s
               : zlvlpmem_resize(env, reinterpret_cast<void **>(arrays), sizeof(Ts), old_count,
                                 new_count, zero_fill)),
   ...);
  return s;
}

// The next capacity of a 32-bit store under the growth rule and the resize
// of its arrays; *capacity is raised only when every array was enlarged.
template <class... Ts>
int zlvlpmem_grow_all(ZLVENV *env, int32_t *capacity, int zero_fill, Ts **...arrays) {
  int64_t next = 0;
  int s = zlvlpmem_next_capacity(*capacity, INT32_MAX, &next);
  if (s == 0) s = zlvlpmem_resize_all(env, *capacity, next, zero_fill, arrays...);
  if (s == 0) *capacity = static_cast<int32_t>(next);
  return s;
}
