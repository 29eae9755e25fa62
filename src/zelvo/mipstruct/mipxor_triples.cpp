// Exclusive-or triples: detection in the rows of a problem description and
// their reduction in the MIP presolve, where an input with no cost and no
// other rows follows its partner and the outputs are fixed or merged.
#include <cmath>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/mipstruct/mipxor.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

Allocator *al(ZLVENV *env) { return env->allocator; }

// Nodes are embedded in their triple, so linking allocates nothing and cannot fail.
void link_node(XorNode **heads, int32_t col, XorNode *n) {
  n->prev = nullptr;
  n->next = heads[col];
  if (heads[col] != nullptr) heads[col]->prev = n;
  heads[col] = n;
}

// A null prev means n is the head, so col and heads must be the list n really sits in; otherwise
// another list's head is overwritten.
void unlink_node(XorNode **heads, int32_t col, XorNode *n) {
  if (n->prev != nullptr) n->prev->next = n->next; else heads[col] = n->next;
  if (n->next != nullptr) n->next->prev = n->prev;
  n->prev = n->next = nullptr;
}

// Null means either a size overflow or no memory. The zero fill makes each list start empty.
XorNode **new_heads(ZLVENV *env, int32_t n) {
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, sizeof(XorNode *), n > 0 ? n : 1)) return nullptr;
  return static_cast<XorNode **>(zlvsys_calloc(al(env), 1, bytes));
}

bool excluded(const XorProblemView *v, int32_t j) { return v->exclude != nullptr && v->exclude[j] != 0; }

// A binary input: no cost, not excluded, bounds exactly [0, 1].
bool input_ok(const XorProblemView *v, int32_t j) {
  return v->ctype[j] == 'B' && v->obj[j] == 0.0 && !excluded(v, j) && v->lb[j] == 0.0 && v->ub[j] == 1.0;
}

int64_t row_entries(const XorProblemView *v, int32_t i) {
  // A given count takes precedence over the slice length, because the slice may still list removed
  // columns, which active_entries skips.
  return v->row_count != nullptr ? v->row_count[i] : v->row_end[i] - v->row_begin[i];
}

// Up to three active entries of row i, k first; false when the row holds
// more or fewer than two besides k, or a column out of range.
struct Active {
  // In the order the row stores them, so two rows of one triple may list the inputs differently
  // and must be matched by column.
  int32_t col[2];
  double val[2];
  double kval;
};

// The factor is 1 for a 'G' row and -1 for an 'L' row, so the values in a always read as a >= row.
// When the result is false, a may be partly filled and must not be used.
bool active_entries(const XorProblemView *v, int32_t i, int32_t k, double factor, Active *a, uint64_t *work) {
  int n = 0;
  bool seen_k = false;
  for (int64_t t = v->row_begin[i]; t < v->row_end[i]; ++t) {
    const int32_t j = v->row_col[t];
    ++*work;
    if (j < 0 || j >= v->ncols) return false;
    if (v->col_count[j] < 0) continue;
    if (j == k) {
      seen_k = true;
      a->kval = factor * v->row_val[t];
      continue;
    }
    if (n == 2) return false;
    a->col[n] = j;
    a->val[n++] = factor * v->row_val[t];
  }
  // A column entered twice does not make a three-column row.
  return seen_k && n == 2 && a->col[0] != a->col[1];
}

}  // namespace

// Inputs are ordered here: x = 7, y = 3 gives in_a = 3 and in_b = 7, and each node's which tells
// mipxor_other_input the opposite end. The inputs must differ, and heads must be the array of the
// given parity, since later unlinking picks the array by parity. On 1001 the lists are untouched.
int mipxor_add_triple(ZLVENV *env, int32_t out, int32_t x, int32_t y, int32_t row1, int32_t row2, int32_t parity,
                      XorNode **heads) {
  auto *t = static_cast<XorTriple *>(zlvsys_calloc(al(env), 1, sizeof(XorTriple)));
  if (t == nullptr) return 1001;
  t->out_col = out;
  t->in_a = x < y ? x : y;
  t->in_b = x < y ? y : x;
  t->row1 = row1;
  t->row2 = row2;
  t->parity = parity;
  t->node_a.triple = t;
  t->node_a.which = 1;
  t->node_b.triple = t;
  t->node_b.which = 2;
  link_node(heads, t->in_a, &t->node_a);
  link_node(heads, t->in_b, &t->node_b);
  return 0;
}

// Both nodes live inside the triple, so both must leave their lists before the memory goes. Nodes
// and triple pointers held by the caller dangle afterwards.
void mipxor_unlink_triple(ZLVENV *env, XorTriple *t, XorNode **heads) {
  if (t == nullptr) return;
  unlink_node(heads, t->in_a, &t->node_a);
  unlink_node(heads, t->in_b, &t->node_b);
  zlvsys_free(al(env), &t);
}

// Accepts null heads, so error paths can call it for both arrays without checks. ncols must be the
// count the array was allocated for, or triples in later columns are leaked.
void mipxor_free_triples(ZLVENV *env, XorNode ***heads, int32_t ncols) {
  if (heads == nullptr || *heads == nullptr) return;
  XorNode **h = *heads;
  for (int32_t j = 0; j < ncols; ++j) {
    // Each triple sits in two lists; free it from its first input's.
    while (h[j] != nullptr) mipxor_unlink_triple(env, h[j]->triple, h);
  }
  zlvsys_free(al(env), heads);
}

// Tries each column k as an output z and turns its two rows into >= form. Even triples are z >= x
// - y and z >= y - x; odd ones are z + x + y >= 1 and z - x - y >= -1. For x = 1, y = 0 the even
// pair forces z = 1 and the odd pair allows z = 0.
int mipxor_find_triples(ZLVENV *env, const XorProblemView *v, XorNode ***even, int32_t *even_count, XorNode ***odd,
                        int32_t *odd_count) {
  *even = *odd = nullptr;
  *even_count = *odd_count = 0;
  if (v == nullptr || v->ncols <= 0) return 0;
  const int32_t n = v->ncols;
  XorNode **ev = new_heads(env, n), **od = new_heads(env, n);
  if (ev == nullptr || od == nullptr) {
    zlvsys_free(al(env), &ev);
    zlvsys_free(al(env), &od);
    return 1001;
  }
  uint64_t work = uint64_t(n);
  int st = 0;
  for (int32_t k = 0; k < n && st == 0; ++k) {
    // The strictly positive cost in the minimising direction is what pins z to the exclusive-or:
    // the rows bound it from below alone, so a free z could be 1 where 0 would do.
    if (v->col_count[k] != 2 || v->ctype[k] != 'B' || !(v->obj[k] * v->objsen > 1e-10) || excluded(v, k) ||
        v->lb[k] != 0.0 || v->ub[k] != 1.0)
      continue;
    const int64_t b = v->col_begin[k];
    const int64_t e = v->col_end != nullptr ? v->col_end[k] : b + v->col_count[k];
    int32_t rows[2];
    int nrows = 0, zero = 0, one = 0;
    bool ok = true;
    for (int64_t t = b; t < e && ok; ++t) {
      const int32_t i = v->col_row[t];
      ++work;
      // Removed rows may still be listed in the column and do not count towards the two.
      if (v->row_count != nullptr && v->row_count[i] < 0) continue;
      // Only one-sided inequalities: ranged rows have no single side.
      const char s = v->sense[i];
      const double a = v->col_val[t], r = v->rhs[i];
      // The test nrows < 2 comes before the store below and so also keeps rows[] within its two
      // entries.
      ok = nrows < 2 && row_entries(v, i) == 3 && (s == 'L' || s == 'G') &&
           (v->row_int_count == nullptr || v->row_int_count[i] == 3) && (a == 1.0 || a == -1.0) &&
           (r == 0.0 || std::fabs(r) == 1.0);
      if (!ok) break;
      rows[nrows++] = i;
      if (r == 0.0) ++zero; else ++one;
    }
    // One zero and one nonzero right-hand side passes this test but matches neither branch below,
    // so it gives no triple.
    if (!ok || nrows != 2) continue;
    // An 'L' row is negated to read as >=: x - y - z <= 0 becomes z - x + y >= 0.
    const double fD0 = v->sense[rows[0]] == 'G' ? 1.0 : -1.0;
    const double fE0 = v->sense[rows[1]] == 'G' ? 1.0 : -1.0;
    if (zero == 2) {
      Active D, E;
      if (!active_entries(v, rows[0], k, fD0, &D, &work) || !active_entries(v, rows[1], k, fE0, &E, &work)) continue;
      const int32_t j1 = D.col[0], j2 = D.col[1];
      const double h = D.val[0];
      // The first row must read z + h*j1 - h*j2 >= 0 with h = 1 or -1; the second must then carry
      // the opposite signs, which together give z >= |j1 - j2|.
      if (D.kval != 1.0 || std::fabs(h) != 1.0 || D.val[1] != -h || !input_ok(v, j1) || !input_ok(v, j2)) continue;
      if (E.kval != 1.0) continue;
      // Looked up by column because the second row may list the inputs the other way round.
      double e1 = 0, e2 = 0;
      bool match = true;
      for (int q = 0; q < 2; ++q) {
        if (E.col[q] == j1) e1 = E.val[q];
        else if (E.col[q] == j2) e2 = E.val[q];
        else match = false;
      }
      if (!match || e1 != -h || e2 != h) continue;
      st = mipxor_add_triple(env, k, j1, j2, rows[0], rows[1], 0, ev);
      if (st == 0) ++*even_count;
    } else if (one == 2) {
      int32_t d = rows[0], eo = rows[1];
      double fd = fD0, fe = fE0;
      // After scaling, d has to be the row with right-hand side 1 and eo the one with -1. A row -z
      // - x - y <= -1 has fd = -1 and scales to 1. If the swap does not give this pair, as when
      // both scale to 1, the column is skipped.
      if (fd * v->rhs[d] != 1.0) {
        std::swap(d, eo);
        std::swap(fd, fe);
      }
      if (fd * v->rhs[d] != 1.0 || fe * v->rhs[eo] != -1.0) continue;
      Active D, E;
      if (!active_entries(v, d, k, fd, &D, &work) || !active_entries(v, eo, k, fe, &E, &work)) continue;
      const int32_t a = D.col[0], bcol = D.col[1];
      if (D.kval != 1.0 || D.val[0] != 1.0 || D.val[1] != 1.0 || !input_ok(v, a) || !input_ok(v, bcol)) continue;
      if (E.kval != 1.0 || E.val[0] != -1.0 || E.val[1] != -1.0) continue;
      if (!((E.col[0] == a && E.col[1] == bcol) || (E.col[0] == bcol && E.col[1] == a))) continue;
      st = mipxor_add_triple(env, k, a, bcol, d, eo, 1, od);
      if (st == 0) ++*odd_count;
    }
  }
  detclock_charge(detmt_env_clock(env), work);
  // A failed allocation discards the triples found so far, so the caller gets null heads and zero
  // counts with the status.
  if (st != 0) {
    mipxor_free_triples(env, &ev, n);
    mipxor_free_triples(env, &od, n);
    *even_count = *odd_count = 0;
    return st;
  }
  *even = ev;
  *odd = od;
  return 0;
}

// ---- Presolve steps ---------------------------------------------------------------

int mipxor_substitute_column(ZLVENV *env, PresolveState *ps, int32_t col, int32_t other, double coef,
                             double constant) {
  // Replaces col by coef * other + constant in the objective and in the reduction record. The rows
  // are not rewritten for other, so callers here also drop the rows that hold col.
  if (col < 0 || col >= ps->ncols || other < 0 || other >= ps->ncols) return 1200;
  const int st = preutil_push_sparse_reduction(env, ps, col, 1, &other, &coef, constant, nullptr);
  if (st != 0) return st;
  // With cost 5, coef -1 and constant 1, the offset grows by 5 and other's cost falls by 5. Both
  // updates need the old obj[col], so it is cleared last.
  ps->obj_offset += ps->obj[col] * constant;
  ps->obj[other] += ps->obj[col] * coef;
  ps->obj[col] = 0.0;
  if (ps->col_code[col] != -5 && ps->col_code[col] != -8) ps->col_code[col] = -4;
  // A negative count marks the column as removed, which is what the triple detection tests.
  ps->col_count0[col] = -1;
  presolve_mark_changed(ps, col, 1, 1, detmt_env_clock(env));
  return 0;
}

namespace {

// Bounds are first tightened to v on both sides, then the column is fixed; the first nonzero
// status ends the sequence. The final code separates 0 from everything else, so v should be 0 or
// 1.
int fix_at(ZLVENV *env, PresolveState *ps, int32_t col, double v) {
  if (col < 0 || col >= ps->ncols) return 1200;
  int st = presolve_tighten_column_bounds(env, ps, col, -1, 0, &ps->bounds_tightened, v, v);
  if (st == 0) st = preutil_fix_column(env, ps, col, v);
  if (st == 0) st = presolve_fix_column_at_bound(env, ps, col, v == 0.0 ? 2 : 1);
  return st;
}

}  // namespace

int mipxor_fix_zero(ZLVENV *env, PresolveState *ps, int32_t col) { return fix_at(env, ps, col, 0.0); }
int mipxor_fix_one(ZLVENV *env, PresolveState *ps, int32_t col) { return fix_at(env, ps, col, 1.0); }

// Needs the triple's row numbers, so it must run before drop frees the triple. The column counts
// are handed along because visit chooses its case by them.
int mipxor_drop_triple_rows(ZLVENV *env, PresolveState *ps, const XorTriple *t) {
  for (int32_t r : {t->row1, t->row2}) {
    if (r < 0 || r >= ps->nrows) return 1200;
    const int st = presolve_drop_vector(env, ps, ps->row_start, ps->row_end, ps->row_colidx, ps->row_count,
                                        ps->col_count0, r, 0, 1);
    if (st != 0) return st;
    ps->row_code[r] = -3;
  }
  return 0;
}

// ---- Presolve reduction -------------------------------------------------------------

namespace {

// Shared by the steps of one reduction. The head arrays belong to mipxor_presolve, which frees
// whatever triples are left at the end.
struct Reduction {
  ZLVENV *env;
  PresolveState *ps;
  XorNode **even;
  XorNode **odd;
  int64_t removed;  // triples removed in the pass
};

// Multiplied by the objective sense, so a larger value is worse for both minimising and
// maximising.
double cost(const Reduction &r, int32_t j) { return r.ps->obj[j] * r.ps->obj_sense; }

XorNode **heads_of(Reduction &r, const XorTriple *t) { return t->parity == 0 ? r.even : r.odd; }

// Frees t, so nothing may be read from it afterwards.
void drop(Reduction &r, XorTriple *t) {
  mipxor_unlink_triple(r.env, t, heads_of(r, t));
  ++r.removed;
}

// Two triples of one parity with the same partner: the second output
// follows the first and carries its cost.
int merge_pair(Reduction &r, XorTriple *first, XorTriple *second) {
  // Both outputs are bounded by the same expression of the same inputs, so they can share one
  // value. Costs 3 and 4 leave z1 with cost 7, and second's rows become redundant.
  const int32_t z1 = first->out_col, z2 = second->out_col;
  int st = mipxor_substitute_column(r.env, r.ps, z2, z1, 1.0, 0.0);
  if (st == 0) st = mipxor_drop_triple_rows(r.env, r.ps, second);
  if (st == 0) drop(r, second);
  return st;
}

// x (no cost, rows only of its triples) follows its partner in a single
// triple: the output is 0.
int single(Reduction &r, int32_t x) {
  XorNode *n = r.even[x] != nullptr ? r.even[x] : r.odd[x];
  if (n == nullptr) return 0;
  XorTriple *t = n->triple;
  const int32_t y = mipxor_other_input(n);
  // Output 0 is reachable for either value of y: x = y in an even triple, x = 1 - y in an odd one.
  // As x has no cost and no other rows, nothing speaks against that choice.
  int st = mipxor_fix_zero(r.env, r.ps, t->out_col);
  if (st == 0)
    st = t->parity == 0 ? mipxor_substitute_column(r.env, r.ps, x, y, 1.0, 0.0)
                        : mipxor_substitute_column(r.env, r.ps, x, y, -1.0, 1.0);
  if (st == 0) st = mipxor_drop_triple_rows(r.env, r.ps, t);
  if (st == 0) drop(r, t);
  return st;
}

// With different partners x can bring one output to 0, and the other then equals the exclusive-or
// of the two partners whichever was chosen. For costs 5 and 2 the first is therefore fixed. Its
// rows stay and, with the output at 0, tie x to that partner; the triple alone is forgotten.
int same_parity_pair(Reduction &r, XorNode *a, XorNode *b) {
  XorTriple *t1 = a->triple, *t2 = b->triple;
  if (mipxor_other_input(a) == mipxor_other_input(b)) return merge_pair(r, t1, t2);
  // x takes the partner of the costlier output, which is then 0.
  XorTriple *t = cost(r, t1->out_col) > cost(r, t2->out_col) ? t1 : t2;
  const int st = mipxor_fix_zero(r.env, r.ps, t->out_col);
  if (st == 0) drop(r, t);
  return st;
}

int mixed_pair(Reduction &r, int32_t x, XorNode *ne, XorNode *no) {
  XorTriple *t = ne->triple, *w = no->triple;
  const int32_t y = mipxor_other_input(ne);
  int st = 0;
  // For one shared partner the even and odd expressions always add up to 1. With even cost 5 and
  // odd cost 2, x = y makes the even output 0 and the odd one 1; otherwise x = 1 - y does the
  // reverse.
  if (y == mipxor_other_input(no)) {
    // Exactly one output is 1: the cheaper one.
    if (cost(r, t->out_col) > cost(r, w->out_col)) {
      st = mipxor_fix_zero(r.env, r.ps, t->out_col);
      if (st == 0) st = mipxor_fix_one(r.env, r.ps, w->out_col);
      if (st == 0) st = mipxor_substitute_column(r.env, r.ps, x, y, 1.0, 0.0);
    } else {
      st = mipxor_fix_zero(r.env, r.ps, w->out_col);
      if (st == 0) st = mipxor_fix_one(r.env, r.ps, t->out_col);
      if (st == 0) st = mipxor_substitute_column(r.env, r.ps, x, y, -1.0, 1.0);
    }
    // Rows go first, because the drops below free the triples that name them.
    if (st == 0) st = mipxor_drop_triple_rows(r.env, r.ps, t);
    if (st == 0) st = mipxor_drop_triple_rows(r.env, r.ps, w);
    if (st == 0) {
      drop(r, t);
      drop(r, w);
    }
    return st;
  }
  // The partners differ, so as in same_parity_pair the costlier output is fixed to 0 and its
  // remaining rows bind x.
  XorTriple *f = cost(r, t->out_col) > cost(r, w->out_col) ? t : w;
  st = mipxor_fix_zero(r.env, r.ps, f->out_col);
  if (st == 0) drop(r, f);
  return st;
}

// x in many rows: triples of one parity sharing a partner are merged.
int merge_list(Reduction &r, XorNode **heads, int32_t x, std::vector<XorNode *> &seen_by) {
  std::vector<int32_t> touched;
  int st = 0;
  for (XorNode *n = heads[x]; n != nullptr && st == 0;) {
    // Saved first, since merging frees n together with its triple.
    XorNode *next = n->next;
    const int32_t y = mipxor_other_input(n);
    // seen_by[y] holds the first triple with partner y, and later ones are merged into it. That
    // first node survives the walk, because merge_pair frees its second argument.
    if (seen_by[size_t(y)] != nullptr) {
      st = merge_pair(r, seen_by[size_t(y)]->triple, n->triple);
    } else {
      seen_by[size_t(y)] = n;
      touched.push_back(y);
    }
    n = next;
  }
  // Clears just the entries used, also after a failure, so the shared array is all null again for
  // the next list without a full sweep.
  for (int32_t y : touched) seen_by[size_t(y)] = nullptr;
  return st;
}

// Each triple takes two rows, so a count of 2 with a linked triple, or 4 with two, means x occurs
// nowhere else and may be set freely. Merging does not move x and therefore tolerates other rows.
int visit(Reduction &r, int32_t x, std::vector<XorNode *> &seen_by) {
  const int32_t c = r.ps->col_count0[x];
  if (c == 2) return single(r, x);
  if (c == 4) {
    XorNode *e1 = r.even[x], *o1 = r.odd[x];
    if (e1 != nullptr && e1->next != nullptr) return same_parity_pair(r, e1, e1->next);
    if (o1 != nullptr && o1->next != nullptr) return same_parity_pair(r, o1, o1->next);
    if (e1 != nullptr && o1 != nullptr) return mixed_pair(r, x, e1, o1);
    // A single triple plus two further rows: x is not free to follow its partner, so it is left
    // alone.
    return 0;
  }
  if (c > 4) {
    int st = merge_list(r, r.even, x, seen_by);
    if (st == 0) st = merge_list(r, r.odd, x, seen_by);
    return st;
  }
  return 0;
}

}  // namespace

// Visits the inputs in ascending order of row count and repeats, because resolving one input can
// leave its partner with few enough rows for a later pass.
int mipxor_presolve(ZLVENV *env, ZLVLP *lp) {
  if (env == nullptr || lp == nullptr) return 1004;
  PresolveState *ps = lp->presolve;
  if (ps == nullptr || ps->row_start == nullptr || ps->row_end == nullptr || ps->ctype == nullptr) return 0;
  const int32_t n = ps->ncols;
  XorProblemView v{};
  v.ncols = n;
  v.col_count = ps->col_count0;
  v.ctype = ps->ctype;
  v.obj = ps->obj;
  v.lb = ps->lb;
  v.ub = ps->ub;
  v.exclude = ps->col_lock;  // protected, quadratic, SOS and indicator columns
  v.col_begin = ps->col_start;
  v.col_end = ps->col_end;
  v.col_row = ps->col_rowidx;
  v.col_val = ps->col_value;
  v.sense = ps->sense;
  v.rhs = ps->rhs;
  v.row_begin = ps->row_start;
  v.row_end = ps->row_end;
  v.row_col = ps->row_colidx;
  v.row_val = ps->row_value;
  v.row_count = ps->row_count;
  v.objsen = ps->obj_sense;
  Reduction r{env, ps, nullptr, nullptr, 0};
  int32_t ne = 0, no = 0;
  int st = mipxor_find_triples(env, &v, &r.even, &ne, &r.odd, &no);
  // The head arrays are allocated even when no triple was found, so they are freed here too.
  if (st != 0 || ne + no == 0) {
    mipxor_free_triples(env, &r.even, n);
    mipxor_free_triples(env, &r.odd, n);
    return st;
  }
  DetClock *clock = detmt_env_clock(env);
  std::vector<int32_t> keys(static_cast<size_t>(n)), order(static_cast<size_t>(n));
  std::vector<XorNode *> seen_by(size_t(n), nullptr);
  for (int32_t j = 0; j < n; ++j) {
    const bool input = r.even[j] != nullptr || r.odd[j] != nullptr;
    // Columns that are not usable inputs get key -1, sort to the front and are skipped through
    // first.
    keys[size_t(j)] = ps->col_count0[j] >= 2 && ps->obj[j] == 0.0 && ps->ctype[j] == 'B' && input
                          ? ps->col_count0[j]
                          : -1;
    order[size_t(j)] = j;
  }
  sort_int_int_asc(n, keys.data(), order.data(), clock);
  int32_t first = 0;
  while (first < n && keys[size_t(first)] <= 1) ++first;
  int32_t limit = n;
  uint64_t work = uint64_t(n);
  while (st == 0 && first < n) {
    r.removed = 0;
    // Keys are as of the last sort and just decide who is visited; visit itself reads the current
    // count.
    for (int32_t q = first; q < n && keys[size_t(q)] <= limit && st == 0; ++q) {
      st = visit(r, order[size_t(q)], seen_by);
      ++work;
    }
    if (st != 0 || r.removed == 0) break;
    bool changed = false;
    // Refreshes the keys after the removals; if no count moved, the loop ends.
    for (int32_t q = first; q < n; ++q) {
      const int32_t c = ps->col_count0[order[size_t(q)]];
      if (c != keys[size_t(q)]) changed = true;
      keys[size_t(q)] = c;
    }
    work += uint64_t(n - first);
    if (!changed) break;
    // Sorts the tail alone, as entries before first are finished. Substituted inputs now have
    // count -1, come out in front and are passed over.
    sort_int_int_asc(n - first, keys.data() + first, order.data() + first, clock);
    while (first < n && keys[size_t(first)] < 2) ++first;
    // Later passes stop at four rows, so the larger inputs are visited in the first pass alone
    // unless their count falls.
    limit = 4;
  }
  detclock_charge(clock, work);
  // Triples that were not reduced are still linked here, also after a failed step.
  mipxor_free_triples(env, &r.even, n);
  mipxor_free_triples(env, &r.odd, n);
  return st;
}
