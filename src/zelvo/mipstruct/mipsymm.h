// Symmetry records of the mixed-integer search: the block structures of
// interchangeable columns (SymmetryRecord) kept in a problem's MIP data,
// the generator hand-over list, the orbit classes of MIP presolve, and the
// orbit services that branching, bound tightening and propagation use.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipsymm.h"
#include "zelvo/presolve/preutil.h"  // GeneratorList
// AtScopeEnd owns the blocks a symmetry pass holds in plain pointers; the
// frees it runs clear their pointers, so none is freed twice.
#include "zelvo/runtime/scopeend.h"

struct DetClock;
struct MipData;


// One chain handed to the record builder: L blocks of m columns, block
// after block; items with a nonzero skip flag are ignored.
struct SymmChainItem {
  int32_t skip;
  int32_t nblocks;
  int32_t blocksize;
  int32_t *cols;
  SymmChainItem *next;
};

// Orbit classes of presolve columns: circular successor lists (-1 alone),
// flag 1 at each class's representative. One block with both arrays.
struct OrbitClassRecord {
  int32_t size;
  int32_t count;
  int32_t *link;
  char *flags;
};

// ---- Symmetry record -----------------------------------------------------
// Builds the record from the chains (sorted by block size, then more
// blocks first) and installs it in the problem's MIP data, which is created
// when missing; the slot is emptied first. 0, 1001 or the MIP data status.
int mipsymm_build_record(ZLVENV *env, ZLVLP *lp, SymmChainItem *chains, int32_t count, int64_t total);
void mipsymm_free_record(ZLVENV *env, SymmetryRecord **rec);
// Deep copy; a null record gives 0 and a null copy; 1001 leaves nothing.
int mipsymm_copy_record(ZLVENV *env, const SymmetryRecord *rec, SymmetryRecord **copy);
bool mipsymm_has_generators(const SymmetryRecord *rec);
bool mipsymm_mipdata_has_generators(const MipData *md);
// The record held by the problem's MIP data (own or borrowed), or null.
const SymmetryRecord *mipsymm_record_of(const ZLVLP *lp);
// Installs rec in the MIP data slot after releasing what it held (a
// borrowed record is handed back, an own one freed); rec may be null.
// The mutex-unlock status of a borrowed slot, else 0.
int mipsymm_install(ZLVENV *env, MipData *md, SymmetryRecord *rec);

// ---- Generator list -------------------------------------------------------
GeneratorList *mipautom_new_generator_list(ZLVENV *env, int *status);
void mipautom_free_symmetry(ZLVENV *env, GeneratorList **list);

// ---- Orbit classes ---------------------------------------------------------
OrbitClassRecord *mipsymm_orbits_new(ZLVENV *env, int32_t size, int *status);
// Joins the classes of two listed elements (both links set).
void mipsymm_orbits_join(OrbitClassRecord *rec, int32_t a, int32_t b, DetClock *clock);
void mipsymm_free_array(ZLVENV *env, void **slot);
template <class T>
inline void mipsymm_free_array(ZLVENV *env, T **slot) {
  mipsymm_free_array(env, reinterpret_cast<void **>(slot));
}

// ---- Orbits under agreeing blocks -----------------------------------------
// Appends every unmarked column reached from x by one exchange of blocks
// that agree with x's block on R (R/S with a scale) and, when R2 is given,
// on R2 as well; marks each one appended (marks may be null). *minimum is
// the smallest V(y) (V(y)/S(y)) over the appended columns, 1e75 without V.
void mipsymm_column_images(const SymmetryRecord *rec, const double *R, const double *V, const double *S,
                           char *marks, int32_t x, int32_t *list, int32_t *count, double *minimum,
                           DetClock *clock, const double *R2 = nullptr);
// Orbits of n columns: members (up to ncols entries, the inputs left out),
// ends[i] the member count after the orbit of cols[i]; minimum (optional)
// lowered to the smallest V over each orbit. 0, 1001 or a termination
// status mapped to its MIP twin. R2 as above.
int mipsymm_orbit_bounds(ZLVENV *env, const SymmetryRecord *rec, const double *R, const double *V,
                         const double *S, int32_t n, const int32_t *cols, int32_t *members, int32_t *ends,
                         double *minimum, const double *R2 = nullptr);
// Orbit fixing of a down branch on column j at LP value x: every member of
// j's orbit under blocks that agree on lb and ub gets the upper bound 0
// (binary j) or floor(x) in the down record's bound changes. 0 or 1001.
struct BranchRecord;
int mipsymm_branch_orbit(ZLVENV *env, const SymmetryRecord *rec, const char *ctype, const double *lb,
                         const double *ub, int32_t j, double x, BranchRecord *down);
// list[0] = x and the other members of x's orbit; *size entries. R2 as
// above.
int mipsymm_column_orbit(ZLVENV *env, const SymmetryRecord *rec, const double *R, int32_t x, int32_t *size,
                         int32_t *list, const double *R2 = nullptr);

// Orbital fixing at a node: per structure, blocks whose lower bounds agree
// at every position form a class (a structure whose blocks all differ is
// given up); every non-continuous column then takes the smallest upper
// bound of its class at its position (rounded down), marked 1 in umarks
// (optional). Repeated while structures overlap and a pass changed
// something. classes holds rec->sumblocks entries; clock may be null.
// Returns the number of upper bounds lowered.
int64_t mipsymm_orbital_fixing(const SymmetryRecord *rec, const char *ctype, const double *lb, double *ub,
                               int32_t *umarks, int32_t *classes, DetClock *clock);
