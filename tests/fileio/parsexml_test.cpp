// XML front end: encodings settled from the first bytes and the
// declaration, the element-name prefix, handler failures, attribute
// conversions and environment references.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fileiofixture.h"
#include "zelvo/fileio/parsexml.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Runs byte strings through the XML parser and compares the handler calls with an expected list.
// parse opens the bytes as a stream, installs on_start and on_end and passes the Seen record as
// their user pointer; both append to its events, and its answer is what on_start returns, which
// lets a test stop the parse. The last test needs no stream: it calls the tag, attribute and
// conversion helpers directly.
struct Seen {
  std::vector<std::string> events;
  int answer = 0;
};

int on_start(XmlParseContext *, void *user, const char *name, const char **attrs) {
  auto *s = static_cast<Seen *>(user);
  std::string e = "<" + std::string(name);
  // attrs is a null-terminated list of alternating names and values, hence the step of two.
  for (int k = 0; attrs[k] != nullptr; k += 2) e += " " + std::string(attrs[k]) + "=" + attrs[k + 1];
  // Recorded before the answer is returned, so the element that is refused still shows up in
  // events.
  s->events.push_back(e);
  return s->answer;
}

int on_end(XmlParseContext *, void *user, const char *name) {
  // The name is kept as delivered: the end handler gets "zelvo:abc" with its prefix, whereas the
  // start handler gets "abc".
  static_cast<Seen *>(user)->events.push_back("/" + std::string(name));
  return 0;
}

class ParseXmlTest : public FileTest {
 protected:
  int parse(const std::string &bytes, Seen *seen) {
    ZLVFILE *in = nullptr;
    // Opened as binary with "no_encoding", unlike the UTF-8 text streams of the MPS tests, because
    // choosing the encoding is what the parser is tested for. The size is passed explicitly since
    // UTF-16 text contains zero bytes.
    EXPECT_EQ(zlvio_open_stream(env->allocator, env, nullptr, bytes.data(), nullptr, nullptr,
                                nullptr, "rb", nullptr, bytes.size(), nullptr, "no_encoding",
                                ZLVIO_COMPRESS_DETECT, &in),
              0);
    XmlHandlerSet h{};
    h.user = seen;
    h.start = on_start;
    h.end = on_end;
    const int s = parsexml_parse(env->allocator, env, in, &h);
    // Must hold after failed parses too. It is an EXPECT, so the stream is closed even when it
    // does not hold.
    EXPECT_EQ(h.error, nullptr);
    zlvio_close_stream(env->allocator, 0, &in);
    return s;
  }
  static std::string utf16le(const std::string &ascii_or_latin1) {
    std::string out;
    // Latin-1 codes equal the first 256 Unicode code points, so a zero high byte is enough: E9
    // becomes E9 00. No byte order mark is added; cases that want one prepend FF FE.
    for (unsigned char c : ascii_or_latin1) {
      out += static_cast<char>(c);
      out += '\0';
    }
    return out;
  }
};

TEST_F(ParseXmlTest, EncodingsAndPrefix) {
  struct Case {
    std::string bytes;
    std::vector<std::string> events;
  };
  const std::string decl16 = "<?xml version=\"1.0\" encoding=\"UTF-16LE\"?>";
  const Case cases[] = {
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?><a x=\"\xC3\xA9\"/>", {"<a x=\xC3\xA9", "/a"}},
      {"<zelvo:abc v=\"1\"></zelvo:abc>", {"<abc v=1", "/zelvo:abc"}},
      // Without a declaration the first element settles the encoding; the
      // bytes peeked before it are still handed on.
      {"<a/>  ", {"<a", "/a"}},
      // UTF-16: every character re-encoded, a non-ASCII one included.
      {"\xFF\xFE" + utf16le(decl16 + "<b n=\"\xE9t\xE9\"/>"), {"<b n=\xC3\xA9t\xC3\xA9", "/b"}},
      {utf16le("<?xml version=\"1.0\"?><c/>"), {"<c", "/c"}},
      // A non-ASCII character read before the encoding is settled.
      {"\xFF\xFE" + utf16le("<!--\xE9--><d/>"), {"<d", "/d"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 12));
    Seen seen;
    errors.clear();
    EXPECT_EQ(parse(c.bytes, &seen), 0) << errors;
    EXPECT_EQ(seen.events, c.events);
  }
}

TEST_F(ParseXmlTest, Failures) {
  Seen seen;
  // Input that ends with an element still open gives a positive 1426, while a mismatched end tag
  // below gives the negative -1425.
  EXPECT_EQ(parse("<a>", &seen), 1426);
  errors.clear();
  EXPECT_EQ(parse("<a>\n<b></a>", &seen), -1425);
  EXPECT_NE(errors.find("XML parsing error at line 2: parse error"), std::string::npos) << errors;
  // A handler's answer ends the parse; the parse-error message is printed too.
  Seen refuse;
  refuse.answer = -1425;
  errors.clear();
  EXPECT_EQ(parse("<a><b/></a>", &refuse), -1425);
  // Only the start of "a" was delivered; neither "b" nor any end tag follows the refusal.
  EXPECT_EQ(refuse.events.size(), 1u);
  EXPECT_NE(errors.find("XML parsing error"), std::string::npos);
  // An encoding no converter knows.
  Seen bad;
  EXPECT_EQ(parse("<?xml version=\"1.0\" encoding=\"no-such-code\"?><a/>", &bad), 1235);
}

TEST(ParseXmlHelpers, TagsAttributesAndConversions) {
  // The entry with the null name ends the table and carries the id returned for unknown tags, here
  // -7.
  const XmlTagEntry table[] = {{"abc", 1}, {"def", 2}, {nullptr, -7}};
  EXPECT_EQ(parsexml_tag_id("zelvo:def", table), 2);
  EXPECT_EQ(parsexml_tag_id("abc", table), 1);
  EXPECT_EQ(parsexml_tag_id("xyz", table), -7);
  const char *attrs[] = {"a", "1", "b", "2", nullptr};
  EXPECT_STREQ(parsexml_attr("b", "d", attrs), "2");
  EXPECT_STREQ(parsexml_attr("c", "d", attrs), "d");

  Allocator *a = zlvallocator_default;
  struct LongCase {
    const char *text;
    // Text that is no number is not a failed call: the return value is 0 and this flag is 0. Base
    // 0 goes by the prefix, so "010" is octal 8, but in base 10 it is 10.
    int base, ok;
    int64_t value;
  };
  const LongCase longs[] = {{"12abc", 10, 0, 0}, {"", 0, 0, 0},     {"0x1F", 0, 1, 31},
                            {"010", 0, 1, 8},    {"-42", 10, 1, -42}, {"010", 10, 1, 10}};
  for (const LongCase &c : longs) {
    // Starts at -1, so both outcomes have to be written by the call.
    int ok = -1;
    int64_t v = -1;
    ASSERT_EQ(parsexml_attr_long(a, c.text, c.base, 0, &ok, &v), 0);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  int ok = 0;
  int64_t v = 0;
  // A null text, unlike an empty one, is an error of the call itself.
  EXPECT_EQ(parsexml_attr_long(a, nullptr, 10, 0, &ok, &v), 1001);
  double d = 0;
  ASSERT_EQ(parsexml_attr_double(a, "0.10000000000000001", 0, &ok, &d), 0);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(d, 0.1);
  ASSERT_EQ(parsexml_attr_double(a, "1.5x", 0, &ok, &d), 0);
  EXPECT_EQ(ok, 0);

  setenv("ZLV_TEST_HOME", "/home/u", 1);
  unsetenv("ZLV_TEST_UNSET");
  struct Expand {
    const char *in, *out;
  };
  // A doubled dollar yields one dollar and blocks the expansion, an unset variable expands to
  // nothing, and a reference without its closing parenthesis stays as written.
  const Expand expands[] = {{"$(ZLV_TEST_HOME)/x", "/home/u/x"},
                            {"$$(ZLV_TEST_HOME)", "$(ZLV_TEST_HOME)"},
                            {"$(ZLV_TEST_UNSET)a", "a"},
                            {"$(ZLV_TEST_HOME", "$(ZLV_TEST_HOME"},
                            {"a$b", "a$b"},
                            {"end$", "end$"}};
  for (const Expand &e : expands) {
    char *s = parsexml_attr_string(a, e.in, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, e.out);
    // The result belongs to the caller and is released through the allocator it was requested
    // with.
    zlvsys_free(a, &s);
  }
  // With the variable not set the reference leaves an empty text, which converts to no number;
  // once it is "0x10", base 0 reads it as 16.
  ASSERT_EQ(parsexml_attr_long(a, "$(ZLV_TEST_NUM)", 0, 1, &ok, &v), 0);
  EXPECT_EQ(ok, 0);
  setenv("ZLV_TEST_NUM", "0x10", 1);
  ASSERT_EQ(parsexml_attr_long(a, "$(ZLV_TEST_NUM)", 0, 1, &ok, &v), 0);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(v, 16);
}

}  // namespace
