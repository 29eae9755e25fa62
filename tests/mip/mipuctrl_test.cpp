// Legacy MIP callbacks: registration through the three interface families,
// the adapters of the 32-bit family, and the saved searches a change of the
// delete-node callback frees.
#include <climits>
#include <functional>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipuctrl.h"
#include "zelvo/model/load.h"

namespace {

// Registers callbacks through the ZLV, ZLVS and ZLVL setters and checks what the getters, the
// table from mipuctrl_table and the calling entry points then see. A plain ZLV registration of a
// node or delete-node function is stored as an adapter plus a closure holding the user's function
// and handle, while the ZLVS and ZLVL setters store the function directly. Two recording callbacks
// log what reaches them in one shared record, and the other callbacks just return 0. Registrations
// inside a test build on one another, so the order of the steps matters.
int branch_fn(ZLVCENVptr, void *, int, void *, int, int, int, int, const int *, const int *,
              const char *, const double *, const double *, int *) {
  return 0;
}
int cut_fn(ZLVCENVptr, void *, int, void *, int *) { return 0; }
int heur_fn(ZLVCENVptr, void *, int, void *, double *, double *, int *, int *) { return 0; }
int inc_fn(ZLVCENVptr, void *, int, void *, double, double *, int *, int *) { return 0; }
int solve_fn(ZLVCENVptr, void *, int, void *, int *) { return 0; }
int info_fn(ZLVCENVptr, void *, int, void *) { return 0; }

// Holds what the last recorded call received. The field seq works in two directions: delete_fn
// writes the number it was given, while node_fn reads it as the value to return.
struct Seen {
  int calls = 0;
  int seq = 0;
  int index_in = 0;
  void *handle = nullptr;
};
// A global, because the callbacks are plain functions with no fixture to reach. Tests that count
// calls assign a fresh Seen first, since calls accumulates.
Seen seen;

// The wherefrom check runs inside the callback, so it covers each path that gets here, through the
// adapter or directly.
void delete_fn(ZLVCENVptr, int wherefrom, void *handle, int seq, void *) {
  EXPECT_EQ(wherefrom, 112);
  ++seen.calls;
  seen.seq = seq;
  seen.handle = handle;
}
// Saves the incoming index before overwriting it, and writes both outputs even when it is about to
// return an error. That lets a test see which outputs the adapter passes on after a failure.
int node_fn(ZLVCENVptr, void *, int, void *handle, int *index, int *action) {
  ++seen.calls;
  seen.handle = handle;
  seen.index_in = *index;
  *index = -7;
  *action = 2;
  return seen.seq;  // the test chooses the return through seen.seq
}

class LegacyRegistration : public MipTest {
 protected:
  void SetUp() override {
    MipTest::SetUp();
    seen = Seen{};
  }
  // A problem of the environment with a saved search attached.
  void attach_search() {
    // The MIP data must exist before the search is set up, because the search hangs off
    // lp->mipdata. A failed ASSERT leaves only this helper, not the test that called it.
    load(2, "BB");
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    ASSERT_NE(lp->mipdata->search, nullptr);
  }
  bool has_search() const { return lp->mipdata != nullptr && lp->mipdata->search != nullptr; }
};

// Each simple kind set through one family reads back through every family.
TEST_F(LegacyRegistration, SimpleKindsShareOneSlotAcrossFamilies) {
  int h = 0;
  // The functions are typed as void pointers so that callbacks of different signatures fit one
  // table, and std::function is needed because the lambdas capture the environment handle and h.
  // The names get_s and get_l do not fix a family: branchnosoln sets through ZLVS, then reads
  // through ZLV and ZLVL.
  struct Case {
    const char *name;
    std::function<int(void *)> set;
    std::function<int(void **, void **)> get_s;
    std::function<int(void **, void **)> get_l;
    void *fn;
  };
  auto bf = reinterpret_cast<void *>(branch_fn);
  auto cf = reinterpret_cast<void *>(cut_fn);
  std::vector<Case> cases = {
      {"branch", [&](void *x) { return ZLVsetbranchcallbackfunc(handle, (ZLVbranchcallbackfunction)x, &h); },
       [&](void **f, void **hh) { return ZLVSgetbranchcallbackfunc(handle, (ZLVbranchcallbackfunction *)f, hh); },
       [&](void **f, void **hh) { return ZLVLgetbranchcallbackfunc(handle, (ZLVbranchcallbackfunction *)f, hh); }, bf},
      {"branchnosoln", [&](void *x) { return ZLVSsetbranchnosolncallbackfunc(handle, (ZLVbranchcallbackfunction)x, &h); },
       [&](void **f, void **hh) { return ZLVgetbranchnosolncallbackfunc(handle, (ZLVbranchcallbackfunction *)f, hh); },
       [&](void **f, void **hh) { return ZLVLgetbranchnosolncallbackfunc(handle, (ZLVbranchcallbackfunction *)f, hh); }, bf},
      {"lazy", [&](void *x) { return ZLVLsetlazyconstraintcallbackfunc(handle, (ZLVcutcallbackfunction)x, &h); },
       [&](void **f, void **hh) { return ZLVgetlazyconstraintcallbackfunc(handle, (ZLVcutcallbackfunction *)f, hh); },
       [&](void **f, void **hh) { return ZLVSgetlazyconstraintcallbackfunc(handle, (ZLVcutcallbackfunction *)f, hh); }, cf},
      {"usercut", [&](void *x) { return ZLVsetusercutcallbackfunc(handle, (ZLVcutcallbackfunction)x, &h); },
       [&](void **f, void **hh) { return ZLVSgetusercutcallbackfunc(handle, (ZLVcutcallbackfunction *)f, hh); },
       [&](void **f, void **hh) { return ZLVLgetusercutcallbackfunc(handle, (ZLVcutcallbackfunction *)f, hh); }, cf},
      {"heuristic", [&](void *x) { return ZLVsetheuristiccallbackfunc(handle, (ZLVheuristiccallbackfunction)x, &h); },
       [&](void **f, void **hh) { return ZLVSgetheuristiccallbackfunc(handle, (ZLVheuristiccallbackfunction *)f, hh); },
       [&](void **f, void **hh) { return ZLVgetheuristiccallbackfunc(handle, (ZLVheuristiccallbackfunction *)f, hh); },
       reinterpret_cast<void *>(heur_fn)},
      {"incumbent", [&](void *x) { return ZLVsetincumbentcallbackfunc(handle, (ZLVincumbentcallbackfunction)x, &h); },
       [&](void **f, void **hh) { return ZLVSgetincumbentcallbackfunc(handle, (ZLVincumbentcallbackfunction *)f, hh); },
       [&](void **f, void **hh) { return ZLVLgetincumbentcallbackfunc(handle, (ZLVincumbentcallbackfunction *)f, hh); },
       reinterpret_cast<void *>(inc_fn)},
      {"solve", [&](void *x) { return ZLVsetsolvecallbackfunc(handle, (ZLVsolvecallbackfunction)x, &h); },
       [&](void **f, void **hh) { return ZLVSgetsolvecallbackfunc(handle, (ZLVsolvecallbackfunction *)f, hh); },
       [&](void **f, void **hh) { return ZLVgetsolvecallbackfunc(handle, (ZLVsolvecallbackfunction *)f, hh); },
       reinterpret_cast<void *>(solve_fn)},
      {"mip", [&](void *x) { return ZLVsetmipcallbackfunc(handle, (ZLVcallbackfunctionlegacy)x, &h); },
       [&](void **f, void **hh) { return ZLVSgetmipcallbackfunc(handle, (ZLVcallbackfunctionlegacy *)f, hh); },
       [&](void **f, void **hh) { return ZLVLgetmipcallbackfunc(handle, (ZLVcallbackfunctionlegacy *)f, hh); },
       reinterpret_cast<void *>(info_fn)},
      {"info", [&](void *x) { return ZLVSsetinfocallbackfunc(handle, (ZLVcallbackfunctionlegacy)x, &h); },
       [&](void **f, void **hh) { return ZLVgetinfocallbackfunc(handle, (ZLVcallbackfunctionlegacy *)f, hh); },
       [&](void **f, void **hh) { return ZLVLgetinfocallbackfunc(handle, (ZLVcallbackfunctionlegacy *)f, hh); },
       reinterpret_cast<void *>(info_fn)},
  };
  // Each round ends with its slot set back to a null function, so no callback from one case is
  // still registered in the next.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.set(c.fn), 0);
    void *f = nullptr, *hh = nullptr;
    ASSERT_EQ(c.get_s(&f, &hh), 0);
    EXPECT_EQ(f, c.fn);
    EXPECT_EQ(hh, &h);
    // Cleared so that the second getter cannot pass on values left by the first.
    f = hh = nullptr;
    ASSERT_EQ(c.get_l(&f, &hh), 0);
    EXPECT_EQ(f, c.fn);
    EXPECT_EQ(hh, &h);
    // A null function keeps the handle given with it.
    ASSERT_EQ(c.set(nullptr), 0);
    // Here f still holds the registered function, so reading null proves that the getter wrote it.
    ASSERT_EQ(c.get_s(&f, &hh), 0);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(hh, &h);
  }
  EXPECT_EQ(errors, "");
}

TEST_F(LegacyRegistration, NodeAndDeleteNodeKeepOneViewPerFamily) {
  int h = 0;
  // These lambdas capture nothing and so convert to plain function pointers, taking the
  // environment as an argument. The wide setter and getter come from different families, ZLVL with
  // ZLVS for node and the reverse for deletenode, which shows that the two share one view.
  struct Case {
    const char *name;
    int (*set_plain)(ZLVENVptr, void *, void *);
    int (*set_wide)(ZLVENVptr, void *, void *);
    int (*get_plain)(ZLVCENVptr, void **, void **);
    int (*get_wide)(ZLVCENVptr, void **, void **);
    void *fn;
    void *adapter;
    // Points into the live table, so the checks at the end of a round read the stored words
    // directly rather than through a getter.
    const ParamCallbackClosure *record;
  };
  LegacyMipCallbackTable *t = mipuctrl_table(env);
  std::vector<Case> cases = {
      {"node",
       [](ZLVENVptr e, void *f, void *x) { return ZLVsetnodecallbackfunc(e, (ZLVnodecallbackfunction)f, x); },
       [](ZLVENVptr e, void *f, void *x) { return ZLVLsetnodecallbackfunc(e, (ZLVnodecallbackfunction)f, x); },
       [](ZLVCENVptr e, void **f, void **x) { return ZLVgetnodecallbackfunc(e, (ZLVnodecallbackfunction *)f, x); },
       [](ZLVCENVptr e, void **f, void **x) { return ZLVSgetnodecallbackfunc(e, (ZLVnodecallbackfunction *)f, x); },
       reinterpret_cast<void *>(node_fn), reinterpret_cast<void *>(&mipuctrl_nodecb_adapter), &t->node_callback},
      {"deletenode",
       [](ZLVENVptr e, void *f, void *x) { return ZLVsetdeletenodecallbackfunc(e, (ZLVdeletenodecallbackfunction)f, x); },
       [](ZLVENVptr e, void *f, void *x) { return ZLVSsetdeletenodecallbackfunc(e, (ZLVdeletenodecallbackfunction)f, x); },
       [](ZLVCENVptr e, void **f, void **x) { return ZLVgetdeletenodecallbackfunc(e, (ZLVdeletenodecallbackfunction *)f, x); },
       [](ZLVCENVptr e, void **f, void **x) { return ZLVLgetdeletenodecallbackfunc(e, (ZLVdeletenodecallbackfunction *)f, x); },
       reinterpret_cast<void *>(delete_fn), reinterpret_cast<void *>(&mipuctrl_deletenodecb_adapter),
       &t->deletenode_callback},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    void *f = nullptr, *hh = nullptr;
    ASSERT_EQ(c.set_plain(handle, c.fn, &h), 0);
    ASSERT_EQ(c.get_plain(handle, &f, &hh), 0);
    EXPECT_EQ(f, c.fn);
    EXPECT_EQ(hh, &h);
    // A wide getter shows what is really stored after a plain registration: the adapter as the
    // function and its closure as the handle.
    ASSERT_EQ(c.get_wide(handle, &f, &hh), 0);
    EXPECT_EQ(f, c.adapter);
    EXPECT_EQ(hh, c.record);
    ASSERT_EQ(c.set_wide(handle, c.fn, &h), 0);
    // A directly stored wide function has no plain view, so the plain getter reports null for both
    // words instead of the values from the earlier plain registration.
    ASSERT_EQ(c.get_plain(handle, &f, &hh), 0);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(hh, nullptr);
    ASSERT_EQ(c.get_wide(handle, &f, &hh), 0);
    EXPECT_EQ(f, c.fn);
    EXPECT_EQ(hh, &h);
    // A plain null registration clears all four words.
    ASSERT_EQ(c.set_plain(handle, nullptr, &h), 0);
    // The handle &h passed with the null function is dropped as well, unlike the simple kinds,
    // which keep it.
    EXPECT_EQ(c.record->func, nullptr);
    EXPECT_EQ(c.record->arg, nullptr);
    EXPECT_EQ(c.record->user_func, nullptr);
    EXPECT_EQ(c.record->user_handle, nullptr);
  }
}

TEST_F(LegacyRegistration, GettersFailWithNullOutputsAndNoPrint) {
  // Both outputs start non-null, so the null checks below can only pass if the failing getter
  // clears them.
  void *f = reinterpret_cast<void *>(cut_fn);
  void *h = &f;
  EXPECT_EQ(ZLVgetusercutcallbackfunc(nullptr, (ZLVcutcallbackfunction *)&f, &h), 1002);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(h, nullptr);
  // With a real branch function registered, the null seen inside the callback comes from the
  // refusal and not from an empty slot.
  ASSERT_EQ(ZLVsetbranchcallbackfunc(handle, branch_fn, &h), 0);
  env_mark_info_callback(env);  // inside an informational callback
  f = h = &f;
  EXPECT_EQ(ZLVgetbranchcallbackfunc(handle, (ZLVbranchcallbackfunction *)&f, &h), 1804);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(h, nullptr);
  f = h = &f;
  EXPECT_EQ(ZLVSgetnodecallbackfunc(handle, (ZLVnodecallbackfunction *)&f, &h), 1804);
  EXPECT_EQ(f, nullptr);
  // Setters are refused in this state with the same code as getters.
  EXPECT_EQ(ZLVsetsolvecallbackfunc(handle, solve_fn, nullptr), 1804);
  // Leaves the callback state again, so that the next call is judged by its null environment
  // alone.
  env->callback_state = 0;
  EXPECT_EQ(ZLVsetsolvecallbackfunc(nullptr, solve_fn, nullptr), 1002);
  EXPECT_EQ(errors, "");
}

TEST_F(LegacyRegistration, DeleteNodeChangeFreesSavedSearches) {
  attach_search();
  int h1 = 0, h2 = 0;
  // One registration and whether the saved search survives it. Function and handle are compared as
  // a pair, so a new handle with the same function counts as a change.
  struct Step {
    const char *what;
    int (*set)(ZLVENVptr, ZLVdeletenodecallbackfunction, void *);
    ZLVdeletenodecallbackfunction fn;
    void *handle;
    bool keeps;
  };
  // Order matters, as each step is judged against the registration left by the one before. The
  // last step repeats through ZLVL what ZLVS has just set and keeps the search, so those two
  // families count as the same registration.
  const Step steps[] = {
      {"first plain registration", ZLVsetdeletenodecallbackfunc, delete_fn, &h1, false},
      {"same plain again", ZLVsetdeletenodecallbackfunc, delete_fn, &h1, true},
      {"handle only changes", ZLVsetdeletenodecallbackfunc, delete_fn, &h2, false},
      {"change to null", ZLVsetdeletenodecallbackfunc, nullptr, &h2, false},
      {"wide registration", ZLVSsetdeletenodecallbackfunc, delete_fn, &h1, false},
      {"same wide again", ZLVLsetdeletenodecallbackfunc, delete_fn, &h1, true},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    // Rebuilds the search only if the previous step freed it. The first step frees it, the second
    // rebuilds and keeps it, and the third finds that same search and frees it.
    if (!has_search()) {
      ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    }
    ASSERT_EQ(s.set(handle, s.fn, s.handle), 0);
    EXPECT_EQ(has_search(), s.keeps);
  }
}

TEST_F(LegacyRegistration, DeleteNodeAdapterNarrowsTheSequenceNumber) {
  int h = 0;
  ASSERT_EQ(ZLVsetdeletenodecallbackfunc(handle, delete_fn, &h), 0);
  // The limits of the 32-bit range pass and the first value above it is refused. The last value,
  // minus 2 to the power 40, has 32 zero low bits, so bare truncation would deliver a plausible 0
  // instead of error 1810.
  const struct {
    int64_t seq;
    int status;
    int calls;
  } cases[] = {{5, 0, 1}, {INT32_MAX, 0, 1}, {INT32_MIN, 0, 1}, {int64_t(INT32_MAX) + 1, 1810, 0},
               {-int64_t(1) << 40, 1810, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.seq);
    seen = Seen{};
    // A refused case leaves its message in errors, which would spoil the check of a later case.
    errors.clear();
    EXPECT_EQ(mipuctrl_call_deletenode(env, c.seq, nullptr), c.status);
    EXPECT_EQ(seen.calls, c.calls);
    if (c.calls == 1) {
      EXPECT_EQ(seen.seq, int32_t(c.seq));
      EXPECT_EQ(seen.handle, &h);
      EXPECT_EQ(errors, "");
    } else {
      // A refused number never reaches the user's function, and the failure is printed, unlike the
      // refusals of the getters.
      EXPECT_NE(errors.find("1810"), std::string::npos) << errors;
    }
  }
  // A wide registration receives the call directly.
  ASSERT_EQ(ZLVLsetdeletenodecallbackfunc(handle, delete_fn, &h), 0);
  seen = Seen{};
  mipuctrl_call_deletenode(env, 9, nullptr);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.seq, 9);
}

TEST_F(LegacyRegistration, NodeAdapterWidensTheChosenIndexOnSuccessOnly) {
  int h = 0;
  ASSERT_EQ(ZLVsetnodecallbackfunc(handle, node_fn, &h), 0);
  const ParamCallbackClosure &c = mipuctrl_table(env)->node_callback;
  // Calls the stored adapter through its 64-bit entry type, with c.arg as the handle, just as it
  // was registered. The adapter unpacks that closure, which is why node_fn sees &h.
  auto entry = reinterpret_cast<MipNodeCbEntry>(c.func);
  for (int ret : {0, 1}) {
    SCOPED_TRACE(ret);
    seen = Seen{};
    seen.seq = ret;
    int64_t index = 3;
    int action = 0;
    EXPECT_EQ(entry(handle, nullptr, 103, c.arg, &index, &action), ret);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.handle, &h);
    EXPECT_EQ(seen.index_in, 3);
    // The action reaches the caller for both return values; only the index depends on success.
    EXPECT_EQ(action, 2);
    // On success the 32-bit -7 must be sign-extended; zero extension would give 4294967289. On a
    // return of 1 the caller keeps its own 3.
    EXPECT_EQ(index, ret == 0 ? -7 : 3);
  }
}

}  // namespace

namespace {

int generic_fn(ZLVCALLBACKCONTEXTptr, ZLVLONG, void *) { return 0; }

// A search callback and a generic callback exclude each other; the
// informational callback may stand beside a generic one.
TEST_F(LegacyRegistration, SearchCallbacksExcludeAGenericCallback) {
  load(2, "BB");
  // The generic callback stays registered on the problem for the whole test, while the
  // environment's legacy callbacks change around it.
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 0x20, generic_fn, nullptr), 0);
  ASSERT_EQ(ZLVsetinfocallbackfunc(handle, info_fn, nullptr), 0);
  // Only the exclusion error is ruled out here; whatever else the solve returns is not judged.
  EXPECT_NE(ZLVmipopt(handle, lp), 1060);
  ASSERT_EQ(ZLVsetusercutcallbackfunc(handle, cut_fn, nullptr), 0);
  EXPECT_EQ(ZLVmipopt(handle, lp), 1060);
  // Removed so that the next 1060 can come only from the node callback.
  ASSERT_EQ(ZLVsetusercutcallbackfunc(handle, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVsetnodecallbackfunc(handle, node_fn, nullptr), 0);
  EXPECT_EQ(ZLVmipopt(handle, lp), 1060);
  ASSERT_EQ(ZLVsetnodecallbackfunc(handle, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVsetinfocallbackfunc(handle, nullptr, nullptr), 0);
}

}  // namespace

namespace {

// Copied parameter blocks keep calling the user's function through the
// copy's own closure.
TEST_F(LegacyRegistration, CopiedClosuresCallThroughTheirOwnRecord) {
  int h = 0;
  ASSERT_EQ(ZLVsetnodecallbackfunc(handle, node_fn, &h), 0);
  ASSERT_EQ(ZLVsetdeletenodecallbackfunc(handle, delete_fn, &h), 0);
  // The second words name another record, as in blocks copied from a
  // parent environment whose registration has since changed.
  LegacyMipCallbackTable *t = mipuctrl_table(env);
  // Both records are zeroed and hold no user function or handle. An adapter that followed arg
  // would find nothing to call, so a recorded call with &h proves that the table's own closure was
  // used.
  ParamCallbackClosure parent_node{}, parent_delete{};
  t->node_callback.arg = &parent_node;
  t->deletenode_callback.arg = &parent_delete;
  seen = Seen{};
  int64_t index = 1;
  int action = 0;
  // The fresh Seen has seq 0, so node_fn reports success and the index changes from 1 to -7.
  EXPECT_EQ(mipuctrl_call_node(env, nullptr, &index, &action), 0);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.handle, &h);
  EXPECT_EQ(index, -7);
  seen = Seen{};
  EXPECT_EQ(mipuctrl_call_deletenode(env, 4, nullptr), 0);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.seq, 4);
}

}  // namespace
