// Row activity with outward rounding and the substitution of the
// aggregation forest.
#include "zelvo/presolve/predbagg.h"

#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/aggregat.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/predbagg_link.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

// Bounds the activity of rows and removes columns that are affine images of another column, x_j =
// scale * x_p + shift. Bound aggregation first applies the links already in the state's forest,
// then fills a fresh forest from the search's links, symmetric components and implication pairs
// and applies that as well. Applying a forest checks links against bounds, compresses them to
// roots, rewrites the affected rows, moves objective terms to the roots, records the eliminations
// and rebuilds both matrix copies. A successful pass uses the forest up, and a nonzero status
// stops the steps that follow.
const PredbaggLink *predbagg_link = nullptr;

namespace {
constexpr double kInf = 1e20;
constexpr double kDown = 0.9999999999999997;  // 1 - 3 * 2^-53
constexpr double kUp = 1.0000000000000002;    // 1 + 2^-52
}  // namespace

// Sums the least and greatest value each entry can add. An infinite bound is counted in min_inf or
// max_inf instead of being summed, so the finite part stays usable: 2x - y with x in [1, 3] and y
// in [0, 1e20] gives, up to rounding, min 2 with min_inf 1 and max 6 with max_inf 0. Columns with
// a count of zero or less are skipped unless col_counts is null, and an empty row yields zeros.
uint64_t rowactivity_compute(const double *lb, const double *ub, const int32_t *col_counts,
                             const int32_t *cols, const double *values, int32_t count,
                             RowActivity *out, DetClock *clock) {
  double mn = 0, mx = 0;
  int32_t ninf = 0, xinf = 0;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t j = cols[k];
    if (col_counts != nullptr && col_counts[j] <= 0) continue;
    const double a = values[k];
    // The factor depends on the sign so that the bound moves outward: an upper bound of 5 is
    // multiplied by kUp and one of -5 by kDown, and both end slightly higher. Using one factor for
    // both signs would narrow the box on one side.
    const double u = ub[j] > 0 ? ub[j] * kUp : ub[j] * kDown;
    const double l = lb[j] > 0 ? lb[j] * kDown : lb[j] * kUp;
    if (a > 0) {
      if (ub[j] < kInf) mx += a * u; else ++xinf;
      if (lb[j] > -kInf) mn += a * l; else ++ninf;
    } else {  // a NaN coefficient lands here as well
      if (lb[j] > -kInf) mx += a * l; else ++xinf;
      if (ub[j] < kInf) mn += a * u; else ++ninf;
    }
  }
  out->min = mn;
  out->max = mx;
  out->min_inf = ninf;
  out->max_inf = xinf;
  const uint64_t work = 4 * uint64_t(count > 0 ? count : 0);
  detclock_charge(clock, work);
  return work;
}

// Recomputes the activity from the row-wise entries and the current bounds instead of adjusting
// the stored figures, so nothing accumulated in them survives.
void rowactivity_refresh(PresolveState *ps, int32_t i, DetClock *clock) {
  const int64_t b = ps->row_start[i];
  rowactivity_compute(ps->lb, ps->ub, ps->col_count0, ps->row_colidx + b, ps->row_value + b,
                      int32_t(ps->row_end[i] - b), &ps->activity[i], clock);
}

// ---- Aggregation forest of the presolve state ------------------------------------

namespace {

bool continuous_type(const char *ctype, int32_t j) {
  return ctype == nullptr || ctype[j] == 'C' || ctype[j] == 'c';
}

// Protection bits that keep a column out of the forest substitution.
constexpr int32_t kForestLocks = 0x38FFF;

}  // namespace

// Sizes the forest by the state's present rows and columns. A source is optional, and its columns
// must exist in the state, which the caller checks before passing one.
int predbagg_init_forest(ZLVENV *env, PresolveState *ps, const AggForest *source) {
  int s = predbagg_link->mipdbagg_create(env, &ps->agg_forest, ps->nrows, ps->ncols, ps->col_capacity);
  if (s == 0 && source != nullptr) s = predbagg_link->mipdbagg_copy(env, ps->agg_forest, source);
  return s;
}

// Needs current row-wise entries, and a column-wise copy that still names the rows of each linked
// column. On a nonzero status some rows can already be rewritten while the column-wise copy is
// not, so the two copies may then disagree. *count receives the number of columns eliminated
// through links; columns that merely become fixed are not in it.
int predbagg_substitute_forest(ZLVENV *env, ZLVLP *lp, PresolveState *ps, int refresh,
                               int64_t *count) {
  if (count != nullptr) *count = 0;
  AggForest *f = ps->agg_forest;
  if (f == nullptr || f->links == 0) return 0;
  DetClock *clock = env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock();
  Allocator *a = env->allocator;
  const int32_t m = ps->nrows;
  // Columns beyond the forest's size have no parent entry; the row rewrite below treats them as
  // roots.
  const int32_t n = f->size < ps->ncols ? f->size : ps->ncols;
  int32_t *marks = static_cast<int32_t *>(zlvsys_calloc(a, size_t(m > 0 ? m : 1), sizeof(int32_t)));
  int32_t *rows = static_cast<int32_t *>(zlvsys_malloc(a, size_t(m > 0 ? m : 1) * sizeof(int32_t)));
  double *acc = static_cast<double *>(zlvsys_calloc(a, size_t(ps->ncols > 0 ? ps->ncols : 1), sizeof(double)));
  double *mag = static_cast<double *>(zlvsys_calloc(a, size_t(ps->ncols > 0 ? ps->ncols : 1), sizeof(double)));
  int status = marks && rows && acc && mag ? 0 : 1001;
  AggIndicatorIndex *ind_index = nullptr;
  // Values of the removed columns, where presolve fixed them.
  double *fixed_at = nullptr;
  // Fixed values are fetched only when this state is the one attached to lp. Without them a
  // removed column is marked -3 below.
  if (status == 0 && lp != nullptr && lp->presolve == ps) {
    fixed_at = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(ps->ncols > 0 ? ps->ncols : 1)));
    status = fixed_at == nullptr ? 1001 : preadv_fixed_values(env, lp, fixed_at);
  }
  // Codes in parent: 0 or more is the column linked to, -1 a column standing for itself, -2 a
  // column fixed at its shift, and -3 a removed column of unknown value.
  int32_t *parent = f->parent;
  double *scale = f->scale, *shift = f->shift;
  uint64_t work = 0;
  int64_t eliminated = 0;
  int32_t nrows_listed = 0;
  if (status == 0) {
    // Classify: a removed column is fixed at its fixed value when presolve
    // gave it one and dropped from links otherwise; links whose image of
    // the root's bounds leaves the column's bounds go.
    for (int32_t j = 0; j < n; ++j) {
      if (ps->col_count0[j] < 0) {
        if (fixed_at != nullptr && fixed_at[j] < 1e74) {
          parent[j] = -2;
          shift[j] = fixed_at[j];
        } else {
          parent[j] = -3;
        }
        continue;
      }
      const int32_t p = parent[j];
      if (p < 0) continue;
      // Once j is gone only the root's bounds restrict it, so they must imply j's own. With x_j =
      // 2 x_p + 1 and x_p in [0, 3] the image is [1, 7]: bounds [0, 7] on x_j keep the link, [0,
      // 6] drop it. The slack of 1e-10 applies when both columns are continuous or no types exist;
      // otherwise the test is exact.
      const double t = ps->ctype == nullptr || (continuous_type(ps->ctype, j) && continuous_type(ps->ctype, p)) ? 1e-10 : 0.0;
      const double sa = scale[j], sb = shift[j];
      const double lp = ps->lb[p], up = ps->ub[p], lj = ps->lb[j], uj = ps->ub[j];
      bool ok;
      if (sa > 0) {
        ok = ((up < 1e20 && sa * up + sb - t <= uj) || (up >= 1e20 && uj >= 1e20)) &&
             ((lp > -1e20 && lj <= sa * lp + sb + t) || (lp <= -1e20 && lj <= -1e20));
      } else {
        // A negative scale swaps the ends: the root's lower bound gives the image's upper end. An
        // infinite end is accepted only where j's matching bound is infinite too.
        ok = ((lp > -1e20 && sa * lp + sb - t <= uj) || (lp <= -1e20 && uj >= 1e20)) &&
             ((up < 1e20 && lj <= sa * up + sb + t) || (up >= 1e20 && lj <= -1e20));
      }
      if (!ok) parent[j] = -1;
    }
    work += 4 * uint64_t(n);
    // Compress paths until a sweep changes nothing.
    for (bool changed = true; changed;) {
      changed = false;
      for (int32_t j = 0; j < n; ++j) {
        const int32_t p = parent[j];
        if (p < 0) continue;
        const int32_t pp = parent[p];
        if (pp == -3) {
          parent[j] = -1;
          changed = true;
        } else if (pp == -2) {
          // A fixed parent fixes the child too: with x_j = 2 x_p + 1 and x_p fixed at 4, the shift
          // of j becomes 9.
          parent[j] = -2;
          shift[j] = scale[j] * shift[p] + shift[j];
          changed = true;
        } else if (pp >= 0) {
          parent[j] = pp;
          // The shift comes before the scale because it needs j's old scale. With x_j = 2 x_p + 1
          // and x_p = 3 x_r + 4, the shift becomes 2 * 4 + 1 = 9 and then the scale 6, so x_j = 6
          // x_r + 9.
          shift[j] = scale[j] * shift[p] + shift[j];
          scale[j] = scale[j] * scale[p];
          changed = true;
        }
      }
      work += uint64_t(n);
    }
    // Protected columns keep their place; the rows of the others are
    // listed for rewriting.
    for (int32_t j = 0; j < n; ++j) {
      const int32_t p = parent[j];
      if (p < 0) continue;
      // A lock on either end cancels the link. After compression a linked column is nobody's
      // parent, so dropping its link disturbs no other.
      if (ps->col_lock != nullptr && ((ps->col_lock[j] | ps->col_lock[p]) & kForestLocks) != 0) {
        parent[j] = -1;
        continue;
      }
      for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
        const int32_t i = ps->col_rowidx[k];
        if (i >= 0 && ps->row_count[i] > 0 && !marks[i]) {
          // The mark lists a row once even if it holds several linked columns, which keeps rows
          // within its m entries.
          marks[i] = 1;
          rows[nrows_listed++] = i;
        }
      }
      work += uint64_t(ps->col_end[j] - ps->col_start[j]);
    }
    // Rewrite the listed rows.
    for (int32_t t = 0; t < nrows_listed && status == 0; ++t) {
      const int32_t i = rows[t];
      const int64_t b = ps->row_start[i], e = ps->row_end[i];
      double h = ps->rhs[i], I = 1;
      // The row is rewritten in place: at most one index is written per entry read, so w never
      // overtakes k. With x_j = 2 x_r + 1, the row 3 x_j + 2 x_r <= 10 becomes 8 x_r <= 7.
      int64_t w = b;
      for (int64_t k = b; k < e; ++k) {
        const int32_t c = ps->row_colidx[k];
        const double v = ps->row_value[k];
        if (ps->col_count0[c] <= 0) continue;
        if (std::fabs(v) > I) I = std::fabs(v);
        // Columns marked fixed (-2) also have a negative parent and keep their entry; their value
        // reaches the row through the bounds set further down.
        const int32_t q = c < n ? parent[c] : -1;
        if (q < 0) {
          // A zero sum stands for "not listed yet". If a sum cancels to zero midway and the column
          // comes up again, it is listed twice, which does no harm: the next loop takes the sum at
          // the first listing and finds zero at the second.
          if (acc[c] == 0.0) ps->row_colidx[w++] = c;
          acc[c] += v;
          if (std::fabs(v) > mag[c]) mag[c] = std::fabs(v);
        } else {
          if (acc[q] == 0.0) ps->row_colidx[w++] = q;
          acc[q] += scale[c] * v;
          h -= shift[c] * v;
        }
      }
      int64_t kept = b;
      double J = 0;
      for (int64_t k = b; k < w; ++k) {
        const int32_t c = ps->row_colidx[k];
        const double v = acc[c];
        const double thr = (mag[c] > 1 ? mag[c] : 1.0) * 1e-12;
        // Clearing here returns acc and mag to all zeros for the next row without a sweep over all
        // columns.
        acc[c] = 0;
        mag[c] = 0;
        if (!(std::fabs(v) > thr)) continue;
        ps->row_colidx[kept] = c;
        ps->row_value[kept] = v;
        ++kept;
        if (std::fabs(v) > J) J = std::fabs(v);
      }
      // Only a right-hand side that the substitution changed is snapped to zero; an untouched tiny
      // value stays as it was.
      if (!(h == ps->rhs[i] || std::fabs(h) > 1e-12)) h = 0;
      ps->rhs[i] = h;
      // What survives is taken as cancellation residue when its largest coefficient is under 1e-9
      // of the old largest, counted as at least 1. A row that held 1000 is emptied if nothing
      // above 1e-6 remains.
      if (J < I * 1e-9) kept = b;
      work += 3 * uint64_t(e - b);
      if (kept == b) {
        // An empty row reads 0 against h: 'G' fails for h above the tolerance, 'L' for h below its
        // negative, and other senses are held to both. A failing row ends the pass with 1117, a
        // satisfied one is removed.
        const double tol = 100 * ps->feas_tol;
        const char s = ps->sense[i];
        const bool bad = s == 'G' ? h > tol : s == 'L' ? h < -tol : (h < -tol || h > tol);
        ps->row_end[i] = b;
        if (bad) {
          status = 1117;
          break;
        }
        presolve_note_row_removed(ps, i);
        ps->row_count[i] = -1;
        ++ps->rows_removed;
        continue;
      }
      ps->row_count[i] = int32_t(kept - b);
      ps->row_end[i] = kept;
      // Without refresh the integer count and activity of the rewritten rows keep their old
      // values, and the caller has to renew them.
      if (refresh) {
        if (ps->row_int_count != nullptr) {
          int32_t nonc = 0;
          for (int64_t k = b; k < kept; ++k)
            if (!continuous_type(ps->ctype, ps->row_colidx[k])) ++nonc;
          ps->row_int_count[i] = nonc;
        }
        rowactivity_compute(ps->lb, ps->ub, ps->col_count0, ps->row_colidx + b,
                            ps->row_value + b, int32_t(kept - b), &ps->activity[i], clock);
      }
    }
  }
  // Eliminate the linked columns and fix those with fixed roots.
  if (status == 0) {
    for (int32_t j = 0; j < n && status == 0; ++j) {
      if (ps->col_count0[j] < 0) continue;
      const int32_t p = parent[j];
      bool fixed = false;
      if (p == -2) {
        // A column with a fixed root is not removed here; it stays in the matrix with equal
        // bounds.
        ps->lb[j] = ps->ub[j] = shift[j];
        fixed = true;
      } else if (p >= 0) {
        // Substituting into the objective splits j's cost: a cost of 5 with x_j = 2 x_p + 1 adds
        // 10 to the root's cost and 5 to the offset.
        ps->obj[p] += scale[j] * ps->obj[j];
        ps->obj_offset += shift[j] * ps->obj[j];
        ps->col_count0[j] = -1;
        ++ps->cols_removed;
        const int32_t cj = ps->col_code[j], cp = ps->col_code[p];
        // A code of -5 on either column wins, then -8 on either, and otherwise j gets -4. The
        // root's own code is left alone.
        if (cj != -5) ps->col_code[j] = cp == -5 ? -5 : cj == -8 ? -8 : cp == -8 ? -8 : -4;
        AuxReductionRecord *r = nullptr;
        // The record holds shift, root and scale, which is enough to compute x_j from x_p. It
        // names a root that this pass keeps, so the records of one pass do not depend on each
        // other.
        status = preutil_link_aux_reduction(env, ps, 1, &r);
        if (status == 0) {
          r->column = j;
          r->count = 1;
          r->value = shift[j];
          r->indices[0] = p;
          r->values[0] = scale[j];
          ++eliminated;
        }
        // Indicator items naming j: x_j - a x_p = b.
        if (status == 0 && ps->ind_copy != nullptr)
          aggregat_substitute_indicators(env, static_cast<IndicatorSet *>(ps->ind_copy), ps->ncols,
                                         ps->col_lock, ps->ctype, j, 1.0, -scale[j], shift[j],
                                         p, &ind_index);
      }
      parent[j] = -1;
      presolve_mark_changed(ps, j, 1, fixed ? 0 : 1, clock);
    }
  }
  // Rebuild both copies when something was eliminated.
  if (status == 0 && eliminated > 0) {
    // The substitution was written to the row-wise copy alone, so columns must be derived from
    // rows first. Transposing the other way first would bring back the old entries.
    preutil_drop_dead_row_entries(ps);
    preutil_transpose(ps->ncols, m, ps->col_count0, ps->row_start, ps->row_end, ps->row_colidx,
                      0.0, ps->row_value, ps->col_start, ps->col_end, ps->col_rowidx,
                      ps->col_value, clock);
    for (int32_t j = 0; j < ps->ncols; ++j)
      ps->col_count[j] = int32_t(ps->col_end[j] - ps->col_start[j]);
    preutil_transpose(m, ps->ncols, ps->row_count, ps->col_start, ps->col_end, ps->col_rowidx,
                      0.0, ps->col_value, ps->row_start, ps->row_end, ps->row_colidx,
                      ps->row_value, clock);
  }
  // A later call returns at once until the forest is given new links.
  f->links = 0;
  aggregat_free_indicator_index(env, &ind_index);
  if (marks) zlvsys_free(a, &marks);
  if (rows) zlvsys_free(a, &rows);
  if (acc) zlvsys_free(a, &acc);
  if (mag) zlvsys_free(a, &mag);
  if (fixed_at) zlvsys_free(a, &fixed_at);
  detclock_charge(clock, work);
  if (count != nullptr) *count = eliminated;
  return status;
}

namespace {

// Columns x that a binary z switches between their two bounds (z = 1 gives
// x >= ub and z = 0 gives x <= lb, or the reverse) by the search's
// implication table are linked x = lb + (ub - lb) z (x = ub - (ub - lb) z).
// marks holds one zeroed entry per column of the state.
void implication_pairs(ZLVENV *env, PresolveState *ps, const ImplicationTable *impl, int32_t *marks) {
  const int32_t ni = predbagg_link->predbagg_implication_columns(impl);
  // Both x and z index the state and the table, so the smaller width limits them.
  const int32_t N = ni < ps->ncols ? ni : ps->ncols;
  const char *ct = ps->ctype;
  auto locked = [&](int32_t j) { return ps->col_lock != nullptr && (ps->col_lock[j] & kForestLocks) != 0; };
  auto binary = [&](int32_t j) { return ct != nullptr && (ct[j] == 'B' || ct[j] == 'b'); };
  uint64_t work = 0;
  int32_t z = 0, v = 0, tg = 0;
  char sense = 0;
  double b = 0;
  for (int32_t x = 0; x < N; ++x) {
    ++work;
    if (binary(x) || ps->col_count0[x] <= 0 || locked(x)) continue;
    const double lb = ps->lb[x], ub = ps->ub[x];
    // An infinite bound would give the link an infinite scale or shift.
    if (!(ub - lb >= 1e-10) || lb <= -kInf || ub >= kInf) continue;
    for (int64_t e = predbagg_link->mipimpl_find(impl, x, 1, &z, &v, &tg, &sense, &b); e >= 0;
         e = predbagg_link->mipimpl_next_by_target(impl, e, &z, &v, &tg, &sense, &b)) {
      ++work;
      if (tg != x || sense != 'L' || !(std::fabs(b - ub) < 1e-10) || z < 0 || z >= N) continue;
      // Only a binary z takes just the two values the link maps to the bounds.
      if (marks[z] != 0 || !binary(z) || ps->col_count0[z] <= 0 || locked(z)) continue;
      // The mark remembers which value of z forces x up to ub: -1 for z = 1, 1 for z = 0. The
      // first usable implication of a z decides.
      marks[z] = v == 0 ? 1 : -1;
    }
    int32_t with = -1;
    for (int64_t e = predbagg_link->mipimpl_find(impl, x, 0, &z, &v, &tg, &sense, &b); e >= 0;
         e = predbagg_link->mipimpl_next_by_target(impl, e, &z, &v, &tg, &sense, &b)) {
      ++work;
      if (tg != x || sense != 'U' || !(std::fabs(b - lb) < 1e-10) || z < 0 || z >= N) continue;
      // The value forcing x down must be the opposite one. For x in [2, 5], z = 1 giving x >= 5
      // and z = 0 giving x <= 2 yields x = 2 + 3z; the reverse yields x = 5 - 3z. The search stops
      // at the first match, so x gets at most one link.
      if ((v == 0 && marks[z] < 0) || (v != 0 && marks[z] > 0)) {
        with = z;
        break;
      }
    }
    if (with >= 0) {
      if (marks[with] < 0)
        predbagg_link->mipdbagg_add_relation(env, ps->agg_forest, ct, x, with, ps->lb, ub - lb, lb, ps->ub,
                                             nullptr, nullptr, nullptr);
      else
        predbagg_link->mipdbagg_add_relation(env, ps->agg_forest, ct, x, with, ps->lb, lb - ub, ub, ps->ub,
                                             nullptr, nullptr, nullptr);
    }
    // Walks the first list again to clear its marks, since the next x relies on finding them zero.
    for (int64_t e = predbagg_link->mipimpl_find(impl, x, 1, &z, &v, &tg, &sense, &b); e >= 0;
         e = predbagg_link->mipimpl_next_by_target(impl, e, &z, &v, &tg, &sense, &b)) {
      ++work;
      if (z >= 0 && z < N) marks[z] = 0;
    }
  }
  detclock_charge(detmt_env_clock(env), work);
}

}  // namespace

// With detect at zero only forest links are used; symmetric components and implication pairs are
// left out.
int predbagg_bound_aggregation(ZLVENV *env, ZLVLP *lp, PresolveState *ps, int detect, int refresh,
                               int64_t *count) {
  int64_t total = 0;
  int s = predbagg_substitute_forest(env, lp, ps, refresh, &total);
  // Links the MIP search holds, the symmetric components of the problem's
  // symmetry record and the implication pairs of the search's implication
  // table go through a fresh forest.
  const AggForest *links = predbagg_link->predbagg_search_links(lp);
  // A search forest wider than the state would link columns the state
  // does not have.
  const bool take_links = predbagg_link->mipdbagg_count(links) > 0 && links->size <= ps->ncols;
  const bool components = detect != 0 && lp != nullptr && lp->mipdata != nullptr &&
                          predbagg_link->mipsymm_mipdata_has_generators(lp->mipdata);
  const ImplicationTable *impl = predbagg_link->predbagg_search_implications(lp);
  const bool pairs = detect != 0 && impl != nullptr && ps->col_count0 != nullptr && ps->lb != nullptr &&
                     ps->ub != nullptr;
  // The state's own forest has to be applied before this point, because a new one now takes its
  // place in the state.
  if (s == 0 && (take_links || components || pairs)) {
    s = predbagg_init_forest(env, ps, take_links ? links : nullptr);
    if (s != 0) s = 1001;
    int64_t made = 0;
    if (s == 0 && components) s = predbagg_link->predbagg_symmetric_components(env, lp, ps, &made);
    // Bit 0x100 of mask3 switches the implication pairs off while the other sources still apply.
    if (s == 0 && pairs && (ps->mask3 & 0x100) == 0 && predbagg_link->mipimpl_count(impl) > 0 && ps->ncols > 0) {
      auto *marks = static_cast<int32_t *>(zlvsys_calloc(env->allocator, size_t(ps->ncols), sizeof(int32_t)));
      if (marks == nullptr) {
        s = 1001;
      } else {
        implication_pairs(env, ps, impl, marks);
        zlvsys_free(env->allocator, &marks);
      }
    }
    // The sources may have produced no link at all, in which case the second pass is skipped.
    if (s == 0 && ps->agg_forest->links > 0) {
      int64_t more = 0;
      s = predbagg_substitute_forest(env, lp, ps, refresh, &more);
      total += more;
    }
  }
  // Written on failure as well, with the eliminations counted up to then.
  if (count != nullptr) *count = total;
  return s;
}
