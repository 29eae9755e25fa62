// Worker contexts: the parameter snapshot with its emphasis, heuristic,
// memory-emphasis and display rules, the sizes of the working arrays, and
// release with the problem.
#include "mip/miptest.h"
#include "support/failalloc.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miptmp.h"
#include "zelvo/mip/mipvarlocks.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"

namespace {

// Checks what a worker context holds after mip_newworkerctx builds it from the problem and the
// current parameters. Most tests follow one path: load a small problem, set parameters, call
// make(), then compare fields of lp->mipdata->worker with worked-out values. Later tests use that
// context as the base for the scratch cache, the lock counts, the node problem's link to the
// search, and the copying of contexts. The two memory tests skip this fixture and open an
// environment on a failing allocator, so that they can count live blocks. A pointer from make() is
// good only until the next make(), which puts a new context in its place.
class MipWorkerTest : public MipTest {
 protected:
  // Creates the MIP data block on first use, because mip_newworkerctx returns 1004 without one.
  // The checks are EXPECT, since ASSERT needs a function that returns void. The problem keeps
  // ownership of the returned context.
  MipWorkerContext *make() {
    if (lp->mipdata == nullptr) {
      EXPECT_EQ(mip_resetmipdata(env, lp), 0);
    }
    EXPECT_EQ(mip_newworkerctx(env, lp), 0);
    return lp->mipdata->worker;
  }
};

TEST_F(MipWorkerTest, ContinuousProblemGetsOneTypeEntry) {
  // This has to run before make(), which would create the missing block.
  EXPECT_EQ(mip_newworkerctx(env, lp), 1004);  // no MIP data block
  load(3);
  MipWorkerContext *w = make();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->ntypes, 1);
  EXPECT_NE(w->typeints, nullptr);
  EXPECT_EQ(w->node_obj, -1e37);
  EXPECT_EQ(w->colmark_neg[2], -1);
  EXPECT_EQ(w->slots_a, 2 * 1 + 2);
  EXPECT_EQ(w->slots_b, 6);
  EXPECT_EQ(w->fixrate[18], 0.8);
  EXPECT_EQ(w->fixrate[19], 0.0);
  EXPECT_EQ(w->fixrate[22], 0.0);
  EXPECT_EQ(w->fixstep[22], 0.15);
  EXPECT_EQ(w->var_select, 2);  // 0 becomes 2 on a linear MIP
  EXPECT_EQ(w->node_stride, 1);
  // A second context replaces the first; the problem frees the last one.
  EXPECT_EQ(mip_newworkerctx(env, lp), 0);
}

TEST_F(MipWorkerTest, IndicatorConstraintsSizeTheirArrays) {
  load(3, "BCC");
  const int lin[] = {1, 2};
  const double val[] = {1.0, 1.0};
  // Both constraints hang on column 0 and differ only in the fourth argument, k. Together they add
  // 2 * 2 slots, so slots_a is 8 here against 4 in the continuous test.
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(ZLVaddindconstr(handle, lp, 0, k, 2, 5.0, 'L', lin, val, nullptr), 0) << errors;
  }
  MipWorkerContext *w = make();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->slots_a, 2 * 1 + 2 + 2 * 2);  // two slots per indicator constraint
  ASSERT_NE(w->indcols, nullptr);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(w->indcols[j], 0);
  EXPECT_GE(w->bc98.capacity, 4);
  EXPECT_EQ(w->bc98.count, 0);
}

TEST_F(MipWorkerTest, TakesTheInstalledLegacyCallbacks) {
  load(2, "BC");
  ParamBlock2 *m = zlvparams_block2(env);
  ASSERT_NE(m, nullptr);
  // Only the addresses matter: each element gives one callback slot a distinct non-null pointer
  // that can be recognised later in w->callbacks.
  int tag[8] = {};
  // The position in this array is the expected index in w->callbacks. Entry 4 stays null because
  // that index is filled from node_callback, which is set and cleared separately.
  ParamCallbackSlot *slots[] = {&m->branch_callback,    &m->branchnosoln_callback, &m->lazyconstraint_callback,
                                &m->usercut_callback,   nullptr,                   &m->heuristic_callback,
                                &m->incumbent_callback, &m->solve_callback};
  for (int k = 0; k < 8; ++k)
    if (slots[k] != nullptr) slots[k]->func = &tag[k];
  m->node_callback.func = &tag[4];
  MipWorkerContext *w = make();
  // The slots are cleared before the ASSERT below, which may leave the function early and would
  // otherwise leave the environment pointing into the local tag array. Clearing first also shows
  // that the context took its own copy of the pointers, because the checks on w still expect the
  // tags.
  for (int k = 0; k < 8; ++k) {
    if (slots[k] != nullptr) slots[k]->func = nullptr;
  }
  m->node_callback.func = nullptr;
  ASSERT_NE(w, nullptr);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(w->callbacks[k], &tag[k]) << k;
  EXPECT_EQ(mip_newworkerctx(env, lp), 0);
  // A context built after the clearing sees null throughout, so nothing carries over from the one
  // it replaced.
  for (int k = 0; k < 8; ++k) EXPECT_EQ(lp->mipdata->worker->callbacks[k], nullptr) << k;
}

TEST_F(MipWorkerTest, SnapshotRules) {
  load(4, "BBIC");
  struct Setting {
    int id;
    int64_t v;
  };
  struct Case {
    const char *what;
    std::vector<Setting> set;
    // A pointer to member lets one loop check a different field per row; it restricts the table to
    // int64_t fields.
    int64_t MipWorkerContext::*field;
    int64_t want;
  };
  // The RINS rows show the order of the rules. A parameter of 0 becomes -1, emphasis 4 makes it
  // 100, and the 0x80 rule then lowers that 100 to 50. Without the emphasis the 0x80 rule meets -1
  // and keeps it, so "off" is not mistaken for a small frequency.
  const Case cases[] = {
      {"display 5 logs every node", {{ZLV_PARAM_MIPDISPLAY, 5}, {ZLV_PARAM_MIPINTERVAL, 50}},
       &MipWorkerContext::log_interval, 1},
      {"interval kept at display 4", {{ZLV_PARAM_MIPDISPLAY, 4}, {ZLV_PARAM_MIPINTERVAL, 50}},
       &MipWorkerContext::log_interval, 50},
      {"RINS 0 is off", {}, &MipWorkerContext::rins_freq, -1},
      {"emphasis 4 raises RINS", {{ZLV_PARAM_MIPEMPHASIS, 4}}, &MipWorkerContext::rins_freq, 100},
      {"heuristic rule caps it at 50", {{ZLV_PARAM_MIPEMPHASIS, 4}, {2220, 0x80}},
       &MipWorkerContext::rins_freq, 50},
      {"heuristic rule leaves -1", {{2220, 0x80}}, &MipWorkerContext::rins_freq, -1},
      {"heuristic rule sets the frequency", {{2220, 0x80}}, &MipWorkerContext::heur_freq, 8},
      {"emphasis 4 repair tries", {{ZLV_PARAM_MIPEMPHASIS, 4}}, &MipWorkerContext::repair_tries, 10},
      {"emphasis 2 strong iterations", {{ZLV_PARAM_MIPEMPHASIS, 2}}, &MipWorkerContext::strong_itlim, 100},
      {"emphasis 3 strong iterations", {{ZLV_PARAM_MIPEMPHASIS, 3}}, &MipWorkerContext::strong_itlim,
       100000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Parameters live in the environment and outlast a case, so each row starts again from the
    // defaults.
    ASSERT_EQ(ZLVsetdefaults(handle), 0);
    for (const Setting &s : c.set) {
      // The table does not say whether a parameter is int or long. The int setter is tried first,
      // and a non-zero status sends the value to the long setter; the values are small enough for
      // the cast to int.
      if (ZLVsetintparam(handle, s.id, int(s.v)) != 0) {
        ASSERT_EQ(ZLVsetlongparam(handle, s.id, s.v), 0) << s.id;
      }
    }
    MipWorkerContext *w = make();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->*c.field, c.want);
  }
}

TEST_F(MipWorkerTest, IntRulesAndBacktrack) {
  load(4, "BBIC");
  struct Case {
    int emphasis, varsel, memory, fileind;
    int32_t want_varsel, want_file, want_presolve;
    double want_backtrack;
  };
  // Variable selection 0 becomes 4 under emphasis 1 and 2 under emphasis 0, while -1, 1 and 3 pass
  // through. Memory emphasis turns node file setting 1 into 3 but keeps 0 and 2, and it switches
  // node presolve off. The backtrack value follows the emphasis: 0.9999, 1.0, 0.01 and 0.0 for 0
  // to 3.
  const Case cases[] = {
      {1, 0, 0, 1, 4, 1, 1, 1.0},   {1, -1, 0, 1, -1, 1, 1, 1.0}, {2, 1, 0, 1, 1, 1, 1, 0.01},
      {3, 3, 0, 1, 3, 1, 1, 0.0},   {0, 0, 1, 1, 2, 3, 0, 0.9999}, {0, 0, 1, 0, 2, 0, 0, 0.9999},
      {0, 0, 1, 2, 2, 2, 0, 0.9999},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.emphasis * 100 + c.varsel * 10 + c.memory);
    ASSERT_EQ(ZLVsetdefaults(handle), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPEMPHASIS, c.emphasis), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_VARSEL, c.varsel), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MEMORYEMPHASIS, c.memory), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_NODEFILEIND, c.fileind), 0);
    MipWorkerContext *w = make();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->var_select, c.want_varsel);
    EXPECT_EQ(w->nodefile_mode, c.want_file);
    EXPECT_EQ(w->node_presolve, c.want_presolve);  // 3 integer columns of 4
    EXPECT_EQ(w->backtrack, c.want_backtrack);
    // The row capacity is set exactly for the resolved rules 2, 3 and 4; rules -1 and 1 leave it
    // at 0.
    EXPECT_EQ(w->rowcap_sel != 0, c.want_varsel >= 2);
  }
  // Emphasis 1 turns node selection 1 into 2.
  ASSERT_EQ(ZLVsetdefaults(handle), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPEMPHASIS, 1), 0);
  EXPECT_EQ(make()->node_select, 2);
  // From here the settings pile up without a reset, so the last check runs with emphasis 5 still
  // in force. Each change needs a new make(), as the context is a snapshot.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPEMPHASIS, 5), 0);
  EXPECT_EQ(make()->heur_mask, -1);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_NUMERICALEMPHASIS, 1), 0);
  EXPECT_EQ(make()->kappa_stats, 1);
}

TEST(MipWorkerMemory, FailedCreationLeavesNoContext) {
  zelvo_test::FailAllocator fa;
  int st = -1;
  ZLVENVptr e = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ZLVENV *inner = api_inner_env(e);
  ZLVLPptr p = ZLVcreateprob(e, &st, "m");
  double obj[3] = {1, 2, 3};
  ASSERT_EQ(ZLVnewcols(e, p, 3, obj, nullptr, nullptr, "BIC", nullptr), 0);
  ASSERT_EQ(mip_resetmipdata(inner, p), 0);
  // Must come before live is read. Otherwise blocks allocated for the LP data during the first
  // attempt would stay and look like a leak of the context.
  ASSERT_EQ(cache_sync_lp(inner, p), 0);  // the LP data's own pending sections
  const int64_t live = fa.live();
  int failures = 0;
  // Round k makes the k-th request from now fail. If creation needs N requests, rounds 1 to N fail
  // and round N + 1 succeeds and ends the loop, so each allocation has failed once.
  for (int k = 1;; ++k) {
    fa.set_fail_at(fa.requests() + k);
    const int s = mip_newworkerctx(inner, p);
    // Failure is switched off at once so that it cannot hit a later request outside the call under
    // test.
    fa.set_fail_at(0);
    if (s == 0) break;
    ++failures;
    ASSERT_EQ(s, 1001);
    EXPECT_EQ(p->mipdata->worker, nullptr);
    // An equal block count after a failure means that the partly built context was released
    // completely.
    EXPECT_EQ(fa.live(), live);
  }
  // Guards against an empty pass: if the injected failures never took effect, the first round
  // would succeed and nothing would have been tested.
  EXPECT_GE(failures, 10);
  // The context from the successful round is not freed by hand; the zero count at the end shows
  // that it went with the problem.
  ASSERT_EQ(ZLVfreeprob(e, &p), 0);
  ASSERT_EQ(ZLVcloseZELVO(&e), 0);
  EXPECT_EQ(fa.live(), 0);
}

}  // namespace

namespace {

TEST_F(MipWorkerTest, ScratchCacheIsLastInFirstOut) {
  load(4, "BBIC");
  MipWorkerContext *w = make();
  ASSERT_NE(w->scratch, nullptr);
  double *a = miptmp_borrow_dbl(env, w, 4);
  double *b = miptmp_borrow_dbl(env, w, 4);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  // Length 3 does not match the problem's 4 columns, so the cache refuses it instead of handing
  // out a larger block.
  EXPECT_EQ(miptmp_borrow_dbl(env, w, 3), nullptr);
  // Returning a block sets the caller's pointer to null, so the addresses are saved first. Since a
  // goes back before b, b comes out first.
  double *keep_a = a, *keep_b = b;
  miptmp_return_dbl(w, &a, 4);
  miptmp_return_dbl(w, &b, 4);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(miptmp_borrow_dbl(env, w, 4), keep_b);
  EXPECT_EQ(miptmp_borrow_dbl(env, w, 4), keep_a);
  // Wrong lengths and null pointers are not taken back.
  miptmp_return_dbl(w, &keep_a, 5);
  // A refused return leaves the pointer set, which tells the caller that it still holds the block.
  // The return with length 4 further down then succeeds.
  EXPECT_NE(keep_a, nullptr);
  double *none = nullptr;
  miptmp_return_dbl(w, &none, 4);
  miptmp_return_dbl(w, &keep_a, 4);
  miptmp_return_dbl(w, &keep_b, 4);
  // Row arrays, and the 8-byte floor of tiny column counts.
  int32_t *r = miptmp_borrow_row_int(env, w, 0);  // no SOS: 8-byte blocks
  ASSERT_NE(r, nullptr);
  miptmp_return_row_int(w, &r, 1);
  EXPECT_EQ(r, nullptr);
  MipWorkerContext tiny{};
  ASSERT_EQ(miptmp_init(env, &tiny, 0, 1, 1), 0);
  // One column needs 4 bytes, and the floor raises the block to 8, room for two int32_t. Lengths
  // 0, 1 and 2 therefore fit, while 3 would need 12 bytes and gives null.
  for (int len : {0, 1, 2}) {
    int32_t *p = miptmp_borrow_int(env, &tiny, len);
    EXPECT_NE(p, nullptr) << len;
    miptmp_return_int(&tiny, &p, len);
  }
  EXPECT_EQ(miptmp_borrow_int(env, &tiny, 3), nullptr);
  // This context was set up by hand and belongs to no problem, so its cache must be freed here.
  // The call clears the local pointer, not tiny.scratch.
  auto *cache = static_cast<MipScratchCache *>(tiny.scratch);
  miptmp_free(env, &cache);
  EXPECT_EQ(cache, nullptr);
}

// A ranged row adds a range column to the working columns; the worker's
// column vectors still span the structural columns, and the scratch cache
// serves those.
TEST_F(MipWorkerTest, ScratchCacheServesColumnVectorsOfRangedRows) {
  load(4, "BBIC");
  const int row = 0;
  const char sense = 'R';
  const double range = 5;
  ASSERT_EQ(ZLVchgsense(handle, lp, 1, &row, &sense), 0) << errors;
  ASSERT_EQ(ZLVchgrngval(handle, lp, 1, &row, &range), 0) << errors;
  // The sense and range changes must reach the LP data before the range columns are built from it.
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  ASSERT_EQ(load_build_range_columns(env, lp), 0);
  // Makes sure that the range column really exists; with equal counts the borrows below would
  // prove nothing.
  ASSERT_GT(lp->lpdata->wcols, lp->lpdata->cols);
  MipWorkerContext *w = make();
  ASSERT_NE(w, nullptr);
  const int n = lp->lpdata->cols;
  double *x = miptmp_borrow_dbl(env, w, n);
  int32_t *k = miptmp_borrow_int(env, w, n);
  EXPECT_NE(x, nullptr);
  EXPECT_NE(k, nullptr);
  miptmp_return_dbl(w, &x, n);
  miptmp_return_int(w, &k, n);
}

TEST_F(MipWorkerTest, VariableLocks) {
  // Rows: r (x1 + x2 + x3 <= 100, from load), then a 'G' row and an 'E' row.
  load(3, "BBC");
  const double rhs[] = {1, 2};
  const char sense[] = {'G', 'E'};
  // Each new row has a single entry: 2 x1 >= 1 and -x2 = 2.
  const int beg[] = {0, 1};
  const int ind[] = {0, 1};
  const double val[] = {2, -1};
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 2, 2, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
  const int zr[] = {0};
  const int c2[] = {2};
  const double z[] = {0};
  ASSERT_EQ(ZLVchgcoeflist(handle, lp, 1, zr, c2, z), 0);  // x3 in no row
  ASSERT_NE(make(), nullptr);  // brings the pending rows into the LP data
  VarLocks *l = nullptr;
  ASSERT_EQ(mipvarlocks_build(env, &l, lp), 0);
  // x1: 'L' positive (up), 'G' positive (down). x2: 'L' (up), 'E' (both).
  EXPECT_EQ(mipvarlocks_down(l, 0), 1);
  EXPECT_EQ(mipvarlocks_up(l, 0), 1);
  EXPECT_EQ(mipvarlocks_down(l, 1), 1);
  EXPECT_EQ(mipvarlocks_up(l, 1), 2);
  EXPECT_TRUE(mipvarlocks_roundable(l, 2));
  // A column is counted when either of its lock counts is 0. x1 has 1 and 1, x2 has 1 and 2, so
  // only x3 qualifies.
  EXPECT_EQ(l->free_count, 1);
  EXPECT_EQ(mipvarlocks_up(l, 7), 0);  // out of range
  mipvarlocks_free(env, &l);
  EXPECT_EQ(l, nullptr);
}

}  // namespace

namespace {

// The counts over columns of every length from 0 to 11 (the four-at-a-time
// pass and its remainder) against the table, with every row sense, both
// signs and stored zeros, which count as negative.
TEST_F(MipWorkerTest, LockCountsFollowTheTableAtEveryColumnLength) {
  const int m = 12, n = 12;
  const char senses[] = "LGERLGERLGER";
  std::vector<int> beg, cnt, ind;
  std::vector<double> val, obj(n, 1.0), lb(n, 0.0), ub(n, 1.0), rhs(m, 1.0);
  uint32_t seed = 7;
  // A fixed seed and wrapping unsigned arithmetic give the same matrix on every run. The comma
  // operator advances the seed and then yields 0, 1 or 2 from its upper bits.
  auto next = [&]() { return seed = seed * 1103515245u + 12345u, (seed >> 16) % 3; };
  // Column j gets j entries in rows j, j + 1 and so on, modulo 12; with j at most 11 no row
  // repeats within a column. Length 11 means two passes of four and a remainder of 3. The first
  // draw is 0, so column 1 holds a single 0.0 in row 1, a 'G' row, and gets one up lock.
  for (int j = 0; j < n; ++j) {
    beg.push_back(int(ind.size()));
    for (int i = 0; i < j; ++i) {
      ind.push_back((i + j) % m);
      const uint32_t r = next();
      val.push_back(r == 0 ? 0.0 : r == 1 ? 2.5 : -1.5);
    }
    cnt.push_back(j);
  }
  std::vector<double> rng(m, 1.0);
  ASSERT_EQ(ZLVcopylp(handle, lp, n, m, 1, obj.data(), rhs.data(), senses, beg.data(), cnt.data(), ind.data(),
                      val.data(), lb.data(), ub.data(), rng.data()),
            0)
      << errors;
  ASSERT_NE(make(), nullptr);
  const LpData *d = lp->lpdata;
  VarLocks *l = nullptr;
  ASSERT_EQ(mipvarlocks_build(env, &l, lp), 0);
  int32_t free_count = 0;
  for (int32_t j = 0; j < n; ++j) {
    int32_t dn = 0, up = 0;
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k) {
      const char s = d->sense[d->matind[k]];
      // The strict comparison puts a stored zero on the negative side.
      const bool pos = d->matval[k] > 0;
      if (s == 'G') {
        ++(pos ? dn : up);
      } else if (s == 'L') {
        // For 'L' a positive coefficient blocks rounding up, the mirror image of 'G'. The last
        // branch takes 'E' and 'R', which lock both directions whatever the sign.
        ++(pos ? up : dn);
      } else {
        ++dn;
        ++up;
      }
    }
    EXPECT_EQ(mipvarlocks_down(l, j), dn) << j;
    EXPECT_EQ(mipvarlocks_up(l, j), up) << j;
    // Adds 1 or 0, as the comparison is evaluated before the addition. The empty column 0 counts
    // too.
    free_count += dn == 0 || up == 0;
  }
  EXPECT_EQ(l->free_count, free_count);
  mipvarlocks_free(env, &l);
}

TEST_F(MipWorkerTest, NodeProblemLinksToTheSearch) {
  load(3, "BIC");
  ASSERT_EQ(mipload_probtypeswitch(env, lp), 0);
  ASSERT_NE(lp->presolved, nullptr);
  // Before a search is set up the node problem has no link, whether or not it already has a MIP
  // data block.
  EXPECT_TRUE(lp->presolved->mipdata == nullptr || lp->presolved->mipdata->nodelink == nullptr);
  ASSERT_NE(make(), nullptr);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  ASSERT_EQ(mipload_probtypeswitch(env, lp), 0);
  ASSERT_NE(lp->presolved, nullptr);
  ASSERT_NE(lp->presolved->mipdata, nullptr);
  const NodeLpLink *link = lp->presolved->mipdata->nodelink;
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->ncols, 3);
  EXPECT_EQ(link->minus_one, -1);
  // These compare addresses: the link points at the parent's own search and column types, so it
  // must not be used after they are released.
  EXPECT_EQ(link->search, lp->mipdata->search);
  EXPECT_EQ(link->ctype, lp->lpdata->ctype);
  mip_freenodelplink(env, lp->presolved);
  EXPECT_EQ(lp->presolved->mipdata->nodelink, nullptr);
  ASSERT_EQ(mipload_probtypeswitch(env, lp), 0);  // freed with the problem
}

}  // namespace

namespace {

// A copied context carries the master's settings, node state and bound
// changes in arrays of its own, with counters of a new context; a failed
// allocation anywhere in the copy gives 1001 and leaves nothing behind.
TEST(MipWorkerCopy, CopyOwnsItsArraysAndFailsCleanly) {
  zelvo_test::FailAllocator fa;
  int st = -1;
  ZLVENVptr e = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ZLVENV *inner = api_inner_env(e);
  ZLVLPptr p = ZLVcreateprob(e, &st, "m");
  double obj[3] = {1, 2, 3};
  ASSERT_EQ(ZLVnewcols(e, p, 3, obj, nullptr, nullptr, "BIC", nullptr), 0);
  ASSERT_EQ(mip_resetmipdata(inner, p), 0);
  ASSERT_EQ(mip_newworkerctx(inner, p), 0);
  MipWorkerContext *src = p->mipdata->worker;
  src->int_tol = 3e-7;
  src->node_limit = 77;
  src->node_ninf = 2;
  src->node_suminf = 0.75;
  src->x[1] = 4.5;
  // Unlike the settings above, this is a running counter; a non-zero value here shows that the
  // copy starts its own at 0.
  src->next_node = 40;
  ASSERT_EQ(mipbdchg_set(inner, &src->bc90, 1, 'U', 'I', 4.0), 0);
  ASSERT_EQ(mipbdchg_set(inner, &src->bc94, 0, 'L', 'B', 1.0), 0);

  MipWorkerContext *w = nullptr;
  ASSERT_EQ(mipclone_copyworkerctx(inner, p, src, &w), 0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->int_tol, 3e-7);
  EXPECT_EQ(w->node_limit, 77);
  EXPECT_EQ(w->node_ninf, 2);
  EXPECT_EQ(w->node_suminf, 0.75);
  EXPECT_EQ(w->x[1], 4.5);
  // Equal contents at a different address prove a deep copy. With shared arrays, freeing the copy
  // would pull them from under src, which is copied again below and still belongs to the problem.
  EXPECT_NE(w->x, src->x);
  EXPECT_NE(w->typeints, src->typeints);
  EXPECT_EQ(w->next_node, 0);  // a counter of a new context
  ASSERT_EQ(w->bc90.count, 1);
  EXPECT_NE(w->bc90.indices, src->bc90.indices);
  EXPECT_EQ(w->bc90.values[0], 4.0);
  ASSERT_EQ(w->bc94.count, 1);
  EXPECT_EQ(w->bc94.kinds[0], 'L');
  // The copy is not attached to the problem, so the caller has to free it, and must do so before w
  // is reused for the next result.
  mip_freeworkerctx(inner, &w, 3);
  EXPECT_EQ(mipclone_copyworkerctx(inner, p, nullptr, &w), 1004);

  // Taken with src alive and the first copy gone, so a failed copy must come back to exactly this
  // count.
  const int64_t live = fa.live();
  int failures = 0;
  for (int k = 1;; ++k) {
    fa.set_fail_at(fa.requests() + k);
    const int s = mipclone_copyworkerctx(inner, p, src, &w);
    fa.set_fail_at(0);
    if (s == 0) break;
    ++failures;
    ASSERT_EQ(s, 1001);
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(fa.live(), live);
  }
  EXPECT_GE(failures, 10);
  // Frees the copy from the successful last round; src is released with the problem, which brings
  // the count to 0.
  mip_freeworkerctx(inner, &w, 3);
  ASSERT_EQ(ZLVfreeprob(e, &p), 0);
  ASSERT_EQ(ZLVcloseZELVO(&e), 0);
  EXPECT_EQ(fa.live(), 0);
}

}  // namespace
