// Symmetry services of presolve: ordering pairs from the stabiliser chain of
// interchangeable continuous columns, the aggregation of orbit classes, and
// integer models with identical machines solved at their enumerated optimum,
// and the generators presolve hands to the search.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <utility>
#include <vector>

#include "bruteforce.h"
#include "structenv.h"
#include "zelvo/mip/mipdbagg.h"
#include "zelvo/mipstruct/mipautom.h"
#include "zelvo/mipstruct/mipsymm.h"
#include "zelvo/model/load.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

class OrderPairs : public StructEnv {
 protected:
  // Pairs for generators (cycle notation) over n continuous columns with
  // bounds [0, 1].
  std::vector<std::pair<int32_t, int32_t>> pairs(int32_t n, const std::vector<std::vector<int64_t>> &gens,
                                                 std::string types = "") {
    int st = 0;
    GeneratorList *list = mipautom_new_generator_list(env, &st);
    EXPECT_EQ(mipautom_genlist_init(env, list, n, 0, int64_t(gens.size()) + 1), 0);
    for (const auto &g : gens) EXPECT_EQ(mipautom_genlist_add(env, list, int64_t(g.size()), g.data()), 0);
    if (types.empty()) types.assign(size_t(n), 'C');
    std::vector<double> lb(size_t(n), 0), ub(size_t(n), 1);
    int32_t count = -1;
    int32_t *out = nullptr;
    EXPECT_EQ(mipautom_continuous_order_pairs(env, types.c_str(), lb.data(), ub.data(), list, &count, &out), 0);
    std::vector<std::pair<int32_t, int32_t>> r;
    for (int32_t k = 0; k < count; ++k) r.push_back({out[2 * k], out[2 * k + 1]});
    EXPECT_EQ(count == 0, out == nullptr);
    if (out != nullptr) zlvsys_free(env->allocator, &out);
    mipautom_free_symmetry(env, &list);
    return r;
  }
  // Generators of the given cycles over t points, and an empty transversal
  // table, both from the environment's allocator as the chain takes them.
  int64_t **generators(int32_t t, const std::vector<std::vector<int64_t>> &cycles) {
    const size_t ng = cycles.size();
    auto **gens = static_cast<int64_t **>(zlvsys_calloc(env->allocator, ng, sizeof(int64_t *)));
    for (size_t g = 0; g < ng; ++g) {
      gens[g] = static_cast<int64_t *>(zlvsys_malloc(env->allocator, size_t(t) * sizeof(int64_t)));
      mipautom_cycles_to_perm(t, int64_t(cycles[g].size()), cycles[g].data(), gens[g], nullptr);
    }
    return gens;
  }
  int64_t ***empty_table(int32_t t) {
    auto ***table = static_cast<int64_t ***>(zlvsys_calloc(env->allocator, size_t(t), sizeof(int64_t **)));
    for (int32_t i = 0; i < t; ++i)
      table[i] = static_cast<int64_t **>(zlvsys_calloc(env->allocator, size_t(t), sizeof(int64_t *)));
    return table;
  }
  // The full symmetric group on n points: a transposition and an n-cycle.
  static std::vector<std::vector<int64_t>> symmetric(int32_t n) {
    std::vector<int64_t> cyc;
    for (int32_t k = 0; k < n; ++k) cyc.push_back(k);
    cyc.push_back(0);
    return {{0, 1, 0}, cyc};
  }
};

TEST_F(OrderPairs, GroupOrderAndColumnCountDecide) {
  // Six columns: order 720, below 1000.
  EXPECT_TRUE(pairs(6, symmetric(6)).empty());
  // Seven: order 5040 and 21 pairs, level by level.
  const auto p7 = pairs(7, symmetric(7));
  ASSERT_EQ(p7.size(), 21u);
  size_t k = 0;
  for (int32_t i = 0; i < 7; ++i)
    for (int32_t x = i + 1; x < 7; ++x, ++k) EXPECT_EQ(p7[k], std::make_pair(i, x));
  // Sixty: the whole chain is built however much composition it takes
  // (1770 pairs).
  EXPECT_EQ(pairs(60, symmetric(60)).size(), 1770u);
  // A cyclic group of order 7 gives none.
  EXPECT_TRUE(pairs(7, {symmetric(7)[1]}).empty());
  // Five continuous columns of widest range give none, even in a larger
  // symmetric group whose other columns are integer.
  EXPECT_TRUE(pairs(7, symmetric(7), "CCCCCII").empty());
  // More than 100 generators give none.
  std::vector<std::vector<int64_t>> many(101, std::vector<int64_t>{0, 1, 0});
  many.push_back(symmetric(7)[1]);
  EXPECT_TRUE(pairs(7, many).empty());
}

// The clock: besides the selection (2n), the projection (entries read, and
// t plus the entries per generator built) and the stabiliser chain, the
// table is scanned once for the group order and once more for the pairs.
TEST_F(OrderPairs, ClockChargesOneScanForTheOrderAndOneForThePairs) {
  DetClock *clock = detmt_env_clock(env);
  // Work of the chain alone, on the same generators.
  auto chain_work = [&](int32_t t) {
    const auto cycles = symmetric(t);
    int32_t ng = int32_t(cycles.size());
    int64_t **gens = generators(t, cycles);
    int64_t ***table = empty_table(t);
    const uint64_t before = detclock_read(clock);
    EXPECT_EQ(mipautom_schreier_sims(env, t, &ng, &gens, table, clock), 0);
    const uint64_t w = detclock_read(clock) - before;
    mipautom_free_transversals(env, t, &table);
    return w;
  };
  const uint32_t sh = clock->shift & 63;
  struct Case {
    int32_t t;
    size_t pairs;
    uint64_t scans;  // charged for the table scans
  } cases[] = {{6, 0, 15}, {7, 21, 2 * 21}};
  for (const Case &c : cases) {
    const uint64_t lengths = 3 + uint64_t(c.t) + 1;  // {0,1,0} and the closed t-cycle
    const uint64_t before_work = 2 * uint64_t(c.t) + lengths + (2 * uint64_t(c.t) + lengths);
    const uint64_t chain = chain_work(c.t);
    const uint64_t before = detclock_read(clock);
    EXPECT_EQ(pairs(c.t, symmetric(c.t)).size(), c.pairs) << c.t;
    EXPECT_EQ(detclock_read(clock) - before, chain + ((before_work + c.scans) << sh)) << c.t;
  }
}

TEST_F(OrderPairs, StabiliserChainHoldsTheBasicOrbits) {
  // S_3 x S_4 on points {0,1,2} and {3,...,6}: basic orbits of sizes
  // 3, 2, 1, 4, 3, 2, 1.
  const int32_t t = 7;
  const std::vector<std::vector<int64_t>> cycles = {{0, 1, 0}, {0, 1, 2, 0}, {3, 4, 3}, {3, 4, 5, 6, 3}};
  int32_t ng = int32_t(cycles.size());
  int64_t **gens = generators(t, cycles);
  int64_t ***table = empty_table(t);
  ASSERT_EQ(mipautom_schreier_sims(env, t, &ng, &gens, table, detmt_env_clock(env)), 0);
  EXPECT_EQ(ng, 0);
  const int sizes[] = {3, 2, 1, 4, 3, 2, 1};
  for (int32_t i = 0; i < t; ++i) {
    int size = 0;
    for (int32_t x = 0; x < t; ++x) {
      if (table[i][x] == nullptr) continue;
      ++size;
      EXPECT_GE(x, i);
      EXPECT_EQ(table[i][x][i], x);  // maps the base point onto x
      for (int32_t b = 0; b < i; ++b) EXPECT_EQ(table[i][x][b], b);  // fixes the earlier base points
    }
    EXPECT_EQ(size, sizes[i]) << i;
  }
  mipautom_free_transversals(env, t, &table);
  EXPECT_EQ(table, nullptr);
}

// An orbit chain a -> b -> c -> a with a flagged records x_b = x_a and
// x_c = x_b; a column in no class stays a root.
TEST_F(OrderPairs, OrbitClassesBecomeEqualities) {
  int st = 0;
  OrbitClassRecord *orbits = mipsymm_orbits_new(env, 4, &st);
  ASSERT_EQ(st, 0);
  orbits->link[0] = 1;
  orbits->link[1] = 3;
  orbits->link[3] = 0;
  orbits->flags[0] = 1;
  orbits->count = 2;
  AggForest *f = nullptr;
  ASSERT_EQ(mipdbagg_create(env, &f, 0, 4, 4), 0);
  std::vector<double> lb(4, 0), ub(4, 5);
  mipautom_aggregate_orbits(env, orbits, f, "CCCC", lb.data(), ub.data());
  EXPECT_EQ(f->links, 2);
  double a = 1, b = 0;
  EXPECT_EQ(mipdbagg_find(env, f, 3, &a, &b), mipdbagg_find(env, f, 0, &a, &b));
  EXPECT_EQ(mipdbagg_find(env, f, 1, &a, &b), mipdbagg_find(env, f, 0, &a, &b));
  EXPECT_EQ(mipdbagg_find(env, f, 2, &a, &b), 2);
  mipdbagg_free(env, &f);
  zlvsys_free(env->allocator, &orbits);
}

}  // namespace

namespace {

// Integer models with interchangeable machines solved with the symmetry
// step of presolve (and the search's symmetry handling) at their default:
// the enumerated optimum, and a returned point feasible on the model.
class SymmetricIntegerModels : public StructEnv {};

// B identical bins of capacity C and items of the given weights: y_b opens
// bin b at cost 1, x_ib puts item i into bin b.
bruteforce::Mip bin_packing(int B, double C, const std::vector<double> &w) {
  bruteforce::Mip m;
  const int I = int(w.size());
  for (int b = 0; b < B; ++b) {
    m.obj.push_back(1);
    m.ctype.push_back('B');
  }
  for (int i = 0; i < I; ++i)
    for (int b = 0; b < B; ++b) {
      m.obj.push_back(0);
      m.ctype.push_back('B');
    }
  m.lb.assign(m.obj.size(), 0);
  m.ub.assign(m.obj.size(), 1);
  auto x = [&](int i, int b) { return B + i * B + b; };
  for (int i = 0; i < I; ++i) {
    bruteforce::Row r{'E', 1, 0, {}, {}};
    for (int b = 0; b < B; ++b) {
      r.cols.push_back(x(i, b));
      r.vals.push_back(1);
    }
    m.rows.push_back(r);
  }
  for (int b = 0; b < B; ++b) {
    bruteforce::Row r{'L', 0, 0, {b}, {-C}};
    for (int i = 0; i < I; ++i) {
      r.cols.push_back(x(i, b));
      r.vals.push_back(w[size_t(i)]);
    }
    m.rows.push_back(r);
  }
  return m;
}

// J jobs on K identical machines taking at most two jobs each; job j costs
// c_j wherever it runs, a machine in use costs f, and each machine's load
// is an integer 0..2 equal to its job count.
bruteforce::Mip assignment(int J, int K, double f, const std::vector<double> &c) {
  bruteforce::Mip m;
  auto x = [&](int j, int k) { return j * K + k; };
  for (int j = 0; j < J; ++j)
    for (int k = 0; k < K; ++k) {
      m.obj.push_back(c[size_t(j)]);
      m.ctype.push_back('B');
    }
  const int open = J * K, load = open + K;
  for (int k = 0; k < K; ++k) {
    m.obj.push_back(f);
    m.ctype.push_back('B');
  }
  for (int k = 0; k < K; ++k) {
    m.obj.push_back(0);
    m.ctype.push_back('I');
  }
  m.lb.assign(m.obj.size(), 0);
  m.ub.assign(m.obj.size(), 1);
  for (int k = 0; k < K; ++k) m.ub[size_t(load + k)] = 2;
  for (int j = 0; j < J; ++j) {
    bruteforce::Row r{'E', 1, 0, {}, {}};
    for (int k = 0; k < K; ++k) {
      r.cols.push_back(x(j, k));
      r.vals.push_back(1);
    }
    m.rows.push_back(r);
  }
  for (int k = 0; k < K; ++k) {
    bruteforce::Row cap{'L', 0, 0, {open + k}, {-2}};
    bruteforce::Row cnt{'E', 0, 0, {load + k}, {-1}};
    for (int j = 0; j < J; ++j) {
      cap.cols.push_back(x(j, k));
      cap.vals.push_back(1);
      cnt.cols.push_back(x(j, k));
      cnt.vals.push_back(1);
    }
    m.rows.push_back(cap);
    m.rows.push_back(cnt);
  }
  return m;
}

TEST_F(SymmetricIntegerModels, EnumeratedOptimumKept) {
  const std::vector<bruteforce::Mip> models = {bin_packing(3, 10, {6, 5, 4, 3}), bin_packing(4, 7, {4, 4, 3, 3}),
                                               assignment(3, 3, 5, {1, 2, 3}), assignment(4, 3, 2, {3, 1, 4, 1})};
  for (size_t k = 0; k < models.size(); ++k) {
    SCOPED_TRACE(k);
    const bruteforce::Result want = bruteforce::solve(models[k]);
    ASSERT_TRUE(want.feasible);
    int st = 0;
    ZLVLPptr lp = ZLVcreateprob(handle, &st, "sym");
    ASSERT_EQ(bruteforce::load(handle, lp, models[k]), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0);
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
    EXPECT_NEAR(obj, want.objective, 1e-6);
    std::vector<double> x(size_t(models[k].cols()));
    ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, models[k].cols() - 1), 0);
    EXPECT_TRUE(bruteforce::feasible(models[k], x));
    ZLVfreeprob(handle, &lp);
  }
}

}  // namespace

namespace {

class MapGenerators : public StructEnv {};

// Columns 1 and 3 are gone from the presolved problem; the others move to
// 0, 1, 2. A cycle with a gone column goes, a generator left empty goes.
TEST_F(MapGenerators, CyclesFollowThePresolvedNumbering) {
  std::vector<int32_t> count{1, -1, 1, -1, 1}, code{0, -4, 1, -2, 2}, lock(5, 0);
  PresolveState ps{};
  ps.ncols = 5;
  ps.col_count0 = count.data();
  ps.col_code = code.data();
  ps.col_lock = lock.data();
  int st = 0;
  GeneratorList *list = mipautom_new_generator_list(env, &st);
  ASSERT_EQ(mipautom_genlist_init(env, list, 5, 0, 4), 0);
  const std::vector<std::vector<int64_t>> gens = {{0, 2, 0, 1, 3, 1}, {1, 3, 1}, {0, 4, 2, 0}};
  for (const auto &g : gens) ASSERT_EQ(mipautom_genlist_add(env, list, int64_t(g.size()), g.data()), 0);
  ASSERT_EQ(mipautom_map_generators(env, &ps, list), 0);
  ASSERT_EQ(list->count, 2);
  EXPECT_EQ(std::vector<int64_t>(list->gens[0], list->gens[0] + list->lengths[0]), (std::vector<int64_t>{0, 1, 0}));
  EXPECT_EQ(std::vector<int64_t>(list->gens[1], list->gens[1] + list->lengths[1]),
            (std::vector<int64_t>{0, 2, 1, 0}));
  mipautom_free_symmetry(env, &list);
}

// A record's structures with the positions of each in the order of their
// block-0 column (positions follow the generators' transpositions).
std::vector<int32_t> by_position(const SymmetryRecord *rec) {
  std::vector<int32_t> out;
  for (int32_t s = 0; s < rec->nstructs; ++s) {
    const int32_t L = rec->struct_nblocks[s], m = rec->struct_blocksize[s];
    std::vector<std::vector<int32_t>> pos(static_cast<size_t>(m));
    for (int32_t p = 0; p < m; ++p)
      for (int32_t k = 0; k < L; ++k) pos[size_t(p)].push_back(rec->cols[rec->struct_start[s] + int64_t(k) * m + p]);
    std::sort(pos.begin(), pos.end());
    out.push_back(L);
    for (const auto &p : pos) out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

// The search of a presolved bin-packing model takes the generators the
// presolve kept instead of searching again, clears them from the state and
// ends with the record a search would give.
TEST_F(MapGenerators, SearchTakesThePresolveGenerators) {
  const bruteforce::Mip m = bin_packing(4, 7, {4, 4, 3, 3});
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(handle, &st, "bins");
  ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
  double fraction = 1.0;
  ASSERT_EQ(preadv_mip_presolve(env, lp, nullptr, 0, &fraction, 0), 0);
  ASSERT_NE(lp->presolve, nullptr);
  ZLVLP *pre = lp->presolve->presolved;
  ASSERT_NE(pre, nullptr);
  ASSERT_NE(lp->presolve->symmetry_rec, nullptr);
  ASSERT_GT(lp->presolve->symmetry_rec->count, 0);
  ASSERT_EQ(mipautom_detect(env, pre, nullptr), 0);
  EXPECT_EQ(lp->presolve->symmetry_rec, nullptr);
  const SymmetryRecord *rec = mipsymm_record_of(pre);
  ASSERT_TRUE(mipsymm_has_generators(rec));
  // The same block structures as a search of the presolved problem finds.
  const std::vector<int32_t> reused = by_position(rec);
  const int32_t nstructs = rec->nstructs;
  mipdata_release_symmetry(env, pre->mipdata);
  ASSERT_EQ(mipautom_detect(env, pre, nullptr), 0);
  rec = mipsymm_record_of(pre);
  ASSERT_TRUE(mipsymm_has_generators(rec));
  EXPECT_EQ(rec->nstructs, nstructs);
  EXPECT_EQ(by_position(rec), reused);
  ZLVfreeprob(handle, &lp);
}

}  // namespace
