// Default bodies of the MIP-start operations. Each checks the handles and
// that the problem is mixed-integer (3003), widens 32-bit begin arrays,
// converts names and calls the MIP-start engine once.
#include <cstdint>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/env/env.h"
#include "zelvo/fileio/mstread.h"
#include "zelvo/mip/mipstart.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Serves the MIP-start calls of several integer widths by checking the handles, adapting the
// arguments to the 64-bit form the engine takes, and handing back one result code. A body opens an
// ApiFrame, enters through enter_change or enter_read, converts begins and names, calls the engine
// and leaves through f.finish. Conversion failures are kept in the frame, so f.status() has to be
// tested before the converted arrays are used. The 32-bit getters collect results in 64-bit cells
// and narrow them afterwards, where a value that does not fit becomes the result code.
const int64_t *begins_in(ApiFrame &f, const int32_t *beg, int64_t n) { return f.widen(beg, n); }
// The 64-bit overload hands the caller's own array through, with nothing converted and no failure
// possible. The compiler picks the overload from the type of beg, which lets add_starts and
// chg_starts be written once for both widths.
const int64_t *begins_in(ApiFrame &, const int64_t *beg, int64_t) { return beg; }

// Names is either char ** or const char *const *. The cast only adds const to the first form and
// changes nothing for the second.
template <class Names>
const char *const *names_in(ApiFrame &f, Names names, int64_t count) {
  return f.in_names(const_cast<const char *const *>(names), count);
}

// A changing body: the problem itself must be a MIP.
int enter_change(ApiFrame &f, ZLVLPptr lp) {
  // A handle failure wins over 3003, and ouris_is_mip is not asked about a problem that failed
  // entry.
  int s = f.enter_single(lp);
  if (s == 0 && !ouris_is_mip(lp)) s = 3003;
  return s;
}

// A reading body: the entry check (1804 inside an informational callback
// comes before the problem's own check), then the problem that holds the
// data, which must be a MIP.
int enter_read(ApiFrame &f, ZLVCLPptr lp, ZLVLP **p) {
  *p = nullptr;
  // On an entry failure or 1009 the caller's pointer stays null. When ouris_require_mip fails it
  // is already set, so callers must go by the returned code and not by the pointer.
  int s = f.enter(lp);
  if (s != 0) return s;
  ZLVLP *q = const_cast<ZLVLP *>(lp);
  if (!ouris_lp_of(q, &q)) return 1009;
  *p = q;
  return ouris_require_mip(q);
}

// Nnz is deduced from nzcnt and beg together, so both must have the same width, and that width
// must match one of the begins_in overloads.
template <class Nnz, class Names>
int add_starts(const char *routine, ZLVCENVptr env, ZLVLPptr lp, int mcnt, Nnz nzcnt,
               const Nnz *beg, const int *varindices, const double *values,
               const int *effortlevel, Names names) {
  ApiFrame f(env, routine, API_CHANGES);
  if (int s = enter_change(f, lp)) return f.finish(s);
  // Zero counts are accepted and go on to the engine; only negative ones stop here.
  if (mcnt < 0 || nzcnt < 0) return f.finish(1003);
  const int64_t *b = begins_in(f, beg, mcnt);
  // Names are converted only if the begins went through. The single status test on the next line
  // then covers both conversions.
  const char *const *nm = f.status() != 0 || names == nullptr ? nullptr : names_in(f, names, mcnt);
  if (f.status() != 0) return f.finish(f.status());
  return f.finish(
      mipstart_addmipstarts(f.env(), lp, mcnt, nzcnt, b, varindices, values, effortlevel, nm));
}

template <class Nnz>
int chg_starts(const char *routine, ZLVCENVptr env, ZLVLPptr lp, int mcnt, const int *indices,
               Nnz nzcnt, const Nnz *beg, const int *varindices, const double *values,
               const int *effortlevel) {
  ApiFrame f(env, routine, API_CHANGES);
  if (int s = enter_change(f, lp)) return f.finish(s);
  // With mcnt of zero or less there are no begins to widen, and the engine gets a null begin array
  // together with the count as given.
  const int64_t *b = mcnt > 0 ? begins_in(f, beg, mcnt) : nullptr;
  if (f.status() != 0) return f.finish(f.status());
  return f.finish(mipstart_chgmipstarts(f.env(), lp, mcnt, indices, nzcnt, b, varindices, values,
                                        effortlevel));
}

// Range getter for the 32-bit widths: 64-bit cells for the count, the
// begins and the surplus, narrowed afterwards.
int get_narrow(const char *routine, ZLVCENVptr env, ZLVCLPptr lp, int32_t *nzcnt,
               int32_t *beg, int *varindices, double *values, int *effort, int32_t space,
               int32_t *surplus, int begin, int end) {
  // Cleared before the entry check, so a call that fails early reports a surplus of 0 and not
  // whatever the caller's variable held.
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, routine);
  ZLVLP *p = nullptr;
  int s = enter_read(f, lp, &p);
  // The surplus pointer is required, but a bad handle is reported ahead of it.
  if (s == 0 && surplus == nullptr) s = 1004;
  if (s != 0) return f.finish(s);
  // Both ends count, so 2..4 gives 3, and a reversed range gives 0. The sum is done in 64 bits
  // because 0..2147483647 gives 2147483648, one more than an int holds.
  const int64_t n = end >= begin ? int64_t(end) - begin + 1 : 0;
  // The 64-bit cells start at 0: on 1207 the engine sets only the surplus,
  // and the count and begins are handed back as they stand.
  int64_t *wide = nullptr;
  if (beg != nullptr && n > 0) {
    wide = static_cast<int64_t *>(zlvsys_calloc(f.env()->allocator, size_t(n), sizeof(int64_t)));
    if (wide == nullptr) return f.finish(1001);
  }
  int64_t nz = 0, sur = 0, none = 0;
  // Three cases: no begins wanted gives null; begins wanted for a real range gives the cells;
  // begins wanted for an empty range gives the address of a dummy, so the engine still sees that
  // beg was not null.
  int64_t *wbeg = beg == nullptr ? nullptr : wide != nullptr ? wide : &none;
  s = mipstart_getmipstarts(f.env(), p, nzcnt != nullptr ? &nz : nullptr, wbeg, varindices,
                            values, effort, space, &sur, begin, end);
  // 1207 is handled like success here, because the caller needs the surplus to size the next call.
  // Surplus, count and begins are narrowed in that order, the first failure stops the rest, and
  // its code replaces even 1207.
  if (s == 0 || s == 1207) {
    int r = f.narrow(sur, surplus);
    if (r == 0 && nzcnt != nullptr) r = f.narrow(nz, nzcnt);
    if (r == 0 && wide != nullptr) r = zlvsys_long_array_to_int(f.env(), &wide, beg, n);
    if (r != 0) s = r;
  }
  // Reached by every path that allocated the cells; the earlier returns leave before wide holds
  // anything.
  zlvsys_free(f.env()->allocator, &wide);
  return f.finish(s, space == 0);
}

// Range name getter: entry, then the shared conversion into the caller's
// encoding.
int start_names(ApiFrame &f, ZLVCLPptr lp, char **names, char *store, int64_t space,
                int64_t *wide, int begin, int end) {
  // Returns plain codes and never finishes the frame, so the caller must pass the result to
  // f.finish. The surplus stays 64-bit in *wide for the caller to store in its own width.
  ZLVLP *p = nullptr;
  int s = enter_read(f, lp, &p);
  if (s != 0) return s;
  return api_names_to_caller(f, p, mipstart_getmipstartname, names, store, space, wide, begin, end);
}

}  // namespace

// The three add entry points differ in the routine name given to the frame, in the type of nzcnt
// and beg, and in the constness of names.
int api_addmipstarts(ZLVCENVptr env, ZLVLPptr lp, int mcnt, ZLVNNZ nzcnt, const ZLVNNZ *beg,
                     const int *varindices, const double *values, const int *effortlevel,
                     char **names) {
  return add_starts("ZLVaddmipstarts", env, lp, mcnt, nzcnt, beg, varindices, values,
                    effortlevel, names);
}
int apiS_addmipstarts(ZLVCENVptr env, ZLVLPptr lp, int mcnt, ZLVSNNZ nzcnt, const ZLVSNNZ *beg,
                      const int *varindices, const double *values, const int *effortlevel,
                      const char *const *names) {
  return add_starts("ZLVSaddmipstarts", env, lp, mcnt, nzcnt, beg, varindices, values,
                    effortlevel, names);
}
int apiL_addmipstarts(ZLVCENVptr env, ZLVLPptr lp, int mcnt, ZLVLNNZ nzcnt, const ZLVLNNZ *beg,
                      const int *varindices, const double *values, const int *effortlevel,
                      const char *const *names) {
  return add_starts("ZLVLaddmipstarts", env, lp, mcnt, nzcnt, beg, varindices, values,
                    effortlevel, names);
}

int api_chgmipstarts(ZLVCENVptr env, ZLVLPptr lp, int mcnt, const int *indices, ZLVNNZ nzcnt,
                     const ZLVNNZ *beg, const int *varindices, const double *values,
                     const int *effortlevel) {
  return chg_starts("ZLVchgmipstarts", env, lp, mcnt, indices, nzcnt, beg, varindices, values,
                    effortlevel);
}
int apiL_chgmipstarts(ZLVCENVptr env, ZLVLPptr lp, int mcnt, const int *indices, ZLVLNNZ nzcnt,
                      const ZLVLNNZ *beg, const int *varindices, const double *values,
                      const int *effortlevel) {
  return chg_starts("ZLVLchgmipstarts", env, lp, mcnt, indices, nzcnt, beg, varindices, values,
                    effortlevel);
}

int api_getmipstarts(ZLVCENVptr env, ZLVCLPptr lp, ZLVNNZ *nzcnt, ZLVNNZ *beg, int *varindices,
                     double *values, int *effortlevel, ZLVNNZ space, ZLVNNZ *surplus, int begin,
                     int end) {
  return get_narrow("ZLVgetmipstarts", env, lp, nzcnt, beg, varindices, values, effortlevel,
                    space, surplus, begin, end);
}
// No cells are needed at this width: the engine writes straight into the caller's count, begins
// and surplus.
int apiL_getmipstarts(ZLVCENVptr env, ZLVCLPptr lp, ZLVLNNZ *nzcnt, ZLVLNNZ *beg,
                      int *varindices, double *values, int *effortlevel, ZLVLNNZ space,
                      ZLVLNNZ *surplus, int begin, int end) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVLgetmipstarts");
  ZLVLP *p = nullptr;
  int s = enter_read(f, lp, &p);
  if (s == 0 && surplus == nullptr) s = 1004;
  if (s == 0)
    s = mipstart_getmipstarts(f.env(), p, nzcnt, beg, varindices, values, effortlevel, space,
                              surplus, begin, end);
  return f.finish(s, space == 0);
}

int api_delmipstarts(ZLVCENVptr env, ZLVLPptr lp, int begin, int end) {
  ApiFrame f(env, "ZLVdelmipstarts", API_CHANGES);
  if (int s = enter_change(f, lp)) return f.finish(s);
  return f.finish(mipstart_delmipstarts(f.env(), lp, begin, end));
}

int api_delsetmipstarts(ZLVCENVptr env, ZLVLPptr lp, int *delstat) {
  ApiFrame f(env, "ZLVdelsetmipstarts", API_CHANGES);
  if (int s = enter_change(f, lp)) return f.finish(s);
  return f.finish(mipstart_delsetmipstarts(f.env(), lp, delstat));
}

int api_getmipstartindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index) {
  ApiFrame f(env, "ZLVgetmipstartindex");
  ZLVLP *p = nullptr;
  int s = enter_read(f, lp, &p);
  // The sync comes before the start names are tested, so the test and the lookup both see the
  // problem as the sync leaves it.
  if (s == 0) s = cache_sync_lp(f.env(), p);
  // A problem without MIP starts and one whose starts have no names give the same code. This is
  // tested before the arguments, so a null name on such a problem yields 1219 and not 1004.
  if (s == 0 && (mipstart_of(p) == nullptr || mipstart_of(p)->names == nullptr)) s = 1219;
  if (s == 0 && (name == nullptr || index == nullptr)) s = 1004;
  // The conversion reports through s, which is why s is tested again before the lookup.
  const char *use = f.in_string(name, &s);
  if (s == 0) s = mipstart_getmipstartindex(f.env(), p, use, index);
  // Unlike the other index lookups, a name not found is reported.
  return f.finish(s);
}

int api_getmipstartname(ZLVCENVptr env, ZLVCLPptr lp, char **names, char *store, ZLVSIZE space,
                        ZLVSIZE *surplus, int begin, int end) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVgetmipstartname");
  int64_t wide = 0;
  int s = start_names(f, lp, names, store, space, &wide, begin, end);
  // wide starts at 0 and is stored on 1207 too, so a caller whose buffer was too small learns by
  // how much. If the surplus does not fit the narrow type, the narrowing code is returned in place
  // of 1207.
  if ((s == 0 || s == 1207) && surplus != nullptr) {
    int r = f.narrow(wide, surplus);
    if (r != 0) s = r;
  }
  return f.finish(s, space == 0);
}
int apiS_getmipstartname(ZLVCENVptr env, ZLVCLPptr lp, char **names, char *store,
                         ZLVSSIZE space, ZLVSSIZE *surplus, int begin, int end) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVSgetmipstartname");
  int64_t wide = 0;
  int s = start_names(f, lp, names, store, space, &wide, begin, end);
  // The wide surplus is stored as it is, with no narrowing step that could fail.
  if ((s == 0 || s == 1207) && surplus != nullptr) *surplus = wide;
  return f.finish(s, space == 0);
}

int api_readcopymipstarts(ZLVCENVptr env, ZLVLPptr lp, const char *filename) {
  ApiFrame f(env, "ZLVreadcopymipstarts", API_CHANGES);
  if (int s = f.enter(lp)) return f.finish(s);
  // The handle itself must be a MIP (3003 also for an invalid handle or a
  // problem of a fixed type).
  if (!ouris_is_problem(lp) || !ouris_is_mip(lp)) return f.finish(3003);
  if (filename == nullptr) return f.finish(1004);
  return f.finish(rwutil_readcopymipstarts(f.env(), lp, filename));
}

namespace {

// The memory-block MIP-start read; no dispatch slot. 1009 for a problem
// without data, then 3003 for one that is not mixed-integer, then 1004.
int ereadcopymipstarts(const char *routine, ZLVCENVptr env, ZLVLPptr lp, const char *name,
                       const ZLVBYTE *data, ZLVLONG length) {
  ApiFrame f(env, routine, API_CHANGES);
  // Only the fact of failure is taken from the return value; the code itself is read back from the
  // frame.
  if (f.enter_single(lp)) return f.finish(f.status());
  ZLVLP *p = const_cast<ZLVLP *>(static_cast<const ZLVLP *>(lp));
  if (p->lpdata == nullptr) return f.finish(1009);
  if (!ouris_is_mip(p)) return f.finish(3003);
  if (name == nullptr) return f.finish(1004);
  // A negative length is passed as 0, so -5 reads as an empty block. The name is required above
  // but is not handed to the reader, which gets only the data and its length.
  return f.finish(mstread_readcopymipstarts_ext(f.env(), p, data, length < 0 ? 0 : length));
}

}  // namespace

// The three exported forms have the same parameters and differ only in the routine name the frame
// gets.
extern "C" ZLVLIBAPI int ZLVEreadcopymipstarts(ZLVCENVptr env, ZLVLPptr lp, const char *name,
                                              const ZLVBYTE *data, ZLVLONG length) {
  return ereadcopymipstarts("ZLVEreadcopymipstarts", env, lp, name, data, length);
}
extern "C" ZLVLIBAPI int ZLVSEreadcopymipstarts(ZLVCENVptr env, ZLVLPptr lp, const char *name,
                                               const ZLVBYTE *data, ZLVLONG length) {
  return ereadcopymipstarts("ZLVSEreadcopymipstarts", env, lp, name, data, length);
}
extern "C" ZLVLIBAPI int ZLVLEreadcopymipstarts(ZLVCENVptr env, ZLVLPptr lp, const char *name,
                                               const ZLVBYTE *data, ZLVLONG length) {
  return ereadcopymipstarts("ZLVLEreadcopymipstarts", env, lp, name, data, length);
}
