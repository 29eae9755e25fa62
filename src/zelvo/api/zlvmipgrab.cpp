// Default bodies of taking nodes and global bound tightenings out of a
// search: they check the handles, the capacities and the output arrays,
// and convert counts and row positions to the caller's widths.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipuchg.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Works in three stages: check the handles, check the capacities and outputs, then call the core
// with 64-bit totals and convert them. Each failed check returns at once, before any output has
// been written.
template <class Nnz>
int grab_global(const char *routine, ZLVCENVptr env, ZLVLPptr lp, int *cnt, int *ind, double *val, char *type,
                int space, int *surplus, int *rowcnt, double *rhs, char *sense, int rowspace, int *rowsurplus,
                Nnz *nzcnt, Nnz *begins, int *rowind, double *rowval, Nnz nzspace, Nnz *nzsurplus) {
  // The handle's own search, as for the nodes: a problem of a fixed type is
  // not mapped to its fixed form.
  ApiFrame f(env, routine);
  // The kind of the handle is tested only after enter has accepted it, and the cast to ZLVLP below
  // relies on both checks having passed.
  int s = f.enter(lp);
  if (s == 0 && !ouris_is_problem(lp)) s = 1009;
  if (s != 0) return f.finish(s);
  ZLVLP *p = static_cast<ZLVLP *>(lp);
  // Negative capacities are refused before the pointers are looked at, so a call with both
  // mistakes gets 1003.
  if (space < 0 || rowspace < 0 || nzspace < 0) return f.finish(1003);
  // The counts and surpluses are required even if all capacities are 0, because they are what such
  // a call is made for.
  if (cnt == nullptr || surplus == nullptr || rowcnt == nullptr || rowsurplus == nullptr || nzcnt == nullptr ||
      nzsurplus == nullptr)
    return f.finish(1004);
  // Arrays are required only where their capacity is positive: with space 0 and rowspace 4, ind,
  // val and type may be null but rhs and sense may not.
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

// Nodes: the node count and the requested count are Cnt wide, the
// row-entry counts and row positions Nnz wide; the row positions go
// through a 64-bit temporary unless Nnz is 64 bits already.
template <class Cnt, class Nnz>
int grab_nodes(const char *routine, ZLVCENVptr env, ZLVLPptr lp, Cnt *nodecnt, double *bound, int *cnt, int *bdbeg,
               int *ind, double *val, char *type, int space, int *surplus, int *rowcnt, int *rowbeg, double *rhs,
               char *sense, int rowspace, int *rowsurplus, Nnz *nzcnt, Nnz *ends, int *rowind, double *rowval,
               Nnz nzspace, Nnz *nzsurplus, Cnt count) {
  // The checks follow the order used in grab_global: handles, problem kind, signs, counts, arrays.
  // The requested node count joins the sign check.
  ApiFrame f(env, routine);
  int s = f.enter(lp);
  if (s == 0 && !ouris_is_problem(lp)) s = 1009;
  if (s != 0) return f.finish(s);
  ZLVLP *p = static_cast<ZLVLP *>(lp);
  if (count < 0 || space < 0 || rowspace < 0 || nzspace < 0) return f.finish(1003);
  if (nodecnt == nullptr || cnt == nullptr || surplus == nullptr || rowcnt == nullptr || rowsurplus == nullptr ||
      nzcnt == nullptr || nzsurplus == nullptr)
    return f.finish(1004);
  // Each group of arrays depends on its own capacity. The per-node arrays follow count, the bound
  // changes space, the rows rowspace and the row entries nzspace.
  if ((count > 0 && (bound == nullptr || bdbeg == nullptr || rowbeg == nullptr)) ||
      (space > 0 && (ind == nullptr || val == nullptr || type == nullptr)) ||
      (rowspace > 0 && (rhs == nullptr || sense == nullptr || ends == nullptr)) ||
      (nzspace > 0 && (rowind == nullptr || rowval == nullptr)))
    return f.finish(1004);
  int64_t *wide = nullptr;
  // With a 64-bit Nnz the core writes straight into the caller's ends. The cast only bridges
  // distinct 64-bit integer types of the same size.
  if constexpr (sizeof(Nnz) == sizeof(int64_t)) {
    wide = reinterpret_cast<int64_t *>(ends);
  } else if (rowspace > 0) {
    // One 64-bit position per row of capacity, so a rowspace of 100 takes 800 bytes. With rowspace
    // 0 nothing is allocated and the core gets null.
    wide = static_cast<int64_t *>(zlvsys_malloc(f.env()->allocator, size_t(rowspace) * sizeof(int64_t)));
    if (wide == nullptr) return f.finish(1001);
  }
  // The surplus is clamped from below when converted. For a 32-bit Nnz, -3000000000 becomes
  // -2147483648, so it stays negative; a bare cast would wrap it to 1294967296.
  int64_t nodes = 0, nz = 0, nzsur = 0;
  s = mipuchg_grabnodes(f.env(), p, &nodes, bound, cnt, bdbeg, ind, val, type, space, surplus, rowcnt, rowbeg, rhs,
                        sense, rowspace, rowsurplus, &nz, wide, rowind, rowval, int64_t(nzspace), &nzsur,
                        int64_t(count));
  *nodecnt = Cnt(nodes);
  *nzcnt = Nnz(nz);
  *nzsurplus = Nnz(std::max<int64_t>(nzsur, std::numeric_limits<Nnz>::min()));
  if constexpr (sizeof(Nnz) != sizeof(int64_t)) {
    // The copy stops at the smaller of the reported and the available rows: with *rowcnt 7 and
    // rowspace 5, five positions are converted. With rowspace 0 the body never runs, so the null
    // wide is not read.
    for (int32_t k = 0; k < *rowcnt && k < rowspace; ++k) ends[k] = Nnz(wide[k]);
    // The temporary must outlive the copy above. No return lies between its allocation and this
    // line, so a failed grab releases it too.
    zlvsys_free(f.env()->allocator, &wide);
  }
  // The flag is set only if all three capacities are 0. A 1207 with space 0 but nzspace 10 counts
  // as an ordinary shortage.
  return f.finish(s, s == 1207 && space == 0 && rowspace == 0 && nzspace == 0);
}

}  // namespace

// The template types are deduced from the arguments: nodecnt and count must agree on Cnt, and
// nzcnt, ends, nzspace and nzsurplus on Nnz. The types in this signature thus decide whether the
// 64-bit temporary is used.
int api_Egrabnodes(ZLVCENVptr env, ZLVLPptr lp, ZLVCNT *nodecnt, double *bound, int *cnt, int *bdbeg, int *ind,
                   double *val, char *type, int space, int *surplus, int *rowcnt, int *rowbeg, double *rhs,
                   char *sense, int rowspace, int *rowsurplus, ZLVNNZ *nzcnt, ZLVNNZ *ends, int *rowind,
                   double *rowval, ZLVNNZ nzspace, ZLVNNZ *nzsurplus, ZLVCNT count) {
  return grab_nodes("ZLVEgrabnodes", env, lp, nodecnt, bound, cnt, bdbeg, ind, val, type, space, surplus, rowcnt,
                    rowbeg, rhs, sense, rowspace, rowsurplus, nzcnt, ends, rowind, rowval, nzspace, nzsurplus, count);
}

int apiS_Egrabnodes(ZLVCENVptr env, ZLVLPptr lp, ZLVSCNT *nodecnt, double *bound, int *cnt, int *bdbeg, int *ind,
                    double *val, char *type, int space, int *surplus, int *rowcnt, int *rowbeg, double *rhs,
                    char *sense, int rowspace, int *rowsurplus, ZLVSNNZ *nzcnt, ZLVSNNZ *ends, int *rowind,
                    double *rowval, ZLVSNNZ nzspace, ZLVSNNZ *nzsurplus, ZLVSCNT count) {
  return grab_nodes("ZLVSEgrabnodes", env, lp, nodecnt, bound, cnt, bdbeg, ind, val, type, space, surplus, rowcnt,
                    rowbeg, rhs, sense, rowspace, rowsurplus, nzcnt, ends, rowind, rowval, nzspace, nzsurplus, count);
}

int apiL_Egrabnodes(ZLVCENVptr env, ZLVLPptr lp, ZLVLCNT *nodecnt, double *bound, int *cnt, int *bdbeg, int *ind,
                    double *val, char *type, int space, int *surplus, int *rowcnt, int *rowbeg, double *rhs,
                    char *sense, int rowspace, int *rowsurplus, ZLVLNNZ *nzcnt, ZLVLNNZ *ends, int *rowind,
                    double *rowval, ZLVLNNZ nzspace, ZLVLNNZ *nzsurplus, ZLVLCNT count) {
  return grab_nodes("ZLVLEgrabnodes", env, lp, nodecnt, bound, cnt, bdbeg, ind, val, type, space, surplus, rowcnt,
                    rowbeg, rhs, sense, rowspace, rowsurplus, nzcnt, ends, rowind, rowval, nzspace, nzsurplus, count);
}

// Only the row-entry type varies between the two forms of this call. Bound changes and rows are
// counted in int in both.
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
