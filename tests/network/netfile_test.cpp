// NET and DIMACS files: reading, writing, round trips and the LP route.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "netfixture.h"
#include "zelvo/network/network.h"
#include "zelvo/runtime/zlvallocator.h"

using nettest::Net;
using nettest::NetTest;

namespace {

std::string temp(const std::string &name) { return ::testing::TempDir() + "zlvnet_" + name; }

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void spit(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

int read_text(ZLVENVptr env, ZLVNETptr net, const std::string &text, const char *name = "mem.net") {
  return ZLVENETreadcopyprob(env, net, name, text.data(), ZLVLONG(text.size()));
}

struct Content {
  std::vector<double> supply, lb, ub, obj;
  std::vector<int> tail, head;
  int sense = 0;
};

Content content(ZLVENVptr env, ZLVNETptr net) {
  Content c;
  const int n = ZLVNETgetnumnodes(env, net), m = ZLVNETgetnumarcs(env, net);
  c.supply.resize(n);
  c.lb.resize(m);
  c.ub.resize(m);
  c.obj.resize(m);
  c.tail.resize(m);
  c.head.resize(m);
  c.sense = ZLVNETgetobjsen(env, net);
  if (n > 0) {
    EXPECT_EQ(ZLVNETgetsupply(env, net, c.supply.data(), 0, n - 1), 0);
  }
  if (m > 0) {
    EXPECT_EQ(ZLVNETgetlb(env, net, c.lb.data(), 0, m - 1), 0);
    EXPECT_EQ(ZLVNETgetub(env, net, c.ub.data(), 0, m - 1), 0);
    EXPECT_EQ(ZLVNETgetobj(env, net, c.obj.data(), 0, m - 1), 0);
    EXPECT_EQ(ZLVNETgetarcnodes(env, net, c.tail.data(), c.head.data(), 0, m - 1), 0);
  }
  return c;
}

// A network with values that six digits would not keep.
Net awkward() {
  Net n = nettest::general(25, 120, 17);
  for (size_t j = 0; j < n.cost.size(); ++j) n.cost[j] = n.cost[j] / 3.0 + 1e-7 * double(j);
  n.ub[3] = 2.0 / 7.0;
  n.lb[3] = -1.0 / 3.0;
  n.lb[4] = -ZLV_INFBOUND;
  n.ub[5] = n.lb[5] = 0.1;
  n.lb[6] = -ZLV_INFBOUND;
  n.ub[6] = 12.5;
  n.supply[0] += 1.0 / 9.0;
  n.supply[1] -= 1.0 / 9.0;
  return n;
}

}  // namespace

TEST_F(NetTest, NetTokensAcrossLines) {
  ASSERT_EQ(read_text(env, net, "MINIMIZE\nNETWORK t ARCS a1\n: x\n->\ny ENDNETWORK\n"), 0);
  EXPECT_EQ(ZLVNETgetnumnodes(env, net), 2);
  EXPECT_EQ(ZLVNETgetnumarcs(env, net), 1);
  int idx = -1;
  ASSERT_EQ(ZLVNETgetnodeindex(env, net, "x", &idx), 0);
  EXPECT_EQ(idx, 0);
  ASSERT_EQ(ZLVNETgetnodeindex(env, net, "y", &idx), 0);
  EXPECT_EQ(idx, 1);
  const Content c = content(env, net);
  EXPECT_EQ(c.tail[0], 0);
  EXPECT_EQ(c.head[0], 1);
  EXPECT_EQ(c.lb[0], 0);
  EXPECT_EQ(c.ub[0], ZLV_INFBOUND);
  char name[16];
  ZLVSIZE surplus = 0;
  ASSERT_EQ(ZLVNETgetprobname(env, net, name, sizeof name, &surplus), 0);
  EXPECT_STREQ(name, "t");
}

TEST_F(NetTest, NetNumbersSignsAndWarnings) {
  const char *text =
      "\\ a comment\nmax network\nSUPPLY s : - 5 t:1e-400\nARCS\na1:s->t a2:t->s a1:s->t\n"
      "OBJECTIVE a1 : 2.5 nope : 3\nBOUNDS -inf <= a1 <= 4 a2 = 2\nENDNETWORK";
  int status = 0;
  ZLVNETptr anon = ZLVNETcreateprob(env, &status, nullptr);
  ASSERT_EQ(read_text(env, anon, text), 0);
  const Content c = content(env, anon);
  EXPECT_EQ(c.sense, -1);
  EXPECT_EQ(c.supply[0], -5);
  EXPECT_EQ(c.supply[1], 0);
  EXPECT_EQ(c.obj[0], 2.5);
  EXPECT_EQ(c.lb[0], -ZLV_INFBOUND);
  EXPECT_EQ(c.ub[0], 4);
  EXPECT_EQ(c.lb[1], 2);
  EXPECT_EQ(c.ub[1], 2);
  EXPECT_TRUE(warnings.has("Nodes for arc a1 overridden near line 5.\n")) << warnings.all();
  EXPECT_TRUE(warnings.has("Ignoring objective for unknown arc nope near line 6.\n"));
  // The file gives no name: the last part of the file name stands in.
  char name[16];
  ZLVSIZE surplus = 0;
  ASSERT_EQ(ZLVNETgetprobname(env, anon, name, sizeof name, &surplus), 0);
  EXPECT_STREQ(name, "mem.net");
  ZLVNETfreeprob(env, &anon);
  anon = ZLVNETcreateprob(env, &status, nullptr);
  ASSERT_EQ(ZLVENETreadcopyprob(env, anon, "/data/model.net", text, ZLVLONG(std::strlen(text))), 0);
  ASSERT_EQ(ZLVNETgetprobname(env, anon, name, sizeof name, &surplus), 0);
  EXPECT_STREQ(name, "model.net");
  ZLVNETfreeprob(env, &anon);
}

TEST_F(NetTest, FailedReadsLeaveTheNetworkEmpty) {
  ASSERT_EQ(read_text(env, net, "min network ARCS a : u -> v ENDNETWORK"), 0);
  struct Bad {
    const char *text;
    int code;
    const char *message;
  } bad[] = {
      {"min network ARCS a : u -> v", 1537, "Illegal character"},
      {"min network SUPPLY u : 1e309 ENDNETWORK", 1435, "Line 1: Exponent '1e309 ENDNETWORK' out of range"},
      {"c x\np min 2 1\nn 1 1\na 1 2 0 1 1\nn 2 1\n", 0, nullptr},  // node line after the last arc is not read
      {"p min 2 2\na 1 2 0 1 1\nn 2 1\n", 1537, "Illegal character"},
      {"p min 2 1\n\na 1 2 0 1 1\n", 1537, "Illegal character"},
      {"p min 2 2\na 1 2 0 1 1\n", 1538, "Unexpected end of network file"},
      {"p min 2 1\na 1 3 0 1 1\n", 1530, "Inconsistent network file"},
      // Values no network holds: a cost or supply that is not finite, a NaN
      // bound, an infinite lower bound above.
      {"p min 2 1\na 1 2 0 5 inf\n", 1530, "Inconsistent network file"},
      {"p min 2 1\na 1 2 0 5 1e400\n", 1530, "Inconsistent network file"},
      {"p min 2 1\na 1 2 0 5 -inf\n", 1530, "Inconsistent network file"},
      {"p min 2 1\na 1 2 0 5 nan\n", 1530, "Inconsistent network file"},
      {"p min 2 1\na 1 2 nan 5 1\n", 1530, "Inconsistent network file"},
      {"p min 2 1\na 1 2 inf 5 1\n", 1530, "Inconsistent network file"},
      {"p min 2 1\na 1 2 0 nan 1\n", 1530, "Inconsistent network file"},
      {"p min 2 1\nn 1 1e400\na 1 2 0 5 1\n", 1530, "Inconsistent network file"},
      {"p min 2 1\nn 1 nan\na 1 2 0 5 1\n", 1530, "Inconsistent network file"},
      {"p foo 2 1\n", 1531, "Not a min-cost flow problem"},
      // Counts of 2^31 or more, also beyond the 64-bit range.
      {"p min 2147483648 1\n", 1810, "32-bit overflow"},
      {"p min 2 99999999999999999999\n", 1810, "32-bit overflow"},
      {"p min -99999999999999999999 2147483648\n", 1530, "Inconsistent network file"},
      {"x", 1563, "File 'bad.txt' has an incompatible format. Try setting reverse flag"},
      {"   \n", 1538, "Unexpected end of network file"},
  };
  for (const Bad &b : bad) {
    SCOPED_TRACE(b.text);
    ASSERT_EQ(read_text(env, net, "min network ARCS a : u -> v ENDNETWORK"), 0);
    errors.lines.clear();
    EXPECT_EQ(read_text(env, net, b.text, "bad.txt"), b.code);
    if (b.code == 0) continue;
    EXPECT_EQ(ZLVNETgetnumarcs(env, net), 0);
    EXPECT_EQ(ZLVNETgetnumnodes(env, net), 0);
    ASSERT_EQ(errors.lines.size(), 1u) << errors.all();
    EXPECT_NE(errors.lines[0].find(b.message), std::string::npos) << errors.lines[0];
  }
  // A missing buffer with a length is refused, not read: nothing is opened
  // and the network stays as it was.
  ASSERT_EQ(read_text(env, net, "min network ARCS a : u -> v ENDNETWORK"), 0);
  EXPECT_EQ(ZLVENETreadcopyprob(env, net, "bad.txt", nullptr, 64), 1004);
  EXPECT_EQ(ZLVNETgetnumarcs(env, net), 1);
}

// The name a failed read leaves: the header's when it gave one before the
// failure, else the name the network had.
TEST_F(NetTest, FailedReadKeepsTheNameItReached) {
  char name[64];
  ZLVSIZE surplus = 0;
  ASSERT_EQ(read_text(env, net, "min network old ARCS a : u -> v ENDNETWORK"), 0);
  EXPECT_EQ(read_text(env, net, "p min 2 2\na 1 2 0 1 1\n"), 1538);
  ASSERT_EQ(ZLVNETgetprobname(env, net, name, sizeof name, &surplus), 0);
  EXPECT_STREQ(name, "old");
  EXPECT_EQ(read_text(env, net, "min network fresh ARCS a : u -> v"), 1537);
  EXPECT_EQ(ZLVNETgetnumarcs(env, net), 0);
  ASSERT_EQ(ZLVNETgetprobname(env, net, name, sizeof name, &surplus), 0);
  EXPECT_STREQ(name, "fresh");
}

TEST_F(NetTest, DimacsSenseBoundsAndEmptyArcList) {
  ASSERT_EQ(read_text(env, net, "p max 2 1\na 1 2 0 -1 3\n", "d.min"), 0);
  const Content c = content(env, net);
  EXPECT_EQ(c.sense, -1);
  EXPECT_EQ(c.ub[0], ZLV_INFBOUND);
  EXPECT_EQ(c.obj[0], 3);
  EXPECT_TRUE(output.has("Nodes 2  Arcs 1\n"));
  // Nodes and no arcs: the node lines may end the file.
  ASSERT_EQ(read_text(env, net, "p min 3 0\nn 1 2\nn 3 -2\n", "d.min"), 0);
  EXPECT_EQ(ZLVNETgetnumnodes(env, net), 3);
  EXPECT_EQ(ZLVNETgetnumarcs(env, net), 0);
}

// Infinite bounds on their own side are no bounds: a DIMACS file with them
// writes a NET file that reads back and writes out the same.
TEST_F(NetTest, DimacsInfiniteBoundsWriteNetThatReadsBack) {
  for (const char *arc : {"a 1 2 -inf inf 3\n", "a 1 2 -1e400 1e400 3\n", "a 1 2 0 -inf 3\n"}) {
    SCOPED_TRACE(arc);
    ASSERT_EQ(read_text(env, net, std::string("p min 2 1\n") + arc, "d.min"), 0);
    const std::string a = temp("inf_a.net"), b = temp("inf_b.net");
    ASSERT_EQ(ZLVNETwriteprob(env, net, a.c_str(), nullptr), 0);
    int status = 0;
    ZLVNETptr back = ZLVNETcreateprob(env, &status, nullptr);
    ASSERT_EQ(ZLVNETreadcopyprob(env, back, a.c_str()), 0) << slurp(a);
    ASSERT_EQ(ZLVNETwriteprob(env, back, b.c_str(), nullptr), 0);
    EXPECT_EQ(slurp(b), slurp(a));
    const Content c = content(env, back);
    EXPECT_EQ(c.obj[0], 3);
    EXPECT_LE(c.lb[0], std::strstr(arc, " 0 ") != nullptr ? 0 : -ZLV_INFBOUND);
    EXPECT_GE(c.ub[0], ZLV_INFBOUND);
    ZLVNETfreeprob(env, &back);
    std::remove(a.c_str());
    std::remove(b.c_str());
  }
}

TEST_F(NetTest, RoundTripsDimacsExactlyAndNetToTheDigit) {
  const Net n = awkward();
  ASSERT_EQ(nettest::load(env, net, n, -1), 0);
  const Content want = content(env, net);
  for (const char *file : {"rt.min", "rt.net", "rt.min.gz"}) {
    SCOPED_TRACE(file);
    const std::string path = temp(file);
    warnings.lines.clear();
    ASSERT_EQ(ZLVNETwriteprob(env, net, path.c_str(), nullptr), 0);
    // Default names made for the file do not stay.
    char *nm[1];
    char store[8];
    ZLVSIZE surplus = 0;
    EXPECT_EQ(ZLVNETgetarcname(env, net, nm, store, sizeof store, &surplus, 0, 0), 1219);
    int status = 0;
    ZLVNETptr back = ZLVNETcreateprob(env, &status, nullptr);
    ASSERT_EQ(ZLVNETreadcopyprob(env, back, path.c_str()), 0);
    Content got = content(env, back);
    if (std::strstr(file, ".net") != nullptr) {
      // NET numbers nodes by first appearance: map them back by name.
      const int nn = ZLVNETgetnumnodes(env, back);
      ASSERT_EQ(nn, n.nnodes);
      std::vector<int> to_old(nn);
      for (int i = 0; i < nn; ++i) {
        char *p[1];
        char buf[32];
        ZLVSIZE sur = 0;
        ASSERT_EQ(ZLVNETgetnodename(env, back, p, buf, sizeof buf, &sur, i, i), 0);
        to_old[i] = std::atoi(p[0] + 1) - 1;
      }
      std::vector<double> supply(nn);
      for (int i = 0; i < nn; ++i) supply[to_old[i]] = got.supply[i];
      got.supply = supply;
      for (int &k : got.tail) k = to_old[k];
      for (int &k : got.head) k = to_old[k];
    }
    EXPECT_EQ(got.sense, want.sense);
    EXPECT_EQ(got.tail, want.tail);
    EXPECT_EQ(got.head, want.head);
    EXPECT_EQ(got.supply, want.supply);
    EXPECT_EQ(got.lb, want.lb);
    EXPECT_EQ(got.ub, want.ub);
    EXPECT_EQ(got.obj, want.obj);
    ZLVNETfreeprob(env, &back);
    if (std::strstr(file, ".gz") != nullptr) {
      const std::string bytes = slurp(path);
      ASSERT_GE(bytes.size(), 2u);
      EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x1f);
      EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0x8b);
    }
    std::remove(path.c_str());
  }
}

TEST_F(NetTest, WriterTypesAndRefusals) {
  const double supply[2] = {4, -4};
  const int t[1] = {0}, h[1] = {1};
  const double ub[1] = {-2};
  ASSERT_EQ(ZLVNETcopynet(env, net, 1, 2, supply, nullptr, 1, t, h, nullptr, ub, nullptr, nullptr), 0);
  EXPECT_EQ(ZLVNETwriteprob(env, net, temp("model.gz").c_str(), nullptr), 1424);
  EXPECT_EQ(ZLVNETwriteprob(env, net, temp("model.network").c_str(), nullptr), 1424);
  // A finite negative capacity has no DIMACS form.
  EXPECT_EQ(ZLVNETwriteprob(env, net, temp("neg.min").c_str(), nullptr), 1424);
  // NET carries it; a name starting with a digit is guarded.
  int status = 0;
  ZLVNETptr plan = ZLVNETcreateprob(env, &status, "2024plan");
  ASSERT_EQ(ZLVNETcopynet(env, plan, -1, 2, supply, nullptr, 1, t, h, nullptr, ub, nullptr, nullptr), 0);
  const std::string path = temp("neg.net");
  ASSERT_EQ(ZLVNETwriteprob(env, plan, path.c_str(), nullptr), 0);
  const std::string text = slurp(path);
  EXPECT_NE(text.find("MAXIMIZE NETWORK _2024plan\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" 0 <= a1 <= -2\n"), std::string::npos) << text;
  ASSERT_EQ(ZLVNETreadcopyprob(env, plan, path.c_str()), 0);
  double u = 0;
  ASSERT_EQ(ZLVNETgetub(env, plan, &u, 0, 0), 0);
  EXPECT_EQ(u, -2);
  ZLVNETfreeprob(env, &plan);
  std::remove(path.c_str());
}

TEST_F(NetTest, NetFileLinesAndTheLpRoute) {
  const double supply[3] = {4, 0, -4};
  const int t[3] = {0, 1, 0}, h[3] = {1, 2, 2};
  const double lb[3] = {-ZLV_INFBOUND, 0, 0}, ub[3] = {5, ZLV_INFBOUND, ZLV_INFBOUND};
  const double cost[3] = {1, 1e-11, 3};
  ASSERT_EQ(ZLVNETcopynet(env, net, -1, 3, supply, nullptr, 3, t, h, lb, ub, cost, nullptr), 0);
  const std::string path = temp("lines.net");
  ASSERT_EQ(ZLVNETwriteprob(env, net, path.c_str(), nullptr), 0);
  EXPECT_EQ(warnings.all(),
            "Default arc  names a1, a2 ... being created.\n"
            "Default node names n1, n2 ... being created.\n");
  const std::string text = slurp(path);
  EXPECT_NE(text.find("MAXIMIZE NETWORK net\n"), std::string::npos) << text;
  EXPECT_NE(text.find("n3 : -4\n"), std::string::npos) << text;
  EXPECT_NE(text.find("a1 : n1 -> n2\n"), std::string::npos);
  EXPECT_NE(text.find(" -inf <= a1 <= 5\n"), std::string::npos);
  EXPECT_EQ(text.find("a2 : 1e-11"), std::string::npos);
  std::remove(path.c_str());

  // The same file read as a problem gives the network's LP.
  spit(path, text);
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "x");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  EXPECT_EQ(ZLVgetnumrows(env, lp), 3);
  EXPECT_EQ(ZLVgetnumcols(env, lp), 3);
  EXPECT_EQ(ZLVgetobjsen(env, lp), -1);
  std::remove(path.c_str());
  // An LP file type goes through the problem writer.
  const std::string lpfile = temp("lines.lp");
  ASSERT_EQ(ZLVNETwriteprob(env, net, lpfile.c_str(), nullptr), 0);
  ZLVLPptr lp2 = ZLVcreateprob(env, &status, "y");
  ASSERT_EQ(ZLVreadcopyprob(env, lp2, lpfile.c_str(), nullptr), 0);
  EXPECT_EQ(ZLVgetnumcols(env, lp2), 3);
  std::remove(lpfile.c_str());
  ZLVfreeprob(env, &lp);
  ZLVfreeprob(env, &lp2);
}

TEST_F(NetTest, CopiedLpSolvesToTheNetworkObjective) {
  const Net n = nettest::general(60, 400, 8);
  ASSERT_EQ(nettest::load(env, net, n), 0);
  ASSERT_EQ(ZLVNETprimopt(env, net), 0);
  double want = 0;
  ASSERT_EQ(ZLVNETgetobjval(env, net, &want), 0);
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "copy");
  ASSERT_EQ(ZLVcopynettolp(env, lp, net), 0);
  // The solved network's basis comes along: arc statuses become column
  // statuses.
  std::vector<int> astat(size_t(ZLVNETgetnumarcs(env, net))), nstat(size_t(ZLVNETgetnumnodes(env, net)));
  ASSERT_EQ(ZLVNETgetbase(env, net, astat.data(), nstat.data()), 0);
  std::vector<int> cstat(astat.size()), rstat(nstat.size());
  ASSERT_EQ(ZLVgetbase(env, lp, cstat.data(), rstat.data()), 0);
  for (size_t k = 0; k < astat.size(); ++k)
    if (astat[k] == 1) {
      EXPECT_EQ(cstat[k], 1) << "arc " << k;
    }
  ASSERT_EQ(ZLVdualopt(env, lp), 0);
  double obj = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
  EXPECT_NEAR(obj, want, 1e-9 * (1 + std::fabs(want)));
  ZLVfreeprob(env, &lp);
}

namespace {

// An allocator that refuses any single request above a cap and notes the
// largest one asked for.
struct CappedAllocator {
  Allocator head;  // first: the operations cast the record back
  size_t cap;
  size_t largest = 0;

  explicit CappedAllocator(size_t c) : head{}, cap(c) {
    head.self = &head;
    head.malloc = [](Allocator *a, size_t n) { return take(a, n) ? std::malloc(n ? n : 1) : nullptr; };
    head.calloc = [](Allocator *a, size_t k, size_t n) {
      return k != 0 && n > SIZE_MAX / k ? nullptr : take(a, k * n) ? std::calloc(k ? k : 1, n ? n : 1) : nullptr;
    };
    head.memalign = [](Allocator *a, size_t al, size_t n) -> void * {
      void *p = nullptr;
      return take(a, n) && posix_memalign(&p, al, n ? n : 1) == 0 ? p : nullptr;
    };
    head.realloc = [](Allocator *a, void *p, size_t n) { return take(a, n) ? std::realloc(p, n ? n : 1) : nullptr; };
    head.free = [](Allocator *, void *p) { std::free(p); };
  }
  static bool take(Allocator *a, size_t n) {
    auto *self = reinterpret_cast<CappedAllocator *>(a);
    if (n > self->largest) self->largest = n;
    return n <= self->cap;
  }
};

}  // namespace

// The counts of a DIMACS problem line only bound the indices: a file that
// ends before what it declares fails with its own error and no memory for
// the declared counts, and a small complete file reads in a little memory.
TEST(NetDimacsCounts, DeclaredCountsAllocateNothingBeforeTheFileHoldsThem) {
  struct Case {
    const char *text;
    int status;
  } cases[] = {
      {"c 262919881 nodes declared, two arcs, none given\np min 262919881 2\n", 1538},
      {"p min 262919881 2\nn 262919881 5\na 1 262919881 0 4 1\n", 1538},
      {"p max 3 2147483647\na 1 2 0 4 1\nc no more arcs\n", 1538},
      {"p min 262919881 2\na 1 2 0 4 1\nx\n", 1537},
      {"p min 3 2\nn 1 4\nn 3 -4\nn 1 3\na 1 2 0 4 1\na 2 3 0 -1 2\n", 0},
      {"p min 3 2\na 1 2 0 4 1\na 4 3 0 -1 2\n", 1530},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    CappedAllocator capped(size_t(64) << 20);
    int st = -1;
    ZLVENVptr env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(&capped.head), &st);
    ASSERT_NE(env, nullptr);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    ZLVNETptr net = ZLVNETcreateprob(env, &st, "n");
    ASSERT_NE(net, nullptr);
    const size_t before = capped.largest;
    const std::string text = c.text;
    EXPECT_EQ(read_text(env, net, text, "d.min"), c.status);
    EXPECT_LE(capped.largest, std::max<size_t>(before, size_t(1) << 20));
    if (c.status == 0) {
      EXPECT_EQ(ZLVNETgetnumnodes(env, net), 3);
      EXPECT_EQ(ZLVNETgetnumarcs(env, net), 2);
      double supply[3] = {0, 0, 0};
      ASSERT_EQ(ZLVNETgetsupply(env, net, supply, 0, 2), 0);
      EXPECT_EQ(supply[0], 3);  // the later node line holds
      EXPECT_EQ(supply[1], 0);
      EXPECT_EQ(supply[2], -4);
    } else {
      EXPECT_EQ(ZLVNETgetnumnodes(env, net), 0);
    }
    ZLVNETfreeprob(env, &net);
    ZLVcloseZELVO(&env);
  }
}

// A line whose converted characters do not fill the line buffer exactly is
// still read whole: a Latin-1 comment of two-byte characters that ends one
// byte short of the buffer used to be cut there, and its rest failed the
// read.
TEST_F(NetTest, ConvertedLongLinesReadWhole) {
  const std::string accents(300, '\xe9');
  ASSERT_EQ(read_text(env, net, "c " + accents + "\np min 2 1\na 1 2 0 1 1\n", "d.min"), 0);
  EXPECT_EQ(ZLVNETgetnumarcs(env, net), 1);
  ASSERT_EQ(read_text(env, net, "MINIMIZE NETWORK cafe" + accents + "\nARCS a1 : x -> y\nENDNETWORK\n"), 0);
  EXPECT_EQ(ZLVNETgetnumnodes(env, net), 2);
}

// Names are whole however long (two arcs that differ only past the 600th
// byte stay two arcs), numbers above 1e20 keep their value, and after the
// read the arrays have room for the growth the settings give.
TEST_F(NetTest, NetLongNamesLargeNumbersAndGrowthAfterTheRead) {
  const std::string stem(600, 'q');
  const std::string text = "min network ARCS " + stem + "1 : u -> v " + stem + "2 : v -> u\nOBJECTIVE " +
                           stem + "2 : 1e25\nSUPPLY u : 3e21 ENDNETWORK";
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_ROWREADLIM, 0), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_COLREADLIM, 0), 0);
  ASSERT_EQ(ZLVsetintparam(env, 1046, 500), 0);
  ASSERT_EQ(ZLVsetintparam(env, 1047, 300), 0);
  ASSERT_EQ(read_text(env, net, text), 0);
  ASSERT_EQ(ZLVNETgetnumarcs(env, net), 2);
  int idx = -1;
  ASSERT_EQ(ZLVNETgetarcindex(env, net, (stem + "2").c_str(), &idx), 0);
  EXPECT_EQ(idx, 1);
  const Content c = content(env, net);
  EXPECT_EQ(c.obj[0], 0);
  EXPECT_EQ(c.obj[1], 1e25);
  EXPECT_EQ(c.supply[0], 3e21);
  EXPECT_GE(net_nodecapacity(net), ZLVNETgetnumnodes(env, net) + 500);
  EXPECT_GE(net_arccapacity(net), 2 + 300);
  // The settings are the caller's again.
  int g = 0;
  ASSERT_EQ(ZLVgetintparam(env, 1046, &g), 0);
  EXPECT_EQ(g, 500);
}

// Another file type goes through a problem copied from the network: an
// unnamed network gives an unnamed problem, which the problem writer names
// by its own defaults; the network stays without names.
TEST_F(NetTest, OtherFileTypesCarryTheProblemWritersDefaultNames) {
  const double supply[3] = {2, 0, -2};
  const int tail[2] = {0, 1}, head[2] = {1, 2};
  ASSERT_EQ(ZLVNETcopynet(env, net, 1, 3, supply, nullptr, 2, tail, head, nullptr, nullptr, nullptr, nullptr), 0);
  const std::string path = temp("unnamed.mps");
  ASSERT_EQ(ZLVNETwriteprob(env, net, path.c_str(), nullptr), 0);
  const std::string text = slurp(path);
  EXPECT_NE(text.find(" E  c1"), std::string::npos) << text;
  EXPECT_EQ(text.find("a1"), std::string::npos) << text;
  char buf[8];
  char *names[1];
  ZLVSIZE surplus = 0;
  EXPECT_EQ(ZLVNETgetnodename(env, net, names, buf, sizeof buf, &surplus, 0, 0), 1219);
  std::remove(path.c_str());
}
