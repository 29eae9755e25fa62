// XML front end: drives expat over a stream, settles the document's
// character encoding, and helps readers with tag tables, attributes and
// their conversions (with $(NAME) references to environment variables).
#pragma once

#include <cstdint>

#include "zelvo.h"

struct Allocator;
struct XmlParseContext;

struct XmlHandlerSet {
  void *user;
  int (*start)(XmlParseContext *ctx, void *user, const char *name, const char **attrs);
  int (*end)(XmlParseContext *ctx, void *user, const char *name);
  int (*text)(XmlParseContext *ctx, void *user, const char *text, int length);
  int (*error)(int64_t line, int code, const char *text, void *error_data);
  void *error_data;
};

struct XmlTagEntry {
  const char *name;
  int id;
};

// Reads the whole document of a stream opened with "no_encoding". 0, 1003,
// 1001, 1426 (fewer than four bytes), the stream's status, the error
// callback's answer for 1425 (default: -1425 printed; without env 1425),
// an encoding switch's status or the first nonzero handler answer.
int parsexml_parse(Allocator *a, ZLVENV *env, ZLVFILE *stream, XmlHandlerSet *handlers);
int64_t parsexml_line(XmlParseContext *ctx);
// Id of name (a leading "zelvo:" removed) in the table, else the id of the
// terminating entry.
int parsexml_tag_id(const char *name, const XmlTagEntry *table);
const char *parsexml_attr(const char *name, const char *def, const char **attrs);
// Conversions of attribute values, references expanded when expand is
// set; *ok 1 when the whole non-empty text converted. 0 or 1001.
int parsexml_attr_long(Allocator *a, const char *text, int base, int expand, int *ok,
                       int64_t *value);
int parsexml_attr_double(Allocator *a, const char *text, int expand, int *ok, double *value);
// A copy with references expanded (free with the allocator); null on
// failure or for a null text.
char *parsexml_attr_string(Allocator *a, const char *text, int mode);
int parsexml_report_error(int64_t line, int code, const char *text, void *env);
int parsexml_pass_error(int64_t line, int code, const char *text, void *data);
