// Model assistance: numbered warnings about the model that the data checks
// find before and after an optimisation, with a per-issue limit, delivered
// on the warning channel or to the problem's model-assistance callback.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/env/callback.h"


// One finding of a data check: the issue number and its data record (one
// of the layouts below, by code).
struct ModelIssue {
  int32_t code;
  const void *data;
};

// 1001-1030, 1043-1046, 1058-1060, 1064, 1065.
struct ModelIssueValue {
  int32_t a, b, c;  // object indices, -1 when not needed
  double threshold;
  double value;
};
// 1033-1035.
struct ModelIssueKappa {
  int64_t count;
  int64_t total;
  double threshold;
};
// 1037, 1038.
struct ModelIssueTolerance {
  double gap;
  double absgap;
  double offset;
};
// 1040, 1041.
struct ModelIssueRowColumn {
  int32_t row;
  int32_t column;
  double value;
};
// 1042.
struct ModelIssueLink {
  int32_t row;
  int32_t binary;
  int32_t other;
  double ratio;
};
// 1036.
struct ModelIssueSingle {
  double single_value;
  double exact_value;
  int32_t numerator;
  int32_t denominator;
  int32_t variable;
  int32_t constraint;
  int32_t second;
  int32_t kind;  // location kind 1..12
};
// 1047.
struct ModelIssueFraction {
  int32_t whole;
  int32_t numerator;
  int32_t denominator;
  int32_t row;
};
// 1048.
struct ModelIssueRange {
  int32_t row;
  double largest;
  double smallest;
};
// 1049-1052, 1054-1057, 1061: owner and the two indices, smaller first.
struct ModelIssuePair {
  int32_t owner;
  int32_t first;
  int32_t second;
};
// 1053: terms (a, c) and (b, d) of quadratic constraint q.
struct ModelIssueQuadPair {
  int32_t q;
  int32_t a, b, c, d;
};
// 1039.
struct ModelIssueChain {
  int32_t length;
  int32_t first;
  int32_t second;
  int32_t last;
};

// Kinds of model objects that warnings name.
enum ModelObjectKind : int32_t {
  MODEL_OBJ_VARIABLE = 0,
  MODEL_OBJ_CONSTRAINT = 1,
  MODEL_OBJ_QCONSTRAINT = 2,
  MODEL_OBJ_INDICATOR = 3,
  MODEL_OBJ_LAZY = 4,
  MODEL_OBJ_USERCUT = 5,
  MODEL_OBJ_OBJECTIVE = 6,
  MODEL_OBJ_PWL = 7,
};

inline constexpr int kModelAsstIssues = 63;
inline constexpr int kModelAsstLabelSize = 256;

// Per top-level environment.
struct ModelAssistRecord {
  int64_t *counters;    // [63] warnings printed per issue in this call
  int32_t *name_flags;  // [8] missing-names warning printed per kind
  ZLVLP *problem;       // the problem the warnings name
  int32_t after;        // 1 while the after-optimisation checks run
};

int zlvmodelasst_create(ZLVENV *env, ModelAssistRecord **out);
void zlvmodelasst_free(ZLVENV *env, ModelAssistRecord **record);
// 1 when the warning handler is installed and the data-check parameter is 2.
int zlvmodelasst_is_active(ZLVENV *env);
// The hooks every optimising entry point runs around its optimiser.
int zlvmodelasst_before_optimize(ZLVENV *env, ZLVLP *lp);
int zlvmodelasst_after_optimize(ZLVENV *env, ZLVLP *lp);
// The warning handler (the environment's default model-assistance message
// function); handle is the record.
int zlvmodelasst_print_warning(ZLVENV *env, const ModelIssue *issue, void *handle);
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

// Reports a finding through the environment's handler slot (the checks
// never call the handler by name); the handler's status.
int zlvmodelasst_report(ZLVENV *env, int32_t code, const void *data);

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
