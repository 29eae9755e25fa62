// Default bodies of the crush and uncrush operations: vectors and linear
// forms between a problem and its presolved problem.
#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"

namespace {

ZLVLP *as_lp(ZLVCLPptr lp) { return const_cast<ZLVLP *>(lp); }

// Entry, a valid single problem, then the change caches of the problem and
// of its presolved problem flushed so that the counts are current.
int enter_synced(ApiFrame &f, ZLVCLPptr lp) {
  int s = f.enter(lp);
  if (s == 0 && !ouris_is_problem(lp)) s = 1009;
  if (s == 0 && !ouris_is_single_problem(lp)) s = 1023;
  ZLVLP *p = as_lp(lp);
  if (s == 0) s = cache_sync_lp(f.env(), p);
  if (s == 0 && p->presolve != nullptr && p->presolve->presolved != nullptr)
    s = cache_sync_lp(f.env(), p->presolve->presolved);
  return s;
}

}  // namespace

int api_crushx(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *prex) {
  ApiFrame f(env, "ZLVcrushx");
  int s = enter_synced(f, lp);
  if (s == 0 && (x == nullptr || prex == nullptr)) s = 1004;
  if (s == 0) s = preadv_crushx(f.env(), as_lp(lp), x, prex);
  // Columns the presolved space holds but x cannot give: returned as "the
  // form cannot be crushed" (1121), unprinted as the internal status is.
  if (s == 9015) {
    f.finish(0);
    return 1121;
  }
  return f.finish(s);
}

int api_crushpi(ZLVCENVptr env, ZLVCLPptr lp, const double *pi, double *prepi) {
  ApiFrame f(env, "ZLVcrushpi");
  int s = enter_synced(f, lp);
  if (s == 0 && (pi == nullptr || prepi == nullptr)) s = 1004;
  if (s == 0) s = preadv_crushpi(f.env(), as_lp(lp), pi, prepi);
  return f.finish(s);
}

int api_crushform(ZLVCENVptr env, ZLVCLPptr lp, int len, const int *ind, const double *val,
                  int *plen, double *poffset, int *pind, double *pval) {
  ApiFrame f(env, "ZLVcrushform");
  int s = enter_synced(f, lp);
  if (s == 0)
    s = preadv_crushform(f.env(), as_lp(lp), len, ind, val, plen, poffset, pind, pval, 1);
  return f.finish(s);
}

int api_uncrushx(ZLVCENVptr env, ZLVCLPptr lp, double *x, const double *prex) {
  ApiFrame f(env, "ZLVuncrushx");
  int s = enter_synced(f, lp);
  if (s == 0) s = preadv_uncrushx(f.env(), as_lp(lp), x, prex, lp->lpdata->cols);
  return f.finish(s);
}

int api_uncrushpi(ZLVCENVptr env, ZLVCLPptr lp, double *pi, const double *prepi) {
  ApiFrame f(env, "ZLVuncrushpi");
  int s = enter_synced(f, lp);
  if (s == 0 && ouris_is_qp(lp)) s = 1018;
  if (s == 0 && (pi == nullptr || prepi == nullptr)) s = 1004;
  if (s == 0) s = preadv_uncrushpi(f.env(), as_lp(lp), pi, prepi, nullptr);
  return f.finish(s);
}

int api_qpuncrushpi(ZLVCENVptr env, ZLVCLPptr lp, double *pi, const double *prepi,
                    const double *x) {
  ApiFrame f(env, "ZLVqpuncrushpi");
  int s = enter_synced(f, lp);
  if (s == 0 && !ouris_is_qp(lp)) s = 5004;
  if (s == 0 && x == nullptr) s = 1004;
  if (s == 0) s = preadv_uncrushpi(f.env(), as_lp(lp), pi, prepi, x);
  return f.finish(s);
}

int api_uncrushform(ZLVCENVptr env, ZLVCLPptr lp, int len, const int *ind, const double *val,
                    int *plen, double *poffset, int *pind, double *pval) {
  ApiFrame f(env, "ZLVuncrushform");
  int s = enter_synced(f, lp);
  if (s == 0 && len < 0) s = 1003;
  if (s == 0 && (ind == nullptr || val == nullptr || plen == nullptr || poffset == nullptr ||
                 pind == nullptr || pval == nullptr))
    s = 1004;
  if (s == 0) s = preadv_uncrushform(f.env(), as_lp(lp), len, ind, val, plen, poffset, pind, pval);
  return f.finish(s);
}
