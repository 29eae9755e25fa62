/*
 * Keeps the pricing norms of an LP basis as compact records that can be shared between owners,
 * written to bytes and put back into an LP. A save asks the LP for its norms as doubles and the
 * two setters narrow them to floats; a restore widens them again before the install. The dual and
 * primal parts are independent: one counts as present only with a positive count and both arrays,
 * a test that sizing, writing, deletion and restore all go through. Ownership lives in one atomic
 * word, shares, so a record given up by one holder survives while others remain.
 */
#include "zelvo/mip/mipnorms.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/lebytes.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

Allocator *A(ZLVENV *env) { return env->allocator; }

template <class T>
T *alloc_n(ZLVENV *env, int64_t n) {
  // A count of zero still asks for one element, so that a null result can only mean that memory
  // ran out.
  return static_cast<T *>(zlvsys_malloc(A(env), sizeof(T) * size_t(n > 0 ? n : 1)));
}


MipNormsRecord *empty(ZLVENV *env) {
  // The zero fill is relied on: null arrays and zero counts read as absent parts, and shares 0
  // means a single owner and not yet counted.
  return static_cast<MipNormsRecord *>(zlvsys_calloc(A(env), 1, sizeof(MipNormsRecord)));
}

bool dual_present(const MipNormsRecord *r) {
  return r != nullptr && r->ndual > 0 && r->dual_norms != nullptr && r->dual_heads != nullptr;
}
bool primal_present(const MipNormsRecord *r) {
  return r != nullptr && r->nprimal > 0 && r->primal_cols != nullptr && r->primal_rows != nullptr;
}

}  // namespace

float mipnorms_to_float(double v) {
  // Converting a double outside the float range is undefined in C++, hence the test first: 1e39
  // gives 3.4028235e38. The sign is not kept for such values, and a NaN fails the comparison and
  // ends up there too.
  return std::fabs(v) < 3.4028234663852886e38 ? float(v) : 3.4028235e38f;
}

void mipnorms_free(ZLVENV *env, MipNormsRecord **rec) {
  if (rec == nullptr || *rec == nullptr) return;
  // The value before the subtraction decides. With shares 5 (two further owners, counted) 5 >> 1
  // is 2, so the record stays and only the caller's pointer is cleared; with 0 or 1 the caller was
  // the last owner and the arrays go.
  if ((std::atomic_ref<int32_t>((*rec)->shares).fetch_sub(2, std::memory_order_acq_rel) >> 1) > 0) {
    *rec = nullptr;
    return;
  }
  zlvsys_free(A(env), &(*rec)->dual_heads);
  zlvsys_free(A(env), &(*rec)->dual_norms);
  zlvsys_free(A(env), &(*rec)->primal_cols);
  zlvsys_free(A(env), &(*rec)->primal_rows);
  zlvsys_free(A(env), rec);
}

int mipnorms_set_dual(ZLVENV *env, MipNormsRecord **rec, int32_t count, const double *norms,
                      const int32_t *heads) {
  if (*rec == nullptr && (*rec = empty(env)) == nullptr) return 1001;
  MipNormsRecord *r = *rec;
  // Arrays of the right length are reused. The null test covers a fresh record set with count 0,
  // whose count already matches.
  if (r->ndual != count || r->dual_norms == nullptr) {
    zlvsys_free(A(env), &r->dual_heads);
    zlvsys_free(A(env), &r->dual_norms);
    // The count drops to 0 before the allocation, so a failure leaves a record without a dual part
    // instead of a count over missing arrays.
    r->ndual = 0;
    r->dual_heads = alloc_n<int32_t>(env, count);
    r->dual_norms = alloc_n<float>(env, count);
    if (r->dual_heads == nullptr || r->dual_norms == nullptr) {
      zlvsys_free(A(env), &r->dual_heads);
      zlvsys_free(A(env), &r->dual_norms);
      return 1001;
    }
  }
  for (int32_t k = 0; k < count; ++k) {
    r->dual_norms[k] = mipnorms_to_float(norms[k]);
    r->dual_heads[k] = heads[k];
  }
  r->ndual = count;
  return 0;
}

int mipnorms_set_primal(ZLVENV *env, MipNormsRecord **rec, int32_t count, const double *colnorms,
                        int32_t rowcount, const double *rownorms) {
  if (*rec == nullptr && (*rec = empty(env)) == nullptr) return 1001;
  MipNormsRecord *r = *rec;
  // Both lengths must match for reuse, since columns and rows are stored in separate arrays that
  // are replaced together.
  if (r->nprimal != count || r->nrows != rowcount || r->primal_cols == nullptr) {
    zlvsys_free(A(env), &r->primal_cols);
    zlvsys_free(A(env), &r->primal_rows);
    r->nprimal = r->nrows = 0;
    r->primal_cols = alloc_n<float>(env, count);
    r->primal_rows = alloc_n<float>(env, rowcount);
    if (r->primal_cols == nullptr || r->primal_rows == nullptr) {
      zlvsys_free(A(env), &r->primal_cols);
      zlvsys_free(A(env), &r->primal_rows);
      return 1001;
    }
  }
  for (int32_t k = 0; k < count; ++k) r->primal_cols[k] = mipnorms_to_float(colnorms[k]);
  for (int32_t k = 0; k < rowcount; ++k) r->primal_rows[k] = mipnorms_to_float(rownorms[k]);
  r->nprimal = count;
  r->nrows = rowcount;
  return 0;
}

MipNormsRecord *mipnorms_copy(ZLVENV *env, const MipNormsRecord *src) {
  if (src == nullptr) return nullptr;
  // The copy starts from an empty record, so it has one owner and no counted mark or store charge,
  // whatever the source holds.
  MipNormsRecord *r = empty(env);
  if (r == nullptr) return nullptr;
  bool ok = true;
  if (src->dual_norms != nullptr && src->dual_heads != nullptr) {
    r->dual_norms = alloc_n<float>(env, src->ndual);
    r->dual_heads = alloc_n<int32_t>(env, src->ndual);
    ok = r->dual_norms != nullptr && r->dual_heads != nullptr;
    if (ok && src->ndual > 0) {
      std::memcpy(r->dual_norms, src->dual_norms, 4 * size_t(src->ndual));
      std::memcpy(r->dual_heads, src->dual_heads, 4 * size_t(src->ndual));
    }
  }
  if (ok && src->primal_cols != nullptr && src->primal_rows != nullptr) {
    r->primal_cols = alloc_n<float>(env, src->nprimal);
    r->primal_rows = alloc_n<float>(env, src->nrows);
    ok = r->primal_cols != nullptr && r->primal_rows != nullptr;
    if (ok && src->nprimal > 0) std::memcpy(r->primal_cols, src->primal_cols, 4 * size_t(src->nprimal));
    if (ok && src->nrows > 0) std::memcpy(r->primal_rows, src->primal_rows, 4 * size_t(src->nrows));
  }
  if (!ok) {
    mipnorms_free(env, &r);
    return nullptr;
  }
  // Counts are set only once every array is filled; a failed copy was already released above
  // through the ordinary free.
  r->ndual = src->ndual;
  r->nprimal = src->nprimal;
  r->nrows = src->nrows;
  return r;
}

int64_t mipnorms_size(const MipNormsRecord *r) {
  int64_t n = 12;
  // An entry takes a 4-byte float and a 4-byte head. With 3 dual entries, 5 columns and 2 rows the
  // size is 12 + 24 + 28 = 64 bytes.
  if (dual_present(r)) n += 8 * int64_t(r->ndual);
  if (primal_present(r)) n += 4 * (int64_t(r->nrows) + r->nprimal);
  return n;
}

// The buffer must have room for mipnorms_size(r) bytes; the result points just past the last byte
// written. A null record is written as three zero counts.
uint8_t *mipnorms_write(const MipNormsRecord *r, uint8_t *p, DetClock *clock) {
  const bool dual = dual_present(r), primal = primal_present(r);
  p = lebytes::put<uint32_t>(p, uint32_t(r != nullptr ? r->ndual : 0));
  p = lebytes::put<uint32_t>(p, uint32_t(r != nullptr ? r->nprimal : 0));
  p = lebytes::put<uint32_t>(p, uint32_t(r != nullptr ? r->nrows : 0));
  if (dual) {
    for (int32_t k = 0; k < r->ndual; ++k) p = lebytes::put<float>(p, r->dual_norms[k]);
    for (int32_t k = 0; k < r->ndual; ++k) p = lebytes::put<uint32_t>(p, uint32_t(r->dual_heads[k]));
  }
  if (primal) {
    for (int32_t k = 0; k < r->nprimal; ++k) p = lebytes::put<float>(p, r->primal_cols[k]);
    for (int32_t k = 0; k < r->nrows; ++k) p = lebytes::put<float>(p, r->primal_rows[k]);
  }
  // Work is charged per 4-byte word: a 64-byte record costs 16.
  if (clock != nullptr) detclock_charge(clock, uint64_t(mipnorms_size(r)) / 4);
  return p;
}

MipNormsRecord *mipnorms_read(ZLVENV *env, const uint8_t **cursor, int64_t avail, int *status) {
  int dummy = 0;
  int &s = status != nullptr ? *status : dummy;
  s = 0;
  const uint8_t *p = *cursor;
  if (avail < 12) {
    s = 1003;
    return nullptr;
  }
  const int32_t nd = int32_t(lebytes::get<uint32_t>(p)), np = int32_t(lebytes::get<uint32_t>(p + 4)), nr = int32_t(lebytes::get<uint32_t>(p + 8));
  if (nd < 0 || np < 0 || nr < 0) {
    s = 1003;
    return nullptr;
  }
  // Computed in 64 bits, as large counts from the buffer would overflow 32. The row count adds
  // nothing without columns, just as the writer stores no rows then.
  const int64_t need = 12 + (nd > 0 ? 8 * int64_t(nd) : 0) + (np > 0 ? 4 * (int64_t(np) + nr) : 0);
  if (need > avail) {
    s = 1003;
    return nullptr;
  }
  p += 12;
  // Null with status 0 means a record without norms, so callers have to tell it from a failure by
  // the status. The cursor still moves past the 12 header bytes.
  if (nd == 0 && np == 0) {
    *cursor = p;
    return nullptr;
  }
  MipNormsRecord *r = empty(env);
  if (r == nullptr) {
    s = 1001;
    return nullptr;
  }
  if (nd > 0) {
    r->dual_norms = alloc_n<float>(env, nd);
    r->dual_heads = alloc_n<int32_t>(env, nd);
    if (r->dual_norms == nullptr || r->dual_heads == nullptr) {
      // The partly built record is returned with the error and the cursor stays put; the caller
      // owns it and has to free it. The count of the part that failed is still 0.
      s = 1001;
      return r;
    }
    for (int32_t k = 0; k < nd; ++k, p += 4) r->dual_norms[k] = lebytes::get<float>(p);
    for (int32_t k = 0; k < nd; ++k, p += 4) r->dual_heads[k] = int32_t(lebytes::get<uint32_t>(p));
    r->ndual = nd;
  }
  if (np > 0) {
    r->primal_cols = alloc_n<float>(env, np);
    r->primal_rows = alloc_n<float>(env, nr);
    if (r->primal_cols == nullptr || r->primal_rows == nullptr) {
      s = 1001;
      return r;
    }
    for (int32_t k = 0; k < np; ++k, p += 4) r->primal_cols[k] = lebytes::get<float>(p);
    for (int32_t k = 0; k < nr; ++k, p += 4) r->primal_rows[k] = lebytes::get<float>(p);
    r->nprimal = np;
    r->nrows = nr;
  }
  *cursor = p;
  return r;
}

// Adjusts the norms in place after rows fr..lr and columns fc..lc are deleted; a negative last
// index leaves that kind alone. Other owners would see the change, so the record must not be
// shared.
void mipnorms_delete(MipNormsRecord *r, int32_t fr, int32_t lr, int32_t fc, int32_t lc, DetClock *clock) {
  if (r == nullptr) return;
  const int32_t k = lr - fr + 1, b = lc - fc + 1;
  uint64_t work = 0;
  if (dual_present(r)) {
    int32_t out = 0;
    for (int32_t e = 0; e < r->ndual; ++e) {
      int32_t h = r->dual_heads[e];
      if (h < 0 && lr >= 0) {
        const int32_t row = -h - 1;
        if (row >= fr && row <= lr) continue;
        // With rows 2..3 deleted, head -6 is the slack of row 5, which becomes row 3 and so head
        // -4.
        if (row > lr) h = -(row - k) - 1;
      } else if (h >= 0 && lc >= 0) {
        if (h >= fc && h <= lc) continue;
        if (h > lc) h -= b;
      }
      // out never passes e, so entries are compacted within the same arrays without overwriting
      // one still to be read.
      r->dual_heads[out] = h;
      r->dual_norms[out] = r->dual_norms[e];
      ++out;
    }
    work += uint64_t(r->ndual);
    r->ndual = out;
  }
  if (primal_present(r)) {
    // A range running past the stored rows removes only those stored, so
    // the count never drops below the rows kept.
    if (lr >= fr && fr >= 0 && fr < r->nrows) {
      const int32_t end = lr + 1 < r->nrows ? lr + 1 : r->nrows;
      std::memmove(r->primal_rows + fr, r->primal_rows + end, 4 * size_t(r->nrows - end));
      r->nrows -= end - fr;
    }
    if (lc >= fc && fc >= 0 && fc < r->nprimal) {
      // A range that ends before the last stored column closes the gap; one that reaches or passes
      // it just cuts the count to fc.
      if (lc + 1 < r->nprimal) {
        std::memmove(r->primal_cols + fc, r->primal_cols + lc + 1, 4 * size_t(r->nprimal - lc - 1));
        r->nprimal -= b;
      } else {
        r->nprimal = fc;
      }
    }
    work += uint64_t(r->nprimal) + uint64_t(r->nrows);
  }
  if (clock != nullptr) detclock_charge(clock, work);
}

int mipnorms_save(ZLVENV *env, ZLVLP *lp, int force, MipNormsRecord **rec) {
  // The old record is given up first, so the setters below build a new one and never write into a
  // record that others share.
  mipnorms_free(env, rec);
  if (lp == nullptr || lp->lpdata == nullptr) return 0;
  const int32_t dp = zlvparams_int_or(env, ZLV_PARAM_DPRIIND, 0);
  const int32_t pp = zlvparams_int_or(env, ZLV_PARAM_PPRIIND, 0);
  int st = 0;
  if ((force || dp == 2 || dp == 3) && ouris_has_dnorms(lp)) {
    int32_t len = 0;
    // The first call, with null arrays, is for the length; the second fills buffers of that size.
    st = query_getdnorms(env, lp, nullptr, nullptr, &len);
    if (st == 0 && len > 0) {
      double *norms = alloc_n<double>(env, len);
      int32_t *heads = alloc_n<int32_t>(env, len);
      st = norms != nullptr && heads != nullptr ? query_getdnorms(env, lp, norms, heads, &len) : 1001;
      if (st == 0) st = mipnorms_set_dual(env, rec, len, norms, heads);
      zlvsys_free(A(env), &norms);
      zlvsys_free(A(env), &heads);
    }
  }
  if (st == 0 && (force || pp == 2) && ouris_has_pnorms(lp)) {
    int32_t len = 0;
    const int32_t m = lp->lpdata->rows;
    st = query_getpnorms(env, lp, nullptr, nullptr, &len);
    if (st == 0 && len > 0) {
      // One buffer holds both kinds: len column norms, then m row norms starting at cn + len.
      double *cn = alloc_n<double>(env, int64_t(len) + m);
      st = cn != nullptr ? query_getpnorms(env, lp, cn, cn + len, &len) : 1001;
      if (st == 0) st = mipnorms_set_primal(env, rec, len, cn, m, cn + len);
      zlvsys_free(A(env), &cn);
    }
  }
  if (st != 0) {
    mipnorms_free(env, rec);
    // Any failure drops both parts, even one already stored. Status 1264 counts as having no norms
    // and is reported as success with a null record.
    return st == 1264 ? 0 : 1001;
  }
  return 0;
}

namespace {

bool same_norms(const MipNormsRecord *a, const MipNormsRecord *b) {
  if (a->ndual != b->ndual || a->nprimal != b->nprimal || a->nrows != b->nrows) return false;
  if (dual_present(a) != dual_present(b) || primal_present(a) != primal_present(b)) return false;
  // Bytes are compared, not values, so 0.0 and -0.0 count as different; the only cost is a second
  // copy.
  if (dual_present(a) && (std::memcmp(a->dual_norms, b->dual_norms, 4 * size_t(a->ndual)) != 0 ||
                          std::memcmp(a->dual_heads, b->dual_heads, 4 * size_t(a->ndual)) != 0))
    return false;
  if (primal_present(a) && (std::memcmp(a->primal_cols, b->primal_cols, 4 * size_t(a->nprimal)) != 0 ||
                            std::memcmp(a->primal_rows, b->primal_rows, 4 * size_t(a->nrows)) != 0))
    return false;
  return true;
}

MipNormsRecord *share(MipNormsRecord *r) {
  // Adding 2 counts one more owner and leaves the counted bit alone. Relaxed order is enough
  // because the caller already holds a share.
  std::atomic_ref<int32_t>(r->shares).fetch_add(2, std::memory_order_relaxed);
  return r;
}

}  // namespace

int32_t mipnorms_owners(const MipNormsRecord *r) {
  if (r == nullptr) return 0;
  // The shift drops the counted bit: shares 3 gives 1 + 1 = 2 owners. The cast is there because
  // atomic_ref is used on a non-const integer; the load changes nothing.
  return (std::atomic_ref<int32_t>(const_cast<int32_t &>(r->shares)).load(std::memory_order_acquire) >> 1) + 1;
}

bool mipnorms_mark_counted(MipNormsRecord *r) {
  // fetch_or returns the old value, so exactly one caller gets false, even when several mark the
  // record at once.
  return (std::atomic_ref<int32_t>(r->shares).fetch_or(1, std::memory_order_relaxed) & 1) != 0;
}

int mipnorms_save_shared(ZLVENV *env, ZLVLP *lp, int force, MipNormsRecord **rec, MipNormsRecord **last) {
  const int st = mipnorms_save(env, lp, force, rec);
  if (st != 0 || last == nullptr || *rec == nullptr) return st;
  // Taking the pointer out leaves null behind, so no other thread can free or compare this record
  // meanwhile; one that arrives now simply keeps its own.
  MipNormsRecord *prev = std::atomic_ref<MipNormsRecord *>(*last).exchange(nullptr, std::memory_order_acq_rel);
  if (prev != nullptr && same_norms(prev, *rec)) {
    mipnorms_free(env, rec);
    *rec = share(prev);
  } else {
    mipnorms_free(env, &prev);
    // The new record now has two owners, the caller and *last. A sibling with equal norms raises
    // shares from 2 to 4, and the third free releases the record.
    prev = share(*rec);
  }
  // Another thread may have put its record into *last since the exchange above; the share that
  // comes out here has to be given up.
  MipNormsRecord *displaced = std::atomic_ref<MipNormsRecord *>(*last).exchange(prev, std::memory_order_acq_rel);
  mipnorms_free(env, &displaced);
  return 0;
}

int mipnorms_restore(ZLVENV *env, ZLVLP *lp, const MipNormsRecord *r) {
  if (r == nullptr || lp == nullptr || lp->lpdata == nullptr) return 0;
  const int32_t m = lp->lpdata->rows;
  int st = 0;
  // Fewer entries than rows are accepted; more cannot belong to this LP's basis, and the part is
  // skipped without an error.
  if (dual_present(r) && r->ndual <= m) {
    double *norms = alloc_n<double>(env, r->ndual);
    if (norms == nullptr) return 1001;
    for (int32_t k = 0; k < r->ndual; ++k) norms[k] = double(r->dual_norms[k]);
    st = oddutil_copydnorms(env, lp, norms, r->dual_heads, r->ndual);
    zlvsys_free(A(env), &norms);
  }
  // A primal part wider than the LP does not fit either: skipped like one
  // with more rows, rather than failing the restore.
  if (st == 0 && primal_present(r) && r->nrows <= m && r->nprimal <= lp->lpdata->cols) {
    double *cn = alloc_n<double>(env, int64_t(r->nprimal) + m);
    if (cn == nullptr) return 1001;
    for (int32_t k = 0; k < r->nprimal; ++k) cn[k] = double(r->primal_cols[k]);
    // Rows the record does not know get norm 1.0: with 3 stored and 5 in the LP, rows 3 and 4 do.
    for (int32_t k = 0; k < m; ++k) cn[r->nprimal + k] = k < r->nrows ? double(r->primal_rows[k]) : 1.0;
    st = oddutil_copypnorms(env, lp, cn, cn + r->nprimal, r->nprimal);
    zlvsys_free(A(env), &cn);
  }
  return st;
}
