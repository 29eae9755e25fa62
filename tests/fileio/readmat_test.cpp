// Reader row sets and the problem builder on hand-made reader output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fileiofixture.h"
#include "zelvo/fileio/readmat.h"
#include "zelvo/fileio/rwutil.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Builds reader output by hand and feeds it to the row set functions and the problem builder, so
// both are tested without parsing a file. fill() sets up one small model, copy() and names() put
// its arrays on the environment's allocator, and rwutil_load_output() then consumes them. A test
// that needs a variant changes the struct between fill() and the load. After a successful load the
// same struct can be filled again.
class ReadMatTest : public FileTest {
 public:
  // Public because the spoil functions below call it through a ReadMatTest pointer, which
  // protected access would not allow from a derived test class.
  template <class T>
  T *copy(const std::vector<T> &v) {
    // One spare element keeps the request above zero bytes for an empty vector. The block comes
    // from the environment's allocator because the code under test releases it.
    auto *p = static_cast<T *>(zlvsys_malloc(alloc(), sizeof(T) * (v.size() + 1)));
    if (!v.empty()) std::memcpy(p, v.data(), sizeof(T) * v.size());
    return p;
  }
  Allocator *alloc() const { return env->allocator; }
  // Names as a pointer array into one store, as readers deliver them.
  void names(const std::vector<std::string> &v, char ***ptrs, char **store) {
    // Each name takes its length plus the terminator: {"x", "y"} needs 4 bytes, with the names at
    // offsets 0 and 2. All pointers lead into the one store, so they are not freed one by one.
    size_t bytes = 0;
    for (const auto &s : v) bytes += s.size() + 1;
    *store = static_cast<char *>(zlvsys_malloc(env->allocator, bytes + 1));
    *ptrs = static_cast<char **>(zlvsys_malloc(env->allocator, sizeof(char *) * (v.size() + 1)));
    size_t at = 0;
    for (size_t k = 0; k < v.size(); ++k) {
      std::memcpy(*store + at, v[k].c_str(), v[k].size() + 1);
      (*ptrs)[k] = *store + at;
      at += v[k].size() + 1;
    }
  }
  //  max  x + 2y       offset 7
  //  c1:  x +  y <= 4
  //  c2:  x - 3y >= -1     0 <= x <= 10, -inf < y <= 5
  void fill(ReaderOutput *o, bool with_types) {
    rwutil_init_output(env, o);
    o->col_count = 2;
    o->row_count = 2;
    o->obj_sense = -1;
    o->q_nz = 0;  // a reader reports the quadratic entries it found
    o->obj_coefs = copy<double>({1, 2});
    o->obj_offset = 7;
    o->rhs = copy<double>({4, -1});
    o->senses = copy<char>({'L', 'G'});
    // The matrix is stored by column: column y owns entries 2 and 3, which are 1 in row c1 and -3
    // in row c2. The starts array has one more element than there are columns.
    o->col_starts = copy<int64_t>({0, 2, 4});
    o->col_lengths = copy<int32_t>({2, 2});
    o->row_indices = copy<int32_t>({0, 1, 0, 1});
    o->values = copy<double>({1, 1, 1, -3});
    // A bound of -1e20 stands for minus infinity.
    o->lower_bounds = copy<double>({0, -1e20});
    o->upper_bounds = copy<double>({10, 5});
    names({"x", "y"}, &o->col_names, &o->col_name_store);
    names({"c1", "c2"}, &o->row_names, &o->row_name_store);
    if (with_types) o->col_types = copy<char>({'C', 'I'});
  }
};

TEST_F(ReadMatTest, RowSetCapacitiesAndGrowth) {
  // Starts nonzero so that the check for 0 proves the call writes the status on success too.
  int s = 7;
  ReaderRowSet *set = readmat_create_rowset(env, 0, 0, 'c', READMAT_KIND_ROWS, &s);
  ASSERT_EQ(s, 0);
  ASSERT_NE(set, nullptr);
  // A request for zero rows and entries still gives room for one of each, and row_starts holds one
  // element more than the row capacity.
  EXPECT_EQ(set->row_capacity, 1);
  EXPECT_EQ(set->nz_capacity, 1);
  EXPECT_EQ(set->row_starts[0], 0);
  EXPECT_EQ(set->row_starts[1], 0);
  EXPECT_NE(set->obj_weights, nullptr);
  EXPECT_EQ(set->ind_columns, nullptr);
  readmat_grow_rows(env, set, &s);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(set->row_capacity, 101);
  int32_t *ip = nullptr;
  double *vp = nullptr;
  // Growing can move the arrays, so the caller gets the current pointers back through ip and vp
  // and must not go on using older ones.
  readmat_grow_entries(env, set, &ip, &vp, &s);
  EXPECT_EQ(set->nz_capacity, 101);
  EXPECT_EQ(ip, set->col_indices);
  readmat_free_rowset(env, &set);
  EXPECT_EQ(set, nullptr);
  readmat_free_rowset(env, &set);  // null is accepted

  set = readmat_create_rowset(env, 100, 10, 'i', READMAT_KIND_INDICATORS, &s);
  ASSERT_NE(set, nullptr);
  readmat_grow_rows(env, set, &s);
  // The step depends on the current size: 1 grew to 101 above, while 100 grows to 220.
  EXPECT_EQ(set->row_capacity, 220);
  for (int k = 0; k < 220; ++k) EXPECT_EQ(set->ind_values[k], 0.0);  // added values are zero
  // Fakes a full 32-bit capacity, so that any growth would overflow and has to end in an error.
  // The arrays still have 220 elements, hence the true value is put back before the set is freed.
  set->row_capacity = 2147483647;
  readmat_grow_rows(env, set, &s);
  EXPECT_EQ(s, 1012);
  set->row_capacity = 220;
  readmat_free_rowset(env, &set);
}

TEST_F(ReadMatTest, DuplicateEntriesMerge) {
  int s = 0;
  ReaderRowSet *set = readmat_create_rowset(env, 4, 16, 'c', READMAT_KIND_ROWS, &s);
  ASSERT_NE(set, nullptr);
  // Row 0: columns 3, 5, 3; row 1: 2 and -2 on column 1; row 2: column 0.
  const int32_t cols[] = {3, 5, 3, 1, 1, 0};
  const double vals[] = {1, 2, 4, 2, -2, 9};
  std::memcpy(set->col_indices, cols, sizeof cols);
  std::memcpy(set->values, vals, sizeof vals);
  // Row k owns entries starts[k] up to but not including starts[k + 1], so the last element equals
  // nz_count.
  const int64_t starts[] = {0, 3, 5, 6};
  std::memcpy(set->row_starts, starts, sizeof starts);
  set->row_count = 3;
  set->nz_count = 6;
  ASSERT_EQ(readmat_merge_duplicates(env, set, 6), 0);
  EXPECT_EQ(set->nz_count, 4);
  // Row 0 sums column 3 to 1 + 4 = 5 at its first position and keeps column 5. In row 1, 2 - 2
  // leaves an explicit zero entry that is not dropped. Six entries become four, so the later rows
  // move down and their starts with them.
  const int64_t want_starts[] = {0, 2, 3, 4};
  const int32_t want_cols[] = {3, 5, 1, 0};
  const double want_vals[] = {5, 2, 0, 9};
  // Four passes cover both the four remaining entries and the starts of three rows plus the end.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(set->row_starts[k], want_starts[k]);
    EXPECT_EQ(set->col_indices[k], want_cols[k]);
    EXPECT_EQ(set->values[k], want_vals[k]);
  }
  readmat_free_rowset(env, &set);
}

TEST_F(ReadMatTest, ReleaseHandsOutTheKindsArrays) {
  int s = 0;
  ReaderRowSet *set = readmat_create_rowset(env, 3, 3, 's', READMAT_KIND_SOS, &s);
  ASSERT_NE(set, nullptr);
  set->sos_types[0] = '2';
  // The address 1 is a marker that is never dereferenced. It tells an output left alone from one
  // set to null, which a null start value could not.
  char *types = nullptr, *senses = reinterpret_cast<char *>(1);
  double *rhs = reinterpret_cast<double *>(1);
  NameSet *names = nullptr;
  int32_t rows = -1;
  // Null is passed for each output the test does not want. The arrays handed out belong to the
  // caller from here on, so types and names are freed below.
  readmat_release_rowset(env, &set, &rows, nullptr, nullptr, nullptr, nullptr, &senses, &rhs,
                         nullptr, nullptr, nullptr, &types, &names, nullptr, nullptr);
  EXPECT_EQ(set, nullptr);
  EXPECT_EQ(rows, 0);
  ASSERT_NE(types, nullptr);
  EXPECT_EQ(types[0], '2');
  EXPECT_EQ(senses, reinterpret_cast<char *>(1));  // not handed out for sets
  EXPECT_EQ(rhs, reinterpret_cast<double *>(1));
  EXPECT_NE(names, nullptr);
  zlvsys_free(env->allocator, &types);
  nameset_free(env->allocator, &names);
}

TEST_F(ReadMatTest, BuilderLoadsTheModelExactly) {
  ReaderOutput o;
  fill(&o, true);
  ASSERT_EQ(rwutil_load_output(env, lp, &o, 0), 0);
  EXPECT_EQ(o.obj_coefs, nullptr);  // the output is freed and cleared
  const LpData *d = lp->lpdata;
  ASSERT_EQ(d->cols, 2);
  ASSERT_EQ(d->rows, 2);
  EXPECT_EQ(d->objsen, -1);
  EXPECT_EQ(d->objoffset, 7);
  EXPECT_STREQ(d->name, "before");  // renaming is the caller's step
  double coef = 0;
  // Row 1, column 1 is the last stored entry, the -3 of y in c2.
  EXPECT_EQ(ZLVgetcoef(handle, lp, 1, 1, &coef), 0);
  EXPECT_EQ(coef, -3);
  double obj[2], lb[2], ub[2], rhs[2];
  char sense[2], ctype[2];
  ASSERT_EQ(ZLVgetobj(handle, lp, obj, 0, 1), 0);
  ASSERT_EQ(ZLVgetlb(handle, lp, lb, 0, 1), 0);
  ASSERT_EQ(ZLVgetub(handle, lp, ub, 0, 1), 0);
  ASSERT_EQ(ZLVgetrhs(handle, lp, rhs, 0, 1), 0);
  ASSERT_EQ(ZLVgetsense(handle, lp, sense, 0, 1), 0);
  // The type array can be null for a purely continuous problem, so this must hold before the copy
  // below reads from it.
  ASSERT_NE(d->ctype, nullptr);
  std::memcpy(ctype, d->ctype, 2);
  EXPECT_EQ(obj[1], 2);
  EXPECT_EQ(lb[1], -1e20);
  EXPECT_EQ(ub[0], 10);
  EXPECT_EQ(rhs[1], -1);
  EXPECT_EQ(std::string(sense, 2), "LG");
  EXPECT_EQ(std::string(ctype, 2), "CI");
  // The single 'I' column makes the problem type 1; the all-continuous model in the next test
  // gives 0.
  EXPECT_EQ(ZLVgetprobtype(handle, lp), 1);
  EXPECT_STREQ(nameset_getname(d->colnames, 1), "y");
  EXPECT_STREQ(nameset_getname(d->rownames, 0), "c1");
}

TEST_F(ReadMatTest, AllContinuousTypesAreDroppedUnlessLegacy) {
  ReaderOutput o;
  // Filled without types, so that the array set next does not overwrite and leak one from fill().
  fill(&o, false);
  o.col_types = copy<char>({'C', 'C'});
  ASSERT_EQ(rwutil_load_output(env, lp, &o, 0), 0);
  EXPECT_EQ(lp->lpdata->ctype, nullptr);
  EXPECT_EQ(ZLVgetprobtype(handle, lp), 0);
  fill(&o, false);
  o.col_types = copy<char>({'C', 'C'});
  // With the last argument 1 the type array is kept although every entry is 'C'.
  ASSERT_EQ(rwutil_load_output(env, lp, &o, 1), 0);
  EXPECT_NE(lp->lpdata->ctype, nullptr);
}

TEST_F(ReadMatTest, FailedBuildLeavesTheProblemUntouched) {
  ReaderOutput o;
  fill(&o, true);
  // A good model goes in first, so there is known content that a failing load could damage.
  ASSERT_EQ(rwutil_load_output(env, lp, &o, 0), 0);
  ZLVchgprobname(handle, lp, "kept");

  struct Case {
    const char *what;
    // A plain function pointer takes only lambdas without captures, so the fixture is passed in as
    // an argument.
    void (*spoil)(ReadMatTest *, ReaderOutput *);
    // -1 means that any nonzero status will do; other values must match exactly.
    int status;
  } cases[] = {
      {"", [](ReadMatTest *t, ReaderOutput *p) {  // a set member out of range
         p->sos_count = 1;
         p->sos_nz = 1;
         p->sos_types = t->copy<char>({'1'});
         p->sos_starts = t->copy<int64_t>({0, 1});
         // Member 99 lies outside the model's two columns.
         p->sos_members = t->copy<int32_t>({99});
         p->sos_weights = t->copy<double>({1});
       }, -1},
      {"piecewise liner expression", [](ReadMatTest *t, ReaderOutput *p) {  // no such column
         p->pwl_count = 1;
         p->pwl_records = static_cast<PwlRecord *>(
             zlvsys_calloc(t->alloc(), 1, sizeof(PwlRecord)));
         p->pwl_records[0].x_points = t->copy<double>({0, 1});
         p->pwl_records[0].point_count = 2;
       }, 1210},
      {"Q is not symmetric", [](ReadMatTest *t, ReaderOutput *p) {  // (1,0) without (0,1)
         p->q_nz = 1;
         p->q_starts = t->copy<int64_t>({0, 1, 1});
         // Column 0 holds one entry, in row 1, and column 1 holds none, so the mirrored entry is
         // absent.
         p->q_lengths = t->copy<int32_t>({1, 0, 0});
         p->q_indices = t->copy<int32_t>({1});
         p->q_values = t->copy<double>({1});
       }, -5012},
      {"Illegal ctype entry 1", [](ReadMatTest *, ReaderOutput *p) { p->col_types[1] = 'X'; }, -3021},
      {"", [](ReadMatTest *, ReaderOutput *p) { p->row_indices[3] = 9; }, -1},
  };
  for (const Case &c : cases) {
    // Emptied for each case so that a message from an earlier one cannot satisfy the search below.
    errors.clear();
    fill(&o, true);
    // Differs from the loaded coefficient 1, so even a partly applied load would show up as 99 in
    // the objective check.
    o.obj_coefs[0] = 99;
    c.spoil(this, &o);
    const int s = rwutil_load_output(env, lp, &o, 0);
    if (c.status != -1) {
      EXPECT_EQ(s, c.status) << c.what;
    } else {
      EXPECT_NE(s, 0);
    }
    // An empty text means the case makes no demand on the message.
    if (c.what[0] != 0) {
      EXPECT_NE(errors.find(c.what), std::string::npos) << errors;
    }
    // Nothing of the failed read reached the problem.
    double obj0 = 0;
    // The problem is not reloaded between cases, so each one also relies on the earlier failures
    // having left it intact.
    ASSERT_EQ(ZLVgetobj(handle, lp, &obj0, 0, 0), 0);
    EXPECT_EQ(obj0, 1) << c.what;
    EXPECT_STREQ(lp->lpdata->name, "kept");
    EXPECT_EQ(lp->lpdata->ctype[1], 'I');
  }
}

TEST_F(ReadMatTest, BuilderRefusesUnknownKinds) {
  // The fourth argument is null, so the kind has to be refused with 1424 before anything needs
  // that argument.
  for (char kind : {'n', '?', 'x'}) EXPECT_EQ(rwutil_build_problem(env, lp, "f", nullptr, kind), 1424);
}

}  // namespace
