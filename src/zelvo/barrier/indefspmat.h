// The sparse symmetric indefinite LDL' solver: its record, work pools,
// matrix access (the augmented system of a problem, or an explicit matrix
// of the stand-alone entry set), analysis, numeric factorisation (serial or
// on the thread team), solves and inertia.
//
// Three numberings: matrix index (columns of the problem, then row i as
// n_c + i), position (elimination order; a supernode's pivot columns are
// consecutive positions) and pivot position (the order after deferrals).
#pragma once
#include <pthread.h>

#include <cstdint>

#include "zelvo.h"
#include "zelvo/barrier/indefdependset.h"
#include "zelvo/barrier/indefgang.h"
#include "zelvo/barrier/indefsnode.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/mt.h"

struct QuarnMatrix;

struct WorkPool {
  WorkPool *prev;
  int64_t capacity;  // doubles
  int64_t used;
  double *data;
};

struct IndefAssembledMatrix {
  int32_t n;
  int32_t nsuper;
  int32_t shift_q;
  int32_t *super_of;     // [n]
  int32_t *sn_npiv;      // [nsuper]
  int32_t *sn_nrows;     // [nsuper]
  int32_t **sn_rowlist;  // [nsuper] off-diagonal rows, into sn_index
  int32_t **sn_index;    // [nsuper] pivot columns then off-diagonal rows
  double **sn_val;       // [nsuper] sn_nrows x sn_npiv lower blocks
  int32_t *index_store;
  double *value_store;
  void *mem;
};

struct IndefMatrixSource {
  IndefAssembledMatrix *assembled;
  ZLVLP *problem;
  int32_t *perm;          // the record's perm; not owned
  double *diag;           // [n] barrier diagonal by matrix index
  QuarnMatrix *explicit_matrix;
  int64_t *at_start;      // [m+1] row-wise copy of A
  int32_t *at_col;
  double *at_val;
};

struct IndefFactorTask {
  IndefSpMat *spmat;
  DetClock *clock;
  DetClock *main_clock;
  int32_t status;
  int32_t thread;
  int32_t *work;          // 4n: dst, dcol, colmap, rowmap
  int32_t nidle, ndeferred, nperturbed;
  int32_t *task_done;
  uint64_t *task_work;
  int32_t *next_account;
};

struct IndefSpMat {
  ZLVENV *env;
  int32_t n;
  int32_t nsuper;
  int32_t nidle_updates, nperturbed, ndeferred;
  double anorm;
  double *offsum;
  double offsum_max;
  int32_t *super_of;
  int32_t *perm;
  int32_t *pivcol;
  int32_t *pivpos;
  double *diag_static;
  double *diag;
  int32_t diag_valid;
  double *posacc, *negacc;
  IndefSupernode **sn;
  double pivot_tol;
  double pivot_tol2;
  int32_t *lrows;
  uint8_t *pivkind;
  double *dinv;
  double *dinv_off;
  int32_t pending_raises;
  int32_t norm_state;
  int32_t shift_q;
  IndexSet **tsets;
  IndexSet **tsets2;
  int32_t *sn_ld, *sn_npiv;
  double **sn_l;
  int32_t *sn_pos, *sn_kindpos;
  int64_t *sn_rowoff;
  IndefMatrixSource *source;
  WorkPool **pools;
  int32_t nthreads;
  MtTask *thread_slots;
  pthread_mutex_t *mutex;
  IndefFactorTask *threads;
  pthread_mutex_t *sn_mutex;
  int32_t ntasks;
  int32_t *task_first, *task_last;
  int32_t task_next;
  uint8_t *sn_done;
  // With the serial run on a record of several threads: 1 where the plan
  // gives supernode s a gang of helpers for its dense kernels.
  uint8_t *sn_gang;
  int32_t team_used;  // 1 when the last factorisation ran on the thread team
  // Form of the threaded run: 0 (the record's own) the team with one
  // supernode per task; tests and benchmarks may set 1 the task plan on the
  // team whenever it has two tasks or more, 2 the task plan with the choice
  // between the team and the serial run, 3 the serial run on the calling
  // thread alone.
  int32_t team_mode;
  // Pivots of a square front whose trailing updates are delayed and applied
  // together (tests and benchmarks set it): 0 the default width, 1 every
  // pivot's update at once.
  int32_t panel_width;
  // The gang splitting the dense kernels of the supernode being factored
  // (null outside such a supernode), and the number of supernodes the last
  // factorisation factored with one.
  IndefGang *gang;
  int32_t gang_sections;
  int32_t serial_run;  // 1 while a serial factorisation runs on the record
  // The threaded run's choice kept from an earlier factorisation of the
  // same structure: 0 none, 1 the serial run, 2 the team on the stored
  // tasks; plan_mode is the team_mode it was made for. Any plan gives the
  // same factor, so a kept one only has to be cheap to follow; it is
  // dropped when the supernodes or their update lists change.
  int32_t plan_state;
  int32_t plan_mode;
  // Allocation groups.
  void *group_n;      // the n-sized and per-thread arrays
  void *group_sn;     // the per-supernode solve arrays
  void *group_task;   // task_first, task_last, sn_done, sn_gang
  int32_t nmutex;     // entries of sn_mutex
  int32_t sn_cap;     // entries of sn
};

// ---- record and pools ----
int indefspmat_alloc(ZLVENV *env, IndefSpMat **handle, int32_t n, int32_t nsuper);
int indefspmat_create(ZLVENV *env, IndefSpMat **handle, int32_t n, int32_t nsuper,
                      const int32_t *npiv, const int32_t *nrows, int32_t withq);
void indefspmat_free(ZLVENV *env, IndefSpMat **handle);
int indefspmat_pool_new(ZLVENV *env, WorkPool **slot, int64_t capacity);
int indefspmat_pool_take(ZLVENV *env, IndefSpMat *sp, double **out, int64_t count, int32_t thread);
void indefspmat_pool_release(IndefSpMat *sp, int64_t count, int32_t thread);
int indefspmat_pool_reset(ZLVENV *env, WorkPool **slot);
// Reallocates the per-supernode solve arrays and the task list for the
// current nsuper (after supernodes were merged).
int indefspmat_resize_supernode_arrays(ZLVENV *env, IndefSpMat *sp);

inline int32_t indefspmat_get_norm_state(const IndefSpMat *sp) { return sp->norm_state; }
inline void indefspmat_set_norm_state(IndefSpMat *sp, int32_t s) { sp->norm_state = s; }
inline void indefspmat_invalidate_diagonal(IndefSpMat *sp) { sp->diag_valid = 0; }
inline void indefspmat_set_pivot_tol(IndefSpMat *sp, double v) { sp->pivot_tol = v; }
inline void indefspmat_set_pivot_tol2(IndefSpMat *sp, double v) { sp->pivot_tol2 = v; }

// ---- matrix access and analysis ----
int indefspmat_transpose_a(ZLVENV *env, IndefMatrixSource *src);
int indefspmat_build_tree_rec(ZLVENV *env, IndefSpMat *sp, int32_t mode);
int indefspmat_build_tree(ZLVENV *env, int32_t nsuper, IndefSupernode **sn, int32_t *super_of,
                          int32_t mode);
int indefspmat_copy_update_lists(ZLVENV *env, IndefSpMat *sp);
int indefspmat_assemble(ZLVENV *env, IndefSpMat *sp);
void indefspmat_assemble_column(const IndefMatrixSource *src, double *column, int32_t j,
                                const int32_t *map, int32_t withq, DetClock *clock);
double indefspmat_get_entry(const IndefMatrixSource *src, int32_t a, int32_t b, int32_t withq,
                            DetClock *clock);
void indefspmat_compute_norms(ZLVENV *env, IndefSpMat *sp, int *status);
// Fills the cached diagonal (position order) from the source and marks it
// valid; returns the work done.
uint64_t indefspmat_refresh_diag(IndefSpMat *sp);
int indefspmat_multiply(ZLVENV *env, IndefSpMat *sp, const double *v, double *w);
int indefspmat_multiply_extended(ZLVENV *env, const IndefMatrixSource *src, const double *v,
                                 long double *w, int32_t withq);
// Order N of the matrix the source describes.
int32_t indefspmat_source_order(const IndefMatrixSource *src);

// ---- numeric factorisation ----
int indefspmat_factor(ZLVENV *env, IndefSpMat *sp);
void indefspmat_factor_task(MtThread *member, void *arg);
int indefspmat_assemble_front(ZLVENV *env, IndefSpMat *sp, int32_t j, const int32_t *perm,
                              int32_t *scratch, int32_t thread);
// Work storage of the updates that one thread runs in a factorisation: it
// grows to the largest update and is freed by the driver at the end, so an
// update allocates only when it needs more than any before it.
struct IndefUpdateScratch {
  char *mem = nullptr;
  uint64_t bytes = 0;
};
void indefspmat_update_scratch_free(ZLVENV *env, IndefUpdateScratch *scratch);

// scratch may be null: the update then allocates its work storage and frees
// it before returning.
// With a gang, a large product is split into blocks of the update's
// columns (the same factor and charge as on one thread).
int indefspmat_update_from(ZLVENV *env, const IndefSupernode *u, int32_t N, int32_t p, int32_t nt,
                           const int32_t *tcols, int32_t lo, int32_t last, double *front,
                           int32_t *dst, int32_t *dcol, const int32_t *colmap,
                           const int32_t *rowmap, double *posacc, double *negacc, int32_t *nidle,
                           IndefUpdateScratch *scratch = nullptr, IndefGang *gang = nullptr);

// ---- solves and inertia ----
void indefspmat_to_position_order(const IndefSpMat *sp, const double *in, double *out,
                                  DetClock *clock);
void indefspmat_from_position_order(const IndefSpMat *sp, const double *in, double *out,
                                    DetClock *clock);
void indefspmat_solve_l(const IndefSpMat *sp, const double *in, double *out, DetClock *clock);
void indefspmat_solve_d(const IndefSpMat *sp, double *x, DetClock *clock);
void indefspmat_solve_lt(const IndefSpMat *sp, double *y, double *out, DetClock *clock);
int indefspmat_solve(ZLVENV *env, IndefSpMat *sp, double *v);
int indefspmat_solve_refined(ZLVENV *env, IndefSpMat *sp, const double *b, double *x,
                             double *rmax, double *rsum, double *relres);
void indefspmat_inertia(ZLVENV *env, const IndefSpMat *sp, int32_t *pos, int32_t *neg,
                        int32_t *zer);
