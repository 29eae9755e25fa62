// Triangle cuts of exclusive-or triples: three triples whose inputs form a
// triangle h, y, x with an odd number of odd triples cannot all have output
// 0, since the exclusive-ors around a triangle sum to an even number.
#include "zelvo/env/env.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipxor.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// The cut z1 + z2 + z3 >= 1 goes in with sense 'L', so it is stored negated as -z1 - z2 - z3 <=
// -1. Duplicate and rejection results are not passed on; the caller sees the status alone.
int add_cut(ZLVENV *env, CutList *list, int type, int32_t z1, int32_t z2, int32_t z3) {
  int32_t ind[3] = {z1, z2, z3};
  double val[3] = {-1.0, -1.0, -1.0};
  int dup = 0, rejected = 0;
  int32_t pos = -1;
  return mipcpool_addcut(env, list, type, 1, 3, 'L', -1.0, 1e75, ind, val, &dup, &pos, &rejected);
}

}  // namespace

// Closes each odd edge h-y through a third input x: h's partners are stamped, then looked up while
// walking y's list. The cut holds at integer points because each output is at least its parity
// expression. With h = 0, y = 1, x = 1, the odd edge h-y asks 0, the even edge h-x asks 1 and the
// even edge y-x asks 0, so the sum is at least 1.
int mipxor_triangle_cuts(ZLVENV *env, ZLVLP *lp, CutList *list, int type) {
  if (env == nullptr || lp == nullptr || list == nullptr || lp->lpdata == nullptr) return 0;
  if (ouris_is_miqp(lp) || ouris_is_miqcp(lp)) return 0;
  const LpData *d = lp->lpdata;
  if ((d->sos != nullptr && d->sos->count > 0) || constraints_ind_count(lp) > 0) return 0;
  MipSearchState *st = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  if (st == nullptr || st->glb == nullptr || st->gub == nullptr || d->ctype == nullptr) return 0;
  const int32_t n = d->cols, m = d->rows;
  const auto *rb = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
  const auto *re = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
  const auto *ri = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
  const auto *rv = static_cast<const double *>(st->slots[MIPSLOT_PROP_ROWVAL].data);
  // Row numbers from the column-wise matrix index this row copy, so both must have the same m
  // rows.
  if (rb == nullptr || re == nullptr || ri == nullptr || rv == nullptr || st->prop_rows != m) return 0;
  XorProblemView v{};
  v.ncols = n;
  v.col_count = d->matcnt;
  v.ctype = d->ctype;
  v.obj = d->obj;
  v.lb = st->glb;
  v.ub = st->gub;
  v.col_begin = d->matbeg;
  v.col_row = d->matind;
  v.col_val = d->matval;
  v.sense = d->sense;
  v.rhs = d->rhs;
  v.row_begin = rb;
  v.row_end = re;
  v.row_col = ri;
  v.row_val = rv;
  v.objsen = d->objsen < 0 ? -1.0 : 1.0;
  XorNode **even = nullptr, **odd = nullptr;
  int32_t ne = 0, no = 0;
  int s = mipxor_find_triples(env, &v, &even, &ne, &odd, &no);
  // An odd number of odd edges means at least one, so without odd triples there is nothing to cut.
  if (s != 0 || no == 0) {
    mipxor_free_triples(env, &even, n);
    mipxor_free_triples(env, &odd, n);
    return s;
  }
  const int64_t cut_limit = 2 * int64_t(m) / 3, step_limit = 3 * int64_t(m);
  // Per column: the stamp of the pass that last reached it and the triple
  // that reached it, in one block.
  uint64_t bytes = 0;
  void *block = nullptr;
  // The zero fill matters: stamp 0 stands for never reached, as the first pass uses 1.
  if (zlvsys_size_sum(&bytes, 2, sizeof(int64_t), n, sizeof(const XorTriple *), n))
    block = zlvsys_calloc(env->allocator, 1, bytes > 0 ? size_t(bytes) : 1);
  if (block == nullptr) {
    mipxor_free_triples(env, &even, n);
    mipxor_free_triples(env, &odd, n);
    return 1001;
  }
  auto *stamp = static_cast<int64_t *>(block);
  auto *kept = reinterpret_cast<const XorTriple **>(stamp + n);
  int64_t cuts = 0, steps = 0, next_stamp = 0;
  uint64_t work = uint64_t(n);
  for (int32_t h = 0; h < n && s == 0 && cuts < cut_limit && steps < step_limit; ++h) {
    for (XorNode *tn = odd[h]; tn != nullptr && s == 0 && cuts < cut_limit && steps < step_limit; tn = tn->next) {
      const int32_t y = mipxor_other_input(tn);
      // An odd triple hangs in the lists of both inputs; taking it from the smaller one handles it
      // once.
      if (y <= h) continue;
      const XorTriple *t = tn->triple;
      // One odd edge h-y: even edges h-x and y-x.
      const int64_t s1 = ++next_stamp;
      // A fresh stamp outdates earlier marks without clearing the array, so kept[x] may be read
      // just where stamp[x] is the current one. If two triples join h and x, the later in the list
      // is kept.
      for (XorNode *e = even[h]; e != nullptr; e = e->next) {
        stamp[size_t(mipxor_other_input(e))] = s1;
        kept[size_t(mipxor_other_input(e))] = e->triple;
        ++work;
      }
      for (XorNode *f = even[y]; f != nullptr && s == 0 && cuts < cut_limit && steps < step_limit; f = f->next) {
        ++steps;
        const int32_t x = mipxor_other_input(f);
        if (stamp[size_t(x)] != s1) continue;
        s = add_cut(env, list, type, t->out_col, kept[size_t(x)]->out_col, f->triple->out_col);
        ++cuts;
      }
      // Three odd edges, columns in increasing order h < y < x.
      const int64_t s2 = ++next_stamp;
      for (XorNode *e = odd[h]; e != nullptr; e = e->next) {
        stamp[size_t(mipxor_other_input(e))] = s2;
        kept[size_t(mipxor_other_input(e))] = e->triple;
        ++work;
      }
      for (XorNode *f = odd[y]; f != nullptr && s == 0 && cuts < cut_limit && steps < step_limit; f = f->next) {
        ++steps;
        const int32_t x = mipxor_other_input(f);
        // Without the order test a triangle of three odd edges would be found once from each of
        // them.
        if (x <= y || stamp[size_t(x)] != s2) continue;
        s = add_cut(env, list, type, t->out_col, kept[size_t(x)]->out_col, f->triple->out_col);
        ++cuts;
      }
    }
  }
  detclock_charge(detmt_env_clock(env), work + uint64_t(steps));
  zlvsys_free(env->allocator, &block);
  mipxor_free_triples(env, &even, n);
  mipxor_free_triples(env, &odd, n);
  return s;
}

// Of state, the list alone is used; bounds and row copy come from the search state reached through
// lp.
int mipxor_prepare_landp(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  if (state == nullptr) return 0;
  return mipxor_triangle_cuts(env, lp, state->cutlists[0], 14);
}
