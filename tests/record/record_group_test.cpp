// The recording wrappers of the MIP, barrier, indicator, network, QP,
// quadratic-constraint and extension groups: every filled slot is wrapped,
// the family names, and one representative call per way a group's wrapper
// departs from the plain rule, its rows written out by hand.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "rectest.h"
#include "zelvo.h"
#include "zelvo/record/zlvr.h"
#include "zelvo/record/autoer.h"
#include "zelvo/record/autoerxs.h"
#include "zelvo/record/autoerxl.h"
#include "zelvo/record/barr.h"
#include "zelvo/record/barrxs.h"
#include "zelvo/record/barrxl.h"
#include "zelvo/record/gcr.h"
#include "zelvo/record/gcrxs.h"
#include "zelvo/record/gcrxl.h"
#include "zelvo/record/mipr.h"
#include "zelvo/record/miprxs.h"
#include "zelvo/record/miprxl.h"
#include "zelvo/record/netr.h"
#include "zelvo/record/netrxs.h"
#include "zelvo/record/netrxl.h"
#include "zelvo/record/qpr.h"
#include "zelvo/record/qprxs.h"
#include "zelvo/record/qprxl.h"
#include "zelvo/record/socpr.h"
#include "zelvo/record/socprxs.h"
#include "zelvo/record/socprxl.h"

namespace {

// The slots of the group at position g of the table set, in every width.
size_t group_slots(int g) {
  // The order of the sizes is the order of the groups in the table set: extension, barrier, base,
  // indicator, MIP, network, QP, quadratic constraint. The family letters and the name lists
  // further down use the same positions, so a group moved here has to move there too. The sizes
  // are those of the first width's tables, and the callers apply them to the other two widths as
  // well.
  static const size_t sizes[8] = {sizeof(ApiTable_ext_0), sizeof(ApiTable_bar_0), sizeof(ApiTable_base_0),
                                  sizeof(ApiTable_ind_0), sizeof(ApiTable_mip_0), sizeof(ApiTable_net_0),
                                  sizeof(ApiTable_qp_0),  sizeof(ApiTable_qc_0)};
  // Dividing by the size of a pointer gives the number of slots as long as a table holds nothing
  // but pointer-sized members. A member of another size would shift the count and make the loops
  // below read past the last slot or stop before it.
  return sizes[g] / sizeof(void *);
}

// Walks the normal and the recording table set side by side as flat arrays of pointers. The 24
// tables are 3 widths of 8 groups, so t % 8 is the group: table 21 is group 5, the network group,
// in the third width. An empty normal slot has to stay empty in the recording set, so that a
// wrapper does not stand in front of nothing.
TEST(RecordGroups, EveryFilledNormalSlotHasItsWrapperAndEmptySlotsStayEmpty) {
  // The set is read as an array of 24 table pointers and each table as an array of slots. That
  // works only while both set structures hold their table pointers in the same order, one width
  // after the other.
  const auto *normal = reinterpret_cast<const void *const *>(&api_normal_set);
  const auto *rec = reinterpret_cast<const void *const *>(&zlvrecord_recording_set);
  int filled = 0;
  for (int t = 0; t < 24; ++t) {
    const auto *n = static_cast<const void *const *>(normal[t]);
    const auto *r = static_cast<const void *const *>(rec[t]);
    // A shared table would make every filled slot below fail in the same way, so the test stops at
    // the first one and names the table instead.
    ASSERT_NE(r, n) << "table " << t << " forwards unrecorded";
    for (size_t s = 0; s < group_slots(t % 8); ++s) {
      if (n[s] == nullptr) {
        EXPECT_EQ(r[s], nullptr) << "table " << t << " slot " << s;
      } else {
        ++filled;
        EXPECT_NE(r[s], nullptr) << "table " << t << " slot " << s;
        // A slot that is filled but equal to the normal one would forward correctly and still
        // write no rows, which a test for null alone would let pass.
        EXPECT_NE(r[s], n[s]) << "table " << t << " slot " << s;
      }
    }
  }
  // Keeps the loop from passing without having compared anything: if the tables were read as
  // mostly empty, all the checks above would hold trivially. The bound is 1500 filled slots over
  // the three widths.
  EXPECT_GT(filled, 3 * 500);
}

// The names the wrappers of a group table record, by the table set's
// positions (the base group's wrappers keep theirs in their own code).
const char *const *group_names(int t) {
  // Indexed by 8 * width + group, so index 12 = 8 * 1 + 4 is the MIP group of the second width.
  // Positions 2, 10 and 18 are the base group and hold null, and a caller has to skip them before
  // it indexes into the result.
  static const char *const *const lists[24] = {
      zlvr_ext_0_names, zlvr_bar_0_names, nullptr, zlvr_ind_0_names, zlvr_mip_0_names, zlvr_net_0_names,
      zlvr_qp_0_names,  zlvr_qc_0_names,  zlvr_ext_1_names, zlvr_bar_1_names, nullptr, zlvr_ind_1_names,
      zlvr_mip_1_names, zlvr_net_1_names, zlvr_qp_1_names,  zlvr_qc_1_names,  zlvr_ext_2_names, zlvr_bar_2_names,
      nullptr,          zlvr_ind_2_names, zlvr_mip_2_names, zlvr_net_2_names, zlvr_qp_2_names,  zlvr_qc_2_names};
  return lists[t];
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF, which a plain char above 127 can be.
std::string lower(std::string s) {
  for (char &c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Every filled slot of a group table records the width's prefix, the
// family letters of its group and a stem; the stem is the same in the
// three widths, and the stems follow the slots in alphabetical order,
// case ignored, as the tables are laid out.
TEST(RecordGroups, EveryGroupWrapperRecordsItsFamilyNameInSlotOrder) {
  const auto *normal = reinterpret_cast<const void *const *>(&api_normal_set);
  // "ZLV" is also the start of the other two prefixes, so the prefix check alone would accept a
  // "ZLVS" name in the first width. The comparison of stems catches it: the first width would then
  // yield "Sgetx" where the second yields "getx".
  static const char *const prefix[3] = {"ZLV", "ZLVS", "ZLVL"};
  // By group position. Where the entry is empty the head check tests the width's prefix alone, and
  // a name from a wrong group can show itself just through the stem and order checks.
  static const char *const family[8] = {"E", "", "", "", "", "NET", "", ""};
  int named = 0;
  for (int g = 0; g < 8; ++g) {
    // The base group has no name list: group_names returns null for it, and indexing that would
    // crash.
    if (g == 2) continue;
    // Starts empty for each group, since the alphabetical order holds within a table and not from
    // one group to the next. An empty string sorts before any stem, so the first one passes.
    std::string previous;
    for (size_t s = 0; s < group_slots(g); ++s) {
      std::string stem;
      for (int w = 0; w < 3; ++w) {
        const int t = 8 * w + g;
        const char *name = group_names(t)[s];
        const bool filled = static_cast<const void *const *>(normal[t])[s] != nullptr;
        // Checks both directions: a filled slot without a name would record nothing usable, and a
        // name on an empty slot would mean that the list has slipped against the table. It is
        // fatal because a slipped list would make the rest of the comparisons meaningless.
        ASSERT_EQ(name != nullptr, filled) << "table " << t << " slot " << s;
        if (name == nullptr) continue;
        ++named;
        const std::string head = std::string(prefix[w]) + family[g];
        ASSERT_EQ(std::string(name).rfind(head, 0), 0u) << name;
        // Cuts off the width's prefix but leaves the family letters on: "ZLVLNETgetitcnt" gives
        // "NETgetitcnt". The letters are the same for a whole group, so they do not disturb the
        // order check.
        const std::string own = std::string(name).substr(std::strlen(prefix[w]));
        // The first width that fills the slot sets the stem and later widths are compared with it.
        // A slot may be empty in one width and filled in another; that width was skipped above.
        if (stem.empty()) stem = own;
        EXPECT_EQ(own, stem) << name;
      }
      if (stem.empty()) continue;
      // The comparison is strict, so it also rejects the same stem in two neighbouring slots,
      // which is how a name copied to the wrong line would look.
      EXPECT_LT(lower(previous), lower(stem)) << stem;
      previous = stem;
    }
  }
  // As with the slot count, this bound keeps the test from passing on lists that turned out to be
  // nearly empty.
  EXPECT_GT(named, 3 * 200);
}

// A recording environment with a problem of 2 rows and 3 columns.
class Groups : public ::testing::Test {
 protected:
  // Recording is switched on before the problem is made, so the creation and the copy are recorded
  // calls themselves. The database has to exist as soon as the parameter is set, because its path
  // is taken on the next line; at(0) throws when there is none.
  void SetUp() override {
    int st = -1;
    env = ZLVopenZELVO(&st);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_RECORD, 1), 0);
    file = cwd.databases().at(0);
    lp = ZLVcreateprob(env, &st, "small");
    // Stored by column: column 0 has entries in rows 0 and 1, column 1 in row 0, column 2 in row
    // 1. The rows are x0 + x1 <= 4 and x0 + x2 >= 5, two nonzeros a row and four in all, numbers
    // that the row-nonzero tests below rely on.
    double obj[3] = {1, 2, 3}, rhs[2] = {4, 5}, val[4] = {1, 1, 1, 1};
    char sense[2] = {'L', 'G'};
    int beg[3] = {0, 2, 3}, cnt[3] = {2, 1, 1}, ind[4] = {0, 1, 0, 1};
    double lb[3] = {0, 0, 0}, ub[3] = {10, 10, 10};
    ASSERT_EQ(ZLVcopylp(env, lp, 3, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    // Handles differ from run to run, so the rows are compared after their addresses have been
    // replaced by these labels. Tests add their own entries, and an entry has to be there before
    // the rows that mention the address are read.
    names = {{addr(env), "ENV"}, {addr(lp), "LP"}};
  }
  // Both calls are made with recording still on and have to return 0. A test that drops a table of
  // the database or swaps the normal table set therefore has to put it back before it ends, and it
  // must free the other objects it made in the environment.
  void TearDown() override {
    EXPECT_EQ(ZLVfreeprob(env, &lp), 0);
    EXPECT_EQ(ZLVcloseZELVO(&env), 0);
    EXPECT_EQ(zlvrecord_depth(), 0);
  }

 public:
  // Public, as are the members below, because the cases are lambdas that reach the fixture through
  // a plain Groups pointer; a test class derived from Groups could not use protected members that
  // way. The database is opened anew for each query, so the answer includes the call just made.
  std::string last() { return RecDb(file).last_call(names); }
  int64_t calls() { return RecDb(file).count("SELECT COUNT(*) FROM calls"); }
  // A row of calls holds only the function's id, so the name has to be looked up through the
  // functions table. A function that was never called gives 0.
  int64_t calls_of(const std::string &name) {
    return RecDb(file).count("SELECT COUNT(*) FROM calls c JOIN functions f ON f.id = c.func_id WHERE f.name = '" +
                             name + "'");
  }

  // A member rather than a local of SetUp, so that the temporary directory is in place before
  // recording is switched on there and stays until TearDown has made its last recorded calls.
  TempCwd cwd;
  std::string file;
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  std::map<int64_t, std::string> names;
};

// One operation of each group in the three widths: recorded under the
// width's prefix followed by the stem.
TEST_F(Groups, WrappersRecordUnderTheirFamilyNames) {
// Runs one operation in the three widths with the same arguments. The results are discarded
// because several of the calls get null handles and fail; a failed call is recorded too, and just
// the name under which it was recorded is tested. The macro supplies the semicolons, so its uses
// carry none.
#define THREE(stem, ...)            \
  (void)ZLV##stem(__VA_ARGS__);     \
  (void)ZLVS##stem(__VA_ARGS__);    \
  (void)ZLVL##stem(__VA_ARGS__);
  THREE(Egetnumprios, env, lp)
  THREE(baropt, env, nullptr)
  THREE(addindconstr, env, nullptr, 0, 0, 0, 0.0, 'L', nullptr, nullptr, nullptr)
  THREE(getnummipstarts, env, lp)
  THREE(NETgetnumarcs, env, nullptr)
  THREE(getnumquad, env, lp)
  THREE(getnumqconstrs, env, lp)
#undef THREE
  for (const char *stem : {"Egetnumprios", "baropt", "addindconstr", "getnummipstarts", "NETgetnumarcs",
                           "getnumquad", "getnumqconstrs"})
    for (const char *prefix : {"ZLV", "ZLVS", "ZLVL"}) EXPECT_EQ(calls_of(std::string(prefix) + stem), 1) << prefix << stem;
}

// The expected rows are a function and not a string because they are asked for after the call.
// They can then contain what the call produced, such as a return code or a computed value, which
// is not known when the table is built.
struct Case {
  const char *what;
  std::function<void(Groups *)> call;
  std::function<std::string(Groups *)> rows;
};

// The cases run in table order on one problem and build on each other: the network made first is
// solved, read and freed by later cases, the quadratic matrix copied in one is counted and
// evaluated in others, and the filter added in one is read again by the next. Moving or removing a
// case can break those after it.
TEST_F(Groups, RepresentativeCallsRecordTheirRows) {
  // These are static so that lambdas without a capture can use them and so that values survive
  // from one case to the next.
  static ZLVNETptr net;
  static int st, cnt, beg[3], arcs[8], surplus, qbeg[3] = {0, 1, 2}, qcnt[3] = {1, 1, 1}, qind[3] = {0, 1, 2};
  static double qval[3] = {2, 3, 4}, lo, hi, w[10], ref[10], x[3] = {1, 1, 1}, objv;
  static int fcnt, find[10];
  static void *cache;
  const Case cases[] = {
      {"a network made: the handle returned, the status output always",
       [](Groups *t) {
         net = ZLVNETcreateprob(t->env, &st, "n");
         t->names[addr(net)] = "NET";
         EXPECT_NE(net, nullptr);
       },
       [](Groups *) {
         // Shows the order of the rows in a call: inputs by position, then the result, then the
         // outputs. The status is argument 1 but an output, so its p1 row comes after p2 and after
         // the ret row.
         return std::string("ZLVNETcreateprob\np0 ZLVENV_PTR in INT ENV\np2 CHR_CONST_PTR in TXT \"n\"\n"
                            "ret ZLVNET_PTR NET\np1 INT_PTR out INT 0\n");
       }},
      {"a network solved",
       [](Groups *t) {
         // Node 0 supplies two units and node 2 takes them. The arcs are 0 -> 1 and 1 -> 2 at cost
         // 1 each and 0 -> 2 at cost 5; the same numbering of the arcs is used by the node-arc
         // cases below.
         double supply[3] = {2, 0, -2}, obj[3] = {1, 1, 5}, lb[3] = {0, 0, 0}, ub[3] = {9, 9, 9};
         int tail[3] = {0, 1, 0}, head[3] = {1, 2, 2};
         ASSERT_EQ(ZLVNETaddnodes(t->env, net, 3, supply, nullptr), 0);
         ASSERT_EQ(ZLVNETaddarcs(t->env, net, 3, tail, head, lb, ub, obj, nullptr), 0);
         EXPECT_EQ(ZLVNETprimopt(t->env, net), 0);
       },
       [](Groups *) {
         return std::string("ZLVNETprimopt\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVNET_PTR in INT NET\nret INT 0\n");
       }},
      {"a network's solution: arrays sized by the arcs and nodes the record holds",
       [](Groups *t) {
         static int stat;
         static double obj, flow[3];
         EXPECT_EQ(ZLVNETsolution(t->env, net, &stat, &obj, flow, nullptr, nullptr, nullptr), 0);
       },
       [](Groups *) {
         // Two units along 0 -> 1 -> 2 at 1 + 1 beat the direct arc at 5.
         return std::string("ZLVNETsolution\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVNET_CONST_PTR in INT NET\n"
                            "ret INT 0\np2 INT_PTR out INT 1\np3 DBL_PTR out DBL 4\n"
                            "p4 DBL_PTR out DBL [2,2,0]\np5 DBL_PTR out NULL\np6 DBL_PTR out NULL\n"
                            "p7 DBL_PTR out NULL\n");
       }},
      {"node arcs into too little room: null rows, then the shortfall",
       [](Groups *t) { EXPECT_EQ(ZLVNETgetnodearcs(t->env, net, &cnt, beg, arcs, 1, &surplus, 1, 1), 1207); },
       [](Groups *) {
         // Node 1 meets arcs 0 and 1, two entries against a room of 1, so the surplus is 1 - 2 =
         // -1. With the failure code the other outputs get null rows even though cnt, beg and arcs
         // are valid pointers.
         return std::string("ZLVNETgetnodearcs\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVNET_CONST_PTR in INT NET\n"
                            "p5 INT in INT 1\np7 INT in INT 1\np8 INT in INT 1\nret INT 1207\n"
                            "p2 INT_PTR out NULL\np3 INT_PTR out NULL\np4 INT_PTR out NULL\np6 INT_PTR out INT -1\n");
       }},
      {"node arcs: the list recorded up to the room given, the surplus always",
       [](Groups *t) {
         // Nodes 1 and 2 meet arcs 0, 1 and 1, 2: four entries, room for 8.
         EXPECT_EQ(ZLVNETgetnodearcs(t->env, net, &cnt, beg, arcs, 8, &surplus, 1, 2), 0);
       },
       [](Groups *) {
         // The room is 8 but four entries were stored, so four are recorded and the surplus is 8 -
         // 4 = 4. The begins are sized by the node range: two nodes, starting at 0 and 2.
         return std::string("ZLVNETgetnodearcs\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVNET_CONST_PTR in INT NET\n"
                            "p5 INT in INT 8\np7 INT in INT 1\np8 INT in INT 2\nret INT 0\n"
                            "p2 INT_PTR out INT 4\np3 INT_PTR out INT [0,2]\np4 INT_PTR out INT [0,1,1,2]\n"
                            "p6 INT_PTR out INT 4\n");
       }},
      {"a network freed through its variable",
       [](Groups *t) { EXPECT_EQ(ZLVNETfreeprob(t->env, &net), 0); },
       [](Groups *) {
         // The row for p1 holds the network's handle and not the address of the variable net, so
         // the variable is read through its pointer for the record.
         return std::string("ZLVNETfreeprob\np0 ZLVENV_PTR in INT ENV\np1 ZLVNET_PTR_PTR in INT NET\nret INT 0\n");
       }},
      {"a quadratic matrix sized by its last column's begin and count",
       [](Groups *t) { EXPECT_EQ(ZLVcopyquad(t->env, t->lp, qbeg, qcnt, qind, qval), 0); },
       [](Groups *) {
         // The number of entries is not an argument, so it is derived from the last column: begin
         // 2 plus count 1 gives 3, which sizes both p4 and p5.
         return std::string("ZLVcopyquad\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\n"
                            "p2 INT_CONST_PTR in INT [0,1,2]\np3 INT_CONST_PTR in INT [1,1,1]\n"
                            "p4 INT_CONST_PTR in INT [0,1,2]\np5 DBL_CONST_PTR in DBL [2,3,4]\nret INT 0\n");
       }},
      {"a 64-bit count in the wide family: a ZLVLONG result row",
       [](Groups *t) { EXPECT_EQ(ZLVLgetnumqpnz(t->env, t->lp), 3); },
       [](Groups *) {
         return std::string("ZLVLgetnumqpnz\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                            "ret ZLVLONG 3\n");
       }},
      {"a quadratic matrix without begins: no entries, neither array read",
       [](Groups *t) { EXPECT_NE(ZLVcopyquad(t->env, t->lp, nullptr, nullptr, qind, qval), 0); },
       [](Groups *) {
         // An array of no elements is written as [0], while a null pointer gives a row with NULL.
         // The 0 is not the array's content: qval starts with 2, so a row [2] in p5 would mean
         // that the array had been read.
         return std::string("ZLVcopyquad\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\n"
                            "p2 INT_CONST_PTR in NULL\np3 INT_CONST_PTR in NULL\n"
                            "p4 INT_CONST_PTR in INT [0]\np5 DBL_CONST_PTR in DBL [0]\nret INT 1004\n");
       }},
      {"the change cache: the problem's environment as p0",
       [](Groups *t) {
         // The label is added by the call itself, because the address is known only once the call
         // has returned. If the cache is null the rows below expect a plain 0 instead.
         cache = ZLVEgetCache(t->lp);
         t->names[addr(cache)] = "CACHE";
       },
       [](Groups *) {
         return std::string("ZLVEgetCache\np0 ZLVENV_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\nret VOID_PTR ") +
                (cache != nullptr ? "CACHE" : "0") + "\n";
       }},
      {"an objective at a point: a double result",
       [](Groups *t) {
         // 1 + 2 + 3 and half of 2 + 3 + 4 from the diagonal copied above.
         objv = ZLVEobjfromx(t->lp, x);
         // The quadratic matrix is still the one copied two cases earlier with success; the copy
         // without begins failed and left it in place. The exact comparison is fine because 6 +
         // 4.5 has an exact double value.
         EXPECT_EQ(objv, 10.5);
         // Without a problem there is no environment to record in. That nothing is written shows
         // in the rows below: they are those of the first call, which would no longer be the last
         // one if this one had been recorded.
         EXPECT_EQ(ZLVEobjfromx(nullptr, x), 0.0);
       },
       [](Groups *) {
         return std::string("ZLVEobjfromx\np0 ZLVENV_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                            "p2 DBL_CONST_PTR in DBL [1,1,1]\nret DBL 10.5\n");
       }},
      {"a cut's sense given as an int: an INT row",
       [](Groups *t) {
         int ind[2] = {0, 2};
         double val[2] = {1, -1};
         EXPECT_NE(ZLVcutcallbackadd(t->env, nullptr, 106, 2, 1.5, 'L', ind, val, 0), 0);
       },
       [](Groups *) {
         // The sense 'L' arrives as 76 in an INT row because the parameter is an int, whereas a
         // char output gives a CHR row. The null callback data makes the call fail with 3003, and
         // its inputs are recorded all the same, the two arrays by the count in p3.
         return std::string("ZLVcutcallbackadd\np0 ZLVENV_CONST_PTR in INT ENV\np1 VOID_PTR in INT 0\n"
                            "p2 INT in INT 106\np3 INT in INT 2\np4 DBL in DBL 1.5\np5 INT in INT 76\n"
                            "p6 INT_CONST_PTR in INT [0,2]\np7 DBL_CONST_PTR in DBL [1,-1]\np8 INT in INT 0\n"
                            "ret INT 3003\n");
       }},
      {"a filter read back: arrays up to the element count, the surplus always",
       [](Groups *t) {
         int ind[3] = {0, 1, 2};
         double wt[3] = {1, 1, 1}, rv[3] = {0, 1, 0};
         ASSERT_EQ(ZLVcopyctype(t->env, t->lp, "BBB"), 0);
         ASSERT_EQ(ZLVaddsolnpooldivfilter(t->env, t->lp, 0.0, 2.0, 3, ind, wt, rv, "f"), 0);
         EXPECT_EQ(ZLVgetsolnpooldivfilter(t->env, t->lp, &lo, &hi, &fcnt, find, w, ref, 10, &surplus, 0), 0);
       },
       [](Groups *) {
         // Three elements were stored in a room of 10, so three are recorded from each array and
         // the surplus is 10 - 3 = 7.
         return std::string("ZLVgetsolnpooldivfilter\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                            "p8 INT in INT 10\np10 INT in INT 0\nret INT 0\n"
                            "p2 DBL_PTR out DBL 0\np3 DBL_PTR out DBL 2\np4 INT_PTR out INT 3\n"
                            "p5 INT_PTR out INT [0,1,2]\np6 DBL_PTR out DBL [1,1,1]\np7 DBL_PTR out DBL [0,1,0]\n"
                            "p9 INT_PTR out INT 7\n");
       }},
      {"a filter read into too little room: null rows, then the surplus",
       [](Groups *t) {
         EXPECT_EQ(ZLVgetsolnpooldivfilter(t->env, t->lp, &lo, &hi, &fcnt, find, w, ref, 2, &surplus, 0), 1207);
       },
       [](Groups *) {
         // The room of 2 is one short of the three elements, giving 2 - 3 = -1. The bounds and the
         // count get null rows as well, although they would have fitted, since rows for plain
         // outputs depend on the call's success.
         return std::string("ZLVgetsolnpooldivfilter\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                            "p8 INT in INT 2\np10 INT in INT 0\nret INT 1207\n"
                            "p2 DBL_PTR out NULL\np3 DBL_PTR out NULL\np4 INT_PTR out NULL\n"
                            "p5 INT_PTR out NULL\np6 DBL_PTR out NULL\np7 DBL_PTR out NULL\n"
                            "p9 INT_PTR out INT -1\n");
       }},
      {"a quadratic constraint's outputs after a failure: the surplus outputs kept in their places",
       [](Groups *t) {
         // Odd starting values make the outcome visible: -3 and -4 must not appear, since lin and
         // quad get null rows after a failure, and the zeros in the rows for 11 and 12 prove that
         // the call wrote both surpluses.
         static int lin = -3, quad = -4, lsur = 11, qsur = 12, li[1], qr[1], qc[1];
         // No quadratic constraint 5: the call fails and clears both surpluses.
         static double rhs, lv[1], qv[1];
         static char sense;
         EXPECT_NE(ZLVgetqconstr(t->env, t->lp, &lin, &quad, &rhs, &sense, li, lv, 1, &lsur, qr, qc, qv, 1, &qsur, 5),
                   0);
       },
       [](Groups *) {
         // The two surplus rows stand at p9 and p14, between the null rows of their neighbours, so
         // a wrapper that wrote the surpluses as a block at the end would fail here.
         return std::string("ZLVgetqconstr\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                            "p8 INT in INT 1\np13 INT in INT 1\np15 INT in INT 5\nret INT 1200\n"
                            "p2 INT_PTR out NULL\np3 INT_PTR out NULL\np4 DBL_PTR out NULL\np5 CHR_PTR out NULL\n"
                            "p6 INT_PTR out NULL\np7 DBL_PTR out NULL\np9 INT_PTR out INT 0\n"
                            "p10 INT_PTR out NULL\np11 INT_PTR out NULL\np12 DBL_PTR out NULL\n"
                            "p14 INT_PTR out INT 0\n");
       }},
      {"repeated seed runs: the call and its result",
       [](Groups *t) {
         EXPECT_EQ(ZLVErunseeds(t->env, t->lp, 3), 0);
       },
       [](Groups *) {
         return std::string("ZLVErunseeds\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                            "p2 INT in INT 3\nret INT 0\n");
       }},
      {"a failed node grab: a null row for every output, none for the room inputs",
       [](Groups *t) {
         static ZLVCNT n;
         static int i[4];
         static ZLVNNZ z[4];
         static double d[4];
         static char c[4];
         // One array is passed for several outputs of the same type. That is harmless for the
         // expected rows, because the call fails and no output is read for the record.
         EXPECT_NE(ZLVEgrabnodes(t->env, t->lp, &n, d, i, i, i, d, c, 4, i, i, i, d, c, 4, i, z, z, i, d, 4, z, 4), 0);
       },
       [](Groups *) {
         std::string s = "ZLVEgrabnodes\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\n"
                         "p9 INT in INT 4\np15 INT in INT 4\np21 INT in INT 4\np23 INT in INT 4\nret INT 3412\n";
         // Entry k - 2 is the type of output pk. The empty strings stand for p9, p15 and p21, the
         // room inputs, whose rows come before the result; the last room, p23, lies beyond the
         // loop.
         const char *types[] = {"INT_PTR", "DBL_PTR", "INT_PTR", "INT_PTR", "INT_PTR", "DBL_PTR", "CHR_PTR", "",
                                "INT_PTR", "INT_PTR", "INT_PTR", "DBL_PTR", "CHR_PTR", "",       "INT_PTR",
                                "INT_PTR", "INT_PTR", "INT_PTR", "DBL_PTR", "",        "INT_PTR"};
         for (int k = 2; k <= 22; ++k)
           if (*types[k - 2]) s += "p" + std::to_string(k) + " " + types[k - 2] + " out NULL\n";
         return s;
       }},
      {"a file written to a device: its name and type as passed",
       [](Groups *t) { EXPECT_NE(ZLVEwriteprobdev(t->env, t->lp, "m\xe9.lp", nullptr, "\xe9"), 0); },
       [](Groups *) {
         // The byte 0xe9 is not valid UTF-8 by itself and has to come back unchanged in both the
         // file name and the type. The null device is a pointer recorded by its address, so it
         // gives 0 and not NULL.
         return std::string("ZLVEwriteprobdev\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                            "p2 CHR_CONST_PTR in TXT \"m\xe9.lp\"\np3 ZLVIODEV_PTR in INT 0\n"
                            "p4 CHR_CONST_PTR in TXT \"\xe9\"\nret INT 1004\n");
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    c.call(this);
    // last() reads the newest call, so a case that makes several calls is checked on its final
    // one; the calls before it are just preparation.
    EXPECT_EQ(last(), c.rows(this));
    EXPECT_EQ(zlvrecord_depth(), 0);
  }
}

}  // namespace

namespace {

// The branch-constraint query checks its callback data before anything
// else: refused, it records nothing, touches no output and returns what
// the operation itself returns.
TEST_F(Groups, BranchConstraintQueryRefusedBeforeRecordingReturnsTheOperationsCode) {
  struct Ask {
    const char *what;
    int context;
    int branch;
  };
  // The two cases fail at different points: 101 is refused because of the context itself, while
  // 102 is a branch context whose callback data is null. Both have to be turned away before a row
  // is written.
  for (const Ask &a : {Ask{"not a branch context", 101, 0}, Ask{"no search behind the data", 102, 0}}) {
    SCOPED_TRACE(a.what);
    // Values that a cleared or filled output would not show by chance, so that an output written
    // by mistake is noticed below.
    int rows = 7, nz = 8, ind[2] = {5, 5}, beg[2] = {6, 6}, surplus = 9;
    double rhs[2] = {1, 1}, val[2] = {2, 2};
    char sense[2] = {'x', 'x'};
    const int64_t before = calls();
    // The operation itself, called unrecorded, may set its outputs.
    const int own = zlvrecord_db.normal->mip0->getcallbackbranchconstraints(
        env, nullptr, a.context, a.branch, &rows, &nz, rhs, sense, beg, ind, val, 2, &surplus);
    // The reference code must be an error. If the operation itself accepted these arguments, the
    // equality below would no longer show a refusal.
    ASSERT_NE(own, 0);
    // The reference call may have written these three, so they are set again before the recorded
    // call. The senses are not set again, so their check covers both calls.
    rows = 7, nz = 8, surplus = 9;
    EXPECT_EQ(ZLVgetcallbackbranchconstraints(env, nullptr, a.context, a.branch, &rows, &nz, rhs, sense, beg, ind,
                                              val, 2, &surplus),
              own);
    // Together with the depth this shows that the refusal comes before the wrapper enters: no call
    // row, and nothing left open that would make the next call look nested.
    EXPECT_EQ(calls(), before);
    EXPECT_EQ(zlvrecord_depth(), 0);
    EXPECT_EQ(rows, 7);
    EXPECT_EQ(nz, 8);
    EXPECT_EQ(surplus, 9);
    EXPECT_EQ(sense[0], 'x');
  }
}

// A name store is recorded as its p4 bytes as the caller's buffer holds
// them, also where the API encoding has to be converted: the converted copy
// would cover the first name only.
TEST_F(Groups, NameStoresAreRecordedWholeAndUnconvertedUnderAConvertingEncoding) {
  // Has to come before the names are stored and read, so that the recorder meets bytes which it
  // would have to convert. In this encoding 0xe9 is one letter; in UTF-8 it takes two bytes.
  ASSERT_EQ(ZLVsetstrparam(env, ZLV_PARAM_APIENCODING, "ISO-8859-1"), 0);
  int beg[2] = {0, 2}, ind[4] = {0, 1, 1, 2};
  double wt[4] = {1, 2, 1, 2};
  // The first name takes three bytes with its NUL and the second two, so five of the store's 12
  // are used and the surplus recorded below is 12 - 5 = 7.
  char n0[] = "s\xe9", n1[] = "t";
  char *sosnames[2] = {n0, n1};
  ASSERT_EQ(ZLVaddsos(env, lp, 2, 4, "12", beg, ind, wt, sosnames), 0);
  char store[12] = {};
  char *got[2] = {};
  ZLVSIZE surplus = -1;
  ASSERT_EQ(ZLVgetsosname(env, lp, got, store, sizeof store, &surplus, 0, 1), 0);
  ASSERT_STREQ(got[0], "s\xe9");
  // The length is given because the string holds NUL bytes; without it the constructor would stop
  // after the first name and the comparison would cover two bytes of the 12.
  const std::string bytes("s\xe9\0t\0\0\0\0\0\0\0\0", 12);
  EXPECT_EQ(last(), "ZLVgetsosname\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                    "p4 INT in INT 12\np6 INT in INT 0\np7 INT in INT 1\nret INT 0\n"
                    "p2 CHR_PTR_PTR out TXT [\"s\xe9\",\"t\"]\np3 CHR_PTR out TXT \"" + bytes + "\"\n"
                    "p5 INT_PTR out INT 7\n");
  // A single text row is converted: the Latin-1 byte arrives as UTF-8.
  int index = -1;
  // The lookup by name goes through the ordinary text rule, and its row differs from the store's
  // row above although the byte passed is the same. The two checks together keep the exception for
  // stores from spreading to single texts.
  ASSERT_EQ(ZLVgetsosindex(env, lp, "s\xe9", &index), 0);
  EXPECT_EQ(last(), "ZLVgetsosindex\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                    "p2 CHR_CONST_PTR in TXT \"s\xc3\xa9\"\nret INT 0\np3 INT_PTR out INT 0\n");
}

// A network made with a status output: nothing recorded without an
// environment, the code and no network when its first phase fails.
TEST_F(Groups, NetworkCreationReportsThroughItsStatusOutput) {
  int st = -1;
  const int64_t before = calls();
  // Without an environment there is no database to write to, so the status output is the one place
  // where the error can be seen.
  EXPECT_EQ(ZLVNETcreateprob(nullptr, &st, "n"), nullptr);
  EXPECT_EQ(st, 1002);
  EXPECT_EQ(calls(), before);
  {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The table is removed through a second connection, which is closed again before the next
    // wrapper call so that it holds no lock. The recorder then fails in the phase before the
    // operation, and so no network is made.
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE parameters;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  st = -1;
  EXPECT_EQ(ZLVNETcreateprob(env, &st, "n"), nullptr);
  EXPECT_EQ(st, 1);  // the recorder's failure
  EXPECT_EQ(zlvrecord_depth(), 0);
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // The table gets its old definition back because the fixture's TearDown frees the problem and
  // closes the environment with recording on and expects 0 from both.
  EXPECT_EQ(sqlite3_exec(db,
                         "CREATE TABLE parameters ( id INTEGER NOT NULL, number INTEGER NOT NULL, data_type "
                         "INTEGER NOT NULL, param_type INTEGER NOT NULL, arg_type INTEGER NOT NULL, PRIMARY "
                         "KEY(id));",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

}  // namespace

namespace {

// The calls of one table in order: each call's rows against those written
// out; a call written with no rows records nothing. The depth is back at 0
// after every call.
void check_rows(Groups *t, const std::vector<Case> &cases) {
  // Stops at nothing: a case that fails leaves its message under its trace and the next one still
  // runs. Cases that build on a failed one will then fail as well, so the first message is the one
  // to read.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Taken before the call because a case without rows is judged by this count. last() could not
    // tell it: it would return the rows of the case before.
    const int64_t before = t->calls();
    c.call(t);
    // Built after the call on purpose, as some cases put values into their rows that the call has
    // just computed.
    const std::string want = c.rows(t);
    if (want.empty())
      EXPECT_EQ(t->calls(), before);
    else
      EXPECT_EQ(t->last(), want);
    EXPECT_EQ(zlvrecord_depth(), 0);
  }
}

// 17 significant digits are enough to tell any two doubles apart, so a value computed during the
// test is compared exactly. The longest result, such as -1.7976931348623157e+308, has 24
// characters and fits well.
std::string dbl(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

// Only its address is used: it is registered and read back, and no search runs in the test that
// does so.
int node_cb(ZLVCENVptr, void *, int, void *, int *, int *) { return 0; }

// The cases share one registration: the callback set in the second is what the third and fourth
// read back, and the fifth removes it so that the environment does not keep the handle.
TEST_F(Groups, LegacyCallbackRegistrationRows) {
  static ZLVnodecallbackfunction fnv;
  static void *hv, *prev;
  static int token;
  names[addr(&node_cb)] = "NODECB";
  names[addr(&token)] = "TOKEN";
  names[addr(&fnv)] = "FNVAR";
  names[addr(&hv)] = "HVAR";
  check_rows(this, {
    {"without an environment: both outputs cleared, nothing recorded",
     [](Groups *) {
       // Both variables are filled first, since they are static and would otherwise be null
       // already, and the clearing could not be seen.
       fnv = node_cb, hv = &token;
       EXPECT_EQ(ZLVgetnodecallbackfunc(nullptr, &fnv, &hv), 1002);
       EXPECT_EQ(fnv, nullptr);
       EXPECT_EQ(hv, nullptr);
     },
     [](Groups *) { return std::string(); }},
    {"a callback set",
     [](Groups *t) { EXPECT_EQ(ZLVsetnodecallbackfunc(t->env, node_cb, &token), 0); },
     [](Groups *) {
       return std::string("ZLVsetnodecallbackfunc\np0 ZLVENV_PTR in INT ENV\np1 FUNC_PTR in INT NODECB\n"
                          "p2 VOID_PTR in INT TOKEN\nret INT 0\n");
     }},
    {"read back: the addresses of the caller's variables, not what they receive",
     [](Groups *t) {
       // The variables receive node_cb and token, yet the rows below name FNVAR and HVAR, the
       // variables' own addresses. A wrapper that recorded the values received would give NODECB
       // and TOKEN instead.
       EXPECT_EQ(ZLVgetnodecallbackfunc(t->env, &fnv, &hv), 0);
       EXPECT_EQ(fnv, &node_cb);
       EXPECT_EQ(hv, &token);
     },
     [](Groups *) {
       return std::string("ZLVgetnodecallbackfunc\np0 ZLVENV_CONST_PTR in INT ENV\nret INT 0\n"
                          "p1 FUNC_PTR_PTR out INT FNVAR\np2 VOID_PTR_PTR out INT HVAR\n");
     }},
    {"read back into one variable: a null row for the other",
     [](Groups *t) { EXPECT_EQ(ZLVgetnodecallbackfunc(t->env, nullptr, &hv), 0); },
     [](Groups *) {
       return std::string("ZLVgetnodecallbackfunc\np0 ZLVENV_CONST_PTR in INT ENV\nret INT 0\n"
                          "p1 FUNC_PTR_PTR out NULL\np2 VOID_PTR_PTR out INT HVAR\n");
     }},
    {"a null callback and handle: rows holding 0",
     [](Groups *t) { EXPECT_EQ(ZLVsetnodecallbackfunc(t->env, nullptr, nullptr), 0); },
     [](Groups *) {
       // A null pointer passed as an input is the value 0 in an INT row, unlike a null output
       // variable, which gave a NULL row in the case above.
       return std::string("ZLVsetnodecallbackfunc\np0 ZLVENV_PTR in INT ENV\np1 FUNC_PTR in INT 0\n"
                          "p2 VOID_PTR in INT 0\nret INT 0\n");
     }},
    {"a node's handle outside a callback: the old handle cleared, the 64-bit node index whole",
     [](Groups *t) {
       // Set to something other than null so that the check after the failed call shows that the
       // output was cleared and not just left alone.
       prev = &token;
       EXPECT_NE(ZLVLcallbacksetnodeuserhandle(t->env, nullptr, 101, 5000000000LL, &token, &prev), 0);
       EXPECT_EQ(prev, nullptr);
     },
     [](Groups *) {
       // The node index 5000000000 does not fit in 32 bits; cut down it would read 705032704. The
       // failure code 1003 comes from the missing callback data, and the index is recorded whole
       // before that.
       return std::string("ZLVLcallbacksetnodeuserhandle\np0 ZLVENV_CONST_PTR in INT ENV\np1 VOID_PTR in INT 0\n"
                          "p2 INT in INT 101\np3 ZLVLONG in INT 5000000000\np4 VOID_PTR in INT TOKEN\n"
                          "ret INT 1003\np5 VOID_PTR_PTR out NULL\n");
     }},
  });
}

// Base-table setters: callback and flag addresses as INT rows (0 for
// null, never a NULL row), the flag's address only, annotation values
// by element, 64-bit values whole.
int lp_cb(ZLVCENVptr, void *, int, void *) { return 0; }

// The two annotations are made before the table of cases because the annotation cases refer to
// them by index 0, each in its own kind. Their creation is recorded too but not compared.
TEST_F(Groups, BaseSetterRows) {
  static volatile int flag;
  static int token;
  names[addr(&lp_cb)] = "LPCB";
  names[addr(&token)] = "TOKEN";
  // The cast drops volatile merely to form the address that the map needs; nothing is written
  // through it.
  names[addr(const_cast<int *>(&flag))] = "FLAG";
  ASSERT_EQ(ZLVnewdblannotation(env, lp, "d", 0.0), 0);
  ASSERT_EQ(ZLVnewlongannotation(env, lp, "l", 0), 0);
  check_rows(this, {
    {"a null callback and handle",
     [](Groups *t) { EXPECT_EQ(ZLVsetlpcallbackfunc(t->env, nullptr, nullptr), 0); },
     [](Groups *) {
       return std::string("ZLVsetlpcallbackfunc\np0 ZLVENV_PTR in INT ENV\np1 FUNC_PTR in INT 0\n"
                          "p2 VOID_PTR in INT 0\nret INT 0\n");
     }},
    {"the application's callback and handle",
     [](Groups *t) { EXPECT_EQ(ZLVsetlpcallbackfunc(t->env, lp_cb, &token), 0); },
     [](Groups *) {
       return std::string("ZLVsetlpcallbackfunc\np0 ZLVENV_PTR in INT ENV\np1 FUNC_PTR in INT LPCB\n"
                          "p2 VOID_PTR in INT TOKEN\nret INT 0\n");
     }},
    {"the termination flag: its address, whatever it holds",
     [](Groups *t) {
       // Two calls with the flag at 0 and then at 1; the rows compared are those of the second.
       // They show the address, so neither value reaches the record. The flag goes back to 0
       // because the environment keeps pointing at it in later calls.
       flag = 0;
       EXPECT_EQ(ZLVsetterminate(t->env, &flag), 0);
       flag = 1;
       EXPECT_EQ(ZLVsetterminate(t->env, &flag), 0);
       flag = 0;
     },
     [](Groups *) { return std::string("ZLVsetterminate\np0 ZLVENV_PTR in INT ENV\np1 INT_VOL_PTR in INT FLAG\nret INT 0\n"); }},
    {"double annotations without indices: a null row, the values by element",
     [](Groups *t) {
       // The count 3 sizes the values although the indices are missing and the call is refused
       // with 1004: inputs are recorded before the operation has had a chance to check them.
       const double v[3] = {1.5, 2.5, 3.5};
       EXPECT_NE(ZLVLsetdblannotations(t->env, t->lp, 0, 1, 3, nullptr, v), 0);
     },
     [](Groups *) {
       return std::string("ZLVLsetdblannotations\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\n"
                          "p2 ZLVINT in INT 0\np3 INT in INT 1\np4 ZLVINT in INT 3\np5 ZLVINT_CONST_PTR in NULL\n"
                          "p6 DBL_CONST_PTR in DBL [1.5,2.5,3.5]\nret INT 1004\n");
     }},
    {"long annotations: 64-bit values whole",
     [](Groups *t) {
       // The value is beyond 32 bits while the index array is of plain ints, so the two arrays of
       // this call have to be read with different element sizes.
       const int ind[1] = {2};
       const ZLVLONG v[1] = {5000000000LL};
       EXPECT_EQ(ZLVsetlongannotations(t->env, t->lp, 0, 1, 1, ind, v), 0);
     },
     [](Groups *) {
       return std::string("ZLVsetlongannotations\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\n"
                          "p2 INT in INT 0\np3 INT in INT 1\np4 INT in INT 1\np5 INT_CONST_PTR in INT [2]\n"
                          "p6 ZLVLONG_CONST_PTR in INT [5000000000]\nret INT 0\n");
     }},
    {"the number of objectives without an environment: 0, nothing recorded",
     [](Groups *t) { EXPECT_EQ(ZLVsetnumobjs(nullptr, t->lp, 2), 0); },
     [](Groups *) { return std::string(); }},
  });
}

TEST_F(Groups, IndicatorAndSosRows) {
  static double x[3] = {1, 2, 3}, slack[1], infeas[1];
  // Column 0 becomes binary because the first case uses it as the indicator's variable. The call
  // stands before the table, so it does not count as a case.
  ASSERT_EQ(ZLVcopyctype(env, lp, "BCC"), 0);
  check_rows(this, {
    {"an indicator: its double between the ints",
     [](Groups *t) {
       int ind[1] = {2};
       double val[1] = {1};
       // The constraint is x2 <= 2.5, switched by column 0. The double sits between integer
       // arguments, so a wrapper that passed or numbered its arguments in the wrong order would
       // show it in p4 to p6.
       EXPECT_EQ(ZLVaddindconstr(t->env, t->lp, 0, 0, 1, 2.5, 'L', ind, val, "ic"), 0);
     },
     [](Groups *) {
       return std::string("ZLVaddindconstr\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\n"
                          "p2 INT in INT 0\np3 INT in INT 0\np4 INT in INT 1\np5 DBL in DBL 2.5\np6 INT in INT 76\n"
                          "p7 INT_CONST_PTR in INT [2]\np8 DBL_CONST_PTR in DBL [1]\np9 CHR_CONST_PTR in TXT \"ic\"\n"
                          "ret INT 0\n");
     }},
    {"slacks at a point: the point by the columns, the slacks by the indicators",
     [](Groups *t) { EXPECT_EQ(ZLVindconstrslackfromx(t->env, t->lp, x, slack), 0); },
     [](Groups *) {
       // x2 = 3 against the bound 2.5.
       return std::string("ZLVindconstrslackfromx\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                          "p2 DBL_CONST_PTR in DBL [1,2,3]\nret INT 0\np3 DBL_PTR out DBL [-0.5]\n");
     }},
    {"an indicator read without its count output: refused, null rows, the surplus last",
     [](Groups *t) {
       static int indvar, comp, ind[1], surplus;
       static double rhs, val[1];
       static char sense;
       // The variable is static, so it is set here to a value that the call does not return; the 0
       // in the last row then has to come from the call.
       surplus = -1;
       EXPECT_EQ(ZLVgetindconstr(t->env, t->lp, &indvar, &comp, nullptr, &rhs, &sense, ind, val, 1, &surplus, 0), 1004);
     },
     [](Groups *) {
       // A missing count output is an error for this query, unlike for the quadratic matrix
       // further down, which accepts it. The valid pointers get null rows too, with the surplus as
       // the exception.
       return std::string("ZLVgetindconstr\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                          "p9 INT in INT 1\np11 INT in INT 0\nret INT 1004\n"
                          "p2 INT_PTR out NULL\np3 INT_PTR out NULL\np4 INT_PTR out NULL\np5 DBL_PTR out NULL\n"
                          "p6 CHR_PTR out NULL\np7 INT_PTR out NULL\np8 DBL_PTR out NULL\np10 INT_PTR out INT 0\n");
     }},
    {"an indicator read: arrays by the count stored, the surplus last",
     [](Groups *t) {
       static int indvar, comp, nz, ind[1], surplus;
       static double rhs, val[1];
       static char sense;
       EXPECT_EQ(ZLVgetindconstr(t->env, t->lp, &indvar, &comp, &nz, &rhs, &sense, ind, val, 1, &surplus, 0), 0);
     },
     [](Groups *) {
       // One entry in a room of one leaves a surplus of 0. The sense comes back through a char
       // pointer and is a CHR row, while the same 76 was an INT row when it was passed in.
       return std::string("ZLVgetindconstr\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                          "p9 INT in INT 1\np11 INT in INT 0\nret INT 0\n"
                          "p2 INT_PTR out INT 0\np3 INT_PTR out INT 0\np4 INT_PTR out INT 1\np5 DBL_PTR out DBL 2.5\n"
                          "p6 CHR_PTR out CHR 76\np7 INT_PTR out INT [2]\np8 DBL_PTR out DBL [1]\n"
                          "p10 INT_PTR out INT 0\n");
     }},
    {"a set added",
     [](Groups *t) {
       ZLVNNZ beg[1] = {0};
       int ind[2] = {0, 1};
       double wt[2] = {1, 2};
       EXPECT_EQ(ZLVaddsos(t->env, t->lp, 1, 2, "1", beg, ind, wt, nullptr), 0);
     },
     [](Groups *) {
       // The set type is a string to the caller but is recorded by element, one character for each
       // of the sets in p2: "1" gives [49]. The missing names give one null row.
       return std::string("ZLVaddsos\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\np2 INT in INT 1\n"
                          "p3 INT in INT 2\np4 CHR_CONST_PTR in CHR [49]\np5 INT_CONST_PTR in INT [0]\n"
                          "p6 INT_CONST_PTR in INT [0,1]\np7 DBL_CONST_PTR in DBL [1,2]\np8 CHR_PTR_PTR in NULL\n"
                          "ret INT 0\n");
     }},
    {"a set's infeasibility: the point by the columns, the range by its ends",
     [](Groups *t) { EXPECT_EQ(ZLVgetsosinfeas(t->env, t->lp, x, infeas, 0, 0), 0); },
     [](Groups *) {
       // The expected infeasibility is what the call stored in infeas, printed like the record
       // prints it. The case therefore tests the number and place of the values and not the
       // formula behind them.
       return "ZLVgetsosinfeas\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
              "p2 DBL_CONST_PTR in DBL [1,2,3]\np4 INT in INT 0\np5 INT in INT 0\nret INT 0\n"
              "p3 DBL_PTR out DBL [" + dbl(infeas[0]) + "]\n";
     }},
    {"a set read into no room: null rows, then the shortfall",
     [](Groups *t) {
       static ZLVNNZ nz, beg[1], surplus;
       static int ind[2];
       static double wt[2];
       static char type[1];
       // The set has two members and the room is 0, so the surplus is 0 - 2 = -2.
       EXPECT_EQ(ZLVgetsos(t->env, t->lp, &nz, type, beg, ind, wt, 0, &surplus, 0, 0), 1207);
     },
     [](Groups *) {
       return std::string("ZLVgetsos\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                          "p7 INT in INT 0\np9 INT in INT 0\np10 INT in INT 0\nret INT 1207\n"
                          "p2 INT_PTR out NULL\np3 CHR_PTR out NULL\np4 INT_PTR out NULL\np5 INT_PTR out NULL\n"
                          "p6 DBL_PTR out NULL\np8 INT_PTR out INT -2\n");
     }},
    {"sets deleted by flags: the flags by the sets, nothing after the call",
     [](Groups *t) {
       int del[1] = {1};
       EXPECT_EQ(ZLVdelsetsos(t->env, t->lp, del), 0);
       // The count proves that the set is gone, but it also becomes the last call, so the rows of
       // this case are the count's. The deletion's own rows are looked up after the table.
       EXPECT_EQ(ZLVgetnumsos(t->env, t->lp), 0);
     },
     [](Groups *) {
       return std::string("ZLVgetnumsos\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\nret INT 0\n");
     }},
  });
  // The deletion itself, the call before the count.
  std::vector<std::string> lines = RecDb(file).listing(names);
  // Finds the call by its name line. The assertion after the loop covers both a name that was not
  // found and a record that ends too early, so the range built from it stays inside the vector.
  size_t at = 0;
  while (at < lines.size() && lines[at] != "ZLVdelsetsos") ++at;
  ASSERT_LT(at + 4, lines.size());
  // Five lines are the name, three inputs and the result. The flags appear as an input with the
  // value passed in, 1, and have no row after the result, although the parameter is a pointer the
  // operation could write to.
  EXPECT_EQ(join_lines(std::vector<std::string>(lines.begin() + long(at), lines.begin() + long(at) + 5)),
            "ZLVdelsetsos\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\np2 INT_PTR in INT [1]\n"
            "ret INT 0\n");
}

// The cases follow the life of one start: types, start added, read, read with too little room,
// written, deleted. After that one branching order is copied and read. The expected counts are
// those left by the cases before.
TEST_F(Groups, MipStartTypeAndOrderRows) {
  check_rows(this, {
    {"column types by the columns, one character a row",
     [](Groups *t) { EXPECT_EQ(ZLVcopyctype(t->env, t->lp, "BIC"), 0); },
     [](Groups *) {
       // The string is cut by the number of columns, three, and not by its terminator, so the NUL
       // gets no row: B, I, C are 66, 73, 67.
       return std::string("ZLVcopyctype\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\n"
                          "p2 CHR_CONST_PTR in CHR [66,73,67]\nret INT 0\n");
     }},
    {"a start added without names",
     [](Groups *t) {
       ZLVNNZ beg[1] = {0};
       int ind[2] = {0, 1}, effort[1] = {0};
       double val[2] = {1, 0};
       EXPECT_EQ(ZLVaddmipstarts(t->env, t->lp, 1, 2, beg, ind, val, effort, nullptr), 0);
     },
     [](Groups *) {
       return std::string("ZLVaddmipstarts\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\n"
                          "p2 INT in INT 1\np3 INT in INT 2\np4 INT_CONST_PTR in INT [0]\n"
                          "p5 INT_CONST_PTR in INT [0,1]\np6 DBL_CONST_PTR in DBL [1,0]\np7 INT_CONST_PTR in INT [0]\n"
                          "p8 CHR_PTR_PTR in NULL\nret INT 0\n");
     }},
    {"starts read back: per start by the range, entries by the count stored",
     [](Groups *t) {
       static ZLVNNZ nz, beg[1], surplus;
       static int ind[2], effort[1];
       static double val[2];
       EXPECT_EQ(ZLVgetmipstarts(t->env, t->lp, &nz, beg, ind, val, effort, 2, &surplus, 0, 0), 0);
     },
     [](Groups *) {
       // The range 0 to 0 is one start, which sizes the begins and the effort levels. The two
       // entries stored fill the room of 2 exactly, so the surplus is 0.
       return std::string("ZLVgetmipstarts\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                          "p7 INT in INT 2\np9 INT in INT 0\np10 INT in INT 0\nret INT 0\n"
                          "p2 INT_PTR out INT 2\np3 INT_PTR out INT [0]\np4 INT_PTR out INT [0,1]\n"
                          "p5 DBL_PTR out DBL [1,0]\np6 INT_PTR out INT [0]\np8 INT_PTR out INT 0\n");
     }},
    {"starts read into too little room: null rows, then the shortfall",
     [](Groups *t) {
       static ZLVNNZ nz, beg[1], surplus;
       static int ind[2], effort[1];
       static double val[2];
       // The start has two entries and the room is 1, which gives the -1 in the last row.
       EXPECT_EQ(ZLVgetmipstarts(t->env, t->lp, &nz, beg, ind, val, effort, 1, &surplus, 0, 0), 1207);
     },
     [](Groups *) {
       return std::string("ZLVgetmipstarts\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                          "p7 INT in INT 1\np9 INT in INT 0\np10 INT in INT 0\nret INT 1207\n"
                          "p2 INT_PTR out NULL\np3 INT_PTR out NULL\np4 INT_PTR out NULL\np5 DBL_PTR out NULL\n"
                          "p6 INT_PTR out NULL\np8 INT_PTR out INT -1\n");
     }},
    {"a start file under a name outside ASCII: the bytes as passed",
     [](Groups *t) { EXPECT_EQ(ZLVwritemipstarts(t->env, t->lp, "s\xe9.mst", 0, 0), 0); },
     [](Groups *) {
       return std::string("ZLVwritemipstarts\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                          "p2 CHR_CONST_PTR in TXT \"s\xe9.mst\"\np3 INT in INT 0\np4 INT in INT 0\nret INT 0\n");
     }},
    {"a start in the 64-bit family: its count and begins 64-bit, read whole",
     [](Groups *t) {
       // A begin that no array here could satisfy; the call refuses it with 1200. It is chosen
       // because it exceeds 32 bits, so that a wrapper reading the begins as ints would record
       // something else.
       ZLVLNNZ beg[1] = {5000000000LL};
       int ind[2] = {0, 1}, effort[1] = {0};
       double val[2] = {1, 0};
       EXPECT_NE(ZLVLaddmipstarts(t->env, t->lp, 1, 2, beg, ind, val, effort, nullptr), 0);
     },
     [](Groups *) {
       // The widths are mixed: the count p3 and the begins p4 are 64-bit, the column indices p5
       // and the effort levels p7 are not. Reading p5 with the element size of p4 would run past
       // the two indices.
       return std::string("ZLVLaddmipstarts\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\n"
                          "p2 INT in INT 1\np3 ZLVLONG in INT 2\np4 ZLVLONG_CONST_PTR in INT [5000000000]\n"
                          "p5 ZLVINT_CONST_PTR in INT [0,1]\np6 DBL_CONST_PTR in DBL [1,0]\np7 INT_CONST_PTR in INT [0]\n"
                          "p8 CHR_CONST_PTR_CONST_PTR in NULL\nret INT 1200\n");
     }},
    {"starts deleted by flags: the flags by the starts",
     [](Groups *t) {
       // One flag suffices because the problem holds one start; the one with the bad begin was
       // refused and not added. If a case before this one leaves a second start, this array has to
       // grow with it.
       int del[1] = {1};
       EXPECT_EQ(ZLVdelsetmipstarts(t->env, t->lp, del), 0);
     },
     [](Groups *) {
       return std::string("ZLVdelsetmipstarts\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\n"
                          "p2 INT_PTR in INT [1]\nret INT 0\n");
     }},
    {"an order copied",
     [](Groups *t) {
       int ind[1] = {0}, pri[1] = {5}, dir[1] = {1};
       EXPECT_EQ(ZLVcopyorder(t->env, t->lp, 1, ind, pri, dir), 0);
     },
     [](Groups *) {
       return std::string("ZLVcopyorder\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\np2 INT in INT 1\n"
                          "p3 INT_CONST_PTR in INT [0]\np4 INT_CONST_PTR in INT [5]\np5 INT_CONST_PTR in INT [1]\n"
                          "ret INT 0\n");
     }},
    {"the order read without its count output: refused, null rows, the surplus always",
     [](Groups *t) {
       static int ind[3], pri[3], dir[3], surplus;
       EXPECT_EQ(ZLVgetorder(t->env, t->lp, nullptr, ind, pri, dir, 3, &surplus), 1004);
     },
     [](Groups *) {
       // The call is refused for the missing count and still reports the room left: one entry of
       // order against a room of 3 gives 2.
       return std::string("ZLVgetorder\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                          "p6 INT in INT 3\nret INT 1004\np2 INT_PTR out NULL\np3 INT_PTR out NULL\n"
                          "p4 INT_PTR out NULL\np5 INT_PTR out NULL\np7 INT_PTR out INT 2\n");
     }},
    {"the order read: arrays by the count stored",
     [](Groups *t) {
       static int cnt, ind[3], pri[3], dir[3], surplus;
       EXPECT_EQ(ZLVgetorder(t->env, t->lp, &cnt, ind, pri, dir, 3, &surplus), 0);
     },
     [](Groups *) {
       // Each array has room for three and one entry was stored, so one element is recorded from
       // each.
       return std::string("ZLVgetorder\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                          "p6 INT in INT 3\nret INT 0\np2 INT_PTR out INT 1\np3 INT_PTR out INT [0]\n"
                          "p4 INT_PTR out INT [5]\np5 INT_PTR out INT [1]\np7 INT_PTR out INT 2\n");
     }},
    {"an order file read against given names: its arrays by the count stored, not by their room",
     [](Groups *t) {
       FILE *f = std::fopen("given.ord", "w");
       ASSERT_NE(f, nullptr);
       // The file names b first and then a. Looked up in cnames they are columns 1 and 0, hence
       // the indices [1,0], the priorities [4,2] and the directions [1,-1] for UP and DN.
       std::fputs("NAME x\n UP b 4\n DN a 2\nENDATA\n", f);
       std::fclose(f);
       // Three names but two entries in the file: c has none. The recorded arrays have two
       // elements, so they follow the count stored and not the three names given.
       static const char *const cnames[3] = {"a", "b", "c"};
       static int cnt, ind[3], pri[3], dir[3];
       EXPECT_EQ(ZLVSordread(t->env, "given.ord", 3, cnames, &cnt, ind, pri, dir), 0);
     },
     [](Groups *) {
       return std::string("ZLVSordread\np0 ZLVENV_CONST_PTR in INT ENV\np1 CHR_CONST_PTR in TXT \"given.ord\"\n"
                          "p2 ZLVINT in INT 3\np3 CHR_CONST_PTR_CONST_PTR in TXT [\"a\",\"b\",\"c\"]\nret INT 0\n"
                          "p4 ZLVINT_PTR out INT 2\np5 ZLVINT_PTR out INT [1,0]\np6 ZLVINT_PTR out INT [4,2]\n"
                          "p7 INT_PTR out INT [1,-1]\n");
     }},
  });
}

TEST_F(Groups, SolutionPoolRows) {
  // 25 binary columns: filters of 4 and of 25 elements.
  ASSERT_EQ(ZLVnewcols(env, lp, 22, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  // The fixture's 3 columns plus the 22 new ones make 25, and the type string needs one character
  // for each of them.
  ASSERT_EQ(ZLVcopyctype(env, lp, std::string(25, 'B').c_str()), 0);
  static int ind[25], cnt, find[10], surplus;
  static double wt[25], rv[25], lo, hi, w[10], ref[10];
  // The reference values alternate 0, 1, 0, 1, so a row taken from the wrong place or with the
  // wrong length is easier to notice than with equal values.
  for (int j = 0; j < 25; ++j) ind[j] = j, wt[j] = 1, rv[j] = j % 2;
  check_rows(this, {
    {"a filter of 4 read into room for 10: 4 elements, 6 to spare",
     [](Groups *t) {
       ASSERT_EQ(ZLVaddsolnpooldivfilter(t->env, t->lp, 0.0, 2.0, 4, ind, wt, rv, "four"), 0);
       EXPECT_EQ(ZLVgetsolnpooldivfilter(t->env, t->lp, &lo, &hi, &cnt, find, w, ref, 10, &surplus, 0), 0);
     },
     [](Groups *) {
       // This reader and the extension reader in the next case return the same filter. There the
       // type comes first, so the same outputs are numbered one higher: the count is p4 here and
       // p5 there.
       return std::string("ZLVgetsolnpooldivfilter\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                          "p8 INT in INT 10\np10 INT in INT 0\nret INT 0\n"
                          "p2 DBL_PTR out DBL 0\np3 DBL_PTR out DBL 2\np4 INT_PTR out INT 4\n"
                          "p5 INT_PTR out INT [0,1,2,3]\np6 DBL_PTR out DBL [1,1,1,1]\np7 DBL_PTR out DBL [0,1,0,1]\n"
                          "p9 INT_PTR out INT 6\n");
     }},
    {"the same filter through the extension reader: its type first, the arrays by the count stored",
     [](Groups *t) {
       static int type;
       EXPECT_EQ(ZLVEgetsolnpoolfilter(t->env, t->lp, &type, &lo, &hi, &cnt, find, w, ref, 10, &surplus, 0), 0);
     },
     [](Groups *) {
       return std::string("ZLVEgetsolnpoolfilter\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                          "p9 INT in INT 10\np11 INT in INT 0\nret INT 0\np2 INT_PTR out INT 1\n"
                          "p3 DBL_PTR out DBL 0\np4 DBL_PTR out DBL 2\np5 INT_PTR out INT 4\n"
                          "p6 INT_PTR out INT [0,1,2,3]\np7 DBL_PTR out DBL [1,1,1,1]\np8 DBL_PTR out DBL [0,1,0,1]\n"
                          "p10 INT_PTR out INT 6\n");
     }},
    {"a filter of 25 read into room for 10: null rows, then 15 short",
     [](Groups *t) {
       // This filter is the second in the pool and therefore read with index 1. Its 25 elements
       // against the room of 10 give the surplus 10 - 25 = -15.
       ASSERT_EQ(ZLVaddsolnpooldivfilter(t->env, t->lp, 0.0, 9.0, 25, ind, wt, rv, "all"), 0);
       EXPECT_EQ(ZLVgetsolnpooldivfilter(t->env, t->lp, &lo, &hi, &cnt, find, w, ref, 10, &surplus, 1), 1207);
     },
     [](Groups *) {
       return std::string("ZLVgetsolnpooldivfilter\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                          "p8 INT in INT 10\np10 INT in INT 1\nret INT 1207\n"
                          "p2 DBL_PTR out NULL\np3 DBL_PTR out NULL\np4 INT_PTR out NULL\n"
                          "p5 INT_PTR out NULL\np6 DBL_PTR out NULL\np7 DBL_PTR out NULL\n"
                          "p9 INT_PTR out INT -15\n");
     }},
    {"a filter's name into too small a buffer: a null row, then the shortfall",
     [](Groups *t) {
       static char buf[2];
       static ZLVSIZE need;
       // The name "four" needs five bytes with its NUL, and the buffer has two: 2 - 5 = -3.
       EXPECT_EQ(ZLVgetsolnpoolfiltername(t->env, t->lp, buf, 2, &need, 0), 1207);
     },
     [](Groups *) {
       return std::string("ZLVgetsolnpoolfiltername\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                          "p3 INT in INT 2\np5 INT in INT 0\nret INT 1207\np2 CHR_PTR out NULL\n"
                          "p4 INT_PTR out INT -3\n");
     }},
    {"filters deleted by flags: the flags by the filters the pool holds",
     [](Groups *t) {
       // The pool holds two filters at this point. The first is kept and the second, the one of 25
       // elements, is deleted, which leaves the count of 1 checked below.
       int del[2] = {0, 1};
       EXPECT_EQ(ZLVdelsetsolnpoolfilters(t->env, t->lp, del), 0);
       EXPECT_EQ(ZLVgetsolnpoolnumfilters(t->env, t->lp), 1);
     },
     [](Groups *) {
       return std::string("ZLVgetsolnpoolnumfilters\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                          "ret INT 1\n");
     }},
    {"a range filter read without its count: arrays of none",
     [](Groups *t) {
       ASSERT_EQ(ZLVaddsolnpoolrngfilter(t->env, t->lp, 0.0, 1.0, 1, ind, wt, "r"), 0);
       // The new filter has index 1 because the deletion has freed that place. The call accepts
       // the null count and computes the surplus 5 - 1 = 4, but the recorder has no count to size
       // the arrays with and writes them as empty.
       EXPECT_EQ(ZLVgetsolnpoolrngfilter(t->env, t->lp, &lo, &hi, nullptr, find, w, 5, &surplus, 1), 0);
     },
     [](Groups *) {
       return std::string("ZLVgetsolnpoolrngfilter\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                          "p7 INT in INT 5\np9 INT in INT 1\nret INT 0\n"
                          "p2 DBL_PTR out DBL 0\np3 DBL_PTR out DBL 1\np4 INT_PTR out NULL\n"
                          "p5 INT_PTR out INT [0]\np6 DBL_PTR out DBL [0]\np8 INT_PTR out INT 4\n");
     }},
    {"a filter file under a name outside ASCII: the bytes as passed",
     [](Groups *t) { EXPECT_NE(ZLVreadcopysolnpoolfilters(t->env, t->lp, "f\xe9.flt"), 0); },
     [](Groups *) {
       // No file of that name has been written in the temporary directory, so the read fails with
       // 1423; the name is recorded before that.
       return std::string("ZLVreadcopysolnpoolfilters\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\n"
                          "p2 CHR_CONST_PTR in TXT \"f\xe9.flt\"\nret INT 1423\n");
     }},
  });
  // The deletion, two calls back.
  std::vector<std::string> lines = RecDb(file).listing(names);
  size_t at = 0;
  while (at < lines.size() && lines[at] != "ZLVdelsetsolnpoolfilters") ++at;
  // Five lines as for the other deletions by flags. The flag row [0,1] has two elements, the
  // number of filters before the call and not the one that was left.
  ASSERT_LT(at + 4, lines.size());
  EXPECT_EQ(join_lines(std::vector<std::string>(lines.begin() + long(at), lines.begin() + long(at) + 5)),
            "ZLVdelsetsolnpoolfilters\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\n"
            "p2 INT_PTR in INT [0,1]\nret INT 0\n");
}

// No search has been run and there is no start, so the first four cases record failures or zeros.
// The barrier case solves the continuous problem, and the last case has to come after it because
// it turns the problem into a mixed-integer one.
TEST_F(Groups, MipProgressAndBarrierRows) {
  check_rows(this, {
    {"a bound not there: the status and a null row",
     [](Groups *t) {
       static double best;
       EXPECT_EQ(ZLVgetbestobjval(t->env, t->lp, &best), 3003);
     },
     [](Groups *) {
       return std::string("ZLVgetbestobjval\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                          "ret INT 3003\np2 DBL_PTR out NULL\n");
     }},
    {"a node count in the 64-bit family: a ZLVLONG result",
     [](Groups *t) { EXPECT_EQ(ZLVLgetnodecnt(t->env, t->lp), 0); },
     [](Groups *) {
       return std::string("ZLVLgetnodecnt\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                          "ret ZLVLONG 0\n");
     }},
    {"a start's conflict refined with given groups: every array in the first phase",
     [](Groups *t) {
       double pref[3] = {1, 2, 3};
       ZLVNNZ beg[3] = {0, 2, 4};
       // Three groups with begins 0, 2 and 4 over seven members: two, two and three of them. The
       // members in p7 are sized by the total of 7, the preferences, begins and types by the 3
       // groups.
       int ind[7] = {0, 1, 0, 1, 0, 1, 2};
       EXPECT_NE(ZLVrefinemipstartconflictext(t->env, t->lp, 0, 3, 7, pref, beg, ind, "rrc"), 0);
     },
     [](Groups *) {
       return std::string("ZLVrefinemipstartconflictext\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\n"
                          "p2 INT in INT 0\np3 INT in INT 3\np4 INT in INT 7\np5 DBL_CONST_PTR in DBL [1,2,3]\n"
                          "p6 INT_CONST_PTR in INT [0,2,4]\np7 INT_CONST_PTR in INT [0,1,0,1,0,1,2]\n"
                          "p8 CHR_CONST_PTR in CHR [114,114,99]\nret INT 3003\n");
     }},
    {"a start's conflict refined in vain: null rows for both counts",
     [](Groups *t) {
       static int rows, cols;
       EXPECT_NE(ZLVrefinemipstartconflict(t->env, t->lp, 0, &rows, &cols), 0);
     },
     [](Groups *) {
       // Both counts get a null row each because the call failed; the static variables behind them
       // hold 0, which would be recorded if the result code were ignored.
       return std::string("ZLVrefinemipstartconflict\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\n"
                          "p2 INT in INT 0\nret INT 3003\np3 INT_PTR out NULL\np4 INT_PTR out NULL\n");
     }},
    {"a barrier with crossover: the method as an int",
     [](Groups *t) { EXPECT_EQ(ZLVhybbaropt(t->env, t->lp, 2), 0); },
     [](Groups *) {
       return std::string("ZLVhybbaropt\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\np2 INT in INT 2\n"
                          "ret INT 0\n");
     }},
    {"a search in the 32-bit family: its own name, the same rows",
     [](Groups *t) {
       // One integer column is enough to make this a problem for the search. The types are set
       // inside the case, and the search is the last call, so its rows are the ones compared.
       ASSERT_EQ(ZLVcopyctype(t->env, t->lp, "ICC"), 0);
       EXPECT_EQ(ZLVSmipopt(t->env, t->lp), 0);
     },
     [](Groups *) {
       return std::string("ZLVSmipopt\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\nret INT 0\n");
     }},
  });
}

// One network goes through all the cases, made in the first and changed by the copy and the
// deletion. It is freed after the table, since the case that frees through a null variable leaves
// it alone.
TEST_F(Groups, NetworkRows) {
  static ZLVNETptr net;
  static char store[16];
  check_rows(this, {
    {"made without a status output: a null row in its place",
     [](Groups *t) {
       net = ZLVNETcreateprob(t->env, nullptr, "m");
       ASSERT_NE(net, nullptr);
       t->names[addr(net)] = "NET";
     },
     [](Groups *) {
       // The missing status output keeps its place as p1 after the result, so the layout of the
       // rows is the same whether or not the caller asked for the status.
       return std::string("ZLVNETcreateprob\np0 ZLVENV_PTR in INT ENV\np2 CHR_CONST_PTR in TXT \"m\"\n"
                          "ret ZLVNET_PTR NET\np1 INT_PTR out NULL\n");
     }},
    {"copied whole: nodes by their count, arcs by theirs",
     [](Groups *t) {
       double supply[2] = {1, -1}, lb[3] = {0, 0, 0}, ub[3] = {5, 5, 5}, obj[3] = {1, 2, 3};
       int tail[3] = {0, 0, 1}, head[3] = {1, 1, 0};
       char a0[] = "x", a1[] = "yy", a2[] = "z";
       char *anames[3] = {a0, a1, a2};
       EXPECT_EQ(ZLVNETcopynet(t->env, net, 1, 2, supply, nullptr, 3, tail, head, lb, ub, obj, anames), 0);
     },
     [](Groups *) {
       // Two counts govern the arrays: the 2 in p3 sizes the supplies, the 3 in p6 sizes the arc
       // arrays and the arc names. The null node names give one null row and not two.
       return std::string("ZLVNETcopynet\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVNET_PTR in INT NET\np2 INT in INT 1\n"
                          "p3 INT in INT 2\np4 DBL_CONST_PTR in DBL [1,-1]\np5 CHR_PTR_PTR in NULL\np6 INT in INT 3\n"
                          "p7 INT_CONST_PTR in INT [0,0,1]\np8 INT_CONST_PTR in INT [1,1,0]\n"
                          "p9 DBL_CONST_PTR in DBL [0,0,0]\np10 DBL_CONST_PTR in DBL [5,5,5]\n"
                          "p11 DBL_CONST_PTR in DBL [1,2,3]\np12 CHR_PTR_PTR in TXT [\"x\",\"yy\",\"z\"]\nret INT 0\n");
     }},
    {"arc names: the store as all its 16 bytes",
     [](Groups *t) {
       static char *got[3];
       static ZLVSIZE surplus;
       // The filler makes the unused part of the store visible. The names take 2 + 3 + 2 = 7 bytes
       // with their NULs, so nine '#' have to follow in the record, and the surplus is 16 - 7 = 9.
       std::memset(store, '#', sizeof store);
       EXPECT_EQ(ZLVNETgetarcname(t->env, net, got, store, 16, &surplus, 0, 2), 0);
     },
     [](Groups *) {
       return "ZLVNETgetarcname\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVNET_CONST_PTR in INT NET\n"
              "p4 INT in INT 16\np6 INT in INT 0\np7 INT in INT 2\nret INT 0\n"
              "p2 CHR_PTR_PTR out TXT [\"x\",\"yy\",\"z\"]\np3 CHR_PTR out TXT \"" +
              std::string("x\0yy\0z\0#########", 16) + "\"\np5 INT_PTR out INT 9\n";
     }},
    {"its name into too small a buffer: a null row, then the shortfall",
     [](Groups *t) {
       static char buf[1];
       static ZLVSIZE surplus;
       // The name "m" needs two bytes with its NUL, one more than the buffer has. The copy of the
       // network's contents two cases earlier has not changed the name.
       EXPECT_EQ(ZLVNETgetprobname(t->env, net, buf, 1, &surplus), 1207);
     },
     [](Groups *) {
       return std::string("ZLVNETgetprobname\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVNET_CONST_PTR in INT NET\n"
                          "p3 INT in INT 1\nret INT 1207\np2 CHR_PTR out NULL\np4 INT_PTR out INT -1\n");
     }},
    {"deleted by flags: the flags before the call by the nodes and arcs it had",
     [](Groups *t) {
       // No node and the first arc are flagged, so two of the three arcs remain. The count that
       // follows is the last call of the case; the deletion's rows are compared after the table.
       int nodes[2] = {0, 0}, arcs[3] = {1, 0, 0};
       EXPECT_EQ(ZLVNETdelset(t->env, net, nodes, arcs), 0);
       EXPECT_EQ(ZLVNETgetnumarcs(t->env, net), 2);
     },
     [](Groups *) {
       return std::string("ZLVNETgetnumarcs\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVNET_CONST_PTR in INT NET\n"
                          "ret INT 2\n");
     }},
    {"written under a name outside ASCII: the bytes as passed, a null type as a text row without value",
     [](Groups *t) { EXPECT_EQ(ZLVNETwriteprob(t->env, net, "n\xe9.net", nullptr), 0); },
     [](Groups *) {
       // A null text has a TXT row without a value, while a null array or output has a row without
       // a type before the NULL. The two forms are kept apart here and in the rows above.
       return std::string("ZLVNETwriteprob\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVNET_CONST_PTR in INT NET\n"
                          "p2 CHR_CONST_PTR in TXT \"n\xe9.net\"\np3 CHR_CONST_PTR in TXT NULL\nret INT 0\n");
     }},
    {"an iteration count in the 64-bit family: a ZLVLONG result",
     [](Groups *t) { EXPECT_EQ(ZLVLNETgetitcnt(t->env, net), 0); },
     [](Groups *) {
       return std::string("ZLVLNETgetitcnt\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVNET_CONST_PTR in INT NET\n"
                          "ret ZLVLONG 0\n");
     }},
    {"freed through no variable: a row holding 0",
     [](Groups *t) { EXPECT_NE(ZLVNETfreeprob(t->env, nullptr), 0); },
     [](Groups *) {
       return std::string("ZLVNETfreeprob\np0 ZLVENV_PTR in INT ENV\np1 ZLVNET_PTR_PTR in INT 0\nret INT 1004\n");
     }},
  });
  std::vector<std::string> lines = RecDb(file).listing(names);
  size_t at = 0;
  while (at < lines.size() && lines[at] != "ZLVNETdelset") ++at;
  // Six lines are needed, one more than for the other deletions, because the network has a flag
  // array for the nodes and another for the arcs.
  ASSERT_LT(at + 5, lines.size());
  EXPECT_EQ(join_lines(std::vector<std::string>(lines.begin() + long(at), lines.begin() + long(at) + 6)),
            "ZLVNETdelset\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVNET_PTR in INT NET\np2 INT_PTR in INT [0,0]\n"
            "p3 INT_PTR in INT [1,0,0]\nret INT 0\n");
  // The network still exists here, and it has to go before TearDown closes the environment in
  // which it was made.
  EXPECT_EQ(ZLVNETfreeprob(env, &net), 0);
}

TEST_F(Groups, QuadraticRows) {
  static ZLVNNZ nz, beg[3], surplus;
  static int cert_rc, copy_rc;
  static ZLVLPptr empty;
  static int ind[3];
  static double val[3], x[3] = {1, 2, 3}, slack[1];
  // A diagonal matrix with three entries, one a column. The reads with a room of 1 and of 3 get
  // their surpluses from it: 1 - 3 = -2 and 3 - 3 = 0.
  ZLVNNZ qb[3] = {0, 1, 2};
  int qc[3] = {1, 1, 1}, qi[3] = {0, 1, 2};
  double qv[3] = {2, 2, 2};
  ASSERT_EQ(ZLVcopyquad(env, lp, qb, qc, qi, qv), 0);
  check_rows(this, {
    {"a quadratic matrix read into too little room: null rows in order, then the shortfall",
     [](Groups *t) { EXPECT_EQ(ZLVgetquad(t->env, t->lp, &nz, beg, ind, val, 1, &surplus, 0, 2), 1207); },
     [](Groups *) {
       return std::string("ZLVgetquad\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                          "p6 INT in INT 1\np8 INT in INT 0\np9 INT in INT 2\nret INT 1207\n"
                          "p2 INT_PTR out NULL\np3 INT_PTR out NULL\np4 INT_PTR out NULL\np5 DBL_PTR out NULL\n"
                          "p7 INT_PTR out INT -2\n");
     }},
    {"read without its count: entries of none",
     [](Groups *t) { EXPECT_EQ(ZLVgetquad(t->env, t->lp, nullptr, beg, ind, val, 3, &surplus, 0, 2), 0); },
     [](Groups *) {
       // The begins are sized by the column range 0 to 2 and recorded in full. The entries depend
       // on the count that the caller did not ask for, so they are written as empty although the
       // call stored three.
       return std::string("ZLVgetquad\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                          "p6 INT in INT 3\np8 INT in INT 0\np9 INT in INT 2\nret INT 0\n"
                          "p2 INT_PTR out NULL\np3 INT_PTR out INT [0,1,2]\np4 INT_PTR out INT [0]\n"
                          "p5 DBL_PTR out DBL [0]\np7 INT_PTR out INT 0\n");
     }},
    {"a count without an environment: 0, nothing recorded",
     [](Groups *t) { EXPECT_EQ(ZLVgetnumqpnz(nullptr, t->lp), 0); },
     [](Groups *) { return std::string(); }},
    {"a quadratic constraint in the 64-bit family: its quadratic count 64-bit, its indices 32-bit",
     [](Groups *t) {
       int li[1] = {0}, qr[2] = {0, 1}, qcol[2] = {0, 1};
       double lv[1] = {1}, qval[2] = {1, 1};
       // The constraint is x0 + x0^2 + x1^2 <= 10. It has index 0, and the slack, the name and the
       // read with no room in the next cases refer to it.
       EXPECT_EQ(ZLVLaddqconstr(t->env, t->lp, 1, 2, 10.0, 'L', li, lv, qr, qcol, qval, "q"), 0);
     },
     [](Groups *) {
       return std::string("ZLVLaddqconstr\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\n"
                          "p2 ZLVINT in INT 1\np3 ZLVLONG in INT 2\np4 DBL in DBL 10\np5 INT in INT 76\n"
                          "p6 ZLVINT_CONST_PTR in INT [0]\np7 DBL_CONST_PTR in DBL [1]\n"
                          "p8 ZLVINT_CONST_PTR in INT [0,1]\np9 ZLVINT_CONST_PTR in INT [0,1]\n"
                          "p10 DBL_CONST_PTR in DBL [1,1]\np11 CHR_CONST_PTR in TXT \"q\"\nret INT 0\n");
     }},
    {"slacks at a point: the point by the columns, the slacks by the constraints",
     [](Groups *t) { EXPECT_EQ(ZLVqconstrslackfromx(t->env, t->lp, x, slack), 0); },
     [](Groups *) {
       // 10 - (x0 + x0^2 + x1^2) at (1, 2).
       return std::string("ZLVqconstrslackfromx\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                          "p2 DBL_CONST_PTR in DBL [1,2,3]\nret INT 0\np3 DBL_PTR out DBL [4]\n");
     }},
    {"a constraint's name into too small a buffer in the 64-bit family: the shortfall as a size",
     [](Groups *t) {
       static char buf[1];
       static ZLVLSIZE need;
       EXPECT_EQ(ZLVLgetqconstrname(t->env, t->lp, buf, 1, &need, 0), 1207);
     },
     [](Groups *) {
       // The name "q" needs two bytes, so the shortfall is -1. In this family the room and the
       // surplus are recorded with a size type of their own, whereas in the plain family the same
       // two are INT rows.
       return std::string("ZLVLgetqconstrname\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                          "p3 ZLVSIZE in INT 1\np5 ZLVINT in INT 0\nret INT 1207\np2 CHR_PTR out NULL\n"
                          "p4 ZLVSIZE_PTR out INT -1\n");
     }},
    {"a whole constraint into too little room: null rows but the two shortfalls, in order",
     [](Groups *t) {
       static int lin, li[1], qr[2], qcol[2], linsur;
       static ZLVNNZ quad, quadsur;
       static double rhs, lv[1], qval[2];
       static char sense;
       EXPECT_EQ(ZLVgetqconstr(t->env, t->lp, &lin, &quad, &rhs, &sense, li, lv, 0, &linsur, qr, qcol, qval, 0,
                               &quadsur, 0),
                 1207);
     },
     [](Groups *) {
       // The constraint has one linear and two quadratic entries, and both rooms are 0: the
       // surpluses are -1 and -2. Each stands at its own position among the null rows.
       return std::string("ZLVgetqconstr\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                          "p8 INT in INT 0\np13 INT in INT 0\np15 INT in INT 0\nret INT 1207\n"
                          "p2 INT_PTR out NULL\np3 INT_PTR out NULL\np4 DBL_PTR out NULL\np5 CHR_PTR out NULL\n"
                          "p6 INT_PTR out NULL\np7 DBL_PTR out NULL\np9 INT_PTR out INT -1\n"
                          "p10 INT_PTR out NULL\np11 INT_PTR out NULL\np12 DBL_PTR out NULL\np14 INT_PTR out INT -2\n");
     }},
    {"a constraint without linear entries read without its linear count: linear entries of none",
     [](Groups *t) {
       int qr[1] = {2}, qcol[1] = {2};
       double qv1[1] = {3};
       // The second constraint, 3 * x2^2 <= 5, has no linear part. That is why the read below can
       // succeed without a linear count and with a linear room of 0.
       ASSERT_EQ(ZLVaddqconstr(t->env, t->lp, 0, 1, 5.0, 'L', nullptr, nullptr, qr, qcol, qv1, "p"), 0);
       static int li[1], gr[1], gc[1], linsur;
       static ZLVNNZ quad, quadsur;
       static double rhs, lv[1], gv[1];
       static char sense;
       EXPECT_EQ(ZLVgetqconstr(t->env, t->lp, nullptr, &quad, &rhs, &sense, li, lv, 0, &linsur, gr, gc, gv, 1,
                               &quadsur, 1),
                 0);
     },
     [](Groups *) {
       // The linear arrays are written as empty while the quadratic ones follow their stored count
       // of 1, so the two halves of the constraint are sized independently.
       return std::string("ZLVgetqconstr\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                          "p8 INT in INT 0\np13 INT in INT 1\np15 INT in INT 1\nret INT 0\n"
                          "p2 INT_PTR out NULL\np3 INT_PTR out INT 1\np4 DBL_PTR out DBL 5\np5 CHR_PTR out CHR 76\n"
                          "p6 INT_PTR out INT [0]\np7 DBL_PTR out DBL [0]\np9 INT_PTR out INT 0\n"
                          "p10 INT_PTR out INT [2]\np11 INT_PTR out INT [2]\np12 DBL_PTR out DBL [3]\n"
                          "p14 INT_PTR out INT 0\n");
     }},
    {"a failed certificate: one null row for the point",
     [](Groups *t) {
       static double cert[3];
       // The code is kept and placed in the expected rows, so the case does not depend on which
       // error is returned; it requires just that the call fails and that the point then has one
       // null row.
       cert_rc = ZLVqpindefcertificate(t->env, t->lp, cert);
       EXPECT_NE(cert_rc, 0);
     },
     [](Groups *) {
       return std::string("ZLVqpindefcertificate\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n") +
              "ret INT " + std::to_string(cert_rc) + "\np2 DBL_PTR out NULL\n";
     }},
    {"a quadratic matrix on a problem without columns: no begins, counts or entries read",
     [](Groups *t) {
       int st = -1;
       empty = ZLVcreateprob(t->env, &st, "empty");
       ASSERT_NE(empty, nullptr);
       t->names[addr(empty)] = "EMPTY";
       // The arrays hold 5, 7 and 1 so that a read would show. With no columns there is no last
       // column whose begin and count could be added, and the wrapper must not look for one in
       // front of the arrays.
       ZLVNNZ b[1] = {5};
       int c[1] = {7}, i[1] = {0};
       double v[1] = {1};
       copy_rc = ZLVcopyquad(t->env, empty, b, c, i, v);
     },
     [](Groups *) {
       return std::string("ZLVcopyquad\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT EMPTY\n"
                          "p2 INT_CONST_PTR in INT [0]\np3 INT_CONST_PTR in INT [0]\n"
                          "p4 INT_CONST_PTR in INT [0]\np5 DBL_CONST_PTR in DBL [0]\nret INT ") +
              std::to_string(copy_rc) + "\n";
     }},
  });
  // TearDown frees the fixture's problem alone, so the extra one made by the last case is freed
  // here.
  EXPECT_EQ(ZLVfreeprob(env, &empty), 0);
}

TEST_F(Groups, ExtensionRows) {
  static volatile int flag;
  names[addr(const_cast<int *>(&flag))] = "FLAG";
  check_rows(this, {
    {"a relaxation: preferences by rows and columns, none by the quadratic constraints",
     [](Groups *t) {
       double rp[2] = {1, 1}, cp[3] = {1, 1, 1};
       EXPECT_EQ(ZLVEfeasopt(t->env, t->lp, rp, rp, cp, cp, nullptr), 0);
     },
     [](Groups *) {
       // The row preferences have two elements and the column preferences three, taken from the
       // size of the problem since the call passes no counts.
       return std::string("ZLVEfeasopt\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\n"
                          "p2 DBL_CONST_PTR in DBL [1,1]\np3 DBL_CONST_PTR in DBL [1,1]\n"
                          "p4 DBL_CONST_PTR in DBL [1,1,1]\np5 DBL_CONST_PTR in DBL [1,1,1]\n"
                          "p6 DBL_CONST_PTR in NULL\nret INT 0\n");
     }},
    {"row nonzeros: one flag a row of the problem",
     [](Groups *t) {
       int rows[2] = {0, 1};
       // Row 1 flagged: its 2 nonzeros.
       EXPECT_EQ(ZLVEgetnumrownz(t->env, t->lp, rows), 2);
     },
     [](Groups *) {
       return std::string("ZLVEgetnumrownz\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                          "p2 INT_CONST_PTR in INT [0,1]\nret INT 2\n");
     }},
    {"a maximum of 2 columns and 5 terms",
     [](Groups *t) {
       ZLVNNZ vars[2] = {0, 1};
       int ind[5] = {0, 1, 2, 0, 1};
       double val[5] = {1, 2, 3, 4, 5};
       (void)ZLVEaddmaxexpr(t->env, t->lp, 2, 1.5, 2, 5, vars, ind, val, "mx");
     },
     [](Groups *) {
       // The first array p6 is sized by the 2 in p4 and the terms p7 and p8 by the 5 in p5. Using
       // one count for all three would cut the terms or read past p6.
       return std::string("ZLVEaddmaxexpr\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\np2 INT in INT 2\n"
                          "p3 DBL in DBL 1.5\np4 INT in INT 2\np5 INT in INT 5\np6 INT_CONST_PTR in INT [0,1]\n"
                          "p7 INT_CONST_PTR in INT [0,1,2,0,1]\np8 DBL_CONST_PTR in DBL [1,2,3,4,5]\n"
                          "p9 CHR_CONST_PTR in TXT \"mx\"\nret INT 0\n");
     }},
    {"rows cached without names: a null row, the senses one a row",
     [](Groups *t) {
       double rhs[2] = {1, 2};
       EXPECT_EQ(ZLVEcacheNewRows(t->env, t->lp, 2, rhs, "LE", nullptr, nullptr), 0);
     },
     [](Groups *) {
       return std::string("ZLVEcacheNewRows\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\n"
                          "p2 INT in INT 2\np3 DBL_CONST_PTR in DBL [1,2]\np4 CHR_CONST_PTR in CHR [76,69]\n"
                          "p5 DBL_CONST_PTR in NULL\np6 CHR_PTR_PTR in NULL\nret INT 0\n");
     }},
    {"a terminate flag: its address",
     [](Groups *t) { EXPECT_EQ(ZLVEsetpyterminate(t->env, &flag), 0); },
     [](Groups *) {
       return std::string("ZLVEsetpyterminate\np0 ZLVENV_PTR in INT ENV\np1 INT_VOL_PTR in INT FLAG\nret INT 0\n");
     }},
    {"a thread count without an environment: 0, nothing recorded",
     [](Groups *) { EXPECT_EQ(ZLVEgetmaxthreads(nullptr), 0); },
     [](Groups *) { return std::string(); }},
    {"a lazy constraint's name that is not there: a null row, the size output always",
     [](Groups *t) {
       static char buf[4];
       // The starting value 99 must not be recorded: the failed call has set the size to 0, and
       // that row is written in spite of the failure.
       static ZLVSIZE need = 99;
       EXPECT_NE(ZLVEgetlazyconstraintname(t->env, t->lp, buf, 4, &need, 0), 0);
     },
     [](Groups *) {
       return std::string("ZLVEgetlazyconstraintname\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                          "p3 INT in INT 4\np5 INT in INT 0\nret INT 1200\np2 CHR_PTR out NULL\n"
                          "p4 INT_PTR out INT 0\n");
     }},
    {"ranges outside the problem: four null rows",
     [](Groups *t) {
       // The range 3 to 7 would be five values, so the arrays have room for them even though the
       // problem has columns 0 to 2 and the call fails with 1217.
       static double a[5], b[5], c[5], d[5];
       EXPECT_NE(ZLVErangesa(t->env, t->lp, 3, 7, a, b, c, d), 0);
     },
     [](Groups *) {
       return std::string("ZLVErangesa\np0 ZLVENV_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\np2 INT in INT 3\n"
                          "p3 INT in INT 7\nret INT 1217\np4 DBL_PTR out NULL\np5 DBL_PTR out NULL\n"
                          "p6 DBL_PTR out NULL\np7 DBL_PTR out NULL\n");
     }},
    {"a model from memory: one row a byte, the length 64-bit",
     [](Groups *t) {
       // The last byte checks the sign: 0x80 is recorded as -128 because the byte type is signed.
       // The three bytes are not a model that can be read, so the call fails after its inputs have
       // been recorded.
       const ZLVBYTE bytes[3] = {'a', 'b', ZLVBYTE(0x80)};
       EXPECT_NE(ZLVEreadcopyprob(t->env, t->lp, "m.lp", bytes, 3, "LP"), 0);
     },
     [](Groups *) {
       return std::string("ZLVEreadcopyprob\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_PTR in INT LP\n"
                          "p2 CHR_CONST_PTR in TXT \"m.lp\"\np3 ZLVBYTE_CONST_PTR in INT [97,98,-128]\n"
                          "p4 ZLVLONG in INT 3\np5 CHR_CONST_PTR in TXT \"LP\"\nret INT 1436\n");
     }},
  });
}

// The row-nonzero query sizes its flags by the rows the normal slot counts
// for the handles it was given: 0 for a problem of another environment
// (whose refusal is reported on the error channel), and the count is taken
// on nested calls too, which are then only forwarded.
int sized_rows = 0;
// Stands in for the row-count slot and notes each use. It answers 2, the true number of rows of
// the fixture's problem, so the wrapper behaves as usual while it is counted.
int counting_rows(ZLVCENVptr, ZLVCLPptr) {
  ++sized_rows;
  return 2;
}
void collect(void *handle, const char *text) { *static_cast<std::string *>(handle) += text; }

TEST_F(Groups, RowNonzeroFlagsAreSizedByTheRowCountOfTheHandles) {
  int st = -1;
  ZLVENVptr other = ZLVopenZELVO(&st);
  ASSERT_NE(other, nullptr);
  ZLVLPptr foreign = ZLVcreateprob(other, &st, "foreign");
  ASSERT_NE(foreign, nullptr);
  double rhs[4] = {1, 2, 3, 4};
  // The foreign problem gets four rows, and four flags are passed below. If the wrapper took the
  // row count from the problem alone, the record would show [1,1,1,1] and not an empty array.
  ASSERT_EQ(ZLVnewrows(other, foreign, 4, rhs, nullptr, nullptr, nullptr), 0);
  ZLVCHANNELptr ch[4] = {};
  ASSERT_EQ(ZLVgetchannels(env, &ch[0], &ch[1], &ch[2], &ch[3]), 0);
  std::string errors;
  // The error text has to be collected because the refusal cannot be seen in the recorded rows:
  // the row count is simply 0 there.
  ASSERT_EQ(ZLVaddfuncdest(env, ch[2], &errors, collect), 0);
  const int flags[4] = {1, 1, 1, 1};
  const ZLVNNZ r = ZLVEgetnumrownz(env, foreign, flags);
  names[addr(foreign)] = "FOREIGN";
  EXPECT_EQ(last(), "ZLVEgetnumrownz\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT FOREIGN\n"
                    "p2 INT_CONST_PTR in INT [0]\nret INT " + std::to_string(r) + "\n");
  EXPECT_NE(errors.find("1806"), std::string::npos) << errors;
  // The destination points at a local string, and the environment lives on until TearDown, so it
  // has to be removed before the string goes away.
  ASSERT_EQ(ZLVdelfuncdest(env, ch[2], &errors, collect), 0);
  EXPECT_EQ(ZLVfreeprob(other, &foreign), 0);
  EXPECT_EQ(ZLVcloseZELVO(&other), 0);

  // Copies the set and one of its tables and replaces a single slot, so that all other operations
  // still reach their normal bodies. Both copies are locals, and the global pointer must be put
  // back before the test returns.
  ApiTableSet set = *zlvrecord_db.normal;
  ApiTable_base_0 base = *set.base0;
  base.getnumrows = counting_rows;
  set.base0 = &base;
  const ApiTableSet *const saved = zlvrecord_db.normal;
  zlvrecord_db.normal = &set;
  const int64_t before = calls();
  sized_rows = 0;
  // Entering by hand raises the depth, so the next call is treated as nested: forwarded to the
  // operation, without rows.
  ASSERT_TRUE(zlvrecord_enter());
  // Rows 0 and 1 are flagged with two nonzeros each, which gives 4. The answer comes from the real
  // operation, not from the counting slot.
  EXPECT_EQ(ZLVEgetnumrownz(env, lp, flags), 4);
  zlvrecord_leave();
  zlvrecord_db.normal = saved;
  EXPECT_EQ(sized_rows, 1);
  EXPECT_EQ(calls(), before);
}

// A lazy constraint's name that fits: the text up to its NUL and the size
// output; without a size output its row is a null one.
TEST_F(Groups, LazyConstraintNameThatFits) {
  double rhs = 1, val = 1;
  ZLVNNZ beg = 0;
  int ind = 0;
  char nm[] = "cut1";
  char *nms[1] = {nm};
  ASSERT_EQ(ZLVaddlazyconstraints(env, lp, 1, 1, &rhs, "L", &beg, &ind, &val, nms), 0);
  char buf[16];
  // The buffer is filled so that it holds no NUL of its own. If the row were taken from the whole
  // room of 16 bytes and not up to the name's end, the filler would appear in it.
  std::memset(buf, 'x', sizeof buf);
  ZLVSIZE surplus = 99;
  ASSERT_EQ(ZLVEgetlazyconstraintname(env, lp, buf, 16, &surplus, 0), 0);
  // The surplus is taken from the variable and not written as a number, so the check is that the
  // recorded value equals the one the caller received.
  EXPECT_EQ(last(), "ZLVEgetlazyconstraintname\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                    "p3 INT in INT 16\np5 INT in INT 0\nret INT 0\np2 CHR_PTR out TXT \"cut1\"\n"
                    "p4 INT_PTR out INT " + std::to_string(surplus) + "\n");
  ASSERT_EQ(ZLVEgetlazyconstraintname(env, lp, buf, 16, nullptr, 0), 0);
  EXPECT_EQ(last(), "ZLVEgetlazyconstraintname\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                    "p3 INT in INT 16\np5 INT in INT 0\nret INT 0\np2 CHR_PTR out TXT \"cut1\"\n"
                    "p4 INT_PTR out NULL\n");
}

// The wrappers forward to whatever the normal slots hold: bodies put in a
// copy of the normal set, one answering 1811 as a body whose engine is not
// built does, one a node count beyond 32 bits.
int not_built(ZLVCENVptr, ZLVCLPptr, int, int *) { return 1811; }
// A count that needs more than 32 bits cannot come from the small problem here, so the slot is
// replaced to produce one.
ZLVLCNT many_nodes(ZLVCENVptr, ZLVCLPptr) { return 5000000000LL; }

TEST_F(Groups, WrappersRecordWhatTheNormalSlotAnswers) {
  // One table from each of two widths is replaced, since the two operations tested belong to
  // different families. The copies are locals, and the saved pointer is put back before the first
  // check and before TearDown.
  ApiTableSet set = *zlvrecord_db.normal;
  ApiTable_mip_0 mip = *set.mip0;
  mip.getnumcuts = not_built;
  set.mip0 = &mip;
  ApiTable_mip_2 mipl = *set.mip2;
  mipl.getnodecnt = many_nodes;
  set.mip2 = &mipl;
  const ApiTableSet *const saved = zlvrecord_db.normal;
  zlvrecord_db.normal = &set;
  int cuts = -1;
  const int r = ZLVgetnumcuts(env, lp, 1, &cuts);
  // Read at once, because the node count on the next line becomes the last call.
  const std::string rows = last();
  // A 64-bit node count is recorded whole.
  const ZLVLCNT nodes = ZLVLgetnodecnt(env, lp);
  zlvrecord_db.normal = saved;
  EXPECT_EQ(r, 1811);
  // The code 1811 is recorded like any other failure: the input rows, the result and a null row
  // for the output. The wrapper does not treat it specially.
  EXPECT_EQ(rows, "ZLVgetnumcuts\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\np2 INT in INT 1\n"
                  "ret INT 1811\np3 INT_PTR out NULL\n");
  EXPECT_EQ(nodes, 5000000000LL);
  EXPECT_EQ(last(), "ZLVLgetnodecnt\np0 ZLVENV_CONST_PTR in INT ENV\np1 ZLVLP_CONST_PTR in INT LP\n"
                    "ret ZLVLONG 5000000000\n");
}

}  // namespace

namespace {

// The result rule over the group operations: a failed first phase leaves
// the operation unperformed, a status operation and a value recorded as INT
// returning the code (1 for a failed recorder), a value recorded as ZLVINT
// or ZLVLONG 0 (0.0, null); a failed second phase gives a status operation
// and a value recorded as INT the code, a network's status output too, and
// keeps every other result.
TEST_F(Groups, GroupResultsWhenTheDatabaseFails) {
  // Works through a connection of its own, closed before it returns, so that the wrapper call
  // after it does not meet a lock. Each table dropped is created again later with the same
  // columns, as the following recorded calls and TearDown need it.
  auto sql = [&](const char *text) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, text, nullptr, nullptr, nullptr), SQLITE_OK) << text;
    sqlite3_close(db);
  };
  const int flags[2] = {1, 1};
  const double x[3] = {1, 2, 3};
  double coef = -1;
  // Without this table the first phase fails, as that is where the input rows are written. The
  // operation must then not be performed at all.
  sql("DROP TABLE arguments;");
  // The same query gives 1 in the plain family and 0 in the other two. The 1 is the recorder's
  // error code and not a count: the flags cover both rows, and the true answer is 4.
  EXPECT_EQ(ZLVEgetnumrownz(env, lp, flags), 1);
  EXPECT_EQ(ZLVSEgetnumrownz(env, lp, flags), 0);
  EXPECT_EQ(ZLVLEgetnumrownz(env, lp, flags), 0);
  EXPECT_EQ(ZLVLgetnodecnt(env, lp), 0);
  EXPECT_EQ(ZLVEobjfromx(lp, x), 0.0);
  EXPECT_EQ(ZLVEgetCache(lp), nullptr);
  EXPECT_EQ(ZLVchgqpcoef(env, lp, 0, 0, 2.0), 1);
  int st = -1;
  EXPECT_EQ(ZLVNETcreateprob(env, &st, "n"), nullptr);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(zlvrecord_depth(), 0);
  sql("CREATE TABLE arguments ( call_id INTEGER NOT NULL, param_id INTEGER NOT NULL, param_index "
      "INTEGER NOT NULL CHECK (param_index >= -1), chr_value INTEGER, dbl_value REAL, int_value "
      "INTEGER, txt_value TEXT, PRIMARY KEY(call_id,param_id,param_index));");
  // Reading the coefficient needs the arguments table again, which is why it stands after the
  // table was restored. It shows that the refused change left no trace in the problem.
  ASSERT_EQ(ZLVgetqpcoef(env, lp, 0, 0, &coef), 0);
  EXPECT_EQ(coef, 0.0);  // the change was not made

  // This table takes the result rows, so the failure now comes after the operation, whose effect
  // and value already exist.
  sql("DROP TABLE return_values;");
  EXPECT_EQ(ZLVEgetnumrownz(env, lp, flags), 1);
  EXPECT_EQ(ZLVSEgetnumrownz(env, lp, flags), 4);
  EXPECT_EQ(ZLVLEgetnumrownz(env, lp, flags), 4);
  // 1 + 4 + 9 = 14 from the linear part alone, as the quadratic change was refused in the first
  // half. The line has to stay before the second change, which would add half of 2 * 1 * 1 and
  // give 15.
  EXPECT_EQ(ZLVEobjfromx(lp, x), 14.0);
  EXPECT_NE(ZLVEgetCache(lp), nullptr);
  EXPECT_EQ(ZLVchgqpcoef(env, lp, 0, 0, 2.0), 1);  // performed all the same
  st = -1;
  // A network is returned together with an error in the status, so the handle and not the status
  // tells whether there is something to free. It is freed at the end of the test.
  ZLVNETptr net = ZLVNETcreateprob(env, &st, "n");
  EXPECT_NE(net, nullptr);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(zlvrecord_depth(), 0);
  sql("CREATE TABLE return_values ( call_id INTEGER NOT NULL, data_type INTEGER NOT NULL, arg_type "
      "INTEGER NOT NULL, dbl_value REAL, int_value INTEGER, txt_value TEXT, PRIMARY KEY(call_id));");
  ASSERT_EQ(ZLVgetqpcoef(env, lp, 0, 0, &coef), 0);
  // The change returned 1 and was made nevertheless. A caller with recording on cannot conclude
  // from that code that the problem is unchanged.
  EXPECT_EQ(coef, 2.0);
  EXPECT_EQ(ZLVNETfreeprob(env, &net), 0);
}

}  // namespace
