// Default bodies of the general-constraint operations: min, max, absolute
// value and piecewise-linear constraints, their deletion and the generic
// count by kind.
#include <cstdint>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"

namespace {

// Adds, deletes and counts general constraints on the problem behind the caller's handle. Adding
// and deleting goes through an entry check, a cache synchronisation in all but api_Eaddabs,
// conversion of the arguments through the frame, and one engine call whose status goes to finish.
// Conversions report failure through the frame's status, so that status is tested before the
// engine is called. The min and max exports of both index widths meet in one template.
ZLVLP *as_lp(ZLVLPptr lp) { return reinterpret_cast<ZLVLP *>(lp); }

// The overload is picked by the type of the begin array: 32-bit entries are widened into an array
// obtained from the frame, and 64-bit entries are used in place.
const int64_t *begins(ApiFrame &f, const int32_t *beg, int64_t n) { return f.widen(beg, n); }
const int64_t *begins(ApiFrame &, const int64_t *beg, int64_t) { return beg; }

// Entry check of a body that adds or deletes: the problem must be a single
// problem; the change cache is synchronised.
int enter_change(ApiFrame &f, ZLVLPptr lp) {
  if (f.enter_single(lp)) return f.status();
  // Synchronising comes second because it needs a problem that has passed the check; its failure
  // is returned like an entry failure.
  return cache_sync_lp(f.env(), as_lp(lp));
}

// A null name is legal and stays null. Callers must therefore look at f.status() and not at the
// result to learn whether the conversion failed.
const char *name_in(ApiFrame &f, const char *name) {
  return name == nullptr ? nullptr : f.in_string(name);
}

// is_max selects the engine and Nnz the index width, so four exports share these checks.
template <class Nnz>
int minmax(const char *routine, bool is_max, ZLVCENVptr env, ZLVLPptr lp, int y, double constant,
           int nops, Nnz nnz, const Nnz *beg, const int *ind, const double *val,
           const char *name) {
  ApiFrame f(env, routine, API_CHANGES);
  int s = enter_change(f, lp);
  if (s != 0) return f.finish(s);
  // The counts are tested before begins is called, because nops is the number of entries it
  // widens. Zero passes both tests.
  if (nops < 0 || nnz < 0) return f.finish(1003);
  const int64_t *b = begins(f, beg, nops);
  // The name is converted only if the begin array went through, so the first failure is the one
  // reported.
  const char *n = f.status() == 0 ? name_in(f, name) : nullptr;
  if (f.status() != 0) return f.finish(f.status());
  // The engine takes constant after the begin array, not before nops as in the exports.
  s = is_max ? constraints_maxexpr_add(f.env(), as_lp(lp), y, nops, nnz, b, constant, ind, val, n)
             : constraints_minexpr_add(f.env(), as_lp(lp), y, nops, nnz, b, constant, ind, val, n);
  return f.finish(s);
}

}  // namespace

// No single-problem test in the body: the engine refuses a fixed-type
// problem itself (1023, returned unreported like every failure here).
int api_Eaddabs(ZLVCENVptr env, ZLVLPptr lp, int y, int x, const char *name) {
  ApiFrame f(env, "ZLVEaddabs", API_SILENT | API_CHANGES);
  // enter_change is not used here because it would apply the single-problem test.
  int s = f.enter(lp);
  if (s == 0 && !ouris_is_problem(lp)) s = 1009;
  if (s != 0) return f.finish(s);
  const char *n = name_in(f, name);
  if (f.status() != 0) return f.finish(f.status());
  return f.finish(constraints_addabs(f.env(), as_lp(lp), y, x, n));
}

int api_Eaddmaxexpr(ZLVCENVptr env, ZLVLPptr lp, int y, double constant, int nops, ZLVNNZ nnz,
                    const ZLVNNZ *beg, const int *ind, const double *val, const char *name) {
  return minmax("ZLVEaddmaxexpr", true, env, lp, y, constant, nops, nnz, beg, ind, val, name);
}
int apiL_Eaddmaxexpr(ZLVCENVptr env, ZLVLPptr lp, int y, double constant, int nops, ZLVLNNZ nnz,
                     const ZLVLNNZ *beg, const int *ind, const double *val, const char *name) {
  return minmax("ZLVLEaddmaxexpr", true, env, lp, y, constant, nops, nnz, beg, ind, val, name);
}
int api_Eaddminexpr(ZLVCENVptr env, ZLVLPptr lp, int y, double constant, int nops, ZLVNNZ nnz,
                    const ZLVNNZ *beg, const int *ind, const double *val, const char *name) {
  return minmax("ZLVEaddminexpr", false, env, lp, y, constant, nops, nnz, beg, ind, val, name);
}
int apiL_Eaddminexpr(ZLVCENVptr env, ZLVLPptr lp, int y, double constant, int nops, ZLVLNNZ nnz,
                     const ZLVLNNZ *beg, const int *ind, const double *val, const char *name) {
  return minmax("ZLVLEaddminexpr", false, env, lp, y, constant, nops, nnz, beg, ind, val, name);
}

int api_Eaddpwl(ZLVCENVptr env, ZLVLPptr lp, int y, int n, const double *xs, int nvalues,
                const double *values, double a, double b, int x, const char *name) {
  ApiFrame f(env, "ZLVEaddpwl", API_SILENT | API_CHANGES);
  int s = enter_change(f, lp);
  if (s != 0) return f.finish(s);
  const char *nm = name_in(f, name);
  if (f.status() != 0) return f.finish(f.status());
  // The engine wants a and b ahead of values, the reverse of this signature.
  return f.finish(
      constraints_pwl_add_general(f.env(), as_lp(lp), y, n, xs, nvalues, a, b, values, x, nm));
}

int api_addpwl(ZLVCENVptr env, ZLVLPptr lp, int y, int x, double preslope, double postslope,
               int n, const double *xs, const double *ys, const char *name) {
  ApiFrame f(env, "ZLVaddpwl", API_SILENT | API_CHANGES);
  int s = enter_change(f, lp);
  if (s != 0) return f.finish(s);
  const char *nm = name_in(f, name);
  if (f.status() != 0) return f.finish(f.status());
  // The engine takes n and xs before the two slopes and ys after them. Both slopes are doubles, so
  // swapping them would still compile.
  return f.finish(constraints_addpwl(f.env(), as_lp(lp), y, x, n, xs, preslope, postslope, ys, nm));
}

int api_delpwl(ZLVCENVptr env, ZLVLPptr lp, int begin, int end) {
  ApiFrame f(env, "ZLVdelpwl", API_CHANGES);
  int s = enter_change(f, lp);
  // begin and end go to the engine as given; their range is not checked here.
  if (s == 0) s = constraints_delpwl(f.env(), as_lp(lp), begin, end);
  return f.finish(s);
}

int api_delsetpwl(ZLVCENVptr env, ZLVLPptr lp, int *flags) {
  ApiFrame f(env, "ZLVdelsetpwl", API_CHANGES);
  int s = enter_change(f, lp);
  // Tested after the cache is synchronised, so a null array returns 1004 with the synchronisation
  // already done.
  if (s == 0 && flags == nullptr) s = 1004;
  if (s == 0) s = constraints_delsetpwl(f.env(), as_lp(lp), flags);
  return f.finish(s);
}

// No single-problem test: a problem of a fixed type loses the constraints
// itself, and the change frees its fixed form as any model change does.
int api_Edelgconstrs(ZLVCENVptr env, ZLVLPptr lp, int kind, int begin, int end) {
  ApiFrame f(env, "ZLVEdelgconstrs", API_CHANGES);
  int s = f.enter(lp);
  if (s == 0 && !ouris_is_problem(lp)) s = 1009;
  // Done by hand, since enter_change would bring in the single-problem test; the deletion has to
  // work on the synchronised problem.
  if (s == 0) s = cache_sync_lp(f.env(), as_lp(lp));
  if (s == 0) s = mipbblin_delgconstrs(f.env(), as_lp(lp), kind, begin, end);
  return f.finish(s);
}

// Returns the count itself, so 0 stands both for no constraints of this kind and for a failed
// check.
int api_Egetnumgconstrs(ZLVCENVptr env, ZLVCLPptr lp, int kind) {
  ApiFrame f(env, "ZLVEgetnumgconstrs", API_ACCEPT_1804);
  // The handle's own constraints: a problem of a fixed type is not mapped
  // to its fixed form.
  ZLVLP *p = const_cast<ZLVLP *>(lp);
  int s = f.enter(lp);
  if (s == 0 && !ouris_is_problem(lp)) s = 1009;
  // Even a count needs the synchronised problem, which is why the const handle was cast to p.
  if (s == 0) s = cache_sync_lp(f.env(), p);
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  return mipbblin_gc_count(f.env(), p, kind);
}
