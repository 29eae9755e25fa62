// Test check of a problem's row-wise copy of the nonbasic columns: while
// the copy is valid it must hold exactly what a fresh build would, every
// nonbasic structural or slack column not marked fixed, negated at its
// upper bound. Artificial columns are left out of the comparison (once
// nonbasic they never come back).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/model/load.h"
#include "zelvo/simplex/price.h"

namespace zelvo_test {

// Empty when the copy is absent, not a valid nonbasic copy, or matches;
// else the first difference.
inline std::string rowcopy_mismatch(const ZLVLP *lp) {
  const RowwiseMatrix *c = lp->rowwise;
  if (c == nullptr || !c->valid || c->kind != 0) return "";
  const LpData *d = lp->lpdata;
  if (c->rows != d->rows) return "copy of " + std::to_string(c->rows) + " rows, LP of " + std::to_string(d->rows);
  const int32_t *stat = lp->solution != nullptr ? lp->solution->icol : nullptr;
  const int32_t *mark = lp->simplex != nullptr ? lp->simplex->icol : nullptr;
  std::vector<std::map<int32_t, double>> want(size_t(d->rows));
  for (int32_t j = 0; j < d->icols; ++j) {
    const int32_t s = stat != nullptr ? stat[j] : 0;
    if (s == 1 || (j < d->wcols && mark != nullptr && mark[j] == kPriceMarkExcluded)) continue;
    if (j < d->wcols) {
      for (int64_t k = d->matbeg[j]; k < d->matend[j]; ++k)
        want[size_t(d->matind[k])][j] = s == 2 ? -d->matval[k] : d->matval[k];
    } else {
      want[size_t(d->slack_rows[j - d->wcols])][j] = d->slack_coef[j - d->wcols];
    }
  }
  for (int32_t r = 0; r < d->rows; ++r) {
    std::map<int32_t, double> have;
    for (int64_t p = c->row_start[r]; p < c->row_end[r]; ++p)
      if (c->col[p] < d->icols) have[c->col[p]] = c->val[p];
    if (have == want[size_t(r)]) continue;
    for (const auto &[j, v] : want[size_t(r)]) {
      const auto at = have.find(j);
      if (at == have.end() || at->second != v)
        return "row " + std::to_string(r) + ": column " + std::to_string(j) +
               (at == have.end() ? " missing" : " with the wrong sign") + " (status " +
               std::to_string(stat != nullptr ? stat[j] : 0) + ")";
    }
    for (const auto &[j, v] : have)
      if (want[size_t(r)].count(j) == 0)
        return "row " + std::to_string(r) + ": column " + std::to_string(j) + " held (status " +
               std::to_string(stat != nullptr ? stat[j] : 0) + ", mark " +
               std::to_string(mark != nullptr && j < d->icols ? mark[j] : 0) + ")";
  }
  return "";
}

}  // namespace zelvo_test
