// Networks found in LPs, and LPs solved network-first.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "netfixture.h"
#include "support/failalloc.h"
#include "support/support.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/network/netfind.h"
#include "zelvo/network/netmain.h"
#include "zelvo/network/netprim.h"
#include "zelvo/network/network.h"
#include "zelvo/runtime/zlviodevice.h"
#include "zelvo/simplex/disable.h"

using nettest::Net;
using nettest::NetTest;

namespace {

std::map<std::string, double> optima() {
  std::map<std::string, double> m;
  std::ifstream in(zelvo_test::data_path("netlib/optimal.tsv"));
  std::string name, value;
  std::getline(in, name);
  while (in >> name >> value) m[name] = std::stod(value);
  return m;
}

// A small LP from rows of column entries.
ZLVLPptr small_lp(ZLVENVptr env, int rows, const std::vector<std::vector<std::pair<int, double>>> &cols,
                  const std::string &sense, const std::vector<double> &rhs) {
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "small");
  std::vector<ZLVNNZ> beg;
  std::vector<int> cnt, ind;
  std::vector<double> val, obj, lb, ub;
  for (const auto &c : cols) {
    beg.push_back(ZLVNNZ(ind.size()));
    cnt.push_back(int(c.size()));
    for (const auto &e : c) {
      ind.push_back(e.first);
      val.push_back(e.second);
    }
    obj.push_back(1);
    lb.push_back(0);
    ub.push_back(10);
  }
  EXPECT_EQ(ZLVcopylp(env, lp, int(cols.size()), rows, 1, obj.data(), rhs.data(), sense.data(),
                      beg.data(), cnt.data(), ind.data(), val.data(), lb.data(), ub.data(), nullptr),
            0);
  return lp;
}

}  // namespace

TEST_F(NetTest, ExtractionCasesBySetting) {
  struct Case {
    const char *what;
    int netfind;
    std::vector<std::vector<std::pair<int, double>>> cols;
    std::string sense;
    int nodes, arcs;
    bool dummy;
  };
  const Case cases[] = {
      {"pure network", 1, {{{0, 1}, {1, -1}}, {{1, 1}, {2, -1}}, {{0, 1}, {2, -1}}}, "EEE", 3, 3, false},
      // Column 0 has +1 in rows 0 and 1: setting 1 rejects row 1, setting 2 reflects it.
      {"reflection off", 1, {{{0, 1}, {1, 1}}, {{1, 1}, {2, -1}}}, "EEE", 3, 2, true},
      {"reflection on", 2, {{{0, 1}, {1, 1}}, {{1, 1}, {2, -1}}}, "EEE", 3, 2, false},
      {"coefficient 2, setting 2", 2, {{{0, 2}, {1, -1}}}, "EE", 2, 1, true},
      {"coefficient 2, setting 3", 3, {{{0, 2}, {1, -1}}}, "EE", 2, 1, false},
      {"a G row gets a slack from the dummy", 1, {{{0, 1}, {1, -1}}}, "GE", 3, 2, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_NETFIND, c.netfind), 0);
    ZLVLPptr lp = small_lp(env, int(c.sense.size()), c.cols, c.sense, std::vector<double>(c.sense.size(), 0.0));
    std::vector<int> colmap(16, -9), rowmap(16, -9);
    ASSERT_EQ(ZLVNETextract(env, net, lp, colmap.data(), rowmap.data()), 0);
    const int nodes = ZLVNETgetnumnodes(env, net);
    EXPECT_EQ(nodes - (c.dummy ? 1 : 0), c.nodes - (c.dummy ? 1 : 0)) << nodes;
    EXPECT_EQ(rowmap[0] == -3, c.dummy);
    ZLVfreeprob(env, &lp);
  }
  // Pure network: node k is row k, arc k column k.
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_NETFIND, 2), 0);
  ZLVLPptr lp = small_lp(env, 3, cases[0].cols, "EEE", {1, 0, -1});
  std::vector<int> colmap(3), rowmap(3);
  ASSERT_EQ(ZLVNETextract(env, net, lp, colmap.data(), rowmap.data()), 0);
  EXPECT_EQ(colmap, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(rowmap, (std::vector<int>{0, 1, 2}));
  // A G row's slack runs from the dummy into its node.
  ZLVLPptr g = small_lp(env, 2, {{{0, 1}, {1, -1}}}, "GE", {0, 0});
  ASSERT_EQ(ZLVNETextract(env, net, g, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVNETgetnumarcs(env, net), 2);
  int t = -1, h = -1;
  ASSERT_EQ(ZLVNETgetarcnodes(env, net, &t, &h, 1, 1), 0);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(h, 1);
  // Only empty rows: nothing found, the network keeps its content.
  int status = 0;
  ZLVLPptr empty = ZLVcreateprob(env, &status, "empty");
  ASSERT_EQ(ZLVnewrows(env, empty, 2, nullptr, nullptr, nullptr, nullptr), 0);  // no columns
  ASSERT_EQ(ZLVNETextract(env, net, empty, nullptr, nullptr), 0);
  EXPECT_EQ(ZLVNETgetnumarcs(env, net), 2);
  ZLVfreeprob(env, &lp);
  ZLVfreeprob(env, &g);
  ZLVfreeprob(env, &empty);
}

// A ranged row joins the network as an equality node; its range column is
// an arc to the dummy named like the row, and the LP solves network-first to
// the dual simplex's optimum whichever end of the range binds.
TEST_F(NetTest, RangedRowsBecomeNodesWithRangeArcs) {
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_NETFIND, 2), 0);
  // Flow 0 -> 1 -> 2 over x0, x1 and a bypass x2 (all in [0, 10]); row 1
  // sends between 2 and 5 units more than it receives, row 2 takes at least
  // 5: min x0 + c1 x1 + x2 holds the range at its lower end for c1 > 0 and at
  // its upper end (x1 = 9) for c1 < 0.
  auto build = [&](double rng, double c1) {
    ZLVLPptr lp = small_lp(env, 3, {{{0, 1}, {1, -1}}, {{1, 1}, {2, -1}}, {{0, 1}, {2, -1}}},
                           "ERL", {4, 2, -5});
    const int row = 1;
    EXPECT_EQ(ZLVchgrngval(env, lp, 1, &row, &rng), 0);
    const int col = 1;
    EXPECT_EQ(ZLVchgobj(env, lp, 1, &col, &c1), 0);
    const char *rn[3] = {"r0", "r1", "r2"}, *cn[3] = {"c0", "c1", "c2"};
    EXPECT_EQ(ZLVchgrowname(env, lp, 3, std::vector<int>{0, 1, 2}.data(), const_cast<char **>(rn)), 0);
    EXPECT_EQ(ZLVchgcolname(env, lp, 3, std::vector<int>{0, 1, 2}.data(), const_cast<char **>(cn)), 0);
    return lp;
  };
  ZLVLPptr lp = build(3, 1);
  std::vector<int> colmap(8, -9), rowmap(8, -9);
  ASSERT_EQ(ZLVNETextract(env, net, lp, colmap.data(), rowmap.data()), 0);
  ASSERT_EQ(ZLVNETgetnumnodes(env, net), 4);  // the dummy and three rows
  ASSERT_EQ(ZLVNETgetnumarcs(env, net), 5);  // three columns, the range, row 2's slack
  EXPECT_EQ(rowmap[0], -3);
  EXPECT_EQ(colmap[3], ZLVgetnumcols(env, lp));  // the range column behind the columns
  int t = -1, h = -1;
  ASSERT_EQ(ZLVNETgetarcnodes(env, net, &t, &h, 3, 3), 0);
  EXPECT_TRUE((t == 0) != (h == 0)) << t << " " << h;
  EXPECT_TRUE(t == 2 || h == 2);  // row 1 is node 2
  char *name = nullptr;
  char store[16];
  ZLVSIZE surplus = 0;
  ASSERT_EQ(ZLVNETgetarcname(env, net, &name, store, sizeof store, &surplus, 3, 3), 0);
  EXPECT_STREQ(name, "r1");
  ZLVfreeprob(env, &lp);
  // Either end of the range binding, or neither: network-first equals the dual.
  for (double c1 : {1.0, -3.0, 0.5}) {
    for (int method : {'p', 'd'}) {
      SCOPED_TRACE(std::to_string(c1) + char(method));
      ZLVLPptr a = build(3, c1), b = build(3, c1);
      ASSERT_EQ(ZLVdualopt(env, b), 0);
      ASSERT_EQ(ZLVhybnetopt(env, a, method), 0);
      EXPECT_EQ(ZLVgetstat(env, a), 1);
      double want = 0, got = 0;
      ASSERT_EQ(ZLVgetobjval(env, b, &want), 0);
      ASSERT_EQ(ZLVgetobjval(env, a, &got), 0);
      EXPECT_NEAR(got, want, 1e-9 * (1 + std::fabs(want)));
      ZLVfreeprob(env, &a);
      ZLVfreeprob(env, &b);
    }
  }
}

// The network's LP with side rows: row nnodes limits a few arcs, row
// nnodes+1 is a node row multiplied by -2 (found only by general scaling).
ZLVLPptr with_side_rows(ZLVENVptr env, const Net &n) {
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "side");
  const int m = n.narcs(), rows = n.nnodes + 1;
  std::vector<ZLVNNZ> beg(m);
  std::vector<int> cnt(m), ind;
  std::vector<double> val, rhs(n.supply);
  for (int j = 0; j < m; ++j) {
    beg[j] = ZLVNNZ(ind.size());
    const double f0 = n.tail[j] == 0 ? -2 : 1, g0 = n.head[j] == 0 ? -2 : 1;
    ind.push_back(n.tail[j]);
    val.push_back(f0);
    ind.push_back(n.head[j]);
    val.push_back(-g0);
    if (j >= 200 && j < 204) {
      ind.push_back(n.nnodes);
      val.push_back(j == 202 ? 2 : 1);
    }
    cnt[j] = int(ind.size() - size_t(beg[j]));
  }
  rhs[0] *= -2;
  rhs.push_back(30);
  std::string sense(size_t(n.nnodes), 'E');
  sense += 'L';
  EXPECT_EQ(ZLVcopylp(env, lp, m, rows, 1, n.cost.data(), rhs.data(), sense.data(), beg.data(),
                      cnt.data(), ind.data(), val.data(), n.lb.data(), n.ub.data(), nullptr),
            0);
  return lp;
}

TEST_F(NetTest, NetworkLpWithSideRowsSolvesNetworkFirst) {
  const Net n = nettest::general(80, 500, 31);
  for (int netfind = 1; netfind <= 3; ++netfind) {
    for (int method : {'p', 'd'}) {
      SCOPED_TRACE(std::to_string(netfind) + char(method));
      ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_NETFIND, netfind), 0);
      ZLVLPptr lp = with_side_rows(env, n);
      ZLVLPptr ref = with_side_rows(env, n);
      ASSERT_EQ(ZLVdualopt(env, ref), 0);
      double want = 0, got = 0;
      ASSERT_EQ(ZLVgetobjval(env, ref, &want), 0);
      ASSERT_EQ(ZLVhybnetopt(env, lp, method), 0);
      EXPECT_EQ(ZLVgetstat(env, lp), 1);
      ASSERT_EQ(ZLVgetobjval(env, lp, &got), 0);
      EXPECT_NEAR(got, want, 1e-9 * (1 + std::fabs(want)));
      ZLVfreeprob(env, &lp);
      ZLVfreeprob(env, &ref);
    }
  }
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "x");
  EXPECT_EQ(ZLVhybnetopt(env, lp, 'x'), 1292);
  ZLVfreeprob(env, &lp);
}

// The simplex runs of a network-first solve are engine runs inside that
// one call: the informational hook sees the call begin and end once (and
// presolve in between when it runs), with presolve on and off.
TEST_F(NetTest, OneCallFromNetworkToSimplex) {
  const Net n = nettest::general(40, 200, 7);
  std::vector<int> codes;
  auto hook = [](ZLVENV *, int code, void *h) {
    static_cast<std::vector<int> *>(h)->push_back(code);
    return 0;
  };
  for (int preind : {1, 0}) {
    for (int method : {'p', 'd'}) {
      SCOPED_TRACE(std::to_string(preind) + char(method));
      ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, preind), 0);
      ZLVLPptr lp = with_side_rows(env, n);
      codes.clear();
      ASSERT_EQ(callback_setprofcallbackfunc(env, hook, &codes), 0);
      ASSERT_EQ(ZLVhybnetopt(env, lp, method), 0);
      ASSERT_EQ(callback_setprofcallbackfunc(env, nullptr, nullptr), 0);
      EXPECT_EQ(ZLVgetstat(env, lp), 1);
      ASSERT_FALSE(codes.empty());
      EXPECT_EQ(codes.front(), 2);
      EXPECT_EQ(codes.back(), 3);
      EXPECT_EQ(std::count(codes.begin(), codes.end(), 2), 1);
      EXPECT_EQ(std::count(codes.begin(), codes.end(), 3), 1);
      ZLVfreeprob(env, &lp);
    }
  }
}

TEST_F(NetTest, ReportLinesComeInOrder) {
  const Net n = nettest::transportation(5, 8, 3);
  ASSERT_EQ(nettest::load(env, net, n), 0);
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "report");
  ASSERT_EQ(ZLVcopynettolp(env, lp, net), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 1), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_NETDISPLAY, 0), 0);
  output.lines.clear();
  ASSERT_EQ(ZLVhybnetopt(env, lp, 'p'), 0);
  const std::string all = output.all();
  const size_t a = all.find("Extracted network with 13 nodes and 40 arcs.\n");
  const size_t b = all.find("Extraction time = ");
  const size_t c = all.find("Network - Optimal:  Objective = ");
  const size_t d = all.find("Network time = ");
  ASSERT_NE(a, std::string::npos) << all;
  ASSERT_NE(b, std::string::npos) << all;
  ASSERT_NE(c, std::string::npos) << all;
  ASSERT_NE(d, std::string::npos) << all;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_LT(c, d);
  // The embedded network as an MPS file reads back as its LP.
  const std::string path = ::testing::TempDir() + "zlvnet_emb.mps";
  ASSERT_EQ(ZLVembwrite(env, lp, path.c_str()), 0) << errors.all();
  ZLVLPptr back = ZLVcreateprob(env, &status, "back");
  ASSERT_EQ(ZLVreadcopyprob(env, back, path.c_str(), nullptr), 0);
  EXPECT_EQ(ZLVgetnumcols(env, back), 40);
  EXPECT_EQ(ZLVgetnumrows(env, back), 13);
  // Onto a device: the same text as the file.
  std::string file;
  {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    file = ss.str();
  }
  ZLVIODEV *dev = nullptr;
  ASSERT_EQ(zlviodevice_open_memory(nullptr, 0, ZLVIODEV_MODE_WRITE, &dev), 0);
  ASSERT_EQ(net_embwrite(api_inner_env(env), lp, path.c_str(), dev), 0);
  EXPECT_EQ(std::string(static_cast<const char *>(zlviodevice_memory_data(dev)), zlviodevice_memory_length(dev)),
            file);
  zlviodevice_close(&dev);
  std::remove(path.c_str());
  ZLVfreeprob(env, &back);
  ZLVfreeprob(env, &lp);
}

// A network phase stopped by its iteration limit stops the simplex after
// it: the LP ends aborted, not solved; without the limit it is solved.
TEST_F(NetTest, NetworkStoppedByItsLimitStopsTheSimplex) {
  const Net n = nettest::transportation(5, 8, 3);
  ASSERT_EQ(nettest::load(env, net, n), 0);
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "stop");
  ASSERT_EQ(ZLVcopynettolp(env, lp, net), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_NETITLIM, 1), 0);
  for (int method : {'p', 'd'}) {
    SCOPED_TRACE(char(method));
    ASSERT_EQ(ZLVhybnetopt(env, lp, method), 0) << errors.all();
    EXPECT_EQ(ZLVgetstat(env, lp), 13);
  }
  ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_NETITLIM, 9223372036800000000LL), 0);
  ASSERT_EQ(ZLVhybnetopt(env, lp, 'p'), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
  ZLVfreeprob(env, &lp);
}

TEST_F(NetTest, SmallNetlibModelsNetworkFirst) {
  const auto opt = optima();
  for (const char *name : {"afiro", "sc50a", "sc50b", "kb2", "sc105", "adlittle", "blend",
                           "stocfor1", "scagr7", "share2b", "recipe", "lotfi"}) {
    for (int method : {'p', 'd'}) {
      SCOPED_TRACE(std::string(name) + " " + char(method));
      int status = 0;
      ZLVLPptr lp = ZLVcreateprob(env, &status, name);
      ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path(std::string("netlib/") + name + ".mps.gz").c_str(),
                                nullptr),
                0);
      ASSERT_EQ(ZLVhybnetopt(env, lp, method), 0);
      EXPECT_EQ(ZLVgetstat(env, lp), 1);
      double obj = 0;
      ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
      const double want = opt.at(name);
      EXPECT_NEAR(obj, want, 1e-6 * (1 + std::fabs(want)));
      ZLVfreeprob(env, &lp);
    }
  }
}

// Rows of an active disable list stay out of the network phase as they
// stay out of the simplex: a disabled side row with two entries (which
// the extraction, by row length, would take first) leaves the network of
// the transportation rows whole.
TEST_F(NetTest, DisabledRowsStayOutOfTheNetwork) {
  const Net n = nettest::transportation(5, 8, 3);
  ASSERT_EQ(nettest::load(env, net, n), 0);
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "disabled");
  ASSERT_EQ(ZLVcopynettolp(env, lp, net), 0);
  const int side = ZLVgetnumrows(env, lp);
  const double rhs = 1;
  const char sense = 'L';
  const ZLVNNZ beg = 0;
  const int ind[2] = {0, 1};
  const double val[2] = {1, 1};
  ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 2, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
  ASSERT_EQ(cache_sync_lp(api_inner_env(env), lp), 0);
  ASSERT_EQ(disable_add_rows(api_inner_env(env), lp, 1, &side), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 1), 0);
  output.lines.clear();
  ASSERT_EQ(ZLVhybnetopt(env, lp, 'd'), 0);
  EXPECT_NE(output.all().find("Extracted network with 13 nodes and 40 arcs.\n"), std::string::npos)
      << output.all();
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
  ZLVfreeprob(env, &lp);
}

// Extraction with names and a dummy, the LP's basis to the network and the
// solved network's basis back: every failed allocation gives 1001, frees
// what it took and leaves the record without maps.
TEST_F(NetTest, ExtractionAndBasisTransferUnderFailingAllocations) {
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_NETFIND, 3), 0);
  ZLVLPptr lp = small_lp(env, 4, {{{0, 1}, {1, -1}}, {{1, 2}, {2, -2}}, {{0, 1}, {2, -1}}, {{2, 1}, {3, 1}}},
                         "EGLE", {4, 1, -5, 3});
  const char *rn[4] = {"r0", "r1", "r2", "r3"}, *cn[4] = {"c0", "c1", "c2", "c3"};
  const std::vector<int> idx{0, 1, 2, 3};
  ASSERT_EQ(ZLVchgrowname(env, lp, 4, idx.data(), const_cast<char **>(rn)), 0);
  ASSERT_EQ(ZLVchgcolname(env, lp, 4, idx.data(), const_cast<char **>(cn)), 0);
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  ZLVENV *inner = api_inner_env(env);
  ASSERT_EQ(cache_sync_lp(inner, lp), 0);
  Allocator *saved = inner->allocator;
  const int64_t runs = zelvo_test::failalloc_sweep([&](Allocator *a) {
    inner->allocator = a;
    int s = 0;
    ExtractRec *rec = netfind_new(inner, &s);
    ZLVNET *n = rec != nullptr ? network_new(inner, &s, nullptr) : nullptr;
    if (n != nullptr) {
      s = netfind_extract(inner, rec, lp, n, 1);
      if (s != 0) {
        EXPECT_TRUE(rec->node_map == nullptr && rec->arc_map == nullptr);
        EXPECT_EQ(rec->rows + rec->columns + rec->arcs + rec->nodes, 0);
      } else {
        EXPECT_EQ(rec->nodes, 5);  // the dummy and four rows
      }
      if (s == 0) s = netfind_basis_fromlp(inner, rec, lp, n);
      if (s == 0) s = netprim_opt(inner, n, nullptr);
      // The basis goes into a copy made under the same allocator, which
      // frees the copy's old basis arrays.
      ZLVLPptr copy = s == 0 ? ZLVcloneprob(env, lp, &s) : nullptr;
      if (copy != nullptr) s = netfind_tolp(inner, rec, n, copy);
      ZLVfreeprob(env, &copy);
    }
    network_free(inner, &n);
    netfind_free(inner, &rec);
    inner->allocator = saved;
    return s;
  });
  EXPECT_GT(runs, 10);
  ZLVfreeprob(env, &lp);
}

// Presolve eliminates every row and column of this LP, so there is no
// reduced problem and postsolve alone gives the basis. When that postsolve
// fails (a failed allocation inside it), the run ends with the failure
// rather than solving the problem again from the start.
TEST_F(NetTest, FailedPostsolveWithoutReducedProblemEndsTheRun) {
  ZLVENV *inner = api_inner_env(env);
  Allocator *saved = inner->allocator;
  {
    ZLVLPptr lp = small_lp(env, 2, {{{0, 1}, {1, -1}}, {{1, 1}}}, "EE", {2, 3});
    ASSERT_EQ(ZLVpresolve(env, lp, 1), 0);
    ASSERT_NE(lp->presolve, nullptr);
    ASSERT_EQ(lp->presolve->presolved, nullptr);
    ZLVfreeprob(env, &lp);
  }
  int postsolve_failures = 0;
  for (int64_t k = 1; k < 400; ++k) {
    ZLVLPptr lp = small_lp(env, 2, {{{0, 1}, {1, -1}}, {{1, 1}}}, "EE", {2, 3});
    errors.lines.clear();
    zelvo_test::FailAllocator fail(k);
    inner->allocator = fail.get();
    const int s = ZLVhybnetopt(env, lp, 'p');
    inner->allocator = saved;
    const bool postsolve_failed = errors.all().find("unpresolved basis") != std::string::npos ||
                                  errors.all().find("build start for original") != std::string::npos;
    if (postsolve_failed) {
      SCOPED_TRACE(k);
      ++postsolve_failures;
      EXPECT_NE(s, 0) << errors.all();
    }
    ZLVfreeprob(env, &lp);
    if (fail.failures() == 0) break;
  }
  EXPECT_GT(postsolve_failures, 0);
}

// A new record takes its row order and scaling from the setting; only
// setting 1 leaves general scaling off.
TEST_F(NetTest, NewRecordFollowsTheSetting) {
  const int want[3][2] = {{1, 0}, {0, 2}, {0, 2}};
  for (int v = 1; v <= 3; ++v) {
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_NETFIND, v), 0);
    int s = -1;
    ExtractRec *rec = netfind_new(api_inner_env(env), &s);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->row_order, want[v - 1][0]) << v;
    EXPECT_EQ(rec->scaling, want[v - 1][1]) << v;
    netfind_free(api_inner_env(env), &rec);
  }
}
