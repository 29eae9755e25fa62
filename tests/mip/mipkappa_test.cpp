// Basis condition statistics: the class limits, the attention level and
// the report text, the tenth-call sampling and the query.
#include <string>
#include <tuple>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/env/callback.h"
#include "zelvo/analysis/zlvchecklgsmnum.h"
#include "zelvo/analysis/zlvmodelasst.h"
#include "zelvo/mip/mipkappa.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"

namespace {

using MipKappaTest = MipTest;

TEST_F(MipKappaTest, ClassesAttentionAndReport) {
  load(2, "II");
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  KappaStats *k = mipkappa_stats_of(lp);
  ASSERT_NE(k, nullptr);
  double mx = -1, st = -1, su = -1, un = -1, il = -1, at = -1;
  // The outputs start at -1, so the zeros checked next show that a query with no samples fails and
  // still writes the maximum and the attention level.
  EXPECT_EQ(mipkappa_query(env, lp, &mx, &st, &su, &un, &il, &at), 1269);
  EXPECT_EQ(mx, 0);
  EXPECT_EQ(at, 0);
  // The limits belong to the upper class.
  for (double v : {1e6, 1e7, 1e10, 1e14}) mipkappa_add_sample(env, k, v);
  // One value per class: 1e6 is stable, 1e7 suspicious, 1e10 unstable and 1e14 ill-posed.
  EXPECT_EQ(k->stable, 1);
  EXPECT_EQ(k->suspicious, 1);
  EXPECT_EQ(k->unstable, 1);
  EXPECT_EQ(k->ill_posed, 1);
  EXPECT_EQ(k->max_kappa, 1e14);
  // One suspicious basis in ten: attention 0.001 and the "slight" sentence.
  KappaStats *t = mipkappa_stats_new(env, nullptr);
  for (int i = 0; i < 9; ++i) mipkappa_add_sample(env, t, 100);
  mipkappa_add_sample(env, t, 2e7);
  // The suspicious share is 1 of 10, and 0.001 is a hundredth of it.
  EXPECT_DOUBLE_EQ(mipkappa_attention_level(env, t), 0.001);
  // The copy goes from t into k, the statistics lp reports from. The class counts become t's 9 and
  // 1, but the report below still shows the 1e14 k had before, not t's 2e7.
  mipkappa_stats_copy(t, k);
  results.clear();
  mipkappa_report(env, lp);
  EXPECT_EQ(results,
            "\nBranch-and-cut subproblem optimization:\n"
            "Max condition number:                    1.0000e+14\n"
            "Percentage (number) of stable bases:      90.00%   (9)\n"
            "Percentage (number) of suspicious bases:  10.00%   (1)\n"
            "Percentage (number) of unstable bases:     0.00%   (0)\n"
            "Percentage (number) of ill-posed bases:    0.00%   (0)\n"
            "Attention level:                         0.001000\n"
            "ZELVO encountered possible slight numerical difficulties while solving this model.\n");
  ASSERT_EQ(mipkappa_query(env, lp, &mx, &st, &su, &un, &il, &at), 0);
  EXPECT_DOUBLE_EQ(st, 0.9);
  EXPECT_DOUBLE_EQ(at, 0.001);
  // One ill-posed basis gives the serious sentence; only stable ones no
  // attention line.
  mipkappa_add_sample(env, k, 1e15);
  results.clear();
  // k now holds 9 stable, 1 suspicious and 1 ill-posed basis, so a single sample out of 11 decides
  // the sentence.
  mipkappa_report(env, lp);
  EXPECT_NE(results.find("ZELVO encountered serious numerical difficulties"), std::string::npos);
  KappaStats *calm = mipkappa_stats_new(env, nullptr);
  mipkappa_add_sample(env, calm, 10);
  mipkappa_stats_copy(calm, k);
  // Set by hand because the copy replaces the counts, while k has already seen 1e15.
  k->max_kappa = 10;
  // The check below looks for absence, so the earlier report with its attention line has to go
  // first.
  results.clear();
  mipkappa_report(env, lp);
  EXPECT_EQ(results.find("Attention"), std::string::npos);
  // t and calm came from mipkappa_stats_new and are freed here; k was obtained from lp and is left
  // alone.
  mipkappa_stats_free(env, &t);
  mipkappa_stats_free(env, &calm);
  EXPECT_EQ(t, nullptr);
}

TEST_F(MipKappaTest, TenthCallSamplingAndQueryErrors) {
  load(2);  // an LP: the query refuses it
  double at = -1;
  // Null outputs are accepted, and the one given is set to 0 although the call fails.
  EXPECT_EQ(mipkappa_query(env, lp, nullptr, nullptr, nullptr, nullptr, nullptr, &at), 3003);
  EXPECT_EQ(at, 0);
  KappaStats *k = mipkappa_stats_new(env, nullptr);
  // Calls 1 to 9 of mode 1 only count; call 0 would compute, and without a
  // factorised basis a failed computation changes nothing.
  mipkappa_record(env, 1, k, lp);
  EXPECT_EQ(k->calls, 0);
  // Moved on by hand, as the failed computation of call 0 leaves the counter at 0.
  k->calls = 1;
  mipkappa_record(env, 1, k, lp);
  EXPECT_EQ(k->calls, 2);
  EXPECT_EQ(k->sampled, 0);
  mipkappa_record(env, 3, k, lp);  // unknown mode: nothing
  EXPECT_EQ(k->calls, 2);
  mipkappa_stats_free(env, &k);
}

}  // namespace

namespace {

// Collects the reported issues. The handler copies the numbers out of each issue, so the checks
// after the call do not rely on the issue still existing.
struct Seen {
  std::vector<std::tuple<int, int64_t, int64_t, double>> issues;
  static int handle(ZLVENV *, const ModelIssue *issue, void *h) {
    // The cast holds only for issues whose data is a ModelIssueKappa, as with the condition number
    // check run here.
    const auto *d = static_cast<const ModelIssueKappa *>(issue->data);
    static_cast<Seen *>(h)->issues.emplace_back(issue->code, d->count, d->total, d->threshold);
    return 0;
  }
};

TEST_F(MipKappaTest, ModelAssistanceReportsEveryClassWithBases) {
  load(2, "II");
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  KappaStats *k = mipkappa_stats_of(lp);
  Seen seen;
  callback_setmodelasstfunc(env, Seen::handle, &seen);
  EXPECT_EQ(zlvcheck_condition_numbers(env, lp), 0);
  EXPECT_TRUE(seen.issues.empty());  // no samples
  for (double v : {1.0, 2e7, 2e7, 1e15}) mipkappa_add_sample(env, k, v);
  EXPECT_EQ(zlvcheck_condition_numbers(env, lp), 0);
  // Three classes hold samples, but the stable one raises no issue and the empty unstable one is
  // skipped.
  ASSERT_EQ(seen.issues.size(), 2u);
  // Two of the four samples are suspicious; the threshold reported is the lower limit of the
  // class.
  EXPECT_EQ(seen.issues[0], std::make_tuple(1033, int64_t(2), int64_t(4), 1e7));
  EXPECT_EQ(seen.issues[1], std::make_tuple(1035, int64_t(1), int64_t(4), 1e14));
  // seen is local to this test, so the environment must not keep a pointer to it.
  callback_setmodelasstfunc(env, zlvmodelasst_print_warning, env->modelasst);
}

}  // namespace
