/*
 * Turns a time into text, giving an empty string on failure.
 */
#include "zelvo/runtime/utilrent.h"

char *utilrent_ctime(const time_t *t, char *buf) {
  if (ctime_r(t, buf) == nullptr) buf[0] = '\0';
  return buf;
}
