/*
 * Turns a branching decision into the child nodes of a branch-and-bound search. Each record
 * describes one branch; the selection routines called by mipbrnch_fromlp and mipbrnch_special fill
 * them. mipbrnch_makechildren then drops the branches that reach the cutoff, continues the first
 * kept one on the parent node and the worker's LP, and packs the others as nodes of their own. The
 * worker's lists of bounds, cuts and implications are shared state: they describe the current node
 * and are copied for the other children before the first child's changes enter them.
 */
#include "zelvo/mip/mipbrnch.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipqbb.h"
#include "zelvo/mip/mipqload.h"
#include "zelvo/mip/mipbbsel.h"
#include "zelvo/mip/mipbbsos.h"
#include "zelvo/mip/mipbbspc.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mippack.h"
#include "zelvo/mip/mipbbbound.h"
#include "zelvo/mip/mipbbeval.h"
#include "zelvo/mip/mipbbvar.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/miplclst.h"
#include "zelvo/mip/miplimp.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstat.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/scopeend.h"
#include "zelvo/runtime/zlvsys.h"

// Resets the scalar fields only. The list pointers bounds, bounds2 and cuts stay as they are, so a
// caller with raw memory must null them itself, as mipbrnch_growbranches does.
void mipbrnch_initbranch(BranchRecord *r) {
  r->kind = 'N';
  r->variable = -1;
  r->set_index = 0;
  r->seq = -1;
  r->value = 0;
  r->aux_value = -1.0;
  r->child_bound = 0;
  r->user_estimate = 0;
  r->estimate = 0;
  r->user_data = nullptr;
}

// Existing records keep their contents and their lists; only those from the old count on are
// initialised. The array pointer and the count are written after the allocation succeeded, so a
// failure leaves both as they were.
int mipbrnch_growbranches(ZLVENV *env, BranchRecord **array, int32_t *count, int32_t newcount) {
  if (newcount < 0) return 1001;
  const int32_t old = *array != nullptr ? *count : 0;
  // A count of 0 still requests one record, so a null result means lack of memory and not an empty
  // request.
  const size_t bytes = size_t(newcount > 0 ? newcount : 1) * sizeof(BranchRecord);
  void *p = *array != nullptr ? zlvsys_realloc(env->allocator, *array, bytes) : zlvsys_malloc(env->allocator, bytes);
  if (p == nullptr) return 1001;
  *array = static_cast<BranchRecord *>(p);
  for (int32_t k = old; k < newcount; ++k) {
    BranchRecord *r = *array + k;
    mipbrnch_initbranch(r);
    r->bounds = nullptr;
    r->bounds2 = nullptr;
    r->cuts = nullptr;
  }
  *count = newcount;
  return 0;
}

// Refills a record that may have served an earlier branching: its bound and cut lists are emptied
// but stay allocated for reuse. bounds2 and user_estimate are not touched here;
// mipbrnch_makechildren empties bounds2 once the children exist.
void mipbrnch_setbranch(ZLVENV *env, BranchRecord *r, char kind, int32_t variable, int32_t set_index,
                        int64_t seq, double value, double child_bound, double estimate) {
  r->kind = kind;
  r->variable = variable;
  r->set_index = set_index;
  r->seq = seq;
  r->value = value;
  r->child_bound = child_bound;
  r->estimate = estimate;
  r->user_data = nullptr;
  // A reused record would hand the step an earlier branching recorded
  // (product branching's measures) to this one's child, whose pseudo-cost
  // learning would read it; the branchings that record one set it after.
  r->aux_value = -1.0;
  if (r->bounds != nullptr) mipbdchg_clear(r->bounds);
  if (r->cuts != nullptr) mipcpool_clearcutlist(env, r->cuts);
}

// Each output may be null when the caller does not want it. The lists, the user data and the
// auxiliary value are not handed out here.
void mipbrnch_getbranch(const BranchRecord *r, char *kind, int32_t *variable, int32_t *set_index,
                        double *value, int64_t *seq, double *child_bound, double *estimate,
                        double *user_estimate) {
  if (kind != nullptr) *kind = r->kind;
  if (variable != nullptr) *variable = r->variable;
  if (set_index != nullptr) *set_index = r->set_index;
  if (value != nullptr) *value = r->value;
  if (seq != nullptr) *seq = r->seq;
  if (child_bound != nullptr) *child_bound = r->child_bound;
  if (estimate != nullptr) *estimate = r->estimate;
  if (user_estimate != nullptr) *user_estimate = r->user_estimate;
}

void mipbrnch_setestimate(BranchRecord *r, double v) { r->estimate = v; }

// Gives each record the value lpvalue + change, which is also the result, and replaces it by a
// pseudo-cost figure only for kinds 'D' and 'U' when best_estimate is set. With null records just
// the sum is returned.
double mipbrnch_estimates(ZLVENV *env, MipPseudoCosts *table, int best_estimate, double lpvalue, double change,
                          BranchRecord *records, int32_t count) {
  const double base = lpvalue + change;
  for (int32_t k = 0; records != nullptr && k < count; ++k) {
    BranchRecord &r = records[k];
    mipbrnch_setestimate(&r, base);
    if (!best_estimate || (r.kind != 'D' && r.kind != 'U')) continue;
    // The 1e-10 keeps a value just below an integer from counting as a nearly full fraction. For
    // 2.3 f is 0.3, so the move is -0.3 down and 0.7 up.
    const double f = r.value - std::floor(r.value + 1e-10);
    const double move = r.kind == 'D' ? -f : 1 - f;
    const double measured = r.child_bound - lpvalue;
    mipbrnch_setestimate(&r, std::max(mipbbvar_pcost_estimate(env, table, r.variable, move), measured));
  }
  return base;
}
void mipbrnch_setuserest(BranchRecord *r, double v) { r->user_estimate = v; }
void mipbrnch_setuserdata(BranchRecord *r, void *p) { r->user_data = p; }
// The aux pair reads and writes seq, the same field that mipbrnch_setbranch fills; the auxiliary
// value below is a separate field.
void mipbrnch_setaux(BranchRecord *r, int64_t seq) { r->seq = seq; }
int64_t mipbrnch_getaux(const BranchRecord *r) { return r->seq; }
void mipbrnch_setauxvalue(BranchRecord *r, double v) { r->aux_value = v; }
double mipbrnch_getauxvalue(const BranchRecord *r) { return r->aux_value; }

// Releases the lists of the first count records before the array that holds their pointers. count
// must not exceed the number of initialised records, since the pointers of the others would be
// garbage.
void mipbrnch_freebranches(ZLVENV *env, BranchRecord **array, int32_t count) {
  if (array == nullptr || *array == nullptr) return;
  for (int32_t k = 0; k < count; ++k) {
    BranchRecord *r = *array + k;
    mipcpool_freecutlist(env, &r->cuts);
    mipbdchg_free(env, &r->bounds);
    mipbdchg_free(env, &r->bounds2);
  }
  zlvsys_free(env->allocator, array);
}

// Gives the new bound of one side of a variable branching, and its kind when kind is not null. An
// integer column at 2.7 gets upper bound 2 on side 'D' and lower bound 3 otherwise; a binary gets
// 0 or 1 whatever x is, and a continuous column is split at x itself on both sides.
double mipbrnch_branchbound(char direction, char type, char *kind, double x) {
  const double a = std::floor(x + 1e-10);
  if (direction == 'D') {
    if (kind != nullptr) *kind = 'U';
    return type == 'B' ? 0.0 : type == 'C' ? x : a;
  }
  if (kind != nullptr) *kind = 'L';
  return type == 'B' ? 1.0 : type == 'C' ? x : a + 1.0;
}

namespace {

// Receives what mipbb_pcost_observe derives from a discarded branch, for the pseudo-cost updates
// in mipbrnch_makechildren.
struct PcostObs {
  int32_t column;
  double gain;
  double step;
  int32_t cutoff_flag;
  int32_t infeasible_flag;
  int32_t estimate_flag;
};

// Reads a column's bounds from the LP in user units, the units of the bound-change lists. With a
// column scale of 2, a stored bound of 6 comes back as 3; bounds at or beyond 1e20 in size mean
// infinity and are not divided.
void unscaled(const LpData *d, int32_t j, double *lb, double *ub) {
  *lb = d->lb[j];
  *ub = d->ub[j];
  const double *cs = d->act_colscale;
  if (cs != nullptr) {
    if (*lb > -1e20) *lb /= cs[j];
    if (*ub < 1e20) *ub /= cs[j];
  }
}

// A null result switches the statistics calls off in mipbrnch_makechildren.
MipRunStats *stats_of(MipSearchState *st) { return st != nullptr ? static_cast<MipRunStats *>(st->runstats) : nullptr; }

// Creates the list only when it is missing, so contents already there survive. Whatever status the
// creation gives is turned into 9012.
int ensure_list(ZLVENV *env, BoundChangeList **l) {
  int st = 0;
  if (*l == nullptr) *l = mipbdchg_new(env, &st);
  return st == 0 ? 0 : 9012;
}

// Copies a list into another (created when missing); 0 or 9012.
int copy_list(ZLVENV *env, BoundChangeList **dst, const BoundChangeList *src) {
  // An empty source does not create a list, but it must empty an existing target, which could
  // still hold the changes of the child handled before.
  if (src == nullptr || src->count == 0) {
    if (*dst != nullptr) mipbdchg_clear(*dst);
    return 0;
  }
  if (ensure_list(env, dst) != 0) return 9012;
  return mipbdchg_copy(env, *dst, src) == 0 ? 0 : 9012;
}

// The delete-node callback for a node that never became one.
void report_unborn(ZLVENV *env, int64_t seq, void *user) {
  // A seq of -1 stands for a branch without a number, for which there is nothing to report.
  if (seq == -1 || !mipnode_has_delete_callback(env)) return;
  MipNode probe{};
  MipNodeData data{};
  // The callback path expects a node, so a temporary one on the stack carries the number and the
  // user handle. It ends with this call and must not be kept.
  probe.seq = seq;
  data.user_handle = user;
  probe.data = &data;
  mipnode_report_deleted(env, &probe);
}

}  // namespace

// Replaces cuts with a single entry on a non-continuous column by bound changes in the record, and
// counts the live cuts that stay. For a column in [0, 10], 2x <= 6 becomes upper bound 3, while 2x
// <= 7 stays a cut because 3.5 is not integral.
int mipbrnch_cutstobounds(ZLVENV *env, ZLVLP *lp, BranchRecord *r, const char *ctype, int32_t *remaining) {
  if (remaining != nullptr) *remaining = 0;
  CutList *cl = r->cuts;
  if (cl == nullptr) return 0;
  const LpData *d = lp->lpdata;
  bool deleted = false;
  int32_t left = 0;
  for (int32_t p = 0; p < mipcpool_cutcount(cl); ++p) {
    CutRecord *c = nullptr;
    if (mipcpool_getcut(cl, p, &c) != 0 || !mipcpool_cutislive(c)) continue;
    bool keep = true;
    if (c->nnz == 1) {
      const int32_t j = c->indices[0];
      const double a = c->values[0];
      if (j >= 0 && j < d->cols && ctype[j] != 'C' && std::fabs(a) >= 1e-10) {
        char sense = c->sense;
        // Dividing by a negative coefficient turns the inequality round: -2x <= -6 becomes x >= 3.
        // An equation keeps its sense and later gives both bounds.
        if (a < 0) sense = sense == 'L' ? 'G' : sense == 'G' ? 'L' : sense;
        const double v = c->rhs / a;
        const double rr = std::floor(v + 1e-10);
        double lb, ub;
        unscaled(d, j, &lb, &ub);
        // The cut stays when the quotient is not integral within 1e-10 or lies outside the
        // column's present bounds. Coefficients below 1e-10 in size never get here, so the
        // division is well defined.
        keep = v - rr > 1e-10 || rr < lb - 1e-10 || rr > ub + 1e-10;
        if (!keep) {
          if (ensure_list(env, &r->bounds) != 0) return 9012;
          if ((sense == 'L' || sense == 'E') && mipbdchg_set(env, r->bounds, j, 'U', 'I', rr) != 0) return 9012;
          if ((sense == 'G' || sense == 'E') && mipbdchg_set(env, r->bounds, j, 'L', 'I', rr) != 0) return 9012;
          mipcpool_deletecut(env, cl, p);
          deleted = true;
        }
      }
    }
    if (keep) ++left;
  }
  // Compacting waits until the loop is over because it works by position: closing the gaps earlier
  // would move cuts under the running index.
  if (deleted) mipcpool_compact(cl);
  if (remaining != nullptr) *remaining = left;
  return 0;
}

// Makes the children of parent from the count records and sets count to 0 once they have been
// sorted into kept and discarded. children needs room for one node per record; children[0] is
// parent itself, the rest are new. A result of 0 with no children means that each branch was
// discarded.
int mipbrnch_makechildren(ZLVENV *env, ZLVLP *lp, MipData *mip, MipSearchState *state, const char *ctype,
                          const int32_t *colgroup, double cutoff, double nodebound, BranchRecord *records,
                          int32_t *count, MipNode *parent, MipNode **children, int32_t *nchildren,
                          int outcome, int32_t thread) {
  *nchildren = 0;
  if (lp == nullptr || lp->lpdata == nullptr || mip == nullptr || mip->worker == nullptr || state == nullptr ||
      ctype == nullptr || parent == nullptr || children == nullptr || count == nullptr ||
      (*count > 0 && records == nullptr))
    return 1004;
  MipWorkerContext *w = mip->worker;
  MipRunStats *rs = stats_of(state);
  const int32_t n = *count;
  // The extra bound changes of the records go into the children. The
  // records are reused for the next branching, which keeps that list as it
  // is: emptied once read, a callback's bounds on removed columns reach no
  // other subtree.
  auto empty_extra = [&]() {
    for (int32_t k = 0; k < n; ++k)
      if (records[k].bounds2 != nullptr) mipbdchg_clear(records[k].bounds2);
  };
  // The parent leaves the statistics here and enters them again below as the first child if a
  // branch is kept.
  if (rs != nullptr) mipstat_node_done(env, rs, parent, 4);
  int st = 0;
  bool any_cuts = false;
  // Cuts that are really bounds are converted first: the test for a two-way split, the room for
  // the lists and the need for the cut pool all depend on what is left.
  for (int32_t k = 0; k < n && st == 0; ++k) {
    if (records[k].cuts == nullptr || mipcpool_cutcount(records[k].cuts) == 0) continue;
    int32_t left = 0;
    st = mipbrnch_cutstobounds(env, lp, &records[k], ctype, &left);
    if (left > 0) any_cuts = true;
  }
  if (st != 0) return st;
  // A two-way split given as bound changes is a variable branching.
  if (n == 2 && records[0].variable < 0 && records[1].variable < 0 && records[0].bounds != nullptr &&
      records[1].bounds != nullptr && records[0].bounds->count == 1 && records[1].bounds->count == 1) {
    const BoundChangeList *a = records[0].bounds, *b = records[1].bounds;
    const int32_t j = a->indices[0];
    if (j == b->indices[0] && j >= 0 && j < lp->lpdata->cols && ctype[j] != 'C') {
      // lo is the record that raises the lower bound, the up side. Both orders are accepted, and
      // the record order itself is not changed.
      int lo = -1;
      if (a->kinds[0] == 'L' && b->kinds[0] == 'U') lo = 0;
      if (a->kinds[0] == 'U' && b->kinds[0] == 'L') lo = 1;
      if (lo >= 0) {
        const double L = records[lo].bounds->values[0], U = records[1 - lo].bounds->values[0];
        // Only neighbouring integers leave no gap and no overlap. For x <= 3 and x >= 4 the value
        // becomes 3.5, from which the rounding below gives back 3 and 4. The lists are then
        // cleared, since kind, variable and value now express the same bounds.
        if (L - U == 1.0) {
          for (int q = 0; q < 2; ++q) {
            records[q].variable = j;
            records[q].kind = q == lo ? 'u' : 'd';
            records[q].value = U + 0.5;
            mipbdchg_clear(records[q].bounds);
          }
        }
      }
    }
  }
  // Room in the worker's bound-change lists of both sets for any record's
  // changes, so that a child made later cannot fail for lack of space.
  {
    int32_t most = 0, most_extra = 0;
    for (int32_t k = 0; k < n; ++k) {
      if (records[k].bounds != nullptr) most = std::max(most, records[k].bounds->count);
      if (records[k].bounds2 != nullptr) most_extra = std::max(most_extra, records[k].bounds2->count);
    }
    // Reserves for the larger of the two counts plus the new changes plus 20 spare entries: 5
    // present and 3 new ask for 28. The sum is 64-bit, and one beyond the int32 range is reported
    // as lack of memory.
    auto room = [&](BoundChangeList *l, int32_t current, int32_t more) {
      const int64_t need = int64_t(std::max(current, l->count)) + more + 20;
      if (l->capacity >= need && l->indices != nullptr) return 0;
      return need > INT32_MAX ? 1001 : mipbdchg_reserve(env, l, int32_t(need));
    };
    st = room(&w->bc90, w->bc90.count, most);
    // bc94 is measured by the count of bc90, because the content of bc90 is copied into it before
    // a child's own changes are added. bc97 follows bc93 in the same way.
    if (st == 0) st = room(&w->bc94, w->bc90.count, most);
    if (st == 0 && most_extra > 0) {
      st = ensure_list(env, &w->bc93);
      if (st == 0) st = ensure_list(env, &w->bc97);
      if (st == 0) st = room(w->bc93, w->bc93->count, most_extra);
      if (st == 0) st = room(w->bc97, w->bc93->count, most_extra);
    }
    if (st != 0) return st;
  }
  MipPackInfo *pack = nullptr;
  // A single record can only give the first child, which stays on the worker's LP and is never
  // packed.
  if (n > 1) {
    st = mippack_attach(env, lp, &pack);
    if (st != 0) return st;
  }
  // These fields are set before the loop because the further children are copies of the parent and
  // take them over, including the increased depth.
  parent->lpobj = w->node_obj;
  parent->ninf = w->node_ninf;
  parent->depth += 1;
  parent->estimate_base = outcome == 3 && w->node_suminf <= 0 ? -1.0 : w->node_suminf;
  MipPseudoCosts *pc = static_cast<MipPseudoCosts *>(state->pseudocosts);
  int32_t made = 0;
  // Maps children back to records, as discarded records leave gaps: when record 0 of three is
  // dropped, which holds 1 and 2.
  int32_t *which = static_cast<int32_t *>(zlvsys_malloc(env->allocator, size_t(n > 0 ? n : 1) * 4));
  if (which == nullptr) return 1001;
  // The caller frees the children a throw leaves in `children`; the
  // function's own blocks go here.
  AtScopeEnd free_which{[&] { zlvsys_free(env->allocator, &which); }};
  for (int32_t k = 0; k < n; ++k) {
    BranchRecord &r = records[k];
    // A child's bound is the largest of the node bound less 1e-6, the parent's LP value and the
    // bound found for the branch. fmax passes over a NaN when the other operand is a number.
    const double b = std::fmax(std::fmax(nodebound - 1e-6, parent->lpobj), r.child_bound);
    const bool infeasible = r.child_bound - parent->lpobj > 1e37;
    // A bound equal to the cutoff is enough to discard the branch. With a cutoff of 100, a branch
    // bound of 100 makes no child but still feeds the pseudo-costs.
    if (cutoff <= b || infeasible) {
      PcostObs obs{};
      mipbb_pcost_observe(pc, infeasible ? 1 : 2, r.kind, r.variable, &obs.column, &obs.gain, nodebound, b,
                          r.value, r.aux_value, cutoff, &obs.step, &obs.cutoff_flag, &obs.infeasible_flag,
                          &obs.estimate_flag);
      if (obs.column >= 0 && (obs.gain >= 0 || obs.cutoff_flag || obs.infeasible_flag))
        mipbbvar_pcost_update(env, pc, w, obs.column, 0, 0, obs.gain, obs.step, 0, 0);
      // A discarded set child teaches its set's pseudo-cost; chain
      // children carry no set (index -1).
      const auto *bs = static_cast<const MipBranchState *>(state->branching);
      SosPseudoCostTable *spc = bs != nullptr ? bs->sospc : nullptr;
      if (spc != nullptr && obs.gain > 0 && !obs.infeasible_flag && (r.kind == 'L' || r.kind == 'R') &&
          r.set_index >= 0 && r.set_index < mipbbsos_pcost_count(spc) && obs.step != 0) {
        // The left side divides by the negated step and the right side by the step as it is, so a
        // gain of 6 teaches 3 per unit for a left step of -2 and for a right step of 2.
        if (r.kind == 'L') mipbbsos_pcost_updateleft(env, spc, r.set_index, obs.gain / -obs.step);
        else mipbbsos_pcost_updateright(env, spc, r.set_index, obs.gain / obs.step);
      }
      // No node will carry this record's number and user handle, so the delete callback is told
      // now; otherwise the user's data would never be given back.
      report_unborn(env, r.seq, r.user_data);
      continue;
    }
    MipNode *child = parent;
    // The first kept branch takes over the parent node; only the later ones need a node of their
    // own.
    if (made > 0) {
      child = mipnode_alloc(env);
      if (child == nullptr) {
        st = 9012;
        break;
      }
      mipnode_copy(child, parent);
    }
    child->bound = b;
    which[made] = k;
    children[made++] = child;
    if (rs != nullptr) mipstat_node_add(env, rs, child, 0);
  }
  *count = 0;
  // Undoes a partial result. The first child is the caller's parent node, so it is not freed but
  // reported through nchildren as 1; the others leave the statistics before they are freed.
  auto fail = [&](int code) {
    for (int32_t c = 1; c < made; ++c) {
      if (rs != nullptr) mipstat_node_done(env, rs, children[c], 6);
      mipnode_free(env, &children[c]);
    }
    *nchildren = made > 0 ? 1 : 0;
    zlvsys_free(env->allocator, &which);
    return code == 1001 ? 9012 : code;
  };
  if (st != 0) return fail(st);
  if (made == 0) {
    zlvsys_free(env->allocator, &which);
    empty_extra();
    return 0;
  }
  // To the user the parent ends here, although its memory lives on as the first child. The report
  // must come before the loop below overwrites seq and the handle.
  if (parent->seq != -1 && mipnode_has_delete_callback(env)) {
    mipnode_report_deleted(env, parent);
    parent->seq = -1;
  }
  // The loop below sets a handle only for a record that has user data, so without this the first
  // child could inherit the parent's.
  if (parent->data != nullptr) parent->data->user_handle = nullptr;
  // Cuts of the kept records enter the thread's slot of the cut pool; the
  // merge gives their positions in the common list. It is given no active
  // position: the children take the cuts as local cuts (the first child's
  // go straight into the LP below), so nothing is queued for the slot's LP;
  // a position from 0 would queue the whole active list at every branching.
  CutPool *pool = state->cutpool2 != nullptr ? state->cutpool2 : state->cutpool1;
  CutIndexList **positions = nullptr;
  // Per child, the slot row of each row of its record's cut list (-1 for
  // a row the slot did not take): the merge gives one position per slot
  // row, and a slot keeps one row of cuts its duplicate test finds equal.
  std::vector<std::vector<int32_t>> slot_rows;
  auto free_positions = [&]() {
    if (positions == nullptr) return;
    for (int32_t c = 0; c < made; ++c) mipcpool_indexlist_free(env, &positions[c]);
    zlvsys_free(env->allocator, &positions);
  };
  AtScopeEnd free_lists{free_positions};
  if (any_cuts) {
    if (pool == nullptr) return fail(1004);  // cuts of a branch need the search's cut pool
    // Zeroed, because children without cuts never get an entry and the cleanup walks over all of
    // them.
    positions = static_cast<CutIndexList **>(zlvsys_calloc(env->allocator, size_t(made), sizeof(CutIndexList *)));
    if (positions == nullptr) return fail(1001);
    try {
      slot_rows.resize(size_t(made));
    } catch (const std::bad_alloc &) {
      return fail(1001);
    }
    for (int32_t c = 0; c < made && st == 0; ++c) {
      BranchRecord &r = records[which[c]];
      if (r.cuts == nullptr || mipcpool_cutcount(r.cuts) == 0) continue;
      // The slot is emptied for each child, so the positions of its merge belong to that child's
      // cuts alone.
      mipcpool_clearslot(env, pool, thread);
      st = mipcpool_indexlist_new(env, mipcpool_cutcount(r.cuts), pool, &positions[c]);
      std::vector<int32_t> &rows = slot_rows[size_t(c)];
      try {
        // Starts with -1 throughout, so rows of cuts that are skipped as no longer live count as
        // not taken.
        rows.assign(size_t(mipcpool_cutcount(r.cuts)), -1);
      } catch (const std::bad_alloc &) {
        st = 1001;
      }
      for (int32_t p = 0; p < mipcpool_cutcount(r.cuts) && st == 0; ++p) {
        CutRecord *cut = nullptr;
        if (mipcpool_getcut(r.cuts, p, &cut) != 0 || !mipcpool_cutislive(cut)) continue;
        st = mipcpool_locatepoolcut(env, pool, thread, cut, nullptr, &rows[size_t(p)]);
      }
      if (st == 0) st = mipcpool_mergeslot(env, pool, thread, 0, nullptr, positions[c]);
    }
  }
  if (st != 0) {
    free_positions();
    return fail(st);
  }
  // Taken before any cut is added to the LP: it is the row number the first child's first new cut
  // will get.
  const int32_t rows0 = lp->lpdata->rows;
  // Runs backwards so that the first child comes last. The others start from copies of the
  // worker's current lists, and the first child writes its own changes into those very lists; done
  // earlier, they would leak into its siblings.
  for (int32_t c = made - 1; c >= 0 && st == 0; --c) {
    BranchRecord &r = records[which[c]];
    MipNode *child = children[c];
    child->branch_value = r.value;
    child->kind = r.kind;
    child->branch_var = r.variable;
    child->set_index = r.set_index;
    child->seq = r.seq;
    child->estimate = r.estimate;
    child->aux_value = r.aux_value;
    if (r.user_data != nullptr) {
      if (child->data == nullptr) st = mipnode_lpdata_new(env, &child->data);
      if (st != 0) break;
      child->data->user_handle = r.user_data;
    }
    const bool first = c == 0;
    BoundChangeList *bounds = first ? &w->bc90 : &w->bc94;
    BoundChangeList **extra = first ? &w->bc93 : &w->bc97;
    auto **cuts = reinterpret_cast<LocalCutList **>(first ? &w->localcuts91 : &w->localcuts95);
    auto **impl = reinterpret_cast<LocalImplicationList **>(first ? &w->localimpl92 : &w->localimpl96);
    // Children after the first share one second set of lists, which is rebuilt from the current
    // node's set for each of them. Where the current list is empty, the target is emptied too, to
    // remove what the previous child left.
    if (!first) {
      auto **cur_cuts = reinterpret_cast<LocalCutList **>(&w->localcuts91);
      auto **cur_impl = reinterpret_cast<LocalImplicationList **>(&w->localimpl92);
      st = mipbdchg_copy(env, bounds, &w->bc90) == 0 ? 0 : 9012;
      if (st == 0) st = copy_list(env, extra, w->bc93);
      if (st == 0) {
        if (*cur_cuts != nullptr && miplclst_count(*cur_cuts) > 0) {
          if (*cuts == nullptr) st = miplclst_new(env, miplclst_count(*cur_cuts), (*cur_cuts)->cuts.cutlist, cuts);
          if (st == 0) st = miplclst_copy(env, *cuts, *cur_cuts);
        } else if (*cuts != nullptr) {
          miplclst_clear(*cuts);
        }
      }
      if (st == 0) {
        if (*cur_impl != nullptr && miplimp_count(*cur_impl) > 0) {
          if (*impl == nullptr) st = miplimp_new(env, impl);
          if (st == 0) st = miplimp_copy(env, *impl, *cur_impl);
        } else if (*impl != nullptr) {
          (*impl)->count = 0;
        }
      }
      if (st != 0) break;
    }
    if (r.bounds != nullptr) {
      for (int32_t q = 0; q < r.bounds->count && st == 0; ++q) {
        const int32_t j = r.bounds->indices[q];
        // A column outside the LP ends the whole call with 1200 before its bounds or type are
        // read.
        if (j < 0 || j >= lp->lpdata->cols) {
          st = 1200;
          break;
        }
        double lb, ub;
        unscaled(lp->lpdata, j, &lb, &ub);
        // A binary whose bounds already coincide is entered as a general integer.
        const char t = ctype[j] == 'B' && ub - lb <= 1e-10 ? 'I' : ctype[j];
        const char kind = r.bounds->kinds[q];
        // A branch's child lies inside the node: the tighter bound wins.
        const double v = mipbb_merge_bound(kind, r.bounds->values[q], lb, ub);
        // A fixing of an integer or binary column is stored as two entries with the same value,
        // one for each bound; other columns keep the single 'B' entry.
        if (kind == 'B' && (t == 'I' || t == 'B')) {
          st = mipbdchg_set(env, bounds, j, 'L', t, v);
          if (st == 0) st = mipbdchg_set(env, bounds, j, 'U', t, v);
        } else {
          st = mipbdchg_set(env, bounds, j, kind, t, v);
        }
      }
    }
    if (st == 0 && positions != nullptr && positions[c] != nullptr) {
      // A cut the child's list already holds leaves the record: for the
      // first child it is a row of the LP already, so the record's cuts
      // that become rows below are the ones added here, in this order.
      // A row without a pool position (a satisfied cut without entries)
      // constrains nothing and leaves too.
      int32_t added = 0;
      const std::vector<int32_t> &rows = slot_rows[size_t(c)];
      if (*cuts == nullptr) st = miplclst_new(env, positions[c]->count, mipcpool_commonlist(pool), cuts);
      bool deleted = false;
      for (int32_t p = 0; p < mipcpool_cutcount(r.cuts) && st == 0; ++p) {
        CutRecord *cut = nullptr;
        if (mipcpool_getcut(r.cuts, p, &cut) != 0 || !mipcpool_cutislive(cut)) continue;
        // A position may be negative: a row staged for the team's next
        // synchronisation.
        const int32_t s = p < int32_t(rows.size()) ? rows[size_t(p)] : -1;
        const bool positioned = s >= 0 && s < positions[c]->count;
        const int32_t pos = positioned ? positions[c]->positions[s] : -1;
        if (!positioned || miplclst_contains(*cuts, pos, nullptr)) {
          mipcpool_deletecut(env, r.cuts, p);
          deleted = true;
          continue;
        }
        // Only the first child's cuts have a row in the worker's LP. If the LP has 40 rows, its
        // first two new cuts are noted as rows 40 and 41; cuts of the other children get -1.
        st = miplclst_add(env, *cuts, pos, first ? rows0 + added : -1);
        ++added;
      }
      if (deleted) mipcpool_compact(r.cuts);
    }
    // Extra changes go to their own list with type 'I' and are not merged with the LP's bounds,
    // since their columns need not be in this LP; the column test above is not applied to them.
    if (st == 0 && r.bounds2 != nullptr && r.bounds2->count > 0) {
      st = ensure_list(env, extra);
      for (int32_t q = 0; st == 0 && q < r.bounds2->count; ++q)
        st = mipbdchg_set(env, *extra, r.bounds2->indices[q], r.bounds2->kinds[q], 'I', r.bounds2->values[q]);
    }
    if (st != 0) break;
    // Setting this bit makes the letter lower case, so 'D' and 'd' are handled alike.
    const char kk = char(r.kind | 0x20);
    // Must happen inside the loop, because the next child overwrites the lists being packed. The
    // branching bound itself is not in them; the child carries it as kind, variable and value.
    if (!first) {
      MipPackLists lists{bounds, *cuts, *impl, *extra};
      st = mippack_packnode(env, lp, mip, ctype, child, &lists, 0);
    } else if ((kk == 'd' || kk == 'u') && r.variable >= 0 && r.variable < lp->lpdata->cols) {
      // For the first child the branching bound goes into the current node's list. A value of 4.3
      // gives upper bound 4 or lower bound 5; an integer column with a nonzero colgroup entry gets
      // 0 or 1 instead, and a continuous one the value itself.
      const int32_t j = r.variable;
      double v;
      if (ctype[j] == 'C') v = r.value;
      else if (colgroup != nullptr && colgroup[j] != 0) v = kk == 'd' ? 0.0 : 1.0;
      else v = kk == 'd' ? std::floor(r.value + 1e-10) : std::floor(r.value + 1e-10) + 1.0;
      st = mipbdchg_set(env, bounds, j, kk == 'd' ? 'U' : 'L', ctype[j] == 'B' ? 'I' : ctype[j], v);
    }
  }
  if (st != 0) {
    free_positions();
    return fail(st);
  }
  // The first child continues on the worker's LP.
  BranchRecord &r0 = records[which[0]];
  // The LP is changed only now that the other children are complete: their bounds were merged with
  // those of the parent, which the LP held until here.
  const char k0 = char(r0.kind | 0x20);
  if ((k0 == 'd' || k0 == 'u') && r0.variable >= 0 && r0.variable < lp->lpdata->cols) {
    char kind = 'L';
    const double v = mipbrnch_branchbound(k0 == 'd' ? 'D' : 'U', ctype[r0.variable], &kind, r0.value);
    BoundChangeList one{};
    int32_t j = r0.variable;
    double val = v;
    // A one-entry list laid over local variables, so nothing is allocated and nothing has to be
    // freed. It is valid only within this block.
    mipbdchg_wrap(&one, 1, &j, &kind, &val);
    one.count = 1;
    st = mipbb_changebounds(env, lp, &one);
  }
  if (st == 0) st = mipbb_tightenbounds(env, lp, r0.bounds);
  if (st == 0 && r0.cuts != nullptr && mipcpool_cutcount(r0.cuts) > 0) {
    mipcpool_compact(r0.cuts);
    // The cuts become rows in list order, one at a time, which has to match the row numbers noted
    // in the local cut list above.
    for (int32_t p = 0; p < mipcpool_cutcount(r0.cuts) && st == 0; ++p) {
      CutRecord *c = nullptr;
      if (mipcpool_getcut(r0.cuts, p, &c) != 0 || !mipcpool_cutislive(c)) continue;
      const int64_t beg = 0;
      const double rhs = c->rhs;
      const char sense = c->sense;
      st = uchange_addrows(env, lp, 0, 1, c->nnz, &rhs, &sense, &beg, c->indices, c->values, nullptr, nullptr);
    }
    // One synchronisation after the last row serves for all rows added.
    if (st == 0 && lp->lpdata->cache != nullptr) st = cache_sync_lp(env, lp);
  }
  free_positions();
  if (st != 0) return fail(st);
  zlvsys_free(env->allocator, &which);
  empty_extra();
  *nchildren = made;
  return 0;
}

// Tries the kinds of branching in turn: a variable first, then sets if nothing was decided, then
// products, and finally an integral column if there is still no branch. The first error ends the
// search. discard, when given, is 1 only if the node is to be dropped without children.
int mipbrnch_fromlp(ZLVENV *env, MipSearchState *state, ZLVLP *lp, void *runctx, const char *ctype,
                    const SosData *sos, double infeasweight, const void *indicators, double *estimate,
                    int32_t *priority, double *score, int32_t *decided, int32_t rootflag, int64_t depth,
                    int64_t itstamp, BranchRecord **branches, int32_t *capacity, int32_t *nbranches,
                    int32_t *discard) {
  if (discard != nullptr) *discard = 0;
  int st = mipbbvar_select(env, state, lp, runctx, ctype, sos, infeasweight, indicators, estimate, priority, score,
                           decided, rootflag, depth, itstamp, branches, capacity, nbranches);
  if (st != 0) return st;
  MipWorkerContext *w = lp->mipdata->worker;
  if (*decided == 0) {
    // Set branching: its strong branching runs on the worker's own thread
    // at nodes and on its thread count at the root candidate evaluation.
    st = mipbbsos_branch(env, state, lp, w, ctype, sos, indicators, estimate, *priority, score, branches, capacity,
                         nbranches, w->root_candidates != 0 ? 1 : 0);
    if (st != 0) return st;
  }
  // Violated products: a factor is divided, unless a branching on a
  // column of small range was made.
  if (w->user58 > 0 && mipqload_has_data(lp)) {
    int32_t outcome = 0;
    st = mipbbspc_branch_products(env, state, lp, w, &outcome, branches, capacity, nbranches);
    if (st != 0) return st;
    // Branches found by the earlier steps are dropped as well, as both sides of an empty node
    // would be empty.
    if (outcome == 1) {
      // Crossed bounds: the node holds no point, so it gets no children.
      *nbranches = 0;
      if (discard != nullptr) *discard = 1;
      return 0;
    }
  }
  if (*nbranches == 0) st = mipbbspc_branch_integral(env, lp, w, ctype, sos, branches, capacity, nbranches);
  return st;
}

// Passes a node with an unbounded LP on to mipbbspc_unbounded_node. A null worker is replaced by
// the one attached to the LP, if there is any; a null LP gives 1004.
int mipbrnch_special(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipData *mip, void *runctx,
                     MipWorkerContext *w, const char *ctype, const SosData *sos, const void *indicators,
                     const int *pending, MipNode *holder, int32_t *outcome, BranchRecord **branches,
                     int32_t *capacity, int32_t *nbranches) {
  if (lp == nullptr) return 1004;
  if (w == nullptr && lp->mipdata != nullptr) w = lp->mipdata->worker;
  return mipbbspc_unbounded_node(env, state, lp, mip, runctx, w, ctype, sos, indicators, pending,
                                 holder, outcome, branches, capacity, nbranches);
}
