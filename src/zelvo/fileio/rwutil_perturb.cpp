// Perturbed-problem writers: a randomly perturbed copy of the problem
// written as a binary model file, the problem and the environment's random
// numbers left as they were.
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/rwutil.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/util.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// A bound at or beyond this magnitude counts as infinite and gets no draw.
constexpr double kInf = 1e20;

double *copy_of(Allocator *a, const double *src, int32_t n) {
  // Asks for one element more than n, so an empty array still gets a real block and null can only
  // mean that memory ran out.
  auto *p = static_cast<double *>(zlvsys_malloc(a, (static_cast<size_t>(n) + 1) * sizeof(double)));
  if (p != nullptr && n > 0) std::memcpy(p, src, static_cast<size_t>(n) * sizeof(double));
  return p;
}

void col_range(const LpData *d, int32_t j, int64_t *b, int64_t *e) {
  *b = d->matbeg[j];
  *e = d->matend != nullptr ? d->matend[j] : *b + d->matcnt[j];
}

// Relaxes the column bounds: the lower bound's draw shifts the rows, the
// upper bound moves up by both draws.
void perturb_primal(ZLVENV *env, LpData *d, double eps) {
  for (int32_t j = 0; j < d->cols; ++j) {
    const double l = d->lb[j], u = d->ub[j];
    // Fixed columns are skipped before any draw, so they use up no random number and the next
    // column gets it instead.
    if (std::fabs(u - l) < 1e-10) continue;
    double delta = 0.0;
    if (l > -kInf) {
      // The lower bound itself stays at l; the room gained below it is expressed by shifting the
      // rows instead. With l = 0, u = 4, delta = 0.1, a second draw worth 0.2 and a coefficient of
      // 3 in a row with right-hand side 10, the row becomes 10.3 and the upper bound 4.3.
      delta = util_rand_uniform(env) * eps;
      int64_t b = 0, e = 0;
      col_range(d, j, &b, &e);
      for (int64_t p = b; p < e; ++p) {
        const int32_t i = d->matind[p];
        if (i >= 0 && i < d->rows) d->rhs[i] += d->matval[p] * delta;
      }
    }
    if (u < kInf) d->ub[j] = u + delta + util_rand_uniform(env) * eps;
  }
}

// Moves the reduced costs of every column, slack and artificial by draws,
// through the costs alone.
void perturb_dual(ZLVENV *env, LpData *d, double eps, double *y) {
  // A negative objsen flips the sign of every change made below.
  const double s = d->objsen < 0 ? -1.0 : 1.0;
  for (int32_t j = 0; j < d->cols; ++j) {
    const double r1 = d->lb[j] > -kInf ? util_rand_uniform(env) * eps : 0.0;
    const double r2 = d->ub[j] < kInf ? util_rand_uniform(env) * eps : 0.0;
    d->obj[j] += (r1 - r2) * s;
  }
  // y collects one value per row. The columns beyond the structural ones have no cost changed
  // here, so their draws go into y and reach the structural costs through the matrix in the last
  // loop.
  for (int32_t i = 0; i < d->rows; ++i) y[i] = 0.0;
  // Range columns (one nonzero each, bounds after the structural ones):
  // two draws from their own bounds.
  for (int32_t k = d->cols; k < d->wcols; ++k) {
    const double r1 = d->lb[k] > -kInf ? util_rand_uniform(env) * eps : 0.0;
    const double r2 = d->ub[k] < kInf ? util_rand_uniform(env) * eps : 0.0;
    int64_t b = 0, e = 0;
    col_range(d, k, &b, &e);
    if (e <= b) continue;
    const int32_t i = d->matind[b];
    if (i >= 0 && i < d->rows) y[i] = d->matval[b] * s * (r1 - r2);
  }
  // Columns of the internal lists: one draw each.
  for (int32_t k = d->wcols; k < d->icols_art && d->slack_rows != nullptr; ++k) {
    const int32_t t = k - d->wcols;
    if (t >= d->rowcap) break;
    const int32_t i = d->slack_rows[t];
    const double a = d->slack_coef != nullptr ? d->slack_coef[t] : 1.0;
    if (i < 0 || i >= d->rows) continue;
    // This assigns rather than adds, so for a row that also has a range column this later value is
    // the one that counts.
    y[i] = util_rand_uniform(env) * (eps * s) * a;
  }
  for (int32_t j = 0; j < d->cols; ++j) {
    int64_t b = 0, e = 0;
    col_range(d, j, &b, &e);
    double sum = 0.0;
    for (int64_t p = b; p < e; ++p) {
      const int32_t i = d->matind[p];
      if (i >= 0 && i < d->rows) sum += y[i] * d->matval[p];
    }
    // With a cost already moved from 5 to 5.1, y = 0.05 in one row and a coefficient of 2 there,
    // the sum is 0.1 and the cost ends at 5.0.
    d->obj[j] -= sum;
  }
}

int perturbed_write(ZLVENV *env, ZLVLP *lp, const char *filename, double eps, bool primal) {
  if (!ouris_is_problem(lp)) return 1009;
  if (filename == nullptr || filename[0] == 0) return 1421;
  uint64_t saved_state = 0;
  // The generator is saved and then reset, so the draws do not depend on what used random numbers
  // earlier. The saved state goes back on the success and failure paths below alike.
  util_rand_get_seed(env, &saved_state);
  util_rand_reset(env);
  int s = cache_sync_lp(env, lp);
  bool was_unscaled = false;
  if (s == 0 && !ouris_has_gc_or_semicont(lp, detmt_state_clock(env->det))) {
    // Recorded before load_scale runs, since only a problem that came in unscaled is unscaled
    // again at the end.
    was_unscaled = ouris_is_scaled(lp) == 0;
    int32_t mode = 0;
    zlvparams_get_int(env, ZLV_PARAM_SCAIND, &mode);
    load_scale(env, lp, mode);
  }
  if (s == 0) {
    LpData *d = lp->lpdata;
    Allocator *a = env->allocator;
    double *rhs = nullptr, *ub = nullptr, *obj = nullptr, *y = nullptr;
    if (primal) {
      rhs = copy_of(a, d->rhs, d->rows);
      ub = copy_of(a, d->ub, d->cols);
      if (rhs == nullptr || ub == nullptr) s = 1001;
    } else {
      obj = copy_of(a, d->obj, d->cols);
      // y only needs the length of the right-hand side; perturb_dual overwrites the copied values
      // with zeros.
      y = copy_of(a, d->rhs, d->rows);
      if (obj == nullptr || y == nullptr) s = 1001;
    }
    if (s == 0) {
      if (primal)
        perturb_primal(env, d, eps);
      else
        perturb_dual(env, d, eps, y);
      s = rwutil_writeprob(env, lp, filename, "SAV");
      // The arrays are put back whether or not the write succeeded. This must come before
      // load_unscale, because the copies were taken in the scaling that is in force here.
      if (primal) {
        std::memcpy(d->rhs, rhs, static_cast<size_t>(d->rows) * sizeof(double));
        std::memcpy(d->ub, ub, static_cast<size_t>(d->cols) * sizeof(double));
      } else {
        std::memcpy(d->obj, obj, static_cast<size_t>(d->cols) * sizeof(double));
      }
    }
    zlvsys_free(a, &rhs);
    zlvsys_free(a, &ub);
    zlvsys_free(a, &obj);
    zlvsys_free(a, &y);
  }
  util_rand_set_seed(env, saved_state);
  if (was_unscaled) {
    const int u = load_unscale(env, lp);
    // An earlier error is kept; the unscaling result counts only when all else went well.
    if (s == 0) s = u;
  }
  return s;
}

}  // namespace

int rwutil_pperwrite(ZLVENV *env, ZLVLP *lp, const char *filename, double epsilon) {
  return perturbed_write(env, lp, filename, epsilon, true);
}

int rwutil_dperwrite(ZLVENV *env, ZLVLP *lp, const char *filename, double epsilon) {
  return perturbed_write(env, lp, filename, epsilon, false);
}
