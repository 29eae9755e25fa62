// Adjacency graph of two-term rows: which rows become edges, the row
// order, binary flags, copies, compaction and the topological order with
// cycle detection; the graph records of a prepared search state.
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/zlvgraph.h"
#include "zelvo/model/load.h"

namespace {

using GraphTest = MipTest;

// One test row in sparse form: ind and val run in parallel, so they must have equal length. Both
// may be empty, which gives a row without terms.
struct Row {
  std::vector<int32_t> ind;
  std::vector<double> val;
  char sense;
  double rhs;
};

// What one graph build returns. The counts and flags start at -1, which no successful build is
// expected to leave, so an output that was not written shows up in the checks. Nothing here frees
// the graph: each test passes it to zlvgraph_free.
struct Built {
  AdjacencyGraph *g = nullptr;
  int32_t nedges = -1, rejected = -1, flags = -1;
  std::vector<int32_t> order;
};

// Flattens the rows into the row-wise arrays zlvgraph_build reads and expects status 0 even when
// rows are rejected. The range of row i is half open: rows of 2, 2, 2 and 0 terms give beg 0, 2,
// 4, 6 and end 2, 4, 6, 6, so an empty row has beg equal to end.
Built build(ZLVENV *env, const std::vector<Row> &rows, const char *types, int32_t n) {
  std::vector<int64_t> beg, end;
  std::vector<int32_t> ind;
  std::vector<double> val, rhs;
  std::string sense;
  for (const Row &r : rows) {
    beg.push_back(int64_t(ind.size()));
    ind.insert(ind.end(), r.ind.begin(), r.ind.end());
    val.insert(val.end(), r.val.begin(), r.val.end());
    end.push_back(int64_t(ind.size()));
    sense += r.sense;
    rhs.push_back(r.rhs);
  }
  Built b;
  // The -9 is no row index, so a slot the build leaves alone cannot pass for a row. The extra
  // entry keeps the array non-empty even without rows.
  b.order.assign(rows.size() + 1, -9);
  EXPECT_EQ(zlvgraph_build(env, int32_t(rows.size()), beg.data(), end.data(), ind.data(), val.data(), nullptr,
                           sense.data(), rhs.data(), types, n, nullptr, nullptr, b.order.data(), &b.nedges,
                           &b.rejected, &b.flags, &b.g),
            0);
  return b;
}

// An edge from 3 to 7 stands for x3 <= x7. With binaries x3 - 2 x7 <= 0 still implies it, since x3
// = 1 needs x7 >= 0.5 and so x7 = 1; with general integers x3 = 2, x7 = 1 meets the row and breaks
// the implication. The right-hand side is compared without a tolerance, so even 1e-12 is rejected.
TEST_F(GraphTest, WhichRowsBecomeEdges) {
  struct Case {
    const char *what;
    Row row;
    const char *types;
    int32_t edges;
  };
  const Case cases[] = {
      {"x3 - x7 <= 0", {{3, 7}, {1, -1}, 'L', 0}, "CCCICCCI", 1},
      {"-x3 + x7 >= 0", {{3, 7}, {-1, 1}, 'G', 0}, "CCCICCCI", 1},
      {"2 x3 - x7, general", {{3, 7}, {2, -1}, 'L', 0}, "CCCICCCI", 0},
      {"2 x3 - x7, binary", {{3, 7}, {2, -1}, 'L', 0}, "CCCBCCCB", 0},
      {"x3 - 2 x7, binary", {{3, 7}, {1, -2}, 'L', 0}, "CCCBCCCB", 1},
      {"x3 - 2 x7, general", {{3, 7}, {1, -2}, 'L', 0}, "CCCICCCI", 0},
      {"rhs 1e-12", {{3, 7}, {1, -1}, 'L', 1e-12}, "CCCICCCI", 0},
      {"equality", {{3, 7}, {1, -1}, 'E', 0}, "CCCICCCI", 0},
      {"three terms", {{1, 3, 7}, {1, 1, -1}, 'L', 0}, "CCCICCCI", 0},
      {"column out of range", {{3, 9}, {1, -1}, 'L', 0}, "CCCICCCI", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Built b = build(env, {c.row}, c.types, 8);
    ASSERT_NE(b.g, nullptr);
    EXPECT_EQ(b.nedges, c.edges);
    // Each case has a single row, which is either an edge or counted as rejected; a column index
    // of 9 among 8 columns is also just a rejection, not an error.
    EXPECT_EQ(b.rejected, 1 - c.edges);
    if (c.edges == 1) {
      EXPECT_EQ(b.g->edges[0].u, 3);
      EXPECT_EQ(b.g->edges[0].v, 7);
      // The heads hold edge indices, not node numbers: the only edge is edge 0, and it heads both
      // the outgoing list of 3 and the incoming list of 7.
      EXPECT_EQ(b.g->out_head[3], 0);
      EXPECT_EQ(b.g->in_head[7], 0);
    }
    zlvgraph_free(env, &b.g);
  }
}

TEST_F(GraphTest, OrderFlagsCopyCompactAndCycles) {
  // Rows: 0 -> 1 (binaries), a rejected row, 1 -> 2 (general), an empty row.
  Built b = build(env,
                  {{{0, 1}, {1, -1}, 'L', 0}, {{0, 2}, {1, 1}, 'L', 0}, {{1, 2}, {1, -1}, 'L', 0}, {{}, {}, 'L', 0}},
                  "BBIC", 4);
  ASSERT_EQ(b.nedges, 2);
  EXPECT_EQ(b.rejected, 1);  // the empty row is skipped, not rejected
  EXPECT_EQ(b.order[0], 0);
  EXPECT_EQ(b.order[1], 2);
  EXPECT_EQ(b.order[3], 1);  // rejected rows from the back
  EXPECT_EQ(b.flags, 1);     // every source binary, not every target
  int s = -1;
  AdjacencyGraph *c = zlvgraph_copy(env, b.g, &s);
  ASSERT_EQ(s, 0);
  EXPECT_EQ(c->nedges, 2);
  EXPECT_EQ(c->out_head[1], b.g->out_head[1]);
  EXPECT_EQ(c->edges[1].v, 2);
  std::vector<int32_t> order(4, -1);
  int32_t iso = -1, cyc = -1;
  ASSERT_EQ(zlvgraph_toposort(env, c, order.data(), &iso, &cyc, nullptr, nullptr), 0);
  EXPECT_EQ(cyc, 0);
  EXPECT_EQ(iso, 1);
  // The isolated node 3 comes first and is what iso counts; the chain 0, 1, 2 follows in edge
  // direction.
  EXPECT_EQ(order, (std::vector<int32_t>{3, 0, 1, 2}));
  // Dropping the first edge leaves 1 -> 2 only.
  std::vector<int32_t> keep = {-1, 5};
  // A negative entry drops its edge, any other keeps it. Old edge 1 becomes edge 0, and its entry
  // 5 moves along to keep[0], so data stored per edge can follow the renumbering. The heads are
  // renumbered too, hence in_head[2] is 0 below.
  ASSERT_EQ(zlvgraph_compact(env, c, keep.data()), 0);
  EXPECT_EQ(c->nedges, 1);
  EXPECT_EQ(keep[0], 5);
  EXPECT_EQ(c->out_head[0], -1);
  EXPECT_EQ(c->in_head[2], 0);
  zlvgraph_free(env, &c);
  EXPECT_EQ(zlvgraph_copy(env, nullptr, &s), nullptr);
  EXPECT_EQ(s, 0);
  zlvgraph_free(env, &b.g);

  // 0 -> 1 and 1 -> 0: a cycle, both nodes left out of the order.
  Built cy = build(env, {{{0, 1}, {1, -1}, 'L', 0}, {{1, 0}, {1, -1}, 'L', 0}}, "II", 2);
  std::vector<int32_t> o2(2, -1);
  ASSERT_EQ(zlvgraph_toposort(env, cy.g, o2.data(), &iso, &cyc, nullptr, nullptr), 0);
  EXPECT_EQ(cyc, 1);
  EXPECT_EQ(iso, 0);
  EXPECT_EQ(o2, (std::vector<int32_t>{-1, -1}));
  // Node 0 has just one outgoing edge, so taking it out of the list leaves the head at -1, the
  // mark of an empty list.
  zlvgraph_unlink_out(cy.g, -1, cy.g->out_head[0]);
  EXPECT_EQ(cy.g->out_head[0], -1);
  zlvgraph_free(env, &cy.g);
}

}  // namespace

namespace {

// Runs the search preparation up to the graph on a real problem and reads the resulting records
// from the slots of the search state. The state belongs to the problem, so st has to be fetched
// again whenever lp is replaced; prepare does that.
class GraphRecordsTest : public MipTest {
 protected:
  MipSearchState *st = nullptr;
  // load's row over every column is never two-term; rows holds the others.
  void prepare(const std::vector<Row> &rows, const std::string &types) {
    load(int(types.size()), types);
    for (const Row &r : rows) {
      const int beg = 0;
      ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, int(r.ind.size()), &r.rhs, &r.sense, &beg, r.ind.data(),
                           r.val.data(), nullptr, nullptr),
                0);
    }
    // The order matters: the reset comes before the setup, the setup provides the search state
    // that st picks up, and the graph is built on the prepared state.
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    st = lp->mipdata->search;
    ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
    ASSERT_EQ(mipsoln_buildgraph(env, lp, st), 0);
  }
  // The accessors look the slot up at each call, so they give the current record after a rebuild.
  // The casts are unchecked: slot and record type must match.
  const AdjacencyGraph *graph() const { return static_cast<const AdjacencyGraph *>(st->slots[MIPSLOT_GRAPH].data); }
  MipGraphEndpoints *ends() const { return static_cast<MipGraphEndpoints *>(st->slots[MIPSLOT_GRAPH_ENDPOINTS].data); }
  const MipGraphOrder *order() const { return static_cast<const MipGraphOrder *>(st->slots[MIPSLOT_GRAPH_ORDER].data); }
  const MipGraphLevels *levels() const {
    return static_cast<const MipGraphLevels *>(st->slots[MIPSLOT_GRAPH_LEVELS].data);
  }
};

TEST_F(GraphRecordsTest, ChainWithIsolatedNodes) {
  // x0 <= x1 <= x2, a three-term row; x3 and x4 touch no edge.
  prepare({{{0, 1}, {1, -1}, 'L', 0}, {{1, 2}, {1, -1}, 'L', 0}, {{0, 1, 2}, {1, 1, 1}, 'L', 5}}, "BBBBB");
  ASSERT_NE(graph(), nullptr);
  EXPECT_EQ(graph()->nedges, 2);
  MipGraphEndpoints *e = ends();
  EXPECT_EQ(e->a, 2);
  EXPECT_EQ(e->b, 2);
  EXPECT_EQ(e->c, 3);
  // Row 0 is the one from load, so the added rows are 1 to 3. Rejected rows fill from the back:
  // row 0 takes slot 3, then the three-term row 3 takes slot 2.
  const int32_t *r = mipgraph_endpoint_rows(e);
  // Edge rows in order, then the rejected rows as the build left them.
  EXPECT_EQ(std::vector<int32_t>(r, r + 4), (std::vector<int32_t>{1, 2, 3, 0}));
  ASSERT_NE(order()->order, nullptr);
  EXPECT_EQ(order()->flag, 0);
  // One entry per node, the isolated x3 and x4 first; the count is theirs.
  EXPECT_EQ(order()->count, 2);
  EXPECT_EQ(std::vector<int32_t>(order()->order, order()->order + 5), (std::vector<int32_t>{3, 4, 0, 1, 2}));
  const MipGraphLevels *l = levels();
  ASSERT_NE(l->level, nullptr);
  EXPECT_EQ(l->max_level, 2);
  EXPECT_EQ(std::vector<int32_t>(l->level, l->level + 5), (std::vector<int32_t>{0, 1, 2, -1, -1}));
  // starts[k] is the position in sorted where level k begins, with one closing entry. The two
  // isolated nodes, at level -1, take positions 0 and 1, so level 0 starts at 2 and the end is 5.
  EXPECT_EQ(std::vector<int32_t>(l->starts, l->starts + 4), (std::vector<int32_t>{2, 3, 4, 5}));
  for (int p = 1; p < 5; ++p) EXPECT_LE(l->level[l->sorted[p - 1]], l->level[l->sorted[p]]);
}

// A cycle leaves no order and no levels but sets the flag; a graph without edges has no order
// either, with the flag at 0. The flag is what tells the two apart.
TEST_F(GraphRecordsTest, CycleAndNoEdges) {
  prepare({{{0, 1}, {1, -1}, 'L', 0}, {{1, 0}, {1, -1}, 'L', 0}}, "BB");
  EXPECT_EQ(order()->flag, 1);
  EXPECT_EQ(order()->order, nullptr);
  EXPECT_EQ(levels()->level, nullptr);
  EXPECT_EQ(levels()->max_level, -1);
  // Rebuilding replaces the group.
  ASSERT_EQ(mipsoln_buildgraph(env, lp, st), 0);
  // Still 2 edges: a rebuild that added to the old graph would give 4.
  EXPECT_EQ(graph()->nedges, 2);

  ZLVfreeprob(handle, &lp);
  int s = 0;
  lp = ZLVcreateprob(handle, &s, "none");
  prepare({}, "II");
  ASSERT_NE(graph(), nullptr);
  // The model has two columns, but without any edge the graph record is present and has no nodes.
  EXPECT_EQ(graph()->nnodes, 0);
  EXPECT_EQ(ends()->a + ends()->b + ends()->c, 0);
  EXPECT_EQ(order()->order, nullptr);
  EXPECT_EQ(order()->flag, 0);
  EXPECT_EQ(levels()->max_level, -1);
}

}  // namespace
