// Root bound store: thresholds, updates, clones and synchronisation, and
// the fixings a better cutoff makes in the global bounds.
#include "mip/miptest.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/miprcfix.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/model/load.h"

namespace {

using MipRcFixTest = MipTest;

TEST_F(MipRcFixTest, ThresholdsUpdatesAndSync) {
  int s = -1;
  MipRootBoundStore *m = miprcfix_store_new(env, 1, 3, &s);
  ASSERT_EQ(s, 0);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(m->threshold[j], -1e75);
  miprtbds_raise(m, 0, 1, 5.0);
  miprtbds_raise(m, 0, 0, 4.0);  // not higher: kept
  miprtbds_raise(m, 9, 0, 4.0);  // out of range: ignored
  EXPECT_EQ(m->value[0], 1);
  EXPECT_EQ(m->updates, 1);
  EXPECT_EQ(miprtbds_threshold(m, 0, 0), 5.0);  // value 0 impossible from cutoff 5
  miprtbds_update(env, m, 0, 0, 7.0);            // the opposite value: second threshold
  EXPECT_EQ(m->second[0], 7.0);
  EXPECT_EQ(miprtbds_threshold(m, 0, 1), 7.0);
  m->updates = 7;
  MipRootBoundStore *w = nullptr;
  ASSERT_EQ(miprcfix_store_clone(env, &w, m), 0);
  EXPECT_EQ(w->updates, 0);
  EXPECT_EQ(w->stamp, 7);
  EXPECT_EQ(w->threshold[0], 5.0);
  // The worker finds better thresholds; a lower one changes nothing.
  miprtbds_update(env, w, 1, 0, 3.0);
  miprtbds_update(env, w, 3, 0, 2.0);  // the row
  w->threshold[0] = 1.0;
  miprcfix_store_sync(env, m, w);
  EXPECT_EQ(m->threshold[1], 3.0);
  EXPECT_EQ(m->threshold[3], 2.0);
  EXPECT_EQ(m->threshold[0], 5.0);
  EXPECT_EQ(w->updates, 0);
  EXPECT_EQ(w->stamp, m->updates);
  miprcfix_store_free(env, &w);
  miprcfix_store_free(env, &m);
  EXPECT_EQ(m, nullptr);
}

TEST_F(MipRcFixTest, CutoffFixesGlobalBounds) {
  load(3, "BIC", {0, 0, 0}, {1, 10, 10});
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *st = lp->mipdata->search;
  ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
  MipRootBoundStore *s = st->rcfix;
  ASSERT_NE(s, nullptr);
  s->value[0] = 0;
  s->threshold[0] = 10;
  s->second[0] = 12;
  s->value[1] = 4;
  s->threshold[1] = 20;
  s->value[2] = 3;
  s->threshold[2] = 50;  // continuous: never fixed
  s->threshold[3] = 30;  // the row
  miprtbds_tighten_by_cutoff(env, lp, st, nullptr, 0, 1e74);
  EXPECT_EQ(st->gub[1], 10);
  // Cutoff 11 misses the threshold 10 but reaches the second threshold
  // 12: the binary is fixed at 1 - 0.
  miprtbds_tighten_by_cutoff(env, lp, st, nullptr, 0, 11);
  EXPECT_EQ(st->glb[0], 1);
  EXPECT_EQ(st->gub[0], 1);
  EXPECT_EQ(st->glb[1], 4);
  EXPECT_EQ(st->gub[1], 4);
  EXPECT_EQ(st->gub[2], 10);
  EXPECT_EQ(st->gub[3], 0);
  // A freed row forgets its threshold.
  mip_free_row(env, st, 0);
  EXPECT_EQ(s->threshold[3], -1e75);
  EXPECT_EQ(st->gub[3], 1e75);
  // Clones carry their own copy of the store.
  int status = 0;
  MipSearchState *c = mipsoln_clonesearchstate(env, env, lp, st, 48, &status);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->rcfix, nullptr);
  EXPECT_NE(c->rcfix, s);
  EXPECT_EQ(c->rcfix->threshold[1], 20);
  mipsoln_freesearchstate(env, &c);
}

}  // namespace
