// Default bodies of the operations that delete rows and columns and change
// data of a problem in place: coefficients, objective, right-hand sides,
// ranges, senses, bounds and names. Each checks the handles, counts and
// required arrays, converts the caller's names and calls the change engine
// once; the data checks themselves are the engine's.
#include <cstdint>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/env/zlvcheck.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipuchg.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/load.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// Names is char ** in the ZLV exports and const char *const * in the ZLVS ones. The cast brings
// both to one type, so a single chgnames can serve all four name-list bodies.
template <class Names>
const char *const *names_in(ApiFrame &f, Names names, int64_t count) {
  // The frame does the conversion and gives no status back here. The caller must read f.status()
  // before it uses the result, as chgnames does.
  return f.in_names(const_cast<const char *const *>(names), count);
}

// Frame of the bodies without the fixed-type test: environment, then a
// valid problem.
int enter_problem(ApiFrame &f, ZLVLPptr lp) {
  // The problem test runs only once entry has succeeded, so an entry error takes precedence over
  // 1009. A result of 0 means the body may go on.
  int s = f.enter(lp);
  if (s == 0 && !ouris_is_problem(lp)) s = 1009;
  return s;
}

// Row (column) count including the pending items of the change cache.
int32_t count_with_pending(ZLVLP *lp, bool rows) {
  // A stale cache counts as having nothing pending. With 10 stored rows and 3 pending ones the
  // result is 13, but if the cache is marked stale it is 10. The cache is only read here, not
  // flushed.
  const LpData *d = lp->lpdata;
  const ChangeCache *c = d->cache;
  int32_t pending = c != nullptr && !c->stale ? (rows ? c->nrows : c->ncols) : 0;
  return (rows ? d->rows : d->cols) + pending;
}

// The rows flag selects the routine name, the count and the engine together, so the three always
// agree. The cache is not synced here as it is in delset; pending items are allowed for through
// the count instead.
int delrange(ZLVCENVptr env, ZLVLPptr lp, int begin, int end, bool rows) {
  ApiFrame f(env, rows ? "ZLVdelrows" : "ZLVdelcols", API_CHANGES);
  if (f.enter_single(lp)) return f.finish(f.status());
  // This must follow enter_single, because the count is read through lp->lpdata and so needs a
  // problem that has passed the entry tests.
  int32_t n = count_with_pending(lp, rows);
  // The range is tested against the count with pending items, so a caller can name rows or columns
  // that were added but not yet flushed. A refused range ends as 1200 and the engine is not
  // called.
  if (!api_check_range(f.env(), f.routine(), begin, end, 0, n)) return f.finish(1200);
  return f.finish(rows ? uchange_delrows(f.env(), lp, begin, end)
                       : uchange_delcols(f.env(), lp, begin, end));
}

// The cache is synced before delstat is looked at. A sync error therefore wins over 1004, and a
// call with a null delstat has already synced the cache. The array comes without a length and goes
// to the engine as it is, so its size cannot be tested here.
int delset(ZLVCENVptr env, ZLVLPptr lp, int *delstat, bool rows) {
  ApiFrame f(env, rows ? "ZLVdelsetrows" : "ZLVdelsetcols", API_CHANGES);
  if (f.enter_single(lp)) return f.finish(f.status());
  int s = cache_sync_lp(f.env(), lp);
  if (s != 0) return f.finish(s);
  if (delstat == nullptr) return f.finish(1004);
  return f.finish(rows ? uchange_delsetrows(f.env(), lp, delstat)
                       : uchange_delsetcols(f.env(), lp, delstat));
}

// Bodies whose count must not be negative and whose arrays are required
// even for a count of 0.
using ListEngine = int (*)(ZLVENV *, ZLVLP *, int32_t, const int32_t *, const double *);
// With arrays_required false, as api_chgobj passes it, null arrays reach the engine even for a
// positive count, and the engine has to answer for them. A negative count gives 1003 in either
// case, and that test comes before the one on the arrays.
int list_change(const char *routine, ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind,
                const double *val, ListEngine engine, bool arrays_required) {
  ApiFrame f(env, routine, API_CHANGES);
  if (f.enter_single(lp)) return f.finish(f.status());
  if (cnt < 0) return f.finish(1003);
  if (arrays_required && (ind == nullptr || val == nullptr)) return f.finish(1004);
  return f.finish(engine(f.env(), lp, cnt, ind, val));
}

// Both arrays are required even for a count of 0. The count is tested before the conversion, so
// names_in is not given a negative length.
template <class Names>
int chgnames(const char *routine, ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind,
             Names names, bool rows) {
  ApiFrame f(env, routine, API_CHANGES);
  if (f.enter_single(lp)) return f.finish(f.status());
  if (cnt < 0) return f.finish(1003);
  if (ind == nullptr || names == nullptr) return f.finish(1004);
  const char *const *nn = names_in(f, names, cnt);
  // A failed conversion shows only in the frame's status. Without this test the engine would be
  // called with names that were not converted.
  if (f.status()) return f.finish(f.status());
  return f.finish(rows ? uchange_chgrowname(f.env(), lp, cnt, ind, nn)
                       : uchange_chgcolname(f.env(), lp, cnt, ind, nn));
}

// Nnz is ZLVNNZ or ZLVLNNZ, and cnt is tested and passed on in that type, so this template narrows
// nothing itself. The three arrays are not tested for null here; they go to the engine as given.
template <class Nnz>
int chgcoeflist(const char *routine, ZLVCENVptr env, ZLVLPptr lp, Nnz cnt, const int *rowind,
                const int *colind, const double *val) {
  ApiFrame f(env, routine, API_CHANGES);
  if (f.enter_single(lp)) return f.finish(f.status());
  if (cnt < 0) return f.finish(1003);
  return f.finish(uchange_chgcoeflist(f.env(), lp, cnt, rowind, colind, val));
}

}  // namespace

// ---- Deletion ---------------------------------------------------------------------

int api_delrows(ZLVCENVptr env, ZLVLPptr lp, int begin, int end) {
  return delrange(env, lp, begin, end, true);
}
int api_delcols(ZLVCENVptr env, ZLVLPptr lp, int begin, int end) {
  return delrange(env, lp, begin, end, false);
}
int api_delsetrows(ZLVCENVptr env, ZLVLPptr lp, int *delstat) {
  return delset(env, lp, delstat, true);
}
int api_delsetcols(ZLVCENVptr env, ZLVLPptr lp, int *delstat) {
  return delset(env, lp, delstat, false);
}
int api_delnames(ZLVCENVptr env, ZLVLPptr lp) {
  ApiFrame f(env, "ZLVdelnames", API_CHANGES);
  if (f.enter_single(lp)) return f.finish(f.status());
  return f.finish(uchange_delnames(f.env(), lp));
}

// ---- Coefficients and objective -------------------------------------------------

int api_chgcoef(ZLVCENVptr env, ZLVLPptr lp, int i, int j, double value) {
  ApiFrame f(env, "ZLVchgcoef", API_CHANGES);
  if (f.enter_single(lp)) return f.finish(f.status());
  // The result of the parameter read is not looked at. The start value of 0 means that a read
  // which leaves check untouched skips the test below.
  int32_t check = 0;
  zlvparams_get_int(f.env(), ZLV_PARAM_DATACHECK, &check);
  if (check != 0) {
    // The single value is tested as an array of length 1. On a nonzero status the call ends before
    // the engine runs, so the coefficient is not changed. This is the one body here that tests a
    // numeric value itself rather than leaving it to the engine.
    int s = zlvcheck_finite(f.env(), 1, &value);
    if (s != 0) return f.finish(s);
  }
  return f.finish(uchange_chgcoef(f.env(), lp, i, j, value));
}
int api_chgcoeflist(ZLVCENVptr env, ZLVLPptr lp, ZLVNNZ cnt, const int *rowind,
                    const int *colind, const double *val) {
  return chgcoeflist("ZLVchgcoeflist", env, lp, cnt, rowind, colind, val);
}
int apiL_chgcoeflist(ZLVCENVptr env, ZLVLPptr lp, ZLVLNNZ cnt, const int *rowind,
                     const int *colind, const double *val) {
  return chgcoeflist("ZLVLchgcoeflist", env, lp, cnt, rowind, colind, val);
}
// A call with cnt 0 and null arrays reaches uchange_chgobj, while the same call to api_prechgobj
// ends with 1004.
int api_chgobj(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const double *val) {
  return list_change("ZLVchgobj", env, lp, cnt, ind, val, uchange_chgobj, false);
}
int api_prechgobj(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const double *val) {
  return list_change("ZLVprechgobj", env, lp, cnt, ind, val, uchange_prechgobj, true);
}
int api_chgobjoffset(ZLVCENVptr env, ZLVLPptr lp, double offset) {
  ApiFrame f(env, "ZLVchgobjoffset", API_CHANGES);
  if (f.enter_single(lp)) return f.finish(f.status());
  return f.finish(uchange_chgobjoffset(f.env(), lp, offset));
}
int api_chgobjsen(ZLVCENVptr env, ZLVLPptr lp, int sense) {
  ApiFrame f(env, "ZLVchgobjsen", API_CHANGES);
  if (f.enter_single(lp)) return f.finish(f.status());
  return f.finish(uchange_chgobjsen(f.env(), lp, sense));
}
// Entry goes through enter_problem, so this body accepts problems that enter_single may refuse,
// which api_chgobjoffset does not. The two also call different engines.
int api_Esetobjoffset(ZLVCENVptr env, ZLVLPptr lp, double offset) {
  ApiFrame f(env, "ZLVEsetobjoffset", API_CHANGES);
  if (int s = enter_problem(f, lp)) return f.finish(s);
  return f.finish(uchange_setobjoffset(f.env(), lp, offset));
}

// ---- Right-hand sides, ranges and senses -------------------------------------------

int api_chgrhs(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const double *val) {
  return list_change("ZLVchgrhs", env, lp, cnt, ind, val, uchange_chgrhs, true);
}
int api_chgrngval(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const double *val) {
  return list_change("ZLVchgrngval", env, lp, cnt, ind, val, uchange_chgrngval, true);
}
// This has its own body because list_change takes an engine with double values, and the senses are
// characters. The rules are those of list_change with required arrays: cnt 0 with a null sense is
// still 1004.
int api_chgsense(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const char *sense) {
  ApiFrame f(env, "ZLVchgsense", API_CHANGES);
  if (f.enter_single(lp)) return f.finish(f.status());
  if (cnt < 0) return f.finish(1003);
  if (ind == nullptr || sense == nullptr) return f.finish(1004);
  return f.finish(uchange_chgsense(f.env(), lp, cnt, ind, sense));
}

// ---- Bounds ----------------------------------------------------------------------------

int api_chgbds(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const char *lu,
               const double *bd) {
  ApiFrame f(env, "ZLVchgbds", API_CHANGES);
  if (f.enter_single(lp)) return f.finish(f.status());
  if (cnt < 0) return f.finish(1003);
  // The arrays are required only when there is something to change. A count of 0 with three null
  // arrays goes on to the engine, but a count of 2 with a null bd gives 1004.
  if (cnt > 0 && (ind == nullptr || lu == nullptr || bd == nullptr)) return f.finish(1004);
  return f.finish(uchange_chgbds(f.env(), lp, cnt, ind, lu, bd));
}
int api_tightenbds(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const char *lu,
                   const double *bd) {
  ApiFrame f(env, "ZLVtightenbds", API_CHANGES);
  // Unlike api_chgbds, this body enters without the fixed-type test and does not test the arrays
  // for null, whatever the count.
  if (int s = enter_problem(f, lp)) return f.finish(s);
  if (cnt < 0) return f.finish(1003);
  return f.finish(uchange_tightenbds(f.env(), lp, cnt, ind, lu, bd));
}

// ---- Names ---------------------------------------------------------------------------

int api_chgcolname(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, char **names) {
  return chgnames("ZLVchgcolname", env, lp, cnt, ind, names, false);
}
int apiS_chgcolname(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind,
                    const char *const *names) {
  return chgnames("ZLVSchgcolname", env, lp, cnt, ind, names, false);
}
int api_chgrowname(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, char **names) {
  return chgnames("ZLVchgrowname", env, lp, cnt, ind, names, true);
}
int apiS_chgrowname(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind,
                    const char *const *names) {
  return chgnames("ZLVSchgrowname", env, lp, cnt, ind, names, true);
}
int api_chgname(ZLVCENVptr env, ZLVLPptr lp, int key, int index, const char *name) {
  ApiFrame f(env, "ZLVchgname", API_CHANGES);
  if (f.enter_single(lp)) return f.finish(f.status());
  // Only the lower limit of index is tested here. An index that is too large, or an unsuitable
  // key, is passed on to the engine.
  if (index < 0) return f.finish(1003);
  if (name == nullptr) return f.finish(1004);
  const char *nm = f.in_string(name);
  if (f.status()) return f.finish(f.status());
  return f.finish(uchange_chgname(f.env(), lp, key, index, nm));
}
int api_chgprobname(ZLVCENVptr env, ZLVLPptr lp, const char *name) {
  ApiFrame f(env, "ZLVchgprobname", API_CHANGES);
  if (int s = enter_problem(f, lp)) return f.finish(s);
  // A problem name cannot be removed by passing null: that is 1004. In api_copyobjname null is an
  // accepted value.
  if (name == nullptr) return f.finish(1004);
  const char *nm = f.in_string(name);
  if (f.status()) return f.finish(f.status());
  return f.finish(uchange_chgprobname(f.env(), lp, nm));
}
int api_copyobjname(ZLVCENVptr env, ZLVLPptr lp, const char *name) {
  ApiFrame f(env, "ZLVcopyobjname", API_CHANGES);
  if (int s = enter_problem(f, lp)) return f.finish(s);
  // A null name skips the conversion and reaches the engine as null, so the engine can tell it
  // from an empty name.
  const char *nm = name == nullptr ? nullptr : f.in_string(name);
  if (f.status()) return f.finish(f.status());
  return f.finish(uchange_copyobjname(f.env(), lp, nm));
}

// ---- Problem type ------------------------------------------------------------------

int api_chgprobtype(ZLVCENVptr env, ZLVLPptr lp, int type) {
  ApiFrame f(env, "ZLVchgprobtype", API_CHANGES);
  // The test for a fixed type is left out by entering through enter_problem. The requested type is
  // not looked at here; the engine's status is the answer.
  if (int s = enter_problem(f, lp)) return f.finish(s);
  return f.finish(mipuchg_chgprobtype(f.env(), lp, type, 0));
}
