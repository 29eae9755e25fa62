// After phase I: keeping the phase-I optimum for phase II, phase II,
// the solution snapshot, the check against the given problem, the restore
// of the given problem and the install of the relaxed solution.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "zelvo/analysis/zlvfeasopt_impl.h"
#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/rwutil.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipkappa.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstart.h"
#include "zelvo/mip/mipuchg.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qpload.h"
#include "zelvo/qp/qpqrychg.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/stubs.h"

// The incumbent goes through the problem's own store so that its pool and
// cutoff follow; the values then replace the problem's MIP starts as its
// only start.
int zlvfeasopt_install_mippoint(ZLVENV *env, ZLVLP *lp, int32_t n, double obj, const double *x,
                                int64_t seq, bool solution_start) {
  int s = 0;
  // Each step below runs only while s is 0, so the first error skips the rest and is what the
  // caller gets. The search state has to be set up before the offer, which reads its incumbent
  // store and its pool.
  if (lp->mipdata == nullptr) s = mip_resetmipdata(env, lp);
  if (s == 0) s = mipsoln_setupsearch(env, lp, 0, 1, nullptr);
  MipSolution *sol = nullptr;
  // The objective is multiplied by the problem's sense to get the internal minimisation value:
  // with sense -1, an objective of 12 is stored as -12.
  if (s == 0)
    s = mipincum_solution_new(env, lp, 0, 0, 0, n, lp->lpdata->objsen * obj, x, nullptr, nullptr,
                              3, &sol);
  if (s == 0) {
    mipincum_solution_setinfo(sol, 0, seq, seq, 0, int64_t(detmt_env_clock(env)->count));
    MipSearchState *S = lp->mipdata->search;
    int accepted = 0;
    s = mipincum_offer_solution(S->incumbent, env, lp, static_cast<SolutionPool *>(S->pool), sol, 1,
                                1, &accepted);
  }
  // Runs on failure as well as on success; sol is still null when an earlier step stopped before a
  // solution was made.
  mipincum_solution_free(env, &sol);
  if (s == 0) {
    std::vector<int32_t> ind(static_cast<size_t>(n));
    // The start names all n columns by the identity index, zeros included, so it is a complete
    // point and not a partial one.
    for (int32_t j = 0; j < n; ++j) ind[size_t(j)] = j;
    s = mipstart_copyonestart(env, lp, n, ind.data(), x);
  }
  // The start is one made from a solution: it reads as effort 0 and a
  // solve that continues from this search state skips it.
  if (s == 0 && solution_start) {
    const int32_t first = 0, effort = -1;
    s = mipstart_chgmipstarts(env, lp, 1, &first, 0, nullptr, nullptr, nullptr, &effort);
  }
  if (s == 0 && solution_start) mipstart_set_effort(mipstart_of(lp), 0, -1);
  return s;
}

namespace feasopt {

namespace {

double dparam(ZLVENV *env, int id) { return zlvparams_dbl_or(env, id, 0.0); }

// Two neighbouring modes share a pair of entries, the first for a feasible and the second for an
// optimal end. Mode 5 gives 5 / 2 = 2 in integer division, so its entries are code[4] and code[5];
// modes 2 and 3 both use code[2] and code[3].
int32_t table_entry(const FeasoptStatusTable *t, int32_t mode, bool optimal) {
  return t->code[(mode / 2) * 2 + (optimal ? 1 : 0)];
}

// Resets the problem's solution record to an empty one of the relaxation.
void reset_solution(ZLVENV *env, ZLVLP *lp) {
  // Without a solution record there is nothing to empty, and none is created here.
  if (lp->solution == nullptr) return;
  load_set_solution(env, lp, 11);
  load_link_factor_free(env, lp);
}

}  // namespace

// Returns 0 when there is no file to write, so the solve goes on. A failed write is returned as an
// error, and zlvfeasopt_phase2_solve then skips its optimisation.
int write_phase_file(ZLVENV *env, ZLVLP *lp, int phase) {
  char value[1024] = {0}, file[1100] = {0};
  // A parameter that cannot be read counts as no file name, not as an error.
  if (zlvparams_get_str(env, 1106, value) != 0) return 0;
  zlvfeasopt_phase_file(value, phase, file, sizeof file);
  if (file[0] == '\0') return 0;
  // Writing costs no ticks: the dummy counter stands in while the file is
  // written.
  DetUncostedScope uncosted(env);
  return rwutil_writeprob(env, lp, file, nullptr);
}

// The test for several objectives comes before the type, since such a problem also has an ordinary
// type. Once zlvfeasopt_restore_objective has handed the saved objective set back, phase II takes
// this first exit. Types not listed go to the linear solver.
int optimize_by_type(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  if (zlvmultiobj_is_multiobj(lp)) return zlvmultiobj_optimize(env, lp, nullptr);
  const int32_t t = lp->probtype;
  if (is_mip_type(t)) return stubs_run_mipopt(env, lp, timer);
  if (t == 10) return stubs_run_baropt(env, lp, timer);
  if (t == 5) return stubs_solve_qp(env, lp, timer);
  return stubs_solve_lp(env, lp, timer);
}

// Reads the objective as it stands at the call, so in phase I's wake it must run before the given
// objective is put back. The dense coefficients are packed into a sparse row: (0, 0, 1, 2) with
// bound 3.5 becomes x2 + 2 x3 <= 3.5.
int zlvfeasopt_add_objective_row(ZLVENV *env, ZLVLP *lp, double bound) {
  const int32_t n = query_numcols(env, lp);
  std::vector<double> c(static_cast<size_t>(n));
  int s = 0;
  if (n > 0 && (s = query_getobj(env, lp, c.data(), 0, n - 1)) != 0) return s;
  std::vector<int32_t> ind;
  std::vector<double> val;
  for (int32_t j = 0; j < n; ++j)
    if (c[size_t(j)] != 0.0) {
      ind.push_back(j);
      val.push_back(c[size_t(j)]);
    }
  const char sense = 'L';
  const int64_t beg = 0;
  return uchange_addrows(env, lp, 0, 1, int64_t(ind.size()), &bound, &sense, &beg, ind.data(),
                         val.data(), nullptr, nullptr);
}

// Must run while the phase-I solution and the relaxation objective are still on the problem: the
// values, duals and coefficients read here are what ties phase II to phase I. Only after the
// limits are in does the given objective return. An error before that leaves the relaxation
// objective in place.
int zlvfeasopt_fix_phase1(ZLVENV *env, ZLVLP *lp, int32_t mode, const FeasoptSaved &saved) {
  const int32_t n = query_numcols(env, lp), m = query_numrows(env, lp);
  const int32_t t = lp->probtype;
  int s = 0;
  if (mode == 4 || mode == 5) {
    // No violation may grow beyond its phase-I value.
    const int32_t k = n - saved.cols;
    if (k > 0) {
      std::vector<double> v(static_cast<size_t>(k));
      std::vector<int32_t> ind(static_cast<size_t>(k));
      std::vector<char> lu(static_cast<size_t>(k), 'U');
      // The added columns follow the given ones, so their values start at saved.cols. With 3 given
      // columns out of 5 and violations 0 and 2.5, columns 3 and 4 get the upper bounds 0 and 2.5.
      // The values are read before any bound changes.
      s = solution_getx(env, lp, v.data(), saved.cols, n - 1);
      for (int32_t j = 0; j < k; ++j) ind[size_t(j)] = saved.cols + j;
      if (s == 0) s = uchange_chgbds(env, lp, k, ind.data(), lu.data(), v.data());
    }
  } else if (is_mip_type(t) || t == 10 || dparam(env, ZLV_PARAM_EPRHS) < dparam(env, ZLV_PARAM_EPRELAX)) {
    // Mixed-integer problems and type 10 take this way whatever the tolerances, as does a problem
    // whose EPRHS is below EPRELAX; no duals are needed. The margin of twice EPRHS leaves the
    // phase-I point some room: z = 3 with EPRHS 1e-6 gives the bound 3.000002.
    double z = 0.0;
    s = solution_getobjval(env, lp, &z);
    if (s != 0) return s;
    // One row bounds the weighted violation by its phase-I optimum.
    s = zlvfeasopt_add_objective_row(env, lp, z + 2.0 * dparam(env, ZLV_PARAM_EPRHS));
  } else {
    // Keep phase II on the optimal face of phase I: columns with a nonzero
    // reduced cost stay at their values, rows with a nonzero dual become
    // equalities.
    const double e = dparam(env, ZLV_PARAM_EPOPT);
    std::vector<double> x(static_cast<size_t>(n)), dj(static_cast<size_t>(n)), pi(static_cast<size_t>(m));
    // Values, reduced costs and duals are all copied out before the first change to the problem,
    // since the limits below are built from this one solution.
    if (n > 0 && (s = solution_getx(env, lp, x.data(), 0, n - 1)) != 0) return s;
    if (n > 0 && (s = solution_getdj(env, lp, dj.data(), 0, n - 1)) != 0) return s;
    if (m > 0 && (s = solution_getpi(env, lp, pi.data(), 0, m - 1)) != 0) return s;
    std::vector<int32_t> cind, rind;
    std::vector<double> cval;
    for (int32_t j = 0; j < n; ++j)
      if (std::fabs(dj[size_t(j)]) > e) {
        cind.push_back(j);
        cval.push_back(x[size_t(j)]);
      }
    for (int32_t i = 0; i < m; ++i)
      if (std::fabs(pi[size_t(i)]) > e) rind.push_back(i);
    load_prepare_for_change(env, lp);
    if (!cind.empty()) {
      // Code 'B' sets both bounds at once and so fixes the column. A reduced cost of 0.3 on a
      // column at 4 makes its bounds 4 and 4; a reduced cost within EPOPT leaves the column free
      // to move.
      std::vector<char> lu(cind.size(), 'B');
      s = uchange_chgbds(env, lp, int32_t(cind.size()), cind.data(), lu.data(), cval.data());
    }
    if (s == 0 && !rind.empty()) {
      // By complementary slackness a row with a nonzero dual is tight at the optimum, so turning
      // it into an equality keeps the phase-I point feasible. zlvfeasopt_restore_problem puts the
      // saved senses back later.
      std::vector<char> eq(rind.size(), 'E');
      s = uchange_chgsense(env, lp, int32_t(rind.size()), rind.data(), eq.data());
    }
  }
  if (s != 0) return s;
  return zlvfeasopt_restore_objective(env, lp, saved);
}

// Called in two states: by zlvfeasopt_fix_phase1 with the added columns still present, and by
// zlvfeasopt_restore_problem after they are deleted. Hence the column count is queried here and
// not taken from saved.
int zlvfeasopt_restore_objective(ZLVENV *env, ZLVLP *lp, const FeasoptSaved &saved) {
  int s = uchange_chgobjsen(env, lp, saved.objsen);
  const int32_t n = query_numcols(env, lp);
  if (s == 0 && n > 0) {
    std::vector<int32_t> ind(static_cast<size_t>(n));
    // Added columns keep the coefficient 0, so phase II optimises the given objective alone and
    // puts no price on violations.
    std::vector<double> c(static_cast<size_t>(n), 0.0);
    for (int32_t j = 0; j < n; ++j) ind[size_t(j)] = j;
    for (int32_t j = 0; j < saved.cols && j < n; ++j) c[size_t(j)] = saved.obj[size_t(j)];
    s = uchange_chgobj(env, lp, n, ind.data(), c.data());
  }
  if (s != 0) return s;
  int32_t t = lp->probtype;
  // The quadratic part is emptied before the type changes. Type 5 falls back to the given type,
  // and type 7 to 1 unless the given type is 7 or 5. A given type 0 that arrives as 7 thus becomes
  // 1 here and reaches 0 in zlvfeasopt_restore_problem; types 10 and 11 stay.
  if (t == 5 || t == 7 || t == 10 || t == 11) {
    if ((s = zlvfeasopt_clear_quad(env, lp)) != 0) return s;
    if (t == 5 && saved.probtype != 5) s = mipuchg_chgprobtype(env, lp, saved.probtype, nullptr);
    else if (t == 7 && saved.probtype != 7 && saved.probtype != 5)
      s = mipuchg_chgprobtype(env, lp, 1, nullptr);
    if (s != 0) return s;
  }
  // Read again because the block above may have changed the type.
  t = lp->probtype;
  if (saved.has_quad) {
    // A type without a quadratic objective is raised to its quadratic counterpart before the
    // matrix is copied in: 0 to 5, 1 to 7.
    if (t == 0) s = mipuchg_chgprobtype(env, lp, 5, nullptr);
    else if (t == 1) s = mipuchg_chgprobtype(env, lp, 7, nullptr);
    if (s != 0) return s;
    // The given quadratic part, with empty columns for the added ones.
    std::vector<int64_t> beg(static_cast<size_t>(n) + 1);
    std::vector<int32_t> cnt(static_cast<size_t>(n) + 1, 0);
    for (int32_t j = 0; j < n; ++j) {
      // Added columns begin at the end of the saved matrix with a count of 0. With 2 given
      // columns, qbeg {0, 2, 3} and 4 columns now, beg starts 0, 2, 3, 3 and cnt 2, 1, 0, 0.
      beg[size_t(j)] = j < saved.cols ? saved.qbeg[size_t(j)] : saved.qbeg[size_t(saved.cols)];
      cnt[size_t(j)] = j < saved.cols ? saved.qcnt[size_t(j)] : 0;
    }
    s = qpload_copyquad(env, lp, beg.data(), cnt.data(), saved.qind.data(), saved.qval.data());
    if (s != 0) return s;
  }
  s = uchange_setobjoffset(env, lp, saved.offset);
  // Ownership of the objective set moves from saved to the problem. Clearing the saved pointer
  // makes a second call pass over this block and keeps zlvfeasopt_restore_problem from freeing a
  // set the problem now holds.
  if (s == 0 && saved.objset != nullptr) {
    zlvmultiobj_free(env, &lp->lpdata->objset);
    lp->lpdata->objset = saved.objset;
    saved.objset = nullptr;
  }
  return s;
}

// Returns 0 with the problem's status translated through table, -1 when the solve ended without a
// usable point, or the error of the write or the optimiser. With plain set, the optimiser's own
// status is left as it is.
int zlvfeasopt_phase2_solve(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, bool plain,
                 const FeasoptStatusTable *table) {
  const int32_t mode = zlvparams_int_or(env, ZLV_PARAM_FEASOPTMODE, 0);
  const int32_t advind = zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1);
  // A zero is raised to 1 for this solve alone. There is no return between here and the line that
  // sets the caller's value back; an early exit added in between would have to set it back too.
  if (advind == 0) zlvparams_set_int(env, ZLV_PARAM_ADVIND, 1);
  int s = write_phase_file(env, lp, 2);
  if (s == 0) s = optimize_by_type(env, lp, timer);
  const bool multi = zlvmultiobj_is_multiobj(lp) != 0;
  const bool mip = multi || is_mip_type(lp->probtype);
  // Error 3019 does not stop the translation for a mixed-integer or multi-objective solve, because
  // the status may still describe a usable point. It then remains the return value unless the
  // status counts as a failure.
  if (!plain && (s == 0 || (mip && s == 3019))) {
    // The status is kept aside because solstat is overwritten below while the warning still
    // reports the original one.
    const int32_t st = lp->solstat;
    const int32_t opt = table_entry(table, mode, true), feas = table_entry(table, mode, false);
    bool fail = false, warn = false;
    if (multi) {
      switch (st) {
        case 301: lp->solstat = opt; break;
        case 305: case 306: lp->solstat = feas; break;
        default: fail = true; warn = true;
      }
    } else if (mip) {
      switch (st) {
        // These end as optimal, the next group as feasible, and 109 and 116 as feasible with a
        // warning; other statuses are failures. In mode 2, status 101 becomes code[3] and 107
        // becomes code[2].
        case 101: case 102: case 115: lp->solstat = opt; break;
        case 104: case 105: case 107: case 111: case 113: case 131: case 203:
          lp->solstat = feas;
          break;
        case 109: case 116: lp->solstat = feas; warn = true; break;
        default: fail = true; warn = true;
      }
    } else {
      // Statuses 5 and 6 alone do not prove a usable point: they pass as feasible, with a warning,
      // only if the solution query succeeds and reports primal feasibility.
      int pfeas = 0;
      if (st == 1 || st == 12) {
        lp->solstat = opt;
      } else if ((st == 5 || st == 6) && solution_solninfo(env, lp, nullptr, nullptr, &pfeas, nullptr) == 0 && pfeas) {
        lp->solstat = feas;
        warn = true;
      } else {
        fail = true;
        warn = true;
      }
    }
    if (warn) {
      char buf[128];
      message_printf(env, env->chnl_warning,
                     "Warning: feasopt phase II ended with unexpected status %d (%s)\n", st,
                     query_getstatstring_short(st, buf));
    }
    if (fail) {
      // Whether a record existed has to be noted before the reset. A failure becomes -1, except
      // that error 3019 without any solution record is passed on unchanged.
      const bool had = lp->solution != nullptr;
      reset_solution(env, lp);
      if (!(s == 3019 && !had)) s = -1;
    }
  }
  zlvparams_set_int(env, ZLV_PARAM_ADVIND, advind);
  return s;
}

// Must run before the given problem is restored, since it reads the search state and the statuses
// of the added columns and rows. The snapshot covers the given columns only. Return 0 with *out
// null means there was no solution to keep, so callers must test *out as well.
int zlvfeasopt_result_new(ZLVENV *env, ZLVLP *lp, int32_t probtype, const FeasoptSaved &saved,
               const FeasoptMap &map, FeasoptResult **out) {
  *out = nullptr;
  const int32_t n = saved.cols;
  const bool mip = is_mip_type(probtype);
  if (!mip && !ouris_has_solution(lp)) return 0;
  if (mip && !mip_hasincumbent(lp)) return 0;
  auto *r = new (std::nothrow) FeasoptResult;
  if (r == nullptr) return 1001;
  r->status = lp->solstat;
  double z = 0.0;
  solution_getobjval(env, lp, &z);
  r->objective = z;
  // The length of x later serves as the column count in zlvfeasopt_result_objective and
  // zlvfeasopt_install_result, so it must equal the number of given columns.
  r->x.assign(static_cast<size_t>(n), 0.0);
  int s = n > 0 ? solution_getx(env, lp, r->x.data(), 0, n - 1) : 0;
  if (s == 0 && mip) {
    // The search that made the solution: its counters, statistics, best
    // bound and condition statistics go back with the solution.
    const MipSearchState *S = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
    if (S != nullptr && mip_hassearchstate(lp)) {
      int qs = 0;
      r->incumbent_seq = mipquery_getincumbentseq(env, lp, &qs);
      if (qs != 0) r->incumbent_seq = 0;
      r->stats = S->stats;
      r->prev_nodes = S->info.prev_nodes;
      r->prev_iterations = S->info.prev_iterations;
      r->prev_cuts = S->info.prev_cuts;
      r->root_pending = S->root_pending;
      double bb = -1e75;
      // The sense turns the bound into its internal form: 40 in a maximisation is kept as -40. If
      // the query fails, the default of -1e75 stays, which claims no bound.
      if (mipquery_getbestobjval(env, lp, &bb) == 0) r->bestbound = lp->lpdata->objsen * bb;
      if (S->kappa != nullptr) {
        const KappaStats *k = S->kappa;
        r->has_kappa = true;
        r->kappa_max = k->max_kappa;
        // zlvfeasopt_install_result reads these five slots back by position, so the order must
        // stay the same in both places.
        r->kappa_counts[0] = k->calls, r->kappa_counts[1] = k->sampled;
        r->kappa_counts[2] = k->stable, r->kappa_counts[3] = k->suspicious;
        r->kappa_counts[4] = k->unstable;
        r->kappa_ill_posed = k->ill_posed;
      }
    }
  }
  if (s == 0 && !mip && ouris_has_basis(lp)) {
    // Statuses of the given columns and rows; a basic violation column makes
    // the item it relaxes basic so that the basis keeps its size.
    const int32_t rn = query_numcols(env, lp), rm = query_numrows(env, lp);
    std::vector<int32_t> cs(static_cast<size_t>(rn)), rs(static_cast<size_t>(rm));
    if (query_getbase(env, lp, cs.data(), rs.data()) == 0) {
      // A group's members in member order: a bound member stands for its
      // column, a row member for its row; quadratic and indicator members
      // have no status in the given problem.
      auto status_of_member = [&](int64_t p) -> int32_t * {
        // Without a type array the members count as rows, kind 3. Kinds 1 and 2 both lead to the
        // column, as a column has one status for its two bounds.
        const int kind = map.grptype != nullptr ? map.grptype[p] : 3;
        const int32_t k = map.grpind[p];
        if ((kind == 1 || kind == 2) && k >= 0 && k < n) return &cs[size_t(k)];
        if (kind == 3 && k >= 0 && k < saved.rows) return &rs[size_t(k)];
        return nullptr;
      };
      // The first member of group g whose status satisfies want, or null.
      auto first_member = [&](int32_t g, bool basic) -> int32_t * {
        if (map.grppref == nullptr || g < 0 || g >= map.grpcnt) return nullptr;
        // The last group has no successor in grpbeg and ends at concnt: with grpbeg {0, 2} and
        // concnt 5, group 0 holds members 0 to 1 and group 1 holds 2 to 4.
        const int64_t b = map.grpbeg[g], e = g + 1 < map.grpcnt ? map.grpbeg[g + 1] : map.concnt;
        for (int64_t p = b; p < e; ++p) {
          int32_t *st = status_of_member(p);
          if (st != nullptr && (*st == 1) == basic) return st;
        }
        return nullptr;
      };
      for (int32_t j = rn - 1; j >= n; --j) {
        if (cs[size_t(j)] != 1) continue;
        const char k = map.colkind[size_t(j)];
        const int32_t src = map.colsrc[size_t(j)];
        // Status 1 is basic. A basic column of kind 'R' with source 2 makes row 2 basic. If that
        // row is basic already, nothing is gained, the count below falls short and the statuses
        // are dropped.
        if ((k == 'L' || k == 'R' || k == 'r') && src < saved.rows) {
          rs[size_t(src)] = 1;
        } else if ((k == 'l' || k == 'u') && src < n) {
          cs[size_t(src)] = 1;
        } else if (k == 'G' && map.colaux[size_t(j)] == 0) {
          // For an auxiliary column src is a column index, so looking it up as a group would
          // change an unrelated member; colaux keeps those out. For a real group the first member
          // that is not yet basic takes over.
          if (int32_t *st = first_member(src, false)) *st = 1;
        }
      }
      // A group row whose slack is not basic takes one basic member out.
      for (int32_t i = saved.rows; i < rm; ++i) {
        // Deleting a row must lower the number of basic items by one. If the row's own slack is
        // basic it goes with the row; otherwise a basic member has to give up its place. Auxiliary
        // rows are passed over, as their source is no group.
        if (rs[size_t(i)] == 1 || map.rowkind[size_t(i)] != 'G' || map.rowaux[size_t(i)] != 0) continue;
        if (int32_t *st = first_member(map.rowsrc[size_t(i)], true)) *st = 0;
      }
      int64_t basic = 0;
      for (int32_t j = 0; j < n; ++j) basic += cs[size_t(j)] == 1;
      for (int32_t i = 0; i < saved.rows; ++i) basic += rs[size_t(i)] == 1;
      // Statuses that would not make a basis of the given problem are not
      // kept; the values alone are installed.
      if (basic == saved.rows) {
        r->has_basis = true;
        r->cstat.assign(cs.begin(), cs.begin() + n);
        r->rstat.assign(rs.begin(), rs.begin() + saved.rows);
      }
    }
    int st2 = 0;
    r->itcnt = query_getitcnt(env, lp, &st2);
  }
  // The caller gets either a complete snapshot or none: on an error the partial one is deleted and
  // *out is still null.
  if (s != 0) {
    delete r;
    return s;
  }
  *out = r;
  return 0;
}

// Evaluates the objective the problem holds at the call, so it belongs after the restore. The
// bound is reset too, because it was found for another objective. With offset 1, coefficient 2,
// quadratic entry 4 and x = 3 the value is 1 + 6 + 18 = 25.
double zlvfeasopt_result_objective(ZLVENV *env, FeasoptResult &res, ZLVLP *lp) {
  const int32_t n = int32_t(res.x.size());
  double v = lp->lpdata->objoffset;
  std::vector<double> c(static_cast<size_t>(n));
  if (n > 0 && query_getobj(env, lp, c.data(), 0, n - 1) == 0)
    for (int32_t j = 0; j < n; ++j) v += c[size_t(j)] * res.x[size_t(j)];
  if (lp->qpdata != nullptr) {
    int st = 0;
    const int32_t cols = query_numcols(env, lp);
    const int64_t qnz = qpqrychg_getnumqpnz(env, lp, &st);
    if (qnz > 0 && cols >= n) {
      std::vector<int64_t> beg(static_cast<size_t>(n) + 1);
      std::vector<int32_t> ind(static_cast<size_t>(qnz));
      std::vector<double> val(static_cast<size_t>(qnz));
      int64_t got = 0, surplus = 0;
      if (n > 0 && qpqrychg_getquad(env, lp, &got, beg.data(), ind.data(), val.data(), qnz, &surplus, 0, n - 1) == 0) {
        // The query fills one start per column; the total closes the last column, so that beg[j +
        // 1] is a valid end for each j.
        beg[size_t(n)] = got;
        double q = 0.0;
        for (int32_t j = 0; j < n; ++j)
          for (int64_t p = beg[size_t(j)]; p < beg[size_t(j) + 1]; ++p)
            if (ind[size_t(p)] < n) q += res.x[size_t(j)] * val[size_t(p)] * res.x[size_t(ind[size_t(p)])];
        v += 0.5 * q;
      }
    }
  }
  res.objective = v;
  res.bestbound = -1e75;
  return v;
}

// Tests the solution of the still relaxed problem against the given one: 1 when it holds within
// EPRHS, else 0, which is also the answer when values or matrix cannot be read. Success also
// changes the problem's status, and with store its objective value, so this is no pure query.
int zlvfeasopt_check_solution(ZLVENV *env, ZLVLP *lp, const FeasoptSaved &saved, bool store) {
  const double t = dparam(env, ZLV_PARAM_EPRHS);
  const int32_t n = saved.cols, m = saved.rows;
  std::vector<double> x(static_cast<size_t>(n));
  if (n > 0 && solution_getx(env, lp, x.data(), 0, n - 1) != 0) return 0;
  const LpData *d = lp->lpdata;
  for (int32_t j = 0; j < n; ++j) {
    const double v = x[size_t(j)];
    if (v > saved.ub[size_t(j)] + t) return 0;
    if (v < saved.lb[size_t(j)] - t) {
      // A semi-continuous column may sit at zero below its lower bound. With bounds 2 to 8, x = 0
      // passes and x = 1 does not.
      const char ct = d->ctype != nullptr && ouris_is_mip(lp) ? d->ctype[j] : 'C';
      if (!((ct == 'S' || ct == 'N') && std::fabs(v) <= t)) return 0;
    }
  }
  // Row activities over the given columns.
  if (m > 0) {
    // Sized for all rows of the relaxed problem, since a given column may have entries in added
    // rows too; only the first m sums are compared.
    std::vector<double> act(static_cast<size_t>(query_numrows(env, lp)), 0.0);
    int64_t nz = 0, surplus = 0;
    // Called with no space just to learn the size: the shortage comes back as a negative surplus,
    // so -12 means 12 entries are needed.
    query_getcols(env, lp, &nz, nullptr, nullptr, nullptr, 0, &surplus, 0, n - 1);
    const int64_t need = -surplus;
    std::vector<int64_t> beg(static_cast<size_t>(n) + 1);
    std::vector<int32_t> ind(static_cast<size_t>(need > 0 ? need : 1));
    std::vector<double> val(static_cast<size_t>(need > 0 ? need : 1));
    if (n > 0 && query_getcols(env, lp, &nz, beg.data(), ind.data(), val.data(), need, &surplus, 0, n - 1) != 0)
      return 0;
    beg[size_t(n)] = nz;
    for (int32_t j = 0; j < n; ++j)
      for (int64_t p = beg[size_t(j)]; p < beg[size_t(j) + 1]; ++p)
        act[size_t(ind[size_t(p)])] += val[size_t(p)] * x[size_t(j)];
    std::vector<double> rhs(static_cast<size_t>(m)), rng(static_cast<size_t>(m), 0.0);
    if (query_getrhs(env, lp, rhs.data(), 0, m - 1) != 0) return 0;
    query_getrngval(env, lp, rng.data(), 0, m - 1);
    for (int32_t i = 0; i < m; ++i) {
      const double s = rhs[size_t(i)] - act[size_t(i)];
      // The saved senses are used because zlvfeasopt_fix_phase1 may have turned rows into
      // equalities. The slack is right-hand side minus activity: a 'G' row with right-hand side 5
      // and activity 7 has slack -2 and holds, with activity 4 it has slack 1 and fails.
      switch (saved.sense[size_t(i)]) {
        case 'G': if (s > t) return 0; break;
        case 'L': if (s < -t) return 0; break;
        case 'R': {
          // Activity within rhs .. rhs + range (either sign of the range);
          // the rule of the other senses would hold a ranged row to its
          // right-hand side and reject points inside its range.
          const double r = rng[size_t(i)];
          // For a right-hand side of 10, a range of 3 allows 10 to 13 and a range of -3 allows 7
          // to 10.
          const double lo = r >= 0 ? rhs[size_t(i)] : rhs[size_t(i)] + r;
          const double hi = r >= 0 ? rhs[size_t(i)] + r : rhs[size_t(i)];
          if (act[size_t(i)] < lo - t || act[size_t(i)] > hi + t) return 0;
          break;
        }
        default: if (std::fabs(s) > t) return 0;
      }
    }
  }
  // Semi-continuous bounds against the saved lower bounds, indicators of
  // the given problem.
  if (d->ctype != nullptr && ouris_is_mip(lp))
    for (int32_t j = 0; j < n; ++j) {
      const char ct = d->ctype[j];
      if ((ct == 'S' || ct == 'N') && std::fabs(x[size_t(j)]) > t && x[size_t(j)] < saved.lb[size_t(j)] - t)
        return 0;
    }
  // Indicators of the given problem: an active one must hold its row. A
  // relaxed one carries its violation column, which is not part of the
  // given row: its activity is taken over the given columns alone (passing
  // over a relaxed indicator would report a point that breaks it as
  // feasible).
  for (int32_t k = 0; k < saved.gccount[6]; ++k) {
    IndConstrView v{};
    if (!constraints_ind_view(lp, k, &v) || v.indcol < 0 || v.indcol >= n) continue;
    // Comparing with 0.5 tolerates values that are integer only within tolerance: 0.9999999 counts
    // as 1. A complemented indicator is active at 0.
    const bool on = v.complemented ? x[size_t(v.indcol)] < 0.5 : x[size_t(v.indcol)] > 0.5;
    if (!on) continue;
    double a = 0.0;
    for (int32_t p = 0; p < v.nz; ++p)
      if (v.ind[p] >= 0 && v.ind[p] < n) a += v.val[p] * x[size_t(v.ind[p])];
    if ((v.sense == 'L' && a > v.rhs + t) || (v.sense == 'G' && a < v.rhs - t) ||
        (v.sense == 'E' && std::fabs(a - v.rhs) > t))
      return 0;
  }
  // Piecewise-linear, min and max constraints of the given problem (never
  // relaxed, so their records are the given ones).
  if (GconstrBlock *gb = lp->lpdata->gconstr) {
    mipbblin_apply_colmap(gb, detmt_env_clock(env));
    for (int32_t k = GC_KIND_PWL; k <= GC_KIND_MAX && k < gb->nkinds; ++k) {
      const GcKindOps *ops = mipbblin_kind_registry[k];
      if (ops == nullptr || ops->satisfied == nullptr) continue;
      const int32_t cnt = std::min(saved.gccount[k], gb->kinds[k].count);
      // x holds the given columns only, so the constraints tested here must not refer to an added
      // column.
      for (int32_t i = 0; i < cnt; ++i)
        if (ops->satisfied(env, gb->kinds[k].elements[i]->data, x.data()) == 0) return 0;
    }
  }
  // Quadratic constraints of the given problem, over the given columns:
  // their violation columns are not part of the given problem.
  const QConstrBlock *qb = lp->qcdata;
  // The given constraints come first in the block, so the saved count separates them from added
  // ones.
  const int32_t nq = qb != nullptr ? std::min(saved.gccount[4], qb->count) : 0;
  uint64_t work = 0;
  for (int32_t k = 0; k < nq; ++k) {
    const QConstr *q = qb->records[k];
    double a = 0.0;
    for (int32_t p = 0; p < q->lincnt; ++p)
      if (q->linind[p] < n) a += q->linval[p] * x[size_t(q->linind[p])];
    for (int64_t p = 0; p < q->quadcnt; ++p)
      if (q->quadrow[p] < n && q->quadcol[p] < n)
        a += q->quadval[p] * x[size_t(q->quadrow[p])] * x[size_t(q->quadcol[p])];
    // The work is counted before the test so that the early return and the normal end both charge
    // what was done. Two linear and three quadratic entries cost 6 + 15 + 2 = 23.
    work += uint64_t(q->lincnt) * 3 + uint64_t(q->quadcnt) * 5 + 2;
    const double sl = q->rhs - a;
    if ((q->sense == 'L' && sl < -t) || (q->sense == 'G' && sl > t) ||
        (q->sense == 'E' && std::fabs(sl) > t)) {
      detmt_charge(env, work);
      return 0;
    }
  }
  detmt_charge(env, work);
  // Chosen by the given problem's type, as the relaxation may have changed the current one.
  lp->solstat = is_mip_type(saved.probtype) ? 127 : 23;
  if (store) {
    // Built from the saved data, because the problem itself may still carry the relaxation's
    // objective. Values up to 1e-10 in size are left out of the quadratic part.
    double v = saved.offset;
    for (int32_t j = 0; j < n; ++j) v += saved.obj[size_t(j)] * x[size_t(j)];
    if (saved.has_quad) {
      double q = 0.0;
      for (int32_t j = 0; j < n; ++j) {
        if (std::fabs(x[size_t(j)]) <= 1e-10) continue;
        for (int64_t p = saved.qbeg[size_t(j)]; p < saved.qbeg[size_t(j) + 1]; ++p) {
          const int32_t i = saved.qind[size_t(p)];
          if (std::fabs(x[size_t(i)]) > 1e-10) q += x[size_t(j)] * saved.qval[size_t(p)] * x[size_t(i)];
        }
      }
      v += 0.5 * q;
    }
    if (is_mip_type(lp->probtype) && mip_hasincumbent(lp)) {
      MipSearchState *S = lp->mipdata->search;
      mipincum_set_objective_locked(env, S->incumbent, 0, lp->lpdata->objsen * v);
      // The search's bound was one of the violation measure.
      S->info.global_lower_bound = -1e75;
      if (S->tracker != nullptr) mipzbest_set_own(S->tracker, -1e75);
    } else if (lp->solution != nullptr) {
      lp->solution->dscalar[0] = v;
    }
  }
  return 1;
}

// Takes saved over: whatever the outcome, it is deleted and the caller's pointer is null
// afterwards. Added items are removed first, then objective, type, senses and bounds return, each
// step only if the ones before succeeded.
int zlvfeasopt_restore_problem(ZLVENV *env, ZLVLP *lp, FeasoptSaved *&saved) {
  if (saved == nullptr) return 0;
  FeasoptSaved &sv = *saved;
  // Kept because the changes below may alter the status; it is put back once all of them have
  // succeeded.
  const int32_t status = lp->solstat;
  cache_sync_lp(env, lp);
  load_prepare_for_change(env, lp);
  int s = 0;
  for (int32_t k = 9; k >= 4 && s == 0; --k) {
    const int32_t now = mipbblin_gc_count_block(env, lp, lp->lpdata->gconstr, k);
    // Added constraints lie behind the given ones of their kind, so the tail is cut off: with 2
    // given and 5 present, 2 to 4 go. This precedes the column deletion, as added constraints may
    // use added columns.
    if (now > sv.gccount[k]) s = mipbblin_gc_delete(env, lp, k, sv.gccount[k], now - 1);
  }
  int32_t m = query_numrows(env, lp), n = query_numcols(env, lp);
  if (s == 0 && m > sv.rows) s = uchange_delrows(env, lp, sv.rows, m - 1);
  if (s == 0 && n > sv.cols) s = uchange_delcols(env, lp, sv.cols, n - 1);
  if (s == 0) s = zlvfeasopt_restore_objective(env, lp, sv);
  if (s == 0 && lp->probtype != sv.probtype) s = mipuchg_chgprobtype(env, lp, sv.probtype, nullptr);
  if (s == 0 && sv.rows > 0) {
    std::vector<int32_t> ind(static_cast<size_t>(sv.rows));
    for (int32_t i = 0; i < sv.rows; ++i) ind[size_t(i)] = i;
    // Undoes the equalities that zlvfeasopt_fix_phase1 may have made of tight rows.
    s = uchange_chgsense(env, lp, sv.rows, ind.data(), sv.sense.data());
  }
  if (s == 0 && sv.cols > 0) {
    std::vector<int32_t> ind(static_cast<size_t>(sv.cols));
    for (int32_t j = 0; j < sv.cols; ++j) ind[size_t(j)] = j;
    std::vector<char> l(static_cast<size_t>(sv.cols), 'L'), u(static_cast<size_t>(sv.cols), 'U');
    s = uchange_chgbds(env, lp, sv.cols, ind.data(), l.data(), sv.lb.data());
    if (s == 0) s = uchange_chgbds(env, lp, sv.cols, ind.data(), u.data(), sv.ub.data());
  }
  if (s == 0) lp->solstat = status;
  // A restore that cannot finish leaves the empty problem of the same
  // name, never a partly restored relaxation.
  if (s != 0 && sv.empty != nullptr) load_swap_problems(env, lp, sv.empty);
  if (sv.empty != nullptr) load_freeprob(env, &sv.empty);
  // Still set only if the restore stopped before the set was handed to the problem; otherwise the
  // pointer is null and the problem is the owner.
  if (sv.objset != nullptr) zlvmultiobj_free(env, &sv.objset);
  delete saved;
  saved = nullptr;
  return s;
}

// Expects the given problem to be restored already, as the type and the row count are taken from
// it. The snapshot is freed and res set to null on failure too, so a failed install cannot be
// repeated with it.
int zlvfeasopt_install_result(ZLVENV *env, ZLVLP *lp, bool phase2_done, FeasoptResult *&res,
                   bool recompute) {
  if (res == nullptr) return 0;
  FeasoptResult &r = *res;
  const int32_t n = int32_t(r.x.size());
  int s = 0;
  if (is_mip_type(lp->probtype)) {
    // The recomputation also resets r.bestbound, so it has to come before that bound is copied
    // into the search state.
    const double obj = recompute ? zlvfeasopt_result_objective(env, r, lp) : r.objective;
    s = zlvfeasopt_install_mippoint(env, lp, n, obj, r.x.data(), r.incumbent_seq);
    if (s == 0) {
      // Fetched after the install because that call may have created the search state. Its
      // counters are then replaced by those of the search that found the point.
      MipSearchState *S = lp->mipdata->search;
      S->stats = r.stats;
      S->info.prev_nodes = r.prev_nodes;
      S->info.prev_iterations = r.prev_iterations;
      S->info.prev_cuts = r.prev_cuts;
      S->root_pending = r.root_pending;
      S->info.global_lower_bound = r.bestbound;
      if (S->tracker != nullptr) mipzbest_set_own(S->tracker, -1e75);
      if (r.has_kappa && S->kappa != nullptr) {
        KappaStats *k = S->kappa;
        k->max_kappa = r.kappa_max;
        k->calls = r.kappa_counts[0], k->sampled = r.kappa_counts[1];
        k->stable = r.kappa_counts[2], k->suspicious = r.kappa_counts[3];
        k->unstable = r.kappa_counts[4];
        k->ill_posed = r.kappa_ill_posed;
      }
      lp->solstat = r.status;
    }
  } else {
    const int32_t m = query_numrows(env, lp);
    std::vector<double> slack(static_cast<size_t>(m));
    s = preutil_slackfromx(env, lp, r.x.data(), slack.data(), 0);
    // The values and slacks are the start also without statuses (a
    // barrier point, or statuses that made no basis of the given problem);
    // the start then replaces the basis the restore left truncated.
    if (s == 0 && (r.has_basis || n > 0))
      s = oddutil_copystart(env, lp, r.has_basis ? r.cstat.data() : nullptr,
                            r.has_basis ? r.rstat.data() : nullptr, r.x.data(), slack.data(),
                            nullptr, nullptr);
    if (s == 0) s = load_set_solution(env, lp, 11);
    if (s == 0) {
      SolutionRecord *sol = lp->solution;
      const LpData *d = lp->lpdata;
      // The record holds scaled values, with columns and rows scaled in opposite directions: a
      // factor of 2 turns a column value of 3 into 6 and a slack of 3 into 1.5.
      const bool scaled = ouris_is_scaled(lp) != 0;
      for (int32_t j = 0; j < n; ++j)
        sol->colarr[j] = scaled ? r.x[size_t(j)] * d->act_colscale[j] : r.x[size_t(j)];
      for (int32_t i = 0; i < m; ++i)
        sol->rowarr[i] = scaled ? slack[size_t(i)] / d->act_rowscale[i] : slack[size_t(i)];
      sol->x = sol->colarr;
      sol->slack = sol->rowarr;
      sol->dscalar[0] = recompute ? zlvfeasopt_result_objective(env, r, lp) : r.objective;
      sol->dfeas = phase2_done ? 1 : 0;
      sol->pfeas = 0;
      // Marked valid only when values, slacks and objective are all in place; the kept status
      // follows last so that no earlier step overwrites it.
      load_mark_solution_valid(lp);
      lp->solstat = r.status;
    }
  }
  zlvfeasopt_result_free(res);
  return s;
}

void zlvfeasopt_result_free(FeasoptResult *&res) {
  delete res;
  res = nullptr;
}

}  // namespace feasopt
