// Logarithmic reformulation of special ordered sets: a set of n kept
// members gets K code binaries (the binary position for type 1, the Gray
// code of the segment for type 2) and four big-M rows per bit that allow
// only the members the code selects to be nonzero. The set then leaves the
// state; the record maps an original point onto the code binaries.
#include <algorithm>
#include <cmath>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mipstruct/mippreso_pass.h"
#include "zelvo/mipstruct/mipprereform.h"
#include "zelvo/presolve/preind_link.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using prework::alloc_n;
using prework::clock_of;

// Bits that the build clears in col_lock for the members of a converted set;
// mippreso_flag_sos_columns runs over col_lock again after the sets are compacted.
constexpr int32_t kSosFlags = 0xe00;
// With at most 32768 members a type 2 set has at most 32767 segments, so K stays within the 15
// bits that the Gray code is specified for.
constexpr int32_t kMaxType2 = 32768;

// A null ctype means that the model has no integer columns. The scan uses the answer to choose
// between feas_tol and int_tol.
bool continuous(const PresolveState *ps, int32_t j) {
  return ps->ctype == nullptr || ps->ctype[j] == 'C' || ps->ctype[j] == 'c';
}

// Smallest K with 2^K >= count, but at least 1, so that a set gets a code column even for count 1.
// For example, 5 gives 3 and 4 gives 2.
int32_t bits_for(int64_t count) {
  int32_t K = 0;
  while ((int64_t(1) << K) < count) ++K;
  return K < 1 ? 1 : K;
}

// Type 1 codes the n positions, type 2 the n - 1 segments between neighbours. With n = 5 that is 3
// bits for type 1 and 2 bits for type 2.
int32_t code_bits(char type, int32_t n) { return type == '1' ? bits_for(n) : bits_for(int64_t(n) - 1); }

// One remembered set.
struct Planned {
  // Index into the set arrays; it holds through the build loop because the sets are compacted
  // after that loop.
  int32_t set;
  int32_t K;
};

// Pair bounds of a type 2 set tightened from a row over exactly its
// present members, all with coefficient +1 or all -1.
void tighten_pairs(const PresolveState *ps, int32_t m0, const int32_t *members, const double *lb,
                   const double *ub, int32_t n, int32_t *mark, double *pair_min, double *pair_max,
                   uint64_t *work) {
  // L and U bound the sum of whatever members lie outside the pair: including the pair's own
  // bounds, clipped at 0, can only loosen them.
  int32_t present = 0, pick = -1;
  double L = 0, U = 0;
  for (int32_t t = 0; t < n; ++t) {
    const int32_t j = members[t];
    L += std::fmin(lb[t], 0.0);
    U += std::fmax(ub[t], 0.0);
    if (ps->col_count0[j] <= 0) continue;
    mark[j] = 1;
    ++present;
    // A matching row must contain every present member, so searching the shortest column finds it
    // with the least work.
    if (pick < 0 || ps->col_count0[j] < ps->col_count0[pick]) pick = j;
  }
  if (pick >= 0) {
    for (int64_t k = ps->col_start[pick]; k < ps->col_end[pick]; ++k) {
      const int32_t i = ps->col_rowidx[k];
      // Rows from m0 on were appended by this reformulation and are passed over; a differing entry
      // count rules a row out before its entries are read.
      if (i >= m0 || ps->row_count[i] != present) continue;
      double sign = 0;
      int32_t seen = 0;
      bool ok = true;
      for (int64_t p = ps->row_start[i]; p < ps->row_end[i] && ok; ++p) {
        const int32_t c = ps->row_colidx[p];
        // Columns without a positive count are not counted in present either, so their leftover
        // entries must not spoil the match.
        if (ps->col_count0[c] <= 0) continue;
        const double a = ps->row_value[p];
        if (mark[c] != 1 || std::fabs(std::fabs(a) - 1.0) > 1e-13) ok = false;
        else if (sign == 0) sign = a > 0 ? 1 : -1;
        else if ((a > 0 ? 1 : -1) != sign) ok = false;
        ++seen;
      }
      *work += uint64_t(ps->row_end[i] - ps->row_start[i]);
      if (!ok || seen != present) continue;
      const double r = ps->rhs[i];
      const char s = ps->sense[i];
      if (sign > 0) {
        // The pair is the row sum less the other members, hence at most r - L. For x1 + x2 + x3 +
        // x4 <= 5 with bounds [0, 4], L is 0 and the pair maximum drops from 8 to 5.
        if (s == 'L' || s == 'E') *pair_max = std::fmin(*pair_max, r - L);
        if (s == 'G' || s == 'E') *pair_min = std::fmax(*pair_min, r - U);
      } else {
        // With coefficients -1 the row is read as sum(x) against -r, so the senses swap roles: a
        // 'G' row now bounds the pair from above.
        if (s == 'G' || s == 'E') *pair_max = std::fmin(*pair_max, -r - L);
        if (s == 'L' || s == 'E') *pair_min = std::fmax(*pair_min, -r - U);
      }
    }
  }
  // mark is shared by successive sets and must be back at zero before the next call.
  for (int32_t t = 0; t < n; ++t) mark[members[t]] = 0;
}

}  // namespace

// For K = 2 the codes for t = 0..3 are 2, 0, 1, 3, in bits 10, 00, 01, 11. The two halves meet at
// the same inner code and differ there in the lowest bit alone. The caller keeps t within 0..2^K -
// 1, as it is not checked.
int32_t mipprereform_gray_code(int32_t K, int32_t t) {
  if (K <= 1) return t;
  const int32_t half = int32_t(1) << (K - 1);
  return t < half ? 2 * mipprereform_gray_code(K - 1, half - 1 - t)
                  : 2 * mipprereform_gray_code(K - 1, t - half) + 1;
}

// Run twice per converted set: first without output arrays to decide and to hand out indicator
// ordinals, then with them to fetch members and bounds. Kept members must all lie on one side of 0
// and be able to take the value 0.
int32_t mipprereform_sos_scan(const PresolveState *ps, const int32_t *members, const double *weights,
                              int64_t cnt, double c, char *type, int32_t *out_members,
                              double *out_weights, double *out_lb, double *out_ub,
                              double *pair_min, double *pair_max, double d, int32_t *ind_map,
                              int32_t *ind_list, int32_t *next_ordinal) {
  int32_t n = 0;
  bool neg = false, pos = false;
  double pmax = 0, pmin = 0, prev_u = 0, prev_l = 0;
  const int32_t first_ordinal = next_ordinal != nullptr ? *next_ordinal : 0;
  // A refused set gives back the ordinals it handed out.
  const auto refuse = [&]() {
    if (next_ordinal != nullptr) {
      // Ordinals given to earlier sets lie below first_ordinal and survive. Clearing ind_map lets
      // a later set request an indicator for the same member.
      for (int32_t o = first_ordinal; o < *next_ordinal; ++o) ind_map[ind_list[o]] = -1;
      *next_ordinal = first_ordinal;
    }
    return -1;
  };
  for (int64_t k = 0; k < cnt; ++k) {
    const int32_t j = members[k];
    if (j < 0 || j >= ps->ncols) return refuse();
    double l = ps->lb[j], u = ps->ub[j];
    const double B = continuous(ps, j) ? ps->feas_tol : ps->int_tol;
    if (ps->col_count0[j] < 0) {
      // A removed member counts only when it is settled at 0.
      if (std::fabs(l) > 1e-10 || std::fabs(u) > 1e-10) return refuse();
      // A type 1 set can lose a zero member freely. In type 2 it must keep its place, or its two
      // neighbours would become adjacent and be allowed nonzero together.
      if (*type == '1') continue;
      l = u = 0.0;
    } else {
      if (*type == '1' && std::fabs(l) <= 1e-10 && std::fabs(u) <= 1e-10) continue;
      // A member whose bounds exclude 0 by more than the tolerance cannot be switched off by the
      // code rows.
      if (l > B || u < -B) return refuse();
      const double size = std::fmax(std::fabs(l), std::fabs(u));
      // Tested before the size, so a member that already received an indicator from another set is
      // taken as [0, 1] here too, even if its own bounds would fit c.
      if (ind_map != nullptr && ind_map[j] >= 0) {
        l = 0.0;  // the member's indicator binary stands in the rows
        u = 1.0;
      } else if (size <= c) {
      } else if (size <= d && d > 0 && next_ordinal != nullptr) {
        ind_map[j] = *next_ordinal;
        ind_list[(*next_ordinal)++] = j;
        l = 0.0;
        u = 1.0;
      } else {
        return refuse();
      }
    }
    if (l < -1e-10) neg = true;
    if (u > 1e-10) pos = true;
    // Mixed signs refuse the set. Of the four rows per bit, the two for the unused side therefore
    // hold no members.
    if (neg && pos) return refuse();
    if (n == 0) {
      pmax = std::fmax(0.0, u);
      pmin = std::fmin(0.0, l);
    } else {
      // Largest sum of two consecutive kept members. Upper bounds 3, 5, 2 give max(3, 8, 7) = 8;
      // pmin does the same for the lower bounds.
      pmax = std::fmax(pmax, prev_u + u);
      pmin = std::fmin(pmin, prev_l + l);
    }
    prev_u = u;
    prev_l = l;
    if (out_members != nullptr) {
      out_members[n] = j;
      // Without weights the position 1, 2, 3, ... serves as the weight.
      out_weights[n] = weights != nullptr ? weights[k] : double(n + 1);
      out_lb[n] = l;
      out_ub[n] = u;
    }
    ++n;
  }
  if (*type == '2' && n == 3) {
    // At most two adjacent of three nonzero: the first and the last never
    // together, the middle one free.
    *type = '1';
    // pmin and pmax still reflect the three members, which does no harm because the type 1 rows do
    // not read the cap.
    if (out_members != nullptr) {
      out_members[1] = out_members[2];
      out_weights[1] = out_weights[2];
      out_lb[1] = out_lb[2];
      out_ub[1] = out_ub[2];
    }
    n = 2;
  }
  if (pair_min != nullptr) *pair_min = pmin;
  if (pair_max != nullptr) *pair_max = pmax;
  const int32_t number = *type == '1' ? 1 : 2;
  // A set with no more members than its type number restricts nothing. A type 2 set of three has
  // become type 1 with two by now and passes.
  if (n <= number || (*type == '2' && n > kMaxType2)) return refuse();
  return n;
}

// The row makes its members 0 when the code bit differs from v and limits their sum to M when it
// agrees. Members in neither row of a bit stay free under it.
double mipprereform_sos_bit_row(int32_t n, const int32_t *members, char type, const double *bound,
                                int32_t a, double cap, int32_t K, int32_t code_col, int32_t i, int32_t v,
                                int32_t *cols, double *vals, int32_t *len, double *rhs) {
  double first = 0, second = 0;
  int32_t k = 0;
  const auto bit = [&](int32_t code) { return (code >> i) & 1; };
  for (int32_t j = 0; j < n; ++j) {
    const double e = a * bound[j];
    // A member that cannot move away from 0 on this side needs no limit, which also keeps removed
    // members fixed at 0 out of the rows.
    if (!(e > 1e-10)) continue;
    bool enter;
    if (type == '1') {
      // Position 2 of three members has code 10: it enters the v = 0 row of bit 0 and the v = 1
      // row of bit 1, so other codes force it to 0.
      enter = bit(j) == v;
    } else if (j == 0) {
      // The first member touches segment 0 alone, so one code decides.
      enter = bit(mipprereform_gray_code(K, 0)) == v;
    } else if (j == n - 1 && int64_t(n) - 1 == (int64_t(1) << K)) {
      // With n = 5 and K = 2 all four codes are taken, and segment n - 1 has no code to ask for.
      // With n = 4 the last member falls through to the general case, where the spare code 3
      // simply admits it.
      enter = bit(mipprereform_gray_code(K, n - 2)) == v;
    } else {
      // An inner member must stay free in both of its segments, so it enters only where their bits
      // agree. For K = 2, member 1 has codes 10 and 00 and enters just the v = 0 row of bit 0.
      enter = bit(mipprereform_gray_code(K, j - 1)) == v && bit(mipprereform_gray_code(K, j)) == v;
    }
    if (!enter) continue;
    cols[k] = members[j];
    vals[k++] = double(a);
    if (e > first) {
      second = first;
      first = e;
    } else if (e > second) {
      second = e;
    }
  }
  // Type 1 allows one nonzero, so the largest bound is enough; type 2 allows two neighbours. Two
  // entering members of size 4 with a pair cap of 5 give min(5, 8) = 5, a tighter row than 8.
  double M = type == '1' ? first : std::fmin(cap, first + second);
  // A row without members becomes -z <= 0 or z <= 1, which any binary satisfies.
  if (k == 0) M = 1.0;
  cols[k] = code_col;
  // For v = 1 the bit at 0 leaves sum <= 0 and at 1 leaves sum <= M; for v = 0 the roles are
  // swapped through the right-hand side M.
  vals[k++] = v == 1 ? -M : M;
  *rhs = v == 1 ? 0.0 : M;
  // Entries in column order.
  for (int32_t p = 1; p < k; ++p) {
    const int32_t c = cols[p];
    const double x = vals[p];
    int32_t q = p;
    for (; q > 0 && cols[q - 1] > c; --q) {
      cols[q] = cols[q - 1];
      vals[q] = vals[q - 1];
    }
    cols[q] = c;
    vals[q] = x;
  }
  *len = k;
  return M;
}

// Reads the layout written by mipprereform_sos_build. An empty record is skipped with 0, while
// sizes that do not fit its count give 1200 before x is touched.
int mipprereform_sos_crush(ZLVENV *env, const AuxReductionRecord *r, double *x, int32_t ncols) {
  (void)env;
  if (r == nullptr || r->indices == nullptr || r->values == nullptr || r->count < 1) return 0;
  const int32_t n = int32_t(r->values[1]);
  const int32_t K = int32_t(r->values[3]);
  const char type = r->values[0] == 2.0 ? '2' : '1';
  if (n < 1 || K < 1 || 1 + int64_t(n) + K > r->count) return 1200;
  const int32_t slots = int32_t(r->values[2]);
  // The indicator part is either absent or has one slot per member, with -1 for members without an
  // indicator.
  if (slots != 0 && (slots != n || 1 + 2 * int64_t(n) + K > r->count)) return 1200;
  const int32_t *members = r->indices + 1;
  const int32_t *codes = r->indices + 1 + n;
  const int32_t *inds = slots > 0 ? r->indices + 1 + n + K : nullptr;
  const auto nonzero = [&](int32_t t) {
    const int32_t j = members[t];
    return j >= 0 && j < ncols && std::fabs(x[j]) > 1e-10;
  };
  const auto set_ind = [&](int32_t t, double v) {
    if (inds != nullptr && inds[t] >= 0 && inds[t] < ncols) x[inds[t]] = v;
  };
  // Clearing first lets the steps below set just the indicators of the nonzero members.
  for (int32_t t = 0; t < slots; ++t) set_ind(t, 0.0);
  int32_t p = -1;
  for (int32_t t = 0; t < n && p < 0; ++t)
    if (nonzero(t)) p = t;
  if (p >= 0) {
    set_ind(p, 1.0);
    // In type 2 the right neighbour may be nonzero as well, and its indicator at 0 would force it
    // to 0.
    if (type == '2' && p + 1 < n && nonzero(p + 1)) set_ind(p + 1, 1.0);
  }
  int32_t code = 0;
  if (p >= 0) {
    // Segment p covers members p and p + 1; the last member has no segment of its own and uses p -
    // 1. With K = 2 and members 2 and 3 nonzero, p = 2 gives code 1, so the binaries become 1, 0.
    // An all-zero set takes code 0.
    if (type == '1') code = p;
    else code = mipprereform_gray_code(K, p == n - 1 ? p - 1 : p);
  }
  for (int32_t i = 0; i < K; ++i) {
    const int32_t z = codes[i];
    if (z >= 0 && z < ncols) x[z] = double((code >> i) & 1);
  }
  return 0;
}

// One remembered set after its output scan: its members' flags cleared and
// queued, its record pushed, the pair bounds of a type 2 set without
// indicators tightened from the rows, and four rows per code bit appended
// at the running counters.
int mipprereform_sos_build(ZLVENV *env, PresolveState *ps, SosBuildCounters *run, int32_t *mem, const double *lbs,
                           double pmax, double pmin, const double *ubs, char type, int32_t n, int32_t K,
                           int32_t *cols, double *vals, const int32_t *ind_map, int32_t *mark, int32_t m0) {
  DetClock *clock = clock_of(env);
  bool with_ind = false;
  for (int32_t q = 0; q < n; ++q) {
    presolve_mark_changed(ps, mem[q], 1, 0, clock);
    ps->col_lock[mem[q]] &= ~kSosFlags;
    with_ind = with_ind || ind_map[mem[q]] >= 0;
  }
  // The code columns of a set are consecutive, so bit i is column first_code + i.
  const int32_t first_code = run->next_col;
  run->next_col += K;
  // The record: [-9, members, code binaries, and with indicators the n
  // indicator columns (-1 none)], values [type, n, indicator slots, K].
  const int32_t len = 1 + n + K + (with_ind ? n : 0);
  AuxReductionRecord *r = nullptr;
  // At least four slots are requested because values holds four header numbers.
  const int status = preutil_link_aux_reduction(env, ps, std::max(len, 4), &r);
  if (status != 0) return status;
  r->column = first_code;
  r->count = len;
  r->value = 0.0;
  r->indices[0] = -9;
  // Must be stored before mem is overwritten with indicator columns below, since the crush reads
  // the original member values.
  for (int32_t q = 0; q < n; ++q) r->indices[1 + q] = mem[q];
  for (int32_t q = 0; q < K; ++q) r->indices[1 + n + q] = first_code + q;
  if (with_ind)
    for (int32_t q = 0; q < n; ++q) r->indices[1 + n + K + q] = ind_map[mem[q]];
  for (int32_t q = 0; q < std::max(len, 4); ++q) r->values[q] = 0.0;
  r->values[0] = type == '2' ? 2.0 : 1.0;
  r->values[1] = double(n);
  r->values[2] = with_ind ? double(n) : 0.0;
  r->values[3] = double(K);
  // Needs mem to hold the original columns, because it matches them against existing rows. With
  // indicators the bounds refer to binaries instead, so those rows would say nothing about the
  // pair.
  if (type == '2' && !with_ind) tighten_pairs(ps, m0, mem, lbs, ubs, n, mark, &pmin, &pmax, &run->work);
  // From here on a member with an indicator is its indicator column.
  for (int32_t q = 0; q < n; ++q)
    if (ind_map[mem[q]] >= 0) mem[q] = ind_map[mem[q]];
  for (int32_t i = 0; i < K; ++i) {
    const int32_t z = first_code + i;
    for (int32_t side = 0; side < 4; ++side) {
      // Sides 0 to 3 are upper v = 1, upper v = 0, lower v = 1 and lower v = 0. The lower side
      // works on negated values, hence the cap -pmin.
      const int32_t a = side < 2 ? 1 : -1, v = side % 2 == 0 ? 1 : 0;
      int32_t k = 0;
      double rhs = 0;
      mipprereform_sos_bit_row(n, mem, type, a > 0 ? ubs : lbs, a, a > 0 ? pmax : -pmin, K, z, i, v, cols,
                               vals, &k, &rhs);
      const int32_t row = run->next_row++;
      ps->row_start[row] = run->free_at;
      for (int32_t q = 0; q < k; ++q) {
        ps->row_colidx[run->free_at] = cols[q];
        ps->row_value[run->free_at++] = vals[q];
        // The entries are appended row-wise; the column counts are raised along with them,
        // including the one of the code column.
        ++ps->col_count0[cols[q]];
      }
      ps->row_end[row] = run->free_at;
      ps->row_count[row] = k;
      ps->rhs[row] = rhs;
      ps->sense[row] = 'L';
      run->work += uint64_t(n) + uint64_t(k);
    }
  }
  return 0;
}

// A counting pass chooses the sets and sizes, the storage grows once, then a second pass writes
// the rows. Converted sets are dropped and the new columns and rows queued only if everything
// succeeded.
int mipprereform_sos(ZLVENV *env, PresolveState *ps, int32_t lim1, int32_t lim2, double c1,
                     double d1, double c2, double d2) {
  SosData *sos = static_cast<SosData *>(ps->sos_copy);
  if (sos == nullptr || sos->count <= 0) return 0;
  // A type 1 set needs two members and a type 2 set three before it restricts anything.
  if (lim1 <= 1 && lim2 < 3) return 0;
  c1 = std::fmax(c1, 0.0);
  c2 = std::fmax(c2, 0.0);
  if (c1 <= 0 && std::fmax(d1, 0.0) <= 0 && c2 <= 0 && std::fmax(d2, 0.0) <= 0) return 0;
  Allocator *al = env->allocator;
  DetClock *clock = clock_of(env);
  int64_t longest = 0;
  for (int32_t s = 0; s < sos->count; ++s) longest = std::max(longest, sos->begins[s + 1] - sos->begins[s]);
  Planned *plan = alloc_n<Planned>(al, sos->count);
  // Per column the ordinal (later the column) of its indicator binary, -1
  // none; per ordinal the member column.
  int32_t *ind_map = alloc_n<int32_t>(al, ps->ncols);
  // One slot per column is enough, since a column receives an ordinal only while its ind_map entry
  // is -1.
  int32_t *ind_list = alloc_n<int32_t>(al, ps->ncols);
  if (plan == nullptr || ind_map == nullptr || ind_list == nullptr) {
    zlvsys_free(al, &plan);
    zlvsys_free(al, &ind_map);
    zlvsys_free(al, &ind_list);
    return 1001;
  }
  for (int32_t j = 0; j < ps->ncols; ++j) ind_map[j] = -1;
  int32_t nind = 0;
  // Counting pass.
  int32_t planned = 0, total_K = 0;
  int64_t entries = 0;
  uint64_t work = 0;
  for (int32_t s = 0; s < sos->count; ++s) {
    // A copy, because the scan may turn '2' into '1' while the second pass must start from the
    // stored type again.
    char type = sos->types[s];
    if (type != '1' && type != '2') continue;
    const int64_t b = sos->begins[s], cnt = sos->begins[s + 1] - b;
    if (cnt > (type == '1' ? lim1 : lim2)) continue;
    const int32_t n = mipprereform_sos_scan(ps, sos->members + b, sos->weights + b, cnt,
                                            type == '1' ? c1 : c2, &type, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, type == '1' ? d1 : d2, ind_map,
                                            ind_list, &nind);
    work += 2 * uint64_t(cnt);
    if (n < 0) continue;
    const int32_t K = code_bits(type, n);
    // Keeps 4 * total_K, the number of new rows, within int32_t: at most 525000000 code bits.
    if (int64_t(total_K) + K > 2100000000 / 4) break;
    plan[planned++] = {s, K};
    total_K += K;
    // Upper bound on the entries: four rows per bit with up to n members and the code column. A
    // type 1 set of 5 members has K = 3 and reserves 4 * 3 * 6 = 72.
    entries += int64_t(4) * K * (n + 1);
  }
  detclock_charge(clock, work);
  if (planned == 0) {
    zlvsys_free(al, &plan);
    zlvsys_free(al, &ind_map);
    zlvsys_free(al, &ind_list);
    return 0;
  }
  const int32_t n0 = ps->ncols, m0 = ps->nrows;
  int64_t free_at = 0;
  // Rows need not be stored in index order, so the free slot is sought over all row ends.
  for (int32_t i = 0; i < m0; ++i) free_at = std::max(free_at, ps->row_end[i]);
  int64_t base = 0;
  if (n0 > 0) base = std::max(base, ps->col_end[n0 - 1]);
  if (m0 > 0) base = std::max(base, ps->row_end[m0 - 1]);
  // The indicator binaries first (in ordinal order), then the code binaries.
  int status = preutil_add_columns(env, ps, nind + total_K, 'B', 0.0, 0.0, 1.0);
  if (status == 0 && nind > 0) {
    std::vector<int32_t> zcols(static_cast<size_t>(nind));
    for (int32_t o = 0; o < nind; ++o) {
      zcols[size_t(o)] = n0 + o;
      // From here ind_map holds column indices instead of ordinals, which the record and the rows
      // rely on.
      ind_map[ind_list[o]] = n0 + o;
    }
    status = preind_link->mipivar_presolve_append_zero(env, ps, nind, zcols.data(), ind_list);
  }
  if (status == 0) status = preutil_add_rows(env, ps, 4 * total_K, 'L', 0.0);
  // The gap is added when some row ends beyond the last column and the last row. With free_at 120,
  // base 100 and 72 entries, 92 are requested.
  if (status == 0) status = preutil_grow_matrix(env, ps, std::max<int64_t>(0, free_at - base) + entries);
  int32_t *mem = alloc_n<int32_t>(al, longest);
  double *wts = alloc_n<double>(al, longest);
  double *lbs = alloc_n<double>(al, longest);
  double *ubs = alloc_n<double>(al, longest);
  int32_t *cols = alloc_n<int32_t>(al, longest + 1);
  double *vals = alloc_n<double>(al, longest + 1);
  // Allocated after the columns were added, so that it covers the new ones too.
  int32_t *mark = alloc_n<int32_t>(al, ps->ncols);
  if (status == 0 && (!mem || !wts || !lbs || !ubs || !cols || !vals || !mark)) status = 1001;
  if (status == 0 && ps->col_lock == nullptr) {
    ps->col_lock = static_cast<int32_t *>(zlvsys_calloc(al, size_t(ps->col_capacity), sizeof(int32_t)));
    if (ps->col_lock == nullptr) status = 1001;
  }
  if (status == 0)
    for (int32_t j = 0; j < ps->ncols; ++j) mark[j] = 0;
  SosBuildCounters run{n0 + nind, m0, free_at, 0};
  for (int32_t t = 0; t < planned && status == 0; ++t) {
    const int32_t s = plan[t].set, K = plan[t].K;
    char type = sos->types[s];
    const int64_t b = sos->begins[s], cnt = sos->begins[s + 1] - b;
    double pmin = 0, pmax = 0;
    // The members' indicators were handed out by the counting pass.
    const int32_t n = mipprereform_sos_scan(ps, sos->members + b, sos->weights + b, cnt,
                                            type == '1' ? c1 : c2, &type, mem, wts, lbs, ubs, &pmin, &pmax, 0.0,
                                            ind_map, ind_list, nullptr);
    if (n < 0) {  // cannot happen: the counting pass saw the same set
      status = 9000;
      break;
    }
    status = mipprereform_sos_build(env, ps, &run, mem, lbs, pmax, pmin, ubs, type, n, K, cols, vals, ind_map,
                                    mark, m0);
    if (status != 0) break;
    // Marked only once its rows are complete; the compaction below then works on these marks.
    sos->types[s] = 'k';
  }
  zlvsys_free(al, &plan);
  zlvsys_free(al, &ind_map);
  zlvsys_free(al, &ind_list);
  zlvsys_free(al, &mem);
  zlvsys_free(al, &wts);
  zlvsys_free(al, &lbs);
  zlvsys_free(al, &ubs);
  zlvsys_free(al, &cols);
  zlvsys_free(al, &vals);
  zlvsys_free(al, &mark);
  if (status == 0) {
    int32_t *flags = alloc_n<int32_t>(al, sos->count);
    if (flags == nullptr) return 1001;
    int32_t removed = 0;
    mippreso_compact_sos(env, ps, flags, &removed);
    zlvsys_free(al, &flags);
    ps->sos_reductions += removed;
    // Comes after the compaction, so that the flags reflect the sets that remain.
    mippreso_flag_sos_columns(ps, ps->col_lock, clock);
    status = preutil_compact_rows(env, ps);
  }
  if (status == 0) {
    // The activities are computed after the rows are compacted, and the new columns and rows are
    // then queued for further presolve.
    preutil_row_activities(ps, clock);
    for (int32_t j = n0; j < ps->ncols; ++j) presolve_mark_changed(ps, j, 1, 0, clock);
    for (int32_t i = m0; i < ps->nrows; ++i) presolve_mark_changed(ps, i, 0, 0, clock);
  }
  detclock_charge(clock, 2 * (work + run.work));
  return status;
}
