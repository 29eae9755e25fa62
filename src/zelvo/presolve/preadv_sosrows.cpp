// Type-1 sets of binaries as rows: on a presolved MIP, every type-1 set
// whose members are all binary says no more than "the members sum to at
// most 1"; that row replaces the set, which the search then treats like
// any other packing row (cuts, cliques, propagation).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preadv_link.h"
#include "zelvo/presolve/preind_link.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"

int preadv_binary_sos1_rows(ZLVENV *env, ZLVLP *q, ZLVLP *m, int32_t *converted) {
  if (converted != nullptr) *converted = 0;
  if (env == nullptr || m == nullptr || m->lpdata == nullptr) return 1004;
  DetClock *clock = detmt_env_clock(env);
  if (!preadv_has_binary_sos1(m, clock)) return 0;
  // Bit 56 of the second reduction mask switches the step off.
  const bool benders = q != nullptr && preind_link->zlvbenders_get_partition(q) != 0;
  uint64_t masks[2] = {uint64_t(zlvparams_long_or(env, benders ? 1505 : 2189, 0)),
                       uint64_t(zlvparams_long_or(env, benders ? 1506 : 2200, 0))};
  if (benders) preutil_mask_basic_mip_reductions(masks);
  if ((masks[0] >> 56) & 1) return 0;
  const LpData *d = m->lpdata;
  const SosData *sos = d->sos;
  const int32_t n = d->cols, count = sos->count;
  std::vector<int32_t> marks(size_t(count), 0), renumber(size_t(count), -1), ind;
  std::vector<int64_t> beg;
  std::vector<char> seen(size_t(n > 0 ? n : 1), 0);
  uint64_t work = 0;
  for (int32_t k = 0; k < count; ++k) {
    if (sos->types[k] != '1') continue;
    const int64_t b = sos->begins[k], e = sos->begins[k + 1];
    bool binary = true, repeated = false;
    for (int64_t p = b; p < e && binary; ++p) {
      const int32_t j = sos->members[p];
      binary = j >= 0 && j < n && d->ctype != nullptr && d->ctype[j] == 'B';
      if (binary) repeated = repeated || seen[size_t(j)] != 0, seen[size_t(j)] = 1;
    }
    for (int64_t p = b; p < e; ++p) {
      const int32_t j = sos->members[p];
      if (j >= 0 && j < n) seen[size_t(j)] = 0;
    }
    work += uint64_t(2 * (e - b) + 1);
    // A member named twice would get coefficient 2, which the set does not
    // ask for: such a set stays a set.
    if (!binary || repeated) continue;
    marks[size_t(k)] = 1;
    if (e == b) continue;  // an empty set asks for nothing
    beg.push_back(int64_t(ind.size()));
    for (int64_t p = b; p < e; ++p) ind.push_back(sos->members[p]);
  }
  detclock_charge(clock, work);
  int32_t kept = 0, gone = 0;
  for (int32_t k = 0; k < count; ++k) {
    if (marks[size_t(k)] != 0) ++gone;
    else renumber[size_t(k)] = kept++;
  }
  if (gone == 0) return 0;
  const int32_t rows = int32_t(beg.size());
  int s = 0;
  if (rows > 0) {
    const std::vector<double> rhs(size_t(rows), 1.0), val(ind.size(), 1.0);
    const std::vector<char> sense(size_t(rows), 'L');
    s = uchange_addrows(env, m, 0, rows, int64_t(ind.size()), rhs.data(), sense.data(), beg.data(), ind.data(),
                        val.data(), nullptr, nullptr);
  }
  if (s == 0) s = preadv_link->mipload_delsetsos(env, m, marks.data());
  if (s == 0) s = cache_sync_lp(env, m);
  if (s != 0) return s;
  // The original's sets follow their sets in the presolved problem.
  PresolveState *ps = q != nullptr ? q->presolve : nullptr;
  if (ps != nullptr && ps->presolved == m && ps->sos_map != nullptr)
    for (int32_t t = 0; t < ps->num_sos; ++t) {
      const int32_t c = ps->sos_map[t];
      ps->sos_map[t] = c >= 0 && c < count ? renumber[size_t(c)] : -1;
    }
  if (converted != nullptr) *converted = gone;
  return 0;
}
