// The node log against its golden text: the interval rule, the display
// levels, the '*' and '+' marks, cut lines at the root, the elapsed-time
// line, the order of queued records by tick and thread, and the incumbent
// files with their failure handling.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/pheap64.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

class NodeLogTest : public MipTest {
 protected:
  void SetUp() override {
    MipTest::SetUp();
    load(3, "III");
    ASSERT_EQ(mipnodelog_create(env, lp, nullptr, &h, nullptr), 0);
  }
  void TearDown() override {
    mipnodelog_release(env, &h);
    MipTest::TearDown();
  }

  static MipNodeLogRecord node(uint64_t tick, double obj = 10.0, int32_t counts = 1) {
    MipNodeLogRecord r{};
    r.tick_stamp = tick;
    r.objective = obj;
    r.best_integer = 1e75;
    r.best_bound = 5.0;
    r.iterations = 10;
    r.nodes_left = 4;
    r.counts_as_node = counts;
    r.cut_type = -2;
    r.iinf = 2;
    r.has_solution = 1;
    r.branch_var = -1;
    r.parent_id = -1;
    r.direction = 'N';
    return r;
  }
  static MipNodeLogRecord incumbent(uint64_t tick, double value, int32_t heuristic = 1) {
    MipNodeLogRecord r = node(tick, -1e75, 0);
    r.best_integer = value;
    r.has_incumbent = 1;
    r.new_incumbent = 1;
    r.heuristic = heuristic;
    r.iinf = 0;
    return r;
  }
  int write(MipNodeLogRecord r) { return mipnodelog_write(env, h->log, &r, lp, nullptr); }

  // Node numbers of the printed node lines, in order.
  std::vector<int> printed_nodes() const {
    std::vector<int> out;
    std::istringstream in(results);
    std::string line;
    while (std::getline(in, line)) {
      if (line.size() < 8 || (line[0] != ' ' && line[0] != '*')) continue;
      const std::string num = line.substr(1, 6);
      if (num.find_first_not_of(' ') == std::string::npos) continue;
      char *end = nullptr;
      const long v = std::strtol(num.c_str(), &end, 10);
      if (end != nullptr && *end == 0) out.push_back(int(v));
    }
    return out;
  }
  static int count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }

  MipNodeLog *h = nullptr;
};

TEST_F(NodeLogTest, IntervalRuleByTicks) {
  // Interval 0 (1000 scaled): 250e6 raw ticks between the first ten lines,
  // 1e9 from the 11th line on; -k scales k instead.
  struct Case {
    int64_t interval;
    uint64_t step;
    int records;
    std::vector<int> want;
  } cases[] = {
      {0, 100000000, 8, {1, 4, 7}},
      {-100, 10000000, 8, {1, 4, 7}},
      {0, 250000000, 14, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14}},
  };
  for (const Case &c : cases) {
    mipnodelog_release(env, &h);
    ASSERT_EQ(mipnodelog_create(env, lp, nullptr, &h, nullptr), 0);
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_MIPINTERVAL, c.interval), 0);
    results.clear();
    for (int k = 1; k <= c.records; ++k) ASSERT_EQ(write(node(uint64_t(k) * c.step)), 0);
    EXPECT_EQ(printed_nodes(), c.want) << "interval " << c.interval;
  }
}

TEST_F(NodeLogTest, IntervalRuleByNodesKeepsStars) {
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_MIPINTERVAL, 100), 0);
  ASSERT_EQ(write(node(1, 10.0, 0)), 0);  // the root line, node 0
  for (int k = 1; k <= 250; ++k) {
    MipNodeLogRecord r = node(uint64_t(k) + 1);
    if (k == 150) {
      r.new_incumbent = 1;
      r.has_incumbent = 1;
      r.best_integer = 12;
    }
    ASSERT_EQ(write(r), 0);
  }
  EXPECT_EQ(printed_nodes(), (std::vector<int>{0, 100, 150, 200}));
}

TEST_F(NodeLogTest, DisplayLevels) {
  // Level 1: only the best-integer line, after the short header; "-inf"
  // when a maximisation has no bound.
  ASSERT_EQ(ZLVchgobjsen(handle, lp, -1), 0);
  ASSERT_EQ(intparam(ZLV_PARAM_MIPDISPLAY, 1), 0);
  ASSERT_EQ(write(node(1)), 0);
  ASSERT_EQ(write(incumbent(2, -7.5)), 0);
  EXPECT_EQ(results, "\nNode log . . .\nBest integer =   7.500000e+00  Node =       1  Best node = -inf\n");

  // Level 0: nothing.
  mipnodelog_release(env, &h);
  ASSERT_EQ(mipnodelog_create(env, lp, nullptr, &h, nullptr), 0);
  ASSERT_EQ(intparam(ZLV_PARAM_MIPDISPLAY, 0), 0);
  results.clear();
  ASSERT_EQ(write(node(1)), 0);
  ASSERT_EQ(write(incumbent(2, -7.5)), 0);
  EXPECT_EQ(results, "");

  // Level 5: the header before every node line; interval 1.
  mipnodelog_release(env, &h);
  ASSERT_EQ(mipnodelog_create(env, lp, nullptr, &h, nullptr), 0);
  ASSERT_EQ(intparam(ZLV_PARAM_MIPDISPLAY, 5), 0);
  ASSERT_EQ(ZLVchgobjsen(handle, lp, 1), 0);
  results.clear();
  for (int k = 1; k <= 3; ++k) ASSERT_EQ(write(node(uint64_t(k))), 0);
  EXPECT_EQ(count(results, "   Node  Left     Objective  IInf"), 3);
  EXPECT_EQ(printed_nodes(), (std::vector<int>{1, 2, 3}));
}

// Level 1 with the search state's bound: below 1e74 in the problem's sense
// it is printed as a number (the -1e75 of no bound too); above, "-inf" for
// a maximisation and "+inf" for a minimisation.
TEST_F(NodeLogTest, DisplayOneBoundText) {
  ASSERT_EQ(intparam(ZLV_PARAM_MIPDISPLAY, 1), 0);
  const struct {
    int sense;
    double bound;  // internal, minimisation sense
    const char *tail;
  } cases[] = {
      {1, -1e75, " -1.000000e+75"}, {-1, -1e75, "-inf"}, {1, 1e75, "+inf"},
      {-1, 1e75, " -1.000000e+75"}, {1, 3.0, "  3.000000e+00"}, {-1, 3.0, " -3.000000e+00"},
  };
  for (const auto &c : cases) {
    // A change of the problem ends its search state: a fresh one per case.
    ASSERT_EQ(ZLVchgobjsen(handle, lp, c.sense), 0);
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    MipSearchState *st = lp->mipdata->search;
    mipzbest_set_own(st->tracker, c.bound);
    results.clear();
    MipNodeLogRecord r = incumbent(2, 9.0);
    ASSERT_EQ(mipnodelog_write(env, st->nodelog->log, &r, lp, nullptr), 0);
    EXPECT_NE(results.find(std::string("Best node = ") + c.tail + "\n"), std::string::npos)
        << "sense " << c.sense << " bound " << c.bound << ": " << results;
  }
}

TEST_F(NodeLogTest, MarksAndFirstIncumbent) {
  ASSERT_EQ(write(node(1)), 0);
  // The first record carrying an incumbent is shown with '*' and '+'.
  MipNodeLogRecord r = node(2);
  r.has_incumbent = 1;
  r.best_integer = 20;
  ASSERT_EQ(write(r), 0);
  // A heuristic solution no better than the best is neither marked nor
  // printed; a better one keeps its '*'.
  results.clear();
  ASSERT_EQ(write(incumbent(3, 25)), 0);
  EXPECT_EQ(results, "");
  ASSERT_EQ(write(incumbent(4, 15)), 0);
  EXPECT_EQ(results, "*     2+    4                           15.0000        5.0000            66.67%\n");
  results.clear();
  mipnodelog_release(env, &h);
  ASSERT_EQ(mipnodelog_create(env, lp, nullptr, &h, nullptr), 0);
  ASSERT_EQ(write(node(1)), 0);
  results.clear();
  ASSERT_EQ(write(r), 0);
  EXPECT_EQ(results, "*     2+    4                           20.0000        5.0000            75.00%\n");
}

TEST_F(NodeLogTest, RootCutsAndCutLines) {
  ASSERT_EQ(intparam(ZLV_PARAM_MIPDISPLAY, 3), 0);
  // Before any node counted, the Best Bound column shows the cuts.
  MipNodeLogRecord a = node(1, 10.0, 0);
  a.cut_type = 3;
  a.cut_count = 3;
  ASSERT_EQ(write(a), 0);
  MipNodeLogRecord b = node(2, 11.0, 0);
  b.cut_type = 5;
  b.cut_count = 12;
  ASSERT_EQ(write(b), 0);
  EXPECT_NE(results.find("      0     4       10.0000     2                  Cliques: 3       10         \n"
                         "      0     4       11.0000     2                 MIRcuts: 12       10         \n"),
            std::string::npos)
      << results;
  // After nodes: a pending cut count prints as a cut line behind the node
  // line, a cut summary as its own cut line.
  results.clear();
  MipNodeLogRecord c = node(3);
  c.cut_type = -1;
  c.cut_count = 7;
  ASSERT_EQ(write(c), 0);
  EXPECT_EQ(results,
            "      1     4       10.0000     2                      5.0000       10         \n"
            "                                                      Cuts: 7                  \n"
            "Elapsed time = 0.00 sec. (0.00 ticks, tree = 0.00 MB)\n");
  results.clear();
  MipNodeLogRecord s = node(uint64_t(1) << 40, 0.0, 0);  // past the interval
  s.handle_index = -1;
  s.cut_type = 0;
  s.cut_count = 4;
  ASSERT_EQ(write(s), 0);
  EXPECT_EQ(results, "                                                    Covers: 4                  \n");
  // Below display level 3 no cut line is printed.
  ASSERT_EQ(intparam(ZLV_PARAM_MIPDISPLAY, 2), 0);
  results.clear();
  s.tick_stamp = uint64_t(1) << 42;
  ASSERT_EQ(write(s), 0);
  EXPECT_EQ(results, "");
}

TEST_F(NodeLogTest, ElapsedTimeLine) {
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_MIPINTERVAL, 1), 0);
  for (int k = 1; k <= 12; ++k) {
    results.clear();
    MipNodeLogRecord r = node(uint64_t(k) << 20);
    r.memory_bytes = 3 * 1048576.0;
    r.file_bytes = r.file_bytes_packed = k == 11 ? 1048576.0 : 0.0;
    ASSERT_EQ(write(r), 0);
    const bool due = k == 1 || k == 11;
    EXPECT_EQ(count(results, "Elapsed time = "), due ? 1 : 0) << k;
    if (k == 11) {
      EXPECT_NE(results.find("Elapsed time = 0.00 sec. (11.00 ticks, tree = 4.00 MB)\nNodefile size = 1.00 MB\n"),
                std::string::npos)
          << results;
    }
  }
}

// The search state's own log counts the pool's solutions in the summary.
TEST_F(NodeLogTest, ElapsedTimeLineCountsPoolSolutions) {
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *st = lp->mipdata->search;
  ASSERT_NE(st->nodelog, nullptr);
  auto *pool = static_cast<SolutionPool *>(st->pool);
  ASSERT_NE(pool, nullptr);
  const struct {
    int32_t replaced;
    const char *text;
  } cases[] = {{99998, ", solutions = 99998)\n"}, {99999, ", solutions = 1.0e+05)\n"}};
  for (const auto &c : cases) {
    mipnodelog_reset(env, st->nodelog);
    st->nodelog->log->lines_printed = 0;
    st->nodelog->log->last_tick = 0;
    pool->replaced = c.replaced;
    results.clear();
    MipNodeLogRecord r = node(1);
    ASSERT_EQ(mipnodelog_write(env, st->nodelog->log, &r, lp, nullptr), 0);
    EXPECT_NE(results.find(c.text), std::string::npos) << results;
  }
  pool->replaced = 0;
}

// A team worker's store carries the open nodes and bytes outside it: the
// log's records add them to the store's own figures.
TEST_F(NodeLogTest, RecordsAddTheStoresFurtherCounts) {
  ASSERT_EQ(intparam(ZLV_PARAM_MIPDISPLAY, 0), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *st = lp->mipdata->search;
  if (st->nodestore == nullptr) {
    ASSERT_EQ(mipnode_storenew(env, &st->nodestore, 0, 1, 0, 0, 1e75, 1e75, "."), 0);
  }
  MipNodeStore *ns = st->nodestore;
  ns->outside_open = 5;
  ns->outside_membytes = 2 * 1048576.0;
  ns->outside_filebytes = 3 * 1048576.0;
  ns->outside_filebytes_packed = 1048576.0;
  MipNodeLogData *L = st->nodelog->log;
  // The incumbent's open nodes: store 0 + outside 5 + addend 1 - 1.
  ASSERT_EQ(mipnodelog_incumbent(env, st->nodelog, st, nullptr, lp, 6, 1, 0, 1), 0);
  EXPECT_EQ(L->nodes_left, 5);
  MipNodeLogRecord r{};
  mipnodelog_node_prepare(env, &r, lp, nullptr, nullptr, 'N', 4.0, 0, 1, 0, 0, 1);
  ASSERT_EQ(mipnodelog_node_finish(env, st->nodelog, st, lp, nullptr, &r, 3.0, 6.0, 1, nullptr, 2, 7), 0);
  EXPECT_EQ(L->memory_bytes, mipnode_store_membytes(ns) + 2 * 1048576.0);
  EXPECT_EQ(L->file_bytes, 3 * 1048576.0);
  EXPECT_EQ(L->file_bytes_packed, 1048576.0);
  ns->outside_open = 0;
  ns->outside_membytes = ns->outside_filebytes = ns->outside_filebytes_packed = 0;
}

// A team-minimum source the test moves by hand.
struct FakeTeam {
  uint64_t tick;
  uint32_t thread;
};
uint64_t fake_min(ZLVENV *, void *data, uint32_t *thread) {
  auto *t = static_cast<FakeTeam *>(data);
  *thread = t->thread;
  return t->tick;
}

TEST_F(NodeLogTest, QueueOrdersByTickThenThread) {
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_MIPINTERVAL, 1), 0);
  MipNodeLog *h1 = nullptr, *h2 = nullptr;
  ASSERT_EQ(mipnodelog_attach(env, &h1, h), 0);
  ASSERT_EQ(mipnodelog_attach(env, &h2, h), 0);
  EXPECT_EQ(h1->index, 1);
  EXPECT_EQ(h2->index, 2);
  FakeTeam team{5, 0};
  h->log->min_tick = fake_min;
  h->log->min_tick_data = &team;
  // Stamped later than the slowest thread: all wait. Objectives tell the
  // records apart.
  const struct {
    MipNodeLog *h;
    uint64_t tick;
    int32_t thread;
    double obj;
  } recs[] = {{h2, 20, 2, 3}, {h1, 20, 1, 2}, {h1, 30, 1, 4}, {h2, 10, 2, 1}};
  for (const auto &q : recs) {
    MipNodeLogRecord r = node(q.tick, q.obj);
    r.thread = q.thread;
    r.handle_index = q.h->index;
    ASSERT_EQ(mipnodelog_queue_det(env, q.h, &r, nullptr, lp, nullptr), 0);
  }
  EXPECT_EQ(results, "");
  EXPECT_EQ(h->log->queue->count, 4);
  // The slowest thread reaches tick 20 at thread 1: three records are ready.
  team = {20, 1};
  ASSERT_EQ(mipnodelog_flush_ready(env, h1, lp, nullptr), 0);
  std::vector<std::string> objs;
  for (const char *o : {"1.0000", "2.0000", "3.0000", "4.0000"})
    objs.push_back(std::string("       ") + o);
  EXPECT_NE(results.find(objs[0]), std::string::npos);
  EXPECT_LT(results.find(objs[0]), results.find(objs[1]));
  EXPECT_EQ(results.find(objs[2]), std::string::npos) << results;  // tick 20, thread 2 > (20, 1)
  EXPECT_EQ(h->log->queue->count, 2);
  ASSERT_EQ(mipnodelog_flush_all(env, h, lp, nullptr), 0);
  EXPECT_LT(results.find(objs[1]), results.find(objs[2]));
  EXPECT_LT(results.find(objs[2]), results.find(objs[3]));
  EXPECT_EQ(h->log->queue->count, 0);
  mipnodelog_release(env, &h1);
  mipnodelog_release(env, &h2);
}

TEST_F(NodeLogTest, QueueGrowsAndReleaseFreesQueuedValues) {
  MipNodeLog *h1 = nullptr;
  ASSERT_EQ(mipnodelog_attach(env, &h1, h), 0);
  FakeTeam team{0, 0};
  h->log->min_tick = fake_min;
  h->log->min_tick_data = &team;
  for (int k = 0; k < 300; ++k) {
    MipNodeLogRecord r = node(uint64_t(k) + 1);
    r.thread = 1;
    r.values = static_cast<double *>(zlvsys_malloc(env->allocator, 3 * sizeof(double)));
    ASSERT_EQ(mipnodelog_queue_det(env, h1, &r, nullptr, lp, nullptr), 0);
    EXPECT_EQ(r.values, nullptr);
  }
  EXPECT_EQ(h->log->queue->count, 300);
  EXPECT_GE(h->log->capacity, 300);
  mipnodelog_release(env, &h1);  // the last release frees the queued values
}

class NodeLogFileTest : public NodeLogTest {
 protected:
  void SetUp() override {
    NodeLogTest::SetUp();
    char tmpl[] = "/tmp/nodelogXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    for (const char *f : {"/sol-00001.sol", "/sol-00002.sol", "/sol-00003.sol"}) std::remove((dir + f).c_str());
    rmdir(dir.c_str());
    NodeLogTest::TearDown();
  }
  MipNodeLogRecord with_values(uint64_t tick, double value) {
    MipNodeLogRecord r = incumbent(tick, value, 0);
    r.values = static_cast<double *>(zlvsys_malloc(env->allocator, 3 * sizeof(double)));
    r.values[0] = 1;
    r.values[1] = 2;
    r.values[2] = 0;
    return r;
  }
  static std::string slurp(const std::string &path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string dir;
};

TEST_F(NodeLogFileTest, IncumbentFilesAreNumberedFromOne) {
  ASSERT_EQ(intparam(ZLV_PARAM_MIPDISPLAY, 0), 0);  // files are written at every level
  const std::string prefix = dir + "/sol";
  ASSERT_EQ(ZLVsetstrparam(handle, ZLV_PARAM_INTSOLFILEPREFIX, prefix.c_str()), 0);
  ASSERT_EQ(write(with_values(1, 9)), 0);
  ASSERT_EQ(write(with_values(2, 3)), 0);
  ASSERT_EQ(write(with_values(3, 5)), 0);  // not better: no star, no file
  EXPECT_EQ(mipnodelog_files_written(h), 2);
  const std::string first = slurp(dir + "/sol-00001.sol");
  EXPECT_NE(first.find("objectiveValue=\"3\""), std::string::npos) << first;
  EXPECT_NE(first.find("solutionTypeValue=\"3\""), std::string::npos);
  EXPECT_NE(first.find("solutionStatusValue=\"127\""), std::string::npos);
  EXPECT_NE(first.find("index=\"1\""), std::string::npos);
  EXPECT_NE(first.find("slack=\"97\""), std::string::npos) << first;
  EXPECT_FALSE(slurp(dir + "/sol-00002.sol").empty());
  EXPECT_TRUE(slurp(dir + "/sol-00003.sol").empty());
  EXPECT_EQ(count(results, "New incumbent written to file '" + dir + "/sol-0000"), 2);
}

TEST_F(NodeLogFileTest, IncumbentFileFromTheStore) {
  const std::string prefix = dir + "/sol";
  ASSERT_EQ(ZLVsetstrparam(handle, ZLV_PARAM_INTSOLFILEPREFIX, prefix.c_str()), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *st = lp->mipdata->search;
  // No values anywhere: no file.
  ASSERT_EQ(mipnodelog_incumbent(env, st->nodelog, st, nullptr, lp, 6, 0, 0, 1), 0);
  EXPECT_EQ(mipnodelog_files_written(st->nodelog), 0);
  const double x[3] = {4, 0, 2};
  MipSolution *c = nullptr;
  ASSERT_EQ(mipincum_solution_new(env, lp, 0, 0, 0, 3, 6, x, nullptr, nullptr, 0, &c), 0);
  c->seq = 1;
  int acc = 0;
  ASSERT_EQ(mipincum_offer_solution(st->incumbent, env, lp, nullptr, c, 0, 0, &acc), 0);
  mipincum_solution_free(env, &c);
  ASSERT_EQ(mipnodelog_incumbent(env, st->nodelog, st, nullptr, lp, 5, 0, 0, 1), 0);
  EXPECT_EQ(mipnodelog_files_written(st->nodelog), 1);
  const std::string text = slurp(dir + "/sol-00001.sol");
  EXPECT_NE(text.find("value=\"4\""), std::string::npos) << text;
  EXPECT_NE(text.find("slack=\"94\""), std::string::npos) << text;
}

TEST_F(NodeLogFileTest, FailedWriteLeavesTheQueueOnce) {
  const std::string prefix = dir + "/missing/sol";
  ASSERT_EQ(ZLVsetstrparam(handle, ZLV_PARAM_INTSOLFILEPREFIX, prefix.c_str()), 0);
  MipNodeLog *h1 = nullptr;
  ASSERT_EQ(mipnodelog_attach(env, &h1, h), 0);
  FakeTeam team{0, 0};
  h->log->min_tick = fake_min;
  h->log->min_tick_data = &team;
  MipNodeLogRecord a = with_values(5, 4);
  a.thread = 1;
  MipNodeLogRecord b = node(6);
  b.thread = 1;
  ASSERT_EQ(mipnodelog_queue_det(env, h1, &a, nullptr, lp, nullptr), 0);
  ASSERT_EQ(mipnodelog_queue_det(env, h1, &b, nullptr, lp, nullptr), 0);
  team = {100, 0};
  EXPECT_NE(mipnodelog_flush_ready(env, h1, lp, nullptr), 0);
  EXPECT_EQ(count(errors, "Unable to write new incumbent to file '" + prefix + "-00001.sol'.\n"), 1);
  // The failed record has left; the pass stopped before the next one.
  EXPECT_EQ(h->log->queue->count, 1);
  EXPECT_EQ(mipnodelog_flush_ready(env, h1, lp, nullptr), 0);
  EXPECT_EQ(h->log->queue->count, 0);
  EXPECT_EQ(count(errors, "Unable to write"), 1);
  mipnodelog_release(env, &h1);
}

}  // namespace
