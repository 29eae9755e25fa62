// The infeasibility LP "iislp": every candidate side and bound as a row
// a x - b t <= 0 in a scaling variable t in [0, 1] that the objective
// pushes up. t reaches 1 exactly when the candidate system is feasible;
// otherwise the optimal duals are a proof of infeasibility and their
// nonzero rows name the members.
#include <cmath>
#include <cstring>
#include <vector>

#include "zelvo/analysis/newiis.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvallocator.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/stubs.h"

namespace {

constexpr double kInf = 1e20;

Allocator *alloc_of(ZLVENV *env) {
  return env != nullptr && env->allocator != nullptr ? env->allocator : zlvallocator_default;
}

DetClock *clock_of(ZLVENV *env) {
  return env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock();
}

bool display_on(ZLVENV *env) { return zlvparams_int_or(env, ZLV_PARAM_CONFLICTDISPLAY, 1) != 0; }

// Owns one allocation and releases it on every way out of the scope, including the early error
// returns.
struct Block {
  Allocator *a;
  void *p = nullptr;
  explicit Block(Allocator *al) : a(al) {}
  ~Block() { zlvsys_free(a, &p); }
};

// The six parameters a solve of the infeasibility LP runs under.
struct SavedParams {
  int32_t memory, soltype, method, advance;
  double eprhs, epmrk;
};

// The results of the getters are not checked; newiis_solve passes a zeroed struct, so no field is
// uninitialised.
void save_params(ZLVENV *env, SavedParams *sp) {
  zlvparams_get_int(env, ZLV_PARAM_MEMORYEMPHASIS, &sp->memory);
  zlvparams_get_int(env, ZLV_PARAM_SOLUTIONTYPE, &sp->soltype);
  zlvparams_get_int(env, ZLV_PARAM_LPMETHOD, &sp->method);
  zlvparams_get_int(env, ZLV_PARAM_ADVIND, &sp->advance);
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &sp->eprhs);
  zlvparams_get_dbl(env, ZLV_PARAM_EPMRK, &sp->epmrk);
}

void restore_params(ZLVENV *env, const SavedParams &sp) {
  zlvparams_set_int(env, ZLV_PARAM_MEMORYEMPHASIS, sp.memory);
  zlvparams_set_int(env, ZLV_PARAM_SOLUTIONTYPE, sp.soltype);
  zlvparams_set_int(env, ZLV_PARAM_LPMETHOD, sp.method);
  zlvparams_set_int(env, ZLV_PARAM_ADVIND, sp.advance);
  zlvparams_set_dbl(env, ZLV_PARAM_EPRHS, sp.eprhs);
  zlvparams_set_dbl(env, ZLV_PARAM_EPMRK, sp.epmrk);
}

// One solve: stop test, then the LP; 0 with the status in *stat, or a
// stop code.
int solve_once(ZLVENV *env, ZLVLP *q, int *stat) {
  // A stop code is returned in place of a status, so callers test the return value before reading
  // *stat.
  const int poll = newiis_stop_code(callback_check_termination(env));
  if (poll != 0) return poll;
  const int s = stubs_solve_lp(env, q, nullptr);
  if (s != 0) return s;
  *stat = q->solstat;
  // *stat is already set at this point, even when a limit turns the result into a stop code.
  return newiis_solve_stop(q->solstat);
}

// t is the column behind the K kept ones. If the read fails the value stays 0, which ends the
// priority loop in solve_and_read.
double t_value(ZLVENV *env, IisState *st) {
  double t = 0;
  solution_getx(env, st->iislp, &t, st->K, st->K);
  return t;
}

// Solves a copy of the infeasibility LP without the rows whose dual is at
// most the threshold: true when t stays near 0 (the kept rows prove
// infeasibility; a feasible kept set lets t reach 1).
int members_prove(ZLVENV *env, IisState *st, const double *pi, int32_t rows, double threshold,
                  bool *proves) {
  *proves = false;
  int s = 0;
  // Works on a clone because st->iislp and its duals are still needed for the next threshold and
  // for the record.
  ZLVLP *q = load_cloneprob(env, st->iislp, &s);
  if (q == nullptr) return s != 0 ? s : 1001;
  std::vector<int32_t> del(static_cast<size_t>(rows));
  // 1 marks a row for deletion. The numbering in pi still matches here, as the clone has its full
  // set of rows.
  for (int32_t r = 0; r < rows; ++r) del[size_t(r)] = std::fabs(pi[r]) > threshold ? 0 : 1;
  s = uchange_delsetrows(env, q, del.data());
  int32_t advance = 1;
  zlvparams_get_int(env, ZLV_PARAM_ADVIND, &advance);
  // Advance is off for this one solve and put back before any error is returned.
  zlvparams_set_int(env, ZLV_PARAM_ADVIND, 0);
  int stat = 0;
  if (s == 0) s = solve_once(env, q, &stat);
  zlvparams_set_int(env, ZLV_PARAM_ADVIND, advance);
  // Starting at 1 makes a solve that does not end optimal count as no proof.
  double t = 1;
  if (s == 0 && stat == 1) s = solution_getx(env, q, &t, st->K, st->K);
  // With zero right-hand sides any point with t > 0 can be scaled up to t = 1, so the optimum is 0
  // or 1 and 0.5 separates them despite rounding.
  if (s == 0 && stat == 1) *proves = t < 0.5;
  load_freeprob(env, &q);
  return s;
}

int confirm_members(ZLVENV *env, IisState *st, const double *pi, int32_t rows,
                    double *threshold) {
  // Duals far below the largest are rounding noise of an ill-conditioned
  // final basis more often than members; a set without them is tried
  // first, and kept only when it still proves infeasibility.
  double largest = 0;
  for (int32_t r = 0; r < rows; ++r) largest = std::fmax(largest, std::fabs(pi[r]));
  const double relative = 1e-6 * largest;
  // From strictest to loosest. With a largest dual of 50 the first threshold is 5e-5; with 0.5 it
  // would be 5e-7, below the next step, and is skipped. Each step tried costs a full solve.
  const double steps[4] = {relative, 1e-6, 1e-9, 0.0};
  for (double t : steps) {
    if (t == relative && relative <= 1e-6) continue;
    bool proves = false;
    const int s = members_prove(env, st, pi, rows, t, &proves);
    if (s != 0) return s;
    *threshold = t;
    // If no step proves infeasibility, the loop ends with threshold 0 and every row with a nonzero
    // dual counts as a member.
    if (proves) break;
  }
  return 0;
}

int solve_and_read(ZLVENV *env, IisState *st, IisRecord **out) {
  ZLVLP *q = st->iislp;
  int stat = 0;
  int s = solve_once(env, q, &stat);
  if (s != 0) return s;
  // All columns at zero satisfy every row and t's bounds, so any other status points to numerical
  // trouble and not to the model.
  if (stat != 1) {
    message_printf(env, env_warning_channel(env),
                   "Infeasibility model not feasible; tightening tolerances.\n");
    // The tighter tolerances stay in force for the later solves of this call, including the member
    // checks, until newiis_solve restores the caller's values.
    zlvparams_set_dbl(env, ZLV_PARAM_EPRHS, 1e-9);
    zlvparams_set_dbl(env, ZLV_PARAM_EPMRK, 0.99);
    s = solve_once(env, q, &stat);
    if (s != 0) return s;
    if (stat != 1) {
      if (display_on(env))
        message_printf(env, env_warning_channel(env), "Infeasibility model infeasible!\n");
      return 1704;
    }
  }
  const int32_t rows = st->F + st->S + st->L + st->U;
  if (st->priority_mode) {
    double t = t_value(env, st);
    // t at its upper bound means the relaxed candidates are still feasible, so the allowance
    // shrinks tenfold. The multiplier starts from whatever the sensitivity filter left in it.
    while (t == 1.0 && st->multiplier > 1e-10) {
      st->multiplier /= 10.0;
      s = newiis_set_priority_rhs(env, st, rows);
      if (s != 0) return s;
      s = solve_once(env, q, &stat);
      if (s != 0) return s;
      if (stat != 1) return 1704;
      t = t_value(env, st);
    }
  }
  Block blk(alloc_of(env));
  uint64_t bytes = 0;
  // One block holds the row duals followed by the K + 1 column values; the minimum of one row must
  // match the offset used for x.
  if (!zlvsys_size_sum(&bytes, 2, sizeof(double), rows > 0 ? rows : 1, sizeof(double),
                       st->K + 1))
    return 1001;
  blk.p = zlvsys_malloc(blk.a, size_t(bytes));
  if (blk.p == nullptr) return 1001;
  auto *pi = static_cast<double *>(blk.p);
  double *x = pi + (rows > 0 ? rows : 1);
  s = solution_getx(env, q, x, 0, st->K);
  if (s == 0 && rows > 0) s = solution_getpi(env, q, pi, 0, rows - 1);
  if (s != 0) return s;
  double sum = 0;
  for (int32_t r = 0; r < rows; ++r)
    if (std::fabs(pi[r]) > 1e-6) sum += std::fabs(pi[r]);
  // No noticeable dual means that no row holds t down, so nothing is proven.
  if (sum == 0) return 1704;
  // Members: infeasibility-LP rows whose dual exceeds the threshold. When
  // the duals span many magnitudes the rows above 1e-6 alone can be a
  // feasible set; the set is checked by a solve of the infeasibility LP
  // with every other row made vacuous. A threshold of 1e-6 of the largest
  // dual is tried first (when above 1e-6); then 1e-6, 1e-9 and every
  // nonzero dual until the check holds.
  double threshold = 1e-6;
  s = confirm_members(env, st, pi, rows, &threshold);
  if (s != 0) return s;
  // Accepts the -1 of a side or bound that was not numbered, so callers can pass indices
  // unchecked.
  auto big = [&](int32_t r) { return r >= 0 && std::fabs(pi[r]) > threshold; };
  int32_t nr = 0, nc = 0;
  for (int32_t i = 0; i < st->m; ++i)
    if (big(st->first[i]) || big(st->second[i])) ++nr;
  for (int32_t j = 0; j < st->n; ++j)
    if (big(st->lbrow[j]) || big(st->ubrow[j])) ++nc;
  IisRecord *rec = newiis_record_new(env, nr, nc);
  if (rec == nullptr) return 1001;
  for (int32_t i = 0; i < st->m; ++i) {
    const bool f = big(st->first[i]), sc = big(st->second[i]);
    if (!f && !sc) continue;
    rec->rowind[rec->nrows] = i;
    // Same coding as in partial_record, but decided by the duals: an equality row whose second
    // side alone has a large dual is reported as 4, its '>=' side.
    rec->rowstat[rec->nrows++] = f && sc ? 3 : f ? (st->gflag[i] ? 4 : 5) : 4;
  }
  for (int32_t j = 0; j < st->n; ++j) {
    const bool l = big(st->lbrow[j]), u = big(st->ubrow[j]);
    if (!l && !u) continue;
    rec->colind[rec->ncols] = j;
    rec->colstat[rec->ncols++] = l && u ? 3 : l ? 4 : 5;
  }
  detclock_charge(clock_of(env), uint64_t(st->m + st->n + rows) * 2);
  rec->kind = 1;
  // newiis_analyze compares this value to decide whether the record can be used again.
  rec->stamp = zlvparams_int_or(env, NEWIIS_PARAM_PRIORITY, 0);
  st->nrow_members = nr;
  st->ncol_members = nc;
  *out = rec;
  return 0;
}

}  // namespace

int newiis_build_lp(ZLVENV *env, IisState *st, const char *sense, const double *rhs,
                    const double *rng, const double *lb, const double *ub, const int64_t *rbeg,
                    const int32_t *rind, const double *rval, int32_t warm) {
  const int32_t rows = st->F + st->S + st->L + st->U;
  int64_t nz = 0;
  for (int32_t i = 0; i < st->m; ++i) {
    // One extra entry per side for the coefficient of t. An equality row with 3 entries thus needs
    // 2 * 4 = 8; each bound row needs 2.
    const int64_t len = rbeg[i + 1] - rbeg[i] + 1;
    if (st->first[i] >= 0) nz += len;
    if (st->second[i] >= 0) nz += len;
  }
  nz += 2 * int64_t(st->L + st->U);
  const int64_t r1 = rows > 0 ? rows : 1, z1 = nz > 0 ? nz : 1;
  Block b1(alloc_of(env)), b2(alloc_of(env)), b3(alloc_of(env)), b4(alloc_of(env)),
      b5(alloc_of(env)), b6(alloc_of(env));
  b1.p = zlvsys_calloc(b1.a, size_t(r1), sizeof(int64_t));
  b2.p = zlvsys_calloc(b2.a, size_t(z1), sizeof(int32_t));
  b3.p = zlvsys_calloc(b3.a, size_t(z1), sizeof(double));
  b4.p = zlvsys_calloc(b4.a, size_t(r1), sizeof(double));
  b5.p = zlvsys_calloc(b5.a, size_t(r1), 1);
  b6.p = zlvsys_calloc(b6.a, size_t(st->K + 1) * 3, sizeof(double));
  if (b1.p == nullptr || b2.p == nullptr || b3.p == nullptr || b4.p == nullptr ||
      b5.p == nullptr || b6.p == nullptr)
    return 1001;
  auto *beg = static_cast<int64_t *>(b1.p);
  auto *ind = static_cast<int32_t *>(b2.p);
  auto *val = static_cast<double *>(b3.p);
  auto *zero = static_cast<double *>(b4.p);
  auto *sen = static_cast<char *>(b5.p);
  auto *obj = static_cast<double *>(b6.p);
  double *clo = obj + st->K + 1, *cup = clo + st->K + 1;
  double cmin = kInf, cmax = 0;
  int64_t k = 0;
  // r has to run through exactly the indices newiis_setup stored in first, second, lbrow and
  // ubrow, because the duals are mapped back through them.
  int32_t r = 0;
  // Appends the t coefficient that closes a row and records the range of magnitudes for the
  // objective below. Values up to 1e-10 do not count towards the minimum.
  auto tcoef = [&](double v) {
    ind[k] = st->K;
    val[k++] = v;
    const double a = std::fabs(v);
    if (a > cmax) cmax = a;
    if (a > 1e-10 && a < cmin) cmin = a;
  };
  // Rows in the numbering order: first sides, second sides, lower bounds,
  // upper bounds.
  for (int32_t i = 0; i < st->m; ++i) {
    if (st->first[i] < 0) continue;
    // A 'G' row is negated to become '<='. For example, 2x >= 6 turns into -2x + 6t <= 0, while 2x
    // <= 6 turns into 2x - 6t <= 0.
    const double sg = sense[i] == 'G' ? -1.0 : 1.0;
    beg[r++] = k;
    for (int64_t e = rbeg[i]; e < rbeg[i + 1]; ++e) ind[k] = st->kept[rind[e]], val[k++] = sg * rval[e];
    double b = rhs[i];
    // The first side of a ranged row is its upper end. With rhs 10 and range 5 it is 15 and the
    // second side 10; with range -5 they are 10 and 5.
    if (sense[i] == 'R' && rng != nullptr && rng[i] > 0) b += rng[i];
    tcoef(-sg * b);
  }
  for (int32_t i = 0; i < st->m; ++i) {
    if (st->second[i] < 0) continue;
    beg[r++] = k;
    for (int64_t e = rbeg[i]; e < rbeg[i + 1]; ++e) ind[k] = st->kept[rind[e]], val[k++] = -rval[e];
    double b = rhs[i];
    if (sense[i] == 'R' && rng != nullptr && rng[i] < 0) b += rng[i];
    tcoef(b);
  }
  for (int32_t j = 0; j < st->n; ++j) {
    if (st->lbrow[j] < 0) continue;
    beg[r++] = k;
    ind[k] = st->kept[j], val[k++] = -1.0;
    tcoef(lb[j]);
  }
  for (int32_t j = 0; j < st->n; ++j) {
    if (st->ubrow[j] < 0) continue;
    beg[r++] = k;
    ind[k] = st->kept[j], val[k++] = 1.0;
    tcoef(-ub[j]);
  }
  for (int32_t q = 0; q < rows; ++q) zero[q] = 0, sen[q] = 'L';
  // The kept columns are free here, because their bounds are rows of their own and need duals to
  // be reported as members.
  for (int32_t j = 0; j < st->K; ++j) obj[j] = 0, clo[j] = -kInf, cup[j] = kInf;
  // Scales the pull on t to the data: t coefficients of 4 and 100 give -sqrt(400) = -20. If all
  // are negligible, cmin is still 1e20 and the cap of -1e6 applies.
  double tobj = -std::sqrt(std::fmax(1.0, cmin) * std::fmax(1.0, cmax));
  if (tobj < -1e6) tobj = -1e6;
  obj[st->K] = tobj, clo[st->K] = 0, cup[st->K] = 1;
  detclock_charge(clock_of(env), uint64_t(k) * 2 + uint64_t(rows));

  int s = 0;
  st->iislp = load_createprob(env, &s, "iislp");
  if (st->iislp == nullptr) return s != 0 ? s : 1001;
  // The columns must exist before the rows, whose entries refer to them by index.
  s = uchange_newcols(env, st->iislp, st->K + 1, obj, clo, cup, nullptr, nullptr);
  if (s == 0 && rows > 0)
    s = uchange_addrows(env, st->iislp, 0, rows, k, zero, sen, beg, ind, val, nullptr, nullptr);
  if (s != 0) return s;
  if (st->priority_mode) {
    if (display_on(env)) message_printf(env, env_results_channel(env), "Using row priorities.\n");
    s = newiis_set_priority_rhs(env, st, rows);
    if (s != 0) return s;
  }
  if (warm && zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1) != 0 && ouris_has_basis(st->lp)) {
    Block bb(alloc_of(env));
    // Summed in 64 bits so that large dimensions do not overflow int32. The order is source
    // columns, source rows, kept columns plus t, then the rows of the new LP.
    const uint64_t n0 = uint64_t(st->n) + uint64_t(st->m) + uint64_t(st->K) + 1 + uint64_t(rows);
    bb.p = zlvsys_calloc(bb.a, size_t(n0 > 0 ? n0 : 1), sizeof(int32_t));
    if (bb.p == nullptr) return 1001;
    auto *pc = static_cast<int32_t *>(bb.p), *pr = pc + st->n;
    int32_t *qc = pr + st->m, *qr = qc + st->K + 1;
    const int sb = query_getbase(env, st->lp, pc, pr);
    if (sb != 0) return sb;
    // Statuses carry over for kept columns and first sides. The entries for t, second sides and
    // bound rows keep the zero from the allocation.
    for (int32_t j = 0; j < st->n; ++j)
      if (st->kept[j] >= 0) qc[st->kept[j]] = pc[j];
    for (int32_t i = 0; i < st->m; ++i)
      if (st->first[i] >= 0) qr[st->first[i]] = pr[i];
    // The statuses are the analysed problem's own (0..3), so the basis
    // check passes them; what can fail here is memory, and that is passed on.
    return oddutil_copybase(env, st->iislp, qc, qr);
  }
  return 0;
}

int newiis_set_priority_rhs(ZLVENV *env, IisState *st, int32_t nrows) {
  if (nrows <= 0) return 0;
  Block blk(alloc_of(env));
  uint64_t bytes = 0;
  // The doubles come before the int32 indices so that each part is properly aligned within the
  // block.
  if (!zlvsys_size_sum(&bytes, 3, sizeof(double), st->m > 0 ? st->m : 1, sizeof(double),
                       nrows, sizeof(int32_t), nrows))
    return 1001;
  blk.p = zlvsys_calloc(blk.a, 1, size_t(bytes));
  if (blk.p == nullptr) return 1001;
  auto *b = static_cast<double *>(blk.p);
  double *v = b + (st->m > 0 ? st->m : 1);
  auto *idx = reinterpret_cast<int32_t *>(v + nrows);
  int s = st->m > 0 ? query_getrhs(env, st->lp, b, 0, st->m - 1) : 0;
  if (s != 0) return s;
  for (int32_t q = 0; q < nrows; ++q) idx[q] = q;
  for (int32_t i = 0; i < st->m; ++i) {
    // Same formula as for the priority columns. With rhs -9, multiplier 0.1 and priority 3 the
    // allowance is 0.1 * 10 / 4 = 0.25.
    double w = st->multiplier * std::fmin(std::fabs(b[i]) + 1.0, 10000.0);
    if (st->prio != nullptr) w /= double(st->prio[i]) + 1.0;
    // Only sides of rows get an allowance; bound rows keep 0, so column bounds are not relaxed.
    if (st->first[i] >= 0) v[st->first[i]] = w;
    if (st->second[i] >= 0) v[st->second[i]] = w;
  }
  if (display_on(env))
    message_printf(env, env_results_channel(env),
                   "Setting fixed priorities with row multiplier : %.8f.\n", st->multiplier);
  // Sends a value for every row, so a later call with a smaller multiplier fully replaces the
  // earlier ones.
  return uchange_chgrhs(env, st->iislp, nrows, idx, v);
}

int newiis_solve(ZLVENV *env, IisState *st, int32_t warm, IisRecord **out) {
  *out = nullptr;
  SavedParams sp{};
  // The parameters belong to the caller's environment, so they are saved before the first change
  // and restored after the solve whatever its result.
  save_params(env, &sp);
  zlvparams_set_int(env, ZLV_PARAM_MEMORYEMPHASIS, 0);
  zlvparams_set_int(env, ZLV_PARAM_SOLUTIONTYPE, 1);
  // Follows the method of a solution already on the infeasibility LP, but only when the caller's
  // setting is 0; an explicit choice is kept.
  if (sp.method == 0 && st->iislp->solution != nullptr && st->iislp->solution->available) {
    const int32_t m = st->iislp->solution->method;
    zlvparams_set_int(env, ZLV_PARAM_LPMETHOD, m == 2 ? 2 : m == 1 ? 1 : 0);
  }
  if (warm) zlvparams_set_int(env, ZLV_PARAM_ADVIND, 1);
  // Keeps every outcome in one variable so that no error or stop code can bypass the restore.
  const int s = solve_and_read(env, st, out);
  restore_params(env, sp);
  return s;
}
