// Parameter table and typed access.
#include "zelvo/env/zlvparams.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "zelvo/env/env.h"
#include "zelvo/env/paramrw.h"
#include "zelvo/env/uset.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Checks the parameter table against itself, the public header and the typed functions that read,
// set, reset and list values by it. The catalogue tests need no environment; the others open one
// here and close it after each test. Many expectations are taken from the table rows, so new rows
// are covered by the loops, while the fixed totals have to be updated by hand. Parameters whose
// setters act on channels, the random state, recording or the character converter have tests of
// their own.
struct EnvFixture : ::testing::Test {
  ZLVENV *env = nullptr;
  void SetUp() override {
    int status = -1;
    env = env_openzelvo(&status);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(status, 0);
  }
  void TearDown() override {
    if (env) env_close(&env);
  }
};

bool screen_on(ZLVCHNL *c) { return (c->screen.flags & MESSAGE_DEST_SCREEN_ON) != 0; }

using ParamTable = EnvFixture;

TEST(ParamCatalogue, CountsOrderAndNameIndexes) {
  int n = 0;
  const ParamDescriptor *t = zlvparams_table(&n);
  // The totals below have to agree: 282 + 47 + 86 + 10 by type, the six block counts, and 235
  // internal plus 190 named rows each make 425. A new row therefore changes several of them.
  ASSERT_EQ(n, 425);
  std::map<int, int> by_type, by_block;
  int internal = 0;
  for (int i = 0; i < n; ++i) {
    if (i > 0) {
      // Strictly rising ids also rule out duplicates.
      EXPECT_LT(t[i - 1].id, t[i].id);
    }
    EXPECT_EQ(zlvparams_find(t[i].id), &t[i]);
    ++by_type[param_type(&t[i])];
    ++by_block[t[i].block];
    if (param_is_internal(&t[i])) {
      ++internal;
      EXPECT_EQ(t[i].name, nullptr);
      EXPECT_EQ(t[i].hiername, nullptr);
    } else {
      EXPECT_EQ(std::strncmp(t[i].name, "ZLV_PARAM_", 10), 0) << t[i].id;
      EXPECT_EQ(std::strncmp(t[i].hiername, "ZLVPARAM_", 9), 0) << t[i].id;
    }
  }
  EXPECT_EQ(internal, 235);
  EXPECT_EQ(by_type[PARAMTYPE_INT], 282);
  EXPECT_EQ(by_type[PARAMTYPE_LONG], 47);
  EXPECT_EQ(by_type[PARAMTYPE_DBL], 86);
  EXPECT_EQ(by_type[PARAMTYPE_STR], 10);
  EXPECT_EQ((std::map<int, int>{{1, 149}, {2, 204}, {3, 37}, {4, 12}, {5, 5}, {6, 18}}), by_block);
  EXPECT_EQ(zlvparams_find(1000), nullptr);
  EXPECT_EQ(zlvparams_find(1011), nullptr);
  EXPECT_EQ(zlvparams_find(6000), nullptr);

  for (int hier = 0; hier < 2; ++hier) {
    int count = 0;
    // There are two indexes, one sorted by the short names and one by the hierarchical names.
    // Their entries are positions in the table, not parameter ids.
    const uint16_t *idx = zlvparams_name_index(hier, &count);
    ASSERT_EQ(count, 190);
    std::set<int> seen;
    for (int i = 0; i < count; ++i) {
      const ParamDescriptor &d = t[idx[i]];
      seen.insert(d.id);
      if (i > 0) {
        const ParamDescriptor &p = t[idx[i - 1]];
        EXPECT_LT(std::strcmp(hier ? p.hiername : p.name, hier ? d.hiername : d.name), 0);
      }
    }
    // 190 distinct ids in 190 entries mean that no row is listed twice.
    EXPECT_EQ(seen.size(), 190u);
  }
}

// Values of the catalogue rows that carry the special notations.
TEST(ParamCatalogue, SelectedRows) {
  // Limits are kept as doubles so that one row type serves all numeric parameters. A null name
  // marks an internal parameter.
  struct Row {
    int id;
    int type;
    const char *name;
    const char *hier;
    int block;
    double def, min, max;
  };
  const double IB = 2100000000, LB = 9223372036800000000.0;
  // Equal limits mean different things by type. For a double, as in 1025 with 0 and 0, they mean
  // that no range is checked, so a default of -1e75 is fine. For an int, as in 2081, they are a
  // real range that admits only -1.
  const Row rows[] = {
      {1001, PARAMTYPE_INT, "ZLV_PARAM_ADVIND", "ZLVPARAM_Advance", 1, 1, 0, 2},
      {1020, PARAMTYPE_LONG, "ZLV_PARAM_ITLIM", "ZLVPARAM_Simplex_Limits_Iterations", 1, LB, 0, LB},
      {1025, PARAMTYPE_DBL, "ZLV_PARAM_OBJLLIM", "ZLVPARAM_Simplex_Limits_LowerObj", 1, -1e75, 0, 0},
      {1067, PARAMTYPE_INT, "ZLV_PARAM_THREADS", "ZLVPARAM_Threads", 1, 0, 0, IB},
      {1124, PARAMTYPE_INT, "ZLV_PARAM_RANDOMSEED", "ZLVPARAM_RandomSeed", 1, 202009243, 0, IB},
      {1145, PARAMTYPE_LONG, nullptr, nullptr, 1, 0, -9223372036854775808.0, 9223372036854775807.0},
      {1153, PARAMTYPE_DBL, nullptr, nullptr, 1, 1e20, 0, 0},
      {1509, PARAMTYPE_DBL, "ZLV_PARAM_BENDERSFEASCUTTOL", "ZLVPARAM_Benders_Tolerances_FeasibilityCut", 6, 1e-6, 1e-9, 0.1},
      {2014, PARAMTYPE_INT, nullptr, nullptr, 2, 0, 0, IB},
      {2081, PARAMTYPE_INT, nullptr, nullptr, 2, -1, -1, -1},
      {2139, PARAMTYPE_INT, "ZLV_PARAM_AUXROOTTHREADS", "ZLVPARAM_MIP_Limits_AuxRootThreads", 2, 0, -1, IB},
      {2201, PARAMTYPE_INT, nullptr, nullptr, 2, 124, -1, 2147483647},
      {2222, PARAMTYPE_DBL, nullptr, nullptr, 2, 0, 0, 9.2233720368e+18},
      {3039, PARAMTYPE_LONG, nullptr, nullptr, 3, 500, -LB, LB},
      {4016, PARAMTYPE_DBL, nullptr, nullptr, 4, 0.5, -1e75, 1e75},
      {5005, PARAMTYPE_INT, "ZLV_PARAM_NETDISPLAY", "ZLVPARAM_Network_Display", 5, 2, 0, 2},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.id);
    const ParamDescriptor *d = zlvparams_find(r.id);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(param_type(d), r.type);
    EXPECT_EQ(d->block, r.block);
    if (r.name) {
      EXPECT_STREQ(d->name, r.name);
      EXPECT_STREQ(d->hiername, r.hier);
    } else {
      EXPECT_TRUE(param_is_internal(d));
    }
    if (r.type == PARAMTYPE_DBL) {
      EXPECT_EQ(d->ddef, r.def);
      EXPECT_EQ(d->dmin, r.min);
      EXPECT_EQ(d->dmax, r.max);
    } else {
      // Integer defaults and limits go through the resolve functions because a row may hold a
      // symbolic value in place of the number.
      EXPECT_EQ(double(zlvparams_resolve_idef(d)), r.def);
      EXPECT_EQ(double(zlvparams_resolve_imin(d)), r.min);
      EXPECT_EQ(double(zlvparams_resolve_imax(d)), r.max);
    }
  }
  // Exact long limits (not representable as doubles above).
  EXPECT_EQ(zlvparams_resolve_imin(zlvparams_find(1145)), INT64_MIN);
  // As a double INT64_MAX rounds up to 2^63, so the comparison in the table above could not tell
  // it from its neighbours.
  EXPECT_EQ(zlvparams_resolve_imax(zlvparams_find(1145)), INT64_MAX);
  EXPECT_EQ(zlvparams_resolve_imax(zlvparams_find(1020)), 9223372036800000000LL);
  // The seven symbolic maxima.
  int symbolic = 0;
  int n = 0;
  const ParamDescriptor *t = zlvparams_table(&n);
  for (int i = 0; i < n; ++i)
    if (t[i].flags & PARAMFLAG_SYM_MAX) {
      ++symbolic;
      EXPECT_EQ(zlvparams_resolve_imax(&t[i]), 2100000000);
    }
  EXPECT_EQ(symbolic, 7);
  const std::map<int, std::string> strings = {{1064, "."},           {1106, ".lp"},
                                              {1116, ".lp"},         {1129, "ISO-8859-1"},
                                              {1130, "ISO-8859-1"},  {1134, ""},
                                              {1144, "auto"},        {2143, ""},
                                              {2208, ""},            {4011, ""}};
  for (const auto &[id, def] : strings) EXPECT_EQ(zlvparams_find(id)->sdef, def) << id;
}

// The parameter macros of the public header are generated from the table;
// a hand edit on either side makes them disagree.
TEST(ParamCatalogue, PublicHeaderMacrosMatchTable) {
  std::ifstream in(std::string(ZELVO_TEST_SOURCE_DIR) + "/../include/zelvo.h");
  ASSERT_TRUE(in.good());
  std::map<std::string, int> macros;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string directive, name;
    int number = 0;
    // Lines that are not a #define with a name are skipped, and the next test drops macros without
    // one of the two parameter prefixes.
    if (!(words >> directive >> name) || directive != "#define") continue;
    if (name.rfind("ZLV_PARAM_", 0) != 0 && name.rfind("ZLVPARAM_", 0) != 0) continue;
    // Every parameter macro must be a plain number; an expression or an empty definition fails
    // here and shows the line.
    ASSERT_TRUE(words >> number) << line;
    macros[name] = number;
  }
  int n = 0;
  const ParamDescriptor *t = zlvparams_table(&n);
  size_t expected = 0;
  for (int i = 0; i < n; ++i) {
    if (param_is_internal(&t[i])) continue;
    expected += 2;
    // operator[] inserts a missing name with 0, so a macro absent from the header fails in this
    // comparison. The size check after the loop then catches the opposite case, macros in the
    // header that the table lacks.
    EXPECT_EQ(macros[t[i].name], t[i].id) << t[i].name;
    EXPECT_EQ(macros[t[i].hiername], t[i].id) << t[i].hiername;
  }
  EXPECT_EQ(macros.size(), expected);
  EXPECT_EQ(ZLV_PARAM_THREADS, 1067);
  EXPECT_EQ(ZLVPARAM_Simplex_Tolerances_Optimality, 1014);
}

// The header's parameter section is what the generator makes of the
// catalogue and the line on each parameter.
TEST(ParamCatalogue, HeaderSectionIsGenerated) {
  // Needs python3 on the path. The script runs with --check, and its exit status decides the test.
  const std::string cmd = "python3 " + std::string(ZELVO_TEST_SOURCE_DIR) +
                          "/../src/zelvo/env/paramtable_macros.py --check";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

// Every parameter: the fresh value is the default; info gives the
// catalogue's values; the limits are accepted, values beyond them refused
// with the value unchanged; names map to the number and back.
TEST_F(ParamTable, EveryParameterAgreesWithItsDescriptor) {
  int n = 0;
  const ParamDescriptor *t = zlvparams_table(&n);
  for (int i = 0; i < n; ++i) {
    const ParamDescriptor *d = &t[i];
    const int id = d->id;
    SCOPED_TRACE(id);
    int type = 0;
    ASSERT_EQ(zlvparams_gettype(env, id, &type), 0);
    EXPECT_EQ(type, param_type(d));
    switch (type) {
      case PARAMTYPE_INT: {
        int32_t v = 0, def = 0, lo = 0, hi = 0;
        ASSERT_EQ(zlvparams_get_int(env, id, &v), 0);
        ASSERT_EQ(zlvparams_info_int(env, id, &def, &lo, &hi), 0);
        EXPECT_EQ(def, zlvparams_resolve_idef(d));
        EXPECT_EQ(lo, zlvparams_resolve_imin(d));
        EXPECT_EQ(hi, zlvparams_resolve_imax(d));
        // Setting 1035 would switch on screen output and 1162 would try to start recording. The
        // break leaves only the switch, so the name checks below still run for both.
        if (id == 1035 || id == 1162) break;  // side effects tested below
        EXPECT_EQ(v, def);
        EXPECT_EQ(zlvparams_set_int(env, id, hi), 0);
        EXPECT_EQ(zlvparams_get_int(env, id, &v), 0);
        EXPECT_EQ(v, hi);
        EXPECT_EQ(zlvparams_set_int(env, id, lo), 0);
        // At INT32_MIN there is no smaller int to try and lo - 1 would overflow. The test on hi
        // guards the other end in the same way, for example for 2201, whose maximum is 2147483647.
        if (lo > INT32_MIN) {
          EXPECT_EQ(zlvparams_set_int(env, id, lo - 1), 1014);
        }
        if (hi < INT32_MAX) {
          EXPECT_EQ(zlvparams_set_int(env, id, hi + 1), 1015);
        }
        EXPECT_EQ(zlvparams_get_int(env, id, &v), 0);
        // lo was the last value accepted, so reading it back shows that both refused calls left it
        // alone.
        EXPECT_EQ(v, lo);
        // At this layer types must match exactly; the conversion between int and long belongs to
        // the uset calls. The null pointer does no harm because the type is refused first.
        EXPECT_EQ(zlvparams_get_long(env, id, nullptr), 1013);
        break;
      }
      case PARAMTYPE_LONG: {
        int64_t v = 0, def = 0, lo = 0, hi = 0;
        ASSERT_EQ(zlvparams_get_long(env, id, &v), 0);
        ASSERT_EQ(zlvparams_info_long(env, id, &def, &lo, &hi), 0);
        EXPECT_EQ(v, def);
        EXPECT_EQ(def, d->idef);
        EXPECT_EQ(zlvparams_set_long(env, id, hi), 0);
        EXPECT_EQ(zlvparams_set_long(env, id, lo), 0);
        // 1145 spans the whole 64-bit range, so neither neighbour can be tried for it.
        if (lo > INT64_MIN) {
          EXPECT_EQ(zlvparams_set_long(env, id, lo - 1), 1014);
        }
        if (hi < INT64_MAX) {
          EXPECT_EQ(zlvparams_set_long(env, id, hi + 1), 1015);
        }
        EXPECT_EQ(zlvparams_get_long(env, id, &v), 0);
        EXPECT_EQ(v, lo);
        EXPECT_EQ(zlvparams_set_int(env, id, 0), 1013);
        break;
      }
      case PARAMTYPE_DBL: {
        double v = 0, def = 0, lo = 0, hi = 0;
        ASSERT_EQ(zlvparams_get_dbl(env, id, &v), 0);
        ASSERT_EQ(zlvparams_info_dbl(env, id, &def, &lo, &hi), 0);
        EXPECT_EQ(v, def);
        EXPECT_EQ(def, d->ddef);
        EXPECT_EQ(lo, d->dmin);
        EXPECT_EQ(hi, d->dmax);
        // These two cannot both be finite, so setting one to its limits could be refused because
        // of the other.
        if (id == 1112 || id == 1139) break;  // the tuning-limit pair, below
        // Equal limits on a double mean that no range applies: even -1e300 and NaN are stored. The
        // value is then read through its address and tested with isnan, since NaN compares unequal
        // to itself.
        if (lo == hi) {
          EXPECT_EQ(zlvparams_set_dbl(env, id, -1e300), 0);
          EXPECT_EQ(zlvparams_set_dbl(env, id, std::nan("")), 0);
          EXPECT_TRUE(std::isnan(*static_cast<double *>(zlvparams_value_ptr(env, id))));
          break;
        }
        EXPECT_EQ(zlvparams_set_dbl(env, id, hi), 0);
        EXPECT_EQ(zlvparams_set_dbl(env, id, lo), 0);
        // nextafter gives the closest double outside the limit, which shows that the limits
        // themselves are included and that no tolerance is applied.
        EXPECT_EQ(zlvparams_set_dbl(env, id, std::nextafter(lo, -HUGE_VAL)), 1014);
        EXPECT_EQ(zlvparams_set_dbl(env, id, std::nextafter(hi, HUGE_VAL)), 1015);
        // NaN lies neither below nor above the range.
        EXPECT_EQ(zlvparams_set_dbl(env, id, std::nan("")), 1003);
        EXPECT_EQ(zlvparams_get_dbl(env, id, &v), 0);
        EXPECT_EQ(v, lo);
        break;
      }
      default: {
        char buf[PARAM_STR_SIZE], def[PARAM_STR_SIZE];
        ASSERT_EQ(zlvparams_get_str(env, id, buf), 0);
        ASSERT_EQ(zlvparams_info_str(env, id, def), 0);
        EXPECT_STREQ(buf, def);
        EXPECT_STREQ(def, d->sdef);
        // Strings have no minimum or maximum to set.
        EXPECT_EQ(zlvparams_set_min(env, id), 1013);
        EXPECT_EQ(zlvparams_set_max(env, id), 1013);
        break;
      }
    }
    char name[PARAM_STR_SIZE], hier[PARAM_STR_SIZE];
    ASSERT_EQ(zlvparams_getparamname(env, id, name), 0);
    ASSERT_EQ(zlvparams_getparamhiername(env, id, hier), 0);
    int hidden = -1;
    ASSERT_EQ(zlvparams_is_hidden(id, &hidden), 0);
    EXPECT_EQ(hidden, param_is_internal(d) ? 1 : 0);
    // An internal parameter answers both name queries with status 0 and an empty text. For the
    // others each of the two names must lead back to the same id.
    if (hidden) {
      EXPECT_STREQ(name, "");
      EXPECT_STREQ(hier, "");
    } else {
      int back = 0;
      EXPECT_EQ(zlvparams_getparamnum(env, name, &back), 0);
      EXPECT_EQ(back, id);
      back = 0;
      EXPECT_EQ(zlvparams_getparamnum(env, hier, &back), 0);
      EXPECT_EQ(back, id);
    }
  }
}

TEST_F(ParamTable, UnknownIdsAndNames) {
  int32_t i = 0;
  int type = 0;
  char buf[PARAM_STR_SIZE] = "x";
  EXPECT_EQ(zlvparams_get_int(env, 1011, &i), 1013);
  EXPECT_EQ(zlvparams_set_dbl(env, 1001, 1.0), 1013);  // int parameter
  EXPECT_EQ(zlvparams_gettype(env, 6000, &type), 1013);
  EXPECT_EQ(zlvparams_getparamname(env, 1011, buf), 1013);
  EXPECT_EQ(zlvparams_is_hidden(1011, &type), 1013);
  // An unknown id simply counts as not being at its default; this function has no error code to
  // give.
  EXPECT_EQ(zlvparams_is_default_int(env, 1011, 0), 0);
  int changed = 7;
  EXPECT_EQ(zlvparams_set_int_if_default(env, 1011, nullptr, 1, &changed), 0);
  // For an unknown id the call returns 0 and does not touch changed, so callers have to initialise
  // it.
  EXPECT_EQ(changed, 7);

  int id = 0;
  EXPECT_EQ(zlvparams_getparamnum(env, "ZLVPARAM_Advance", &id), 0);
  EXPECT_EQ(id, 1001);
  EXPECT_EQ(zlvparams_getparamnum(env, "ZLV_PARAM_ADVIND", &id), 0);
  EXPECT_EQ(id, 1001);
  // Names must match exactly and in full: wrong case, a leading space, a number as text, a mix of
  // the two styles and a bare prefix are all refused.
  for (const char *bad : {"ZLVPARAM_advance", "zlv_param_advind", "ZLV_PARAM_ADVINd", "1001",
                          "ZLVPARAM_ADVIND", " ZLV_PARAM_ADVIND", "", "ZLV_PARAM_ADVI"})
    EXPECT_EQ(zlvparams_getparamnum(env, bad, &id), 1028) << bad;
  // Longer than the 512-byte buffers used for names, and still just an unknown name.
  std::string longname(600, 'Z');
  EXPECT_EQ(zlvparams_getparamnum(env, longname.c_str(), &id), 1028);
}

TEST_F(ParamTable, ThreadsSymbolicMaximumAndFixedRange) {
  int32_t max = 0;
  EXPECT_EQ(zlvparams_info_int(env, 1067, nullptr, nullptr, &max), 0);
  EXPECT_EQ(max, 2100000000);
  EXPECT_EQ(zlvparams_set_int(env, 1067, 2100000000), 0);
  EXPECT_EQ(zlvparams_set_int(env, 1067, 2100000001), 1015);
  int32_t v = 0;
  zlvparams_get_int(env, 1067, &v);
  EXPECT_EQ(v, 2100000000);
  // Minimum and maximum are both -1, so 0 is too large and -2 too small. For ints equal limits are
  // enforced.
  EXPECT_EQ(zlvparams_set_int(env, 2081, 0), 1015);
  EXPECT_EQ(zlvparams_set_int(env, 2081, -2), 1014);
  EXPECT_EQ(zlvparams_set_int(env, 2081, -1), 0);
}

TEST_F(ParamTable, TuningLimitsCannotBothBeFinite) {
  EXPECT_EQ(zlvparams_set_dbl(env, 1112, 100), 0);
  // 1e75 is the unlimited default of both. With 1112 at 100, a finite 1139 is refused and stays at
  // 1e75, whereas setting it to 1e75 again is allowed.
  EXPECT_EQ(zlvparams_set_dbl(env, 1139, 50), 1807);
  double v = 0;
  zlvparams_get_dbl(env, 1139, &v);
  EXPECT_EQ(v, 1e75);
  EXPECT_EQ(zlvparams_set_dbl(env, 1139, 1e75), 0);
  // 1112 has to go back to 1e75 first; only then can 1139 become finite, after which the rule
  // holds in the other direction.
  EXPECT_EQ(zlvparams_set_dbl(env, 1112, 1e75), 0);
  EXPECT_EQ(zlvparams_set_dbl(env, 1139, 50), 0);
  EXPECT_EQ(zlvparams_set_dbl(env, 1112, 10), 1807);
  EXPECT_EQ(zlvparams_check_dbl(env, 1112, 10), 1807);
}

TEST_F(ParamTable, IntSetterSideEffects) {
  // Screen output follows the parameter on three channels, never the log.
  EXPECT_EQ(zlvparams_set_int(env, 1035, 1), 0);
  // Switched on twice but off once below: repeating the value must not leave a second screen
  // destination behind.
  EXPECT_EQ(zlvparams_set_int(env, 1035, 1), 0);
  EXPECT_TRUE(screen_on(env->chnl_results));
  EXPECT_TRUE(screen_on(env->chnl_warning));
  EXPECT_TRUE(screen_on(env->chnl_error));
  EXPECT_FALSE(screen_on(env->chnl_log));
  EXPECT_EQ(zlvparams_set_int(env, 1035, 0), 0);
  EXPECT_FALSE(screen_on(env->chnl_results));
  EXPECT_FALSE(screen_on(env->chnl_error));

  EXPECT_EQ(zlvparams_set_int(env, 1124, 77), 0);
  // The setter stores the seed and restarts the random state from it.
  EXPECT_EQ(env->rand_seed, 77u);
  EXPECT_EQ(env->rand_state, 77u);

  // Recording cannot start where no database file can be made (a working
  // directory that is gone): the setter fails and leaves the parameter and
  // the table set as they were.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  char dir[] = "/tmp/zelvo_paramrec_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // Entering the directory and then removing it leaves a working directory in which no file can be
  // created.
  ASSERT_EQ(chdir(dir), 0);
  ASSERT_EQ(rmdir(dir), 0);
  const ApiTableSet *tables = env->tables;
  int rc = zlvparams_set_int(env, 1162, 1);
  // The working directory is restored before the result is checked, so a failure cannot leave
  // later tests in a directory that no longer exists.
  ASSERT_EQ(chdir(cwd), 0);
  int32_t rec = -1;
  zlvparams_get_int(env, 1162, &rec);
  EXPECT_EQ(rc, 1422);
  EXPECT_EQ(rec, 0);
  EXPECT_EQ(env->tables, tables);
  // Switching recording off when it was never on succeeds.
  EXPECT_EQ(zlvparams_set_int(env, 1162, 0), 0);
}

TEST_F(ParamTable, SetIfDefault) {
  int changed = -1;
  // With a null probe the current value decides: Threads is at its default 0, so 4 is stored. The
  // second call finds 4 and changes nothing.
  EXPECT_EQ(zlvparams_set_int_if_default(env, 1067, nullptr, 4, &changed), 0);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(zlvparams_set_int_if_default(env, 1067, nullptr, 8, &changed), 0);
  EXPECT_EQ(changed, 0);
  int32_t v = 0;
  zlvparams_get_int(env, 1067, &v);
  EXPECT_EQ(v, 4);
  // A probe is compared with the default in place of the current value. Threads holds 4, but the
  // probe is 0, so 8 is stored all the same.
  const int32_t probe = 0;  // probe holds the default: stored again
  EXPECT_EQ(zlvparams_set_int_if_default(env, 1067, &probe, 8, &changed), 0);
  EXPECT_EQ(changed, 1);
  // Validated like the setter, but without its side effects.
  EXPECT_EQ(zlvparams_set_int_if_default(env, 1001, nullptr, 9, &changed), 1015);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(zlvparams_set_int_if_default(env, 1124, nullptr, 5, &changed), 0);
  // The seed parameter was changed, but the random state does not follow as it would after
  // zlvparams_set_int.
  EXPECT_NE(env->rand_state, 5u);
  EXPECT_EQ(zlvparams_set_dbl_if_default(env, 1014, nullptr, 1e-7, &changed), 0);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(zlvparams_set_str_if_default(env, 1064, nullptr, "/tmp", &changed), 0);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(zlvparams_set_long_if_default(env, 1020, nullptr, 5, &changed), 0);
  EXPECT_EQ(changed, 1);
  // A null string counts as not being the default.
  EXPECT_EQ(zlvparams_is_default_str(env, 1064, nullptr), 0);
  EXPECT_EQ(zlvparams_is_default_str(env, 1064, "."), 1);
}

TEST_F(ParamTable, StringSetter) {
  char buf[PARAM_STR_SIZE];
  // 511 characters and the terminator just fill 512 bytes; one character more is refused and the
  // earlier text is kept.
  std::string s511(511, 'a'), s512(512, 'a');
  EXPECT_EQ(zlvparams_set_str(env, 1064, s511.c_str()), 0);
  EXPECT_EQ(zlvparams_set_str(env, 1064, s512.c_str()), 1026);
  zlvparams_get_str(env, 1064, buf);
  EXPECT_EQ(buf, s511);
  // A null pointer is taken as the empty string.
  EXPECT_EQ(zlvparams_set_str(env, 1064, nullptr), 0);
  zlvparams_get_str(env, 1064, buf);
  EXPECT_STREQ(buf, "");

  // This parameter checks its text: hexadecimal digits and the word off are accepted, off with a
  // letter added is not, and a tab gets a code of its own. After both refusals the last good value
  // is still there.
  EXPECT_EQ(zlvparams_set_str(env, 1144, "ff0A"), 0);
  EXPECT_EQ(zlvparams_set_str(env, 1144, "off"), 0);
  EXPECT_EQ(zlvparams_set_str(env, 1144, "offx"), 1003);
  EXPECT_EQ(zlvparams_set_str(env, 1144, "f\tf"), 1236);
  zlvparams_get_str(env, 1144, buf);
  EXPECT_STREQ(buf, "off");

  // The API encoding owns the environment's converter.
  UConverter *conv = env->api_converter;
  EXPECT_EQ(zlvparams_set_str(env, 1130, "no-such-encoding-xyz"), 1003);
  // The same pointer as before shows that a failed open does not replace the working converter.
  EXPECT_EQ(env->api_converter, conv);
  zlvparams_get_str(env, 1130, buf);
  EXPECT_STREQ(buf, "ISO-8859-1");
  // The encoding is tried before the length: no converter has such a name.
  EXPECT_EQ(zlvparams_set_str(env, 1130, (std::string(600, 'x')).c_str()), 1003);
  EXPECT_EQ(env->api_converter, conv);
  EXPECT_EQ(zlvparams_set_str(env, 1130, "UTF-16"), 0);
  EXPECT_NE(env->api_converter, nullptr);
  // In UTF-16 ASCII characters are not single bytes, so the flag for ASCII compatibility has to be
  // cleared along with the change of converter.
  EXPECT_EQ(env->api_ascii_compatible, 0);

  // The file encoding is only validated.
  EXPECT_EQ(zlvparams_set_str(env, 1129, "no-such-encoding-xyz"), 1003);
  EXPECT_EQ(zlvparams_set_str(env, 1129, "UTF-8"), 0);
}

// The caller's bytes C3 A9 as the library receives them: one character
// (e-acute) read as UTF-8, two read as ISO-8859-1.
std::string received(ZLVENV *env) {
  const char *use = nullptr;
  char *owned = nullptr;
  EXPECT_EQ(zlvicu_to_internal(env, "\xC3\xA9", &use, &owned), 0);
  std::string r = use != nullptr ? use : "";
  // r is copied before this because use may point into the memory held by owned.
  zlvsys_free(env->allocator, &owned);
  return r;
}

// Every reset path brings the API converter back to the default text it
// writes, so conversions never use another encoding than the parameter
// reads; setting that text again opens nothing.
TEST_F(ParamTable, ResetBringsTheApiConverterBackToTheDefault) {
  // Read as ISO-8859-1 the two bytes are U+00C3 and U+00A9, which become C3 83 and C2 A9 in UTF-8.
  // The length alone thus tells which converter was at work.
  const std::string as_utf8 = "\xC3\xA9", as_latin1 = "\xC3\x83\xC2\xA9";
  ASSERT_EQ(received(env), as_latin1);
  // The process id keeps test runs going on at the same time from sharing the file.
  const std::string file = "/tmp/zlvparams_reset_" + std::to_string(getpid()) + ".prm";
  // The file holds only the header, so reading it sets nothing and leaves just the reset. The
  // temporary stream closes at the end of the statement, so the text is on disk before the file is
  // read.
  std::ofstream(file) << "ZELVO Parameter File Version 22.1.0.0\n";
  struct Reset {
    const char *what;
    // The lambdas capture nothing, so they convert to plain function pointers, and the file path
    // has to be passed as an argument.
    void (*run)(ZLVENV *, const std::string &);
  } resets[] = {
      {"full", [](ZLVENV *e, const std::string &) { zlvparams_reset_all(e, 1); }},
      {"partial", [](ZLVENV *e, const std::string &) { zlvparams_reset_all(e, 0); }},
      {"defaults", [](ZLVENV *e, const std::string &) { EXPECT_EQ(uset_setdefaults(e), 0); }},
      {"file", [](ZLVENV *e, const std::string &f) { EXPECT_EQ(paramrw_readcopyparam(e, f.c_str()), 0); }},
  };
  char buf[PARAM_STR_SIZE];
  for (const Reset &r : resets) {
    SCOPED_TRACE(r.what);
    // Each round starts by moving away from the default, otherwise the reset would have nothing to
    // undo.
    ASSERT_EQ(zlvparams_set_str(env, 1130, "UTF-8"), 0);
    ASSERT_EQ(received(env), as_utf8);
    UConverter *conv = env->api_converter;
    r.run(env, file);
    zlvparams_get_str(env, 1130, buf);
    EXPECT_STREQ(buf, "ISO-8859-1");
    EXPECT_NE(env->api_converter, conv);
    EXPECT_EQ(received(env), as_latin1);
    // The reset text again: no change, no converter opened.
    UConverter *reset_conv = env->api_converter;
    ASSERT_EQ(zlvparams_set_str(env, 1130, "ISO-8859-1"), 0);
    EXPECT_EQ(env->api_converter, reset_conv);
    EXPECT_EQ(received(env), as_latin1);
  }
  std::remove(file.c_str());
}

// A converter the setter opens keeps the default callbacks, as the one
// opened when the environment is built: a character the encoding lacks is
// substituted, not refused.
TEST_F(ParamTable, SetApiEncodingSubstitutesUnmappableCharacters) {
  // Converts "a" and a euro sign, which ISO-8859-1 does not contain, into the encoding the API
  // converter uses at that moment.
  auto euro = [](ZLVENV *e, int *status) {
    char out[16] = {};
    int64_t surplus = 0;
    *status = zlvicu_to_user(e, out, sizeof out, &surplus, "a\xE2\x82\xAC", 16, 0);
    return std::string(out);
  };
  int built = -1, set = -1;
  // This has to run before the encoding is set, while the converter made with the environment is
  // still in use.
  const std::string from_built = euro(env, &built);
  // The detour through UTF-8 is needed because setting the text already in force opens no new
  // converter.
  ASSERT_EQ(zlvparams_set_str(env, 1130, "UTF-8"), 0);
  ASSERT_EQ(zlvparams_set_str(env, 1130, "ISO-8859-1"), 0);
  const std::string from_set = euro(env, &set);
  EXPECT_EQ(built, 0);
  EXPECT_EQ(set, 0);
  EXPECT_EQ(from_set, from_built);
  // One byte for "a" and one for the substitute.
  EXPECT_EQ(from_set.size(), 2u);
}

TEST_F(ParamTable, ResetKeepsFixedAndPartialResetKeepsItsTen) {
  // 1039 and 1124 belong to the ten that a partial reset keeps, while 1001 and 1006 do not. 1006
  // is fixed after it was set, so it should survive both kinds of reset.
  ASSERT_EQ(zlvparams_set_dbl(env, 1039, 5.0), 0);
  ASSERT_EQ(zlvparams_set_int(env, 1124, 9), 0);
  ASSERT_EQ(zlvparams_set_int(env, 1001, 0), 0);
  ASSERT_EQ(zlvparams_set_int(env, 1006, 1), 0);
  ASSERT_EQ(zlvparams_fixparam(env, 1006), 0);
  zlvparams_reset_all(env, 0);
  double tl = 0;
  int32_t v = 0;
  zlvparams_get_dbl(env, 1039, &tl);
  EXPECT_EQ(tl, 5.0);
  zlvparams_get_int(env, 1124, &v);
  EXPECT_EQ(v, 9);
  // Keeping the seed through a partial reset means that the random state has to agree with it as
  // well.
  EXPECT_EQ(env->rand_state, 9u);
  zlvparams_get_int(env, 1001, &v);
  EXPECT_EQ(v, 1);
  zlvparams_reset_all(env, 1);
  // The full reset also returns the ten, and the random state goes back to the default seed.
  zlvparams_get_dbl(env, 1039, &tl);
  EXPECT_EQ(tl, 1e75);
  zlvparams_get_int(env, 1124, &v);
  EXPECT_EQ(v, 202009243);
  EXPECT_EQ(env->rand_state, 202009243u);
  zlvparams_get_int(env, 1006, &v);
  EXPECT_EQ(v, 1);  // fixed
  // These are the ids a partial reset leaves alone; a change to that list has to be repeated here.
  for (int id : {1035, 1039, 1110, 1111, 1112, 1113, 1119, 1124, 1127, 1139})
    EXPECT_EQ(zlvparams_is_kept_on_reset(id), 1);
  EXPECT_EQ(zlvparams_is_kept_on_reset(1001), 0);
}

TEST_F(ParamTable, FixedListGrows) {
  // The run 1001 to 1020 includes numbers such as 1011 that are no parameter, and fixing them
  // still returns 0.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(zlvparams_fixparam(env, 1001 + i), 0);
  EXPECT_EQ(env->fixed_count, 20);
  // Twenty entries end up in 32 slots.
  EXPECT_EQ(env->fixed_capacity, 32);
  EXPECT_EQ(zlvparams_is_fixed(env, 1019), 1);
  EXPECT_EQ(zlvparams_is_fixed(env, 1500), 0);
}

TEST_F(ParamTable, ChangedParameterLists) {
  int count = -1, surplus = -1;
  // With nothing changed, a null buffer of size 0 is enough and the call succeeds.
  EXPECT_EQ(zlvparams_getchgparam(env, &count, nullptr, 0, &surplus), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(surplus, 0);
  zlvparams_set_int(env, 1067, 3);
  zlvparams_set_dbl(env, 1014, 1e-7);
  zlvparams_set_int(env, 1017, 1);  // internal: only in the full list
  zlvparams_set_int(env, 1053, 1);  // never listed
  EXPECT_EQ(zlvparams_getchgparam(env, &count, nullptr, 0, &surplus), 1207);
  // Two of the four changes are reportable, 1014 and 1067, so room minus need is 0 - 2 = -2.
  EXPECT_EQ(surplus, -2);
  int ids[4] = {};
  EXPECT_EQ(zlvparams_getchgparam(env, &count, ids, 1, &surplus), 1207);
  // A buffer that is too short is filled as far as it goes, and count gives the number written,
  // together with the error code.
  EXPECT_EQ(count, 1);
  // Ids come in ascending order, not in the order the changes were made: 1067 was set first.
  EXPECT_EQ(ids[0], 1014);
  EXPECT_EQ(zlvparams_getchgparam(env, &count, ids, 4, &surplus), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(surplus, 2);
  EXPECT_EQ(ids[1], 1067);
  // Fixing removes 1067 from the public list only. The full list still has it, together with the
  // internal 1017, while 1053 appears in neither.
  zlvparams_fixparam(env, 1067);
  EXPECT_EQ(zlvparams_getchgparam(env, &count, ids, 4, &surplus), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(zlvparams_list_nondefault(env, &count, ids, 4, &surplus), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(ids[0], 1014);
  EXPECT_EQ(ids[1], 1017);
  EXPECT_EQ(ids[2], 1067);
}

}  // namespace

namespace {

using ScopedParamsTest = EnvFixture;

// The guard puts back int, long and double parameters, hidden ones too,
// and answers what they were while it lives; an id that is no parameter is
// left out.
TEST_F(ScopedParamsTest, PutsBackWhatItSaved) {
  // The values set here are what the guard has to bring back, so each must differ from the one
  // assigned inside the block.
  ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_ADVIND, 2), 0);
  ASSERT_EQ(zlvparams_set_long(env, ZLV_PARAM_NODELIM, 77), 0);
  ASSERT_EQ(zlvparams_set_dbl(env, ZLV_PARAM_EPMRK, 0.25), 0);
  ASSERT_EQ(zlvparams_set_dbl(env, 3032, 0.5), 0);
  {
    // The guard reads the values when it is built and writes them back when the block ends, so the
    // checks on the restored values have to follow the closing brace.
    ScopedParams saved(env, {ZLV_PARAM_ADVIND, ZLV_PARAM_NODELIM, ZLV_PARAM_EPMRK, 3032, 999});
    zlvparams_set_int(env, ZLV_PARAM_ADVIND, 0);
    zlvparams_set_long(env, ZLV_PARAM_NODELIM, 5);
    zlvparams_set_dbl(env, ZLV_PARAM_EPMRK, 0.1);
    zlvparams_set_dbl(env, 3032, 0.01);
    EXPECT_EQ(saved.saved_int(ZLV_PARAM_ADVIND, -9), 2);
    // saved_int answers for long parameters too.
    EXPECT_EQ(saved.saved_int(ZLV_PARAM_NODELIM, -9), 77);
    EXPECT_EQ(saved.saved_dbl(ZLV_PARAM_EPMRK, -9), 0.25);
    EXPECT_EQ(saved.saved_dbl(3032, -9), 0.5);
    // 999 was skipped on saving, so the caller's fallback comes back.
    EXPECT_EQ(saved.saved_int(999, -9), -9);
    // An int parameter is not converted for saved_dbl; asking for the wrong type also gives the
    // fallback.
    EXPECT_EQ(saved.saved_dbl(ZLV_PARAM_ADVIND, -9), -9);
  }
  // The fallback of -1 differs from all the expected values, so a failed read cannot pass for a
  // restored one.
  EXPECT_EQ(zlvparams_int_or(env, ZLV_PARAM_ADVIND, -1), 2);
  EXPECT_EQ(zlvparams_long_or(env, ZLV_PARAM_NODELIM, -1), 77);
  EXPECT_EQ(zlvparams_dbl_or(env, ZLV_PARAM_EPMRK, -1), 0.25);
  EXPECT_EQ(zlvparams_dbl_or(env, 3032, -1), 0.5);
}

}  // namespace
