// Default bodies of the network group: handle, count, array and range
// checks, conversion of the caller's names, then one network operation.
#include <climits>
#include <cstdint>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/env/zlvcheck.h"
#include "zelvo/api/zlvoptops.h"
#include "zelvo/env/callback.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/env/env.h"
#include "zelvo/env/paramrw.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/ouris.h"
#include "zelvo/network/netmain.h"
#include "zelvo/fileio/netread.h"
#include "zelvo/network/netwrite.h"
#include "zelvo/network/network.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"
#include "zelvo/simplex/stubs.h"

namespace {

// Runs the calls of the network group: a body checks the environment and the network, then counts,
// arrays and ranges, converts names to the internal encoding and performs one engine operation.
// Bodies that exist in several widths share a helper, which takes the routine name, a flag for
// arcs or nodes and, for plain value ranges, the engine function. Conversion failures sit in the
// frame, so f.status() is tested after each conversion and before the network is changed. Name
// queries go the other way, from internal buffers out to the caller's encoding, and the surplus is
// carried in 64 bits until the last step.
ZLVNET *mut(ZLVCNETptr net) { return const_cast<ZLVNET *>(net); }

// Entry check, then a valid network.
int enter_net(ApiFrame &f, ZLVCNETptr net) {
  // A failed entry wins over 1009. The bodies below read net->num_arcs and net->num_nodes
  // directly, which is allowed only after this function has returned 0.
  int s = f.enter();
  if (s == 0 && !network_isvalid(net)) s = 1009;
  return s;
}

// Any nonzero parameter value turns the check on. If the parameter cannot be read, the check
// counts as off.
bool datacheck(ZLVENV *env) {
  int32_t v = 0;
  return zlvparams_get_int(env, ZLV_PARAM_DATACHECK, &v) == 0 && v != 0;
}

// Null means either that there is nothing to convert or that the conversion failed. Callers must
// therefore test f.status() afterwards, or a failed conversion would pass for a call without
// names.
template <class Names>
const char *const *names_in(ApiFrame &f, Names names, int64_t count) {
  if (names == nullptr || count <= 0) return nullptr;
  return f.in_names(const_cast<const char *const *>(names), count);
}

// Bodies of a range (begin..end) over arcs or nodes with the messages of
// the range check.
using ArcGetter = int (*)(ZLVENV *, const ZLVNET *, double *, int32_t, int32_t);
// The arcs flag picks the count that limits the range and must match the engine passed in: with 10
// arcs and 4 nodes, 0..9 is a valid arc range but not a valid node range. The routine name goes
// into the range check too, so its messages name the width that was called.
int range_values(const char *routine, ZLVCENVptr env, ZLVCNETptr net, double *dst, int begin,
                 int end, ArcGetter engine, bool arcs) {
  ApiFrame f(env, routine);
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  if (!api_check_range(f.env(), routine, begin, end, 0, arcs ? net->num_arcs : net->num_nodes))
    return f.finish(1200);
  return f.finish(engine(f.env(), net, dst, begin, end));
}

// Solution vectors: a required array and the short range test.
using SolnGetter = int (*)(ZLVENV *, const ZLVNET *, double *, int32_t, int32_t);
int soln_values(const char *routine, ZLVCENVptr env, ZLVCNETptr net, double *dst, int begin,
                int end, SolnGetter engine, bool arcs) {
  ApiFrame f(env, routine);
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  // The array is required whatever the range, so a null one gives 1004 even when the range is bad
  // as well.
  if (dst == nullptr) return f.finish(1004);
  // end is inclusive: with 10 arcs 0..9 passes and 0..10 gives 1200. Only the outer limits are
  // tested, so a reversed range such as 3..2 goes on to the engine.
  if (!(begin >= 0 && end < (arcs ? net->num_arcs : net->num_nodes))) return f.finish(1200);
  return f.finish(engine(f.env(), net, dst, begin, end));
}

// The flag has the opposite sense to the one in the other helpers: here true means nodes and false
// means arcs.
int del_range(const char *routine, ZLVCENVptr env, ZLVNETptr net, int begin, int end,
              bool nodes) {
  ApiFrame f(env, routine);
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  // The range is settled before anything is deleted, so 1200 leaves the network as it was.
  if (!api_check_range(f.env(), routine, begin, end, 0, nodes ? net->num_nodes : net->num_arcs))
    return f.finish(1200);
  return f.finish(nodes ? net_delnodes(f.env(), net, begin, end)
                        : net_delarcs(f.env(), net, begin, end));
}

int arcnodes(const char *routine, ZLVCENVptr env, ZLVCNETptr net, int *tail, int *head,
             int begin, int end) {
  ApiFrame f(env, routine);
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  // The range is over arcs, although the values returned are the node numbers of their two ends.
  if (!api_check_range(f.env(), routine, begin, end, 0, net->num_arcs)) return f.finish(1200);
  return f.finish(net_getarcnodes(f.env(), net, tail, head, begin, end));
}

int nodearcs(const char *routine, ZLVCENVptr env, ZLVCNETptr net, int *cnt, int *beg,
             int *arc, int space, int *surplus, int begin, int end) {
  // Cleared before the entry check; on success the engine writes the surplus itself. It is a plain
  // int in every width of this call, so no narrowing step follows.
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, routine);
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  // begin and end select nodes, while space counts the room in the arc array.
  if (!api_check_range(f.env(), routine, begin, end, 0, net->num_nodes)) return f.finish(1200);
  return f.finish(net_getnodearcs(f.env(), net, cnt, beg, arc, space, surplus, begin, end),
                  space == 0);
}

// Name getters: internal buffers in UTF-8, converted into the caller's
// encoding; *wide gets the 64-bit surplus.
int names_shape(ApiFrame &f, ZLVCNETptr net, bool arcs, char **names, char *store,
                int64_t space, int64_t *wide, int begin, int end) {
  // Codes are returned without finishing the frame; getnames does that once the surplus has been
  // stored.
  int s = enter_net(f, net);
  if (s != 0) return s;
  // A network without names answers 1219 before the buffer arguments are looked at.
  if (!net_hasnames(net)) return 1219;
  // A null store is accepted only together with space 0, the form that asks how much room is
  // needed.
  if (store == nullptr && space != 0) return 1004;
  // A negative space is refused: the internal store is sized from it.
  if (space < 0) return 1003;
  // Computed in 64 bits before the range has been checked, so extreme ends cannot overflow it. A
  // reversed range gives zero or less, and no buffers are then allocated.
  const int64_t n = int64_t(end) - begin + 1;
  char **inames = nullptr;
  char *istore = nullptr;
  int64_t isize = 0;
  // Without a names array no internal buffers are made, and the engine is called with null
  // pointers and size 0.
  if (names != nullptr && n > 0) {
    uint64_t t = 0;
    // The internal store gets four bytes for each byte of the caller's space, the most one
    // character takes in UTF-8, plus 40 for each name. A space of 100 and three names give 400 +
    // 120 = 520. The sum is checked for overflow and against the signed 64-bit limit, because it
    // is kept in an int64_t next. With space 0 the sum is skipped and the size stays 0.
    if (space != 0 &&
        (!zlvsys_size_sum(&t, 2, 4, uint64_t(space), 40, uint64_t(n)) || t > uint64_t(INT64_MAX)))
      return 1001;
    isize = int64_t(t);
    // The pointer array is allocated even when the store size is 0; only the store is left out in
    // a pure size request.
    inames = static_cast<char **>(zlvsys_malloc(f.env()->allocator, sizeof(char *) * size_t(n)));
    if (inames == nullptr) return 1001;
    if (isize > 0) {
      istore = static_cast<char *>(zlvsys_malloc(f.env()->allocator, size_t(isize)));
      // The pointer array already exists here and has to be released before leaving.
      if (istore == nullptr) {
        zlvsys_free(f.env()->allocator, &inames);
        return 1001;
      }
    }
  }
  // The range check comes after the allocations, so this exit must release both buffers. An early
  // return added between here and the end must do the same.
  if (!api_check_range(f.env(), f.routine(), begin, end, 0, arcs ? net->num_arcs : net->num_nodes)) {
    zlvsys_free(f.env()->allocator, &istore);
    zlvsys_free(f.env()->allocator, &inames);
    return 1200;
  }
  int64_t isur = 0;
  s = arcs ? net_getarcname(f.env(), net, inames, istore, isize, &isur, begin, end)
           : net_getnodename(f.env(), net, inames, istore, isize, &isur, begin, end);
  // An engine result of 1207 is converted as well, since the engine's surplus counts internal
  // bytes and the caller needs it in its own encoding. The converter's code then replaces s. For
  // an empty range the step is skipped, and *wide keeps the 0 that getnames put there.
  if ((s == 0 || s == 1207) && n > 0)
    s = zlvicu_names_to_user(f.env(), names, store, space, wide, inames, n, istore, isize, isur);
  // The conversion reads both buffers, so they can only be released after it.
  zlvsys_free(f.env()->allocator, &istore);
  zlvsys_free(f.env()->allocator, &inames);
  return s;
}

// Size is deduced from space and surplus together, so an entry point of any width can call this
// without casts.
template <class Size>
int getnames(const char *routine, ZLVCENVptr env, ZLVCNETptr net, bool arcs, char **names,
             char *store, Size space, Size *surplus, int begin, int end) {
  // Done before the frame is opened, so each failure below leaves a surplus of 0.
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, routine);
  int64_t wide = 0;
  int s = names_shape(f, net, arcs, names, store, space, &wide, begin, end);
  if ((s == 0 || s == 1207) && surplus != nullptr) {
    // The choice is made at compile time. A 4-byte surplus can fail to fit, and that code then
    // replaces 0 or 1207; a wider one is assigned directly. Because the unused branch is dropped,
    // f.narrow need not accept a 64-bit pointer.
    if constexpr (sizeof(Size) == 4) {
      int r = f.narrow(wide, surplus);
      if (r != 0) s = r;
    } else {
      *surplus = wide;
    }
  }
  return f.finish(s, space == 0);
}

// Same scheme as names_shape, for a single string: fetch into an internal buffer, convert into the
// caller's, store the surplus in the caller's width.
template <class Size>
int probname(const char *routine, ZLVCENVptr env, ZLVCNETptr net, char *buf, Size space,
             Size *surplus) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, routine);
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  // A negative space is refused: the internal buffer is sized from it.
  if (space < 0) return f.finish(1003);
  // Four internal bytes for each caller byte plus 40 spare: a space of 16 gives 104. The cast
  // comes first so that a 32-bit space is not multiplied in 32 bits. Space 0 stays 0 and allocates
  // nothing.
  int64_t isize = space != 0 ? int64_t(space) * 4 + 40 : 0;
  char *ibuf = nullptr;
  if (buf != nullptr && isize > 0) {
    ibuf = static_cast<char *>(zlvsys_malloc(f.env()->allocator, size_t(isize)));
    if (ibuf == nullptr) return f.finish(1001);
  }
  int64_t isur = 0, wide = 0;
  s = net_getprobname(f.env(), net, ibuf, isize, &isur);
  // Runs after 1207 too, because isur counts internal bytes and wide must hold the surplus in the
  // caller's encoding.
  if (s == 0 || s == 1207) s = zlvicu_to_user(f.env(), buf, space, &wide, ibuf, isize, isur);
  // There is no return between the allocation and this point, so the buffer is released whether
  // the fetch or the conversion succeeded or not.
  zlvsys_free(f.env()->allocator, &ibuf);
  if ((s == 0 || s == 1207) && surplus != nullptr) {
    if constexpr (sizeof(Size) == 4) {
      int r = f.narrow(wide, surplus);
      if (r != 0) s = r;
    } else {
      *surplus = wide;
    }
  }
  return f.finish(s, space == 0);
}

// Names covers the char ** of the plain entry point and the const form of the ZLVS one; names_in
// brings both to one type.
template <class Names>
int addnodes(const char *routine, ZLVCENVptr env, ZLVNETptr net, int cnt, const double *supply,
             Names names) {
  ApiFrame f(env, routine);
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  if (cnt < 0) return f.finish(1003);
  const char *const *nn = names_in(f, names, cnt);
  // A null nn is legal and means no names, so only the status shows that a conversion failed.
  // Leaving here keeps the nodes from being added without the names the caller gave.
  if (f.status() != 0) return f.finish(f.status());
  return f.finish(net_addnodes(f.env(), net, cnt, supply, nn));
}

// Follows addnodes, with the two end arrays as an extra requirement.
template <class Names>
int addarcs(const char *routine, ZLVCENVptr env, ZLVNETptr net, int cnt, const int *tail,
            const int *head, const double *lb, const double *ub, const double *obj, Names names) {
  ApiFrame f(env, routine);
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  if (cnt < 0) return f.finish(1003);
  // Both arrays are required even when cnt is 0. Bounds, costs and names are not tested here and
  // go to the engine as they come.
  if (tail == nullptr || head == nullptr) return f.finish(1004);
  const char *const *nn = names_in(f, names, cnt);
  if (f.status() != 0) return f.finish(f.status());
  return f.finish(net_addarcs(f.env(), net, cnt, tail, head, lb, ub, obj, nn));
}

// Replaces the contents of the network in one engine call. Counts, arrays and both name lists are
// settled before that call, so a failure up to that point leaves the old network in place.
template <class Names>
int copynet(const char *routine, ZLVCENVptr env, ZLVNETptr net, int objsen, int nnodes,
            const double *supply, Names nnames, int narcs, const int *tail, const int *head,
            const double *lb, const double *ub, const double *obj, Names anames) {
  ApiFrame f(env, routine);
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  if (nnodes < 0 || narcs < 0) return f.finish(1003);
  // Required even for a network without arcs, so narcs 0 with null arrays gives 1004.
  if (tail == nullptr || head == nullptr) return f.finish(1004);
  const char *const *nn = names_in(f, nnames, nnodes);
  if (f.status() != 0) return f.finish(f.status());
  // The node names are converted first and must stay valid through this second conversion, since
  // both lists go to the engine in the same call.
  const char *const *an = names_in(f, anames, narcs);
  if (f.status() != 0) return f.finish(f.status());
  return f.finish(net_copynet(f.env(), net, objsen, nnodes, supply, nn, narcs, tail, head, lb,
                              ub, obj, an));
}

// Serves arcs and nodes; the flag decides only which engine function is called at the end.
template <class Names>
int chgnames(const char *routine, ZLVCENVptr env, ZLVNETptr net, int cnt, const int *ind,
             Names names, bool arcs) {
  ApiFrame f(env, routine);
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  if (cnt < 0) return f.finish(1003);
  const char *const *nn = names_in(f, names, cnt);
  if (f.status() != 0) return f.finish(f.status());
  // The engine range-checks the indices.
  return f.finish(arcs ? net_chgarcname(f.env(), net, cnt, ind, nn)
                       : net_chgnodename(f.env(), net, cnt, ind, nn));
}

}  // namespace

// ---- building and changing ----------------------------------------------------

ZLVNETptr api_NETcreateprob(ZLVENVptr env, int *status, const char *name) {
  // The network is the return value and the code goes out through status, so each path has to
  // settle both.
  ApiFrame f(env, "ZLVNETcreateprob");
  int s = f.enter();
  ZLVNET *net = nullptr;
  if (s == 0) {
    // A null result of the conversion is not proof of failure; the frame's status is, and it is
    // read before the network is created.
    const char *n = f.in_string(name);
    s = f.status();
    if (s == 0) net = network_new(f.env(), &s, n);
  }
  // A failure at any step above gives a null handle, so the caller never receives a network along
  // with one of those codes.
  if (s != 0) net = nullptr;
  s = f.finish(s);
  // status may be null; the caller then has only the null handle to go by.
  if (status != nullptr) *status = s;
  return net;
}

// Takes the address of the handle and passes it on to network_free. enter_net is not used, because
// it expects the network itself and not a pointer to the handle.
int api_NETfreeprob(ZLVENVptr env, ZLVNETptr *net) {
  ApiFrame f(env, "ZLVNETfreeprob", API_SILENT);
  int s = f.enter();
  if (s != 0) return f.finish(s);
  if (net == nullptr) return f.finish(1004);
  network_free(f.env(), net);
  return f.finish(0);
}

// The two copy entry points differ in the constness of the name arrays and in the routine name.
int api_NETcopynet(ZLVCENVptr env, ZLVNETptr net, int objsen, int nnodes, const double *supply,
                   char **nnames, int narcs, const int *tail, const int *head, const double *lb,
                   const double *ub, const double *obj, char **anames) {
  return copynet("ZLVNETcopynet", env, net, objsen, nnodes, supply, nnames, narcs, tail, head,
                 lb, ub, obj, anames);
}
int apiS_NETcopynet(ZLVCENVptr env, ZLVNETptr net, int objsen, int nnodes, const double *supply,
                    const char *const *nnames, int narcs, const int *tail, const int *head,
                    const double *lb, const double *ub, const double *obj,
                    const char *const *anames) {
  return copynet("ZLVSNETcopynet", env, net, objsen, nnodes, supply, nnames, narcs, tail, head,
                 lb, ub, obj, anames);
}

int api_NETaddnodes(ZLVCENVptr env, ZLVNETptr net, int cnt, const double *supply, char **names) {
  return addnodes("ZLVNETaddnodes", env, net, cnt, supply, names);
}
int apiS_NETaddnodes(ZLVCENVptr env, ZLVNETptr net, int cnt, const double *supply,
                     const char *const *names) {
  return addnodes("ZLVSNETaddnodes", env, net, cnt, supply, names);
}

int api_NETaddarcs(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *tail, const int *head,
                   const double *lb, const double *ub, const double *obj, char **names) {
  return addarcs("ZLVNETaddarcs", env, net, cnt, tail, head, lb, ub, obj, names);
}
int apiS_NETaddarcs(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *tail, const int *head,
                    const double *lb, const double *ub, const double *obj,
                    const char *const *names) {
  return addarcs("ZLVSNETaddarcs", env, net, cnt, tail, head, lb, ub, obj, names);
}

// The closing true selects nodes in del_range; the arc versions below pass false.
int api_NETdelnodes(ZLVCENVptr env, ZLVNETptr net, int begin, int end) {
  return del_range("ZLVNETdelnodes", env, net, begin, end, true);
}
int apiS_NETdelnodes(ZLVCENVptr env, ZLVNETptr net, int begin, int end) {
  return del_range("ZLVSNETdelnodes", env, net, begin, end, true);
}
int apiL_NETdelnodes(ZLVCENVptr env, ZLVNETptr net, int begin, int end) {
  return del_range("ZLVLNETdelnodes", env, net, begin, end, true);
}
int api_NETdelarcs(ZLVCENVptr env, ZLVNETptr net, int begin, int end) {
  return del_range("ZLVNETdelarcs", env, net, begin, end, false);
}
int apiS_NETdelarcs(ZLVCENVptr env, ZLVNETptr net, int begin, int end) {
  return del_range("ZLVSNETdelarcs", env, net, begin, end, false);
}
int apiL_NETdelarcs(ZLVCENVptr env, ZLVNETptr net, int begin, int end) {
  return del_range("ZLVLNETdelarcs", env, net, begin, end, false);
}

// The two arrays are handed over as they are, and net_delset decides what they select.
int api_NETdelset(ZLVCENVptr env, ZLVNETptr net, int *nodes, int *arcs) {
  ApiFrame f(env, "ZLVNETdelset");
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  return f.finish(net_delset(f.env(), net, nodes, arcs));
}

// The sense is not examined here; its validity is left to net_chgobjsen.
int api_NETchgobjsen(ZLVCENVptr env, ZLVNETptr net, int sense) {
  ApiFrame f(env, "ZLVNETchgobjsen");
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  return f.finish(net_chgobjsen(f.env(), net, sense));
}

int api_NETchgobj(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *ind, const double *obj) {
  ApiFrame f(env, "ZLVNETchgobj");
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  if (cnt < 0) return f.finish(1003);
  // The contents of the arrays are inspected only when the data check is switched on, and only
  // when there are entries. This happens before the engine call, so a refused list changes no
  // cost.
  if (cnt > 0 && datacheck(f.env())) {
    s = zlvcheck_index_list(f.env(), 'a', net->num_arcs, cnt, ind);
    // The values are tested only if they were given; a null obj goes through to the engine after
    // the indices have passed.
    if (s == 0 && obj != nullptr) s = zlvcheck_finite(f.env(), cnt, obj);
    if (s != 0) return f.finish(s);
  }
  return f.finish(net_chgobj(f.env(), net, cnt, ind, obj));
}

int api_NETchgsupply(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *ind,
                     const double *supply) {
  ApiFrame f(env, "ZLVNETchgsupply");
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  if (cnt < 0) return f.finish(1003);
  // Unlike in api_NETchgobj, null arrays are refused here, even for a cnt of 0.
  if (ind == nullptr || supply == nullptr) return f.finish(1004);
  if (cnt > 0 && datacheck(f.env())) {
    // Supplies belong to nodes, hence 'n' and the node count as the limit; costs and bounds use
    // 'a' and the arc count.
    s = zlvcheck_index_list(f.env(), 'n', net->num_nodes, cnt, ind);
    if (s == 0) s = zlvcheck_finite(f.env(), cnt, supply);
    if (s != 0) return f.finish(s);
  }
  return f.finish(net_chgsupply(f.env(), net, cnt, ind, supply));
}

int api_NETchgbds(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *ind, const char *lu,
                  const double *bd) {
  ApiFrame f(env, "ZLVNETchgbds");
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  if (cnt < 0) return f.finish(1003);
  if (ind == nullptr || lu == nullptr || bd == nullptr) return f.finish(1004);
  // The parameter is read once and the result used twice, because the test of the bound kinds sits
  // between the two optional checks and must run regardless.
  const bool checked = cnt > 0 && datacheck(f.env());
  if (checked) s = zlvcheck_index_list(f.env(), 'a', net->num_arcs, cnt, ind);
  // An undefined bound kind would leave its change undone without a word,
  // whatever the data check says: it is refused before anything changes.
  if (s == 0) s = zlvcheck_bound_types(f.env(), cnt, lu);
  // Bounds go through zlvcheck_no_nan and not through the zlvcheck_finite used for costs and
  // supplies. With the checks chained on s, the first failure is the one reported.
  if (s == 0 && checked) s = zlvcheck_no_nan(f.env(), cnt, bd);
  if (s != 0) return f.finish(s);
  return f.finish(net_chgbds(f.env(), net, cnt, ind, lu, bd));
}

int api_NETchgarcnodes(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *ind, const int *tail,
                       const int *head) {
  ApiFrame f(env, "ZLVNETchgarcnodes");
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  if (cnt < 0) return f.finish(1003);
  if (ind == nullptr) return f.finish(1004);
  if (cnt > 0 && datacheck(f.env())) {
    // The list names arcs, but the new ends are nodes, so tail and head are checked against the
    // node count: with 10 arcs and 4 nodes, index 9 is valid in ind and invalid in tail.
    s = zlvcheck_index_list(f.env(), 'a', net->num_arcs, cnt, ind);
    if (s == 0) s = zlvcheck_index_list(f.env(), 'n', net->num_nodes, cnt, tail);
    if (s == 0) s = zlvcheck_index_list(f.env(), 'n', net->num_nodes, cnt, head);
    if (s != 0) return f.finish(s);
  }
  return f.finish(net_chgarcnodes(f.env(), net, cnt, ind, tail, head));
}

// Changes one name; key and index are passed through untouched for net_chgname to interpret.
int api_NETchgname(ZLVCENVptr env, ZLVNETptr net, int key, int index, const char *name) {
  ApiFrame f(env, "ZLVNETchgname");
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  const char *n = f.in_string(name);
  // Stops a failed conversion from reaching the engine as if the caller had given no name.
  if (f.status() != 0) return f.finish(f.status());
  return f.finish(net_chgname(f.env(), net, key, index, n));
}

// The last argument selects arcs; the node versions below pass false.
int api_NETchgarcname(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *ind, char **names) {
  return chgnames("ZLVNETchgarcname", env, net, cnt, ind, names, true);
}
int apiS_NETchgarcname(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *ind,
                       const char *const *names) {
  return chgnames("ZLVSNETchgarcname", env, net, cnt, ind, names, true);
}
int api_NETchgnodename(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *ind, char **names) {
  return chgnames("ZLVNETchgnodename", env, net, cnt, ind, names, false);
}
int apiS_NETchgnodename(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *ind,
                        const char *const *names) {
  return chgnames("ZLVSNETchgnodename", env, net, cnt, ind, names, false);
}

// There is no count argument: astat is read for num_arcs entries and nstat for num_nodes, so the
// caller's arrays must be at least that long.
int api_NETcopybase(ZLVCENVptr env, ZLVNETptr net, const int *astat, const int *nstat) {
  ApiFrame f(env, "ZLVNETcopybase");
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  if (astat == nullptr || nstat == nullptr) return f.finish(1004);
  // With the data check off, the status values reach the engine without being looked at.
  if (datacheck(f.env())) {
    s = zlvcheck_basis_status(f.env(), net->num_arcs, astat);
    if (s == 0) s = zlvcheck_basis_status(f.env(), net->num_nodes, nstat);
    if (s != 0) return f.finish(s);
  }
  return f.finish(net_copybase(f.env(), net, astat, nstat));
}

// ---- queries --------------------------------------------------------------------

int api_NETgetnumnodes(ZLVCENVptr env, ZLVCNETptr net) {
  ApiFrame f(env, "ZLVNETgetnumnodes");
  int s = enter_net(f, net);
  // The return value is a count, so a failure can only be shown as 0. The code goes to the frame,
  // and its result is dropped.
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  return net_numnodes(f.env(), net);
}
int api_NETgetnumarcs(ZLVCENVptr env, ZLVCNETptr net) {
  ApiFrame f(env, "ZLVNETgetnumarcs");
  int s = enter_net(f, net);
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  return net_numarcs(f.env(), net);
}
// The sense is read straight from the network, which is allowed because enter_net has just
// accepted it. A failure returns 0.
int api_NETgetobjsen(ZLVCENVptr env, ZLVCNETptr net) {
  ApiFrame f(env, "ZLVNETgetobjsen");
  int s = enter_net(f, net);
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  return net->objsense;
}
int api_NETgetstat(ZLVCENVptr env, ZLVCNETptr net) {
  ApiFrame f(env, "ZLVNETgetstat");
  int s = enter_net(f, net);
  // Failure gives -1 here, in contrast to the 0 used by the counts and the objective sense above.
  if (s != 0) {
    f.finish(s);
    return -1;
  }
  return net_getstat(f.env(), net);
}

namespace {
// Reports its own failures to the frame and returns 0 for them, so the four callers must not
// finish the frame again for the same error.
int64_t count_body(ApiFrame &f, ZLVCNETptr net, bool phase1) {
  int s = enter_net(f, net);
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  int st = 0;
  // The engine returns the count and puts its code in st. On a nonzero code the count is
  // discarded.
  const int64_t n = phase1 ? net_getphase1cnt(f.env(), net, &st) : net_getitcnt(f.env(), net, &st);
  if (st != 0) {
    f.finish(st);
    return 0;
  }
  return n;
}
}  // namespace

ZLVCNT api_NETgetitcnt(ZLVCENVptr env, ZLVCNETptr net) {
  ApiFrame f(env, "ZLVNETgetitcnt");
  const int64_t n = count_body(f, net, false);
  // narrow_result is called only when the frame has an environment. Without one, entry has failed
  // and the count is 0 anyway.
  return f.env() != nullptr ? f.narrow_result(n) : 0;
}
// The wide form returns the 64-bit count as it is, with no narrowing.
ZLVSCNT apiS_NETgetitcnt(ZLVCENVptr env, ZLVCNETptr net) {
  ApiFrame f(env, "ZLVSNETgetitcnt");
  return count_body(f, net, false);
}
ZLVCNT api_NETgetphase1cnt(ZLVCENVptr env, ZLVCNETptr net) {
  ApiFrame f(env, "ZLVNETgetphase1cnt");
  const int64_t n = count_body(f, net, true);
  return f.env() != nullptr ? f.narrow_result(n) : 0;
}
ZLVSCNT apiS_NETgetphase1cnt(ZLVCENVptr env, ZLVCNETptr net) {
  ApiFrame f(env, "ZLVSNETgetphase1cnt");
  return count_body(f, net, true);
}

int api_NETgetobjval(ZLVCENVptr env, ZLVCNETptr net, double *objval) {
  ApiFrame f(env, "ZLVNETgetobjval");
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  if (objval == nullptr) return f.finish(1004);
  // The engine takes a network that is not const, so the const of the public signature is removed
  // here, after all checks are done.
  return f.finish(net_getobjval(f.env(), mut(net), objval));
}

// Flows and reduced costs are held per arc, hence the true here and in the next function. The two
// getters after them pass false, because duals and slacks are held per node.
int api_NETgetx(ZLVCENVptr env, ZLVCNETptr net, double *x, int begin, int end) {
  return soln_values("ZLVNETgetx", env, net, x, begin, end, net_getx, true);
}
int api_NETgetdj(ZLVCENVptr env, ZLVCNETptr net, double *dj, int begin, int end) {
  return soln_values("ZLVNETgetdj", env, net, dj, begin, end, net_getdj, true);
}
int api_NETgetpi(ZLVCENVptr env, ZLVCNETptr net, double *pi, int begin, int end) {
  return soln_values("ZLVNETgetpi", env, net, pi, begin, end, net_getpi, false);
}
int api_NETgetslack(ZLVCENVptr env, ZLVCNETptr net, double *slack, int begin, int end) {
  return soln_values("ZLVNETgetslack", env, net, slack, begin, end, net_getslack, false);
}

// Each use defines three functions, one for each width. The stem is pasted into the function name
// and also turned into the routine string, so getlb yields api_NETgetlb reporting as
// "ZLVNETgetlb", and the S and L forms likewise. A misspelled stem would therefore change both the
// symbol and the messages.
#define NET_RANGE_BODY(stem, engine, arcs)                                                 \
  int api_NET##stem(ZLVCENVptr env, ZLVCNETptr net, double *v, int begin, int end) {       \
    return range_values("ZLVNET" #stem, env, net, v, begin, end, engine, arcs);            \
  }                                                                                        \
  int apiS_NET##stem(ZLVCENVptr env, ZLVCNETptr net, double *v, int begin, int end) {      \
    return range_values("ZLVSNET" #stem, env, net, v, begin, end, engine, arcs);           \
  }                                                                                        \
  int apiL_NET##stem(ZLVCENVptr env, ZLVCNETptr net, double *v, int begin, int end) {      \
    return range_values("ZLVLNET" #stem, env, net, v, begin, end, engine, arcs);           \
  }
// The flag must fit the engine on the same line: bounds and costs are limited by the arc count,
// supplies by the node count.
NET_RANGE_BODY(getlb, net_getlb, true)
NET_RANGE_BODY(getub, net_getub, true)
NET_RANGE_BODY(getobj, net_getobj, true)
NET_RANGE_BODY(getsupply, net_getsupply, false)
#undef NET_RANGE_BODY

int api_NETgetarcnodes(ZLVCENVptr env, ZLVCNETptr net, int *tail, int *head, int begin, int end) {
  return arcnodes("ZLVNETgetarcnodes", env, net, tail, head, begin, end);
}
int apiS_NETgetarcnodes(ZLVCENVptr env, ZLVCNETptr net, int *tail, int *head, int begin,
                        int end) {
  return arcnodes("ZLVSNETgetarcnodes", env, net, tail, head, begin, end);
}
int apiL_NETgetarcnodes(ZLVCENVptr env, ZLVCNETptr net, int *tail, int *head, int begin,
                        int end) {
  return arcnodes("ZLVLNETgetarcnodes", env, net, tail, head, begin, end);
}

// space and surplus are int in all three widths, so the entry points differ in the routine name
// alone.
int api_NETgetnodearcs(ZLVCENVptr env, ZLVCNETptr net, int *cnt, int *beg, int *arc, int space,
                       int *surplus, int begin, int end) {
  return nodearcs("ZLVNETgetnodearcs", env, net, cnt, beg, arc, space, surplus, begin, end);
}
int apiS_NETgetnodearcs(ZLVCENVptr env, ZLVCNETptr net, int *cnt, int *beg, int *arc, int space,
                        int *surplus, int begin, int end) {
  return nodearcs("ZLVSNETgetnodearcs", env, net, cnt, beg, arc, space, surplus, begin, end);
}
int apiL_NETgetnodearcs(ZLVCENVptr env, ZLVCNETptr net, int *cnt, int *beg, int *arc, int space,
                        int *surplus, int begin, int end) {
  return nodearcs("ZLVLNETgetnodearcs", env, net, cnt, beg, arc, space, surplus, begin, end);
}

int api_NETgetbase(ZLVCENVptr env, ZLVCNETptr net, int *astat, int *nstat) {
  ApiFrame f(env, "ZLVNETgetbase");
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  // The call has no range: both arrays are for the whole network, one for arcs and one for nodes.
  return f.finish(net_getbase(f.env(), net, astat, nstat));
}

namespace {
int index_body(const char *routine, ZLVCENVptr env, ZLVCNETptr net, const char *name,
               int *index, bool arcs) {
  ApiFrame f(env, routine);
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  // Missing names are reported before a null index, so 1219 wins when both apply.
  if (!net_hasnames(net)) return f.finish(1219);
  if (index == nullptr) return f.finish(1004);
  const char *n = f.in_string(name);
  // The name itself gets no null test; only a failed conversion stops the call here.
  if (f.status() != 0) return f.finish(f.status());
  return f.finish(arcs ? net_getarcindex(f.env(), net, n, index)
                       : net_getnodeindex(f.env(), net, n, index));
}
}  // namespace

int api_NETgetarcindex(ZLVCENVptr env, ZLVCNETptr net, const char *name, int *index) {
  return index_body("ZLVNETgetarcindex", env, net, name, index, true);
}
int api_NETgetnodeindex(ZLVCENVptr env, ZLVCNETptr net, const char *name, int *index) {
  return index_body("ZLVNETgetnodeindex", env, net, name, index, false);
}

// The type of space and surplus picks the instance of getnames, and with it whether the surplus
// has to be narrowed.
int api_NETgetarcname(ZLVCENVptr env, ZLVCNETptr net, char **names, char *store, ZLVSIZE space,
                      ZLVSIZE *surplus, int begin, int end) {
  return getnames("ZLVNETgetarcname", env, net, true, names, store, space, surplus, begin, end);
}
int apiS_NETgetarcname(ZLVCENVptr env, ZLVCNETptr net, char **names, char *store,
                       ZLVSSIZE space, ZLVSSIZE *surplus, int begin, int end) {
  return getnames("ZLVSNETgetarcname", env, net, true, names, store, space, surplus, begin, end);
}
int apiL_NETgetarcname(ZLVCENVptr env, ZLVCNETptr net, char **names, char *store,
                       ZLVLSIZE space, ZLVLSIZE *surplus, int begin, int end) {
  return getnames("ZLVLNETgetarcname", env, net, true, names, store, space, surplus, begin, end);
}
int api_NETgetnodename(ZLVCENVptr env, ZLVCNETptr net, char **names, char *store, ZLVSIZE space,
                       ZLVSIZE *surplus, int begin, int end) {
  return getnames("ZLVNETgetnodename", env, net, false, names, store, space, surplus, begin, end);
}
int apiS_NETgetnodename(ZLVCENVptr env, ZLVCNETptr net, char **names, char *store,
                        ZLVSSIZE space, ZLVSSIZE *surplus, int begin, int end) {
  return getnames("ZLVSNETgetnodename", env, net, false, names, store, space, surplus, begin,
                  end);
}
int apiL_NETgetnodename(ZLVCENVptr env, ZLVCNETptr net, char **names, char *store,
                        ZLVLSIZE space, ZLVLSIZE *surplus, int begin, int end) {
  return getnames("ZLVLNETgetnodename", env, net, false, names, store, space, surplus, begin,
                  end);
}

// Here too the surplus type alone decides between the narrowing and the direct form inside
// probname.
int api_NETgetprobname(ZLVCENVptr env, ZLVCNETptr net, char *buf, ZLVSIZE space,
                       ZLVSIZE *surplus) {
  return probname("ZLVNETgetprobname", env, net, buf, space, surplus);
}
int apiS_NETgetprobname(ZLVCENVptr env, ZLVCNETptr net, char *buf, ZLVSSIZE space,
                        ZLVSSIZE *surplus) {
  return probname("ZLVSNETgetprobname", env, net, buf, space, surplus);
}

// ---- solving and solutions ------------------------------------------------------

int api_NETprimopt(ZLVCENVptr env, ZLVNETptr net) {
  ApiFrame f(env, "ZLVNETprimopt");
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  // Only a root environment logs its parameter and callback settings. That is done before the
  // solve, and a failure while logging ends the call without optimizing.
  if (env_is_root(f.env())) {
    ZLVCHNL *results = env_results_channel(f.env());
    s = paramrw_log_nondefault(f.env(), results, 1, 1, 0, nullptr);
    if (s == 0) s = callback_print_callback_settings(f.env(), nullptr, results);
    if (s != 0) return f.finish(s);
  }
  return f.finish(stubs_netprimopt(f.env(), net));
}

int api_NETsolution(ZLVCENVptr env, ZLVCNETptr net, int *stat, double *obj, double *x,
                    double *pi, double *slack, double *dj) {
  ApiFrame f(env, "ZLVNETsolution");
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  // All outputs are passed through in one call, with no test of the single pointers here. The
  // const is removed because net_solution takes a changeable network.
  return f.finish(net_solution(f.env(), mut(net), stat, obj, x, pi, slack, dj));
}

int api_NETsolninfo(ZLVCENVptr env, ZLVCNETptr net, int *pfeas, int *dfeas) {
  ApiFrame f(env, "ZLVNETsolninfo");
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  return f.finish(net_solninfo(f.env(), net, pfeas, dfeas));
}

// ---- files ----------------------------------------------------------------------

int api_NETreadcopyprob(ZLVCENVptr env, ZLVNETptr net, const char *filename) {
  ApiFrame f(env, "ZLVNETreadcopyprob");
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  // A null name is refused before the reader is called, so the network keeps its contents in that
  // case.
  if (filename == nullptr) return f.finish(1004);
  return f.finish(net_readcopyprob(f.env(), net, filename));
}

int api_NETbasewrite(ZLVCENVptr env, ZLVCNETptr net, const char *filename) {
  ApiFrame f(env, "ZLVNETbasewrite");
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  // The file name is passed on without a test of its own, unlike in the two read calls; the code
  // returned is that of netwrite_basis.
  return f.finish(netwrite_basis(f.env(), mut(net), filename));
}

int api_NETreadcopybase(ZLVCENVptr env, ZLVNETptr net, const char *filename) {
  ApiFrame f(env, "ZLVNETreadcopybase");
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  if (filename == nullptr) return f.finish(1004);
  return f.finish(net_readcopybase(f.env(), net, filename));
}

int api_NETwriteprob(ZLVCENVptr env, ZLVCNETptr net, const char *filename, const char *format) {
  ApiFrame f(env, "ZLVNETwriteprob");
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  // filename and format are both left for net_writeprob to judge.
  return f.finish(net_writeprob(f.env(), mut(net), filename, format));
}

namespace {
int readcopyprob_mem(const char *routine, ZLVCENVptr env, ZLVNETptr net, const char *filename,
                     const char *buffer, ZLVLONG length) {
  // A null environment is answered before any frame exists, so this code is returned directly and
  // does not pass through f.finish.
  if (env == nullptr) return 1002;
  ApiFrame f(env, routine);
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  // The name is required even though the data comes from memory; it is handed to the reader along
  // with the buffer.
  if (filename == nullptr) return f.finish(1004);
  return f.finish(net_readcopyprob_mem(f.env(), net, filename, buffer, length));
}

int readcopybase_mem(const char *routine, ZLVCENVptr env, ZLVNETptr net, const char *filename,
                     const char *buffer, ZLVLONG length) {
  if (env == nullptr) return 1002;
  ApiFrame f(env, routine);
  int s = enter_net(f, net);
  if (s != 0) return f.finish(s);
  if (filename == nullptr) return f.finish(1004);
  // The name was required above, but here it is not passed on: the basis reader gets only the
  // buffer and its length.
  return f.finish(net_readcopybase_mem(f.env(), net, buffer, length));
}
}  // namespace

// Exported with C linkage under three names that share one body; only the routine name changes.
extern "C" ZLVLIBAPI int ZLVENETreadcopyprob(ZLVCENVptr env, ZLVNETptr net, const char *filename,
                                            const char *buffer, ZLVLONG length) {
  return readcopyprob_mem("ZLVENETreadcopyprob", env, net, filename, buffer, length);
}
extern "C" ZLVLIBAPI int ZLVSENETreadcopyprob(ZLVCENVptr env, ZLVNETptr net, const char *filename,
                                             const char *buffer, ZLVLONG length) {
  return readcopyprob_mem("ZLVSENETreadcopyprob", env, net, filename, buffer, length);
}
extern "C" ZLVLIBAPI int ZLVLENETreadcopyprob(ZLVCENVptr env, ZLVNETptr net, const char *filename,
                                             const char *buffer, ZLVLONG length) {
  return readcopyprob_mem("ZLVLENETreadcopyprob", env, net, filename, buffer, length);
}
extern "C" ZLVLIBAPI int ZLVENETreadcopybase(ZLVCENVptr env, ZLVNETptr net, const char *filename,
                                             const char *buffer, ZLVLONG length) {
  return readcopybase_mem("ZLVENETreadcopybase", env, net, filename, buffer, length);
}
extern "C" ZLVLIBAPI int ZLVSENETreadcopybase(ZLVCENVptr env, ZLVNETptr net, const char *filename,
                                              const char *buffer, ZLVLONG length) {
  return readcopybase_mem("ZLVSENETreadcopybase", env, net, filename, buffer, length);
}
extern "C" ZLVLIBAPI int ZLVLENETreadcopybase(ZLVCENVptr env, ZLVNETptr net, const char *filename,
                                              const char *buffer, ZLVLONG length) {
  return readcopybase_mem("ZLVLENETreadcopybase", env, net, filename, buffer, length);
}

int api_NETextract(ZLVCENVptr env, ZLVNETptr net, ZLVCLPptr lp, int *colmap, int *rowmap) {
  ApiFrame f(env, "ZLVNETextract");
  // Entry is made with the problem, not through enter_net, so the network needs its own validity
  // test next.
  int s = f.enter(lp);
  if (s != 0) return f.finish(s);
  // A bad problem and a bad network give the same code, so the caller cannot tell from 1009 which
  // handle was wrong.
  if (!ouris_is_problem(lp) || !network_isvalid(net)) return f.finish(1009);
  return f.finish(net_extract(f.env(), net, const_cast<ZLVLP *>(lp), colmap, rowmap));
}

namespace {
// Gives stubs_embwrite the signature api_optframe calls. args is the file name passed by
// api_embwrite and is turned back into a const string here.
int embwrite_engine(ZLVENV *env, ZLVLP *lp, void *args) {
  return stubs_embwrite(env, lp, static_cast<const char *>(args));
}
}  // namespace

int api_embwrite(ZLVCENVptr env, ZLVLPptr lp, const char *filename) {
  // No frame is opened here; api_optframe gets the routine name and the engine function. The cast
  // removes const only so that the name fits a void pointer, and embwrite_engine restores it
  // before use.
  return api_optframe(env, lp, "ZLVembwrite", embwrite_engine, const_cast<char *>(filename));
}
