// The expat routines of the XML readers, bound to expat at the first XML
// file rather than when the library is loaded, so that processes that never
// read XML do not load it.
//
// Each routine has the signature and results of its expat namesake
// (zlvxml_Parse for XML_Parse). While expat cannot be opened,
// zlvxml_ParserCreate_MM makes no parser and zlvxml_GetFeatureList answers
// null, so no other routine is reached; zlvxml_bound tells that case apart
// from a parser that could not be allocated. The archive's copy calls expat
// directly (a static program links it).
#pragma once

#include <expat.h>

// 1 when expat is bound (opening it now if it was not yet tried), else 0.
int zlvxml_bound();

const XML_Feature *zlvxml_GetFeatureList();
XML_Parser zlvxml_ParserCreate_MM(const XML_Char *encoding, const XML_Memory_Handling_Suite *memsuite,
                                  const XML_Char *namespace_separator);
void zlvxml_ParserFree(XML_Parser parser);
void zlvxml_SetUserData(XML_Parser parser, void *data);
void zlvxml_SetElementHandler(XML_Parser parser, XML_StartElementHandler start, XML_EndElementHandler end);
void zlvxml_SetStartElementHandler(XML_Parser parser, XML_StartElementHandler start);
void zlvxml_SetEndElementHandler(XML_Parser parser, XML_EndElementHandler end);
void zlvxml_SetCharacterDataHandler(XML_Parser parser, XML_CharacterDataHandler handler);
void zlvxml_SetUnknownEncodingHandler(XML_Parser parser, XML_UnknownEncodingHandler handler, void *data);
void zlvxml_SetXmlDeclHandler(XML_Parser parser, XML_XmlDeclHandler handler);
enum XML_Status zlvxml_Parse(XML_Parser parser, const char *s, int len, int is_final);
void *zlvxml_GetBuffer(XML_Parser parser, int len);
enum XML_Status zlvxml_ParseBuffer(XML_Parser parser, int len, int is_final);
enum XML_Status zlvxml_StopParser(XML_Parser parser, XML_Bool resumable);
XML_Size zlvxml_GetCurrentLineNumber(XML_Parser parser);
enum XML_Error zlvxml_GetErrorCode(XML_Parser parser);
const XML_LChar *zlvxml_ErrorString(enum XML_Error code);
