// Parameter profiles of sub-solves: the conditional rows of the sub-MIP
// profile, its fixed values, repeat application, no deterministic time,
// the child opener applying it after the parameter file while the parent
// keeps its settings, and the raw writer.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/mipheur7.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/runtime/detmt.h"

namespace {

// Checks which parameter values the sub-solve profile leaves in an environment, and that the raw
// writer can store values the ordinary setter refuses. The readers here widen any integer
// parameter to 64 bits and take a bitwise snapshot of the non-string slots, so a test can compare
// one value or the whole state. The tests seed a state, through the raw writer where needed, apply
// the profile directly or through the child opener, then read back. Snapshots taken before and
// after show that a step changed nothing else.
class ProfileTest : public MipTest {
 protected:
  int64_t value(ZLVENV *e, int id) {
    int type = 0;
    EXPECT_EQ(zlvparams_gettype(e, id, &type), 0) << id;
    // Long parameters have their own getter; the others go through the int getter and are widened,
    // so expectation tables can hold int64_t throughout.
    if (type == PARAMTYPE_LONG) {
      int64_t v = 0;
      zlvparams_get_long(e, id, &v);
      return v;
    }
    int32_t v = 0;
    EXPECT_EQ(zlvparams_get_int(e, id, &v), 0) << id;
    return v;
  }
  double dvalue(ZLVENV *e, int id) {
    double v = 0;
    EXPECT_EQ(zlvparams_get_dbl(e, id, &v), 0) << id;
    return v;
  }
  // Every numeric slot of env, hidden ones included.
  std::vector<int64_t> slots(ZLVENV *e) {
    std::vector<int64_t> out;
    int n = 0;
    const ParamDescriptor *t = zlvparams_table(&n);
    for (int i = 0; i < n; ++i) {
      const int type = param_type(&t[i]);
      // Strings have no fixed-width value to copy, so a changed string parameter does not show up
      // in a snapshot.
      if (type == PARAMTYPE_STR) continue;
      int64_t bits = 0;
      // An int fills only 4 of the 8 bytes, so bits must start at zero or stale bytes would make
      // equal slots differ. Doubles are kept as bit patterns; the results serve for equality only,
      // not as numbers.
      std::memcpy(&bits, zlvparams_value_ptr(e, t[i].id), type == PARAMTYPE_INT ? 4 : 8);
      out.push_back(bits);
    }
    return out;
  }
};

TEST_F(ProfileTest, ConditionalRows) {
  struct Case {
    const char *what;
    int set_id;
    int64_t set_value;  // written raw, so hidden values need no setter
    int read_id;
    int64_t expect;
  };
  // Rows sit on both sides of a condition: a node limit of 2000 still sets 2116 to -1, while 2001
  // leaves it at 0. For 2182, 24 is 16 + 8, so losing bit 4 leaves 8, while 9 is 8 + 1 and has no
  // such bit to lose.
  const Case cases[] = {
      {"node limit 2000 gates", ZLV_PARAM_NODELIM, 2000, 2116, -1},
      {"node limit 2001 keeps", ZLV_PARAM_NODELIM, 2001, 2116, 0},
      {"cut passes kept while 2177 is 1", 2177, 1, ZLV_PARAM_CUTPASS, 0},
      {"cut passes off with 2177 at 0", 2177, 0, ZLV_PARAM_CUTPASS, -1},
      {"start algorithm kept", ZLV_PARAM_SUBMIPSTARTALG, 0, ZLV_PARAM_STARTALG, 0},
      {"start algorithm copied", ZLV_PARAM_SUBMIPSTARTALG, 3, ZLV_PARAM_STARTALG, 3},
      {"sub algorithm copied", ZLV_PARAM_SUBMIPSUBALG, 4, ZLV_PARAM_SUBALG, 4},
      {"scaling copied", ZLV_PARAM_SUBMIPSCAIND, -1, ZLV_PARAM_SCAIND, -1},
      {"2149 set by the parent stays", 2149, 1, 2149, 1},
      {"2149 at its default becomes 2", 2149, 0, 2149, 2},
      {"2076 negative stays", 2076, -1, 2076, -1},
      {"2076 at 0 becomes 2", 2076, 0, 2076, 2},
      {"2076 at 3 becomes 2", 2076, 3, 2076, 2},
      {"2182 at 3 becomes 0", 2182, 3, 2182, 0},
      {"2182 at 24 loses bit 4", 2182, 24, 2182, 8},
      {"2182 at 9 stays", 2182, 9, 2182, 9},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int s = 0;
    // Each row needs a fresh environment, because the profile overwrites its own inputs: after one
    // application 2149 would already be 2 and no longer at its default.
    ZLVENVptr h = ZLVopenZELVO(&s);
    ASSERT_EQ(s, 0);
    ZLVENV *e = api_inner_env(h);
    ASSERT_EQ(mipheur7_setraw(e, c.set_id, c.set_value), 0);
    mipheur7_subparams(e);
    EXPECT_EQ(value(e, c.read_id), c.expect);
    ZLVcloseZELVO(&h);
  }
}

TEST_F(ProfileTest, FixedValuesRepeatAndNoTicks) {
  DetClock *clock = detmt_env_clock(env);
  const uint64_t ticks = clock->count;
  mipheur7_subparams(env);
  EXPECT_EQ(detmt_env_clock(env), clock);  // the uncosted section was left
  EXPECT_EQ(clock->count, ticks);
  struct Want {
    int id;
    int64_t v;
  };
  // The values need 64 bits: 2200 has bit 35 set, and 2189 is 2^49 + 4096.
  const Want want[] = {{ZLV_PARAM_MCFCUTS, -1},
                       {2214, -1},
                       {2211, -1},
                       {2200, (1LL << 15) | (1LL << 16) | (1LL << 18) | (1LL << 31) | (1LL << 35)},
                       {2189, 562949953421312LL | 0x1000},
                       {2179, 0},
                       {2178, 0},
                       {2135, 1},
                       {2077, 0},
                       {2145, 0},
                       {2180, 0},
                       {ZLV_PARAM_SYMMETRY, 0},
                       {ZLV_PARAM_FOLDING, 0},
                       {2146, -1},
                       {2156, -1},
                       {2148, 0},
                       {2155, 0},
                       {ZLV_PARAM_BENDERSSTRATEGY, -1},
                       {2201, -1},
                       {2219, 0},
                       {2203, 1049601},
                       {2220, 0}};
  for (const Want &w : want) EXPECT_EQ(value(env, w.id), w.v) << w.id;
  EXPECT_EQ(dvalue(env, ZLV_PARAM_CUTSFACTOR), 4.0);
  EXPECT_EQ(dvalue(env, 2144), 0.25);
  // A second application must change no numeric slot, so a conditional row may not react to what
  // the first one wrote.
  const std::vector<int64_t> once = slots(env);
  mipheur7_subparams(env);
  EXPECT_EQ(slots(env), once);

  // The plain profile touches folding only.
  int s = 0;
  // The fixture's environment already carries the full profile, so the plain one is tried on a new
  // one.
  ZLVENVptr h = ZLVopenZELVO(&s);
  ZLVENV *e = api_inner_env(h);
  std::vector<int64_t> before = slots(e);
  mipheur7_plainparams(e);
  EXPECT_EQ(value(e, ZLV_PARAM_FOLDING), 0);
  // Putting folding back to -1 must reproduce the earlier snapshot, which also relies on -1 being
  // its value in a new environment.
  ASSERT_EQ(zlvparams_set_int(e, ZLV_PARAM_FOLDING, -1), 0);
  EXPECT_EQ(slots(e), before);
  ZLVcloseZELVO(&h);
}

TEST_F(ProfileTest, ChildOpenerAppliesItAfterTheParameterFile) {
  const std::string path = testing::TempDir() + "subprofile.prm";
  {
    int s = 0;
    ZLVENVptr other = ZLVopenZELVO(&s);
    // Symmetry 2 conflicts with the profile's 0 and so reveals which is applied last; the node
    // selection below shows that the file was read at all.
    ASSERT_EQ(ZLVsetintparam(other, ZLV_PARAM_SYMMETRY, 2), 0);
    ASSERT_EQ(ZLVsetintparam(other, ZLV_PARAM_NODESEL, 0), 0);
    ASSERT_EQ(ZLVwriteparam(other, path.c_str()), 0);
    ZLVcloseZELVO(&other);
  }
  ASSERT_EQ(zlvparams_set_str(env, 2208, path.c_str()), 0);
  // 100 is within the 2000 gate, so a child that inherits it gets 2116 = -1.
  ASSERT_EQ(zlvparams_set_long(env, ZLV_PARAM_NODELIM, 100), 0);
  ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_FOLDING, 2), 0);
  // Taken after the parent's own settings, so folding must still be 2 after each child is closed.
  const std::vector<int64_t> parent = slots(env);
  for (int mode : {0, 1, 2, 3}) {
    SCOPED_TRACE(mode);
    ZLVENV *child = nullptr;
    ASSERT_EQ(mip_childenv_open(env, mode | MIPCHILD_SUBPROFILE, &child), 0) << errors;
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(value(child, ZLV_PARAM_NODESEL), 0);   // from the file
    EXPECT_EQ(value(child, ZLV_PARAM_SYMMETRY), 0);  // the profile wins
    EXPECT_EQ(value(child, ZLV_PARAM_FOLDING), 0);
    EXPECT_EQ(value(child, 2203), 1049601);
    // The clone of mode 1 carries the parent's node limit into the gate.
    if (mode == 1) {
      EXPECT_EQ(value(child, 2116), -1);
    }
    // Writing to the child before closing it shows that the two do not share this slot.
    ASSERT_EQ(mipheur7_setraw(child, ZLV_PARAM_SOLNPOOLCAPACITY, -1), 0);
    mip_childenv_close(env, &child);
    EXPECT_EQ(slots(env), parent);
  }
  std::remove(path.c_str());
}

TEST_F(ProfileTest, RawWriter) {
  // Below the setter's range, on int and long slots.
  EXPECT_NE(zlvparams_set_int(env, ZLV_PARAM_SOLNPOOLCAPACITY, -1), 0);
  ASSERT_EQ(mipheur7_setraw(env, ZLV_PARAM_SOLNPOOLCAPACITY, -1), 0);
  EXPECT_EQ(value(env, ZLV_PARAM_SOLNPOOLCAPACITY), -1);
  ASSERT_EQ(mipheur7_setraw(env, ZLV_PARAM_NODELIM, -5), 0);
  EXPECT_EQ(value(env, ZLV_PARAM_NODELIM), -5);
  // Unknown ids, doubles, strings and values beyond an int slot.
  EXPECT_EQ(mipheur7_setraw(env, 999, 1), 1013);
  EXPECT_EQ(mipheur7_setraw(env, ZLV_PARAM_CUTSFACTOR, 1), 1013);
  EXPECT_EQ(mipheur7_setraw(env, ZLV_PARAM_INTSOLFILEPREFIX, 1), 1013);
  // 2^40 cut to 32 bits would be 0, so the -1 read back next shows that the refused write left the
  // slot alone.
  EXPECT_EQ(mipheur7_setraw(env, ZLV_PARAM_SOLNPOOLCAPACITY, int64_t(1) << 40), 1013);
  EXPECT_EQ(value(env, ZLV_PARAM_SOLNPOOLCAPACITY), -1);
}

}  // namespace
