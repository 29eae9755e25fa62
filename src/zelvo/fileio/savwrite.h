// SAV files: the linear sections (objective name, LP data, starting
// information) and the whole-file writers to a path or a device.
#pragma once

#include "zelvo.h"

struct SavWriter;
struct SavReader;

int savwrite_write_objname(SavWriter *w, ZLVLP *lp);
// *name: the objective name text (or null), the caller's to free.
int savwrite_read_objname(SavReader *r, ZLVLP *lp, char **name);
int savwrite_write_lp(SavWriter *w, ZLVLP *lp);
// Replaces the problem's LP data by the section's.
int savwrite_read_lp(SavReader *r, ZLVLP *lp);
int savwrite_write_start(SavWriter *w, ZLVLP *lp);
int savwrite_read_start(SavReader *r, ZLVLP *lp);

// Whole files: the compression follows the path's (or name's) suffix. Min
// and max constraints are written linearised, from a working copy.
int savwrite_write_file(ZLVENV *env, ZLVLP *lp, const char *path);
int savwrite_write_device(ZLVENV *env, ZLVLP *lp, const char *name, ZLVIODEV *device);
