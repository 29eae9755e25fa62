// Sparse vectors: a packed (index, value) list, and a dense vector with a
// list of its possibly nonzero positions. Every loop charges its work to
// the caller's tick counter.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;

// Packed sparse vector; entries 0 .. count-1 are valid. The extended
// variant keeps 80-bit reals in 16-byte slots in `values`.
struct SparseVec {
  int32_t count;
  int32_t *indices;
  double *values;
};

// Dense vector of dim values with the list of positions that may be
// nonzero; nnz == -1 means the list is not valid.
struct DenseIndexedVec {
  int32_t dim;
  int32_t nnz;
  int32_t *indices;
  double *values;
};

// ---- DenseIndexedVec storage and bookkeeping ----
int64_t sparse_dvec_bytes(int32_t n);
void sparse_dvec_attach(DenseIndexedVec *v, void *block, int32_t dim);
int sparse_dvec_alloc(ZLVENV *env, DenseIndexedVec *v, int32_t dim);
void sparse_dvec_free(ZLVENV *env, DenseIndexedVec *v);
void sparse_dvec_clear(DenseIndexedVec *v, DetClock *clock);
void sparse_dvec_set(DenseIndexedVec *v, int32_t p, double x);
void sparse_dvec_list_range(DenseIndexedVec *v, int32_t lo, int32_t hi, DetClock *clock);
int32_t sparse_dvec_partition_by_flag(DenseIndexedVec *v, const int32_t *flag, DetClock *clock);

// ---- DenseIndexedVec arithmetic (y has at least dim entries) ----
double sparse_dvec_sumsq(const DenseIndexedVec *v, DetClock *clock);
double sparse_dvec_maxabs(const DenseIndexedVec *v, DetClock *clock);
void sparse_dvec_axpy_into(double *y, const DenseIndexedVec *v, DetClock *clock, double x);
void sparse_dvec_add_into(double *y, const DenseIndexedVec *v, DetClock *clock);
void sparse_dvec_add_abs_into(double *y, const DenseIndexedVec *v, DetClock *clock);
void sparse_dvec_copy_to_dense(double *y, const DenseIndexedVec *v, DetClock *clock);
void sparse_dvec_scale(DenseIndexedVec *v, DetClock *clock, double x);
double sparse_dvec_dot_dense(const DenseIndexedVec *v, const double *y, DetClock *clock);

// ---- SparseVec storage and bookkeeping ----
int64_t sparse_vec_bytes(int32_t n);
int64_t sparse_vec_bytes_ext(int32_t n);
void sparse_vec_attach(SparseVec *v, void *block, int32_t capacity);
void sparse_vec_attach_ext(SparseVec *v, void *block, int32_t capacity);
int sparse_vec_alloc(ZLVENV *env, SparseVec *v, int32_t capacity);
void sparse_vec_free(ZLVENV *env, SparseVec *v);
void sparse_vec_reset(SparseVec *v);
void sparse_vec_reset_ext(SparseVec *v);
void sparse_vec_set_unit(SparseVec *v, int32_t index);
void sparse_vec_append(SparseVec *v, int32_t index, double x);
void sparse_vec_remove_at(SparseVec *v, int32_t k);
void sparse_vec_copy(SparseVec *dst, const SparseVec *src, DetClock *clock);

// ---- SparseVec arithmetic (y indexed by the entries' indices) ----
void sparse_vec_scale(SparseVec *v, DetClock *clock, double x);
double sparse_vec_sumsq(const SparseVec *v, DetClock *clock);
double sparse_vec_maxabs(const SparseVec *v, DetClock *clock);
double sparse_vec_maxabs_ext(const SparseVec *v, DetClock *clock);
int32_t sparse_vec_max_index(const SparseVec *v, DetClock *clock);
double sparse_vec_dot_dense(const SparseVec *v, const double *y, DetClock *clock);
void sparse_vec_scatter(double *y, const SparseVec *v, DetClock *clock);
void sparse_vec_add_into(double *y, const SparseVec *v, DetClock *clock);
void sparse_vec_axpy_into(double *y, const SparseVec *v, DetClock *clock, double x);
void sparse_vec_axpy_into_ext(long double *y, const SparseVec *v, DetClock *clock, double x);
double sparse_vec_drop_small(SparseVec *v, double *min_kept, DetClock *clock, double tol);
void sparse_vec_delete_range(SparseVec *v, int32_t lo, int32_t hi, DetClock *clock);
void sparse_vec_remap(SparseVec *v, const int32_t *map1, const int32_t *map2, DetClock *clock);
