// Factorisation time and fill (entries of L + U over entries of B) on
// generated sparse bases and on crash bases of the largest netlib models,
// and the cost of one Forrest-Tomlin column replacement against a
// refactorisation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/factor.h"
#include "zelvo/lu/ftsolve.h"
#include "zelvo/lu/kernelb.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/lu/solve.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/simplex/build.h"
#include "zelvo.h"

namespace {

// Basis shaped like a simplex basis: a share of unit (slack) columns, and
// structural columns with a dominant entry and `per_col` further entries
// in rows near it in a hidden order (bounded coupling keeps the fill
// realistic).
struct Basis {
  int32_t m;
  std::vector<int64_t> begin, end;
  std::vector<int32_t> row;
  std::vector<double> value;
  FactorColumns view{};
};

Basis make_basis(int32_t m, int32_t per_col, uint64_t seed) {
  Basis b;
  b.m = m;
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  std::uniform_real_distribution<double> coin(0.0, 1.0);
  std::uniform_int_distribution<int32_t> near(-30, 30);
  std::vector<int32_t> perm(static_cast<size_t>(m));
  for (int32_t i = 0; i < m; ++i) perm[size_t(i)] = i;
  std::shuffle(perm.begin(), perm.end(), gen);
  std::vector<int32_t> mark(static_cast<size_t>(m), -1);
  for (int32_t j = 0; j < m; ++j) {
    b.begin.push_back(int64_t(b.row.size()));
    auto add = [&](int32_t i, double v) {
      if (mark[size_t(i)] == j) return;
      mark[size_t(i)] = j;
      b.row.push_back(i);
      b.value.push_back(v);
    };
    add(perm[size_t(j)], 2.0 + val(gen));
    if (coin(gen) < 0.6) {
      for (int32_t e = 0; e < per_col; ++e) {
        int32_t k = j + near(gen);
        k = ((k % m) + m) % m;
        add(perm[size_t(k)], val(gen));
      }
    }
    b.end.push_back(int64_t(b.row.size()));
  }
  b.view = {m, m, b.begin.data(), b.end.data(), b.row.data(), b.value.data()};
  return b;
}

void BM_Factorize(benchmark::State &state) {
  const int32_t m = int32_t(state.range(0));
  Basis b = make_basis(m, int32_t(state.range(1)), 7);
  LuFactorT<double, int32_t> *f = nullptr;
  lu_record_create<double, int32_t>(nullptr, &f, m, 100, 1);
  std::vector<int32_t> rd(static_cast<size_t>(m)), pd(static_cast<size_t>(m));
  int st = 0;
  for (auto _ : state) {
    FactorKernelArgs args;
    args.markowitz = 0.1;  // the generated bases grow too much under 0.01
    args.row_done = rd.data();
    args.pos_done = pd.data();
    st = factor_a_factorize<double, int32_t>(nullptr, f, &b.view, &args, nullptr);
    benchmark::DoNotOptimize(st);
  }
  if (st != 0) state.SkipWithError(st == ZLV_FACTOR_SINGULAR ? "singular" : st == ZLV_FACTOR_POOR ? "poor" : "failed");
  double lu = double(f->l_total) + double(f->col_file_fill) + m;
  state.counters["fill"] = lu / double(b.row.size());
  state.counters["nnzB"] = double(b.row.size());
  state.counters["LU"] = double(f->l_total) + double(f->col_file_fill);  // entries of L and U
  lu_record_free(nullptr, &f);
}
BENCHMARK(BM_Factorize)->Args({1000, 3})->Args({10000, 3})->Args({10000, 6})->Args({100000, 3})
    ->Unit(benchmark::kMillisecond);

// Basis of N rows x + y >= 1 at a vertex: the two dense columns x and y
// (entries in every row) and the surplus columns of the other rows. Each
// surplus column is a singleton whose pivot removes its row from both
// dense columns.
void BM_DenseColumns(benchmark::State &state) {
  const int32_t m = int32_t(state.range(0));
  Basis b;
  b.m = m;
  for (int32_t j = 0; j < m; ++j) {
    b.begin.push_back(int64_t(b.row.size()));
    if (j < 2) {
      for (int32_t i = 0; i < m; ++i) {
        b.row.push_back(i);
        b.value.push_back(j == 0 ? 1.0 : 1.0 + double(i % 3));
      }
    } else {
      b.row.push_back(j);
      b.value.push_back(-1.0);
    }
    b.end.push_back(int64_t(b.row.size()));
  }
  b.view = {m, m, b.begin.data(), b.end.data(), b.row.data(), b.value.data()};
  LuFactorT<double, int32_t> *f = nullptr;
  lu_record_create<double, int32_t>(nullptr, &f, m, 100, 1);
  std::vector<int32_t> rd(static_cast<size_t>(m)), pd(static_cast<size_t>(m));
  int st = 0;
  for (auto _ : state) {
    FactorKernelArgs args;
    args.row_done = rd.data();
    args.pos_done = pd.data();
    st = factor_a_factorize<double, int32_t>(nullptr, f, &b.view, &args, nullptr);
    benchmark::DoNotOptimize(st);
  }
  if (st != 0) state.SkipWithError("factorisation failed");
  state.counters["fill"] = (double(f->l_total) + double(f->col_file_fill) + m) / double(b.row.size());
  lu_record_free(nullptr, &f);
}
BENCHMARK(BM_DenseColumns)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One replacement per iteration; the spike is the entering column carried
// through L and the pivot scales (its pattern drives the cost).
void BM_UpdateStep(benchmark::State &state) {
  const int32_t m = int32_t(state.range(0));
  Basis b = make_basis(m, 3, 11);
  LuFactorT<double, int32_t> *f = nullptr;
  lu_record_create<double, int32_t>(nullptr, &f, m, 1000000, 0);
  std::vector<int32_t> rd(static_cast<size_t>(m)), pd(static_cast<size_t>(m));
  FactorKernelArgs args;
  args.markowitz = 0.1;
  args.row_done = rd.data();
  args.pos_done = pd.data();
  if (factor_a_factorize<double, int32_t>(nullptr, f, &b.view, &args, nullptr) != 0) {
    state.SkipWithError("factorisation failed");
    return;
  }
  std::mt19937_64 gen(5);
  std::uniform_int_distribution<int32_t> pick(0, m - 1);
  std::vector<double> x(static_cast<size_t>(m));
  int64_t hint = m;
  double factor = 3.0;
  int64_t steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::fill(x.begin(), x.end(), 0.0);
    for (int e = 0; e < 3; ++e) x[size_t(pick(gen))] = 1.0;
    for (int32_t s = 0; s < m; ++s) {
      double xr = x[size_t(f->row_of_slot[s])];
      if (xr == 0) continue;
      for (int32_t q = f->l_col_begin[s]; q < f->l_col_end[s]; ++q) x[size_t(f->l_index[q])] += xr * f->l_value[q];
    }
    f->spike.count = 0;
    for (int32_t s = 0; s < m; ++s) {
      double v = x[size_t(f->row_of_slot[s])] * f->pivot_scale[s];
      if (v != 0) {
        f->spike.indices[f->spike.count] = s;
        f->spike.values[f->spike.count] = v;
        f->spike.count += 1;
      }
    }
    int32_t r = pick(gen);
    state.ResumeTiming();
    int st = ftsolve_replace_column<double, int32_t>(nullptr, f, r, &hint, &factor, 1.0);
    benchmark::DoNotOptimize(st);
    ++steps;
  }
  state.counters["updates"] = double(steps);
  // One refactorisation of the same basis, for the ratio of its cost to
  // the mean cost of an update.
  auto t0 = std::chrono::steady_clock::now();
  (void)factor_a_factorize<double, int32_t>(nullptr, f, &b.view, &args, nullptr);
  double refactor_us =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
  state.counters["refactor_us"] = refactor_us;
  lu_record_free(nullptr, &f);
}
BENCHMARK(BM_UpdateStep)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Crash basis of a netlib model: structural columns in order take an
// uncovered row of their largest entry (at least 0.5 in magnitude), the
// other rows keep their slack, range or artificial column. The first
// factorisation repairs a singular crash; the timed ones refactorise the
// repaired header.
const char *const kNetlib[] = {"25fv47", "czprob", "pilot4", "perold", "ganges", "degen3", "nesm"};

// Loads a netlib model with its crash basis in the solution record; false
// when the file cannot be read.
bool load_crash(const std::string &name, ZLVENV **env_out, ZLVLP **lp_out) {
  int st = 0;
  ZLVENV *env = env_openzelvo(&st);
  ZLVLP *lp = env != nullptr ? ZLVcreateprob(env, &st, name.c_str()) : nullptr;
  *env_out = env;
  *lp_out = lp;
  const std::string path = std::string(ZELVO_SHARED_DATA) + "/netlib/" + name + ".mps.gz";
  if (lp == nullptr || ZLVreadcopyprob(env, lp, path.c_str(), nullptr) != 0 ||
      load_build_range_columns(env, lp) != 0 || load_build_slack_list(env, lp) != 0 ||
      load_set_solution(env, lp, 2) != 0)
    return false;
  LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  int32_t *head = solution_head(lp->solution);
  std::vector<int32_t> by_row(static_cast<size_t>(m), -1);
  for (int32_t j = 0; j < d->cols; ++j) {
    int32_t best = -1;
    double bv = 0.5;
    for (int64_t q = d->matbeg[j]; q < d->matbeg[j] + d->matcnt[j]; ++q)
      if (by_row[size_t(d->matind[q])] < 0 && std::fabs(d->matval[q]) >= bv) {
        bv = std::fabs(d->matval[q]);
        best = d->matind[q];
      }
    if (best >= 0) by_row[size_t(best)] = j;
  }
  for (int32_t r = 0; r < m; ++r) {
    int32_t h = by_row[size_t(r)];
    for (int32_t v = d->cols; v < d->wcols && h < 0; ++v)
      if (d->matcnt[v] > 0 && d->matind[d->matbeg[v]] == r) h = v;
    if (h < 0) h = simputil_find_or_add_artificial(env, lp, r, nullptr);
    head[r] = h;
  }
  return true;
}

void close_model(ZLVENV **env, ZLVLP **lp) {
  if (*lp != nullptr) ZLVfreeprob(*env, lp);
  ZLVcloseZELVO(env);
}

void BM_NetlibFactorize(benchmark::State &state) {
  const std::string name = kNetlib[state.range(0)];
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  if (!load_crash(name, &env, &lp)) {
    state.SkipWithError("model not loaded");
    close_model(&env, &lp);
    return;
  }
  const int32_t m = lp->lpdata->rows;
  double u = 0.01;
  int st = factor_factorize(env, lp, &u, 0, nullptr, 1e-8);
  for (auto _ : state) {
    st = factor_factorize(env, lp, &u, 0, nullptr, 1e-8);
    benchmark::DoNotOptimize(st);
  }
  if (st != 0) {
    state.SkipWithError("factorisation failed");
  } else {
    const LuFactor *f = lp->factor;
    state.counters["m"] = double(m);
    state.counters["fill"] = double(f->factor_size) / double(std::max<int64_t>(f->entered_nnz, 1));
    state.counters["nnzB"] = double(f->entered_nnz);
    // Entries of L and U (the diagonal apart).
    state.counters["LU"] = lu_visit(f, [&]<class R, class I>() {
      const auto *g = lu_as<R, I>(const_cast<LuFactor *>(f));
      return double(g->l_total) + double(g->col_file_fill);
    });
  }
  close_model(&env, &lp);
}
BENCHMARK(BM_NetlibFactorize)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

// The same repaired crash basis factorised by kernel B's own elimination
// (singleton phases, count-queue Markowitz loop, kernel A's layout), and
// the slack basis of the model by both kernels: range(1) = 0 crash by
// kernel B, 1 slack by kernel A, 2 slack by kernel B.
void BM_NetlibFactorKernelB(benchmark::State &state) {
  const std::string name = kNetlib[state.range(0)];
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  if (!load_crash(name, &env, &lp)) {
    state.SkipWithError("model not loaded");
    close_model(&env, &lp);
    return;
  }
  LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  double u = 0.01;
  int st = factor_factorize(env, lp, &u, 0, nullptr, 1e-8);
  int32_t *head = solution_head(lp->solution);
  if (state.range(1) != 0) {
    for (int32_t r = 0; r < m; ++r) {
      int32_t h = -1;
      for (int32_t v = d->cols; v < d->wcols && h < 0; ++v)
        if (d->matcnt[v] > 0 && d->matind[d->matbeg[v]] == r) h = v;
      if (h < 0) h = simputil_find_or_add_artificial(env, lp, r, nullptr);
      head[r] = h;
    }
    st = factor_factorize(env, lp, &u, 0, nullptr, 1e-8);
  }
  std::vector<int32_t> basis(head, head + m), rd(static_cast<size_t>(m)), cd(static_cast<size_t>(m));
  std::vector<double> w_row(static_cast<size_t>(m), 1.0), w_var(size_t(d->icols_art) + m, 1.0);
  auto *f = lu_as<double, int32_t>(lp->factor);
  int32_t rank = 0;
  for (auto _ : state) {
    if (state.range(1) == 1)
      st = factor_factorize(env, lp, &u, 0, nullptr, 1e-8);
    else
      st = factor_b_factor_basis<double, int32_t>(env, f, d, basis.data(), u, 1e-8, 1e60,
                                                  w_row.data(), w_var.data(), rd.data(),
                                                  cd.data(), &rank, nullptr);
    benchmark::DoNotOptimize(st);
  }
  if (st != 0 || f == nullptr) {
    state.SkipWithError(("factorisation failed: " + std::to_string(st)).c_str());
  } else {
    state.counters["m"] = double(m);
    state.counters["fill"] = double(lp->factor->factor_size) /
                             double(std::max<int64_t>(lp->factor->entered_nnz, 1));
    state.counters["nnzB"] = double(lp->factor->entered_nnz);
  }
  close_model(&env, &lp);
}
BENCHMARK(BM_NetlibFactorKernelB)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

// Kernel B choosing a basis from the crash basis followed by every other
// structural column (more columns than rows): range(1) = 0 the kernel B
// driver (its elimination choosing and factorising), 1 only the
// rectangular elimination over count queues, which chooses the pivoted
// columns (the factor of the chosen basis comes on top), 2 only kernel A
// in column mode, for comparison.
// range(2) = 0 absolute pivot tolerance 1e-9, 1 the starting-basis
// builder's least tolerance 1e-4.
void BM_NetlibKernelB(benchmark::State &state) {
  const std::string name = kNetlib[state.range(0)];
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  if (!load_crash(name, &env, &lp)) {
    state.SkipWithError("model not loaded");
    close_model(&env, &lp);
    return;
  }
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  std::vector<int32_t> list, mark(static_cast<size_t>(d->icols_art), 0);
  const int32_t *head = solution_head(lp->solution);
  for (int32_t p = 0; p < m; ++p)
    if (head[p] < d->icols) {
      list.push_back(head[p]);
      mark[size_t(head[p])] = 1;
    }
  for (int32_t j = 0; j < d->cols; ++j)
    if (!mark[size_t(j)]) list.push_back(j);
  const int32_t k = int32_t(list.size());
  std::vector<int32_t> work(list.size() + size_t(m)), rd(static_cast<size_t>(m)),
      cd(list.size());
  std::vector<double> w_row(static_cast<size_t>(m), 1.0), w_var(size_t(d->icols_art) + m, 1.0);
  double u0 = 0.01;
  int st = factor_factorize(env, lp, &u0, 0, nullptr, 1e-8);  // the factor record
  int32_t rank = 0;
  const double tol = state.range(2) != 0 ? 1e-4 : 1e-9;
  for (auto _ : state) {
    std::copy(list.begin(), list.end(), work.begin());
    if (state.range(1) == 0) {
      int32_t count = k, c2 = 0;
      double u = 0.01;
      st = factor_dispatch(env, lp, &count, work.data(), &c2, nullptr, 1.5, tol, nullptr, &rank,
                           w_row.data(), w_var.data(), &u, 0, ~uint64_t{0});
    } else if (state.range(1) == 1) {
      st = factor_b_eliminate_columns<double>(env, d, k, work.data(), nullptr, nullptr, 0.01, tol,
                                              w_row.data(), w_var.data(), rd.data(), cd.data(),
                                              nullptr, nullptr, &rank, nullptr);
    } else {
      st = factor_factorize_columns(env, lp, k, work.data(), cd.data(), rd.data(), 0.01, tol,
                                    nullptr);
      if (st == ZLV_FACTOR_REPAIRED) st = 0;
      rank = int32_t(std::count_if(cd.begin(), cd.end(), [](int32_t x) { return x != 0; }));
    }
    benchmark::DoNotOptimize(st);
  }
  if (st != 0) state.SkipWithError("kernel B failed");
  state.counters["m"] = double(m);
  state.counters["cols"] = double(k);
  state.counters["rank"] = double(rank);
  close_model(&env, &lp);
}
BENCHMARK(BM_NetlibKernelB)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Kernel B with the inputs the starting-basis builder gives it: the primal
// superbasis built from the optimal point of the model (lists, row and
// column preferences and weights of the builder, its condition checks and
// repeated attempts included). Counter attempts: factorisations per build.
void BM_NetlibBuilderKernelB(benchmark::State &state) {
  const std::string name = kNetlib[state.range(0)];
  const std::string path = std::string(ZELVO_SHARED_DATA) + "/netlib/" + name + ".mps.gz";
  static std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> optimum;
  int st = 0;
  if (optimum.find(name) == optimum.end()) {
    ZLVENV *env = env_openzelvo(&st);
    ZLVLP *lp = env != nullptr ? ZLVcreateprob(env, &st, "opt") : nullptr;
    std::vector<double> x, slack;
    if (lp != nullptr && ZLVreadcopyprob(env, lp, path.c_str(), nullptr) == 0 &&
        ZLVdualopt(env, lp) == 0) {
      x.resize(size_t(ZLVgetnumcols(env, lp)));
      slack.resize(size_t(ZLVgetnumrows(env, lp)));
      ZLVgetx(env, lp, x.data(), 0, int(x.size()) - 1);
      ZLVgetslack(env, lp, slack.data(), 0, int(slack.size()) - 1);
    }
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
    optimum[name] = {x, slack};
  }
  const auto &[x, slack] = optimum[name];
  if (x.empty()) {
    state.SkipWithError("no optimum");
    return;
  }
  int64_t factorisations = 0, builds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ZLVENV *env = env_openzelvo(&st);
    ZLVLP *lp = ZLVcreateprob(env, &st, "build");
    ZLVreadcopyprob(env, lp, path.c_str(), nullptr);
    ZLVcopystart(env, lp, nullptr, nullptr, x.data(), slack.data(), nullptr, nullptr);
    load_build_range_columns(env, lp);
    load_build_column_ends(env, lp);
    load_build_slack_list(env, lp);
    load_set_solution(env, lp, 1);
    load_set_simplex_data(env, lp, 8, 0.01);
    simputil_check_bounds(env, lp, lp->simplex->icol, nullptr);
    lp->simplex->markowitz = 0.01;
    lp->simplex->tol1 = 1e-8;
    state.ResumeTiming();
    st = build_primal_superbasis(env, lp, solution_colstat(lp->solution),
                                 solution_head(lp->solution));
    state.PauseTiming();
    factorisations += lp->simplex->refactor_count;
    ++builds;
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
    state.ResumeTiming();
    if (st != 0) break;
  }
  if (st != 0) state.SkipWithError("build failed");
  state.counters["attempts"] = builds > 0 ? double(factorisations) / double(builds) : 0.0;
}
BENCHMARK(BM_NetlibBuilderKernelB)
    ->DenseRange(0, 6)
    ->Unit(benchmark::kMillisecond);

// Simplex-like basis changes through the update driver on a netlib crash
// basis: the stability check with its row of U^-1 and spike, the row eta,
// the column replacement and the refactorisations the update decides on
// (amortised). Choosing the entering column and its leaving position is
// not timed. Counter refactor_us: one refactorisation of the final basis.
template <class R, class I>
void driver_updates(benchmark::State &state, ZLVENV *env, ZLVLP *lp) {
  LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  int32_t *head = solution_head(lp->solution);
  auto *f = lu_as<R, I>(lp->factor);
  DetClock *clock = detmt_env_clock(env);
  std::vector<int32_t> idx(static_cast<size_t>(m)), pos_of(static_cast<size_t>(d->icols_art), -1);
  std::vector<double> val(static_cast<size_t>(m)), col(static_cast<size_t>(m)), alpha(static_cast<size_t>(m));
  for (int32_t p = 0; p < m; ++p) pos_of[size_t(head[p])] = p;
  std::mt19937_64 gen(17);
  int64_t steps = 0, refused = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SparseVec ent{0, idx.data(), val.data()};
    int32_t j = -1, r = -1;
    for (int tries = 0; tries < 50 && r < 0; ++tries) {
      j = int32_t(gen() % uint64_t(d->cols));
      if (pos_of[size_t(j)] >= 0 || d->matcnt[j] == 0) continue;
      std::fill(col.begin(), col.end(), 0.0);
      ent.count = 0;
      for (int64_t q = d->matbeg[j]; q < d->matbeg[j] + d->matcnt[j]; ++q) {
        idx[size_t(ent.count)] = d->matind[q];
        val[size_t(ent.count)] = d->matval[q];
        col[size_t(d->matind[q])] += d->matval[q];
        ++ent.count;
      }
      solve_ftran<R, I>(f, alpha.data(), col.data(), clock);
      for (int32_t p = 0; p < m; ++p)
        if (std::fabs(alpha[size_t(p)]) > 0.5 && (r < 0 || std::fabs(alpha[size_t(p)]) > std::fabs(alpha[size_t(r)])))
          r = p;
    }
    state.ResumeTiming();
    if (r < 0) continue;
    int32_t status = 0;
    if (ftsolve_check_pivot<R, I>(f, r, &ent, 0, &status, clock, alpha[size_t(r)], nullptr) != 0) {
      ++refused;
      continue;
    }
    const int32_t leaving = head[r];
    head[r] = j;
    pos_of[size_t(leaving)] = -1;
    pos_of[size_t(j)] = r;
    int st = ftsolve_update<R, I>(env, lp, r, leaving, &ent, alpha[size_t(r)], nullptr, nullptr);
    if (st != 0 && st != ZLV_FACTOR_REPAIRED) {
      state.SkipWithError("update failed");
      return;
    }
    f = lu_as<R, I>(lp->factor);
    if (st == ZLV_FACTOR_REPAIRED)
      for (int32_t p = 0; p < m; ++p) pos_of[size_t(head[p])] = p;
    ++steps;
  }
  auto t0 = std::chrono::steady_clock::now();
  double u = 0.01;
  (void)factor_factorize(env, lp, &u, 0, nullptr, 1e-8);
  state.counters["refactor_us"] =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
  state.counters["updates"] = double(steps);
  state.counters["refused"] = double(refused);
  state.counters["m"] = double(m);
}

void BM_NetlibUpdate(benchmark::State &state) {
  const std::string name = kNetlib[state.range(0)];
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  double u = 0.01;
  if (!load_crash(name, &env, &lp) || (factor_factorize(env, lp, &u, 0, nullptr, 1e-8) != 0 &&
                                       factor_factorize(env, lp, &u, 0, nullptr, 1e-8) != 0)) {
    state.SkipWithError("model not factorised");
    close_model(&env, &lp);
    return;
  }
  lu_visit(lp->factor, [&]<class R, class I>() { driver_updates<R, I>(state, env, lp); });
  close_model(&env, &lp);
}
BENCHMARK(BM_NetlibUpdate)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
