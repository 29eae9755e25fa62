// Grammar LP reader: its tokens, what it reads into a ReaderOutput, its
// errors with their line numbers, and loading through the model-file
// dispatch when parameter 1152 selects it.
#include "zelvo/fileio/zlvlpread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fileiofixture.h"
#include "support/failalloc.h"
#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/fileio/readmat.h"
#include "zelvo/fileio/rwutil.h"
#include "zelvo/fileio/zlvlpind.h"
#include "zelvo/fileio/zlvlplex.h"
#include "zelvo/fileio/zlvlpmem.h"
#include "zelvo/fileio/zlvlpterm.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvautocleanallocator.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Indexed directly by the token code ZLVPLPlex returns, so the order has to follow the token
// values from 0 to 35. Slot 0 stands for the end of input, at which tokens() stops before it looks
// up a name. The lookup has no range check: a token added to the grammar needs its name at the
// matching position here, or the tokens behind it print under wrong names.
const char *const kTokenNames[] = {
    "$",      "OBJSENSE", "END",   "ST",    "LAZY", "CUTS", "BOUNDS", "GEN", "BIN",
    "SEMI",   "SOS",      "SOS1",  "SOS2",  "FREE", "INF",  "-INF",   "NUM", "TERM",
    "MEMBER", "PWL",      "POINT", "LABEL", "IND",  "NAME", "=",      "-",   "+",
    "*",      "[",        "]",     "]/2",   "^2",   "<=",   ">=",     "NL",  "OTHER",
};

// Two ways in: tokens() drives the scanner alone and returns text, while read() runs the whole
// reader and leaves its result in out. out holds one model at a time, so what a test wants from a
// read has to be checked before the next one.
class GrammarLpTest : public FileTest {
 protected:
  // Opens a read stream on the bytes of text; the caller closes it. The encoding is given as
  // ISO-8859-1, so a byte of 128 or more reaches the scanner as two UTF-8 bytes: \xe9 arrives as
  // C3 A9 and gives two OTHER tokens. EXPECT_EQ is used because the ASSERT macros need a function
  // that returns void.
  ZLVFILE *open(const std::string &text) {
    ZLVFILE *s = nullptr;
    EXPECT_EQ(zlvio_open_stream(env->allocator, env, nullptr, text.data(), nullptr, nullptr,
                                nullptr, "rb", nullptr, text.size(), nullptr, "ISO-8859-1",
                                ZLVIO_COMPRESS_NONE, &s),
              0);
    return s;
  }

  // The tokens of text with their values, as "NAME(x) NUM(3) ...".
  std::string tokens(const std::string &text) {
    // Sits on top of env's allocator and is released in one call at the end, so the loop frees no
    // token value itself.
    Allocator scratch;
    zlvautocleanallocator_init(&scratch, env->allocator);
    LpParseState st;
    // The check of st.error after the loop relies on this zero, as do the fields not set below.
    // The cast to void * keeps compilers from warning about memset on a class type.
    std::memset(static_cast<void *>(&st), 0, sizeof st);
    st.env = env;
    st.stream = open(text);
    st.scratch = &scratch;
    int status = 0;
    LpScanner *sc = zlvlplex_create(&st, &status);
    std::string out;
    // The bound ends the loop even if the scanner does not report the end of its input. A test
    // text should stay below 100 tokens, since the rest would be missing from the result without
    // any sign of it.
    for (int n = 0; n < 100; ++n) {
      LpSemValue v;
      const int t = ZLVPLPlex(&v, sc);
      if (t <= 0) break;
      if (!out.empty()) out += ' ';
      out += kTokenNames[t];
      // Starts empty so that tokens without a value print as their bare name. snprintf cuts a
      // value at 599 characters, closing parenthesis included, which is why the test with the
      // 100000-character name compares just the head and the tail of the result.
      char buf[600] = "";
      switch (t) {
        case LPGTOK_OBJSENSE:
          std::snprintf(buf, sizeof buf, "(%d)", v.integer);
          break;
        case LPGTOK_NUMBER:
          std::snprintf(buf, sizeof buf, "(%g)", v.number);
          break;
        case LPGTOK_POINT:
          std::snprintf(buf, sizeof buf, "(%g,%g)", v.number, v.number2);
          break;
        case LPGTOK_TERM:
        case LPGTOK_SOS_MEMBER:
          // The term is null when its coefficient is out of range: "1e999x" prints as a bare
          // "TERM", followed by the error.
          if (v.term != nullptr)
            std::snprintf(buf, sizeof buf, "(%g %s)", v.term->coef, v.term->name);
          break;
        case LPGTOK_LABEL:
        case LPGTOK_NAME:
          std::snprintf(buf, sizeof buf, "(%s)", v.text);
          break;
        case LPGTOK_INDICATOR:
          std::snprintf(buf, sizeof buf, "(%s c%d k%d)", v.head->name, v.head->complemented,
                        v.head->kind);
          break;
        default:
          break;
      }
      out += buf;
    }
    // A number out of range still yields its token; the failure shows up in the state, so "1e999"
    // gives "NUM(0) error 1427". The code is positive here, while zlvlpread_read reports the same
    // failure as -1427.
    if (st.error != 0) out += " error " + std::to_string(st.error);
    // The scanner was created on st, which points to the stream and to scratch, so it goes before
    // both of them. The token texts have been copied into the result by now.
    zlvlplex_destroy(&sc);
    zlvio_close_stream(env->allocator, 0, &st.stream);
    zlvautocleanallocator_free_all(&scratch);
    return out;
  }

  // Reads text with the grammar reader into out; the status.
  int read(const std::string &text) {
    // Releasing the previous result first lets a test call read() in a loop without leaking. It is
    // done on failure paths too, because a failed read can leave row sets behind in out.
    readmat_free_output(env, &out);
    rwutil_init_output(env, &out);
    ZLVFILE *s = open(text);
    const int r = zlvlpread_read(env, "fixture.lp", s, &out);
    zlvio_close_stream(env->allocator, 0, &s);
    return r;
  }
  // out was filled through env, so it is released before the base fixture takes its own state
  // down.
  void TearDown() override {
    readmat_free_output(env, &out);
    FileTest::TearDown();
  }

  std::vector<std::string> col_names() const {
    std::vector<std::string> v;
    for (int32_t j = 0; out.col_names != nullptr && j < out.col_count; ++j)
      v.push_back(out.col_names[j]);
    return v;
  }
  std::vector<std::string> row_names() const {
    std::vector<std::string> v;
    for (int32_t i = 0; out.row_names != nullptr && i < out.row_count; ++i)
      v.push_back(out.row_names[i]);
    return v;
  }
  // Column-wise matrix as "row,col=value" in column order.
  std::string matrix() const {
    std::string m;
    // A column ends at its start plus its length, not at the next column's start, so the loop
    // stays right if columns have unused room between them.
    for (int32_t j = 0; j < out.col_count; ++j)
      for (int64_t k = out.col_starts[j]; k < out.col_starts[j] + out.col_lengths[j]; ++k) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s%d,%d=%g", m.empty() ? "" : " ", out.row_indices[k], j,
                      out.values[k]);
        m += buf;
      }
    return m;
  }
  // The rows of a row set as "name: col*value ... sense rhs".
  static std::string rows_of(const ReaderRowSet *s) {
    std::string r;
    // A missing set and an empty one both give the empty string, so tests that must tell them
    // apart compare the pointer itself. Unlike columns, rows are packed: row i ends where row i +
    // 1 starts, and row_starts holds one entry more than there are rows.
    for (int32_t i = 0; s != nullptr && i < s->row_count; ++i) {
      if (!r.empty()) r += " | ";
      r += nameset_getname(s->names, i);
      r += ':';
      for (int64_t k = s->row_starts[i]; k < s->row_starts[i + 1]; ++k) {
        char buf[64];
        std::snprintf(buf, sizeof buf, " %d*%g", s->col_indices[k], s->values[k]);
        r += buf;
      }
      if (s->senses != nullptr) {
        char buf[64];
        std::snprintf(buf, sizeof buf, " %c %g", s->senses[i], s->rhs[i]);
        r += buf;
      }
    }
    return r;
  }

  // Value-initialised because the first read(), and a TearDown without any read, hand it to
  // readmat_free_output before rwutil_init_output has run.
  ReaderOutput out{};
};

// The cases pin down how blanks and context split the text. Blanks between number and name still
// form one TERM, a tab does not. An exponent needs digits: "2e1x" is 20 x, but "2ex" is 2 times
// ex. A keyword right after a coefficient is a name, as in "2 free". "(1,2)" is a NAME until a sos
// or pwl keyword has been seen, and a POINT after it.
TEST_F(GrammarLpTest, TokensAndTheirValues) {
  // Indicator arrows compete with the relations: "x=<-3" is the head IND(x c1 k2) followed by 3,
  // while "x =< -3" with a blank before the minus is a relation with a negative number. Kinds 1, 2
  // and 3 are ->, <- and <->, and c1 marks the value 0 or a value left out. "x = 2 ->" is no head,
  // so its arrow falls apart into a minus and a >=.
  const struct {
    const char *text, *want;
  } cases[] = {
      {"3 x", "TERM(3 x)"},
      {"3  x 3x 2e3x 0x1", "TERM(3 x) TERM(3 x) TERM(2000 x) TERM(0 x1)"},
      {"3\tx", "NUM(3) NAME(x)"},
      {"3 * x", "NUM(3) * NAME(x)"},
      {"2ex 2e1x", "TERM(2 ex) TERM(20 x)"},
      {"2 free 2end", "TERM(2 free) TERM(2 end)"},
      {"(1,2)", "NAME((1,2))"},
      {"sos\n3 x x1:1 (1,2) ( 1 , 2 )", "SOS NL NUM(3) NAME(x) MEMBER(1 x1) POINT(1,2) POINT(1,2)"},
      {"pwl (-1,2) x:-1 x:+1", "PWL NAME(() - NUM(1) NAME(,2)) MEMBER(-1 x) LABEL(x) + NUM(1)"},
      {"s1:: S3:: S1 :: S2::", "LABEL(s1) OTHER LABEL(S3) OTHER SOS1 SOS2"},
      {"subject  to", "NAME(subject) NAME(to)"},
      {"ST S.T. Such That st. s.t", "ST ST ST NAME(st.) NAME(s.t)"},
      {"minimise mini maximum2 MINIMIZE maximum",
       "NAME(minimise) NAME(mini) NAME(maximum2) OBJSENSE(1) OBJSENSE(-1)"},
      {"- inf -inf +inf -infinity", "- INF -INF INF -INF"},
      {"x = 1 -> x=0<- x = <->", "IND(x c0 k1) IND(x c1 k2) IND(x c1 k3)"},
      {"x = 2 ->", "NAME(x) = NUM(2) - >="},
      {"x=<-3", "IND(x c1 k2) NUM(3)"},
      {"x =< -3", "NAME(x) <= - NUM(3)"},
      {"x<=-3", "NAME(x) <= - NUM(3)"},
      {"c1:\n   x", "LABEL(c1) NAME(x)"},
      {"c1\t:", "NAME(c1) OTHER"},
      {"maximize: free2 infx ints bin int gen semi-continuous",
       "LABEL(maximize) NAME(free2) NAME(infx) NAME(ints) BIN GEN GEN SEMI"},
      {"[ x ^ 2 ] / 2 ]\n] x^3", "[ NAME(x) ^2 ]/2 ] ] NAME(x) OTHER NUM(3)"},
      {"a\\ comment x\nb \\ c\n", "NAME(a) NL NAME(b) NL"},
      {"x \x0b y | z", "NAME(x) OTHER NAME(y) OTHER NAME(z)"},
      {"x\r\n=> =< < > >= =", "NAME(x) NL >= <= <= >= >= ="},
      {"1e999", "NUM(0) error 1427"},
      {"1e-400", "NUM(0) error 1427"},  // underflow is a range error as well
      {"1e999x", "TERM error 1427"},
      {"sos x:-1e999", "SOS MEMBER error 1427"},
      {"pwl (2,1e-400)", "PWL POINT(2,0) error 1427"},
      {"\xe9t\xe9",
       "OTHER OTHER NAME(t) OTHER OTHER"},  // bytes 128+ (as UTF-8) are no name characters
  };
  for (const auto &c : cases) EXPECT_EQ(tokens(c.text), c.want) << c.text;
}

TEST_F(GrammarLpTest, LongTokensCrossBufferRefills) {
  // A name far longer than the first buffer, and a tail of many lines.
  const std::string name(100000, 'n');
  // The label takes the line ends that follow it, as "c1:\n   x" shows in the token test. The
  // 40000 line ends therefore add no NL tokens, and the whole text gives five tokens, well within
  // the limit in tokens().
  std::string text = "c1:" + std::string(40000, '\n') + name + " >= 1\n";
  const std::string t = tokens(text);
  EXPECT_EQ(t.substr(0, 18), "LABEL(c1) NAME(nnn");
  EXPECT_EQ(t.substr(t.size() - 13), " >= NUM(1) NL");
  // The name occurs in the objective and again in the constraint. A single column proves that both
  // occurrences were read whole and matched.
  ASSERT_EQ(read("min\n" + name + "\nst\n" + text + "end\n"), 0) << errors;
  ASSERT_EQ(out.col_count, 1);
  EXPECT_EQ(col_names()[0], name);
  EXPECT_EQ(row_names(), std::vector<std::string>{"c1"});
}

TEST_F(GrammarLpTest, ReadsAModelIntoTheOutput) {
  ASSERT_EQ(read("\\ a small model\n"
                 "\n"
                 "minimize\n"
                 " obj: x + 2 y - 3.5 z\n"
                 "   + 4\n"
                 "subject to\n"
                 " c1: x + y\n"
                 "     + z >= 2\n"
                 " -x - y <= -1  \\ unnamed\n"
                 " c3: x + x + 2 y = 4\n"
                 "bounds\n"
                 " 0 <= x <= 4\n"
                 " y >= -inf\n"
                 " -infinity <= z\n"
                 " w = 3\n"
                 " v free\n"
                 " x <= -5\n"
                 "generals\n"
                 " w\n"
                 "end\n"
                 "garbage after end | \x01"),
            0)
      << errors;
  // Columns are numbered by first appearance, so w and v, met first in the bounds section, follow
  // the three from the objective. The text after "end" holds characters the scanner has no token
  // for, and the read still succeeds.
  EXPECT_EQ(col_names(), (std::vector<std::string>{"x", "y", "z", "w", "v"}));
  EXPECT_EQ(row_names(), (std::vector<std::string>{"c1", "c2", "c3"}));
  EXPECT_EQ(out.obj_sense, 1);
  EXPECT_EQ(out.obj_offset, 4.0);
  EXPECT_EQ(std::vector<double>(out.obj_coefs, out.obj_coefs + 5),
            (std::vector<double>{1, 2, -3.5, 0, 0}));
  EXPECT_EQ(std::string(out.senses, 3), "GLE");
  EXPECT_EQ(std::vector<double>(out.rhs, out.rhs + 3), (std::vector<double>{2, -1, 4}));
  EXPECT_EQ(matrix(), "0,0=1 1,0=-1 2,0=2 0,1=1 1,1=-1 2,1=2 0,2=1");
  // The three rows bring 3 + 2 + 3 = 8 entries; matrix() shows 7, since x + x in c3 became one
  // entry of 2.
  EXPECT_EQ(out.nz_capacity, 8) << "entries before x + x was merged";
  EXPECT_EQ(out.col_capacity, 5);
  EXPECT_EQ(out.row_capacity, 3);
  // For x, "0 <= x <= 4" sets both bounds and the later "x <= -5" replaces the upper one alone.
  // The reader accepts the resulting pair 0 and -5 as it stands. "w = 3" sets both bounds, and
  // 1e20 stands for infinity.
  EXPECT_EQ(std::vector<double>(out.lower_bounds, out.lower_bounds + 5),
            (std::vector<double>{0, -1e20, -1e20, 3, -1e20}));
  EXPECT_EQ(std::vector<double>(out.upper_bounds, out.upper_bounds + 5),
            (std::vector<double>{-5, 1e20, 1e20, 3, 1e20}));
  ASSERT_NE(out.col_types, nullptr);
  EXPECT_EQ(std::string(out.col_types, 5), "CCCIC");
  EXPECT_EQ(out.q_nz, 0);
  EXPECT_EQ(out.user_cuts, nullptr);
  EXPECT_EQ(out.lazy_constraints, nullptr);
  EXPECT_EQ(out.indicators, nullptr);
  EXPECT_EQ(out.sos_count, 0);
  EXPECT_EQ(out.pwl_count, 0);
}

TEST_F(GrammarLpTest, ObjectiveSenseAndTypes) {
  // Without a nonzero objective coefficient the sense is minimise.
  ASSERT_EQ(read("maximize\nobj:\nend\n"), 0) << errors;
  EXPECT_EQ(out.obj_sense, 1);
  EXPECT_EQ(out.col_count, 0);
  EXPECT_EQ(out.row_count, 0);
  EXPECT_EQ(out.col_capacity, 0);
  // The objective set holds the one objective, named or not.
  ASSERT_NE(out.objectives, nullptr);
  EXPECT_EQ(out.objectives->count, 1);
  EXPECT_STREQ(zlvmultiobj_name(out.objectives, 0), "obj");
  ASSERT_EQ(read("max\n x\nsubject to\n c1: x <= 4\nend\n"), 0) << errors;
  EXPECT_EQ(out.obj_sense, -1);
  ASSERT_NE(out.objectives, nullptr);
  EXPECT_EQ(out.objectives->count, 1);
  EXPECT_EQ(zlvmultiobj_name(out.objectives, 0), nullptr);
  // The type array exists just when some column is not continuous. Code that uses the output has
  // to take a null array as all 'C', as image_of does in the comparison test.
  EXPECT_EQ(out.col_types, nullptr) << "all columns continuous";
  // Type sections in their order; the last one named wins; bounds stay.
  ASSERT_EQ(read("min\n a + b + c\nst\n a + b + c >= 1\nbounds\n b <= 7\n"
                 "binaries\n a b\ngenerals\n b\nsemi-continuous\n c\nend\n"),
            0)
      << errors;
  // b is listed under binaries and then under generals, which gives 'I'. Being binary does not cap
  // a column at 1: a keeps the upper bound 1e20.
  EXPECT_EQ(std::string(out.col_types, 3), "BIS");
  EXPECT_EQ(out.upper_bounds[0], 1e20);
  EXPECT_EQ(out.upper_bounds[1], 7);
  // A column named only in a later section is a new column.
  ASSERT_EQ(read("min\n a\nst\n a >= 1\nbounds\n q <= 3\nend\n"), 0) << errors;
  EXPECT_EQ(col_names(), (std::vector<std::string>{"a", "q"}));
  // q has bounds but no entry, so it adds a column without touching the matrix.
  EXPECT_EQ(matrix(), "0,0=1");
}

TEST_F(GrammarLpTest, BoundForms) {
  const struct {
    const char *line;
    double lower, upper;
  } cases[] = {
      {"x <= 4", 0, 4},        {"x =< 4", 0, 4},           {"x < 4", 0, 4},
      {"x >= -2", -2, 1e20},   {"x => 2", 2, 1e20},        {"x > 2", 2, 1e20},
      {"x = 3", 3, 3},         {"3 <= x", 3, 1e20},        {"3 >= x", 0, 3},
      {"3 = x", 3, 3},         {"-1 <= x <= 5", -1, 5},    {"5 >= x >= 2", 2, 5},
      {"x free", -1e20, 1e20}, {"x FREE", -1e20, 1e20},    {"-inf <= x <= 5", -1e20, 5},
      {"inf >= x", 0, 1e20},   {"x >= -inf", -1e20, 1e20}, {"x <= +inf", 0, 1e20},
      {"x <= - 5", 0, -5},     {"x <= 1e3", 0, 1000},
  };
  // A fresh read per line lets each form start from the default bounds 0 and 1e20, so the side a
  // form does not mention shows its default: "3 >= x" gives 0 and 3. The ASSERT guards the array
  // accesses below it, which need a successful read.
  for (const auto &c : cases) {
    ASSERT_EQ(read(std::string("min\n x\nbounds\n") + c.line + "\nend\n"), 0) << c.line << errors;
    EXPECT_EQ(out.lower_bounds[0], c.lower) << c.line;
    EXPECT_EQ(out.upper_bounds[0], c.upper) << c.line;
  }
}

TEST_F(GrammarLpTest, CutsIndicatorsSetsAndPiecewiseLinear) {
  ASSERT_EQ(read("max\n x + y + b\n"
                 "subject to\n"
                 " i1: b = 1 -> x + y <= 3\n"
                 " b = 0 -> x >= 1\n"
                 " i3: b = 1 <-> y = 2\n"
                 " c1: [ ] >= 1\n"
                 "lazy constraints\n"
                 " x + y <= 10\n"
                 " l7: x <= 9\n"
                 "user cuts\n"
                 " x - y >= -4\n"
                 "sos\n"
                 " s1: S1:: x:1 y:2\n"
                 " S2::\n"
                 " S2:: b:3\n"
                 "   y:-4\n"
                 "pwl\n"
                 " p1: z = w 0 (0,0) (1,1) 2\n"
                 " y = x\n"
                 "   -1 (0, 0)\n"
                 "   (2,3) 0.5\n"
                 "end\n"),
            0)
      << errors;
  // w comes before z although "z = w" names z first: the argument column of a piecewise-linear
  // constraint is entered before its result column.
  EXPECT_EQ(col_names(), (std::vector<std::string>{"x", "y", "b", "w", "z"}));
  // The unnamed second indicator becomes i2. Indicators stay out of the ordinary rows, which is
  // why row_names() below holds just c1.
  EXPECT_EQ(rows_of(out.indicators), "i1: 0*1 1*1 L 3 | i2: 0*1 G 1 | i3: 1*1 E 2");
  ASSERT_NE(out.indicators, nullptr);
  EXPECT_EQ(std::vector<int32_t>(out.indicators->ind_columns, out.indicators->ind_columns + 3),
            (std::vector<int32_t>{2, 2, 2}));
  // The code is the arrow's kind, negated for a condition on 0: "b = 1 ->" gives 1, "b = 0 ->"
  // gives -1 and "b = 1 <->" gives 3.
  EXPECT_EQ(std::vector<int32_t>(out.indicators->ind_codes, out.indicators->ind_codes + 3),
            (std::vector<int32_t>{1, -1, 3}));
  EXPECT_EQ(row_names(), std::vector<std::string>{"c1"});
  EXPECT_EQ(rows_of(out.lazy_constraints), "l1: 0*1 1*1 L 10 | l7: 0*1 L 9");
  EXPECT_EQ(rows_of(out.user_cuts), "u1: 0*1 1*-1 G -4");
  ASSERT_EQ(out.sos_count, 3);
  EXPECT_EQ(std::string(out.sos_types, 3), "122");
  // The second set, "S2::" without members, is kept and has equal start and end, 2 and 2. The
  // third runs over two lines and takes entries 2 and 3, b and y, in the order of the text with
  // the negative weight unchanged.
  EXPECT_EQ(std::vector<int64_t>(out.sos_starts, out.sos_starts + 4),
            (std::vector<int64_t>{0, 2, 2, 4}));
  EXPECT_EQ(std::vector<int32_t>(out.sos_members, out.sos_members + 4),
            (std::vector<int32_t>{0, 1, 2, 1}));
  EXPECT_EQ(std::vector<double>(out.sos_weights, out.sos_weights + 4),
            (std::vector<double>{1, 2, 3, -4}));
  EXPECT_STREQ(nameset_getname(out.sos_names, 0), "s1");
  EXPECT_STREQ(nameset_getname(out.sos_names, 1), "s2");
  ASSERT_EQ(out.pwl_count, 2);
  const PwlRecord &p = out.pwl_records[0], &q = out.pwl_records[1];
  EXPECT_STREQ(p.name, "p1");
  EXPECT_STREQ(p.x_col_name, "w");
  EXPECT_STREQ(p.y_col_name, "z");
  EXPECT_EQ(p.slope_before, 0);
  EXPECT_EQ(p.slope_after, 2);
  ASSERT_EQ(p.point_count, 2);
  EXPECT_EQ(p.x_points[1], 1);
  EXPECT_STREQ(q.name, "p2");
  // In "y = x" the right side is the argument. The numbers before and after the points are the
  // outer slopes, and the points may be spread over several lines.
  EXPECT_STREQ(q.x_col_name, "x");
  EXPECT_EQ(q.slope_before, -1);
  EXPECT_EQ(q.slope_after, 0.5);
  ASSERT_EQ(q.point_count, 2);
  EXPECT_EQ(q.y_points[1], 3);
}

TEST_F(GrammarLpTest, ErrorsCarryTheirLines) {
  const struct {
    const char *text;
    int status;
    const char *message;
  } cases[] = {
      {"min\n x\nst\n c1: x + y >=\n 2\nend\n", -1427, "line 5 near '\n'"},
      {"min\n x\nst\n c1: x + y\nend\n", -1427, "line 5 near 'end'"},
      {"min\n x\nst\n c1: x >= 1\n", -1427, "line 5 near ''"},
      {"min\n x\ngenerals\n x\nbinaries\n x\nend\n", -1427, "line 5 near 'binaries'"},
      {"min\n x + 1e999 y\nend\n", -1427, "line 2"},
      {"min\n x\nbounds\n x <= 1e999\nend\n", -1427, "line 4 near '1e999"},
      {"min\n x\nst\n c1: x | y >= 1\nend\n", -1427, "near '|'"},
      {"min\n - [ x ^ 2 ] / 2\nend\n", -1427, "line 2 near '[ '"},
      {"min\n x\nst\n c1: [ x ^ 2 >= 1\nend\n", -1427, "line 4 near '>='"},
      {"min\n x +\n", -1427, "line 3 near ''"},
      {"x\nmin\n x\nend\n", -1427, "line 1 near 'x'"},
      {"min\n x\nlazy constraints\n c1: [ x ^ 2 ] <= 1\nend\n", -1605, "Line 4: Illegal quadratic"},
      {"min\n x\nuser cuts\n i: b = 1 -> x <= 1\nend\n", -1439, "Line 4: Illegal indicator"},
      {"\x7f\x45LF\x02\x01\x01", -1427, "line 1"},
  };
  for (const auto &c : cases) {
    // Messages pile up in errors over several reads, so without this an earlier case could satisfy
    // the search below.
    errors.clear();
    EXPECT_EQ(read(c.text), c.status) << c.text;
    EXPECT_NE(errors.find(c.message), std::string::npos) << c.text << "\n" << errors;
    EXPECT_EQ(out.col_names, nullptr) << c.text;
  }
  // The lazy constraints read before a syntax error stay with the caller.
  EXPECT_EQ(read("min\n x\nlazy constraints\n x <= 1\n x <= 2\n x x\nend\n"), -1427);
  // Both complete rows survive the failure on the third. They still belong to out and are released
  // by the next read() or by TearDown.
  EXPECT_EQ(rows_of(out.lazy_constraints), "l1: 0*1 L 1 | l2: 0*1 L 2");
}

TEST_F(GrammarLpTest, LongPiecewiseLinearNameFailsCleanly) {
  const std::string name(300, 'p');
  errors.clear();
  // A name that does not fit the record's field is refused, not cut, and no record is handed out.
  // The second half shows that 255 characters still fit.
  EXPECT_EQ(read("min\n x\npwl\n " + name + ": y = x 0 (0,0) 1\nend\n"), -1464);
  EXPECT_NE(errors.find("too long"), std::string::npos) << errors;
  EXPECT_EQ(out.pwl_records, nullptr);
  // Within the field the name is kept whole.
  const std::string fits(255, 'p');
  ASSERT_EQ(read("min\n x\npwl\n " + fits + ": y = x 0 (0,0) 1\nend\n"), 0) << errors;
  EXPECT_EQ(std::string(out.pwl_records[0].name), fits);
}

TEST_F(GrammarLpTest, EveryFailedAllocationIsReportedAndFreed) {
  const std::string text =
      "min\n obj: x + 2 y\nst\n c1: x + y >= 1\n i: b = 1 -> x <= 2\nlazy constraints\n x <= 5\n"
      "bounds\n x <= 4\nbinaries\n b\nsos\n S1:: x:1 y:2\npwl\n y = x 0 (0,0) 1\nend\n";
  // Smaller start sizes keep the runs short.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ROWREADLIM, 2), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_COLREADLIM, 2), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NZREADLIM, 2), 0);
  // The second text holds a token longer than the scanner's first buffer.
  for (const std::string &t : {text, "min\n x" + std::string(40000, 'x') + "\nend\n"}) {
    const int64_t runs = reader_sweep(zlvlpread_read, "x.lp", t);
    EXPECT_GT(runs, 5);
  }
  // Among them the scanner's buffer could not grow once.
  EXPECT_NE(
      errors.find("Fatal error in LP reader: 'out of dynamic memory in yy_get_next_buffer()'"),
      std::string::npos);
}

// Goes through the public call and a problem object instead of calling the reader directly.
// Statuses are positive here: a syntax error is 1427, where GrammarLpTest sees -1427.
class GrammarLpLoadTest : public FileTest {
 protected:
  int read_text(const std::string &text) {
    return ZLVEreadcopyprob(handle, lp, "fixture.lp",
                            reinterpret_cast<const ZLVBYTE *>(text.data()),
                            static_cast<ZLVLONG>(text.size()), nullptr);
  }
  void SetUp() override {
    FileTest::SetUp();
    // Set after the base SetUp, which provides handle. Without it the texts would not go to the
    // grammar reader.
    ASSERT_EQ(ZLVsetintparam(handle, 1152, 1), 0);
  }
};

TEST_F(GrammarLpLoadTest, LoadsThroughTheDispatch) {
  ASSERT_EQ(read_text("\\ hand-written\r\nMaximize\r\n profit: 3 x1 + 2 x2\r\n"
                      "Subject To\r\n cap: x1 + x2 <= 4\r\n  -x1 >= -3\r\n"
                      "Bounds\r\n x2 <= 3\r\nGenerals\r\n x2\r\nEnd\r\n"),
            0)
      << errors;
  EXPECT_EQ(ZLVgetnumcols(handle, lp), 2);
  EXPECT_EQ(ZLVgetnumrows(handle, lp), 2);
  EXPECT_EQ(ZLVgetobjsen(handle, lp), -1);
  char ctype[2] = {};
  ASSERT_EQ(ZLVgetctype(handle, lp, ctype, 0, 1), 0);
  EXPECT_EQ(std::string(ctype, 2), "CI");
  double ub = 0;
  ASSERT_EQ(ZLVgetub(handle, lp, &ub, 1, 1), 0);
  EXPECT_EQ(ub, 3);
  char *names[2] = {};
  char store[32];
  ZLVSIZE surplus = 0;
  ASSERT_EQ(ZLVgetrowname(handle, lp, names, store, sizeof store, &surplus, 0, 1), 0);
  // The unnamed row is the second one, yet it is called c1, so a default name does not follow the
  // row's position. In ReadsAModelIntoTheOutput c1 was already taken and the unnamed row became
  // c2.
  EXPECT_STREQ(names[0], "cap");
  EXPECT_STREQ(names[1], "c1");  // the default name clashes with no other
}

// A coefficient on a product's second factor multiplies the first's, in
// the objective and in a constraint.
TEST_F(GrammarLpLoadTest, ProductCoefficientsOfBothFactorsMultiply) {
  ASSERT_EQ(read_text("min\n [ 2 x * 3 y ] / 2\nst\n c1: [ x * 5 y ] <= 1\nend\n"), 0) << errors;
  double q = 0.0;
  ASSERT_EQ(ZLVgetqpcoef(handle, lp, 0, 1, &q), 0);
  EXPECT_EQ(q, 3.0);  // 6 x y over 2, held in the two symmetric halves
  // The arrays have room for two entries, so a product split into two halves would fit and show up
  // in the count.
  int lin = 0, ls = 0, li[2], qr[2], qc[2];
  ZLVNNZ quad = 0, qs = 0;
  double lv[2], qv[2];
  ASSERT_EQ(ZLVgetqconstr(handle, lp, &lin, &quad, nullptr, nullptr, li, lv, 2, &ls, qr, qc, qv, 2,
                          &qs, 0),
            0);
  // In a constraint the product is held as one entry with its full coefficient, 1 * 5 = 5, and
  // nothing is halved. In the objective above, 2 * 3 = 6 became 3 in each half.
  ASSERT_EQ(qs, 1);
  EXPECT_EQ(qv[0], 5.0);
}

TEST_F(GrammarLpLoadTest, FailedReadsLeaveTheProblemUntouched) {
  // Loads a problem of one column and one row first; the failing reads that follow must leave both
  // counts at 1.
  ASSERT_EQ(read_text("min\n x\nst\n c1: x >= 1\nend\n"), 0) << errors;
  const struct {
    const char *text;
    int status;
  } cases[] = {
      {"min\n x\nst\n c1: x >= 1\n", 1427},               // truncated
      {"min\n x\nst\n c1: x >= 1e400\nend\n", 1427},      // number out of range
      {"min\n x\nfoo bar\nend\n", 1427},                  // unknown keyword
      {"min\n x\nst\n c1: [ x ^ 2 <= 1\nend\n", 1427},    // unbalanced bracket
      {"min\n x\nst\n c1: x >= 2 e\nend\n", 1427},        // junk after the right-hand side
  };
  for (const auto &c : cases) {
    errors.clear();
    EXPECT_EQ(read_text(c.text), c.status) << c.text;
    EXPECT_FALSE(errors.empty()) << c.text;
    EXPECT_EQ(ZLVgetnumcols(handle, lp), 1) << c.text;
    EXPECT_EQ(ZLVgetnumrows(handle, lp), 1) << c.text;
  }
}

}  // namespace

namespace {

// Runs the generator script with --check and expects exit status 0. This needs python3 and the
// source tree on the machine that runs the test; a command that cannot be started fails it too.
TEST(GrammarLpTables, GeneratedTablesMatchTheGrammar) {
  const std::string cmd = "python3 " + std::string(ZELVO_TEST_SOURCE_DIR) +
                          "/../src/zelvo/fileio/zlvlpgram_gen.py --check";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace

namespace {

// The column-wise conversion: repeated entries summed, rows ascending in
// each column, spare room for columns and entries at the end.
TEST_F(GrammarLpTest, RowsToColumnsWithRoom) {
  int s = 0;
  // Starts with room for one row and one entry, so the loops below have to grow the set before
  // they write.
  ReaderRowSet *rows = readmat_create_rowset(env, 1, 1, 'c', READMAT_KIND_ROWS, &s);
  ASSERT_EQ(s, 0);
  const std::vector<std::vector<std::pair<int32_t, double>>> input = {
      {{2, 1.0}, {0, 2.0}, {2, 3.0}}, {}, {{0, -1.0}, {1, 5.0}}};
  for (const auto &row : input) {
    while (rows->row_count >= rows->row_capacity) readmat_grow_rows(env, rows, &s);
    for (const auto &[j, v] : row) {
      while (rows->nz_count >= rows->nz_capacity)
        readmat_grow_entries(env, rows, nullptr, nullptr, &s);
      rows->col_indices[rows->nz_count] = j;
      rows->values[rows->nz_count++] = v;
    }
    // Closes the row: the entry count so far is the end of this row and the start of the next. An
    // empty row repeats the previous value, giving starts 0, 3, 3, 5 here.
    rows->row_starts[++rows->row_count] = rows->nz_count;
  }
  ASSERT_EQ(s, 0);
  int64_t *starts = nullptr;
  int32_t *lengths = nullptr, *indices = nullptr;
  double *values = nullptr;
  // Converts 3 columns into arrays with room for 5 columns and 10 entries. Column 2 occurs twice
  // in row 0, so 1 + 3 becomes a single 4 and the five entries shrink to four. The two spare
  // columns have length 0 and start at 4, the end of the data.
  ASSERT_EQ(zlvlpread_rows_to_columns(env, rows, 3, 5, 10, &starts, &lengths, &indices, &values),
            0);
  EXPECT_EQ(std::vector<int64_t>(starts, starts + 6), (std::vector<int64_t>{0, 2, 3, 4, 4, 4}));
  EXPECT_EQ(std::vector<int32_t>(lengths, lengths + 5), (std::vector<int32_t>{2, 1, 1, 0, 0}));
  EXPECT_EQ(std::vector<int32_t>(indices, indices + 4), (std::vector<int32_t>{0, 2, 2, 0}));
  EXPECT_EQ(std::vector<double>(values, values + 4), (std::vector<double>{2, -1, 5, 4}));
  for (void *p : {static_cast<void *>(starts), static_cast<void *>(lengths),
                  static_cast<void *>(indices), static_cast<void *>(values)})
    zlvsys_free(env->allocator, &p);
  readmat_free_rowset(env, &rows);
}

}  // namespace
