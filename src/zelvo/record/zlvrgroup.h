// Helpers of the generated group wrappers (MIP, barrier, indicator,
// network, QP, quadratic-constraint and extension groups) and their tables
// of the three widths.
#pragma once

#include <cstdint>

#include "zelvo/api/apitables.h"

extern const ApiTable_ext_0 zlvr_ext_0;
extern const ApiTable_ext_1 zlvr_ext_1;
extern const ApiTable_ext_2 zlvr_ext_2;
extern const ApiTable_bar_0 zlvr_bar_0;
extern const ApiTable_bar_1 zlvr_bar_1;
extern const ApiTable_bar_2 zlvr_bar_2;
extern const ApiTable_ind_0 zlvr_ind_0;
extern const ApiTable_ind_1 zlvr_ind_1;
extern const ApiTable_ind_2 zlvr_ind_2;
extern const ApiTable_mip_0 zlvr_mip_0;
extern const ApiTable_mip_1 zlvr_mip_1;
extern const ApiTable_mip_2 zlvr_mip_2;
extern const ApiTable_net_0 zlvr_net_0;
extern const ApiTable_net_1 zlvr_net_1;
extern const ApiTable_net_2 zlvr_net_2;
extern const ApiTable_qp_0 zlvr_qp_0;
extern const ApiTable_qp_1 zlvr_qp_1;
extern const ApiTable_qp_2 zlvr_qp_2;
extern const ApiTable_qc_0 zlvr_qc_0;
extern const ApiTable_qc_1 zlvr_qc_1;
extern const ApiTable_qc_2 zlvr_qc_2;

// Arcs and nodes of a network problem, read from the record without a
// call or a lock; 0 for a null handle or one that is no live network.
int64_t zlvrecord_net_arcs(ZLVCNETptr net);
int64_t zlvrecord_net_nodes(ZLVCNETptr net);

// Entries of a copied quadratic matrix: the last column's begin plus its
// count, summed in the begins' width. 0 when there is no column or either
// array is null (neither is then read; the copy reports its own error).
inline int64_t zlvrecord_copyquad_nz(int64_t ncols, const int32_t *beg, const int32_t *cnt) {
  if (ncols < 1 || beg == nullptr || cnt == nullptr) return 0;
  return int64_t(int32_t(uint32_t(beg[ncols - 1]) + uint32_t(cnt[ncols - 1])));
}
inline int64_t zlvrecord_copyquad_nz(int64_t ncols, const int64_t *beg, const int32_t *cnt) {
  if (ncols < 1 || beg == nullptr || cnt == nullptr) return 0;
  return int64_t(uint64_t(beg[ncols - 1]) + uint64_t(int64_t(cnt[ncols - 1])));
}

// The branch-constraint query's check, made before anything is recorded:
// the status of the branch count service for the callback data, context
// and child branch (0 when the query may run).
int zlvrecord_branchcons_guard(ZLVCENVptr env, void *cbdata, int context, int child);
