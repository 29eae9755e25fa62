/*
 * Picks the entering arc of the network simplex from the reduced costs given by the current node
 * potentials. The arcs are dealt into interleaved groups; a select call scans from the remembered
 * group until one yields a candidate or the circle closes, when -1 tells the caller that no arc
 * beats the tolerance. Two of the three rules also keep attractive arcs from earlier calls and
 * price them again before scanning. The caller reaches a rule through the function pointers in
 * NetPricer and must run init before the first select.
 */
#include "zelvo/network/netprice.h"

#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/network/network.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Negative when more flow from tail to head lowers the cost: cost 3, tail potential 5 and head
// potential 1 give 3 - 5 + 1 = -1.
inline double reduced_cost(const NetArc &a) {
  return a.cost - a.tail->potential + a.head->potential;
}

// Value of an arc for the list rules; false when the arc is never a
// candidate (basic or fixed).
inline bool list_value(const NetArc &a, double *v) {
  // Values are signed so that more negative is better. Status 0 is an arc at its lower bound,
  // which can gain flow; 2 is one at its upper bound, which can lose flow, hence the minus.
  switch (a.status) {
    case 0: *v = reduced_cost(a); return true;
    case 2: *v = -reduced_cost(a); return true;
    // A free arc may move either way, so the better sign counts: reduced costs 0.5 and -0.5 both
    // give -0.5.
    case 3: {
      const double d = reduced_cost(a);
      *v = d <= -1e-10 ? d : -d;
      return true;
    }
    default: return false;
  }
}

// Group g holds the arcs g, g + groups, g + 2 * groups and so on. With 3000 arcs the block is 25
// and there are 120 groups of 25; with fewer arcs than a block there is one group.
void set_groups(NetPricer *p, int32_t n) {
  p->block = n < 1000 ? 15 : n < 10000 ? 25 : n < 100000 ? 50 : 100;
  p->groups = n < p->block ? 1 : n / p->block;
  p->next_group = 0;
  p->num_arcs = n;
}

inline int32_t after(const NetPricer *p, int32_t g) { return g + 1 == p->groups ? 0 : g + 1; }

// Phase two changes the tolerance this way without a new init, so a kept list survives; the next
// select tests its arcs against the new value.
void set_tol(NetPricer *p, double t) { p->tolerance = t; }

// ---- partial pricing ----

int partial_init(ZLVENV *, NetPricer *p, ZLVNET *net, double tol) {
  set_groups(p, net->num_arcs);
  p->tolerance = tol;
  return 0;
}

int32_t partial_select(NetPricer *p, ZLVNET *net, double *value, DetClock *clock) {
  const int32_t n = p->num_arcs, G = p->groups, g0 = p->next_group;
  double best = -p->tolerance;
  int32_t cand = -1;
  int32_t g = g0;
  uint64_t work = 0;
  const NetArc *arcs = net->arcs;
  do {
    for (int32_t j = g; j < n; j += G) {
      const NetArc &a = arcs[j];
      const int32_t st = a.status;
      if (st == 0 || st == 2) {
        const double d = reduced_cost(a);
        const double v = st == 0 ? d : -d;
        // The margin of 1e-10 keeps the earlier arc on near ties and asks a first candidate to
        // beat the tolerance by as much.
        if (best > v + 1e-10) {
          best = v;
          cand = j;
        }
      } else if (st == 3) {
        const double d = reduced_cost(a);
        if (best > d + 1e-10) {
          best = d;
          cand = j;
        } else if (best > -d + 1e-10) {
          best = -d;
          cand = j;
        }
      }
      ++work;
    }
    // Advancing before the test makes the next call begin after the group that supplied the
    // candidate, so the groups take turns.
    g = after(p, g);
  } while (cand < 0 && g != g0);
  p->next_group = g;
  net->stats.priced += int64_t(work);
  detclock_charge(clock, 2 * work + 1);
  // Without a candidate *value is left as it was; the two list rules store the threshold there.
  if (cand >= 0) *value = best;
  return cand;
}

void partial_free(ZLVENV *, NetPricer *) {}

// ---- multiple partial pricing ----

int multi_init(ZLVENV *env, NetPricer *p, ZLVNET *net, double tol) {
  set_groups(p, net->num_arcs);
  p->tolerance = tol;
  // init may run again on the same record, so the old array is released first.
  zlvsys_free(env->allocator, &p->list);
  p->list_capacity = 2 * p->block;
  p->list = static_cast<int32_t *>(
      zlvsys_malloc(env->allocator, p->list_capacity > 0 ? sizeof(int32_t) * p->list_capacity : 1));
  p->list_count = 0;
  return p->list == nullptr ? 1001 : 0;
}

int32_t multi_select(NetPricer *p, ZLVNET *net, double *value, DetClock *clock) {
  const double thr = -p->tolerance;
  double best = thr;
  int32_t cand = -1;
  uint64_t work = 0;
  const NetArc *arcs = net->arcs;
  int32_t kept = 0;
  // Potentials have moved since the last call, so kept arcs are priced again and those now basic
  // or unattractive drop out. Compacting in place works because kept does not pass k.
  for (int32_t k = 0; k < p->list_count; ++k) {
    const int32_t j = p->list[k];
    double v;
    if (!list_value(arcs[j], &v) || !(v < thr)) continue;
    p->list[kept++] = j;
    if (v < best) {
      best = v;
      cand = j;
    }
  }
  work += p->list_count;
  const int32_t cap = p->list_capacity;
  // New arcs fill the list as a ring. With capacity 30 and 28 kept, four finds go to 28, 29, 0 and
  // 1; high becomes 30 and the count stays 30.
  int32_t pos = kept >= cap ? 0 : kept;
  int32_t high = kept;
  const int32_t n = p->num_arcs, G = p->groups, g0 = p->next_group;
  int32_t g = g0;
  // One group is scanned even if the list already supplied a candidate. Nothing looks for repeats,
  // so an arc still listed can be entered twice.
  do {
    for (int32_t j = g; j < n; j += G) {
      double v;
      ++work;
      if (!list_value(arcs[j], &v) || !(v < thr)) continue;
      p->list[pos++] = j;
      if (pos == cap) {
        high = cap;
        pos = 0;
      }
      if (v < best) {
        best = v;
        cand = j;
      }
    }
    g = after(p, g);
  } while (cand < 0 && g != g0);
  p->next_group = g;
  p->list_count = high > pos ? high : pos;
  net->stats.priced += int64_t(work);
  detclock_charge(clock, 2 * work + 1);
  *value = best;
  return cand;
}

void multi_free(ZLVENV *env, NetPricer *p) {
  zlvsys_free(env->allocator, &p->list);
  p->list_count = p->list_capacity = 0;
}

// ---- candidate list ----

int list_init(ZLVENV *env, NetPricer *p, ZLVNET *net, double tol) {
  set_groups(p, net->num_arcs);
  p->tolerance = tol;
  zlvsys_free(env->allocator, &p->entries);
  // Room for a block of survivors plus the largest group: 1010 arcs make 40 groups of up to 26,
  // and 25 + 1010 / 40 + 1 = 51 holds 25 + 26.
  p->entry_capacity = p->block + p->num_arcs / p->groups + 1;
  p->entries = static_cast<NetPriceEntry *>(
      zlvsys_malloc(env->allocator, sizeof(NetPriceEntry) * static_cast<size_t>(p->entry_capacity)));
  p->entry_count = 0;
  return p->entries == nullptr ? 1001 : 0;
}

// Moves the k smallest values of e[0..n) to the front (in no order).
uint64_t partial_sort(NetPriceEntry *e, int32_t n, int32_t k) {
  // A quicksort that follows just the part containing position k. For -5, -1, -9, -3 and k = 2,
  // pivot -1 narrows the range to -5, -3, -9, and pivot -3 then gives -5, -9, -3, which ends it.
  // Needs 0 < k < n.
  int32_t lo = 0, hi = n - 1;
  uint64_t work = 0;
  while (lo < hi) {
    const double pivot = e[(lo + hi) / 2].value;
    int32_t i = lo, j = hi;
    for (;;) {
      while (pivot > e[i].value) ++i;
      while (e[j].value > pivot) --j;
      work += 2;
      if (i >= j) break;
      const NetPriceEntry t = e[i];
      e[i] = e[j];
      e[j] = t;
      ++i;
      --j;
      if (i > j) break;
    }
    if (i < k) lo = j + 1;
    else if (j >= k) hi = i - 1;
    else break;
    if (lo >= k || hi < k - 1) break;
  }
  return work;
}

int32_t list_select(NetPricer *p, ZLVNET *net, double *value, DetClock *clock) {
  const double thr = -p->tolerance;
  double best = thr;
  int32_t cand = -1;
  uint64_t work = 0;
  const NetArc *arcs = net->arcs;
  int32_t kept = 0;
  for (int32_t k = 0; k < p->entry_count; ++k) {
    const int32_t j = p->entries[k].arc;
    double v;
    if (!list_value(arcs[j], &v) || !(v < thr)) continue;
    // The fresh value is stored because partial_sort orders by it.
    p->entries[kept++] = {j, v};
    if (v < best) {
      best = v;
      cand = j;
    }
  }
  work += p->entry_count;
  // Trimming cannot lose the best arc found so far, since the smallest values are the ones kept.
  if (kept > p->block) {
    work += partial_sort(p->entries, kept, p->block);
    kept = p->block;
  }
  const int32_t n = p->num_arcs, G = p->groups, g0 = p->next_group;
  int32_t g = g0;
  do {
    for (int32_t j = g; j < n; j += G) {
      double v;
      ++work;
      if (!list_value(arcs[j], &v) || !(v < thr)) continue;
      if (kept < p->entry_capacity) p->entries[kept++] = {j, v};
      if (v < best) {
        best = v;
        cand = j;
      }
    }
    g = after(p, g);
  } while (cand < 0 && g != g0);
  p->next_group = g;
  p->entry_count = kept;
  net->stats.priced += int64_t(work);
  detclock_charge(clock, 2 * work + 1);
  *value = best;
  return cand;
}

void list_free(ZLVENV *env, NetPricer *p) {
  zlvsys_free(env->allocator, &p->entries);
  p->entry_count = p->entry_capacity = 0;
}

NetPricer *make(ZLVENV *env, int *status) {
  // Zeroed memory leaves the list pointers null for the first init, and for a run that ends before
  // init.
  auto *p = static_cast<NetPricer *>(zlvsys_calloc(env->allocator, 1, sizeof(NetPricer)));
  *status = p == nullptr ? 1001 : 0;
  if (p != nullptr) p->set_tolerance = set_tol;
  return p;
}

}  // namespace

NetPricer *netprice_partial_new(ZLVENV *env, int *status) {
  NetPricer *p = make(env, status);
  if (p != nullptr) {
    p->init = partial_init;
    p->select = partial_select;
    p->free = partial_free;
  }
  return p;
}

NetPricer *netprice_multi_new(ZLVENV *env, int *status) {
  NetPricer *p = make(env, status);
  if (p != nullptr) {
    p->init = multi_init;
    p->select = multi_select;
    p->free = multi_free;
  }
  return p;
}

NetPricer *netprice_list_new(ZLVENV *env, int *status) {
  NetPricer *p = make(env, status);
  if (p != nullptr) {
    p->init = list_init;
    p->select = list_select;
    p->free = list_free;
  }
  return p;
}

NetPricer *netprice_new(ZLVENV *env, int32_t rule, int *status) {
  if (rule == 1) return netprice_partial_new(env, status);
  if (rule == 2) return netprice_multi_new(env, status);
  return netprice_list_new(env, status);
}

void netprice_destroy(ZLVENV *env, NetPricer **p) {
  // The rule's free must come before the record goes, as the record holds the pointers to its
  // arrays.
  if (p == nullptr || *p == nullptr) return;
  (*p)->free(env, *p);
  zlvsys_free(env->allocator, p);
}
