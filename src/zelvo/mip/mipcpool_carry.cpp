// Cuts of a search carried over a second presolve of its problem: each row
// is crushed through the presolve state of the searched problem onto the
// columns of its new presolved problem: the rows of the old node LP enter
// the new root LP, the global cut list's rows wait in the new global list.
// Less-or-equal rows are strengthened there first.
#include <algorithm>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipimpr.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"

namespace {

struct Crusher {
  ZLVENV *env;
  ZLVLP *r;
  int32_t rcols;
  uint64_t start, budget;
  int64_t visited = 0;
  bool stopped = false;
  std::vector<int32_t> ind;
  std::vector<double> val;

  uint64_t used() const { return detmt_env_clock(env)->count - start; }

  // One row into list. Rows naming a column beyond the problem's, and rows
  // the presolved columns cannot express, are not carried; a row whose
  // entries all went (its columns fixed) says nothing and goes too.
  int crush(const CutRecord *c, CutList *list) {
    if (stopped) return 0;
    if (visited++ % 10 == 0 && callback_check_termination(env) != 0) budget = 0;
    if (used() > budget) {
      stopped = true;
      return 0;
    }
    if (c == nullptr || c->level < 0 || c->nnz <= 0 || c->indices == nullptr || c->values == nullptr) return 0;
    for (int32_t k = 0; k < c->nnz; ++k)
      if (c->indices[k] < 0 || c->indices[k] >= rcols) return 0;
    int32_t plen = 0;
    double offset = 0;
    const int cs = preadv_crushform(env, r, c->nnz, c->indices, c->values, &plen, &offset, ind.data(), val.data(), 1);
    if (cs == 1121) return 0;
    if (cs != 0) return cs < 0 ? -cs : cs;
    if (plen <= 0) return 0;
    double rhs = c->rhs - offset;
    // A less-or-equal row is strengthened over the new presolved problem's
    // bounds and types (not with a semi-continuous column, which the
    // strengthening would take for an integer one).
    const LpData *pd = r->presolve->presolved->lpdata;
    bool semi = false;
    for (int32_t k = 0; k < plen && pd->ctype != nullptr && !semi; ++k) semi = pd->ctype[ind[k]] == 'S';
    if (c->sense == 'L' && pd->ctype != nullptr && !semi) {
      mipimpr_strengthenrow(env, pd->ctype, pd->lb, pd->ub, 3, &plen, &rhs, ind.data(), val.data(), nullptr, nullptr);
      if (plen <= 0) return 0;
    }
    int dup = 0, rejected = 0;
    return mipcpool_addcut(env, list, c->type, c->level, plen, c->sense, rhs, 1e75, ind.data(), val.data(), &dup,
                           nullptr, &rejected);
  }
};

}  // namespace

bool mipcpool_carry_has_cuts(const MipSearchState *state) {
  if (state == nullptr) return false;
  // The pool decides; rows of the global list alone carry nothing.
  return mipcpool_livecount(state->cutpool1) > 0;
}

int mipcpool_carry_crush(ZLVENV *env, ZLVLP *r, const MipSearchState *state, uint64_t budget, CutList **main,
                         CutList **second) {
  *main = nullptr;
  *second = nullptr;
  if (state == nullptr || r == nullptr || r->presolve == nullptr || r->presolve->presolved == nullptr) return 0;
  const int32_t rcols = r->lpdata->cols, pcols = r->presolve->presolved->lpdata->cols;
  const size_t room = size_t(std::max({rcols, pcols, 1}));
  Crusher C{env, r, rcols, detmt_env_clock(env)->count, budget, 0, false, std::vector<int32_t>(room, 0),
            std::vector<double>(room, 0.0)};
  int st = mipcpool_newcutlist(env, 50, 500, kCutDupParallel, 0, nullptr, main);
  if (st == 0) st = mipcpool_newcutlist(env, 50, 500, kCutDupParallel, 0, nullptr, second);
  // The rows that were in the node LP (all the pool holds when none was),
  // then the global cut list's.
  const CutIndexList *active = mipcpool_activelist(state->cutpool1);
  const CutList *common = mipcpool_commonlist(state->cutpool1);
  if (st == 0 && mipcpool_activelen(active) > 0) {
    for (int32_t e = 0; e < mipcpool_activelen(active) && st == 0 && !C.stopped; ++e) {
      CutRecord *c = nullptr;
      if (mipcpool_activegetcut(active, e, &c) == 0) st = C.crush(c, *main);
    }
  } else if (st == 0 && common != nullptr) {
    for (int32_t i = 0; i < common->count && st == 0 && !C.stopped; ++i) st = C.crush(common->rows[i], *main);
  }
  const CutList *global = state->cutlists[0];
  for (int32_t i = 0; st == 0 && global != nullptr && i < global->count && !C.stopped; ++i)
    st = C.crush(global->rows[i], *second);
  if (st != 0 || mipcpool_liverows(*main) == 0) mipcpool_freecutlist(env, main);
  if (st != 0 || mipcpool_liverows(*second) == 0) mipcpool_freecutlist(env, second);
  return st;
}

int mipcpool_carry_install(ZLVENV *env, MipSearchState *state, CutList **main, CutList **second) {
  int st = state == nullptr ? 1004 : 0;
  // The rows that were in the old node LP go to slot 0 of the first pool,
  // which the root set-up merges and flushes into the new node LP before
  // its first solve: the next root starts from the cuts the last one kept
  // instead of finding them again.
  if (st == 0 && main != nullptr && *main != nullptr && state->cutpool1 == nullptr)
    st = mipcpool_newpool(env, 0, kCutDupParallel, &state->cutpool1);
  if (st == 0 && main != nullptr && *main != nullptr)
    st = mipcpool_addlisttoslot(env, state->cutpool1, 0, *main, nullptr, nullptr);
  // The global cut list's rows wait in the new global list, from which the
  // separation rounds take those the node LP violates.
  if (st == 0 && second != nullptr && *second != nullptr) {
    if (state->cutlists[0] == nullptr) {
      state->cutlists[0] = *second;
      *second = nullptr;
    } else {
      st = mipcpool_addcutarray(env, state->cutlists[0], (*second)->count, (*second)->rows);
    }
  }
  if (main != nullptr) mipcpool_freecutlist(env, main);
  if (second != nullptr) mipcpool_freecutlist(env, second);
  return st;
}
