// Branches made by a generic callback in the branching context: each call
// adds one child record of the node being branched, with bound changes
// and branching rows (local cuts of the child).
#include "zelvo/mip/callback_branch.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "zelvo/env/callback.h"
#include "zelvo/mip/callback_points.h"
#include "zelvo/mip/callback_requests.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipcuttype.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

constexpr double kInfeasibleShift = 2e37;

// The problem the user gave and the problem the search runs on; they are
// the same unless presolve reduced the user's problem.
ZLVLP *user_problem(const CallbackContext *q) {
  return q->problem != nullptr ? q->problem : q->search_problem;
}

bool has_data(const ZLVLP *lp) { return lp != nullptr && lp->lpdata != nullptr; }

bool reduced(const CallbackContext *q) {
  ZLVLP *u = user_problem(q);
  return q->search_problem != nullptr && u != q->search_problem;
}

// Column bounds in user units (the LP may hold scaled columns).
void col_bounds(const LpData *d, int32_t j, double *lb, double *ub) {
  *lb = d->lb[j];
  *ub = d->ub[j];
  const double *cs = d->act_colscale;
  if (cs != nullptr) {
    if (*lb > -1e20) *lb /= cs[j];
    if (*ub < 1e20) *ub /= cs[j];
  }
}

// The column of t that user's column j became through every presolve
// level below t (j itself where none lies between), negative once a level
// removed it. 0 or the presolve maps' code.
int search_column(ZLVENV *env, const CallbackContext *q, ZLVLP *t, int32_t j, int32_t *col) {
  ZLVLP *u = callback_reduced_from(q, t);
  if (u == nullptr) {
    *col = j < t->lpdata->cols ? j : -1;
    return 0;
  }
  int st = search_column(env, q, u, j, col);
  if (st != 0 || *col < 0) return st;
  const int32_t *map = nullptr;
  if ((st = preadv_presolve_maps(env, u, &map, nullptr)) != 0) return st;
  const int32_t k = *col < u->presolve->ncols ? map[*col] : -1;
  *col = k < t->lpdata->cols ? k : -1;
  return 0;
}

void mark_infeasible(BranchRecord *r) {
  if (r->bounds != nullptr) mipbdchg_clear(r->bounds);
  r->child_bound += kInfeasibleShift;
}

}  // namespace

int callback_add_branch_constraint(ZLVENV *env, CallbackContext *q, int32_t count, char sense,
                                   const int32_t *ind, const double *val, double rhs, BranchRecord *branch) {
  const unsigned char raw = static_cast<unsigned char>(sense);
  const char s = raw < 128 ? char(ZLVtoupperlookup[raw]) : sense;
  if (s != 'E' && s != 'G' && s != 'L') return 1215;
  if (count < 0 || (count > 0 && (ind == nullptr || val == nullptr))) return 1003;
  ZLVLP *user = user_problem(q);
  const int32_t ncols = has_data(user) ? user->lpdata->cols : 0;
  for (int32_t k = 0; k < count; ++k)
    if (ind[k] < 0 || ind[k] >= ncols) return 1201;
  if (branch->cuts == nullptr) {
    const int st = mipcpool_newcutlist(env, 1, count + 1, kCutDupNone, 0, nullptr, &branch->cuts);
    if (st != 0) return st;
  }
  // The row crushed through every presolve level into the search space;
  // a 'G' row is then negated in place into an 'L' row.
  CallbackRow *crushed = nullptr;
  int st = callback_crush_row_chain(env, q, count, ind, val, rhs, s, &crushed);
  if (st != 0) return st;
  int32_t n = crushed->nnz;
  int32_t *wi = crushed->ind;
  double *wv = crushed->val;
  double r = crushed->rhs;
  char t = s;
  if (t == 'G') {
    for (int32_t k = 0; k < n; ++k) wv[k] = -wv[k];
    r = -r;
    t = 'L';
  }
  CutRecord *row = nullptr;
  st = mipcpool_newcutrow(env, &row, kCutLocal, 0, t, n, r, 1e75, wi, wv, nullptr);
  if (st == 0) st = mipcpool_locatecut(env, branch->cuts, row, nullptr, nullptr);
  mipcpool_freecutrow(env, &row);
  zlvsys_free(env->allocator, &crushed);
  return st;
}

int callback_makebranch(ZLVENV *env, CallbackContext *q, int32_t varcnt, const int32_t *varind,
                        const char *varlu, const double *varbd, double estimate, int32_t rcnt, int64_t nzcnt,
                        const double *rhs, const char *sense, const int64_t *rmatbeg, const int32_t *rmatind,
                        const double *rmatval, int64_t *nodeid) {
  if (nodeid != nullptr) *nodeid = -1;
  if (q == nullptr || q->context_id != ZLVCB_CTX_BRANCHING || q->record == nullptr) return 1811;
  auto *B = static_cast<BranchingRecord *>(q->record);
  auto *w = static_cast<MipWorkerContext *>(B->worker);
  ZLVLP *user = user_problem(q);
  // The invoker always fills the record; a hand-made one without its
  // arrays, worker or user's data has nothing to branch into.
  if (B->branches == nullptr || B->capacity == nullptr || B->count == nullptr || w == nullptr || !has_data(user))
    return 1004;
  if (varcnt > 0 && (varind == nullptr || varlu == nullptr || varbd == nullptr)) return 1004;
  if (rcnt > 0 && (rhs == nullptr || sense == nullptr || rmatbeg == nullptr || rmatind == nullptr ||
                   rmatval == nullptr))
    return 1004;
  if (varcnt < 0 || rcnt < 0 || nzcnt < 0) return 1003;
  if (*B->count >= 2) return 1006;

  const double est = estimate * (has_data(q->node_lp) && q->node_lp->lpdata->objsen < 0 ? -1.0 : 1.0);
  auto **array = reinterpret_cast<BranchRecord **>(B->branches);
  if (*B->count >= *B->capacity || *array == nullptr) {
    const int st = mipbrnch_growbranches(env, array, B->capacity, *B->count + 1);
    if (st != 0) return st;
  }
  const int64_t id = mipbb_nextnodeid(w);
  BranchRecord *br = *array + *B->count;
  const double o = w->node_obj;
  mipbrnch_setaux(br, id);
  mipbrnch_setbranch(env, br, 'X', -1, -1, id, 0.0, o, est - o);
  br->aux_value = -1.0;
  if (br->bounds2 != nullptr) mipbdchg_clear(br->bounds2);
  ++*B->count;
  if (nodeid != nullptr) *nodeid = id;

  int st = 0;
  if (br->bounds == nullptr) br->bounds = mipbdchg_new(env, &st);
  if (st == 0 && br->cuts == nullptr) st = mipcpool_newcutlist(env, 1, 20, kCutDupNone, 0, nullptr, &br->cuts);
  if (st != 0) return st == 9012 ? 1001 : st;

  if (varcnt > 0) {
    const bool mapped = reduced(q);
    const LpData *ud = user->lpdata;
    const LpData *nd = has_data(q->node_lp) ? q->node_lp->lpdata : ud;
    const int32_t n = mapped ? ud->cols : nd->cols;
    for (int32_t k = 0; k < varcnt; ++k)
      if (varind[k] < 0 || varind[k] >= n || varind[k] >= ud->cols) return 1200;
    for (int32_t k = 0; k < varcnt; ++k)
      if (varlu[k] != 'B' && varlu[k] != 'L' && varlu[k] != 'U') return 1622;
    // Room for every change and for the upper half of each fixing.
    BoundChangeList *L = br->bounds;
    mipbdchg_clear(L);
    if (L->capacity < 2 * varcnt || L->indices == nullptr) {
      st = mipbdchg_reserve(env, L, 2 * varcnt);
      if (st != 0) return st;
    }
    const char *ctype = ud->ctype;
    // The changes as the column types and the user's bounds make them;
    // the first infeasible one marks the branch and ends the changes.
    bool infeasible = false;
    for (int32_t k = 0; k < varcnt && !infeasible; ++k) {
      const int32_t j = varind[k];
      char d = varlu[k];
      double v = varbd[k];
      const char type = ctype != nullptr ? ctype[j] : 'C';
      double lb, ub;
      col_bounds(ud, j, &lb, &ub);
      if (type == 'B') {
        if (d == 'L') {
          v = std::ceil(v - 1e-5);
          infeasible = v > 1.0;
        } else if (d == 'U') {
          v = std::floor(v + 1e-5);
          infeasible = v < 0.0;
        } else {
          const double f = std::floor(v + 1e-5), c = std::ceil(v - 1e-5);
          infeasible = f < lb || f > ub || std::fabs(f - c) > 1e-10;
          d = f != 0.0 ? 'L' : 'U';
          v = f != 0.0 ? 1.0 : 0.0;
        }
      } else if (type == 'I') {
        if (d == 'L') {
          v = std::ceil(v - 1e-5);
          infeasible = v > ub;
        } else if (d == 'U') {
          v = std::floor(v + 1e-5);
          infeasible = v < lb;
        } else {
          infeasible = v < lb || v > ub;
        }
      }
      L->indices[k] = j;
      L->kinds[k] = d;
      L->values[k] = v;
    }
    // Then each change on its search column: one presolve removed becomes
    // a one-column row, a binary fixed in the node drops it (or makes the
    // branch infeasible when it contradicts the fixing).
    int32_t m = 0;  // changes kept
    for (int32_t k = 0; k < varcnt && !infeasible; ++k) {
      const int32_t j = L->indices[k];
      const char d = L->kinds[k];
      const double v = L->values[k];
      const char type = ctype != nullptr ? ctype[j] : 'C';
      int32_t col = j;
      if (mapped) {
        st = search_column(env, q, q->search_problem, j, &col);
        if (st != 0) break;
        if (col < 0) {
          const double coef = d == 'L' ? -1.0 : 1.0;
          st = callback_add_branch_constraint(env, q, 1, d == 'B' ? 'E' : 'L', &j, &coef, d == 'L' ? -v : v, br);
          if (st != 0) break;
          continue;
        }
      }
      if (type == 'B' && col < nd->cols) {
        double nlb, nub;
        col_bounds(nd, col, &nlb, &nub);
        const bool at0 = nub < 1e-10, at1 = nlb > 1e-10;
        if (at0 || at1) {
          infeasible = (d == 'L' && v > 1e-10 && at0) || (d == 'U' && v < 0.9999999999 && at1);
          continue;  // already fixed in the node
        }
      }
      L->indices[m] = col;
      L->kinds[m] = d;
      L->values[m] = v;
      ++m;
    }
    if (infeasible) {
      mark_infeasible(br);
    } else {
      L->count = m;
      for (int32_t k = 0; k < m; ++k) {
        if (L->kinds[k] != 'B' || L->values[k] == 0.0) continue;
        L->kinds[k] = 'L';
        L->indices[L->count] = L->indices[k];
        L->kinds[L->count] = 'U';
        L->values[L->count] = L->values[k];
        ++L->count;
      }
    }
    if (st != 0) return st;
  }

  for (int32_t i = 0; i < rcnt; ++i) {
    const int64_t b = rmatbeg[i], e = i + 1 < rcnt ? rmatbeg[i + 1] : nzcnt;
    if (b < 0 || b > e || e > nzcnt || e - b > INT32_MAX) return 1003;
    st = callback_add_branch_constraint(env, q, int32_t(e - b), sense[i], rmatind + b, rmatval + b, rhs[i], br);
    if (st == 1121) message_printf(env, env_error_channel(env), "Failed to crush general branching constraint.\n");
    if (st != 0) return st;
  }
  return 0;
}
