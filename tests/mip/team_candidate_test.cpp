// A generic callback that enforces rows the model does not show, in the
// candidate context, at one thread and on teams: every worker of the tree
// search asks it, and the rows of its rejections reach every worker, so
// that the incumbent holds the hidden rows and the optimum is the one of
// the model with them.
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/env/callback.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/miplazy.h"

namespace {

constexpr int kN = 60, kM = 4, kHidden = 5;

double weight(int i, int j) { return 5 + (31 * j + 17 * i * j + 7 * i + (j * j) % 13) % 40; }
double profit(int j) {
  double s = 0;
  for (int i = 0; i < kM; ++i) s += weight(i, j);
  return std::floor(s / 4) + (11 * j) % 19;
}
double capacity(int i) {
  double s = 0;
  for (int j = 0; j < kN; ++j) s += weight(i, j);
  return std::floor(0.35 * s);
}
// Hidden row k: at most 3 of the columns j with j % 7 == k (k + 2 for k > 2).
bool in_hidden(int k, int j) { return j % (k < 3 ? 7 : 9) == k; }
constexpr double kHiddenRhs = 3;

double hidden_activity(int k, const std::vector<double> &x) {
  double s = 0;
  for (int j = 0; j < kN; ++j)
    if (in_hidden(k, j)) s += x[size_t(j)];
  return s;
}

struct Seen {
  std::mutex lock;
  int given[kHidden] = {};  // rejections that gave hidden row k
  int calls = 0, rejections = 0, faults = 0;
  std::string first;
};

// Rejects a candidate with every hidden row it breaks.
int enforce_hidden(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *h) {
  auto *s = static_cast<Seen *>(h);
  std::lock_guard<std::mutex> hold(s->lock);
  ++s->calls;
  if (id != ZLVCB_CTX_CANDIDATE) return 0;
  std::vector<double> x(kN);
  double obj = 0;
  int st = ZLVcallbackgetcandidatepoint(ctx, x.data(), 0, kN - 1, &obj);
  if (st != 0) {
    if (s->faults++ == 0) s->first = "candidate point " + std::to_string(st);
    return 0;
  }
  std::vector<int> ind;
  std::vector<double> val, rhs;
  std::vector<ZLVNNZ> beg;
  std::string sense;
  for (int k = 0; k < kHidden; ++k) {
    if (hidden_activity(k, x) <= kHiddenRhs + 1e-6) continue;
    ++s->given[k];
    beg.push_back(ZLVNNZ(ind.size()));
    for (int j = 0; j < kN; ++j)
      if (in_hidden(k, j)) ind.push_back(j), val.push_back(1.0);
    rhs.push_back(kHiddenRhs);
    sense += 'L';
  }
  if (rhs.empty()) return 0;
  ++s->rejections;
  st = ZLVcallbackrejectcandidate(ctx, int(rhs.size()), ZLVNNZ(ind.size()), rhs.data(), sense.data(), beg.data(),
                                  ind.data(), val.data());
  if (st != 0 && s->faults++ == 0) s->first = "reject " + std::to_string(st);
  return 0;
}

// Relaxation and branching contexts: every call reads the node's point
// within its bounds; a branching call makes the two children of the most
// fractional column itself. The threads that called are recorded.
struct NodeCalls {
  std::mutex lock;
  std::set<std::thread::id> relaxation_threads, branching_threads;
  int branches = 0, faults = 0;
  std::string first;
};

int node_contexts(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *h) {
  auto *s = static_cast<NodeCalls *>(h);
  std::lock_guard<std::mutex> hold(s->lock);
  std::vector<double> x(kN), lb(kN), ub(kN);
  double obj = 0;
  int st = ZLVcallbackgetrelaxationpoint(ctx, x.data(), 0, kN - 1, &obj);
  if (st == 0 && id == ZLVCB_CTX_RELAXATION) st = ZLVcallbackgetlocallb(ctx, lb.data(), 0, kN - 1);
  if (st == 0 && id == ZLVCB_CTX_RELAXATION) st = ZLVcallbackgetlocalub(ctx, ub.data(), 0, kN - 1);
  if (st != 0) {
    if (s->faults++ == 0) s->first = "query " + std::to_string(st) + " in context " + std::to_string(id);
    return 0;
  }
  if (id == ZLVCB_CTX_RELAXATION) {
    s->relaxation_threads.insert(std::this_thread::get_id());
    for (int j = 0; j < kN; ++j)
      if (x[size_t(j)] < lb[size_t(j)] - 1e-6 || x[size_t(j)] > ub[size_t(j)] + 1e-6) {
        if (s->faults++ == 0) s->first = "point off its node";
        break;
      }
    return 0;
  }
  s->branching_threads.insert(std::this_thread::get_id());
  int pick = -1;
  double best = 1e-6;
  for (int j = 0; j < kN; ++j) {
    const double f = x[size_t(j)] - std::floor(x[size_t(j)]);
    if (std::min(f, 1 - f) > best) best = std::min(f, 1 - f), pick = j;
  }
  if (pick < 0) return 0;
  const double zero = 0, one = 1;
  ZLVCNT child = -1;
  st = ZLVcallbackmakebranch(ctx, 1, &pick, "U", &zero, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, obj, &child);
  if (st == 0)
    st = ZLVcallbackmakebranch(ctx, 1, &pick, "L", &one, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, obj, &child);
  if (st != 0 && s->faults++ == 0) s->first = "branch " + std::to_string(st);
  ++s->branches;
  return 0;
}

class TeamCandidate : public MipTest, public ::testing::WithParamInterface<int> {
 protected:
  // The model; with hidden the hidden rows are rows of it.
  void build(bool hidden) {
    std::vector<double> obj(kN), lb(kN, 0.0), ub(kN, 1.0), rhs, val;
    std::vector<int> beg(kN), cnt(kN), ind;
    const int rows = kM + (hidden ? kHidden : 0);
    for (int j = 0; j < kN; ++j) {
      obj[size_t(j)] = profit(j);
      beg[size_t(j)] = int(ind.size());
      for (int i = 0; i < kM; ++i) ind.push_back(i), val.push_back(weight(i, j));
      for (int k = 0; hidden && k < kHidden; ++k)
        if (in_hidden(k, j)) ind.push_back(kM + k), val.push_back(1.0);
      cnt[size_t(j)] = int(ind.size()) - beg[size_t(j)];
    }
    for (int i = 0; i < kM; ++i) rhs.push_back(capacity(i));
    for (int k = 0; hidden && k < kHidden; ++k) rhs.push_back(kHiddenRhs);
    const std::string sense(size_t(rows), 'L');
    ASSERT_EQ(ZLVcopylp(handle, lp, kN, rows, -1, obj.data(), rhs.data(), sense.c_str(), beg.data(), cnt.data(),
                        ind.data(), val.data(), lb.data(), ub.data(), nullptr),
              0)
        << errors;
    ASSERT_EQ(ZLVcopyctype(handle, lp, std::string(kN, 'B').c_str()), 0) << errors;
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPGAP, 0), 0);
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPAGAP, 0), 0);
  }
  double reference() {
    build(true);
    EXPECT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
    EXPECT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    double z = 0;
    EXPECT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    return z;
  }
  void expect_solution(double expected) {
    ASSERT_EQ(ZLVgetstat(handle, lp), 101) << errors;
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    EXPECT_NEAR(z, expected, 1e-6);
    std::vector<double> x(kN);
    ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, kN - 1), 0);
    for (int k = 0; k < kHidden; ++k) EXPECT_LE(hidden_activity(k, x), kHiddenRhs + 1e-6) << "hidden row " << k;
  }
};

TEST_P(TeamCandidate, RejectionsHoldOnEveryWorker) {
  const int threads = GetParam();
  const double expected = reference();
  build(false);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, threads), 0);
  Seen seen;
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, ZLVCB_CTX_CANDIDATE, enforce_hidden, &seen), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors << seen.first;
  expect_solution(expected);
  EXPECT_EQ(seen.faults, 0) << seen.first;
  EXPECT_GT(seen.rejections, 0);
  // A row once given holds for every later candidate of every worker: it
  // is given again only by workers that met it before their next gathering.
  for (int k = 0; k < kHidden; ++k) EXPECT_LE(seen.given[k], threads) << "hidden row " << k;
}

TEST_P(TeamCandidate, LazyRowsHoldOnEveryWorker) {
  const int threads = GetParam();
  const double expected = reference();
  build(false);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, threads), 0);
  std::vector<int> ind;
  std::vector<double> val, rhs(kHidden, kHiddenRhs);
  std::vector<ZLVNNZ> beg;
  for (int k = 0; k < kHidden; ++k) {
    beg.push_back(ZLVNNZ(ind.size()));
    for (int j = 0; j < kN; ++j)
      if (in_hidden(k, j)) ind.push_back(j), val.push_back(1.0);
  }
  const std::string sense(kHidden, 'L');
  ASSERT_EQ(ZLVaddlazyconstraints(handle, lp, kHidden, ZLVNNZ(ind.size()), rhs.data(), sense.c_str(), beg.data(),
                                  ind.data(), val.data(), nullptr),
            0)
      << errors;
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  expect_solution(expected);
}

// Beside the root: the root-cut and b&c workers (hidden 2138 at 8, 2 and
// both) search clones that keep the candidate context. With no tree after
// the root (node limit 0), candidates asked on threads other than the
// solve's are the workers'; their rejections hold in the clones, every
// incumbent the master takes from them holds the hidden rows, and two
// deterministic runs end the same (how many calls a worker makes before
// the master stops it depends on timing).
// The callback keeps its own lock: the library calls it from the workers'
// threads and the master's at once.
struct RootSeen : Seen {
  std::thread::id main = std::this_thread::get_id();
  int elsewhere = 0;
};

int enforce_hidden_counted(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *h) {
  auto *s = static_cast<RootSeen *>(h);
  if (id == ZLVCB_CTX_CANDIDATE && std::this_thread::get_id() != s->main) {
    std::lock_guard<std::mutex> hold(s->lock);
    ++s->elsewhere;
  }
  return enforce_hidden(ctx, id, h);
}

// Calls that overlap in time: each thread-start call waits (a bounded
// time) until another call is under way as well. Serialised calls would
// never meet.
struct Meeting {
  std::atomic<int> inside{0}, most{0}, calls{0};
  std::atomic<bool> met{false};
};

int meet_at_thread_up(ZLVCALLBACKCONTEXTptr, ZLVLONG id, void *h) {
  auto *m = static_cast<Meeting *>(h);
  if (id != ZLVCB_CTX_THREAD_UP) return 0;
  ++m->calls;
  const int now = m->inside.fetch_add(1) + 1;
  int seen = m->most.load();
  while (now > seen && !m->most.compare_exchange_weak(seen, now)) {
  }
  if (now > 1) m->met = true;
  for (int k = 0; k < 2000 && !m->met; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  m->inside.fetch_sub(1);
  return 0;
}

TEST_F(TeamCandidate, RejectionsHoldInTheRootWorkersClones) {
  const double expected = reference();
  for (int kinds : {2, 8, 10}) {
    SCOPED_TRACE("2138 = " + std::to_string(kinds));
    struct Run {
      int stat = 0;
      double z = 0;
      int elsewhere = 0;
    } runs[2];
    for (Run &r : runs) {
      build(false);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 4), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PARALLELMODE, 1), 0);
      ASSERT_EQ(ZLVsetintparam(handle, 2138, kinds), 0);
      ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 0), 0);
      RootSeen seen;
      ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, ZLVCB_CTX_CANDIDATE, enforce_hidden_counted, &seen), 0);
      ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors << seen.first;
      EXPECT_EQ(seen.faults, 0) << seen.first;
      r.stat = ZLVgetstat(handle, lp);
      r.elsewhere = seen.elsewhere;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &r.z), 0);
      EXPECT_LE(r.z, expected + 1e-6);
      std::vector<double> x(kN);
      ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, kN - 1), 0);
      for (int k = 0; k < kHidden; ++k) EXPECT_LE(hidden_activity(k, x), kHiddenRhs + 1e-6) << "hidden row " << k;
      ASSERT_EQ(ZLVsetintparam(handle, 2138, 0), 0);
      ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 9223372036800000000LL), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PARALLELMODE, 0), 0);
    }
    EXPECT_GT(runs[0].elsewhere, 0);
    EXPECT_EQ(runs[0].stat, runs[1].stat);
    EXPECT_EQ(runs[0].z, runs[1].z);
  }
}

// Generic callbacks are not serialised: the thread-start calls of the root
// workers and of the tree's workers run at the same time.
TEST_F(TeamCandidate, ThreadStartCallsOverlap) {
  build(false);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 4), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PARALLELMODE, 1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, 2138, 10), 0);
  Meeting m;
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, ZLVCB_CTX_THREAD_UP, meet_at_thread_up, &m), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_GT(m.calls.load(), 1);
  EXPECT_GE(m.most.load(), 2);
}

// The workers of a team call the relaxation and branching contexts.
TEST_F(TeamCandidate, NodeContextsRunInTheWorkers) {
  build(false);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  double expected = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &expected), 0);
  build(false);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 2), 0);
  NodeCalls calls;
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, ZLVCB_CTX_RELAXATION | ZLVCB_CTX_BRANCHING, node_contexts, &calls), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  ASSERT_EQ(ZLVgetstat(handle, lp), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NEAR(z, expected, 1e-6);
  EXPECT_EQ(calls.faults, 0) << calls.first;
  EXPECT_GT(calls.branches, 0);
  EXPECT_EQ(calls.relaxation_threads.size(), 2u);
  EXPECT_EQ(calls.branching_threads.size(), 2u);
}

// The lazy-constraint lists of a team at two workers' gatherings: a row one
// worker adds reaches the master at its gathering and the other worker at
// the other's next one; nothing comes back to the worker that gave it, and
// a row two workers give is kept once.
TEST_F(TeamCandidate, LazyRowsReachEveryWorkerAtItsGathering) {
  std::vector<CutList *> lists;
  auto list = [&](CutList *from) {
    CutList *l = nullptr;
    EXPECT_EQ(from == nullptr ? mipcpool_newcutlist(env, 4, 16, kCutDupNone, 0, nullptr, &l)
                              : mipcpool_clonecutlist(env, from, 0, 0, &l),
              0);
    lists.push_back(l);
    return l;
  };
  auto add = [&](CutList *l, int32_t col) {
    int32_t ind[] = {col};
    double val[] = {1.0};
    ASSERT_EQ(mipcpool_addcut(env, l, 16, 0, 1, 'L', 0.0, 1e75, ind, val, nullptr, nullptr, nullptr), 0);
  };
  CutList *master = list(nullptr);
  add(master, 0);
  CutList *w1 = list(master), *w2 = list(master);
  // Marks as at the workers' start: the lists' ends.
  int32_t m1 = 1, k1 = 1, m2 = 1, k2 = 1;
  // Worker 1 rejects with x1 <= 0 (its list now finds duplicates).
  ASSERT_EQ(mipcpool_setdupmode(env, w1, kCutDupExact), 0);
  add(w1, 1);
  ASSERT_EQ(miplazy_exchange_rows(env, &master, &w1, &m1, &k1), 0);
  EXPECT_EQ(master->count, 2);
  EXPECT_EQ(w1->count, 2);
  // Worker 2 gave x1 <= 0 too, and x2 <= 0, before its gathering.
  ASSERT_EQ(mipcpool_setdupmode(env, w2, kCutDupExact), 0);
  add(w2, 1);
  add(w2, 2);
  ASSERT_EQ(miplazy_exchange_rows(env, &master, &w2, &m2, &k2), 0);
  EXPECT_EQ(master->count, 3);
  EXPECT_EQ(w2->count, 3);
  // Worker 1's next gathering brings x2 <= 0, and only that.
  ASSERT_EQ(miplazy_exchange_rows(env, &master, &w1, &m1, &k1), 0);
  EXPECT_EQ(w1->count, 3);
  EXPECT_EQ(master->count, 3);
  const double at_zero[4] = {0, 0, 0, 0}, x2_at_one[4] = {0, 0, 1, 0};
  EXPECT_TRUE(mipcpool_allsatisfied(env, w1, at_zero, 1e-9));
  EXPECT_FALSE(mipcpool_allsatisfied(env, w1, x2_at_one, 1e-9));
  // Nothing new: nothing moves.
  ASSERT_EQ(miplazy_exchange_rows(env, &master, &w2, &m2, &k2), 0);
  EXPECT_EQ(w2->count, 3);
  EXPECT_EQ(master->count, 3);
  for (auto l = lists.rbegin(); l != lists.rend(); ++l) mipcpool_freecutlist(env, &*l);
}

INSTANTIATE_TEST_SUITE_P(Threads, TeamCandidate, ::testing::Values(1, 2, 4),
                         [](const ::testing::TestParamInfo<int> &i) { return std::to_string(i.param) + "threads"; });

}  // namespace
