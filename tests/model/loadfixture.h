// Fixture of the problem-object tests: an open environment (optionally over
// the fault-injecting allocator) and a builder that hands model arrays to
// the constructor the way the loading path does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/failalloc.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

// A model in plain vectors; capacities default to the sizes.
struct ModelSpec {
  std::string name = "m";
  int32_t objsen = 1;
  std::vector<double> obj, lb, ub;
  std::vector<double> rhs, rng;
  std::string sense;
  std::vector<int64_t> beg;
  std::vector<int32_t> cnt, ind;
  std::vector<double> val;
  std::string ctype;
  std::vector<std::string> colnames, rownames;
  // Zero or less lets build_model pick the capacity. A value set here has to be no smaller than
  // the vectors it covers, because env_array copies every element of the vector into the block.
  int32_t colcap = 0, rowcap = 0;
  int64_t nzcap = 0;
};

// Small model used by several tests:
//   r0:  x0 + 2 x1         <= 4
//   r1: 3 x0        - x2   >= 1
//   r2:        x1  + 8 x2   = 2
//   r3:  x0 + 0.5 x2  in [1, 3]  (ranged)
inline ModelSpec small_model() {
  // Column 1 shows the layout: beg 3 and cnt 2 select entries 3 and 4, which are rows 0 and 2 with
  // values 2 and 1. For the ranged row r3, rhs 1 and rng 2 give the interval [1, 3].
  ModelSpec s;
  s.obj = {1, 2, 3};
  s.lb = {0, -1, 0};
  s.ub = {10, 5, 1e30};
  s.rhs = {4, 1, 2, 1};
  s.rng = {0, 0, 0, 2};
  s.sense = "LGER";
  s.beg = {0, 3, 5};
  s.cnt = {3, 2, 3};
  s.ind = {0, 1, 3, 0, 2, 1, 2, 3};
  s.val = {1, 3, 1, 2, 1, -1, 8, 0.5};
  s.colnames = {"x0", "x1", "x2"};
  s.rownames = {"r0", "r1", "r2", "r3"};
  return s;
}

// Copies v into a new block from the environment's allocator. The capacity is raised to at least
// one element, so an empty vector still yields a block; a failed allocation returns null and skips
// the copy. The cap must cover v.size().
template <class T>
T *env_array(ZLVENV *env, const std::vector<T> &v, int64_t cap) {
  T *p = load_alloc<T>(env->allocator, cap > 0 ? cap : 1, true);
  if (p != nullptr && !v.empty()) std::memcpy(p, v.data(), v.size() * sizeof(T));
  return p;
}

// An empty list gives a null set, which is how a model without names reaches the constructor. A
// failed create also gives null, so a test cannot tell the two apart from the pointer alone.
inline NameSet *env_names(ZLVENV *env, const std::vector<std::string> &names, int32_t prefix) {
  if (names.empty()) return nullptr;
  int status = 0;
  NameSet *set = nameset_create(env->allocator, static_cast<int32_t>(names.size()),
                                static_cast<int64_t>(names.size()) * 8, prefix, 0, &status);
  if (set == nullptr) return nullptr;
  std::vector<const char *> p;
  for (const auto &n : names) p.push_back(n.c_str());
  if (nameset_add(env->allocator, set, static_cast<int32_t>(p.size()), p.data()) != 0)
    nameset_free(env->allocator, &set);
  return set;
}

// Builds the problem through the constructor; status in *status. `arm`
// runs after the arrays are made, just before the constructor.
inline ZLVLP *build_model(ZLVENV *env, const ModelSpec &s, int *status,
                          const std::function<void()> &arm = {}) {
  // The objective fixes the column count and the right-hand sides fix the row count; the other
  // vectors are expected to agree with these two.
  const int32_t n = static_cast<int32_t>(s.obj.size());
  const int32_t m = static_cast<int32_t>(s.rhs.size());
  int32_t ranged = 0;
  for (char c : s.sense) ranged += c == 'R';
  // Each ranged row adds one spare column and one spare nonzero to the default capacities. The
  // small model has 3 columns, 8 nonzeros and one 'R' row, so colcap becomes 4 and nzcap 9.
  const int32_t colcap = s.colcap > 0 ? s.colcap : std::max(1, n + ranged);
  const int32_t rowcap = s.rowcap > 0 ? s.rowcap : std::max(1, m);
  const int64_t nzcap =
      s.nzcap > 0 ? s.nzcap : std::max<int64_t>(1, static_cast<int64_t>(s.val.size()) + ranged);
  char *name = load_alloc<char>(env->allocator, static_cast<int64_t>(s.name.size()) + 1, true);
  if (name != nullptr) std::memcpy(name, s.name.c_str(), s.name.size() + 1);
  double *obj = env_array(env, s.obj, colcap);
  double *lb = env_array(env, s.lb, colcap);
  double *ub = env_array(env, s.ub, colcap);
  double *rhs = env_array(env, s.rhs, rowcap);
  std::vector<char> sense(s.sense.begin(), s.sense.end());
  char *sen = env_array(env, sense, rowcap);
  // Without range data the constructor gets a null pointer, not an empty block; ctype below is
  // treated the same way.
  double *rng = s.rng.empty() ? nullptr : env_array(env, s.rng, rowcap);
  int64_t *beg = env_array(env, s.beg, colcap);
  int32_t *cnt = env_array(env, s.cnt, colcap);
  int32_t *ind = env_array(env, s.ind, nzcap);
  double *val = env_array(env, s.val, nzcap);
  std::vector<char> ct(s.ctype.begin(), s.ctype.end());
  char *ctype = s.ctype.empty() ? nullptr : env_array(env, ct, colcap);
  NameSet *cn = env_names(env, s.colnames, 'x');
  NameSet *rn = env_names(env, s.rownames, 'c');
  // Running the hook this late means that allocation failures armed in it hit the constructor's
  // own requests and not the arrays prepared above.
  if (arm) arm();
  // Pointers go in by address. Whatever they still hold after the call is freed below, on success
  // and failure alike, so an array kept by the problem must have had its pointer cleared by then.
  ZLVLP *lp = load_problem_from_arrays(env, status, &name, n, m, s.objsen, &obj, &rhs, &sen, &beg,
                                       &cnt, &ind, &val, &lb, &ub, &rng, &cn, &rn, colcap,
                                       rowcap, nzcap, &ctype);
  Allocator *a = env->allocator;
  zlvsys_free(a, &name);
  zlvsys_free(a, &obj);
  zlvsys_free(a, &lb);
  zlvsys_free(a, &ub);
  zlvsys_free(a, &rhs);
  zlvsys_free(a, &sen);
  zlvsys_free(a, &rng);
  zlvsys_free(a, &beg);
  zlvsys_free(a, &cnt);
  zlvsys_free(a, &ind);
  zlvsys_free(a, &val);
  zlvsys_free(a, &ctype);
  nameset_free(a, &cn);
  nameset_free(a, &rn);
  return lp;
}

// Column j of the structural matrix as (row, value) pairs.
inline std::vector<std::pair<int32_t, double>> column(const ZLVLP *lp, int32_t j) {
  std::vector<std::pair<int32_t, double>> c;
  const LpData *d = lp->lpdata;
  // The end comes from matcnt and not from the next column's begin, so spare room between columns
  // is not read as entries.
  for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k)
    c.emplace_back(d->matind[k], d->matval[k]);
  return c;
}

struct MsgLines {
  std::vector<std::string> lines;
  static void collect(void *handle, const char *text) {
    static_cast<MsgLines *>(handle)->lines.emplace_back(text);
  }
};

// A test that needs the fault-injecting allocator calls close() and then open() with it, since
// open() overwrites the handle without closing the previous environment.
class LoadTest : public ::testing::Test {
 protected:
  void SetUp() override { open(nullptr); }
  void TearDown() override { close(); }

  // A failed assertion leaves only this function; when it was called from SetUp, the test
  // framework then skips the test body.
  void open(zelvo_test::FailAllocator *fa) {
    int status = -1;
    handle = fa != nullptr
                 ? ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa->get()), &status)
                 : ZLVopenZELVO(&status);
    ASSERT_NE(handle, nullptr);
    env = api_inner_env(handle);
    ZLVCHANNELptr res, warn, err, log;
    ASSERT_EQ(ZLVgetchannels(handle, &res, &warn, &err, &log), 0);
    ZLVaddfuncdest(handle, err, &errors, MsgLines::collect);
    ZLVaddfuncdest(handle, warn, &warnings, MsgLines::collect);
  }
  // Clearing both pointers lets a test close early, as TearDown calls this again and then finds
  // nothing to close.
  void close() {
    if (handle != nullptr) ZLVcloseZELVO(&handle);
    handle = nullptr;
    env = nullptr;
  }

  // Uses EXPECT because the fatal assertions need a void function. The caller therefore still
  // receives a null problem on failure, and has to release a good one before the environment
  // closes.
  ZLVLP *build(const ModelSpec &s) {
    int status = -1;
    ZLVLP *lp = build_model(env, s, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(lp, nullptr);
    return lp;
  }

  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  MsgLines errors, warnings;
};
