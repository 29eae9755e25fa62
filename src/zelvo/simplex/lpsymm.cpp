// LP folding by symmetry: the folded solve.
#include "zelvo/simplex/lpsymm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/lpsymm.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/stubs.h"

namespace {

// Solves an LP through a smaller one in which symmetric rows and columns are merged into classes,
// then spreads the result over the full problem. lpsymm_fold_and_solve numbers the classes in
// copies of the problem's orbit maps, checks that enough is gained, solves the folded problem
// under temporary parameters and unfolds its values. They are installed as a start and, for method
// 4, also written as a complete solution record. A return of 0 covers both a finished fold and a
// problem left unfolded.
constexpr int kHiddenPresolveMessages = 1043;

// The six parameters the folding changes, put back when it ends.
struct SavedParams {
  ZLVENV *env;
  int32_t folding, preind, depind, predual, lpmethod, soltype;
  explicit SavedParams(ZLVENV *e)
      : env(e),
        folding(zlvparams_int_or(e, ZLV_PARAM_FOLDING, -1)),
        preind(zlvparams_int_or(e, ZLV_PARAM_PREIND, 1)),
        depind(zlvparams_int_or(e, ZLV_PARAM_DEPIND, -1)),
        predual(zlvparams_int_or(e, ZLV_PARAM_PREDUAL, 0)),
        lpmethod(zlvparams_int_or(e, ZLV_PARAM_LPMETHOD, 0)),
        soltype(zlvparams_int_or(e, ZLV_PARAM_SOLUTIONTYPE, 0)) {}
  ~SavedParams() {
    zlvparams_set_int(env, ZLV_PARAM_FOLDING, folding);
    zlvparams_set_int(env, ZLV_PARAM_PREIND, preind);
    zlvparams_set_int(env, ZLV_PARAM_DEPIND, depind);
    zlvparams_set_int(env, ZLV_PARAM_PREDUAL, predual);
    zlvparams_set_int(env, ZLV_PARAM_LPMETHOD, lpmethod);
    zlvparams_set_int(env, ZLV_PARAM_SOLUTIONTYPE, soltype);
  }
};

// Numbers the classes of an orbit map in place: a first member takes the
// next number, any other member its first member's number. Entries that
// point past their own index (or outside the map) make the map unusable.
bool number_classes(int32_t *map, int32_t count, int32_t *classes) {
  // The map 0 0 2 2 0 becomes 0 0 1 1 0 with 2 classes: entry 2 names itself and takes number 1,
  // and entry 3 copies it. One pass is enough because entries point only backwards, to members
  // already renumbered.
  int32_t next = 0;
  for (int32_t j = 0; j < count; ++j) {
    const int32_t f = map[j];
    if (f < 0 || f > j) return false;
    map[j] = f == j ? next++ : map[f];
  }
  *classes = next;
  return true;
}

// A barrier-type solution record holds the unfolded values themselves: x
// on the structural columns, duals and reduced costs in the minimising
// sense, a 'G' row's slack negated, and each range column at the computed
// slack of the row of its first entry.
int write_barrier_solution(ZLVENV *env, ZLVLP *lp, const double *x, const double *slack, const double *dj,
                           const double *pi) {
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  const int64_t n = d->cols, m = d->rows, nw = std::max<int64_t>(d->wcols, n);
  const int64_t cn = nw > 0 ? nw : 1, cm = m > 0 ? m : 1;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, 2 * (cn + cm), sizeof(double))) return 1001;
  // One zeroed block holds four arrays: with cn 5 and cm 3 it has 16 doubles, slack starting at 10
  // and drow at 13. Reduced costs past the structural columns stay 0.
  auto *block = static_cast<double *>(zlvsys_calloc(env->allocator, 1, size_t(bytes)));
  if (block == nullptr) return 1001;
  // The old block is freed only once the new one exists, so a failed allocation leaves the record
  // intact.
  zlvsys_free(env->allocator, &s->owned);
  s->owned = block;
  s->x = block;
  s->dcol = block + cn;
  s->slack = block + 2 * cn;
  s->drow[0] = block + 2 * cn + cm;
  // Only duals and reduced costs take this sign: under objsen -1 a dj of 2 is stored as -2, while
  // z keeps the problem's own sense.
  const double sgn = d->objsen == -1 ? -1.0 : 1.0;
  double z = d->objoffset;
  for (int64_t j = 0; j < n; ++j) {
    z += d->obj[j] * x[j];
    s->x[j] = x[j];
    s->dcol[j] = sgn * dj[j];
  }
  for (int64_t i = 0; i < m; ++i) {
    s->drow[0][i] = sgn * pi[i];
    s->slack[i] = d->sense[i] == 'G' ? -slack[i] : slack[i];
  }
  for (int64_t j = n; j < nw; ++j) {
    const int32_t i = d->matcnt[j] > 0 ? d->matind[d->matbeg[j]] : -1;
    s->x[j] = i >= 0 && i < m ? slack[i] : 0.0;
  }
  detclock_charge(detmt_env_clock(env), uint64_t(nw) + uint64_t(m));
  s->dscalar[0] = z;
  s->available = 1;
  return 0;
}

}  // namespace

int lpsymm_fold_and_solve(ZLVENV *env, ZLVLP *lp, int32_t method, TimerRecord *timer) {
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr) return 0;
  const int32_t folding = zlvparams_int_or(env, ZLV_PARAM_FOLDING, -1);
  if (folding == 0 || zlvparams_int_or(env, ZLV_PARAM_REDUCE, 3) != 3) return 0;
  LpData *d = lp->lpdata;
  const int32_t caller = method;
  SavedParams saved(env);
  zlvparams_set_int(env, ZLV_PARAM_LPMETHOD, method);
  // Keeps the nested solve from folding again.
  zlvparams_set_int(env, ZLV_PARAM_FOLDING, 0);
  zlvparams_set_int(env, ZLV_PARAM_DEPIND, 0);
  zlvparams_set_int(env, ZLV_PARAM_PREDUAL, -1);
  zlvparams_set_int(env, ZLV_PARAM_PREIND, 0);
  double tol = 0.1;
  if (method == 4 || saved.soltype == 2) {
    method = 4;
    zlvparams_set_int(env, ZLV_PARAM_SOLUTIONTYPE, 2);
    tol = 0.05;
  }
  // Below folding 1 the gain must exceed theta in rows or columns: of 200 columns fewer than 180
  // classes may remain at 0.1. From 1 on, a single merged row or column is enough.
  const double theta = folding < 1 ? tol : 0.0;
  if (d->colsym == nullptr || d->rowsym == nullptr) return 0;
  const int32_t m = d->rows, n = d->cols;
  if (m <= 0 || n <= 0) return 0;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 2, sizeof(FoldMap), 1, sizeof(int32_t), int64_t(m) + int64_t(n))) return 1001;
  auto *fm = static_cast<FoldMap *>(zlvsys_malloc(env->allocator, bytes));
  if (fm == nullptr) return 1001;
  fm->rows = m;
  fm->cols = n;
  fm->row_classes = fm->col_classes = -1;
  // The maps follow the struct in the same allocation at an offset rounded up to 16 bytes, so a
  // 40-byte struct would put them at 48. One free releases everything.
  fm->col_class = reinterpret_cast<int32_t *>(reinterpret_cast<char *>(fm) + ((sizeof(FoldMap) + 15) & ~size_t(15)));
  fm->row_class = fm->col_class + n;
  // Copies are needed because numbering overwrites the map, even when it ends in a refusal.
  std::memcpy(fm->col_class, d->colsym, sizeof(int32_t) * size_t(n));
  std::memcpy(fm->row_class, d->rowsym, sizeof(int32_t) * size_t(m));
  DetClock *clock = detmt_env_clock(env);
  detclock_charge(clock, uint64_t(m) + uint64_t(n));
  ZLVLP *folded = nullptr;
  double *work = nullptr;
  int st = 0;
  // Returns after the map allocation go through here. Since folded and work start out null, it can
  // be called before either exists.
  auto finish = [&](int code) {
    if (folded != nullptr) load_freeprob(env, &folded);
    zlvsys_free(env->allocator, &work);
    zlvsys_free(env->allocator, &fm);
    return code;
  };
  int32_t p = 0, q = 0;
  // A map that does not name first members cannot be folded by.
  if (!number_classes(fm->col_class, n, &q) || !number_classes(fm->row_class, m, &p)) return finish(0);
  fm->col_classes = q;
  fm->row_classes = p;
  if (!(double(q) < double(n) * (1 - theta) || double(p) < double(m) * (1 - theta))) return finish(0);
  if (zlvparams_int_or(env, kHiddenPresolveMessages, 1) != 0 && env_results_channel(env) != nullptr)
    message_printf(env, env_results_channel(env), "Symmetry aggregator did %lld additional substitutions.\n",
                   (long long)(int64_t(m - p) + int64_t(n - q)));
  if (p < 1 || q < 1) return finish(0);
  st = lpsymm_build_folded(env, lp, &folded, fm);
  if (st != 0) return finish(st);
  st = stubs_solve_lp(env, folded, timer);
  if (st != 0) return finish(st);
  const int fs = folded->solstat;
  if (fs == 10 || fs == 11 || fs == 12 || fs == 13 || fs == 25) lp->solstat = fs;
  // Unfolded values: x, slacks, dj (columns and rows of lp) and pi.
  uint64_t wb = 0;
  if (!zlvsys_size_sum(&wb, 1, sizeof(double), int64_t(q) + int64_t(p) + 2 * int64_t(n) + 2 * int64_t(m)))
    return finish(1001);
  work = static_cast<double *>(zlvsys_malloc(env->allocator, wb));
  if (work == nullptr) return finish(1001);
  double *xf = work, *pf = xf + q, *x = pf + p, *dj = x + n, *pi = dj + n, *slack = pi + m;
  if (solution_getx(env, folded, xf, 0, q - 1) != 0 || solution_getpi(env, folded, pf, 0, p - 1) != 0) {
    // Nothing to unfold: the caller solves the problem itself.
    if (lp->solution != nullptr) load_clear_solution_valid(lp);
    return finish(0);
  }
  // With classes 0 0 1 1 0 and folded values 3 and 5, x becomes 3 3 5 5 3: members take the class
  // value undivided.
  for (int32_t j = 0; j < n; ++j) x[j] = xf[fm->col_class[j]];
  for (int32_t i = 0; i < m; ++i) pi[i] = pf[fm->row_class[i]];
  detclock_charge(clock, uint64_t(m) + uint64_t(n));
  load_prepare_for_change(env, lp);
  int64_t counters[10];
  std::memcpy(counters, folded->solution->lscalar, sizeof(counters));
  // Reduced costs and slacks are computed on lp from the unfolded pi and x, so they fit its own
  // matrix and not the merged one.
  st = preutil_djfrompi(env, lp, pi, dj);
  if (st == 0) st = preutil_slackfromx(env, lp, x, slack, 0);
  if (st == 0) st = oddutil_install_start(env, lp, nullptr, nullptr, x, slack, dj, pi, 0);
  if (st != 0) return finish(st);
  // The iteration counts queried on the problem report the folded solve.
  st = load_set_solution(env, lp, method == 4 ? 4 : caller);
  if (st != 0) return finish(st);
  // Copied in only now, after load_set_solution has set up the record of lp.
  std::memcpy(lp->solution->lscalar, counters, sizeof(counters));
  if (method == 4) {
    st = write_barrier_solution(env, lp, x, slack, dj, pi);
    if (st != 0) return finish(st);
    // Method 4 takes over whatever status the folded solve ended with; other methods pass on only
    // the five codes tested above.
    lp->solstat = fs;
  }
  return finish(0);
}
