// Special ordered sets: loading and appending in every width, weight order
// and unique weights, the argument checks, the query with its surplus rule,
// names, deletion and the infeasibility measure.
#include <functional>

#include "mip/miptest.h"
#include "support/failalloc.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/model/load.h"

namespace {

using SosTest = MipTest;

// One set of the given type.
struct Set {
  // Passed on as given, so a test can also hand over a character the library must refuse, such as
  // '3' or 'k'.
  char type;
  // Runs parallel to weights: entry k of both vectors describes one member, so both need the same
  // length.
  std::vector<int> members;
  std::vector<double> weights;
};

// Loads sets through one width of ZLVaddsos / ZLVcopysos.
using Loader = std::function<int(ZLVENVptr, ZLVLPptr, const std::vector<Set> &, char **)>;

// Flattens the sets into begin, index and weight arrays and calls fn with them. Nnz is named by
// the caller because it can't be deduced from the arguments; it must match the begin and count
// type of fn's signature.
template <class Nnz, class Fn>
int call_with(Fn fn, ZLVENVptr e, ZLVLPptr p, const std::vector<Set> &sets, char **names) {
  std::string types;
  std::vector<Nnz> beg;
  std::vector<int> ind;
  std::vector<double> wt;
  for (const Set &s : sets) {
    types += s.type;
    // Taken before the members are appended, so it is the offset where this set starts. Sets of 3
    // and 2 members in one call give begins 0 and 3.
    beg.push_back(Nnz(ind.size()));
    ind.insert(ind.end(), s.members.begin(), s.members.end());
    wt.insert(wt.end(), s.weights.begin(), s.weights.end());
  }
  return fn(e, p, int(sets.size()), Nnz(ind.size()), types.c_str(), beg.data(), ind.data(),
            wt.data(), names);
}

// One row per integer width of the interface, so that a test can run the same body over the add
// and copy routines of each width.
struct Width {
  const char *name;
  Loader add, copy;
};

// Entry 0 is the plain width, which tests use directly when the width doesn't matter to them. Each
// lambda fixes the Nnz type of call_with, which lets routines with different signatures share the
// Loader type.
const Width kWidths[] = {
    {"plain",
     [](ZLVENVptr e, ZLVLPptr p, const std::vector<Set> &s, char **n) {
       return call_with<ZLVNNZ>(ZLVaddsos, e, p, s, n);
     },
     [](ZLVENVptr e, ZLVLPptr p, const std::vector<Set> &s, char **n) {
       return call_with<ZLVNNZ>(ZLVcopysos, e, p, s, n);
     }},
    {"S",
     [](ZLVENVptr e, ZLVLPptr p, const std::vector<Set> &s, char **n) {
       return call_with<ZLVSNNZ>(ZLVSaddsos, e, p, s, n);
     },
     [](ZLVENVptr e, ZLVLPptr p, const std::vector<Set> &s, char **n) {
       return call_with<ZLVSNNZ>(ZLVScopysos, e, p, s, n);
     }},
    {"L",
     [](ZLVENVptr e, ZLVLPptr p, const std::vector<Set> &s, char **n) {
       return call_with<ZLVLNNZ>(ZLVLaddsos, e, p, s, n);
     },
     [](ZLVENVptr e, ZLVLPptr p, const std::vector<Set> &s, char **n) {
       return call_with<ZLVLNNZ>(ZLVLcopysos, e, p, s, n);
     }},
};

// The stored sets as read back through ZLVLgetsos.
std::vector<Set> stored(ZLVENVptr e, ZLVLPptr p) {
  // Reads in two passes: a call with no space gives the member count, then a second call fills
  // arrays of just that size.
  const int n = ZLVgetnumsos(e, p);
  std::vector<Set> out;
  // Without sets the last index n - 1 would be -1, so there is no range to ask for.
  if (n == 0) return out;
  ZLVLNNZ nz = 0, surplus = 0;
  std::string types(size_t(n), '?');
  std::vector<ZLVLNNZ> beg(static_cast<size_t>(n));
  const int first =
      ZLVLgetsos(e, p, &nz, types.data(), beg.data(), nullptr, nullptr, 0, &surplus, 0, n - 1);
  // With no space the surplus is minus the member count. It stays 0 when all the sets are empty,
  // and then the first call already succeeds.
  EXPECT_EQ(first, surplus < 0 ? 1207 : 0);
  std::vector<int> ind(size_t(-surplus));
  std::vector<double> wt(size_t(-surplus));
  // The space -surplus is passed by value and so is computed before the call writes the new
  // surplus into the same variable.
  EXPECT_EQ(ZLVLgetsos(e, p, &nz, types.data(), beg.data(), ind.data(), wt.data(), -surplus,
                       &surplus, 0, n - 1),
            0);
  EXPECT_EQ(surplus, 0);
  for (int k = 0; k < n; ++k) {
    // A set ends where the next one begins and the last ends at nz. Begins 0 and 2 with nz 5 give
    // the ranges [0, 2) and [2, 5).
    const ZLVLNNZ b = beg[size_t(k)], e2 = k + 1 < n ? beg[size_t(k) + 1] : nz;
    out.push_back({types[size_t(k)], std::vector<int>(ind.begin() + b, ind.begin() + e2),
                   std::vector<double>(wt.begin() + b, wt.begin() + e2)});
  }
  return out;
}

// Compares the order of sets and members as well as their values. Weights are compared exactly, so
// expected sets must list members in stored order, by increasing weight.
bool same(const std::vector<Set> &a, const std::vector<Set> &b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (a[k].type != b[k].type || a[k].members != b[k].members || a[k].weights != b[k].weights)
      return false;
  return true;
}

TEST_F(SosTest, LoadsSortedByWeightInEveryWidth) {
  for (const Width &w : kWidths) {
    SCOPED_TRACE(w.name);
    load(5);
    // Columns 3, 1, 0 with weights 30, 10, 5 must come back as 0, 1, 3 with 5, 10, 30: each weight
    // moves with its column, and the weight rather than the column decides the order.
    ASSERT_EQ(w.add(handle, lp, {{'1', {3, 1, 0}, {30, 10, 5}}}, nullptr), 0) << errors;
    // Sets alone make the problem a MIP, even when no column is an integer.
    EXPECT_EQ(ZLVgetprobtype(handle, lp), 1);
    ASSERT_EQ(w.add(handle, lp, {{'2', {4, 2}, {2, 1}}}, nullptr), 0) << errors;
    const std::vector<Set> want = {{'1', {0, 1, 3}, {5, 10, 30}}, {'2', {2, 4}, {1, 2}}};
    EXPECT_TRUE(same(stored(handle, lp), want));
    // A copy replaces every set.
    ASSERT_EQ(w.copy(handle, lp, {{'2', {1, 0}, {2, 1}}}, nullptr), 0) << errors;
    EXPECT_TRUE(same(stored(handle, lp), {{'2', {0, 1}, {1, 2}}}));
    // Copying an empty list is valid and clears the sets.
    ASSERT_EQ(w.copy(handle, lp, {}, nullptr), 0);
    EXPECT_EQ(ZLVgetnumsos(handle, lp), 0);
  }
}

TEST_F(SosTest, FailedLoadsKeepTheSetsTheProblemHad) {
  // The set that must survive each failing add and copy below.
  const std::vector<Set> before = {{'1', {0, 1}, {1, 2}}};
  struct Case {
    const char *what;
    // Value of the data check parameter during the failing calls. Cases with 0 must be refused
    // even though the check is off.
    int datacheck;
    std::vector<Set> sets;
    int status;
    // Text expected among the errors. The index in it is a position in the array passed, not a
    // column: for members {2, 7} in a problem of 4 columns it is 1, the place of the 7.
    const char *message;
  } cases[] = {
      {"weights 1e-11 apart", 0, {{'1', {2, 3}, {1.0, 1.0 + 1e-11}}}, 3010, ""},
      {"member beyond the columns", 0, {{'1', {2, 7}, {1, 2}}}, 1201,
       "Column index 1 out of range"},
      {"negative member", 0, {{'1', {-1, 2}, {1, 2}}}, 1201, "Column index 0 out of range"},
      {"duplicate member", 1, {{'1', {2, 2}, {1, 2}}}, 1222, ""},
      {"bad set type", 1, {{'3', {2, 3}, {1, 2}}}, 3009, "Illegal sostype entry 0"},
      // An undefined type would be dropped by the optimisers: refused always.
      {"bad set type, data check off", 0, {{'1', {2}, {1}}, {'k', {2, 3}, {1, 2}}}, 3009,
       "Illegal sostype entry 1"},
  };
  for (const Width &w : kWidths) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(w.name) + ": " + c.what);
      load(4);
      // Set explicitly for the valid add, then changed to the case's own value, so the setup does
      // not depend on the case that ran before.
      ASSERT_EQ(intparam(ZLV_PARAM_DATACHECK, 0), 0);
      ASSERT_EQ(w.add(handle, lp, before, nullptr), 0);
      ASSERT_EQ(intparam(ZLV_PARAM_DATACHECK, c.datacheck), 0);
      // Emptied so that the search below can't match a message from an earlier call.
      errors.clear();
      EXPECT_EQ(w.add(handle, lp, c.sets, nullptr), c.status);
      EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
      EXPECT_TRUE(same(stored(handle, lp), before));
      // A successful copy would replace the sets, so this shows that the old ones are not given up
      // before the new ones are accepted.
      EXPECT_EQ(w.copy(handle, lp, c.sets, nullptr), c.status);
      EXPECT_TRUE(same(stored(handle, lp), before));
    }
  }
  // Weights 1e-9 apart are distinct.
  EXPECT_EQ(kWidths[0].add(handle, lp, {{'1', {2, 3}, {1.0, 1.0 + 1e-9}}}, nullptr), 0);
}

TEST_F(SosTest, ArgumentChecksOfTheBodies) {
  load(3);
  const int ind[] = {0, 1};
  const double wt[] = {1, 2};
  const ZLVNNZ beg[] = {0};
  EXPECT_EQ(ZLVaddsos(handle, lp, -1, 2, "1", beg, ind, wt, nullptr), 1003);
  EXPECT_EQ(ZLVaddsos(handle, lp, 1, -2, "1", beg, ind, wt, nullptr), 1003);
  EXPECT_EQ(ZLVaddsos(handle, lp, 1, 2, nullptr, beg, ind, wt, nullptr), 1004);
  EXPECT_EQ(ZLVaddsos(handle, lp, 1, 2, "1", nullptr, ind, wt, nullptr), 1004);
  EXPECT_EQ(ZLVaddsos(handle, lp, 1, 2, "1", beg, nullptr, wt, nullptr), 1004);
  // With no sets and no members every array may be null, and the call succeeds without doing
  // anything.
  EXPECT_EQ(ZLVaddsos(handle, lp, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  // A begin of 3 lies past the member count of 2, whereas a begin equal to the count, as in end
  // below, just makes an empty set.
  const ZLVNNZ late[] = {3};
  EXPECT_EQ(ZLVaddsos(handle, lp, 1, 2, "1", late, ind, wt, nullptr), 1200);
  EXPECT_EQ(ZLVaddsos(handle, nullptr, 1, 2, "1", beg, ind, wt, nullptr), 1009);
  EXPECT_EQ(ZLVgetnumsos(handle, lp), 0);
  // Neither the refused calls nor the empty append may turn the LP into a MIP.
  EXPECT_EQ(ZLVgetprobtype(handle, lp), 0);
  // An append wants the member arrays whenever a member count is given; a
  // load only when its sets have members.
  const ZLVNNZ end[] = {2};
  EXPECT_EQ(ZLVaddsos(handle, lp, 1, 2, "1", end, nullptr, nullptr, nullptr), 1004);
  EXPECT_EQ(ZLVgetnumsos(handle, lp), 0);
  EXPECT_EQ(ZLVcopysos(handle, lp, 1, 2, "1", end, nullptr, nullptr, nullptr), 0);
  // The set counts although it has no members.
  EXPECT_EQ(ZLVgetnumsos(handle, lp), 1);
}

TEST_F(SosTest, QueryWithSurplusInNarrowWidths) {
  load(4);
  ASSERT_EQ(kWidths[0].add(handle, lp, {{'1', {0, 1}, {1, 2}}, {'2', {1, 2, 3}, {1, 2, 3}}},
                           nullptr),
            0);
  using Get = int (*)(ZLVCENVptr, ZLVCLPptr, int *, char *, int *, int *, double *, int, int *,
                      int, int);
  // The casts give both routines one type so that they can share a list. The L width has other
  // integer types and is called separately at the end.
  for (Get get : {static_cast<Get>(ZLVgetsos), static_cast<Get>(ZLVSgetsos)}) {
    errors.clear();
    // Started at values the query should not leave behind, so the checks show that it really wrote
    // its results.
    int nz = -1, surplus = 1, beg[2] = {7, 7};
    char types[2] = {};
    // A size query: silent 1207, types and zeroed begins, minus the members.
    EXPECT_EQ(get(handle, lp, &nz, types, beg, nullptr, nullptr, 0, &surplus, 0, 1), 1207);
    // The two sets have 2 + 3 members and no space is given: 0 - 5.
    EXPECT_EQ(surplus, -5);
    EXPECT_EQ(std::string(types, 2), "12");
    EXPECT_EQ(beg[1], 0);
    EXPECT_TRUE(errors.empty()) << errors;
    // Too little room is reported.
    int ind[5];
    double wt[5];
    EXPECT_EQ(get(handle, lp, &nz, types, beg, ind, wt, 4, &surplus, 0, 1), 1207);
    EXPECT_EQ(surplus, -1);
    EXPECT_FALSE(errors.empty());
    // Only the second set is asked for. Its 3 members fit exactly, and its begin is 0 because
    // begins count from the start of the returned arrays, not of the stored ones.
    EXPECT_EQ(get(handle, lp, &nz, types, beg, ind, wt, 3, &surplus, 1, 1), 0);
    EXPECT_EQ(nz, 3);
    EXPECT_EQ(beg[0], 0);
    EXPECT_EQ(ind[2], 3);
    EXPECT_EQ(wt[2], 3.0);
    // The surplus pointer is required even when the space is enough, here 3 for 2 members.
    EXPECT_EQ(get(handle, lp, &nz, types, beg, ind, wt, 3, nullptr, 0, 0), 1004);
    // An empty range needs no members: all the space is surplus.
    for (int b : {1, 7}) {
      // Both ranges end before they begin. The range 7 to 0 is accepted although there is no set
      // 7, since an empty range is not checked against the number of sets.
      surplus = -9;
      EXPECT_EQ(get(handle, lp, &nz, types, beg, ind, wt, 3, &surplus, b, 0), 0);
      EXPECT_EQ(surplus, 3);
      EXPECT_EQ(nz, 0);
    }
    // There is ample space, so the error comes from the end index 2, one past the last set.
    EXPECT_EQ(get(handle, lp, &nz, types, beg, ind, wt, 9, &surplus, 0, 2), 1200);
  }
  ZLVLNNZ lnz = -1, lsurplus = -9;
  EXPECT_EQ(ZLVLgetsos(handle, lp, &lnz, nullptr, nullptr, nullptr, nullptr, 6, &lsurplus, 2, 1), 0);
  EXPECT_EQ(lsurplus, 6);
  EXPECT_EQ(lnz, 0);
}

TEST_F(SosTest, NamesDefaultForEarlierSets) {
  load(4);
  ASSERT_EQ(kWidths[0].add(handle, lp, {{'1', {0, 1}, {1, 2}}, {'1', {1, 2}, {1, 2}}}, nullptr),
            0);
  EXPECT_FALSE(mipquery_sosnamelookup(lp));
  char buffer[16];
  // A default name is "s" and the index plus one, written to the caller's buffer.
  EXPECT_STREQ(mipquery_defaultsosname(lp, 1, buffer), "s2");
  char name[] = "pair";
  char *names[] = {name};
  // The first append with names gives the two earlier unnamed sets their default names, so that
  // every set has one from then on.
  ASSERT_EQ(kWidths[0].add(handle, lp, {{'2', {2, 3}, {1, 2}}}, names), 0);
  ASSERT_TRUE(mipquery_sosnamelookup(lp));
  EXPECT_STREQ(mipquery_defaultsosname(lp, 0, buffer), "s1");
  EXPECT_STREQ(mipquery_defaultsosname(lp, 1, buffer), "s2");
  EXPECT_STREQ(mipquery_defaultsosname(lp, 2, buffer), "pair");
  int index = -1;
  EXPECT_EQ(mipquery_getsosindex(env, lp, "pair", &index), 0);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(mipquery_getsosindex(env, lp, "none", &index), 1210);
  char *got[3];
  char store[32];
  int64_t surplus = 0;
  ASSERT_EQ(mipquery_getsosname(env, lp, got, store, sizeof store, &surplus, 1, 2), 0);
  EXPECT_STREQ(got[0], "s2");
  EXPECT_STREQ(got[1], "pair");
  EXPECT_EQ(mipquery_getsosname(env, lp, got, store, 4, &surplus, 1, 2), 1207);
  // "s2" and "pair" take 3 + 5 = 8 bytes with their terminators, and 4 were offered.
  EXPECT_EQ(surplus, 4 - 8);
  EXPECT_EQ(mipquery_getsosname(env, lp, got, store, 32, &surplus, 1, 3), 1200);
  const int which[] = {0};
  const char *renamed[] = {"first"};
  ASSERT_EQ(mipload_chgsosname(env, lp, 1, which, renamed), 0);
  EXPECT_STREQ(mipquery_defaultsosname(lp, 0, buffer), "first");
  const int beyond[] = {3};
  EXPECT_EQ(mipload_chgsosname(env, lp, 1, beyond, renamed), -1203);
  EXPECT_NE(errors.find("Row index"), std::string::npos) << errors;
}

TEST_F(SosTest, NamesThroughTheBodies) {
  load(3);
  ASSERT_EQ(kWidths[0].add(handle, lp, {{'1', {0, 1}, {1, 2}}}, nullptr), 0);
  char *got[2] = {};
  char store[32];
  int surplus = 0;
  errors.clear();
  // While no set has a name the query fails with 1219 instead of making up defaults.
  EXPECT_EQ(ZLVgetsosname(handle, lp, got, store, sizeof store, &surplus, 0, 0), 1219);
  EXPECT_NE(errors.find("1219"), std::string::npos);
  char name[] = "caf\xe9";  // the caller's encoding is ISO-8859-1
  char *names[] = {name};
  ASSERT_EQ(kWidths[0].add(handle, lp, {{'2', {1, 2}, {1, 2}}}, names), 0);
  errors.clear();
  EXPECT_EQ(ZLVgetsosname(handle, lp, got, store, 0, &surplus, 0, 1), 1207);
  EXPECT_LT(surplus, 0);
  EXPECT_TRUE(errors.empty()) << errors;
  ASSERT_EQ(ZLVgetsosname(handle, lp, got, store, sizeof store, &surplus, 0, 1), 0);
  EXPECT_STREQ(got[0], "s1");
  // The name must come back in the caller's encoding, byte for byte as it was given.
  EXPECT_STREQ(got[1], "caf\xe9");
  // 3 bytes for "s1" and 5 for the other name, terminators included; the accented letter counts as
  // one byte.
  EXPECT_EQ(surplus, int(sizeof store) - 8);
  ZLVSSIZE wide = 0;
  EXPECT_EQ(ZLVSgetsosname(handle, lp, got, store, 4, &wide, 0, 1), 1207);
  EXPECT_EQ(wide, 4 - 8);
  errors.clear();
  EXPECT_EQ(ZLVLgetsosname(handle, lp, got, store, 32, &wide, 0, 2), 1200);
  // The L width reports under the plain routine name: "ZLVLgetsosname" does not contain the text
  // searched for.
  EXPECT_NE(errors.find("ZLVgetsosname"), std::string::npos) << errors;
  int index = -1;
  EXPECT_EQ(ZLVgetsosindex(handle, lp, "caf\xe9", &index), 0);
  EXPECT_EQ(index, 1);
}

TEST_F(SosTest, DeletionKeepsNamesAndMembersInStep) {
  load(6);
  char a[] = "a", b[] = "b", c[] = "c", d[] = "d";
  char *names[] = {a, b, c, d};
  ASSERT_EQ(kWidths[0].add(handle, lp,
                           {{'1', {0, 1}, {1, 2}},
                            {'2', {2, 3, 4}, {1, 2, 3}},
                            {'1', {4, 5}, {1, 2}},
                            {'1', {5, 0}, {1, 2}}},
                           names),
            0);
  // On entry 1 marks a set for deletion. On return the array maps old to new indices: -1 for a
  // deleted set, otherwise its new place, so sets 1 and 3 become 0 and 1.
  int marks[] = {1, 0, 1, 0};
  ASSERT_EQ(mipload_delsetsos(env, lp, marks), 0);
  EXPECT_EQ(marks[0], -1);
  EXPECT_EQ(marks[1], 0);
  EXPECT_EQ(marks[2], -1);
  EXPECT_EQ(marks[3], 1);
  EXPECT_TRUE(same(stored(handle, lp), {{'2', {2, 3, 4}, {1, 2, 3}}, {'1', {5, 0}, {1, 2}}}));
  char buffer[16];
  // The name moved with its set from index 3 to 1.
  EXPECT_STREQ(mipquery_defaultsosname(lp, 1, buffer), "d");
  mipload_delsos(env, lp, 0, 0);
  EXPECT_TRUE(same(stored(handle, lp), {{'1', {5, 0}, {1, 2}}}));
  EXPECT_STREQ(mipquery_defaultsosname(lp, 0, buffer), "d");
  int all[] = {1};
  ASSERT_EQ(mipload_delsetsos(env, lp, all), 0);
  EXPECT_EQ(ZLVgetnumsos(handle, lp), 0);
  // Deleting the last set releases the whole record; code that reads it must expect null rather
  // than a record with no sets.
  EXPECT_EQ(lp->lpdata->sos, nullptr);
}

TEST_F(SosTest, DeletionAndLookupBodies) {
  load(4);
  ASSERT_EQ(kWidths[0].add(handle, lp, {{'1', {0, 1}, {1, 2}}, {'1', {2, 3}, {1, 2}}}, nullptr),
            0);
  int index = -1;
  errors.clear();
  // Without names the lookup answers 1219. Once names exist, an unknown one gives 1210.
  EXPECT_EQ(ZLVgetsosindex(handle, lp, "s1", &index), 1219);
  EXPECT_NE(errors.find("1219"), std::string::npos) << errors;
  char name[] = "third";
  char *names[] = {name};
  ASSERT_EQ(kWidths[0].add(handle, lp, {{'2', {1, 3}, {1, 2}}}, names), 0);
  EXPECT_EQ(ZLVgetsosindex(handle, lp, "third", &index), 0);
  EXPECT_EQ(index, 2);
  errors.clear();
  EXPECT_EQ(ZLVgetsosindex(handle, lp, "fourth", &index), 1210);
  EXPECT_EQ(ZLVgetsosindex(handle, lp, nullptr, &index), 1004);
  EXPECT_TRUE(errors.find("1210") == std::string::npos) << errors;
  // Range messages carry the width's routine name.
  struct Del {
    int (*del)(ZLVCENVptr, ZLVLPptr, int, int);
    const char *routine;
  } dels[] = {{ZLVdelsos, "ZLVdelsos"}, {ZLVSdelsos, "ZLVSdelsos"}, {ZLVLdelsos, "ZLVLdelsos"}};
  for (const Del &d : dels) {
    errors.clear();
    EXPECT_EQ(d.del(handle, lp, 1, 3), 1200);
    // The colon makes the match end at the full routine name, and the letter for the width keeps
    // the three names from matching each other.
    EXPECT_NE(errors.find(std::string(d.routine) + ":"), std::string::npos) << errors;
  }
  errors.clear();
  int nz = 0, surplus = 0;
  EXPECT_EQ(ZLVSgetsos(handle, lp, &nz, nullptr, nullptr, nullptr, nullptr, 0, &surplus, 0, 3),
            1200);
  EXPECT_NE(errors.find("ZLVSgetsos"), std::string::npos) << errors;
  ASSERT_EQ(ZLVdelsos(handle, lp, 0, 0), 0);
  EXPECT_EQ(ZLVgetsosindex(handle, lp, "third", &index), 0);
  // Deleting set 0 moved the named set from index 2 to 1, and the lookup must follow.
  EXPECT_EQ(index, 1);
  EXPECT_EQ(ZLVdelsetsos(handle, lp, nullptr), 1004);
  int marks[] = {0, 1};
  ASSERT_EQ(ZLVdelsetsos(handle, lp, marks), 0);
  EXPECT_EQ(marks[1], -1);
  EXPECT_TRUE(same(stored(handle, lp), {{'1', {2, 3}, {1, 2}}}));
  // The remaining type-1 set holds columns 2 and 3, both at 1. Only one may be nonzero, so the
  // other violates the set by 1.
  double x[4] = {0, 0, 1, 1}, infeas = -1;
  EXPECT_EQ(ZLVgetsosinfeas(handle, lp, x, &infeas, 0, 0), 0);
  EXPECT_EQ(infeas, 1.0);
  EXPECT_EQ(ZLVgetsosinfeas(handle, lp, x, nullptr, 0, 0), 1004);
  errors.clear();
  EXPECT_EQ(ZLVgetsosinfeas(handle, lp, x, &infeas, 0, 1), 1200);
  EXPECT_NE(errors.find("ZLVgetsosinfeas"), std::string::npos) << errors;
}

TEST_F(SosTest, Infeasibility) {
  load(4);
  ASSERT_EQ(kWidths[0].add(handle, lp,
                           {{'1', {0, 1, 2, 3}, {1, 2, 3, 4}}, {'2', {0, 1, 2, 3}, {1, 2, 3, 4}}},
                           nullptr),
            0);
  // The expected figures are the largest absolute value left outside the best choice of kept
  // members: one for type 1, two neighbours for type 2. For {1, 2, 3, 0} type 1 keeps the 3 and
  // leaves 2, while type 2 keeps 2 and 3 and leaves 1. It is not a sum, which would give 3 for
  // type 1.
  struct Case {
    std::vector<double> x;
    double sos1, sos2;
  } cases[] = {
      {{0, 0, 0, 0}, 0, 0},
      {{0, 5, 0, 0}, 0, 0},
      {{0, 5, -3, 0}, 3, 0},
      {{4, 0, 2, 0}, 2, 2},
      {{1, 2, 3, 0}, 2, 1},
      {{0, 1, 0, 7}, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.x));
    // Started at -1 so that an expected 0 shows the value was written.
    double infeas[2] = {-1, -1};
    ASSERT_EQ(mipquery_getsosinfeas(env, lp, c.x.data(), infeas, 0, 1), 0);
    EXPECT_EQ(infeas[0], c.sos1);
    EXPECT_EQ(infeas[1], c.sos2);
  }
  double out[1];
  EXPECT_EQ(mipquery_getsosinfeas(env, lp, cases[0].x.data(), nullptr, 0, 1), 1004);
  EXPECT_EQ(mipquery_getsosinfeas(env, lp, cases[0].x.data(), out, 0, 2), 1200);
}

TEST_F(SosTest, ClonesCarryTheSets) {
  load(3, "ICB");
  ASSERT_EQ(kWidths[0].add(handle, lp, {{'1', {2, 0}, {2, 1}}}, nullptr), 0);
  int status = 0;
  ZLVLPptr copy = ZLVcloneprob(handle, lp, &status);
  ASSERT_EQ(status, 0) << errors;
  EXPECT_TRUE(same(stored(handle, copy), {{'1', {0, 2}, {1, 2}}}));
  // Only the 'I' column counts here; the binary one does not.
  EXPECT_EQ(ZLVgetnumint(handle, copy), 1);
  ZLVfreeprob(handle, &copy);
  // Changing the problem to an LP drops the sets with the types.
  ASSERT_EQ(ZLVchgprobtype(handle, lp, 0), 0);
  EXPECT_EQ(ZLVgetnumsos(handle, lp), 0);
}

}  // namespace

namespace {

// Every allocation of an append and of an order copy made to fail in turn:
// the call answers 1001 and the problem keeps what it had; nothing leaks.
TEST(MipDataMemory, FailedAllocationsKeepTheData) {
  zelvo_test::FailAllocator fa;
  int st = -1;
  ZLVENVptr e = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ASSERT_EQ(st, 0);
  ZLVLPptr p = ZLVcreateprob(e, &st, "m");
  ASSERT_EQ(st, 0);
  double obj[4] = {1, 1, 1, 1};
  ASSERT_EQ(ZLVnewcols(e, p, 4, obj, nullptr, nullptr, "IIII", nullptr), 0);
  ASSERT_EQ(kWidths[0].add(e, p, {{'1', {0, 1}, {1, 2}}}, nullptr), 0);
  const std::vector<Set> before = stored(e, p);
  char name[] = "late";
  char *names[] = {name};
  int failures = 0;
  for (int k = 1;; ++k) {
    // The failing request is given as an absolute number, hence the requests made so far plus k.
    // Each round lets one more allocation through, until the call needs fewer than k and succeeds.
    fa.set_fail_at(fa.requests() + k);
    const int s = kWidths[0].add(e, p, {{'2', {3, 2}, {2, 1}}}, names);
    // Turned off at once, because reading the sets back may allocate too.
    fa.set_fail_at(0);
    if (s == 0) break;
    ++failures;
    ASSERT_EQ(s, 1001);
    EXPECT_TRUE(same(stored(e, p), before));
  }
  // Guards against a loop that proves nothing: the append must have met at least three separate
  // allocation failures.
  EXPECT_GT(failures, 2);
  // One set from before and one from the round that succeeded, so no failed round left a set
  // behind.
  EXPECT_EQ(ZLVgetnumsos(e, p), 2);
  const int idx[] = {1, 2};
  const int prio[] = {3, 4};
  ASSERT_EQ(ZLVcopyorder(e, p, 1, idx, prio, nullptr), 0);
  for (int k = 1;; ++k) {
    fa.set_fail_at(fa.requests() + k);
    const int s = ZLVcopyorder(e, p, 2, idx, prio, prio);
    fa.set_fail_at(0);
    if (s == 0) break;
    ASSERT_EQ(s, 1001);
    int cnt = 0, got[2] = {}, surplus = 0;
    ASSERT_EQ(ZLVgetorder(e, p, &cnt, got, nullptr, nullptr, 2, &surplus), 0);
    // The old order has one entry and the new one two, so a count of 1 shows that the old order is
    // still in place.
    EXPECT_EQ(cnt, 1);
  }
  // A deletion whose flush of pending changes fails keeps every set.
  const int rbeg[] = {0}, rind[] = {0, 3};
  const double rval[] = {1, 1}, rhs[] = {1};
  ASSERT_EQ(ZLVaddrows(e, p, 0, 1, 2, rhs, "L", rbeg, rind, rval, nullptr, nullptr), 0);
  failures = 0;
  for (int k = 1;; ++k) {
    // Declared inside the loop because the call writes new indices into the marks; each attempt
    // needs the original request.
    int marks[] = {1, 0};
    fa.set_fail_at(fa.requests() + k);
    const int s = ZLVdelsetsos(e, p, marks);
    fa.set_fail_at(0);
    if (s == 0) break;
    ++failures;
    ASSERT_EQ(s, 1001);
    EXPECT_EQ(ZLVgetnumsos(e, p), 2);
  }
  EXPECT_GT(failures, 0);
  EXPECT_EQ(ZLVgetnumsos(e, p), 1);
  ASSERT_EQ(ZLVfreeprob(e, &p), 0);
  ASSERT_EQ(ZLVcloseZELVO(&e), 0);
  // Checked only after the problem and the environment are closed, when each block taken from this
  // allocator must have been returned, including those of the failed calls.
  EXPECT_EQ(fa.live(), 0);
}

}  // namespace
