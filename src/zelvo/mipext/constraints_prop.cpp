// Bound propagation of piecewise-linear and indicator constraints: one
// propagator per constraint, registered with the propagation state of
// basic presolve.
#include "zelvo/mipext/constraints_prop.h"

#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/model/constraints.h"
#include "zelvo/presolve/zlvproprnd.h"
#include "zelvo/runtime/detmt.h"

namespace {

constexpr double kInf = 1e20;
constexpr double kUp = 1.0000000000000002;
constexpr double kDown = 0.9999999999999997;

// Moves v towards minus infinity by scaling its magnitude, so a negative v grows in magnitude;
// zero stays zero. A lower bound rounded this way cuts off no feasible point through rounding
// error.
double round_down(double v) { return v > 0 ? v * kDown : v * kUp; }
double round_up(double v) { return v > 0 ? v * kUp : v * kDown; }
double clip(double v) { return v > kInf ? kInf : v < -kInf ? -kInf : v; }

// head must stay the first member, since of() casts a Propagator pointer back to the whole struct.
// entries points just behind the struct, into the same allocated block.
struct GcPropagator {
  Propagator head;
  int32_t gkind;            // 7 piecewise linear, 6 indicator
  const void *record;
  int64_t registered;       // propagators registered before this one
  int32_t nwatch;
  WatchEntry *entries;
};

GcPropagator *of(Propagator *p) { return reinterpret_cast<GcPropagator *>(p); }

void watch_all(PropagationContext *ctx, Propagator *p) {
  GcPropagator *g = of(p);
  for (int32_t k = 0; k < g->nwatch; ++k) propagate_watch(ctx, &g->entries[k]);
}

// The initial entries queue nothing: a run that starts with an empty
// queue queues every propagator, rows included.
int pwl_init(Propagator *, PropagationContext *, DetClock *) { return 0; }
// Serves both change callbacks of both kinds: the propagate functions recompute everything from
// the current bounds, so there is no incremental state to update.
int nothing_changed(Propagator *, PropagationContext *, WatchEntry *, int32_t, double, double) {
  return 0;
}

// f at v for the bound pass: along the segment before the first point
// beyond v, the displacement enlarged by one ulp.
double value_from(const GcPwlRecord *r, int32_t k, double v) {
  const double *px = r->px, *py = r->py, *s = r->slopes;
  if (k >= r->npoints) return py[r->npoints - 1];
  // With no finite point before v the value is measured back from point k. For points (0,0) and
  // (2,4) with slope 2, v = 1 and k = 1 this gives 4 + (1 - 2) * 2 = 2, up to the rounding factor.
  if (k <= 1 || px[k - 1] <= -kInf) return py[k] + (v - px[k]) * s[k - 1] * kUp;
  return py[k - 1] + (v - px[k - 1]) * s[k - 1] * kUp;
}

// Signals infeasibility by asking for crossing bounds on x around a finite anchor c. With x in [2,
// 5], c is 2, so the lower bound goes to 3 and the upper to 1.
void infeasible(PropagationContext *ctx, int32_t x) {
  const double lx = ctx->lb[x], ux = ctx->ub[x];
  const double c = lx > -kInf ? lx : ux < kInf ? ux : 0.0;
  if (ctx->lb[x] < c + 1) propagate_round_lower(ctx, x, c + 1);
  if (ctx->ub[x] > c - 1) propagate_round_upper(ctx, x, c - 1);
}

// Works in two passes: y's bounds first cut x's range from both ends, then the range of f over the
// remaining x bounds y.
int pwl_propagate(Propagator *p, PropagationContext *ctx, int64_t, DetClock *clock) {
  const auto *r = static_cast<const GcPwlRecord *>(of(p)->record);
  const int32_t m = r->npoints;
  if (m == 0) return 0;
  const int32_t y = r->resultant.indices[0], x = r->argument.indices[0];
  const double *px = r->px, *py = r->py, *s = r->slopes;
  double lx = ctx->lb[x], ux = ctx->ub[x];
  const double ly = ctx->lb[y], uy = ctx->ub[y];
  uint64_t work = 0;
  // Left end against y's bounds.
  auto left = [&](bool below, double bound) {
    // Finds the first point whose value reaches the bound; the crossing lies on the segment ending
    // there. For points (0,0) and (4,8) with slope 2 and y >= 2, k is 1 and x >= 4 + (2 - 8) / 2 =
    // 1.
    int32_t k = 1;
    while (k < m && (below ? py[k] < bound : py[k] > bound)) ++k;
    work += uint64_t(k);
    // No point reaches the bound, so f misses y's range entirely and the caller reports
    // infeasibility.
    if (k == m) return false;
    // A flat segment or an infinite coordinate yields no crossing to compute; x keeps its bound,
    // but the constraint still counts as satisfiable.
    if (std::abs(py[k]) < kInf && std::abs(px[k]) < kInf && s[k - 1] != 0.0) {
      const double c = round_down(px[k] + (bound - py[k]) / s[k - 1]);
      if (c > lx) propagate_round_lower(ctx, x, c);
    }
    return true;
  };
  auto right = [&](bool below, double bound) {
    // Mirror of left, scanning from the last point down and using the slope of the segment that
    // starts at k. Points (0,8) and (4,0) with y >= 2 give x <= 0 + (2 - 8) / -2 = 3.
    int32_t k = m - 2;
    while (k >= 0 && (below ? py[k] < bound : py[k] > bound)) --k;
    work += uint64_t(m - 1 - k);
    if (k < 0) return false;
    if (std::abs(py[k]) < kInf && std::abs(px[k]) < kInf && s[k] != 0.0) {
      const double c = round_up(px[k] + (bound - py[k]) / s[k]);
      if (c < ux) propagate_round_upper(ctx, x, c);
    }
    return true;
  };
  bool ok = true;
  if (py[0] < ly) ok = left(true, ly);
  else if (py[0] > uy) ok = left(false, uy);
  if (ok) {
    if (py[m - 1] < ly) ok = right(true, ly);
    else if (py[m - 1] > uy) ok = right(false, uy);
  }
  if (!ok) {
    infeasible(ctx, x);
    detclock_charge(clock, 2 * work);
    return 0;
  }
  // Read again, because the first pass may have tightened x and the copies taken on entry would
  // give weaker bounds on y.
  lx = ctx->lb[x];
  ux = ctx->ub[x];
  // Bounds of y from x's range.
  int32_t k = 1;
  double f;
  if (lx <= -kInf) {
    f = py[0];
    k = 0;
  } else {
    while (k < m && !(px[k] > lx - 1e-10)) ++k;
    f = value_from(r, k, lx);
  }
  double lo = clip(f), hi = clip(f);
  // The extremes of a piecewise-linear function lie at breakpoints or at the ends of the range, so
  // only these are compared. With points (0,0), (1,3), (4,0) and x in [0.5, 2], the ends give 1.5
  // and 2 and the breakpoint 3, hence y in [1.5, 3].
  while (k < m && px[k] <= ux + 1e-10) {
    lo = std::min(lo, clip(py[k]));
    hi = std::max(hi, clip(py[k]));
    ++k;
  }
  work += uint64_t(k);
  // After the scan k is the first point beyond ux, which is the position value_from expects.
  const double fu = ux >= kInf ? (k >= m ? py[m - 1] : py[k]) : clip(value_from(r, k, ux));
  const double ylo = std::min(fu, lo), yhi = std::max(fu, hi);
  if (ylo > ly) propagate_round_lower(ctx, y, ylo);
  if (yhi < uy) propagate_round_upper(ctx, y, yhi);
  detclock_charge(clock, 2 * work);
  return 0;
}

int ind_init(Propagator *p, PropagationContext *ctx, DetClock *) {
  const auto *r = static_cast<const GcIndicatorRecord *>(of(p)->record);
  if (r->indicator.count == 0) return 0;
  const int32_t z = r->indicator.indices[0];
  // Kept so that the test below can tell whether clamping z to [0, 1] really moved a bound.
  const double l0 = ctx->lb[z], u0 = ctx->ub[z];
  if (ctx->lb[z] < 0) propagate_round_lower(ctx, z, 0.0);
  if (ctx->ub[z] > 1) propagate_round_upper(ctx, z, 1.0);
  // A clamp records a changed column, and a run that starts with one
  // queues none of the propagators itself: queue them all here, rows
  // included. Without a clamp nothing is queued, so the run queues them.
  if (ctx->lb[z] != l0 || ctx->ub[z] != u0)
    for (int64_t k = 0; k < ctx->nprops; ++k)
      if (ctx->props[k]->disabled == 0) propagate_queue(ctx, k);
  return 0;
}

// Type 1 means z = on implies the row, type 2 that the row implies z = on, and type 3 both. Each
// implication is also used in its contrapositive form.
int ind_propagate(Propagator *p, PropagationContext *ctx, int64_t, DetClock *clock) {
  const auto *r = static_cast<const GcIndicatorRecord *>(of(p)->record);
  if (r->indicator.count == 0) return 0;
  const int32_t z = r->indicator.indices[0];
  const GcLinRow &row = r->row;
  const double b = row.rhs;
  // The row becomes lo <= activity <= hi: an 'L' row with rhs 5 gives [-1e20, 5], an 'E' row gives
  // [5, 5].
  const double lo = row.sense == 'L' ? -kInf : b, hi = row.sense == 'G' ? kInf : b;
  const double on = r->complemented ? 0.0 : 1.0, off = 1.0 - on;
  const double tol = ctx->feas_tol;
  const bool fixed = ctx->ub[z] - ctx->lb[z] < 1e-10;
  const double zv = ctx->lb[z];
  // Moves just one bound, relying on ind_init having clamped z to [0, 1]; if z is already fixed at
  // the other value, the request makes its bounds cross.
  auto fix = [&](double v) {
    if (v > 0.5) propagate_round_lower(ctx, z, 1.0);
    else propagate_round_upper(ctx, z, 0.0);
  };
  // An empty row has activity 0, so it holds or fails regardless of any column and z can be
  // decided at once.
  if (row.count == 0) {
    if (lo <= 0 && 0 <= hi) {
      if (r->type == 2 || r->type == 3) fix(on);
    } else if (r->type == 1 || r->type == 3) {
      fix(off);
    }
    return 0;
  }
  // The linear part as a row of the given sense, under directed rounding.
  const GcPropagator *g = of(p);
  auto propagate_linear = [&](char sense) {
    proprnd_propagate_row(ctx, g->nwatch, g->entries, sense, row.count, row.indices, row.values,
                          row.rhs, 1e-10, clock);
  };
  double amin = 0, amax = 0;
  mipbblin_linexpr_activity(row.count, row.indices, row.values, ctx->lb, ctx->ub, nullptr, &amin,
                            &amax, clock);

  if (r->type == 1 || r->type == 3) {
    if (fixed && zv == on) {
      // z is on, so the row must hold and can tighten its own columns.
      propagate_linear(row.sense);
    } else if (!fixed && (amin > hi + tol || amax < lo - tol)) {
      // No activity within the current bounds can satisfy the row, so z must be off. For an 'L'
      // row with rhs 5, a minimum activity of 6 is enough.
      propagate_round_lower(ctx, z, off);
      propagate_round_upper(ctx, z, off);
      return 0;
    }
  }
  if (r->type == 2 || r->type == 3) {
    if (fixed && zv == off) {
      // With z off the row must not hold. The strict opposite is relaxed to the closed reverse
      // inequality; for an 'E' row the opposite is two disjoint ranges, so nothing is propagated.
      if (row.sense == 'G') propagate_linear('L');
      else if (row.sense == 'L') propagate_linear('G');
    } else if (fixed) {
      return 0;
    } else {
      const bool strict = amax - amin <= 1e-10;
      const bool holds = strict ? (amin > lo - tol && amax < hi + tol)
                                : (amin >= lo - tol && amax <= hi + tol);
      // Every activity within the bounds satisfies the row, which forces z on.
      if (holds) {
        propagate_round_lower(ctx, z, on);
        propagate_round_upper(ctx, z, on);
      }
    }
  }
  return 0;
}

const GcPropagatorOps kPwlOps = {watch_all, pwl_init, nothing_changed, nothing_changed, pwl_propagate};
const GcPropagatorOps kIndOps = {watch_all, ind_init, nothing_changed, nothing_changed, ind_propagate};

// Allocates the propagator and its watch entries as one block from the context, adds it, then
// attaches the watches. Returns 0 or the failing status.
int register_one(PropagationContext *ctx, const GcPropagatorOps *ops, int32_t kind,
                 const void *record, int32_t nwatch, const int32_t *cols) {
  int s = 0;
  char *blk = static_cast<char *>(propagate_alloc_block(
      ctx, int64_t(sizeof(GcPropagator)) + int64_t(sizeof(WatchEntry)) * nwatch, &s));
  if (blk == nullptr) return s != 0 ? s : 1001;
  auto *g = reinterpret_cast<GcPropagator *>(blk);
  std::memset(g, 0, sizeof *g);
  g->head.ops = ops;
  g->head.kind = kind;
  g->gkind = kind;
  g->record = record;
  // Equals the index the new propagator receives, as propagate_add has not run yet; the watch
  // entries below depend on the same value.
  g->registered = ctx->nprops;
  g->nwatch = nwatch;
  g->entries = reinterpret_cast<WatchEntry *>(blk + sizeof(GcPropagator));
  for (int32_t k = 0; k < nwatch; ++k) {
    // Checked before propagate_add, so a bad column leaves no half-built propagator in the list.
    if (cols[k] < 0 || cols[k] >= ctx->ncols) return 1201;
    propagate_fill_watch_entry(&g->entries[k], ctx->nprops, cols[k]);
  }
  if ((s = propagate_add(ctx, &g->head)) != 0) return s;
  ops->attach(ctx, &g->head);
  return 0;
}

}  // namespace

int constraints_pwl_register(ZLVENV *, ZLVLP *, PropagationContext *ctx, void *record) {
  const auto *r = static_cast<const GcPwlRecord *>(record);
  // A record without exactly one result and one argument column is skipped without an error.
  if (r->resultant.count != 1 || r->argument.count != 1 || r->resultant.indices[0] < 0 ||
      r->argument.indices[0] < 0)
    return 0;
  return register_one(ctx, &kPwlOps, GC_KIND_PWL, r, 1, r->argument.indices);
}

int constraints_ind_register(ZLVENV *, ZLVLP *, PropagationContext *ctx, void *record) {
  int s = 0;
  propagate_qwork_arrays(ctx, &s);
  if (s != 0) return s;
  const auto *r = static_cast<const GcIndicatorRecord *>(record);
  // Watches cover the row's columns in row order, as ind_propagate passes them on beside the row's
  // indices and values. Without an indicator column the propagator is still registered, but its
  // callbacks return at once.
  const int32_t nwatch = r->indicator.count > 0 ? r->row.count : 0;
  return register_one(ctx, &kIndOps, GC_KIND_INDICATOR, r, nwatch, r->row.indices);
}
