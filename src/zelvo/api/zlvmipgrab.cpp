// Default body of the query of a search's global bound tightenings: checks
// the handles, the capacities and the output arrays, and converts the
// row-entry counts to the caller's width.
#include <cstdint>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/mip/mipuchg.h"

namespace {

template <class Nnz>
int grab_global(const char *routine, ZLVCENVptr env, ZLVLPptr lp, int *cnt, int *ind, double *val, char *type,
                int space, int *surplus, int *rowcnt, double *rhs, char *sense, int rowspace, int *rowsurplus,
                Nnz *nzcnt, Nnz *begins, int *rowind, double *rowval, Nnz nzspace, Nnz *nzsurplus) {
  ApiFrame f(env, routine);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s != 0) return f.finish(s);
  if (space < 0 || rowspace < 0 || nzspace < 0) return f.finish(1003);
  if (cnt == nullptr || surplus == nullptr || rowcnt == nullptr || rowsurplus == nullptr || nzcnt == nullptr ||
      nzsurplus == nullptr)
    return f.finish(1004);
  if ((space > 0 && (ind == nullptr || val == nullptr || type == nullptr)) ||
      (rowspace > 0 && (rhs == nullptr || sense == nullptr || begins == nullptr)) ||
      (nzspace > 0 && (rowind == nullptr || rowval == nullptr)))
    return f.finish(1004);
  int64_t nz = 0, nzsur = 0;
  s = mipuchg_grabglobalinfo(f.env(), p, cnt, ind, val, type, space, surplus, rowcnt, rhs, sense, rowspace,
                             rowsurplus, &nz, nullptr, rowind, rowval, int64_t(nzspace), &nzsur);
  *nzcnt = Nnz(nz);
  *nzsurplus = Nnz(nzsur);
  return f.finish(s, s == 1207 && space == 0);
}

}  // namespace

int api_Egrabglobalinfo(ZLVCENVptr env, ZLVLPptr lp, int *cnt, int *ind, double *val, char *type, int space,
                        int *surplus, int *rowcnt, double *rhs, char *sense, int rowspace, int *rowsurplus,
                        ZLVNNZ *nzcnt, ZLVNNZ *begins, int *rowind, double *rowval, ZLVNNZ nzspace,
                        ZLVNNZ *nzsurplus) {
  return grab_global("ZLVEgrabglobalinfo", env, lp, cnt, ind, val, type, space, surplus, rowcnt, rhs, sense,
                     rowspace, rowsurplus, nzcnt, begins, rowind, rowval, nzspace, nzsurplus);
}

int apiL_Egrabglobalinfo(ZLVCENVptr env, ZLVLPptr lp, int *cnt, int *ind, double *val, char *type, int space,
                         int *surplus, int *rowcnt, double *rhs, char *sense, int rowspace, int *rowsurplus,
                         ZLVLNNZ *nzcnt, ZLVLNNZ *begins, int *rowind, double *rowval, ZLVLNNZ nzspace,
                         ZLVLNNZ *nzsurplus) {
  return grab_global("ZLVLEgrabglobalinfo", env, lp, cnt, ind, val, type, space, surplus, rowcnt, rhs, sense,
                     rowspace, rowsurplus, nzcnt, begins, rowind, rowval, nzspace, nzsurplus);
}
