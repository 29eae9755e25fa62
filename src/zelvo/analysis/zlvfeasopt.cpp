// Entries, drivers and phase I of the feasibility relaxation.
#include "zelvo/analysis/zlvfeasopt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "zelvo/analysis/zlvfeasopt_impl.h"
#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/analysis/zlvcheckgroups.h"
#include "zelvo/env/zlvcheck.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipstart.h"
#include "zelvo/mip/mipucut.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/mipext/zlvbenders.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/stubs.h"

// The first six codes form three pairs, one for modes 0 and 1, one for 2 and 3, one for 4 and 5;
// table_entry picks from them. In phase I, code[6] marks a MIP run that ended early and code[7] a
// continuous run that stopped without a primal feasible point.
const FeasoptStatusTable FEASOPT_LP = {{14, 15, 16, 17, 18, 19, 126, 3}};
const FeasoptStatusTable FEASOPT_MIP = {{120, 121, 122, 123, 124, 125, 126, 103}};

const FeasoptStatusTable *zlvfeasopt_status_table(int32_t probtype) {
  return feasopt::is_mip_type(probtype) ? &FEASOPT_MIP : &FEASOPT_LP;
}

// Puts the phase number before the last dot: "out.lp" gives "out_1.lp" for phase 1, and a name
// without a dot, "out", gives "out_1.lp" as well. The result is cut to fit size, and an empty
// result means that there is no name to use.
void zlvfeasopt_phase_file(const char *value, int phase, char *out, size_t size) {
  if (size == 0) return;
  out[0] = '\0';
  if (value == nullptr || value[0] == '\0') return;
  const char *dot = std::strrchr(value, '.');
  // Here the only dot is the first character, which leaves no stem to number.
  if (dot == value) return;
  if (dot == nullptr) {
    std::snprintf(out, size, "%s_%d.lp", value, phase);
    return;
  }
  std::snprintf(out, size, "%.*s_%d%s", int(dot - value), value, phase, dot);
}

using namespace feasopt;

namespace {

// The parameters a call sets for its duration.
struct SavedParam {
  // The id and type let restore pick the matching setter; only the one of i and d that fits the
  // type holds a saved value.
  int id;
  int type;  // 1 int, 2 double
  int32_t i;
  double d;
};

SavedParam save_int(ZLVENV *env, int id) { return {id, 1, zlvparams_int_or(env, id, 0), 0.0}; }
SavedParam save_dbl(ZLVENV *env, int id) { return {id, 2, 0, zlvparams_dbl_or(env, id, 0.0)}; }
void restore(ZLVENV *env, const SavedParam &p) {
  if (p.type == 1) zlvparams_set_int(env, p.id, p.i);
  else zlvparams_set_dbl(env, p.id, p.d);
}

int32_t table_entry(const FeasoptStatusTable *t, int32_t mode, bool optimal) {
  // The integer division maps both modes of a pair to the same entry: mode 3 without proof of
  // optimality gives index 2, which is 16 in the LP table.
  return t->code[(mode / 2) * 2 + (optimal ? 1 : 0)];
}

}  // namespace

// Solves the relaxed problem and sorts the outcome for run_driver. It returns 0 when solstat was
// rewritten to the feasible code of the mode, -1 when the run stopped early or without a feasible
// point, and -2 for other outcomes. A nonzero status of one of the steps takes precedence over
// these.
int zlvfeasopt_phase1_solve(ZLVENV *env, ZLVLP *lp, const FeasoptStart *start, TimerRecord *timer,
                            int32_t probtype, const FeasoptStatusTable *table) {
  const double tol = zlvparams_dbl_or(env, ZLV_PARAM_EPRELAX, 1e-6);
  const int32_t mode = zlvparams_int_or(env, ZLV_PARAM_FEASOPTMODE, 0);
  const SavedParam agap = save_dbl(env, ZLV_PARAM_EPAGAP), ollim = save_dbl(env, ZLV_PARAM_OBJLLIM);
  int s = cache_sync_lp(env, lp);
  // Each step runs only if the one before returned 0, but control still reaches the two restores
  // at the end, so a failure does not leave changed tolerances behind.
  if (s == 0) s = pass_start(env, lp, start);
  if (s == 0) s = write_phase_file(env, lp, 1);
  int result = 0;
  if (s == 0) {
    const int32_t t = probtype;
    const int32_t feas = table_entry(table, mode, false);
    if (is_mip_type(t)) {
      // A tolerance of 0 or less leaves the caller's own value in force.
      if (tol > 0) zlvparams_set_dbl(env, ZLV_PARAM_EPAGAP, tol);
      s = optimize_by_type(env, lp, timer);
      if (s == 0) {
        switch (lp->solstat) {
          case 101: case 102: lp->solstat = feas; result = 0; break;
          case 104: case 105: case 107: case 109: case 111: case 113: case 116: case 131: case 203:
            lp->solstat = table->code[6];
            result = -1;
            break;
          // Unlike the codes above, 115 keeps its solstat although it also gives -1.
          case 115: result = -1; break;
          default: result = -2;
        }
      }
    } else {
      if (t != 5 && t != 10 && tol > 0 && zlvparams_int_or(env, ZLV_PARAM_LPMETHOD, 0) == 1)
        zlvparams_set_dbl(env, ZLV_PARAM_OBJLLIM, tol);
      s = optimize_by_type(env, lp, timer);
      // Problem type 5 gets a second run through the primal when the first ends in status 5 or 6.
      // The tests below then judge the status which that run leaves.
      if (s == 0 && t == 5 && (lp->solstat == 5 || lp->solstat == 6))
        s = stubs_run_primal(env, lp, timer);
      if (s == 0) {
        int pfeas = 0;
        const int32_t st = lp->solstat;
        if (st == 1 || st == 12) {
          lp->solstat = feas;
        } else if (st == 5 || st == 6) {
          // Statuses 5 and 6 do not tell by themselves whether the point is usable, so the primal
          // feasibility flag decides between the feasible code and code[7].
          solution_solninfo(env, lp, nullptr, nullptr, &pfeas, nullptr);
          if (pfeas) {
            lp->solstat = feas;
          } else {
            lp->solstat = table->code[7];
            result = -1;
          }
        } else {
          result = -2;
        }
      }
    }
  }
  restore(env, agap);
  restore(env, ollim);
  return s != 0 ? s : result;
}

namespace {

// The inputs of one driver call: the preference form (groups null) or the
// group form.
struct DriverInput {
  const double *rhspref, *rngpref, *lbpref, *ubpref, *qpref;
  int32_t qcount;  // entries of qpref
  int32_t grpcnt;
  int64_t concnt;
  const double *grppref;
  // Group g owns the positions from grpbeg[g] up to grpbeg[g + 1], and the last group those up to
  // concnt. The struct only borrows its arrays, so they must outlive the driver call.
  const int64_t *grpbeg;
  const int32_t *grpind;
  const char *grptype;
};

// Relaxes every item of the call. The added columns and rows are recorded
// in the map.
int build_relaxation(ZLVENV *env, ZLVLP *lp, const DriverInput &in, FeasoptMap &map, int32_t mode,
                     FeasoptStart *start) {
  // Both counts are taken before anything is added, so the loops below visit only the given rows
  // and columns and not the relaxation's own.
  const int32_t n = query_numcols(env, lp), m = query_numrows(env, lp);
  int s = 0;
  int32_t col = -1;
  std::vector<char> sense(static_cast<size_t>(m));
  std::vector<double> rng(static_cast<size_t>(m), 0.0);
  if (m > 0 && (s = query_getsense(env, lp, sense.data(), 0, m - 1)) != 0) return s;
  if (m > 0 && (s = query_getrngval(env, lp, rng.data(), 0, m - 1)) != 0) return s;
  if (in.grppref == nullptr) {
    for (int32_t i = 0; i < m && s == 0; ++i) {
      // Only a preference above 0 makes an item relaxable; 0 and negative values keep it hard.
      if (in.rhspref == nullptr || !(in.rhspref[i] > 0.0)) continue;
      switch (sense[size_t(i)]) {
        case 'L': s = zlvfeasopt_relax_row(env, lp, i, &col, false, map, -1, start); break;
        case 'G': s = zlvfeasopt_relax_row(env, lp, i, &col, true, map, -1, start); break;
        case 'E':
          // An equality can be missed on either side, so it gets one relaxation in each direction.
          s = zlvfeasopt_relax_row(env, lp, i, &col, true, map, -1, start);
          if (s == 0) s = zlvfeasopt_relax_row(env, lp, i, &col, false, map, -1, start);
          break;
        // The right-hand side is the lower end of a ranged row when the range is not negative.
        // With right-hand side 4 and range 3 the row allows 4 to 7, and this relaxes the end at 4,
        // as for a 'G' row.
        case 'R': s = zlvfeasopt_relax_row(env, lp, i, &col, rng[size_t(i)] >= 0, map, -1, start); break;
        default: break;
      }
    }
    for (int32_t i = 0; i < m && s == 0; ++i) {
      if (in.rngpref == nullptr || !(in.rngpref[i] > 0.0) || sense[size_t(i)] != 'R') continue;
      // The range preference frees the other end, so the direction is the reverse of the one above
      // and the range goes along as the shift: in the example, the end at 7.
      s = zlvfeasopt_relax_row(env, lp, i, &col, rng[size_t(i)] < 0, map, -1, start, rng[size_t(i)]);
      // Marks the column just recorded as coming from a range preference. This needs
      // zlvfeasopt_relax_row to have added an entry to colkind, hence the status test.
      if (s == 0) map.colkind.back() = 'r';
    }
    for (int32_t j = 0; j < n && s == 0; ++j)
      if (in.lbpref != nullptr && in.lbpref[j] > 0.0) s = zlvfeasopt_relax_bound(env, lp, j, &col, true, map, -1, start);
    for (int32_t j = 0; j < n && s == 0; ++j)
      if (in.ubpref != nullptr && in.ubpref[j] > 0.0) s = zlvfeasopt_relax_bound(env, lp, j, &col, false, map, -1, start);
    // No more entries than the preference array and the problem both have.
    const int32_t nq = in.qpref != nullptr ? std::min(in.qcount, socpqry_numqconstrs(env, lp)) : 0;
    for (int32_t k = 0; k < nq && s == 0; ++k)
      if (in.qpref[k] > 0.0) s = zlvfeasopt_relax_qconstr(env, lp, k, &col, map, -1, start);
  } else {
    // Groups are taken from last to first, and members by kind in the order 1, 2, 3, 4, 6. The
    // order of the added columns follows from this, not from the caller's arrays.
    for (int32_t g = in.grpcnt - 1; g >= 0 && s == 0; --g) {
      const int64_t b = in.grpbeg[g];
      const int64_t e = g + 1 < in.grpcnt ? in.grpbeg[g + 1] : in.concnt;
      if (!(in.grppref[g] > 0.0) || e <= b) continue;
      const bool single = e - b == 1;
      // A lone member needs no group tag, since its own column serves as the group column further
      // down.
      const int32_t tag = single ? -1 : g;
      const int32_t first = query_numcols(env, lp);
      const int kinds[5] = {1, 2, 3, 4, 6};
      for (int kk = 0; kk < 5 && s == 0; ++kk) {
        for (int64_t p = b; p < e && s == 0; ++p) {
          // Without a type array every member counts as kind 3, a row.
          const int kind = in.grptype != nullptr ? in.grptype[p] : 3;
          if (kind != kinds[kk]) continue;
          const int32_t k = in.grpind[p];
          if (kind == 1 || kind == 2) {
            s = zlvfeasopt_relax_bound(env, lp, k, &col, kind == 1, map, tag, start);
          } else if (kind == 3 || kind == 6) {
            const char c = kind == 3 ? sense[size_t(k)] : char(constraints_ind_sense(lp, k));
            auto relax = [&](bool up, int32_t grp) {
              // A ranged row's end at rhs + range is the upper end for a
              // range >= 0, the lower one for a negative range.
              const double r = kind == 3 && c == 'R' ? rng[size_t(k)] : 0.0;
              // With right-hand side 4 and range 3, relaxing upwards gives shift 0 (the end at 4)
              // and downwards shift 3 (the end at 7). With range -3 it is the upward side that is
              // shifted, to the end at 1.
              const double shift = (r >= 0.0) != up ? r : 0.0;
              return kind == 3 ? zlvfeasopt_relax_row(env, lp, k, &col, up, map, grp, start, shift)
                               : zlvfeasopt_relax_indicator(env, lp, k, &col, up, map, grp, start);
            };
            if (c == 'L') {
              s = relax(false, tag);
            } else if (c == 'G') {
              s = relax(true, tag);
            } else if (c == 'E' || c == 'R') {
              // Both sides, made without the group. A lone member's two
              // columns are joined into the group column here; in a larger
              // group they join the group column with the other members'.
              const int32_t a = query_numcols(env, lp);
              s = relax(true, -1);
              if (s == 0) s = relax(false, -1);
              if (s == 0 && single) s = zlvfeasopt_aggregate_group(env, lp, a, a + 1, &col, map, g, start);
            }
          } else if (kind == 4) {
            s = zlvfeasopt_relax_qconstr(env, lp, k, &col, map, tag, start);
          }
        }
      }
      if (s != 0) break;
      const int32_t last = query_numcols(env, lp) - 1;
      // Comparing column counts shows what the group added. Nothing added gives -1, and a lone
      // member gives the last column, which for an 'E' or 'R' row is the joined one.
      if (last < first) map.groupcol[size_t(g)] = -1;
      else if (single) map.groupcol[size_t(g)] = last;
      else s = zlvfeasopt_aggregate_group(env, lp, first, last, &map.groupcol[size_t(g)], map, g, start);
    }
  }
  // The count columns must exist before the objective is set, and they are made only after every
  // item has been relaxed, so that the map is complete.
  if (s == 0 && (mode == 2 || mode == 3)) s = add_count_columns(env, lp, n, map, start);
  if (s == 0) s = set_relaxed_objective(env, lp, mode, map);
  return s;
}

int run_driver(ZLVENV *env, ZLVLP *lp, const DriverInput &in, int32_t mode) {
  TimerRecord timer{};
  zeit_timer_start(env, &timer);
  const SavedParam pool = save_int(env, ZLV_PARAM_SOLNPOOLCAPACITY);
  zlvparams_set_int(env, ZLV_PARAM_SOLNPOOLCAPACITY, 0);
  const SavedParam cutup = save_dbl(env, ZLV_PARAM_CUTUP), cutlo = save_dbl(env, ZLV_PARAM_CUTLO),
                   oul = save_dbl(env, ZLV_PARAM_OBJULIM), oll = save_dbl(env, ZLV_PARAM_OBJLLIM);
  const int32_t advind = zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1);
  // The caller's cutoffs refer to the given objective. Left in place, they could cut off solutions
  // of the relaxed problem, whose objective measures violation instead.
  zlvparams_set_dbl(env, ZLV_PARAM_CUTUP, 1e75);
  zlvparams_set_dbl(env, ZLV_PARAM_OBJULIM, 1e75);
  zlvparams_set_dbl(env, ZLV_PARAM_CUTLO, -1e75);
  zlvparams_set_dbl(env, ZLV_PARAM_OBJLLIM, -1e75);
  const FeasoptStatusTable *table = zlvfeasopt_status_table(lp->probtype);
  const int32_t n = query_numcols(env, lp);
  const bool odd = (mode % 2) == 1;

  // The largest weight among the relaxable items.
  double W = 0.0;
  const int32_t m = query_numrows(env, lp);
  auto take = [&](const double *p, int32_t cnt) {
    if (p == nullptr) return;
    // The weight is the reciprocal of the preference, so the smallest positive preference sets W:
    // preferences 4 and 0.5 give weights 0.25 and 2, and W is 2.
    for (int32_t i = 0; i < cnt; ++i)
      if (p[i] > 0.0 && 1.0 / p[i] > W) W = 1.0 / p[i];
  };
  if (in.grppref == nullptr) {
    take(in.rhspref, m);
    // Range preferences count only on ranged rows, the only ones they relax.
    if (in.rngpref != nullptr && m > 0) {
      std::vector<char> sense(static_cast<size_t>(m), 'L');
      if (query_getsense(env, lp, sense.data(), 0, m - 1) == 0)
        for (int32_t i = 0; i < m; ++i)
          if (sense[size_t(i)] == 'R') take(in.rngpref + i, 1);
    }
    take(in.lbpref, n);
    take(in.ubpref, n);
  } else {
    // Every group counts, relaxable or not; preference 0 makes W infinite.
    for (int32_t g = 0; g < in.grpcnt; ++g) {
      const double p = in.grppref[g];
      // A negative preference gives a negative weight and so never raises W.
      const double w = p == 0.0 ? HUGE_VAL : 1.0 / p;
      if (w > W) W = w;
    }
  }

  FeasoptMap *map = nullptr;
  FeasoptStart *start = nullptr;
  FeasoptSaved *saved = nullptr;
  FeasoptResult *res = nullptr;
  // The caller's MIP starts, set aside while phase I runs from the
  // relaxation's own start. They come back unless a relaxed solution is
  // installed (which replaces them by design): a relaxation that ends
  // without one would otherwise leave only the rounded start behind.
  MipStartSet *kept_starts = nullptr;
  bool installed = false;
  int result = 0;
  bool phase1_unproven = false, phase2_done = false, relaxed = false;
  // A failed allocation inside the block becomes 1001 and still passes through the cleanup after
  // it, which is why the pointers are declared outside.
  try {
    map = zlvfeasopt_map_new(env, lp, n, m, in.rhspref, in.rngpref, in.lbpref, in.ubpref, in.qpref,
                             in.grpcnt, in.concnt, in.grppref, in.grpbeg, in.grpind, in.grptype,
                             &result);
    if (map == nullptr) throw std::bad_alloc();  // 1001 below

    // The start's arrays grow as the relaxation adds columns.
    bool feasible = false;
    result = zlvfeasopt_capture_start(env, lp, lp->probtype, mode == 2 || mode == 3, n, m, &feasible, &start);
    // With ADVIND at 0 a feasible start does not count, and the relaxation is built anyway. In the
    // even modes this branch solves nothing and returns 0.
    if (result == 0 && feasible && advind != 0) {
      // Nothing to relax: the two-phase modes optimise the problem as given.
      if (odd) result = optimize_by_type(env, lp, &timer);
    } else if (result == 0) {
      load_prepare_for_change(env, lp);
      // The copy must be taken before build_relaxation adds to the problem, because every way back
      // to the given problem goes through it.
      saved = zlvfeasopt_save_problem(env, lp, &result);
      if (result == 0) {
        relaxed = true;
        result = build_relaxation(env, lp, in, *map, mode, start);
      }
      int p1 = result;
      if (result == 0) {
        // The order matters: the loop below sets entries 2 to 5 to their maximum by index, while
        // the first two are set to 0 by name. All six are restored right after phase I, so phase
        // II runs with the caller's values.
        const SavedParam polish[6] = {
            save_dbl(env, ZLV_PARAM_POLISHAFTEREPAGAP), save_dbl(env, ZLV_PARAM_POLISHAFTEREPGAP),
            save_int(env, ZLV_PARAM_POLISHAFTERNODE), save_int(env, ZLV_PARAM_POLISHAFTERINTSOL),
            save_dbl(env, ZLV_PARAM_POLISHAFTERTIME), save_dbl(env, ZLV_PARAM_POLISHAFTERDETTIME)};
        if (odd) {
          zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTEREPAGAP, 0.0);
          zlvparams_set_dbl(env, ZLV_PARAM_POLISHAFTEREPGAP, 0.0);
          for (int k = 2; k < 6; ++k) zlvparams_set_max(env, polish[k].id);
        }
        if (start != nullptr && !start->dense && lp->mipdata != nullptr) {
          kept_starts = lp->mipdata->starts;
          // Detaching the pointer keeps the caller's set out of reach of phase I; until the end of
          // the driver only kept_starts refers to it.
          lp->mipdata->starts = nullptr;
        }
        p1 = zlvfeasopt_phase1_solve(env, lp, start, &timer, lp->probtype, table);
        for (const SavedParam &p : polish) restore(env, p);
      }
      bool finish = false;
      // No solution is installed for this outcome. The tail restores the given problem and the
      // call returns 0.
      if (p1 == -2) {
        result = 0;
      } else if (p1 == -1) {
        result = 0;
        phase1_unproven = true;
        finish = true;
      } else if (p1 == 0) {
        result = 0;
        double z = 0.0;
        solution_getobjval(env, lp, &z);
        bool F = false;
        if (double(saved->cols) * zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6) * W >= z)
          F = zlvfeasopt_check_solution(env, lp, *saved, true) != 0;
        if (!odd) {
          finish = true;
        } else {
          result = zlvfeasopt_result_new(env, lp, lp->probtype, *saved, *map, &res);
          if (result == 0 && F) {
            // The phase-I values satisfy the problem: phase II is a plain
            // optimisation of the given problem started from them.
            result = zlvfeasopt_restore_problem(env, lp, saved);
            // From here the given problem is back and holds the result, so the finishing block
            // must not run; finish = relaxed below sees to that.
            relaxed = false;
            if (result == 0) result = zlvfeasopt_install_result(env, lp, false, res, true);
            installed = result == 0;
          } else if (result == 0) {
            result = zlvfeasopt_fix_phase1(env, lp, mode, *saved);
          }
          if (result == 0) {
            const int p2 = zlvfeasopt_phase2_solve(env, lp, &timer, F, table);
            if (p2 == -1) {
              result = 0;
              finish = relaxed;
            } else if (p2 == 3019) {
              result = 3019;
              finish = relaxed;
            } else {
              zlvfeasopt_result_free(res);
              if (p2 == 0) {
                phase2_done = true;
                finish = relaxed;
              } else {
                result = p2;
              }
            }
          }
        }
      } else {
        result = p1;
      }
      if (finish && relaxed) {
        int s = 0;
        if (res != nullptr) zlvfeasopt_result_objective(env, *res, lp);
        else s = zlvfeasopt_result_new(env, lp, lp->probtype, *saved, *map, &res);
        // The check needs the solution that is still attached to the relaxed problem, so it comes
        // before the restore; installing needs the given problem, so it comes after.
        const bool P = s == 0 && zlvfeasopt_check_solution(env, lp, *saved, false) != 0;
        if (s == 0) s = zlvfeasopt_restore_problem(env, lp, saved);
        relaxed = false;
        if (s == 0) s = zlvfeasopt_install_result(env, lp, phase2_done, res, P && !phase1_unproven);
        installed = installed || s == 0;
        // A failure here replaces only success or 3019 and does not hide another error.
        if (s != 0 && (result == 0 || result == 3019)) result = s;
      }
    }
  } catch (const std::bad_alloc &) {
    result = 1001;
  }
  // The driver's own loops over the rows, columns and groups.
  detmt_charge(env, uint64_t(in.grppref == nullptr ? 2 * int64_t(m) + 2 * int64_t(n) : in.grpcnt) +
                        uint64_t(n) + uint64_t(m));
  restore(env, pool);
  restore(env, cutup);
  restore(env, cutlo);
  restore(env, oul);
  restore(env, oll);
  if (saved != nullptr) {
    const int s = zlvfeasopt_restore_problem(env, lp, saved);
    // Running out of memory during the restore overrides any earlier result; other failures count
    // only if there was none.
    if (s == 1001 || (s != 0 && result == 0)) result = s;
  }
  if (kept_starts != nullptr && !installed && lp->mipdata != nullptr) {
    // The set now attached was made during the call and is freed before its pointer is
    // overwritten.
    mipstart_freeset(env, &lp->mipdata->starts);
    lp->mipdata->starts = kept_starts;
    // The problem owns the set again. Without this the free below would destroy it.
    kept_starts = nullptr;
  }
  mipstart_freeset(env, &kept_starts);
  zlvfeasopt_result_free(res);
  delete start;
  zlvfeasopt_map_free(map);
  return result;
}

// The entry's saves, set for the call and put back on every path.
struct EntryFrame {
  ZLVENV *env;
  // Stays null when the pointer given is not a valid problem, since the frame is set up before
  // check_problem runs. The destructor then leaves the problem alone.
  ZLVLP *lp = nullptr;
  int32_t benders;
  char prefix0 = 0;
  bool has_prefix = false;
  RowTable *lazy = nullptr;
  RowTable *cuts = nullptr;
  LimitFrame frame{};

  explicit EntryFrame(ZLVENV *e, ZLVLP *p) : env(e), benders(zlvparams_int_or(e, ZLV_PARAM_BENDERSSTRATEGY, 0)) {
    zlvparams_set_int(env, ZLV_PARAM_BENDERSSTRATEGY, -1);
    char *prefix = static_cast<char *>(zlvparams_value_ptr(env, ZLV_PARAM_INTSOLFILEPREFIX));
    if (prefix != nullptr) {
      has_prefix = true;
      // Overwriting the first character empties the prefix in place. The rest of the string is
      // untouched, so putting this one character back restores it all.
      prefix0 = prefix[0];
      prefix[0] = '\0';
    }
    if (ouris_is_problem(p) && p->lpdata != nullptr) {
      lp = p;
      if (lp->benders != nullptr) zlvbenders_free_partition(env, &lp->benders);
      lazy = lp->lpdata->lazycons;
      cuts = lp->lpdata->usercuts;
      // Both sets are detached, not freed. The frame holds the only saved pointers to them until
      // its destructor attaches them again.
      lp->lpdata->lazycons = nullptr;
      lp->lpdata->usercuts = nullptr;
    }
    // The destructor pops this frame, so frames nest: group_entry may call preference_entry, which
    // sets up its own and puts back the outer one's values.
    callback_limits_push(env, &frame, zlvparams_dbl_or(env, ZLV_PARAM_TILIM, 1e75),
                         zlvparams_dbl_or(env, ZLV_PARAM_DETTILIM, 1e75));
  }
  ~EntryFrame() {
    if (lp != nullptr && lp->lpdata != nullptr) {
      // What the call left attached goes before the kept sets come back.
      if (lp->lpdata->lazycons != nullptr) miplazy_free_quiet(env, lp);
      if (lp->lpdata->usercuts != nullptr) mipucut_free(env, lp);
      lp->lpdata->lazycons = lazy;
      lp->lpdata->usercuts = cuts;
    }
    if (has_prefix) static_cast<char *>(zlvparams_value_ptr(env, ZLV_PARAM_INTSOLFILEPREFIX))[0] = prefix0;
    callback_limits_pop(env);
    zlvparams_set_int(env, ZLV_PARAM_BENDERSSTRATEGY, benders);
  }
};

// Whether a lazy-constraint or user-cut callback is registered.
bool cut_callbacks_installed(ZLVENV *env) {
  const auto *b = static_cast<const ParamBlock2 *>(env->params2);
  return b != nullptr && (b->lazyconstraint_callback.func != nullptr || b->usercut_callback.func != nullptr);
}

void warn_freed(ZLVENV *env, const EntryFrame &f, bool period) {
  const char *end = period ? ".\n" : "\n";
  // The test reads the frame, because the constructor has already cleared the problem's own
  // pointers.
  if (f.lazy != nullptr) message_printf(env, env->chnl_warning, "Warning:  Lazy constraints freed during feasopt%s", end);
  if (f.cuts != nullptr) message_printf(env, env->chnl_warning, "Warning:  User cuts freed during feasopt%s", end);
  if (cut_callbacks_installed(env))
    message_printf(env, env->chnl_warning, "Warning:  cut callbacks freed during feasopt%s", end);
}

// Checks of the problem shared by both entries.
int check_problem(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr) return 1009;
  if (!ouris_is_single_problem(lp)) return 1023;
  return cache_sync_lp(env, lp);
}

int preference_entry(ZLVENV *env, ZLVLP *lp, const double *rhspref, const double *rngpref,
                     const double *lbpref, const double *ubpref, const double *qpref,
                     bool period) {
  // Set up before any check, so that each return below, and an exception too, puts the caller's
  // state back.
  EntryFrame f(env, lp);
  const int32_t mode = zlvparams_int_or(env, ZLV_PARAM_FEASOPTMODE, 0);
  int s = check_problem(env, lp);
  if (s != 0) return s;
  const int32_t m = query_numrows(env, lp), n = query_numcols(env, lp);
  const int32_t nq = mipbblin_gc_count_block(env, lp, lp->lpdata->gconstr, 4);
  std::vector<char> sense(static_cast<size_t>(m));
  // Senses matter only for range preferences, which apply to ranged rows alone.
  if (m > 0 && rngpref != nullptr) query_getsense(env, lp, sense.data(), 0, m - 1);
  if (zlvparams_int_or(env, ZLV_PARAM_DATACHECK, 0) != 0) {
    s = zlvcheck_finite(env, m, rhspref);
    if (s == 0) s = zlvcheck_range_values(env, m, sense.data(), rngpref);
    // Bound preferences are tested only for NaN even with the data check on, while row and
    // quadratic ones must then be finite.
    if (s == 0) s = zlvcheck_no_nan(env, n, lbpref);
    if (s == 0) s = zlvcheck_no_nan(env, n, ubpref);
    if (s == 0) s = zlvcheck_finite(env, nq, qpref);
  } else {
    // A NaN preference is neither positive (relaxable) nor at most 0 (hard):
    // refused whatever the data check, in the same order.
    s = zlvcheck_no_nan(env, m, rhspref);
    // Range preferences of other rows have no effect, so a NaN there is let through.
    for (int32_t i = 0; s == 0 && rngpref != nullptr && i < m; ++i)
      if (sense[size_t(i)] == 'R') s = zlvcheck_no_nan(env, 1, rngpref + i);
    if (s == 0) s = zlvcheck_no_nan(env, n, lbpref);
    if (s == 0) s = zlvcheck_no_nan(env, n, ubpref);
    if (s == 0) s = zlvcheck_no_nan(env, nq, qpref);
  }
  if (s != 0) return s;
  // Comes after all checks, so a refused call prints no warning.
  warn_freed(env, f, period);
  return zlvfeasopt_solve_relaxation(env, lp, m, rhspref, rngpref, n, lbpref, ubpref, nq, qpref, mode);
}

}  // namespace

int zlvfeasopt_solve_relaxation(ZLVENV *env, ZLVLP *lp, int32_t, const double *rhspref,
                                const double *rngpref, int32_t, const double *lbpref,
                                const double *ubpref, int32_t qcount, const double *qpref,
                                int32_t mode) {
  // The null grppref is what makes run_driver read these arrays as the preference form. The row
  // and column counts are not passed on; the driver asks the problem for them.
  DriverInput in{rhspref, rngpref, lbpref, ubpref, qpref, qcount, 0, 0, nullptr, nullptr, nullptr, nullptr};
  return run_driver(env, lp, in, mode);
}

int zlvfeasopt_solve_groups(ZLVENV *env, ZLVLP *lp, int32_t grpcnt, int64_t concnt,
                            const double *grppref, const int64_t *grpbeg, const int32_t *grpind,
                            const char *grptype, int32_t mode) {
  // Only the members of groups count: positions before the first group's
  // begin belong to none and are never read.
  for (int64_t p = grpcnt > 0 && grpbeg != nullptr ? grpbeg[0] : concnt; p < concnt; ++p) {
    const int k = grptype != nullptr ? grptype[p] : 3;
    // Kinds 5, 7, 8 and 9 cannot be relaxed here. They are refused before the driver starts, so
    // the problem is still unchanged; without this, build_relaxation would pass over them
    // silently.
    if (k == 5 || k == 7 || k == 8 || k == 9) return 1212;
  }
  DriverInput in{nullptr, nullptr, nullptr, nullptr, nullptr, 0, grpcnt, concnt, grppref, grpbeg, grpind, grptype};
  return run_driver(env, lp, in, mode);
}

int zlvfeasopt_feasopt(ZLVENV *env, ZLVLP *lp, const double *rhspref, const double *rngpref,
                       const double *lbpref, const double *ubpref, const double *qpref) {
  try {
    // By the time the handler runs, unwinding has destroyed the EntryFrame, so the saved
    // parameters and constraint sets are back before 1001 is returned.
    return preference_entry(env, lp, rhspref, rngpref, lbpref, ubpref, qpref, false);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}

namespace {
int group_entry(ZLVENV *env, ZLVLP *lp, int32_t grpcnt, int64_t concnt, const double *grppref,
                const int64_t *grpbeg, const int32_t *grpind, const char *grptype);
}  // namespace

int zlvfeasopt_feasoptext(ZLVENV *env, ZLVLP *lp, int32_t grpcnt, int64_t concnt,
                          const double *grppref, const int64_t *grpbeg, const int32_t *grpind,
                          const char *grptype) {
  try {
    return group_entry(env, lp, grpcnt, concnt, grppref, grpbeg, grpind, grptype);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}

namespace {
int group_entry(ZLVENV *env, ZLVLP *lp, int32_t grpcnt, int64_t concnt, const double *grppref,
                const int64_t *grpbeg, const int32_t *grpind, const char *grptype) {
  // In the fallback below, preference_entry makes a second frame that finds the constraint sets
  // already detached. It therefore restores null pointers, and this outer frame then brings back
  // the caller's sets.
  EntryFrame f(env, lp);
  // Without groups the whole preference entry runs with nothing relaxable,
  // inside this entry's frame: the lazy constraints and user cuts are
  // already off the problem, so only the cut-callback warning can follow.
  if (grppref == nullptr || grpbeg == nullptr || grpind == nullptr)
    return preference_entry(env, lp, nullptr, nullptr, nullptr, nullptr, nullptr, false);
  const int32_t mode = zlvparams_int_or(env, ZLV_PARAM_FEASOPTMODE, 0);
  int s = check_problem(env, lp);
  if (s != 0) return s;
  // Tested before the group arrays are read, since the counts say how far to read them.
  if (grpcnt < 0 || concnt < 0) return 1003;
  // The group arrays are always checked: their indices address the model.
  // A NaN preference is neither relaxable nor hard and is refused whatever
  // the data check; infinite ones only with it.
  s = zlvparams_int_or(env, ZLV_PARAM_DATACHECK, 0) != 0 ? zlvcheck_finite(env, grpcnt, grppref)
                                                           : zlvcheck_no_nan(env, grpcnt, grppref);
  if (s == 0) s = zlvcheck_feasopt_groups(env, lp, grpcnt, concnt, grpbeg, grpind, grptype);
  if (s != 0) return s;
  warn_freed(env, f, true);
  return zlvfeasopt_solve_groups(env, lp, grpcnt, concnt, grppref, grpbeg, grpind, grptype, mode);
}
}  // namespace
