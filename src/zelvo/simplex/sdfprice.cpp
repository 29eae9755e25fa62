// Set-up and release of the dual pricing records.
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/dheap.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/sdfprice.h"
#include "zelvo/simplex/sdsprice.h"

using namespace pricecore;

namespace {

// Rounds a byte count up to a multiple of 16, so 20 gives 32 and 32 stays 32. Each piece carved
// from a record's block then starts at an offset divisible by 16.
uint64_t round16(uint64_t b) { return (b + 15) & ~uint64_t(15); }

// A null environment leaves v at 1, so the answer is then false and the heap is not reset on its
// account.
bool advind_off(ZLVENV *env) {
  int32_t v = 1;
  if (env != nullptr) zlvparams_get_int(env, ZLV_PARAM_ADVIND, &v);
  return v == 0;
}

// Binds a record's rejected-row storage to the dual work record.
void bind(DualSimplexWork *w, int32_t *storage, int32_t m) {
  // The storage holds m + 1 entries while the capacity is given as m. The length restarts at 0, so
  // binding also discards rows rejected under an earlier record.
  w->rejected_list = storage;
  w->rejected_cap = m;
  w->rejected_len = 0;
}

// Clears the binding only if it still points at this record's storage. Releasing one kind of
// record therefore leaves a binding to the other kind alone.
void unbind(DualSimplexWork *w, const int32_t *storage) {
  if (w->rejected_list == storage) {
    w->rejected_list = nullptr;
    w->rejected_cap = 0;
    w->rejected_len = 0;
  }
}

// The standard record goes first, so the two kinds never stay alive together after a set-up. A
// weighted record is reused only when its row count still matches. After a 1001 return neither
// record exists, and the caller cannot price from either.
int weighted_setup(ZLVENV *env, ZLVLP *lp, bool free_copy_on_failure) {
  DualSimplexWork *w = lp->dual;
  if (w == nullptr) return 1009;
  sdfprice_free(env, lp);
  const int32_t m = lp->lpdata->rows;
  DualWeightedPricing *r = w->weighted;
  if (r != nullptr && r->m != m) {
    sdsprice_free(env, lp);
    r = nullptr;
  }
  if (r == nullptr) {
    uint64_t dm = 0, im = 0;
    const int64_t hb = dheap_bytes(m);
    // At least one double is reserved even for m = 0, and the index array gets one entry more than
    // m. A negative heap size is handled like an overflow in the sums.
    if (!zlvsys_size_sum(&dm, 1, sizeof(double), int64_t(m > 0 ? m : 1)) ||
        !zlvsys_size_sum(&im, 1, sizeof(int32_t), int64_t(m) + 1) || hb < 0) {
      if (free_copy_on_failure) price_rowcopy_free(env, lp);
      return 1001;
    }
    // One block holds the header, the three double arrays, the index array and the heap. For m =
    // 5, a 40-byte double array takes 48 bytes here and a 24-byte index array 32. This sum and the
    // offsets below must change together.
    const uint64_t total = round16(sizeof(DualWeightedPricing)) + 3 * round16(dm) + round16(im) + round16(uint64_t(hb));
    char *block = static_cast<char *>(zlvsys_calloc(alloc_of(env), 1, total));
    if (block == nullptr) {
      if (free_copy_on_failure) price_rowcopy_free(env, lp);
      return 1001;
    }
    // The record's pointers lead into its own block, so they must not be freed one by one;
    // releasing the record releases them too.
    r = reinterpret_cast<DualWeightedPricing *>(block);
    uint64_t off = round16(sizeof(DualWeightedPricing));
    r->value = reinterpret_cast<double *>(block + off);
    off += round16(dm);
    r->rejected = reinterpret_cast<int32_t *>(block + off);
    off += round16(im);
    r->norm = reinterpret_cast<double *>(block + off);
    off += round16(dm);
    r->tau = reinterpret_cast<double *>(block + off);
    off += round16(dm);
    dheap_attach(&r->heap, block + off, m, &w->bias.weights);
    r->m = m;
    // sdsprice_init_norms returns at once while this flag is set, so a new record has to start
    // with it clear to get its norms computed.
    r->norms_valid = 0;
    r->tau_zero = 1;
    r->devex = 0;
    if (m > 0) r->norm[0] = -1.0;
    w->weighted = r;
  }
  if (advind_off(env)) dheap_reset(&r->heap);
  bind(w, r->rejected, m);
  // Staleness is set on every set-up, reused record or not, whereas norms_valid is left alone on
  // reuse, so norms that were valid before remain so.
  r->stale = 1;
  r->mode = w->pricing;
  // Mode 5 switches devex on and modes 2 to 4 switch it off. Mode 0 decides by the structure
  // class, and a mode outside 0 and 2 to 5 leaves the flag as it was.
  if (w->pricing == 5) {
    r->devex = 1;
  } else if (w->pricing >= 2 && w->pricing <= 4) {
    r->devex = 0;
  } else if (w->pricing == 0) {
    // A negative class means it has not been determined yet; the field is read again after the
    // load.
    if (lp->lpdata->structure_class < 0) load_structure_class(lp);
    const int32_t c = lp->lpdata->structure_class;
    // Other classes keep the flag: on a reused record, the automatic
    // choice's.
    if (c == 2 || c == 6) r->devex = 1;
  }
  return 0;
}

}  // namespace

// Counterpart of weighted_setup with a single double array and no norms. Here a failure always
// gives up the row-wise copy, as there is no variant for a switch.
static int standard_setup(ZLVENV *env, ZLVLP *lp) {
  DualSimplexWork *w = lp->dual;
  if (w == nullptr) return 1009;
  sdsprice_free(env, lp);
  const int32_t m = lp->lpdata->rows;
  DualStandardPricing *r = w->standard;
  if (r != nullptr && r->m != m) {
    sdfprice_free(env, lp);
    r = nullptr;
  }
  if (r == nullptr) {
    uint64_t dm = 0, im = 0;
    const int64_t hb = dheap_bytes(m);
    if (!zlvsys_size_sum(&dm, 1, sizeof(double), int64_t(m > 0 ? m : 1)) ||
        !zlvsys_size_sum(&im, 1, sizeof(int32_t), int64_t(m) + 1) || hb < 0) {
      price_rowcopy_free(env, lp);
      return 1001;
    }
    const uint64_t total = round16(sizeof(DualStandardPricing)) + round16(dm) + round16(im) + round16(uint64_t(hb));
    char *block = static_cast<char *>(zlvsys_calloc(alloc_of(env), 1, total));
    if (block == nullptr) {
      price_rowcopy_free(env, lp);
      return 1001;
    }
    r = reinterpret_cast<DualStandardPricing *>(block);
    uint64_t off = round16(sizeof(DualStandardPricing));
    r->value = reinterpret_cast<double *>(block + off);
    off += round16(dm);
    r->rejected = reinterpret_cast<int32_t *>(block + off);
    off += round16(im);
    dheap_attach(&r->heap, block + off, m, &w->bias.weights);
    r->m = m;
    w->standard = r;
  }
  if (advind_off(env)) dheap_reset(&r->heap);
  bind(w, r->rejected, m);
  r->stale = 1;
  return 0;
}

// The binding is undone before the block is freed, because the storage address it is compared with
// is read from inside that block.
void sdfprice_free(ZLVENV *env, ZLVLP *lp) {
  DualSimplexWork *w = lp != nullptr ? lp->dual : nullptr;
  if (w == nullptr || w->standard == nullptr) return;
  unbind(w, w->standard->rejected);
  zlvsys_free(alloc_of(env), &w->standard);
}

int sdfprice_setup(ZLVENV *env, ZLVLP *lp) { return pricing_setup_result(lp, standard_setup(env, lp)); }

int sdsprice_setup(ZLVENV *env, ZLVLP *lp) { return pricing_setup_result(lp, weighted_setup(env, lp, true)); }

int sdsprice_setup_for_switch(ZLVENV *env, ZLVLP *lp) {
  return pricing_setup_result(lp, weighted_setup(env, lp, false));
}

void sdsprice_free(ZLVENV *env, ZLVLP *lp) {
  DualSimplexWork *w = lp != nullptr ? lp->dual : nullptr;
  if (w == nullptr || w->weighted == nullptr) return;
  unbind(w, w->weighted->rejected);
  zlvsys_free(alloc_of(env), &w->weighted);
}

// Only the flag is cleared. The old numbers stay in the array until sdsprice_init_norms or another
// routine overwrites them.
void sdprice_invalidate_norms(ZLVLP *lp) {
  if (lp != nullptr && lp->dual != nullptr && lp->dual->weighted != nullptr) lp->dual->weighted->norms_valid = 0;
}
