// Default bodies of the operations on a problem's mixed-integer data:
// column types and their counts, special ordered sets, the branching
// priority order and order files, lazy constraints and user cuts. Each checks the handles and counts,
// widens 32-bit begin arrays, converts the caller's names and calls the
// MIP data engine once.
#include <cstdint>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/fileio/mipordrw.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/mip/mipstart.h"
#include "zelvo/mip/miprtbds.h"
#include "zelvo/mip/mipucut.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

ZLVLP *as_lp(ZLVCLPptr lp) { return const_cast<ZLVLP *>(lp); }

// The engine's 64-bit begin array: a widened copy for 32-bit widths, the
// caller's own array for the 64-bit width.
const int64_t *begins_in(ApiFrame &f, const int32_t *beg, int64_t n) { return f.widen(beg, n); }
const int64_t *begins_in(ApiFrame &, const int64_t *beg, int64_t) { return beg; }

template <class Names>
const char *const *names_in(ApiFrame &f, Names names, int64_t count) {
  return f.in_names(const_cast<const char *const *>(names), count);
}

// *Read* then *MIP*: the problem that holds the data, which must be a MIP.
int enter_mip(ApiFrame &f, ZLVCLPptr handle, ZLVLP **lp) {
  int s = f.enter_data(handle, lp);
  if (s == 0) s = ouris_require_mip(*lp);
  return s;
}

// Environment check with the problem, then the handle itself must be a MIP
// (3003 also for an invalid handle).
int enter_mip_handle(ApiFrame &f, ZLVLPptr lp) {
  int s = f.enter(lp);
  if (s == 0 && (!ouris_is_problem(lp) || !ouris_is_mip(lp))) s = 3003;
  return s;
}

using CountEngine = int32_t (*)(ZLVENV *, ZLVLP *);

int32_t count_of(ZLVCENVptr env, ZLVCLPptr lp, const char *routine, CountEngine engine) {
  ApiFrame f(env, routine, API_ACCEPT_1804);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  return engine(f.env(), p);
}

template <class Nnz, class Names>
int load_sos(const char *routine, bool replace, ZLVCENVptr env, ZLVLPptr lp, int numsos,
             Nnz numsosnz, const char *types, const Nnz *begins, const int *members,
             const double *weights, Names names) {
  ApiFrame f(env, routine, API_CHANGES);
  if (f.enter_single(lp)) return f.finish(f.status());
  if (numsos < 0 || numsosnz < 0) return f.finish(1003);
  const int64_t *beg = begins_in(f, begins, numsos);
  const char *const *nm = f.status() != 0 ? nullptr : names_in(f, names, numsos);
  if (f.status() != 0) return f.finish(f.status());
  auto engine = replace ? mipload_copysos : mipload_addsos;
  return f.finish(engine(f.env(), lp, numsos, numsosnz, types, beg, members, weights, nm));
}

// Range getter with surplus for the 32-bit widths: 64-bit cells for the
// count, the begins and the surplus, narrowed afterwards.
int getsos_narrow(const char *routine, ZLVCENVptr env, ZLVCLPptr lp, int32_t *nzcnt,
                  char *types, int32_t *begins, int *members, double *weights, int32_t space,
                  int32_t *surplus, int begin, int end) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, routine);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0 && surplus == nullptr) s = 1004;
  if (s != 0) return f.finish(s);
  const int64_t n = int64_t(end) - begin + 1;
  int64_t *wide = nullptr;
  if (begins != nullptr && n > 0) {
    wide = static_cast<int64_t *>(zlvsys_malloc(f.env()->allocator, sizeof(int64_t) * size_t(n)));
    if (wide == nullptr) return f.finish(1001);
  }
  if (!api_check_range(f.env(), routine, begin, end, 0, mipquery_numsos(f.env(), p))) {
    zlvsys_free(f.env()->allocator, &wide);
    return f.finish(1200);
  }
  int64_t nz = 0, sur = 0;
  s = mipquery_getsos(f.env(), p, nzcnt != nullptr ? &nz : nullptr, types, wide, members,
                      weights, space, &sur, begin, end);
  if (s == 0 || s == 1207) {
    int r = f.narrow(sur, surplus);
    if (r == 0 && nzcnt != nullptr) r = f.narrow(nz, nzcnt);
    if (r == 0 && wide != nullptr) r = zlvsys_long_array_to_int(f.env(), &wide, begins, n);
    if (r != 0) s = r;
  }
  zlvsys_free(f.env()->allocator, &wide);
  return f.finish(s, space == 0);
}

// Range name getter: entry, then the shared conversion into the caller's
// encoding.
int sos_names(ApiFrame &f, ZLVCLPptr lp, char **names, char *store, int64_t space,
              int64_t *wide, int begin, int end) {
  ZLVLP *p = nullptr;
  int s = enter_mip(f, lp, &p);
  if (s != 0) return s;
  return api_names_to_caller(f, p, mipquery_getsosname, names, store, space, wide, begin, end);
}

}  // namespace

// ---- Column types -------------------------------------------------------------------------

int api_chgctype(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *indices, const char *ctype) {
  ApiFrame f(env, "ZLVchgctype", API_CHANGES);
  if (f.enter_single(lp)) return f.finish(f.status());
  if (cnt < 0) return f.finish(1003);
  return f.finish(miprtbds_chgctype(f.env(), lp, cnt, indices, ctype));
}

int api_copyctype(ZLVCENVptr env, ZLVLPptr lp, const char *ctype) {
  ApiFrame f(env, "ZLVcopyctype", API_CHANGES);
  if (f.enter_single(lp)) return f.finish(f.status());
  if (ctype == nullptr) return f.finish(1004);
  return f.finish(miprtbds_copyctype(f.env(), lp, ctype));
}

int api_getctype(ZLVCENVptr env, ZLVCLPptr lp, char *ctype, int begin, int end) {
  ApiFrame f(env, "ZLVgetctype");
  ZLVLP *p = nullptr;
  int s = enter_mip(f, lp, &p);
  if (s == 0) s = mipquery_getctype(f.env(), p, ctype, begin, end);
  return f.finish(s);
}

int api_getnumint(ZLVCENVptr env, ZLVCLPptr lp) {
  return count_of(env, lp, "ZLVgetnumint", mipquery_getnumint);
}
int api_getnumbin(ZLVCENVptr env, ZLVCLPptr lp) {
  return count_of(env, lp, "ZLVgetnumbin", mipquery_getnumbin);
}
int api_getnumsemicont(ZLVCENVptr env, ZLVCLPptr lp) {
  return count_of(env, lp, "ZLVgetnumsemicont", mipquery_getnumsemicont);
}
int api_getnumsemiint(ZLVCENVptr env, ZLVCLPptr lp) {
  return count_of(env, lp, "ZLVgetnumsemiint", mipquery_getnumsemiint);
}

// ---- Special ordered sets -------------------------------------------------------------------

int api_addsos(ZLVCENVptr env, ZLVLPptr lp, int numsos, ZLVNNZ numsosnz, const char *types,
               const ZLVNNZ *begins, const int *members, const double *weights, char **names) {
  return load_sos("ZLVaddsos", false, env, lp, numsos, numsosnz, types, begins, members,
                  weights, names);
}
int apiS_addsos(ZLVCENVptr env, ZLVLPptr lp, int numsos, ZLVSNNZ numsosnz, const char *types,
                const ZLVSNNZ *begins, const int *members, const double *weights,
                const char *const *names) {
  return load_sos("ZLVSaddsos", false, env, lp, numsos, numsosnz, types, begins, members,
                  weights, names);
}
int apiL_addsos(ZLVCENVptr env, ZLVLPptr lp, int numsos, ZLVLNNZ numsosnz, const char *types,
                const ZLVLNNZ *begins, const int *members, const double *weights,
                const char *const *names) {
  return load_sos("ZLVLaddsos", false, env, lp, numsos, numsosnz, types, begins, members,
                  weights, names);
}

int api_copysos(ZLVCENVptr env, ZLVLPptr lp, int numsos, ZLVNNZ numsosnz, const char *types,
                const ZLVNNZ *begins, const int *members, const double *weights, char **names) {
  return load_sos("ZLVcopysos", true, env, lp, numsos, numsosnz, types, begins, members,
                  weights, names);
}
int apiS_copysos(ZLVCENVptr env, ZLVLPptr lp, int numsos, ZLVSNNZ numsosnz, const char *types,
                 const ZLVSNNZ *begins, const int *members, const double *weights,
                 const char *const *names) {
  return load_sos("ZLVScopysos", true, env, lp, numsos, numsosnz, types, begins, members,
                  weights, names);
}
int apiL_copysos(ZLVCENVptr env, ZLVLPptr lp, int numsos, ZLVLNNZ numsosnz, const char *types,
                 const ZLVLNNZ *begins, const int *members, const double *weights,
                 const char *const *names) {
  return load_sos("ZLVLcopysos", true, env, lp, numsos, numsosnz, types, begins, members,
                  weights, names);
}

int api_getsos(ZLVCENVptr env, ZLVCLPptr lp, ZLVNNZ *nzcnt, char *types, ZLVNNZ *begins,
               int *members, double *weights, ZLVNNZ space, ZLVNNZ *surplus, int begin,
               int end) {
  return getsos_narrow("ZLVgetsos", env, lp, nzcnt, types, begins, members, weights, space,
                       surplus, begin, end);
}
int apiS_getsos(ZLVCENVptr env, ZLVCLPptr lp, ZLVSNNZ *nzcnt, char *types, ZLVSNNZ *begins,
                int *members, double *weights, ZLVSNNZ space, ZLVSNNZ *surplus, int begin,
                int end) {
  return getsos_narrow("ZLVSgetsos", env, lp, nzcnt, types, begins, members, weights, space,
                       surplus, begin, end);
}
int apiL_getsos(ZLVCENVptr env, ZLVCLPptr lp, ZLVLNNZ *nzcnt, char *types, ZLVLNNZ *begins,
                int *members, double *weights, ZLVLNNZ space, ZLVLNNZ *surplus, int begin,
                int end) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVLgetsos");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0 && surplus == nullptr) s = 1004;
  if (s == 0 && !api_check_range(f.env(), f.routine(), begin, end, 0, mipquery_numsos(f.env(), p)))
    s = 1200;
  if (s == 0)
    s = mipquery_getsos(f.env(), p, nzcnt, types, begins, members, weights, space, surplus,
                        begin, end);
  return f.finish(s, space == 0);
}

static int delsos(const char *routine, ZLVCENVptr env, ZLVLPptr lp, int begin, int end) {
  ApiFrame f(env, routine, API_CHANGES);
  if (f.enter_single(lp)) return f.finish(f.status());
  if (!api_check_range(f.env(), routine, begin, end, 0, mipquery_numsos(f.env(), lp)))
    return f.finish(1200);
  mipload_delsos(f.env(), lp, begin, end);
  return 0;
}
int api_delsos(ZLVCENVptr env, ZLVLPptr lp, int begin, int end) {
  return delsos("ZLVdelsos", env, lp, begin, end);
}
int apiS_delsos(ZLVCENVptr env, ZLVLPptr lp, int begin, int end) {
  return delsos("ZLVSdelsos", env, lp, begin, end);
}
int apiL_delsos(ZLVCENVptr env, ZLVLPptr lp, int begin, int end) {
  return delsos("ZLVLdelsos", env, lp, begin, end);
}

int api_delsetsos(ZLVCENVptr env, ZLVLPptr lp, int *marks) {
  ApiFrame f(env, "ZLVdelsetsos", API_CHANGES);
  if (f.enter_single(lp)) return f.finish(f.status());
  if (marks == nullptr) return f.finish(1004);
  return f.finish(mipload_delsetsos(f.env(), lp, marks));
}

int api_getsosindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index) {
  ApiFrame f(env, "ZLVgetsosindex");
  ZLVLP *p = nullptr;
  int s = enter_mip(f, lp, &p);
  if (s == 0) s = cache_sync_lp(f.env(), p);
  if (s == 0 && !mipquery_sosnamelookup(p)) s = 1219;
  if (s == 0 && (name == nullptr || index == nullptr)) s = 1004;
  const char *use = f.in_string(name, &s);
  if (s == 0) s = mipquery_getsosindex(f.env(), p, use, index);
  return f.finish_lookup(s);
}

int api_getsosinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *infeas, int begin,
                     int end) {
  ApiFrame f(env, "ZLVgetsosinfeas");
  ZLVLP *p = nullptr;
  int s = enter_mip(f, lp, &p);
  if (s == 0 && infeas == nullptr) s = 1004;
  if (s == 0) s = mipquery_getsosinfeas(f.env(), p, x, infeas, begin, end);
  return f.finish(s);
}

int api_getsosname(ZLVCENVptr env, ZLVCLPptr lp, char **names, char *store, ZLVSIZE space,
                   ZLVSIZE *surplus, int begin, int end) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVgetsosname");
  int64_t wide = 0;
  int s = sos_names(f, lp, names, store, space, &wide, begin, end);
  if ((s == 0 || s == 1207) && surplus != nullptr) {
    int r = f.narrow(wide, surplus);
    if (r != 0) s = r;
  }
  return f.finish(s, space == 0);
}
int apiS_getsosname(ZLVCENVptr env, ZLVCLPptr lp, char **names, char *store, ZLVSSIZE space,
                    ZLVSSIZE *surplus, int begin, int end) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVSgetsosname");
  int64_t wide = 0;
  int s = sos_names(f, lp, names, store, space, &wide, begin, end);
  if ((s == 0 || s == 1207) && surplus != nullptr) *surplus = wide;
  return f.finish(s, space == 0);
}

int api_getnumsos(ZLVCENVptr env, ZLVCLPptr lp) {
  ApiFrame f(env, "ZLVgetnumsos", API_ACCEPT_1804);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = cache_sync_lp(f.env(), p);
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  return mipquery_numsos(f.env(), p);
}

// ---- Priority order ---------------------------------------------------------------------------

int api_copyorder(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *indices, const int *priority,
                  const int *direction) {
  ApiFrame f(env, "ZLVcopyorder", API_CHANGES);
  int s = enter_mip_handle(f, lp);
  if (s == 0 && cnt < 0) s = 1003;
  if (s == 0 && indices == nullptr) s = 1004;
  if (s == 0) s = mipload_copyorder(f.env(), lp, cnt, indices, priority, direction);
  return f.finish(s);
}

int api_getorder(ZLVCENVptr env, ZLVCLPptr lp, int *cnt, int *indices, int *priority,
                 int *direction, int space, int *surplus) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVgetorder");
  ZLVLP *p = nullptr;
  int s = enter_mip(f, lp, &p);
  if (s == 0)
    s = mipquery_getorder(f.env(), p, cnt, indices, priority, direction, space, surplus);
  return f.finish(s, space == 0);
}

int api_readcopyorder(ZLVCENVptr env, ZLVLPptr lp, const char *filename) {
  ApiFrame f(env, "ZLVreadcopyorder", API_CHANGES);
  int s = enter_mip_handle(f, lp);
  if (s == 0 && filename == nullptr) s = 1004;
  if (s == 0) s = rwutil_readcopyorder(f.env(), lp, filename);
  return f.finish(s);
}

// The memory-block read of an order file; no dispatch slot. A negative
// length reads an empty block.
static int ereadcopyorder(const char *routine, ZLVCENVptr env, ZLVLPptr lp, const char *name,
                          const ZLVBYTE *data, ZLVLONG length) {
  ApiFrame f(env, routine, API_CHANGES);
  int s = enter_mip_handle(f, lp);
  if (s == 0 && name == nullptr) s = 1004;
  if (s == 0) s = mipordrw_readcopyorder_memory(f.env(), lp, name, data, length < 0 ? 0 : length);
  return f.finish(s);
}

template <class Names>
int ordread(const char *routine, ZLVCENVptr env, const char *filename, int ncols, Names colnames,
            int *cnt, int *indices, int *priority, int *direction) {
  ApiFrame f(env, routine);
  int s = f.enter();
  if (s == 0 && filename == nullptr) s = 1004;
  if (s == 0 && ncols < 0) s = 1003;
  const char *const *names = s == 0 ? names_in(f, colnames, ncols) : nullptr;
  if (s == 0) s = f.status();
  if (s == 0)
    s = mipordrw_ordread(f.env(), filename, ncols, names, cnt, indices, priority, direction);
  return f.finish(s);
}
int api_ordread(ZLVCENVptr env, const char *filename, int ncols, char **colnames, int *cnt,
                int *indices, int *priority, int *direction) {
  return ordread("ZLVordread", env, filename, ncols, colnames, cnt, indices, priority,
                 direction);
}
int apiS_ordread(ZLVCENVptr env, const char *filename, int ncols, const char *const *colnames,
                 int *cnt, int *indices, int *priority, int *direction) {
  return ordread("ZLVSordread", env, filename, ncols, colnames, cnt, indices, priority,
                 direction);
}
int apiL_ordread(ZLVCENVptr env, const char *filename, int ncols, const char *const *colnames,
                 int *cnt, int *indices, int *priority, int *direction) {
  return ordread("ZLVLordread", env, filename, ncols, colnames, cnt, indices, priority,
                 direction);
}

// The memory-block form of the order-file reader; no dispatch slot.
template <class Names>
int eordread(const char *routine, ZLVCENVptr env, const char *name, const ZLVBYTE *buffer,
             ZLVLONG size, int ncols, Names colnames, int *cnt, int *indices, int *priority,
             int *direction) {
  ApiFrame f(env, routine);
  int s = f.enter();
  if (s == 0 && name == nullptr) s = 1004;
  if (s == 0 && ncols < 0) s = 1003;
  const char *const *names = s == 0 ? names_in(f, colnames, ncols) : nullptr;
  if (s == 0) s = f.status();
  if (s == 0)
    s = mipordrw_ordread_memory(f.env(), name, buffer, size, ncols, names, cnt, indices, priority,
                                direction);
  return f.finish(s);
}

extern "C" ZLVLIBAPI int ZLVEordread(ZLVCENVptr env, const char *name, const ZLVBYTE *buffer,
                                     ZLVLONG size, int ncols, char **colnames, int *cnt,
                                     int *indices, int *priority, int *direction) {
  return eordread("ZLVEordread", env, name, buffer, size, ncols, colnames, cnt, indices, priority,
                  direction);
}
extern "C" ZLVLIBAPI int ZLVSEordread(ZLVCENVptr env, const char *name, const ZLVBYTE *buffer,
                                      ZLVLONG size, int ncols, const char *const *colnames,
                                      int *cnt, int *indices, int *priority, int *direction) {
  return eordread("ZLVSEordread", env, name, buffer, size, ncols, colnames, cnt, indices,
                  priority, direction);
}
extern "C" ZLVLIBAPI int ZLVLEordread(ZLVCENVptr env, const char *name, const ZLVBYTE *buffer,
                                      ZLVLONG size, int ncols, const char *const *colnames,
                                      int *cnt, int *indices, int *priority, int *direction) {
  return eordread("ZLVLEordread", env, name, buffer, size, ncols, colnames, cnt, indices,
                  priority, direction);
}

int api_ordwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *filename) {
  ApiFrame f(env, "ZLVordwrite");
  int s = f.enter(lp);
  if (s == 0 && !ouris_is_problem(lp)) s = 1009;
  if (s == 0) s = mipordrw_ordwrite(f.env(), as_lp(lp), filename);
  return f.finish(s);
}

// ---- Lazy constraints and user cuts ----------------------------------------------

namespace {

using RowsEngine = int (*)(ZLVENV *, ZLVLP *, int32_t, int64_t, const double *, const char *, const int64_t *,
                           const int32_t *, const double *, const char *const *);

template <class Nnz, class Names>
int add_rows(const char *routine, RowsEngine engine, ZLVCENVptr env, ZLVLPptr lp, int rcnt, Nnz nzcnt,
             const double *rhs, const char *sense, const Nnz *rmatbeg, const int *rmatind,
             const double *rmatval, Names names) {
  ApiFrame f(env, routine, API_CHANGES);
  int s = f.enter(lp);
  if (s == 0 && !ouris_is_problem(lp)) s = 1009;
  if (s != 0) return f.finish(s);
  // A negative count is refused by the engine after its null tests, which
  // look at the first begin only.
  const int64_t *beg = rmatbeg == nullptr || rcnt == 0 ? nullptr : begins_in(f, rmatbeg, rcnt > 0 ? rcnt : 1);
  const char *const *nm = f.status() != 0 || rcnt <= 0 ? nullptr : names_in(f, names, rcnt);
  if (f.status() != 0) return f.finish(f.status());
  return f.finish(engine(f.env(), lp, rcnt, int64_t(nzcnt), rhs, sense, beg, rmatind, rmatval, nm));
}

int lazy_add(ZLVENV *e, ZLVLP *p, int32_t n, int64_t z, const double *r, const char *c, const int64_t *b,
             const int32_t *i, const double *v, const char *const *nm) {
  return miplazy_add(e, p, n, z, r, c, b, i, v, nm);
}
int ucut_add(ZLVENV *e, ZLVLP *p, int32_t n, int64_t z, const double *r, const char *c, const int64_t *b,
             const int32_t *i, const double *v, const char *const *nm) {
  return mipucut_add(e, p, n, z, r, c, b, i, v, nm);
}

// The free operations print nothing, not even a failed entry check.
int free_rows(ZLVCENVptr env, ZLVLPptr lp, const char *routine, bool lazy) {
  ApiFrame f(env, routine, API_CHANGES | API_SILENT);
  int s = f.enter(lp);
  if (s == 0 && !ouris_is_problem(lp)) s = 1009;
  if (s != 0) return f.finish(s);
  if (lazy)
    miplazy_free(f.env(), lp);
  else
    mipucut_free(f.env(), lp);
  return f.finish(0);
}

}  // namespace

int api_addlazyconstraints(ZLVCENVptr env, ZLVLPptr lp, int rcnt, ZLVNNZ nzcnt, const double *rhs,
                           const char *sense, const ZLVNNZ *beg, const int *ind, const double *val,
                           char **names) {
  return add_rows("ZLVaddlazyconstraints", lazy_add, env, lp, rcnt, nzcnt, rhs, sense, beg, ind, val, names);
}
int apiS_addlazyconstraints(ZLVCENVptr env, ZLVLPptr lp, int rcnt, ZLVSNNZ nzcnt, const double *rhs,
                            const char *sense, const ZLVSNNZ *beg, const int *ind, const double *val,
                            const char *const *names) {
  return add_rows("ZLVSaddlazyconstraints", lazy_add, env, lp, rcnt, nzcnt, rhs, sense, beg, ind, val, names);
}
int apiL_addlazyconstraints(ZLVCENVptr env, ZLVLPptr lp, int rcnt, ZLVLNNZ nzcnt, const double *rhs,
                            const char *sense, const ZLVLNNZ *beg, const int *ind, const double *val,
                            const char *const *names) {
  return add_rows("ZLVLaddlazyconstraints", lazy_add, env, lp, rcnt, nzcnt, rhs, sense, beg, ind, val, names);
}
int api_addusercuts(ZLVCENVptr env, ZLVLPptr lp, int rcnt, ZLVNNZ nzcnt, const double *rhs, const char *sense,
                    const ZLVNNZ *beg, const int *ind, const double *val, char **names) {
  return add_rows("ZLVaddusercuts", ucut_add, env, lp, rcnt, nzcnt, rhs, sense, beg, ind, val, names);
}
int apiS_addusercuts(ZLVCENVptr env, ZLVLPptr lp, int rcnt, ZLVSNNZ nzcnt, const double *rhs, const char *sense,
                     const ZLVSNNZ *beg, const int *ind, const double *val, const char *const *names) {
  return add_rows("ZLVSaddusercuts", ucut_add, env, lp, rcnt, nzcnt, rhs, sense, beg, ind, val, names);
}
int apiL_addusercuts(ZLVCENVptr env, ZLVLPptr lp, int rcnt, ZLVLNNZ nzcnt, const double *rhs, const char *sense,
                     const ZLVLNNZ *beg, const int *ind, const double *val, const char *const *names) {
  return add_rows("ZLVLaddusercuts", ucut_add, env, lp, rcnt, nzcnt, rhs, sense, beg, ind, val, names);
}
int api_freelazyconstraints(ZLVCENVptr env, ZLVLPptr lp) {
  return free_rows(env, lp, "ZLVfreelazyconstraints", true);
}
int api_freeusercuts(ZLVCENVptr env, ZLVLPptr lp) { return free_rows(env, lp, "ZLVfreeusercuts", false); }

int api_getnumlazyconstraints(ZLVCENVptr env, ZLVCLPptr lp) {
  return count_of(env, lp, "ZLVgetnumlazyconstraints", miplazy_get_count_checked);
}
int api_getnumusercuts(ZLVCENVptr env, ZLVCLPptr lp) {
  return count_of(env, lp, "ZLVgetnumusercuts", mipucut_get_count_checked);
}

// The tables' own arrays, read without copies.
namespace {

using TableGet = int (*)(ZLVENV *, const ZLVLP *, int32_t *, int64_t *, const double **, const char **,
                         const int64_t **, const int32_t **, const double **);

int table_arrays(const char *routine, TableGet get, ZLVCENVptr env, ZLVCLPptr lp, int *kind, ZLVLONG *rows,
                 ZLVLONG *nnz, const double **rhs, const char **sense, const ZLVLONG **begin, const int **index,
                 const double **value) {
  ApiFrame f(env, routine);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s != 0) return f.finish(s);
  if (rows != nullptr) *rows = 0;
  if (nnz != nullptr) *nnz = 0;
  if (kind != nullptr) *kind = 14;
  int32_t n = 0;
  int64_t z = 0;
  const int64_t *b = nullptr;
  s = get(f.env(), p, &n, &z, rhs, sense, begin != nullptr ? &b : nullptr, index, value);
  if (s == 0 && n > 0) {
    if (rows != nullptr) *rows = n;
    if (nnz != nullptr) *nnz = z;
    if (begin != nullptr) *begin = reinterpret_cast<const ZLVLONG *>(b);
  }
  return f.finish(s);
}

}  // namespace

int ZLVEgetlazyconstraints(ZLVCENVptr env, ZLVCLPptr lp, int *kind, ZLVLONG *rows, ZLVLONG *nnz,
                           const double **rhs, const char **sense, const ZLVLONG **begin, const int **index,
                           const double **value) {
  return table_arrays("ZLVEgetlazyconstraints", miplazy_get, env, lp, kind, rows, nnz, rhs, sense, begin, index,
                      value);
}
int ZLVEgetusercuts(ZLVCENVptr env, ZLVCLPptr lp, int *kind, ZLVLONG *rows, ZLVLONG *nnz, const double **rhs,
                    const char **sense, const ZLVLONG **begin, const int **index, const double **value) {
  return table_arrays("ZLVEgetusercuts", mipucut_get, env, lp, kind, rows, nnz, rhs, sense, begin, index, value);
}

// The tables' counts are 64-bit in every width: the wider exports differ
// from the plain ones only in the name their messages give.
#define CUT_TABLES_WIDTH(P)                                                                          \
  int P##getlazyconstraints(ZLVCENVptr env, ZLVCLPptr lp, int *kind, ZLVLONG *rows, ZLVLONG *nnz,   \
                            const double **rhs, const char **sense, const ZLVLONG **begin,          \
                            const int **index, const double **value) {                              \
    return table_arrays(#P "getlazyconstraints", miplazy_get, env, lp, kind, rows, nnz, rhs, sense, \
                        begin, index, value);                                                       \
  }                                                                                                 \
  int P##getusercuts(ZLVCENVptr env, ZLVCLPptr lp, int *kind, ZLVLONG *rows, ZLVLONG *nnz,          \
                     const double **rhs, const char **sense, const ZLVLONG **begin, const int **index, \
                     const double **value) {                                                        \
    return table_arrays(#P "getusercuts", mipucut_get, env, lp, kind, rows, nnz, rhs, sense, begin, \
                        index, value);                                                              \
  }

CUT_TABLES_WIDTH(ZLVSE)
CUT_TABLES_WIDTH(ZLVLE)

// ---- Count of starts -----------------------------------------------------------------------

int api_getnummipstarts(ZLVCENVptr env, ZLVCLPptr lp) {
  ApiFrame f(env, "ZLVgetnummipstarts");
  ZLVLP *p = nullptr;
  int s = enter_mip(f, lp, &p);
  const int32_t n = s == 0 ? mipstart_getnummipstarts(f.env(), p, &s) : 0;
  if (s != 0) f.finish(s);
  return n;
}

extern "C" ZLVLIBAPI int ZLVEreadcopyorder(ZLVCENVptr env, ZLVLPptr lp, const char *name,
                                           const ZLVBYTE *data, ZLVLONG length) {
  return ereadcopyorder("ZLVEreadcopyorder", env, lp, name, data, length);
}
extern "C" ZLVLIBAPI int ZLVSEreadcopyorder(ZLVCENVptr env, ZLVLPptr lp, const char *name,
                                            const ZLVBYTE *data, ZLVLONG length) {
  return ereadcopyorder("ZLVSEreadcopyorder", env, lp, name, data, length);
}
extern "C" ZLVLIBAPI int ZLVLEreadcopyorder(ZLVCENVptr env, ZLVLPptr lp, const char *name,
                                            const ZLVBYTE *data, ZLVLONG length) {
  return ereadcopyorder("ZLVLEreadcopyorder", env, lp, name, data, length);
}
