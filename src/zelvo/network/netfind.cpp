/*
 * Converts between networks and linear problems and carries bases from one to the other.
 * Extraction greedily picks rows that, once rows and columns are scaled, leave at most one 1 and
 * one -1 in a column; these rows become nodes and the columns meeting them arcs. The extraction
 * record keeps the node and arc maps, which the basis transfers and index translations read, so
 * these need the network that was built together with the record. Arc codes from 0 up are columns,
 * range columns after the ordinary ones, and negative codes are row slacks; node code -3 is the
 * dummy node.
 */
#include "zelvo/network/netfind.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/network/network.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"

// Makes each node an equality row with its supply as right-hand side, and each arc a column with 1
// in the tail's row and -1 in the head's. An arc from node 2 to node 0 gives rows 0 and 2 the
// values -1 and 1.
int netfind_nettolp(ZLVENV *env, ZLVNET *net, ZLVLP *lp) {
  if (env == nullptr || env->self != env) return 1002;
  if (!network_isvalid(net) || !ouris_is_problem(lp)) return 1004;
  Allocator *a = env->allocator;
  const int32_t n = net->num_arcs, m = net->num_nodes;
  const size_t cols = size_t(n > 0 ? n : 1), rows = size_t(m > 0 ? m : 1);
  auto *obj = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * cols));
  auto *lb = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * cols));
  auto *ub = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * cols));
  auto *beg = static_cast<int64_t *>(zlvsys_malloc(a, sizeof(int64_t) * cols));
  auto *cnt = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * cols));
  auto *ind = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * 2 * cols));
  auto *val = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * 2 * cols));
  auto *rhs = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * rows));
  auto *sense = static_cast<char *>(zlvsys_malloc(a, rows));
  int s = 0;
  if (obj == nullptr || lb == nullptr || ub == nullptr || beg == nullptr || cnt == nullptr ||
      ind == nullptr || val == nullptr || rhs == nullptr || sense == nullptr) {
    s = 1001;
  } else {
    int64_t nz = 0;
    for (int32_t j = 0; j < n; ++j) {
      const NetArc &arc = net->arcs[j];
      // Extraction stores arc costs multiplied by the objective sense; for a sense of 1 or -1,
      // multiplying again restores the original coefficient.
      obj[j] = arc.cost * net->objsense;
      lb[j] = arc.lower;
      ub[j] = arc.upper;
      beg[j] = nz;
      const int32_t t = net_node_index(net, arc.tail), h = net_node_index(net, arc.head);
      // An arc with both ends at one node would put 1 and -1 into the same row, where they cancel.
      // Its column stays empty, with a count of 0, but keeps its cost and bounds.
      if (t != h) {
        // Lower row index first.
        const bool tail_first = t < h;
        ind[nz] = tail_first ? t : h;
        val[nz++] = tail_first ? 1.0 : -1.0;
        ind[nz] = tail_first ? h : t;
        val[nz++] = tail_first ? -1.0 : 1.0;
      }
      cnt[j] = int32_t(nz - beg[j]);
    }
    for (int32_t i = 0; i < m; ++i) {
      rhs[i] = net->nodes[i].supply;
      sense[i] = 'E';
    }
    detmt_charge(env, uint64_t(4) * uint64_t(n + m));
    const bool names = net_hasnames(net) != 0;
    s = uchange_copylp(env, lp, n, m, net->objsense, obj, rhs, sense, beg, cnt, ind, val, lb, ub,
                       nullptr, names ? nameset_names(net->arc_names) : nullptr,
                       names ? nameset_names(net->node_names) : nullptr);
    if (s == 0) s = uchange_chgprobname(env, lp, net->name != nullptr ? net->name : "");
  }
  zlvsys_free(a, &obj);
  zlvsys_free(a, &lb);
  zlvsys_free(a, &ub);
  zlvsys_free(a, &beg);
  zlvsys_free(a, &cnt);
  zlvsys_free(a, &ind);
  zlvsys_free(a, &val);
  zlvsys_free(a, &rhs);
  zlvsys_free(a, &sense);
  return s;
}

// ---- extraction -------------------------------------------------------------------

namespace {

constexpr double kInf = 1e20;

// Asks for at least one element, so that an empty dimension cannot yield a null pointer that the
// callers would take for lack of memory.
template <class T>
T *alloc_n(Allocator *a, int64_t n, bool zero = false) {
  const size_t k = size_t(n > 0 ? n : 1);
  return static_cast<T *>(zero ? zlvsys_calloc(a, k, sizeof(T)) : zlvsys_malloc(a, sizeof(T) * k));
}

// Setting 1 keeps the rows in index order and allows no scaling; the others try short rows first,
// 2 with sign changes of rows only and the rest with general factors.
void read_setting(ZLVENV *env, ExtractRec *rec) {
  int32_t v = 2;
  zlvparams_get_int(env, ZLV_PARAM_NETFIND, &v);
  rec->row_order = v == 1 ? 1 : 0;
  rec->scaling = v == 1 ? 0 : v == 2 ? 1 : 2;
}

void clear_maps(ZLVENV *env, ExtractRec *rec) {
  zlvsys_free(env->allocator, &rec->node_map);
  zlvsys_free(env->allocator, &rec->arc_map);
  // With the counts at 0 the index translations answer 1200 for any index until another extraction
  // succeeds.
  rec->rows = rec->columns = rec->arcs = rec->nodes = 0;
}

bool near_one(double v) { return std::fabs(std::fabs(v) - 1.0) <= 1e-8; }

// The relative test serves large factors: 1000000.001 and 1000000 differ by 1e-3, but relative to
// their size only by 1e-9, and count as equal.
bool same(double f, double g) {
  if (f == g || std::fabs(f - g) < 1e-8) return true;
  return f != 0 && g != 0 && std::fabs((f - g) / g) < 1e-8;
}

// Union-find over rows with a factor relative to the parent.
struct Forest {
  int32_t *parent;
  // Number of rows in the tree, kept current only at its root; linking uses it to hang the smaller
  // tree below the larger.
  int32_t *count;
  // Multiplier of a row divided by that of its parent. A root has 1, so the product along the path
  // is the row's multiplier within its tree.
  double *factor;
  // Root of r and the product of the factors from r to it (compressing).
  int32_t find(int32_t r, double *product) {
    double p = 1;
    int32_t x = r;
    while (parent[x] != x) {
      p *= factor[x];
      x = parent[x];
    }
    // Compress: every node on the path points at the root directly.
    double q = p;
    int32_t y = r;
    // q is the product from y to the root. Dividing by the old factor of y gives the product for
    // the next row, which is why f and next are read before the entries are overwritten. Factors 2
    // and 3 on the path give 6 for the first row and 6 / 2 = 3 for the second.
    while (parent[y] != y) {
      const int32_t next = parent[y];
      const double f = factor[y];
      parent[y] = x;
      factor[y] = q;
      q /= f;
      y = next;
    }
    *product = p;
    return x;
  }
};

}  // namespace

ExtractRec *netfind_new(ZLVENV *env, int *status) {
  auto *rec = static_cast<ExtractRec *>(zlvsys_calloc(env->allocator, 1, sizeof(ExtractRec)));
  if (rec == nullptr) {
    *status = 1001;
    return nullptr;
  }
  // A new record scales generally for every setting but 1; the extraction
  // reads the setting again.
  int32_t v = 2;
  zlvparams_get_int(env, ZLV_PARAM_NETFIND, &v);
  rec->row_order = v == 1 ? 1 : 0;
  rec->scaling = v == 1 ? 0 : 2;
  *status = 0;
  return rec;
}

void netfind_free(ZLVENV *env, ExtractRec **rec) {
  if (rec == nullptr || *rec == nullptr) return;
  clear_maps(env, *rec);
  zlvsys_free(env->allocator, rec);
}

// Runs in stages: row-wise copy, choice of rows with their factors, maps, then nodes and arcs. If
// no row qualifies it returns 0 with an empty record and net untouched, so a caller has to look at
// the counts as well. A failure after the argument check also leaves the record empty. rec must
// not be null.
int netfind_extract(ZLVENV *env, ExtractRec *rec, ZLVLP *lp, ZLVNET *net, int names) {
  if (!ouris_is_problem(lp) || !network_isvalid(net)) return 1009;
  Allocator *al = env->allocator;
  read_setting(env, rec);
  clear_maps(env, rec);
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  // With range columns a ranged row counts as an equality whose range column
  // (one entry, in its row) takes the range; the columns include them.
  const bool ranges = d->rngval != nullptr && d->wcols > d->cols;
  const int32_t n = ranges ? d->wcols : d->cols;
  auto sense_of = [&](int32_t i) { return ranges && d->sense[i] == 'R' ? 'E' : d->sense[i]; };
  // Row-wise copy of the coefficients of magnitude above 1e-13.
  int64_t *rbeg = alloc_n<int64_t>(al, int64_t(m) + 1, true);
  int32_t *rfill = alloc_n<int32_t>(al, m, true);
  int64_t nz = 0;
  // Counts the tiny entries too, so it is an upper bound for the row-wise copy.
  for (int32_t j = 0; j < n; ++j) nz += d->matcnt[j];
  int32_t *rcol = alloc_n<int32_t>(al, nz);
  double *rval = alloc_n<double>(al, nz);
  int32_t *order = alloc_n<int32_t>(al, m);
  // 1 marks a network row, 2 an empty row, 3 a ranged row kept out; 0 remains on a candidate that
  // was turned down.
  int32_t *flag = alloc_n<int32_t>(al, m, true);
  Forest fo{alloc_n<int32_t>(al, m), alloc_n<int32_t>(al, m, true), alloc_n<double>(al, m)};
  // Number of accepted rows the column meets, from 0 to 2. cfirst and cinv are set when it becomes
  // 1: the first such row and the reciprocal of the column's entry there.
  int32_t *cstate = alloc_n<int32_t>(al, n, true);
  int32_t *cfirst = alloc_n<int32_t>(al, n);
  double *cinv = alloc_n<double>(al, n);
  int32_t *cnet = alloc_n<int32_t>(al, n, true);
  // The components a candidate row meets, with the factor it needs for
  // each: seen_row[R] is 1 + the candidate's position when root R was met
  // in that row, seen_f[R] the factor.
  int32_t *seen_row = alloc_n<int32_t>(al, m, true);
  double *seen_f = alloc_n<double>(al, m);
  // Per row: its scale factor (0 off the network) and its node.
  double *rf = alloc_n<double>(al, m, true);
  int32_t *node_of = alloc_n<int32_t>(al, m);
  auto release = [&]() {
    zlvsys_free(al, &seen_row);
    zlvsys_free(al, &seen_f);
    zlvsys_free(al, &rf);
    zlvsys_free(al, &node_of);
    zlvsys_free(al, &rbeg);
    zlvsys_free(al, &rfill);
    zlvsys_free(al, &rcol);
    zlvsys_free(al, &rval);
    zlvsys_free(al, &order);
    zlvsys_free(al, &flag);
    zlvsys_free(al, &fo.parent);
    zlvsys_free(al, &fo.count);
    zlvsys_free(al, &fo.factor);
    zlvsys_free(al, &cstate);
    zlvsys_free(al, &cfirst);
    zlvsys_free(al, &cinv);
    zlvsys_free(al, &cnet);
  };
  if (rbeg == nullptr || rfill == nullptr || rcol == nullptr || rval == nullptr ||
      order == nullptr || flag == nullptr || fo.parent == nullptr || fo.count == nullptr ||
      fo.factor == nullptr || cstate == nullptr || cfirst == nullptr || cinv == nullptr ||
      cnet == nullptr || seen_row == nullptr || seen_f == nullptr || rf == nullptr ||
      node_of == nullptr) {
    release();
    return 1001;
  }
  // Each count goes one slot up so that the running sums become row starts: rows with 2, 0 and 3
  // entries give 0, 2, 2, 5.
  for (int32_t j = 0; j < n; ++j)
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k)
      if (std::fabs(d->matval[k]) > 1e-13) ++rbeg[d->matind[k] + 1];
  for (int32_t i = 0; i < m; ++i) rbeg[i + 1] += rbeg[i];
  for (int32_t j = 0; j < n; ++j)
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k) {
      // Must drop exactly the entries the counting pass dropped, or a row would spill into the
      // space of the next.
      if (!(std::fabs(d->matval[k]) > 1e-13)) continue;
      const int32_t r = d->matind[k];
      const int64_t p = rbeg[r] + rfill[r]++;
      rcol[p] = j;
      rval[p] = d->matval[k];
    }
  detmt_charge(env, uint64_t(4 * nz + 2 * m));
  // Candidates. Without range columns a ranged row stays out of the network.
  int32_t cands = 0;
  for (int32_t i = 0; i < m; ++i) {
    fo.parent[i] = i;
    fo.factor[i] = 1;
    if (rbeg[i + 1] == rbeg[i]) {
      flag[i] = 2;
      continue;
    }
    if (sense_of(i) == 'R') {
      flag[i] = 3;
      continue;
    }
    order[cands++] = i;
  }
  if (rec->row_order == 0) {
    // Ties are settled by index, so the greedy choice does not depend on how the sort treats equal
    // lengths.
    std::sort(order, order + cands, [&](int32_t a, int32_t b) {
      const int64_t na = rbeg[a + 1] - rbeg[a], nb = rbeg[b + 1] - rbeg[b];
      return na != nb ? na < nb : a < b;
    });
  }
  int32_t scaling = rec->scaling;
  int32_t netrows = 0;
  // A row is first tested against the accepted rows and joined to them only if all its entries
  // fit. Accepted rows are not given up later, so the order of the candidates decides which
  // network is found.
  for (int32_t c = 0; c < cands; ++c) {
    const int32_t r = order[c];
    bool ok = true;
    for (int64_t k = rbeg[r]; ok && k < rbeg[r + 1]; ++k) {
      const int32_t j = rcol[k];
      const double a = rval[k];
      if (scaling < 2 && !near_one(a)) ok = false;
      else if (cstate[j] == 2) ok = false;
      else if (cstate[j] == 1) {
        double P = 1;
        const int32_t R = fo.find(cfirst[j], &P);
        // The row needs the multiplier -1 / F for its entry to become the opposite of the column's
        // scaled entry in its first row. With 2 there at multiplier 1 and a = -4, F = -4 * 0.5 =
        // -2; the multiplier 0.5 turns -4 into -2.
        const double F = a * (cinv[j] / P);
        // Without scaling the multiplier has to be 1, so F must be -1: the two entries already
        // have opposite signs.
        if (scaling == 0 && std::fabs(F + 1) > 1e-8) {
          ok = false;
        } else if (seen_row[R] == c + 1) {
          // A component can only be rescaled as a whole, so all columns that tie the row to it
          // must ask for the same factor. Separate components can each be adjusted to the row.
          if (!same(F, seen_f[R])) ok = false;
        } else {
          seen_row[R] = c + 1;
          seen_f[R] = F;
        }
      }
    }
    if (ok) {
      fo.parent[r] = r;
      fo.count[r] = 1;
      fo.factor[r] = 1;
      for (int64_t k = rbeg[r]; k < rbeg[r + 1]; ++k) {
        const int32_t j = rcol[k];
        const double a = rval[k];
        if (cstate[j] == 1) {
          double Fm = 1, P = 1;
          // An earlier column of this loop may have linked the row's tree to another, so the root
          // and factor are looked up afresh.
          const int32_t Rm = fo.find(r, &Fm);
          const int32_t R = fo.find(cfirst[j], &P);
          const double g = cinv[j] / P;
          // With equal roots an earlier column has made the link already, and the test above has
          // ensured that this one agrees with it.
          if (Rm != R) {
            // Rescaling the row's tree by N makes its multiplier Fm * N = -1 / (a * g), as the
            // test assumed. If the other tree is hung below instead, it takes 1 / N, which keeps
            // the same ratio between the two. Fm = 1, a = -4 and g = 0.5 give N = 0.5.
            const double N = -1.0 / (Fm * a * g);
            if (fo.count[Rm] <= fo.count[R]) {
              fo.parent[Rm] = R;
              fo.factor[Rm] *= N;
              fo.count[R] += fo.count[Rm];
            } else {
              fo.parent[R] = Rm;
              fo.factor[R] /= N;
              fo.count[Rm] += fo.count[R];
            }
          }
          cstate[j] = 2;
        } else if (cstate[j] == 0) {
          cstate[j] = 1;
          cfirst[j] = r;
          cinv[j] = 1.0 / a;
        }
      }
      flag[r] = 1;
      ++netrows;
    }
    // General scaling ends at the first rejected row, for which f stays 0, or at a multiplier
    // outside 1e-10 to 1e10. The remaining rows then need entries near 1 or -1; rows already
    // accepted stay.
    if (scaling == 2) {
      double f = 0;
      if (ok) fo.find(r, &f);
      if (std::fabs(f) < 1e-10 || std::fabs(f) > 1e10) scaling = 1;
    }
  }
  detmt_charge(env, uint64_t(4 * nz));
  if (netrows == 0) {
    release();
    return 0;
  }
  // Factors, the dummy and the maps.
  for (int32_t i = 0; i < m; ++i) {
    node_of[i] = -1;
    if (flag[i] == 1) fo.find(i, &rf[i]);
  }
  // The dummy node supplies the second end for slacks of inequality rows and for columns with a
  // single network entry.
  bool dummy = false;
  for (int32_t i = 0; i < m; ++i)
    if (flag[i] == 1 && sense_of(i) != 'E') dummy = true;
  int32_t ncols = 0, nslacks = 0;
  for (int32_t i = 0; i < m; ++i) {
    if (flag[i] != 1) continue;
    if (sense_of(i) != 'E') ++nslacks;
    for (int64_t k = rbeg[i]; k < rbeg[i + 1]; ++k) ++cnet[rcol[k]];
  }
  bool range_arcs = false;
  for (int32_t j = 0; j < n; ++j) {
    if (cnet[j] == 1) dummy = true;
    if (cnet[j] > 0) ++ncols;
    if (cnet[j] > 0 && j >= d->cols) range_arcs = true;
  }
  const int32_t nnodes = netrows + (dummy ? 1 : 0);
  const int32_t narcs = ncols + nslacks;
  // Holds every row and perhaps the dummy: nodes come first, then the nonempty rows left out, then
  // the empty ones. netfind_tolp relies on the rows outside the network following the nodes.
  rec->node_map = alloc_n<int32_t>(al, int64_t(m) + 1);
  rec->arc_map = alloc_n<int32_t>(al, narcs);
  if (rec->node_map == nullptr || rec->arc_map == nullptr) {
    clear_maps(env, rec);
    release();
    return 1001;
  }
  int32_t p = 0;
  // The dummy has to be node 0, since the arcs below use that index for it.
  if (dummy) rec->node_map[p++] = -3;
  for (int32_t i = 0; i < m; ++i)
    if (flag[i] == 1) node_of[i] = p, rec->node_map[p++] = i;
  for (int32_t i = 0; i < m; ++i)
    if (flag[i] != 1 && flag[i] != 2) rec->node_map[p++] = i;
  for (int32_t i = 0; i < m; ++i)
    if (flag[i] == 2) rec->node_map[p++] = i;
  p = 0;
  for (int32_t j = 0; j < n; ++j)
    if (cnet[j] > 0) rec->arc_map[p++] = j;
  // The shift by one keeps row 0 apart from column 0: row 0 becomes -1 and row 4 becomes -5.
  for (int32_t i = 0; i < m; ++i)
    if (flag[i] == 1 && sense_of(i) != 'E') rec->arc_map[p++] = -(i + 1);
  // The network.
  net_clear(env, net);
  net->objsense = d->objsen;
  int s = net_reserve(env, net, nnodes, narcs);
  if (s != 0) {
    clear_maps(env, rec);
    release();
    return s;
  }
  net->num_nodes = nnodes;
  net->num_arcs = narcs;
  double total = 0;
  for (int32_t k = dummy ? 1 : 0; k < nnodes; ++k) {
    const int32_t r = rec->node_map[k];
    const double sup = d->rhs[r] * rf[r];
    net_initnode(net, &net->nodes[k], sup);
    total += sup;
  }
  // Makes the supplies sum to zero: 5 and -2 at the other nodes give the dummy -3.
  if (dummy) net_initnode(net, &net->nodes[0], -total);
  const int32_t dnode = 0;
  for (int32_t k = 0; k < narcs; ++k) {
    const int32_t code = rec->arc_map[k];
    if (code < 0) {
      const int32_t r = -code - 1;
      // A slack is added in an L row and subtracted in a G row, and a negative multiplier swaps
      // the two. Where its scaled entry is negative, the arc enters the row's node; otherwise it
      // leaves it.
      const bool into = (rf[r] > 0 && d->sense[r] == 'G') || (rf[r] < 0 && d->sense[r] == 'L');
      const int32_t nr = node_of[r];
      net_initarc(net, &net->arcs[k], into ? dnode : nr, into ? nr : dnode, 0, kInf, 0);
      continue;
    }
    const int32_t j = code;
    // Column scale that brings the scaled entries to magnitude 1. An entry 4 in a row with
    // multiplier 0.5 gives sc = 0.5; an upper bound 6 then becomes 12 and a cost 3 becomes 1.5, so
    // cost times flow is unchanged. Taking the magnitude keeps the direction, so the bounds need
    // not change places.
    const double sc = std::fabs(cinv[j] / rf[cfirst[j]]);
    int32_t tail = -1, head = -1;
    for (int64_t q = d->matbeg[j]; q < d->matbeg[j] + d->matcnt[j]; ++q) {
      const int32_t r = d->matind[q];
      if (flag[r] != 1 || !(std::fabs(d->matval[q]) > 1e-13)) continue;
      const double v = d->matval[q] * sc * rf[r];
      if (v > 0 && tail < 0) tail = node_of[r];
      if (v < 0 && head < 0) head = node_of[r];
    }
    if (tail < 0) tail = dnode;
    if (head < 0) head = dnode;
    // Infinite bounds are set directly, because dividing them by sc could turn them into large
    // finite ones.
    const double lo = d->lb[j] < -9e19 ? -kInf : d->lb[j] / sc;
    const double up = d->ub[j] > 9e19 ? kInf : d->ub[j] / sc;
    net_initarc(net, &net->arcs[k], tail, head, lo, up, d->obj[j] * d->objsen * sc);
  }
  detmt_charge(env, uint64_t(2 * (narcs + nnodes) + 2 * nz));
  if (names && nameset_count(d->rownames) > 0 && nameset_count(d->colnames) > 0) {
    const char **nn = alloc_n<const char *>(al, nnodes);
    const char **an = alloc_n<const char *>(al, narcs);
    if (nn == nullptr || an == nullptr) {
      s = 1001;
    } else {
      for (int32_t k = 0; k < nnodes; ++k)
        nn[k] = rec->node_map[k] < 0 ? " dummy" : nameset_getname(d->rownames, rec->node_map[k]);
      for (int32_t k = 0; k < narcs; ++k) {
        const int32_t code = rec->arc_map[k];
        // Slacks and range columns have no column name of their own and borrow that of their row.
        an[k] = code < 0         ? nameset_getname(d->rownames, -code - 1)
                : code >= d->cols ? nameset_getname(d->rownames, d->matind[d->matbeg[code]])
                                  : nameset_getname(d->colnames, code);
      }
      detmt_charge(env, uint64_t(nnodes) + uint64_t(narcs));
      s = nameset_add(al, net->node_names, nnodes, nn);
      if (s == 0) s = nameset_add(al, net->arc_names, narcs, an);
    }
    zlvsys_free(al, &nn);
    zlvsys_free(al, &an);
    // Names are kept for both nodes and arcs or for neither, also when only the second set fails.
    if (s != 0) net_clearnames(net);
  }
  int32_t disp = 0;
  zlvparams_get_int(env, ZLV_PARAM_SIMDISPLAY, &disp);
  if (disp != 0) {
    ZLVCHNL *ch = env_results_channel(env);
    message_printf(env, ch, "Extracted network with %lld nodes", static_cast<long long>(nnodes));
    message_printf(env, ch, " and %lld arcs", static_cast<long long>(narcs));
    if (nslacks > 0 || range_arcs) message_printf(env, ch, ", including slacks");
    message_printf(env, ch, ".\n");
  }
  if (s == 0 && d->name != nullptr && d->name[0] != 0) s = net_setname(env, net, d->name);
  rec->rows = m;
  rec->columns = n;
  rec->arcs = narcs;
  rec->nodes = nnodes;
  release();
  // Comes after the sizes are stored, so that they are reset together with the maps.
  if (s != 0) clear_maps(env, rec);
  return s;
}

// Turns the problem's basis into a starting basis for the network. The arcs must be handled before
// the nodes: a slack or range arc takes over its row's status and leaves 0 behind, so that the
// node of that row is not counted as basic as well.
int netfind_basis_fromlp(ZLVENV *env, ExtractRec *rec, ZLVLP *lp, ZLVNET *net) {
  if (rec == nullptr || !network_isvalid(net) || !ouris_is_problem(lp)) return 1004;
  if (net->num_nodes > 0 && (rec->node_map == nullptr || rec->arc_map == nullptr)) return 1004;
  Allocator *al = env->allocator;
  const int32_t m = lp->lpdata->rows, n = lp->lpdata->cols;
  int32_t *cstat = alloc_n<int32_t>(al, n);
  int32_t *rstat = alloc_n<int32_t>(al, m);
  int32_t *astat = alloc_n<int32_t>(al, net->num_arcs);
  int32_t *nstat = alloc_n<int32_t>(al, net->num_nodes);
  auto release = [&]() {
    zlvsys_free(al, &cstat);
    zlvsys_free(al, &rstat);
    zlvsys_free(al, &astat);
    zlvsys_free(al, &nstat);
  };
  if (cstat == nullptr || rstat == nullptr || astat == nullptr || nstat == nullptr) {
    release();
    return 1001;
  }
  int s = query_getbase(env, lp, cstat, rstat);
  if (s != 0) {
    release();
    return s;
  }
  const LpData *d = lp->lpdata;
  for (int32_t k = 0; k < net->num_arcs; ++k) {
    const int32_t code = rec->arc_map[k];
    if (code >= n) {
      // A range column: its row's status is the range column's own.
      if (code >= d->wcols || d->matcnt[code] < 1) {
        s = 1004;
        break;
      }
      const int32_t r = d->matind[d->matbeg[code]];
      astat[k] = rstat[r];
      rstat[r] = 0;
    } else if (code >= 0) {
      astat[k] = cstat[code];
    } else {
      const int32_t r = -code - 1;
      // A slack arc has no finite upper bound, so a row status of 2, at upper, becomes 0, at
      // lower.
      astat[k] = rstat[r] == 1 ? 1 : (rstat[r] == 2 ? 0 : rstat[r]);
      rstat[r] = 0;
    }
  }
  for (int32_t k = 0; s == 0 && k < net->num_nodes; ++k) {
    const int32_t r = rec->node_map[k];
    // The dummy has no row to take a status from and is made basic; for the other nodes anything
    // but 1 counts as nonbasic.
    nstat[k] = r < 0 ? 1 : rstat[r] == 1 ? 1 : 0;
  }
  detmt_charge(env, 2 * (uint64_t(net->num_arcs) + uint64_t(net->num_nodes)));
  if (s == 0) s = net_copybase(env, net, astat, nstat);
  release();
  return s;
}

// Carries the network's basis back to the problem. Rows and columns that have no part in the
// network get a status chosen here, so that the whole problem is covered.
int netfind_tolp(ZLVENV *env, ExtractRec *rec, ZLVNET *net, ZLVLP *lp) {
  if (rec == nullptr || !network_isvalid(net) || !ouris_is_problem(lp)) return 1004;
  Allocator *al = env->allocator;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->cols;
  int32_t *astat = alloc_n<int32_t>(al, net->num_arcs);
  int32_t *nstat = alloc_n<int32_t>(al, net->num_nodes);
  int32_t *cstat = alloc_n<int32_t>(al, n);
  int32_t *rstat = alloc_n<int32_t>(al, m, true);
  auto release = [&]() {
    zlvsys_free(al, &astat);
    zlvsys_free(al, &nstat);
    zlvsys_free(al, &cstat);
    zlvsys_free(al, &rstat);
  };
  if (astat == nullptr || nstat == nullptr || cstat == nullptr || rstat == nullptr) {
    release();
    return 1001;
  }
  int s = net_getbase(env, net, astat, nstat);
  // -1 marks the columns that no arc fills in; they are given a nonbasic status below.
  for (int32_t j = 0; j < n; ++j) cstat[j] = -1;
  for (int32_t k = 0; s == 0 && k < net->num_arcs; ++k) {
    const int32_t code = rec->arc_map[k];
    if (code >= n) {
      // A range column passes its whole status to its row: a range held at
      // its upper end must not read as held at the lower one.
      if (code >= d->wcols || d->matcnt[code] < 1) {
        s = 1004;
      } else {
        rstat[d->matind[d->matbeg[code]]] = astat[k];
      }
    } else if (code >= 0) {
      cstat[code] = astat[k];
    } else {
      rstat[-code - 1] = astat[k] == 1 ? 1 : 0;
    }
  }
  if (s != 0) {
    release();
    return s;
  }
  for (int32_t j = 0; j < n; ++j) {
    if (cstat[j] != -1) continue;
    // A column outside the network rests at a finite bound, or gets 3 if it has none. With two
    // finite bounds the sign of the cost decides: bounds 0 and 5 with a product of -3 give 2, the
    // upper bound.
    if (d->lb[j] <= -kInf) cstat[j] = d->ub[j] >= kInf ? 3 : 2;
    else cstat[j] = d->ub[j] >= kInf || d->obj[j] * d->objsen >= 0 ? 0 : 2;
  }
  for (int32_t k = 0; k < net->num_nodes; ++k) {
    const int32_t r = rec->node_map[k];
    // A node status of 0 is skipped so that it does not wipe out what a slack or range arc has
    // stored for the row.
    if (r >= 0 && nstat[k] != 0) rstat[r] = nstat[k];
  }
  // Rows outside the network keep their slacks basic.
  const bool has_dummy = rec->nodes > 0 && rec->node_map[0] == -3;
  // The map has one entry more than there are rows if it starts with the dummy. With 5 rows, 3 of
  // them in the network, and a dummy, nodes is 4 and len is 6, so entries 4 and 5 are the rows
  // outside.
  const int32_t len = rec->rows + (has_dummy ? 1 : 0);
  for (int32_t k = rec->nodes; k < len; ++k) rstat[rec->node_map[k]] = 1;
  detmt_charge(env, 2 * (uint64_t(net->num_arcs) + uint64_t(net->num_nodes)) + uint64_t(n) +
                        uint64_t(rec->rows));
  s = oddutil_copybase(env, lp, cstat, rstat);
  release();
  return s;
}

// Translates in place, the dummy node becoming -3. An index out of range stops with 1200, by which
// time the entries before it are already translated.
int netfind_node_rows(ZLVENV *, const ExtractRec *rec, int32_t count, int32_t *indices) {
  if (rec == nullptr) return 1004;
  for (int32_t k = 0; k < count; ++k) {
    if (indices[k] < 0 || indices[k] >= rec->nodes) return 1200;
    indices[k] = rec->node_map[indices[k]];
  }
  return 0;
}

// Also works in place, and the results keep the coding of the map: -1 stands for the slack of row
// 0, not for an error.
int netfind_arc_cols(ZLVENV *, const ExtractRec *rec, int32_t count, int32_t *indices) {
  if (rec == nullptr || indices == nullptr) return 1004;
  for (int32_t k = 0; k < count; ++k) {
    if (indices[k] < 0 || indices[k] >= rec->arcs) return 1200;
    indices[k] = rec->arc_map[indices[k]];
  }
  return 0;
}
