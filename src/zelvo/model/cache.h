// The change cache of a problem: pending new columns, rows, matrix entries
// and quadratic objective entries, collected in growable arrays and moved
// into the column-wise model in bulk by the flush. The synchronisation that
// nearly every operation runs first (cache_sync_lp) flushes the cache and
// rebuilds the model's pending working sections.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct NameSet;
struct DetClock;

// Entry forms of the pending matrix entries.
constexpr int32_t CACHE_FORM_NONE = 0;
constexpr int32_t CACHE_FORM_ROWS = 1;      // row vectors
constexpr int32_t CACHE_FORM_COLS = 2;      // column vectors
constexpr int32_t CACHE_FORM_TRIPLETS = 3;  // (row, column, value)

// All indices are model indices: pending column k has index base_cols + k,
// pending row k index base_rows + k.
struct ChangeCache {
  int32_t base_cols;
  int32_t base_rows;
  int64_t base_nzcap;
  int32_t stale;  // 1 while empty; the base values are re-read on the next append

  int32_t ncols;
  int32_t colcap;
  double *obj;
  double *lb;
  double *ub;
  char *ctype;        // created on first need
  NameSet *colnames;  // created on first need, letter 'x'

  int32_t nrows;
  int32_t rowcap;
  double *rhs;
  char *sense;
  double *rngval;
  NameSet *rownames;  // created on first need, letter 'c'

  int32_t form;
  int32_t first_vec;   // model index of the first stored vector, -1 when none
  int32_t vecs_so_far;
  int64_t nzcnt;
  int64_t nzcap;
  int32_t *trow;       // triplet row indices
  int32_t *tcol;       // triplet column indices
  int32_t nvec;
  int32_t veccap;
  int64_t *vbeg;
  int32_t *vind;
  double *val;         // entry values of every form

  int64_t qcnt;
  int64_t qcap;
  int32_t *qrow;
  int32_t *qcol;
  double *qval;
};

// ---- Life cycle -------------------------------------------------------------
int cache_create(ZLVENV *env, ChangeCache **holder, int32_t base_cols, int32_t base_rows);
void cache_destroy(ZLVENV *env, ChangeCache **holder);
void cache_clear(ZLVENV *env, ChangeCache *cache);
ChangeCache *cache_getcache(ZLVENV *env, ZLVLP *lp);

// ---- Appends ------------------------------------------------------------------
int cache_newcols(ZLVENV *env, ZLVLP *lp, int32_t count, const double *obj, const double *lb,
                  const double *ub, const char *ctype, const char *const *names);
int cache_newrows(ZLVENV *env, ZLVLP *lp, int32_t count, const double *rhs, const char *sense,
                  const double *rngval, const char *const *names);
int cache_newnzs(ZLVENV *env, ZLVLP *lp, int64_t count, const int32_t *rowind,
                 const int32_t *colind, const double *val);
int cache_add_colvectors(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t count, int64_t nzcnt,
                         const int64_t *beg, const int32_t *ind, const double *val);
int cache_add_rowvectors(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t count, int64_t nzcnt,
                         const int64_t *beg, const int32_t *ind, const double *val);
int cache_add_quad(ZLVENV *env, ZLVLP *lp, int64_t count, const int32_t *i, const int32_t *j,
                   const double *val);
// Converts pending vectors into triplets (contents unchanged).
int cache_to_triplets(ZLVENV *env, ChangeCache *cache);

// ---- Edits of pending items (index: a model index >= the base count) -------
int cache_chgobj(ChangeCache *cache, int32_t j, double value);
int cache_chgbds(ChangeCache *cache, int32_t j, char which, double value);
int cache_chgctype(ZLVENV *env, ChangeCache *cache, int32_t j, char type);
int cache_chgrhs(ChangeCache *cache, int32_t i, double value);
int cache_chgrngval(ChangeCache *cache, int32_t i, double value);
int cache_chgsense(ChangeCache *cache, int32_t i, char sense);
int cache_chgrownames(ZLVENV *env, ZLVLP *lp, ChangeCache *cache, int32_t count,
                      const int32_t *indices, const char *const *names);
int cache_chgcolnames(ZLVENV *env, ZLVLP *lp, ChangeCache *cache, int32_t count,
                      const int32_t *indices, const char *const *names);

// ---- Counts of pending column types -------------------------------------------
int32_t cache_count_int(const ChangeCache *cache, DetClock *clock);
int32_t cache_count_bin(const ChangeCache *cache, DetClock *clock);
int32_t cache_count_semicont(const ChangeCache *cache, DetClock *clock);
int32_t cache_count_semiint(const ChangeCache *cache, DetClock *clock);

// ---- Flush and synchronisation -------------------------------------------------
// 1 when part of the cache has outgrown the model it was started on.
int cache_flush_needed(const ChangeCache *cache);
// Moves every pending item into the model; invalidate 1 reports each step's
// change code.
int cache_flush(ZLVENV *env, ZLVLP *lp, int invalidate);
// Flushes the cache, builds pending range columns and the slack section,
// then synchronises an attached presolved problem.
int cache_sync_lp(ZLVENV *env, ZLVLP *lp);
