// The record of a quadratic objective whose nonconvex terms presolve
// replaced by added columns (products and concave squares): what was
// replaced, for the search, its separators and bound tightening, and the
// KKT problem of the optimality system. Owned by its problem; its
// operations are in mipext/mipqload.h.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/model/load.h"

struct LinearisationRecord {
  double *diag;       // [ncols] the objective's diagonal coefficient per column, or null
  int32_t ncols;      // columns described (the presolved ones before the added)
  int32_t *sqcols;    // [nsq] columns with a concave diagonal term
  int32_t *sqimages;  // [nsq] the added column standing for each one's square
  int32_t nsq;
  int64_t *qbeg;        // [ncols + 1] starts of each column's Q entries; null: no data
  int32_t *qcnt;        // [ncols]
  int32_t *prodimages;  // [nq] the added column of each entry's product, or -1
  int32_t *qrows;       // [nq] the other column of each entry
  double *qvals;        // [nq]
  int64_t nq;
  int32_t nproducts;  // added product columns
  ZLVLP *kkt;         // the attached KKT problem (owned), or null
  // Improvement solves of candidate solutions on this record's problem
  // (calls and ticks spent), updated atomically; not copied.
  int64_t improve_calls;
  double improve_ticks;
};
using QuadLinRecord = LinearisationRecord;

inline bool mipqload_has_data(const ZLVLP *lp) {
  return lp != nullptr && lp->linearisation != nullptr && lp->linearisation->qbeg != nullptr;
}
inline bool mipqload_is_empty(const ZLVLP *lp) {
  return lp != nullptr && lp->linearisation != nullptr && lp->linearisation->qbeg == nullptr;
}
inline ZLVLP *mipqload_kkt_problem(const ZLVLP *lp) {
  return lp != nullptr && lp->linearisation != nullptr ? lp->linearisation->kkt : nullptr;
}
// The companion LP of the record (its KKT problem), null without a record
// or without one.
inline ZLVLP *mipqload_companion_lp(const ZLVLP *lp) { return mipqload_kkt_problem(lp); }
