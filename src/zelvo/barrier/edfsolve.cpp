#include "zelvo/barrier/edfsolve.h"

#include <cstring>

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barooc.h"
#include "zelvo/barrier/edsolvecommon.h"
#include "zelvo/env/env.h"
#include "zelvo/runtime/zlvsys.h"

using namespace edsolve;

namespace {

// Triangle of panel f..f+w-1 (unit lower, packed) on the vector part z.
template <int NV>
void solve_triangle(const double *B, int32_t w, double *const *z) {
  for (int32_t i = 1; i < w; ++i) {
    const double *row = B + int64_t(i) * (i + 1) / 2;
    double s[NV] = {};
    for (int32_t j = 0; j < i; ++j)
      for (int v = 0; v < NV; ++v) s[v] += row[j] * z[v][j];
    for (int v = 0; v < NV; ++v) z[v][i] -= s[v];
  }
}

// Block of panel f, paged in forward windows when the factor is on disk.
const double *panel_block(CholeskyEngine *e, int32_t f, int *st, DetClock *clk) {
  return edsolve::panel_block(e, f, 1, st, clk);
}

// Lower rows p in [pa, pb) of a panel of width w (rows of w entries from
// low, position p at row p - w) less their dot products with the solved
// part src: four rows per pass over src, then the rest one at a time; each
// factor entry is read once for both vectors.
template <int NV>
void subtract_dots(const double *low, int32_t w, const int32_t *R, int32_t pa, int32_t pb,
                   double *const *src, double *const *x) {
  int32_t p = pa;
  for (; p + 3 < pb; p += 4) {
    const double *r0 = low + int64_t(p - w) * w, *r1 = r0 + w, *r2 = r1 + w, *r3 = r2 + w;
    double s0[NV] = {}, s1[NV] = {}, s2[NV] = {}, s3[NV] = {};
    for (int32_t k = 0; k < w; ++k) {
      const double a0 = r0[k], a1 = r1[k], a2 = r2[k], a3 = r3[k];
      for (int v = 0; v < NV; ++v) {
        const double zk = src[v][k];
        s0[v] += a0 * zk;
        s1[v] += a1 * zk;
        s2[v] += a2 * zk;
        s3[v] += a3 * zk;
      }
    }
    for (int v = 0; v < NV; ++v) {
      x[v][R[p]] -= s0[v];
      x[v][R[p + 1]] -= s1[v];
      x[v][R[p + 2]] -= s2[v];
      x[v][R[p + 3]] -= s3[v];
    }
  }
  for (; p < pb; ++p) {
    const double *row = low + int64_t(p - w) * w;
    double s[NV] = {};
    for (int32_t k = 0; k < w; ++k)
      for (int v = 0; v < NV; ++v) s[v] += row[k] * src[v][k];
    for (int v = 0; v < NV; ++v) x[v][R[p]] -= s[v];
  }
}

template <int NV>
int edfsolve_push(CholeskyEngine *e, int32_t f, int32_t limit, double *const *x, DetClock *clk) {
  const int32_t w = last_of(e, f) - f + 1, c = e->colcount[f];
  const int32_t *R = e->colrows[f];
  int st = 0;
  const double *B = panel_block(e, f, &st, clk);
  if (B == nullptr) return st;
  int32_t cend = c;
  while (cend > w && R[cend - 1] >= limit) --cend;
  double *z[NV];
  for (int v = 0; v < NV; ++v) z[v] = x[v] + f;
  solve_triangle<NV>(B, w, z);
  const double *low = B + int64_t(w) * (w + 1) / 2;
  if (w == 1) {
    for (int32_t p = 1; p < cend; ++p)
      for (int v = 0; v < NV; ++v) x[v][R[p]] -= low[p - 1] * z[v][0];
  } else {
    subtract_dots<NV>(low, w, R, w, cend, z, x);
  }
  detclock_charge(clk, uint64_t(int64_t(w) * (w + 1) / 2 + int64_t(cend - w) * w) * NV / 4 + 1);
  return 0;
}

template <int NV>
int edfsolve_pull(CholeskyEngine *e, int32_t f, int32_t *done, double *const *x, DetClock *clk) {
  const int32_t l = last_of(e, f);
  uint64_t work = 1;
  int st = 0;
  for (int64_t q = e->updbeg[f]; q < e->updbeg[f + 1]; ++q) {
    const int32_t s = e->updsrc[q];
    const int32_t pa = e->updpos[q];
    const int32_t ws = last_of(e, s) - s + 1, cs = e->colcount[s];
    const int32_t *Rs = e->colrows[s];
    int32_t pb = pa;
    while (pb < cs && Rs[pb] <= l) ++pb;
    if (done != nullptr) flag_wait(&done[s]);
    const double *Bs = panel_block(e, s, &st, clk);
    if (Bs == nullptr) return st;
    double *src[NV];
    for (int v = 0; v < NV; ++v) src[v] = x[v] + s;
    subtract_dots<NV>(Bs + int64_t(ws) * (ws + 1) / 2, ws, Rs, pa, pb, src, x);
    work += uint64_t(pb - pa) * uint64_t(ws);
  }
  const int32_t w = l - f + 1;
  double *z[NV];
  for (int v = 0; v < NV; ++v) z[v] = x[v] + f;
  const double *B = panel_block(e, f, &st, clk);
  if (B == nullptr) return st;
  solve_triangle<NV>(B, w, z);
  detclock_charge(clk, (work + uint64_t(w) * w / 2) * NV / 4 + 1);
  return 0;
}

template <int NV>
void edfsolve_worker(MtThread *, void *arg) {
  auto *e = static_cast<CholeskyEngine *>(arg);
  double *x[2] = {e->solvevec, e->solvevec2};
  int32_t finished = -1;
  uint64_t before = 0, panels = 0;
  while (true) {
    edinit_lock(e, 2);
    if (finished >= 0) {
      e->taskwork[finished] += int64_t(e->clock->count - before);
      e->taskstate[finished] = 1;
      while (*e->ticked < e->ntasks && e->taskstate[*e->ticked] == 1) {
        add_raw(e->commit, uint64_t(e->taskwork[*e->ticked]) / uint64_t(e->runworkers));
        ++*e->ticked;
      }
    }
    const int32_t k = (*e->nexttask)++;
    edinit_unlock(e, 2);
    if (k >= e->ntasks) break;
    before = e->clock->count;
    panels = 0;
    const int32_t b = e->taskbeg[k], g = e->taskend[k];
    if (g == last_of(e, b) + 1) {
      edfsolve_pull<NV>(e, b, e->done, x, e->clock);
      flag_set(&e->done[b]);
      panels = 1;
    } else {
      for (int32_t j = b; j < g; j = last_of(e, j) + 1) {
        edfsolve_push<NV>(e, j, g, x, e->clock);
        flag_set(&e->done[j]);
        ++panels;
      }
    }
    // One unit per panel, at the counter's shift as every charge of the
    // task (the worker's counter has the caller's shift).
    detclock_charge(e->clock, panels);
    finished = k;
  }
  edinit_lock(e, 2);
  while (*e->ticked < e->ntasks && e->taskstate[*e->ticked] == 1) {
    add_raw(e->commit, uint64_t(e->taskwork[*e->ticked]) / uint64_t(e->runworkers));
    ++*e->ticked;
  }
  edinit_unlock(e, 2);
}

template <int NV>
int solve(ZLVENV *env, SparseFactor *f, double *b1, double *b2) {
  CholeskyEngine *rec = f->engine;
  if (rec == nullptr || (f->lval == nullptr && rec[0].store == nullptr)) return 1004;
  if (f->order == 0) return 0;
  DetClock *caller = barinit_clock(env);
  const int32_t N = f->order, W = rec[0].workers, nt = rec[0].ntasks > 0 ? rec[0].ntasks : 1;
  clear_done(f);
  Allocator *a = barinit_alloc(env);
  TaskBlock tb;
  if (task_block_new(a, nt, &tb) != 0) return 1001;
  char *block = tb.block;
  int32_t next = 0, ticked = 0;
  DetClock acc{};
  bind_workers(rec, W, b1, b2, &next, &ticked, tb, caller, &acc, edfsolve_worker<NV>);
  double *x[2] = {b1, b2};
  // One worker or a factor on disk: sequential (so too without a task table).
  int st = 0;
  if (W == 1 || rec[0].ntasks < 1 || f->done == nullptr || f->taskbeg == nullptr ||
      rec[0].store != nullptr) {
    uint64_t panels = 0;
    if (last_of(&rec[0], 0) == N - 1) {
      st = edfsolve_pull<NV>(&rec[0], 0, nullptr, x, caller);
      if (st == 0 && f->done != nullptr) flag_set(&f->done[0]);
      panels = 1;
    } else {
      for (int32_t j = 0; j < N && st == 0; j = last_of(&rec[0], j) + 1) {
        st = edfsolve_push<NV>(&rec[0], j, N, x, caller);
        if (st == 0 && f->done != nullptr) flag_set(&f->done[j]);
        ++panels;
      }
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
    for (int32_t t = ticked; t < rec[0].ntasks; ++t)
      if (tb.state[t] == 1) total += uint64_t(tb.work[t]) / uint64_t(W);
    add_raw(caller, total);
  }
  zlvsys_free(a, &block);
  detclock_charge(caller, uint64_t(W) + 1);
  return st;
}

}  // namespace

int edfsolve_solve(ZLVENV *env, SparseFactor *f, double *b) { return solve<1>(env, f, b, nullptr); }

int edfsolve_solve2(ZLVENV *env, SparseFactor *f, double *b1, double *b2) {
  return solve<2>(env, f, b1, b2);
}
