// Fixture of the indicator presolve tests: columns of given types and
// bounds, rows and indicator constraints built through the callable
// interface and the model's indicator add, and readers of the problem's
// indicator set, rows and columns.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/aggind.h"
#include "zelvo/presolve/preind.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"

// Each test gets its own environment and an empty problem from SetUp, fills the problem with
// columns first and then the rows and indicators that refer to them by index, and reads the result
// back as plain values it can compare. Error text collects in one string that the building helpers
// print when a call fails. A fatal assertion inside a helper ends only that helper, so the test
// body carries on after it.
class PreindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    ASSERT_EQ(status, 0);
    env = api_inner_env(handle);
    message_addfuncdest(env, env_error_channel(env), &errors, capture);
    lp = ZLVcreateprob(handle, &status, "ind");
    ASSERT_EQ(status, 0);
  }
  // Undoes SetUp in reverse, the environment last because the two calls before it still use it. A
  // test may call TearDown and then SetUp to start on an empty problem; the collected error text
  // carries over.
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    message_delfuncdest(env, env_error_channel(env), &errors, capture);
    ZLVcloseZELVO(&handle);
  }
  // Static so that it can be passed as a plain function pointer; the handle is the address of the
  // string to append to.
  static void capture(void *h, const char *text) { *static_cast<std::string *>(h) += text; }

  // Columns x0.. of the given types with bounds [lb, ub].
  void cols(const std::string &types, std::vector<double> lb, std::vector<double> ub) {
    const int n = int(types.size());
    std::vector<double> obj(size_t(n), 0.0);
    ASSERT_EQ(ZLVnewcols(handle, lp, n, obj.data(), lb.data(), ub.data(), types.c_str(), nullptr),
              0)
        << errors;
  }
  void row(std::vector<int> ind, std::vector<double> val, char sense, double rhs) {
    const ZLVNNZ beg = 0;
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, int(ind.size()), &rhs, &sense, &beg, ind.data(),
                         val.data(), nullptr, nullptr),
              0)
        << errors;
  }
  // Type 1 is z -> row, 2 the reverse direction only, 3 both; a nonzero compl_ makes the
  // constraint act on z = 0 instead of z = 1.
  void ind(int z, int compl_, std::vector<int> idx, std::vector<double> val, char sense,
           double rhs, int type, const char *name = nullptr, double tol = 0) {
    ASSERT_EQ(constraints_add_indicator(env, lp, z, compl_, int(idx.size()), sense, rhs, tol,
                                        idx.data(), val.data(), type, name),
              0)
        << errors;
  }
  int set_int(int id, int v) { return ZLVsetintparam(handle, id, v); }
  int set_dbl(int id, double v) { return ZLVsetdblparam(handle, id, v); }

  const IndicatorSet *set() const { return lp->lpdata->indset; }
  struct Entry {
    int z, lin, state;
    char sense;
    double rhs;
    int bigm;
    std::string name;
    bool operator==(const Entry &o) const {
      return z == o.z && lin == o.lin && state == o.state && sense == o.sense && rhs == o.rhs &&
             bigm == o.bigm && name == o.name;
    }
  };
  std::vector<Entry> entries() const {
    std::vector<Entry> out;
    const IndicatorSet *s = set();
    // A problem with no indicator set gives an empty list, the same as a set with no entries.
    for (int i = 0; s != nullptr && i < s->count; ++i)
      out.push_back({s->indcol[i], s->lincol[i], s->state[i], s->sense[i], s->rhs[i],
                     s->bigmrow[i],
                     s->names != nullptr ? nameset_getname(s->names, i) : std::string()});
    return out;
  }
  int nrows() { return ZLVgetnumrows(handle, lp); }
  int ncols() { return ZLVgetnumcols(handle, lp); }
  std::string rowname(int i) {
    const NameSet *n = lp->lpdata->rownames;
    const char *s = n != nullptr ? nameset_getname(n, i) : nullptr;
    return s != nullptr ? s : "";
  }
  // An empty result means no name was found, as in rowname.
  std::string colname(int j) {
    const NameSet *n = lp->lpdata->colnames;
    const char *s = n != nullptr ? nameset_getname(n, j) : nullptr;
    return s != nullptr ? s : "";
  }
  // Row i as "coef*col ... sense rhs".
  std::string rowtext(int i) {
    // There is room for 64 entries. Coefficients and right-hand side are cut to integers, so x0 +
    // x1 <= 3 reads "1*0 1*1 L 3" and a coefficient of 1.5 would also print as 1; use whole
    // numbers in rows compared this way.
    int nz = 0, sur = 0, beg = 0;
    std::vector<int> ix(64);
    std::vector<double> vx(64);
    EXPECT_EQ(ZLVgetrows(handle, lp, &nz, &beg, ix.data(), vx.data(), 64, &sur, i, i), 0);
    char sense = 0;
    double rhs = 0;
    ZLVgetsense(handle, lp, &sense, i, i);
    ZLVgetrhs(handle, lp, &rhs, i, i);
    std::string t;
    for (int k = 0; k < nz; ++k) t += std::to_string(int(vx[size_t(k)])) + "*" + std::to_string(ix[size_t(k)]) + " ";
    return t + sense + " " + std::to_string(int(rhs));
  }

  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLPptr lp = nullptr;
  std::string errors;
};
