/*
 * Creates temporary files and directories, and removes paths or restricts their access. To make a
 * directory it lets mkstemp find a free name, deletes that file and gives the name to mkdir,
 * trying again if the name was taken in between.
 */
#include "zelvo/runtime/utildisk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/envcore.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"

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

int utildisk_make_temp_dir(ZLVENV *env, const char *dir, const char *prefix, size_t cap, char *path) {
  if (dir == nullptr || prefix == nullptr || path == nullptr) return 1422;
  // The 6 counts the X characters, and the test below leaves room for the NUL: "/tmp" and "ab"
  // need 4 + 1 + 2 + 6 = 13, so cap must be at least 14.
  size_t need = std::strlen(dir) + 1 + std::strlen(prefix) + 6;
  if (need >= cap) return 1422;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // Rebuilt on each attempt because mkstemp replaces the X characters.
    std::snprintf(path, cap, "%s/%sXXXXXX", dir, prefix);
    int fd = mkstemp(path);
    if (fd < 0) {
      std::snprintf(path, cap, "%s/%sXXXXXX", dir, prefix);
      break;
    }
    if (close(fd) != 0) {
      unlink(path);
      break;
    }
    // mkdir fails if the name was taken meanwhile, so a race cannot hand
    // us a directory someone else made.
    unlink(path);
    if (mkdir(path, S_IRWXU) == 0) return 0;
    if (errno != EEXIST) break;
  }
  if (env != nullptr && envcore(env)->chnl_error != nullptr) {
    detmt_env_uncosted_enter(env);
    message_printf(env, envcore(env)->chnl_error, error_format(env, 1422), path);
    detmt_env_uncosted_leave(env);
  }
  // Emptied only now because the message above prints the path.
  path[0] = '\0';
  return -1422;
}
