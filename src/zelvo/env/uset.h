// Bodies of the public parameter functions: the number range every public
// call accepts, the rules that cross value types, and the whole-table
// operations. The public frame checks the environment, fixed parameters
// and pointers and reports the results; these bodies report nothing.
#pragma once

#include <cstdint>

#include "zelvo.h"

int uset_setintparam(ZLVENV *env, int id, int32_t value);
int uset_setlongparam(ZLVENV *env, int id, int64_t value);
int uset_setdblparam(ZLVENV *env, int id, double value);
int uset_setstrparam(ZLVENV *env, int id, const char *text);

int uset_getintparam(ZLVENV *env, int id, int32_t *value);
int uset_getlongparam(ZLVENV *env, int id, int64_t *value);
int uset_getdblparam(ZLVENV *env, int id, double *value);
// The buffer holds at least 512 bytes.
int uset_getstrparam(ZLVENV *env, int id, char *buffer);

int uset_infointparam(ZLVENV *env, int id, int32_t *def, int32_t *min, int32_t *max);
int uset_infolongparam(ZLVENV *env, int id, int64_t *def, int64_t *min, int64_t *max);
int uset_infodblparam(ZLVENV *env, int id, double *def, double *min, double *max);
int uset_infostrparam(ZLVENV *env, int id, char *buffer);

int uset_getparamname(ZLVENV *env, int id, char *buffer);
int uset_getparamnum(ZLVENV *env, const char *name, int *id);
int uset_getparamtype(ZLVENV *env, int id, int *type);
int uset_encodedstrparam(ZLVENV *env, int id, int *flag);
// True only for the parameter whose value is converted between the API
// encoding and the internal text (1144, the CPU mask).
bool uset_is_encoded_param(int id);

int uset_setdefaults(ZLVENV *env);
// Partial reset between tuning runs; keeps the screen-output value.
int uset_reset_for_tuning(ZLVENV *env);

// Five display values the MIP driver saves while it quiets a sub-solve.
struct DisplaySave {
  int32_t value[5];
};
void uset_clear_display_save(DisplaySave *save);
