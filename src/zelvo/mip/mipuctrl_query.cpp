// Read-only queries of the legacy MIP callbacks on the callback data of
// the calling thread: open nodes, sets, indicator constraints, the node LP
// and its point, column data, the incumbent, bounds and the constraints of
// the search's proposed children.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipbbsos.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipbb_link.h"
#include "zelvo/mip/mipbbvar.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipuctrl_impl.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/advance.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// The stored int32 result of a 64-bit value: clamped, 1810 when it had to.
int put_int(void *result, int64_t v) {
  int32_t *out = static_cast<int32_t *>(result);
  if (v > INT32_MAX) {
    *out = INT32_MAX;
    return 1810;
  }
  if (v < INT32_MIN) {
    *out = INT32_MIN;
    return 1810;
  }
  *out = int32_t(v);
  return 0;
}
int put_long(void *result, int64_t v) {
  *static_cast<int64_t *>(result) = v;
  return 0;
}
int put_dbl(void *result, double v) {
  *static_cast<double *>(result) = v;
  return 0;
}

double sense_of(const ZLVLP *lp) {
  return lp != nullptr && lp->lpdata != nullptr && lp->lpdata->objsen < 0 ? -1.0 : 1.0;
}

// Numbering of the open nodes of the calling thread's view.
struct NodeView {
  int64_t held = 0;
  int64_t listed = 0;
  int64_t filed = 0;
  bool has_list = false;
  int64_t total() const { return held + listed + filed; }
};

NodeView view_of(const UctrlCall &c) {
  NodeView v;
  // The node callback holds the holder's nodes (the current one first);
  // elsewhere the node being processed.
  v.held = c.worker->held_flag != 0 && c.worker->held_node != nullptr ? mipbbusr_heldcount(c.worker) : 0;
  const MipNodeStore *s = c.state->nodestore;
  if (s != nullptr) {
    v.has_list = s->list != nullptr;
    v.listed = s->list != nullptr ? s->list->high_water : 0;
    v.filed = s->file_nodes;
  }
  return v;
}

// The node at an index of the view: 0 with *node (null for an empty list
// slot), 3504 for a node in a node file, 1200 past the end or without a
// list.
int node_at(const UctrlCall &c, const NodeView &v, int64_t index, MipNode **node) {
  *node = nullptr;
  if (index < 0 || index >= v.total()) return 1200;
  if (index < v.held) {
    *node = mipbbusr_heldnode(c.worker, int32_t(index));
    return 0;
  }
  index -= v.held;
  if (index < v.listed) {
    if (!v.has_list) return 1200;
    *node = c.state->nodestore->list->slots[index].node;
    return 0;
  }
  return 3504;
}

// One selector of a node (null: the empty view at index 0).
int answer(const UctrlCall &c, int context, const MipNode *n, int which, void *result) {
  if (which == 143) {
    if (context != kMipCbCutCandidate && context != kMipCbCutSeparate) return 1003;
    return put_int(result, c.run->marker);
  }
  if (n == nullptr) {
    switch (which) {
      case 204:
      case 209: return put_int(result, 0);
      case 220:
      case 222: return put_long(result, 0);
      default: return 1200;
    }
  }
  const double sense = sense_of(c.solved);
  switch (which) {
    case 201:
      return put_dbl(result, context == kMipCbNode ? std::fmax(n->estimate_base, 0.0) : c.run->suminf);
    case 202: return put_int(result, context == kMipCbNode ? n->ninf : c.run->ninf);
    case 203: return put_dbl(result, (n->lpobj + n->estimate) * sense);
    case 204: return put_int(result, n->depth);
    case 205: return put_dbl(result, n->lpobj * sense);
    case 206: {
      char *out = static_cast<char *>(result);
      if (n->kind == 'A') {
        *out = 'A';
      } else if (n->kind == 'D' || n->kind == 'U') {
        *out = '0';
      } else if (n->kind == 'L' || n->kind == 'R') {
        const auto *sos = static_cast<const SosData *>(c.run->sos);
        if (n->set_index >= 0 && sos != nullptr && n->set_index < sos->count) *out = sos->types[n->set_index];
      } else {
        *out = 'X';
      }
      return 0;
    }
    case 207: {
      int32_t col = n->kind == 'D' || n->kind == 'U' ? n->branch_var : -1;
      if (col >= 0 && c.mapped) {
        int s = 0;
        const int32_t o = preadv_getorigcolind(c.env, c.original, col, &s);
        if (s != 0 || o < 0) return 1006;
        col = o;
      }
      return put_int(result, col);
    }
    case 208: {
      int32_t set = n->kind == 'L' || n->kind == 'R' ? n->set_index : -1;
      if (set >= 0 && c.mapped && (set = preadv_sos_pre_to_orig(c.original, set)) < 0) return 1006;
      return put_int(result, set);
    }
    case 209: return put_int(result, n->seq);
    case 210:
      *static_cast<void **>(result) = n->data != nullptr ? n->data->user_handle : nullptr;
      return 0;
    case 220: return put_long(result, n->seq);
    case 211:
    case 221: return 1003;
    case 222: return put_long(result, n->depth);
    default: return 1003;
  }
}

bool in_search(int context) { return context >= 101 && context <= 119 && context != kMipCbDeleteNode; }
bool in_all(int context) { return context >= 101 && context <= 119; }
bool in_nonnode(int context) { return in_search(context) && context != kMipCbNode; }
bool in_cut(int context) {
  return context == kMipCbCutLoop || context == kMipCbCutLast || context == kMipCbCutCandidate ||
         context == kMipCbCutSeparate;
}
bool in_branch(int context) { return context == kMipCbBranch || context == kMipCbBranchNoSoln; }

// Column count of the model space of the call: a working copy's first
// columns are its problem's, the only ones the callbacks see.
int32_t space_cols(const UctrlCall &c) {
  const ZLVLP *p = c.model != nullptr ? c.model : c.mapped ? c.original : c.solved;
  return p != nullptr && p->lpdata != nullptr ? p->lpdata->cols : 0;
}

int range(const UctrlCall &c, const char *routine, int32_t begin, int32_t end) {
  if (end < begin) return 0;
  return api_check_range(c.env, routine, begin, end, 0, space_cols(c)) ? 0 : 1200;
}

// A problem solution the node LP can give values of.
bool usable(const ZLVLP *lp) { return lp != nullptr && ouris_has_solution(lp) != 0; }

// The LP point of the node into the worker's node-solution array. A
// point the worker holds off the LP's (the continuous relaxation's optimum
// a cone search hands back) is the node's point, as the point query gives
// it, and stays there for the search.
int load_node_x(UctrlCall &c) {
  if (c.worker->x_off_lp != 0) return 0;
  const int32_t n = c.node_lp->lpdata->cols;
  if (c.worker->x == nullptr) return 1004;
  if (n > c.worker->ncols) return 1207;
  return n > 0 ? solution_getx(c.env, c.node_lp, c.worker->x, 0, n - 1) : 0;
}

// Bounds of a problem column in unscaled units.
double unscaled_bound(const ZLVLP *p, int32_t j, bool lower) {
  const LpData *d = p->lpdata;
  double v = lower ? d->lb[j] : d->ub[j];
  if (ouris_is_scaled(p) && d->act_colscale != nullptr && v > -1e20 && v < 1e20) v /= d->act_colscale[j];
  return v;
}

}  // namespace

// ---- Shared checks -------------------------------------------------------------

int mipuctrl_records(ZLVENV *env, void *cbdata, UctrlCall *c, bool need_node_lp) {
  *c = UctrlCall{};
  c->env = env;
  auto *run = static_cast<MipRunContext *>(cbdata);
  if (run == nullptr || run->state == nullptr || run->problem_data == nullptr) return 3003;
  c->run = run;
  c->state = run->state;
  c->mip = static_cast<MipData *>(run->problem_data);
  c->worker = c->mip->worker;
  c->node_lp = run->lp;
  c->solved = run->solved != nullptr ? run->solved : run->lp;
  c->original = run->original;
  c->model = run->model;
  if (c->worker == nullptr) return 3003;
  if (need_node_lp && (c->node_lp == nullptr || c->node_lp->lpdata == nullptr)) return 3003;
  if (c->solved == nullptr || c->solved->lpdata == nullptr) return 3003;
  return 0;
}

int mipuctrl_space(ZLVENV *env, UctrlCall *c) {
  c->mapped = false;
  // A working copy's reduced problem has no presolve state in the
  // application's problem to crush through: its callbacks always see the
  // problem's columns.
  if (zlvparams_int_or(env, ZLV_PARAM_MIPCBREDLP, 1) != 0 && c->model == nullptr) return 0;
  // The original problem must carry its MIP data, also when the search
  // runs on it directly.
  if (c->original == nullptr || c->original->lpdata == nullptr || c->original->mipdata == nullptr) return 1006;
  if (c->original == c->solved) return 0;
  if (!ouris_has_presolve_state(c->original)) return 1006;
  c->mapped = true;
  return 0;
}

namespace {

// The opening every column and set query shares: the context, the search
// records, an output to write, the model space and, when a routine is
// named, the column range checked against that space.
int open_query(ZLVENV *env, void *cbdata, bool context_ok, bool need_node_lp, bool has_output, UctrlCall *c,
               const char *routine = nullptr, int32_t begin = 0, int32_t end = -1) {
  if (!context_ok) return 1003;
  int s = mipuctrl_records(env, cbdata, c, need_node_lp);
  if (s != 0) return s;
  if (!has_output) return 1004;
  if ((s = mipuctrl_space(env, c)) != 0) return s;
  return routine != nullptr ? range(*c, routine, begin, end) : 0;
}

}  // namespace

// ---- Node information ------------------------------------------------------------

int mipuctrl_getnodeinfo(ZLVENV *env, void *cbdata, int context, int64_t index, int which, void *result) {
  if (!in_search(context)) return 1003;
  UctrlCall c;
  int s = mipuctrl_records(env, cbdata, &c, false);
  if (s != 0) return s;
  if (result == nullptr) return 1004;
  if (index != 0 && context != kMipCbNode) return 1003;
  if (which == 207 || which == 208) {
    if ((s = mipuctrl_space(env, &c)) != 0) return s;
  }
  DetUncostedScope untimed(env);
  if (index < 0) return which == 211 ? put_int(result, index) : which == 221 ? put_long(result, index) : 1200;
  const NodeView v = view_of(c);
  if (index >= v.total()) {
    if (which == 211) return put_int(result, index);
    if (which == 221) return put_long(result, index);
    if (index != 0) return 1200;
    return answer(c, context, nullptr, which, result);
  }
  MipNode *n = nullptr;
  if ((s = node_at(c, v, index, &n)) != 0) return s;
  if (n == nullptr) return 1003;
  return answer(c, context, n, which, result);
}

int mipuctrl_getseqinfo(ZLVENV *env, void *cbdata, int context, int64_t seq, int which, void *result) {
  if (!in_search(context)) return 1003;
  UctrlCall c;
  int s = mipuctrl_records(env, cbdata, &c, false);
  if (s != 0) return s;
  if (result == nullptr) return 1004;
  if (which == 207 || which == 208) {
    if ((s = mipuctrl_space(env, &c)) != 0) return s;
  }
  DetUncostedScope untimed(env);
  const NodeView v = view_of(c);
  if (seq == 0 && v.total() == 0) {
    switch (which) {
      case 220:
      case 221:
      case 222: return put_long(result, 0);
      case 204:
      case 209:
      case 211: return put_int(result, 0);
      default: break;
    }
  }
  for (int64_t k = 0; k < c.state->stats.open_nodes; ++k) {
    MipNode *n = nullptr;
    if ((s = node_at(c, v, k, &n)) != 0) return s;
    if (n == nullptr) return 0;  // an empty slot ends the scan
    if (n->seq != seq) continue;
    switch (which) {
      case 220: return put_long(result, seq);
      case 209: return put_int(result, seq);
      case 221: return put_long(result, k);
      case 211: return put_int(result, k);
      default:
        if (k != 0 && context != kMipCbNode) return 1003;
        return answer(c, context, n, which, result);
    }
  }
  return 1200;
}

// ---- Sets and indicator constraints ------------------------------------------------

int mipuctrl_getsosinfo(ZLVENV *env, void *cbdata, int context, int32_t set, int32_t member, int which,
                        void *result) {
  UctrlCall c;
  int s = open_query(env, cbdata, in_nonnode(context), false, result != nullptr, &c);
  if (s != 0) return s;
  // In the model's space the sets are the original problem's; the one the
  // search holds of a set is found through the presolve's set map.
  const auto *searched = static_cast<const SosData *>(c.run->sos);
  if (c.mapped && c.original->lpdata->ctype == nullptr) return 1006;
  const SosData *sos = c.mapped ? c.original->lpdata->sos : searched;
  const int32_t count = sos != nullptr ? sos->count : 0;
  if (which == 247) return put_int(result, count);
  if (set < 0 || set >= count) return 1200;
  const int64_t b = sos->begins[set], e = sos->begins[set + 1];
  switch (which) {
    case 240: *static_cast<char *>(result) = sos->types[set]; return 0;
    case 241: return put_int(result, e - b);
    case 242: {
      int32_t k = set;
      if (c.mapped) {
        k = preadv_sos_map_get(c.original, set);
        // A set presolve removed holds at every point of the search.
        if (k < 0 || searched == nullptr || k >= searched->count) return put_int(result, 1);
      }
      if (c.node_lp == nullptr || !usable(c.node_lp)) return 1217;
      DetUncostedScope untimed(env);
      if ((s = load_node_x(c)) != 0) return s;
      double measure = 0.0;
      const int32_t bad = mipbbsos_setinfeas(c.node_lp, searched, k, c.worker->x, 1, &measure, c.worker->int_tol);
      return put_int(result, bad != 0 ? 0 : 1);
    }
    case 244:
    case 246:
      if (member < 0 || member >= e - b) return 1200;
      if (which == 244) return put_int(result, sos->members[b + member]);
      return put_dbl(result, sos->weights[b + member]);
    default: return 1003;
  }
}

int mipuctrl_getindicatorinfo(ZLVENV *env, void *cbdata, int context, int32_t index, int which, void *result) {
  UctrlCall c;
  int s = open_query(env, cbdata, in_nonnode(context), false, result != nullptr, &c);
  if (s != 0) return s;
  const IndicatorSet *set = c.solved->lpdata->indset;
  const int32_t count = set != nullptr ? set->count : 0;
  if (which == 260) return put_int(result, count);
  if (index < 0 || index >= count) return 1200;
  const int32_t state = set->state[index];
  const int sign = state == 1 ? 1 : state == -1 ? -1 : 0;
  auto map_col = [&](int32_t j) -> int32_t {
    if (!c.mapped) return j;
    int st = 0;
    const int32_t o = preadv_getorigcolind(env, c.original, j, &st);
    return st == 0 && o >= 0 ? o : -1;
  };
  switch (which) {
    case 261: return put_int(result, map_col(set->indcol[index]));
    case 262: return put_int(result, map_col(set->lincol[index]));
    case 263: *static_cast<char *>(result) = set->sense[index]; return 0;
    case 264: return put_int(result, sign > 0 ? 0 : 1);
    case 265: return put_dbl(result, set->rhs[index]);
    case 266: {
      if (c.node_lp == nullptr || !usable(c.node_lp)) return 1217;
      DetUncostedScope untimed(env);
      if ((s = load_node_x(c)) != 0) return s;
      const double *x = c.worker->x;
      const double active = sign > 0 ? 1.0 : 0.0;
      const bool settled = set->settled != nullptr && set->settled[index] != 0;
      if (settled || sign == 0 || x[set->indcol[index]] != active) return put_int(result, 1);
      const double r = set->rhs[index];
      const double t = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
      const double v = x[set->lincol[index]];
      const char sense = set->sense[index];
      bool ok = true;
      if ((sense == 'L' || sense == 'E') && v > r + t) ok = false;
      if ((sense == 'G' || sense == 'E') && v < r - t) ok = false;
      return put_int(result, ok ? 1 : 0);
    }
    default: return 1003;
  }
}

// ---- Problems and the node point -------------------------------------------------

int mipuctrl_getnodelp(ZLVENV *env, void *cbdata, int context, ZLVLP **out) {
  if (out != nullptr) *out = nullptr;
  if (!in_nonnode(context)) return 1003;
  UctrlCall c;
  int s = mipuctrl_records(env, cbdata, &c, true);
  if (s != 0) return s;
  if (out == nullptr) return 1004;
  *out = c.node_lp;
  return 0;
}

int mipuctrl_getlp(ZLVENV *env, void *cbdata, int context, ZLVLP **out) {
  if (!in_all(context)) return 1003;
  auto *run = static_cast<MipRunContext *>(cbdata);
  if (run == nullptr || run->env == nullptr) return 3003;
  if (out == nullptr) return 1004;
  ZLVLP *solved = run->solved != nullptr ? run->solved : run->lp;
  *out = solved;
  if (run->model != nullptr) {
    // The callbacks of a working copy see the application's problem.
    *out = run->model;
    return 0;
  }
  if (zlvparams_int_or(env, ZLV_PARAM_MIPCBREDLP, 1) != 0) return 0;
  if (run->original == nullptr) return 1006;
  if (run->original != solved && run->original->mipdata != nullptr) *out = run->original;
  return 0;
}

int mipuctrl_getnodex(ZLVENV *env, void *cbdata, int context, double *x, int32_t begin, int32_t end) {
  UctrlCall c;
  int s = open_query(env, cbdata, in_search(context), true, x != nullptr, &c, "ZLVgetcallbacknodex", begin, end);
  if (s != 0) return s;
  if (c.run->cand_x != nullptr) {
    // A candidate shown in place of the node LP's point.
    DetUncostedScope untimed(env);
    if (!c.mapped) {
      if (end >= begin) std::memcpy(x, c.run->cand_x + begin, sizeof(double) * size_t(end - begin + 1));
      return 0;
    }
    const int32_t m = c.original->lpdata->cols;
    std::vector<double> u(size_t(m > 0 ? m : 1));
    if ((s = preadv_uncrushx(env, c.original, u.data(), c.run->cand_x, m)) != 0) return s;
    if (end >= begin) std::memcpy(x, u.data() + begin, sizeof(double) * size_t(end - begin + 1));
    return 0;
  }
  if (!usable(c.node_lp)) return 1217;
  DetUncostedScope untimed(env);
  const int32_t n = c.node_lp->lpdata->cols;
  if (c.worker->x == nullptr) return 1004;
  if (n > c.worker->ncols) return 1207;
  double *w = c.worker->x;
  // An unbounded node LP gives its ray, scaled so that its largest entry
  // is 1e20 in magnitude; any other LP gives its point. A point the worker
  // holds off the LP's (the continuous relaxation's optimum a cone search
  // hands back for the node) is the node's point and is given as it is.
  const bool held = c.worker->x_off_lp != 0;
  s = held ? 1254 : advance_getray(env, c.node_lp, w);
  const bool ray = s == 0;
  if (s == 1254) {
    if ((s = load_node_x(c)) != 0) return s;
    s = 0;
  } else if (s != 0) {
    // A failed ray query left no ray in the array: its error is returned
    // rather than the array shown as a ray.
    return s;
  }
  auto scale_ray = [](double *v, int32_t len) {
    double big = 0.0;
    for (int32_t j = 0; j < len; ++j) big = std::fmax(big, std::fabs(v[j]));
    const double f = big > 0.0 ? std::fmin(1e75, 1e20 / big) : 1e75;
    if (big > 0.0)
      for (int32_t j = 0; j < len; ++j) v[j] *= f;
  };
  if (!c.mapped) {
    if (ray) scale_ray(w, n);
    if (end >= begin) std::memcpy(x, w + begin, sizeof(double) * size_t(end - begin + 1));
    return 0;
  }
  // Original space: the point uncrushed; a ray as the difference of the
  // uncrushed 2r and r (the uncrush is affine), scaled over all original
  // columns.
  const int32_t m = c.original->lpdata->cols;
  std::vector<double> u(size_t(m > 0 ? m : 1)), u2;
  if ((s = preadv_uncrushx(env, c.original, u.data(), w, m)) != 0) return s;
  if (ray) {
    for (int32_t j = 0; j < n; ++j) w[j] *= 2.0;
    u2.assign(u.size(), 0.0);
    s = preadv_uncrushx(env, c.original, u2.data(), w, m);
    for (int32_t j = 0; j < n; ++j) w[j] *= 0.5;
    if (s != 0) return s;
    for (int32_t j = 0; j < m; ++j) u[size_t(j)] = u2[size_t(j)] - u[size_t(j)];
    scale_ray(u.data(), m);
  }
  if (end >= begin) std::memcpy(x, u.data() + begin, sizeof(double) * size_t(end - begin + 1));
  return 0;
}

int mipuctrl_getnodeobjval(ZLVENV *env, void *cbdata, int context, double *value) {
  if (!in_search(context)) return 1003;
  UctrlCall c;
  int s = mipuctrl_records(env, cbdata, &c, true);
  if (s != 0) return s;
  if (value == nullptr) return 1004;
  if (c.run->cand_x != nullptr) {
    *value = c.run->cand_obj;
    return 0;
  }
  if (!usable(c.node_lp)) return 1217;
  // The objective of a point the worker holds off the LP's (see
  // load_node_x) is the worker's node objective, in minimisation form.
  if (c.worker->x_off_lp != 0) {
    *value = sense_of(c.solved) * c.worker->node_obj;
    return 0;
  }
  return solution_getobjval(env, c.node_lp, value);
}

int mipuctrl_getnodestat(ZLVENV *env, void *cbdata, int context, int *status) {
  if (!in_cut(context)) return 1003;
  UctrlCall c;
  int s = mipuctrl_records(env, cbdata, &c, true);
  if (s != 0) return s;
  if (status == nullptr) return 1004;
  int method = 0;
  s = solution_solninfo(env, c.node_lp, &method, nullptr, nullptr, nullptr);
  *status = (method == 1 || method == 2) && c.node_lp->solstat == 2 ? 2 : 1;
  return s;
}

// ---- Column data -----------------------------------------------------------------

int mipuctrl_getctype(ZLVENV *env, void *cbdata, int context, char *types, int32_t begin, int32_t end) {
  UctrlCall c;
  int s = open_query(env, cbdata, in_all(context), false, types != nullptr, &c);
  if (s != 0) return s;
  // A working copy's callbacks see the model's own types (its
  // semi-continuous columns among them).
  return mipquery_getctype(env, c.model != nullptr ? c.model : c.mapped ? c.original : c.solved, types, begin, end);
}

int mipuctrl_getorder(ZLVENV *env, void *cbdata, int context, int32_t *priority, int32_t *direction,
                      int32_t begin, int32_t end) {
  UctrlCall c;
  int s = open_query(env, cbdata, in_all(context), false, !(priority == nullptr && direction == nullptr), &c,
                     "ZLVgetcallbackorder", begin, end);
  if (s != 0) return s;
  if (end < begin) return 0;
  const int32_t *crush = nullptr;
  if (c.mapped && (s = preadv_crush_map(env, c.original, &crush)) != 0) return s;
  const int32_t n = end - begin + 1;
  if (priority != nullptr) std::memset(priority, 0, sizeof(int32_t) * size_t(n));
  if (direction != nullptr) std::memset(direction, 0, sizeof(int32_t) * size_t(n));
  const PriorityOrder *o = c.solved->mipdata != nullptr ? c.solved->mipdata->order : nullptr;
  if (o == nullptr || o->count <= 0 || o->indices == nullptr) return 0;
  DetUncostedScope untimed(env);
  const int32_t ncols = c.solved->lpdata->cols;
  if (!c.mapped) {
    // One pass over the order's entries.
    for (int32_t k = 0; k < o->count; ++k) {
      const int32_t j = o->indices[k];
      if (j < begin || j > end) continue;
      if (priority != nullptr && o->priority != nullptr) priority[j - begin] = o->priority[k];
      if (direction != nullptr && o->direction != nullptr) direction[j - begin] = o->direction[k];
    }
    return 0;
  }
  // Original columns read through the column map.
  for (int32_t j = begin; j <= end; ++j) {
    const int32_t p = crush != nullptr ? crush[j] : -1;
    if (p < 0 || p >= ncols) continue;
    for (int32_t k = 0; k < o->count; ++k) {
      if (o->indices[k] != p) continue;
      if (priority != nullptr && o->priority != nullptr) priority[j - begin] = o->priority[k];
      if (direction != nullptr && o->direction != nullptr) direction[j - begin] = o->direction[k];
      break;
    }
  }
  return 0;
}

int mipuctrl_getpseudocosts(ZLVENV *env, void *cbdata, int context, double *up, double *down, int32_t begin,
                            int32_t end) {
  UctrlCall c;
  int s = open_query(env, cbdata, in_all(context), false, !(up == nullptr && down == nullptr), &c,
                     "ZLVgetcallbackpseudocosts", begin, end);
  if (s != 0) return s;
  const int32_t *crush = nullptr;
  if (c.mapped && end >= begin && (s = preadv_crush_map(env, c.original, &crush)) != 0) return s;
  auto *pc = static_cast<MipPseudoCosts *>(c.state->pseudocosts);
  for (int32_t j = begin; j <= end; ++j) {
    const int32_t p = c.mapped ? (crush != nullptr ? crush[j] : -1) : j;
    const bool have = pc != nullptr && p >= 0;
    if (up != nullptr) up[j - begin] = have ? mipbbvar_pcost_estimate(env, pc, p, 1.0) : 0.0;
    if (down != nullptr) down[j - begin] = have ? mipbbvar_pcost_estimate(env, pc, p, -1.0) : 0.0;
  }
  return 0;
}

// ---- Incumbent ---------------------------------------------------------------------

int mipuctrl_getincumbent(ZLVENV *env, void *cbdata, int context, double *x, int32_t begin, int32_t end) {
  int s = api_check_env_lp(env, nullptr);
  if (s != 0 && s != 1804) return s;
  if (!in_all(context)) return 1003;
  auto *run = static_cast<MipRunContext *>(cbdata);
  ZLVLP *solved = run != nullptr ? (run->solved != nullptr ? run->solved : run->lp) : nullptr;
  if (run == nullptr || run->env == nullptr || run->problem_data == nullptr || solved == nullptr ||
      solved->lpdata == nullptr || run->state == nullptr)
    return 3003;
  if (x == nullptr) return 1004;
  // The values are those of the application's problem.
  ZLVLP *user = run->original != nullptr && run->original->lpdata != nullptr ? run->original : solved;
  // A working copy's values are read in its space; the problem's columns
  // come first and are the only ones shown.
  const int32_t n = run->model != nullptr && run->model->lpdata != nullptr ? run->model->lpdata->cols
                                                                           : user->lpdata->cols;
  if (end >= begin && !api_check_range(env, "ZLVgetcallbackincumbent", begin, end, 0, n)) return 1200;
  MipIncumbentStore *store = run->state->incumbent;
  if (store == nullptr || !mipincum_has_solution(store)) return 1217;
  if (run->scratch == nullptr) {
    DetUncostedScope untimed(env);
    const int32_t len = std::max(n, std::max(store->ncols_original, solved->lpdata->cols));
    auto *cache = static_cast<double *>(zlvsys_calloc(env->allocator, size_t(len > 0 ? len : 1), sizeof(double)));
    if (cache == nullptr) return 1001;
    s = user == solved ? mipincum_read_x(env, store, cache) : mipincum_read_x_original(env, store, cache);
    if (s != 0) {
      zlvsys_free(env->allocator, &cache);
      return s;
    }
    run->scratch = cache;
    run->scratch_count = len;
  }
  if (end >= begin)
    std::memcpy(x, static_cast<const double *>(run->scratch) + begin, sizeof(double) * size_t(end - begin + 1));
  return 0;
}

// ---- Integer feasibility and bounds -----------------------------------------------

int mipuctrl_getnodeintfeas(ZLVENV *env, void *cbdata, int context, int32_t *feas, int32_t begin, int32_t end) {
  UctrlCall c;
  int s = open_query(env, cbdata, in_search(context), true, feas != nullptr, &c,
                     "ZLVgetcallbacknodeintfeas", begin, end);
  if (s != 0) return s;
  if (!usable(c.node_lp)) return 1217;
  DetUncostedScope untimed(env);
  if ((s = load_node_x(c)) != 0) return s;
  const int32_t *crush = nullptr;
  if (c.mapped && end >= begin && (s = preadv_crush_map(env, c.original, &crush)) != 0) return s;
  const ZLVLP *model = c.mapped ? c.original : c.solved;
  const char *ctype = model->lpdata->ctype;
  const bool by_bound = c.mapped || ouris_is_scaled(c.node_lp);
  const double e = c.worker->int_tol;
  for (int32_t j = begin; j <= end; ++j) {
    const char t = ctype != nullptr ? ctype[j] : 'C';
    int32_t r = 0;
    const int32_t p = c.mapped ? (crush != nullptr ? crush[j] : -1) : j;
    if (t == 'C') {
      r = 0;
    } else if (p < 0) {
      r = 2;
    } else {
      const double v = c.worker->x[p];
      r = v - std::floor(v + e) <= e ? 0 : 1;
      if (r == 1 && by_bound && p < c.node_lp->lpdata->cols) {
        const double lb = unscaled_bound(c.node_lp, p, true), ub = unscaled_bound(c.node_lp, p, false);
        if (ub - lb < 1e-10) r = lb - std::floor(lb + e) < e ? 0 : 1;
      }
    }
    feas[j - begin] = r;
  }
  return 0;
}

namespace {

// Fixed values of the columns presolve removed from `original`, indexed by
// original column (1e75 where none), in *owned.
int fixed_values_of(ZLVENV *env, ZLVLP *original, double **owned) {
  // The values cover the presolve's working columns, which may outnumber
  // the original problem's.
  const PresolveState *ps = original->presolve;
  const int32_t len = std::max(original->lpdata->cols, ps != nullptr ? ps->ncols : 0);
  *owned = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(len > 0 ? len : 1)));
  if (*owned == nullptr) return 1001;
  std::fill(*owned, *owned + len, 1e75);
  const int s = preadv_fixed_values(env, original, *owned);
  if (s != 0) zlvsys_free(env->allocator, owned);
  return s;
}

// The node bounds of columns begin..end of the model space (the original
// problem's when mapped): the node LP's, integer columns rounded, within
// what node presolve cached for node `node` (-1: none), else within the
// global bounds (the node domain query). Through the presolve a removed
// column takes its fixed value, else its original bound tightened by the
// worker's original-space bound changes (branching placed them there).
// The domain query's status, 1001, or a presolve map's status.
int node_bounds(ZLVENV *env, bool mapped, ZLVLP *original, ZLVLP *solved, MipWorkerContext *w,
                MipSearchState *state, ZLVLP *node_lp, const char *ctype, int64_t node, int32_t begin, int32_t end,
                double *out, bool lower) {
  if (end < begin) return 0;
  DetUncostedScope untimed(env);
  const int32_t *crush = nullptr;
  int s = 0;
  if (mapped && (s = preadv_crush_map(env, original, &crush)) != 0) return s;
  double *fixed = nullptr;
  if (mapped && (s = fixed_values_of(env, original, &fixed)) != 0) return s;
  const int32_t solved_cols = solved->lpdata->cols;
  // Read only for the columns asked for: the range itself in the solved
  // space, every node LP column when the range maps through presolve.
  std::vector<double> nodeb;
  const int32_t nodecols = std::min(node_lp->lpdata->cols, solved_cols);
  const int32_t lo = mapped ? 0 : begin;
  const int32_t hi = mapped ? nodecols - 1 : std::min(end, nodecols - 1);
  if (hi >= lo) {
    nodeb.assign(size_t(hi - lo + 1), 0.0);
    if (state == nullptr || state->glb == nullptr || state->gub == nullptr)
      // Without the search's global bounds (a callback context made
      // outside a search) there is no box to bound the node LP: its
      // bounds stand.
      s = lower ? query_getlb(env, node_lp, nodeb.data(), lo, hi) : query_getub(env, node_lp, nodeb.data(), lo, hi);
    else
      s = mipbb_link->mipminip_get_node_bounds(env, state, node_lp, w, ctype, node, lower ? nodeb.data() : nullptr,
                                               lower ? nullptr : nodeb.data(), nullptr, lo, hi, nullptr);
    if (s != 0) {
      zlvsys_free(env->allocator, &fixed);
      return s;
    }
  }
  for (int32_t j = begin; j <= end; ++j) {
    const int32_t p = mapped ? (crush != nullptr ? crush[j] : -1) : j;
    double v;
    if (p >= 0 && p < solved_cols) {
      v = p >= lo && p <= hi ? nodeb[size_t(p - lo)] : unscaled_bound(solved, p, lower);
    } else if (fixed != nullptr && fixed[j] < 5e74) {
      v = fixed[j];
    } else {
      v = unscaled_bound(original, j, lower);
      const BoundChangeList *ob = w != nullptr ? w->bc93 : nullptr;
      for (int32_t k = 0; ob != nullptr && k < ob->count; ++k) {
        if (ob->indices[k] != j) continue;
        if (lower && ob->kinds[k] == 'L') v = std::fmax(v, ob->values[k]);
        if (!lower && ob->kinds[k] == 'U') v = std::fmin(v, ob->values[k]);
      }
    }
    out[j - begin] = v;
  }
  zlvsys_free(env->allocator, &fixed);
  return 0;
}

int bounds(ZLVENV *env, void *cbdata, int context, double *out, int32_t begin, int32_t end, bool lower,
           bool global) {
  const char *routine = global ? (lower ? "ZLVgetcallbackgloballb" : "ZLVgetcallbackglobalub")
                               : (lower ? "ZLVgetcallbacknodelb" : "ZLVgetcallbacknodeub");
  UctrlCall c;
  int s = open_query(env, cbdata, global ? in_all(context) : in_search(context), !global, out != nullptr, &c,
                     routine, begin, end);
  if (s != 0) return s;
  if (end < begin) return 0;
  if (!global) {
    // The node the worker holds names its cached bounds, outside the node
    // callback (which looks at other nodes). A candidate is checked with
    // the LP of the heuristic that found it, whose bounds need not lie in
    // the node's cached box (their intersection can be empty): there the
    // global bounds bound them.
    const bool candidate = context == kMipCbCutCandidate || context == kMipCbCutSeparate;
    const bool one_held = c.worker->held_flag != 0 && c.worker->held_node != nullptr && context != kMipCbNode &&
                          !candidate;
    const int64_t id = one_held ? mipbb_link->mipminip_current_node_id(c.worker) : -1;
    return node_bounds(env, c.mapped, c.original, c.solved, c.worker, c.state, c.node_lp, c.solved->lpdata->ctype,
                       id, begin, end, out, lower);
  }
  DetUncostedScope untimed(env);
  const int32_t *crush = nullptr;
  if (c.mapped && (s = preadv_crush_map(env, c.original, &crush)) != 0) return s;
  double *fixed = nullptr;
  if (c.mapped && (s = fixed_values_of(env, c.original, &fixed)) != 0) return s;
  const double *g = lower ? c.state->glb : c.state->gub;
  const int32_t solved_cols = c.solved->lpdata->cols;
  for (int32_t j = begin; j <= end; ++j) {
    const int32_t p = c.mapped ? (crush != nullptr ? crush[j] : -1) : j;
    double v;
    if (p >= 0 && p < solved_cols)
      v = g != nullptr ? g[p] : unscaled_bound(c.solved, p, lower);
    else if (fixed != nullptr && fixed[j] < 5e74)
      v = fixed[j];
    else
      v = unscaled_bound(c.original, j, lower);
    out[j - begin] = v;
  }
  zlvsys_free(env->allocator, &fixed);
  return 0;
}

}  // namespace

int mipuctrl_getgloballb(ZLVENV *env, void *cbdata, int context, double *lb, int32_t begin, int32_t end) {
  return bounds(env, cbdata, context, lb, begin, end, true, true);
}
int mipuctrl_getglobalub(ZLVENV *env, void *cbdata, int context, double *ub, int32_t begin, int32_t end) {
  return bounds(env, cbdata, context, ub, begin, end, false, true);
}
int mipuctrl_getnodelb(ZLVENV *env, void *cbdata, int context, double *lb, int32_t begin, int32_t end) {
  return bounds(env, cbdata, context, lb, begin, end, true, false);
}
int mipuctrl_getnodeub(ZLVENV *env, void *cbdata, int context, double *ub, int32_t begin, int32_t end) {
  return bounds(env, cbdata, context, ub, begin, end, false, false);
}

int mipuctrl_getlocallb(ZLVENV *env, int map, ZLVLP *original, ZLVLP *solved, MipWorkerContext *w,
                        MipSearchState *state, ZLVLP *node_lp, const char *ctype, int64_t node, int32_t begin,
                        int32_t end, double *lb) {
  return -node_bounds(env, map != 0, original, solved, w, state, node_lp, ctype, node, begin, end, lb, true);
}
int mipuctrl_getlocalub(ZLVENV *env, int map, ZLVLP *original, ZLVLP *solved, MipWorkerContext *w,
                        MipSearchState *state, ZLVLP *node_lp, const char *ctype, int64_t node, int32_t begin,
                        int32_t end, double *ub) {
  return -node_bounds(env, map != 0, original, solved, w, state, node_lp, ctype, node, begin, end, ub, false);
}

// ---- Constraints of a proposed child -------------------------------------------------

namespace {

bool live(const CutRecord *r) { return r != nullptr && r->level != -1; }

}  // namespace

int64_t mipuctrl_branchconscount(ZLVENV *env, void *cbdata, int context, int32_t child, int *status) {
  int s = api_check_env_lp(env, nullptr);
  if (s == 0 && !in_branch(context)) s = 1003;
  UctrlCall c;
  if (s == 0) s = mipuctrl_records(env, cbdata, &c, false);
  if (s == 0 && (child < 0 || child >= c.worker->proposed_count || c.worker->proposed == nullptr)) s = 1003;
  if (status != nullptr) *status = s;
  if (s != 0) return -1;
  const CutList *l = c.worker->proposed[child].cuts;
  int64_t rows = 0;
  for (int32_t i = 0; l != nullptr && i < l->count; ++i) rows += live(l->rows[i]) ? 1 : 0;
  return rows;
}

int mipuctrl_getbranchconstraints(ZLVENV *env, void *cbdata, int context, int32_t child, int32_t *rowcount,
                                  int64_t *nzcount, double *rhs, char *sense, int64_t *begin, int32_t *ind,
                                  double *val, int64_t space, int64_t *surplus) {
  if (surplus != nullptr) *surplus = 0;
  if (!in_branch(context)) return 1003;
  UctrlCall c;
  int s = mipuctrl_records(env, cbdata, &c, false);
  if (s != 0) return s;
  if (space >= 1 && (begin == nullptr || ind == nullptr || val == nullptr)) return 1004;
  if (child < 0 || child >= c.worker->proposed_count || c.worker->proposed == nullptr) return 1003;
  CutList *l = c.worker->proposed[child].cuts;
  int32_t rows = 0;
  for (int32_t i = 0; l != nullptr && i < l->count; ++i) rows += live(l->rows[i]) ? 1 : 0;
  if (rowcount != nullptr) *rowcount = rows;
  if ((s = mipuctrl_space(env, &c)) != 0) return s;
  DetUncostedScope untimed(env);
  Allocator *a = env->allocator;
  int64_t written = 0, total = 0;
  int32_t r = 0;
  int32_t *ui = nullptr;
  double *uv = nullptr;
  if (c.mapped) {
    const int32_t n = c.original->lpdata->cols + c.solved->lpdata->cols + 1;
    ui = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(n)));
    uv = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(n)));
    if (ui == nullptr || uv == nullptr) s = 1001;
  }
  const bool locked = l != nullptr && s == 0;
  if (locked) mipcpool_rdlock(env, l);
  for (int32_t i = 0; l != nullptr && s == 0 && i < l->count; ++i) {
    const CutRecord *row = l->rows[i];
    if (!live(row)) continue;
    int32_t n = row->nnz;
    const int32_t *ri = row->indices;
    const double *rv = row->values;
    double b = row->rhs;
    if (c.mapped) {
      double offset = 0.0;
      s = preadv_uncrushform(env, c.original, row->nnz, row->indices, row->values, &n, &offset, ui, uv);
      if (s < 0) s = -s;
      if (s != 0) break;
      ri = ui;
      rv = uv;
      b -= offset;
    }
    if (begin != nullptr && r < rows && space >= 1) begin[r] = written;
    for (int32_t k = 0; k < n; ++k) {
      if (written < space) {
        ind[written] = ri[k];
        val[written] = rv[k];
        ++written;
      }
    }
    total += n;
    if (sense != nullptr) sense[r] = row->sense;
    if (rhs != nullptr) rhs[r] = b;
    ++r;
  }
  if (locked) mipcpool_unlock(l);
  zlvsys_free(a, &ui);
  zlvsys_free(a, &uv);
  if (s != 0) return s;
  if (nzcount != nullptr) *nzcount = written;
  if (surplus != nullptr) *surplus = space - total;
  return space - total < 0 ? 1207 : 0;
}
