// Fixture of the deletion, change and solution tests: an open environment
// with its error and warning channels collected, and a small model
//   r0:  x0 + 2 x1              <= 4
//   r1: 3 x0        -  x2       >= 1
//   r2:        x1   +  x2 + x3   = 2
//   r3:  x0               + x3  in [1, 3]  (ranged: rhs 1, range 2)
// with objective 1 2 3 4, bounds [0, 10] and names r0..r3, x0..x3.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

// Collects messages from the environment's channels and prepares the model that derived tests
// change. SetUp opens the environment, registers collect with the address of errors or warnings as
// its handle, creates the problem and has build load it. The public calls take handle, the
// internal ones take env, and both work on the same lp. The registered pointers lead into the
// fixture object, which outlives the closing of the environment in TearDown.
struct ChgLines {
  std::vector<std::string> lines;
  // Static so that it can serve as a plain callback. The cast relies on the handle being a
  // ChgLines, and the text is copied, so the sender's buffer need not last.
  static void collect(void *handle, const char *text) {
    static_cast<ChgLines *>(handle)->lines.emplace_back(text);
  }
  // Joins without separators, so a text sent in several pieces can still be found by one search.
  std::string all() const {
    std::string s;
    for (const auto &l : lines) s += l;
    return s;
  }
};

class ChgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = -1;
    handle = ZLVopenZELVO(&status);
    ASSERT_NE(handle, nullptr);
    env = api_inner_env(handle);
    ZLVCHANNELptr res, warn, err, log;
    ASSERT_EQ(ZLVgetchannels(handle, &res, &warn, &err, &log), 0);
    ZLVaddfuncdest(handle, err, &errors, ChgLines::collect);
    ZLVaddfuncdest(handle, warn, &warnings, ChgLines::collect);
    lp = load_createprob(env, &status, "p");
    ASSERT_NE(lp, nullptr);
    build(true);
  }
  void TearDown() override {
    // lp is still null if SetUp stopped before creating it.
    if (lp != nullptr) load_freeprob(env, &lp);
    ZLVcloseZELVO(&handle);
  }

  void build(bool names) {
    const double obj[] = {1, 2, 3, 4}, rhs[] = {4, 1, 2, 1}, rng[] = {0, 0, 0, 2};
    const char sense[] = {'L', 'G', 'E', 'R'};
    // Columns lie end to end: column 1 starts at 3 with count 2, so its entries are ind[3..4],
    // rows 0 and 2, with values 2 and 1.
    const int64_t beg[] = {0, 3, 5, 7};
    const int32_t cnt[] = {3, 2, 2, 2};
    const int32_t ind[] = {0, 1, 3, 0, 2, 1, 2, 2, 3};
    const double val[] = {1, 3, 1, 2, 1, -1, 1, 1, 1};
    const double lb[] = {0, 0, 0, 0}, ub[] = {10, 10, 10, 10};
    const char *cn[] = {"x0", "x1", "x2", "x3"};
    const char *rn[] = {"r0", "r1", "r2", "r3"};
    ASSERT_EQ(uchange_copylp(env, lp, 4, 4, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, rng,
                             names ? cn : nullptr, names ? rn : nullptr),
              0);
    // Flushes pending changes so that tests can read lpdata directly.
    ASSERT_EQ(cache_sync_lp(env, lp), 0);
  }

  // A basis record with statuses and start values, all zero.
  BasisRecord *basis() {
    // Also attaches the record to lp, which keeps it; the caller gets a pointer to fill in.
    EXPECT_EQ(load_alloc_basis(env, lp), 0);
    BasisRecord *b = lp->basis;
    Allocator *a = env->allocator;
    const LpData *d = lp->lpdata;
    auto dv = [&](int n) { return static_cast<double *>(zlvsys_calloc(a, n, sizeof(double))); };
    auto iv = [&](int n) { return static_cast<int32_t *>(zlvsys_calloc(a, n, sizeof(int32_t))); };
    // Sized by capacity rather than by the current counts, so the arrays cover rows and columns
    // added within that capacity.
    b->cstat = iv(d->colcap);
    b->rstat = iv(d->rowcap);
    b->x = dv(d->colcap);
    b->dj = dv(d->colcap);
    b->rowval = dv(d->rowcap);
    b->pi = dv(d->rowcap);
    return b;
  }

  // Matrix as (row, column) -> value.
  std::map<std::pair<int, int>, double> matrix() const {
    std::map<std::pair<int, int>, double> m;
    const LpData *d = lp->lpdata;
    // Walks matcnt entries from each matbeg, so gaps between columns are skipped. Changes still
    // pending in the cache do not appear.
    for (int j = 0; j < d->cols; ++j)
      for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k)
        m[{d->matind[k], j}] = d->matval[k];
    return m;
  }
  // The length is explicit because the sense array need not end in a terminator.
  std::string senses() const { return std::string(lp->lpdata->sense, lp->lpdata->rows); }
  std::vector<std::string> names(bool rows) const {
    const NameSet *s = rows ? lp->lpdata->rownames : lp->lpdata->colnames;
    std::vector<std::string> v;
    // Without a name set the result is an empty vector, not default names.
    for (int i = 0; s != nullptr && i < nameset_count(s); ++i) v.emplace_back(nameset_getname(s, i));
    return v;
  }
  void datacheck(int on) { ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_DATACHECK, on), 0); }

  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  ChgLines errors, warnings;
};
