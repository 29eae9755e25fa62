// Linked-pair candidates of the MIP presolve: a binary selector z and two
// other non-binary columns x_a and x_b, each tied to z by a row of exactly
// two entries (x_a with z, x_b with z: switched on and off by the
// selector), and the model rows other than these that hold both x_a and
// x_b.
#include "zelvo/mipstruct/mippreso_linked.h"

#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/model/load.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/socppre.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Link columns looked at per selector and candidates kept per problem: the
// pairs of one selector grow quadratically with its links.
constexpr int32_t kLinksPerSelector = 64;
constexpr int32_t kMaxCandidates = 10000;
constexpr int64_t kMaxRows = 1000000;
// Column entries scanned by the pairing, beyond the first pass, at most
// this many times the matrix's entries (plus a floor).
constexpr uint64_t kWorkPerEntry = 20;
constexpr uint64_t kWorkFloor = 1000000;

struct Link {
  int32_t x;
  int32_t row;
};

bool is_binary(const LpData *d, int32_t j) {
  const char t = d->ctype[j];
  return t == 'B' || (t == 'I' && d->lb[j] >= 0.0 && d->ub[j] <= 1.0);
}

// Continuous or general-integer columns may be linked; semi-continuous
// and semi-integer ones are not.
bool is_linkable(const LpData *d, int32_t j) {
  const char t = d->ctype[j];
  return (t == 'C' || t == 'I') && !is_binary(d, j);
}

}  // namespace

int mippreso_find_linked_pairs(ZLVENV *env, ZLVLP *lp, LinkedPairList **list_out, int64_t *total_rows) {
  if (list_out != nullptr) *list_out = nullptr;
  if (total_rows != nullptr) *total_rows = 0;
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || list_out == nullptr) return 0;
  const LpData *d = lp->lpdata;
  if (d->ctype == nullptr || d->rows <= 0 || d->cols <= 0) return 0;
  if ((d->sos != nullptr && d->sos->count > 0) || (d->indset != nullptr && d->indset->count > 0)) return 0;
  if (socppre_has_qobj(lp) || socpqry_numqconstrs(env, lp) > 0) return 0;
  const int32_t m = d->rows, n = d->cols;
  uint64_t work = 0;
  std::vector<LinkedPairCandidate> found;
  std::vector<std::vector<int32_t>> found_rows;
  int64_t total = 0;
  try {
    // The two entries of every two-entry row.
    std::vector<int32_t> count(size_t(m), 0), first(size_t(m), -1), second(size_t(m), -1);
    for (int32_t j = 0; j < n; ++j) {
      for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
        const int32_t r = d->matind[p];
        if (r < 0 || r >= m || d->matval[p] == 0.0) continue;
        if (++count[size_t(r)] == 1) first[size_t(r)] = j;
        else if (count[size_t(r)] == 2) second[size_t(r)] = j;
      }
      work += uint64_t(d->matcnt[j]);
    }
    // Per selector its links, in row order, one per linked column.
    std::vector<int64_t> start(size_t(n) + 1, 0);
    std::vector<int32_t> sel(size_t(m), -1), lin(size_t(m), -1);
    for (int32_t r = 0; r < m; ++r) {
      if (count[size_t(r)] != 2) continue;
      const int32_t a = first[size_t(r)], b = second[size_t(r)];
      if (is_binary(d, a) && is_linkable(d, b)) sel[size_t(r)] = a, lin[size_t(r)] = b;
      else if (is_binary(d, b) && is_linkable(d, a)) sel[size_t(r)] = b, lin[size_t(r)] = a;
      if (sel[size_t(r)] >= 0) ++start[size_t(sel[size_t(r)]) + 1];
    }
    for (int32_t j = 0; j < n; ++j) start[size_t(j) + 1] += start[size_t(j)];
    std::vector<Link> links(static_cast<size_t>(start[size_t(n)]));
    std::vector<int64_t> fill(start.begin(), start.end() - 1);
    for (int32_t r = 0; r < m; ++r)
      if (sel[size_t(r)] >= 0) links[size_t(fill[size_t(sel[size_t(r)])]++)] = Link{lin[size_t(r)], r};
    work += uint64_t(m);

    const uint64_t budget = work + kWorkPerEntry * work + kWorkFloor;
    std::vector<int32_t> mark(size_t(m), -1), seen(size_t(n), -1);
    std::vector<Link> own;
    std::vector<int32_t> rows;
    int32_t stamp = 0;
    for (int32_t z = 0; z < n && int32_t(found.size()) < kMaxCandidates && total < kMaxRows && work < budget; ++z) {
      if (start[size_t(z) + 1] - start[size_t(z)] < 2) continue;
      own.clear();
      for (int64_t q = start[size_t(z)]; q < start[size_t(z) + 1] && int32_t(own.size()) < kLinksPerSelector; ++q) {
        const Link &l = links[size_t(q)];
        if (seen[size_t(l.x)] == z) continue;
        seen[size_t(l.x)] = z;
        own.push_back(l);
      }
      for (size_t i = 0; i < own.size(); ++i) {
        const int32_t xa = own[i].x;
        ++stamp;  // one per link: at most the row count
        for (int64_t p = d->matbeg[xa]; p < d->matbeg[xa] + d->matcnt[xa]; ++p)
          if (d->matind[p] >= 0 && d->matind[p] < m && d->matval[p] != 0.0) mark[size_t(d->matind[p])] = stamp;
        work += uint64_t(d->matcnt[xa]);
        for (size_t k = i + 1; k < own.size(); ++k) {
          if (int32_t(found.size()) >= kMaxCandidates || total >= kMaxRows || work >= budget) break;
          const int32_t xb = own[k].x;
          rows.clear();
          for (int64_t p = d->matbeg[xb]; p < d->matbeg[xb] + d->matcnt[xb]; ++p) {
            const int32_t r = d->matind[p];
            if (r < 0 || r >= m || d->matval[p] == 0.0 || mark[size_t(r)] != stamp) continue;
            if (r == own[i].row || r == own[k].row) continue;
            rows.push_back(r);
          }
          work += uint64_t(d->matcnt[xb]);
          if (rows.empty()) continue;
          found.push_back(LinkedPairCandidate{xa, xb, own[i].row, own[k].row, z, int32_t(rows.size()), nullptr});
          found_rows.push_back(rows);
          total += int64_t(rows.size());
        }
      }
    }
  } catch (const std::bad_alloc &) {
    detmt_charge(env, work);
    return 1001;
  }
  detmt_charge(env, work);
  if (found.empty()) return 0;

  Allocator *al = env->allocator;
  auto *list = static_cast<LinkedPairList *>(zlvsys_calloc(al, 1, sizeof(LinkedPairList)));
  if (list == nullptr) return 1001;
  list->items = static_cast<LinkedPairCandidate *>(zlvsys_calloc(al, found.size(), sizeof(LinkedPairCandidate)));
  if (list->items == nullptr) {
    mippreso_free_linked_pairs(env, &list);
    return 1001;
  }
  for (size_t k = 0; k < found.size(); ++k) {
    LinkedPairCandidate c = found[k];
    c.rows = static_cast<int32_t *>(zlvsys_malloc(al, sizeof(int32_t) * found_rows[k].size()));
    if (c.rows == nullptr) {
      mippreso_free_linked_pairs(env, &list);
      return 1001;
    }
    for (size_t q = 0; q < found_rows[k].size(); ++q) c.rows[q] = found_rows[k][q];
    list->items[k] = c;
    ++list->count;
  }
  *list_out = list;
  if (total_rows != nullptr) *total_rows = total;
  return 0;
}

void mippreso_free_linked_pairs(ZLVENV *env, LinkedPairList **list) {
  if (list == nullptr || *list == nullptr) return;
  LinkedPairList *l = *list;
  for (int32_t k = 0; k < l->count && l->items != nullptr; ++k) zlvsys_free(env->allocator, &l->items[k].rows);
  zlvsys_free(env->allocator, &l->items);
  zlvsys_free(env->allocator, list);
}
