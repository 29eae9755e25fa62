// The coloured graph of a model. Column colours come from one sort by a
// combined key and attribute splits inside the groups that still differ;
// coefficients other than the most common one become coefficient vertices.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mipstruct/mipautom.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kTol = 1e-10;

struct Edge {
  int64_t a, b;
};

// Sorts values ascending with their members alongside, equal values by
// member. The clock is charged as the library's sorts charge it.
//
// Long lists of repeating values are grouped by exact value first: one
// hash pass, a sort of the distinct values only, and a placement pass give
// the same arrangement as sorting (value, member) pairs, at a fraction of
// the cost (rows of a few distinct coefficients, auxiliary vertices).
// -0 and +0 form one group, as they compare equal.
struct ValueGroups {
  std::vector<int32_t> slot;                 // hash slot: distinct id, or -1
  std::vector<uint64_t> dbits;               // distinct value (its bits) by id
  std::vector<int64_t> dstart;               // count by id, then placement offset
  std::vector<std::pair<double, int32_t>> dsort;
  std::vector<int32_t> id;                   // distinct id by input position
  std::vector<double> val;
  std::vector<int64_t> mem;
  // Off when the model's coefficients turned out mostly distinct: its
  // lines then are too, and are sorted without a try.
  bool enabled = true;
};

constexpr size_t kGroupMin = 32;

uint64_t value_bits(double v) {
  v += 0.0;  // -0 becomes +0
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Fills vg.id, vg.dbits, vg.dsort (distinct values ascending with their
// ids) and vg.dstart (the count of each id) for n values. Gives up (false)
// once more than a quarter of the values are distinct, where sorting them
// all costs no more; the table grows with the distinct values, so the
// extra memory stays within a few bytes per value.
bool group_values(const double *val, size_t n, ValueGroups &vg) {
  const size_t most = n / 4 + 16;
  size_t cap = 64;
  int shift = 64 - std::countr_zero(cap);
  vg.slot.assign(cap, -1);
  vg.dbits.clear();
  vg.dstart.clear();
  vg.id.resize(n);
  auto home = [&](uint64_t b) { return size_t((b * 0x9e3779b97f4a7c15ULL) >> shift); };
  for (size_t k = 0; k < n; ++k) {
    const uint64_t b = value_bits(val[k]);
    size_t h = home(b);
    int32_t d;
    for (;;) {
      d = vg.slot[h];
      if (d < 0) {
        if (vg.dbits.size() >= most) return false;
        d = int32_t(vg.dbits.size());
        vg.slot[h] = d;
        vg.dbits.push_back(b);
        vg.dstart.push_back(0);
        if (2 * vg.dbits.size() > cap) {
          cap *= 2;
          shift = 64 - std::countr_zero(cap);
          vg.slot.assign(cap, -1);
          for (size_t e = 0; e < vg.dbits.size(); ++e) {
            size_t q = home(vg.dbits[e]);
            while (vg.slot[q] >= 0) q = (q + 1) & (cap - 1);
            vg.slot[q] = int32_t(e);
          }
        }
        break;
      }
      if (vg.dbits[size_t(d)] == b) break;
      h = (h + 1) & (cap - 1);
    }
    vg.id[k] = d;
    ++vg.dstart[size_t(d)];
  }
  const size_t nd = vg.dbits.size();
  vg.dsort.resize(nd);
  for (size_t d = 0; d < nd; ++d) {
    double v;
    std::memcpy(&v, &vg.dbits[d], sizeof v);
    vg.dsort[d] = {v, int32_t(d)};
  }
  std::sort(vg.dsort.begin(), vg.dsort.end());
  return true;
}

void sort_runs(std::vector<double> &val, std::vector<int64_t> &mem, std::vector<std::pair<double, int64_t>> &tmp,
               ValueGroups &vg, DetClock *clock) {
  const size_t n = val.size();
  detclock_charge(clock, 2 * uint64_t(n));
  if (n < kGroupMin || !vg.enabled || !group_values(val.data(), n, vg)) {
    tmp.resize(n);
    for (size_t k = 0; k < n; ++k) tmp[k] = {val[k], mem[k]};
    std::sort(tmp.begin(), tmp.end());
    for (size_t k = 0; k < n; ++k) {
      val[k] = tmp[k].first;
      mem[k] = tmp[k].second;
    }
    return;
  }
  const size_t nd = vg.dbits.size();
  int64_t at = 0;
  for (size_t t = 0; t < nd; ++t) {
    const size_t d = size_t(vg.dsort[t].second);
    const int64_t c = vg.dstart[d];
    vg.dstart[d] = at;
    at += c;
  }
  vg.val.resize(n);
  vg.mem.resize(n);
  for (size_t k = 0; k < n; ++k) {
    const int64_t q = vg.dstart[size_t(vg.id[k])]++;
    vg.val[size_t(q)] = val[k];
    vg.mem[size_t(q)] = mem[k];
  }
  // Within a group members ascend when they did in the input; otherwise
  // the group is sorted by member (its values compare equal).
  size_t gs = 0;
  for (size_t t = 0; t < nd; ++t) {
    const size_t ge = size_t(vg.dstart[size_t(vg.dsort[t].second)]);
    bool ascending = true;
    for (size_t k = gs + 1; k < ge && ascending; ++k) ascending = vg.mem[k - 1] <= vg.mem[k];
    if (!ascending) {
      tmp.resize(ge - gs);
      for (size_t k = gs; k < ge; ++k) tmp[k - gs] = {vg.val[k], vg.mem[k]};
      std::sort(tmp.begin(), tmp.end(), [](const auto &x, const auto &y) { return x.second < y.second; });
      for (size_t k = gs; k < ge; ++k) {
        vg.val[k] = tmp[k - gs].first;
        vg.mem[k] = tmp[k - gs].second;
      }
    }
    gs = ge;
  }
  val.swap(vg.val);
  mem.swap(vg.mem);
}

}  // namespace

// One split of the column colouring. vals holds the attribute by list
// position; each sub-group (range of list, one colour, two or more
// columns) whose values span more than the tolerance is cut into runs of
// its values in ascending order: the first run keeps the sub-group's
// colour, every further run takes the next free colour. A sub-group of two
// is cut as it stands. Returns the runs of two or more columns.
std::vector<std::pair<int64_t, int64_t>> mipautom_split_by_key(const std::vector<std::pair<int64_t, int64_t>> &groups,
                                                               int32_t *list, double *vals, int64_t *colour,
                                                               int64_t *next, DetClock *clock) {
  std::vector<std::pair<int64_t, int64_t>> out;
  for (const auto &g : groups) {
    const int64_t b = g.first, e = g.second, len = e - b;
    double lo = 1e300, hi = -1e300;
    for (int64_t k = b; k < e; ++k) {
      lo = std::fmin(lo, vals[k]);
      hi = std::fmax(hi, vals[k]);
    }
    detclock_charge(clock, uint64_t(len));
    if (!(hi - lo > kTol)) {
      out.push_back(g);
      continue;
    }
    if (len > 2) sort_dbl_int_asc(len, vals + b, list + b, clock);
    const int64_t base = colour[list[b]];
    int64_t rs = b;
    for (int64_t k = b + 1; k <= e; ++k) {
      if (k < e && std::fabs(vals[k] - vals[rs]) <= kTol) continue;
      const int64_t c = rs == b ? base : (*next)++;
      for (int64_t t = rs; t < k; ++t) colour[list[t]] = c;
      if (k - rs >= 2) out.emplace_back(rs, k);
      rs = k;
    }
  }
  return out;
}

// The same split on an attribute given per column (attr[j]), gathered
// through the column list.
std::vector<std::pair<int64_t, int64_t>> mipautom_split_by_attribute(
    const std::vector<std::pair<int64_t, int64_t>> &groups, int32_t *list, int64_t m, const double *attr,
    int64_t *colour, int64_t *next, DetClock *clock) {
  std::vector<double> vals(static_cast<size_t>(m));
  for (const auto &g : groups)
    for (int64_t k = g.first; k < g.second; ++k) vals[size_t(k)] = attr[list[k]];
  return mipautom_split_by_key(groups, list, vals.data(), colour, next, clock);
}

void mipautom_graph_free(ZLVENV *env, SymmetryGraph **g) {
  if (g == nullptr || *g == nullptr) return;
  Allocator *a = env->allocator;
  zlvsys_free(a, &(*g)->colour);
  zlvsys_free(a, &(*g)->adjstart);
  zlvsys_free(a, &(*g)->checkperm);
  zlvsys_free(a, g);
}

bool mipautom_indicator_live(const IndicatorSet *ind, int32_t q, int32_t ncols) {
  if (ind == nullptr || q < 0 || q >= ind->count || ind->state[q] == MIPIVAR_REMOVED) return false;
  if (ind->settled != nullptr && ind->settled[q] != 0) return false;
  const int32_t z = ind->indcol[q], x = ind->lincol[q];
  return z >= 0 && z < ncols && x >= 0 && x < ncols;
}

char *mipautom_mark_column_types(ZLVENV *env, int32_t n, const char *types, const SosData *sos,
                                 const IndicatorSet *ind, int *status) {
  auto *t = static_cast<char *>(zlvsys_malloc(env->allocator, size_t(n > 0 ? n : 1)));
  if (t == nullptr) {
    if (status != nullptr) *status = 1001;
    return nullptr;
  }
  for (int32_t j = 0; j < n; ++j) t[j] = types != nullptr ? types[j] : 'C';
  if (sos != nullptr)
    for (int32_t k = 0; k < sos->count; ++k)
      for (int64_t e = sos->begins[k]; e < sos->begins[k + 1]; ++e) {
        const int32_t j = sos->members[e];
        if (j >= 0 && j < n && t[j] == 'C') t[j] = 'D';
      }
  // Removed constraints mark their linked column all the same.
  if (ind != nullptr)
    for (int32_t q = 0; q < ind->count; ++q) {
      const int32_t j = ind->lincol[q];
      if (j >= 0 && j < n && t[j] == 'C') t[j] = 'D';
    }
  if (status != nullptr) *status = 0;
  return t;
}

namespace {

int build_graph(ZLVENV *env, const SymmGraphInput *in, double fraction, SymmetryGraph **out) {
  const int32_t c = in->ncols, r = in->nrows;
  if (c < 2 || r < 2) return 0;
  DetClock *clock = detmt_env_clock(env);
  uint64_t work = 0;
  // Listed columns and their keys. A column of a live indicator constraint
  // is listed even when no row holds it: left out, it would be isolated and
  // the constraint's gadget dropped, so the other column of the constraint
  // could be exchanged with columns the constraint does not bound.
  const IndicatorSet *ind = in->ind != nullptr && in->ind->count > 0 ? in->ind : nullptr;
  const int32_t k_ind = ind != nullptr ? ind->count : 0;
  std::vector<char> listed(static_cast<size_t>(c), 0);
  for (int32_t j = 0; j < c; ++j) listed[size_t(j)] = in->matcnt[j] > 0 ? 1 : 0;
  for (int32_t q = 0; q < k_ind; ++q)
    if (mipautom_indicator_live(ind, q, c)) listed[size_t(ind->indcol[q])] = listed[size_t(ind->lincol[q])] = 1;
  std::vector<int32_t> list;
  list.reserve(size_t(c));
  for (int32_t j = 0; j < c; ++j)
    if (listed[size_t(j)]) list.push_back(j);
  const int64_t m = int64_t(list.size());
  auto type_of = [&](int32_t j) { return in->types != nullptr ? in->types[j] : 'C'; };
  std::vector<double> key(static_cast<size_t>(m));
  bool vt = false, vo = false, vu = false, vl = false;
  double kmin = 1e300, kmax = -1e300;
  for (int64_t k = 0; k < m; ++k) {
    const int32_t j = list[size_t(k)];
    const double u = in->ub[j], l = in->lb[j], o = in->obj[j];
    double v = u <= -1e10 ? o - 1823461293.7 : u >= 1e10 ? o + 1823461293.7 : 0.18234612937 * u + o;
    v += l <= -1e10 ? -332501108.96220773 : l >= 1e10 ? 332501108.96220773 : 0.03325011089622078 * l;
    const char t = type_of(j);
    if (t == 'B' || t == 'I') v += 5.484075825765909;
    else if (t == 'D') v += 904.5108979220994;
    else if (t == 'N') v += 164.934061209078;
    else if (t == 'S') v += 30.075087662750036;
    key[size_t(k)] = v;
    kmin = v < kmin ? v : kmin;
    kmax = v > kmax ? v : kmax;
    const int32_t f = list[0];
    vt = vt || t != type_of(f);
    vo = vo || o != in->obj[f];
    vu = vu || u != in->ub[f];
    vl = vl || l != in->lb[f];
  }
  work += uint64_t(m) * 4;
  std::vector<int64_t> colour(static_cast<size_t>(c), 0);
  int64_t next = 1;
  const bool sorted = m > 0 && kmax - kmin > kTol;
  if (sorted) sort_dbl_int_asc(m, key.data(), list.data(), clock);
  if (!vt && !vo && !vu && !vl && !sorted) {
    for (int32_t j : list) colour[size_t(j)] = 1;
    next = 2;
  } else if (m > 0) {
    std::vector<std::pair<int64_t, int64_t>> groups;
    int64_t rs = 0;
    for (int64_t k = 1; k <= m; ++k) {
      if (k < m && (!sorted || std::fabs(key[size_t(k)] - key[size_t(rs)]) <= kTol)) continue;
      const int64_t col = next++;
      for (int64_t t = rs; t < k; ++t) colour[size_t(list[size_t(t)])] = col;
      if (k - rs >= 2) groups.emplace_back(rs, k);
      rs = k;
    }
    if (vt) {
      // The type of each listed column ('B' counted as 'I'), by position.
      std::vector<double> tv(static_cast<size_t>(m));
      for (int64_t k = 0; k < m; ++k) {
        const char t = type_of(list[size_t(k)]);
        tv[size_t(k)] = double(t == 'B' ? 'I' : t);
      }
      groups = mipautom_split_by_key(groups, list.data(), tv.data(), colour.data(), &next, clock);
    }
    if (vo) groups = mipautom_split_by_attribute(groups, list.data(), m, in->obj, colour.data(), &next, clock);
    if (vu) groups = mipautom_split_by_attribute(groups, list.data(), m, in->ub, colour.data(), &next, clock);
    if (vl) groups = mipautom_split_by_attribute(groups, list.data(), m, in->lb, colour.data(), &next, clock);
  }
  if (double(next) > fraction * double(m)) {
    detclock_charge(clock, work);
    return -1;
  }
  // Size test and the mode.
  const bool rowmode = in->rbeg != nullptr && c >= r;
  int64_t nz = 0;
  if (rowmode) {
    for (int32_t i = 0; i < r; ++i)
      if (in->rcnt[i] > 0) nz += in->rcnt[i];
  } else {
    for (int32_t j = 0; j < c; ++j)
      if (in->matcnt[j] > 0) nz += in->matcnt[j];
  }
  if (nz < 3) {
    detclock_charge(clock, work);
    return 0;
  }
  std::vector<double> sign(static_cast<size_t>(r));
  for (int32_t i = 0; i < r; ++i) sign[size_t(i)] = in->rhs[i] < 0 ? -1.0 : 1.0;
  auto row_absent = [&](int32_t i) { return rowmode && in->rcnt[i] < 0; };
  // Coefficient statistics.
  ValueGroups vg;
  std::vector<double> coef;
  coef.reserve(size_t(nz));
  // Columns listed for an indicator constraint alone (count 0 or less)
  // have no entries.
  auto entries_end = [&](int32_t j) { return in->matcnt[j] > 0 ? in->matend[j] : in->matbeg[j]; };
  for (int32_t j : list)
    for (int64_t e = in->matbeg[j]; e < entries_end(j); ++e) {
      const int32_t i = in->matind[e];
      if (i < 0 || i >= r || row_absent(i)) continue;
      coef.push_back(in->matval[e] * sign[size_t(i)]);
    }
  work += coef.size();
  bool vary = false;
  for (size_t k = 1; k < coef.size() && !vary; ++k) vary = std::fabs(coef[k] - coef[0]) > kTol;
  double M = 0;
  if (vary) {
    // Only the values matter here, not the arrangement of equal ones: the
    // runs of the sorted list are taken over its distinct values, each
    // standing for as many entries as it occurs.
    detclock_charge(clock, 2 * uint64_t(coef.size()));
    // Runs over (value, count) pairs in ascending value order; the longest
    // one gives M, the first among equally long ones.
    int64_t bestlen = 0, runlen = 0;
    double runval = 0;
    auto take = [&](double v, int64_t count, bool first) {
      if (!first && std::fabs(v - runval) <= kTol) {
        runlen += count;
        return;
      }
      if (!first && runlen > bestlen) {
        bestlen = runlen;
        M = runval;
      }
      runval = v;
      runlen = count;
    };
    if (group_values(coef.data(), coef.size(), vg)) {
      for (size_t t = 0; t < vg.dsort.size(); ++t)
        take(vg.dsort[t].first, vg.dstart[size_t(vg.dsort[t].second)], t == 0);
    } else {
      // Mostly distinct values: the list itself is sorted.
      vg.enabled = false;
      std::sort(coef.begin(), coef.end());
      for (size_t k = 0; k < coef.size(); ++k) take(coef[k], 1, k == 0);
    }
    if (runlen > bestlen) M = runval;
  }
  const SosData *sos = in->sos;
  const int32_t s = sos != nullptr ? sos->count : 0;
  const int64_t base_aux = int64_t(c) + r + s + k_ind;
  std::vector<Edge> edges;
  edges.reserve(size_t(nz) + size_t(m));
  std::vector<double> auxval;
  auto new_aux = [&](double v) {
    auxval.push_back(v);
    return base_aux + int64_t(auxval.size()) - 1;
  };
  std::vector<double> rk;
  std::vector<int64_t> rp;
  std::vector<std::pair<double, int64_t>> sort_tmp;
  // Links the entries rk/rp of one line (owner the line's node, rp[t] +
  // offset the other ends) group by equal value: the most common value M
  // directly, every other value through one auxiliary node. member_first
  // puts the other end first in a direct edge.
  auto link_groups = [&](int64_t owner, int64_t offset, bool member_first) {
    double lo = 1e300, hi = -1e300;
    for (double v : rk) {
      lo = v < lo ? v : lo;
      hi = v > hi ? v : hi;
    }
    if (hi - lo > kTol) sort_runs(rk, rp, sort_tmp, vg, clock);
    size_t rs = 0;
    for (size_t k = 1; k <= rk.size(); ++k) {
      if (k < rk.size() && std::fabs(rk[k] - rk[rs]) <= kTol) continue;
      if (std::fabs(rk[rs] - M) <= kTol) {
        for (size_t t = rs; t < k; ++t)
          edges.push_back(member_first ? Edge{offset + rp[t], owner} : Edge{owner, offset + rp[t]});
      } else {
        const int64_t x = new_aux(rk[rs]);
        edges.push_back({owner, x});
        for (size_t t = rs; t < k; ++t) edges.push_back({offset + rp[t], x});
      }
      rs = k;
    }
  };
  if (!vary) {
    for (int32_t j : list)
      for (int64_t e = in->matbeg[j]; e < entries_end(j); ++e) {
        const int32_t i = in->matind[e];
        if (i < 0 || i >= r || row_absent(i)) continue;
        edges.push_back({int64_t(c) + i, j});
      }
  } else if (!rowmode) {
    for (int32_t j : list) {
      rk.clear();
      rp.clear();
      for (int64_t e = in->matbeg[j]; e < entries_end(j); ++e) {
        const int32_t i = in->matind[e];
        if (i < 0 || i >= r) continue;
        rk.push_back(in->matval[e] * sign[size_t(i)]);
        rp.push_back(i);
      }
      link_groups(j, int64_t(c), true);
    }
  } else {
    for (int32_t i = 0; i < r; ++i) {
      if (in->rcnt[i] <= 0) continue;
      rk.clear();
      rp.clear();
      for (int64_t e = in->rbeg[i]; e < in->rend[i]; ++e) {
        const int32_t j = in->rind[e];
        if (j < 0 || j >= c || in->matcnt[j] <= 0) continue;
        rk.push_back(in->rval[e] * sign[size_t(i)]);
        rp.push_back(j);
      }
      link_groups(int64_t(c) + i, 0, false);
    }
  }
  int64_t maxset = 0;
  for (int32_t t = 0; t < s; ++t) {
    const int64_t b = sos->begins[t], e = sos->begins[t + 1];
    maxset = std::max<int64_t>(maxset, e - b);
    if (e <= b) continue;
    const int64_t sv = int64_t(c) + r + t;
    if (sos->types[t] == '1') {
      const int64_t h = new_aux(1e75);
      edges.push_back({sv, h});
      for (int64_t k = b; k < e; ++k) {
        const int32_t j = sos->members[k];
        if (j >= 0 && j < c && listed[size_t(j)]) edges.push_back({h, j});
      }
    } else {
      for (int64_t k = b; k < e; ++k) {
        const int32_t j = sos->members[k];
        if (j < 0 || j >= c || !listed[size_t(j)]) continue;
        const int64_t x = new_aux(double(k - b + 1));
        edges.push_back({sv, x});
        edges.push_back({j, x});
      }
    }
  }
  // Indicator constraints: a hub valued by the active value of the
  // indicator column joins the constraint and that column; the linked column
  // joins the constraint directly. A constraint fixed active is valued by
  // the value its indicator column is fixed at, so that it is never
  // exchanged with a constraint whose indicator is fixed inactive.
  for (int32_t q = 0; q < k_ind; ++q) {
    if (!mipautom_indicator_live(ind, q, c)) continue;
    const int32_t z = ind->indcol[q], x = ind->lincol[q];
    double hv = ind->state[q] > 0 ? 1.0 : -1.0;
    if (ind->state[q] == MIPIVAR_FORCED && in->ub[z] <= 0.5) hv = -1.0;
    const int64_t qv = int64_t(c) + r + s + q;
    const int64_t h = new_aux(hv);
    edges.push_back({qv, h});
    edges.push_back({int64_t(z), h});
    edges.push_back({qv, int64_t(x)});
  }
  work += edges.size() * 2;
  const int64_t naux = int64_t(auxval.size());
  const int64_t n = base_aux + naux;
  Allocator *a = env->allocator;
  auto *g = static_cast<SymmetryGraph *>(zlvsys_calloc(a, 1, sizeof(SymmetryGraph)));
  if (g == nullptr) return 1001;
  g->nvert = n;
  g->nedges = int64_t(edges.size());
  g->ncolvert = c;
  g->nrowvert = r + s + k_ind;
  g->colour = static_cast<int64_t *>(zlvsys_malloc(a, size_t(n) * sizeof(int64_t)));
  g->adjstart = static_cast<int64_t *>(zlvsys_malloc(a, size_t(n + 1 + 2 * g->nedges) * sizeof(int64_t)));
  // The graph is the caller's once it is handed out; a work array that
  // throws before that frees it here.
  AtScopeEnd free_graph{[&] { mipautom_graph_free(env, &g); }};
  if (g->colour == nullptr || g->adjstart == nullptr) return 1001;
  g->adj = g->adjstart + n + 1;
  int64_t *col = g->colour;
  for (int32_t j = 0; j < c; ++j) col[j] = colour[size_t(j)];
  // Auxiliary vertices by value, also when the coefficients do not vary:
  // in creation order equal positions of two sets of special ordered sets
  // (or equal indicator hubs apart) would get colours of their own, and
  // identical sets would never be exchanged.
  if (naux > 0) {
    std::vector<double> v(auxval);
    std::vector<int64_t> id(static_cast<size_t>(naux));
    for (int64_t k = 0; k < naux; ++k) id[size_t(k)] = base_aux + k;
    sort_runs(v, id, sort_tmp, vg, clock);
    int64_t rs = 0;
    for (int64_t k = 1; k <= naux; ++k) {
      if (k < naux && std::fabs(v[size_t(k)] - v[size_t(rs)]) <= kTol) continue;
      const int64_t cc = next++;
      for (int64_t t = rs; t < k; ++t) col[id[size_t(t)]] = cc;
      rs = k;
    }
  }
  // Rows by |rhs|, then sense.
  {
    std::vector<double> v(static_cast<size_t>(r));
    std::vector<int32_t> id(static_cast<size_t>(r));
    for (int32_t i = 0; i < r; ++i) {
      v[size_t(i)] = std::fabs(in->rhs[i]);
      id[size_t(i)] = i;
    }
    sort_dbl_int_asc(r, v.data(), id.data(), clock);
    int64_t b = next, prev_r = 0, last_base = next;
    int64_t rs = 0;
    bool first = true;
    for (int64_t k = 1; k <= r; ++k) {
      if (k < r && std::fabs(v[size_t(k)] - v[size_t(rs)]) <= kTol) continue;
      if (!first) b += 3 + prev_r;
      first = false;
      int64_t nr = 0;
      for (int64_t t = rs; t < k; ++t) {
        const int32_t i = id[size_t(t)];
        const char sn = in->sense[i];
        int64_t cc;
        if (sn == 'E') cc = b;
        else if (sn == 'R') cc = b + 3 + nr++;
        else if (sign[size_t(i)] > 0) cc = sn == 'L' ? b + 1 : b + 2;
        else cc = sn == 'L' ? b + 2 : b + 1;
        col[int64_t(c) + i] = cc;
      }
      prev_r = nr;
      last_base = b;
      rs = k;
    }
    const int64_t B = last_base + prev_r;
    for (int32_t t = 0; t < s; ++t) {
      const int64_t z = sos->begins[t + 1] - sos->begins[t];
      col[int64_t(c) + r + t] = z <= 0 ? B + 3 : B + 3 + 2 * z + (sos->types[t] != '1' ? 1 : 0);
    }
    // Indicator constraints by right-hand side, then sense.
    if (k_ind > 0) {
      std::vector<int32_t> iid(static_cast<size_t>(k_ind));
      for (int32_t q = 0; q < k_ind; ++q) iid[size_t(q)] = q;
      sort_idx_by_dbl_asc(k_ind, ind->rhs, iid.data(), clock);
      auto iv = [&](int64_t t) { return ind->rhs[iid[size_t(t)]]; };
      int64_t base = B + 5 + 2 * maxset, qs = 0;
      for (int64_t t = 1; t <= k_ind; ++t) {
        if (t < k_ind && std::fabs(iv(t) - iv(qs)) <= kTol) continue;
        for (int64_t u = qs; u < t; ++u) {
          const int32_t q = iid[size_t(u)];
          const char sn = ind->sense[q];
          col[int64_t(c) + r + s + q] = sn == 'E' ? base : sn == 'L' ? base + 1 : base + 2;
        }
        qs = t;
        if (t < k_ind) base += 3;
      }
      next = base + 3;
      work += uint64_t(k_ind) * 2;
    } else {
      next = B + 8 + 2 * maxset;
    }
  }
  // Adjacency.
  int64_t *start = g->adjstart;
  std::memset(start, 0, size_t(n + 1) * sizeof(int64_t));
  for (const Edge &e : edges) {
    ++start[e.a + 1];
    ++start[e.b + 1];
  }
  for (int64_t v = 0; v < n; ++v) start[v + 1] += start[v];
  std::vector<int64_t> fill(start, start + n);
  for (const Edge &e : edges) {
    g->adj[fill[size_t(e.a)]++] = e.b;
    g->adj[fill[size_t(e.b)]++] = e.a;
  }
  for (int64_t v = n - 1; v >= 0; --v)
    if (start[v + 1] == start[v]) {
      col[v] = next++;
      ++g->nisolated;
    }
  g->ncolours = next;
  work += uint64_t(n) * 3 + edges.size() * 4;
  detclock_charge(clock, work);
  *out = g;
  g = nullptr;
  return 0;
}

}  // namespace

int mipautom_build_graph(ZLVENV *env, const SymmGraphInput *in, double fraction, SymmetryGraph **out) {
  *out = nullptr;
  // Work arrays that cannot grow free themselves; so does the graph.
  try {
    return build_graph(env, in, fraction, out);
  } catch (const std::bad_alloc &) {
    *out = nullptr;
    return 1001;
  }
}
