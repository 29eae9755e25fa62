/*
 * Replaces cones and separable quadratic rows of a presolved mixed-integer problem by linear rows
 * over added columns that stand for x^2 / h, x^2 or 1 / h. mipsocpdisagg_presolve gathers the
 * cones and a row-wise matrix, mipsocpdisagg_linearize turns them into a list of columns and a
 * ConeData record, and mipsocpdisagg_install writes the rows and hands the record to the problem.
 * The columns must be on the problem before installation, since the rows name them. A status of 0
 * without a record means that the step was not taken.
 */
#include "zelvo/mipext/mipsocpdisagg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipext/mipsocp_conedata.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/presolve_parallel.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

template <class T>
T *alloc_n(Allocator *a, int64_t n) {
  // An empty array still gets one zeroed entry, so a null result can only mean that memory ran
  // out.
  if (n < 1) n = 1;
  return static_cast<T *>(zlvsys_calloc(a, size_t(n), sizeof(T)));
}

// Keeps links between columns within a usable range; zero, infinite and NaN factors fail as well.
bool scale_ok(double s) { return std::fabs(s) > 1e-5 && std::fabs(s) < 1e5; }

// One constraint while it is built: head (or -1), members with their
// coefficients (head first when present), constant, partner, kind.
struct Cons {
  // partner is -2 for none, -1 while a column for 1 / head is still to be made, otherwise a column
  // index. kind takes the values of ConeData::kinds.
  int32_t head = -1;
  std::vector<int32_t> cols;
  std::vector<double> coefs;
  double constant = 0.0;
  int32_t partner = -2;
  int32_t kind = 0;
};

bool in_range(int32_t v, int32_t n) { return v >= 0 && v < n; }

// Index checks of everything the linearisation reads.
bool input_valid(const DisaggInput *in) {
  if (in->ncols < 0 || in->ncons < 0 || in->orig_ncols < 0 || in->orig_nrows < 0 || in->nrows < 0)
    return false;
  if (in->ncons > 0 && (in->cone_beg == nullptr || in->constant == nullptr)) return false;
  for (int32_t c = 0; c < in->ncols; ++c) {
    if (in->col_orig != nullptr && !in_range(in->col_orig[c], in->orig_ncols)) return false;
    if (in->cone_beg != nullptr) {
      if (in->cone_beg[c] > in->cone_beg[c + 1]) return false;
      for (int64_t t = in->cone_beg[c]; t < in->cone_beg[c + 1]; ++t) {
        const int32_t r = in->cone_ref[t];
        // A head is stored as -1 - constraint so that constraint 0 can be told from its head: -1
        // is the head of constraint 0, -3 that of constraint 2.
        if (!in_range(r >= 0 ? r : -1 - r, in->ncons)) return false;
      }
    }
    if (in->col_beg != nullptr)
      for (int64_t t = in->col_beg[c]; t < in->col_beg[c] + in->col_cnt[c]; ++t)
        if (!in_range(in->col_row[t], in->nrows)) return false;
  }
  // Only the upper bound is tested, because a negative entry is the legal mark of a removed
  // column.
  for (int32_t j = 0; j < in->orig_ncols; ++j)
    if (in->orig_col != nullptr && in->orig_col[j] >= in->ncols) return false;
  for (int32_t r = 0; r < in->nrows; ++r)
    if (in->row_orig != nullptr && !in_range(in->row_orig[r], in->orig_nrows)) return false;
  for (int32_t i = 0; i < in->orig_nrows; ++i)
    for (int64_t t = in->row_beg[i]; t < in->row_beg[i] + in->row_len[i]; ++t)
      if (!in_range(in->row_ind[t], in->orig_ncols)) return false;
  return true;
}

// The presolved column of original column j, -1 when removed.
int32_t pre_col(const DisaggInput *in, int32_t j) {
  return in->orig_col != nullptr ? in->orig_col[j] : j;
}

}  // namespace

int mipsocpdisagg_colname(int64_t k, char *buf, size_t n) {
  return std::snprintf(buf, n, "QL%lld", static_cast<long long>(k));
}

// Follows the links to the column that is its own parent and returns the factor with x_col = scale
// * x_root. The chain must be free of cycles, which the caller ensures by linking larger root
// indices to smaller ones.
int32_t mipsocpdisagg_find_root(int32_t col, int32_t *parents, double *scales, double *scale) {
  int32_t root = col;
  double total = 1.0;
  while (parents[root] != root) {
    total *= scales[root];
    root = parents[root];
  }
  *scale = total;
  // Shorten the path: each column's factor to the root is the remaining
  // product.
  double t = total;
  // With links c to b of factor 2 and b to a of factor 3, total is 6: c is linked to a with 6,
  // then 6 / 2 = 3 is left for b. A column whose combined factor fails scale_ok keeps its old
  // link, which is still correct.
  for (int32_t u = col; u != root;) {
    const int32_t next = parents[u];
    const double su = scales[u];
    if (scale_ok(t)) {
      parents[u] = root;
      scales[u] = t;
    }
    t = su != 0.0 ? t / su : 0.0;
    u = next;
  }
  return root;
}

int mipsocpdisagg_linearize(ZLVENV *env, const DisaggInput *in, int32_t *nadded,
                            DisaggColumn **added, ConeData **record) {
  *nadded = 0;
  *added = nullptr;
  *record = nullptr;
  // Outputs are cleared before any exit, so a caller can tell a skipped step from a finished one
  // by the null record.
  if (in == nullptr || in->ncons == 0 || zlvparams_int_or(env, 2188, 0) == -1) return 0;
  if (!input_valid(in)) return 1003;
  Allocator *a = env->allocator;
  const int32_t n = in->ncols;
  uint64_t work = 0;
  try {
    const size_t un = static_cast<size_t>(n);
    std::vector<int32_t> parent(un);
    std::vector<double> scale(un, 1.0), rootscale(un, 1.0);
    std::vector<int32_t> root(un);
    for (int32_t c = 0; c < n; ++c) parent[size_t(c)] = root[size_t(c)] = c;
    // The scaling groups, and the move of squares to their roots further down, are used only for
    // these two reduce values; otherwise each column stays its own root with factor 1.
    const bool primal = in->reduce == 1 || in->reduce == 3;
    if (primal) {
      // Scaling groups from kept two-entry equalities a1 x1 + a2 x2 = 0.
      // Links are made between the current roots, so that no column loses
      // the link it already has.
      for (int32_t i = 0; i < in->orig_nrows; ++i) {
        if (in->orig_row[i] < 0 || in->row_sense[i] != 'E' || in->row_len[i] != 2 ||
            std::fabs(in->row_rhs[i]) >= 1e-10)
          continue;
        const int64_t b = in->row_beg[i];
        const int32_t c1 = pre_col(in, in->row_ind[b]), c2 = pre_col(in, in->row_ind[b + 1]);
        if (c1 < 0 || c2 < 0 || c1 == c2) continue;
        double s1 = 1.0, s2 = 1.0;
        const int32_t r1 = mipsocpdisagg_find_root(c1, parent.data(), scale.data(), &s1);
        const int32_t r2 = mipsocpdisagg_find_root(c2, parent.data(), scale.data(), &s2);
        // Both columns already hang on one root, so the row offers no new link, and linking a root
        // to itself would spoil the group.
        if (r1 == r2) continue;
        // Multiplying by the factors to the roots rewrites the row as a1 x_r1 + a2 x_r2 = 0.
        const double a1 = in->row_val[b] * s1, a2 = in->row_val[b + 1] * s2;
        if (std::fabs(a1) <= 1e-10 || std::fabs(a2) <= 1e-10) continue;
        const bool first_small = r1 < r2;
        const double a_small = first_small ? a1 : a2, a_large = first_small ? a2 : a1;
        const double rho = -a_small / a_large;
        if (!scale_ok(rho)) continue;
        // The larger index is linked to the smaller. For 2 x3 - 4 x7 = 0 the factor is -2 / -4 =
        // 0.5, so column 7 gets parent 3 with x7 = 0.5 x3.
        const int32_t large = first_small ? r2 : r1, small = first_small ? r1 : r2;
        parent[size_t(large)] = small;
        scale[size_t(large)] = rho;
        work += 8;
      }
      // Roots are looked up once all links exist; only columns that occur in a cone need one.
      for (int32_t c = 0; c < n; ++c)
        if (in->cone_beg[c + 1] > in->cone_beg[c]) {
          double s = 1.0;
          root[size_t(c)] = mipsocpdisagg_find_root(c, parent.data(), scale.data(), &s);
          rootscale[size_t(c)] = s;
        }
    }
    // Constraint arrays, head first.
    std::vector<Cons> cons(size_t(in->ncons));
    for (int32_t c = 0; c < n; ++c)
      for (int64_t t = in->cone_beg[c]; t < in->cone_beg[c + 1]; ++t) {
        const int32_t r = in->cone_ref[t];
        Cons &k = cons[size_t(r >= 0 ? r : -1 - r)];
        if (r < 0) {
          if (k.head >= 0) return 1003;  // two heads
          k.head = c;
        } else {
          k.cols.push_back(c);
          k.coefs.push_back(1.0);
        }
      }
    // The input reads sum x_m^2 - h^2 + c <= 0. With a head, dividing by h gives sum x_m^2 / h - h
    // + c / h <= 0, so a positive c needs a column for 1 / h. Without a head, c moves to the right
    // side as -c.
    for (int32_t q = 0; q < in->ncons; ++q) {
      Cons &k = cons[size_t(q)];
      const double c = in->constant[q];
      if (k.head >= 0) {
        // A negative constant (a fixed head) cannot be written over the
        // rotated cones: the step is not taken.
        if (c < -1e-10) return 0;
        k.cols.insert(k.cols.begin(), k.head);
        k.coefs.insert(k.coefs.begin(), -1.0);
        k.constant = c;
        k.partner = c > 1e-10 ? -1 : -2;
      } else {
        k.constant = -c;
        if (-c < -1e-10) return 0;
      }
      const size_t members = k.cols.size() - (k.head >= 0 ? 1 : 0);
      // A head with at most three members and no constant stays a cone (2), a constraint without a
      // head is separable (3), the rest is disaggregated (1). Five members under a head give kind
      // 1, three give kind 2 unless a constant is present.
      k.kind = k.head >= 0 && members <= 3 && k.partner == -2 ? 2 : k.head < 0 ? 3 : 1;
      work += k.cols.size();
    }
    // Paraboloid rows: the head tied to a member o by h +- o = b.
    for (Cons &k : cons) {
      if (k.head < 0 || in->col_beg == nullptr) continue;
      const int32_t h = k.head;
      for (int64_t t = in->col_beg[h]; t < in->col_beg[h] + in->col_cnt[h]; ++t) {
        const int32_t oi = in->row_orig[in->col_row[t]];
        if (in->row_len[oi] != 2 || in->row_sense[oi] != 'E' || std::fabs(in->row_rhs[oi]) <= 1e-10)
          continue;
        const int64_t b = in->row_beg[oi];
        const double a1 = in->row_val[b], a2 = in->row_val[b + 1];
        // Only equal magnitudes let the difference of the two squares factor into a linear term.
        if (std::fabs(std::fabs(a1) - std::fabs(a2)) > 1e-10) continue;
        const int32_t c1 = pre_col(in, in->row_ind[b]), c2 = pre_col(in, in->row_ind[b + 1]);
        const int32_t o = c1 == h ? c2 : c2 == h ? c1 : -1;
        const double ao = c1 == h ? a2 : a1;
        if (o < 0 || o == h) continue;
        size_t at = 0;
        for (size_t m = 1; m < k.cols.size(); ++m)
          if (k.cols[m] == o) at = m;
        // The tied column must itself be a member, since its square is what cancels that of the
        // head.
        if (at == 0) continue;
        // Dividing the row by ao gives o + h = d or o - h = d, hence o^2 - h^2 is d (o - h) or d
        // (o + h). For h + o = 4, d is 4 and the terms are 4 o - 4 h: at h = 3, o = 1 both sides
        // are -8. The constraint is then separable, with head and partner linear, and its constant
        // goes to the right side.
        const double d = in->row_rhs[oi] / ao;
        k.kind = 3;
        k.partner = o;
        k.coefs[0] = a1 * a2 >= 0 ? -d : d;
        k.coefs[at] = d;
        k.constant = -k.constant;
        break;
      }
      work += 2 * uint64_t(in->col_cnt[h]);
    }
    // Squared members of separable rows move to their roots; the squares
    // of columns x = s r carry s^2.
    if (primal)
      for (Cons &k : cons) {
        if (k.kind != 3) continue;
        for (size_t m = k.head >= 0 ? 1 : 0; m < k.cols.size(); ++m) {
          const int32_t c = k.cols[m];
          // The partner enters linearly. A square moved onto the partner's index would be merged
          // into that linear coefficient below, so such columns stay where they are.
          if (c == k.partner || root[size_t(c)] == k.partner) continue;
          k.cols[m] = root[size_t(c)];
          // Overwriting is enough, since these members still have coefficient 1: x = 0.5 r turns
          // x^2 into 0.25 r^2.
          k.coefs[m] = rootscale[size_t(c)] * rootscale[size_t(c)];
        }
      }
    // Merge equal members (the partner stays last); members equal to the
    // head go into its coefficient.
    for (Cons &k : cons) {
      const size_t first = k.head >= 0 ? 1 : 0;
      std::vector<std::pair<int32_t, double>> m;
      double partner_coef = 0.0;
      bool has_partner = false;
      for (size_t t = first; t < k.cols.size(); ++t) {
        if (k.cols[t] == k.partner) {
          partner_coef += k.coefs[t];
          has_partner = true;
        } else {
          m.emplace_back(k.cols[t], k.coefs[t]);
        }
      }
      // Sorting brings equal columns together, so comparing with the last entry is enough to merge
      // them: squares 1 r^2 and 0.25 r^2 become 1.25 r^2.
      std::sort(m.begin(), m.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
      std::vector<int32_t> cols;
      std::vector<double> coefs;
      double headcoef = k.head >= 0 ? k.coefs[0] : 0.0;
      for (size_t t = 0; t < m.size(); ++t) {
        // In a separable row the head enters linearly: a square of the head
        // stays a member of its own and is not added into that coefficient.
        if (k.head >= 0 && m[t].first == k.head && k.kind != 3) {
          headcoef += m[t].second;
          continue;
        }
        if (!cols.empty() && cols.back() == m[t].first) coefs.back() += m[t].second;
        else cols.push_back(m[t].first), coefs.push_back(m[t].second);
      }
      if (has_partner) cols.push_back(k.partner), coefs.push_back(partner_coef);
      k.cols.clear();
      k.coefs.clear();
      if (k.head >= 0) {
        k.cols.push_back(k.head);
        k.coefs.push_back(headcoef);
        // A head outweighed by its own squares leaves no cone to write; a
        // kept cone read without its coefficients would be a weaker one, so
        // nothing is linearised.
        if (headcoef > 0 && k.kind != 3) return 0;
      }
      k.cols.insert(k.cols.end(), cols.begin(), cols.end());
      k.coefs.insert(k.coefs.end(), coefs.begin(), coefs.end());
      work += 4 * m.size() + 1;
    }
    // Column budget.
    int64_t budget = 0;
    // Counts the columns to add: a disaggregated cone with five members and a constant needs six,
    // a separable row one per square. Squares shared between separable rows are counted
    // repeatedly, so this is an upper bound.
    for (const Cons &k : cons) {
      const size_t first = k.head >= 0 ? 1 : 0;
      if (k.kind == 1) budget += int64_t(k.cols.size() - first) + (k.partner == -1 ? 1 : 0);
      if (k.kind == 3)
        for (size_t t = first; t < k.cols.size(); ++t) budget += k.cols[t] != k.partner ? 1 : 0;
    }
    // With only kept cones there is nothing to add; above the cap the step is not taken.
    if (budget == 0 || budget > 2147483) return 0;
    // Added columns, in constraint and member order.
    std::vector<DisaggColumn> cols;
    // sources holds presolved column indices, whereas DisaggColumn holds original ones.
    std::vector<int32_t> sources;
    // Added column for the plain square of each presolved column, -1 while there is none. All
    // separable rows share it, so a column squared in two of them gets one added column.
    std::vector<int32_t> square(un, -1);
    auto orig = [&](int32_t c) { return in->col_orig != nullptr ? in->col_orig[c] : c; };
    for (Cons &k : cons) {
      const size_t first = k.head >= 0 ? 1 : 0;
      if (k.kind == 1) {
        for (size_t t = first; t < k.cols.size(); ++t) {
          const int32_t mcol = k.cols[t];
          cols.push_back({orig(mcol), orig(k.head)});
          sources.push_back(mcol);
          // Added columns are numbered from n: with n = 12 the first is 12. From here on the entry
          // names the quotient column and no longer the member; the head in entry 0 stays an
          // original member of the problem.
          k.cols[t] = n + int32_t(cols.size()) - 1;
        }
        // The pending mark becomes a real column for 1 / h. Its source of -1 tells that it stands
        // for no square.
        if (k.partner == -1) {
          cols.push_back({-1, orig(k.head)});
          sources.push_back(-1);
          k.partner = n + int32_t(cols.size()) - 1;
        }
      } else if (k.kind == 3) {
        for (size_t t = first; t < k.cols.size(); ++t) {
          const int32_t mcol = k.cols[t];
          // The partner stays itself, as it enters the row linearly.
          if (mcol == k.partner) continue;
          if (square[size_t(mcol)] < 0) {
            cols.push_back({orig(mcol), -1});
            sources.push_back(mcol);
            square[size_t(mcol)] = n + int32_t(cols.size()) - 1;
          }
          k.cols[t] = square[size_t(mcol)];
        }
      }
    }
    // The record before installation.
    const int32_t nc = int32_t(cons.size());
    int64_t total = 0;
    for (const Cons &k : cons) total += int64_t(k.cols.size());
    // Zeroed, so heads and rows stay null and nkept stays 0 until mipsocpdisagg_install fills
    // them.
    auto *rec = static_cast<ConeData *>(zlvsys_calloc(a, 1, sizeof(ConeData)));
    if (rec == nullptr) return 1001;
    rec->firstcol = n;
    rec->ncols = int32_t(cols.size());
    rec->ncons = nc;
    rec->firstrow = rec->rowend = -1;
    rec->sources = alloc_n<int32_t>(a, rec->ncols);
    rec->begin = alloc_n<int64_t>(a, int64_t(nc) + 1);
    rec->members = alloc_n<int32_t>(a, total);
    rec->coefs = alloc_n<double>(a, total);
    rec->constants = alloc_n<double>(a, nc);
    rec->partners = alloc_n<int32_t>(a, nc);
    rec->kinds = alloc_n<int32_t>(a, nc);
    auto *out = alloc_n<DisaggColumn>(a, rec->ncols);
    if (rec->sources == nullptr || rec->begin == nullptr || rec->members == nullptr ||
        rec->coefs == nullptr || rec->constants == nullptr || rec->partners == nullptr ||
        rec->kinds == nullptr || out == nullptr) {
      // Arrays that were not obtained are null in the zeroed record, so freeing a partly filled
      // one works.
      mipsocp_conedata_free(env, &rec);
      zlvsys_free(a, &out);
      return 1001;
    }
    // Every disaggregated column keeps its source, also where one column is
    // a member of several cones: the cuts enforce each through its source.
    for (int32_t c = 0; c < rec->ncols; ++c) {
      rec->sources[c] = sources[size_t(c)];
      // Columns for 1 / h are left out of this count, so nsquares may be below ncols.
      rec->nsquares += sources[size_t(c)] >= 0 ? 1 : 0;
      out[c] = cols[size_t(c)];
    }
    int64_t at = 0;
    for (int32_t q = 0; q < nc; ++q) {
      const Cons &k = cons[size_t(q)];
      // Constraints with 5 and 3 entries give begin 0, 5, 8; the head is among the entries.
      rec->begin[q] = at;
      for (size_t t = 0; t < k.cols.size(); ++t, ++at) {
        rec->members[at] = k.cols[t];
        rec->coefs[at] = k.coefs[t];
      }
      rec->constants[q] = k.constant;
      rec->partners[q] = k.partner;
      rec->kinds[q] = k.kind;
    }
    rec->begin[nc] = at;
    work += 3 * uint64_t(at) + uint64_t(rec->ncols);
    // Work is charged only when a record is produced; the exits above leave the clock alone.
    detclock_charge(detmt_env_clock(env), work);
    *record = rec;
    *added = out;
    *nadded = rec->ncols;
    return 0;
  } catch (const std::bad_alloc &) {
    // No vector grows after the record is allocated, so running out of memory here leaves no
    // record behind.
    return 1001;
  }
}

// Takes over the record in both outcomes: on success lp's block owns it, on failure it is freed,
// and *record is null either way.
int mipsocpdisagg_install(ZLVENV *env, ZLVLP *lp, ConeData **record) {
  if (record == nullptr || *record == nullptr) return 0;
  ConeData *rec = *record;
  Allocator *a = env->allocator;
  int status = 0;
  // The rows refer to the added columns, so these must already exist on lp.
  if (lp == nullptr || lp->lpdata == nullptr || rec->firstcol + rec->ncols > lp->lpdata->cols)
    status = 1003;
  try {
    std::vector<double> rhs;
    std::vector<char> sense;
    std::vector<int64_t> beg;
    std::vector<int32_t> ind;
    std::vector<double> val;
    const int32_t nc = rec->ncons;
    for (int32_t q = 0; q < nc && status == 0; ++q) {
      if (rec->kinds[q] == 2) continue;
      beg.push_back(int64_t(ind.size()));
      for (int64_t t = rec->begin[q]; t < rec->begin[q + 1]; ++t) {
        ind.push_back(rec->members[t]);
        val.push_back(rec->coefs[t]);
      }
      // Only a disaggregated cone gets its partner appended: four members with constant 2 give -h
      // + d1 + d2 + d3 + d4 + 2 p <= 0. The partner of a separable row is already among its
      // members and would be entered twice.
      const bool with_partner = rec->kinds[q] == 1 && rec->partners[q] != -2;
      if (with_partner) {
        ind.push_back(rec->partners[q]);
        val.push_back(rec->constants[q]);
      }
      rhs.push_back(with_partner ? 0.0 : rec->constants[q]);
      sense.push_back('L');
    }
    const int32_t added = int32_t(rhs.size());
    if (status == 0 && added > 0) {
      status = uchange_addrows(env, lp, 0, added, int64_t(ind.size()), rhs.data(), sense.data(),
                               beg.data(), ind.data(), val.data(), nullptr, nullptr);
      // Flushed before lpdata->rows is read, because firstrow is found by counting back from that
      // number.
      if (status == 0) status = cache_flush(env, lp, 1);
    }
    if (status == 0) {
      rec->heads = alloc_n<int32_t>(a, nc);
      rec->rows = alloc_n<int32_t>(a, nc);
      if (rec->heads == nullptr || rec->rows == nullptr) status = 1001;
    }
    if (status == 0) {
      const int32_t m = lp->lpdata->rows;
      // With 12 rows after adding 3, firstrow is 9 and rowend 12. When every constraint is a kept
      // cone both are -1.
      rec->firstrow = added > 0 ? m - added : -1;
      rec->rowend = added > 0 ? m : -1;
      int32_t row = rec->firstrow, kept = 0;
      int64_t at = 0;
      // Packs the kept cones to the front of begin and members in place. This works because kept
      // never passes q and at never passes b, so only entries already read are overwritten. Kinds
      // 1, 2, 2 with begin 0, 5, 8, 12 become begin 0, 3, 7 and nkept = 2.
      for (int32_t q = 0; q < nc; ++q) {
        const int64_t b = rec->begin[q], e = rec->begin[q + 1];
        rec->heads[q] = e > b ? rec->members[b] : -1;
        if (rec->kinds[q] != 2) {
          // The rows were added in constraint order, so counting up finds each one. For a kept
          // cone rows holds its position among the kept cones instead.
          rec->rows[q] = row++;
          continue;
        }
        rec->rows[q] = kept;
        rec->begin[kept++] = at;
        for (int64_t t = b; t < e; ++t) rec->members[at++] = rec->members[t];
      }
      rec->begin[kept] = at;
      rec->nkept = kept;
      // The coefficients still follow the old layout, which no longer matches the packed members,
      // and the added rows now carry both arrays' values.
      zlvsys_free(a, &rec->coefs);
      zlvsys_free(a, &rec->constants);
      status = mipsocp_attach_conedata(env, lp, record);
    }
  } catch (const std::bad_alloc &) {
    status = 1001;
  }
  // A successful attach has cleared *record, so this frees only what lp did not take.
  if (status != 0) mipsocp_conedata_free(env, record);
  return status;
}

namespace {

// The cone entries of p's quadratic constraints: per column, k for a
// member of constraint k and -1 - k for its head; false when a constraint
// is no cone of the reduced form (a linear part, an off-diagonal term, a
// coefficient other than 1 and -1, two heads, a sense other than 'L').
bool cone_entries(const ZLVLP *p, std::vector<int64_t> *beg, std::vector<int32_t> *ref,
                  std::vector<double> *constant, uint64_t *work) {
  const QConstrBlock *qb = p->qcdata;
  const int32_t n = p->lpdata->cols;
  const int32_t nq = qb != nullptr ? qb->count : 0;
  std::vector<std::vector<int32_t>> per(size_t(std::max(n, 0)));
  // Each constant is the negated right side, so that a constraint reads squares + constant <= 0.
  constant->assign(size_t(nq), 0.0);
  for (int32_t k = 0; k < nq; ++k) {
    const QConstr *q = qb->records[k];
    if (q == nullptr || q->sense != 'L' || q->lincnt != 0) return false;
    int heads = 0;
    for (int64_t t = 0; t < q->quadcnt; ++t) {
      const int32_t i = q->quadrow[t], j = q->quadcol[t];
      const double v = q->quadval[t];
      if (i != j || i < 0 || i >= n) return false;
      if (v == 1.0) {
        per[size_t(i)].push_back(k);
      } else if (v == -1.0 && ++heads == 1) {
        per[size_t(i)].push_back(-1 - k);
      } else {
        return false;
      }
    }
    *work += uint64_t(q->quadcnt);
    (*constant)[size_t(k)] = -q->rhs;
  }
  beg->assign(size_t(n) + 1, 0);
  ref->clear();
  // Joins the lists per column into one array. Column j owns ref entries beg[j] up to beg[j + 1],
  // in rising constraint order.
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t k : per[size_t(j)]) ref->push_back(k);
    (*beg)[size_t(j) + 1] = int64_t(ref->size());
  }
  return true;
}

}  // namespace

int mipsocpdisagg_presolve(ZLVENV *env, PresolveState *ps, ZLVLP *p, const int32_t *col_keep, int32_t n) {
  if (ps == nullptr || p == nullptr || p->lpdata == nullptr || ps->is_mip == 0 || ps->presolve_on == 0) return 0;
  if (p->qcdata == nullptr || p->qcdata->count == 0 || zlvparams_int_or(env, 2188, 0) == -1) return 0;
  // Strategies other than 0 and 2 leave the problem as it is.
  const int32_t strategy = zlvparams_int_or(env, ZLV_PARAM_MIQCPSTRAT, 0);
  if (strategy != 0 && strategy != 2) return 0;
  const LpData *d = p->lpdata;
  if (d->cols != n) return 1003;
  // col_keep translates a column of p into one of the presolve state; it is checked here because
  // it is used as an index below.
  for (int32_t c = 0; c < n; ++c)
    if (col_keep[c] < 0 || col_keep[c] >= ps->ncols) return 1003;
  uint64_t work = 0;
  DisaggColumn *cols = nullptr;
  ConeData *rec = nullptr;
  int32_t nadded = 0;
  int st = 0;
  try {
    std::vector<int64_t> cbeg;
    std::vector<int32_t> cref;
    std::vector<double> constant;
    if (!cone_entries(p, &cbeg, &cref, &constant, &work)) return 0;
    // The presolved problem is its own original numbering here: its rows
    // row-wise, identity maps.
    const int32_t m = d->rows;
    // One entry more than needed keeps the array from being empty when there are neither columns
    // nor rows.
    std::vector<int32_t> ident(size_t(std::max(n, m)) + 1);
    for (size_t t = 0; t < ident.size(); ++t) ident[t] = int32_t(t);
    std::vector<int32_t> rlen(size_t(m), 0);
    for (int32_t j = 0; j < n; ++j)
      for (int64_t t = d->matbeg[j]; t < d->matbeg[j] + d->matcnt[j]; ++t) ++rlen[size_t(d->matind[t])];
    // Row lengths 2, 0, 3 give starts 0, 2, 2, 5. fill is a moving copy of the starts, so rbeg is
    // still intact when it is passed on.
    std::vector<int64_t> rbeg(size_t(m) + 1, 0);
    for (int32_t i = 0; i < m; ++i) rbeg[size_t(i) + 1] = rbeg[size_t(i)] + rlen[size_t(i)];
    std::vector<int64_t> fill(rbeg.begin(), rbeg.end() - 1);
    std::vector<int32_t> rind(static_cast<size_t>(rbeg[size_t(m)]));
    std::vector<double> rval(static_cast<size_t>(rbeg[size_t(m)]));
    for (int32_t j = 0; j < n; ++j)
      for (int64_t t = d->matbeg[j]; t < d->matbeg[j] + d->matcnt[j]; ++t) {
        const int64_t at = fill[size_t(d->matind[t])]++;
        rind[size_t(at)] = j;
        rval[size_t(at)] = d->matval[t];
      }
    work += 3 * uint64_t(rbeg[size_t(m)]) + uint64_t(n) + uint64_t(m);
    DisaggInput in{};
    in.ncols = n;
    in.col_orig = ident.data();
    in.orig_ncols = n;
    in.orig_col = ident.data();
    in.orig_nrows = m;
    in.orig_row = ident.data();
    in.row_beg = rbeg.data();
    in.row_len = rlen.data();
    in.row_ind = rind.data();
    in.row_val = rval.data();
    in.row_rhs = d->rhs;
    in.row_sense = d->sense;
    in.nrows = m;
    in.row_orig = ident.data();
    in.col_beg = d->matbeg;
    in.col_cnt = d->matcnt;
    in.col_row = d->matind;
    in.cone_beg = cbeg.data();
    in.cone_ref = cref.data();
    in.ncons = int32_t(constant.size());
    in.constant = constant.data();
    in.reduce = ps->reduce;
    // Covers the work done here; mipsocpdisagg_linearize charges its own.
    detmt_charge(env, work);
    st = mipsocpdisagg_linearize(env, &in, &nadded, &cols, &rec);
    if (st == 0 && rec != nullptr && nadded > 0) {
      // The added columns on the presolved problem, named when it names its
      // columns.
      std::vector<double> zero(size_t(nadded), 0.0), inf(size_t(nadded), 1e20);
      std::vector<char> types(size_t(nadded), 'C');
      std::vector<std::string> names;
      std::vector<const char *> np;
      if (d->colnames != nullptr) {
        char b[32];
        for (int32_t k = 0; k < nadded; ++k) {
          mipsocpdisagg_colname(k, b, sizeof b);
          names.emplace_back(b);
        }
        // Pointers are taken only after names is complete, since a growing vector moves its
        // strings and would leave them dangling.
        for (const std::string &s : names) np.push_back(s.c_str());
      }
      st = uchange_newcols(env, p, nadded, zero.data(), zero.data(), inf.data(), types.data(),
                           np.empty() ? nullptr : np.data());
      if (st == 0) st = cache_sync_lp(env, p);
      // The same columns in the state, mapped to p's, each with the record
      // that makes its value from the columns it stands for: x_m^2 / x_h,
      // x_m^2 (no head) or 1 / x_h (no source).
      const int32_t first = ps->ncols;
      // first was read before this call, so it is the state's index of the first new column.
      if (st == 0) st = preutil_add_columns(env, ps, nadded, 'C', 0.0, 0.0, 1e20);
      for (int32_t k = 0; k < nadded && st == 0; ++k) {
        const int32_t c = first + k;
        // The two numberings differ: with 20 columns in the state and 12 in p, the first added
        // column is 20 in the state and 12 in p.
        ps->col_code[c] = n + k;
        const DisaggColumn &dc = cols[k];
        // The identity maps make source and head indices of p, and col_keep turns them into the
        // state's; -1 says that the column has no source or no head.
        const int32_t f1 = dc.source >= 0 && dc.source < n ? col_keep[dc.source] : -1;
        const int32_t f2 = dc.head >= 0 && dc.head < n ? col_keep[dc.head] : -1;
        st = presolve_push_quotient_record(env, ps, c, f1, f2);
      }
      if (st == 0) st = mipsocpdisagg_install(env, p, &rec);
    }
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  // mipsocpdisagg_install leaves rec null, so this applies when an earlier step failed or no
  // column was added.
  if (rec != nullptr) mipsocp_conedata_free(env, &rec);
  zlvsys_free(env->allocator, &cols);
  return st;
}
