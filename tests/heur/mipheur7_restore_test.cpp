// The node LP after a neighbourhood sub-MIP code at the root of a real
// search is bit for bit the LP before it, but for bounds that a solution
// of the code tightened globally. bell5's root probing leaves
// global upper bounds of a few 1e-12 on continuous columns, so the root
// node LP must hold exactly the values a restore installs for the
// comparison to pass. Each code runs first in a search of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"

namespace {

struct Forced {
  int code = 0;
  bool ran = false;
  int status = 0, found = 0;
  std::string change;  // first difference of the node LP, empty when none
};

// The restore installs the global bounds: a solution the heuristic found
// may have tightened them meanwhile (through the thresholds the root LP's
// reduced costs recorded). Column j then holds a tighter bound equal to the
// global one.
bool to_global(const HeurCall *c, int32_t j, double lb0, double ub0) {
  const LpData *d = c->nodelp->lpdata;
  const double s = d->act_colscale != nullptr ? d->act_colscale[j] : 1.0;
  auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); };
  return d->lb[j] >= lb0 && d->ub[j] <= ub0 && near(d->lb[j] / s, c->state->glb[j]) &&
         near(d->ub[j] / s, c->state->gub[j]);
}

void force_once(void *h, const HeurCall *c, int) {
  auto *f = static_cast<Forced *>(h);
  if (f->ran || c->env->submip_depth > 0 || (c->node != nullptr && c->node->depth != 0)) return;
  f->ran = true;
  const LpData *d = c->nodelp->lpdata;
  const std::vector<double> lb(d->lb, d->lb + d->cols), ub(d->ub, d->ub + d->cols), obj(d->obj, d->obj + d->cols);
  const int32_t rows = d->rows;
  const int scaled = load_has_scale_factors(c->nodelp);
  double value = 1e75;
  f->status = heurmgr_dispatch(c->env, c->state->heur, f->code, c->state, c->mip, c->aux, c->nodelp, c->mipdata,
                               c->run, c->node, c->point, c->slot, c->node_offset, c->iter_offset, &f->found, &value,
                               nullptr);
  d = c->nodelp->lpdata;
  if (d->rows != rows) f->change = "row count";
  else if (load_has_scale_factors(c->nodelp) != scaled) f->change = "scaling";
  for (int32_t j = 0; f->change.empty() && j < d->cols; ++j) {
    if ((d->lb[j] != lb[size_t(j)] || d->ub[j] != ub[size_t(j)]) && !to_global(c, j, lb[size_t(j)], ub[size_t(j)]))
      f->change = "bounds of column " + std::to_string(j);
    else if (d->obj[j] != obj[size_t(j)]) f->change = "objective of column " + std::to_string(j);
  }
}

TEST(NeighbourhoodRestore, RootNodeLpUnchangedAfterEachCode) {
  // Mode 1 (it finds solutions on this model), mode 2, mode 5 and mode 8.
  for (int code : {23, 24, 27, 32}) {
    SCOPED_TRACE("code " + std::to_string(code));
    Forced f;
    f.code = code;
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    ASSERT_NE(env, nullptr);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1), 0);
    ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 0), 0);
    ZLVLPptr lp = ZLVcreateprob(env, &st, "bell5");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/bell5.mps.gz").c_str(), nullptr), 0);
    HeurTestHooks hooks{&f, nullptr, nullptr, force_once};
    heurmgr_set_test_hooks(&hooks);
    const int opt = ZLVmipopt(env, lp);
    heurmgr_set_test_hooks(nullptr);
    EXPECT_EQ(opt, 0);
    EXPECT_TRUE(f.ran);
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.change, "");
    if (code == 23) {
      EXPECT_EQ(f.found, 1);
    }
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

}  // namespace
