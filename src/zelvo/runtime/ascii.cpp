#include "zelvo/runtime/ascii.h"

#include <cstring>

// The library runs on ASCII platforms only: every conversion is the identity.
char *ascii_passthrough(char *text) { return text; }
wchar_t *ascii_passthrough_wide(wchar_t *text) { return text; }
char *ascii_passthrough_n(char *text, size_t) { return text; }
char *ascii_strcpy(char *dst, const char *src) { return std::strcpy(dst, src); }
