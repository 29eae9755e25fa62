// The network problem record: creation and release, capacity growth,
// adding, copying and deleting nodes and arcs, names, queries, in-place
// changes and the reading of a solution out of the spanning tree.
#include "zelvo/network/network.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "zelvo/env/zlvcheck.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// Stores a network as two growable arrays: arcs point at their end nodes, and nodes hold the
// spanning tree, naming their tree arc by index. Node growth and deletion must therefore translate
// pointers, while arcs can simply move. Costs are stored multiplied by the objective sense and
// multiplied again on reading. The state field ties the parts together: most edits lower a solved
// state to a starting basis, and the solution readers return 1262 outside the solved range. Names
// are appended before element counts grow and are trimmed back if a later step fails. Bounds
// beyond 1e20 in size are cut to this constant.
constexpr double kInf = 1e20;

Allocator *alloc(ZLVENV *env) { return env->allocator; }

// An environment is recognised by a pointer to itself, so a null pointer or a foreign record is
// refused before any other field is used.
bool env_ok(ZLVENV *env) { return env != nullptr && env->self == env; }

// A parameter that cannot be read counts as the fallback, so callers need no error path of their
// own.
int32_t int_param(ZLVENV *env, int id, int32_t fallback) {
  int32_t v = fallback;
  if (zlvparams_get_int(env, id, &v) != 0) return fallback;
  return v;
}
double dbl_param(ZLVENV *env, int id, double fallback) {
  double v = fallback;
  if (zlvparams_get_dbl(env, id, &v) != 0) return fallback;
  return v;
}
bool datacheck(ZLVENV *env) { return int_param(env, ZLV_PARAM_DATACHECK, 0) != 0; }

// Zero and negative amounts are dropped here because the cast to an unsigned type would turn a
// negative amount into an enormous charge.
void charge(ZLVENV *env, int64_t work) {
  if (work > 0) detmt_charge(env, static_cast<uint64_t>(work));
}

// A changed network keeps its statuses as a starting basis.
void drop_to_basis(ZLVNET *net) {
  // Only solved states are lowered. A network without a basis stays that way, so its statuses are
  // not mistaken for a usable start.
  if (net_hassolution(net)) net->state = NET_STATE_BASIS;
}

// A non-negative growth is added to the request as a fixed margin. A negative one takes the larger
// of 100 extra and 20 percent extra: a request of 200 gives 300 (against 240), and 1000 gives 1200
// (against 1100). The two meet at 500.
int32_t grown_capacity(int32_t cap, int64_t request, int32_t growth) {
  if (cap >= request) return cap;
  int64_t c;
  if (growth >= 0) {
    c = request + growth;
  } else {
    c = request + 100;
    const int64_t g = static_cast<int64_t>(1.2 * static_cast<double>(request));
    if (g > c) c = g;
  }
  // Capping can yield a capacity below the request. net_reserve compares the two afterwards and
  // reports 1001 in that case.
  if (c > INT_MAX) c = INT_MAX;
  return static_cast<int32_t>(c);
}

// Turns a pointer into one node array into the pointer with the same index in another. Null links
// stay null, which matters for the ends of sibling lists and for nodes without children.
NetNode *translate(NetNode *p, const NetNode *old_base, NetNode *new_base) {
  return p == nullptr ? nullptr : new_base + (p - old_base);
}

// Resets counts, sense, state and root only. Arrays, capacities, tolerances and the problem name
// survive, so a cleared network can be refilled without allocating.
void net_zero_fields(ZLVNET *net) {
  net->num_nodes = net->num_arcs = 0;
  net->objsense = 1;
  net->state = NET_STATE_NONE;
  net->quiet = 0;
  net->root = -1;
  net->infeasible_marks = 0;
}

// Truncates the name sets back to the element counts (names appended by an
// add that failed later).
void trim_names(ZLVNET *net) {
  // Each set is cut only if it is longer than its element count, so the call does nothing for a
  // network without names.
  if (nameset_count(net->arc_names) > net->num_arcs) nameset_truncate(net->arc_names, net->num_arcs);
  if (nameset_count(net->node_names) > net->num_nodes)
    nameset_truncate(net->node_names, net->num_nodes);
}

// Names of count new elements of one set: given names (after making sure
// every element has one), or defaults when names exist.
int append_names(ZLVENV *env, ZLVNET *net, NameSet *set, int32_t count,
                 const char *const *names) {
  if (count == 0) return 0;
  if (names != nullptr) {
    // Elements that already exist must be named first; otherwise the new names would be stored at
    // the positions of the old elements.
    int s = net_ensurenames(env, net);
    if (s != 0) return s;
    return nameset_add(alloc(env), set, count, names);
  }
  // Either set being in use makes the network a named one, so unnamed additions to the other set
  // get default names and both sets stay as long as their element counts.
  if (net_hasnames(net)) return nameset_add(alloc(env), set, count, nullptr);
  return 0;
}

// Checks the network record only. The range queries built on it index the arrays directly, so
// their callers must pass begin and end within the element counts.
int getrange_check(const ZLVNET *net) { return network_isvalid(net) ? 0 : 1009; }

// A network problem left in the object list of an environment being
// destroyed.
void free_listed_network(ZLVENV *env, void *object) {
  auto *net = static_cast<ZLVNET *>(object);
  network_free(env, &net);
}

}  // namespace

// ---- the whole network ------------------------------------------------------

int network_isvalid(const ZLVNET *net) {
  // The record holds its own address as a mark. network_new sets it and network_free clears it,
  // and a null pointer is simply not valid.
  return net != nullptr && net->node.object == static_cast<const void *>(net);
}

// Builds an empty network with room for one node and one arc and links it to the environment.
// Failures after the record exists go through network_free, so they share one clean-up path; the
// caller gets null and the code in status, which may itself be null.
ZLVNET *network_new(ZLVENV *env, int *status, const char *name) {
  int dummy = 0;
  if (status == nullptr) status = &dummy;
  *status = 0;
  if (!env_ok(env)) {
    *status = 1002;
    return nullptr;
  }
  Allocator *a = alloc(env);
  auto *net = static_cast<ZLVNET *>(zlvsys_calloc(a, 1, sizeof(ZLVNET)));
  if (net == nullptr) {
    *status = 1001;
    return nullptr;
  }
  // The mark has to be set before anything else can fail, because network_free ignores a record
  // without it and a failed creation would then leak.
  net->node.object = net;
  net->node.root_env = env_root(env, nullptr);
  net->node.kind = ENV_OBJ_NETWORK;
  // Lets the environment release networks that are still linked when it is destroyed, through the
  // callback above.
  env_register_object_free(ENV_OBJ_NETWORK, free_listed_network);
  env_link_problem(env, &net->node);
  // Matches the single-element arrays allocated below. A capacity of at least one also means a
  // request for zero elements never triggers growth.
  net->arc_capacity = net->node_capacity = 1;
  net->display = int_param(env, ZLV_PARAM_NETDISPLAY, 2);
  net->opt_tol = dbl_param(env, ZLV_PARAM_NETEPOPT, 1e-6);
  net->feas_tol = dbl_param(env, ZLV_PARAM_NETEPRHS, 1e-6);
  net->phase_weight = 1.0;
  zeit_timer_clear(&net->timer);
  int s = 0;
  net->nodes = static_cast<NetNode *>(zlvsys_calloc(a, 1, sizeof(NetNode)));
  net->arcs = static_cast<NetArc *>(zlvsys_calloc(a, 1, sizeof(NetArc)));
  if (net->nodes == nullptr || net->arcs == nullptr) s = 1001;
  if (s == 0) net->arc_names = nameset_create(a, 0, 0, 'a', 1, &s);
  if (s == 0) net->node_names = nameset_create(a, 0, 0, 'n', 1, &s);
  if (s == 0) {
    net_clear(env, net);
    s = net_setname(env, net, name);
  }
  if (s != 0) {
    network_free(env, &net);
    *status = s;
    return nullptr;
  }
  return net;
}

// Releases the network and sets the caller's pointer to null, so a second call through the same
// pointer does nothing. The record is unlinked from the environment before its memory goes, since
// the environment's list runs through it.
void network_free(ZLVENV *env, ZLVNET **netp) {
  if (netp == nullptr || !network_isvalid(*netp)) return;
  ZLVNET *net = *netp;
  Allocator *a = alloc(env);
  nameset_free(a, &net->arc_names);
  nameset_free(a, &net->node_names);
  zlvsys_free(a, &net->arcs);
  zlvsys_free(a, &net->nodes);
  zlvsys_free(a, &net->name);
  env_unlink_problem(env, &net->node);
  net->node.object = nullptr;
  zlvsys_free(a, &net);
  *netp = nullptr;
}

void net_clear(ZLVENV *, ZLVNET *net) {
  if (!network_isvalid(net)) return;
  net_zero_fields(net);
  nameset_clear(net->arc_names);
  nameset_clear(net->node_names);
}

// Ensures room for the given total numbers of nodes and arcs, not for that many more. A request of
// zero leaves that array alone. Pointers to nodes or arcs held outside the network may be stale
// after this call.
int net_reserve(ZLVENV *env, ZLVNET *net, int64_t nodes, int64_t arcs) {
  if (!env_ok(env)) return 1002;
  if (!network_isvalid(net)) return 1009;
  Allocator *a = alloc(env);
  const int32_t ncap = grown_capacity(net->node_capacity, nodes, int_param(env, 1046, -1));
  if (ncap < nodes) return 1001;
  if (ncap > net->node_capacity) {
    auto *fresh = static_cast<NetNode *>(zlvsys_calloc(a, static_cast<size_t>(ncap), sizeof(NetNode)));
    if (fresh == nullptr) return 1001;
    NetNode *old = net->nodes;
    std::memcpy(fresh, old, sizeof(NetNode) * static_cast<size_t>(net->num_nodes));
    // Arcs address their ends by pointer, so each must be moved to the same index in the new
    // array. This has to happen while the old base is still at hand.
    for (int32_t j = 0; j < net->num_arcs; ++j) {
      net->arcs[j].head = translate(net->arcs[j].head, old, fresh);
      net->arcs[j].tail = translate(net->arcs[j].tail, old, fresh);
    }
    // Tree links are translated only for states from 2 up. In lower states the copied links still
    // refer to the old array and must not be followed until a tree is built again.
    if (net->state >= 2) {
      for (int32_t i = 0; i < net->num_nodes; ++i) {
        NetNode &n = fresh[i];
        n.parent = translate(n.parent, old, fresh);
        n.first_child = translate(n.first_child, old, fresh);
        n.next_sibling = translate(n.next_sibling, old, fresh);
        n.prev_sibling = translate(n.prev_sibling, old, fresh);
      }
    }
    charge(env, 2LL * (net->num_nodes + net->num_arcs));
    zlvsys_free(a, &net->nodes);
    net->nodes = fresh;
    net->node_capacity = ncap;
  }
  const int32_t acap = grown_capacity(net->arc_capacity, arcs, int_param(env, 1047, -1));
  if (acap < arcs) return 1001;
  if (acap > net->arc_capacity) {
    // Arcs can be reallocated in place without translation because nodes refer to them by index.
    // The result goes to a local first, so the network's pointer is not overwritten with null on
    // failure.
    auto *fresh = static_cast<NetArc *>(zlvsys_realloc(a, net->arcs, sizeof(NetArc) * static_cast<size_t>(acap)));
    if (fresh == nullptr) return 1001;
    net->arcs = fresh;
    net->arc_capacity = acap;
  }
  return 0;
}

// Replaces the problem name with a private copy; a null name just removes it. The old string is
// freed first, so the argument must not be the pointer that net_name returned for this network.
int net_setname(ZLVENV *env, ZLVNET *net, const char *name) {
  if (!env_ok(env)) return 1002;
  if (!network_isvalid(net)) return 1009;
  Allocator *a = alloc(env);
  zlvsys_free(a, &net->name);
  if (name == nullptr) return 0;
  const size_t len = std::strlen(name);
  net->name = static_cast<char *>(zlvsys_malloc(a, len + 1));
  if (net->name == nullptr) return 1001;
  std::memcpy(net->name, name, len + 1);
  return 0;
}

// Gives default names to all existing elements unless some names exist already or the network is
// empty. An empty network needs nothing, as there are no positions to fill before the first given
// name.
int net_ensurenames(ZLVENV *env, ZLVNET *net) {
  if (!env_ok(env)) return 1002;
  if (!network_isvalid(net)) return 1009;
  if (net_hasnames(net) || (net->num_nodes == 0 && net->num_arcs == 0)) return 0;
  message_printf(env, env_warning_channel(env), "Default arc  names a1, a2 ... being created.\n");
  int s = nameset_add(alloc(env), net->arc_names, net->num_arcs, nullptr);
  if (s != 0) return s;
  message_printf(env, env_warning_channel(env), "Default node names n1, n2 ... being created.\n");
  s = nameset_add(alloc(env), net->node_names, net->num_nodes, nullptr);
  // Arc names without node names would make the network count as named with one set too short, so
  // the arc names are withdrawn too.
  if (s != 0) nameset_clear(net->arc_names);
  return s;
}

void net_clearnames(ZLVNET *net) {
  if (!network_isvalid(net)) return;
  nameset_clear(net->arc_names);
  nameset_clear(net->node_names);
}

// Replaces the whole content. The network is cleared before the arguments are checked, so a
// failing call does not bring the earlier content back. Nodes go in before arcs, so nodes keep
// their given supplies and names instead of being created blank by arc ends.
int net_copynet(ZLVENV *env, ZLVNET *net, int objsense, int32_t nnodes, const double *supply,
                const char *const *nnames, int32_t narcs, const int32_t *tail,
                const int32_t *head, const double *lb, const double *ub, const double *obj,
                const char *const *anames) {
  if (!env_ok(env)) return 1002;
  if (!network_isvalid(net)) return 1009;
  net_clear(env, net);
  // Capacities grown here get exactly 100 elements of room.
  const int32_t g_nodes = int_param(env, 1046, -1);
  // The old settings are remembered because the fixed margin is meant for this call only. A
  // non-negative setting made by the user is left in force.
  const int32_t g_arcs = int_param(env, 1047, -1);
  if (g_nodes < 0) zlvparams_set_int(env, 1046, 100);
  if (g_arcs < 0) zlvparams_set_int(env, 1047, 100);
  int s = 0;
  if (objsense != 1 && objsense != -1) s = 1003;
  if (s == 0) {
    net->objsense = objsense;
    s = net_addnodes(env, net, nnodes, supply, nnames);
  }
  // With no arcs the tail and head arrays are not looked at and may be null.
  if (s == 0 && narcs != 0) {
    if (narcs < 0) s = 1003;
    else if (tail == nullptr || head == nullptr) s = 1004;
    else s = net_addarcs(env, net, narcs, tail, head, lb, ub, obj, anames);
  }
  // Reached on every path after the change above, since errors are carried in s rather than
  // returned early. An early return added in between would leave the altered growth in the
  // environment.
  if (g_nodes < 0) zlvparams_set_int(env, 1046, g_nodes);
  if (g_arcs < 0) zlvparams_set_int(env, 1047, g_arcs);
  return s;
}

// ---- nodes and arcs -----------------------------------------------------------

void net_initnode(ZLVNET *, NetNode *node, double supply) {
  // Zeroing the record clears all tree links. Status 1 makes the new node basic, so a basis kept
  // from before still covers it.
  std::memset(node, 0, sizeof(NetNode));
  node->supply = supply;
  node->status = 1;
}

// Needs valid node indices and a node array that will not move before the arc is counted, as it
// stores pointers. The lower bound is cut only from below and the upper only from above. Status 0
// puts the arc at its lower bound, outside the tree.
void net_initarc(ZLVNET *net, NetArc *arc, int32_t tail, int32_t head, double lower,
                 double upper, double cost) {
  arc->cost = cost;
  arc->lower = lower < -kInf ? -kInf : lower;
  arc->upper = upper > kInf ? kInf : upper;
  arc->tail = net->nodes + tail;
  arc->head = net->nodes + head;
  arc->status = 0;
}

// Appends nodes in the order reserve, names, records, count. The count changes last, so a failure
// before it leaves the number of nodes as it was. A null supply array means zero supplies.
int net_addnodes(ZLVENV *env, ZLVNET *net, int32_t count, const double *supply,
                 const char *const *names) {
  int s = api_check_env_lp(env, nullptr);
  if (s != 0) return s;
  if (!network_isvalid(net)) return 1009;
  if (count < 0) return 1003;
  if (supply != nullptr && datacheck(env)) {
    s = zlvcheck_finite(env, count, supply);
    if (s != 0) return s;
  }
  const int64_t want = int64_t(net->num_nodes) + count;
  if (want > INT_MAX) return 1001;
  if (want > net->node_capacity) {
    // Asks for the current capacity plus the count rather than just what is missing, so repeated
    // small additions reallocate less often. With capacity 1, one node present and one to add, the
    // request is 2 and the default growth makes it 102.
    s = net_reserve(env, net, int64_t(net->node_capacity) + count, 0);
    if (s != 0) return s;
  }
  s = append_names(env, net, net->node_names, count, names);
  if (s != 0) {
    trim_names(net);
    return s;
  }
  for (int32_t i = 0; i < count; ++i)
    net_initnode(net, &net->nodes[net->num_nodes + i], supply != nullptr ? supply[i] : 0.0);
  net->num_nodes += count;
  charge(env, 2LL * count);
  drop_to_basis(net);
  return 0;
}

int net_addblanknodes(ZLVENV *env, ZLVNET *net, int32_t count) {
  return net_addnodes(env, net, count, nullptr, nullptr);
}

// Appends arcs and creates any nodes their ends refer to. All checks on indices and values come
// first, so bad input changes nothing. The node array must have its final place before the arc
// records are written, because they hold pointers into it.
int net_addarcs(ZLVENV *env, ZLVNET *net, int32_t count, const int32_t *tail,
                const int32_t *head, const double *lb, const double *ub, const double *obj,
                const char *const *names) {
  int s = api_check_env_lp(env, nullptr);
  if (s != 0) return s;
  if (!network_isvalid(net)) return 1009;
  if (count == 0) return 0;
  if (count < 0) return 1003;
  if (tail == nullptr || head == nullptr) return 1004;
  // Arc ends must be node indices; ends beyond the nodes create nodes.
  s = zlvcheck_indices(env, 'n', INT_MAX, count, tail);
  if (s == 0) s = zlvcheck_indices(env, 'n', INT_MAX, count, head);
  if (s != 0) return s;
  if (datacheck(env)) {
    if (lb != nullptr) s = zlvcheck_no_nan(env, count, lb);
    if (s == 0 && ub != nullptr) s = zlvcheck_no_nan(env, count, ub);
    if (s == 0 && obj != nullptr) s = zlvcheck_finite(env, count, obj);
    if (s != 0) return s;
  }
  // The highest end index decides how many nodes have to exist.
  int32_t m = 0;
  for (int32_t j = 0; j < count; ++j) {
    if (tail[j] > m) m = tail[j];
    if (head[j] > m) m = head[j];
  }
  // The number of nodes needed is m + 1, which must still fit a 32-bit integer.
  if (int64_t(net->num_arcs) + count > INT_MAX || m == INT_MAX) return 1001;
  const int32_t arcs_before = net->num_arcs;
  s = append_names(env, net, net->arc_names, count, names);
  // With 3 nodes present and a highest end index of 6, this adds 6 - 3 + 1 = 4 nodes, with indices
  // 3 to 6.
  if (s == 0 && m >= net->num_nodes) s = net_addblanknodes(env, net, m - net->num_nodes + 1);
  if (s == 0 && int64_t(net->num_arcs) + count > net->arc_capacity)
    s = net_reserve(env, net, 0, int64_t(net->arc_capacity) + count);
  if (s != 0) {
    net->num_arcs = arcs_before;
    trim_names(net);
    return s;
  }
  for (int32_t j = 0; j < count; ++j) {
    const double l = lb != nullptr ? lb[j] : 0.0;
    const double u = ub != nullptr ? ub[j] : kInf;
    // With sense -1 a cost of 5 is stored as -5, and net_getobj multiplies by the sense again to
    // return 5.
    const double c = (obj != nullptr ? obj[j] : 0.0) * net->objsense;
    net_initarc(net, &net->arcs[net->num_arcs + j], tail[j], head[j], l, u, c);
  }
  net->num_arcs += count;
  charge(env, 6LL * count);
  drop_to_basis(net);
  return 0;
}

// Deletes the nodes and arcs marked 1 and closes the gaps in order. Each mark array is rewritten
// as a map: -1 for a deleted element, otherwise its new index, so node marks 0 1 0 become 0 -1 1.
// Arcs touching a deleted node go as well, and show as -1 in the caller's arc marks.
int net_delset(ZLVENV *env, ZLVNET *net, int32_t *node_marks, int32_t *arc_marks) {
  if (!env_ok(env)) return 1002;
  if (!network_isvalid(net)) return 1009;
  Allocator *a = alloc(env);
  // Says whether the remaining statuses can still serve as a basis. Only a solved network starts
  // out with true; a basis that was merely stored is dropped.
  bool keep = net_hassolution(net) != 0;
  int32_t *amarks = arc_marks;
  if (amarks == nullptr) {
    amarks = static_cast<int32_t *>(
        zlvsys_calloc(a, static_cast<size_t>(net->num_arcs > 0 ? net->num_arcs : 1), sizeof(int32_t)));
    if (amarks == nullptr) return 1001;
  }
  if (node_marks != nullptr) {
    int32_t w = 0;
    for (int32_t i = 0; i < net->num_nodes; ++i) {
      if (node_marks[i] == 1) {
        node_marks[i] = -1;
        // Removing a basic node takes one basic element out along with one node, so the balance
        // holds. A node that is not basic, or the root, would upset it.
        if (net->nodes[i].status != 1 || i == net->root) keep = false;
        continue;
      }
      // The write position never passes the read position, so records can be moved down in place.
      if (w != i) net->nodes[w] = net->nodes[i];
      node_marks[i] = w++;
    }
    if (nameset_count(net->node_names) > 0) nameset_delset(a, net->node_names, node_marks);
    for (int32_t j = 0; j < net->num_arcs; ++j) {
      NetArc &arc = net->arcs[j];
      // The arc pointers still reflect the positions before the move, so the difference gives the
      // old index, which is what the map expects.
      const int32_t t = node_marks[arc.tail - net->nodes];
      const int32_t h = node_marks[arc.head - net->nodes];
      if (t < 0 || h < 0) {
        amarks[j] = 1;
      } else {
        arc.tail = net->nodes + t;
        arc.head = net->nodes + h;
      }
    }
    charge(env, 2LL * (net->num_nodes + net->num_arcs));
    net->num_nodes = w;
  }
  int32_t w = 0;
  for (int32_t j = 0; j < net->num_arcs; ++j) {
    if (amarks[j] == 1) {
      amarks[j] = -1;
      // Losing a basic arc breaks the tree, so no basis is kept.
      if (net->arcs[j].status == 1) keep = false;
      continue;
    }
    if (w != j) net->arcs[w] = net->arcs[j];
    amarks[j] = w++;
  }
  if (nameset_count(net->arc_names) > 0) nameset_delset(a, net->arc_names, amarks);
  charge(env, 2LL * net->num_arcs);
  net->num_arcs = w;
  net->state = keep ? NET_STATE_BASIS : NET_STATE_NONE;
  // The tree links were moved without translation, so the tree is given up here even when the
  // statuses are kept.
  net->root = -1;
  if (amarks != arc_marks) zlvsys_free(a, &amarks);
  return 0;
}

namespace {
// Deletes the inclusive range begin to end by marking it and calling net_delset. An empty range
// succeeds before the bounds are checked, so begin may then be any number.
int del_range(ZLVENV *env, ZLVNET *net, int32_t begin, int32_t end, bool nodes) {
  if (!env_ok(env)) return 1002;
  if (!network_isvalid(net)) return 1009;
  if (end < begin) return 0;
  const int32_t n = nodes ? net->num_nodes : net->num_arcs;
  if (begin < 0 || end >= n) return 1200;
  auto *marks = static_cast<int32_t *>(zlvsys_calloc(alloc(env), static_cast<size_t>(n), sizeof(int32_t)));
  if (marks == nullptr) return 1001;
  for (int32_t i = begin; i <= end; ++i) marks[i] = 1;
  const int s = nodes ? net_delset(env, net, marks, nullptr) : net_delset(env, net, nullptr, marks);
  zlvsys_free(alloc(env), &marks);
  return s;
}
}  // namespace

int net_delnodes(ZLVENV *env, ZLVNET *net, int32_t begin, int32_t end) {
  return del_range(env, net, begin, end, true);
}
int net_delarcs(ZLVENV *env, ZLVNET *net, int32_t begin, int32_t end) {
  return del_range(env, net, begin, end, false);
}

// ---- queries ----------------------------------------------------------------

int32_t net_numnodes(ZLVENV *, const ZLVNET *net) { return network_isvalid(net) ? net->num_nodes : 0; }
int32_t net_numarcs(ZLVENV *, const ZLVNET *net) { return network_isvalid(net) ? net->num_arcs : 0; }

namespace {
// Shared loop of the arc queries: applies f to each arc of the inclusive range and stores the
// result from dst[0] on. A null destination or an empty range is a success that writes nothing.
template <class F>
int arc_sweep(ZLVENV *env, const ZLVNET *net, double *dst, int32_t begin, int32_t end, F f) {
  int s = getrange_check(net);
  if (s != 0) return s;
  if (dst == nullptr || end < begin) return 0;
  for (int32_t j = begin; j <= end; ++j) dst[j - begin] = f(net->arcs[j]);
  charge(env, 2LL * (end - begin + 1));
  return 0;
}
}  // namespace

int net_getsupply(ZLVENV *env, const ZLVNET *net, double *dst, int32_t begin, int32_t end) {
  int s = getrange_check(net);
  if (s != 0) return s;
  if (dst == nullptr || end < begin) return 0;
  for (int32_t i = begin; i <= end; ++i) dst[i - begin] = net->nodes[i].supply;
  charge(env, 2LL * (end - begin + 1));
  return 0;
}
int net_getlb(ZLVENV *env, const ZLVNET *net, double *dst, int32_t begin, int32_t end) {
  return arc_sweep(env, net, dst, begin, end, [](const NetArc &a) { return a.lower; });
}
int net_getub(ZLVENV *env, const ZLVNET *net, double *dst, int32_t begin, int32_t end) {
  return arc_sweep(env, net, dst, begin, end, [](const NetArc &a) { return a.upper; });
}
int net_getobj(ZLVENV *env, const ZLVNET *net, double *dst, int32_t begin, int32_t end) {
  // The sense is read before arc_sweep checks the network, hence the separate validity test.
  const double sense = network_isvalid(net) ? net->objsense : 1;
  return arc_sweep(env, net, dst, begin, end, [sense](const NetArc &a) { return a.cost * sense; });
}

int net_getarcnodes(ZLVENV *env, const ZLVNET *net, int32_t *tail, int32_t *head,
                    int32_t begin, int32_t end) {
  int s = getrange_check(net);
  if (s != 0) return s;
  for (int32_t j = begin; j <= end; ++j) {
    if (tail != nullptr) tail[j - begin] = net_node_index(net, net->arcs[j].tail);
    if (head != nullptr) head[j - begin] = net_node_index(net, net->arcs[j].head);
  }
  if (end >= begin) charge(env, 2LL * (end - begin + 1));
  return 0;
}

// Lists the arcs touching each node of an inclusive range. With space 0 it only measures,
// returning 1207 and minus the needed length in surplus if there are any arcs. Otherwise begins
// receives the start of each node's part of list. An arc with both ends in the range is listed
// once for each end.
int net_getnodearcs(ZLVENV *env, const ZLVNET *net, int32_t *count, int32_t *begins,
                    int32_t *list, int32_t space, int32_t *surplus, int32_t begin, int32_t end) {
  if (surplus != nullptr) *surplus = 0;
  if (end < begin) return 0;
  int s = getrange_check(net);
  if (s != 0) return s;
  auto inside = [&](const NetNode *n) {
    const int32_t k = net_node_index(net, n);
    return k >= begin && k <= end;
  };
  const bool fill = space != 0;
  if (fill && (count == nullptr || begins == nullptr || list == nullptr)) return 1004;
  // One counting pass: for a range of nodes the per-node counts go into
  // the begin positions as the total is summed.
  const int32_t n = end - begin + 1;
  const bool per_node = fill && begin < end;
  if (per_node) {
    for (int32_t i = 0; i < n; ++i) begins[i] = 0;
  }
  // Each arc can count twice, so the sum may exceed 32 bits while it is built.
  int64_t total = 0;
  for (int32_t j = 0; j < net->num_arcs; ++j) {
    const int32_t h = net_node_index(net, net->arcs[j].head);
    const int32_t t = net_node_index(net, net->arcs[j].tail);
    if (h >= begin && h <= end) {
      ++total;
      if (per_node) ++begins[h - begin];
    }
    if (t >= begin && t <= end) {
      ++total;
      if (per_node) ++begins[t - begin];
    }
  }
  charge(env, 2LL * net->num_arcs);
  if (!fill) {
    if (surplus == nullptr) return 1004;
    *surplus = static_cast<int32_t>(-total);
    return total > 0 ? 1207 : 0;
  }
  *count = static_cast<int32_t>(total);
  if (surplus != nullptr) *surplus = static_cast<int32_t>(space - total);
  // This exit comes after the counting pass, so for a range of several nodes begins then holds
  // counts, not start positions.
  if (space < total) return 1207;
  // A single node needs no start positions beyond zero, so one forward pass fills the list. An arc
  // from the node to itself appears twice.
  if (begin == end) {
    begins[0] = 0;
    int32_t p = 0;
    for (int32_t j = 0; j < net->num_arcs; ++j) {
      if (inside(net->arcs[j].head)) list[p++] = j;
      if (inside(net->arcs[j].tail)) list[p++] = j;
    }
    return 0;
  }
  // Running sums turn the counts into end positions: 2, 1, 3 becomes 2, 3, 6.
  int32_t run = 0;
  for (int32_t i = 0; i < n; ++i) {
    run += begins[i];
    begins[i] = run;
  }
  // Each entry is placed just below the current end position, so when the loop is done begins
  // holds the starts, in the example 0, 2, 3. Going backwards through the arcs leaves each node's
  // list in ascending arc order.
  for (int32_t j = net->num_arcs - 1; j >= 0; --j) {
    if (inside(net->arcs[j].head)) list[--begins[net_node_index(net, net->arcs[j].head) - begin]] = j;
    if (inside(net->arcs[j].tail)) list[--begins[net_node_index(net, net->arcs[j].tail) - begin]] = j;
  }
  charge(env, 2LL * net->num_arcs + n);
  return 0;
}

namespace {
// Common part of the two name queries. A network without names gives 1219; default names are not
// made up here.
int getnames(ZLVENV *env, const ZLVNET *net, bool arcs, char **names, char *store,
             int64_t space, int64_t *surplus, int32_t begin, int32_t end) {
  if (surplus != nullptr) *surplus = 0;
  if (!env_ok(env)) return 1002;
  if (!network_isvalid(net)) return 1009;
  if (!net_hasnames(net)) return 1219;
  const int32_t n = arcs ? net->num_arcs : net->num_nodes;
  if (!api_check_range(env, arcs ? "ZLVNETgetarcname" : "ZLVNETgetnodename", begin, end, 0, n))
    return 1200;
  if (end < begin) return 0;
  int64_t sur = 0;
  const int s = nameset_getnames(arcs ? net->arc_names : net->node_names, names, store, space,
                                 &sur, begin, end);
  if (surplus != nullptr) *surplus = sur;
  charge(env, 2LL * (end - begin + 1));
  return s;
}
}  // namespace

int net_getarcname(ZLVENV *env, const ZLVNET *net, char **names, char *store, int64_t space,
                   int64_t *surplus, int32_t begin, int32_t end) {
  return getnames(env, net, true, names, store, space, surplus, begin, end);
}
int net_getnodename(ZLVENV *env, const ZLVNET *net, char **names, char *store, int64_t space,
                    int64_t *surplus, int32_t begin, int32_t end) {
  return getnames(env, net, false, names, store, space, surplus, begin, end);
}

// The return value is 0 whatever happens, so callers have to look at index, which is -1 for an
// invalid network or a null name.
int net_getarcindex(ZLVENV *, const ZLVNET *net, const char *name, int32_t *index) {
  *index = network_isvalid(net) && name != nullptr ? nameset_find(net->arc_names, name) : -1;
  return 0;
}
int net_getnodeindex(ZLVENV *, const ZLVNET *net, const char *name, int32_t *index) {
  *index = network_isvalid(net) && name != nullptr ? nameset_find(net->node_names, name) : -1;
  return 0;
}

// Surplus is the space minus the length with its terminator. The name "flow" needs 5 bytes: 8
// bytes give 3 and a full copy, while 4 bytes give -1 and an empty string. The status is 0 either
// way, so only surplus tells that the name did not fit.
int net_getprobname(ZLVENV *, const ZLVNET *net, char *buffer, int64_t space,
                    int64_t *surplus) {
  const char *name = network_isvalid(net) ? net->name : nullptr;
  int64_t sur = name != nullptr ? -(static_cast<int64_t>(std::strlen(name)) + 1) : -1;
  if (buffer != nullptr && space > 0) {
    buffer[0] = '\0';
    sur += space;
    if (sur >= 0 && name != nullptr) std::memcpy(buffer, name, std::strlen(name) + 1);
  }
  if (surplus != nullptr) *surplus = sur;
  return 0;
}

int net_hasnames(const ZLVNET *net) {
  return network_isvalid(net) &&
         (nameset_count(net->arc_names) > 0 || nameset_count(net->node_names) > 0);
}
// The solution readers use this range test as their gate. It reads the state directly, so the
// network must not be null.
int net_hassolution(const ZLVNET *net) { return net->state >= 2 && net->state <= 15; }
// These are the codes that net_getstat gives for states 3 to 5, 7 to 9, 14 and 15, where the run
// ended early.
int net_status_is_stop(int status) {
  return status == 10 || status == 11 || status == 13 || status == 25;
}

// ---- single elements ----------------------------------------------------------

int32_t net_arcstat(const ZLVNET *net, int32_t i) {
  if (net->state == 0 || i < 0 || i >= net->num_arcs) return -1;
  const int32_t s = net->arcs[i].status;
  // Status 4 means a flow at the lower bound, just as 0 does, so callers see only 0.
  return s == 4 ? 0 : s;
}
int32_t net_nodestat(const ZLVNET *net, int32_t i) {
  if (net->state == 0 || i < 0 || i >= net->num_nodes) return -1;
  // The root is reported as basic whatever status its record holds, as net_getbase does too.
  if (i == net->root) return 1;
  const int32_t s = net->nodes[i].status;
  return s == 4 ? 0 : s;
}
const char *net_arcname_or_default(const ZLVNET *net, int32_t i) {
  if (i < 0 || i >= net->num_arcs) return nullptr;
  if (net_hasnames(net)) return nameset_getname(net->arc_names, i);
  return nameset_default_name(net->arc_names, i);
}
const char *net_nodename_or_default(const ZLVNET *net, int32_t i) {
  if (i < 0 || i >= net->num_nodes) return nullptr;
  if (net_hasnames(net)) return nameset_getname(net->node_names, i);
  return nameset_default_name(net->node_names, i);
}
int64_t net_maxnodenamelen(const ZLVNET *net, int32_t begin, int32_t end) {
  if (!net_hasnames(net) || end < begin) return 0;
  return nameset_maxlen(net->node_names, begin, end);
}
const char *net_name(const ZLVNET *net) { return network_isvalid(net) ? net->name : nullptr; }
double net_elapsed(ZLVENV *env, const ZLVNET *net) {
  if (!env_ok(env) || !network_isvalid(net)) return -1;
  return zeit_elapsed(env, &net->timer);
}
int32_t net_nodecapacity(const ZLVNET *net) { return net->node_capacity; }
int32_t net_arccapacity(const ZLVNET *net) { return net->arc_capacity; }
void net_setquiet(ZLVNET *net) {
  if (net != nullptr) net->quiet = 1;
}

// Fetches a network pointer from the value port. The handle is set to null at the start and filled
// only after all checks, so it stays null on any error.
int net_readhandle(ZLVENV *env, const NetValuePort *source, ZLVNET **handle) {
  if (handle != nullptr) *handle = nullptr;
  if (!env_ok(env)) return 1002;
  if (source == nullptr || source->value == nullptr || handle == nullptr) return 1004;
  uint64_t words[3] = {0, 0, 0};
  int status = source->value(source->context, NET_VALUE_KIND_HANDLE, words);
  if (status != 0) return status;
  auto *net = reinterpret_cast<ZLVNET *>(static_cast<uintptr_t>(words[0]));
  // A zero word stands for no network and is a success with a null handle.
  if (net == nullptr) return 0;
  // The network must have been created under the same root environment as the caller's, otherwise
  // 1003.
  if (!network_isvalid(net) || net->node.root_env != env_root(env, nullptr)) return 1003;
  *handle = net;
  return 0;
}

int net_writehandle(const NetValuePort *sink, const ZLVNET *handle) {
  if (sink == nullptr || sink->value == nullptr) return 1004;
  uint64_t words[3] = {0, 0, 0};
  words[0] = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
  return sink->value(sink->context, NET_VALUE_KIND_HANDLE, words);
}

// ---- changes ------------------------------------------------------------------

int net_chgbds(ZLVENV *env, ZLVNET *net, int32_t count, const int32_t *ind, const char *kind,
               const double *val) {
  if (count <= 0) return 0;
  if (ind == nullptr || kind == nullptr || val == nullptr) return 1004;
  // All indices are checked before the first change, so a bad one leaves the bounds untouched.
  int s = zlvcheck_indices(env, 'a', net->num_arcs, count, ind);
  if (s != 0) return s;
  for (int32_t k = 0; k < count; ++k) {
    NetArc &a = net->arcs[ind[k]];
    const double v = val[k];
    // L sets the lower bound, U the upper and B both to the same value; other letters are ignored.
    // Flows of arcs outside the tree need no update because they are read from the bounds through
    // the status.
    switch (kind[k]) {
      case 'L': a.lower = v < -kInf ? -kInf : v; break;
      case 'U': a.upper = v > kInf ? kInf : v; break;
      case 'B':
        a.lower = v < -kInf ? -kInf : v;
        a.upper = v > kInf ? kInf : v;
        break;
      default: break;
    }
  }
  charge(env, 3LL * count);
  drop_to_basis(net);
  return 0;
}

int net_chgobj(ZLVENV *env, ZLVNET *net, int32_t count, const int32_t *ind, const double *val) {
  if (count < 0) return 0;
  if (ind == nullptr) return count > 0 ? 1004 : 0;
  if (val == nullptr || count == 0) return 0;
  int s = zlvcheck_indices(env, 'a', net->num_arcs, count, ind);
  if (s != 0) return s;
  for (int32_t k = 0; k < count; ++k) net->arcs[ind[k]].cost = val[k] * net->objsense;
  charge(env, 3LL * count);
  // Feasibility does not depend on costs, so an infeasible result stays valid when they change.
  if (net->state != NET_STATE_INFEASIBLE) drop_to_basis(net);
  return 0;
}

// Negating the stored costs together with the sense keeps the costs the user sees: 5 under sense 1
// becomes a stored -5 under sense -1, and net_getobj still returns 5.
int net_chgobjsen(ZLVENV *env, ZLVNET *net, int sense) {
  if (sense != 1 && sense != -1) return 1003;
  if (sense == net->objsense) return 0;
  for (int32_t j = 0; j < net->num_arcs; ++j) net->arcs[j].cost = -net->arcs[j].cost;
  charge(env, net->num_arcs);
  net->objsense = sense;
  if (net->state != NET_STATE_INFEASIBLE) drop_to_basis(net);
  return 0;
}

int net_chgsupply(ZLVENV *env, ZLVNET *net, int32_t count, const int32_t *ind,
                  const double *val) {
  if (count <= 0) return 0;
  if (ind == nullptr || val == nullptr) return 1004;
  for (int32_t k = 0; k < count; ++k) {
    if (ind[k] < 0 || ind[k] >= net->num_nodes) return 1200;
    net->nodes[ind[k]].supply = val[k];
  }
  charge(env, 3LL * count);
  drop_to_basis(net);
  return 0;
}

int net_chgarcnodes(ZLVENV *env, ZLVNET *net, int32_t count, const int32_t *ind,
                    const int32_t *tail, const int32_t *head) {
  if (count <= 0) return 0;
  if (ind == nullptr) return 1004;
  int s = zlvcheck_indices(env, 'a', net->num_arcs, count, ind);
  if (s == 0) s = zlvcheck_indices(env, 'n', net->num_nodes, count, tail);
  if (s == 0) s = zlvcheck_indices(env, 'n', net->num_nodes, count, head);
  if (s != 0) return s;
  for (int32_t k = 0; k < count; ++k) {
    // An end whose array is null keeps its node, so tails and heads can be changed separately.
    if (tail != nullptr) net->arcs[ind[k]].tail = net->nodes + tail[k];
    if (head != nullptr) net->arcs[ind[k]].head = net->nodes + head[k];
  }
  charge(env, 3LL * count);
  // Moved arcs may no longer form a tree, so the statuses remain only as a starting basis.
  drop_to_basis(net);
  return 0;
}

namespace {
int chg_names(ZLVENV *env, ZLVNET *net, bool arcs, int32_t count, const int32_t *ind,
              const char *const *names) {
  if (arcs && count < 0) return 1003;
  if (!env_ok(env)) return 1002;
  if (!network_isvalid(net)) return 1009;
  // Defaults are created first so that every index has an entry to rename. This happens even when
  // count is 0.
  int s = net_ensurenames(env, net);
  if (s != 0) return s;
  if (count < 0) return 1003;
  if (count == 0) return 0;
  if (ind == nullptr || names == nullptr) return 1004;
  s = zlvcheck_indices(env, arcs ? 'a' : 'n', arcs ? net->num_arcs : net->num_nodes, count, ind);
  if (s != 0) return s;
  return nameset_chgnames(alloc(env), arcs ? net->arc_names : net->node_names, count, ind, names);
}
}  // namespace

int net_chgnodename(ZLVENV *env, ZLVNET *net, int32_t count, const int32_t *ind,
                    const char *const *names) {
  return chg_names(env, net, false, count, ind, names);
}
int net_chgarcname(ZLVENV *env, ZLVNET *net, int32_t count, const int32_t *ind,
                   const char *const *names) {
  return chg_names(env, net, true, count, ind, names);
}
// Keys a and c select arcs, n and r select nodes, and any other key is ignored with status 0.
int net_chgname(ZLVENV *env, ZLVNET *net, int key, int32_t index, const char *name) {
  const char *names[1] = {name};
  if (key == 'a' || key == 'c') return chg_names(env, net, true, 1, &index, names);
  if (key == 'n' || key == 'r') return chg_names(env, net, false, 1, &index, names);
  return 0;
}

// ---- solution access ----------------------------------------------------------

namespace {
constexpr int kNoSolution = 1262;

// Gives the flow of an arc outside the tree, which lies at the bound its status names or at zero
// for status 3. Tree arcs also yield 0 here; net_getx overwrites them afterwards.
double arc_flow_of(const ZLVNET *net, const NetArc &a, int32_t j) {
  (void)net;
  (void)j;
  switch (a.status) {
    case 2: return a.upper;
    case 0:
    case 4: return a.lower;
    case 3: return 0.0;
    default: return 0.0;
  }
}
}  // namespace

// Translates the internal state into the public status code. States outside the table, such as a
// mere basis, give 0.
int net_getstat(ZLVENV *, const ZLVNET *net) {
  switch (net->state) {
    case 10: return 1;
    case 12: return 2;
    case 11: return 3;
    case 13: return 4;
    // Two states share each of these codes. The second of each pair is primal feasible, a
    // difference only net_solninfo reports.
    case 3: case 7: return 10;
    case 4: case 8: return 11;
    case 5: case 9: return 13;
    case 14: case 15: return 25;
    default: return 0;
  }
}

int net_solninfo(ZLVENV *, const ZLVNET *net, int *pfeas, int *dfeas) {
  if (!net_hassolution(net)) return kNoSolution;
  const int st = net->state;
  if (pfeas != nullptr) *pfeas = (st == 7 || st == 8 || st == 9 || st == 10 || st == 12 || st == 15);
  if (dfeas != nullptr) *dfeas = st == 10;
  return 0;
}

// Computes three sums from the current tree and bounds without changing the network: the cost with
// a penalty on violated tree arcs, the cost without it, and the total violation. Every non-root
// node stands for the one tree arc it holds, and the other arcs are added in a second loop.
void net_objvalues(const ZLVNET *net, double *composite, double *cost, double *infeas) {
  double comp = 0, cs = 0, inf = 0;
  const double tol = net->feas_tol;
  for (int32_t i = 0; i < net->num_nodes; ++i) {
    if (i == net->root) continue;
    const NetNode &n = net->nodes[i];
    const double t = n.tree_flow;
    // A negative arc index means the node hangs on an artificial arc rather than a real one. Its
    // flow counts as violation.
    if (n.tree_arc < 0) {
      const double v = t < -tol ? -t : t;
      inf += v;
      cs += v;
      continue;
    }
    const NetArc &a = net->arcs[n.tree_arc];
    // The tree flow is measured as leaving the node, so an arc pointing into the node has the
    // opposite sign. The test compares addresses, so n must be a reference into the node array and
    // not a copy.
    const double f = a.tail == &n ? t : -t;
    const double s = f * net->phase_weight;
    // Past the upper bound the unit cost rises by 1, and below the lower bound it falls by 1. With
    // cost 2, upper bound 5, flow 8 and weight 1, the violation is 3, the penalised term 3 * 8 =
    // 24 and the plain term 16.
    if (f - a.upper > tol) {
      inf += f - a.upper;
      comp += (a.cost + 1) * s;
    } else if (a.lower - f > tol) {
      inf += a.lower - f;
      comp += (a.cost - 1) * s;
    } else {
      comp += a.cost * s;
    }
    cs += a.cost * s;
  }
  // Tree arcs have status 1 and match neither branch, so they are not counted twice.
  for (int32_t j = 0; j < net->num_arcs; ++j) {
    const NetArc &a = net->arcs[j];
    if (a.status == 2) {
      comp += a.cost * a.upper;
      cs += a.cost * a.upper;
    } else if (a.status == 0 || a.status == 4) {
      comp += a.cost * a.lower;
      cs += a.cost * a.lower;
    }
  }
  *composite = comp + net->objective_offset;
  *cost = cs + net->objective_offset;
  *infeas = inf;
}

// Caches the three sums in the network. The penalised cost goes to objective and the plain cost to
// phase1_objective.
void net_updateobjvalues(ZLVNET *net) {
  net_objvalues(net, &net->objective, &net->phase1_objective, &net->infeasibility_sum);
}

// Recomputes the value on each call instead of using the cached fields, then applies the sense to
// return it in the user's direction.
int net_getobjval(ZLVENV *env, ZLVNET *net, double *value) {
  if (!net_hassolution(net)) return kNoSolution;
  double comp, cost, inf;
  net_objvalues(net, &comp, &cost, &inf);
  charge(env, 2LL * (net->num_nodes + net->num_arcs));
  // The display parameter selects the form: 2, also the fallback, returns the plain cost and other
  // values the penalised one. They differ only when a tree arc is past a bound or an artificial
  // arc carries flow.
  const bool cost_form = int_param(env, ZLV_PARAM_NETDISPLAY, 2) == 2;
  *value = net->objsense * (cost_form ? cost : comp);
  return 0;
}

// Works in two passes: every arc in the range first gets its bound value, then the tree arcs are
// overwritten with the flows kept in the nodes. The inclusive range must lie within the arcs.
int net_getx(ZLVENV *env, const ZLVNET *net, double *x, int32_t begin, int32_t end) {
  if (!net_hassolution(net)) return kNoSolution;
  if (end < begin) return 0;
  for (int32_t j = begin; j <= end; ++j) x[j - begin] = arc_flow_of(net, net->arcs[j], j);
  for (int32_t i = 0; i < net->num_nodes; ++i) {
    if (i == net->root) continue;
    const NetNode &n = net->nodes[i];
    // Also skips artificial arcs, whose negative index lies below any valid begin.
    if (n.tree_arc < begin || n.tree_arc > end) continue;
    const NetArc &a = net->arcs[n.tree_arc];
    if (a.status != 1) continue;
    x[n.tree_arc - begin] = a.tail == &n ? n.tree_flow : -n.tree_flow;
  }
  charge(env, 2LL * (net->num_nodes + end - begin + 1));
  return 0;
}

int net_getpi(ZLVENV *env, const ZLVNET *net, double *pi, int32_t begin, int32_t end) {
  if (!net_hassolution(net)) return kNoSolution;
  for (int32_t i = begin; i <= end; ++i) pi[i - begin] = net->nodes[i].potential;
  if (end >= begin) charge(env, 2LL * (end - begin + 1));
  return 0;
}

int net_getslack(ZLVENV *env, const ZLVNET *net, double *slack, int32_t begin, int32_t end) {
  if (!net_hassolution(net)) return kNoSolution;
  for (int32_t i = begin; i <= end; ++i) {
    const NetNode &n = net->nodes[i];
    // Only a node on an artificial arc can have a slack; a node held by a real arc has none.
    slack[i - begin] = n.tree_arc < 0 ? n.tree_flow : 0.0;
  }
  if (end >= begin) charge(env, 2LL * (end - begin + 1));
  return 0;
}

int net_getdj(ZLVENV *env, const ZLVNET *net, double *dj, int32_t begin, int32_t end) {
  int s = api_check_env_lp(env, nullptr);
  if (s != 0) return s;
  if (!net_hassolution(net)) return kNoSolution;
  for (int32_t j = begin; j <= end; ++j) {
    const NetArc &a = net->arcs[j];
    // Reduced cost from the stored cost: with cost 4, tail potential 7 and head potential 2 the
    // result is 4 - 7 + 2 = -1.
    dj[j - begin] = a.cost - a.tail->potential + a.head->potential;
  }
  if (end >= begin) charge(env, 2LL * (end - begin + 1));
  return 0;
}

// The count itself is the return value, so status must be read to tell a true 0 from a network
// that has not been solved, which gives 1217.
int64_t net_getitcnt(ZLVENV *, const ZLVNET *net, int *status) {
  if (net->state > 1) {
    if (status != nullptr) *status = 0;
    return net->iterations;
  }
  if (status != nullptr) *status = 1217;
  return 0;
}

int64_t net_getphase1cnt(ZLVENV *, const ZLVNET *net, int *status) {
  if (net->state > 1) {
    if (status != nullptr) *status = 0;
    return net->phase1_iterations;
  }
  if (status != nullptr) *status = 1217;
  return 0;
}

// Each output pointer may be null to skip that part. The first failure stops the sequence, and the
// status code is written last, so it is set only when all requested parts succeeded.
int net_solution(ZLVENV *env, ZLVNET *net, int *status, double *obj, double *x, double *pi,
                 double *slack, double *dj) {
  if (!net_hassolution(net)) return kNoSolution;
  int s = 0;
  if (obj != nullptr) s = net_getobjval(env, net, obj);
  if (s == 0 && x != nullptr && net->num_arcs > 0) s = net_getx(env, net, x, 0, net->num_arcs - 1);
  if (s == 0 && dj != nullptr && net->num_arcs > 0) s = net_getdj(env, net, dj, 0, net->num_arcs - 1);
  if (s == 0 && pi != nullptr && net->num_nodes > 0) s = net_getpi(env, net, pi, 0, net->num_nodes - 1);
  if (s == 0 && slack != nullptr && net->num_nodes > 0)
    s = net_getslack(env, net, slack, 0, net->num_nodes - 1);
  if (s == 0 && status != nullptr) *status = net_getstat(env, net);
  return s;
}

// The checks run in a chain because the test for a solution reads the network and is allowed only
// once it is known to be valid. The violation is computed afresh, which also updates the cached
// objective values.
int net_getinfeas(ZLVENV *env, ZLVNET *net, double *infeas) {
  int s = 0;
  if (!env_ok(env)) s = 1002;
  else if (!network_isvalid(net)) s = 1009;
  else if (infeas == nullptr) s = 1004;
  else if (!net_hassolution(net)) s = kNoSolution;
  if (s != 0) {
    error_report(env_ok(env) ? env : nullptr, &s);
    return s;
  }
  net_updateobjvalues(net);
  *infeas = net->infeasibility_sum;
  return 0;
}

// Stores the statuses as given, one per arc and one per node, so both arrays must cover the full
// counts. Whether they form a proper basis is settled by net_checkbase, not here.
int net_copybase(ZLVENV *env, ZLVNET *net, const int32_t *arc_stat, const int32_t *node_stat) {
  for (int32_t j = 0; j < net->num_arcs; ++j) net->arcs[j].status = arc_stat[j];
  for (int32_t i = 0; i < net->num_nodes; ++i) net->nodes[i].status = node_stat[i];
  charge(env, 2LL * (net->num_arcs + net->num_nodes));
  // The old tree does not belong to the new statuses, so its root is forgotten.
  net->root = -1;
  net->state = NET_STATE_BASIS;
  return 0;
}

int net_getbase(ZLVENV *env, const ZLVNET *net, int32_t *arc_stat, int32_t *node_stat) {
  if (!net_hassolution(net)) return kNoSolution;
  if (arc_stat != nullptr) {
    for (int32_t j = 0; j < net->num_arcs; ++j) {
      const int32_t s = net->arcs[j].status;
      // Only 1, 2 and 3 pass through; status 4 and anything unknown are reported as 0.
      arc_stat[j] = s == 4 ? 0 : (s == 1 || s == 2 || s == 3) ? s : 0;
    }
  }
  if (node_stat != nullptr) {
    for (int32_t i = 0; i < net->num_nodes; ++i) node_stat[i] = net->nodes[i].status == 1 ? 1 : 0;
    // The root's own status may differ, but it counts as basic in the reported basis. The range
    // test covers the case of no root, stored as -1.
    if (net->root >= 0 && net->root < net->num_nodes) node_stat[net->root] = 1;
  }
  charge(env, 2LL * (net->num_arcs + net->num_nodes));
  return 0;
}

// Marks which of the first count nodes (key r) or arcs (any other key) have names matching the
// pattern. The returned array belongs to the caller, who must free it. Marks 0 1 0 1 give first 1
// and last 3; both stay -1 when nothing matches.
int32_t *net_matchnames(ZLVENV *env, const ZLVNET *net, char key, int32_t count,
                        const char *pattern, int32_t *first, int32_t *last, int *status) {
  *first = *last = -1;
  *status = 0;
  const int32_t limit = key == 'r' ? net->num_nodes : net->num_arcs;
  if (count < 0 || count > limit || pattern == nullptr) {
    *status = count < 0 ? 1001 : 1003;
    return nullptr;
  }
  // The extra element keeps the request above zero bytes when count is 0, so a null result can
  // only mean a lack of memory.
  auto *marks = static_cast<int32_t *>(
      zlvsys_malloc(alloc(env), sizeof(int32_t) * (static_cast<size_t>(count) + 1)));
  if (marks == nullptr) {
    *status = 1001;
    return nullptr;
  }
  for (int32_t k = 0; k < count; ++k) {
    const char *name = key == 'r' ? net_nodename_or_default(net, k) : net_arcname_or_default(net, k);
    marks[k] = name != nullptr && util_wildcard_match(name, pattern) ? 1 : 0;
    if (marks[k] != 0) {
      if (*first < 0) *first = k;
      *last = k;
    }
  }
  return marks;
}
