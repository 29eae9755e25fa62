// Default bodies of the solution-pool operations: the filters (add, delete,
// read, names, filter files) and the pool's solutions (counts, values,
// slacks, names, deletion). Each checks the handles, converts the caller's
// names and calls the pool engine once; a failure is reported once.
#include <cstdint>
#include <cstring>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/fileio/mipordrw.h"
#include "zelvo/mip/mipuchg.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// Drops const for engine calls that take a plain pointer; the pointer itself is unchanged and no
// handle is checked.
ZLVLP *as_lp(ZLVCLPptr lp) { return const_cast<ZLVLP *>(lp); }

// *Read* then *MIP*.
int enter_read_mip(ApiFrame &f, ZLVCLPptr handle, ZLVLP **lp) {
  int s = f.enter_data(handle, lp);
  // The type test looks at the problem enter_data settled on, not at the handle, and so must
  // follow a successful entry.
  if (s == 0) s = ouris_require_mip(*lp);
  return s;
}

// *Modify* then *MIP* on the handle.
int enter_modify_mip(ApiFrame &f, ZLVLPptr lp) {
  int s = f.enter_single(lp);
  // Here the handle itself is tested, since the modifying calls below pass that same handle to the
  // pool engine. A problem that is not a MIP gives 3003.
  if (s == 0 && !ouris_is_mip(lp)) s = 3003;
  return s;
}

using Count = int32_t (*)(ZLVENV *, ZLVLP *);

// The result is a count and not a status. A failure is reported through finish and answered with
// 0, the same value as an empty pool, so a caller cannot tell the two apart by the result.
int count_of(ZLVCENVptr env, ZLVCLPptr lp, const char *routine, Count engine) {
  ApiFrame f(env, routine);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  // Pending changes are handled first, so the engine counts on an up-to-date problem.
  if (s == 0) s = cache_sync_lp(f.env(), p);
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  return engine(f.env(), p);
}

// The pool engines take 32-bit spaces and surpluses: the internal space is
// capped there (pool names are at most 255 bytes, so a name always fits).
int32_t engine_space(int64_t space) { return space > INT32_MAX ? INT32_MAX : int32_t(space); }

// Has the shape of an ApiNameEngine, so name_getter can hand it to the shared conversion. A space
// of 3,000,000,000 is passed on as 2,147,483,647.
int filter_name(ZLVENV *env, ZLVLP *lp, char *buf, int64_t space, int64_t *surplus, int32_t which) {
  // Starts at 0 so that *surplus gets a defined value even if the engine fails before it writes
  // one.
  int32_t sur = 0;
  const int s = solpool_get_filter_name(env, lp, buf, engine_space(space), &sur, which);
  *surplus = sur;
  return s;
}
// The counterpart of filter_name for solutions; the two differ in the engine they call, so a
// change to the width handling belongs in both.
int soln_name(ZLVENV *env, ZLVLP *lp, char *buf, int64_t space, int64_t *surplus, int32_t which) {
  int32_t sur = 0;
  const int s = solpool_get_soln_name(env, lp, buf, engine_space(space), &sur, which);
  *surplus = sur;
  return s;
}

// The single name getters: *Read* (for filters also *MIP* and at least one
// filter), then the shared single-name conversion into the caller's
// encoding; *wide receives the surplus counted in the caller's encoding.
int name_getter(ApiFrame &f, ZLVCLPptr lp, bool mip, ApiNameEngine engine, char *buf, int64_t space,
                int64_t *wide, int which) {
  ZLVLP *p = nullptr;
  // The mip switch separates the two users: filter names need a MIP, solution names just need a
  // problem that holds data.
  int s = mip ? enter_read_mip(f, lp, &p) : f.enter_data(lp, &p);
  if (s != 0) return s;
  // A filter name needs a filter.
  if (mip && !solpool_has_filters(p)) return 1219;
  return api_name_to_caller(f, p, engine, buf, space, wide, which);
}

// Plain width: the surplus is narrowed into the caller's 32-bit cell.
int name_narrow(const char *routine, ZLVCENVptr env, ZLVCLPptr lp, bool mip, ApiNameEngine engine, char *buf,
                int32_t space, int32_t *surplus, int which) {
  // Cleared before the frame is entered, so a refused call leaves 0 in the caller's cell.
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, routine);
  int64_t wide = 0;
  int s = name_getter(f, lp, mip, engine, buf, space, &wide, which);
  // The surplus is delivered for 0 and also for 1207, because a caller whose space was too small
  // needs it to size the next buffer. Other failures leave the 0 set above.
  if ((s == 0 || s == 1207) && surplus != nullptr) {
    const int r = f.narrow(wide, surplus);
    // A surplus that cannot be narrowed replaces the earlier status, even a 1207; when narrowing
    // works, the 1207 is kept.
    if (r != 0) s = r;
  }
  return f.finish(s, space == 0);
}

int name_wide(const char *routine, ZLVCENVptr env, ZLVCLPptr lp, bool mip, ApiNameEngine engine, char *buf,
              int64_t space, int64_t *surplus, int which) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, routine);
  int64_t wide = 0;
  const int s = name_getter(f, lp, mip, engine, buf, space, &wide, which);
  // The cell is 64 bits wide, so the surplus is stored as it is and the status cannot change on
  // the way, which is the difference from name_narrow.
  if ((s == 0 || s == 1207) && surplus != nullptr) *surplus = wide;
  return f.finish(s, space == 0);
}

// Serves both the file and the memory form. With memory false, buffer and size are not used.
int readcopy_filters(const char *routine, ZLVCENVptr env, ZLVLPptr lp, const char *name, const void *buffer,
                     int64_t size, bool memory) {
  ApiFrame f(env, routine, API_CHANGES);
  int s = f.enter(lp);
  ZLVLP *p = lp;
  // The handle is tested before ouris_lp_of is asked for the problem behind it, and p is then what
  // the reader gets. Either test failing gives 1009.
  if (s == 0 && (!ouris_is_problem(lp) || !ouris_lp_of(lp, &p))) s = 1009;
  // The name is required in the memory form too, where it accompanies the buffer.
  if (s == 0 && name == nullptr) s = 1004;
  if (s == 0)
    s = memory ? mipordrw_readcopyfilters_memory(f.env(), p, name, buffer, size)
               : mipordrw_readcopyfilters(f.env(), p, name);
  return f.finish(s);
}

}  // namespace

// ---- Filters ----------------------------------------------------------------------------

int api_addsolnpooldivfilter(ZLVCENVptr env, ZLVLPptr lp, double lower, double upper, int nzcnt, const int *ind,
                             const double *weight, const double *refval, const char *name) {
  ApiFrame f(env, "ZLVaddsolnpooldivfilter", API_CHANGES);
  int s = enter_modify_mip(f, lp);
  if (s == 0 && nzcnt < 0) s = 1003;
  // Both arrays are required even when nzcnt is 0. weight is left out of this test and goes to the
  // engine as passed.
  if (s == 0 && (ind == nullptr || refval == nullptr)) s = 1004;
  // The conversion reports through s, so one test afterwards covers both the argument checks and
  // the name.
  const char *use = f.in_string(name, &s);
  if (s == 0) s = solpool_add_div_filter(f.env(), lp, lower, upper, nzcnt, ind, weight, refval, use);
  return f.finish(s);
}

int api_addsolnpoolrngfilter(ZLVCENVptr env, ZLVLPptr lp, double lower, double upper, int nzcnt, const int *ind,
                             const double *val, const char *name) {
  ApiFrame f(env, "ZLVaddsolnpoolrngfilter", API_CHANGES);
  int s = enter_modify_mip(f, lp);
  if (s == 0 && nzcnt < 0) s = 1003;
  // A negative count is caught one line earlier, so nzcnt -1 with a null array gives 1003, not
  // 1004.
  if (s == 0 && (ind == nullptr || val == nullptr)) s = 1004;
  const char *use = f.in_string(name, &s);
  if (s == 0) s = solpool_add_rng_filter(f.env(), lp, lower, upper, nzcnt, ind, val, use);
  return f.finish(s);
}

int api_delsolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, int begin, int end) {
  ApiFrame f(env, "ZLVdelsolnpoolfilters", API_CHANGES);
  int s = enter_modify_mip(f, lp);
  // The range goes to the engine as given; begin and end are not compared with the number of
  // filters here.
  if (s == 0) s = solpool_del_filters(f.env(), lp, begin, end);
  return f.finish(s);
}

int api_delsetsolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, int *delstat) {
  ApiFrame f(env, "ZLVdelsetsolnpoolfilters", API_CHANGES);
  int s = enter_modify_mip(f, lp);
  // Tested before the cache step, so a call without delstat is refused before pending changes are
  // dealt with.
  if (s == 0 && delstat == nullptr) s = 1004;
  if (s == 0) s = cache_sync_lp(f.env(), lp);
  if (s == 0) s = solpool_delset_filters(f.env(), lp, delstat);
  return f.finish(s);
}

int api_getsolnpooldivfilter(ZLVCENVptr env, ZLVCLPptr lp, double *lower, double *upper, int *nzcnt, int *ind,
                             double *weight, double *refval, int space, int *surplus, int which) {
  // Set before entry, so that a failure in the handle or type checks still leaves a defined
  // surplus.
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVgetsolnpooldivfilter");
  ZLVLP *p = nullptr;
  int s = enter_read_mip(f, lp, &p);
  if (s == 0) s = solpool_get_div_filter(f.env(), p, lower, upper, nzcnt, ind, weight, refval, space, surplus, which);
  // With space 0 the call is a size query, and finish is told so.
  return f.finish(s, space == 0);
}

int api_getsolnpoolrngfilter(ZLVCENVptr env, ZLVCLPptr lp, double *lower, double *upper, int *nzcnt, int *ind,
                             double *val, int space, int *surplus, int which) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVgetsolnpoolrngfilter");
  ZLVLP *p = nullptr;
  int s = enter_read_mip(f, lp, &p);
  if (s == 0) s = solpool_get_rng_filter(f.env(), p, lower, upper, nzcnt, ind, val, space, surplus, which);
  return f.finish(s, space == 0);
}

int api_Egetsolnpoolfilter(ZLVCENVptr env, ZLVCLPptr lp, int *type, double *lower, double *upper, int *nzcnt,
                           int *ind, double *val, double *refval, int space, int *surplus, int which) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVEgetsolnpoolfilter");
  ZLVLP *p = nullptr;
  int s = enter_read_mip(f, lp, &p);
  // The arrays and the type cell are passed on untested; one call covers both kinds of filter,
  // which is why it takes val and refval together.
  if (s == 0)
    s = solpool_get_filter(f.env(), p, type, lower, upper, nzcnt, ind, val, refval, space, surplus, which);
  return f.finish(s, space == 0);
}

int api_getsolnpoolfilterindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *which) {
  ApiFrame f(env, "ZLVgetsolnpoolfilterindex");
  ZLVLP *p = nullptr;
  int s = enter_read_mip(f, lp, &p);
  if (s == 0) s = cache_sync_lp(f.env(), p);
  // An absent filter list outranks bad arguments: with no filters and a null name the result is
  // 1219, not 1004. The cache step runs first so that the test sees the current filters.
  if (s == 0 && !solpool_has_filters(p)) s = 1219;
  if (s == 0 && (name == nullptr || which == nullptr)) s = 1004;
  const char *use = f.in_string(name, &s);
  if (s == 0) s = solpool_get_filter_index(f.env(), p, use, which);
  // This lookup ends through finish_lookup, whereas api_getsolnpoolsolnindex ends through finish;
  // keep the difference in mind when changing either.
  return f.finish_lookup(s);
}

int api_getsolnpoolfiltername(ZLVCENVptr env, ZLVCLPptr lp, char *buf, ZLVSIZE space, ZLVSIZE *surplus,
                              int which) {
  // The true makes the shared getter demand a MIP with at least one filter. The 32-bit space is
  // widened on the way in and the surplus narrowed on the way out.
  return name_narrow("ZLVgetsolnpoolfiltername", env, lp, true, filter_name, buf, space, surplus, which);
}
int apiS_getsolnpoolfiltername(ZLVCENVptr env, ZLVCLPptr lp, char *buf, ZLVSSIZE space, ZLVSSIZE *surplus,
                               int which) {
  return name_wide("ZLVSgetsolnpoolfiltername", env, lp, true, filter_name, buf, space, surplus, which);
}

int api_getsolnpoolfiltertype(ZLVCENVptr env, ZLVCLPptr lp, int *type, int which) {
  ApiFrame f(env, "ZLVgetsolnpoolfiltertype");
  ZLVLP *p = nullptr;
  int s = enter_read_mip(f, lp, &p);
  if (s == 0 && type == nullptr) s = 1004;
  if (s == 0) s = solpool_get_filter_type(f.env(), p, type, which);
  return f.finish(s);
}

int api_getsolnpoolnumfilters(ZLVCENVptr env, ZLVCLPptr lp) {
  // No MIP test is made on this path; count_of asks just for a problem that holds data.
  return count_of(env, lp, "ZLVgetsolnpoolnumfilters", solpool_num_filters);
}

int api_readcopysolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, const char *filename) {
  return readcopy_filters("ZLVreadcopysolnpoolfilters", env, lp, filename, nullptr, 0, false);
}

int api_fltwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *filename) {
  ApiFrame f(env, "ZLVfltwrite");
  int s = f.enter(lp);
  ZLVLP *p = as_lp(lp);
  // The order matters: ouris_lp_of is reached only for a handle that passed ouris_is_problem, and
  // it replaces p with the problem to write.
  if (s == 0 && (!ouris_is_problem(lp) || !ouris_lp_of(p, &p))) s = 1009;
  // The file name is passed on without a null test, unlike in readcopy_filters.
  if (s == 0) s = mipordrw_fltwrite(f.env(), p, filename);
  return f.finish(s);
}

// This and the next two exports run the same memory reader and differ in the routine name given to
// the frame. They are defined here with C linkage, so their names and argument lists are part of
// the library's interface.
extern "C" ZLVLIBAPI int ZLVEreadcopysolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, const char *name,
                                                      const ZLVBYTE *buffer, ZLVLONG size) {
  return readcopy_filters("ZLVEreadcopysolnpoolfilters", env, lp, name, buffer, size, true);
}
extern "C" ZLVLIBAPI int ZLVSEreadcopysolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, const char *name,
                                                       const ZLVBYTE *buffer, ZLVLONG size) {
  return readcopy_filters("ZLVSEreadcopysolnpoolfilters", env, lp, name, buffer, size, true);
}
extern "C" ZLVLIBAPI int ZLVLEreadcopysolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, const char *name,
                                                       const ZLVBYTE *buffer, ZLVLONG size) {
  return readcopy_filters("ZLVLEreadcopysolnpoolfilters", env, lp, name, buffer, size, true);
}

// ---- Solutions ---------------------------------------------------------------------------

int api_delsolnpoolsolns(ZLVCENVptr env, ZLVLPptr lp, int begin, int end) {
  ApiFrame f(env, "ZLVdelsolnpoolsolns", API_CHANGES);
  int s = enter_modify_mip(f, lp);
  // As with the filters, the bounds are left to the engine, which works on the handle itself.
  if (s == 0) s = solpool_del_solns(f.env(), lp, begin, end);
  return f.finish(s);
}

int api_delsetsolnpoolsolns(ZLVCENVptr env, ZLVLPptr lp, int *delstat) {
  ApiFrame f(env, "ZLVdelsetsolnpoolsolns", API_CHANGES);
  int s = enter_modify_mip(f, lp);
  // The engine needs the array to mark which solutions go, so a null one is refused before the
  // call.
  if (s == 0 && delstat == nullptr) s = 1004;
  if (s == 0) s = solpool_delset_solns(f.env(), lp, delstat);
  return f.finish(s);
}

int api_getsolnpoolnumsolns(ZLVCENVptr env, ZLVCLPptr lp) {
  return count_of(env, lp, "ZLVgetsolnpoolnumsolns", solpool_num_solutions);
}

int api_getsolnpoolnumreplaced(ZLVCENVptr env, ZLVCLPptr lp) {
  return count_of(env, lp, "ZLVgetsolnpoolnumreplaced", solpool_get_numreplaced);
}

int api_getsolnpoolmeanobjval(ZLVCENVptr env, ZLVCLPptr lp, double *meanobj) {
  ApiFrame f(env, "ZLVgetsolnpoolmeanobjval");
  ZLVLP *p = nullptr;
  // The mean needs a MIP, while the objective value of a single solution below is fetched without
  // that test.
  int s = enter_read_mip(f, lp, &p);
  if (s == 0 && meanobj == nullptr) s = 1004;
  if (s == 0) s = solpool_mean_objval(f.env(), p, meanobj);
  return f.finish(s);
}

int api_getsolnpoolobjval(ZLVCENVptr env, ZLVCLPptr lp, int soln, double *objval) {
  ApiFrame f(env, "ZLVgetsolnpoolobjval");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  // The solution number and the result pointer are not checked here; the engine's status decides.
  if (s == 0) s = solpool_get_objval(f.env(), p, soln, objval);
  return f.finish(s);
}

int api_getsolnpoolx(ZLVCENVptr env, ZLVCLPptr lp, int soln, double *x, int begin, int end) {
  ApiFrame f(env, "ZLVgetsolnpoolx");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  // The range begin to end selects part of the solution vector and is passed on as given, so x
  // must have room for the whole range asked for.
  if (s == 0) s = solpool_get_x(f.env(), p, soln, x, begin, end);
  return f.finish(s);
}

int api_getsolnpoolslack(ZLVCENVptr env, ZLVCLPptr lp, int soln, double *slack, int begin, int end) {
  ApiFrame f(env, "ZLVgetsolnpoolslack");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = solpool_get_slack(f.env(), p, soln, slack, begin, end);
  return f.finish(s);
}

int api_getsolnpoolqconstrslack(ZLVCENVptr env, ZLVCLPptr lp, int soln, double *qcslack, int begin, int end) {
  ApiFrame f(env, "ZLVgetsolnpoolqconstrslack");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  // This range runs over quadratic constraints, in contrast to api_getsolnpoolslack, which has its
  // own engine; an index valid for one need not be valid for the other.
  if (s == 0) s = solpool_get_qconstrslack(f.env(), p, soln, qcslack, begin, end);
  return f.finish(s);
}

int api_getsolnpoolsolnindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *soln) {
  ApiFrame f(env, "ZLVgetsolnpoolsolnindex");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = cache_sync_lp(f.env(), p);
  // The presence of names is tested before the arguments, so a pool without solution names gives
  // 1219 even when name or soln is null.
  if (s == 0 && !solpool_has_soln_names(p)) s = 1219;
  if (s == 0 && (name == nullptr || soln == nullptr)) s = 1004;
  const char *use = f.in_string(name, &s);
  if (s == 0) s = solpool_get_soln_index(f.env(), p, use, soln);
  return f.finish(s);
}

int api_getsolnpoolsolnname(ZLVCENVptr env, ZLVCLPptr lp, char *buf, ZLVSIZE space, ZLVSIZE *surplus, int soln) {
  // With false the getter skips the MIP and filter tests, so a missing solution name is left to
  // the engine to report.
  return name_narrow("ZLVgetsolnpoolsolnname", env, lp, false, soln_name, buf, space, surplus, soln);
}
int apiS_getsolnpoolsolnname(ZLVCENVptr env, ZLVCLPptr lp, char *buf, ZLVSSIZE space, ZLVSSIZE *surplus,
                             int soln) {
  return name_wide("ZLVSgetsolnpoolsolnname", env, lp, false, soln_name, buf, space, surplus, soln);
}

int api_chgprobtypesolnpool(ZLVCENVptr env, ZLVLPptr lp, int type, int soln) {
  ApiFrame f(env, "ZLVchgprobtypesolnpool", API_CHANGES);
  int s = f.enter(lp);
  // The handle must be a valid problem, but it is not exchanged for the one that holds the data:
  // the type change is applied to lp itself, so enter_data is not used here.
  if (s == 0 && !ouris_is_problem(lp)) s = 1009;
  if (s == 0) s = mipuchg_chgprobtypesolnpool(f.env(), lp, type, soln);
  return f.finish(s);
}
