// Default bodies of the problem data queries: dimensions, objective, right-
// hand sides, senses, bounds, ranges, coefficients, matrix columns and rows,
// names and indices by name, objective sense and offset, problem type,
// protected columns, piecewise-linear constraints and candidate weights.
//
// Four shapes recur: the single-name shape (one name into a buffer), the
// name-array shape (names of an index range into a store), the packed-
// matrix shape (columns or rows of a range) and the name-lookup shape.
#include <cstdint>

#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/env/env.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"
#include "zelvo/simplex/advance.h"

namespace {

// The engines take a non-const ZLVLP, while the public handle is const. This cast bridges the two,
// so a read-only query may still hand its problem to code that can change it, such as
// cache_sync_lp.
ZLVLP *as_lp(ZLVCLPptr lp) { return const_cast<ZLVLP *>(lp); }

// Entry check that puts a missing problem (1009) before a pending 1804.
int enter_exists(ApiFrame &f, ZLVCLPptr handle, ZLVLP **lp, bool accept_1804) {
  *lp = nullptr;
  // The check can answer 1804 for a handle whose problem is missing as well, so 1804 is held back
  // here while any other failure returns at once. With a missing problem and 1804 pending the
  // caller gets 1009; with an existing problem it gets 1804, or 0 when accept_1804 is set.
  int s = api_check_env_lp(f.env(), handle);
  if (s != 0 && s != 1804) return s;
  ZLVLP *q = as_lp(handle);
  if (!ouris_lp_of(as_lp(handle), &q)) return 1009;
  if (s == 1804 && !accept_1804) return 1804;
  *lp = q;
  // The out pointer was cleared on entry and is filled only just before this return, so a caller
  // that sees a nonzero status holds a null problem and must not go on to a cache sync or an
  // engine.
  return 0;
}

// Memory from here belongs to the environment's allocator and must go back through zlvsys_free
// with the same allocator. It needs a non-null environment, so call it only after entry has
// succeeded.
Allocator *alloc(ApiFrame &f) { return f.env()->allocator; }

// ---- Packed-matrix shape ------------------------------------------------------

using MatEngine = int (*)(ZLVENV *, ZLVLP *, int64_t *, int64_t *, int32_t *, double *,
                          int64_t, int64_t *, int32_t, int32_t);

// Narrow widths: 64-bit temporaries for the count, the begins and the
// surplus, narrowed into the caller's ints afterwards.
int packed_narrow(ApiFrame &f, ZLVCLPptr handle, bool rows, MatEngine engine, int32_t *nzcnt,
                  int32_t *begins, int32_t *indices, double *values, int32_t space,
                  int32_t *surplus, int32_t begin, int32_t end) {
  // Cleared before entry, so a call that fails early leaves 0 in the surplus and not whatever the
  // caller had there.
  if (surplus != nullptr) *surplus = 0;
  ZLVLP *p = nullptr;
  int s = f.enter_data(handle, &p);
  if (s != 0) return f.finish(s);
  // The range is measured against rows or columns according to the flag, which therefore has to
  // agree with the engine passed in: true with query_getrows, false with query_getcols.
  const int32_t count = rows ? query_numrows(f.env(), p) : query_numcols(f.env(), p);
  // Widening before the subtraction keeps the inclusive length exact: 2 to 4 gives 3, and 0 to
  // 2147483647 gives 2147483648, which would overflow 32 bits. An empty range such as 0 to -1
  // gives 0 and a reversed one can go negative; neither allocates.
  const int64_t n = int64_t(end) - begin + 1;
  int64_t *wide = nullptr;
  if (begins != nullptr && n > 0) {
    wide = static_cast<int64_t *>(zlvsys_malloc(alloc(f), sizeof(int64_t) * size_t(n)));
    if (wide == nullptr) return f.finish(1001);
  }
  // The temporary already exists at this point, so the refusal has to free it before leaving. A
  // new early return added below here must do the same.
  if (!api_check_range(f.env(), f.routine(), begin, end, 0, count)) {
    zlvsys_free(alloc(f), &wide);
    return f.finish(1200);
  }
  int64_t nz = 0;
  int64_t sur = 0;
  // The engine sees null exactly where the caller passed null, so an output that was not asked for
  // stays unrequested. With an empty range, wide is still null even when begins is not, and the
  // engine then gets null begins.
  s = engine(f.env(), p, nzcnt != nullptr ? &nz : nullptr, begins != nullptr ? wide : nullptr,
             indices, values, space, surplus != nullptr ? &sur : nullptr, begin, end);
  // 1207 is handled like success because the caller still needs the surplus and the count to learn
  // how much room to offer next time. Other failures leave the count and begins untouched and the
  // surplus at 0.
  if (s == 0 || s == 1207) {
    // The three conversions run in order and stop at the first failure, whose code then replaces
    // s, even a 1207. If the count does not fit, the surplus has already been written but the
    // begins have not.
    int r = surplus != nullptr ? f.narrow(sur, surplus) : 0;
    if (r == 0 && nzcnt != nullptr) r = f.narrow(nz, nzcnt);
    if (r == 0 && wide != nullptr) r = zlvsys_long_array_to_int(f.env(), &wide, begins, n);
    if (r != 0) s = r;
  }
  zlvsys_free(alloc(f), &wide);
  // Finish is also told whether the caller offered no space at all, which is how a pure size query
  // looks. The other queries with a surplus pass the same flag.
  return f.finish(s, space == 0);
}

// Wide counterpart of packed_narrow. The count, begins and surplus are already 64-bit, so the
// engine writes straight into the caller's memory and nothing is allocated, converted or released,
// and a 1207 needs no separate step.
int packed_wide(ApiFrame &f, ZLVCLPptr handle, bool rows, MatEngine engine, int64_t *nzcnt,
                int64_t *begins, int32_t *indices, double *values, int64_t space,
                int64_t *surplus, int32_t begin, int32_t end) {
  if (surplus != nullptr) *surplus = 0;
  ZLVLP *p = nullptr;
  int s = f.enter_data(handle, &p);
  if (s != 0) return f.finish(s);
  const int32_t count = rows ? query_numrows(f.env(), p) : query_numcols(f.env(), p);
  if (!api_check_range(f.env(), f.routine(), begin, end, 0, count)) return f.finish(1200);
  s = engine(f.env(), p, nzcnt, begins, indices, values, space, surplus, begin, end);
  return f.finish(s, space == 0);
}

// ---- Name-array shape -------------------------------------------------------------

// Entry, then the shared range name getter.
int names_shape(ApiFrame &f, ZLVCLPptr handle, ApiNamesEngine engine, char **names, char *store,
                int64_t space, int64_t *wide, int32_t begin, int32_t end) {
  // The status is returned without calling finish, because the caller still has to deliver the
  // surplus, and for the narrow width that conversion can itself change the status.
  ZLVLP *p = nullptr;
  int s = f.enter_data(handle, &p);
  if (s != 0) return s;
  return api_names_to_caller(f, p, engine, names, store, space, wide, begin, end);
}

// ---- Single-name shape --------------------------------------------------------------

using NameEngine = int (*)(ZLVENV *, ZLVLP *, char *, int64_t, int64_t *);

// Adapts an engine that takes no index to the callback form of api_name_fill. The lambda captures
// nothing and gets the engine through the context pointer. That pointer refers to this function's
// own parameter, so it is valid only until the call returns.
int name_shape(ApiFrame &f, ZLVLP *p, NameEngine engine, char *buffer, int64_t space,
               int64_t *wide) {
  auto fill = [](const void *c, ZLVENV *e, ZLVLP *q, char *b, int64_t n, int64_t *sur) {
    return (*static_cast<const NameEngine *>(c))(e, q, b, n, sur);
  };
  return api_name_fill(f, p, fill, &engine, buffer, space, wide);
}

// Used by the plain-width entries. The engine works with a 64-bit surplus in a local, and only a
// result of 0 or 1207 is narrowed into the caller's int; a surplus that does not fit replaces the
// status with the narrowing error.
int single_name_narrow(ZLVCENVptr env, ZLVCLPptr lp, const char *routine, NameEngine engine,
                       char *buffer, int32_t space, int32_t *surplus) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, routine);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  int64_t wide = 0;
  if (s == 0) s = name_shape(f, p, engine, buffer, space, &wide);
  if ((s == 0 || s == 1207) && surplus != nullptr) {
    int r = f.narrow(wide, surplus);
    if (r != 0) s = r;
  }
  return f.finish(s, space == 0);
}

// Same path as the narrow form, but the 64-bit surplus is copied as it is, so no conversion error
// can arise. The result goes through a local, which leaves the caller's 0 in place on other
// failures.
int single_name_wide(ZLVCENVptr env, ZLVCLPptr lp, const char *routine, NameEngine engine,
                     char *buffer, int64_t space, int64_t *surplus) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, routine);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  int64_t wide = 0;
  if (s == 0) s = name_shape(f, p, engine, buffer, space, &wide);
  if ((s == 0 || s == 1207) && surplus != nullptr) *surplus = wide;
  return f.finish(s, space == 0);
}

// ---- Name-lookup shape ----------------------------------------------------------------

using IndexEngine = int (*)(ZLVENV *, ZLVLP *, const char *, int32_t *);

// Shared by the column and row lookups. The order of checks decides which code is seen: on a
// problem without names, a null name gives 1219 and not 1004, because the names are tested first.
int lookup(ZLVCENVptr env, ZLVCLPptr lp, const char *routine, bool rows, const char *name,
           int *index) {
  ApiFrame f(env, routine, API_ACCEPT_1804);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  // The change cache is synchronised before the test for names, so that the test and the search
  // both look at the problem as it stands after the sync.
  if (s == 0) s = cache_sync_lp(f.env(), p);
  if (s == 0 && !(rows ? ouris_has_rownames(p) : ouris_has_colnames(p))) s = 1219;
  if (s == 0 && (name == nullptr || index == nullptr)) s = 1004;
  // This runs whatever s holds and can set s itself through the pointer, so the status has to be
  // tested again before the converted name is used.
  const char *use = f.in_string(name, &s);
  if (s == 0) s = rows ? query_getrowindex(f.env(), p, use, index)
                       : query_getcolindex(f.env(), p, use, index);
  return f.finish_lookup(s);
}

}  // namespace

// ---- Value-returning operations ---------------------------------------------------

int api_getnumcols(ZLVCENVptr env, ZLVCLPptr lp) {
  // The return value is the count itself, so a failure can only be reported through finish and
  // then shows as 0. A caller cannot tell an empty problem from a failed call by the result alone.
  // The other counting queries follow the same pattern.
  ApiFrame f(env, "ZLVgetnumcols", API_ACCEPT_1804);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  return query_numcols(f.env(), p);
}

int api_getnumrows(ZLVCENVptr env, ZLVCLPptr lp) {
  ApiFrame f(env, "ZLVgetnumrows", API_ACCEPT_1804);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  return query_numrows(f.env(), p);
}

// Shared by both widths and always counts in 64 bits; only the plain entry narrows afterwards. It
// calls finish itself on failure, so its callers receive just a number.
static int64_t getnumnz64(ApiFrame &f, ZLVCLPptr lp) {
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  int32_t st = 0;
  const int64_t n = query_getnumnz(f.env(), p, &st);
  // An engine failure is reported here, yet the engine's count is still returned and not replaced
  // by 0.
  if (st != 0) f.finish(st);
  return n;
}

ZLVNNZ api_getnumnz(ZLVCENVptr env, ZLVCLPptr lp) {
  ApiFrame f(env, "ZLVgetnumnz", API_ACCEPT_1804);
  const int64_t n = getnumnz64(f, lp);
  // Narrowing needs an environment, so a null one gives 0 directly. When entry failed with an
  // environment present, the count is 0 and narrows without loss.
  return f.env() != nullptr ? f.narrow_result(n) : 0;
}

ZLVLNNZ apiL_getnumnz(ZLVCENVptr env, ZLVCLPptr lp) {
  ApiFrame f(env, "ZLVLgetnumnz", API_ACCEPT_1804);
  return getnumnz64(f, lp);
}

int api_getnumpwl(ZLVCENVptr env, ZLVCLPptr lp) {
  ApiFrame f(env, "ZLVgetnumpwl");
  ZLVLP *p = nullptr;
  // Entry goes through enter_exists and not enter_data, so a missing problem is answered with 1009
  // even while 1804 is pending. With an existing problem the 1804 is accepted and the count goes
  // ahead.
  int s = enter_exists(f, lp, &p, true);
  if (s == 0) s = cache_sync_lp(f.env(), p);
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  return constraints_numpwl(f.env(), p);
}

int api_getnumobjs(ZLVCENVptr env, ZLVCLPptr lp) {
  ApiFrame f(env, "ZLVgetnumobjs", API_ACCEPT_1804);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  return zlvmultiobj_count(f.env(), p);
}

int api_getobjsen(ZLVCENVptr env, ZLVCLPptr lp) {
  ApiFrame f(env, "ZLVgetobjsen");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  // The sense is read straight from the problem data, which is only reachable because entry
  // succeeded. A failed call returns 0.
  return p->lpdata->objsen;
}

// The type is read from the handle itself and not from a problem resolved by enter_data, so the
// handle must first pass ouris_is_problem. Failure gives -1 here, where the counting queries give
// 0.
int api_getprobtype(ZLVCENVptr env, ZLVCLPptr lp) {
  ApiFrame f(env, "ZLVgetprobtype");
  int s = f.enter(lp);
  if (s == 0 && !ouris_is_problem(lp)) s = 1009;
  if (s != 0) {
    f.finish(s);
    return -1;
  }
  return lp->probtype;
}

// ---- Value ranges ------------------------------------------------------------------

int api_getobj(ZLVCENVptr env, ZLVCLPptr lp, double *values, int begin, int end) {
  ApiFrame f(env, "ZLVgetobj");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  // A null array is passed on to query_getobj, whereas the right-hand side, sense and bound
  // queries answer 1004 for it themselves. As in those queries, the index range is left to the
  // engine.
  if (s == 0) s = query_getobj(f.env(), p, values, begin, end);
  return f.finish(s);
}

int api_getrhs(ZLVCENVptr env, ZLVCLPptr lp, double *values, int begin, int end) {
  ApiFrame f(env, "ZLVgetrhs");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0 && values == nullptr) s = 1004;
  if (s == 0) s = query_getrhs(f.env(), p, values, begin, end);
  return f.finish(s);
}

int api_getsense(ZLVCENVptr env, ZLVCLPptr lp, char *senses, int begin, int end) {
  ApiFrame f(env, "ZLVgetsense");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0 && senses == nullptr) s = 1004;
  if (s == 0) s = query_getsense(f.env(), p, senses, begin, end);
  return f.finish(s);
}

int api_getlb(ZLVCENVptr env, ZLVCLPptr lp, double *values, int begin, int end) {
  ApiFrame f(env, "ZLVgetlb");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0 && values == nullptr) s = 1004;
  if (s == 0) s = query_getlb(f.env(), p, values, begin, end);
  return f.finish(s);
}

int api_getub(ZLVCENVptr env, ZLVCLPptr lp, double *values, int begin, int end) {
  ApiFrame f(env, "ZLVgetub");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0 && values == nullptr) s = 1004;
  if (s == 0) s = query_getub(f.env(), p, values, begin, end);
  return f.finish(s);
}

// One body for three entries that differ only in the routine name. The range is checked here and
// not left to the engine alone, so that api_check_range is given the name the caller actually
// used.
static int getrngval(ZLVCENVptr env, ZLVCLPptr lp, const char *routine, double *values,
                     int begin, int end) {
  ApiFrame f(env, routine);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0 && values == nullptr) s = 1004;
  if (s == 0 && !api_check_range(f.env(), routine, begin, end, 0, query_numrows(f.env(), p)))
    s = 1200;
  if (s == 0) s = query_getrngval(f.env(), p, values, begin, end);
  return f.finish(s);
}

int api_getrngval(ZLVCENVptr env, ZLVCLPptr lp, double *values, int begin, int end) {
  return getrngval(env, lp, "ZLVgetrngval", values, begin, end);
}
int apiS_getrngval(ZLVCENVptr env, ZLVCLPptr lp, double *values, int begin, int end) {
  return getrngval(env, lp, "ZLVSgetrngval", values, begin, end);
}
int apiL_getrngval(ZLVCENVptr env, ZLVCLPptr lp, double *values, int begin, int end) {
  return getrngval(env, lp, "ZLVLgetrngval", values, begin, end);
}

int api_getcoef(ZLVCENVptr env, ZLVCLPptr lp, int i, int j, double *value) {
  ApiFrame f(env, "ZLVgetcoef");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0 && value == nullptr) s = 1004;
  // Row -1 and columns -1 and -2 are let through to the engine along with the ordinary indices.
  // With 3 rows and 4 columns, i may run from -1 to 2 and j from -2 to 3; anything else is 1200.
  if (s == 0 && (i < -1 || i >= query_numrows(f.env(), p) || j < -2 ||
                 j >= query_numcols(f.env(), p)))
    s = 1200;
  if (s == 0) s = query_getcoef(f.env(), p, i, j, value);
  return f.finish(s);
}

// ---- Matrix ------------------------------------------------------------------------

int api_getcols(ZLVCENVptr env, ZLVCLPptr lp, ZLVNNZ *nzcnt, ZLVNNZ *begins, int *indices,
                double *values, ZLVNNZ space, ZLVNNZ *surplus, int begin, int end) {
  ApiFrame f(env, "ZLVgetcols");
  return packed_narrow(f, lp, false, query_getcols, nzcnt, begins, indices, values, space,
                       surplus, begin, end);
}
// The S form of the matrix queries is 32-bit, like the plain form, and shares packed_narrow. Only
// the L form takes the wide path.
int apiS_getcols(ZLVCENVptr env, ZLVCLPptr lp, ZLVSNNZ *nzcnt, ZLVSNNZ *begins, int *indices,
                 double *values, ZLVSNNZ space, ZLVSNNZ *surplus, int begin, int end) {
  ApiFrame f(env, "ZLVSgetcols");
  return packed_narrow(f, lp, false, query_getcols, nzcnt, begins, indices, values, space,
                       surplus, begin, end);
}
int apiL_getcols(ZLVCENVptr env, ZLVCLPptr lp, ZLVLNNZ *nzcnt, ZLVLNNZ *begins, int *indices,
                 double *values, ZLVLNNZ space, ZLVLNNZ *surplus, int begin, int end) {
  ApiFrame f(env, "ZLVLgetcols");
  return packed_wide(f, lp, false, query_getcols, nzcnt,
                     begins, indices, values, space,
                     surplus, begin, end);
}

int api_getrows(ZLVCENVptr env, ZLVCLPptr lp, ZLVNNZ *nzcnt, ZLVNNZ *begins, int *indices,
                double *values, ZLVNNZ space, ZLVNNZ *surplus, int begin, int end) {
  ApiFrame f(env, "ZLVgetrows");
  return packed_narrow(f, lp, true, query_getrows, nzcnt, begins, indices, values, space,
                       surplus, begin, end);
}
int apiS_getrows(ZLVCENVptr env, ZLVCLPptr lp, ZLVSNNZ *nzcnt, ZLVSNNZ *begins, int *indices,
                 double *values, ZLVSNNZ space, ZLVSNNZ *surplus, int begin, int end) {
  ApiFrame f(env, "ZLVSgetrows");
  return packed_narrow(f, lp, true, query_getrows, nzcnt, begins, indices, values, space,
                       surplus, begin, end);
}
int apiL_getrows(ZLVCENVptr env, ZLVCLPptr lp, ZLVLNNZ *nzcnt, ZLVLNNZ *begins, int *indices,
                 double *values, ZLVLNNZ space, ZLVLNNZ *surplus, int begin, int end) {
  ApiFrame f(env, "ZLVLgetrows");
  return packed_wide(f, lp, true, query_getrows, nzcnt,
                     begins, indices, values, space,
                     surplus, begin, end);
}

// ---- Names ---------------------------------------------------------------------------

int api_getcolname(ZLVCENVptr env, ZLVCLPptr lp, char **names, char *store, ZLVSIZE space,
                   ZLVSIZE *surplus, int begin, int end) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVgetcolname");
  int64_t wide = 0;
  int s = names_shape(f, lp, query_getcolname, names, store, space, &wide, begin, end);
  if ((s == 0 || s == 1207) && surplus != nullptr) {
    int r = f.narrow(wide, surplus);
    if (r != 0) s = r;
  }
  return f.finish(s, space == 0);
}
// Unlike the S form of the matrix queries, the S form of the name queries has a 64-bit surplus, so
// the value is stored without narrowing.
int apiS_getcolname(ZLVCENVptr env, ZLVCLPptr lp, char **names, char *store, ZLVSSIZE space,
                    ZLVSSIZE *surplus, int begin, int end) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVSgetcolname");
  int64_t wide = 0;
  int s = names_shape(f, lp, query_getcolname, names, store, space, &wide, begin, end);
  if ((s == 0 || s == 1207) && surplus != nullptr) *surplus = wide;
  return f.finish(s, space == 0);
}

int api_getrowname(ZLVCENVptr env, ZLVCLPptr lp, char **names, char *store, ZLVSIZE space,
                   ZLVSIZE *surplus, int begin, int end) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVgetrowname");
  int64_t wide = 0;
  int s = names_shape(f, lp, query_getrowname, names, store, space, &wide, begin, end);
  if ((s == 0 || s == 1207) && surplus != nullptr) {
    int r = f.narrow(wide, surplus);
    if (r != 0) s = r;
  }
  return f.finish(s, space == 0);
}
int apiS_getrowname(ZLVCENVptr env, ZLVCLPptr lp, char **names, char *store, ZLVSSIZE space,
                    ZLVSSIZE *surplus, int begin, int end) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVSgetrowname");
  int64_t wide = 0;
  int s = names_shape(f, lp, query_getrowname, names, store, space, &wide, begin, end);
  if ((s == 0 || s == 1207) && surplus != nullptr) *surplus = wide;
  return f.finish(s, space == 0);
}

int api_getobjname(ZLVCENVptr env, ZLVCLPptr lp, char *buffer, ZLVSIZE space,
                   ZLVSIZE *surplus) {
  return single_name_narrow(env, lp, "ZLVgetobjname", query_getobjname, buffer, space, surplus);
}
int apiS_getobjname(ZLVCENVptr env, ZLVCLPptr lp, char *buffer, ZLVSSIZE space,
                    ZLVSSIZE *surplus) {
  return single_name_wide(env, lp, "ZLVSgetobjname", query_getobjname, buffer, space, surplus);
}

int api_getprobname(ZLVCENVptr env, ZLVCLPptr lp, char *buffer, ZLVSIZE space,
                    ZLVSIZE *surplus) {
  return single_name_narrow(env, lp, "ZLVgetprobname", query_getprobname, buffer, space,
                            surplus);
}
int apiS_getprobname(ZLVCENVptr env, ZLVCLPptr lp, char *buffer, ZLVSSIZE space,
                     ZLVSSIZE *surplus) {
  return single_name_wide(env, lp, "ZLVSgetprobname", query_getprobname, buffer, space,
                          surplus);
}

// The change cache first, then the single-name shape: the name comes
// through an internal buffer and is converted into the caller's encoding.
static int getpwlname64(ApiFrame &f, ZLVCLPptr lp, char *buffer, int64_t space, int64_t *wide,
                        int index) {
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = cache_sync_lp(f.env(), p);
  if (s == 0) s = api_name_to_caller(f, p, constraints_getpwlname, buffer, space, wide, index);
  return s;
}

int api_getpwlname(ZLVCENVptr env, ZLVCLPptr lp, char *buffer, ZLVSIZE space, ZLVSIZE *surplus,
                   int index) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVgetpwlname");
  int64_t wide = 0;
  // The helper returns its status unfinished, so the surplus can be narrowed first and finish is
  // called once with the final code.
  int s = getpwlname64(f, lp, buffer, space, &wide, index);
  if ((s == 0 || s == 1207) && surplus != nullptr) {
    int r = f.narrow(wide, surplus);
    if (r != 0) s = r;
  }
  return f.finish(s, space == 0);
}
int apiS_getpwlname(ZLVCENVptr env, ZLVCLPptr lp, char *buffer, ZLVSSIZE space,
                    ZLVSSIZE *surplus, int index) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVSgetpwlname");
  int64_t wide = 0;
  int s = getpwlname64(f, lp, buffer, space, &wide, index);
  if ((s == 0 || s == 1207) && surplus != nullptr) *surplus = wide;
  return f.finish(s, space == 0);
}

int api_getcolindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index) {
  return lookup(env, lp, "ZLVgetcolindex", false, name, index);
}

int api_getrowindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index) {
  return lookup(env, lp, "ZLVgetrowindex", true, name, index);
}

// Stricter than the row and column lookups: a pending 1804 is refused, and ouris_require_mip must
// pass before the cache is synchronised. A null name or index is reported only after those checks.
int api_getpwlindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index) {
  ApiFrame f(env, "ZLVgetpwlindex");
  ZLVLP *p = nullptr;
  int s = enter_exists(f, lp, &p, false);
  if (s == 0) s = ouris_require_mip(p);
  if (s == 0) s = cache_sync_lp(f.env(), p);
  if (s == 0 && (name == nullptr || index == nullptr)) s = 1004;
  const char *inner = f.in_string(name, &s);
  if (s == 0) {
    // The local starts at -1 and is copied to the caller whatever the engine returns, so an engine
    // that fails without setting it leaves -1 in the index. The copy is reached only when the
    // index pointer was found to be non-null.
    int32_t i = -1;
    s = constraints_getpwlindex(f.env(), p, inner, &i);
    *index = i;
  }
  return f.finish_lookup(s);
}

// ---- Objective offset, protected columns, piecewise-linear data, weights -----------

int api_getobjoffset(ZLVCENVptr env, ZLVCLPptr lp, double *offset) {
  ApiFrame f(env, "ZLVgetobjoffset");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = advance_getobjoffset(f.env(), p, offset);
  return f.finish(s);
}

int api_getprotected(ZLVCENVptr env, ZLVCLPptr lp, int *count, int *indices, int space,
                     int *surplus) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVgetprotected");
  int s = f.enter(lp);
  if (s == 0 && !ouris_is_problem(lp)) s = 1009;
  // The engine works on the handle itself, as in api_getprobtype. The surplus is a plain int here,
  // so it is passed straight through with no 64-bit local and no narrowing.
  if (s == 0) s = preadv_getprotected(f.env(), as_lp(lp), count, indices, space, surplus);
  return f.finish(s, space == 0);
}

int api_getpwl(ZLVCENVptr env, ZLVCLPptr lp, int index, int *y, int *x, double *preslope,
               double *postslope, int *count, double *xs, double *ys, int space, int *surplus) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVgetpwl");
  ZLVLP *p = nullptr;
  int s = enter_exists(f, lp, &p, false);
  if (s == 0) s = cache_sync_lp(f.env(), p);
  // The surplus is mandatory in this query, while the matrix and name queries accept null for it.
  // The first line of the body still has to test for null, since it runs before this check.
  if (s == 0 && surplus == nullptr) s = 1004;
  if (s == 0)
    s = constraints_getpwl(f.env(), p, index, y, x, preslope, postslope, count, xs, ys, space,
                           surplus);
  return f.finish(s, space == 0);
}

// narrow: the begins are 32-bit and are widened into a 64-bit copy. The
// rows' entries end at the begin after the last row, so rcnt + 1 begins are
// read (rcnt alone would leave the last row without an end). Null arrays
// are the engine's to refuse.
static int getweight(ApiFrame &f, ZLVCLPptr lp, int rcnt, const void *rmatbeg, const int *rmatind,
                     const double *rmatval, double *weight, int dpriind, bool narrow) {
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = cache_sync_lp(f.env(), p);
  // Only a negative count is refused. Zero rows go on to the engine, and the widening below is
  // skipped for them.
  if (s == 0 && rcnt < 0) s = 1003;
  if (s != 0) return s;
  // The void pointer has lost its element width, so the narrow flag must describe the caller's
  // array truthfully. With narrow false the begins are read in place as 64-bit values.
  const int64_t *begins = static_cast<const int64_t *>(rmatbeg);
  if (narrow && rcnt > 0 && rmatbeg != nullptr) {
    // With two rows and begins 0, 3, 5, all three values are widened, and the 5 marks the end of
    // the second row. The addition is done in 64 bits, so the largest int count does not overflow.
    begins = f.widen(static_cast<const int32_t *>(rmatbeg), int64_t(rcnt) + 1);
    // A null result is a failure, never an empty list, since at least two begins were requested.
    // The frame's own status is preferred, and 1001 stands in when the frame recorded none.
    if (begins == nullptr) return f.status() != 0 ? f.status() : 1001;
  }
  return advance_getweight(f.env(), p, rcnt, begins, rmatind, rmatval, weight, dpriind);
}

int api_getweight(ZLVCENVptr env, ZLVCLPptr lp, int rcnt, const ZLVNNZ *rmatbeg, const int *rmatind,
                  const double *rmatval, double *weight, int dpriind) {
  ApiFrame f(env, "ZLVgetweight");
  return f.finish(getweight(f, lp, rcnt, rmatbeg, rmatind, rmatval, weight, dpriind, true));
}

int apiL_getweight(ZLVCENVptr env, ZLVCLPptr lp, int rcnt, const ZLVLNNZ *rmatbeg,
                   const int *rmatind, const double *rmatval, double *weight, int dpriind) {
  ApiFrame f(env, "ZLVLgetweight");
  return f.finish(getweight(f, lp, rcnt, rmatbeg, rmatind, rmatval, weight, dpriind, false));
}
