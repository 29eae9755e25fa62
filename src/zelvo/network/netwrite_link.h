// The file writers' number format, file encoding and problem writers the
// network writer uses: the file layer fills this table at library
// start-up.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct Allocator;

struct NetwriteLink {
  int64_t (*lpwrite_format_number)(Allocator *alloc, char *dest, int32_t datacheck, int *status,
                                   double value);
  void (*rwutil_file_encoding)(ZLVENV *env, char *buffer);
  int (*rwutil_writeprob)(ZLVENV *env, ZLVLP *lp, const char *filename, const char *type);
  int (*rwutil_writeprobdev)(ZLVENV *env, ZLVLP *lp, const char *name, ZLVIODEV *device,
                             const char *type);
};

extern const NetwriteLink *netwrite_link;
