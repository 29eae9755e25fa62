// The two LP readers on texts of the language they share (the grammar
// reader keeps a fixed section order, needs the end keyword and reads the
// integers section as generals): every field of the reader output they
// both fill must agree.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fileiofixture.h"
#include "zelvo/fileio/lpread.h"
#include "zelvo/fileio/readmat.h"
#include "zelvo/fileio/rwutil.h"
#include "zelvo/fileio/zlvlpread.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvio.h"

namespace {

// What a reader delivered, in comparable form.
struct Image {
  // Stays the reader's return code. On a nonzero status the other members keep their defaults, so
  // two failed reads would agree on everything else; the test therefore also checks both statuses
  // against 0.
  int status = 0;
  int cols = 0, rows = 0, sense = 0;
  double offset = 0;
  std::vector<double> obj, rhs, lb, ub, val;
  std::string senses, types, sos_types;
  std::vector<std::string> col_names, row_names, sos_names;
  // Column starts exactly as delivered, so readers that lay out the same entries at different
  // positions would differ here even with equal ind and val.
  std::vector<long long> starts, sos_starts;
  std::vector<int> ind, sos_members;
  // q is a flat list of triples: column, row index, value. A column without quadratic entries adds
  // nothing to it.
  std::vector<double> sos_weights, q;
  bool operator==(const Image &) const = default;
};

// A null set gives an empty list, so a reader that delivers no set compares equal to one that
// delivers an empty set.
std::vector<std::string> names_of(const NameSet *set) {
  std::vector<std::string> v;
  for (int i = 0; set != nullptr && i < nameset_count(set); ++i) v.emplace_back(nameset_getname(set, i));
  return v;
}

class LpCompareTest : public FileTest {
 protected:
  // Runs one reader over a text held in memory and copies what it delivers into an Image, which
  // owns its data and outlives the reader output. Both readers share the ReaderFunction signature,
  // so the same steps serve either.
  Image read(const std::string &text, ReaderFunction reader) {
    ZLVFILE *s = nullptr;
    static const char empty = 0;
    EXPECT_EQ(zlvio_open_stream(env->allocator, env, nullptr, text.empty() ? &empty : text.data(),
                                nullptr, nullptr, nullptr, "rb", nullptr, text.size(), nullptr,
                                "ISO-8859-1", ZLVIO_COMPRESS_DETECT, &s),
              0);
    ReaderOutput o;
    // Must come before the reader runs: the output is released at the end whatever the status, so
    // its pointers have to be defined even when the reader fails early.
    rwutil_init_output(env, &o);
    Image m;
    m.status = reader(env, "cmp.lp", s, &o);
    zlvio_close_stream(env->allocator, 0, &s);
    // The output arrays are looked at after a successful read alone.
    if (m.status == 0) {
      m.cols = o.col_count;
      m.rows = o.row_count;
      m.sense = o.obj_sense;
      m.offset = o.obj_offset;
      m.obj.assign(o.obj_coefs, o.obj_coefs + o.col_count);
      m.lb.assign(o.lower_bounds, o.lower_bounds + o.col_count);
      m.ub.assign(o.upper_bounds, o.upper_bounds + o.col_count);
      m.rhs.assign(o.rhs, o.rhs + o.row_count);
      m.senses.assign(o.senses, static_cast<size_t>(o.row_count));
      if (o.col_types != nullptr) m.types.assign(o.col_types, static_cast<size_t>(o.col_count));
      // A type string of nothing but 'C' is cleared, so "no type array" and "all continuous"
      // compare equal: "CCC" becomes "", while "CBC" is kept whole.
      if (m.types.find_first_not_of('C') == std::string::npos) m.types.clear();
      for (int j = 0; j < o.col_count; ++j) {
        m.col_names.emplace_back(o.col_names[j]);
        m.starts.push_back(o.col_starts[j]);
        // The end of a column comes from its own length and not from the next start, so gaps
        // between columns would not be copied as entries.
        for (int64_t k = o.col_starts[j]; k < o.col_starts[j] + o.col_lengths[j]; ++k) {
          m.ind.push_back(o.row_indices[k]);
          m.val.push_back(o.values[k]);
        }
      }
      for (int i = 0; i < o.row_count; ++i) m.row_names.emplace_back(o.row_names[i]);
      if (o.sos_count > 0) {
        m.sos_types.assign(o.sos_types, static_cast<size_t>(o.sos_count));
        // One start per set is copied; the total in sos_nz, not a closing start, bounds the member
        // and weight arrays below.
        m.sos_starts.assign(o.sos_starts, o.sos_starts + o.sos_count);
        m.sos_members.assign(o.sos_members, o.sos_members + o.sos_nz);
        m.sos_weights.assign(o.sos_weights, o.sos_weights + o.sos_nz);
        m.sos_names = names_of(o.sos_names);
      }
      if (o.q_starts != nullptr)
        for (int j = 0; j < o.col_count; ++j)
          for (int64_t k = o.q_starts[j]; k < o.q_starts[j] + o.q_lengths[j]; ++k) {
            m.q.push_back(j);
            m.q.push_back(o.q_indices[k]);
            m.q.push_back(o.q_values[k]);
          }
    }
    // Releases the reader's arrays once all copies are made; nothing in the Image points into
    // them.
    readmat_free_output(env, &o);
    return m;
  }
};

const char *const kTexts[] = {
    "Maximize\n obj: 3 x1 + 2 x2 - x3 + 5\nSubject To\n c1: x1 + x2 + x3 <= 10\n"
    " c2: -x1 + x3 >= -5\n c3: x1 + 2 x2 = 4\nBounds\n x2 free\n x3 <= 4\nEnd\n",
    "\\ comment\r\nmin\r\n obj: x + y \\ part\r\n + 2 z\r\nst\r\n x + y >= 1\r\n"
    " r2: x - z <= 3\r\n\r\n y + z = 2\r\nend\r\n",
    "min\n x\nst\n r1:\n x +\n y\n >= 2\n r2: x + y >= - 2\nend\n",
    "min\n 2 x + 3 y\nst\n c1: x + x + y >= 2\n c2: x - x >= 0\nend\n",
    "min\n x + y + z\nbounds\n x >= -inf\n -inf <= y <= 5\n z free\n -3 <= x <= -1\nend\n",
    "min\n x + y + z + w\ngenerals\n w x\nend\n",
    "min\n x + y + z\nbounds\n 0 <= x <= 1\n y <= 8\nbinaries\n x\nsemi-continuous\n y\nend\n",
    "min\n x + y + z\nsos\n s1: S1:: x:1 y:2 z:3\n t: S2:: x:2 y:4\nend\n",
    "Minimize\nEnd\n",
    "max\n x + 2\nst\n c1: x <= 4\nend\n",
};

// Reads each text with both readers and compares member by member instead of with operator==, so
// that a failure names the member that differs. Both reads must also succeed, or the comparison
// would be between two empty images.
TEST_F(LpCompareTest, BothReadersDeliverTheSameOutput) {
  for (const char *t : kTexts) {
    SCOPED_TRACE(t);
    // Cleared once per text and not between the two reads, so a failure of the second reader also
    // prints what the first one reported.
    errors.clear();
    const Image a = read(t, lpread_read);
    const Image b = read(t, zlvlpread_read);
    EXPECT_EQ(a.status, 0) << errors;
    EXPECT_EQ(b.status, 0) << errors;
    EXPECT_EQ(a.cols, b.cols);
    EXPECT_EQ(a.rows, b.rows);
    EXPECT_EQ(a.sense, b.sense);
    EXPECT_EQ(a.offset, b.offset);
    EXPECT_EQ(a.obj, b.obj);
    EXPECT_EQ(a.rhs, b.rhs);
    EXPECT_EQ(a.senses, b.senses);
    EXPECT_EQ(a.col_names, b.col_names);
    EXPECT_EQ(a.row_names, b.row_names);
    EXPECT_EQ(a.starts, b.starts);
    EXPECT_EQ(a.ind, b.ind);
    EXPECT_EQ(a.val, b.val);
    EXPECT_EQ(a.lb, b.lb);
    EXPECT_EQ(a.ub, b.ub);
    EXPECT_EQ(a.types, b.types);
    EXPECT_EQ(a.sos_types, b.sos_types);
    EXPECT_EQ(a.sos_starts, b.sos_starts);
    EXPECT_EQ(a.sos_members, b.sos_members);
    EXPECT_EQ(a.sos_weights, b.sos_weights);
    EXPECT_EQ(a.sos_names, b.sos_names);
    EXPECT_EQ(a.q, b.q);
  }
}

}  // namespace
