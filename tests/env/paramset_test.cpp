// Parameter sets.
#include "zelvo/env/paramset.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"

namespace {

// Runs a parameter set through its whole life: filling, reading, growing, deleting, applying,
// copying and a round trip through a file. SetUp opens a fresh environment and creates an empty
// set in it, and TearDown frees the set before closing that environment, so tests share nothing.
// Contents are read back through the typed getters and ids(), while capacities and store use are
// taken straight from the structure. The numeric return codes are part of what is pinned, with 0
// meaning success.
struct ParamSet : ::testing::Test {
  ZLVENV *env = nullptr;
  ZLVPARAMSET *set = nullptr;
  // A failed ASSERT leaves SetUp early, and gtest then skips the test body but still runs
  // TearDown, which is why TearDown tests both pointers. status starts at -1, so the final check
  // for 0 passes only if a call has written it.
  void SetUp() override {
    int status = -1;
    env = env_openzelvo(&status);
    ASSERT_NE(env, nullptr);
    set = paramset_create(env, &status);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(status, 0);
  }
  // The set goes first because freeing it needs its environment open. EXPECT rather than ASSERT
  // lets env_close run even when the free fails.
  void TearDown() override {
    if (set) {
      EXPECT_EQ(paramset_free(env, &set), 0);
    }
    if (env) env_close(&env);
  }
  // Returns the set's ids in the order paramset_getids reports them. The buffer has 64 slots; a
  // larger set would be refused and fail the expectation here.
  std::vector<int> ids() {
    int count = 0, surplus = 0;
    std::vector<int> out(64);
    EXPECT_EQ(paramset_getids(env, set, &count, out.data(), int(out.size()), &surplus), 0);
    out.resize(size_t(count));
    return out;
  }
};

TEST_F(ParamSet, CreateLinksIntoTheEnvironment) {
  EXPECT_EQ(set->node.kind, ENV_OBJ_PARAMSET);
  EXPECT_EQ(set->node.object, set);
  EXPECT_EQ(set->node.root_env, env);
  EXPECT_EQ(set->ints.capacity, 16);
  EXPECT_EQ(set->store_capacity, 1024);
  // Pins the structure's size, so a change of layout that alters it has to be made here as well.
  EXPECT_EQ(sizeof(ZLVPARAMSET), 160u);
  // A set left on the list is freed with the environment (checked by the
  // sanitizer build): drop our pointer.
  int status = 0;
  ZLVPARAMSET *other = paramset_create(env, &status);
  ASSERT_NE(other, nullptr);
  (void)other;
}

TEST_F(ParamSet, AddReplaceTypesAndOrder) {
  EXPECT_EQ(paramset_addint(env, set, 1067, 4), 0);
  EXPECT_EQ(paramset_adddbl(env, set, 1014, 1e-7), 0);
  EXPECT_EQ(paramset_addlong(env, set, 1020, 99), 0);
  EXPECT_EQ(paramset_addint(env, set, 1001, 0), 0);
  EXPECT_EQ(paramset_addint(env, set, 1067, 8), 0);  // replaces in place
  EXPECT_EQ(paramset_addstr(env, set, 1064, "/tmp"), 0);
  EXPECT_EQ(paramset_addint(env, set, 1020, 1), 1013);  // long parameter
  EXPECT_EQ(paramset_addlong(env, set, 1067, 1), 1013);
  EXPECT_EQ(paramset_adddbl(env, set, 1011, 1), 1013);  // unknown
  EXPECT_EQ(paramset_addstr(env, set, 1014, "x"), 1013);
  // Values are not range-checked here.
  EXPECT_EQ(paramset_addint(env, set, 1035, 99), 0);
  // Ids come grouped by type, ints, longs, doubles, then strings, and in order of first insertion
  // within a group. So 1020 follows 1035 although it was added earlier, and 1067 keeps first place
  // although it was added again after 1001.
  EXPECT_EQ(ids(), (std::vector<int>{1067, 1001, 1035, 1020, 1014, 1064}));
  int32_t i = 0;
  int64_t l = 0;
  double d = 0;
  char buf[PARAM_STR_SIZE];
  EXPECT_EQ(paramset_getint(env, set, 1067, &i), 0);
  EXPECT_EQ(i, 8);
  EXPECT_EQ(paramset_getint(env, set, 1020, &i), 1013);  // held as a long entry
  EXPECT_EQ(paramset_getlong(env, set, 1020, &l), 0);
  EXPECT_EQ(l, 99);
  EXPECT_EQ(paramset_getdbl(env, set, 1014, &d), 0);
  EXPECT_EQ(d, 1e-7);
  EXPECT_EQ(paramset_getstr(env, set, 1064, buf), 0);
  EXPECT_STREQ(buf, "/tmp");
  EXPECT_EQ(paramset_contains(set, 1014), 1);
  EXPECT_EQ(paramset_contains(set, 1015), 0);
  EXPECT_EQ(paramset_contains(nullptr, 1014), 0);
  paramset_clear(set);
  EXPECT_TRUE(ids().empty());
  // Clearing drops the entries but keeps the allocated slots.
  EXPECT_EQ(set->ints.capacity, 16);
}

TEST_F(ParamSet, ListsAndStoreGrow) {
  // 17 distinct int parameters: capacity 16 -> 42.
  int added = 0;
  int n = 0;
  const ParamDescriptor *t = zlvparams_table(&n);
  // Walks the parameter table to collect 17 different int ids, since adding one id again would
  // only replace its entry. The running number serves as the value, which works because adding
  // does not check ranges.
  for (int k = 0; k < n && added < 17; ++k) {
    if (param_type(&t[k]) != PARAMTYPE_INT) continue;
    ASSERT_EQ(paramset_addint(env, set, t[k].id, added), 0);
    ++added;
  }
  EXPECT_EQ(set->ints.count, 17);
  EXPECT_EQ(set->ints.capacity, 42);

  // Replacing a string by a shorter one reuses its bytes; a longer one
  // appends a copy.
  ASSERT_EQ(paramset_addstr(env, set, 1064, "sixchr"), 0);
  // The string's address and the bytes used are noted here, so the next two replacements can be
  // told apart as reuse or append.
  const char *first = set->strs.values[0];
  int64_t used = set->store_used;
  ASSERT_EQ(paramset_addstr(env, set, 1064, "abc"), 0);
  // "abc" needs 4 bytes with its terminator and fits in the 7 that "sixchr" took.
  EXPECT_EQ(set->strs.values[0], first);
  EXPECT_EQ(set->store_used, used);
  ASSERT_EQ(paramset_addstr(env, set, 1064, "eightchr"), 0);
  EXPECT_NE(set->strs.values[0], first);
  // "eightchr" takes 8 characters and a terminator, 9 bytes. The 7 bytes of the old string stay
  // counted as used.
  EXPECT_EQ(set->store_used, used + 9);

  ASSERT_EQ(paramset_addstr(env, set, 1106, ".mps"), 0);
  std::string big(2000, 'q');
  ASSERT_EQ(paramset_addstr(env, set, 1134, big.c_str()), 0);
  // The 2001 bytes of the long string do not fit in 1024. The expected size equals 2 * 1024 + 2001
  // = 4049.
  EXPECT_EQ(set->store_capacity, 4049);
  char buf[PARAM_STR_SIZE];
  // Growing the store may move it, so the strings added earlier must still be found through their
  // entries afterwards.
  EXPECT_EQ(paramset_getstr(env, set, 1064, buf), 0);
  EXPECT_STREQ(buf, "eightchr");
  EXPECT_EQ(paramset_getstr(env, set, 1106, buf), 0);
  EXPECT_STREQ(buf, ".mps");
  // Too long for a caller's 512-byte buffer: refused, not cut or overrun.
  EXPECT_EQ(paramset_getstr(env, set, 1134, buf), 1026);
  // buf held ".mps" before the refused call, so the empty text shows that a refusal clears the
  // caller's buffer.
  EXPECT_STREQ(buf, "");
  // Applying it fails like the setter.
  paramset_clear(set);
  ASSERT_EQ(paramset_addstr(env, set, 1134, big.c_str()), 0);
  EXPECT_EQ(paramset_apply(env, set), 1026);
}

TEST_F(ParamSet, GetIdsMeasuresAndDeleteKeepsOrder) {
  paramset_adddbl(env, set, 1013, 0.02);
  paramset_adddbl(env, set, 1014, 1e-7);
  paramset_adddbl(env, set, 1016, 1e-7);
  int count = -1, surplus = 0;
  // With no room the call measures: count is 0 and surplus is room minus need, 0 - 3 = -3.
  EXPECT_EQ(paramset_getids(env, set, &count, nullptr, 0, &surplus), 1207);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(surplus, -3);
  int buf[2];
  // Two slots for three ids give count 0 rather than a partial list, unlike zlvparams_getchgparam,
  // which reports the ids that fit.
  EXPECT_EQ(paramset_getids(env, set, &count, buf, 2, &surplus), 1207);
  EXPECT_EQ(count, 0);
  // A null buffer with enough claimed room succeeds and reports the count alone.
  EXPECT_EQ(paramset_getids(env, set, &count, nullptr, 3, &surplus), 0);
  EXPECT_EQ(count, 3);
  paramset_del(env, set, 1014);
  paramset_del(env, set, 1014);  // absent: ignored
  paramset_del(env, set, 1011);  // unknown: ignored
  EXPECT_EQ(ids(), (std::vector<int>{1013, 1016}));
  double d = 0;
  EXPECT_EQ(paramset_getdbl(env, set, 1016, &d), 0);
  EXPECT_EQ(d, 1e-7);
}

TEST_F(ParamSet, ApplyStopsAtTheFirstFailure) {
  paramset_addint(env, set, 1067, 3);
  paramset_addint(env, set, 1001, 7);  // out of range
  paramset_addint(env, set, 1006, 1);
  paramset_addint(env, set, 1053, 1);
  // Entries are applied in set order: 1067 is stored, 1001 fails because 7 exceeds its maximum of
  // 2, and 1006 and 1053 are not reached. Nothing is rolled back, so 1067 keeps its new value of
  // 3.
  EXPECT_EQ(paramset_apply(env, set), 1015);
  int32_t v = 0;
  zlvparams_get_int(env, 1067, &v);
  EXPECT_EQ(v, 3);
  zlvparams_get_int(env, 1006, &v);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(paramset_apply(env, nullptr), 0);

  // With the bad entry gone the same set applies, now with one more entry of each type.
  paramset_del(env, set, 1001);
  paramset_addint(env, set, 1124, 11);
  paramset_addlong(env, set, 1020, 500);
  paramset_adddbl(env, set, 1039, 12.5);
  paramset_addstr(env, set, 1064, "w");
  EXPECT_EQ(paramset_apply(env, set), 0);
  zlvparams_get_int(env, 1053, &v);
  // The overall result was 0 although this entry was passed over, so success does not mean that
  // every entry took effect.
  EXPECT_EQ(v, 0);  // never applied
  // Applying 1124 has the setter's side effect: the random state takes the new seed.
  EXPECT_EQ(env->rand_state, 11u);
  int64_t l = 0;
  zlvparams_get_long(env, 1020, &l);
  EXPECT_EQ(l, 500);
  double d = 0;
  zlvparams_get_dbl(env, 1039, &d);
  EXPECT_EQ(d, 12.5);
}

// Entries whose parameter was fixed after they were added are passed over,
// of every type; the others are applied.
TEST_F(ParamSet, ApplyPassesOverFixedParameters) {
  paramset_addint(env, set, 1067, 3);
  paramset_addint(env, set, 1006, 1);
  paramset_addlong(env, set, 1020, 500);
  paramset_adddbl(env, set, 1039, 12.5);
  paramset_addstr(env, set, 1064, "w");
  // One id of each type is fixed, after the adds; 1006 stays free to show that the remaining
  // entries are still applied.
  for (int id : {1067, 1020, 1039, 1064}) {
    ASSERT_EQ(zlvparams_fixparam(env, id), 0);
  }
  EXPECT_EQ(paramset_apply(env, set), 0);
  int32_t v = 0;
  zlvparams_get_int(env, 1067, &v);
  EXPECT_EQ(v, 0);
  zlvparams_get_int(env, 1006, &v);
  EXPECT_EQ(v, 1);
  int64_t l = 0;
  zlvparams_get_long(env, 1020, &l);
  EXPECT_NE(l, 500);
  double d = 0;
  zlvparams_get_dbl(env, 1039, &d);
  // The fixed time limit still reads as its default, 1e75, and not the 12.5 held in the set.
  EXPECT_EQ(d, 1e75);
  char text[512] = {};
  zlvparams_get_str(env, 1064, text);
  EXPECT_STRNE(text, "w");
}

TEST_F(ParamSet, FromArraysAndFree) {
  const int iid[] = {1067, 1020};
  const int ival[] = {2, 2100000000};
  const int did[] = {1014};
  const double dval[] = {1e-8};
  const int sid[] = {1064};
  const char *sval[] = {"dir"};
  int status = -1;
  // Each type is passed as a count, an id array and a value array, in the order int, long, double,
  // string. A count of 0 goes with null arrays.
  ZLVPARAMSET *s = paramset_from_arrays(env, 2, iid, ival, 0, nullptr, nullptr, 1, did, dval, 1,
                                        sid, sval, &status);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(status, 0);
  int64_t l = 0;
  EXPECT_EQ(paramset_getlong(env, s, 1020, &l), 0);
  // The int array may name a long parameter, which paramset_addint refuses, and the entry is then
  // held as a long. The value stays 2100000000, whereas uset_setintparam would turn it into the
  // long bound 9223372036800000000.
  EXPECT_EQ(l, 2100000000);  // sign-extended, not mapped
  EXPECT_EQ(paramset_free(env, &s), 0);
  EXPECT_EQ(s, nullptr);

  // 1067 is accepted and 1014, a double parameter, stops the int list with 1013, leaving one
  // entry. 1001 must not be reached, since ival has only two values. The partly filled set is
  // still returned and the caller has to free it.
  const int bad[] = {1067, 1014, 1001};
  s = paramset_from_arrays(env, 3, bad, ival, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr,
                           nullptr, &status);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(status, 1013);
  EXPECT_EQ(s->ints.count, 1);
  EXPECT_EQ(paramset_free(env, &s), 0);
  ZLVPARAMSET *none = nullptr;
  EXPECT_EQ(paramset_free(env, &none), 0);
  EXPECT_EQ(paramset_free(env, nullptr), 0);

  // A set of another environment is refused.
  int st = 0;
  ZLVENV *other = env_openzelvo(&st);
  ASSERT_NE(other, nullptr);
  ZLVPARAMSET *foreign = paramset_create(other, &st);
  // The refusal leaves the pointer set, so the set still has to be freed through its own
  // environment before that one is closed.
  EXPECT_EQ(paramset_free(env, &foreign), 1002);
  EXPECT_NE(foreign, nullptr);
  EXPECT_EQ(paramset_free(other, &foreign), 0);
  env_close(&other);
}

// Copying goes through the public operations of both environments.
TEST_F(ParamSet, CopyThroughThePublicOperations) {
  int type = 0;
  ASSERT_EQ(ZLVgetparamtype(env, 1001, &type), 0);
  EXPECT_EQ(type, 1);
  paramset_addint(env, set, 1067, 6);
  paramset_addlong(env, set, 1020, 9);
  paramset_adddbl(env, set, 1014, 1e-8);
  paramset_addstr(env, set, 1064, "dir");
  int status = 0;
  ZLVPARAMSET *dst = paramset_create(env, &status);
  paramset_addint(env, dst, 1001, 0);  // kept: the source lacks it
  paramset_addint(env, dst, 1067, 1);  // overwritten
  // A null source counts as nothing to copy, while a null destination is an error.
  EXPECT_EQ(paramset_copy(env, dst, nullptr), 0);
  EXPECT_EQ(paramset_copy(env, nullptr, set), 1003);
  // Copying merges: ids in the source are added or overwritten, and ids found only in the
  // destination stay.
  ASSERT_EQ(paramset_copy(env, dst, set), 0);
  int32_t i = 0;
  int64_t l = 0;
  double d = 0;
  char buf[PARAM_STR_SIZE];
  EXPECT_EQ(paramset_getint(env, dst, 1067, &i), 0);
  EXPECT_EQ(i, 6);
  EXPECT_EQ(paramset_getint(env, dst, 1001, &i), 0);
  EXPECT_EQ(paramset_getlong(env, dst, 1020, &l), 0);
  EXPECT_EQ(l, 9);
  EXPECT_EQ(paramset_getdbl(env, dst, 1014, &d), 0);
  EXPECT_EQ(d, 1e-8);
  EXPECT_EQ(paramset_getstr(env, dst, 1064, buf), 0);
  EXPECT_STREQ(buf, "dir");
  paramset_free(env, &dst);
}

TEST_F(ParamSet, WriteAndReadBack) {
  // mkdtemp replaces the X characters in place, so this has to be a writable array.
  char dir[] = "/tmp/zelvo_paramset_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/set.prm";
  paramset_addint(env, set, 1067, 6);
  paramset_addint(env, set, 1017, 2);  // internal: written by number
  paramset_adddbl(env, set, 1014, 0.1);
  paramset_addstr(env, set, 1064, "a \"b\"%");
  EXPECT_EQ(paramset_write(env, set, ""), 1421);
  EXPECT_EQ(paramset_write(env, set, nullptr), 1421);
  ASSERT_EQ(paramset_write(env, set, path.c_str()), 0);
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  // Doubles are written with 17 significant digits, enough to read back the identical value, hence
  // 0.10000000000000001 for 0.1. Inside quoted strings a quote becomes %22 and the percent sign
  // itself becomes %25, so that decoding is unambiguous.
  EXPECT_EQ(ss.str(),
            "ZELVO Parameter File Version 22.1.0.0\n"
            "ZLVPARAM_Threads                                 6\n"
            "1017                                             2\n"
            "ZLVPARAM_Simplex_Tolerances_Optimality           0.10000000000000001\n"
            "ZLVPARAM_WorkDir                                 \"a %22b%22%25\"\n");
  int status = 0;
  ZLVPARAMSET *back = paramset_create(env, &status);
  ASSERT_EQ(paramset_readcopy(env, back, path.c_str()), 0);
  int32_t i = 0;
  double d = 0;
  char buf[PARAM_STR_SIZE];
  EXPECT_EQ(paramset_getint(env, back, 1017, &i), 0);
  EXPECT_EQ(i, 2);
  EXPECT_EQ(paramset_getdbl(env, back, 1014, &d), 0);
  EXPECT_EQ(d, 0.1);
  EXPECT_EQ(paramset_getstr(env, back, 1064, buf), 0);
  EXPECT_STREQ(buf, "a \"b\"%");
  paramset_free(env, &back);
  // The file must go first, because rmdir removes only an empty directory.
  std::remove(path.c_str());
  rmdir(dir);
}

}  // namespace
