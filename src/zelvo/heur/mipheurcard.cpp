// Cardinality constraints: detection, the set record, protection and the
// cardinality local search over reduced problems.
#include "zelvo/heur/mipheurcard.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miprtbds.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qpload.h"
#include "zelvo/qp/qpqrychg.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/util.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/stubs.h"

namespace {

// Finds rows that limit how many binaries may be 1, where each binary switches one value column on
// or off, and searches over which value columns are allowed to be non-zero. Two detections, one
// for link rows and one for two-member ordered sets, fill the set kept in the problem's cardset.
// The search picks a support of `limit` value columns per constraint, solves the problem reduced
// to it, and swaps single columns while the objective improves. A better point gets its binaries
// and complements filled in and is submitted to the incumbent store. Run counter and last searched
// incumbent value are shared by the whole process under one mutex.
constexpr int kSource = 64;

// Grows a list to hold one more entry: 16 at first, then
// max(2 x capacity, count + 1).
bool list_push(Allocator *a, CardIntList *l, int32_t v) {
  // The new block is filled before the old one is released, so a failed allocation leaves the list
  // as it was and the caller can still free it.
  if (l->count >= l->capacity) {
    const int32_t cap = l->capacity == 0 ? 16 : std::max(2 * l->capacity, l->count + 1);
    auto *d = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(cap)));
    if (d == nullptr) return false;
    if (l->count > 0) std::memcpy(d, l->data, sizeof(int32_t) * size_t(l->count));
    if (l->data != nullptr) zlvsys_free(a, &l->data);
    l->data = d;
    l->capacity = cap;
  }
  l->data[l->count++] = v;
  return true;
}

void list_free(Allocator *a, CardIntList *l) {
  if (l->data != nullptr) zlvsys_free(a, &l->data);
  l->count = l->capacity = 0;
}

void constraint_free(Allocator *a, CardinalityConstraint **c) {
  if (*c == nullptr) return;
  list_free(a, &(*c)->xcols);
  list_free(a, &(*c)->zcols);
  list_free(a, &(*c)->wcols);
  list_free(a, &(*c)->extra);
  zlvsys_free(a, c);
}

// On success the set owns c and mipheurcard_free_set releases it. On failure ownership stays with
// the caller, which is why each caller frees c itself.
bool set_push(Allocator *a, CardinalitySet *set, CardinalityConstraint *c) {
  if (set->count >= set->capacity) {
    const int32_t cap = set->capacity == 0 ? 16 : std::max(2 * set->capacity, set->count + 1);
    auto *d = static_cast<CardinalityConstraint **>(zlvsys_malloc(a, sizeof(void *) * size_t(cap)));
    if (d == nullptr) return false;
    if (set->count > 0) std::memcpy(d, set->data, sizeof(void *) * size_t(set->count));
    if (set->data != nullptr) zlvsys_free(a, &set->data);
    set->data = d;
    set->capacity = cap;
  }
  cardset_items(set)[set->count++] = c;
  return true;
}

// Halves away from zero.
int32_t round_limit(double rhs) {
  // The clamp keeps the conversion to int32_t defined for huge right-hand sides. A row with
  // right-hand side 1e20 gets the limit 2000000000, which isgood then rejects because the row has
  // fewer columns than that. A value of 2.5 becomes 3.
  const double r = std::round(rhs);
  if (r > 2e9) return 2000000000;
  if (r < -2e9) return -2000000000;
  return int32_t(r);
}

// Row-wise copy of the problem's matrix.
struct RowCopy {
  std::vector<int64_t> beg;
  std::vector<int32_t> ind;
  std::vector<double> val;
  int32_t count(int32_t i) const { return int32_t(beg[size_t(i) + 1] - beg[size_t(i)]); }
};

// Two sweeps over the columns: the first counts the entries of each row into beg[i + 1], the
// prefix sum turns the counts into starts, and the second places the entries. Row counts 2, 0, 3
// give beg = 0, 2, 2, 5. As columns are visited in ascending order, each row lists its columns
// ascending too. A row index out of range in the matrix gives false before anything is placed.
bool build_rows(const LpData *d, RowCopy *rc) {
  const int32_t m = d->rows, n = d->cols;
  rc->beg.assign(size_t(m) + 1, 0);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
      const int32_t i = d->matind[p];
      if (i < 0 || i >= m) return false;
      ++rc->beg[size_t(i) + 1];
    }
  for (int32_t i = 0; i < m; ++i) rc->beg[size_t(i) + 1] += rc->beg[size_t(i)];
  rc->ind.assign(size_t(rc->beg[size_t(m)]), 0);
  rc->val.assign(size_t(rc->beg[size_t(m)]), 0.0);
  std::vector<int64_t> pos(rc->beg.begin(), rc->beg.end() - 1);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
      const int64_t q = pos[size_t(d->matind[p])]++;
      rc->ind[size_t(q)] = j;
      rc->val[size_t(q)] = d->matval[p];
    }
  return true;
}

bool is_binary(const LpData *d, int32_t j) { return d->ctype != nullptr && d->ctype[j] == 'B'; }

// The process-wide run counter and last searched incumbent value, shared
// by every environment and thread: updated under one mutex.
std::mutex g_card_mutex;
// Counts the searches that reached a non-empty set and an incumbent store. lastval starts at 1e75
// so that the first incumbent value differs from it.
int32_t NUM_TIMES_CARDINALITY_HEURISTIC = 0;
double lastval = 1e75;
std::atomic<int64_t> g_evaluations{0};

}  // namespace

CardinalityConstraint **cardset_items(const CardinalitySet *set) {
  return static_cast<CardinalityConstraint **>(set->data);
}

// The search depends on this test: it cuts a copy of xcols down to limit entries, which needs at
// least that many columns and a positive limit.
int isgood(const CardinalityConstraint *c) {
  return c != nullptr && c->limit > 0 && c->zcols.count >= c->limit && c->xcols.count >= c->limit ? 1 : 0;
}

// The word is read from the owner when there is one, so switching detection off there covers the
// problems that point to it.
int32_t mipheurcard_detection_off(const ZLVLP *lp) {
  const ZLVLP *o = lp->owner != nullptr ? lp->owner : lp;
  return o->card_word;
}

void mipheurcard_free_set(ZLVENV *env, CardinalitySet **set) {
  if (set == nullptr || *set == nullptr) return;
  Allocator *a = env->allocator;
  CardinalityConstraint **items = cardset_items(*set);
  for (int32_t k = 0; k < (*set)->count; ++k) constraint_free(a, &items[k]);
  if ((*set)->data != nullptr) zlvsys_free(a, &(*set)->data);
  zlvsys_free(a, set);
}

// Appends deep copies to dst and does not clear it first. On 1001 the constraints copied so far
// stay in dst and belong to it; only the one being built is released.
int ZLVPcopycardset(ZLVENV *env, const CardinalitySet *src, CardinalitySet *dst) {
  if (src == nullptr || dst == nullptr) return 0;
  Allocator *a = env->allocator;
  for (int32_t k = 0; k < src->count; ++k) {
    const CardinalityConstraint *s = cardset_items(src)[k];
    auto *c = static_cast<CardinalityConstraint *>(zlvsys_calloc(a, 1, sizeof(CardinalityConstraint)));
    if (c == nullptr) return 1001;
    bool ok = true;
    for (int32_t i = 0; i < s->zcols.count && ok; ++i) ok = list_push(a, &c->zcols, s->zcols.data[i]);
    for (int32_t i = 0; i < s->xcols.count && ok; ++i) ok = list_push(a, &c->xcols, s->xcols.data[i]);
    for (int32_t i = 0; i < s->wcols.count && ok; ++i) ok = list_push(a, &c->wcols, s->wcols.data[i]);
    for (int32_t i = 0; i < s->extra.count && ok; ++i) ok = list_push(a, &c->extra, s->extra.data[i]);
    c->limit = s->limit;
    if (!ok || !set_push(a, dst, c)) {
      constraint_free(a, &c);
      return 1001;
    }
  }
  return 0;
}

namespace {

// The constraint of row i of rc with limit rhs, built entry by entry:
// take(c, z) adds column z's columns to c and gives 1, gives 0 when z
// does not fit (the row gives no constraint) and -1 when out of memory.
// A good constraint joins set. False when memory ran out.
template <class Take>
bool push_row_constraint(Allocator *a, const RowCopy &rc, int32_t i, double rhs, CardinalitySet *set, Take &&take) {
  auto *c = static_cast<CardinalityConstraint *>(zlvsys_calloc(a, 1, sizeof(CardinalityConstraint)));
  if (c == nullptr) return false;
  bool ok = true, mem = true;
  // One column that does not fit drops the whole row, as the limit would be wrong for a part of
  // its binaries. A row without entries also ends here: its lists stay empty and isgood rejects
  // it.
  for (int64_t p = rc.beg[size_t(i)]; p < rc.beg[size_t(i) + 1] && ok; ++p) {
    const int r = take(c, rc.ind[size_t(p)]);
    ok = r > 0;
    mem = r >= 0;
  }
  c->limit = round_limit(rhs);
  if (!mem) {
    constraint_free(a, &c);
    return false;
  }
  if (!ok || !isgood(c)) {
    constraint_free(a, &c);
    return true;
  }
  if (!set_push(a, set, c)) {
    constraint_free(a, &c);
    return false;
  }
  return true;
}

// Works on copies lo and hi of the bounds, in which link rows set a side of x to 0. A value column
// counts as switched by its binary when both sides end at 0 within 1e-5. The row kinds must be
// complete before candidates are judged, and all links must be read before constraints are built,
// since a late conflict can still make a column unusable.
void find_bigm(ZLVENV *env, ZLVLP *lp, CardinalitySet *set) {
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->cols;
  RowCopy rc;
  if (!build_rows(d, &rc)) return;
  Allocator *a = env->allocator;
  std::vector<double> lo(d->lb, d->lb + n), hi(d->ub, d->ub + n);
  // Row kinds: 1 cardinality row, 2 link row, 0 other.
  std::vector<int8_t> kind(size_t(m), 0);
  for (int32_t i = 0; i < m; ++i) {
    const int64_t b = rc.beg[size_t(i)], e = rc.beg[size_t(i) + 1];
    bool card = d->sense[i] == 'L' || d->sense[i] == 'E';
    int32_t nbin = 0;
    // A cardinality row needs sense L or E, binaries only and coefficients of 1 within 1e-5.
    // Failing that, a row with two entries and at least one binary is a link row.
    for (int64_t p = b; p < e; ++p) {
      const bool bin = is_binary(d, rc.ind[size_t(p)]);
      nbin += bin;
      card = card && bin && std::fabs(rc.val[size_t(p)] - 1.0) <= 1e-5;
    }
    if (card) kind[size_t(i)] = 1;
    else if (e - b == 2 && nbin >= 1) kind[size_t(i)] = 2;
  }
  // Candidate binaries: only cardinality and link rows, all links to one
  // partner.
  std::vector<int32_t> other(size_t(n), -1);  // the partner seen in the link rows
  std::vector<uint8_t> candidate(size_t(n), 0);
  for (int32_t j = 0; j < n; ++j) {
    if (!is_binary(d, j)) continue;
    bool ok = true, linked = false;
    int32_t partner = -1;
    // A binary that appears in a row of some other kind is turned down, because its value then
    // matters beyond switching one column. Without any link row it is turned down as well, having
    // no value column to stand for.
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j] && ok; ++p) {
      const int32_t i = d->matind[p];
      if (kind[size_t(i)] == 1) continue;
      if (kind[size_t(i)] != 2) {
        ok = false;
        break;
      }
      const int64_t b = rc.beg[size_t(i)];
      const int32_t o = rc.ind[size_t(b)] == j ? rc.ind[size_t(b) + 1] : rc.ind[size_t(b)];
      if (partner >= 0 && partner != o) ok = false;
      partner = o;
      linked = true;
    }
    candidate[size_t(j)] = ok && linked;
    other[size_t(j)] = partner;
  }
  // Links, row by row.
  std::vector<int32_t> partner(size_t(n), -1), binof(size_t(n), -1);
  std::vector<uint8_t> unusable(size_t(n), 0);
  for (int32_t i = 0; i < m; ++i) {
    if (kind[size_t(i)] != 2) continue;
    const int64_t b = rc.beg[size_t(i)];
    // When both columns are binary, the first one in the row is taken as the switch and the second
    // as the value column.
    const int32_t first = is_binary(d, rc.ind[size_t(b)]) ? 0 : 1;
    const int32_t z = rc.ind[size_t(b) + first], x = rc.ind[size_t(b) + 1 - first];
    const double ax = rc.val[size_t(b) + 1 - first];
    if (!candidate[size_t(z)]) continue;
    bool bad = false;
    // Pairs must be one to one. If x is already tied to z1 and a row ties it to z2, x becomes
    // unusable, and with it z1, whose partner it is; z2 never gets a partner from that row.
    // Several rows for the same pair are welcome, for instance one for each side of x.
    if (binof[size_t(x)] >= 0 && binof[size_t(x)] != z) {
      unusable[size_t(x)] = 1;
      bad = true;
    }
    if (partner[size_t(z)] >= 0 && partner[size_t(z)] != x) {
      unusable[size_t(z)] = 1;
      bad = true;
    }
    if (bad || unusable[size_t(x)] || unusable[size_t(z)]) continue;
    partner[size_t(z)] = x;
    binof[size_t(x)] = z;
    const char sn = d->sense[i];
    // For x - 100 z <= 0 with x in [0, 100], ax = 1 and sense L set hi[x] to 0. lo[x] is 0 from
    // the start, so the pair passes the test below. If x ranged over [-100, 100], a second row for
    // the lower side would be needed.
    if ((ax > 1e-10 && sn == 'L') || (ax < -1e-10 && sn == 'G')) hi[size_t(x)] = 0;
    if ((ax < -1e-10 && sn == 'L') || (ax > 1e-10 && sn == 'G')) lo[size_t(x)] = 0;
  }
  for (int32_t i = 0; i < m; ++i) {
    if (kind[size_t(i)] != 1) continue;
    const bool more = push_row_constraint(a, rc, i, d->rhs[i], set, [&](CardinalityConstraint *c, int32_t z) {
      const int32_t x = partner[size_t(z)];
      if (!(candidate[size_t(z)] && !unusable[size_t(z)] && x >= 0 && !unusable[size_t(x)] &&
            std::fabs(lo[size_t(x)]) <= 1e-5 && std::fabs(hi[size_t(x)]) <= 1e-5))
        return 0;
      // Binary and value column go in together, so zcols[i] and xcols[i] belong to one pair. The
      // search and the final filling of the binaries use that shared index.
      return list_push(a, &c->zcols, z) && list_push(a, &c->xcols, x) ? 1 : -1;
    });
    if (!more) return;
  }
  detmt_charge(env, 8 * uint64_t(rc.ind.size()) + 4 * uint64_t(n + m));
}

// The link is read through a complement: with z + w = 1 and an ordered set of type 1 over {w, x},
// z = 0 makes w = 1, and the set then forces x to 0. The three sweeps build on each other, as
// complements are accepted only for binaries of cardinality rows and ordered sets only for
// complements.
void find_sos(ZLVENV *env, ZLVLP *lp, const SosData *sos, CardinalitySet *set) {
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->cols;
  RowCopy rc;
  if (!build_rows(d, &rc)) return;
  Allocator *a = env->allocator;
  auto near = [](double v, double ref) { return std::fabs(v - ref) <= 1e-5 * std::fabs(ref); };
  std::vector<uint8_t> card_row(size_t(m), 0), card_bin(size_t(n), 0);
  for (int32_t i = 0; i < m; ++i) {
    const int64_t b = rc.beg[size_t(i)], e = rc.beg[size_t(i) + 1];
    if ((d->sense[i] != 'L' && d->sense[i] != 'E') || e == b) continue;
    bool ok = true;
    for (int64_t p = b; p < e && ok; ++p)
      ok = is_binary(d, rc.ind[size_t(p)]) && near(rc.val[size_t(p)], rc.val[size_t(b)]);
    if (!ok) continue;
    card_row[size_t(i)] = 1;
    for (int64_t p = b; p < e; ++p) card_bin[size_t(rc.ind[size_t(p)])] = 1;
  }
  // Complements: a z + a w = a with w in that row only.
  std::vector<int32_t> comp(size_t(n), -1), value(size_t(n), -1);
  std::vector<uint8_t> is_comp(size_t(n), 0);
  for (int32_t w = 0; w < n; ++w) {
    // A column with exactly one entry occurs in no other linear row, so its value follows from z
    // alone.
    if (d->matcnt[w] != 1) continue;
    const int32_t i = d->matind[d->matbeg[w]];
    if (i < 0 || i >= m || rc.count(i) != 2 || d->sense[i] != 'E') continue;
    const int64_t b = rc.beg[size_t(i)];
    const int32_t z = rc.ind[size_t(b)] == w ? rc.ind[size_t(b) + 1] : rc.ind[size_t(b)];
    if (z == w || !card_bin[size_t(z)]) continue;
    const double a0 = rc.val[size_t(b)], a1 = rc.val[size_t(b) + 1];
    // The comparisons are relative: 5z + 5w = 5 passes just like z + w = 1, while z + w = 2 fails
    // on the right-hand side.
    if (!near(a1, a0) || !near(d->rhs[i], a0)) continue;
    comp[size_t(z)] = w;
    is_comp[size_t(w)] = 1;
  }
  for (int32_t k = 0; k < sos->count; ++k) {
    const int64_t b = sos->begins[k];
    if (sos->types[k] != '1' || sos->begins[k + 1] - b != 2) continue;
    const int32_t m0 = sos->members[b], m1 = sos->members[b + 1];
    if (m0 < 0 || m0 >= n || m1 < 0 || m1 >= n) continue;
    // The members may come in either order, so both are tried as the complement. If several sets
    // name the same complement, the last one read decides its value column.
    if (is_comp[size_t(m0)]) value[size_t(m0)] = m1;
    else if (is_comp[size_t(m1)]) value[size_t(m1)] = m0;
  }
  for (int32_t i = 0; i < m; ++i) {
    if (!card_row[size_t(i)]) continue;
    const bool more = push_row_constraint(a, rc, i, d->rhs[i], set, [&](CardinalityConstraint *c, int32_t z) {
      const int32_t w = comp[size_t(z)];
      const int32_t x = w >= 0 ? value[size_t(w)] : -1;
      if (x < 0) return 0;
      // Here wcols is filled in step with the other two lists, which gives index i the triple z,
      // w, x. Constraints from link rows leave wcols empty.
      return list_push(a, &c->zcols, z) && list_push(a, &c->wcols, w) && list_push(a, &c->xcols, x) ? 1 : -1;
    });
    if (!more) return;
  }
  detmt_charge(env, 8 * uint64_t(rc.ind.size()) + 4 * uint64_t(n + m));
}

}  // namespace

// The work arrays of a detection are standard containers: when one cannot
// be had the detection ends with what it appended so far, and nothing
// leaves it as an exception.
void get_bigm_cardinality_constraints(ZLVENV *env, ZLVLP *lp, CardinalitySet *set) {
  try {
    find_bigm(env, lp, set);
  } catch (const std::bad_alloc &) {
  }
}

void get_sos_cardinality_constraints(ZLVENV *env, ZLVLP *lp, const SosData *sos, CardinalitySet *set) {
  if (sos == nullptr) return;
  try {
    find_sos(env, lp, sos, set);
  } catch (const std::bad_alloc &) {
  }
}

int protect_cardinality_variables(ZLVENV *env, ZLVLP *lp, const CardinalitySet *set) {
  PresolveState *ps = lp->presolve;
  if (ps == nullptr || set == nullptr) return 0;
  const int32_t n = std::min(lp->lpdata->cols, ps->col_capacity);
  // The lock array is created on first use and sized by the column capacity, not by the current
  // column count. If it cannot be had, the columns stay unlocked and the result is still 0, so
  // protection is no reason to stop presolve.
  if (ps->col_lock == nullptr) {
    ps->col_lock = static_cast<int32_t *>(zlvsys_calloc(env->allocator, size_t(std::max(ps->col_capacity, 1)),
                                                        sizeof(int32_t)));
    if (ps->col_lock == nullptr) return 0;
  }
  auto lock = [&](const CardIntList &l) {
    for (int32_t k = 0; k < l.count; ++k)
      if (l.data[k] >= 0 && l.data[k] < n) ps->col_lock[l.data[k]] = 0x3ffff;
  };
  for (int32_t k = 0; k < set->count; ++k) {
    const CardinalityConstraint *c = cardset_items(set)[k];
    lock(c->xcols);
    lock(c->zcols);
    lock(c->wcols);
  }
  return 0;
}

namespace {

void slot_cardset_free(ZLVENV *env, ZLVLP *lp) { mipheurcard_free_set(env, &lp->cardset); }

// A set that was only partly copied stays in dst->cardset, where slot_cardset_free can release it.
// The 1001 tells the caller that it is incomplete.
int slot_cardset_copy(ZLVENV *env, ZLVLP *dst, const CardinalitySet *src) {
  dst->cardset = static_cast<CardinalitySet *>(zlvsys_calloc(env->allocator, 1, sizeof(CardinalitySet)));
  return dst->cardset == nullptr ? 1001 : ZLVPcopycardset(env, src, dst->cardset);
}

constexpr LoadHeurSlot kHeurSlot = {slot_cardset_free, slot_cardset_copy};

// Creates the empty set and runs both detections and the protection.
void detect(ZLVENV *env, ZLVLP *lp, const SosData *sos) {
  // The slot is registered before the set exists, so that the load code has the functions to free
  // and copy it from the start. An allocated set with count 0 records that detection ran and found
  // nothing, while a null pointer means that there is no set.
  load_link_register(&kHeurSlot);
  lp->cardset = static_cast<CardinalitySet *>(zlvsys_calloc(env->allocator, 1, sizeof(CardinalitySet)));
  if (lp->cardset == nullptr) return;
  get_bigm_cardinality_constraints(env, lp, lp->cardset);
  get_sos_cardinality_constraints(env, lp, sos, lp->cardset);
  protect_cardinality_variables(env, lp, lp->cardset);
}

}  // namespace

// Does nothing when a set is already present, so a second call neither repeats the detection nor
// leaks the first set. Parameter 2235 defaults to -1 here, which leaves detection off unless it is
// set to 0 or more. A detection that ran out of memory is not reported: the result is 0 either
// way.
int ZLVPfindcardconstraints(ZLVENV *env, ZLVLP *lp, const SosData *sos) {
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || lp->cardset != nullptr ||
      mipheurcard_detection_off(lp) != 0 || zlvparams_int_or(env, 2235, -1) < 0)
    return 0;
  detect(env, lp, sos);
  return 0;
}

namespace {

// Q of lp restricted to the kept columns (colmap: new index or -1), given
// to red.
int copy_quadratic_objective(ZLVENV *env, ZLVENV *child, ZLVLP *lp, ZLVLP *red, const std::vector<int32_t> &colmap) {
  const int32_t n = lp->lpdata->cols;
  if (n <= 0) return 0;
  int64_t nz = 0, surplus = 0;
  std::vector<int64_t> qbeg(size_t(n) + 1, 0);
  // This call passes no space and only asks for the size. Status 1207 is the expected answer, and
  // the negative surplus gives the number of entries: surplus = -12 means space for 12.
  int st = qpqrychg_getquad(env, lp, &nz, qbeg.data(), nullptr, nullptr, 0, &surplus, 0, n - 1);
  if (st != 0 && st != 1207) return st;
  const int64_t space = -surplus;
  std::vector<int32_t> qind(size_t(std::max<int64_t>(space, 1)));
  std::vector<double> qval(size_t(std::max<int64_t>(space, 1)));
  if (space > 0 && (st = qpqrychg_getquad(env, lp, &nz, qbeg.data(), qind.data(), qval.data(), space, &surplus, 0,
                                          n - 1)) != 0)
    return st;
  // The query fills the begins of the n columns; the end of the last one is added here so that the
  // loop can read qbeg[j + 1] for every column.
  qbeg[size_t(n)] = nz;
  int32_t kept = 0;
  for (int32_t j = 0; j < n; ++j) kept = std::max(kept, colmap[size_t(j)] + 1);
  std::vector<int64_t> beg(size_t(kept) + 1, 0);
  std::vector<int32_t> cnt(size_t(kept), 0), ind;
  std::vector<double> val;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t c = colmap[size_t(j)];
    if (c < 0) continue;
    beg[size_t(c)] = int64_t(ind.size());
    for (int64_t p = qbeg[size_t(j)]; p < qbeg[size_t(j) + 1]; ++p) {
      const int32_t i = qind[size_t(p)];
      // A term with a column left out contributes nothing, as that column is 0 in the resulting
      // point. Dropping it leaves the objective value unchanged.
      if (i < 0 || i >= n || colmap[size_t(i)] < 0) continue;
      ind.push_back(colmap[size_t(i)]);
      val.push_back(qval[size_t(p)]);
    }
    cnt[size_t(c)] = int32_t(int64_t(ind.size()) - beg[size_t(c)]);
  }
  detmt_charge(env, uint64_t(nz) + uint64_t(n));
  // With no term left, red gets no quadratic objective at all, so that it can still be solved as
  // an LP.
  if (ind.empty() || kept == 0) return 0;
  return qpload_copyquad(child, red, beg.data(), cnt.data(), ind.data(), val.data());
}

// The quadratic constraints of lp over the kept columns, given to red; a
// constraint naming an indicator binary or a complement (role 3 or 4) is
// left out. *empty_violated: a constraint left with no term that its
// right-hand side violates.
int copy_quadratic_constraints(ZLVENV *child, ZLVLP *lp, ZLVLP *red, const std::vector<int8_t> &role,
                               const std::vector<int32_t> &colmap, bool *empty_violated) {
  const QConstrBlock *b = lp->qcdata;
  const int32_t n = lp->lpdata->cols;
  *empty_violated = false;
  for (int32_t i = 0; b != nullptr && i < b->count; ++i) {
    const QConstr *q = b->records[i];
    if (q == nullptr) continue;
    // An index out of range counts as linked too and skips the constraint. The colmap lookups
    // further down rely on that.
    auto linked = [&](int32_t j) { return j < 0 || j >= n || role[size_t(j)] == 3 || role[size_t(j)] == 4; };
    bool skip = false;
    for (int32_t k = 0; k < q->lincnt && !skip; ++k) skip = linked(q->linind[k]);
    for (int64_t k = 0; k < q->quadcnt && !skip; ++k) skip = linked(q->quadrow[k]) || linked(q->quadcol[k]);
    if (skip) continue;
    std::vector<int32_t> li, qr, qc;
    std::vector<double> lv, qv;
    for (int32_t k = 0; k < q->lincnt; ++k) {
      const int32_t c = colmap[size_t(q->linind[k])];
      if (c < 0) continue;
      li.push_back(c);
      lv.push_back(q->linval[k]);
    }
    for (int64_t k = 0; k < q->quadcnt; ++k) {
      const int32_t r = colmap[size_t(q->quadrow[k])], c = colmap[size_t(q->quadcol[k])];
      if (r < 0 || c < 0) continue;
      qr.push_back(r);
      qc.push_back(c);
      qv.push_back(q->quadval[k]);
    }
    if (li.empty() && qr.empty()) {
      // With all terms gone the left-hand side is 0. Sense G with right-hand side 3 asks for 0 >=
      // 3, so this choice of support has no feasible point and the caller skips the solve. With
      // right-hand side -3 the constraint holds and is simply omitted.
      const bool holds = q->sense == 'L' ? 0 <= q->rhs + 1e-9 : q->sense == 'G' ? 0 >= q->rhs - 1e-9
                                                                                 : std::fabs(q->rhs) <= 1e-9;
      if (!holds) {
        *empty_violated = true;
        return 0;
      }
      continue;
    }
    const int st = socpload_addqconstr(child, red, int32_t(li.size()), int64_t(qr.size()), q->rhs, q->sense,
                                       li.data(), lv.data(), qr.data(), qc.data(), qv.data(), nullptr);
    if (st != 0) return st;
  }
  return 0;
}

}  // namespace

// Solves lp with the value columns outside the supports held at 0 and the binaries and complements
// removed. x has room for all columns of lp and is indexed by them. Value and x get their defaults
// before anything can fail: the worst value for the objective sense and a zero point. An
// infeasible support thus returns 0 with the worst value, and a caller can compare values without
// asking why there is no point.
int evaluate_reduced_problem(ZLVENV *env, ZLVLP *lp, ZLVLP *lp2, const CardinalitySet *set,
                             int32_t *const *supports, double *value, double *x) {
  (void)lp2;
  g_evaluations.fetch_add(1, std::memory_order_relaxed);
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  const int32_t sg = d->objsen >= 0 ? 1 : -1;
  std::fill(x, x + n, 0.0);
  *value = sg * 1e75 + d->objoffset;
  ZLVENV *child = nullptr;
  int st = mip_childenv_open(env, MIPCHILD_SELECTED | 1, &child);
  if (st != 0) return st;
  ZLVLP *red = nullptr;
  auto build_and_solve = [&]() {
    // Column roles: 2 value column, 3 binary, 4 complement, 1 support.
    std::vector<int8_t> role(size_t(n), 0);
    auto mark = [&](const CardIntList &l, int8_t r) {
      for (int32_t k = 0; k < l.count; ++k)
        if (l.data[k] >= 0 && l.data[k] < n) role[size_t(l.data[k])] = r;
    };
    for (int32_t c = 0; c < set->count; ++c) {
      const CardinalityConstraint *cc = cardset_items(set)[c];
      mark(cc->xcols, 2);
      mark(cc->zcols, 3);
      mark(cc->wcols, 4);
    }
    // This needs a loop of its own after the marking: role 1 has to overwrite role 2. A value
    // column shared by two constraints is kept if either of them has it in its support.
    for (int32_t c = 0; c < set->count; ++c) {
      const CardinalityConstraint *cc = cardset_items(set)[c];
      for (int32_t s = 0; s < cc->limit; ++s) {
        const int32_t j = supports[c][s];
        if (j >= 0 && j < n) role[size_t(j)] = 1;
      }
    }
    std::vector<uint8_t> drop_row(size_t(m), 0);
    // Rows touching a binary or complement go as a whole. That removes the cardinality rows and
    // the links, whose effect the choice of columns replaces, but also any other row those columns
    // occur in.
    for (int32_t j = 0; j < n; ++j)
      if (role[size_t(j)] == 3 || role[size_t(j)] == 4)
        for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) drop_row[size_t(d->matind[p])] = 1;
    std::vector<int32_t> rowmap(size_t(m), -1), colmap(size_t(n), -1), cols;
    std::vector<double> rhs;
    std::string sense;
    for (int32_t i = 0; i < m; ++i) {
      if (drop_row[size_t(i)]) continue;
      rowmap[size_t(i)] = int32_t(rhs.size());
      rhs.push_back(d->rhs[i]);
      sense.push_back(d->sense[i]);
    }
    std::vector<double> obj, lb, ub, val;
    std::vector<int64_t> beg;
    std::vector<int32_t> ind;
    for (int32_t j = 0; j < n; ++j) {
      // Roles 0 and 1 stay. A value column outside the supports is not fixed by bounds but left
      // out, and it keeps the 0 that x was filled with.
      if (role[size_t(j)] != 0 && role[size_t(j)] != 1) continue;
      colmap[size_t(j)] = int32_t(cols.size());
      cols.push_back(j);
      obj.push_back(d->obj[j]);
      lb.push_back(d->lb[j]);
      ub.push_back(d->ub[j]);
      beg.push_back(int64_t(ind.size()));
      for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
        const int32_t r = rowmap[size_t(d->matind[p])];
        if (r < 0) continue;
        ind.push_back(r);
        val.push_back(d->matval[p]);
      }
    }
    detmt_charge(env, 4 * uint64_t(n + m) + uint64_t(ind.size()));
    red = load_createprob(child, &st, "reduced lp");
    if (red == nullptr) return;
    if ((st = uchange_chgobjsen(child, red, sg)) != 0) return;
    // The rows are created empty and the columns bring the matrix entries afterwards. This order
    // is required because the entries refer to row numbers of red.
    if (!rhs.empty() &&
        (st = uchange_addrows(child, red, 0, int32_t(rhs.size()), 0, rhs.data(), sense.data(), nullptr, nullptr,
                              nullptr, nullptr, nullptr)) != 0)
      return;
    const int32_t nc = int32_t(cols.size());
    if (nc > 0 &&
        (st = uchange_addcols(child, red, nc, int64_t(ind.size()), obj.data(), beg.data(), ind.data(), val.data(),
                              lb.data(), ub.data(), nullptr)) != 0)
      return;
    std::vector<int32_t> tidx;
    std::string ttype;
    for (int32_t k = 0; k < nc; ++k) {
      const char t = d->ctype != nullptr ? d->ctype[cols[size_t(k)]] : 'C';
      // Only columns that are not continuous are passed on. If none is left, red gets no column
      // types and goes to the LP or QP solver instead of the MIP solver.
      if (t == 'C') continue;
      tidx.push_back(k);
      ttype.push_back(t);
    }
    if (!tidx.empty() && (st = miprtbds_chgctype(child, red, int32_t(tidx.size()), tidx.data(), ttype.data())) != 0)
      return;
    // Special ordered sets over the kept columns.
    const SosData *sos = d->sos;
    if (sos != nullptr && sos->count > 0) {
      std::string types;
      std::vector<int64_t> sb;
      std::vector<int32_t> sm;
      std::vector<double> sw;
      for (int32_t k = 0; k < sos->count; ++k) {
        const int64_t b = sos->begins[k], e = sos->begins[k + 1];
        std::vector<int32_t> mem;
        std::vector<double> wt;
        bool all = true;
        for (int64_t p = b; p < e; ++p) {
          const int32_t j = sos->members[p];
          const int32_t c = j >= 0 && j < n ? colmap[size_t(j)] : -1;
          if (c < 0) {
            all = false;
            continue;
          }
          mem.push_back(c);
          // Without weights the position in the full set is used, so the remaining members keep
          // their order: if the second of three is left out, the others get 1 and 3.
          wt.push_back(sos->weights != nullptr ? sos->weights[p] : double(p - b + 1));
        }
        // A two-member set that lost one member no longer restricts the other, which is the usual
        // case for the set {w, x}. Larger sets go on with the members they have left.
        if (mem.empty() || (e - b == 2 && !all)) continue;
        types.push_back(sos->types[k]);
        sb.push_back(int64_t(sm.size()));
        sm.insert(sm.end(), mem.begin(), mem.end());
        sw.insert(sw.end(), wt.begin(), wt.end());
      }
      if (!types.empty() &&
          (st = mipload_addsos(child, red, int32_t(types.size()), int64_t(sm.size()), types.data(), sb.data(),
                               sm.data(), sw.data(), nullptr)) != 0)
        return;
    }
    // The quadratic objective over the kept columns.
    if (ouris_has_qpdata(lp) && (st = copy_quadratic_objective(env, child, lp, red, colmap)) != 0) return;
    // Quadratic constraints: one with an indicator binary or a complement
    // is left out like such a row; the others keep their terms over kept
    // columns (the columns left out are 0 in the point).
    if (ouris_has_qconstraints(lp)) {
      bool empty_violated = false;
      st = copy_quadratic_constraints(child, lp, red, role, colmap, &empty_violated);
      if (st != 0 || empty_violated) return;
    }
    // Solving the reduced problem runs no cardinality detection.
    red->card_word = 1;
    int solved = 0;
    if (ouris_is_mip(red)) {
      st = stubs_run_mipopt(child, red, nullptr);
      solved = 1;
    } else if (red->probtype == ZLV_PROB_LP) {
      st = stubs_solve_lp(child, red, nullptr);
      solved = 1;
    } else if (red->probtype == ZLV_PROB_QP) {
      st = stubs_solve_qp(child, red, nullptr);
      solved = 1;
    } else {
      st = 3;
    }
    if (!solved || st != 0) return;
    const int32_t ss = red->solstat;
    // Any other status leaves the default value and the zero point in place with st = 0, so such a
    // support loses the comparison without ending the search.
    if (ss != 1 && ss != 23 && ss != 101 && ss != 102 && ss != 127) return;
    double v = 0.0;
    std::vector<double> rx(size_t(nc > 0 ? nc : 1), 0.0);
    if (solution_getobjval(child, red, &v) != 0 || (nc > 0 && solution_getx(child, red, rx.data(), 0, nc - 1) != 0))
      return;
    *value = v + d->objoffset;
    for (int32_t k = 0; k < nc; ++k) x[cols[size_t(k)]] = rx[size_t(k)];
  };
  // A work array that cannot be had ends the evaluation with 1001; the
  // reduced problem and the child environment are taken down all the same.
  try {
    build_and_solve();
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  // red was created in the child environment and has to be freed before that environment is
  // closed.
  if (red != nullptr) load_freeprob(child, &red);
  mip_childenv_close(env, &child);
  return st;
}

// Lets the next search run as if it were the first of the process, both for the run limit and for
// the comparison with the last incumbent value.
void mipheurcard_reset_counters() {
  std::lock_guard<std::mutex> g(g_card_mutex);
  NUM_TIMES_CARDINALITY_HEURISTIC = 0;
  lastval = 1e75;
}

int64_t mipheurcard_evaluations() { return g_evaluations.load(std::memory_order_relaxed); }

int32_t mipheurcard_run_count() {
  std::lock_guard<std::mutex> g(g_card_mutex);
  return NUM_TIMES_CARDINALITY_HEURISTIC;
}

namespace {

// Gates come first, from cheap to costly: a set on the owning problem, a set on lp itself, an
// incumbent store, the run limit and a changed incumbent value. Then come the starting supports'
// evaluation, the swaps and the offer. A gate that stops the search returns 0 with found and
// objective untouched.
int cardlocalsearch(ZLVENV *env, ZLVLP *original, ZLVLP *lp, ZLVLP *nodelp, MipData *mipdata, int *found,
                    double *objective) {
  // The owning problem: the one lp was derived from (the problem a
  // presolved lp was made from).
  const ZLVLP *own = original != nullptr ? original : mipincum_root_original(lp);
  if (own == nullptr) own = lp;
  own = own->owner != nullptr ? own->owner : own;
  if (own->cardset == nullptr) return 0;
  const int32_t mode = zlvparams_int_or(env, 2235, -1);
  // lp may have other column numbers than the owning problem, so it needs a set of its own,
  // detected on its own matrix. The owner's set only tells that a search is wanted at all.
  if (lp->cardset == nullptr) {
    if (mipheurcard_detection_off(lp) != 0 || mode < 0) return 0;
    detect(env, lp, lp->lpdata->sos);
    if (lp->cardset == nullptr) return 0;
  }
  const CardinalitySet *set = lp->cardset;
  // A set without constraints leaves nothing to choose: its reduced problem
  // would be the whole problem, solved once more without a limit. Such a
  // call does not count as the process's search either.
  if (set->count == 0) return 0;
  MipData *md = mipdata != nullptr ? mipdata : lp->mipdata;
  MipSearchState *state = md != nullptr ? md->search : nullptr;
  MipIncumbentStore *inc = state != nullptr ? state->incumbent : nullptr;
  if (inc == nullptr) return 0;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  const int32_t sg = d->objsen >= 0 ? 1 : -1;
  // Supports: per constraint `limit` value columns.
  std::vector<std::vector<int32_t>> sup(size_t(set->count));
  // Each pointer refers to the data of one inner vector of sup. Later code may change entries in
  // place, which evaluate_reduced_problem then sees through supports, but must not resize these
  // vectors or the pointers would dangle.
  std::vector<int32_t *> supports(size_t(set->count));
  std::vector<double> incx;
  if (mipincum_get_sol_valid(inc) != 0) {
    incx.assign(size_t(n), 0.0);
    if (mipincum_read_x(env, inc, incx.data()) != 0) incx.clear();
  }
  for (int32_t c = 0; c < set->count; ++c) {
    const CardinalityConstraint *cc = cardset_items(set)[c];
    std::vector<int32_t> order(cc->xcols.data, cc->xcols.data + cc->xcols.count);
    // With an incumbent at hand the columns with the largest values come first: values 0, 5, 0, 3
    // and limit 2 start from the second and fourth column. Without one the first `limit` columns
    // in list order are taken.
    if (!incx.empty()) {
      std::vector<double> keys(order.size());
      for (size_t k = 0; k < order.size(); ++k)
        keys[k] = order[k] >= 0 && order[k] < n ? incx[size_t(order[k])] : 0.0;
      sort_dbl_int_desc(int64_t(order.size()), keys.data(), order.data(), detmt_env_clock(env));
    }
    order.resize(size_t(cc->limit));
    sup[size_t(c)] = order;
    supports[size_t(c)] = sup[size_t(c)].data();
  }
  {
    std::lock_guard<std::mutex> g(g_card_mutex);
    // The counter moves before the mode test and the incumbent tests below, so a call that ends at
    // one of them has counted as well. Below mode 2 just the first counted call of the process
    // gets past this point.
    ++NUM_TIMES_CARDINALITY_HEURISTIC;
    if (mode < 2 && NUM_TIMES_CARDINALITY_HEURISTIC > 1) return 0;
  }
  if (mipincum_has_solution(inc) == 0) return 0;
  std::vector<double> lpx(size_t(n), 0.0);
  // Without primal values of the node LP no move passes the filter: only
  // the starting supports are evaluated.
  if (nodelp == nullptr || nodelp->lpdata == nullptr || nodelp->lpdata->cols < n ||
      solution_getx(env, nodelp, lpx.data(), 0, n - 1) != 0)
    std::fill(lpx.begin(), lpx.end(), 0.0);
  const double I = mipincum_get_objval(inc);
  {
    std::lock_guard<std::mutex> g(g_card_mutex);
    // Searching again from the same incumbent value is skipped. Test and update share one lock, so
    // of two threads arriving with the same value only one goes on.
    if (std::fabs(lastval - I) < 1e-5) return 0;
    lastval = I;
  }
  struct Move {
    int32_t c, s, x;
  };
  std::vector<Move> moves;
  for (int32_t c = 0; c < set->count; ++c) {
    const CardinalityConstraint *cc = cardset_items(set)[c];
    // A move puts value column x into slot s of constraint c. Columns whose binary is below 0.01
    // in the node LP are not tried, which keeps the number of reduced solves down: with limit 2
    // and three binaries passing the filter there are 6 moves.
    for (int32_t s = 0; s < cc->limit; ++s)
      for (int32_t i = 0; i < cc->xcols.count; ++i) {
        const int32_t z = i < cc->zcols.count ? cc->zcols.data[i] : -1;
        if (z >= 0 && z < n && std::fabs(lpx[size_t(z)]) >= 0.01) moves.push_back(Move{c, s, cc->xcols.data[i]});
      }
  }
  // Shuffles from the back, swapping entry t with a random one among 0..t, so that the limit on
  // failures does not favour the first constraints. The random numbers come from the environment,
  // not from a global generator.
  for (int64_t t = int64_t(moves.size()) - 1; t >= 0; --t) {
    const int64_t dd = util_rand_int31(env);
    std::swap(moves[size_t(t)], moves[size_t(dd % (std::min<int64_t>(t, 2147483647) + 1))]);
  }
  std::vector<double> bestx(size_t(n), 0.0), scratch(size_t(n), 0.0);
  double best = 0.0;
  // The search goes on even if this evaluation fails: best then holds the worst value, and the
  // first support with a point replaces it. st is overwritten by every later evaluation, so the
  // status returned without an offer is that of the last one.
  int st = evaluate_reduced_problem(env, lp, lp, set, supports.data(), &best, bestx.data());
  for (bool improved = true; improved;) {
    improved = false;
    int32_t fails = 0;
    // The first improving move is taken at once and the sweep continues from the new support. A
    // sweep ends early after 100 failures in a row. If it improved anything, all moves are tried
    // again, because a swap that failed before may pay off now.
    for (size_t k = 0; k < moves.size(); ++k) {
      const Move &mv = moves[k];
      std::vector<int32_t> &s = sup[size_t(mv.c)];
      if (std::find(s.begin(), s.end(), mv.x) != s.end()) {
        if (fails >= 100) break;
        continue;
      }
      const int32_t old = s[size_t(mv.s)];
      s[size_t(mv.s)] = mv.x;
      double v = 0.0;
      st = evaluate_reduced_problem(env, lp, lp, set, supports.data(), &v, scratch.data());
      // sg turns both senses into minimisation. Minimising, 9.5 against 10 gives -0.5 and is
      // accepted; maximising, 12 against 10 gives -2 and is accepted too. The required gain of
      // 1e-10 keeps equal supports from replacing each other forever.
      if (sg * (v - best) <= -1e-10) {
        // The swap hands the old best point over as scratch space, which the next evaluation fills
        // with zeros before it writes.
        bestx.swap(scratch);
        best = v;
        improved = true;
        fails = 0;
      } else {
        // Undoing the swap in place also restores what supports points to, so the next move starts
        // from the best support again.
        s[size_t(mv.s)] = old;
        if (++fails >= 100) break;
      }
    }
  }
  if (sg * best < I && md != nullptr && md->worker != nullptr) {
    // The reduced problem leaves the binaries and complements out; each
    // gets the value its link needs: on the support z = 1 and w = 0,
    // outside z = 0 and w = 1.
    for (int32_t c = 0; c < set->count; ++c) {
      const CardinalityConstraint *cc = cardset_items(set)[c];
      const std::vector<int32_t> &s = sup[size_t(c)];
      for (int32_t i = 0; i < cc->xcols.count; ++i) {
        const bool in = std::find(s.begin(), s.end(), cc->xcols.data[i]) != s.end();
        if (i < cc->zcols.count && cc->zcols.data[i] >= 0 && cc->zcols.data[i] < n)
          bestx[size_t(cc->zcols.data[i])] = in ? 1.0 : 0.0;
        if (i < cc->wcols.count && cc->wcols.data[i] >= 0 && cc->wcols.data[i] < n)
          bestx[size_t(cc->wcols.data[i])] = in ? 0.0 : 1.0;
      }
    }
    // The point is checked on the model before it is offered: the reduced
    // problem left out every row with a binary or complement (in the
    // ordered-set form a binary may sit in other rows too) and the
    // quadratic constraints over them, so an unchecked offer could put an
    // infeasible point into the incumbent. Found reports only a point the
    // store took.
    int accepted = 0;
    double obj = 1e75;
    const int s2 = heurmgr_submitsol(env, state, nullptr, lp, md->worker, 1, 1, 0, 1, bestx.data(), kSource,
                                     &accepted, &obj);
    if (s2 != 0) st = s2;
    if (s2 == 0 && accepted) {
      if (found != nullptr) *found = 1;
      if (objective != nullptr) *objective = obj;
    }
  }
  return st;
}

}  // namespace

int ZLVPcardlocalsearch(ZLVENV *env, ZLVLP *original, ZLVLP *lp, ZLVLP *nodelp, MipData *mipdata,
                        MipRunContext *run, MipNode *node, int *found, double *objective, int32_t slot, int64_t a,
                        int64_t b) {
  (void)run;
  (void)node;
  (void)slot;
  (void)a;
  (void)b;
  // The outputs are set before the argument check, so a caller reads defined values even after
  // 1004.
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr) return 1004;
  // Supports, moves and points are library arrays: running out of memory
  // for them ends the search with 1001 and offers nothing (the root stage
  // list calls the search directly, outside the dispatcher's guard).
  try {
    return cardlocalsearch(env, original, lp, nodelp, mipdata, found, objective);
  } catch (const std::bad_alloc &) {
    if (found != nullptr) *found = 0;
    if (objective != nullptr) *objective = 1e75;
    return 1001;
  }
}

int mipheurcard_code48(const HeurCall *c, int *found, double *objective) {
  // The dispatcher's aux pointer takes precedence as the original problem, then the run's own. If
  // both are null, the search looks the original up from lp.
  ZLVLP *original = static_cast<ZLVLP *>(c->aux);
  if (original == nullptr && c->run != nullptr) original = c->run->original;
  return ZLVPcardlocalsearch(c->env, original, c->mip, c->nodelp, c->mipdata, c->run, c->node, found, objective,
                             c->slot, 0, 0);
}
