// The two LP readers on the same texts: for the styles both languages
// accept, the grammar reader delivers the same reader output as the
// default reader, field by field.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "fileiofixture.h"
#include "zelvo/fileio/lpread.h"
#include "zelvo/fileio/readmat.h"
#include "zelvo/fileio/rwutil.h"
#include "zelvo/fileio/zlvlpread.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvio.h"

namespace {

// What both readers must agree on, in a form independent of capacities
// and of the layout of the name stores.
struct Image {
  int status = 0;
  int obj_sense = 0;
  double offset = 0;
  std::vector<std::string> cols, rows;
  std::vector<double> obj, lb, ub, rhs;
  std::string senses, types;
  std::vector<std::tuple<int, int, double>> entries;  // (column, row, value)
  std::string sos, indicators, lazy, cuts, pwl;
  bool operator==(const Image &) const = default;
};

std::string rows_text(const ReaderRowSet *s) {
  std::string r;
  for (int32_t i = 0; s != nullptr && i < s->row_count; ++i) {
    r += nameset_getname(s->names, i);
    r += ':';
    for (int64_t k = s->row_starts[i]; k < s->row_starts[i + 1]; ++k)
      r += ' ' + std::to_string(s->col_indices[k]) + '*' + std::to_string(s->values[k]);
    if (s->senses != nullptr)
      r += std::string(" ") + s->senses[i] + ' ' + std::to_string(s->rhs[i]);
    if (s->ind_columns != nullptr)
      r += " if " + std::to_string(s->ind_columns[i]) + '/' + std::to_string(s->ind_codes[i]);
    r += '\n';
  }
  return r;
}

Image image_of(int status, const ReaderOutput &o) {
  Image m;
  m.status = status;
  if (status != 0) return m;
  m.obj_sense = o.obj_sense;
  m.offset = o.obj_offset;
  for (int32_t j = 0; j < o.col_count; ++j) {
    m.cols.push_back(o.col_names != nullptr ? o.col_names[j] : "");
    m.obj.push_back(o.obj_coefs[j]);
    m.lb.push_back(o.lower_bounds[j]);
    m.ub.push_back(o.upper_bounds[j]);
    m.types += o.col_types != nullptr ? o.col_types[j] : 'C';
    for (int64_t k = o.col_starts[j]; k < o.col_starts[j] + o.col_lengths[j]; ++k)
      m.entries.emplace_back(j, o.row_indices[k], o.values[k]);
  }
  std::sort(m.entries.begin(), m.entries.end());
  for (int32_t i = 0; i < o.row_count; ++i) {
    m.rows.push_back(o.row_names != nullptr ? o.row_names[i] : "");
    m.rhs.push_back(o.rhs[i]);
    m.senses += o.senses[i];
  }
  for (int32_t s = 0; s < o.sos_count; ++s) {
    m.sos += std::string(nameset_getname(o.sos_names, s)) + ' ' + o.sos_types[s] + ':';
    for (int64_t k = o.sos_starts[s]; k < o.sos_starts[s + 1]; ++k)
      m.sos += ' ' + std::to_string(o.sos_members[k]) + '*' + std::to_string(o.sos_weights[k]);
    m.sos += '\n';
  }
  m.indicators = rows_text(o.indicators);
  m.lazy = rows_text(o.lazy_constraints);
  m.cuts = rows_text(o.user_cuts);
  for (int32_t p = 0; p < o.pwl_count; ++p) {
    const PwlRecord &r = o.pwl_records[p];
    m.pwl += std::string(r.name) + ' ' + r.y_col_name + '=' + r.x_col_name + ' ' +
             std::to_string(r.slope_before) + ' ' + std::to_string(r.slope_after);
    for (int32_t k = 0; k < r.point_count; ++k)
      m.pwl += " (" + std::to_string(r.x_points[k]) + ',' + std::to_string(r.y_points[k]) + ')';
    m.pwl += '\n';
  }
  return m;
}

class LpReadersAgree : public FileTest {
 protected:
  Image read(ReaderFunction reader, const std::string &text) {
    ZLVFILE *s = nullptr;
    EXPECT_EQ(zlvio_open_stream(env->allocator, env, nullptr, text.data(), nullptr, nullptr,
                                nullptr, "rb", nullptr, text.size(), nullptr, "ISO-8859-1",
                                ZLVIO_COMPRESS_NONE, &s),
              0);
    ReaderOutput o;
    rwutil_init_output(env, &o);
    const int r = reader(env, "fixture.lp", s, &o);
    Image m = image_of(r, o);
    readmat_free_output(env, &o);
    zlvio_close_stream(env->allocator, 0, &s);
    return m;
  }
};

TEST_F(LpReadersAgree, HandWrittenStyles) {
  const char *const texts[] = {
      // one term per line, comments everywhere
      "\\ header comment\nMinimize\n obj:\n  3 x1\n  + 2 x2 \\ second\n  - x3\n"
      "Subject To\n c1:\n  x1\n  + x2\n  >= 2\n c2: x1 - x3 <= 4 \\ row\nBounds\n x1 <= 10\nEnd\n",
      // free spacing, the three spellings of each sense, negative forms
      "maximize\nobj:2x+3y-z\nst\nr1: x+y<=4\nr2: x+y=<5\nr3: x+y<6\nr4: -x>=-5\nr5: y=>1\n"
      "r6: y>0\nr7: x+z=3\nbounds\nx>=-inf\n-5<=y<=5\nz free\nend\n",
      // CRLF line ends, unnamed rows, an objective constant
      "Minimize\r\n x + y + 7\r\nSubject To\r\n x + y >= 1\r\n x - y <= 3\r\nEnd\r\n",
      // repeated columns add up; a variable first met in a constraint
      "min\n a + a + b\nst\n c1: a + b + a - c >= 1\n c2: c + c <= 8\nend\n",
      // types, with bounds (the grammar reader leaves the bounds of a
      // binary column as they are)
      "min\n x + y + z + w\nst\n c: x + y + z + w >= 1\nbounds\n x <= 1\n 0 <= y <= 1\n z <= 9\n"
      "binaries\n x y\ngenerals\n z\nsemi-continuous\n w\nend\n",
      // lazy constraints and user cuts
      "max\n x + y + b\nsubject to\n c1: x + y + b <= 10\n"
      "lazy constraints\n l1: x <= 7\n l9: x + y <= 9\nuser cuts\n u1: x - y >= -4\nbounds\n b <= "
      "1\n"
      "binaries\n b\nend\n",
      // special ordered sets and piecewise-linear constraints
      "min\n x + y + z\nst\n c: x + y + z >= 1\nsos\n s1: S1:: x:1 y:2\n s2: S2:: y:1 z:2 x:3\n"
      "pwl\n p1: z = x 0 (0,0) (1,2) (2,3) 1\nend\n",
      // no constraints at all
      "maximize\n obj: x + 2 y\nbounds\n x <= 3\n y <= 4\nend\n",
      // indicators of the three kinds, complemented or not
      "max\n x + y + b\nsubject to\n i1: b = 1 -> x + y <= 3\n i2: b = 0 -> x >= 1\n"
      " i3: b = 1 <-> y = 2\nbounds\n b <= 1\nbinaries\n b\nend\n",
      // errors both readers refuse
      "min\n x\nst\n c1: x >= 1e400\nend\n",
  };
  for (const char *t : texts) {
    const Image hand = read(&lpread_read, t);
    const Image grammar = read(&zlvlpread_read, t);
    EXPECT_EQ(hand.status == 0, grammar.status == 0) << t << errors;
    if (hand.status != 0 || grammar.status != 0) continue;
    EXPECT_EQ(grammar.cols, hand.cols) << t;
    EXPECT_EQ(grammar.rows, hand.rows) << t;
    EXPECT_EQ(grammar.obj_sense, hand.obj_sense) << t;
    EXPECT_EQ(grammar.offset, hand.offset) << t;
    EXPECT_EQ(grammar.obj, hand.obj) << t;
    EXPECT_EQ(grammar.lb, hand.lb) << t;
    EXPECT_EQ(grammar.ub, hand.ub) << t;
    EXPECT_EQ(grammar.types, hand.types) << t;
    EXPECT_EQ(grammar.senses, hand.senses) << t;
    EXPECT_EQ(grammar.rhs, hand.rhs) << t;
    EXPECT_EQ(grammar.entries, hand.entries) << t;
    EXPECT_EQ(grammar.sos, hand.sos) << t;
    EXPECT_EQ(grammar.indicators, hand.indicators) << t;
    EXPECT_EQ(grammar.lazy, hand.lazy) << t;
    EXPECT_EQ(grammar.cuts, hand.cuts) << t;
    EXPECT_EQ(grammar.pwl, hand.pwl) << t;
  }
}

}  // namespace
