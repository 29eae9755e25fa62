// Default bodies of the basis-inverse operations: rows and columns of the
// basis inverse and of the tableau, solves with the basis and the basis
// position of a variable. The engines are in simplex/binvert.h.
#include <cstdint>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/env/env.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvutility.h"
#include "zelvo/simplex/binvert.h"

namespace {

// Entry, the problem holding the data, pending changes flushed so the row
// count includes them, then a row index in [0, rows) (the messages name
// the routine) and an output array.
int enter_row(ApiFrame &f, ZLVCLPptr handle, int i, const double *out, ZLVLP **lp) {
  int s = f.enter_data(handle, lp);
  if (s == 0) s = cache_sync_lp(f.env(), *lp);
  if (s == 0 && !api_check_range(f.env(), f.routine(), i, i, 0, (*lp)->lpdata->rows)) s = 1200;
  if (s == 0 && out == nullptr) s = 1004;
  return s;
}

int enter_vec(ApiFrame &f, ZLVCLPptr handle, const double *v, ZLVLP **lp) {
  int s = f.enter_data(handle, lp);
  if (s == 0 && v == nullptr) s = 1004;
  return s;
}

}  // namespace

int api_binvcol(ZLVCENVptr env, ZLVCLPptr lp, int j, double *x) {
  ApiFrame f(env, "ZLVbinvcol");
  ZLVLP *p = nullptr;
  int s = enter_row(f, lp, j, x, &p);
  if (s == 0) s = advance_binvcol(f.env(), p, j, x);
  return f.finish(s);
}

int api_binvrow(ZLVCENVptr env, ZLVCLPptr lp, int i, double *y) {
  ApiFrame f(env, "ZLVbinvrow");
  ZLVLP *p = nullptr;
  int s = enter_row(f, lp, i, y, &p);
  if (s == 0) s = advance_binvrow(f.env(), p, i, y);
  return f.finish(s);
}

int api_binvarow(ZLVCENVptr env, ZLVCLPptr lp, int i, double *z) {
  ApiFrame f(env, "ZLVbinvarow");
  ZLVLP *p = nullptr;
  int s = enter_row(f, lp, i, z, &p);
  if (s == 0) s = advance_binvarow(f.env(), p, i, z);
  return f.finish(s);
}

int api_binvacol(ZLVCENVptr env, ZLVCLPptr lp, int j, double *x) {
  ApiFrame f(env, "ZLVbinvacol");
  ZLVLP *p = nullptr;
  int s = enter_vec(f, lp, x, &p);
  if (s == 0) s = advance_binvacol(f.env(), p, j, x, "ZLVbinvacol");
  return f.finish(s);
}

int api_ftran(ZLVCENVptr env, ZLVCLPptr lp, double *x) {
  ApiFrame f(env, "ZLVftran");
  ZLVLP *p = nullptr;
  int s = enter_vec(f, lp, x, &p);
  if (s == 0) s = advance_ftran(f.env(), p, x);
  return f.finish(s);
}

int api_btran(ZLVCENVptr env, ZLVCLPptr lp, double *y) {
  ApiFrame f(env, "ZLVbtran");
  ZLVLP *p = nullptr;
  int s = enter_vec(f, lp, y, &p);
  if (s == 0) s = advance_btran(f.env(), p, y);
  return f.finish(s);
}

int api_getijrow(ZLVCENVptr env, ZLVCLPptr lp, int i, int j, int *row_p) {
  ApiFrame f(env, "ZLVgetijrow");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = advance_getijrow(f.env(), p, i, j, row_p);
  return f.finish(s);
}
