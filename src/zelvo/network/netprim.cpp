#include "zelvo/network/netprim.h"

#include <cmath>
#include <cstring>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/network/netprice.h"
#include "zelvo/network/network.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"

namespace {

constexpr double kBig = 1e17;
constexpr double kInf = 1e20;

int32_t iparam(ZLVENV *env, int id, int32_t fallback) {
  int32_t v = fallback;
  return zlvparams_get_int(env, id, &v) == 0 ? v : fallback;
}
int64_t lparam(ZLVENV *env, int id, int64_t fallback) {
  int64_t v = fallback;
  return zlvparams_get_long(env, id, &v) == 0 ? v : fallback;
}
double dparam(ZLVENV *env, int id, double fallback) {
  double v = fallback;
  return zlvparams_get_dbl(env, id, &v) == 0 ? v : fallback;
}

inline double reduced_cost(const NetArc &a) {
  return a.cost - a.tail->potential + a.head->potential;
}

inline double nonbasic_flow(const NetArc &a) {
  switch (a.status) {
    case 0: return a.lower;
    case 2:
    case 4: return a.upper;
    default: return 0.0;
  }
}

// Outcome of one ratio test.
struct Ratio {
  double theta;
  NetNode *leave;
  int side;  // -1 q side, +1 r side
  NetNode *q, *r, *apex;
  NetNode *rec_q, *rec_r;
};

struct Run {
  ZLVENV *env;
  ZLVNET *net;
  NetPricer *pricer;
  DetClock *clock;
  int64_t itlim;
  LegacyCallbackFunc callback;
  void *cb_handle;
  int error;  // code of the termination check that ends the run
  // Preorder of the tree as node indices, kept beside the child lists:
  // thread[k] follows k, rthread[k] precedes it (circular through the
  // root). A subtree is the run of descendants + 1 nodes from its top, so
  // its potentials are shifted without chasing the child lists; path and
  // segs are scratch of the re-hang.
  int32_t *thread;
  int32_t *rthread;
  int32_t *path;
  int32_t *path_desc;
  int32_t *segs;
  // Bounds of each node's real tree arc on its tree_flow (lower, upper for
  // the arc's tail; -upper, -lower for its head), two per node, so that the
  // ratio test's climb reads no arc record.
  double *tbounds;
};

void install_slack(ZLVENV *env, ZLVNET *net) {
  const double tol = net->feas_tol;
  for (int32_t i = 0; i < net->num_nodes; ++i) net->nodes[i].status = 1;
  net->root = 0;
  for (int32_t j = 0; j < net->num_arcs; ++j) {
    NetArc &a = net->arcs[j];
    if (std::fabs(a.lower - a.upper) < tol) a.status = 4;
    else if (a.lower > -kBig && (a.cost >= 0 || a.upper > kBig)) a.status = 0;
    else if (a.upper < kBig && (a.cost <= 0 || a.lower < -kBig)) a.status = 2;
    else a.status = 3;
  }
  net->state = NET_STATE_BASIS;
  detmt_charge(env, static_cast<uint64_t>(net->num_nodes) + static_cast<uint64_t>(net->num_arcs));
}

int32_t normalised_status(const NetArc &a) {
  const int32_t s = a.status;
  const bool up = a.upper < kInf, lo = a.lower > -kInf;
  if (a.lower == a.upper) return 4;
  switch (s) {
    case 0: return lo ? 0 : up ? 2 : 3;
    case 2: return up ? 2 : lo ? 0 : 3;
    case 3:
      if (up && lo && a.cost >= 0) return 0;
      if (up) return 2;
      if (lo) return 0;
      return 3;
    default:
      if (up && (!lo || a.cost < 0)) return 2;
      if (up) return 0;
      if (lo) return 0;
      return 3;
  }
}

// ---- tree build ----

int build_tree(ZLVENV *env, ZLVNET *net, int32_t *order) {
  const int32_t n = net->num_nodes;
  Allocator *a = env->allocator;
  const int32_t root = net->root;
  // Incidence lists of basic real arcs and basic artificial arcs.
  int32_t *deg = static_cast<int32_t *>(zlvsys_calloc(a, static_cast<size_t>(n) + 1, sizeof(int32_t)));
  if (deg == nullptr) return 1001;
  int64_t entries = 0;
  for (int32_t j = 0; j < net->num_arcs; ++j) {
    const NetArc &arc = net->arcs[j];
    if (arc.status != 1) continue;
    ++deg[net_node_index(net, arc.tail)];
    ++deg[net_node_index(net, arc.head)];
    entries += 2;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (i == root || net->nodes[i].status != 1) continue;
    ++deg[i];
    ++deg[root];
    entries += 2;
  }
  int32_t *start = deg;  // becomes running starts
  int32_t run = 0;
  for (int32_t i = 0; i <= n; ++i) {
    const int32_t d = i < n ? deg[i] : 0;
    start[i] = run;
    run += d;
  }
  // adjacency: (neighbour, arc code) pairs; arc code >= 0 real, else -(k+1).
  int32_t *adj = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * 2 * static_cast<size_t>(entries + 1)));
  int32_t *fill = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * (static_cast<size_t>(n) + 1)));
  if (adj == nullptr || fill == nullptr) {
    zlvsys_free(a, &deg);
    zlvsys_free(a, &adj);
    zlvsys_free(a, &fill);
    return 1001;
  }
  std::memcpy(fill, start, sizeof(int32_t) * static_cast<size_t>(n + 1));
  auto put = [&](int32_t u, int32_t v, int32_t code) {
    int32_t p = fill[u]++;
    adj[2 * p] = v;
    adj[2 * p + 1] = code;
  };
  for (int32_t j = 0; j < net->num_arcs; ++j) {
    const NetArc &arc = net->arcs[j];
    if (arc.status != 1) continue;
    const int32_t t = net_node_index(net, arc.tail), h = net_node_index(net, arc.head);
    put(t, h, j);
    put(h, t, j);
  }
  for (int32_t i = 0; i < n; ++i) {
    if (i == root || net->nodes[i].status != 1) continue;
    put(i, root, -(i + 1));
    put(root, i, -(i + 1));
  }
  NetNode *nodes = net->nodes;
  for (int32_t i = 0; i < n; ++i) {
    NetNode &nd = nodes[i];
    nd.parent = nd.first_child = nd.next_sibling = nd.prev_sibling = nullptr;
    nd.descendants = 0;
  }
  NetNode *rn = &nodes[root];
  rn->tree_arc = -(root + 1);
  // Depth-first search with an explicit stack (order doubles as the stack).
  int32_t visited = 0, top = 0;
  int32_t *stack = fill;  // reuse
  stack[top++] = root;
  int32_t *seen = order;
  while (top > 0) {
    const int32_t u = stack[--top];
    seen[visited++] = u;
    NetNode *un = &nodes[u];
    for (int32_t p = start[u]; p < start[u + 1]; ++p) {
      const int32_t v = adj[2 * p];
      NetNode *vn = &nodes[v];
      if (v == root || vn->parent != nullptr) continue;  // reached already
      vn->parent = un;
      vn->next_sibling = un->first_child;
      if (un->first_child != nullptr) un->first_child->prev_sibling = vn;
      un->first_child = vn;
      vn->tree_arc = adj[2 * p + 1];
      stack[top++] = v;
    }
  }
  detmt_charge(env, static_cast<uint64_t>(2 * entries + 2 * n));
  zlvsys_free(a, &deg);
  zlvsys_free(a, &adj);
  zlvsys_free(a, &fill);
  if (visited < n) return -1;
  for (int32_t k = n - 1; k > 0; --k) {
    NetNode *c = &nodes[order[k]];
    c->parent->descendants += c->descendants + 1;
  }
  return 0;
}

void tree_flows(ZLVENV *env, ZLVNET *net, const int32_t *order) {
  NetNode *nodes = net->nodes;
  for (int32_t i = 0; i < net->num_nodes; ++i) {
    nodes[i].tree_flow = nodes[i].supply;
    nodes[i].infeasible_mark = 0;
  }
  net->infeasible_marks = 0;
  for (int32_t j = 0; j < net->num_arcs; ++j) {
    const NetArc &a = net->arcs[j];
    if (a.status == 1) continue;
    const double f = nonbasic_flow(a);
    a.head->tree_flow += f;
    a.tail->tree_flow -= f;
  }
  for (int32_t k = net->num_nodes - 1; k > 0; --k) {
    NetNode *c = &nodes[order[k]];
    c->parent->tree_flow += c->tree_flow;
  }
  detmt_charge(env, static_cast<uint64_t>(2 * (net->num_nodes + net->num_arcs)));
}

// ---- potentials ----

// Phase-one potential of a node from its parent's; sets the mark when the
// tree arc is out of bounds (the mark of a real arc is never cleared here).
inline void phase1_potential(ZLVNET *net, NetNode *nd) {
  const double p = nd->parent->potential;
  const double t = nd->tree_flow;
  const double tol = net->feas_tol;
  if (nd->tree_arc < 0) {
    if (t > 0) {
      nd->potential = p + 1;
      nd->infeasible_mark = 1;
    } else if (t < 0) {
      nd->potential = p - 1;
      nd->infeasible_mark = 1;
    } else {
      nd->potential = p;
      nd->infeasible_mark = 0;
    }
    return;
  }
  const NetArc &a = net->arcs[nd->tree_arc];
  if (a.tail == nd) {
    double v = p + a.cost;
    if (t > a.upper + tol) {
      v += 1;
      nd->infeasible_mark = 1;
    } else if (t < a.lower - tol) {
      v -= 1;
      nd->infeasible_mark = 1;
    }
    nd->potential = v;
  } else {
    double v = p - a.cost;
    if (-t > a.upper + tol) {
      v -= 1;
      nd->infeasible_mark = 1;
    } else if (-t < a.lower - tol) {
      v += 1;
      nd->infeasible_mark = 1;
    }
    nd->potential = v;
  }
}

inline void phase2_potential(ZLVNET *net, NetNode *nd) {
  const double p = nd->parent->potential;
  if (nd->tree_arc < 0) {
    nd->potential = p;
    return;
  }
  const NetArc &a = net->arcs[nd->tree_arc];
  nd->potential = a.tail == nd ? p + a.cost : p - a.cost;
}

// Preorder walk from s over s's subtree and the subtrees of its later
// siblings.
template <class F>
uint64_t preorder_from(NetNode *s, F visit) {
  NetNode *stop = s->parent;
  NetNode *n = s;
  uint64_t count = 0;
  for (;;) {
    if (n->first_child != nullptr) {
      n = n->first_child;
    } else {
      while (n != stop && n->next_sibling == nullptr) n = n->parent;
      if (n == stop) break;
      n = n->next_sibling;
    }
    visit(n);
    ++count;
  }
  return count;
}

void phase1_potentials(Run &r, NetNode *s) {
  ZLVNET *net = r.net;
  net->infeasible_marks = 0;
  s->infeasible_mark = 0;
  if (s->parent == nullptr) s->potential = 0;
  else phase1_potential(net, s);
  net->infeasible_marks += s->infeasible_mark;
  const uint64_t c = preorder_from(s, [&](NetNode *n) {
    phase1_potential(net, n);
    net->infeasible_marks += n->infeasible_mark;
  });
  if (s->parent == nullptr) net->stats.sweeps += int64_t(c) + 1;
  else net->stats.recompute1 += int64_t(c) + 1;
  detclock_charge(r.clock, 2 * c + 2);
}

void phase2_potentials(Run &r) {
  ZLVNET *net = r.net;
  NetNode *root = &net->nodes[net->root];
  root->potential = 0;
  const uint64_t c = preorder_from(root, [&](NetNode *n) { phase2_potential(net, n); });
  net->stats.sweeps += int64_t(c) + 1;
  detclock_charge(r.clock, 2 * c + 2);
}

// ---- preorder thread ----

int thread_alloc(Run &r) {
  const size_t n = static_cast<size_t>(r.net->num_nodes > 0 ? r.net->num_nodes : 1);
  Allocator *a = r.env->allocator;
  r.thread = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * 8 * n));
  if (r.thread == nullptr) return 1001;
  r.rthread = r.thread + n;
  r.path = r.thread + 2 * n;
  r.path_desc = r.thread + 3 * n;
  r.segs = r.thread + 4 * n;  // four per path node
  r.tbounds = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * 2 * n));
  if (r.tbounds == nullptr) return 1001;
  return 0;
}

void thread_release(Run &r) {
  if (r.thread != nullptr) zlvsys_free(r.env->allocator, &r.thread);
  if (r.tbounds != nullptr) zlvsys_free(r.env->allocator, &r.tbounds);
  r.rthread = r.path = r.path_desc = r.segs = nullptr;
}

inline void set_tree_bounds(Run &r, const NetNode *n) {
  const int32_t k = net_node_index(r.net, n);
  double *b = r.tbounds + 2 * k;
  if (n->tree_arc < 0) {
    b[0] = b[1] = 0;
    return;
  }
  const NetArc &a = r.net->arcs[n->tree_arc];
  if (a.tail == n) {
    b[0] = a.lower;
    b[1] = a.upper;
  } else {
    b[0] = -a.upper;
    b[1] = -a.lower;
  }
}

// Threads the nodes in the preorder of the child lists.
void thread_build(Run &r) {
  ZLVNET *net = r.net;
  NetNode *root = &net->nodes[net->root];
  int32_t prev = net->root;
  preorder_from(root, [&](NetNode *n) {
    const int32_t k = net_node_index(net, n);
    r.thread[prev] = k;
    r.rthread[k] = prev;
    prev = k;
  });
  r.thread[prev] = net->root;
  r.rthread[net->root] = prev;
  for (int32_t k = 0; k < net->num_nodes; ++k) set_tree_bounds(r, &net->nodes[k]);
  detclock_charge(r.clock, 2 * static_cast<uint64_t>(net->num_nodes));
}

// The re-hang of L's subtree below y reverses the path x = v0, v1, ...,
// vk = L (old parents). thread_path records the path and its old
// descendant counts before the tree changes; thread_splice then re-threads
// the subtree. Its old preorder is vk A_k v(k-1) ... v1 A_1 v0 S0 B_1 ...
// B_k, where A_i and B_i are vi's other children's subtrees before and
// after v(i-1) and S0 is everything below v0; the new one is v0 v1 ... vk
// A_k B_k ... A_1 B_1 S0, and it follows y.
int32_t thread_path(Run &r, NetNode *x, NetNode *L) {
  ZLVNET *net = r.net;
  int32_t k = 0;
  for (NetNode *n = x;; n = n->parent) {
    r.path[k] = net_node_index(net, n);
    r.path_desc[k] = static_cast<int32_t>(n->descendants);
    if (n == L) break;
    ++k;
  }
  return k;
}

// One walk over the old order of the subtree finds the segments; it meets
// every node of the subtree but L once and adds delta to its potential.
// Returns the number of nodes below L.
uint64_t thread_splice(Run &r, int32_t k, NetNode *y, double delta) {
  ZLVNET *net = r.net;
  NetNode *nodes = net->nodes;
  int32_t *th = r.thread, *rth = r.rthread, *seg = r.segs;
  const int32_t *path = r.path, *pdesc = r.path_desc;
  // seg[4i], seg[4i+1]: first and last of A_i; seg[4i+2], seg[4i+3]: of
  // B_i (-1 when empty).
  int32_t cur = path[k];
  for (int32_t i = k; i > 0; --i) {
    const int32_t below = path[i - 1];
    int32_t nxt = th[cur];
    int32_t len = 0;
    seg[4 * i] = nxt != below ? nxt : -1;
    while (nxt != below) {
      cur = nxt;
      nodes[cur].potential += delta;
      nxt = th[cur];
      ++len;
    }
    seg[4 * i + 1] = len > 0 ? cur : -1;
    // B_i's length follows from the counts: vi's subtree is vi, A_i,
    // v(i-1)'s subtree and B_i.
    seg[4 * i + 2] = pdesc[i] - pdesc[i - 1] - 1 - len;
    cur = below;
    nodes[cur].potential += delta;
  }
  int32_t s0_first = -1, s0_last = -1;
  if (pdesc[0] > 0) {
    s0_first = th[cur];
    for (int32_t c = 0; c < pdesc[0]; ++c) {
      cur = th[cur];
      nodes[cur].potential += delta;
    }
    s0_last = cur;
  }
  for (int32_t i = 1; i <= k; ++i) {
    const int32_t blen = seg[4 * i + 2];
    if (blen <= 0) {
      seg[4 * i + 2] = seg[4 * i + 3] = -1;
      continue;
    }
    seg[4 * i + 2] = th[cur];
    for (int32_t c = 0; c < blen; ++c) {
      cur = th[cur];
      nodes[cur].potential += delta;
    }
    seg[4 * i + 3] = cur;
  }
  // cur is the last node of L's subtree: cut the subtree out, then splice
  // its new order in after y.
  const int32_t before = rth[path[k]], after = th[cur];
  th[before] = after;
  rth[after] = before;
  const int32_t yi = net_node_index(net, y);
  const int32_t ny = th[yi];
  int32_t tail = yi;
  auto append = [&](int32_t first, int32_t last) {
    th[tail] = first;
    rth[first] = tail;
    tail = last;
  };
  for (int32_t i = 0; i <= k; ++i) append(path[i], path[i]);
  for (int32_t i = k; i > 0; --i) {
    if (seg[4 * i] >= 0) append(seg[4 * i], seg[4 * i + 1]);
    if (seg[4 * i + 2] >= 0) append(seg[4 * i + 2], seg[4 * i + 3]);
  }
  if (s0_first >= 0) append(s0_first, s0_last);
  th[tail] = ny;
  rth[ny] = tail;
  detclock_charge(r.clock, 2 * static_cast<uint64_t>(pdesc[k]));
  return static_cast<uint64_t>(pdesc[k]);
}

// ---- feasibility ----

bool tree_feasible(ZLVNET *net) {
  const double tol = net->feas_tol;
  for (int32_t i = 0; i < net->num_nodes; ++i) {
    if (i == net->root) continue;
    const NetNode &n = net->nodes[i];
    if (n.tree_arc < 0) {
      if (!(std::fabs(n.tree_flow) < tol)) return false;
      continue;
    }
    const NetArc &a = net->arcs[n.tree_arc];
    const double f = a.tail == &n ? n.tree_flow : -n.tree_flow;
    if (f < a.lower - tol || f > a.upper + tol) return false;
  }
  return true;
}

void feasibility_check(Run &r) {
  ZLVNET *net = r.net;
  if (!net_hassolution(net)) return;
  net->state = tree_feasible(net) ? NET_STATE_PHASE2 : NET_STATE_PHASE1;
  detclock_charge(r.clock, 2 * static_cast<uint64_t>(net->num_nodes));
}

// ---- ratio test and pivot ----

// Room of a node's tree arc in the cycle's direction: on the q side the
// flow from the node to its parent grows towards the upper of its bounds
// on tree_flow, on the r side it shrinks towards the lower; a marked arc
// (out of bounds in phase one) has the two swapped.
inline double room(const Run &run, const NetNode *n, bool qside) {
  const double t = n->tree_flow;
  if (n->tree_arc < 0) return qside ? -t : t;
  const double *b = run.tbounds + 2 * net_node_index(run.net, n);
  const double bound = b[qside != (n->infeasible_mark != 0) ? 1 : 0];
  return qside ? bound - t : t - bound;
}

void ratio_test(Run &run, int32_t e, bool phase2, Ratio *out) {
  ZLVNET *net = run.net;
  const NetArc &a = net->arcs[e];
  const double tol = phase2 ? net->feas_tol : 1e-10;
  const double d = reduced_cost(a);
  const bool increase = a.status == 0 || (a.status == 3 && d < 0);
  Ratio r{};
  r.q = increase ? a.head : a.tail;
  r.r = increase ? a.tail : a.head;
  r.theta = a.upper - a.lower;
  r.leave = nullptr;
  r.side = 0;
  NetNode *wq = r.q, *wr = r.r;
  uint64_t steps = 0;
  auto examine = [&](NetNode *n, bool qside) {
    const double u = room(run, n, qside);
    if (n->tree_arc >= 0 && n->infeasible_mark && u >= -2e-10 && r.theta > u - 2e-10) {
      if (qside) r.rec_q = n;
      else r.rec_r = n;
    }
    const bool ok = qside ? u >= -tol : u > -tol;
    if (ok && r.theta > u + 1e-10) {
      r.theta = u;
      r.leave = n;
      r.side = qside ? -1 : 1;
      r.rec_q = r.rec_r = nullptr;
    }
  };
  while (wq != wr) {
    const bool qside = wq->descendants < wr->descendants;
    NetNode *&w = qside ? wq : wr;
    examine(w, qside);
    w = w->parent;
    ++steps;
  }
  r.apex = wq;
  net->stats.ratio_steps += int64_t(steps);
  detclock_charge(run.clock, 2 * steps);
  *out = r;
}

inline void unlink_child(NetNode *c) {
  NetNode *p = c->parent;
  if (c->prev_sibling != nullptr) c->prev_sibling->next_sibling = c->next_sibling;
  else if (p != nullptr) p->first_child = c->next_sibling;
  if (c->next_sibling != nullptr) c->next_sibling->prev_sibling = c->prev_sibling;
  c->prev_sibling = c->next_sibling = nullptr;
}

inline void link_child(NetNode *p, NetNode *c) {
  c->parent = p;
  c->prev_sibling = nullptr;
  c->next_sibling = p->first_child;
  if (p->first_child != nullptr) p->first_child->prev_sibling = c;
  p->first_child = c;
}

// Returns true when the step is unbounded.
bool pivot(Run &run, int32_t e, double v, bool phase2, const Ratio &r) {
  ZLVNET *net = run.net;
  NetArc &a = net->arcs[e];
  const double tol = net->feas_tol;
  NetRunStats &st = net->stats;
  if (a.lower + tol >= a.upper) {
    a.status = 4;
    ++st.flips;
    return false;
  }
  const double theta = r.theta;
  uint64_t work = 0;
  if (std::fabs(theta) >= 1e-13) {
    if (theta > 5e19) return true;
    for (NetNode *n = r.r; n != r.apex; n = n->parent, ++work) n->tree_flow -= theta;
    for (NetNode *n = r.q; n != r.apex; n = n->parent, ++work) n->tree_flow += theta;
    st.cycle_nodes += int64_t(work);
    if (r.leave == nullptr) {
      a.status = a.status == 0 ? 2 : 0;
      ++st.flips;
      detclock_charge(run.clock, 2 * work);
      return false;
    }
  } else if (r.leave != nullptr) {
    ++st.degenerate;
    if (phase2) ++st.degenerate2;
  }
  if (r.leave == nullptr) {
    if (a.status == 0) a.status = 2;
    else if (a.status == 2) a.status = 0;
    ++st.flips;
    return false;
  }
  ++st.pivots;
  if (phase2) ++st.pivots2;
  if (r.side < 0) ++st.qside_leaves;
  NetNode *L = r.leave;
  const bool art_leave = L->tree_arc < 0;
  const double d_e = reduced_cost(a);
  // Phase two: every potential of L's subtree moves by v * side. L's moves
  // here, the others' during the re-threading walk after the re-hang
  // (nothing in between reads them).
  if (phase2) L->potential += v * r.side;
  // L's tree arc leaves.
  if (L->tree_arc < 0) {
    net->nodes[-L->tree_arc - 1].status = 4;
  } else {
    NetArc &la = net->arcs[L->tree_arc];
    const double f = la.tail == L ? L->tree_flow : -L->tree_flow;
    if (std::fabs(f - la.upper) <= tol) la.status = la.upper - la.lower <= tol ? 4 : 2;
    else la.status = 0;
  }
  net->infeasible_marks -= L->infeasible_mark;
  // e enters.
  double flow;
  if (a.status == 2) flow = a.upper - theta;
  else if (a.status == 0) flow = a.lower + theta;
  else flow = d_e < 0 ? theta : -theta;
  a.status = 1;
  // Re-hang the subtree of L below the other end of e.
  NetNode *x = r.side > 0 ? r.r : r.q;
  NetNode *y = r.side > 0 ? r.q : r.r;
  const int32_t path_len = thread_path(run, x, L);
  const uint32_t moved = L->descendants + 1;
  const uint64_t work0 = work;
  for (NetNode *n = L->parent; n != r.apex; n = n->parent, ++work) n->descendants -= moved;
  for (NetNode *n = y; n != r.apex; n = n->parent, ++work) n->descendants += moved;
  st.path_nodes += int64_t(work - work0);
  const uint32_t desc_L = L->descendants;
  int32_t prev_arc = e;
  double prev_flow = a.tail == x ? flow : -flow;
  int32_t prev_mark = 0;
  uint32_t prev_desc_old = 0;
  double prev_lo = 0, prev_hi = 0;
  NetNode *new_parent = y;
  NetNode *n = x;
  bool first = true;
  for (;;) {
    NetNode *old_parent = n->parent;
    const int32_t o_arc = n->tree_arc;
    const double o_flow = n->tree_flow;
    const int32_t o_mark = n->infeasible_mark;
    const uint32_t o_desc = n->descendants;
    double *nb = run.tbounds + 2 * net_node_index(net, n);
    const double o_lo = nb[0], o_hi = nb[1];
    unlink_child(n);
    link_child(new_parent, n);
    n->tree_arc = prev_arc;
    n->tree_flow = first ? prev_flow : -prev_flow;
    n->infeasible_mark = prev_mark;
    n->descendants = first ? desc_L : desc_L - prev_desc_old - 1;
    // The node is the other end of the arc it takes over: its bounds on
    // tree_flow are the previous node's, negated.
    if (first) {
      set_tree_bounds(run, n);
    } else {
      nb[0] = -prev_hi;
      nb[1] = -prev_lo;
    }
    ++work;
    ++st.reversed;
    if (n == L) break;
    prev_arc = o_arc;
    prev_flow = o_flow;
    prev_mark = o_mark;
    prev_desc_old = o_desc;
    prev_lo = o_lo;
    prev_hi = o_hi;
    new_parent = n;
    n = old_parent;
    first = false;
  }
  detclock_charge(run.clock, 2 * work);
  int64_t shifted;
  if (phase2) {
    shifted = int64_t(thread_splice(run, path_len, y, v * r.side)) + 1;
    st.shift2 += shifted;
  } else {
    // Phase one: x's potential follows from its new parent, and every node
    // below x moves by the same change (the walk also meets x, so its value
    // is put back, and L, which the walk skips, is moved here).
    const double before = x->potential;
    phase1_potential(net, x);
    const double px = x->potential, change = px - before;
    shifted = int64_t(thread_splice(run, path_len, y, change)) + 1;
    x->potential = px;
    if (L != x) L->potential += change;
    st.shift1 += shifted;
  }
  if (shifted > st.max_shift) st.max_shift = shifted;
  if (art_leave) {
    ++st.art_leaves;
    st.art_shift += shifted;
  }
  const int64_t rest = int64_t(net->num_nodes) - shifted;
  st.small_side += shifted < rest ? shifted : rest;
  if (std::fabs(theta) < 1e-13) st.degen_shift += shifted;
  if (16 * shifted > int64_t(net->num_nodes)) st.big_shift += shifted;
  return false;
}

// ---- log and limits ----

void log_step(Run &r, bool phase2) {
  ZLVNET *net = r.net;
  ZLVENV *env = r.env;
  if (net->log_interval <= 0 || net->iterations % net->log_interval != 0) return;
  if (net->display == 0 && r.callback == nullptr) return;
  detmt_env_uncosted_enter(env);
  if (net->display != 0) {
    ZLVCHNL *ch = env_results_channel(env);
    if (++net->log_lines == 10) {
      zeit_print_elapsed(env, ch, "Elapsed time = ", &net->timer, -1, nullptr);
      net->log_lines = 0;
    }
    net_updateobjvalues(net);
    if (net->infeasibility_sum <= 0) net->infeasible_marks = 0;
    if (phase2) {
      message_printf(env, ch, "Iteration:%6lld   Objective         = %20.6f\n",
                     static_cast<long long>(net->iterations), net->objsense * net->objective);
    } else {
      const double shown = net->display == 1 ? net->objective : net->phase1_objective;
      message_printf(env, ch, "Iteration:%6lld   Infeasibility     = %20.6f (%g)\n",
                     static_cast<long long>(net->iterations), net->infeasibility_sum,
                     net->objsense * shown);
    }
    message_flush_channel(ch);
  }
  if (r.callback != nullptr) {
    if (net->display == 0) {
      net_updateobjvalues(net);
      if (net->infeasibility_sum <= 0) net->infeasible_marks = 0;
    }
    CallbackLock lock{};
    callback_lock(&lock, env);
    net->stop_flag = r.callback(env, net, 3, r.cb_handle);
    callback_unlock(&lock);
  }
  detmt_env_uncosted_leave(env);
}

// The stop tests at the start of a pass or after an iteration: true when
// the run stops (state set, or r.error set). After a phase-one pass only
// the limits are tested (with_flag false): a stop the callback asked for
// in the pass's last iteration is taken at the next test of the flag.
bool stopped(Run &r, bool phase2, bool with_flag = true) {
  ZLVNET *net = r.net;
  const int32_t base = phase2 ? 4 : 0;
  if (with_flag && net->stop_flag) {
    net->state = 5 + base;
    return true;
  }
  if (net->iterations >= r.itlim) {
    net->state = 3 + base;
    net->stop_flag = 1;
    return true;
  }
  const int t = callback_check_termination(r.env);
  if (t == 0) return false;
  net->stop_flag = 1;
  if (t == 11) net->state = 4 + base;
  else if (t == 25) net->state = phase2 ? 15 : 14;
  else if (t == 13) net->state = 5 + base;
  else r.error = t;
  return true;
}

void scale_costs(ZLVNET *net, double w) {
  for (int32_t j = 0; j < net->num_arcs; ++j) net->arcs[j].cost /= w;
}

void restore_costs(ZLVNET *net) {
  if (net->phase_weight == 1.0) return;
  for (int32_t j = 0; j < net->num_arcs; ++j) net->arcs[j].cost *= net->phase_weight;
  net->phase_weight = 1.0;
}

// Phase one; leaves state 6 on success.
void phase_one(Run &r) {
  ZLVNET *net = r.net;
  net->phase_weight = 1.0;
  NetNode *root = &net->nodes[net->root];
  for (;;) {
    if (stopped(r, false)) break;
    ++net->stats.passes;
    phase1_potentials(r, root);
    const int64_t pass_start = net->iterations;
    bool unbounded = false, stop = false;
    double v = 0;
    int32_t e = r.pricer->select(r.pricer, net, &v, r.clock);
    while (e >= 0) {
      Ratio rt;
      ratio_test(r, e, false, &rt);
      if (pivot(r, e, v, false, rt)) {
        net->state = NET_STATE_INFORUNBD;
        unbounded = true;
        break;
      }
      if (rt.rec_q != nullptr) phase1_potentials(r, rt.rec_q);
      if (rt.rec_r != nullptr) phase1_potentials(r, rt.rec_r);
      ++net->iterations;
      log_step(r, false);
      if (net->infeasible_marks == 0) break;
      if (stopped(r, false)) {
        stop = true;
        break;
      }
      e = r.pricer->select(r.pricer, net, &v, r.clock);
    }
    if (stop || r.error) break;
    if (stopped(r, false, false)) break;
    if (unbounded && net->phase_weight != 1.0 && net->infeasible_marks != 0) break;
    feasibility_check(r);
    if (net->state == NET_STATE_PHASE2) {
      if (net->infeasible_marks >= 1) {
        for (int32_t i = 0; i < net->num_nodes; ++i) net->nodes[i].infeasible_mark = 0;
        net->infeasible_marks = 0;
      }
      break;
    }
    if (net->phase_weight == 1.0) {
      double sum = 1.1;
      for (int32_t j = 0; j < net->num_arcs; ++j) sum += std::fabs(net->arcs[j].cost);
      double w = 2.0;
      while (w < sum && w < 1e300) w *= 2.0;
      net->phase_weight = w;
      scale_costs(net, w);
    } else if (net->iterations == pass_start) {
      net->state = NET_STATE_INFEASIBLE;
      break;
    }
  }
  net->phase1_iterations = net->iterations;
  restore_costs(net);
}

void phase_two(Run &r) {
  ZLVNET *net = r.net;
  net->opt_tol = dparam(r.env, ZLV_PARAM_NETEPOPT, 1e-6);
  r.pricer->set_tolerance(r.pricer, net->opt_tol);
  if (stopped(r, true)) return;
  phase2_potentials(r);
  double v = 0;
  int32_t e = r.pricer->select(r.pricer, net, &v, r.clock);
  while (e >= 0) {
    Ratio rt;
    ratio_test(r, e, true, &rt);
    if (pivot(r, e, v, true, rt)) {
      net->state = NET_STATE_UNBOUNDED;
      return;
    }
    ++net->iterations;
    log_step(r, true);
    if (stopped(r, true)) return;
    e = r.pricer->select(r.pricer, net, &v, r.clock);
  }
  feasibility_check(r);
  if (net->state != NET_STATE_PHASE1) net->state = NET_STATE_OPTIMAL;
}

void contradictory_warning(ZLVENV *env, ZLVNET *net, int32_t arc) {
  if (net->quiet) return;
  const char *name = net_arcname_or_default(net, arc);
  message_printf(env, env_warning_channel(env), "Warning:  Bounds on '%s' contradictory.\n",
                 name != nullptr ? name : "");
}

int run_simplex(ZLVENV *env, ZLVNET *net, const TimerRecord *caller) {
  net->stop_flag = 0;
  net->phase1_iterations = 0;
  net->iterations = 0;
  net->stats = NetRunStats{};
  zeit_timer_start(env, &net->timer);
  if (caller != nullptr && zeit_timer_is_valid(caller)) zeit_elapsed_since(env, &net->timer, caller);
  Run r{};
  r.env = env;
  r.net = net;
  r.pricer = net->pricing;
  r.clock = detmt_env_clock(env);
  r.itlim = lparam(env, ZLV_PARAM_NETITLIM, INT64_MAX);
  callback_getnetcallbackfunc(env, &r.callback, &r.cb_handle);
  int result = 0;
  auto finish = [&]() {
    thread_release(r);
    zeit_timer_stop(env, &net->timer);
    return result;
  };

  if (net->state >= 10 && net->state <= 13) return finish();
  if (net->num_nodes == 0) {
    // Nothing to route: the empty flow is optimal.
    net->root = -1;
    net->state = NET_STATE_OPTIMAL;
    net->objective = net->phase1_objective = net->objective_offset;
    net->infeasibility_sum = 0;
    return finish();
  }
  if (net->state == NET_STATE_NONE) install_slack(env, net);
  if (net->state == NET_STATE_BASIS) {
    int32_t contradictory = -1;
    for (int32_t j = net->num_arcs - 1; j >= 0; --j) {
      if (net->arcs[j].upper < net->arcs[j].lower - net->feas_tol) {
        contradictory = j;
        break;
      }
    }
    if (net_checkbase(net) != 0) install_slack(env, net);
    int32_t *order = static_cast<int32_t *>(
        zlvsys_malloc(env->allocator, sizeof(int32_t) * static_cast<size_t>(net->num_nodes)));
    if (order == nullptr) {
      result = 1001;
      return finish();
    }
    int b = build_tree(env, net, order);
    if (b < 0) {
      install_slack(env, net);
      b = build_tree(env, net, order);
    }
    if (b != 0) {
      zlvsys_free(env->allocator, &order);
      net->state = NET_STATE_BASIS;
      result = b > 0 ? b : 1001;
      return finish();
    }
    tree_flows(env, net, order);
    zlvsys_free(env->allocator, &order);
    NetNode *root = &net->nodes[net->root];
    if (std::fabs(root->tree_flow) > net->feas_tol || contradictory >= 0) {
      net->state = NET_STATE_INFEASIBLE;
      if (contradictory >= 0) contradictory_warning(env, net, contradictory);
      phase1_potentials(r, root);
      return finish();
    }
    net->state = NET_STATE_PHASE1;
  }
  // Iterations from the tree.
  feasibility_check(r);
  int s = r.pricer->init(env, r.pricer, net, net->opt_tol);
  if (s == 0) s = thread_alloc(r);
  if (s != 0) {
    result = s;
    return finish();
  }
  thread_build(r);
  net->log_lines = 0;
  const int32_t m = net->num_arcs;
  net->log_interval = m < 100 ? 10 : m < 1000 ? 100 : m < 10000 ? 1000 : m < 25000 ? 5000 : 10000;
  if (net->display != 0) {
    oddutil_print_iteration_log_header(env);
    log_step(r, net->state == NET_STATE_PHASE2);
  }
  for (;;) {
    if (net->state == NET_STATE_PHASE1) {
      phase_one(r);
      if (r.error != 0) {
        result = r.error;
        return finish();
      }
      if (net->state == NET_STATE_PHASE2) {
        phase_two(r);
        if (r.error != 0) {
          result = r.error;
          return finish();
        }
      }
    } else if (net->state == NET_STATE_PHASE2) {
      phase_two(r);
      if (r.error != 0) {
        result = r.error;
        return finish();
      }
    }
    if (net->feas_tol > 1e-10) net->feas_tol *= 0.1;
    if (net->state != NET_STATE_PHASE1) break;
  }
  if (net->display != 0) message_printf(env, env_results_channel(env), "\n");
  if (par_team_aborted(env)) result = 9034;
  return finish();
}

}  // namespace

int net_checkbase(ZLVNET *net) {
  if (net->state == NET_STATE_NONE && net->num_nodes == 0) return 1262;
  int32_t root = net->state == NET_STATE_NONE ? -1 : net->root;
  int64_t basics = 0;
  for (int32_t i = 0; i < net->num_nodes; ++i) {
    NetNode &n = net->nodes[i];
    if (n.status == 1 && root < 0) {
      root = i;
      n.status = 4;
      continue;
    }
    if (n.status != 1) n.status = 4;
    else if (i != root) ++basics;
  }
  if (root >= 0) ++basics;
  net->root = root;
  for (int32_t j = 0; j < net->num_arcs; ++j) {
    NetArc &a = net->arcs[j];
    if (a.status == 1) {
      ++basics;
      continue;
    }
    a.status = normalised_status(a);
  }
  if (root >= 0 && basics == net->num_nodes) {
    if (net->state == NET_STATE_NONE) net->state = NET_STATE_BASIS;
    return 0;
  }
  net->state = NET_STATE_NONE;
  return 1262;
}

int netprim_opt(ZLVENV *env, ZLVNET *net, const TimerRecord *caller_timer) {
  if (env == nullptr || env->self != env) return 1002;
  if (!network_isvalid(net)) return 1009;
  net->feas_tol = dparam(env, ZLV_PARAM_NETEPRHS, 1e-6);
  net->opt_tol = dparam(env, ZLV_PARAM_NETEPOPT, 1e-6);
  net->display = iparam(env, ZLV_PARAM_NETDISPLAY, 2);
  if (iparam(env, ZLV_PARAM_ADVIND, 1) == 0) net->state = NET_STATE_NONE;
  int s = 0;
  net->pricing = netprice_new(env, iparam(env, ZLV_PARAM_NETPPRIIND, 0), &s);
  if (net->pricing == nullptr) return s != 0 ? s : 1001;
  s = run_simplex(env, net, caller_timer);
  netprice_destroy(env, &net->pricing);
  return s;
}
