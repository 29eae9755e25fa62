// The presolve summary and the presolved problem built from the surviving
// rows and columns of the presolve state.
#include "zelvo/presolve/preutil_summary.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preind_link.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_link.h"
#include "zelvo/presolve/preutil_mip_link.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using prework::clock_of;

using prework::alloc_n;

int names_from(ZLVENV *env, char **names, const int32_t *keep, int32_t n, int32_t prefix,
               NameSet **out) {
  *out = nullptr;
  if (names == nullptr) return 0;
  Allocator *a = env->allocator;
  const char **list = alloc_n<const char *>(a, n);
  if (list == nullptr) return 1001;
  uint64_t bytes = 0;
  for (int32_t k = 0; k < n; ++k) {
    list[k] = names[keep[k]];
    bytes += (list[k] != nullptr ? std::strlen(list[k]) : 0) + 1;
  }
  int r = 0;
  NameSet *set = nameset_create(a, n > 0 ? n : 1, int64_t(bytes > 0 ? bytes : 1), prefix, 0, &r);
  if (set != nullptr && r == 0) r = nameset_add(a, set, n, list);
  zlvsys_free(a, &list);
  if (set == nullptr && r == 0) r = 1001;
  if (r != 0) {
    if (set != nullptr) nameset_free(a, &set);
    return r;
  }
  *out = set;
  return 0;
}

int names_from_list(ZLVENV *env, const char **list, int32_t n, int32_t prefix, NameSet **out) {
  *out = nullptr;
  Allocator *a = env->allocator;
  uint64_t bytes = 0;
  for (int32_t k = 0; k < n; ++k) bytes += (list[k] != nullptr ? std::strlen(list[k]) : 0) + 1;
  int r = 0;
  NameSet *set = nameset_create(a, n > 0 ? n : 1, int64_t(bytes > 0 ? bytes : 1), prefix, 0, &r);
  if (set != nullptr && r == 0) r = nameset_add(a, set, n, list);
  if (set == nullptr && r == 0) r = 1001;
  if (r != 0) {
    if (set != nullptr) nameset_free(a, &set);
    return r;
  }
  *out = set;
  return 0;
}

// The value a removed column was fixed at: its original bound for the
// codes of a fixing at a bound, else its state bounds when they meet.
// False for a column removed some other way (substituted out).
bool removed_member_value(const PresolveState *ps, int32_t j, double *value) {
  const int32_t code = ps->col_code[j];
  const bool own = j < ps->orig_ncols_full && ps->orig_lb != nullptr && ps->orig_ub != nullptr;
  if (own && (code == -1 || code == -6)) {
    *value = ps->orig_lb[j];
    return true;
  }
  if (own && (code == -2 || code == -7)) {
    *value = ps->orig_ub[j];
    return true;
  }
  if (std::fabs(ps->ub[j] - ps->lb[j]) <= 1e-10) {
    *value = ps->lb[j];
    return true;
  }
  return false;
}

// The presolved problem of a node problem of the search is a node problem
// of the same kind.
void carry_node_type(const ZLVLP *lp, ZLVLP *p) {
  if (p == nullptr) return;
  const int32_t t = lp->probtype;
  if (t != ZLV_PROB_NODELP && t != ZLV_PROB_NODEQP && t != ZLV_PROB_NODEQCP) return;
  if (p->probtype == ZLV_PROB_LP) p->probtype = ZLV_PROB_NODELP;
  else if (p->probtype == ZLV_PROB_QP) p->probtype = ZLV_PROB_NODEQP;
  else if (p->probtype == ZLV_PROB_QCP) p->probtype = ZLV_PROB_NODEQCP;
}

// The dual form of a pure LP (no quadratic data, cones, column types, sets
// or indicators: the dual is never formed for those, so no transfer that
// reads the state by original index follows). Rows and columns move down
// to their presolved indices in the state's own arrays, which are then
// rewritten into the dual and handed to the presolved problem.
int build_dual(ZLVENV *env, ZLVLP *lp, PresolveState *ps, int32_t m, int32_t n,
               const int32_t *col_keep) {
  Allocator *a = env->allocator;
  DetClock *clock = clock_of(env);
  for (int32_t i = 0; i < ps->nrows; ++i) {
    if (ps->row_count[i] < 0) continue;
    const int32_t r = ps->row_code[i];
    ps->rhs[r] = ps->rhs[i];
    ps->sense[r] = ps->sense[i];
    if (ps->dual_row_lb != nullptr) ps->dual_row_lb[r] = ps->dual_row_lb[i];
    if (ps->dual_row_ub != nullptr) ps->dual_row_ub[r] = ps->dual_row_ub[i];
    if (ps->row_names != nullptr) ps->row_names[r] = ps->row_names[i];
  }
  // Entries move down in place when the kept columns lie in index order
  // without overlap (every write then lands at or before the entry it
  // copies); otherwise they go to new arrays that replace the old ones.
  bool ordered = true;
  int64_t last = 0, nnz = 0;
  for (int32_t c = 0; c < n && ordered; ++c) {
    const int32_t j = col_keep[c];
    if (ps->col_count0[j] < 1) continue;
    ordered = ps->col_start[j] >= last;
    last = ps->col_end[j];
  }
  for (int32_t c = 0; c < n; ++c) {
    const int32_t j = col_keep[c];
    if (ps->col_count0[j] >= 1)
      for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k)
        nnz += ps->row_count[ps->col_rowidx[k]] > 0;
  }
  int32_t *idx = ps->col_rowidx;
  double *val = ps->col_value;
  if (!ordered) {
    idx = alloc_n<int32_t>(a, nnz);
    val = alloc_n<double>(a, nnz);
    if (idx == nullptr || val == nullptr) {
      zlvsys_free(a, &idx);
      zlvsys_free(a, &val);
      return 1001;
    }
  }
  int64_t at = 0;
  for (int32_t c = 0; c < n; ++c) {
    const int32_t j = col_keep[c];
    ps->lb[c] = ps->lb[j];
    ps->ub[c] = ps->ub[j];
    ps->obj[c] = ps->obj[j];
    if (ps->col_names != nullptr) ps->col_names[c] = ps->col_names[j];
    const int64_t start = at;
    if (ps->col_count0[j] >= 1)
      for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
        const int32_t i = ps->col_rowidx[k];
        if (ps->row_count[i] <= 0) continue;
        idx[at] = ps->row_code[i];
        val[at] = ps->col_value[k];
        ++at;
      }
    ps->col_start[c] = start;
    ps->col_count[c] = int32_t(at - start);
    ps->col_end[c] = at;
  }
  ps->col_start[n] = at;
  if (!ordered) {
    zlvsys_free(a, &ps->col_rowidx);
    zlvsys_free(a, &ps->col_value);
    ps->col_rowidx = idx;
    ps->col_value = val;
  }
  detclock_charge(clock, 2 * uint64_t(ps->nrows) + 4 * uint64_t(at) + 6 * uint64_t(n));
  int32_t dn = n, dm = m;
  int objsen = ps->obj_sense < 0 ? -1 : 1;
  int status = preutil_form_dual(env, lp, &dn, &dm, &objsen);
  if (status != 0) return status;
  NameSet *cnames = nullptr, *rnames = nullptr;
  if (ps->col_names != nullptr) {
    status = names_from_list(env, const_cast<const char **>(ps->col_names), dn, 'x', &cnames);
    if (status == 0)
      status = names_from_list(env, const_cast<const char **>(ps->row_names), dm, 'c', &rnames);
  }
  const char *src_name = lp->lpdata->name != nullptr ? lp->lpdata->name : "";
  const size_t len = std::strlen(src_name);
  char *name = status == 0 ? alloc_n<char>(a, int64_t(len) + 1) : nullptr;
  if (status == 0 && name == nullptr) status = 1001;
  if (status == 0) {
    std::memcpy(name, src_name, len + 1);
    const int64_t dnz = ps->col_start[dn];
    char *ctype = nullptr;
    ZLVLP *p = load_problem_from_arrays(env, &status, &name, dn, dm, objsen, &ps->obj, &ps->rhs,
                                        &ps->sense, &ps->col_start, &ps->col_count,
                                        &ps->col_rowidx, &ps->col_value, &ps->lb, &ps->ub,
                                        nullptr, &cnames, &rnames, dn > 0 ? dn : 1,
                                        dm > 0 ? dm : 1, dnz > 0 ? dnz : 1, &ctype);
    if (p != nullptr) {
      p->lpdata->objoffset = ps->obj_offset;
      ps->presolved = p;
      carry_node_type(lp, p);
    }
  }
  if (cnames != nullptr) nameset_free(a, &cnames);
  if (rnames != nullptr) nameset_free(a, &rnames);
  zlvsys_free(a, &name);
  return status;
}

}  // namespace

namespace {

// An eliminated problem is settled by its state alone unless something
// still acts on it after presolve: an indicator constraint not yet
// decided, a special ordered set, a quadratic constraint left unconverted,
// a lazy-constraint or user-cut callback, or a Benders partition.
bool nothing_left_to_act(ZLVENV *env, const ZLVLP *lp, const PresolveState *ps) {
  if (const auto *ind = static_cast<const IndicatorSet *>(ps->ind_copy))
    for (int32_t q = 0; q < ind->count; ++q)
      if (ind->state[q] != 5) return false;
  if (const auto *sos = static_cast<const SosData *>(ps->sos_copy))
    for (int32_t s = 0; s < sos->count; ++s)
      if (sos->types[s] == '1' || sos->types[s] == '2') return false;
  if (ps->qcp_conv != nullptr && ps->qcp_conv->converted > ps->qcp_conv->count2) return false;
  if (env->params1 != nullptr) {
    const ParamBlock2 *b2 = zlvparams_block2(env);
    if (b2->lazyconstraint_callback.func != nullptr || b2->usercut_callback.func != nullptr) return false;
  }
  return load_link_benders_usable(lp) == 0;
}

// The size lines of the presolved problem; its queries are not charged.
void print_reduced(ZLVENV *env, ZLVCHNL *ch, const char *kind, ZLVLP *p) {
  DetUncostedScope uncosted(env);
  const LpData *q = p->lpdata;
  int64_t nz = 0;
  for (int32_t c = 0; c < q->cols; ++c) nz += q->matcnt[c];
  message_printf(env, ch, "Reduced %s has %lld rows, %lld columns, and %lld nonzeros.\n", kind,
                 (long long)q->rows, (long long)q->cols, (long long)nz);
  if (ouris_is_mip(p)) {
    int64_t bin = 0, gen = 0;
    for (int32_t c = 0; q->ctype != nullptr && c < q->cols; ++c) {
      bin += q->ctype[c] == 'B';
      gen += q->ctype[c] == 'I';
    }
    message_printf(env, ch, "Reduced %s has %lld binaries, %lld generals, %lld SOSs, and %lld indicators.\n",
                   kind, (long long)bin, (long long)gen, (long long)(q->sos != nullptr ? q->sos->count : 0),
                   (long long)constraints_ind_count(p));
  }
  const QMatrix *Q = p->qpdata != nullptr ? p->qpdata->q : nullptr;
  if (Q != nullptr)
    message_printf(env, ch, "Reduced %s objective Q matrix has %lld nonzeros.\n", kind,
                   (long long)(Q->diagonal ? Q->nquad : Q->nnz));
  if (ouris_is_qcp(p))
    message_printf(env, ch, "Reduced %s has %lld quadratic constraints.\n", kind,
                   (long long)load_link_qc_count(p));
}

}  // namespace

int preutil_column_kept(const int32_t *col_count0, const int32_t *col_lock, int sos_kept,
                        int32_t j) {
  if (col_count0[j] >= 0) return 1;
  return sos_kept && col_lock != nullptr && (col_lock[j] & PRESOLVE_LOCK_SOS) != 0 ? 1 : 0;
}

int preutil_build_presolved(ZLVENV *env, ZLVLP *lp) {
  PresolveState *ps = lp->presolve;
  Allocator *a = env->allocator;
  DetClock *clock = clock_of(env);
  const int32_t m0 = ps->nrows, n0 = ps->ncols;
  // The primal form hands the presolved problem compacted copies: the QP,
  // cone, indicator, set and protected-column transfers after it read the
  // state by original index. The dual form compacts the state's own arrays.
  int32_t *row_keep = alloc_n<int32_t>(a, m0);
  int32_t *col_keep = alloc_n<int32_t>(a, n0);
  if (row_keep == nullptr || col_keep == nullptr) {
    zlvsys_free(a, &row_keep);
    zlvsys_free(a, &col_keep);
    return 1001;
  }
  int32_t m = 0, n = 0;
  for (int32_t i = 0; i < m0; ++i) {
    if (ps->row_count[i] >= 0) {
      ps->row_code[i] = m;
      row_keep[m++] = i;
    } else if (ps->row_code[i] >= 0) {
      ps->row_code[i] = -1;
    }
  }
  int64_t nnz = 0;
  // Members of surviving special ordered sets stay even when removed: a
  // member fixed away still counts towards its set, and a type-2 set's
  // adjacency runs through its zero members. Such a column enters the
  // presolved problem fixed at its value, without cost or entries.
  const SosData *sos = ps->is_mip != 0 ? static_cast<const SosData *>(ps->sos_copy) : nullptr;
  const int sos_kept = sos != nullptr && sos->count > 0 ? 1 : 0;
  double *fixed_at = nullptr;
  if (sos_kept) {
    fixed_at = alloc_n<double>(a, n0);
    if (fixed_at == nullptr) {
      zlvsys_free(a, &row_keep);
      zlvsys_free(a, &col_keep);
      return 1001;
    }
  }
  for (int32_t j = 0; j < n0; ++j) {
    if (!preutil_column_kept(ps->col_count0, ps->col_lock, sos_kept, j)) continue;
    if (ps->col_count0[j] < 0 && !removed_member_value(ps, j, &fixed_at[j])) continue;
    ps->col_code[j] = n;
    col_keep[n++] = j;
    if (ps->col_count0[j] >= 1)
      for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k)
        if (ps->row_count[ps->col_rowidx[k]] > 0) ++nnz;
  }
  detclock_charge(clock, 2 * uint64_t(m0) + 3 * uint64_t(n0));
  if (ps->dual_mode == 1) {
    int status = preutil_link->qppreso_check_removed(ps);
    if (status == 0) status = build_dual(env, lp, ps, m, n, col_keep);
    zlvsys_free(a, &row_keep);
    zlvsys_free(a, &col_keep);
    zlvsys_free(a, &fixed_at);
    return status;
  }
  char *name = nullptr;
  const char *src_name = lp->lpdata->name != nullptr ? lp->lpdata->name : "";
  const size_t len = std::strlen(src_name);
  name = alloc_n<char>(a, int64_t(len) + 1);
  double *obj = alloc_n<double>(a, n), *lb = alloc_n<double>(a, n), *ub = alloc_n<double>(a, n);
  double *rhs = alloc_n<double>(a, m), *val = alloc_n<double>(a, nnz);
  char *sense = alloc_n<char>(a, m);
  int64_t *beg = alloc_n<int64_t>(a, int64_t(n) + 1);
  int32_t *cnt = alloc_n<int32_t>(a, n), *ind = alloc_n<int32_t>(a, nnz);
  NameSet *cnames = nullptr, *rnames = nullptr;
  int status = 0;
  int objsen = ps->obj_sense < 0 ? -1 : 1;
  if (name == nullptr || obj == nullptr || lb == nullptr || ub == nullptr || rhs == nullptr ||
      val == nullptr || sense == nullptr || beg == nullptr || cnt == nullptr || ind == nullptr) {
    status = 1001;
  } else {
    std::memcpy(name, src_name, len + 1);
    for (int32_t r = 0; r < m; ++r) {
      rhs[r] = ps->rhs[row_keep[r]];
      sense[r] = ps->sense[row_keep[r]];
    }
    int64_t at = 0;
    for (int32_t c = 0; c < n; ++c) {
      const int32_t j = col_keep[c];
      obj[c] = ps->obj[j];
      lb[c] = ps->lb[j];
      ub[c] = ps->ub[j];
      if (ps->col_count0[j] < 0) {
        obj[c] = 0.0;
        lb[c] = ub[c] = fixed_at[j];
      }
      beg[c] = at;
      if (ps->col_count0[j] >= 1)
        for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
          const int32_t i = ps->col_rowidx[k];
          if (ps->row_count[i] <= 0) continue;
          ind[at] = ps->row_code[i];
          val[at] = ps->col_value[k];
          ++at;
        }
      cnt[c] = int32_t(at - beg[c]);
    }
    beg[n] = at;
    detclock_charge(clock, 4 * uint64_t(at) + 4 * uint64_t(n) + 2 * uint64_t(m));
    status = preutil_link->qppreso_check_removed(ps);
    if (status == 0) status = names_from(env, ps->col_names, col_keep, n, 'x', &cnames);
    if (status == 0) status = names_from(env, ps->row_names, row_keep, m, 'c', &rnames);
  }
  // A continuous problem's cones are carried onto the reduced columns and
  // its arrays take the cone barrier's shape before the problem is made
  // (when it keeps a column).
  const bool shaped = status == 0 && ps->cone_layer != nullptr && ps->is_mip == 0 && n > 0;
  SocpReducedArrays shape{n, m, nnz, obj, lb, ub, rhs, sense, beg, cnt, ind, val, cnames, rnames, 0.0};
  QConstrBlock *cones = nullptr;
  if (shaped) {
    status = preutil_link->socppre_compactcones(env, ps, n);
    if (status == 0)
      status = preutil_link->socppre_buildreduced(env, lp, ps, &shape, col_keep, &cones);
    // The arrays the shape replaced are freed by it.
    obj = shape.obj, lb = shape.lb, ub = shape.ub, rhs = shape.rhs, sense = shape.sense;
    beg = shape.beg, cnt = shape.cnt, ind = shape.ind, val = shape.val;
  }
  const int32_t pn = shaped ? shape.n : n, pm = shaped ? shape.m : m;
  const int64_t pnz = shaped ? shape.nnz : nnz;
  if (status == 0) {
    // A mixed-integer state hands its column types to the presolved problem;
    // an own integer column whose presolved bounds are exactly 0 and 1 is
    // binary there.
    char *ctype = nullptr;
    if (ps->is_mip != 0 && ps->ctype != nullptr) {
      ctype = alloc_n<char>(a, n);
      if (ctype == nullptr) status = 1001;
      else
        for (int32_t c = 0; c < n; ++c) {
          const int32_t j = col_keep[c];
          ctype[c] = ps->ctype[j];
          if (j < ps->orig_ncols_full && ctype[c] == 'I' && lb[c] == 0.0 && ub[c] == 1.0)
            ctype[c] = 'B';
        }
    }
    ZLVLP *p = status != 0 ? nullptr : load_problem_from_arrays(env, &status, &name, pn, pm, objsen,
                                        &obj, &rhs, &sense, &beg, &cnt, &ind, &val, &lb, &ub,
                                        nullptr, &cnames, &rnames, pn > 0 ? pn : 1, pm > 0 ? pm : 1,
                                        pnz > 0 ? pnz : 1, &ctype);
    if (p != nullptr) {
      p->lpdata->objoffset = ps->obj_offset + shape.offset;
      ps->presolved = p;
      status = preutil_link->qppreso_install_presolved(env, ps, p, col_keep, n);
      // An indefinite Q over binary columns is repaired on the presolved
      // problem; one that cannot be (5002) is left to the convexity verdict.
      if (status == 0 && ps->is_mip != 0 && ouris_is_qp(p) && ps->qp_make_psd == 1 && ps->reduce >= 2 &&
          p->linearisation == nullptr && lp->linearisation == nullptr) {
        status = preutil_link->qppsd_makepsd(env, p);
        if (status == 5002) status = 0;
      }
      // The cones left become the presolved problem's quadratic
      // constraints.
      const int32_t state_cols = ps->ncols;
      if (status == 0 && cones != nullptr) preutil_link->socpload_installqconstrs(env, p, &cones);
      // Cones are carried over only onto a problem that keeps a column.
      if (status == 0 && ps->cone_layer != nullptr && ps->is_mip != 0 && n > 0)
        status = preutil_link->socppre_reduced_qconstrs(env, lp, ps, p, col_keep, n);
      // A mixed-integer problem's large cones and separable rows become
      // linear rows over added columns, the cones' own added columns (the
      // state's columns from state_cols on) included.
      if (status == 0 && ps->cone_layer != nullptr && ps->is_mip != 0) {
        const int32_t np = p->lpdata->cols;
        try {
          std::vector<int32_t> keep(col_keep, col_keep + n);
          for (int32_t c = n; c < np; ++c) keep.push_back(state_cols + (c - n));
          status = preind_link->mipsocpdisagg_presolve(env, ps, p, keep.data(), np);
        } catch (const std::bad_alloc &) {
          status = 1001;
        }
      }
    }
    // What is left of the indicator constraints goes to the presolved
    // problem as rows and as its indicator set.
    if (status == 0 && p != nullptr && ps->ind_copy != nullptr)
      status = preind_link->mipivar_transfer(env, lp, p, ps->col_code, ps->row_code);
    if (ctype != nullptr) zlvsys_free(a, &ctype);
  }
  // The surviving sets and the priority order move to the presolved
  // problem through the column map.
  if (status == 0 && ps->is_mip != 0) {
    int32_t *map = alloc_n<int32_t>(a, n0);
    if (map == nullptr) {
      status = 1001;
    } else {
      for (int32_t j = 0; j < n0; ++j) map[j] = -1;
      for (int32_t c = 0; c < n; ++c) map[col_keep[c]] = c;
      status = preutil_mip_link->mippreso_transfer_sos_order(env, lp, ps->presolved, map);
      zlvsys_free(a, &map);
    }
  }
  if (status == 0) carry_node_type(lp, ps->presolved);
  if (status == 0 && ps->col_lock != nullptr) {
    int32_t *prot = alloc_n<int32_t>(a, n);
    if (prot == nullptr) {
      status = 1001;
    } else {
      int32_t k = 0;
      for (int32_t c = 0; c < n; ++c)
        if ((ps->col_lock[col_keep[c]] & 0x40007) != 0) prot[k++] = c;
      if (k > 0) status = preadv_copyprotected(env, ps->presolved, k, prot);
      zlvsys_free(a, &prot);
    }
  }
  if (cones != nullptr) preutil_link->qcon_freearray(env, &cones);
  if (cnames != nullptr) nameset_free(a, &cnames);
  if (rnames != nullptr) nameset_free(a, &rnames);
  zlvsys_free(a, &name);
  zlvsys_free(a, &obj);
  zlvsys_free(a, &lb);
  zlvsys_free(a, &ub);
  zlvsys_free(a, &rhs);
  zlvsys_free(a, &val);
  zlvsys_free(a, &sense);
  zlvsys_free(a, &beg);
  zlvsys_free(a, &cnt);
  zlvsys_free(a, &ind);
  zlvsys_free(a, &row_keep);
  zlvsys_free(a, &col_keep);
  zlvsys_free(a, &fixed_at);
  return status;
}

int preutil_summary(ZLVENV *env, ZLVLP *lp, PresolveState *ps) {
  const bool mip = ps->is_mip != 0;
  const bool log = zlvparams_int_or(env, 1043, 1) != 0;
  ZLVCHNL *ch = env_results_channel(env);
  const bool has_q = ps->q_diag != nullptr || ps->q_start != nullptr;
  const bool qcp = ouris_is_qcp(lp) != 0;
  const char *kind = mip ? (has_q ? "MIQP" : qcp ? "MIQCP" : "MIP") : has_q ? "QP" : qcp ? "QCP" : "LP";
  // The indicator constraints settle once more on the final bounds.
  if (ps->ind_copy != nullptr && ps->caller_flag != 2) {
    const int s = preind_link->mipivar_presolve_fixings(env, ps);
    if (s != 0) return s;
  }
  preutil_release_pass_data(env, ps, ps->dual_mode != -1 || (mip && qcp));
  bool achieved = ps->rows_removed > 0 || ps->rows_added > 0 || ps->cols_removed > 0 ||
                  ps->cols_added > 0 || ps->coefs_modified > 0 || ps->indicator_reductions > 0 ||
                  ps->sos_reductions > 0 || ps->qconstr_reductions > 0 ||
                  ps->binary_conversions > 0;
  if (!achieved) {
    if (ps->agg_substitutions > 0 || (ps->bounds_tightened != 0 && mip)) achieved = true;
    else if (ps->dual_mode == 1 && !mip && !has_q) achieved = true;
    else if (qcp || (ps->col_orbit != nullptr && ps->row_orbit != nullptr) || ps->q_by_cholesky ||
             ps->q_by_ldl || ps->q_linearize)
      achieved = true;
  }
  if (!achieved && ps->strengthened != nullptr && ps->bound_strength != 1) {
    const LpData *d = lp->lpdata;
    int64_t count = 0;
    for (int32_t j = 0; j < ps->orig_ncols_full && j < ps->ncols; ++j) {
      if (d->lb != nullptr && j < d->cols && d->lb[j] <= -1e20 && ps->lb[j] > -1e20) ++count;
      if (d->ub != nullptr && j < d->cols && d->ub[j] >= 1e20 && ps->ub[j] < 1e20) ++count;
    }
    if (10 * count < ps->orig_ncols_full) zlvsys_free(env->allocator, &ps->strengthened);
  }
  // A mixed-integer objective presolve did not otherwise reduce: a convex Q
  // gets its factor here, and an indefinite one is reason enough to build
  // the presolved problem (where it is repaired or refused).
  if (!achieved && mip && has_q && ps->caller_flag == 0) {
    int convex = 1;
    int s = preutil_link->qpfactor_convex(env, lp, &convex);
    s = preutil_limit_status_to_error(s);
    if (s != 0 && s != 5002 && s != -5002) return s;
    achieved = convex == 0;
  }
  if (achieved || ps->strengthened != nullptr || ps->caller_flag != 0 || ps->symmetry > 0) {
    if (log) {
      if (ps->presolve_on != 0) {
        if (ps->rows_removed != 0 || ps->cols_removed != 0)
          message_printf(env, ch, "%s Presolve eliminated %lld rows and %lld columns.\n", kind,
                         (long long)ps->rows_removed, (long long)ps->cols_removed);
        if (ps->rows_added != 0 || ps->cols_added != 0)
          message_printf(env, ch, "%s Presolve added %lld rows and %lld columns.\n", kind,
                         (long long)ps->rows_added, (long long)ps->cols_added);
        if (mip && ps->coefs_modified != 0)
          message_printf(env, ch, "%s Presolve modified %lld coefficients.\n", kind,
                         (long long)ps->coefs_modified);
      } else {
        if (ps->rows_removed != 0 || ps->cols_removed != 0)
          message_printf(env, ch, "Reduced presolve eliminated %lld rows and %lld columns.\n",
                         (long long)ps->rows_removed, (long long)ps->cols_removed);
        if (ps->rows_added != 0 || ps->cols_added != 0)
          message_printf(env, ch, "Reduced presolve added %lld rows and %lld columns.\n",
                         (long long)ps->rows_added, (long long)ps->cols_added);
      }
      if (ps->aggregator != 0 && ps->agg_substitutions != 0)
        message_printf(env, ch, "Aggregator did %lld substitutions.\n",
                       (long long)ps->agg_substitutions);
    }
    // Removed members of surviving sets stay in the presolved problem
    // (fixed), so they do not count as eliminated.
    const SosData *sos = mip ? static_cast<const SosData *>(ps->sos_copy) : nullptr;
    const int sos_kept = sos != nullptr && sos->count > 0 ? 1 : 0;
    int32_t rr = 0, cr = 0;
    for (int32_t i = 0; i < ps->nrows; ++i) rr += ps->row_count[i] < 0;
    for (int32_t j = 0; j < ps->ncols; ++j)
      cr += !preutil_column_kept(ps->col_count0, ps->col_lock, sos_kept, j);
    detclock_charge(clock_of(env), uint64_t(ps->nrows) + uint64_t(ps->ncols));
    ps->rows_removed = rr;
    ps->cols_removed = cr;
    if (rr == ps->nrows && cr == ps->ncols && nothing_left_to_act(env, lp, ps)) {
      if (log) message_printf(env, ch, "All rows and columns eliminated.\n");
    } else {
      const int s = preutil_build_presolved(env, lp);
      if (s != 0) return s;
      ps->presolved->mode_word = ps->lp_flags;
      if (log) print_reduced(env, ch, kind, ps->presolved);
    }
    preutil_release_copy_data(env, ps);
  } else {
    if (log && (ps->presolve_on != 0 || ps->aggregator != 0))
      message_printf(env, ch, "No %s presolve or aggregator reductions.\n", kind);
    preutil_free_presolve(env, lp);
  }
  return 0;
}
