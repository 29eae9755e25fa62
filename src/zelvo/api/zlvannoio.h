// The annotation file: an XML document that lists every annotation of a
// problem with its default and the values that differ from it, written and
// read through the library's streams (so compressed files work too).
#pragma once
#include <cstdint>

#include "zelvo.h"

#include "zelvo/runtime/zlvio.h"

// Attribute value kinds of zlvwritexml_element.
enum XmlAttrType { XMLATTR_TEXT = 0, XMLATTR_INT = 1, XMLATTR_LONG = 2, XMLATTR_DOUBLE = 3 };

// Writes "<tag" and n attributes given as triples (int type, const char
// *name, value: const char *, int, long long or double), then "/>\n" when
// empty is 1 or ">\n" when 0. Text is escaped; a null text is empty.
// 0, 1426 on a short write, or the double formatter's status.
int zlvwritexml_element(ZLVENV *env, ZLVFILE *stream, int empty, const char *tag, int n, ...);
int zlvwritexml_end_element(ZLVENV *env, ZLVFILE *stream, const char *tag);

// Writes every annotation of the problem to path. 0 or the first failure;
// a failed file is removed.
int annotate_write(ZLVENV *env, ZLVLP *lp, const char *path);
// The automatic Benders partition as an annotation file.
int annotate_write_benders(ZLVENV *env, ZLVLP *lp, const char *path);

// Replace the problem's annotations by those of a file or of a memory
// block. The old annotations stay when the read fails. A negative status
// has been printed already.
int zlvannoio_readcopyannotations(ZLVENV *env, ZLVLP *lp, const char *path);
int zlvannoio_readcopyannotations_ext(ZLVENV *env, ZLVLP *lp, const char *ignored,
                                      const void *buffer, int64_t length);
