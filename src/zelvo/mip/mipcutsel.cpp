/*
 * Thins a cut list in place against a point, keeping the rows that cut it off best and differ
 * enough from one another. A scoring pass divides each live row's violation by a norm and discards
 * rows that miss a threshold. If the survivors exceed the limits or an orthogonality is asked for,
 * a greedy pass keeps the best row, discards near-parallel ones and repeats, with a second,
 * stricter pass when room remains. Kept rows simply stay in the list, whose write lock is held
 * throughout; compaction and the rebuild of the duplicate table come last.
 */
#include "zelvo/mip/mipcutsel.h"

#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/hash32.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Counts as unlimited for the support limit and caps the raised row limits, staying below the
// int32 maximum so that adding one cannot overflow.
constexpr int32_t kBig = 2100000000;
constexpr int32_t kMaxCandidates = 10000;

bool user_row(int type) { return type == kCutUser || type == kCutUserPurge1; }

// Turns a termination code into the status returned by the selection; unlisted codes pass through
// unchanged.
int stop_status(int s) {
  switch (s) {
    case 13: return 114;
    case 11: return 108;
    case 25: return 132;
    default: return s;
  }
}

// Undecided rows as parallel arrays, in no fixed order. pos indexes list->rows and stays valid
// because compaction waits until the end.
struct Candidates {
  int32_t n = 0;
  int32_t *pos = nullptr;
  double *norm = nullptr;
  double *eff = nullptr;
  double *orth = nullptr;
  double *score = nullptr;
  uint64_t *mask = nullptr;
  // Fills slot k from the last one, so a loop that removes at k must look at k again before
  // advancing.
  void remove(int32_t k) {
    --n;
    pos[k] = pos[n];
    norm[k] = norm[n];
    eff[k] = eff[n];
    orth[k] = orth[n];
    score[k] = score[n];
    if (mask != nullptr) mask[k] = mask[n];
  }
};

struct Selection {
  ZLVENV *env;
  CutList *list;
  const CutSelectArgs *a;
  Candidates c;
  double *work = nullptr;
  int32_t picked = 0;
  int64_t picked_nz = 0;
  bool discarded = false;
  bool dropped_table = false;
  int status = 0;

  // Deletes row p, first offering it to a->discard while it is still live. A null or already
  // deleted row is a no-op. That insertion relies on the target's write lock, which is not taken
  // here.
  int discard(int32_t p) {
    CutRecord *r = list->rows[p];
    if (r == nullptr || r->level < 0) return 0;
    if (a->discard != nullptr) {
      int st = mipcpool_insertcut(env, a->discard, r, nullptr, nullptr);
      if (st != 0) return st;
    }
    // The duplicate table is dropped at the first deletion and rebuilt once after compaction,
    // instead of being updated row by row.
    if (list->dup != nullptr) {
      hash_free(env->allocator, &list->dup);
      dropped_table = true;
    }
    mipcpool_markdeleted(list, p);
    discarded = true;
    return 0;
  }

  // One greedy pass up to the row limit.
  int greedy(int32_t limit, double min_orth) {
    uint64_t work_units = 0;
    // The nonzero budget is tested before a pick, so the last row may overshoot it: with a budget
    // of 100 and 90 used, a 30-entry row is still taken, giving 120.
    while (c.n > 0 && picked < limit && picked_nz < a->nz_budget) {
      const int t = callback_check_termination(env);
      if (t != 0) return stop_status(t);
      int32_t best = 0;
      for (int32_t k = 1; k < c.n; ++k)
        if (c.score[k] > c.score[best]) best = k;
      const CutRecord *pr = list->rows[c.pos[best]];
      const uint64_t pmask = c.mask[best];
      // Leaving the candidates here means the row is kept; whatever is still a candidate at the
      // end gets discarded.
      c.remove(best);
      ++picked;
      picked_nz += pr->nnz;
      for (int32_t e = 0; e < pr->nnz; ++e) work[pr->indices[e]] = pr->values[e];
      for (int32_t k = 0; k < c.n;) {
        // Disjoint masks prove that two rows share no column, so orthogonality cannot change. The
        // reverse does not hold: columns 3 and 67 share a bit. Rows with efficacy of 1e75 or more
        // are exempt from the parallelism test.
        if (c.eff[k] >= 1e75 || (c.mask[k] & pmask) == 0) {
          ++k;
          continue;
        }
        const CutRecord *r = list->rows[c.pos[k]];
        // Similarity counts matching minus opposing coefficient signs on common columns, ignoring
        // magnitudes. Two 'L' rows of 4 entries agreeing on 3 shared columns give 1 - 3/4 = 0.25.
        // Equality rows count as orthogonal.
        double sim = 0.0;
        if (r->sense != 'E' && pr->sense != 'E' && r->nnz > 0 && pr->nnz > 0) {
          for (int32_t e = 0; e < r->nnz; ++e) {
            const double w = work[r->indices[e]];
            if (w != 0.0) sim += (w > 0) == (r->values[e] > 0) ? 1.0 : -1.0;
          }
          if (r->sense != pr->sense) sim = -sim;
          work_units += 3 * uint64_t(r->nnz);
        }
        const double o = 1.0 - sim / std::sqrt(double(pr->nnz) * double(r->nnz > 0 ? r->nnz : 1));
        // Keeps the minimum over the rows picked so far, so a value only falls from its initial 1.
        if (o < c.orth[k]) c.orth[k] = o;
        if (c.orth[k] < min_orth) {
          int st = discard(c.pos[k]);
          if (st != 0) return st;
          c.remove(k);
          continue;
        }
        // The small orthogonality term mainly breaks ties between rows of equal efficacy.
        c.score[k] = c.eff[k] + 1e-6 * c.orth[k];
        ++k;
      }
      // Clears just the touched entries; work must be all zero before the next row is scattered
      // into it.
      for (int32_t e = 0; e < pr->nnz; ++e) work[pr->indices[e]] = 0.0;
    }
    detmt_charge(env, work_units);
    return 0;
  }
};

}  // namespace

double mipcpool_cutviolation(const CutRecord *r, const double *x) { return mipcpool_rowviolation(r, x); }

// Returns violation over the norm of the movable coefficients, floored at 0.1. For 3x + 4y <= 5 at
// (1, 1) with both columns free, that is 2 / 5 = 0.4; with x at its lower bound only 4 counts,
// giving 0.5. l and u are needed for 'L' and 'G' rows even when d is null.
double mipcpool_cutefficacy(int32_t nnz, char sense, const int32_t *ind, const double *val, const double *x,
                            const double *y, double b, double min_eff, const double *l, const double *u,
                            const double *d, double *viol_out, double *ref_out, double *big_out,
                            double *norm_out, int32_t *movable_out, DetClock *clock) {
  const double sigma = sense == 'L' ? 1.0 : sense == 'G' ? -1.0 : 0.0;
  double A = 0, T = 0, H = 0, Y = 0, S = 0, F = 0, P = 0;
  int32_t k = 0;
  for (int32_t e = 0; e < nnz; ++e) {
    const int32_t j = ind[e];
    const double a = val[e];
    A += a * x[j];
    T += a * a;
    H = std::max(H, std::fabs(a));
    if (y != nullptr) Y += a * y[j];
    // A column is pinned when the move that would reduce the violation is blocked by its bound.
    // Sigma is 0 for an equality, so none of its columns are pinned.
    const bool pinned = (sigma * a > 0 && x[j] <= l[j] + 1e-10) || (sigma * a < 0 && x[j] >= u[j] - 1e-10);
    if (!pinned) {
      ++k;
      S += a * a;
    }
    // For unfixed columns with d near zero, P gathers the activity change from a helpful step of
    // at most 0.1, also limited by the distance to the bound.
    if (d != nullptr && u[j] - l[j] > 1e-10 && std::fabs(d[j]) <= 1e-6) {
      const double r = std::min(u[j] - l[j], 0.1);
      if (x[j] <= l[j] + 1e-10) {
        if (sigma * a < 0) {
          F += a * a;
          P += a * r;
        }
      } else if (x[j] >= u[j] - 1e-10) {
        if (sigma * a > 0) {
          F += a * a;
          P -= a * r;
        }
      } else {
        F += a * a;
        if (sigma * a > 0)
          P -= a * std::min(x[j] - l[j], 0.1);
        else
          P += a * std::min(u[j] - x[j], 0.1);
      }
    }
  }
  if (clock != nullptr) detclock_charge(clock, 4 * uint64_t(nnz > 0 ? nnz : 0));
  double V = A - b;
  double R = (y != nullptr ? Y : b) - b;
  // P becomes the violation left after those steps; for an equality it is zeroed, so no bonus
  // follows.
  if (sense == 'L') {
    P = P + V;
  } else if (sense == 'G') {
    V = -V;
    R = -R;
    P = V - P;
  } else {
    V = std::fabs(V);
    R = std::fabs(R);
    P = 0;
  }
  double E = V / std::max(0.1, std::sqrt(S));
  // A row that y satisfies with slack keeps a tenth of its efficacy.
  if (R < -1e-6 && E > 0) E *= 0.1;
  if (E >= 10 * min_eff && d != nullptr) {
    const double q = P / std::max(0.1, std::sqrt(F));
    if (q > 0) E *= 1 + q;
  }
  if (viol_out != nullptr) *viol_out = V;
  if (ref_out != nullptr) *ref_out = R;
  if (big_out != nullptr) *big_out = H;
  if (norm_out != nullptr) *norm_out = std::max(0.1, std::sqrt(T));
  if (movable_out != nullptr) *movable_out = k;
  return E;
}

int mipcpool_selectcuts(ZLVENV *env, CutList *L, const CutSelectArgs *a) {
  if (L == nullptr || a == nullptr) return 1004;
  if (a->ncols < 0) return 1001;
  mipcpool_wrlock(env, L);
  Selection s{env, L, a, {}};
  // Rows in the skipped prefix are neither scored, discarded nor counted against the limits.
  const int32_t start = a->skip > 0 ? std::min(a->skip, L->count) : 0;
  const double ref_floor = a->ref != nullptr ? a->ref_floor : -1e75;
  int32_t live = 0;
  int64_t live_nz = 0;
  for (int32_t i = start; i < L->count; ++i) {
    const CutRecord *r = L->rows[i];
    if (r != nullptr && r->level >= 0) {
      ++live;
      live_nz += r->nnz;
    }
  }
  int32_t row_limit = a->row_limit, first_limit = a->first_limit;
  int64_t budget = a->nz_budget;
  // Nothing to do when all rows fit and each filter is off.
  if (live <= row_limit && live_nz <= budget && a->support_limit >= kBig && a->rel_violation == 0 &&
      a->min_efficacy == 0 && ref_floor <= -1e75 && a->min_orthogonality == 0) {
    mipcpool_unlock(L);
    return 0;
  }
  // The floor keeps the -1e75 given to rejected rows below the threshold, even if the caller
  // passes a lower one.
  double min_eff = std::max(a->min_efficacy, -5e74);
  double min_orth = a->min_orthogonality;
  const int32_t n = L->count - start;
  uint64_t bytes = 0;
  int st = 0;
  void *block = nullptr;
  if (n > 0 && zlvsys_size_sum(&bytes, 3, sizeof(int32_t), int64_t(n), sizeof(double), 4 * int64_t(n),
                               sizeof(uint64_t), int64_t(n)))
    block = zlvsys_malloc(env->allocator, bytes);
  if (n > 0 && block == nullptr) st = 1001;
  if (st == 0 && n > 0) {
    // One block holds all arrays, the 8-byte types first so that the trailing int32 positions need
    // no padding.
    auto *dbl = static_cast<double *>(block);
    s.c.norm = dbl;
    s.c.eff = dbl + n;
    s.c.orth = dbl + 2 * n;
    s.c.score = dbl + 3 * n;
    s.c.mask = reinterpret_cast<uint64_t *>(dbl + 4 * n);
    s.c.pos = reinterpret_cast<int32_t *>(s.c.mask + n);
  }
  int64_t cand_nz = 0;
  int32_t user = 0;
  DetClock *clock = detmt_env_clock(env);
  for (int32_t i = start; st == 0 && i < L->count; ++i) {
    const CutRecord *r = L->rows[i];
    if (r == nullptr || r->level < 0) continue;
    // User rows are kept unscored. Limits and usage rise together, leaving room for other rows
    // unchanged: a limit of 20 with 3 user rows becomes 23 with 3 picked.
    if (user_row(r->type)) {
      ++user;
      row_limit = std::min(kBig, row_limit + 1);
      first_limit = std::min(kBig, first_limit + 1);
      budget += r->nnz;
      ++s.picked;
      s.picked_nz += r->nnz;
      continue;
    }
    double V = 0, R = 0, H = 0, norm = 1;
    int32_t k = 0;
    double E = mipcpool_cutefficacy(r->nnz, r->sense, r->indices, r->values, a->x, a->ref, r->rhs, min_eff,
                                    a->lb, a->ub, a->dj, &V, &R, &H, &norm, &k, clock);
    // Thresholds scale with the largest coefficient H, so multiplying a row by a positive constant
    // does not alter these tests: 0.01 with H = 50 asks for a violation of 0.5.
    if ((a->second != nullptr && mipcpool_rowviolation(r, a->second) < a->rel_violation * H) ||
        k > a->support_limit || V < a->rel_violation * H || R < ref_floor * H)
      E = -1e75;
    if (E >= min_eff) {
      const int32_t c = s.c.n++;
      s.c.pos[c] = i;
      s.c.norm[c] = norm;
      s.c.eff[c] = E;
      s.c.orth[c] = 1.0;
      s.c.score[c] = E + 1e-6;
      cand_nz += r->nnz;
    } else {
      st = s.discard(i);
    }
  }
  // The greedy pass reads its budget through s.a, so it needs a copy carrying the raised value.
  CutSelectArgs limits = *a;
  limits.nz_budget = budget;
  s.a = &limits;
  if (st == 0 && !(min_orth <= 0 && s.c.n + user <= row_limit && cand_nz + s.picked_nz <= budget)) {
    if (s.c.n > kMaxCandidates) {
      // Keep the 10,000 highest scores.
      const int32_t m = s.c.n;
      auto *keys = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(m)));
      auto *idx = static_cast<int32_t *>(zlvsys_malloc(env->allocator, sizeof(int32_t) * size_t(m)));
      if (keys == nullptr || idx == nullptr) {
        st = 1001;
      } else {
        for (int32_t k = 0; k < m; ++k) {
          keys[k] = s.c.score[k];
          idx[k] = k;
        }
        sort_dbl_int_desc(m, keys, idx, clock);
        // Mark the dropped ones through their score, then compress.
        for (int32_t k = kMaxCandidates; k < m && st == 0; ++k) {
          st = s.discard(s.c.pos[idx[k]]);
          // Lower than any candidate score, hence a usable marker. Removal waits for a second loop
          // because idx refers to slots that remove would reshuffle.
          s.c.score[idx[k]] = -2e75;
        }
        for (int32_t k = 0; k < s.c.n;) {
          if (s.c.score[k] == -2e75)
            s.c.remove(k);
          else
            ++k;
        }
      }
      zlvsys_free(env->allocator, &keys);
      zlvsys_free(env->allocator, &idx);
    }
    if (st == 0 && s.c.n > 0) {
      for (int32_t k = 0; k < s.c.n; ++k) {
        const CutRecord *r = L->rows[s.c.pos[k]];
        uint64_t m = 0;
        for (int32_t e = 0; e < r->nnz; ++e) m |= uint64_t(1) << (uint32_t(r->indices[e]) % 64);
        s.c.mask[k] = m;
      }
      s.work = static_cast<double *>(zlvsys_calloc(env->allocator, size_t(a->ncols > 0 ? a->ncols : 1),
                                                   sizeof(double)));
      if (s.work == nullptr) st = 1001;
    }
    if (st == 0) st = s.greedy(first_limit, min_orth);
    if (st == 0 && s.c.n > 0 && row_limit > first_limit && row_limit > s.picked && budget > s.picked_nz &&
        (min_eff > 0 || min_orth > 0)) {
      // The second pass admits only clearly better rows: a minimum of 0.01 becomes 0.5.
      if (min_eff > 0) min_eff *= 50;
      if (min_orth > 0) min_orth = std::max(min_orth, 0.66);
      for (int32_t k = 0; k < s.c.n && st == 0;) {
        if (s.c.eff[k] < min_eff || s.c.orth[k] < min_orth) {
          st = s.discard(s.c.pos[k]);
          s.c.remove(k);
        } else {
          ++k;
        }
      }
      if (st == 0) st = s.greedy(row_limit, min_orth);
    }
    const bool stopped = st == 114 || st == 108 || st == 132 || st == 9034;
    // Leftovers go only after a normal finish; on a stop or error, undecided rows remain in the
    // list.
    for (int32_t k = 0; !stopped && st == 0 && k < s.c.n; ++k) st = s.discard(s.c.pos[k]);
  }
  if (s.discarded) mipcpool_compact(L);
  // Rebuilt after compaction because rows may have moved, and also after a failure; the earlier
  // error is the one returned.
  if (s.dropped_table) {
    const int b = mipcpool_builddup(env, L, L->mode);
    if (st == 0) st = b;
  }
  zlvsys_free(env->allocator, &s.work);
  zlvsys_free(env->allocator, &block);
  mipcpool_unlock(L);
  return st;
}

// A missing list or one without live rows counts as success.
int mipcpool_selectslot(ZLVENV *env, CutPool *pool, int32_t slot, const CutSelectArgs *a) {
  CutList *l = mipcpool_cutlist(pool, slot);
  if (l == nullptr || mipcpool_liverows(l) == 0) return 0;
  return mipcpool_selectcuts(env, l, a);
}
