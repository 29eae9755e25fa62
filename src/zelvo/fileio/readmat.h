// What a model reader delivers: growable row sets in compressed row form
// (rows, cuts, objectives, indicator rows, special ordered sets) and the one
// record every reader fills and the problem builder loads.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct NameSet;
struct ObjectiveSet;
struct QConstrBlock;

// Row-set kinds.
enum : int32_t {
  READMAT_KIND_ROWS = 0,        // rows, cuts or objectives
  READMAT_KIND_INDICATORS = 1,  // indicator rows
  READMAT_KIND_SOS = 2,         // special ordered sets
};

struct ReaderRowSet {
  int32_t row_count;
  int64_t nz_count;
  int64_t *row_starts;     // [row_capacity + 1]
  int32_t *col_indices;    // [nz_capacity]
  double *values;          // [nz_capacity]
  char *senses;            // kinds 0 and 1
  double *rhs;             // kinds 0 and 1
  int32_t *ind_columns;    // kind 1
  int32_t *ind_codes;      // kind 1: <= 0 complemented, |code| the indicator kind
  double *ind_values;      // kind 1, zero unless set
  char *sos_types;         // kind 2
  int32_t kind;
  NameSet *names;
  int32_t row_capacity;
  int64_t nz_capacity;
  int32_t mark;            // for the reader's own use
  int32_t *obj_priorities; // kind 0
  double *obj_weights;
  double *obj_abstols;
  double *obj_reltols;
  double *obj_offsets;
};

// New set with room for the given rows and entries (0 or less: 1); names
// default to `prefix` and the row number. Null with *status 1001 on failure.
ReaderRowSet *readmat_create_rowset(ZLVENV *env, int32_t row_capacity, int64_t nz_capacity,
                                    int32_t prefix, int32_t kind, int *status);
// Row capacity x 1.2 + 100; 1012 when it cannot grow, 1001 out of memory.
void readmat_grow_rows(ZLVENV *env, ReaderRowSet *set, int *status);
// Entry capacity x 1.2 + 100; *index_pos / *value_pos receive the addresses
// of entry nz_count (either may be null).
void readmat_grow_entries(ZLVENV *env, ReaderRowSet *set, int32_t **index_pos,
                          double **value_pos, int *status);
// Sums repeated columns within each row into the first entry of that column.
int readmat_merge_duplicates(ZLVENV *env, ReaderRowSet *set, int32_t col_count);
// Hands out the fields whose references are given (arrays are detached),
// frees the rest and clears *set.
void readmat_release_rowset(ZLVENV *env, ReaderRowSet **set, int32_t *row_count,
                            int64_t *nz_count, int64_t **row_starts, int32_t **col_indices,
                            double **values, char **senses, double **rhs,
                            int32_t **ind_columns, int32_t **ind_codes, double **ind_values,
                            char **sos_types, NameSet **names, int32_t *row_capacity,
                            int64_t *nz_capacity);
// Frees the set with everything it holds and clears *set; null is accepted.
void readmat_free_rowset(ZLVENV *env, ReaderRowSet **set);

// One piecewise-linear constraint as read.
struct PwlRecord {
  char name[256];
  char x_col_name[256];
  char y_col_name[256];
  int32_t ordinal;
  double slope_before;
  double slope_after;
  double *x_points;  // [point_count], owned
  double *y_points;
  int32_t point_count;
};

// The whole model as a reader read it; owned by the builder once the reader
// returns. Arrays come from the environment's allocator.
struct ReaderOutput {
  int32_t col_count;
  int32_t row_count;
  int32_t obj_sense;
  double *obj_coefs;
  double obj_offset;
  double *rhs;
  char *senses;
  int64_t *col_starts;   // [col_count + 1]
  int32_t *col_lengths;
  int32_t *row_indices;
  double *values;
  double *lower_bounds;
  double *upper_bounds;
  double *range_values;  // or null
  char **col_names;      // pointers into col_name_store, or null
  char *col_name_store;
  char **row_names;
  char *row_name_store;
  int32_t col_capacity;  // start capacities in, reported sizes out
  int32_t row_capacity;
  int64_t nz_capacity;
  int64_t col_name_bytes;
  int64_t row_name_bytes;
  char *col_types;       // or null
  int32_t sos_count;
  int64_t sos_nz;
  char *sos_types;
  int64_t *sos_starts;
  int32_t *sos_members;
  double *sos_weights;
  NameSet *sos_names;
  int64_t *q_starts;     // or null: q_values is then a diagonal
  int32_t *q_lengths;
  int32_t *q_indices;
  double *q_values;
  int64_t q_nz;
  ReaderRowSet *user_cuts;
  ReaderRowSet *lazy_constraints;
  QConstrBlock *quad_constraints;
  ReaderRowSet *indicators;
  int32_t pwl_count;
  PwlRecord *pwl_records;
  ObjectiveSet *objectives;
  int32_t *basis_col_status;
  int32_t *basis_row_status;
  char *problem_name;    // char[256] each, or null
  char *rhs_name;
  char *range_name;
  char *bound_name;
  // Rows of type N other than the objective (legacy binary files only).
  int32_t free_row_count;
  int64_t *free_row_starts;
  int32_t *free_row_lengths;
  int32_t *free_row_indices;
  double *free_row_values;
  double *free_row_rhs;
  char *free_row_senses;
  char **free_row_names;
  char *free_row_name_store;
  int32_t free_row_capacity;
  int64_t free_row_nz;
  int64_t free_row_name_bytes;
  void *legacy_sos_extra;
  // Legacy binary files: the header's format version is 920 or more.
  int32_t extension_flag;
};

// A model reader: fills `out` from the stream; on failure it leaves nothing
// in `out` that readmat_free_output would not free.
typedef int (*ReaderFunction)(ZLVENV *env, const char *file_name, ZLVFILE *stream,
                              ReaderOutput *out);

// Frees every array, set and record held by the output and zero-fills it.
void readmat_free_output(ZLVENV *env, ReaderOutput *out);
