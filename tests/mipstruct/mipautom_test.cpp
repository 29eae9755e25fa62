// Symmetry detection: graph colours, group orders of generated symmetric
// models, independent checks of every generator against the graph and the
// model, the generator store and the symmetric fixing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "bruteforce.h"
#include "structenv.h"
#include "support/failalloc.h"
#include "zelvo/env/limits.h"
#include "zelvo/mip/mipbbvar.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipdbagg.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipautom.h"
#include "zelvo/mipstruct/mipsymm.h"
#include "zelvo/mipstruct/predbagg.h"
#include "zelvo/model/load.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// A model in column form built row by row.
struct Model {
  int32_t n = 0;
  std::vector<double> obj, lb, ub;
  std::string ctype;
  std::vector<std::vector<std::pair<int32_t, double>>> rows;
  std::vector<double> rhs;
  std::string sense;
  // column-wise arrays
  std::vector<int64_t> beg, end;
  std::vector<int32_t> ind, cnt;
  std::vector<double> val;
  int32_t col(double c, char t, double l = 0, double u = 1) {
    obj.push_back(c);
    lb.push_back(l);
    ub.push_back(u);
    ctype.push_back(t);
    return n++;
  }
  void row(char s, double r, std::vector<std::pair<int32_t, double>> e) {
    rows.push_back(std::move(e));
    rhs.push_back(r);
    sense.push_back(s);
  }
  SymmGraphInput input() {
    beg.assign(size_t(n), 0);
    end.assign(size_t(n), 0);
    cnt.assign(size_t(n), 0);
    for (auto &r : rows)
      for (auto &e : r) ++cnt[size_t(e.first)];
    int64_t s = 0;
    for (int32_t j = 0; j < n; ++j) {
      beg[size_t(j)] = end[size_t(j)] = s;
      s += cnt[size_t(j)];
    }
    ind.assign(size_t(s), 0);
    val.assign(size_t(s), 0);
    for (size_t i = 0; i < rows.size(); ++i)
      for (auto &e : rows[i]) {
        const int64_t k = end[size_t(e.first)]++;
        ind[size_t(k)] = int32_t(i);
        val[size_t(k)] = e.second;
      }
    SymmGraphInput in{};
    in.ncols = n;
    in.nrows = int32_t(rows.size());
    in.matbeg = beg.data();
    in.matend = end.data();
    in.matind = ind.data();
    in.matval = val.data();
    in.matcnt = cnt.data();
    in.types = ctype.c_str();
    in.obj = obj.data();
    in.lb = lb.data();
    in.ub = ub.data();
    in.rhs = rhs.data();
    in.sense = sense.c_str();
    return in;
  }
  bruteforce::Mip mip() const {
    bruteforce::Mip m;
    m.obj = obj;
    m.lb = lb;
    m.ub = ub;
    m.ctype = ctype;
    for (size_t i = 0; i < rows.size(); ++i) {
      bruteforce::Row r{sense[i], rhs[i], 0.0, {}, {}};
      for (auto &e : rows[i]) {
        r.cols.push_back(e.first);
        r.vals.push_back(e.second);
      }
      m.rows.push_back(r);
    }
    return m;
  }
};

// Bin packing with k identical bins and items of distinct weights.
Model binpacking(int k, int items) {
  Model m;
  std::vector<int32_t> y(static_cast<size_t>(k));
  std::vector<std::vector<int32_t>> x(static_cast<size_t>(items), std::vector<int32_t>(size_t(k)));
  for (int b = 0; b < k; ++b) {
    y[size_t(b)] = m.col(1, 'B');
    for (int i = 0; i < items; ++i) x[size_t(i)][size_t(b)] = m.col(0, 'B');
  }
  for (int i = 0; i < items; ++i) {
    std::vector<std::pair<int32_t, double>> r;
    for (int b = 0; b < k; ++b) r.emplace_back(x[size_t(i)][size_t(b)], 1.0);
    m.row('E', 1, r);
  }
  for (int b = 0; b < k; ++b) {
    std::vector<std::pair<int32_t, double>> r;
    for (int i = 0; i < items; ++i) r.emplace_back(x[size_t(i)][size_t(b)], 3.0 + i);
    r.emplace_back(y[size_t(b)], -10.0);
    m.row('L', 0, r);
  }
  return m;
}

// Colouring of the cycle with v vertices and k colours.
Model cycle_colouring(int v, int k) {
  Model m;
  std::vector<int32_t> w(static_cast<size_t>(k));
  std::vector<std::vector<int32_t>> x(static_cast<size_t>(v), std::vector<int32_t>(size_t(k)));
  for (int c = 0; c < k; ++c) w[size_t(c)] = m.col(1, 'B');
  for (int a = 0; a < v; ++a)
    for (int c = 0; c < k; ++c) x[size_t(a)][size_t(c)] = m.col(0, 'B');
  for (int a = 0; a < v; ++a) {
    std::vector<std::pair<int32_t, double>> r;
    for (int c = 0; c < k; ++c) r.emplace_back(x[size_t(a)][size_t(c)], 1.0);
    m.row('E', 1, r);
  }
  for (int a = 0; a < v; ++a)
    for (int c = 0; c < k; ++c)
      m.row('L', 0, {{x[size_t(a)][size_t(c)], 1.0}, {x[size_t((a + 1) % v)][size_t(c)], 1.0}, {w[size_t(c)], -1.0}});
  return m;
}

// Applies a column permutation given in cycle notation to the model and
// compares: columns keep objective, bounds and types; the rows map onto
// the rows as a multiset.
bool maps_model(const Model &m, const int64_t *cyc, int64_t len) {
  std::vector<int32_t> p(size_t(m.n));
  for (int32_t j = 0; j < m.n; ++j) p[size_t(j)] = j;
  for (int64_t k = 0; k < len;) {
    int64_t e = k + 1;
    while (cyc[e] != cyc[k]) {
      p[size_t(cyc[e - 1])] = int32_t(cyc[e]);
      ++e;
    }
    p[size_t(cyc[e - 1])] = int32_t(cyc[k]);
    k = e + 1;
  }
  for (int32_t j = 0; j < m.n; ++j) {
    const int32_t q = p[size_t(j)];
    if (m.obj[size_t(j)] != m.obj[size_t(q)] || m.lb[size_t(j)] != m.lb[size_t(q)] ||
        m.ub[size_t(j)] != m.ub[size_t(q)] || m.ctype[size_t(j)] != m.ctype[size_t(q)])
      return false;
  }
  using Key = std::pair<std::pair<char, double>, std::vector<std::pair<int32_t, double>>>;
  std::map<Key, int> a, b;
  for (size_t i = 0; i < m.rows.size(); ++i) {
    auto r = m.rows[i], s = m.rows[i];
    std::sort(r.begin(), r.end());
    for (auto &e : s) e.first = p[size_t(e.first)];
    std::sort(s.begin(), s.end());
    ++a[{{m.sense[i], m.rhs[i]}, r}];
    ++b[{{m.sense[i], m.rhs[i]}, s}];
  }
  return a == b;
}

class Automorphisms : public StructEnv {
 protected:
  // Detects on the model: group order (log10), the column generators and
  // the full permutations; every full permutation is checked against the
  // graph and every column generator against the model.
  double detect(Model &m, int *ngen = nullptr) {
    SymmGraphInput in = m.input();
    int st = 0;
    char *types = mipautom_mark_column_types(env, m.n, m.ctype.c_str(), nullptr, nullptr, &st);
    SymmetryGraph *g = nullptr;
    EXPECT_EQ(mipautom_build_graph(env, &in, 1.0, &g), 0);
    EXPECT_NE(g, nullptr);
    GeneratorList *cols = mipautom_new_generator_list(env, &st);
    GeneratorList *full = mipautom_new_generator_list(env, &st);
    double lg = 0;
    EXPECT_EQ(mipautom_search_graph(env, g, in.nrows, types, 1, 0, cols, full, 0, &lg), 0);
    for (int32_t k = 0; k < full->count; ++k) {
      int64_t len = full->lengths[k];
      EXPECT_EQ(mipautom_verify_full(env, g, &len, full->gens[k]), 0);
      EXPECT_EQ(len, full->lengths[k]) << "permutation " << k << " is no automorphism of the graph";
    }
    for (int32_t k = 0; k < cols->count; ++k)
      EXPECT_TRUE(maps_model(m, cols->gens[k], cols->lengths[k])) << "generator " << k;
    if (ngen != nullptr) *ngen = cols->count;
    mipautom_free_symmetry(env, &cols);
    mipautom_free_symmetry(env, &full);
    mipautom_graph_free(env, &g);
    zlvsys_free(env->allocator, &types);
    return lg;
  }
};

TEST_F(Automorphisms, BinPackingWithIdenticalBinsHasTheFullGroupOfTheBins) {
  for (int k = 3; k <= 6; ++k) {
    Model m = binpacking(k, 4);
    int ngen = 0;
    const double lg = detect(m, &ngen);
    EXPECT_NEAR(std::pow(10.0, lg), std::tgamma(k + 1.0), 1e-6) << k << " bins";
    EXPECT_LE(ngen, k - 1);
  }
}

TEST_F(Automorphisms, CycleColouringHasColourAndDihedralSymmetry) {
  const std::vector<std::pair<int, int>> cases = {{5, 3}, {6, 3}, {4, 4}, {7, 2}};
  for (auto [v, k] : cases) {
    Model m = cycle_colouring(v, k);
    EXPECT_NEAR(std::pow(10.0, detect(m)), std::tgamma(k + 1.0) * 2 * v, 1e-6) << v << " vertices, " << k;
  }
}

TEST_F(Automorphisms, TwoInterchangeableColumnsGiveOneTransposition) {
  Model m;
  m.col(1, 'I', 0, 3);
  m.col(1, 'I', 0, 3);
  m.col(2, 'C', 0, 5);
  m.row('L', 4, {{0, 1}, {1, 1}, {2, 1}});
  m.row('G', 1, {{0, 2}, {1, 2}});
  int ngen = 0;
  EXPECT_NEAR(detect(m, &ngen), std::log10(2.0), 1e-12);
  EXPECT_EQ(ngen, 1);
}

TEST_F(Automorphisms, OnlyContinuousSymmetryGivesNoGenerator) {
  Model m;
  m.col(1, 'B');
  m.col(1, 'C', 0, 2);
  m.col(1, 'C', 0, 2);
  m.row('L', 4, {{0, 3}, {1, 1}, {2, 1}});
  m.row('G', 1, {{0, 1}, {1, 2}, {2, 2}});
  int ngen = 0;
  EXPECT_EQ(detect(m, &ngen), 0.0);
  EXPECT_EQ(ngen, 0);
}

TEST_F(Automorphisms, SpecialOrderedSetsKeepTheirOrderOrNot) {
  // Two sets of three continuous columns over one row: members of a set of
  // type 1 are interchangeable, those of type 2 keep their places.
  for (char type : {'1', '2'}) {
    Model m;
    for (int k = 0; k < 6; ++k) m.col(1, 'C', 0, 1);
    m.row('L', 2, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}});
    m.row('G', 1, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}});
    SymmGraphInput in = m.input();
    char types[2] = {type, type};
    int64_t begins[3] = {0, 3, 6};
    int32_t members[6] = {0, 1, 2, 3, 4, 5};
    double weights[6] = {1, 2, 3, 1, 2, 3};
    SosData sos{2, types, begins, members, weights, nullptr};
    in.sos = &sos;
    GeneratorList *list = mipautom_new_generator_list(env, nullptr);
    double lg = 0;
    ASSERT_EQ(mipautom_detect_data(env, &in, 0, list, &lg), 0);
    EXPECT_NEAR(std::pow(10.0, lg), type == '1' ? 72.0 : 2.0, 1e-6) << type;
    for (int32_t k = 0; k < list->count; ++k) EXPECT_TRUE(maps_model(m, list->gens[k], list->lengths[k]));
    mipautom_free_symmetry(env, &list);
  }
}

TEST_F(Automorphisms, ColumnColoursFollowTheTolerance) {
  struct Case {
    double delta;
    char t0, t1;
    bool same;
  };
  const std::vector<Case> cases = {{5e-11, 'I', 'I', true}, {2e-10, 'I', 'I', false}, {0, 'B', 'I', true}};
  for (const Case &c : cases) {
    Model m;
    m.col(1, c.t0, 0, 1);
    m.col(1 + c.delta, c.t1, 0, 1);
    m.col(3, 'C', 0, 4);
    m.col(3, 'C', 0, 4);
    m.row('L', 1, {{0, 1}, {1, 1}, {2, 1}, {3, 1}});
    m.row('G', 0, {{0, 1}, {1, 1}});
    SymmGraphInput in = m.input();
    SymmetryGraph *g = nullptr;
    ASSERT_EQ(mipautom_build_graph(env, &in, 1.0, &g), 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->colour[0] == g->colour[1], c.same) << c.delta;
    mipautom_graph_free(env, &g);
  }
}

TEST_F(Automorphisms, RowSignsAndRangesDecideRowColours) {
  Model m;
  m.col(0, 'B');
  m.col(0, 'B');
  m.row('L', 1, {{0, 1}, {1, 1}});
  m.row('G', -1, {{0, -1}, {1, -1}});
  m.row('L', 0, {{0, 1}, {1, -1}});
  m.row('G', 0, {{1, 1}, {0, -1}});
  m.row('R', 2, {{0, 1}});
  m.row('R', 2, {{1, 1}});
  SymmGraphInput in = m.input();
  SymmetryGraph *g = nullptr;
  ASSERT_EQ(mipautom_build_graph(env, &in, 1.0, &g), 0);
  ASSERT_NE(g, nullptr);
  const int64_t *row = g->colour + 2;
  EXPECT_EQ(row[0], row[1]);  // x + y <= 1 and -x - y >= -1
  EXPECT_NE(row[2], row[3]);  // right-hand side 0 keeps the sign
  EXPECT_NE(row[4], row[5]);  // ranged rows never share a colour
  mipautom_graph_free(env, &g);
}

TEST_F(Automorphisms, DistinguishableColumnsAndTinyModelsBuildNoGraph) {
  Model m;
  m.col(1, 'B');
  m.col(2, 'B');
  m.col(3, 'I', 0, 4);
  m.row('L', 1, {{0, 1}, {1, 1}, {2, 1}});
  m.row('G', 0, {{0, 1}, {1, 1}});
  SymmGraphInput in = m.input();
  SymmetryGraph *g = nullptr;
  EXPECT_EQ(mipautom_build_graph(env, &in, 1.0, &g), -1);
  EXPECT_EQ(g, nullptr);
  Model t;
  t.col(1, 'B');
  t.col(1, 'B');
  t.row('L', 1, {{0, 1}});
  t.row('L', 1, {{1, 1}});
  in = t.input();
  EXPECT_EQ(mipautom_build_graph(env, &in, 1.0, &g), 0);  // two nonzeros only
  EXPECT_EQ(g, nullptr);
}

// A hand-made graph of one colour: a triangle 0-1-2 and a square 3-4-5-6,
// every vertex of degree 2.
class Partitions : public StructEnv {
 protected:
  std::vector<int64_t> adj, start;
  std::vector<int64_t> colour;
  SymmetryGraph g{};
  SymmetrySearch *s = nullptr;
  void SetUp() override {
    StructEnv::SetUp();
    const std::vector<std::vector<int64_t>> nb = {{1, 2}, {0, 2}, {0, 1}, {4, 6}, {3, 5}, {4, 6}, {3, 5}};
    for (const auto &l : nb) {
      start.push_back(int64_t(adj.size()));
      adj.insert(adj.end(), l.begin(), l.end());
    }
    start.push_back(int64_t(adj.size()));
    colour.assign(nb.size(), 0);
    g.nvert = int64_t(nb.size());
    g.nedges = int64_t(adj.size()) / 2;
    g.adj = adj.data();
    g.adjstart = start.data();
    g.colour = colour.data();
    g.ncolours = 1;
    s = mipautom_search_new(env, &g, 0, nullptr, 1);
    ASSERT_NE(s, nullptr);
  }
  void TearDown() override {
    mipautom_search_free(env, &s);
    zlvsys_free(env->allocator, &g.checkperm);
    StructEnv::TearDown();
  }
  // Opens level L at the current partition.
  void enter(int64_t L) {
    if (s->levels[L] == nullptr)
      s->levels[L] = static_cast<SymmLevel *>(zlvsys_calloc(env->allocator, 1, sizeof(SymmLevel)));
    s->levels[L]->queue_pos = s->qhead;
    s->levels[L]->log_top = s->log_top;
    s->level = L;
  }
  DetClock *clock() { return detmt_env_clock(env); }
};

TEST_F(Partitions, RefinementSplitsUndoesAndLeavesSingletonsAlone) {
  ASSERT_EQ(mipautom_initial_partition(s, colour.data(), 100, clock()), 0);
  EXPECT_EQ(s->ncells, 1);
  EXPECT_LT(s->qitems[0], 0);  // the only splitter split nothing
  EXPECT_EQ(s->qnonsplit, 1);
  enter(0);
  EXPECT_EQ(mipautom_individualize(s, 0, 0, clock()), 0);
  // {0}, its neighbours {1, 2}, the square; the neighbours' cell is all
  // adjacent to 0 and is not split again.
  EXPECT_EQ(s->ncells, 3);
  EXPECT_EQ(s->log_top, 1);
  const int64_t top = s->log_top, queued = s->qcount;
  enter(1);
  EXPECT_EQ(mipautom_individualize(s, 0, 0, clock()), 0);  // a singleton already
  EXPECT_EQ(s->log_top, top);
  EXPECT_EQ(s->qcount, queued);
  s->level = 0;
  mipautom_undo_level(s, clock());
  EXPECT_EQ(s->ncells, 1);
  EXPECT_EQ(s->log_top, -1);
  mipautom_undo_level(s, clock());
  EXPECT_EQ(s->ncells, 1);

  // More colours than the limit: no refinement at all.
  std::vector<int64_t> three = {0, 0, 0, 1, 1, 2, 2};
  EXPECT_EQ(mipautom_initial_partition(s, three.data(), 2, clock()), -1);
}

// The colour cells lie in increasing colour order but are queued from the
// largest colour down; neither splits anything here.
TEST_F(Partitions, ColourCellsAreQueuedFromTheLargestColourDown) {
  const std::vector<int64_t> two = {0, 0, 0, 1, 1, 1, 1};
  ASSERT_EQ(mipautom_initial_partition(s, two.data(), 100, clock()), 0);
  EXPECT_EQ(s->ncells, 2);
  EXPECT_EQ(s->cellof[0]->size, 3);
  EXPECT_EQ(s->cellof[3]->size, 4);
  ASSERT_EQ(s->qcount, 2);
  EXPECT_EQ(s->qitems[0], ~int64_t(3));
  EXPECT_EQ(s->qitems[1], ~int64_t(0));
}

TEST_F(Partitions, CheckModeRejectsABranchThatCannotMatchTheFirstLeaf) {
  ASSERT_EQ(mipautom_initial_partition(s, colour.data(), 100, clock()), 0);
  // Individualises v at level 0, then at each further level the smallest
  // vertex of the first path's target cell (there: the cell of the
  // smallest vertex not yet alone): 1 on the first conflict.
  std::vector<int64_t> target;
  auto path = [&](int64_t v, int check) {
    enter(0);
    int r = mipautom_individualize(s, v, check, clock());
    for (int64_t L = 1; r == 0 && (check ? L <= int64_t(target.size()) : s->ncells < g.nvert); ++L) {
      if (!check) {
        int64_t u = 0;
        while (s->cellof[s->pos[u]]->size == 1) ++u;
        target.push_back(s->cellof[s->pos[u]]->start);
      }
      const SymmCell *c = s->cellof[target[size_t(L - 1)]];
      const int64_t u = *std::min_element(s->order + c->start, s->order + c->start + c->size);
      enter(L);
      r = mipautom_individualize(s, u, check, clock());
    }
    s->level = 0;
    return r;
  };
  ASSERT_EQ(path(0, 0), 0);
  std::copy(s->order, s->order + g.nvert, s->leaf_order);
  std::copy(s->pos, s->pos + g.nvert, s->leaf_pos);
  s->qreplay = s->qcount;
  // Most of this path's splitters split nothing, and a replay would skip
  // them; here every one is replayed.
  s->qnonsplit = 0;
  s->qmode = 1;
  s->gencount = 1;
  mipautom_undo_level(s, clock());
  // A vertex of the square cannot stand for one of the triangle; another
  // vertex of the triangle can.
  EXPECT_EQ(path(4, 1), 1);
  mipautom_undo_level(s, clock());
  EXPECT_EQ(path(2, 1), 0);
  EXPECT_EQ(s->ncells, g.nvert);
}

// ---- Store and record ------------------------------------------------------------

class SymmetryStore : public StructEnv {
 protected:
  ZLVLP *problem(const std::string &types) {
    int st = 0;
    ZLVLP *lp = ZLVcreateprob(handle, &st, "store");
    bruteforce::Mip m;
    for (char t : types) {
      m.obj.push_back(0);
      m.lb.push_back(0);
      m.ub.push_back(t == 'C' ? 2 : 1);
      m.ctype.push_back(t == 'C' ? 'I' : t);
    }
    bruteforce::Row r{'L', 10, 0, {}, {}};
    for (int j = 0; j < int(types.size()); ++j) {
      r.cols.push_back(j);
      r.vals.push_back(1);
    }
    m.rows.push_back(r);
    EXPECT_EQ(bruteforce::load(handle, lp, m), 0);
    EXPECT_EQ(ZLVcopyctype(handle, lp, types.c_str()), 0);
    return lp;
  }
  GeneratorList *gens(const std::vector<std::vector<int64_t>> &g) {
    int st = 0;
    GeneratorList *l = mipautom_new_generator_list(env, &st);
    EXPECT_EQ(mipautom_genlist_init(env, l, 8, 0, 16), 0);
    for (auto &e : g) EXPECT_EQ(mipautom_genlist_add(env, l, int64_t(e.size()), e.data()), 0);
    return l;
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    StructEnv::TearDown();
  }
  ZLVLP *lp = nullptr;
};

TEST_F(SymmetryStore, InvolutionsChainIntoBlocks) {
  lp = problem("BBBBBBBB");
  GeneratorList *l = gens({{1, 2, 1, 5, 6, 5}, {2, 3, 2, 6, 7, 6}});
  ASSERT_EQ(mipautom_store_generators(env, l, lp), 0);
  mipautom_free_symmetry(env, &l);
  const SymmetryRecord *r = mipsymm_record_of(lp);
  ASSERT_TRUE(mipsymm_has_generators(r));
  ASSERT_EQ(r->nstructs, 1);
  EXPECT_EQ(r->struct_nblocks[0], 3);
  EXPECT_EQ(r->struct_blocksize[0], 2);
  std::vector<int32_t> cols(r->cols, r->cols + 6);
  EXPECT_EQ(cols, (std::vector<int32_t>{1, 5, 2, 6, 3, 7}));
  EXPECT_EQ(r->overlap, 0);
  EXPECT_EQ(r->col_start[6] - r->col_start[5], 1);
  EXPECT_EQ(r->pos_block[r->col_start[6]], 1);
}

// Block positions follow the generator's transpositions, the one of the
// smallest column moved to the front.
TEST_F(SymmetryStore, BlockPositionsKeepTheGeneratorsPairOrder) {
  lp = problem("BBBBBBBB");
  GeneratorList *l = gens({{5, 6, 5, 1, 2, 1, 4, 3, 4}});
  ASSERT_EQ(mipautom_store_generators(env, l, lp), 0);
  mipautom_free_symmetry(env, &l);
  const SymmetryRecord *r = mipsymm_record_of(lp);
  ASSERT_TRUE(mipsymm_has_generators(r));
  ASSERT_EQ(r->nstructs, 1);
  EXPECT_EQ(r->struct_nblocks[0], 2);
  std::vector<int32_t> cols(r->cols, r->cols + 6);
  EXPECT_EQ(cols, (std::vector<int32_t>{1, 5, 3, 2, 6, 4}));
}

// Presolve-mode lists: generators that move only vertices past the columns
// are skipped, and more involutions than the n - 1 the store keeps are cut
// at that capacity.
TEST_F(SymmetryStore, GeneratorsPastTheColumnsAndMoreInvolutionsThanTheCapacity) {
  lp = problem("BBBB");
  GeneratorList *l = gens({{4, 5, 4}, {6, 7, 6}, {0, 1, 0}, {1, 2, 1}, {2, 3, 2}, {0, 2, 0}, {1, 3, 1}, {0, 3, 0}});
  ASSERT_EQ(mipautom_store_generators(env, l, lp), 0);
  mipautom_free_symmetry(env, &l);
  const SymmetryRecord *r = mipsymm_record_of(lp);
  ASSERT_TRUE(mipsymm_has_generators(r));
  for (int32_t s = 0; s < r->nstructs; ++s)
    for (int64_t k = r->struct_start[s]; k < r->struct_start[s + 1]; ++k) {
      EXPECT_GE(r->cols[k], 0);
      EXPECT_LT(r->cols[k], 4);
    }
  l = gens({{4, 5, 4}, {6, 7, 6}});
  ASSERT_EQ(mipautom_store_generators(env, l, lp), 0);
  mipautom_free_symmetry(env, &l);
  EXPECT_FALSE(mipsymm_has_generators(mipsymm_record_of(lp)));
}

TEST_F(SymmetryStore, ContinuousFirstBlocksAndNoInvolutionsLeaveNoRecord) {
  lp = problem("CCBBCCBB");
  GeneratorList *l = gens({{0, 4, 0, 1, 5, 1}});
  ASSERT_EQ(mipautom_store_generators(env, l, lp), 0);
  mipautom_free_symmetry(env, &l);
  EXPECT_FALSE(mipsymm_has_generators(mipsymm_record_of(lp)));
  l = gens({{0, 1, 2, 0}});  // a 3-cycle only
  ASSERT_EQ(mipautom_store_generators(env, l, lp), 0);
  mipautom_free_symmetry(env, &l);
  EXPECT_EQ(mipsymm_record_of(lp), nullptr);
  EXPECT_FALSE(mipsymm_mipdata_has_generators(lp->mipdata));
  EXPECT_FALSE(mipsymm_has_generators(nullptr));
}

TEST_F(SymmetryStore, ACycleWithATranspositionBecomesOneStructure) {
  // (0 1 2 3) and (0 1) generate all permutations of four columns.
  lp = problem("BBBBBBBB");
  GeneratorList *l = gens({{0, 1, 2, 3, 0}, {0, 1, 0}});
  ASSERT_EQ(mipautom_store_generators(env, l, lp), 0);
  mipautom_free_symmetry(env, &l);
  const SymmetryRecord *r = mipsymm_record_of(lp);
  ASSERT_TRUE(mipsymm_has_generators(r));
  EXPECT_EQ(r->maxblocks, 4);
}

TEST_F(SymmetryStore, RecordOrdersStructuresAndCopies) {
  lp = problem("BBBBBBBB");
  std::vector<int32_t> a{0, 1, 2, 3}, b{4, 5, 6}, c{0, 7};
  SymmChainItem ic{0, 2, 1, c.data(), nullptr}, ib{0, 3, 1, b.data(), &ic}, ia{0, 2, 2, a.data(), &ib};
  ASSERT_EQ(mipsymm_build_record(env, lp, &ia, 3, 9), 0);
  const SymmetryRecord *r = mipsymm_record_of(lp);
  ASSERT_EQ(r->nstructs, 3);
  EXPECT_EQ(r->struct_nblocks[0], 3);    // block size 1, more blocks first
  EXPECT_EQ(r->struct_blocksize[2], 2);  // larger blocks last
  EXPECT_EQ(r->overlap, 1);              // column 0 twice
  EXPECT_EQ(r->col_start[1] - r->col_start[0], 2);
  SymmetryRecord *copy = nullptr;
  ASSERT_EQ(mipsymm_copy_record(env, r, &copy), 0);
  EXPECT_EQ(std::vector<int32_t>(copy->cols, copy->cols + 9), std::vector<int32_t>(r->cols, r->cols + 9));
  mipsymm_free_record(env, &copy);
  EXPECT_EQ(copy, nullptr);
  ASSERT_EQ(mipsymm_build_record(env, lp, nullptr, 0, 0), 0);
  EXPECT_EQ(mipsymm_record_of(lp), nullptr);
}

// Every block the build takes, its temporaries included, comes from the
// environment's allocator: failing each in turn gives 1001, an empty slot
// and nothing left allocated.
TEST_F(SymmetryStore, RecordBuildFailsCleanlyAtEveryAllocation) {
  lp = problem("BBBBBBBB");
  std::vector<int32_t> a{0, 1, 2, 3}, b{4, 5, 6}, c{0, 7};
  SymmChainItem ic{0, 2, 1, c.data(), nullptr}, ib{0, 3, 1, b.data(), &ic}, ia{0, 2, 2, a.data(), &ib};
  ASSERT_EQ(mipsymm_build_record(env, lp, &ia, 3, 9), 0);  // the MIP data exists from here on
  MipData *md = lp->mipdata;
  ASSERT_NE(md, nullptr);
  ASSERT_EQ(mipsymm_install(env, md, nullptr), 0);
  Allocator *own = env->allocator;
  const int64_t runs = zelvo_test::failalloc_sweep([&](Allocator *fa) {
    env->allocator = fa;
    const int st = mipsymm_build_record(env, lp, &ia, 3, 9);
    if (st == 0) {
      EXPECT_EQ(mipsymm_record_of(lp)->nstructs, 3);
    } else {
      EXPECT_EQ(mipsymm_record_of(lp), nullptr);
    }
    mipsymm_install(env, md, nullptr);
    env->allocator = own;
    return st;
  });
  env->allocator = own;
  EXPECT_GE(runs, 11);  // the temporaries, the record and its nine arrays
}

TEST_F(SymmetryStore, OrbitsFollowAgreeingBlocks) {
  lp = problem("BBBBBBBB");
  std::vector<int32_t> a{0, 1, 2, 3, 4, 5};  // blocks {0,1} {2,3} {4,5}
  SymmChainItem ia{0, 3, 2, a.data(), nullptr};
  ASSERT_EQ(mipsymm_build_record(env, lp, &ia, 1, 6), 0);
  const SymmetryRecord *r = mipsymm_record_of(lp);
  std::vector<double> ub{1, 1, 1, 1, 1, 0, 1, 1}, v{9, 9, 4, 9, 7, 9, 9, 9};
  std::vector<int32_t> members(8), ends(3);
  std::vector<double> low{5, 5, 5};
  const std::vector<int32_t> in{0, 2, 0};
  ASSERT_EQ(mipsymm_orbit_bounds(env, r, ub.data(), v.data(), nullptr, 3, in.data(), members.data(), ends.data(),
                                 low.data()),
            0);
  // Block 2 differs in its upper bound: the orbit of 0 is {0, 2}.
  EXPECT_EQ(ends[0], 1);
  EXPECT_EQ(members[0], 2);
  EXPECT_EQ(low[0], 4);
  EXPECT_EQ(ends[1], 1);  // 2 was in 0's orbit already
  EXPECT_EQ(ends[2], 1);
  int32_t size = 0;
  std::vector<int32_t> list(8);
  ASSERT_EQ(mipsymm_column_orbit(env, r, ub.data(), 6, &size, list.data()), 0);
  EXPECT_EQ(size, 1);
}

TEST_F(SymmetryStore, OrbitMarksComeBackZeroedAndTheOrbitPollsTermination) {
  lp = problem("BBBBBBBB");
  std::vector<int32_t> a{0, 1, 2, 3, 4, 5};  // blocks {0,1} {2,3} {4,5}
  SymmChainItem ia{0, 3, 2, a.data(), nullptr};
  ASSERT_EQ(mipsymm_build_record(env, lp, &ia, 1, 6), 0);
  const SymmetryRecord *r = mipsymm_record_of(lp);
  ASSERT_EQ(r->overlap, 0);
  std::vector<double> ub{1, 1, 1, 1, 1, 0, 1, 1};
  const std::vector<int32_t> in{0, 2, 0};
  // Repeated calls take the marks from the recycler: no allocation after
  // the first, and the marks are clean each time.
  std::vector<int32_t> first(8), ends(3);
  ASSERT_EQ(mipsymm_orbit_bounds(env, r, ub.data(), nullptr, nullptr, 3, in.data(), first.data(), ends.data(),
                                 nullptr),
            0);
  zelvo_test::FailAllocator fa(1, true);
  Allocator *own = env->allocator;
  env->allocator = fa.get();
  for (int rep = 0; rep < 2; ++rep) {
    std::vector<int32_t> members(8), again(3);
    EXPECT_EQ(mipsymm_orbit_bounds(env, r, ub.data(), nullptr, nullptr, 3, in.data(), members.data(), again.data(),
                                   nullptr),
              0);
    EXPECT_EQ(again, ends);
    EXPECT_EQ(members[0], first[0]);
  }
  env->allocator = own;
  EXPECT_EQ(fa.requests(), 0);
  // A raised terminate flag ends the orbit of one column also without
  // overlap: the status, and the column alone.
  volatile int flag = 1;
  ASSERT_EQ(callback_setterminate(env, &flag), 0);
  int32_t size = 0;
  std::vector<int32_t> list(8);
  EXPECT_EQ(mipsymm_column_orbit(env, r, ub.data(), 0, &size, list.data()), 114);
  EXPECT_EQ(size, 1);
  EXPECT_EQ(list[0], 0);
  ASSERT_EQ(callback_setterminate(env, nullptr), 0);
  EXPECT_EQ(mipsymm_column_orbit(env, r, ub.data(), 0, &size, list.data()), 0);
  EXPECT_EQ(size, 2);
}

TEST_F(SymmetryStore, DownBranchBoundsTheOrbitOfAgreeingBlocks) {
  lp = problem("BBBBBBBB");
  std::vector<int32_t> a{0, 1, 2, 3, 4, 5};  // blocks {0,1} {2,3} {4,5}
  SymmChainItem ia{0, 3, 2, a.data(), nullptr};
  ASSERT_EQ(mipsymm_build_record(env, lp, &ia, 1, 6), 0);
  const SymmetryRecord *r = mipsymm_record_of(lp);
  const std::string types = "BBBBBBBB";
  struct Case {
    std::vector<double> lb, ub;
    std::vector<int32_t> bounded;  // columns the down record bounds
  };
  const std::vector<Case> cases = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1}, {2, 4}},
      {{0, 0, 0, 0, 0, 1, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1}, {2}},  // block 2 differs in a lower bound
      {{0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 1, 1, 1, 0, 1, 1}, {4}},  // block 1 differs in an upper bound
  };
  for (const Case &c : cases) {
    BranchRecord down{};
    mipbrnch_initbranch(&down);
    ASSERT_EQ(mipsymm_branch_orbit(env, r, types.c_str(), c.lb.data(), c.ub.data(), 0, 0.4, &down), 0);
    std::vector<int32_t> got;
    if (down.bounds != nullptr)
      for (int32_t k = 0; k < down.bounds->count; ++k) {
        EXPECT_EQ(down.bounds->kinds[k], 'U');
        EXPECT_EQ(down.bounds->values[k], 0.0);
        got.push_back(down.bounds->indices[k]);
      }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.bounded);
    mipbdchg_free(env, &down.bounds);
  }
}

TEST_F(Automorphisms, OrbitClassJoin) {
  int st = 0;
  OrbitClassRecord *o = mipsymm_orbits_new(env, 5, &st);
  ASSERT_NE(o, nullptr);
  o->link[1] = 2;
  o->link[2] = 1;
  o->flags[1] = 1;
  o->link[3] = 4;
  o->link[4] = 3;
  o->flags[3] = 1;
  mipsymm_orbits_join(o, 1, 3, detmt_dummy_clock());
  EXPECT_EQ(o->link[2], 3);
  EXPECT_EQ(o->link[4], 1);
  EXPECT_EQ(o->flags[1], 1);
  EXPECT_EQ(o->flags[3], 0);
  EXPECT_EQ(o->count, 1);
  mipsymm_orbits_join(o, 1, 4, detmt_dummy_clock());
  EXPECT_EQ(o->count, 1);
  mipsymm_free_array(env, &o);
  EXPECT_EQ(o, nullptr);
  OrbitClassRecord *e = mipsymm_orbits_new(env, 0, &st);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->count, 0);
  mipsymm_free_array(env, &e);
}

// ---- Symmetric fixing ----------------------------------------------------------

class SymmetricFixing : public StructEnv {
 protected:
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    StructEnv::TearDown();
  }
  // Detection and store on the model loaded into lp.
  void detect(const Model &m) {
    int st = 0;
    lp = ZLVcreateprob(handle, &st, "fix");
    ASSERT_EQ(bruteforce::load(handle, lp, m.mip()), 0);
    ASSERT_EQ(mipautom_detect(env, lp, nullptr), 0);
  }
  ZLVLP *lp = nullptr;
};

TEST_F(SymmetricFixing, BinPackingPutsTheItemIntoTheBinOfLargestValue) {
  Model m = binpacking(3, 3);
  detect(m);
  const SymmetryRecord *r = mipsymm_record_of(lp);
  ASSERT_TRUE(mipsymm_has_generators(r));
  std::vector<double> lb(m.lb), ub(m.ub), x(size_t(m.n), 0.0);
  // Item 0 of bin b is column 1 + 4b; the LP likes bin 2 for it.
  x[1] = 0.2;
  x[5] = 0.3;
  x[9] = 0.5;
  int64_t fixed = 0;
  ASSERT_EQ(mipautom_apply_bounds(env, lp, r, lb.data(), ub.data(), x.data(), nullptr, nullptr, &fixed), 0);
  EXPECT_EQ(fixed, 3);
  EXPECT_EQ(lb[9], 1);
  EXPECT_EQ(ub[1], 0);
  EXPECT_EQ(ub[5], 0);
  // Blocks that no longer agree are left alone.
  std::vector<double> lb2(m.lb), ub2(m.ub);
  ub2[0] = 0;
  ASSERT_EQ(mipautom_apply_bounds(env, lp, r, lb2.data(), ub2.data(), nullptr, nullptr, nullptr, &fixed), 0);
  EXPECT_EQ(fixed, 0);
}

// The search's fixing and the bounds-only pass at one point (x1 = 0.2,
// x5 = 0.3, x9 = 0.5): both fix the same three columns; the ticks each took.
void both_forms(ZLVENV *env, ZLVLP *lp, const Model &m, MipSearchState *s, const SymmetryRecord *r,
                uint64_t *search_ticks, uint64_t *bounds_ticks) {
  std::vector<double> lb(m.lb), ub(m.ub), lb2(m.lb), ub2(m.ub), x(size_t(m.n), 0.0);
  x[1] = 0.2;
  x[5] = 0.3;
  x[9] = 0.5;
  s->glb = lb.data();
  s->gub = ub.data();
  DetClock *clock = detmt_env_clock(env);
  const uint64_t t0 = detclock_read(clock);
  const int st = mipautom_apply(env, lp, s, r, x.data(), nullptr);
  const uint64_t t1 = detclock_read(clock);
  s->glb = s->gub = nullptr;
  ASSERT_EQ(st, 0);
  int64_t fixed = 0;
  ASSERT_EQ(mipautom_apply_bounds(env, lp, r, lb2.data(), ub2.data(), x.data(), nullptr, nullptr, &fixed), 0);
  const uint64_t t2 = detclock_read(clock);
  EXPECT_EQ(fixed, 3);
  EXPECT_EQ(lb, lb2);
  EXPECT_EQ(ub, ub2);
  *search_ticks = t1 - t0;
  *bounds_ticks = t2 - t1;
}

// The search's form weighs the blocks by pseudo-cost estimates, asked for
// the columns of the structures only: the columns outside every structure
// cost no work, however many there are.
TEST_F(SymmetricFixing, PseudoCostsAskedOnlyForTheStructures) {
  Model m = binpacking(3, 3);
  for (int k = 0; k < 300; ++k) m.col(2.0 + k, 'C', 0, 10);  // pairwise different: fixed points
  detect(m);
  const SymmetryRecord *r = mipsymm_record_of(lp);
  ASSERT_TRUE(mipsymm_has_generators(r));
  int64_t positions = 0;
  for (int32_t q = 0; q < r->nstructs; ++q) positions += int64_t(r->struct_nblocks[q]) * r->struct_blocksize[q];
  ASSERT_LT(positions, 50);
  int st = 0;
  MipSearchState *s = mipsoln_newsearch(env, lp, &st);
  ASSERT_NE(s, nullptr);
  MipPseudoCosts *pc = nullptr;
  ASSERT_EQ(mipbbvar_pcost_new(env, &pc, lp), 0);
  ASSERT_GE(mipbbvar_pcost_count(pc), m.n);
  s->pseudocosts = pc;
  uint64_t search_ticks = 0, bounds_ticks = 0;
  both_forms(env, lp, m, s, r, &search_ticks, &bounds_ticks);
  // The pseudo-cost part is what the search's form charges beyond the
  // fixing itself.
  EXPECT_LT(search_ticks - bounds_ticks, uint64_t(2 * m.n) << (detmt_env_clock(env)->shift & 63))
      << "positions " << positions;
  s->pseudocosts = nullptr;
  mipbbvar_pcost_free(env, &pc);
  mipsoln_freesearchstate(env, &s);
}

// With the search state's row-wise copy the linking rows' activities are
// summed over those rows only: rows on other columns cost nothing, and the
// fixings are those of the pass over every column.
TEST_F(SymmetricFixing, LinkingRowsReadFromTheStateRowCopy) {
  Model m = binpacking(3, 3);
  for (int k = 0; k < 300; ++k) {
    const int32_t c = m.col(2.0 + k, 'C', 0, 10);
    m.row('L', 5.0 + k, {{c, 1.0}});
  }
  detect(m);
  const SymmetryRecord *r = mipsymm_record_of(lp);
  ASSERT_TRUE(mipsymm_has_generators(r));
  int st = 0;
  MipSearchState *s = mipsoln_newsearch(env, lp, &st);
  ASSERT_NE(s, nullptr);
  std::vector<int64_t> beg, end;
  std::vector<int32_t> ind;
  std::vector<double> val;
  for (const auto &row : m.rows) {
    beg.push_back(int64_t(ind.size()));
    for (const auto &e : row) {
      ind.push_back(e.first);
      val.push_back(e.second);
    }
    end.push_back(int64_t(ind.size()));
  }
  ASSERT_EQ(s->slots[MIPSLOT_PROP_ROWBEG].data, nullptr);
  s->slots[MIPSLOT_PROP_ROWBEG].data = beg.data();
  s->slots[MIPSLOT_PROP_ROWEND].data = end.data();
  s->slots[MIPSLOT_PROP_ROWIND].data = ind.data();
  s->slots[MIPSLOT_PROP_ROWVAL].data = val.data();
  s->prop_rows = int32_t(m.rows.size());
  s->prop_cols = m.n;
  uint64_t search_ticks = 0, bounds_ticks = 0;
  both_forms(env, lp, m, s, r, &search_ticks, &bounds_ticks);
  EXPECT_LT(search_ticks, bounds_ticks);
  for (int k : {MIPSLOT_PROP_ROWBEG, MIPSLOT_PROP_ROWEND, MIPSLOT_PROP_ROWIND, MIPSLOT_PROP_ROWVAL})
    s->slots[k].data = nullptr;
  mipsoln_freesearchstate(env, &s);
}

TEST_F(SymmetricFixing, AllocationFailuresLeaveTheBoundsAndNoBlocks) {
  Model m = binpacking(3, 3);
  detect(m);
  const SymmetryRecord *r = mipsymm_record_of(lp);
  ASSERT_TRUE(mipsymm_has_generators(r));
  int failed = 0;
  for (int64_t fail_at = 1; fail_at < 100; ++fail_at) {
    std::vector<double> lb(m.lb), ub(m.ub);
    int64_t fixed = -1;
    zelvo_test::FailAllocator fa(fail_at);
    Allocator *own = env->allocator;
    env->allocator = fa.get();
    const int st = mipautom_apply_bounds(env, lp, r, lb.data(), ub.data(), nullptr, nullptr, nullptr, &fixed);
    env->allocator = own;
    EXPECT_EQ(fa.live(), 0) << "failure " << fail_at;
    if (fa.failures() == 0) {
      EXPECT_EQ(st, 0);
      EXPECT_GT(fixed, 0);
      break;
    }
    ++failed;
    EXPECT_EQ(st, 1001) << "failure " << fail_at;
    EXPECT_EQ(fixed, 0);
    EXPECT_EQ(lb, m.lb);
    EXPECT_EQ(ub, m.ub);
  }
  EXPECT_GT(failed, 0);
}

TEST_F(SymmetricFixing, EveryFixingKeepsAnOptimalPoint) {
  std::vector<Model> models = {binpacking(3, 3), binpacking(4, 2), cycle_colouring(5, 3), cycle_colouring(4, 3)};
  for (Model &m : models) {
    detect(m);
    // Every exchange of consecutive blocks maps the model onto itself.
    const SymmetryRecord *r = mipsymm_record_of(lp);
    ASSERT_TRUE(mipsymm_has_generators(r));
    for (int32_t s = 0; s < r->nstructs; ++s) {
      const int32_t bm = r->struct_blocksize[s];
      for (int32_t k = 0; k + 1 < r->struct_nblocks[s]; ++k) {
        std::vector<int64_t> cyc;
        for (int32_t p = 0; p < bm; ++p) {
          const int32_t a = r->cols[r->struct_start[s] + int64_t(k) * bm + p];
          const int32_t b = r->cols[r->struct_start[s] + int64_t(k + 1) * bm + p];
          cyc.insert(cyc.end(), {a, b, a});
        }
        EXPECT_TRUE(maps_model(m, cyc.data(), int64_t(cyc.size()))) << "structure " << s << " blocks " << k;
      }
    }
    const bruteforce::Result full = bruteforce::solve(m.mip());
    ASSERT_TRUE(full.feasible);
    std::vector<double> lb(m.lb), ub(m.ub);
    int64_t fixed = 0;
    ASSERT_EQ(mipautom_apply_bounds(env, lp, mipsymm_record_of(lp), lb.data(), ub.data(), nullptr, nullptr,
                                    nullptr, &fixed),
              0);
    EXPECT_GT(fixed, 0);
    bruteforce::Mip reduced = m.mip();
    reduced.lb = lb;
    reduced.ub = ub;
    const bruteforce::Result part = bruteforce::solve(reduced);
    ASSERT_TRUE(part.feasible);
    EXPECT_NEAR(part.objective, full.objective, 1e-9);
    ZLVfreeprob(handle, &lp);
  }
}

}  // namespace

namespace {

TEST_F(Automorphisms, PresolveModeSavesTheOrbitsOfContinuousColumns) {
  // Two distinguishable binaries and four interchangeable continuous
  // columns: the orbits saved after the integer-first phase join the four.
  Model m;
  m.col(1, 'B');
  m.col(2, 'B');
  for (int k = 0; k < 4; ++k) m.col(1, 'C', 0, 1);
  m.row('G', 1, {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {0, -1}});
  m.row('L', 3, {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {1, -2}});
  SymmGraphInput in = m.input();
  int st = 0;
  GeneratorList *list = mipautom_new_generator_list(env, &st);
  OrbitClassRecord *orbits = mipsymm_orbits_new(env, m.n, &st);
  std::vector<int32_t> rep(static_cast<size_t>(in.nrows)), rroot(static_cast<size_t>(in.nrows)),
      croot(static_cast<size_t>(m.n));
  ASSERT_EQ(mipautom_detect_presolve(env, &in, nullptr, list, orbits, rep.data(), rroot.data(), croot.data(), 0), 0);
  EXPECT_GT(list->count, 0);
  for (int32_t k = 0; k < list->count; ++k) EXPECT_TRUE(maps_model(m, list->gens[k], list->lengths[k]));
  int32_t len = 1;
  for (int32_t v = orbits->link[2]; v != 2 && v >= 0 && len < 100; v = orbits->link[v]) ++len;
  EXPECT_EQ(len, 4);
  EXPECT_EQ(orbits->link[0], -1);
  EXPECT_EQ(orbits->count, 3);
  EXPECT_EQ(croot[5], 2);
  EXPECT_EQ(rep[1], 1);
  EXPECT_NE(rroot[0], rroot[1]);
  mipsymm_free_array(env, &orbits);
  mipautom_free_symmetry(env, &list);
}

TEST_F(Automorphisms, PresolveOrbitsComeFromTheGroupThatFixesTheIntegers) {
  // Two interchangeable binaries y1, y2, each bounding its own continuous
  // column (x1 <= y1, x2 <= y2), and two free continuous columns x3, x4.
  // The whole group also exchanges x1 with x2, but only together with y1
  // and y2: the orbits saved after the integer-first phase join x3 and x4
  // and leave x1 and x2 apart (the orbits of the whole group would make
  // the aggregation x1 = x2, which cuts off y = (1, 0), x = (1, 0, 0, 0)).
  Model m;
  m.col(1, 'B');
  m.col(1, 'B');
  m.col(1, 'C', 0, 1);
  m.col(1, 'C', 0, 1);
  m.col(2, 'C', 0, 1);
  m.col(2, 'C', 0, 1);
  m.row('L', 0, {{2, 1}, {0, -1}});
  m.row('L', 0, {{3, 1}, {1, -1}});
  m.row('G', 1, {{2, 1}, {3, 1}, {4, 1}, {5, 1}});
  m.row('L', 1, {{0, 1}, {1, 1}});
  SymmGraphInput in = m.input();
  int st = 0;
  GeneratorList *list = mipautom_new_generator_list(env, &st);
  OrbitClassRecord *orbits = mipsymm_orbits_new(env, m.n, &st);
  std::vector<int32_t> rep(static_cast<size_t>(in.nrows)), rroot(static_cast<size_t>(in.nrows)),
      croot(static_cast<size_t>(m.n));
  ASSERT_EQ(mipautom_detect_presolve(env, &in, nullptr, list, orbits, rep.data(), rroot.data(), croot.data(), 0), 0);
  // The group holds the exchange of the two binaries with their columns.
  bool swaps_binaries = false;
  for (int32_t k = 0; k < list->count; ++k) {
    EXPECT_TRUE(maps_model(m, list->gens[k], list->lengths[k]));
    for (int64_t e = 0; e < list->lengths[k]; ++e) swaps_binaries |= list->gens[k][e] == 0;
  }
  EXPECT_TRUE(swaps_binaries);
  auto members = [&](int32_t j) {
    std::vector<int32_t> out{j};
    if (orbits->link[j] < 0) return out;
    for (int32_t v = orbits->link[j]; v != j && v >= 0 && out.size() < 100; v = orbits->link[v]) out.push_back(v);
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(members(4), (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(members(2), (std::vector<int32_t>{2}));
  EXPECT_EQ(members(3), (std::vector<int32_t>{3}));
  // The final orbits (the roots) do join x1 and x2.
  EXPECT_EQ(croot[3], croot[2]);
  EXPECT_EQ(croot[5], croot[4]);
  mipsymm_free_array(env, &orbits);
  mipautom_free_symmetry(env, &list);
}

TEST_F(Automorphisms, FoldingClassesOfAnLp) {
  Model m;
  for (int k = 0; k < 4; ++k) m.col(1, 'C', 0, 3);
  m.col(2, 'C', 0, 3);
  m.row('L', 4, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}});
  m.row('G', 1, {{0, 1}, {1, 1}, {2, 1}, {3, 1}});
  SymmGraphInput in = m.input();
  std::vector<int32_t> cmap(5, -1), rmap(2, -1);
  int32_t done = 0;
  ASSERT_EQ(mipautom_detect_lp(env, &in, 1, cmap.data(), rmap.data(), &done), 0);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(cmap, (std::vector<int32_t>{0, 0, 0, 0, 4}));
  EXPECT_EQ(rmap, (std::vector<int32_t>{0, 1}));
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_FOLDING, 0), 0);
  ASSERT_EQ(mipautom_detect_lp(env, &in, 1, cmap.data(), rmap.data(), &done), 0);
  EXPECT_EQ(done, 0);
}

TEST_F(Automorphisms, FoldingClassesAgreeInRowAndColumnMode) {
  // Three pairs of exchangeable columns under mixed coefficients, so that
  // both graph forms hold coefficient vertices: with at least as many
  // columns as rows the classes come from the row-mode graph, under
  // memory emphasis from the column-mode one; both give the same classes.
  Model m;
  for (int k = 0; k < 6; ++k) m.col(1, 'C', 0, 3);
  m.row('L', 10, {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 3}});
  m.row('L', 5, {{0, 2}, {1, 2}, {2, 1}, {3, 1}});
  m.row('L', 5, {{4, 1}, {5, 1}, {2, -1}});
  m.row('L', 5, {{4, 1}, {5, 1}, {3, -1}});
  SymmGraphInput in = m.input();
  for (int emphasis : {0, 1}) {
    SCOPED_TRACE("memory emphasis " + std::to_string(emphasis));
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MEMORYEMPHASIS, emphasis), 0);
    std::vector<int32_t> cmap(6, -1), rmap(4, -1);
    int32_t done = 0;
    ASSERT_EQ(mipautom_detect_lp(env, &in, 1, cmap.data(), rmap.data(), &done), 0);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(cmap, (std::vector<int32_t>{0, 0, 2, 2, 4, 4}));
    EXPECT_EQ(rmap, (std::vector<int32_t>{0, 1, 2, 2}));
  }
}

TEST_F(Automorphisms, LongRowGraphFollowsTheToleranceRunsWhateverTheEntryOrder) {
  // Row 0 holds 42 columns: 20 of coefficient 1, 12 of 2 and 10 of
  // 2 + 5e-11, the last two one run of 22, so 2 is the most common
  // coefficient although 1 is the most common exact value. Row 1 holds
  // three of each of 1 and 2; a third row, when present, forty distinct
  // coefficients (so that most coefficients of the model are distinct).
  // The row-wise copy is given in ascending and in scrambled column
  // order: the graph is the same.
  for (bool distinct_row : {false, true}) {
    SCOPED_TRACE(distinct_row ? "with the row of distinct coefficients" : "two rows");
    Model m;
    std::vector<std::pair<int32_t, double>> r0, r1, r2;
    for (int k = 0; k < 42; ++k) {
      const int32_t j = m.col(1, 'C', 0, 4);
      r0.emplace_back(j, k < 20 ? 1.0 : k < 32 ? 2.0 : 2.0 + 5e-11);
      if (k < 40) r2.emplace_back(j, 3.0 + 0.5 * k);
    }
    for (int k = 0; k < 6; ++k) r1.emplace_back(k < 3 ? k : 20 + k, k < 3 ? 1.0 : 2.0);
    m.row('L', 10, r0);
    m.row('L', 5, r1);
    if (distinct_row) m.row('L', 50, r2);
    const int64_t rows = distinct_row ? 3 : 2;
    auto graph_of = [&](bool scrambled) {
      SymmGraphInput in = m.input();
      std::vector<int64_t> rb, re;
      std::vector<int32_t> ri, rc;
      std::vector<double> rv;
      for (auto row : m.rows) {
        if (scrambled)
          for (size_t k = 0; k < row.size(); ++k) std::swap(row[k], row[(k * 17 + 5) % row.size()]);
        rb.push_back(int64_t(ri.size()));
        for (auto &e : row) {
          ri.push_back(e.first);
          rv.push_back(e.second);
        }
        re.push_back(int64_t(ri.size()));
        rc.push_back(int32_t(row.size()));
      }
      in.rbeg = rb.data();
      in.rend = re.data();
      in.rind = ri.data();
      in.rval = rv.data();
      in.rcnt = rc.data();
      SymmetryGraph *g = nullptr;
      EXPECT_EQ(mipautom_build_graph(env, &in, 1.0, &g), 0);
      std::vector<int64_t> out;
      if (g == nullptr) return out;
      out.assign(g->colour, g->colour + g->nvert);
      out.insert(out.end(), g->adjstart, g->adjstart + g->nvert + 1);
      out.insert(out.end(), g->adj, g->adj + g->adjstart[g->nvert]);
      // One coefficient vertex for the 1s of rows 0 and 1 each, one per
      // coefficient of row 2; row 0 meets the 22 columns of the run of 2
      // directly and the 1s through its vertex.
      EXPECT_EQ(g->nvert, 42 + rows + 2 + (distinct_row ? 40 : 0));
      EXPECT_EQ(g->adjstart[42 + 1] - g->adjstart[42], 22 + 1);
      EXPECT_EQ(g->adjstart[43 + 1] - g->adjstart[43], 3 + 1);
      if (distinct_row) {
        EXPECT_EQ(g->adjstart[44 + 1] - g->adjstart[44], 40);
      }
      mipautom_graph_free(env, &g);
      return out;
    };
    const std::vector<int64_t> ascending = graph_of(false);
    ASSERT_FALSE(ascending.empty());
    EXPECT_EQ(graph_of(true), ascending);
  }
}

}  // namespace

namespace {

TEST_F(Automorphisms, DiscretePartitionHasTheTrivialGroup) {
  // Two columns of one colour that the rows tell apart.
  Model m;
  m.col(1, 'I', 0, 3);
  m.col(1, 'I', 0, 3);
  m.row('L', 1, {{0, 1}});
  m.row('L', 2, {{1, 1}});
  m.row('G', 0, {{0, 1}, {1, 1}});
  int ngen = 0;
  EXPECT_EQ(detect(m, &ngen), 0.0);
  EXPECT_EQ(ngen, 0);
}

// Solves through the exports at every symmetry setting and compares with
// enumeration.
class SymmetricSolve : public StructEnv {};

TEST_F(SymmetricSolve, EverySettingEndsAtTheEnumeratedOptimum) {
  const std::vector<Model> models = {binpacking(3, 3), binpacking(4, 2), cycle_colouring(5, 3),
                                     cycle_colouring(4, 3)};
  for (size_t k = 0; k < models.size(); ++k) {
    const bruteforce::Mip mip = models[k].mip();
    const bruteforce::Result best = bruteforce::solve(mip);
    ASSERT_TRUE(best.feasible);
    for (int sym : {-1, 0, 4, 5}) {
      SCOPED_TRACE("model " + std::to_string(k) + ", symmetry " + std::to_string(sym));
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SYMMETRY, sym), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0), 0);
      int st = 0;
      ZLVLP *lp = ZLVcreateprob(handle, &st, "solve");
      ASSERT_EQ(bruteforce::load(handle, lp, mip), 0);
      ASSERT_EQ(ZLVmipopt(handle, lp), 0);
      EXPECT_TRUE(ZLVgetstat(handle, lp) == 101 || ZLVgetstat(handle, lp) == 102);
      double obj = 0;
      EXPECT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
      EXPECT_NEAR(obj, best.objective, 1e-6);
      std::vector<double> x(static_cast<size_t>(mip.cols()));
      EXPECT_EQ(ZLVgetx(handle, lp, x.data(), 0, mip.cols() - 1), 0);
      EXPECT_TRUE(bruteforce::feasible(mip, x));
      ZLVfreeprob(handle, &lp);
    }
  }
}

}  // namespace

namespace {

// ---- Orbital fixing at nodes ---------------------------------------------------------

// The columns of block k at position p of the first structure.
struct Blocks {
  const SymmetryRecord *r;
  int32_t col(int32_t k, int32_t p) const { return r->cols[r->struct_start[0] + int64_t(k) * r->struct_blocksize[0] + p]; }
};

TEST_F(SymmetricFixing, OrbitalFixingGivesClassesOfEqualLowerBoundsTheirSmallestUpperBound) {
  Model m = binpacking(3, 3);
  detect(m);
  const SymmetryRecord *r = mipsymm_record_of(lp);
  ASSERT_TRUE(mipsymm_has_generators(r));
  ASSERT_EQ(r->struct_nblocks[0], 3);
  ASSERT_GE(r->struct_blocksize[0], 3);
  const Blocks b{r};
  struct Case {
    const char *what;
    std::vector<std::pair<int32_t, int32_t>> raise_lb, drop_ub;  // (block, position)
    std::vector<std::pair<int32_t, int32_t>> fixed;              // expected new upper bounds 0
  };
  const std::vector<Case> cases = {
      {"one class: a zero upper bound spreads to every block", {}, {{0, 0}}, {{1, 0}, {2, 0}}},
      {"block 0 apart: only blocks 1 and 2 share", {{0, 1}}, {{1, 2}}, {{2, 2}}},
      {"the class of block 0 alone keeps its bounds", {{0, 1}}, {{0, 2}}, {}},
      {"all blocks apart: the structure is given up", {{0, 1}, {1, 2}}, {{1, 0}}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> lb(m.lb), ub(m.ub);
    for (auto [k, p] : c.raise_lb) lb[size_t(b.col(k, p))] = 1;
    for (auto [k, p] : c.drop_ub) ub[size_t(b.col(k, p))] = 0;
    const std::vector<double> ub0(ub);
    std::vector<int32_t> marks(size_t(m.n), 0), classes(size_t(r->sumblocks));
    const int64_t changes =
        mipsymm_orbital_fixing(r, m.ctype.c_str(), lb.data(), ub.data(), marks.data(), classes.data(), nullptr);
    EXPECT_EQ(changes, int64_t(c.fixed.size()));
    std::vector<double> want(ub0);
    for (auto [k, p] : c.fixed) want[size_t(b.col(k, p))] = 0;
    EXPECT_EQ(ub, want);
    for (int32_t j = 0; j < m.n; ++j) EXPECT_EQ(marks[size_t(j)], ub[size_t(j)] != ub0[size_t(j)] ? 1 : 0) << j;
  }
}

// Orbital fixing in the tree (ZLV_PARAM_SYMMETRY 5) on searches that must
// branch: no presolve, cuts, heuristics or probing.
TEST_F(SymmetricSolve, OrbitalFixingInTheTreeKeepsTheEnumeratedOptimum) {
  const std::vector<Model> models = {binpacking(4, 4), binpacking(3, 4), cycle_colouring(5, 3),
                                     cycle_colouring(6, 3)};
  for (size_t k = 0; k < models.size(); ++k) {
    const bruteforce::Mip mip = models[k].mip();
    const bruteforce::Result best = bruteforce::solve(mip);
    ASSERT_TRUE(best.feasible);
    for (int presolve_nodes : {0, 3}) {
      SCOPED_TRACE("model " + std::to_string(k) + ", node presolve " + std::to_string(presolve_nodes));
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SYMMETRY, 5), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
      ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_CUTPASS, -1), 0);
      ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PROBE, -1), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PRESLVND, presolve_nodes), 0);
      int st = 0;
      ZLVLP *lp = ZLVcreateprob(handle, &st, "tree");
      ASSERT_EQ(bruteforce::load(handle, lp, mip), 0);
      ASSERT_EQ(ZLVmipopt(handle, lp), 0);
      EXPECT_TRUE(ZLVgetstat(handle, lp) == 101 || ZLVgetstat(handle, lp) == 102);
      double obj = 0;
      EXPECT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
      EXPECT_NEAR(obj, best.objective, 1e-6);
      std::vector<double> x(static_cast<size_t>(mip.cols()));
      EXPECT_EQ(ZLVgetx(handle, lp, x.data(), 0, mip.cols() - 1), 0);
      EXPECT_TRUE(bruteforce::feasible(mip, x));
      ZLVfreeprob(handle, &lp);
    }
  }
}

// ---- Symmetric aggregation --------------------------------------------------------------

// Two interchangeable blocks {z_b binary, x_b continuous in [0, 10]} with
// x_b <= 10 z_b. The blocks are independent copies only while no row holds
// columns of both: then z_1 = z_0 and x_1 = x_0 whatever the bounds of the
// binaries; a row x_0 + x_1 >= 5 (on which x_0 = x_1 would cut off the
// optimum with free binaries) keeps every column unlinked.
TEST_F(SymmetricFixing, ComponentLinksNeedCopiesWithoutASharedRow) {
  struct Case {
    const char *what;
    bool shared;
    double zlo, zhi;
    int64_t links;
  };
  const Case cases[] = {
      {"independent copies, free binaries", false, 0, 1, 2},
      {"independent copies, binaries fixed at one", false, 1, 1, 2},
      {"shared rows, free binaries", true, 0, 1, 0},
      {"shared rows, binaries fixed at one", true, 1, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Model m;
    const int32_t z0 = m.col(1, 'B', c.zlo, c.zhi), x0 = m.col(1, 'C', 0, 10);
    const int32_t z1 = m.col(1, 'B', c.zlo, c.zhi), x1 = m.col(1, 'C', 0, 10);
    m.row('L', 0, {{x0, 1}, {z0, -10}});
    m.row('L', 0, {{x1, 1}, {z1, -10}});
    if (c.shared) {
      m.row('G', 5, {{x0, 1}, {x1, 1}});
      m.row('L', 20, {{x0, 1}, {x1, 1}, {z0, 1}, {z1, 1}});
    }
    detect(m);
    const SymmetryRecord *r = mipsymm_record_of(lp);
    ASSERT_TRUE(mipsymm_has_generators(r));
    AggForest *forest = nullptr;
    ASSERT_EQ(mipdbagg_create(env, &forest, int32_t(m.rows.size()), m.n, m.n), 0);
    std::vector<int32_t> marks(m.rows.size(), 0), rings(size_t(m.n), 0);
    std::vector<double> lb(m.lb), ub(m.ub);
    int64_t links = -1;
    predbagg_aggregate_symmetric_components(env, lp, r, nullptr, nullptr, lp->lpdata->ctype, lb.data(), ub.data(),
                                            forest, marks.data(), rings.data(), &links);
    EXPECT_EQ(links, c.links);
    EXPECT_EQ(mipdbagg_count(forest), int32_t(c.links));
    for (const int32_t v : marks) EXPECT_EQ(v, 0);
    if (c.links > 0) {
      for (const auto &[a, b] : {std::pair{z0, z1}, std::pair{x0, x1}}) {
        double f = 1, o = 0, g = 1, q = 0;
        EXPECT_EQ(mipdbagg_find(env, forest, a, &f, &o), mipdbagg_find(env, forest, b, &g, &q));
        EXPECT_EQ(f, g);
        EXPECT_EQ(o, q);
      }
    }
    mipdbagg_free(env, &forest);
    // Without a search state the dry run counts nothing.
    EXPECT_EQ(predbagg_count_symmetric_aggregations(env, lp, r), 0);
    ZLVfreeprob(handle, &lp);
  }
}

}  // namespace
