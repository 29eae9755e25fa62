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
// The warning handler (the environment's default model-assistance message
// function); handle is the record.
int zlvmodelasst_print_warning(ZLVENV *env, const ModelIssue *issue, void *handle);
// The writer the handler passes each finding to (null: nothing is written).
// The checks register it before they run.
void zlvmodelasst_register_writer(ModelAsstHandler writer);
// Reports a finding through the environment's handler slot (the checks
// never call the handler by name); the handler's status.
int zlvmodelasst_report(ZLVENV *env, int32_t code, const void *data);
