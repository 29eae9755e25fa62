// Registration of the legacy MIP callbacks and the adapters of the 32-bit
// interface family.
#include "zelvo/mip/mipuctrl.h"

#include <climits>

#include "zelvo/env/env.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

using PlainNodeFunc = int (*)(ZLVCENVptr, void *, int, void *, int *, int *);
using PlainDeleteFunc = void (*)(ZLVCENVptr, int, void *, int, void *);

// Taking the slot as a pointer to member lets the seven simple setters share one body. The pair is
// stored as given, with no adapter and no environment check; just a missing table is refused, with
// 1002. A null function is stored too and reads back as null.
int set_slot(ZLVENV *env, ParamCallbackSlot LegacyMipCallbackTable::*slot, void *func,
             void *handle) {
  LegacyMipCallbackTable *t = mipuctrl_table(env);
  if (t == nullptr) return 1002;
  (t->*slot).func = func;
  (t->*slot).handle = handle;
  return 0;
}

// A failed environment check leaves both given outputs null.
int refuse_outputs(int status, void **func, void **handle) {
  if (func != nullptr) *func = nullptr;
  if (handle != nullptr) *handle = nullptr;
  return status;
}

// Counterpart of set_slot that validates the environment first. Either output may be null when the
// caller wants just the other word.
int get_slot(ZLVENV *env, ParamCallbackSlot LegacyMipCallbackTable::*slot, void **func,
             void **handle) {
  int s = api_check_env_lp(env, nullptr);
  if (s != 0) return refuse_outputs(s, func, handle);
  LegacyMipCallbackTable *t = mipuctrl_table(env);
  if (t == nullptr) return 1002;
  if (func != nullptr) *func = (t->*slot).func;
  if (handle != nullptr) *handle = (t->*slot).handle;
  return 0;
}

// Installs a plain-family function behind an adapter. The search calls the adapter with the
// closure's address, and the adapter finds the user's function and handle in the last two words. A
// null function clears all four words, so the handle is dropped and the call functions see no
// registration.
void set_plain(ParamCallbackClosure &c, void *adapter, void *func, void *handle) {
  if (func == nullptr) {
    c = ParamCallbackClosure{};
    return;
  }
  c.func = adapter;
  // This address belongs to this very closure, so a copy of the table still points at the closure
  // it was copied from. closure_handle corrects for that at call time.
  c.arg = &c;
  c.user_func = func;
  c.user_handle = handle;
}

// A wide-family function already has the signature the search calls, so it goes into the first two
// words directly. Clearing the user words keeps an earlier plain registration from showing through
// the plain getters.
void set_wide(ParamCallbackClosure &c, void *func, void *handle) {
  c.func = func;
  c.arg = handle;
  c.user_func = nullptr;
  c.user_handle = nullptr;
}

// Reads one of the two word pairs of a closure, chosen by user. After a plain registration the
// wide view yields the adapter and the closure's address; after a wide registration the plain view
// yields two nulls.
int get_words(ZLVENV *env, const ParamCallbackClosure LegacyMipCallbackTable::*rec, bool user,
              void **func, void **handle) {
  int s = api_check_env_lp(env, nullptr);
  if (s != 0) return refuse_outputs(s, func, handle);
  LegacyMipCallbackTable *t = mipuctrl_table(env);
  if (t == nullptr) return 1002;
  const ParamCallbackClosure &c = t->*rec;
  if (func != nullptr) *func = user ? c.user_func : c.func;
  if (handle != nullptr) *handle = user ? c.user_handle : c.arg;
  return 0;
}

// Saved search trees carry node handles only the old delete-node callback
// can release: a change of function or handle frees every search.
void free_searches_if_changed(ZLVENV *env, void *old_func, void *old_handle, void *func,
                              void *handle) {
  // Either difference counts: the same function with a new handle still frees the searches, while
  // registering the identical pair again keeps them.
  if (old_func != func || old_handle != handle) env_free_mip_searches(env);
}

}  // namespace

LegacyMipCallbackTable *mipuctrl_table(ZLVENV *env) {
  return env != nullptr ? zlvparams_block2(env) : nullptr;
}

// ---- Adapters -----------------------------------------------------------------

int mipuctrl_nodecb_adapter(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle,
                            int64_t *nodeindex, int *useraction) {
  const auto *c = static_cast<const ParamCallbackClosure *>(handle);
  if (c == nullptr || c->user_func == nullptr) return 0;
  int32_t index = 0;
  // The user function gets a 32-bit word, so an index outside that range is clamped: 3000000000 is
  // handed over as 2147483647. Without an index the user still receives a valid pointer, to a
  // local zero.
  if (nodeindex != nullptr)
    index = *nodeindex > INT32_MAX ? INT32_MAX : *nodeindex < INT32_MIN ? INT32_MIN : int32_t(*nodeindex);
  const int r = reinterpret_cast<PlainNodeFunc>(c->user_func)(env, cbdata, wherefrom, c->user_handle,
                                                             &index, useraction);
  // The user's choice is taken over just on a zero return; otherwise the search's index stays as
  // it was. Widening keeps the sign, so -1 remains -1.
  if (r == 0 && nodeindex != nullptr) *nodeindex = int64_t(index);
  return r;
}

int mipuctrl_deletenodecb_adapter(ZLVCENVptr env, int wherefrom, void *handle, int64_t seqnum,
                                  void *nodehandle) {
  const auto *c = static_cast<const ParamCallbackClosure *>(handle);
  // A closure without a user function counts as no registration, so the adapter answers success.
  if (c == nullptr || c->user_func == nullptr) return 0;
  // Unlike a node index, a sequence number is not clamped: it identifies one node, and a shortened
  // value would name another.
  if (seqnum > INT32_MAX || seqnum < INT32_MIN) {
    auto *h = const_cast<ZLVENV *>(env);
    ZLVENV *inner = h != nullptr ? env_inner(h) : nullptr;
    // The error goes to the inner environment when there is one, else to the handle itself. With
    // neither, 1810 is still returned, just without a report.
    if (inner == nullptr) inner = h;
    int s = 1810;
    if (inner != nullptr) error_report(inner, &s);
    return 1810;
  }
  // The plain user function returns nothing, so the adapter supplies the zero status that the
  // entry signature requires.
  reinterpret_cast<PlainDeleteFunc>(c->user_func)(env, wherefrom, c->user_handle, int32_t(seqnum),
                                                  nodehandle);
  return 0;
}

namespace {

// The handle a closure's entry receives. A plain-family registration is
// handed the environment's own closure: a child environment's blocks are
// copies whose second word still names the parent's closure.
void *closure_handle(ParamCallbackClosure &c, void *adapter) { return c.func == adapter ? &c : c.arg; }

}  // namespace

int mipuctrl_call_deletenode(ZLVENV *env, int64_t seqnum, void *nodehandle) {
  LegacyMipCallbackTable *t = mipuctrl_table(env);
  if (t == nullptr || t->deletenode_callback.func == nullptr) return 0;
  ParamCallbackClosure &c = t->deletenode_callback;
  auto f = reinterpret_cast<MipDeleteNodeCbEntry>(c.func);
  // One call serves both families. If the first word is the adapter, the handle is the address of
  // this environment's closure; otherwise it is the user's own handle from the second word.
  return f(env, kMipCbDeleteNode, closure_handle(c, reinterpret_cast<void *>(&mipuctrl_deletenodecb_adapter)),
           seqnum, nodehandle);
}

int mipuctrl_call_node(ZLVENV *env, void *cbdata, int64_t *nodeindex, int *useraction) {
  LegacyMipCallbackTable *t = mipuctrl_table(env);
  // A null first word means no registration in either family; neither the index nor the action
  // word is touched then.
  if (t == nullptr || t->node_callback.func == nullptr) return 0;
  ParamCallbackClosure &c = t->node_callback;
  auto f = reinterpret_cast<MipNodeCbEntry>(c.func);
  return f(env, cbdata, kMipCbNode, closure_handle(c, reinterpret_cast<void *>(&mipuctrl_nodecb_adapter)),
           nodeindex, useraction);
}

// ---- Simple kinds -------------------------------------------------------------

int mipuctrl_setbranchcb(ZLVENV *env, void *func, void *handle) {
  return set_slot(env, &LegacyMipCallbackTable::branch_callback, func, handle);
}
// The getters of the simple kinds return exactly the pair that was set, since no adapter stands
// between the slot and the user's function.
int mipuctrl_getbranchcb(ZLVENV *env, void **func, void **handle) {
  return get_slot(env, &LegacyMipCallbackTable::branch_callback, func, handle);
}
int mipuctrl_setbranchnosolncb(ZLVENV *env, void *func, void *handle) {
  return set_slot(env, &LegacyMipCallbackTable::branchnosoln_callback, func, handle);
}
int mipuctrl_getbranchnosolncb(ZLVENV *env, void **func, void **handle) {
  return get_slot(env, &LegacyMipCallbackTable::branchnosoln_callback, func, handle);
}
int mipuctrl_setlazycb(ZLVENV *env, void *func, void *handle) {
  return set_slot(env, &LegacyMipCallbackTable::lazyconstraint_callback, func, handle);
}
int mipuctrl_getlazycb(ZLVENV *env, void **func, void **handle) {
  return get_slot(env, &LegacyMipCallbackTable::lazyconstraint_callback, func, handle);
}
int mipuctrl_setusercutcb(ZLVENV *env, void *func, void *handle) {
  return set_slot(env, &LegacyMipCallbackTable::usercut_callback, func, handle);
}
int mipuctrl_getusercutcb(ZLVENV *env, void **func, void **handle) {
  return get_slot(env, &LegacyMipCallbackTable::usercut_callback, func, handle);
}
int mipuctrl_setheurcb(ZLVENV *env, void *func, void *handle) {
  return set_slot(env, &LegacyMipCallbackTable::heuristic_callback, func, handle);
}
int mipuctrl_getheurcb(ZLVENV *env, void **func, void **handle) {
  return get_slot(env, &LegacyMipCallbackTable::heuristic_callback, func, handle);
}
int mipuctrl_setincumbentcb(ZLVENV *env, void *func, void *handle) {
  return set_slot(env, &LegacyMipCallbackTable::incumbent_callback, func, handle);
}
int mipuctrl_getincumbentcb(ZLVENV *env, void **func, void **handle) {
  return get_slot(env, &LegacyMipCallbackTable::incumbent_callback, func, handle);
}
int mipuctrl_setsolvecb(ZLVENV *env, void *func, void *handle) {
  return set_slot(env, &LegacyMipCallbackTable::solve_callback, func, handle);
}
int mipuctrl_getsolvecb(ZLVENV *env, void **func, void **handle) {
  return get_slot(env, &LegacyMipCallbackTable::solve_callback, func, handle);
}

// ---- Node and delete-node kinds -----------------------------------------------

int mipuctrl_setnodecb(ZLVENV *env, void *func, void *handle) {
  LegacyMipCallbackTable *t = mipuctrl_table(env);
  if (t == nullptr) return 1002;
  // The adapter's address also marks the registration as plain: closure_handle compares against
  // this same function, so both places must name the same adapter.
  set_plain(t->node_callback, reinterpret_cast<void *>(&mipuctrl_nodecb_adapter), func, handle);
  return 0;
}

int mipuctrl_setnodecb_wide(ZLVENV *env, void *func, void *handle) {
  // The wide setter validates the environment before it looks for the table, so its status can
  // differ from the plain setter's, which tests just for the table.
  int s = api_check_env_lp(env, nullptr);
  if (s != 0) return s;
  LegacyMipCallbackTable *t = mipuctrl_table(env);
  if (t == nullptr) return 1002;
  set_wide(t->node_callback, func, handle);
  return 0;
}

// The flag true selects the user words, so a plain-family caller gets back its own function and
// not the adapter.
int mipuctrl_getnodecb(ZLVENV *env, void **func, void **handle) {
  return get_words(env, &LegacyMipCallbackTable::node_callback, true, func, handle);
}
int mipuctrl_getnodecb_wide(ZLVENV *env, void **func, void **handle) {
  return get_words(env, &LegacyMipCallbackTable::node_callback, false, func, handle);
}

int mipuctrl_setdeletenodecb(ZLVENV *env, void *func, void *handle) {
  LegacyMipCallbackTable *t = mipuctrl_table(env);
  if (t == nullptr) return 1002;
  ParamCallbackClosure &c = t->deletenode_callback;
  // The comparison uses the user words, because the first word holds the adapter and would differ
  // from the user's function on each call. It must come before set_plain, which overwrites the old
  // pair.
  free_searches_if_changed(env, c.user_func, c.user_handle, func, handle);
  set_plain(c, reinterpret_cast<void *>(&mipuctrl_deletenodecb_adapter), func, handle);
  return 0;
}

int mipuctrl_setdeletenodecb_wide(ZLVENV *env, void *func, void *handle) {
  int s = api_check_env_lp(env, nullptr);
  if (s != 0) return s;
  LegacyMipCallbackTable *t = mipuctrl_table(env);
  if (t == nullptr) return 1002;
  ParamCallbackClosure &c = t->deletenode_callback;
  // Here the first two words are compared, as they are what this family registers. Replacing a
  // plain registration therefore counts as a change, since those words hold the adapter and the
  // closure's address.
  free_searches_if_changed(env, c.func, c.arg, func, handle);
  set_wide(c, func, handle);
  return 0;
}

int mipuctrl_getdeletenodecb(ZLVENV *env, void **func, void **handle) {
  return get_words(env, &LegacyMipCallbackTable::deletenode_callback, true, func, handle);
}
int mipuctrl_getdeletenodecb_wide(ZLVENV *env, void **func, void **handle) {
  return get_words(env, &LegacyMipCallbackTable::deletenode_callback, false, func, handle);
}
