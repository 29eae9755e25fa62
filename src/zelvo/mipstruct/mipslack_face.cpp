// Optimal-face search of the root LP: on a clone restricted to the root
// LP's optimal face (nonbasic columns of nonzero reduced cost fixed, rows
// of nonzero dual made equalities), auxiliary objectives push the integer
// columns to their bounds round after round, columns that ended where they
// were pushed are fixed, and the basis with the fewest fractional columns
// is installed on the root LP. The root LP's data never changes.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipslack.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/scopeend.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/stubs.h"

namespace {

// Bounds at or beyond this magnitude count as infinite in the round loop, where they decide which
// bounds a column can be fixed at and which way it is pushed.
constexpr double kInf = 1e20;
// Objective weight of a strong push. The fixing tests in the round loop recognise a strongly
// pushed column by a weight of at least this size, so whatever scales the weight must not shrink
// it below 1000.
constexpr double kStrong = 1000;

// The seven parameters the search changes, restored when it ends.
struct SavedParams {
  // The member defaults stay in force when a parameter cannot be read. The object is the first
  // local of the search, so its destructor runs last, after the clone and the indexed clique table
  // are gone.
  ZLVENV *env;
  int32_t preind = 1, advind = 1, depind = -1;
  int64_t itlim = 0;
  double objulim = 1e75, objllim = -1e75, dettilim = 1e75;
  explicit SavedParams(ZLVENV *e) : env(e) {
    zlvparams_get_int(env, ZLV_PARAM_PREIND, &preind);
    zlvparams_get_int(env, ZLV_PARAM_ADVIND, &advind);
    zlvparams_get_long(env, ZLV_PARAM_ITLIM, &itlim);
    zlvparams_get_dbl(env, ZLV_PARAM_OBJULIM, &objulim);
    zlvparams_get_dbl(env, ZLV_PARAM_OBJLLIM, &objllim);
    zlvparams_get_dbl(env, ZLV_PARAM_DETTILIM, &dettilim);
    zlvparams_get_int(env, ZLV_PARAM_DEPIND, &depind);
  }
  ~SavedParams() {
    zlvparams_set_int(env, ZLV_PARAM_PREIND, preind);
    zlvparams_set_int(env, ZLV_PARAM_ADVIND, advind);
    zlvparams_set_long(env, ZLV_PARAM_ITLIM, itlim);
    zlvparams_set_dbl(env, ZLV_PARAM_OBJULIM, objulim);
    zlvparams_set_dbl(env, ZLV_PARAM_OBJLLIM, objllim);
    zlvparams_set_dbl(env, ZLV_PARAM_DETTILIM, dettilim);
    zlvparams_set_int(env, ZLV_PARAM_DEPIND, depind);
  }
};

// The search's own generator: one 64-bit state, one draw in [0, 1).
struct Lcg {
  uint64_t state;
  double draw() {
    // Unsigned wraparound supplies the modulus. Bits 32 to 62 form a 31-bit integer, so the
    // largest draw is 2147483647/2147483648, just below 1; tests of the form p > draw() therefore
    // pass for p >= 1 and fail for p <= 0.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return double((state >> 32) & 0x7fffffff) * (1.0 / 2147483648.0);
  }
};

// Pending bound changes of the clone.
struct Changes {
  int32_t *col;
  char *kind;
  double *val;
  int32_t count;
};

// Empties the list whether or not the change succeeds, so a caller that still needs the number of
// fixings must read the count before calling.
int apply(ZLVENV *env, ZLVLP *clone, Changes *c) {
  int st = 0;
  if (c->count > 0) st = uchange_chgbds(env, clone, c->count, c->col, c->kind, c->val);
  c->count = 0;
  return st;
}

// Status 1 is free, 0 is fixed at the lower bound and 2 at the upper. Only free columns are
// recorded, so a column enters the lists at most once and arrays of n entries suffice. The change
// closes the domain from the far side: a binary with target 2 gets 'L' with value 1, which leaves
// [1, 1].
int32_t fix_one(const double *lower, const double *upper, int32_t *status, Changes *c, int32_t j, int32_t target) {
  if (status[j] != 1 || (target != 0 && target != 2)) return 0;
  c->col[c->count] = j;
  c->kind[c->count] = target == 2 ? 'L' : 'U';
  c->val[c->count] = target == 2 ? upper[j] : lower[j];
  ++c->count;
  status[j] = target;
  return 1;
}

}  // namespace

int32_t mipslack_is_fractional(const double *lower, const double *upper, const char *ctype, const double *x,
                               int32_t j, double tol) {
  // The strict width test admits unit domains other than [0, 1]: with bounds [3, 4] the value 3.4
  // counts, while 0.5 in [0, 2] does not.
  return ctype[j] != 'C' && upper[j] - lower[j] < 1.5 && lower[j] + tol < x[j] && x[j] < upper[j] - tol ? 1 : 0;
}

// Appends to the caller's list through a local view whose count is written back on both returns.
// The result includes the clique partners, so one call can return more than 1, and 0 means that j
// was not free or the target was not a bound.
int32_t mipslack_fix_column(const CliqueTable *cliques, const double *lower, const double *upper, const char *ctype,
                            int32_t *status, int32_t *change_cols, char *change_kinds, double *change_vals,
                            int32_t *change_count, int32_t j, int32_t target, int32_t *infeasible, DetClock *clock) {
  (void)infeasible;  // partners are fixed without propagation: never infeasible
  Changes c{change_cols, change_kinds, change_vals, *change_count};
  int32_t fixed = fix_one(lower, upper, status, &c, j, target);
  const CliqueTable *t = mipcliq_resolve(cliques);
  if (fixed == 0 || ctype[j] != 'B' || t == nullptr || t->count <= 0) {
    *change_count = c.count;
    return fixed;
  }
  // The literal the fixing makes true; every clique partner becomes false.
  const double value = target == 2 ? upper[j] : lower[j];
  // Literals are column + 1 for "is 1" and its negative for "is 0"; the offset gives column 0 a
  // sign. Fixing column 4 at 1 makes literal 5 true, fixing column 0 at 0 makes literal -1 true.
  const int32_t lit = value > 0.5 ? j + 1 : -j - 1;
  uint64_t work = 0;
  auto clique = [&](int32_t s) {
    if (s < 0 || s >= t->count) return;
    const int32_t len = t->lengths[s];
    bool holds = false;
    // Membership is tested here because the fallback scan below passes cliques that need not
    // contain the literal.
    for (int32_t k = 0; k < len && !holds; ++k) holds = t->literals[s][k] == lit;
    work += uint64_t(len);
    if (!holds) return;
    for (int32_t k = 0; k < len; ++k) {
      const int32_t v = t->literals[s][k];
      const int32_t col = mipcliq_literal_column(v);
      // Besides the true literal itself, this skips the opposite literal of the same column and
      // columns outside the table's range.
      if (v == lit || col == j || col < 0 || col >= t->ncols) continue;
      // A positive literal becomes false at 0, a negative one at 1. With literals {1, 4, -8} and
      // column 0 fixed at 1, column 3 goes to 0 and column 7 to 1. A partner shared by several
      // cliques is counted once, since it is no longer free the second time.
      fixed += fix_one(lower, upper, status, &c, col, v > 0 ? 0 : 2);
    }
  };
  int32_t *const *occ = lit > 0 ? t->occ1 : t->occ0;
  const int32_t *occn = lit > 0 ? t->occ_count1 : t->occ_count0;
  if (occ != nullptr && occn != nullptr && j < t->ncols) {
    for (int32_t k = 0; k < occn[j]; ++k) clique(occ[j][k]);
  } else {
    // Without occurrence lists for the column the whole table is scanned, which costs the length
    // of all cliques for a single fixing.
    for (int32_t s = 0; s < t->count; ++s) clique(s);
  }
  if (clock != nullptr) detclock_charge(clock, work);
  *change_count = c.count;
  return fixed;
}

// The change list is filled from entry 0, so the caller must have applied its own pending changes
// in these arrays before the call.
int mipslack_presolve_fixings(ZLVENV *env, const CliqueTable *cliques, ZLVLP *clone, const double *lower,
                              const double *upper, const char *ctype, int32_t *status, int32_t *change_cols,
                              char *change_kinds, double *change_vals, int32_t *free_count, int32_t *infeasible) {
  int32_t depind = -1;
  zlvparams_get_int(env, ZLV_PARAM_DEPIND, &depind);
  zlvparams_set_int(env, ZLV_PARAM_DEPIND, 0);
  int st = preadv_presolve(env, clone, 2);
  zlvparams_set_int(env, ZLV_PARAM_DEPIND, depind);
  const int a = st < 0 ? -st : st;
  // The status is compared by magnitude, so either sign of these three codes is taken as a proof
  // and ends the call with 0.
  if (a == 1101 || a == 1117 || a == 1118) {
    *infeasible = 1;
    preutil_free_presolve(env, clone);
    return 0;
  }
  if (st != 0) return st;
  int32_t count = 0;
  const PresolveState *ps = clone->presolve;
  if (ps != nullptr && ps->col_code != nullptr) {
    const int32_t n = clone->lpdata->cols;
    DetClock *clock = detmt_env_clock(env);
    for (int32_t j = 0; j < n; ++j) {
      const int32_t code = ps->col_code[j];
      int32_t target = -1;
      // Codes -2 and -7 are taken as removal at the upper bound, -1 and -6 at the lower. Other
      // codes leave the column free, as does a column already fixed, for instance as a partner
      // earlier in this loop.
      if (code == -2 || code == -7) target = 2;
      else if (code == -1 || code == -6) target = 0;
      if (target >= 0 && status[j] == 1) {
        const int32_t f = mipslack_fix_column(cliques, lower, upper, ctype, status, change_cols, change_kinds,
                                              change_vals, &count, j, target, infeasible, clock);
        (void)f;
      }
    }
    detclock_charge(clock, uint64_t(n));
  }
  // The clone is solved from its own data from here on.
  preutil_free_presolve(env, clone);
  *free_count -= count;
  Changes c{change_cols, change_kinds, change_vals, count};
  return apply(env, clone, &c);
}

int mipslack_clique_index(ZLVENV *env, const CliqueTable *cliques, CliqueTable **copy) {
  *copy = nullptr;
  const CliqueTable *t = mipcliq_resolve(cliques);
  // A null copy with status 0 tells the caller to go on with the table it already has.
  if (t == nullptr || t->count <= 0 || (t->occ0 != nullptr && t->occ1 != nullptr)) return 0;
  DetClock *clock = detmt_env_clock(env);
  int st = mipcliq_table_create(env, copy, t->ncols, 1, clock);
  for (int32_t s = 0; s < t->count && st == 0; ++s)
    if (t->lengths[s] > 0) st = mipcliq_add_clique(env, *copy, t->lengths[s], t->literals[s], t->kinds[s], nullptr, clock);
  // A partly filled copy is released here, so on failure the caller has only the status to handle.
  if (st != 0) mipcliq_free(env, copy, clock);
  return st;
}

int mipslack_face_search(ZLVENV *env, MipSearchState *state, ZLVLP *root, const char *ctype) {
  if (env == nullptr || root == nullptr || root->lpdata == nullptr || ctype == nullptr) return 0;
  SavedParams saved(env);
  zlvparams_set_int(env, ZLV_PARAM_DEPIND, 0);
  const int32_t n = root->lpdata->cols, m = root->lpdata->rows;
  if (n <= 0) return 0;
  // Cap on the free columns of the clone. It can only bind above 20000 columns: 30000 columns give
  // a limit of 25000.
  const int32_t limit = int32_t(0.5 * n + 10000);
  DetClock *clock = detmt_env_clock(env);
  uint64_t bytes = 0;
  // The sizes must match the pointer carving below: eight double arrays of n and one of m + 1, six
  // int32_t arrays of n and two of m + 1, then the two char arrays. Going from the widest type to
  // the narrowest keeps the arrays aligned without padding.
  if (!zlvsys_size_sum(&bytes, 6, sizeof(double), int64_t(n) * 8, sizeof(double), int64_t(m) + 1, sizeof(int32_t),
                       int64_t(n) * 6, sizeof(int32_t), int64_t(m) * 2 + 2, sizeof(char), int64_t(n) + 1,
                       sizeof(char), int64_t(m) + 1))
    return 1001;
  void *block = zlvsys_malloc(env->allocator, bytes);
  if (block == nullptr) return 1001;
  double *x = static_cast<double *>(block);
  double *lb = x + n, *ub = lb + n, *dj = ub + n, *cobj = dj + n, *chval = cobj + n, *objval = chval + n;
  double *scratch = objval + n;  // n more: objective zeros
  double *pi = scratch + n;
  int32_t *cstat0 = reinterpret_cast<int32_t *>(pi + m + 1);
  int32_t *status = cstat0 + n, *best_status = status + n, *best_c = best_status + n, *chcol = best_c + n,
          *objidx = chcol + n;
  int32_t *rstat0 = objidx + n, *best_r = rstat0 + m + 1;
  char *chkind = reinterpret_cast<char *>(best_r + m + 1);
  char *esense = chkind + n + 1;
  ZLVLP *clone = nullptr;
  int st = 0;
  // Once the block is allocated, returns have to go through this lambda, which releases the clone
  // and the block and passes the code on.
  auto finish = [&](int code) {
    if (clone != nullptr) load_freeprob(env, &clone);
    zlvsys_free(env->allocator, &block);
    return code;
  };

  zlvparams_set_int(env, ZLV_PARAM_PREIND, 1);
  zlvparams_set_int(env, ZLV_PARAM_ADVIND, 1);
  zlvparams_set_dbl(env, ZLV_PARAM_OBJULIM, 1e75);
  zlvparams_set_dbl(env, ZLV_PARAM_OBJLLIM, -1e75);
  // The root LP's work is kept as a raw count; the limit is in ticks.
  const double t = state != nullptr ? detmt_count_to_ticks(uint64_t(std::max<int64_t>(state->timing.root_lp_ticks, 0)))
                                    : 0.0;
  // The budget is five times the root's work plus 5000 ticks: a root of 200 ticks allows 6000, and
  // an unknown or zero root work leaves 5000.
  zlvparams_set_dbl(env, ZLV_PARAM_DETTILIM, 5 * (t > 0 ? t : 0) + 5000);
  double eps = 1e-5;
  zlvparams_get_dbl(env, ZLV_PARAM_EPINT, &eps);
  // The floor keeps rounding noise from counting as fractional when the integrality tolerance is
  // set to 0 or close to it.
  const double tol = eps > 1e-9 ? eps : 1e-9;

  st = solution_getx(env, root, x, 0, n - 1);
  if (st == 0) st = query_getlb(env, root, lb, 0, n - 1);
  if (st == 0) st = query_getub(env, root, ub, 0, n - 1);
  if (st != 0) return finish(st);
  auto fractional = [&](const double *v) {
    int32_t c = 0;
    for (int32_t j = 0; j < n; ++j) c += mipslack_is_fractional(lb, ub, ctype, v, j, tol);
    detclock_charge(clock, uint64_t(n));
    return c;
  };
  int32_t best = fractional(x);
  // With nine or fewer fractional columns the search is not started, before any clone is made.
  if (best < 10) return finish(0);
  if (m > 0) st = solution_getpi(env, root, pi, 0, m - 1);
  if (st == 0) st = solution_getdj(env, root, dj, 0, n - 1);
  if (st != 0) return finish(st);
  // The entry basis serves three times: it selects the initial fixings, splits the candidates of
  // the sampling, and is put back on the root when the primal re-solve does not end optimal.
  if (!ouris_has_basis(root) || query_getbase(env, root, cstat0, rstat0) != 0) return finish(1262);
  clone = load_clone_problem_for_node(env, root, 0, &st);
  if (clone == nullptr) return finish(st != 0 ? st : 1001);

  const CliqueTable *cliques = state != nullptr ? static_cast<const CliqueTable *>(state->cliques) : nullptr;
  // Each binary fixing visits only the cliques of its literal: a table
  // without occurrence lists is searched through a copy that has them.
  CliqueTable *indexed = nullptr;
  // The guard is set up before the copy is built, so the returns below release it, including those
  // where it is still null.
  AtScopeEnd free_indexed{[&] { mipcliq_free(env, &indexed, nullptr); }};
  st = mipslack_clique_index(env, cliques, &indexed);
  if (st != 0) return finish(st);
  if (indexed != nullptr) cliques = indexed;
  Changes ch{chcol, chkind, chval, 0};
  int32_t infeasible = 0;
  auto fix = [&](int32_t j, int32_t target) {
    return mipslack_fix_column(cliques, lb, ub, ctype, status, ch.col, ch.kind, ch.val, &ch.count, j, target,
                               &infeasible, clock);
  };
  // Initial fixings: the columns the optimal face holds at a bound.
  for (int32_t j = 0; j < n; ++j) status[j] = 1;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t s = cstat0[j];
    if (s == 3) continue;
    // By complementary slackness a nonbasic column with nonzero reduced cost stays at its bound in
    // all optimal solutions, so fixing it cuts off none of them. Columns of zero reduced cost may
    // move within the face and stay free, unless their bounds already coincide.
    if (std::fabs(dj[j]) > 1e-10) {
      if (s == 0 || s == 2) fix(j, s);
    } else if (ub[j] - lb[j] <= 1e-10) {
      fix(j, dj[j] >= 0 ? 0 : 2);
    }
  }
  // The count is taken before apply() empties the list; it includes the clique partners.
  int32_t free_count = n - ch.count;
  st = apply(env, clone, &ch);
  if (st != 0) return finish(st);
  // Tight rows become equalities; the clone minimises a zero objective.
  int32_t ne = 0;
  for (int32_t i = 0; i < m; ++i) {
    char s = 'L';
    query_getsense(env, root, &s, i, i);
    // A ranged row keeps its range: which side is tight is not known here.
    if (s != 'E' && s != 'R' && std::fabs(pi[i]) > 1e-10) {
      // best_r and esense serve as scratch for the row changes here; best_r receives the entry row
      // statuses further down.
      best_r[ne] = i;
      esense[ne++] = 'E';
    }
  }
  if (ne > 0) st = uchange_chgsense(env, clone, ne, best_r, esense);
  if (st == 0) st = uchange_chgobjsen(env, clone, 1);
  for (int32_t j = 0; j < n; ++j) {
    objidx[j] = j;
    scratch[j] = 0;
    // cobj mirrors the clone's objective from here on, so that later rounds send only the
    // coefficients that changed. As the clone minimises, a positive weight pushes a column down
    // and a negative one pushes it up.
    cobj[j] = 0;
  }
  if (st == 0) st = uchange_chgobj(env, clone, n, objidx, scratch);
  if (st != 0) return finish(st);
  mipslack_presolve_fixings(env, cliques, clone, lb, ub, ctype, status, ch.col, ch.kind, ch.val, &free_count,
                            &infeasible);
  if (infeasible) return finish(0);

  Lcg rng{0};
  {
    int32_t seed = 0;
    zlvparams_get_int(env, ZLV_PARAM_RANDOMSEED, &seed);
    rng.state = uint64_t(int64_t(seed));
  }
  // Selection sampling down to limit free columns, at-upper columns first.
  if (free_count > limit) {
    // k is the number of columns still to fix, mup and mlow the free nonbasic candidates at their
    // upper and lower bounds. Basic columns are not candidates.
    int64_t k = free_count - limit, mup = 0, mlow = 0;
    for (int32_t j = 0; j < n; ++j)
      if (status[j] == 1) {
        mup += cstat0[j] == 2;
        mlow += cstat0[j] == 0;
      }
    int64_t mm = mup + mlow;
    for (int32_t j = 0; j < n && mup > 0; ++j) {
      if (status[j] != 1 || cstat0[j] != 2) continue;
      // A candidate is taken with probability k over those left. With k = 300 and 100 at-upper
      // columns the ratio starts at 3 and all of them are fixed, leaving at most 200 for the loop
      // below. Clique partners lower k as well; once it is 0 or negative no draw succeeds.
      if (double(k) / double(mup) > rng.draw()) {
        const int32_t f = fix(j, 2);
        k -= f;
        mm -= f;
      } else {
        --mm;
      }
      --mup;
    }
    for (int32_t j = 0; j < n && mm > 0; ++j) {
      if (status[j] != 1 || cstat0[j] != 0) continue;
      if (double(k) / double(mm) > rng.draw()) {
        const int32_t f = fix(j, 0);
        k -= f;
        mm -= f;
      } else {
        --mm;
      }
    }
    // This must precede apply(), which resets the count.
    free_count -= ch.count;
    st = apply(env, clone, &ch);
    if (st != 0) return finish(st);
  }

  for (int32_t j = 0; j < n; ++j) {
    best_status[j] = status[j];
    best_c[j] = cstat0[j];
  }
  for (int32_t i = 0; i < m; ++i) best_r[i] = rstat0[i];
  bool improved = false, solved_once = false;
  int32_t stall = 0, since_presolve = 0;
  while (best > 0) {
    int32_t strong = 0, last = -1, lastpos = -1, fixes = 0, nobj = 0;
    // Limits the fixings of one round to about 5% of the free columns, so the LP is solved again
    // before more are decided: with 100 free columns the scan stops once more than 5 are fixed.
    const double cap = 0.05 * free_count;
    for (int32_t j = 0; j < n; ++j) {
      if (ctype[j] == 'C' || status[j] != 1 || (lb[j] <= -kInf && ub[j] >= kInf)) continue;
      // Half of the strong weights are dropped on average, so those columns escape the fixing
      // tests below this time and can receive a new weight.
      if (std::fabs(cobj[j]) >= kStrong && rng.draw() >= 0.5) cobj[j] = 0;
      const double c = cobj[j];
      int32_t target = -1;
      // A strong push is settled either way. A column that reached the bound it was pushed to is
      // fixed there; one that resisted is fixed at the opposite bound if that is finite. A binary
      // with weight 1000 goes to 0 when x is 0, but to 1 when x is 0.4.
      if (c >= kStrong && x[j] > lb[j] + tol && ub[j] < kInf) target = 2;
      else if (c <= -kStrong && x[j] < ub[j] - tol && lb[j] > -kInf) target = 0;
      else if (c >= kStrong && x[j] <= lb[j] + tol) target = 0;
      else if (c <= -kStrong && x[j] >= ub[j] - tol) target = 2;
      if (target >= 0) {
        fixes += fix(j, target);
        if (fixes > cap) break;
        continue;
      }
      // A round either fixes columns or changes the objective. After the first fixing the scan
      // only looks for more columns to fix.
      if (fixes > 0) continue;
      double q;
      if (lb[j] <= -kInf) q = -1;
      else if (ub[j] >= kInf) q = 1;
      else if (x[j] >= ub[j] - tol) q = -1;
      else if (x[j] <= lb[j] + tol) q = 1;
      else {
        const double mid = (lb[j] + ub[j]) / 2;
        // Pulls towards the nearer bound, harder the closer x already is. In [0, 1], x = 0.75
        // gives -0.4, x = 0.25 gives 0.4 and the midpoint gives no pull.
        q = x[j] >= mid ? -0.8 * (x[j] - mid) / (ub[j] - mid) : 0.8 * (mid - x[j]) / (mid - lb[j]);
      }
      if (mipslack_is_fractional(lb, ub, ctype, x, j, tol)) {
        // About one fractional column in five gets a strong push in its current direction; the
        // last one passed over is remembered in case none is drawn.
        if (rng.draw() < 0.2) {
          q = q >= 0 ? kStrong : -kStrong;
          ++strong;
        } else {
          last = j;
          lastpos = -1;
        }
      }
      // The small column-dependent factor separates otherwise equal weights. It is above 1, so a
      // strong weight stays at or beyond kStrong.
      const double v = q * (1 + 0.01 / (double(n) + j));
      if (std::fabs(v - c) > 0.001) {
        // Remembers the entry of this column in the change list, so that a later switch to a
        // strong weight overwrites it instead of listing the column twice.
        if (last == j) lastpos = nobj;
        objidx[nobj] = j;
        objval[nobj++] = v;
      }
    }
    detclock_charge(clock, uint64_t(n));
    bool dual = true;
    if (fixes == 0) {
      ch.count = 0;
      for (int32_t k = 0; k < nobj; ++k) cobj[objidx[k]] = objval[k];
      // If no strong push was drawn, the last fractional column gets one, in the direction just
      // stored in cobj. When its small weight change was not listed it is appended; there is room,
      // because the list then holds at most n - 1 other columns.
      if (strong == 0 && last >= 0) {
        cobj[last] = cobj[last] > 0 ? kStrong : -kStrong;
        if (lastpos < 0) {
          lastpos = nobj++;
          objidx[lastpos] = last;
        }
        objval[lastpos] = cobj[last];
      } else if (nobj == 0) {
        // The objective would stay the same, so another solve could bring nothing new.
        break;
      }
      st = uchange_chgobj(env, clone, nobj, objidx, objval);
      if (st != 0) return finish(st);
      // An objective change keeps the last basis primal feasible, which suits the primal simplex;
      // after bound changes the dual is used. The first solve also takes the dual, as the clone's
      // bounds have been tightened since the root was solved.
      dual = !solved_once;
    } else {
      st = apply(env, clone, &ch);
      if (st != 0) return finish(st);
      free_count -= fixes;
      since_presolve += fixes;
      // Presolve is repeated once more than 1% of the remaining free columns were fixed since its
      // last run, to pick up what those fixings imply.
      if (since_presolve > 0.01 * free_count) {
        mipslack_presolve_fixings(env, cliques, clone, lb, ub, ctype, status, ch.col, ch.kind, ch.val,
                                  &free_count, &infeasible);
        since_presolve = 0;
        if (infeasible) break;
      }
    }
    const int ss = dual ? stubs_run_dual(env, clone, nullptr) : stubs_run_primal(env, clone, nullptr);
    solved_once = true;
    // The pushes and fixings are heuristic, so the clone may become infeasible or hit a limit.
    // Neither that nor a failed solve is an error here: the loop ends and the best basis found so
    // far is still used.
    if (ss != 0 || !ouris_has_simplex_solution(clone) || !ouris_has_basis(clone) || clone->solstat != 1) break;
    if (solution_getx(env, clone, x, 0, n - 1) != 0) break;
    const int32_t count = fractional(x);
    bool better = false;
    if (count < best) {
      best = count;
      // The statuses are saved together with the basis because later rounds go on fixing columns.
      // They also record which root bound a fixed column sits at, which the clone's basis cannot
      // tell once both its bounds are equal.
      for (int32_t j = 0; j < n; ++j) best_status[j] = status[j];
      if (query_getbase(env, clone, best_c, best_r) != 0) return finish(1262);
      improved = better = true;
    }
    if (best == 0) break;
    const int64_t its = clone->solution != nullptr ? clone->solution->lscalar[QUERY_CNT_SIMPLEX] : 0;
    if (better) stall = 0;
    else if (its > 0 && ++stall > 5) break;
  }
  if (!improved) return finish(0);
  // The best basis, with the columns the clone fixed at their bounds.
  for (int32_t j = 0; j < n; ++j)
    if ((best_status[j] == 0 || best_status[j] == 2) && best_c[j] != 1) best_c[j] = best_status[j];
  st = oddutil_copybase(env, root, best_c, best_r);
  if (st != 0) return finish(st);
  // The installed basis comes from the optimal face, so the primal simplex should need little work
  // with the true objective; the iteration limit bounds the cost if it does not.
  zlvparams_set_long(env, ZLV_PARAM_ITLIM, 2000);
  st = stubs_run_primal(env, root, nullptr);
  if (st != 0) return finish(st);
  if (ouris_has_simplex_solution(root) && ouris_has_basis(root) && root->solstat == 1) return finish(0);
  // The fallback is the root's real solve, so it runs under the caller's own iteration and time
  // limits rather than those of the search.
  zlvparams_set_long(env, ZLV_PARAM_ITLIM, saved.itlim);
  zlvparams_set_dbl(env, ZLV_PARAM_DETTILIM, saved.dettilim);
  st = oddutil_copybase(env, root, cstat0, rstat0);
  if (st == 0) st = stubs_run_dual(env, root, nullptr);
  return finish(st);
}
