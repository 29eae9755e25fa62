// The problem object: construction from arrays, the empty problem, release
// of everything a problem owns, and the internal column layout (range
// columns, column ends, slack list, capacity growth).
#include "zelvo/model/load.h"

#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Bounds and range values at or past this magnitude count as infinite; larger ones are pulled back
// to exactly this value, so infinity has one representation.
constexpr double kInf = 1e20;

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

// A problem left in the object list of an environment being destroyed.
void free_listed_problem(ZLVENV *env, void *object) {
  // The free function gets the address of a local copy, so only that copy can be cleared; a
  // pointer the caller still holds to this problem is dangling afterwards.
  auto *lp = static_cast<ZLVLP *>(object);
  load_freeprob(env, &lp);
}

}  // namespace

void *load_alloc_bytes(Allocator *a, uint64_t size, int64_t n, bool zero) {
  if (n < 0) return nullptr;
  // An empty array still gets one element, so a null result means failure and callers need no
  // special case for zero rows or columns.
  if (n == 0) n = 1;
  uint64_t total = 0;
  if (!zlvsys_size_sum(&total, 1, size, n)) return nullptr;
  return zero ? zlvsys_calloc(a, 1, total) : zlvsys_malloc(a, total);
}

int load_realloc_bytes(Allocator *a, void **pp, uint64_t size, int64_t n) {
  if (n < 0) return 1001;
  if (n == 0) n = 1;
  uint64_t total = 0;
  if (!zlvsys_size_sum(&total, 1, size, n)) return 1001;
  // A null *pp is allocated afresh, so the same call serves arrays that do not exist yet and
  // arrays to be resized.
  void *p = *pp == nullptr ? zlvsys_malloc(a, total) : zlvsys_realloc(a, *pp, total);
  if (p == nullptr) return 1001;
  *pp = p;
  return 0;
}

// ---- Construction ------------------------------------------------------------

ZLVLP *load_problem_from_arrays(ZLVENV *env, int *status, char **name, int32_t n, int32_t m,
                                int32_t objsen, double **obj, double **rhs, char **sense,
                                int64_t **matbeg, int32_t **matcnt, int32_t **matind,
                                double **matval, double **lb, double **ub, double **rngval,
                                NameSet **colnames, NameSet **rownames, int32_t colcap,
                                int32_t rowcap, int64_t nzcap, char **ctype) {
  int dummy = 0;
  // Ownership depends on how far construction gets. Failures up to the allocation of the LpData
  // record leave every array with the caller. After that the holders of the taken arrays are null,
  // and a failure frees those arrays with the problem. A caller may therefore free all its holders
  // whatever the outcome, as load_createprob does.
  if (status == nullptr) status = &dummy;
  *status = 0;
  if (name == nullptr || *name == nullptr) {
    *status = 1004;
    return nullptr;
  }
  // Counts beyond their capacities would be written past the arrays.
  if (rowcap <= 0 || colcap <= 0 || nzcap <= 0 || n < 0 || m < 0 || n > colcap || m > rowcap) {
    *status = ZLV_INTERR_CAPACITY;
    return nullptr;
  }
  Allocator *a = alloc_of(env);
  // Zero filling makes every attached record start as null, which lets the failure path below run
  // the full release on a partly built problem.
  auto *lp = static_cast<ZLVLP *>(zlvsys_calloc(a, 1, sizeof(ZLVLP)));
  if (lp == nullptr) {
    *status = 1001;
    return nullptr;
  }
  lp->self = lp;
  lp->root_env = env_root(env, nullptr);
  lp->kind = ZLV_OBJ_PROBLEM;
  lp->owner = lp;
  lp->self2 = lp;
  lp->mode_word = 0;
  lp->extension_flag = 0;
  lp->probtype = ZLV_PROB_LP;
  lp->active_callback = &lp->own_callback;

  auto *d = static_cast<LpData *>(zlvsys_calloc(a, 1, sizeof(LpData)));
  if (d == nullptr) {
    // No array has been taken yet, so freeing the bare record is enough and the caller's holders
    // are still intact.
    lp->self = nullptr;
    zlvsys_free(a, &lp);
    *status = 1001;
    return nullptr;
  }
  lp->lpdata = d;

  // Take every array before looking at any of them.
  auto take = [](auto **holder) {
    using T = std::remove_pointer_t<decltype(holder)>;
    // A null holder and a holder of null both end as a null field. For a required array the check
    // further down turns this into 1004; range values and name sets may stay null.
    if (holder == nullptr) return T(nullptr);
    T v = *holder;
    *holder = nullptr;
    return v;
  };
  d->name = take(name);
  d->cols = n;
  d->rows = m;
  d->colcap = colcap;
  d->rowcap = rowcap;
  d->nzcap = nzcap;
  d->objsen = uchange_objsen_value(objsen);
  d->obj = take(obj);
  d->rhs = take(rhs);
  d->sense = take(sense);
  d->matbeg = take(matbeg);
  d->matcnt = take(matcnt);
  d->matind = take(matind);
  d->matval = take(matval);
  d->lb = take(lb);
  d->ub = take(ub);
  d->rngval = take(rngval);
  d->colnames = take(colnames);
  d->rownames = take(rownames);
  d->reserve_cols = 0;
  d->slacks_built = 0;
  d->nonc_count = 0;
  d->structure_class = -1;
  // These counts cover the structural columns only for now; the range-column step raises wcols and
  // the slack step derives icols from it.
  d->wcols = d->icols = d->icols_art = n;
  d->scale_mode = -1;
  d->row_growth = zlvparams_dbl_or(env, ZLV_PARAM_RFILEMUL, 3.0);
  d->col_growth = zlvparams_dbl_or(env, ZLV_PARAM_CFILEMUL, 3.0);
  d->objoffset = 0.0;
  d->one_a = d->one_b = 1;
  d->one_c = 1;
  d->tol[0] = zlvparams_dbl_or(env, 1050, 1e-6);
  d->tol[1] = zlvparams_dbl_or(env, 1049, 1e-6);
  d->tol[2] = zlvparams_dbl_or(env, 1050, 1e-6);
  d->tol[3] = zlvparams_dbl_or(env, 1049, 1e-6);

  // Types come before the range columns, because the range-column step writes type 'C' for its
  // columns only when a type array already exists.
  if (ctype != nullptr && *ctype != nullptr) load_link->mip_setctype(env, lp, ctype);

  int r = 0;
  // The test for missing arrays waits until everything has been taken, so that the arrays that
  // were supplied are released together with the problem.
  if (d->name == nullptr || d->obj == nullptr || d->rhs == nullptr || d->sense == nullptr ||
      d->matbeg == nullptr || d->matcnt == nullptr || d->matind == nullptr ||
      d->matval == nullptr || d->lb == nullptr || d->ub == nullptr)
    r = 1004;
  // The order matters: range columns fix the number of working columns, the column ends are
  // computed for that many, and the slack list numbers its columns after them.
  if (r == 0) r = load_build_range_columns(env, lp);
  if (r == 0) r = load_build_column_ends(env, lp);
  if (r == 0) r = load_build_slack_list(env, lp);
  if (r == 0) r = load_link_cache_create(env, lp);
  // A problem with one objective keeps no objective set: the null set is the
  // single-objective state that the multi-objective code starts from.
  if (r != 0) {
    // The problem is not in the environment's list yet, so it is freed without being unlinked.
    load_free_problem_data(env, &lp, 1);
    *status = r;
    return nullptr;
  }
  // Linking comes last, so the environment's list receives only fully built problems.
  env_register_object_free(ENV_OBJ_PROBLEM, free_listed_problem);
  env_link_problem(env, load_list_node(lp));
  return lp;
}

ZLVLP *load_createprob(ZLVENV *env, int *status, const char *name) {
  Allocator *a = alloc_of(env);
  if (name == nullptr) name = "";
  size_t len = std::strlen(name);
  char *copy = load_alloc<char>(a, static_cast<int64_t>(len) + 1);
  // One zeroed element per array, matching the capacities of 1 passed below: the constructor
  // rejects a capacity of 0 even for a problem with no rows and no columns.
  double *obj = load_alloc<double>(a, 1, true);
  double *rhs = load_alloc<double>(a, 1, true);
  char *sense = load_alloc<char>(a, 1, true);
  int64_t *beg = load_alloc<int64_t>(a, 1, true);
  int32_t *cnt = load_alloc<int32_t>(a, 1, true);
  int32_t *ind = load_alloc<int32_t>(a, 1, true);
  double *val = load_alloc<double>(a, 1, true);
  double *lb = load_alloc<double>(a, 1, true);
  double *ub = load_alloc<double>(a, 1, true);
  ZLVLP *lp = nullptr;
  int r = 0;
  // All allocations are tested together; the frees at the end release whichever of them succeeded.
  if (copy == nullptr || obj == nullptr || rhs == nullptr || sense == nullptr || beg == nullptr ||
      cnt == nullptr || ind == nullptr || val == nullptr || lb == nullptr || ub == nullptr) {
    r = 1001;
  } else {
    std::memcpy(copy, name, len + 1);
    lp = load_problem_from_arrays(env, &r, &copy, 0, 0, 1, &obj, &rhs, &sense, &beg, &cnt, &ind,
                                  &val, &lb, &ub, nullptr, nullptr, nullptr, 1, 1, 1, nullptr);
  }
  // Arrays the constructor took have left null holders here, so these calls release only what
  // still belongs to this function.
  zlvsys_free(a, &copy);
  zlvsys_free(a, &obj);
  zlvsys_free(a, &rhs);
  zlvsys_free(a, &sense);
  zlvsys_free(a, &beg);
  zlvsys_free(a, &cnt);
  zlvsys_free(a, &ind);
  zlvsys_free(a, &val);
  zlvsys_free(a, &lb);
  zlvsys_free(a, &ub);
  if (status != nullptr) *status = r;
  return r == 0 ? lp : nullptr;
}

// ---- Release -------------------------------------------------------------------

namespace {

void unlink_and_free(ZLVENV *env, ZLVLP **slot) {
  if (*slot == nullptr) return;
  // The slot is emptied before the release starts, so the parent no longer refers to the attached
  // problem while that problem is being taken apart.
  ZLVLP *p = *slot;
  *slot = nullptr;
  env_unlink_problem(env, load_list_node(p));
  load_free_problem_data(env, &p, 1);
}

void free_lpdata(ZLVENV *env, ZLVLP *lp) {
  LpData *d = lp->lpdata;
  if (d == nullptr) return;
  Allocator *a = alloc_of(env);
  // Unscaling needs the current factors, so it has to come before the factor arrays are freed.
  if (ouris_is_scaled(lp)) {
    freezer_invalidate(env, lp, 53);
    load_unscale_matrix(lp, detmt_env_clock(env));
    load_unscale_vectors(lp, detmt_env_clock(env));
  }
  // While the data are scaled these two point at the stored factor arrays, so they are cleared
  // before those arrays go.
  d->act_rowscale = d->act_colscale = nullptr;
  zlvsys_free(a, &d->rowscale);
  zlvsys_free(a, &d->colscale);
  d->scale_mode = -1;
  zlvsys_free(a, &d->slack_coef);
  zlvsys_free(a, &d->slack_rows);
  // The disable record goes before the column arrays: while it hides rows
  // the column ends and counts are arrays of its own block, and its release
  // hands the model's own arrays back (freeing them in the model's order
  // would free a pointer into that block and lose the model's ends).
  load_link_disable_free(env, lp);
  zlvsys_free(a, &d->matend);
  load_link_cache_destroy(env, lp);
  zlvsys_free(a, &d->name);
  zlvsys_free(a, &d->obj);
  load_link_objset_free(env, lp);
  zlvsys_free(a, &d->rhs);
  zlvsys_free(a, &d->sense);
  zlvsys_free(a, &d->matbeg);
  zlvsys_free(a, &d->matcnt);
  zlvsys_free(a, &d->matind);
  zlvsys_free(a, &d->matval);
  zlvsys_free(a, &d->lb);
  zlvsys_free(a, &d->ub);
  zlvsys_free(a, &d->rngval);
  zlvsys_free(a, &d->lb2);
  zlvsys_free(a, &d->ub2);
  nameset_free(a, &d->colnames);
  nameset_free(a, &d->rownames);
  load_link->mipload_freesos(env, lp);
  zlvsys_free(a, &d->rowsym);
  zlvsys_free(a, &d->colsym);
  zlvsys_free(a, &lp->lpdata);
}

}  // namespace

void load_free_presolve_link(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->presolved == nullptr || !ouris_is_env(env)) return;
  // The presolved problem is itself in the environment's object list, which is why a valid
  // environment is required before it can be unlinked.
  unlink_and_free(env, &lp->presolved);
}

void load_free_nodeqcp(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->nodeqcp == nullptr || !ouris_is_env(env)) return;
  unlink_and_free(env, &lp->nodeqcp);
}

void load_free_indefqp(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->indefqp == nullptr) return;
  unlink_and_free(env, &lp->indefqp);
}

void load_free_fixed_form(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->fixed_form == nullptr || !ouris_is_env(env)) return;
  ZLVLP *ff = lp->fixed_form;
  // MipData is only forward-declared, so its first pointer-sized word is read raw. Anyone changing
  // that record must keep this word first, or the test reads something else.
  const bool search_word_clear =
      lp->mipdata == nullptr || *reinterpret_cast<void *const *>(lp->mipdata) == nullptr;
  // The fixed form's basis becomes this problem's starting basis, copied
  // with its values in this problem's scaling (nothing when the shapes
  // differ); the release goes on whatever the copy answers.
  if (lp->basis == nullptr && ff->basis != nullptr && search_word_clear)
    (void)load_link->oddutil_transfer_basis(env, ff, lp);
  // The callback settings are copied by value, because the fixed form's own record disappears with
  // the release below.
  if (ouris_is_problem(lp) && ouris_is_problem(ff) && ff->active_callback != nullptr &&
      lp->active_callback != nullptr)
    *lp->active_callback = *ff->active_callback;
  unlink_and_free(env, &lp->fixed_form);
}

void load_free_symmetry_arrays(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->lpdata == nullptr) return;
  // free_lpdata releases the same two arrays again later, so these calls depend on the pointers
  // being null afterwards.
  zlvsys_free(alloc_of(env), &lp->lpdata->rowsym);
  zlvsys_free(alloc_of(env), &lp->lpdata->colsym);
}

void load_release_solve_data(ZLVENV *env, ZLVLP *lp) {
  // Model data, solution and basis are not freed here. A problem without a basis may even gain
  // one, since releasing the fixed form hands its basis over.
  if (lp != nullptr) {
    load_link_sifting_free(env, lp);
    load_link_barrier_free(env, lp);
    if (ouris_is_env(env)) {
      load_free_fixed_form(env, lp);
      load_free_presolve_link(env, lp);
    }
  }
  load_link_presolve_free(env, lp);
}

void load_free_problem_data(ZLVENV *env, ZLVLP **lpp, int release) {
  // This does not unlink the problem itself; a caller that releases a listed problem must unlink
  // it first, as load_freeprob does. With release 0 the contents go but the record stays allocated
  // with its validity mark set.
  if (lpp == nullptr || *lpp == nullptr) return;
  ZLVLP *lp = *lpp;
  Allocator *a = alloc_of(env);
  const bool live_env = ouris_is_env(env) != 0;

  // Quadratic parts, sifting, barrier.
  load_link_qcdata_free(env, lp);
  load_link_sifting_free(env, lp);
  load_link_qpdata_free(env, lp);
  load_link_objscale_free(env, lp);
  load_link_barrier_free(env, lp);
  // Attached problems: node QCP, indefinite QP, fixed form, presolved problem.
  if (live_env) load_free_nodeqcp(env, lp);
  load_free_indefqp(env, lp);
  // The fixed form goes before the MIP data, the basis and the model data, because its release
  // reads this problem's MIP data and may copy a basis in this problem's scaling.
  if (live_env) load_free_fixed_form(env, lp);
  if (live_env) load_free_presolve_link(env, lp);
  // MIP data, presolve, simplex copies.
  load_link_clonelink_free(env, lp);
  load_link_mipdata_free(env, lp);
  load_link_presolve_free(env, lp);
  load_link_attachments_free(env, lp);
  load_link_rowwise_free(env, lp);
  load_link_dual_free(env, lp);
  // Conflict records, work records.
  load_free_conflict_arrays(env, lp);
  load_link_conflict_block_free(env, lp);
  load_link_primal_free(env, lp);
  load_link_qpsimplex_free(env, lp);
  load_free_simplex_arrays(env, lp);
  // Factor.
  load_link_factor_free(env, lp);
  // Solution and basis.
  load_free_solution_arrays(env, lp);
  // This also catches a basis that the fixed form handed over a few steps earlier.
  load_free_basis(env, lp);
  // Protected variables.
  load_free_protected(env, lp);
  // Pools, linearisation, annotations, Benders, multi-objective data.
  load_link_pool_record_free(env, &lp->pool_rec2);
  load_link_linearisation_free(env, lp);
  load_link_pool_record_free(env, &lp->pool_rec);
  load_link_solnpool_free(env, lp);
  load_link_annotations_free(env, lp);
  load_link_benders_free(env, lp);
  load_link_multiobj_free(env, lp);
  // Cardinality set owned by this record.
  load_link_cardset_free(env, lp);
  // Model data.
  free_lpdata(env, lp);
  // The record itself.
  if (release) {
    // The validity mark is cleared before the memory is returned.
    lp->self = nullptr;
    zlvsys_free(a, lpp);
  }
}

void load_freeprob(ZLVENV *env, ZLVLP **lpp) {
  if (lpp == nullptr || *lpp == nullptr) return;
  // The list node is the start of the problem record, so freeing first would leave the
  // neighbouring nodes linked into released memory.
  env_unlink_problem(env, load_list_node(*lpp));
  load_free_problem_data(env, lpp, 1);
}

// ---- Internal column layout ------------------------------------------------------

int load_build_range_columns(ZLVENV *env, ZLVLP *lp) {
  // Each ranged row i gets a zero-cost column y after the structural ones, with the single entry
  // -1 in that row, so the row reads a·x - y = rhs. With rhs 4 and range value 3, y lies in [0, 3]
  // and a·x in [4, 7]; with range value -3, y lies in [-3, 0] and a·x in [1, 4].
  if (!ouris_is_problem(lp)) return 1009;
  LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  int32_t k = n;
  int r = 0;
  if (d->rngval != nullptr) {
    // New entries go directly behind the last structural column, so that column must also be the
    // last one stored in matind and matval; otherwise live entries would be overwritten.
    int64_t pos = n > 0 ? d->matbeg[n - 1] + d->matcnt[n - 1] : 0;
    const bool scaled = ouris_is_scaled(lp) != 0;
    for (int32_t i = 0; i < d->rows; ++i) {
      if (d->sense[i] != 'R') continue;
      // Every ranged row needs one spare column and one spare nonzero. When they run out, wcols
      // keeps its old value, so the columns written so far do not count as working columns.
      if (k >= d->colcap || pos >= d->nzcap) {
        r = ZLV_INTERR_RANGECOLS;
        break;
      }
      d->matbeg[k] = pos;
      d->matcnt[k] = 1;
      d->matind[pos] = i;
      d->matval[pos] = -1.0;
      d->obj[k] = 0.0;
      d->lb[k] = 0.0;
      d->ub[k] = 0.0;
      // The range column's factor is the reciprocal of its row's factor, and the coefficient is
      // written as -1 whether or not the data are scaled. With row factor 4 the column factor is
      // 0.25, so a range value of 8 becomes a scaled bound of 2.
      if (d->rowscale != nullptr && d->colscale != nullptr) d->colscale[k] = 1.0 / d->rowscale[i];
      const double rv = d->rngval[i];
      if (!scaled) {
        // A range value of 0 takes the second branch and leaves both bounds at 0, which makes the
        // row an equality.
        if (rv > 0)
          d->ub[k] = rv;
        else
          d->lb[k] = rv;
      } else {
        // Infinite range values must not be multiplied: 1e20 times 0.25 would be 2.5e19, which no
        // longer counts as infinite.
        const double f = d->act_colscale[k];
        if (rv > 0)
          d->ub[k] = rv >= kInf ? kInf : rv * f;
        else
          d->lb[k] = rv <= -kInf ? -kInf : rv * f;
      }
      if (d->ctype != nullptr) d->ctype[k] = 'C';
      ++pos;
      ++k;
    }
  }
  if (r == 0) {
    d->wcols = k;
    // The range columns now really exist, so nothing remains set aside by
    // load_drop_internal_columns.
    d->reserve_cols = 0;
    if (k > n) load_link_qp_range_columns(env, lp, n, k);
    // With an existing array only the new columns need their bounds clamped and ends set; without
    // one, the ends of all working columns are built.
    if (d->matend != nullptr) {
      for (int32_t j = n; j < k; ++j) {
        if (d->lb[j] < -kInf) d->lb[j] = -kInf;
        if (d->ub[j] > kInf) d->ub[j] = kInf;
        d->matend[j] = d->matbeg[j] + d->matcnt[j];
      }
    } else {
      r = load_build_column_ends(env, lp);
    }
  }
  // A failed build leaves no column ends behind; the next load_build_column_ends allocates and
  // fills them anew.
  if (r != 0) zlvsys_free(alloc_of(env), &d->matend);
  return r;
}

int load_build_column_ends(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp)) return 1009;
  LpData *d = lp->lpdata;
  if (d->matend == nullptr) {
    // Sized by the column capacity rather than the current count, so range columns added later fit
    // without a reallocation.
    d->matend = load_alloc<int64_t>(alloc_of(env), d->colcap);
    if (d->matend == nullptr) return 1001;
  }
  for (int32_t j = 0; j < d->wcols; ++j) {
    // The clamp changes the problem's own bounds: a lower bound of -1e30 is stored as -1e20 from
    // here on.
    if (d->lb[j] < -kInf) d->lb[j] = -kInf;
    if (d->ub[j] > kInf) d->ub[j] = kInf;
    // The end is exclusive: a column starting at 10 with 3 entries ends at 13. It has to be
    // recomputed whenever matbeg or matcnt changes.
    d->matend[j] = d->matbeg[j] + d->matcnt[j];
  }
  return 0;
}

int load_build_slack_list(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp)) return 1009;
  LpData *d = lp->lpdata;
  Allocator *a = alloc_of(env);
  // The two arrays are used as a pair, so if either is missing both are dropped and allocated
  // again. The row capacity is enough because a row has at most one slack.
  if (d->slack_rows == nullptr || d->slack_coef == nullptr) {
    zlvsys_free(a, &d->slack_rows);
    zlvsys_free(a, &d->slack_coef);
    d->slack_rows = load_alloc<int32_t>(a, d->rowcap);
    d->slack_coef = load_alloc<double>(a, d->rowcap);
    if (d->slack_rows == nullptr || d->slack_coef == nullptr) {
      zlvsys_free(a, &d->slack_rows);
      zlvsys_free(a, &d->slack_coef);
      return 1001;
    }
  }
  int32_t s = 0;
  // Only 'L' and 'G' rows get a slack; 'E' rows need none and 'R' rows already have their range
  // column. For senses L, E, G, R and 5 working columns, slack_rows becomes 0, 2 with coefficients
  // 1, -1, and icols becomes 7.
  for (int32_t i = 0; i < d->rows; ++i) {
    // The signs let the slack be nonnegative in both cases: a·x + s = rhs for 'L' and a·x - s =
    // rhs for 'G'.
    if (d->sense[i] == 'L') {
      d->slack_rows[s] = i;
      d->slack_coef[s++] = 1.0;
    } else if (d->sense[i] == 'G') {
      d->slack_rows[s] = i;
      d->slack_coef[s++] = -1.0;
    }
  }
  // This is right only while wcols is final, so the slack list has to be rebuilt after the range
  // columns change.
  d->icols = d->icols_art = d->wcols + s;
  d->slacks_built = 1;
  return 0;
}

void load_drop_internal_columns(ZLVLP *lp, int32_t adjustment) {
  if (lp == nullptr || lp->lpdata == nullptr) return;
  LpData *d = lp->lpdata;
  d->slacks_built = 0;
  // The dropped range columns stay counted as a reserve until load_build_range_columns makes them
  // again. With 4 structural and 5 working columns and an adjustment of 0, reserve_cols rises by
  // 1, wcols falls to 4 and icols is unchanged.
  d->reserve_cols += (d->wcols - d->cols) + adjustment;
  d->icols -= adjustment;
  d->icols_art = d->icols;
  d->wcols = d->cols;
}

void load_invalidate_slack_list(ZLVLP *lp) {
  // Only the flag is cleared; the arrays stay allocated and load_build_slack_list refills them.
  if (lp != nullptr && lp->lpdata != nullptr) lp->lpdata->slacks_built = 0;
}

int load_grow_capacity(ZLVENV *env, ZLVLP *lp, double **obj, double **rhs, char **sense,
                       int64_t **matbeg, int32_t **matcnt, int32_t **matind, double **matval,
                       double **lb, double **ub, double **rngval, char **ctype, int32_t colcap,
                       int32_t rowcap, int64_t nzcap, int64_t qp_value) {
  // The caller keeps its own pointers to the problem's arrays, and these would dangle once an
  // array moves. Each holder must therefore match the problem's pointer, and it receives the new
  // address after the array has grown.
  if (colcap <= 0 || rowcap <= 0 || nzcap <= 0) return ZLV_INTERR_CAPACITY;
  if (!ouris_is_problem(lp)) return 1009;
  LpData *d = lp->lpdata;
  Allocator *a = alloc_of(env);
  // Capacities only grow; a request at or below the current value leaves that dimension alone.
  const bool more_cols = colcap > d->colcap;
  const bool more_rows = rowcap > d->rowcap;
  const bool more_nzs = nzcap > d->nzcap;
  if (more_cols)
    freezer_invalidate(env, lp, 2);
  else if (more_nzs)
    freezer_invalidate(env, lp, 1);

  // The basis arrays are sized by the same capacities and grow first; a dimension that is not
  // growing passes its present capacity.
  if (lp->basis != nullptr && (more_cols || more_rows)) {
    int r = load_grow_basis_arrays(env, lp->basis, d->colcap, d->rowcap,
                                   more_cols ? colcap : d->colcap,
                                   more_rows ? rowcap : d->rowcap);
    if (r != 0) return r;
  }

  // Grows one array held by both the problem and the caller's holder.
  auto grow = [&](auto **holder, auto *&field, int64_t count) -> int {
    if (holder == nullptr) return 1004;
    if (*holder != field) return ZLV_INTERR_HOLDER;
    // A failed reallocation leaves both the field and the holder on the old array, so the two
    // still agree.
    int r = load_realloc(a, &field, count);
    if (r != 0) return r;
    *holder = field;
    return 0;
  };

  if (more_cols) {
    if (obj == nullptr || matbeg == nullptr || matcnt == nullptr || lb == nullptr || ub == nullptr)
      return 1004;
    // All column holders are compared before the first array moves, so a mismatch is reported with
    // the column arrays untouched.
    if (*obj != d->obj || *matbeg != d->matbeg || *matcnt != d->matcnt || *lb != d->lb ||
        *ub != d->ub)
      return ZLV_INTERR_HOLDER;
    if (d->ctype != nullptr && (ctype == nullptr || *ctype != d->ctype)) return ZLV_INTERR_HOLDER;
    int r = grow(obj, d->obj, colcap);
    if (r == 0) r = grow(matbeg, d->matbeg, colcap);
    if (r == 0) r = grow(matcnt, d->matcnt, colcap);
    if (r == 0) r = grow(lb, d->lb, colcap);
    if (r == 0) r = grow(ub, d->ub, colcap);
    // The column ends and the second bound pair have no holder on the caller's side, so they are
    // resized directly.
    if (r == 0 && d->matend != nullptr) r = load_realloc(a, &d->matend, colcap);
    // The second bound pair is sized by the column capacity as well.
    if (r == 0 && d->lb2 != nullptr) r = load_realloc(a, &d->lb2, colcap);
    if (r == 0 && d->ub2 != nullptr) r = load_realloc(a, &d->ub2, colcap);
    if (r == 0 && d->ctype != nullptr) r = grow(ctype, d->ctype, colcap);
    if (r == 0 && d->colscale != nullptr) {
      // Whether the active pointer refers to this array has to be determined before the
      // reallocation, since the address may change; the active pointer is then set to the new
      // address.
      const bool active = d->act_colscale == d->colscale;
      r = load_realloc(a, &d->colscale, colcap);
      if (active) d->act_colscale = d->colscale;
      if (r == 0)
        for (int32_t j = d->colcap; j < colcap; ++j) d->colscale[j] = 1.0;
    }
    if (r != 0) return r;
  }
  if (more_rows) {
    if (rhs == nullptr || sense == nullptr) return 1004;
    if (*rhs != d->rhs || *sense != d->sense) return ZLV_INTERR_HOLDER;
    if (d->rngval != nullptr && (rngval == nullptr || *rngval != d->rngval))
      return ZLV_INTERR_HOLDER;
    int r = grow(rhs, d->rhs, rowcap);
    if (r == 0) r = grow(sense, d->sense, rowcap);
    // The slack arrays must follow the row capacity, because load_build_slack_list reuses existing
    // arrays without checking their length.
    if (r == 0 && d->slack_rows != nullptr) r = load_realloc(a, &d->slack_rows, rowcap);
    if (r == 0 && d->slack_coef != nullptr) r = load_realloc(a, &d->slack_coef, rowcap);
    if (r == 0 && d->rngval != nullptr) r = grow(rngval, d->rngval, rowcap);
    if (r == 0 && d->rowscale != nullptr) {
      const bool active = d->act_rowscale == d->rowscale;
      r = load_realloc(a, &d->rowscale, rowcap);
      if (active) d->act_rowscale = d->rowscale;
      if (r == 0)
        for (int32_t i = d->rowcap; i < rowcap; ++i) d->rowscale[i] = 1.0;
    }
    if (r != 0) return r;
  }
  if (more_nzs) {
    if (matind == nullptr || matval == nullptr) return 1004;
    if (*matind != d->matind || *matval != d->matval) return ZLV_INTERR_HOLDER;
    int r = grow(matind, d->matind, nzcap);
    if (r == 0) r = grow(matval, d->matval, nzcap);
    if (r != 0) return r;
  }
  // Capacities are recorded only after every array has grown. If a step fails, some arrays may be
  // longer than recorded but none shorter, so the old limits still hold.
  if (more_cols) d->colcap = colcap;
  if (more_rows) d->rowcap = rowcap;
  if (more_nzs) d->nzcap = nzcap;
  // The quadratic objective has per-column arrays of its own, which are resized last. A failure
  // there is returned although the linear arrays and their capacities have already grown.
  if (lp->qpdata != nullptr) return load_link_qp_resize(env, lp, colcap, qp_value);
  return 0;
}
