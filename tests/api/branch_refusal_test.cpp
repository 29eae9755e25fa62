// A branch callback's refused branching call makes no child: it does not
// count against the two children a callback may make, and the search ends
// at the optimum with the children the callback did make.
#include <gtest/gtest.h>

#include <string>

#include "support/support.h"
#include "zelvo.h"

namespace {

struct Branching {
  int calls = 0;
  int wrong = 0;  // callbacks whose calls did not give the expected codes
  int made = 0;
  std::string first;  // the codes of the first callback that went wrong
};

int branch_cb(ZLVCENVptr env, void *cbdata, int where, void *h, int, int, int nodecnt, int bdcnt, const int *nodebeg,
              const int *ind, const char *lu, const double *bd, const double *est, int *action) {
  *action = 0;
  auto *b = static_cast<Branching *>(h);
  if (nodecnt != 2) return 0;
  ++b->calls;
  ZLVLPptr node = nullptr;
  if (ZLVgetcallbacknodelp(env, cbdata, where, &node) != 0) {
    ++b->wrong;
    return 0;
  }
  // Refused before and between the children: a column past the end, a
  // bad bound letter.
  const int past = ZLVgetnumcols(env, node);
  const double one = 1.0;
  std::string codes;
  auto note = [&](int s) {
    codes += std::to_string(s) + " ";
    return s;
  };
  bool ok = note(ZLVbranchcallbackbranchbds(env, cbdata, where, 1, &past, "U", &one, est[0], nullptr, nullptr)) == 1200;
  for (int k = 0; k < 2; ++k) {
    const int from = nodebeg[k], to = k + 1 < nodecnt ? nodebeg[k + 1] : bdcnt;
    ZLVCNT seq = 7;
    const int s = note(ZLVbranchcallbackbranchbds(env, cbdata, where, to - from, ind + from, lu + from, bd + from,
                                                  est[k], nullptr, &seq));
    ok = ok && s == 0 && seq >= 0;
    if (s == 0) ++b->made;
    if (k == 0)
      ok = note(ZLVbranchcallbackbranchbds(env, cbdata, where, 1, ind, "X", bd, est[0], nullptr, nullptr)) == 1622 &&
           ok;
  }
  // A third child is one too many.
  ok = note(ZLVbranchcallbackbranchbds(env, cbdata, where, 1, ind, lu, bd, est[0], nullptr, nullptr)) == 1006 && ok;
  if (!ok && b->wrong++ == 0) b->first = codes;
  *action = 2;
  return 0;
}

TEST(BranchCallback, RefusedBranchMakesNoChild) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  // Presolved and cut, p0033 closes at the root: without them it branches.
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
  ZLVsetlongparam(env, ZLV_PARAM_CUTPASS, -1);
  // A refused call that left a child behind made a copy of the node, which
  // was branched on again without end: the limit ends such a search.
  ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 20000);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "p");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/p0033.mps.gz").c_str(), nullptr), 0);
  Branching b;
  ASSERT_EQ(ZLVsetbranchcallbackfunc(env, branch_cb, &b), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  EXPECT_GT(b.calls, 0);
  EXPECT_EQ(b.made, 2 * b.calls);
  EXPECT_EQ(b.wrong, 0) << "first: " << b.first;
  EXPECT_EQ(ZLVgetstat(env, lp), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, zelvo_test::known_optimum("miplib3", "p0033"), 1e-6);
  ZLVsetbranchcallbackfunc(env, nullptr, nullptr);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace
