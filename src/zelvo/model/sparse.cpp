/*
 * Gives out working columns as pointer views and sums weighted columns into one sparse vector. The
 * sum fetches its columns through the same view, so structural and slack columns share one inner
 * loop. Result indices and values fill in parallel, in the order in which rows are first met.
 */
#include "zelvo/model/sparse.h"

#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"

namespace {

uint64_t u(int64_t x) { return x > 0 ? static_cast<uint64_t>(x) : 0; }

}  // namespace

void sparse_get_column(ZLVLP *lp, int32_t j, SparseVec *view) {
  const LpData *d = lp->lpdata;
  int32_t n = d->wcols;
  if (j < 0) {
    view->count = 0;
    view->indices = nullptr;
    view->values = nullptr;
  } else if (j < n) {
    int64_t b = d->matbeg[j];
    view->count = static_cast<int32_t>(d->matend[j] - b);
    view->indices = d->matind + b;
    view->values = d->matval + b;
  } else {
    view->count = 1;
    view->indices = d->slack_rows + (j - n);
    view->values = d->slack_coef + (j - n);
  }
}

void sparse_columns_combine(ZLVLP *lp, SparseVec *result, const SparseVec *input,
                            int32_t *marker, DetClock *clock) {
  const int32_t n = lp->lpdata->wcols;
  int32_t c = 0;
  uint64_t visited = 0;
  for (int32_t k = 0; k < input->count; ++k) {
    int32_t j = input->indices[k];
    double h = input->values[k];
    SparseVec col;
    sparse_get_column(lp, j, &col);
    if (j < n) visited += u(col.count);
    for (int32_t e = 0; e < col.count; ++e) {
      int32_t r = col.indices[e];
      double a = col.values[e];
      // marker[r] is the row's result position plus one, so zero can mean "not seen yet": the
      // first row stored goes to position 0 and gets marker 1.
      if (marker[r] != 0) {
        result->values[marker[r] - 1] -= a * h;
      } else {
        result->indices[c] = r;
        result->values[c] = -(a * h);
        ++c;
        marker[r] = c;
      }
    }
  }
  result->count = c;
  for (int32_t k = 0; k < c; ++k) marker[result->indices[k]] = 0;
  if (input->count > 0) detclock_charge(clock, 4 * visited + 2 * u(c) + 4 * u(input->count));
}
