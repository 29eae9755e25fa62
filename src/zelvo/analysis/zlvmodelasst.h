// Model assistance: the data checks run before and after an optimisation,
// and the text of the warnings they find.
#pragma once

#include <cstdint>

#include "zelvo/env/zlvmodelasst.h"

// The hooks every optimising entry point runs around its optimiser.
int zlvmodelasst_before_optimize(ZLVENV *env, ZLVLP *lp);
int zlvmodelasst_after_optimize(ZLVENV *env, ZLVLP *lp);
// Writes one finding as the environment's warning handler does: on the
// warning channel, or to the problem's model-assistance callback; handle is
// the record.
int zlvmodelasst_write_warning(ZLVENV *env, const ModelIssue *issue, void *handle);
// Prints one warning on the channel, or hands the formatted line to the
// problem's callback.
int zlvmodelasst_deliver(ZLVENV *env, ZLVLP *lp, int code, ZLVCHNL *channel, const char *format,
                         ...) __attribute__((format(printf, 5, 6)));
// The object's name, or null; prints the missing-names line once per kind.
const char *zlvmodelasst_object_name(ZLVENV *env, ZLVLP *lp, ModelAssistRecord *record,
                                     int32_t kind, int64_t index);
void zlvmodelasst_object_label(ZLVENV *env, ZLVLP *lp, ModelAssistRecord *record, int32_t kind,
                               int64_t index, char *buffer);
void zlvmodelasst_variable_label(ZLVENV *env, ZLVLP *lp, ModelAssistRecord *record,
                                 int32_t kind, int64_t index, char *buffer);

// The frame every data check runs in: its work is charged to the dummy tick
// counter, and the work arrays it takes are freed on every exit.
class CheckFrame {
 public:
  explicit CheckFrame(ZLVENV *env);
  ~CheckFrame();
  CheckFrame(const CheckFrame &) = delete;
  CheckFrame &operator=(const CheckFrame &) = delete;

  // A block of n elements (at least one byte), zeroed; null when it cannot
  // be had (the check then ends with 1001).
  template <class T>
  T *alloc(int64_t n) {
    return static_cast<T *>(take(sizeof(T), n));
  }
  // Grows a block taken from this frame to n elements; null on failure (the
  // old block stays owned by the frame).
  template <class T>
  T *grow(T *p, int64_t n) {
    return static_cast<T *>(regrow(p, sizeof(T), n));
  }
  // The whole matrix row by row (begins with m + 1 entries) through the
  // row query; 0, 1001 or the query's status.
  int rows(ZLVLP *lp, int64_t **begins, int32_t **indices, double **values);

 private:
  void *take(uint64_t size, int64_t n);
  void *regrow(void *p, uint64_t size, int64_t n);
  static constexpr int kMaxBlocks = 24;
  ZLVENV *env_;
  int entered_;
  int count_ = 0;
  void *blocks_[kMaxBlocks] = {};
};
