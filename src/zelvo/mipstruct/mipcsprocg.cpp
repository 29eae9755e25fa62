// Projected aggregation cover cuts from auxiliary LPs over row multipliers.
#include "zelvo/mipstruct/mipcsprocg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/stubs.h"

namespace {

// Bounds at this size stand for no bound in the auxiliary LPs.
constexpr double kInf = 1e20;

Allocator *al(ZLVENV *env) { return env->allocator; }

template <class T>
T *alloc_zero(ZLVENV *env, int64_t n) {
  // At least one element is requested, so a null result means a failed allocation even when n is
  // 0.
  return static_cast<T *>(zlvsys_calloc(al(env), size_t(n > 0 ? n : 1), sizeof(T)));
}

// The special-rows slot: row count and the rows mixing binaries with
// other columns (all rows with a non-binary entry but those holding one
// binary and one other column).
struct ProcgRowKinds {
  // The row count at detection time; has_mixed_rows ignores the counts when the LP's row count no
  // longer matches it.
  int32_t rows;
  int32_t mixed;
};

// Negative values, NaN and values from 2^64 up all become 0. For the two work budgets,
// global_round reads 0 as no limit, so an overflowing budget turns into an unlimited one rather
// than a wrapped small one.
uint64_t clamp_u64(double v) {
  if (!(v >= 0)) return 0;
  if (v >= 18446744073709551616.0) return 0;
  return uint64_t(std::floor(v));
}

// The counter is cumulative: global_round reads it before and after a solve and charges the
// difference. Without a clock both readings are 0 and the solve costs nothing.
uint64_t child_count(ZLVENV *child) {
  DetClock *c = detmt_env_clock(child);
  return c != nullptr ? c->count : 0;
}

// The round LPs' limit is rounded up to a nice value; the root LP's is not.
void set_child_limit(ZLVENV *child, uint64_t raw, bool rounded = true) {
  zlvparams_set_dbl(child, ZLV_PARAM_DETTILIM, detmt_count_to_ticks(rounded ? detmt_round_up_nice5(raw) : raw));
}

// Whether the search state's rows hold a mixed row (row class 15).
bool has_mixed_rows(const MipSearchState *state, ZLVLP *lp) {
  // The row class summary decides alone when it exists. The detected counts are the fallback, and
  // with neither source the answer is no, which makes the root set-up keep no record.
  const auto *summary = static_cast<const int32_t *>(state->slots[MIPSLOT_ROWCLASS_SUMMARY].data);
  if (summary != nullptr) return summary[15] > 0;
  const auto *kinds = static_cast<const ProcgRowKinds *>(state->slots[MIPSLOT_SPECIAL_ROWS].data);
  if (kinds != nullptr && lp != nullptr && lp->lpdata != nullptr && kinds->rows == lp->lpdata->rows)
    return kinds->mixed > 0;
  return false;
}

}  // namespace

// ---- Row structure ------------------------------------------------------------

int mipcsprocg_copy_detected(ZLVENV *env, const void *source, void **out) {
  *out = nullptr;
  if (source == nullptr) return 0;
  // The struct holds plain counts, so a flat copy is complete; the caller owns it. A null source
  // gives a null copy and status 0.
  auto *kinds = static_cast<ProcgRowKinds *>(zlvsys_malloc(al(env), sizeof(ProcgRowKinds)));
  if (kinds == nullptr) return 1001;
  *kinds = *static_cast<const ProcgRowKinds *>(source);
  *out = kinds;
  return 0;
}

// Counts, in one pass over the columns, the binary (B) and non-binary (N) entries of each row. A
// row with N = 1 and B = 1 is not mixed, while N = 1 with B = 2, or N = 2 with B = 0, is. The
// result replaces the one in the state's slot; when the state or the LP data is null the slot
// stays as it is.
int mipcsprocg_detect(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  if (state == nullptr || lp == nullptr || lp->lpdata == nullptr) return 0;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->cols;
  auto *kinds = static_cast<ProcgRowKinds *>(zlvsys_calloc(al(env), 1, sizeof(ProcgRowKinds)));
  // One block serves both counters: the first m entries are B, the next m are N.
  int32_t *cnt = alloc_zero<int32_t>(env, 2 * int64_t(m));
  if (kinds == nullptr || cnt == nullptr) {
    zlvsys_free(al(env), &kinds);
    zlvsys_free(al(env), &cnt);
    return 1001;
  }
  int32_t *B = cnt, *N = cnt + m;
  uint64_t work = 0;
  for (int32_t j = 0; j < n; ++j) {
    // Without column types every column counts as non-binary.
    const bool bin = d->ctype != nullptr && d->ctype[j] == 'B';
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
      const int32_t r = d->matind[p];
      if (r < 0 || r >= m) continue;
      if (!bin) ++N[r];
      else if (std::fabs(d->matval[p]) > 1e-13) ++B[r];
    }
    work += uint64_t(d->matcnt[j]);
  }
  kinds->rows = m;
  for (int32_t r = 0; r < m; ++r)
    if (N[r] > 0 && !(N[r] == 1 && B[r] == 1)) ++kinds->mixed;
  zlvsys_free(al(env), &cnt);
  detmt_charge(env, work + uint64_t(m));
  // The state takes over kinds here, so it is not freed in this function.
  mipsoln_replace_sepcdata(env, state, kinds);
  return 0;
}

// ---- Record ---------------------------------------------------------------------

void mipcsprocg_free(ZLVENV *env, ProcgRecord **record) {
  // Accepts a null record and one that is only partly built, which new_record relies on when one
  // of its arrays cannot be allocated.
  if (record == nullptr || *record == nullptr) return;
  ProcgRecord *r = *record;
  zlvsys_free(al(env), &r->ages);
  zlvsys_free(al(env), &r->keep);
  mipcpool_freecutlist(env, &r->stored);
  zlvsys_free(al(env), record);
}

int64_t mipcsprocg_count_stored(const ProcgRecord *record) {
  return record != nullptr && record->stored != nullptr ? mipcpool_liverows(record->stored) : 0;
}

const ProcgRecord *mipcsprocg_data(const MipSearchState *state) {
  return state != nullptr ? static_cast<const ProcgRecord *>(state->slots[MIPSLOT_SEP2214].data) : nullptr;
}

namespace {

// The record starts zeroed: no work spent, not finished, no stored combinations, every row at age
// 0 and not kept. When an array allocation fails, the return value relies on the free having
// cleared r.
ProcgRecord *new_record(ZLVENV *env, int32_t rows) {
  auto *r = static_cast<ProcgRecord *>(zlvsys_calloc(al(env), 1, sizeof(ProcgRecord)));
  if (r == nullptr) return nullptr;
  r->row_count = rows;
  r->ages = alloc_zero<int32_t>(env, rows);
  r->keep = alloc_zero<int32_t>(env, rows);
  if (r->ages == nullptr || r->keep == nullptr) mipcsprocg_free(env, &r);
  return r;
}

}  // namespace

// Copies the budgets, ages and keep flags. Work spent, the finished flag, the unproductive count
// and the stored combinations are left at zero, so the copy begins its own accounting and has
// nothing to replay.
int mipcsprocg_copy(ZLVENV *env, const ProcgRecord *source, ProcgRecord **out) {
  *out = nullptr;
  if (source == nullptr) return 0;
  ProcgRecord *r = new_record(env, source->row_count);
  if (r == nullptr) return 1001;
  r->base_work = source->base_work;
  r->total_work = source->total_work;
  r->work_increment = source->work_increment;
  r->work_max = source->work_max;
  if (source->row_count > 0) {
    std::memcpy(r->ages, source->ages, sizeof(int32_t) * size_t(source->row_count));
    std::memcpy(r->keep, source->keep, sizeof(int32_t) * size_t(source->row_count));
  }
  *out = r;
  return 0;
}

uint64_t mipcsprocg_copy_words(const ProcgRecord *record) {
  return uint64_t(record->row_count > 0 ? record->row_count : 0);
}

// ---- Auxiliary LP ---------------------------------------------------------------------

int mipcsprocg_build_lp(ZLVENV *env, ZLVENV *child, ZLVLP *lp, const char *senses, int32_t k,
                        const int32_t *row_map, const int32_t *row_list, const uint8_t *nonbinary, int forcing,
                        int32_t *eq_rows, int32_t *candidates, int32_t *candidate_count, int32_t *forced,
                        int32_t *forced_count, ZLVLP **aux_out) {
  *aux_out = nullptr;
  *eq_rows = 0;
  // The LP has one column per listed row, its multiplier, and one equality per flagged column
  // saying that the column cancels in the aggregated row. Entries of 'G' rows enter with their own
  // sign and those of other rows negated, so nonnegative multipliers suit both directions.
  // global_round undoes this orientation when it builds the aggregation.
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  std::vector<int32_t> rbeg, rind;  // equality rows over the auxiliary columns
  std::vector<double> rval;
  std::vector<int32_t> ent;
  std::vector<double> evl;
  uint64_t work = 0;
  rbeg.push_back(0);
  for (int32_t c = 0; c < n; ++c) {
    // Unflagged columns give no equation and may remain in the aggregated row. Callers leave
    // binaries and columns with fixed bounds unflagged.
    if (nonbinary[c] == 0) continue;
    ent.clear();
    evl.clear();
    bool pos = false, neg = false, eq = false;
    for (int64_t p = d->matbeg[c]; p < d->matbeg[c] + d->matcnt[c]; ++p) {
      const int32_t r = d->matind[p];
      if (r < 0 || r >= m || row_map[r] < 0) continue;
      const double a = d->matval[p];
      if (std::fabs(a) <= 1e-13) continue;
      const double v = senses[r] == 'G' ? a : -a;
      ent.push_back(row_map[r]);
      evl.push_back(v);
      pos = pos || v > 0;
      neg = neg || v < 0;
      eq = eq || senses[r] == 'E';
    }
    work += uint64_t(d->matcnt[c]);
    if (ent.empty()) continue;
    // Inequality multipliers are nonnegative, so a column cancels only if its oriented entries
    // have both signs or an equality row, whose multiplier is free, holds it. Coefficients 2 and 3
    // in two 'L' rows give -2u1 - 3u2 = 0, hence u1 = u2 = 0. With the second row 'G', -2u1 + 3u2
    // = 0 has the solution u = (3, 2).
    if (forcing && (ent.size() == 1 || (!eq && !(pos && neg)))) {
      // The column cannot cancel: every row holding it stays out.
      for (int32_t j : ent) {
        // Several columns can force the same row; skipping repeats keeps both counters equal to
        // the number of flags set.
        if (forced[j] != 0) continue;
        forced[j] = 1;
        ++*forced_count;
        if (candidates[j] != 0) {
          candidates[j] = 0;
          --*candidate_count;
        }
      }
      // The equation can be dropped because each multiplier in it is fixed at zero below.
      continue;
    }
    for (size_t t = 0; t < ent.size(); ++t) {
      rind.push_back(ent[t]);
      rval.push_back(evl[t]);
    }
    // rbeg is always one longer than the number of equations, and columns without a usable entry
    // add none.
    rbeg.push_back(int32_t(rind.size()));
  }
  detmt_charge(env, work);
  const int32_t rows = int32_t(rbeg.size()) - 1;
  *eq_rows = rows;
  // Column-wise copy of the equality rows.
  std::vector<int64_t> cbeg(size_t(k) + 1, 0);
  std::vector<int32_t> ccnt(size_t(k), 0), cind(rind.size());
  std::vector<double> cval(rind.size());
  // A counting transpose: count per column, prefix sums as starts, then each entry goes to its
  // column's moving position. With rind = {1, 0, 1} the counts are {1, 2} and the starts {0, 1,
  // 3}. The equations are visited in order, so the row indices within a column ascend.
  for (int32_t j : rind) ++ccnt[size_t(j)];
  for (int32_t j = 0; j < k; ++j) cbeg[size_t(j) + 1] = cbeg[size_t(j)] + ccnt[size_t(j)];
  std::vector<int64_t> at(cbeg.begin(), cbeg.end() - 1);
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t t = rbeg[size_t(i)]; t < rbeg[size_t(i) + 1]; ++t) {
      const int32_t j = rind[size_t(t)];
      cind[size_t(at[size_t(j)])] = i;
      cval[size_t(at[size_t(j)]++)] = rval[size_t(t)];
    }
  std::vector<double> obj(size_t(k), 0.0), lb(size_t(k), 0.0), ub(size_t(k), kInf), rhs(size_t(rows), 0.0);
  std::vector<char> sense(size_t(rows), 'E');
  for (int32_t j = 0; j < k; ++j) {
    // An equality row may be added with either sign, so its multiplier is free; inequality
    // multipliers keep the lower bound 0, as a negative one would reverse the row.
    if (senses[row_list[j]] == 'E') lb[size_t(j)] = -kInf;
    if (forcing && forced[j] != 0) lb[size_t(j)] = ub[size_t(j)] = 0.0;
  }
  int st = 0;
  ZLVLP *aux = load_createprob(child, &st, "");
  if (aux == nullptr) return st != 0 ? st : 1001;
  aux->probtype = ZLV_PROB_NODELP;
  st = uchange_copylp(child, aux, k, rows, 1, obj.data(), rhs.data(), sense.data(), cbeg.data(), ccnt.data(),
                      cind.data(), cval.data(), lb.data(), ub.data(), nullptr, nullptr, nullptr);
  if (st != 0) {
    load_freeprob(child, &aux);
    return st;
  }
  *aux_out = aux;
  return 0;
}

// ---- Root LP ------------------------------------------------------------------------------

int mipcsprocg_root_lp(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ProcgRecord *rec, int *nothing_kept) {
  *nothing_kept = 1;
  // nothing_kept is already 1, so an early return with status 0 tells the set-up to discard the
  // record. Success is signalled only at the end, once keep flags have been written.
  if (!has_mixed_rows(state, lp) || state->glb == nullptr || state->gub == nullptr) return 0;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  if (rec->row_count != m) return 0;
  std::vector<int32_t> nb(size_t(m), 0), nn(size_t(m), 0);
  std::vector<double> small(size_t(m), 1e75), big(size_t(m), 0.0);
  std::vector<uint8_t> nonbin(size_t(n), 0);
  int32_t nbin_cols = 0, nnon_cols = 0;
  uint64_t work = 0;
  for (int32_t j = 0; j < n; ++j) {
    // A column fixed by the global bounds acts as a constant, so it neither needs cancelling nor
    // counts towards the row's structure.
    if (state->gub[j] - state->glb[j] <= 1e-10) continue;
    const bool bin = d->ctype != nullptr && d->ctype[j] == 'B';
    if (bin) ++nbin_cols;
    else {
      nonbin[size_t(j)] = 1;
      ++nnon_cols;
    }
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
      const int32_t r = d->matind[p];
      if (r < 0 || r >= m) continue;
      const double a = std::fabs(d->matval[p]);
      int32_t &c = bin ? nb[size_t(r)] : nn[size_t(r)];
      // A coefficient of at most 1e-13 sets the count to -1, and the test below stops later
      // entries from raising it again. The row then fails the checks on nb and nn.
      if (a <= 1e-13) c = -1;
      else if (c >= 0) ++c;
      small[size_t(r)] = std::min(small[size_t(r)], a);
      big[size_t(r)] = std::max(big[size_t(r)], a);
    }
    work += uint64_t(d->matcnt[j]);
  }
  std::vector<int32_t> row_map(size_t(m), -1), row_list, cand, forced;
  int32_t ncand = 0;
  for (int32_t r = 0; r < m; ++r) {
    // Age 5 is past the limit of 4 in mipcsprocg_prepare_round, so a row starts as one that may
    // help to cancel but is never tried itself. Only candidates are set back to 0.
    rec->ages[r] = 5;
    // Rows with too wide a coefficient range stay out: with a smallest entry of 1e-6 the largest
    // must be below 1e7.
    if (nb[size_t(r)] < 0 || nn[size_t(r)] < 1 || !(big[size_t(r)] < 1e13 * small[size_t(r)])) continue;
    row_map[size_t(r)] = int32_t(row_list.size());
    row_list.push_back(r);
    // A candidate is an inequality with at least one unfixed binary and at least two unfixed
    // non-binary columns. The other listed rows are there to cancel its columns.
    const bool c = d->sense[r] != 'E' && nb[size_t(r)] >= 1 && nn[size_t(r)] >= 2;
    cand.push_back(c ? 1 : 0);
    if (c) {
      ++ncand;
      rec->ages[r] = 0;
    }
  }
  detmt_charge(env, work + uint64_t(m));
  const int32_t k = int32_t(row_list.size());
  // Cancelling takes at least two rows, and without a candidate there would be no row to start
  // from.
  if (k < 2 || ncand < 1 || nnon_cols < 1 || nbin_cols < 1) return 0;
  ZLVENV *child = nullptr;
  int st = mip_childenv_openplain(env, 4, &child);
  if (st != 0) return st;
  forced.assign(size_t(k), 0);
  int32_t eq_rows = 0, nforced = 0;
  ZLVLP *aux = nullptr;
  st = mipcsprocg_build_lp(env, child, lp, d->sense, k, row_map.data(), row_list.data(), nonbin.data(), 1, &eq_rows,
                           cand.data(), &ncand, forced.data(), &nforced, &aux);
  if (st == 0 && eq_rows >= 1 && k - nforced >= 2 && ncand >= 1) {
    // Normalisation: the inequality rows' multipliers sum to their number.
    std::vector<int32_t> ind;
    std::vector<double> one;
    for (int32_t j = 0; j < k; ++j)
      if (d->sense[row_list[size_t(j)]] != 'E') {
        ind.push_back(j);
        one.push_back(1.0);
      }
    if (!ind.empty()) {
      // Without this row the zero vector would solve the LP. Forced rows are counted too although
      // they are fixed at 0: with three inequalities of which one is forced, the other two
      // multipliers must sum to 3.
      const double r = double(ind.size());
      const char e = 'E';
      const int64_t beg = 0;
      st = uchange_addrows(child, aux, 0, 1, int64_t(ind.size()), &r, &e, &beg, ind.data(), one.data(), nullptr,
                           nullptr);
    }
    if (st == 0) st = zlvparams_set_int(child, ZLV_PARAM_PREIND, 0);
    // With a base work of 1e9 the limit is 1e8 + 2e7 = 1.2e8 counts.
    if (st == 0) set_child_limit(child, rec->base_work / 10 + 20000000ULL, false);
    if (st == 0) {
      const int s2 = stubs_run_barrier(child, aux, nullptr, 'n');
      // A failing solve fails the set-up; one without a solution leaves the
      // rows as the forcing set them.
      if (s2 >= 1000 || s2 <= -1000) st = s2;
      if (s2 == 0 && ouris_has_primal_solution(aux)) {
        std::vector<double> u(size_t(k), 0.0);
        if (solution_getx(child, aux, u.data(), 0, k - 1) == 0) {
          for (int32_t j = 0; j < k; ++j) {
            // An inequality whose multiplier is practically zero in the solution is dropped.
            // Equality rows stay whatever their value, since zero or negative multipliers are
            // normal for them.
            if (d->sense[row_list[size_t(j)]] == 'E' || forced[size_t(j)] != 0 || u[size_t(j)] > 1e-6) continue;
            forced[size_t(j)] = 1;
            ++nforced;
            if (cand[size_t(j)] != 0) {
              cand[size_t(j)] = 0;
              --ncand;
            }
          }
        }
      }
    }
    if (st == 0 && k - nforced > 1 && ncand >= 1) {
      // keep is indexed by the LP's row number while forced follows the list position, so the
      // index goes through row_list.
      for (int32_t j = 0; j < k; ++j)
        if (forced[size_t(j)] == 0) rec->keep[row_list[size_t(j)]] = 1;
      *nothing_kept = 0;
    }
  }
  // The LP was created in the child environment and must be freed before that environment closes.
  load_freeprob(child, &aux);
  mip_childenv_closeplain(env, &child);
  return st;
}

// Builds the record that later separation calls need. The old record is removed first, so after
// any failure the state has none and mipcsprocg_separate returns without work. Failures are not
// reported to the caller.
void mipcsprocg_setup(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  if (state == nullptr || lp == nullptr || lp->lpdata == nullptr) return;
  mipsoln_replace_sepbdata(env, state, nullptr);
  ProcgRecord *rec = new_record(env, lp->lpdata->rows);
  if (rec == nullptr) return;
  const uint64_t W = uint64_t(std::max<int64_t>(state->timing.root_lp_ticks, 0));
  rec->base_work = W;
  rec->total_work = W;
  const double w = double(W), tot = double(rec->total_work);
  // The increment bounds one global round, the maximum the work over all rounds of the record.
  // With W = 1e9, setting 3 gives 5e9 + 5e8 + 1e7 = 5.51e9 and 5.501e10; other settings give
  // min(5e9, 2.2e9) = 2.2e9 and 1e11.
  if (state->cuts.h2214 == 3) {
    rec->work_increment = clamp_u64(5 * w + 5e8 + tot / 100);
    rec->work_max = clamp_u64(50 * w + 5e9 + tot / 100);
  } else {
    rec->work_increment = clamp_u64(std::min(5e9, 2 * w + 2e8));
    rec->work_max = clamp_u64(std::max(1e11, 5.0 * double(rec->work_increment)));
  }
  int kept_none = 1;
  const int st = mipcsprocg_root_lp(env, lp, state, rec, &kept_none);
  if (st != 0 || kept_none != 0) {
    mipcsprocg_free(env, &rec);
    return;
  }
  // From here the state owns the record.
  mipsoln_replace_sepbdata(env, state, rec);
}

// ---- Rounds -----------------------------------------------------------------------------

void mipcsprocg_free_round(ZLVENV *env, ProcgRoundAux **round) {
  if (round == nullptr || *round == nullptr) return;
  ProcgRoundAux *r = *round;
  // The LP belongs to the child, so it goes first. A round that failed half way is also accepted:
  // its fields start as zero.
  if (r->child != nullptr) {
    load_freeprob(r->child, &r->aux);
    mip_childenv_closeplain(env, &r->child);
  }
  zlvsys_free(al(env), &r->row_map);
  zlvsys_free(al(env), &r->row_list);
  zlvsys_free(al(env), &r->marks);
  zlvsys_free(al(env), round);
}

// Builds the auxiliary LP for the current point and marks the rows worth trying. Status 0 with a
// null *out means the point offers nothing to try; otherwise the caller owns the round and
// releases it with mipcsprocg_free_round.
int mipcsprocg_prepare_round(ZLVENV *env, ZLVLP *lp, SeparationContext *ctx, const int32_t *ages, const int32_t *keep,
                             ProcgRoundAux **out) {
  *out = nullptr;
  const LpData *d = lp->lpdata;
  const int32_t n = std::min(d->cols, ctx->ncols), m = d->rows;
  if (ctx->x == nullptr || ctx->lb == nullptr || ctx->ub == nullptr || ctx->ctype == nullptr) return 0;
  std::vector<int32_t> nf(size_t(m), 0), nn(size_t(m), 0), frac;
  std::vector<uint8_t> nonbin(size_t(d->cols), 0);
  int32_t nnon = 0;
  uint64_t work = 0;
  for (int32_t j = 0; j < n; ++j) {
    // Here the context's bounds decide what is fixed, not the global ones used at the root.
    if (ctx->ub[j] - ctx->lb[j] <= 1e-10) continue;
    const bool bin = ctx->ctype[j] == 'B';
    const double v = ctx->x[j];
    // Binaries at 0 or 1 are skipped, so nf counts only fractional ones, the columns a cut could
    // act on.
    if (bin && !(v > 1e-5 && v < 0.99999)) continue;
    if (bin) frac.push_back(j);
    else {
      nonbin[size_t(j)] = 1;
      ++nnon;
    }
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
      const int32_t r = d->matind[p];
      if (r < 0 || r >= m) continue;
      int32_t &c = bin ? nf[size_t(r)] : nn[size_t(r)];
      if (std::fabs(d->matval[p]) <= 1e-13) c = -1;
      else if (c >= 0) ++c;
    }
    work += uint64_t(d->matcnt[j]);
  }
  detmt_charge(env, work);
  if (nnon < 1 || frac.empty()) return 0;
  std::vector<int32_t> row_map(size_t(m), -1), row_list;
  std::vector<double> score;
  bool finite = false;
  const int32_t rows_ctx = std::min(m, ctx->nrows);
  for (int32_t r = 0; r < rows_ctx; ++r) {
    if (keep[r] == 0 || nf[size_t(r)] < 0 || nn[size_t(r)] < 1) continue;
    row_map[size_t(r)] = int32_t(row_list.size());
    row_list.push_back(r);
    double sc;
    // Such rows stay in the LP to cancel columns but cannot be marked, because the choice below
    // needs a score strictly above -1e75. Five tries without a cut bring a row from age 0 to 5 and
    // so to this case.
    if (ages[r] > 4 || d->sense[r] == 'E' || nf[size_t(r)] < 1) {
      sc = -1e75;
    } else {
      // The row's dual value where the point has one (the slack entries of
      // the reduced costs hold it, up to sign); else tight rows first: minus
      // the slack at the point, 0 below 1e-5.
      const double dual = ctx->redcost != nullptr ? std::fabs(ctx->redcost[ctx->ncols + r]) : 0.0;
      const double slack = ctx->x[ctx->ncols + r];
      // A dual of 2.5 scores 2.5; without a dual, a slack of 0.3 scores -0.3 and one of 1e-6
      // scores 0. Rows with a dual value thus come before tight rows, and tight rows before loose
      // ones.
      sc = dual > 1e-5 ? dual : slack > 1e-5 ? -slack : 0.0;
      finite = true;
    }
    score.push_back(sc);
  }
  const int32_t k = int32_t(row_list.size());
  if (k < 2 || !finite) return 0;
  std::vector<int32_t> marks(size_t(k), 0);
  int32_t nmarked = 0;
  for (int32_t j : frac) {
    int32_t best = -1;
    double bs = -1e75;
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
      const int32_t r = d->matind[p];
      if (r < 0 || r >= m || row_map[size_t(r)] < 0) continue;
      const double s = score[size_t(row_map[size_t(r)])];
      // The strict comparison also settles ties: the first row in the column's order wins.
      if (s > bs) {
        bs = s;
        best = row_map[size_t(r)];
      }
    }
    // Several fractional binaries may pick the same row, which is then marked and counted once.
    if (best >= 0 && marks[size_t(best)] == 0) {
      marks[size_t(best)] = 1;
      ++nmarked;
    }
  }
  if (nmarked == 0) return 0;
  auto *ra = static_cast<ProcgRoundAux *>(zlvsys_calloc(al(env), 1, sizeof(ProcgRoundAux)));
  if (ra == nullptr) return 1001;
  ra->k = k;
  ra->marked_count = nmarked;
  ra->row_map = alloc_zero<int32_t>(env, m);
  ra->row_list = alloc_zero<int32_t>(env, k);
  ra->marks = alloc_zero<int32_t>(env, k);
  if (ra->row_map == nullptr || ra->row_list == nullptr || ra->marks == nullptr) {
    mipcsprocg_free_round(env, &ra);
    return 1001;
  }
  std::memcpy(ra->row_map, row_map.data(), sizeof(int32_t) * size_t(m));
  std::memcpy(ra->row_list, row_list.data(), sizeof(int32_t) * size_t(k));
  std::memcpy(ra->marks, marks.data(), sizeof(int32_t) * size_t(k));
  int st = mip_childenv_openplain(env, 4, &ra->child);
  if (st == 0) st = zlvparams_set_int(ra->child, ZLV_PARAM_THREADS, 1);
  // Forcing is off in this call, so the candidate and forced arguments are never touched and null
  // arrays are acceptable. A column that cannot cancel makes the LP infeasible once a row holding
  // it is required.
  int32_t dummy = 0;
  if (st == 0)
    st = mipcsprocg_build_lp(env, ra->child, lp, d->sense, k, ra->row_map, ra->row_list, nonbin.data(), 0,
                             &ra->eq_rows, nullptr, &dummy, nullptr, &dummy, &ra->aux);
  if (st != 0 || ra->eq_rows < 1) {
    mipcsprocg_free_round(env, &ra);
    return st;
  }
  std::vector<int32_t> idx;
  std::vector<double> cost;
  for (int32_t j = 0; j < k; ++j) {
    const int32_t r = row_list[size_t(j)];
    if (d->sense[r] == 'E') continue;
    const double slack = ctx->x[ctx->ncols + r];
    idx.push_back(j);
    // The weighted sum of slacks is the slack of the aggregated row at the point, so a cheap
    // solution is a nearly tight aggregation. The extra 1e-6 gives tight rows a small cost too,
    // which discourages needless multipliers. Equality rows keep cost 0.
    cost.push_back(slack > 1e-5 ? slack + 1e-6 : 1e-6);
  }
  if (!idx.empty()) st = uchange_chgobj(ra->child, ra->aux, int32_t(idx.size()), idx.data(), cost.data());
  if (st != 0) {
    mipcsprocg_free_round(env, &ra);
    return st;
  }
  *out = ra;
  return 0;
}

// ---- Separation ---------------------------------------------------------------------------

namespace {

// State of one separator call. cuts and nz run over all combinations of the call and are what the
// budgets are checked against. The list is borrowed from the pool, while the work row belongs to
// the call and is released in its finish step.
struct SepRun {
  ZLVENV *env;
  MipSearchState *state;
  SeparationContext *ctx;
  CutList *list;
  CutRow *work;
  int32_t cuts = 0;
  int64_t nz = 0;
};

// Aggregates rows[t] with multipliers mult[t] (context rows) into the work
// row and hands it to the cover and rounding generators.
int separate_combination(SepRun &sr, int32_t count, const int32_t *rows, const double *mult) {
  SeparationContext *ctx = sr.ctx;
  mipcck_cutrow_clear(sr.work);
  for (int32_t t = 0; t < count; ++t) {
    // Row numbers outside the context are passed over, so the combination is then built from the
    // remaining rows.
    if (rows[t] < 0 || rows[t] >= ctx->nrows) continue;
    mipcck_cutrow_add_row(sr.work, ctx, rows[t], mult[t]);
  }
  uint32_t mask = 2;
  // 11 is bits 0, 1 and 3: the two cover kinds and rounding. 75 adds bit 6, flow cover, which is
  // left out once the aggregated row has a coefficient of 1e5 or more. At lower settings only bit
  // 1 is tried.
  if (zlvparams_int_or(sr.env, 2135, 0) >= 2) mask = mipcck_cutrow_max_abs(sr.work) >= 1e5 ? 11u : 75u;
  int kind = -1;
  const int st = mipcck_separate_base(sr.env, sr.state, ctx, sr.list, sr.work, 0, ctx->x, 0.5, kCckFineTol,
                                      ctx->x_incumbent, ctx->lb, ctx->ub, ctx->redcost, ctx->basis_status, nullptr,
                                      mask, mask, 24, &kind, nullptr, nullptr, &sr.cuts, &sr.nz);
  mipcck_cutrow_clear(sr.work);
  return st;
}

// Tries the marked rows one at a time: the row's multiplier is held at 1 or more, the LP is solved
// for multipliers that cancel the flagged columns, and the aggregated row goes to the cut
// generators. Work is charged to the record, so the limits carry over between calls.
int global_round(SepRun &sr, ZLVLP *lp, ProcgRecord *rec, int32_t cut_budget, int64_t nz_budget) {
  ZLVENV *env = sr.env;
  ProcgRoundAux *ra = nullptr;
  int st = mipcsprocg_prepare_round(env, lp, sr.ctx, rec->ages, rec->keep, &ra);
  if (st != 0 || ra == nullptr) return st;
  const char *sense = lp->lpdata->sense;
  set_child_limit(ra->child, rec->base_work / 10 + 20000000ULL);
  const uint64_t S0 = rec->work_spent;
  uint64_t L = 0;
  bool has_limit = false;
  if (rec->work_increment != 0) {
    L = S0 + rec->work_increment;
    has_limit = true;
    // The round may not run past the record's total: with 9.9e10 spent, an increment of 2.2e9 and
    // a maximum of 1e11, L is 1e11 and not 1.012e11.
    if (rec->work_max != 0 && rec->work_max < L) L = rec->work_max;
  } else if (rec->work_max != 0) {
    L = rec->work_max;
    has_limit = true;
  }
  uint64_t P = S0;
  // The work allowed since the last cut; with a base work of 1e9 it is 6e8.
  const uint64_t idle = rec->base_work / 2 + 100000000ULL;
  int32_t solved = 0;
  bool had_optimal = false;
  const int32_t cuts0 = sr.cuts;
  std::vector<double> u(size_t(ra->k), 0.0), mult;
  std::vector<int32_t> rows;
  const int setting = sr.state->cuts.h2214;
  for (int32_t j = 0; j < ra->k && st == 0; ++j) {
    if (ra->marks[j] == 0) continue;
    // The budgets are checked between solves, so the cuts of the last combination can still go
    // past them.
    if (sr.cuts >= cut_budget || sr.nz >= nz_budget) break;
    const int term = callback_check_termination(env);
    if (term != 0) {
      st = mipcck_stop_status(sr.state, term);
      break;
    }
    if (has_limit && rec->work_spent >= L) {
      // Reaching the total ends the global rounds of this record; reaching only this round's
      // increment leaves later rounds possible.
      if (rec->work_max != 0 && rec->work_spent >= rec->work_max) rec->finished = 1;
      break;
    }
    if (rec->work_spent >= P + idle) break;
    const int32_t r = ra->row_list[j];
    // The try is counted before the solve and taken back below only if cuts come out.
    ++rec->ages[r];
    const int32_t cuts_before = sr.cuts;
    const char lo = 'L';
    double one = 1.0;
    // A lower bound of 1 rules out the zero solution and puts the row into the combination. The
    // value itself is only a matter of scale.
    st = uchange_chgbds(ra->child, ra->aux, 1, &j, &lo, &one);
    if (st != 0) break;
    const uint64_t before = child_count(ra->child);
    // A bound change leaves the reduced costs as they are, so the previous basis stays dual
    // feasible and the dual simplex can go on from it.
    const int s2 = stubs_run_dual(ra->child, ra->aux, nullptr);
    rec->work_spent += child_count(ra->child) - before;
    ++solved;
    if (s2 >= 1000 || s2 <= -1000) {
      // A failing solve ends the call with the multiplier's bound restored.
      const char l0 = 'L';
      double z0 = 0.0;
      uchange_chgbds(ra->child, ra->aux, 1, &j, &l0, &z0);
      st = s2;
      break;
    }
    const int lpst = ra->aux->solstat;
    const bool optimal = s2 == 0 && (lpst == 1 || lpst == 5);
    // With status 25 a primal feasible basis is enough: the equations hold, so the columns cancel,
    // though perhaps not at the least cost.
    const bool usable = optimal || (s2 == 0 && lpst == 25 && ouris_has_basis(ra->aux) &&
                                    ouris_is_primal_feasible(ra->aux));
    if (usable && solution_getx(ra->child, ra->aux, u.data(), 0, ra->k - 1) == 0) {
      rows.clear();
      mult.clear();
      for (int32_t t = 0; t < ra->k; ++t) {
        const int32_t rr = ra->row_list[t];
        const double v = u[size_t(t)];
        // Tiny multipliers are dropped as noise; negative ones count only for equality rows.
        if (!(v > 1e-6 || (sense[rr] == 'E' && v < -1e-6))) continue;
        rows.push_back(rr);
        // 'G' rows are turned round so that the sum is a 'less or equal' row. For 2y + b <= 5 and
        // y - 3c >= 1 the LP gives u = (1, 2), the multipliers become 1 and -2, and the sum is b +
        // 6c <= 3 with y gone.
        mult.push_back(sense[rr] == 'G' ? -v : v);
      }
      if (rows.size() >= 2) {
        const int64_t nz0 = sr.nz;
        st = separate_combination(sr, int32_t(rows.size()), rows.data(), mult.data());
        if (st == 0 && sr.nz > nz0) {
          rec->ages[r] = 0;
          if (setting >= 2) {
            // The list holds combinations, not cuts: the indices are row numbers and the values
            // multipliers, while sense and right-hand side carry no meaning. Calls with global ==
            // 0 replay them without solving an LP.
            if (rec->stored == nullptr) st = mipcpool_newcutlist(env, 1000, 10000, kCutDupScaled, 0, nullptr, &rec->stored);
            if (st == 0) {
              int dup = 0, rej = 0;
              int32_t pos = -1;
              st = mipcpool_addcut(env, rec->stored, 0, 0, int32_t(rows.size()), 'L', 0.0, 1e75, rows.data(),
                                   mult.data(), &dup, &pos, &rej);
            }
          }
        }
      }
    } else if (!(s2 == 0 && lpst == 25)) {
      // A row without a usable solution is retired at once, whereas a solve that ended with status
      // 25 costs it just the one try.
      rec->ages[r] = 5;
    }
    const char lo0 = 'L';
    double zero = 0.0;
    // The bound goes back even after an error in the separation; otherwise the next solve would
    // have to use this row as well. The earlier error takes precedence over one from this call.
    const int s3 = uchange_chgbds(ra->child, ra->aux, 1, &j, &lo0, &zero);
    if (st == 0) st = s3;
    if (st != 0) break;
    if (optimal && !had_optimal) {
      had_optimal = true;
      // Later solves start from the basis of an earlier one and get a smaller limit: with a base
      // work of 1e9, 3e7 counts before rounding instead of 1.2e8.
      set_child_limit(ra->child, rec->base_work / 50 + 10000000ULL);
    }
    // Two solves without an optimal one end the round.
    if (!had_optimal && solved >= 2) break;
    // P is the work at the last solve that gave a cut: the idle stop
    // counts from there.
    if (sr.cuts > cuts_before) P = rec->work_spent;
  }
  if (st == 0 && solved > 0) {
    if (sr.cuts == cuts0) {
      ++rec->unproductive;
      // A round that used the whole idle allowance without a cut stops global rounds for this
      // record; a cheaper failure is merely counted.
      if (rec->unproductive >= 9223372036800000000LL || rec->work_spent >= S0 + idle) rec->finished = 1;
    } else {
      rec->unproductive = 0;
    }
  }
  mipcsprocg_free_round(env, &ra);
  return st;
}

}  // namespace

// With global set, new combinations are sought by solving LPs; otherwise the stored ones are
// applied again to the current point. The record must come from mipcsprocg_setup for an LP with
// the same number of rows.
int mipcsprocg_separate(ZLVENV *env, ZLVLP *lp, ZLVLP *node_lp, MipWorkerContext *worker, MipSearchState *state,
                        SeparationContext *ctx, int32_t cut_budget, int64_t nz_budget, CutPool *pool, int32_t slot,
                        int32_t global, int32_t *cuts_out, int64_t *nz_out) {
  SepRun sr{env, state, ctx, nullptr, nullptr};
  // Every return passes through here, so the work row is released and the counts are reported on
  // errors too.
  auto finish = [&](int s) {
    mipcck_free_slot(env, &sr.work);
    if (cuts_out != nullptr) *cuts_out = sr.cuts;
    if (nz_out != nullptr) *nz_out = sr.nz;
    return s;
  };
  auto *rec = state != nullptr ? static_cast<ProcgRecord *>(state->slots[MIPSLOT_SEP2214].data) : nullptr;
  if (rec == nullptr || cut_budget < 1 || nz_budget < 1) return finish(0);
  // A missing context is an error, while a record for another row count just means there is
  // nothing to do.
  if (ctx == nullptr || lp == nullptr || lp->lpdata == nullptr || rec->row_count != lp->lpdata->rows)
    return finish(ctx == nullptr ? 1004 : 0);
  sr.list = mipcpool_cutlist(pool, slot);
  if (sr.list == nullptr) return finish(1004);
  int st = 0;
  // Without a worker the context must already have been loaded by the caller.
  if (worker != nullptr) st = mipcck_load_context(env, ctx, lp, node_lp, state, worker, 0);
  if (st != 0) return finish(st);
  if (ctx->x == nullptr || ctx->lb == nullptr || ctx->row_begin == nullptr || ctx->ctype == nullptr)
    return finish(1004);
  st = mipcck_cutrow_new(env, &sr.work, ctx);
  if (st != 0) return finish(st);
  if (global != 0) {
    if (rec->finished == 0) st = global_round(sr, lp, rec, cut_budget, nz_budget);
    return finish(st);
  }
  CutList *stored = rec->stored;
  for (int32_t q = 0; stored != nullptr && q < stored->count && st == 0; ++q) {
    if (sr.cuts >= cut_budget || sr.nz >= nz_budget) break;
    CutRecord *c = nullptr;
    // Records no longer live keep their position in the list, so they have to be skipped one by
    // one.
    if (mipcpool_getcut(stored, q, &c) != 0 || c == nullptr || !mipcpool_cutislive(c)) continue;
    st = separate_combination(sr, c->nnz, c->indices, c->values);
  }
  return finish(st);
}
