// Conflict analysis at nodes: proof rows from the Farkas ray of an
// infeasible node LP or from the duals of one stopped at the objective
// limit, the greedy choice of the bound changes the row needs, and the
// clause that negates them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/miplclst.h"
#include "zelvo/mip/miplimp.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipbbeval.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/mipstruct/mipcoverprobe.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/mempool.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/scopeend.h"
#include "zelvo/simplex/advance.h"

namespace {

// Coefficients within this distance of zero count as zero when a sign is needed. Such an entry
// adds nothing to the slack and can never become a literal.
constexpr double kCoefTol = 1e-13;
// A proof row has to be violated by more than this to count. Both makers of proof rows scale their
// largest coefficient down to 1 when it is above 1, so the margin is relative to that.
constexpr double kSlackTol = 0.001;
// The wide gap between the two limits keeps shrinking rare: after a shrink to the target, more
// than 500000 new entries have to arrive before the next one.
constexpr int64_t kShrinkAbove = 1000000;
constexpr int64_t kShrinkTarget = 500000;

// Sort record with two uses: in the derivation it holds what relaxing a bound costs and the place
// in the proof row, in the pool shrinking the clause length and the clause number.
struct Entry {
  double contribution;
  int32_t pos;  // index into the proof row
};

// Ties go by position, which makes the order total. The result of std::sort then does not depend
// on how the library treats equal keys, and the same input gives the same clause.
inline bool entry_less(const Entry &a, const Entry &b) {
  return a.contribution < b.contribution || (a.contribution == b.contribution && a.pos < b.pos);
}

// One allocation of n entries of each kind.
struct Scratch {
  Allocator *a = nullptr;
  void *block = nullptr;
  // The block is released through a, so a has to be set before block receives memory.
  ~Scratch() { zlvsys_free(a, &block); }
};

// The proof row's and the literals' block of one analysis: from the
// environment's recycler, so that repeated analyses do not allocate (a
// plain allocation when the environment has none); given back on every
// exit.
struct RecycledScratch {
  ZLVENV *env = nullptr;
  void *block = nullptr;
  bool get(ZLVENV *e, uint64_t bytes) {
    env = e;
    return mempool_work_get(e, &block, bytes, 0) == 0;
  }
  ~RecycledScratch() {
    if (env != nullptr) mempool_work_put(env, &block);
  }
};

// Drops the longest clauses until about kShrinkTarget entries remain.
int shrink_pool(ZLVENV *env, ConflictPool *pool, ConflictState *state) {
  // The write lock is held from the version check to the purge, because clause numbers and watch
  // lists must not move in between. Errors are carried in st rather than returned, so that every
  // path reaches the unlock.
  mip_rwlock_wrlock_timed(env, pool->lock);
  int st = 0;
  // A different version means that the state's watches no longer describe the clauses in this
  // pool, so the state starts over before anything is attached or deleted.
  if (state->seen_version != pool->version) mipconflict_state_reset(env, state, pool);
  const int64_t entries = mipconflict_pool_entries(pool);
  // The caller looked at the size before it held the lock. Another worker may have shrunk the pool
  // since, in which case nothing is left to do here.
  if (entries > kShrinkAbove) {
    // The purge needs every clause attached, including those that other workers added since this
    // state last looked.
    st = mipconflict_state_attach_new(env, state, pool);
    Entry *order = nullptr;
    if (st == 0) {
      order = static_cast<Entry *>(zlvsys_malloc(env->allocator, size_t(std::max(pool->count, 1)) * sizeof(Entry)));
      if (order == nullptr) st = 1001;
    }
    if (st == 0) {
      for (int32_t c = 0; c < pool->count; ++c) order[c] = {double(pool->ends[c] - pool->begins[c]), c};
      std::sort(order, order + pool->count, entry_less);
      // Number of entries to remove. With 1200000 entries the target is 700000, and clauses go
      // from the longest down until their lengths add up to at least that, which leaves 500000 or
      // fewer.
      const int64_t target = entries - kShrinkTarget;
      int64_t sum = 0;
      // A clause marked already goes with the purge too, so its length
      // counts towards the target.
      for (int32_t t = pool->count - 1; t >= 0 && sum < target; --t) {
        const int32_t c = order[t].pos;
        // A watch of -2 is the deletion mark. Such a clause has left its watch lists already and
        // must not be unlinked a second time.
        if (state->watch1[c] != -2) mipconflict_state_delete(pool, state, c);
        sum += int64_t(order[t].contribution);
      }
      detmt_charge(env, uint64_t(pool->count) * 2);
      mipconflict_pool_purge(pool, state, detmt_env_clock(env));
    }
    zlvsys_free(env->allocator, &order);
  }
  zlvlock_rw_unlock(pool->lock);
  return st;
}

// Matrix, right-hand sides and objective of LP data in unscaled terms,
// whether the data are held scaled or not; multipliers, duals and the
// node's bounds are read unscaled as well.
struct Unscaled {
  const LpData *d;
  const double *rs;
  const double *cs;
  // Each pointer is taken only when the other scale exists too, so rs and cs are either both set
  // or both null, and testing one of them is enough below.
  explicit Unscaled(const LpData *data)
      : d(data),
        rs(data->act_colscale != nullptr ? data->act_rowscale : nullptr),
        cs(data->act_rowscale != nullptr ? data->act_colscale : nullptr) {}
  // A held value of 2 with row scale 0.5 and column scale 4 is read as 4.
  double entry(int64_t q, int32_t j) const { return rs != nullptr ? d->matval[q] * rs[d->matind[q]] * cs[j] : d->matval[q]; }
  double rhs(int32_t i) const { return rs != nullptr ? d->rhs[i] * rs[i] : d->rhs[i]; }
  double obj(int32_t j) const {
    if (d->obj == nullptr) return 0.0;
    return cs != nullptr ? d->obj[j] * cs[j] : d->obj[j];
  }
};

// Whether a row of the node LP holds at this node only.
bool local_rows_used(const MipWorkerContext *w, const double *y, int32_t m) {
  // A clause goes to the pool or the global bounds and so must hold in the whole tree. A row valid
  // only below this node would break that, so the callers give up the proof as soon as one carries
  // a multiplier above 1e-10.
  if (w == nullptr) return false;
  if (const auto *cuts = static_cast<const LocalCutList *>(w->localcuts91)) {
    for (int32_t k = 0; k < cuts->cuts.count; ++k) {
      // A negative place, or a missing rows array, means that the cut is not in the LP.
      const int32_t r = cuts->rows != nullptr ? cuts->rows[k] : -1;
      if (r >= 0 && r < m && std::fabs(y[r]) > 1e-10) return true;
    }
  }
  if (const auto *imp = static_cast<const LocalImplicationList *>(w->localimpl92)) {
    for (int32_t k = 0; k < imp->count; ++k) {
      const int32_t r = imp->rows != nullptr ? imp->rows[k] : -1;
      if (r >= 0 && r < m && std::fabs(y[r]) > 1e-10) return true;
    }
  }
  return false;
}

// Multipliers of the wrong sign for their row are dropped (the row then
// takes no part); ranged rows are not used. False when a ranged row or an
// unknown sense carries a nonzero multiplier.
bool clip_multipliers(const LpData *d, double *y) {
  // The proof row reads yA x >= yb. A row a x <= b supports that direction only with y <= 0: x <=
  // 4 times -1 gives -x >= -4. Zeroing a wrong sign leaves a weaker but still valid combination,
  // and the derivation then measures whether it still proves anything.
  for (int32_t i = 0; i < d->rows; ++i) {
    const char s = d->sense[i];
    if (s == 'L' && y[i] > 0) y[i] = 0;
    else if (s == 'G' && y[i] < 0) y[i] = 0;
    else if (s != 'L' && s != 'G' && s != 'E' && std::fabs(y[i]) > 1e-10) return false;
  }
  return true;
}

}  // namespace

// Greedy choice: starting from the violation at the node's bounds, bounds are put back to their
// global values, cheapest first, while the row stays violated. Those that cannot go back become
// literals. Example: 2x + 3y + 4z >= 5 over binaries all fixed to 0 has slack 5. Freeing x leaves
// 3, freeing y would leave 0, freeing z would leave -1, so the clause is y >= 1 or z >= 1.
int mipconflict_derive(ZLVENV *env, int32_t ncols, const char *ctype, const double *nlb, const double *nub,
                       const double *glb, const double *gub, double feastol, double r, int32_t k,
                       const int32_t *columns, const double *coefs, const double *errors, ConflictDerivation *out) {
  out->nlits = -1;
  if (k < 0) return 1003;
  // All columns are checked before any bound is read, since they index the bound and type arrays
  // below.
  for (int32_t l = 0; l < k; ++l)
    if (columns[l] < 0 || columns[l] >= ncols) return 1003;
  Scratch buf;
  buf.a = env->allocator;
  buf.block = zlvsys_malloc(buf.a, size_t(std::max(k, 1)) * sizeof(Entry));
  if (buf.block == nullptr) return 1001;
  Entry *q = static_cast<Entry *>(buf.block);
  int32_t nq = 0;
  // Ends up as r minus the largest value the left side can reach under the node's bounds, less the
  // error allowance. A positive slack means that no point of the node satisfies the row.
  double slack = 0;
  for (int32_t l = 0; l < k; ++l) {
    const int32_t j = columns[l];
    const double a = coefs[l];
    double L, G;
    if (a < -kCoefTol) {
      // With an infinite bound on the side that matters the left side has no limit, so the row
      // proves nothing. nlits is still -1, which callers read as no conflict.
      if (nlb[j] <= -1e20) return 0;
      // L is the node bound at which a x is largest and G the global bound on the same side. For a
      // = -2, node lower bound 3 and global lower bound 0, the slack gains 6, and giving the bound
      // change up costs -2 * (0 - 3) = 6.
      L = nlb[j];
      G = glb[j];
    } else if (a > kCoefTol) {
      if (nub[j] >= 1e20) return 0;
      L = nub[j];
      G = gub[j];
    } else {
      continue;
    }
    const double err = errors != nullptr ? errors[l] : 1e-10;
    // The true coefficient lies within err of a. The allowance takes the larger bound magnitude
    // among the signs the coefficient may have: a = 0.5 with err 1e-10 and upper bound 100 lowers
    // the slack by 1e-8.
    double t = 0;
    if (a - err < -kCoefTol) t = std::max(t, std::fabs(nlb[j]));
    if (a + err > kCoefTol) t = std::max(t, std::fabs(nub[j]));
    slack -= a * L + err * t;
    // A global bound at infinity makes the change indispensable.
    const double c = std::fabs(G) >= 1e20 ? 1e300 : a * (G - L);
    // A bound equal to its global value costs nothing to relax and is left out of the list, so it
    // can never become a literal. The cost of 1e300 used for infinite global bounds sorts last and
    // never passes the test below.
    if (c > 1e-10) q[nq++] = {c, l};
  }
  slack += r;
  detmt_charge(env, uint64_t(k) * 2);
  if (slack <= kSlackTol) return 0;
  std::sort(q, q + nq, entry_less);
  detmt_charge(env, uint64_t(nq) * 4);
  int32_t n = 0;
  for (int32_t t = 0; t < nq; ++t) {
    const double c = q[t].contribution;
    // The slack is reduced only for bounds that are given up. A bound that is kept leaves it
    // alone, so later and dearer entries are still tested against what remains.
    if (slack - c > kSlackTol) {
      slack -= c;
      continue;
    }
    const int32_t l = q[t].pos;
    const int32_t j = columns[l];
    const char type = ctype != nullptr ? ctype[j] : 'C';
    char sense;
    double value;
    // A negative coefficient makes the row lean on the lower bound, so the negated change is a
    // down literal. A positive one leans on the upper bound and gives an up literal.
    if (coefs[l] < 0) {
      const double Z = nlb[j];
      if (type == 'B') {
        // The literal is useful only if the variable is fixed at 1 here and may still be 0
        // globally. Otherwise the whole conflict is given up.
        if (Z != 1.0 || gub[j] <= 0.5) return 0;
        sense = '0';
        value = 0.0;
      } else if (type == 'C') {
        // A continuous variable has no next value, so the negation of x >= Z is taken as x <= Z,
        // with the boundary point in both. If the global bound already enforces that, the literal
        // is true everywhere and the clause would say nothing.
        if (gub[j] <= Z + feastol) return 0;
        sense = 'L';
        value = Z;
      } else {
        // The step to the next value needs an integral bound: x >= 3 at the node becomes the
        // literal x <= 2.
        if (Z != std::floor(Z) || gub[j] <= Z - 0.5) return 0;
        sense = 'L';
        value = Z - 1;
      }
    } else {
      const double Z = nub[j];
      if (type == 'B') {
        if (Z != 0.0 || glb[j] >= 0.5) return 0;
        sense = '1';
        value = 1.0;
      } else if (type == 'C') {
        if (glb[j] >= Z - feastol) return 0;
        sense = 'G';
        value = Z;
      } else {
        if (Z != std::floor(Z) || glb[j] >= Z + 0.5) return 0;
        sense = 'G';
        value = Z + 1;
      }
    }
    out->columns[n] = j;
    out->senses[n] = sense;
    out->values[n] = value;
    ++n;
  }
  // Zero is reached when every change could be relaxed: the row is then violated under the global
  // bounds themselves.
  out->nlits = n;
  return 0;
}

int mipconflict_farkas_proof(ZLVENV *env, ZLVLP *node_lp, const double *y, int32_t *k, int32_t *columns,
                             double *coefs, double *errors, double *r) {
  const LpData *d = node_lp->lpdata;
  // y is in unscaled terms, so matrix and right-hand side have to be read the same way or the
  // products would not match.
  const Unscaled u(d);
  *k = 0;
  double m = 1.0;
  uint64_t work = 0;
  for (int32_t j = 0; j < d->cols; ++j) {
    double S = 0, A = 0;
    for (int64_t p = d->matbeg[j]; p < d->matend[j]; ++p) {
      const double v = y[d->matind[p]] * u.entry(p, j);
      S += v;
      A += std::fabs(v);
    }
    work += uint64_t(d->matend[j] - d->matbeg[j]) + 1;
    // Large terms may cancel in S, so the rounding allowance follows the sum of magnitudes A and
    // not S. The right-hand side is lowered below in the same way, so that rounding cannot make
    // the row look stronger.
    const double e = 1e-13 * A;
    if (std::fabs(S) + e > 1e-10) {
      columns[*k] = j;
      coefs[*k] = S;
      errors[*k] = e;
      ++*k;
      m = std::max(m, std::fabs(S));
    }
  }
  double rhs = 0, abs_rhs = 0;
  for (int32_t i = 0; i < d->rows; ++i) {
    rhs += y[i] * u.rhs(i);
    abs_rhs += std::fabs(y[i] * u.rhs(i));
  }
  *r = rhs - 1e-13 * abs_rhs;
  // Only scales down, since m starts at 1. Coefficients 4 and -2 with r = 6 become 1 and -0.5 with
  // r = 1.5, and the error bounds shrink along with them.
  if (m > 1) {
    for (int32_t l = 0; l < *k; ++l) {
      coefs[l] /= m;
      errors[l] /= m;
    }
    *r /= m;
  }
  detmt_charge(env, work + uint64_t(d->rows));
  return 0;
}

namespace {

// The disjunction probing of a derived clause on the state's cached work
// arrays (made here for n columns, stamps zero; a call without a state
// makes its own). 0 or 1001.
int disjunction_probe(ZLVENV *env, ZLVLP *mip, MipSearchState *s, ConflictState *state, int32_t k,
                      const int32_t *columns, const double *values, const char *senses) {
  const int32_t n = mip->lpdata->cols;
  int32_t *L = nullptr, *U = nullptr, *Ls = nullptr, *Us = nullptr;
  double *lv = nullptr, *uv = nullptr;
  if (state != nullptr) {
    if (state->disj_block == nullptr || state->disj_cols != n) {
      // The column count is set to 0 before the new allocation, so a failure leaves no count that
      // claims a usable block.
      zlvsys_free(env->allocator, &state->disj_block);
      state->disj_cols = 0;
      uint64_t bytes = 0;
      if (!zlvsys_size_sum(&bytes, 2, sizeof(int32_t), 4 * int64_t(n), sizeof(double), 2 * int64_t(n))) return 1001;
      state->disj_block = zlvsys_calloc(env->allocator, size_t(bytes), 1);
      if (state->disj_block == nullptr) return 1001;
      state->disj_cols = n;
    }
    auto *ip = static_cast<int32_t *>(state->disj_block);
    L = ip;
    U = ip + n;
    Ls = ip + 2 * int64_t(n);
    Us = ip + 3 * int64_t(n);
    // The four int32 arrays take 16n bytes, so the doubles behind them are aligned without
    // padding.
    lv = reinterpret_cast<double *>(ip + 4 * int64_t(n));
    uv = lv + n;
  }
  return mipcoverprobe_disjunction(env, mip, s, k, columns, values, senses, 0, L, U, Ls, Us, lv, uv, nullptr,
                                   nullptr);
}

}  // namespace

int mipconflict_from_proof(ZLVENV *env, ZLVLP *mip_problem, ZLVLP *node_lp, MipSearchState *s, ConflictPool *pool,
                           ConflictState *state, double r, int32_t k, const int32_t *columns, const double *coefs,
                           const double *errors, int32_t *learned) {
  if (learned != nullptr) *learned = -1;
  const LpData *d = node_lp->lpdata;
  const int32_t n = d->cols;
  // Without global bounds nothing tells a node's change from the root's, so nothing can be
  // learned.
  if (s == nullptr || s->glb == nullptr || s->gub == nullptr || n <= 0) return 0;
  const char *ctype = mip_problem != nullptr && mip_problem->lpdata != nullptr ? mip_problem->lpdata->ctype : nullptr;
  // Types and probing look columns up by index in the MIP, which makes sense only if the node LP
  // has the same number of columns.
  if (mip_problem != nullptr && mip_problem->lpdata != nullptr && mip_problem->lpdata->cols != n) return 0;
  RecycledScratch buf;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 5, sizeof(double), int64_t(n), sizeof(double), int64_t(n), sizeof(int32_t),
                       int64_t(std::max(k, 1)), sizeof(double), int64_t(std::max(k, 1)), sizeof(char),
                       int64_t(std::max(k, 1))))
    return 1001;
  if (!buf.get(env, bytes)) return 1001;
  auto align = [](size_t b) { return (b + 15) / 16 * 16; };
  char *p = static_cast<char *>(buf.block);
  // The pieces are laid out in the order of the sizes summed above, each rounded up to 16 bytes
  // (20 becomes 32). Order and sizes have to be changed in both places together.
  double *nlb = reinterpret_cast<double *>(p);
  p += align(size_t(n) * 8);
  double *nub = reinterpret_cast<double *>(p);
  p += align(size_t(n) * 8);
  ConflictDerivation out{};
  out.columns = reinterpret_cast<int32_t *>(p);
  p += align(size_t(std::max(k, 1)) * 4);
  out.values = reinterpret_cast<double *>(p);
  p += align(size_t(std::max(k, 1)) * 8);
  out.senses = p;
  int st = query_getlb(env, node_lp, nlb, 0, n - 1);
  if (st == 0) st = query_getub(env, node_lp, nub, 0, n - 1);
  if (st != 0) return 0;  // no node bounds: nothing to learn
  const double feastol = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  st = mipconflict_derive(env, n, ctype, nlb, nub, s->glb, s->gub, feastol, r, k, columns, coefs, errors, &out);
  // A column out of range counts as nothing learned. Running out of memory is passed on.
  if (st != 0 || out.nlits < 0) return st == 1003 ? 0 : st;
  if (learned != nullptr) *learned = out.nlits;
  if (out.nlits == 0) {
    // No point of interest is left anywhere: crossed bounds say so.
    s->glb[0] = 1;
    s->gub[0] = 0;
    return 0;
  }
  if (out.nlits == 1) {
    const int32_t j = out.columns[0];
    const char c = out.senses[0];
    // Taking the minimum or maximum means a bound is never loosened: a global upper bound of 5 and
    // the literal x <= 3 give 3, while x <= 7 changes nothing.
    if (c == '0' || c == 'L') s->gub[j] = std::min(s->gub[j], out.values[0]);
    else s->glb[j] = std::max(s->glb[j], out.values[0]);
    return 0;
  }
  // At least one literal holds: what all of them imply through the cliques
  // and implications becomes global (unless probing is off). The clause
  // keeps its literals.
  if (s->probe_level >= 0 && mip_problem != nullptr && mip_problem->lpdata != nullptr) {
    st = disjunction_probe(env, mip_problem, s, state, out.nlits, out.columns, out.values, out.senses);
    if (st != 0) return st;
  }
  if (pool == nullptr) return 0;
  int64_t entries = 0;
  st = mipconflict_pool_add(env, pool, out.nlits, out.columns, out.values, out.senses, &entries);
  if (st == 0 && entries > kShrinkAbove && state != nullptr) st = shrink_pool(env, pool, state);
  return st;
}

int mipconflict_analyze_node(ZLVENV *env, ZLVLP *mip_problem, ZLVLP *node_lp, MipSearchState *s,
                             MipWorkerContext *w, void *node_extra, ConflictPool *pool, ConflictState *state) {
  if (node_lp == nullptr || node_lp->lpdata == nullptr || s == nullptr) return 0;
  if (ouris_has_qpdata(node_lp) || ouris_is_qcp(node_lp)) return 0;
  // A setting of 0 stands for 2. At 1 only infeasible node LPs are analysed, from 2 on also those
  // stopped at the objective limit, and a negative value turns the analysis off.
  int32_t mode = zlvparams_int_or(env, 2140, 0);
  if (mode == 0) mode = 2;
  if (mode <= 0) return 0;
  // Under the hidden LP setting 3 a node LP stopped at the objective limit
  // is solved again with the setting off (node_extra: the node's MIP data).
  if (mode >= 2 && zlvparams_int_or(env, 1017, 0) == 3 && ouris_status_is_objlimit(node_lp) && w != nullptr) {
    zlvparams_set_int(env, 1017, 0);
    node_lp->solstat = 0;
    NodeLpOutcome outcome{0, -1};
    int64_t its = 0, ticks = 0;
    double obj = 0;
    const char *ctype = mip_problem != nullptr && mip_problem->lpdata != nullptr ? mip_problem->lpdata->ctype : nullptr;
    const int rs = mipslvlp_solvenodelp(env, s, node_lp, static_cast<MipData *>(node_extra), nullptr, ctype,
                                        w->node_alg, &outcome, &its, &ticks, &obj, w->x);
    // The setting goes back before the status is tested, so a failed solve does not leave it
    // changed. The iterations are counted in both cases.
    zlvparams_set_int(env, 1017, 3);
    s->stats.lp_iterations += its;
    if (rs != 0) return rs;
    w->node_obj = obj;
  }
  // Read after the possible solve above, which can turn a node stopped at the limit into an
  // infeasible one or into one that ended otherwise. In the last case nothing is learned.
  const bool infeasible = node_lp->solstat == 3;
  const bool at_limit = !infeasible && ouris_status_is_objlimit(node_lp) != 0;
  if (!infeasible && !(at_limit && mode >= 2)) return 0;
  if (cache_sync_lp(env, node_lp) != 0) return 0;
  const LpData *d = node_lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  if (n <= 0) return 0;
  RecycledScratch buf;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 5, sizeof(double), int64_t(std::max(m, 1)), sizeof(double), int64_t(n),
                       sizeof(int32_t), int64_t(n), sizeof(double), int64_t(n), sizeof(double), int64_t(n)))
    return 1001;
  if (!buf.get(env, bytes)) return 1001;
  auto align = [](size_t b) { return (b + 15) / 16 * 16; };
  char *p = static_cast<char *>(buf.block);
  double *y = reinterpret_cast<double *>(p);
  p += align(size_t(std::max(m, 1)) * 8);
  double *dj = reinterpret_cast<double *>(p);
  p += align(size_t(n) * 8);
  int32_t *cols = reinterpret_cast<int32_t *>(p);
  p += align(size_t(n) * 4);
  double *coef = reinterpret_cast<double *>(p);
  p += align(size_t(n) * 8);
  double *err = reinterpret_cast<double *>(p);
  int32_t k = 0;
  double r = 0;
  if (infeasible) {
    // The ray of a dual simplex run (the call checks the method).
    if (advance_dualfarkas(env, node_lp, y, nullptr) != 0) return 0;
    // Clipping comes first: a local row whose multiplier it sets to zero takes no part in the
    // proof and no longer rules it out.
    if (!clip_multipliers(d, y) || local_rows_used(w, y, m)) return 0;
    mipconflict_farkas_proof(env, node_lp, y, &k, cols, coef, err, &r);
    return mipconflict_from_proof(env, mip_problem, node_lp, s, pool, state, r, k, cols, coef, err, nullptr);
  }
  // Cutoff proof: with row multipliers pi (minimisation form, signs kept
  // valid), obj(x) >= pi b + (c - A^T pi) x, so a point of objective below
  // the cutoff satisfies -(c - A^T pi) x >= pi b - cutoff + offset.
  const double sigma = d->objsen < 0 ? -1.0 : 1.0;
  if (m > 0 && solution_getpi(env, node_lp, y, 0, m - 1) != 0) return 0;
  // Turns the duals of a maximisation into those of the equivalent minimisation, so the sign rules
  // of the clipping apply. The objective and its offset get the same factor below.
  for (int32_t i = 0; i < m; ++i) y[i] *= sigma;
  if (!clip_multipliers(d, y) || local_rows_used(w, y, m)) return 0;
  const double cutoff = mipbb_cutoff_locked(env, s);
  // Without a finite cutoff there is no objective row to refute.
  if (cutoff >= 1e75) return 0;
  const Unscaled u(d);
  uint64_t work = 0;
  double big = 1.0;
  for (int32_t j = 0; j < n; ++j) {
    double t = sigma * u.obj(j);
    for (int64_t q = d->matbeg[j]; q < d->matend[j]; ++q) t -= y[d->matind[q]] * u.entry(q, j);
    work += uint64_t(d->matend[j] - d->matbeg[j]) + 1;
    dj[j] = t;
    if (std::fabs(t) > 1e-10) {
      cols[k] = j;
      // Minus the reduced cost, as the proof row is stated with >=. Example: minimise x + y with x
      // + y >= 3 and multiplier 1. Both reduced costs vanish, k stays 0 and r is 3 - cutoff. A
      // cutoff of 2.5 leaves 0.5, and the derivation returns the empty clause.
      coef[k] = -t;
      big = std::max(big, std::fabs(t));
      ++k;
    }
  }
  double pib = 0, abs_pib = 0;
  for (int32_t i = 0; i < m; ++i) {
    pib += y[i] * u.rhs(i);
    abs_pib += std::fabs(y[i] * u.rhs(i));
  }
  detmt_charge(env, work + uint64_t(m));
  r = pib - cutoff + sigma * d->objoffset - 1e-13 * abs_pib;
  if (big > 1) {
    for (int32_t l = 0; l < k; ++l) coef[l] /= big;
    r /= big;
  }
  // No error bounds: each entry keeps the default allowance.
  return mipconflict_from_proof(env, mip_problem, node_lp, s, pool, state, r, k, cols, coef, nullptr, nullptr);
}

ConflictPool *mipconflict_search_pool(ZLVENV *env, MipSearchState *s, int32_t ncols) {
  if (s == nullptr) return nullptr;
  auto *pool = static_cast<ConflictPool *>(s->conflicts);
  // An existing pool is returned as it is, and ncols matters only when one is made. A failed
  // creation leaves the search state without a pool, so a later call tries again.
  if (pool == nullptr && ncols >= 0 && mipconflict_pool_create_default(env, &pool, ncols) == 0) s->conflicts = pool;
  return pool;
}

void mipconflict_free_search_pool(ZLVENV *env, MipSearchState *s) {
  if (s == nullptr) return;
  auto *pool = static_cast<ConflictPool *>(s->conflicts);
  mipconflict_pool_free(env, &pool);
  s->conflicts = nullptr;
}

ConflictState *mipconflict_worker_state(ZLVENV *env, MipWorkerContext *w, const ConflictPool *pool) {
  if (w == nullptr || pool == nullptr) return nullptr;
  auto *cs = static_cast<ConflictState *>(w->conflict_pool);
  if (cs != nullptr && cs->ncols != pool->ncols) mipconflict_state_free(env, &cs);
  if (cs == nullptr) {
    // Made with usefulness scores and without a row-clause queue, then reset to the pool it will
    // serve.
    if (mipconflict_state_create(env, &cs, pool->ncols, 1, 0) != 0) return nullptr;
    mipconflict_state_reset(env, cs, pool);
  }
  w->conflict_pool = cs;
  return cs;
}

bool mipconflict_global_infeasible(const MipSearchState *s) {
  // Matches the mark left by an empty clause, 1 against 0. The margin of 0.5 keeps small crossings
  // from rounding from ending the search.
  return s != nullptr && s->glb != nullptr && s->gub != nullptr && s->glb[0] > s->gub[0] + 0.5;
}

// ---- Crushing into a presolved model ------------------------------------------------

namespace {

// Truth of a literal at a value: 1 true, 0 false.
bool literal_true_at(char sense, double v, double x) {
  switch (sense) {
    case '0': return x <= 1e-6;
    case '1': return x >= 0.999999;
    case 'L': return x <= v + 1e-6;
    case 'G': return x >= v - 1e-6;
    default: return false;
  }
}

}  // namespace

int mipconflict_crush_clauses(ZLVENV *env, const ConflictPool *src, int32_t ncols, const int32_t *map,
                              const double *lb, const double *ub, int32_t pcols, ConflictPool *dst, double *plb,
                              double *pub) {
  if (src == nullptr || src->count == 0) return 0;
  Scratch buf;
  buf.a = env->allocator;
  const int32_t cap = std::max(pcols, 1);
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 3, sizeof(int32_t), int64_t(2) * cap, sizeof(double), int64_t(2) * cap, sizeof(char),
                       int64_t(2) * cap))
    return 1001;
  buf.block = zlvsys_malloc(buf.a, size_t(bytes));
  if (buf.block == nullptr) return 1001;
  auto align = [](size_t b) { return (b + 15) / 16 * 16; };
  char *p = static_cast<char *>(buf.block);
  int32_t *cols = reinterpret_cast<int32_t *>(p);
  p += align(size_t(2 * cap) * 4);
  double *vals = reinterpret_cast<double *>(p);
  p += align(size_t(2 * cap) * 8);
  char *sens = p;
  uint64_t work = 0;
  int st = 0;
  for (int32_t c = 0; c < src->count && st == 0; ++c) {
    int32_t n = 0;
    bool drop = false;
    for (int64_t e = src->begins[c]; e < src->ends[c] && !drop; ++e) {
      ++work;
      const int32_t j = src->columns[e];
      const char s = src->senses[e];
      // A pool without a value array holds only '0' and '1' literals, whose values follow from the
      // sense.
      const double v = src->values != nullptr ? src->values[e] : (s == '0' ? 0.0 : 1.0);
      if (j < 0 || j >= ncols) {
        drop = true;
        break;
      }
      const int32_t to = map[j];
      if (to >= 0) {
        // A clause that does not fit the work arrays is dropped whole. Cutting it short would make
        // it stronger than what was proved.
        if (to >= pcols || n >= 2 * cap) {
          drop = true;
          break;
        }
        cols[n] = to;
        sens[n] = s;
        vals[n] = v;
        ++n;
      } else if (to == -1 || to == -2) {
        // The removed column has a known value. A literal true there satisfies the clause, which
        // goes. A false one is left out. Example: x0 <= 0 or x1 >= 1 or x2 >= 1, with x1 removed
        // at 0, keeps the literals on x0 and x2.
        if (literal_true_at(s, v, to == -1 ? lb[j] : ub[j])) drop = true;
      } else {
        drop = true;
      }
    }
    if (drop) continue;
    // Every literal was false at the removed values, so no point satisfies the clause and the
    // model has no solution of interest. The loop ends here, but bounds tightened and clauses
    // added before stay.
    if (n == 0) {
      st = 1117;
    } else if (n == 1) {
      const int32_t j = cols[0];
      switch (sens[0]) {
        case '0': pub[j] = std::min(pub[j], 0.0); break;
        case '1': plb[j] = std::max(plb[j], 1.0); break;
        case 'L': pub[j] = std::min(pub[j], vals[0]); break;
        default: plb[j] = std::max(plb[j], vals[0]); break;
      }
    } else {
      st = mipconflict_pool_add(env, dst, n, cols, vals, sens, nullptr);
    }
  }
  detmt_charge(env, work);
  return st;
}

int mipconflict_pool_crush(ZLVENV *env, ZLVLP *unpresolved, ZLVLP *presolved, ConflictPool *pool) {
  if (pool == nullptr) return 0;
  if (unpresolved == nullptr || presolved == nullptr || unpresolved->lpdata == nullptr ||
      presolved->lpdata == nullptr)
    return 1004;
  mipconflict_pool_rdlock(env, pool);
  // The search set-up below may throw: the read lock goes with the scope,
  // or a later add to this pool waits for ever.
  AtScopeEnd read_unlock{[&] { mipconflict_pool_rdunlock(pool); }};
  int st = 0;
  // An empty pool does not cause a search state to be set up for the presolved model.
  if (pool->count > 0) {
    // The presolved model's search state, set up from the unpresolved
    // one's and prepared when it has no global bounds yet.
    MipSearchState *from = unpresolved->mipdata != nullptr ? unpresolved->mipdata->search : nullptr;
    if (presolved->mipdata == nullptr || presolved->mipdata->search == nullptr)
      st = mipsoln_setupsearch(env, presolved, 0, 0, from);
    MipSearchState *ps = st == 0 && presolved->mipdata != nullptr ? presolved->mipdata->search : nullptr;
    if (st == 0 && ps == nullptr) st = 1004;
    if (st == 0 && ps->glb == nullptr) st = mipsoln_preparesearch(env, presolved, ps);
    const int32_t n = unpresolved->lpdata->cols, pn = presolved->lpdata->cols;
    int32_t *map = static_cast<int32_t *>(zlvsys_malloc(env->allocator, size_t(std::max(n, 1)) * 4));
    if (st == 0 && map == nullptr) st = 1001;
    int32_t prestat = 0;
    if (st == 0) st = preadv_getprestat(env, unpresolved, &prestat, map, nullptr, nullptr, nullptr);
    ConflictPool *dst = st == 0 ? mipconflict_search_pool(env, ps, pn) : nullptr;
    if (st == 0 && dst == nullptr) st = 1001;
    // The map has one entry per unpresolved column, so a pool over another column count cannot be
    // translated with it.
    if (st == 0 && pool->ncols != n) st = 1003;
    // The unpresolved bounds supply the values of removed columns. Single literals tighten the
    // presolved search's global bounds directly, and longer clauses go into its pool.
    if (st == 0)
      st = mipconflict_crush_clauses(env, pool, n, map, unpresolved->lpdata->lb, unpresolved->lpdata->ub, pn, dst,
                                     ps->glb, ps->gub);
    zlvsys_free(env->allocator, &map);
  }
  return st;
}
