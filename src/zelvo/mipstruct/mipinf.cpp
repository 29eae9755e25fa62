// Proof rows of infeasible node LPs and their use for global bounds and
// cuts.
#include "zelvo/mipstruct/mipinf.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipimpr.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miplclst.h"
#include "zelvo/mip/miplimp.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miptmp.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvlock.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/advance.h"

namespace {

// Magnitudes up to this count as zero for multipliers and for normalised coefficients. It is also
// the least gain a new bound must bring and the width at which a column counts as fixed.
constexpr double kZero = 1e-10;
constexpr double kTiny = 1e-13;
constexpr double kInf = 1e20;
constexpr int32_t kNoLevel = 2100000000;

int64_t col_end(const LpData *d, int32_t j) {
  return d->matend != nullptr ? d->matend[j] : d->matbeg[j] + d->matcnt[j];
}

// The search's own column types win over those of the LP. The result may be null, which
// mipinf_row_tighten reads as all columns continuous.
const char *search_types(const MipSearchState *state, const ZLVLP *lp) {
  const char *t = state != nullptr ? static_cast<const char *>(state->slots[MIPSLOT_CTYPE].data) : nullptr;
  return t != nullptr ? t : lp->lpdata->ctype;
}

// The search state's write lock around global bound changes; a state whose
// lock was never set up (a hand-built one) is used without it.
struct BoundsLock {
  MipSearchState *s;
  // Set only when the lock was really taken, so that the destructor releases exactly what the
  // constructor acquired.
  bool held = false;
  BoundsLock(ZLVENV *env, MipSearchState *state) : s(state) {
    if (s != nullptr && s->access_ready) held = zlvlock_rw_wrlock(env, &s->access) == 0;
  }
  ~BoundsLock() {
    if (held) zlvlock_rw_unlock(&s->access);
  }
};

// Multipliers y of the LP rows into y (m entries), in the rows' own units.
// False when the LP offers no certificate.
int certificate(ZLVENV *env, ZLVLP *lp, double *y, bool *have) {
  *have = false;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  // A Farkas ray needs a simplex solution, a factorisation and method 2. When one of these is
  // missing the function returns 0 with *have false, so the caller sees "no row" rather than an
  // error. Only 1001 is passed on.
  if (lp->solstat == 3) {
    if (!ouris_has_simplex_solution(lp) || !ouris_has_factor(lp) || lp->solution == nullptr ||
        lp->solution->method != 2)
      return 0;
    const int st = advance_farkas_for_mip(env, lp, y, nullptr, lp->solution->minus_one);
    if (st == 1001) return st;
    if (st != 0) return 0;
  } else if (lp->solstat == 12) {
    // At status 12 the row duals serve as multipliers. The m > 0 test keeps the index range from
    // becoming 0 to -1 on an LP without rows.
    if (m > 0 && solution_getpi(env, lp, y, 0, m - 1) != 0) return 0;
  } else {
    return 0;
  }
  *have = true;
  return 0;
}

}  // namespace

// Example: an 'L' row with y = 2 and a 'G' row with y = -1 both give y * s > 0, so the result is
// 1. With y = 3 on the 'G' row the product is -3, the two rows disagree and the result is 0.
double mipinf_multiplier_direction(int32_t m, const char *sense, double *y, double *ymax_out) {
  char state = 'E';
  double ymax = 0.0;
  *ymax_out = 0.0;
  for (int32_t i = 0; i < m; ++i) {
    // Tested before the sense, so a ranged row whose multiplier is negligible does not spoil the
    // certificate.
    if (std::fabs(y[i]) <= kZero) {
      y[i] = 0.0;
      continue;
    }
    ymax = std::max(ymax, std::fabs(y[i]));
    // A ranged row bounds its activity on both sides through its range
    // column, which the aggregation leaves out: it cannot be used.
    if (sense[i] == 'R') return 0.0;
    // An equation may be multiplied by either sign, so it does not fix the direction, though its
    // multiplier has already counted towards ymax.
    if (sense[i] == 'E') continue;
    const double s = sense[i] == 'L' ? 1.0 : -1.0;
    if (y[i] * s > 0) {
      if (state == 'G') return 0.0;
      state = 'L';
    } else {
      if (state == 'L') return 0.0;
      state = 'G';
    }
  }
  // Without this exit a certificate of zeros would reach the caller's division by ymax.
  if (ymax == 0.0) return 0.0;
  *ymax_out = ymax;
  return state == 'L' ? 1.0 : -1.0;
}

int32_t mipinf_clean_row(int32_t n, const double *coef, const double *glb, const double *gub, double *rhs,
                         CutRow *row, int32_t *ind, double *val) {
  // Removing a term keeps the row valid because v * x is at least v times the chosen bound.
  // Example: v = 2 on a column fixed at 3 turns a right-hand side of 10 into 4.
  int32_t count = 0;
  for (int32_t j = 0; j < n; ++j) {
    const double v = coef[j];
    const double lo = glb[j], hi = gub[j];
    if (std::fabs(v) <= kZero || hi - lo <= kZero) {
      // Must come before the bound test: a zero coefficient on a column with infinite bounds would
      // otherwise reject the whole row.
      if (std::fabs(v) <= kTiny) continue;
      const double bound = v > 0 ? lo : hi;
      // By now earlier columns may have been stored and *rhs changed, so after -1 the caller has
      // to discard both.
      if (std::fabs(bound) >= kInf) return -1;
      *rhs -= v * bound;
      continue;
    }
    if (row != nullptr) {
      mipcck_cutrow_set_coef(row, j, v);
    } else {
      ind[count] = j;
      val[count] = v;
    }
    ++count;
  }
  return count;
}

int mipinf_farkas_row(ZLVENV *env, ZLVLP *lp, MipWorkerContext *worker, MipSearchState *state, CutRow *row,
                      int32_t *level_out, int32_t *count_out, double *rhs_out, int32_t *ind, double *val,
                      int *found_out) {
  *found_out = 0;
  // Cleared ahead of the argument checks, so a caller that passes a row finds no old entries in it
  // on any exit.
  if (row != nullptr) mipcck_cutrow_clear(row);
  int32_t count = 0, level = kNoLevel;
  double beta = 0.0;
  // Each return goes through here. The three outputs are written only in the ind/val form, and
  // until a row is built they read kNoLevel, 0 and 0.
  auto finish = [&](int st) {
    if (row == nullptr && ind != nullptr) {
      if (level_out != nullptr) *level_out = level;
      if (count_out != nullptr) *count_out = count;
      if (rhs_out != nullptr) *rhs_out = beta;
    }
    return st;
  };
  if (lp == nullptr || lp->lpdata == nullptr || state == nullptr || state->glb == nullptr || state->gub == nullptr ||
      (row == nullptr && (ind == nullptr || val == nullptr)))
    return finish(0);
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->cols;
  // Status 12 proves infeasibility only together with the cutoff, which is read from the
  // incumbent.
  if (lp->solstat == 12 && state->incumbent == nullptr) return finish(0);
  // One block: n accumulators, then m multipliers at a 16-byte boundary.
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 2, sizeof(double), int64_t(n > 0 ? n : 1), sizeof(double), int64_t(m > 0 ? m : 1)))
    return finish(1001);
  void *block = zlvsys_calloc(env->allocator, 1, size_t(bytes));
  if (block == nullptr) return finish(1001);
  double *acc = static_cast<double *>(block);
  // The offset is rounded up to a multiple of 16: with n = 3 the accumulators take 24 bytes and y
  // starts at byte 32.
  double *y = reinterpret_cast<double *>(static_cast<char *>(block) +
                                         (sizeof(double) * size_t(n > 0 ? n : 1) + 15) / 16 * 16);
  uint64_t work = 0;
  bool have = false;
  int st = certificate(env, lp, y, &have);
  // Once the block exists, leave through this helper: it frees the block and charges the work
  // gathered so far. marks is not covered and is freed separately.
  auto done = [&](int s) {
    zlvsys_free(env->allocator, &block);
    detmt_charge(env, work);
    return finish(s);
  };
  if (st != 0 || !have) return done(st);
  double ymax = 0.0;
  work += 3 * uint64_t(m);
  // This call also sets negligible multipliers to exactly 0, which the y[i] != 0.0 tests below
  // rely on.
  const double dir = mipinf_multiplier_direction(m, d->sense, y, &ymax);
  if (dir == 0.0) return done(0);
  // Rows local to the node make the row local: no row. Cut rows contribute
  // the levels the pool stores for them.
  const int32_t m0 = state->prop_rows >= 0 ? std::min(state->prop_rows, m) : m;
  const auto *cuts = worker != nullptr ? static_cast<const LocalCutList *>(worker->localcuts91) : nullptr;
  const auto *impl = worker != nullptr ? static_cast<const LocalImplicationList *>(worker->localimpl92) : nullptr;
  const int32_t ncuts = cuts != nullptr && cuts->rows != nullptr ? cuts->cuts.count : 0;
  const int32_t nimpl = impl != nullptr && impl->rows != nullptr ? impl->count : 0;
  int32_t *marks = nullptr;
  // marks flags the LP rows that hold the worker's local cuts and implications. It stays null when
  // there are none, and row numbers outside the LP are ignored.
  if (ncuts + nimpl > 0) {
    marks = static_cast<int32_t *>(zlvsys_calloc(env->allocator, size_t(m > 0 ? m : 1), sizeof(int32_t)));
    if (marks == nullptr) return done(1001);
    for (int32_t k = 0; k < ncuts; ++k)
      if (cuts->rows[k] >= 0 && cuts->rows[k] < m) marks[cuts->rows[k]] = 1;
    for (int32_t k = 0; k < nimpl; ++k)
      if (impl->rows[k] >= 0 && impl->rows[k] < m) marks[impl->rows[k]] = 1;
    work += uint64_t(ncuts + nimpl);
  }
  level = 0;
  int32_t skipped = 0;
  for (int32_t i = 0; i < m; ++i) {
    const bool marked = marks != nullptr && marks[i] != 0;
    // A local row stops the proof only if it carries a multiplier; with y = 0 it adds nothing to
    // the aggregate.
    if (marked && y[i] != 0.0) {
      zlvsys_free(env->allocator, &marks);
      level = kNoLevel;
      return done(0);
    }
    if (i < m0) continue;
    // Local rows are not counted in the pool's numbering of active cuts, so they are subtracted
    // from the position. Example: with m0 = 10 and row 11 local, row 12 is looked up as 12 - 10 -
    // 1 = 1.
    if (marked) {
      ++skipped;
      continue;
    }
    if (y[i] != 0.0 && state->cutpool1 != nullptr)
      level = std::max(level, mipcpool_activecutlevel(env, state->cutpool1, i - m0 - skipped));
  }
  zlvsys_free(env->allocator, &marks);
  // The row takes the highest level among the cuts it uses, and one above 1 is refused because the
  // result is applied to the global bounds.
  if (level > 1) {
    level = kNoLevel;
    return done(0);
  }
  // Aggregation in the columns' own units: the multipliers are those of
  // the rows as given, so data held scaled are scaled back entry by entry.
  const bool scaled = d->act_colscale != nullptr && d->act_rowscale != nullptr;
  const double *rs = d->act_rowscale, *cs = d->act_colscale;
  // Each column's coefficient is the product of y with that column. The column scale is common to
  // all its entries, so it is applied once, after the sum.
  for (int32_t j = 0; j < n; ++j) {
    double t = 0.0;
    const int64_t e = col_end(d, j);
    if (scaled)
      for (int64_t k = d->matbeg[j]; k < e; ++k) t += y[d->matind[k]] * d->matval[k] * rs[d->matind[k]];
    else
      for (int64_t k = d->matbeg[j]; k < e; ++k) t += y[d->matind[k]] * d->matval[k];
    work += 3 * uint64_t(e - d->matbeg[j]);
    acc[j] = dir * (scaled ? cs[j] * t : t);
  }
  for (int32_t i = 0; i < m; ++i) beta += y[i] * (scaled ? d->rhs[i] * rs[i] : d->rhs[i]);
  beta *= dir;
  // Adds the objective as a row "objective <= cutoff", negated for maximisation so that it reads
  // as a minimisation. The constant is no part of the coefficients and is therefore taken off the
  // cutoff.
  if (lp->solstat == 12) {
    const double sense = d->objsen < 0 ? -1.0 : 1.0;
    for (int32_t j = 0; j < n; ++j) acc[j] += sense * (scaled ? d->obj[j] * cs[j] : d->obj[j]);
    beta += mipincum_get_cutoff_locked(env, state->incumbent) - state->obj_constant;
  }
  // Normalisation, then the clean-up against the global bounds.
  const double inv = 1.0 / ymax;
  beta *= inv;
  for (int32_t j = 0; j < n; ++j) acc[j] *= inv;
  count = mipinf_clean_row(n, acc, state->glb, state->gub, &beta, row, ind, val);
  if (count < 0) {
    count = 0;
    level = kNoLevel;
    beta = 0.0;
    if (row != nullptr) mipcck_cutrow_clear(row);
    return done(0);
  }
  work += uint64_t(n);
  if (row != nullptr) {
    mipcck_cutrow_set_rhs(row, beta);
    mipcck_cutrow_raise_level(row, level);
  }
  *found_out = count > 0 ? 1 : 0;
  return done(0);
}

int32_t mipinf_row_tighten(ZLVENV *env, double *lb, double *ub, const char *ctype, int32_t len, const int32_t *ind,
                           const double *val, double rhs, double tol, int32_t *list) {
  // Example: 2x + 3y <= 6 with integer x and y in [0, 10] has minimum activity 0. Slack 6.00001
  // gives x a step of 3.000005 and y one of 2.000003, so the upper bounds become 3 and 2.
  double minact = 0.0;
  for (int32_t k = 0; k < len; ++k) {
    const double a = val[k];
    const double b = a > 0 ? lb[ind[k]] : ub[ind[k]];
    // A single infinite bound ends the attempt for the whole row, including the column that owns
    // it.
    if (std::fabs(b) >= kInf) return 0;
    minact += a * b;
  }
  const double feas = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  const double slack = rhs - minact + 10 * feas;
  // A row no point within the bounds meets proves the bounds empty; it is
  // left alone here rather than crossing them.
  if (slack < 0) return 0;
  int32_t count = 0;
  for (int32_t k = 0; k < len; ++k) {
    const int32_t j = ind[k];
    const double a = val[k];
    // Slack need not be recomputed in the loop: a > 0 moves an upper bound and a < 0 a lower one,
    // while the minimum activity uses the opposite sides. Columns whose full range fits into the
    // slack are passed over.
    if (std::fabs(a) < kZero || !(slack < (ub[j] - lb[j]) * std::fabs(a))) continue;
    // The slightly smaller divisor lengthens the step, so rounding errs towards the weaker bound.
    const double h = slack / (std::fabs(a) - kZero);
    const bool integer = ctype != nullptr && ctype[j] != 'C';
    if (a > 0) {
      const double u = integer ? std::floor(lb[j] + h + tol) : lb[j] + h;
      // Beyond a real gain, the new bound must lie below 1e10; larger values are not installed.
      if (u < ub[j] - kZero && u < 1e10) {
        ub[j] = u;
        if (list != nullptr) list[count] = j;
        ++count;
      }
    } else {
      const double l = integer ? std::ceil(ub[j] - h - tol) : ub[j] - h;
      if (l > lb[j] + kZero && l > -1e10) {
        lb[j] = l;
        if (list != nullptr) list[count] = j;
        ++count;
      }
    }
  }
  detmt_charge(env, 2 * uint64_t(len));
  return count;
}

namespace {

// The form with a reference point: a column-only context over copies of
// the global bounds, bound tightening copied back into the search state,
// then the rounding and cover generators on the row.
int with_point(ZLVENV *env, ZLVLP *problem, ZLVLP *lp, const double *x, MipWorkerContext *worker,
               MipSearchState *state, CutList *list_out, int32_t *added) {
  // Both start null and each later step runs only while st is 0, so every failure falls through to
  // the common release at the end.
  SeparationContext *ctx = nullptr;
  CutRow *row = nullptr;
  int st = mipcck_context_new(env, &ctx, problem, lp, state, 0, 0, 0);
  if (st == 0) st = mipcck_load_columns(env, ctx, state);
  if (st == 0) st = mipcck_cutrow_new(env, &row, ctx);
  int found = 0;
  if (st == 0) st = mipinf_farkas_row(env, lp, worker, state, row, nullptr, nullptr, nullptr, nullptr, nullptr, &found);
  if (st == 0 && found && mipcck_cutrow_length(row) > 0) mipcck_cutrow_strengthen(env, row, ctx, 3);
  if (st == 0 && found && mipcck_cutrow_length(row) > 0) {
    const int32_t n = ctx->ncols;
    const double tol = zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
    int32_t *list = static_cast<int32_t *>(zlvsys_malloc(env->allocator, sizeof(int32_t) * size_t(n > 0 ? n : 1)));
    if (list == nullptr) st = 1001;
    if (st == 0) {
      // The lock spans the tightening and the copy back, and is released before the generators
      // run.
      BoundsLock lock(env, state);
      const int32_t k = mipinf_row_tighten(env, ctx->lb, ctx->ub, ctx->ctype, mipcck_cutrow_length(row),
                                           mipcck_cutrow_indices(row), mipcck_cutrow_values(row),
                                           mipcck_cutrow_rhs(row), tol, list);
      for (int32_t t = 0; t < k; ++t) {
        const int32_t j = list[t];
        // Merged with max and min rather than assigned, so a global bound that is already tighter
        // in the search state is never loosened.
        state->glb[j] = std::max(state->glb[j], ctx->lb[j]);
        state->gub[j] = std::min(state->gub[j], ctx->ub[j]);
      }
    }
    zlvsys_free(env->allocator, &list);
    // Bit 8 stands unless MIRCUTS is negative, bit 2 when COVERS is 0 or at least 2. With both
    // parameters at 0 the mask is 10; with mask 0 only the bounds gain.
    uint32_t mask = 0;
    if (zlvparams_int_or(env, ZLV_PARAM_MIRCUTS, 0) >= 0) mask |= 8;
    const int32_t covers = zlvparams_int_or(env, ZLV_PARAM_COVERS, 0);
    if (covers == 0 || covers >= 2) mask |= 2;
    if (st == 0 && mask != 0 && list_out != nullptr) {
      int kind = -1;
      double aux = 0.0, score = 0.0;
      int32_t cuts = 0;
      int64_t nz = 0;
      const double t1 = mipcck_cutrow_level(row) <= 1 ? kCckFineTol : kCckDefaultTol;
      st = mipcck_separate_base(env, state, ctx, list_out, row, 0, x, 0.5, t1, nullptr, ctx->lb, ctx->ub, nullptr,
                                nullptr, nullptr, mask, mask, 30, &kind, &aux, &score, &cuts, &nz);
      if (added != nullptr) *added += cuts;
    }
  }
  // The row was created on ctx, so it is released first.
  mipcck_free_slot(env, &row);
  mipcck_context_free(env, &ctx);
  return st;
}

// The form without a reference point: the row reduced to the columns whose
// node bounds are tighter than the global ones tightens the global bounds.
int without_point(ZLVENV *env, ZLVLP *lp, MipWorkerContext *worker, MipSearchState *state) {
  // A negative MIRCUTS switches off this whole form, bound tightening included, whereas with_point
  // only loses one generator.
  if (zlvparams_int_or(env, ZLV_PARAM_MIRCUTS, 0) < 0) return 0;
  const int32_t n = lp->lpdata->cols;
  int32_t *ind = nullptr;
  double *val = nullptr;
  // Decided once and read again in release, so that the buffers go back to where they came from.
  bool borrowed = worker != nullptr && worker->scratch != nullptr;
  if (borrowed) {
    ind = miptmp_borrow_int(env, worker, n);
    val = miptmp_borrow_dbl(env, worker, n);
  } else {
    ind = static_cast<int32_t *>(zlvsys_malloc(env->allocator, sizeof(int32_t) * size_t(n > 0 ? n : 1)));
    val = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(n > 0 ? n : 1)));
  }
  auto release = [&](int s) {
    if (borrowed) {
      if (ind != nullptr) miptmp_return_int(worker, &ind, n);
      if (val != nullptr) miptmp_return_dbl(worker, &val, n);
    } else {
      zlvsys_free(env->allocator, &ind);
      zlvsys_free(env->allocator, &val);
    }
    return s;
  };
  if (ind == nullptr || val == nullptr) return release(1001);
  int32_t level = 0, count = 0;
  double rhs = 0.0;
  int found = 0;
  int st = mipinf_farkas_row(env, lp, worker, state, nullptr, &level, &count, &rhs, ind, val, &found);
  if (st != 0 || !found) return release(st);
  // Entries whose node bound is no tighter than the global one leave the
  // row with their global bound's contribution.
  int32_t keep = 0;
  // Compacts in place; keep never passes k, so no unread entry is overwritten. Example: v = 2 with
  // node and global lower bound both 1 drops the column and lowers rhs from 7 to 5.
  for (int32_t k = 0; k < count; ++k) {
    const int32_t j = ind[k];
    const double v = val[k];
    double nlb = 0.0, nub = 0.0;
    query_unscaled_bounds(lp->lpdata, j, &nlb, &nub);
    // An infinite global bound cannot be moved to the right-hand side, so such an entry stays in
    // the row.
    if (v > 0 && state->glb[j] > -kInf && nlb < state->glb[j] + kZero) {
      rhs -= v * state->glb[j];
      continue;
    }
    if (v < 0 && state->gub[j] < kInf && nub > state->gub[j] - kZero) {
      rhs -= v * state->gub[j];
      continue;
    }
    ind[keep] = j;
    val[keep] = v;
    ++keep;
  }
  detmt_charge(env, 3 * uint64_t(count));
  // The reduced row is strengthened over the global bounds, tightens them,
  // and goes to the cut list when the strengthening changed it.
  int code = 0;
  if (keep > 0) {
    // The block ends before the cut is handed over, so the lock is not held during
    // heurmgr_add_cut.
    BoundsLock lock(env, state);
    const char *types = search_types(state, lp);
    // keep and rhs are updated in place and the row may shrink, hence the fresh keep > 0 tests
    // afterwards.
    mipimpr_strengthenrow(env, types, state->glb, state->gub, 3, &keep, &rhs, ind, val, nullptr, &code);
    if (keep > 0)
      mipinf_row_tighten(env, state->glb, state->gub, types, keep, ind, val, rhs,
                         worker != nullptr ? worker->int_tol : zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5), nullptr);
  }
  if (keep > 0 && code != 0 && state->cutlists[0] != nullptr)
    st = mipheur_link->heurmgr_add_cut(env, state, lp, nullptr, worker, 5, rhs, 1e6, keep, ind, val, 'L', level + 1, 0,
                                       0);
  return release(st);
}

}  // namespace

int mipinf_proof_cuts(ZLVENV *env, ZLVLP *problem, ZLVLP *lp, const double *x, MipRunContext *run_ctx,
                      MipSearchState *state, CutPool *pool) {
  if (lp == nullptr || lp->lpdata == nullptr || state == nullptr || pool == nullptr) return 0;
  // The proof row is aggregated from linear rows and a linear objective only, so quadratic terms
  // would be left out of it.
  if (ouris_is_qp(lp) || ouris_has_qconstraints(lp)) return 0;
  if (state->glb == nullptr || state->gub == nullptr) return 0;
  MipWorkerContext *worker = run_ctx != nullptr ? static_cast<MipWorkerContext *>(run_ctx->worker) : nullptr;
  return x != nullptr ? with_point(env, problem, lp, x, worker, state, state->cutlists[0], nullptr)
                      : without_point(env, lp, worker, state);
}

int mipinf_proof_cuts_to(ZLVENV *env, ZLVLP *problem, ZLVLP *lp, const double *x, MipWorkerContext *worker,
                         MipSearchState *state, CutList *list, int32_t *added) {
  // Zeroed before the checks, because with_point adds to the count instead of setting it.
  if (added != nullptr) *added = 0;
  if (lp == nullptr || lp->lpdata == nullptr || state == nullptr || x == nullptr) return 0;
  if (ouris_is_qp(lp) || ouris_has_qconstraints(lp)) return 0;
  if (state->glb == nullptr || state->gub == nullptr) return 0;
  return with_point(env, problem, lp, x, worker, state, list, added);
}
