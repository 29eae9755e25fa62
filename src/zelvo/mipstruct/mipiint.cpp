/*
 * Finds continuous columns that can be held to whole values without losing the best objective, and
 * turns them into integer columns of the search; apart from that, it relaxes integer columns whose
 * whole values follow from an equality row. mipiint_root runs the chain: detection on a copy of
 * the types, then branching types copied from the result and relaxed by the row scan, and last the
 * installation of the new types in the problem. During detection 'P' marks a column accepted as
 * integral but not yet settled as 'B' or 'I'. Detection and scan both read the row copy kept in
 * the state's slots and do nothing without it.
 */
#include "zelvo/mipstruct/mipiint.h"

#include <cmath>
#include <cstring>
#include <algorithm>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipdom.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int32_t kSingle = 0x4000, kQuadObj = 0x2000, kQuadCon = 0x1000, kSos = 0x800;
// kLow and kHigh say at which of its two ends a column is sure to stop at a whole number. Shifted
// right by two they become 0x100 and 0x80, bits no other flag uses, and there the objective rule
// keeps the ends a waiting column needs.
constexpr int32_t kLow = 0x400, kHigh = 0x200, kWaiting = 0x40;

struct Rows {
  const int64_t *beg, *end;
  const int32_t *ind;
  const double *val;
  const double *rhs;
  const char *sense;
};

// b / a integral and every non-continuous coefficient of the row over a integral.
// A pending column ('P') is integral and so takes part like an integer one:
// passing over it would let y + 0.5 p = 3 make y integral.
bool mipiint_row_integral(const Rows &r, const char *types, int32_t row, double a, double b, uint64_t *work) {
  // A true result means that the column with coefficient a is whole whenever the other integral
  // columns are: 2y + 4x = 6 gives y = 3 - 2x. Columns of type 'C' are passed over, so the caller
  // has to account for each of them.
  if (!mipiint_is_integral(b / a)) return false;
  for (int64_t p = r.beg[row]; p < r.end[row]; ++p) {
    *work += 2;
    if (types[r.ind[p]] == 'C') continue;
    if (!mipiint_is_integral(r.val[p] / a)) return false;
  }
  return true;
}

}  // namespace

// Adding 1e-10 before the floor accepts values just below a whole number too: 2.99999999995 has
// floor 3 and a difference below zero. An infinite or undefined quotient makes the difference NaN,
// the comparison fails and the answer is false.
bool mipiint_is_integral(double x) { return x - std::floor(x + 1e-10) <= 1e-10; }

// Applies its rules in order, each building on the 'P' marks of those before: the lattice test,
// equality rows with one or two continuous columns, then columns held only by inequalities and
// driven by the objective. With parameter 2100 at -1 only the lattice test runs. The types are
// changed in place, so a failure midway can leave some marks behind; detect_unguarded therefore
// passes a copy.
static int find_implied_unguarded(ZLVENV *env, ZLVLP *lp, char *types, const double *lattice, const int64_t *beg,
                                  const int64_t *end, const int32_t *ind, const double *val) {
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  uint64_t work = 0;
  // Lattice test.
  if (lattice != nullptr)
    for (int32_t j = 0; j < n; ++j)
      if (types[j] == 'C' && lattice[2 * j] > 0 && std::fabs(lattice[2 * j] - std::round(lattice[2 * j])) <= 1e-10 &&
          std::fabs(lattice[2 * j + 1] - std::round(lattice[2 * j + 1])) <= 1e-10)
        types[j] = 'P';
  const int32_t h2100 = zlvparams_int_or(env, 2100, 0);
  if (h2100 == -1) return 0;
  const bool D = preutil_dual_reductions_allowed(env);
  const bool strong = D && h2100 >= 2, shared = strong && h2100 >= 3;
  const Rows R{beg, end, ind, val, d->rhs, d->sense};
  std::vector<int32_t> ccount(size_t(m) + 1, 0), queue, flags(size_t(n) + 1, 0);
  // Column flags.
  const bool quadratic = ouris_is_qp(lp) != 0 || ouris_is_qcp(lp) != 0;
  for (int32_t j = 0; j < n; ++j)
    if (d->matcnt[j] == 1) flags[size_t(j)] |= kSingle;
  if (const QMatrix *q = lp->qpdata != nullptr ? lp->qpdata->q : nullptr; q != nullptr) {
    for (int32_t j = 0; j < n; ++j)
      if ((q->cnt != nullptr && q->cnt[j] > 0) || (q->diag != nullptr && q->diag[j] != 0.0))
        flags[size_t(j)] |= kQuadObj;
    work += uint64_t(n);
  }
  if (const QConstrBlock *qc = lp->qcdata; qc != nullptr) {
    auto flag = [&](int32_t j) {
      if (j >= 0 && j < n) flags[size_t(j)] |= kQuadCon;
    };
    for (int32_t k = 0; k < qc->count; ++k) {
      const QConstr *c = qc->records[k];
      if (c == nullptr) continue;
      for (int32_t t = 0; t < c->lincnt; ++t) flag(c->linind[t]);
      for (int64_t t = 0; t < c->quadcnt; ++t) {
        flag(c->quadrow[t]);
        flag(c->quadcol[t]);
      }
      work += 2 * (uint64_t(c->lincnt) + uint64_t(c->quadcnt));
    }
  }
  if (d->sos != nullptr)
    for (int64_t t = 0; t < d->sos->begins[d->sos->count]; ++t)
      if (d->sos->members[t] >= 0 && d->sos->members[t] < n) flags[size_t(d->sos->members[t])] |= kSos;
  // Indicator constraints by their bounded column.
  const IndicatorSet *is = d->indset;
  std::vector<std::vector<int32_t>> inds;
  if (is != nullptr && is->count > 0 && is->lincol != nullptr) {
    inds.resize(size_t(n));
    for (int32_t k = 0; k < is->count; ++k)
      if (is->lincol[k] >= 0 && is->lincol[k] < n) inds[size_t(is->lincol[k])].push_back(k);
  }
  auto indicators_of = [&](int32_t j) -> const std::vector<int32_t> * {
    return inds.empty() ? nullptr : &inds[size_t(j)];
  };
  // Equality rows by their continuous count.
  for (int32_t i = 0; i < m; ++i) {
    if (d->sense[i] != 'E') continue;
    for (int64_t p = beg[i]; p < end[i]; ++p) ccount[size_t(i)] += types[ind[p]] == 'C' ? 1 : 0;
    work += 2 * uint64_t(end[i] - beg[i]);
    // A row enters the queue when its continuous count is 1, or 2 if dual reductions are allowed,
    // and mark queues it again as the count falls. A row can thus appear twice; each visit
    // recounts it, and a row with no continuous column left is passed over.
    if (ccount[size_t(i)] == 1 || (D && ccount[size_t(i)] == 2)) queue.push_back(i);
  }
  const bool cuts = d->usercuts != nullptr || d->lazycons != nullptr;
  // Marks the continuous columns of a row and requeues the rows they leave.
  auto mark = [&](int32_t c) {
    types[c] = 'P';
    for (int64_t p = d->matbeg[c]; p < d->matbeg[c] + d->matcnt[c]; ++p) {
      const int32_t r = d->matind[p];
      if (d->sense[r] != 'E') continue;
      const int32_t k = --ccount[size_t(r)];
      if (k == 1 || (D && k == 2)) queue.push_back(r);
    }
    work += 3 * uint64_t(d->matcnt[c]);
  };
  for (size_t q = 0; q < queue.size(); ++q) {
    const int32_t r = queue[q];
    work += 3;
    int32_t c1 = -1, c2 = -1;
    double w = 0, v = 0;
    int32_t k = 0;
    for (int64_t p = beg[r]; p < end[r]; ++p) {
      if (types[ind[p]] != 'C') continue;
      if (k == 0) {
        c1 = ind[p];
        w = val[p];
      } else if (k == 1) {
        c2 = ind[p];
        v = val[p];
      }
      ++k;
    }
    // The count taken from the row must equal the running count that mark lowers through the
    // column entries; a row where the two differ is left alone.
    if (k != ccount[size_t(r)]) continue;
    const double b = d->rhs[r];
    if (k == 1) {
      if (mipiint_row_integral(R, types, r, w, b, &work)) mark(c1);
      continue;
    }
    // The pair rule rests on c1 and c2 occurring in this row alone, which a user cut or lazy
    // constraint could break.
    if (k != 2 || !D || cuts) continue;
    // Equality with kSingle asks for more than a single matrix entry: a column that is also in a
    // quadratic term, a quadratic constraint or a special ordered set carries a further bit and
    // fails.
    if (flags[size_t(c1)] != kSingle || flags[size_t(c2)] != kSingle) continue;
    const double sgn = d->objsen < 0 ? -1.0 : 1.0;
    const double cc1 = d->obj[c1] * sgn, cc2 = d->obj[c2] * sgn;
    const double l1 = d->lb[c1], u1 = d->ub[c1], l2 = d->lb[c2], u2 = d->ub[c2];
    bool U1 = true, L1 = true, U2 = true, L2 = true;
    bool ok = true;
    for (int pass = 0; pass < 2 && ok; ++pass) {
      const int32_t col = pass == 0 ? c1 : c2;
      const auto *list = indicators_of(col);
      if (list == nullptr) continue;
      for (int32_t e : *list) {
        const double s = is->rhs[e];
        if (!mipiint_is_integral(s)) {
          ok = false;
          break;
        }
        // An indicator constraint can stop a column at s just as a bound does, so s must be whole
        // and so must the value the row then gives the other column. If that value is fractional,
        // the matching end is ruled out: the upper one for 'L', the lower one for 'G', both for an
        // equality.
        const double test = pass == 0 ? (b - s * w) / v : (b - s * v) / w;
        bool &U = pass == 0 ? U1 : U2;
        bool &L = pass == 0 ? L1 : L2;
        if (is->sense[e] == 'L') {
          if (!mipiint_is_integral(test)) U = false;
        } else if (is->sense[e] == 'G') {
          if (!mipiint_is_integral(test)) L = false;
        } else {
          U = L = false;
        }
      }
    }
    if (!ok) continue;
    bool success = false;
    // With the integer columns fixed, the pair slides along the row in the direction that lowers
    // the cost until one of the two meets a bound. Both possible stops must be whole and leave a
    // whole value for the other column. For w = v = 1 with costs 0 and 1, the second column falls
    // to l2 unless the first meets u1 before that. On equal cost terms both directions are tried,
    // and one success is enough.
    auto attempt = [&](bool first) {
      const bool use_u2 = first ? w < 0 : !(w < 0);
      const double B2 = use_u2 ? u2 : l2;
      if (!(use_u2 ? U2 : L2) || std::fabs(B2) >= 1e20 || !mipiint_is_integral(B2) ||
          !mipiint_row_integral(R, types, r, w, b - B2 * v, &work))
        return false;
      const bool use_l1 = first ? v < 0 : !(v < 0);
      const double B1 = use_l1 ? l1 : u1;
      if (!(use_l1 ? L1 : U1) || std::fabs(B1) >= 1e20 || !mipiint_is_integral(B1) ||
          !mipiint_row_integral(R, types, r, v, b - B1 * w, &work))
        return false;
      return true;
    };
    if (cc2 * w >= cc1 * v) success = attempt(true);
    if (!success && cc2 * w <= cc1 * v) success = attempt(false);
    if (success) {
      mark(c1);
      mark(c2);
    }
  }
  // Objective-based rule.
  if (D && !quadratic) {
    std::vector<int32_t> lgcount(size_t(m) + 1, 0), shared_rows;
    std::vector<char> listed(size_t(m) + 1, 0);
    for (int32_t i = 0; i < m; ++i) {
      if (d->sense[i] != 'L' && d->sense[i] != 'G') continue;
      for (int64_t p = beg[i]; p < end[i]; ++p) lgcount[size_t(i)] += types[ind[p]] == 'C' ? 1 : 0;
    }
    const double sgn = d->objsen < 0 ? -1.0 : 1.0;
    for (int32_t j = 0; j < n; ++j) {
      if (types[j] != 'C' || (flags[size_t(j)] & kQuadCon) != 0) continue;
      int32_t req = 0;
      const double c = d->obj[j] * sgn;
      // req holds the ends at which the column may come to rest. In minimizing sense a positive
      // cost pulls it down, so only kLow is needed, and a negative cost needs only kHigh; a zero
      // cost accepts either end. Below the strong level both ends are needed. S starts with the
      // finite, whole bounds and only loses ends from there.
      if (!strong || (flags[size_t(j)] & kQuadObj) != 0)
        req = kLow | kHigh;
      else
        req = c > 1e-10 ? kLow : c < -1e-10 ? kHigh : 0;
      int32_t S = 0;
      if (std::fabs(d->lb[j]) < 1e20 && mipiint_is_integral(d->lb[j])) S |= kLow;
      if (std::fabs(d->ub[j]) < 1e20 && mipiint_is_integral(d->ub[j])) S |= kHigh;
      auto fits = [&]() { return S != 0 && (S & req) == req; };
      if (!fits()) continue;
      if (const auto *list = indicators_of(j)) {
        for (int32_t e : *list) {
          if (mipiint_is_integral(is->rhs[e])) continue;
          S &= is->sense[e] == 'L' ? ~kHigh : is->sense[e] == 'G' ? ~kLow : 0;
          if (!fits()) break;
        }
        if (!fits()) continue;
      }
      int32_t remembered = -1;
      bool reject = false;
      // The column may lie only in inequality rows, and in each it must be the sole continuous
      // column. At the shared level one row with more of them is remembered and judged later, once
      // all columns have been seen.
      for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j] && !reject; ++p) {
        const int32_t r = d->matind[p];
        if (d->sense[r] != 'L' && d->sense[r] != 'G') {
          reject = true;
        } else if (lgcount[size_t(r)] != 1) {
          if (shared && remembered < 0)
            remembered = r;
          else
            reject = true;
        }
      }
      work += 2 * uint64_t(d->matcnt[j]);
      if (reject) continue;
      for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j] && !reject; ++p) {
        const int32_t r = d->matind[p];
        if (r == remembered) continue;
        const double a = d->matval[p];
        if (std::fabs(a) < 1e-9 || std::fabs(a) > 1e9) {
          reject = true;
          break;
        }
        if (mipiint_row_integral(R, types, r, a, d->rhs[r], &work)) continue;
        const bool le = d->sense[r] == 'L';
        // The row may stop the column at a fraction, so the end it limits is struck out. In 2y +
        // 3x <= 8 the quotient 3 / 2 is fractional and kHigh goes; a y with positive cost needs
        // only kLow and still passes.
        if (a > 1e-10)
          S &= le ? ~kHigh : ~kLow;
        else if (a < -1e-10)
          S &= le ? ~kLow : ~kHigh;
        else
          S = 0;
        if (!fits()) reject = true;
      }
      if (reject) continue;
      if (remembered >= 0) {
        if (listed[size_t(remembered)] == 0) {
          listed[size_t(remembered)] = 1;
          shared_rows.push_back(remembered);
        }
        flags[size_t(j)] |= S | ((req >> 2) & (kLow >> 2 | kHigh >> 2)) | kWaiting;
      } else {
        // lgcount needs no update here: the column was the only continuous one in each of its
        // rows, so no other continuous column depends on those counts.
        types[j] = 'P';
      }
    }
    // A shared row is accepted as a whole or not at all. With a whole right-hand side and
    // coefficients of 1 or -1, as in y1 + y2 + x <= 3, the row gives the last column a whole value
    // once the others have theirs. Each continuous column must have passed its other rows, have a
    // whole stop at the end this row limits, and need no other end.
    for (int32_t r : shared_rows) {
      if (!mipiint_is_integral(d->rhs[r]) || (d->sense[r] != 'L' && d->sense[r] != 'G')) continue;
      const bool le = d->sense[r] == 'L';
      bool pass = true;
      for (int64_t p = beg[r]; p < end[r] && pass; ++p) {
        const double a = val[p];
        if (std::fabs(std::fabs(a) - 1.0) > 1e-10) {
          pass = false;
          break;
        }
        const int32_t j = ind[p];
        if (types[j] != 'C') continue;
        const int32_t f = flags[size_t(j)];
        if ((f & kWaiting) == 0) {
          pass = false;
          break;
        }
        const int32_t side = (a > 0) == le ? kHigh : kLow;
        const int32_t need = (f << 2) & (kLow | kHigh);
        if ((f & side) == 0 || (need & ~side) != 0) pass = false;
      }
      if (!pass) continue;
      for (int64_t p = beg[r]; p < end[r]; ++p)
        if (types[ind[p]] == 'C') types[ind[p]] = 'P';
    }
  }
  detclock_charge(detmt_env_clock(env), work + 3 * uint64_t(n + m));
  return 0;
}

int mipiint_find_implied(ZLVENV *env, ZLVLP *lp, char *types, const double *lattice, const int64_t *beg,
                         const int64_t *end, const int32_t *ind, const double *val) {
  try {
    return find_implied_unguarded(env, lp, types, lattice, beg, end, ind, val);
  } catch (const std::bad_alloc &) {
    // Vectors report exhausted memory by throwing; callers of this function expect a status code,
    // so the exception ends here.
    return 1001;
  }
}

static int detect_unguarded(ZLVENV *env, ZLVLP *user, ZLVLP *lp, MipSearchState *st, char *types, int32_t *count) {
  *count = 0;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  if (types == nullptr || st->glb == nullptr || n == 0) return 0;
  const auto *rb = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
  const auto *re = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
  const auto *ri = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
  const auto *rv = static_cast<const double *>(st->slots[MIPSLOT_PROP_ROWVAL].data);
  if (rb == nullptr || re == nullptr || ri == nullptr || rv == nullptr || st->prop_cols != n) return 0;
  std::vector<char> work(types, types + n);
  // Sets of type 1 whose members form an equality row of ones alone: at
  // most one member is nonzero and the row makes it 1. Only sets with a
  // member that is not binary gain anything.
  const SosData *sos = d->sos;
  if (sos != nullptr) {
    std::vector<int32_t> hits(size_t(d->rows) + 1, 0);
    std::vector<int32_t> touched;
    for (int32_t s = 0; s < sos->count; ++s) {
      if (sos->types[s] != '1') continue;
      const int64_t b = sos->begins[s], e = sos->begins[s + 1];
      bool valid = true, binary = true;
      for (int64_t t = b; t < e && valid; ++t) {
        const int32_t j = sos->members[t];
        valid = j >= 0 && j < n;
        if (!valid) break;
        const char c = work[size_t(j)];
        binary = binary && c == 'B';
        // A semi-continuous member keeps its kind: as an integer column
        // with its bounds it would lose the value 0.
        valid = c == 'B' || c == 'I' || c == 'C';
      }
      if (!valid || binary || e == b) continue;
      touched.clear();
      for (int64_t t = b; t < e; ++t) {
        const int32_t j = sos->members[t];
        for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p)
          if (d->matval[p] == 1.0) {
            if (hits[size_t(d->matind[p])]++ == 0) touched.push_back(d->matind[p]);
          }
      }
      for (int32_t r : touched) {
        // The row qualifies only if its entries are exactly the members of the set: as many hits
        // with coefficient 1 as members, and no further entry. For three members that is y1 + y2 +
        // y3 = 1 with a row length of 3.
        if (hits[size_t(r)] == e - b && d->sense[r] == 'E' && d->rhs[r] == 1.0 && re[r] - rb[r] == e - b) {
          for (int64_t t = b; t < e; ++t) work[size_t(sos->members[t])] = 'P';
          break;
        }
      }
      for (int32_t r : touched) hits[size_t(r)] = 0;
    }
  }
  const VarLattice *lat = mipvargcd_state_table(st);
  const int s = mipiint_find_implied(env, lp, work.data(),
                                     lat != nullptr && lat->count >= n ? mipvargcd_get_entries(lat) : nullptr, rb, re,
                                     ri, rv);
  if (s != 0) return s;
  // Columns presolve added are left alone: t is the working position of the
  // first added column presolve kept.
  int32_t t = n;
  if (user != nullptr && user != lp && user->presolve != nullptr && user->presolve->col_code != nullptr) {
    const PresolveState *ps = user->presolve;
    // If added columns were kept at working positions 7 and 9, t becomes 7, and the loop below
    // gives each pending column from 7 on its former type back.
    for (int32_t j = std::max(ps->ncols_at_start, 0); j < ps->ncols && j < ps->col_capacity; ++j)
      if (ps->col_code[j] >= 0 && ps->col_code[j] < t) t = ps->col_code[j];
  }
  const double epint = zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
  const IndicatorSet *is = d->indset;
  int32_t found = 0;
  // This is the last allocation, and bounds, right-hand sides and the caller's types change only
  // after it. Running out of memory therefore leaves all of them as they were.
  std::vector<char> turned(size_t(n), 0);
  for (int32_t i = 0; i < n; ++i) {
    if (work[size_t(i)] != 'P') continue;
    if (i >= t || d->lb[i] <= -2.1e9 || d->ub[i] >= 2.1e9) {
      work[size_t(i)] = types[i];
      continue;
    }
    // The column becomes binary when its bounds admit no whole number other than 0 and 1, as with
    // -0.5 and 1.7. The test reads the problem's bounds, while the rounding below works on the
    // global bounds of the search.
    work[size_t(i)] = (d->lb[i] > epint - 1 && d->ub[i] < 2 - epint) ? 'B' : 'I';
    // The tolerance keeps a bound that is whole up to noise from moving a full unit: with 1e-5, a
    // lower bound of 2.000001 rounds to 2, while 2.3 rounds to 3.
    st->glb[i] = std::ceil(st->glb[i] - epint);
    st->gub[i] = std::floor(st->gub[i] + epint);
    turned[size_t(i)] = 1;
    if (work[size_t(i)] != types[i]) ++found;
  }
  // The indicator constraints on the columns made integral get their
  // right-hand sides rounded, in one pass over the record.
  if (is != nullptr && is->lincol != nullptr)
    for (int32_t k = 0; k < is->count; ++k) {
      const int32_t i = is->lincol[k];
      if (i < 0 || i >= n || turned[size_t(i)] == 0) continue;
      // On a whole column, at most 3.7 says the same as at most 3, and at least 3.2 the same as at
      // least 4. Equality right-hand sides stay as they are.
      if (is->sense[k] == 'L') is->rhs[k] = std::floor(is->rhs[k] + epint);
      if (is->sense[k] == 'G') is->rhs[k] = std::ceil(is->rhs[k] - epint);
    }
  std::memcpy(types, work.data(), size_t(n));
  *count = found;
  return 0;
}

int mipiint_detect(ZLVENV *env, ZLVLP *user, ZLVLP *lp, MipSearchState *st, char *types, int32_t *count) {
  *count = 0;
  try {
    return detect_unguarded(env, user, lp, st, types, count);
  } catch (const std::bad_alloc &) {
    *count = 0;
    return 1001;
  }
}

int mipiint_install_types(ZLVENV *env, ZLVLP *lp, MipSearchState *st) {
  LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  const char *det = static_cast<const char *>(st->slots[MIPSLOT_CTYPE].data);
  if (det == nullptr || d->ctype == nullptr) return 0;
  const double epint = zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
  auto *impl = static_cast<ImplicationTable *>(st->slots[MIPSLOT_IMPLICATIONS].data);
  DetClock *clock = detmt_env_clock(env);
  for (int32_t j = 0; j < n; ++j) {
    if (d->ctype[j] == det[j]) continue;
    d->lb[j] = std::ceil(d->lb[j] - epint);
    d->ub[j] = std::floor(d->ub[j] + epint);
    // Intersected, not copied: the global bounds may already hold the
    // root's tightenings (probing fixings among them), which a copy undoes.
    st->glb[j] = std::fmax(st->glb[j], d->lb[j]);
    st->gub[j] = std::fmin(st->gub[j], d->ub[j]);
    // The final type follows from the rounded bounds and not from the detected letter. A column
    // fixed at 1 was detected as 'B' but becomes 'I' here, which is why both type slots are
    // written again below to agree with the problem.
    if (d->lb[j] == 0.0 && d->ub[j] == 1.0) {
      d->ctype[j] = 'B';
      mipimpl_drop_target(impl, j, clock);
    } else {
      d->ctype[j] = 'I';
      mipimpl_round_target(impl, j, clock, d->lb[j], d->ub[j], epint);
    }
    auto *ext = static_cast<char *>(st->slots[MIPSLOT_CTYPE_EXT].data);
    if (ext != nullptr) ext[j] = d->ctype[j];
    auto *own = static_cast<char *>(st->slots[MIPSLOT_CTYPE].data);
    own[j] = d->ctype[j];
  }
  int32_t nonc = 0;
  for (int32_t j = 0; j < n; ++j) nonc += d->ctype[j] != 'C' ? 1 : 0;
  d->nonc_count = nonc;
  const int s = mipdom_build(env, lp, st);
  if (s == 0) mipimpl_cleanup(env, impl);
  return s;
}

static int scan_unguarded(ZLVENV *env, ZLVLP *lp, MipSearchState *st, char *br) {
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  const auto *rb = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
  const auto *re = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
  const auto *ri = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
  const auto *rv = static_cast<const double *>(st->slots[MIPSLOT_PROP_ROWVAL].data);
  if (br == nullptr || d->ctype == nullptr || rb == nullptr || re == nullptr || ri == nullptr || rv == nullptr ||
      st->prop_cols != n || n == 0 || m == 0)
    return 0;
  DetClock *clock = detmt_env_clock(env);
  uint64_t work = 0;
  std::vector<double> unit(size_t(m), -1.0);
  std::vector<int32_t> order;
  // Taking the full capacity now means that filling the list later cannot throw.
  order.reserve(size_t(n));
  work += uint64_t(m) + uint64_t(n);
  bool any = false;
  // Step 1: eligible rows keep their smallest absolute coefficient.
  for (int32_t i = 0; i < m; ++i) {
    work += 3;
    const int64_t b = rb[i], e = re[i];
    if (d->sense[i] != 'E' || e <= b) continue;
    const int32_t last = ri[e - 1];
    if (last < 0 || last >= n || d->ctype[last] == 'C') continue;
    double u = std::fabs(rv[b]);
    for (int64_t p = b; p < e; ++p) u = std::fmin(u, std::fabs(rv[p]));
    work += 2 * uint64_t(e - b);
    if (!(u > 0)) continue;
    bool ok = mipiint_is_integral(std::fabs(d->rhs[i]) / u);
    // Dividing by the smallest coefficient u must leave only whole numbers. In 2y + 4x + 6z = 8
    // this gives 1, 2, 3 and 4, so y = 4 - 2x - 3z is whole whenever x and z are. A column whose
    // branching type is 'C' disqualifies the row.
    for (int64_t p = b; p < e && ok; ++p) {
      const int32_t j = ri[p];
      ok = j >= 0 && j < n && br[j] != 'C' && mipiint_is_integral(std::fabs(rv[p]) / u);
    }
    work += 2 * uint64_t(e - b);
    if (ok) {
      unit[size_t(i)] = u;
      any = true;
    }
  }
  if (any) {
    // Step 2: the integer columns shortest first (ties by index); each
    // relaxed column makes all its rows ineligible.
    for (int32_t j = 0; j < n; ++j)
      if (br[j] == 'I') order.push_back(j);
    // A relaxed column takes all its rows out of use, so starting with the shortest columns leaves
    // more rows for the ones that follow.
    std::stable_sort(order.begin(), order.end(),
                     [d](int32_t x, int32_t y) { return d->matcnt[x] < d->matcnt[y]; });
    work += 3 * uint64_t(order.size());
    for (int32_t j : order) {
      const int64_t b = d->matbeg[j], e = b + d->matcnt[j];
      bool hit = false;
      for (int64_t p = b; p < e && !hit; ++p) {
        const int32_t i = d->matind[p];
        hit = i >= 0 && i < m && unit[size_t(i)] > 0 && std::fabs(std::fabs(d->matval[p]) - unit[size_t(i)]) <= 1e-10;
      }
      work += 2 * uint64_t(e - b);
      if (!hit) continue;
      // The column can be relaxed because its row makes it whole, provided the row's other columns
      // stay integral. Its rows are therefore withdrawn at once: relaxing a second column of the
      // same row would leave neither of them determined.
      br[j] = 'C';
      for (int64_t p = b; p < e; ++p)
        if (d->matind[p] >= 0 && d->matind[p] < m) unit[size_t(d->matind[p])] = -1.0;
      work += 2 * uint64_t(e - b);
    }
  }
  detclock_charge(clock, work);
  return 0;
}

int mipiint_scan_equality_rows(ZLVENV *env, ZLVLP *lp, MipSearchState *st, char *brtypes) {
  if (lp == nullptr || lp->lpdata == nullptr || st == nullptr) return 0;
  try {
    return scan_unguarded(env, lp, st, brtypes);
  } catch (const std::bad_alloc &) {
    return 1001;  // the scratch is taken before any type changes
  }
}

int mipiint_root(ZLVENV *env, ZLVLP *user, ZLVLP *lp, MipSearchState *st, int32_t *count) {
  if (count != nullptr) *count = 0;
  // Only a working copy gets new types: the user's own problem keeps its.
  if (lp == nullptr || lp->lpdata == nullptr || st == nullptr || lp == user) return 0;
  auto *types = static_cast<char *>(st->slots[MIPSLOT_CTYPE].data);
  int32_t found = 0;
  int s = 0;
  // A negative parameter skips detection only. The branching types are still built from the
  // current types and scanned below.
  if (zlvparams_int_or(env, 2100, 0) >= 0) s = mipiint_detect(env, user, lp, st, types, &found);
  // The branching types start as the detected types.
  const int32_t n = lp->lpdata->cols;
  if (s == 0 && types != nullptr && n > 0) {
    auto *br = static_cast<char *>(zlvsys_malloc(env->allocator, size_t(n)));
    if (br == nullptr) {
      s = 1001;
    } else {
      std::memcpy(br, types, size_t(n));
      // The slot receives the array before the scan, so after a scan error the array stays with
      // the state and is not freed here.
      mipsoln_replace_slot(env, st, MIPSLOT_BRTYPE, br);
      s = mipiint_scan_equality_rows(env, lp, st, br);
    }
  }
  // The problem takes the detected types only when it was presolved from a
  // problem that holds the presolve state: its data are the search's own.
  const ZLVLP *owner = mipincum_next_link(lp);
  if (s == 0 && found > 0 && owner != nullptr && ouris_has_presolve_state(owner) != 0)
    s = mipiint_install_types(env, lp, st);
  if (count != nullptr) *count = found;
  return s;
}
