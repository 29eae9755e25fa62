// Precedence rows handed over by the MIP presolve: of several rows stating
// the same precedence x_u <= x_v one stays; then the matrix copies are
// rebuilt from the rows.
#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

struct Precedence {
  int32_t u;    // forcing column
  int32_t v;    // forced column
  int32_t row;
};

// Row i as a precedence x_u <= x_v: two live entries a x_u - b x_v in
// less-or-equal form (a 'G' row negated), right-hand side 0, a <= b, and
// both columns binary or a = b. False for any other row.
bool precedence_of(const PresolveState *ps, int32_t i, Precedence *p) {
  if (ps->row_count[i] <= 0 || (ps->sense[i] != 'L' && ps->sense[i] != 'G') ||
      std::fabs(ps->rhs[i]) > 1e-13)
    return false;
  const double f = ps->sense[i] == 'G' ? -1.0 : 1.0;
  int32_t live = 0, u = -1, v = -1;
  double a = 0, b = 0;
  for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
    const int32_t c = ps->row_colidx[k];
    if (c < 0 || c >= ps->ncols || ps->col_count0[c] <= 0) continue;
    if (++live > 2) return false;
    const double x = f * ps->row_value[k];
    if (x > 1e-10 && u < 0) {
      u = c;
      a = x;
    } else if (x < -1e-10 && v < 0) {
      v = c;
      b = -x;
    }
  }
  const auto binary = [&](int32_t j) { return ps->ctype != nullptr && ps->ctype[j] == 'B'; };
  if (live != 2 || u < 0 || v < 0 || u == v || a > b + 1e-13 ||
      !((binary(u) && binary(v)) || std::fabs(a - b) <= 1e-13))
    return false;
  *p = Precedence{u, v, i};
  return true;
}

}  // namespace

int presolve_precedence_rowpass(ZLVENV *env, PresolveState *ps, const int32_t *rows, int32_t count) {
  if (env == nullptr || ps == nullptr || rows == nullptr || count <= 0) return 0;
  Allocator *al = env->allocator;
  Precedence *list = prework::alloc_n<Precedence>(al, count);
  if (list == nullptr) return 1001;
  int32_t n = 0;
  uint64_t work = 0;
  for (int32_t t = 0; t < count; ++t) {
    const int32_t i = rows[t];
    if (i < 0 || i >= ps->nrows) continue;  // rows dropped before the hand-off
    work += uint64_t(ps->row_end[i] - ps->row_start[i]) + 1;
    if (precedence_of(ps, i, &list[n])) ++n;
  }
  std::sort(list, list + n, [](const Precedence &x, const Precedence &y) {
    if (x.u != y.u) return x.u < y.u;
    if (x.v != y.v) return x.v < y.v;
    return x.row < y.row;
  });
  work += uint64_t(n) * 8;
  int status = 0;
  int32_t dropped = 0;
  for (int32_t t = 1; t < n && status == 0; ++t) {
    if (list[t].u != list[t - 1].u || list[t].v != list[t - 1].v) continue;
    status = presolve_drop_vector(env, ps, ps->row_start, ps->row_end, ps->row_colidx, ps->row_count,
                                  ps->col_count0, list[t].row, 0, 1);
    ++dropped;
  }
  zlvsys_free(al, &list);
  detclock_charge(prework::clock_of(env), work);
  if (status == 0) status = preutil_compact_rows(env, ps);
  return status;
}
