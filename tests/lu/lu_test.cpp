// Factor record life cycle on problems: variant choice, reset and keep,
// copy across variants, the refactor decision and the eta entry estimate.
#include <gtest/gtest.h>

#include <vector>

#include "lutestutil.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/zlvel.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"

using namespace zelvo_test;

namespace {

// An m x m problem with a nonsingular diagonal-plus-band matrix and the
// identity head, ready for factor_factorize.
struct Prob {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  explicit Prob(int m) {
    int st = -1;
    env = env_openzelvo(&st);
    lp = ZLVcreateprob(env, &st, "p");
    std::vector<ZLVNNZ> beg;
    std::vector<int> cnt, ind;
    std::vector<double> val, obj(size_t(m), 1.0), rhs(size_t(m), 1.0), lb(size_t(m), 0.0),
        ub(size_t(m), 1e30);
    std::vector<char> sense(size_t(m), 'L');
    for (int j = 0; j < m; ++j) {
      beg.push_back(ZLVNNZ(ind.size()));
      ind.push_back(j);
      val.push_back(3.0);
      if (j + 1 < m) {
        ind.push_back(j + 1);
        val.push_back(1.0);
      }
      cnt.push_back(int(ind.size() - size_t(beg.back())));
    }
    EXPECT_EQ(ZLVcopylp(env, lp, m, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(),
                        cnt.data(), ind.data(), val.data(), lb.data(), ub.data(), nullptr),
              0);
    EXPECT_EQ(load_build_range_columns(env, lp), 0);
    EXPECT_EQ(load_build_slack_list(env, lp), 0);
    EXPECT_EQ(load_set_solution(env, lp, 2), 0);
    for (int p = 0; p < m; ++p) solution_head(lp->solution)[p] = p;
  }
  ~Prob() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  int factorize() {
    double u = 0.01;
    return factor_factorize(env, lp, &u, 1, nullptr, 1e-11);
  }
};

TEST(LuRecord, VariantFromHiddenParameters) {
  struct Case {
    int p1093, p1133, extended, narrow;
  } cases[] = {{0, 0, 0, 1}, {0, 1, 0, 0}, {1, 1, 1, 0}, {1, 0, 1, 1}, {-1, -1, 0, 1}};
  for (const Case &c : cases) {
    Prob pb(6);
    ASSERT_EQ(zlvparams_set_int(pb.env, 1093, c.p1093), 0);
    ASSERT_EQ(zlvparams_set_int(pb.env, 1133, c.p1133), 0);
    ASSERT_EQ(pb.factorize(), 0);
    EXPECT_EQ(pb.lp->factor->extended, c.extended);
    EXPECT_EQ(pb.lp->factor->narrow, c.narrow);
    // With a record the parameters no longer count.
    ASSERT_EQ(zlvparams_set_int(pb.env, 1093, c.extended ? 0 : 1), 0);
    int32_t e = -1, n = -1;
    lu_variant_flags(pb.env, pb.lp, &e, &n);
    EXPECT_EQ(e, c.extended);
    EXPECT_EQ(n, c.narrow);
    lu_variant_flags(pb.env, pb.lp, nullptr, nullptr);
  }
}

TEST(LuRecord, CreateDiscardsOrKeepsByAdvind) {
  for (int advind : {0, 1}) {
    Prob pb(5);
    ASSERT_EQ(zlvparams_set_int(pb.env, ZLV_PARAM_ADVIND, advind), 0);
    ASSERT_EQ(pb.factorize(), 0);
    pb.lp->factor->forced_refactors = 7;
    ASSERT_EQ(lu_ensure_factor(pb.env, pb.lp), 0);
    EXPECT_EQ(pb.lp->factor->valid, advind);
    EXPECT_EQ(pb.lp->factor->forced_refactors, 0);
  }
}

// Discard drops the factorisation only: the update count and the singleton
// order survive for the next refactorisation's order decision, the arrays
// stay.
TEST(LuRecord, DiscardKeepsUpdateCountAndArrays) {
  Prob pb(5);
  ASSERT_EQ(pb.factorize(), 0);
  auto *f = lu_as<double, int32_t>(pb.lp->factor);
  f->updates = 4;
  f->u_inverse_row_position = 2;
  f->growth_mode = 0;
  const int32_t *rows = f->u_row_position;
  lu_d_dim_discard(pb.env, pb.lp);
  EXPECT_EQ(f->valid, 0);
  EXPECT_EQ(f->updates, 4);
  EXPECT_EQ(f->growth_mode, 0);
  EXPECT_EQ(f->u_inverse_row.count, 0);
  EXPECT_EQ(f->u_inverse_row_position, -1);
  EXPECT_EQ(f->row_file_end, 0);
  EXPECT_EQ(f->u_row_position, rows);
  EXPECT_NE(f->row_file_capacity, 0);
}

// Creation values of the record's factorisation words, in every variant:
// dense mode automatic, row refinement off, default dense mode 3, growth
// mode 1 (column singletons first); a copy carries them over.
TEST(LuRecord, CreationValuesOfTheFactorisationWords) {
  auto check = [&]<class R, class I>() {
    LuFactorT<R, I> *f = nullptr;
    ASSERT_EQ((lu_record_create<R, I>(nullptr, &f, 4, 10, 1)), 0);
    EXPECT_EQ(f->factor_ints[0], -1);
    EXPECT_EQ(f->factor_ints[1], 0);
    EXPECT_EQ(f->factor_ints[2], 3);
    EXPECT_EQ(f->growth_mode, 1);
    EXPECT_EQ(f->dense_threshold, 0.5);
    EXPECT_EQ(f->u_inverse_row_position, -1);
    EXPECT_NE(f->row_range_max, nullptr);
    LuFactorT<R, I> *g = nullptr;
    ASSERT_EQ((lu_record_create<R, I>(nullptr, &g, 4, 10, 1)), 0);
    f->factor_ints[2] = 2;
    f->growth_mode = 0;
    ASSERT_EQ(lu_record_copy(nullptr, g, f), 0);
    EXPECT_EQ(g->factor_ints[2], 2);
    EXPECT_EQ(g->growth_mode, 0);
    lu_record_free(nullptr, &f);
    lu_record_free(nullptr, &g);
  };
  check.operator()<double, int64_t>();
  check.operator()<double, int32_t>();
  check.operator()<long double, int64_t>();
  check.operator()<long double, int32_t>();
}

TEST(LuRecord, EtaEntryEstimate) {
  for (auto [m, want] : {std::pair{10, 1001}, std::pair{200, 5001}}) {
    Prob pb(m);
    ASSERT_EQ(lu_ensure_factor(pb.env, pb.lp), 0);
    EXPECT_EQ(pb.lp->factor->eta_entry_hint, want);
    ASSERT_NE((lu_as<double, int32_t>(pb.lp->factor)->eta), nullptr);
  }
}

TEST(LuRecord, CopyAcrossVariantsRecreatesAndSolvesAlike) {
  Prob pb(8);
  ASSERT_EQ(pb.factorize(), 0);  // d_dim
  LuFactorDDim *saved = nullptr;
  ASSERT_EQ((lu_record_create<double, int32_t>(pb.env, &saved, 8, 100, 1)), 0);
  ASSERT_EQ(lu_record_copy(pb.env, saved, lu_as<double, int32_t>(pb.lp->factor)), 0);
  ASSERT_EQ(lu_switch_to_64bit(pb.env, pb.lp), 0);
  EXPECT_EQ(pb.lp->factor->narrow, 0);
  ASSERT_EQ(lu_d_dim_copy(pb.env, pb.lp, saved), 0);
  EXPECT_EQ(pb.lp->factor->narrow, 1);
  EXPECT_EQ(pb.lp->factor->valid, 1);
  // The restored record has its own L storage: the saved one can go.
  lu_record_free(pb.env, &saved);
  DenseMatrix b(8, 8);
  for (int j = 0; j < 8; ++j) {
    b.at(j, j) = 3.0;
    if (j + 1 < 8) b.at(j + 1, j) = 1.0;
  }
  EXPECT_LT(factor_residual(lu_as<double, int32_t>(pb.lp->factor), b), 1e-14);
}

TEST(LuRecord, CopyTakesTheEtaCapacityWithTheEtaFile) {
  // A record restored from one made under another refactorisation interval
  // counts its updates against the capacity of the eta file it received.
  Prob pb(6);
  ASSERT_EQ(zlvparams_set_int(pb.env, ZLV_PARAM_REINV, 4), 0);
  ASSERT_EQ(pb.factorize(), 0);
  auto *src = lu_as<double, int32_t>(pb.lp->factor);
  ASSERT_EQ(src->eta->capacity, 3);
  LuFactorDDim *saved = nullptr;
  ASSERT_EQ((lu_record_create<double, int32_t>(pb.env, &saved, 6, 100, 1)), 0);
  ASSERT_EQ(lu_record_copy(pb.env, saved, src), 0);
  ASSERT_NE(saved->eta, nullptr);
  EXPECT_EQ(saved->eta->capacity, 3);
  EXPECT_EQ(saved->eta_capacity, 3);
  EXPECT_EQ(saved->eta_automatic, 0);
  lu_record_free(pb.env, &saved);
}

TEST(LuRecord, RefactorDecisionAfterTrouble) {
  Prob pb(3);
  ASSERT_EQ(lu_ensure_factor(pb.env, pb.lp), 0);
  LuFactor *f = pb.lp->factor;
  f->updates = 0;
  for (int k = 0; k < 50; ++k) EXPECT_EQ(lu_d_dim_should_refactor(pb.env, f), 0);
  f->updates = 5;
  for (int k = 0; k < 20; ++k) EXPECT_EQ(lu_d_dim_should_refactor(pb.env, f), 1);
  EXPECT_EQ(f->forced_refactors, 20);
  // Beyond 20 forced refactors, refactoring becomes rare (still counted
  // while fewer than 20 updates exist).
  int yes = 0;
  for (int k = 0; k < 200; ++k) yes += lu_d_dim_should_refactor(pb.env, f);
  EXPECT_LT(yes, 40);
  EXPECT_EQ(f->forced_refactors, 20 + yes);
  f->updates = 25;
  int before = f->forced_refactors;
  for (int k = 0; k < 200; ++k) lu_d_dim_should_refactor(pb.env, f);
  EXPECT_EQ(f->forced_refactors, before);
}

TEST(LuRecord, EmptyOrderAndUnitRow) {
  LuFactorQNnz *f = nullptr;
  ASSERT_EQ((lu_record_create<long double, int64_t>(nullptr, &f, 0, 10, 1)), 0);
  EXPECT_NE(f->work_block, nullptr);
  lu_record_discard(nullptr, f);
  lu_record_free(nullptr, &f);
  EXPECT_EQ(f, nullptr);
  DenseMatrix b = random_sparse_basis(6, 2, 4);
  LuFactorDDim *g = nullptr;
  ASSERT_EQ((fill_factor_from_dense<double, int32_t>(nullptr, &g, b)), 0);
  lu_d_dim_seed_unit_row(g, 2);
  ASSERT_EQ(g->u_inverse_row.count, 1);
  EXPECT_EQ(g->u_inverse_row.indices[0], g->slot_of_step[g->step_of_position[2]]);
  EXPECT_EQ(g->u_inverse_row.values[0], 1.0);
  lu_record_free(nullptr, &g);
}

TEST(LuRecord, HintsOutliveTheRecord) {
  // Grown hints stay with the problem: a record recreated by the 64-bit
  // switch, or by freeing it, starts from them, not from the estimate.
  Prob pb(10);
  ASSERT_EQ(lu_ensure_factor(pb.env, pb.lp), 0);
  EXPECT_EQ(pb.lp->lpdata->eta_entry_hint, 1001);
  pb.lp->factor->eta_entry_hint = 4000;
  pb.lp->factor->col_file_hint = 3000;
  ASSERT_EQ(lu_switch_to_64bit(pb.env, pb.lp), 0);
  EXPECT_EQ(pb.lp->factor->narrow, 0);
  EXPECT_EQ(pb.lp->factor->eta_entry_hint, 4000);
  EXPECT_EQ(pb.lp->factor->col_file_hint, 3000);
  EXPECT_EQ(int64_t(lu_as<double, int64_t>(pb.lp->factor)->eta->entry_capacity), 4000);
  lu_free_any(pb.env, pb.lp);
  EXPECT_EQ(pb.lp->lpdata->eta_entry_hint, 4000);
  EXPECT_EQ(pb.lp->lpdata->col_file_hint, 3000);
  ASSERT_EQ(lu_ensure_factor(pb.env, pb.lp), 0);
  EXPECT_EQ(pb.lp->factor->col_file_hint, 3000);
}

TEST(LuRecord, KeptFactorResizesItsEtaFile) {
  // Under ZLV_PARAM_ADVIND the factor is kept and its eta file is sized
  // anew: etas to the capacity, entries to the problem's hint.
  Prob pb(10);
  ASSERT_EQ(zlvparams_set_int(pb.env, ZLV_PARAM_ADVIND, 1), 0);
  ASSERT_EQ(pb.factorize(), 0);
  auto *f = lu_as<double, int32_t>(pb.lp->factor);
  ASSERT_EQ(zlvel_eta_resize_etas(pb.env, f->eta, 7, 0), 0);
  ASSERT_EQ(zlvel_eta_resize_entries(pb.env, f->eta, 50), 0);
  pb.lp->lpdata->eta_entry_hint = 2500;
  ASSERT_EQ(lu_ensure_factor(pb.env, pb.lp), 0);
  ASSERT_EQ(pb.lp->factor, f);
  EXPECT_EQ(f->valid, 1);
  EXPECT_EQ(f->eta->capacity, f->eta_capacity);
  EXPECT_EQ(int64_t(f->eta->entry_capacity), 2500);
}

TEST(LuRecord, EtaGrowthLimitComesFromTheRecord) {
  // The eta file may grow to min(rows, columns) x eta capacity + 1 entries.
  // A failed growth lowers that maximum; the next reset sets it again, so
  // one failed allocation does not cap the file for the record's life.
  for (int32_t reinv : {0, 4}) {
    Prob pb(10);
    if (reinv != 0) { ASSERT_EQ(zlvparams_set_int(pb.env, ZLV_PARAM_REINV, reinv), 0); }
    ASSERT_EQ(lu_ensure_factor(pb.env, pb.lp), 0);
    auto *f = lu_as<double, int32_t>(pb.lp->factor);
    const int64_t limit = 10 * int64_t(f->eta_capacity) + 1;
    EXPECT_EQ(int64_t(f->eta->entry_max), limit) << reinv;
    f->eta->entry_max = f->eta->entry_capacity;
    EXPECT_EQ(zlvel_eta_reserve(pb.env, f->eta, int64_t(f->eta->entry_capacity) + 1), 1);
    ASSERT_EQ(lu_ensure_factor(pb.env, pb.lp), 0);
    ASSERT_EQ(pb.lp->factor, f);
    EXPECT_EQ(int64_t(f->eta->entry_max), limit) << reinv;
    if (limit > int64_t(f->eta->entry_capacity)) {
      EXPECT_EQ(zlvel_eta_reserve(pb.env, f->eta, int64_t(f->eta->entry_capacity) + 1), 0);
    }
  }
}

TEST(LuRecord, CopyTakesTheUsedPartsOfTheRowFile) {
  // The copy solves alike whether or not the saved record's free part of
  // the row file holds garbage; its L entries above the row end come along.
  Prob pb(12);
  ASSERT_EQ(pb.factorize(), 0);
  // Row singletons first: the band's subdiagonal becomes L.
  pb.lp->factor->growth_mode = 0;
  ASSERT_EQ(pb.factorize(), 0);
  auto *f = lu_as<double, int32_t>(pb.lp->factor);
  for (int64_t q = int64_t(f->row_file_fill); q <= int64_t(f->row_file_end) && q < int64_t(f->row_file_capacity); ++q)
    f->u_row_value[q] = 1e300;
  LuFactorDDim *saved = nullptr;
  ASSERT_EQ((lu_record_create<double, int32_t>(pb.env, &saved, 12, 100, 1)), 0);
  ASSERT_EQ(lu_record_copy(pb.env, saved, f), 0);
  DenseMatrix b(12, 12);
  for (int j = 0; j < 12; ++j) {
    b.at(j, j) = 3.0;
    if (j + 1 < 12) b.at(j + 1, j) = 1.0;
  }
  EXPECT_EQ(saved->l_index, saved->u_row_position);
  EXPECT_GT(int64_t(saved->l_total), 0);
  EXPECT_LT(factor_residual(saved, b), 1e-14);
  lu_record_free(pb.env, &saved);
}

}  // namespace
