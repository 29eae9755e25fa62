/*
 * Gathers pointers and scalars from the LP data, the search state's slots and the caller's records
 * into one flat view, and separately releases the state's cuts. The view is filled by plain
 * assignment, without allocating or copying arrays, so its pointers last no longer than the arrays
 * they come from. A missing problem or state is allowed and leaves the fields drawn from it null
 * or zero, apart from a few with fixed defaults.
 */
#include "zelvo/mip/mipview.h"

#include <cstring>

#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preutil.h"

namespace {

// Turns a missing state into a null pointer, so the slot reads below need no test of their own.
void *slot(MipSearchState *s, int k) { return s != nullptr ? s->slots[k].data : nullptr; }

}  // namespace

void mipsoln_problemview(MipProblemView *v, ZLVLP *lp, MipSearchState *s, void *workerrecord, void *value1,
                         void *value2, void *value3, void *value4) {
  // Clears the view first because the blocks below assign only what exists; without a problem,
  // objsense stays 0 instead of 1 or -1.
  std::memset(v, 0, sizeof(*v));
  const LpData *d = lp != nullptr ? lp->lpdata : nullptr;
  if (d != nullptr) {
    v->rows = d->rows;
    v->cols = d->cols;
    v->matbeg = d->matbeg;
    v->matend = d->matend;
    v->matind = d->matind;
    v->matval = d->matval;
    v->rhs = d->rhs;
    v->obj = d->obj;
    v->objsense = d->objsen < 0 ? -1.0 : 1.0;
    v->ctypes = d->ctype;
    // The arrays are passed on only with a positive count, so a set that exists but is empty looks
    // the same as none.
    if (d->sos != nullptr && d->sos->count > 0) {
      v->sos_count = d->sos->count;
      v->sos_types = d->sos->types;
      v->sos_begins = d->sos->begins;
      v->sos_members = d->sos->members;
    }
    if (d->indset != nullptr && d->indset->count > 0) {
      v->ind_count = d->indset->count;
      v->indicators = d->indset;
    }
  }
  v->prop_rowbeg = slot(s, MIPSLOT_PROP_ROWBEG);
  v->prop_rowend = slot(s, MIPSLOT_PROP_ROWEND);
  v->prop_rowind = slot(s, MIPSLOT_PROP_ROWIND);
  v->prop_rowval = slot(s, MIPSLOT_PROP_ROWVAL);
  v->nodeprop_colbeg = static_cast<const int64_t *>(slot(s, MIPSLOT_NODEPROP_COLBEG));
  v->nodeprop_colind = slot(s, MIPSLOT_NODEPROP_COLIND);
  v->nodeprop_colval = slot(s, MIPSLOT_NODEPROP_COLVAL);
  if (v->nodeprop_colbeg != nullptr)
    v->empty_structure = v->cols > 0 && v->nodeprop_colbeg[v->cols - 1] == 0 ? 1 : 0;
  void *pool = slot(s, MIPSLOT_CONFLICT_POOL);
  // Needs the column structure, the pool and the worker's record together; a state with a pool but
  // no worker record gives none of the triple.
  if (v->nodeprop_colbeg != nullptr && pool != nullptr && workerrecord != nullptr) {
    v->conflict_worker = workerrecord;
    v->conflict_pool = pool;
    v->conflict_aux = slot(s, MIPSLOT_CONFLICT_AUX);
  }
  v->gublinks = slot(s, MIPSLOT_GUBLINKS);
  v->rowclasses = slot(s, MIPSLOT_ROWCLASS);
  v->rowclass_summary = slot(s, MIPSLOT_ROWCLASS_SUMMARY);
  v->prop_sosbeg = slot(s, MIPSLOT_PROP_SOSBEG);
  v->prop_sosind = slot(s, MIPSLOT_PROP_SOSIND);
  v->value3 = value3;
  v->qconstraints = lp != nullptr ? static_cast<void *>(lp->qcdata) : nullptr;
  v->cones = slot(s, MIPSLOT_CONES);
  if (s != nullptr) {
    v->obj_constant = s->obj_constant;
    v->objrow_len = s->objrow_len;
    v->objterm_range = s->objterm_range;
    v->incumbent = s->incumbent;
    v->cliques = s->cliques;
  }
  v->objrow_ind = slot(s, MIPSLOT_PROP_OBJIND);
  v->objrow_val = slot(s, MIPSLOT_PROP_OBJVAL);
  v->lower_sentinel = -1e75;
  v->upper_sentinel = 1e75;
  // The quadratic objective's Q record: column starts, counts, row
  // indices, values and diagonal, the count of quadratic columns and their
  // list.
  const QMatrix *qm = lp != nullptr && lp->qpdata != nullptr ? lp->qpdata->q : nullptr;
  v->q[0] = qm != nullptr ? qm->beg : nullptr;
  v->q[1] = qm != nullptr ? qm->cnt : nullptr;
  v->q[2] = qm != nullptr ? qm->rowind : nullptr;
  v->q[3] = qm != nullptr ? qm->val : nullptr;
  v->q[4] = qm != nullptr ? qm->diag : nullptr;
  v->qint = qm != nullptr ? qm->nquad : 0;
  v->qextra = qm != nullptr ? qm->qlist : nullptr;
  v->qflag = qm != nullptr && ouris_is_qp(lp) ? 0 : 1;
  v->search_ctypes = static_cast<const char *>(slot(s, MIPSLOT_CTYPE));
  v->ext_ctypes = static_cast<const char *>(slot(s, MIPSLOT_CTYPE_EXT));
  const auto *lat = static_cast<const VarLattice *>(slot(s, MIPSLOT_LATTICE));
  // Only the pair array is passed on, not its count. Column j reads its scale at 2j and its offset
  // at 2j + 1, so column 3 uses entries 6 and 7.
  v->lattice = lat != nullptr ? lat->entries : nullptr;
  v->rowvalues = slot(s, MIPSLOT_NODEPROP_ROWVAL);
  v->rowvalues2 = slot(s, MIPSLOT_ROWVAL) != nullptr ? slot(s, MIPSLOT_ROWVAL) : v->rowvalues;
  v->value1 = value1;
  v->value2 = value2;
  // The outer pointer is tested before it is read; a holder whose content is null is dropped, so a
  // user of the view needs one test only.
  v->value4 = value4 != nullptr && *static_cast<void **>(value4) != nullptr ? value4 : nullptr;
  v->implications = slot(s, MIPSLOT_IMPLICATIONS);
}

void mipsoln_freecuts(ZLVENV *env, MipSearchState *s) {
  if (s == nullptr) return;
  mipcpool_freepool(env, &s->cutpool2);
  mipcpool_freepool(env, &s->cutpool1);
  // Iterates by reference so that the free gets the address of the state's own pointer and not of
  // a loop copy.
  for (CutList *&l : s->cutlists) mipcpool_freecutlist(env, &l);
}
