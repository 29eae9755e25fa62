// Parameter sets: free-standing collections of (parameter number, value)
// pairs that belong to an environment and can be filled, queried, copied,
// read from and written to parameter files, and applied in one step.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/env/env.h"

struct ParamSetIntList {
  int32_t count;
  int32_t capacity;
  int32_t *ids;
  int32_t *values;
};

struct ParamSetLongList {
  int32_t count;
  int32_t capacity;
  int32_t *ids;
  int64_t *values;
};

struct ParamSetDblList {
  int32_t count;
  int32_t capacity;
  int32_t *ids;
  double *values;
};

struct ParamSetStrList {
  int32_t count;
  int32_t capacity;
  int32_t *ids;
  char **values;  // texts inside the string store
};

struct zlvparamset {
  EnvListNode node;  // kind ENV_OBJ_PARAMSET
  ParamSetIntList ints;
  ParamSetLongList longs;
  ParamSetDblList dbls;
  ParamSetStrList strs;
  char *store;
  int64_t store_used;
  int64_t store_capacity;
};

ZLVPARAMSET *paramset_create(ZLVENV *env, int *status);
ZLVPARAMSET *paramset_create_sized(ZLVENV *env, int int_capacity, int long_capacity,
                                   int dbl_capacity, int str_capacity, int64_t store_bytes,
                                   int *status);

int paramset_addint(ZLVENV *env, ZLVPARAMSET *set, int id, int32_t value);
int paramset_addlong(ZLVENV *env, ZLVPARAMSET *set, int id, int64_t value);
int paramset_adddbl(ZLVENV *env, ZLVPARAMSET *set, int id, double value);
int paramset_addstr(ZLVENV *env, ZLVPARAMSET *set, int id, const char *text);

int paramset_getint(ZLVENV *env, ZLVCPARAMSETptr set, int id, int32_t *value);
int paramset_getlong(ZLVENV *env, ZLVCPARAMSETptr set, int id, int64_t *value);
int paramset_getdbl(ZLVENV *env, ZLVCPARAMSETptr set, int id, double *value);
// Copies the text into a buffer of at least 512 bytes; an entry longer
// than 511 characters gives 1026 and an empty buffer.
int paramset_getstr(ZLVENV *env, ZLVCPARAMSETptr set, int id, char *buffer);

int paramset_del(ZLVENV *env, ZLVPARAMSET *set, int id);
int paramset_getids(ZLVENV *env, ZLVCPARAMSETptr set, int *count, int *ids, int space,
                    int *surplus);
int paramset_apply(ZLVENV *env, ZLVCPARAMSETptr set);
int paramset_copy(ZLVENV *env, ZLVPARAMSET *destination, ZLVCPARAMSETptr source);
int paramset_readcopy(ZLVENV *env, ZLVPARAMSET *set, const char *path);
int paramset_write(ZLVENV *env, ZLVCPARAMSETptr set, const char *path);
int paramset_free(ZLVENV *env, ZLVPARAMSET **set);

void paramset_clear(ZLVPARAMSET *set);
int paramset_contains(ZLVCPARAMSETptr set, int id);
ZLVPARAMSET *paramset_from_arrays(ZLVENV *env, int int_count, const int *int_ids,
                                  const int *int_values, int long_count, const int *long_ids,
                                  const int64_t *long_values, int dbl_count,
                                  const int *dbl_ids, const double *dbl_values,
                                  int str_count, const int *str_ids,
                                  const char *const *str_values, int *status);
