// The local search's 0-1 picture (encoding, build, start points, full
// recompute) and its moves (flip score, choice, incremental flip).
#include "zelvo/heur/mipheur5.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/util.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int32_t kBlockNodes = 4096;

// A node block: the link to the next block, then the nodes.
struct NodeBlock {
  NodeBlock *next;
  LocalSearchNode nodes[kBlockNodes];
};

template <typename T>
T *alloc_n(Allocator *a, size_t n) {
  // An empty array still gets one element, so a null result means lack of memory and nothing else.
  // The zero fill is relied on: marks, tabu entries and counts start at 0.
  return static_cast<T *>(zlvsys_calloc(a, n > 0 ? n : 1, sizeof(T)));
}

template <typename T>
void release(Allocator *a, T *&p) {
  if (p != nullptr) zlvsys_free(a, &p);
}

inline double draw(LocalSearchState *s) {
  // mipheur5_build_state sets ridx to 2048, so the first draw fills the buffer.
  if (s->ridx >= 2048) {
    util_rand_fill_uniform(s->env, 2048, s->rbuf);
    s->ridx = 0;
  }
  return s->rbuf[s->ridx++];
}

// Rows from m on are the bound rows of expanded columns. They are at-most rows whose right-hand
// sides lie in xrhs.
inline char row_sense(const LocalSearchState *s, int32_t i) { return i < s->m ? s->sense[i] : 'L'; }
inline double row_rhs(const LocalSearchState *s, int32_t i) { return i < s->m ? s->rhs[i] : s->xrhs[i - s->m]; }

// Visits a bit's entries in the problem rows and returns how many there are.
template <typename F>
[[gnu::always_inline]] inline int64_t for_row_entries(const LocalSearchState *s, int32_t bit, F &&f) {
  const int32_t *ind;
  const double *val;
  int64_t cnt;
  // The first n bits are the model's columns and use its matrix directly; the extra bits have
  // scaled copies of those entries.
  if (bit < s->n) {
    ind = s->cind + s->cbeg[bit];
    val = s->cval + s->cbeg[bit];
    cnt = s->ccnt[bit];
  } else {
    const int32_t k = bit - s->n;
    ind = s->eind + s->ebeg[k];
    val = s->eval + s->ebeg[k];
    cnt = s->ebeg[k + 1] - s->ebeg[k];
  }
  for (int64_t p = 0; p < cnt; ++p) f(ind[p], val[p]);
  return cnt;
}

// Visits the entries of a bit: problem rows first, then its bound row.
template <typename F>
inline void for_entries(const LocalSearchState *s, int32_t bit, F &&f) {
  for_row_entries(s, bit, f);
  // A brow of -1 means the bit belongs to no expanded column.
  if (s->brow[bit] >= 0) f(s->brow[bit], s->bval[bit]);
}

inline double bit_obj(const LocalSearchState *s, int32_t bit) {
  return bit < s->n ? s->obj[bit] : s->eobj[bit - s->n];
}

// With tabu value 20 a bit is barred at clock 19 and free again at clock 20.
inline bool is_tabu(const LocalSearchState *s, int32_t bit) { return s->tabu[bit] > s->clock; }

int32_t objective_sense(const LocalSearchState *s) { return s->mip->lpdata->objsen >= 0 ? 1 : -1; }

// Splices a list's ring onto the free list.
void list_clear(LocalSearchState *s, LocalSearchNode **head, int32_t *len) {
  LocalSearchNode *h = *head;
  if (h != nullptr) {
    // A head points to the last node of its ring and head->next to the first. Linking the last to
    // the free list returns the whole ring in constant time, without a walk.
    LocalSearchNode *first = h->next;
    h->next = s->freelist;
    s->freelist = first;
  }
  *head = nullptr;
  *len = 0;
}

}  // namespace

void mipheur5_default_options(ZLVENV *env, LocalSearchOptions *opt) { mipheur5_ls_defaults(env, opt); }

// Also serves a half-built state, because the state is zero-filled and release skips null
// pointers. Arrays borrowed from the model, such as obj and cind, are not freed here, so the model
// must outlive the state.
void mipheur5_free_state(ZLVENV *env, LocalSearchState **sp) {
  if (sp == nullptr || *sp == nullptr) return;
  LocalSearchState *s = *sp;
  Allocator *a = env->allocator;
  release(a, s->rhs_own);
  release(a, s->xrhs);
  release(a, s->eobj);
  release(a, s->ebeg);
  release(a, s->eind);
  release(a, s->eval);
  release(a, s->brow);
  release(a, s->bval);
  release(a, s->exp);
  release(a, s->objbits);
  release(a, s->bits);
  release(a, s->best);
  release(a, s->hist);
  release(a, s->act);
  release(a, s->score);
  release(a, s->lsum);
  release(a, s->gsum);
  release(a, s->vlist);
  release(a, s->lcnt);
  release(a, s->gcnt);
  release(a, s->llen);
  release(a, s->glen);
  release(a, s->lhead);
  release(a, s->ghead);
  release(a, s->tabu);
  release(a, s->rowmark);
  release(a, s->bitmark);
  release(a, s->shifted);
  auto *b = static_cast<NodeBlock *>(s->blocks);
  while (b != nullptr) {
    // The link is read before the block that holds it is freed.
    NodeBlock *next = b->next;
    zlvsys_free(a, &b);
    b = next;
  }
  zlvsys_free(a, sp);
}

// Status 0 with *out null means that the model does not fit the 0-1 picture; callers must test the
// pointer as well as the status.
int mipheur5_build_state(ZLVENV *env, ZLVLP *mip, ZLVLP *nodelp, MipSearchState *search, MipData *mipdata,
                         int norand, const LocalSearchOptions *opt, LocalSearchState **out) {
  if (out == nullptr) return 1004;
  *out = nullptr;
  if (env == nullptr || mip == nullptr || mip->lpdata == nullptr) return 1004;
  const LpData *d = mip->lpdata;
  const int32_t n = d->cols, m = d->rows;
  for (int32_t i = 0; i < m; ++i)
    if (d->sense[i] != 'L' && d->sense[i] != 'G' && d->sense[i] != 'E') return 0;  // ranged rows: not applicable
  LocalSearchOptions def;
  mipheur5_default_options(nullptr, &def);
  if (opt == nullptr) opt = &def;
  // INT_MAX in the options stands for the environment's parameter. A limit of 0 refuses columns of
  // that type, but if both limits are 0 the whole encoding is skipped and each column becomes a
  // single bit.
  int32_t lim_i = opt->range1 == INT_MAX ? zlvparams_int_or(env, 2192, 1) : opt->range1;
  int32_t lim_c = opt->range2 == INT_MAX ? zlvparams_int_or(env, 2193, 1) : opt->range2;
  const bool encode = lim_i != 0 || lim_c != 0;
  Allocator *a = env->allocator;
  // Encoding pass: shifts, extra-bit counts.
  struct ColCode {
    double shift;
    int32_t h;
    bool shifted;
  };
  ColCode *code = alloc_n<ColCode>(a, size_t(n));
  if (code == nullptr) return 1001;
  int32_t e = 0, nexp = 0, nshift = 0;
  bool applicable = true;
  for (int32_t j = 0; j < n && applicable && encode; ++j) {
    const char t = d->ctype != nullptr ? d->ctype[j] : 'C';
    if (t != 'I' && t != 'C') continue;
    int32_t L = t == 'I' ? lim_i : lim_c;
    if (L == 0) {
      applicable = false;
      break;
    }
    // A negative limit clamps a wide range instead of refusing the model; its magnitude bounds the
    // number of bits.
    const bool clamp = L < 0;
    L = std::abs(L);
    const double lb = d->lb[j], ub = d->ub[j];
    if (!clamp && (std::fabs(lb) > 2.1e9 || std::fabs(ub) > 2.1e9)) {
      applicable = false;
      break;
    }
    // The 1e-10 absorbs noise in the bounds: a lower bound of 5.0000000000001 gives 5 and not 6.
    double lo = std::ceil(lb - 1e-10), hi = std::floor(ub + 1e-10);
    if (clamp) {
      // With a limit of -3 the bounds are pulled into [-8, 8].
      const double c = std::ldexp(1.0, L);
      lo = std::min(std::max(lo, -c), c);
      hi = std::min(std::max(hi, -c), c);
    }
    if (hi < lo) {
      applicable = false;
      break;
    }
    double range = hi;
    if (lo != 0) {
      code[j].shifted = true;
      code[j].shift = std::ceil(lb - 1e-10);
      range = hi - lo;
      ++nshift;
    }
    // A range of at most 1 fits the column's own bit and needs no extra ones.
    if (range <= 1) continue;
    // Finds the smallest h with 2^h at least the range. For range 7 that is 3: extra bits of
    // weight 2, 4 and 8 beside the column's own bit of weight 1. They could reach 15, so a bound
    // row holds the sum at 7.
    int32_t h = 1;
    while (h < 62 && std::ldexp(1.0, h) < range) ++h;
    if (h >= L) {
      if (!clamp) {
        applicable = false;
        break;
      }
      h = L - 1;
    }
    if (h <= 0) continue;
    code[j].h = h;
    e += h;
    ++nexp;
  }
  if (!applicable) {
    zlvsys_free(a, &code);
    return 0;
  }
  auto *s = static_cast<LocalSearchState *>(zlvsys_calloc(a, 1, sizeof(LocalSearchState)));
  if (s == nullptr) {
    zlvsys_free(a, &code);
    return 1001;
  }
  s->env = env;
  s->mip = mip;
  s->nodelp = nodelp;
  s->search = search;
  s->mipdata = mipdata;
  s->m = m;
  s->mx = nexp;
  s->n = n;
  s->e = e;
  s->obj = d->obj;
  s->cbeg = d->matbeg;
  s->ccnt = d->matcnt;
  s->cind = d->matind;
  s->cval = d->matval;
  s->sense = d->sense;
  s->rhs = d->rhs;
  s->nexp = nexp;
  s->nshift = nshift;
  s->norand = norand;
  s->walkp = 0.04;
  // NaN marks the value as not yet computed; mipheur5_recompute tests for it and fills it in on
  // its first complete pass.
  s->maxviol = std::numeric_limits<double>::quiet_NaN();
  s->tol = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  mipheur5_default_options(nullptr, &s->opt);
  const int32_t nb = n + e, nr = m + nexp;
  // Extra-bit entries.
  int64_t enz = 0;
  for (int32_t j = 0; j < n; ++j)
    if (code[j].h > 0) enz += int64_t(code[j].h) * d->matcnt[j];
  bool ok = true;
  // Failures are collected, so that one test after the last allocation can free everything
  // together.
  auto need = [&](auto *p) { ok = ok && p != nullptr; };
  s->xrhs = alloc_n<double>(a, size_t(nexp));
  need(s->xrhs);
  s->eobj = alloc_n<double>(a, size_t(e));
  need(s->eobj);
  s->ebeg = alloc_n<int64_t>(a, size_t(e) + 1);
  need(s->ebeg);
  s->eind = alloc_n<int32_t>(a, size_t(enz));
  need(s->eind);
  s->eval = alloc_n<double>(a, size_t(enz));
  need(s->eval);
  s->brow = alloc_n<int32_t>(a, size_t(nb));
  need(s->brow);
  s->bval = alloc_n<double>(a, size_t(nb));
  need(s->bval);
  s->exp = alloc_n<LocalSearchExpansion>(a, size_t(nexp));
  need(s->exp);
  s->bits = alloc_n<uint8_t>(a, size_t(nb));
  need(s->bits);
  s->best = alloc_n<uint8_t>(a, size_t(nb));
  need(s->best);
  s->histcap = nb < 33 ? 4 : nb / 8;
  s->hist = alloc_n<int32_t>(a, size_t(s->histcap));
  need(s->hist);
  s->act = alloc_n<double>(a, size_t(nr));
  need(s->act);
  s->score = alloc_n<double>(a, size_t(nr));
  need(s->score);
  s->lsum = alloc_n<double>(a, size_t(nr));
  need(s->lsum);
  s->gsum = alloc_n<double>(a, size_t(nr));
  need(s->gsum);
  s->vlist = alloc_n<int32_t>(a, size_t(nr));
  need(s->vlist);
  s->lcnt = alloc_n<int32_t>(a, size_t(nr));
  need(s->lcnt);
  s->gcnt = alloc_n<int32_t>(a, size_t(nr));
  need(s->gcnt);
  s->llen = alloc_n<int32_t>(a, size_t(nr));
  need(s->llen);
  s->glen = alloc_n<int32_t>(a, size_t(nr));
  need(s->glen);
  s->lhead = alloc_n<LocalSearchNode *>(a, size_t(nr));
  need(s->lhead);
  s->ghead = alloc_n<LocalSearchNode *>(a, size_t(nr));
  need(s->ghead);
  s->tabu = alloc_n<int64_t>(a, size_t(nb));
  need(s->tabu);
  s->rowmark = alloc_n<uint8_t>(a, size_t(nr));
  need(s->rowmark);
  s->bitmark = alloc_n<uint8_t>(a, size_t(nb));
  need(s->bitmark);
  s->shifted = alloc_n<int32_t>(a, size_t(nshift));
  need(s->shifted);
  if (nshift > 0) {
    s->rhs_own = alloc_n<double>(a, size_t(m));
    need(s->rhs_own);
  }
  if (!ok) {
    zlvsys_free(a, &code);
    mipheur5_free_state(env, &s);
    return 1001;
  }
  uint64_t work = 0;
  for (int32_t b = 0; b < nb; ++b) s->brow[b] = -1;
  // Shifts: right-hand sides and the objective constant.
  if (nshift > 0) {
    // The model's right-hand sides must not change, so the shifted ones live in an own copy. For a
    // row 2x <= 20 and shift 5 the new limit is 10, and the objective share of the 5 goes into
    // cshift.
    std::memcpy(s->rhs_own, d->rhs, sizeof(double) * size_t(m));
    s->rhs = s->rhs_own;
    int32_t k = 0;
    for (int32_t j = 0; j < n; ++j) {
      if (!code[j].shifted) continue;
      s->shifted[k++] = j;
      const double sh = code[j].shift;
      s->cshift += d->obj[j] * sh;
      for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) s->rhs_own[d->matind[p]] -= d->matval[p] * sh;
      work += uint64_t(d->matcnt[j]);
    }
  }
  // Expansions: extra bits in column order, one bound row each.
  int32_t next = n, xr = 0;
  int64_t q = 0;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t h = code[j].h;
    if (h <= 0) continue;
    // The extra bits of a column are contiguous from next on, in rising weight; the encoding and
    // decoding loops rely on this order.
    s->exp[xr] = LocalSearchExpansion{j, next, h};
    s->xrhs[xr] = std::floor(d->ub[j] + 1e-10) - std::ceil(d->lb[j] - 1e-10);
    s->brow[j] = m + xr;
    s->bval[j] = 1.0;
    for (int32_t k = 0; k < h; ++k) {
      // The column's own bit has weight 1, so the extra bits start at 2 and double. Objective and
      // matrix entries are multiplied by the same weight.
      const double w = std::ldexp(1.0, k + 1);
      const int32_t bit = next + k, eb = bit - n;
      s->eobj[eb] = d->obj[j] * w;
      s->ebeg[eb] = q;
      for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
        s->eind[q] = d->matind[p];
        s->eval[q] = d->matval[p] * w;
        ++q;
      }
      s->brow[bit] = m + xr;
      s->bval[bit] = w;
      work += uint64_t(d->matcnt[j]);
    }
    next += h;
    ++xr;
  }
  // The closing entry gives the last extra bit its length, which is read as a difference of
  // neighbours.
  s->ebeg[e] = q;
  zlvsys_free(a, &code);
  // Bits with an objective coefficient.
  int32_t no = 0;
  // Counted first to size the array, and only now because bit_obj reads the eobj values filled
  // above.
  for (int32_t b = 0; b < nb; ++b) no += bit_obj(s, b) != 0.0;
  s->objbits = alloc_n<int32_t>(a, size_t(no));
  if (s->objbits == nullptr) {
    mipheur5_free_state(env, &s);
    return 1001;
  }
  for (int32_t b = 0; b < nb; ++b)
    if (bit_obj(s, b) != 0.0) s->objbits[s->nobjbits++] = b;
  s->ridx = 2048;
  detmt_charge(env, work + 4 * uint64_t(nb) + uint64_t(nr));
  *out = s;
  return 0;
}

// A new node goes right behind the head, which is where a walk begins: adding bits 1, 2, 3 to an
// empty list gives the walk 3, 2, 1. Duplicates are not checked here; mipheur5_list_compact
// removes them.
int mipheur5_list_add(LocalSearchState *s, int32_t bit, LocalSearchNode **head, int32_t *len, double coef) {
  if (s->freelist == nullptr) {
    auto *b = static_cast<NodeBlock *>(zlvsys_malloc(s->env->allocator, sizeof(NodeBlock)));
    if (b == nullptr) return 1001;
    // The block joins the state's chain at once, so it is freed with the state whatever happens
    // later.
    b->next = static_cast<NodeBlock *>(s->blocks);
    s->blocks = b;
    for (int32_t k = 0; k < kBlockNodes; ++k) {
      b->nodes[k].next = k + 1 < kBlockNodes ? &b->nodes[k + 1] : nullptr;
    }
    s->freelist = &b->nodes[0];
  }
  LocalSearchNode *nd = s->freelist;
  s->freelist = nd->next;
  nd->coef = coef;
  nd->bit = bit;
  if (*head == nullptr) {
    nd->next = nd;
    *head = nd;
  } else {
    nd->next = (*head)->next;
    (*head)->next = nd;
  }
  ++*len;
  return 0;
}

// Flips do not unlink nodes, so a ring gathers bits that no longer help and bits listed twice.
// This pass returns both to the free list. sigma is 1 for at-most lists and -1 for at-least lists.
void mipheur5_list_compact(LocalSearchState *s, LocalSearchNode **head, int32_t *len, double sigma) {
  LocalSearchNode *h = *head;
  if (h == nullptr) return;
  // Walk the ring once from the node after the head, relinking the kept
  // nodes in their order.
  LocalSearchNode *first = h->next, *kept_first = nullptr, *kept_last = nullptr;
  LocalSearchNode *p = first;
  int32_t kept = 0, seen = 0;
  do {
    // The successor is read first, because dropping or relinking the node overwrites its link.
    LocalSearchNode *nx = p->next;
    const int32_t b = p->bit;
    // With sigma 1 and coefficient 3 a set bit gives 3 and stays, since clearing it lowers the
    // activity; a cleared bit gives -3 and goes. The mark catches a second node of a bit already
    // kept.
    const bool drop = s->bitmark[b] != 0 || p->coef * sigma * (2.0 * s->bits[b] - 1.0) <= 0.0;
    if (drop) {
      p->next = s->freelist;
      s->freelist = p;
    } else {
      s->bitmark[b] = 1;
      if (kept_first == nullptr) kept_first = p;
      else kept_last->next = p;
      kept_last = p;
      ++kept;
    }
    ++seen;
    p = nx;
  } while (p != first && seen <= *len + 1);
  s->work += uint64_t(seen);
  // Clear the marks.
  if (kept_first != nullptr) {
    // The last kept node may still point at a dropped one, so the ring is closed before it is
    // walked to clear the marks.
    kept_last->next = kept_first;
    LocalSearchNode *q = kept_first;
    do {
      s->bitmark[q->bit] = 0;
      q = q->next;
    } while (q != kept_first);
  }
  *head = kept_last;
  *len = kept;
}

// The list may hold rows that are met again and rows listed twice; one live entry of each violated
// row is kept. drop names a row that is just leaving and whose score still has its old positive
// value; -1 names none.
void mipheur5_violated_compact(LocalSearchState *s, int32_t drop) {
  int32_t k = 0;
  for (int32_t p = 0; p < s->vlen; ++p) {
    const int32_t r = s->vlist[p];
    if (r == drop || s->score[r] <= 0.0 || s->rowmark[r] != 0) continue;
    s->rowmark[r] = 1;
    s->vlist[k++] = r;
  }
  // Row marks are back at 0 on return, which the next call depends on.
  for (int32_t p = 0; p < k; ++p) s->rowmark[s->vlist[p]] = 0;
  s->work += uint64_t(s->vlen);
  s->vlen = k;
}

namespace {

// Chains every node of the state's blocks into the free list in address
// order; only valid while no list holds a node.
void restack_free_nodes(LocalSearchState *s) {
  LocalSearchNode *head = nullptr;
  for (auto *b = static_cast<NodeBlock *>(s->blocks); b != nullptr; b = b->next)
    for (int32_t k = kBlockNodes - 1; k >= 0; --k) {
      b->nodes[k].next = head;
      head = &b->nodes[k];
    }
  s->freelist = head;
}

// An upper bound on the list entries one pass over the bits can add.
size_t entry_bound(const LocalSearchState *s) {
  size_t e = 0;
  // An entry goes into at most one of its row's two lists, so entries can be counted instead of
  // list members. The added 1 stands for a possible bound-row entry.
  for (int32_t b = 0; b < s->n; ++b) e += size_t(s->ccnt[b]) + 1;
  if (s->e > 0) e += size_t(s->ebeg[s->e] - s->ebeg[0]) + size_t(s->e);
  return e;
}

// The list additions of one pass over the bits, kept so that they can be
// made list by list. Without memory for them (ok false) the caller adds
// during the pass, which gives the same rings in other nodes.
struct PendingAdds {
  Allocator *a;
  size_t cap, count = 0, lists;
  int32_t *list = nullptr, *bit = nullptr;
  double *coef = nullptr;
  bool ok = false;
  PendingAdds(Allocator *al, size_t c, size_t nl) : a(al), cap(c), lists(nl) {
    // Positions are kept in int32 arrays.
    if (cap == 0 || cap > size_t(INT32_MAX)) return;
    list = static_cast<int32_t *>(zlvsys_malloc(a, cap * sizeof(int32_t)));
    bit = static_cast<int32_t *>(zlvsys_malloc(a, cap * sizeof(int32_t)));
    coef = static_cast<double *>(zlvsys_malloc(a, cap * sizeof(double)));
    ok = list != nullptr && bit != nullptr && coef != nullptr;
  }
  ~PendingAdds() {
    release(a, list);
    release(a, bit);
    release(a, coef);
  }
  PendingAdds(const PendingAdds &) = delete;
  PendingAdds &operator=(const PendingAdds &) = delete;
  // Keeps an addition to list l; should the bound be short, the kept ones
  // are made first and this one and all later ones at once, which keeps
  // every list's order.
  int push(LocalSearchState *s, int32_t nr, int32_t l, int32_t b, double c) {
    if (count == cap) {
      const int st = apply(s, nr);
      ok = false;
      count = 0;
      if (st != 0) return st;
      // Slot 0 is free after the flush and serves as a carrier for this one entry. With ok false
      // and count 0, later entries bypass the buffer and the final apply is not run.
      list[0] = l;
      bit[0] = b;
      coef[0] = c;
      return add(s, nr, 0);
    }
    list[count] = l;
    bit[count] = b;
    coef[count] = c;
    ++count;
    return 0;
  }
  // Adds the kept entries, list by list in their pass order: lists 0..nr-1
  // are the rows' at-most lists, nr..2nr-1 their at-least lists.
  int apply(LocalSearchState *s, int32_t nr) {
    if (count == 0) return 0;
    int32_t *start = static_cast<int32_t *>(zlvsys_calloc(a, lists + 1, sizeof(int32_t)));
    int32_t *order = static_cast<int32_t *>(zlvsys_malloc(a, count * sizeof(int32_t)));
    int st = 0;
    if (start == nullptr || order == nullptr) {
      // Adds in pass order: the same rings, nodes interleaved.
      for (size_t k = 0; k < count && st == 0; ++k) st = add(s, nr, k);
    } else {
      // A counting sort that keeps the pass order within a list. For entries of lists 0, 1, 0 the
      // starts become 0 and 2, and the order is 0, 2, 1. Stability matters because the order of
      // adding decides the order of the ring.
      for (size_t k = 0; k < count; ++k) ++start[list[k] + 1];
      for (size_t l = 0; l < lists; ++l) start[l + 1] += start[l];
      for (size_t k = 0; k < count; ++k) order[start[list[k]]++] = int32_t(k);
      for (size_t k = 0; k < count && st == 0; ++k) st = add(s, nr, size_t(order[k]));
    }
    release(a, start);
    release(a, order);
    return st;
  }
  int add(LocalSearchState *s, int32_t nr, size_t k) {
    const int32_t l = list[k];
    if (l < nr) return mipheur5_list_add(s, bit[k], &s->lhead[l], &s->llen[l], coef[k]);
    return mipheur5_list_add(s, bit[k], &s->ghead[l - nr], &s->glen[l - nr], coef[k]);
  }
};

}  // namespace

// Rebuilds activities, counts, lists and scores from the bits alone. *infeasible is 0 if nothing
// was proved, -(i + 1) for a violated row i that no flip can improve, and 1 for the objective. On
// such an early exit the remaining scores and totals are not complete.
int mipheur5_recompute(LocalSearchState *s, int *infeasible) {
  *infeasible = 0;
  const int32_t nb = s->n + s->e, nr = s->m + s->mx;
  s->nviol = 0;
  s->vlen = 0;
  s->total = 0.0;
  for (int32_t i = 0; i < nr; ++i) {
    // Emptying the lists must come before the free list is restacked, which would otherwise chain
    // nodes still in use.
    list_clear(s, &s->lhead[i], &s->llen[i]);
    list_clear(s, &s->ghead[i], &s->glen[i]);
    s->act[i] = 0.0;
    s->score[i] = 0.0;
    s->lsum[i] = s->gsum[i] = 0.0;
    s->lcnt[i] = s->gcnt[i] = 0;
  }
  list_clear(s, &s->objhead, &s->objlen);
  uint64_t work = 3 * uint64_t(nr);
  // Activities, helpful counts, sums and lists, bit by bit.
  const bool first = std::isnan(s->maxviol);
  double *pos = nullptr, *neg = nullptr;
  if (first) {
    pos = alloc_n<double>(s->env->allocator, size_t(s->m));
    neg = alloc_n<double>(s->env->allocator, size_t(s->m));
    if (pos == nullptr || neg == nullptr) {
      release(s->env->allocator, pos);
      release(s->env->allocator, neg);
      return 1001;
    }
  }
  int st = 0;
  // The lists are filled row by row from a free list in address order, so
  // that each ring lies in consecutive nodes and the walks over it read
  // memory in sequence. Every list gets its bits in the order of the bit
  // loop, so the rings are the ones that adding during the loop would give.
  // Lists that fit in one node block stay in cache either way.
  const size_t bound = entry_bound(s);
  const bool relayout = bound > size_t(kBlockNodes);
  if (relayout) restack_free_nodes(s);
  PendingAdds pend(s->env->allocator, relayout ? bound : 0, 2 * size_t(nr));
  for (int32_t b = 0; b < nb && st == 0; ++b) {
    const double bv = s->bits[b];
    for_entries(s, b, [&](int32_t i, double a) {
      ++work;
      if (st != 0 || a == 0.0) return;
      s->act[i] += a * bv;
      // Sums of the positive and of the negative coefficients: the largest and smallest activity a
      // row can reach over all bit settings.
      if (first && i < s->m) (a > 0 ? pos : neg)[i] += a;
      const char sn = row_sense(s, i);
      // Positive when a flip would lower the activity: coefficient 3 with the bit set, or -3 with
      // it cleared. Such bits can help an at-most row, the others an at-least row; an equality
      // keeps both kinds.
      const double h = (2.0 * bv - 1.0) * a;
      if (h > 0) {
        if (sn == 'L' || sn == 'E') {
          ++s->lcnt[i];
          s->lsum[i] += std::fabs(a);
          st = pend.ok ? pend.push(s, nr, i, b, a) : mipheur5_list_add(s, b, &s->lhead[i], &s->llen[i], a);
        }
      } else if (sn == 'G' || sn == 'E') {
        ++s->gcnt[i];
        s->gsum[i] += std::fabs(a);
        st = pend.ok ? pend.push(s, nr, nr + i, b, a) : mipheur5_list_add(s, b, &s->ghead[i], &s->glen[i], a);
      }
    });
  }
  if (st == 0 && pend.ok) st = pend.apply(s, nr);
  if (first) {
    if (st == 0) {
      double P = 0.0;
      for (int32_t i = 0; i < s->m; ++i) {
        // The worst violation any setting could cause over the problem rows. It depends on the
        // matrix and not on the bits, so it is worked out once.
        if (s->sense[i] != 'G') P = std::max(P, pos[i] - s->rhs[i]);
        if (s->sense[i] != 'L') P = std::max(P, s->rhs[i] - neg[i]);
      }
      s->maxviol = P;
    }
    release(s->env->allocator, pos);
    release(s->env->allocator, neg);
  }
  if (st != 0) return st;
  const double t = s->tol;
  for (int32_t i = 0; i < nr; ++i) {
    const char sn = row_sense(s, i);
    const double r = s->act[i], dd = row_rhs(s, i);
    double sc = 0.0;
    if ((sn == 'L' || sn == 'E') && r - dd > t) {
      // No flip can lower this activity, so the row stays violated under every setting. The offset
      // by 1 keeps row 0 apart from the value 0.
      if (s->lcnt[i] == 0) {
        *infeasible = -(i + 1);
        detmt_charge(s->env, work);
        return 0;
      }
      // The excess divided by the mean size of the helpful coefficients, roughly the number of
      // flips needed: excess 6 with 3 helpful bits of total size 9 scores 2. This puts rows of
      // different scale on one footing.
      sc = (r - dd) * s->lcnt[i] / std::max(1e-13, s->lsum[i]);
    } else if ((sn == 'G' || sn == 'E') && r - dd < -t) {
      if (s->gcnt[i] == 0) {
        *infeasible = -(i + 1);
        detmt_charge(s->env, work);
        return 0;
      }
      sc = (dd - r) * s->gcnt[i] / std::max(1e-13, s->gsum[i]);
    }
    if (sc > 0) {
      s->vlist[s->vlen++] = i;
      s->score[i] = sc;
      s->total += sc;
      ++s->nviol;
    }
  }
  // The objective pseudo-row.
  const int32_t sg = objective_sense(s);
  double v = s->mip->lpdata->objoffset;
  s->objcnt = 0;
  s->objsum = 0.0;
  s->objscore = 0.0;
  for (int32_t k = 0; k < s->nobjbits; ++k) {
    const int32_t b = s->objbits[k];
    const double c = bit_obj(s, b);
    v += c * s->bits[b];
    // Bits whose flip improves the objective: when minimising with cost 5, a set bit; when
    // maximising, a cleared one.
    if (sg * c * (2.0 * s->bits[b] - 1.0) > 0) {
      ++s->objcnt;
      s->objsum += std::fabs(c);
      if ((st = mipheur5_list_add(s, b, &s->objhead, &s->objlen, c)) != 0) return st;
    }
  }
  work += uint64_t(s->nobjbits);
  s->objact = v;
  double viol = 0.0;
  if (sg > 0 && v - s->cutoff > t) viol = v - s->cutoff;
  else if (sg < 0 && v - s->cutoff < -t) viol = s->cutoff - v;
  if (viol > 0) {
    // The cutoff is missed and no flip improves the objective, so no setting of the bits can reach
    // it.
    if (s->objcnt == 0) {
      *infeasible = 1;
      detmt_charge(s->env, work);
      return 0;
    }
    ++s->nviol;
    s->objscore = viol * s->objcnt / std::max(1e-13, s->objsum);
    s->total += s->objscore;
  }
  detmt_charge(s->env, work);
  return 0;
}

// Modes 1, 2 and 3 start from zeros, ones and the incumbent; 5, 6 and 7 do the same and then flip
// about one bit in ten. Mode 4 draws the bits, and 8 uses the given vector. Another value keeps
// the bits as they are, but still resets the search memory.
int mipheur5_start_point(LocalSearchState *s, int32_t mode, const double *start, int *infeasible, double target) {
  *infeasible = 0;
  const int32_t nb = s->n + s->e;
  ZLVENV *env = s->env;
  auto perturb = [&]() {
    uint64_t st = 0;
    // The seed is taken from the environment and written back, so the next start continues the
    // sequence and does not repeat it.
    util_rand_get_seed(env, &st);
    for (int32_t b = 0; b < nb; ++b) {
      st = util_rand_step(st);
      if (st % 10 == 0) s->bits[b] ^= 1;
    }
    util_rand_set_seed(env, st);
  };
  double *x = nullptr;
  auto from_vector = [&](const double *v) {
    const LpData *d = s->mip->lpdata;
    for (int32_t b = 0; b < nb; ++b) s->bits[b] = 0;
    // The vector may already be the scratch array. The shifts below change x in place, so a
    // caller's vector is copied first.
    if (v != x) std::memcpy(x, v, sizeof(double) * size_t(s->n));
    for (int32_t k = 0; k < s->nshift; ++k) {
      const int32_t j = s->shifted[k];
      // Bits encode the distance from the lower bound, so the shift has to come off before a value
      // is compared with the weights.
      x[j] -= std::ceil(d->lb[j] - 1e-10);
    }
    for (int32_t j = 0; j < s->n; ++j) {
      const char t = d->ctype != nullptr ? d->ctype[j] : 'C';
      // A continuous column without extra bits starts at 0 whatever its value in the vector.
      s->bits[j] = t != 'C' && x[j] > 0.5;
    }
    // An expanded column, continuous ones included, takes its value from
    // the highest weight down.
    for (int32_t k = 0; k < s->nexp; ++k) {
      const LocalSearchExpansion &xp = s->exp[k];
      double val = x[xp.col];
      for (int32_t q = xp.count - 1; q >= 0; --q) {
        const double w = std::ldexp(1.0, q + 1);
        // Greedy from the top: with weights 2, 4 and 8 the value 7 skips 8, takes 4 and 2 and
        // leaves 1 for the column's own bit, which replaces the setting made in the loop above.
        if (val >= w) {
          s->bits[xp.first + q] = 1;
          val -= w;
        }
      }
      s->bits[xp.col] = val > 0.5;
    }
  };
  switch (mode) {
    case 1:
    case 5:
      std::memset(s->bits, 0, size_t(nb));
      if (mode == 5) perturb();
      break;
    case 2:
    case 6:
      std::memset(s->bits, 1, size_t(nb));
      if (mode == 6) perturb();
      break;
    case 3:
    case 7:
    case 8: {
      x = alloc_n<double>(env->allocator, size_t(s->n));
      if (x == nullptr) return 1001;
      const double *v = start;
      // Mode 8 without a vector behaves like mode 3: the incumbent if one can be read, else the
      // lower bounds.
      if (mode != 8 || v == nullptr) {
        const bool have = s->search != nullptr && s->search->incumbent != nullptr &&
                          mipincum_read_x(env, s->search->incumbent, x) == 0;
        if (!have) std::memcpy(x, s->mip->lpdata->lb, sizeof(double) * size_t(s->n));
        v = x;
      }
      from_vector(v);
      zlvsys_free(env->allocator, &x);
      if (mode == 7) perturb();
      break;
    }
    case 4: {
      uint64_t st = 0;
      util_rand_get_seed(env, &st);
      for (int32_t b = 0; b < nb; ++b) {
        st = util_rand_step(st);
        s->bits[b] = uint8_t(st & 1);
      }
      util_rand_set_seed(env, st);
      break;
    }
    default:
      break;
  }
  // The best point, tabu entries and clock belong to one run and are reset together. The row data
  // still describe the old bits until the recompute at the end.
  std::memcpy(s->best, s->bits, size_t(nb));
  std::memset(s->tabu, 0, sizeof(int64_t) * size_t(nb));
  s->clock = 0;
  s->histcnt = 0;
  const int32_t sg = objective_sense(s);
  // The cutoff on the pseudo-row's activity: the target's bound on the
  // objective less the shift constant. The activity leaves the constant out
  // in either sense, so it is subtracted unsigned; taken times the sense it
  // would move a maximisation's cutoff by twice the constant.
  if (target >= 1e20) s->cutoff = sg > 0 ? 1e20 : -1e20;
  else s->cutoff = sg * target - s->cshift;
  detmt_charge(env, 2 * uint64_t(nb));
  return mipheur5_recompute(s, infeasible);
}

namespace {

// The change of the total score when the activity of row i (sense sn,
// right-hand side dd) moves by f·a.
inline double row_score_change(const LocalSearchState *s, int32_t i, double a, double f, char sn, double dd,
                               double t) {
  const double dl = f * a, r = s->act[i] + dl;
  // Raising the activity moves the bit into the at-most side's helpful set and out of the at-least
  // side's; lowering it does the reverse. Count and sum are adjusted as mipheur5_flip would do it,
  // so the prediction can be made without touching the state.
  const double ws = dl > 0 ? 1.0 : -1.0;
  double lt = 0.0, gt = 0.0;
  // With activity 8, limit 10, 2 helpful bits of size 5 in total and a rise of 3, the excess is 1
  // and the new term is 3 * 1 / 8 = 0.375.
  if ((sn == 'L' || sn == 'E') && r - dd > t)
    lt = (ws + s->lcnt[i]) * (r - dd) / std::max(1e-13, std::fabs(a) * ws + s->lsum[i]);
  if ((sn == 'E' || sn == 'G') && r - dd < -t)
    gt = (s->gcnt[i] - ws) * (dd - r) / std::max(1e-13, s->gsum[i] - std::fabs(a) * ws);
  return lt + gt - s->score[i];
}

// The flip score, inlined into the greedy scan that evaluates it per candidate.
inline double flip_score(LocalSearchState *s, int32_t bit, double *objterm) {
  // The step of the bit: +1 if it is clear, -1 if it is set.
  const double f = 1.0 - 2.0 * s->bits[bit];
  const double t = s->tol;
  double total = s->total;
  // Problem rows from the bit's own entries, then its bound row (sense 'L').
  const char *sense = s->sense;
  const double *rhs = s->rhs;
  const int64_t cnt = for_row_entries(s, bit, [&](int32_t i, double a) {
    if (a != 0.0) total += row_score_change(s, i, a, f, sense[i], rhs[i], t);
  });
  uint64_t w = uint64_t(cnt);
  if (const int32_t br = s->brow[bit]; br >= 0) {
    ++w;
    const double a = s->bval[bit];
    if (a != 0.0) total += row_score_change(s, br, a, f, 'L', s->xrhs[br - s->m], t);
  }
  s->work += w;
  const double c = bit_obj(s, bit);
  const int32_t sg = objective_sense(s);
  double term = 1e20;
  // Without a real cutoff, or for a bit that has no cost, the objective stays out of the total and
  // *objterm reports 1e20.
  if (c != 0.0 && s->cutoff * sg < 1e20) {
    // The old objective term is taken out before the new one goes in, just as the row changes
    // subtract the row's old score.
    total -= s->objscore;
    const double l = f * c + s->objact - s->cutoff;
    const double wo = f * c > 0 ? 1.0 : -1.0;
    term = 0.0;
    if (sg > 0 && l > 0) {
      if (wo + s->objcnt != 0) term = l * (wo + s->objcnt) / std::max(1e-13, std::fabs(c) * wo + s->objsum);
    } else if (sg < 0 && l < 0) {
      if (s->objcnt != wo) term = -l * (s->objcnt - wo) / std::max(1e-13, s->objsum - std::fabs(c) * wo);
    }
    total += term;
  }
  if (objterm != nullptr) *objterm = term;
  return total;
}

}  // namespace

double mipheur5_flip_score(LocalSearchState *s, int32_t bit, double *objterm) {
  return flip_score(s, bit, objterm);
}

// Updates the rows of the bit in place of a full recompute. If a row proves infeasible or a node
// cannot be had, it stops there: the bit stays flipped, later rows keep their old activities and
// the clock stands still, so going on with the state needs mipheur5_recompute.
int mipheur5_flip(LocalSearchState *s, int32_t bit, int *infeasible) {
  *infeasible = 0;
  s->bits[bit] ^= 1;
  const double g = s->bits[bit] ? 1.0 : -1.0;
  const double t = s->tol;
  const int32_t nr = s->m + s->mx;
  int st = 0;
  bool stop = false;
  uint64_t w = 0;
  auto join = [&](int32_t i) {
    // vlist has room for nr entries but may be full of stale ones. Row i still has score 0 at this
    // point, so compacting leaves at most nr - 1 rows and the new entry fits.
    if (s->vlen >= nr) mipheur5_violated_compact(s, -1);
    s->vlist[s->vlen++] = i;
    ++s->nviol;
  };
  auto leave = [&](int32_t i, int32_t extra) {
    const int32_t old = s->nviol;
    --s->nviol;
    // Rows that leave stay in the list until it is about three times the violated count, which
    // spreads the cost of compacting: with 2 violated rows and extra 0 it happens above 6 entries.
    // Row i is named because its stored score is still positive.
    if (3 * old + extra < s->vlen) mipheur5_violated_compact(s, i);
  };
  for_entries(s, bit, [&](int32_t i, double a) {
    ++w;
    if (stop || a == 0.0) return;
    const double dl = g * a, r = s->act[i] + dl, dd = row_rhs(s, i);
    const char sn = row_sense(s, i);
    const double old = s->score[i];
    double sc = 0.0;
    if (sn == 'L' || sn == 'E') {
      if (dl > 0) {
        s->lsum[i] += std::fabs(a);
        ++s->lcnt[i];
        if ((st = mipheur5_list_add(s, bit, &s->lhead[i], &s->llen[i], a)) != 0) {
          stop = true;
          return;
        }
      } else {
        s->lsum[i] -= std::fabs(a);
        --s->lcnt[i];
        // The node of a bit that stops helping is left in the ring, as a singly linked ring offers
        // no cheap removal. With 4 helpful bits up to 9 nodes are tolerated and the tenth triggers
        // the compaction.
        if (s->llen[i] > 1.5 * s->lcnt[i] + 3) mipheur5_list_compact(s, &s->lhead[i], &s->llen[i], 1.0);
      }
      if (r - dd > t) {
        if (s->lcnt[i] == 0) {
          *infeasible = -(i + 1);
          stop = true;
          return;
        }
        // The old score tells whether the row is counted already. An equality that jumps from too
        // high to too low was violated before and so is not counted twice.
        if (old == 0.0) join(i);
        sc = (r - dd) * s->lcnt[i] / std::max(1e-13, s->lsum[i]);
      } else if (sn == 'L' && old > 0) {
        leave(i, 0);
      }
    }
    if (sn == 'E' || sn == 'G') {
      if (dl < 0) {
        s->gsum[i] += std::fabs(a);
        ++s->gcnt[i];
        if ((st = mipheur5_list_add(s, bit, &s->ghead[i], &s->glen[i], a)) != 0) {
          stop = true;
          return;
        }
      } else {
        s->gsum[i] -= std::fabs(a);
        --s->gcnt[i];
        if (s->glen[i] > 1.5 * s->gcnt[i] + 3) mipheur5_list_compact(s, &s->ghead[i], &s->glen[i], -1.0);
      }
      if (r - dd < -t) {
        if (s->gcnt[i] == 0) {
          *infeasible = -(i + 1);
          stop = true;
          return;
        }
        if (old == 0.0) join(i);
        sc += (dd - r) * s->gcnt[i] / std::max(1e-13, s->gsum[i]);
      } else if (sn == 'G' && old > 0) {
        leave(i, 7);
      }
    }
    // An equality leaves only when it is met from both sides, so neither branch above may take it
    // off by itself.
    if (sn == 'E' && std::fabs(dd - r) <= t && old > 0) leave(i, 7);
    s->act[i] = r;
    s->total += sc - old;
    // Stored last, because the compactions started by join and leave read the previous score.
    s->score[i] = sc;
  });
  s->work += w;
  if (stop) return st;
  const double c = bit_obj(s, bit);
  if (c != 0.0) {
    const int32_t sg = objective_sense(s);
    const double v = g * c + s->objact;
    // Distance past the cutoff in the minimised form, which lets one formula serve both senses.
    const double F = std::max(0.0, sg * (v - s->cutoff));
    const double old = s->objscore;
    if (g * c * sg > 0) {
      s->objsum += std::fabs(c);
      ++s->objcnt;
      if ((st = mipheur5_list_add(s, bit, &s->objhead, &s->objlen, c)) != 0) return st;
      if (old == 0.0 && F > 0) ++s->nviol;
    } else {
      s->objsum -= std::fabs(c);
      --s->objcnt;
      if (old > 0 && F == 0.0) --s->nviol;
      if (s->objlen > 3 + 1.5 * s->objcnt) mipheur5_list_compact(s, &s->objhead, &s->objlen, double(sg));
    }
    if (F > 0 && s->objcnt == 0) {
      *infeasible = 1;
      return 0;
    }
    s->objscore = F > 0 ? F * s->objcnt / std::max(1e-13, s->objsum) : 0.0;
    s->objact = v;
    s->total += s->objscore - old;
  }
  ++s->clock;
  // The tenure counts from the advanced clock: 16 ticks without randomness, otherwise 1 to 15. A
  // varying length makes it less likely that the search repeats a cycle.
  s->tabu[bit] = s->norand ? s->clock + 16 : s->clock + 1 + int64_t(15.0 * draw(s));
  return 0;
}

namespace {

// The scan's loads are scattered: each node, the bit's arrays and its
// column entries lie apart. They are fetched ahead of use, the node three
// steps ahead, the bit's arrays two and its entries one, so that they
// arrive while earlier candidates are scored. Nothing is read that the
// scan would not read anyway, and no result depends on it.
inline void prefetch_bit(const LocalSearchState *s, int32_t b) {
  // Takes addresses without reading the arrays, so it can run well ahead of use.
  if (b < s->n) {
    __builtin_prefetch(s->cbeg + b);
    __builtin_prefetch(s->ccnt + b);
    __builtin_prefetch(s->obj + b);
  } else {
    __builtin_prefetch(s->ebeg + (b - s->n));
    __builtin_prefetch(s->eobj + (b - s->n));
  }
  __builtin_prefetch(s->brow + b);
  __builtin_prefetch(s->bval + b);
  __builtin_prefetch(s->bits + b);
  __builtin_prefetch(s->best + b);
  __builtin_prefetch(s->tabu + b);
}

inline void prefetch_entries(const LocalSearchState *s, int32_t b) {
  if (b < s->n) {
    // This reads the column start itself, so prefetch_bit should have been issued for the same bit
    // a step earlier.
    const int64_t k = s->cbeg[b];
    __builtin_prefetch(s->cind + k);
    __builtin_prefetch(s->cval + k);
  } else {
    const int64_t k = s->ebeg[b - s->n];
    __builtin_prefetch(s->eind + k);
    __builtin_prefetch(s->eval + k);
  }
}

}  // namespace

// rec is shared by the lists of one selection, so a list improves on what earlier lists found. The
// head moves on after the scan, so that with the limit on candidates a long list is covered over
// several calls.
void mipheur5_pick_best(LocalSearchState *s, LocalSearchNode **head, LocalSearchPick *rec, double reference) {
  if (*head == nullptr) return;
  const int32_t limit = s->norand ? 600 : int32_t(600.0 * draw(s)) + 300;
  LocalSearchNode *first = (*head)->next, *p = first, *stop_at = nullptr;
  int32_t examined = 0;
  {
    // The ring is closed, so the nodes ahead always exist.
    LocalSearchNode *n1 = p->next;
    __builtin_prefetch(n1->next);
    prefetch_bit(s, p->bit);
    prefetch_bit(s, n1->bit);
    prefetch_entries(s, p->bit);
  }
  do {
    {
      LocalSearchNode *n1 = p->next, *n2 = n1->next;
      __builtin_prefetch(n2->next);
      prefetch_bit(s, n2->bit);
      prefetch_entries(s, n1->bit);
    }
    const int32_t b = p->bit;
    const double c = flip_score(s, b, nullptr);
    // Key 0 marks a bit that differs from the best point. At equal score it wins, as its flip
    // leads back towards that point.
    const double key = s->bits[b] == s->best[b] ? 1.0 : 0.0;
    ++examined;
    // A total below the reference is taken even for a tabu bit, and the test further down then
    // ends the scan.
    if (c - reference < -1e-9) {
      *rec = LocalSearchPick{b, c, key, 1};
    } else if (!is_tabu(s, b)) {
      if (c < rec->score - 1e-9 || (c < rec->score + 1e-9 && key < rec->key - 1e-9)) {
        *rec = LocalSearchPick{b, c, key, 1};
      } else if (c <= rec->score + 1e-9 && key <= rec->key + 1e-9) {
        if (s->norand) {
          *rec = LocalSearchPick{b, c, key, rec->ties + 1};
        } else {
          ++rec->ties;
          // The k-th tie replaces the pick with probability 1/k, which gives tied bits equal
          // chances without storing them.
          if (int64_t(double(rec->ties) * draw(s)) == 0) {
            rec->bit = b;
            rec->score = c;
            rec->key = key;
          }
        }
      }
    }
    if (rec->score < reference - 1e-9) {
      // The pick becomes the ring's head and thus the last node the next scan of this list would
      // reach.
      stop_at = p;
      break;
    }
    p = p->next;
  } while (p != first && examined < limit);
  // The next scan of this list starts after the new head.
  *head = stop_at != nullptr ? stop_at : p;
}

namespace {

// Random walk over one list: a uniform choice among its non-tabu bits,
// counted over all lists of the selection. The walk is a pointer chase:
// the node after next and the next node's tabu entry are fetched while
// the current node is decided, so that two misses overlap instead of
// queueing. The ring is closed, so the nodes ahead always exist.
void walk_list(LocalSearchState *s, LocalSearchNode *head, LocalSearchPick *rec) {
  if (head == nullptr) return;
  LocalSearchNode *const first = head->next;
  LocalSearchNode *p = first;
  int32_t seen = 0;
  do {
    LocalSearchNode *const n1 = p->next;
    __builtin_prefetch(n1->next);
    __builtin_prefetch(s->tabu + n1->bit);
    ++seen;
    if (!is_tabu(s, p->bit)) {
      // The tie count runs on across lists, so a choice over several rows stays uniform over the
      // list entries met; a bit listed in two of them has two chances.
      ++rec->ties;
      if (int64_t(double(rec->ties) * draw(s)) == 0) rec->bit = p->bit;
    }
    p = n1;
  } while (p != first);
  s->work += uint64_t(seen);
}

}  // namespace

void mipheur5_pick_objective_random(LocalSearchState *s, LocalSearchNode **head, LocalSearchPick *rec) {
  walk_list(s, *head, rec);
}

// Returns -1 when nothing is violated or when the attempts run out. It takes up to three violated
// rows, the objective possibly among them, and picks one bit over their lists by score or by
// random walk.
int32_t mipheur5_choose(LocalSearchState *s, double best) {
  const bool rnd = s->norand == 0;
  const int32_t objpos = -2;  // the objective pseudo-row among the taken rows
  // Tabu tenures end within 17 clock ticks, so a consistent state yields a
  // bit well within the cap; the cap only keeps a violated count that no
  // listed row backs from looping for ever.
  for (int32_t attempt = 0; attempt < 64; ++attempt) {
    const int32_t nv = s->nviol;
    if (nv <= 0) return -1;
    // Random walks become rarer as more rows are violated: with walkp 0.04 the chance is 0.04 for
    // up to 2 violated rows and 0.02 for 4.
    const bool walk = rnd && draw(s) < 0.01 + (s->walkp - 0.01) / (std::max(2, nv) - 1);
    int32_t k = std::min(nv, 3);
    if (rnd) k = int32_t(k * draw(s)) + 1;
    int32_t taken[3];
    int32_t nt = 0;
    bool obj_taken = false;
    for (int32_t q = 0; q < k; ++q) {
      int32_t counter = 0;
      // Stale and repeated entries cost a turn, so the tries are bounded; fewer rows than k may be
      // taken.
      for (int32_t guard = 0; guard < 4 * (s->vlen + 2) + 16; ++guard) {
        const bool objv = s->objscore > 0;
        const int32_t Z = s->vlen + (objv ? 1 : 0);
        if (Z <= 0) break;
        const int32_t idx = rnd ? int32_t(Z * draw(s)) : counter++ % Z;
        // The position one past the list stands for the objective, which is never stored in vlist.
        if (idx >= s->vlen) {
          if (obj_taken) continue;
          obj_taken = true;
          taken[nt++] = objpos;
          break;
        }
        const int32_t r = s->vlist[idx];
        if (s->score[r] <= 0) {
          // A row that is met again is overwritten by the last entry and the draw is repeated; the
          // order of the list does not matter.
          s->vlist[idx] = s->vlist[--s->vlen];
          continue;
        }
        bool dup = false;
        for (int32_t u = 0; u < nt; ++u) dup = dup || taken[u] == r;
        if (dup) continue;
        taken[nt++] = r;
        break;
      }
    }
    // The order counts, because a scan that beats the reference leaves little for later rows to
    // improve. The shuffle keeps low rows from being favoured.
    if (rnd)
      for (int32_t q = 1; q < nt; ++q) std::swap(taken[q], taken[int32_t((q + 1) * draw(s))]);
    LocalSearchPick rec{-1, 1e20, 1e20, 0};
    for (int32_t q = 0; q < nt; ++q) {
      const int32_t r = taken[q];
      LocalSearchNode **list;
      if (r == objpos) {
        list = &s->objhead;
      } else {
        const char sn = row_sense(s, r);
        if (sn == 'L') list = &s->lhead[r];
        else if (sn == 'G') list = &s->ghead[r];
        else list = s->act[r] <= row_rhs(s, r) ? &s->ghead[r] : &s->lhead[r];
      }
      if (walk) {
        if (r == objpos) mipheur5_pick_objective_random(s, list, &rec);
        else walk_list(s, *list, &rec);
      } else {
        mipheur5_pick_best(s, list, &rec, best);
      }
    }
    if (rec.bit >= 0) return rec.bit;
    // No bit was eligible, as when the lists hold only tabu bits. Advancing the clock lets tenures
    // run out before rows are drawn again.
    ++s->clock;
  }
  return -1;
}

// Undoes the encoding: own bit, then extra weights, then the shift. With shift 5 and the bits of
// weight 1, 2 and 4 set, the column gets 7 + 5 = 12.
void mipheur5_bits_to_x(const LocalSearchState *s, double *x) {
  const LpData *d = s->mip->lpdata;
  for (int32_t j = 0; j < s->n; ++j) x[j] = s->bits[j];
  for (int32_t k = 0; k < s->nexp; ++k) {
    const LocalSearchExpansion &xp = s->exp[k];
    for (int32_t q = 0; q < xp.count; ++q)
      if (s->bits[xp.first + q]) x[xp.col] += std::ldexp(1.0, q + 1);
  }
  for (int32_t k = 0; k < s->nshift; ++k) {
    const int32_t j = s->shifted[k];
    // The same rounded lower bound as in the build must be added back, or the point would not
    // match the shifted right-hand sides.
    x[j] += std::ceil(d->lb[j] - 1e-10);
  }
}
