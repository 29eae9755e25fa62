// Default bodies of the start and basis installers: statuses, a whole
// start with values, and the dual and primal pricing norms.
#include <cstdint>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/env/zlvcheck.h"
#include "zelvo/env/env.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/simplex/oddutil.h"

namespace {

// Steps shared by the norm installers: sync, a stored basis, both arrays.
int norm_entry(ApiFrame &f, ZLVLPptr handle, ZLVLP **lp, const void *a, const void *b) {
  int s = f.enter_data(handle, lp);
  // Syncing comes before everything that looks at sizes, so the row and column counts the
  // installers compare with already include pending changes.
  if (s == 0) s = cache_sync_lp(f.env(), *lp);
  if (s == 0 && !ouris_has_basis(*lp)) s = 1262;
  if (s == 0 && (a == nullptr || b == nullptr)) s = 1004;
  return s;
}

}  // namespace

int api_copybase(ZLVCENVptr env, ZLVLPptr lp, const int *cstat, const int *rstat) {
  ApiFrame f(env, "ZLVcopybase", API_CHANGES);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  // The status arrays are not tested for null here; they reach oddutil_copybase as given.
  if (s == 0) s = oddutil_copybase(f.env(), p, cstat, rstat);
  return f.finish(s);
}

int api_copystart(ZLVCENVptr env, ZLVLPptr lp, const int *cstat, const int *rstat,
                  const double *cprim, const double *rprim, const double *cdual,
                  const double *rdual) {
  ApiFrame f(env, "ZLVcopystart", API_CHANGES);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = oddutil_copystart(f.env(), p, cstat, rstat, cprim, rprim, cdual, rdual);
  return f.finish(s);
}

int api_copybasednorms(ZLVCENVptr env, ZLVLPptr lp, const int *cstat, const int *rstat,
                       const double *dnorm) {
  ApiFrame f(env, "ZLVcopybasednorms", API_CHANGES);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  // This call brings its own basis along with the norms, so it skips norm_entry and needs no
  // stored basis; 1262 cannot arise from the checks here.
  if (s == 0 && (cstat == nullptr || rstat == nullptr || dnorm == nullptr)) s = 1004;
  if (s == 0) s = oddutil_copybasednorms(f.env(), p, cstat, rstat, dnorm);
  return f.finish(s);
}

int api_copydnorms(ZLVCENVptr env, ZLVLPptr lp, const double *norm, const int *head, int len) {
  ApiFrame f(env, "ZLVcopydnorms", API_CHANGES);
  ZLVLP *p = nullptr;
  int s = norm_entry(f, lp, &p, norm, head);
  if (s == 0 && oddutil_data_check_on(f.env()) && len > 0) s = zlvcheck_finite(f.env(), len, norm);
  if (s == 0 && len > 0) {
    const LpData *d = p->lpdata;
    // Runs whether or not data checking is on. Negative entries are allowed down to a limit set by
    // the rows, the others up to one set by the columns: with 3 rows and 5 columns the bounds
    // passed are -4 and 5.
    s = zlvcheck_index_interval(f.env(), 'c', -d->rows - 1, d->cols, len, head);
  }
  // Tested after the entries, so a bad index is reported ahead of an excessive length. len equal
  // to the row count is accepted.
  if (s == 0 && len > p->lpdata->rows) s = 1208;
  if (s == 0) s = oddutil_copydnorms(f.env(), p, norm, head, len);
  return f.finish(s);
}

int api_copypnorms(ZLVCENVptr env, ZLVLPptr lp, const double *cnorm, const double *rnorm,
                   int len) {
  ApiFrame f(env, "ZLVcopypnorms", API_CHANGES);
  ZLVLP *p = nullptr;
  int s = norm_entry(f, lp, &p, cnorm, rnorm);
  if (s == 0 && oddutil_data_check_on(f.env())) {
    if (len > 0) s = zlvcheck_finite(f.env(), len, cnorm);
    // The arrays have different lengths: len entries in cnorm, but one per row in rnorm. With len
    // 0 the row norms are still checked in full.
    if (s == 0) s = zlvcheck_finite(f.env(), p->lpdata->rows, rnorm);
  }
  if (s == 0 && len > p->lpdata->cols) s = 1208;
  if (s == 0) s = oddutil_copypnorms(f.env(), p, cnorm, rnorm, len);
  return f.finish(s);
}
