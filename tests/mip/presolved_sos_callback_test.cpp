// Legacy callbacks over a presolved MIP with special ordered sets, in the
// model's space (ZLV_PARAM_MIPCBREDLP 0): presolve removes the first set
// (its second member is fixed at 0), so the search holds the model's sets
// 1 and 2 as its sets 0 and 1. Set branches, set queries and node
// information name the model's sets.
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/model/load.h"

namespace {

constexpr int kN = 12;
const char kTypes[3] = {'1', '1', '2'};
// Members of each model set: the first {0, 1}, then four columns each.
std::vector<int> members(int set) {
  if (set == 0) return {0, 1};
  const int first = set == 1 ? 2 : 6;
  return {first, first + 1, first + 2, first + 3};
}

struct Seen {
  int calls = 0, set_branches = 0, set_nodes = 0, faults = 0, searched_cols = kN;
  std::string first;
  void fault(const std::string &what) {
    if (faults++ == 0) first = what;
  }
};

void check_set_queries(ZLVCENVptr env, void *cbdata, int where, Seen *s) {
  int count = -1;
  if (ZLVgetcallbacksosinfo(env, cbdata, where, 0, 0, 247, &count) != 0 || count != 3)
    return s->fault("set count " + std::to_string(count));
  for (int set = 0; set < 3; ++set) {
    char type = 0;
    int size = -1, satisfied = -1;
    if (ZLVgetcallbacksosinfo(env, cbdata, where, set, 0, 240, &type) != 0 || type != kTypes[set])
      return s->fault("type of set " + std::to_string(set));
    const std::vector<int> m = members(set);
    if (ZLVgetcallbacksosinfo(env, cbdata, where, set, 0, 241, &size) != 0 || size != int(m.size()))
      return s->fault("size of set " + std::to_string(set));
    for (int k = 0; k < size; ++k) {
      int col = -1;
      double weight = 0;
      if (ZLVgetcallbacksosinfo(env, cbdata, where, set, k, 244, &col) != 0 || col != m[size_t(k)] ||
          ZLVgetcallbacksosinfo(env, cbdata, where, set, k, 246, &weight) != 0 || weight != k + 1)
        return s->fault("member of set " + std::to_string(set));
    }
    int bad = 0;
    if (ZLVgetcallbacksosinfo(env, cbdata, where, set, size, 244, &bad) != 1200)
      return s->fault("member past the end");
    const int st = ZLVgetcallbacksosinfo(env, cbdata, where, set, 0, 242, &satisfied);
    // The removed set holds everywhere.
    if (st != 0 || (set == 0 && satisfied != 1)) return s->fault("satisfaction of set " + std::to_string(set));
  }
  int bad = 0;
  if (ZLVgetcallbacksosinfo(env, cbdata, where, 3, 0, 240, &bad) != 1200) s->fault("set past the end");
}

int branch_cb(ZLVCENVptr env, void *cbdata, int where, void *h, int type, int sos, int, int, const int *,
              const int *, const char *, const double *, const double *, int *action) {
  auto *s = static_cast<Seen *>(h);
  *action = 0;
  ++s->calls;
  const ZLVLP *solved = static_cast<MipRunContext *>(cbdata)->solved;
  if (solved != nullptr) s->searched_cols = std::min(s->searched_cols, solved->lpdata->cols);
  check_set_queries(env, cbdata, where, s);
  if (sos < 0) return 0;
  ++s->set_branches;
  if (sos != 1 && sos != 2) s->fault("branch on set " + std::to_string(sos));
  else if (type != kTypes[sos]) s->fault("branch type of set " + std::to_string(sos));
  return 0;
}

// Every open set node names a model set of its own type.
int node_cb(ZLVCENVptr env, void *cbdata, int where, void *h, int *, int *action) {
  auto *s = static_cast<Seen *>(h);
  *action = 0;
  ++s->calls;
  for (int k = 0; k < 1000; ++k) {
    char letter = 0;
    const int st = ZLVgetcallbacknodeinfo(env, cbdata, where, k, 206, &letter);
    if (st == 1200) break;
    if (st == 1003) continue;  // an empty slot of the node list
    if (st != 0) return s->fault("node type " + std::to_string(st)), 0;
    if (letter != '1' && letter != '2') continue;
    int set = -1;
    if (ZLVgetcallbacknodeinfo(env, cbdata, where, k, 208, &set) != 0 || set < 1 || set > 2 ||
        kTypes[set] != letter)
      return s->fault("node set " + std::to_string(set)), 0;
    ++s->set_nodes;
  }
  return 0;
}

class PresolvedSets : public MipTest {
 protected:
  // max r0 + a1 + 2 a2 + 2 a3 + a4 + b1 + b2 + b3 + b4 + y1 + y2 over
  // a1 + a2 + a3 + a4 <= 10, a2 + a3 <= 6, b1 + b4 <= 8, b2 + b3 <= 3,
  // y1 + y2 <= 1.5; r1 is fixed at 0; y binary, the rest in [0, 5].
  void build() {
    std::vector<double> obj = {1, 0, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1};
    std::vector<double> lb(kN, 0.0), ub(kN, 5.0);
    ub[1] = 0;
    ub[10] = ub[11] = 1;
    const std::vector<std::vector<int>> rows = {{2, 3, 4, 5}, {3, 4}, {6, 9}, {7, 8}, {10, 11}};
    const std::vector<double> rhs = {10, 6, 8, 3, 1.5};
    std::vector<int> beg, cnt, ind;
    std::vector<double> val;
    for (int j = 0; j < kN; ++j) {
      beg.push_back(int(ind.size()));
      for (int i = 0; i < int(rows.size()); ++i)
        for (int c : rows[size_t(i)])
          if (c == j) ind.push_back(i), val.push_back(1.0);
      cnt.push_back(int(ind.size()) - beg.back());
    }
    const std::string sense(rows.size(), 'L');
    ASSERT_EQ(ZLVcopylp(handle, lp, kN, int(rows.size()), -1, obj.data(), rhs.data(), sense.c_str(), beg.data(),
                        cnt.data(), ind.data(), val.data(), lb.data(), ub.data(), nullptr),
              0)
        << errors;
    ASSERT_EQ(ZLVcopyctype(handle, lp, "CCCCCCCCCCBB"), 0) << errors;
    std::vector<ZLVNNZ> sbeg;
    std::vector<int> sind;
    std::vector<double> swt;
    for (int set = 0; set < 3; ++set) {
      sbeg.push_back(ZLVNNZ(sind.size()));
      int k = 0;
      for (int c : members(set)) sind.push_back(c), swt.push_back(++k);
    }
    ASSERT_EQ(ZLVaddsos(handle, lp, 3, ZLVNNZ(sind.size()), kTypes, sbeg.data(), sind.data(), swt.data(), nullptr), 0)
        << errors;
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
    // The sets stay sets (no reformulation into binaries).
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREREFORM, 0), 0);
  }
  double solve() {
    EXPECT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    double z = 0;
    EXPECT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    return z;
  }
};

TEST_F(PresolvedSets, CallbacksNameTheModelsSets) {
  build();
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  const double expected = solve();
  // A fresh copy, searched on its presolved problem.
  ASSERT_EQ(ZLVfreeprob(handle, &lp), 0);
  int status = 0;
  lp = ZLVcreateprob(handle, &status, "sets");
  ASSERT_EQ(status, 0);
  build();
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPCBREDLP, 0), 0);
  Seen seen;
  ASSERT_EQ(ZLVsetbranchcallbackfunc(handle, branch_cb, &seen), 0);
  ASSERT_EQ(ZLVsetnodecallbackfunc(handle, node_cb, &seen), 0);
  EXPECT_NEAR(solve(), expected, 1e-6);
  EXPECT_EQ(seen.faults, 0) << seen.first;
  EXPECT_GT(seen.calls, 0) << results;
  EXPECT_LT(seen.searched_cols, kN);
  EXPECT_GT(seen.set_branches, 0);
  EXPECT_GT(seen.set_nodes, 0);
}

}  // namespace
