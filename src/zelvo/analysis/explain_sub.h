// Working state of a general conflict refinement and its subproblem: a
// clone of the problem with a zero objective and a slack column per row,
// in which bounds and rows are switched on and off by bound changes and
// the other constraints by taking out their parts or deleting them, or
// (mode 2) a bound-propagation structure over the problem itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zelvo.h"

struct Allocator;
// The blocks of ExplainArray (zero-filled; null on failure) and their release.
void *explain_array_block(Allocator *a, size_t n, size_t size);
void explain_array_free(Allocator *a, void *p);
struct DetClock;
struct PropagationContext;
struct ConflictResult;
struct MipStartRecord;

// SOS and general constraints of one kind in a clone: where each of the
// problem's constraints sits now (-1 while deleted) and a copy of each,
// taken when the clone is built, from which a deleted one is added again.
// For quadratic constraints only the count is used.
struct ConflictKindSwitch {
  int32_t count;
  int32_t present;
  int32_t *pos;
  void **saved;
};

// The clone subproblem of test modes 3 to 7.
struct ConflictSubproblem {
  ZLVENV *env;
  ZLVLP *clone;
  const double *lbc, *ubc;  // the refiner's bound copies (not owned; may be null)
  int32_t ncols;            // columns of the problem
  int64_t nslots;           // member ids: 2 n + m + q + SOS + general constraints
  const MipStartRecord *ms; // the refiner's mode 7 start (not owned)
  int64_t learnt_nodes;     // mode 5 node limit, -1 while none
  // n + m + q entries each: the relaxed bounds (-1e20, or 0 for semi-
  // continuous and semi-integer columns; 1e20), zeros and the bound-change
  // characters.
  double *relax_lo, *relax_up, *zeros;
  char *lch, *uch, *bch;
  void **queued;            // per member id: copies waiting to be added
  int32_t *delflags;        // per member id, zero between uses
  ConflictKindSwitch kinds[10];
  const int64_t *offsets;   // the refiner's kind offsets, entry 10 the total
  int32_t probtype;         // the problem's type
  // Save slots of the quadratic constraints, and whether each is taken out.
  double *qrhs;
  int32_t *qlin;
  int64_t *qquad;
  char *qout;
};

// The working record of one general refinement.
struct RefinerState {
  ZLVENV *env;
  ZLVLP *lp;
  double *lbc, *ubc;        // bound copies, null when no member is a bound
  int64_t ngroups, nmembers;
  const double *pref;
  const int64_t *beg;       // caller's begins (null: group g is member g)
  int32_t *mind;            // member local index, sorted by id within a group
  char *mkind;              // member kind
  int32_t *grpstat_out;     // caller's status output
  int64_t offset[11];       // kind offsets, entry 10 the total
  MipStartRecord *ms;
  int32_t confstat;
  int32_t mode;
  int64_t iterations;
  int32_t known_infeasible;
  int32_t pending;
  int64_t ncand, active, found, nonexcl;
  int64_t *order;
  // Scratch of one switching step: lower-bound then upper-bound columns,
  // other member ids, bound values.
  int32_t *sc_cols;
  int64_t *sc_ids;
  double *sc_vals;
  int32_t *gstat;
  ConflictSubproblem *sub;
  PropagationContext *prop;  // the subproblem of mode 2
  // Kept beside the record's fields: the mode the caller asked for, the
  // tests of the initial check, the objects per kind and the sizes.
  int32_t asked;
  int64_t tests;
  int32_t counts[10];
  int32_t n, m;
};

Allocator *explain_alloc(ZLVENV *env);

// A work array of plain values in the environment's allocator, freed with
// its scope. `make` and `reserve` are false when the memory could not be
// had; `push` appends within the capacity given to `reserve`.
template <class T>
class ExplainArray {
 public:
  explicit ExplainArray(ZLVENV *env) : a_(explain_alloc(env)) {}
  ExplainArray(const ExplainArray &) = delete;
  ExplainArray &operator=(const ExplainArray &) = delete;
  ~ExplainArray() { release(); }
  // Capacity cap (at least one entry) and no entries yet.
  bool reserve(size_t cap) { return fill(cap, 0, T()); }
  // n entries set to init.
  bool make(size_t n, T init = T()) { return fill(n, n, init); }
  void push(T v) {
    if (n_ < cap_) p_[n_++] = v;
  }
  bool ok() const { return p_ != nullptr; }
  T *data() { return p_; }
  const T *data() const { return p_; }
  size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  T &operator[](size_t k) { return p_[k]; }
  const T &operator[](size_t k) const { return p_[k]; }

 private:
  bool fill(size_t cap, size_t n, T init) {
    release();
    p_ = static_cast<T *>(explain_array_block(a_, cap > 0 ? cap : 1, sizeof(T)));
    if (p_ == nullptr) return false;
    cap_ = cap;
    n_ = n <= cap ? n : cap;
    for (size_t k = 0; k < n_; ++k) p_[k] = init;
    return true;
  }
  void release() {
    explain_array_free(a_, p_);
    p_ = nullptr;
    cap_ = n_ = 0;
  }
  Allocator *a_;
  T *p_ = nullptr;
  size_t cap_ = 0, n_ = 0;
};
// Whether a clone of n columns, m rows and q quadratic constraints keeps
// its slot counts (n + m and n + m + q) in the 32-bit range.
bool explain_subproblem_fits(int64_t n, int64_t m, int64_t q);

int explain_state_create(ZLVENV *env, ZLVLP *lp, int64_t ngroups, int64_t nmembers,
                         const double *pref, const int64_t *beg, const int32_t *ind,
                         const char *type, int32_t *grpstat, int32_t mode, RefinerState **out);
void explain_state_free(ZLVENV *env, RefinerState **st);
// Lists the members of the groups at order positions a..b: lower-bound
// columns, then upper-bound columns (only with bound copies) in sc_cols,
// the other member ids in sc_ids.
void explain_collect_members(RefinerState *st, int64_t a, int64_t b, int64_t *nlower,
                             int64_t *nupper, int64_t *nother);

ConflictSubproblem *explain_subproblem_create(ZLVENV *env, ZLVLP *lp, const double *lbc,
                                              const double *ubc, const int64_t *offsets,
                                              const MipStartRecord *ms, int *status);
PropagationContext *explain_propagator_create(ZLVENV *env, ZLVLP *lp, int *status);
// Frees a clone without copy-back.
void explain_subproblem_free(ZLVENV *env, ConflictSubproblem **sub);
int explain_subproblem_setup(ZLVENV *env, RefinerState *st, int32_t mode);
// Releases the state's subproblem, handing the clone's basis, MIP starts
// and last status back to the problem.
void explain_subproblem_release(ZLVENV *env, RefinerState *st);
void explain_activate(RefinerState *st, int64_t a, int64_t b, DetClock *clock);
void explain_deactivate(RefinerState *st, int64_t a, int64_t b, DetClock *clock);
// 0 when the test proved the switched-on set infeasible, 1 otherwise; a
// solve error goes to *pending.
int explain_test(ConflictSubproblem *sub, int32_t mode, int *pending);

// The switch of a quadratic constraint: its term counts and right-hand side
// go to its save slot and zeros take their place, or come back. Taking out
// a constraint that is out, or putting back one that is in, does nothing.
void explain_qc_take_out(ConflictSubproblem *sub, int32_t q);
void explain_qc_put_back(ConflictSubproblem *sub, int32_t q);
// Adds saved SOS or general constraints of a kind (5 to 9) to the clone;
// with the copy flag the records stay the caller's.
int explain_gc_add_copies(ZLVENV *env, ZLVLP *clone, int32_t kind, int32_t count, void **records,
                          int copy);
void explain_gc_free_copies(ZLVENV *env, ZLVLP *clone, int32_t kind, int32_t count,
                            void **records);

// Frees the problem's stored conflict result (its block stays).
void explain_free_block_result(ZLVENV *env, ZLVLP *lp);
