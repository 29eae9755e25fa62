/*
 * Frames a recorded call and supplies size queries for its wrappers. A RecordCall is bound first,
 * then runs begin1 to end and later begin2 to end. Each phase opens its own connection under the
 * bound allocator, and end undoes both. Errors gather in rc, where the first one of a phase stays.
 */
#include "zelvo/record/zlvr.h"

#include "zelvo/analysis/explain.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/runtime/zlvallocator.h"
#include "zelvo/record/zlvrgroup.h"
#include "zelvo/record/zlvrxl.h"
#include "zelvo/record/zlvrxs.h"

// Every group of the three widths records through its generated wrappers.
const ApiTableSet zlvrecord_recording_set = {
    &zlvr_ext_0, &zlvr_bar_0, &zlvr_base_0, &zlvr_ind_0,
    &zlvr_mip_0, &zlvr_net_0, &zlvr_qp_0, &zlvr_qc_0,
    &zlvr_ext_1, &zlvr_bar_1, &zlvr_base_1, &zlvr_ind_1,
    &zlvr_mip_1, &zlvr_net_1, &zlvr_qp_1, &zlvr_qc_1,
    &zlvr_ext_2, &zlvr_bar_2, &zlvr_base_2, &zlvr_ind_2,
    &zlvr_mip_2, &zlvr_net_2, &zlvr_qp_2, &zlvr_qc_2,
};

int32_t zlvrecord_depth() {
  pthread_mutex_lock(&zlvrecord_db.lock);
  int32_t d = zlvrecord_db.depth;
  pthread_mutex_unlock(&zlvrecord_db.lock);
  return d;
}

bool RecordCall::bind(const ZLVENV *h, const char *n) {
  name = n;
  handle = const_cast<ZLVENV *>(h);
  env = env_inner(handle);
  // A handle without the environment mark has no recording path or
  // allocator to read: the wrapper leaves the call to the normal slot,
  // which refuses the handle.
  if (env == nullptr) return false;
  path = zlvrecord_path(env);
  allocator = env->allocator;
  return true;
}

// The path pointer is stored as it is, so the caller's copy must stay valid for each begin that
// follows.
void RecordCall::bind_closing(const char *n, const char *path_copy) {
  name = n;
  handle = nullptr;
  env = nullptr;
  path = path_copy;
  allocator = zlvallocator_default;
}

// Clearing rc keeps a failed first phase from silencing the second, while call keeps the id from
// begin1. The allocator is pushed even when the open fails, so end must follow a false result too.
bool RecordCall::begin2() {
  rc = 0;
  db = nullptr;
  zlvrecord_push_allocator(&saved, allocator);
  note(zlvrecord_open_db(path, &db));
  if (ok()) note(zlvrecord_begin(db));
  return ok();
}

bool RecordCall::begin1() {
  if (!begin2()) return false;
  note(zlvrecord_call_begin(db, name, &call));
  return ok();
}

// After an error nothing is committed, and closing the connection makes SQLite roll back the open
// transaction.
int RecordCall::end() {
  if (ok()) note(zlvrecord_commit(db));
  int cr = zlvrecord_close_db(db);
  db = nullptr;
  note(cr);
  zlvrecord_pop_allocator(&saved);
  return rc;
}

namespace {

// A failed lookup leaves out null, which the callers turn into a size of 0.
ZLVLP *presolved_of(ZLVCLPptr lp) {
  ZLVLP *p = const_cast<ZLVLP *>(lp);
  if (p == nullptr || p->self != p) return nullptr;
  ZLVLP *out = nullptr;
  (void)preadv_getredlp(nullptr, p, &out);
  return out;
}

}  // namespace

// Asks through the normal table set, which keeps this query out of the recording.
int64_t zlvrecord_presolved_rows(ZLVCENVptr env, ZLVCLPptr lp) {
  ZLVLP *red = presolved_of(lp);
  return red != nullptr ? int64_t(zlvrecord_db.normal->base0->getnumrows(env, red)) : 0;
}

int64_t zlvrecord_presolved_cols(ZLVCENVptr env, ZLVCLPptr lp) {
  ZLVLP *red = presolved_of(lp);
  return red != nullptr ? int64_t(zlvrecord_db.normal->base0->getnumcols(env, red)) : 0;
}

// When the row query fails, *cols is left unset.
int zlvrecord_conflict_size(ZLVCENVptr env, ZLVCLPptr lp, int64_t *rows, int64_t *cols) {
  ZLVENV *in = env_inner(const_cast<ZLVENV *>(env));
  ZLVLP *p = const_cast<ZLVLP *>(lp);
  int status = 0;
  *rows = explain_getconflict(in, p, &status);
  if (status != 0) return status;
  *cols = explain_getconflict2(in, p, &status);
  return status;
}
