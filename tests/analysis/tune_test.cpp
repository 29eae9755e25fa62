// The tuning tool through its two entries on small LPs and MILPs, the
// statuses it reports on limits and callbacks, the parameters it leaves,
// its refusals, and the comparison rules over hand-made result tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/failalloc.h"
#include "support/newfault.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/analysis/tune.h"
#include "zelvo/env/env.h"
#include "zelvo/runtime/zeit.h"

namespace {

// Runs the tuner end to end through ZLVtuneparam and ZLVtuneparamprobset, then drives its inner
// steps directly on hand-filled tables and statistics. The end-to-end tests hold an Env, whose
// channel callbacks append result, warning and error text to separate buffers; which runs took
// place is read from the test names in that text. The text piles up over calls on one Env, so a
// test that counts lines after a second call clears it first. The inner tests build either a
// Table, with an environment of its own, or a problem list, a test list and a run environment
// around a started timer. Tables, test lists and parameter sets are freed while their environment
// is still open.
struct Collected {
  std::string text;
  static void add(void *h, const char *t) { static_cast<Collected *>(h)->text += t; }
};

// The search restarts one character past the start of a hit, so overlapping hits count too.
// Callers put the closing quote in the pattern when a name must match whole: "Test 'dual'" does
// not count "Test 'dual_steep1'".
int count_of(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// One environment with one empty problem and a buffer for each of three channels; the log channel
// is fetched but gets no destination. The destinations hold pointers to out, warn and err, so the
// object must stay where it was built while they are registered.
struct Env {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  Collected out, warn, err;
  Env() {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    lp = ZLVcreateprob(env, &st, "tune");
    ZLVgetchannels(env, &results, &warning, &error, &log);
    ZLVaddfuncdest(env, results, &out, Collected::add);
    ZLVaddfuncdest(env, warning, &warn, Collected::add);
    ZLVaddfuncdest(env, error, &err, Collected::add);
  }
  // Each destination is taken off with the same handle and function it was added with. The problem
  // goes before the environment that made it, and the buffers, being members, are destroyed after
  // this body has ended.
  ~Env() {
    ZLVdelfuncdest(env, results, &out, Collected::add);
    ZLVdelfuncdest(env, warning, &warn, Collected::add);
    ZLVdelfuncdest(env, error, &err, Collected::add);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  // A fatal assertion returns from this helper alone: if the file cannot be read, the test is
  // marked failed but the caller goes on with the problem as it stands.
  void read(const std::string &rel) {
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path(rel).c_str(), nullptr), 0);
  }
  // Starts from -99 so that a failed read does not look like a plausible setting in the caller's
  // comparison.
  int ip(int id) {
    int v = -99;
    EXPECT_EQ(ZLVgetintparam(env, id, &v), 0);
    return v;
  }
};

std::string path(const std::string &rel) { return zelvo_test::data_path(rel); }

TEST(Tune, LpByTheProblemEntry) {
  Env e;
  e.read("netlib/afiro.mps.gz");
  // A changed parameter that is not fixed ends at its default; the fixed
  // one keeps its value.
  ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, 2), 0);
  // Fixed parameters go in as parallel arrays of ids and values behind a count. The integer group
  // is filled here, the double group in FixedTimeLimitMeasuresSeconds, and the third group stays
  // empty in this whole suite.
  const int inum[1] = {ZLV_PARAM_DPRIIND}, ival[1] = {1};
  // The start value is not a status the call is expected to give, so the later check for 0 also
  // proves that the call wrote it.
  int tunestat = -1;
  ASSERT_EQ(ZLVtuneparam(e.env, e.lp, 1, inum, ival, 0, nullptr, nullptr, 0, nullptr, nullptr, &tunestat), 0)
      << e.err.text;
  EXPECT_EQ(tunestat, 0);
  EXPECT_EQ(e.ip(ZLV_PARAM_SIMDISPLAY), 1);
  EXPECT_EQ(e.ip(ZLV_PARAM_DPRIIND), 1);
  // Nothing but the fixed parameter and the winner's settings differs from
  // the defaults.
  int cnt = 0, surplus = 0;
  std::vector<int> changed(64);
  // Asserted rather than expected because the loop below indexes the array up to the count this
  // call returns; the array has room for 64 ids.
  ASSERT_EQ(ZLVgetchgparam(e.env, &cnt, changed.data(), 64, &surplus), 0);
  bool fixed_seen = false;
  for (int k = 0; k < cnt; ++k) {
    const int id = changed[size_t(k)];
    fixed_seen = fixed_seen || id == ZLV_PARAM_DPRIIND;
    // Besides the fixed parameter, the winner of an LP tuning may leave the method, the primal
    // pricing or the perturbation changed. The display setting changed at the start is not on this
    // list, so failing to reset it would show up here as well.
    EXPECT_TRUE(id == ZLV_PARAM_DPRIIND || id == ZLV_PARAM_LPMETHOD || id == ZLV_PARAM_PPRIIND ||
                id == ZLV_PARAM_PERIND)
        << id;
  }
  EXPECT_TRUE(fixed_seen);
  const std::string &t = e.out.text;
  EXPECT_NE(t.find("Tuning on problem"), std::string::npos) << t;
  // Sifting is not among the names looked for: afiro has 32 columns on 27 rows, far from the more
  // than 10 columns per row that SiftingByTheRecordedShape describes.
  for (const char *name : {"'dual'", "'primal'", "'barrier'", "'network'"})
    EXPECT_NE(t.find(std::string("Test ") + name), std::string::npos) << name;
  // Without a fixed time limit the runs are measured in deterministic time;
  // FixedTimeLimitMeasuresSeconds covers the switch to seconds.
  EXPECT_NE(t.find("Default test: Deterministic time"), std::string::npos) << t;
  EXPECT_NE(t.find("Best test: '"), std::string::npos) << t;
  // The model itself is left as it was.
  EXPECT_EQ(ZLVgetnumrows(e.env, e.lp), 27);
  EXPECT_EQ(ZLVgetnumcols(e.env, e.lp), 32);
}

// The tuning entries with the usual fixed-parameter arguments empty.
int tune(Env &e, int *tunestat, int intcnt = 0, const int *inum = nullptr, const int *ival = nullptr) {
  // The status pointer comes before the fixed integer group so that the group can be left out. The
  // double group and the third group are passed empty.
  return ZLVtuneparam(e.env, e.lp, intcnt, inum, ival, 0, nullptr, nullptr, 0, nullptr, nullptr, tunestat);
}
int tune_files(Env &e, const std::vector<std::string> &files, int *tunestat) {
  std::vector<char *> names;
  // The entry wants non-const names, hence the cast. The pointers lead into the strings of files,
  // which must outlive the call; a temporary list written in the caller's expression does. An
  // empty list gives a count of 0, the case Refusals uses.
  for (const std::string &f : files) names.push_back(const_cast<char *>(f.c_str()));
  return ZLVtuneparamprobset(e.env, int(files.size()), names.data(), nullptr, 0, nullptr, nullptr, 0, nullptr,
                             nullptr, 0, nullptr, nullptr, tunestat);
}

TEST(Tune, LpByTheFileEntry) {
  Env e;
  int tunestat = -1;
  ASSERT_EQ(tune_files(e, {path("netlib/adlittle.mps.gz")}, &tunestat), 0) << e.err.text;
  EXPECT_EQ(tunestat, 0);
  EXPECT_NE(e.out.text.find("Reading problem '"), std::string::npos);
  EXPECT_NE(e.out.text.find("Best test: '"), std::string::npos) << e.out.text;
}

TEST(Tune, LpWithTheMethodFixedTriesTheDualPricings) {
  Env e;
  e.read("netlib/afiro.mps.gz");
  // Raised before the call because the last text check reads the parameter line printed beneath a
  // test's name.
  ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_TUNINGDISPLAY, 2), 0);
  // Method 2 is the dual simplex. With the method fixed there is nothing to compare between
  // methods, so the tests left to try vary the dual pricing and the perturbation.
  const int inum[1] = {ZLV_PARAM_LPMETHOD}, ival[1] = {2};
  int tunestat = -1;
  ASSERT_EQ(tune(e, &tunestat, 1, inum, ival), 0) << e.err.text;
  EXPECT_EQ(tunestat, 0);
  const std::string &t = e.out.text;
  for (const char *name : {"defaults", "dual_steep1", "dual_steep2", "dual_devex", "simplex_perturb"})
    EXPECT_EQ(count_of(t, std::string("Test '") + name + "'"), 1) << name;
  // The closing quote is left out on purpose, so that a test with a longer name starting with
  // primal would be caught too.
  EXPECT_EQ(count_of(t, "Test 'primal"), 0);
  // The perturbation test of a dual winner sets the perturbation alone.
  const size_t p = t.find("Test 'simplex_perturb':\n");
  ASSERT_NE(p, std::string::npos);
  // The heading is 24 characters long with its newline, so p + 24 is the start of the first
  // setting line. The 17 characters compared include the blank after the name, which keeps a
  // longer parameter name with the same beginning from matching.
  EXPECT_EQ(t.compare(p + 24, 17, "ZLV_PARAM_PERIND "), 0) << t.substr(p, 80);
  EXPECT_EQ(e.ip(ZLV_PARAM_LPMETHOD), 2);
}

TEST(Tune, FixedTimeLimitMeasuresSeconds) {
  Env e;
  e.read("netlib/afiro.mps.gz");
  // Fixing the time limit, rather than just setting it, makes the report give seconds. As a fixed
  // parameter it also keeps its 100 after the call, where an unfixed limit would go back to its
  // default.
  const int dnum[1] = {ZLV_PARAM_TILIM};
  const double dval[1] = {100.0};
  int tunestat = -1;
  ASSERT_EQ(ZLVtuneparam(e.env, e.lp, 0, nullptr, nullptr, 1, dnum, dval, 0, nullptr, nullptr, &tunestat), 0);
  EXPECT_EQ(tunestat, 0);
  EXPECT_NE(e.out.text.find("Default test: Time = "), std::string::npos) << e.out.text;
  double v = 0;
  ASSERT_EQ(ZLVgetdblparam(e.env, ZLV_PARAM_TILIM, &v), 0);
  EXPECT_EQ(v, 100.0);
  // The whole call's time limit reached at once: tuning status 2.
  Env g;
  g.read("netlib/afiro.mps.gz");
  // Set but not fixed, so it bounds the whole call instead of each run, and at 0 it is used up
  // from the start. The call still returns 0; the limit is reported through tunestat alone.
  ASSERT_EQ(ZLVsetdblparam(g.env, ZLV_PARAM_TILIM, 0.0), 0);
  ASSERT_EQ(tune(g, &tunestat), 0);
  EXPECT_EQ(tunestat, 2);
}

TEST(Tune, QpTestsAndMixedSets) {
  {
    Env e;
    e.read("qp/hs35.qps.gz");
    int tunestat = -1;
    ASSERT_EQ(tune(e, &tunestat), 0) << e.err.text;
    for (const char *name : {"'barrier'", "'dual'", "'primal'"})
      EXPECT_EQ(count_of(e.out.text, std::string("Test ") + name), 1) << name;
    // The method fixed: the defaults alone.
    e.out.text.clear();
    const int inum[1] = {ZLV_PARAM_QPMETHOD}, ival[1] = {1};
    ASSERT_EQ(tune(e, &tunestat, 1, inum, ival), 0) << e.err.text;
    // This counts the second call alone, because the text of the first was cleared. One line
    // starting with Test means that no method was tried beside the defaults.
    EXPECT_EQ(count_of(e.out.text, "Test '"), 1) << e.out.text;
    EXPECT_EQ(count_of(e.out.text, "Test 'defaults'"), 1);
  }
  {
    // A QCP is not tuned: status 0, and the parameters end at the defaults
    // with the fixed ones.
    Env e;
    const double obj[2] = {1, 1}, lb[2] = {-5, -5}, ub[2] = {5, 5};
    ASSERT_EQ(ZLVnewcols(e.env, e.lp, 2, obj, lb, ub, nullptr, nullptr), 0);
    const int qi[2] = {0, 1};
    const double qv[2] = {1, 1};
    // Passing the same index array for both factors puts the terms on the diagonal: the constraint
    // is x*x + y*y <= 4 with no linear part, which makes the problem a QCP.
    ASSERT_EQ(ZLVaddqconstr(e.env, e.lp, 0, 2, 4.0, 'L', nullptr, nullptr, qi, qi, qv, nullptr), 0);
    ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, 2), 0);
    const int inum[1] = {ZLV_PARAM_BARDISPLAY}, ival[1] = {2};
    int tunestat = -1;
    ASSERT_EQ(tune(e, &tunestat, 1, inum, ival), 0) << e.err.text;
    EXPECT_EQ(tunestat, 0);
    EXPECT_EQ(count_of(e.out.text, "Test '"), 0) << e.out.text;
    EXPECT_EQ(e.ip(ZLV_PARAM_SIMDISPLAY), 1);
    EXPECT_EQ(e.ip(ZLV_PARAM_BARDISPLAY), 2);
  }
  Env e;
  int tunestat = -1;
  // A QP and an LP in one set are turned down as a whole, with the same 1730 that Refusals expects
  // for an LP beside a MIP.
  EXPECT_EQ(tune_files(e, {path("qp/hs35.qps.gz"), path("netlib/afiro.mps.gz")}, &tunestat), 1730);
}

TEST(Tune, MipSetByTheFileEntryWithATickCap) {
  Env e;
  ASSERT_EQ(ZLVsetdblparam(e.env, ZLV_PARAM_TUNINGDETTILIM, 5.0), 0);
  int tunestat = -1;
  ASSERT_EQ(tune_files(e, {path("miplib3/p0033.mps.gz"), path("miplib3/lseu.mps.gz")}, &tunestat), 0) << e.err.text;
  EXPECT_EQ(tunestat, 0);
  const std::string &t = e.out.text;
  EXPECT_EQ(count_of(t, "Reading problem '"), 2);
  EXPECT_EQ(count_of(t, "Tuning on problem '"), 2) << t;
  // A run stopped by the cap tells only that the test needs at least that long, so the total is
  // printed with >= as a lower bound.
  EXPECT_NE(t.find("Default test: Deterministic time >= "), std::string::npos) << t;
  // Neither the cap nor the limits the runs set outlive the call.
  double v = 0;
  ASSERT_EQ(ZLVgetdblparam(e.env, ZLV_PARAM_TUNINGDETTILIM, &v), 0);
  EXPECT_EQ(v, 1e75);
  ASSERT_EQ(ZLVgetdblparam(e.env, ZLV_PARAM_DETTILIM, &v), 0);
  EXPECT_EQ(v, 1e75);
  // What the call left is what a parameter file records.
  const std::string prm = testing::TempDir() + "tune_result.prm";
  ASSERT_EQ(ZLVwriteparam(e.env, prm.c_str()), 0);
  std::ifstream in(prm);
  // The extra parentheses around the first iterator are needed: without them the line would
  // declare a function instead of a string.
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Searching backwards from position 0 can match at the very start alone, so this checks that the
  // file begins with the text.
  EXPECT_EQ(file.rfind("ZELVO Parameter File Version", 0), 0u) << file;
  std::remove(prm.c_str());
}

TEST(Tune, RepeatCopiesAndTheirWarning) {
  Env e;
  e.read("miplib3/p0033.mps.gz");
  ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_TUNINGREPEAT, 2), 0);
  int tunestat = -1;
  ASSERT_EQ(tune(e, &tunestat), 0) << e.err.text;
  // Two repeats means the problem itself and one permuted or otherwise derived companion, named
  // copy1; the column count after it shows that the caller's problem is still the 33-column model.
  EXPECT_NE(e.out.text.find("Tuning on problem 'copy1'"), std::string::npos) << e.out.text;
  EXPECT_EQ(ZLVgetnumcols(e.env, e.lp), 33);

  Env g;
  const double lb[2] = {0, -10}, ub[2] = {4, 10}, obj[2] = {0, 1};
  ASSERT_EQ(ZLVnewcols(g.env, g.lp, 2, obj, lb, ub, "IC", nullptr), 0);
  // The breakpoints (0, 0), (2, 2), (4, 0) with outer slopes 1 and -1 make column 1 a tent over
  // column 0 with its peak at 2. This general constraint is what rules out copies, so the 3
  // repeats set below yield one warning and no copy1.
  const double bx[3] = {0, 2, 4}, by[3] = {0, 2, 0};
  ASSERT_EQ(ZLVaddpwl(g.env, g.lp, 1, 0, 1, -1, 3, bx, by, nullptr), 0) << g.err.text;
  ASSERT_EQ(ZLVsetintparam(g.env, ZLV_PARAM_TUNINGREPEAT, 3), 0);
  ASSERT_EQ(tune(g, &tunestat), 0) << g.err.text;
  EXPECT_EQ(count_of(g.warn.text, "Warning:  no tuning repeats due to general constraints.\n"), 1) << g.warn.text;
  EXPECT_EQ(count_of(g.out.text, "copy1"), 0);
}

// A nonzero return asks the tuner to stop. The handle must be an int; counting in it lets the test
// tell one call from several.
int stop_at_once(ZLVCENVptr, void *, int, void *handle) {
  ++*static_cast<int *>(handle);
  return 1;
}

// The start values cannot pass by accident: without a callback, end minus start would be 1 and not
// the 1000 the test looks for, and progress would be negative.
struct Seen {
  int calls = 0;
  double progress = -1, end_ticks = 0, start_ticks = -1;
};
// Each call overwrites the three readings, so after the tuning they are those of the last call,
// while calls adds up. The 0 returned lets the tuning go on.
int watch(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle) {
  auto *s = static_cast<Seen *>(handle);
  ++s->calls;
  EXPECT_EQ(wherefrom, 10);
  ZLVgetcallbackinfo(env, cbdata, wherefrom, 18, &s->progress);
  ZLVgetcallbackinfo(env, cbdata, wherefrom, 27, &s->end_ticks);
  ZLVgetcallbackinfo(env, cbdata, wherefrom, 29, &s->start_ticks);
  return 0;
}
// Does nothing, since its address is what counts: the test compares it after the tuning to see
// that the same function is registered again.
int lp_callback(ZLVCENVptr, void *, int, void *) { return 0; }

// The parameters a test run starts from, as the tuning callback sees them.
struct RunParams {
  int seed = -1;
  double tilim = -1;
};
// Reads from the environment handed to the callback, at the moment of the call, because by the
// time tuning returns the parameters have been set to their final values. Later calls overwrite
// earlier ones.
int read_run_params(ZLVCENVptr env, void *, int, void *handle) {
  auto *r = static_cast<RunParams *>(handle);
  ZLVgetintparam(env, ZLV_PARAM_RANDOMSEED, &r->seed);
  ZLVgetdblparam(env, ZLV_PARAM_TILIM, &r->tilim);
  return 0;
}

TEST(Tune, CallbacksAndLimits) {
  {
    // A tuning callback that stops at once: no run, tuning status 1.
    Env e;
    e.read("netlib/afiro.mps.gz");
    int calls = 0, tunestat = -1;
    ASSERT_EQ(ZLVsettuningcallbackfunc(e.env, stop_at_once, &calls), 0);
    ASSERT_EQ(tune(e, &tunestat), 0);
    EXPECT_EQ(tunestat, 1);
    // Exactly one call: the stop takes effect before a second callback, and the check on the
    // output then shows that no run got as far as an optimal line.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(count_of(e.out.text, "   Optimal."), 0) << e.out.text;
  }
  {
    // The callback sees the progress and the limits; a legacy callback is
    // ignored with one warning and is in place again afterwards.
    Env e;
    e.read("netlib/afiro.mps.gz");
    Seen seen;
    ASSERT_EQ(ZLVsettuningcallbackfunc(e.env, watch, &seen), 0);
    ASSERT_EQ(ZLVsetlpcallbackfunc(e.env, lp_callback, nullptr), 0);
    ASSERT_EQ(ZLVsetdblparam(e.env, ZLV_PARAM_DETTILIM, 1000.0), 0);
    int tunestat = -1;
    ASSERT_EQ(tune(e, &tunestat), 0);
    EXPECT_EQ(tunestat, 0);
    // The four tests that LpByTheProblemEntry finds for this same model account for at least four
    // calls.
    EXPECT_GE(seen.calls, 4);
    EXPECT_GT(seen.progress, 0);
    // The limit is seen as a difference because the tick clock need not stand at 0 when the tuning
    // starts.
    EXPECT_NEAR(seen.end_ticks - seen.start_ticks, 1000.0, 1e-6);
    EXPECT_EQ(count_of(e.warn.text, "Warning: callbacks are ignored during tuning.\n"), 1) << e.warn.text;
    ZLVlpcallbackfunction f = nullptr;
    void *h = nullptr;
    ASSERT_EQ(ZLVgetlpcallbackfunc(e.env, &f, &h), 0);
    EXPECT_EQ(f, &lp_callback);
  }
  {
    // The runs start from the defaults: the caller's unfixed random seed
    // and time limit stay out of them (the limit bounds the whole call).
    Env e;
    e.read("netlib/afiro.mps.gz");
    int seed_default = 0;
    ASSERT_EQ(ZLVinfointparam(e.env, ZLV_PARAM_RANDOMSEED, &seed_default, nullptr, nullptr), 0);
    // Shifted from the queried default so that the two values differ whatever the default is; the
    // callback would otherwise see the same seed in either case.
    ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_RANDOMSEED, seed_default + 7), 0);
    ASSERT_EQ(ZLVsetdblparam(e.env, ZLV_PARAM_TILIM, 1000.0), 0);
    RunParams seen;
    ASSERT_EQ(ZLVsettuningcallbackfunc(e.env, read_run_params, &seen), 0);
    int tunestat = -1;
    ASSERT_EQ(tune(e, &tunestat), 0);
    EXPECT_EQ(tunestat, 0);
    EXPECT_EQ(seen.seed, seed_default);
    EXPECT_EQ(seen.tilim, 1e75);
  }
  {
    // The whole call's tick limit ends it with tuning status 3; the limit
    // was not fixed and ends at its default.
    Env e;
    e.read("miplib3/lseu.mps.gz");
    ASSERT_EQ(ZLVsetdblparam(e.env, ZLV_PARAM_DETTILIM, 3.0), 0);
    int tunestat = -1;
    ASSERT_EQ(tune(e, &tunestat), 0);
    // Together with the blocks above this tells the endings apart: 1 for a callback stop, 2 for
    // the time limit, 3 for the tick limit, each with a return code of 0.
    EXPECT_EQ(tunestat, 3);
    double v = 0;
    ASSERT_EQ(ZLVgetdblparam(e.env, ZLV_PARAM_DETTILIM, &v), 0);
    EXPECT_EQ(v, 1e75);
  }
}

// A failed allocation anywhere in the call: an error, the caller's
// parameters as they were, and the environment fit for the next call.
TEST(Tune, AllocationFailuresLeaveTheParameters) {
  Env e;
  e.read("netlib/afiro.mps.gz");
  ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, 2), 0);
  int tunestat = -1;
  // The failure point lies far beyond the number of allocations made, so this pass fails nothing
  // and just counts them. The total then bounds the loop of real failures.
  newfault::arm(1L << 40);
  ASSERT_EQ(tune(e, &tunestat), 0);
  const long total = newfault::counted();
  newfault::disarm();
  ASSERT_GT(total, 8);
  for (long at = 1; at < total; at += 10) {
    // Set again in each round because a successful tuning puts this unfixed parameter back to its
    // default 1, and both the retry at the end of a round and an absorbed failure are such calls.
    ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, 2), 0);
    const int rc = newfault::armed_call(at, [&] { return tune(e, &tunestat); });
    if (rc == 0) continue;  // the failure was absorbed where it struck
    EXPECT_EQ(e.ip(ZLV_PARAM_SIMDISPLAY), 2) << "failed at " << at;
    ASSERT_EQ(tune(e, &tunestat), 0) << "after a failure at " << at;
  }
}

// A standard allocation failing while a file entry's problem is read or
// tuned still frees that problem: after every such failure the
// environment lists no more problems than before the call.
int listed_problems(const ZLVENV *env) {
  // Walks the environment's object list and adds 1 for each node of the problem kind. The caller's
  // own problem is on the list, so the result is compared with an earlier count and not with 0.
  int n = 0;
  for (const EnvListNode *k = env->list_head; k != nullptr; k = k->next) n += k->kind == ENV_OBJ_PROBLEM;
  return n;
}

TEST(Tune, AllocationFailuresFreeTheFileEntries) {
  Env e;
  const std::string file = path("netlib/afiro.mps.gz");
  char *names[] = {const_cast<char *>(file.c_str())};
  int tunestat = -1;
  // Captures by reference, so file and names must stay in place: the same call is made once to
  // count allocations and then once for each failure point.
  auto call = [&] {
    return ZLVtuneparamprobset(e.env, 1, names, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr,
                               nullptr, &tunestat);
  };
  const int held = listed_problems(e.env);
  newfault::arm(1L << 40);
  ASSERT_EQ(call(), 0);
  const long total = newfault::counted();
  newfault::disarm();
  EXPECT_EQ(listed_problems(e.env), held);
  // Keeps the number of failing calls to at most 60 however many allocations there are. With 600
  // allocations the step is 600 / 60 + 1 = 11, which gives 55 points: 1, 12, 23 and so on up to
  // 595.
  const long step = total / 60 + 1;
  for (long at = 1; at < total; at += step) {
    const int rc = newfault::armed_call(at, call);
    // Checked for a return of 0 as well: a call that got over the failure has to release the
    // file's problem just the same.
    EXPECT_EQ(listed_problems(e.env), held) << "failed at " << at << " with " << rc;
  }
}

TEST(Tune, Refusals) {
  Env e;
  e.read("netlib/afiro.mps.gz");
  int tunestat = 0;
  const int bad[1] = {9999}, one[1] = {1};
  struct Case {
    const char *what;
    int expect;
    // A plain function pointer, so the lambdas in the table cannot capture; the environment and
    // the status pointer reach them as arguments.
    int (*call)(Env &, int *);
  };
  const Case cases[] = {
      {"negative count", 1003,
       [](Env &x, int *ts) { return ZLVtuneparam(x.env, x.lp, -1, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, ts); }},
      {"no status pointer", 1004,
       [](Env &x, int *) { return ZLVtuneparam(x.env, x.lp, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr); }},
      {"count without arrays", 1004,
       [](Env &x, int *ts) { return ZLVtuneparam(x.env, x.lp, 1, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, ts); }},
      {"no problem", 1009,
       [](Env &x, int *ts) { return ZLVtuneparam(x.env, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, ts); }},
      {"negative file count", 1003,
       [](Env &x, int *ts) { return ZLVtuneparamprobset(x.env, -1, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, ts); }},
      {"null file name", 1004,
       [](Env &x, int *ts) {
         char *names[1] = {nullptr};
         return ZLVtuneparamprobset(x.env, 1, names, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, ts);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(e, &tunestat), c.expect);
  }
  EXPECT_EQ(ZLVtuneparam(e.env, e.lp, 1, bad, one, 0, nullptr, nullptr, 0, nullptr, nullptr, &tunestat), 1013);

  // Benders fixed on for a problem it does not apply to: the run fails.
  const int bnum[1] = {ZLV_PARAM_BENDERSSTRATEGY}, bval[1] = {1};
  EXPECT_EQ(tune(e, &tunestat, 1, bnum, bval), 2004);
  // An empty set tunes nothing.
  EXPECT_EQ(tune_files(e, {}, &tunestat), 0);
  EXPECT_EQ(tunestat, 0);
  // A missing file fails as the reader does.
  ZLVLPptr probe = ZLVcreateprob(e.env, &tunestat, "probe");
  // The expected code is taken from the reader itself instead of being written out, so the test
  // holds whichever code the reader gives for a file it cannot find.
  const int missing = ZLVreadcopyprob(e.env, probe, "/nonexistent/none.mps", nullptr);
  ZLVfreeprob(e.env, &probe);
  ASSERT_NE(missing, 0);
  EXPECT_EQ(tune_files(e, {"/nonexistent/none.mps"}, &tunestat), missing);
  // An LP and a MIP together cannot be tuned; the parameters are untouched.
  ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, 2), 0);
  EXPECT_EQ(tune_files(e, {path("netlib/afiro.mps.gz"), path("miplib3/p0033.mps.gz")}, &tunestat), 1730);
  EXPECT_EQ(e.ip(ZLV_PARAM_SIMDISPLAY), 2);
  // A goal other than time for an LP: the one message, which is the
  // report, and 1.
  e.err.text.clear();
  ASSERT_EQ(ZLVsetintparam(e.env, 1119, 2), 0);
  EXPECT_EQ(tune(e, &tunestat), 1);
  // Compares the whole buffer, cleared just before, so a second message or a trailing line would
  // fail.
  EXPECT_EQ(e.err.text, "Illegal tuning goal") << e.err.text;
}

// ---- The comparison over hand-made tables --------------------------------------

struct Table {
  ZLVENV *env = nullptr;
  TuneProblemList problems;
  TuneTestList tests;
  TuneResults *res = nullptr;
  // Test 0 gets an empty parameter set and so stands for the defaults. Test j > 0 sets the LP
  // method to j, which lets a test read from the returned parameter set which one won. The problem
  // entries are blank because the table needs just their number. The result table stays null if it
  // cannot be made or fitted.
  Table(int tests_n, int problems_n) {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    problems.entries.resize(size_t(problems_n));
    for (int j = 0; j < tests_n; ++j) {
      ZLVPARAMSET *s = ZLVparamsetcreate(env, &st);
      if (j > 0) ZLVparamsetaddint(env, s, ZLV_PARAM_LPMETHOD, j);
      tests.sets.push_back(s);
      tests.names.push_back("t" + std::to_string(j));
    }
    TuneResults *made = nullptr;
    if (tune_results_new(env, &made) == 0 && tune_results_fit(made, &problems, &tests) == 0) res = made;
  }
  ~Table() {
    tune_results_free(&res);
    tune_testlist_free(env, &tests);
    ZLVcloseZELVO(&env);
  }
  // Fills one cell and marks it valid; a cell this was not called for keeps its fresh state and
  // counts as a test without a run. The method is the same in each cell, and
  // ReportLinesAndSimplexRuns overwrites it where it needs a simplex run. The table must have been
  // made.
  void run(int t, int h, int status, double time, double gap = 0) {
    TuneRunRecord &r = res->at(t, h);
    r.valid = 1;
    r.status = status;
    r.method = 12;
    r.time = time;
    r.gap = gap;
  }
};

struct CompareCase {
  const char *what;
  // As the cases use them, measure 1 compares means and 2 the worst run; goal 0 compares times and
  // goal 2 gaps.
  int measure, goal;
  // status and time (and gap) per test, one problem (or two where given)
  std::vector<std::vector<double>> runs;  // {status, time, gap, status2, time2, gap2}
  // Index of the winning test, with 0 for the defaults and -1 when no test wins.
  int winner;
};

TEST(TuneCompare, Rules) {
  // Near ties stay with the defaults. Times of 0.05 and 0.01 both count as 0.05, so test 0 is
  // kept; under the worst measure 0.996 against 1.0 gains 0.4%, short of the 0.5% needed, which
  // gives no winner. In the two-problem case test 0 leaves two runs unfinished and tests 1 and 2
  // one each, and the earlier of those two is expected.
  const CompareCase cases[] = {
      {"mean: 0.3% faster keeps the default", 1, 0, {{101, 1.0, 0}, {101, 0.997, 0}}, 0},
      {"mean: twice as fast wins", 1, 0, {{101, 1.0, 0}, {101, 0.5, 0}}, 1},
      {"mean: 0.01 s counts as 0.05 s", 1, 0, {{101, 0.05, 0}, {101, 0.01, 0}}, 0},
      {"mean: unfinished runs count 0.1", 1, 0, {{101, 1.0, 0}, {108, 0.2, 0}}, 0},
      {"worst: no test beats the default by 0.5%", 2, 0, {{101, 1.0, 0}, {101, 0.996, 0}}, -1},
      {"worst: a faster test wins", 2, 0, {{101, 1.0, 0}, {101, 0.5, 0}}, 1},
      {"worst: fewest unfinished when all have some",
       2, 0,
       {{108, 1.0, 0, 108, 1.0, 0}, {101, 0.5, 0, 108, 1.0, 0}, {108, 1.0, 0, 101, 0.4, 0}},
       1},
      {"all time-limited, goal time: the least mean gap", 1, 0, {{107, 1.0, 0.3}, {107, 1.0, 0.1}, {107, 1.0, 0.2}}, 1},
      {"worst gap below 0.1 still wins", 2, 2, {{101, 1.0, 0.05}, {101, 1.0, 0.01}}, 1},
      {"mean gap: the least wins", 1, 2, {{101, 1.0, 0.05}, {101, 1.0, 0.05}, {101, 1.0, 0.02}}, 2},
  };
  for (const CompareCase &c : cases) {
    SCOPED_TRACE(c.what);
    // The width of the first row decides for the whole case, so all rows of a case need the same
    // number of values: three for one problem, six for two.
    const int np = c.runs[0].size() > 3 ? 2 : 1;
    Table t(int(c.runs.size()), np);
    for (size_t j = 0; j < c.runs.size(); ++j)
      for (int h = 0; h < np; ++h)
        t.run(int(j), h, int(c.runs[j][size_t(3 * h)]), c.runs[j][size_t(3 * h + 1)], c.runs[j][size_t(3 * h + 2)]);
    EXPECT_EQ(tune_winner(t.res, np, c.measure, c.goal), c.winner);
    ZLVPARAMSET *result = nullptr;
    ASSERT_EQ(tune_compare(t.env, t.res, np, true, c.measure, c.goal, 0, &result), 0);
    EXPECT_EQ(result != nullptr, c.winner >= 0);
    if (result != nullptr) {
      int v = -1;
      // The set of test 0 is empty, so reading the LP method from it must fail; for another winner
      // the read succeeds and gives the winner's own index.
      EXPECT_EQ(ZLVparamsetgetint(t.env, result, ZLV_PARAM_LPMETHOD, &v) == 0, c.winner > 0);
      if (c.winner > 0) {
        EXPECT_EQ(v, c.winner);
      }
      ZLVparamsetfree(t.env, &result);
    }
  }
}

// The simplex method the linear design refines, from hand-made phase-1
// runs of "dual", "primal", "barrier", "sifting" and "network" on one
// problem; a status of 0 marks a test without a run.
TEST(TuneLp, Winner) {
  struct Case {
    const char *what;
    std::vector<std::pair<int, double>> runs;  // status and time per test
    // 2 stands for dual and 1 for primal, the same numbers as the LP method parameter. 0 means
    // that neither simplex is the one to refine, and -1 that no choice can be made, as when primal
    // has no run.
    int winner;
  };
  // A finished run beats an unfinished one whatever the times: primal at 3.0 wins over dual
  // stopped at 0.5. Barrier must be well ahead of the better simplex to displace it: 1.0 / 0.5 = 2
  // is enough, while 1.0 / 0.7, about 1.43, stays under the factor of 1.5.
  const Case cases[] = {
      {"equal times: dual", {{1, 1.0}, {1, 1.0}, {1, 1.0}, {1, 1.0}, {1, 1.0}}, 2},
      {"primal faster", {{1, 1.0}, {1, 0.9}, {1, 1.0}, {1, 1.0}, {1, 1.0}}, 1},
      {"primal finishes where dual does not", {{11, 0.5}, {1, 3.0}, {11, 0}, {11, 0}, {11, 0}}, 1},
      {"barrier twice as fast", {{1, 1.0}, {1, 1.2}, {1, 0.5}, {1, 1.0}, {1, 1.0}}, 0},
      {"barrier less than 1.5 times as fast", {{1, 1.0}, {1, 1.2}, {1, 0.7}, {1, 1.0}, {1, 1.0}}, 2},
      {"network finishes where simplex does not", {{11, 1.0}, {11, 1.0}, {11, 1.0}, {11, 1.0}, {1, 50}}, 0},
      {"a test without a run is passed over", {{1, 1.0}, {1, 1.2}, {0, 0}, {1, 1.0}, {1, 1.0}}, 2},
      {"primal without a run", {{1, 1.0}, {0, 0}, {1, 0.1}, {1, 1.0}, {1, 1.0}}, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Table t(5, 1);
    for (int j = 0; j < 5; ++j) {
      // Skipping the cell is what makes a test without a run; writing a status of 0 would still
      // mark the record valid.
      if (c.runs[size_t(j)].first != 0) {
        t.run(j, 0, c.runs[size_t(j)].first, c.runs[size_t(j)].second);
      }
    }
    EXPECT_EQ(tune_lp_winner(t.res, 5), c.winner);
  }
}

TEST(TuneCompare, RunLimits) {
  struct Case {
    const char *what;
    int n, measure;
    double R, Y, acc, cap;
    bool run;
    double limit;
  };
  // The limits follow from the numbers: 1.1 * 10 = 11 for one problem, cut to 5 by a cap of 5. In
  // the sum, 30 less the 20 already spent leaves 10, and 1.1 * 10 = 11. For the worst time the 20
  // is not subtracted, so the limit is 1.1 * 30 = 33.
  const Case cases[] = {
      {"one problem: 1.1 times the best finished time", 1, 1, 10, 10, 0, 1000, true, 11},
      {"one problem: capped", 1, 1, 10, 10, 0, 5, true, 5},
      {"one problem: nothing finished yet", 1, 1, 1e75, 1e75, 0, 1000, true, 1000},
      {"one problem: a best time of 0.1 or less", 1, 1, 0.05, 0.05, 0, 1000, true, 1000},
      {"sum: the slack left", 2, 1, 0, 30, 20, 1000, true, 11},
      {"sum: no slack left skips", 2, 1, 0, 30, 30, 1000, false, 0},
      {"worst: 1.1 times the best worst time", 2, 2, 0, 30, 20, 1000, true, 33},
      {"worst: already as slow skips", 2, 2, 0, 30, 30, 1000, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    double L = -1;
    EXPECT_EQ(tune_run_limit(c.n, c.measure, c.R, c.Y, c.acc, c.cap, &L), c.run);
    // The limit is compared just for tests that run; for a skipped one the return value is the
    // whole answer.
    if (c.run) {
      EXPECT_NEAR(L, c.limit, 1e-9);
    }
  }
}

TEST(TuneCompare, BestCompleteMeasure) {
  Table t(3, 2);
  t.run(0, 0, 101, 3.0);
  t.run(0, 1, 101, 4.0);
  t.run(1, 0, 101, 1.0);
  t.run(1, 1, 107, 1.0);  // not finished: test 1 is not complete
  t.run(2, 0, 101, 2.0);
  t.run(2, 1, 101, 2.5);
  // The second argument is how many tests, from the first on, are looked at. With none there is no
  // complete test, and the answer is 1e75.
  EXPECT_EQ(tune_best_complete(t.res, 0, 1), 1e75);
  // Test 1 is left out for its unfinished run although its times add up to 2, so test 0 with 3 + 4
  // = 7 stands. With test 2 included the least sum is 2 + 2.5 = 4.5, and the least worst time is
  // 2.5 against 4.
  EXPECT_EQ(tune_best_complete(t.res, 2, 1), 7.0);
  EXPECT_EQ(tune_best_complete(t.res, 3, 1), 4.5);
  EXPECT_EQ(tune_best_complete(t.res, 3, 2), 2.5);
}

TEST(TuneCompare, ReportLinesAndSimplexRuns) {
  Table t(2, 1);
  t.run(0, 0, 1, 2.0);
  t.run(1, 0, 11, 1.0);
  // A simplex run sets the goal back to time.
  t.res->at(0, 0).method = 2;
  t.res->at(1, 0).method = 2;
  Collected out;
  ZLVCHANNELptr results = nullptr, w = nullptr, er = nullptr, lg = nullptr;
  ZLVgetchannels(t.env, &results, &w, &er, &lg);
  ZLVaddfuncdest(t.env, results, &out, Collected::add);
  ZLVPARAMSET *result = nullptr;
  ASSERT_EQ(tune_compare(t.env, t.res, 1, false, 1, 3, 1, &result), 0);
  // Taken off by hand because out, declared after the table, is destroyed before the table closes
  // its environment.
  ZLVdelfuncdest(t.env, results, &out, Collected::add);
  // Test 1 took half the time but did not finish, so the defaults, t0, are also the best test. The
  // goal passed in is 3, yet times are reported, because the runs were made by a simplex method.
  EXPECT_EQ(out.text, "\nDefault test: Time = 2.00 sec.\nBest test: 't0'  Time = 2.00 sec.\n\n");
  ZLVparamsetfree(t.env, &result);
}

TEST(TuneStaged, Combinations) {
  struct Case {
    std::vector<int32_t> options;
    std::vector<std::vector<int32_t>> expect;
  };
  // Each option count includes 0 for leaving that position out, and the first position runs
  // fastest. The expected lists hold no combination with a single nonzero choice, and the last two
  // positions are both taken or both left out. With 3, 1, 1, 1 just the first can vary, so nothing
  // remains.
  const Case cases[] = {
      {{3, 2, 2, 2},
       {{1, 1, 0, 0}, {2, 1, 0, 0}, {0, 0, 1, 1}, {1, 0, 1, 1}, {2, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}, {2, 1, 1, 1}}},
      {{2, 2, 2, 2}, {{1, 1, 0, 0}, {0, 0, 1, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}}},
      {{3, 1, 1, 1}, {}},
  };
  for (const Case &c : cases) {
    // The walk keeps its state in this array: it starts from all zeros, which is not itself
    // returned, and each call moves it on. The bound of 20 in the loop ends the test should the
    // walk not report its end.
    std::vector<int32_t> choice(4, 0);
    std::vector<std::vector<int32_t>> got;
    while (tune_next_combination(4, c.options.data(), choice.data()) == 0 && got.size() < 20) got.push_back(choice);
    EXPECT_EQ(got, c.expect);
  }
}

// The staged design on a real MILP with made-up default statistics of a
// hard set: short tests by group and combination, then long tests for the
// caller's list.
TEST(TuneStaged, LongTestsFromShortRuns) {
  Env e;
  e.read("miplib3/p0033.mps.gz");
  ZLVENV *env = e.env;
  TuneProblemList plist;
  ASSERT_EQ(tune_problist_add(env, &plist, e.lp, TuneProblemEntry{}), 0);
  // The entry borrows the problem; Env still frees it in its destructor.
  plist.entries[0].problem = e.lp;
  TuneTestList tests;
  ASSERT_EQ(tune_testlist_init(env, &tests, nullptr, nullptr), 0);
  int st = 0;
  ZLVPARAMSET *empty = ZLVparamsetcreate(env, &st);
  ASSERT_EQ(tune_testlist_add(env, &tests, empty, "defaults"), 0);
  TimerRecord timer{};
  zeit_timer_start(env, &timer);
  TuneRunEnv run;
  run.display = 1;
  run.cap = 20.0;
  run.timer = &timer;
  // The same 20 ticks as the cap in the run environment, so the parameter and the structure agree.
  ZLVsetdblparam(env, ZLV_PARAM_TUNINGDETTILIM, 20.0);
  TuneResults *table = nullptr;
  int32_t tunestat = 0;
  // The defaults have to run first: their table supplies the statistics that the staged design
  // takes as its input.
  ASSERT_EQ(tune_run_tests(env, &plist, &tests, 1, 0, &run, -3, &table, &tunestat), 0);
  TuneTestStats S;
  tune_test_stats(table, 0, &S);
  ASSERT_EQ(S.n, 1);
  // These three entries overwrite what was measured; the remaining statistics are still those of
  // the real defaults run.
  S.s[14] = 5000;           // nodes: a hard set
  S.s[2] = 1.0, S.s[3] = 0.1;  // root bound moves more than the tree's
  ASSERT_EQ(tune_mip_staged_tests(env, &plist, &run, S, table, &tests, &tunestat), 0);
  EXPECT_EQ(tunestat, 0);
  ASSERT_GE(tests.count(), 2);
  ASSERT_LE(tests.count(), 4);
  // The number in a name equals the test's index in the list, starting at 1 because index 0 holds
  // the defaults.
  for (int32_t j = 1; j < tests.count(); ++j) EXPECT_EQ(tests.names[size_t(j)], "long_test" + std::to_string(j));
  // The cut levels 3 to 9 were tried on the private list.
  EXPECT_NE(e.out.text.find("Test 'short_test9'"), std::string::npos) << e.out.text;
  EXPECT_NE(e.out.text.find("Test 'short1'"), std::string::npos);
  tune_results_free(&table);
  tune_testlist_free(env, &tests);
  ZLVparamsetfree(env, &empty);
}

// The result table comes from the environment's allocator: when that has
// no memory the runs end with 1001 and no table.
TEST(TuneRun, ResultTableFromTheAllocator) {
  // Declared first so that it outlives the environment that allocates through it.
  zelvo_test::FailAllocator fa;
  int st = 0;
  ZLVENV *env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVLP *lp = ZLVcreateprob(env, &st, "table");
  ASSERT_NE(lp, nullptr);
  {
    TuneProblemList plist;
    ASSERT_EQ(tune_problist_add(env, &plist, lp, TuneProblemEntry{}), 0);
    plist.entries[0].problem = lp;
    TuneTestList tests;
    ASSERT_EQ(tune_testlist_init(env, &tests, nullptr, nullptr), 0);
    ZLVPARAMSET *empty = ZLVparamsetcreate(env, &st);
    ASSERT_EQ(tune_testlist_add(env, &tests, empty, "defaults"), 0);
    TimerRecord timer{};
    zeit_timer_start(env, &timer);
    TuneRunEnv run;
    run.display = 0;
    run.timer = &timer;
    TuneResults *table = nullptr;
    int32_t tunestat = 0;
    // Counted from the requests already made, so the failure strikes the next request, inside the
    // run, and not the setup above.
    fa.set_fail_at(fa.requests() + 1, true);
    EXPECT_EQ(tune_run_tests(env, &plist, &tests, 1, 0, &run, -3, &table, &tunestat), 1001);
    EXPECT_EQ(table, nullptr);
    // Turned off again before the cleanup, which goes through the same environment.
    fa.set_fail_at(0);
    tune_results_free(&table);
    tune_testlist_free(env, &tests);
    ZLVparamsetfree(env, &empty);
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  // This has meaning only after the environment is closed; until then its own memory is still
  // held.
  EXPECT_EQ(fa.live(), 0);
}

// The sifting test of the linear design follows the problem shapes the
// list records: more than 10 columns per row and more than 100000 columns
// on average. The recorded shape is set by hand on a small LP.
TEST(TuneLp, SiftingByTheRecordedShape) {
  struct Case {
    int32_t cols, rows;
    bool sifting;
  } cases[] = {{200000, 10, true}, {100000, 0, false}, {200000, 20000, false}};
  // The first shape has 20000 columns per row. The second has exactly 100000 columns, which is not
  // more than 100000, and no rows at all. The third has 200000 / 20000 = 10 columns per row, which
  // is not more than 10.
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    Env e;
    e.read("netlib/afiro.mps.gz");
    TuneProblemList plist;
    ASSERT_EQ(tune_problist_add(e.env, &plist, e.lp, TuneProblemEntry{}), 0);
    plist.entries[0].problem = e.lp;
    // Only the recorded shape changes. The runs still solve the small model, so a shape of 200000
    // columns costs nothing.
    plist.entries[0].cols = c.cols;
    plist.entries[0].rows = c.rows;
    TimerRecord timer{};
    zeit_timer_start(e.env, &timer);
    TuneRunEnv run;
    run.timer = &timer;
    ZLVPARAMSET *result = nullptr;
    int32_t tunestat = -1;
    ASSERT_EQ(tune_lp_tests(e.env, &plist, nullptr, nullptr, &run, &result, &tunestat), 0) << e.err.text;
    EXPECT_EQ(tunestat, 0);
    const std::string &t = e.out.text;
    EXPECT_EQ(count_of(t, "Test 'sifting':"), c.sifting ? 1 : 0) << t;
    // The phase-1 order: dual, primal, barrier, [sifting,] network.
    const size_t b = t.find("Test 'barrier':"), n = t.find("Test 'network':");
    ASSERT_NE(b, std::string::npos);
    ASSERT_NE(n, std::string::npos);
    // A name that is missing gives npos, the largest value, and so fails one of these comparisons;
    // dual and primal therefore need no check of their own.
    EXPECT_LT(t.find("Test 'dual':"), t.find("Test 'primal':"));
    EXPECT_LT(t.find("Test 'primal':"), b);
    EXPECT_LT(b, n);
    if (c.sifting) {
      EXPECT_LT(t.find("Test 'sifting':"), n);
    }
    ZLVparamsetfree(e.env, &result);
  }
}

// The tests of a mixed-integer set chosen from made-up statistics of its
// defaults run: which tests, in which order, and the settings whose values
// the name alone does not tell.
TEST(TuneMip, TestsChosenFromTheDefaultsRun) {
  struct Case {
    const char *what;
    std::vector<std::pair<int, double>> stats;  // S index and value; others 0
    double D;
    bool cutpass_fixed, all_miqcp;
    // Compared with order and repeats: a name may appear twice, as barrier_for_root does for many
    // columns, where the two sets differ in their settings.
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"root dominates", {{7, 9}, {18, 10}, {19, 1}}, 10, false, false, {"primal_for_root", "barrier_for_root"}},
      {"root dominates, many columns", {{7, 9}, {18, 100}, {19, 1}}, 10, false, false,
       {"primal_for_root", "barrier_for_root", "barrier_for_root"}},
      {"root dominates an MIQCP set", {{7, 9}}, 10, false, true, {}},
      {"small tree without cut passes, node LPs costly", {{14, 5}, {18, 10}, {19, 10}, {10, 1000}, {2, 1}}, 10,
       false, false, {"node_lp_solve", "no_heuristic"}},
      {"small tree without cut passes", {{14, 5}, {18, 10}, {19, 10}, {2, 1}}, 10, false, false, {"no_heuristic"}},
      {"small tree, bounds unmoved", {{14, 5}, {18, 10}, {19, 10}}, 10, false, false,
       {"node_lp_solve", "no_heuristic"}},
      {"small tree, bounds unmoved, MIQCP set", {{14, 5}, {18, 10}, {19, 10}}, 10, false, true, {"no_heuristic"}},
      {"small tree with cut passes", {{14, 5}, {17, 3}, {18, 5}, {19, 1}, {2, 1}}, 10, false, false,
       {"no_cuts", "less_cuts", "no_Gomory_cuts", "no_heuristic"}},
      {"small tree, cut passes fixed", {{14, 5}, {17, 3}, {18, 100}, {19, 1}, {2, 1}}, 10, true, false,
       {"no_cuts", "no_heuristic"}},
      {"no nodes, cut passes fixed", {{17, 3}, {18, 100}, {19, 1}, {2, 1}}, 10, true, false, {"no_heuristic"}},
      {"medium tree, root cuts move the bound", {{14, 500}, {17, 3}, {2, 1}, {3, 0.1}, {16, 400}}, 10, false, false,
       {"easy", "aggressive_cuts", "more_heuristic"}},
      {"medium tree, tree moves the bound", {{14, 50}, {17, 3}, {2, 0.1}, {3, 1}, {16, 1}}, 10, false, false,
       {"easy", "less_cuts", "no_node_heuristic"}},
      {"medium tree, bound unmoved", {{14, 50}}, 10, false, false, {"easy", "aggressive_heuristic"}},
      {"medium tree, few incumbents", {{14, 50}, {2, 1}, {3, 0.5}, {16, 3}}, 10, false, false,
       {"easy", "more_gomory", "less_node_heuristics"}},
      {"medium tree, many incumbents", {{14, 500}, {2, 1}, {3, 0.5}, {16, 100}}, 10, false, false,
       {"easy", "more_cut_probe", "branch_dir"}},
      {"medium tree, costly node LPs", {{14, 50}, {18, 10}, {19, 10}, {10, 10000}, {16, 10}}, 10, false, false,
       {"easy", "node_lp_solve", "aggressive_heuristic"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Env e;
    TuneProblemList plist;
    TuneProblemEntry entry;
    // The entry has its two flags and no problem behind it, because this step picks tests from
    // statistics and solves nothing.
    entry.is_mip = 1;
    entry.is_qcp = c.all_miqcp ? 1 : 0;
    plist.entries.push_back(entry);
    int st = 0;
    ZLVPARAMSET *fixed = ZLVparamsetcreate(e.env, &st);
    if (c.cutpass_fixed) {
      ASSERT_EQ(ZLVparamsetaddlong(e.env, fixed, ZLV_PARAM_CUTPASS, 0), 0);
    }
    TuneTestList list;
    // The fixed set is handed over when the list is set up, before tests are added, so that
    // settings of fixed parameters can be kept out of them.
    ASSERT_EQ(tune_testlist_init(e.env, &list, nullptr, fixed), 0);
    TuneTestStats S;
    for (auto [k, v] : c.stats) S.s[k] = v;
    S.n = 1;
    bool compare = false;
    ASSERT_EQ(tune_mip_choose_tests(e.env, &plist, S, c.D, &list, &compare), 0);
    // The one case without a comparison is an MIQCP set for which no test was chosen.
    EXPECT_EQ(compare, !(c.all_miqcp && c.names.empty()));
    EXPECT_EQ(list.names, c.names);
    auto lng = [&](int t, int id) {
      ZLVLONG v = -7;
      EXPECT_EQ(ZLVparamsetgetlong(e.env, list.sets[size_t(t)], id, &v), 0);
      return v;
    };
    // Returns the first match, or -1 when the test was not chosen. The second barrier_for_root is
    // therefore read by its index 2 further down.
    auto find = [&](const char *name) {
      for (int t = 0; t < list.count(); ++t) {
        if (list.names[size_t(t)] == name) return t;
      }
      return -1;
    };
    const int nc = find("no_cuts"), lc = find("less_cuts"), nn = find("no_node_heuristic");
    if (nc >= 0 && c.cutpass_fixed) {
      // The fixed parameter is left out; the variable selection stays.
      EXPECT_EQ(tune_set_size(list.sets[size_t(nc)]), 1);
      ZLVLONG v = 0;
      EXPECT_NE(ZLVparamsetgetlong(e.env, list.sets[size_t(nc)], ZLV_PARAM_CUTPASS, &v), 0);
    }
    if (lc >= 0) {
      // Takes the first listed statistic as the node count, so a case expecting less_cuts must
      // list index 14 first. With 5 nodes the cut passes are set to 1, with 50 nodes to -1.
      EXPECT_EQ(lng(lc, ZLV_PARAM_CUTPASS), c.stats[0].second < 10 ? 1 : -1);
    }
    if (nn >= 0) {
      double bt = -1;
      EXPECT_EQ(ZLVparamsetgetdbl(e.env, list.sets[size_t(nn)], ZLV_PARAM_BTTOL, &bt), 0);
      EXPECT_EQ(bt, 0.0);
      EXPECT_EQ(lng(nn, ZLV_PARAM_HEURFREQ), 100000);
    }
    const int br = find("barrier_for_root");
    if (br >= 0 && c.names.size() == 3) {
      int alg = 0;
      EXPECT_EQ(ZLVparamsetgetint(e.env, list.sets[2], ZLV_PARAM_STARTALG, &alg), 0);
      EXPECT_EQ(alg, 5);
    }
    tune_testlist_free(e.env, &list);
    ZLVparamsetfree(e.env, &fixed);
  }
}

TEST(TuneStaged, ShortScore) {
  // The two scores differ in the gap term alone. With 0.4 as the largest gap the term is 0.2 / 0.4
  // = 0.5 and the sum 5 + 100 + 0.5 + 0.005 = 105.505; with 0.2 as the largest it is 1.5 and the
  // sum 106.505.
  TuneTestStats s;
  s.s[4] = 1.0;   // bound movement
  s.s[5] = 2.0;   // finished time per run
  s.s[0] = 0.5;   // unfinished fraction
  s.s[1] = 0.2;   // mean gap
  s.s[14] = 100;  // nodes
  // a = 2 * 2 problems * 1 tick; G above S1 takes S1/G.
  EXPECT_NEAR(tune_short_score(s, 2, 1.0, 0.4), 10.0 / 2 + 100 * (0.5 + 0.5) + 0.5 + 1.0 / 200, 1e-12);
  // The test with the largest gap gets 1.5.
  EXPECT_NEAR(tune_short_score(s, 2, 1.0, 0.2), 5 + 100 + 1.5 + 0.005, 1e-12);
}

}  // namespace

// An infeasible LP: each run's line reports the infeasibility its solution
// holds, which a fresh solve of the same LP reports as its objective.
TEST(Tune, InfeasibleLpRunLinesCarryTheInfeasibility) {
  Env e;
  // x + y >= 4 with x, y in [0, 1].
  const double obj[2] = {1, 1}, rhs[1] = {4}, lb[2] = {0, 0}, ub[2] = {1, 1}, val[2] = {1, 1};
  const char sense[1] = {'G'};
  const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
  ASSERT_EQ(ZLVcopylp(e.env, e.lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  // Presolve is off for the reference solve and on again before the tuning. The runs start from
  // the defaults, so they get the same setting only because it is also passed as a fixed
  // parameter.
  ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVprimopt(e.env, e.lp), 0);
  double inf = 0;
  ASSERT_EQ(ZLVgetobjval(e.env, e.lp, &inf), 0);
  ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 1), 0);
  int tunestat = -1;
  const int inum[1] = {ZLV_PARAM_PREIND}, ival[1] = {0};
  ASSERT_EQ(tune(e, &tunestat, 1, inum, ival), 0) << e.err.text;
  char line[64];
  std::snprintf(line, sizeof line, "Infeasibility = %g\n", inf);
  // Guards the comparison: x + y reaches at most 2, short of the 4 required, so an infeasibility
  // of 0 would mean that the reference solve gave nothing to compare with.
  EXPECT_NE(inf, 0.0);
  const size_t at = e.out.text.find("Test 'primal':");
  ASSERT_NE(at, std::string::npos) << e.out.text;
  // Cuts out the primal run's part of the report, up to the next test heading, because the
  // reference value came from the primal simplex. If no heading follows, the length becomes very
  // large and substr stops at the end of the text.
  const std::string run = e.out.text.substr(at, e.out.text.find("Test '", at + 1) - at);
  EXPECT_NE(run.find(line), std::string::npos) << run;
}
