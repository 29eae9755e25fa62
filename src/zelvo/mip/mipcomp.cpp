/*
 * Finds the connected components of a mixed-integer problem by breadth-first search over its
 * columns, and groups items by label with a counting pass. The search runs over a Graph, which
 * borrows the row-wise copy of a matching search state or else builds its own from the column-wise
 * matrix. Fixed columns get their label before the search, so it stops at them instead of walking
 * through. Work is summed in one counter and charged on both the success and the failure path of
 * the search, after the graph's own arrays are released.
 */
#include "zelvo/mip/mipcomp.h"

#include <algorithm>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// A zero count still requests one element, so nullptr always means failure: a negative count, a
// byte size that does not fit, or no memory. Callers can thus treat nullptr as 1001 even for an
// empty problem.
template <class T>
T *alloc(ZLVENV *env, int64_t n) {
  uint64_t bytes = 0;
  if (n < 0 || !zlvsys_size_sum(&bytes, 1, sizeof(T), n > 0 ? n : 1)) return nullptr;
  return static_cast<T *>(zlvsys_malloc(env->allocator, bytes));
}

// Adjacency the search reads: rows by column from the problem, columns by
// row, sets by column and indicator partners by column. Arrays named own_*
// belong to the call.
struct Graph {
  // These reading pointers refer either to the search state's slots or to the own_* arrays below.
  // They are not freed through these names.
  const int64_t *rowbeg = nullptr;
  const int64_t *rowend = nullptr;
  const int32_t *rowind = nullptr;
  // Stays null when the problem has no sets; mipcomp_partition takes that as the sign to skip
  // them.
  const int64_t *colsosbeg = nullptr;
  const int32_t *colsosind = nullptr;
  const double *lb = nullptr;
  const double *ub = nullptr;
  int64_t *own_rowbeg = nullptr;
  int64_t *own_rowend = nullptr;
  int32_t *own_rowind = nullptr;
  int64_t *own_sosbeg = nullptr;
  int32_t *own_sosind = nullptr;
  int64_t *partbeg = nullptr;  // indicator partners, n + 1 entries
  int32_t *partner = nullptr;
};

// Members that were never allocated are still null from their initialisers, so this also serves a
// graph that build_graph abandoned halfway.
void free_graph(ZLVENV *env, Graph *g) {
  zlvsys_free(env->allocator, &g->own_rowbeg);
  zlvsys_free(env->allocator, &g->own_rowend);
  zlvsys_free(env->allocator, &g->own_rowind);
  zlvsys_free(env->allocator, &g->own_sosbeg);
  zlvsys_free(env->allocator, &g->own_sosind);
  zlvsys_free(env->allocator, &g->partbeg);
  zlvsys_free(env->allocator, &g->partner);
}

// The dimensions must match as well as the arrays exist, because the search indexes the copy with
// the rows and columns of lp. Missing set lists do not rule the state out, since build_graph can
// make those alone.
bool state_has_rows(const MipSearchState *st, int32_t n, int32_t m) {
  return st != nullptr && st->prop_rows == m && st->prop_cols == n && st->glb != nullptr && st->gub != nullptr &&
         st->slots[MIPSLOT_PROP_ROWBEG].data != nullptr && st->slots[MIPSLOT_PROP_ROWEND].data != nullptr &&
         st->slots[MIPSLOT_PROP_ROWIND].data != nullptr;
}

// On 1001 the graph may be partly built, and the caller must run free_graph on it just as after
// success.
int build_graph(ZLVENV *env, ZLVLP *lp, MipSearchState *st, Graph *g, uint64_t *work) {
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  const SosData *sets = d->sos != nullptr && d->sos->count > 0 ? d->sos : nullptr;
  const bool from_state = state_has_rows(st, n, m);
  if (from_state) {
    g->rowbeg = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
    g->rowend = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
    g->rowind = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
    g->lb = st->glb;
    g->ub = st->gub;
    g->colsosbeg = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_SOSBEG].data);
    g->colsosind = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_SOSIND].data);
  } else {
    // Transposes the column-wise matrix in two passes, one that counts the entries of each row and
    // one that places them.
    int64_t nz = 0;
    for (int32_t j = 0; j < n; ++j) nz += std::max(d->matcnt[j], 0);
    g->own_rowbeg = alloc<int64_t>(env, int64_t(m) + 1);
    g->own_rowend = alloc<int64_t>(env, m);
    g->own_rowind = alloc<int32_t>(env, nz);
    if (g->own_rowbeg == nullptr || g->own_rowend == nullptr || g->own_rowind == nullptr) return 1001;
    // The m 32-bit counts fit in the space of the m 64-bit ends. They are all read into own_rowbeg
    // before the ends overwrite them, so the two loops below cannot be merged.
    int32_t *cnt = reinterpret_cast<int32_t *>(g->own_rowend);  // counts first, ends after
    std::fill(cnt, cnt + m, 0);
    for (int32_t j = 0; j < n; ++j)
      for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) ++cnt[d->matind[p]];
    int64_t at = 0;
    for (int32_t i = 0; i < m; ++i) {
      const int64_t c = cnt[i];
      g->own_rowbeg[i] = at;
      at += c;
    }
    g->own_rowbeg[m] = at;
    // Each end starts as its row's beginning and serves as the write cursor. Two rows with 2 and 3
    // entries begin at 0 and 2, and after the fill their ends are 2 and 5.
    for (int32_t i = 0; i < m; ++i) g->own_rowend[i] = g->own_rowbeg[i];
    for (int32_t j = 0; j < n; ++j)
      for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) g->own_rowind[g->own_rowend[d->matind[p]]++] = j;
    g->rowbeg = g->own_rowbeg;
    g->rowend = g->own_rowend;
    g->rowind = g->own_rowind;
    g->lb = d->lb;
    g->ub = d->ub;
    *work += uint64_t(2 * nz) + uint64_t(m);
  }
  // Reached without a usable state, and also with a state whose set lists are absent.
  if (sets != nullptr && (g->colsosbeg == nullptr || g->colsosind == nullptr)) {
    const int64_t members = sets->begins[sets->count];
    g->own_sosbeg = alloc<int64_t>(env, int64_t(n) + 1);
    g->own_sosind = alloc<int32_t>(env, members);
    if (g->own_sosbeg == nullptr || g->own_sosind == nullptr) return 1001;
    std::fill(g->own_sosbeg, g->own_sosbeg + n + 1, 0);
    // Counting one place to the right makes the running sum give the starts directly: three
    // columns in 1, 0 and 2 sets store 0, 1, 0, 2, which becomes 0, 1, 1, 3.
    for (int64_t t = 0; t < members; ++t)
      if (sets->members[t] >= 0 && sets->members[t] < n) ++g->own_sosbeg[sets->members[t] + 1];
    for (int32_t j = 0; j < n; ++j) g->own_sosbeg[j + 1] += g->own_sosbeg[j];
    // The starts are copied because filling advances them, while own_sosbeg must keep them for the
    // search.
    int64_t *fill = alloc<int64_t>(env, n);
    if (fill == nullptr) return 1001;
    std::copy(g->own_sosbeg, g->own_sosbeg + n, fill);
    for (int32_t s = 0; s < sets->count; ++s)
      for (int64_t t = sets->begins[s]; t < sets->begins[s + 1]; ++t)
        if (sets->members[t] >= 0 && sets->members[t] < n) g->own_sosind[fill[sets->members[t]]++] = s;
    zlvsys_free(env->allocator, &fill);
    g->colsosbeg = g->own_sosbeg;
    g->colsosind = g->own_sosind;
    *work += uint64_t(2 * members) + uint64_t(n);
  }
  // The state may have supplied set lists although the problem has no sets; clearing them keeps
  // the search from reading d->sos.
  if (sets == nullptr) {
    g->colsosbeg = nullptr;
    g->colsosind = nullptr;
  }
  // Indicator constraints link their indicator and linear-part columns
  // both ways.
  const IndicatorSet *is = d->indset;
  if (is != nullptr && is->count > 0 && is->indcol != nullptr && is->lincol != nullptr) {
    g->partbeg = alloc<int64_t>(env, int64_t(n) + 1);
    g->partner = alloc<int32_t>(env, 2 * int64_t(is->count));
    if (g->partbeg == nullptr || g->partner == nullptr) return 1001;
    std::fill(g->partbeg, g->partbeg + n + 1, 0);
    // A pair with either column out of range is dropped whole. Counting and filling use this same
    // test, so the places reserved match those used.
    auto valid = [&](int32_t k) {
      const int32_t a = is->indcol[k], b = is->lincol[k];
      return a >= 0 && a < n && b >= 0 && b < n;
    };
    for (int32_t k = 0; k < is->count; ++k) {
      if (!valid(k)) continue;
      ++g->partbeg[is->indcol[k] + 1];
      ++g->partbeg[is->lincol[k] + 1];
    }
    for (int32_t j = 0; j < n; ++j) g->partbeg[j + 1] += g->partbeg[j];
    int64_t *fill = alloc<int64_t>(env, n);
    if (fill == nullptr) return 1001;
    std::copy(g->partbeg, g->partbeg + n, fill);
    for (int32_t k = 0; k < is->count; ++k) {
      if (!valid(k)) continue;
      g->partner[fill[is->indcol[k]]++] = is->lincol[k];
      g->partner[fill[is->lincol[k]]++] = is->indcol[k];
    }
    zlvsys_free(env->allocator, &fill);
    *work += uint64_t(4) * uint64_t(is->count) + uint64_t(n);
  }
  return 0;
}

}  // namespace

int mipcomp_partition(ZLVENV *env, ZLVLP *lp, MipSearchState *state, const int32_t *fixed, int32_t *ncomp,
                      int32_t *largest, int32_t *labels, int32_t *colcounts, int32_t *rowcounts) {
  *ncomp = 0;
  *largest = -1;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  colcounts[0] = 0;
  rowcounts[0] = 0;
  std::fill(labels, labels + int64_t(n) + m, -1);
  // The products of a quadratic objective link their two columns; a
  // diagonal Q links none.
  const QMatrix *q = ouris_has_qpdata(lp) && lp->qpdata->q != nullptr && lp->qpdata->q->diagonal == 0 &&
                             lp->qpdata->q->beg != nullptr && lp->qpdata->q->cnt != nullptr &&
                             lp->qpdata->q->colcap >= n
                         ? lp->qpdata->q
                         : nullptr;
  uint64_t work = uint64_t(n) + uint64_t(m);
  Graph g;
  int st = build_graph(env, lp, state, &g, &work);
  // Room for n entries is enough, since a column is queued only at the moment its label leaves -1.
  int32_t *queue = st == 0 ? alloc<int32_t>(env, n) : nullptr;
  if (st == 0 && queue == nullptr) st = 1001;
  if (st != 0) {
    free_graph(env, &g);
    detmt_charge(env, work);
    return st;
  }
  // This must precede the search, where -1 means not yet visited: a labelled column is neither a
  // seed nor joined. Crossed bounds give a negative difference and count as fixed too.
  for (int32_t j = 0; j < n; ++j) {
    if ((fixed != nullptr && fixed[j] != 0) || g.ub[j] - g.lb[j] <= 1e-10) {
      labels[j] = 0;
      ++colcounts[0];
    }
  }
  const SosData *sets = g.colsosbeg != nullptr ? d->sos : nullptr;
  int32_t k = 0;
  // Seeds are tried in increasing order, which makes each label's seed the lowest column of its
  // component.
  for (int32_t j0 = 0; j0 < n; ++j0) {
    if (labels[j0] != -1) continue;
    const int32_t l = ++k;
    colcounts[l] = 1;
    rowcounts[l] = 0;
    labels[j0] = l;
    int32_t head = 0, tail = 0;
    queue[tail++] = j0;
    auto join = [&](int32_t c) {
      if (labels[c] != -1) return;
      labels[c] = l;
      ++colcounts[l];
      queue[tail++] = c;
    };
    while (head < tail) {
      const int32_t c = queue[head++];
      for (int64_t p = d->matbeg[c]; p < d->matbeg[c] + d->matcnt[c]; ++p) {
        const int32_t r = d->matind[p];
        // A row is expanded only when first reached, so its column list is scanned once in the
        // whole search however many of its columns are queued.
        if (labels[n + r] != -1) continue;
        labels[n + r] = l;
        ++rowcounts[l];
        for (int64_t q = g.rowbeg[r]; q < g.rowend[r]; ++q) join(g.rowind[q]);
        work += uint64_t(g.rowend[r] - g.rowbeg[r]);
      }
      work += uint64_t(std::max(d->matcnt[c], 0)) + 1;
      if (sets != nullptr) {
        for (int64_t p = g.colsosbeg[c]; p < g.colsosbeg[c + 1]; ++p) {
          const int32_t s = g.colsosind[p];
          for (int64_t t = sets->begins[s]; t < sets->begins[s + 1]; ++t) join(sets->members[t]);
          work += uint64_t(sets->begins[s + 1] - sets->begins[s]);
        }
      }
      if (q != nullptr) {
        for (int64_t p = q->beg[c]; p < q->beg[c] + q->cnt[c]; ++p)
          if (q->rowind[p] >= 0 && q->rowind[p] < n && q->val[p] != 0.0) join(q->rowind[p]);
        work += uint64_t(std::max(q->cnt[c], 0)) + 1;
      }
      if (g.partbeg != nullptr)
        for (int64_t p = g.partbeg[c]; p < g.partbeg[c + 1]; ++p) join(g.partner[p]);
    }
  }
  *ncomp = k;
  // The strict comparison keeps the lower label on a tie: column counts 4, 6, 6 for labels 1 to 3
  // give label 2.
  if (k >= 2) {
    int32_t best = 1;
    for (int32_t t = 2; t <= k; ++t)
      if (colcounts[t] > colcounts[best]) best = t;
    *largest = best;
  }
  zlvsys_free(env->allocator, &queue);
  free_graph(env, &g);
  detmt_charge(env, work);
  return 0;
}

// Needs room for k + 2 entries in begins. Counts 1, 2, 1 for labels 0 to 2 give begins 0, 1, 3, 4,
// and the two items of label 1 land at places 1 and 2.
int mipcomp_bucket_by_component(ZLVENV *env, int32_t count, int32_t k, const int32_t *labels, const int32_t *counts,
                                int32_t *begins, int32_t *items) {
  int64_t at = 0;
  for (int32_t t = 0; t <= k; ++t) {
    begins[t] = int32_t(at);
    at += std::max(counts[t], 0);
  }
  begins[k + 1] = int32_t(at);
  // Positions are taken in label order from begins; a label beyond k, or a
  // bucket that would overflow, is the caller's inconsistency.
  int32_t *next = alloc<int32_t>(env, int64_t(k) + 1);
  if (next == nullptr) return 1001;
  std::copy(begins, begins + k + 1, next);
  int st = 0;
  for (int32_t i = 0; i < count && st == 0; ++i) {
    const int32_t t = labels[i];
    if (t < 0) continue;
    // The test on t comes first, as it guards the reads of next and begins. A cursor that has
    // reached the next label's start means the bucket is full.
    if (t > k || next[t] >= begins[t + 1]) {
      st = 1003;
      break;
    }
    items[next[t]++] = i;
  }
  zlvsys_free(env->allocator, &next);
  detmt_charge(env, uint64_t(count) + uint64_t(k));
  return st;
}
