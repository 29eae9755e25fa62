// Annotations: named long or double values attached to the objective, the
// columns, the rows, the special ordered sets, the indicator constraints and
// the quadratic constraints of a problem. A problem holds one set of each
// value type; every object reads as the annotation's default until a value
// is set for it.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct Allocator;

constexpr int32_t ANNOTATION_LONG = 1;
constexpr int32_t ANNOTATION_DOUBLE = 2;
constexpr int ANNOTATION_KINDS = 6;

// Value array of one object kind: entries 0 .. stored-1 hold the values of
// objects 0 .. stored-1; every later object has the default.
struct AnnotationValues {
  int32_t capacity;
  int32_t stored;
  void *values;  // int64_t or double per the value type
};

// One allocation: the record followed by its name.
struct Annotation {
  const char *name;
  int32_t type;  // ANNOTATION_LONG or ANNOTATION_DOUBLE
  union {
    int64_t l;
    double d;
  } defval;
  AnnotationValues kind[ANNOTATION_KINDS];
};

struct AnnotationSet {
  int32_t capacity;
  int32_t count;
  Annotation **annotations;
};

// Number of objects of a kind 0..5 (1 for the objective), pending cached
// additions included.
int32_t annotate_object_count(ZLVENV *env, ZLVLP *lp, int kind);

// Engine operations; the public bodies check handles, names and indices
// before calling (see the bodies).
int annotate_newlongannotation(ZLVENV *env, ZLVLP *lp, const char *name, int64_t defval);
int annotate_newdblannotation(ZLVENV *env, ZLVLP *lp, const char *name, double defval);
int annotate_dellongannotation(ZLVENV *env, ZLVLP *lp, int32_t index);
int annotate_deldblannotation(ZLVENV *env, ZLVLP *lp, int32_t index);
int annotate_dellongannotationrange(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t last);
int annotate_deldblannotationrange(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t last);
int32_t annotate_getnumlongannotations(ZLVENV *env, const ZLVLP *lp);
int32_t annotate_getnumdblannotations(ZLVENV *env, const ZLVLP *lp);
int annotate_getlongannotationindex(ZLVENV *env, const ZLVLP *lp, const char *name,
                                    int32_t *index);
int annotate_getdblannotationindex(ZLVENV *env, const ZLVLP *lp, const char *name,
                                   int32_t *index);
int annotate_getlongannotationname(ZLVENV *env, const ZLVLP *lp, int32_t index, char *buffer,
                                   int64_t bufspace, int64_t *surplus);
int annotate_getdblannotationname(ZLVENV *env, const ZLVLP *lp, int32_t index, char *buffer,
                                  int64_t bufspace, int64_t *surplus);
int annotate_getlongannotationdefval(ZLVENV *env, const ZLVLP *lp, int32_t index,
                                     int64_t *value);
int annotate_getdblannotationdefval(ZLVENV *env, const ZLVLP *lp, int32_t index, double *value);
int annotate_setlongannotations(ZLVENV *env, ZLVLP *lp, int32_t index, int kind, int32_t cnt,
                                const int32_t *indices, const int64_t *values);
int annotate_setdblannotations(ZLVENV *env, ZLVLP *lp, int32_t index, int kind, int32_t cnt,
                               const int32_t *indices, const double *values);
int annotate_getlongannotations(ZLVENV *env, ZLVLP *lp, int32_t index, int kind, int64_t *out,
                                int32_t begin, int32_t end);
int annotate_getdblannotations(ZLVENV *env, ZLVLP *lp, int32_t index, int kind, double *out,
                               int32_t begin, int32_t end);

// Deletion hooks: objects first..last of a kind are gone; or the objects
// with delstat[k] < 0 are gone and the others keep their order. A null set
// does nothing.
void annotate_delete_entries(AnnotationSet *set, int kind, int32_t first, int32_t last);
void annotate_delete_set_entries(AnnotationSet *set, int kind, const int32_t *delstat);
// Both hooks on both sets of a problem.
void annotate_problem_delete_entries(ZLVLP *lp, int kind, int32_t first, int32_t last);
void annotate_problem_delete_set_entries(ZLVLP *lp, int kind, const int32_t *delstat);

// Frees every annotation and the set; clears *set.
void annotate_set_free(Allocator *a, AnnotationSet **set);
