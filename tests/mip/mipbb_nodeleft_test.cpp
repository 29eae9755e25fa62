// The '*' lines the search prints: the node-left column of integral nodes
// with an empty store and of solutions a callback posts at the root, and
// the best-integer column of a posted solution.
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "miptest.h"
#include "team_oom.h"
#include "support/support.h"

namespace {

// The node lines of a log (a node number, after an optional '*', in the
// first columns) with their node-left figure.
struct NodeLine {
  std::string text;
  bool star = false;
  long long left = 0;
};

std::vector<NodeLine> node_lines(const std::string &log) {
  std::vector<NodeLine> out;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    const size_t d = line.find_first_not_of(" *");
    if (line.size() <= 13 || d == std::string::npos || d >= 7 || !std::isdigit(static_cast<unsigned char>(line[d])))
      continue;
    NodeLine n;
    n.text = line;
    n.star = line[0] == '*';
    std::istringstream f(line.substr(d));
    std::string node;
    f >> node >> n.left;
    if (!f) continue;
    out.push_back(n);
  }
  return out;
}

class NodeLeftTest : public MipTest {};

// flugpl at one thread ends on integral nodes found when the store has run
// empty: their '*' lines count the nodes left like the plain lines do.
TEST_F(NodeLeftTest, IntegralNodeLinesNeverShowNegativeLeft) {
  ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path("miplib3/flugpl.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_MIPINTERVAL, 1), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  int integral_stars = 0;
  for (const NodeLine &n : node_lines(results)) {
    EXPECT_GE(n.left, 0) << n.text;
    if (n.star && n.text.find("integral") != std::string::npos) ++integral_stars;
  }
  EXPECT_GT(integral_stars, 0) << results;
}

struct Poster {
  int n = 0;
  std::vector<double> x;
  double objective = 0;
  int posts = 0;
  int status = 0;
};

// Posts its point at the first relaxation, the root's.
int post_at_root(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *h) {
  auto *p = static_cast<Poster *>(h);
  if (id != 64 || p->posts > 0) return 0;
  ++p->posts;
  std::vector<int> ind(size_t(p->n));
  for (int j = 0; j < p->n; ++j) ind[size_t(j)] = j;
  p->status = ZLVcallbackpostheursoln(ctx, p->n, ind.data(), p->x.data(), p->objective, 0);
  return 0;
}

// A solution a callback posts at the root gets a '*' line at node 0 that
// counts the open nodes, never a negative figure: completed in the root's
// next cut round while the root is held, or at the first node from the
// store when the root ends after one round.
TEST_F(NodeLeftTest, SolutionPostedAtTheRootNeverShowsNegativeLeft) {
  for (const bool cut_rounds : {true, false}) {
    SCOPED_TRACE(cut_rounds ? "completed in the root's next round" : "completed at the first node");
    ASSERT_EQ(ZLVfreeprob(handle, &lp), 0);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "mip");
    ASSERT_EQ(status, 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
    Poster p;
    if (cut_rounds) {
      // Two knapsack rows over 30 binaries: the root's cover cuts take
      // several rounds; the empty knapsack is posted.
      team_oom::knapsack(handle, lp);
      p.n = 30;
      p.x.assign(30, 0.0);
    } else {
      // The four-binary knapsack without cuts: one root round; x1 = x3 = 1
      // is posted.
      four_binary_knapsack(handle, lp);
      p.n = 4;
      p.x = {1, 0, 1, 0};
      p.objective = 17;
    }
    for (int cuts : {ZLV_PARAM_FRACCUTS, ZLV_PARAM_LANDPCUTS, ZLV_PARAM_MIRCUTS, ZLV_PARAM_FLOWCOVERS,
                     ZLV_PARAM_ZEROHALFCUTS, ZLV_PARAM_COVERS})
      ASSERT_EQ(ZLVsetintparam(handle, cuts, cut_rounds ? 0 : -1), 0);
    ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 64, post_at_root, &p), 0);
    results.clear();
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    ASSERT_EQ(p.status, 0);
    int root_stars = 0;
    for (const NodeLine &n : node_lines(results)) {
      EXPECT_GE(n.left, 0) << n.text;
      if (n.star && n.text.compare(0, 7, "*     0") == 0) ++root_stars;
    }
    EXPECT_GT(root_stars, 0) << results;
  }
}

// A posted solution's '*' line shows the solution as the best integer
// (its objective column is blank: the completion has no node objective),
// for either objective sense; never the 1e75 that stands for none.
TEST_F(NodeLeftTest, PostedSolutionLineShowsItsValueAsBestInteger) {
  for (const int sense : {-1, 1}) {
    SCOPED_TRACE(sense < 0 ? "maximisation" : "minimisation");
    ASSERT_EQ(ZLVfreeprob(handle, &lp), 0);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "mip");
    ASSERT_EQ(status, 0);
    four_binary_knapsack(handle, lp);
    if (sense > 0) {
      // The same knapsack as a minimisation of the negated profits.
      const std::vector<int> ind = {0, 1, 2, 3};
      const std::vector<double> neg = {-10, -13, -7, -8};
      ASSERT_EQ(ZLVchgobj(handle, lp, 4, ind.data(), neg.data()), 0);
      ASSERT_EQ(ZLVchgobjsen(handle, lp, 1), 0);
    }
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
    for (int cuts : {ZLV_PARAM_FRACCUTS, ZLV_PARAM_LANDPCUTS, ZLV_PARAM_MIRCUTS, ZLV_PARAM_FLOWCOVERS,
                     ZLV_PARAM_ZEROHALFCUTS, ZLV_PARAM_COVERS})
      ASSERT_EQ(ZLVsetintparam(handle, cuts, -1), 0);
    Poster p;
    p.n = 4;
    p.x = {1, 0, 1, 0};
    p.objective = -17.0 * sense;
    ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 64, post_at_root, &p), 0);
    results.clear();
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    ASSERT_EQ(p.status, 0);
    EXPECT_EQ(results.find("e+75"), std::string::npos) << results;
    int posted = 0;
    for (const NodeLine &n : node_lines(results)) {
      // Mark, node, '+' mark, left, the blank objective column, then the
      // best integer in 13 characters.
      if (!n.star || n.text.size() < 47 || n.text[7] != '+' || n.text.find("integral") != std::string::npos) continue;
      if (n.text.substr(34, 13) == (sense < 0 ? "      17.0000" : "     -17.0000")) ++posted;
    }
    EXPECT_EQ(posted, 1) << results;
  }
}

}  // namespace
