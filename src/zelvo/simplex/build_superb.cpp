// Primal superbasis from primal values: measure the stored values, rank
// the columns as basis candidates, factorise a basis from them under
// condition control, and choose by a threshold search which nonbasic
// columns stay between their bounds (status 3, in the primal superbasic
// list) so that the basic solution is as feasible as possible. Also the
// per-column measures the dual counterpart shares.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/build_core.h"
#include "zelvo/simplex/perturb.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/superbas.h"

namespace {

// Bounds at or beyond this magnitude count as absent. The tests below are strict, so a lower bound
// of exactly -1e20 is already infinite.
constexpr double kInf = 1e20;

bool finite_lb(double l) { return l > -kInf; }
bool finite_ub(double u) { return u < kInf; }

// Row of a range or unit column j (>= n), -1 when it has none.
int32_t row_of(const LpData *d, int32_t j) {
  // Columns from cols up to wcols are range columns and those from wcols on are unit columns; the
  // two kinds find their row by different lookups.
  return j < d->wcols ? buildcore_range_row(d, j) : buildcore_unit_row(d, j);
}

bool fixed(const ZLVLP *lp, int32_t j) { return buildcore_fixed(lp, j); }

}  // namespace

// Distance of column j's stored value to its nearer bound. The absolute value turns a violation
// into a distance too: with bounds 0 and 10, a value of 12 gives min(12, -2) = -2 and so 2. With
// one bound infinite the finite side wins the minimum. Unit columns are measured from zero.
double buildcore_distance(const ZLVLP *lp, int32_t j, bool sc) {
  const LpData *d = lp->lpdata;
  const double v = buildcore_value(lp, j);
  if (j < d->wcols) {
    const double l = d->lb[j], u = d->ub[j];
    double t;
    if (!finite_lb(l) && !finite_ub(u))
      t = 1e20;
    else if (fixed(lp, j))
      t = 0.0;
    else
      t = std::fabs(std::min(v - l, u - v));
    // Scaled like any other distance, a free column's 1e20 too.
    if (sc) {
      // Structural columns scale by their column factor, range columns by the factor of their row.
      // The direction is the opposite of the one in buildcore_rcmag, so the product of distance
      // and reduced cost is the same scaled or unscaled.
      if (j < d->cols) {
        t /= d->act_colscale[j];
      } else {
        const int32_t r = row_of(d, j);
        if (r >= 0) t *= d->act_rowscale[r];
      }
    }
    return t;
  }
  double t = std::fabs(v);
  const int32_t r = row_of(d, j);
  if (sc && r >= 0) t *= d->act_rowscale[r];
  return t;
}

// Magnitude of the reduced cost of column j. Only structural columns have a stored one; for a
// range column it is worked out from the row dual and the single coefficient, for a unit column it
// is the row dual itself. Needs dj and pi to be present, which callers check first.
double buildcore_rcmag(const ZLVLP *lp, int32_t j, bool sc) {
  const LpData *d = lp->lpdata;
  const BasisRecord *b = lp->basis;
  if (fixed(lp, j)) return 0.0;
  if (j < d->cols) {
    const double t = std::fabs(b->dj[j]);
    return sc ? t * d->act_colscale[j] : t;
  }
  const int32_t r = row_of(d, j);
  if (r < 0) return 0.0;
  double t;
  if (j < d->wcols)
    t = std::fabs(d->matval[d->matbeg[j]] * b->pi[r]);
  else
    t = std::fabs(b->pi[r]);
  return sc ? t / d->act_rowscale[r] : t;
}

namespace {

// Classification threshold values without duals: the bound distance (a
// free structural column by its magnitude), scaled per column kind.
void plain_thresholds(const ZLVLP *lp, double *V, bool sc) {
  const LpData *d = lp->lpdata;
  for (int32_t j = 0; j < d->icols; ++j) {
    const double v = buildcore_value(lp, j);
    double t;
    if (j < d->wcols) {
      const double l = d->lb[j], u = d->ub[j];
      if (fixed(lp, j))
        t = 0.0;
      else if (!finite_lb(l) && !finite_ub(u))
        t = std::fabs(v);
      else
        t = std::fabs(std::min(v - l, u - v));
      if (sc) t /= d->act_colscale[j];
    } else {
      t = std::fabs(v);
      const int32_t r = row_of(d, j);
      if (sc && r >= 0) t *= d->act_rowscale[r];
    }
    V[j] = t;
  }
}

}  // namespace

// ---- Shared helpers --------------------------------------------------------------------

double buildcore_param(ZLVENV *env, int id, double fallback) { return zlvparams_dbl_or(env, id, fallback); }

bool buildcore_fixed(const ZLVLP *lp, int32_t j) {
  return j < lp->lpdata->wcols && buildcore_kind(lp, j) == 2;
}

// Single point of access to primal values. A range or unit column has no entry in x and takes the
// value stored for its row, or 0 when it has no row. The basis record must hold x and rowval.
double buildcore_value(const ZLVLP *lp, int32_t j) {
  const LpData *d = lp->lpdata;
  const BasisRecord *b = lp->basis;
  if (j < d->cols) return b->x[j];
  const int32_t r = row_of(d, j);
  return r >= 0 ? b->rowval[r] : 0.0;
}

// Sets the growth mode to 0 and returns the previous one for buildcore_adaptive_restore. A return
// of 1 can also mean that no factor record could be made; the restore then does nothing as long as
// the factor is still null.
int32_t buildcore_adaptive_off(ZLVENV *env, ZLVLP *lp) {
  if (lp->factor == nullptr && lu_ensure_factor(env, lp) != 0) return 1;
  const int32_t saved = lp->factor->growth_mode;
  lp->factor->growth_mode = 0;
  return saved;
}

void buildcore_adaptive_restore(ZLVLP *lp, int32_t saved) {
  if (lp->factor != nullptr) lp->factor->growth_mode = saved;
}

// One zeroed block holds all seven arrays, so block is the only pointer to free. The sizes summed
// here and the pieces carved below must agree in type, length and number. W leaves room for one
// artificial per row beyond the icols columns.
int buildcore_superb_alloc(ZLVENV *env, const LpData *d, SuperbScratch *s) {
  const int64_t W = int64_t(d->icols) + d->rows + 1, m = int64_t(d->rows) + 1;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 7, sizeof(int32_t), W, sizeof(int32_t), W, sizeof(int32_t), W,
                       sizeof(double), W, sizeof(double), W, sizeof(double), m, sizeof(double), m))
    return 1001;
  char *p = static_cast<char *>(zlvsys_calloc(env->allocator, 1, bytes));
  if (p == nullptr) return 1001;
  s->block = p;
  s->lista = reinterpret_cast<int32_t *>(zlvsys_carve(&p, sizeof(int32_t), W));
  s->listb = reinterpret_cast<int32_t *>(zlvsys_carve(&p, sizeof(int32_t), W));
  s->mark = reinterpret_cast<int32_t *>(zlvsys_carve(&p, sizeof(int32_t), W));
  s->dist = reinterpret_cast<double *>(zlvsys_carve(&p, sizeof(double), W));
  s->rcmag = reinterpret_cast<double *>(zlvsys_carve(&p, sizeof(double), W));
  s->rowslack = reinterpret_cast<double *>(zlvsys_carve(&p, sizeof(double), m));
  s->rowdual = reinterpret_cast<double *>(zlvsys_carve(&p, sizeof(double), m));
  return 0;
}

void buildcore_superb_free(ZLVENV *env, SuperbScratch *s) { zlvsys_free(env->allocator, &s->block); }

// Splits the columns by how far the value is from a bound relative to the reduced cost. With pt =
// dt = 1e-8, distance 0.5 and reduced cost 0 give about 5e7 and land in lista; distance 1e-8 and
// reduced cost 0 give 2 and land in listb; two zeros give 1 and are dropped. Positive pt and dt
// keep the divisions defined. On return dist and rowslack hold ratios, no longer distances.
void buildcore_rank_by_ratio(const ZLVLP *lp, SuperbScratch *sc, double pt, double dt,
                             int32_t *na, int32_t *nb) {
  const LpData *d = lp->lpdata;
  for (int32_t j = 0; j < d->icols; ++j) {
    const double dist = sc->dist[j];
    const double q = (pt + dist) / (sc->rcmag[j] + dt);
    sc->dist[j] = q;
    if (q <= 1.5) continue;
    if (dist > pt)
      sc->lista[(*na)++] = j;
    else
      sc->listb[(*nb)++] = j;
  }
  for (int32_t i = 0; i < d->rows; ++i)
    sc->rowslack[i] = (pt + sc->rowslack[i]) / (sc->rowdual[i] + dt);
}

// Returns in *resid the sum of absolute row residuals and in *viol the sum of bound violations,
// both in unscaled terms. If the work array cannot be allocated, both stay 0 and 1001 is returned,
// so the status must be checked before the sums are used.
int build_primal_residuals(ZLVENV *env, ZLVLP *lp, double *resid, double *viol) {
  const LpData *d = lp->lpdata;
  const BasisRecord *b = lp->basis;
  const int32_t m = d->rows, n = d->cols, E = d->wcols;
  *resid = 0.0;
  *viol = 0.0;
  double *r = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * (size_t(m) + 1)));
  if (r == nullptr) return 1001;
  // The stored row value of an 'L' row is what is left up to the right-hand side, that of a 'G'
  // row the excess over it. An 'L' row with right-hand side 10, activity 6 and row value 4 ends at
  // 10 - 4 - 6 = 0. Range rows get their row value through the range column in the loop below.
  for (int32_t i = 0; i < m; ++i) {
    r[i] = d->rhs[i];
    if (d->sense[i] == 'L')
      r[i] -= b->rowval[i];
    else if (d->sense[i] == 'G')
      r[i] += b->rowval[i];
  }
  uint64_t work = 2 * uint64_t(m);
  // Every column takes part in the residual, fixed ones at their values
  // too: leaving them out would count a satisfied row as violated.
  for (int32_t j = 0; j < E; ++j) {
    const double v = buildcore_value(lp, j);
    if (v == 0.0) continue;
    SparseVec col;
    sparse_get_column(lp, j, &col);
    for (int32_t e = 0; e < col.count; ++e) r[col.indices[e]] -= col.values[e] * v;
    work += 2 * uint64_t(col.count);
  }
  double sum = 0.0;
  for (int32_t i = 0; i < m; ++i) sum += std::fabs(r[i]);
  double v = 0.0;
  for (int32_t j = 0; j < E; ++j) {
    if (fixed(lp, j)) continue;
    const double x = buildcore_value(lp, j);
    if (x < d->lb[j])
      v += d->lb[j] - x;
    else if (x > d->ub[j])
      v += x - d->ub[j];
  }
  (void)n;
  // Row values of 'L' and 'G' rows must not be negative. Range rows are left out because the loop
  // above has already held their row value against the bounds of the range column.
  for (int32_t i = 0; i < m; ++i)
    if (d->sense[i] != 'R' && d->sense[i] != 'E' && b->rowval[i] < 0.0) v -= b->rowval[i];
  zlvsys_free(env->allocator, &r);
  *resid = sum;
  *viol = v;
  detclock_charge(detmt_env_clock(env), work + 2 * uint64_t(E));
  return 0;
}

// Output arrays passed as null are skipped. Where the basis record lacks primal or dual values the
// matching measures become 0 instead of failing, so a caller that needs to tell the cases apart
// has to test for the values itself.
void build_bound_distances(ZLVLP *lp, double *rowslack, double *rowdual, double *dist,
                           double *rcmag, DetClock *clock) {
  const LpData *d = lp->lpdata;
  const BasisRecord *b = lp->basis;
  const bool sc = ouris_is_scaled(lp) != 0;
  const bool duals = b->dj != nullptr && b->pi != nullptr;
  const bool primal = b->x != nullptr && b->rowval != nullptr;
  const int32_t m = d->rows, N = d->icols;
  for (int32_t i = 0; i < m; ++i) {
    if (rowslack != nullptr) {
      const double t = primal ? std::fabs(b->rowval[i]) : 0.0;
      rowslack[i] = sc ? t * d->act_rowscale[i] : t;
    }
    if (rowdual != nullptr) {
      const double t = duals ? std::fabs(b->pi[i]) : 0.0;
      rowdual[i] = sc ? t / d->act_rowscale[i] : t;
    }
  }
  for (int32_t j = 0; j < N; ++j) {
    if (dist != nullptr) dist[j] = primal ? buildcore_distance(lp, j, sc) : 0.0;
    if (rcmag != nullptr) rcmag[j] = duals ? buildcore_rcmag(lp, j, sc) : 0.0;
  }
  buildcore_charge(clock, 4 * uint64_t(N) + 2 * uint64_t(m));
}

// Distance over reduced cost, the threshold values used when duals exist. Both measures are read
// straight from the basis record, so primal and dual values must be there.
void build_primal_dual_ratios(ZLVLP *lp, double *ratios, DetClock *clock) {
  const LpData *d = lp->lpdata;
  const bool sc = ouris_is_scaled(lp) != 0;
  for (int32_t j = 0; j < d->icols; ++j) {
    if (fixed(lp, j)) {
      ratios[j] = 0.0;
      continue;
    }
    const double t = buildcore_distance(lp, j, sc), c = buildcore_rcmag(lp, j, sc);
    // Zero distance is tested first, so a column at its bound gets 0 even with a zero reduced
    // cost. Distance 2 and reduced cost 0.1 give 20: not above a threshold of 100, but above 10.
    ratios[j] = t == 0.0 ? 0.0 : (c == 0.0 ? 1e75 : t / c);
  }
  buildcore_charge(clock, 4 * uint64_t(d->icols));
}

// Gives each nonbasic column status 0 (lower bound), 2 (upper bound) or 3 (between bounds), then
// recomputes the basic values and reports *feas as 2 when feasible, 1 when not. Statuses are
// derived afresh from the stored values, so it can be called repeatedly with other thresholds on
// the same basis.
int build_classify_primal(ZLVENV *env, ZLVLP *lp, int32_t *feas, double *infeas,
                          const double *values, double threshold) {
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  int32_t *stat = solution_colstat(s);
  const int32_t E = d->wcols, N = d->icols;
  DetClock *clock = detmt_env_clock(env);
  const double ftol = lp->primal != nullptr ? lp->primal->work_feas_tol
                                            : buildcore_param(env, ZLV_PARAM_EPRHS, 1e-6);
  for (int32_t j = 0; j < N; ++j) {
    if (stat[j] == 1) continue;
    const double v = buildcore_value(lp, j);
    if (j < E) {
      if (fixed(lp, j)) {
        stat[j] = 0;
        continue;
      }
      const double l = d->lb[j], u = d->ub[j];
      // With bounds 0 and 10 and value 9, e = 1 and f = 9, so D = 1. The column becomes superbasic
      // if its entry in values exceeds the threshold, and otherwise goes to the upper bound, the
      // nearer one.
      const double e = u - v, f = v - l;
      double D;
      if (e > f && finite_lb(l))
        D = f;
      else if (e <= f && finite_ub(u))
        D = e;
      else
        D = std::fabs(v);
      const bool free_col = !finite_lb(l) && !finite_ub(u);
      if (free_col || (values[j] > threshold && D > ftol))
        stat[j] = 3;
      else if (finite_ub(u) && (!finite_lb(l) || e <= f))
        stat[j] = 2;
      else
        stat[j] = 0;
    } else {
      // The sign counts here: a unit column with a negative value goes to zero and never becomes
      // superbasic.
      stat[j] = values[j] > threshold && v > ftol ? 3 : 0;
    }
  }
  // The superbasic list has to match the new statuses before the basic values are computed. The
  // right-hand side is built in the basic value array and solved in place, and the two feasibility
  // calls come after that.
  int st = build_primal_superbasic_list(env, lp);
  if (st != 0) return st;
  double *x = solution_basicval(s);
  poptutil_nonbasic_rhs(lp, x, clock);
  buildcore_ftran(lp, x, x, clock);
  *feas = poptutil_is_primal_feasible(ftol, lp, clock) ? 2 : 1;
  *infeas = poptutil_primal_infeasibility(lp, 1, 1, clock);
  buildcore_charge(clock, 2 * uint64_t(N));
  return 0;
}

int build_slack_basis(ZLVENV *env, ZLVLP *lp, int32_t *stat, int32_t *head) {
  LpData *d = lp->lpdata;
  const int32_t m = d->rows, E = d->wcols;
  for (int32_t j = 0; j < d->icols_art; ++j) stat[j] = 0;
  simputil_drop_artificials(lp);
  // Unit columns are handed out in sequence to 'L' and 'G' rows, which relies on their being
  // stored in row order. With wcols 5, icols 7 and senses L, E, G, the head becomes 5, an
  // artificial, 6.
  int32_t next = E;
  for (int32_t i = 0; i < m; ++i) {
    if ((d->sense[i] == 'L' || d->sense[i] == 'G') && next < d->icols) {
      head[i] = next++;
    } else {
      const int32_t a = simputil_add_artificial(lp, i);
      if (a < 0) return 1001;
      head[i] = a;
    }
  }
  double t, q;
  buildcore_thresholds(lp, &t, &q);
  const int st = buildcore_factorize(env, lp, &t, nullptr, q);
  if (st != 0) return st;
  // Columns are marked basic only once the factorisation has succeeded; the earlier error returns
  // leave the statuses cleared.
  for (int32_t i = 0; i < m; ++i) stat[head[i]] = 1;
  detclock_charge(detmt_env_clock(env), 3 * uint64_t(m));
  return 0;
}

namespace {

// Threshold search of the primal classification from T0 down by factors
// of 10; keeps the best infeasibility and its threshold. *improved_last
// tells whether the last classification set the best.
int primal_search(ZLVENV *env, ZLVLP *lp, const double *V, double T0, double R, double Vs,
                  double *best, double *remembered, bool *improved_last) {
  double T = T0;
  for (;;) {
    int32_t F = 1;
    double K = 0.0;
    const int st = build_classify_primal(env, lp, &F, &K, V, T);
    if (st != 0) return st;
    *improved_last = K < *best;
    // The comparison is strict, so on a tie the earlier and larger threshold is kept, which leaves
    // no more columns between their bounds than the smaller one would.
    if (K < *best) {
      *best = K;
      *remembered = T;
    }
    // The search goes on only while the point is infeasible by more than 0.001 and by more than
    // the smaller of R and Vs. From 100 it tries at most eight thresholds, down to 1e-5; from 1e-4
    // at most two.
    T /= 10.0;
    // T steps down through powers of ten, and the repeated division lands
    // a rounding error above 1e-6 (1e-4 / 10 / 10 is 1.0000000000000002e-6):
    // the margin keeps 1e-6 itself out of the search.
    if (!(F == 1 && (K > R || K > Vs) && K > 0.001 && T > 1.5e-6)) break;
  }
  return 0;
}

int primal_superbasis(ZLVENV *env, ZLVLP *lp, int32_t *stat, int32_t *head, SuperbScratch *sc,
                      double **thresholds) {
  LpData *d = lp->lpdata;
  const int32_t m = d->rows, N = d->icols;
  DetClock *clock = detmt_env_clock(env);
  const double epopt = buildcore_param(env, ZLV_PARAM_EPOPT, 1e-6);
  const double eprhs = buildcore_param(env, ZLV_PARAM_EPRHS, 1e-6);
  double R = 0.0, V = 0.0;
  int st = build_primal_residuals(env, lp, &R, &V);
  if (st != 0) return st;
  // The factorisation tolerance is never tighter than the errors already present in the stored
  // point.
  const double tol = std::max({epopt, eprhs, R, V});
  simputil_drop_artificials(lp);
  const bool duals = ouris_has_basis_values(lp) != 0;
  build_bound_distances(lp, sc->rowslack, duals ? sc->rowdual : nullptr, sc->dist,
                        duals ? sc->rcmag : nullptr, clock);
  // Kept between 1e-10 and 1e-8: an exact point with R = 0 gives 1e-10, while R = 3e-9 with V =
  // 1e-7 gives 3e-9. The lower limit keeps the ratios from dividing by zero.
  const double pt = std::max(1e-10, std::min({R, V, eprhs, 1e-8}));
  double dt = std::max(1e-10, std::min(epopt, 1e-8));
  if (duals) {
    double Rd = 0.0, Vd = 0.0;
    build_dual_residuals(lp, &Rd, &Vd, clock);
    dt = std::max(1e-10, std::min({epopt, 1e-8, std::max(Rd, Vd)}));
  }
  for (int32_t j = 0; j < d->icols_art; ++j) stat[j] = 0;
  int32_t na = 0, nb = 0;
  if (duals) {
    buildcore_rank_by_ratio(lp, sc, pt, dt, &na, &nb);
  } else {
    for (int32_t j = 0; j < N; ++j)
      if (sc->dist[j] > pt) sc->lista[na++] = j;
  }
  buildcore_charge(clock, 3 * uint64_t(N) + uint64_t(m));
  st = build_factor_candidates(env, lp, &na, sc->lista, nb, sc->listb, tol, sc->rowslack,
                               sc->dist);
  if (st != 0) return st;
  // After a successful factorisation the first m entries of lista are the basic columns; the head
  // and the statuses follow from them.
  for (int32_t i = 0; i < m; ++i) {
    head[i] = sc->lista[i];
    stat[head[i]] = 1;
  }
  // Threshold values (N + m doubles; the last m are scratch).
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, sizeof(double), int64_t(N) + m + 1)) return 1001;
  double *T = static_cast<double *>(zlvsys_calloc(env->allocator, 1, bytes));
  if (T == nullptr) return 1001;
  *thresholds = T;
  if (duals)
    build_primal_dual_ratios(lp, T, clock);
  else
    plain_thresholds(lp, T, ouris_is_scaled(lp) != 0);
  int32_t F = 1;
  double K = 0.0;
  st = build_classify_primal(env, lp, &F, &K, T, -1e75);
  if (st != 0) return st;
  // The two starting points differ because the values do: ratios of distance to reduced cost with
  // duals, plain bound distances without.
  const double T0 = duals ? 100.0 : 1e-4;
  double best = 1e75, remembered = 1e75;
  bool improved_last = false;
  st = primal_search(env, lp, T, T0, R, V, &best, &remembered, &improved_last);
  if (st != 0) return st;
  if (best > 1.0 && best > 1e6 * R) {
    // The candidate basis leaves the point far from feasible: superbasics
    // are chosen for the slack basis instead. The first search's best
    // stays; only a classification that beats it is remembered, else the
    // final classification takes no threshold (every column to a bound).
    st = build_slack_basis(env, lp, stat, head);
    if (st != 0) return st;
    remembered = 1e75;
    st = primal_search(env, lp, T, T0, R, V, &best, &remembered, &improved_last);
    if (st != 0) return st;
  }
  // If the last threshold tried was not the best, the statuses in place belong to a worse point
  // and are redone. With remembered still 1e75 not even a ratio of 1e75 passes, since the test is
  // strict, and only free columns stay superbasic.
  if (!improved_last) {
    st = build_classify_primal(env, lp, &F, &K, T, remembered);
    if (st != 0) return kBuildNoBasis;
  }
  if (lp->solution->plist.count > 0 && lp->primal != nullptr && lp->primal->lower != nullptr)
    shift_superbasic_bounds(&lp->primal->perturbation, lp, clock);
  return 0;
}

}  // namespace

// Arguments are checked before anything is changed, so 1009 leaves the problem as it was. Any
// later error discards the basis and empties the superbasic list, and the caller has to go on
// without this start.
int build_primal_superbasis(ZLVENV *env, ZLVLP *lp, int32_t *stat, int32_t *head) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr || lp->solution == nullptr ||
      !ouris_has_basis_arrays(lp) || stat == nullptr || head == nullptr)
    return 1009;
  // A factor record that cannot be made is a failure like any later one:
  // the start is dropped and the warning printed.
  int st = lp->factor == nullptr ? lu_ensure_factor(env, lp) : 0;
  // The mode is switched only when a factor record exists, so saved is a real earlier mode and not
  // the 1 that buildcore_adaptive_off returns on failure.
  const bool switched = st == 0;
  const int32_t saved = switched ? buildcore_adaptive_off(env, lp) : 0;
  SuperbScratch sc;
  double *thresholds = nullptr;
  if (st == 0) st = buildcore_superb_alloc(env, lp->lpdata, &sc);
  if (st == 0) st = primal_superbasis(env, lp, stat, head, &sc, &thresholds);
  // primal_superbasis hands over its threshold array as soon as it is allocated, so this one call
  // releases it after success and after an error alike.
  zlvsys_free(env->allocator, &thresholds);
  buildcore_superb_free(env, &sc);
  if (st != 0) {
    // The start is used up, whatever the failure.
    load_free_basis(env, lp);
    superbas_list_clear(&lp->solution->plist, detmt_env_clock(env));
    message_printf(env, env_warning_channel(env), "Primal superbasis not built.\n");
    if (switched) buildcore_adaptive_restore(lp, saved);
  }
  return st;
}
