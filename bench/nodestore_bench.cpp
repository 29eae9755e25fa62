// Node store and node packing: inserts and takes at 10^6 nodes with the
// bytes held per node; spilling to node files and reading back per mode
// (MB/s of records, stored-to-raw ratio, peak bytes in memory against the
// working-memory setting); packing a node's bound changes (words per node
// against a plain bound-change list, and time per pack).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/mip/mippack.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Owns an environment, a one-row LP and the search state that a node store hangs from. The
// benchmarks build it on the stack so the destructor tears everything down. ctype is read by
// column index, so it needs at least ncols characters.
struct Fixture {
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLPptr lp = nullptr;
  MipSearchState *st = nullptr;
  explicit Fixture(int ncols = 3, const char *ctype = "III") {
    int s = 0;
    handle = ZLVopenZELVO(&s);
    env = api_inner_env(handle);
    lp = ZLVcreateprob(handle, &s, "b");
    std::vector<double> obj(size_t(ncols), 1.0), lb(size_t(ncols), 0.0), ub(size_t(ncols), 10.0);
    std::vector<int> beg(static_cast<size_t>(ncols)), cnt(static_cast<size_t>(ncols), 1), ind(static_cast<size_t>(ncols), 0);
    std::vector<double> val(size_t(ncols), 1.0);
    // Every column has one entry, in row 0, so column j starts at position j and the single
    // constraint is that the sum of all columns is at most 1.
    for (int j = 0; j < ncols; ++j) beg[size_t(j)] = j;
    for (int j = 0; j < ncols; ++j)
      if (ctype[j] == 'B') ub[size_t(j)] = 1;
    double rhs = 1;
    char sense = 'L';
    ZLVcopylp(handle, lp, ncols, 1, 1, obj.data(), &rhs, &sense, beg.data(), cnt.data(), ind.data(), val.data(),
              lb.data(), ub.data(), nullptr);
    ZLVcopyctype(handle, lp, ctype);
    st = mipsoln_newsearch(env, lp, &s);
    mipincum_store_setup(&st->incumbent, env, lp);
  }
  // Frees from the inside out: the store lives in the search state, and each call needs the
  // environment, which therefore closes last.
  ~Fixture() {
    mipnode_storefree(env, st);
    mipsoln_freesearchstate(env, &st);
    ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
};

// Bounds are drawn from 0 to 99999 independently of seq, so nodes reach the store in no bound
// order. The caller owns the result.
MipNode *make_node(ZLVENV *env, std::mt19937 &rng, int64_t seq, bool data) {
  MipNode *n = mipnode_new(env);
  n->bound = double(rng() % 100000);
  n->lpobj = n->bound;
  n->seq = seq;
  n->depth = seq % 40;
  if (data) {
    mipnode_lpdata_new(env, &n->data);
    int s = 0;
    n->data->bounds = mipbdchg_new(env, &s);
    // The columns stay within the default fixture's three. Twelve calls reach six column and side
    // pairs twice each: k = 0 and k = 6 both set the lower bound of column 0, first to 0, then to
    // 6.
    for (int k = 0; k < 12; ++k) mipbdchg_set(env, n->data->bounds, k % 3, k % 2 ? 'U' : 'L', 'I', double(k));
  }
  return n;
}

void BM_InsertTake(benchmark::State &state) {
  const int64_t n = state.range(0);
  double per_node = 0;
  for (auto _ : state) {
    Fixture f;
    mipnode_storenew(f.env, &f.st->nodestore, 0, 1, 0, 0, 1e75, 1e75, ".");
    std::mt19937 rng(1);
    for (int64_t k = 0; k < n; ++k) {
      MipNode *node = make_node(f.env, rng, k, false);
      mipnode_storepush(f.env, f.st, &node, node->bound);
    }
    // Read while all n nodes are held, before the first take. These nodes carry no LP data.
    per_node = mipnode_store_membytes(f.st->nodestore) / double(n);
    for (int64_t k = 0; k < n; ++k) {
      MipNode *node = nullptr;
      mipnode_storetakenext(f.env, f.st, &node);
      mipnode_free(f.env, &node);
    }
  }
  // One insert and one take per node, so a million nodes count as two million items.
  state.SetItemsProcessed(state.iterations() * 2 * n);
  state.counters["bytes_per_node"] = per_node;
}
BENCHMARK(BM_InsertTake)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_NodeFiles(benchmark::State &state) {
  const int mode = int(state.range(0));
  const int64_t n = 200000;
  const double workmem_mb = 4;
  double written = 0, stored = 0, peak = 0;
  char dir[] = "/tmp/zlvbenchXXXXXX";
  // mkdtemp writes the final name over the X characters, so dir must be a writable array.
  if (mkdtemp(dir) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  for (auto _ : state) {
    Fixture f;
    mipnode_storenew(f.env, &f.st->nodestore, 0, 1, 0, mode, workmem_mb, 1e75, dir);
    std::mt19937 rng(2);
    for (int64_t k = 0; k < n; ++k) {
      MipNode *node = make_node(f.env, rng, k, true);
      mipnode_storepush(f.env, f.st, &node, node->bound);
      // A pointer still set after the push is a node this loop has to free.
      if (node != nullptr) mipnode_free(f.env, &node);
      peak = std::max(peak, mipnode_store_membytes(f.st->nodestore));
    }
    written = std::max(written, mipnode_store_filebytes(f.st->nodestore));
    stored = std::max(stored, mipnode_store_filebytes_packed(f.st->nodestore));
    for (;;) {
      MipNode *node = nullptr;
      mipnode_storetakenext(f.env, f.st, &node);
      if (node == nullptr) break;
      mipnode_free(f.env, &node);
    }
  }
  // rmdir removes only an empty directory, so it waits until the loop's fixtures, and their stores
  // with them, are gone.
  rmdir(dir);
  state.SetBytesProcessed(int64_t(written) * int64_t(state.iterations()));
  state.counters["raw_MB_in_files"] = written / 1048576.0;
  state.counters["stored_to_raw"] = written > 0 ? stored / written : 0;
  // A value of 1 means the peak equalled the 4 MB setting, 4194304 bytes.
  state.counters["peak_mem_over_workmem"] = peak / (workmem_mb * 1048576.0);
}
BENCHMARK(BM_NodeFiles)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PackNode(benchmark::State &state) {
  const int nb = 2000, ng = 2000;
  std::string ctype(size_t(nb), 'B');
  ctype += std::string(size_t(ng), 'I');
  Fixture f(nb + ng, ctype.c_str());
  mip_resetmipdata(f.env, f.lp);
  MipPackInfo *info = nullptr;
  mippack_attach(f.env, f.lp, &info);
  load_alloc_basis(f.env, f.lp);
  // No solve has run, so the basis statuses are made by hand: zeroed, one per column and eight for
  // rows. They stay with the LP.
  f.lp->basis->cstat = static_cast<int32_t *>(zlvsys_calloc(f.env->allocator, size_t(nb + ng), 4));
  f.lp->basis->rstat = static_cast<int32_t *>(zlvsys_calloc(f.env->allocator, 8, 4));
  const int changes = int(state.range(0));
  int s = 0;
  BoundChangeList *l = mipbdchg_new(f.env, &s);
  std::mt19937 rng(3);
  MipNode *node = mipnode_new(f.env);
  // lists holds the pointer l, so the loop must clear and refill that same list, not replace it.
  MipPackLists lists{l, nullptr, nullptr, nullptr};
  double words = 0;
  for (auto _ : state) {
    state.PauseTiming();
    mipbdchg_clear(l);
    for (int k = 0; k < changes; ++k) {
      // Columns can repeat: 2000 draws from 4000 columns reach about 1574 different ones.
      const int j = int(rng() % uint32_t(nb + ng));
      // Each change tightens the original bound: binaries drop from 1 to 0, general integers from
      // 10 to between 0 and 9.
      if (j < nb) mipbdchg_set(f.env, l, j, 'U', 'B', 0);
      else mipbdchg_set(f.env, l, j, 'U', 'I', double(rng() % 10));
    }
    state.ResumeTiming();
    mippack_packnode(f.env, f.lp, f.lp->mipdata, ctype.c_str(), node, &lists, 0);
    words = node->packed_len;
  }
  state.counters["words_packed"] = words;
  // Four bytes plus 13 per change, in 4-byte words: 10 changes give 33.5. Repeated columns count
  // each time.
  state.counters["words_plain_list"] = (4.0 + 13.0 * changes) / 4.0;
  mipnode_free(f.env, &node);
  mipbdchg_free(f.env, &l);
}
BENCHMARK(BM_PackNode)->Arg(10)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The baseline: keeping the same changes as a plain bound-change list copy.
void BM_PlainListCopy(benchmark::State &state) {
  Fixture f;
  const int changes = int(state.range(0));
  int s = 0;
  BoundChangeList *l = mipbdchg_new(f.env, &s);
  std::mt19937 rng(3);
  for (int k = 0; k < changes; ++k) mipbdchg_set(f.env, l, int(rng() % 4000u), 'U', 'B', 0);
  for (auto _ : state) {
    // The source list is built once outside the loop, so the time covers only copying and freeing.
    BoundChangeList *copy = mipbdchg_copynew(f.env, l, &s);
    benchmark::DoNotOptimize(copy);
    mipbdchg_free(f.env, &copy);
  }
  mipbdchg_free(f.env, &l);
}
BENCHMARK(BM_PlainListCopy)->Arg(10)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
