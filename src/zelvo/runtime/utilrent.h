// Reentrant conversion of a time to calendar text.
#pragma once
#include <ctime>

// Writes the 26-byte ctime text of *t into buf (26 bytes) and returns buf.
char *utilrent_ctime(const time_t *t, char *buf);
