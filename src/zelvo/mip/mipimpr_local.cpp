// Local improvement of an integer-feasible solution: unit moves of single
// integer columns with singleton columns repairing or profiting from the
// rows they touch, then unit moves of pairs of integer columns whose
// partner repairs the rows the first one hurts.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipimpr.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/mt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Coefficients smaller than this count as zero in the searches for a partner column, so no step
// length is derived from a division by noise.
constexpr double kTiny = 1e-10;

// Arrays of one call, freed together.
struct Blocks {
  ZLVENV *env;
  void *ptr[40];
  // Only the first count entries of ptr are set, and the destructor frees just these. Each return
  // of the caller therefore releases all arrays without any clean-up code of its own.
  int count = 0;
  bool failed = false;
  // A length of 0 still allocates one element, so a null result means failure and not an empty
  // array. failed stays set once raised, which lets the caller take a whole batch and test once.
  // The slots are limited to 40 and the improvement routine uses 32, so a new array beyond that
  // needs a larger ptr.
  template <class T>
  T *take(int64_t n) {
    void *p = count < 40 ? zlvsys_calloc(env->allocator, size_t(n > 0 ? n : 1), sizeof(T)) : nullptr;
    if (p == nullptr) {
      failed = true;
      return nullptr;
    }
    ptr[count++] = p;
    return static_cast<T *>(p);
  }
  ~Blocks() {
    for (int k = 0; k < count; ++k) zlvsys_free(env->allocator, &ptr[k]);
  }
};

// The problem in the less-or-equal form the moves work on.
struct Work {
  // Column-wise and row-wise copies hold the same coefficients. The moves rely on slack matching
  // the current trial point after each applied step.
  int32_t n, m;
  const char *ctype;
  double *cost;  // objective times sense
  double *lb, *ub;
  // Columns and rows; coefficients of 'G' rows negated.
  int64_t *cbeg;
  int32_t *crow;
  double *cval;
  int64_t *rbeg;
  int32_t *rcol;
  double *rval;
  char *sense;     // 'L' ('G' after negation counts as 'L'), 'E' or 'R'
  double *width;   // 'R' rows: width of the range
  double *slack;   // rhs (upper end) minus activity, less-or-equal form
  double f, t;
};

// Without a type array each column counts as continuous. Then no move is tried and the point comes
// back unimproved.
inline bool integer(const Work &w, int32_t j) { return w.ctype != nullptr && w.ctype[j] != 'C'; }

// Whether row r holds with slack s. A ranged row keeps both of its ends: a
// move checked against one end alone could leave the returned point
// infeasible. Single-column moves do not repair ranged rows; they only keep
// them.
inline bool row_holds(const Work &w, int32_t r, double s) {
  // Example for a ranged row from 4 to 10: width is 6, an activity of 9 gives slack 1 and holds,
  // an activity of 3 gives slack 7, which exceeds the width and fails.
  if (w.sense[r] == 'E') return std::fabs(s) <= w.f;
  if (w.sense[r] == 'R') return s >= -w.f && s <= w.width[r] + w.f;
  return s >= -w.f;
}

int poll_now(ZLVENV *env, uint64_t *pending, int64_t *mark) {
  return mipimpr_poll_stop(env, pending, mark);
}

}  // namespace

// The pending work is charged before the test, so it is counted even when the search is told to
// stop. On a nonzero status *mark keeps its old value.
int mipimpr_poll_stop(ZLVENV *env, uint64_t *pending, int64_t *mark) {
  DetClock *clock = detmt_env_clock(env);
  detclock_charge(clock, *pending);
  *pending = 0;
  if (*mark == -1) return 0;
  const int st = callback_check_termination_mip(env);
  if (st == 0) *mark = int64_t(mt_clock_load(clock)) + 10000000;
  return st;
}

// The next mark is taken from a new reading of the clock after the charge and not from counter,
// which may lag behind by the work just charged.
int mipimpr_poll_stop_at(ZLVENV *env, int64_t counter, uint64_t *pending, int64_t *mark) {
  DetClock *clock = detmt_env_clock(env);
  detclock_charge(clock, *pending);
  *pending = 0;
  if (*mark == -1 || *mark >= counter) return 0;
  const int st = callback_check_termination_mip(env);
  if (st == 0) *mark = int64_t(mt_clock_load(clock)) + 2500000;
  return st;
}

// All trial moves act on the copy y and on w.slack. The caller's x and *objective are written only
// in the final comparison, so an early return on an error or a stop leaves them as they were.
int mipimpr_improve_solution(ZLVENV *env, MipSearchState *state, ZLVLP *problem, MipWorkerContext *worker,
                             double *x, double *objective, int *improved) {
  if (improved != nullptr) *improved = 0;
  if (problem == nullptr || problem->lpdata == nullptr || x == nullptr || objective == nullptr || improved == nullptr)
    return 1004;
  const LpData *d = problem->lpdata;
  const int32_t n = d->cols, m = d->rows;
  if (n <= 0) return 0;
  Blocks mem{env, {}};
  Work w{};
  w.n = n;
  w.m = m;
  w.ctype = d->ctype;
  // f is the tolerance for rows and for the single moves' bounds and gains; t is the integrality
  // tolerance, used when steps are rounded and for the bounds in the pair moves.
  w.f = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  w.t = worker != nullptr ? worker->int_tol : zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
  w.cost = mem.take<double>(n);
  w.lb = mem.take<double>(n);
  w.ub = mem.take<double>(n);
  double *rhs = mem.take<double>(m), *rng = mem.take<double>(m);
  w.sense = mem.take<char>(m);
  w.width = mem.take<double>(m);
  w.slack = mem.take<double>(m);
  w.cbeg = mem.take<int64_t>(int64_t(n) + 1);
  w.rbeg = mem.take<int64_t>(int64_t(m) + 1);
  if (mem.failed) return 1001;
  int st = query_getobj(env, problem, w.cost, 0, n - 1);
  if (st == 0) st = query_getlb(env, problem, w.lb, 0, n - 1);
  if (st == 0) st = query_getub(env, problem, w.ub, 0, n - 1);
  if (st == 0 && m > 0) st = query_getrhs(env, problem, rhs, 0, m - 1);
  if (st == 0 && m > 0) st = query_getsense(env, problem, w.sense, 0, m - 1);
  if (st == 0 && m > 0) st = query_getrngval(env, problem, rng, 0, m - 1);
  if (st != 0) return st;
  // With a negative objective sense the costs change sign, so from here on a negative change is an
  // improvement for either sense.
  const double objsen = d->objsen < 0 ? -1.0 : 1.0;
  for (int32_t j = 0; j < n; ++j) w.cost[j] *= objsen;
  // The global bounds replace the problem's only as a pair. If one of the arrays is missing, both
  // sides stay with the problem's own bounds.
  if (state != nullptr && state->glb != nullptr && state->gub != nullptr) {
    std::memcpy(w.lb, state->glb, sizeof(double) * size_t(n));
    std::memcpy(w.ub, state->gub, sizeof(double) * size_t(n));
  }
  // Column-wise copy in less-or-equal form, and its transpose.
  const bool scaled = d->act_colscale != nullptr && d->act_rowscale != nullptr;
  int64_t nnz = 0;
  for (int32_t j = 0; j < n; ++j) {
    const int64_t e = d->matend != nullptr ? d->matend[j] : d->matbeg[j] + d->matcnt[j];
    nnz += e - d->matbeg[j];
  }
  w.crow = mem.take<int32_t>(nnz);
  w.cval = mem.take<double>(nnz);
  w.rcol = mem.take<int32_t>(nnz);
  w.rval = mem.take<double>(nnz);
  double *y = mem.take<double>(n);
  int32_t *bucket = mem.take<int32_t>(n);
  int32_t *bhead = mem.take<int32_t>(int64_t(n) + 2);
  int32_t *blink = mem.take<int32_t>(n);
  int64_t *btotal = mem.take<int64_t>(int64_t(n) + 2);
  int32_t *cand = mem.take<int32_t>(n), *ckind = mem.take<int32_t>(n), *ccount = mem.take<int32_t>(n);
  int32_t *mark = mem.take<int32_t>(n);  // candidate position + 1 of a column, 0 when none
  int32_t *shead = mem.take<int32_t>(m), *scursor = mem.take<int32_t>(m), *snext = mem.take<int32_t>(n);
  int32_t *merge_pos = mem.take<int32_t>(m);
  double *merge_chg = mem.take<double>(m);
  int32_t *touched = mem.take<int32_t>(m);
  int64_t *fill = mem.take<int64_t>(m);
  // A single-column move holds the column itself and at most one partner for each row it touches,
  // hence m + 1 places.
  int32_t *move_col = mem.take<int32_t>(int64_t(m) + 1);
  double *move_step = mem.take<double>(int64_t(m) + 1);
  if (mem.failed) return 1001;
  for (int32_t i = 0; i < m; ++i) {
    const char s = w.sense[i];
    w.width[i] = 0;
    // The sign of the range value decides which end rhs is. With rhs 4 and range 6 the row runs
    // from 4 to 10 and rhs becomes 10; with range -6 it runs from -2 to 4 and rhs already is the
    // upper end.
    if (s == 'R') w.width[i] = std::fabs(rng[i]);
    // Upper end of the row in less-or-equal form.
    if (s == 'G') rhs[i] = -rhs[i];
    else if (s == 'R' && rng[i] > 0) rhs[i] += rng[i];
  }
  {
    int64_t p = 0;
    for (int32_t j = 0; j < n; ++j) {
      w.cbeg[j] = p;
      const int64_t e = d->matend != nullptr ? d->matend[j] : d->matbeg[j] + d->matcnt[j];
      for (int64_t k = d->matbeg[j]; k < e; ++k) {
        const int32_t r = d->matind[k];
        double a = scaled ? d->matval[k] * d->act_rowscale[r] * d->act_colscale[j] : d->matval[k];
        if (w.sense[r] == 'G') a = -a;
        w.crow[p] = r;
        w.cval[p] = a;
        ++p;
      }
    }
    w.cbeg[n] = p;
    // Counting sort into rows: the length of row r is counted at r + 1, the running sum turns
    // lengths into starts, and fill holds the next free place of each row. Columns are visited in
    // ascending order, so each row lists them ascending too.
    for (int32_t i = 0; i <= m; ++i) w.rbeg[i] = 0;
    for (int64_t k = 0; k < p; ++k) ++w.rbeg[w.crow[k] + 1];
    for (int32_t i = 0; i < m; ++i) w.rbeg[i + 1] += w.rbeg[i];
    for (int32_t i = 0; i < m; ++i) merge_pos[i] = int32_t(0);
    for (int32_t i = 0; i < m; ++i) fill[i] = w.rbeg[i];
    for (int32_t j = 0; j < n; ++j)
      for (int64_t k = w.cbeg[j]; k < w.cbeg[j + 1]; ++k) {
        const int64_t q = fill[w.crow[k]]++;
        w.rcol[q] = j;
        w.rval[q] = w.cval[k];
      }
  }
  // The relabelling has to wait until the matrix copy is done, because the copy negates
  // coefficients by looking for 'G'.
  for (int32_t i = 0; i < m; ++i)
    if (w.sense[i] == 'G') w.sense[i] = 'L';
  uint64_t pending = 4 * uint64_t(nnz) + uint64_t(n) + uint64_t(m);
  // Slacks of the given point; a violated row leaves the point alone.
  for (int32_t i = 0; i < m; ++i) w.slack[i] = rhs[i];
  for (int32_t j = 0; j < n; ++j)
    for (int64_t k = w.cbeg[j]; k < w.cbeg[j + 1]; ++k) w.slack[w.crow[k]] -= w.cval[k] * x[j];
  for (int32_t i = 0; i < m; ++i)
    if (!row_holds(w, i, w.slack[i])) {
      detmt_charge(env, pending);
      return 0;
    }
  // A start of 0 and not -1 keeps the termination test switched on in both polling functions.
  int64_t next_mark = 0;
  if ((st = poll_now(env, &pending, &next_mark)) != 0) return st;
  std::memcpy(y, x, sizeof(double) * size_t(n));
  double value = *objective;
  const double f = w.f, t = w.t;
  // y and the slacks change only here after their set-up, which keeps them consistent. A new kind
  // of move should go through this function as well.
  auto apply_col = [&](int32_t j, double step) {
    y[j] += step;
    for (int64_t k = w.cbeg[j]; k < w.cbeg[j + 1]; ++k) w.slack[w.crow[k]] -= w.cval[k] * step;
    pending += uint64_t(w.cbeg[j + 1] - w.cbeg[j]);
  };

  // Single-column moves.
  for (int pass = 0; pass < 10; ++pass) {
    // Each row gets a linked list of the columns whose single entry lies in it. A step of such a
    // column changes no other row, so partners chosen for different rows cannot disturb each
    // other. Going down from n - 1 leaves the lists in ascending order.
    for (int32_t i = 0; i < m; ++i) shead[i] = -1;
    for (int32_t j = n - 1; j >= 0; --j) {
      if (w.cbeg[j + 1] - w.cbeg[j] != 1) continue;
      const int32_t r = w.crow[w.cbeg[j]];
      snext[j] = shead[r];
      shead[r] = j;
    }
    // The cursor spreads the limited scans over long lists: with 50 singletons, successive scans
    // see 20, 20 and 10 of them, then start again at the head.
    for (int32_t i = 0; i < m; ++i) scursor[i] = shead[i];
    pending += uint64_t(n) + uint64_t(m);
    int moves = 0;
    for (int32_t j = 0; j < n; ++j) {
      if (!integer(w, j)) continue;
      // Both directions are tried one after the other. If the step down is taken, the step up is
      // judged against the updated point and would have to bring a gain of its own.
      for (int dir = -1; dir <= 1; dir += 2) {
        const double dj = dir;
        if (y[j] + dj < w.lb[j] - f || y[j] + dj > w.ub[j] + f) continue;
        double gain = w.cost[j] * dj;
        int32_t nm = 0;
        move_col[nm] = j;
        move_step[nm++] = dj;
        bool abandoned = false;
        for (int64_t e = w.cbeg[j]; e < w.cbeg[j + 1] && !abandoned; ++e) {
          const int32_t r = w.crow[e];
          // J is the slack the row would have after the step. For a less-or-equal row, a clearly
          // positive J is room that a partner may use for profit, a J near zero needs nothing, and
          // a negative J must be repaired or the move is dropped.
          const double J = w.slack[r] - w.cval[e] * dj;
          const char s = w.sense[r];
          if (s == 'R') {
            if (!row_holds(w, r, J)) abandoned = true;
            continue;
          }
          const bool profit = s != 'E' && J > f;
          if (s != 'E' && J >= -f && J <= f) continue;
          // Scan at most 20 singletons of the row from its cursor.
          int32_t best_k = -1;
          double best_v = 0, best_s = 0;
          int32_t k = scursor[r], scanned = 0;
          while (k >= 0 && scanned < 20) {
            ++scanned;
            const int32_t kk = k;
            k = snext[k];
            // The moving column may itself be a singleton of this row and must not serve as its
            // own partner.
            if (kk == j) continue;
            const double b = w.cval[w.cbeg[kk]];
            if (std::fabs(b) < kTiny) continue;
            // J / b is the step that uses up the slack exactly. Integer partners round towards
            // zero when taking profit, so as not to overdraw the row, and away from zero when
            // repairing. With b = 2, J = 5 gives 2.5 and a profit step of 2; J = -3 gives -1.5 and
            // a repair step of -2, leaving slack 1.
            double sk = J / b;
            if (integer(w, kk)) {
              if (profit) sk = sk > 0 ? std::floor(sk + t) : std::ceil(sk - t);
              else sk = sk > 0 ? std::ceil(sk - t) : std::floor(sk + t);
            }
            const double rest = J - b * sk;
            // An equality row has to end at zero slack on both sides, so a rounded repair that
            // overshoots is refused there while a less-or-equal row accepts it.
            if (rest < -f || (s == 'E' && rest > f)) continue;
            if (y[kk] + sk < w.lb[kk] - f || y[kk] + sk > w.ub[kk] + f) continue;
            const double v = w.cost[kk] * sk;
            if (profit && !(v < 0)) continue;
            if (best_k < 0 || v < best_v) {
              best_k = kk;
              best_v = v;
              best_s = sk;
            }
          }
          scursor[r] = k >= 0 ? k : shead[r];
          pending += uint64_t(scanned);
          // A profit partner is optional and is taken only for a clear gain. A repair partner is
          // required, even if it costs something; its cost goes into gain and the sum decides.
          if (profit) {
            if (best_k >= 0 && best_v < -f) {
              move_col[nm] = best_k;
              move_step[nm++] = best_s;
              gain += best_v;
            }
          } else if (best_k < 0) {
            abandoned = true;
          } else {
            move_col[nm] = best_k;
            move_step[nm++] = best_s;
            gain += best_v;
          }
        }
        pending += uint64_t(w.cbeg[j + 1] - w.cbeg[j]);
        if (abandoned || !(gain < -f)) continue;
        // The steps are applied together only after each row has found its answer, so an abandoned
        // move leaves nothing to undo.
        for (int32_t q = 0; q < nm; ++q) apply_col(move_col[q], move_step[q]);
        value += gain;
        ++moves;
      }
    }
    if (moves == 0) break;
  }

  // Buckets of the integer columns by their equality rows.
  if ((st = poll_now(env, &pending, &next_mark)) != 0) return st;
  // Bucket 0 collects the integer columns without an equality row; the others fall into 1 to n.
  // Continuous columns are not linked into any list.
  for (int32_t b = 0; b <= n + 1; ++b) {
    bhead[b] = -1;
    btotal[b] = 0;
  }
  for (int32_t j = n - 1; j >= 0; --j) {
    bucket[j] = 0;
    if (!integer(w, j)) continue;
    uint32_t g = 0;
    bool any = false;
    for (int64_t k = w.cbeg[j]; k < w.cbeg[j + 1]; ++k) {
      const int32_t r = w.crow[k];
      if (w.sense[r] != 'E') continue;
      const double q = double(r) * 1.6180339887;
      // Each equality row adds a number that depends on its index, so columns with the same
      // equality rows share a bucket. Different sets can meet as well: with n = 10, row 0 adds 110
      // and row 1 adds 61, so a column in row 1 alone and one in both rows land in bucket 2. The
      // later row check sorts out pairs that do not fit.
      g += uint32_t(std::floor((q - std::floor(q)) * n + 11.0 * n / (r + 1.0) + t));
      any = true;
    }
    if (any) bucket[j] = int32_t(g % uint32_t(n)) + 1;
    blink[j] = bhead[bucket[j]];
    bhead[bucket[j]] = j;
    // The total number of entries in a bucket tells the pair search whether trying the whole
    // bucket is affordable.
    btotal[bucket[j]] += w.cbeg[j + 1] - w.cbeg[j];
  }
  pending += uint64_t(nnz) + uint64_t(n);
  if ((st = poll_now(env, &pending, &next_mark)) != 0) return st;

  // Pair moves.
  for (int32_t j = 0; j < n; ++j) mark[j] = 0;
  int64_t effort = 0;
  bool any_pair = false;
  int productive = 0;
  // A pass either moves something and counts as productive or ends the loop, so there are at most
  // three passes.
  for (int pass = 0; pass < 100 && productive < 3; ++pass) {
    bool moved = false;
    for (int32_t i = 0; i < n; ++i) {
      if (!integer(w, i)) continue;
      double v = 0;
      // Column i tries only the direction that does not raise its own cost; at zero cost it goes
      // down. A column already at that bound is skipped.
      if (w.cost[i] >= 0) {
        if (y[i] > w.lb[i] + t) v = -1;
      } else if (y[i] < w.ub[i] - t) {
        v = 1;
      }
      if (v == 0) continue;
      int32_t nc = 0;
      if (bucket[i] != 0 && btotal[bucket[i]] <= 10000) {
        for (int32_t k = bhead[bucket[i]]; k >= 0; k = blink[k]) {
          if (k == i) continue;
          cand[nc] = k;
          // Kind 0 tries the partner's step that does not lower its own cost, kind 2 the opposite
          // step, kind 1 both, and kind 3 no partner step. A pair in which both columns lower
          // their cost can be met from either column, so it is tried only from the smaller index.
          ckind[nc++] = k > i ? 1 : 0;
        }
      } else {
        int32_t hurt = 0;
        bool cut = false, defined = false, stopped = false;
        int64_t scanned = 0;
        for (int64_t e = w.cbeg[i]; e < w.cbeg[i + 1] && !stopped; ++e) {
          const int32_t r = w.crow[e];
          const double va = v * w.cval[e];
          if (std::fabs(va) <= kTiny) continue;
          const bool eq = w.sense[r] != 'L';
          // For a less-or-equal row, V is the amount by which the step overruns the slack. With
          // slack 1 and a change of 3 it is 2, so a partner step changing the activity by -2
          // repairs the row. Other rows use the whole change, which a partner has to offset.
          const double V = eq ? va : va - w.slack[r];
          if (!eq && !(V > f)) continue;
          const int64_t len = w.rbeg[r + 1] - w.rbeg[r];
          // At most 5000 row entries are scanned for one column. Candidates then answer only for
          // the rows seen, and the full check of the pair covers the rest.
          if (scanned + len > 5000) {
            cut = true;
            break;
          }
          scanned += len;
          ++hurt;
          for (int64_t q = w.rbeg[r]; q < w.rbeg[r + 1]; ++q) {
            const int32_t k = w.rcol[q];
            if (k == i || !integer(w, k)) continue;
            const double sk = w.cost[k] >= 0 ? 1.0 : -1.0, b = sk * w.rval[q];
            int kind = -1;
            if (!eq) {
              if (V + b < f) kind = 0;
              else if (k > i && V - b < f) kind = 2;
            } else {
              if (std::fabs(V - b) < f || V + b < f) kind = 0;
              else if (k > i && (std::fabs(V + b) < f || V - b < f)) kind = 2;
            }
            if (kind < 0) continue;
            // The first hurt row defines the candidates. Each later one only confirms those that
            // repaired every earlier hurt row with the same kind, which is why the count has to
            // equal hurt - 1.
            if (!defined) {
              if (mark[k] == 0) {
                cand[nc] = k;
                ckind[nc] = kind;
                ccount[nc] = 1;
                mark[k] = ++nc;
              }
            } else if (mark[k] != 0 && ckind[mark[k] - 1] == kind && ccount[mark[k] - 1] == hurt - 1) {
              ++ccount[mark[k] - 1];
            }
          }
          pending += uint64_t(len);
          if (!defined) {
            defined = true;
            // With ten candidates or fewer, checking the pairs directly costs little, so no
            // further rows are scanned to thin them out.
            if (nc <= 10) stopped = true;
          }
        }
        if (hurt > 0 || cut) {
          int32_t keep = 0;
          for (int32_t q = 0; q < nc; ++q) {
            // mark has to be cleared for dropped candidates too, since the next column relies on
            // finding it all zero.
            mark[cand[q]] = 0;
            if (ccount[q] != hurt) continue;
            cand[keep] = cand[q];
            ckind[keep++] = ckind[q];
          }
          nc = keep;
          if (nc > 10) {
            int64_t total = 0;
            for (int32_t q = 0; q < nc; ++q) {
              total += w.cbeg[cand[q] + 1] - w.cbeg[cand[q]];
              if (total > 5000) {
                nc = q;
                break;
              }
            }
          }
        } else {
          for (int32_t q = 0; q < nc; ++q) mark[cand[q]] = 0;
          nc = 0;
          // No row is hurt, so column i can move without a partner, provided the move really
          // lowers the objective.
          if (v * w.cost[i] < -1e-10) {
            cand[0] = i;
            ckind[0] = 3;
            nc = 1;
          }
        }
      }
      if ((st = mipimpr_poll_stop_at(env, int64_t(mt_clock_load(detmt_env_clock(env))), &pending, &next_mark)) != 0)
        return st;
      bool done = false, over = false;
      for (int32_t q = 0; q < nc && !done; ++q) {
        // The budget covers all passes together and grows once a pair move has succeeded: for n =
        // 100 from 12,000 trials to 48,000.
        if (++effort > (any_pair ? 80 * int64_t(n) + 40000 : 20 * int64_t(n) + 10000)) {
          over = true;
          break;
        }
        const int32_t k = cand[q];
        const double sk = w.cost[k] >= 0 ? 1.0 : -1.0;
        double tries[2];
        int nt = 0;
        if (ckind[q] == 0 || ckind[q] == 1) tries[nt++] = sk;
        if (ckind[q] == 1 || ckind[q] == 2) tries[nt++] = -sk;
        if (ckind[q] == 3) tries[nt++] = 0;
        for (int a = 0; a < nt && !done; ++a) {
          const double g = tries[a];
          const bool self = k == i;
          if (!(v * w.cost[i] + (self ? 0 : g * w.cost[k]) <= -1e-10)) continue;
          if (!self && (y[k] + g < w.lb[k] - t || y[k] + g > w.ub[k] + t)) continue;
          // Changes of the rows of i and k, merged by row.
          int32_t nr = 0;
          // Rows shared by both columns must be judged by the sum of the two changes. One column
          // alone may break a row that the other one restores.
          for (int64_t e = w.cbeg[i]; e < w.cbeg[i + 1]; ++e) {
            const int32_t r = w.crow[e];
            if (merge_pos[r] == 0) {
              touched[nr] = r;
              merge_chg[r] = 0;
              merge_pos[r] = ++nr;
            }
            merge_chg[r] += v * w.cval[e];
          }
          if (!self && g != 0)
            for (int64_t e = w.cbeg[k]; e < w.cbeg[k + 1]; ++e) {
              const int32_t r = w.crow[e];
              if (merge_pos[r] == 0) {
                touched[nr] = r;
                merge_chg[r] = 0;
                merge_pos[r] = ++nr;
              }
              merge_chg[r] += g * w.cval[e];
            }
          bool ok = true;
          for (int32_t p = 0; p < nr; ++p) {
            const int32_t r = touched[p];
            double c = merge_chg[r];
            // Two changes that cancel except for rounding noise count as no change.
            if (std::fabs(c) < 1e-10) c = 0;
            if (ok && !row_holds(w, r, w.slack[r] - c)) ok = false;
            // The loop runs on after a failed row because each touched row's merge_pos has to
            // return to 0 before the next trial.
            merge_pos[r] = 0;
          }
          pending += 2 * uint64_t(nr);
          if (!ok) continue;
          // The first pair that fits is taken and not the best one, and column i then moves no
          // further in this pass.
          apply_col(i, v);
          if (!self && g != 0) apply_col(k, g);
          value += v * w.cost[i] + (self ? 0 : g * w.cost[k]);
          done = true;
          moved = true;
          any_pair = true;
        }
      }
      if (over) break;
    }
    if (!moved) break;
    ++productive;
  }
  detmt_charge(env, pending);
  // The cutoff is read after the moves, so an incumbent found in the meantime counts. Without an
  // incumbent, 1e75 leaves only the comparison with the given objective.
  const double cutoff =
      state != nullptr && state->incumbent != nullptr ? mipincum_get_cutoff_locked(env, state->incumbent) : 1e75;
  if (value < cutoff && value < *objective) {
    std::memcpy(x, y, sizeof(double) * size_t(n));
    *objective = value;
    *improved = 1;
  }
  return 0;
}
