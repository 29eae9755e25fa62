// Indicator constraint records: creation with the argument checks, the
// single-constraint read, accessors, the rows implied at a point and the
// kind's record entries (free, enumerate, copy, satisfaction, LP text,
// marks). Readers see the constraints of a problem without a block in its
// indicator set.
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/env/zlvcheck.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/constraints_ind_link.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/constraints_link.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

// Creates, stores and reads back conditional linear constraints, where a binary column switches a
// row on. The public adds funnel through add_checked into constraints_add_indicator, which builds
// a record and hands it to the general-constraint block; the block later works on it through the
// method table. Reads go through constraints_ind_view, which hides whether a constraint sits in
// that block or in the problem's indicator set, so the accessors, the slack and the implied rows
// share one path. Whenever a block exists, it alone is consulted.
const ConstraintsIndLink *constraints_ind_link = nullptr;

namespace {

// Also serves as cleanup for half-built records: ind_new zeroes everything, so a node that was
// never filled is an empty one. The node arrays go first because the nodes are embedded in the
// record.
void ind_free(ZLVENV *env, void **record) {
  auto *r = static_cast<GcIndicatorRecord *>(*record);
  if (r == nullptr) return;
  constraints_link->mipbblin_ivec_free(env, &r->indicator);
  constraints_link->mipbblin_row_free(env, &r->row);
  zlvsys_free(env->allocator, record);
}

// The chains link the nodes inside the record itself, so nothing is allocated. Each run overwrites
// the next pointers, so a record can hang on one set of chains at a time, and only while it lives.
int ind_enumerate(GcColumnRefLists *lists, void *record, DetClock *) {
  auto *r = static_cast<GcIndicatorRecord *>(record);
  r->indicator.flag = 1;
  r->indicator.next = lists->ilists;
  lists->ilists = &r->indicator;
  r->row.flag = 0;
  r->row.next = lists->rows;
  lists->rows = &r->row;
  return 0;
}

// Zeroed memory gives both nodes null arrays and a count of 0, which lets ind_free run at any
// later stage of construction.
GcIndicatorRecord *ind_new(ZLVENV *env) {
  auto *r = static_cast<GcIndicatorRecord *>(zlvsys_calloc(env->allocator, 1, sizeof(GcIndicatorRecord)));
  if (r == nullptr) return nullptr;
  r->row.sense = 'L';
  r->work[0] = -1;
  r->work[1] = 0;
  return r;
}

// The work fields are not taken over: the copy starts with the creation values -1 and 0. A missing
// indicator copies as a node with count 0. Whatever code a node assignment returns, the caller
// gets 1001.
int ind_copy(ZLVENV *env, const int32_t *colmap, const void *src, void **dst) {
  const auto *s = static_cast<const GcIndicatorRecord *>(src);
  *dst = nullptr;
  GcIndicatorRecord *r = ind_new(env);
  if (r == nullptr) return 1001;
  r->complemented = s->complemented;
  r->type = s->type;
  r->extra = s->extra;
  int st = constraints_link->mipbblin_ivec_assign(env, &r->indicator, colmap, s->indicator.count,
                                                  s->indicator.indices);
  if (st == 0) st = constraints_link->mipbblin_row_assign(env, &r->row, colmap, &s->row);
  if (st != 0) {
    void *p = r;
    ind_free(env, &p);
    return 1001;
  }
  *dst = r;
  return 0;
}

// Tests the indicator's integrality first, then the row, then the implication selected by type.
// Example: type 1, not complemented, z = 1 and row x <= 4 with x = 5 gives e = 1 and holds false,
// so the result is 0.
int ind_satisfied(ZLVENV *env, const void *record, const double *x) {
  const auto *r = static_cast<const GcIndicatorRecord *>(record);
  double tol = 1e-6, itol = 1e-5;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &tol);
  zlvparams_get_dbl(env, ZLV_PARAM_EPINT, &itol);
  // Without an indicator, or with a negative column index, the value counts as 0; a complemented
  // constraint is then triggered permanently.
  const double v = r->indicator.count > 0 && r->indicator.indices[0] >= 0 ? x[r->indicator.indices[0]] : 0.0;
  // A value near neither 0 nor 1 fails whatever the row says; 0.4 is refused even if the row
  // holds.
  if (std::abs(v) > itol && std::abs(v - 1.0) > itol) return 0;
  const double ax = constraints_link->mipbblin_linrow_dot(&r->row, x, detmt_env_clock(env));
  bool holds;
  // The tolerance widens the row on each side, so a point just outside rhs still counts as
  // holding. For types 2 and 3 that makes the test stricter: such a point then demands an active
  // indicator.
  if (r->row.sense == 'G') holds = ax >= r->row.rhs - tol;
  else if (r->row.sense == 'L') holds = ax <= r->row.rhs + tol;
  else holds = ax >= r->row.rhs - tol && ax <= r->row.rhs + tol;
  // From here e near 1 means triggered, for either orientation, so the two tests below need no
  // case for complemented.
  const double e = r->complemented ? 1.0 - v : v;
  if ((r->type == 1 || r->type == 3) && e > 0.5 && !holds) return 0;
  if ((r->type == 2 || r->type == 3) && holds && e < 0.5) return 0;
  return 1;
}

// Only sets entries and clears none, so a caller can collect the columns of several records in one
// array.
void ind_mark(ZLVENV *, const void *record, int32_t *flags) {
  const auto *r = static_cast<const GcIndicatorRecord *>(record);
  if (r->indicator.count > 0 && r->indicator.indices[0] >= 0) flags[r->indicator.indices[0]] = 1;
  for (int32_t i = 0; i < r->row.count; ++i) flags[r->row.indices[i]] = 1;
}

// One LP line, written by the LP writer's owner.
int ind_write_lp(const void *record, const char *name, ZLVENV *env, ZLVLP *lp,
                 LpLineBuffer *b, const char *const *colnames) {
  return constraints_ind_link->constraints_ind_write_lp(record, name, env, lp, b, colnames);
}

bool datacheck_on(ZLVENV *env) { return zlvparams_int_or(env, ZLV_PARAM_DATACHECK, 0) != 0; }

// The fields checked whatever the data check, since an undefined value
// would reach the optimisers, which read it each in their own way: the sense
// (1215; 'R', which has no range here, 1003) and, where the caller gives
// one, the type (1216, printed with the type).
// The checks past the sense's own set: 'R' and the type.
int check_kind(ZLVENV *env, char sense, int32_t type, bool check_type) {
  // 'R' gets its own refusal because a record stores a single right-hand side and no range.
  if (sense == 'R') return 1003;
  // The range matters beyond reporting: constraints_ind_fix_rows reads the type as bits, 1 for the
  // forward direction, 2 for the reverse and 3 for both.
  if (check_type && (type < 1 || type > 3)) return error_print(env, 1216, static_cast<long long>(type));
  return 0;
}

int check_defined(ZLVENV *env, char sense, int32_t type, bool check_type) {
  if (int s = zlvcheck_senses(env, 1, &sense); s != 0) return s;
  return check_kind(env, sense, type, check_type);
}

// The value checks of the data-check setting, in their order.
int check_values(ZLVENV *env, int32_t indicator, int32_t nnz, double rhs,
                 const int32_t *indices, const double *values, int32_t ncols) {
  // The first failing check decides the code. The coefficients and indices are looked at only when
  // there are terms; with nnz = 0 the indicator's range is left to the unconditional 1201 test in
  // constraints_add_indicator.
  int s = zlvcheck_finite(env, 1, &rhs);
  if (s == 0 && nnz > 0) {
    s = zlvcheck_finite(env, nnz, values);
    if (s == 0) s = zlvcheck_index_list(env, 'c', ncols, nnz, indices);
    if (s == 0 && indicator != -1) s = zlvcheck_indices(env, 'c', ncols, 1, &indicator);
  }
  return s;
}

// Common entry of the public adds. kind_checked is set by the batch add, which has already
// examined every sense and type; check_type is off where the type is a constant.
int add_checked(ZLVENV *env, ZLVLP *lp, int32_t indicator, int32_t complemented, int32_t nnz,
                char sense, double rhs, double extra, const int32_t *indices,
                const double *values, int32_t type, const char *name, bool check_type,
                bool kind_checked = false) {
  if (!ouris_is_env(env)) return 1002;
  if (!ouris_is_problem(lp)) return 1009;
  if (!ouris_is_single_problem(lp)) return 1023;
  if (nnz < 0) return 1003;
  if (nnz > 0 && (indices == nullptr || values == nullptr)) return 1004;
  if (!kind_checked) {
    if (int s = check_defined(env, sense, type, check_type); s != 0) return s;
  }
  return constraints_add_indicator(env, lp, indicator, complemented, nnz, sense, rhs, extra,
                                   indices, values, type, name);
}

// Null means that readers fall back to the indicator set; a missing problem or missing LP data
// gives null too.
const GconstrBlock *block_of(const ZLVLP *lp) {
  return lp != nullptr && lp->lpdata != nullptr ? lp->lpdata->gconstr : nullptr;
}

// Needs static storage: views of indicator-set entries hand out its address as their one-entry
// coefficient array, which must outlive the call.
const double kOne = 1.0;

int32_t preind_count_of(const GconstrBlock *b) {
  return b->nkinds > GC_KIND_INDICATOR ? b->kinds[GC_KIND_INDICATOR].count : 0;
}

// One bound propagator per constraint, made by the propagation's owner.
int ind_register(ZLVENV *env, ZLVLP *lp, PropagationContext *ctx, void *record) {
  return constraints_link->constraints_ind_register(env, lp, ctx, record);
}

}  // namespace

// The entries are positional and must follow the order of GcKindOps. The null is the linearise
// entry: this kind offers no reformulation into rows, and callers test for that.
const GcKindOps constraints_indicator_ops = {ind_free,      ind_enumerate, ind_copy,
                                             nullptr,       ind_register,
                                             ind_satisfied, ind_write_lp,  ind_mark};

// Checks everything first, then builds the record, then passes it to the block. It repeats the
// basic argument checks because it is also called directly, without add_checked.
int constraints_add_indicator(ZLVENV *env, ZLVLP *lp, int32_t indicator, int32_t complemented,
                              int32_t nnz, char sense, double rhs, double extra,
                              const int32_t *indices, const double *values, int32_t type,
                              const char *name) {
  if (!ouris_is_env(env)) return 1002;
  if (!ouris_is_problem(lp)) return 1009;
  if (!ouris_is_single_problem(lp)) return 1023;
  if (nnz < 0) return 1003;
  if (nnz > 0 && (indices == nullptr || values == nullptr)) return 1004;
  const int32_t ncols = query_numcols(env, lp);
  // The data check covers every caller (readers, linearisations), printing
  // its refusals; the public operations have checked sense and type already.
  if (datacheck_on(env)) {
    int s = check_defined(env, sense, type, true);
    if (s == 0) s = check_values(env, indicator, nnz, rhs, indices, values, ncols);
    if (s != 0) return s;
  }
  // Column indices are checked whatever the data-check setting: they index
  // the model's arrays later.
  if (indicator < -1 || indicator >= ncols) return 1201;
  for (int32_t i = 0; i < nnz; ++i)
    if (indices[i] < 0 || indices[i] >= ncols) return 1201;
  // Placed after all argument checks, so a refused call returns before touching the problem's
  // state.
  freezer_invalidate(env, lp, 12);
  GcIndicatorRecord *r = ind_new(env);
  if (r == nullptr) return 1001;
  void *p = r;
  int s = constraints_link->mipbblin_row_init(env, &r->row, nnz + 1);
  // With indicator -1 the node keeps count 0, which the readers here take as no indicator.
  if (s == 0 && indicator >= 0) {
    s = constraints_link->mipbblin_ivec_init(env, &r->indicator, 1);
    if (s == 0) {
      r->indicator.indices[0] = indicator;
      r->indicator.count = 1;
    }
  }
  if (s != 0) {
    ind_free(env, &p);
    return 1001;
  }
  r->complemented = complemented != 0 ? 1 : 0;
  r->type = type;
  r->extra = extra;
  r->row.sense = sense;
  r->row.rhs = rhs;
  int32_t k = 0;
  for (int32_t i = 0; i < nnz; ++i) {
    // Zero coefficients are dropped, so the stored count can be below nnz. Indices {4, 7, 9} with
    // values {2, 0, 3} are stored as {4, 9} and {2, 3}; column 7 has still been range-checked.
    if (values[i] == 0.0) continue;
    r->row.indices[k] = indices[i];
    r->row.values[k] = values[i];
    ++k;
  }
  r->row.count = k;
  // On success the block owns the record. On failure it still belongs to this function and is
  // freed below.
  s = constraints_link->mipbblin_gc_change(env, lp, r, GC_KIND_INDICATOR, name);
  if (s != 0) ind_free(env, &p);
  return s;
}

// Adds a single constraint of type 1 with an extra value of 0.
int constraints_addindconstr(ZLVENV *env, ZLVLP *lp, int32_t indcol, int complemented,
                             int32_t k, double rhs, int sense, const int32_t *ind,
                             const double *val, const char *name) {
  // A code beyond a character is an undefined sense, never cut to one.
  const char c = sense > 0 && sense < 128 ? char(sense) : '\0';
  return add_checked(env, lp, indcol, complemented, k, c, rhs, 0.0, ind, val, 1, name, false);
}

// Null arrays select defaults per constraint: no indicator, not complemented, sense 'E',
// right-hand side 0, extra 0, type 1, no name. Adding stops at the first failure, and constraints
// added before it stay in the problem.
int constraints_addindconstraints(ZLVENV *env, ZLVLP *lp, int32_t count, const int *types,
                                  const int32_t *indcols, const int *complemented,
                                  int64_t nzcnt, const double *rhs, const char *senses,
                                  const int64_t *begins, const int32_t *ind,
                                  const double *val, const double *extras,
                                  const char *const *names) {
  if (count <= 0) return 0;
  if (nzcnt > 0 && begins == nullptr) return 1004;
  // All senses and types before the first constraint is added, so that a
  // refusal leaves the problem as it was; the adds below skip them.
  int s = 0;
  // With an invalid environment the pre-check is skipped, and the first add returns 1002.
  if (ouris_is_env(env)) {
    s = zlvcheck_senses(env, count, senses);
    for (int32_t i = 0; i < count && s == 0; ++i)
      s = check_kind(env, senses != nullptr ? senses[i] : 'E', types != nullptr ? types[i] : 1, true);
  }
  for (int32_t i = 0; i < count && s == 0; ++i) {
    int64_t b = 0, e = 0;
    if (nzcnt >= 1) {
      b = begins[i];
      // The last constraint has no following begin and ends at nzcnt. With begins {0, 3} and nzcnt
      // 5 the spans are 0 to 3 and 3 to 5.
      e = i + 1 < count ? begins[i + 1] : nzcnt;
      // Begins are checked against each other and the total always: they
      // index the caller's arrays.
      if (b < 0 || e < b || e > nzcnt || e - b > INT32_MAX) return 1200;
    }
    s = add_checked(env, lp, indcols != nullptr ? indcols[i] : -1,
                    complemented != nullptr ? complemented[i] : 0, int32_t(e - b),
                    senses != nullptr ? senses[i] : 'E', rhs != nullptr ? rhs[i] : 0.0,
                    extras != nullptr ? extras[i] : 0.0, e > b ? ind + b : nullptr,
                    e > b ? val + b : nullptr, types != nullptr ? types[i] : 1,
                    names != nullptr ? names[i] : nullptr, true, true);
  }
  return s;
}

// A block without indicator constraints gives 0 even if an indicator set is present, matching what
// constraints_ind_view can reach.
int32_t constraints_ind_count(const ZLVLP *lp) {
  const GconstrBlock *b = block_of(lp);
  if (b != nullptr) return b->nkinds > GC_KIND_INDICATOR ? b->kinds[GC_KIND_INDICATOR].count : 0;
  const IndicatorSet *set = lp != nullptr && lp->lpdata != nullptr ? lp->lpdata->indset : nullptr;
  return set != nullptr ? set->count : 0;
}

// Copies no terms: ind and val point into the stored constraint, so a view must not be used after
// that constraint is changed or deleted. Returns 0 and leaves the view untouched when the index is
// out of range.
int constraints_ind_view(const ZLVLP *lp, int32_t i, IndConstrView *v) {
  const GconstrBlock *cb = block_of(lp);
  if (cb != nullptr) {
    if (cb->nkinds <= GC_KIND_INDICATOR || i < 0 || i >= cb->kinds[GC_KIND_INDICATOR].count)
      return 0;
    // A pending column renumbering is folded in before the record is read.
    constraints_link->mipbblin_apply_colmap(const_cast<GconstrBlock *>(cb), nullptr);
    const auto *r =
        static_cast<const GcIndicatorRecord *>(cb->kinds[GC_KIND_INDICATOR].elements[i]->data);
    v->indcol = r->indicator.count > 0 ? r->indicator.indices[0] : -1;
    v->complemented = r->complemented;
    v->sense = r->row.sense;
    v->rhs = r->row.rhs;
    v->type = r->type;
    v->extra = r->extra;
    v->nz = r->row.count;
    v->ind = r->row.indices;
    v->val = r->row.values;
    return 1;
  }
  const IndicatorSet *set = lp != nullptr && lp->lpdata != nullptr ? lp->lpdata->indset : nullptr;
  if (set == nullptr || i < 0 || i >= set->count) return 0;
  // An indicator-set entry is a one-term row with coefficient 1 and type 1. Column 2 with state
  // MIPIVAR_ACTIVE0, lincol 5, sense 'L' and rhs 10 reads as x2 = 0 implies x5 <= 10.
  v->indcol = set->indcol[i];
  v->complemented = set->state[i] == MIPIVAR_ACTIVE0 ? 1 : 0;
  v->sense = set->sense[i];
  v->rhs = set->rhs[i];
  v->type = 1;
  v->extra = 0.0;
  v->nz = 1;
  v->ind = &set->lincol[i];
  v->val = &kOne;
  return 1;
}

NameSet *constraints_ind_names(const ZLVLP *lp) {
  const GconstrBlock *b = block_of(lp);
  if (b != nullptr) return constraints_link->mipbblin_gc_get(b, GC_KIND_INDICATOR);
  const IndicatorSet *set = lp != nullptr && lp->lpdata != nullptr ? lp->lpdata->indset : nullptr;
  return set != nullptr ? set->names : nullptr;
}

// The scalar outputs are optional and are filled even when the terms do not fit. With 5 terms and
// space 3, three are copied, surplus is -2 and 1207 is returned; space 0 gives surplus -5, which
// tells the caller the length to allocate.
int constraints_getindconstr(ZLVENV *env, ZLVLP *lp, int32_t index, int32_t *indcol,
                             int32_t *complemented, char *sense, double *rhs, int32_t *type,
                             double *extra, int32_t *nzcnt, int32_t *ind, double *val,
                             int32_t space, int32_t *surplus) {
  // Must precede the view, so that changes waiting in the cache are part of what is read.
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  IndConstrView v{};
  if (!constraints_ind_view(lp, index, &v)) return 1200;
  if (indcol != nullptr) *indcol = v.indcol;
  if (complemented != nullptr) *complemented = v.complemented;
  if (sense != nullptr) *sense = v.sense;
  if (rhs != nullptr) *rhs = v.rhs;
  if (type != nullptr) *type = v.type;
  if (extra != nullptr) *extra = v.extra;
  if (space > 0) {
    if (nzcnt == nullptr || ind == nullptr || val == nullptr || surplus == nullptr) return 1004;
    const int32_t n = space < v.nz ? space : v.nz;
    for (int32_t k = 0; k < n; ++k) {
      ind[k] = v.ind[k];
      val[k] = v.val[k];
    }
    *nzcnt = n;
    *surplus = space - v.nz;
    return space < v.nz ? 1207 : 0;
  }
  if (surplus != nullptr) *surplus = -v.nz;
  if (nzcnt != nullptr) *nzcnt = 0;
  return v.nz > 0 ? 1207 : 0;
}

// -1 stands both for a constraint without an indicator and for an index out of range.
int32_t constraints_ind_column(const ZLVLP *lp, int32_t i) {
  IndConstrView v{};
  return constraints_ind_view(lp, i, &v) ? v.indcol : -1;
}

int constraints_ind_sense(const ZLVLP *lp, int32_t i) {
  IndConstrView v{};
  return constraints_ind_view(lp, i, &v) ? v.sense : -1;
}

// The sign is the same for all senses and the indicator is ignored: rhs 10 and activity 7 give 3,
// which satisfies an 'L' row but violates a 'G' row. A bad index yields 0.
double constraints_ind_slack(const ZLVLP *lp, int32_t i, const double *x) {
  IndConstrView v{};
  if (!constraints_ind_view(lp, i, &v)) return 0.0;
  double ax = 0.0;
  for (int32_t k = 0; k < v.nz; ++k) ax += v.val[k] * x[v.ind[k]];
  return v.rhs - ax;
}

// Works only on constraints in the block; an indicator-set entry has room for just one term, so
// without a block the answer is 1200.
int constraints_ind_append_terms(ZLVENV *env, ZLVLP *lp, int32_t i, int32_t n,
                                 const int32_t *ind, const double *val) {
  GconstrBlock *b = lp != nullptr && lp->lpdata != nullptr ? lp->lpdata->gconstr : nullptr;
  if (b == nullptr || i < 0 || i >= preind_count_of(b)) return 1200;
  if (n <= 0) return 0;
  const int32_t ncols = query_numcols(env, lp);
  for (int32_t k = 0; k < n; ++k)
    if (ind[k] < 0 || ind[k] >= ncols) return 1201;
  // Must run before the append. The new indices use current column numbers while the stored ones
  // may still await renumbering; folding in later would renumber the new terms as well.
  constraints_link->mipbblin_apply_colmap(b, detmt_env_clock(env));
  auto *r = static_cast<GcIndicatorRecord *>(b->kinds[GC_KIND_INDICATOR].elements[i]->data);
  int s = constraints_link->mipbblin_row_append(env, &r->row, n, ind, val);
  // The block counts references per column, so the added terms are registered there too, once the
  // row has taken them.
  if (s == 0) s = constraints_link->mipbblin_colref_add(env, b, ind, n, 0);
  return s;
}

// Reads each indicator's value from x and adds to dst the row that value implies. The rows carry
// src's column indices, so dst must number those columns alike.
int constraints_ind_fix_rows(ZLVENV *env, ZLVLP *src, ZLVLP *dst, const double *x) {
  double tol = 1e-6;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &tol);
  const int32_t n = constraints_ind_count(src);
  int s = 0;
  for (int32_t i = 0; i < n && s == 0; ++i) {
    IndConstrView c{};
    constraints_ind_view(src, i, &c);
    double v = c.indcol >= 0 ? x[c.indcol] : 0.0;
    if (c.complemented) v = 1.0 - v;
    char sense = 0;
    double rhs = 0;
    // Types 1 and 3 have the low bit set: a triggered indicator enforces the row as stored.
    if ((c.type & 1) && v > 0.5) {
      sense = c.sense;
      rhs = c.rhs;
    } else if ((c.type & 2) && v <= 0.5) {
      // In the reverse direction an inactive indicator means the row must not hold, so its
      // negation is added, shifted by the tolerance since a strict inequality cannot be stated. An
      // 'L' row with rhs 4 becomes >= 4.000001 at tolerance 1e-6. The negation of an equality has
      // two sides; the activity at x picks one, so activity 3 against rhs 4 gives <= 3.999999.
      double ax = 0.0;
      for (int32_t k = 0; k < c.nz; ++k) ax += c.val[k] * x[c.ind[k]];
      const bool below = c.sense == 'G' || (c.sense == 'E' && ax < c.rhs);
      sense = below ? 'L' : 'G';
      rhs = below ? c.rhs - tol : c.rhs + tol;
    } else {
      // Nothing is implied here, for example type 1 with an inactive indicator.
      continue;
    }
    const int64_t beg = 0;
    s = uchange_addrows(env, dst, 0, 1, c.nz, &rhs, &sense, &beg, c.ind, c.val, nullptr,
                        nullptr);
  }
  // Rows that did not fit wait in the change cache; the extended problem is
  // handed on complete.
  if (s == 0 && n > 0) s = cache_sync_lp(env, dst);
  return s;
}
