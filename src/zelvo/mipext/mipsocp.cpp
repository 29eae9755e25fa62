/*
 * Builds and copies the record of a problem's second-order cone rows and cuts those cones off with
 * linear rows. The build checks each quadratic row, stores its members head first, then derives a
 * second form with substituted columns, linear terms and a column-to-cone index. The cut routines
 * read the members of the first form, not the derived terms, and put their rows into a cut list.
 * One record owns all its arrays, but quadbeg may be the same array as conebeg, and allocation,
 * copy and release all keep to that. Status 0 means success, and work is charged to the
 * deterministic clock.
 */
#include "zelvo/mipext/mipsocp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/model/load.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int kConeCut = 28;

// A count of 0 still allocates one element, so a null result means failure. *ok is only ever
// turned false, which lets a caller make several calls and test the flag once at the end.
template <class T>
T *take(Allocator *a, int64_t n, bool *ok) {
  T *p = static_cast<T *>(zlvsys_malloc(a, sizeof(T) * size_t(n > 0 ? n : 1)));
  if (p == nullptr) *ok = false;
  return p;
}

// A null source gives null and leaves *ok alone, so an optional array that is absent is not taken
// for a failed allocation.
template <class T>
T *dup(Allocator *a, const T *src, int64_t n, bool *ok) {
  if (src == nullptr) return nullptr;
  T *p = take<T>(a, n, ok);
  if (p != nullptr && n > 0) std::memcpy(p, src, sizeof(T) * size_t(n));
  return p;
}

// The head of a cone row: the square whose coefficient times the sense's
// sign is -1 (first such), or -1.
int64_t head_term(const QConstr *c) {
  const double sign = c->sense == 'L' ? 1.0 : -1.0;
  for (int64_t k = 0; k < c->quadcnt; ++k)
    if (c->quadval[k] * sign == -1.0) return k;
  return -1;
}

// Accepts a row only if it reads sum of x_m^2 - h^2 <= 0 with exact unit coefficients, squares
// only, no linear part and right-hand side 0. The sign folds both senses together: h^2 - x^2 >= 0
// has coefficients 1 and -1, which become -1 for the head and 1 for the member. A head with no
// other member passes too.
bool is_cone(const QConstr *c) {
  if (c->lincnt != 0 || c->sense == 'E' || std::fabs(c->rhs) > 0.0 || c->quadcnt < 1) return false;
  const double sign = c->sense == 'L' ? 1.0 : -1.0;
  int heads = 0;
  for (int64_t k = 0; k < c->quadcnt; ++k) {
    if (c->quadrow[k] != c->quadcol[k]) return false;
    const double v = c->quadval[k] * sign;
    if (v == -1.0) ++heads;
    else if (v != 1.0) return false;
  }
  return heads == 1;
}

// Row-wise copy of the problem's matrix.
struct Rows {
  std::vector<int64_t> beg;
  std::vector<int32_t> ind;
  std::vector<double> val;
};

// Transposes the column-wise matrix by counting. Counts go one slot ahead, so the running sum
// turns them into row starts: rows of 2, 0 and 3 entries give 0, 2, 2, 5. Within a row the columns
// come out in ascending order.
Rows rowwise(const LpData *d) {
  Rows r;
  r.beg.assign(size_t(d->rows) + 1, 0);
  for (int32_t j = 0; j < d->cols; ++j)
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k) ++r.beg[size_t(d->matind[k]) + 1];
  for (int32_t i = 0; i < d->rows; ++i) r.beg[size_t(i) + 1] += r.beg[size_t(i)];
  r.ind.resize(size_t(r.beg.back()));
  r.val.resize(size_t(r.beg.back()));
  // A separate cursor per row, since beg must keep the row starts.
  std::vector<int64_t> at(r.beg.begin(), r.beg.end() - 1);
  for (int32_t j = 0; j < d->cols; ++j)
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k) {
      const int64_t p = at[size_t(d->matind[k])]++;
      r.ind[size_t(p)] = j;
      r.val[size_t(p)] = d->matval[k];
    }
  return r;
}

// Offers the row ind*val <= 0 to the list. *taken is true only when the call succeeded and the row
// was neither a duplicate nor rejected, so a status of 0 alone does not mean that a cut was added.
int add_cut(ZLVENV *env, CutList *list, std::vector<int32_t> &ind, std::vector<double> &val, double ratio,
            bool *taken) {
  int dup = 0, rejected = 0;
  int32_t pos = -1;
  *taken = false;
  const int st = mipcpool_addcut(env, list, kConeCut, 0, int32_t(ind.size()), 'L', 0.0, ratio, ind.data(),
                                 val.data(), &dup, &pos, &rejected);
  if (st == 0) *taken = dup == 0 && rejected == 0;
  return st;
}

}  // namespace

// Makes a record with room for the given sizes; of the offsets only conebeg[0] is set, and the
// caller fills the rest. Zeroed memory leaves the optional arrays null, so a partly allocated
// record can go through mipsocp_free. The cap of 2^40 members keeps the byte counts far from
// overflow.
int mipsocp_record_alloc(ZLVENV *env, MipConeRecord **out, int32_t ncols, int32_t ncones, int64_t nmembers) {
  *out = nullptr;
  if (ncols < 0 || ncones < 0 || nmembers < 0 || nmembers > (int64_t(1) << 40)) return 1001;
  Allocator *a = env->allocator;
  auto *r = static_cast<MipConeRecord *>(zlvsys_calloc(a, 1, sizeof(MipConeRecord)));
  if (r == nullptr) return 1001;
  bool ok = true;
  r->tolerance = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  r->drop_threshold = 1e-10;
  r->ncones = ncones;
  r->ncols = ncols;
  r->nmembers = nmembers;
  r->conebeg = take<int64_t>(a, int64_t(ncones) + 1, &ok);
  r->members = take<int32_t>(a, nmembers, &ok);
  // Until a cone is rewritten with linear terms, both forms have the same number of terms per
  // cone, so the offsets are shared rather than stored twice.
  r->quadbeg = r->conebeg;
  r->quadcols = take<int32_t>(a, nmembers, &ok);
  r->quadvals = take<double>(a, nmembers, &ok);
  if (!ok) {
    mipsocp_free(env, &r);
    return 1001;
  }
  r->conebeg[0] = 0;
  *out = r;
  return 0;
}

void mipsocp_free(ZLVENV *env, MipConeRecord **rec) {
  if (rec == nullptr || *rec == nullptr) return;
  Allocator *a = env->allocator;
  MipConeRecord *r = *rec;
  // Frees quadbeg only when it is an array of its own; a shared one goes with conebeg. The
  // comparison needs conebeg still in place, so it comes first.
  if (r->quadbeg != r->conebeg) zlvsys_free(a, &r->quadbeg);
  zlvsys_free(a, &r->conebeg);
  zlvsys_free(a, &r->members);
  zlvsys_free(a, &r->quadcols);
  zlvsys_free(a, &r->quadvals);
  zlvsys_free(a, &r->sharedbeg);
  zlvsys_free(a, &r->sharedcols);
  zlvsys_free(a, &r->sharedquad);
  zlvsys_free(a, &r->sharedlin);
  zlvsys_free(a, &r->linbeg);
  zlvsys_free(a, &r->lincols);
  zlvsys_free(a, &r->linvals);
  zlvsys_free(a, &r->pararhs);
  zlvsys_free(a, &r->colcones);
  zlvsys_free(a, &r->colbeg);
  zlvsys_free(a, rec);
}

// Deep copy; a null source gives a null result and status 0. The struct assignment brings over the
// scalars but also the source's pointers, so every pointer must be replaced before any exit.
// Otherwise the release after a failed allocation would free arrays that the source still owns.
int mipsocp_copy(ZLVENV *env, const MipConeRecord *src, MipConeRecord **out) {
  *out = nullptr;
  if (src == nullptr) return 0;
  Allocator *a = env->allocator;
  auto *r = static_cast<MipConeRecord *>(zlvsys_calloc(a, 1, sizeof(MipConeRecord)));
  if (r == nullptr) return 1001;
  *r = *src;
  bool ok = true;
  // The clock takes one unit per four bytes copied, on failure too.
  uint64_t bytes = sizeof(MipConeRecord);
  auto copy_of = [&](Allocator *al, const auto *from, int64_t n, bool *good) {
    auto *p = dup(al, from, n, good);
    if (p != nullptr && n > 0) bytes += sizeof(*from) * uint64_t(n);
    return p;
  };
  const int64_t nc1 = int64_t(src->ncones) + 1;
  r->conebeg = copy_of(a, src->conebeg, nc1, &ok);
  r->members = copy_of(a, src->members, src->nmembers, &ok);
  // Keeps the sharing of the source: a second copy here would be harmless, but a pointer to the
  // source's offsets would be freed twice.
  r->quadbeg = src->quadbeg == src->conebeg ? r->conebeg : copy_of(a, src->quadbeg, nc1, &ok);
  r->quadcols = copy_of(a, src->quadcols, src->nmembers, &ok);
  r->quadvals = copy_of(a, src->quadvals, src->nmembers, &ok);
  // The last offset of each optional block is its length, read from the source since the copied
  // offsets may be null after a failure.
  const int64_t nshared = src->sharedbeg != nullptr ? src->sharedbeg[src->ncones] : 0;
  const int64_t nlin = src->linbeg != nullptr ? src->linbeg[src->ncones] : 0;
  r->sharedbeg = copy_of(a, src->sharedbeg, nc1, &ok);
  r->sharedcols = copy_of(a, src->sharedcols, nshared, &ok);
  r->sharedquad = copy_of(a, src->sharedquad, nshared, &ok);
  r->sharedlin = copy_of(a, src->sharedlin, nshared, &ok);
  r->linbeg = copy_of(a, src->linbeg, nc1, &ok);
  r->lincols = copy_of(a, src->lincols, nlin, &ok);
  r->linvals = copy_of(a, src->linvals, nlin, &ok);
  r->pararhs = copy_of(a, src->pararhs, src->ncones, &ok);
  const int64_t ncc = src->colbeg != nullptr ? src->colbeg[src->ncols] : 0;
  r->colbeg = copy_of(a, src->colbeg, int64_t(src->ncols) + 1, &ok);
  r->colcones = copy_of(a, src->colcones, ncc, &ok);
  detmt_charge(env, bytes / 4);
  if (!ok) {
    mipsocp_free(env, &r);
    return 1001;
  }
  *out = r;
  return 0;
}

// Works in passes that depend on each other: members, substitution, search for paraboloids,
// rewriting of the terms, column index. A problem without quadratic rows gives a record with no
// cones. *out stays null on every failure.
int mipsocp_build_record(ZLVENV *env, ZLVLP *lp, MipConeRecord **out) {
  *out = nullptr;
  if (lp == nullptr || lp->lpdata == nullptr) return 1009;
  const LpData *d = lp->lpdata;
  const QConstrBlock *b = lp->qcdata;
  const int32_t ncones = b != nullptr ? b->count : 0;
  int64_t total = 0;
  for (int32_t k = 0; k < ncones; ++k) {
    // The driver searches only problems whose quadratic rows are cones
    // (presolve writes them so); a row in another form has no head to put
    // first.
    if (!is_cone(b->records[k])) return 1031;
    total += b->records[k]->quadcnt;
  }
  MipConeRecord *r = nullptr;
  int st = mipsocp_record_alloc(env, &r, d->cols, ncones, total);
  if (st != 0) return st;
  uint64_t work = 0;
  // Members, head first.
  for (int32_t k = 0; k < ncones; ++k) {
    const QConstr *c = b->records[k];
    const int64_t at = r->conebeg[k];
    for (int64_t t = 0; t < c->quadcnt; ++t) r->members[at + t] = c->quadrow[t];
    // The row has passed is_cone, so a head exists and the index is not -1. The swap puts it
    // first, the place where the later passes and the cut routines look for it.
    const int64_t h = head_term(c);
    std::swap(r->members[at], r->members[at + h]);
    r->conebeg[k + 1] = at + c->quadcnt;
    work += uint64_t(c->quadcnt) + 1;
  }
  const Rows rows = rowwise(d);
  work += 2 * uint64_t(rows.beg.back()) + uint64_t(d->rows);
  const int32_t n = d->cols;
  // Marks the columns already used by the current cone's terms; it must be all -1 again before the
  // next cone.
  std::vector<int32_t> pos(size_t(n), -1);
  // Substitution: a member defined by a two-entry equality row with zero
  // right-hand side (its only entry) stands for a multiple of the row's
  // other column. The row must be an equality: an inequality bounds the
  // member on one side only, and the substituted cone (with its cuts)
  // would cut off feasible points.
  for (int32_t k = 0; k < ncones; ++k) {
    const int64_t b0 = r->conebeg[k], e0 = r->conebeg[k + 1];
    bool stopped = false;
    for (int64_t t = b0; t < e0 && !stopped; ++t) {
      int32_t c = r->members[t];
      double w = 1.0;
      // Two members that resolve to one column would make a repeated term, so the whole cone gives
      // up substitution, including the members already replaced.
      if (pos[size_t(c)] >= 0) {
        stopped = true;
        break;
      }
      if (d->matcnt[c] == 1) {
        const int64_t q = d->matbeg[c];
        const int32_t i = d->matind[q];
        if (rows.beg[size_t(i) + 1] - rows.beg[size_t(i)] == 2 && d->sense[i] == 'E' && std::fabs(d->rhs[i]) < 1e-10) {
          const int64_t rb = rows.beg[size_t(i)];
          const int64_t o = rows.ind[size_t(rb)] == c ? rb + 1 : rb;
          const int32_t dcol = rows.ind[size_t(o)];
          const double ad = rows.val[size_t(o)], ac = d->matval[q];
          // When both columns occur only in this row, the one with the higher index is replaced by
          // the other, so two such columns never stand for each other. A near-zero coefficient
          // would give a term of weight 0 and is left alone.
          if (std::fabs(ad) > 1e-10 && (dcol < c || d->matcnt[dcol] > 1)) {
            if (pos[size_t(dcol)] >= 0) {
              stopped = true;
              break;
            }
            // From ac x_c + ad x_d = 0 follows x_c^2 = (ad/ac)^2 x_d^2. With 2 x_c - 6 x_d = 0 the
            // member is 3 x_d and its square gets weight 9.
            w = (ad / ac) * (ad / ac);
            c = dcol;
          }
        }
      }
      pos[size_t(c)] = int32_t(t);
      r->quadcols[t] = c;
      r->quadvals[t] = t == b0 ? -w : w;
    }
    // Clears only the marks of this cone, so the cost follows the cone's size and not the number
    // of columns.
    for (int64_t t = b0; t < e0; ++t) {
      if (r->quadcols[t] >= 0 && r->quadcols[t] < n) pos[size_t(r->quadcols[t])] = -1;
      if (r->members[t] >= 0 && r->members[t] < n) pos[size_t(r->members[t])] = -1;
    }
    // Back to the plain form: the original members, -1 for the head and 1 for the others.
    if (stopped)
      for (int64_t t = b0; t < e0; ++t) {
        r->quadcols[t] = r->members[t];
        r->quadvals[t] = t == b0 ? -1.0 : 1.0;
      }
    work += 3 * uint64_t(e0 - b0);
  }
  // Paraboloids: a head h tied to member o by x_h - x_o = dd and given by
  // a second equality row x_h = (b2 - sum a_j x_j) / a2 turns
  // x_o^2 - x_h^2 into linear terms: the cone reads
  // sum others^2 + sum (2 dd a_j / a2) x_j <= (2 b2 / a2 - dd) dd.
  struct Para {
    // o is the tied member and row2 the second equality row; row2 stays -1 for a cone that keeps
    // its quadratic form, which is what the rewriting pass tests.
    int32_t o = -1, row2 = -1;
    double dd = 0, a2 = 0;
  };
  std::vector<Para> para(static_cast<size_t>(ncones));
  bool any = false;
  // Position of each column among the current cone's quadratic terms (the
  // last one when a restored cone repeats a column), -1 outside the cone.
  std::vector<int64_t> where(size_t(n), -1);
  for (int32_t k = 0; k < ncones; ++k) {
    const int64_t b0 = r->conebeg[k], e0 = r->conebeg[k + 1];
    const int32_t h = r->quadcols[b0];
    // Two different rows must define the head, so one with a single matrix entry cannot qualify.
    if (d->matcnt[h] <= 1) continue;
    for (int64_t t = b0; t < e0; ++t) where[size_t(r->quadcols[t])] = t;
    Para p;
    double ah1 = 0;
    int32_t row1 = -1;
    for (int64_t q = d->matbeg[h]; q < d->matbeg[h] + d->matcnt[h] && row1 < 0; ++q) {
      const int32_t i = d->matind[q];
      if (d->sense[i] != 'E' || rows.beg[size_t(i) + 1] - rows.beg[size_t(i)] != 2) continue;
      const int64_t rb = rows.beg[size_t(i)];
      const int64_t oi = rows.ind[size_t(rb)] == h ? rb + 1 : rb;
      const int32_t o = rows.ind[size_t(oi)];
      if (o == h || where[size_t(o)] < 0) continue;
      // The two coefficients must be opposite for the row to fix the difference x_h - x_o, and the
      // two squares must have opposite weights so that their quadratic parts cancel.
      if (std::fabs(rows.val[size_t(oi)] + d->matval[q]) >= 1e-10) continue;
      const double qo = r->quadvals[where[size_t(o)]];
      if (std::fabs(qo + r->quadvals[b0]) >= 1e-10) continue;
      row1 = i;
      ah1 = d->matval[q];
      p.o = o;
    }
    if (row1 >= 0) {
      // Among the head's other equality rows the one with the most remaining cone members wins,
      // the first on a tie. Starting from 0 means that a row without such a member is never
      // chosen.
      int32_t best = -1, best_count = 0;
      for (int64_t q = d->matbeg[h]; q < d->matbeg[h] + d->matcnt[h]; ++q) {
        const int32_t i = d->matind[q];
        if (i == row1 || d->sense[i] != 'E') continue;
        int32_t cnt = 0;
        for (int64_t s = rows.beg[size_t(i)]; s < rows.beg[size_t(i) + 1]; ++s) {
          const int32_t j = rows.ind[size_t(s)];
          cnt += j != h && j != p.o && where[size_t(j)] >= 0;
        }
        if (cnt > best_count) {
          best = i;
          best_count = cnt;
        }
      }
      if (best >= 0) {
        p.row2 = best;
        // The row reads ah1 (x_h - x_o) = rhs, so dividing by ah1 gives the difference whatever
        // the row's scale or sign.
        p.dd = d->rhs[row1] / ah1;
        for (int64_t s = rows.beg[size_t(best)]; s < rows.beg[size_t(best) + 1]; ++s)
          if (rows.ind[size_t(s)] == h) p.a2 = rows.val[size_t(s)];
        if (p.a2 != 0.0) {
          para[size_t(k)] = p;
          any = true;
        }
      }
    }
    // Back to -1 for the next cone; the rewriting pass also relies on finding this array clean.
    for (int64_t t = b0; t < e0; ++t) where[size_t(r->quadcols[t])] = -1;
    work += uint64_t(d->matcnt[h]) * 4 + uint64_t(e0 - b0) * 2;
  }
  Allocator *a = env->allocator;
  bool ok = true;
  if (any) {
    // Compacted quadratic terms with the shared ones after them, linear
    // terms apart.
    r->quadbeg = take<int64_t>(a, int64_t(ncones) + 1, &ok);
    r->sharedbeg = take<int64_t>(a, int64_t(ncones) + 1, &ok);
    r->linbeg = take<int64_t>(a, int64_t(ncones) + 1, &ok);
    r->pararhs = take<double>(a, ncones, &ok);
    // The new terms are gathered in temporaries because the loop still reads the old terms of
    // later cones from quadcols and quadvals. Prefix q is for pure squares, s for shared terms
    // with both a square and a linear part, l for linear ones.
    std::vector<int32_t> qc, sc, lc;
    std::vector<double> qv, sq, sl, lv;
    // Marks of the second row's columns; where[] (all -1 here) gives a
    // column's position in quad.
    std::vector<char> inlin(size_t(n), 0);
    for (int32_t k = 0; ok && k < ncones; ++k) {
      const int64_t b0 = r->conebeg[k], e0 = r->conebeg[k + 1];
      // These offsets count pure squares only, for now; they are rewritten once the shared terms
      // are merged in.
      r->quadbeg[k] = int64_t(qc.size());
      r->sharedbeg[k] = int64_t(sc.size());
      r->linbeg[k] = int64_t(lc.size());
      const Para &p = para[size_t(k)];
      r->pararhs[k] = 0.0;
      if (p.row2 < 0) {
        for (int64_t t = b0; t < e0; ++t) qc.push_back(r->quadcols[t]), qv.push_back(r->quadvals[t]);
        continue;
      }
      const int32_t h = r->quadcols[b0];
      const int32_t i = p.row2;
      // With x_h - x_o = 2 and x_h + 3 x_j = 5, dd is 2, a2 is 1 and b2 is 5: the right-hand side
      // is (10 - 2) * 2 = 16 and the coefficient of x_j is 3 * 2 * 2 = 12. Indeed (3 - 3 x_j)^2 -
      // (5 - 3 x_j)^2 = 12 x_j - 16.
      r->pararhs[k] = (2 * d->rhs[i] / p.a2 - p.dd) * p.dd;
      // Linear coefficient per column of the second row (not h).
      std::vector<std::pair<int32_t, double>> lin;
      for (int64_t s = rows.beg[size_t(i)]; s < rows.beg[size_t(i) + 1]; ++s) {
        const int32_t j = rows.ind[size_t(s)];
        if (j != h) lin.emplace_back(j, rows.val[size_t(s)] * 2 * p.dd / p.a2);
      }
      std::vector<std::pair<int32_t, double>> quad;
      // Head and tied member leave the quadratic part, since their squares have become the linear
      // terms and the constant.
      for (int64_t t = b0; t < e0; ++t)
        if (r->quadcols[t] != h && r->quadcols[t] != p.o) quad.emplace_back(r->quadcols[t], r->quadvals[t]);
      for (size_t u = 0; u < quad.size(); ++u) where[size_t(quad[u].first)] = int64_t(u);
      for (const auto &l : lin) inlin[size_t(l.first)] = 1;
      for (const auto &qt : quad)
        if (!inlin[size_t(qt.first)]) qc.push_back(qt.first), qv.push_back(qt.second);
      for (const auto &l : lin) {
        const int64_t u = where[size_t(l.first)];
        // A column of the second row that is also a remaining member is stored once, with its
        // square's weight and its linear coefficient side by side. The others go to the purely
        // linear list.
        if (u >= 0) {
          sc.push_back(l.first);
          sq.push_back(quad[size_t(u)].second);
          sl.push_back(l.second);
        } else {
          lc.push_back(l.first);
          lv.push_back(l.second);
        }
      }
      for (const auto &qt : quad) where[size_t(qt.first)] = -1;
      for (const auto &l : lin) inlin[size_t(l.first)] = 0;
    }
    if (ok) {
      r->quadbeg[ncones] = int64_t(qc.size());
      r->sharedbeg[ncones] = int64_t(sc.size());
      r->linbeg[ncones] = int64_t(lc.size());
      // The shared terms follow the compacted quadratic ones in the
      // quadratic arrays too.
      std::vector<int32_t> allc;
      std::vector<double> allv;
      for (int32_t k = 0; k < ncones; ++k) {
        const int64_t q0 = int64_t(allc.size());
        for (int64_t t = r->quadbeg[k]; t < r->quadbeg[k + 1]; ++t)
          allc.push_back(qc[size_t(t)]), allv.push_back(qv[size_t(t)]);
        for (int64_t t = r->sharedbeg[k]; t < r->sharedbeg[k + 1]; ++t)
          allc.push_back(sc[size_t(t)]), allv.push_back(sq[size_t(t)]);
        // The old start is overwritten only after this cone has been copied; the next cone's
        // start, still needed as this one's end, is left for its own turn. The merged terms fit
        // the existing arrays because a rewritten cone has fewer terms than before.
        r->quadbeg[k] = q0;
      }
      r->quadbeg[ncones] = int64_t(allc.size());
      std::copy(allc.begin(), allc.end(), r->quadcols);
      std::copy(allv.begin(), allv.end(), r->quadvals);
      r->sharedcols = dup(a, sc.data(), int64_t(sc.size()), &ok);
      r->sharedquad = dup(a, sq.data(), int64_t(sq.size()), &ok);
      r->sharedlin = dup(a, sl.data(), int64_t(sl.size()), &ok);
      r->lincols = dup(a, lc.data(), int64_t(lc.size()), &ok);
      r->linvals = dup(a, lv.data(), int64_t(lv.size()), &ok);
      work += 4 * uint64_t(allc.size() + lc.size());
    }
  }
  // The cones of every column: quadratic (shared included) and linear terms.
  if (ok) {
    // Zeroed because the first pass below counts into it, one slot ahead, before the running sum
    // makes the starts.
    r->colbeg = static_cast<int64_t *>(zlvsys_calloc(a, size_t(n) + 1, sizeof(int64_t)));
    ok = r->colbeg != nullptr;
  }
  if (ok) {
    std::vector<int32_t> last(size_t(n), -1);
    // Both passes go through this one walk, so the counting and the filling see the same terms in
    // the same order and the slots match.
    auto visit = [&](auto &&f) {
      for (int32_t k = 0; k < ncones; ++k) {
        for (int64_t t = r->quadbeg[k]; t < r->quadbeg[k + 1]; ++t) f(k, r->quadcols[t]);
        for (int64_t t = r->linbeg != nullptr ? r->linbeg[k] : 0; r->linbeg != nullptr && t < r->linbeg[k + 1]; ++t)
          f(k, r->lincols[t]);
      }
    };
    visit([&](int32_t k, int32_t j) {
      // The cone last seen for a column keeps a repeated column from being counted twice within
      // one cone.
      if (last[size_t(j)] != k) last[size_t(j)] = k, ++r->colbeg[j + 1];
    });
    for (int32_t j = 0; j < n; ++j) r->colbeg[j + 1] += r->colbeg[j];
    r->colcones = take<int32_t>(a, r->colbeg[n], &ok);
    // Without this reset, a column that lies in a single cone would look already seen and get no
    // entry in the second pass.
    std::fill(last.begin(), last.end(), -1);
    std::vector<int64_t> at(r->colbeg, r->colbeg + n);
    if (ok)
      visit([&](int32_t k, int32_t j) {
        if (last[size_t(j)] != k) last[size_t(j)] = k, r->colcones[at[size_t(j)]++] = k;
      });
    work += 2 * uint64_t(r->colbeg[n]) + uint64_t(n);
  }
  detmt_charge(env, work);
  if (!ok) {
    mipsocp_free(env, &r);
    return 1001;
  }
  *out = r;
  return 0;
}

// The state's record is cleared before the build, so a failure leaves it with none instead of one
// from an earlier problem. On success the new record is handed to the state and not freed here.
int mipsocp_build(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  if (state == nullptr) return 1004;
  mipsoln_set_conerec(env, state, nullptr);
  MipConeRecord *rec = nullptr;
  const int st = mipsocp_build_record(env, lp, &rec);
  if (st != 0) return st;
  mipsoln_set_conerec(env, state, rec);
  return 0;
}

// Starts the outer approximation with |x_m| <= x_h for each member, written as x_m - x_h <= 0 and
// -x_m - x_h <= 0. A cone with a head and two members offers four rows. *count takes only the
// accepted ones and, on an error, holds those added so far.
int mipsocp_initial_cuts(ZLVENV *env, const MipConeRecord *rec, CutList *list, int32_t *count) {
  if (count != nullptr) *count = 0;
  if (rec == nullptr) return 0;
  std::vector<int32_t> ind(2);
  std::vector<double> val(2);
  for (int32_t k = 0; k < rec->ncones; ++k) {
    const int64_t b0 = rec->conebeg[k], e0 = rec->conebeg[k + 1];
    if (e0 - b0 < 2) continue;
    const int32_t h = rec->members[b0];
    for (int64_t t = b0 + 1; t < e0; ++t)
      for (double s : {1.0, -1.0}) {
        ind = {rec->members[t], h};
        val = {s, -1.0};
        bool taken = false;
        const int st = add_cut(env, list, ind, val, 1e75, &taken);
        if (st != 0) return st;
        if (taken && count != nullptr) ++*count;
      }
  }
  return 0;
}

// Returns false at the first index outside the columns and then leaves both outputs unwritten. No
// members give 0 for both.
bool mipsocpoa_member_sumsq(const double *x, int32_t ncols, const int32_t *members, int64_t count, double *sumsq,
                            double *largest) {
  double sum = 0, big = 0;
  for (int64_t m = 0; m < count; ++m) {
    const int32_t c = members[m];
    if (c < 0 || c >= ncols) return false;
    sum += x[c] * x[c];
    big = std::max(big, std::fabs(x[c]));
  }
  *sumsq = sum;
  *largest = big;
  return true;
}

// For each cone, cuts off the point x with the cone's tangent there. viol carries state between
// calls: on entry it holds each cone's previous violation, on return the current one. A value of
// 1e75 stands for no previous violation, and without the array every cone counts as new.
int mipsocpoa_separate_cones(ZLVENV *env, const MipConeRecord *rec, CutList *list, const double *x, double ratio,
                             int32_t mode, double *viol, int32_t *ncuts, int64_t *nnz, int32_t *nviolated) {
  if (ncuts != nullptr) *ncuts = 0;
  if (nnz != nullptr) *nnz = 0;
  if (nviolated != nullptr) *nviolated = 0;
  if (rec == nullptr || x == nullptr) return 0;
  const double t = rec->tolerance + 1e-13, drop = rec->drop_threshold;
  std::vector<int32_t> ind;
  std::vector<double> val;
  uint64_t work = 0;
  for (int32_t k = 0; k < rec->ncones; ++k) {
    const int64_t b0 = rec->conebeg[k], e0 = rec->conebeg[k + 1];
    if (e0 <= b0) {
      if (viol != nullptr) viol[k] = 0.0;
      continue;
    }
    const int32_t h = rec->members[b0];
    if (h < 0 || h >= rec->ncols) return 1200;
    double sumsq = 0, H = 0;
    if (!mipsocpoa_member_sumsq(x, rec->ncols, rec->members + b0 + 1, e0 - b0 - 1, &sumsq, &H)) return 1200;
    work += uint64_t(e0 - b0) * 2;
    // The negated test also catches a NaN sum, which would otherwise pass into the square root and
    // the comparisons below.
    if (!(sumsq > 0)) {
      if (viol != nullptr) viol[k] = 0.0;
      continue;
    }
    const double norm = std::sqrt(sumsq);
    const double v = norm - x[h];
    // Must be read before the next line replaces it with the current violation.
    const double prev = viol != nullptr ? viol[k] : 1e75;
    if (viol != nullptr) viol[k] = v;
    const double M = std::max(norm, H);
    // Members all within the drop threshold give no cut; the cone still
    // counts as violated when it is.
    bool cut;
    // The basic test is relative: members 3 and 4 with head 4 give v = 1 and v / M = 0.2. Mode 0
    // also wants a new cone, a violation above 10000 or one below half the previous: after 0.4, a
    // value of 0.1 is cut and 0.3 is not. Mode 1 drops that condition, and higher modes also cut
    // at points that satisfy the cone.
    if (H <= drop) cut = false;
    else if (mode >= 3) cut = true;
    else if (mode == 2) cut = v > -1e8 || v / M > t;
    else cut = v / M > t && (mode >= 1 || prev == 1e75 || v > 10000 || v < 0.5 * prev);
    // This test is absolute, unlike the one for cutting. With tolerance 1e-6, v = 1e-5 and M =
    // 100, the cone is violated but v / M = 1e-7 gives no cut in modes 0 and 1.
    const bool violated = v > rec->tolerance;
    bool taken = false;
    if (cut) {
      ind.clear();
      val.clear();
      // Members that are tiny relative to the norm are left out of the cut, since they would
      // spread its coefficients widely.
      const double keep = std::max(1.0, M) * drop;
      double w2 = 0, T = 0, S = 1e300;
      for (int64_t m = b0 + 1; m < e0; ++m) {
        const double xv = x[rec->members[m]];
        if (std::fabs(xv) <= keep) continue;
        ind.push_back(rec->members[m]);
        val.push_back(xv);
        w2 += xv * xv;
        T = std::max(T, std::fabs(xv));
        S = std::min(S, std::fabs(xv));
      }
      // The norm is taken again over the kept members only. For these, sum x_m y_m <= w * |y| <= w
      // * y_h holds at every point y of the cone, so leaving members out keeps the cut valid.
      const double w = std::sqrt(w2);
      // Largest over smallest coefficient must stay within ratio. The empty test comes first
      // because S still has its starting value when no member was kept.
      if (!ind.empty() && ratio >= std::max(w, T) / S) {
        ind.push_back(h);
        // For members 3 and 4 the row is 3 y_1 + 4 y_2 - 5 y_h <= 0; at the point with head 4 its
        // left side is 25 - 20 = 5, so the point is cut off.
        val.push_back(-w);
        const int32_t nz = int32_t(ind.size());
        const int st = add_cut(env, list, ind, val, ratio, &taken);
        if (st != 0) return st;
        if (taken) {
          if (ncuts != nullptr) ++*ncuts;
          if (nnz != nullptr) *nnz += nz;
        }
      }
    }
    // Counts the violated cones that this call did not deal with: no cut was tried, its
    // coefficients spread too far, or the list found it a duplicate or rejected it.
    if (violated && !taken && nviolated != nullptr) ++*nviolated;
  }
  detmt_charge(env, work);
  return 0;
}
