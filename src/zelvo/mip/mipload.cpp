#include "zelvo/presolve/preind_link.h"
#include "zelvo/mip/mipbblin_link.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipopt_link.h"
#include "zelvo/mip/mipqload.h"
#include "zelvo/mip/mipqload_link.h"
#include "zelvo/mip/mipsocp_link.h"
#include "zelvo/mip/mipucut.h"

#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvcheck.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbb_sep_link.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mippack.h"
#include "zelvo/mip/mipqprod.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstart.h"
#include "zelvo/mip/mipstat.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/model/annotate.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/uchange.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qpload.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/multiopt.h"
#include "zelvo/simplex/oddutil.h"

namespace {

constexpr double kUniqueWeightGap = 1e-10;

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

bool datacheck_on(ZLVENV *env) {
  int32_t v = 0;
  return zlvparams_get_int(env, ZLV_PARAM_DATACHECK, &v) == 0 && v != 0;
}

// A zeroed block with an initialised slot mutex; 0, 1001 or 1234.
int new_block(ZLVENV *env, MipData **out) {
  *out = nullptr;
  // The problem layer's table for the block, in place before the block.
  mipload_register_slot();
  auto *b = static_cast<MipData *>(zlvsys_calloc(alloc_of(env), 1, sizeof(MipData)));
  if (b == nullptr) return 1001;
  b->team_level = int32_t(par_team_level(env));
  if (pthread_mutex_init(&b->symmetry.mutex, nullptr) != 0) {
    zlvsys_free(alloc_of(env), &b);
    return 1234;
  }
  b->symmetry.mutex_in_use = &b->symmetry.mutex;
  *out = b;
  return 0;
}

// The problem's block, created when it has none.
int ensure_block(ZLVENV *env, ZLVLP *lp) {
  if (lp->mipdata != nullptr) return 0;
  MipData *b = nullptr;
  int s = new_block(env, &b);
  if (s == 0) lp->mipdata = b;
  return s;
}

SosData *sos_alloc(Allocator *a, int32_t count, int64_t nz) {
  auto *r = static_cast<SosData *>(zlvsys_calloc(a, 1, sizeof(SosData)));
  if (r == nullptr) return nullptr;
  r->types = load_alloc<char>(a, count);
  r->begins = load_alloc<int64_t>(a, int64_t(count) + 1);
  r->members = load_alloc<int32_t>(a, nz);
  r->weights = load_alloc<double>(a, nz);
  if (r->types == nullptr || r->begins == nullptr || r->members == nullptr ||
      r->weights == nullptr) {
    zlvsys_free(a, &r->types);
    zlvsys_free(a, &r->begins);
    zlvsys_free(a, &r->members);
    zlvsys_free(a, &r->weights);
    zlvsys_free(a, &r);
  }
  return r;
}

int64_t sos_nz(const SosData *r) { return r != nullptr ? r->begins[r->count] : 0; }

// Structure of a set list whatever the data-check setting: begins ascending
// inside [0, nz] and every member a column of the problem. 0, 1200 or the
// printed column-index failure.
int sos_structure(ZLVENV *env, int32_t ncols, int32_t numsos, int64_t nz, const int64_t *begins,
                  const int32_t *members) {
  if (numsos == 0) return 0;
  if (begins[0] < 0) return 1200;
  for (int32_t k = 0; k + 1 < numsos; ++k)
    if (begins[k] > begins[k + 1]) return 1200;
  if (begins[numsos - 1] > nz) return 1200;
  if (begins[0] >= nz) return 0;
  return zlvcheck_indices(env, 'c', ncols, nz - begins[0], members + begins[0]);
}

// The argument checks of the load and append operations. A load needs the
// member arrays when its sets have members (the first begin is below nz);
// an append (any_nz) whenever nz is positive.
int sos_check(ZLVENV *env, ZLVLP *lp, int32_t numsos, int64_t nz, const char *types,
              const int64_t *begins, const int32_t *members, const double *weights,
              bool any_nz) {
  if (numsos < 0 || nz < 0) return 1003;
  if (types == nullptr || begins == nullptr) return 1004;
  const bool need = any_nz ? nz > 0 : begins[0] < nz;
  if (need && (members == nullptr || weights == nullptr)) return 1004;
  const int32_t ncols = lp->lpdata->cols;
  // The set types whatever the data check, for every caller (the API and
  // SAV files alike): the optimisers would drop a set of an undefined type
  // without a word.
  if (int r = zlvcheck_sos_types(env, numsos, types); r != 0) return r;
  if (datacheck_on(env)) {
    int r = zlvcheck_sparse_matrix(env, 'c', ncols, numsos, nz, begins, members, weights);
    if (r != 0) return r;
  }
  return sos_structure(env, ncols, numsos, nz, begins, members);
}

// A new record holding the sets of old (may be null) followed by the given
// sets, each new set sorted by weight. 0, 1001, 1003 or 3010; *out is set
// only on success.
int sos_build(ZLVENV *env, const SosData *old, int32_t numsos, int64_t nz, const char *types,
              const int64_t *begins, const int32_t *members, const double *weights,
              const char *const *names, SosData **out) {
  *out = nullptr;
  Allocator *a = alloc_of(env);
  const int32_t base = old != nullptr ? old->count : 0;
  const int64_t basenz = sos_nz(old);
  const int64_t first = numsos > 0 ? begins[0] : 0;
  const int64_t add = numsos > 0 && nz > first ? nz - first : 0;
  if (int64_t(base) + numsos > INT32_MAX) return 1003;
  const int32_t count = base + numsos;
  SosData *r = sos_alloc(a, count, basenz + add);
  if (r == nullptr) return 1001;
  r->count = count;
  if (base > 0) {
    std::memcpy(r->types, old->types, size_t(base));
    std::memcpy(r->begins, old->begins, sizeof(int64_t) * size_t(base));
    std::memcpy(r->members, old->members, sizeof(int32_t) * size_t(basenz));
    std::memcpy(r->weights, old->weights, sizeof(double) * size_t(basenz));
  }
  for (int32_t k = 0; k < numsos; ++k) {
    r->types[base + k] = types[k];
    r->begins[base + k] = basenz + begins[k] - first;
  }
  r->begins[count] = basenz + add;
  if (add > 0) {
    std::memcpy(r->members + basenz, members + first, sizeof(int32_t) * size_t(add));
    std::memcpy(r->weights + basenz, weights + first, sizeof(double) * size_t(add));
  }
  int s = 0;
  DetClock *clock = detmt_env_clock(env);
  for (int32_t k = base; k < count && s == 0; ++k) {
    const int64_t b = r->begins[k], e = r->begins[k + 1];
    sort_dbl_int_asc(e - b, r->weights + b, r->members + b, clock);
    for (int64_t i = b + 1; i < e; ++i)
      if (r->weights[i] - r->weights[i - 1] < kUniqueWeightGap) s = 3010;
  }
  if (s == 0 && (names != nullptr || (old != nullptr && old->names != nullptr))) {
    if (old != nullptr && old->names != nullptr) {
      r->names = nameset_copy(a, old->names, base, &s);
    } else {
      r->names = nameset_create(a, count, int64_t(count) * 19, 's', 0, &s);
      if (s == 0) s = nameset_add(a, r->names, base, nullptr);
    }
    if (s == 0 && r->names == nullptr) s = 1001;
    if (s == 0) s = nameset_add(a, r->names, numsos, names);
  }
  if (s != 0) {
    mipload_freesosdata(env, &r);
    return s;
  }
  *out = r;
  return 0;
}

// Makes *built the problem's set record (freeing the old one): the column
// types and the MIP data block are made first, so a failure changes
// nothing and frees *built. Loads and appends that fail keep the sets the
// problem had: bad input loses nothing loaded before.
int sos_install(ZLVENV *env, ZLVLP *lp, SosData **built) {
  LpData *d = lp->lpdata;
  int s = d->ctype == nullptr ? mipload_newctype(env, lp) : 0;
  if (s == 0) s = ensure_block(env, lp);
  if (s != 0) {
    mipload_freesosdata(env, built);
    return s;
  }
  mipload_freesosdata(env, &d->sos);
  d->sos = *built;
  *built = nullptr;
  load_update_probtype(lp);
  return 0;
}

int append(ZLVENV *env, ZLVLP *lp, int32_t numsos, int64_t nz, const char *types,
           const int64_t *begins, const int32_t *members, const double *weights,
           const char *const *names) {
  SosData *r = nullptr;
  int s = sos_build(env, lp->lpdata->sos, numsos, nz, types, begins, members, weights, names, &r);
  if (s == 0) s = sos_install(env, lp, &r);
  return s;
}

}  // namespace

// ---- MIP data block ----------------------------------------------------------------

int mip_resetmipdata(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp)) return 1004;
  mip_freemipdata(env, lp);
  return ensure_block(env, lp);
}

int mip_newmipdata(ZLVENV *env, MipData **out, int32_t team_level) {
  int s = new_block(env, out);
  if (s == 0) (*out)->team_level = team_level;
  return s;
}

void mip_freemipdata_keep(ZLVENV *env, ZLVLP *lp, int flags) {
  if (!ouris_is_problem(lp) || lp->mipdata == nullptr) return;
  MipData *b = lp->mipdata;
  mipsoln_freesearchstate(env, &b->search);
  mip_freeworkerctx(env, &b->worker, lp->lpdata != nullptr ? lp->lpdata->wcols : 0);
  mip_freepackinfo(env, lp);
  mip_freerowstore(env, &b->rowstore);
  if ((flags & 1) == 0) mip_free_auxarrays(env, &b->order);
  if ((flags & 2) == 0) mipstart_freeset(env, &b->starts);
  mipdata_release_symmetry(env, b);
  if (flags != 0) return;
  mipruns_free(env, lp);
  zlvsys_free(alloc_of(env), &b->nodelink);
  if (b->symmetry.mutex_in_use == &b->symmetry.mutex) {
    pthread_mutex_destroy(&b->symmetry.mutex);
    b->symmetry.mutex_in_use = nullptr;
  }
  zlvsys_free(alloc_of(env), &lp->mipdata);
}

void mip_freemipdata(ZLVENV *env, ZLVLP *lp) { mip_freemipdata_keep(env, lp, 0); }

void mip_freerowstore(ZLVENV *env, MipRowStore **slot) {
  if (slot == nullptr || *slot == nullptr) return;
  MipRowStore *r = *slot;
  Allocator *a = alloc_of(env);
  zlvsys_free(a, &r->col_b);
  zlvsys_free(a, &r->col_a);
  zlvsys_free(a, &r->row_b);
  zlvsys_free(a, &r->row_a);
  zlvsys_free(a, &r->rowbeg);
  mipbdchg_free(env, &r->changes);
  zlvsys_free(a, slot);
}

int mip_newrowstore(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->mipdata == nullptr) return 1004;
  MipData *b = lp->mipdata;
  mip_freerowstore(env, &b->rowstore);
  Allocator *a = alloc_of(env);
  auto *r = static_cast<MipRowStore *>(zlvsys_calloc(a, 1, sizeof(MipRowStore)));
  if (r == nullptr) return 1001;
  r->capacity = 12;
  r->cols = lp->lpdata != nullptr ? lp->lpdata->cols : 0;
  const size_t ncol = size_t(r->cols > 0 ? r->cols : 1);
  r->rowbeg = static_cast<int32_t *>(zlvsys_calloc(a, size_t(r->capacity) + 1, sizeof(int32_t)));
  r->row_a = static_cast<int32_t *>(zlvsys_calloc(a, size_t(r->capacity), sizeof(int32_t)));
  r->row_b = static_cast<int32_t *>(zlvsys_calloc(a, size_t(r->capacity), sizeof(int32_t)));
  r->col_a = static_cast<int32_t *>(zlvsys_calloc(a, ncol, sizeof(int32_t)));
  r->col_b = static_cast<int32_t *>(zlvsys_calloc(a, ncol, sizeof(int32_t)));
  int s = 0;
  if (r->rowbeg != nullptr && r->row_a != nullptr && r->row_b != nullptr && r->col_a != nullptr &&
      r->col_b != nullptr)
    r->changes = mipbdchg_new(env, &s);
  if (r->changes == nullptr) {
    mip_freerowstore(env, &r);
    return 1001;
  }
  b->rowstore = r;
  return 0;
}

void mip_freenodelplink(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp) || lp->mipdata == nullptr) return;
  zlvsys_free(alloc_of(env), &lp->mipdata->nodelink);
}

void mipdata_replace_symmetry(ZLVENV *env, MipData *md, SymmetryRecord *rec) {
  if (md != nullptr) mipopt_link->mipsymm_install(env, md, rec);
}

int mipdata_release_symmetry(ZLVENV *env, MipData *md) {
  return md != nullptr ? mipopt_link->mipsymm_install(env, md, nullptr) : 0;
}

int mipdata_share_symmetry(ZLVENV *env, MipData *clone, MipData *parent) {
  if (clone == nullptr) return 0;
  int s = mipdata_release_symmetry(env, clone);
  MipSharedSlot *from = parent != nullptr && parent != clone ? &parent->symmetry : nullptr;
  if (s != 0 || from == nullptr || from->mutex_in_use == nullptr) return s;
  pthread_mutex_lock(from->mutex_in_use);
  if (from->data != nullptr) {
    ++from->refcount;
    clone->symmetry.data = from->data;
    clone->symmetry.shared_from = from;
    clone->symmetry.refcount = 0;
  }
  return pthread_mutex_unlock(from->mutex_in_use);
}

int mip_neworder(ZLVENV *env, PriorityOrder **out) {
  *out = static_cast<PriorityOrder *>(zlvsys_calloc(alloc_of(env), 1, sizeof(PriorityOrder)));
  return *out != nullptr ? 0 : 1001;
}

void mip_free_auxarrays(ZLVENV *env, PriorityOrder **slot) {
  if (slot == nullptr || *slot == nullptr) return;
  Allocator *a = alloc_of(env);
  zlvsys_free(a, &(*slot)->indices);
  zlvsys_free(a, &(*slot)->priority);
  zlvsys_free(a, &(*slot)->direction);
  zlvsys_free(a, slot);
}

// ---- Column types --------------------------------------------------------------------

void mip_setctype(ZLVENV *env, ZLVLP *lp, char **ctype) {
  if (lp == nullptr || lp->lpdata == nullptr || ctype == nullptr) return;
  LpData *d = lp->lpdata;
  if (d->ctype != nullptr && d->ctype != *ctype) zlvsys_free(env->allocator, &d->ctype);
  d->ctype = *ctype;
  *ctype = nullptr;
  if (d->ctype == nullptr) return;
  int32_t count = 0;
  for (int32_t j = 0; j < d->cols; ++j)
    if (d->ctype[j] != 'C') ++count;
  for (int32_t j = d->cols; j < d->wcols && j < d->colcap; ++j) d->ctype[j] = 'C';
  detclock_charge(detmt_env_clock(env), uint64_t(d->cols > 0 ? d->cols : 0));
  d->nonc_count = count;
  freezer_invalidate(env, lp, 10);
  load_update_probtype(lp);
}

int mipload_newctype(ZLVENV *env, ZLVLP *lp) {
  LpData *d = lp->lpdata;
  const int32_t cap = d->colcap > d->wcols ? d->colcap : d->wcols;
  char *t = load_alloc<char>(alloc_of(env), cap > 0 ? cap : 1);
  if (t == nullptr) return 1001;
  std::memset(t, 'C', size_t(cap > 0 ? cap : 1));
  zlvsys_free(alloc_of(env), &d->ctype);
  d->ctype = t;
  d->nonc_count = 0;
  return 0;
}

void mipload_roundintbounds(ZLVENV *env, double *lb, double *ub, const char *types, int32_t n) {
  if (lb == nullptr || ub == nullptr || types == nullptr) return;
  double t = 0.0;
  if (zlvparams_get_dbl(env, ZLV_PARAM_EPINT, &t) != 0) t = 1e-5;
  if (t < 1e-9) t = 1e-9;
  int64_t moved = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (types[j] == 'C' || types[j] == 'S') continue;
    if (lb[j] > -1e20 && lb[j] != 0.0) {
      const double v = std::ceil(lb[j] - t) + 0.0;
      if (std::fabs(v - lb[j]) > t) ++moved;
      lb[j] = v;
    }
    if (ub[j] < 1e20 && ub[j] != 0.0) {
      const double v = std::floor(ub[j] + t) + 0.0;
      if (std::fabs(v - ub[j]) > t) ++moved;
      ub[j] = v;
    }
  }
  if (moved > 0)
    message_printf(env, env_warning_channel(env),
                   "Warning:  Non-integral bounds for integer variables rounded.\n");
}

namespace {

// Copies an int32 map of n entries into *dst (allocated); 0 or 1001.
int copy_map(Allocator *a, const int32_t *src, int64_t n, int32_t **dst) {
  if (src == nullptr) return 0;
  *dst = load_alloc<int32_t>(a, n);
  if (*dst == nullptr) return 1001;
  std::memcpy(*dst, src, sizeof(int32_t) * size_t(n > 0 ? n : 0));
  return 0;
}

}  // namespace

int mipload_copy_lpdata(ZLVENV *env, ZLVLP *lp, ZLVLP *node, bool with_maps) {
  const LpData *d = lp->lpdata;
  ExactCopyParams exact(env, false);
  const char *const *cn =
      nameset_count(d->colnames) >= d->cols ? nameset_names(d->colnames) : nullptr;
  const char *const *rn =
      nameset_count(d->rownames) >= d->rows ? nameset_names(d->rownames) : nullptr;
  int s = uchange_copylp(env, node, d->cols, d->rows, d->objsen, d->obj, d->rhs, d->sense,
                         d->matbeg, d->matcnt, d->matind, d->matval, d->lb, d->ub, d->rngval,
                         cn, rn);
  if (s == 0 && with_maps && d->rowsym != nullptr && d->colsym != nullptr) {
    LpData *nd = node->lpdata;
    s = copy_map(alloc_of(env), d->rowsym, d->rows, &nd->rowsym);
    if (s == 0) s = copy_map(alloc_of(env), d->colsym, d->wcols, &nd->colsym);
  }
  if (s == 0 && with_maps) node->mode_word = lp->mode_word;
  return s;
}

namespace {

// The continuous companion "nodeqcp" of a node LP whose search relaxes the
// quadratic rows by cuts: lp's rows without the rows that linearise its
// cones, its quadratic rows and objective, integer bounds rounded as the
// node LP's. The continuous relaxation solves and the user and lazy rows
// of the search go to it. On failure the partial companion stays linked to
// node and goes with it.
int build_nodeqcp(ZLVENV *env, ZLVLP *lp, ZLVLP *node) {
  int s = 0;
  node->nodeqcp = load_createprob(env, &s, "nodeqcp");
  ZLVLP *c = node->nodeqcp;
  if (c == nullptr) return s != 0 ? s : 1001;
  s = mipload_copy_lpdata(env, lp, c, false);
  if (s == 0) s = mipsocp_link->mipsocp_conedata_delrows(env, lp, c);
  if (s == 0 && ouris_has_qpdata(lp)) s = qpload_cloneq(env, c, lp);
  if (s == 0) s = socpload_cloneqconstrs(env, c, lp, 0);
  if (s == 0 && ouris_is_scaled(c)) s = load_unscale(env, c);
  const LpData *d = lp->lpdata;
  if (s == 0 && d->nonc_count > 0 && d->ctype != nullptr)
    mipload_roundintbounds(env, c->lpdata->lb, c->lpdata->ub, d->ctype, c->lpdata->cols);
  if (s == 0) s = uchange_setobjoffset(env, c, d->objoffset);
  if (s == 0) c->probtype = ZLV_PROB_NODEQCP;
  return s;
}

}  // namespace

int mipload_probtypeswitch(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp)) return 1009;
  int s = ouris_is_scaled(lp) ? load_unscale(env, lp) : 0;
  if (s != 0) return s;
  load_free_presolve_link(env, lp);
  // A quadratic objective goes into the node problem itself (a node QP);
  // quadratic constraints follow it below.
  ZLVLP *node = load_createprob(env, &s, "");
  if (node == nullptr) return s != 0 ? s : 1001;
  s = mipload_copy_lpdata(env, lp, node, true);
  if (s == 0 && ouris_is_scaled(node)) s = load_unscale(env, node);
  LpData *nd = node->lpdata;
  // The node problem's bounds imply those of its indicator constraints.
  if (s == 0 && lp->lpdata->indset != nullptr) s = mipivar_link->mipivar_copy(env, &nd->indset, lp->lpdata->indset, 0, 0);
  if (s == 0 && lp->lpdata->nonc_count > 0 && lp->lpdata->ctype != nullptr)
    mipload_roundintbounds(env, nd->lb, nd->ub, lp->lpdata->ctype, nd->cols);
  // The stored basis carries over to the node problem, whose rows and
  // columns are the problem's.
  if (s == 0 && ouris_has_basis(lp)) s = oddutil_transfer_basis(env, lp, node);
  const bool quad = ouris_has_qpdata(lp) != 0;
  // Also with products written by columns ("indefqp" below): the entries
  // the linearisation left in lp's Q are the convex rest of the objective,
  // and a node problem without them would bound the objective too low.
  if (s == 0 && quad) s = qpload_cloneq(env, node, lp);
  // Quadratic rows stay on the node problem (its relaxation is the QCP),
  // unless the search approximates them by cuts: then the node problem is
  // the linear relaxation and the rows go to its continuous companion.
  const bool qrows = ouris_has_qconstraints(lp) != 0;
  const bool outer = qrows && mipsocp_link->mipsocpoa_wanted(env, lp);
  const bool qc = qrows && !outer;
  if (s == 0 && qc) s = socpload_cloneqconstrs(env, node, lp, 0);
  if (s == 0 && outer) s = build_nodeqcp(env, lp, node);
  if (s == 0) s = uchange_setobjoffset(env, node, lp->lpdata->objoffset);
  // Product columns kept equal to their products by branching: the node
  // problem carries their record.
  if (s == 0 && mipqload_has_data(lp)) s = mipqload_link->mipqload_copy_data(env, node, lp);
  // A problem solved as a MIP links its node problem to its search.
  MipData *b = lp->mipdata;
  if (s == 0 && lp->lpdata->ctype != nullptr && b != nullptr && b->search != nullptr &&
      b->worker != nullptr) {
    s = ensure_block(env, node);
    if (s == 0) {
      auto *link = static_cast<NodeLpLink *>(zlvsys_calloc(alloc_of(env), 1, sizeof(NodeLpLink)));
      if (link == nullptr) {
        s = 1001;
      } else {
        *link = NodeLpLink{nd->cols, -1, b->search, lp->lpdata->ctype, lp};
        node->mipdata->nodelink = link;
        multiopt_set_link_copy(mipslvlp_copy_target_link);
      }
    }
  }
  if (s != 0) {
    load_freeprob(env, &node);
    return s;
  }
  // Products enforced by branching: the problem over the model columns
  // with the whole quadratic objective ("indefqp") goes beside the node
  // problem, with its optimality system in the node problem's record.
  if (s == 0 && mipqload_has_data(node)) {
    s = mipqprod_indefinite_copy(env, lp, &node->indefqp);
    if (s == 0) s = mipsep_link->subgradient_prepare_kkt(env, node);
    if (s < 0) s = -s;
  }
  if (s != 0) {
    load_freeprob(env, &node);
    return s;
  }
  // A node problem that holds a quadratic objective is a node QP also when
  // its quadratic rows went to the companion: as a node LP its relaxation
  // would lose the objective's quadratic part.
  node->probtype = qc ? ZLV_PROB_NODEQCP : quad ? ZLV_PROB_NODEQP : ZLV_PROB_NODELP;
  lp->presolved = node;
  return 0;
}

void mipload_freesos(ZLVENV *env, ZLVLP *lp) {
  // Also called while the problem itself is being freed: only its model
  // data is needed.
  if (lp == nullptr || lp->lpdata == nullptr) return;
  LpData *d = lp->lpdata;
  mipload_freesosdata(env, &d->sos);
  preind_link->mipbblin_gc_block_free(env, &d->gconstr);
  preind_link->mipivar_free(env, &d->indset);
  mipucut_free(env, lp);
  miplazy_free_quiet(env, lp);
  zlvsys_free(env->allocator, &d->ctype);
  d->nonc_count = 0;
}

int mipload_copymipdata(ZLVENV *env, ZLVLP *dst, const ZLVLP *src) {
  if (src == nullptr || dst == nullptr || src->lpdata == nullptr || dst->lpdata == nullptr)
    return 0;
  const LpData *s = src->lpdata;
  LpData *d = dst->lpdata;
  if (s->ctype == nullptr) {
    // A node LP holds no column types but may hold the indicator
    // constraints its bounds are propagated with.
    if (s->indset == nullptr) return 0;
    preind_link->mipivar_free(env, &d->indset);
    return mipivar_link->mipivar_copy(env, &d->indset, s->indset, 0, 0);
  }
  SosData *sos = nullptr;
  if (s->sos != nullptr) {
    int r = sos_build(env, s->sos, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, &sos);
    if (r != 0) return r;
  }
  char *copy = load_alloc<char>(env->allocator, d->colcap);
  if (copy == nullptr) {
    mipload_freesosdata(env, &sos);
    return 1001;
  }
  std::memset(copy, 'C', static_cast<size_t>(d->colcap));
  int32_t n = s->cols < d->cols ? s->cols : d->cols;
  std::memcpy(copy, s->ctype, static_cast<size_t>(n));
  IndicatorSet *ind = nullptr;
  int r = mipivar_link->mipivar_copy(env, &ind, s->indset, 0, 0);
  if (r != 0) {
    preind_link->mipivar_free(env, &ind);
    mipload_freesosdata(env, &sos);
    zlvsys_free(env->allocator, &copy);
    return r;
  }
  mip_setctype(env, dst, &copy);
  mipload_freesosdata(env, &d->sos);
  d->sos = sos;
  preind_link->mipivar_free(env, &d->indset);
  d->indset = ind;
  // User cuts and lazy constraints follow the model.
  r = rowtable_copy(env, &d->usercuts, s->usercuts, 'u');
  if (r == 0) r = rowtable_copy(env, &d->lazycons, s->lazycons, 'l');
  if (r != 0) return r;
  if (s->gconstr != nullptr) return mipbblin_link->mipbblin_gc_clone(env, dst, nullptr, s->gconstr);
  return 0;
}

// ---- Special ordered sets --------------------------------------------------------------

void mipload_freesosdata(ZLVENV *env, SosData **slot) {
  if (slot == nullptr || *slot == nullptr) return;
  Allocator *a = alloc_of(env);
  SosData *r = *slot;
  zlvsys_free(a, &r->weights);
  zlvsys_free(a, &r->members);
  zlvsys_free(a, &r->begins);
  zlvsys_free(a, &r->types);
  nameset_free(a, &r->names);
  zlvsys_free(a, slot);
}

int mipload_copysos(ZLVENV *env, ZLVLP *lp, int32_t numsos, int64_t numsosnz, const char *types,
                    const int64_t *begins, const int32_t *members, const double *weights,
                    const char *const *names) {
  if (!ouris_is_problem(lp)) return 1009;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (numsos == 0) {
    mipload_freesosdata(env, &lp->lpdata->sos);
    freezer_invalidate(env, lp, 12);
    return 0;
  }
  s = sos_check(env, lp, numsos, numsosnz, types, begins, members, weights, false);
  if (s != 0) return s;
  SosData *r = nullptr;
  s = sos_build(env, nullptr, numsos, numsosnz, types, begins, members, weights, names, &r);
  if (s != 0) return s;
  freezer_invalidate(env, lp, 12);
  return sos_install(env, lp, &r);
}

int mipload_addsos(ZLVENV *env, ZLVLP *lp, int32_t numsos, int64_t numsosnz, const char *types,
                   const int64_t *begins, const int32_t *members, const double *weights,
                   const char *const *names) {
  if (!ouris_is_problem(lp)) return 1009;
  int s = cache_sync_lp(env, lp);
  if (s != 0 || numsos == 0) return s;
  s = sos_check(env, lp, numsos, numsosnz, types, begins, members, weights, true);
  if (s != 0) return s;
  freezer_invalidate(env, lp, 12);
  return append(env, lp, numsos, numsosnz, types, begins, members, weights, names);
}

int mipload_sos_append(ZLVENV *env, ZLVLP *lp, int32_t numsos, int64_t numsosnz,
                       const char *types, const int64_t *begins, const int32_t *members,
                       const double *weights, const char *const *names) {
  if (!ouris_is_problem(lp)) return 1009;
  if (numsos == 0) return 0;
  if (numsos < 0 || numsosnz < 0) return 1003;
  if (types == nullptr || begins == nullptr) return 1004;
  if (begins[0] < numsosnz && (members == nullptr || weights == nullptr)) return 1004;
  int s = sos_structure(env, lp->lpdata->cols, numsos, numsosnz, begins, members);
  if (s != 0) return s;
  return append(env, lp, numsos, numsosnz, types, begins, members, weights, names);
}

void mipload_delsos(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end) {
  if (!ouris_is_problem(lp)) return;
  LpData *d = lp->lpdata;
  SosData *r = d->sos;
  if (r == nullptr || end < begin || begin < 0 || end >= r->count) return;
  freezer_invalidate(env, lp, 12);
  annotate_problem_delete_entries(lp, 3, begin, end);
  if (begin == 0 && end == r->count - 1) {
    mipload_freesosdata(env, &d->sos);
    return;
  }
  if (r->names != nullptr) nameset_delrange(alloc_of(env), r->names, begin, end);
  const int64_t from = r->begins[end + 1], to = r->begins[begin];
  const int64_t tail = r->begins[r->count] - from;
  std::memmove(r->members + to, r->members + from, sizeof(int32_t) * size_t(tail));
  std::memmove(r->weights + to, r->weights + from, sizeof(double) * size_t(tail));
  const int32_t gone = end - begin + 1;
  for (int32_t k = end + 1; k < r->count; ++k) r->types[k - gone] = r->types[k];
  for (int32_t k = end + 1; k <= r->count; ++k) r->begins[k - gone] = r->begins[k] - (from - to);
  r->count -= gone;
}

int mipload_delsetsos(ZLVENV *env, ZLVLP *lp, int32_t *marks) {
  if (!ouris_is_problem(lp)) return 1009;
  // A flush that fails (out of memory, say) leaves every set in place: the
  // caller asked to delete some of them, not to lose the others.
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  LpData *d = lp->lpdata;
  SosData *r = d->sos;
  if (r == nullptr) return 0;
  if (marks == nullptr) return 1004;
  freezer_invalidate(env, lp, 12);
  int32_t w = 0;
  int64_t nz = 0;
  for (int32_t k = 0; k < r->count; ++k) {
    const int64_t b = r->begins[k], e = r->begins[k + 1];
    if (marks[k] != 0) {
      marks[k] = -1;
      continue;
    }
    r->types[w] = r->types[k];
    r->begins[w] = nz;
    for (int64_t i = b; i < e; ++i, ++nz) {
      r->members[nz] = r->members[i];
      r->weights[nz] = r->weights[i];
    }
    marks[k] = w++;
  }
  r->begins[w] = nz;
  annotate_problem_delete_set_entries(lp, 3, marks);
  if (r->names != nullptr) {
    // The name set takes negative flags for the names to remove.
    for (int32_t k = 0; k < r->count; ++k) marks[k] = marks[k] < 0 ? -1 : 0;
    nameset_delset(alloc_of(env), r->names, marks);
  }
  r->count = w;
  if (w == 0) mipload_freesosdata(env, &d->sos);
  return 0;
}

int mipload_chgsosname(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                       const char *const *names) {
  if (!ouris_is_problem(lp)) return 1009;
  SosData *r = lp->lpdata->sos;
  const int32_t count = r != nullptr ? r->count : 0;
  if (cnt < 0) return 1003;
  if (cnt > 0 && (indices == nullptr || names == nullptr)) return 1004;
  // Set indices are checked, and reported, as row indices.
  int s = datacheck_on(env) ? zlvcheck_index_list(env, 'r', count, cnt, indices)
                            : zlvcheck_indices(env, 'r', count, cnt, indices);
  if (s != 0) return s;
  freezer_invalidate(env, lp, 25);
  if (r == nullptr || cnt == 0) return 0;
  Allocator *a = alloc_of(env);
  if (r->names == nullptr) {
    NameSet *set = nameset_create(a, count, int64_t(count) * 19, 's', 0, &s);
    if (s == 0) s = nameset_add(a, set, count, nullptr);
    if (s != 0) {
      nameset_free(a, &set);
      return s;
    }
    r->names = set;
  }
  return nameset_chgnames(a, r->names, cnt, indices, names);
}

int mipload_delsosnames(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_env(env)) return 1002;
  if (!ouris_is_problem(lp)) return 1009;
  if (!ouris_is_single_problem(lp)) return 1023;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (lp->lpdata->sos != nullptr) nameset_free(alloc_of(env), &lp->lpdata->sos->names);
  return 0;
}

void mipload_marksoscolumns(char *types, const SosData *sos) {
  if (types == nullptr || sos == nullptr) return;
  for (int64_t i = 0; i < sos->begins[sos->count]; ++i)
    if (types[sos->members[i]] == 'C') types[sos->members[i]] = 'c';
}

// ---- Priority order ------------------------------------------------------------------------

int mipload_copy_order_from(ZLVENV *env, const ZLVLP *src, ZLVLP *dst) {
  if (dst->mipdata != nullptr) mip_free_auxarrays(env, &dst->mipdata->order);
  const PriorityOrder *o = src->mipdata != nullptr ? src->mipdata->order : nullptr;
  if (o == nullptr || o->count == 0) return 0;
  return mipload_copyorder(env, dst, o->count, o->indices, o->priority, o->direction);
}

int mipload_copyorder(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                      const int32_t *priority, const int32_t *direction) {
  if (!ouris_is_problem(lp)) return 1004;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  s = ensure_block(env, lp);
  if (s != 0) return s;
  MipData *b = lp->mipdata;
  if (cnt == 0) {
    mip_free_auxarrays(env, &b->order);
    return 0;
  }
  if (indices == nullptr) return 1004;
  if (cnt < 0) return 1003;
  const int32_t ncols = lp->lpdata->cols;
  // Checked before the old order goes: a refused or failed copy leaves the
  // problem the order it had, so bad input loses nothing loaded before.
  if (datacheck_on(env)) {
    s = zlvcheck_index_list(env, 'c', ncols, cnt, indices);
    if (s == 0) s = zlvcheck_priorities(env, cnt, priority);
    if (s == 0) s = zlvcheck_directions(env, cnt, direction);
  } else {
    s = zlvcheck_indices(env, 'c', ncols, cnt, indices);
  }
  if (s != 0) return s;
  Allocator *a = alloc_of(env);
  PriorityOrder *o = nullptr;
  s = mip_neworder(env, &o);
  if (s == 0) {
    o->count = cnt;
    o->indices = load_alloc<int32_t>(a, cnt);
    if (priority != nullptr) o->priority = load_alloc<int32_t>(a, cnt);
    if (direction != nullptr) o->direction = load_alloc<int32_t>(a, cnt);
    if (o->indices == nullptr || (priority != nullptr && o->priority == nullptr) ||
        (direction != nullptr && o->direction == nullptr))
      s = 1001;
  }
  if (s != 0) {
    mip_free_auxarrays(env, &o);
    return s;
  }
  std::memcpy(o->indices, indices, sizeof(int32_t) * size_t(cnt));
  if (priority != nullptr) std::memcpy(o->priority, priority, sizeof(int32_t) * size_t(cnt));
  if (direction != nullptr) std::memcpy(o->direction, direction, sizeof(int32_t) * size_t(cnt));
  mip_free_auxarrays(env, &b->order);
  b->order = o;
  return 0;
}

// ---- The problem's MIP slot ---------------------------------------------------------

namespace {

// Search state, worker context and row store; the priority order and the
// MIP starts stay with the block.
void slot_parts_free(ZLVENV *env, ZLVLP *lp) { mip_freemipdata_keep(env, lp, 3); }
// The pool-record slots hold solution-pool filter sets.
void slot_pool_record_free(ZLVENV *env, PoolRecord **slot) {
  if (slot != nullptr) solpool_filters_free(env, reinterpret_cast<PoolFilterSet **>(slot));
}
// The filter set's column-type copy (the main pool goes with its own step).
void slot_pool_array_free(ZLVENV *env, ZLVLP *lp) {
  solpool_filters_drop_ctypes(env, reinterpret_cast<PoolFilterSet *>(lp->pool_rec));
}
void slot_solnpool_free(ZLVENV *env, ZLVLP *lp) { solpool_free(env, &lp->solnpool); }
void slot_note_change(ZLVENV *env, ZLVLP *lp, int level) { solpool_note_problem_change(env, lp, level); }
// The priority order renumbered by newcol (the new index of an old column,
// -1 when it is deleted): entries of deleted columns go, the rest keep
// their order. Returns the work.
template <class NewCol>
uint64_t renumber_order(ZLVLP *lp, NewCol newcol) {
  uint64_t work = 0;
  if (lp->mipdata != nullptr) {
    if (PriorityOrder *o = lp->mipdata->order) {
      int32_t out = 0;
      for (int32_t t = 0; t < o->count; ++t) {
        const int32_t j = newcol(o->indices[t]);
        if (j < 0) continue;
        o->indices[out] = j;
        if (o->priority) o->priority[out] = o->priority[t];
        if (o->direction) o->direction[out] = o->direction[t];
        ++out;
      }
      work += uint64_t(o->count);
      o->count = out;
    }
  }
  return work;
}
uint64_t slot_order_delete_columns(ZLVLP *lp, int32_t begin, int32_t end) {
  const int32_t n = end - begin + 1;
  return renumber_order(lp, [&](int32_t j) { return j < begin ? j : j <= end ? -1 : j - n; });
}
uint64_t slot_order_remap_columns(ZLVLP *lp, const int32_t *map, int32_t ncols) {
  return renumber_order(lp, [&](int32_t j) { return j >= 0 && j < ncols ? map[j] : -1; });
}
void slot_start_delete_columns(ZLVLP *lp, int32_t begin, int32_t end) {
  if (lp->mipdata != nullptr) mipstart_delcolrange(lp->mipdata->starts, begin, end);
}
void slot_start_remap_columns(ZLVLP *lp, const int32_t *map, int32_t ncols) {
  if (lp->mipdata != nullptr) mipstart_delcolset(lp->mipdata->starts, map, map, ncols);
}

void slot_release_symmetry(ZLVENV *env, ZLVLP *lp) {
  if (ouris_is_problem(lp)) mipdata_release_symmetry(env, lp->mipdata);
}

constexpr LoadMipSlot kMipSlot = {
    mip_freemipdata,
    mipsoln_freeproblemsearch,
    slot_release_symmetry,
    slot_parts_free,
    slot_pool_record_free,
    slot_pool_array_free,
    slot_solnpool_free,
    slot_note_change,
    solpool_delete_columns,
    solpool_delete_column_set,
    mip_hasincumbent,
    mip_incumbent_hasvalues,
    mip_hassearchstate,
    mip_incumbent_isprimalfeas,
    mip_incumbent_isdualfeas,
    mip_status_isrelaxed,
    mipquery_incumbentvalues,
    mip_freemipdata_keep,
    mipload_delsosnames,
    mipstart_delnames,
    slot_order_delete_columns,
    slot_order_remap_columns,
    slot_start_delete_columns,
    slot_start_remap_columns,
};

}  // namespace

void mipload_register_slot() { load_link_register(&kMipSlot); }
