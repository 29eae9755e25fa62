// Actions of the legacy MIP callbacks: children of the current node made
// from bound changes and constraints (or taken over from the search's own
// proposal), cuts into the cut pool or the node's local cuts, and user
// handles on nodes. The search turns the records into nodes after the
// callback returns.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipcuttype.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipuctrl_impl.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// Prints the message of an error code to the error channel, with one value filled in; a code
// without a format prints nothing.
void print_code(ZLVENV *env, int code, long long value) {
  if (const char *fmt = error_format(env, code)) message_printf(env, env_error_channel(env), fmt, value);
}

void print_crush_failure(ZLVENV *env) {
  message_printf(env, env_error_channel(env), "Failed to crush general branching constraint.\n");
}

bool cut_context(int context) {
  return context == kMipCbCutLoop || context == kMipCbCutLast || context == kMipCbCutCandidate ||
         context == kMipCbCutSeparate;
}

// Picks the column types of the space the caller's indices refer to: the original problem when
// mapped, else the solved one. Null means there are no types, which callers treat as all columns
// continuous.
const char *model_ctype(const UctrlCall &c) {
  const ZLVLP *p = c.mapped ? c.original : c.solved;
  return p != nullptr && p->lpdata != nullptr ? p->lpdata->ctype : nullptr;
}

// Records one bound of a removed column in the original-space list.
int record_bound(ZLVENV *env, BoundChangeList **list, int32_t col, char kind, double value) {
  int s = 0;
  // The list is made on the first bound recorded, so a child without changes on removed columns
  // carries none.
  if (*list == nullptr) *list = mipbdchg_new(env, &s);
  if (s != 0) return s;
  s = mipbdchg_set(env, *list, col, kind, 'A', value);
  // Code 9012 is passed on as 1001, the code this module also uses for its own failed allocations.
  return s == 9012 ? 1001 : s;
}

}  // namespace

// ---- Adding one constraint -----------------------------------------------------

int mipuctrl_addrow(UctrlCall &c, int32_t nnz, char sense, const int32_t *cols, const double *vals, double rhs,
                    int type, CutPool *pool, int32_t slot, CutList *local, BoundChangeList **orig_bounds) {
  // Builds one row in the solved space and files it in the pool, at the given slot, or in the
  // local list, whichever is given. Bad senses and columns are printed and returned as negative
  // codes; later failures return the status as it is.
  ZLVENV *env = c.env;
  // The cast keeps a negative char from indexing before the table, and characters from 128 up
  // bypass it. Lower-case senses are thus accepted: 'g' becomes 'G'.
  const unsigned char raw = static_cast<unsigned char>(sense);
  const char s = raw < 128 ? char(ZLVtoupperlookup[raw]) : sense;
  if (s != 'E' && s != 'G' && s != 'L') {
    print_code(env, 1215, 1);
    return -1215;
  }
  int st = mipuctrl_space(env, &c);
  if (st != 0) return st;
  // A working copy's callbacks name the application's columns only.
  const ZLVLP *model = c.model != nullptr ? c.model : c.mapped ? c.original : c.solved;
  const int32_t ncols = model->lpdata->cols;
  // Columns are checked before the crush and before the types or maps are indexed with them.
  for (int32_t k = 0; k < nnz; ++k) {
    if (cols[k] < 0 || cols[k] >= ncols) {
      print_code(env, 1201, cols[k]);
      return -1201;
    }
  }
  Allocator *a = env->allocator;
  // Crushing can replace one column by several solved ones, so a mapped row gets room for all
  // solved columns. With 3 entries and 50 solved columns the space is 51, unmapped it is 4; the
  // extra one avoids a zero-size request for an empty row.
  const int32_t space = std::max(nnz, c.mapped ? c.solved->lpdata->cols : 0) + 1;
  auto *wi = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(space)));
  auto *wv = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(space)));
  // From here on each step tests the status instead of returning, so that the releases at the end
  // run on every path.
  if (wi == nullptr || wv == nullptr) st = 1001;
  int32_t n = nnz;
  double r = rhs;
  if (st == 0 && c.mapped) {
    // A one-entry local row is really a bound. If presolve removed its column, the bound is also
    // kept in original terms, since the crushed row alone no longer names that column. A zero
    // coefficient is excluded because the bound is found by division.
    if (local != nullptr && orig_bounds != nullptr && nnz == 1 && vals[0] != 0.0) {
      const int32_t *crush = nullptr;
      st = preadv_crush_map(env, c.original, &crush);
      if (st == 0 && crush != nullptr && crush[cols[0]] < 0) {
        const double a0 = vals[0], b = rhs / a0;
        if (s == 'E') {
          st = record_bound(env, orig_bounds, cols[0], 'L', b);
          if (st == 0) st = record_bound(env, orig_bounds, cols[0], 'U', b);
        } else {
          // Dividing by a negative coefficient turns the sense round: -2x <= 6 gives x >= -3, so
          // 'L' with a negative coefficient records a lower bound. 'G' with a negative coefficient
          // records an upper one.
          const bool upper = (s == 'L') == (a0 > 0);
          st = record_bound(env, orig_bounds, cols[0], upper ? 'U' : 'L', b);
        }
      }
    }
    double offset = 0.0;
    if (st == 0) {
      // The row is rewritten in solved columns, which can change its length n. The constant part
      // that arises moves to the right-hand side: 10 with an offset of 4 becomes 6.
      st = preadv_crushform(env, c.original, nnz, cols, vals, &n, &offset, wi, wv, 1);
      if (st == 0) r -= offset;
    }
  } else if (st == 0 && nnz > 0) {
    std::memcpy(wi, cols, sizeof(int32_t) * size_t(nnz));
    std::memcpy(wv, vals, sizeof(double) * size_t(nnz));
  }
  char t = s;
  // Rows are stored as 'L' or 'E', so a 'G' row is negated: x + y >= 3 becomes -x - y <= -3. Just
  // the working copy changes, never the caller's arrays.
  if (st == 0 && t == 'G') {
    for (int32_t k = 0; k < n; ++k) wv[k] = -wv[k];
    r = -r;
    t = 'L';
  }
  // The slot matters just for a pool; callers that file into a local list pass 0 with a null pool.
  if (st == 0 && pool != nullptr && (slot < 0 || slot >= pool->nslots)) st = 1200;
  CutRecord *row = nullptr;
  if (st == 0) st = mipcpool_newcutrow(env, &row, type, 0, t, n, r, 1e75, wi, wv, nullptr);
  if (st == 0 && pool != nullptr) st = mipcpool_locatepoolcut(env, pool, slot, row, nullptr, nullptr);
  if (st == 0 && local != nullptr) st = mipcpool_locatecut(env, local, row, nullptr, nullptr);
  // The row and both work arrays belong to this function and are released whether or not the row
  // was filed.
  mipcpool_freecutrow(env, &row);
  zlvsys_free(a, &wi);
  zlvsys_free(a, &wv);
  return st;
}

// ---- Bound changes of a child ----------------------------------------------------

int mipuctrl_branchbounds(UctrlCall &c, BranchRecord *r, int32_t k, const int32_t *cols, const char *lu,
                          const double *bd) {
  ZLVENV *env = c.env;
  BoundChangeList *L = r->bounds;
  // Emptying the list first keeps bounds of an earlier use of the record out of this child, also
  // when no changes are given.
  mipbdchg_clear(L);
  if (k <= 0) return 0;
  // Columns are checked before their types are read.
  const int32_t limit = c.model != nullptr ? c.model->lpdata->cols
                        : c.mapped          ? c.original->lpdata->cols
                                            : c.node_lp->lpdata->cols;
  for (int32_t i = 0; i < k; ++i)
    if (cols[i] < 0 || cols[i] >= limit) return 1200;
  // Letters must be upper case here, unlike the row senses. Both checks run over the whole input
  // before anything is written to the list.
  for (int32_t i = 0; i < k; ++i)
    if (lu[i] != 'B' && lu[i] != 'L' && lu[i] != 'U') return 1622;
  // The entries are written straight into the list's arrays below, so room for all k must exist
  // first.
  int st = mipbdchg_reserve(env, L, k);
  if (st != 0) return st == 9012 ? 1001 : st;
  const char *ctype = model_ctype(c);
  for (int32_t i = 0; i < k; ++i) {
    char d = lu[i];
    double v = bd[i];
    const char type = ctype != nullptr ? ctype[cols[i]] : 'C';
    // Bounds on integer columns are tightened to whole numbers: a lower bound of 2.3 becomes 3 and
    // an upper bound of 2.7 becomes 2. A fixing with 'B' keeps its value.
    if (type == 'B' || type == 'I') {
      if (d == 'L') v = std::ceil(v);
      if (d == 'U') v = std::floor(v);
      // A binary column cannot reach a lower bound above 1 or an upper bound below 0. A lower
      // bound of 1.2 rounds to 2 and is replaced by a fixing at 0.5, which no integer value
      // satisfies.
      if (type == 'B' && ((d == 'L' && v > 1.0) || (d == 'U' && v < 0.0))) {
        d = 'B';  // an infeasible fixing
        v = 0.5;
      }
    }
    L->indices[i] = cols[i];
    L->kinds[i] = d;
    L->values[i] = v;
  }
  L->count = k;
  // Without mapping the indices already name solved columns, so the list is finished.
  if (!c.mapped) return 0;
  const int32_t *crush = nullptr;
  if ((st = preadv_crush_map(env, c.original, &crush)) != 0) return st;
  if (crush == nullptr) return 1006;
  // Changes on removed columns become one-column local constraints of the
  // original model; the rest move to the solved columns.
  int32_t m = 0;
  // The list is compacted in place; m never passes i, so no unread entry is overwritten. If
  // columns 4, 7 and 9 map to 2, -1 and 5, the list ends as 2 and 5, and the change on 7 becomes a
  // row.
  for (int32_t i = 0; i < L->count; ++i) {
    const int32_t j = L->indices[i];
    const int32_t p = crush[j];
    if (p >= 0) {
      L->indices[m] = p;
      L->kinds[m] = L->kinds[i];
      L->values[m] = L->values[i];
      ++m;
      continue;
    }
    const char d = L->kinds[i];
    const double b = L->values[i];
    // A lower bound is written as an 'L' row by negation: x >= 3 becomes -x <= -3. An upper bound
    // keeps coefficient 1, and a fixing becomes an 'E' row.
    const double coef = d == 'L' ? -1.0 : 1.0;
    st = mipuctrl_addrow(c, 1, d == 'B' ? 'E' : 'L', &j, &coef, d == 'L' ? -b : b, kCutLocal, nullptr, 0, r->cuts,
                         &r->bounds2);
    if (st != 0) break;
  }
  // On failure the list is left half compacted with its old count, so the record must not be used;
  // the branching calls withdraw it.
  if (st == 0) L->count = m;
  return st;
}

// ---- Children --------------------------------------------------------------------

namespace {

// Takes the next user-child record of the worker (grown by one, or the
// one already there with its sequence number) and fills it.
int take_child(UctrlCall &c, double estimate, void *handle, int32_t rows, int64_t nz, BranchRecord **out) {
  ZLVENV *env = c.env;
  MipWorkerContext *w = c.worker;
  *out = nullptr;
  int64_t seq;
  // A slot below the capacity was filled before, for instance by a withdrawn child, and its
  // sequence number is used again rather than drawing a new one.
  if (w->user_child_count < w->user_child_cap && w->user_children != nullptr) {
    seq = w->user_children[w->user_child_count].seq;
  } else {
    // The grown capacity is held locally and stored in the worker just on success, so a failed
    // growth leaves the worker's count and capacity as they were.
    int32_t cap = w->user_child_cap;
    const int st = mipbrnch_growbranches(env, &w->user_children, &cap, w->user_child_count + 1);
    if (st != 0) return st;
    w->user_child_cap = cap;
    seq = mipbb_nextnodeid(w);
  }
  // The address is taken after the growth, which may have moved the array. The count rises before
  // the allocations below, so a caller that gets a record together with an error must withdraw it.
  BranchRecord *r = w->user_children + w->user_child_count;
  ++w->user_child_count;
  mipbrnch_setbranch(env, r, 'X', -1, -1, seq, 0.0, w->node_obj, 0.0);
  r->aux_value = -1.0;
  r->user_estimate = estimate;
  r->user_data = handle;
  // A reused record may still hold bounds on removed columns from its earlier use.
  if (r->bounds2 != nullptr) mipbdchg_clear(r->bounds2);
  int st = 0;
  if (r->bounds == nullptr) r->bounds = mipbdchg_new(env, &st);
  if (st == 0 && r->cuts == nullptr) {
    // The room for nonzeros is at least 1 and is capped at the 32-bit limit.
    const int64_t room = std::min<int64_t>(std::max<int64_t>(nz, 1), INT32_MAX);
    st = mipcpool_newcutlist(env, std::max(rows, 1), room, kCutDupExact, 0, nullptr, &r->cuts);
  }
  *out = r;
  return st == 9012 ? 1001 : st;
}

int fill_child(UctrlCall &c, BranchRecord *r, int32_t bdcnt, const int32_t *cols, const char *lu, const double *bd,
               int32_t rcnt, int64_t nzcnt, const double *rhs, const char *sense, const int64_t *beg,
               const int32_t *ind, const double *val) {
  // Bounds come first because that step empties the record's bound list. It can also add rows of
  // its own to the same cut list, before the caller's constraints follow.
  int st = mipuctrl_branchbounds(c, r, bdcnt, cols, lu, bd);
  if (st == 1121) print_crush_failure(c.env);
  for (int32_t i = 0; st == 0 && i < rcnt; ++i) {
    // A row ends where the next one begins, and the last one ends at nzcnt. With begins 0 and 2
    // and 5 nonzeros, the rows cover entries 0 to 1 and 2 to 4.
    const int64_t b = beg[i], e = i + 1 < rcnt ? beg[i + 1] : nzcnt;
    // Negative, decreasing or overlong begins are refused before any pointer is formed from them.
    // Rows already added stay in the record, which the caller then gives back.
    if (b < 0 || b > e || e > nzcnt || e - b > INT32_MAX) return 1003;
    st = mipuctrl_addrow(c, int32_t(e - b), sense[i], ind + b, val + b, rhs[i], kCutLocal, nullptr, 0, r->cuts,
                         &r->bounds2);
    if (st == 1121) print_crush_failure(c.env);
  }
  return st;
}

// A branching call that failed after taking its record gives the record
// back: the child is not made and does not count against the two children
// of the callback (a half-filled child would be a copy of the node, which
// the search would branch on again and again).
void withdraw_child(UctrlCall &c, int64_t *seq) {
  // Lowering the count is enough: the record keeps its memory and sequence number for the next
  // take_child.
  --c.worker->user_child_count;
  if (seq != nullptr) *seq = -1;
}

}  // namespace

int mipuctrl_branch(ZLVENV *env, void *cbdata, int context, int32_t bdcnt, const int32_t *cols, const char *lu,
                    const double *bd, int32_t rcnt, int64_t nzcnt, const double *rhs, const char *sense,
                    const int64_t *beg, const int32_t *ind, const double *val, double estimate, void *handle,
                    int64_t *seq) {
  if (seq != nullptr) *seq = -1;
  // Children are made only for the node being branched: the next branch
  // callback starts its own children, so a child asked for elsewhere would
  // be dropped unmade while the call answered success with its number.
  if (context != kMipCbBranch && context != kMipCbBranchNoSoln) return 1003;
  UctrlCall c;
  int st = mipuctrl_records(env, cbdata, &c, true);
  if (st != 0) return st;
  // Arrays are required just for the parts that have entries, so a child of pure bound changes may
  // pass null row arrays.
  if (bdcnt > 0 && (cols == nullptr || lu == nullptr || bd == nullptr)) return 1004;
  if (rcnt > 0 && (rhs == nullptr || sense == nullptr || beg == nullptr || ind == nullptr || val == nullptr))
    return 1004;
  // The limit is tested before a record is taken, so a refused third child leaves the first two
  // untouched.
  if (c.worker->user_child_count >= 2) return 1006;
  if ((st = mipuctrl_space(env, &c)) != 0) return st;
  BranchRecord *r = nullptr;
  st = take_child(c, estimate, handle, rcnt, nzcnt, &r);
  // The number is reported as soon as the record exists; a later failure sets it back to -1
  // through withdraw_child. A null record means the growth failed and there is nothing to give
  // back.
  if (r != nullptr && seq != nullptr) *seq = r->seq;
  if (st == 0) st = fill_child(c, r, bdcnt, cols, lu, bd, rcnt, nzcnt, rhs, sense, beg, ind, val);
  if (st != 0 && r != nullptr) withdraw_child(c, seq);
  return st;
}

// Turns the proposal into the arrays a caller of mipuctrl_branch would pass, then takes and fills
// a record the same way. The parameter, the run's model and the tick counter are changed for the
// duration, so nothing between here and the restoring lines at the end may return early.
int mipuctrl_branchasdefault(ZLVENV *env, void *cbdata, int context, int32_t child, void *handle, int64_t *seq) {
  if (seq != nullptr) *seq = -1;
  // Solved space and the dummy tick counter for the whole call.
  int32_t saved = 1;
  // The preset 1 stands if the query writes nothing, and then the parameter is neither changed nor
  // restored.
  zlvparams_get_int(env, ZLV_PARAM_MIPCBREDLP, &saved);
  if (saved != 1) zlvparams_set_int(env, ZLV_PARAM_MIPCBREDLP, 1);
  // A working copy's callbacks are mapped whatever the parameter says:
  // the proposal is read in the solved space all the same.
  auto *run = static_cast<MipRunContext *>(cbdata);
  ZLVLP *model = run != nullptr ? run->model : nullptr;
  if (run != nullptr) run->model = nullptr;
  DetClock *counter = env->det != nullptr ? env->det->current : nullptr;
  if (env->det != nullptr) env->det->current = detmt_dummy_clock();

  UctrlCall c;
  int st = mipuctrl_records(env, cbdata, &c, true);
  if (st == 0 && c.worker->user_child_count >= 2) st = 1006;
  // The child index is checked against the current proposals before the record is addressed.
  if (st == 0 && (child < 0 || child >= c.worker->proposed_count || c.worker->proposed == nullptr)) st = 1200;
  Allocator *a = env->allocator;
  int32_t *bcols = nullptr;
  char *blu = nullptr;
  double *bbd = nullptr;
  int32_t nb = 0;
  double *rhs = nullptr, *val = nullptr;
  char *sense = nullptr;
  int64_t *beg = nullptr;
  int32_t *ind = nullptr;
  int32_t rows = 0;
  int64_t nz = 0;
  if (st == 0) {
    const BranchRecord *p = c.worker->proposed + child;
    const int32_t own = mipbdchg_count(p->bounds);
    // One entry more than the proposal's own bounds, for the branching variable itself.
    const int32_t room = own + 1;
    bcols = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(room)));
    blu = static_cast<char *>(zlvsys_malloc(a, size_t(room)));
    bbd = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(room)));
    if (bcols == nullptr || blu == nullptr || bbd == nullptr) st = 1001;
    // A proposal of kind 'D' or 'U' branches on a variable, and that branch is not among the
    // listed bounds. It is turned into an ordinary bound change and placed first; other kinds
    // contribute just their list.
    if (st == 0 && (p->kind == 'D' || p->kind == 'U') && p->variable >= 0 &&
        p->variable < c.solved->lpdata->cols) {
      const char *ctype = c.solved->lpdata->ctype;
      const char type = ctype != nullptr ? ctype[p->variable] : 'C';
      bcols[nb] = p->variable;
      bbd[nb] = mipbrnch_branchbound(p->kind, type, &blu[nb], p->value);
      ++nb;
    }
    for (int32_t i = 0; st == 0 && i < own; ++i) {
      bcols[nb] = p->bounds->indices[i];
      blu[nb] = p->bounds->kinds[i];
      bbd[nb] = p->bounds->values[i];
      ++nb;
    }
  }
  if (st == 0) {
    // The proposal's constraints, read as the caller would: sizes first.
    int64_t surplus = 0;
    // With a space of 0 the surplus is minus the number of nonzeros: for 7 nonzeros the query
    // answers 1207 and -7, giving nz = 7. Code 1207 is therefore expected here and cleared.
    st = mipuctrl_getbranchconstraints(env, cbdata, context, child, &rows, &nz, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, 0, &surplus);
    if (st == 1207 || st == 0) {
      nz = -surplus;
      st = 0;
    }
  }
  // Without rows the arrays stay null, which fill_child accepts because it then reads none of
  // them.
  if (st == 0 && rows > 0) {
    rhs = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(rows)));
    sense = static_cast<char *>(zlvsys_malloc(a, size_t(rows)));
    beg = static_cast<int64_t *>(zlvsys_malloc(a, sizeof(int64_t) * size_t(rows)));
    ind = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(nz > 0 ? nz : 1)));
    val = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(nz > 0 ? nz : 1)));
    if (rhs == nullptr || sense == nullptr || beg == nullptr || ind == nullptr || val == nullptr) st = 1001;
    int64_t surplus = 0, got = 0;
    if (st == 0)
      st = mipuctrl_getbranchconstraints(env, cbdata, context, child, &rows, &got, rhs, sense, beg, ind, val, nz,
                                         &surplus);
  }
  if (st == 0) {
    BranchRecord *r = nullptr;
    // The child gets the current node's own estimate, since this call has no estimate argument.
    st = take_child(c, c.worker->node_estimate, handle, rows, nz, &r);
    if (r != nullptr && seq != nullptr) *seq = r->seq;
    if (st == 0) st = fill_child(c, r, nb, bcols, blu, bbd, rows, nz, rhs, sense, beg, ind, val);
    if (st != 0 && r != nullptr) withdraw_child(c, seq);
  }
  zlvsys_free(a, &bcols);
  zlvsys_free(a, &blu);
  zlvsys_free(a, &bbd);
  zlvsys_free(a, &rhs);
  zlvsys_free(a, &sense);
  zlvsys_free(a, &beg);
  zlvsys_free(a, &ind);
  zlvsys_free(a, &val);
  // The three changed settings are put back in the reverse order of their change, after success
  // and failure alike.
  if (env->det != nullptr) env->det->current = counter;
  if (run != nullptr) run->model = model;
  if (saved != 1) zlvparams_set_int(env, ZLV_PARAM_MIPCBREDLP, saved);
  return st;
}

// ---- Cuts ------------------------------------------------------------------------

namespace {

int cut_checks(ZLVENV *env, void *cbdata, int context, int32_t nnz, const int32_t *cols, const double *vals,
               UctrlCall *c) {
  // Count and context are tested before the callback data is looked at. A row with no entries
  // passes, but its arrays must still be given.
  if (nnz < 0 || !cut_context(context)) return 1003;
  const int st = mipuctrl_records(env, cbdata, c, true);
  if (st != 0) return st;
  if (cols == nullptr || vals == nullptr) return 1004;
  return 0;
}

}  // namespace

int mipuctrl_cutadd(ZLVENV *env, void *cbdata, int context, int32_t nnz, double rhs, int sense, const int32_t *cols,
                    const double *vals, int purge) {
  UctrlCall c;
  int st = cut_checks(env, cbdata, context, nnz, cols, vals, &c);
  if (st != 0) return st;
  // The second purgeable kind is refused for candidates and in the separation context; the other
  // two kinds pass in all four cut contexts.
  if (purge == 2 && (context == kMipCbCutCandidate || context == kMipCbCutSeparate)) return 1003;
  const int type = purge == 0 ? kCutUser : purge == 1 ? kCutUserPurge1 : purge == 2 ? kCutUserPurge2 : -1;
  if (type < 0) return 1003;
  if (c.state->cutpool1 == nullptr) return 3003;
  // The pool slot comes from the run record and is checked against the pool's range in
  // mipuctrl_addrow.
  return mipuctrl_addrow(c, nnz, char(sense), cols, vals, rhs, type, c.state->cutpool1, c.run->flag_a, nullptr,
                         nullptr);
}

int mipuctrl_cutaddlocal(ZLVENV *env, void *cbdata, int context, int32_t nnz, double rhs, int sense,
                         const int32_t *cols, const double *vals) {
  UctrlCall c;
  int st = cut_checks(env, cbdata, context, nnz, cols, vals, &c);
  if (st != 0) return st;
  // At the root a local cut holds everywhere: a kept global cut.
  if (c.worker->nodes_processed < 1) {
    if (c.state->cutpool1 == nullptr) return 3003;
    return mipuctrl_addrow(c, nnz, char(sense), cols, vals, rhs, kCutUser, c.state->cutpool1, c.run->flag_a,
                           nullptr, nullptr);
  }
  // The worker's list is made with the first local cut and reused by later calls. Its sizes of 1
  // and 20 are fixed, not derived from the cut.
  if (c.worker->user_local_cuts == nullptr) {
    st = mipcpool_newcutlist(env, 1, 20, kCutDupExact, 0, nullptr, &c.worker->user_local_cuts);
    if (st != 0) return st == 9012 ? 1001 : st;
  }
  // No original-space bound list is passed, so a one-entry cut on a removed column is kept just in
  // its crushed form.
  return mipuctrl_addrow(c, nnz, char(sense), cols, vals, rhs, kCutLocal, nullptr, 0, c.worker->user_local_cuts,
                         nullptr);
}

// ---- User handles ----------------------------------------------------------------

namespace {

int set_handle(ZLVENV *env, MipNode *n, void *handle, void **old) {
  // Node data is made on demand, so a node without any had no handle and reports null. If the
  // allocation fails, no handle is stored.
  if (n->data == nullptr) {
    const int st = mipnode_lpdata_new(env, &n->data);
    if (st != 0) return st;
    if (old != nullptr) *old = nullptr;
  } else if (old != nullptr) {
    *old = n->data->user_handle;
  }
  n->data->user_handle = handle;
  return 0;
}

}  // namespace

int mipuctrl_setuserhandle(ZLVENV *env, void *cbdata, int context, void *handle, void **old) {
  if (old != nullptr) *old = nullptr;
  // All context codes except that of the delete-node callback are accepted.
  if (context < 101 || context > 119 || context == kMipCbDeleteNode) return 1003;
  UctrlCall c;
  int st = mipuctrl_records(env, cbdata, &c, false);
  if (st != 0) return st;
  MipNode *n = nullptr;
  // A node held by the worker is the current one. Otherwise the first occupied slot of the node
  // list is used; the scan is needed because slots below the high-water mark can be empty.
  if (c.worker->held_flag != 0 && c.worker->held_node != nullptr) {
    n = static_cast<MipNode *>(c.worker->held_node);
  } else {
    const MipNodeList *l = c.state->nodestore != nullptr ? c.state->nodestore->list : nullptr;
    if (l == nullptr) return 1200;
    for (int64_t k = 0; k < l->high_water && n == nullptr; ++k) n = l->slots[k].node;
    if (n == nullptr) return 1200;
  }
  return set_handle(env, n, handle, old);
}

int mipuctrl_setnodeuserhandle(ZLVENV *env, void *cbdata, int context, int64_t index, void *handle, void **old) {
  if (old != nullptr) *old = nullptr;
  if (context != kMipCbNode) return 1003;
  UctrlCall c;
  int st = mipuctrl_records(env, cbdata, &c, false);
  if (st != 0) return st;
  if (index < 0) return 1003;
  // Indices run through the held nodes, then the list slots, then the nodes in files. With 2 held,
  // 5 listed and 3 filed, 0 and 1 are held, 2 to 6 are slots 0 to 4, 7 to 9 give 3504 and 10 gives
  // 1200.
  const int64_t held = c.worker->held_flag != 0 && c.worker->held_node != nullptr ? mipbbusr_heldcount(c.worker) : 0;
  const MipNodeStore *s = c.state->nodestore;
  const MipNodeList *l = s != nullptr ? s->list : nullptr;
  const int64_t listed = l != nullptr ? l->high_water : 0;
  const int64_t filed = s != nullptr ? s->file_nodes : 0;
  if (index >= held + listed + filed) return 1200;
  MipNode *n = nullptr;
  if (index < held) {
    n = mipbbusr_heldnode(c.worker, int32_t(index));
  } else if (index < held + listed) {
    n = l->slots[index - held].node;
    // Empty slots count in the index range, so an index can be in range and still name no node.
    if (n == nullptr) return 1003;
  } else {
    return 3504;
  }
  return set_handle(env, n, handle, old);
}
