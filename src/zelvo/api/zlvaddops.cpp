// Default bodies of the operations that add rows and columns, load a whole
// LP and feed the change cache. Each checks the handles and counts, widens
// 32-bit begin arrays, converts the caller's names and calls the change
// engine once.
#include <cstdint>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/env/zlvcheck.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/uchange.h"
#include "zelvo/model/zlvutility.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// The engine's 64-bit begin array: a widened copy for 32-bit widths, the
// caller's own array for the 64-bit width.
const int64_t *begins(ApiFrame &f, const int32_t *beg, int64_t n) { return f.widen(beg, n); }
// The type of beg picks the overload at compile time. This one makes no copy, so the caller's
// array must stay valid until the engine call returns, and it cannot put a failure on the frame.
const int64_t *begins(ApiFrame &, const int64_t *beg, int64_t) { return beg; }

// Names is char ** in the plain interface and const char *const * in the other two; both reach the
// frame as one type. The cast only adds const. A failed conversion shows in f.status(), which
// callers read afterwards.
template <class Names>
const char *const *names_in(ApiFrame &f, Names names, int64_t count) {
  return f.in_names(const_cast<const char *const *>(names), count);
}

// Nnz is deduced from nzcnt and from rmatbeg, so the two must have the same width and one body
// serves all three interfaces. New columns may come with the rows: colname goes with ccnt, rowname
// with rcnt. A refused call leaves through f.finish before the engine is reached.
template <class Nnz, class Names>
int addrows(const char *routine, ZLVCENVptr env, ZLVLPptr lp, int ccnt, int rcnt, Nnz nzcnt,
            const double *rhs, const char *sense, const Nnz *rmatbeg, const int *rmatind,
            const double *rmatval, Names colname, Names rowname) {
  ApiFrame f(env, routine, API_CHANGES);
  // Handles come first: nothing below may use lp or convert an array until this passes.
  if (f.enter_single(lp)) return f.finish(f.status());
  // The counts are tested before the conversions because they give the lengths to convert. Zero is
  // accepted, only negative values are refused.
  if (ccnt < 0 || rcnt < 0 || nzcnt < 0) return f.finish(1003);
  // One begin per row, without a closing entry: for rcnt = 2 and nzcnt = 5, begins 0 and 3 are
  // enough, since the total goes to the engine separately.
  const int64_t *beg = begins(f, rmatbeg, rcnt);
  // Once a status is set the remaining conversions are skipped, so the first failure is the one
  // the caller gets.
  const char *const *cn = f.status() ? nullptr : names_in(f, colname, ccnt);
  const char *const *rn = f.status() ? nullptr : names_in(f, rowname, rcnt);
  // A null name array may stand for a skipped conversion, so the status must be tested before the
  // engine sees it.
  if (f.status()) return f.finish(f.status());
  return f.finish(uchange_addrows(f.env(), lp, ccnt, rcnt, nzcnt, rhs, sense, beg, rmatind,
                                  rmatval, cn, rn));
}

// Column counterpart of addrows. It takes no row count, so the entries cannot bring new rows with
// them, and ccnt sizes both the begin array and the names. The objective and bound arrays are
// handed to the engine unread.
template <class Nnz, class Names>
int addcols(const char *routine, ZLVCENVptr env, ZLVLPptr lp, int ccnt, Nnz nzcnt,
            const double *obj, const Nnz *cmatbeg, const int *cmatind, const double *cmatval,
            const double *lb, const double *ub, Names colname) {
  ApiFrame f(env, routine, API_CHANGES);
  if (f.enter_single(lp)) return f.finish(f.status());
  if (ccnt < 0 || nzcnt < 0) return f.finish(1003);
  // The widening can fail, which is why the name conversion on the next line looks at the status
  // first.
  const int64_t *beg = begins(f, cmatbeg, ccnt);
  const char *const *cn = f.status() ? nullptr : names_in(f, colname, ccnt);
  if (f.status()) return f.finish(f.status());
  return f.finish(
      uchange_addcols(f.env(), lp, ccnt, nzcnt, obj, beg, cmatind, cmatval, lb, ub, cn));
}

// Rows without coefficients: there is no begin array to widen, so only the name type varies and
// the body needs no Nnz parameter.
template <class Names>
int newrows(const char *routine, ZLVCENVptr env, ZLVLPptr lp, int rcnt, const double *rhs,
            const char *sense, const double *rngval, Names rowname) {
  ApiFrame f(env, routine, API_CHANGES);
  if (f.enter_single(lp)) return f.finish(f.status());
  if (rcnt < 0) return f.finish(1003);
  // This is the first conversion after the entry check, so no earlier status has to be tested
  // before it, unlike in addrows.
  const char *const *rn = names_in(f, rowname, rcnt);
  if (f.status()) return f.finish(f.status());
  return f.finish(uchange_newrows(f.env(), lp, rcnt, rhs, sense, rngval, rn));
}

// Columns without coefficients, built like newrows. The types in xctype are passed on unread here,
// whereas cache_newcols_body tests them itself before its call.
template <class Names>
int newcols(const char *routine, ZLVCENVptr env, ZLVLPptr lp, int ccnt, const double *obj,
            const double *lb, const double *ub, const char *xctype, Names colname) {
  ApiFrame f(env, routine, API_CHANGES);
  if (f.enter_single(lp)) return f.finish(f.status());
  if (ccnt < 0) return f.finish(1003);
  const char *const *cn = names_in(f, colname, ccnt);
  if (f.status()) return f.finish(f.status());
  return f.finish(uchange_newcols(f.env(), lp, ccnt, obj, lb, ub, xctype, cn));
}

// Same steps as addrows but with no ccnt or column names, so the new rows cannot bring new columns
// along. The order is again handles, counts, begins, names, engine.
template <class Nnz, class Names>
int preaddrows(const char *routine, ZLVCENVptr env, ZLVLPptr lp, int rcnt, Nnz nzcnt,
               const double *rhs, const char *sense, const Nnz *rmatbeg, const int *rmatind,
               const double *rmatval, Names rowname) {
  ApiFrame f(env, routine, API_CHANGES);
  if (f.enter_single(lp)) return f.finish(f.status());
  if (rcnt < 0 || nzcnt < 0) return f.finish(1003);
  const int64_t *beg = begins(f, rmatbeg, rcnt);
  const char *const *rn = f.status() ? nullptr : names_in(f, rowname, rcnt);
  if (f.status()) return f.finish(f.status());
  return f.finish(uchange_preaddrows(f.env(), lp, rcnt, nzcnt, rhs, sense, beg, rmatind,
                                     rmatval, rn));
}

// Replaces the whole LP in one engine call. Both copy forms of the interface end here: the one
// without names passes null for both name arrays, the other passes the caller's.
template <class Nnz, class Names>
int copylp(const char *routine, ZLVCENVptr env, ZLVLPptr lp, int ccnt, int rcnt, int objsense,
           const double *obj, const double *rhs, const char *sense, const Nnz *matbeg,
           const int *matcnt, const int *matind, const double *matval, const double *lb,
           const double *ub, const double *rngval, Names colname, Names rowname) {
  ApiFrame f(env, routine, API_CHANGES);
  if (f.enter_single(lp)) return f.finish(f.status());
  // No nonzero total is among the arguments, so only two counts can be tested. The extent of a
  // column comes from matbeg and matcnt: start 4 with length 3 covers entries 4 to 6.
  if (ccnt < 0 || rcnt < 0) return f.finish(1003);
  const int64_t *beg = begins(f, matbeg, ccnt);
  // Null names skip the conversion and reach the engine as null. A null cn therefore means either
  // no names or an earlier failure, and the status test below tells the two apart.
  const char *const *cn = f.status() || !colname ? nullptr : names_in(f, colname, ccnt);
  const char *const *rn = f.status() || !rowname ? nullptr : names_in(f, rowname, rcnt);
  if (f.status()) return f.finish(f.status());
  return f.finish(uchange_copylp(f.env(), lp, ccnt, rcnt, objsense, obj, rhs, sense, beg,
                                 matcnt, matind, matval, lb, ub, rngval, cn, rn));
}

using NoNames = char **;

// Cache adders: handles and counts checked, indices kept inside the model
// (pending items included), statuses returned without printing.
int cache_entry(ApiFrame &f, ZLVLPptr lp) {
  // The three cache bodies enter through enter_frame_single, where the bodies above use
  // enter_single. The caller still has to leave through f.finish when this returns nonzero.
  if (f.enter_frame_single(lp)) return f.status();
  return 0;
}

// Cache counterpart of newcols: the columns go to cache_newcols instead of the change engine. The
// type check needs a valid ccnt as its length, so it must stay behind the count test.
template <class Names>
int cache_newcols_body(const char *routine, ZLVCENVptr env, ZLVLPptr lp, int ccnt,
                       const double *obj, const double *lb, const double *ub, const char *xctype,
                       Names colname) {
  ApiFrame f(env, routine, API_SILENT | API_CHANGES);
  if (cache_entry(f, lp)) return f.finish(f.status());
  if (ccnt < 0) return f.finish(1003);
  // Column types are refused whatever the data check (an undefined one would
  // reach the optimisers), unprinted as the body is silent.
  if (int s = zlvcheck_ctypes_silent(f.env(), ccnt, xctype); s != 0) return f.finish(s);
  // Names are converted last, after all the refusals that need no conversion.
  const char *const *cn = names_in(f, colname, ccnt);
  if (f.status()) return f.finish(f.status());
  return f.finish(cache_newcols(f.env(), lp, ccnt, obj, lb, ub, xctype, cn));
}

// Cache counterpart of newrows, with the senses checked in the place where cache_newcols_body
// checks the column types. Rows cached here count towards the row range that cache_newnzs_body
// accepts, as long as the cache is not stale.
template <class Names>
int cache_newrows_body(const char *routine, ZLVCENVptr env, ZLVLPptr lp, int rcnt,
                       const double *rhs, const char *sense, const double *rngval,
                       Names rowname) {
  ApiFrame f(env, routine, API_SILENT | API_CHANGES);
  if (cache_entry(f, lp)) return f.finish(f.status());
  if (rcnt < 0) return f.finish(1003);
  // Senses likewise.
  if (int s = zlvcheck_senses_silent(f.env(), rcnt, sense); s != 0) return f.finish(s);
  const char *const *rn = names_in(f, rowname, rcnt);
  if (f.status()) return f.finish(f.status());
  return f.finish(cache_newrows(f.env(), lp, rcnt, rhs, sense, rngval, rn));
}

// Not a template: there is no begin array, so a count of either width simply converts to int64_t,
// and the index arrays are int in both interfaces. Entries are given as triplets of row, column
// and value, in any order as far as the checks here go.
int cache_newnzs_body(const char *routine, ZLVCENVptr env, ZLVLPptr lp, int64_t nzcnt,
                      const int *rowind, const int *colind, const double *val) {
  ApiFrame f(env, routine, API_SILENT | API_CHANGES);
  if (cache_entry(f, lp)) return f.finish(f.status());
  if (nzcnt < 0) return f.finish(1003);
  // An empty list succeeds before the pointer test, so a caller with no entries may pass null
  // arrays.
  if (nzcnt == 0) return f.finish(0);
  // The loop below reads both index arrays, so null has to be refused first. val is only tested
  // for null; its numbers are not looked at here.
  if (!rowind || !colind || !val) return f.finish(1004);
  // Reading lpdata relies on cache_entry having accepted lp.
  const LpData *d = lp->lpdata;
  const ChangeCache *c = d->cache;
  // Pending rows may be addressed before they are part of the model: 10 rows plus 3 cached ones
  // accept indices 0 to 12. With no cache, or a stale one, the pending count is left out and the
  // range ends at 9.
  int64_t rows = d->rows + (c && !c->stale ? c->nrows : 0);
  int64_t cols = d->cols + (c && !c->stale ? c->ncols : 0);
  // The whole list is checked before anything is cached, so one bad index refuses the call without
  // leaving its earlier entries behind.
  for (int64_t k = 0; k < nzcnt; ++k) {
    // The row is tested before the column, so an entry with both out of range answers 1203, not
    // 1201.
    if (rowind[k] < 0 || rowind[k] >= rows) return f.finish(1203);
    if (colind[k] < 0 || colind[k] >= cols) return f.finish(1201);
  }
  return f.finish(cache_newnzs(f.env(), lp, nzcnt, rowind, colind, val));
}

}  // namespace

// ---- Plain width ----------------------------------------------------------------------
int api_addrows(ZLVCENVptr env, ZLVLPptr lp, int ccnt, int rcnt, ZLVNNZ nzcnt, const double *rhs,
                const char *sense, const ZLVNNZ *rmatbeg, const int *rmatind,
                const double *rmatval, char **colname, char **rowname) {
  // The string is the public routine name given to the frame. Each wrapper passes its own, so the
  // shared body can still tell which entry point was called.
  return addrows("ZLVaddrows", env, lp, ccnt, rcnt, nzcnt, rhs, sense, rmatbeg, rmatind, rmatval,
                 colname, rowname);
}
int api_addcols(ZLVCENVptr env, ZLVLPptr lp, int ccnt, ZLVNNZ nzcnt, const double *obj,
                const ZLVNNZ *cmatbeg, const int *cmatind, const double *cmatval,
                const double *lb, const double *ub, char **colname) {
  return addcols("ZLVaddcols", env, lp, ccnt, nzcnt, obj, cmatbeg, cmatind, cmatval, lb, ub,
                 colname);
}
int api_newrows(ZLVCENVptr env, ZLVLPptr lp, int rcnt, const double *rhs, const char *sense,
                const double *rngval, char **rowname) {
  return newrows("ZLVnewrows", env, lp, rcnt, rhs, sense, rngval, rowname);
}
int api_newcols(ZLVCENVptr env, ZLVLPptr lp, int ccnt, const double *obj, const double *lb,
                const double *ub, const char *xctype, char **colname) {
  return newcols("ZLVnewcols", env, lp, ccnt, obj, lb, ub, xctype, colname);
}
int api_preaddrows(ZLVCENVptr env, ZLVLPptr lp, int rcnt, ZLVNNZ nzcnt, const double *rhs,
                   const char *sense, const ZLVNNZ *rmatbeg, const int *rmatind,
                   const double *rmatval, char **rowname) {
  return preaddrows("ZLVpreaddrows", env, lp, rcnt, nzcnt, rhs, sense, rmatbeg, rmatind,
                    rmatval, rowname);
}
int api_copylp(ZLVCENVptr env, ZLVLPptr lp, int ccnt, int rcnt, int objsense, const double *obj,
               const double *rhs, const char *sense, const ZLVNNZ *matbeg, const int *matcnt,
               const int *matind, const double *matval, const double *lb, const double *ub,
               const double *rngval) {
  // The template arguments are spelled out because a bare nullptr would deduce std::nullptr_t
  // instead of a name array type.
  return copylp<ZLVNNZ, NoNames>("ZLVcopylp", env, lp, ccnt, rcnt, objsense, obj, rhs, sense,
                                 matbeg, matcnt, matind, matval, lb, ub, rngval, nullptr,
                                 nullptr);
}
int api_copylpwnames(ZLVCENVptr env, ZLVLPptr lp, int ccnt, int rcnt, int objsense,
                     const double *obj, const double *rhs, const char *sense,
                     const ZLVNNZ *matbeg, const int *matcnt, const int *matind,
                     const double *matval, const double *lb, const double *ub,
                     const double *rngval, char **colname, char **rowname) {
  return copylp("ZLVcopylpwnames", env, lp, ccnt, rcnt, objsense, obj, rhs, sense, matbeg,
                matcnt, matind, matval, lb, ub, rngval, colname, rowname);
}
int api_EcacheNewCols(ZLVCENVptr env, ZLVLPptr lp, int ccnt, const double *obj, const double *lb,
                      const double *ub, const char *xctype, char **colname) {
  // From here on the plain wrappers go to the cache bodies, whose failures come back as a status
  // only.
  return cache_newcols_body("ZLVEcacheNewCols", env, lp, ccnt, obj, lb, ub, xctype, colname);
}
int api_EcacheNewRows(ZLVCENVptr env, ZLVLPptr lp, int rcnt, const double *rhs,
                      const char *sense, const double *rngval, char **rowname) {
  return cache_newrows_body("ZLVEcacheNewRows", env, lp, rcnt, rhs, sense, rngval, rowname);
}
int api_EcacheNewNZsByNZ(ZLVCENVptr env, ZLVLPptr lp, ZLVNNZ nzcnt, const int *rowind,
                         const int *colind, const double *val) {
  return cache_newnzs_body("ZLVEcacheNewNZsByNZ", env, lp, nzcnt, rowind, colind, val);
}
// Hands out the cache as an untyped pointer and has no status to return. It works without an
// ApiFrame, so it makes the handle check itself.
void *api_EgetCache(ZLVENVptr env, ZLVLPptr lp) {
  // A failed check gives null and its code is dropped.
  if (api_check_env_single_lp(env, lp) != 0) return nullptr;
  return cache_getcache(env, lp);
}

// ---- 32-bit width with read-only names -------------------------------------------------
using CNames = const char *const *;

// The begin array is of the 32-bit width, so begins() makes a widened copy and the engine sees the
// same 64-bit form as from the other interfaces.
int apiS_addrows(ZLVCENVptr env, ZLVLPptr lp, int ccnt, int rcnt, ZLVSNNZ nzcnt,
                 const double *rhs, const char *sense, const ZLVSNNZ *rmatbeg,
                 const int *rmatind, const double *rmatval, CNames colname, CNames rowname) {
  return addrows("ZLVSaddrows", env, lp, ccnt, rcnt, nzcnt, rhs, sense, rmatbeg, rmatind,
                 rmatval, colname, rowname);
}
int apiS_addcols(ZLVCENVptr env, ZLVLPptr lp, int ccnt, ZLVSNNZ nzcnt, const double *obj,
                 const ZLVSNNZ *cmatbeg, const int *cmatind, const double *cmatval,
                 const double *lb, const double *ub, CNames colname) {
  return addcols("ZLVSaddcols", env, lp, ccnt, nzcnt, obj, cmatbeg, cmatind, cmatval, lb, ub,
                 colname);
}
// Nothing here depends on the nonzero width; the differences from api_newrows are the routine name
// and the read-only names.
int apiS_newrows(ZLVCENVptr env, ZLVLPptr lp, int rcnt, const double *rhs, const char *sense,
                 const double *rngval, CNames rowname) {
  return newrows("ZLVSnewrows", env, lp, rcnt, rhs, sense, rngval, rowname);
}
int apiS_newcols(ZLVCENVptr env, ZLVLPptr lp, int ccnt, const double *obj, const double *lb,
                 const double *ub, const char *xctype, CNames colname) {
  return newcols("ZLVSnewcols", env, lp, ccnt, obj, lb, ub, xctype, colname);
}
int apiS_preaddrows(ZLVCENVptr env, ZLVLPptr lp, int rcnt, ZLVSNNZ nzcnt, const double *rhs,
                    const char *sense, const ZLVSNNZ *rmatbeg, const int *rmatind,
                    const double *rmatval, CNames rowname) {
  return preaddrows("ZLVSpreaddrows", env, lp, rcnt, nzcnt, rhs, sense, rmatbeg, rmatind,
                    rmatval, rowname);
}
// Names may be null here too, since copylp tests each of the two arrays on its own; giving only
// one is allowed.
int apiS_copylpwnames(ZLVCENVptr env, ZLVLPptr lp, int ccnt, int rcnt, int objsense,
                      const double *obj, const double *rhs, const char *sense,
                      const ZLVSNNZ *matbeg, const int *matcnt, const int *matind,
                      const double *matval, const double *lb, const double *ub,
                      const double *rngval, CNames colname, CNames rowname) {
  return copylp("ZLVScopylpwnames", env, lp, ccnt, rcnt, objsense, obj, rhs, sense, matbeg,
                matcnt, matind, matval, lb, ub, rngval, colname, rowname);
}
// Read-only names are the only change of type from the plain form; the same silent body does the
// work.
int apiS_EcacheNewCols(ZLVCENVptr env, ZLVLPptr lp, int ccnt, const double *obj,
                       const double *lb, const double *ub, const char *xctype, CNames colname) {
  return cache_newcols_body("ZLVSEcacheNewCols", env, lp, ccnt, obj, lb, ub, xctype, colname);
}
int apiS_EcacheNewRows(ZLVCENVptr env, ZLVLPptr lp, int rcnt, const double *rhs,
                       const char *sense, const double *rngval, CNames rowname) {
  return cache_newrows_body("ZLVSEcacheNewRows", env, lp, rcnt, rhs, sense, rngval, rowname);
}

// ---- 64-bit width --------------------------------------------------------------------------
int apiL_addrows(ZLVCENVptr env, ZLVLPptr lp, int ccnt, int rcnt, ZLVLNNZ nzcnt,
                 const double *rhs, const char *sense, const ZLVLNNZ *rmatbeg,
                 const int *rmatind, const double *rmatval, CNames colname, CNames rowname) {
  return addrows("ZLVLaddrows", env, lp, ccnt, rcnt, nzcnt, rhs, sense, rmatbeg, rmatind,
                 rmatval, colname, rowname);
}
// The begin array reaches the engine as the caller's own, without a copy.
int apiL_addcols(ZLVCENVptr env, ZLVLPptr lp, int ccnt, ZLVLNNZ nzcnt, const double *obj,
                 const ZLVLNNZ *cmatbeg, const int *cmatind, const double *cmatval,
                 const double *lb, const double *ub, CNames colname) {
  return addcols("ZLVLaddcols", env, lp, ccnt, nzcnt, obj, cmatbeg, cmatind, cmatval, lb, ub,
                 colname);
}
int apiL_preaddrows(ZLVCENVptr env, ZLVLPptr lp, int rcnt, ZLVLNNZ nzcnt, const double *rhs,
                    const char *sense, const ZLVLNNZ *rmatbeg, const int *rmatind,
                    const double *rmatval, CNames rowname) {
  return preaddrows("ZLVLpreaddrows", env, lp, rcnt, nzcnt, rhs, sense, rmatbeg, rmatind,
                    rmatval, rowname);
}
int apiL_copylp(ZLVCENVptr env, ZLVLPptr lp, int ccnt, int rcnt, int objsense,
                const double *obj, const double *rhs, const char *sense, const ZLVLNNZ *matbeg,
                const int *matcnt, const int *matind, const double *matval, const double *lb,
                const double *ub, const double *rngval) {
  // As in api_copylp, null names leave nothing to deduce the name type from, so it is given
  // explicitly.
  return copylp<ZLVLNNZ, CNames>("ZLVLcopylp", env, lp, ccnt, rcnt, objsense, obj, rhs, sense,
                                 matbeg, matcnt, matind, matval, lb, ub, rngval, nullptr,
                                 nullptr);
}
int apiL_copylpwnames(ZLVCENVptr env, ZLVLPptr lp, int ccnt, int rcnt, int objsense,
                      const double *obj, const double *rhs, const char *sense,
                      const ZLVLNNZ *matbeg, const int *matcnt, const int *matind,
                      const double *matval, const double *lb, const double *ub,
                      const double *rngval, CNames colname, CNames rowname) {
  return copylp("ZLVLcopylpwnames", env, lp, ccnt, rcnt, objsense, obj, rhs, sense, matbeg,
                matcnt, matind, matval, lb, ub, rngval, colname, rowname);
}
// Shares its body with the plain form; only the declared width of nzcnt and the routine name
// differ.
int apiL_EcacheNewNZsByNZ(ZLVCENVptr env, ZLVLPptr lp, ZLVLNNZ nzcnt, const int *rowind,
                          const int *colind, const double *val) {
  return cache_newnzs_body("ZLVLEcacheNewNZsByNZ", env, lp, nzcnt, rowind, colind, val);
}
