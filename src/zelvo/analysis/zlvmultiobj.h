// The objective set of a problem: objective 0 is the problem's own
// objective (its coefficients and offset live in the model), objectives 1
// and up are secondary objectives with sparse coefficients sorted by
// column. Every objective has an offset, a blending weight, a priority, an
// absolute and a relative degradation tolerance and an optional name.
//
// A problem without a set reads as one default objective; the set is
// created by the first change that needs it. The records are the
// problem's data (model/load.h).
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/model/load.h"

struct Allocator;
struct DetClock;
struct SavWriter;
struct SavReader;

// The default objective: weight 1, file row -1, everything else zero.
extern const ObjectiveRecord defobj;

// Construction and release.
int zlvmultiobj_new(ZLVENV *env, ObjectiveSet **out, int32_t count);
void zlvmultiobj_free(ZLVENV *env, ObjectiveSet **set);
// Registers the problem's analysis slot (objective sets, multi-objective
// solve state, conflict block) with the model layer; called when one of
// these records is made.
void zlvmultiobj_register_slot();
// A set of count objectives from arrays: objective 0 takes only the
// attributes of entry 0; objective c >= 1 the entries begins[c] ..
// begins[c+1]-1, sorted by column, repeated columns summed and zeros
// dropped. Null attribute arrays leave the defaults; names may be null (no
// names) or hold count entries (null or empty: no name). 0 or 1001.
int zlvmultiobj_build(ZLVENV *env, ObjectiveSet **out, int32_t count, const int64_t *begins,
                      const int32_t *ind, const double *val, const double *offsets,
                      const double *weights, const int32_t *priorities, const double *abstols,
                      const double *reltols, const char *const *names);
void zlvmultiobj_free_secondary(ZLVENV *env, ObjectiveSet *set);
int zlvmultiobj_clone(ZLVENV *env, ObjectiveSet **out, const ObjectiveSet *src, int32_t max);
// 1 when exactly one set is absent or the names differ, else 0.
int zlvmultiobj_differ(const ObjectiveSet *a, const ObjectiveSet *b);
// The problem's set, created with one default objective when absent.
int zlvmultiobj_ensure(ZLVENV *env, ZLVLP *lp, ObjectiveSet **out);

// Moves count, records and names into the set (clearing the sources), or
// out of it (leaving it empty).
void zlvmultiobj_attach(ObjectiveSet *set, int32_t count, ObjectiveRecord **records,
                        char ***names);
void zlvmultiobj_detach(ObjectiveSet *set, int32_t *count, ObjectiveRecord **records,
                        char ***names);

// Reading.
int32_t zlvmultiobj_count(ZLVENV *env, const ZLVLP *lp);
int32_t zlvmultiobj_size(const ObjectiveSet *set);
ObjectiveRecord *zlvmultiobj_objective(ObjectiveSet *set, int32_t i);
// Stored coefficients of objectives 1 and up.
int64_t zlvmultiobj_total_nonzeros(const ObjectiveSet *set);
int32_t zlvmultiobj_num_priorities(ZLVENV *env, const ZLVLP *lp);
int32_t zlvmultiobj_set_num_priorities(const ObjectiveSet *set);
int zlvmultiobj_is_multiobj(const ZLVLP *lp);
int zlvmultiobj_is_multiobj_pair(ZLVENV *env, const ZLVLP *lp);
int zlvmultiobj_has_names(const ObjectiveSet *set);
const char *zlvmultiobj_name(const ObjectiveSet *set, int32_t i);
int32_t zlvmultiobj_index_by_name(ZLVENV *env, const ObjectiveSet *set, const char *name);
int64_t zlvmultiobj_max_name_length(const ObjectiveSet *set, int32_t first, int32_t last);
void zlvmultiobj_free_names(ZLVENV *env, ObjectiveSet *set);
// Attributes of objective i (no check); null outputs are skipped.
void zlvmultiobj_get_fields(const ObjectiveSet *set, int32_t i, double *offset, double *weight,
                            int32_t *priority, double *abstol, double *reltol);

// Names and coefficients.
int zlvmultiobj_set_names(ZLVENV *env, ObjectiveSet *set, int32_t n, const int32_t *indices,
                          const char *const *names);
int zlvmultiobj_append_coef(ZLVENV *env, ObjectiveRecord *rec, int32_t *capacity, int32_t col,
                            double value);
void zlvmultiobj_free_index(ZLVENV *env, ObjectiveRecord *rec);
// Sorts each secondary objective's entries by column and drops exact zeros.
void zlvmultiobj_normalise(ObjectiveSet *set);
// Drops entries of secondary objectives below threshold in magnitude (exact
// zeros for 0; nothing for a negative or NaN threshold).
void zlvmultiobj_drop_small(ObjectiveSet *set, DetClock *clock, double threshold);

// Column upkeep of the secondary objectives.
void zlvmultiobj_remap_columns(ZLVENV *env, ZLVLP *lp, const int32_t *map);
void zlvmultiobj_delete_column_range(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t last);
// Every column index j becomes perm[j]; entries are sorted again.
void zlvmultiobj_permute_columns(ZLVENV *env, ObjectiveSet *set, const int32_t *perm);

// Bodies of the callable operations.
int zlvmultiobj_setnumobjs(ZLVENV *env, ZLVLP *lp, int32_t n);
int zlvmultiobj_setobj(ZLVENV *env, ZLVLP *lp, int32_t objind, int32_t cnt, const int32_t *ind,
                       const double *val, double offset, double weight, int32_t priority,
                       double abstol, double reltol, const char *name);
int zlvmultiobj_chgattribs(ZLVENV *env, ZLVLP *lp, int32_t objind, double offset, double weight,
                           int32_t priority, double abstol, double reltol, const char *name);

// Queries.
// routine names the caller's export in the range messages.
int zlvmultiobj_getobj(ZLVENV *env, ZLVLP *lp, const char *routine, int32_t objind, double *coef,
                       int32_t begin, int32_t end, double *offset, double *weight,
                       int32_t *priority, double *abstol, double *reltol);
int zlvmultiobj_getname(ZLVENV *env, ZLVLP *lp, int32_t objind, char *buffer, int64_t space,
                        int64_t *surplus);
int zlvmultiobj_getindex(ZLVENV *env, ZLVLP *lp, const char *name, int32_t *index);
int zlvmultiobj_getobjval(ZLVENV *env, ZLVLP *lp, int32_t objind, double *value);
int zlvmultiobj_getobjvalbypriority(ZLVENV *env, ZLVLP *lp, int32_t priority, double *value);
int32_t zlvmultiobj_getnumsolves(ZLVENV *env, const ZLVLP *lp);
// The multi-objective optimiser: levels by priority, highest first; sets
// holds one parameter set per level (entries and the array may be null).
// Numbers a blended level cannot be built from, checked before the levels
// are solved whatever the data-check setting: a NaN weight, tolerance,
// secondary offset or coefficient fails with 1225, an infinite one with 1233
// (printed, returned negated).
int zlvmultiobj_check_solve_data(ZLVENV *env, const ObjectiveSet *set);
int zlvmultiobj_optimize(ZLVENV *env, ZLVLP *lp, const ZLVCPARAMSETptr *sets);
// Frees the state a multi-objective solve left on the problem.
void zlvmultiobj_free_data(ZLVENV *env, ZLVLP *lp);
// Every objective's value at x (one entry per column) into values (count
// entries) when given; with blended, priorities (ascending, distinct) and
// blended[k], the weighted sum of the objectives of priority priorities[k].
// 0 or 1001.
int zlvmultiobj_objective_values(ZLVENV *env, ZLVLP *lp, const double *x, double *values,
                                 int32_t *priorities, double *blended);
// Information item code of solve record solve; getter 'i' int, 'l' long,
// 'd' double, 'c' count, 'm' dimension, by the item kinds each serves.
int zlvmultiobj_getinfo(ZLVENV *env, const ZLVLP *lp, int32_t solve, int32_t code, char getter,
                        void *out);

// The [APPLICATION 33] section of SAV files: written only for a
// multi-objective problem; read when it is the next element, the objective
// name section's name (may be null) naming objective 0. The problem's set
// is replaced only when the read succeeds.
int zlvmultiobj_write_sav(SavWriter *w, ZLVLP *lp);
int zlvmultiobj_read_sav(SavReader *r, ZLVLP *lp, const char *objname);
