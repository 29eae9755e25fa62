// Error table and error reporting. The table is the one place the texts of
// the library's error codes live.
#include "zelvo/runtime/error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/envcore.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/sort.h"

namespace {

// Sorted by ascending code.
constexpr ErrorRecord kErrorTable[] = {
    {1001, "Out of memory"},
    {1002, "No environment"},
    {1003, "Bad argument to Callable Library routine"},
    {1004, "Null pointer for required data"},
    {1006, "Error during callback"},
    {1009, "No problem exists"},
    {1012, "Problem size limits too large"},
    {1013, "Bad parameter number to ZELVO parameter routine"},
    {1014, "Parameter value too small"},
    {1015, "Parameter value too big"},
    {1017, "Not available for mixed-integer problems"},
    {1018, "Not available for quadratic programs"},
    {1020, "Thread limit exceeded"},
    {1022, "Unknown problem type. Problem not changed"},
    {1023, "Not a single problem"},
    {1024, "Not a MILP or fixed MILP"},
    {1026, "String parameter is too long"},
    {1027, "Decompression of unpresolved problem failed"},
    {1028, "Bad parameter name to ZELVO parameter routine"},
    {1029, "Not a MIQP or fixed MIQP"},
    {1031, "Not available for QCP"},
    {1051, "No channel pointer supplied to message routine"},
    {1052, "No file pointer found for message routine"},
    {1053, "No function pointer found for message routine"},
    {1060, "Inconsistent callback configuration"},
    {1070, "Not available for multiobjective problems"},
    {1071, "problem not compatible with distributed MIP"},
    {1101, "Presolve determines problem is infeasible or unbounded"},
    {1103, "No presolved problem created"},
    {1106, "Aborted during presolve"},
    {1107, "Not enough memory to build basis for original LP"},
    {1108, "Can't copy SOS info from original MIP"},
    {1109, "Can't copy priority order info from original MIP"},
    {1110, "Not enough memory to recover solution for original MIP"},
    {1111, "Not enough memory to compute solution to original QP"},
    {1112, "Not enough memory to build start for original LP"},
    {1114, "Could not load unpresolved basis for original LP"},
    {1115, "Failed to find basis in presolved LP"},
    {1117, "Presolve determines problem is infeasible"},
    {1118, "Presolve determines problem is unbounded"},
    {1119, "The feature is not available for solving dual formulation"},
    {1120, "Can't uncrush solution form"},
    {1121, "Can't crush solution form"},
    {1123, "Time limit exceeded during presolve"},
    {1124, "Deterministic time limit exceeded during presolve"},
    {1200, "Index is outside range of valid values"},
    {1201, "Column index %lld out of range"},
    {1203, "Row index %lld out of range"},
    {1205, "%s: 'begin' value %lld is less than %lld"},
    {1206, "%s: 'end' value %lld is greater than %lld"},
    {1207, "Insufficient array length"},
    {1208, "Array length too long"},
    {1209, "Unable to create default names"},
    {1210, "Name not found"},
    {1211, "rhs has no coefficient in obj"},
    {1212, "Unsupported constraint type was used"},
    {1213, "ill defined piecewise linear function"},
    {1215, "Illegal sense entry %lld"},
    {1216, "Illegal indicator type %lld"},
    {1217, "No solution exists"},
    {1219, "No names exist"},
    {1220, "Missing, duplicate, or invalid name is present in the model"},
    {1221, "Only fixed variables are pivoted out"},
    {1222, "Duplicate entry or entries"},
    {1223, "No barrier solution exists"},
    {1225, "Numeric entry is not a double precision number (NaN)"},
    {1226, "Array entry %lld not ascending"},
    {1227, "Count entry %lld negative or larger than allowed"},
    {1228, "Count entry %lld specifies overlapping entries"},
    {1229, "Illegal bound change specified by entry %lld"},
    {1230, "Node index %d out of range"},
    {1231, "Arc index %lld out of range"},
    {1232, "No dual solution exists"},
    {1233, "Numeric entry is %s"},
    {1234, "Creation of parallel thread failed"},
    {1235, "Failed to convert string encoding"},
    {1236, "Control character in string"},
    {1251, "Index must correspond to a basic variable"},
    {1252, "Optimal solution required"},
    {1253, "Invalid status entry %lld for basis specification"},
    {1254, "Unbounded solution required"},
    {1255, "Incompatible with superbasis"},
    {1256, "Basis singular"},
    {1257, "Incorrect usage of pricing indicator"},
    {1258, "No LU factorization exists"},
    {1260, "Sensitivity analysis not available for current status"},
    {1261, "No basic solution exists"},
    {1262, "No basis exists"},
    {1263, "Strong branching aborted"},
    {1264, "No norms available"},
    {1265, "Dual unbounded solution required"},
    {1266, "Time limit reached in strong branching"},
    {1267, "Illegal pivot"},
    {1268, "Time limit reached in computing condition number"},
    {1269, "No kappa statistics are available"},
    {1270, "Deterministic time limit reached in strong branching"},
    {1292, "Invalid choice of optimization method"},
    {1300, "Failure to solve multi-objective subproblem"},
    {1421, "File name not specified"},
    {1422, "Could not open file '%s' for writing"},
    {1423, "Could not open file '%s' for reading"},
    {1424, "Invalid filetype"},
    {1425, "XML parsing error at line %lld: %s"},
    {1426, "Low-level file I/O error"},
    {1427, "LP syntax error on line %d near '%s'"},
    {1431, "Too many rows"},
    {1432, "Too many columns"},
    {1433, "Too many coefficients"},
    {1434, "Line %lld: Couldn't convert '%s' to a number"},
    {1435, "Line %lld: Exponent '%s' out of range"},
    {1436, "Max or Min missing"},
    {1437, "Line %lld: Illegal quadratic constraint sense"},
    {1438, "Line %lld: Illegal lazy constraint or user cut"},
    {1439, "Line %lld: Illegal indicator constraint"},
    {1441, "Line %lld: No NAME section"},
    {1442, "Line %lld: Unrecognized SOS type: %c%c"},
    {1443, "Column '%s' has repeated row '%s'"},
    {1444, "%s '%s' has repeated row '%s'"},
    {1445, "Row '%s' repeats"},
    {1446, "Column '%s' repeats"},
    {1447, "Line %lld: %s '%s' repeats"},
    {1448, "Line %lld: '%s' is not a row name"},
    {1449, "Line %lld: '%s' is not a column name"},
    {1453, "Line %lld: No row sense"},
    {1454, "Line %lld: 'FX' bound type illegal when prior bound given"},
    {1455, "Line %lld: 'FR' bound type illegal when prior bound given"},
    {1456, "Line %lld: 'BV' bound type illegal when prior bound given"},
    {1457, "Line %lld: Unrecognized bound type '%s'"},
    {1458, "Line %lld: Repeated upper bound"},
    {1459, "Line %lld: Repeated lower bound"},
    {1460, "Line %lld: Bound type missing"},
    {1462, "Line %lld: Unrecognized section marker. Expecting ENDATA"},
    {1463, "Line %lld: Magnitude exceeds integer limit %d"},
    {1464, "Line %lld: Identifier/name too long to process"},
    {1465, "Line %lld: Line longer than limit of %d bytes"},
    {1471, "Line %lld: No ROWS section"},
    {1472, "Line %lld: No COLUMNS section"},
    {1473, "Line %lld: Unrecognized section marker. Expecting RANGES, BOUNDS, QMATRIX, or ENDATA"},
    {1474, "Line %lld: 'RANGES' section out of order"},
    {1475, "Line %lld: Unrecognized section marker. Expecting QMATRIX or ENDATA"},
    {1476, "Line %lld: No objective row found"},
    {1477, "%lld Row repeats messages not printed"},
    {1478, "%lld Column repeats messages not printed"},
    {1479, "Line %lld: %s %s repeats"},
    {1480, "Line %lld: 'INTORG' found while reading integers"},
    {1481, "Line %lld: 'INTEND' found while not reading integers"},
    {1482, "Line %lld: 'SOSORG' found while reading a SOS"},
    {1483, "Line %lld: 'SOSEND' found while not reading a SOS"},
    {1484, "Too many rim vectors"},
    {1485, "Too many rim nonzeros"},
    {1486, "Line %lld: No row name"},
    {1487, "Line %lld: Unrecognized objective sense '%s'"},
    {1488, "Line %lld: Illegal attribute description for multi-objective: %s"},
    {1489, "Line %lld: No objective name"},
    {1530, "Inconsistent network file"},
    {1531, "Not a min-cost flow problem"},
    {1532, "Incorrect row identifier"},
    {1537, "Illegal character"},
    {1538, "Unexpected end of network file"},
    {1550, "Basis missing some basic variables"},
    {1551, "Line %lld: Unrecognized basis marker '%s'"},
    {1552, "ENDATA missing"},
    {1553, "Line %lld: Wrong number of entries"},
    {1554, "Superbases are not allowed"},
    {1555, "%lld %s basic variable(s)"},
    {1556, "Vector solution does not exist"},
    {1560, "File '%s' is not a SAV file"},
    {1561, "Not enough data in SAV file"},
    {1562, "Unable to write SAV file to disk"},
    {1563, "File '%s' has an incompatible format. Try setting reverse flag"},
    {1564, "SAV file data could not be interpreted"},
    {1602, "Lines %lld,%lld: Adjacent signs"},
    {1603, "Line %lld: RHS sense in objective"},
    {1604, "Lines %lld,%lld: Adjacent sign and sense"},
    {1605, "Line %lld: Illegal quadratic term in a constraint"},
    {1606, "Lines %lld,%lld: Adjacent sign and quadratic character"},
    {1607, "Line %lld: Expected '+' or '-', found '%c'"},
    {1608, "Line %lld: Expected '+','-' or sense, found '%c'"},
    {1609, "Line %lld: Expected identifier first"},
    {1610, "Line %lld: Expected RHS coefficient"},
    {1611, "Line %lld: Expected number first"},
    {1612, "Line %lld: Expected quadratic exponent"},
    {1613, "Line %lld: Quadratic exponent must be 2"},
    {1614, "Line %lld: Expected ^ or *"},
    {1615, "Line %lld: Expected number, found '%c'"},
    {1616, "Line %lld: Expected identifier, found '%c'"},
    {1617, "Line %lld: '%s' not valid identifier"},
    {1618, "Line %lld: Exponent '%s' not %s with number"},
    {1619, "Line %lld: Missing or incorrect divisor for Q terms"},
    {1621, "Line %lld: No bound sense"},
    {1622, "Line %lld: Invalid bound sense"},
    {1623, "Line %lld: Missing bound number"},
    {1650, "Number not representable in exponential notation"},
    {1660, "Line %lld:  Not enough entries"},
    {1719, "No conflict is available"},
    {1720, "Infeasibility not reproduced"},
    {1730, "Mixed problem sets cannot be tuned"},
    {1801, "Could not open temporary file"},
    {1802, "Failure on temporary file read"},
    {1803, "Failure on temporary file write"},
    {1804, "Calling routines not allowed in informational callback"},
    {1805, "MIP dynamic search incompatible with control callbacks"},
    {1806, "Problem is not member of this environment"},
    {1807, "Incompatible parameters"},
    {1808, "Creation of lock failed"},
    {1809, "Creation of synchronization primitive failed"},
    {1810, "32-bit overflow"},
    {1811, "Attempt to invoke unsupported operation"},
    {1813, "Unspecified operating system error"},
    {1814, "Failed to load dynamic library"},
    {1815, "Could not find function in dynamically loadable library"},
    {2000, "No Benders decomposition available"},
    {2001, "Benders not converging"},
    {2002, "Invalid Benders decomposition"},
    {2004, "problem not compatible with Benders"},
    {2005, "Failure to solve MIP subproblem"},
    {3003, "Not a mixed-integer problem"},
    {3006, "Negative priority entry %lld"},
    {3007, "Illegal direction entry %lld"},
    {3009, "Illegal sostype entry %lld"},
    {3010, "Set does not have unique weights"},
    {3012, "Line %lld: Unrecognized direction '%c%c'"},
    {3015, "No user-defined SOSs exist"},
    {3016, "No priority order exists"},
    {3018, "Magnitude of variable %s: %g exceeds integer limit %d"},
    {3019, "Failure to solve MIP subproblem"},
    {3020, "No MIP start exists"},
    {3021, "Illegal ctype entry %lld"},
    {3023, "Integer feasible solution values are unavailable"},
    {3024, "No solution pool exists"},
    {3025, "Candidate is not a point"},
    {3026, "Candidate is not an unbounded ray"},
    {3301, "Line %lld: Missing SOS type"},
    {3412, "Current problem has no tree"},
    {3413, "Tree memory limit exceeded"},
    {3414, "Diversity filter has non-binary variable(s)"},
    {3504, "No callback info on disk/compressed nodes"},
    {3700, "Failed to bind threads to the specified cores"},
    {4005, "Bad permutation vector from external ordering algorithm"},
    {5002, "%s is not convex"},
    {5004, "Not a quadratic program"},
    {5011, "Duplicate entry for pair '%s' and '%s'"},
    {5012, "Q is not symmetric"},
    {5014, "Q is not indefinite"},
    {6002, "Illegal quadratic constraint sense"},
};

constexpr uint32_t kErrorCount = sizeof(kErrorTable) / sizeof(kErrorTable[0]);
static_assert(kErrorCount == 245);

constexpr bool table_sorted() {
  for (uint32_t i = 1; i < kErrorCount; ++i)
    if (kErrorTable[i - 1].code >= kErrorTable[i].code) return false;
  return true;
}
static_assert(table_sorted(), "the error table must be sorted by code");

constexpr ErrorRecord kUnknownError = {-1, "Unknown error code"};

// Internal parameter that switches the printing of presolve conclusions.
constexpr int kParamPrintPresolveConclusions = 1043;
// Internal status of an aborted thread team; never printed.
constexpr int kStatusTeamAborted = 9034;

bool env_live(ZLVENV *env) {
  return env != nullptr && envcore(env)->self == env && envcore(env)->params1 != nullptr;
}

bool is_presolve_conclusion(int code) {
  switch (code) {
    case 1101: case 1106: case 1117: case 1118: case 1123: case 1124:
      return true;
    default:
      return false;
  }
}

// Uncosted section on the environment's tick state, entered only when the
// state has a current counter.
void enter_uncosted(ZLVENV *env) {
  if (envcore(env)->det != nullptr && envcore(env)->det->current != nullptr) detmt_uncosted_enter(envcore(env)->det);
}
void leave_uncosted(ZLVENV *env) {
  if (envcore(env)->det != nullptr && envcore(env)->det->current != nullptr) detmt_uncosted_leave(envcore(env)->det);
}

// Writes the error line of a known record, or of the unknown-code record,
// into buffer (ERROR_TEXT_CAPACITY bytes).
void build_line(char *buffer, int code, const ErrorRecord *rec) {
  std::snprintf(buffer, ERROR_TEXT_CAPACITY, "ZELVO Error %5d: %s.\n", code,
                rec != nullptr ? rec->text : kUnknownError.text);
}

void print_status(ZLVENV *env, ZLVCHNL *channel, int code) {
  enter_uncosted(env);
  const ErrorRecord *rec = error_lookup(code);
  if (rec != nullptr) {
    char line[ERROR_TEXT_CAPACITY];
    build_line(line, code, rec);
    message_printf(env, channel, "%s", line);
  } else {
    message_printf(env, channel, "ZELVO Error %5d:  Unknown error code.\n", code);
  }
  leave_uncosted(env);
}

void report(ZLVENV *env, ZLVCHNL *channel, int *status) {
  int s = *status;
  if (s <= 0) {
    *status = -s;
    return;
  }
  if (!env_live(env)) return;
  // The status of an aborted thread team is never printed; other internal
  // codes print the unknown-code line like any code outside the table.
  if (s == kStatusTeamAborted) return;
  if (is_presolve_conclusion(s)) {
    int32_t on = 1;
    if (envcore_get_int(env, kParamPrintPresolveConclusions, &on) != 0) on = 1;
    if (on == 0) return;
  }
  print_status(env, channel, s);
}

}  // namespace

int error_compare_code(const void *key, const void *record) {
  int64_t a = static_cast<const ErrorRecord *>(key)->code;
  int64_t b = static_cast<const ErrorRecord *>(record)->code;
  return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(a - b)));
}

const ErrorRecord *error_table(uint32_t *count) {
  if (count != nullptr) *count = kErrorCount;
  return kErrorTable;
}

const ErrorRecord *error_lookup(int32_t code) {
  ErrorRecord key = {code, nullptr};
  return static_cast<const ErrorRecord *>(
      sort_bsearch(&key, kErrorTable, 0, kErrorCount - 1, sizeof(ErrorRecord), error_compare_code));
}

void error_report(ZLVENV *env, int *status) {
  if (status == nullptr) return;
  report(env, env_live(env) ? envcore(env)->chnl_error : nullptr, status);
}

void error_report_to(ZLVENV *env, ZLVCHNL *channel, int *status) {
  if (status == nullptr) return;
  report(env, channel, status);
}

const char *error_format(ZLVENV *env, int code) {
  if (env == nullptr) return nullptr;
  const ErrorRecord *rec = error_lookup(code);
  if (rec != nullptr)
    build_line(envcore(env)->error_text, code, rec);
  else
    std::snprintf(envcore(env)->error_text, sizeof envcore(env)->error_text, "Unknown error code %d.\n", code);
  return envcore(env)->error_text;
}

int error_print(ZLVENV *env, int code, ...) {
  const char *fmt = error_format(env, code);
  if (fmt != nullptr) {
    va_list ap;
    va_start(ap, code);
    message_vprintf(env, env_error_channel(env), fmt, ap);
    va_end(ap);
  }
  return -code;
}

char *error_getstring(int code, char *buffer) {
  if (buffer == nullptr) return nullptr;
  const ErrorRecord *rec = error_lookup(code);
  build_line(buffer, code, rec);
  return rec != nullptr ? buffer : nullptr;
}

int32_t error_check_int32(ZLVENV *env, int64_t value) {
  if (value >= INT32_MIN && value <= INT32_MAX) return static_cast<int32_t>(value);
  if (env_live(env)) print_status(env, envcore(env)->chnl_error, 1810);
  return value > INT32_MAX ? INT32_MAX : INT32_MIN;
}
