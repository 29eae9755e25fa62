// The root tables in the search state's life cycle: what a clone gets of
// the clique table, the implication table and the GUB links under each
// mask, and that freeing clones and states releases them (leaks show under
// the address sanitizer).
#include <vector>

#include "bruteforce.h"
#include "structenv.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipgublink.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/model/load.h"

namespace {

class CliqueCloneTest : public StructEnv {
 protected:
  void SetUp() override {
    StructEnv::SetUp();
    // Two packing rows over six binaries, a precedence row and a GUB-shaped
    // row whose members form a clique and link an integer column.
    bruteforce::Mip m;
    for (int j = 0; j < 8; ++j) {
      m.lb.push_back(0);
      m.ub.push_back(j < 7 ? 1 : 6);
      m.obj.push_back(j % 3 - 1);
      m.ctype.push_back(j < 7 ? 'B' : 'I');
    }
    m.rows.push_back({'L', 1, 0, {0, 1, 2}, {1, 1, 1}});
    m.rows.push_back({'L', 1, 0, {2, 3, 4, 5}, {1, 1, 1, 1}});
    m.rows.push_back({'L', 0, 0, {6, 0}, {1, -1}});
    m.rows.push_back({'L', 0, 0, {1, 2, 3, 4, 5, 7}, {6, 5, 4, 3, 2, -1}});
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "clone");
    ASSERT_EQ(status, 0);
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    master = lp->mipdata->search;
    ASSERT_EQ(mipsoln_preparesearch(env, lp, master), 0);
    mipsoln_countintvars(env, lp, master);
    ASSERT_EQ(mipcliq_root_setup(env, lp, master), 0);
    ASSERT_NE(master->cliques, nullptr);
    ASSERT_GT(static_cast<CliqueTable *>(master->cliques)->count, 0);
    ASSERT_NE(master->slots[MIPSLOT_IMPLICATIONS].data, nullptr);
  }
  // The state is freed with the problem, tables included.
  void TearDown() override {
    ZLVfreeprob(handle, &lp);
    StructEnv::TearDown();
  }
  MipSearchState *clone(int32_t mask) {
    int status = -1;
    MipSearchState *c = mipsoln_clonesearchstate(nullptr, env, lp, master, mask, &status);
    EXPECT_EQ(status, 0);
    return c;
  }
  ZLVLP *lp = nullptr;
  MipSearchState *master = nullptr;
};

TEST_F(CliqueCloneTest, MasksGiveViewsCopiesOrEmptyTables) {
  auto *mt = static_cast<CliqueTable *>(master->cliques);
  auto *mi = static_cast<ImplicationTable *>(master->slots[MIPSLOT_IMPLICATIONS].data);
  const int32_t implrefs = master->slots[MIPSLOT_IMPLICATIONS].refcount;
  struct Case {
    int32_t mask;
    int clique;  // 0 view, 1 complete copy, 2 empty
    int impl;    // 0 shared, 1 own copy, 2 empty
  };
  const Case cases[] = {
      {MIPCLONE_SHAREIMPL | MIPCLONE_GRAPH, 0, 0},
      {MIPCLONE_COPY | MIPCLONE_GRAPH, 1, 1},
      {MIPCLONE_COPY | MIPCLONE_NOCUTS | MIPCLONE_NEWCLIQUES | MIPCLONE_NEWIMPL, 2, 2},
      {0, 0, 1},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.mask);
    MipSearchState *c = clone(k.mask);
    ASSERT_NE(c, nullptr);
    auto *ct = static_cast<CliqueTable *>(c->cliques);
    ASSERT_NE(ct, nullptr);
    ASSERT_NE(ct, mt);
    if (k.clique == 0) {
      EXPECT_EQ(ct->parent, mt);
      EXPECT_EQ(mipcliq_resolve(ct)->count, mt->count);
    } else if (k.clique == 1) {
      EXPECT_EQ(ct->parent, nullptr);
      ASSERT_EQ(ct->count, mt->count);
      EXPECT_EQ(ct->total, mt->total);
      for (int32_t s = 0; s < mt->count; ++s)
        for (int32_t q = 0; q < mt->lengths[s]; ++q) EXPECT_EQ(ct->literals[s][q], mt->literals[s][q]);
    } else {
      EXPECT_EQ(ct->parent, nullptr);
      EXPECT_EQ(ct->count, 0);
      EXPECT_EQ(ct->ncols, mt->ncols);
    }
    auto *ci = static_cast<ImplicationTable *>(c->slots[MIPSLOT_IMPLICATIONS].data);
    ASSERT_NE(ci, nullptr);
    if (k.impl == 0) {
      EXPECT_EQ(ci, mi);
      EXPECT_EQ(master->slots[MIPSLOT_IMPLICATIONS].refcount, implrefs + 1);
    } else {
      EXPECT_NE(ci, mi);
      EXPECT_EQ(mipimpl_count(ci), k.impl == 1 ? mipimpl_count(mi) : 0);
    }
    const auto *mg = static_cast<const GubLinks *>(master->slots[MIPSLOT_GUBLINKS].data);
    const auto *cg = static_cast<const GubLinks *>(c->slots[MIPSLOT_GUBLINKS].data);
    if (mg != nullptr) {
      ASSERT_NE(cg, nullptr);
      EXPECT_EQ(cg->nlinks, mg->nlinks);
      EXPECT_EQ(cg == mg, (k.mask & MIPCLONE_COPY) == 0);
    }
    mipsoln_freesearchstate(env, &c);
    EXPECT_EQ(master->slots[MIPSLOT_IMPLICATIONS].refcount, implrefs);
    // The master's tables outlive every clone.
    EXPECT_EQ(master->cliques, mt);
    EXPECT_EQ(mt->parent, nullptr);
  }
}

// A second set-up on the same state replaces the tables of the first.
TEST_F(CliqueCloneTest, RepeatedSetUpReplacesTables) {
  const int32_t count = static_cast<CliqueTable *>(master->cliques)->count;
  const int64_t impls = mipimpl_count(static_cast<ImplicationTable *>(master->slots[MIPSLOT_IMPLICATIONS].data));
  ASSERT_EQ(mipcliq_root_setup(env, lp, master), 0);
  EXPECT_EQ(static_cast<CliqueTable *>(master->cliques)->count, count);
  EXPECT_EQ(mipimpl_count(static_cast<ImplicationTable *>(master->slots[MIPSLOT_IMPLICATIONS].data)), impls);
}

}  // namespace
