// Thin wrappers over the system's file functions for data kept on disk.
#pragma once
#include <cstddef>

#include "zelvo.h"

// Makes dir/prefixXXXXXX with mode 0700 and leaves its name in path.
// 0; 1422 (no message, buffer unchanged) when the name does not fit in cap
// bytes; -1422 after printing error 1422 when no directory could be made.
int utildisk_make_temp_dir(ZLVENV *env, const char *dir, const char *prefix, size_t cap, char *path);
// Creates and closes a unique file from a template ending in XXXXXX;
// *status (may be null) becomes 1422 on failure, else 0.
void utildisk_mkstemp(char *templ, int *status);
inline void utildisk_make_temp_file(char *templ, int *status) { utildisk_mkstemp(templ, status); }
int utildisk_unlink(const char *path);
void utildisk_rmdir(const char *path);
void utildisk_chmod_private(const char *path);
