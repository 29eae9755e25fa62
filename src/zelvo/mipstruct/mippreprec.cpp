// Precedence presolve over the graph of rows x_u <= x_v: transitive
// reduction of the graph's rows, chain aggregation of knapsack rows along
// the graph, and the closure fixing of columns whose forced successors
// carry more weight than a knapsack row allows.
#include "zelvo/mipstruct/mippreprec.h"

#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/zlvgraph.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using prework::alloc_n;
using prework::clock_of;

// Replaces the depth limit when bit 2 of parameter 1159 is set; as an int32_t it still compares
// directly with the depth array.
constexpr int32_t kUnlimitedDepth = 2100000000;

// A column counts as present while its entry count is positive; the row scans below skip entries
// of other columns.
bool present(const PresolveState *ps, int32_t j) { return ps->col_count0[j] > 0; }
// Without a type array every column is continuous and none is binary, so in that case neither
// fixing pass finds a usable row.
bool continuous(const PresolveState *ps, int32_t j) {
  return ps->ctype == nullptr || ps->ctype[j] == 'C' || ps->ctype[j] == 'c';
}
bool binary(const PresolveState *ps, int32_t j) { return ps->ctype != nullptr && ps->ctype[j] == 'B'; }

// Work arrays of one call, freed together.
struct Work {
  // Stamped visit marks shared by the graph searches; each search takes a new stamp instead of
  // clearing the array.
  PrecMarks marks{};
  // Search depth per node, used by the transitive reduction only; it is written when a node is
  // marked, so it needs no initial value.
  int32_t *depth = nullptr;
  int32_t *queue = nullptr;
  int32_t *touched = nullptr;
  // Closure weight per column. It must be all zero between calls of mippreprec_closure_weight,
  // which uses zero to recognize a first touch.
  double *weight = nullptr;
  // Linked list of columns to fix at 0: head -1 means empty, link -1 means not listed, and link -2
  // ends the list.
  PrecFixList fix{nullptr, -1};
};

void free_work(ZLVENV *env, Work *w) {
  Allocator *a = env->allocator;
  zlvsys_free(a, &w->marks.marks);
  zlvsys_free(a, &w->depth);
  zlvsys_free(a, &w->queue);
  zlvsys_free(a, &w->touched);
  zlvsys_free(a, &w->weight);
  zlvsys_free(a, &w->fix.link);
}

// Sizes all arrays by n, the column count, because graph nodes are used directly as column
// indices. On 1001 the arrays already obtained stay in w, and the caller still has to run
// free_work.
int alloc_work(ZLVENV *env, int32_t n, Work *w) {
  Allocator *a = env->allocator;
  w->marks.marks = alloc_n<int32_t>(a, n);
  w->depth = alloc_n<int32_t>(a, n);
  w->queue = alloc_n<int32_t>(a, n);
  w->touched = alloc_n<int32_t>(a, n);
  w->weight = alloc_n<double>(a, n);
  w->fix.link = alloc_n<int32_t>(a, n);
  if (!w->marks.marks || !w->depth || !w->queue || !w->touched || !w->weight || !w->fix.link)
    return 1001;
  for (int32_t j = 0; j < n; ++j) {
    w->marks.marks[j] = 0;
    w->weight[j] = 0.0;
    w->fix.link[j] = -1;
  }
  w->marks.stamp = 0;
  w->marks.size = n;
  return 0;
}

// Transitive reduction: an edge v -> t is implied when t is reached from
// another successor w of v within the depth limit; its row goes.
int transitive_reduction(ZLVENV *env, PresolveState *ps, AdjacencyGraph *g, int32_t *prec_rows,
                         int32_t *P, int32_t limit, Work *w) {
  const int32_t n = g->nnodes;
  // Sized by the edge count, which bounds the out-degree of any single node.
  int32_t *arcs = alloc_n<int32_t>(env->allocator, g->nedges);
  if (arcs == nullptr) return 1001;
  int status = 0;
  int32_t removed = 0;
  uint64_t work = 0;
  for (int32_t v = 0; v < n && status == 0; ++v) {
    int32_t deg = 0;
    // The out-edges are copied first because the loop below unlinks edges from this same list
    // while it iterates.
    for (int32_t e = g->out_head[v]; e >= 0; e = g->edges[e].next_out) arcs[deg++] = e;
    work += uint64_t(deg) + 1;
    if (deg < 2) continue;
    for (int32_t a = 0; a < deg && status == 0; ++a) {
      const int32_t ew = arcs[a];
      // An edge already dropped may not serve as the detour. With v -> a, v -> b, a -> b and b ->
      // a, the search from a drops v -> b; without this test the search from b would then drop v
      // -> a too, and v would lose both successors.
      if (prec_rows[ew] < 0) continue;
      const int32_t first = g->edges[ew].v;
      mippreprec_marks_next(&w->marks);
      // Marking v without queueing it keeps the search from passing back through v, so every path
      // found avoids v's own edges and the marks stay valid while those edges are unlinked below.
      mippreprec_mark(&w->marks, v);
      mippreprec_mark(&w->marks, first);
      w->depth[first] = 0;
      int32_t qn = 0;
      w->queue[qn++] = first;
      for (int32_t q = 0; q < qn; ++q) {
        const int32_t x = w->queue[q];
        // A node at the limit is marked but not expanded. With limit 10, t may lie 10 edges beyond
        // the first successor, so a detour from v has at most 11 edges.
        if (w->depth[x] >= limit) continue;
        for (int32_t e = g->out_head[x]; e >= 0; e = g->edges[e].next_out) {
          const int32_t y = g->edges[e].v;
          ++work;
          if (mippreprec_marked(&w->marks, y)) continue;
          mippreprec_mark(&w->marks, y);
          w->depth[y] = w->depth[x] + 1;
          w->queue[qn++] = y;
        }
      }
      for (int32_t b = 0; b < deg && status == 0; ++b) {
        const int32_t et = arcs[b];
        if (b == a || prec_rows[et] < 0) continue;
        const int32_t t = g->edges[et].v;
        // Both v and first are marked without being reached by a detour, so they are excluded by
        // hand; this also keeps a parallel edge to first.
        if (t == v || t == first || !mippreprec_marked(&w->marks, t)) continue;
        // The out-list is singly linked, so the predecessor is searched in the current list;
        // arcs[b - 1] may already have been unlinked.
        int32_t prev = -1;
        for (int32_t e = g->out_head[v]; e >= 0 && e != et; e = g->edges[e].next_out) prev = e;
        zlvgraph_unlink_out(g, prev, et);
        const int32_t row = prec_rows[et];
        prec_rows[et] = -1;
        ++removed;
        status = presolve_drop_vector(env, ps, ps->row_start, ps->row_end, ps->row_colidx,
                                      ps->row_count, ps->col_count0, row, 0, 1);
      }
    }
  }
  zlvsys_free(env->allocator, &arcs);
  detclock_charge(clock_of(env), 3 * work);
  // Edges were only unlinked from the out-lists and flagged by -1 in prec_rows so far; compaction
  // follows once at the end, so edge indices stay stable during the loops, and P then takes the
  // remaining edge count.
  if (removed > 0) {
    zlvgraph_compact(env, g, prec_rows);
    *P = g->nedges;
  }
  return status;
}

// Knapsack closure fixing over the other rows; 0 or 1001.
int closure_rows(ZLVENV *env, PresolveState *ps, const AdjacencyGraph *g, const int32_t *row_list,
                 int32_t R, Work *w) {
  const int32_t m = ps->nrows;
  int32_t *cols = alloc_n<int32_t>(env->allocator, ps->ncols);
  double *coefs = alloc_n<double>(env->allocator, ps->ncols);
  const int status = cols != nullptr && coefs != nullptr ? 0 : 1001;
  if (status == 0) {
    uint64_t work = 0;
    // The other rows occupy the last R places of row_list and are read from the back.
    for (int32_t t = m - 1; t >= m - R; --t) {
      const int32_t i = row_list[t];
      if (ps->row_count[i] <= 0) continue;
      const char sense = ps->sense[i];
      if (sense != 'L' && sense != 'G') continue;
      // A G row is negated into less-or-equal form: -3x - 4y >= -5 becomes 3x + 4y <= 5.
      const double s = sense == 'G' ? -1.0 : 1.0;
      if (!(s * ps->rhs[i] > 1e-10)) continue;
      int32_t k = 0, entries = 0;
      bool ok = true;
      for (int64_t p = ps->row_start[i]; p < ps->row_end[i] && ok; ++p) {
        const int32_t c = ps->row_colidx[p];
        if (!present(ps, c)) continue;
        ++entries;
        const double a = s * ps->row_value[p];
        // One present entry that is not binary or not clearly positive rejects the whole row: the
        // closure argument needs every term to be nonnegative, since a negative term could make up
        // for the forced weight.
        if (!binary(ps, c) || !(a > 1e-10)) {
          ok = false;
          break;
        }
        // A column with a single entry has it in this row, so no precedence row can give it
        // predecessors and its coefficient would add nothing to another column's closure.
        if (ps->col_count0[c] > 1) {
          cols[k] = c;
          coefs[k++] = a;
        }
      }
      work += uint64_t(ps->row_end[i] - ps->row_start[i]);
      if (!ok || entries == 0 || k == 0) continue;
      // The slight upward scaling of the positive right-hand side keeps a weight that equals it up
      // to rounding from fixing a column. Hits only go on the list in w->fix; the caller applies
      // them.
      mippreprec_closure_weight(env, g, cols, coefs, k, &w->marks, ps->rhs[i] * 1.0000000000001 * s,
                                w->queue, w->touched, w->weight, &w->fix);
    }
    detclock_charge(clock_of(env), 2 * work);
  }
  zlvsys_free(env->allocator, &cols);
  zlvsys_free(env->allocator, &coefs);
  return status;
}

}  // namespace

// Stamps are even and step by 2: 2, 4, up to 2147483646, then on through the negative values to
// -4. There the marks are cleared except for bit 0 and counting restarts at 2, so a stale mark
// can't match a reused stamp. The addition is unsigned because signed overflow is undefined.
void mippreprec_marks_next(PrecMarks *m) {
  if (m->stamp == -4) {
    for (int32_t j = 0; j < m->size; ++j) m->marks[j] &= 1;
    m->stamp = 2;
    return;
  }
  m->stamp = m->stamp == 0 ? 2 : int32_t(uint32_t(m->stamp) + 2u);
}

// Adds each coefficient to its column and to all direct and indirect predecessors, since x_u = 1
// forces every successor to 1. For 3a + 4b <= 5 with u <= a and u <= b, u collects 3 and then 7,
// exceeds 5 and is listed. The return value counts only columns newly listed by this call.
// Coefficients must be positive and weight all zero on entry.
int32_t mippreprec_closure_weight(ZLVENV *env, const AdjacencyGraph *g, const int32_t *cols,
                                  const double *coefs, int32_t count, PrecMarks *marks,
                                  double threshold, int32_t *queue, int32_t *touched,
                                  double *weight, PrecFixList *fix) {
  int32_t nt = 0, listed = 0;
  uint64_t work = 0;
  const auto add = [&](int32_t j, double a) {
    // Zero weight means not yet touched. With positive coefficients a weight never returns to
    // zero, so each column enters touched once and n places suffice.
    if (weight[j] == 0.0) touched[nt++] = j;
    weight[j] += a;
  };
  for (int32_t t = 0; t < count; ++t) {
    const int32_t c = cols[t];
    const double a = coefs[t];
    add(c, a);
    // A new stamp per source column lets a predecessor receive this coefficient once, even when
    // several paths lead to the column, yet still collect from the other columns.
    mippreprec_marks_next(marks);
    mippreprec_mark(marks, c);
    int32_t qn = 0;
    queue[qn++] = c;
    for (int32_t q = 0; q < qn; ++q) {
      const int32_t x = queue[q];
      for (int32_t e = g->in_head[x]; e >= 0; e = g->edges[e].next_in) {
        const int32_t u = g->edges[e].u;
        ++work;
        if (mippreprec_marked(marks, u)) continue;
        mippreprec_mark(marks, u);
        queue[qn++] = u;
        add(u, a);
        // The link test prevents duplicates within and across calls. Listing 5 and then 8 gives
        // link[5] = -2, link[8] = 5 and head = 8.
        if (weight[u] > threshold && fix->link[u] == -1) {
          fix->link[u] = fix->head >= 0 ? fix->head : -2;
          fix->head = u;
          ++listed;
        }
      }
    }
  }
  // Only touched entries are reset, which restores the all-zero state without a pass over all
  // columns.
  for (int32_t t = 0; t < nt; ++t) weight[touched[t]] = 0.0;
  detclock_charge(clock_of(env), 3 * work + 2 * uint64_t(nt) + uint64_t(count));
  return listed;
}

// Empties the list and fixes its columns at 0. The count covers every listed column, including
// those skipped, so it can exceed the number actually fixed.
int mippreprec_fix_listed(ZLVENV *env, PresolveState *ps, PrecFixList *fix, int32_t *visited) {
  int status = 0;
  int32_t count = 0;
  int32_t j = fix->head;
  while (j >= 0) {
    // The successor is read before the link is reset. After a failure the walk goes on without
    // fixing, so the list still ends up empty with all links at -1.
    const int32_t next = fix->link[j];
    fix->link[j] = -1;
    ++count;
    // Only a column whose bounds still admit both 0 and 1 is fixed.
    if (status == 0 && ps->col_count0[j] >= 0 && ps->lb[j] <= 0.5 && ps->ub[j] > 0.5) {
      status = presolve_tighten_column_bounds(env, ps, j, -1, 0, &ps->bounds_tightened, 0.0, 0.0);
      if (status == 0) status = preutil_fix_column(env, ps, j, 0.0);
      if (status == 0) status = presolve_fix_column_at_bound(env, ps, j, 0);
    }
    j = next;
  }
  fix->head = -1;
  *visited = count;
  return status;
}

// Starts a chain at each eligible row that contains a source column, adds rows along the
// precedence edges, and tests every partial sum with mippreprec_closure_weight. A sum of
// less-or-equal rows is itself valid, so a column whose closure exceeds the summed right-hand side
// can be fixed at 0.
int mippreprec_second_pass(ZLVENV *env, PresolveState *ps, const AdjacencyGraph *g,
                           const int32_t *row_list, int32_t P, int32_t R, int32_t *fixed) {
  (void)P;
  *fixed = 0;
  const int32_t m = ps->nrows, n = ps->ncols;
  Allocator *al = env->allocator;
  Work w;
  int status = alloc_work(env, n, &w);
  int8_t *eligible = alloc_n<int8_t>(al, m);
  int32_t *used = alloc_n<int32_t>(al, m);
  int32_t *votes = alloc_n<int32_t>(al, m);
  int32_t *pos = alloc_n<int32_t>(al, m);
  int32_t *voted = alloc_n<int32_t>(al, m);
  int32_t *chain_rows = alloc_n<int32_t>(al, m);
  double *acc = alloc_n<double>(al, n);
  int32_t *agg = alloc_n<int32_t>(al, n);
  int32_t *agg_new = alloc_n<int32_t>(al, n);
  int8_t *in_agg = alloc_n<int8_t>(al, n);
  double *coefs = alloc_n<double>(al, n);
  PrecMarks prev_marks{alloc_n<int32_t>(al, n), 0, n};
  if (status == 0 && (!eligible || !used || !votes || !pos || !voted || !chain_rows || !acc ||
                      !agg || !agg_new || !in_agg || !coefs || !prev_marks.marks))
    status = 1001;
  uint64_t work = 0;
  if (status == 0) {
    for (int32_t i = 0; i < m; ++i) {
      eligible[i] = 0;
      used[i] = 0;
      votes[i] = 0;
      pos[i] = m;
    }
    for (int32_t j = 0; j < n; ++j) {
      acc[j] = 0.0;
      in_agg[j] = 0;
      prev_marks.marks[j] = 0;
    }
    // Eligible rows: live, not equalities, every present entry on a
    // non-continuous column.
    int32_t order = 0;
    for (int32_t t = m - 1; t >= m - R; --t) {
      const int32_t i = row_list[t];
      // Records the scan order, which later breaks ties between equally voted rows.
      pos[i] = order++;
      if (ps->row_count[i] <= 0 || ps->sense[i] == 'E') continue;
      bool ok = true, any = false;
      for (int64_t p = ps->row_start[i]; p < ps->row_end[i] && ok; ++p) {
        const int32_t c = ps->row_colidx[p];
        if (!present(ps, c)) continue;
        any = true;
        ok = !continuous(ps, c);
      }
      work += uint64_t(ps->row_end[i] - ps->row_start[i]);
      eligible[i] = ok && any ? 1 : 0;
    }
  }
  // A source has successors but no predecessors.
  const auto is_source = [&](int32_t j) { return g->out_head[j] >= 0 && g->in_head[j] < 0; };
  for (int32_t t = m - 1; status == 0 && t >= m - R; --t) {
    const int32_t start = row_list[t];
    if (!eligible[start]) continue;
    bool starts = false;
    for (int64_t p = ps->row_start[start]; p < ps->row_end[start] && !starts; ++p) {
      const int32_t c = ps->row_colidx[p];
      starts = present(ps, c) && is_source(c);
    }
    if (!starts) continue;
    // The tag differs for each start row and is never the initial 0, so used needs no reset
    // between chains, and a row may join several chains but each only once.
    const int32_t chain = start + 2;
    int32_t cur = start, prev = -1, nagg = 0, nrows = 0;
    double b = 0.0;
    for (;;) {
      // Add the current row in less-or-equal form.
      const double s = ps->sense[cur] == 'G' ? -1.0 : 1.0;
      used[cur] = chain;
      chain_rows[nrows++] = cur;
      bool bad = false;
      int32_t nnew = 0;
      for (int64_t p = ps->row_start[cur]; p < ps->row_end[cur]; ++p) {
        const int32_t c = ps->row_colidx[p];
        if (!present(ps, c)) continue;
        // Entries may cancel: 3x + 2y <= 4 plus -3x + 5z <= 1 gives 2y + 5z <= 5, and x leaves the
        // aggregate. Remainders below 1e-13 are set to exactly 0 because membership is tested by
        // comparison with 0.
        double v = acc[c] + s * ps->row_value[p];
        // A negative sum or a nonzero non-binary column makes the aggregate unusable for the
        // closure test. The rest of the row is still added before the chain ends.
        if (v < -1e-13) bad = true;
        if (std::fabs(v) < 1e-13) v = 0.0;
        if (v != 0.0 && !binary(ps, c)) bad = true;
        acc[c] = v;
        if (v != 0.0 && in_agg[c] == 0) {
          in_agg[c] = 1;
          agg_new[nnew++] = c;
        }
      }
      work += 2 * uint64_t(ps->row_end[cur] - ps->row_start[cur]);
      b += s * ps->rhs[cur];
      // Aggregate columns: the earlier ones still nonzero, then the new.
      int32_t k = 0;
      for (int32_t q = 0; q < nagg; ++q) {
        const int32_t c = agg[q];
        if (acc[c] != 0.0) agg[k++] = c;
        else in_agg[c] = 0;
      }
      for (int32_t q = 0; q < nnew; ++q) {
        const int32_t c = agg_new[q];
        if (acc[c] != 0.0) agg[k++] = c;
        else in_agg[c] = 0;
      }
      nagg = k;
      if (bad) break;
      for (int32_t q = 0; q < nagg; ++q) coefs[q] = acc[agg[q]];
      // The chain goes on only while each longer sum lists at least one new column.
      if (mippreprec_closure_weight(env, g, agg, coefs, nagg, &w.marks, b * 1.0000000000001, w.queue,
                                    w.touched, w.weight, &w.fix) == 0)
        break;
      // The next row: the eligible row of a successor that the most
      // entries of the current row point at.
      if (prev >= 0) {
        mippreprec_marks_next(&prev_marks);
        for (int64_t p = ps->row_start[prev]; p < ps->row_end[prev]; ++p)
          if (present(ps, ps->row_colidx[p])) mippreprec_mark(&prev_marks, ps->row_colidx[p]);
      }
      int32_t nv = 0;
      for (int64_t p = ps->row_start[cur]; p < ps->row_end[cur]; ++p) {
        const int32_t c = ps->row_colidx[p];
        if (!present(ps, c) || ps->col_count0[c] <= 1) continue;
        if (prev >= 0) {
          bool linked = false;
          for (int32_t e = g->in_head[c]; e >= 0 && !linked; e = g->edges[e].next_in)
            linked = mippreprec_marked(&prev_marks, g->edges[e].u);
          if (!linked) continue;
        }
        const bool neg = s * ps->row_value[p] < 0;
        for (int32_t e = g->out_head[c]; e >= 0; e = g->edges[e].next_out) {
          const int32_t u = g->edges[e].v;
          // Successors already in the aggregate cast no votes; for the others acc is 0, so q adds
          // nothing and the sign of the candidate's own entry decides.
          if (in_agg[u] != 0) continue;
          const double q = acc[u];
          for (int64_t h = ps->col_start[u]; h < ps->col_end[u]; ++h) {
            const int32_t r = ps->col_rowidx[h];
            ++work;
            if (ps->row_count[r] <= 0 || !eligible[r] || used[r] == chain) continue;
            const double cc = ps->col_value[h];
            // For a positive current entry, the candidate must also have a positive coefficient on
            // u in less-or-equal form. A G row with -2 on u passes: -2 > -1e-10 is false, which
            // equals neg, and 0 + 2 is nonnegative.
            const bool vote = ps->sense[r] == 'L' ? ((cc < 1e-10) == neg && cc + q >= -1e-10)
                                                  : ((cc > -1e-10) == neg && q - cc >= -1e-10);
            if (!vote) continue;
            if (votes[r]++ == 0) voted[nv++] = r;
          }
        }
      }
      int32_t best = -1;
      for (int32_t q = 0; q < nv; ++q) {
        const int32_t r = voted[q];
        if (best < 0 || votes[r] > votes[best] || (votes[r] == votes[best] && pos[r] < pos[best]))
          best = r;
      }
      // Only rows that received votes are cleared, so the array is zero again for the next step.
      for (int32_t q = 0; q < nv; ++q) votes[voted[q]] = 0;
      if (best < 0) break;
      prev = cur;
      cur = best;
    }
    // The chain ends: every accumulated coefficient returns to 0.
    for (int32_t q = 0; q < nrows; ++q) {
      const int32_t r = chain_rows[q];
      for (int64_t p = ps->row_start[r]; p < ps->row_end[r]; ++p) {
        acc[ps->row_colidx[p]] = 0.0;
        in_agg[ps->row_colidx[p]] = 0;
      }
    }
  }
  // Fixing waits until all chains are done, so the scans above work on unchanged rows and columns.
  if (status == 0) status = mippreprec_fix_listed(env, ps, &w.fix, fixed);
  detclock_charge(clock_of(env), 2 * work + uint64_t(m) + uint64_t(n));
  zlvsys_free(al, &eligible);
  zlvsys_free(al, &used);
  zlvsys_free(al, &votes);
  zlvsys_free(al, &pos);
  zlvsys_free(al, &voted);
  zlvsys_free(al, &chain_rows);
  zlvsys_free(al, &acc);
  zlvsys_free(al, &agg);
  zlvsys_free(al, &agg_new);
  zlvsys_free(al, &in_agg);
  zlvsys_free(al, &coefs);
  zlvsys_free(al, &prev_marks.marks);
  free_work(env, &w);
  return status;
}

// Runs the stages chosen by the bits of parameter 2201: 4 for the reduction, 8 for chain
// aggregation, 16 for single-row closure, 64 for the hand-off. The default 124 enables all four.
// Each stage runs only while status is 0, and cleanup follows in either case.
int mippreprec_run(ZLVENV *env, PresolveState *ps) {
  if (env == nullptr || ps == nullptr || ps->nrows <= 0 || ps->ncols <= 0) return 0;
  const int32_t p2201 = zlvparams_int_or(env, 2201, 124);
  const int32_t h1159 = zlvparams_int_or(env, 1159, 0);
  const bool no_ratio = (h1159 & 8) != 0;
  // Values above 255 carry the depth limit in their upper bits: 1404 is 5 * 256 + 124 and gives
  // limit 5 with the default switches.
  int32_t limit = p2201 > 255 ? (p2201 >> 8) : 10;
  if ((h1159 & 2) != 0) limit = kUnlimitedDepth;
  AdjacencyGraph *g = nullptr;
  int32_t *prec_rows = nullptr, *row_list = nullptr;
  int32_t P = 0, R = 0, code = 0;
  int status = zlvgraph_build_precedence(env, ps, &prec_rows, &row_list, &P, &R, &code, &g);
  Work w;
  if (status == 0) status = alloc_work(env, ps->ncols, &w);
  if (status == 0 && (p2201 & 4) != 0 && P > 0) {
    const int32_t total = P + R;
    // Fewer than one edge per two rows skips the reduction, such as 40 edges for 100 rows, unless
    // 2201 carries a depth limit or bit 8 of 1159 lifts the ratio tests.
    const bool thin = total > 0 && p2201 < 256 && double(g->nedges) / double(total) < 0.5;
    bool candidates = false;
    for (int32_t v = 0; v < g->nnodes && !candidates; ++v) {
      const int32_t e = g->out_head[v];
      // A node with two out-edges is required, as the reduction can't drop anything from a node
      // with fewer.
      candidates = e >= 0 && g->edges[e].next_out >= 0;
    }
    if ((!thin || no_ratio) && candidates)
      status = transitive_reduction(env, ps, g, prec_rows, &P, limit, &w);
  }
  // Computed after the reduction because that may lower P: 90 precedence rows and 10 others pass
  // at 0.9, but with 30 left the share is 0.75 and both fixing stages are skipped.
  const bool dense = P > 0 && R > 0 && double(P) / double(P + R) >= 0.8;
  if (status == 0 && (p2201 & 8) != 0 && code == 3 && (dense || no_ratio)) {
    int32_t fixed = 0;
    status = mippreprec_second_pass(env, ps, g, row_list, P, R, &fixed);
  }
  if (status == 0 && (p2201 & 16) != 0 && code == 3 && (dense || no_ratio)) {
    status = closure_rows(env, ps, g, row_list, R, &w);
    int32_t visited = 0;
    if (status == 0) status = mippreprec_fix_listed(env, ps, &w.fix, &visited);
  }
  // Hand-off of the precedence rows (first P of the row list) to the
  // engine's precedence row pass.
  if (status == 0 && (p2201 & 64) != 0 && ps->linear != 0) {
    // The comparison is strict here, unlike dense above: 80 of 100 rows counts as dense but does
    // not meet this ratio.
    const bool ratio = P + R > 0 && double(P) / double(P + R) > 0.8;
    // Bit 128 also hands off when either group of rows is empty; without it both groups must be
    // nonempty.
    const bool hand = (p2201 & 128) != 0 ? (P < 1 || R < 1 || ratio || no_ratio)
                                         : (P > 0 && R > 0 && (ratio || no_ratio));
    if (hand) status = presolve_precedence_rowpass(env, ps, row_list, P);
  }
  free_work(env, &w);
  zlvsys_free(env->allocator, &prec_rows);
  zlvsys_free(env->allocator, &row_list);
  zlvgraph_free(env, &g);
  return status;
}
