// Conversions between the platform's character set and ASCII; identities
// on an ASCII platform.
#pragma once
#include <cstddef>
#include <cwchar>

char *ascii_passthrough(char *text);
wchar_t *ascii_passthrough_wide(wchar_t *text);
char *ascii_passthrough_n(char *text, size_t len);
char *ascii_strcpy(char *dst, const char *src);
