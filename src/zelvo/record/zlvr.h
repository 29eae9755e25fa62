// The recording wrapper frame and the recording table set.
//
// A recording environment dispatches through zlvrecording_set. The wrappers
// of all its groups are generated from the recording list
// (src/zelvo/api/reclist.txt); each one logs the outermost call of the
// process into the environment's database in two phases around the same
// slot of the normal set (the group wrappers' helpers: zlvrgroup.h).
#pragma once

#include <pthread.h>

#include <cstdint>
#include <type_traits>

#include "zelvo/api/apitables.h"
#include "zelvo/env/env.h"
#include "zelvo/record/zlvrdb.h"
#include "zelvo/record/zlvrecord.h"
#include "zelvo/record/zlvsqlite.h"

extern const ApiTableSet zlvrecord_recording_set;

// Generated base-group tables of the three widths.
extern const ApiTable_base_0 zlvr_base_0;
extern const ApiTable_base_1 zlvr_base_1;
extern const ApiTable_base_2 zlvr_base_2;

// Raises the process-wide depth; true when the call is the outermost one.
inline bool zlvrecord_enter() {
  pthread_mutex_lock(&zlvrecord_db.lock);
  int32_t d = zlvrecord_db.depth;
  zlvrecord_db.depth = d + 1;
  pthread_mutex_unlock(&zlvrecord_db.lock);
  return d == 0;
}

inline void zlvrecord_leave() {
  pthread_mutex_lock(&zlvrecord_db.lock);
  if (zlvrecord_db.depth > 0) --zlvrecord_db.depth;
  pthread_mutex_unlock(&zlvrecord_db.lock);
}

// Test hook: the current depth.
int32_t zlvrecord_depth();

// One recorded call: both phases share the call id. Every recorder is
// skipped once a step of the phase failed; the first failure is kept.
struct RecordCall {
  const char *name;
  ZLVENV *handle;
  ZLVENV *env = nullptr;          // inner environment; null for the close
  const char *path = nullptr;
  Allocator *allocator = nullptr;
  sqlite3 *db = nullptr;
  RecordAllocSlot saved = zlvrecord_nothing_saved();
  int64_t call = 0;
  int rc = 0;

  // Fails (false) when the handle carries no environment.
  bool bind(const ZLVENV *h, const char *n);
  // Binds a closing environment: path copied by the caller, process
  // default allocator, no environment for the recorders.
  void bind_closing(const char *n, const char *path_copy);

  // Phase 1 start: push, open, begin, call row. Phase 2 start: push,
  // open, begin. false when the phase failed (rc holds the code).
  bool begin1();
  bool begin2();
  // Commit, close, pop; the phase's code (1 for a failed recorder).
  int end();

  bool ok() const { return rc == 0; }
  void note(int r) {
    if (rc == 0 && r != 0) rc = r;
  }

  // ---- inputs ----
  template <typename T>
  void val(int n, int dt, int dir, T v) {
    if (!ok()) return;
    if constexpr (std::is_floating_point_v<T>)
      note(zlvrecord_arg_dbl(env, db, call, n, -1, dt, dir, double(v)));
    else if constexpr (std::is_pointer_v<T>)
      note(zlvrecord_arg_int(env, db, call, n, -1, dt, dir,
                             int64_t(reinterpret_cast<intptr_t>(reinterpret_cast<const volatile void *>(v)))));
    else
      note(zlvrecord_arg_int(env, db, call, n, -1, dt, dir, int64_t(v)));
  }
  void fn(int n, int dt, int dir, const void *addr) {
    if (ok()) note(zlvrecord_arg_int(env, db, call, n, -1, dt, dir, int64_t(reinterpret_cast<intptr_t>(addr))));
  }
  void chr(int n, int dt, int dir, int v) {
    if (ok()) note(zlvrecord_arg_chr(env, db, call, n, -1, dt, dir, v));
  }
  void txt(int n, int dt, int dir, const char *s, int64_t len = -1) {
    if (ok()) note(zlvrecord_arg_txt(env, db, call, n, -1, dt, dir, s, len));
  }
  void raw(int n, int dt, int dir, const char *s, int64_t len = -1) {
    if (ok()) note(zlvrecord_arg_txt(nullptr, db, call, n, -1, dt, dir, s, len));
  }
  void null(int n, int dt, int dir) {
    if (ok()) note(zlvrecord_arg_null(env, db, call, n, dt, dir));
  }
  // An input pointer to a handle: the handle, 0 for a null pointer.
  template <typename T>
  void hnd(int n, int dt, T *const *p) {
    val(n, dt, REC_IN, p != nullptr ? *p : nullptr);
  }

  // Arrays, by element kind.
  void arr(int n, int dt, int dir, const int32_t *a, int64_t c) {
    if (ok()) note(zlvrecord_arg_int_array(env, db, call, n, dt, dir, a, c));
  }
  void arr(int n, int dt, int dir, const int64_t *a, int64_t c) {
    if (ok()) note(zlvrecord_arg_long_array(env, db, call, n, dt, dir, a, c));
  }
  void arr(int n, int dt, int dir, const double *a, int64_t c) {
    if (ok()) note(zlvrecord_arg_dbl_array(env, db, call, n, dt, dir, a, c));
  }
  void arr(int n, int dt, int dir, const char *a, int64_t c) {
    if (ok()) note(zlvrecord_arg_chr_array(env, db, call, n, dt, dir, a, c));
  }
  void arr(int n, int dt, int dir, const char *const *a, int64_t c) {
    if (ok()) note(zlvrecord_arg_str_array(env, db, call, n, dt, dir, a, c));
  }
  void arr(int n, int dt, int dir, char *const *a, int64_t c) {
    arr(n, dt, dir, const_cast<const char *const *>(a), c);
  }
  void arr(int n, int dt, int dir, const ZLVPARAMSET *const *a, int64_t c) {
    if (ok())
      note(zlvrecord_arg_paramset_array(env, db, call, n, dt, dir,
                                        reinterpret_cast<const void *const *>(a), c));
  }
  void bytes(int n, int dt, int dir, const char *a, int64_t c) {
    if (ok())
      note(zlvrecord_arg_byte_array(env, db, call, n, dt, dir,
                                    reinterpret_cast<const unsigned char *>(a), c));
  }

  // ---- outputs: a null row unless the item is to be recorded ----
  template <typename T>
  void out_val(int n, int dt, bool rec, const T *p) {
    if (!rec || p == nullptr) return null(n, dt, REC_OUT);
    if constexpr (std::is_same_v<T, char>)
      chr(n, dt, REC_OUT, *p);
    else
      val(n, dt, REC_OUT, *p);
  }
  template <typename T>
  void out_arr(int n, int dt, bool rec, const T *p, int64_t c) {
    if (!rec || p == nullptr) return null(n, dt, REC_OUT);
    arr(n, dt, REC_OUT, p, c);
  }
  void out_addr(int n, int dt, bool rec, const void *p) {
    if (!rec || p == nullptr) return null(n, dt, REC_OUT);
    fn(n, dt, REC_OUT, p);
  }
  void out_buf(int n, int dt, bool rec, const char *p, int64_t len = -1) {
    if (!rec || p == nullptr) return null(n, dt, REC_OUT);
    // A name store of len bytes is bound as the caller's bytes, unconverted:
    // a converted copy ends at the first NUL, so under a converting API
    // encoding the row would keep the first name only and drop the rest.
    if (len >= 0) {
      if (ok()) note(zlvrecord_arg_txt(nullptr, db, call, n, -1, dt, REC_OUT, p, len));
    } else {
      txt(n, dt, REC_OUT, p);
    }
  }

  // ---- return rows ----
  template <typename T>
  void ret(int dt, T v) {
    if (!ok()) return;
    if constexpr (std::is_floating_point_v<T>)
      note(zlvrecord_return_dbl(env, db, call, dt, double(v)));
    else if constexpr (std::is_pointer_v<T>)
      note(zlvrecord_return_int(env, db, call, dt,
                                int64_t(reinterpret_cast<intptr_t>(reinterpret_cast<const volatile void *>(v)))));
    else
      note(zlvrecord_return_int(env, db, call, dt, int64_t(v)));
  }
  void ret_txt(int dt, const char *s) {
    if (ok()) note(zlvrecord_return_txt(env, db, call, dt, s));
  }
};

// ---- Count helpers of the generated wrappers ----

// What an output count points to; 0 for a null pointer.
inline int64_t zlvrecord_count_at(const int32_t *p) { return p != nullptr ? int64_t(*p) : 0; }
inline int64_t zlvrecord_count_at(const int64_t *p) { return p != nullptr ? *p : 0; }
// The smaller of *p (0 when null) and the room n.
inline int64_t zlvrecord_min_at(const int32_t *p, int32_t n) {
  int64_t v = zlvrecord_count_at(p);
  return v < n ? v : int64_t(n);
}
// Rows and columns of the presolved problem of lp (0 when it has none).
int64_t zlvrecord_presolved_rows(ZLVCENVptr env, ZLVCLPptr lp);
int64_t zlvrecord_presolved_cols(ZLVCENVptr env, ZLVCLPptr lp);
// Nonzeros of a copied matrix: the last column's begin plus its count, a
// 32-bit sum for 32-bit begins (a sum past the int range wraps to a count
// the array recorders take as none, instead of reading that far); 0 when
// there is no column or row, or either array is null (the copy then
// reports its own error).
template <typename B>
int64_t zlvrecord_copylp_nz(int32_t ncols, int32_t nrows, const B *beg, const int32_t *cnt) {
  if (ncols <= 0 || nrows <= 0 || beg == nullptr || cnt == nullptr) return 0;
  if constexpr (sizeof(B) == sizeof(int32_t))
    return int64_t(int32_t(uint32_t(beg[ncols - 1]) + uint32_t(cnt[ncols - 1])));
  else
    return int64_t(beg[ncols - 1]) + cnt[ncols - 1];
}
// Entries of a weight query: the largest of the first n + 1 begins; the
// smallest 32-bit value when n + 1 is not positive, 0 for a null array.
template <typename B>
int64_t zlvrecord_weight_count(int32_t n, const B *beg) {
  if (beg == nullptr) return 0;
  int64_t m = INT32_MIN;
  for (int64_t i = 0; i <= int64_t(n); ++i)
    if (int64_t(beg[i]) > m) m = int64_t(beg[i]);
  return m;
}
// Rows and columns of the problem's conflict; a nonzero status of either
// query is the wrapper's result before anything is recorded.
int zlvrecord_conflict_size(ZLVCENVptr env, ZLVCLPptr lp, int64_t *rows, int64_t *cols);
