// Building, changing and querying a network through the interface.
#include <cstring>
#include <string>
#include <vector>

#include "netfixture.h"
#include "zelvo/network/network.h"

using nettest::NetTest;

namespace {

// A solved 3-node chain 0 -> 1 -> 2 carrying 2 units, with a spare arc.
void solved_chain(ZLVENVptr env, ZLVNETptr net) {
  const double supply[3] = {2, 0, -2};
  const int t[3] = {0, 1, 0}, h[3] = {1, 2, 2};
  const double cost[3] = {1, 1, 5};
  ASSERT_EQ(ZLVNETcopynet(env, net, 1, 3, supply, nullptr, 3, t, h, nullptr, nullptr, cost,
                          nullptr),
            0);
  ASSERT_EQ(ZLVNETprimopt(env, net), 0);
  ASSERT_EQ(ZLVNETgetstat(env, net), 1);
}

bool solved(ZLVENVptr env, ZLVNETptr net) {
  int p = 0, d = 0;
  return ZLVNETsolninfo(env, net, &p, &d) == 0;
}

}  // namespace

TEST_F(NetTest, ArcsCreateMissingNodesAndNamesComeAsDefaults) {
  ASSERT_EQ(ZLVNETaddnodes(env, net, 3, nullptr, nullptr), 0);
  const int t[1] = {0}, h[1] = {9};
  ASSERT_EQ(ZLVNETaddarcs(env, net, 1, t, h, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ZLVNETgetnumnodes(env, net), 10);
  double supply[10];
  ASSERT_EQ(ZLVNETgetsupply(env, net, supply, 0, 9), 0);
  for (double s : supply) EXPECT_EQ(s, 0.0);
  EXPECT_TRUE(warnings.lines.empty());

  // A named node on an unnamed network names everything first.
  char name[] = "hub";
  char *names[1] = {name};
  ASSERT_EQ(ZLVNETaddnodes(env, net, 1, nullptr, names), 0);
  EXPECT_EQ(warnings.all(),
            "Default arc  names a1, a2 ... being created.\n"
            "Default node names n1, n2 ... being created.\n");
  int idx = -2;
  ASSERT_EQ(ZLVNETgetnodeindex(env, net, "hub", &idx), 0);
  EXPECT_EQ(idx, 10);
  ASSERT_EQ(ZLVNETgetnodeindex(env, net, "n10", &idx), 0);
  EXPECT_EQ(idx, 9);
  ASSERT_EQ(ZLVNETgetnodeindex(env, net, "nowhere", &idx), 0);
  EXPECT_EQ(idx, -1);
  ASSERT_EQ(ZLVNETgetarcindex(env, net, "a1", &idx), 0);
  EXPECT_EQ(idx, 0);

  // Nodes added by a later arc get default names too.
  const int t2[1] = {0}, h2[1] = {12};
  ASSERT_EQ(ZLVNETaddarcs(env, net, 1, t2, h2, nullptr, nullptr, nullptr, nullptr), 0);
  char *out[2];
  char store[32];
  ZLVSIZE surplus = 0;
  ASSERT_EQ(ZLVNETgetnodename(env, net, out, store, sizeof store, &surplus, 11, 12), 0);
  EXPECT_STREQ(out[0], "n12");
  EXPECT_STREQ(out[1], "n13");
  // A size query answers 1207 unprinted with the space needed.
  errors.lines.clear();
  EXPECT_EQ(ZLVNETgetarcname(env, net, out, nullptr, 0, &surplus, 0, 1), 1207);
  ASSERT_LT(surplus, 0);
  EXPECT_TRUE(errors.lines.empty());
  std::vector<char> big(size_t(-surplus));
  ASSERT_EQ(ZLVNETgetarcname(env, net, out, big.data(), -surplus, &surplus, 0, 1), 0);
  EXPECT_STREQ(out[1], "a2");
}

TEST_F(NetTest, ChangesKeepOrDropTheBasis) {
  struct Step {
    const char *what;
    int (*change)(ZLVENVptr, ZLVNETptr);
    int state_after;  // 1: solution dropped, statuses kept (no solution queries)
  };
  // Every change moves a solved network to a starting basis (no solution).
  const Step steps[] = {
      {"add zero nodes", [](ZLVENVptr e, ZLVNETptr n) { return ZLVNETaddnodes(e, n, 0, nullptr, nullptr); }, 1},
      {"upper bound", [](ZLVENVptr e, ZLVNETptr n) {
         const int i[1] = {2};
         const double v[1] = {7};
         return ZLVNETchgbds(e, n, 1, i, "U", v);
       }, 1},
      {"cost", [](ZLVENVptr e, ZLVNETptr n) {
         const int i[1] = {2};
         const double v[1] = {4};
         return ZLVNETchgobj(e, n, 1, i, v);
       }, 1},
      {"delete nonbasic arc", [](ZLVENVptr e, ZLVNETptr n) { return ZLVNETdelarcs(e, n, 2, 2); }, 1},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    solved_chain(env, net);
    ASSERT_EQ(s.change(env, net), 0);
    EXPECT_FALSE(solved(env, net));
    // The statuses still restart the solve without iterations.
    ASSERT_EQ(ZLVNETprimopt(env, net), 0);
    EXPECT_EQ(ZLVNETgetstat(env, net), 1);
  }
  // Zero arcs change nothing.
  solved_chain(env, net);
  const int none[1] = {0};
  ASSERT_EQ(ZLVNETaddarcs(env, net, 0, none, none, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(solved(env, net));
  // An empty range deletes nothing and keeps the solution.
  ASSERT_EQ(ZLVNETdelnodes(env, net, 2, 1), 0);
  EXPECT_TRUE(solved(env, net));
  // The sense equal to the current one keeps the solution.
  ASSERT_EQ(ZLVNETchgobjsen(env, net, 1), 0);
  EXPECT_TRUE(solved(env, net));
  EXPECT_EQ(ZLVNETchgobjsen(env, net, 0), 1003);
}

// An undefined bound kind would leave the caller's change undone, so it is
// refused with data checking off too, before any entry is applied, and the
// solution is kept.
TEST_F(NetTest, UndefinedBoundKindIsRefused) {
  const int arcs[2] = {2, 0};
  const double v[2] = {7, 1};
  for (int check : {0, 1}) {
    SCOPED_TRACE(check ? "data check on" : "data check off");
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_DATACHECK, check), 0);
    solved_chain(env, net);
    errors.lines.clear();
    EXPECT_EQ(ZLVNETchgbds(env, net, 2, arcs, "UX", v), 1229);
    ASSERT_EQ(errors.lines.size(), 1u);
    EXPECT_NE(errors.lines[0].find("Illegal bound change specified by entry 1"),
              std::string::npos);
    EXPECT_TRUE(solved(env, net));
    double ub[3];
    ASSERT_EQ(ZLVNETgetub(env, net, ub, 0, 2), 0);
    EXPECT_GE(ub[2], 1e20);
    EXPECT_GE(ub[0], 1e20);
  }
}

TEST_F(NetTest, InfeasibleVerdictSurvivesCostChanges) {
  const double supply[2] = {1, 0};
  const int t[1] = {0}, h[1] = {1};
  ASSERT_EQ(ZLVNETcopynet(env, net, 1, 2, supply, nullptr, 1, t, h, nullptr, nullptr, nullptr,
                          nullptr),
            0);
  ASSERT_EQ(ZLVNETprimopt(env, net), 0);
  ASSERT_EQ(ZLVNETgetstat(env, net), 3);
  ASSERT_EQ(ZLVNETchgobjsen(env, net, -1), 0);
  EXPECT_EQ(ZLVNETgetstat(env, net), 3);
  const int i[1] = {0};
  const double v[1] = {7};
  ASSERT_EQ(ZLVNETchgbds(env, net, 1, i, "U", v), 0);
  EXPECT_EQ(ZLVNETgetstat(env, net), 0);
}

TEST_F(NetTest, DeletingNodesTakesTheirArcsAndRenumbers) {
  const double supply[4] = {0, 0, 0, 0};
  const int t[4] = {0, 1, 2, 3}, h[4] = {1, 2, 3, 0};
  ASSERT_EQ(ZLVNETcopynet(env, net, 1, 4, supply, nullptr, 4, t, h, nullptr, nullptr, nullptr,
                          nullptr),
            0);
  int nodes[4] = {0, 1, 2, 0};
  int arcs[4] = {0, 0, 0, 0};
  ASSERT_EQ(ZLVNETdelset(env, net, nodes, arcs), 0);
  // Node 1 goes with arcs 0 and 1; a mark of 2 keeps node 2.
  EXPECT_EQ(std::vector<int>(nodes, nodes + 4), (std::vector<int>{0, -1, 1, 2}));
  EXPECT_EQ(std::vector<int>(arcs, arcs + 4), (std::vector<int>{-1, -1, 0, 1}));
  int tt[2], hh[2];
  ASSERT_EQ(ZLVNETgetarcnodes(env, net, tt, hh, 0, 1), 0);
  EXPECT_EQ(tt[0], 1);
  EXPECT_EQ(hh[0], 2);
  EXPECT_EQ(tt[1], 2);
  EXPECT_EQ(hh[1], 0);

  // Deleting a basic arc of a solved network drops the basis entirely.
  solved_chain(env, net);
  ASSERT_EQ(ZLVNETdelarcs(env, net, 0, 0), 0);
  EXPECT_FALSE(solved(env, net));
}

TEST_F(NetTest, NodeArcsListLoopsTwice) {
  const int t[3] = {4, 0, 4}, h[3] = {4, 4, 1};
  ASSERT_EQ(ZLVNETaddarcs(env, net, 3, t, h, nullptr, nullptr, nullptr, nullptr), 0);
  int cnt = 0, beg[5], arcs[8], surplus = 0;
  ASSERT_EQ(ZLVNETgetnodearcs(env, net, &cnt, beg, arcs, 8, &surplus, 4, 4), 0);
  EXPECT_EQ(cnt, 4);
  EXPECT_EQ(std::vector<int>(arcs, arcs + 4), (std::vector<int>{0, 0, 1, 2}));
  ASSERT_EQ(ZLVNETgetnodearcs(env, net, &cnt, beg, arcs, 8, &surplus, 0, 4), 0);
  EXPECT_EQ(cnt, 6);
  EXPECT_EQ(std::vector<int>(beg, beg + 5), (std::vector<int>{0, 1, 2, 2, 2}));
  EXPECT_EQ(std::vector<int>(arcs, arcs + 6), (std::vector<int>{1, 2, 0, 0, 1, 2}));
  EXPECT_EQ(ZLVNETgetnodearcs(env, net, &cnt, beg, arcs, 0, &surplus, 0, 4), 1207);
  EXPECT_EQ(surplus, -6);
  EXPECT_EQ(ZLVNETgetnodearcs(env, net, &cnt, beg, arcs, 3, &surplus, 0, 4), 1207);
  EXPECT_EQ(surplus, -3);
}

TEST_F(NetTest, QueriesInTheCallersSense) {
  const double supply[2] = {0, 0};
  const int t[1] = {0}, h[1] = {1};
  const double cost[1] = {3};
  ASSERT_EQ(ZLVNETcopynet(env, net, -1, 2, supply, nullptr, 1, t, h, nullptr, nullptr, cost,
                          nullptr),
            0);
  double c = 0;
  ASSERT_EQ(ZLVNETgetobj(env, net, &c, 0, 0), 0);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(ZLVNETgetobjsen(env, net), -1);
  // Copying keeps the name.
  char buf[8];
  ZLVSIZE surplus = 0;
  ASSERT_EQ(ZLVNETgetprobname(env, net, buf, sizeof buf, &surplus), 0);
  EXPECT_STREQ(buf, "net");

  int status = 0;
  ZLVNETptr anon = ZLVNETcreateprob(env, &status, nullptr);
  ASSERT_NE(anon, nullptr);
  ASSERT_EQ(ZLVNETgetprobname(env, anon, buf, 1, &surplus), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(surplus, 0);
  // Left to the environment: freed when it closes.
  (void)anon;
}

TEST_F(NetTest, ArgumentErrors) {
  const int t[2] = {0, 1}, h[2] = {1, 0};
  ASSERT_EQ(ZLVNETaddarcs(env, net, 2, t, h, nullptr, nullptr, nullptr, nullptr), 0);
  double v[2];
  errors.lines.clear();
  EXPECT_EQ(ZLVNETgetlb(env, net, v, -1, 0), 1200);
  ASSERT_EQ(errors.lines.size(), 2u);
  EXPECT_NE(errors.lines[0].find("ZLVNETgetlb: 'begin' value -1 is less than 0"), std::string::npos);
  errors.lines.clear();
  solved_chain(env, net);
  EXPECT_EQ(ZLVNETgetx(env, net, v, -1, 0), 1200);
  EXPECT_EQ(errors.lines.size(), 1u);

  // Arc ends must be node indices, also with data checking off.
  const int bad[1] = {-1}, ok[1] = {0};
  const int arcs_before = ZLVNETgetnumarcs(env, net);
  EXPECT_EQ(ZLVNETaddarcs(env, net, 1, bad, ok, nullptr, nullptr, nullptr, nullptr), 1230);
  EXPECT_EQ(ZLVNETgetnumarcs(env, net), arcs_before);
  const int far[1] = {99};
  const double val[1] = {1};
  EXPECT_EQ(ZLVNETchgbds(env, net, 1, far, "U", val), 1231);
  EXPECT_EQ(ZLVNETchgobj(env, net, 1, far, val), 1231);
  EXPECT_EQ(ZLVNETchgarcnodes(env, net, 1, ok, far, nullptr), 1230);
  const int stat_idx[3] = {2, 99, 1};
  const double sup[3] = {4, 4, 4};
  EXPECT_EQ(ZLVNETchgsupply(env, net, 3, stat_idx, sup), 1200);
  double s[3];
  ASSERT_EQ(ZLVNETgetsupply(env, net, s, 0, 2), 0);
  EXPECT_EQ(s[2], 4);
  EXPECT_EQ(s[1], 0);

  // With data checking on, a tail list with a repeated node is refused.
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_DATACHECK, 1), 0);
  const int two[2] = {0, 1}, same[2] = {0, 0};
  EXPECT_EQ(ZLVNETchgarcnodes(env, net, 2, two, same, nullptr), 1222);
  // A name change takes an index twice (the later name stays) and still
  // refuses one outside the network.
  char a0[] = "first", a1[] = "second";
  char *twice[2] = {a0, a1};
  EXPECT_EQ(ZLVNETchgarcname(env, net, 2, same, twice), 0);
  const int out[1] = {99};
  EXPECT_EQ(ZLVNETchgarcname(env, net, 1, out, twice), 1231);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_DATACHECK, 0), 0);
  EXPECT_EQ(ZLVNETchgarcnodes(env, net, 2, two, same, nullptr), 0);

  EXPECT_EQ(ZLVNETchgname(env, net, 'x', 0, "z"), 0);
  EXPECT_EQ(ZLVNETfreeprob(env, nullptr), 1004);

  int status = 0;
  ZLVNETptr gone = ZLVNETcreateprob(env, &status, "g");
  ASSERT_EQ(ZLVNETfreeprob(env, &gone), 0);
  EXPECT_EQ(gone, nullptr);
  errors.lines.clear();
  EXPECT_EQ(ZLVNETcreateprob(env, &status, "bad\tname"), nullptr);
  EXPECT_EQ(status, 1236);
}

TEST_F(NetTest, UnsolvedNetworkAnswers) {
  double v = 0;
  EXPECT_EQ(ZLVNETgetobjval(env, net, &v), 1262);
  EXPECT_EQ(ZLVNETgetitcnt(env, net), 0);
  EXPECT_NE(errors.all().find("1217"), std::string::npos);
  EXPECT_EQ(ZLVNETsolninfo(env, net, nullptr, nullptr), 1262);
}

namespace {

// A value port backed by one three-word cell: the sink stores, the source
// hands back what was stored; a kind other than the handle's is refused.
struct Cell {
  uint64_t words[3] = {7, 7, 7};
  int kind = -1;
  static int value(void *context, int kind, uint64_t words[3]) {
    auto *c = static_cast<Cell *>(context);
    c->kind = kind;
    if (kind != NET_VALUE_KIND_HANDLE) return 1003;
    for (int i = 0; i < 3; ++i) std::swap(c->words[i], words[i]);
    return 0;
  }
};

}  // namespace

TEST_F(NetTest, HandlesTravelThroughValuePorts) {
  Cell cell;
  NetValuePort port{&cell, Cell::value};
  ASSERT_EQ(net_writehandle(&port, net), 0);
  EXPECT_EQ(cell.kind, NET_VALUE_KIND_HANDLE);
  EXPECT_EQ(cell.words[1], 0u);  // the buffer is zeroed around the handle
  ZLVNET *back = nullptr;
  ASSERT_EQ(net_readhandle(env, &port, &back), 0);
  EXPECT_EQ(back, net);

  // Nothing written reads back as no handle.
  ASSERT_EQ(net_writehandle(&port, nullptr), 0);
  ASSERT_EQ(net_readhandle(env, &port, &back), 0);
  EXPECT_EQ(back, nullptr);

  // A record that is not a live network, or one of another environment.
  ZLVNET fake{};
  Cell bad;
  bad.words[0] = reinterpret_cast<uintptr_t>(&fake);
  NetValuePort badport{&bad, Cell::value};
  back = net;
  EXPECT_EQ(net_readhandle(env, &badport, &back), 1003);
  EXPECT_EQ(back, nullptr);
  int status = -1;
  ZLVENVptr other = ZLVopenZELVO(&status);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(net_writehandle(&port, net), 0);
  EXPECT_EQ(net_readhandle(other, &port, &back), 1003);
  ZLVcloseZELVO(&other);

  NetValuePort none{nullptr, nullptr};
  EXPECT_EQ(net_readhandle(env, &none, &back), 1004);
  EXPECT_EQ(net_writehandle(&none, net), 1004);
}

// Capacities: a copy grows each array to the request plus 100; later adds
// ask for the old capacity plus the count and get the larger of 100 more
// and a fifth more; a set growth parameter gives exactly that much room.
// Arc ends follow the node array when it moves.
TEST_F(NetTest, CapacitiesGrowByTheRule) {
  const double supply[3] = {1, 0, -1};
  const int t[2] = {0, 1}, h[2] = {1, 2};
  ASSERT_EQ(ZLVNETcopynet(env, net, 1, 3, supply, nullptr, 2, t, h, nullptr, nullptr, nullptr,
                          nullptr),
            0);
  EXPECT_EQ(net_nodecapacity(net), 1 + 3 + 100);
  EXPECT_EQ(net_arccapacity(net), 1 + 2 + 100);
  int g = 0;
  ASSERT_EQ(ZLVgetintparam(env, 1046, &g), 0);
  EXPECT_EQ(g, -1);

  ASSERT_EQ(ZLVNETaddnodes(env, net, 102, nullptr, nullptr), 0);
  // 104 + 102 requested: max(206 + 100, 1.2 * 206) = 306.
  EXPECT_EQ(net_nodecapacity(net), 306);
  ASSERT_EQ(ZLVNETaddnodes(env, net, 1000, nullptr, nullptr), 0);
  // 306 + 1000 requested: 1.2 * 1306 = 1567 beats 1406.
  EXPECT_EQ(net_nodecapacity(net), 1567);
  ASSERT_EQ(ZLVsetintparam(env, 1046, 7), 0);
  ASSERT_EQ(ZLVNETaddnodes(env, net, 500, nullptr, nullptr), 0);
  EXPECT_EQ(net_nodecapacity(net), 1567 + 500 + 7);
  int tt[2], hh[2];
  ASSERT_EQ(ZLVNETgetarcnodes(env, net, tt, hh, 0, 1), 0);
  EXPECT_EQ(std::vector<int>({tt[0], hh[0], tt[1], hh[1]}), (std::vector<int>{0, 1, 1, 2}));
}
