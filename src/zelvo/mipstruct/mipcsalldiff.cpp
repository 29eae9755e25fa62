// All-different sum cuts over the not-equal groups of the model.
#include "zelvo/mipstruct/mipcsalldiff.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/zlvneq.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

Allocator *al(ZLVENV *env) { return env->allocator; }

// Smallest lower and largest upper global bound over the members of set k.
void span_of(const CliqueTable *t, int32_t k, const double *glb, const double *gub, int32_t ncols, double *L,
             double *U) {
  // A set with no member in range leaves these inverted, with L at 1e75 and U at -1e75.
  double lo = 1e75, hi = -1e75;
  const int32_t *lit = t->literals[k];
  for (int32_t i = 0; i < t->lengths[k]; ++i) {
    // Literals are stored one-based, so literal 1 is column 0. Members outside 0 to ncols - 1 are
    // skipped and do not widen the span.
    const int32_t c = lit[i] - 1;
    if (c < 0 || c >= ncols) continue;
    lo = std::min(lo, glb[c]);
    hi = std::max(hi, gub[c]);
  }
  *L = lo;
  *U = hi;
}

}  // namespace

// Accepts a partly built record, which mipcsalldiff_copy passes when one of its allocations fails.
// The members go before the record that holds them.
void mipcsalldiff_free(ZLVENV *env, AllDiffRecord **record) {
  if (record == nullptr || *record == nullptr) return;
  AllDiffRecord *r = *record;
  mipcliq_free(env, &r->sets, nullptr);
  zlvsys_free(al(env), &r->gaps);
  zlvsys_free(al(env), &r->second);
  zlvsys_free(al(env), record);
}

int mipcsalldiff_copy(ZLVENV *env, AllDiffRecord **out, const AllDiffRecord *source) {
  *out = nullptr;
  if (source == nullptr) return 0;
  // Zeroed memory matters here: the failure path below hands the record to mipcsalldiff_free,
  // which must find null in members not yet filled.
  auto *r = static_cast<AllDiffRecord *>(zlvsys_calloc(al(env), 1, sizeof(AllDiffRecord)));
  if (r == nullptr) return 1001;
  const int32_t count = source->sets != nullptr ? source->sets->count : 0;
  // At least one element is requested even for zero sets, so a null result can be read as out of
  // memory.
  const size_t bytes = sizeof(double) * size_t(count > 0 ? count : 1);
  int st = 0;
  if (source->sets != nullptr) st = mipcliq_copy(env, &r->sets, source->sets, 1, nullptr);
  if (st == 0) {
    r->gaps = static_cast<double *>(zlvsys_malloc(al(env), bytes));
    r->second = static_cast<double *>(zlvsys_malloc(al(env), bytes));
    if (r->gaps == nullptr || r->second == nullptr) st = 1001;
  }
  // Any failure, including another status from the clique table copy, is reported as 1001 with
  // *out left null.
  if (st != 0) {
    mipcsalldiff_free(env, &r);
    return 1001;
  }
  if (count > 0) {
    std::memcpy(r->gaps, source->gaps, sizeof(double) * size_t(count));
    std::memcpy(r->second, source->second, sizeof(double) * size_t(count));
  }
  *out = r;
  return 0;
}

// Counts one word per set for gaps and one for second, so 3 sets give 6; the clique table itself
// is not counted. The record must not be null.
uint64_t mipcsalldiff_copy_words(const AllDiffRecord *record) {
  return uint64_t(record->sets != nullptr && record->sets->count > 0 ? 2 * record->sets->count : 0);
}

const AllDiffRecord *mipcsalldiff_data(const MipSearchState *state) {
  return state != nullptr ? static_cast<const AllDiffRecord *>(state->slots[MIPSLOT_ALLDIFF].data) : nullptr;
}

// The three detection results are owned here until they pass to the record; each exit that does
// not install them has to free them.
int mipcsalldiff_setup(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  if (state == nullptr || lp == nullptr || lp->lpdata == nullptr) return 0;
  if (zlvparams_int_or(env, 2204, 1) == 0) return 0;
  CliqueTable *sets = nullptr;
  double *gaps = nullptr, *second = nullptr;
  int st = zlvneq_find_alldiff(env, lp, &sets, &gaps, &second);
  if (st != 0) return st;
  if (sets == nullptr) {
    zlvsys_free(al(env), &gaps);
    zlvsys_free(al(env), &second);
    return 0;
  }
  // The factor widens the feasibility tolerance: a parameter value of 1e-6 gives 1e-3.
  const double tol = 1000.0 * zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  const int32_t ncols = lp->lpdata->cols;
  int32_t useful = 0;
  uint64_t work = 0;
  for (int32_t k = 0; k < sets->count; ++k) {
    work += uint64_t(sets->lengths[k]);
    // The negated test also catches NaN. A gap set to 0 keeps its place in the array, so index k
    // still matches the set, and separation skips it.
    if (!(gaps[k] >= 0.1)) {
      gaps[k] = 0.0;
      continue;
    }
    // Example for the test below: 4 members with gap 1 and bounds 0 to 2 give 2 - 3 - 0 = -1,
    // below -tol, so the values cannot fit.
    double L = 0, U = 0;
    span_of(sets, k, state->glb, state->gub, ncols, &L, &U);
    // l values spaced d apart need a span of (l - 1) d.
    if (U - double(sets->lengths[k] - 1) * gaps[k] - L < -tol) {
      mipcliq_free(env, &sets, nullptr);
      zlvsys_free(al(env), &gaps);
      zlvsys_free(al(env), &second);
      // This return bypasses the charge after the loop, so the work done so far is charged here.
      // The state's slot is left as it was.
      detmt_charge(env, work);
      const bool inc = state->incumbent != nullptr && mipincum_has_solution(state->incumbent);
      return inc ? 101 : 103;
    }
    ++useful;
  }
  detmt_charge(env, work);
  AllDiffRecord *rec = nullptr;
  // One useful set is enough to keep the whole table, inactive sets included.
  if (useful > 0) {
    rec = static_cast<AllDiffRecord *>(zlvsys_calloc(al(env), 1, sizeof(AllDiffRecord)));
    if (rec == nullptr) {
      mipcliq_free(env, &sets, nullptr);
      zlvsys_free(al(env), &gaps);
      zlvsys_free(al(env), &second);
      return 1001;
    }
    rec->sets = sets;
    rec->gaps = gaps;
    rec->second = second;
  } else {
    mipcliq_free(env, &sets, nullptr);
    zlvsys_free(al(env), &gaps);
    zlvsys_free(al(env), &second);
  }
  // With no useful group rec is null and is still passed on, and separation treats a null record
  // as nothing to do.
  mipsoln_replace_slot(env, state, MIPSLOT_ALLDIFF, rec);
  return 0;
}

int mipcsalldiff_separate_at(ZLVENV *env, ZLVLP *lp, MipSearchState *state, const double *x, int32_t cut_budget,
                             int64_t nz_budget, int32_t slot, int32_t *cuts_out, int64_t *nz_out) {
  int32_t cuts = 0;
  int64_t nz = 0;
  // Every exit goes through here, so the counts are written on errors too, and either output
  // pointer may be null.
  auto finish = [&](int s) {
    if (cuts_out != nullptr) *cuts_out = cuts;
    if (nz_out != nullptr) *nz_out = nz;
    return s;
  };
  const AllDiffRecord *rec = mipcsalldiff_data(state);
  if (cut_budget < 1 || nz_budget < 1 || rec == nullptr || rec->sets == nullptr) return finish(0);
  if (x == nullptr || lp == nullptr || lp->lpdata == nullptr || state->glb == nullptr || state->gub == nullptr)
    return finish(1004);
  const CliqueTable *t = mipcliq_resolve(rec->sets);
  const int32_t ncols = lp->lpdata->cols;
  int32_t *idx = nullptr;
  double *val = nullptr;
  void *block = nullptr;
  uint64_t work = 0;
  int st = 0;
  for (int32_t k = 0; k < t->count && st == 0; ++k) {
    const int32_t l = t->lengths[k];
    const double d = rec->gaps[k];
    if (d == 0.0 || l >= 100 || l < 2) continue;
    const int32_t *lit = t->literals[k];
    bool ok = true;
    // Unlike span_of, which skips bad members, this drops the whole set, because the literals
    // index x directly below.
    for (int32_t i = 0; i < l && ok; ++i) ok = lit[i] >= 1 && lit[i] <= ncols;
    if (!ok) continue;
    double L = 0, U = 0;
    span_of(t, k, state->glb, state->gub, ncols, &L, &U);
    // h is the distance from the smallest of l values spaced d apart to their mean. With l = 3, d
    // = 1, L = 0 and U = 5, h is 1, E is 3 (0+1+2) and F is 12 (3+4+5).
    const double h = d * 0.5 * double(l - 1);
    const double F = (U - h) * double(l);
    const double E = (L + h) * double(l);
    double s = 0.0;
    for (int32_t i = 0; i < l; ++i) s += x[lit[i] - 1];
    work += 2 * uint64_t(l);
    char sense = 0;
    double rhs = 0.0;
    // When both bounds meet, the sum is fixed: l = 3, d = 1, L = 0, U = 2 gives E = F = 3. One
    // equality then replaces two inequalities, and a deviation to either side counts as violation.
    if (F - E < 1e-13 && std::fabs(s - E) > 0.001) {
      sense = 'E';
      rhs = E;
    } else if (s - E < -0.001) {
      sense = 'G';
      rhs = E;
    } else if (s - F > 0.001) {
      sense = 'L';
      rhs = F;
    }
    // Very large column bounds carry over into rhs; a side of 1e20 or more in magnitude gives no
    // cut.
    if (sense != 0 && std::fabs(rhs) < 1e20) {
      // Allocated at the first violated group only and reused by later ones, then freed once after
      // the loop.
      if (block == nullptr) {
        uint64_t bytes = 0;
        if (!zlvsys_size_sum(&bytes, 2, sizeof(int32_t), ncols, sizeof(double), ncols) ||
            (block = zlvsys_malloc(al(env), size_t(bytes))) == nullptr) {
          st = 1001;
          break;
        }
        idx = static_cast<int32_t *>(block);
        // The doubles start at the next multiple of 16 after the indices: 5 columns take 20 bytes,
        // so val begins at byte 32.
        val = reinterpret_cast<double *>(static_cast<char *>(block) + ((sizeof(int32_t) * size_t(ncols) + 15) & ~size_t(15)));
      }
      for (int32_t i = 0; i < l; ++i) {
        idx[i] = lit[i] - 1;
        val[i] = 1.0;
      }
      int dup = 0, rejected = 0;
      int32_t pos = -1;
      st = mipcpool_addpoolcut(env, state->cutpool1, slot, 8, 0, l, sense, rhs, 1e75, idx, val, &dup, &pos,
                               &rejected);
      // Duplicate or rejected cuts use up none of the budget.
      if (st == 0 && !dup && !rejected) {
        ++cuts;
        nz += l;
      }
    }
    // Tested after a cut is added, so nz can pass its budget by part of the last cut: with a
    // budget of 10 and groups of 6, it stops at 12.
    if (cuts >= cut_budget || nz >= nz_budget) break;
  }
  detmt_charge(env, work);
  zlvsys_free(al(env), &block);
  return finish(st);
}

int mipcsalldiff_separate(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipWorkerContext *worker, int32_t cut_budget,
                          int64_t nz_budget, int32_t slot, int32_t *cuts_out, int64_t *nz_out) {
  // A null worker gives a null point, which separate_at answers with 1004, but only if a record
  // exists and both budgets are positive; otherwise the result is 0.
  const double *x = worker != nullptr ? worker->x : nullptr;
  if (mipcsalldiff_data(state) == nullptr || cut_budget < 1 || nz_budget < 1) {
    if (cuts_out != nullptr) *cuts_out = 0;
    if (nz_out != nullptr) *nz_out = 0;
    return 0;
  }
  return mipcsalldiff_separate_at(env, lp, state, x, cut_budget, nz_budget, slot, cuts_out, nz_out);
}
