// Call recording: the process-wide control record, the data types of the
// recording database and the creation of an environment's database file.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "zelvo.h"

struct ApiTableSet;

// The process-wide control record. Only the depth is guarded by the lock;
// the two sets never change.
struct RecordDb {
  const ApiTableSet *recording;
  const ApiTableSet *normal;
  int32_t depth;
  pthread_mutex_t lock;
};

extern RecordDb zlvrecord_db;

// Size of the recording path field in the first parameter block.
constexpr int RECORD_PATH_SIZE = 512;

// Ids of the data_types table.
enum RecordDataType : int {
  DT_ZLVENV_PTR = 1, DT_INT, DT_ZLVINT, DT_INT_PTR, DT_CHR_CONST_PTR, DT_ZLVLP_PTR, DT_ZLVDIM,
  DT_DBL_CONST_PTR, DT_CHR_CONST_PTR_CONST_PTR, DT_CHR_PTR_PTR, DT_ZLVNNZ, DT_ZLVNNZ_CONST_PTR,
  DT_ZLVDIM_CONST_PTR, DT_DBL_PTR, DT_INT_CONST_PTR, DT_ZLVLP_PTR_PTR, DT_ZLVENV_PTR_PTR,
  DT_ZLVCHNL_PTR, DT_ZLVFILE_PTR, DT_VOID_PTR, DT_VOID_PTR_PTR, DT_FUNC_PTR, DT_FUNC_PTR_PTR,
  DT_DBL, DT_ZLVNET_PTR, DT_ZLVNET_CONST_PTR, DT_ZLVCHNL_PTR_PTR, DT_CHR_PTR, DT_ZLVSIZE,
  DT_ZLVSIZE_PTR, DT_ZLVINT_PTR, DT_ZLVFILE_PTR_PTR, DT_ZLVLONG, DT_ZLVLONG_PTR,
  DT_ZLVLONG_CONST_PTR, DT_ELLIPSIS, DT_INT_VOL_PTR, DT_ZLVNET_PTR_PTR, DT_ZLVDIM_PTR,
  DT_ZLVNNZ_PTR, DT_ZLVIODEV_PTR, DT_ZLVBYTE_CONST_PTR, DT_ZLVENV_CONST_PTR, DT_ZLVLP_CONST_PTR,
  DT_ZLVLP_CONST_PTR_PTR, DT_ZLVCNT, DT_ZLVCNT_PTR, DT_ZLVCNT_CONST_PTR, DT_ZLVSIZE_CONST_PTR,
  DT_ZLVINT_CONST_PTR, DT_ZLVPARAMSET_PTR, DT_ZLVPARAMSET_CONST_PTR, DT_ZLVPARAMSET_PTR_PTR,
  DT_ZLVPARAMSET_CONST_PTR_CONST_PTR
};

struct RecordEnumRow {
  int32_t id;
  const char *name;
};
extern const RecordEnumRow zlvrecord_arg_types[6];
extern const RecordEnumRow zlvrecord_data_types[54];
extern const RecordEnumRow zlvrecord_param_types[2];

// The environment's recording path (inside its first parameter block).
char *zlvrecord_path(ZLVENV *env);

// Creates and fills the environment's recording database file
// "zelvo.db.XXXXXX" in the current directory. 0, or the code of the first
// failure; on failure the path is emptied and the file made is removed.
int zlvrecord_create_db(ZLVENV *env);
