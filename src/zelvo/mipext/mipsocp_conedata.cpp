/*
 * Manages the life of a ConeData record and answers questions about the one a problem holds. Once
 * attached at lp->qcdata->cones the record belongs to that block. The queries that start from a
 * problem go through record_of, which turns a missing problem, block or record into null. The copy
 * relies on the layout after installation, where begin counts kept cones instead of constraints.
 */
#include "zelvo/mipext/mipsocp_conedata.h"

#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/model/uchange.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

Allocator *alloc_of(ZLVENV *env) { return env != nullptr ? env->allocator : nullptr; }

// Copies n entries of src into a new array; a null or empty source gives
// null. False when memory runs out.
template <class T>
bool dup(Allocator *a, T **out, const T *src, int64_t n) {
  *out = nullptr;
  if (src == nullptr || n <= 0) return true;
  // Without this test n * sizeof(T) could wrap and a short array be allocated for a long copy.
  if (uint64_t(n) > SIZE_MAX / sizeof(T)) return false;
  *out = static_cast<T *>(zlvsys_malloc(a, size_t(n) * sizeof(T)));
  if (*out == nullptr) return false;
  std::memcpy(*out, src, size_t(n) * sizeof(T));
  return true;
}

const ConeData *record_of(const ZLVLP *lp) {
  if (lp == nullptr || lp->qcdata == nullptr) return nullptr;
  return lp->qcdata->cones;
}

}  // namespace

void mipsocp_conedata_free(ZLVENV *env, ConeData **rec) {
  if (rec == nullptr || *rec == nullptr) return;
  Allocator *a = alloc_of(env);
  ConeData *r = *rec;
  zlvsys_free(a, &r->sources);
  zlvsys_free(a, &r->begin);
  zlvsys_free(a, &r->members);
  zlvsys_free(a, &r->coefs);
  zlvsys_free(a, &r->constants);
  zlvsys_free(a, &r->heads);
  zlvsys_free(a, &r->partners);
  zlvsys_free(a, &r->kinds);
  zlvsys_free(a, &r->rows);
  zlvsys_free(a, rec);
}

int mipsocp_conedata_copy(ZLVENV *env, ConeData **dst, const ConeData *src) {
  if (src == nullptr) {
    mipsocp_conedata_free(env, dst);
    return 0;
  }
  Allocator *a = alloc_of(env);
  auto *c = static_cast<ConeData *>(zlvsys_calloc(a, 1, sizeof(ConeData)));
  if (c == nullptr) return 1001;
  c->nsquares = src->nsquares;
  c->firstcol = src->firstcol;
  c->ncols = src->ncols;
  c->ncons = src->ncons;
  c->nkept = src->nkept;
  c->firstrow = src->firstrow;
  c->rowend = src->rowend;
  // The last entry of begin is the member count: nkept = 2 with begin 0, 3, 7 copies three begin
  // entries and seven members. Arrays that installation has set to null stay null in the copy.
  const int64_t nbeg = src->begin != nullptr && src->nkept >= 0 ? src->nkept + 1 : 0;
  const int64_t nmem = nbeg > 0 ? src->begin[src->nkept] : 0;
  const bool ok = dup(a, &c->sources, src->sources, src->ncols) &&
                  dup(a, &c->begin, src->begin, nbeg) &&
                  dup(a, &c->members, src->members, nmem) &&
                  dup(a, &c->coefs, src->coefs, nmem) &&
                  dup(a, &c->constants, src->constants, src->ncons) &&
                  dup(a, &c->heads, src->heads, src->ncons) &&
                  dup(a, &c->partners, src->partners, src->ncons) &&
                  dup(a, &c->kinds, src->kinds, src->ncons) &&
                  dup(a, &c->rows, src->rows, src->ncons);
  if (!ok) {
    // c started zeroed, so the arrays dup did not reach are still null here.
    mipsocp_conedata_free(env, &c);
    return 1001;
  }
  // The old record goes only once the copy is complete, so src may even be the record *dst holds.
  mipsocp_conedata_free(env, dst);
  *dst = c;
  return 0;
}

int mipsocp_conedata_delrows(ZLVENV *env, const ZLVLP *src, ZLVLP *dst) {
  const ConeData *r = record_of(src);
  if (r == nullptr || r->ncols <= 0) return 0;
  // Also covers a record that added no rows, where both bounds are -1.
  if (r->rowend <= r->firstrow) return 0;
  const int32_t rows = dst != nullptr && dst->lpdata != nullptr ? dst->lpdata->rows : 0;
  if (r->firstrow < 0 || r->rowend > rows) return 1200;
  // The last row is passed inclusively: firstrow 9 and rowend 12 delete rows 9, 10 and 11.
  return uchange_delrows(env, dst, r->firstrow, r->rowend - 1);
}

bool mipsocp_has_conedata(const ZLVLP *lp) { return record_of(lp) != nullptr; }

int32_t mipsocp_conedata_numcons(const ZLVLP *lp) {
  const ConeData *r = record_of(lp);
  return r != nullptr ? r->ncons : 0;
}

int32_t mipsocp_conedata_numcols(const ZLVLP *lp) {
  const ConeData *r = record_of(lp);
  return r != nullptr ? r->ncols : 0;
}

int32_t mipsocp_conedata_source(const ConeData *rec, int32_t col) {
  if (rec == nullptr || rec->sources == nullptr) return -1;
  // Widened so that the subtraction cannot overflow. With firstcol 12 and ncols 3, column 13 reads
  // sources[1].
  const int64_t k = int64_t(col) - rec->firstcol;
  if (k < 0 || k >= rec->ncols) return -1;
  return rec->sources[k];
}

int mipsocp_attach_conedata(ZLVENV *env, ZLVLP *lp, ConeData **data) {
  if (lp == nullptr || data == nullptr) return 1004;
  if (*data == nullptr) return 0;
  if (lp->qcdata == nullptr) {
    QConstrBlock *b = qcon_newblock(env);
    if (b == nullptr) return 1001;
    socpload_installqconstrs(env, lp, &b);
  }
  mipsocp_conedata_free(env, &lp->qcdata->cones);
  lp->qcdata->cones = *data;
  *data = nullptr;
  return 0;
}
