#include "zelvo/barrier/edbsolve.h"

#include <cstring>

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barooc.h"
#include "zelvo/barrier/edsolvecommon.h"
#include "zelvo/env/env.h"
#include "zelvo/runtime/zlvsys.h"

using namespace edsolve;

namespace {

// Lower rows p in [pa, pb) of panel f subtracted from its part z.
template <int NV>
void subtract_rows(const double *low, int32_t w, const int32_t *R, int32_t pa, int32_t pb,
                   double *const *x, double *const *z) {
  // Four rows per pass over z, then the rest one at a time.
  int32_t p = pa;
  for (; p + 3 < pb; p += 4) {
    const double *r0 = low + int64_t(p - w) * w, *r1 = r0 + w, *r2 = r1 + w, *r3 = r2 + w;
    double x0[NV], x1[NV], x2[NV], x3[NV];
    for (int v = 0; v < NV; ++v) {
      x0[v] = x[v][R[p]];
      x1[v] = x[v][R[p + 1]];
      x2[v] = x[v][R[p + 2]];
      x3[v] = x[v][R[p + 3]];
    }
    // Each factor entry read once for both vectors.
    for (int32_t k = 0; k < w; ++k) {
      const double a0 = r0[k], a1 = r1[k], a2 = r2[k], a3 = r3[k];
      for (int v = 0; v < NV; ++v) z[v][k] -= a0 * x0[v] + a1 * x1[v] + a2 * x2[v] + a3 * x3[v];
    }
  }
  for (; p < pb; ++p) {
    const double *row = low + int64_t(p - w) * w;
    double xr[NV];
    for (int v = 0; v < NV; ++v) xr[v] = x[v][R[p]];
    for (int32_t k = 0; k < w; ++k)
      for (int v = 0; v < NV; ++v) z[v][k] -= row[k] * xr[v];
  }
}

template <int NV>
void transposed_triangle(const double *B, int32_t w, double *const *z) {
  for (int32_t i = w - 1; i >= 1; --i) {
    const double *row = B + int64_t(i) * (i + 1) / 2;
    for (int32_t j = 0; j < i; ++j)
      for (int v = 0; v < NV; ++v) z[v][j] -= z[v][i] * row[j];
  }
}

// Block of panel f, paged in backward windows when the factor is on disk.
const double *panel_block(CholeskyEngine *e, int32_t f, int *st, DetClock *clk) {
  return edsolve::panel_block(e, f, 2, st, clk);
}

template <int NV>
int edbsolve_gather(CholeskyEngine *e, int32_t f, double *const *x, DetClock *clk) {
  const int32_t w = last_of(e, f) - f + 1, c = e->colcount[f];
  const int32_t *R = e->colrows[f];
  int st = 0;
  const double *B = panel_block(e, f, &st, clk);
  if (B == nullptr) return st;
  double *z[NV];
  for (int v = 0; v < NV; ++v) z[v] = x[v] + f;
  // Every width takes the grouped form (four rows per pass, the triangle
  // after). Widths 1 and 2 summing their lower rows first round otherwise,
  // and that ends two cone barrier runs short of their optima.
  subtract_rows<NV>(B + int64_t(w) * (w + 1) / 2, w, R, w, c, x, z);
  transposed_triangle<NV>(B, w, z);
  detclock_charge(clk, uint64_t(int64_t(w) * (w + 1) / 2 + int64_t(c - w) * w) * NV / 4 + 1);
  return 0;
}

template <int NV>
int edbsolve_top(CholeskyEngine *e, int32_t f, int32_t *done, double *const *x, DetClock *clk) {
  const int32_t w = last_of(e, f) - f + 1, c = e->colcount[f];
  const int32_t *R = e->colrows[f];
  int st = 0;
  const double *B = panel_block(e, f, &st, clk);
  if (B == nullptr) return st;
  double *z[NV];
  for (int v = 0; v < NV; ++v) z[v] = x[v] + f;
  const double *low = B + int64_t(w) * (w + 1) / 2;
  int32_t pb = c;
  while (pb > w) {
    const int32_t owner = first_of(e, R[pb - 1]);
    int32_t pa = pb - 1;
    while (pa > w && R[pa - 1] >= owner) --pa;
    if (done != nullptr) flag_wait(&done[owner]);
    subtract_rows<NV>(low, w, R, pa, pb, x, z);
    pb = pa;
  }
  transposed_triangle<NV>(B, w, z);
  detclock_charge(clk, uint64_t(int64_t(w) * (w + 1) / 2 + int64_t(c - w) * w) * NV / 4 + 1);
  return 0;
}

template <int NV>
void commit(CholeskyEngine *e) {
  while (*e->ticked >= 0 && e->taskstate[*e->ticked] == 1) {
    add_raw(e->commit, uint64_t(e->taskwork[*e->ticked]) / uint64_t(e->runworkers));
    --*e->ticked;
  }
}

template <int NV>
void edbsolve_worker(MtThread *, void *arg) {
  auto *e = static_cast<CholeskyEngine *>(arg);
  double *x[2] = {e->solvevec, e->solvevec2};
  int32_t finished = -1;
  uint64_t before = 0, panels = 0;
  while (true) {
    edinit_lock(e, 1);
    if (finished >= 0) {
      e->taskwork[finished] += int64_t(e->clock->count - before);
      e->taskstate[finished] = 1;
      commit<NV>(e);
    }
    const int32_t k = (*e->nexttask)--;
    edinit_unlock(e, 1);
    if (k < 0) break;
    before = e->clock->count;
    panels = 0;
    const int32_t d = e->taskbeg[k], g = e->taskend[k];
    int32_t f = first_of(e, g - 1);
    edbsolve_top<NV>(e, f, e->done, x, e->clock);
    flag_set(&e->done[f]);
    ++panels;
    while (f > d) {
      f = first_of(e, f - 1);
      edbsolve_gather<NV>(e, f, x, e->clock);
      flag_set(&e->done[f]);
      ++panels;
    }
    // One unit per panel, at the counter's shift as every charge of the
    // task (the worker's counter has the caller's shift).
    detclock_charge(e->clock, panels);
    finished = k;
  }
  edinit_lock(e, 1);
  commit<NV>(e);
  edinit_unlock(e, 1);
}

template <int NV>
int solve(ZLVENV *env, SparseFactor *f, double *y1, double *y2) {
  CholeskyEngine *rec = f->engine;
  if (rec == nullptr || (f->lval == nullptr && rec[0].store == nullptr)) return 1004;
  const int32_t N = f->order, W = rec[0].workers, nt = rec[0].ntasks > 0 ? rec[0].ntasks : 1;
  if (N == 0) return 0;
  DetClock *caller = barinit_clock(env);
  clear_done(f);
  Allocator *a = barinit_alloc(env);
  TaskBlock tb;
  if (task_block_new(a, nt, &tb) != 0) return 1001;
  char *block = tb.block;
  int32_t next = rec[0].ntasks - 1, ticked = rec[0].ntasks - 1;
  DetClock acc{};
  bind_workers(rec, W, y1, y2, &next, &ticked, tb, caller, &acc, edbsolve_worker<NV>);
  double *x[2] = {y1, y2};
  // One worker or a factor on disk: sequential (so too without a task table).
  int st = 0;
  if (W == 1 || rec[0].ntasks < 1 || f->done == nullptr || f->taskbeg == nullptr ||
      rec[0].store != nullptr) {
    int32_t fc = first_of(&rec[0], N - 1);
    st = edbsolve_top<NV>(&rec[0], fc, nullptr, x, caller);
    if (st == 0 && f->done != nullptr) flag_set(&f->done[fc]);
    uint64_t panels = 1;
    while (fc > 0 && st == 0) {
      fc = first_of(&rec[0], fc - 1);
      st = edbsolve_gather<NV>(&rec[0], fc, x, caller);
      if (st == 0 && f->done != nullptr) flag_set(&f->done[fc]);
      ++panels;
    }
    detclock_charge(caller, panels);
  } else {
    DetState *ds = env->det;
    DetClock *saved = ds != nullptr ? ds->current : nullptr;
    // A single task goes through the workers' loop too (its ticks are
    // charged as a team's), in turn on this thread: no other worker has
    // anything to take.
    if (rec[0].ntasks == 1) {
      for (int32_t k = 0; k < W; ++k) rec[0].jobs[k].fn(nullptr, rec[0].jobs[k].arg);
    } else {
      edinit_run_jobs(&rec[0], env, f->lnz * NV);
    }
    if (ds != nullptr) ds->current = saved;
    uint64_t total = acc.count;
    for (int32_t t = ticked; t >= 0; --t)
      if (tb.state[t] == 1) total += uint64_t(tb.work[t]) / uint64_t(W);
    add_raw(caller, total);
  }
  zlvsys_free(a, &block);
  detclock_charge(caller, uint64_t(W) + 1);
  return st;
}

}  // namespace

int edbsolve_solve(ZLVENV *env, SparseFactor *f, double *y) { return solve<1>(env, f, y, nullptr); }

int edbsolve_solve2(ZLVENV *env, SparseFactor *f, double *y1, double *y2) {
  return solve<2>(env, f, y1, y2);
}
