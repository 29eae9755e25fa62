// Quadratic objectives in model files: every QP of the shared data read from
// its QPS file, written and read back through LP, MPS and SAV with the same
// Q and linear data; the MPS sections and LP terms on small texts; a
// malformed SAV QP section refused with the problem unchanged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using Dense = std::map<std::pair<int, int>, double>;

struct Model {
  int n = 0, m = 0, objsen = 0;
  double offset = 0;
  std::vector<double> obj, lb, ub, rhs;
  std::vector<char> sense;
  std::vector<std::vector<std::pair<int, double>>> cols;
  Dense q;
  std::vector<std::string> names;
};

// The model with its columns in the order of `order` (names of a model
// read back from a file that lists columns in its own order).
Model reorder(const Model &d, const std::vector<std::string> &order) {
  std::map<std::string, int> at;
  for (int j = 0; j < d.n; ++j) at[d.names[j]] = j;
  std::vector<int> from(d.n, -1), to(d.n, -1);
  for (int k = 0; k < d.n && k < int(order.size()); ++k) {
    auto it = at.find(order[k]);
    if (it == at.end()) return d;
    from[k] = it->second;
    to[it->second] = k;
  }
  Model r = d;
  for (int k = 0; k < d.n; ++k) {
    const int j = from[k];
    r.obj[k] = d.obj[j];
    r.lb[k] = d.lb[j];
    r.ub[k] = d.ub[j];
    r.cols[k] = d.cols[j];
    r.names[k] = d.names[j];
  }
  r.q.clear();
  for (const auto &[ij, v] : d.q) r.q[{to[ij.first], to[ij.second]}] = v;
  return r;
}

class QpFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = -1;
    env = ZLVopenZELVO(&status);
    ASSERT_NE(env, nullptr);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  }
  void TearDown() override {
    for (const auto &f : made) std::remove(f.c_str());
    ZLVcloseZELVO(&env);
  }
  std::string tmp(const std::string &name) {
    std::string p = "/tmp/zlvqpf_" + std::to_string(getpid()) + "_" + name;
    made.push_back(p);
    return p;
  }
  ZLVLPptr read(const std::string &path, const char *type, int *status) {
    ZLVLPptr lp = ZLVcreateprob(env, status, "q");
    if (lp == nullptr) return nullptr;
    *status = ZLVreadcopyprob(env, lp, path.c_str(), type);
    return lp;
  }
  Model capture(ZLVLPptr lp) {
    Model d;
    d.n = ZLVgetnumcols(env, lp);
    d.m = ZLVgetnumrows(env, lp);
    d.objsen = ZLVgetobjsen(env, lp);
    ZLVgetobjoffset(env, lp, &d.offset);
    d.obj.resize(d.n);
    d.lb.resize(d.n);
    d.ub.resize(d.n);
    d.rhs.resize(d.m);
    d.sense.resize(d.m);
    if (d.n > 0) {
      EXPECT_EQ(ZLVgetobj(env, lp, d.obj.data(), 0, d.n - 1), 0);
      EXPECT_EQ(ZLVgetlb(env, lp, d.lb.data(), 0, d.n - 1), 0);
      EXPECT_EQ(ZLVgetub(env, lp, d.ub.data(), 0, d.n - 1), 0);
    }
    if (d.m > 0) {
      EXPECT_EQ(ZLVgetrhs(env, lp, d.rhs.data(), 0, d.m - 1), 0);
      EXPECT_EQ(ZLVgetsense(env, lp, d.sense.data(), 0, d.m - 1), 0);
    }
    d.cols.resize(d.n);
    if (d.n > 0) {
      int nz = 0, sur = 0;
      std::vector<int> beg(d.n);
      ZLVgetcols(env, lp, &nz, beg.data(), nullptr, nullptr, 0, &sur, 0, d.n - 1);
      std::vector<int> ind(-sur + 1);
      std::vector<double> val(-sur + 1);
      EXPECT_EQ(ZLVgetcols(env, lp, &nz, beg.data(), ind.data(), val.data(), -sur, &sur, 0, d.n - 1), 0);
      for (int j = 0; j < d.n; ++j)
        for (int p = beg[j]; p < (j + 1 < d.n ? beg[j + 1] : nz); ++p)
          d.cols[j].push_back({ind[p], val[p]});
      int qn = 0, qs = 0;
      ZLVgetquad(env, lp, &qn, beg.data(), nullptr, nullptr, 0, &qs, 0, d.n - 1);
      std::vector<int> qi(-qs + 1);
      std::vector<double> qv(-qs + 1);
      EXPECT_EQ(ZLVgetquad(env, lp, &qn, beg.data(), qi.data(), qv.data(), -qs, &qs, 0, d.n - 1), 0);
      for (int j = 0; j < d.n; ++j)
        for (int p = beg[j]; p < (j + 1 < d.n ? beg[j + 1] : qn); ++p) d.q[{qi[p], j}] = qv[p];
    }
    for (int j = 0; j < d.n; ++j) {
      char buf[512], *name = nullptr;
      int sur = 0;
      // 1219 without names.
      const int got = ZLVgetcolname(env, lp, &name, buf, sizeof buf, &sur, j, j);
      d.names.push_back(got == 0 && name != nullptr ? name : "");
    }
    return d;
  }
  static void compare(const Model &a, const Model &b, const std::string &what) {
    ASSERT_EQ(a.n, b.n) << what;
    ASSERT_EQ(a.m, b.m) << what;
    EXPECT_EQ(a.objsen, b.objsen) << what;
    EXPECT_EQ(a.offset, b.offset) << what;
    EXPECT_EQ(a.obj, b.obj) << what;
    EXPECT_EQ(a.lb, b.lb) << what;
    EXPECT_EQ(a.ub, b.ub) << what;
    EXPECT_EQ(a.rhs, b.rhs) << what;
    EXPECT_EQ(a.sense, b.sense) << what;
    EXPECT_EQ(a.cols, b.cols) << what;
    EXPECT_EQ(a.q.size(), b.q.size()) << what;
    EXPECT_EQ(a.q, b.q) << what;
  }
  std::string write_text(const std::string &name, const std::string &text) {
    const std::string p = tmp(name);
    std::ofstream(p) << text;
    return p;
  }

  ZLVENVptr env = nullptr;
  std::vector<std::string> made;
};

// Every QP of the shared set: read from QPS, written and re-read as LP, MPS
// and SAV: the same Q entry by entry and the same linear data.
TEST_F(QpFiles, EveryModelRoundTripsThroughLpMpsAndSav) {
  const auto models = zelvo_test::known_optima("qp");
  ASSERT_FALSE(models.empty());
  for (const auto &[name, optimum] : models) {
    (void)optimum;
    int s = 0;
    ZLVLPptr lp = read(zelvo_test::data_path("qp") + "/" + name + ".qps.gz", "MPS", &s);
    ASSERT_EQ(s, 0) << name;
    ASSERT_EQ(ZLVgetprobtype(env, lp), 5) << name;
    const Model orig = capture(lp);
    EXPECT_GT(orig.q.size(), 0u) << name;
    for (const char *ext : {"mps", "sav", "lp"}) {
      if (ext[0] == 'l') {
        // Names the LP format would repair are replaced first, so that the
        // columns can be matched by name.
        for (int j = 0; j < orig.n; ++j) {
          const std::string v = "v" + std::to_string(j);
          ASSERT_EQ(ZLVchgname(env, lp, 'c', j, v.c_str()), 0);
        }
      }
      const std::string file = tmp(name + "." + ext);
      ASSERT_EQ(ZLVwriteprob(env, lp, file.c_str(), nullptr), 0) << name << " " << ext;
      ZLVLPptr back = read(file, nullptr, &s);
      ASSERT_EQ(s, 0) << name << " " << ext;
      const Model got = capture(back);
      // An LP file lists the columns in the order they first appear.
      Model want = orig;
      if (ext[0] == 'l') {
        for (int j = 0; j < orig.n; ++j) want.names[j] = "v" + std::to_string(j);
        const bool ranged = std::count(orig.sense.begin(), orig.sense.end(), 'R') > 0;
        if (ranged) {
          // The LP format writes a ranged row with a range column of its
          // own, which reads back as a column: Q is compared on the
          // columns the model has.
          std::map<std::string, int> at;
          for (int j = 0; j < orig.n; ++j) at[want.names[j]] = j;
          Dense q;
          for (const auto &[ij, v] : got.q) q[{at.at(got.names[ij.first]), at.at(got.names[ij.second])}] = v;
          EXPECT_EQ(q, want.q) << name << " via lp";
          ZLVfreeprob(env, &back);
          continue;
        }
        want = reorder(want, got.names);
      }
      compare(want, got, name + " via " + ext);
      ZLVfreeprob(env, &back);
    }
    ZLVfreeprob(env, &lp);
  }
}

// MPS sections on small texts: QUADOBJ mirrors off-diagonal lines, QMATRIX
// takes what it is given (an unmirrored line is an asymmetric Q), a pair
// listed twice is a duplicate, unknown names only warn; a section that
// leaves no entry gives a linear problem.
TEST_F(QpFiles, MpsSections) {
  const std::string head =
      "NAME q\nROWS\n N obj\n G r1\nCOLUMNS\n    x obj 1 r1 1\n    y obj 1 r1 1\nRHS\n    rhs r1 "
      "1\nBOUNDS\n FR bnd x\n";
  struct Case {
    const char *what;
    std::string section;
    int status;
    Dense q;
  } cases[] = {
      {"QUADOBJ", "QUADOBJ\n    x x 2\n    x y 4\n    y y 6\n", 0,
       {{{0, 0}, 2}, {{1, 0}, 4}, {{0, 1}, 4}, {{1, 1}, 6}}},
      {"QMATRIX", "QMATRIX\n    x x 2\n    x y 4\n    y x 4\n", 0,
       {{{0, 0}, 2}, {{1, 0}, 4}, {{0, 1}, 4}}},
      {"QMATRIX unmirrored", "QMATRIX\n    x y 4\n", 5012, {}},
      {"QUADOBJ duplicate", "QUADOBJ\n    x y 4\n    y x 4\n", 5011, {}},
      {"unknown names warn", "QUADOBJ name\n    x z 1\n    w y 1\n    y y 3\n", 0, {{{1, 1}, 3}}},
      {"several sections", "QUADOBJ\n    x x 1\nQUADOBJ\n    y y 5\n", 0, {{{1, 1}, 5}}},
      {"empty section", "QUADOBJ\n", 0, {}},
      {"unknown names only", "QMATRIX\n    x z 1\n", 0, {}},
  };
  for (const Case &c : cases) {
    const std::string f = write_text("case.mps", head + c.section + "ENDATA\n");
    int s = 0;
    ZLVLPptr lp = read(f, "MPS", &s);
    EXPECT_EQ(s, c.status) << c.what;
    if (s == 0) {
      EXPECT_EQ(capture(lp).q, c.q) << c.what;
      EXPECT_EQ(ZLVgetprobtype(env, lp), c.q.empty() ? ZLV_PROB_LP : ZLV_PROB_QP) << c.what;
    }
    ZLVfreeprob(env, &lp);
  }
}

// LP objective terms: a product given with coefficient 2 is Q(x,y) =
// Q(y,x) = 1, a square keeps its coefficient, repeated products add up.
TEST_F(QpFiles, LpObjectiveTerms) {
  const std::string f = write_text(
      "case.lp",
      "Minimize\n obj: x + [ 3 x ^ 2 + 2 x * y + 4 y * x - y ^ 2 ] / 2\nSubject To\n c1: x + y >= "
      "1\nEnd\n");
  for (int grammar : {0, 1}) {  // hidden parameter 1152 picks the reader
    ASSERT_EQ(ZLVsetintparam(env, 1152, grammar), 0);
    int s = 0;
    ZLVLPptr lp = read(f, "LP", &s);
    ASSERT_EQ(s, 0) << grammar;
    EXPECT_EQ(capture(lp).q, (Dense{{{0, 0}, 3}, {{1, 0}, 3}, {{0, 1}, 3}, {{1, 1}, -1}}))
        << grammar;
    ZLVfreeprob(env, &lp);
  }
}

// A SAV file whose QP section is damaged is refused and leaves the problem
// it was read into as it was: a count running past the entries is a codec
// failure (1564); a row index beyond the columns is refused by the load of
// Q, whose status (1200) comes back unchanged.
TEST_F(QpFiles, MalformedSavQpSectionIsRefused) {
  int s = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &s, "q");
  double obj[2] = {1, 1}, lb[2] = {0, 0}, ub[2] = {1, 1}, rhs = 1, val[2] = {1, 1};
  int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
  char sense = 'G';
  ASSERT_EQ(ZLVcopylp(env, lp, 2, 1, 1, obj, &rhs, &sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  int qb[2] = {0, 2}, qc[2] = {2, 2}, qi[4] = {0, 1, 0, 1};
  double qv[4] = {5, 1, 1, 7};
  ASSERT_EQ(ZLVcopyquad(env, lp, qb, qc, qi, qv), 0);
  const std::string file = tmp("good.sav");
  ASSERT_EQ(ZLVwriteprob(env, lp, file.c_str(), nullptr), 0);
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The counts 2, 2 and the row indices 0, 1, 0, 1 of the Q element as
  // BER INTEGERs (02 01 v), each sequence behind its two-octet header.
  const std::string counts_rows("\x02\x01\x02\x02\x01\x02\x30\x0c\x02\x01\x00\x02\x01\x01"
                                "\x02\x01\x00\x02\x01\x01",
                                20);
  const size_t at = bytes.rfind(counts_rows);
  ASSERT_NE(at, std::string::npos);
  ZLVLPptr target = ZLVcreateprob(env, &s, "target");
  ASSERT_EQ(ZLVcopylp(env, target, 2, 1, -1, obj, &rhs, &sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  struct Case {
    const char *what;
    size_t offset;
    char octet;
    int status;
  } cases[] = {{"count of column 1 is 3", 5, '\x03', 1564},
               {"row index 5", 8 + 5, '\x05', 1200},
               {"row index 127", 8 + 5, '\x7f', 1200}};
  for (const Case &c : cases) {
    std::string broken = bytes;
    broken[at + c.offset] = c.octet;
    const std::string f = tmp("bad.sav");
    std::ofstream(f, std::ios::binary) << broken;
    EXPECT_EQ(ZLVreadcopyprob(env, target, f.c_str(), nullptr), c.status) << c.what;
    EXPECT_EQ(ZLVgetobjsen(env, target), -1) << c.what;
    EXPECT_EQ(ZLVgetprobtype(env, target), 0) << c.what;
    EXPECT_EQ(ZLVgetnumqpnz(env, target), 0) << c.what;
  }
  // The good file reads back the same Q.
  ASSERT_EQ(ZLVreadcopyprob(env, target, file.c_str(), nullptr), 0);
  EXPECT_EQ(capture(target).q, capture(lp).q);
  ZLVfreeprob(env, &target);
  ZLVfreeprob(env, &lp);
}

// A diagonal Q on a problem with a ranged row and a constraint without a
// linear part: Q goes out with `general` FALSE, nnz = ncols = the working
// column count and empty index sequences, the linear part with count -1,
// and both come back in the same forms. A negative nnz in the file loads no
// Q and the quadratic constraints after it are still read.
TEST_F(QpFiles, SavDiagonalQAndNegativeCount) {
  int s = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &s, "q");
  double obj[2] = {1, 1}, lb[2] = {0, 0}, ub[2] = {1, 1}, rhs = 1, val[2] = {1, 1}, rng = 2;
  int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
  char sense = 'R';
  ASSERT_EQ(ZLVcopylp(env, lp, 2, 1, 1, obj, &rhs, &sense, beg, cnt, ind, val, lb, ub, &rng), 0);
  double diag[2] = {3, 0};
  ASSERT_EQ(ZLVcopyqpsep(env, lp, diag), 0);
  int qr = 1, qc = 1;
  double qv = 1;
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 1, 4.0, 'L', nullptr, nullptr, &qr, &qc, &qv, "qc"), 0);
  const int ncols = std::max(lp->lpdata->wcols, lp->lpdata->cols);
  ASSERT_EQ(ncols, 3);
  const std::string file = tmp("diag.sav");
  ASSERT_EQ(ZLVwriteprob(env, lp, file.c_str(), nullptr), 0);
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // nnz 3, FALSE, ncols 3, three empty sequences.
  const std::string head("\x02\x01\x03\x01\x01\x00\x02\x01\x03\x30\x00\x30\x00\x30\x00", 15);
  const size_t at = bytes.find(head);
  ASSERT_NE(at, std::string::npos);
  // Count -1 and two empty sequences, then the quadratic part.
  EXPECT_NE(bytes.find(std::string("\x02\x01\xff\x30\x00\x30\x00\x69", 8)), std::string::npos);
  ZLVLPptr back = read(file, nullptr, &s);
  ASSERT_EQ(s, 0);
  ASSERT_NE(back->qpdata, nullptr);
  EXPECT_EQ(back->qpdata->q->diagonal, 1);
  EXPECT_EQ(capture(back).q, (Dense{{{0, 0}, 3}}));
  int lincnt = -1, linsur = 0;
  ZLVNNZ quadcnt = 0, quadsur = 0;
  double r = 0;
  char sn = 0;
  ASSERT_EQ(ZLVgetqconstr(env, back, &lincnt, &quadcnt, &r, &sn, nullptr, nullptr, 0, &linsur,
                          nullptr, nullptr, nullptr, 0, &quadsur, 0),
            1207);
  EXPECT_EQ(lincnt, 0);
  EXPECT_EQ(linsur, 0);
  ZLVfreeprob(env, &back);
  // nnz -1: the Q element is skipped (its data ignored), the rest is read.
  std::string broken = bytes;
  broken[at + 2] = '\xff';
  const std::string f = tmp("negative.sav");
  std::ofstream(f, std::ios::binary) << broken;
  back = read(f, nullptr, &s);
  ASSERT_EQ(s, 0);
  EXPECT_EQ(ZLVgetnumqpnz(env, back), 0);
  EXPECT_EQ(back->qpdata, nullptr);
  EXPECT_EQ(ZLVgetnumqconstrs(env, back), 1);
  EXPECT_EQ(ZLVgetprobtype(env, back), ZLV_PROB_QCP);
  ZLVfreeprob(env, &back);
  ZLVfreeprob(env, &lp);
}

// Unknown names in a section: the first 20 warnings are printed, then one
// line counts the rest.
TEST_F(QpFiles, MpsWarningsAreCapped) {
  std::string text =
      "NAME q\nROWS\n N obj\n G r1\nCOLUMNS\n    x obj 1 r1 1\nRHS\n    rhs r1 1\nQUADOBJ\n";
  for (int k = 0; k < 25; ++k) text += "    nope" + std::to_string(k) + " x 1\n";
  text += "    x x 2\nENDATA\n";
  const std::string f = write_text("warn.mps", text);
  std::string warnings;
  ZLVCHANNELptr r, w, e, l;
  ASSERT_EQ(ZLVgetchannels(env, &r, &w, &e, &l), 0);
  auto sink = [](void *h, const char *t) { *static_cast<std::string *>(h) += t; };
  ASSERT_EQ(ZLVaddfuncdest(env, w, &warnings, sink), 0);
  int s = 0;
  ZLVLPptr lp = read(f, "MPS", &s);
  ASSERT_EQ(s, 0);
  size_t count = 0;
  for (size_t at = warnings.find("is not a variable"); at != std::string::npos;
       at = warnings.find("is not a variable", at + 1))
    ++count;
  EXPECT_EQ(count, 20u);
  EXPECT_NE(warnings.find("5 quadratic matrix warnings not printed.\n"), std::string::npos);
  EXPECT_EQ(capture(lp).q, (Dense{{{0, 0}, 2}}));
  ZLVdelfuncdest(env, w, &warnings, sink);
  ZLVfreeprob(env, &lp);
}

// A problem held scaled, whose Q keeps gaps between columns, is written
// from an unscaled copy: the stored Q is left bit for bit, two writes give
// the same file, and the file holds the user's values.
TEST_F(QpFiles, SavOfAScaledQIsReproducible) {
  int s = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &s, "q");
  double obj[2] = {1, 1}, lb[2] = {0, 0}, ub[2] = {1, 1}, rhs = 1, val[2] = {1, 1};
  int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
  char sense = 'G';
  ASSERT_EQ(ZLVcopylp(env, lp, 2, 1, 1, obj, &rhs, &sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  int qb[2] = {0, 5}, qc[2] = {2, 2}, qi[7] = {0, 1, 0, 0, 0, 0, 1};
  double qv[7] = {0.3, 0.7, 0, 0, 0, 0.7, 1.9};
  ASSERT_EQ(ZLVcopyquad(env, lp, qb, qc, qi, qv), 0);
  const Dense user = capture(lp).q;
  LpData *d = lp->lpdata;
  ZLVENV *inner = api_inner_env(env);
  auto *rs = static_cast<double *>(zlvsys_malloc(inner->allocator, sizeof(double) * d->rowcap));
  auto *cs = static_cast<double *>(zlvsys_malloc(inner->allocator, sizeof(double) * d->colcap));
  for (int i = 0; i < d->rowcap; ++i) rs[i] = 1.0;
  for (int j = 0; j < d->colcap; ++j) cs[j] = j == 0 ? 3.0 : 0.1;
  d->rowscale = d->act_rowscale = rs;
  d->colscale = d->act_colscale = cs;
  load_scale_matrix(lp, detmt_env_clock(inner));
  const QMatrix *q = lp->qpdata->q;
  const std::vector<double> stored(q->val, q->val + 7);
  std::string bytes[2];
  for (int k = 0; k < 2; ++k) {
    const std::string file = tmp("scaled" + std::to_string(k) + ".sav");
    ASSERT_EQ(ZLVwriteprob(env, lp, file.c_str(), nullptr), 0);
    std::ifstream in(file, std::ios::binary);
    bytes[k].assign(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(std::vector<double>(q->val, q->val + 7), stored);
  }
  EXPECT_EQ(bytes[0], bytes[1]);
  ZLVLPptr back = read(made.back(), nullptr, &s);
  ASSERT_EQ(s, 0);
  // Factors that are not powers of two round the unscaled values.
  const Dense got = capture(back).q;
  ASSERT_EQ(got.size(), user.size());
  for (const auto &[ij, v] : user) EXPECT_NEAR(got.at(ij), v, 1e-15 * std::fabs(v));
  EXPECT_EQ(back->qpdata->q->beg[1], 5);  // the gap is kept
  ZLVfreeprob(env, &back);
  ZLVfreeprob(env, &lp);
}

}  // namespace
