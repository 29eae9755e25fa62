/*
 * Gives the XML readers expat's routines through a table of function pointers that is filled once
 * per process, at the first call that needs it. The feature list, parser creation and zlvxml_bound
 * trigger the filling; the other wrappers only read the resulting flag and answer with a fallback
 * while it is false. The table is either complete or unused, since one missing routine rejects the
 * whole library. With ZELVO_BIND_DIRECT the same table is filled from linked symbols instead of an
 * opened library.
 */
#include "zelvo/fileio/zlvxmlbind.h"

#ifndef ZELVO_BIND_DIRECT
#include "zelvo/runtime/zlvlibbind.h"

// The library's path as the build found it, when it found one.
#ifndef ZELVO_EXPAT_LIBRARY
#define ZELVO_EXPAT_LIBRARY nullptr
#endif
#endif

#include <pthread.h>

// This one list produces both the table slots and the code that fills them, so the two cannot
// drift apart. A routine added here still needs its own wrapper below.
#define ZLVXML_ROUTINES(X)                                                                                  \
  X(XML_GetFeatureList) X(XML_ParserCreate_MM) X(XML_ParserFree) X(XML_SetUserData) X(XML_SetElementHandler) \
  X(XML_SetStartElementHandler) X(XML_SetEndElementHandler) X(XML_SetCharacterDataHandler)                  \
  X(XML_SetUnknownEncodingHandler) X(XML_SetXmlDeclHandler) X(XML_Parse) X(XML_GetBuffer)                  \
  X(XML_ParseBuffer) X(XML_StopParser) X(XML_GetCurrentLineNumber) X(XML_GetErrorCode) X(XML_ErrorString)

namespace {

struct XmlTable {
// The slot type is taken from expat's own declaration, so a wrapper that passes wrong arguments
// fails to compile.
#define ZLVXML_SLOT(f) decltype(&f) f##_;
  ZLVXML_ROUTINES(ZLVXML_SLOT)
#undef ZLVXML_SLOT
};

XmlTable g_xml{};
bool g_bound = false;
pthread_once_t g_once = PTHREAD_ONCE_INIT;

#ifdef ZELVO_BIND_DIRECT
// The archive's copy: a static program links the library itself, and a
// fully static one could not open it at run time.
void bind_xml() {
  XmlTable t{};
#define ZLVXML_DIRECT(f) t.f##_ = &f;
  ZLVXML_ROUTINES(ZLVXML_DIRECT)
#undef ZLVXML_DIRECT
  g_xml = t;
  g_bound = true;
}
#else
// Opens the expat library the build found (or the system's by its run-time
// name) and takes every routine; with one missing none is used.
void bind_xml() {
  void *h = zlvlib_open_first({ZELVO_EXPAT_LIBRARY, "libexpat.so.1"});
  if (h == nullptr) return;
  XmlTable t{};
  bool all = true;
// Once a name is missing, the && skips the remaining lookups.
#define ZLVXML_BIND(f) all = all && zlvlib_bind(h, #f, &t.f##_);
  ZLVXML_ROUTINES(ZLVXML_BIND)
#undef ZLVXML_BIND
  if (!all) {
    dlclose(h);
    return;
  }
  // The table is published only when complete, and the flag is set after it, so a failed attempt
  // leaves g_xml empty.
  g_xml = t;
  g_bound = true;
}
#endif

bool bound() {
  // Concurrent first callers wait until bind_xml has finished. A failed attempt is not repeated:
  // later calls get the same false answer for the life of the process.
  pthread_once(&g_once, bind_xml);
  return g_bound;
}

}  // namespace

int zlvxml_bound() { return bound() ? 1 : 0; }

const XML_Feature *zlvxml_GetFeatureList() { return bound() ? g_xml.XML_GetFeatureList_() : nullptr; }
XML_Parser zlvxml_ParserCreate_MM(const XML_Char *encoding, const XML_Memory_Handling_Suite *memsuite,
                                  const XML_Char *namespace_separator) {
  return bound() ? g_xml.XML_ParserCreate_MM_(encoding, memsuite, namespace_separator) : nullptr;
}

// The other routines work on a parser, which exists only once expat is
// bound.
void zlvxml_ParserFree(XML_Parser parser) {
  // Here and below the flag is read without pthread_once, which is enough because a parser can
  // only come from zlvxml_ParserCreate_MM, and that has already gone through bound().
  if (g_bound) g_xml.XML_ParserFree_(parser);
}
void zlvxml_SetUserData(XML_Parser parser, void *data) {
  if (g_bound) g_xml.XML_SetUserData_(parser, data);
}
void zlvxml_SetElementHandler(XML_Parser parser, XML_StartElementHandler start, XML_EndElementHandler end) {
  if (g_bound) g_xml.XML_SetElementHandler_(parser, start, end);
}
void zlvxml_SetStartElementHandler(XML_Parser parser, XML_StartElementHandler start) {
  if (g_bound) g_xml.XML_SetStartElementHandler_(parser, start);
}
void zlvxml_SetEndElementHandler(XML_Parser parser, XML_EndElementHandler end) {
  if (g_bound) g_xml.XML_SetEndElementHandler_(parser, end);
}
void zlvxml_SetCharacterDataHandler(XML_Parser parser, XML_CharacterDataHandler handler) {
  if (g_bound) g_xml.XML_SetCharacterDataHandler_(parser, handler);
}
void zlvxml_SetUnknownEncodingHandler(XML_Parser parser, XML_UnknownEncodingHandler handler, void *data) {
  if (g_bound) g_xml.XML_SetUnknownEncodingHandler_(parser, handler, data);
}
void zlvxml_SetXmlDeclHandler(XML_Parser parser, XML_XmlDeclHandler handler) {
  if (g_bound) g_xml.XML_SetXmlDeclHandler_(parser, handler);
}
enum XML_Status zlvxml_Parse(XML_Parser parser, const char *s, int len, int is_final) {
  return g_bound ? g_xml.XML_Parse_(parser, s, len, is_final) : XML_STATUS_ERROR;
}
void *zlvxml_GetBuffer(XML_Parser parser, int len) { return g_bound ? g_xml.XML_GetBuffer_(parser, len) : nullptr; }
enum XML_Status zlvxml_ParseBuffer(XML_Parser parser, int len, int is_final) {
  return g_bound ? g_xml.XML_ParseBuffer_(parser, len, is_final) : XML_STATUS_ERROR;
}
enum XML_Status zlvxml_StopParser(XML_Parser parser, XML_Bool resumable) {
  return g_bound ? g_xml.XML_StopParser_(parser, resumable) : XML_STATUS_ERROR;
}
XML_Size zlvxml_GetCurrentLineNumber(XML_Parser parser) {
  return g_bound ? g_xml.XML_GetCurrentLineNumber_(parser) : 0;
}
enum XML_Error zlvxml_GetErrorCode(XML_Parser parser) {
  return g_bound ? g_xml.XML_GetErrorCode_(parser) : XML_ERROR_NONE;
}
// Takes no parser and does not start the binding, so a call made before the first parser gets the
// fallback even where expat could be opened.
const XML_LChar *zlvxml_ErrorString(enum XML_Error code) {
  return g_bound ? g_xml.XML_ErrorString_(code) : "";
}
