// Disjunctive cuts from the two branch LPs of a split disjunction on one
// fractional integer column: both branches are solved on a private copy of
// the node LP (every row an equality with explicit slack columns), a cut is
// derived from the two optimal bases and strengthened with the disjunction;
// an empty branch or one cut off by the incumbent tightens the column's
// bound instead. Also the separator slot of the objective disjunction,
// which adds nothing.
#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "zelvo.h"
#include "zelvo/runtime/zlvsys.h"

struct MipData;
struct MipSearchState;
struct CutPool;
struct CutList;
struct DetClock;

// Vectors of the separator whose blocks come from the environment's
// allocator; a refused request surfaces as std::bad_alloc, which the
// separator's entry turns into 1001 (or the derivation into its low-memory
// outcome), as an exhausted heap does.
template <class T>
struct DisjBlocks {
  using value_type = T;
  Allocator *a;
  explicit DisjBlocks(Allocator *alloc) : a(alloc) {}
  template <class U>
  DisjBlocks(const DisjBlocks<U> &o) : a(o.a) {}
  T *allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void *p = zlvsys_malloc(a, n * sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T *>(p);
  }
  void deallocate(T *p, size_t) { zlvsys_free_nonnull(a, p); }
  template <class U>
  bool operator==(const DisjBlocks<U> &o) const {
    return a == o.a;
  }
};
template <class T>
using DisjVec = std::vector<T, DisjBlocks<T>>;

// The node LP with one slack column per inequality row: columns 0..ns-1
// are the node LP's, then the slacks of the model rows up to nm, then those
// of the cut rows. Rows are all equalities.
struct DisjExtLp {
  explicit DisjExtLp(Allocator *a)
      : cbeg(DisjBlocks<int64_t>(a)), crow(DisjBlocks<int32_t>(a)), cval(DisjBlocks<double>(a)),
        rbeg(DisjBlocks<int64_t>(a)), rcol(DisjBlocks<int32_t>(a)), rval(DisjBlocks<double>(a)),
        lb(DisjBlocks<double>(a)), ub(DisjBlocks<double>(a)), obj(DisjBlocks<double>(a)), rhs(DisjBlocks<double>(a)),
        slack_row(DisjBlocks<int32_t>(a)), slack_coef(DisjBlocks<double>(a)) {}
  int32_t n = 0, m = 0, ns = 0, nm = 0;
  DisjVec<int64_t> cbeg;  // n + 1
  DisjVec<int32_t> crow;
  DisjVec<double> cval;
  DisjVec<int64_t> rbeg;  // m + 1
  DisjVec<int32_t> rcol;
  DisjVec<double> rval;
  DisjVec<double> lb, ub, obj, rhs;
  DisjVec<int32_t> slack_row;  // per column: its row for a slack, -1 else
  DisjVec<double> slack_coef;  // +1 for a 'L' row, -1 for a 'G' row
};

// The two optimal branches of candidate p: column statuses (0 at lower,
// 1 basic, 2 at upper, 3 free), reduced costs and objective values. The
// arrays are work arrays of the caller and are overwritten.
struct DisjBranches {
  int32_t p = -1;
  double f = 0.0;
  int32_t *sd = nullptr, *su = nullptr;
  double *rd = nullptr, *ru = nullptr;
  double zd = 0.0, zu = 0.0;
  const double *xstar = nullptr;  // one value per extended column
  const char *ctype = nullptr;    // structural columns
};

// Where a cut goes: the pool slot, or list when pool is null.
struct DisjSink {
  CutPool *pool = nullptr;
  int32_t slot = 0;
  CutList *list = nullptr;
  int32_t level = 1;
};

enum DisjOutcome { kDisjNoCut = 0, kDisjOffered = 1, kDisjStop = 2, kDisjLowMemory = 3 };

struct DisjRatio {
  double fwd = 0.0, bwd = 0.0;
  int32_t fwd_at = -1, bwd_at = -1;
};

// Steps along v for the values g of the entries L (statuses S): the
// largest forward step >= 0 and backward step <= 0 that keep every sign
// required by its status, with the entries that block them (-1 none).
DisjRatio mipdisj_ratio_test(int32_t count, const double *v, const int32_t *S, const int32_t *L, const double *g,
                             DetClock *clock);
// Row a of a row-major matrix of width w becomes the unit row at column c.
void mipdisj_set_unit_row(int32_t a, int32_t w, int32_t c, double *R);

// Derives the cut of one candidate; disjd holds the up-branch basis. On
// return *outcome is a DisjOutcome; an accepted cut adds 1 to *count and
// its length to *nz. Returns 0 or the status of a failing basis solve or
// cut addition.
int mipdisj_derive_cut(ZLVENV *env, const DisjExtLp *ext, DisjBranches *br, ZLVLP *disjd, const DisjSink *sink,
                       int *outcome, int32_t *count, int64_t *nz);

// One call of the separator on a node LP, in terms a caller without a
// search can give. Bounds of the copy are lb/ub (null: the node LP's);
// tightened bounds are written into tlb/tub (null: none written). When
// crossing bounds make the node infeasible *infeasible is set.
struct DisjCall {
  ZLVLP *mip = nullptr;           // for the informational callback; may be null
  MipSearchState *state = nullptr;  // may be null
  const char *ctype = nullptr;    // structural column types
  ZLVLP *node_lp = nullptr;
  int32_t model_rows = 0;         // node LP rows beyond are cut rows
  const double *lb = nullptr, *ub = nullptr;
  double *tlb = nullptr, *tub = nullptr;
  double cutoff = 1e75;
  int32_t cut_limit = 0;
  int64_t nz_budget = 0;
  DisjSink sink;
  int32_t cbvalue = 0;
  int quiet = 0;
  int infeasible = 0;      // out
  int32_t bounds_moved = 0;  // out
};
int mipdisj_separate_call(ZLVENV *env, DisjCall *call, int32_t *count, int64_t *nz);

// Level of a disjunctive cut on a node LP of rows rows whose first
// model_rows are the model rows: one more than the highest level the cut
// pool stores for its cut rows (rows local to the node have none); 1
// without cut rows.
int32_t mipdisj_cut_level(ZLVENV *env, MipSearchState *state, MipData *pair, int32_t model_rows, int32_t rows);
// The separator of the search: at the root (at_root 1) the tightened
// bounds go into the search state's global bounds, at other nodes the
// branch LPs run over the global bounds and no bound is written.
int mipdisj_separate(ZLVENV *env, ZLVLP *mip, ZLVLP *node_lp, MipData *pair, MipSearchState *state,
                     int32_t cut_limit, int64_t nz_budget, CutPool *pool, int32_t slot, int32_t cbvalue, int at_root,
                     int32_t *count, int64_t *nz);
int mipdisj_separate_objdisj(ZLVENV *env, ZLVLP *mip, MipData *pair, void *unused, MipSearchState *state,
                             int32_t cut_limit, int64_t nz_budget, CutPool *pool, int32_t *count, int64_t *nz);
