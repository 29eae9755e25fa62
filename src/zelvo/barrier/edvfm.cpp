#include "zelvo/barrier/edvfm.h"

#include <algorithm>

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/edsep.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/util.h"

namespace {

constexpr int32_t kLocked = -1000000000;

struct Pass {
  int32_t n;
  int64_t W;
  int32_t *gain[2], *next[2], *prev[2];
  int32_t *head[2];
  int64_t ming[2];
  // Pairs (vertex, label before), moves and pulls in one log in order, and
  // undone newest first: a vertex moved and later pulled back (or pulled
  // twice) gets the label it had at the best state, which two separate
  // logs replayed one after the other would not give.
  int32_t *undo;
  int64_t nundo = 0;
};

void link(Pass &p, int s, int32_t v) {
  const int64_t b = int64_t(p.gain[s][v]) + p.W;
  p.prev[s][v] = -1;
  p.next[s][v] = p.head[s][b];
  if (p.head[s][b] >= 0) p.prev[s][p.head[s][b]] = v;
  p.head[s][b] = v;
  if (p.gain[s][v] < p.ming[s]) p.ming[s] = p.gain[s][v];
}

void unlink(Pass &p, int s, int32_t v) {
  const int64_t b = int64_t(p.gain[s][v]) + p.W;
  if (p.prev[s][v] >= 0)
    p.next[s][p.prev[s][v]] = p.next[s][v];
  else if (p.head[s][b] == v)
    p.head[s][b] = p.next[s][v];
  if (p.next[s][v] >= 0) p.prev[s][p.next[s][v]] = p.prev[s][v];
  p.prev[s][v] = p.next[s][v] = -1;
}

// Neighbour weights of the two parts around a vertex, summed by selection
// rather than by a branch on each neighbour's label.
inline void part_weights(const int32_t *list, int32_t len, const int32_t *label, const int32_t *wt,
                         int64_t *w0, int64_t *w1) {
  int64_t a = 0, b = 0;
  for (int32_t q = 0; q < len; ++q) {
    const int32_t u = list[q];
    const int32_t lu = label[u], wu = wt[u];
    a += lu == 0 ? wu : 0;
    b += lu == 1 ? wu : 0;
  }
  *w0 = a;
  *w1 = b;
}

int32_t lowest(Pass &p, int s) {
  while (p.ming[s] < p.W && p.head[s][p.ming[s] + p.W] < 0) ++p.ming[s];
  return p.ming[s] < p.W ? p.head[s][p.ming[s] + p.W] : -1;
}

}  // namespace

void edvfm_refine(ZLVENV *env, int32_t n, int64_t W, int32_t *const *lists, const int32_t *lengths,
                  const int32_t *wt, int32_t *label, int32_t *buckets, int32_t *work,
                  int64_t worksize, int64_t *parts, uint64_t *seed, double *cost, int carry) {
  Pass p;
  p.n = n;
  p.W = W;
  p.gain[0] = work;
  p.gain[1] = work + n;
  p.next[0] = work + 2 * int64_t(n);
  p.next[1] = work + 3 * int64_t(n);
  p.prev[0] = work + 4 * int64_t(n);
  p.prev[1] = work + 5 * int64_t(n);
  int32_t *entering = work + 6 * int64_t(n);
  // Opening gains kept between passes, and per vertex its label before the
  // pass while the kept gains are brought up to date (-1 otherwise).
  int32_t *kept[2] = {work + 7 * int64_t(n), work + 8 * int64_t(n)};
  int32_t *before = work + 9 * int64_t(n);
  p.undo = work + 10 * int64_t(n);  // the rest: at least 3n pairs
  const int64_t undocap = (worksize - 10 * int64_t(n)) / 2;
  const bool carryin = (carry & kEdvfmCarryIn) != 0, carryout = (carry & kEdvfmCarryOut) != 0;
  if (carryout && !carryin)
    for (int32_t k = 0; k < n; ++k) before[k] = -1;
  p.head[0] = buckets;
  p.head[1] = buckets + 2 * W;
  p.ming[0] = p.ming[1] = W;
  uint64_t ticks = uint64_t(n);
  int64_t part[3] = {0, 0, 0};
  const int32_t r = n > 0 ? util_rand15(seed) % (n + 1) : 0;
  // Visit r mod n, r+1 mod n, ... with a wrapping index.
  int32_t v = n > 0 ? r % n : 0;
  for (int32_t i = 0; i < n; ++i, v = v + 1 == n ? 0 : v + 1) {
    part[label[v]] += wt[v];
    entering[v] = 0;
    // Bucket links are written when a vertex is linked and read only while
    // it is, so they are not cleared here.
    if (label[v] == 2) {
      if (carryin) {
        p.gain[0][v] = kept[0][v];
        p.gain[1][v] = kept[1][v];
      } else {
        int64_t w0, w1;
        part_weights(lists[v], lengths[v], label, wt, &w0, &w1);
        p.gain[0][v] = int32_t(w1 - wt[v]);
        p.gain[1][v] = int32_t(w0 - wt[v]);
        if (carryout) {
          kept[0][v] = p.gain[0][v];
          kept[1][v] = p.gain[1][v];
        }
      }
      // Charged as the sweep over v's list whether or not it was kept.
      link(p, 0, v);
      link(p, 1, v);
      ticks += uint64_t(lengths[v]);
    } else {
      p.gain[0][v] = p.gain[1][v] = 0;
    }
  }
  double best = edsep_cost(part[0], part[1], part[2]);
  int64_t bestundo = 0, bestpart[3] = {part[0], part[1], part[2]};
  int64_t moves = 0, lastbest = 0;
  while (true) {
    const int32_t c0 = lowest(p, 0), c1 = lowest(p, 1);
    if (c0 < 0 && c1 < 0) break;
    double price[2] = {1e75, 1e75};
    if (c0 >= 0) {
      const int64_t g = p.gain[0][c0];
      price[0] = edsep_cost(part[0] + wt[c0], part[1] - (g + wt[c0]), part[2] + g);
    }
    if (c1 >= 0) {
      const int64_t g = p.gain[1][c1];
      price[1] = edsep_cost(part[0] - (g + wt[c1]), part[1] + wt[c1], part[2] + g);
    }
    const int s = price[1] <= price[0] ? 1 : 0, o = 1 - s;
    const int32_t v = s == 1 ? c1 : c0;
    // Move v into part s; its neighbours of part o enter the separator.
    // A move whose entries would overrun the log is taken back and ends
    // the pass.
    const int64_t logged = p.nundo;
    bool full = p.nundo >= undocap;
    if (!full) {
      p.undo[2 * p.nundo] = v;
      p.undo[2 * p.nundo + 1] = 2;
      ++p.nundo;
    }
    for (int32_t q = 0; q < lengths[v] && !full; ++q) {
      const int32_t u = lists[v][q];
      if (label[u] == o && !entering[u]) {
        if (p.nundo >= undocap) {
          full = true;
          break;
        }
        entering[u] = 1;
        p.undo[2 * p.nundo] = u;
        p.undo[2 * p.nundo + 1] = o;
        ++p.nundo;
      }
    }
    if (full) {
      for (int64_t k = logged + 1; k < p.nundo; ++k) entering[p.undo[2 * k]] = 0;
      p.nundo = logged;
      break;
    }
    unlink(p, s, v);
    if (p.gain[o][v] != kLocked) unlink(p, o, v);
    const int64_t gs = p.gain[s][v];
    part[2] += gs;
    part[s] += wt[v];
    part[o] -= gs + wt[v];
    p.gain[0][v] = p.gain[1][v] = kLocked;
    label[v] = s;
    for (int32_t q = 0; q < lengths[v]; ++q) {
      const int32_t u = lists[v][q];
      if (label[u] == 2) {
        if (p.gain[o][u] != kLocked) {
          unlink(p, o, u);
          p.gain[o][u] = kLocked;
        }
      } else if (entering[u]) {
        p.gain[o][u] = kLocked;
        // One sweep over u's list: its neighbours of part o give u's side-s
        // gain (and lock it when one of them moved in this pass), its open
        // separator neighbours lose u's weight from their side-s gain. The
        // two sets are disjoint, so the bucket order is that of two sweeps.
        int64_t g = -int64_t(wt[u]);
        bool lock = false;
        const int32_t *ulist = lists[u];
        const int32_t wu = wt[u];
        for (int32_t t = 0; t < lengths[u]; ++t) {
          const int32_t x = ulist[t];
          const int32_t lx = label[x];
          if (lx == o) {
            g += wt[x];
            lock |= p.gain[s][x] == kLocked;
          } else if (lx == 2 && p.gain[s][x] != kLocked) {
            unlink(p, s, x);
            p.gain[s][x] -= wu;
            link(p, s, x);
          }
        }
        ticks += 2 * uint64_t(lengths[u]);
        if (lock) {
          p.gain[s][u] = kLocked;
        } else {
          p.gain[s][u] = int32_t(g);
          link(p, s, u);
        }
      }
    }
    for (int32_t q = 0; q < lengths[v]; ++q) {
      const int32_t u = lists[v][q];
      if (entering[u]) {
        label[u] = 2;
        entering[u] = 0;
      }
    }
    ticks += 2 * uint64_t(lengths[v]) + 1;
    ++moves;
    const double now = edsep_cost(part[0], part[1], part[2]);
    if (now < best) {
      best = now;
      bestundo = p.nundo;
      bestpart[0] = part[0];
      bestpart[1] = part[1];
      bestpart[2] = part[2];
      lastbest = moves;
    }
    if (moves - lastbest > 200 && best < 1.0) break;
  }
  // Empty the buckets, then go back to the best state.
  // The links of these vertices are set afresh by the next pass, so
  // clearing the heads they sit in empties the buckets.
  for (int32_t v = 0; v < n; ++v)
    if (label[v] == 2)
      for (int s = 0; s < 2; ++s)
        if (p.gain[s][v] != kLocked) p.head[s][int64_t(p.gain[s][v]) + p.W] = -1;
  for (int64_t k = p.nundo - 1; k >= bestundo; --k) label[p.undo[2 * k]] = p.undo[2 * k + 1];
  if (carryout && bestundo > 0) {
    // Bring the kept gains to the labels of the best state. The logged
    // prefix holds every vertex whose label changed; its first entry of a
    // vertex gives the label before the pass.
    for (int64_t k = bestundo - 1; k >= 0; --k) before[p.undo[2 * k]] = p.undo[2 * k + 1];
    for (int64_t k = 0; k < bestundo; ++k) {
      const int32_t c = p.undo[2 * k];
      const int32_t a = before[c];
      if (a < 0 || a > 2) continue;  // already taken
      before[c] = a + 3;
      const int32_t b = label[c];
      if (a == b) continue;
      // gain 0 counts the neighbours labelled 1, gain 1 those labelled 0. Every
      // neighbour is updated, also those outside the separator whose kept
      // gains mean nothing, so the sums wrap rather than overflow.
      const uint32_t d0 = uint32_t(b == 1 ? wt[c] : 0) - uint32_t(a == 1 ? wt[c] : 0);
      const uint32_t d1 = uint32_t(b == 0 ? wt[c] : 0) - uint32_t(a == 0 ? wt[c] : 0);
      const int32_t *list = lists[c];
      for (int32_t q = 0; q < lengths[c]; ++q) {
        const int32_t x = list[q];
        kept[0][x] = int32_t(uint32_t(kept[0][x]) + d0);
        kept[1][x] = int32_t(uint32_t(kept[1][x]) + d1);
      }
    }
    // Vertices that entered the separator had no kept gains: sum afresh.
    for (int64_t k = 0; k < bestundo; ++k) {
      const int32_t c = p.undo[2 * k];
      if (before[c] < 3) continue;
      const int32_t a = before[c] - 3;
      before[c] = -1;
      if (a == 2 || label[c] != 2) continue;
      int64_t w0, w1;
      part_weights(lists[c], lengths[c], label, wt, &w0, &w1);
      kept[0][c] = int32_t(w1 - wt[c]);
      kept[1][c] = int32_t(w0 - wt[c]);
    }
  }
  parts[0] = bestpart[0];
  parts[1] = bestpart[1];
  parts[2] = bestpart[2];
  *cost = best;
  detclock_charge(barinit_clock(env), ticks + uint64_t(p.nundo));
}
