// The multi-objective solve: objectives grouped into levels by priority
// (highest first), the objectives of a level blended by their weights, each
// level solved on a working copy of the problem, which is then restricted
// so that the levels already solved degrade only within their tolerances.
// The solve state kept on the problem lets a stopped solve resume and
// holds one information record per level.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/env/paramset.h"
#include "zelvo/model/annotate.h"
#include "zelvo/model/freezer.h"
#include "zelvo/env/callback.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstart.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/env/paramrw.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/stubs.h"

namespace {

// Solves a problem with several objectives one priority level at a time and keeps the outcome on
// the problem for later queries. The entry checks the problem, passes a single-objective one
// straight to the ordinary optimiser, and otherwise runs the level loop on a working copy held in
// the solve state. For each level the loop blends the objectives, installs the blend on the copy,
// applies that level's parameters, solves, records the result, hands the solution back to the
// problem and restricts the copy before moving on. The state outlives the call: a later call
// either finds the solve finished or resumes at the stored priority. The information getter reads
// only the records in that state.
constexpr int kItems = 23;
// The letters double as the getter codes of zlvmultiobj_getinfo, so changing one changes what its
// callers must pass.
enum ItemKind : char { kInt = 'i', kDim = 'm', kCnt = 'c', kDbl = 'd' };
// Indexed by item code. Items 2, 3, 14 and 15 are the doubles and must be written with put_dbl,
// the others with put_int, because the getter decodes the stored bits by this table alone.
const char kKind[kItems] = {kInt, kInt, kDbl, kDbl, kCnt, kCnt, kCnt, kCnt, kCnt, kCnt, kCnt, kCnt,
                            kCnt, kCnt, kDbl, kDbl, kCnt, kDim, kInt, kCnt, kDim, kInt, kInt};

}  // namespace

// A table of one row per level and 23 columns, kept as flat arrays: item c of row r sits at r * 23
// + c, so item 14 of row 2 is at 60. Integers and doubles share the 64-bit slots.
struct MultiObjSolveInfo {
  int32_t capacity = 0;
  // Rows in use. It counts levels that were started, so a level stopped part way has a row too.
  int32_t count = 0;
  std::vector<int32_t> priority;
  // Tells an item that was never stored from one whose value is zero.
  std::vector<uint8_t> valid;    // capacity x 23
  std::vector<uint64_t> items;   // capacity x 23
};

// Hangs on the problem between calls and owns the working copy; zlvmultiobj_free_data releases
// both.
struct MultiObjSolveState {
  // Carries the objective of the level last started and the restrictions of the levels finished
  // before it, which is what makes resuming possible.
  ZLVLP *copy = nullptr;
  MultiObjSolveInfo info;
  // Priority of the level to solve next, not its position in the order; -1 once the last level is
  // done.
  int32_t resume = -1;
  // The problem's status just before the latest level began. A resumed call puts it back, since
  // the stop itself left 306 there.
  int32_t saved_status = 0;
};

namespace {

// Requires r below the capacity the store was made with; there is no check here.
void put_int(MultiObjSolveInfo &in, int32_t r, int code, int64_t v) {
  in.valid[size_t(r) * kItems + size_t(code)] = 1;
  in.items[size_t(r) * kItems + size_t(code)] = uint64_t(v);
}
void put_dbl(MultiObjSolveInfo &in, int32_t r, int code, double v) {
  uint64_t bits;
  // The double's bit pattern is copied, not its value converted, so get_dbl returns exactly what
  // was stored.
  std::memcpy(&bits, &v, sizeof bits);
  in.valid[size_t(r) * kItems + size_t(code)] = 1;
  in.items[size_t(r) * kItems + size_t(code)] = bits;
}
// Does not look at the valid mark: an item never stored reads as 0, so callers that care test the
// mark first.
int64_t get_int(const MultiObjSolveInfo &in, int32_t r, int code) {
  return int64_t(in.items[size_t(r) * kItems + size_t(code)]);
}
double get_dbl(const MultiObjSolveInfo &in, int32_t r, int code) {
  double v;
  const uint64_t bits = in.items[size_t(r) * kItems + size_t(code)];
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Strictly greater, as a sort needs: records of equal priority compare as equivalent, and the
// stable sort then leaves them in index order.
bool zlvmultiobj_compare_priority(const ObjectiveRecord *a, const ObjectiveRecord *b) {
  return a->priority > b->priority;
}

// One level: the records from pos on with the same priority, blended.
struct Level {
  // Shared by the blended records; it becomes item 17 of the level's row and the priority shown in
  // the log.
  int32_t priority = 0;
  int32_t blended = 0;
  int64_t stored = 0;  // coefficients of the blended records
  double offset = 0.0;
  double abstol = 0.0;
  double reltol = 0.0;
};

// Blends the run of equal priority starting at *pos into the dense vector out and leaves *pos at
// the next level, or at the end. Needs *pos inside sorted on entry. With weights 1 and -0.5,
// offsets 3 and 10 and absolute tolerances 2 and 4, the level gets offset 3 - 5 = -2 and absolute
// tolerance 2 + 2 = 4.
Level zlvmultiobj_blend_level(int32_t n, const std::vector<const ObjectiveRecord *> &sorted,
                  const ObjectiveRecord *obj0, const std::vector<double> &c0, double off0,
                  std::vector<double> &out, size_t *pos) {
  Level lv;
  // out is reused from level to level, so the previous blend must be wiped before the sums start.
  std::fill(out.begin(), out.end(), 0.0);
  lv.priority = sorted[*pos]->priority;
  while (*pos < sorted.size() && sorted[*pos]->priority == lv.priority) {
    const ObjectiveRecord *r = sorted[*pos];
    const double w = r->weight;
    // Objective 0 is recognised by address. Its coefficients and offset come from the model
    // through c0 and off0; only its weight, priority and tolerances are read from the record.
    if (r == obj0) {
      for (int32_t j = 0; j < n; ++j) out[size_t(j)] += w * c0[size_t(j)];
      lv.offset += w * off0;
    } else {
      for (int32_t k = 0; k < r->nzcnt; ++k)
        if (r->ind[k] >= 0 && r->ind[k] < n) out[size_t(r->ind[k])] += w * r->val[k];
      lv.offset += w * r->offset;
    }
    // Objective 0 adds nothing because its cost is covered by the per-column part of the tick
    // charge in the caller.
    lv.stored += r == obj0 ? 0 : r->nzcnt;
    // Absolute weights keep the tolerances from cancelling: a negative weight flips an objective's
    // direction but still adds room to the level.
    lv.abstol += std::fabs(w) * r->abstol;
    lv.reltol += std::fabs(w) * r->reltol;
    ++lv.blended;
    ++*pos;
  }
  return lv;
}

// Returns a reference, so assigning through it sets the pointer on the problem itself.
MultiObjSolveState *&state_of(ZLVLP *lp) { return lp->multiobj_state; }

// An information store for up to capacity levels, every mark cleared.
void zlvmultiobj_new_solve_info(MultiObjSolveInfo *info, int32_t capacity) {
  // The assign calls below may throw on lack of memory; the caller catches that while the new
  // state is not yet attached to the problem.
  info->capacity = capacity;
  info->count = 0;
  info->priority.assign(static_cast<size_t>(capacity), 0);
  info->valid.assign(static_cast<size_t>(capacity) * kItems, 0);
  info->items.assign(static_cast<size_t>(capacity) * kItems, 0);
}

// A clone of the problem that carries one default objective.
ZLVLP *zlvmultiobj_make_working_copy(ZLVENV *env, ZLVLP *lp, int *status) {
  ObjectiveSet *own = lp->lpdata->objset;
  // The set is taken off only while cloning, so the copy is made without it and reads as an
  // ordinary single-objective problem. It must go back before any return, also when the clone
  // fails.
  lp->lpdata->objset = nullptr;
  ZLVLP *copy = load_clone_problem_for_node(env, lp, 1, status);
  lp->lpdata->objset = own;
  // A busy problem yields a busy copy, but with a count of 1 and not the problem's own count.
  if (copy != nullptr && lp->busy_count > 0) copy->busy_count = 1;
  return copy;
}

// Resets the parameters to their defaults and applies the level's set, or
// the parameters saved at the start when it has none.
int zlvmultiobj_apply_level_params(ZLVENV *env, int32_t level, int32_t scrind, EnvParamSnapshot *saved,
                       const ZLVCPARAMSETptr *sets) {
  // level counts from the highest priority over the whole solve, not from the start of this call,
  // so a resumed solve still picks the right entry of sets.
  if (sets != nullptr && sets[level] != nullptr) {
    zlvparams_reset_all(env, 1);
    // The reset has just put the screen switch back to its default, so the caller's value is set
    // again; the level's own set is applied afterwards and can still override it.
    zlvparams_set_int(env, ZLV_PARAM_SCRIND, scrind);
    return paramset_apply(env, sets[level]);
  }
  // Needed even for a level without a set, because the level before it changed limits and display
  // settings in the environment.
  env_restore_params(env, saved);
  return 0;
}

// The parameters saved at the start, back in place.
void zlvmultiobj_restore_params(ZLVENV *env, EnvParamSnapshot *saved) { env_restore_params(env, saved); }

// The problem's own objective at x, for its solution record.
double own_objective(ZLVENV *env, ZLVLP *lp, const double *x) {
  // Uses the problem's own coefficients, not the blend the level was solved with, so the value
  // differs from the level's objective whenever that blend is not objective 0 alone.
  return preutil_objective_value(lp, x, detmt_env_clock(env));
}

// Copies the working copy's LP solution into the problem's record.
int copy_lp_solution(ZLVENV *env, ZLVLP *lp, ZLVLP *copy) {
  const int32_t n = lp->lpdata->cols, m = lp->lpdata->rows;
  int s = load_set_solution(env, lp, 14);
  if (s != 0) return s;
  SolutionRecord *sol = lp->solution;
  const int64_t cn = n > 0 ? n : 1, rm = m > 0 ? m : 1;
  // The record's old block goes first; the pointers set below then all refer to the new one.
  zlvsys_free(env->allocator, &sol->owned);
  // One block holds four arrays in the order x, reduced costs, slacks, duals. With 3 columns and 2
  // rows it has 10 doubles, at offsets 0, 3, 6 and 8. An empty dimension counts as 1, so the size
  // is never zero.
  auto *block = static_cast<double *>(zlvsys_calloc(env->allocator, size_t(2 * cn + 2 * rm), sizeof(double)));
  if (block == nullptr) return 1001;
  // Only the start of the block is kept as the owner; the four array pointers are views into it
  // and must not be freed by themselves.
  sol->owned = block;
  sol->x = block;
  sol->dcol = block + cn;
  sol->slack = block + 2 * cn;
  sol->drow[0] = block + 2 * cn + rm;
  if (n > 0) {
    if ((s = solution_getx(env, copy, sol->x, 0, n - 1)) != 0) return s;
    solution_getdj(env, copy, sol->dcol, 0, n - 1);
  }
  if (m > 0) {
    solution_getslack(env, copy, sol->slack, 0, m - 1);
    solution_getpi(env, copy, sol->drow[0], 0, m - 1);
  }
  // The duals and reduced costs are stored in the record's internal form.
  const double w = lp->lpdata->objsen < 0 ? -1.0 : 1.0;
  // A maximisation flips the signs here, so a dual of 4 is kept as -4. carry_start applies the
  // same factor in the other direction when it reads a record.
  for (int32_t i = 0; i < m; ++i) sol->drow[0][i] *= w;
  for (int32_t j = 0; j < n; ++j) sol->dcol[j] *= w;
  int pf = 0, df = 0;
  solution_solninfo(env, copy, nullptr, nullptr, &pf, &df);
  sol->pfeas = pf;
  sol->dfeas = df;
  // Callers that ask the problem for its objective get its own objective at this point, not the
  // blended value.
  sol->dscalar[0] = own_objective(env, lp, sol->x);
  // Set last, so a failed read of x above leaves without marking the record as available.
  sol->available = 1;
  return 0;
}

// Installs from's start on to (same rows and columns): its statuses, its
// column values and its duals, each when held; the slacks and reduced costs
// follow on to from the values. The record keeps values scaled while from is
// held scaled and duals in the minimising form: both are undone here. mode
// as oddutil_install_start takes it.
int carry_start(ZLVENV *env, ZLVLP *from, ZLVLP *to, int32_t mode) {
  // The three parts are tested separately because a problem may hold any mix of them; a part that
  // is missing is passed on as null.
  const bool statuses = ouris_has_basis(from) != 0, values = ouris_has_basis_arrays(from) != 0,
             duals = ouris_has_basis_values(from) != 0;
  // Having no start at all is not an error: the target simply keeps what it has.
  if (!statuses && !values && !duals) return 0;
  const LpData *d = from->lpdata;
  const int32_t n = d->cols, m = d->rows;
  const BasisRecord *b = from->basis;
  // Both factor arrays must be present before anything is unscaled; otherwise the values are
  // passed on as they stand.
  const bool sc = ouris_is_scaled(from) != 0 && d->act_colscale != nullptr && d->act_rowscale != nullptr;
  std::vector<double> x, pi;
  if (values) {
    x.resize(static_cast<size_t>(n > 0 ? n : 1));
    // With a column factor of 2 a stored value of 6 becomes 3. Rows use their own factors for the
    // duals below.
    for (int32_t j = 0; j < n; ++j) x[size_t(j)] = sc ? b->x[j] / d->act_colscale[j] : b->x[j];
  }
  if (duals) {
    const double w = d->objsen < 0 ? -1.0 : 1.0;
    pi.resize(static_cast<size_t>(m > 0 ? m : 1));
    for (int32_t i = 0; i < m; ++i) pi[size_t(i)] = w * (sc ? b->pi[i] / d->act_rowscale[i] : b->pi[i]);
  }
  // x and pi are local, so their pointers are valid only during this call. The level loop uses
  // mode 0 towards the working copy and mode 2 back to the problem.
  return oddutil_install_start(env, to, statuses ? b->cstat : nullptr, statuses ? b->rstat : nullptr,
                               values ? x.data() : nullptr, nullptr, nullptr, duals ? pi.data() : nullptr,
                               mode);
}

// Offers the working copy's incumbent to the problem's incumbent store; the
// latest level's point replaces the one before.
int offer_incumbent(ZLVENV *env, ZLVLP *lp, ZLVLP *copy) {
  // No incumbent is a normal outcome, for instance after an infeasible level, and leaves the
  // problem's store as it was.
  if (!mip_hasincumbent(copy)) return 0;
  const int32_t n = lp->lpdata->cols;
  std::vector<double> x(static_cast<size_t>(n > 0 ? n : 1));
  int s = n > 0 ? solution_getx(env, copy, x.data(), 0, n - 1) : 0;
  if (s != 0) return s;
  // The sense factor turns the value into minimising form: with a sense of -1, an objective of 12
  // is offered as -12. It is again the problem's own objective and not the level's blend.
  const double obj = lp->lpdata->objsen * own_objective(env, lp, x.data());
  MipSolution *sol = nullptr;
  s = mipincum_solution_new(env, lp, 0, 0, 0, n, obj, x.data(), nullptr, nullptr, 3, &sol);
  if (s != 0) return s;
  mipincum_solution_setinfo(sol, 0, 0, 0, 0, int64_t(detmt_env_clock(env)->count));
  MipSearchState *S = lp->mipdata->search;
  int accepted = 0;
  s = mipincum_offer_solution(S->incumbent, env, lp, static_cast<SolutionPool *>(S->pool), sol, 1,
                              1, &accepted);
  // The solution object is released whether the offer succeeded or failed; the search pool is
  // emptied only after a successful one.
  mipincum_solution_free(env, &sol);
  if (s == 0) s = solpool_reset(env, lp, 0);
  return s;
}

// Restricts the working copy so that the level just solved keeps its
// value within its tolerances.
int restrict_copy(ZLVENV *env, ZLVLP *copy, bool mip, const Level &lv) {
  // A MIP gets one extra row that bounds the level's objective. An LP instead has columns and rows
  // pinned according to its reduced costs and duals, which adds no row and leaves the basis
  // dimensions unchanged.
  const int32_t n = copy->lpdata->cols, m = copy->lpdata->rows;
  int s = 0;
  if (mip) {
    double v = 0.0;
    if ((s = solution_getobjval(env, copy, &v)) != 0) return s;
    std::vector<double> c(static_cast<size_t>(n > 0 ? n : 1));
    if (n > 0 && (s = query_getobj(env, copy, c.data(), 0, n - 1)) != 0) return s;
    std::vector<int32_t> ind;
    std::vector<double> val;
    // Coefficients of magnitude 1e-13 or less are left out of the row, which keeps cancellation
    // residue of the blend away from the matrix.
    for (int32_t j = 0; j < n; ++j)
      if (std::fabs(c[size_t(j)]) > 1e-13) {
        ind.push_back(j);
        val.push_back(c[size_t(j)]);
      }
    // The looser of the two tolerances counts. With a value of 105, an absolute tolerance of 2 and
    // a relative one of 0.1, the room is max(2, 10.5) = 10.5.
    const double d = std::max(lv.abstol, lv.reltol * std::fabs(v));
    const double off = copy->lpdata->objoffset;
    const bool minimise = copy->lpdata->objsen >= 0;
    const char sense = minimise ? 'L' : 'G';
    // The objective value includes the offset but the row holds only the coefficients, so the
    // offset is taken off. Minimising to 105 with room 10.5 and offset 5 gives a right-hand side
    // of 110.5.
    const double rhs = minimise ? v + d - off : v - d - off;
    const int64_t beg = 0;
    return uchange_addrows(env, copy, 0, 1, int64_t(ind.size()), &rhs, &sense, &beg, ind.data(),
                           val.data(), nullptr, nullptr);
  }
  // Everything is read into local arrays before the first change, since changing the copy may drop
  // the solution these values come from.
  std::vector<double> x(static_cast<size_t>(n > 0 ? n : 1)), dj(static_cast<size_t>(n > 0 ? n : 1)), pi(static_cast<size_t>(m > 0 ? m : 1)),
      ax(static_cast<size_t>(m > 0 ? m : 1)), lb(static_cast<size_t>(n > 0 ? n : 1)), ub(static_cast<size_t>(n > 0 ? n : 1));
  std::vector<char> sense(static_cast<size_t>(m > 0 ? m : 1));
  if (n > 0) {
    if ((s = solution_getx(env, copy, x.data(), 0, n - 1)) != 0) return s;
    if ((s = solution_getdj(env, copy, dj.data(), 0, n - 1)) != 0) return s;
    query_getlb(env, copy, lb.data(), 0, n - 1);
    query_getub(env, copy, ub.data(), 0, n - 1);
  }
  if (m > 0) {
    if ((s = solution_getpi(env, copy, pi.data(), 0, m - 1)) != 0) return s;
    if ((s = solution_getax(env, copy, ax.data(), 0, m - 1)) != 0) return s;
    query_getsense(env, copy, sense.data(), 0, m - 1);
  }
  std::vector<int32_t> cind, rind;
  std::vector<double> cval, rval;
  // A column whose reduced cost exceeds the level's absolute tolerance would cost the finished
  // level too much if it moved, so it is fixed. The others stay free for the next level, and the
  // relative tolerance plays no part here.
  for (int32_t j = 0; j < n; ++j)
    if (std::fabs(dj[size_t(j)]) > lv.abstol) {
      cind.push_back(j);
      // Clamping to the bounds removes the solver's small overshoot: a value of -1e-9 with lower
      // bound 0 is fixed at 0.
      cval.push_back(std::min(std::max(x[size_t(j)], lb[size_t(j)]), ub[size_t(j)]));
    }
  // The same test for rows: one with a large enough dual becomes an equation at its present
  // activity. Rows that are equations already need no change.
  for (int32_t i = 0; i < m; ++i)
    if (std::fabs(pi[size_t(i)]) > lv.abstol && sense[size_t(i)] != 'E') {
      rind.push_back(i);
      rval.push_back(ax[size_t(i)]);
    }
  // Must come after the reads above and before the bound and sense changes below.
  load_prepare_for_change(env, copy);
  if (!cind.empty()) {
    std::vector<char> both(cind.size(), 'B');
    // Kind 'B' sets lower and upper bound together, which fixes the column with one entry.
    s = uchange_chgbds(env, copy, int32_t(cind.size()), cind.data(), both.data(), cval.data());
  }
  if (s == 0 && !rind.empty()) {
    std::vector<char> eq(rind.size(), 'E');
    // The sense is changed first and the right-hand side second, so the activity written is the
    // right-hand side of the new equation and not of the old sense.
    s = uchange_chgsense(env, copy, int32_t(rind.size()), rind.data(), eq.data());
    if (s == 0) s = uchange_chgrhs(env, copy, int32_t(rind.size()), rind.data(), rval.data());
  }
  return s;
}

// The problem status after a MIP level; error out.
int32_t mip_outcome(int32_t s, bool first, int32_t current, bool node_budget, bool it_budget,
                    bool stopped, int *error) {
  *error = 0;
  // 301 and 305 let the loop go on to the next level, 302 to 304 and 306 end it. A good result on
  // a later level keeps the current status, so a 305 from an earlier level is not lost. Infeasible
  // (103) is an answer only on the first level; later it contradicts the point already found and
  // becomes error 1300.
  switch (s) {
    case 101: case 102: return first ? 301 : current;
    case 103: if (!first) *error = 1300; return first ? 302 : 306;
    case 104: case 111: case 115: return 305;
    // The same limit means two things. If the budget of the whole solve was imposed, reaching it
    // ends everything with 306; if it was the level's own limit, only that level is cut short and
    // 305 lets the next one start.
    case 105: return node_budget ? 306 : 305;
    case 203: return it_budget ? 306 : 305;
    case 107: case 131: return stopped ? 306 : 305;
    case 106: case 108: case 112: case 113: case 114: case 132: case 204: return 306;
    case 118: return 304;
    case 119: if (!first) *error = 1300; return first ? 303 : 306;
    default: *error = 1300; return 306;
  }
}

// The problem status after an LP level; continue out.
int32_t lp_outcome(int32_t s, bool first, int32_t current, bool *go_on, int *error) {
  *error = 0;
  *go_on = false;
  // Works like the MIP mapping, but also decides whether to go on. Statuses 5 and 6 count as
  // usable with 305, while an infeasible or unbounded result ends the solve.
  switch (s) {
    case 1:
      *go_on = current == 0 || current == 301 || current == 305;
      // An earlier 305 survives an optimal level, so the final status still shows that some level
      // was not solved to the full.
      return current == 305 ? 305 : 301;
    case 5: case 6: *go_on = true; return 305;
    case 2: case 20: return 304;
    case 3: if (!first) *error = 1300; return first ? 302 : 306;
    case 4: if (!first) *error = 1300; return first ? 303 : 306;
    case 10: case 11: case 12: case 13: case 21: case 22: case 25: return 306;
    default: *error = 1300; return 306;
  }
}

// Each case fills a field of 17 characters, so the table columns line up whether a word, dashes or
// a number is printed. buf is the caller's and is returned for convenience.
const char *mip_objective_text(int32_t s, double v, char *buf, size_t size) {
  switch (s) {
    case 103: std::snprintf(buf, size, "%17s", "infeasible"); break;
    case 118: std::snprintf(buf, size, "%17s", "unbounded"); break;
    case 119: std::snprintf(buf, size, "%17s", "inf or unbd"); break;
    case 106: case 108: case 110: case 112: case 114: case 117: case 132: case 204:
      std::snprintf(buf, size, "%17s", "---");
      break;
    default: std::snprintf(buf, size, "%17.10e", v);
  }
  return buf;
}

// What the log prints of one level.
struct LevelLog {
  int64_t number, priority, blended;
  int rc;
  int32_t status;
  int64_t iterations, nodes;
  double objective, seconds, ticks;
};

// Nodes come from the problem's own statistics, to which each level's counts were added, and the
// times run from the start of this call.
void log_cumulative(ZLVENV *env, ZLVCHNL *out, ZLVLP *lp, TimerRecord *timer) {
  message_printf(env, out, "Cumulative statistics:  Nodes = %lld,  Time %.2f sec. (%.2f ticks)\n",
                 (long long)mipquery_getnodecnt(env, lp), zeit_elapsed(env, timer), zeit_ticks_elapsed(env, timer));
}

// The short status text is built in the local buffer, so it must be printed before the function
// returns.
void log_non_optimal(ZLVENV *env, ZLVCHNL *out, int32_t status) {
  char buf[128];
  message_printf(env, out, "Terminated with: Non-optimal status: %s\n", query_getstatstring_short(status, buf));
}

// The level's lines: a table row at display 1, the finishing lines at
// display 2; solved counts the levels of this call.
void log_level(ZLVENV *env, ZLVCHNL *out, int32_t display, bool mip, const LevelLog &L, ZLVLP *lp,
               TimerRecord *timer, int64_t solved) {
  // Formatted once up front because both display forms use it; an LP without a usable status shows
  // dashes in place of a number.
  char obj[64];
  const bool lp_ok = L.status == 1 || L.status == 5 || L.status == 6;
  const bool mip_ok = L.status == 101 || L.status == 102 || L.status == 115;
  if (mip) mip_objective_text(L.status, L.objective, obj, sizeof obj);
  else if (lp_ok) std::snprintf(obj, sizeof obj, "%20.6f", L.objective);
  else std::snprintf(obj, sizeof obj, "%20s", "---");
  if (display == 1) {
    if (mip) {
      message_printf(env, out, "%5lld  %8lld  %5lld  %17s  %9lld  %11.2f  %15.2f\n", (long long)L.number,
                     (long long)L.priority, (long long)L.blended, obj, (long long)L.nodes, L.seconds, L.ticks);
      if (L.rc != 0)
        message_printf(env, out, "Terminated with: Error %d,  Time %.2f sec (%.2f ticks)\n", L.rc, L.seconds, L.ticks);
      else if (!mip_ok)
        log_non_optimal(env, out, L.status);
      // The running totals appear after every tenth level of this call.
      if (solved % 10 == 0) log_cumulative(env, out, lp, timer);
    } else {
      message_printf(env, out, "%5lld %8lld %5lld %10lld %20s %11.2f %15.2f\n", (long long)L.number,
                     (long long)L.priority, (long long)L.blended, (long long)L.iterations, obj, L.seconds, L.ticks);
      if (!lp_ok) log_non_optimal(env, out, L.status);
    }
    return;
  }
  if (L.blended > 1)
    message_printf(env, out, "\nFinished optimization #%lld of %lld blended objectives with priority %lld.\n",
                   (long long)L.number, (long long)L.blended, (long long)L.priority);
  else
    message_printf(env, out, "\nFinished optimization #%lld with priority %lld.\n", (long long)L.number,
                   (long long)L.priority);
  // An error replaces the result lines, as the level's figures say little once the optimiser
  // itself failed.
  if (L.rc != 0) {
    message_printf(env, out, "Terminated with: Error %d,  Time %.2f sec (%.2f ticks)\n", L.rc, L.seconds, L.ticks);
  } else if (mip) {
    if (!mip_ok) log_non_optimal(env, out, L.status);
    // Leaves out the 1e75 placeholder that stands in the record when the level found no incumbent.
    if (std::fabs(L.objective) < 1e75) message_printf(env, out, "Objective = %s,  ", obj);
    message_printf(env, out, "Nodes = %lld,  Time = %.2f sec. (%.2f ticks)\n", (long long)L.nodes, L.seconds,
                   L.ticks);
  } else if (lp_ok) {
    message_printf(env, out, "Iterations = %5lld  Objective = %20.6f  Time %.2f sec (%.2f ticks)\n",
                   (long long)L.iterations, L.objective, L.seconds, L.ticks);
  } else {
    log_non_optimal(env, out, L.status);
    message_printf(env, out, "Iterations = %5lld  Time %.2f sec (%.2f ticks)\n", (long long)L.iterations, L.seconds,
                   L.ticks);
  }
  if (mip) {
    log_cumulative(env, out, lp, timer);
    message_printf(env, out, "\n\n");
  }
}

// Expects a set with at least two objectives that passed the data check. Runs in three stages: set
// up or pick up the solve state, loop over the levels, then hand starts or basis back to the
// problem and restore the parameters.
int zlvmultiobj_solve(ZLVENV *env, ZLVLP *lp, const ZLVCPARAMSETptr *sets, TimerRecord *timer, bool mip) {
  ObjectiveSet *set = lp->lpdata->objset;
  const int32_t n = lp->lpdata->cols;
  const int32_t count = set->count;
  // Read before any level touches the parameters, because a level with its own set resets the
  // screen switch.
  const int32_t scrind = zlvparams_int_or(env, ZLV_PARAM_SCRIND, 0);
  const int32_t npri = zlvmultiobj_set_num_priorities(set);
  callback_call_info_hook(env, 22);
  EnvParamSnapshot *saved = nullptr;
  int s = env_save_params(env, &saved);
  // Nothing has been changed yet, so leaving directly is enough; the guard below takes over from
  // here.
  if (s != 0) return s;
  // Running out of memory part way (a throwing allocation) still puts the
  // saved parameters back before the entry answers 1001.
  struct SavedParams {
    ZLVENV *env;
    EnvParamSnapshot **saved;
    ~SavedParams() {
      // The normal end restores and frees the snapshot itself; the guard acts only while the
      // pointer is still set.
      if (*saved == nullptr) return;
      env_restore_params(env, *saved);
      env_free_param_snapshot(env, saved);
    }
  } saved_guard{env, &saved};
  // The mode in force at the start holds for all levels. A level's set that asks for another one
  // only triggers the warning, given once, and the loop below puts this mode back before every
  // solve.
  const int32_t pmode = zlvparams_int_or(env, ZLV_PARAM_PARALLELMODE, 0);
  if (sets != nullptr) {
    int32_t def = 0;
    zlvparams_info_int(env, ZLV_PARAM_PARALLELMODE, &def, nullptr, nullptr);
    for (int32_t k = 0; k < npri; ++k) {
      int32_t v = def;
      if (sets[k] != nullptr) paramset_getint(env, sets[k], ZLV_PARAM_PARALLELMODE, &v);
      if (v != pmode) {
        message_printf(env, env->chnl_warning,
                       "Warning: inconsistent parallel mode settings ignored, using %s.\n",
                       pmode == -1 ? "opportunistic" : "deterministic");
        break;
      }
    }
  }
  std::vector<double> blended(static_cast<size_t>(n > 0 ? n : 1), 0.0), c0(static_cast<size_t>(n > 0 ? n : 1), 0.0);
  if (n > 0) query_getobj(env, lp, c0.data(), 0, n - 1);
  const double off0 = lp->lpdata->objoffset;
  // Holds pointers into the set's records, so the set must not be changed or reallocated while the
  // solve runs. With priorities 1, 3, 3, 2 the order becomes records 1, 2, 3, 0.
  std::vector<const ObjectiveRecord *> sorted(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k) sorted[size_t(k)] = &set->records[k];
  std::stable_sort(sorted.begin(), sorted.end(), zlvmultiobj_compare_priority);
  const ObjectiveRecord *obj0 = &set->records[0];

  MultiObjSolveState *&st = state_of(lp);
  size_t pos = 0;
  bool done_before = false;
  // Three cases: no state means a new solve; a state with a status from 301 to 305 means the
  // earlier solve came to an end and nothing is left to do; any other status means it was stopped
  // and resumes.
  if (st == nullptr) {
    if (mip) freezer_invalidate(env, lp, 67);
    zlvmultiobj_register_slot();
    auto *fresh = new (std::nothrow) MultiObjSolveState;
    if (fresh == nullptr) s = 1001;
    if (s == 0) fresh->copy = zlvmultiobj_make_working_copy(env, lp, &s);
    if (s == 0 && fresh->copy == nullptr) s = 1001;
    if (s != 0) {
      // The new state is not attached to the problem yet, so each way out of this block has to
      // free the copy and the state by itself.
      if (fresh != nullptr && fresh->copy != nullptr) load_freeprob(env, &fresh->copy);
      delete fresh;
      env_free_param_snapshot(env, &saved);
      return s;
    }
    try {
      // One row per objective is enough, since there can never be more levels than objectives.
      zlvmultiobj_new_solve_info(&fresh->info, count);
    } catch (const std::bad_alloc &) {
      load_freeprob(env, &fresh->copy);
      delete fresh;
      return 1001;
    }
    // If the solve stops before its first level ends, the next call starts at the top again.
    fresh->resume = sorted[0]->priority;
    // Attached only when complete, so the problem never points at a half-built state.
    st = fresh;
  } else if (lp->solstat >= 301 && lp->solstat <= 305) {
    done_before = true;
    pos = sorted.size();
  } else {
    // Replaces the 306 of the stopped call, so the outcome of the next level is judged against the
    // status the earlier levels had reached. The LP path does this further down, after the basis
    // has been carried over.
    if (mip) lp->solstat = st->saved_status;
    while (pos < sorted.size() && sorted[pos]->priority != st->resume) ++pos;
  }
  ZLVLP *copy = st->copy;
  bool merged = false;
  if (!done_before && mip) {
    // The problem itself is not searched, but it needs search data of its own to take in the
    // levels' incumbents, pools and statistics.
    if (lp->mipdata == nullptr) s = mip_resetmipdata(env, lp);
    SolutionPool *main_pool = nullptr;
    if (s == 0) s = solpool_ensure(&main_pool, env, lp, 1);
    if (s == 0) {
      // An existing search state is kept, with its incumbent, and only picks up the current
      // parameters; otherwise one is set up.
      if (mip_hassearchstate(lp)) mipincum_load_params(lp->mipdata->search->incumbent, env);
      else s = mipsoln_setupsearch(env, lp, 0, 1, nullptr);
    }
    if (s == 0) {
      MipSearchState *S = lp->mipdata->search;
      if (S->tracker != nullptr) mipzbest_set_own(S->tracker, -1e75);
      // What the problem's search pool holds joins its solution pool, and
      // the search pool starts empty.
      if (main_pool != nullptr) {
        // Merging comes before the reset; the other way round the pool's solutions would be lost.
        // The flag remembers that the final incumbent has a pool to go to.
        s = solpool_merge_run_pool(env, lp, 1);
        if (s == 0) s = solpool_reset(env, lp, 0);
        merged = s == 0;
      }
    }
    // The problem's starts (the levels' incumbents of an earlier call among
    // them) and its branching order replace the working copy's.
    if (s == 0) s = mipstart_copy_all(env, lp, copy);
    // Comes after the starts and only if they were copied; the first failure skips the level loop.
    if (s == 0) s = mipload_copy_order_from(env, lp, copy);
  }
  if (!done_before && !mip && s == 0) {
    // The problem's basis starts the working copy.
    s = carry_start(env, lp, copy, 0);
    // Skipped when no level is left, so the solution already on the problem is not replaced.
    if (s == 0 && pos < sorted.size()) {
      lp->solstat = st->saved_status;
      s = load_set_solution(env, lp, 14);
    }
  }
  bool complete = done_before;
  const int32_t display = zlvparams_int_or(env, ZLV_PARAM_MULTIOBJDISPLAY, 1);
  ZLVCHNL *results = env->chnl_results;
  // Limits the levels of this call, not of the whole solve; reaching it gives 306, and another
  // call continues from there.
  const int32_t maxlevels = zlvparams_int_or(env, 1601, 2100000000);
  const int itparam = mip ? 2133 : ZLV_PARAM_ITLIM;
  int64_t itmax = 0, nodemax = 0;
  // Only the parameter's upper limit is asked for. A setting equal to it counts as no budget at
  // all, in which case nothing is imposed on the levels or deducted after them.
  zlvparams_info_long(env, itparam, nullptr, nullptr, &itmax);
  zlvparams_info_long(env, ZLV_PARAM_NODELIM, nullptr, nullptr, &nodemax);
  int64_t itbudget = zlvparams_long_or(env, itparam, itmax);
  int64_t nodebudget = zlvparams_long_or(env, ZLV_PARAM_NODELIM, nodemax);
  const bool has_itbudget = itbudget != itmax, has_nodebudget = nodebudget != nodemax;
  int error = 0;

  bool generic_up = false, stopped_at_start = false;
  if (s == 0 && pos < sorted.size() && stubs_entry_mark(env)) {
    // The call entered at the root: the generic callback hears of the
    // calling thread once for the whole solve, not once per level.
    stubs_set_entry_mark(env, 0);
    const GenericCallback *g = callback_problem_generic(lp);
    generic_up = g != nullptr && g->func != nullptr && (g->mask & uint64_t(ZLVCB_CTX_THREAD_UP)) != 0;
    int cs = 0;
    // A nonzero return means the callback asked to stop and no level is started; a nonzero cs with
    // a zero return is an error.
    if (callback_invoke_ctx2_incumbent(env, lp, ZLVCB_FLAG_MULTIOBJ, &cs) != 0) stopped_at_start = true;
    else if (cs != 0) s = cs;
  }
  if (s == 0 && pos < sorted.size() && !stopped_at_start) {
    {
      // Logging costs no ticks.
      DetUncostedScope uncosted(env);
      if (display > 0) message_printf(env, results, "\nMulti-objective solve log . . .\n\n");
      if (display == 1) {
        if (mip)
          message_printf(env, results, "%5s  %8s  %5s  %17s  %9s  %11s  %15s\n", "Index", "Priority",
                         "Blend", "Objective", "Nodes", "Time (sec.)", "DetTime (ticks)");
        else
          message_printf(env, results, "%5s %8s %5s %10s %20s %11s %15s\n", "Index", "Priority",
                         "Blend", "Iterations", "Objective", "Time (sec.)", "DetTime (ticks)");
      }
    }
    // The ordinal of the start level among the levels.
    int32_t ordinal = 0;
    // Counts the distinct priorities before pos: with sorted priorities 5, 5, 3, 1 and pos 2 the
    // start level has ordinal 1.
    for (size_t k = 0; k < pos; ++k)
      if (k == 0 || sorted[k]->priority != sorted[k - 1]->priority) ++ordinal;
    // There is one row per started level, so more rows than finished levels means the start level
    // was begun earlier. A stop during the second level leaves 2 rows at ordinal 1, which is
    // continued; a stop between levels leaves 1 and starts afresh.
    bool continued = st->info.count > ordinal;
    for (int32_t i = 0;; ++i) {
      callback_call_info_hook(env, 24);
      // Taken before the checks below can overwrite the status with 306, because a later call
      // resumes from it.
      st->saved_status = lp->solstat;
      // Only a negative budget stops here; a remainder of exactly 0 still starts the level, with 0
      // imposed as its limit.
      if (i >= maxlevels || (has_itbudget && itbudget < 0) || (has_nodebudget && nodebudget < 0) ||
          callback_check_termination(env) != 0) {
        lp->solstat = 306;
        callback_call_info_hook(env, 25);
        break;
      }
      // Runs for a continued level too: the objective is then not installed again, but the
      // tolerances and the advanced position are still needed.
      Level lv = zlvmultiobj_blend_level(n, sorted, obj0, c0, off0, blended, &pos);
      // Deterministic cost of the blend: 1000 columns and 40 stored coefficients charge 2120.
      detmt_charge(env, 2 * uint64_t(n > 0 ? n : 0) + 3 * uint64_t(lv.stored));
      // The copy of a continued level already has this objective, and changing it again would give
      // up the progress of the stopped run.
      if (!continued) {
        std::vector<int32_t> ind(static_cast<size_t>(n));
        for (int32_t j = 0; j < n; ++j) ind[size_t(j)] = j;
        load_prepare_for_change(env, copy);
        // Writes every column, zeros included, so no coefficient of the previous level's blend
        // remains on the copy.
        s = uchange_chgobj(env, copy, n, ind.data(), blended.data());
        if (s == 0) s = uchange_setobjoffset(env, copy, lv.offset);
        if (s != 0) {
          callback_call_info_hook(env, 25);
          break;
        }
      }
      // Comes before the limits, parallel mode and display settings below, as applying the level's
      // parameters would overwrite them.
      s = zlvmultiobj_apply_level_params(env, ordinal + i, scrind, saved, sets);
      if (s != 0) {
        callback_call_info_hook(env, 25);
        break;
      }
      bool it_imposed = false, node_imposed = false;
      // The tighter limit wins, and the flag tells the outcome mapping whose it was. With 500
      // iterations left and a level limit of 2000, 500 is imposed and reaching it ends the solve;
      // a level limit of 100 stays and ends only that level.
      if (has_itbudget && itbudget <= zlvparams_long_or(env, itparam, itmax)) {
        zlvparams_set_long(env, itparam, itbudget);
        it_imposed = true;
      }
      if (has_nodebudget && nodebudget <= zlvparams_long_or(env, ZLV_PARAM_NODELIM, nodemax)) {
        zlvparams_set_long(env, ZLV_PARAM_NODELIM, nodebudget);
        node_imposed = true;
      }
      zlvparams_set_int(env, ZLV_PARAM_PARALLELMODE, pmode);
      // Below display 2 the optimiser's own log is silenced, so it does not break up the table of
      // levels.
      if (display < 2) {
        if (mip) {
          zlvparams_set_int(env, ZLV_PARAM_MIPDISPLAY, 0);
        } else {
          zlvparams_set_int(env, ZLV_PARAM_SIMDISPLAY, 0);
          zlvparams_set_int(env, ZLV_PARAM_BARDISPLAY, 0);
          zlvparams_set_int(env, ZLV_PARAM_NETDISPLAY, 0);
          zlvparams_set_int(env, ZLV_PARAM_SIFTDISPLAY, 0);
        }
      }
      MultiObjSolveInfo &in = st->info;
      // For a continued level this is the row it already has; a new level takes the next one.
      int32_t rec = in.count - 1;
      int64_t prev_it = 0, prev_nodes = 0, prev_left = 0;
      if (!continued) {
        rec = in.count++;
        in.priority[size_t(rec)] = lv.priority;
        put_int(in, rec, 17, lv.priority);
        put_int(in, rec, 20, lv.blended);
      } else if (mip) {
        // What the stopped run had reported, needed because the copy's counts go on from there. An
        // item never stored counts as 0.
        prev_it = in.valid[size_t(rec) * kItems + 8] ? get_int(in, rec, 8) : 0;
        prev_nodes = in.valid[size_t(rec) * kItems + 16] ? get_int(in, rec, 16) : 0;
        prev_left = in.valid[size_t(rec) * kItems + 19] ? get_int(in, rec, 19) : 0;
      }
      // The lines number the levels of this call.
      const int64_t level_no = int64_t(i) + 1;
      if (display == 2) {
        DetUncostedScope uncosted(env);
        if (lv.blended > 1)
          message_printf(env, results,
                         "Starting optimization #%lld blending %lld objectives with priority %lld.\n\n",
                         (long long)level_no, (long long)lv.blended, (long long)lv.priority);
        else
          message_printf(env, results, "Starting optimization #%lld with priority %lld.\n\n",
                         (long long)level_no, (long long)lv.priority);
        if (env->worker_nesting == 1) {
          paramrw_log_nondefault(env, results, 0, 1, 0, nullptr);
          message_printf(env, results, "\n");
        }
      }
      // The timer covers the whole call, so the level's share is the difference of two readings.
      const double t0 = zeit_elapsed(env, timer), k0 = zeit_ticks_elapsed(env, timer);
      const int rc = mip ? stubs_run_mipopt(env, copy, nullptr) : stubs_solve_lp(env, copy, nullptr);
      const double secs = zeit_elapsed(env, timer) - t0;
      const double ticks = zeit_ticks_elapsed(env, timer) - k0;
      // Stored before the outcome is judged, so the row of a failed or stopped level can be read
      // as well.
      put_int(in, rec, 0, rc);
      put_int(in, rec, 1, copy->solstat);
      put_dbl(in, rec, 2, secs);
      put_dbl(in, rec, 3, ticks);
      int pf = 0, df = 0;
      solution_solninfo(env, copy, nullptr, nullptr, &pf, &df);
      put_int(in, rec, 21, pf);
      put_int(in, rec, 22, df);
      const int32_t cs = copy->solstat;
      // True only for the highest priority of the whole solve, not for the first level of a
      // resumed call.
      const bool first = ordinal + i == 0;
      bool go_on = false;
      int64_t level_it = 0, level_nodes = 0;
      if (mip) {
        int qs = 0;
        level_it = mipquery_getmipitcnt(env, copy, &qs);
        level_nodes = mipquery_getnodecnt(env, copy);
        int left_status = 0;
        const int64_t left = mipquery_getnodeleftcnt(env, copy, &left_status);
        // The level's counts join the problem's own search statistics.
        if (lp->mipdata != nullptr && lp->mipdata->search != nullptr) {
          MipStatsBlock &stats = lp->mipdata->search->stats;
          // Only the growth is added. A level stopped at 300 nodes and finished at 450 adds 150
          // now, after the 300 of the earlier call.
          stats.nodes += level_nodes - prev_nodes;
          stats.lp_iterations += level_it - prev_it;
          stats.open_nodes += left - prev_left;
        }
        put_int(in, rec, 8, level_it);
        put_int(in, rec, 16, level_nodes);
        put_int(in, rec, 19, left);
        const double sg = copy->lpdata->objsen;
        // Placeholders for a level without an incumbent or bound; the reads below replace them
        // where there is something to read.
        double v = -1e75 * sg, bb = 1e75 * sg;
        if (mip_hasincumbent(copy)) solution_getobjval(env, copy, &v);
        const int bound_status = mipquery_getbestobjval(env, copy, &bb);
        put_dbl(in, rec, 14, v);
        put_dbl(in, rec, 15, bb);
        if (rc != 0) {
          error = rc;
          lp->solstat = 306;
        } else {
          lp->solstat = mip_outcome(cs, first, lp->solstat, node_imposed, it_imposed,
                                    callback_check_termination(env) != 0, &error);
        }
        // The information reads set the error when none is set.
        if (error == 0) error = left_status != 0 ? left_status : bound_status;
        // Also done after a limit or an error, so a point found by a level that was cut short is
        // kept. An error that is already set takes precedence over one from the offer.
        const int os = offer_incumbent(env, lp, copy);
        if (error == 0) error = os;
        go_on = error == 0 && (lp->solstat == 301 || lp->solstat == 305);
      } else {
        const SolutionRecord *sr = copy->solution;
        level_it = sr != nullptr ? sr->lscalar[QUERY_CNT_SIMPLEX] : 0;
        put_int(in, rec, 8, level_it);
        if (sr != nullptr) {
          // The counters of the level's run, as its solution record holds them.
          const struct {
            int code, counter;
          } counts[] = {{4, QUERY_CNT_BARRIER},     {5, QUERY_CNT_SIFT},        {6, QUERY_CNT_SIFT_PHASE1},
                        {7, 3},                     {9, QUERY_CNT_PHASE1},      {10, QUERY_CNT_CROSS_PPUSH},
                        {11, QUERY_CNT_CROSS_PEXCH}, {12, QUERY_CNT_CROSS_DPUSH}, {13, QUERY_CNT_CROSS_DEXCH}};
          for (const auto &c : counts) put_int(in, rec, c.code, sr->lscalar[c.counter]);
          double v = 0.0;
          // Without an objective value the item stays unmarked and the information getter answers
          // 1217 for it.
          if (solution_getobjval(env, copy, &v) == 0) put_dbl(in, rec, 14, v);
          int method = 0;
          if (solution_solninfo(env, copy, &method, nullptr, nullptr, nullptr) == 0) put_int(in, rec, 18, method);
        }
        // The optimiser's own code is item 0; the outcome follows the status.
        lp->solstat = lp_outcome(cs, first, lp->solstat, &go_on, &error);
        if (error != 0) go_on = false;
      }
      if (display > 0) {
        DetUncostedScope uncosted(env);
        log_level(env, results, display, mip, LevelLog{level_no, lv.priority, lv.blended, rc, cs, level_it,
                                                      level_nodes, get_dbl(in, rec, 14), secs, ticks},
                  lp, timer, int64_t(i) + 1);
      }
      // The counterpart of hook 24; each break further up calls it by itself, those below this
      // line do not need to.
      callback_call_info_hook(env, 25);
      if (!go_on) break;
      if (!mip) {
        // Done after each finished level, so an LP solve stopped later still leaves the last
        // finished level's solution on the problem.
        if ((error = copy_lp_solution(env, lp, copy)) != 0) break;
        if (has_itbudget) itbudget -= level_it;
      } else {
        // A negative difference adds back, up to the parameter's maximum.
        if (has_itbudget) itbudget = std::min(itmax, itbudget - (level_it - prev_it));
        if (has_nodebudget) nodebudget = std::min(nodemax, nodebudget - (level_nodes - prev_nodes));
      }
      // Only the first level of a call can be a continued one.
      continued = false;
      // The copy is not restricted after the last level, since nothing follows that would need it.
      if (pos >= sorted.size()) {
        complete = true;
        st->resume = -1;
        break;
      }
      if ((error = restrict_copy(env, copy, mip, lv)) != 0) break;
      // Moves on only once the restriction is in place; resuming at the next priority without it
      // would let that level undo this one.
      st->resume = sorted[pos]->priority;
    }
  }
  // A failure of the set-up or of a parameter change keeps priority over the error of a level.
  if (s == 0) s = error;
  if (mip && !done_before && lp->mipdata != nullptr) {
    // The levels' incumbents become the problem's MIP starts; without
    // memory for them the problem keeps none.
    // The incumbent takes its place in the solution pool the set-up merged.
    int r = s == 1001 ? 1001 : 0;
    // Without the earlier merge there is no pool to offer to, and the incumbent only becomes a
    // start.
    SolutionPool *main_pool = merged ? solpool_get_main_pool(lp, nullptr) : nullptr;
    if (r == 0 && main_pool != nullptr) r = solpool_offer_incumbent(env, lp, main_pool);
    if (r == 0) r = mipstart_from_solutions(env, lp);
    if (r == 1001) {
      mipstart_freeset(env, &lp->mipdata->starts);
      message_printf(env, env->chnl_warning,
                     "Warning: MIP starts not constructed because of out-of-memory status.\n");
      s = 1001;
    } else if (s == 0) {
      // A failure here is reported only if the solve itself succeeded.
      s = r;
    }
  }
  if (!mip && !done_before) {
    // The last level's basis is the problem's; its solution stays.
    const int r = carry_start(env, copy, lp, 2);
    if (s == 0) s = r;
  }
  // Undoes the last level's settings before the closing callback below, which therefore sees the
  // caller's parameters.
  zlvmultiobj_restore_params(env, saved);
  env_free_param_snapshot(env, &saved);
  callback_call_info_hook(env, 23);
  if (generic_up) {
    // The callback is looked up again for the closing call, which goes out only if the set-up
    // registered the opening one and the mask also asks for this event.
    const GenericCallback *g = callback_problem_generic(lp);
    if (g != nullptr && g->func != nullptr && (g->mask & uint64_t(ZLVCB_CTX_THREAD_DOWN)) != 0)
      callback_invoke_ctx4(env, g->func, g->handle, &env->cb_context, ZLVCB_FLAG_MULTIOBJ);
  }
  // 301 and 305 claim that every level was handled. If the loop ended early, the status becomes
  // 306, which also makes the next call resume and not report a finished solve.
  if (!complete && (lp->solstat == 301 || lp->solstat == 305)) lp->solstat = 306;
  return s;
}

bool has_benders_annotation(ZLVENV *env, ZLVLP *lp) {
  int32_t index = -1;
  // Only code 1210 counts as having no such annotation; the index itself is not used.
  return annotate_getlongannotationindex(env, lp, "zlvBendersPartition", &index) != 1210;
}

}  // namespace

// Refuses what the level loop cannot handle, each with its own code, before any state is built.
// After the first check each return goes through finish.
int zlvmultiobj_optimize(ZLVENV *env, ZLVLP *lp, const ZLVCPARAMSETptr *sets) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr) return 1009;
  // The frame lives on this function's stack, so it has to be popped on each path that leaves
  // after the push.
  LimitFrame frame{};
  callback_limits_push(env, &frame, zlvparams_dbl_or(env, ZLV_PARAM_TILIM, 1e75),
                       zlvparams_dbl_or(env, ZLV_PARAM_DETTILIM, 1e75));
  auto finish = [&](int s) {
    callback_limits_pop(env);
    return s;
  };
  if (ouris_is_qp(lp)) return finish(1018);
  if (ouris_is_qcp(lp)) return finish(1031);
  if (callback_lp_callbacks_set(env) || callback_mip_callbacks_set(env)) return finish(1070);
  const int32_t benders = zlvparams_int_or(env, ZLV_PARAM_BENDERSSTRATEGY, 0);
  // A positive strategy is refused outright, 0 only if the problem has the annotation, and a
  // negative one lets the solve go on.
  if (benders > 0) return finish(2004);
  if (benders == 0 && has_benders_annotation(env, lp)) return finish(2004);
  if (mipopt_polish_trigger_set(env)) return finish(1070);
  // Comes before the objective set is read below, so the checks see the synchronised problem.
  int s = cache_sync_lp(env, lp);
  if (s != 0) return finish(s);
  load_prepare_for_change(env, lp);
  const ObjectiveSet *set = lp->lpdata->objset;
  // Ordinary problems are accepted too: one solve by problem type, with the first parameter set if
  // there is one.
  if (set == nullptr || !zlvmultiobj_is_multiobj(lp)) {
    EnvParamSnapshot *saved = nullptr;
    if (sets != nullptr && sets[0] != nullptr) {
      if ((s = env_save_params(env, &saved)) != 0) return finish(s);
      s = paramset_apply(env, sets[0]);
    }
    const int32_t t = lp->probtype;
    if (s == 0) s = (t == 0 || t == 3) ? stubs_solve_lp(env, lp, nullptr) : stubs_run_mipopt(env, lp, nullptr);
    // Restores the parameters also when applying the set failed part way.
    if (saved != nullptr) {
      env_restore_params(env, saved);
      env_free_param_snapshot(env, &saved);
    }
    return finish(s);
  }
  // Done before the timer and the solve state exist, so bad numbers leave no partial solve behind.
  if ((s = zlvmultiobj_check_solve_data(env, set)) != 0) return finish(s);
  const int32_t t = lp->probtype;
  bool mip;
  if (t == 1) mip = true;
  else if (t == 0 || t == 3) mip = false;
  else return finish(1070);
  // One timer for all levels; the per-level times are differences taken on it.
  TimerRecord timer{};
  zeit_timer_start(env, &timer);
  // The vectors used below may throw. The exception ends here as 1001, so it does not reach the
  // caller and the limit frame is still popped.
  try {
    s = zlvmultiobj_solve(env, lp, sets, &timer, mip);
  } catch (const std::bad_alloc &) {
    s = 1001;
  }
  return finish(s);
}

void zlvmultiobj_free_data(ZLVENV *env, ZLVLP *lp) {
  // Can be called for a problem that was never solved this way, and again after a release; both do
  // nothing.
  if (lp == nullptr || lp->multiobj_state == nullptr) return;
  MultiObjSolveState *st = lp->multiobj_state;
  // Detached before it is freed, so the problem holds no pointer to a dying state while the copy
  // is released.
  lp->multiobj_state = nullptr;
  // Without an environment from the caller the copy is freed through the problem's root
  // environment.
  if (st->copy != nullptr) load_freeprob(env != nullptr ? env : lp->root_env, &st->copy);
  delete st;
}

int32_t zlvmultiobj_getnumsolves(ZLVENV *, const ZLVLP *lp) {
  // Includes a level that was started and stopped, and is 0 without a state.
  return lp != nullptr && lp->multiobj_state != nullptr ? lp->multiobj_state->info.count : 0;
}

// Answers 1200 for a code outside 0 to 22 and 1217 when there is no such solve, the item was not
// stored or the getter does not fit its kind. out is written only with 0 and with 1810.
int zlvmultiobj_getinfo(ZLVENV *, const ZLVLP *lp, int32_t solve, int32_t code, char getter,
                        void *out) {
  if (code < 0 || code > 22) return 1200;
  const MultiObjSolveState *st = lp != nullptr ? lp->multiobj_state : nullptr;
  if (st == nullptr || solve < 0 || solve >= st->info.count) return 1217;
  const MultiObjSolveInfo &in = st->info;
  if (!in.valid[size_t(solve) * kItems + size_t(code)]) return 1217;
  const char kind = kKind[code];
  switch (getter) {
    case kInt: {
      // The int getter serves all kinds but doubles; counts alone need the range check below, the
      // other integers are narrowed directly.
      if (kind == kDbl) return 1217;
      const int64_t v = get_int(in, solve, code);
      if (kind != kCnt) {
        *static_cast<int32_t *>(out) = int32_t(v);
        return 0;
      }
      // A count of 3000000000 is delivered as INT32_MAX with 1810, so the caller gets the nearest
      // value and learns that it was cut.
      if (v > INT32_MAX || v < INT32_MIN) {
        *static_cast<int32_t *>(out) = v > 0 ? INT32_MAX : INT32_MIN;
        return 1810;
      }
      *static_cast<int32_t *>(out) = int32_t(v);
      return 0;
    }
    case 'l':
      // Like the int getter it takes all integer kinds, but counts come back in full, so there is
      // no overflow case.
      if (kind == kDbl) return 1217;
      *static_cast<int64_t *>(out) = kind == kCnt ? get_int(in, solve, code) : int64_t(int32_t(get_int(in, solve, code)));
      return 0;
    case kDbl:
      if (kind != kDbl) return 1217;
      *static_cast<double *>(out) = get_dbl(in, solve, code);
      return 0;
    case kCnt:
      // The count and dimension getters accept only their own kind, unlike the two wider integer
      // getters above.
      if (kind != kCnt) return 1217;
      *static_cast<int64_t *>(out) = get_int(in, solve, code);
      return 0;
    case kDim:
      if (kind != kDim) return 1217;
      *static_cast<int32_t *>(out) = int32_t(get_int(in, solve, code));
      return 0;
    default: return 1217;
  }
}
