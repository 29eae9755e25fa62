#include "zelvo/runtime/utildisk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void utildisk_mkstemp(char *templ, int *status) {
  int fd = mkstemp(templ);
  if (fd >= 0) close(fd);
  if (status != nullptr) *status = fd >= 0 ? 0 : 1422;
}

int utildisk_unlink(const char *path) { return unlink(path); }

void utildisk_rmdir(const char *path) {
  if (path != nullptr) (void)rmdir(path);
}

void utildisk_chmod_private(const char *path) { (void)chmod(path, S_IRUSR | S_IWUSR); }
