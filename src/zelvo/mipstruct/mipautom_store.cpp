// The generator store: involutions among the generators, completed by
// products of commuting pairs and conjugates, are chained into blocks of
// columns that successive involutions exchange position by position.
#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipstruct/mipautom.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using Pairs = std::vector<int64_t>;  // (a, b) with a < b, the smallest pair first

// map1 and map2 rest as the identity over the columns. Code that writes an involution into one of
// them must clear the same pairs before the next use, or stale images leak into later tests. work
// gathers the effort and is charged once, at the end of the store.
struct Store {
  int64_t n;
  int64_t cap;
  std::vector<Pairs> invs;
  std::set<Pairs> seen;  // sorted pair lists of the stored involutions
  std::vector<int64_t> map1, map2;
  uint64_t work = 0;
};

// Normalises a candidate (each pair sorted, repeated pairs dropped, the
// pair of the smallest column moved to the front, the others in their
// order) and stores it when it is a new involution: the set of pairs
// decides. Returns true when stored.
bool add_involution(Store &st, Pairs cand) {
  if (cand.empty() || int64_t(st.invs.size()) >= st.cap) return false;
  std::vector<std::pair<int64_t, int64_t>> pr;
  for (size_t k = 0; k + 1 < cand.size(); k += 2) {
    int64_t a = cand[k], b = cand[k + 1];
    if (a == b) continue;
    if (a > b) std::swap(a, b);
    pr.emplace_back(a, b);
  }
  // sorted serves the tests and the key, while pr keeps the order in which the pairs arrived,
  // because a pair's place later fixes its position within a block.
  std::vector<std::pair<int64_t, int64_t>> sorted(pr);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  if (sorted.empty()) return false;
  // Every column in one pair only: otherwise it is no involution.
  std::vector<int64_t> cols;
  for (auto &p : sorted) {
    cols.push_back(p.first);
    cols.push_back(p.second);
  }
  std::sort(cols.begin(), cols.end());
  // Pairs (0,1) and (1,2) give the columns 0, 1, 1, 2; the equal neighbours reject the candidate,
  // since column 1 would have two partners.
  if (std::adjacent_find(cols.begin(), cols.end()) != cols.end()) return false;
  Pairs key;
  for (auto &p : sorted) {
    key.push_back(p.first);
    key.push_back(p.second);
  }
  st.work += key.size() * 2;
  // (3,1),(0,2) and (0,2),(1,3) share the key 0 2 1 3, so whichever comes second is refused before
  // inv is built.
  if (!st.seen.insert(std::move(key)).second) return false;
  Pairs inv;
  size_t front = 0;
  std::set<std::pair<int64_t, int64_t>> met;
  const bool repeats = sorted.size() != pr.size();
  for (size_t k = 0; k < pr.size(); ++k) {
    if (repeats && !met.insert(pr[k]).second) continue;
    // front counts pairs, not entries. For (4,5),(2,3),(0,1) it becomes 1 and then 2, and the
    // swaps below exchange the first and third pair. The bucket search relies on inv[0] being the
    // smallest column.
    if (inv.size() > 0 && pr[k].first < inv[2 * front]) front = inv.size() / 2;
    inv.push_back(pr[k].first);
    inv.push_back(pr[k].second);
  }
  std::swap(inv[0], inv[2 * front]);
  std::swap(inv[1], inv[2 * front + 1]);
  st.invs.push_back(std::move(inv));
  return true;
}

void write_map(std::vector<int64_t> &map, const Pairs &g) {
  for (size_t k = 0; k < g.size(); k += 2) {
    map[size_t(g[k])] = g[k + 1];
    map[size_t(g[k + 1])] = g[k];
  }
}

// Touches just the columns of g, which costs its length instead of n. g must be the list that was
// written.
void clear_map(std::vector<int64_t> &map, const Pairs &g) {
  for (int64_t v : g) map[size_t(v)] = v;
}

// Largest cycle length of a generator in cycle notation.
int64_t largest_cycle(const int64_t *e, int64_t len) {
  // A cycle ends where its first column is repeated: in 3 7 3 1 4 5 1, j stops at 2 and then at 6,
  // and j - k gives the lengths 2 and 3.
  int64_t best = 0;
  for (int64_t k = 0; k < len;) {
    int64_t j = k + 1;
    while (j < len && e[j] != e[k]) ++j;
    best = std::max(best, j - k);
    k = j + 1;
  }
  return best;
}

}  // namespace

int mipautom_store_generators(ZLVENV *env, GeneratorList *list, ZLVLP *lp) {
  if (lp == nullptr || lp->lpdata == nullptr) return 1009;
  const int64_t n = lp->lpdata->cols;
  Store st;
  st.n = n;
  // A problem without columns gives -1, set to 0 below. The upper limit keeps the number of chains
  // within int32_t for the record call.
  st.cap = std::min<int64_t>(n - 1, 2100000000);
  if (st.cap < 0) st.cap = 0;
  st.map1.resize(size_t(n));
  st.map2.resize(size_t(n));
  for (int64_t j = 0; j < n; ++j) st.map1[size_t(j)] = st.map2[size_t(j)] = j;
  const int32_t count = list != nullptr ? list->count : 0;
  std::vector<int64_t> largest(static_cast<size_t>(count), 0);
  // Involutions among the generators, last to first. Generators that name
  // a column outside the problem, or move no column, are skipped; the list
  // never grows beyond its capacity.
  for (int32_t i = count - 1; i >= 0; --i) {
    const int64_t *e = list->gens[i];
    const int64_t len = list->lengths[i];
    bool inside = len > 0;
    for (int64_t k = 0; k < len && inside; ++k) inside = e[k] >= 0 && e[k] < n;
    st.work += uint64_t(len);
    // The zero left in largest keeps a skipped generator out of the conjugation step too.
    if (!inside) continue;
    largest[size_t(i)] = largest_cycle(e, len);
    if (largest[size_t(i)] != 2) continue;
    Pairs p;
    // A 2-cycle takes three entries: in 3 7 3 1 4 1, k = 0 and k = 3 give (3,7) and (1,4), and the
    // loop ends at k = 6.
    for (int64_t k = 0; k + 2 < len + 1; k += 3) {
      p.push_back(e[k]);
      p.push_back(e[k + 1]);
    }
    add_involution(st, std::move(p));
  }
  if (zlvparams_int_or(env, 2175, 1) != 0) {
    // Pairs are formed among the first k0 involutions, those taken straight from generators.
    // Products found here are not multiplied again, though conjugation does visit them.
    const size_t k0 = st.invs.size();
    int64_t total = 0;
    for (const Pairs &g : st.invs) total += int64_t(g.size());
    // The budget limits stored entries, two per pair: 1000 columns allow 199900. It is tested
    // before a pair of involutions is tried, so the last additions may pass it.
    const int64_t budget = 100 * n + 99900;
    bool stop = false;
    for (size_t i = 0; i < k0 && !stop; ++i) {
      if (st.invs[i].size() > 5000) continue;
      // A copy, because add_involution can grow invs and move its elements while g is still in
      // use.
      const Pairs g = st.invs[i];
      write_map(st.map1, g);
      for (size_t j = i + 1; j < k0; ++j) {
        if (int64_t(st.invs.size()) >= st.cap || total > budget) {
          stop = true;
          break;
        }
        const Pairs h = st.invs[j];
        if (h.size() > 5000) continue;
        st.work += h.size() * 2;
        bool allfixed = true;
        int64_t onemoved = 0;
        for (size_t k = 0; k < h.size(); k += 2) {
          const bool ma = st.map1[size_t(h[k])] != h[k], mb = st.map1[size_t(h[k + 1])] != h[k + 1];
          if (ma || mb) allfixed = false;
          if (ma != mb) ++onemoved;
        }
        if (allfixed) continue;
        if (g.size() == h.size() && onemoved == int64_t(h.size() / 2)) continue;  // a chain link
        write_map(st.map2, h);
        bool commute = true;
        for (size_t k = 0; k < h.size() && commute; k += 2) {
          const int64_t x = h[k];
          // One column per pair is enough, as both maps are involutions. If g(h(x)) = h(g(x)) and
          // y = h(x), then g(y) = h(g(x)), and applying h gives h(g(y)) = g(x) = g(h(y)).
          commute = st.map1[size_t(st.map2[size_t(x)])] == st.map2[size_t(st.map1[size_t(x)])];
        }
        std::vector<Pairs> cands;
        if (commute) {
          Pairs p;
          // The product sends a to h(b) and b to h(a). It meets a pair from both ends, and the
          // strict comparison keeps one of them and drops fixed columns. With g = (0,1)(2,3) and h
          // = (0,2)(1,3) the first round adds (0,3) and (1,2), the second nothing.
          for (size_t k = 0; k < g.size(); k += 2) {
            const int64_t a = g[k], b = g[k + 1];
            const int64_t hb = st.map2[size_t(b)], ha = st.map2[size_t(a)];
            if (a < hb) p.insert(p.end(), {a, hb});
            if (b < ha) p.insert(p.end(), {b, ha});
          }
          // As the maps commute, g moves both columns of a pair of h or neither, so testing the
          // first decides whether the product keeps that pair unchanged.
          for (size_t k = 0; k < h.size(); k += 2)
            if (st.map1[size_t(h[k])] == h[k]) p.insert(p.end(), {h[k], h[k + 1]});
          cands.push_back(std::move(p));
        } else {
          Pairs p;
          bool other = false;
          for (size_t k = 0; k < g.size(); k += 2) {
            const int64_t a = g[k], b = g[k + 1];
            p.insert(p.end(), {st.map2[size_t(a)], st.map2[size_t(b)]});
            // Compares hgh with ghg on the column a. Where they agree throughout, the second
            // conjugate would repeat the first and is not built.
            if (st.map2[size_t(st.map1[size_t(st.map2[size_t(a)])])] != st.map1[size_t(st.map2[size_t(b)])])
              other = true;
          }
          cands.push_back(std::move(p));
          if (other) {
            Pairs q;
            for (size_t k = 0; k < h.size(); k += 2) q.insert(q.end(), {st.map1[size_t(h[k])], st.map1[size_t(h[k + 1])]});
            cands.push_back(std::move(q));
          }
        }
        for (Pairs &c : cands) {
          const int64_t len = int64_t(c.size());
          if (add_involution(st, std::move(c))) total += len;
        }
        clear_map(st.map2, h);
      }
      clear_map(st.map1, g);
    }
    // Conjugation by the generators with longer cycles.
    for (int32_t i = count - 1; i >= 0; --i) {
      const int64_t t = largest[size_t(i)];
      const int64_t len = list->lengths[i];
      if (t < 3 || len > 5000) continue;
      const int64_t *e = list->gens[i];
      // Involutions added in one round are conjugated again in the next, which reaches higher
      // powers of the generator. A longest cycle of 4 allows three rounds.
      for (int64_t rep = 0; rep + 1 < t && int64_t(st.invs.size()) < st.cap; ++rep) {
        for (int64_t k = 0; k < len;) {
          int64_t j = k + 1;
          while (j < len && e[j] != e[k]) {
            // For 2 5 8 2 this writes 2 to 5 and 5 to 8; the line after the loop closes the cycle
            // with 8 to 2.
            st.map1[size_t(e[j - 1])] = e[j];
            ++j;
          }
          st.map1[size_t(e[j - 1])] = e[k];
          k = j + 1;
        }
        const size_t now = st.invs.size();
        for (size_t h = 0; h < now && int64_t(st.invs.size()) < st.cap; ++h) {
          const Pairs inv = st.invs[h];
          if (inv.size() > 5000) continue;
          bool touches = false, commute = true;
          write_map(st.map2, inv);
          for (size_t k = 0; k < inv.size(); k += 2) {
            const int64_t x = inv[k], y = inv[k + 1];
            touches = touches || st.map1[size_t(x)] != x || st.map1[size_t(y)] != y;
            // The image of the pair (x, y) is again a pair of inv. If that holds throughout, the
            // conjugate is inv itself and is skipped.
            if (st.map1[size_t(y)] != st.map2[size_t(st.map1[size_t(x)])]) commute = false;
          }
          clear_map(st.map2, inv);
          st.work += inv.size() * 3;
          if (!touches || commute) continue;
          Pairs c;
          for (size_t k = 0; k < inv.size(); k += 2) c.insert(c.end(), {st.map1[size_t(inv[k])], st.map1[size_t(inv[k + 1])]});
          add_involution(st, std::move(c));
        }
        for (int64_t k = 0; k < len; ++k) st.map1[size_t(e[k])] = e[k];
      }
    }
  }
  // Involutions by smallest column, list order kept within a column.
  std::vector<size_t> order(st.invs.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return st.invs[a][0] < st.invs[b][0]; });
  std::vector<std::vector<size_t>> bucket(static_cast<size_t>(n > 0 ? n : 1));
  for (size_t k : order) bucket[size_t(st.invs[k][0])].push_back(k);
  std::vector<char> done(st.invs.size(), 0);
  struct Chain {
    int32_t L, m;
    std::vector<int32_t> cols;
  };
  std::vector<Chain> chains;
  std::vector<int64_t> &cur = st.map1;
  for (size_t gi : order) {
    if (done[gi]) continue;
    // Marking an involution as taken puts it into one chain at most.
    done[gi] = 1;
    const Pairs *g = &st.invs[gi];
    write_map(cur, *g);
    const size_t m = g->size() / 2;
    std::vector<std::vector<int64_t>> blocks(2, std::vector<int64_t>(m));
    for (size_t p = 0; p < m; ++p) {
      blocks[0][p] = (*g)[2 * p];
      blocks[1][p] = (*g)[2 * p + 1];
    }
    // The next link must have b as its smallest column, so one bucket holds the candidates.
    int64_t b = (*g)[1];
    for (;;) {
      bool accepted = false;
      if (b < 0 || b >= n) break;
      for (size_t hi : bucket[size_t(b)]) {
        if (done[hi]) continue;
        const Pairs &h = st.invs[hi];
        if (h.size() != g->size()) continue;
        st.work += h.size() * 2;
        bool ok = true;
        write_map(st.map2, h);
        for (size_t p = 0; p < m && ok; ++p) {
          const bool hx = cur[size_t(h[2 * p])] != h[2 * p], hy = cur[size_t(h[2 * p + 1])] != h[2 * p + 1];
          const bool gx = st.map2[size_t((*g)[2 * p])] != (*g)[2 * p],
                     gy = st.map2[size_t((*g)[2 * p + 1])] != (*g)[2 * p + 1];
          ok = (hx != hy) && (gx != gy);
        }
        // With three or more blocks, h must move the whole last block; otherwise it would branch
        // off an inner block instead of extending the end.
        if (ok && blocks.size() >= 3)
          for (int64_t v : blocks.back()) ok = ok && st.map2[size_t(v)] != v;
        if (!ok) {
          clear_map(st.map2, h);
          continue;
        }
        // The first link decides which column of each pair is shared, since sorting inside pairs
        // hid it. With g = (0,4)(5,9) and h = (4,6)(5,7) the blocks become 0 9, 4 5 and 6 7: the
        // pair (5,9) is turned round.
        if (blocks.size() == 2) {
          std::vector<std::vector<int64_t>> nb(3, std::vector<int64_t>(m));
          for (size_t p = 0; p < m; ++p) {
            const int64_t x = h[2 * p], y = h[2 * p + 1];
            if (cur[size_t(x)] != x) {
              nb[0][p] = cur[size_t(x)];
              nb[1][p] = x;
              nb[2][p] = y;
            } else {
              nb[0][p] = cur[size_t(y)];
              nb[1][p] = y;
              nb[2][p] = x;
            }
          }
          blocks = std::move(nb);
        } else {
          std::vector<int64_t> next(m);
          for (size_t p = 0; p < m; ++p) next[p] = st.map2[size_t(blocks.back()[p])];
          blocks.push_back(std::move(next));
        }
        clear_map(st.map2, h);
        // The old g is cleared before the pointer moves on to h; afterwards its pairs could no
        // longer be found in cur.
        clear_map(cur, *g);
        done[hi] = 1;
        g = &st.invs[hi];
        write_map(cur, *g);
        b = cur[size_t((*g)[0])];
        accepted = true;
        break;
      }
      if (!accepted) break;
    }
    clear_map(cur, *g);
    Chain c;
    c.L = int32_t(blocks.size());
    c.m = int32_t(m);
    // Columns are stored block after block, so position p of block q sits at q * m + p.
    for (auto &bl : blocks)
      for (int64_t v : bl) c.cols.push_back(int32_t(v));
    chains.push_back(std::move(c));
  }
  // Chains with a non-continuous first block and no repeated column.
  const char *ctype = lp->lpdata->ctype;
  std::vector<SymmChainItem> items;
  items.reserve(chains.size());
  int64_t totalent = 0;
  for (Chain &c : chains) {
    bool allc = true;
    // Without a ctype array the columns count as continuous, so no chain is passed on.
    for (int32_t p = 0; p < c.m; ++p) allc = allc && (ctype == nullptr || ctype[c.cols[size_t(p)]] == 'C');
    if (allc) continue;
    std::vector<int32_t> sorted(c.cols);
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) continue;
    // The item points into the chain's own column vector, so chains must stay unchanged until the
    // record has been built.
    items.push_back({0, c.L, c.m, c.cols.data(), nullptr});
    totalent += int64_t(c.L) * c.m;
  }
  // Linked once the vector is complete, so that the addresses are final.
  for (size_t k = 0; k + 1 < items.size(); ++k) items[k].next = &items[k + 1];
  detmt_charge(env, st.work);
  return mipsymm_build_record(env, lp, items.empty() ? nullptr : items.data(), int32_t(items.size()), totalent);
}

int mipautom_store_saved_generators(ZLVENV *env, GeneratorList *list, ZLVLP *lp) {
  return mipautom_store_generators(env, list, lp);
}

int mipautom_handover_generators(ZLVENV *env, GeneratorList *list, ZLVLP *lp, SymmetrySearch *s) {
  if (s != nullptr && s->qitems != nullptr) {
    // The splitter queue back to empty and normal mode. The store keeps
    // scratch of its own, so nothing else of the workspace is lent.
    for (int64_t k = s->qhead; k < s->qcount; ++k)
      if (s->qitems[k] >= 0 && s->inqueue != nullptr) s->inqueue[s->qitems[k]] = 0;
    // The range is reset after the loop above, which needs the old head and count to find the
    // flags to clear.
    s->qhead = s->qcount = 0;
    s->qnonsplit = 0;
    s->qreplay = s->n;
    s->qmode = 0;
  }
  return mipautom_store_generators(env, list, lp);
}
