// Zero-half cut separator: the parity system of the node LP's rows over
// the integer columns strictly inside their bounds, its weighted
// elimination, and the row combinations read from the elimination history
// that go to the cut generators as combined base rows.
#include "zelvo/mipstruct/mipcszerohalf.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <queue>
#include <vector>

#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipcutsel.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miprclas.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/lu_mod2.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"

// Column classes.
namespace {
// Classes below zero get no GF(2) column, and the code tests only the sign, so a new class must
// fall on the right side of 0.
constexpr int32_t kContinuous = -3;
constexpr int32_t kAtLower = -1;
constexpr int32_t kAtUpper = -2;
constexpr int32_t kFree = 0;
constexpr int32_t kFromLower = 1;
constexpr int32_t kFromUpper = 2;
// Values from 1e20 on count as infinite. kNone is what gets stored for a missing side, so it must
// stay above kInf for the finite tests to work.
constexpr double kInf = 1e20;
constexpr double kNone = 1e75;
// With an odd right-hand side, halving and rounding down cuts the point off by (1 - weight) / 2,
// so a weight of 0.8 still leaves 0.1.
constexpr double kWeightLimit = 0.8;
constexpr double kCutTol = 0.005000000000000001;
}  // namespace

// Working state of one separation call, passed through every step below. It must be
// value-initialised: null matrix and elim, have_duals false and len_limit 0 are all relied on. The
// vectors go with the struct, but matrix, elim, base and found are freed explicitly before it is
// deleted.
struct ZeroHalfWork {
  MipSearchState *state;
  SeparationContext *ctx;
  CutList *list;
  CutRow *base;
  CutRow *found;
  DetClock *clock;
  int32_t ncols;
  int32_t rows_used;
  int32_t list_start;  // entries of the list before this call
  int32_t live_start;  // live rows of the list before this call
  int32_t cut_limit;   // unprocessed cuts at which the search stops
  // len_limit shrinks as short cuts are found but does not go below len_floor.
  int32_t len_limit, len_floor;
  uint32_t mask;
  bool have_duals;
  double objsen;
  double feastol;
  std::vector<double> dual;
  // Columns: class and GF(2) index; per GF(2) column its column, distance
  // to its bound at the point and range.
  std::vector<int32_t> cls, gidx, gcol;
  std::vector<double> gxp, grange;
  // Used rows: context row, multiplier, integer side, slack, and the range
  // of their kept entries (GF(2) column, scaled coefficient).
  std::vector<int32_t> urow;
  std::vector<double> umult, ubp, uslack;
  std::vector<int64_t> ustart;
  std::vector<int32_t> ecol;
  std::vector<double> eval;
  // The GF(2) system: parity and weights (as built and as eliminated).
  std::vector<uint8_t> parity;
  std::vector<double> weight0, weight;
  Gf2Matrix *matrix;
  Gf2EliminationWork *elim;
};

namespace {

bool integer_type(char t) { return t == 'B' || t == 'I'; }

// Sorts the columns into classes and numbers those that join the parity system. A column at a
// bound is recognised before the density test, so a dense one can still be shifted away exactly. A
// column strictly inside its bounds with more than 1000 entries is handled as continuous.
void classify_columns(ZeroHalfWork *w) {
  const SeparationContext *c = w->ctx;
  const int32_t n = w->ncols;
  std::vector<int32_t> count(static_cast<size_t>(n), 0);
  uint64_t work = 0;
  for (int32_t r = 0; r < w->rows_used; ++r) {
    for (int64_t e = c->row_begin[r]; e < c->row_end[r]; ++e) {
      const int32_t j = c->row_col[e];
      // Positions from n on are row slacks and have no class.
      if (j >= 0 && j < n) ++count[size_t(j)];
    }
    work += uint64_t(c->row_end[r] - c->row_begin[r]);
  }
  w->cls.assign(size_t(n), kContinuous);
  w->gidx.assign(size_t(n), -1);
  for (int32_t j = 0; j < n; ++j) {
    const double lo = c->lb[j], up = c->ub[j], x = c->x[j];
    int32_t k;
    // Without a type array every column is continuous, gcol stays empty and run ends early.
    if (c->ctype == nullptr || !integer_type(c->ctype[j]))
      k = kContinuous;
    else if (x <= lo + 1e-10)
      k = kAtLower;
    else if (x >= up - 1e-10)
      k = kAtUpper;
    else if (count[size_t(j)] > 1000)
      k = kContinuous;
    else if (lo <= -kInf && up >= kInf)
      k = kFree;
    else if (up >= kInf)
      k = kFromLower;
    else if (lo <= -kInf)
      k = kFromUpper;
    else
      k = x <= 0.5 * (lo + up) ? kFromLower : kFromUpper;
    w->cls[size_t(j)] = k;
    if (k < 0) continue;
    w->gidx[size_t(j)] = int32_t(w->gcol.size());
    w->gcol.push_back(j);
    // gxp is the distance to the bound that the column is measured from. With bounds 0 and 10 and
    // x = 7 the upper bound is nearer, so gxp is 3 and the range 10.
    if (k == kFromLower) {
      w->gxp.push_back(x - lo);
      w->grange.push_back(up >= kInf ? kInf : up - lo);
    } else if (k == kFromUpper) {
      w->gxp.push_back(up - x);
      w->grange.push_back(lo <= -kInf ? kInf : up - lo);
    } else {
      // A free column is not shifted. Its upper bound of at least 1e20 serves as the range, which
      // makes mipcszerohalf_combine drop a combination that needs its bound row.
      w->gxp.push_back(x);
      w->grange.push_back(up);
    }
  }
  detclock_charge(w->clock, work + 2 * uint64_t(n));
}

// Bounds of position p (a column or a row slack).
void position_bounds(const ZeroHalfWork *w, int32_t p, double *lo, double *up) {
  const SeparationContext *c = w->ctx;
  // lb and ub are indexed past the columns for the row slacks, up to row_capacity of them. A
  // position outside that space is taken as nonnegative without an upper limit.
  const int64_t npos = int64_t(c->ncols) + c->row_capacity;
  if (p >= 0 && p < npos) {
    *lo = c->lb[p];
    *up = c->ub[p];
  } else {
    *lo = 0;
    *up = kNone;
  }
}

// Rewrites row r over the GF(2) columns; false when it is dropped.
bool add_used_row(ZeroHalfWork *w, int32_t r, std::vector<int32_t> &cols, std::vector<double> &vals) {
  const SeparationContext *c = w->ctx;
  const char sense = c->row_sense[r];
  const double rhs = c->row_rhs[r];
  // The row is held as lo <= a x <= up; a sense other than L or G gives two equal sides.
  double lo = sense == 'L' ? -kNone : rhs, up = sense == 'G' ? kNone : rhs;
  auto finite = [](double v) { return std::fabs(v) < kInf; };
  cols.clear();
  vals.clear();
  double activity = 0;
  for (int64_t e = c->row_begin[r]; e < c->row_end[r]; ++e) {
    const int32_t p = c->row_col[e];
    double a = c->row_val[e];
    if (std::fabs(a) <= 1e-10) continue;
    const int32_t k = p >= 0 && p < w->ncols ? w->cls[size_t(p)] : kContinuous;
    // A continuous position is replaced by its bounds, which only weakens the row. For x + 2y = 10
    // with y in [0, 4], lo becomes 10 - 8 = 2 and up stays 10. A side that has become infinite
    // stays so, and the row is useless once both are.
    if (k == kContinuous) {
      double bl = 0, bu = 0;
      position_bounds(w, p, &bl, &bu);
      const double hi_part = a > 0 ? bu : bl, lo_part = a > 0 ? bl : bu;
      // The lower side loses a times the bound that maximises a x, the
      // upper side a times the one that minimises it.
      if (finite(lo)) lo = finite(hi_part) ? lo - a * hi_part : -kNone;
      if (finite(up)) up = finite(lo_part) ? up - a * lo_part : kNone;
      if (!finite(lo) && !finite(up)) return false;
      continue;
    }
    if (k == kFromLower || k == kAtLower) {
      const double b = c->lb[p];
      if (finite(lo)) lo -= a * b;
      if (finite(up)) up -= a * b;
    } else if (k == kFromUpper || k == kAtUpper) {
      // Measuring from the upper bound uses a x = a u - a (u - x), so the side moves by a u and
      // the coefficient changes sign. For 3x <= 17 with u = 5 this leaves -3 x' <= 2.
      const double b = c->ub[p];
      if (finite(lo)) lo -= a * b;
      if (finite(up)) up -= a * b;
      a = -a;
    }
    // A column at its bound has distance zero, so after the shift it can be left out without
    // adding to the weight whatever its parity.
    if (k < 0) continue;
    const int32_t g = w->gidx[size_t(p)];
    cols.push_back(g);
    vals.push_back(a);
    activity += a * w->gxp[size_t(g)];
  }
  detclock_charge(w->clock, uint64_t(c->row_end[r] - c->row_begin[r]));
  if (cols.empty() || (!finite(lo) && !finite(up))) return false;
  int kind = 0;
  const double g = miputil_coefgcd(int32_t(vals.size()), vals.data(), &kind, w->clock, 1e-10);
  // The negated comparison also rejects a NaN. Together with the next test this keeps the scaled
  // coefficients at 1000 or less, where rounding them to integers for the parity is meaningful.
  if (!(g >= 0.001) || g > 1000) return false;
  for (double v : vals)
    if (std::fabs(v / g) > 1000) return false;
  const bool lower = mipcszerohalf_lower_side(lo, up, activity, w->have_duals, w->have_duals ? w->dual[size_t(r)] : 0,
                                              w->objsen, w->feastol);
  // The chosen side is always written as "at most": a lower side gets a negative multiplier. With
  // g = 2, up = 7 gives floor(3.501) = 3, and lo = 5 gives floor(-2.499) = -3. The 0.001 keeps a
  // value such as 2.9995 from dropping to 2.
  const double m = lower ? -1.0 / g : 1.0 / g;
  const double side = lower ? lo : up;
  const double bp = std::floor(m * side + 0.001);
  // Rounding the side down may already cut off the point, so the slack can be negative; only
  // values within 1e-10 of zero are cleaned up.
  double slack = bp - m * activity;
  if (std::fabs(slack) < 1e-10) slack = 0;
  w->urow.push_back(r);
  w->umult.push_back(m);
  w->ubp.push_back(bp);
  w->uslack.push_back(slack);
  // Only the start is stored; the end is the next row's start or the end of ecol. All pushes come
  // after the last rejection, so a dropped row leaves no trace in these arrays.
  w->ustart.push_back(int64_t(w->ecol.size()));
  for (size_t q = 0; q < cols.size(); ++q) {
    w->ecol.push_back(cols[q]);
    w->eval.push_back(vals[q] * m);
  }
  return true;
}

// Sets the length limits from ten times the mean row length (g) and a tenth of the columns. With
// 1000 rows, 5000 entries and 2000 columns these are 50 and 200. If the summary test below fails
// and parameter 2135 is 0, len_floor is 150, and len_limit is 150 at level 0 and 300 at any other
// level.
void set_limits(ZeroHalfWork *w, ZLVENV *env, int32_t level) {
  const SeparationContext *c = w->ctx;
  const MipSearchState *s = w->state;
  const int64_t mrows = c->model_rows;
  const int64_t n = c->ncols;
  const int64_t nnz = c->model_row_entries;
  const int64_t tenth = int64_t(std::floor(0.1 * double(n)));
  int64_t g;
  if (mrows <= 0) {
    g = tenth;
  } else {
    const double q = std::floor(10.0 * double(nnz) / double(mrows));
    g = q >= 2147483647.0 ? 2147483647 : int64_t(q);
  }
  bool combinatorial = false;
  const auto *summary =
      s != nullptr ? static_cast<const int32_t *>(s->slots[MIPSLOT_ROWCLASS_SUMMARY].data) : nullptr;
  if (summary != nullptr) {
    const int64_t comb = summary[17], general = summary[18];
    // For 100 rows this asks for at least 50 in the first count and at most 2 in the second. When
    // it holds, the floor follows g even if that exceeds a tenth of the columns.
    combinatorial = comb >= 2 && comb >= (mrows + 1) / 2 && general <= mrows / 40;
  }
  const int32_t p = zlvparams_int_or(env, 2135, 0);
  const int64_t fl = p != 1 && combinatorial ? g : std::min(tenth, g);
  const int64_t ll = level != 0 || p >= 2 ? std::max(g, tenth) : fl;
  w->len_floor = int32_t(std::min<int64_t>(fl + 100, 2100000000));
  w->len_limit = int32_t(std::min<int64_t>(ll + 100, 2100000000));
}

int32_t context_row_length(const ZeroHalfWork *w, int32_t r) {
  return int32_t(w->ctx->row_end[r] - w->ctx->row_begin[r]);
}

// Tries the combined row with the generators; a cut goes to the list.
int separate_combined(ZLVENV *env, ZeroHalfWork *w, bool *found) {
  SeparationContext *c = w->ctx;
  int kind = -1;
  double aux = 0, score = 0;
  int st = mipcck_separate_base_copy(env, w->state, c, w->base, 0, c->x, 0.5, kCutTol, c->x_incumbent, c->lb, c->ub,
                                     c->redcost, c->basis_status, nullptr, w->mask, w->mask, w->found, &kind, &aux,
                                     &score);
  *found = st == 0 && score > 0 && w->found->len > 0;
  // A failure of the generators comes back here too, with found left false.
  if (!*found) return st;
  const int32_t len = w->found->len;
  int discarded = 0;
  int32_t pos = -1;
  // found was set before this call, so a cut that the list discards still counts and
  // mipcszerohalf_try_cut does not go on to the relaxed row.
  st = mipcck_add_to_cutlist(env, w->found, w->list, 9, &discarded, &pos);
  if (st == 0) {
    // A found cut can only tighten the limit. With floor 150 and limit 300, a cut of 60 entries
    // lowers it to 190, and one of 20 entries to 150 rather than 130.
    const int64_t grow = 100 + int64_t(std::floor(1.5 * double(len)));
    w->len_limit = int32_t(std::max<int64_t>(w->len_floor, std::min<int64_t>(w->len_limit, grow)));
  }
  return st;
}

}  // namespace

bool mipcszerohalf_lower_side(double lo, double up, double activity, bool have_duals, double dual, double objsen,
                              double feastol) {
  // The upper side unless it is infinite, or an equation whose dual says
  // the lower one binds, or the point lies nearer the lower one.
  if (std::fabs(up) >= kInf) return true;
  if (std::fabs(lo) >= kInf) return false;
  // This test must follow the two infinity tests, since it subtracts the sides. Without duals an
  // equation is decided by the activity like any other row.
  if (up - lo < feastol && have_duals) return dual * objsen > 0;
  // With sides 2 and 10 and activity 5 the midpoint is 6, so the lower side is taken.
  return activity < 0.5 * (lo + up);
}

// Builds the system with the used rows first, at 0 to nu - 1, followed by one unit row per GF(2)
// column. mipcszerohalf_combine relies on this layout when it turns row r >= nu into column r -
// nu. On failure, what was created stays in w for the caller to free.
int mipcszerohalf_fill_matrix(ZLVENV *env, ZeroHalfWork *w) {
  const int32_t nu = int32_t(w->urow.size()), ng = int32_t(w->gcol.size());
  const int32_t nrows = nu + ng;
  std::vector<int64_t> start(static_cast<size_t>(nrows) + 1);
  std::vector<int32_t> cols;
  cols.reserve(w->ecol.size() + size_t(ng));
  for (int32_t u = 0; u < nu; ++u) {
    start[size_t(u)] = int64_t(cols.size());
    const int64_t e1 = u + 1 < nu ? w->ustart[size_t(u) + 1] : int64_t(w->ecol.size());
    for (int64_t e = w->ustart[size_t(u)]; e < e1; ++e)
      if (std::llround(w->eval[size_t(e)]) % 2 != 0) cols.push_back(w->ecol[size_t(e)]);
  }
  // A unit row stands for the shifted bound x' >= 0. Adding it makes an odd coefficient even at
  // the price of the column's distance; its right-hand side is 0, hence parity 0.
  for (int32_t g = 0; g < ng; ++g) {
    start[size_t(nu + g)] = int64_t(cols.size());
    cols.push_back(g);
  }
  start[size_t(nrows)] = int64_t(cols.size());
  detclock_charge(w->clock, uint64_t(w->ecol.size()) + uint64_t(ng));
  w->parity.assign(size_t(nrows), 0);
  w->weight0.assign(size_t(nrows), 0.0);
  for (int32_t u = 0; u < nu; ++u) {
    // The absolute value keeps the remainder nonnegative: -3 becomes 3.5, is cut to 3 and gives 1.
    w->parity[size_t(u)] = uint8_t(int64_t(std::fabs(w->ubp[size_t(u)]) + 0.5) % 2);
    w->weight0[size_t(u)] = w->uslack[size_t(u)];
  }
  for (int32_t g = 0; g < ng; ++g)
    w->weight0[size_t(nu + g)] = w->cls[size_t(w->gcol[size_t(g)])] == kFree ? kInf : w->gxp[size_t(g)];
  w->weight = w->weight0;
  int st = lu_mod2_load(env, nrows, ng, start.data(), cols.data(), &w->matrix);
  if (st == 0) st = lu_mod2_work_create(env, nrows, ng, &w->elim);
  return st;
}

bool mipcszerohalf_has_continuous(const SeparationContext *ctx, const CutRow *row) {
  // The slack of a row with fractional coefficients is continuous as well.
  const int64_t space = int64_t(ctx->ncols) + ctx->nrows;
  // Without a type array any position inside the space counts as continuous.
  for (int32_t k = 0; k < row->len; ++k) {
    const int32_t j = row->idx[k];
    if (j >= 0 && j < space && (ctx->ctype == nullptr || !integer_type(ctx->ctype[j]))) return true;
  }
  return false;
}

int mipcszerohalf_try_cut(ZLVENV *env, ZeroHalfWork *w, const int32_t *rows, int32_t count, bool *found) {
  *found = false;
  mipcck_cutrow_clear(w->base);
  // The context rows themselves are summed with their scaling multipliers, not the shifted rows of
  // the parity system. The bound rows of the combination are not passed on.
  for (int32_t q = 0; q < count; ++q) mipcck_cutrow_add_row(w->base, w->ctx, w->urow[size_t(rows[q])], w->umult[size_t(rows[q])]);
  const bool continuous = mipcszerohalf_has_continuous(w->ctx, w->base);
  int st = separate_combined(env, w, found);
  if (st == 0 && !*found && continuous) st = mipcszerohalf_try_cut_relaxed(env, w, rows, count, found);
  return st;
}

int mipcszerohalf_try_cut_relaxed(ZLVENV *env, ZeroHalfWork *w, const int32_t *rows, int32_t count, bool *found) {
  *found = false;
  // base still holds the combination of the first attempt and has to be rebuilt from nothing.
  mipcck_cutrow_clear(w->base);
  for (int32_t q = 0; q < count; ++q)
    mipcck_cutrow_add_row_integer(w->base, w->ctx, w->urow[size_t(rows[q])], w->umult[size_t(rows[q])]);
  if (w->base->len == 0) return 0;
  return separate_combined(env, w, found);
}

// Rebuilds, for each row that elimination reduced to nothing, the set of starting rows whose sum
// it is, and tries the light sets as cuts. Expects the matrix and work arrays as
// lu_mod2_eliminate_weighted left them.
int mipcszerohalf_combine(ZLVENV *env, ZeroHalfWork *w) {
  const Gf2Matrix *M = w->matrix;
  const Gf2EliminationWork *E = w->elim;
  const int32_t nrows = M->nrows, nu = int32_t(w->urow.size());
  // History: the pivot rows added to each row.
  std::vector<int32_t> pos(static_cast<size_t>(nrows), -1), cnt(static_cast<size_t>(nrows) + 1, 0);
  for (int32_t k = 0; k < E->order_count; ++k) pos[size_t(E->order[k])] = k;
  uint64_t work = 0;
  for (int32_t k = 0; k < E->order_count; ++k) {
    const int32_t p = E->order[k];
    if (M->row_end[p] <= M->row_begin[p]) continue;
    // The first entry of a pivot row is read as its pivot column, and the rows listed in that
    // column as those the pivot was added to.
    const int32_t c = M->row_file[M->row_begin[p]];
    for (int64_t e = M->col_begin[c]; e < M->col_end[c]; ++e) ++cnt[size_t(M->col_file[e])];
    work += uint64_t(M->col_end[c] - M->col_begin[c]);
  }
  std::vector<int64_t> hbeg(static_cast<size_t>(nrows) + 1, 0);
  for (int32_t i = 0; i < nrows; ++i) hbeg[size_t(i) + 1] = hbeg[size_t(i)] + cnt[size_t(i)];
  std::vector<int32_t> hist(static_cast<size_t>(hbeg[size_t(nrows)]));
  std::vector<int64_t> fill(hbeg.begin(), hbeg.end() - 1);
  // Second pass of a counting sort: hbeg holds the row starts and fill the moving cursors. It must
  // skip exactly the rows the first pass skipped, or the cursors would run past their ranges.
  for (int32_t k = 0; k < E->order_count; ++k) {
    const int32_t p = E->order[k];
    if (M->row_end[p] <= M->row_begin[p]) continue;
    const int32_t c = M->row_file[M->row_begin[p]];
    for (int64_t e = M->col_begin[c]; e < M->col_end[c]; ++e) hist[size_t(fill[size_t(M->col_file[e])]++)] = p;
  }
  detclock_charge(w->clock, 2 * work + uint64_t(nrows));

  std::vector<int32_t> reached(static_cast<size_t>(nrows), 0), touched, used_rows, bound_rows;
  // Latest first matters: a pivot is added only to rows later in the order, so when a row is
  // popped its count is final. If i received p1 and p2, and p2 had received p1, then p1 is reached
  // twice and cancels.
  std::priority_queue<std::pair<int32_t, int32_t>> heap;  // (position, row): latest pivot first
  int st = 0;
  for (int32_t i = 0; i < nrows && st == 0; ++i) {
    if (mipcpool_liverows(w->list) - w->live_start >= w->cut_limit) break;
    // Only rows that took part in the elimination and ended up empty are of use: their combination
    // is even in every GF(2) column.
    if (M->row_end[i] > M->row_begin[i] || pos[size_t(i)] < 0) continue;
    const int term = callback_check_termination(env);
    if (term != 0) return mipcck_stop_status(w->state, term);
    // Expand: rows reached an odd number of times form the combination.
    used_rows.clear();
    bound_rows.clear();
    touched.clear();
    reached[size_t(i)] = 1;
    touched.push_back(i);
    heap.emplace(pos[size_t(i)], i);
    while (!heap.empty()) {
      const int32_t r = heap.top().second;
      heap.pop();
      // A row reached an even number of times cancels, and so its own history must not be
      // expanded.
      if ((reached[size_t(r)] & 1) == 0) continue;
      (r < nu ? used_rows : bound_rows).push_back(r);
      for (int64_t e = hbeg[size_t(r)]; e < hbeg[size_t(r) + 1]; ++e) {
        const int32_t p = hist[size_t(e)];
        // The count goes up on every visit, but a row enters the heap only on its first, so it is
        // popped once.
        if (reached[size_t(p)]++ == 0) {
          touched.push_back(p);
          heap.emplace(pos[size_t(p)], p);
        }
      }
    }
    detclock_charge(w->clock, 3 * uint64_t(touched.size()));
    // Resetting just the touched rows keeps the cost in proportion to the combination and leaves
    // the array zero for the next i.
    for (int32_t r : touched) reached[size_t(r)] = 0;
    if (used_rows.empty()) continue;
    // Weight, and the bound row cheapest to turn around.
    double weight = 0;
    bool reject = false;
    int32_t cheapest = -1;
    double cheapest_gap = kNone;
    // Sorted so that a tie in the gap goes to the lowest column, whatever order the heap
    // delivered.
    std::sort(bound_rows.begin(), bound_rows.end());
    for (int32_t r : used_rows) weight += w->uslack[size_t(r)];
    for (int32_t r : bound_rows) {
      const int32_t g = r - nu;
      if (w->grange[size_t(g)] >= kInf) {
        reject = true;
        break;
      }
      weight += std::max(0.0, w->gxp[size_t(g)]);
      const double gap = w->grange[size_t(g)] - w->gxp[size_t(g)];
      if (gap < cheapest_gap) {
        cheapest_gap = gap;
        cheapest = g;
      }
    }
    if (reject || weight > kWeightLimit) continue;
    // An even right-hand side gains nothing from halving, so one bound row is turned to its other
    // bound, which changes the weight by range - 2 gxp. With weight 0.5 and range 1, gxp = 0.4
    // gives 0.7 and passes, while gxp = 0.3 gives 0.9 and is skipped. Without a bound row there is
    // nothing to turn.
    if (w->parity[size_t(i)] == 0) {
      if (cheapest < 0 ||
          w->weight[size_t(i)] + w->grange[size_t(cheapest)] - 2 * w->gxp[size_t(cheapest)] > kWeightLimit)
        continue;
      w->parity[size_t(i)] = 1;
    }
    int64_t entries = 0;
    for (int32_t r : used_rows) entries += context_row_length(w, w->urow[size_t(r)]);
    // Skips combinations whose rows hold five times the length limit or more, 750 entries for a
    // limit of 150.
    if (0.2 * double(entries) >= double(w->len_limit)) continue;
    std::sort(used_rows.begin(), used_rows.end());
    bool found = false;
    st = mipcszerohalf_try_cut(env, w, used_rows.data(), int32_t(used_rows.size()), &found);
  }
  return st;
}

namespace {

// Runs the steps in their required order: add_used_row needs the classes and distances, and
// mipcszerohalf_combine the limits and the eliminated system. Having no GF(2) column or no used
// row is a normal end with status 0.
int run(ZLVENV *env, ZeroHalfWork *w, ZLVLP *node, int32_t level) {
  // Row duals of the node LP.
  if (node != nullptr && ouris_has_primal_solution(node) && node->lpdata != nullptr) {
    const int32_t nr = std::min(node->lpdata->rows, w->rows_used);
    // Rows beyond those of the node LP keep dual 0. If the duals cannot be read the call goes on,
    // and mipcszerohalf_lower_side decides by activity.
    w->dual.assign(size_t(w->rows_used), 0.0);
    if (nr > 0 && solution_getpi(env, node, w->dual.data(), 0, nr - 1) == 0) w->have_duals = true;
    w->objsen = node->lpdata->objsen < 0 ? -1.0 : 1.0;
  }
  classify_columns(w);
  if (w->gcol.empty()) return 0;
  std::vector<int32_t> cols;
  std::vector<double> vals;
  for (int32_t r = 0; r < w->rows_used; ++r) add_used_row(w, r, cols, vals);
  set_limits(w, env, level);
  if (w->urow.empty()) return 0;
  int st = mipcszerohalf_fill_matrix(env, w);
  if (st == 0) st = lu_mod2_eliminate_weighted(env, w->matrix, w->elim, w->parity.data(), w->weight.data());
  if (st == 0) st = mipcszerohalf_combine(env, w);
  return st;
}

}  // namespace

int mipcszerohalf_separate(ZLVENV *env, ZLVLP *, ZLVLP *node, MipSearchState *state, SeparationContext *ctx,
                           MipWorkerContext *worker, int, int32_t max_cuts, int64_t max_nonzeros, CutPool *pool,
                           CutList *list, int32_t slot, int32_t *cuts_out, int64_t *nonzeros_out) {
  // Cleared first so that each early return leaves defined counts.
  if (cuts_out != nullptr) *cuts_out = 0;
  if (nonzeros_out != nullptr) *nonzeros_out = 0;
  if (max_cuts <= 0 || max_nonzeros <= 0) return 0;
  if (env == nullptr || ctx == nullptr || (pool == nullptr && list == nullptr)) return 1004;
  int st = 0;
  if (state != nullptr && worker != nullptr) st = mipcck_load_context(env, ctx, nullptr, node, state, worker, 0);
  if (st != 0) return st;
  if (ctx->x == nullptr || ctx->lb == nullptr || ctx->ub == nullptr || ctx->row_begin == nullptr) return 1004;
  int32_t rows = ctx->nrows;
  // Once the worker has processed a node, only the model rows are used.
  if (worker != nullptr && worker->nodes_processed > 0) rows = std::min(rows, ctx->model_rows);
  if (rows <= 0) return 0;
  // own is set only when the caller passes no list; it belongs to this call and has to be freed on
  // each way out. A caller's list is filled in place.
  CutList *own = nullptr;
  CutList *target = list;
  if (target == nullptr) {
    st = mipcpool_newcutlist(env, 1000, 10000, kCutDupNone, 0, nullptr, &own);
    if (st != 0) return st;
    target = own;
  }
  const int32_t level = state != nullptr ? state->cuts.zerohalf : zlvparams_int_or(env, ZLV_PARAM_ZEROHALFCUTS, 0);
  const double viol_tol = level > 0 ? 1e-4 : 0.005;
  ZeroHalfWork *w = nullptr;
  try {
    w = new ZeroHalfWork{};
  } catch (const std::bad_alloc &) {
    mipcpool_freecutlist(env, &own);
    return 1001;
  }
  w->state = state;
  w->ctx = ctx;
  w->list = target;
  w->clock = detmt_env_clock(env);
  w->ncols = ctx->ncols;
  w->rows_used = rows;
  // A caller's list may already hold cuts; these marks keep them out of the cut limit, the
  // selection and the counts.
  w->list_start = target->count;
  w->live_start = mipcpool_liverows(target);
  // Twice the requested number is collected so that the selection has a choice. The product is
  // formed in 64 bits because doubling max_cuts could overflow.
  w->cut_limit = int32_t(std::min<int64_t>(2 * int64_t(max_cuts), 2100000000));
  w->objsen = 1.0;
  w->feastol = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  const int32_t p2135 = zlvparams_int_or(env, 2135, 0);
  w->mask = 1u << 3;
  if (p2135 >= 2) {
    w->mask |= (1u << 1) | (1u << 5) | (1u << 6);
    if (state != nullptr && state->cliques != nullptr) w->mask |= 1u;
  }
  st = mipcck_cutrow_new(env, &w->base, ctx);
  if (st == 0) st = mipcck_cutrow_new(env, &w->found, ctx);
  if (st == 0) {
    // Caught here so that a failed allocation in any vector below still reaches the clean-up.
    try {
      st = run(env, w, node, level);
    } catch (const std::bad_alloc &) {
      st = 1001;
    }
  }
  // Both values are needed after w is deleted. len_limit is still 0 if run ended before
  // set_limits, and is then replaced by a practically unlimited one.
  const int32_t start = w->list_start;
  const int32_t len_limit = w->len_limit > 0 ? w->len_limit : 2100000000;
  lu_mod2_work_free(env, &w->elim);
  lu_mod2_free(env, &w->matrix);
  mipcck_free_slot(env, &w->base);
  mipcck_free_slot(env, &w->found);
  delete w;
  // Selection among the cuts of this call.
  if (st == 0 && target->count > start) {
    CutSelectArgs args{};
    args.x = ctx->x;
    args.lb = ctx->lb;
    args.ub = ctx->ub;
    args.rel_violation = kCutTol;
    args.min_efficacy = viol_tol;
    args.ref_floor = -1e75;
    args.min_orthogonality = 0.2;
    args.dj = ctx->redcost;
    args.ncols = ctx->ncols;
    args.skip = start;
    args.row_limit = max_cuts;
    args.first_limit = max_cuts;
    args.nz_budget = max_nonzeros;
    args.support_limit = len_limit;
    st = mipcpool_selectcuts(env, target, &args);
  }
  int32_t added = 0;
  int64_t nz = 0;
  // Cuts of the private list move to the pool slot. Otherwise they stay in the caller's list, even
  // if a pool was given, and only the live ones added by this call are counted.
  if (st == 0 && pool != nullptr && own != nullptr) {
    st = mipcpool_addlisttoslot(env, pool, slot, own, &added, &nz);
  } else if (st == 0) {
    for (int32_t k = start; k < target->count; ++k) {
      CutRecord *r = nullptr;
      if (mipcpool_getcut(target, k, &r) != 0 || r == nullptr || !mipcpool_cutislive(r)) continue;
      ++added;
      nz += r->nnz;
    }
  }
  mipcpool_freecutlist(env, &own);
  if (cuts_out != nullptr) *cuts_out = added;
  if (nonzeros_out != nullptr) *nonzeros_out = nz;
  return st;
}
