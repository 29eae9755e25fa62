// FTRAN and BTRAN time per solve on large generated hypersparse bases and
// on bases of the larger netlib models: the sparse solves with their
// heap-ordered search (mode 0), the same solves with the search switched
// off (mode 1, sweeps), and the dense-vector solves (mode 2), all on one
// factor. Mode 2 over mode 0 is the speed-up from hypersparsity.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/lu/factor.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"

namespace {

// 70% unit (slack) columns; structural columns with a dominant entry and
// two more in nearby rows of a hidden order.
struct Basis {
  // Column j takes the entries begin[j] up to but not including end[j] of row and value.
  std::vector<int64_t> begin, end;
  std::vector<int32_t> row;
  std::vector<double> value;
  // Raw pointers into the vectors above, set at the end of make_basis. A later push_back, or a
  // copy of the Basis that outlives its source, would leave them pointing at the wrong storage.
  FactorColumns view{};
};

// Fills b with an m by m matrix that is banded once its rows are put in the order perm. Column j
// has its large entry, in [1, 3), in row perm[j], and about 30% of the columns get up to two more
// entries of size at most 0.3 within 20 places of it. As 0.3 + 0.3 is below 1, each column is
// strictly dominated by its large entry, so the basis is nonsingular for any seed.
void make_basis(Basis &b, int32_t m, uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0), coin(0.0, 1.0);
  std::uniform_int_distribution<int32_t> near(-20, 20);
  std::vector<int32_t> perm(static_cast<size_t>(m));
  for (int32_t i = 0; i < m; ++i) perm[size_t(i)] = i;
  std::shuffle(perm.begin(), perm.end(), gen);
  for (int32_t j = 0; j < m; ++j) {
    b.begin.push_back(int64_t(b.row.size()));
    int32_t d = perm[size_t(j)];
    b.row.push_back(d);
    b.value.push_back(2.0 + val(gen));
    if (coin(gen) > 0.7) {
      for (int e = 0; e < 2; ++e) {
        // The clamp keeps k within the matrix, so offsets near either end pile up on the first or
        // last place: with j = 3, an offset of -8 gives k = 0.
        int32_t k = std::clamp(j + near(gen), 0, m - 1);
        int32_t r = perm[size_t(k)];
        // Keeps the rows of a column distinct. r equals d when k lands on j. For the second extra
        // entry, row.back() is the first one, or d itself if the first was skipped.
        if (r == d || (e == 1 && r == b.row.back())) continue;
        b.row.push_back(r);
        b.value.push_back(0.3 * val(gen));
      }
    }
    b.end.push_back(int64_t(b.row.size()));
  }
  // The pointers are taken only now, because the push_backs above may move the vectors' storage.
  b.view.m = m;
  b.view.k = m;
  b.view.begin = b.begin.data();
  b.view.end = b.end.data();
  b.view.row = b.row.data();
  b.view.value = b.value.data();
}

// A generated basis with its factor ready for solves. It owns the factor through a raw pointer, so
// it must stay where it was built: a copy would free the same record twice.
struct Setup {
  Basis b;
  LuFactorDDim *f = nullptr;
  std::vector<int32_t> rd, pd;
  explicit Setup(int32_t m) {
    // The seed is fixed, so runs with equal m work on the same matrix and their modes can be
    // compared.
    make_basis(b, m, 17);
    lu_record_create<double, int32_t>(nullptr, &f, m, 100, 1);
    rd.resize(size_t(m) + 1);
    pd.resize(size_t(m) + 1);
    FactorKernelArgs args;
    args.markowitz = 0.1;
    args.row_done = rd.data();
    args.pos_done = pd.data();
    factor_a_factorize<double, int32_t>(nullptr, f, &b.view, &args, nullptr);
    // Needs the finished factor, so it comes after the factorisation and before the first solve.
    solve_build_l_row_file(nullptr, f);
  }
  ~Setup() { lu_record_free(nullptr, &f); }
};

// Mode 0: sparse with search; 1: sparse, sweeps only; 2: dense vectors.
void BM_Ftran(benchmark::State &state) {
  const int32_t m = int32_t(state.range(0));
  const int mode = int(state.range(1));
  Setup s(m);
  // Only mode 1 switches the search off. Mode 2 leaves the flag at 0 and differs by calling the
  // dense-vector solve instead.
  s.f->hypersparse_off = mode == 1 ? 1 : 0;
  DetClock *clock = detmt_dummy_clock();
  std::vector<int32_t> oi(static_cast<size_t>(m));
  std::vector<double> ov(static_cast<size_t>(m), 0.0), x(static_cast<size_t>(m), 0.0);
  DenseIndexedVec out{m, 0, oi.data(), ov.data()};
  // Entering-column-like right-hand sides: three random rows each.
  std::mt19937_64 gen(5);
  std::uniform_int_distribution<int32_t> pick(0, m - 1);
  // The right-hand sides are drawn ahead of the loop, so that random number generation is not
  // timed.
  const int32_t kRhs = 64;
  std::vector<int32_t> ri;
  std::vector<double> rv;
  for (int32_t k = 0; k < kRhs; ++k) {
    int32_t a = pick(gen), b = pick(gen), c = pick(gen);
    while (b == a) b = pick(gen);
    while (c == a || c == b) c = pick(gen);
    // The triples lie end to end: right-hand side k fills places 3k to 3k + 2, so col = 5 below
    // reads from place 15. The redraws above make its three rows distinct, which needs m to be at
    // least 3.
    ri.insert(ri.end(), {a, b, c});
    rv.insert(rv.end(), {1.0, -0.5, 0.25});
  }
  int32_t col = 0;
  int64_t nnz = 0;
  for (auto _ : state) {
    col = (col + 1) % kRhs;
    SparseVec a{3, ri.data() + 3 * col, rv.data() + 3 * col};
    if (mode == 2) {
      // x still holds the previous solution, as the solve works in place, so it must be cleared
      // before the new entries are scattered. This pass over m values is part of the time measured
      // for mode 2.
      std::fill(x.begin(), x.end(), 0.0);
      for (int32_t q = 0; q < a.count; ++q) x[size_t(a.indices[q])] = a.values[q];
      solve_ftran(s.f, x.data(), x.data(), clock);
      benchmark::DoNotOptimize(x.data());
    } else {
      solve_ftran_spike(s.f, &out, &a, clock);
      nnz += out.nnz;
    }
  }
  // The sum is divided by the number of iterations, giving the mean count of result entries per
  // solve. Mode 2 adds nothing to it and so reports 0.
  state.counters["result_nnz"] = benchmark::Counter(double(nnz), benchmark::Counter::kAvgIterations);
}

void BM_Btran(benchmark::State &state) {
  const int32_t m = int32_t(state.range(0));
  const int mode = int(state.range(1));
  Setup s(m);
  s.f->hypersparse_off = mode == 1 ? 1 : 0;
  DetClock *clock = detmt_dummy_clock();
  std::vector<int32_t> oi(static_cast<size_t>(m));
  std::vector<double> ov(static_cast<size_t>(m)), y(static_cast<size_t>(m), 0.0);
  SparseVec out{0, oi.data(), ov.data()};
  int32_t r = 0;
  int64_t nnz = 0;
  for (auto _ : state) {
    // 7919 is prime and divides neither 20000 nor 100000, so r runs through all m rows before one
    // repeats. For m = 20000 it goes 7919, 15838, 3757 and so on.
    r = (r + 7919) % m;
    if (mode == 2) {
      std::fill(y.begin(), y.end(), 0.0);
      y[size_t(r)] = 1.0;
      solve_btran(s.f, y.data(), y.data(), clock);
      benchmark::DoNotOptimize(y.data());
    } else {
      solve_btran_unit(s.f, &out, r, clock);
      nnz += out.count;
    }
  }
  state.counters["result_nnz"] = benchmark::Counter(double(nnz), benchmark::Counter::kAvgIterations);
}

void Args(benchmark::internal::Benchmark *b) {
  for (int64_t m : {20000, 100000})
    for (int64_t mode : {0, 1, 2}) b->Args({m, mode});
  b->ArgNames({"m", "mode"});
}

BENCHMARK(BM_Ftran)->Apply(Args);
BENCHMARK(BM_Btran)->Apply(Args);

// Paired solves of dual steepest-edge and primal pricing on the generated
// basis: mode 0 the one-pass pair, mode 1 the same two solves one after
// the other.
void BM_FtranPair(benchmark::State &state) {
  const int32_t m = int32_t(state.range(0));
  const int mode = int(state.range(1));
  Setup s(m);
  DetClock *clock = detmt_dummy_clock();
  std::vector<int32_t> oi(static_cast<size_t>(m)), si(static_cast<size_t>(m));
  std::vector<double> ov(static_cast<size_t>(m), 0.0), sv(static_cast<size_t>(m), 0.0), sec(static_cast<size_t>(m), 0.0);
  DenseIndexedVec out{m, 0, oi.data(), ov.data()}, other{m, 0, si.data(), sv.data()};
  std::mt19937_64 gen(9);
  std::uniform_int_distribution<int32_t> pick(0, m - 1);
  std::vector<int32_t> pi(3), qi(8);
  std::vector<double> pv = {1.0, -0.5, 0.25}, qv(8, 0.5);
  for (auto _ : state) {
    // Drawing and sorting the indices is timed here, but both modes do the same work, so it does
    // not favour either.
    for (int32_t &i : pi) i = pick(gen);
    for (int32_t &i : qi) i = pick(gen);
    std::sort(pi.begin(), pi.end());
    // Repeated rows are dropped, and the values go by sorted position: draws 7, 2, 7 become rows 2
    // and 7 with values 1.0 and -0.5, and the third value is not used.
    pi.erase(std::unique(pi.begin(), pi.end()), pi.end());
    std::sort(qi.begin(), qi.end());
    qi.erase(std::unique(qi.begin(), qi.end()), qi.end());
    SparseVec pa{int32_t(pi.size()), pi.data(), pv.data()}, qa{int32_t(qi.size()), qi.data(), qv.data()};
    if (mode == 0) {
      solve_ftran_pair(s.f, &out, &pa, sec.data(), &qa, clock);
      // Resets sec for the next pair through out's index list rather than over all m places. This
      // relies on the pair solve leaving no nonzero in sec outside that list.
      for (int32_t q = 0; q < out.nnz; ++q) sec[size_t(out.indices[q])] = 0;
    } else {
      solve_ftran_sparse(s.f, &other, &qa, clock);
      solve_ftran_spike(s.f, &out, &pa, clock);
    }
    // Restores the full lengths after the erase. Without this the lists would shrink for good and
    // later iterations would draw fewer rows.
    pi.resize(3);
    qi.resize(8);
  }
}

void BM_BtranPair(benchmark::State &state) {
  const int32_t m = int32_t(state.range(0));
  const int mode = int(state.range(1));
  Setup s(m);
  DetClock *clock = detmt_dummy_clock();
  std::vector<int32_t> oi(static_cast<size_t>(m)), ai(static_cast<size_t>(m)), si(static_cast<size_t>(m));
  std::vector<double> ov(static_cast<size_t>(m)), av(static_cast<size_t>(m), 0.0), w(static_cast<size_t>(m)),
      sv(static_cast<size_t>(m));
  SparseVec out{0, oi.data(), ov.data()}, o2{0, si.data(), sv.data()};
  std::mt19937_64 gen(11);
  std::uniform_int_distribution<int32_t> pick(0, m - 1);
  for (auto _ : state) {
    // Starts with an empty index list over arrays reused between iterations; av must be all zero
    // here, which the last loop of the body sees to.
    DenseIndexedVec alpha{m, 0, ai.data(), av.data()};
    for (int e = 0; e < 8; ++e) {
      int32_t j = pick(gen);
      // A nonzero in av marks a position already drawn, so alpha has distinct indices and may hold
      // fewer than eight.
      if (av[size_t(j)] != 0) continue;
      av[size_t(j)] = 1.0;
      ai[size_t(alpha.nnz++)] = j;
    }
    int32_t r = pick(gen);
    if (mode == 0) {
      solve_btran_pair(s.f, &out, r, w.data(), &alpha, clock);
    } else {
      solve_btran_unit(s.f, &out, r, clock);
      SparseVec c{alpha.nnz, ai.data(), nullptr};
      // The sparse solve takes its values packed in index order, whereas alpha keeps them at their
      // positions in av, so they are gathered first. This gathering counts towards the time of
      // mode 1.
      std::vector<double> cv(size_t(alpha.nnz));
      for (int32_t q = 0; q < alpha.nnz; ++q) cv[size_t(q)] = av[size_t(ai[size_t(q)])];
      c.values = cv.data();
      solve_btran_sparse(s.f, &o2, &c, clock);
    }
    // Clears just the places that were set. One left at 1.0 would look like a duplicate in a later
    // iteration and be missing from its alpha.
    for (int32_t q = 0; q < alpha.nnz; ++q) av[size_t(ai[size_t(q)])] = 0;
  }
}

void PairArgs(benchmark::internal::Benchmark *b) {
  for (int64_t m : {20000, 100000})
    for (int64_t mode : {0, 1}) b->Args({m, mode});
  b->ArgNames({"m", "mode"});
}

BENCHMARK(BM_FtranPair)->Apply(PairArgs);
BENCHMARK(BM_BtranPair)->Apply(PairArgs);

// ---- Bases of netlib models -------------------------------------------------------
// The model's structural columns followed by one unit column per row are
// factorised for rank; the m positions that take a pivot form a
// nonsingular basis of structural and slack columns, factorised again.
const char *const kModels[] = {"degen3", "ganges", "czprob", "25fv47", "nesm", "perold"};  // the six with most rows

struct NetlibBasis {
  // Becomes true only when reading, both factorisations and the row file have succeeded; f may be
  // used for solves only then.
  bool ok = false;
  int32_t m = 0;
  std::vector<int64_t> begin, end;      // the model's columns
  std::vector<int32_t> row;
  std::vector<double> value;
  std::vector<int32_t> structural;      // basic structural columns
  LuFactorDNnz *f = nullptr;

  explicit NetlibBasis(const char *name) {
    int status = 0;
    ZLVENVptr handle = ZLVopenZELVO(&status);
    if (handle == nullptr) return;
    ZLVLPptr lp = ZLVcreateprob(handle, &status, name);
    std::string path = std::string(ZELVO_SHARED_DATA) + "/netlib/" + name + ".mps.gz";
    if (lp != nullptr && ZLVreadcopyprob(handle, lp, path.c_str(), nullptr) == 0 &&
        cache_sync_lp(api_inner_env(handle), reinterpret_cast<ZLVLP *>(lp)) == 0) {
      const LpData *d = reinterpret_cast<ZLVLP *>(lp)->lpdata;
      m = d->rows;
      // Packs the columns without gaps into vectors of its own, since the model they come from is
      // freed at the end of the constructor.
      for (int32_t j = 0; j < d->cols; ++j) {
        begin.push_back(int64_t(row.size()));
        for (int64_t q = d->matbeg[j]; q < d->matbeg[j] + d->matcnt[j]; ++q) {
          row.push_back(d->matind[q]);
          value.push_back(d->matval[q]);
        }
        end.push_back(int64_t(row.size()));
      }
      ok = build(d->cols);
    }
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
  ~NetlibBasis() { lu_record_free(nullptr, &f); }

  // Picks a basis from the n model columns and m appended unit columns, then factorises it into f.
  // The unit columns give the matrix full row rank, so m pivots exist even if the model's own
  // columns are dependent.
  bool build(int32_t n) {
    std::vector<int64_t> b = begin, e = end;
    std::vector<int32_t> r = row;
    std::vector<double> v = value;
    for (int32_t i = 0; i < m; ++i) {
      b.push_back(int64_t(r.size()));
      r.push_back(i);
      v.push_back(1.0);
      e.push_back(int64_t(r.size()));
    }
    const int32_t k = n + m;
    LuFactorDNnz *g = nullptr;
    if (lu_record_create<double, int64_t>(nullptr, &g, m, 100, 1) != 0) return false;
    // pd is indexed by column position and so needs room for k = n + m columns, while rd is
    // indexed by row.
    std::vector<int32_t> rd(size_t(m) + 1), pd(size_t(k) + 1);
    FactorColumns all{m, k, b.data(), e.data(), r.data(), v.data()};
    FactorKernelArgs args;
    args.markowitz = 0.1;
    args.row_done = rd.data();
    args.pos_done = pd.data();
    int st = factor_a_factorize<double, int64_t>(nullptr, g, &all, &args, nullptr);
    lu_record_free(nullptr, &g);
    // Status 1256 is let through along with 0; the count of pivoted positions below decides
    // whether a full basis was found.
    if (st != 0 && st != 1256) return false;
    std::vector<int64_t> bb, be;
    for (int32_t p = 0; p < k; ++p)
      if (pd[size_t(p)] != 0) {
        // Only the column bounds are copied; the entries stay in r and v. With n = 3, m = 2 and
        // pivots at positions 0 and 4, the basis is model column 0 and the unit column of row 4 -
        // 3 = 1.
        bb.push_back(b[size_t(p)]);
        be.push_back(e[size_t(p)]);
        if (p < n) structural.push_back(p);
      }
    if (int32_t(bb.size()) != m) return false;
    if (lu_record_create<double, int64_t>(nullptr, &f, m, 100, 1) != 0) return false;
    FactorColumns basis{m, m, bb.data(), be.data(), r.data(), v.data()};
    FactorKernelArgs a2;
    a2.markowitz = 0.1;
    std::vector<int32_t> rd2(size_t(m) + 1), pd2(size_t(m) + 1);
    a2.row_done = rd2.data();
    a2.pos_done = pd2.data();
    // The chosen columns must factorise with status 0 this time, or ok stays false.
    if (factor_a_factorize<double, int64_t>(nullptr, f, &basis, &a2, nullptr) != 0) return false;
    return solve_build_l_row_file(nullptr, f) == 0;
  }
};

// Builds a model's basis on first use and keeps it for the life of the process, so FTRAN and BTRAN
// runs in all modes share one factor. A failed attempt is kept too, and is not retried.
NetlibBasis *netlib_basis(int which) {
  static std::unique_ptr<NetlibBasis> cache[std::size(kModels)];
  if (!cache[which]) cache[which] = std::make_unique<NetlibBasis>(kModels[which]);
  return cache[which].get();
}

// FTRAN of the model's columns (entering-column right-hand sides) and
// BTRAN of unit vectors (rows of the inverse); mode as above.
void BM_NetlibFtran(benchmark::State &state) {
  NetlibBasis *nb = netlib_basis(int(state.range(0)));
  state.SetLabel(kModels[state.range(0)]);
  // Returning here also keeps the loop from taking a remainder by n = 0 when the model was not
  // read.
  if (!nb->ok) {
    state.SkipWithError("model not readable or no basis");
    return;
  }
  const int mode = int(state.range(1));
  const int32_t m = nb->m, n = int32_t(nb->begin.size());
  // Set on each run, because the shared factor still carries the flag of the run before.
  nb->f->hypersparse_off = mode == 1 ? 1 : 0;
  DetClock *clock = detmt_dummy_clock();
  std::vector<int32_t> oi(static_cast<size_t>(m));
  std::vector<double> ov(static_cast<size_t>(m), 0.0), x(static_cast<size_t>(m), 0.0);
  DenseIndexedVec out{m, 0, oi.data(), ov.data()};
  int32_t j = 0;
  int64_t nnz = 0;
  for (auto _ : state) {
    j = (j + 7919) % n;
    int64_t b = nb->begin[size_t(j)];
    // The right-hand side points straight into the stored column, so nothing is copied in the
    // sparse modes.
    SparseVec a{int32_t(nb->end[size_t(j)] - b), nb->row.data() + b, nb->value.data() + b};
    if (mode == 2) {
      std::fill(x.begin(), x.end(), 0.0);
      for (int32_t q = 0; q < a.count; ++q) x[size_t(a.indices[q])] = a.values[q];
      solve_ftran(nb->f, x.data(), x.data(), clock);
      benchmark::DoNotOptimize(x.data());
    } else {
      solve_ftran_spike(nb->f, &out, &a, clock);
      nnz += out.nnz;
    }
  }
  state.counters["m"] = m;
  state.counters["result_nnz"] = benchmark::Counter(double(nnz), benchmark::Counter::kAvgIterations);
}

void BM_NetlibBtran(benchmark::State &state) {
  NetlibBasis *nb = netlib_basis(int(state.range(0)));
  state.SetLabel(kModels[state.range(0)]);
  if (!nb->ok) {
    state.SkipWithError("model not readable or no basis");
    return;
  }
  const int mode = int(state.range(1));
  const int32_t m = nb->m;
  nb->f->hypersparse_off = mode == 1 ? 1 : 0;
  DetClock *clock = detmt_dummy_clock();
  std::vector<int32_t> oi(static_cast<size_t>(m));
  std::vector<double> ov(static_cast<size_t>(m)), y(static_cast<size_t>(m), 0.0);
  SparseVec out{0, oi.data(), ov.data()};
  int32_t r = 0;
  int64_t nnz = 0;
  for (auto _ : state) {
    r = (r + 7919) % m;
    if (mode == 2) {
      std::fill(y.begin(), y.end(), 0.0);
      y[size_t(r)] = 1.0;
      solve_btran(nb->f, y.data(), y.data(), clock);
      benchmark::DoNotOptimize(y.data());
    } else {
      solve_btran_unit(nb->f, &out, r, clock);
      nnz += out.count;
    }
  }
  state.counters["m"] = m;
  state.counters["result_nnz"] = benchmark::Counter(double(nnz), benchmark::Counter::kAvgIterations);
}

void NetlibArgs(benchmark::internal::Benchmark *b) {
  // The first argument is an index into kModels, so the benchmarks set the model's name as their
  // label.
  for (int64_t k = 0; k < int64_t(std::size(kModels)); ++k)
    for (int64_t mode : {0, 1, 2}) b->Args({k, mode});
  b->ArgNames({"model", "mode"});
}

BENCHMARK(BM_NetlibFtran)->Apply(NetlibArgs);
BENCHMARK(BM_NetlibBtran)->Apply(NetlibArgs);

}  // namespace

BENCHMARK_MAIN();
