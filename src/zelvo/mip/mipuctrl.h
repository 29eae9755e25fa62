// Legacy MIP callbacks: the registration table, the adapters of the
// 32-bit interface family, and the queries and actions a callback calls
// with the callback data the search hands it (the thread's MipRunContext).
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/env/zlvparams.h"

struct MipRunContext;
struct MipWorkerContext;
struct MipSearchState;
struct MipData;
struct MipNode;
struct BranchRecord;
struct BoundChangeList;
struct CutList;
struct CutPool;

// ---- Registration table -----------------------------------------------------
// The registrations live in the MIP parameter block behind the parameter
// values: three informational slots (info_callback, mip_callback,
// mipdriver_hook), the seven search-callback slots (branch_callback,
// branchnosoln_callback, lazyconstraint_callback, usercut_callback,
// heuristic_callback, incumbent_callback, solve_callback), then the
// delete-node and node closures (deletenode_callback, node_callback). A
// closure's first two words are what the search calls and the handle it
// passes; for a plain-family registration they are this module's adapter
// and the closure's own address, and the last two words hold the user's
// function and handle.
using LegacyMipCallbackTable = ParamBlock2;

// The table of an environment (null without one).
LegacyMipCallbackTable *mipuctrl_table(ZLVENV *env);

// Context codes handed to the callbacks.
inline constexpr int kMipCbProgress = 101;
inline constexpr int kMipCbBranch = 102;
inline constexpr int kMipCbNode = 103;
inline constexpr int kMipCbHeuristic = 104;
inline constexpr int kMipCbSolve = 105;
inline constexpr int kMipCbCutLoop = 106;
inline constexpr int kMipCbProbe = 107;
inline constexpr int kMipCbFracCut = 108;
inline constexpr int kMipCbDisjCut = 109;
inline constexpr int kMipCbFlowMir = 110;
inline constexpr int kMipCbIncumbentNode = 111;
inline constexpr int kMipCbDeleteNode = 112;
inline constexpr int kMipCbBranchNoSoln = 113;
inline constexpr int kMipCbCutLast = 114;
inline constexpr int kMipCbCutCandidate = 115;
inline constexpr int kMipCbCutSeparate = 116;
inline constexpr int kMipCbIncumbentHeur = 117;
inline constexpr int kMipCbIncumbentUser = 118;
inline constexpr int kMipCbIncumbentStart = 119;

// What the search calls through a node closure: the index is 64-bit.
using MipNodeCbEntry = int (*)(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle,
                               int64_t *nodeindex, int *useraction);
// What the search calls through a delete-node closure: the sequence
// number is 64-bit; the result of a wide-family user function (declared
// without one) is not read.
using MipDeleteNodeCbEntry = int (*)(ZLVCENVptr env, int wherefrom, void *handle, int64_t seqnum,
                                     void *nodehandle);

// Adapters installed for plain-family registrations; handle is the
// closure. The node adapter hands the user a 32-bit index word and widens
// it back on a zero return; the delete-node adapter reports 1810 and
// returns it without calling the user when the sequence number does not
// fit in 32 bits.
int mipuctrl_nodecb_adapter(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle,
                            int64_t *nodeindex, int *useraction);
int mipuctrl_deletenodecb_adapter(ZLVCENVptr env, int wherefrom, void *handle, int64_t seqnum,
                                  void *nodehandle);

// The seven simple kinds: store or return (function, handle). The getters
// check the environment (1002, 1804) and leave both outputs untouched on
// failure; each output is written only when given.
int mipuctrl_setbranchcb(ZLVENV *env, void *func, void *handle);
int mipuctrl_getbranchcb(ZLVENV *env, void **func, void **handle);
int mipuctrl_setbranchnosolncb(ZLVENV *env, void *func, void *handle);
int mipuctrl_getbranchnosolncb(ZLVENV *env, void **func, void **handle);
int mipuctrl_setlazycb(ZLVENV *env, void *func, void *handle);
int mipuctrl_getlazycb(ZLVENV *env, void **func, void **handle);
int mipuctrl_setusercutcb(ZLVENV *env, void *func, void *handle);
int mipuctrl_getusercutcb(ZLVENV *env, void **func, void **handle);
int mipuctrl_setheurcb(ZLVENV *env, void *func, void *handle);
int mipuctrl_getheurcb(ZLVENV *env, void **func, void **handle);
int mipuctrl_setincumbentcb(ZLVENV *env, void *func, void *handle);
int mipuctrl_getincumbentcb(ZLVENV *env, void **func, void **handle);
int mipuctrl_setsolvecb(ZLVENV *env, void *func, void *handle);
int mipuctrl_getsolvecb(ZLVENV *env, void **func, void **handle);

// Node and delete-node kinds, one view per family: the plain getters
// return the user words, the wide getters the first two words. The wide
// setters check the environment; changing the delete-node callback frees
// the MIP search of every problem of the environment.
int mipuctrl_setnodecb(ZLVENV *env, void *func, void *handle);
int mipuctrl_setnodecb_wide(ZLVENV *env, void *func, void *handle);
int mipuctrl_getnodecb(ZLVENV *env, void **func, void **handle);
int mipuctrl_getnodecb_wide(ZLVENV *env, void **func, void **handle);
int mipuctrl_setdeletenodecb(ZLVENV *env, void *func, void *handle);
int mipuctrl_setdeletenodecb_wide(ZLVENV *env, void *func, void *handle);
int mipuctrl_getdeletenodecb(ZLVENV *env, void **func, void **handle);
int mipuctrl_getdeletenodecb_wide(ZLVENV *env, void **func, void **handle);

// Calls the delete-node closure of the environment for a freed node with
// a sequence number (nothing without a registration); returns what the
// entry returned, 0 when none.
int mipuctrl_call_deletenode(ZLVENV *env, int64_t seqnum, void *nodehandle);
// Calls the node closure of the environment (context 103) with the
// 64-bit index word; 0 without a registration. A plain-family entry gets
// the environment's own closure as its handle, so copies of the blocks in
// child environments call correctly.
int mipuctrl_call_node(ZLVENV *env, void *cbdata, int64_t *nodeindex, int *useraction);

// ---- Queries ----------------------------------------------------------------
// Each takes (environment, callback data, context code, ...) and checks, in
// order, the context (1003), the callback data (3003), the outputs (1004),
// the model space (1006) and the range (1205/1206 printed, 1200). Range
// messages name the plain-family routine.
int mipuctrl_getnodeinfo(ZLVENV *env, void *cbdata, int context, int64_t index, int which, void *result);
int mipuctrl_getseqinfo(ZLVENV *env, void *cbdata, int context, int64_t seq, int which, void *result);
int mipuctrl_getsosinfo(ZLVENV *env, void *cbdata, int context, int32_t set, int32_t member, int which,
                        void *result);
int mipuctrl_getindicatorinfo(ZLVENV *env, void *cbdata, int context, int32_t index, int which, void *result);
int mipuctrl_getnodelp(ZLVENV *env, void *cbdata, int context, ZLVLP **out);
int mipuctrl_getlp(ZLVENV *env, void *cbdata, int context, ZLVLP **out);
int mipuctrl_getnodex(ZLVENV *env, void *cbdata, int context, double *x, int32_t begin, int32_t end);
int mipuctrl_getnodeobjval(ZLVENV *env, void *cbdata, int context, double *value);
int mipuctrl_getnodestat(ZLVENV *env, void *cbdata, int context, int *status);
int mipuctrl_getctype(ZLVENV *env, void *cbdata, int context, char *types, int32_t begin, int32_t end);
int mipuctrl_getorder(ZLVENV *env, void *cbdata, int context, int32_t *priority, int32_t *direction,
                      int32_t begin, int32_t end);
int mipuctrl_getpseudocosts(ZLVENV *env, void *cbdata, int context, double *up, double *down, int32_t begin,
                            int32_t end);
// Also answers inside an informational callback (1804 passes); the values
// are always those of the application's problem, cached in the callback
// data on the first call.
int mipuctrl_getincumbent(ZLVENV *env, void *cbdata, int context, double *x, int32_t begin, int32_t end);
int mipuctrl_getnodeintfeas(ZLVENV *env, void *cbdata, int context, int32_t *feas, int32_t begin, int32_t end);
int mipuctrl_getgloballb(ZLVENV *env, void *cbdata, int context, double *lb, int32_t begin, int32_t end);
int mipuctrl_getglobalub(ZLVENV *env, void *cbdata, int context, double *ub, int32_t begin, int32_t end);
int mipuctrl_getnodelb(ZLVENV *env, void *cbdata, int context, double *lb, int32_t begin, int32_t end);
int mipuctrl_getnodeub(ZLVENV *env, void *cbdata, int context, double *ub, int32_t begin, int32_t end);
// The node bounds of the generic callbacks' local-bound queries, without
// context checks: columns begin..end of the original problem when map is
// set (else of the solved problem) at node LP node_lp, node the node
// presolve key of its cached bounds (-1 none). 0, or the node bound
// query's failure code negated.
int mipuctrl_getlocallb(ZLVENV *env, int map, ZLVLP *original, ZLVLP *solved, MipWorkerContext *w,
                        MipSearchState *state, ZLVLP *node_lp, const char *ctype, int64_t node, int32_t begin,
                        int32_t end, double *lb);
int mipuctrl_getlocalub(ZLVENV *env, int map, ZLVLP *original, ZLVLP *solved, MipWorkerContext *w,
                        MipSearchState *state, ZLVLP *node_lp, const char *ctype, int64_t node, int32_t begin,
                        int32_t end, double *ub);
// Number of constraints of proposed child `child`, or -1 with the code in
// *status.
int64_t mipuctrl_branchconscount(ZLVENV *env, void *cbdata, int context, int32_t child, int *status);
// Rows of a proposed child: *surplus = space - nonzeros, 1207 when negative.
int mipuctrl_getbranchconstraints(ZLVENV *env, void *cbdata, int context, int32_t child, int32_t *rowcount,
                                  int64_t *nzcount, double *rhs, char *sense, int64_t *begin, int32_t *ind,
                                  double *val, int64_t space, int64_t *surplus);

// ---- Actions ----------------------------------------------------------------
// A child of the current node from bound changes (columns, letters 'L',
// 'U', 'B', values) and constraints (64-bit row begins): at most two per
// callback call (1006); *seq receives the child's sequence number, -1 when
// no record was taken. The context is not checked.
int mipuctrl_branch(ZLVENV *env, void *cbdata, int context, int32_t bdcnt, const int32_t *cols, const char *lu,
                    const double *bd, int32_t rcnt, int64_t nzcnt, const double *rhs, const char *sense,
                    const int64_t *beg, const int32_t *ind, const double *val, double estimate, void *handle,
                    int64_t *seq);
// A child that repeats the search's proposed child `child` (contexts 102
// and 113 through the constraint query; 1200 for a child not proposed).
int mipuctrl_branchasdefault(ZLVENV *env, void *cbdata, int context, int32_t child, void *handle, int64_t *seq);
// A cut into the search's cut pool (purge 0 kept, 1 and 2 purgeable kinds)
// or, at a node below the root, into the worker's local cuts. Contexts
// 106, 114, 115, 116.
int mipuctrl_cutadd(ZLVENV *env, void *cbdata, int context, int32_t nnz, double rhs, int sense, const int32_t *cols,
                    const double *vals, int purge);
int mipuctrl_cutaddlocal(ZLVENV *env, void *cbdata, int context, int32_t nnz, double rhs, int sense,
                         const int32_t *cols, const double *vals);
// The user handle of the current node, and (node callback only) of an
// open node by index; *old receives the previous handle (null when the
// node had no node data). 3504 for a node held in a node file.
int mipuctrl_setuserhandle(ZLVENV *env, void *cbdata, int context, void *handle, void **old);
int mipuctrl_setnodeuserhandle(ZLVENV *env, void *cbdata, int context, int64_t index, void *handle, void **old);
