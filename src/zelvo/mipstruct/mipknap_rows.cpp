// Knapsack rows of a search state: the locked loader of the cut
// generators and the root classification of all rows.
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipdom.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipstruct/mipknap.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvlock.h"
#include "zelvo/runtime/zlvsys.h"

// Derives knapsacks from rows while keeping a three-bit memo per row side in the search state's
// rowflags. The loader copies one memo out, relaxes the row with no lock held, then merges the
// returned memo into the same word. The classification instead takes the row copy, types and
// global bounds from the state's slots, creates rowflags when absent and hands the whole array to
// mipknap_classify, so both paths meet in those words.
void mipknap_load_row(ZLVENV *env, MipSearchState *st, const int32_t *partner, const char *ctype,
                      const double *lower, const double *upper, double rhs, int32_t ncols, int32_t row, char sense,
                      int64_t count, const int32_t *ind, const double *val, int negate, int reject_equal,
                      double *dense, MipKnapsack *out) {
  // A word of 0x140 gives memo 5 for 'L' and 0 for any other sense.
  const int shift = sense == 'L' ? 6 : 9;
  const bool held = st != nullptr && st->rowflags != nullptr && row >= 0 && row < st->prop_rows;
  const bool lock = held && st->access_ready != 0;
  uint32_t memo = 3;
  if (held) {
    if (lock) zlvlock_rw_rdlock(env, &st->access);
    memo = (uint32_t(st->rowflags[row]) >> shift) & 7u;
    if (lock) zlvlock_rw_unlock(&st->access);
  }
  // Starts from the memo just read, so the field keeps its value if the relaxation leaves nm
  // alone.
  uint32_t nm = memo;
  mipknap_relax_row(env, partner, ctype, lower, upper, ncols, rhs, count, ind, val, negate, reject_equal, memo, dense,
                    out, &nm);
  if (held) {
    if (lock) zlvlock_rw_wrlock(env, &st->access);
    // Read again under the write lock, because other bits may have changed during the relaxation;
    // only this side's field is replaced. With shift 6 and nm 2, 0x1C1 becomes 0x081.
    uint32_t w = uint32_t(st->rowflags[row]);
    w = (w & ~(7u << shift)) | ((nm & 7u) << shift);
    st->rowflags[row] = int32_t(w);
    if (lock) zlvlock_rw_unlock(&st->access);
  }
}

static int mipknap_classify_rows_unguarded(ZLVENV *env, ZLVLP *lp, MipSearchState *st, int32_t *knapsacks_out, int32_t *short_out,
                          int64_t *short_length_out) {
  *knapsacks_out = 0;
  *short_out = 0;
  *short_length_out = 0;
  if (lp == nullptr || st == nullptr || lp->lpdata == nullptr) return 1004;
  const LpData *d = lp->lpdata;
  const auto *beg = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
  const auto *end = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
  const auto *ind = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
  const auto *val = static_cast<const double *>(st->slots[MIPSLOT_PROP_ROWVAL].data);
  const char *types = static_cast<const char *>(st->slots[MIPSLOT_CTYPE].data);
  if (types == nullptr) types = d->ctype;
  // Absent row data is no error: the counts stay zero and rowflags is not touched.
  if (beg == nullptr || end == nullptr || ind == nullptr || val == nullptr || types == nullptr || st->glb == nullptr)
    return 0;
  const int32_t m = d->rows, n = d->cols;
  if (st->rowflags == nullptr) {
    const int s = mipdom_init_row_counters(env, lp, st);
    if (s != 0) return s;
  }
  // The extra entry keeps the work arrays non-empty even when the problem has no columns.
  std::vector<int32_t> cols(size_t(n) + 1), comp(size_t(n) + 1);
  std::vector<double> w(size_t(n) + 1), dense(size_t(n) + 1, 0.0);
  const auto *impl = static_cast<const ImplicationTable *>(st->slots[MIPSLOT_IMPLICATIONS].data);
  return mipknap_classify(env, m, n, beg, end, ind, val, d->rhs, d->sense, types, st->glb, st->gub,
                          mipimpl_get_data(impl), zlvparams_int_or(env, 2083, 0),
                          reinterpret_cast<uint32_t *>(st->rowflags), knapsacks_out, short_out, short_length_out,
                          cols.data(), w.data(), comp.data(), dense.data());
}


// Work vectors that cannot grow report 1001.
int mipknap_classify_rows(ZLVENV *env, ZLVLP *lp, MipSearchState *st, int32_t *knapsacks_out, int32_t *short_out,
                          int64_t *short_length_out) {
  try {
    return mipknap_classify_rows_unguarded(env, lp, st, knapsacks_out, short_out, short_length_out);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}

