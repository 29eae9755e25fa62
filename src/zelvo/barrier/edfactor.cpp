/*
 * Factors a sparse symmetric matrix into L*D*L' by panels of adjacent columns. A panel is
 * assembled from the model, receives the updates of the earlier panels listed for it in
 * updbeg/updsrc/updpos, and is then factored in place, with D kept both on the stored diagonal and
 * in pivots. One caller may walk the panels in order, or workers take tasks under a lock and learn
 * through the done flags when a source panel is ready. A panel holds its first w rows as a
 * triangle packed by rows, then its remaining rows at w entries apiece.
 */
#include "zelvo/barrier/edfactor.h"

#include <immintrin.h>
#include <sched.h>

#include <atomic>
#include <cmath>
#include <cstring>

#include "zelvo/barrier/baradat.h"
#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/edfactor_link.h"
#include "zelvo/barrier/edinit.h"
#include "zelvo/barrier/edkernel.h"
#include "zelvo/barrier/edsolvecommon.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/runtime/detmt.h"

// Assembly routines for requests with qdata, qcdata or conedata. It must be set before such a
// request is assembled, as it is used without a null test; the plain path through baradat_column
// does not touch it.
const EdfactorLink *edfactor_link = nullptr;

namespace {

using edsolve::flag_read;
using edsolve::flag_wait_value;
// OR with -1 sets every bit, so the flag reads -1 whatever it held. Dependents treat -1 as a
// source that will not be delivered, while 0 still means pending.
inline void flag_abandon(int32_t *p) { std::atomic_ref<int32_t>(*p).fetch_or(-1); }
inline void flag_done(int32_t *p) { edsolve::flag_set(p); }

// panelmap serves two directions: at a panel's first column it holds the last column, at later
// columns it holds the first. The result is therefore the panel's end only when j is its first
// column.
inline int32_t last_of(const CholeskyEngine *e, int32_t j) {
  return e->panelmap[j] >= j ? e->panelmap[j] : j;
}

// Adds raw counter units (already shifted) to a counter.
void add_raw(DetClock *c, uint64_t amount) {
  // Load and store are separate steps, so two simultaneous writers could lose an amount;
  // commit_ticks calls this under the engine lock. A sum that wraps around is pinned at
  // kDetUnlimited.
  std::atomic_ref<uint64_t> cnt(c->count);
  const uint64_t v = cnt.load(std::memory_order_relaxed);
  const uint64_t n = v + amount;
  cnt.store(n < v ? kDetUnlimited : n, std::memory_order_relaxed);
}

int stop_check(CholeskyEngine *e, bool parallel) {
  // The first nonzero status sticks: later panels skip the callback and see the same status.
  if (e->status == 0) {
    ZLVENV *env = e->env;
    e->status = parallel ? callback_check_termination_frame(env, e->clock, env->limit_head)
                         : callback_check_termination(env);
  }
  return e->status;
}

void prepare_panel(CholeskyEngine *e, int32_t j, bool assemble, DetClock *clk) {
  const int32_t w = last_of(e, j) - j + 1, c = e->colcount[j];
  const int32_t *R = e->colrows[j];
  // The row map describes one panel at a time, so it is rebuilt even for a resumed panel. The
  // values are not: clearing and assembling again would wipe out updates already applied.
  for (int32_t p = 0; p < c; ++p) e->posmap[R[p]] = p;
  if (!assemble) return;
  double *B = e->lval + e->colstart[j];
  // Triangle plus rectangle: with c = 5 and w = 3 this gives 15 - 3 = 12, that is 6 packed entries
  // and two rows of 3.
  const int64_t len = int64_t(c) * w - int64_t(w) * (w - 1) / 2;
  std::memset(B, 0, size_t(len) * sizeof(double));
  edfactor_assemble(e, j, c, w, R, B, clk);
}

// One update of panel j by the source of update entry q.
void apply_update(CholeskyEngine *e, int32_t j, int64_t q, DetClock *clk) {
  const int32_t w = last_of(e, j) - j + 1, lastcol = j + w - 1;
  const int32_t s = e->updsrc[q], p0 = e->updpos[q];
  const int32_t ws = last_of(e, s) - s + 1, cs = e->colcount[s];
  const int32_t *Rs = e->colrows[s];
  // Rows p0 to p1 - 1 of the source fall on columns of panel j; the rows from p1 on lie below its
  // triangle. The scan relies on ascending row indices.
  int32_t p1 = p0;
  while (p1 < cs && Rs[p1] <= lastcol) ++p1;
  // Start of source row p0 in the rectangle, which needs p0 >= ws. With ws = 3 and p0 = 5 it skips
  // 6 triangle entries and 2 rows of 3, so 12 in total.
  const double *window = e->lval + e->colstart[s] + int64_t(ws) * (ws + 1) / 2 + int64_t(p0 - ws) * ws;
  edfactor_update(e->kernelchoice, cs, ws, Rs, window, w, e->lval + e->colstart[j], e->pivots + s, p0,
                  p1, e->posmap, e->idxmap, e->work, e->prodwork, e->runopts, clk);
}

void finish_panel(CholeskyEngine *e, int32_t j, DetClock *clk) {
  const int32_t w = last_of(e, j) - j + 1, c = e->colcount[j];
  if (e->guarded)
    edfactor_panel_guarded(j, c, w, e->lval + e->colstart[j], e->pivots, e->work, e->work + w, e, clk);
  else
    edfactor_panel(j, c, w, e->lval + e->colstart[j], e->pivots, e->work, e->work + w, e, clk);
}

// The panel step with waiting on sources (single worker and ordered
// schedule). Returns false when a single worker must stop.
bool panel_step(CholeskyEngine *e, int32_t j, bool parallel, DetClock *clk) {
  if (stop_check(e, parallel) != 0) {
    // Without flags nobody waits on this panel and the caller can simply stop. With flags the
    // panel must still be marked abandoned, or workers waiting for it would never wake.
    if (e->done == nullptr) return false;
    flag_abandon(&e->done[j]);
    return true;
  }
  prepare_panel(e, j, true, clk);
  bool failed = false;
  for (int64_t q = e->updbeg[j]; q < e->updbeg[j + 1]; ++q) {
    if (e->done != nullptr) {
      int32_t *d = &e->done[e->updsrc[q]];
      const int32_t v = flag_wait_value(d);
      // A lost source makes this panel useless too, so the abandonment is passed on to its own
      // dependents instead of being factored.
      if (v == -1) {
        flag_abandon(&e->done[j]);
        failed = true;
        break;
      }
    }
    apply_update(e, j, q, clk);
  }
  if (failed) return true;
  finish_panel(e, j, clk);
  if (e->done != nullptr) flag_done(&e->done[j]);
  return true;
}

// Advances the commit index over finished tasks (under the engine lock).
void commit_ticks(CholeskyEngine *e) {
  // Only an unbroken run of finished tasks is booked, which keeps the counter's progress in task
  // order however the workers interleave. With states 1, 1, 0, 1 the index stops at 2, and the
  // fourth task waits for the third.
  while (*e->ticked < e->ntasks && e->taskstate[*e->ticked] == 1) {
    add_raw(e->commit, uint64_t(e->taskwork[*e->ticked]) / uint64_t(e->runworkers));
    ++*e->ticked;
  }
}

// Outcome of one attempt at a task: ran to its end, halted at a pending source after advancing, or
// halted where it had started.
enum class Attempt { finished, progress, stuck };

// Task states change under the engine lock; the dynamic schedule's scan
// also reads them without it.
inline void set_state(CholeskyEngine *e, int32_t k, int32_t v) {
  std::atomic_ref<int32_t>(e->taskstate[k]).store(v, std::memory_order_relaxed);
}

// Runs a task until a source is still pending, then returns instead of waiting. resumecol, kept at
// the task's first column, names the panel to continue with, and resumepos the next update of that
// panel, so a different worker can pick the task up later.
Attempt run_dynamic(CholeskyEngine *e, int32_t k) {
  const int32_t b = e->taskbeg[k], end = e->taskend[k];
  const bool resumed = e->resumecol[b] != -1;
  const int32_t rc = resumed ? e->resumecol[b] : b;
  const int64_t startpos = e->resumepos[rc] != -1 ? e->resumepos[rc] : e->updbeg[rc];
  for (int32_t j = rc; j < end; j = last_of(e, j) + 1) {
    e->resumecol[b] = j;
    if (stop_check(e, true) != 0) {
      // The loop goes on after a stop so that the remaining panels of the task are flagged as well
      // and the task counts as finished.
      flag_abandon(&e->done[j]);
      continue;
    }
    if (flag_read(&e->done[j]) == -1) continue;
    // Only the panel where the earlier attempt halted is already assembled; the ones after it are
    // new to this attempt.
    prepare_panel(e, j, !(resumed && j == rc), e->clock);
    int64_t q = e->resumepos[j] != -1 ? e->resumepos[j] : e->updbeg[j];
    e->resumepos[j] = q;
    bool failed = false;
    for (; q < e->updbeg[j + 1]; ++q) {
      e->resumepos[j] = q;
      const int32_t v = flag_read(&e->done[e->updsrc[q]]);
      // The position was stored before this test, so the update at q is applied exactly once, by
      // the attempt that finds its source ready. Halting at the starting position is stuck, even
      // if the panel has just been assembled.
      if (v == 0) return (j == rc && q == startpos) ? Attempt::stuck : Attempt::progress;
      if (v == -1) {
        flag_abandon(&e->done[j]);
        failed = true;
        break;
      }
      apply_update(e, j, q, e->clock);
    }
    e->resumepos[j] = e->updbeg[j + 1];
    if (failed) continue;
    finish_panel(e, j, e->clock);
    flag_done(&e->done[j]);
  }
  return Attempt::finished;
}

}  // namespace

// Adds the model's values to a cleared panel and leaves the assembled diagonal in pivots, where
// edfactor_pivot_rule later needs it as the scale for judging the pivot.
void edfactor_assemble(CholeskyEngine *e, int32_t j, int32_t c, int32_t w, const int32_t *R,
                       double *B, DetClock *clk) {
  const FactorRequest *req = e->call;
  double *work = e->work;
  const DenseColumns *dc = req->model != nullptr ? req->model->dense : nullptr;
  if (req->qdata == nullptr && req->qcdata == nullptr && req->conedata != nullptr &&
      req->factor->coneplan != nullptr) {
    // Cone models: the whole panel at once, through the factor's plan.
    double *piv = e->pivots + j;
    edfactor_link->socpadat_cones(e, j, c, w, R, e->posmap, nullptr, piv, B, clk);
    if (e->diag != nullptr)
      for (int32_t i = 0; i < w; ++i) e->diag[j + i] = piv[i];
    return;
  }
  for (int32_t i = 0; i < w; ++i) {
    // work is indexed by matrix row, not by panel position. Clearing just the rows of this column
    // from the diagonal down is enough, since no others are read back below.
    for (int32_t p = i; p < c; ++p) work[R[p]] = 0.0;
    if (req->qdata != nullptr)
      edfactor_link->qpfactor_loadcol(req, j + i, work, clk);
    else if (req->qcdata != nullptr)
      edfactor_link->socpfact_colvalues(req, j + i, work, clk);
    else if (req->conedata != nullptr)
      edfactor_link->socpadat_column(req, j + i, work, clk);
    else
      baradat_column(req, j + i, work, clk);
    double x = work[j + i];
    const bool normal = req->qdata == nullptr && req->qcdata == nullptr && req->conedata == nullptr;
    // With dense columns of kind 1, an empty diagonal gets a tiny positive value in work as well
    // as in x, so that panel and pivots agree.
    if (normal && x == 0.0 && dc != nullptr && dc->kind == 1) x = work[j + i] = 1e-8;
    e->pivots[j + i] = x;
    if (e->diag != nullptr) e->diag[j + i] = x;
    for (int32_t p = i; p < w; ++p) B[int64_t(p) * (p + 1) / 2 + i] += work[R[p]];
    double *low = B + int64_t(w) * (w + 1) / 2 + i;
    for (int32_t p = w; p < c; ++p) low[int64_t(p - w) * w] += work[R[p]];
  }
  detclock_charge(clk, uint64_t(c) * uint64_t(w));
}

// Subtracts L*D*L' of one source panel from a target block. The M rows that hit target columns
// update the triangle, the R rows after them the rectangle. idxmap must have room for M + R
// entries, and posmap must be the target's map, covering the source rows used here.
void edfactor_update(int32_t choice, int32_t cs, int32_t ws, const int32_t *Rs,
                     const double *window, int32_t w, double *block, const double *spiv, int32_t p0,
                     int32_t p1, const int32_t *posmap, int32_t *idxmap, double *work,
                     double *prod, int32_t opts, DetClock *clk) {
  const int32_t M = p1 - p0, R = cs - p1, K = ws;
  if (M <= 0) return;
  int32_t *colmap = idxmap, *rowmap = idxmap + M;
  for (int32_t m = 0; m < M; ++m) colmap[m] = posmap[Rs[p0 + m]];
  // Positions in the rectangle count from its first row, hence the subtraction of w.
  for (int32_t r = 0; r < R; ++r) rowmap[r] = posmap[Rs[p1 + r]] - w;
  // Wide sources with option bit 2 set get rows padded to a multiple of four: K = 30 gives 32,
  // while K = 27 stays 27.
  const int32_t ldw = (K >= 28 && (opts & 2)) ? (K + 3) & ~3 : K;
  for (int32_t m = 0; m < M; ++m) {
    const double *src = window + int64_t(m) * K;
    double *dst = work + int64_t(m) * ldw;
    // The minus sign and the pivots are folded in here, so the kernels can add plain products. A
    // source column with a zero pivot contributes nothing.
    for (int32_t k = 0; k < K; ++k) dst[k] = -src[k] * spiv[k];
  }
  double *pack = work + int64_t(ldw) * M;
  edkernel_syrk_update(M, K, window, work, ldw, block, colmap, pack, prod, opts, clk);
  edkernel_gemm_update(choice, R, M, K, window + int64_t(M) * K, work, block + int64_t(w) * (w + 1) / 2,
                       ldw, w, rowmap, colmap, pack, prod, opts, clk);
  detclock_charge(clk, uint64_t(M) * uint64_t(K) + uint64_t(cs - p0));
}

// Adds a ready-made update whose entries are read in storage order: a packed triangle of nw rows,
// then nw entries for each further row. For nw = 2 and nr = 3 that is 1 + 2 + 2 = 5 values. The
// first nw rows must map into the target's triangle in ascending order, the others to positions
// from w on.
void edfactor_scatter_update(int32_t nr, int32_t nw, const int32_t *rows, const double *upd, int32_t w,
                             double *block, int32_t *idx, const int32_t *posmap, DetClock *clk) {
  for (int32_t m = 0; m < nr; ++m) idx[m] = posmap[rows[m]];
  double *rect = block + int64_t(w) * (w + 1) / 2;
  const double *u = upd;
  for (int32_t m = 0; m < nw; ++m) {
    const int32_t r = idx[m];
    double *row = block + int64_t(r) * (r + 1) / 2;
    for (int32_t q = 0; q <= m; ++q) row[idx[q]] += *u++;
  }
  for (int32_t m = nw; m < nr; ++m) {
    double *row = rect + int64_t(idx[m] - w) * w;
    for (int32_t q = 0; q < nw; ++q) row[idx[q]] += *u++;
  }
  detclock_charge(clk, uint64_t(nr) * uint64_t(nw) + 1);
}

namespace {

// Whether column f of the factor has an entry in a dense column's extra row.
bool touches_extra_rows(const CholeskyEngine *e, int32_t f) {
  if (e->call->qdata != nullptr || e->problem == nullptr || !e->densefactor) return false;
  const SparseFactor *fac = e->call->factor;
  const DenseColumns *dc = e->call->model != nullptr ? e->call->model->dense : nullptr;
  const bool mode2 = dc != nullptr && dc->mode == 2;
  const int32_t rows = e->problem->rows;
  const int32_t *R = e->colrows[f];
  for (int32_t p = 0; p < e->colcount[f]; ++p)
    if ((mode2 ? fac->perm[R[p]] : R[p]) >= rows) return true;
  return false;
}

}  // namespace

// Judges pivot t of column j in the panel starting at f and returns the value to use; zero tells
// the caller to drop the column. It must run before pivots[j] is overwritten. For a = 1, a value
// below -2e-6 counts as negative, and t = 1e-15 counts as zero, or becomes 2e-10 if the panel
// reaches an extra row.
double edfactor_pivot_rule(CholeskyEngine *e, int32_t j, int32_t f, double t) {
  const double a = e->pivots[j];  // assembled diagonal, until the pivot overwrites it
  if (t < e->minpivot) e->minpivot = t;
  if (t < -(std::fabs(a) + 1.0) * 1e-6) ++e->nneg;
  const double ref = std::fabs(a + 1e-10);
  if (std::fabs(t) < 1.84e-15 * ref) {
    if (touches_extra_rows(e, f)) {
      t = 1e-10 * a + 1e-10;
    } else {
      ++e->nzero;
      t = 0.0;
    }
  }
  return t;
}

// Factors the triangle row by row, then leaves the rows below to edkernel_trsm, which needs the
// finished triangle and the inverse pivots in ip. For the triangle 4; 2, 5 the first pivot is 4,
// the entry 2 becomes 0.5, and the second pivot is 5 - 2 * 0.5 = 4.
void edfactor_panel(int32_t j, int32_t c, int32_t w, double *B, double *pivots, double *ip,
                    double *u, CholeskyEngine *e, DetClock *clk) {
  if (w == 1) {
    const double piv = edfactor_pivot_rule(e, j, j, B[0]);
    B[0] = piv;
    pivots[j] = piv;
    if (piv == 0.0) {
      ip[0] = 0.0;
      for (int32_t p = 1; p < c; ++p) B[p] = 0.0;
    } else {
      ip[0] = 1.0 / piv;
      for (int32_t p = 1; p < c; ++p) B[p] *= ip[0];
    }
    detclock_charge(clk, uint64_t(c));
    return;
  }
  for (int32_t r = 0; r < w; ++r) {
    double *Be = B + int64_t(r) * (r + 1) / 2;
    for (int32_t i = 0; i <= r; ++i) {
      const double *Bi = B + int64_t(i) * (i + 1) / 2;
      double s = 0.0;
      // u holds the current row before division by the pivots, and Bi the scaled rows. On the
      // diagonal Bi is the current row itself, whose earlier entries are already scaled, so the
      // sum is the pivot's reduction.
      for (int32_t k = 0; k < i; ++k) s += u[k] * Bi[k];
      Be[i] -= s;
      if (i < r) {
        if (pivots[j + i] == 0.0) {
          Be[i] = 0.0;
          u[i] = 0.0;
        } else {
          u[i] = Be[i];
          Be[i] *= ip[i];
        }
      } else {
        const double piv = edfactor_pivot_rule(e, j + r, j, Be[r]);
        Be[r] = piv;
        pivots[j + r] = piv;
        ip[r] = piv != 0.0 ? 1.0 / piv : 0.0;
      }
    }
  }
  detclock_charge(clk, uint64_t(w) * uint64_t(w) * uint64_t(w) / 6 + 1);
  edkernel_trsm(c - w, w, B + int64_t(w) * (w + 1) / 2, B, ip, u, e->runopts, clk);
}

// Column by column variant that adds sigma to each pivot and looks at the entries below before
// accepting a zero pivot. It handles the rectangle itself, so no triangular solve follows.
void edfactor_panel_guarded(int32_t j, int32_t c, int32_t w, double *B, double *pivots, double *ip,
                            double *u, CholeskyEngine *e, DetClock *clk) {
  const double sigma = e->sigma;
  auto entry = [&](int32_t r, int32_t i) -> double & {
    return r < w ? B[int64_t(r) * (r + 1) / 2 + i] : B[int64_t(w) * (w + 1) / 2 + int64_t(r - w) * w + i];
  };
  for (int32_t i = 0; i < w; ++i) {
    double *Bi = B + int64_t(i) * (i + 1) / 2;
    for (int32_t k = 0; k < i; ++k) u[k] = Bi[k] * pivots[j + k];
    double t = Bi[i];
    for (int32_t k = 0; k < i; ++k) t -= Bi[k] * u[k];
    Bi[i] = t;
    // The assembled diagonal is saved here because the pivot replaces it a few steps later, while
    // the tolerance for the entries below still needs it.
    const double a = pivots[j + i];
    const double tp = t + sigma;
    double piv = edfactor_pivot_rule(e, j + i, j, tp);
    Bi[i] = piv;
    pivots[j + i] = piv;
    ip[i] = piv != 0.0 ? 1.0 / piv : 0.0;
    bool unresolved = false;
    for (int32_t r = i + 1; r < c; ++r) {
      double &x = entry(r, i);
      double v = x;
      for (int32_t k = 0; k < i; ++k) v -= entry(r, k) * u[k];
      x = v;
      // A nonzero pivot scales normally. With a zero pivot ip is 0, so a negligible entry becomes
      // 0 through the same product.
      if (piv != 0.0 || std::fabs(v) <= 1e-10) {
        x = v * ip[i];
      } else if (std::fabs(v) <= (std::fabs(a) + 1.0) * 1e-6) {
        x = 0.0;
      } else if (std::fabs(tp) >= 1e-6) {
        piv = tp;
        pivots[j + i] = piv;
        Bi[i] = piv;
        ip[i] = 1.0 / piv;
        x = v * ip[i];
      } else {
        x = 0.0;
        // Neither the entry nor the pivot can be explained away: the entry is dropped, and the
        // column is counted once, however many rows are affected.
        unresolved = true;
      }
    }
    if (unresolved) ++e->nunres;
  }
  if (clk != nullptr) detclock_charge(clk, uint64_t(c) * uint64_t(w) * uint64_t(w) / 2 + 1);
}

void edfactor_range(CholeskyEngine *e, int32_t first, int32_t end, DetClock *clk) {
  for (int32_t j = first; j < end; j = last_of(e, j) + 1)
    if (!panel_step(e, j, false, clk)) break;
}

// Takes tasks in ascending order and waits inside panel_step for pending sources. That order
// matters: a source must belong to a task already handed out, or come earlier in the same task,
// for the wait to end.
void edfactor_worker_ordered(MtThread *, void *arg) {
  auto *e = static_cast<CholeskyEngine *>(arg);
  int32_t finished = -1;
  uint64_t before = 0;
  while (true) {
    edinit_lock(e, 0);
    // The previous task is booked on the visit that fetches the next one, which saves a second
    // trip through the lock.
    if (finished >= 0) {
      e->taskwork[finished] += int64_t(e->clock->count - before);
      e->taskstate[finished] = 1;
      commit_ticks(e);
    }
    const int32_t k = (*e->nexttask)++;
    edinit_unlock(e, 0);
    if (k >= e->ntasks) break;
    before = e->clock->count;
    for (int32_t j = e->taskbeg[k]; j < e->taskend[k]; j = last_of(e, j) + 1)
      panel_step(e, j, true, e->clock);
    finished = k;
  }
  edinit_lock(e, 0);
  commit_ticks(e);
  edinit_unlock(e, 0);
}

// Claims open tasks from the frontier upward and moves past those that are stuck. Task states are
// -1 for open, 0 for claimed and 1 for finished; here nexttask is the first unfinished task, not
// the next to hand out.
void edfactor_worker_dynamic(MtThread *, void *arg) {
  auto *e = static_cast<CholeskyEngine *>(arg);
  int32_t idle = 0;
  while (true) {
    // The frontier only moves forward: a stale value makes the scan start
    // early, at tasks the scan then passes over.
    const int32_t front = std::atomic_ref<int32_t>(*e->nexttask).load(std::memory_order_relaxed);
    if (front >= e->ntasks) break;
    // A scan that found nothing to do waits a little before the next one,
    // and then gives up the core, so that on a busy machine the workers
    // that hold the remaining tasks get it.
    if (idle > 0) {
      if (idle < 64) _mm_pause();
      else sched_yield();
    }
    ++idle;
    for (int32_t k = front; k < e->ntasks; ++k) {
      // A task another worker runs or has finished is passed over without
      // the lock; only a claim takes it, so idle scans do not queue the
      // workers on the lock behind each other.
      if (std::atomic_ref<int32_t>(e->taskstate[k]).load(std::memory_order_relaxed) != -1) continue;
      edinit_lock(e, 0);
      // The state is read again under the lock, since another worker may have claimed the task
      // after the unlocked look.
      const int32_t st = e->taskstate[k];
      if (st == -1) set_state(e, k, 0);
      edinit_unlock(e, 0);
      if (st != -1) continue;
      const uint64_t before = e->clock->count;
      const Attempt r = run_dynamic(e, k);
      if (r != Attempt::stuck) idle = 0;
      edinit_lock(e, 0);
      // A task can take several attempts, perhaps by different workers, so its work is
      // accumulated.
      e->taskwork[k] += int64_t(e->clock->count - before);
      if (r == Attempt::finished) {
        set_state(e, k, 1);
        // Tasks may finish out of order, so the frontier can jump: if tasks 3 and 4 were done
        // before 2, finishing 2 moves it from 2 to 5.
        int32_t f = *e->nexttask;
        while (f < e->ntasks && e->taskstate[f] == 1) ++f;
        std::atomic_ref<int32_t>(*e->nexttask).store(f, std::memory_order_relaxed);
        commit_ticks(e);
      } else {
        // Reopening comes after run_dynamic has stored its position, and the lock makes that
        // position visible to the next claimant.
        set_state(e, k, -1);
      }
      edinit_unlock(e, 0);
      // After progress the scan restarts at the frontier, favouring the earliest tasks; after a
      // stuck attempt it tries the next one.
      if (r != Attempt::stuck) break;
    }
  }
  edinit_lock(e, 0);
  commit_ticks(e);
  edinit_unlock(e, 0);
}

// Copies column j from its diagonal down; values needs room for count entries. The row list points
// into the factor's own storage and is not a copy. In a factored panel the first value is the
// pivot, not 1.
void edfactor_column(CholeskyEngine *e, int32_t j, int32_t *count, const int32_t **rows,
                     double *values) {
  const int32_t f = e->panelmap[j] < j ? e->panelmap[j] : j;
  // For a panel starting at 10 with c = 5 rows, column 12 has offset 2 and yields 3 entries.
  const int32_t o = j - f, w = last_of(e, f) - f + 1, c = e->colcount[f];
  const double *B = e->lval + e->colstart[f];
  *count = c - o;
  *rows = e->colrows[f] + o;
  for (int32_t p = o; p < c; ++p)
    values[p - o] = p < w ? B[int64_t(p) * (p + 1) / 2 + o] : B[int64_t(w) * (w + 1) / 2 + int64_t(p - w) * w + o];
}
