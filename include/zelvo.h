/* zelvo: mathematical optimisation library (libzelvo2210).
 *
 * The public C interface. Valid C and C++; every function uses the C
 * calling convention. Three index widths exist for every operation:
 *   ZLV...   32-bit indices, nonzero counts, iteration counts and sizes
 *   ZLVS...  32-bit indices and nonzero counts, 64-bit counts and sizes
 *   ZLVL...  32-bit indices, 64-bit nonzero counts, counts and sizes
 *
 * A first program to copy is examples/lpmip.c (installed under
 * share/doc/zelvo/examples): it builds and solves an LP and a MIP, reads a
 * model file and shows how errors are reported.
 */
#ifndef ZELVO_H
#define ZELVO_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Every exported function is declared with ZLVLIBAPI; all other symbols of
 * the library stay hidden. */
#if defined(ZELVO_BUILDING_LIBRARY)
#define ZLVLIBAPI __attribute__((visibility("default")))
#else
#define ZLVLIBAPI
#endif

/* ---- Interface types ------------------------------------------------- */
typedef int32_t ZLVINT;
typedef int64_t ZLVLONG;
typedef char ZLVBYTE;

/* Index and dimension: 32-bit in every width. */
typedef int32_t ZLVDIM;

/* Nonzero counts and begin entries: 32-bit in ZLV and ZLVS, 64-bit in ZLVL. */
typedef int32_t ZLVNNZ;
typedef int32_t ZLVSNNZ;
typedef int64_t ZLVLNNZ;

/* Iteration and node counts: 32-bit in ZLV, 64-bit in ZLVS and ZLVL. */
typedef int32_t ZLVCNT;
typedef int64_t ZLVSCNT;
typedef int64_t ZLVLCNT;

/* Buffer sizes and surplus: 32-bit in ZLV, 64-bit in ZLVS and ZLVL. */
typedef int32_t ZLVSIZE;
typedef int64_t ZLVSSIZE;
typedef int64_t ZLVLSIZE;

/* Opaque handles. */
typedef struct zlvenv ZLVENV;
typedef ZLVENV *ZLVENVptr;
typedef const ZLVENV *ZLVCENVptr;
typedef struct zlvlp ZLVLP;
typedef ZLVLP *ZLVLPptr;
typedef const ZLVLP *ZLVCLPptr;
typedef struct zlvnet ZLVNET;
typedef ZLVNET *ZLVNETptr;
typedef const ZLVNET *ZLVCNETptr;
typedef struct zlvchnl ZLVCHNL;
typedef ZLVCHNL *ZLVCHANNELptr;
typedef struct zlvfile ZLVFILE;
typedef ZLVFILE *ZLVFILEptr;
typedef struct zlviodev ZLVIODEV;
typedef ZLVIODEV *ZLVIODEVptr;
typedef struct zlvparamset ZLVPARAMSET;
typedef ZLVPARAMSET *ZLVPARAMSETptr;
typedef const ZLVPARAMSET *ZLVCPARAMSETptr;

/* Bounds of this magnitude or more are infinite. */
#define ZLV_INFBOUND 1.0e+20

/* ---- Status and error codes ------------------------------------------ */
/* --- begin section: error codes (error-table owner) --- */
/* Error codes: 0 is success, 1000 and above are errors (each has a text,
 * see ZLVgeterrorstring). Generated from the library's error table; a test
 * keeps the two in step. */
#define ZLVERR_NO_MEMORY                      1001
#define ZLVERR_NO_ENVIRONMENT                 1002
#define ZLVERR_BAD_ARGUMENT                   1003
#define ZLVERR_NULL_POINTER                   1004
#define ZLVERR_CALLBACK                       1006
#define ZLVERR_NO_PROBLEM                     1009
#define ZLVERR_PROBLEM_TOO_LARGE              1012
#define ZLVERR_BAD_PARAM_NUM                  1013
#define ZLVERR_PARAM_TOO_SMALL                1014
#define ZLVERR_PARAM_TOO_BIG                  1015
#define ZLVERR_NOT_FOR_MIP                    1017
#define ZLVERR_NOT_FOR_QP                     1018
#define ZLVERR_THREAD_LIMIT                   1020
#define ZLVERR_UNKNOWN_PROBLEM_TYPE           1022
#define ZLVERR_NOT_SINGLE_PROBLEM             1023
#define ZLVERR_NOT_MILP                       1024
#define ZLVERR_STR_PARAM_TOO_LONG             1026
#define ZLVERR_UNCRUSH_PROBLEM                1027
#define ZLVERR_BAD_PARAM_NAME                 1028
#define ZLVERR_NOT_MIQP                       1029
#define ZLVERR_NOT_FOR_QCP                    1031
#define ZLVERR_NO_CHANNEL                     1051
#define ZLVERR_NO_FILE_DEST                   1052
#define ZLVERR_NO_FUNCTION_DEST               1053
#define ZLVERR_CALLBACK_INCONSISTENT          1060
#define ZLVERR_NOT_FOR_MULTIOBJ               1070
#define ZLVERR_NOT_FOR_DISTMIP                1071
#define ZLVERR_PRESOLVE_INF_OR_UNBD           1101
#define ZLVERR_NO_PRESOLVED_PROBLEM           1103
#define ZLVERR_PRESOLVE_ABORTED               1106
#define ZLVERR_NO_MEMORY_BASIS_ORIGINAL       1107
#define ZLVERR_CANNOT_COPY_SOS                1108
#define ZLVERR_CANNOT_COPY_ORDER              1109
#define ZLVERR_NO_MEMORY_MIP_SOLUTION         1110
#define ZLVERR_NO_MEMORY_QP_SOLUTION          1111
#define ZLVERR_NO_MEMORY_START_ORIGINAL       1112
#define ZLVERR_CANNOT_LOAD_BASIS              1114
#define ZLVERR_NO_PRESOLVED_BASIS             1115
#define ZLVERR_PRESOLVE_INFEASIBLE            1117
#define ZLVERR_PRESOLVE_UNBOUNDED             1118
#define ZLVERR_NOT_FOR_DUAL_FORM              1119
#define ZLVERR_CANNOT_UNCRUSH                 1120
#define ZLVERR_CANNOT_CRUSH                   1121
#define ZLVERR_PRESOLVE_TIME_LIMIT            1123
#define ZLVERR_PRESOLVE_DETTIME_LIMIT         1124
#define ZLVERR_INDEX_RANGE                    1200
#define ZLVERR_COL_INDEX_RANGE                1201
#define ZLVERR_ROW_INDEX_RANGE                1203
#define ZLVERR_INDEX_RANGE_LOW                1205
#define ZLVERR_INDEX_RANGE_HIGH               1206
#define ZLVERR_NEGATIVE_SURPLUS               1207
#define ZLVERR_ARRAY_TOO_LONG                 1208
#define ZLVERR_NO_DEFAULT_NAMES               1209
#define ZLVERR_NAME_NOT_FOUND                 1210
#define ZLVERR_NO_RHS_IN_OBJ                  1211
#define ZLVERR_UNSUPPORTED_CONSTRAINT_TYPE    1212
#define ZLVERR_BAD_PWL                        1213
#define ZLVERR_BAD_SENSE                      1215
#define ZLVERR_BAD_INDICATOR_TYPE             1216
#define ZLVERR_NO_SOLUTION                    1217
#define ZLVERR_NO_NAMES                       1219
#define ZLVERR_BAD_NAME                       1220
#define ZLVERR_PIVOT_FIXED_ONLY               1221
#define ZLVERR_DUPLICATE_ENTRY                1222
#define ZLVERR_NO_BARRIER_SOLUTION            1223
#define ZLVERR_NAN_ENTRY                      1225
#define ZLVERR_ARRAY_NOT_ASCENDING            1226
#define ZLVERR_BAD_COUNT_ENTRY                1227
#define ZLVERR_OVERLAPPING_ENTRIES            1228
#define ZLVERR_BAD_BOUND_CHANGE               1229
#define ZLVERR_NODE_INDEX_RANGE               1230
#define ZLVERR_ARC_INDEX_RANGE                1231
#define ZLVERR_NO_DUAL_SOLUTION               1232
#define ZLVERR_BAD_NUMERIC_ENTRY              1233
#define ZLVERR_THREAD_FAILED                  1234
#define ZLVERR_STRING_ENCODING                1235
#define ZLVERR_CONTROL_CHARACTER              1236
#define ZLVERR_NOT_BASIC                      1251
#define ZLVERR_NOT_OPTIMAL                    1252
#define ZLVERR_BAD_BASIS_STATUS               1253
#define ZLVERR_NOT_UNBOUNDED                  1254
#define ZLVERR_SUPERBASIS                     1255
#define ZLVERR_SINGULAR                       1256
#define ZLVERR_BAD_PRICING_INDICATOR          1257
#define ZLVERR_NO_FACTOR                      1258
#define ZLVERR_NO_SENSITIVITY                 1260
#define ZLVERR_NO_BASIC_SOLUTION              1261
#define ZLVERR_NO_BASIS                       1262
#define ZLVERR_STRONG_BRANCHING_ABORTED       1263
#define ZLVERR_NO_NORMS                       1264
#define ZLVERR_NOT_DUAL_UNBOUNDED             1265
#define ZLVERR_STRONG_BRANCHING_TIME_LIMIT    1266
#define ZLVERR_BAD_PIVOT                      1267
#define ZLVERR_CONDITION_TIME_LIMIT           1268
#define ZLVERR_NO_KAPPASTATS                  1269
#define ZLVERR_STRONG_BRANCHING_DETTIME_LIMIT 1270
#define ZLVERR_BAD_METHOD                     1292
#define ZLVERR_MULTIOBJ_SUBPROBLEM_SOLVE      1300
#define ZLVERR_NO_FILENAME                    1421
#define ZLVERR_FILE_WRITE                     1422
#define ZLVERR_FILE_READ                      1423
#define ZLVERR_BAD_FILETYPE                   1424
#define ZLVERR_XML_PARSE                      1425
#define ZLVERR_FILE_IO                        1426
#define ZLVERR_LP_SYNTAX                      1427
#define ZLVERR_TOO_MANY_ROWS                  1431
#define ZLVERR_TOO_MANY_COLS                  1432
#define ZLVERR_TOO_MANY_COEFFS                1433
#define ZLVERR_BAD_NUMBER                     1434
#define ZLVERR_BAD_EXPONENT                   1435
#define ZLVERR_NO_OBJ_SENSE                   1436
#define ZLVERR_QCP_SENSE_FILE                 1437
#define ZLVERR_BAD_LAZY_UCUT                  1438
#define ZLVERR_BAD_INDICATOR                  1439
#define ZLVERR_NO_NAME_SECTION                1441
#define ZLVERR_BAD_SOS_TYPE                   1442
#define ZLVERR_COL_REPEATS_ROW                1443
#define ZLVERR_OBJECT_REPEATS_ROW             1444
#define ZLVERR_ROW_REPEATS                    1445
#define ZLVERR_COL_REPEATS                    1446
#define ZLVERR_LINE_NAME_REPEATS              1447
#define ZLVERR_NOT_ROW_NAME                   1448
#define ZLVERR_NOT_COL_NAME                   1449
#define ZLVERR_NO_ROW_SENSE                   1453
#define ZLVERR_FX_BOUND_AFTER_BOUND           1454
#define ZLVERR_FR_BOUND_AFTER_BOUND           1455
#define ZLVERR_BV_BOUND_AFTER_BOUND           1456
#define ZLVERR_BAD_BOUND_TYPE                 1457
#define ZLVERR_UPPER_BOUND_REPEATS            1458
#define ZLVERR_LOWER_BOUND_REPEATS            1459
#define ZLVERR_NO_BOUND_TYPE                  1460
#define ZLVERR_EXPECT_ENDATA                  1462
#define ZLVERR_INTEGER_TOO_BIG                1463
#define ZLVERR_NAME_TOO_LONG                  1464
#define ZLVERR_LINE_TOO_LONG                  1465
#define ZLVERR_NO_ROWS_SECTION                1471
#define ZLVERR_NO_COLUMNS_SECTION             1472
#define ZLVERR_EXPECT_RANGES_BOUNDS_QMATRIX   1473
#define ZLVERR_RANGES_OUT_OF_ORDER            1474
#define ZLVERR_EXPECT_QMATRIX                 1475
#define ZLVERR_NO_OBJECTIVE_ROW               1476
#define ZLVERR_ROW_REPEAT_MESSAGES            1477
#define ZLVERR_COL_REPEAT_MESSAGES            1478
#define ZLVERR_LINE_KIND_REPEATS              1479
#define ZLVERR_INTORG_IN_INTEGERS             1480
#define ZLVERR_INTEND_OUTSIDE_INTEGERS        1481
#define ZLVERR_SOSORG_IN_SOS                  1482
#define ZLVERR_SOSEND_OUTSIDE_SOS             1483
#define ZLVERR_TOO_MANY_RIMS                  1484
#define ZLVERR_TOO_MANY_RIM_NONZEROS          1485
#define ZLVERR_NO_ROW_NAME                    1486
#define ZLVERR_BAD_OBJ_SENSE                  1487
#define ZLVERR_BAD_MULTIOBJ_ATTRIBUTE         1488
#define ZLVERR_NO_OBJECTIVE_NAME              1489
#define ZLVERR_NET_DATA                       1530
#define ZLVERR_NOT_MIN_COST_FLOW              1531
#define ZLVERR_BAD_ROW_ID                     1532
#define ZLVERR_BAD_CHAR                       1537
#define ZLVERR_NET_FILE_SHORT                 1538
#define ZLVERR_BASIS_MISSING_BASICS           1550
#define ZLVERR_BAD_BASIS_MARKER               1551
#define ZLVERR_NO_ENDATA                      1552
#define ZLVERR_BAD_ENTRY_COUNT                1553
#define ZLVERR_NO_SUPERBASES                  1554
#define ZLVERR_BASIC_VARIABLES                1555
#define ZLVERR_NO_VECTOR_SOLUTION             1556
#define ZLVERR_NOT_SAV_FILE                   1560
#define ZLVERR_SAV_FILE_DATA                  1561
#define ZLVERR_SAV_FILE_WRITE                 1562
#define ZLVERR_SAV_FILE_FORMAT                1563
#define ZLVERR_SAV_FILE_INTERPRET             1564
#define ZLVERR_ADJACENT_SIGNS                 1602
#define ZLVERR_RHS_IN_OBJ                     1603
#define ZLVERR_ADJACENT_SIGN_SENSE            1604
#define ZLVERR_QUAD_IN_ROW                    1605
#define ZLVERR_ADJACENT_SIGN_QUAD             1606
#define ZLVERR_EXPECT_SIGN                    1607
#define ZLVERR_EXPECT_SIGN_OR_SENSE           1608
#define ZLVERR_EXPECT_ID_FIRST                1609
#define ZLVERR_EXPECT_RHS                     1610
#define ZLVERR_EXPECT_NUMBER_FIRST            1611
#define ZLVERR_EXPECT_QUAD_EXPONENT           1612
#define ZLVERR_QUAD_EXPONENT_NOT_2            1613
#define ZLVERR_EXPECT_POWER_OR_PRODUCT        1614
#define ZLVERR_EXPECT_NUMBER                  1615
#define ZLVERR_EXPECT_ID                      1616
#define ZLVERR_BAD_ID                         1617
#define ZLVERR_EXPONENT_WITH_NUMBER           1618
#define ZLVERR_BAD_Q_DIVISOR                  1619
#define ZLVERR_NO_BOUND_SENSE                 1621
#define ZLVERR_BAD_BOUND_SENSE                1622
#define ZLVERR_NO_BOUND_NUMBER                1623
#define ZLVERR_NOT_REPRESENTABLE              1650
#define ZLVERR_TOO_FEW_ENTRIES                1660
#define ZLVERR_NO_CONFLICT                    1719
#define ZLVERR_CONFLICT_UNSTABLE              1720
#define ZLVERR_TUNE_MIXED                     1730
#define ZLVERR_TEMP_FILE_OPEN                 1801
#define ZLVERR_TEMP_FILE_READ                 1802
#define ZLVERR_TEMP_FILE_WRITE                1803
#define ZLVERR_IN_INFO_CALLBACK               1804
#define ZLVERR_MIPDYN_WITH_CALLBACKS          1805
#define ZLVERR_PROBLEM_NOT_IN_ENV             1806
#define ZLVERR_INCOMPATIBLE_PARAMS            1807
#define ZLVERR_LOCK_CREATE                    1808
#define ZLVERR_SYNC_PRIMITIVE_CREATE          1809
#define ZLVERR_OVERFLOW_32BIT                 1810
#define ZLVERR_UNSUPPORTED_OPERATION          1811
#define ZLVERR_OS_ERROR                       1813
#define ZLVERR_LOAD_LIBRARY                   1814
#define ZLVERR_LIBRARY_FUNCTION               1815
#define ZLVERR_NO_BENDERS                     2000
#define ZLVERR_BENDERS_NOT_CONVERGING         2001
#define ZLVERR_BAD_BENDERS                    2002
#define ZLVERR_NOT_FOR_BENDERS                2004
#define ZLVERR_BENDERS_SUBPROBLEM_SOLVE       2005
#define ZLVERR_NOT_MIP                        3003
#define ZLVERR_NEGATIVE_PRIORITY              3006
#define ZLVERR_BAD_DIRECTION                  3007
#define ZLVERR_BAD_SOS_TYPE_ENTRY             3009
#define ZLVERR_SOS_WEIGHTS_NOT_UNIQUE         3010
#define ZLVERR_BAD_DIRECTION_FILE             3012
#define ZLVERR_NO_SOS                         3015
#define ZLVERR_NO_ORDER                       3016
#define ZLVERR_INTEGER_LIMIT                  3018
#define ZLVERR_SUBPROBLEM_SOLVE               3019
#define ZLVERR_NO_MIPSTART                    3020
#define ZLVERR_BAD_CTYPE                      3021
#define ZLVERR_NO_INT_SOLUTION                3023
#define ZLVERR_NO_SOLUTION_POOL               3024
#define ZLVERR_NOT_A_POINT                    3025
#define ZLVERR_NOT_A_RAY                      3026
#define ZLVERR_NO_SOS_TYPE                    3301
#define ZLVERR_NO_TREE                        3412
#define ZLVERR_TREE_MEMORY_LIMIT              3413
#define ZLVERR_FILTER_NOT_BINARY              3414
#define ZLVERR_NODE_ON_DISK                   3504
#define ZLVERR_BIND_THREADS                   3700
#define ZLVERR_BAD_PERMUTATION                4005
#define ZLVERR_NOT_CONVEX                     5002
#define ZLVERR_NOT_QP                         5004
#define ZLVERR_DUPLICATE_PAIR                 5011
#define ZLVERR_Q_NOT_SYMMETRIC                5012
#define ZLVERR_Q_NOT_INDEFINITE               5014
#define ZLVERR_QCP_SENSE                      6002
/* --- end section: error codes --- */

/* ---- Solution quality measures --------------------------------------- */
/* Measure ids of ZLVgetdblquality, ZLVgetintquality and the pool forms. */
#define ZLV_QUAL_MAX_BOUND_VIOL                  1
#define ZLV_QUAL_MAX_BOUND_VIOL_SCALED           2
#define ZLV_QUAL_SUM_BOUND_VIOL                  3
#define ZLV_QUAL_SUM_BOUND_VIOL_SCALED           4
#define ZLV_QUAL_MAX_DUAL_VIOL                   5
#define ZLV_QUAL_MAX_DUAL_VIOL_SCALED            6
#define ZLV_QUAL_SUM_DUAL_VIOL                   7
#define ZLV_QUAL_SUM_DUAL_VIOL_SCALED            8
#define ZLV_QUAL_MAX_INT_VIOL                    9
#define ZLV_QUAL_SUM_INT_VIOL                    10
#define ZLV_QUAL_MAX_ROW_RESIDUAL                11
#define ZLV_QUAL_MAX_ROW_RESIDUAL_SCALED         12
#define ZLV_QUAL_SUM_ROW_RESIDUAL                13
#define ZLV_QUAL_SUM_ROW_RESIDUAL_SCALED         14
#define ZLV_QUAL_MAX_DUAL_RESIDUAL               15
#define ZLV_QUAL_MAX_DUAL_RESIDUAL_SCALED        16
#define ZLV_QUAL_SUM_DUAL_RESIDUAL               17
#define ZLV_QUAL_SUM_DUAL_RESIDUAL_SCALED        18
#define ZLV_QUAL_MAX_COMPLEMENTARITY             19
#define ZLV_QUAL_SUM_COMPLEMENTARITY             21
#define ZLV_QUAL_MAX_ABS_X                       23
#define ZLV_QUAL_MAX_ABS_X_SCALED                24
#define ZLV_QUAL_MAX_ABS_PI                      25
#define ZLV_QUAL_MAX_ABS_PI_SCALED               26
#define ZLV_QUAL_MAX_ABS_SLACK                   27
#define ZLV_QUAL_MAX_ABS_SLACK_SCALED            28
#define ZLV_QUAL_MAX_ABS_REDCOST                 29
#define ZLV_QUAL_MAX_ABS_REDCOST_SCALED          30
#define ZLV_QUAL_SUM_ABS_X                       31
#define ZLV_QUAL_SUM_ABS_X_SCALED                32
#define ZLV_QUAL_SUM_ABS_PI                      33
#define ZLV_QUAL_SUM_ABS_PI_SCALED               34
#define ZLV_QUAL_SUM_ABS_SLACK                   35
#define ZLV_QUAL_SUM_ABS_SLACK_SCALED            36
#define ZLV_QUAL_SUM_ABS_REDCOST                 37
#define ZLV_QUAL_SUM_ABS_REDCOST_SCALED          38
#define ZLV_QUAL_KAPPA_ESTIMATE                  39
#define ZLV_QUAL_OBJECTIVE_GAP                   40
#define ZLV_QUAL_DUAL_OBJECTIVE                  41
#define ZLV_QUAL_PRIMAL_OBJECTIVE                42
#define ZLV_QUAL_MAX_QC_RESIDUAL                 43
#define ZLV_QUAL_SUM_QC_RESIDUAL                 44
#define ZLV_QUAL_MAX_QC_SLACK_VIOL               45
#define ZLV_QUAL_SUM_QC_SLACK_VIOL               46
#define ZLV_QUAL_MAX_ABS_QC_SLACK                47
#define ZLV_QUAL_SUM_ABS_QC_SLACK                48
#define ZLV_QUAL_MAX_INDICATOR_VIOL              49
#define ZLV_QUAL_SUM_INDICATOR_VIOL              50
#define ZLV_QUAL_KAPPA_EXACT                     51
#define ZLV_QUAL_KAPPA_FRAC_STABLE               52
#define ZLV_QUAL_KAPPA_FRAC_SUSPICIOUS           53
#define ZLV_QUAL_KAPPA_FRAC_UNSTABLE             54
#define ZLV_QUAL_KAPPA_FRAC_ILLPOSED             55
#define ZLV_QUAL_KAPPA_MAX                       56
#define ZLV_QUAL_KAPPA_ATTENTION                 57
#define ZLV_QUAL_MAX_PWL_VIOL                    58
#define ZLV_QUAL_SUM_PWL_VIOL                    59

/* ---- Solution statuses, problem types and callback contexts ---------- */
/* --- begin section: constants (api owner; generated from the library's tables) --- */
/* Solution statuses (ZLVgetstat, ZLVgetstatstring), each with its text. */
#define ZLV_STAT_OPTIMAL                             1     /* optimal */
#define ZLV_STAT_UNBOUNDED                           2     /* unbounded */
#define ZLV_STAT_INFEASIBLE                          3     /* infeasible */
#define ZLV_STAT_INFEASIBLE_OR_UNBOUNDED             4     /* unbounded or infeasible */
#define ZLV_STAT_OPTIMAL_UNSCALED_INFEAS             5     /* optimal with unscaled infeasibilities */
#define ZLV_STAT_NON_OPTIMAL                         6     /* non-optimal */
#define ZLV_STAT_ITERATION_LIMIT                     10    /* iteration limit exceeded */
#define ZLV_STAT_TIME_LIMIT                          11    /* time limit exceeded */
#define ZLV_STAT_OBJECTIVE_LIMIT                     12    /* objective limit exceeded */
#define ZLV_STAT_USER_ABORTED                        13    /* user aborted */
#define ZLV_STAT_RELAXED_SUM_FEASIBLE                14    /* feasible relaxed sum of infeasibilities */
#define ZLV_STAT_RELAXED_SUM_OPTIMAL                 15    /* optimal relaxed sum of infeasibilities */
#define ZLV_STAT_RELAXED_COUNT_FEASIBLE              16    /* feasible relaxed number of infeasibilities */
#define ZLV_STAT_RELAXED_COUNT_OPTIMAL               17    /* optimal relaxed number of infeasibilities */
#define ZLV_STAT_RELAXED_SQUARES_FEASIBLE            18    /* feasible relaxed sum of squared infeasibilities */
#define ZLV_STAT_RELAXED_SQUARES_OPTIMAL             19    /* optimal relaxed sum of squared infeasibilities */
#define ZLV_STAT_OPTIMAL_FACE_UNBOUNDED              20    /* optimal face unbounded */
#define ZLV_STAT_PRIMAL_OBJECTIVE_LIMIT              21    /* primal objective limit exceeded */
#define ZLV_STAT_DUAL_OBJECTIVE_LIMIT                22    /* dual objective limit exceeded */
#define ZLV_STAT_FEASIBLE                            23    /* feasible solution */
#define ZLV_STAT_FIRST_ORDER                         24    /* satisfies first-order optimality conditions */
#define ZLV_STAT_DETTIME_LIMIT                       25    /* deterministic time limit exceeded */
#define ZLV_STAT_CONFLICT_FEASIBLE                   30    /* conflict feasible */
#define ZLV_STAT_CONFLICT_MINIMAL                    31    /* minimal conflict */
#define ZLV_STAT_CONFLICT_NON_MINIMAL                32    /* non-minimal conflict */
#define ZLV_STAT_CONFLICT_TIME_LIMIT                 33    /* conflict time limit exceeded */
#define ZLV_STAT_CONFLICT_ITERATION_LIMIT            34    /* conflict iteration limit exceeded */
#define ZLV_STAT_CONFLICT_NODE_LIMIT                 35    /* conflict node limit exceeded */
#define ZLV_STAT_CONFLICT_OBJECTIVE_LIMIT            36    /* conflict objective limit exceeded */
#define ZLV_STAT_CONFLICT_MEMORY_LIMIT               37    /* conflict memory limit exceeded */
#define ZLV_STAT_CONFLICT_USER_ABORT                 38    /* conflict user abort */
#define ZLV_STAT_CONFLICT_DETTIME_LIMIT              39    /* conflict deterministic time limit exceeded */
#define ZLV_STAT_MASTER_NO_CONVERGENCE               41    /* master did not converge */
#define ZLV_STAT_MIP_OPTIMAL                         101   /* integer optimal solution */
#define ZLV_STAT_MIP_OPTIMAL_TOLERANCE               102   /* integer optimal, tolerance */
#define ZLV_STAT_MIP_INFEASIBLE                      103   /* integer infeasible */
#define ZLV_STAT_MIP_SOLUTION_LIMIT                  104   /* solution limit exceeded */
#define ZLV_STAT_MIP_NODE_LIMIT_FEASIBLE             105   /* node limit exceeded */
#define ZLV_STAT_MIP_NODE_LIMIT_NO_SOLUTION          106   /* node limit exceeded, no integer solution */
#define ZLV_STAT_MIP_TIME_LIMIT_FEASIBLE             107   /* time limit exceeded */
#define ZLV_STAT_MIP_TIME_LIMIT_NO_SOLUTION          108   /* time limit exceeded, no integer solution */
#define ZLV_STAT_MIP_ERROR_FEASIBLE                  109   /* error termination */
#define ZLV_STAT_MIP_ERROR_NO_SOLUTION               110   /* error termination, no integer solution */
#define ZLV_STAT_MIP_MEMORY_LIMIT_FEASIBLE           111   /* memory limit exceeded */
#define ZLV_STAT_MIP_MEMORY_LIMIT_NO_SOLUTION        112   /* memory limit exceeded, no integer solution */
#define ZLV_STAT_MIP_ABORTED_FEASIBLE                113   /* aborted */
#define ZLV_STAT_MIP_ABORTED_NO_SOLUTION             114   /* aborted, no integer solution */
#define ZLV_STAT_MIP_OPTIMAL_UNSCALED_INFEAS         115   /* integer optimal with unscaled infeasibilities */
#define ZLV_STAT_MIP_ERROR_FEASIBLE_TREE             116   /* error termination */
#define ZLV_STAT_MIP_ERROR_NO_SOLUTION_NO_TREE       117   /* error termination, no integer solution, no tree */
#define ZLV_STAT_MIP_UNBOUNDED                       118   /* integer unbounded */
#define ZLV_STAT_MIP_INFEASIBLE_OR_UNBOUNDED         119   /* integer infeasible or unbounded */
#define ZLV_STAT_MIP_RELAXED_SUM_FEASIBLE            120   /* feasible relaxed sum of infeasibilities */
#define ZLV_STAT_MIP_RELAXED_SUM_OPTIMAL             121   /* optimal relaxed sum of infeasibilities */
#define ZLV_STAT_MIP_RELAXED_COUNT_FEASIBLE          122   /* feasible relaxed number of infeasibilities */
#define ZLV_STAT_MIP_RELAXED_COUNT_OPTIMAL           123   /* optimal relaxed number of infeasibilities */
#define ZLV_STAT_MIP_RELAXED_SQUARES_FEASIBLE        124   /* feasible relaxed sum of squared infeasibilities */
#define ZLV_STAT_MIP_RELAXED_SQUARES_OPTIMAL         125   /* optimal relaxed sum of squared infeasibilities */
#define ZLV_STAT_RELAXATION_ABORTED                  126   /* feasopt aborted */
#define ZLV_STAT_MIP_FEASIBLE                        127   /* integer feasible solution */
#define ZLV_STAT_POPULATE_SOLUTION_LIMIT             128   /* populate solution limit exceeded */
#define ZLV_STAT_POPULATE_ENUMERATED_OPTIMAL         129   /* all reachable solutions enumerated, integer optimal */
#define ZLV_STAT_POPULATE_ENUMERATED_TOLERANCE       130   /* all reachable solutions enumerated, pool tolerance */
#define ZLV_STAT_MIP_DETTIME_LIMIT_FEASIBLE          131   /* deterministic time limit exceeded */
#define ZLV_STAT_MIP_DETTIME_LIMIT_NO_SOLUTION       132   /* deterministic time limit exceeded, no integer solution */
#define ZLV_STAT_RELAXATION_UNBOUNDED                133   /* constructed relaxation is unbounded */
#define ZLV_STAT_MIP_ITERATION_LIMIT_FEASIBLE        203   /* iteration limit exceeded */
#define ZLV_STAT_MIP_ITERATION_LIMIT_NO_SOLUTION     204   /* iteration limit exceeded, no integer solution */
#define ZLV_STAT_MULTIOBJ_OPTIMAL                    301   /* multi-objective optimal */
#define ZLV_STAT_MULTIOBJ_INFEASIBLE                 302   /* multi-objective infeasible */
#define ZLV_STAT_MULTIOBJ_INFEASIBLE_OR_UNBOUNDED    303   /* multi-objective infeasible or unbounded */
#define ZLV_STAT_MULTIOBJ_UNBOUNDED                  304   /* multi-objective unbounded */
#define ZLV_STAT_MULTIOBJ_NON_OPTIMAL                305   /* multi-objective non-optimal */
#define ZLV_STAT_MULTIOBJ_STOPPED                    306   /* multi-objective stopped */

/* Problem types (ZLVgetprobtype, ZLVchgprobtype). */
#define ZLV_PROBTYPE_LP                              0
#define ZLV_PROBTYPE_MILP                            1
#define ZLV_PROBTYPE_FIXEDMILP                       3
#define ZLV_PROBTYPE_NODELP                          4
#define ZLV_PROBTYPE_QP                              5
#define ZLV_PROBTYPE_MIQP                            7
#define ZLV_PROBTYPE_FIXEDMIQP                       8
#define ZLV_PROBTYPE_NODEQP                          9
#define ZLV_PROBTYPE_QCP                             10
#define ZLV_PROBTYPE_MIQCP                           11
#define ZLV_PROBTYPE_NODEQCP                         12
#define ZLV_PROBTYPE_FIXEDMIQCP                      13

/* Contexts of a generic callback (the mask of ZLVcallbacksetfunc, the
 * context id the callback receives). */
#define ZLV_CALLBACK_CONTEXT_THREAD_UP               2
#define ZLV_CALLBACK_CONTEXT_THREAD_DOWN             4
#define ZLV_CALLBACK_CONTEXT_LOCAL_PROGRESS          8
#define ZLV_CALLBACK_CONTEXT_GLOBAL_PROGRESS         16
#define ZLV_CALLBACK_CONTEXT_CANDIDATE               32
#define ZLV_CALLBACK_CONTEXT_RELAXATION              64
#define ZLV_CALLBACK_CONTEXT_BRANCHING               128

/* Origins of a legacy MIP callback (its wherefrom argument). */
#define ZLV_CALLBACK_MIP_PROGRESS                    101
#define ZLV_CALLBACK_MIP_BRANCH                      102
#define ZLV_CALLBACK_MIP_NODE                        103
#define ZLV_CALLBACK_MIP_HEURISTIC                   104
#define ZLV_CALLBACK_MIP_SOLVE                       105
#define ZLV_CALLBACK_MIP_CUT_LOOP                    106
#define ZLV_CALLBACK_MIP_PROBE                       107
#define ZLV_CALLBACK_MIP_FRAC_CUT                    108
#define ZLV_CALLBACK_MIP_DISJ_CUT                    109
#define ZLV_CALLBACK_MIP_FLOW_MIR                    110
#define ZLV_CALLBACK_MIP_INCUMBENT_NODE              111
#define ZLV_CALLBACK_MIP_DELETE_NODE                 112
#define ZLV_CALLBACK_MIP_BRANCH_NO_SOLN              113
#define ZLV_CALLBACK_MIP_CUT_LAST                    114
#define ZLV_CALLBACK_MIP_CUT_CANDIDATE               115
#define ZLV_CALLBACK_MIP_CUT_SEPARATE                116
#define ZLV_CALLBACK_MIP_INCUMBENT_HEUR              117
#define ZLV_CALLBACK_MIP_INCUMBENT_USER              118
#define ZLV_CALLBACK_MIP_INCUMBENT_START             119

/* Objective sense (ZLVchgobjsen, ZLVgetobjsen). */
#define ZLV_OBJSEN_MIN                               1     /* minimise */
#define ZLV_OBJSEN_MAX                               -1    /* maximise */

/* Basis statuses of columns and rows (ZLVgetbase, ZLVcopybase). */
#define ZLV_BASIS_AT_LOWER                           0     /* nonbasic at the lower bound */
#define ZLV_BASIS_BASIC                              1     /* basic */
#define ZLV_BASIS_AT_UPPER                           2     /* nonbasic at the upper bound */
#define ZLV_BASIS_FREE_SUPER                         3     /* nonbasic free or superbasic */

/* Information codes of ZLVgetcallbackinfo (1 to 29: LP-side origins,
 * 101 and up: MIP origins), with the type of the result. */
#define ZLV_CBINFO_PRIMAL_OBJ                        1     /* double, primal objective */
#define ZLV_CBINFO_DUAL_OBJ                          2     /* double, dual objective */
#define ZLV_CBINFO_PRIMAL_INFMEAS                    3     /* double, primal infeasibility */
#define ZLV_CBINFO_DUAL_INFMEAS                      4     /* double, dual infeasibility */
#define ZLV_CBINFO_PRIMAL_FEAS                       5     /* int, 1 when primal feasible */
#define ZLV_CBINFO_DUAL_FEAS                         6     /* int, 1 when dual feasible */
#define ZLV_CBINFO_ITCOUNT                           7     /* int, iterations */
#define ZLV_CBINFO_CROSSOVER_PPUSH                   8     /* int, crossover primal pushes */
#define ZLV_CBINFO_CROSSOVER_PEXCH                   9     /* int, crossover primal exchanges */
#define ZLV_CBINFO_CROSSOVER_DPUSH                   10    /* int, crossover dual pushes */
#define ZLV_CBINFO_CROSSOVER_DEXCH                   11    /* int, crossover dual exchanges */
#define ZLV_CBINFO_CROSSOVER_SBCNT                   12    /* int, superbasic variables left */
#define ZLV_CBINFO_PRESOLVE_ROWSGONE                 13    /* int, rows removed by presolve */
#define ZLV_CBINFO_PRESOLVE_COLSGONE                 14    /* int, columns removed by presolve */
#define ZLV_CBINFO_PRESOLVE_AGGSUBST                 15    /* int, aggregator substitutions */
#define ZLV_CBINFO_PRESOLVE_COEFFS                   16    /* int, coefficients modified */
#define ZLV_CBINFO_USER_PROBLEM                      17    /* pointer, the user's problem under solution */
#define ZLV_CBINFO_TUNING_PROGRESS                   18    /* double, tuning progress */
#define ZLV_CBINFO_ENDTIME                           19    /* double, time at which the time limit ends the run */
#define ZLV_CBINFO_ITCOUNT_LONG                      20    /* long, iterations */
#define ZLV_CBINFO_CROSSOVER_PPUSH_LONG              21    /* long */
#define ZLV_CBINFO_CROSSOVER_PEXCH_LONG              22    /* long */
#define ZLV_CBINFO_CROSSOVER_DPUSH_LONG              23    /* long */
#define ZLV_CBINFO_CROSSOVER_DEXCH_LONG              24    /* long */
#define ZLV_CBINFO_PRESOLVE_AGGSUBST_LONG            25    /* long */
#define ZLV_CBINFO_PRESOLVE_COEFFS_LONG              26    /* long */
#define ZLV_CBINFO_ENDDETTIME                        27    /* double, tick at which the tick limit ends the run */
#define ZLV_CBINFO_STARTTIME                         28    /* double, start time of the run */
#define ZLV_CBINFO_STARTDETTIME                      29    /* double, start tick of the run */
#define ZLV_CBINFO_BEST_INTEGER                      101   /* double, incumbent objective */
#define ZLV_CBINFO_BEST_REMAINING                    102   /* double, best bound of the open nodes */
#define ZLV_CBINFO_NODE_COUNT                        103   /* int, nodes processed */
#define ZLV_CBINFO_NODES_LEFT                        104   /* int, open nodes */
#define ZLV_CBINFO_MIP_ITERATIONS                    105   /* int, simplex iterations of the search */
#define ZLV_CBINFO_CUTOFF                            106   /* double, cutoff */
#define ZLV_CBINFO_CLIQUE_COUNT                      107   /* int, clique cuts */
#define ZLV_CBINFO_COVER_COUNT                       108   /* int, cover cuts */
#define ZLV_CBINFO_MIP_FEAS                          109   /* int, 1 when an incumbent exists */
#define ZLV_CBINFO_FLOWCOVER_COUNT                   110   /* int, flow cover cuts */
#define ZLV_CBINFO_GUBCOVER_COUNT                    111   /* int, GUB cover cuts */
#define ZLV_CBINFO_IMPLBD_COUNT                      112   /* int, implied-bound cuts */
#define ZLV_CBINFO_PROBE_PHASE                       113   /* int, progress of origin ZLV_CALLBACK_MIP_PROBE */
#define ZLV_CBINFO_PROBE_PROGRESS                    114   /* double, progress of origin ZLV_CALLBACK_MIP_PROBE */
#define ZLV_CBINFO_FRACCUT_COUNT                     115   /* int, Gomory fractional cuts */
#define ZLV_CBINFO_FRACCUT_PROGRESS                  116   /* double, progress of origin ZLV_CALLBACK_MIP_FRAC_CUT */
#define ZLV_CBINFO_DISJCUT_COUNT                     117   /* int, disjunctive cuts */
#define ZLV_CBINFO_DISJCUT_PROGRESS                  118   /* double, progress of origin ZLV_CALLBACK_MIP_DISJ_CUT */
#define ZLV_CBINFO_FLOWPATH_COUNT                    119   /* int, flow path cuts */
#define ZLV_CBINFO_MIRCUT_COUNT                      120   /* int, MIR cuts */
#define ZLV_CBINFO_FLOWMIR_PROGRESS                  121   /* double, progress of origin ZLV_CALLBACK_MIP_FLOW_MIR */
#define ZLV_CBINFO_ZEROHALFCUT_COUNT                 122   /* int, zero-half cuts */
#define ZLV_CBINFO_MIP_CONTEXT_INT                   123   /* int, the search context's second int */
#define ZLV_CBINFO_MIP_CONTEXT_RECORD_INT            124   /* int, the first int of the context's attached record */
#define ZLV_CBINFO_MIP_REL_GAP                       125   /* double, relative gap of incumbent and best bound */
#define ZLV_CBINFO_MCFCUT_COUNT                      126   /* int, multi-commodity flow cuts */
#define ZLV_CBINFO_KAPPA_STABLE                      127   /* double, fraction of stable bases */
#define ZLV_CBINFO_KAPPA_SUSPICIOUS                  128   /* double, fraction of suspicious bases */
#define ZLV_CBINFO_KAPPA_UNSTABLE                    129   /* double, fraction of unstable bases */
#define ZLV_CBINFO_KAPPA_ILLPOSED                    130   /* double, fraction of ill-posed bases */
#define ZLV_CBINFO_KAPPA_MAX                         131   /* double, largest condition number */
#define ZLV_CBINFO_KAPPA_ATTENTION                   132   /* double, attention level */
#define ZLV_CBINFO_LANDPCUT_COUNT                    133   /* int, lift-and-project cuts */
#define ZLV_CBINFO_USERCUT_COUNT                     134   /* int, user cuts */
#define ZLV_CBINFO_TABLECUT_COUNT                    135   /* int, table cuts */
#define ZLV_CBINFO_SOLNPOOLCUT_COUNT                 136   /* int, pool cuts */
#define ZLV_CBINFO_BENDERSCUT_COUNT                  137   /* int, Benders cuts */
#define ZLV_CBINFO_NODE_COUNT_LONG                   140   /* long */
#define ZLV_CBINFO_NODES_LEFT_LONG                   141   /* long */
#define ZLV_CBINFO_MIP_ITERATIONS_LONG               142   /* long */

/* Information codes of a generic callback context
 * (ZLVcallbackgetinfoint, ZLVcallbackgetinfolong, ZLVcallbackgetinfodbl). */
#define ZLV_CALLBACKINFO_THREAD_ID                   0     /* int/long, index of the calling thread */
#define ZLV_CALLBACKINFO_NODE_COUNT                  1     /* int/long, nodes processed */
#define ZLV_CALLBACKINFO_ITCOUNT                     2     /* int/long, simplex iterations */
#define ZLV_CALLBACKINFO_BEST_SOL                    3     /* double, incumbent objective */
#define ZLV_CALLBACKINFO_BEST_BND                    4     /* double, best bound */
#define ZLV_CALLBACKINFO_THREADS                     5     /* int/long, threads of the run */
#define ZLV_CALLBACKINFO_FEASIBLE                    6     /* int/long, 1 when an incumbent exists */
#define ZLV_CALLBACKINFO_TIME                        7     /* double, current time */
#define ZLV_CALLBACKINFO_DETTIME                     8     /* double, current tick */
#define ZLV_CALLBACKINFO_NODE_UID                    9     /* int/long, id of the node */
#define ZLV_CALLBACKINFO_NODE_DEPTH                  10    /* int/long, depth of the node */
#define ZLV_CALLBACKINFO_CANDIDATE_SOURCE            11    /* int, kind of candidate */
#define ZLV_CALLBACKINFO_RESTARTS                    12    /* int, restarts so far */
#define ZLV_CALLBACKINFO_RELAXATION_FLAG             13    /* int, the relaxation context's flag */
#define ZLV_CALLBACKINFO_NODES_LEFT                  14    /* int/long, open nodes */
/* --- end section: constants --- */

/* ---- Parameters ------------------------------------------------------- */
/* --- begin section: parameters (parameter owner; generated from the catalogue) --- */
/* Parameter numbers under both public names: ZLV_PARAM_... (old-style)
 * and ZLVPARAM_... (hierarchical), each pair after what it governs and
 * its type, default and range. Algorithm codes: 0 automatic, 1 primal
 * simplex, 2 dual simplex, 3 network simplex, 4 barrier, 5 sifting,
 * 6 concurrent. Cut levels: -1 off, 0 automatic, higher values separate
 * more. Written by src/zelvo/env/paramtable_macros.py from the catalogue
 * and src/zelvo/env/paramdoc.txt; do not edit. */
/* Advanced start: 0 ignores a basis, start or factor from an earlier run, 1
 * and 2 use it (int, default 1, range 0 to 2). */
#define ZLV_PARAM_ADVIND                             1001
#define ZLVPARAM_Advance                             1001
/* Presolve aggregator: fill allowed when a column is substituted out (long,
 * default 10, range 0 to 9223372036800000000). */
#define ZLV_PARAM_AGGFILL                            1002
#define ZLVPARAM_Preprocessing_Fill                  1002
/* Presolve aggregator: -1 automatic, 0 off, n at most n aggregation passes
 * (int, default -1, range -1 to 2100000000). */
#define ZLV_PARAM_AGGIND                             1003
#define ZLVPARAM_Preprocessing_Aggregator            1003
/* Basis factor: working space of the column file, as a multiple of the
 * entries (double, default 3, range 1.1 to 1e+75). */
#define ZLV_PARAM_CFILEMUL                           1005
#define ZLVPARAM_Internal_cfilemul                   1005
/* Clock of the time limits and logs: 0 automatic, 1 process CPU time, 2 wall
 * clock (int, default 2, range 0 to 2). */
#define ZLV_PARAM_CLOCKTYPE                          1006
#define ZLVPARAM_ClockType                           1006
/* Simplex crash start: 0 off, 1 and -1 prefer cheap or expensive columns
 * (int, default 1, range -1 to 1). */
#define ZLV_PARAM_CRAIND                             1007
#define ZLVPARAM_Simplex_Crash                       1007
/* Presolve check for linearly dependent rows: -1 automatic, 0 off, 1 at the
 * start, 2 at the end, 3 both (int, default -1, range -1 to 3). */
#define ZLV_PARAM_DEPIND                             1008
#define ZLVPARAM_Preprocessing_Dependency            1008
/* Dual simplex pricing: 0 automatic, 1 standard, 2 and 4 steepest edge, 3
 * steepest edge over the full row, 5 devex (int, default 0, range 0 to 5). */
#define ZLV_PARAM_DPRIIND                            1009
#define ZLVPARAM_Simplex_DGradient                   1009
/* Simplex partial pricing: candidate list size, 0 automatic (int, default 0,
 * range 0 to 2100000000). */
#define ZLV_PARAM_PRICELIM                           1010
#define ZLVPARAM_Simplex_Pricing                     1010
/* Basis factor: Markowitz threshold of the pivot choice (double, default
 * 0.01, range 0.0001 to 0.99999). */
#define ZLV_PARAM_EPMRK                              1013
#define ZLVPARAM_Simplex_Tolerances_Markowitz        1013
/* Simplex optimality tolerance: largest reduced-cost violation accepted as
 * optimal (double, default 1e-06, range 1e-09 to 0.1). */
#define ZLV_PARAM_EPOPT                              1014
#define ZLVPARAM_Simplex_Tolerances_Optimality       1014
/* Simplex perturbation: size of the bound and cost perturbations (double,
 * default 1e-06, range 1e-08 to 1e+75). */
#define ZLV_PARAM_EPPER                              1015
#define ZLVPARAM_Simplex_Perturbation_Constant       1015
/* Feasibility tolerance: largest bound or row violation accepted as feasible
 * (double, default 1e-06, range 1e-09 to 0.1). */
#define ZLV_PARAM_EPRHS                              1016
#define ZLVPARAM_Simplex_Tolerances_Feasibility      1016
/* Simplex log: 0 none, 1 at refactorisations, 2 every iteration (int,
 * default 1, range 0 to 2). */
#define ZLV_PARAM_SIMDISPLAY                         1019
#define ZLVPARAM_Simplex_Display                     1019
/* Simplex iteration limit (long, default 9223372036800000000, range 0 to
 * 9223372036800000000). */
#define ZLV_PARAM_ITLIM                              1020
#define ZLVPARAM_Simplex_Limits_Iterations           1020
/* Model reading: rows to make room for at first (the space grows as needed)
 * (int, default 30000, range 0 to 2100000000). */
#define ZLV_PARAM_ROWREADLIM                         1021
#define ZLVPARAM_Read_Constraints                    1021
/* Network extraction from an LP: which rows may join the network, 1 as they
 * are, 2 also reflected (default), 3 also scaled (int, default 2, range 1 to
 * 3). */
#define ZLV_PARAM_NETFIND                            1022
#define ZLVPARAM_Network_NetFind                     1022
/* Model reading: columns to make room for at first (the space grows as
 * needed) (int, default 60000, range 0 to 2100000000). */
#define ZLV_PARAM_COLREADLIM                         1023
#define ZLVPARAM_Read_Variables                      1023
/* Model reading: nonzeros to make room for at first (the space grows as
 * needed) (long, default 250000, range 0 to 9223372036800000000). */
#define ZLV_PARAM_NZREADLIM                          1024
#define ZLVPARAM_Read_Nonzeros                       1024
/* Simplex lower objective limit: a maximisation stops when its objective
 * passes it (double, default -1e+75, any value). */
#define ZLV_PARAM_OBJLLIM                            1025
#define ZLVPARAM_Simplex_Limits_LowerObj             1025
/* Simplex upper objective limit: a minimisation stops when its objective
 * passes it (double, default 1e+75, any value). */
#define ZLV_PARAM_OBJULIM                            1026
#define ZLVPARAM_Simplex_Limits_UpperObj             1026
/* Simplex perturbation: 0 automatic, 1 perturb from the start (int, default
 * 0, range 0 to 1). */
#define ZLV_PARAM_PERIND                             1027
#define ZLVPARAM_Simplex_Perturbation_Indicator      1027
/* Simplex perturbation: iterations without progress before perturbing, 0
 * automatic (int, default 0, range 0 to 2100000000). */
#define ZLV_PARAM_PERLIM                             1028
#define ZLVPARAM_Simplex_Limits_Perturbation         1028
/* Primal simplex pricing: 0 automatic (partial, then devex or steepest edge
 * by measured cost), -1 to 4 one fixed rule (int, default 0, range -1 to 4). */
#define ZLV_PARAM_PPRIIND                            1029
#define ZLVPARAM_Simplex_PGradient                   1029
/* Presolve: 0 off, 1 on (int, default 1, range 0 to 1). */
#define ZLV_PARAM_PREIND                             1030
#define ZLVPARAM_Preprocessing_Presolve              1030
/* Simplex refactorisation interval in updates, 0 automatic (int, default 0,
 * range 0 to 10000). */
#define ZLV_PARAM_REINV                              1031
#define ZLVPARAM_Simplex_Refactor                    1031
/* Basis factor: working space of the row file, as a multiple of the entries
 * (double, default 3, range 1.1 to 1e+75). */
#define ZLV_PARAM_RFILEMUL                           1033
#define ZLVPARAM_Internal_rfilemul                   1033
/* Scaling of the model: -1 none, 0 (default) and 1 scaling of growing effort
 * (int, default 0, range -1 to 1). */
#define ZLV_PARAM_SCAIND                             1034
#define ZLVPARAM_Read_Scale                          1034
/* Log messages also on the screen: 0 off, 1 on (int, default 0, range 0 to
 * 1). */
#define ZLV_PARAM_SCRIND                             1035
#define ZLVPARAM_ScreenOutput                        1035
/* Simplex: singular bases repaired before the run gives up (int, default 10,
 * range 0 to 2100000000). */
#define ZLV_PARAM_SINGLIM                            1037
#define ZLVPARAM_Simplex_Limits_Singularity          1037
/* Basis factor: pivots below this magnitude count as singular (double,
 * default 1e-13, range 1e-16 to 0.9). */
#define ZLV_PARAM_SINGTOL                            1038
#define ZLVPARAM_Internal_singtol                    1038
/* Time limit in seconds, by the clock of ZLV_PARAM_CLOCKTYPE (double,
 * default 1e+75, range 0 to 1e+75). */
#define ZLV_PARAM_TILIM                              1039
#define ZLVPARAM_TimeLimit                           1039
/* Presolve on the dual problem: 0 automatic, 1 force it, -1 forbid it (int,
 * default 0, range -1 to 1). */
#define ZLV_PARAM_PREDUAL                            1044
#define ZLVPARAM_Preprocessing_Dual                  1044
/* Presolve pass limit: -1 automatic, n at most n passes (int, default -1,
 * range -1 to 2100000000). */
#define ZLV_PARAM_PREPASS                            1052
#define ZLVPARAM_Preprocessing_NumPass               1052
/* Data check: 0 off, 1 changes and files refuse bad indices, values and
 * characters, 2 also warns of numerical trouble before solves (int, default
 * 0, range 0 to 2). */
#define ZLV_PARAM_DATACHECK                          1056
#define ZLVPARAM_Read_DataCheck                      1056
/* Presolve reductions: 0 none, 1 primal only, 2 dual only, 3 both (int,
 * default 3, range 0 to 3). */
#define ZLV_PARAM_REDUCE                             1057
#define ZLVPARAM_Preprocessing_Reduce                1057
/* Presolve: 0 restricts the reductions to those that keep the model's rows
 * for callbacks, 1 allows all linear reductions (int, default 1, range 0 to
 * 1). */
#define ZLV_PARAM_PRELINEAR                          1058
#define ZLVPARAM_Preprocessing_Linear                1058
/* LP algorithm, an algorithm code (int, default 0, range 0 to 6). */
#define ZLV_PARAM_LPMETHOD                           1062
#define ZLVPARAM_LPMethod                            1062
/* QP algorithm, an algorithm code (int, default 0, range 0 to 6). */
#define ZLV_PARAM_QPMETHOD                           1063
#define ZLVPARAM_QPMethod                            1063
/* Directory of node files and other working files (string, default "."). */
#define ZLV_PARAM_WORKDIR                            1064
#define ZLVPARAM_WorkDir                             1064
/* Working memory in megabytes before files are used (double, default 2048,
 * range 0 to 1e+75). */
#define ZLV_PARAM_WORKMEM                            1065
#define ZLVPARAM_WorkMem                             1065
/* Threads: 0 automatic, n at most n (int, default 0, range 0 to 2100000000). */
#define ZLV_PARAM_THREADS                            1067
#define ZLVPARAM_Threads                             1067
/* Conflict refiner test: 0 automatic, 1 to 6 one way of testing a selection
 * for infeasibility (int, default 0, range 0 to 6). */
#define ZLV_PARAM_CONFLICTALG                        1073
#define ZLVPARAM_Conflict_Algorithm                  1073
/* Conflict refiner log: 0 none, 1 summary, 2 also the subproblem solves
 * (int, default 1, range 0 to 2). */
#define ZLV_PARAM_CONFLICTDISPLAY                    1074
#define ZLVPARAM_Conflict_Display                    1074
/* Sifting log: 0 none, 1 summary, 2 every iteration (int, default 1, range 0
 * to 2). */
#define ZLV_PARAM_SIFTDISPLAY                        1076
#define ZLVPARAM_Sifting_Display                     1076
/* Sifting subproblem algorithm: 0 automatic, 1 primal, 2 dual, 3 network, 4
 * barrier (int, default 0, range 0 to 4). */
#define ZLV_PARAM_SIFTALG                            1077
#define ZLVPARAM_Sifting_Algorithm                   1077
/* Sifting iteration limit (long, default 9223372036800000000, range 0 to
 * 9223372036800000000). */
#define ZLV_PARAM_SIFTITLIM                          1078
#define ZLVPARAM_Sifting_Iterations                  1078
/* MPS writer: 0 short numbers in fixed fields, 1 full precision (int,
 * default 1, range 0 to 1). */
#define ZLV_PARAM_MPSLONGNUM                         1081
#define ZLVPARAM_Output_MPSLong                      1081
/* Memory emphasis: 0 off, 1 compresses large arrays and keeps a large
 * barrier factor out of core (int, default 0, range 0 to 1). */
#define ZLV_PARAM_MEMORYEMPHASIS                     1082
#define ZLVPARAM_Emphasis_Memory                     1082
/* Numerical emphasis: 0 off, 1 trades speed for care (higher pivot
 * threshold, smaller slope ratios) (int, default 0, range 0 to 1). */
#define ZLV_PARAM_NUMERICALEMPHASIS                  1083
#define ZLVPARAM_Emphasis_Numerical                  1083
/* Feasibility relaxation: what is minimised (0 to 5), the sum, the count or
 * the squares of the relaxations, alone or followed by the objective (int,
 * default 0, range 0 to 5). */
#define ZLV_PARAM_FEASOPTMODE                        1084
#define ZLVPARAM_Feasopt_Mode                        1084
/* Parallel mode: -1 opportunistic, 0 automatic, 1 deterministic (int,
 * default 0, range -1 to 1). */
#define ZLV_PARAM_PARALLELMODE                       1109
#define ZLVPARAM_Parallel                            1109
/* Tuning: how the runs of several models and seeds are combined into one
 * measure (1 or 2) (int, default 1, range 1 to 2). */
#define ZLV_PARAM_TUNINGMEASURE                      1110
#define ZLVPARAM_Tune_Measure                        1110
/* Tuning: runs of each model with other random seeds (int, default 1, range
 * 1 to 2100000000). */
#define ZLV_PARAM_TUNINGREPEAT                       1111
#define ZLVPARAM_Tune_Repeat                         1111
/* Tuning time limit in seconds (double, default 1e+75, range 0 to 1e+75). */
#define ZLV_PARAM_TUNINGTILIM                        1112
#define ZLVPARAM_Tune_TimeLimit                      1112
/* Tuning log: 0 none to 3 most detail (int, default 1, range 0 to 3). */
#define ZLV_PARAM_TUNINGDISPLAY                      1113
#define ZLVPARAM_Tune_Display                        1113
/* Solution and MIP start files: how many values are written, 0 automatic, 1
 * to 4 (1 all) (int, default 0, range 0 to 4). */
#define ZLV_PARAM_WRITELEVEL                         1114
#define ZLVPARAM_Output_WriteLevel                   1114
/* Seed of the random numbers (int, default 202009243, range 0 to
 * 2100000000). */
#define ZLV_PARAM_RANDOMSEED                         1124
#define ZLVPARAM_RandomSeed                          1124
/* Time limit in deterministic ticks (double, default 1e+75, range 0 to
 * 1e+75). */
#define ZLV_PARAM_DETTILIM                           1127
#define ZLVPARAM_DetTimeLimit                        1127
/* Encoding of the text files read and written (string, default
 * "ISO-8859-1"). */
#define ZLV_PARAM_FILEENCODING                       1129
#define ZLVPARAM_Read_FileEncoding                   1129
/* Encoding of the strings passed through the interface (string, default
 * "ISO-8859-1"). */
#define ZLV_PARAM_APIENCODING                        1130
#define ZLVPARAM_Read_APIEncoding                    1130
/* Optimality target of nonconvex quadratic models: 0 automatic, 1 convex
 * only, 2 first-order point, 3 global optimum (int, default 0, range 0 to
 * 3). */
#define ZLV_PARAM_OPTIMALITYTARGET                   1131
#define ZLVPARAM_OptimalityTarget                    1131
/* Log files of worker threads: -1 never, 0 when the environment writes a log
 * file, 1 always (int, default 0, range -1 to 1). */
#define ZLV_PARAM_CLONELOG                           1132
#define ZLVPARAM_Output_CloneLog                     1132
/* Tuning time limit in deterministic ticks (double, default 1e+75, range 0
 * to 1e+75). */
#define ZLV_PARAM_TUNINGDETTILIM                     1139
#define ZLVPARAM_Tune_DetTimeLimit                   1139
/* Threads bound to cores: "auto", "off" or a hexadecimal mask of cores
 * (string, default "auto"). */
#define ZLV_PARAM_CPUMASK                            1144
#define ZLVPARAM_CPUmask                             1144
/* Solution type: 0 automatic, 1 basic solution, 2 barrier without crossover
 * (int, default 0, range 0 to 2). */
#define ZLV_PARAM_SOLUTIONTYPE                       1147
#define ZLVPARAM_SolutionType                        1147
/* Warnings printed per kind of finding before they are summarised (long,
 * default 10, range 0 to 9223372036800000000). */
#define ZLV_PARAM_WARNLIM                            1157
#define ZLVPARAM_Read_WarningLimit                   1157
/* Sifting may be chosen by the automatic LP algorithm: 0 no, 1 yes (int,
 * default 1, range 0 to 1). */
#define ZLV_PARAM_SIFTSIM                            1158
#define ZLVPARAM_Sifting_Simplex                     1158
/* Dual simplex on a subset of the rows: -1 automatic, 0 off, 1 on (int,
 * default -1, range -1 to 1). */
#define ZLV_PARAM_DYNAMICROWS                        1161
#define ZLVPARAM_Simplex_DynamicRows                 1161
/* Record every call of the interface in a database: 0 off, 1 on (int,
 * default 0, range 0 to 1). */
#define ZLV_PARAM_RECORD                             1162
#define ZLVPARAM_Record                              1162
/* Print the parameters that differ from their defaults before a solve: 0 no,
 * 1 yes (int, default 1, range 0 to 1). */
#define ZLV_PARAM_PARAMDISPLAY                       1163
#define ZLVPARAM_ParamDisplay                        1163
/* LP folding by symmetry: -1 automatic, 0 off, 1 to 5 growing effort (int,
 * default -1, range -1 to 5). */
#define ZLV_PARAM_FOLDING                            1164
#define ZLVPARAM_Preprocessing_Folding               1164
/* Presolve reformulations, bit mask of two kinds: 0 none, 3 all (int,
 * default 3, range 0 to 3). */
#define ZLV_PARAM_PREREFORM                          1167
#define ZLVPARAM_Preprocessing_Reformulations        1167
/* Benders subproblem algorithm, an algorithm code (int, default 0, range 0
 * to 5). */
#define ZLV_PARAM_WORKERALG                          1500
#define ZLVPARAM_Benders_WorkerAlgorithm             1500
/* Benders decomposition: -1 off, 0 by the model's annotation, 1 to 3 how the
 * partition is made (int, default 0, range -1 to 3). */
#define ZLV_PARAM_BENDERSSTRATEGY                    1501
#define ZLVPARAM_Benders_Strategy                    1501
/* Benders feasibility cut tolerance (double, default 1e-06, range 1e-09 to
 * 0.1). */
#define ZLV_PARAM_BENDERSFEASCUTTOL                  1509
#define ZLVPARAM_Benders_Tolerances_FeasibilityCut   1509
/* Benders optimality cut tolerance (double, default 1e-06, range 1e-09 to
 * 0.1). */
#define ZLV_PARAM_BENDERSOPTCUTTOL                   1510
#define ZLVPARAM_Benders_Tolerances_OptimalityCut    1510
/* Multi-objective log: 0 none, 1 summary, 2 also the solves (int, default 1,
 * range 0 to 2). */
#define ZLV_PARAM_MULTIOBJDISPLAY                    1600
#define ZLVPARAM_MultiObjective_Display              1600
/* Branching direction: -1 down, 0 automatic, 1 up (int, default 0, range -1
 * to 1). */
#define ZLV_PARAM_BRDIR                              2001
#define ZLVPARAM_MIP_Strategy_Branch                 2001
/* Backtracking tolerance of the node selection (0 to 1) (double, default
 * 0.9999, range 0 to 1). */
#define ZLV_PARAM_BTTOL                              2002
#define ZLVPARAM_MIP_Strategy_Backtrack              2002
/* Clique cuts, a cut level (int, default 0, range -1 to 3). */
#define ZLV_PARAM_CLIQUES                            2003
#define ZLVPARAM_MIP_Cuts_Cliques                    2003
/* Coefficient reduction in presolve: -1 automatic, 0 off, 1 to 3 more (int,
 * default -1, range -1 to 3). */
#define ZLV_PARAM_COEREDIND                          2004
#define ZLVPARAM_Preprocessing_CoeffReduce           2004
/* Cover cuts, a cut level (int, default 0, range -1 to 3). */
#define ZLV_PARAM_COVERS                             2005
#define ZLVPARAM_MIP_Cuts_Covers                     2005
/* Lower cutoff: a maximisation discards nodes whose bound is below it
 * (double, default -1e+75, any value). */
#define ZLV_PARAM_CUTLO                              2006
#define ZLVPARAM_MIP_Tolerances_LowerCutoff          2006
/* Upper cutoff: a minimisation discards nodes whose bound is above it
 * (double, default 1e+75, any value). */
#define ZLV_PARAM_CUTUP                              2007
#define ZLVPARAM_MIP_Tolerances_UpperCutoff          2007
/* Absolute MIP gap: the search stops when incumbent and best bound are this
 * close (double, default 1e-06, range 0 to 1e+20). */
#define ZLV_PARAM_EPAGAP                             2008
#define ZLVPARAM_MIP_Tolerances_AbsMIPGap            2008
/* Relative MIP gap: the search stops when incumbent and best bound are this
 * close relative to the incumbent (double, default 0.0001, range 0 to 1). */
#define ZLV_PARAM_EPGAP                              2009
#define ZLVPARAM_MIP_Tolerances_MIPGap               2009
/* Integrality tolerance: largest distance from an integer accepted as
 * integral (double, default 1e-05, range 0 to 0.5). */
#define ZLV_PARAM_EPINT                              2010
#define ZLVPARAM_MIP_Tolerances_Integrality          2010
/* MIP log: 0 none, 1 incumbents only, 2 node lines (default), 3 to 5 more
 * detail (int, default 2, range 0 to 5). */
#define ZLV_PARAM_MIPDISPLAY                         2012
#define ZLVPARAM_MIP_Display                         2012
/* MIP log interval: 0 automatic (by elapsed ticks), n a node line every n
 * nodes (long, default 0, range -LBIG to 9223372036800000000). */
#define ZLV_PARAM_MIPINTERVAL                        2013
#define ZLVPARAM_MIP_Interval                        2013
/* MIP solution limit: the search stops after this many incumbents (long,
 * default 9223372036800000000, range 1 to 9223372036800000000). */
#define ZLV_PARAM_INTSOLLIM                          2015
#define ZLVPARAM_MIP_Limits_Solutions                2015
/* Node files: 0 none, 1 compressed in memory, 2 files, 3 compressed files
 * (int, default 1, range 0 to 3). */
#define ZLV_PARAM_NODEFILEIND                        2016
#define ZLVPARAM_MIP_Strategy_File                   2016
/* MIP node limit (long, default 9223372036800000000, range 0 to
 * 9223372036800000000). */
#define ZLV_PARAM_NODELIM                            2017
#define ZLVPARAM_MIP_Limits_Nodes                    2017
/* Node selection: 0 depth first, 1 best bound, 2 best estimate, 3
 * alternative best estimate (int, default 1, range 0 to 3). */
#define ZLV_PARAM_NODESEL                            2018
#define ZLVPARAM_MIP_Strategy_NodeSelect             2018
/* Absolute amount by which a new incumbent must improve (double, default 0,
 * any value). */
#define ZLV_PARAM_OBJDIF                             2019
#define ZLVPARAM_MIP_Tolerances_ObjDifference        2019
/* Use a branching priority order when one is given: 0 no, 1 yes (int,
 * default 1, range 0 to 1). */
#define ZLV_PARAM_MIPORDIND                          2020
#define ZLVPARAM_MIP_Strategy_Order                  2020
/* Relative amount by which a new incumbent must improve (double, default 0,
 * range 0 to 1). */
#define ZLV_PARAM_RELOBJDIF                          2022
#define ZLVPARAM_MIP_Tolerances_RelObjDifference     2022
/* Algorithm of the root relaxation, an algorithm code (int, default 0, range
 * 0 to 6). */
#define ZLV_PARAM_STARTALG                           2025
#define ZLVPARAM_MIP_Strategy_StartAlgorithm         2025
/* Algorithm of the node relaxations, an algorithm code (no concurrent) (int,
 * default 0, range 0 to 5). */
#define ZLV_PARAM_SUBALG                             2026
#define ZLVPARAM_MIP_Strategy_SubAlgorithm           2026
/* MIP tree memory limit in megabytes (double, default 1e+75, range 0 to
 * 1e+75). */
#define ZLV_PARAM_TRELIM                             2027
#define ZLVPARAM_MIP_Limits_TreeMemory               2027
/* Variable selection: 0 automatic, -1 to 4 one fixed rule (by infeasibility,
 * pseudo costs, strong branching) (int, default 0, range -1 to 4). */
#define ZLV_PARAM_VARSEL                             2028
#define ZLVPARAM_MIP_Strategy_VariableSelect         2028
/* Bound strengthening in presolve: -1 automatic, 0 off, 1 on (int, default
 * -1, range -1 to 1). */
#define ZLV_PARAM_BNDSTRENIND                        2029
#define ZLVPARAM_Preprocessing_BoundStrength         2029
/* Node heuristic frequency: -1 off, 0 automatic, n every n nodes (long,
 * default 0, range -1 to 9223372036800000000). */
#define ZLV_PARAM_HEURFREQ                           2031
#define ZLVPARAM_MIP_Strategy_HeuristicFreq          2031
/* Branching priority order generated when none is given: 0 none, 1 by cost,
 * 2 by bound range, 3 by cost per nonzero (int, default 0, range 0 to 3). */
#define ZLV_PARAM_MIPORDTYPE                         2032
#define ZLVPARAM_MIP_OrderType                       2032
/* Cut rows allowed, as a multiple of the rows: -1 automatic (double, default
 * -1, range -1 to 1e+75). */
#define ZLV_PARAM_CUTSFACTOR                         2033
#define ZLVPARAM_MIP_Limits_CutsFactor               2033
/* Presolve of the root relaxation: -1 automatic, 0 off, 1 on (int, default
 * -1, range -1 to 1). */
#define ZLV_PARAM_RELAXPREIND                        2034
#define ZLVPARAM_Preprocessing_Relax                 2034
/* Node presolve: -1 and 1 bounds only, 0 automatic, 2 and 3 also probing at
 * nodes (int, default 0, range -1 to 3). */
#define ZLV_PARAM_PRESLVND                           2037
#define ZLVPARAM_MIP_Strategy_PresolveNode           2037
/* Best-bound interval: under best estimate every n-th pick is best bound
 * (long, default 7, range 0 to 9223372036800000000). */
#define ZLV_PARAM_BBINTERVAL                         2039
#define ZLVPARAM_MIP_Strategy_BBInterval             2039
/* Flow cover cuts, a cut level (int, default 0, range -1 to 2). */
#define ZLV_PARAM_FLOWCOVERS                         2040
#define ZLVPARAM_MIP_Cuts_FlowCovers                 2040
/* Implied-bound cuts, a cut level (int, default 0, range -1 to 2). */
#define ZLV_PARAM_IMPLBD                             2041
#define ZLVPARAM_MIP_Cuts_Implied                    2041
/* Probing: -1 off, 0 automatic, 1 to 3 growing effort (int, default 0, range
 * -1 to 3). */
#define ZLV_PARAM_PROBE                              2042
#define ZLVPARAM_MIP_Strategy_Probe                  2042
/* GUB cover cuts, a cut level (int, default 0, range -1 to 2). */
#define ZLV_PARAM_GUBCOVERS                          2044
#define ZLVPARAM_MIP_Cuts_GUBCovers                  2044
/* Strong branching: candidates evaluated (int, default 10, range 1 to
 * 2100000000). */
#define ZLV_PARAM_STRONGCANDLIM                      2045
#define ZLVPARAM_MIP_Limits_StrongCand               2045
/* Strong branching: iterations per candidate, 0 automatic (long, default 0,
 * range 0 to 9223372036800000000). */
#define ZLV_PARAM_STRONGITLIM                        2046
#define ZLVPARAM_MIP_Limits_StrongIt                 2046
/* Gomory cuts: candidate columns per pass (int, default 200, range 1 to
 * 2100000000). */
#define ZLV_PARAM_FRACCAND                           2048
#define ZLVPARAM_MIP_Limits_GomoryCand               2048
/* Gomory fractional cuts, a cut level (int, default 0, range -1 to 2). */
#define ZLV_PARAM_FRACCUTS                           2049
#define ZLVPARAM_MIP_Cuts_Gomory                     2049
/* Gomory cuts: passes, 0 automatic (long, default 0, range 0 to
 * 9223372036800000000). */
#define ZLV_PARAM_FRACPASS                           2050
#define ZLVPARAM_MIP_Limits_GomoryPass               2050
/* Flow path cuts, a cut level (int, default 0, range -1 to 2). */
#define ZLV_PARAM_FLOWPATHS                          2051
#define ZLVPARAM_MIP_Cuts_PathCut                    2051
/* Mixed-integer rounding cuts, a cut level (int, default 0, range -1 to 2). */
#define ZLV_PARAM_MIRCUTS                            2052
#define ZLVPARAM_MIP_Cuts_MIRCut                     2052
/* Disjunctive cuts, a cut level (int, default 0, range -1 to 3). */
#define ZLV_PARAM_DISJCUTS                           2053
#define ZLVPARAM_MIP_Cuts_Disjunctive                2053
/* Rows aggregated to make a flow or rounding cut (int, default 3, range 0 to
 * 2100000000). */
#define ZLV_PARAM_AGGCUTLIM                          2054
#define ZLVPARAM_MIP_Limits_AggForCut                2054
/* Callbacks of the MIP see: 0 the model as given, 1 the presolved model
 * (int, default 1, range 0 to 1). */
#define ZLV_PARAM_MIPCBREDLP                         2055
#define ZLVPARAM_MIP_Strategy_CallbackReducedLP      2055
/* Cut passes at the root: -1 none, 0 automatic, n at most n (long, default
 * 0, range -1 to 9223372036800000000). */
#define ZLV_PARAM_CUTPASS                            2056
#define ZLVPARAM_MIP_Limits_CutPasses                2056
/* MIP emphasis: 0 balanced, 1 to 5 favour feasibility, optimality, the best
 * bound or heuristics (int, default 0, range 0 to 5). */
#define ZLV_PARAM_MIPEMPHASIS                        2058
#define ZLVPARAM_Emphasis_MIP                        2058
/* Symmetry: -1 automatic, 0 off, 1 to 5 growing effort (5 also orbital
 * fixing at nodes) (int, default -1, range -1 to 5). */
#define ZLV_PARAM_SYMMETRY                           2059
#define ZLVPARAM_Preprocessing_Symmetry              2059
/* Dives: 0 automatic, 1 to 3 fixed dive kinds (3 guided) (int, default 0,
 * range 0 to 3). */
#define ZLV_PARAM_DIVETYPE                           2060
#define ZLVPARAM_MIP_Strategy_Dive                   2060
/* Neighbourhood search heuristic frequency: -1 off, 0 automatic, n every n
 * nodes (long, default 0, range -1 to 9223372036800000000). */
#define ZLV_PARAM_RINSHEUR                           2061
#define ZLVPARAM_MIP_Strategy_RINSHeur               2061
/* Local branching heuristic: 0 off, 1 on (int, default 0, range 0 to 1). */
#define ZLV_PARAM_LBHEUR                             2063
#define ZLVPARAM_MIP_Strategy_LBHeur                 2063
/* Presolve repeated after the root: -1 automatic, 0 off, 1 to 3 with growing
 * effort (int, default -1, range -1 to 3). */
#define ZLV_PARAM_REPEATPRESOLVE                     2064
#define ZLVPARAM_Preprocessing_RepeatPresolve        2064
/* Probing time limit in seconds (double, default 1e+75, range 0 to 1e+75). */
#define ZLV_PARAM_PROBETIME                          2065
#define ZLVPARAM_MIP_Limits_ProbeTime                2065
/* Repair of infeasible MIP starts: -1 off, 0 automatic, n attempts (long,
 * default 0, range -1 to 9223372036800000000). */
#define ZLV_PARAM_REPAIRTRIES                        2067
#define ZLVPARAM_MIP_Limits_RepairTries              2067
/* Tolerance of the linearised constraints (0: the constraint's own) (double,
 * default 0.001, range 0 to 1e+75). */
#define ZLV_PARAM_EPLIN                              2068
#define ZLVPARAM_MIP_Tolerances_Linearization        2068
/* Feasibility relaxation tolerance (double, default 1e-06, range 0 to
 * 1e+20). */
#define ZLV_PARAM_EPRELAX                            2073
#define ZLVPARAM_Feasopt_Tolerance                   2073
/* Feasibility pump: -1 off, 0 automatic, 1 feasibility only, 2 with the
 * objective (int, default 0, range -1 to 2). */
#define ZLV_PARAM_FPHEUR                             2098
#define ZLVPARAM_MIP_Strategy_FPHeur                 2098
/* Cuts of one kind allowed (int, default 2100000000, range 0 to 2100000000). */
#define ZLV_PARAM_EACHCUTLIM                         2102
#define ZLVPARAM_MIP_Limits_EachCutLimit             2102
/* Solution pool capacity (int, default 2100000000, range 0 to 2100000000). */
#define ZLV_PARAM_SOLNPOOLCAPACITY                   2103
#define ZLVPARAM_MIP_Pool_Capacity                   2103
/* Solution pool replacement when full: 0 first position, 1 worst objective,
 * 2 least diverse (int, default 0, range 0 to 2). */
#define ZLV_PARAM_SOLNPOOLREPLACE                    2104
#define ZLVPARAM_MIP_Pool_Replace                    2104
/* Solution pool relative gap: solutions kept within it of the incumbent
 * (double, default 1e+75, range 0 to 1e+75). */
#define ZLV_PARAM_SOLNPOOLGAP                        2105
#define ZLVPARAM_MIP_Pool_RelGap                     2105
/* Solution pool absolute gap: solutions kept within it of the incumbent
 * (double, default 1e+75, range 0 to 1e+75). */
#define ZLV_PARAM_SOLNPOOLAGAP                       2106
#define ZLVPARAM_MIP_Pool_AbsGap                     2106
/* Solution pool intensity: 0 automatic, 1 to 4 more solutions sought (int,
 * default 0, range 0 to 4). */
#define ZLV_PARAM_SOLNPOOLINTENSITY                  2107
#define ZLVPARAM_MIP_Pool_Intensity                  2107
/* Populate: solutions sought (int, default 20, range 1 to 2100000000). */
#define ZLV_PARAM_POPULATELIM                        2108
#define ZLVPARAM_MIP_Limits_Populate                 2108
/* MIP search: 0 automatic, 1 traditional branch and cut, 2 dynamic search
 * (int, default 0, range 0 to 2). */
#define ZLV_PARAM_MIPSEARCH                          2109
#define ZLVPARAM_MIP_Strategy_Search                 2109
/* Relaxations of MIQCP nodes: 0 automatic, 1 quadratic, 2 linear outer
 * approximation (int, default 0, range 0 to 2). */
#define ZLV_PARAM_MIQCPSTRAT                         2110
#define ZLVPARAM_MIP_Strategy_MIQCPStrat             2110
/* Zero-half cuts, a cut level (int, default 0, range -1 to 2). */
#define ZLV_PARAM_ZEROHALFCUTS                       2111
#define ZLVPARAM_MIP_Cuts_ZeroHalfCut                2111
/* Effort spent in heuristics, as a multiple of the default (double, default
 * 1, range 0 to 1e+75). */
#define ZLV_PARAM_HEUREFFORT                         2120
#define ZLVPARAM_MIP_Strategy_HeuristicEffort        2120
/* Polishing starts at this absolute MIP gap (double, default 0, range 0 to
 * 1e+20). */
#define ZLV_PARAM_POLISHAFTEREPAGAP                  2126
#define ZLVPARAM_MIP_PolishAfter_AbsMIPGap           2126
/* Polishing starts at this relative MIP gap (double, default 0, range 0 to
 * 1). */
#define ZLV_PARAM_POLISHAFTEREPGAP                   2127
#define ZLVPARAM_MIP_PolishAfter_MIPGap              2127
/* Polishing starts after this many nodes (long, default 9223372036800000000,
 * range 0 to 9223372036800000000). */
#define ZLV_PARAM_POLISHAFTERNODE                    2128
#define ZLVPARAM_MIP_PolishAfter_Nodes               2128
/* Polishing starts after this many incumbents (long, default
 * 9223372036800000000, range 1 to 9223372036800000000). */
#define ZLV_PARAM_POLISHAFTERINTSOL                  2129
#define ZLVPARAM_MIP_PolishAfter_Solutions           2129
/* Polishing starts after this many seconds (double, default 1e+75, range 0
 * to 1e+75). */
#define ZLV_PARAM_POLISHAFTERTIME                    2130
#define ZLVPARAM_MIP_PolishAfter_Time                2130
/* Multi-commodity flow cuts, a cut level (int, default 0, range -1 to 2). */
#define ZLV_PARAM_MCFCUTS                            2134
#define ZLVPARAM_MIP_Cuts_MCFCut                     2134
/* Condition-number statistics of the node bases: -1 off, 0 automatic, 1 and
 * 2 gathered more often (int, default 0, range -1 to 2). */
#define ZLV_PARAM_MIPKAPPASTATS                      2137
#define ZLVPARAM_MIP_Strategy_KappaStats             2137
/* Threads of the auxiliary root tasks: -1 off, 0 automatic, n at most n
 * (int, default 0, range -1 to 2100000000). */
#define ZLV_PARAM_AUXROOTTHREADS                     2139
#define ZLVPARAM_MIP_Limits_AuxRootThreads           2139
/* Prefix of the files each incumbent is written to; empty writes none
 * (string, default ""). */
#define ZLV_PARAM_INTSOLFILEPREFIX                   2143
#define ZLVPARAM_Output_IntSolFilePrefix             2143
/* Probing time limit in deterministic ticks (double, default 1e+75, range 0
 * to 1e+75). */
#define ZLV_PARAM_PROBEDETTIME                       2150
#define ZLVPARAM_MIP_Limits_ProbeDetTime             2150
/* Polishing starts after this many deterministic ticks (double, default
 * 1e+75, range 0 to 1e+75). */
#define ZLV_PARAM_POLISHAFTERDETTIME                 2151
#define ZLVPARAM_MIP_PolishAfter_DetTime             2151
/* Lift-and-project cuts, a cut level (int, default 0, range -1 to 3). */
#define ZLV_PARAM_LANDPCUTS                          2152
#define ZLVPARAM_MIP_Cuts_LiftProj                   2152
/* Cuts at tree nodes, a cut level (int, default 0, range -1 to 3). */
#define ZLV_PARAM_NODECUTS                           2157
#define ZLVPARAM_MIP_Cuts_Nodecuts                   2157
/* Locally valid implied-bound cuts, a cut level (int, default 0, range -1 to
 * 3). */
#define ZLV_PARAM_LOCALIMPLBD                        2181
#define ZLVPARAM_MIP_Cuts_LocalImplied               2181
/* Boolean quadric polytope cuts, a cut level (int, default 0, range -1 to
 * 3). */
#define ZLV_PARAM_BQPCUTS                            2195
#define ZLVPARAM_MIP_Cuts_BQP                        2195
/* Reformulation-linearisation cuts, a cut level (int, default 0, range -1 to
 * 3). */
#define ZLV_PARAM_RLTCUTS                            2196
#define ZLVPARAM_MIP_Cuts_RLT                        2196
/* Sub-MIP root algorithm, an algorithm code (0 as the MIP's) (int, default
 * 0, range 0 to 5). */
#define ZLV_PARAM_SUBMIPSTARTALG                     2205
#define ZLVPARAM_MIP_SubMIP_StartAlg                 2205
/* Sub-MIP node algorithm, an algorithm code (0 as the MIP's) (int, default
 * 0, range 0 to 5). */
#define ZLV_PARAM_SUBMIPSUBALG                       2206
#define ZLVPARAM_MIP_SubMIP_SubAlg                   2206
/* Sub-MIP scaling, as ZLV_PARAM_SCAIND (int, default 0, range -1 to 1). */
#define ZLV_PARAM_SUBMIPSCAIND                       2207
#define ZLVPARAM_MIP_SubMIP_Scale                    2207
/* Sub-MIP node limit (long, default 500, range 1 to 9223372036800000000). */
#define ZLV_PARAM_SUBMIPNODELIMIT                    2212
#define ZLVPARAM_MIP_SubMIP_NodeLimit                2212
/* Type-1 special ordered sets reformulated: -1 never, 0 automatic, 1 always
 * (int, default 0, range -1 to 1). */
#define ZLV_PARAM_SOS1REFORM                         2230
#define ZLVPARAM_Preprocessing_SOS1Reform            2230
/* Type-2 special ordered sets reformulated: -1 never, 0 automatic, 1 always
 * (int, default 0, range -1 to 1). */
#define ZLV_PARAM_SOS2REFORM                         2231
#define ZLVPARAM_Preprocessing_SOS2Reform            2231
/* The search stops once a minimisation's best bound reaches this objective
 * (double, default -1e+75, range -1e+75 to 1e+75). */
#define ZLV_PARAM_LOWEROBJSTOP                       2233
#define ZLVPARAM_MIP_Limits_LowerObjStop             2233
/* The search stops once a maximisation's best bound reaches this objective
 * (double, default 1e+75, range -1e+75 to 1e+75). */
#define ZLV_PARAM_UPPEROBJSTOP                       2234
#define ZLVPARAM_MIP_Limits_UpperObjStop             2234
/* Barrier convergence tolerance of the complementarity (double, default
 * 1e-08, range 1e-12 to 1e+75). */
#define ZLV_PARAM_BAREPCOMP                          3002
#define ZLVPARAM_Barrier_ConvergeTol                 3002
/* Barrier: growth of the iterates beyond which the problem counts as
 * unbounded (double, default 1000000000000, range 1 to 1e+75). */
#define ZLV_PARAM_BARGROWTH                          3003
#define ZLVPARAM_Barrier_Limits_Growth               3003
/* Barrier: objective range beyond which the problem counts as unbounded
 * (double, default 1e+20, range 0 to 1e+75). */
#define ZLV_PARAM_BAROBJRNG                          3004
#define ZLVPARAM_Barrier_Limits_ObjRange             3004
/* Barrier algorithm variant: 0 automatic, 1 to 3 one fixed variant (int,
 * default 0, range 0 to 3). */
#define ZLV_PARAM_BARALG                             3007
#define ZLVPARAM_Barrier_Algorithm                   3007
/* Barrier: columns with more entries count as dense, 0 automatic (int,
 * default 0, range 0 to 2100000000). */
#define ZLV_PARAM_BARCOLNZ                           3009
#define ZLVPARAM_Barrier_ColNonzeros                 3009
/* Barrier log: 0 none, 1 per iteration, 2 more detail (int, default 1, range
 * 0 to 2). */
#define ZLV_PARAM_BARDISPLAY                         3010
#define ZLVPARAM_Barrier_Display                     3010
/* Barrier iteration limit (long, default 9223372036800000000, range 0 to
 * 9223372036800000000). */
#define ZLV_PARAM_BARITLIM                           3012
#define ZLVPARAM_Barrier_Limits_Iteration            3012
/* Barrier corrections per iteration: -1 automatic (long, default -1, range
 * -1 to 9223372036800000000). */
#define ZLV_PARAM_BARMAXCOR                          3013
#define ZLVPARAM_Barrier_Limits_Corrections          3013
/* Barrier ordering: 0 automatic, 1 approximate minimum degree, 2 approximate
 * minimum fill, 3 nested dissection (int, default 0, range 0 to 3). */
#define ZLV_PARAM_BARORDER                           3014
#define ZLVPARAM_Barrier_Ordering                    3014
/* Barrier starting point, 1 to 4 (int, default 1, range 1 to 4). */
#define ZLV_PARAM_BARSTARTALG                        3017
#define ZLVPARAM_Barrier_StartAlg                    3017
/* Barrier crossover: 0 automatic, 1 primal, 2 dual, other values none (int,
 * default 0, range 0 to 2). */
#define ZLV_PARAM_BARCROSSALG                        3018
#define ZLVPARAM_Barrier_Crossover                   3018
/* Barrier convergence tolerance of quadratically constrained models (double,
 * default 1e-07, range 1e-12 to 1e+75). */
#define ZLV_PARAM_BARQCPEPCOMP                       3020
#define ZLVPARAM_Barrier_QCPConvergeTol              3020
/* Model reading: quadratic nonzeros to make room for at first (long, default
 * 5000, range 0 to 9223372036800000000). */
#define ZLV_PARAM_QPNZREADLIM                        4001
#define ZLVPARAM_Read_QPNonzeros                     4001
/* Duals of quadratic constraints: 0 none, 1 when possible, 2 forced (int,
 * default 1, range 0 to 2). */
#define ZLV_PARAM_CALCQCPDUALS                       4003
#define ZLVPARAM_Preprocessing_QCPDuals              4003
/* Indefinite quadratic objectives repaired to positive semidefinite when
 * possible: 0 no, 1 yes (int, default 1, range 0 to 1). */
#define ZLV_PARAM_QPMAKEPSDIND                       4010
#define ZLVPARAM_Preprocessing_QPMakePSD             4010
/* Linearisation of products in quadratic terms: -1 automatic, 0 off, 1 on
 * (int, default -1, range -1 to 1). */
#define ZLV_PARAM_QTOLININD                          4012
#define ZLVPARAM_Preprocessing_QToLin                4012
/* Network simplex iteration limit (long, default 9223372036800000000, range
 * 0 to 9223372036800000000). */
#define ZLV_PARAM_NETITLIM                           5001
#define ZLVPARAM_Network_Iterations                  5001
/* Network simplex optimality tolerance (double, default 1e-06, range 1e-11
 * to 0.1). */
#define ZLV_PARAM_NETEPOPT                           5002
#define ZLVPARAM_Network_Tolerances_Optimality       5002
/* Network simplex feasibility tolerance (double, default 1e-06, range 1e-11
 * to 0.1). */
#define ZLV_PARAM_NETEPRHS                           5003
#define ZLVPARAM_Network_Tolerances_Feasibility      5003
/* Network simplex pricing: 0 automatic, 1 partial, 2 multiple partial, 3
 * candidate list (int, default 0, range 0 to 3). */
#define ZLV_PARAM_NETPPRIIND                         5004
#define ZLVPARAM_Network_Pricing                     5004
/* Network simplex log: 0 none, 1 summary, 2 every iteration (int, default 2,
 * range 0 to 2). */
#define ZLV_PARAM_NETDISPLAY                         5005
#define ZLVPARAM_Network_Display                     5005
/* --- end section: parameters --- */

/* Internal parameters have no names and are set by number (ZLVsetintparam,
 * ZLVsetdblparam, parameter files); the changed-parameter query does not list
 * them. Those a user may want:
 *   2092  MIP: independent components of the model solved apart, -1 off,
 *         0 automatic, 1 to 3 more (int, default 0, range -1 to 3).
 *   2096  MIP presolve: a binary's coefficient above this value (and above
 *         the row's excess) is a big-M term whose row becomes an indicator
 *         constraint; values above 5e74 leave the rows alone (double,
 *         default 1e+75, range 0.001 to 1e+75).
 *   2140  MIP: conflict analysis of infeasible and cut-off node LPs, -1 off,
 *         0 automatic, 1 and 2 more (int, default 0, range -1 to 2).
 *   2149  MIP: heuristics before the root LP, -1 none, 0 automatic (3),
 *         1 no sequential stage, 2 the first stage, 3 and 4 all stages (int,
 *         default 0, range -1 to 4).
 *   2204  MIP: all-different sums found at the root, 0 off, 1 on (int,
 *         default 1, range 0 to 1).
 *   2214  MIP: projected aggregation cover cuts, a cut level (int, default 0,
 *         range -1 to 3). */

/* Environment variables the library reads:
 *   QELT_ZELVO_PARAMETER_FILE    path of a parameter file read when a
 *       top-level environment is opened; a line on standard error says
 *       whether reading it succeeded.
 *   QELT_ZELVO_PARAMETER_STRING  parameter file lines, separated by ';',
 *       applied after that file, all or nothing, when a top-level
 *       environment is opened; a line on standard error gives the result.
 *   ZELVO_SAVFILE_VERSION  format of binary problem files: a decimal value
 *       below 1 reads every one with the legacy reader; unset or any other
 *       text means 1 (files of the current SAV format are recognised).
 *   ZELVO_OLDSTYLE_UNCRUSH  "yes" maps LP solutions back from the presolved
 *       problem through the column map only (no duals); read at every
 *       mapping.
 * Attribute values of XML files read by the library expand $(NAME) to the
 * value of the environment variable NAME ($$ gives one $). */

/* ---- Operations ------------------------------------------------------- */
/* --- begin section: operations (api owner; generated from the operation list) --- */
/* Handles of the operations below that are not environment objects. */
typedef struct zlvcallbackcontext ZLVCALLBACKCONTEXT;
typedef ZLVCALLBACKCONTEXT *ZLVCALLBACKCONTEXTptr;
typedef struct zlvserializer ZLVSERIALIZER;
typedef ZLVSERIALIZER *ZLVSERIALIZERptr;
typedef const ZLVSERIALIZER *ZLVCSERIALIZERptr;
typedef struct zlvdeserializer ZLVDESERIALIZER;
typedef ZLVDESERIALIZER *ZLVDESERIALIZERptr;
typedef const ZLVDESERIALIZER *ZLVCDESERIALIZERptr;

/* Functions the caller hands to the library. */
typedef void (*ZLVmsgfunction)(void *handle, const char *text);
typedef int (*ZLVcallbackfunction)(ZLVCALLBACKCONTEXTptr context,
                                   ZLVLONG contextid, void *handle);
typedef int (*ZLVmodelasstfunction)(int issueid, const char *message,
                                    void *handle);
typedef int (*ZLVlpcallbackfunction)(ZLVCENVptr env, void *cbdata,
                                     int wherefrom, void *handle);
typedef ZLVlpcallbackfunction ZLVnetcallbackfunction;
typedef ZLVlpcallbackfunction ZLVtuningcallbackfunction;
typedef ZLVlpcallbackfunction ZLVcallbackfunctionlegacy;
typedef int (*ZLVprofcallbackfunction)(ZLVCENVptr env, int phase,
                                       void *handle);
typedef int (*ZLVbranchcallbackfunction)(ZLVCENVptr env, void *cbdata,
                                         int wherefrom, void *handle,
                                         int brtype, int sos, int nodecnt,
                                         int bdcnt, const int *nodebeg,
                                         const int *indices, const char *lu,
                                         const double *bd,
                                         const double *nodeest,
                                         int *useraction_p);
typedef int (*ZLVcutcallbackfunction)(ZLVCENVptr env, void *cbdata,
                                      int wherefrom, void *handle,
                                      int *useraction_p);
typedef int (*ZLVheuristiccallbackfunction)(ZLVCENVptr env, void *cbdata,
                                            int wherefrom, void *handle,
                                            double *objval_p, double *x,
                                            int *checkfeas_p,
                                            int *useraction_p);
typedef int (*ZLVincumbentcallbackfunction)(ZLVCENVptr env, void *cbdata,
                                            int wherefrom, void *handle,
                                            double objval, double *x,
                                            int *isfeas_p,
                                            int *useraction_p);
typedef int (*ZLVsolvecallbackfunction)(ZLVCENVptr env, void *cbdata,
                                        int wherefrom, void *handle,
                                        int *useraction_p);
typedef void (*ZLVdeletenodecallbackfunction)(ZLVCENVptr env, int wherefrom,
                                              void *handle, int seqnum,
                                              void *nodehandle);
typedef int (*ZLVnodecallbackfunction)(ZLVCENVptr env, void *cbdata,
                                       int wherefrom, void *handle,
                                       int *nodeindex_p, int *useraction_p);

/* ==== ZLV functions (32-bit counts and sizes) ==== */

/* Environments, channels and messages. */
ZLVLIBAPI int ZLVaddfuncdest(ZLVCENVptr env, ZLVCHANNELptr channel, void *handle, ZLVmsgfunction callback);
ZLVLIBAPI int ZLVcloseZELVO(ZLVENVptr *env_p);
ZLVLIBAPI int ZLVdelfuncdest(ZLVCENVptr env, ZLVCHANNELptr channel, void *handle, ZLVmsgfunction callback);
ZLVLIBAPI int ZLVdeserializercreate(ZLVDESERIALIZERptr *d, ZLVLONG size, const void *buffer);
ZLVLIBAPI void ZLVdeserializerdestroy(ZLVDESERIALIZERptr d);
ZLVLIBAPI ZLVLONG ZLVdeserializerleft(ZLVCDESERIALIZERptr d);
ZLVLIBAPI int ZLVdisconnectchannel(ZLVCENVptr env, ZLVCHANNELptr channel);
ZLVLIBAPI void ZLVfinalize(void);
ZLVLIBAPI int ZLVflushchannel(ZLVCENVptr env, ZLVCHANNELptr channel);
ZLVLIBAPI int ZLVflushstdchannels(ZLVCENVptr env);
ZLVLIBAPI int ZLVgetchannels(ZLVCENVptr env, ZLVCHANNELptr *results, ZLVCHANNELptr *warning, ZLVCHANNELptr *error, ZLVCHANNELptr *log);
ZLVLIBAPI int ZLVgetdettime(ZLVCENVptr env, double *ticks);
ZLVLIBAPI char *ZLVgeterrorstring(ZLVCENVptr env, int code, char *buffer);
ZLVLIBAPI int ZLVgetlogfilename(ZLVCENVptr env, char *buffer, ZLVSIZE size, ZLVSIZE *surplus);
ZLVLIBAPI int ZLVgetnumcores(ZLVCENVptr env, int *cores);
ZLVLIBAPI int ZLVgettime(ZLVCENVptr env, double *seconds);
ZLVLIBAPI void ZLVinitialize(void);
ZLVLIBAPI int ZLVmsgstr(ZLVCHANNELptr channel, const char *text);
ZLVLIBAPI ZLVENVptr ZLVopenZELVO(int *status_p);
ZLVLIBAPI int ZLVserializercreate(ZLVSERIALIZERptr *s);
ZLVLIBAPI void ZLVserializerdestroy(ZLVSERIALIZERptr s);
ZLVLIBAPI ZLVLONG ZLVserializerlength(ZLVCSERIALIZERptr s);
ZLVLIBAPI const void *ZLVserializerpayload(ZLVCSERIALIZERptr s);
ZLVLIBAPI int ZLVsetlogfilename(ZLVCENVptr env, const char *name, const char *mode);
/* The optimisers poll *flag (a relaxed atomic load) and stop as aborted
 * by the user while it is nonzero; it stays in force for later solves
 * until it is cleared or NULL is set. Another thread raises it with an
 * atomic store, e.g. __atomic_store_n(flag, 1, __ATOMIC_RELAXED) with GCC
 * or Clang: a plain assignment races with the poll. */
ZLVLIBAPI int ZLVsetterminate(ZLVENVptr env, volatile int *flag);
ZLVLIBAPI const char *ZLVversion(ZLVCENVptr env);
ZLVLIBAPI int ZLVversionnumber(ZLVCENVptr env, int *version_p);

/* Parameters and parameter sets. */
ZLVLIBAPI int ZLVgetchgparam(ZLVCENVptr env, int *count, int *ids, int space, int *surplus);
ZLVLIBAPI int ZLVgetdblparam(ZLVCENVptr env, int id, double *value);
ZLVLIBAPI int ZLVgetintparam(ZLVCENVptr env, int id, ZLVINT *value);
ZLVLIBAPI int ZLVgetlongparam(ZLVCENVptr env, int id, ZLVLONG *value);
ZLVLIBAPI int ZLVgetparamhiername(ZLVCENVptr env, int id, char *buffer);
ZLVLIBAPI int ZLVgetparamname(ZLVCENVptr env, int id, char *buffer);
ZLVLIBAPI int ZLVgetparamnum(ZLVCENVptr env, const char *name, int *id);
ZLVLIBAPI int ZLVgetparamtype(ZLVCENVptr env, int id, int *type);
ZLVLIBAPI int ZLVgetstrparam(ZLVCENVptr env, int id, char *buffer);
ZLVLIBAPI int ZLVinfodblparam(ZLVCENVptr env, int id, double *def, double *min, double *max);
ZLVLIBAPI int ZLVinfointparam(ZLVCENVptr env, int id, ZLVINT *def, ZLVINT *min, ZLVINT *max);
ZLVLIBAPI int ZLVinfolongparam(ZLVCENVptr env, int id, ZLVLONG *def, ZLVLONG *min, ZLVLONG *max);
ZLVLIBAPI int ZLVinfostrparam(ZLVCENVptr env, int id, char *buffer);
ZLVLIBAPI int ZLVparamsetadddbl(ZLVCENVptr env, ZLVPARAMSETptr set, int id, double value);
ZLVLIBAPI int ZLVparamsetaddint(ZLVCENVptr env, ZLVPARAMSETptr set, int id, ZLVINT value);
ZLVLIBAPI int ZLVparamsetaddlong(ZLVCENVptr env, ZLVPARAMSETptr set, int id, ZLVLONG value);
ZLVLIBAPI int ZLVparamsetaddstr(ZLVCENVptr env, ZLVPARAMSETptr set, int id, const char *text);
ZLVLIBAPI int ZLVparamsetapply(ZLVENVptr env, ZLVCPARAMSETptr set);
ZLVLIBAPI int ZLVparamsetcopy(ZLVCENVptr env, ZLVPARAMSETptr target, ZLVCPARAMSETptr source);
ZLVLIBAPI ZLVPARAMSETptr ZLVparamsetcreate(ZLVCENVptr env, int *status_p);
ZLVLIBAPI int ZLVparamsetdel(ZLVCENVptr env, ZLVPARAMSETptr set, int id);
ZLVLIBAPI int ZLVparamsetfree(ZLVCENVptr env, ZLVPARAMSETptr *setp);
ZLVLIBAPI int ZLVparamsetgetdbl(ZLVCENVptr env, ZLVCPARAMSETptr set, int id, double *value);
ZLVLIBAPI int ZLVparamsetgetids(ZLVCENVptr env, ZLVCPARAMSETptr set, int *count, int *ids, int space, int *surplus);
ZLVLIBAPI int ZLVparamsetgetint(ZLVCENVptr env, ZLVCPARAMSETptr set, int id, ZLVINT *value);
ZLVLIBAPI int ZLVparamsetgetlong(ZLVCENVptr env, ZLVCPARAMSETptr set, int id, ZLVLONG *value);
ZLVLIBAPI int ZLVparamsetgetstr(ZLVCENVptr env, ZLVCPARAMSETptr set, int id, char *buffer);
ZLVLIBAPI int ZLVparamsetreadcopy(ZLVENVptr env, ZLVPARAMSETptr set, const char *name);
ZLVLIBAPI int ZLVparamsetwrite(ZLVCENVptr env, ZLVCPARAMSETptr set, const char *name);
ZLVLIBAPI int ZLVreadcopyparam(ZLVENVptr env, const char *name);
ZLVLIBAPI int ZLVsetdblparam(ZLVENVptr env, int id, double value);
ZLVLIBAPI int ZLVsetdefaults(ZLVENVptr env);
ZLVLIBAPI int ZLVsetintparam(ZLVENVptr env, int id, ZLVINT value);
ZLVLIBAPI int ZLVsetlongparam(ZLVENVptr env, int id, ZLVLONG value);
ZLVLIBAPI int ZLVsetstrparam(ZLVENVptr env, int id, const char *text);
ZLVLIBAPI int ZLVwriteparam(ZLVCENVptr env, const char *name);

/* Generic callbacks: registration and the context functions. */
ZLVLIBAPI int ZLVcallbackabort(ZLVCALLBACKCONTEXTptr context);
ZLVLIBAPI int ZLVcallbackaddusercuts(ZLVCALLBACKCONTEXTptr context, int rcnt, ZLVNNZ nzcnt, const double *rhs, const char *sense, const ZLVNNZ *beg, const int *ind, const double *val, const int *purgeable, const int *local);
ZLVLIBAPI int ZLVcallbackcandidateispoint(ZLVCALLBACKCONTEXTptr context, int *ispoint);
ZLVLIBAPI int ZLVcallbackcandidateisray(ZLVCALLBACKCONTEXTptr context, int *isray);
ZLVLIBAPI int ZLVcallbackexitcutloop(ZLVCALLBACKCONTEXTptr context);
ZLVLIBAPI int ZLVcallbackgetcandidatepoint(ZLVCALLBACKCONTEXTptr context, double *x, int begin, int end, double *obj);
ZLVLIBAPI int ZLVcallbackgetcandidateray(ZLVCALLBACKCONTEXTptr context, double *ray, int begin, int end);
ZLVLIBAPI int ZLVcallbackgetfunc(ZLVCENVptr env, ZLVCLPptr lp, ZLVLONG *mask, ZLVcallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVcallbackgetgloballb(ZLVCALLBACKCONTEXTptr context, double *lb, int begin, int end);
ZLVLIBAPI int ZLVcallbackgetglobalub(ZLVCALLBACKCONTEXTptr context, double *ub, int begin, int end);
ZLVLIBAPI int ZLVcallbackgetincumbent(ZLVCALLBACKCONTEXTptr context, double *x, int begin, int end, double *obj);
ZLVLIBAPI int ZLVcallbackgetinfodbl(ZLVCALLBACKCONTEXTptr context, int what, double *data);
ZLVLIBAPI int ZLVcallbackgetinfoint(ZLVCALLBACKCONTEXTptr context, int what, ZLVINT *data);
ZLVLIBAPI int ZLVcallbackgetinfolong(ZLVCALLBACKCONTEXTptr context, int what, ZLVLONG *data);
ZLVLIBAPI int ZLVcallbackgetlocallb(ZLVCALLBACKCONTEXTptr context, double *lb, int begin, int end);
ZLVLIBAPI int ZLVcallbackgetlocalub(ZLVCALLBACKCONTEXTptr context, double *ub, int begin, int end);
ZLVLIBAPI int ZLVcallbackgetrelaxationpi(ZLVCALLBACKCONTEXTptr context, double *pi, int begin, int end, double *qcpi, int *qcmark, int qbegin, int qend, double *tolerance);
ZLVLIBAPI int ZLVcallbackgetrelaxationpoint(ZLVCALLBACKCONTEXTptr context, double *x, int begin, int end, double *obj);
ZLVLIBAPI int ZLVcallbackgetrelaxationstatus(ZLVCALLBACKCONTEXTptr context, int *status, ZLVLONG flags);
ZLVLIBAPI int ZLVcallbackmakebranch(ZLVCALLBACKCONTEXTptr context, int varcnt, const int *varind, const char *varlu, const double *varbd, int rcnt, ZLVNNZ nzcnt, const double *rhs, const char *sense, const ZLVNNZ *beg, const int *ind, const double *val, double estimate, ZLVCNT *id);
ZLVLIBAPI int ZLVcallbackpostheursoln(ZLVCALLBACKCONTEXTptr context, int cnt, const int *ind, const double *val, double obj, int strategy);
ZLVLIBAPI int ZLVcallbackprunenode(ZLVCALLBACKCONTEXTptr context);
ZLVLIBAPI int ZLVcallbackrejectcandidate(ZLVCALLBACKCONTEXTptr context, int rcnt, ZLVNNZ nzcnt, const double *rhs, const char *sense, const ZLVNNZ *beg, const int *ind, const double *val);
ZLVLIBAPI int ZLVcallbackrejectcandidatelocal(ZLVCALLBACKCONTEXTptr context, int rcnt, ZLVNNZ nzcnt, const double *rhs, const char *sense, const ZLVNNZ *beg, const int *ind, const double *val);
ZLVLIBAPI int ZLVcallbacksetfunc(ZLVENVptr env, ZLVLPptr lp, ZLVLONG mask, ZLVcallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVgetcallbackinfo(ZLVCENVptr env, void *cbdata, int wherefrom, int which, void *result);
ZLVLIBAPI int ZLVgetlpcallbackfunc(ZLVCENVptr env, ZLVlpcallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVgetnetcallbackfunc(ZLVCENVptr env, ZLVnetcallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVgettuningcallbackfunc(ZLVCENVptr env, ZLVtuningcallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVmodelasstcallbackgetfunc(ZLVCENVptr env, ZLVCLPptr lp, ZLVmodelasstfunction *callback, void **handle);
ZLVLIBAPI int ZLVmodelasstcallbacksetfunc(ZLVENVptr env, ZLVLPptr lp, ZLVmodelasstfunction callback, void *handle);
ZLVLIBAPI int ZLVsetlpcallbackfunc(ZLVENVptr env, ZLVlpcallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVsetnetcallbackfunc(ZLVENVptr env, ZLVnetcallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVsetprofcallbackfunc(ZLVENVptr env, ZLVprofcallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVsettuningcallbackfunc(ZLVENVptr env, ZLVtuningcallbackfunction callback, void *handle);

/* Creating, copying and freeing problems. */
ZLVLIBAPI int ZLVcleanup(ZLVCENVptr env, ZLVLPptr lp, double eps);
ZLVLIBAPI ZLVLPptr ZLVcloneprob(ZLVCENVptr env, ZLVCLPptr lp, int *status_p);
ZLVLIBAPI int ZLVcompletelp(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVcopybase(ZLVCENVptr env, ZLVLPptr lp, const int *cstat, const int *rstat);
ZLVLIBAPI int ZLVcopybasednorms(ZLVCENVptr env, ZLVLPptr lp, const int *cstat, const int *rstat, const double *dnorm);
ZLVLIBAPI int ZLVcopydnorms(ZLVCENVptr env, ZLVLPptr lp, const double *norm, const int *head, int len);
ZLVLIBAPI int ZLVcopylp(ZLVCENVptr env, ZLVLPptr lp, int ccnt, int rcnt, int objsense, const double *obj, const double *rhs, const char *sense, const ZLVNNZ *matbeg, const int *matcnt, const int *matind, const double *matval, const double *lb, const double *ub, const double *rngval);
ZLVLIBAPI int ZLVcopylpwnames(ZLVCENVptr env, ZLVLPptr lp, int ccnt, int rcnt, int objsense, const double *obj, const double *rhs, const char *sense, const ZLVNNZ *matbeg, const int *matcnt, const int *matind, const double *matval, const double *lb, const double *ub, const double *rngval, char **colname, char **rowname);
ZLVLIBAPI int ZLVcopynettolp(ZLVCENVptr env, ZLVLPptr lp, ZLVCNETptr net);
ZLVLIBAPI int ZLVcopypnorms(ZLVCENVptr env, ZLVLPptr lp, const double *cnorm, const double *rnorm, int len);
ZLVLIBAPI int ZLVcopyprotected(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *indices);
ZLVLIBAPI int ZLVcopystart(ZLVCENVptr env, ZLVLPptr lp, const int *cstat, const int *rstat, const double *cprim, const double *rprim, const double *cdual, const double *rdual);
ZLVLIBAPI ZLVLPptr ZLVcreateprob(ZLVCENVptr env, int *status_p, const char *probname);
ZLVLIBAPI int ZLVfreepresolve(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVfreeprob(ZLVCENVptr env, ZLVLPptr *lp_p);
ZLVLIBAPI int ZLVkilldnorms(ZLVLPptr lp);
ZLVLIBAPI int ZLVkillpnorms(ZLVLPptr lp);
ZLVLIBAPI int ZLVunscaleprob(ZLVCENVptr env, ZLVLPptr lp);

/* Model, basis, solution and start files. */
ZLVLIBAPI int ZLVclpwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *filename);
ZLVLIBAPI int ZLVdperwrite(ZLVCENVptr env, ZLVLPptr lp, const char *filename, double epsilon);
ZLVLIBAPI int ZLVdualwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *filename, double *objshift);
ZLVLIBAPI int ZLVembwrite(ZLVCENVptr env, ZLVLPptr lp, const char *filename);
ZLVLIBAPI int ZLVEreadcopybase(ZLVCENVptr env, ZLVLPptr lp, const char *name, const ZLVBYTE *data, ZLVLONG length);
ZLVLIBAPI int ZLVEreadcopysol(ZLVCENVptr env, ZLVLPptr lp, const char *name, const ZLVBYTE *data, ZLVLONG length);
ZLVLIBAPI int ZLVEreadcopystartinfo(ZLVCENVptr env, ZLVLPptr lp, const char *name, const ZLVBYTE *data, ZLVLONG length);
ZLVLIBAPI int ZLVmbasewrite(ZLVCENVptr env, ZLVCLPptr lp, const char *filename);
ZLVLIBAPI int ZLVpperwrite(ZLVCENVptr env, ZLVLPptr lp, const char *filename, double epsilon);
ZLVLIBAPI int ZLVpreslvwrite(ZLVCENVptr env, ZLVLPptr lp, const char *filename, double *objoff);
ZLVLIBAPI int ZLVreadcopyannotations(ZLVCENVptr env, ZLVLPptr lp, const char *filename);
ZLVLIBAPI int ZLVreadcopybase(ZLVCENVptr env, ZLVLPptr lp, const char *filename);
ZLVLIBAPI int ZLVreadcopyprob(ZLVCENVptr env, ZLVLPptr lp, const char *filename, const char *filetype);
ZLVLIBAPI int ZLVreadcopysol(ZLVCENVptr env, ZLVLPptr lp, const char *filename);
ZLVLIBAPI int ZLVreadcopystartinfo(ZLVCENVptr env, ZLVLPptr lp, const char *filename);
ZLVLIBAPI int ZLVsolwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *filename);
ZLVLIBAPI int ZLVsolwritesolnpool(ZLVCENVptr env, ZLVCLPptr lp, int soln, const char *filename);
ZLVLIBAPI int ZLVsolwritesolnpoolall(ZLVCENVptr env, ZLVCLPptr lp, const char *filename);
ZLVLIBAPI int ZLVwriteannotations(ZLVCENVptr env, ZLVCLPptr lp, const char *filename);
ZLVLIBAPI int ZLVwritebendersannotation(ZLVCENVptr env, ZLVCLPptr lp, const char *filename);
ZLVLIBAPI int ZLVwriteprob(ZLVCENVptr env, ZLVCLPptr lp, const char *filename, const char *filetype);

/* Optimisers. */
ZLVLIBAPI int ZLVbaropt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVdualopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVhybbaropt(ZLVCENVptr env, ZLVLPptr lp, int method);
ZLVLIBAPI int ZLVhybnetopt(ZLVCENVptr env, ZLVLPptr lp, int method);
ZLVLIBAPI int ZLVlpopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVmultiobjopt(ZLVCENVptr env, ZLVLPptr lp, const ZLVCPARAMSETptr *paramsets);
ZLVLIBAPI int ZLVprimopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVqpopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVsiftopt(ZLVCENVptr env, ZLVLPptr lp);

/* Bases, pivoting and the tableau. */
ZLVLIBAPI int ZLVbinvacol(ZLVCENVptr env, ZLVCLPptr lp, int j, double *x);
ZLVLIBAPI int ZLVbinvarow(ZLVCENVptr env, ZLVCLPptr lp, int i, double *z);
ZLVLIBAPI int ZLVbinvcol(ZLVCENVptr env, ZLVCLPptr lp, int j, double *x);
ZLVLIBAPI int ZLVbinvrow(ZLVCENVptr env, ZLVCLPptr lp, int i, double *y);
ZLVLIBAPI int ZLVbtran(ZLVCENVptr env, ZLVCLPptr lp, double *y);
ZLVLIBAPI int ZLVdratio(ZLVCENVptr env, ZLVLPptr lp, int *indices, int cnt, double *downratio, double *upratio, int *downenter, int *upenter, int *downstatus, int *upstatus);
ZLVLIBAPI int ZLVftran(ZLVCENVptr env, ZLVCLPptr lp, double *x);
ZLVLIBAPI int ZLVgetgrad(ZLVCENVptr env, ZLVCLPptr lp, int j, int *head, double *y);
ZLVLIBAPI int ZLVgetijrow(ZLVCENVptr env, ZLVCLPptr lp, int i, int j, int *row_p);
ZLVLIBAPI int ZLVmdleave(ZLVCENVptr env, ZLVLPptr lp, const int *indices, int cnt, double *downratio, double *upratio);
ZLVLIBAPI int ZLVpivot(ZLVCENVptr env, ZLVLPptr lp, int jenter, int jleave, int leavestat);
ZLVLIBAPI int ZLVpivotin(ZLVCENVptr env, ZLVLPptr lp, const int *rlist, int rlen);
ZLVLIBAPI int ZLVpivotout(ZLVCENVptr env, ZLVLPptr lp, const int *clist, int clen);
ZLVLIBAPI int ZLVpratio(ZLVCENVptr env, ZLVLPptr lp, int *indices, int cnt, double *downratio, double *upratio, int *downleaving, int *upleaving, int *downleavingstatus, int *upleavingstatus, int *downstatus, int *upstatus);
ZLVLIBAPI int ZLVsetphase2(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVstrongbranch(ZLVCENVptr env, ZLVLPptr lp, const int *indices, int cnt, double *downobj, double *upobj, ZLVCNT itlim);

/* Crushing, feasibility checks and sensitivity. */
ZLVLIBAPI int ZLVboundsa(ZLVCENVptr env, ZLVCLPptr lp, int begin, int end, double *lblower, double *lbupper, double *ublower, double *ubupper);
ZLVLIBAPI int ZLVcheckdfeas(ZLVCENVptr env, ZLVLPptr lp, int *infeas_p);
ZLVLIBAPI int ZLVcheckpfeas(ZLVCENVptr env, ZLVLPptr lp, int *infeas_p);
ZLVLIBAPI int ZLVchecksoln(ZLVCENVptr env, ZLVLPptr lp, int *lpstatus_p);
ZLVLIBAPI int ZLVcrushform(ZLVCENVptr env, ZLVCLPptr lp, int len, const int *ind, const double *val, int *plen, double *poffset, int *pind, double *pval);
ZLVLIBAPI int ZLVcrushpi(ZLVCENVptr env, ZLVCLPptr lp, const double *pi, double *prepi);
ZLVLIBAPI int ZLVcrushx(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *prex);
ZLVLIBAPI int ZLVdjfrompi(ZLVCENVptr env, ZLVCLPptr lp, const double *pi, double *dj);
ZLVLIBAPI int ZLVobjsa(ZLVCENVptr env, ZLVCLPptr lp, int begin, int end, double *lower, double *upper);
ZLVLIBAPI int ZLVqpdjfrompi(ZLVCENVptr env, ZLVCLPptr lp, const double *pi, const double *x, double *dj);
ZLVLIBAPI int ZLVqpuncrushpi(ZLVCENVptr env, ZLVCLPptr lp, double *pi, const double *prepi, const double *x);
ZLVLIBAPI int ZLVrhssa(ZLVCENVptr env, ZLVCLPptr lp, int begin, int end, double *lower, double *upper);
ZLVLIBAPI int ZLVslackfromx(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *slack);
ZLVLIBAPI int ZLVuncrushform(ZLVCENVptr env, ZLVCLPptr lp, int len, const int *ind, const double *val, int *plen, double *poffset, int *pind, double *pval);
ZLVLIBAPI int ZLVuncrushpi(ZLVCENVptr env, ZLVCLPptr lp, double *pi, const double *prepi);
ZLVLIBAPI int ZLVuncrushx(ZLVCENVptr env, ZLVCLPptr lp, double *x, const double *prex);

/* Conflicts, feasibility relaxation, tuning and presolve. */
ZLVLIBAPI int ZLVbasicpresolve(ZLVCENVptr env, ZLVLPptr lp, double *redlb, double *redub, int *rstat);
ZLVLIBAPI int ZLVfeasopt(ZLVCENVptr env, ZLVLPptr lp, const double *rhs, const double *rng, const double *lb, const double *ub);
ZLVLIBAPI int ZLVfeasoptext(ZLVCENVptr env, ZLVLPptr lp, int grpcnt, ZLVNNZ concnt, const double *grppref, const ZLVNNZ *grpbeg, const int *grpind, const char *grptype);
ZLVLIBAPI int ZLVgetprestat(ZLVCENVptr env, ZLVCLPptr lp, int *prestat, int *pcstat, int *prstat, int *ocstat, int *orstat);
ZLVLIBAPI int ZLVgetredlp(ZLVCENVptr env, ZLVCLPptr lp, ZLVCLPptr *redlp);
ZLVLIBAPI int ZLVpresolve(ZLVCENVptr env, ZLVLPptr lp, int method);
ZLVLIBAPI int ZLVrefineconflict(ZLVCENVptr env, ZLVLPptr lp, int *confnumrows, int *confnumcols);
ZLVLIBAPI int ZLVrefineconflictext(ZLVCENVptr env, ZLVLPptr lp, ZLVNNZ grpcnt, ZLVNNZ concnt, const double *grppref, const ZLVNNZ *grpbeg, const int *grpind, const char *grptype);
ZLVLIBAPI int ZLVrobustopt(ZLVCENVptr env, ZLVLPptr lp, ZLVLPptr lblp, ZLVLPptr ublp, double objchg, const double *maxchg);
ZLVLIBAPI int ZLVtuneparam(ZLVENVptr env, ZLVLPptr lp, int intcnt, const int *intnum, const int *intval, int dblcnt, const int *dblnum, const double *dblval, int strcnt, const int *strnum, char **strval, int *tunestat);
ZLVLIBAPI int ZLVtuneparamprobset(ZLVENVptr env, int filecnt, char **filename, char **filetype, int intcnt, const int *intnum, const int *intval, int dblcnt, const int *dblnum, const double *dblval, int strcnt, const int *strnum, char **strval, int *tunestat);

/* Adding and deleting rows and columns. */
ZLVLIBAPI int ZLVaddcols(ZLVCENVptr env, ZLVLPptr lp, int ccnt, ZLVNNZ nzcnt, const double *obj, const ZLVNNZ *cmatbeg, const int *cmatind, const double *cmatval, const double *lb, const double *ub, char **colname);
ZLVLIBAPI int ZLVaddrows(ZLVCENVptr env, ZLVLPptr lp, int ccnt, int rcnt, ZLVNNZ nzcnt, const double *rhs, const char *sense, const ZLVNNZ *rmatbeg, const int *rmatind, const double *rmatval, char **colname, char **rowname);
ZLVLIBAPI int ZLVdelcols(ZLVCENVptr env, ZLVLPptr lp, int begin, int end);
ZLVLIBAPI int ZLVdelnames(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVdelrows(ZLVCENVptr env, ZLVLPptr lp, int begin, int end);
ZLVLIBAPI int ZLVdelsetcols(ZLVCENVptr env, ZLVLPptr lp, int *delstat);
ZLVLIBAPI int ZLVdelsetrows(ZLVCENVptr env, ZLVLPptr lp, int *delstat);
ZLVLIBAPI int ZLVnewcols(ZLVCENVptr env, ZLVLPptr lp, int ccnt, const double *obj, const double *lb, const double *ub, const char *xctype, char **colname);
ZLVLIBAPI int ZLVnewrows(ZLVCENVptr env, ZLVLPptr lp, int rcnt, const double *rhs, const char *sense, const double *rngval, char **rowname);
ZLVLIBAPI int ZLVpreaddrows(ZLVCENVptr env, ZLVLPptr lp, int rcnt, ZLVNNZ nzcnt, const double *rhs, const char *sense, const ZLVNNZ *rmatbeg, const int *rmatind, const double *rmatval, char **rowname);

/* Changing coefficients, bounds, senses, types and names. */
ZLVLIBAPI int ZLVchgbds(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const char *lu, const double *bd);
ZLVLIBAPI int ZLVchgcoef(ZLVCENVptr env, ZLVLPptr lp, int i, int j, double value);
ZLVLIBAPI int ZLVchgcoeflist(ZLVCENVptr env, ZLVLPptr lp, ZLVNNZ cnt, const int *rowind, const int *colind, const double *val);
ZLVLIBAPI int ZLVchgcolname(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, char **names);
ZLVLIBAPI int ZLVchgname(ZLVCENVptr env, ZLVLPptr lp, int key, int index, const char *name);
ZLVLIBAPI int ZLVchgobj(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const double *val);
ZLVLIBAPI int ZLVchgobjoffset(ZLVCENVptr env, ZLVLPptr lp, double offset);
ZLVLIBAPI int ZLVchgobjsen(ZLVCENVptr env, ZLVLPptr lp, int sense);
ZLVLIBAPI int ZLVchgprobname(ZLVCENVptr env, ZLVLPptr lp, const char *name);
ZLVLIBAPI int ZLVchgprobtype(ZLVCENVptr env, ZLVLPptr lp, int type);
ZLVLIBAPI int ZLVchgprobtypesolnpool(ZLVCENVptr env, ZLVLPptr lp, int type, int soln);
ZLVLIBAPI int ZLVchgrhs(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const double *val);
ZLVLIBAPI int ZLVchgrngval(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const double *val);
ZLVLIBAPI int ZLVchgrowname(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, char **names);
ZLVLIBAPI int ZLVchgsense(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const char *sense);
ZLVLIBAPI int ZLVcopyobjname(ZLVCENVptr env, ZLVLPptr lp, const char *name);
ZLVLIBAPI int ZLVprechgobj(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const double *val);
ZLVLIBAPI int ZLVtightenbds(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const char *lu, const double *bd);

/* Annotations, piecewise-linear constraints and objectives: setting. */
ZLVLIBAPI int ZLVaddpwl(ZLVCENVptr env, ZLVLPptr lp, int y, int x, double preslope, double postslope, int n, const double *xs, const double *ys, const char *name);
ZLVLIBAPI int ZLVdeldblannotation(ZLVCENVptr env, ZLVLPptr lp, int index);
ZLVLIBAPI int ZLVdeldblannotations(ZLVCENVptr env, ZLVLPptr lp, int first, int last);
ZLVLIBAPI int ZLVdellongannotation(ZLVCENVptr env, ZLVLPptr lp, int index);
ZLVLIBAPI int ZLVdellongannotations(ZLVCENVptr env, ZLVLPptr lp, int first, int last);
ZLVLIBAPI int ZLVdelpwl(ZLVCENVptr env, ZLVLPptr lp, int begin, int end);
ZLVLIBAPI int ZLVdelsetpwl(ZLVCENVptr env, ZLVLPptr lp, int *flags);
ZLVLIBAPI int ZLVmultiobjchgattribs(ZLVCENVptr env, ZLVLPptr lp, int objind, double offset, double weight, int priority, double abstol, double reltol, const char *name);
ZLVLIBAPI int ZLVmultiobjsetobj(ZLVCENVptr env, ZLVLPptr lp, int objind, int cnt, const int *ind, const double *val, double offset, double weight, int priority, double abstol, double reltol, const char *name);
ZLVLIBAPI int ZLVnewdblannotation(ZLVCENVptr env, ZLVLPptr lp, const char *name, double defval);
ZLVLIBAPI int ZLVnewlongannotation(ZLVCENVptr env, ZLVLPptr lp, const char *name, ZLVLONG defval);
ZLVLIBAPI int ZLVsetdblannotations(ZLVCENVptr env, ZLVLPptr lp, int index, int kind, int cnt, const int *indices, const double *values);
ZLVLIBAPI int ZLVsetlongannotations(ZLVCENVptr env, ZLVLPptr lp, int index, int kind, int cnt, const int *indices, const ZLVLONG *values);
ZLVLIBAPI int ZLVsetnumobjs(ZLVCENVptr env, ZLVCLPptr lp, int n);

/* Extensions: general constraints, caches, inspection and analysis. */
ZLVLIBAPI int ZLVEaddabs(ZLVCENVptr env, ZLVLPptr lp, int y, int x, const char *name);
ZLVLIBAPI int ZLVEaddmaxexpr(ZLVCENVptr env, ZLVLPptr lp, int y, double constant, int nops, ZLVNNZ nnz, const ZLVNNZ *beg, const int *ind, const double *val, const char *name);
ZLVLIBAPI int ZLVEaddminexpr(ZLVCENVptr env, ZLVLPptr lp, int y, double constant, int nops, ZLVNNZ nnz, const ZLVNNZ *beg, const int *ind, const double *val, const char *name);
ZLVLIBAPI int ZLVEaddpwl(ZLVCENVptr env, ZLVLPptr lp, int y, int n, const double *xs, int nvalues, const double *values, double a, double b, int x, const char *name);
ZLVLIBAPI int ZLVEaggregatevars(ZLVCENVptr env, ZLVLPptr lp, int begin, int end, const char *rowflags);
ZLVLIBAPI int ZLVEcacheNewCols(ZLVCENVptr env, ZLVLPptr lp, int ccnt, const double *obj, const double *lb, const double *ub, const char *xctype, char **colname);
ZLVLIBAPI int ZLVEcacheNewNZsByNZ(ZLVCENVptr env, ZLVLPptr lp, ZLVNNZ nzcnt, const int *rowind, const int *colind, const double *val);
ZLVLIBAPI int ZLVEcacheNewRows(ZLVCENVptr env, ZLVLPptr lp, int rcnt, const double *rhs, const char *sense, const double *rngval, char **rowname);
ZLVLIBAPI int ZLVEcangetbase(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVEchgqcname(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *indices, char **names);
ZLVLIBAPI int ZLVEchgsosname(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *indices, char **names);
ZLVLIBAPI int ZLVEdelgconstrs(ZLVCENVptr env, ZLVLPptr lp, int kind, int begin, int end);
ZLVLIBAPI int ZLVEencodedstrparam(ZLVCENVptr env, int id, int *flag);
ZLVLIBAPI int ZLVEfeasopt(ZLVCENVptr env, ZLVLPptr lp, const double *rhs, const double *rng, const double *lb, const double *ub, const double *qpref);
ZLVLIBAPI int ZLVEfixparam(ZLVCENVptr env, int id);
ZLVLIBAPI void *ZLVEgetCache(ZLVLPptr lp);
ZLVLIBAPI int ZLVEgetlazyconstraintname(ZLVCENVptr env, ZLVCLPptr lp, char *buf, ZLVSIZE space, ZLVSIZE *surplus, int index);
ZLVLIBAPI int ZLVEgetmaxthreads(ZLVCENVptr env);
ZLVLIBAPI int ZLVEgetnulbytes(ZLVCENVptr env, int *count);
ZLVLIBAPI int ZLVEgetnumgconstrs(ZLVCENVptr env, ZLVCLPptr lp, int kind);
ZLVLIBAPI int ZLVEgetnumprios(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVNNZ ZLVEgetnumrownz(ZLVCENVptr env, ZLVCLPptr lp, const int *flags);
ZLVLIBAPI int ZLVEgetorigcolind(ZLVCENVptr env, ZLVCLPptr lp, int j);
ZLVLIBAPI int ZLVEgetorigrowind(ZLVCENVptr env, ZLVCLPptr lp, int i);
ZLVLIBAPI int ZLVEgetrootticks(ZLVCENVptr env, ZLVCLPptr lp, double *ticks, double *second);
ZLVLIBAPI int ZLVEgetsolnpoolfilter(ZLVCENVptr env, ZLVCLPptr lp, int *type, double *lower, double *upper, int *nzcnt, int *ind, double *val, double *refval, int space, int *surplus, int which);
ZLVLIBAPI int ZLVEgetusercutname(ZLVCENVptr env, ZLVCLPptr lp, char *buf, ZLVSIZE space, ZLVSIZE *surplus, int index);
ZLVLIBAPI int ZLVEgrabactivecuts(ZLVCENVptr env, ZLVCLPptr lp, int *rows, ZLVNNZ *nnz, ZLVNNZ *begins, int *ind, double *val, char *senses, double *rhs, int row_space, ZLVNNZ nz_space, int *row_surplus, ZLVNNZ *nz_surplus);
ZLVLIBAPI int ZLVEgrabglobalinfo(ZLVCENVptr env, ZLVLPptr lp, int *cnt, int *ind, double *val, char *type, int space, int *surplus, int *rowcnt, double *rhs, char *sense, int rowspace, int *rowsurplus, ZLVNNZ *nzcnt, ZLVNNZ *begins, int *rowind, double *rowval, ZLVNNZ nzspace, ZLVNNZ *nzsurplus);
ZLVLIBAPI int ZLVEgrabnodes(ZLVCENVptr env, ZLVLPptr lp, ZLVCNT *nodecnt, double *bound, int *cnt, int *bdbeg, int *ind, double *val, char *type, int space, int *surplus, int *rowcnt, int *rowbeg, double *rhs, char *sense, int rowspace, int *rowsurplus, ZLVNNZ *nzcnt, ZLVNNZ *ends, int *rowind, double *rowval, ZLVNNZ nzspace, ZLVNNZ *nzsurplus, ZLVCNT count);
ZLVLIBAPI int ZLVEismultiobj(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI double ZLVEobjfromx(ZLVCLPptr lp, const double *x);
ZLVLIBAPI int ZLVErangesa(ZLVENVptr env, ZLVLPptr lp, int begin, int end, double *lblower, double *lbupper, double *ublower, double *ubupper);
ZLVLIBAPI int ZLVEreadcopyannotations(ZLVCENVptr env, ZLVLPptr lp, const char *name, const ZLVBYTE *data, ZLVLONG length);
ZLVLIBAPI int ZLVEreadcopyprob(ZLVCENVptr env, ZLVLPptr lp, const char *name, const ZLVBYTE *data, ZLVLONG length, const char *filetype);
ZLVLIBAPI int ZLVErunseeds(ZLVCENVptr env, ZLVCLPptr lp, int cnt);
ZLVLIBAPI int ZLVEsetobjoffset(ZLVCENVptr env, ZLVLPptr lp, double offset);
ZLVLIBAPI int ZLVEsetpyterminate(ZLVENVptr env, volatile int *flag);
ZLVLIBAPI int ZLVEwriteprobdev(ZLVCENVptr env, ZLVCLPptr lp, const char *name, ZLVIODEVptr device, const char *filetype);

/* Quadratic objectives, quadratic and indicator constraints. */
ZLVLIBAPI int ZLVaddindconstr(ZLVCENVptr env, ZLVLPptr lp, int indvar, int complemented, int nzcnt, double rhs, int sense, const int *linind, const double *linval, const char *name);
ZLVLIBAPI int ZLVaddqconstr(ZLVCENVptr env, ZLVLPptr lp, int linnzcnt, ZLVNNZ quadnzcnt, double rhs, int sense, const int *linind, const double *linval, const int *quadrow, const int *quadcol, const double *quadval, const char *name);
ZLVLIBAPI int ZLVchgqpcoef(ZLVCENVptr env, ZLVLPptr lp, int i, int j, double newvalue);
ZLVLIBAPI int ZLVcopyqpsep(ZLVCENVptr env, ZLVLPptr lp, const double *qsepvec);
ZLVLIBAPI int ZLVcopyquad(ZLVCENVptr env, ZLVLPptr lp, const ZLVNNZ *beg, const int *cnt, const int *ind, const double *val);
ZLVLIBAPI int ZLVdelqconstrs(ZLVCENVptr env, ZLVLPptr lp, int begin, int end);
ZLVLIBAPI int ZLVgetnumqconstrs(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVNNZ ZLVgetnumqpnz(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnumquad(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetqconstr(ZLVCENVptr env, ZLVCLPptr lp, int *linnzcnt, ZLVNNZ *quadnzcnt, double *rhs, char *sense, int *linind, double *linval, int linspace, int *linsurplus, int *quadrow, int *quadcol, double *quadval, ZLVNNZ quadspace, ZLVNNZ *quadsurplus, int which);
ZLVLIBAPI int ZLVgetqconstrdslack(ZLVCENVptr env, ZLVCLPptr lp, int qind, int *nz, int *ind, double *val, int space, int *surplus);
ZLVLIBAPI int ZLVgetqconstrindex(ZLVCENVptr env, ZLVCLPptr lp, const char *lp_str, int *index);
ZLVLIBAPI int ZLVgetqconstrinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *infeasout, int begin, int end);
ZLVLIBAPI int ZLVgetqconstrname(ZLVCENVptr env, ZLVCLPptr lp, char *buf, ZLVSIZE bufspace, ZLVSIZE *surplus, int which);
ZLVLIBAPI int ZLVgetqconstrslack(ZLVCENVptr env, ZLVCLPptr lp, double *slack, int begin, int end);
ZLVLIBAPI int ZLVgetqpcoef(ZLVCENVptr env, ZLVCLPptr lp, int i, int j, double *coef);
ZLVLIBAPI int ZLVgetquad(ZLVCENVptr env, ZLVCLPptr lp, ZLVNNZ *nzcnt, ZLVNNZ *qmatbeg, int *qmatind, double *qmatval, ZLVNNZ space, ZLVNNZ *surplus, int begin, int end);
ZLVLIBAPI int ZLVgetxqxax(ZLVCENVptr env, ZLVCLPptr lp, double *xqxax, int begin, int end);
ZLVLIBAPI int ZLVqconstrslackfromx(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *slack);
ZLVLIBAPI int ZLVqpindefcertificate(ZLVCENVptr env, ZLVCLPptr lp, double *x);

/* Problem data queries. */
ZLVLIBAPI int ZLVgetcoef(ZLVCENVptr env, ZLVCLPptr lp, int i, int j, double *value);
ZLVLIBAPI int ZLVgetcolindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index);
ZLVLIBAPI int ZLVgetcolname(ZLVCENVptr env, ZLVCLPptr lp, char **names, char *store, ZLVSIZE space, ZLVSIZE *surplus, int begin, int end);
ZLVLIBAPI int ZLVgetcols(ZLVCENVptr env, ZLVCLPptr lp, ZLVNNZ *nzcnt, ZLVNNZ *begins, int *indices, double *values, ZLVNNZ space, ZLVNNZ *surplus, int begin, int end);
ZLVLIBAPI int ZLVgetlb(ZLVCENVptr env, ZLVCLPptr lp, double *values, int begin, int end);
ZLVLIBAPI int ZLVgetnumcols(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVNNZ ZLVgetnumnz(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnumobjs(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnumpwl(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnumrows(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetobj(ZLVCENVptr env, ZLVCLPptr lp, double *values, int begin, int end);
ZLVLIBAPI int ZLVgetobjname(ZLVCENVptr env, ZLVCLPptr lp, char *buffer, ZLVSIZE space, ZLVSIZE *surplus);
ZLVLIBAPI int ZLVgetobjoffset(ZLVCENVptr env, ZLVCLPptr lp, double *offset);
ZLVLIBAPI int ZLVgetobjsen(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetprobname(ZLVCENVptr env, ZLVCLPptr lp, char *buffer, ZLVSIZE space, ZLVSIZE *surplus);
ZLVLIBAPI int ZLVgetprobtype(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetprotected(ZLVCENVptr env, ZLVCLPptr lp, int *count, int *indices, int space, int *surplus);
ZLVLIBAPI int ZLVgetpwl(ZLVCENVptr env, ZLVCLPptr lp, int index, int *y, int *x, double *preslope, double *postslope, int *count, double *xs, double *ys, int space, int *surplus);
ZLVLIBAPI int ZLVgetpwlindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index);
ZLVLIBAPI int ZLVgetpwlname(ZLVCENVptr env, ZLVCLPptr lp, char *buffer, ZLVSIZE space, ZLVSIZE *surplus, int index);
ZLVLIBAPI int ZLVgetrhs(ZLVCENVptr env, ZLVCLPptr lp, double *values, int begin, int end);
ZLVLIBAPI int ZLVgetrngval(ZLVCENVptr env, ZLVCLPptr lp, double *values, int begin, int end);
ZLVLIBAPI int ZLVgetrowindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index);
ZLVLIBAPI int ZLVgetrowname(ZLVCENVptr env, ZLVCLPptr lp, char **names, char *store, ZLVSIZE space, ZLVSIZE *surplus, int begin, int end);
ZLVLIBAPI int ZLVgetrows(ZLVCENVptr env, ZLVCLPptr lp, ZLVNNZ *nzcnt, ZLVNNZ *begins, int *indices, double *values, ZLVNNZ space, ZLVNNZ *surplus, int begin, int end);
ZLVLIBAPI int ZLVgetsense(ZLVCENVptr env, ZLVCLPptr lp, char *senses, int begin, int end);
ZLVLIBAPI int ZLVgetub(ZLVCENVptr env, ZLVCLPptr lp, double *values, int begin, int end);
ZLVLIBAPI int ZLVgetweight(ZLVCENVptr env, ZLVCLPptr lp, int rcnt, const ZLVNNZ *rmatbeg, const int *rmatind, const double *rmatval, double *weight, int dpriind);

/* Solutions, statuses and counters. */
ZLVLIBAPI int ZLVdualfarkas(ZLVCENVptr env, ZLVCLPptr lp, double *y, double *proof);
ZLVLIBAPI int ZLVgetax(ZLVCENVptr env, ZLVCLPptr lp, double *ax, int begin, int end);
ZLVLIBAPI ZLVCNT ZLVgetbaritcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetbase(ZLVCENVptr env, ZLVCLPptr lp, int *cstat, int *rstat);
ZLVLIBAPI int ZLVgetbasednorms(ZLVCENVptr env, ZLVCLPptr lp, int *cstat, int *rstat, double *dnorm);
ZLVLIBAPI int ZLVgetbhead(ZLVCENVptr env, ZLVCLPptr lp, int *head, double *values);
ZLVLIBAPI ZLVCNT ZLVgetcrossdexchcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVCNT ZLVgetcrossdpushcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVCNT ZLVgetcrosspexchcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVCNT ZLVgetcrossppushcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetdj(ZLVCENVptr env, ZLVCLPptr lp, double *dj, int begin, int end);
ZLVLIBAPI int ZLVgetdnorms(ZLVCENVptr env, ZLVCLPptr lp, double *norms, int *head, int *len);
ZLVLIBAPI int ZLVgetdsbcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetijdiv(ZLVCENVptr env, ZLVCLPptr lp, int *idiv, int *jdiv);
ZLVLIBAPI ZLVCNT ZLVgetitcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetmethod(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetobjval(ZLVCENVptr env, ZLVCLPptr lp, double *objval);
ZLVLIBAPI ZLVCNT ZLVgetphase1cnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetpi(ZLVCENVptr env, ZLVCLPptr lp, double *pi, int begin, int end);
ZLVLIBAPI int ZLVgetpnorms(ZLVCENVptr env, ZLVCLPptr lp, double *cnorm, double *rnorm, int *len);
ZLVLIBAPI int ZLVgetpsbcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetray(ZLVCENVptr env, ZLVCLPptr lp, double *direction);
ZLVLIBAPI ZLVCNT ZLVgetsiftitcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVCNT ZLVgetsiftphase1cnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetslack(ZLVCENVptr env, ZLVCLPptr lp, double *slack, int begin, int end);
ZLVLIBAPI int ZLVgetstat(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI char *ZLVgetstatstring(ZLVCENVptr env, int status, char *buffer);
ZLVLIBAPI int ZLVgetx(ZLVCENVptr env, ZLVCLPptr lp, double *x, int begin, int end);
ZLVLIBAPI int ZLVsolninfo(ZLVCENVptr env, ZLVCLPptr lp, int *method, int *soltype, int *pfeas, int *dfeas);
ZLVLIBAPI int ZLVsolution(ZLVCENVptr env, ZLVCLPptr lp, int *lpstat, double *objval, double *x, double *pi, double *slack, double *dj);

/* Objectives and annotations: queries. */
ZLVLIBAPI int ZLVgetdblannotationdefval(ZLVCENVptr env, ZLVCLPptr lp, int index, double *value);
ZLVLIBAPI int ZLVgetdblannotationindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index);
ZLVLIBAPI int ZLVgetdblannotationname(ZLVCENVptr env, ZLVCLPptr lp, int index, char *buffer, ZLVSIZE space, ZLVSIZE *surplus);
ZLVLIBAPI int ZLVgetdblannotations(ZLVCENVptr env, ZLVCLPptr lp, int index, int kind, double *values, int begin, int end);
ZLVLIBAPI int ZLVgetlongannotationdefval(ZLVCENVptr env, ZLVCLPptr lp, int index, ZLVLONG *value);
ZLVLIBAPI int ZLVgetlongannotationindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index);
ZLVLIBAPI int ZLVgetlongannotationname(ZLVCENVptr env, ZLVCLPptr lp, int index, char *buffer, ZLVSIZE space, ZLVSIZE *surplus);
ZLVLIBAPI int ZLVgetlongannotations(ZLVCENVptr env, ZLVCLPptr lp, int index, int kind, ZLVLONG *values, int begin, int end);
ZLVLIBAPI int ZLVgetnumdblannotations(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnumlongannotations(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVmultiobjgetdblinfo(ZLVCENVptr env, ZLVCLPptr lp, int solve, double *out, int code);
ZLVLIBAPI int ZLVmultiobjgetindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index);
ZLVLIBAPI int ZLVmultiobjgetintinfo(ZLVCENVptr env, ZLVCLPptr lp, int solve, int *out, int code);
ZLVLIBAPI int ZLVmultiobjgetlonginfo(ZLVCENVptr env, ZLVCLPptr lp, int solve, ZLVLONG *out, int code);
ZLVLIBAPI int ZLVmultiobjgetname(ZLVCENVptr env, ZLVCLPptr lp, int objind, char *buffer, ZLVSIZE space, ZLVSIZE *surplus);
ZLVLIBAPI int ZLVmultiobjgetnumsolves(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVmultiobjgetobj(ZLVCENVptr env, ZLVCLPptr lp, int objind, double *coef, int begin, int end, double *offset, double *weight, int *priority, double *abstol, double *reltol);
ZLVLIBAPI int ZLVmultiobjgetobjval(ZLVCENVptr env, ZLVCLPptr lp, int objind, double *value);
ZLVLIBAPI int ZLVmultiobjgetobjvalbypriority(ZLVCENVptr env, ZLVCLPptr lp, int priority, double *value);

/* Conflicts, infeasibilities, solution quality and statistics. */
ZLVLIBAPI int ZLVEgethist(ZLVCENVptr env, ZLVCLPptr lp, int key, int *hist);
ZLVLIBAPI int ZLVEgetprobstats(ZLVCENVptr env, ZLVCLPptr lp, int *o1, int *o2, int *o3, int *o4, int *o5, int *o6, int *o7, int *o8, int *o9, int *o10, int *o11, int *o12, int *o13, int *o14, int *o15, int *o16, int *o17, int *o18, int *o19, int *o20, int *o21, int *o22, int *o23, int *o24, int *o25, int *o26, int *o27, int *o28, int *o29, int *o30, int *o31, int *o32, int *o33, int *o34, double *d35, double *d36, double *d37, double *d38, double *d39, double *d40, double *d41, double *d42, double *d43, double *d44, double *d45, double *d46, double *d47, double *d48, double *d49, double *d50, double *d51, double *d52, double *d53, double *d54, double *d55, double *d56, double *d57, double *d58, double *d59, double *d60, double *d61, double *d62, double *d63, double *d64, int *o65, int *o66, int *o67, int *o68, int *o69, int *o70, int *o71, int *o72, int *o73, int *o74, int *o75, int *o76, int *o77, int *o78, int *o79, int *o80, int *o81, int *o82, int *o83, int *o84, int *o85);
ZLVLIBAPI int ZLVEgetqualitymetrics(ZLVCENVptr env, ZLVCLPptr lp, int soln, double *values, int *flags);
ZLVLIBAPI int ZLVEshowquality(ZLVCENVptr env, ZLVCLPptr lp, int soln);
ZLVLIBAPI int ZLVgetcolinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *infeasout, int begin, int end);
ZLVLIBAPI int ZLVgetconflict(ZLVCENVptr env, ZLVCLPptr lp, int *confstat, int *rowind, int *rowstat, int *confnumrows, int *colind, int *colstat, int *confnumcols);
ZLVLIBAPI int ZLVgetconflictext(ZLVCENVptr env, ZLVCLPptr lp, int *grpstat, ZLVNNZ begin, ZLVNNZ end);
ZLVLIBAPI int ZLVgetconflictgroups(ZLVCENVptr env, ZLVCLPptr lp, ZLVNNZ *count, double *pref, ZLVNNZ *beg, int *ind, char *type, ZLVNNZ space, ZLVNNZ *surplus, int begin, int end);
ZLVLIBAPI ZLVNNZ ZLVgetconflictnumgroups(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVCNT ZLVgetconflictnumpasses(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetdblquality(ZLVCENVptr env, ZLVCLPptr lp, double *value, int id);
ZLVLIBAPI int ZLVgetintquality(ZLVCENVptr env, ZLVCLPptr lp, int *value, int id);
ZLVLIBAPI int ZLVgetrowinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *infeasout, int begin, int end);
ZLVLIBAPI int ZLVgetsolnpooldblquality(ZLVCENVptr env, ZLVCLPptr lp, int soln, double *value, int id);
ZLVLIBAPI int ZLVgetsolnpoolintquality(ZLVCENVptr env, ZLVCLPptr lp, int soln, int *value, int id);

/* MIP data: types, special ordered sets, priorities, lazy constraints and cuts. */
ZLVLIBAPI int ZLVaddindconstraints(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *types, const int *indvar, const int *complemented, ZLVNNZ nzcnt, const double *rhs, const char *sense, const ZLVNNZ *begins, const int *ind, const double *val, char **names);
ZLVLIBAPI int ZLVaddlazyconstraints(ZLVCENVptr env, ZLVLPptr lp, int rcnt, ZLVNNZ nzcnt, const double *rhs, const char *sense, const ZLVNNZ *beg, const int *ind, const double *val, char **names);
ZLVLIBAPI int ZLVaddsos(ZLVCENVptr env, ZLVLPptr lp, int numsos, ZLVNNZ numsosnz, const char *types, const ZLVNNZ *begins, const int *members, const double *weights, char **names);
ZLVLIBAPI int ZLVaddusercuts(ZLVCENVptr env, ZLVLPptr lp, int rcnt, ZLVNNZ nzcnt, const double *rhs, const char *sense, const ZLVNNZ *beg, const int *ind, const double *val, char **names);
ZLVLIBAPI int ZLVchgctype(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *indices, const char *ctype);
ZLVLIBAPI int ZLVcopyctype(ZLVCENVptr env, ZLVLPptr lp, const char *ctype);
ZLVLIBAPI int ZLVcopyorder(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *indices, const int *priority, const int *direction);
ZLVLIBAPI int ZLVcopysos(ZLVCENVptr env, ZLVLPptr lp, int numsos, ZLVNNZ numsosnz, const char *types, const ZLVNNZ *begins, const int *members, const double *weights, char **names);
ZLVLIBAPI int ZLVdelindconstrs(ZLVCENVptr env, ZLVLPptr lp, int begin, int end);
ZLVLIBAPI int ZLVdelsetsos(ZLVCENVptr env, ZLVLPptr lp, int *marks);
ZLVLIBAPI int ZLVdelsos(ZLVCENVptr env, ZLVLPptr lp, int begin, int end);
ZLVLIBAPI int ZLVEgetlazyconstraints(ZLVCENVptr env, ZLVCLPptr lp, int *kind, ZLVLONG *rows, ZLVLONG *nnz, const double **rhs, const char **sense, const ZLVLONG **begin, const int **index, const double **value);
ZLVLIBAPI int ZLVEgetusercuts(ZLVCENVptr env, ZLVCLPptr lp, int *kind, ZLVLONG *rows, ZLVLONG *nnz, const double **rhs, const char **sense, const ZLVLONG **begin, const int **index, const double **value);
ZLVLIBAPI int ZLVEordread(ZLVCENVptr env, const char *name, const ZLVBYTE *buffer, ZLVLONG size, int ncols, char **colnames, int *cnt, int *indices, int *priority, int *direction);
ZLVLIBAPI int ZLVEreadcopyorder(ZLVCENVptr env, ZLVLPptr lp, const char *name, const ZLVBYTE *data, ZLVLONG length);
ZLVLIBAPI int ZLVfreelazyconstraints(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVfreeusercuts(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVgetctype(ZLVCENVptr env, ZLVCLPptr lp, char *ctype, int begin, int end);
ZLVLIBAPI int ZLVgetindconstr(ZLVCENVptr env, ZLVCLPptr lp, int *indvar, int *complemented, int *nzcnt, double *rhs, char *sense, int *linind, double *linval, int space, int *surplus, int index);
ZLVLIBAPI int ZLVgetindconstraints(ZLVCENVptr env, ZLVCLPptr lp, int *types, int *indvar, int *complemented, ZLVNNZ *nzcnt, double *rhs, char *sense, ZLVNNZ *begins, int *ind, double *val, ZLVNNZ space, ZLVNNZ *surplus, int begin, int end);
ZLVLIBAPI int ZLVgetindconstrindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index);
ZLVLIBAPI int ZLVgetindconstrinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *infeas, int begin, int end);
ZLVLIBAPI int ZLVgetindconstrname(ZLVCENVptr env, ZLVCLPptr lp, char *buffer, ZLVSIZE space, ZLVSIZE *surplus, int index);
ZLVLIBAPI int ZLVgetindconstrslack(ZLVCENVptr env, ZLVCLPptr lp, double *slack, int begin, int end);
ZLVLIBAPI int ZLVgetnumindconstrs(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnumlazyconstraints(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnumsos(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnumusercuts(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetorder(ZLVCENVptr env, ZLVCLPptr lp, int *cnt, int *indices, int *priority, int *direction, int space, int *surplus);
ZLVLIBAPI int ZLVgetsos(ZLVCENVptr env, ZLVCLPptr lp, ZLVNNZ *nzcnt, char *types, ZLVNNZ *begins, int *members, double *weights, ZLVNNZ space, ZLVNNZ *surplus, int begin, int end);
ZLVLIBAPI int ZLVgetsosindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index);
ZLVLIBAPI int ZLVgetsosinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *infeas, int begin, int end);
ZLVLIBAPI int ZLVgetsosname(ZLVCENVptr env, ZLVCLPptr lp, char **names, char *store, ZLVSIZE space, ZLVSIZE *surplus, int begin, int end);
ZLVLIBAPI int ZLVindconstrslackfromx(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *slack);
ZLVLIBAPI int ZLVordread(ZLVCENVptr env, const char *filename, int ncols, char **colnames, int *cnt, int *indices, int *priority, int *direction);
ZLVLIBAPI int ZLVordwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *filename);
ZLVLIBAPI int ZLVreadcopyorder(ZLVCENVptr env, ZLVLPptr lp, const char *filename);

/* MIP starts. */
ZLVLIBAPI int ZLVaddmipstarts(ZLVCENVptr env, ZLVLPptr lp, int mcnt, ZLVNNZ nzcnt, const ZLVNNZ *beg, const int *varindices, const double *values, const int *effortlevel, char **names);
ZLVLIBAPI int ZLVchgmipstarts(ZLVCENVptr env, ZLVLPptr lp, int mcnt, const int *indices, ZLVNNZ nzcnt, const ZLVNNZ *beg, const int *varindices, const double *values, const int *effortlevel);
ZLVLIBAPI int ZLVdelmipstarts(ZLVCENVptr env, ZLVLPptr lp, int begin, int end);
ZLVLIBAPI int ZLVdelsetmipstarts(ZLVCENVptr env, ZLVLPptr lp, int *delstat);
ZLVLIBAPI int ZLVEreadcopymipstarts(ZLVCENVptr env, ZLVLPptr lp, const char *name, const ZLVBYTE *data, ZLVLONG length);
ZLVLIBAPI int ZLVgetmipstartindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index);
ZLVLIBAPI int ZLVgetmipstartname(ZLVCENVptr env, ZLVCLPptr lp, char **names, char *store, ZLVSIZE space, ZLVSIZE *surplus, int begin, int end);
ZLVLIBAPI int ZLVgetmipstarts(ZLVCENVptr env, ZLVCLPptr lp, ZLVNNZ *nzcnt, ZLVNNZ *beg, int *varindices, double *values, int *effortlevel, ZLVNNZ space, ZLVNNZ *surplus, int begin, int end);
ZLVLIBAPI int ZLVgetnummipstarts(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVreadcopymipstarts(ZLVCENVptr env, ZLVLPptr lp, const char *filename);
ZLVLIBAPI int ZLVwritemipstarts(ZLVCENVptr env, ZLVCLPptr lp, const char *filename, int begin, int end);

/* Solution pool. */
ZLVLIBAPI int ZLVaddsolnpooldivfilter(ZLVCENVptr env, ZLVLPptr lp, double lower, double upper, int nzcnt, const int *ind, const double *weight, const double *refval, const char *name);
ZLVLIBAPI int ZLVaddsolnpoolrngfilter(ZLVCENVptr env, ZLVLPptr lp, double lower, double upper, int nzcnt, const int *ind, const double *val, const char *name);
ZLVLIBAPI int ZLVdelsetsolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, int *delstat);
ZLVLIBAPI int ZLVdelsetsolnpoolsolns(ZLVCENVptr env, ZLVLPptr lp, int *delstat);
ZLVLIBAPI int ZLVdelsolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, int begin, int end);
ZLVLIBAPI int ZLVdelsolnpoolsolns(ZLVCENVptr env, ZLVLPptr lp, int begin, int end);
ZLVLIBAPI int ZLVEreadcopysolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, const char *name, const ZLVBYTE *buffer, ZLVLONG size);
ZLVLIBAPI int ZLVfltwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *filename);
ZLVLIBAPI int ZLVgetsolnpooldivfilter(ZLVCENVptr env, ZLVCLPptr lp, double *lower, double *upper, int *nzcnt, int *ind, double *weight, double *refval, int space, int *surplus, int which);
ZLVLIBAPI int ZLVgetsolnpoolfilterindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *which);
ZLVLIBAPI int ZLVgetsolnpoolfiltername(ZLVCENVptr env, ZLVCLPptr lp, char *buf, ZLVSIZE space, ZLVSIZE *surplus, int which);
ZLVLIBAPI int ZLVgetsolnpoolfiltertype(ZLVCENVptr env, ZLVCLPptr lp, int *type, int which);
ZLVLIBAPI int ZLVgetsolnpoolmeanobjval(ZLVCENVptr env, ZLVCLPptr lp, double *meanobj);
ZLVLIBAPI int ZLVgetsolnpoolnumfilters(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetsolnpoolnumreplaced(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetsolnpoolnumsolns(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetsolnpoolobjval(ZLVCENVptr env, ZLVCLPptr lp, int soln, double *objval);
ZLVLIBAPI int ZLVgetsolnpoolqconstrslack(ZLVCENVptr env, ZLVCLPptr lp, int soln, double *qcslack, int begin, int end);
ZLVLIBAPI int ZLVgetsolnpoolrngfilter(ZLVCENVptr env, ZLVCLPptr lp, double *lower, double *upper, int *nzcnt, int *ind, double *val, int space, int *surplus, int which);
ZLVLIBAPI int ZLVgetsolnpoolslack(ZLVCENVptr env, ZLVCLPptr lp, int soln, double *slack, int begin, int end);
ZLVLIBAPI int ZLVgetsolnpoolsolnindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *soln);
ZLVLIBAPI int ZLVgetsolnpoolsolnname(ZLVCENVptr env, ZLVCLPptr lp, char *buf, ZLVSIZE space, ZLVSIZE *surplus, int soln);
ZLVLIBAPI int ZLVgetsolnpoolx(ZLVCENVptr env, ZLVCLPptr lp, int soln, double *x, int begin, int end);
ZLVLIBAPI int ZLVreadcopysolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, const char *filename);

/* MIP optimisation and its queries. */
ZLVLIBAPI int ZLVbendersopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVgetbestobjval(ZLVCENVptr env, ZLVCLPptr lp, double *out);
ZLVLIBAPI int ZLVgetcutoff(ZLVCENVptr env, ZLVCLPptr lp, double *out);
ZLVLIBAPI ZLVCNT ZLVgetmipitcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetmiprelgap(ZLVCENVptr env, ZLVCLPptr lp, double *out);
ZLVLIBAPI ZLVCNT ZLVgetnodecnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVCNT ZLVgetnodeint(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVCNT ZLVgetnodeleftcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnumbin(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnumcuts(ZLVCENVptr env, ZLVCLPptr lp, int type, int *out);
ZLVLIBAPI int ZLVgetnumint(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnumsemicont(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnumsemiint(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetsubmethod(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetsubstat(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVmipopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVpopulate(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVrefinemipstartconflict(ZLVCENVptr env, ZLVLPptr lp, int mipstartindex, int *confnumrows, int *confnumcols);
ZLVLIBAPI int ZLVrefinemipstartconflictext(ZLVCENVptr env, ZLVLPptr lp, int mipstartindex, ZLVNNZ grpcnt, ZLVNNZ concnt, const double *grppref, const ZLVNNZ *grpbeg, const int *grpind, const char *grptype);

/* Legacy callbacks: registration. */
ZLVLIBAPI int ZLVgetbranchcallbackfunc(ZLVCENVptr env, ZLVbranchcallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVgetbranchnosolncallbackfunc(ZLVCENVptr env, ZLVbranchcallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVgetdeletenodecallbackfunc(ZLVCENVptr env, ZLVdeletenodecallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVgetheuristiccallbackfunc(ZLVCENVptr env, ZLVheuristiccallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVgetincumbentcallbackfunc(ZLVCENVptr env, ZLVincumbentcallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVgetinfocallbackfunc(ZLVCENVptr env, ZLVcallbackfunctionlegacy *callback, void **handle);
ZLVLIBAPI int ZLVgetlazyconstraintcallbackfunc(ZLVCENVptr env, ZLVcutcallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVgetmipcallbackfunc(ZLVCENVptr env, ZLVcallbackfunctionlegacy *callback, void **handle);
ZLVLIBAPI int ZLVgetnodecallbackfunc(ZLVCENVptr env, ZLVnodecallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVgetsolvecallbackfunc(ZLVCENVptr env, ZLVsolvecallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVgetusercutcallbackfunc(ZLVCENVptr env, ZLVcutcallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVsetbranchcallbackfunc(ZLVENVptr env, ZLVbranchcallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVsetbranchnosolncallbackfunc(ZLVENVptr env, ZLVbranchcallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVsetdeletenodecallbackfunc(ZLVENVptr env, ZLVdeletenodecallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVsetheuristiccallbackfunc(ZLVENVptr env, ZLVheuristiccallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVsetincumbentcallbackfunc(ZLVENVptr env, ZLVincumbentcallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVsetinfocallbackfunc(ZLVENVptr env, ZLVcallbackfunctionlegacy callback, void *handle);
ZLVLIBAPI int ZLVsetlazyconstraintcallbackfunc(ZLVENVptr env, ZLVcutcallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVsetmipcallbackfunc(ZLVENVptr env, ZLVcallbackfunctionlegacy callback, void *handle);
ZLVLIBAPI int ZLVsetnodecallbackfunc(ZLVENVptr env, ZLVnodecallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVsetsolvecallbackfunc(ZLVENVptr env, ZLVsolvecallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVsetusercutcallbackfunc(ZLVENVptr env, ZLVcutcallbackfunction callback, void *handle);

/* Legacy callbacks: information queries. */
ZLVLIBAPI int ZLVgetcallbackbranchconstraints(ZLVCENVptr env, void *cbdata, int wherefrom, int child, int *rowcount, ZLVNNZ *nzcnt, double *rhs, char *sense, ZLVNNZ *begin, int *ind, double *val, ZLVNNZ space, ZLVNNZ *surplus);
ZLVLIBAPI int ZLVgetcallbackctype(ZLVCENVptr env, void *cbdata, int wherefrom, char *types, int begin, int end);
ZLVLIBAPI int ZLVgetcallbackgloballb(ZLVCENVptr env, void *cbdata, int wherefrom, double *lb, int begin, int end);
ZLVLIBAPI int ZLVgetcallbackglobalub(ZLVCENVptr env, void *cbdata, int wherefrom, double *ub, int begin, int end);
ZLVLIBAPI int ZLVgetcallbackincumbent(ZLVCENVptr env, void *cbdata, int wherefrom, double *x, int begin, int end);
ZLVLIBAPI int ZLVgetcallbackindicatorinfo(ZLVCENVptr env, void *cbdata, int wherefrom, int index, int which, void *result);
ZLVLIBAPI int ZLVgetcallbacklp(ZLVCENVptr env, void *cbdata, int wherefrom, ZLVCLPptr *out);
ZLVLIBAPI int ZLVgetcallbacknodeinfo(ZLVCENVptr env, void *cbdata, int wherefrom, ZLVCNT index, int which, void *result);
ZLVLIBAPI int ZLVgetcallbacknodeintfeas(ZLVCENVptr env, void *cbdata, int wherefrom, int *feas, int begin, int end);
ZLVLIBAPI int ZLVgetcallbacknodelb(ZLVCENVptr env, void *cbdata, int wherefrom, double *lb, int begin, int end);
ZLVLIBAPI int ZLVgetcallbacknodelp(ZLVCENVptr env, void *cbdata, int wherefrom, ZLVLPptr *out);
ZLVLIBAPI int ZLVgetcallbacknodeobjval(ZLVCENVptr env, void *cbdata, int wherefrom, double *value);
ZLVLIBAPI int ZLVgetcallbacknodestat(ZLVCENVptr env, void *cbdata, int wherefrom, int *status);
ZLVLIBAPI int ZLVgetcallbacknodeub(ZLVCENVptr env, void *cbdata, int wherefrom, double *ub, int begin, int end);
ZLVLIBAPI int ZLVgetcallbacknodex(ZLVCENVptr env, void *cbdata, int wherefrom, double *x, int begin, int end);
ZLVLIBAPI int ZLVgetcallbackorder(ZLVCENVptr env, void *cbdata, int wherefrom, int *priority, int *direction, int begin, int end);
ZLVLIBAPI int ZLVgetcallbackpseudocosts(ZLVCENVptr env, void *cbdata, int wherefrom, double *up, double *down, int begin, int end);
ZLVLIBAPI int ZLVgetcallbackseqinfo(ZLVCENVptr env, void *cbdata, int wherefrom, ZLVCNT seq, int which, void *result);
ZLVLIBAPI int ZLVgetcallbacksosinfo(ZLVCENVptr env, void *cbdata, int wherefrom, int set, int member, int which, void *result);

/* Legacy callbacks: branching, cuts and user handles. */
ZLVLIBAPI int ZLVbranchcallbackbranchasZELVO(ZLVCENVptr env, void *cbdata, int wherefrom, int child, void *userhandle, ZLVCNT *seq);
ZLVLIBAPI int ZLVbranchcallbackbranchbds(ZLVCENVptr env, void *cbdata, int wherefrom, int cnt, const int *cols, const char *lu, const double *bd, double est, void *userhandle, ZLVCNT *seq);
ZLVLIBAPI int ZLVbranchcallbackbranchconstraints(ZLVCENVptr env, void *cbdata, int wherefrom, int rcnt, ZLVNNZ nz, const double *rhs, const char *sense, const ZLVNNZ *beg, const int *ind, const double *val, double est, void *userhandle, ZLVCNT *seq);
ZLVLIBAPI int ZLVbranchcallbackbranchgeneral(ZLVCENVptr env, void *cbdata, int wherefrom, int bdcnt, const int *cols, const char *lu, const double *bd, int rcnt, ZLVNNZ nz, const double *rhs, const char *sense, const ZLVNNZ *beg, const int *ind, const double *val, double est, void *userhandle, ZLVCNT *seq);
ZLVLIBAPI int ZLVcallbacksetnodeuserhandle(ZLVCENVptr env, void *cbdata, int wherefrom, ZLVCNT index, void *userhandle, void **old);
ZLVLIBAPI int ZLVcallbacksetuserhandle(ZLVCENVptr env, void *cbdata, int wherefrom, void *userhandle, void **old);
ZLVLIBAPI int ZLVcutcallbackadd(ZLVCENVptr env, void *cbdata, int wherefrom, int nnz, double rhs, int sense, const int *cols, const double *vals, int purge);
ZLVLIBAPI int ZLVcutcallbackaddlocal(ZLVCENVptr env, void *cbdata, int wherefrom, int nnz, double rhs, int sense, const int *cols, const double *vals);

/* Network problems. */
ZLVLIBAPI int ZLVENETreadcopybase(ZLVCENVptr env, ZLVNETptr net, const char *filename, const char *buffer, ZLVLONG length);
ZLVLIBAPI int ZLVENETreadcopyprob(ZLVCENVptr env, ZLVNETptr net, const char *filename, const char *buffer, ZLVLONG length);
ZLVLIBAPI int ZLVNETaddarcs(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *tail, const int *head, const double *lb, const double *ub, const double *obj, char **names);
ZLVLIBAPI int ZLVNETaddnodes(ZLVCENVptr env, ZLVNETptr net, int cnt, const double *supply, char **names);
ZLVLIBAPI int ZLVNETbasewrite(ZLVCENVptr env, ZLVCNETptr net, const char *filename);
ZLVLIBAPI int ZLVNETchgarcname(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *ind, char **names);
ZLVLIBAPI int ZLVNETchgarcnodes(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *ind, const int *tail, const int *head);
ZLVLIBAPI int ZLVNETchgbds(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *ind, const char *lu, const double *bd);
ZLVLIBAPI int ZLVNETchgname(ZLVCENVptr env, ZLVNETptr net, int key, int index, const char *name);
ZLVLIBAPI int ZLVNETchgnodename(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *ind, char **names);
ZLVLIBAPI int ZLVNETchgobj(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *ind, const double *obj);
ZLVLIBAPI int ZLVNETchgobjsen(ZLVCENVptr env, ZLVNETptr net, int sense);
ZLVLIBAPI int ZLVNETchgsupply(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *ind, const double *supply);
ZLVLIBAPI int ZLVNETcopybase(ZLVCENVptr env, ZLVNETptr net, const int *astat, const int *nstat);
ZLVLIBAPI int ZLVNETcopynet(ZLVCENVptr env, ZLVNETptr net, int objsen, int nnodes, const double *supply, char **nnames, int narcs, const int *tail, const int *head, const double *lb, const double *ub, const double *obj, char **anames);
ZLVLIBAPI ZLVNETptr ZLVNETcreateprob(ZLVENVptr env, int *status, const char *name);
ZLVLIBAPI int ZLVNETdelarcs(ZLVCENVptr env, ZLVNETptr net, int begin, int end);
ZLVLIBAPI int ZLVNETdelnodes(ZLVCENVptr env, ZLVNETptr net, int begin, int end);
ZLVLIBAPI int ZLVNETdelset(ZLVCENVptr env, ZLVNETptr net, int *nodes, int *arcs);
ZLVLIBAPI int ZLVNETextract(ZLVCENVptr env, ZLVNETptr net, ZLVCLPptr lp, int *colmap, int *rowmap);
ZLVLIBAPI int ZLVNETfreeprob(ZLVENVptr env, ZLVNETptr *net_p);
ZLVLIBAPI int ZLVNETgetarcindex(ZLVCENVptr env, ZLVCNETptr net, const char *name, int *index);
ZLVLIBAPI int ZLVNETgetarcname(ZLVCENVptr env, ZLVCNETptr net, char **names, char *store, ZLVSIZE space, ZLVSIZE *surplus, int begin, int end);
ZLVLIBAPI int ZLVNETgetarcnodes(ZLVCENVptr env, ZLVCNETptr net, int *tail, int *head, int begin, int end);
ZLVLIBAPI int ZLVNETgetbase(ZLVCENVptr env, ZLVCNETptr net, int *astat, int *nstat);
ZLVLIBAPI int ZLVNETgetdj(ZLVCENVptr env, ZLVCNETptr net, double *dj, int begin, int end);
ZLVLIBAPI ZLVCNT ZLVNETgetitcnt(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVNETgetlb(ZLVCENVptr env, ZLVCNETptr net, double *low, int begin, int end);
ZLVLIBAPI int ZLVNETgetnodearcs(ZLVCENVptr env, ZLVCNETptr net, int *cnt, int *beg, int *arc, int space, int *surplus, int begin, int end);
ZLVLIBAPI int ZLVNETgetnodeindex(ZLVCENVptr env, ZLVCNETptr net, const char *name, int *index);
ZLVLIBAPI int ZLVNETgetnodename(ZLVCENVptr env, ZLVCNETptr net, char **names, char *store, ZLVSIZE space, ZLVSIZE *surplus, int begin, int end);
ZLVLIBAPI int ZLVNETgetnumarcs(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVNETgetnumnodes(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVNETgetobj(ZLVCENVptr env, ZLVCNETptr net, double *obj, int begin, int end);
ZLVLIBAPI int ZLVNETgetobjsen(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVNETgetobjval(ZLVCENVptr env, ZLVCNETptr net, double *objval);
ZLVLIBAPI ZLVCNT ZLVNETgetphase1cnt(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVNETgetpi(ZLVCENVptr env, ZLVCNETptr net, double *pi, int begin, int end);
ZLVLIBAPI int ZLVNETgetprobname(ZLVCENVptr env, ZLVCNETptr net, char *buf, ZLVSIZE space, ZLVSIZE *surplus);
ZLVLIBAPI int ZLVNETgetslack(ZLVCENVptr env, ZLVCNETptr net, double *slack, int begin, int end);
ZLVLIBAPI int ZLVNETgetstat(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVNETgetsupply(ZLVCENVptr env, ZLVCNETptr net, double *supply, int begin, int end);
ZLVLIBAPI int ZLVNETgetub(ZLVCENVptr env, ZLVCNETptr net, double *up, int begin, int end);
ZLVLIBAPI int ZLVNETgetx(ZLVCENVptr env, ZLVCNETptr net, double *x, int begin, int end);
ZLVLIBAPI int ZLVNETprimopt(ZLVCENVptr env, ZLVNETptr net);
ZLVLIBAPI int ZLVNETreadcopybase(ZLVCENVptr env, ZLVNETptr net, const char *filename);
ZLVLIBAPI int ZLVNETreadcopyprob(ZLVCENVptr env, ZLVNETptr net, const char *filename);
ZLVLIBAPI int ZLVNETsolninfo(ZLVCENVptr env, ZLVCNETptr net, int *pfeas, int *dfeas);
ZLVLIBAPI int ZLVNETsolution(ZLVCENVptr env, ZLVCNETptr net, int *stat, double *obj, double *x, double *pi, double *slack, double *dj);
ZLVLIBAPI int ZLVNETwriteprob(ZLVCENVptr env, ZLVCNETptr net, const char *filename, const char *format);

/* Sifting work problem, for the sifting callback. */
ZLVLIBAPI int ZLVsiftaddcols(ZLVCENVptr env, void *sift, const int *cols, int cnt);
ZLVLIBAPI int ZLVsiftdelcols(ZLVCENVptr env, void *sift, const int *cols, int cnt);
ZLVLIBAPI int ZLVsiftgetdj(ZLVCENVptr env, void *sift, double *dj, int begin, int end);
ZLVLIBAPI int ZLVsiftgetnumcols(ZLVCENVptr env, void *sift);
ZLVLIBAPI int ZLVsiftgetnumrows(ZLVCENVptr env, void *sift);
ZLVLIBAPI int ZLVsiftgetobjval(ZLVCENVptr env, void *sift, double *objval);
ZLVLIBAPI int ZLVsiftgetphase(ZLVCENVptr env, void *sift);
ZLVLIBAPI int ZLVsiftgetpi(ZLVCENVptr env, void *sift, double *pi, int begin, int end);
ZLVLIBAPI int ZLVsiftgetslack(ZLVCENVptr env, void *sift, double *slack, int begin, int end);
ZLVLIBAPI int ZLVsiftgetx(ZLVCENVptr env, void *sift, double *x, int begin, int end);
ZLVLIBAPI int ZLVsiftsetmethod(ZLVCENVptr env, void *sift, int method);

/* Support of the Java bridge. */
ZLVLIBAPI void ZLVEdeleteNativeInt(int *cell);
ZLVLIBAPI double ZLVEgetbigreal(void);
ZLVLIBAPI int ZLVEgetNativeInt(int *cell);
ZLVLIBAPI int ZLVEgetThreadNumber(ZLVCENVptr env);
ZLVLIBAPI int *ZLVEnewNativeInt(void);
ZLVLIBAPI int ZLVEsetJNI(ZLVENVptr env, void *jni);
ZLVLIBAPI void ZLVEsetNativeInt(int *cell, int value);

/* ==== ZLVS functions (64-bit counts and sizes) ==== */

/* Environments, channels and messages. */
ZLVLIBAPI int ZLVSaddfuncdest(ZLVCENVptr env, ZLVCHANNELptr channel, void *handle, ZLVmsgfunction callback);
ZLVLIBAPI int ZLVScloseZELVO(ZLVENVptr *env_p);
ZLVLIBAPI int ZLVSdelfuncdest(ZLVCENVptr env, ZLVCHANNELptr channel, void *handle, ZLVmsgfunction callback);
ZLVLIBAPI int ZLVSdeserializercreate(ZLVDESERIALIZERptr *d, ZLVLONG size, const void *buffer);
ZLVLIBAPI void ZLVSdeserializerdestroy(ZLVDESERIALIZERptr d);
ZLVLIBAPI ZLVLONG ZLVSdeserializerleft(ZLVCDESERIALIZERptr d);
ZLVLIBAPI int ZLVSdisconnectchannel(ZLVCENVptr env, ZLVCHANNELptr channel);
ZLVLIBAPI void ZLVSfinalize(void);
ZLVLIBAPI int ZLVSflushchannel(ZLVCENVptr env, ZLVCHANNELptr channel);
ZLVLIBAPI int ZLVSflushstdchannels(ZLVCENVptr env);
ZLVLIBAPI int ZLVSgetchannels(ZLVCENVptr env, ZLVCHANNELptr *results, ZLVCHANNELptr *warning, ZLVCHANNELptr *error, ZLVCHANNELptr *log);
ZLVLIBAPI int ZLVSgetdettime(ZLVCENVptr env, double *ticks);
ZLVLIBAPI char *ZLVSgeterrorstring(ZLVCENVptr env, int code, char *buffer);
ZLVLIBAPI int ZLVSgetlogfilename(ZLVCENVptr env, char *buffer, ZLVSSIZE size, ZLVSSIZE *surplus);
ZLVLIBAPI int ZLVSgetnumcores(ZLVCENVptr env, int *cores);
ZLVLIBAPI int ZLVSgettime(ZLVCENVptr env, double *seconds);
ZLVLIBAPI void ZLVSinitialize(void);
ZLVLIBAPI int ZLVSmsgstr(ZLVCHANNELptr channel, const char *text);
ZLVLIBAPI ZLVENVptr ZLVSopenZELVO(int *status_p);
ZLVLIBAPI int ZLVSserializercreate(ZLVSERIALIZERptr *s);
ZLVLIBAPI void ZLVSserializerdestroy(ZLVSERIALIZERptr s);
ZLVLIBAPI ZLVLONG ZLVSserializerlength(ZLVCSERIALIZERptr s);
ZLVLIBAPI const void *ZLVSserializerpayload(ZLVCSERIALIZERptr s);
ZLVLIBAPI int ZLVSsetlogfilename(ZLVCENVptr env, const char *name, const char *mode);
ZLVLIBAPI int ZLVSsetterminate(ZLVENVptr env, volatile int *flag);
ZLVLIBAPI const char *ZLVSversion(ZLVCENVptr env);
ZLVLIBAPI int ZLVSversionnumber(ZLVCENVptr env, int *version_p);

/* Parameters and parameter sets. */
ZLVLIBAPI int ZLVSgetchgparam(ZLVCENVptr env, int *count, int *ids, int space, int *surplus);
ZLVLIBAPI int ZLVSgetdblparam(ZLVCENVptr env, int id, double *value);
ZLVLIBAPI int ZLVSgetintparam(ZLVCENVptr env, int id, ZLVINT *value);
ZLVLIBAPI int ZLVSgetlongparam(ZLVCENVptr env, int id, ZLVLONG *value);
ZLVLIBAPI int ZLVSgetparamhiername(ZLVCENVptr env, int id, char *buffer);
ZLVLIBAPI int ZLVSgetparamname(ZLVCENVptr env, int id, char *buffer);
ZLVLIBAPI int ZLVSgetparamnum(ZLVCENVptr env, const char *name, int *id);
ZLVLIBAPI int ZLVSgetparamtype(ZLVCENVptr env, int id, int *type);
ZLVLIBAPI int ZLVSgetstrparam(ZLVCENVptr env, int id, char *buffer);
ZLVLIBAPI int ZLVSinfodblparam(ZLVCENVptr env, int id, double *def, double *min, double *max);
ZLVLIBAPI int ZLVSinfointparam(ZLVCENVptr env, int id, ZLVINT *def, ZLVINT *min, ZLVINT *max);
ZLVLIBAPI int ZLVSinfolongparam(ZLVCENVptr env, int id, ZLVLONG *def, ZLVLONG *min, ZLVLONG *max);
ZLVLIBAPI int ZLVSinfostrparam(ZLVCENVptr env, int id, char *buffer);
ZLVLIBAPI int ZLVSparamsetadddbl(ZLVCENVptr env, ZLVPARAMSETptr set, int id, double value);
ZLVLIBAPI int ZLVSparamsetaddint(ZLVCENVptr env, ZLVPARAMSETptr set, int id, ZLVINT value);
ZLVLIBAPI int ZLVSparamsetaddlong(ZLVCENVptr env, ZLVPARAMSETptr set, int id, ZLVLONG value);
ZLVLIBAPI int ZLVSparamsetaddstr(ZLVCENVptr env, ZLVPARAMSETptr set, int id, const char *text);
ZLVLIBAPI int ZLVSparamsetapply(ZLVENVptr env, ZLVCPARAMSETptr set);
ZLVLIBAPI int ZLVSparamsetcopy(ZLVCENVptr env, ZLVPARAMSETptr target, ZLVCPARAMSETptr source);
ZLVLIBAPI ZLVPARAMSETptr ZLVSparamsetcreate(ZLVCENVptr env, int *status_p);
ZLVLIBAPI int ZLVSparamsetdel(ZLVCENVptr env, ZLVPARAMSETptr set, int id);
ZLVLIBAPI int ZLVSparamsetfree(ZLVCENVptr env, ZLVPARAMSETptr *setp);
ZLVLIBAPI int ZLVSparamsetgetdbl(ZLVCENVptr env, ZLVCPARAMSETptr set, int id, double *value);
ZLVLIBAPI int ZLVSparamsetgetids(ZLVCENVptr env, ZLVCPARAMSETptr set, int *count, int *ids, int space, int *surplus);
ZLVLIBAPI int ZLVSparamsetgetint(ZLVCENVptr env, ZLVCPARAMSETptr set, int id, ZLVINT *value);
ZLVLIBAPI int ZLVSparamsetgetlong(ZLVCENVptr env, ZLVCPARAMSETptr set, int id, ZLVLONG *value);
ZLVLIBAPI int ZLVSparamsetgetstr(ZLVCENVptr env, ZLVCPARAMSETptr set, int id, char *buffer);
ZLVLIBAPI int ZLVSparamsetreadcopy(ZLVENVptr env, ZLVPARAMSETptr set, const char *name);
ZLVLIBAPI int ZLVSparamsetwrite(ZLVCENVptr env, ZLVCPARAMSETptr set, const char *name);
ZLVLIBAPI int ZLVSreadcopyparam(ZLVENVptr env, const char *name);
ZLVLIBAPI int ZLVSsetdblparam(ZLVENVptr env, int id, double value);
ZLVLIBAPI int ZLVSsetdefaults(ZLVENVptr env);
ZLVLIBAPI int ZLVSsetintparam(ZLVENVptr env, int id, ZLVINT value);
ZLVLIBAPI int ZLVSsetlongparam(ZLVENVptr env, int id, ZLVLONG value);
ZLVLIBAPI int ZLVSsetstrparam(ZLVENVptr env, int id, const char *text);
ZLVLIBAPI int ZLVSwriteparam(ZLVCENVptr env, const char *name);

/* Generic callbacks: registration and the context functions. */
ZLVLIBAPI int ZLVScallbackabort(ZLVCALLBACKCONTEXTptr context);
ZLVLIBAPI int ZLVScallbackaddusercuts(ZLVCALLBACKCONTEXTptr context, int rcnt, ZLVSNNZ nzcnt, const double *rhs, const char *sense, const ZLVSNNZ *beg, const int *ind, const double *val, const int *purgeable, const int *local);
ZLVLIBAPI int ZLVScallbackcandidateispoint(ZLVCALLBACKCONTEXTptr context, int *ispoint);
ZLVLIBAPI int ZLVScallbackcandidateisray(ZLVCALLBACKCONTEXTptr context, int *isray);
ZLVLIBAPI int ZLVScallbackexitcutloop(ZLVCALLBACKCONTEXTptr context);
ZLVLIBAPI int ZLVScallbackgetcandidatepoint(ZLVCALLBACKCONTEXTptr context, double *x, int begin, int end, double *obj);
ZLVLIBAPI int ZLVScallbackgetcandidateray(ZLVCALLBACKCONTEXTptr context, double *ray, int begin, int end);
ZLVLIBAPI int ZLVScallbackgetfunc(ZLVCENVptr env, ZLVCLPptr lp, ZLVLONG *mask, ZLVcallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVScallbackgetgloballb(ZLVCALLBACKCONTEXTptr context, double *lb, int begin, int end);
ZLVLIBAPI int ZLVScallbackgetglobalub(ZLVCALLBACKCONTEXTptr context, double *ub, int begin, int end);
ZLVLIBAPI int ZLVScallbackgetincumbent(ZLVCALLBACKCONTEXTptr context, double *x, int begin, int end, double *obj);
ZLVLIBAPI int ZLVScallbackgetinfodbl(ZLVCALLBACKCONTEXTptr context, int what, double *data);
ZLVLIBAPI int ZLVScallbackgetinfoint(ZLVCALLBACKCONTEXTptr context, int what, ZLVINT *data);
ZLVLIBAPI int ZLVScallbackgetinfolong(ZLVCALLBACKCONTEXTptr context, int what, ZLVLONG *data);
ZLVLIBAPI int ZLVScallbackgetlocallb(ZLVCALLBACKCONTEXTptr context, double *lb, int begin, int end);
ZLVLIBAPI int ZLVScallbackgetlocalub(ZLVCALLBACKCONTEXTptr context, double *ub, int begin, int end);
ZLVLIBAPI int ZLVScallbackgetrelaxationpi(ZLVCALLBACKCONTEXTptr context, double *pi, int begin, int end, double *qcpi, int *qcmark, int qbegin, int qend, double *tolerance);
ZLVLIBAPI int ZLVScallbackgetrelaxationpoint(ZLVCALLBACKCONTEXTptr context, double *x, int begin, int end, double *obj);
ZLVLIBAPI int ZLVScallbackgetrelaxationstatus(ZLVCALLBACKCONTEXTptr context, int *status, ZLVLONG flags);
ZLVLIBAPI int ZLVScallbackmakebranch(ZLVCALLBACKCONTEXTptr context, int varcnt, const int *varind, const char *varlu, const double *varbd, int rcnt, ZLVSNNZ nzcnt, const double *rhs, const char *sense, const ZLVSNNZ *beg, const int *ind, const double *val, double estimate, ZLVSCNT *id);
ZLVLIBAPI int ZLVScallbackpostheursoln(ZLVCALLBACKCONTEXTptr context, int cnt, const int *ind, const double *val, double obj, int strategy);
ZLVLIBAPI int ZLVScallbackprunenode(ZLVCALLBACKCONTEXTptr context);
ZLVLIBAPI int ZLVScallbackrejectcandidate(ZLVCALLBACKCONTEXTptr context, int rcnt, ZLVSNNZ nzcnt, const double *rhs, const char *sense, const ZLVSNNZ *beg, const int *ind, const double *val);
ZLVLIBAPI int ZLVScallbackrejectcandidatelocal(ZLVCALLBACKCONTEXTptr context, int rcnt, ZLVSNNZ nzcnt, const double *rhs, const char *sense, const ZLVSNNZ *beg, const int *ind, const double *val);
ZLVLIBAPI int ZLVScallbacksetfunc(ZLVENVptr env, ZLVLPptr lp, ZLVLONG mask, ZLVcallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVSgetcallbackinfo(ZLVCENVptr env, void *cbdata, int wherefrom, int which, void *result);
ZLVLIBAPI int ZLVSgetlpcallbackfunc(ZLVCENVptr env, ZLVlpcallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVSgetnetcallbackfunc(ZLVCENVptr env, ZLVnetcallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVSgettuningcallbackfunc(ZLVCENVptr env, ZLVtuningcallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVSmodelasstcallbackgetfunc(ZLVCENVptr env, ZLVCLPptr lp, ZLVmodelasstfunction *callback, void **handle);
ZLVLIBAPI int ZLVSmodelasstcallbacksetfunc(ZLVENVptr env, ZLVLPptr lp, ZLVmodelasstfunction callback, void *handle);
ZLVLIBAPI int ZLVSsetlpcallbackfunc(ZLVENVptr env, ZLVlpcallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVSsetnetcallbackfunc(ZLVENVptr env, ZLVnetcallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVSsetprofcallbackfunc(ZLVENVptr env, ZLVprofcallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVSsettuningcallbackfunc(ZLVENVptr env, ZLVtuningcallbackfunction callback, void *handle);

/* Creating, copying and freeing problems. */
ZLVLIBAPI int ZLVScleanup(ZLVCENVptr env, ZLVLPptr lp, double eps);
ZLVLIBAPI ZLVLPptr ZLVScloneprob(ZLVCENVptr env, ZLVCLPptr lp, int *status_p);
ZLVLIBAPI int ZLVScompletelp(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVScopybase(ZLVCENVptr env, ZLVLPptr lp, const int *cstat, const int *rstat);
ZLVLIBAPI int ZLVScopybasednorms(ZLVCENVptr env, ZLVLPptr lp, const int *cstat, const int *rstat, const double *dnorm);
ZLVLIBAPI int ZLVScopydnorms(ZLVCENVptr env, ZLVLPptr lp, const double *norm, const int *head, int len);
ZLVLIBAPI int ZLVScopylp(ZLVCENVptr env, ZLVLPptr lp, int ccnt, int rcnt, int objsense, const double *obj, const double *rhs, const char *sense, const ZLVSNNZ *matbeg, const int *matcnt, const int *matind, const double *matval, const double *lb, const double *ub, const double *rngval);
ZLVLIBAPI int ZLVScopylpwnames(ZLVCENVptr env, ZLVLPptr lp, int ccnt, int rcnt, int objsense, const double *obj, const double *rhs, const char *sense, const ZLVSNNZ *matbeg, const int *matcnt, const int *matind, const double *matval, const double *lb, const double *ub, const double *rngval, const char *const *colname, const char *const *rowname);
ZLVLIBAPI int ZLVScopynettolp(ZLVCENVptr env, ZLVLPptr lp, ZLVCNETptr net);
ZLVLIBAPI int ZLVScopypnorms(ZLVCENVptr env, ZLVLPptr lp, const double *cnorm, const double *rnorm, int len);
ZLVLIBAPI int ZLVScopyprotected(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *indices);
ZLVLIBAPI int ZLVScopystart(ZLVCENVptr env, ZLVLPptr lp, const int *cstat, const int *rstat, const double *cprim, const double *rprim, const double *cdual, const double *rdual);
ZLVLIBAPI ZLVLPptr ZLVScreateprob(ZLVCENVptr env, int *status_p, const char *probname);
ZLVLIBAPI int ZLVSfreepresolve(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVSfreeprob(ZLVCENVptr env, ZLVLPptr *lp_p);
ZLVLIBAPI int ZLVSkilldnorms(ZLVLPptr lp);
ZLVLIBAPI int ZLVSkillpnorms(ZLVLPptr lp);
ZLVLIBAPI int ZLVSunscaleprob(ZLVCENVptr env, ZLVLPptr lp);

/* Model, basis, solution and start files. */
ZLVLIBAPI int ZLVSclpwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *filename);
ZLVLIBAPI int ZLVSdperwrite(ZLVCENVptr env, ZLVLPptr lp, const char *filename, double epsilon);
ZLVLIBAPI int ZLVSdualwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *filename, double *objshift);
ZLVLIBAPI int ZLVSembwrite(ZLVCENVptr env, ZLVLPptr lp, const char *filename);
ZLVLIBAPI int ZLVSEreadcopybase(ZLVCENVptr env, ZLVLPptr lp, const char *name, const ZLVBYTE *data, ZLVLONG length);
ZLVLIBAPI int ZLVSEreadcopysol(ZLVCENVptr env, ZLVLPptr lp, const char *name, const ZLVBYTE *data, ZLVLONG length);
ZLVLIBAPI int ZLVSEreadcopystartinfo(ZLVCENVptr env, ZLVLPptr lp, const char *name, const ZLVBYTE *data, ZLVLONG length);
ZLVLIBAPI int ZLVSmbasewrite(ZLVCENVptr env, ZLVCLPptr lp, const char *filename);
ZLVLIBAPI int ZLVSpperwrite(ZLVCENVptr env, ZLVLPptr lp, const char *filename, double epsilon);
ZLVLIBAPI int ZLVSpreslvwrite(ZLVCENVptr env, ZLVLPptr lp, const char *filename, double *objoff);
ZLVLIBAPI int ZLVSreadcopyannotations(ZLVCENVptr env, ZLVLPptr lp, const char *filename);
ZLVLIBAPI int ZLVSreadcopybase(ZLVCENVptr env, ZLVLPptr lp, const char *filename);
ZLVLIBAPI int ZLVSreadcopyprob(ZLVCENVptr env, ZLVLPptr lp, const char *filename, const char *filetype);
ZLVLIBAPI int ZLVSreadcopysol(ZLVCENVptr env, ZLVLPptr lp, const char *filename);
ZLVLIBAPI int ZLVSreadcopystartinfo(ZLVCENVptr env, ZLVLPptr lp, const char *filename);
ZLVLIBAPI int ZLVSsolwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *filename);
ZLVLIBAPI int ZLVSsolwritesolnpool(ZLVCENVptr env, ZLVCLPptr lp, int soln, const char *filename);
ZLVLIBAPI int ZLVSsolwritesolnpoolall(ZLVCENVptr env, ZLVCLPptr lp, const char *filename);
ZLVLIBAPI int ZLVSwriteannotations(ZLVCENVptr env, ZLVCLPptr lp, const char *filename);
ZLVLIBAPI int ZLVSwritebendersannotation(ZLVCENVptr env, ZLVCLPptr lp, const char *filename);
ZLVLIBAPI int ZLVSwriteprob(ZLVCENVptr env, ZLVCLPptr lp, const char *filename, const char *filetype);

/* Optimisers. */
ZLVLIBAPI int ZLVSbaropt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVSdualopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVShybbaropt(ZLVCENVptr env, ZLVLPptr lp, int method);
ZLVLIBAPI int ZLVShybnetopt(ZLVCENVptr env, ZLVLPptr lp, int method);
ZLVLIBAPI int ZLVSlpopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVSmultiobjopt(ZLVCENVptr env, ZLVLPptr lp, const ZLVCPARAMSETptr *paramsets);
ZLVLIBAPI int ZLVSprimopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVSqpopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVSsiftopt(ZLVCENVptr env, ZLVLPptr lp);

/* Bases, pivoting and the tableau. */
ZLVLIBAPI int ZLVSbinvacol(ZLVCENVptr env, ZLVCLPptr lp, int j, double *x);
ZLVLIBAPI int ZLVSbinvarow(ZLVCENVptr env, ZLVCLPptr lp, int i, double *z);
ZLVLIBAPI int ZLVSbinvcol(ZLVCENVptr env, ZLVCLPptr lp, int j, double *x);
ZLVLIBAPI int ZLVSbinvrow(ZLVCENVptr env, ZLVCLPptr lp, int i, double *y);
ZLVLIBAPI int ZLVSbtran(ZLVCENVptr env, ZLVCLPptr lp, double *y);
ZLVLIBAPI int ZLVSdratio(ZLVCENVptr env, ZLVLPptr lp, int *indices, int cnt, double *downratio, double *upratio, int *downenter, int *upenter, int *downstatus, int *upstatus);
ZLVLIBAPI int ZLVSftran(ZLVCENVptr env, ZLVCLPptr lp, double *x);
ZLVLIBAPI int ZLVSgetgrad(ZLVCENVptr env, ZLVCLPptr lp, int j, int *head, double *y);
ZLVLIBAPI int ZLVSgetijrow(ZLVCENVptr env, ZLVCLPptr lp, int i, int j, int *row_p);
ZLVLIBAPI int ZLVSmdleave(ZLVCENVptr env, ZLVLPptr lp, const int *indices, int cnt, double *downratio, double *upratio);
ZLVLIBAPI int ZLVSpivot(ZLVCENVptr env, ZLVLPptr lp, int jenter, int jleave, int leavestat);
ZLVLIBAPI int ZLVSpivotin(ZLVCENVptr env, ZLVLPptr lp, const int *rlist, int rlen);
ZLVLIBAPI int ZLVSpivotout(ZLVCENVptr env, ZLVLPptr lp, const int *clist, int clen);
ZLVLIBAPI int ZLVSpratio(ZLVCENVptr env, ZLVLPptr lp, int *indices, int cnt, double *downratio, double *upratio, int *downleaving, int *upleaving, int *downleavingstatus, int *upleavingstatus, int *downstatus, int *upstatus);
ZLVLIBAPI int ZLVSsetphase2(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVSstrongbranch(ZLVCENVptr env, ZLVLPptr lp, const int *indices, int cnt, double *downobj, double *upobj, ZLVSCNT itlim);

/* Crushing, feasibility checks and sensitivity. */
ZLVLIBAPI int ZLVSboundsa(ZLVCENVptr env, ZLVCLPptr lp, int begin, int end, double *lblower, double *lbupper, double *ublower, double *ubupper);
ZLVLIBAPI int ZLVScheckdfeas(ZLVCENVptr env, ZLVLPptr lp, int *infeas_p);
ZLVLIBAPI int ZLVScheckpfeas(ZLVCENVptr env, ZLVLPptr lp, int *infeas_p);
ZLVLIBAPI int ZLVSchecksoln(ZLVCENVptr env, ZLVLPptr lp, int *lpstatus_p);
ZLVLIBAPI int ZLVScrushform(ZLVCENVptr env, ZLVCLPptr lp, int len, const int *ind, const double *val, int *plen, double *poffset, int *pind, double *pval);
ZLVLIBAPI int ZLVScrushpi(ZLVCENVptr env, ZLVCLPptr lp, const double *pi, double *prepi);
ZLVLIBAPI int ZLVScrushx(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *prex);
ZLVLIBAPI int ZLVSdjfrompi(ZLVCENVptr env, ZLVCLPptr lp, const double *pi, double *dj);
ZLVLIBAPI int ZLVSobjsa(ZLVCENVptr env, ZLVCLPptr lp, int begin, int end, double *lower, double *upper);
ZLVLIBAPI int ZLVSqpdjfrompi(ZLVCENVptr env, ZLVCLPptr lp, const double *pi, const double *x, double *dj);
ZLVLIBAPI int ZLVSqpuncrushpi(ZLVCENVptr env, ZLVCLPptr lp, double *pi, const double *prepi, const double *x);
ZLVLIBAPI int ZLVSrhssa(ZLVCENVptr env, ZLVCLPptr lp, int begin, int end, double *lower, double *upper);
ZLVLIBAPI int ZLVSslackfromx(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *slack);
ZLVLIBAPI int ZLVSuncrushform(ZLVCENVptr env, ZLVCLPptr lp, int len, const int *ind, const double *val, int *plen, double *poffset, int *pind, double *pval);
ZLVLIBAPI int ZLVSuncrushpi(ZLVCENVptr env, ZLVCLPptr lp, double *pi, const double *prepi);
ZLVLIBAPI int ZLVSuncrushx(ZLVCENVptr env, ZLVCLPptr lp, double *x, const double *prex);

/* Conflicts, feasibility relaxation, tuning and presolve. */
ZLVLIBAPI int ZLVSbasicpresolve(ZLVCENVptr env, ZLVLPptr lp, double *redlb, double *redub, int *rstat);
ZLVLIBAPI int ZLVSfeasopt(ZLVCENVptr env, ZLVLPptr lp, const double *rhs, const double *rng, const double *lb, const double *ub);
ZLVLIBAPI int ZLVSfeasoptext(ZLVCENVptr env, ZLVLPptr lp, int grpcnt, ZLVSNNZ concnt, const double *grppref, const ZLVSNNZ *grpbeg, const int *grpind, const char *grptype);
ZLVLIBAPI int ZLVSgetprestat(ZLVCENVptr env, ZLVCLPptr lp, int *prestat, int *pcstat, int *prstat, int *ocstat, int *orstat);
ZLVLIBAPI int ZLVSgetredlp(ZLVCENVptr env, ZLVCLPptr lp, ZLVCLPptr *redlp);
ZLVLIBAPI int ZLVSpresolve(ZLVCENVptr env, ZLVLPptr lp, int method);
ZLVLIBAPI int ZLVSrefineconflict(ZLVCENVptr env, ZLVLPptr lp, int *confnumrows, int *confnumcols);
ZLVLIBAPI int ZLVSrefineconflictext(ZLVCENVptr env, ZLVLPptr lp, ZLVSNNZ grpcnt, ZLVSNNZ concnt, const double *grppref, const ZLVSNNZ *grpbeg, const int *grpind, const char *grptype);
ZLVLIBAPI int ZLVSrobustopt(ZLVCENVptr env, ZLVLPptr lp, ZLVLPptr lblp, ZLVLPptr ublp, double objchg, const double *maxchg);
ZLVLIBAPI int ZLVStuneparam(ZLVENVptr env, ZLVLPptr lp, int intcnt, const int *intnum, const int *intval, int dblcnt, const int *dblnum, const double *dblval, int strcnt, const int *strnum, const char *const *strval, int *tunestat);
ZLVLIBAPI int ZLVStuneparamprobset(ZLVENVptr env, int filecnt, const char *const *filename, const char *const *filetype, int intcnt, const int *intnum, const int *intval, int dblcnt, const int *dblnum, const double *dblval, int strcnt, const int *strnum, const char *const *strval, int *tunestat);

/* Adding and deleting rows and columns. */
ZLVLIBAPI int ZLVSaddcols(ZLVCENVptr env, ZLVLPptr lp, int ccnt, ZLVSNNZ nzcnt, const double *obj, const ZLVSNNZ *cmatbeg, const int *cmatind, const double *cmatval, const double *lb, const double *ub, const char *const *colname);
ZLVLIBAPI int ZLVSaddrows(ZLVCENVptr env, ZLVLPptr lp, int ccnt, int rcnt, ZLVSNNZ nzcnt, const double *rhs, const char *sense, const ZLVSNNZ *rmatbeg, const int *rmatind, const double *rmatval, const char *const *colname, const char *const *rowname);
ZLVLIBAPI int ZLVSdelcols(ZLVCENVptr env, ZLVLPptr lp, int begin, int end);
ZLVLIBAPI int ZLVSdelnames(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVSdelrows(ZLVCENVptr env, ZLVLPptr lp, int begin, int end);
ZLVLIBAPI int ZLVSdelsetcols(ZLVCENVptr env, ZLVLPptr lp, int *delstat);
ZLVLIBAPI int ZLVSdelsetrows(ZLVCENVptr env, ZLVLPptr lp, int *delstat);
ZLVLIBAPI int ZLVSnewcols(ZLVCENVptr env, ZLVLPptr lp, int ccnt, const double *obj, const double *lb, const double *ub, const char *xctype, const char *const *colname);
ZLVLIBAPI int ZLVSnewrows(ZLVCENVptr env, ZLVLPptr lp, int rcnt, const double *rhs, const char *sense, const double *rngval, const char *const *rowname);
ZLVLIBAPI int ZLVSpreaddrows(ZLVCENVptr env, ZLVLPptr lp, int rcnt, ZLVSNNZ nzcnt, const double *rhs, const char *sense, const ZLVSNNZ *rmatbeg, const int *rmatind, const double *rmatval, const char *const *rowname);

/* Changing coefficients, bounds, senses, types and names. */
ZLVLIBAPI int ZLVSchgbds(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const char *lu, const double *bd);
ZLVLIBAPI int ZLVSchgcoef(ZLVCENVptr env, ZLVLPptr lp, int i, int j, double value);
ZLVLIBAPI int ZLVSchgcoeflist(ZLVCENVptr env, ZLVLPptr lp, ZLVSNNZ cnt, const int *rowind, const int *colind, const double *val);
ZLVLIBAPI int ZLVSchgcolname(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const char *const *names);
ZLVLIBAPI int ZLVSchgname(ZLVCENVptr env, ZLVLPptr lp, int key, int index, const char *name);
ZLVLIBAPI int ZLVSchgobj(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const double *val);
ZLVLIBAPI int ZLVSchgobjoffset(ZLVCENVptr env, ZLVLPptr lp, double offset);
ZLVLIBAPI int ZLVSchgobjsen(ZLVCENVptr env, ZLVLPptr lp, int sense);
ZLVLIBAPI int ZLVSchgprobname(ZLVCENVptr env, ZLVLPptr lp, const char *name);
ZLVLIBAPI int ZLVSchgprobtype(ZLVCENVptr env, ZLVLPptr lp, int type);
ZLVLIBAPI int ZLVSchgprobtypesolnpool(ZLVCENVptr env, ZLVLPptr lp, int type, int soln);
ZLVLIBAPI int ZLVSchgrhs(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const double *val);
ZLVLIBAPI int ZLVSchgrngval(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const double *val);
ZLVLIBAPI int ZLVSchgrowname(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const char *const *names);
ZLVLIBAPI int ZLVSchgsense(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const char *sense);
ZLVLIBAPI int ZLVScopyobjname(ZLVCENVptr env, ZLVLPptr lp, const char *name);
ZLVLIBAPI int ZLVSprechgobj(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const double *val);
ZLVLIBAPI int ZLVStightenbds(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const char *lu, const double *bd);

/* Annotations, piecewise-linear constraints and objectives: setting. */
ZLVLIBAPI int ZLVSaddpwl(ZLVCENVptr env, ZLVLPptr lp, int y, int x, double preslope, double postslope, int n, const double *xs, const double *ys, const char *name);
ZLVLIBAPI int ZLVSdeldblannotation(ZLVCENVptr env, ZLVLPptr lp, int index);
ZLVLIBAPI int ZLVSdeldblannotations(ZLVCENVptr env, ZLVLPptr lp, int first, int last);
ZLVLIBAPI int ZLVSdellongannotation(ZLVCENVptr env, ZLVLPptr lp, int index);
ZLVLIBAPI int ZLVSdellongannotations(ZLVCENVptr env, ZLVLPptr lp, int first, int last);
ZLVLIBAPI int ZLVSdelpwl(ZLVCENVptr env, ZLVLPptr lp, int begin, int end);
ZLVLIBAPI int ZLVSdelsetpwl(ZLVCENVptr env, ZLVLPptr lp, int *flags);
ZLVLIBAPI int ZLVSmultiobjchgattribs(ZLVCENVptr env, ZLVLPptr lp, int objind, double offset, double weight, int priority, double abstol, double reltol, const char *name);
ZLVLIBAPI int ZLVSmultiobjsetobj(ZLVCENVptr env, ZLVLPptr lp, int objind, int cnt, const int *ind, const double *val, double offset, double weight, int priority, double abstol, double reltol, const char *name);
ZLVLIBAPI int ZLVSnewdblannotation(ZLVCENVptr env, ZLVLPptr lp, const char *name, double defval);
ZLVLIBAPI int ZLVSnewlongannotation(ZLVCENVptr env, ZLVLPptr lp, const char *name, ZLVLONG defval);
ZLVLIBAPI int ZLVSsetdblannotations(ZLVCENVptr env, ZLVLPptr lp, int index, int kind, int cnt, const int *indices, const double *values);
ZLVLIBAPI int ZLVSsetlongannotations(ZLVCENVptr env, ZLVLPptr lp, int index, int kind, int cnt, const int *indices, const ZLVLONG *values);
ZLVLIBAPI int ZLVSsetnumobjs(ZLVCENVptr env, ZLVCLPptr lp, int n);

/* Extensions: general constraints, caches, inspection and analysis. */
ZLVLIBAPI int ZLVSEaddabs(ZLVCENVptr env, ZLVLPptr lp, int y, int x, const char *name);
ZLVLIBAPI int ZLVSEaddmaxexpr(ZLVCENVptr env, ZLVLPptr lp, int y, double constant, int nops, ZLVSNNZ nnz, const ZLVSNNZ *beg, const int *ind, const double *val, const char *name);
ZLVLIBAPI int ZLVSEaddminexpr(ZLVCENVptr env, ZLVLPptr lp, int y, double constant, int nops, ZLVSNNZ nnz, const ZLVSNNZ *beg, const int *ind, const double *val, const char *name);
ZLVLIBAPI int ZLVSEaddpwl(ZLVCENVptr env, ZLVLPptr lp, int y, int n, const double *xs, int nvalues, const double *values, double a, double b, int x, const char *name);
ZLVLIBAPI int ZLVSEaggregatevars(ZLVCENVptr env, ZLVLPptr lp, int begin, int end, const char *rowflags);
ZLVLIBAPI int ZLVSEcacheNewCols(ZLVCENVptr env, ZLVLPptr lp, int ccnt, const double *obj, const double *lb, const double *ub, const char *xctype, const char *const *colname);
ZLVLIBAPI int ZLVSEcacheNewNZsByNZ(ZLVCENVptr env, ZLVLPptr lp, ZLVSNNZ nzcnt, const int *rowind, const int *colind, const double *val);
ZLVLIBAPI int ZLVSEcacheNewRows(ZLVCENVptr env, ZLVLPptr lp, int rcnt, const double *rhs, const char *sense, const double *rngval, const char *const *rowname);
ZLVLIBAPI int ZLVSEcangetbase(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSEchgqcname(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *indices, const char *const *names);
ZLVLIBAPI int ZLVSEchgsosname(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *indices, const char *const *names);
ZLVLIBAPI int ZLVSEdelgconstrs(ZLVCENVptr env, ZLVLPptr lp, int kind, int begin, int end);
ZLVLIBAPI int ZLVSEencodedstrparam(ZLVCENVptr env, int id, int *flag);
ZLVLIBAPI int ZLVSEfeasopt(ZLVCENVptr env, ZLVLPptr lp, const double *rhs, const double *rng, const double *lb, const double *ub, const double *qpref);
ZLVLIBAPI int ZLVSEfixparam(ZLVCENVptr env, int id);
ZLVLIBAPI void *ZLVSEgetCache(ZLVLPptr lp);
ZLVLIBAPI int ZLVSEgetlazyconstraintname(ZLVCENVptr env, ZLVCLPptr lp, char *buf, ZLVSSIZE space, ZLVSSIZE *surplus, int index);
ZLVLIBAPI int ZLVSEgetmaxthreads(ZLVCENVptr env);
ZLVLIBAPI int ZLVSEgetnulbytes(ZLVCENVptr env, int *count);
ZLVLIBAPI int ZLVSEgetnumgconstrs(ZLVCENVptr env, ZLVCLPptr lp, int kind);
ZLVLIBAPI int ZLVSEgetnumprios(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVSNNZ ZLVSEgetnumrownz(ZLVCENVptr env, ZLVCLPptr lp, const int *flags);
ZLVLIBAPI int ZLVSEgetorigcolind(ZLVCENVptr env, ZLVCLPptr lp, int j);
ZLVLIBAPI int ZLVSEgetorigrowind(ZLVCENVptr env, ZLVCLPptr lp, int i);
ZLVLIBAPI int ZLVSEgetrootticks(ZLVCENVptr env, ZLVCLPptr lp, double *ticks, double *second);
ZLVLIBAPI int ZLVSEgetsolnpoolfilter(ZLVCENVptr env, ZLVCLPptr lp, int *type, double *lower, double *upper, int *nzcnt, int *ind, double *val, double *refval, int space, int *surplus, int which);
ZLVLIBAPI int ZLVSEgetusercutname(ZLVCENVptr env, ZLVCLPptr lp, char *buf, ZLVSSIZE space, ZLVSSIZE *surplus, int index);
ZLVLIBAPI int ZLVSEgrabactivecuts(ZLVCENVptr env, ZLVCLPptr lp, int *rows, ZLVSNNZ *nnz, ZLVSNNZ *begins, int *ind, double *val, char *senses, double *rhs, int row_space, ZLVSNNZ nz_space, int *row_surplus, ZLVSNNZ *nz_surplus);
ZLVLIBAPI int ZLVSEgrabglobalinfo(ZLVCENVptr env, ZLVLPptr lp, int *cnt, int *ind, double *val, char *type, int space, int *surplus, int *rowcnt, double *rhs, char *sense, int rowspace, int *rowsurplus, ZLVSNNZ *nzcnt, ZLVSNNZ *begins, int *rowind, double *rowval, ZLVSNNZ nzspace, ZLVSNNZ *nzsurplus);
ZLVLIBAPI int ZLVSEgrabnodes(ZLVCENVptr env, ZLVLPptr lp, ZLVSCNT *nodecnt, double *bound, int *cnt, int *bdbeg, int *ind, double *val, char *type, int space, int *surplus, int *rowcnt, int *rowbeg, double *rhs, char *sense, int rowspace, int *rowsurplus, ZLVSNNZ *nzcnt, ZLVSNNZ *ends, int *rowind, double *rowval, ZLVSNNZ nzspace, ZLVSNNZ *nzsurplus, ZLVSCNT count);
ZLVLIBAPI int ZLVSEiodeviceClose(ZLVIODEVptr *device_p);
ZLVLIBAPI const void *ZLVSEiodeviceMemoryData(ZLVIODEVptr device);
ZLVLIBAPI ZLVLONG ZLVSEiodeviceMemoryLength(ZLVIODEVptr device);
ZLVLIBAPI int ZLVSEiodeviceOpenFile(const char *path, int mode, ZLVIODEVptr *device_p);
ZLVLIBAPI int ZLVSEiodeviceOpenMemory(const void *data, ZLVLONG length, int mode, ZLVIODEVptr *device_p);
ZLVLIBAPI int ZLVSEismultiobj(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI double ZLVSEobjfromx(ZLVCLPptr lp, const double *x);
ZLVLIBAPI int ZLVSErangesa(ZLVENVptr env, ZLVLPptr lp, int begin, int end, double *lblower, double *lbupper, double *ublower, double *ubupper);
ZLVLIBAPI int ZLVSEreadcopyannotations(ZLVCENVptr env, ZLVLPptr lp, const char *name, const ZLVBYTE *data, ZLVLONG length);
ZLVLIBAPI int ZLVSEreadcopyprob(ZLVCENVptr env, ZLVLPptr lp, const char *name, const ZLVBYTE *data, ZLVLONG length, const char *filetype);
ZLVLIBAPI int ZLVSErunseeds(ZLVCENVptr env, ZLVCLPptr lp, int cnt);
ZLVLIBAPI int ZLVSEsetobjoffset(ZLVCENVptr env, ZLVLPptr lp, double offset);
ZLVLIBAPI int ZLVSEsetpyterminate(ZLVENVptr env, volatile int *flag);
ZLVLIBAPI int ZLVSEwriteprobdev(ZLVCENVptr env, ZLVCLPptr lp, const char *name, ZLVIODEVptr device, const char *filetype);

/* Quadratic objectives, quadratic and indicator constraints. */
ZLVLIBAPI int ZLVSaddindconstr(ZLVCENVptr env, ZLVLPptr lp, int indvar, int complemented, int nzcnt, double rhs, int sense, const int *linind, const double *linval, const char *name);
ZLVLIBAPI int ZLVSaddqconstr(ZLVCENVptr env, ZLVLPptr lp, int linnzcnt, ZLVSNNZ quadnzcnt, double rhs, int sense, const int *linind, const double *linval, const int *quadrow, const int *quadcol, const double *quadval, const char *name);
ZLVLIBAPI int ZLVSchgqpcoef(ZLVCENVptr env, ZLVLPptr lp, int i, int j, double newvalue);
ZLVLIBAPI int ZLVScopyqpsep(ZLVCENVptr env, ZLVLPptr lp, const double *qsepvec);
ZLVLIBAPI int ZLVScopyquad(ZLVCENVptr env, ZLVLPptr lp, const ZLVSNNZ *beg, const int *cnt, const int *ind, const double *val);
ZLVLIBAPI int ZLVSdelqconstrs(ZLVCENVptr env, ZLVLPptr lp, int begin, int end);
ZLVLIBAPI int ZLVSgetnumqconstrs(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVSNNZ ZLVSgetnumqpnz(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnumquad(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetqconstr(ZLVCENVptr env, ZLVCLPptr lp, int *linnzcnt, ZLVSNNZ *quadnzcnt, double *rhs, char *sense, int *linind, double *linval, int linspace, int *linsurplus, int *quadrow, int *quadcol, double *quadval, ZLVSNNZ quadspace, ZLVSNNZ *quadsurplus, int which);
ZLVLIBAPI int ZLVSgetqconstrdslack(ZLVCENVptr env, ZLVCLPptr lp, int qind, int *nz, int *ind, double *val, int space, int *surplus);
ZLVLIBAPI int ZLVSgetqconstrindex(ZLVCENVptr env, ZLVCLPptr lp, const char *lp_str, int *index);
ZLVLIBAPI int ZLVSgetqconstrinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *infeasout, int begin, int end);
ZLVLIBAPI int ZLVSgetqconstrname(ZLVCENVptr env, ZLVCLPptr lp, char *buf, ZLVSSIZE bufspace, ZLVSSIZE *surplus, int which);
ZLVLIBAPI int ZLVSgetqconstrslack(ZLVCENVptr env, ZLVCLPptr lp, double *slack, int begin, int end);
ZLVLIBAPI int ZLVSgetqpcoef(ZLVCENVptr env, ZLVCLPptr lp, int i, int j, double *coef);
ZLVLIBAPI int ZLVSgetquad(ZLVCENVptr env, ZLVCLPptr lp, ZLVSNNZ *nzcnt, ZLVSNNZ *qmatbeg, int *qmatind, double *qmatval, ZLVSNNZ space, ZLVSNNZ *surplus, int begin, int end);
ZLVLIBAPI int ZLVSgetxqxax(ZLVCENVptr env, ZLVCLPptr lp, double *xqxax, int begin, int end);
ZLVLIBAPI int ZLVSqconstrslackfromx(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *slack);
ZLVLIBAPI int ZLVSqpindefcertificate(ZLVCENVptr env, ZLVCLPptr lp, double *x);

/* Problem data queries. */
ZLVLIBAPI int ZLVSgetcoef(ZLVCENVptr env, ZLVCLPptr lp, int i, int j, double *value);
ZLVLIBAPI int ZLVSgetcolindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index);
ZLVLIBAPI int ZLVSgetcolname(ZLVCENVptr env, ZLVCLPptr lp, char **names, char *store, ZLVSSIZE space, ZLVSSIZE *surplus, int begin, int end);
ZLVLIBAPI int ZLVSgetcols(ZLVCENVptr env, ZLVCLPptr lp, ZLVSNNZ *nzcnt, ZLVSNNZ *begins, int *indices, double *values, ZLVSNNZ space, ZLVSNNZ *surplus, int begin, int end);
ZLVLIBAPI int ZLVSgetlb(ZLVCENVptr env, ZLVCLPptr lp, double *values, int begin, int end);
ZLVLIBAPI int ZLVSgetnumcols(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVSNNZ ZLVSgetnumnz(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnumobjs(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnumpwl(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnumrows(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetobj(ZLVCENVptr env, ZLVCLPptr lp, double *values, int begin, int end);
ZLVLIBAPI int ZLVSgetobjname(ZLVCENVptr env, ZLVCLPptr lp, char *buffer, ZLVSSIZE space, ZLVSSIZE *surplus);
ZLVLIBAPI int ZLVSgetobjoffset(ZLVCENVptr env, ZLVCLPptr lp, double *offset);
ZLVLIBAPI int ZLVSgetobjsen(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetprobname(ZLVCENVptr env, ZLVCLPptr lp, char *buffer, ZLVSSIZE space, ZLVSSIZE *surplus);
ZLVLIBAPI int ZLVSgetprobtype(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetprotected(ZLVCENVptr env, ZLVCLPptr lp, int *count, int *indices, int space, int *surplus);
ZLVLIBAPI int ZLVSgetpwl(ZLVCENVptr env, ZLVCLPptr lp, int index, int *y, int *x, double *preslope, double *postslope, int *count, double *xs, double *ys, int space, int *surplus);
ZLVLIBAPI int ZLVSgetpwlindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index);
ZLVLIBAPI int ZLVSgetpwlname(ZLVCENVptr env, ZLVCLPptr lp, char *buffer, ZLVSSIZE space, ZLVSSIZE *surplus, int index);
ZLVLIBAPI int ZLVSgetrhs(ZLVCENVptr env, ZLVCLPptr lp, double *values, int begin, int end);
ZLVLIBAPI int ZLVSgetrngval(ZLVCENVptr env, ZLVCLPptr lp, double *values, int begin, int end);
ZLVLIBAPI int ZLVSgetrowindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index);
ZLVLIBAPI int ZLVSgetrowname(ZLVCENVptr env, ZLVCLPptr lp, char **names, char *store, ZLVSSIZE space, ZLVSSIZE *surplus, int begin, int end);
ZLVLIBAPI int ZLVSgetrows(ZLVCENVptr env, ZLVCLPptr lp, ZLVSNNZ *nzcnt, ZLVSNNZ *begins, int *indices, double *values, ZLVSNNZ space, ZLVSNNZ *surplus, int begin, int end);
ZLVLIBAPI int ZLVSgetsense(ZLVCENVptr env, ZLVCLPptr lp, char *senses, int begin, int end);
ZLVLIBAPI int ZLVSgetub(ZLVCENVptr env, ZLVCLPptr lp, double *values, int begin, int end);
ZLVLIBAPI int ZLVSgetweight(ZLVCENVptr env, ZLVCLPptr lp, int rcnt, const ZLVSNNZ *rmatbeg, const int *rmatind, const double *rmatval, double *weight, int dpriind);

/* Solutions, statuses and counters. */
ZLVLIBAPI int ZLVSdualfarkas(ZLVCENVptr env, ZLVCLPptr lp, double *y, double *proof);
ZLVLIBAPI int ZLVSgetax(ZLVCENVptr env, ZLVCLPptr lp, double *ax, int begin, int end);
ZLVLIBAPI ZLVSCNT ZLVSgetbaritcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetbase(ZLVCENVptr env, ZLVCLPptr lp, int *cstat, int *rstat);
ZLVLIBAPI int ZLVSgetbasednorms(ZLVCENVptr env, ZLVCLPptr lp, int *cstat, int *rstat, double *dnorm);
ZLVLIBAPI int ZLVSgetbhead(ZLVCENVptr env, ZLVCLPptr lp, int *head, double *values);
ZLVLIBAPI ZLVSCNT ZLVSgetcrossdexchcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVSCNT ZLVSgetcrossdpushcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVSCNT ZLVSgetcrosspexchcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVSCNT ZLVSgetcrossppushcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetdj(ZLVCENVptr env, ZLVCLPptr lp, double *dj, int begin, int end);
ZLVLIBAPI int ZLVSgetdnorms(ZLVCENVptr env, ZLVCLPptr lp, double *norms, int *head, int *len);
ZLVLIBAPI int ZLVSgetdsbcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetijdiv(ZLVCENVptr env, ZLVCLPptr lp, int *idiv, int *jdiv);
ZLVLIBAPI ZLVSCNT ZLVSgetitcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetmethod(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetobjval(ZLVCENVptr env, ZLVCLPptr lp, double *objval);
ZLVLIBAPI ZLVSCNT ZLVSgetphase1cnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetpi(ZLVCENVptr env, ZLVCLPptr lp, double *pi, int begin, int end);
ZLVLIBAPI int ZLVSgetpnorms(ZLVCENVptr env, ZLVCLPptr lp, double *cnorm, double *rnorm, int *len);
ZLVLIBAPI int ZLVSgetpsbcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetray(ZLVCENVptr env, ZLVCLPptr lp, double *direction);
ZLVLIBAPI ZLVSCNT ZLVSgetsiftitcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVSCNT ZLVSgetsiftphase1cnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetslack(ZLVCENVptr env, ZLVCLPptr lp, double *slack, int begin, int end);
ZLVLIBAPI int ZLVSgetstat(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI char *ZLVSgetstatstring(ZLVCENVptr env, int status, char *buffer);
ZLVLIBAPI int ZLVSgetx(ZLVCENVptr env, ZLVCLPptr lp, double *x, int begin, int end);
ZLVLIBAPI int ZLVSsolninfo(ZLVCENVptr env, ZLVCLPptr lp, int *method, int *soltype, int *pfeas, int *dfeas);
ZLVLIBAPI int ZLVSsolution(ZLVCENVptr env, ZLVCLPptr lp, int *lpstat, double *objval, double *x, double *pi, double *slack, double *dj);

/* Objectives and annotations: queries. */
ZLVLIBAPI int ZLVSgetdblannotationdefval(ZLVCENVptr env, ZLVCLPptr lp, int index, double *value);
ZLVLIBAPI int ZLVSgetdblannotationindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index);
ZLVLIBAPI int ZLVSgetdblannotationname(ZLVCENVptr env, ZLVCLPptr lp, int index, char *buffer, ZLVSSIZE space, ZLVSSIZE *surplus);
ZLVLIBAPI int ZLVSgetdblannotations(ZLVCENVptr env, ZLVCLPptr lp, int index, int kind, double *values, int begin, int end);
ZLVLIBAPI int ZLVSgetlongannotationdefval(ZLVCENVptr env, ZLVCLPptr lp, int index, ZLVLONG *value);
ZLVLIBAPI int ZLVSgetlongannotationindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index);
ZLVLIBAPI int ZLVSgetlongannotationname(ZLVCENVptr env, ZLVCLPptr lp, int index, char *buffer, ZLVSSIZE space, ZLVSSIZE *surplus);
ZLVLIBAPI int ZLVSgetlongannotations(ZLVCENVptr env, ZLVCLPptr lp, int index, int kind, ZLVLONG *values, int begin, int end);
ZLVLIBAPI int ZLVSgetnumdblannotations(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnumlongannotations(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSmultiobjgetcntinfo(ZLVCENVptr env, ZLVCLPptr lp, ZLVINT solve, ZLVLONG *out, int code);
ZLVLIBAPI int ZLVSmultiobjgetdblinfo(ZLVCENVptr env, ZLVCLPptr lp, int solve, double *out, int code);
ZLVLIBAPI int ZLVSmultiobjgetdiminfo(ZLVCENVptr env, ZLVCLPptr lp, ZLVINT solve, ZLVINT *out, int code);
ZLVLIBAPI int ZLVSmultiobjgetindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index);
ZLVLIBAPI int ZLVSmultiobjgetintinfo(ZLVCENVptr env, ZLVCLPptr lp, int solve, int *out, int code);
ZLVLIBAPI int ZLVSmultiobjgetlonginfo(ZLVCENVptr env, ZLVCLPptr lp, int solve, ZLVLONG *out, int code);
ZLVLIBAPI int ZLVSmultiobjgetname(ZLVCENVptr env, ZLVCLPptr lp, int objind, char *buffer, ZLVSSIZE space, ZLVSSIZE *surplus);
ZLVLIBAPI int ZLVSmultiobjgetnumsolves(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSmultiobjgetobj(ZLVCENVptr env, ZLVCLPptr lp, int objind, double *coef, int begin, int end, double *offset, double *weight, int *priority, double *abstol, double *reltol);
ZLVLIBAPI int ZLVSmultiobjgetobjval(ZLVCENVptr env, ZLVCLPptr lp, int objind, double *value);
ZLVLIBAPI int ZLVSmultiobjgetobjvalbypriority(ZLVCENVptr env, ZLVCLPptr lp, int priority, double *value);

/* Conflicts, infeasibilities, solution quality and statistics. */
ZLVLIBAPI int ZLVSEgethist(ZLVCENVptr env, ZLVCLPptr lp, int key, int *hist);
ZLVLIBAPI int ZLVSEgetprobstats(ZLVCENVptr env, ZLVCLPptr lp, int *o1, int *o2, int *o3, int *o4, int *o5, int *o6, int *o7, int *o8, int *o9, int *o10, int *o11, int *o12, int *o13, int *o14, int *o15, int *o16, int *o17, int *o18, int *o19, int *o20, int *o21, int *o22, int *o23, int *o24, int *o25, int *o26, int *o27, int *o28, int *o29, int *o30, int *o31, int *o32, int *o33, int *o34, double *d35, double *d36, double *d37, double *d38, double *d39, double *d40, double *d41, double *d42, double *d43, double *d44, double *d45, double *d46, double *d47, double *d48, double *d49, double *d50, double *d51, double *d52, double *d53, double *d54, double *d55, double *d56, double *d57, double *d58, double *d59, double *d60, double *d61, double *d62, double *d63, double *d64, int *o65, int *o66, int *o67, int *o68, int *o69, int *o70, int *o71, int *o72, int *o73, int *o74, int *o75, int *o76, int *o77, int *o78, int *o79, int *o80, int *o81, int *o82, int *o83, int *o84, int *o85);
ZLVLIBAPI int ZLVSEgetqualitymetrics(ZLVCENVptr env, ZLVCLPptr lp, int soln, double *values, int *flags);
ZLVLIBAPI int ZLVSEshowquality(ZLVCENVptr env, ZLVCLPptr lp, int soln);
ZLVLIBAPI int ZLVSgetcolinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *infeasout, int begin, int end);
ZLVLIBAPI int ZLVSgetconflict(ZLVCENVptr env, ZLVCLPptr lp, int *confstat, int *rowind, int *rowstat, int *confnumrows, int *colind, int *colstat, int *confnumcols);
ZLVLIBAPI int ZLVSgetconflictext(ZLVCENVptr env, ZLVCLPptr lp, int *grpstat, ZLVSNNZ begin, ZLVSNNZ end);
ZLVLIBAPI int ZLVSgetconflictgroups(ZLVCENVptr env, ZLVCLPptr lp, ZLVSNNZ *count, double *pref, ZLVSNNZ *beg, int *ind, char *type, ZLVSNNZ space, ZLVSNNZ *surplus, int begin, int end);
ZLVLIBAPI ZLVSNNZ ZLVSgetconflictnumgroups(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVSCNT ZLVSgetconflictnumpasses(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetdblquality(ZLVCENVptr env, ZLVCLPptr lp, double *value, int id);
ZLVLIBAPI int ZLVSgetintquality(ZLVCENVptr env, ZLVCLPptr lp, int *value, int id);
ZLVLIBAPI int ZLVSgetrowinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *infeasout, int begin, int end);
ZLVLIBAPI int ZLVSgetsolnpooldblquality(ZLVCENVptr env, ZLVCLPptr lp, int soln, double *value, int id);
ZLVLIBAPI int ZLVSgetsolnpoolintquality(ZLVCENVptr env, ZLVCLPptr lp, int soln, int *value, int id);

/* MIP data: types, special ordered sets, priorities, lazy constraints and cuts. */
ZLVLIBAPI int ZLVSaddindconstraints(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *types, const int *indvar, const int *complemented, ZLVSNNZ nzcnt, const double *rhs, const char *sense, const ZLVSNNZ *begins, const int *ind, const double *val, const char *const *names);
ZLVLIBAPI int ZLVSaddlazyconstraints(ZLVCENVptr env, ZLVLPptr lp, int rcnt, ZLVSNNZ nzcnt, const double *rhs, const char *sense, const ZLVSNNZ *beg, const int *ind, const double *val, const char *const *names);
ZLVLIBAPI int ZLVSaddsos(ZLVCENVptr env, ZLVLPptr lp, int numsos, ZLVSNNZ numsosnz, const char *types, const ZLVSNNZ *begins, const int *members, const double *weights, const char *const *names);
ZLVLIBAPI int ZLVSaddusercuts(ZLVCENVptr env, ZLVLPptr lp, int rcnt, ZLVSNNZ nzcnt, const double *rhs, const char *sense, const ZLVSNNZ *beg, const int *ind, const double *val, const char *const *names);
ZLVLIBAPI int ZLVSchgctype(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *indices, const char *ctype);
ZLVLIBAPI int ZLVScopyctype(ZLVCENVptr env, ZLVLPptr lp, const char *ctype);
ZLVLIBAPI int ZLVScopyorder(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *indices, const int *priority, const int *direction);
ZLVLIBAPI int ZLVScopysos(ZLVCENVptr env, ZLVLPptr lp, int numsos, ZLVSNNZ numsosnz, const char *types, const ZLVSNNZ *begins, const int *members, const double *weights, const char *const *names);
ZLVLIBAPI int ZLVSdelindconstrs(ZLVCENVptr env, ZLVLPptr lp, int begin, int end);
ZLVLIBAPI int ZLVSdelsetsos(ZLVCENVptr env, ZLVLPptr lp, int *marks);
ZLVLIBAPI int ZLVSdelsos(ZLVCENVptr env, ZLVLPptr lp, int begin, int end);
ZLVLIBAPI int ZLVSEgetlazyconstraints(ZLVCENVptr env, ZLVCLPptr lp, int *kind, ZLVLONG *rows, ZLVLONG *nnz, const double **rhs, const char **sense, const ZLVLONG **begin, const int **index, const double **value);
ZLVLIBAPI int ZLVSEgetusercuts(ZLVCENVptr env, ZLVCLPptr lp, int *kind, ZLVLONG *rows, ZLVLONG *nnz, const double **rhs, const char **sense, const ZLVLONG **begin, const int **index, const double **value);
ZLVLIBAPI int ZLVSEordread(ZLVCENVptr env, const char *name, const ZLVBYTE *buffer, ZLVLONG size, int ncols, const char *const *colnames, int *cnt, int *indices, int *priority, int *direction);
ZLVLIBAPI int ZLVSEreadcopyorder(ZLVCENVptr env, ZLVLPptr lp, const char *name, const ZLVBYTE *data, ZLVLONG length);
ZLVLIBAPI int ZLVSfreelazyconstraints(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVSfreeusercuts(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVSgetctype(ZLVCENVptr env, ZLVCLPptr lp, char *ctype, int begin, int end);
ZLVLIBAPI int ZLVSgetindconstr(ZLVCENVptr env, ZLVCLPptr lp, int *indvar, int *complemented, int *nzcnt, double *rhs, char *sense, int *linind, double *linval, int space, int *surplus, int index);
ZLVLIBAPI int ZLVSgetindconstraints(ZLVCENVptr env, ZLVCLPptr lp, int *types, int *indvar, int *complemented, ZLVSNNZ *nzcnt, double *rhs, char *sense, ZLVSNNZ *begins, int *ind, double *val, ZLVSNNZ space, ZLVSNNZ *surplus, int begin, int end);
ZLVLIBAPI int ZLVSgetindconstrindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index);
ZLVLIBAPI int ZLVSgetindconstrinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *infeas, int begin, int end);
ZLVLIBAPI int ZLVSgetindconstrname(ZLVCENVptr env, ZLVCLPptr lp, char *buffer, ZLVSSIZE space, ZLVSSIZE *surplus, int index);
ZLVLIBAPI int ZLVSgetindconstrslack(ZLVCENVptr env, ZLVCLPptr lp, double *slack, int begin, int end);
ZLVLIBAPI int ZLVSgetnumindconstrs(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnumlazyconstraints(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnumsos(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnumusercuts(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetorder(ZLVCENVptr env, ZLVCLPptr lp, int *cnt, int *indices, int *priority, int *direction, int space, int *surplus);
ZLVLIBAPI int ZLVSgetsos(ZLVCENVptr env, ZLVCLPptr lp, ZLVSNNZ *nzcnt, char *types, ZLVSNNZ *begins, int *members, double *weights, ZLVSNNZ space, ZLVSNNZ *surplus, int begin, int end);
ZLVLIBAPI int ZLVSgetsosindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index);
ZLVLIBAPI int ZLVSgetsosinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *infeas, int begin, int end);
ZLVLIBAPI int ZLVSgetsosname(ZLVCENVptr env, ZLVCLPptr lp, char **names, char *store, ZLVSSIZE space, ZLVSSIZE *surplus, int begin, int end);
ZLVLIBAPI int ZLVSindconstrslackfromx(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *slack);
ZLVLIBAPI int ZLVSordread(ZLVCENVptr env, const char *filename, int ncols, const char *const *colnames, int *cnt, int *indices, int *priority, int *direction);
ZLVLIBAPI int ZLVSordwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *filename);
ZLVLIBAPI int ZLVSreadcopyorder(ZLVCENVptr env, ZLVLPptr lp, const char *filename);

/* MIP starts. */
ZLVLIBAPI int ZLVSaddmipstarts(ZLVCENVptr env, ZLVLPptr lp, int mcnt, ZLVSNNZ nzcnt, const ZLVSNNZ *beg, const int *varindices, const double *values, const int *effortlevel, const char *const *names);
ZLVLIBAPI int ZLVSchgmipstarts(ZLVCENVptr env, ZLVLPptr lp, int mcnt, const int *indices, ZLVSNNZ nzcnt, const ZLVSNNZ *beg, const int *varindices, const double *values, const int *effortlevel);
ZLVLIBAPI int ZLVSdelmipstarts(ZLVCENVptr env, ZLVLPptr lp, int begin, int end);
ZLVLIBAPI int ZLVSdelsetmipstarts(ZLVCENVptr env, ZLVLPptr lp, int *delstat);
ZLVLIBAPI int ZLVSEreadcopymipstarts(ZLVCENVptr env, ZLVLPptr lp, const char *name, const ZLVBYTE *data, ZLVLONG length);
ZLVLIBAPI int ZLVSgetmipstartindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index);
ZLVLIBAPI int ZLVSgetmipstartname(ZLVCENVptr env, ZLVCLPptr lp, char **names, char *store, ZLVSSIZE space, ZLVSSIZE *surplus, int begin, int end);
ZLVLIBAPI int ZLVSgetmipstarts(ZLVCENVptr env, ZLVCLPptr lp, ZLVSNNZ *nzcnt, ZLVSNNZ *beg, int *varindices, double *values, int *effortlevel, ZLVSNNZ space, ZLVSNNZ *surplus, int begin, int end);
ZLVLIBAPI int ZLVSgetnummipstarts(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSreadcopymipstarts(ZLVCENVptr env, ZLVLPptr lp, const char *filename);
ZLVLIBAPI int ZLVSwritemipstarts(ZLVCENVptr env, ZLVCLPptr lp, const char *filename, int begin, int end);

/* Solution pool. */
ZLVLIBAPI int ZLVSaddsolnpooldivfilter(ZLVCENVptr env, ZLVLPptr lp, double lower, double upper, int nzcnt, const int *ind, const double *weight, const double *refval, const char *name);
ZLVLIBAPI int ZLVSaddsolnpoolrngfilter(ZLVCENVptr env, ZLVLPptr lp, double lower, double upper, int nzcnt, const int *ind, const double *val, const char *name);
ZLVLIBAPI int ZLVSdelsetsolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, int *delstat);
ZLVLIBAPI int ZLVSdelsetsolnpoolsolns(ZLVCENVptr env, ZLVLPptr lp, int *delstat);
ZLVLIBAPI int ZLVSdelsolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, int begin, int end);
ZLVLIBAPI int ZLVSdelsolnpoolsolns(ZLVCENVptr env, ZLVLPptr lp, int begin, int end);
ZLVLIBAPI int ZLVSEreadcopysolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, const char *name, const ZLVBYTE *buffer, ZLVLONG size);
ZLVLIBAPI int ZLVSfltwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *filename);
ZLVLIBAPI int ZLVSgetsolnpooldivfilter(ZLVCENVptr env, ZLVCLPptr lp, double *lower, double *upper, int *nzcnt, int *ind, double *weight, double *refval, int space, int *surplus, int which);
ZLVLIBAPI int ZLVSgetsolnpoolfilterindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *which);
ZLVLIBAPI int ZLVSgetsolnpoolfiltername(ZLVCENVptr env, ZLVCLPptr lp, char *buf, ZLVSSIZE space, ZLVSSIZE *surplus, int which);
ZLVLIBAPI int ZLVSgetsolnpoolfiltertype(ZLVCENVptr env, ZLVCLPptr lp, int *type, int which);
ZLVLIBAPI int ZLVSgetsolnpoolmeanobjval(ZLVCENVptr env, ZLVCLPptr lp, double *meanobj);
ZLVLIBAPI int ZLVSgetsolnpoolnumfilters(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetsolnpoolnumreplaced(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetsolnpoolnumsolns(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetsolnpoolobjval(ZLVCENVptr env, ZLVCLPptr lp, int soln, double *objval);
ZLVLIBAPI int ZLVSgetsolnpoolqconstrslack(ZLVCENVptr env, ZLVCLPptr lp, int soln, double *qcslack, int begin, int end);
ZLVLIBAPI int ZLVSgetsolnpoolrngfilter(ZLVCENVptr env, ZLVCLPptr lp, double *lower, double *upper, int *nzcnt, int *ind, double *val, int space, int *surplus, int which);
ZLVLIBAPI int ZLVSgetsolnpoolslack(ZLVCENVptr env, ZLVCLPptr lp, int soln, double *slack, int begin, int end);
ZLVLIBAPI int ZLVSgetsolnpoolsolnindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *soln);
ZLVLIBAPI int ZLVSgetsolnpoolsolnname(ZLVCENVptr env, ZLVCLPptr lp, char *buf, ZLVSSIZE space, ZLVSSIZE *surplus, int soln);
ZLVLIBAPI int ZLVSgetsolnpoolx(ZLVCENVptr env, ZLVCLPptr lp, int soln, double *x, int begin, int end);
ZLVLIBAPI int ZLVSreadcopysolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, const char *filename);

/* MIP optimisation and its queries. */
ZLVLIBAPI int ZLVSbendersopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVSgetbestobjval(ZLVCENVptr env, ZLVCLPptr lp, double *out);
ZLVLIBAPI int ZLVSgetcutoff(ZLVCENVptr env, ZLVCLPptr lp, double *out);
ZLVLIBAPI ZLVSCNT ZLVSgetmipitcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetmiprelgap(ZLVCENVptr env, ZLVCLPptr lp, double *out);
ZLVLIBAPI ZLVSCNT ZLVSgetnodecnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVSCNT ZLVSgetnodeint(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVSCNT ZLVSgetnodeleftcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnumbin(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnumcuts(ZLVCENVptr env, ZLVCLPptr lp, int type, int *out);
ZLVLIBAPI int ZLVSgetnumint(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnumsemicont(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnumsemiint(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetsubmethod(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetsubstat(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSmipopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVSpopulate(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVSrefinemipstartconflict(ZLVCENVptr env, ZLVLPptr lp, int mipstartindex, int *confnumrows, int *confnumcols);
ZLVLIBAPI int ZLVSrefinemipstartconflictext(ZLVCENVptr env, ZLVLPptr lp, int mipstartindex, ZLVSNNZ grpcnt, ZLVSNNZ concnt, const double *grppref, const ZLVSNNZ *grpbeg, const int *grpind, const char *grptype);

/* Legacy callbacks: registration. */
ZLVLIBAPI int ZLVSgetbranchcallbackfunc(ZLVCENVptr env, ZLVbranchcallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVSgetbranchnosolncallbackfunc(ZLVCENVptr env, ZLVbranchcallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVSgetdeletenodecallbackfunc(ZLVCENVptr env, ZLVdeletenodecallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVSgetheuristiccallbackfunc(ZLVCENVptr env, ZLVheuristiccallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVSgetincumbentcallbackfunc(ZLVCENVptr env, ZLVincumbentcallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVSgetinfocallbackfunc(ZLVCENVptr env, ZLVcallbackfunctionlegacy *callback, void **handle);
ZLVLIBAPI int ZLVSgetlazyconstraintcallbackfunc(ZLVCENVptr env, ZLVcutcallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVSgetmipcallbackfunc(ZLVCENVptr env, ZLVcallbackfunctionlegacy *callback, void **handle);
ZLVLIBAPI int ZLVSgetnodecallbackfunc(ZLVCENVptr env, ZLVnodecallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVSgetsolvecallbackfunc(ZLVCENVptr env, ZLVsolvecallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVSgetusercutcallbackfunc(ZLVCENVptr env, ZLVcutcallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVSsetbranchcallbackfunc(ZLVENVptr env, ZLVbranchcallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVSsetbranchnosolncallbackfunc(ZLVENVptr env, ZLVbranchcallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVSsetdeletenodecallbackfunc(ZLVENVptr env, ZLVdeletenodecallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVSsetheuristiccallbackfunc(ZLVENVptr env, ZLVheuristiccallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVSsetincumbentcallbackfunc(ZLVENVptr env, ZLVincumbentcallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVSsetinfocallbackfunc(ZLVENVptr env, ZLVcallbackfunctionlegacy callback, void *handle);
ZLVLIBAPI int ZLVSsetlazyconstraintcallbackfunc(ZLVENVptr env, ZLVcutcallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVSsetmipcallbackfunc(ZLVENVptr env, ZLVcallbackfunctionlegacy callback, void *handle);
ZLVLIBAPI int ZLVSsetnodecallbackfunc(ZLVENVptr env, ZLVnodecallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVSsetsolvecallbackfunc(ZLVENVptr env, ZLVsolvecallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVSsetusercutcallbackfunc(ZLVENVptr env, ZLVcutcallbackfunction callback, void *handle);

/* Legacy callbacks: information queries. */
ZLVLIBAPI int ZLVSgetcallbackbranchconstraints(ZLVCENVptr env, void *cbdata, int wherefrom, int child, int *rowcount, ZLVSNNZ *nzcnt, double *rhs, char *sense, ZLVSNNZ *begin, int *ind, double *val, ZLVSNNZ space, ZLVSNNZ *surplus);
ZLVLIBAPI int ZLVSgetcallbackctype(ZLVCENVptr env, void *cbdata, int wherefrom, char *types, int begin, int end);
ZLVLIBAPI int ZLVSgetcallbackgloballb(ZLVCENVptr env, void *cbdata, int wherefrom, double *lb, int begin, int end);
ZLVLIBAPI int ZLVSgetcallbackglobalub(ZLVCENVptr env, void *cbdata, int wherefrom, double *ub, int begin, int end);
ZLVLIBAPI int ZLVSgetcallbackincumbent(ZLVCENVptr env, void *cbdata, int wherefrom, double *x, int begin, int end);
ZLVLIBAPI int ZLVSgetcallbackindicatorinfo(ZLVCENVptr env, void *cbdata, int wherefrom, int index, int which, void *result);
ZLVLIBAPI int ZLVSgetcallbacklp(ZLVCENVptr env, void *cbdata, int wherefrom, ZLVCLPptr *out);
ZLVLIBAPI int ZLVSgetcallbacknodeinfo(ZLVCENVptr env, void *cbdata, int wherefrom, ZLVSCNT index, int which, void *result);
ZLVLIBAPI int ZLVSgetcallbacknodeintfeas(ZLVCENVptr env, void *cbdata, int wherefrom, int *feas, int begin, int end);
ZLVLIBAPI int ZLVSgetcallbacknodelb(ZLVCENVptr env, void *cbdata, int wherefrom, double *lb, int begin, int end);
ZLVLIBAPI int ZLVSgetcallbacknodelp(ZLVCENVptr env, void *cbdata, int wherefrom, ZLVLPptr *out);
ZLVLIBAPI int ZLVSgetcallbacknodeobjval(ZLVCENVptr env, void *cbdata, int wherefrom, double *value);
ZLVLIBAPI int ZLVSgetcallbacknodestat(ZLVCENVptr env, void *cbdata, int wherefrom, int *status);
ZLVLIBAPI int ZLVSgetcallbacknodeub(ZLVCENVptr env, void *cbdata, int wherefrom, double *ub, int begin, int end);
ZLVLIBAPI int ZLVSgetcallbacknodex(ZLVCENVptr env, void *cbdata, int wherefrom, double *x, int begin, int end);
ZLVLIBAPI int ZLVSgetcallbackorder(ZLVCENVptr env, void *cbdata, int wherefrom, int *priority, int *direction, int begin, int end);
ZLVLIBAPI int ZLVSgetcallbackpseudocosts(ZLVCENVptr env, void *cbdata, int wherefrom, double *up, double *down, int begin, int end);
ZLVLIBAPI int ZLVSgetcallbackseqinfo(ZLVCENVptr env, void *cbdata, int wherefrom, ZLVSCNT seq, int which, void *result);
ZLVLIBAPI int ZLVSgetcallbacksosinfo(ZLVCENVptr env, void *cbdata, int wherefrom, int set, int member, int which, void *result);

/* Legacy callbacks: branching, cuts and user handles. */
ZLVLIBAPI int ZLVSbranchcallbackbranchasZELVO(ZLVCENVptr env, void *cbdata, int wherefrom, int child, void *userhandle, ZLVSCNT *seq);
ZLVLIBAPI int ZLVSbranchcallbackbranchbds(ZLVCENVptr env, void *cbdata, int wherefrom, int cnt, const int *cols, const char *lu, const double *bd, double est, void *userhandle, ZLVSCNT *seq);
ZLVLIBAPI int ZLVSbranchcallbackbranchconstraints(ZLVCENVptr env, void *cbdata, int wherefrom, int rcnt, ZLVSNNZ nz, const double *rhs, const char *sense, const ZLVSNNZ *beg, const int *ind, const double *val, double est, void *userhandle, ZLVSCNT *seq);
ZLVLIBAPI int ZLVSbranchcallbackbranchgeneral(ZLVCENVptr env, void *cbdata, int wherefrom, int bdcnt, const int *cols, const char *lu, const double *bd, int rcnt, ZLVSNNZ nz, const double *rhs, const char *sense, const ZLVSNNZ *beg, const int *ind, const double *val, double est, void *userhandle, ZLVSCNT *seq);
ZLVLIBAPI int ZLVScallbacksetnodeuserhandle(ZLVCENVptr env, void *cbdata, int wherefrom, ZLVSCNT index, void *userhandle, void **old);
ZLVLIBAPI int ZLVScallbacksetuserhandle(ZLVCENVptr env, void *cbdata, int wherefrom, void *userhandle, void **old);
ZLVLIBAPI int ZLVScutcallbackadd(ZLVCENVptr env, void *cbdata, int wherefrom, int nnz, double rhs, int sense, const int *cols, const double *vals, int purge);
ZLVLIBAPI int ZLVScutcallbackaddlocal(ZLVCENVptr env, void *cbdata, int wherefrom, int nnz, double rhs, int sense, const int *cols, const double *vals);

/* Network problems. */
ZLVLIBAPI int ZLVSENETreadcopybase(ZLVCENVptr env, ZLVNETptr net, const char *filename, const char *buffer, ZLVLONG length);
ZLVLIBAPI int ZLVSENETreadcopyprob(ZLVCENVptr env, ZLVNETptr net, const char *filename, const char *buffer, ZLVLONG length);
ZLVLIBAPI int ZLVSNETaddarcs(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *tail, const int *head, const double *lb, const double *ub, const double *obj, const char *const *names);
ZLVLIBAPI int ZLVSNETaddnodes(ZLVCENVptr env, ZLVNETptr net, int cnt, const double *supply, const char *const *names);
ZLVLIBAPI int ZLVSNETbasewrite(ZLVCENVptr env, ZLVCNETptr net, const char *filename);
ZLVLIBAPI int ZLVSNETchgarcname(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *ind, const char *const *names);
ZLVLIBAPI int ZLVSNETchgarcnodes(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *ind, const int *tail, const int *head);
ZLVLIBAPI int ZLVSNETchgbds(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *ind, const char *lu, const double *bd);
ZLVLIBAPI int ZLVSNETchgname(ZLVCENVptr env, ZLVNETptr net, int key, int index, const char *name);
ZLVLIBAPI int ZLVSNETchgnodename(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *ind, const char *const *names);
ZLVLIBAPI int ZLVSNETchgobj(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *ind, const double *obj);
ZLVLIBAPI int ZLVSNETchgobjsen(ZLVCENVptr env, ZLVNETptr net, int sense);
ZLVLIBAPI int ZLVSNETchgsupply(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *ind, const double *supply);
ZLVLIBAPI int ZLVSNETcopybase(ZLVCENVptr env, ZLVNETptr net, const int *astat, const int *nstat);
ZLVLIBAPI int ZLVSNETcopynet(ZLVCENVptr env, ZLVNETptr net, int objsen, int nnodes, const double *supply, const char *const *nnames, int narcs, const int *tail, const int *head, const double *lb, const double *ub, const double *obj, const char *const *anames);
ZLVLIBAPI ZLVNETptr ZLVSNETcreateprob(ZLVENVptr env, int *status, const char *name);
ZLVLIBAPI int ZLVSNETdelarcs(ZLVCENVptr env, ZLVNETptr net, int begin, int end);
ZLVLIBAPI int ZLVSNETdelnodes(ZLVCENVptr env, ZLVNETptr net, int begin, int end);
ZLVLIBAPI int ZLVSNETdelset(ZLVCENVptr env, ZLVNETptr net, int *nodes, int *arcs);
ZLVLIBAPI int ZLVSNETextract(ZLVCENVptr env, ZLVNETptr net, ZLVCLPptr lp, int *colmap, int *rowmap);
ZLVLIBAPI int ZLVSNETfreeprob(ZLVENVptr env, ZLVNETptr *net_p);
ZLVLIBAPI int ZLVSNETgetarcindex(ZLVCENVptr env, ZLVCNETptr net, const char *name, int *index);
ZLVLIBAPI int ZLVSNETgetarcname(ZLVCENVptr env, ZLVCNETptr net, char **names, char *store, ZLVSSIZE space, ZLVSSIZE *surplus, int begin, int end);
ZLVLIBAPI int ZLVSNETgetarcnodes(ZLVCENVptr env, ZLVCNETptr net, int *tail, int *head, int begin, int end);
ZLVLIBAPI int ZLVSNETgetbase(ZLVCENVptr env, ZLVCNETptr net, int *astat, int *nstat);
ZLVLIBAPI int ZLVSNETgetdj(ZLVCENVptr env, ZLVCNETptr net, double *dj, int begin, int end);
ZLVLIBAPI ZLVSCNT ZLVSNETgetitcnt(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVSNETgetlb(ZLVCENVptr env, ZLVCNETptr net, double *low, int begin, int end);
ZLVLIBAPI int ZLVSNETgetnodearcs(ZLVCENVptr env, ZLVCNETptr net, int *cnt, int *beg, int *arc, int space, int *surplus, int begin, int end);
ZLVLIBAPI int ZLVSNETgetnodeindex(ZLVCENVptr env, ZLVCNETptr net, const char *name, int *index);
ZLVLIBAPI int ZLVSNETgetnodename(ZLVCENVptr env, ZLVCNETptr net, char **names, char *store, ZLVSSIZE space, ZLVSSIZE *surplus, int begin, int end);
ZLVLIBAPI int ZLVSNETgetnumarcs(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVSNETgetnumnodes(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVSNETgetobj(ZLVCENVptr env, ZLVCNETptr net, double *obj, int begin, int end);
ZLVLIBAPI int ZLVSNETgetobjsen(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVSNETgetobjval(ZLVCENVptr env, ZLVCNETptr net, double *objval);
ZLVLIBAPI ZLVSCNT ZLVSNETgetphase1cnt(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVSNETgetpi(ZLVCENVptr env, ZLVCNETptr net, double *pi, int begin, int end);
ZLVLIBAPI int ZLVSNETgetprobname(ZLVCENVptr env, ZLVCNETptr net, char *buf, ZLVSSIZE space, ZLVSSIZE *surplus);
ZLVLIBAPI int ZLVSNETgetslack(ZLVCENVptr env, ZLVCNETptr net, double *slack, int begin, int end);
ZLVLIBAPI int ZLVSNETgetstat(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVSNETgetsupply(ZLVCENVptr env, ZLVCNETptr net, double *supply, int begin, int end);
ZLVLIBAPI int ZLVSNETgetub(ZLVCENVptr env, ZLVCNETptr net, double *up, int begin, int end);
ZLVLIBAPI int ZLVSNETgetx(ZLVCENVptr env, ZLVCNETptr net, double *x, int begin, int end);
ZLVLIBAPI int ZLVSNETprimopt(ZLVCENVptr env, ZLVNETptr net);
ZLVLIBAPI int ZLVSNETreadcopybase(ZLVCENVptr env, ZLVNETptr net, const char *filename);
ZLVLIBAPI int ZLVSNETreadcopyprob(ZLVCENVptr env, ZLVNETptr net, const char *filename);
ZLVLIBAPI int ZLVSNETsolninfo(ZLVCENVptr env, ZLVCNETptr net, int *pfeas, int *dfeas);
ZLVLIBAPI int ZLVSNETsolution(ZLVCENVptr env, ZLVCNETptr net, int *stat, double *obj, double *x, double *pi, double *slack, double *dj);
ZLVLIBAPI int ZLVSNETwriteprob(ZLVCENVptr env, ZLVCNETptr net, const char *filename, const char *format);

/* Support of the Java bridge. */
ZLVLIBAPI void ZLVSEdeleteNativeInt(int *cell);
ZLVLIBAPI double ZLVSEgetbigreal(void);
ZLVLIBAPI int ZLVSEgetNativeInt(int *cell);
ZLVLIBAPI int ZLVSEgetThreadNumber(ZLVCENVptr env);
ZLVLIBAPI int *ZLVSEnewNativeInt(void);
ZLVLIBAPI int ZLVSEsetJNI(ZLVENVptr env, void *jni);
ZLVLIBAPI void ZLVSEsetNativeInt(int *cell, int value);

/* ==== ZLVL functions (64-bit nonzero counts, counts and sizes) ==== */

/* Environments, channels and messages. */
ZLVLIBAPI int ZLVLaddfuncdest(ZLVCENVptr env, ZLVCHANNELptr channel, void *handle, ZLVmsgfunction callback);
ZLVLIBAPI int ZLVLcloseZELVO(ZLVENVptr *env_p);
ZLVLIBAPI int ZLVLdelfuncdest(ZLVCENVptr env, ZLVCHANNELptr channel, void *handle, ZLVmsgfunction callback);
ZLVLIBAPI int ZLVLdeserializercreate(ZLVDESERIALIZERptr *d, ZLVLONG size, const void *buffer);
ZLVLIBAPI void ZLVLdeserializerdestroy(ZLVDESERIALIZERptr d);
ZLVLIBAPI ZLVLONG ZLVLdeserializerleft(ZLVCDESERIALIZERptr d);
ZLVLIBAPI int ZLVLdisconnectchannel(ZLVCENVptr env, ZLVCHANNELptr channel);
ZLVLIBAPI void ZLVLfinalize(void);
ZLVLIBAPI int ZLVLflushchannel(ZLVCENVptr env, ZLVCHANNELptr channel);
ZLVLIBAPI int ZLVLflushstdchannels(ZLVCENVptr env);
ZLVLIBAPI int ZLVLgetchannels(ZLVCENVptr env, ZLVCHANNELptr *results, ZLVCHANNELptr *warning, ZLVCHANNELptr *error, ZLVCHANNELptr *log);
ZLVLIBAPI int ZLVLgetdettime(ZLVCENVptr env, double *ticks);
ZLVLIBAPI char *ZLVLgeterrorstring(ZLVCENVptr env, int code, char *buffer);
ZLVLIBAPI int ZLVLgetlogfilename(ZLVCENVptr env, char *buffer, ZLVLSIZE size, ZLVLSIZE *surplus);
ZLVLIBAPI int ZLVLgetnumcores(ZLVCENVptr env, int *cores);
ZLVLIBAPI int ZLVLgettime(ZLVCENVptr env, double *seconds);
ZLVLIBAPI void ZLVLinitialize(void);
ZLVLIBAPI int ZLVLmsgstr(ZLVCHANNELptr channel, const char *text);
ZLVLIBAPI ZLVENVptr ZLVLopenZELVO(int *status_p);
ZLVLIBAPI int ZLVLserializercreate(ZLVSERIALIZERptr *s);
ZLVLIBAPI void ZLVLserializerdestroy(ZLVSERIALIZERptr s);
ZLVLIBAPI ZLVLONG ZLVLserializerlength(ZLVCSERIALIZERptr s);
ZLVLIBAPI const void *ZLVLserializerpayload(ZLVCSERIALIZERptr s);
ZLVLIBAPI int ZLVLsetlogfilename(ZLVCENVptr env, const char *name, const char *mode);
ZLVLIBAPI int ZLVLsetterminate(ZLVENVptr env, volatile int *flag);
ZLVLIBAPI const char *ZLVLversion(ZLVCENVptr env);
ZLVLIBAPI int ZLVLversionnumber(ZLVCENVptr env, int *version_p);

/* Parameters and parameter sets. */
ZLVLIBAPI int ZLVLgetchgparam(ZLVCENVptr env, int *count, int *ids, int space, int *surplus);
ZLVLIBAPI int ZLVLgetdblparam(ZLVCENVptr env, int id, double *value);
ZLVLIBAPI int ZLVLgetintparam(ZLVCENVptr env, int id, ZLVINT *value);
ZLVLIBAPI int ZLVLgetlongparam(ZLVCENVptr env, int id, ZLVLONG *value);
ZLVLIBAPI int ZLVLgetparamhiername(ZLVCENVptr env, int id, char *buffer);
ZLVLIBAPI int ZLVLgetparamname(ZLVCENVptr env, int id, char *buffer);
ZLVLIBAPI int ZLVLgetparamnum(ZLVCENVptr env, const char *name, int *id);
ZLVLIBAPI int ZLVLgetparamtype(ZLVCENVptr env, int id, int *type);
ZLVLIBAPI int ZLVLgetstrparam(ZLVCENVptr env, int id, char *buffer);
ZLVLIBAPI int ZLVLinfodblparam(ZLVCENVptr env, int id, double *def, double *min, double *max);
ZLVLIBAPI int ZLVLinfointparam(ZLVCENVptr env, int id, ZLVINT *def, ZLVINT *min, ZLVINT *max);
ZLVLIBAPI int ZLVLinfolongparam(ZLVCENVptr env, int id, ZLVLONG *def, ZLVLONG *min, ZLVLONG *max);
ZLVLIBAPI int ZLVLinfostrparam(ZLVCENVptr env, int id, char *buffer);
ZLVLIBAPI int ZLVLparamsetadddbl(ZLVCENVptr env, ZLVPARAMSETptr set, int id, double value);
ZLVLIBAPI int ZLVLparamsetaddint(ZLVCENVptr env, ZLVPARAMSETptr set, int id, ZLVINT value);
ZLVLIBAPI int ZLVLparamsetaddlong(ZLVCENVptr env, ZLVPARAMSETptr set, int id, ZLVLONG value);
ZLVLIBAPI int ZLVLparamsetaddstr(ZLVCENVptr env, ZLVPARAMSETptr set, int id, const char *text);
ZLVLIBAPI int ZLVLparamsetapply(ZLVENVptr env, ZLVCPARAMSETptr set);
ZLVLIBAPI int ZLVLparamsetcopy(ZLVCENVptr env, ZLVPARAMSETptr target, ZLVCPARAMSETptr source);
ZLVLIBAPI ZLVPARAMSETptr ZLVLparamsetcreate(ZLVCENVptr env, int *status_p);
ZLVLIBAPI int ZLVLparamsetdel(ZLVCENVptr env, ZLVPARAMSETptr set, int id);
ZLVLIBAPI int ZLVLparamsetfree(ZLVCENVptr env, ZLVPARAMSETptr *setp);
ZLVLIBAPI int ZLVLparamsetgetdbl(ZLVCENVptr env, ZLVCPARAMSETptr set, int id, double *value);
ZLVLIBAPI int ZLVLparamsetgetids(ZLVCENVptr env, ZLVCPARAMSETptr set, int *count, int *ids, int space, int *surplus);
ZLVLIBAPI int ZLVLparamsetgetint(ZLVCENVptr env, ZLVCPARAMSETptr set, int id, ZLVINT *value);
ZLVLIBAPI int ZLVLparamsetgetlong(ZLVCENVptr env, ZLVCPARAMSETptr set, int id, ZLVLONG *value);
ZLVLIBAPI int ZLVLparamsetgetstr(ZLVCENVptr env, ZLVCPARAMSETptr set, int id, char *buffer);
ZLVLIBAPI int ZLVLparamsetreadcopy(ZLVENVptr env, ZLVPARAMSETptr set, const char *name);
ZLVLIBAPI int ZLVLparamsetwrite(ZLVCENVptr env, ZLVCPARAMSETptr set, const char *name);
ZLVLIBAPI int ZLVLreadcopyparam(ZLVENVptr env, const char *name);
ZLVLIBAPI int ZLVLsetdblparam(ZLVENVptr env, int id, double value);
ZLVLIBAPI int ZLVLsetdefaults(ZLVENVptr env);
ZLVLIBAPI int ZLVLsetintparam(ZLVENVptr env, int id, ZLVINT value);
ZLVLIBAPI int ZLVLsetlongparam(ZLVENVptr env, int id, ZLVLONG value);
ZLVLIBAPI int ZLVLsetstrparam(ZLVENVptr env, int id, const char *text);
ZLVLIBAPI int ZLVLwriteparam(ZLVCENVptr env, const char *name);

/* Generic callbacks: registration and the context functions. */
ZLVLIBAPI int ZLVLcallbackabort(ZLVCALLBACKCONTEXTptr context);
ZLVLIBAPI int ZLVLcallbackaddusercuts(ZLVCALLBACKCONTEXTptr context, int rcnt, ZLVLNNZ nzcnt, const double *rhs, const char *sense, const ZLVLNNZ *beg, const int *ind, const double *val, const int *purgeable, const int *local);
ZLVLIBAPI int ZLVLcallbackcandidateispoint(ZLVCALLBACKCONTEXTptr context, int *ispoint);
ZLVLIBAPI int ZLVLcallbackcandidateisray(ZLVCALLBACKCONTEXTptr context, int *isray);
ZLVLIBAPI int ZLVLcallbackexitcutloop(ZLVCALLBACKCONTEXTptr context);
ZLVLIBAPI int ZLVLcallbackgetcandidatepoint(ZLVCALLBACKCONTEXTptr context, double *x, int begin, int end, double *obj);
ZLVLIBAPI int ZLVLcallbackgetcandidateray(ZLVCALLBACKCONTEXTptr context, double *ray, int begin, int end);
ZLVLIBAPI int ZLVLcallbackgetfunc(ZLVCENVptr env, ZLVCLPptr lp, ZLVLONG *mask, ZLVcallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVLcallbackgetgloballb(ZLVCALLBACKCONTEXTptr context, double *lb, int begin, int end);
ZLVLIBAPI int ZLVLcallbackgetglobalub(ZLVCALLBACKCONTEXTptr context, double *ub, int begin, int end);
ZLVLIBAPI int ZLVLcallbackgetincumbent(ZLVCALLBACKCONTEXTptr context, double *x, int begin, int end, double *obj);
ZLVLIBAPI int ZLVLcallbackgetinfodbl(ZLVCALLBACKCONTEXTptr context, int what, double *data);
ZLVLIBAPI int ZLVLcallbackgetinfoint(ZLVCALLBACKCONTEXTptr context, int what, ZLVINT *data);
ZLVLIBAPI int ZLVLcallbackgetinfolong(ZLVCALLBACKCONTEXTptr context, int what, ZLVLONG *data);
ZLVLIBAPI int ZLVLcallbackgetlocallb(ZLVCALLBACKCONTEXTptr context, double *lb, int begin, int end);
ZLVLIBAPI int ZLVLcallbackgetlocalub(ZLVCALLBACKCONTEXTptr context, double *ub, int begin, int end);
ZLVLIBAPI int ZLVLcallbackgetrelaxationpi(ZLVCALLBACKCONTEXTptr context, double *pi, int begin, int end, double *qcpi, int *qcmark, int qbegin, int qend, double *tolerance);
ZLVLIBAPI int ZLVLcallbackgetrelaxationpoint(ZLVCALLBACKCONTEXTptr context, double *x, int begin, int end, double *obj);
ZLVLIBAPI int ZLVLcallbackgetrelaxationstatus(ZLVCALLBACKCONTEXTptr context, int *status, ZLVLONG flags);
ZLVLIBAPI int ZLVLcallbackmakebranch(ZLVCALLBACKCONTEXTptr context, int varcnt, const int *varind, const char *varlu, const double *varbd, int rcnt, ZLVLNNZ nzcnt, const double *rhs, const char *sense, const ZLVLNNZ *beg, const int *ind, const double *val, double estimate, ZLVLCNT *id);
ZLVLIBAPI int ZLVLcallbackpostheursoln(ZLVCALLBACKCONTEXTptr context, int cnt, const int *ind, const double *val, double obj, int strategy);
ZLVLIBAPI int ZLVLcallbackprunenode(ZLVCALLBACKCONTEXTptr context);
ZLVLIBAPI int ZLVLcallbackrejectcandidate(ZLVCALLBACKCONTEXTptr context, int rcnt, ZLVLNNZ nzcnt, const double *rhs, const char *sense, const ZLVLNNZ *beg, const int *ind, const double *val);
ZLVLIBAPI int ZLVLcallbackrejectcandidatelocal(ZLVCALLBACKCONTEXTptr context, int rcnt, ZLVLNNZ nzcnt, const double *rhs, const char *sense, const ZLVLNNZ *beg, const int *ind, const double *val);
ZLVLIBAPI int ZLVLcallbacksetfunc(ZLVENVptr env, ZLVLPptr lp, ZLVLONG mask, ZLVcallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVLgetcallbackinfo(ZLVCENVptr env, void *cbdata, int wherefrom, int which, void *result);
ZLVLIBAPI int ZLVLgetlpcallbackfunc(ZLVCENVptr env, ZLVlpcallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVLgetnetcallbackfunc(ZLVCENVptr env, ZLVnetcallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVLgettuningcallbackfunc(ZLVCENVptr env, ZLVtuningcallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVLmodelasstcallbackgetfunc(ZLVCENVptr env, ZLVCLPptr lp, ZLVmodelasstfunction *callback, void **handle);
ZLVLIBAPI int ZLVLmodelasstcallbacksetfunc(ZLVENVptr env, ZLVLPptr lp, ZLVmodelasstfunction callback, void *handle);
ZLVLIBAPI int ZLVLsetlpcallbackfunc(ZLVENVptr env, ZLVlpcallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVLsetnetcallbackfunc(ZLVENVptr env, ZLVnetcallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVLsetprofcallbackfunc(ZLVENVptr env, ZLVprofcallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVLsettuningcallbackfunc(ZLVENVptr env, ZLVtuningcallbackfunction callback, void *handle);

/* Creating, copying and freeing problems. */
ZLVLIBAPI int ZLVLcleanup(ZLVCENVptr env, ZLVLPptr lp, double eps);
ZLVLIBAPI ZLVLPptr ZLVLcloneprob(ZLVCENVptr env, ZLVCLPptr lp, int *status_p);
ZLVLIBAPI int ZLVLcompletelp(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLcopybase(ZLVCENVptr env, ZLVLPptr lp, const int *cstat, const int *rstat);
ZLVLIBAPI int ZLVLcopybasednorms(ZLVCENVptr env, ZLVLPptr lp, const int *cstat, const int *rstat, const double *dnorm);
ZLVLIBAPI int ZLVLcopydnorms(ZLVCENVptr env, ZLVLPptr lp, const double *norm, const int *head, int len);
ZLVLIBAPI int ZLVLcopylp(ZLVCENVptr env, ZLVLPptr lp, int ccnt, int rcnt, int objsense, const double *obj, const double *rhs, const char *sense, const ZLVLNNZ *matbeg, const int *matcnt, const int *matind, const double *matval, const double *lb, const double *ub, const double *rngval);
ZLVLIBAPI int ZLVLcopylpwnames(ZLVCENVptr env, ZLVLPptr lp, int ccnt, int rcnt, int objsense, const double *obj, const double *rhs, const char *sense, const ZLVLNNZ *matbeg, const int *matcnt, const int *matind, const double *matval, const double *lb, const double *ub, const double *rngval, const char *const *colname, const char *const *rowname);
ZLVLIBAPI int ZLVLcopynettolp(ZLVCENVptr env, ZLVLPptr lp, ZLVCNETptr net);
ZLVLIBAPI int ZLVLcopypnorms(ZLVCENVptr env, ZLVLPptr lp, const double *cnorm, const double *rnorm, int len);
ZLVLIBAPI int ZLVLcopyprotected(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *indices);
ZLVLIBAPI int ZLVLcopystart(ZLVCENVptr env, ZLVLPptr lp, const int *cstat, const int *rstat, const double *cprim, const double *rprim, const double *cdual, const double *rdual);
ZLVLIBAPI ZLVLPptr ZLVLcreateprob(ZLVCENVptr env, int *status_p, const char *probname);
ZLVLIBAPI int ZLVLfreepresolve(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLfreeprob(ZLVCENVptr env, ZLVLPptr *lp_p);
ZLVLIBAPI int ZLVLkilldnorms(ZLVLPptr lp);
ZLVLIBAPI int ZLVLkillpnorms(ZLVLPptr lp);
ZLVLIBAPI int ZLVLunscaleprob(ZLVCENVptr env, ZLVLPptr lp);

/* Model, basis, solution and start files. */
ZLVLIBAPI int ZLVLclpwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *filename);
ZLVLIBAPI int ZLVLdperwrite(ZLVCENVptr env, ZLVLPptr lp, const char *filename, double epsilon);
ZLVLIBAPI int ZLVLdualwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *filename, double *objshift);
ZLVLIBAPI int ZLVLembwrite(ZLVCENVptr env, ZLVLPptr lp, const char *filename);
ZLVLIBAPI int ZLVLEreadcopybase(ZLVCENVptr env, ZLVLPptr lp, const char *name, const ZLVBYTE *data, ZLVLONG length);
ZLVLIBAPI int ZLVLEreadcopysol(ZLVCENVptr env, ZLVLPptr lp, const char *name, const ZLVBYTE *data, ZLVLONG length);
ZLVLIBAPI int ZLVLEreadcopystartinfo(ZLVCENVptr env, ZLVLPptr lp, const char *name, const ZLVBYTE *data, ZLVLONG length);
ZLVLIBAPI int ZLVLmbasewrite(ZLVCENVptr env, ZLVCLPptr lp, const char *filename);
ZLVLIBAPI int ZLVLpperwrite(ZLVCENVptr env, ZLVLPptr lp, const char *filename, double epsilon);
ZLVLIBAPI int ZLVLpreslvwrite(ZLVCENVptr env, ZLVLPptr lp, const char *filename, double *objoff);
ZLVLIBAPI int ZLVLreadcopyannotations(ZLVCENVptr env, ZLVLPptr lp, const char *filename);
ZLVLIBAPI int ZLVLreadcopybase(ZLVCENVptr env, ZLVLPptr lp, const char *filename);
ZLVLIBAPI int ZLVLreadcopyprob(ZLVCENVptr env, ZLVLPptr lp, const char *filename, const char *filetype);
ZLVLIBAPI int ZLVLreadcopysol(ZLVCENVptr env, ZLVLPptr lp, const char *filename);
ZLVLIBAPI int ZLVLreadcopystartinfo(ZLVCENVptr env, ZLVLPptr lp, const char *filename);
ZLVLIBAPI int ZLVLsolwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *filename);
ZLVLIBAPI int ZLVLsolwritesolnpool(ZLVCENVptr env, ZLVCLPptr lp, int soln, const char *filename);
ZLVLIBAPI int ZLVLsolwritesolnpoolall(ZLVCENVptr env, ZLVCLPptr lp, const char *filename);
ZLVLIBAPI int ZLVLwriteannotations(ZLVCENVptr env, ZLVCLPptr lp, const char *filename);
ZLVLIBAPI int ZLVLwritebendersannotation(ZLVCENVptr env, ZLVCLPptr lp, const char *filename);
ZLVLIBAPI int ZLVLwriteprob(ZLVCENVptr env, ZLVCLPptr lp, const char *filename, const char *filetype);

/* Optimisers. */
ZLVLIBAPI int ZLVLbaropt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLdualopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLhybbaropt(ZLVCENVptr env, ZLVLPptr lp, int method);
ZLVLIBAPI int ZLVLhybnetopt(ZLVCENVptr env, ZLVLPptr lp, int method);
ZLVLIBAPI int ZLVLlpopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLmultiobjopt(ZLVCENVptr env, ZLVLPptr lp, const ZLVCPARAMSETptr *paramsets);
ZLVLIBAPI int ZLVLprimopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLqpopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLsiftopt(ZLVCENVptr env, ZLVLPptr lp);

/* Bases, pivoting and the tableau. */
ZLVLIBAPI int ZLVLbinvacol(ZLVCENVptr env, ZLVCLPptr lp, int j, double *x);
ZLVLIBAPI int ZLVLbinvarow(ZLVCENVptr env, ZLVCLPptr lp, int i, double *z);
ZLVLIBAPI int ZLVLbinvcol(ZLVCENVptr env, ZLVCLPptr lp, int j, double *x);
ZLVLIBAPI int ZLVLbinvrow(ZLVCENVptr env, ZLVCLPptr lp, int i, double *y);
ZLVLIBAPI int ZLVLbtran(ZLVCENVptr env, ZLVCLPptr lp, double *y);
ZLVLIBAPI int ZLVLdratio(ZLVCENVptr env, ZLVLPptr lp, int *indices, int cnt, double *downratio, double *upratio, int *downenter, int *upenter, int *downstatus, int *upstatus);
ZLVLIBAPI int ZLVLftran(ZLVCENVptr env, ZLVCLPptr lp, double *x);
ZLVLIBAPI int ZLVLgetgrad(ZLVCENVptr env, ZLVCLPptr lp, int j, int *head, double *y);
ZLVLIBAPI int ZLVLgetijrow(ZLVCENVptr env, ZLVCLPptr lp, int i, int j, int *row_p);
ZLVLIBAPI int ZLVLmdleave(ZLVCENVptr env, ZLVLPptr lp, const int *indices, int cnt, double *downratio, double *upratio);
ZLVLIBAPI int ZLVLpivot(ZLVCENVptr env, ZLVLPptr lp, int jenter, int jleave, int leavestat);
ZLVLIBAPI int ZLVLpivotin(ZLVCENVptr env, ZLVLPptr lp, const int *rlist, int rlen);
ZLVLIBAPI int ZLVLpivotout(ZLVCENVptr env, ZLVLPptr lp, const int *clist, int clen);
ZLVLIBAPI int ZLVLpratio(ZLVCENVptr env, ZLVLPptr lp, int *indices, int cnt, double *downratio, double *upratio, int *downleaving, int *upleaving, int *downleavingstatus, int *upleavingstatus, int *downstatus, int *upstatus);
ZLVLIBAPI int ZLVLsetphase2(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLstrongbranch(ZLVCENVptr env, ZLVLPptr lp, const int *indices, int cnt, double *downobj, double *upobj, ZLVLCNT itlim);

/* Crushing, feasibility checks and sensitivity. */
ZLVLIBAPI int ZLVLboundsa(ZLVCENVptr env, ZLVCLPptr lp, int begin, int end, double *lblower, double *lbupper, double *ublower, double *ubupper);
ZLVLIBAPI int ZLVLcheckdfeas(ZLVCENVptr env, ZLVLPptr lp, int *infeas_p);
ZLVLIBAPI int ZLVLcheckpfeas(ZLVCENVptr env, ZLVLPptr lp, int *infeas_p);
ZLVLIBAPI int ZLVLchecksoln(ZLVCENVptr env, ZLVLPptr lp, int *lpstatus_p);
ZLVLIBAPI int ZLVLcrushform(ZLVCENVptr env, ZLVCLPptr lp, int len, const int *ind, const double *val, int *plen, double *poffset, int *pind, double *pval);
ZLVLIBAPI int ZLVLcrushpi(ZLVCENVptr env, ZLVCLPptr lp, const double *pi, double *prepi);
ZLVLIBAPI int ZLVLcrushx(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *prex);
ZLVLIBAPI int ZLVLdjfrompi(ZLVCENVptr env, ZLVCLPptr lp, const double *pi, double *dj);
ZLVLIBAPI int ZLVLobjsa(ZLVCENVptr env, ZLVCLPptr lp, int begin, int end, double *lower, double *upper);
ZLVLIBAPI int ZLVLqpdjfrompi(ZLVCENVptr env, ZLVCLPptr lp, const double *pi, const double *x, double *dj);
ZLVLIBAPI int ZLVLqpuncrushpi(ZLVCENVptr env, ZLVCLPptr lp, double *pi, const double *prepi, const double *x);
ZLVLIBAPI int ZLVLrhssa(ZLVCENVptr env, ZLVCLPptr lp, int begin, int end, double *lower, double *upper);
ZLVLIBAPI int ZLVLslackfromx(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *slack);
ZLVLIBAPI int ZLVLuncrushform(ZLVCENVptr env, ZLVCLPptr lp, int len, const int *ind, const double *val, int *plen, double *poffset, int *pind, double *pval);
ZLVLIBAPI int ZLVLuncrushpi(ZLVCENVptr env, ZLVCLPptr lp, double *pi, const double *prepi);
ZLVLIBAPI int ZLVLuncrushx(ZLVCENVptr env, ZLVCLPptr lp, double *x, const double *prex);

/* Conflicts, feasibility relaxation, tuning and presolve. */
ZLVLIBAPI int ZLVLbasicpresolve(ZLVCENVptr env, ZLVLPptr lp, double *redlb, double *redub, int *rstat);
ZLVLIBAPI int ZLVLfeasopt(ZLVCENVptr env, ZLVLPptr lp, const double *rhs, const double *rng, const double *lb, const double *ub);
ZLVLIBAPI int ZLVLfeasoptext(ZLVCENVptr env, ZLVLPptr lp, int grpcnt, ZLVLNNZ concnt, const double *grppref, const ZLVLNNZ *grpbeg, const int *grpind, const char *grptype);
ZLVLIBAPI int ZLVLgetprestat(ZLVCENVptr env, ZLVCLPptr lp, int *prestat, int *pcstat, int *prstat, int *ocstat, int *orstat);
ZLVLIBAPI int ZLVLgetredlp(ZLVCENVptr env, ZLVCLPptr lp, ZLVCLPptr *redlp);
ZLVLIBAPI int ZLVLpresolve(ZLVCENVptr env, ZLVLPptr lp, int method);
ZLVLIBAPI int ZLVLrefineconflict(ZLVCENVptr env, ZLVLPptr lp, int *confnumrows, int *confnumcols);
ZLVLIBAPI int ZLVLrefineconflictext(ZLVCENVptr env, ZLVLPptr lp, ZLVLNNZ grpcnt, ZLVLNNZ concnt, const double *grppref, const ZLVLNNZ *grpbeg, const int *grpind, const char *grptype);
ZLVLIBAPI int ZLVLrobustopt(ZLVCENVptr env, ZLVLPptr lp, ZLVLPptr lblp, ZLVLPptr ublp, double objchg, const double *maxchg);
ZLVLIBAPI int ZLVLtuneparam(ZLVENVptr env, ZLVLPptr lp, int intcnt, const int *intnum, const int *intval, int dblcnt, const int *dblnum, const double *dblval, int strcnt, const int *strnum, const char *const *strval, int *tunestat);
ZLVLIBAPI int ZLVLtuneparamprobset(ZLVENVptr env, int filecnt, const char *const *filename, const char *const *filetype, int intcnt, const int *intnum, const int *intval, int dblcnt, const int *dblnum, const double *dblval, int strcnt, const int *strnum, const char *const *strval, int *tunestat);

/* Adding and deleting rows and columns. */
ZLVLIBAPI int ZLVLaddcols(ZLVCENVptr env, ZLVLPptr lp, int ccnt, ZLVLNNZ nzcnt, const double *obj, const ZLVLNNZ *cmatbeg, const int *cmatind, const double *cmatval, const double *lb, const double *ub, const char *const *colname);
ZLVLIBAPI int ZLVLaddrows(ZLVCENVptr env, ZLVLPptr lp, int ccnt, int rcnt, ZLVLNNZ nzcnt, const double *rhs, const char *sense, const ZLVLNNZ *rmatbeg, const int *rmatind, const double *rmatval, const char *const *colname, const char *const *rowname);
ZLVLIBAPI int ZLVLdelcols(ZLVCENVptr env, ZLVLPptr lp, int begin, int end);
ZLVLIBAPI int ZLVLdelnames(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLdelrows(ZLVCENVptr env, ZLVLPptr lp, int begin, int end);
ZLVLIBAPI int ZLVLdelsetcols(ZLVCENVptr env, ZLVLPptr lp, int *delstat);
ZLVLIBAPI int ZLVLdelsetrows(ZLVCENVptr env, ZLVLPptr lp, int *delstat);
ZLVLIBAPI int ZLVLnewcols(ZLVCENVptr env, ZLVLPptr lp, int ccnt, const double *obj, const double *lb, const double *ub, const char *xctype, const char *const *colname);
ZLVLIBAPI int ZLVLnewrows(ZLVCENVptr env, ZLVLPptr lp, int rcnt, const double *rhs, const char *sense, const double *rngval, const char *const *rowname);
ZLVLIBAPI int ZLVLpreaddrows(ZLVCENVptr env, ZLVLPptr lp, int rcnt, ZLVLNNZ nzcnt, const double *rhs, const char *sense, const ZLVLNNZ *rmatbeg, const int *rmatind, const double *rmatval, const char *const *rowname);

/* Changing coefficients, bounds, senses, types and names. */
ZLVLIBAPI int ZLVLchgbds(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const char *lu, const double *bd);
ZLVLIBAPI int ZLVLchgcoef(ZLVCENVptr env, ZLVLPptr lp, int i, int j, double value);
ZLVLIBAPI int ZLVLchgcoeflist(ZLVCENVptr env, ZLVLPptr lp, ZLVLNNZ cnt, const int *rowind, const int *colind, const double *val);
ZLVLIBAPI int ZLVLchgcolname(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const char *const *names);
ZLVLIBAPI int ZLVLchgname(ZLVCENVptr env, ZLVLPptr lp, int key, int index, const char *name);
ZLVLIBAPI int ZLVLchgobj(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const double *val);
ZLVLIBAPI int ZLVLchgobjoffset(ZLVCENVptr env, ZLVLPptr lp, double offset);
ZLVLIBAPI int ZLVLchgobjsen(ZLVCENVptr env, ZLVLPptr lp, int sense);
ZLVLIBAPI int ZLVLchgprobname(ZLVCENVptr env, ZLVLPptr lp, const char *name);
ZLVLIBAPI int ZLVLchgprobtype(ZLVCENVptr env, ZLVLPptr lp, int type);
ZLVLIBAPI int ZLVLchgprobtypesolnpool(ZLVCENVptr env, ZLVLPptr lp, int type, int soln);
ZLVLIBAPI int ZLVLchgrhs(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const double *val);
ZLVLIBAPI int ZLVLchgrngval(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const double *val);
ZLVLIBAPI int ZLVLchgrowname(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const char *const *names);
ZLVLIBAPI int ZLVLchgsense(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const char *sense);
ZLVLIBAPI int ZLVLcopyobjname(ZLVCENVptr env, ZLVLPptr lp, const char *name);
ZLVLIBAPI int ZLVLprechgobj(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const double *val);
ZLVLIBAPI int ZLVLtightenbds(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *ind, const char *lu, const double *bd);

/* Annotations, piecewise-linear constraints and objectives: setting. */
ZLVLIBAPI int ZLVLaddpwl(ZLVCENVptr env, ZLVLPptr lp, int y, int x, double preslope, double postslope, int n, const double *xs, const double *ys, const char *name);
ZLVLIBAPI int ZLVLdeldblannotation(ZLVCENVptr env, ZLVLPptr lp, int index);
ZLVLIBAPI int ZLVLdeldblannotations(ZLVCENVptr env, ZLVLPptr lp, int first, int last);
ZLVLIBAPI int ZLVLdellongannotation(ZLVCENVptr env, ZLVLPptr lp, int index);
ZLVLIBAPI int ZLVLdellongannotations(ZLVCENVptr env, ZLVLPptr lp, int first, int last);
ZLVLIBAPI int ZLVLdelpwl(ZLVCENVptr env, ZLVLPptr lp, int begin, int end);
ZLVLIBAPI int ZLVLdelsetpwl(ZLVCENVptr env, ZLVLPptr lp, int *flags);
ZLVLIBAPI int ZLVLmultiobjchgattribs(ZLVCENVptr env, ZLVLPptr lp, int objind, double offset, double weight, int priority, double abstol, double reltol, const char *name);
ZLVLIBAPI int ZLVLmultiobjsetobj(ZLVCENVptr env, ZLVLPptr lp, int objind, int cnt, const int *ind, const double *val, double offset, double weight, int priority, double abstol, double reltol, const char *name);
ZLVLIBAPI int ZLVLnewdblannotation(ZLVCENVptr env, ZLVLPptr lp, const char *name, double defval);
ZLVLIBAPI int ZLVLnewlongannotation(ZLVCENVptr env, ZLVLPptr lp, const char *name, ZLVLONG defval);
ZLVLIBAPI int ZLVLsetdblannotations(ZLVCENVptr env, ZLVLPptr lp, int index, int kind, int cnt, const int *indices, const double *values);
ZLVLIBAPI int ZLVLsetlongannotations(ZLVCENVptr env, ZLVLPptr lp, int index, int kind, int cnt, const int *indices, const ZLVLONG *values);
ZLVLIBAPI int ZLVLsetnumobjs(ZLVCENVptr env, ZLVCLPptr lp, int n);

/* Extensions: general constraints, caches, inspection and analysis. */
ZLVLIBAPI int ZLVLEaddabs(ZLVCENVptr env, ZLVLPptr lp, int y, int x, const char *name);
ZLVLIBAPI int ZLVLEaddmaxexpr(ZLVCENVptr env, ZLVLPptr lp, int y, double constant, int nops, ZLVLNNZ nnz, const ZLVLNNZ *beg, const int *ind, const double *val, const char *name);
ZLVLIBAPI int ZLVLEaddminexpr(ZLVCENVptr env, ZLVLPptr lp, int y, double constant, int nops, ZLVLNNZ nnz, const ZLVLNNZ *beg, const int *ind, const double *val, const char *name);
ZLVLIBAPI int ZLVLEaddpwl(ZLVCENVptr env, ZLVLPptr lp, int y, int n, const double *xs, int nvalues, const double *values, double a, double b, int x, const char *name);
ZLVLIBAPI int ZLVLEaggregatevars(ZLVCENVptr env, ZLVLPptr lp, int begin, int end, const char *rowflags);
ZLVLIBAPI int ZLVLEcacheNewCols(ZLVCENVptr env, ZLVLPptr lp, int ccnt, const double *obj, const double *lb, const double *ub, const char *xctype, const char *const *colname);
ZLVLIBAPI int ZLVLEcacheNewNZsByNZ(ZLVCENVptr env, ZLVLPptr lp, ZLVLNNZ nzcnt, const int *rowind, const int *colind, const double *val);
ZLVLIBAPI int ZLVLEcacheNewRows(ZLVCENVptr env, ZLVLPptr lp, int rcnt, const double *rhs, const char *sense, const double *rngval, const char *const *rowname);
ZLVLIBAPI int ZLVLEcangetbase(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLEchgqcname(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *indices, const char *const *names);
ZLVLIBAPI int ZLVLEchgsosname(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *indices, const char *const *names);
ZLVLIBAPI int ZLVLEdelgconstrs(ZLVCENVptr env, ZLVLPptr lp, int kind, int begin, int end);
ZLVLIBAPI int ZLVLEencodedstrparam(ZLVCENVptr env, int id, int *flag);
ZLVLIBAPI int ZLVLEfeasopt(ZLVCENVptr env, ZLVLPptr lp, const double *rhs, const double *rng, const double *lb, const double *ub, const double *qpref);
ZLVLIBAPI int ZLVLEfixparam(ZLVCENVptr env, int id);
ZLVLIBAPI void *ZLVLEgetCache(ZLVLPptr lp);
ZLVLIBAPI int ZLVLEgetlazyconstraintname(ZLVCENVptr env, ZLVCLPptr lp, char *buf, ZLVLSIZE space, ZLVLSIZE *surplus, int index);
ZLVLIBAPI int ZLVLEgetmaxthreads(ZLVCENVptr env);
ZLVLIBAPI int ZLVLEgetnulbytes(ZLVCENVptr env, int *count);
ZLVLIBAPI int ZLVLEgetnumgconstrs(ZLVCENVptr env, ZLVCLPptr lp, int kind);
ZLVLIBAPI int ZLVLEgetnumprios(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVLNNZ ZLVLEgetnumrownz(ZLVCENVptr env, ZLVCLPptr lp, const int *flags);
ZLVLIBAPI int ZLVLEgetorigcolind(ZLVCENVptr env, ZLVCLPptr lp, int j);
ZLVLIBAPI int ZLVLEgetorigrowind(ZLVCENVptr env, ZLVCLPptr lp, int i);
ZLVLIBAPI int ZLVLEgetrootticks(ZLVCENVptr env, ZLVCLPptr lp, double *ticks, double *second);
ZLVLIBAPI int ZLVLEgetsolnpoolfilter(ZLVCENVptr env, ZLVCLPptr lp, int *type, double *lower, double *upper, int *nzcnt, int *ind, double *val, double *refval, int space, int *surplus, int which);
ZLVLIBAPI int ZLVLEgetusercutname(ZLVCENVptr env, ZLVCLPptr lp, char *buf, ZLVLSIZE space, ZLVLSIZE *surplus, int index);
ZLVLIBAPI int ZLVLEgrabactivecuts(ZLVCENVptr env, ZLVCLPptr lp, int *rows, ZLVLNNZ *nnz, ZLVLNNZ *begins, int *ind, double *val, char *senses, double *rhs, int row_space, ZLVLNNZ nz_space, int *row_surplus, ZLVLNNZ *nz_surplus);
ZLVLIBAPI int ZLVLEgrabglobalinfo(ZLVCENVptr env, ZLVLPptr lp, int *cnt, int *ind, double *val, char *type, int space, int *surplus, int *rowcnt, double *rhs, char *sense, int rowspace, int *rowsurplus, ZLVLNNZ *nzcnt, ZLVLNNZ *begins, int *rowind, double *rowval, ZLVLNNZ nzspace, ZLVLNNZ *nzsurplus);
ZLVLIBAPI int ZLVLEgrabnodes(ZLVCENVptr env, ZLVLPptr lp, ZLVLCNT *nodecnt, double *bound, int *cnt, int *bdbeg, int *ind, double *val, char *type, int space, int *surplus, int *rowcnt, int *rowbeg, double *rhs, char *sense, int rowspace, int *rowsurplus, ZLVLNNZ *nzcnt, ZLVLNNZ *ends, int *rowind, double *rowval, ZLVLNNZ nzspace, ZLVLNNZ *nzsurplus, ZLVLCNT count);
ZLVLIBAPI int ZLVLEiodeviceClose(ZLVIODEVptr *device_p);
ZLVLIBAPI const void *ZLVLEiodeviceMemoryData(ZLVIODEVptr device);
ZLVLIBAPI ZLVLONG ZLVLEiodeviceMemoryLength(ZLVIODEVptr device);
ZLVLIBAPI int ZLVLEiodeviceOpenFile(const char *path, int mode, ZLVIODEVptr *device_p);
ZLVLIBAPI int ZLVLEiodeviceOpenMemory(const void *data, ZLVLONG length, int mode, ZLVIODEVptr *device_p);
ZLVLIBAPI int ZLVLEismultiobj(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI double ZLVLEobjfromx(ZLVCLPptr lp, const double *x);
ZLVLIBAPI int ZLVLErangesa(ZLVENVptr env, ZLVLPptr lp, int begin, int end, double *lblower, double *lbupper, double *ublower, double *ubupper);
ZLVLIBAPI int ZLVLEreadcopyannotations(ZLVCENVptr env, ZLVLPptr lp, const char *name, const ZLVBYTE *data, ZLVLONG length);
ZLVLIBAPI int ZLVLEreadcopyprob(ZLVCENVptr env, ZLVLPptr lp, const char *name, const ZLVBYTE *data, ZLVLONG length, const char *filetype);
ZLVLIBAPI int ZLVLErunseeds(ZLVCENVptr env, ZLVCLPptr lp, int cnt);
ZLVLIBAPI int ZLVLEsetobjoffset(ZLVCENVptr env, ZLVLPptr lp, double offset);
ZLVLIBAPI int ZLVLEsetpyterminate(ZLVENVptr env, volatile int *flag);
ZLVLIBAPI int ZLVLEwriteprobdev(ZLVCENVptr env, ZLVCLPptr lp, const char *name, ZLVIODEVptr device, const char *filetype);

/* Quadratic objectives, quadratic and indicator constraints. */
ZLVLIBAPI int ZLVLaddindconstr(ZLVCENVptr env, ZLVLPptr lp, int indvar, int complemented, int nzcnt, double rhs, int sense, const int *linind, const double *linval, const char *name);
ZLVLIBAPI int ZLVLaddqconstr(ZLVCENVptr env, ZLVLPptr lp, int linnzcnt, ZLVLNNZ quadnzcnt, double rhs, int sense, const int *linind, const double *linval, const int *quadrow, const int *quadcol, const double *quadval, const char *name);
ZLVLIBAPI int ZLVLchgqpcoef(ZLVCENVptr env, ZLVLPptr lp, int i, int j, double newvalue);
ZLVLIBAPI int ZLVLcopyqpsep(ZLVCENVptr env, ZLVLPptr lp, const double *qsepvec);
ZLVLIBAPI int ZLVLcopyquad(ZLVCENVptr env, ZLVLPptr lp, const ZLVLNNZ *beg, const int *cnt, const int *ind, const double *val);
ZLVLIBAPI int ZLVLdelqconstrs(ZLVCENVptr env, ZLVLPptr lp, int begin, int end);
ZLVLIBAPI int ZLVLgetnumqconstrs(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVLNNZ ZLVLgetnumqpnz(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnumquad(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetqconstr(ZLVCENVptr env, ZLVCLPptr lp, int *linnzcnt, ZLVLNNZ *quadnzcnt, double *rhs, char *sense, int *linind, double *linval, int linspace, int *linsurplus, int *quadrow, int *quadcol, double *quadval, ZLVLNNZ quadspace, ZLVLNNZ *quadsurplus, int which);
ZLVLIBAPI int ZLVLgetqconstrdslack(ZLVCENVptr env, ZLVCLPptr lp, int qind, int *nz, int *ind, double *val, int space, int *surplus);
ZLVLIBAPI int ZLVLgetqconstrindex(ZLVCENVptr env, ZLVCLPptr lp, const char *lp_str, int *index);
ZLVLIBAPI int ZLVLgetqconstrinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *infeasout, int begin, int end);
ZLVLIBAPI int ZLVLgetqconstrname(ZLVCENVptr env, ZLVCLPptr lp, char *buf, ZLVLSIZE bufspace, ZLVLSIZE *surplus, int which);
ZLVLIBAPI int ZLVLgetqconstrslack(ZLVCENVptr env, ZLVCLPptr lp, double *slack, int begin, int end);
ZLVLIBAPI int ZLVLgetqpcoef(ZLVCENVptr env, ZLVCLPptr lp, int i, int j, double *coef);
ZLVLIBAPI int ZLVLgetquad(ZLVCENVptr env, ZLVCLPptr lp, ZLVLNNZ *nzcnt, ZLVLNNZ *qmatbeg, int *qmatind, double *qmatval, ZLVLNNZ space, ZLVLNNZ *surplus, int begin, int end);
ZLVLIBAPI int ZLVLgetxqxax(ZLVCENVptr env, ZLVCLPptr lp, double *xqxax, int begin, int end);
ZLVLIBAPI int ZLVLqconstrslackfromx(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *slack);
ZLVLIBAPI int ZLVLqpindefcertificate(ZLVCENVptr env, ZLVCLPptr lp, double *x);

/* Problem data queries. */
ZLVLIBAPI int ZLVLgetcoef(ZLVCENVptr env, ZLVCLPptr lp, int i, int j, double *value);
ZLVLIBAPI int ZLVLgetcolindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index);
ZLVLIBAPI int ZLVLgetcolname(ZLVCENVptr env, ZLVCLPptr lp, char **names, char *store, ZLVLSIZE space, ZLVLSIZE *surplus, int begin, int end);
ZLVLIBAPI int ZLVLgetcols(ZLVCENVptr env, ZLVCLPptr lp, ZLVLNNZ *nzcnt, ZLVLNNZ *begins, int *indices, double *values, ZLVLNNZ space, ZLVLNNZ *surplus, int begin, int end);
ZLVLIBAPI int ZLVLgetlb(ZLVCENVptr env, ZLVCLPptr lp, double *values, int begin, int end);
ZLVLIBAPI int ZLVLgetnumcols(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVLNNZ ZLVLgetnumnz(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnumobjs(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnumpwl(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnumrows(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetobj(ZLVCENVptr env, ZLVCLPptr lp, double *values, int begin, int end);
ZLVLIBAPI int ZLVLgetobjname(ZLVCENVptr env, ZLVCLPptr lp, char *buffer, ZLVLSIZE space, ZLVLSIZE *surplus);
ZLVLIBAPI int ZLVLgetobjoffset(ZLVCENVptr env, ZLVCLPptr lp, double *offset);
ZLVLIBAPI int ZLVLgetobjsen(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetprobname(ZLVCENVptr env, ZLVCLPptr lp, char *buffer, ZLVLSIZE space, ZLVLSIZE *surplus);
ZLVLIBAPI int ZLVLgetprobtype(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetprotected(ZLVCENVptr env, ZLVCLPptr lp, int *count, int *indices, int space, int *surplus);
ZLVLIBAPI int ZLVLgetpwl(ZLVCENVptr env, ZLVCLPptr lp, int index, int *y, int *x, double *preslope, double *postslope, int *count, double *xs, double *ys, int space, int *surplus);
ZLVLIBAPI int ZLVLgetpwlindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index);
ZLVLIBAPI int ZLVLgetpwlname(ZLVCENVptr env, ZLVCLPptr lp, char *buffer, ZLVLSIZE space, ZLVLSIZE *surplus, int index);
ZLVLIBAPI int ZLVLgetrhs(ZLVCENVptr env, ZLVCLPptr lp, double *values, int begin, int end);
ZLVLIBAPI int ZLVLgetrngval(ZLVCENVptr env, ZLVCLPptr lp, double *values, int begin, int end);
ZLVLIBAPI int ZLVLgetrowindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index);
ZLVLIBAPI int ZLVLgetrowname(ZLVCENVptr env, ZLVCLPptr lp, char **names, char *store, ZLVLSIZE space, ZLVLSIZE *surplus, int begin, int end);
ZLVLIBAPI int ZLVLgetrows(ZLVCENVptr env, ZLVCLPptr lp, ZLVLNNZ *nzcnt, ZLVLNNZ *begins, int *indices, double *values, ZLVLNNZ space, ZLVLNNZ *surplus, int begin, int end);
ZLVLIBAPI int ZLVLgetsense(ZLVCENVptr env, ZLVCLPptr lp, char *senses, int begin, int end);
ZLVLIBAPI int ZLVLgetub(ZLVCENVptr env, ZLVCLPptr lp, double *values, int begin, int end);
ZLVLIBAPI int ZLVLgetweight(ZLVCENVptr env, ZLVCLPptr lp, int rcnt, const ZLVLNNZ *rmatbeg, const int *rmatind, const double *rmatval, double *weight, int dpriind);

/* Solutions, statuses and counters. */
ZLVLIBAPI int ZLVLdualfarkas(ZLVCENVptr env, ZLVCLPptr lp, double *y, double *proof);
ZLVLIBAPI int ZLVLgetax(ZLVCENVptr env, ZLVCLPptr lp, double *ax, int begin, int end);
ZLVLIBAPI ZLVLCNT ZLVLgetbaritcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetbase(ZLVCENVptr env, ZLVCLPptr lp, int *cstat, int *rstat);
ZLVLIBAPI int ZLVLgetbasednorms(ZLVCENVptr env, ZLVCLPptr lp, int *cstat, int *rstat, double *dnorm);
ZLVLIBAPI int ZLVLgetbhead(ZLVCENVptr env, ZLVCLPptr lp, int *head, double *values);
ZLVLIBAPI ZLVLCNT ZLVLgetcrossdexchcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVLCNT ZLVLgetcrossdpushcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVLCNT ZLVLgetcrosspexchcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVLCNT ZLVLgetcrossppushcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetdj(ZLVCENVptr env, ZLVCLPptr lp, double *dj, int begin, int end);
ZLVLIBAPI int ZLVLgetdnorms(ZLVCENVptr env, ZLVCLPptr lp, double *norms, int *head, int *len);
ZLVLIBAPI int ZLVLgetdsbcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetijdiv(ZLVCENVptr env, ZLVCLPptr lp, int *idiv, int *jdiv);
ZLVLIBAPI ZLVLCNT ZLVLgetitcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetmethod(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetobjval(ZLVCENVptr env, ZLVCLPptr lp, double *objval);
ZLVLIBAPI ZLVLCNT ZLVLgetphase1cnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetpi(ZLVCENVptr env, ZLVCLPptr lp, double *pi, int begin, int end);
ZLVLIBAPI int ZLVLgetpnorms(ZLVCENVptr env, ZLVCLPptr lp, double *cnorm, double *rnorm, int *len);
ZLVLIBAPI int ZLVLgetpsbcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetray(ZLVCENVptr env, ZLVCLPptr lp, double *direction);
ZLVLIBAPI ZLVLCNT ZLVLgetsiftitcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVLCNT ZLVLgetsiftphase1cnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetslack(ZLVCENVptr env, ZLVCLPptr lp, double *slack, int begin, int end);
ZLVLIBAPI int ZLVLgetstat(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI char *ZLVLgetstatstring(ZLVCENVptr env, int status, char *buffer);
ZLVLIBAPI int ZLVLgetx(ZLVCENVptr env, ZLVCLPptr lp, double *x, int begin, int end);
ZLVLIBAPI int ZLVLsolninfo(ZLVCENVptr env, ZLVCLPptr lp, int *method, int *soltype, int *pfeas, int *dfeas);
ZLVLIBAPI int ZLVLsolution(ZLVCENVptr env, ZLVCLPptr lp, int *lpstat, double *objval, double *x, double *pi, double *slack, double *dj);

/* Objectives and annotations: queries. */
ZLVLIBAPI int ZLVLgetdblannotationdefval(ZLVCENVptr env, ZLVCLPptr lp, int index, double *value);
ZLVLIBAPI int ZLVLgetdblannotationindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index);
ZLVLIBAPI int ZLVLgetdblannotationname(ZLVCENVptr env, ZLVCLPptr lp, int index, char *buffer, ZLVLSIZE space, ZLVLSIZE *surplus);
ZLVLIBAPI int ZLVLgetdblannotations(ZLVCENVptr env, ZLVCLPptr lp, int index, int kind, double *values, int begin, int end);
ZLVLIBAPI int ZLVLgetlongannotationdefval(ZLVCENVptr env, ZLVCLPptr lp, int index, ZLVLONG *value);
ZLVLIBAPI int ZLVLgetlongannotationindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index);
ZLVLIBAPI int ZLVLgetlongannotationname(ZLVCENVptr env, ZLVCLPptr lp, int index, char *buffer, ZLVLSIZE space, ZLVLSIZE *surplus);
ZLVLIBAPI int ZLVLgetlongannotations(ZLVCENVptr env, ZLVCLPptr lp, int index, int kind, ZLVLONG *values, int begin, int end);
ZLVLIBAPI int ZLVLgetnumdblannotations(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnumlongannotations(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLmultiobjgetcntinfo(ZLVCENVptr env, ZLVCLPptr lp, ZLVINT solve, ZLVLONG *out, int code);
ZLVLIBAPI int ZLVLmultiobjgetdblinfo(ZLVCENVptr env, ZLVCLPptr lp, int solve, double *out, int code);
ZLVLIBAPI int ZLVLmultiobjgetdiminfo(ZLVCENVptr env, ZLVCLPptr lp, ZLVINT solve, ZLVINT *out, int code);
ZLVLIBAPI int ZLVLmultiobjgetindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index);
ZLVLIBAPI int ZLVLmultiobjgetintinfo(ZLVCENVptr env, ZLVCLPptr lp, int solve, int *out, int code);
ZLVLIBAPI int ZLVLmultiobjgetlonginfo(ZLVCENVptr env, ZLVCLPptr lp, int solve, ZLVLONG *out, int code);
ZLVLIBAPI int ZLVLmultiobjgetname(ZLVCENVptr env, ZLVCLPptr lp, int objind, char *buffer, ZLVLSIZE space, ZLVLSIZE *surplus);
ZLVLIBAPI int ZLVLmultiobjgetnumsolves(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLmultiobjgetobj(ZLVCENVptr env, ZLVCLPptr lp, int objind, double *coef, int begin, int end, double *offset, double *weight, int *priority, double *abstol, double *reltol);
ZLVLIBAPI int ZLVLmultiobjgetobjval(ZLVCENVptr env, ZLVCLPptr lp, int objind, double *value);
ZLVLIBAPI int ZLVLmultiobjgetobjvalbypriority(ZLVCENVptr env, ZLVCLPptr lp, int priority, double *value);

/* Conflicts, infeasibilities, solution quality and statistics. */
ZLVLIBAPI int ZLVLEgethist(ZLVCENVptr env, ZLVCLPptr lp, int key, int *hist);
ZLVLIBAPI int ZLVLEgetprobstats(ZLVCENVptr env, ZLVCLPptr lp, int *o1, int *o2, int *o3, int *o4, int *o5, int *o6, int *o7, int *o8, int *o9, int *o10, int *o11, int *o12, int *o13, int *o14, int *o15, int *o16, int *o17, int *o18, int *o19, int *o20, int *o21, int *o22, int *o23, int *o24, int *o25, int *o26, int *o27, int *o28, int *o29, int *o30, int *o31, int *o32, int *o33, int *o34, double *d35, double *d36, double *d37, double *d38, double *d39, double *d40, double *d41, double *d42, double *d43, double *d44, double *d45, double *d46, double *d47, double *d48, double *d49, double *d50, double *d51, double *d52, double *d53, double *d54, double *d55, double *d56, double *d57, double *d58, double *d59, double *d60, double *d61, double *d62, double *d63, double *d64, int *o65, int *o66, int *o67, int *o68, int *o69, int *o70, int *o71, int *o72, int *o73, int *o74, int *o75, int *o76, int *o77, int *o78, int *o79, int *o80, int *o81, int *o82, int *o83, int *o84, int *o85);
ZLVLIBAPI int ZLVLEgetqualitymetrics(ZLVCENVptr env, ZLVCLPptr lp, int soln, double *values, int *flags);
ZLVLIBAPI int ZLVLEshowquality(ZLVCENVptr env, ZLVCLPptr lp, int soln);
ZLVLIBAPI int ZLVLgetcolinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *infeasout, int begin, int end);
ZLVLIBAPI int ZLVLgetconflict(ZLVCENVptr env, ZLVCLPptr lp, int *confstat, int *rowind, int *rowstat, int *confnumrows, int *colind, int *colstat, int *confnumcols);
ZLVLIBAPI int ZLVLgetconflictext(ZLVCENVptr env, ZLVCLPptr lp, int *grpstat, ZLVLNNZ begin, ZLVLNNZ end);
ZLVLIBAPI int ZLVLgetconflictgroups(ZLVCENVptr env, ZLVCLPptr lp, ZLVLNNZ *count, double *pref, ZLVLNNZ *beg, int *ind, char *type, ZLVLNNZ space, ZLVLNNZ *surplus, int begin, int end);
ZLVLIBAPI ZLVLNNZ ZLVLgetconflictnumgroups(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVLCNT ZLVLgetconflictnumpasses(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetdblquality(ZLVCENVptr env, ZLVCLPptr lp, double *value, int id);
ZLVLIBAPI int ZLVLgetintquality(ZLVCENVptr env, ZLVCLPptr lp, int *value, int id);
ZLVLIBAPI int ZLVLgetrowinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *infeasout, int begin, int end);
ZLVLIBAPI int ZLVLgetsolnpooldblquality(ZLVCENVptr env, ZLVCLPptr lp, int soln, double *value, int id);
ZLVLIBAPI int ZLVLgetsolnpoolintquality(ZLVCENVptr env, ZLVCLPptr lp, int soln, int *value, int id);

/* MIP data: types, special ordered sets, priorities, lazy constraints and cuts. */
ZLVLIBAPI int ZLVLaddindconstraints(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *types, const int *indvar, const int *complemented, ZLVLNNZ nzcnt, const double *rhs, const char *sense, const ZLVLNNZ *begins, const int *ind, const double *val, const char *const *names);
ZLVLIBAPI int ZLVLaddlazyconstraints(ZLVCENVptr env, ZLVLPptr lp, int rcnt, ZLVLNNZ nzcnt, const double *rhs, const char *sense, const ZLVLNNZ *beg, const int *ind, const double *val, const char *const *names);
ZLVLIBAPI int ZLVLaddsos(ZLVCENVptr env, ZLVLPptr lp, int numsos, ZLVLNNZ numsosnz, const char *types, const ZLVLNNZ *begins, const int *members, const double *weights, const char *const *names);
ZLVLIBAPI int ZLVLaddusercuts(ZLVCENVptr env, ZLVLPptr lp, int rcnt, ZLVLNNZ nzcnt, const double *rhs, const char *sense, const ZLVLNNZ *beg, const int *ind, const double *val, const char *const *names);
ZLVLIBAPI int ZLVLchgctype(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *indices, const char *ctype);
ZLVLIBAPI int ZLVLcopyctype(ZLVCENVptr env, ZLVLPptr lp, const char *ctype);
ZLVLIBAPI int ZLVLcopyorder(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *indices, const int *priority, const int *direction);
ZLVLIBAPI int ZLVLcopysos(ZLVCENVptr env, ZLVLPptr lp, int numsos, ZLVLNNZ numsosnz, const char *types, const ZLVLNNZ *begins, const int *members, const double *weights, const char *const *names);
ZLVLIBAPI int ZLVLdelindconstrs(ZLVCENVptr env, ZLVLPptr lp, int begin, int end);
ZLVLIBAPI int ZLVLdelsetsos(ZLVCENVptr env, ZLVLPptr lp, int *marks);
ZLVLIBAPI int ZLVLdelsos(ZLVCENVptr env, ZLVLPptr lp, int begin, int end);
ZLVLIBAPI int ZLVLEgetlazyconstraints(ZLVCENVptr env, ZLVCLPptr lp, int *kind, ZLVLONG *rows, ZLVLONG *nnz, const double **rhs, const char **sense, const ZLVLONG **begin, const int **index, const double **value);
ZLVLIBAPI int ZLVLEgetusercuts(ZLVCENVptr env, ZLVCLPptr lp, int *kind, ZLVLONG *rows, ZLVLONG *nnz, const double **rhs, const char **sense, const ZLVLONG **begin, const int **index, const double **value);
ZLVLIBAPI int ZLVLEordread(ZLVCENVptr env, const char *name, const ZLVBYTE *buffer, ZLVLONG size, int ncols, const char *const *colnames, int *cnt, int *indices, int *priority, int *direction);
ZLVLIBAPI int ZLVLEreadcopyorder(ZLVCENVptr env, ZLVLPptr lp, const char *name, const ZLVBYTE *data, ZLVLONG length);
ZLVLIBAPI int ZLVLfreelazyconstraints(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLfreeusercuts(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLgetctype(ZLVCENVptr env, ZLVCLPptr lp, char *ctype, int begin, int end);
ZLVLIBAPI int ZLVLgetindconstr(ZLVCENVptr env, ZLVCLPptr lp, int *indvar, int *complemented, int *nzcnt, double *rhs, char *sense, int *linind, double *linval, int space, int *surplus, int index);
ZLVLIBAPI int ZLVLgetindconstraints(ZLVCENVptr env, ZLVCLPptr lp, int *types, int *indvar, int *complemented, ZLVLNNZ *nzcnt, double *rhs, char *sense, ZLVLNNZ *begins, int *ind, double *val, ZLVLNNZ space, ZLVLNNZ *surplus, int begin, int end);
ZLVLIBAPI int ZLVLgetindconstrindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index);
ZLVLIBAPI int ZLVLgetindconstrinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *infeas, int begin, int end);
ZLVLIBAPI int ZLVLgetindconstrname(ZLVCENVptr env, ZLVCLPptr lp, char *buffer, ZLVLSIZE space, ZLVLSIZE *surplus, int index);
ZLVLIBAPI int ZLVLgetindconstrslack(ZLVCENVptr env, ZLVCLPptr lp, double *slack, int begin, int end);
ZLVLIBAPI int ZLVLgetnumindconstrs(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnumlazyconstraints(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnumsos(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnumusercuts(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetorder(ZLVCENVptr env, ZLVCLPptr lp, int *cnt, int *indices, int *priority, int *direction, int space, int *surplus);
ZLVLIBAPI int ZLVLgetsos(ZLVCENVptr env, ZLVCLPptr lp, ZLVLNNZ *nzcnt, char *types, ZLVLNNZ *begins, int *members, double *weights, ZLVLNNZ space, ZLVLNNZ *surplus, int begin, int end);
ZLVLIBAPI int ZLVLgetsosindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index);
ZLVLIBAPI int ZLVLgetsosinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *infeas, int begin, int end);
ZLVLIBAPI int ZLVLgetsosname(ZLVCENVptr env, ZLVCLPptr lp, char **names, char *store, ZLVLSIZE space, ZLVLSIZE *surplus, int begin, int end);
ZLVLIBAPI int ZLVLindconstrslackfromx(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *slack);
ZLVLIBAPI int ZLVLordread(ZLVCENVptr env, const char *filename, int ncols, const char *const *colnames, int *cnt, int *indices, int *priority, int *direction);
ZLVLIBAPI int ZLVLordwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *filename);
ZLVLIBAPI int ZLVLreadcopyorder(ZLVCENVptr env, ZLVLPptr lp, const char *filename);

/* MIP starts. */
ZLVLIBAPI int ZLVLaddmipstarts(ZLVCENVptr env, ZLVLPptr lp, int mcnt, ZLVLNNZ nzcnt, const ZLVLNNZ *beg, const int *varindices, const double *values, const int *effortlevel, const char *const *names);
ZLVLIBAPI int ZLVLchgmipstarts(ZLVCENVptr env, ZLVLPptr lp, int mcnt, const int *indices, ZLVLNNZ nzcnt, const ZLVLNNZ *beg, const int *varindices, const double *values, const int *effortlevel);
ZLVLIBAPI int ZLVLdelmipstarts(ZLVCENVptr env, ZLVLPptr lp, int begin, int end);
ZLVLIBAPI int ZLVLdelsetmipstarts(ZLVCENVptr env, ZLVLPptr lp, int *delstat);
ZLVLIBAPI int ZLVLEreadcopymipstarts(ZLVCENVptr env, ZLVLPptr lp, const char *name, const ZLVBYTE *data, ZLVLONG length);
ZLVLIBAPI int ZLVLgetmipstartindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index);
ZLVLIBAPI int ZLVLgetmipstartname(ZLVCENVptr env, ZLVCLPptr lp, char **names, char *store, ZLVLSIZE space, ZLVLSIZE *surplus, int begin, int end);
ZLVLIBAPI int ZLVLgetmipstarts(ZLVCENVptr env, ZLVCLPptr lp, ZLVLNNZ *nzcnt, ZLVLNNZ *beg, int *varindices, double *values, int *effortlevel, ZLVLNNZ space, ZLVLNNZ *surplus, int begin, int end);
ZLVLIBAPI int ZLVLgetnummipstarts(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLreadcopymipstarts(ZLVCENVptr env, ZLVLPptr lp, const char *filename);
ZLVLIBAPI int ZLVLwritemipstarts(ZLVCENVptr env, ZLVCLPptr lp, const char *filename, int begin, int end);

/* Solution pool. */
ZLVLIBAPI int ZLVLaddsolnpooldivfilter(ZLVCENVptr env, ZLVLPptr lp, double lower, double upper, int nzcnt, const int *ind, const double *weight, const double *refval, const char *name);
ZLVLIBAPI int ZLVLaddsolnpoolrngfilter(ZLVCENVptr env, ZLVLPptr lp, double lower, double upper, int nzcnt, const int *ind, const double *val, const char *name);
ZLVLIBAPI int ZLVLdelsetsolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, int *delstat);
ZLVLIBAPI int ZLVLdelsetsolnpoolsolns(ZLVCENVptr env, ZLVLPptr lp, int *delstat);
ZLVLIBAPI int ZLVLdelsolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, int begin, int end);
ZLVLIBAPI int ZLVLdelsolnpoolsolns(ZLVCENVptr env, ZLVLPptr lp, int begin, int end);
ZLVLIBAPI int ZLVLEreadcopysolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, const char *name, const ZLVBYTE *buffer, ZLVLONG size);
ZLVLIBAPI int ZLVLfltwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *filename);
ZLVLIBAPI int ZLVLgetsolnpooldivfilter(ZLVCENVptr env, ZLVCLPptr lp, double *lower, double *upper, int *nzcnt, int *ind, double *weight, double *refval, int space, int *surplus, int which);
ZLVLIBAPI int ZLVLgetsolnpoolfilterindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *which);
ZLVLIBAPI int ZLVLgetsolnpoolfiltername(ZLVCENVptr env, ZLVCLPptr lp, char *buf, ZLVLSIZE space, ZLVLSIZE *surplus, int which);
ZLVLIBAPI int ZLVLgetsolnpoolfiltertype(ZLVCENVptr env, ZLVCLPptr lp, int *type, int which);
ZLVLIBAPI int ZLVLgetsolnpoolmeanobjval(ZLVCENVptr env, ZLVCLPptr lp, double *meanobj);
ZLVLIBAPI int ZLVLgetsolnpoolnumfilters(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetsolnpoolnumreplaced(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetsolnpoolnumsolns(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetsolnpoolobjval(ZLVCENVptr env, ZLVCLPptr lp, int soln, double *objval);
ZLVLIBAPI int ZLVLgetsolnpoolqconstrslack(ZLVCENVptr env, ZLVCLPptr lp, int soln, double *qcslack, int begin, int end);
ZLVLIBAPI int ZLVLgetsolnpoolrngfilter(ZLVCENVptr env, ZLVCLPptr lp, double *lower, double *upper, int *nzcnt, int *ind, double *val, int space, int *surplus, int which);
ZLVLIBAPI int ZLVLgetsolnpoolslack(ZLVCENVptr env, ZLVCLPptr lp, int soln, double *slack, int begin, int end);
ZLVLIBAPI int ZLVLgetsolnpoolsolnindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *soln);
ZLVLIBAPI int ZLVLgetsolnpoolsolnname(ZLVCENVptr env, ZLVCLPptr lp, char *buf, ZLVLSIZE space, ZLVLSIZE *surplus, int soln);
ZLVLIBAPI int ZLVLgetsolnpoolx(ZLVCENVptr env, ZLVCLPptr lp, int soln, double *x, int begin, int end);
ZLVLIBAPI int ZLVLreadcopysolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, const char *filename);

/* MIP optimisation and its queries. */
ZLVLIBAPI int ZLVLbendersopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLgetbestobjval(ZLVCENVptr env, ZLVCLPptr lp, double *out);
ZLVLIBAPI int ZLVLgetcutoff(ZLVCENVptr env, ZLVCLPptr lp, double *out);
ZLVLIBAPI ZLVLCNT ZLVLgetmipitcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetmiprelgap(ZLVCENVptr env, ZLVCLPptr lp, double *out);
ZLVLIBAPI ZLVLCNT ZLVLgetnodecnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVLCNT ZLVLgetnodeint(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVLCNT ZLVLgetnodeleftcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnumbin(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnumcuts(ZLVCENVptr env, ZLVCLPptr lp, int type, int *out);
ZLVLIBAPI int ZLVLgetnumint(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnumsemicont(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnumsemiint(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetsubmethod(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetsubstat(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLmipopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLpopulate(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLrefinemipstartconflict(ZLVCENVptr env, ZLVLPptr lp, int mipstartindex, int *confnumrows, int *confnumcols);
ZLVLIBAPI int ZLVLrefinemipstartconflictext(ZLVCENVptr env, ZLVLPptr lp, int mipstartindex, ZLVLNNZ grpcnt, ZLVLNNZ concnt, const double *grppref, const ZLVLNNZ *grpbeg, const int *grpind, const char *grptype);

/* Legacy callbacks: registration. */
ZLVLIBAPI int ZLVLgetbranchcallbackfunc(ZLVCENVptr env, ZLVbranchcallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVLgetbranchnosolncallbackfunc(ZLVCENVptr env, ZLVbranchcallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVLgetdeletenodecallbackfunc(ZLVCENVptr env, ZLVdeletenodecallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVLgetheuristiccallbackfunc(ZLVCENVptr env, ZLVheuristiccallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVLgetincumbentcallbackfunc(ZLVCENVptr env, ZLVincumbentcallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVLgetinfocallbackfunc(ZLVCENVptr env, ZLVcallbackfunctionlegacy *callback, void **handle);
ZLVLIBAPI int ZLVLgetlazyconstraintcallbackfunc(ZLVCENVptr env, ZLVcutcallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVLgetmipcallbackfunc(ZLVCENVptr env, ZLVcallbackfunctionlegacy *callback, void **handle);
ZLVLIBAPI int ZLVLgetnodecallbackfunc(ZLVCENVptr env, ZLVnodecallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVLgetsolvecallbackfunc(ZLVCENVptr env, ZLVsolvecallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVLgetusercutcallbackfunc(ZLVCENVptr env, ZLVcutcallbackfunction *callback, void **handle);
ZLVLIBAPI int ZLVLsetbranchcallbackfunc(ZLVENVptr env, ZLVbranchcallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVLsetbranchnosolncallbackfunc(ZLVENVptr env, ZLVbranchcallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVLsetdeletenodecallbackfunc(ZLVENVptr env, ZLVdeletenodecallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVLsetheuristiccallbackfunc(ZLVENVptr env, ZLVheuristiccallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVLsetincumbentcallbackfunc(ZLVENVptr env, ZLVincumbentcallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVLsetinfocallbackfunc(ZLVENVptr env, ZLVcallbackfunctionlegacy callback, void *handle);
ZLVLIBAPI int ZLVLsetlazyconstraintcallbackfunc(ZLVENVptr env, ZLVcutcallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVLsetmipcallbackfunc(ZLVENVptr env, ZLVcallbackfunctionlegacy callback, void *handle);
ZLVLIBAPI int ZLVLsetnodecallbackfunc(ZLVENVptr env, ZLVnodecallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVLsetsolvecallbackfunc(ZLVENVptr env, ZLVsolvecallbackfunction callback, void *handle);
ZLVLIBAPI int ZLVLsetusercutcallbackfunc(ZLVENVptr env, ZLVcutcallbackfunction callback, void *handle);

/* Legacy callbacks: information queries. */
ZLVLIBAPI int ZLVLgetcallbackbranchconstraints(ZLVCENVptr env, void *cbdata, int wherefrom, int child, int *rowcount, ZLVLNNZ *nzcnt, double *rhs, char *sense, ZLVLNNZ *begin, int *ind, double *val, ZLVLNNZ space, ZLVLNNZ *surplus);
ZLVLIBAPI int ZLVLgetcallbackctype(ZLVCENVptr env, void *cbdata, int wherefrom, char *types, int begin, int end);
ZLVLIBAPI int ZLVLgetcallbackgloballb(ZLVCENVptr env, void *cbdata, int wherefrom, double *lb, int begin, int end);
ZLVLIBAPI int ZLVLgetcallbackglobalub(ZLVCENVptr env, void *cbdata, int wherefrom, double *ub, int begin, int end);
ZLVLIBAPI int ZLVLgetcallbackincumbent(ZLVCENVptr env, void *cbdata, int wherefrom, double *x, int begin, int end);
ZLVLIBAPI int ZLVLgetcallbackindicatorinfo(ZLVCENVptr env, void *cbdata, int wherefrom, int index, int which, void *result);
ZLVLIBAPI int ZLVLgetcallbacklp(ZLVCENVptr env, void *cbdata, int wherefrom, ZLVCLPptr *out);
ZLVLIBAPI int ZLVLgetcallbacknodeinfo(ZLVCENVptr env, void *cbdata, int wherefrom, ZLVLCNT index, int which, void *result);
ZLVLIBAPI int ZLVLgetcallbacknodeintfeas(ZLVCENVptr env, void *cbdata, int wherefrom, int *feas, int begin, int end);
ZLVLIBAPI int ZLVLgetcallbacknodelb(ZLVCENVptr env, void *cbdata, int wherefrom, double *lb, int begin, int end);
ZLVLIBAPI int ZLVLgetcallbacknodelp(ZLVCENVptr env, void *cbdata, int wherefrom, ZLVLPptr *out);
ZLVLIBAPI int ZLVLgetcallbacknodeobjval(ZLVCENVptr env, void *cbdata, int wherefrom, double *value);
ZLVLIBAPI int ZLVLgetcallbacknodestat(ZLVCENVptr env, void *cbdata, int wherefrom, int *status);
ZLVLIBAPI int ZLVLgetcallbacknodeub(ZLVCENVptr env, void *cbdata, int wherefrom, double *ub, int begin, int end);
ZLVLIBAPI int ZLVLgetcallbacknodex(ZLVCENVptr env, void *cbdata, int wherefrom, double *x, int begin, int end);
ZLVLIBAPI int ZLVLgetcallbackorder(ZLVCENVptr env, void *cbdata, int wherefrom, int *priority, int *direction, int begin, int end);
ZLVLIBAPI int ZLVLgetcallbackpseudocosts(ZLVCENVptr env, void *cbdata, int wherefrom, double *up, double *down, int begin, int end);
ZLVLIBAPI int ZLVLgetcallbackseqinfo(ZLVCENVptr env, void *cbdata, int wherefrom, ZLVLCNT seq, int which, void *result);
ZLVLIBAPI int ZLVLgetcallbacksosinfo(ZLVCENVptr env, void *cbdata, int wherefrom, int set, int member, int which, void *result);

/* Legacy callbacks: branching, cuts and user handles. */
ZLVLIBAPI int ZLVLbranchcallbackbranchasZELVO(ZLVCENVptr env, void *cbdata, int wherefrom, int child, void *userhandle, ZLVLCNT *seq);
ZLVLIBAPI int ZLVLbranchcallbackbranchbds(ZLVCENVptr env, void *cbdata, int wherefrom, int cnt, const int *cols, const char *lu, const double *bd, double est, void *userhandle, ZLVLCNT *seq);
ZLVLIBAPI int ZLVLbranchcallbackbranchconstraints(ZLVCENVptr env, void *cbdata, int wherefrom, int rcnt, ZLVLNNZ nz, const double *rhs, const char *sense, const ZLVLNNZ *beg, const int *ind, const double *val, double est, void *userhandle, ZLVLCNT *seq);
ZLVLIBAPI int ZLVLbranchcallbackbranchgeneral(ZLVCENVptr env, void *cbdata, int wherefrom, int bdcnt, const int *cols, const char *lu, const double *bd, int rcnt, ZLVLNNZ nz, const double *rhs, const char *sense, const ZLVLNNZ *beg, const int *ind, const double *val, double est, void *userhandle, ZLVLCNT *seq);
ZLVLIBAPI int ZLVLcallbacksetnodeuserhandle(ZLVCENVptr env, void *cbdata, int wherefrom, ZLVLCNT index, void *userhandle, void **old);
ZLVLIBAPI int ZLVLcallbacksetuserhandle(ZLVCENVptr env, void *cbdata, int wherefrom, void *userhandle, void **old);
ZLVLIBAPI int ZLVLcutcallbackadd(ZLVCENVptr env, void *cbdata, int wherefrom, int nnz, double rhs, int sense, const int *cols, const double *vals, int purge);
ZLVLIBAPI int ZLVLcutcallbackaddlocal(ZLVCENVptr env, void *cbdata, int wherefrom, int nnz, double rhs, int sense, const int *cols, const double *vals);

/* Network problems. */
ZLVLIBAPI int ZLVLENETreadcopybase(ZLVCENVptr env, ZLVNETptr net, const char *filename, const char *buffer, ZLVLONG length);
ZLVLIBAPI int ZLVLENETreadcopyprob(ZLVCENVptr env, ZLVNETptr net, const char *filename, const char *buffer, ZLVLONG length);
ZLVLIBAPI int ZLVLNETaddarcs(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *tail, const int *head, const double *lb, const double *ub, const double *obj, const char *const *names);
ZLVLIBAPI int ZLVLNETaddnodes(ZLVCENVptr env, ZLVNETptr net, int cnt, const double *supply, const char *const *names);
ZLVLIBAPI int ZLVLNETbasewrite(ZLVCENVptr env, ZLVCNETptr net, const char *filename);
ZLVLIBAPI int ZLVLNETchgarcname(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *ind, const char *const *names);
ZLVLIBAPI int ZLVLNETchgarcnodes(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *ind, const int *tail, const int *head);
ZLVLIBAPI int ZLVLNETchgbds(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *ind, const char *lu, const double *bd);
ZLVLIBAPI int ZLVLNETchgname(ZLVCENVptr env, ZLVNETptr net, int key, int index, const char *name);
ZLVLIBAPI int ZLVLNETchgnodename(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *ind, const char *const *names);
ZLVLIBAPI int ZLVLNETchgobj(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *ind, const double *obj);
ZLVLIBAPI int ZLVLNETchgobjsen(ZLVCENVptr env, ZLVNETptr net, int sense);
ZLVLIBAPI int ZLVLNETchgsupply(ZLVCENVptr env, ZLVNETptr net, int cnt, const int *ind, const double *supply);
ZLVLIBAPI int ZLVLNETcopybase(ZLVCENVptr env, ZLVNETptr net, const int *astat, const int *nstat);
ZLVLIBAPI int ZLVLNETcopynet(ZLVCENVptr env, ZLVNETptr net, int objsen, int nnodes, const double *supply, const char *const *nnames, int narcs, const int *tail, const int *head, const double *lb, const double *ub, const double *obj, const char *const *anames);
ZLVLIBAPI ZLVNETptr ZLVLNETcreateprob(ZLVENVptr env, int *status, const char *name);
ZLVLIBAPI int ZLVLNETdelarcs(ZLVCENVptr env, ZLVNETptr net, int begin, int end);
ZLVLIBAPI int ZLVLNETdelnodes(ZLVCENVptr env, ZLVNETptr net, int begin, int end);
ZLVLIBAPI int ZLVLNETdelset(ZLVCENVptr env, ZLVNETptr net, int *nodes, int *arcs);
ZLVLIBAPI int ZLVLNETextract(ZLVCENVptr env, ZLVNETptr net, ZLVCLPptr lp, int *colmap, int *rowmap);
ZLVLIBAPI int ZLVLNETfreeprob(ZLVENVptr env, ZLVNETptr *net_p);
ZLVLIBAPI int ZLVLNETgetarcindex(ZLVCENVptr env, ZLVCNETptr net, const char *name, int *index);
ZLVLIBAPI int ZLVLNETgetarcname(ZLVCENVptr env, ZLVCNETptr net, char **names, char *store, ZLVLSIZE space, ZLVLSIZE *surplus, int begin, int end);
ZLVLIBAPI int ZLVLNETgetarcnodes(ZLVCENVptr env, ZLVCNETptr net, int *tail, int *head, int begin, int end);
ZLVLIBAPI int ZLVLNETgetbase(ZLVCENVptr env, ZLVCNETptr net, int *astat, int *nstat);
ZLVLIBAPI int ZLVLNETgetdj(ZLVCENVptr env, ZLVCNETptr net, double *dj, int begin, int end);
ZLVLIBAPI ZLVLCNT ZLVLNETgetitcnt(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVLNETgetlb(ZLVCENVptr env, ZLVCNETptr net, double *low, int begin, int end);
ZLVLIBAPI int ZLVLNETgetnodearcs(ZLVCENVptr env, ZLVCNETptr net, int *cnt, int *beg, int *arc, int space, int *surplus, int begin, int end);
ZLVLIBAPI int ZLVLNETgetnodeindex(ZLVCENVptr env, ZLVCNETptr net, const char *name, int *index);
ZLVLIBAPI int ZLVLNETgetnodename(ZLVCENVptr env, ZLVCNETptr net, char **names, char *store, ZLVLSIZE space, ZLVLSIZE *surplus, int begin, int end);
ZLVLIBAPI int ZLVLNETgetnumarcs(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVLNETgetnumnodes(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVLNETgetobj(ZLVCENVptr env, ZLVCNETptr net, double *obj, int begin, int end);
ZLVLIBAPI int ZLVLNETgetobjsen(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVLNETgetobjval(ZLVCENVptr env, ZLVCNETptr net, double *objval);
ZLVLIBAPI ZLVLCNT ZLVLNETgetphase1cnt(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVLNETgetpi(ZLVCENVptr env, ZLVCNETptr net, double *pi, int begin, int end);
ZLVLIBAPI int ZLVLNETgetprobname(ZLVCENVptr env, ZLVCNETptr net, char *buf, ZLVLSIZE space, ZLVLSIZE *surplus);
ZLVLIBAPI int ZLVLNETgetslack(ZLVCENVptr env, ZLVCNETptr net, double *slack, int begin, int end);
ZLVLIBAPI int ZLVLNETgetstat(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVLNETgetsupply(ZLVCENVptr env, ZLVCNETptr net, double *supply, int begin, int end);
ZLVLIBAPI int ZLVLNETgetub(ZLVCENVptr env, ZLVCNETptr net, double *up, int begin, int end);
ZLVLIBAPI int ZLVLNETgetx(ZLVCENVptr env, ZLVCNETptr net, double *x, int begin, int end);
ZLVLIBAPI int ZLVLNETprimopt(ZLVCENVptr env, ZLVNETptr net);
ZLVLIBAPI int ZLVLNETreadcopybase(ZLVCENVptr env, ZLVNETptr net, const char *filename);
ZLVLIBAPI int ZLVLNETreadcopyprob(ZLVCENVptr env, ZLVNETptr net, const char *filename);
ZLVLIBAPI int ZLVLNETsolninfo(ZLVCENVptr env, ZLVCNETptr net, int *pfeas, int *dfeas);
ZLVLIBAPI int ZLVLNETsolution(ZLVCENVptr env, ZLVCNETptr net, int *stat, double *obj, double *x, double *pi, double *slack, double *dj);
ZLVLIBAPI int ZLVLNETwriteprob(ZLVCENVptr env, ZLVCNETptr net, const char *filename, const char *format);

/* Support of the Java bridge. */
ZLVLIBAPI void ZLVLEdeleteNativeInt(int *cell);
ZLVLIBAPI double ZLVLEgetbigreal(void);
ZLVLIBAPI int ZLVLEgetNativeInt(int *cell);
ZLVLIBAPI int ZLVLEgetThreadNumber(ZLVCENVptr env);
ZLVLIBAPI int *ZLVLEnewNativeInt(void);
ZLVLIBAPI int ZLVLEsetJNI(ZLVENVptr env, void *jni);
ZLVLIBAPI void ZLVLEsetNativeInt(int *cell, int value);

/* --- end section: operations --- */

/* --- begin section: runtime exports without a dispatch slot (runtime owners) --- */
/* I/O devices: byte sources and sinks for reading and writing through
 * memory or an already named file. mode: 1 read, 2 write (low two bits). */
ZLVLIBAPI int ZLVEiodeviceOpenFile(const char *path, int mode,
                                   ZLVIODEVptr *device_p);
ZLVLIBAPI int ZLVEiodeviceOpenMemory(const void *data, ZLVLONG length,
                                     int mode, ZLVIODEVptr *device_p);
ZLVLIBAPI const void *ZLVEiodeviceMemoryData(ZLVIODEVptr device);
ZLVLIBAPI ZLVLONG ZLVEiodeviceMemoryLength(ZLVIODEVptr device);
ZLVLIBAPI int ZLVEiodeviceClose(ZLVIODEVptr *device_p);
/* Name sets: appends n names (strings in the environment's API encoding) to
 * a name set; null names or null entries give default names. */
struct NameSet;
ZLVLIBAPI int ZLVEnsAddNames(ZLVCENVptr env, struct NameSet *set, int n,
                             const char *const *names);
ZLVLIBAPI int ZLVSEnsAddNames(ZLVCENVptr env, struct NameSet *set, int n,
                              const char *const *names);
ZLVLIBAPI int ZLVLEnsAddNames(ZLVCENVptr env, struct NameSet *set, int n,
                              const char *const *names);
/* Caller allocator: every block of an environment opened with
 * ZLVEopenZELVOallocator comes from these operations; each receives the
 * record it was called through. calloc and memalign may be null. */
typedef struct zlvallocator ZLVALLOCATOR;
struct zlvallocator {
  ZLVALLOCATOR *self;
  void *(*malloc)(ZLVALLOCATOR *self, size_t size);
  void *(*calloc)(ZLVALLOCATOR *self, size_t count, size_t size);
  void *(*memalign)(ZLVALLOCATOR *self, size_t alignment, size_t size);
  void *(*realloc)(ZLVALLOCATOR *self, void *ptr, size_t size);
  void (*free)(ZLVALLOCATOR *self, void *ptr);
};
/* Library load and unload hooks; a program that links the library
 * statically may call them itself. */
ZLVLIBAPI void ZLVPinitsolib(void);
ZLVLIBAPI void ZLVPfinitsolib(void);
/* Opens a top-level environment over the caller's allocator; status_p must
 * be given. */
ZLVLIBAPI ZLVENVptr ZLVEopenZELVOallocator(ZLVALLOCATOR *allocator, int *status_p);
ZLVLIBAPI ZLVENVptr ZLVSEopenZELVOallocator(ZLVALLOCATOR *allocator, int *status_p);
ZLVLIBAPI ZLVENVptr ZLVLEopenZELVOallocator(ZLVALLOCATOR *allocator, int *status_p);
/* Accepted for compatibility; does nothing and returns 0. */
ZLVLIBAPI int ZLVEsetnamedef(ZLVCENVptr env, const char *names, int length);
ZLVLIBAPI int ZLVSEsetnamedef(ZLVCENVptr env, const char *names, int length);
ZLVLIBAPI int ZLVLEsetnamedef(ZLVCENVptr env, const char *names, int length);
/* Terminate function polled by the optimisers: a nonzero result stops the
 * run as aborted by the user. */
ZLVLIBAPI void ZLVEsetterminatefunc(ZLVENVptr env, int (*func)(ZLVENVptr env, void *handle),
                                    void *handle);
ZLVLIBAPI void ZLVSEsetterminatefunc(ZLVENVptr env, int (*func)(ZLVENVptr env, void *handle),
                                     void *handle);
ZLVLIBAPI void ZLVLEsetterminatefunc(ZLVENVptr env, int (*func)(ZLVENVptr env, void *handle),
                                     void *handle);
/* Pause function polled on the first thread of a run: receives the
 * environment, the address of the current problem, the raw tick count (0
 * when ticks are not counted) and the handle; nonzero stops the run. */
ZLVLIBAPI void ZLVEsetpausecallbackfunc(ZLVENVptr env,
                                        int (*func)(ZLVENVptr env, ZLVLPptr *problem,
                                                    uint64_t ticks, void *handle),
                                        void *handle);
ZLVLIBAPI void ZLVSEsetpausecallbackfunc(ZLVENVptr env,
                                         int (*func)(ZLVENVptr env, ZLVLPptr *problem,
                                                     uint64_t ticks, void *handle),
                                         void *handle);
ZLVLIBAPI void ZLVLEsetpausecallbackfunc(ZLVENVptr env,
                                         int (*func)(ZLVENVptr env, ZLVLPptr *problem,
                                                     uint64_t ticks, void *handle),
                                         void *handle);
/* Reads parameter settings from a memory buffer in the parameter-file
 * format and applies them on top of the defaults, all or nothing. name is
 * used in messages; a negative length counts as 0. */
ZLVLIBAPI int ZLVEreadcopyparam(ZLVENVptr env, const char *name, const char *buffer,
                                int length);
ZLVLIBAPI int ZLVSEreadcopyparam(ZLVENVptr env, const char *name, const char *buffer,
                                 int length);
ZLVLIBAPI int ZLVLEreadcopyparam(ZLVENVptr env, const char *name, const char *buffer,
                                 int length);
/* Serializer and deserializer records: the caller writes and reads values
 * through the operations stored in the record (big-endian on the wire).
 * Every put returns 0 or 1001; every get returns 0 or 1003 (fewer bytes
 * left than asked for; nothing is consumed then). */
struct zlvserializer {
  int (*put_uint8)(ZLVSERIALIZER *s, int value);
  int (*put_uint16)(ZLVSERIALIZER *s, int value);
  int (*put_uint32)(ZLVSERIALIZER *s, int value);
  int (*put_uint64)(ZLVSERIALIZER *s, uint64_t value);
  int (*put_float)(ZLVSERIALIZER *s, float value);
  int (*put_double)(ZLVSERIALIZER *s, double value);
  int (*put_bytes)(ZLVSERIALIZER *s, int64_t count, const void *bytes);
  int (*put_uint16_array)(ZLVSERIALIZER *s, int64_t count, const uint16_t *values);
  int (*put_uint32_array)(ZLVSERIALIZER *s, int64_t count, const uint32_t *values);
  int (*put_uint64_array)(ZLVSERIALIZER *s, int64_t count, const uint64_t *values);
  int (*put_float_array)(ZLVSERIALIZER *s, int64_t count, const float *values);
  int (*put_double_array)(ZLVSERIALIZER *s, int64_t count, const double *values);
  uint8_t *buffer;
  int64_t position;
  int64_t capacity;
};
struct zlvdeserializer {
  int (*get_uint8)(ZLVDESERIALIZER *d, uint8_t *out);
  int (*get_uint16)(ZLVDESERIALIZER *d, uint16_t *out);
  int (*get_uint32)(ZLVDESERIALIZER *d, uint32_t *out);
  int (*get_uint64)(ZLVDESERIALIZER *d, uint64_t *out);
  int (*get_float)(ZLVDESERIALIZER *d, float *out);
  int (*get_double)(ZLVDESERIALIZER *d, double *out);
  int (*get_bytes)(ZLVDESERIALIZER *d, int64_t count, void *out);
  int (*get_uint16_array)(ZLVDESERIALIZER *d, int64_t count, uint16_t *out);
  int (*get_uint32_array)(ZLVDESERIALIZER *d, int64_t count, uint32_t *out);
  int (*get_uint64_array)(ZLVDESERIALIZER *d, int64_t count, uint64_t *out);
  int (*get_float_array)(ZLVDESERIALIZER *d, int64_t count, float *out);
  int (*get_double_array)(ZLVDESERIALIZER *d, int64_t count, double *out);
  const uint8_t *buffer;
  int64_t position;
  int64_t length;
};
/* --- end section: runtime exports --- */

#ifdef __cplusplus
}
#endif

#endif /* ZELVO_H */
