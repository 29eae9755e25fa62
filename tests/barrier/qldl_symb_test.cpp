// Symbolic phase of the augmented system's LDL' factor against a reference
// elimination on the graph: the row lists of the supernodes, the merging of
// consecutive pivots, the tree and the statistics; dense columns ordered
// with the rows; the columns marked as holding Q.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "nbd_qpfix.h"
#include "zelvo.h"
#include "zelvo/barrier/nbd.h"
#include "zelvo/barrier/qldl.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/message.h"

namespace {

using zelvo_test::NbdRun;

struct Capture {
  std::string text;
  static void fn(void *h, const char *t) { static_cast<Capture *>(h)->text += t; }
};

// An arrow LP: column 0 in every row, column j (1 <= j < n) in row j only
// (n = m = 10, so column 0 has 10 of the 19 entries: 10 / 5 > 19 / 10).
// Q, when given as (row, column) pairs of both triangles, is added.
struct SymbCase {
  NbdRun run;
  NbdIterate it;
  NbdWork w;
  QLdlFactor *f = nullptr;
  int n = 10, m = 10;
  std::vector<std::set<int>> adj;  // reference graph over the n + m vertices

  explicit SymbCase(int qform, bool withq) {
    std::vector<double> obj(n, 0.0), lb(n, 0.0), ub(n, 1e20), rhs(m, 1.0), vals;
    std::vector<char> sense(m, 'E');
    std::vector<int> beg(n), cnt(n), ind;
    for (int j = 0; j < n; ++j) {
      beg[j] = int(ind.size());
      if (j == 0)
        for (int i = 0; i < m; ++i) ind.push_back(i);
      else
        ind.push_back(j);
      cnt[j] = int(ind.size()) - beg[j];
    }
    vals.assign(ind.size(), 1.0);
    EXPECT_EQ(ZLVcopylp(run.env, run.lp, n, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(),
                        cnt.data(), ind.data(), vals.data(), lb.data(), ub.data(), nullptr),
              0);
    adj.assign(size_t(n + m), {});
    for (int j = 0; j < n; ++j)
      for (int p = beg[j]; p < beg[j] + cnt[j]; ++p) {
        adj[size_t(j)].insert(n + ind[size_t(p)]);
        adj[size_t(n + ind[size_t(p)])].insert(j);
      }
    if (qform == 1) {
      // Diagonal: q_1 = 2, q_3 = -1.
      std::vector<double> sep(n, 0.0);
      sep[1] = 2.0;
      sep[3] = -1.0;
      EXPECT_EQ(ZLVcopyqpsep(run.env, run.lp, sep.data()), 0);
    } else if (qform == 2) {
      // Sparse: (4, 4), (4, 5), (5, 4); column 5 holds no diagonal entry.
      std::vector<ZLVNNZ> qb(n, 0);
      std::vector<int> qc(n, 0);
      const int qi[3] = {4, 5, 4};
      const double qv[3] = {1.0, 0.5, 0.5};
      for (int j = 0; j < n; ++j) {
        qb[size_t(j)] = j <= 4 ? 0 : j == 5 ? 2 : 3;
        qc[size_t(j)] = j == 4 ? 2 : j == 5 ? 1 : 0;
      }
      EXPECT_EQ(ZLVcopyquad(run.env, run.lp, qb.data(), qc.data(), qi, qv), 0);
      if (withq) {
        adj[4].insert(5);
        adj[5].insert(4);
      }
    }
    ZLVLP *lp = run.lp;
    load_prepare_for_change(run.env, lp);
    if (lp->lpdata->matend == nullptr) {
      EXPECT_EQ(load_build_column_ends(run.env, lp), 0);
    }
    EXPECT_EQ(nbd_work_new(run.env, &it, &w, m, n), 0);
    EXPECT_EQ(nbd_row_copy(run.env, lp, &w), 0);
    EXPECT_EQ(nbd_factor_new(run.env, &f, n + m), 0);
  }
  ~SymbCase() {
    nbd_free_augdata(run.env, &f);
    nbd_work_free(run.env, &it, &w);
  }
};

// The pattern of each pivot column of L (pivot included) by elimination on
// the graph in the factor's order.
std::vector<std::set<int>> reference_patterns(std::vector<std::set<int>> adj, const int32_t *order,
                                              int dim) {
  std::vector<std::set<int>> pat(static_cast<size_t>(dim));
  std::vector<char> gone(static_cast<size_t>(dim), 0);
  for (int k = 0; k < dim; ++k) {
    const int p = order[k];
    std::set<int> s{p};
    for (int v : adj[size_t(p)])
      if (!gone[size_t(v)]) s.insert(v);
    for (int a : s)
      for (int b : s)
        if (a != b && a != p && b != p) adj[size_t(a)].insert(b);
    gone[size_t(p)] = 1;
    pat[size_t(k)] = s;
  }
  return pat;
}

// The symbolic structure of f against the elimination of adj in f's order:
// each supernode on consecutive positions with the rows of each pivot
// column as eliminated, a pivot joining the one before exactly when its
// pattern is the one before without that pivot, the parents and child
// lists; the statistics of the reference patterns come back.
void check_structure(const QLdlFactor *f, const std::vector<std::set<int>> &adj, int dim,
                     double *space_out, double *nnz_out, double *flops_out) {
  *space_out = *nnz_out = *flops_out = -1;
  const std::vector<std::set<int>> pat = reference_patterns(adj, f->order, dim);
  double nnz = 0, flops = 0, space = 0;
  for (int k = 0; k < dim; ++k) {
    nnz += double(pat[size_t(k)].size());
    flops += double(pat[size_t(k)].size()) * double(pat[size_t(k)].size());
  }
  ASSERT_EQ(f->nsuper > 0, dim > 0);
  std::vector<int> sn_at(size_t(dim), -1);
  for (int32_t T = 0; T < f->nsuper; ++T) {
    const int32_t *si = f->sn_index[T];
    space += f->sn_rows[T] - f->sn_cols[T];
    for (int32_t q = 0; q < f->sn_cols[T]; ++q) {
      const int k = f->where[si[q]];
      EXPECT_EQ(k, f->where[si[0]] + q) << "supernode " << T;
      EXPECT_EQ(f->super_of[si[q]], T);
      sn_at[size_t(k)] = T;
      const std::set<int> rows(si + q, si + f->sn_rows[T]);
      EXPECT_EQ(rows, pat[size_t(k)]) << "position " << k;
    }
    // The parent: the first supernode above holding one of its rows.
    int32_t par = f->nsuper;
    for (int32_t r = f->sn_cols[T]; r < f->sn_rows[T]; ++r) par = std::min(par, f->super_of[si[r]]);
    EXPECT_EQ(f->parent[T], par) << "supernode " << T;
  }
  for (int k = 0; k + 1 < dim; ++k) {
    std::set<int> rest = pat[size_t(k)];
    rest.erase(f->order[k]);
    EXPECT_EQ(sn_at[size_t(k)] == sn_at[size_t(k) + 1], rest == pat[size_t(k) + 1]) << "position " << k;
  }
  // Children lists hold exactly the supernodes whose parent it is.
  for (int32_t T = 0; T < f->nsuper; ++T) {
    std::set<int32_t> kids;
    for (int32_t ch = f->first_child[T]; ch >= 0; ch = f->next_sibling[ch]) kids.insert(ch);
    for (int32_t U = 0; U < f->nsuper; ++U) EXPECT_EQ(kids.count(U) == 1, f->parent[U] == T);
  }
  *space_out = space;
  *nnz_out = nnz;
  *flops_out = flops;
}

TEST(QldlSymbolic, SupernodesTreeAndStatisticsOfTheEliminationOrder) {
  struct Case {
    int qform;  // 0 none, 1 diagonal, 2 sparse
    bool withq;
    std::vector<int> qcols;  // columns marked as holding Q
  };
  const Case cases[] = {
      {0, true, {}}, {1, true, {1, 3}}, {1, false, {}}, {2, true, {4, 5}}, {2, false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "Q form " << c.qform << " withq " << c.withq);
    SymbCase s(c.qform, c.withq);
    ASSERT_NE(s.f, nullptr);
    const int n = s.n, dim = s.n + s.m;
    ASSERT_EQ(nbsymb_aug_order(s.run.env, s.run.lp, &s.w, s.f, c.withq ? 1 : 0), 0);
    ZLVsetintparam(s.run.env, ZLVPARAM_Barrier_Display, 1);
    Capture cap;
    ASSERT_EQ(message_addfuncdest(s.run.env, s.run.env->chnl_results, &cap, Capture::fn), 0);
    ASSERT_EQ(nbsymb_analyse(s.run.env, s.run.lp, &s.w, s.f, c.withq ? 1 : 0, 1, 'b'), 0);
    message_delfuncdest(s.run.env, s.run.env->chnl_results, &cap, Capture::fn);
    const QLdlFactor *f = s.f;
    for (int j = 0; j < n; ++j) {
      const bool marked = std::find(c.qcols.begin(), c.qcols.end(), j) != c.qcols.end();
      EXPECT_EQ(s.w.qcol[j], marked ? 1 : 0) << "column " << j;
    }
    // The sparse columns first, then the rows and the dense column 0 among
    // them (as a column of the first stage it would precede every row).
    int first_row = dim;
    for (int i = 0; i < s.m; ++i) first_row = std::min(first_row, int(f->where[n + i]));
    EXPECT_GT(f->where[0], first_row);
    for (int j = 1; j < n; ++j) {
      EXPECT_LT(f->where[j], f->where[0]) << "column " << j;
      EXPECT_LT(f->where[j], first_row) << "column " << j;
    }
    double space = 0, nnz = 0, flops = 0;
    check_structure(f, s.adj, dim, &space, &nnz, &flops);
    EXPECT_EQ(f->factor_nnz, nnz);
    EXPECT_EQ(f->factor_flops, flops);
    EXPECT_EQ(f->int_space, space);
    char want[256];
    std::snprintf(want, sizeof want,
                  "Summary statistics for factor of Augmented system:\n"
                  "  Rows in Factor            = %d\n"
                  "  Integer space required    = %.0f\n"
                  "  Total non-zeros in factor = %.0f\n"
                  "  Total FP ops to factor    = %.0f\n",
                  dim, space, nnz, flops);
    EXPECT_EQ(cap.text, want);
  }
}

// Q's own factor over its quadratic columns (a path 1-2-3-4-5 with the
// corner (1, 5), and column 7 alone), and the empty augmented system.
TEST(QldlSymbolic, FactorOfQAndTheEmptySystem) {
  {
    SymbCase s(0, false);
    const int cols[6] = {1, 2, 3, 4, 5, 7};
    std::vector<std::vector<int>> qrows(size_t(s.n));
    for (int j : cols) qrows[size_t(j)].push_back(j);
    auto link = [&](int a, int b) {
      qrows[size_t(a)].push_back(b);
      qrows[size_t(b)].push_back(a);
    };
    link(1, 2), link(2, 3), link(3, 4), link(4, 5), link(1, 5);
    std::vector<ZLVNNZ> qb;
    std::vector<int> qc, qi;
    std::vector<double> qv;
    for (int j = 0; j < s.n; ++j) {
      std::sort(qrows[size_t(j)].begin(), qrows[size_t(j)].end());
      qb.push_back(ZLVNNZ(qi.size()));
      qc.push_back(int(qrows[size_t(j)].size()));
      for (int i : qrows[size_t(j)]) {
        qi.push_back(i);
        qv.push_back(i == j ? 4.0 : 1.0);
      }
    }
    ASSERT_EQ(ZLVcopyquad(s.run.env, s.run.lp, qb.data(), qc.data(), qi.data(), qv.data()), 0);
    ZLVsetintparam(s.run.env, ZLVPARAM_Barrier_Display, 1);
    Capture cap;
    ASSERT_EQ(message_addfuncdest(s.run.env, s.run.env->chnl_results, &cap, Capture::fn), 0);
    // The symbolic phase alone: the numeric one reuses where.
    QpBlock *qp = s.run.lp->qpdata;
    const QMatrix *q = qp->q;
    ASSERT_EQ(q->nquad, 6);
    ASSERT_NE(q->qlist, nullptr);
    ASSERT_NE(q->qpos, nullptr);
    nbd_free_augdata(s.run.env, &qp->ldl);
    ASSERT_EQ(nbd_factor_new(s.run.env, &qp->ldl, 6), 0);
    ASSERT_EQ(nbsymb_q_order(s.run.env, qp), 0);
    ASSERT_EQ(nbsymb_analyse(s.run.env, s.run.lp, nullptr, qp->ldl, 0, 1, 'q'), 0);
    message_delfuncdest(s.run.env, s.run.env->chnl_results, &cap, Capture::fn);
    // The graph over list positions.
    std::vector<std::set<int>> adj(6);
    for (int p = 0; p < 6; ++p) {
      const int c = q->qlist[p];
      for (int i : qrows[size_t(c)])
        if (q->qpos[i] != p) adj[size_t(p)].insert(q->qpos[i]);
    }
    const QLdlFactor *f = s.run.lp->qpdata->ldl;
    ASSERT_NE(f, nullptr);
    double space = 0, nnz = 0, flops = 0;
    check_structure(f, adj, 6, &space, &nnz, &flops);
    EXPECT_EQ(f->factor_nnz, nnz);
    EXPECT_EQ(f->factor_flops, flops);
    EXPECT_EQ(f->int_space, space);
    char want[256];
    std::snprintf(want, sizeof want,
                  "Summary statistics for factor of Q:\n"
                  "  Rows in Factor            = 6\n"
                  "  Integer space required    = %.0f\n"
                  "  Total non-zeros in factor = %.0f\n"
                  "  Total FP ops to factor    = %.0f\n",
                  space, nnz, flops);
    EXPECT_EQ(cap.text, want);
  }
  {
    NbdRun run;
    NbdIterate it;
    NbdWork w;
    QLdlFactor *f = nullptr;
    ASSERT_EQ(nbd_work_new(run.env, &it, &w, 0, 0), 0);
    ASSERT_EQ(nbd_factor_new(run.env, &f, 0), 0);
    ZLVsetintparam(run.env, ZLVPARAM_Barrier_Display, 1);
    Capture cap;
    ASSERT_EQ(message_addfuncdest(run.env, run.env->chnl_results, &cap, Capture::fn), 0);
    EXPECT_EQ(nbsymb_aug_order(run.env, run.lp, &w, f, 0), 0);
    EXPECT_EQ(nbsymb_analyse(run.env, run.lp, &w, f, 0, 1, 'b'), 0);
    message_delfuncdest(run.env, run.env->chnl_results, &cap, Capture::fn);
    EXPECT_EQ(f->nsuper, 0);
    EXPECT_EQ(f->factor_nnz, 0.0);
    EXPECT_EQ(f->factor_flops, 0.0);
    EXPECT_EQ(f->int_space, 0.0);
    EXPECT_EQ(cap.text,
              "Summary statistics for factor of Augmented system:\n"
              "  Rows in Factor            = 0\n"
              "  Integer space required    = 0\n"
              "  Total non-zeros in factor = 0\n"
              "  Total FP ops to factor    = 0\n");
    nbd_free_augdata(run.env, &f);
    nbd_work_free(run.env, &it, &w);
  }
}

}  // namespace
