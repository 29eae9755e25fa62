// Fixings and equivalences read from the clique table.
#include <algorithm>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipdbagg.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/mempool.h"

static int mipcliq_fix_contradictions_bounds_unguarded(ZLVENV *env, CliqueTable *t, double *lower, double *upper) {
  t = mipcliq_resolve(t);
  if (t == nullptr || t->count == 0) return 0;
  const int32_t n = t->ncols;
  std::vector<int32_t> pos(size_t(n), -1), neg(size_t(n), -1);
  bool changed = false;
  uint64_t work = 0;
  for (int32_t i = 0; i < t->count; ++i) {
    const int32_t len = t->lengths[i];
    const int32_t *lit = t->literals[i];
    int32_t both = -1;
    for (int32_t k = 0; k < len && both < 0; ++k) {
      const int32_t v = lit[k];
      if (v == 0) continue;
      const int32_t c = mipcliq_literal_column(v);
      if (v < 0) {
        if (pos[size_t(c)] == i) {
          both = c;
          break;
        }
        if (neg[size_t(c)] == i) {
          lower[c] = 1.0;
          changed = true;
        }
        neg[size_t(c)] = i;
      } else {
        if (neg[size_t(c)] == i) {
          both = c;
          break;
        }
        if (pos[size_t(c)] == i) {
          upper[c] = 0.0;
          changed = true;
        }
        pos[size_t(c)] = i;
      }
    }
    work += uint64_t(len);
    if (both >= 0) {
      for (int32_t k = 0; k < len; ++k)
        if (lit[k] != 0 && mipcliq_literal_column(lit[k]) != both) mipcliq_fix_false(lit[k], lower, upper);
      mipcliq_empty_slot(t, i);
      changed = true;
    }
  }
  detclock_charge(detmt_env_clock(env), work);
  return changed ? mipcliq_remove_fixed(env, t, lower, upper) : 0;
}

int mipcliq_fix_contradictions(ZLVENV *env, MipSearchState *st, CliqueTable *t) {
  if (st == nullptr || st->glb == nullptr || st->gub == nullptr) return 0;
  return mipcliq_fix_contradictions_bounds(env, t, st->glb, st->gub);
}

// Strongly connected components of the literal implication graph (node j:
// column j at zero, node n + j: at one; a true literal makes every other
// literal of its cliques false, so it implies their complements; the
// targets of a clique are the complements of its literals).
//
// The edges are never enumerated member by member. Each clique keeps a
// shared cursor: the targets before it have been explored, so a node that
// reaches the clique resumes there; the explored targets still open (on the
// component stack) are summarised by the two with the smallest lowlinks, and
// a node folds the smaller one that is not its own complement (which is no
// successor of its own). A node whose own complement sits unexplored at the
// cursor scans the rest of the clique on a private position, leaving the
// cursor for the members to whom that target is a successor. The tree edges,
// and so the visiting order, the roots and the kept sides, are those of the
// plain enumeration; the work is linear in the total clique length but for
// the summaries rebuilt when a node in them completes its component.
static int mipcliq_equivalent_literals_unguarded(ZLVENV *env, CliqueTable *table, const char *column_types, const double *lower,
                                const double *upper, int32_t *eq_out, int32_t *infeasible_out) {
  (void)lower;
  (void)upper;
  if (infeasible_out != nullptr) *infeasible_out = 0;
  CliqueTable *t = mipcliq_resolve(table);
  if (t == nullptr) return 0;
  const int32_t n = t->ncols;
  if (eq_out != nullptr)
    for (int32_t j = 0; j < n; ++j) eq_out[j] = j + 1;
  if (t->count == 0) return 0;
  if (t->occ0 == nullptr && mipcliq_ensure_lists(env, t) != 0) return 0;
  const int32_t nn = 2 * n;
  auto lit_of = [n](int32_t u) { return u < n ? -(u + 1) : (u - n) + 1; };
  auto node_of = [n](int32_t v) { return v > 0 ? n + v - 1 : ~v; };
  auto occ_count = [t](int32_t v) {
    const int32_t c = mipcliq_literal_column(v);
    return v > 0 ? t->occ_count1[c] : t->occ_count0[c];
  };
  auto occ_list = [t](int32_t v) {
    const int32_t c = mipcliq_literal_column(v);
    return v > 0 ? t->occ1[c] : t->occ0[c];
  };
  std::vector<int32_t> index(size_t(nn), -1), low(size_t(nn), 0), comp(size_t(nn), -1), root_of(size_t(nn), -1), stack;
  std::vector<char> on(size_t(nn), 0);
  constexpr int32_t kDropped = 2100000000;
  struct Summary {
    int32_t cursor = 0;
    int32_t n1 = -1, l1 = kDropped, n2 = -1, l2 = kDropped;
    int32_t closed = 0;  // the positions before it hold completed targets only
  };
  std::vector<Summary> sums(size_t(t->count));
  auto enter = [](Summary &m, int32_t w, int32_t lw) {
    if (w == m.n1) {
      m.l1 = std::min(m.l1, lw);
    } else if (w == m.n2) {
      m.l2 = std::min(m.l2, lw);
      if (m.l2 < m.l1) {
        std::swap(m.n1, m.n2);
        std::swap(m.l1, m.l2);
      }
    } else if (lw < m.l1) {
      m.n2 = m.n1;
      m.l2 = m.l1;
      m.n1 = w;
      m.l1 = lw;
    } else if (lw < m.l2) {
      m.n2 = w;
      m.l2 = lw;
    }
  };
  auto fold = [](const Summary &m, int32_t excluded) {
    if (m.n1 >= 0 && m.n1 != excluded) return m.l1;
    if (m.n2 >= 0 && m.n2 != excluded) return m.l2;
    return kDropped;
  };
  uint64_t work = 0;
  // A rebuild enters the explored targets still open in clique order. A
  // completed node never reopens, so the scan starts after the prefix of
  // positions known to be completed and moves that prefix on: on a long
  // clique whose targets complete one by one (set partitioning) rebuilds
  // stay linear in all instead of quadratic. The work charged is one unit
  // per position scanned.
  auto rebuild = [&](int32_t s) {
    Summary &m = sums[size_t(s)];
    m.n1 = m.n2 = -1;
    m.l1 = m.l2 = kDropped;
    const int32_t *lit = t->literals[s];
    int32_t p = m.closed;
    work += uint64_t(m.cursor - p);
    for (; p < m.cursor; ++p) {
      if (lit[p] == 0) continue;
      const int32_t w = node_of(-lit[p]);
      if (index[size_t(w)] == -1 || on[size_t(w)] != 0) break;
    }
    m.closed = p;
    for (; p < m.cursor; ++p) {
      if (lit[p] == 0) continue;
      const int32_t w = node_of(-lit[p]);
      if (index[size_t(w)] != -1 && on[size_t(w)] != 0) enter(m, w, low[size_t(w)]);
    }
  };
  struct Frame {
    int32_t node, occ, pos;  // pos: private position in the current clique, -1 on the shared cursor
  };
  std::vector<Frame> frames;
  frames.reserve(size_t(nn) + 1);  // one frame per node at most: frames never move
  int32_t counter = 0;
  auto visit = [&](int32_t w) {
    index[size_t(w)] = low[size_t(w)] = counter++;
    stack.push_back(w);
    on[size_t(w)] = 1;
    frames.push_back({w, 0, -1});
  };
  for (int32_t c = 0; c < n; ++c) {
    if (column_types != nullptr && column_types[c] != 'B') continue;
    for (int32_t start : {c, n + c}) {
      if (index[size_t(start)] != -1) continue;
      visit(start);
      while (!frames.empty()) {
        Frame &f = frames.back();
        const int32_t u = f.node;
        const int32_t v = lit_of(u);
        const int32_t col = mipcliq_literal_column(v);
        const int32_t own = node_of(-v);  // u's own complement: a target of its cliques, no successor
        const int32_t cnt = occ_count(v);
        const int32_t *occ = occ_list(v);
        bool pushed = false;
        while (!pushed && f.occ < cnt) {
          const int32_t s = occ[f.occ];
          const int32_t len = t->lengths[s];
          const int32_t *lit = t->literals[s];
          Summary &m = sums[size_t(s)];
          if (f.pos < 0) {
            while (m.cursor < len) {
              const int32_t p = m.cursor;
              const int32_t o = lit[p];
              ++work;
              if (o == 0) {
                ++m.cursor;
                continue;
              }
              const int32_t w = node_of(-o);
              if (mipcliq_literal_column(o) == col) {
                if (index[size_t(w)] == -1) {
                  f.pos = p + 1;  // the cursor waits for a member to whom w is a successor
                  break;
                }
                if (on[size_t(w)] != 0) enter(m, w, low[size_t(w)]);
                ++m.cursor;
                continue;
              }
              ++m.cursor;
              if (index[size_t(w)] == -1) {
                visit(w);
                enter(m, w, low[size_t(w)]);
                pushed = true;
                break;
              }
              if (on[size_t(w)] != 0) {
                enter(m, w, low[size_t(w)]);
                low[size_t(u)] = std::min(low[size_t(u)], low[size_t(w)]);
              }
            }
            if (pushed) break;
            if (f.pos < 0) {
              low[size_t(u)] = std::min(low[size_t(u)], fold(m, own));
              ++f.occ;
              continue;
            }
          }
          while (f.pos < len) {
            const int32_t o = lit[f.pos++];
            ++work;
            if (o == 0 || mipcliq_literal_column(o) == col) continue;
            const int32_t w = node_of(-o);
            if (index[size_t(w)] == -1) {
              visit(w);
              pushed = true;
              break;
            }
            if (on[size_t(w)] != 0) low[size_t(u)] = std::min(low[size_t(u)], low[size_t(w)]);
          }
          if (pushed) break;
          low[size_t(u)] = std::min(low[size_t(u)], fold(m, own));
          f.pos = -1;
          ++f.occ;
        }
        if (pushed) continue;
        // u is finished.
        if (low[size_t(u)] == index[size_t(u)]) {
          const size_t top = stack.size();
          size_t bottom = top;
          int32_t w;
          do {
            w = stack[--bottom];
            on[size_t(w)] = 0;
            const int32_t cw = w < n ? w + n : w - n;
            comp[size_t(w)] = comp[size_t(cw)] == -1 ? nn + u : kDropped;
            root_of[size_t(w)] = u;
          } while (w != u);
          // Completed nodes leave the summaries of the cliques they are targets of.
          for (size_t k = bottom; k < top; ++k) {
            const int32_t r = stack[k];
            const int32_t cl = -lit_of(r);
            const int32_t rc = occ_count(cl);
            const int32_t *ro = occ_list(cl);
            work += uint64_t(rc);
            for (int32_t q = 0; q < rc; ++q)
              if (sums[size_t(ro[q])].n1 == r || sums[size_t(ro[q])].n2 == r) rebuild(ro[q]);
          }
          stack.resize(bottom);
        } else {
          // Still open: its final lowlink goes to the cliques it is a target of.
          const int32_t cl = -v;
          const int32_t rc = occ_count(cl);
          const int32_t *ro = occ_list(cl);
          work += uint64_t(rc);
          for (int32_t q = 0; q < rc; ++q) enter(sums[size_t(ro[q])], u, low[size_t(u)]);
        }
        frames.pop_back();
        if (!frames.empty()) {
          const int32_t p = frames.back().node;
          low[size_t(p)] = std::min(low[size_t(p)], low[size_t(u)]);
        }
      }
    }
  }
  detclock_charge(detmt_env_clock(env), work);
  // A component holding both literals of a column forces it both ways.
  for (int32_t j = 0; j < n; ++j)
    if (root_of[size_t(j)] >= 0 && root_of[size_t(j)] == root_of[size_t(n + j)] && infeasible_out != nullptr)
      *infeasible_out = 1;
  // Members aggregated with their component's root.
  for (int32_t i = 0; i < nn; ++i) {
    const int32_t k = comp[size_t(i)];
    if (k < 0 || k == kDropped || k == nn + i) continue;
    const int32_t root = k - nn;
    const int32_t d = i < n ? i : i - n, e = root < n ? root : root - n;
    if (d == e) {
      if (infeasible_out != nullptr) *infeasible_out = 1;
      continue;
    }
    if (eq_out != nullptr && i >= n) {
      // Column d at one is equivalent to the root literal.
      eq_out[d] = lit_of(root);
    } else if (eq_out != nullptr) {
      eq_out[d] = -lit_of(root);
    }
  }
  return 0;
}

namespace {

// One side of a probe: literal l (of column c) true makes every other
// literal of its cliques false. Returns false when l cannot be true (the
// column is then fixed).
bool mipcliq_probe_literal(const CliqueTable *t, double *lower, double *upper, int32_t l,
                           std::vector<int32_t> &implied, std::vector<int32_t> &visited, double *work) {
  const int32_t c = mipcliq_literal_column(l);
  const int32_t cnt = l > 0 ? t->occ_count1[c] : t->occ_count0[c];
  const int32_t *occ = l > 0 ? t->occ1[c] : t->occ0[c];
  for (int32_t k = 0; k < cnt; ++k) {
    const int32_t s = occ[k];
    *work += t->lengths[s];
    for (int32_t q = 0; q < t->lengths[s]; ++q) {
      const int32_t e = t->literals[s][q];
      if (e == l || e == 0) continue;
      const int32_t d = mipcliq_literal_column(e);
      const int32_t v = e > 0 ? 0 : 1;
      if (implied[size_t(d)] == -1) {
        implied[size_t(d)] = v;
        visited.push_back(d);
      } else if (implied[size_t(d)] != v) {
        if (l > 0)
          upper[c] = 0.0;
        else
          lower[c] = 1.0;
        return false;
      }
    }
  }
  return true;
}

}  // namespace

static int mipcliq_probe_fixings_unguarded(ZLVENV *env, CliqueTable *table, AggForest *forest, const char *column_types, double *lower,
                          double *upper, double budget, int32_t *changed_out) {
  if (changed_out != nullptr) *changed_out = 0;
  CliqueTable *t = mipcliq_resolve(table);
  if (t == nullptr || t->count == 0) return 0;
  if (t->occ0 == nullptr && mipcliq_ensure_lists(env, t) != 0) return 1001;
  const int32_t n = t->ncols;
  std::vector<int32_t> at_one(size_t(n), -1), at_zero(size_t(n), -1), v1, v0;
  double work = 0.0;
  for (int32_t c = 0; c < n && work <= budget; ++c) {
    if (!(upper[c] > lower[c]) || t->occ_count1[c] <= 0 || t->occ_count0[c] <= 0) continue;
    // A contradiction at one leaves the zero side unprobed, so nothing below
    // pairs up; one at zero (c is 1 then) still pairs the values found so
    // far, which hold for the column c must take.
    if (mipcliq_probe_literal(t, lower, upper, c + 1, at_one, v1, &work))
      mipcliq_probe_literal(t, lower, upper, -(c + 1), at_zero, v0, &work);
    {
      for (int32_t d : v1) {
        const int32_t a = at_one[size_t(d)], b = at_zero[size_t(d)];
        if (d == c || b == -1 || !(upper[d] > lower[d])) continue;
        if (a == b) {
          if (a == 1)
            lower[d] = 1.0;
          else
            upper[d] = 0.0;
          if (changed_out != nullptr) *changed_out = 1;
        } else if (forest != nullptr) {
          // x_c = x_d when d is at one with c, else x_c = 1 - x_d.
          mipdbagg_add_relation(env, forest, column_types, c, d, lower, a == 1 ? 1.0 : -1.0, a == 1 ? 0.0 : 1.0,
                                upper, nullptr, nullptr, nullptr);
        }
      }
    }
    for (int32_t d : v1) at_one[size_t(d)] = -1;
    for (int32_t d : v0) at_zero[size_t(d)] = -1;
    v1.clear();
    v0.clear();
  }
  detclock_charge(detmt_env_clock(env), uint64_t(work));
  return 0;
}

int mipcliq_record_equivalences(ZLVENV *env, AggForest *forest, const char *column_types, const int32_t *eq,
                                int32_t ncols, double *lower, double *upper) {
  if (forest == nullptr || eq == nullptr) return 0;
  for (int32_t d = 0; d < ncols; ++d) {
    const int32_t r = eq[d];
    if (r == d + 1 || r == 0) continue;
    const int32_t e = mipcliq_literal_column(r);
    if (e == d || e < 0 || e >= ncols) continue;
    // Column d at one is literal r: x_d = x_e or x_d = 1 - x_e.
    mipdbagg_add_relation(env, forest, column_types, d, e, lower, r > 0 ? 1.0 : -1.0, r > 0 ? 0.0 : 1.0, upper,
                          nullptr, nullptr, nullptr);
  }
  return 0;
}

// Work vectors that cannot grow report 1001.
int mipcliq_fix_contradictions_bounds(ZLVENV *env, CliqueTable *t, double *lower, double *upper) {
  try {
    return mipcliq_fix_contradictions_bounds_unguarded(env, t, lower, upper);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}

// Without memory for its work vectors the pass finds nothing: status 0, no
// equivalence, no infeasibility (the map is set to the identity before any
// of them is made, and written only after the search).
int mipcliq_equivalent_literals(ZLVENV *env, CliqueTable *table, const char *column_types, const double *lower,
                                const double *upper, int32_t *eq_out, int32_t *infeasible_out) {
  try {
    return mipcliq_equivalent_literals_unguarded(env, table, column_types, lower, upper, eq_out, infeasible_out);
  } catch (const std::bad_alloc &) {
    if (infeasible_out != nullptr) *infeasible_out = 0;
    return 0;
  }
}

int mipcliq_probe_fixings(ZLVENV *env, CliqueTable *table, AggForest *forest, const char *column_types, double *lower,
                          double *upper, double budget, int32_t *changed_out) {
  try {
    return mipcliq_probe_fixings_unguarded(env, table, forest, column_types, lower, upper, budget, changed_out);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}
