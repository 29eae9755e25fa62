// Writer of column-oriented model files: names padded to one width,
// numbers right-aligned in fields of 12 or 23 characters, two entries per
// line when they fit in 80 characters.
#pragma once

#include "zelvo.h"

// generic 0 writes the problem's names, 1 generated names. The device may
// be null (write to the file path). 0, or an error code (negative when
// already printed).
int mpswrite_write(ZLVENV *env, ZLVLP *lp, const char *file_name, ZLVIODEV *device, int generic);
int mpswrite_write_file(ZLVENV *env, ZLVLP *lp, const char *file_name);
int mpswrite_write_device(ZLVENV *env, ZLVLP *lp, const char *file_name, ZLVIODEV *device);
int mpswrite_write_generic(ZLVENV *env, ZLVLP *lp, const char *file_name);
int mpswrite_write_generic_device(ZLVENV *env, ZLVLP *lp, const char *file_name,
                                  ZLVIODEV *device);

// One number field: the long form right-aligned in 23 characters, the short
// form in 12. 0, or 1650 when datacheck is on and the value is not finite.
int mpswrite_format_value(ZLVENV *env, char *dest, int long_form, int32_t datacheck,
                          double value);
