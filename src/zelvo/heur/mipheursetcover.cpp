// Set-cover heuristics: the cover model read from the row classes, the
// Lagrangian greedy with redundancy removal, the multiplier perturbation,
// the one-shot form (code 38) and the cycle form with subgradient ascent
// and column fixing (code 39).
#include "zelvo/heur/mipheursetcover.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/linkedset.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miprclas.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/subgradient.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Entries of magnitude up to this count as absent. The sign counts and the column lists in the
// extraction must apply the same cut, because the row starts are summed from those counts while
// the lists are filled entry by entry.
constexpr double kCoefTol = 1e-13;

// Returns 0 to go on, or the stop reason translated from an LP status to a MIP status, so that
// callers can hand it back unchanged.
int termination(ZLVENV *env) {
  const int t = callback_check_termination(env);
  return t != 0 ? callback_map_lp_status_to_mip(t) : 0;
}

// Carves 16-byte aligned arrays out of one block.
struct Carver {
  // The next unused byte of the block. Each take moves it on, so arrays must be carved in one pass
  // and the block must have been sized for all of them.
  char *p;
  template <class T>
  T *take(int64_t count) {
    T *r = reinterpret_cast<T *>(p);
    // The byte length is rounded up to a multiple of 16: three int32 values need 12 bytes and
    // advance the pointer by 16. A count of zero is raised to one, so an empty array still has an
    // address of its own.
    p += (uint64_t(std::max<int64_t>(count, 1)) * sizeof(T) + 15) & ~uint64_t(15);
    return r;
  }
};

}  // namespace

// The caller must pass h > 0. Dividing a positive cost by h favours columns that close many rows,
// and multiplying does the same for a negative one: rc 6 with h 3 scores 2, while rc -2 with h 3
// scores -6 and wins.
double mipheursetcover_score(double rc, int32_t h) {
  if (std::fabs(rc) <= 1e-9) return 0.0;
  return rc < 0 ? rc * double(h) : rc / double(h);
}

// Works in two passes: the first checks types and rows and counts entries per row, the second
// builds the model in one block. A return of 0 with *out still null means the problem does not
// fit, so callers must test the pointer as well as the status.
int mipheursetcover_extract(ZLVENV *env, ZLVLP *mip, MipSearchState *state, int option, SetCoverData **out) {
  *out = nullptr;
  if (env == nullptr || mip == nullptr || mip->lpdata == nullptr) return 0;
  const LpData *d = mip->lpdata;
  const int32_t m = d->rows, n = d->cols;
  if (m <= 0 || n < 0 || d->ctype == nullptr) return 0;
  // Data held scaled are not in cover form as they stand.
  if (d->act_colscale != nullptr || d->act_rowscale != nullptr) return 0;
  if (d->wcols > n) return 0;
  Allocator *A = env->allocator;
  const char *types = d->ctype;
  const double *lo = d->lb, *up = d->ub;
  const int32_t *classes = nullptr;
  // Column types and bounds held by the search state take precedence over those of the loaded
  // problem. The two bound arrays are replaced together or not at all.
  if (state != nullptr) {
    if (state->slots[MIPSLOT_CTYPE].data != nullptr) types = static_cast<const char *>(state->slots[MIPSLOT_CTYPE].data);
    if (state->glb != nullptr && state->gub != nullptr) {
      lo = state->glb;
      up = state->gub;
    }
    classes = static_cast<const int32_t *>(state->slots[MIPSLOT_ROWCLASS].data);
  }
  // Scratch: own classes when the state has none, entry signs per row, b.
  auto *scratch = static_cast<int32_t *>(zlvsys_calloc(A, size_t(m) * 4 + kRowClassSummaryLength, sizeof(int32_t)));
  // The block must come back zeroed: pos and neg are counters, and bb keeps 0 for a row that no
  // branch below gives a demand.
  if (scratch == nullptr) return 1001;
  int32_t *own = scratch, *pos = scratch + m, *neg = scratch + 2 * int64_t(m), *bb = scratch + 3 * int64_t(m);
  int32_t *summary = scratch + 4 * int64_t(m);
  uint64_t work = 0;
  int st = 0;
  bool ok = true;
  if (classes == nullptr && state != nullptr) {
    // The classes go onto the search state, where later users find them.
    st = miprclas_classify(env, mip, state);
    // Only running out of memory is passed on as an error. Other classification failures just mean
    // that no cover model is built.
    if (st == 1001) {
      zlvsys_free(A, &scratch);
      return 1001;
    }
    classes = static_cast<const int32_t *>(state->slots[MIPSLOT_ROWCLASS].data);
    if (st != 0 || classes == nullptr) ok = false;
    st = 0;
  } else if (classes == nullptr) {
    // Without a search state there is nowhere to keep the classes, so they go into scratch and are
    // gone when this function returns.
    st = miprclas_classify_matrix(env, m, n, d->matbeg, d->matend, d->matind, d->matval, d->ctype, d->sense, d->rhs,
                                  own, summary);
    if (st == 1001) {
      zlvsys_free(A, &scratch);
      return 1001;
    }
    if (st != 0) ok = false;
    st = 0;
    classes = own;
  }
  int64_t nnz = 0;
  for (int32_t j = 0; ok && j < n; ++j) {
    const int32_t cnt = d->matcnt[j];
    // A column without entries skips the type check. It covers no row, so the greedy later drops
    // it from its candidates.
    if (cnt <= 0) continue;
    const char t = types[j];
    const bool accepted = t == 'B' || (t == 'I' && option >= 2 && lo[j] >= 0.0 && up[j] <= 1.0) ||
                          (t == 'C' && option >= 3 && lo[j] > -1e-10 && up[j] < 1.0000000001);
    if (!accepted) {
      ok = false;
      break;
    }
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + cnt; ++p) {
      const int32_t i = d->matind[p];
      if (i < 0 || i >= m) {
        ok = false;
        break;
      }
      // Only the sign is recorded. Whether the magnitudes suit a cover row is left to the row
      // class, and the size of a coefficient is not kept in the model.
      const double a = d->matval[p];
      if (a > kCoefTol) ++pos[i];
      else if (a < -kCoefTol) ++neg[i];
    }
    work += uint64_t(cnt);
  }
  for (int32_t i = 0; ok && i < m; ++i) {
    const char s = d->sense[i];
    const int32_t c = classes[i];
    // An equality also limits the coverage from above, which the model cannot express, so a single
    // one rejects the problem.
    if (s == 'E') {
      ok = false;
    } else if (c == 0) {
      bb[i] = 1;
    } else if (c == 9) {
      // The right-hand side is rounded to the nearest integer, so 2.9999999 becomes
      // floor(3.4999999) = 3 rather than 2.
      if (s != 'G' || neg[i] > 0) ok = false;
      else bb[i] = int32_t(std::floor(d->rhs[i] + 0.5));
      if (ok && bb[i] == 0) ok = false;
    } else if (c == 5 || c == 6) {
      // This is the negated form of a cover row. For -x1 - x2 - x3 <= -2 the demand is floor(0.5 +
      // 2) = 2, the same as x1 + x2 + x3 >= 2.
      if (pos[i] > 0 || s != 'L') ok = false;
      else bb[i] = int32_t(std::floor(0.5 - d->rhs[i]));
      if (ok && bb[i] == 0) ok = false;
    } else if (pos[i] + neg[i] == 0) {
      bb[i] = 0;
    } else {
      ok = false;
    }
    nnz += pos[i] + neg[i];
  }
  work += uint64_t(m);
  // Not being in cover form is an ordinary outcome, so the work done so far is still charged
  // before leaving with status 0.
  if (!ok) {
    detmt_charge(env, work);
    zlvsys_free(A, &scratch);
    return 0;
  }
  uint64_t total = 0;
  const int64_t nn = std::max<int64_t>(n, 1), mm = m;
  // The size and count pairs follow the order in which the arrays are carved below. An array added
  // to the model needs its pair here and a higher pair count. A zero result leaves blk null and
  // ends in 1001.
  const int okay = zlvsys_size_sum(&total, 19, sizeof(SetCoverData), 1, sizeof(double), nn, sizeof(int32_t), mm,
                                   sizeof(int64_t), mm + 1, sizeof(int32_t), nnz, sizeof(int64_t), nn + 1,
                                   sizeof(int32_t), nnz, sizeof(int32_t), mm, sizeof(double), nn, sizeof(double), nn,
                                   sizeof(double), nn, sizeof(int32_t), nn, sizeof(int32_t), mm, sizeof(int32_t), nn,
                                   sizeof(double), nn, sizeof(int32_t), nn, sizeof(int32_t), 1, sizeof(int32_t), 1,
                                   sizeof(int32_t), 1);
  void *blk = okay ? zlvsys_calloc(A, 1, size_t(total)) : nullptr;
  LinkedSet *cand = nullptr;
  // The candidate set is allocated apart from the block, which is why every later failure and the
  // free routine must release both.
  if (blk == nullptr || linkedset_create(env, &cand, n) != 0) {
    zlvsys_free(A, &blk);
    zlvsys_free(A, &scratch);
    return 1001;
  }
  Carver cv{static_cast<char *>(blk)};
  SetCoverData *r = cv.take<SetCoverData>(1);
  r->m = m;
  r->n = n;
  r->sense = 1;
  // Costs in the minimising form of the search, in which the cutoff and
  // the incumbent value are held.
  const double sg = d->objsen < 0 ? -1.0 : 1.0;
  r->objconst = sg * d->objoffset;
  double *cost = cv.take<double>(nn);
  for (int32_t j = 0; j < n; ++j) cost[j] = sg * d->obj[j];
  r->cost = cost;
  // The bounds are borrowed, not copied. The arrays must outlive the model, and the cycle form can
  // swap in working copies simply by redirecting these two pointers.
  r->lower = lo;
  r->upper = up;
  r->b = cv.take<int32_t>(mm);
  std::memcpy(r->b, bb, size_t(m) * sizeof(int32_t));
  r->rowbeg = cv.take<int64_t>(mm + 1);
  r->rowind = cv.take<int32_t>(nnz);
  r->colbeg = cv.take<int64_t>(nn + 1);
  r->colind = cv.take<int32_t>(nnz);
  r->coverage = cv.take<int32_t>(mm);
  r->lx = cv.take<double>(nn);
  r->rc = cv.take<double>(nn);
  r->score = cv.take<double>(nn);
  r->uncovered = cv.take<int32_t>(nn);
  r->surplus = cv.take<int32_t>(mm);
  r->chosen = cv.take<int32_t>(nn);
  r->sortkey = cv.take<double>(nn);
  r->sortidx = cv.take<int32_t>(nn);
  r->cand = cand;
  // Column lists, then rows by transposition (rows ascending per column
  // order, columns ascending per row).
  int64_t q = 0;
  for (int32_t j = 0; j < n; ++j) {
    r->colbeg[j] = q;
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p)
      if (std::fabs(d->matval[p]) > kCoefTol) r->colind[q++] = d->matind[p];
  }
  r->colbeg[n] = q;
  // Running sums of the entry counts: rows with 2, 0 and 3 entries start at 0, 2 and 2, and the
  // final value is 5. The first start is 0 because the block was zeroed.
  for (int32_t i = 0; i < m; ++i) r->rowbeg[i + 1] = r->rowbeg[i] + pos[i] + neg[i];
  auto *fill = static_cast<int64_t *>(zlvsys_malloc(A, size_t(mm) * sizeof(int64_t)));
  if (fill == nullptr) {
    linkedset_free(env, &cand);
    zlvsys_free(A, &blk);
    zlvsys_free(A, &scratch);
    return 1001;
  }
  // Each row gets a write cursor at its start. Columns are then visited in ascending order and
  // appended to their rows, so no sorting is needed.
  for (int32_t i = 0; i < m; ++i) fill[i] = r->rowbeg[i];
  for (int32_t j = 0; j < n; ++j)
    for (int64_t p = r->colbeg[j]; p < r->colbeg[j + 1]; ++p) r->rowind[fill[r->colind[p]]++] = j;
  zlvsys_free(A, &fill);
  // Matches the zeroed lx: with no column set, A x - b is -b. The Lagrangian evaluation updates
  // coverage by differences and depends on the two agreeing from the start.
  for (int32_t i = 0; i < m; ++i) r->coverage[i] = -r->b[i];
  detmt_charge(env, work + 3 * uint64_t(nnz) + uint64_t(n) + uint64_t(m));
  zlvsys_free(A, &scratch);
  *out = r;
  return 0;
}

void mipheursetcover_free(ZLVENV *env, SetCoverData **data) {
  if (data == nullptr || *data == nullptr) return;
  // The set goes first because the pointer to it lives inside the block freed next.
  linkedset_free(env, &(*data)->cand);
  zlvsys_free(env->allocator, data);
}

void mipheursetcover_initial_multipliers(ZLVENV *env, const SetCoverData *d, double *u) {
  // The sort keys serve as scratch here, so their previous content is lost even though the model
  // is passed as const.
  double *ratio = d->sortkey;
  for (int32_t j = 0; j < d->n; ++j) {
    double dj = 0.0;
    for (int64_t p = d->colbeg[j]; p < d->colbeg[j + 1]; ++p)
      if (d->b[d->colind[p]] != 0) dj += 1.0 / double(d->b[d->colind[p]]);
    // The cost is spread over the column's rows, each weighted by the inverse of its demand. A
    // cost of 6 over rows with demands 1 and 2 gives 6 / 1.5 = 4. A column without such rows gets
    // 1e75 and cannot set a multiplier.
    ratio[j] = dj != 0.0 ? d->cost[j] / dj : 1e75;
  }
  for (int32_t i = 0; i < d->m; ++i) {
    double best = 1e75;
    for (int64_t p = d->rowbeg[i]; p < d->rowbeg[i + 1]; ++p) best = std::min(best, ratio[d->rowind[p]]);
    // A row takes the cheapest ratio among its columns. If none supplied one, the multiplier is 0
    // instead of the 1e75 marker, which would swamp the reduced costs.
    u[i] = best >= 1e75 ? 0.0 : best;
  }
  detmt_charge(env, 2 * uint64_t(d->colbeg[d->n]) + uint64_t(d->n) + uint64_t(d->m));
}

// Moves the rows into the objective: rc is the cost minus the multipliers of the column's rows,
// and the constant is the offset plus the sum of u times b. A cost of 5 with multipliers 2 and 1
// leaves rc = 2. Multipliers within 1e-9 of zero are ignored in both parts.
void mipheursetcover_reduced_costs(ZLVENV *env, SetCoverData *d, const double *u) {
  double c = d->objconst;
  for (int32_t i = 0; i < d->m; ++i)
    if (std::fabs(u[i]) > 1e-9) c += u[i] * double(d->b[i]);
  for (int32_t j = 0; j < d->n; ++j) {
    double r = d->cost[j];
    for (int64_t p = d->colbeg[j]; p < d->colbeg[j + 1]; ++p) {
      const double v = u[d->colind[p]];
      if (std::fabs(v) > 1e-9) r -= v;
    }
    d->rc[j] = r;
  }
  d->constant = c;
  detmt_charge(env, uint64_t(d->colbeg[d->n]) + uint64_t(d->n) + uint64_t(d->m));
}

void mipheursetcover_remove_redundant(ZLVENV *env, SetCoverData *d, double *x, int32_t *surplus, double *value) {
  int32_t k = 0;
  // Columns fixed at one must stay, and dropping a column that costs nothing would gain nothing,
  // so neither enters the list.
  for (int32_t j = 0; j < d->n; ++j)
    if (x[j] > 0.5 && d->lower[j] < 0.5 && d->cost[j] > 1e-9) {
      d->sortkey[k] = d->cost[j];
      d->sortidx[k++] = j;
    }
  DetClock *clock = detmt_env_clock(env);
  // The most expensive columns are tried first, since each removal uses up surplus that a later
  // column might have needed.
  sort_dbl_int_desc(k, d->sortkey, d->sortidx, clock);
  uint64_t work = uint64_t(d->n);
  for (int32_t q = 0; q < k; ++q) {
    const int32_t j = d->sortidx[q];
    bool spare = true;
    for (int64_t p = d->colbeg[j]; p < d->colbeg[j + 1] && spare; ++p) spare = surplus[d->colind[p]] >= 1;
    work += uint64_t(d->colbeg[j + 1] - d->colbeg[j]);
    if (!spare) continue;
    x[j] = 0.0;
    if (value != nullptr) *value -= d->cost[j];
    // The surplus must fall at once so that the next test sees it. If two columns costing 9 and 4
    // share a row with surplus 1, the 9 is dropped, the surplus becomes 0 and the 4 stays.
    for (int64_t p = d->colbeg[j]; p < d->colbeg[j + 1]; ++p) --surplus[d->colind[p]];
  }
  detmt_charge(env, work);
}

// Starts from the columns fixed at one, then repeatedly adds the candidate with the lowest score
// until no row is open. It overwrites the model's reduced costs, scores, surplus, candidate set,
// chosen list and sort arrays, so nothing kept there survives a call.
int mipheursetcover_greedy(ZLVENV *env, SetCoverData *d, const double *u, double *x, double *value, int *status) {
  *status = 0;
  *value = 1e75;
  const int32_t n = d->n, m = d->m;
  LinkedSet *L = d->cand;
  DetClock *clock = detmt_env_clock(env);
  linkedset_clear(L, clock);
  mipheursetcover_reduced_costs(env, d, u);
  int32_t open = 0;
  for (int32_t i = 0; i < m; ++i) {
    // Surplus starts at minus the demand and a row closes when it reaches 0, so a row with demand
    // 2 needs two covering columns.
    d->surplus[i] = -d->b[i];
    if (d->b[i] > 0) ++open;
  }
  for (int32_t j = 0; j < n; ++j) {
    x[j] = d->lower[j];
    d->uncovered[j] = int32_t(d->colbeg[j + 1] - d->colbeg[j]);
  }
  uint64_t work = 2 * uint64_t(n) + uint64_t(m);
  d->nchosen = 0;
  // Closing row i: its multiplier comes back to the reduced costs of its
  // columns, which now cover one open row less.
  auto close_row = [&](int32_t i, bool rescore) {
    --open;
    for (int64_t p = d->rowbeg[i]; p < d->rowbeg[i + 1]; ++p) {
      const int32_t v = d->rowind[p];
      // A column fixed at zero can never be a candidate, so once scoring has begun there is no
      // point in keeping its numbers current.
      if (rescore && d->upper[v] < 0.5) continue;
      d->rc[v] += u[i];
      --d->uncovered[v];
      // While the fixed columns are being applied the candidate list is still incomplete, so
      // scores and removals wait for the pass that follows.
      if (!rescore) continue;
      // A column with no open row left must leave the set before it is scored, because the score
      // divides by that count.
      if (d->uncovered[v] <= 0) linkedset_remove(L, v);
      else d->score[v] = mipheursetcover_score(d->rc[v], d->uncovered[v]);
    }
    work += uint64_t(d->rowbeg[i + 1] - d->rowbeg[i]);
  };
  for (int32_t j = 0; j < n; ++j) {
    // Fixed columns are applied in full, even on rows already covered. The test for exactly 0
    // closes a row once, when it becomes covered, and further columns only raise its surplus.
    if (x[j] > 0.5) {
      for (int64_t p = d->colbeg[j]; p < d->colbeg[j + 1]; ++p)
        if (++d->surplus[d->colind[p]] == 0) close_row(d->colind[p], false);
      work += uint64_t(d->colbeg[j + 1] - d->colbeg[j]);
    } else if (d->upper[j] > 0.5) {
      linkedset_push_back(L, j);
    }
  }
  for (int32_t j = L->next[n]; j != n;) {
    // The successor is read before the column may be removed. Index n is the list's sentinel: it
    // leads to the first member, and reaching it ends the walk.
    const int32_t nx = L->next[j];
    if (d->uncovered[j] <= 0) linkedset_remove(L, j);
    else d->score[j] = mipheursetcover_score(d->rc[j], d->uncovered[j]);
    j = nx;
  }
  work += uint64_t(n);
  bool covered = true;
  while (open > 0) {
    int32_t g = -1;
    double best = 1e75;
    // The strict comparison leaves a tie with the column that comes first in the list.
    for (int32_t j = L->next[n]; j != n; j = L->next[j])
      if (d->score[j] < best) {
        best = d->score[j];
        g = j;
      }
    work += uint64_t(L->count);
    // Some row still needs a column but no candidate is left. The result is 0 with the value at
    // 1e75, and x holds only a partial cover.
    if (g < 0) {
      covered = false;
      break;
    }
    x[g] = 1.0;
    linkedset_remove(L, g);
    // The order of choice is kept because the cycle form fixes columns from the front of this
    // list.
    d->chosen[d->nchosen++] = g;
    for (int64_t p = d->colbeg[g]; p < d->colbeg[g + 1]; ++p) {
      const int32_t i = d->colind[p];
      if (d->surplus[i] < 0 && ++d->surplus[i] == 0) close_row(i, true);
    }
    work += uint64_t(d->colbeg[g + 1] - d->colbeg[g]);
  }
  detmt_charge(env, work);
  if (!covered) return 0;
  // The value is computed afresh from the original costs, since the reduced costs have changed
  // along the way. The redundancy pass then subtracts what it drops.
  double z = d->objconst;
  for (int32_t j = 0; j < n; ++j)
    if (x[j] > 0.5) z += d->cost[j];
  mipheursetcover_remove_redundant(env, d, x, d->surplus, &z);
  *value = z;
  return 1;
}

void mipheursetcover_perturb_multipliers(SetCoverData *d, double *u, uint64_t *seed, DetClock *clock, double a) {
  int32_t *s = d->surplus;
  // Surplus is borrowed to find the rows that the fixed columns already satisfy. This is harmless
  // to the greedy, which fills it again at its start.
  for (int32_t i = 0; i < d->m; ++i) s[i] = -d->b[i];
  for (int32_t j = 0; j < d->n; ++j)
    if (d->lower[j] > 0.5)
      for (int64_t p = d->colbeg[j]; p < d->colbeg[j + 1]; ++p) ++s[d->colind[p]];
  for (int32_t i = 0; i < d->m; ++i) {
    if (s[i] < 0) {
      *seed = *seed * 6364136223846793005ULL + 1442695040888963407ULL;
      // Takes 31 bits from the upper half of the state, so r / 2^31 lies in [0, 1). With a = 0.01
      // the factor runs from 0.99 to just under 1.01, and r = 2^30 gives 1. The seed advances only
      // for rows still open.
      const double r = double((*seed >> 32) & 0x7fffffffULL);
      u[i] *= (1.0 - a) + 2.0 * a * r / 2147483648.0;
    } else {
      u[i] = 0.0;
    }
  }
  if (clock != nullptr) detclock_charge(clock, 2 * uint64_t(d->m) + uint64_t(d->n) + uint64_t(d->colbeg[d->n]));
}

namespace {

// The Lagrangian at u on d's current bounds: value, subgradient, and the
// point and coverage kept for the next evaluation.
double lagrange_eval(ZLVENV *env, SetCoverData *d, const double *u, double *g) {
  mipheursetcover_reduced_costs(env, d, u);
  double L = d->constant;
  uint64_t work = uint64_t(d->n);
  for (int32_t j = 0; j < d->n; ++j) {
    // Each column is chosen separately to minimise rc times its value over its bounds. Near-zero
    // reduced costs go to the upper bound, which costs next to nothing and covers more rows.
    const double v = d->rc[j] > 1e-9 ? d->lower[j] : d->upper[j];
    L += d->rc[j] * v;
    // Coverage is corrected only for columns that moved since the last evaluation. This relies on
    // lx and coverage always changing together, as they also do in the redundancy pass below.
    const double prev = d->lx[j];
    if (v > prev + 0.5) {
      for (int64_t p = d->colbeg[j]; p < d->colbeg[j + 1]; ++p) ++d->coverage[d->colind[p]];
      work += uint64_t(d->colbeg[j + 1] - d->colbeg[j]);
    } else if (v < prev - 0.5) {
      for (int64_t p = d->colbeg[j]; p < d->colbeg[j + 1]; ++p) --d->coverage[d->colind[p]];
      work += uint64_t(d->colbeg[j + 1] - d->colbeg[j]);
    }
    d->lx[j] = v;
  }
  // Runs after L is complete, so the bound stays that of the true minimiser and only the
  // subgradient feels the dropped columns.
  mipheursetcover_remove_redundant(env, d, d->lx, d->coverage, nullptr);
  // Positive where the point falls short: a row with demand 2 covered once has coverage -1 and
  // entry 1, which pushes its multiplier up in an ascent.
  if (g != nullptr)
    for (int32_t i = 0; i < d->m; ++i) g[i] = -double(d->coverage[i]);
  detmt_charge(env, work + uint64_t(d->m));
  return L;
}

}  // namespace

int mipheursetcover_lagrangian(void *data, int32_t m, const double *u, const char *signs, double *g, double *value,
                               DetClock *clock) {
  (void)signs;
  (void)clock;
  auto *ld = static_cast<SetCoverLagrangeData *>(data);
  // The model's arrays are indexed by m, so a row count that differs from the model's is refused
  // before anything is read.
  if (ld == nullptr || ld->d == nullptr || m != ld->d->m) return 1003;
  *value = lagrange_eval(ld->env, ld->d, u, g);
  return 0;
}

// ---- The two heuristics -------------------------------------------------------

namespace {

// What both forms share: extraction, the node packing, the fix-and-solve
// hand-over of a cover and the restore.
struct CoverRun {
  ZLVENV *env;
  MipSearchState *state;
  ZLVLP *mip;
  ZLVLP *nodelp;
  MipData *mipdata;
  MipRunContext *run;
  MipNode *node;
  int32_t slot;
  // Set only after a successful packing, and it alone decides whether finish restores the node.
  bool packed = false;
  int got = 0;
  double gotobj = 1e75;

  // Must come before submit, so that the node is recorded before the fix-and-solve LP changes the
  // node LP. Without a node it succeeds and does nothing.
  int pack() {
    if (node == nullptr || packed) return 0;
    const int st = heurmgr_packnode_norms(env, mip, nodelp, mipdata, node, 1);
    if (st == 0) packed = true;
    return st;
  }
  int submit(const double *x) {
    if (nodelp == nullptr) return 0;
    int f = 0;
    double fo = 1e75;
    const int st = heurmgr_fix_and_solve_lp(env, state, mip, nodelp, mipdata, run, x, 0, 0, nullptr, nullptr, &f,
                                            nullptr, &fo, slot, 0, 48);
    // An accepted cover is recorded even when the call also returns a nonzero status, so the
    // caller can still report it.
    if (f) {
      got = 1;
      gotobj = fo;
    }
    return st;
  }
  // Only a packed node is restored; without one the node LP keeps the
  // fixings of the fix-and-solve LP.
  int finish(int st) {
    if (packed) {
      const LpData *d = mip->lpdata;
      // The current status goes in and the final one comes out, so the restore also runs after a
      // failure or a stop.
      st = heurmgr_restorelp(env, mip, state, nodelp, mipdata, run, d->ctype, d->sos, d->indset, node, 0, st);
    }
    return st;
  }
};

// The node and the run context are not tested here. A null node is allowed and means that nothing
// is packed or restored.
bool usable(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata) {
  return env != nullptr && state != nullptr && mip != nullptr && mip->lpdata != nullptr && nodelp != nullptr &&
         mipdata != nullptr && mipdata->worker != nullptr && state->incumbent != nullptr;
}

}  // namespace

int mipheursetcover_run(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                        MipRunContext *run, MipNode *node, int option, int *found, double *objective, int32_t slot) {
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  if (!usable(env, state, mip, nodelp, mipdata)) return 1004;
  MipWorkerContext *w = mipdata->worker;
  // Every path from here must reach the matching decrement. That is why the work sits in a lambda:
  // an early return there still passes through the restore and the frees.
  ++w->heur_depth;
  SetCoverData *d = nullptr;
  int st = mipheursetcover_extract(env, mip, state, option, &d);
  CoverRun cr{env, state, mip, nodelp, mipdata, run, node, slot};
  double *u = nullptr, *x = nullptr;
  [&]() {
    if (st != 0 || d == nullptr) return;
    u = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(std::max(d->m, 1))));
    x = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(std::max(d->n, 1))));
    if (u == nullptr || x == nullptr) {
      st = 1001;
      return;
    }
    mipheursetcover_initial_multipliers(env, d, u);
    double value = 1e75;
    int gst = 0;
    const int ok = mipheursetcover_greedy(env, d, u, x, &value, &gst);
    if ((st = gst) != 0 || !ok) return;
    // A cover must be strictly better than the cutoff. The test comes before packing, so a cover
    // that is not worth submitting leaves the node untouched.
    if (!(value < mipincum_get_cutoff_locked(env, state->incumbent))) return;
    if ((st = cr.pack()) != 0) return;
    st = cr.submit(x);
  }();
  st = cr.finish(st);
  if (cr.got) {
    if (found != nullptr) *found = 1;
    if (objective != nullptr) *objective = cr.gotobj;
  }
  zlvsys_free(env->allocator, &u);
  zlvsys_free(env->allocator, &x);
  mipheursetcover_free(env, &d);
  --w->heur_depth;
  return st;
}

int mipheursetcover_run2(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                         MipRunContext *run, MipNode *node, int option, int *found, double *objective, int32_t slot) {
  // found and objective are written only for an accepted cover.
  if (!usable(env, state, mip, nodelp, mipdata)) return 1004;
  MipWorkerContext *w = mipdata->worker;
  ++w->heur_depth;
  Allocator *A = env->allocator;
  SetCoverData *d = nullptr;
  int st = mipheursetcover_extract(env, mip, state, option, &d);
  CoverRun cr{env, state, mip, nodelp, mipdata, run, node, slot};
  double *bestx = nullptr, *ubest = nullptr, *u = nullptr, *x = nullptr, *wlo = nullptr, *wup = nullptr;
  char *signs = nullptr;
  // Non-null exactly while the model points at the working bounds. The code after the lambda uses
  // this to undo the swap when the lambda was left early.
  const double *keep_lo = nullptr, *keep_up = nullptr;
  [&]() {
    if (st != 0 || d == nullptr) return;
    const int32_t m = d->m, n = d->n;
    const size_t nn = size_t(std::max(n, 1)), mm = size_t(std::max(m, 1));
    bestx = static_cast<double *>(zlvsys_calloc(A, nn, sizeof(double)));
    ubest = static_cast<double *>(zlvsys_malloc(A, mm * sizeof(double)));
    signs = static_cast<char *>(zlvsys_malloc(A, mm));
    if (bestx == nullptr || ubest == nullptr || signs == nullptr) {
      st = 1001;
      return;
    }
    std::memset(signs, 'P', mm);
    // A local copy, so the environment's seed does not advance and the draws of a run depend only
    // on its starting value.
    uint64_t seed = env->rand_seed;
    if ((st = cr.pack()) != 0) return;
    double best = 1e75;
    // The incumbent's value is the target only if its point could be read. Otherwise best stays at
    // 1e75 and any cover counts as an improvement.
    if (mipincum_read_x_range(env, state->incumbent, bestx, 0, n - 1) == 0) best = mipincum_get_objval(state->incumbent);
    const double start = best;
    mipheursetcover_initial_multipliers(env, d, ubest);
    SetCoverLagrangeData ld{env, d};
    double Lbest = lagrange_eval(env, d, ubest, nullptr);
    if ((st = termination(env)) != 0) return;
    u = static_cast<double *>(zlvsys_malloc(A, mm * sizeof(double)));
    x = static_cast<double *>(zlvsys_malloc(A, nn * sizeof(double)));
    wlo = static_cast<double *>(zlvsys_malloc(A, nn * sizeof(double)));
    wup = static_cast<double *>(zlvsys_malloc(A, nn * sizeof(double)));
    if (u == nullptr || x == nullptr || wlo == nullptr || wup == nullptr) {
      st = 1001;
      return;
    }
    // Fixings are written to copies because the original bounds belong to the search or the loaded
    // problem.
    std::memcpy(wlo, d->lower, size_t(n) * sizeof(double));
    std::memcpy(wup, d->upper, size_t(n) * sizeof(double));
    keep_lo = d->lower;
    keep_up = d->upper;
    d->lower = wlo;
    d->upper = wup;
    std::memcpy(u, ubest, size_t(m) * sizeof(double));
    // The fixing step grows with the number of rows: 400 rows give max(5, 2) = 5, and 2000 rows
    // give 10.
    const int32_t K = std::max(5, m / 200);
    int32_t fixed = 0;
    bool improved = false;
    DetClock *clock = detmt_env_clock(env);
    for (;;) {
      double factor = 0.1, L = -1e75;
      if ((st = termination(env)) != 0) return;
      if ((st = subgradient_maximize(best, env, mipheursetcover_lagrangian, &ld, m, u, signs, &L, &factor, 200)) != 0)
        return;
      // Once columns are fixed, L bounds only the restricted problem, so ubest and Lbest are taken
      // solely from cycles without fixings.
      if (fixed == 0 && L > Lbest + 1e-9) {
        Lbest = L;
        std::memcpy(ubest, u, size_t(m) * sizeof(double));
      }
      // The bound has reached the best value, so no cover that respects the current fixings can
      // improve on it.
      if (L >= best - 1e-9) break;
      if ((st = termination(env)) != 0) return;
      bool cycle_improved = false;
      for (int attempt = 0; attempt < 10; ++attempt) {
        // The factors build up, since each attempt perturbs the multipliers left by the one
        // before. All ten attempts run, and each success tightens best for the rest.
        mipheursetcover_perturb_multipliers(d, u, &seed, clock, 0.01);
        double value = 1e75;
        int gst = 0;
        const int ok = mipheursetcover_greedy(env, d, u, x, &value, &gst);
        if ((st = gst) != 0) return;
        if (ok && value < best - 1e-9) {
          std::memcpy(bestx, x, size_t(n) * sizeof(double));
          best = value;
          cycle_improved = true;
        }
      }
      if (cycle_improved) {
        improved = true;
        break;
      }
      // Fix at one up to K + 1 more columns of the last attempt's cover.
      int32_t now = 0;
      for (int32_t q = 0; q < d->nchosen && now <= K; ++q) {
        const int32_t j = d->chosen[q];
        // The redundancy pass may have dropped a chosen column again, so x is consulted too.
        // Columns whose bounds already coincide are passed over.
        if (x[j] > 0.5 && wup[j] - wlo[j] > 0.5) {
          // The model reads its lower bounds from this array, so the next ascent, perturbation and
          // greedy see the fixing at once.
          wlo[j] = 1.0;
          ++now;
        }
      }
      fixed += now;
      // A cycle that fixes nothing would repeat itself.
      if (now == 0) break;
      // The next cycle restarts from the best unrestricted multipliers. The wider perturbation
      // moves it to another starting point and zeroes the multipliers of rows that the fixed
      // columns now cover.
      std::memcpy(u, ubest, size_t(m) * sizeof(double));
      mipheursetcover_perturb_multipliers(d, u, &seed, clock, 0.1);
    }
    // The original bounds go back before the submission, and clearing the kept pointers stops the
    // code after the lambda from restoring them again.
    d->lower = keep_lo;
    d->upper = keep_up;
    keep_lo = keep_up = nullptr;
    // A cover whose value meets the Lagrangian bound is optimal, and is
    // offered like any other improvement.
    if (improved && best < start - 1e-9) st = cr.submit(bestx);
  }();
  if (keep_lo != nullptr) {
    d->lower = keep_lo;
    d->upper = keep_up;
  }
  st = cr.finish(st);
  if (cr.got) {
    if (found != nullptr) *found = 1;
    if (objective != nullptr) *objective = cr.gotobj;
  }
  for (double **p : {&bestx, &ubest, &u, &x, &wlo, &wup}) zlvsys_free(A, p);
  zlvsys_free(A, &signs);
  mipheursetcover_free(env, &d);
  --w->heur_depth;
  return st;
}

int mipheursetcover_code38(const HeurCall *c, int *found, double *objective) {
  // Without an option word only binary columns are accepted.
  const int option = c->options != nullptr ? *static_cast<const int32_t *>(c->options) : 1;
  return mipheursetcover_run(c->env, c->state, c->mip, c->nodelp, c->mipdata, c->run, c->node, option, found,
                             objective, c->slot);
}

int mipheursetcover_code39(const HeurCall *c, int *found, double *objective) {
  const int option = c->options != nullptr ? *static_cast<const int32_t *>(c->options) : 1;
  return mipheursetcover_run2(c->env, c->state, c->mip, c->nodelp, c->mipdata, c->run, c->node, option, found,
                              objective, c->slot);
}
