// Symbolic analysis: pattern of each column of L from the matrix pattern and
// the pending child supernodes (linked by the row they reach next), detection
// of nested columns as supernodes, amalgamation of small supernodes into
// their parents, and renumbering in tree order.
#include "zelvo/barrier/barsymbo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barorder.h"
#include "zelvo/barrier/barorder_link.h"
#include "zelvo/barrier/edinit.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Returns null for a negative count or a byte size that overflows. A zero count still asks for one
// byte, so callers can read null as failure whatever the size.
template <class T>
T *alloc_n(Allocator *a, int64_t n) {
  uint64_t bytes = 0;
  if (n < 0 || zlvsys_size_sum(&bytes, 1, n, sizeof(T)) == 0) return nullptr;
  return static_cast<T *>(zlvsys_malloc(a, bytes == 0 ? 1 : size_t(bytes)));
}

// Relies on the supermap encoding: the first column of a supernode holds the index of its last
// column, and later columns hold the index of the first. So supermap[c] >= c picks out first
// columns, and columns 4 to 6 with supermap[4] = 6 count once under width 3. If the histogram
// cannot be allocated, nothing is printed and no error is raised.
void print_histogram(ZLVENV *env, ZLVCHNL *ch, int32_t order, const int32_t *supermap) {
  Allocator *a = barinit_alloc(env);
  int64_t *hist = static_cast<int64_t *>(zlvsys_calloc(a, size_t(order) + 2, sizeof(int64_t)));
  if (hist == nullptr) return;
  int64_t nsup = 0;
  for (int32_t c = 0; c < order; ++c)
    if (supermap[c] >= c) {
      ++hist[supermap[c] - c + 1];
      ++nsup;
    }
  message_printf(env, ch, "L has %lld super-nodes.\n", static_cast<long long>(nsup));
  message_printf(env, ch, "Histogram of super-node widths:\n");
  int32_t w = 1;
  while (true) {
    // Gathers up to nine widths that occur and prints them above their counts; w carries on from
    // block to block, and a block without widths ends the loop.
    int32_t widths[9];
    int nw = 0;
    for (; w <= order && nw < 9; ++w)
      if (hist[w] > 0) widths[nw++] = w;
    if (nw == 0) break;
    char line[128];
    int len = std::snprintf(line, sizeof line, "SupWidth:");
    for (int k = 0; k < nw; ++k)
      len += std::snprintf(line + len, sizeof line - size_t(len), "%7lld", static_cast<long long>(widths[k]));
    message_printf(env, ch, "%s\n", line);
    len = std::snprintf(line, sizeof line, "  Number:");
    for (int k = 0; k < nw; ++k)
      len += std::snprintf(line + len, sizeof line - size_t(len), "%7lld",
                           static_cast<long long>(hist[widths[k]]));
    message_printf(env, ch, "%s\n\n", line);
  }
  zlvsys_free(a, &hist);
}

}  // namespace

// Merges child supernodes into their parents where the estimated saving outweighs the added zeros,
// then renumbers so that supernodes are contiguous and parents follow their children. On entry the
// list of each first column starts with the supernode's own columns. On success the arrays, perm
// and iperm describe the new numbering. A failed allocation returns 1001; if it happens during
// merging, the row lists have been freed, colrows is all null and supermap all zero.
int barsymbo_amalgamate(ZLVENV *env, int32_t N, int32_t **colrows, int32_t *colcount,
                        int32_t *supermap, int32_t *perm, int32_t *iperm) {
  if (N <= 0) return 0;
  Allocator *a = barinit_alloc(env);
  // Per node (named by its original first column): start flag, width, row
  // count, list, column chain head/tail, children, sibling, queue.
  uint64_t bytes = 0;
  if (zlvsys_size_sum(&bytes, 1, int64_t(N) * 12 + 4, sizeof(int32_t)) == 0) return 1001;
  auto *block = static_cast<int32_t *>(zlvsys_malloc(a, size_t(bytes)));
  int32_t **lists = alloc_n<int32_t *>(a, N);
  int32_t **newrows = alloc_n<int32_t *>(a, N);
  if (block == nullptr || lists == nullptr || newrows == nullptr) {
    zlvsys_free(a, &block);
    zlvsys_free(a, &lists);
    zlvsys_free(a, &newrows);
    return 1001;
  }
  int32_t *isstart = block, *width = isstart + N, *cnt = width + N, *chead = cnt + N,
          *ctail = chead + N, *cnext = ctail + N, *child = cnext + N, *sib = child + N,
          *queue = sib + N, *owner = queue + N, *newpos = owner + N, *stack = newpos + N;
  uint64_t work = uint64_t(N);
  for (int32_t k = 0; k < N; ++k) {
    isstart[k] = 0;
    child[k] = sib[k] = -1;
    cnext[k] = -1;
  }
  for (int32_t f = 0; f < N;) {
    const int32_t l = supermap[f] >= f ? supermap[f] : f;
    isstart[f] = 1;
    width[f] = l - f + 1;
    cnt[f] = colcount[f];
    lists[f] = colrows[f];
    chead[f] = f;
    ctail[f] = l;
    for (int32_t c = f; c <= l; ++c) {
      owner[c] = f;
      cnext[c] = c < l ? c + 1 : -1;
    }
    f = l + 1;
  }
  // Tree: children put at the head of the parent's list in increasing
  // order, so each list runs from the highest child down.
  int32_t nq = 0;
  int32_t *parent = newpos;  // reused before numbering
  for (int32_t f = 0; f < N; ++f) {
    if (!isstart[f]) continue;
    if (cnt[f] > width[f]) {
      // The first row below the supernode's own columns decides the parent, which is the supernode
      // owning that row. Without such a row the supernode is a root.
      const int32_t r = lists[f][width[f]];
      const int32_t p = owner[r];
      parent[f] = p;
      sib[f] = child[p];
      child[p] = f;
    } else {
      parent[f] = -1;
    }
  }
  for (int32_t f = N - 1; f >= 0; --f)
    if (isstart[f] && parent[f] < 0) queue[nq++] = f;
  const int32_t nroots = nq;
  for (int32_t qi = 0; qi < nq; ++qi) {
    const int32_t p = queue[qi];
    // Each merge changes cnt[p] and brings d's children up to p, so the scan restarts until no
    // child qualifies. Only then are the remaining children queued, each to be treated after its
    // parent is final.
    while (true) {
      int32_t best = -1, bestprev = -1;
      double bestcost = 0.0;
      for (int32_t c = child[p], prevc = -1; c >= 0; prevc = c, c = sib[c]) {
        const double wc = width[c], rc = cnt[c] - width[c];
        // g is the number of rows each child column would gain. The first cost term is wc / 2
        // times the growth of r(r + 1) from rc to cnt[p]; the subtracted terms are the credit for
        // merging. With wc = 2, rc = 3 and cnt[p] = 4 the cost is 8 - 200 - 12 = -204 and the
        // child qualifies. With wc = 10, rc = 5 and cnt[p] = 15 it is 1050 - 200 - 30 = 820 and
        // the child stays apart.
        const double g = double(cnt[p]) - rc;
        const double cost = 0.5 * g * wc * (2.0 * rc + 1.0 + g) - 200.0 - rc * (rc + 1.0);
        if (cost < -0.1 && (best < 0 || cost < bestcost || (cost == bestcost && width[c] > width[best]))) {
          best = c;
          bestprev = prevc;
          bestcost = cost;
        }
        ++work;
      }
      if (best < 0) {
        for (int32_t c = child[p]; c >= 0; c = sib[c]) queue[nq++] = c;
        break;
      }
      const int32_t d = best;
      // d's children take d's place in p's child list.
      int32_t after = sib[d];
      if (child[d] >= 0) {
        int32_t last = child[d];
        while (sib[last] >= 0) last = sib[last];
        sib[last] = after;
        after = child[d];
      }
      if (bestprev < 0)
        child[p] = after;
      else
        sib[bestprev] = after;
      // New list: d's columns, then p's whole list; leading entries become
      // the chained columns (d's, then p's).
      const int32_t wd = width[d], wp = width[p];
      // d's rows below its own columns already occur in p's list, so only d's wd columns are added
      // and d's list can be dropped.
      const int64_t newlen = int64_t(wd) + cnt[p];
      int32_t *nl = alloc_n<int32_t>(a, newlen);
      if (nl == nullptr) {
        // colrows still points at lists that merging has freed, so it is cleared before the
        // surviving lists are released through lists.
        for (int32_t k = 0; k < N; ++k) colrows[k] = nullptr;
        for (int32_t k = 0; k < N; ++k)
          if (isstart[k]) zlvsys_free(a, &lists[k]);
        for (int32_t k = 0; k < N; ++k) supermap[k] = 0;
        zlvsys_free(a, &block);
        zlvsys_free(a, &lists);
        zlvsys_free(a, &newrows);
        return 1001;
      }
      std::memcpy(nl + wd, lists[p], size_t(cnt[p]) * sizeof(int32_t));
      // p keeps its index as a name although its chain now starts with d's first column, so from
      // here on the name of a node need not be its first column.
      cnext[ctail[d]] = chead[p];
      chead[p] = chead[d];
      int32_t q = 0;
      for (int32_t c = chead[p]; c >= 0 && q < wd + wp; c = cnext[c]) nl[q++] = c;
      zlvsys_free(a, &lists[p]);
      zlvsys_free(a, &lists[d]);
      lists[p] = nl;
      cnt[p] = int32_t(newlen);
      width[p] = wd + wp;
      isstart[d] = 0;
      for (int32_t c = chead[p]; c >= 0; c = cnext[c]) owner[c] = p;
      work += uint64_t(newlen);
    }
  }
  // Depth-first walk from the roots, children from the last in the list to
  // the first; positions handed out from the top.
  int32_t top = N;
  int32_t sp = 0;
  for (int32_t r = 0; r < nroots; ++r) {
    stack[sp++] = queue[r];
    while (sp > 0) {
      // A supernode takes the block just below all positions given so far, which puts a parent
      // above its whole subtree. With N = 5, a root of width 2 gets positions 3 and 4, and its
      // only child, of width 3, gets 0 to 2.
      const int32_t s = stack[--sp];
      top -= width[s];
      int32_t pos = top;
      for (int32_t c = chead[s]; c >= 0; c = cnext[c]) newpos[c] = pos++;
      // Push children first-to-last so that the last is visited first.
      for (int32_t c = child[s]; c >= 0; c = sib[c]) stack[sp++] = c;
    }
  }
  // Move the structure to the new positions.
  for (int32_t k = 0; k < N; ++k) newrows[k] = nullptr;
  for (int32_t f = 0; f < N; ++f) {
    if (!isstart[f]) continue;
    int32_t *list = lists[f];
    for (int32_t q = 0; q < cnt[f]; ++q) list[q] = newpos[list[q]];
    // The first width[f] entries follow the column chain and so map to consecutive positions; only
    // the rows after them can fall out of order.
    std::sort(list + width[f], list + cnt[f]);
    const int32_t nf = list[0];
    for (int32_t q = 0; q < width[f]; ++q) {
      const int32_t c = nf + q;
      // The columns of a supernode share one allocation: column q starts q entries in and is q
      // rows shorter. Only the first column's pointer is the start of the block and can be freed.
      newrows[c] = list + q;
      colcount[c] = cnt[f] - q;
      supermap[c] = q == 0 ? nf + width[f] - 1 : nf;
    }
    work += uint64_t(cnt[f]);
  }
  for (int32_t k = 0; k < N; ++k) colrows[k] = newrows[k];
  // The walk is over, so its stack can hold the old perm while perm is rewritten.
  int32_t *oldperm = stack;
  for (int32_t k = 0; k < N; ++k) oldperm[k] = perm[k];
  for (int32_t k = 0; k < N; ++k) perm[newpos[k]] = oldperm[k];
  for (int32_t i = 0; i < N; ++i) iperm[perm[i]] = i;
  detclock_charge(barinit_clock(env), work + 4 * uint64_t(N));
  zlvsys_free(a, &block);
  zlvsys_free(a, &lists);
  zlvsys_free(a, &newrows);
  return 0;
}

// Finds the pattern of L column by column in position order, lets barsymbo_amalgamate merge and
// renumber, then fills f's statistics, column starts and value storage. perm gives the row at each
// position and is rewritten; iperm is written up to index max(m, order) - 1. Returns 1003 for an
// unknown kind, 1001 for failed memory or an exceeded limit, and otherwise the result of
// amalgamation or of the engine set-up.
int barsymbo_report(ZLVENV *env, SparseFactor *f, DenseColumns *dense, int32_t m, int32_t order,
                    int kind, int print, int32_t *perm, int32_t *iperm, void *source,
                    int32_t threads) {
  Allocator *a = barinit_alloc(env);
  DetClock *clk = barinit_clock(env);
  const int32_t mx = std::max(m, order);
  int32_t *marker = alloc_n<int32_t>(a, mx);
  int32_t *pat = alloc_n<int32_t>(a, mx);
  int32_t *pos = alloc_n<int32_t>(a, order);
  int32_t *lhead = alloc_n<int32_t>(a, order);
  int32_t *link = alloc_n<int32_t>(a, order);
  auto freework = [&]() {
    zlvsys_free(a, &marker);
    zlvsys_free(a, &pat);
    zlvsys_free(a, &pos);
    zlvsys_free(a, &lhead);
    zlvsys_free(a, &link);
  };
  if (!marker || !pat || !pos || !lhead || !link) {
    freework();
    return 1001;
  }
  BarrierProblem *bp = kind == 'b' ? static_cast<BarrierProblem *>(source) : nullptr;
  const QSymbolic *qs = kind == 'q' ? static_cast<const QSymbolic *>(source) : nullptr;
  if (kind != 'b' && kind != 'q') {
    freework();
    return 1003;
  }
  // In a cone model every member column carries its cone's row pattern.
  int32_t *plen = nullptr;
  const int32_t **prow = nullptr;
  if (bp != nullptr && bp->ncones > 0 &&
      barorder_link->socputil_colpatterns(env, bp, dense != nullptr ? dense->colmark : nullptr, &plen, &prow) != 0) {
    freework();
    return 1001;
  }
  const bool mode2 = dense != nullptr && dense->mode == 2;
  const bool kind1 = dense != nullptr && dense->kind == 1;
  // A row without a position keeps -1, which fails the comparisons with k below, so it drops out
  // of every pattern.
  for (int32_t i = 0; i < m; ++i) iperm[i] = -1;
  // Outside mode 2 the e extra columns are pinned to the last e positions, where perm and iperm
  // are the identity.
  const int32_t e = kind1 && !mode2 ? dense->nextra : 0;
  if (mode2) {
    for (int32_t i = 0; i < order; ++i) iperm[perm[i]] = i;
  } else {
    for (int32_t i = 0; i < order - e; ++i) iperm[perm[i]] = i;
    for (int32_t i = order - e; i < order; ++i) perm[i] = iperm[i] = i;
  }
  // This call is handed iperm, so the positions have to be complete first. The main loop reads
  // drowbeg by position k, not by row.
  if (kind1 && bp != nullptr) barsymbo_dense_pattern(env, bp, dense, iperm);
  for (int32_t k = 0; k < order; ++k) {
    f->colrows[k] = nullptr;
    pos[k] = 0;
    f->supermap[k] = 0;
    lhead[k] = link[k] = -1;
  }
  for (int32_t k = 0; k < mx; ++k) marker[k] = 0;
  const int32_t *colmark = dense != nullptr ? dense->colmark : nullptr;
  uint64_t work = uint64_t(order) * 4;
  int st = 0;
  int32_t k0 = -1;
  int32_t cnt = 0;
  // marker keeps a row from entering pat twice. The marks are cleared through pat before the next
  // column, which costs the length of the pattern rather than mx.
  auto add = [&](int32_t t) {
    if (t >= 0 && t < order && !marker[t]) {
      marker[t] = 1;
      pat[cnt++] = t;
    }
  };
  for (int32_t k = 0; k < order && st == 0; ++k) {
    const int32_t j = order - k;
    marker[k] = 1;
    pat[0] = k;
    cnt = 1;
    const bool trailing = k >= order - e;
    if (bp != nullptr && !trailing) {
      const int32_t i = perm[k];
      // In mode 2 a position can hold an extra matrix column instead of a row; its pattern is then
      // the rows of that column placed after k.
      if (mode2 && i >= m) {
        const int32_t c = dense->extracols[i - m];
        for (int64_t p = bp->colbeg[c]; p < bp->colend[c]; ++p)
          if (iperm[bp->rowind[p]] > k) add(iperm[bp->rowind[p]]);
        work += uint64_t(bp->colend[c] - bp->colbeg[c]);
      } else if (i >= 0 && i < m) {
        // Row i couples with each row that shares a column with it, so the pattern is the union of
        // the rows of the columns in row i. Columns with a nonzero colmark are left out of this
        // union.
        const BarrierRowCopy *rc = bp->rowcopy;
        for (int64_t q = rc->rowbeg[i]; q < rc->rowbeg[i + 1]; ++q) {
          const int32_t c = rc->rowcol[q];
          if (colmark != nullptr && colmark[c] != 0) continue;
          if (prow != nullptr) {
            for (int32_t p = 0; p < plen[c]; ++p) {
              const int32_t t = iperm[prow[c][p]];
              if (t > k) add(t);
            }
            work += uint64_t(plen[c]) + 1;
            continue;
          }
          for (int64_t p = bp->colbeg[c]; p < bp->colend[c]; ++p) {
            const int32_t t = iperm[bp->rowind[p]];
            if (t > k) add(t);
          }
          work += uint64_t(bp->colend[c] - bp->colbeg[c]) + 1;
        }
      }
    } else if (qs != nullptr) {
      // Entries of Q placed before k are dropped, since L keeps only rows at or below the
      // diagonal.
      const int32_t c = qs->colmap[perm[k]];
      if (c >= 0) {
        for (int64_t p = qs->beg[c]; p < qs->beg[c] + qs->cnt[c]; ++p) {
          const int32_t t = iperm[qs->rowmap[qs->rowind[p]]];
          if (t >= k) add(t);
        }
        work += uint64_t(qs->cnt[c]);
      }
    }
    // Adds the couplings of the row at k with extra columns placed after it. In mode 2, an extra
    // column placed before the row picks up the coupling in its own step above.
    if (kind1 && bp != nullptr && !(mode2 && perm[k] >= m) && k < m + dense->nextra) {
      for (int64_t q = dense->drowbeg[k]; q < dense->drowbeg[k + 1]; ++q) {
        const int32_t t = iperm[m + dense->drowcol[q]];
        if (t > k) add(t);
      }
    }
    // Supernodes waiting on row k pass their remaining rows, from pos[s] on, into column k. Unless
    // k joins it, such a supernode is not linked again, because column k now carries its rows
    // onward.
    for (int32_t s = lhead[k]; s >= 0; s = link[s]) {
      const int32_t *list = f->colrows[s];
      for (int32_t q = pos[s]; q < f->colcount[s]; ++q) add(list[q]);
      work += uint64_t(f->colcount[s] - pos[s]);
    }
    lhead[k] = -1;
    bool cont = false;
    // When k is the next row of column k - 1, that column has passed on all its rows but its own,
    // so matching counts mean matching patterns. If column 4 has rows 4, 5, 8 and column 5 ends up
    // with 5, 8, then 2 + 1 = 3 and column 5 joins. It reuses column 4's list from the second
    // entry, so pat needs no sorting.
    if (k > 0 && cnt + 1 == f->colcount[k - 1] && f->colcount[k - 1] > 1 &&
        f->colrows[k - 1][1] == k)
      cont = true;
    else
      std::sort(pat, pat + cnt);
    // A count equal to j means that all later rows are present, so the rest of the factor is one
    // dense supernode: with order 10 and 4 rows at k = 6, it covers columns 6 to 9. The e pinned
    // columns are taken as dense whatever their pattern. The last column always has cnt == j, so
    // the loop ends here at the latest.
    if (cnt == j || (e > 0 && k == order - e)) {
      for (int32_t q = 0; q < cnt; ++q) marker[pat[q]] = 0;
      k0 = k;
      break;
    }
    f->colcount[k] = cnt;
    int32_t fs;
    if (cont) {
      // supermap[k - 1] is below k - 1 only when that column sits inside a wider supernode;
      // otherwise column k - 1 is the first column itself.
      fs = f->supermap[k - 1] < k - 1 ? f->supermap[k - 1] : k - 1;
      f->supermap[k] = fs;
      f->supermap[fs] = k;
      f->colrows[k] = f->colrows[k - 1] + 1;
      for (int32_t q = 0; q < cnt; ++q) marker[pat[q]] = 0;
    } else {
      fs = k;
      f->supermap[k] = k;
      int32_t *list = alloc_n<int32_t>(a, cnt);
      if (list == nullptr) {
        st = 1001;
        break;
      }
      std::memcpy(list, pat, size_t(cnt) * sizeof(int32_t));
      f->colrows[k] = list;
      for (int32_t q = 0; q < cnt; ++q) marker[pat[q]] = 0;
    }
    work += uint64_t(cnt);
    // Link the supernode to the row it reaches next.
    ++pos[fs];
    // A supernode with no rows left has nothing to pass on and stays unlinked; it will be a root
    // of the tree.
    if (pos[fs] < f->colcount[fs]) {
      const int32_t r = f->colrows[fs][pos[fs]];
      link[fs] = lhead[r];
      lhead[r] = fs;
    }
  }
  if (st == 0 && k0 >= 0) {
    const int32_t j = order - k0;
    int32_t *list = alloc_n<int32_t>(a, j);
    if (list == nullptr) {
      st = 1001;
    } else {
      for (int32_t q = 0; q < j; ++q) list[q] = k0 + q;
      f->colrows[k0] = list;
      f->colcount[k0] = j;
      f->supermap[k0] = order - 1;
      for (int32_t c = k0 + 1; c < order; ++c) {
        f->supermap[c] = k0;
        f->colcount[c] = f->colcount[c - 1] - 1;
        f->colrows[c] = f->colrows[c - 1] + 1;
      }
    }
  }
  detclock_charge(clk, work);
  freework();
  if (prow != nullptr) barorder_link->socputil_colpatterns_free(env, &plen, &prow);
  if (st != 0) return st;
  // Amalgamation changes the counts and positions, so the statistics and colstart have to be
  // computed after it.
  st = barsymbo_amalgamate(env, order, f->colrows, f->colcount, f->supermap, perm, iperm);
  if (st != 0) return st;
  double lnz = 0.0, flops = 0.0, intspace = 0.0;
  int64_t lnzi = 0;
  for (int32_t c = 0; c < order; ++c) {
    const double cc = f->colcount[c];
    // For a supernode with column counts 5, 4 and 3, lnz grows by 12, flops by 50 and intspace by
    // only 5, because its columns share one row list.
    lnz += cc;
    flops += cc * cc;
    if (f->supermap[c] >= c) intspace += cc;
    if (__builtin_add_overflow(lnzi, int64_t(f->colcount[c]), &lnzi)) return 1001;
  }
  f->lnz = lnzi;
  f->flops = flops;
  f->colstart[0] = 0;
  for (int32_t c = 0; c < order; ++c) f->colstart[c + 1] = f->colstart[c] + f->colcount[c];
  const int display = zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1);
  if (print && display > 0) {
    ZLVCHNL *ch = env_results_channel(env);
    message_printf(env, ch, "%s", kind == 'b' ? "Summary statistics for Cholesky factor:\n"
                                              : "Summary statistics for factor of Q:\n");
    // The Q and cone factors report a single thread whatever their workers.
    if (kind == 'b' && threads > 1)
      message_printf(env, ch, "  Threads                   = %d\n", threads);
    message_printf(env, ch, "  Rows in Factor            = %lld\n", static_cast<long long>(order));
    message_printf(env, ch, "  Integer space required    = %.0f\n", intspace);
    message_printf(env, ch, "  Total non-zeros in factor = %.0f\n", lnz);
    message_printf(env, ch, "  Total FP ops to factor    = %.0f\n", flops);
    if (display > 1) {
      DetState *ds = env->det;
      DetClock *saved = ds != nullptr ? ds->current : nullptr;
      // Work charged to the current clock during the histogram goes to a dummy clock, so the saved
      // clock is not advanced by it.
      if (ds != nullptr) ds->current = detmt_dummy_clock();
      print_histogram(env, ch, order, f->supermap);
      if (ds != nullptr) ds->current = saved;
    }
    message_flush_channel(ch);
  }
  // The negated comparison refuses a NaN too; the row lists must stay below 2^32 entries in total.
  if (!(intspace < 4294967296.0) || intspace != std::floor(intspace)) return 1001;
  const double workmem = zlvparams_dbl_or(env, ZLV_PARAM_WORKMEM, 2048.0);
  // 131072 doubles fill one mebibyte, so at the default of 2048 a factor of up to 268435456
  // entries stays in core and the out-of-core request is withdrawn. The flag is only cleared here,
  // never set.
  if (f->ooc && double(f->lnz) <= 131072.0 * workmem) f->ooc = 0;
  // A setting of 1e75 or more counts as no cap; below that, a larger factor is refused even when
  // it would go out of core.
  const double cap = zlvparams_dbl_or(env, 3021, 1e75);
  if (cap < 1e75 && double(f->lnz) > 131072.0 * cap) return 1001;
  if (!f->ooc) {
    uint64_t bytes = 0;
    if (zlvsys_size_sum(&bytes, 1, f->lnz, sizeof(double)) == 0) return 1001;
    // Values from an earlier analysis are released before the new block is requested. An empty
    // factor still asks for 32 bytes, so null means failure.
    zlvsys_free(a, &f->lval);
    f->lval = static_cast<double *>(zlvsys_aligned_malloc(a, 32, bytes == 0 ? 32 : size_t(bytes)));
    if (f->lval == nullptr) return 1001;
  }
  return edinit_factor_setup(env, bp, f, dense, kind == 'b' || kind == 'q' ? threads : 1);
}

int barsymbo_stats(ZLVENV *env, BarrierModel *model, int print) {
  SparseFactor *f = model->factor;
  return barsymbo_report(env, f, model->dense, model->problem->rows, f->order, 'b', print, f->perm,
                         f->iperm, model->problem, model->problem->threads);
}

// n serves as both row count and order. The const_cast only suits the shared void pointer
// parameter, which barsymbo_report turns back into a const pointer.
int barsymbo_report_q(ZLVENV *env, SparseFactor *f, int32_t n, const QSymbolic *q, int32_t *perm,
                      int32_t *iperm) {
  return barsymbo_report(env, f, nullptr, n, n, 'q', 1, perm, iperm, const_cast<QSymbolic *>(q),
                         std::max(f->nthreads, 1));
}
