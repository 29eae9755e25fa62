/* zelvo: mathematical optimisation library (libzelvo2210).
 *
 * The public C interface. Valid C and C++; every function uses the C
 * calling convention. Three index widths exist for every operation:
 *   ZLV...   32-bit indices, nonzero counts, iteration counts and sizes
 *   ZLVS...  32-bit indices and nonzero counts, 64-bit counts and sizes
 *   ZLVL...  32-bit indices, 64-bit nonzero counts, counts and sizes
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

/* ---- Parameters ------------------------------------------------------- */
/* --- begin section: parameters (parameter owner; generated from the catalogue) --- */
/* Parameter numbers under both public names: ZLV_PARAM_... (old-style)
 * and ZLVPARAM_... (hierarchical). Written by
 * src/zelvo/env/paramtable_macros.py from the catalogue; do not edit. */
#define ZLV_PARAM_ADVIND                             1001
#define ZLVPARAM_Advance                             1001
#define ZLV_PARAM_AGGFILL                            1002
#define ZLVPARAM_Preprocessing_Fill                  1002
#define ZLV_PARAM_AGGIND                             1003
#define ZLVPARAM_Preprocessing_Aggregator            1003
#define ZLV_PARAM_CFILEMUL                           1005
#define ZLVPARAM_Internal_cfilemul                   1005
#define ZLV_PARAM_CLOCKTYPE                          1006
#define ZLVPARAM_ClockType                           1006
#define ZLV_PARAM_CRAIND                             1007
#define ZLVPARAM_Simplex_Crash                       1007
#define ZLV_PARAM_DEPIND                             1008
#define ZLVPARAM_Preprocessing_Dependency            1008
#define ZLV_PARAM_DPRIIND                            1009
#define ZLVPARAM_Simplex_DGradient                   1009
#define ZLV_PARAM_PRICELIM                           1010
#define ZLVPARAM_Simplex_Pricing                     1010
#define ZLV_PARAM_EPMRK                              1013
#define ZLVPARAM_Simplex_Tolerances_Markowitz        1013
#define ZLV_PARAM_EPOPT                              1014
#define ZLVPARAM_Simplex_Tolerances_Optimality       1014
#define ZLV_PARAM_EPPER                              1015
#define ZLVPARAM_Simplex_Perturbation_Constant       1015
#define ZLV_PARAM_EPRHS                              1016
#define ZLVPARAM_Simplex_Tolerances_Feasibility      1016
#define ZLV_PARAM_SIMDISPLAY                         1019
#define ZLVPARAM_Simplex_Display                     1019
#define ZLV_PARAM_ITLIM                              1020
#define ZLVPARAM_Simplex_Limits_Iterations           1020
#define ZLV_PARAM_ROWREADLIM                         1021
#define ZLVPARAM_Read_Constraints                    1021
#define ZLV_PARAM_NETFIND                            1022
#define ZLVPARAM_Network_NetFind                     1022
#define ZLV_PARAM_COLREADLIM                         1023
#define ZLVPARAM_Read_Variables                      1023
#define ZLV_PARAM_NZREADLIM                          1024
#define ZLVPARAM_Read_Nonzeros                       1024
#define ZLV_PARAM_OBJLLIM                            1025
#define ZLVPARAM_Simplex_Limits_LowerObj             1025
#define ZLV_PARAM_OBJULIM                            1026
#define ZLVPARAM_Simplex_Limits_UpperObj             1026
#define ZLV_PARAM_PERIND                             1027
#define ZLVPARAM_Simplex_Perturbation_Indicator      1027
#define ZLV_PARAM_PERLIM                             1028
#define ZLVPARAM_Simplex_Limits_Perturbation         1028
#define ZLV_PARAM_PPRIIND                            1029
#define ZLVPARAM_Simplex_PGradient                   1029
#define ZLV_PARAM_PREIND                             1030
#define ZLVPARAM_Preprocessing_Presolve              1030
#define ZLV_PARAM_REINV                              1031
#define ZLVPARAM_Simplex_Refactor                    1031
#define ZLV_PARAM_RFILEMUL                           1033
#define ZLVPARAM_Internal_rfilemul                   1033
#define ZLV_PARAM_SCAIND                             1034
#define ZLVPARAM_Read_Scale                          1034
#define ZLV_PARAM_SCRIND                             1035
#define ZLVPARAM_ScreenOutput                        1035
#define ZLV_PARAM_SINGLIM                            1037
#define ZLVPARAM_Simplex_Limits_Singularity          1037
#define ZLV_PARAM_SINGTOL                            1038
#define ZLVPARAM_Internal_singtol                    1038
#define ZLV_PARAM_TILIM                              1039
#define ZLVPARAM_TimeLimit                           1039
#define ZLV_PARAM_PREDUAL                            1044
#define ZLVPARAM_Preprocessing_Dual                  1044
#define ZLV_PARAM_PREPASS                            1052
#define ZLVPARAM_Preprocessing_NumPass               1052
#define ZLV_PARAM_DATACHECK                          1056
#define ZLVPARAM_Read_DataCheck                      1056
#define ZLV_PARAM_REDUCE                             1057
#define ZLVPARAM_Preprocessing_Reduce                1057
#define ZLV_PARAM_PRELINEAR                          1058
#define ZLVPARAM_Preprocessing_Linear                1058
#define ZLV_PARAM_LPMETHOD                           1062
#define ZLVPARAM_LPMethod                            1062
#define ZLV_PARAM_QPMETHOD                           1063
#define ZLVPARAM_QPMethod                            1063
#define ZLV_PARAM_WORKDIR                            1064
#define ZLVPARAM_WorkDir                             1064
#define ZLV_PARAM_WORKMEM                            1065
#define ZLVPARAM_WorkMem                             1065
#define ZLV_PARAM_THREADS                            1067
#define ZLVPARAM_Threads                             1067
#define ZLV_PARAM_CONFLICTALG                        1073
#define ZLVPARAM_Conflict_Algorithm                  1073
#define ZLV_PARAM_CONFLICTDISPLAY                    1074
#define ZLVPARAM_Conflict_Display                    1074
#define ZLV_PARAM_SIFTDISPLAY                        1076
#define ZLVPARAM_Sifting_Display                     1076
#define ZLV_PARAM_SIFTALG                            1077
#define ZLVPARAM_Sifting_Algorithm                   1077
#define ZLV_PARAM_SIFTITLIM                          1078
#define ZLVPARAM_Sifting_Iterations                  1078
#define ZLV_PARAM_MPSLONGNUM                         1081
#define ZLVPARAM_Output_MPSLong                      1081
#define ZLV_PARAM_MEMORYEMPHASIS                     1082
#define ZLVPARAM_Emphasis_Memory                     1082
#define ZLV_PARAM_NUMERICALEMPHASIS                  1083
#define ZLVPARAM_Emphasis_Numerical                  1083
#define ZLV_PARAM_FEASOPTMODE                        1084
#define ZLVPARAM_Feasopt_Mode                        1084
#define ZLV_PARAM_PARALLELMODE                       1109
#define ZLVPARAM_Parallel                            1109
#define ZLV_PARAM_TUNINGMEASURE                      1110
#define ZLVPARAM_Tune_Measure                        1110
#define ZLV_PARAM_TUNINGREPEAT                       1111
#define ZLVPARAM_Tune_Repeat                         1111
#define ZLV_PARAM_TUNINGTILIM                        1112
#define ZLVPARAM_Tune_TimeLimit                      1112
#define ZLV_PARAM_TUNINGDISPLAY                      1113
#define ZLVPARAM_Tune_Display                        1113
#define ZLV_PARAM_WRITELEVEL                         1114
#define ZLVPARAM_Output_WriteLevel                   1114
#define ZLV_PARAM_RANDOMSEED                         1124
#define ZLVPARAM_RandomSeed                          1124
#define ZLV_PARAM_DETTILIM                           1127
#define ZLVPARAM_DetTimeLimit                        1127
#define ZLV_PARAM_FILEENCODING                       1129
#define ZLVPARAM_Read_FileEncoding                   1129
#define ZLV_PARAM_APIENCODING                        1130
#define ZLVPARAM_Read_APIEncoding                    1130
#define ZLV_PARAM_OPTIMALITYTARGET                   1131
#define ZLVPARAM_OptimalityTarget                    1131
#define ZLV_PARAM_CLONELOG                           1132
#define ZLVPARAM_Output_CloneLog                     1132
#define ZLV_PARAM_TUNINGDETTILIM                     1139
#define ZLVPARAM_Tune_DetTimeLimit                   1139
#define ZLV_PARAM_CPUMASK                            1144
#define ZLVPARAM_CPUmask                             1144
#define ZLV_PARAM_SOLUTIONTYPE                       1147
#define ZLVPARAM_SolutionType                        1147
#define ZLV_PARAM_WARNLIM                            1157
#define ZLVPARAM_Read_WarningLimit                   1157
#define ZLV_PARAM_SIFTSIM                            1158
#define ZLVPARAM_Sifting_Simplex                     1158
#define ZLV_PARAM_DYNAMICROWS                        1161
#define ZLVPARAM_Simplex_DynamicRows                 1161
#define ZLV_PARAM_RECORD                             1162
#define ZLVPARAM_Record                              1162
#define ZLV_PARAM_PARAMDISPLAY                       1163
#define ZLVPARAM_ParamDisplay                        1163
#define ZLV_PARAM_FOLDING                            1164
#define ZLVPARAM_Preprocessing_Folding               1164
#define ZLV_PARAM_PREREFORM                          1167
#define ZLVPARAM_Preprocessing_Reformulations        1167
#define ZLV_PARAM_WORKERALG                          1500
#define ZLVPARAM_Benders_WorkerAlgorithm             1500
#define ZLV_PARAM_BENDERSSTRATEGY                    1501
#define ZLVPARAM_Benders_Strategy                    1501
#define ZLV_PARAM_BENDERSFEASCUTTOL                  1509
#define ZLVPARAM_Benders_Tolerances_FeasibilityCut   1509
#define ZLV_PARAM_BENDERSOPTCUTTOL                   1510
#define ZLVPARAM_Benders_Tolerances_OptimalityCut    1510
#define ZLV_PARAM_MULTIOBJDISPLAY                    1600
#define ZLVPARAM_MultiObjective_Display              1600
#define ZLV_PARAM_BRDIR                              2001
#define ZLVPARAM_MIP_Strategy_Branch                 2001
#define ZLV_PARAM_BTTOL                              2002
#define ZLVPARAM_MIP_Strategy_Backtrack              2002
#define ZLV_PARAM_CLIQUES                            2003
#define ZLVPARAM_MIP_Cuts_Cliques                    2003
#define ZLV_PARAM_COEREDIND                          2004
#define ZLVPARAM_Preprocessing_CoeffReduce           2004
#define ZLV_PARAM_COVERS                             2005
#define ZLVPARAM_MIP_Cuts_Covers                     2005
#define ZLV_PARAM_CUTLO                              2006
#define ZLVPARAM_MIP_Tolerances_LowerCutoff          2006
#define ZLV_PARAM_CUTUP                              2007
#define ZLVPARAM_MIP_Tolerances_UpperCutoff          2007
#define ZLV_PARAM_EPAGAP                             2008
#define ZLVPARAM_MIP_Tolerances_AbsMIPGap            2008
#define ZLV_PARAM_EPGAP                              2009
#define ZLVPARAM_MIP_Tolerances_MIPGap               2009
#define ZLV_PARAM_EPINT                              2010
#define ZLVPARAM_MIP_Tolerances_Integrality          2010
#define ZLV_PARAM_MIPDISPLAY                         2012
#define ZLVPARAM_MIP_Display                         2012
#define ZLV_PARAM_MIPINTERVAL                        2013
#define ZLVPARAM_MIP_Interval                        2013
#define ZLV_PARAM_INTSOLLIM                          2015
#define ZLVPARAM_MIP_Limits_Solutions                2015
#define ZLV_PARAM_NODEFILEIND                        2016
#define ZLVPARAM_MIP_Strategy_File                   2016
#define ZLV_PARAM_NODELIM                            2017
#define ZLVPARAM_MIP_Limits_Nodes                    2017
#define ZLV_PARAM_NODESEL                            2018
#define ZLVPARAM_MIP_Strategy_NodeSelect             2018
#define ZLV_PARAM_OBJDIF                             2019
#define ZLVPARAM_MIP_Tolerances_ObjDifference        2019
#define ZLV_PARAM_MIPORDIND                          2020
#define ZLVPARAM_MIP_Strategy_Order                  2020
#define ZLV_PARAM_RELOBJDIF                          2022
#define ZLVPARAM_MIP_Tolerances_RelObjDifference     2022
#define ZLV_PARAM_STARTALG                           2025
#define ZLVPARAM_MIP_Strategy_StartAlgorithm         2025
#define ZLV_PARAM_SUBALG                             2026
#define ZLVPARAM_MIP_Strategy_SubAlgorithm           2026
#define ZLV_PARAM_TRELIM                             2027
#define ZLVPARAM_MIP_Limits_TreeMemory               2027
#define ZLV_PARAM_VARSEL                             2028
#define ZLVPARAM_MIP_Strategy_VariableSelect         2028
#define ZLV_PARAM_BNDSTRENIND                        2029
#define ZLVPARAM_Preprocessing_BoundStrength         2029
#define ZLV_PARAM_HEURFREQ                           2031
#define ZLVPARAM_MIP_Strategy_HeuristicFreq          2031
#define ZLV_PARAM_MIPORDTYPE                         2032
#define ZLVPARAM_MIP_OrderType                       2032
#define ZLV_PARAM_CUTSFACTOR                         2033
#define ZLVPARAM_MIP_Limits_CutsFactor               2033
#define ZLV_PARAM_RELAXPREIND                        2034
#define ZLVPARAM_Preprocessing_Relax                 2034
#define ZLV_PARAM_PRESLVND                           2037
#define ZLVPARAM_MIP_Strategy_PresolveNode           2037
#define ZLV_PARAM_BBINTERVAL                         2039
#define ZLVPARAM_MIP_Strategy_BBInterval             2039
#define ZLV_PARAM_FLOWCOVERS                         2040
#define ZLVPARAM_MIP_Cuts_FlowCovers                 2040
#define ZLV_PARAM_IMPLBD                             2041
#define ZLVPARAM_MIP_Cuts_Implied                    2041
#define ZLV_PARAM_PROBE                              2042
#define ZLVPARAM_MIP_Strategy_Probe                  2042
#define ZLV_PARAM_GUBCOVERS                          2044
#define ZLVPARAM_MIP_Cuts_GUBCovers                  2044
#define ZLV_PARAM_STRONGCANDLIM                      2045
#define ZLVPARAM_MIP_Limits_StrongCand               2045
#define ZLV_PARAM_STRONGITLIM                        2046
#define ZLVPARAM_MIP_Limits_StrongIt                 2046
#define ZLV_PARAM_FRACCAND                           2048
#define ZLVPARAM_MIP_Limits_GomoryCand               2048
#define ZLV_PARAM_FRACCUTS                           2049
#define ZLVPARAM_MIP_Cuts_Gomory                     2049
#define ZLV_PARAM_FRACPASS                           2050
#define ZLVPARAM_MIP_Limits_GomoryPass               2050
#define ZLV_PARAM_FLOWPATHS                          2051
#define ZLVPARAM_MIP_Cuts_PathCut                    2051
#define ZLV_PARAM_MIRCUTS                            2052
#define ZLVPARAM_MIP_Cuts_MIRCut                     2052
#define ZLV_PARAM_DISJCUTS                           2053
#define ZLVPARAM_MIP_Cuts_Disjunctive                2053
#define ZLV_PARAM_AGGCUTLIM                          2054
#define ZLVPARAM_MIP_Limits_AggForCut                2054
#define ZLV_PARAM_MIPCBREDLP                         2055
#define ZLVPARAM_MIP_Strategy_CallbackReducedLP      2055
#define ZLV_PARAM_CUTPASS                            2056
#define ZLVPARAM_MIP_Limits_CutPasses                2056
#define ZLV_PARAM_MIPEMPHASIS                        2058
#define ZLVPARAM_Emphasis_MIP                        2058
#define ZLV_PARAM_SYMMETRY                           2059
#define ZLVPARAM_Preprocessing_Symmetry              2059
#define ZLV_PARAM_DIVETYPE                           2060
#define ZLVPARAM_MIP_Strategy_Dive                   2060
#define ZLV_PARAM_RINSHEUR                           2061
#define ZLVPARAM_MIP_Strategy_RINSHeur               2061
#define ZLV_PARAM_LBHEUR                             2063
#define ZLVPARAM_MIP_Strategy_LBHeur                 2063
#define ZLV_PARAM_REPEATPRESOLVE                     2064
#define ZLVPARAM_Preprocessing_RepeatPresolve        2064
#define ZLV_PARAM_PROBETIME                          2065
#define ZLVPARAM_MIP_Limits_ProbeTime                2065
#define ZLV_PARAM_REPAIRTRIES                        2067
#define ZLVPARAM_MIP_Limits_RepairTries              2067
#define ZLV_PARAM_EPLIN                              2068
#define ZLVPARAM_MIP_Tolerances_Linearization        2068
#define ZLV_PARAM_EPRELAX                            2073
#define ZLVPARAM_Feasopt_Tolerance                   2073
#define ZLV_PARAM_FPHEUR                             2098
#define ZLVPARAM_MIP_Strategy_FPHeur                 2098
#define ZLV_PARAM_EACHCUTLIM                         2102
#define ZLVPARAM_MIP_Limits_EachCutLimit             2102
#define ZLV_PARAM_SOLNPOOLCAPACITY                   2103
#define ZLVPARAM_MIP_Pool_Capacity                   2103
#define ZLV_PARAM_SOLNPOOLREPLACE                    2104
#define ZLVPARAM_MIP_Pool_Replace                    2104
#define ZLV_PARAM_SOLNPOOLGAP                        2105
#define ZLVPARAM_MIP_Pool_RelGap                     2105
#define ZLV_PARAM_SOLNPOOLAGAP                       2106
#define ZLVPARAM_MIP_Pool_AbsGap                     2106
#define ZLV_PARAM_SOLNPOOLINTENSITY                  2107
#define ZLVPARAM_MIP_Pool_Intensity                  2107
#define ZLV_PARAM_POPULATELIM                        2108
#define ZLVPARAM_MIP_Limits_Populate                 2108
#define ZLV_PARAM_MIPSEARCH                          2109
#define ZLVPARAM_MIP_Strategy_Search                 2109
#define ZLV_PARAM_MIQCPSTRAT                         2110
#define ZLVPARAM_MIP_Strategy_MIQCPStrat             2110
#define ZLV_PARAM_ZEROHALFCUTS                       2111
#define ZLVPARAM_MIP_Cuts_ZeroHalfCut                2111
#define ZLV_PARAM_HEUREFFORT                         2120
#define ZLVPARAM_MIP_Strategy_HeuristicEffort        2120
#define ZLV_PARAM_POLISHAFTEREPAGAP                  2126
#define ZLVPARAM_MIP_PolishAfter_AbsMIPGap           2126
#define ZLV_PARAM_POLISHAFTEREPGAP                   2127
#define ZLVPARAM_MIP_PolishAfter_MIPGap              2127
#define ZLV_PARAM_POLISHAFTERNODE                    2128
#define ZLVPARAM_MIP_PolishAfter_Nodes               2128
#define ZLV_PARAM_POLISHAFTERINTSOL                  2129
#define ZLVPARAM_MIP_PolishAfter_Solutions           2129
#define ZLV_PARAM_POLISHAFTERTIME                    2130
#define ZLVPARAM_MIP_PolishAfter_Time                2130
#define ZLV_PARAM_MCFCUTS                            2134
#define ZLVPARAM_MIP_Cuts_MCFCut                     2134
#define ZLV_PARAM_MIPKAPPASTATS                      2137
#define ZLVPARAM_MIP_Strategy_KappaStats             2137
#define ZLV_PARAM_AUXROOTTHREADS                     2139
#define ZLVPARAM_MIP_Limits_AuxRootThreads           2139
#define ZLV_PARAM_INTSOLFILEPREFIX                   2143
#define ZLVPARAM_Output_IntSolFilePrefix             2143
#define ZLV_PARAM_PROBEDETTIME                       2150
#define ZLVPARAM_MIP_Limits_ProbeDetTime             2150
#define ZLV_PARAM_POLISHAFTERDETTIME                 2151
#define ZLVPARAM_MIP_PolishAfter_DetTime             2151
#define ZLV_PARAM_LANDPCUTS                          2152
#define ZLVPARAM_MIP_Cuts_LiftProj                   2152
#define ZLV_PARAM_NODECUTS                           2157
#define ZLVPARAM_MIP_Cuts_Nodecuts                   2157
#define ZLV_PARAM_LOCALIMPLBD                        2181
#define ZLVPARAM_MIP_Cuts_LocalImplied               2181
#define ZLV_PARAM_BQPCUTS                            2195
#define ZLVPARAM_MIP_Cuts_BQP                        2195
#define ZLV_PARAM_RLTCUTS                            2196
#define ZLVPARAM_MIP_Cuts_RLT                        2196
#define ZLV_PARAM_SUBMIPSTARTALG                     2205
#define ZLVPARAM_MIP_SubMIP_StartAlg                 2205
#define ZLV_PARAM_SUBMIPSUBALG                       2206
#define ZLVPARAM_MIP_SubMIP_SubAlg                   2206
#define ZLV_PARAM_SUBMIPSCAIND                       2207
#define ZLVPARAM_MIP_SubMIP_Scale                    2207
#define ZLV_PARAM_SUBMIPNODELIMIT                    2212
#define ZLVPARAM_MIP_SubMIP_NodeLimit                2212
#define ZLV_PARAM_SOS1REFORM                         2230
#define ZLVPARAM_Preprocessing_SOS1Reform            2230
#define ZLV_PARAM_SOS2REFORM                         2231
#define ZLVPARAM_Preprocessing_SOS2Reform            2231
#define ZLV_PARAM_LOWEROBJSTOP                       2233
#define ZLVPARAM_MIP_Limits_LowerObjStop             2233
#define ZLV_PARAM_UPPEROBJSTOP                       2234
#define ZLVPARAM_MIP_Limits_UpperObjStop             2234
#define ZLV_PARAM_BAREPCOMP                          3002
#define ZLVPARAM_Barrier_ConvergeTol                 3002
#define ZLV_PARAM_BARGROWTH                          3003
#define ZLVPARAM_Barrier_Limits_Growth               3003
#define ZLV_PARAM_BAROBJRNG                          3004
#define ZLVPARAM_Barrier_Limits_ObjRange             3004
#define ZLV_PARAM_BARALG                             3007
#define ZLVPARAM_Barrier_Algorithm                   3007
#define ZLV_PARAM_BARCOLNZ                           3009
#define ZLVPARAM_Barrier_ColNonzeros                 3009
#define ZLV_PARAM_BARDISPLAY                         3010
#define ZLVPARAM_Barrier_Display                     3010
#define ZLV_PARAM_BARITLIM                           3012
#define ZLVPARAM_Barrier_Limits_Iteration            3012
#define ZLV_PARAM_BARMAXCOR                          3013
#define ZLVPARAM_Barrier_Limits_Corrections          3013
#define ZLV_PARAM_BARORDER                           3014
#define ZLVPARAM_Barrier_Ordering                    3014
#define ZLV_PARAM_BARSTARTALG                        3017
#define ZLVPARAM_Barrier_StartAlg                    3017
#define ZLV_PARAM_BARCROSSALG                        3018
#define ZLVPARAM_Barrier_Crossover                   3018
#define ZLV_PARAM_BARQCPEPCOMP                       3020
#define ZLVPARAM_Barrier_QCPConvergeTol              3020
#define ZLV_PARAM_QPNZREADLIM                        4001
#define ZLVPARAM_Read_QPNonzeros                     4001
#define ZLV_PARAM_CALCQCPDUALS                       4003
#define ZLVPARAM_Preprocessing_QCPDuals              4003
#define ZLV_PARAM_QPMAKEPSDIND                       4010
#define ZLVPARAM_Preprocessing_QPMakePSD             4010
#define ZLV_PARAM_QTOLININD                          4012
#define ZLVPARAM_Preprocessing_QToLin                4012
#define ZLV_PARAM_NETITLIM                           5001
#define ZLVPARAM_Network_Iterations                  5001
#define ZLV_PARAM_NETEPOPT                           5002
#define ZLVPARAM_Network_Tolerances_Optimality       5002
#define ZLV_PARAM_NETEPRHS                           5003
#define ZLVPARAM_Network_Tolerances_Feasibility      5003
#define ZLV_PARAM_NETPPRIIND                         5004
#define ZLVPARAM_Network_Pricing                     5004
#define ZLV_PARAM_NETDISPLAY                         5005
#define ZLVPARAM_Network_Display                     5005
/* --- end section: parameters --- */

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

/* Extension group, ZLV width. */
ZLVLIBAPI int ZLVEaddabs(ZLVCENVptr env, ZLVLPptr lp, int, int, const char *);
ZLVLIBAPI int ZLVEaddmaxexpr(ZLVCENVptr env, ZLVLPptr lp, int, double, int, ZLVNNZ, const ZLVNNZ *, const int *, const double *, const char *);
ZLVLIBAPI int ZLVEaddminexpr(ZLVCENVptr env, ZLVLPptr lp, int, double, int, ZLVNNZ, const ZLVNNZ *, const int *, const double *, const char *);
ZLVLIBAPI int ZLVEaddpwl(ZLVCENVptr env, ZLVLPptr lp, int, int, const double *, int, const double *, double, double, int, const char *);
ZLVLIBAPI int ZLVEcacheNewCols(ZLVCENVptr env, ZLVLPptr lp, int, const double *, const double *, const double *, const char *, char **);
ZLVLIBAPI int ZLVEcacheNewNZsByNZ(ZLVCENVptr env, ZLVLPptr lp, ZLVNNZ, const int *, const int *, const double *);
ZLVLIBAPI int ZLVEcacheNewRows(ZLVCENVptr env, ZLVLPptr lp, int, const double *, const char *, const double *, char **);
ZLVLIBAPI int ZLVEcangetbase(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVEchgqcname(ZLVCENVptr env, ZLVLPptr lp, int, const int *, char **);
ZLVLIBAPI int ZLVEchgsosname(ZLVCENVptr env, ZLVLPptr lp, int, const int *, char **);
ZLVLIBAPI int ZLVEdelgconstrs(ZLVCENVptr env, ZLVLPptr lp, int, int, int);
ZLVLIBAPI int ZLVEencodedstrparam(ZLVCENVptr env, int, int *);
ZLVLIBAPI int ZLVEfeasopt(ZLVCENVptr env, ZLVLPptr lp, const double *, const double *, const double *, const double *, const double *);
ZLVLIBAPI int ZLVEfixparam(ZLVCENVptr env, int);
ZLVLIBAPI void *ZLVEgetCache(ZLVLPptr lp);
ZLVLIBAPI int ZLVEgetlazyconstraintname(ZLVCENVptr env, ZLVCLPptr lp, char *, ZLVSIZE, ZLVSIZE *, int);
ZLVLIBAPI int ZLVEgetmaxthreads(ZLVCENVptr env);
ZLVLIBAPI int ZLVEgetnulbytes(ZLVCENVptr env, int *);
ZLVLIBAPI int ZLVEgetnumgconstrs(ZLVCENVptr env, ZLVCLPptr lp, int);
ZLVLIBAPI int ZLVEgetnumprios(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVNNZ ZLVEgetnumrownz(ZLVCENVptr env, ZLVCLPptr lp, const int *);
ZLVLIBAPI int ZLVEgetorigcolind(ZLVCENVptr env, ZLVCLPptr lp, int);
ZLVLIBAPI int ZLVEgetorigrowind(ZLVCENVptr env, ZLVCLPptr lp, int);
ZLVLIBAPI int ZLVEgetrootticks(ZLVCENVptr env, ZLVCLPptr lp, double *, double *);
ZLVLIBAPI int ZLVEgetsolnpoolfilter(ZLVCENVptr env, ZLVCLPptr lp, int *, double *, double *, int *, int *, double *, double *, int, int *, int);
ZLVLIBAPI int ZLVEgetusercutname(ZLVCENVptr env, ZLVCLPptr lp, char *, ZLVSIZE, ZLVSIZE *, int);
ZLVLIBAPI int ZLVEgrabactivecuts(ZLVCENVptr env, ZLVCLPptr lp, int *, ZLVNNZ *, ZLVNNZ *, int *, double *, char *, double *, int, ZLVNNZ, int *, ZLVNNZ *);
ZLVLIBAPI int ZLVEgrabglobalinfo(ZLVCENVptr env, ZLVLPptr lp, int *, int *, double *, char *, int, int *, int *, double *, char *, int, int *, ZLVNNZ *, ZLVNNZ *, int *, double *, ZLVNNZ, ZLVNNZ *);
ZLVLIBAPI int ZLVEgrabnodes(ZLVCENVptr env, ZLVLPptr lp, ZLVCNT *, double *, int *, int *, int *, double *, char *, int, int *, int *, int *, double *, char *, int, int *, ZLVNNZ *, ZLVNNZ *, int *, double *, ZLVNNZ, ZLVNNZ *, ZLVCNT);
ZLVLIBAPI int ZLVEismultiobj(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI double ZLVEobjfromx(ZLVCLPptr lp, const double *);
ZLVLIBAPI int ZLVErangesa(ZLVENVptr env, ZLVLPptr lp, int, int, double *, double *, double *, double *);
ZLVLIBAPI int ZLVEreadcopyannotations(ZLVCENVptr env, ZLVLPptr lp, const char *, const ZLVBYTE *, ZLVLONG);
ZLVLIBAPI int ZLVEreadcopyprob(ZLVCENVptr env, ZLVLPptr lp, const char *, const ZLVBYTE *, ZLVLONG, const char *);
ZLVLIBAPI int ZLVErunseeds(ZLVCENVptr env, ZLVCLPptr lp, int);
ZLVLIBAPI int ZLVEsetobjoffset(ZLVCENVptr env, ZLVLPptr lp, double);
ZLVLIBAPI int ZLVEsetpyterminate(ZLVENVptr env, volatile int *);
ZLVLIBAPI int ZLVEwriteprobdev(ZLVCENVptr env, ZLVCLPptr lp, const char *, ZLVIODEVptr, const char *);

/* Extension group, ZLVS width. */
ZLVLIBAPI int ZLVSEaddabs(ZLVCENVptr env, ZLVLPptr lp, int, int, const char *);
ZLVLIBAPI int ZLVSEaddmaxexpr(ZLVCENVptr env, ZLVLPptr lp, int, double, int, ZLVSNNZ, const ZLVSNNZ *, const int *, const double *, const char *);
ZLVLIBAPI int ZLVSEaddminexpr(ZLVCENVptr env, ZLVLPptr lp, int, double, int, ZLVSNNZ, const ZLVSNNZ *, const int *, const double *, const char *);
ZLVLIBAPI int ZLVSEaddpwl(ZLVCENVptr env, ZLVLPptr lp, int, int, const double *, int, const double *, double, double, int, const char *);
ZLVLIBAPI int ZLVSEcacheNewCols(ZLVCENVptr env, ZLVLPptr lp, int, const double *, const double *, const double *, const char *, const char *const *);
ZLVLIBAPI int ZLVSEcacheNewNZsByNZ(ZLVCENVptr env, ZLVLPptr lp, ZLVSNNZ, const int *, const int *, const double *);
ZLVLIBAPI int ZLVSEcacheNewRows(ZLVCENVptr env, ZLVLPptr lp, int, const double *, const char *, const double *, const char *const *);
ZLVLIBAPI int ZLVSEcangetbase(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSEchgqcname(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const char *const *);
ZLVLIBAPI int ZLVSEchgsosname(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const char *const *);
ZLVLIBAPI int ZLVSEdelgconstrs(ZLVCENVptr env, ZLVLPptr lp, int, int, int);
ZLVLIBAPI int ZLVSEencodedstrparam(ZLVCENVptr env, int, int *);
ZLVLIBAPI int ZLVSEfeasopt(ZLVCENVptr env, ZLVLPptr lp, const double *, const double *, const double *, const double *, const double *);
ZLVLIBAPI int ZLVSEfixparam(ZLVCENVptr env, int);
ZLVLIBAPI void *ZLVSEgetCache(ZLVLPptr lp);
ZLVLIBAPI int ZLVSEgetlazyconstraintname(ZLVCENVptr env, ZLVCLPptr lp, char *, ZLVSSIZE, ZLVSSIZE *, int);
ZLVLIBAPI int ZLVSEgetmaxthreads(ZLVCENVptr env);
ZLVLIBAPI int ZLVSEgetnulbytes(ZLVCENVptr env, int *);
ZLVLIBAPI int ZLVSEgetnumgconstrs(ZLVCENVptr env, ZLVCLPptr lp, int);
ZLVLIBAPI int ZLVSEgetnumprios(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVSNNZ ZLVSEgetnumrownz(ZLVCENVptr env, ZLVCLPptr lp, const int *);
ZLVLIBAPI int ZLVSEgetorigcolind(ZLVCENVptr env, ZLVCLPptr lp, int);
ZLVLIBAPI int ZLVSEgetorigrowind(ZLVCENVptr env, ZLVCLPptr lp, int);
ZLVLIBAPI int ZLVSEgetrootticks(ZLVCENVptr env, ZLVCLPptr lp, double *, double *);
ZLVLIBAPI int ZLVSEgetsolnpoolfilter(ZLVCENVptr env, ZLVCLPptr lp, int *, double *, double *, int *, int *, double *, double *, int, int *, int);
ZLVLIBAPI int ZLVSEgetusercutname(ZLVCENVptr env, ZLVCLPptr lp, char *, ZLVSSIZE, ZLVSSIZE *, int);
ZLVLIBAPI int ZLVSEgrabactivecuts(ZLVCENVptr env, ZLVCLPptr lp, int *, ZLVSNNZ *, ZLVSNNZ *, int *, double *, char *, double *, int, ZLVSNNZ, int *, ZLVSNNZ *);
ZLVLIBAPI int ZLVSEgrabglobalinfo(ZLVCENVptr env, ZLVLPptr lp, int *, int *, double *, char *, int, int *, int *, double *, char *, int, int *, ZLVSNNZ *, ZLVSNNZ *, int *, double *, ZLVSNNZ, ZLVSNNZ *);
ZLVLIBAPI int ZLVSEgrabnodes(ZLVCENVptr env, ZLVLPptr lp, ZLVSCNT *, double *, int *, int *, int *, double *, char *, int, int *, int *, int *, double *, char *, int, int *, ZLVSNNZ *, ZLVSNNZ *, int *, double *, ZLVSNNZ, ZLVSNNZ *, ZLVSCNT);
ZLVLIBAPI int ZLVSEismultiobj(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI double ZLVSEobjfromx(ZLVCLPptr lp, const double *);
ZLVLIBAPI int ZLVSErangesa(ZLVENVptr env, ZLVLPptr lp, int, int, double *, double *, double *, double *);
ZLVLIBAPI int ZLVSEreadcopyannotations(ZLVCENVptr env, ZLVLPptr lp, const char *, const ZLVBYTE *, ZLVLONG);
ZLVLIBAPI int ZLVSEreadcopyprob(ZLVCENVptr env, ZLVLPptr lp, const char *, const ZLVBYTE *, ZLVLONG, const char *);
ZLVLIBAPI int ZLVSErunseeds(ZLVCENVptr env, ZLVCLPptr lp, int);
ZLVLIBAPI int ZLVSEsetobjoffset(ZLVCENVptr env, ZLVLPptr lp, double);
ZLVLIBAPI int ZLVSEsetpyterminate(ZLVENVptr env, volatile int *);
ZLVLIBAPI int ZLVSEwriteprobdev(ZLVCENVptr env, ZLVCLPptr lp, const char *, ZLVIODEVptr, const char *);

/* Extension group, ZLVL width. */
ZLVLIBAPI int ZLVLEaddabs(ZLVCENVptr env, ZLVLPptr lp, int, int, const char *);
ZLVLIBAPI int ZLVLEaddmaxexpr(ZLVCENVptr env, ZLVLPptr lp, int, double, int, ZLVLNNZ, const ZLVLNNZ *, const int *, const double *, const char *);
ZLVLIBAPI int ZLVLEaddminexpr(ZLVCENVptr env, ZLVLPptr lp, int, double, int, ZLVLNNZ, const ZLVLNNZ *, const int *, const double *, const char *);
ZLVLIBAPI int ZLVLEaddpwl(ZLVCENVptr env, ZLVLPptr lp, int, int, const double *, int, const double *, double, double, int, const char *);
ZLVLIBAPI int ZLVLEcacheNewCols(ZLVCENVptr env, ZLVLPptr lp, int, const double *, const double *, const double *, const char *, const char *const *);
ZLVLIBAPI int ZLVLEcacheNewNZsByNZ(ZLVCENVptr env, ZLVLPptr lp, ZLVLNNZ, const int *, const int *, const double *);
ZLVLIBAPI int ZLVLEcacheNewRows(ZLVCENVptr env, ZLVLPptr lp, int, const double *, const char *, const double *, const char *const *);
ZLVLIBAPI int ZLVLEcangetbase(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLEchgqcname(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const char *const *);
ZLVLIBAPI int ZLVLEchgsosname(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const char *const *);
ZLVLIBAPI int ZLVLEdelgconstrs(ZLVCENVptr env, ZLVLPptr lp, int, int, int);
ZLVLIBAPI int ZLVLEencodedstrparam(ZLVCENVptr env, int, int *);
ZLVLIBAPI int ZLVLEfeasopt(ZLVCENVptr env, ZLVLPptr lp, const double *, const double *, const double *, const double *, const double *);
ZLVLIBAPI int ZLVLEfixparam(ZLVCENVptr env, int);
ZLVLIBAPI void *ZLVLEgetCache(ZLVLPptr lp);
ZLVLIBAPI int ZLVLEgetlazyconstraintname(ZLVCENVptr env, ZLVCLPptr lp, char *, ZLVLSIZE, ZLVLSIZE *, int);
ZLVLIBAPI int ZLVLEgetmaxthreads(ZLVCENVptr env);
ZLVLIBAPI int ZLVLEgetnulbytes(ZLVCENVptr env, int *);
ZLVLIBAPI int ZLVLEgetnumgconstrs(ZLVCENVptr env, ZLVCLPptr lp, int);
ZLVLIBAPI int ZLVLEgetnumprios(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVLNNZ ZLVLEgetnumrownz(ZLVCENVptr env, ZLVCLPptr lp, const int *);
ZLVLIBAPI int ZLVLEgetorigcolind(ZLVCENVptr env, ZLVCLPptr lp, int);
ZLVLIBAPI int ZLVLEgetorigrowind(ZLVCENVptr env, ZLVCLPptr lp, int);
ZLVLIBAPI int ZLVLEgetrootticks(ZLVCENVptr env, ZLVCLPptr lp, double *, double *);
ZLVLIBAPI int ZLVLEgetsolnpoolfilter(ZLVCENVptr env, ZLVCLPptr lp, int *, double *, double *, int *, int *, double *, double *, int, int *, int);
ZLVLIBAPI int ZLVLEgetusercutname(ZLVCENVptr env, ZLVCLPptr lp, char *, ZLVLSIZE, ZLVLSIZE *, int);
ZLVLIBAPI int ZLVLEgrabactivecuts(ZLVCENVptr env, ZLVCLPptr lp, int *, ZLVLNNZ *, ZLVLNNZ *, int *, double *, char *, double *, int, ZLVLNNZ, int *, ZLVLNNZ *);
ZLVLIBAPI int ZLVLEgrabglobalinfo(ZLVCENVptr env, ZLVLPptr lp, int *, int *, double *, char *, int, int *, int *, double *, char *, int, int *, ZLVLNNZ *, ZLVLNNZ *, int *, double *, ZLVLNNZ, ZLVLNNZ *);
ZLVLIBAPI int ZLVLEgrabnodes(ZLVCENVptr env, ZLVLPptr lp, ZLVLCNT *, double *, int *, int *, int *, double *, char *, int, int *, int *, int *, double *, char *, int, int *, ZLVLNNZ *, ZLVLNNZ *, int *, double *, ZLVLNNZ, ZLVLNNZ *, ZLVLCNT);
ZLVLIBAPI int ZLVLEismultiobj(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI double ZLVLEobjfromx(ZLVCLPptr lp, const double *);
ZLVLIBAPI int ZLVLErangesa(ZLVENVptr env, ZLVLPptr lp, int, int, double *, double *, double *, double *);
ZLVLIBAPI int ZLVLEreadcopyannotations(ZLVCENVptr env, ZLVLPptr lp, const char *, const ZLVBYTE *, ZLVLONG);
ZLVLIBAPI int ZLVLEreadcopyprob(ZLVCENVptr env, ZLVLPptr lp, const char *, const ZLVBYTE *, ZLVLONG, const char *);
ZLVLIBAPI int ZLVLErunseeds(ZLVCENVptr env, ZLVCLPptr lp, int);
ZLVLIBAPI int ZLVLEsetobjoffset(ZLVCENVptr env, ZLVLPptr lp, double);
ZLVLIBAPI int ZLVLEsetpyterminate(ZLVENVptr env, volatile int *);
ZLVLIBAPI int ZLVLEwriteprobdev(ZLVCENVptr env, ZLVCLPptr lp, const char *, ZLVIODEVptr, const char *);

/* Barrier group, ZLV width. */
ZLVLIBAPI int ZLVbaropt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVhybbaropt(ZLVCENVptr env, ZLVLPptr lp, int);

/* Barrier group, ZLVS width. */
ZLVLIBAPI int ZLVSbaropt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVShybbaropt(ZLVCENVptr env, ZLVLPptr lp, int);

/* Barrier group, ZLVL width. */
ZLVLIBAPI int ZLVLbaropt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLhybbaropt(ZLVCENVptr env, ZLVLPptr lp, int);

/* Base group, ZLV width. */
ZLVLIBAPI int ZLVaddcols(ZLVCENVptr env, ZLVLPptr lp, int, ZLVNNZ, const double *, const ZLVNNZ *, const int *, const double *, const double *, const double *, char **);
ZLVLIBAPI int ZLVaddfuncdest(ZLVCENVptr env, ZLVCHANNELptr channel, void *, ZLVmsgfunction);
ZLVLIBAPI int ZLVaddpwl(ZLVCENVptr env, ZLVLPptr lp, int, int, double, double, int, const double *, const double *, const char *);
ZLVLIBAPI int ZLVaddrows(ZLVCENVptr env, ZLVLPptr lp, int, int, ZLVNNZ, const double *, const char *, const ZLVNNZ *, const int *, const double *, char **, char **);
ZLVLIBAPI int ZLVbasicpresolve(ZLVCENVptr env, ZLVLPptr lp, double *, double *, int *);
ZLVLIBAPI int ZLVbinvacol(ZLVCENVptr env, ZLVCLPptr lp, int, double *);
ZLVLIBAPI int ZLVbinvarow(ZLVCENVptr env, ZLVCLPptr lp, int, double *);
ZLVLIBAPI int ZLVbinvcol(ZLVCENVptr env, ZLVCLPptr lp, int, double *);
ZLVLIBAPI int ZLVbinvrow(ZLVCENVptr env, ZLVCLPptr lp, int, double *);
ZLVLIBAPI int ZLVboundsa(ZLVCENVptr env, ZLVCLPptr lp, int, int, double *, double *, double *, double *);
ZLVLIBAPI int ZLVbtran(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVcallbackgetfunc(ZLVCENVptr env, ZLVCLPptr lp, ZLVLONG *, ZLVcallbackfunction *, void **);
ZLVLIBAPI int ZLVcallbacksetfunc(ZLVENVptr env, ZLVLPptr lp, ZLVLONG, ZLVcallbackfunction, void *);
ZLVLIBAPI int ZLVcheckdfeas(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVcheckpfeas(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVchecksoln(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVchgbds(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const char *, const double *);
ZLVLIBAPI int ZLVchgcoef(ZLVCENVptr env, ZLVLPptr lp, int, int, double);
ZLVLIBAPI int ZLVchgcoeflist(ZLVCENVptr env, ZLVLPptr lp, ZLVNNZ, const int *, const int *, const double *);
ZLVLIBAPI int ZLVchgcolname(ZLVCENVptr env, ZLVLPptr lp, int, const int *, char **);
ZLVLIBAPI int ZLVchgname(ZLVCENVptr env, ZLVLPptr lp, int, int, const char *);
ZLVLIBAPI int ZLVchgobj(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const double *);
ZLVLIBAPI int ZLVchgobjoffset(ZLVCENVptr env, ZLVLPptr lp, double);
ZLVLIBAPI int ZLVchgobjsen(ZLVCENVptr env, ZLVLPptr lp, int);
ZLVLIBAPI int ZLVchgprobname(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVchgprobtype(ZLVCENVptr env, ZLVLPptr lp, int);
ZLVLIBAPI int ZLVchgprobtypesolnpool(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVchgrhs(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const double *);
ZLVLIBAPI int ZLVchgrngval(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const double *);
ZLVLIBAPI int ZLVchgrowname(ZLVCENVptr env, ZLVLPptr lp, int, const int *, char **);
ZLVLIBAPI int ZLVchgsense(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const char *);
ZLVLIBAPI int ZLVcleanup(ZLVCENVptr env, ZLVLPptr lp, double);
ZLVLIBAPI ZLVLPptr ZLVcloneprob(ZLVCENVptr env, ZLVCLPptr lp, int *status_p);
ZLVLIBAPI int ZLVcloseZELVO(ZLVENVptr *env_p);
ZLVLIBAPI int ZLVclpwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *);
ZLVLIBAPI int ZLVcompletelp(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVcopybase(ZLVCENVptr env, ZLVLPptr lp, const int *, const int *);
ZLVLIBAPI int ZLVcopybasednorms(ZLVCENVptr env, ZLVLPptr lp, const int *, const int *, const double *);
ZLVLIBAPI int ZLVcopydnorms(ZLVCENVptr env, ZLVLPptr lp, const double *, const int *, int);
ZLVLIBAPI int ZLVcopylp(ZLVCENVptr env, ZLVLPptr lp, int, int, int, const double *, const double *, const char *, const ZLVNNZ *, const int *, const int *, const double *, const double *, const double *, const double *);
ZLVLIBAPI int ZLVcopylpwnames(ZLVCENVptr env, ZLVLPptr lp, int, int, int, const double *, const double *, const char *, const ZLVNNZ *, const int *, const int *, const double *, const double *, const double *, const double *, char **, char **);
ZLVLIBAPI int ZLVcopynettolp(ZLVCENVptr env, ZLVLPptr lp, ZLVCNETptr net);
ZLVLIBAPI int ZLVcopyobjname(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVcopypnorms(ZLVCENVptr env, ZLVLPptr lp, const double *, const double *, int);
ZLVLIBAPI int ZLVcopyprotected(ZLVCENVptr env, ZLVLPptr lp, int, const int *);
ZLVLIBAPI int ZLVcopystart(ZLVCENVptr env, ZLVLPptr lp, const int *, const int *, const double *, const double *, const double *, const double *);
ZLVLIBAPI ZLVLPptr ZLVcreateprob(ZLVCENVptr env, int *status_p, const char *);
ZLVLIBAPI int ZLVcrushform(ZLVCENVptr env, ZLVCLPptr lp, int, const int *, const double *, int *, double *, int *, double *);
ZLVLIBAPI int ZLVcrushpi(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *);
ZLVLIBAPI int ZLVcrushx(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *);
ZLVLIBAPI int ZLVdelcols(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVdeldblannotation(ZLVCENVptr env, ZLVLPptr lp, int);
ZLVLIBAPI int ZLVdeldblannotations(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVdelfuncdest(ZLVCENVptr env, ZLVCHANNELptr channel, void *, ZLVmsgfunction);
ZLVLIBAPI int ZLVdellongannotation(ZLVCENVptr env, ZLVLPptr lp, int);
ZLVLIBAPI int ZLVdellongannotations(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVdelnames(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVdelpwl(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVdelrows(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVdelsetcols(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVdelsetpwl(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVdelsetrows(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVdisconnectchannel(ZLVCENVptr env, ZLVCHANNELptr channel);
ZLVLIBAPI int ZLVdjfrompi(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *);
ZLVLIBAPI int ZLVdperwrite(ZLVCENVptr env, ZLVLPptr lp, const char *, double);
ZLVLIBAPI int ZLVdratio(ZLVCENVptr env, ZLVLPptr lp, int *, int, double *, double *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVdualfarkas(ZLVCENVptr env, ZLVCLPptr lp, double *, double *);
ZLVLIBAPI int ZLVdualopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVdualwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *, double *);
ZLVLIBAPI int ZLVembwrite(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVfeasopt(ZLVCENVptr env, ZLVLPptr lp, const double *, const double *, const double *, const double *);
ZLVLIBAPI int ZLVfeasoptext(ZLVCENVptr env, ZLVLPptr lp, int, ZLVNNZ, const double *, const ZLVNNZ *, const int *, const char *);
ZLVLIBAPI int ZLVflushchannel(ZLVCENVptr env, ZLVCHANNELptr channel);
ZLVLIBAPI int ZLVflushstdchannels(ZLVCENVptr env);
ZLVLIBAPI int ZLVfreepresolve(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVfreeprob(ZLVCENVptr env, ZLVLPptr *);
ZLVLIBAPI int ZLVftran(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVgetax(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI ZLVCNT ZLVgetbaritcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetbase(ZLVCENVptr env, ZLVCLPptr lp, int *, int *);
ZLVLIBAPI int ZLVgetbasednorms(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, double *);
ZLVLIBAPI int ZLVgetbhead(ZLVCENVptr env, ZLVCLPptr lp, int *, double *);
ZLVLIBAPI int ZLVgetcallbackinfo(ZLVCENVptr env, void *, int, int, void *);
ZLVLIBAPI int ZLVgetchannels(ZLVCENVptr env, ZLVCHANNELptr *, ZLVCHANNELptr *, ZLVCHANNELptr *, ZLVCHANNELptr *);
ZLVLIBAPI int ZLVgetchgparam(ZLVCENVptr env, int *, int *, int, int *);
ZLVLIBAPI int ZLVgetcoef(ZLVCENVptr env, ZLVCLPptr lp, int, int, double *);
ZLVLIBAPI int ZLVgetcolindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVgetcolinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *, int, int);
ZLVLIBAPI int ZLVgetcolname(ZLVCENVptr env, ZLVCLPptr lp, char **, char *, ZLVSIZE, ZLVSIZE *, int, int);
ZLVLIBAPI int ZLVgetcols(ZLVCENVptr env, ZLVCLPptr lp, ZLVNNZ *, ZLVNNZ *, int *, double *, ZLVNNZ, ZLVNNZ *, int, int);
ZLVLIBAPI int ZLVgetconflict(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, int *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVgetconflictext(ZLVCENVptr env, ZLVCLPptr lp, int *, ZLVNNZ, ZLVNNZ);
ZLVLIBAPI int ZLVgetconflictgroups(ZLVCENVptr env, ZLVCLPptr lp, ZLVNNZ *, double *, ZLVNNZ *, int *, char *, ZLVNNZ, ZLVNNZ *, int, int);
ZLVLIBAPI ZLVNNZ ZLVgetconflictnumgroups(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVCNT ZLVgetconflictnumpasses(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVCNT ZLVgetcrossdexchcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVCNT ZLVgetcrossdpushcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVCNT ZLVgetcrosspexchcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVCNT ZLVgetcrossppushcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetdblannotationdefval(ZLVCENVptr env, ZLVCLPptr lp, int, double *);
ZLVLIBAPI int ZLVgetdblannotationindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVgetdblannotationname(ZLVCENVptr env, ZLVCLPptr lp, int, char *, ZLVSIZE, ZLVSIZE *);
ZLVLIBAPI int ZLVgetdblannotations(ZLVCENVptr env, ZLVCLPptr lp, int, int, double *, int, int);
ZLVLIBAPI int ZLVgetdblparam(ZLVCENVptr env, int, double *);
ZLVLIBAPI int ZLVgetdblquality(ZLVCENVptr env, ZLVCLPptr lp, double *, int);
ZLVLIBAPI int ZLVgetdettime(ZLVCENVptr env, double *);
ZLVLIBAPI int ZLVgetdj(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVgetdnorms(ZLVCENVptr env, ZLVCLPptr lp, double *, int *, int *);
ZLVLIBAPI int ZLVgetdsbcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI char *ZLVgeterrorstring(ZLVCENVptr env, int, char *);
ZLVLIBAPI int ZLVgetgrad(ZLVCENVptr env, ZLVCLPptr lp, int, int *, double *);
ZLVLIBAPI int ZLVgetijdiv(ZLVCENVptr env, ZLVCLPptr lp, int *, int *);
ZLVLIBAPI int ZLVgetijrow(ZLVCENVptr env, ZLVCLPptr lp, int, int, int *);
ZLVLIBAPI int ZLVgetintparam(ZLVCENVptr env, int, ZLVINT *);
ZLVLIBAPI int ZLVgetintquality(ZLVCENVptr env, ZLVCLPptr lp, int *, int);
ZLVLIBAPI ZLVCNT ZLVgetitcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetlb(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVgetlogfilename(ZLVCENVptr env, char *, ZLVSIZE, ZLVSIZE *);
ZLVLIBAPI int ZLVgetlongannotationdefval(ZLVCENVptr env, ZLVCLPptr lp, int, ZLVLONG *);
ZLVLIBAPI int ZLVgetlongannotationindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVgetlongannotationname(ZLVCENVptr env, ZLVCLPptr lp, int, char *, ZLVSIZE, ZLVSIZE *);
ZLVLIBAPI int ZLVgetlongannotations(ZLVCENVptr env, ZLVCLPptr lp, int, int, ZLVLONG *, int, int);
ZLVLIBAPI int ZLVgetlongparam(ZLVCENVptr env, int, ZLVLONG *);
ZLVLIBAPI int ZLVgetlpcallbackfunc(ZLVCENVptr env, ZLVlpcallbackfunction *, void **);
ZLVLIBAPI int ZLVgetmethod(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnetcallbackfunc(ZLVCENVptr env, ZLVnetcallbackfunction *, void **);
ZLVLIBAPI int ZLVgetnumcols(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnumcores(ZLVCENVptr env, int *);
ZLVLIBAPI int ZLVgetnumdblannotations(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnumlongannotations(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVNNZ ZLVgetnumnz(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnumobjs(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnumpwl(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnumrows(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetobj(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVgetobjname(ZLVCENVptr env, ZLVCLPptr lp, char *, ZLVSIZE, ZLVSIZE *);
ZLVLIBAPI int ZLVgetobjoffset(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVgetobjsen(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetobjval(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVgetparamhiername(ZLVCENVptr env, int, char *);
ZLVLIBAPI int ZLVgetparamname(ZLVCENVptr env, int, char *);
ZLVLIBAPI int ZLVgetparamnum(ZLVCENVptr env, const char *, int *);
ZLVLIBAPI int ZLVgetparamtype(ZLVCENVptr env, int, int *);
ZLVLIBAPI ZLVCNT ZLVgetphase1cnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetpi(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVgetpnorms(ZLVCENVptr env, ZLVCLPptr lp, double *, double *, int *);
ZLVLIBAPI int ZLVgetprestat(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVgetprobname(ZLVCENVptr env, ZLVCLPptr lp, char *, ZLVSIZE, ZLVSIZE *);
ZLVLIBAPI int ZLVgetprobtype(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetprotected(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, int, int *);
ZLVLIBAPI int ZLVgetpsbcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetpwl(ZLVCENVptr env, ZLVCLPptr lp, int, int *, int *, double *, double *, int *, double *, double *, int, int *);
ZLVLIBAPI int ZLVgetpwlindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVgetpwlname(ZLVCENVptr env, ZLVCLPptr lp, char *, ZLVSIZE, ZLVSIZE *, int);
ZLVLIBAPI int ZLVgetray(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVgetredlp(ZLVCENVptr env, ZLVCLPptr lp, ZLVCLPptr *);
ZLVLIBAPI int ZLVgetrhs(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVgetrngval(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVgetrowindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVgetrowinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *, int, int);
ZLVLIBAPI int ZLVgetrowname(ZLVCENVptr env, ZLVCLPptr lp, char **, char *, ZLVSIZE, ZLVSIZE *, int, int);
ZLVLIBAPI int ZLVgetrows(ZLVCENVptr env, ZLVCLPptr lp, ZLVNNZ *, ZLVNNZ *, int *, double *, ZLVNNZ, ZLVNNZ *, int, int);
ZLVLIBAPI int ZLVgetsense(ZLVCENVptr env, ZLVCLPptr lp, char *, int, int);
ZLVLIBAPI ZLVCNT ZLVgetsiftitcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVCNT ZLVgetsiftphase1cnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetslack(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVgetsolnpooldblquality(ZLVCENVptr env, ZLVCLPptr lp, int, double *, int);
ZLVLIBAPI int ZLVgetsolnpoolintquality(ZLVCENVptr env, ZLVCLPptr lp, int, int *, int);
ZLVLIBAPI int ZLVgetstat(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI char *ZLVgetstatstring(ZLVCENVptr env, int, char *);
ZLVLIBAPI int ZLVgetstrparam(ZLVCENVptr env, int, char *);
ZLVLIBAPI int ZLVgettime(ZLVCENVptr env, double *);
ZLVLIBAPI int ZLVgettuningcallbackfunc(ZLVCENVptr env, ZLVtuningcallbackfunction *, void **);
ZLVLIBAPI int ZLVgetub(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVgetweight(ZLVCENVptr env, ZLVCLPptr lp, int, const ZLVNNZ *, const int *, const double *, double *, int);
ZLVLIBAPI int ZLVgetx(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVhybnetopt(ZLVCENVptr env, ZLVLPptr lp, int);
ZLVLIBAPI int ZLVinfodblparam(ZLVCENVptr env, int, double *, double *, double *);
ZLVLIBAPI int ZLVinfointparam(ZLVCENVptr env, int, ZLVINT *, ZLVINT *, ZLVINT *);
ZLVLIBAPI int ZLVinfolongparam(ZLVCENVptr env, int, ZLVLONG *, ZLVLONG *, ZLVLONG *);
ZLVLIBAPI int ZLVinfostrparam(ZLVCENVptr env, int, char *);
ZLVLIBAPI int ZLVkilldnorms(ZLVLPptr lp);
ZLVLIBAPI int ZLVkillpnorms(ZLVLPptr lp);
ZLVLIBAPI int ZLVlpopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVmbasewrite(ZLVCENVptr env, ZLVCLPptr lp, const char *);
ZLVLIBAPI int ZLVmdleave(ZLVCENVptr env, ZLVLPptr lp, const int *, int, double *, double *);
ZLVLIBAPI int ZLVmodelasstcallbackgetfunc(ZLVCENVptr env, ZLVCLPptr lp, ZLVmodelasstfunction *, void **);
ZLVLIBAPI int ZLVmodelasstcallbacksetfunc(ZLVENVptr env, ZLVLPptr lp, ZLVmodelasstfunction, void *);
ZLVLIBAPI int ZLVmsgstr(ZLVCHANNELptr channel, const char *);
ZLVLIBAPI int ZLVmultiobjchgattribs(ZLVCENVptr env, ZLVLPptr lp, int, double, double, int, double, double, const char *);
ZLVLIBAPI int ZLVmultiobjgetdblinfo(ZLVCENVptr env, ZLVCLPptr lp, int, double *, int);
ZLVLIBAPI int ZLVmultiobjgetindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVmultiobjgetintinfo(ZLVCENVptr env, ZLVCLPptr lp, int, int *, int);
ZLVLIBAPI int ZLVmultiobjgetlonginfo(ZLVCENVptr env, ZLVCLPptr lp, int, ZLVLONG *, int);
ZLVLIBAPI int ZLVmultiobjgetname(ZLVCENVptr env, ZLVCLPptr lp, int, char *, ZLVSIZE, ZLVSIZE *);
ZLVLIBAPI int ZLVmultiobjgetnumsolves(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVmultiobjgetobj(ZLVCENVptr env, ZLVCLPptr lp, int, double *, int, int, double *, double *, int *, double *, double *);
ZLVLIBAPI int ZLVmultiobjgetobjval(ZLVCENVptr env, ZLVCLPptr lp, int, double *);
ZLVLIBAPI int ZLVmultiobjgetobjvalbypriority(ZLVCENVptr env, ZLVCLPptr lp, int, double *);
ZLVLIBAPI int ZLVmultiobjopt(ZLVCENVptr env, ZLVLPptr lp, const ZLVCPARAMSETptr *);
ZLVLIBAPI int ZLVmultiobjsetobj(ZLVCENVptr env, ZLVLPptr lp, int, int, const int *, const double *, double, double, int, double, double, const char *);
ZLVLIBAPI int ZLVNETextract(ZLVCENVptr env, ZLVNETptr net, ZLVCLPptr lp, int *, int *);
ZLVLIBAPI int ZLVnewcols(ZLVCENVptr env, ZLVLPptr lp, int, const double *, const double *, const double *, const char *, char **);
ZLVLIBAPI int ZLVnewdblannotation(ZLVCENVptr env, ZLVLPptr lp, const char *, double);
ZLVLIBAPI int ZLVnewlongannotation(ZLVCENVptr env, ZLVLPptr lp, const char *, ZLVLONG);
ZLVLIBAPI int ZLVnewrows(ZLVCENVptr env, ZLVLPptr lp, int, const double *, const char *, const double *, char **);
ZLVLIBAPI int ZLVobjsa(ZLVCENVptr env, ZLVCLPptr lp, int, int, double *, double *);
ZLVLIBAPI int ZLVparamsetadddbl(ZLVCENVptr env, ZLVPARAMSETptr, int, double);
ZLVLIBAPI int ZLVparamsetaddint(ZLVCENVptr env, ZLVPARAMSETptr, int, ZLVINT);
ZLVLIBAPI int ZLVparamsetaddlong(ZLVCENVptr env, ZLVPARAMSETptr, int, ZLVLONG);
ZLVLIBAPI int ZLVparamsetaddstr(ZLVCENVptr env, ZLVPARAMSETptr, int, const char *);
ZLVLIBAPI int ZLVparamsetapply(ZLVENVptr env, ZLVCPARAMSETptr);
ZLVLIBAPI int ZLVparamsetcopy(ZLVCENVptr env, ZLVPARAMSETptr, ZLVCPARAMSETptr);
ZLVLIBAPI ZLVPARAMSETptr ZLVparamsetcreate(ZLVCENVptr env, int *status_p);
ZLVLIBAPI int ZLVparamsetdel(ZLVCENVptr env, ZLVPARAMSETptr, int);
ZLVLIBAPI int ZLVparamsetfree(ZLVCENVptr env, ZLVPARAMSETptr *);
ZLVLIBAPI int ZLVparamsetgetdbl(ZLVCENVptr env, ZLVCPARAMSETptr, int, double *);
ZLVLIBAPI int ZLVparamsetgetids(ZLVCENVptr env, ZLVCPARAMSETptr, int *, int *, int, int *);
ZLVLIBAPI int ZLVparamsetgetint(ZLVCENVptr env, ZLVCPARAMSETptr, int, ZLVINT *);
ZLVLIBAPI int ZLVparamsetgetlong(ZLVCENVptr env, ZLVCPARAMSETptr, int, ZLVLONG *);
ZLVLIBAPI int ZLVparamsetgetstr(ZLVCENVptr env, ZLVCPARAMSETptr, int, char *);
ZLVLIBAPI int ZLVparamsetreadcopy(ZLVENVptr env, ZLVPARAMSETptr, const char *);
ZLVLIBAPI int ZLVparamsetwrite(ZLVCENVptr env, ZLVCPARAMSETptr, const char *);
ZLVLIBAPI int ZLVpivot(ZLVCENVptr env, ZLVLPptr lp, int, int, int);
ZLVLIBAPI int ZLVpivotin(ZLVCENVptr env, ZLVLPptr lp, const int *, int);
ZLVLIBAPI int ZLVpivotout(ZLVCENVptr env, ZLVLPptr lp, const int *, int);
ZLVLIBAPI int ZLVpperwrite(ZLVCENVptr env, ZLVLPptr lp, const char *, double);
ZLVLIBAPI int ZLVpratio(ZLVCENVptr env, ZLVLPptr lp, int *, int, double *, double *, int *, int *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVpreaddrows(ZLVCENVptr env, ZLVLPptr lp, int, ZLVNNZ, const double *, const char *, const ZLVNNZ *, const int *, const double *, char **);
ZLVLIBAPI int ZLVprechgobj(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const double *);
ZLVLIBAPI int ZLVpreslvwrite(ZLVCENVptr env, ZLVLPptr lp, const char *, double *);
ZLVLIBAPI int ZLVpresolve(ZLVCENVptr env, ZLVLPptr lp, int);
ZLVLIBAPI int ZLVprimopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVqpdjfrompi(ZLVCENVptr env, ZLVCLPptr lp, const double *, const double *, double *);
ZLVLIBAPI int ZLVqpuncrushpi(ZLVCENVptr env, ZLVCLPptr lp, double *, const double *, const double *);
ZLVLIBAPI int ZLVreadcopyannotations(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVreadcopybase(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVreadcopyparam(ZLVENVptr env, const char *);
ZLVLIBAPI int ZLVreadcopyprob(ZLVCENVptr env, ZLVLPptr lp, const char *, const char *);
ZLVLIBAPI int ZLVreadcopysol(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVreadcopystartinfo(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVrefineconflict(ZLVCENVptr env, ZLVLPptr lp, int *, int *);
ZLVLIBAPI int ZLVrefineconflictext(ZLVCENVptr env, ZLVLPptr lp, ZLVNNZ, ZLVNNZ, const double *, const ZLVNNZ *, const int *, const char *);
ZLVLIBAPI int ZLVrhssa(ZLVCENVptr env, ZLVCLPptr lp, int, int, double *, double *);
ZLVLIBAPI int ZLVrobustopt(ZLVCENVptr env, ZLVLPptr lp, ZLVLPptr, ZLVLPptr, double, const double *);
ZLVLIBAPI int ZLVsetdblannotations(ZLVCENVptr env, ZLVLPptr lp, int, int, int, const int *, const double *);
ZLVLIBAPI int ZLVsetdblparam(ZLVENVptr env, int, double);
ZLVLIBAPI int ZLVsetdefaults(ZLVENVptr env);
ZLVLIBAPI int ZLVsetintparam(ZLVENVptr env, int, ZLVINT);
ZLVLIBAPI int ZLVsetlogfilename(ZLVCENVptr env, const char *, const char *);
ZLVLIBAPI int ZLVsetlongannotations(ZLVCENVptr env, ZLVLPptr lp, int, int, int, const int *, const ZLVLONG *);
ZLVLIBAPI int ZLVsetlongparam(ZLVENVptr env, int, ZLVLONG);
ZLVLIBAPI int ZLVsetlpcallbackfunc(ZLVENVptr env, ZLVlpcallbackfunction, void *);
ZLVLIBAPI int ZLVsetnetcallbackfunc(ZLVENVptr env, ZLVnetcallbackfunction, void *);
ZLVLIBAPI int ZLVsetnumobjs(ZLVCENVptr env, ZLVCLPptr lp, int);
ZLVLIBAPI int ZLVsetphase2(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVsetprofcallbackfunc(ZLVENVptr env, ZLVprofcallbackfunction, void *);
ZLVLIBAPI int ZLVsetstrparam(ZLVENVptr env, int, const char *);
ZLVLIBAPI int ZLVsetterminate(ZLVENVptr env, volatile int *);
ZLVLIBAPI int ZLVsettuningcallbackfunc(ZLVENVptr env, ZLVtuningcallbackfunction, void *);
ZLVLIBAPI int ZLVsiftopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVslackfromx(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *);
ZLVLIBAPI int ZLVsolninfo(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, int *, int *);
ZLVLIBAPI int ZLVsolution(ZLVCENVptr env, ZLVCLPptr lp, int *, double *, double *, double *, double *, double *);
ZLVLIBAPI int ZLVsolwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *);
ZLVLIBAPI int ZLVsolwritesolnpool(ZLVCENVptr env, ZLVCLPptr lp, int, const char *);
ZLVLIBAPI int ZLVsolwritesolnpoolall(ZLVCENVptr env, ZLVCLPptr lp, const char *);
ZLVLIBAPI int ZLVstrongbranch(ZLVCENVptr env, ZLVLPptr lp, const int *, int, double *, double *, ZLVCNT);
ZLVLIBAPI int ZLVtightenbds(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const char *, const double *);
ZLVLIBAPI int ZLVtuneparam(ZLVENVptr env, ZLVLPptr lp, int, const int *, const int *, int, const int *, const double *, int, const int *, char **, int *);
ZLVLIBAPI int ZLVtuneparamprobset(ZLVENVptr env, int, char **, char **, int, const int *, const int *, int, const int *, const double *, int, const int *, char **, int *);
ZLVLIBAPI int ZLVuncrushform(ZLVCENVptr env, ZLVCLPptr lp, int, const int *, const double *, int *, double *, int *, double *);
ZLVLIBAPI int ZLVuncrushpi(ZLVCENVptr env, ZLVCLPptr lp, double *, const double *);
ZLVLIBAPI int ZLVuncrushx(ZLVCENVptr env, ZLVCLPptr lp, double *, const double *);
ZLVLIBAPI int ZLVunscaleprob(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI const char *ZLVversion(ZLVCENVptr env);
ZLVLIBAPI int ZLVversionnumber(ZLVCENVptr env, int *);
ZLVLIBAPI int ZLVwriteannotations(ZLVCENVptr env, ZLVCLPptr lp, const char *);
ZLVLIBAPI int ZLVwritebendersannotation(ZLVCENVptr env, ZLVCLPptr lp, const char *);
ZLVLIBAPI int ZLVwriteparam(ZLVCENVptr env, const char *);
ZLVLIBAPI int ZLVwriteprob(ZLVCENVptr env, ZLVCLPptr lp, const char *, const char *);

/* Base group, ZLVS width. */
ZLVLIBAPI int ZLVSaddcols(ZLVCENVptr env, ZLVLPptr lp, int, ZLVSNNZ, const double *, const ZLVSNNZ *, const int *, const double *, const double *, const double *, const char *const *);
ZLVLIBAPI int ZLVSaddfuncdest(ZLVCENVptr env, ZLVCHANNELptr channel, void *, ZLVmsgfunction);
ZLVLIBAPI int ZLVSaddpwl(ZLVCENVptr env, ZLVLPptr lp, int, int, double, double, int, const double *, const double *, const char *);
ZLVLIBAPI int ZLVSaddrows(ZLVCENVptr env, ZLVLPptr lp, int, int, ZLVSNNZ, const double *, const char *, const ZLVSNNZ *, const int *, const double *, const char *const *, const char *const *);
ZLVLIBAPI int ZLVSbasicpresolve(ZLVCENVptr env, ZLVLPptr lp, double *, double *, int *);
ZLVLIBAPI int ZLVSbinvacol(ZLVCENVptr env, ZLVCLPptr lp, int, double *);
ZLVLIBAPI int ZLVSbinvarow(ZLVCENVptr env, ZLVCLPptr lp, int, double *);
ZLVLIBAPI int ZLVSbinvcol(ZLVCENVptr env, ZLVCLPptr lp, int, double *);
ZLVLIBAPI int ZLVSbinvrow(ZLVCENVptr env, ZLVCLPptr lp, int, double *);
ZLVLIBAPI int ZLVSboundsa(ZLVCENVptr env, ZLVCLPptr lp, int, int, double *, double *, double *, double *);
ZLVLIBAPI int ZLVSbtran(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVScallbackgetfunc(ZLVCENVptr env, ZLVCLPptr lp, ZLVLONG *, ZLVcallbackfunction *, void **);
ZLVLIBAPI int ZLVScallbacksetfunc(ZLVENVptr env, ZLVLPptr lp, ZLVLONG, ZLVcallbackfunction, void *);
ZLVLIBAPI int ZLVScheckdfeas(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVScheckpfeas(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVSchecksoln(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVSchgbds(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const char *, const double *);
ZLVLIBAPI int ZLVSchgcoef(ZLVCENVptr env, ZLVLPptr lp, int, int, double);
ZLVLIBAPI int ZLVSchgcoeflist(ZLVCENVptr env, ZLVLPptr lp, ZLVSNNZ, const int *, const int *, const double *);
ZLVLIBAPI int ZLVSchgcolname(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const char *const *);
ZLVLIBAPI int ZLVSchgname(ZLVCENVptr env, ZLVLPptr lp, int, int, const char *);
ZLVLIBAPI int ZLVSchgobj(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const double *);
ZLVLIBAPI int ZLVSchgobjoffset(ZLVCENVptr env, ZLVLPptr lp, double);
ZLVLIBAPI int ZLVSchgobjsen(ZLVCENVptr env, ZLVLPptr lp, int);
ZLVLIBAPI int ZLVSchgprobname(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVSchgprobtype(ZLVCENVptr env, ZLVLPptr lp, int);
ZLVLIBAPI int ZLVSchgprobtypesolnpool(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVSchgrhs(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const double *);
ZLVLIBAPI int ZLVSchgrngval(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const double *);
ZLVLIBAPI int ZLVSchgrowname(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const char *const *);
ZLVLIBAPI int ZLVSchgsense(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const char *);
ZLVLIBAPI int ZLVScleanup(ZLVCENVptr env, ZLVLPptr lp, double);
ZLVLIBAPI ZLVLPptr ZLVScloneprob(ZLVCENVptr env, ZLVCLPptr lp, int *status_p);
ZLVLIBAPI int ZLVScloseZELVO(ZLVENVptr *env_p);
ZLVLIBAPI int ZLVSclpwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *);
ZLVLIBAPI int ZLVScompletelp(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVScopybase(ZLVCENVptr env, ZLVLPptr lp, const int *, const int *);
ZLVLIBAPI int ZLVScopybasednorms(ZLVCENVptr env, ZLVLPptr lp, const int *, const int *, const double *);
ZLVLIBAPI int ZLVScopydnorms(ZLVCENVptr env, ZLVLPptr lp, const double *, const int *, int);
ZLVLIBAPI int ZLVScopylp(ZLVCENVptr env, ZLVLPptr lp, int, int, int, const double *, const double *, const char *, const ZLVSNNZ *, const int *, const int *, const double *, const double *, const double *, const double *);
ZLVLIBAPI int ZLVScopylpwnames(ZLVCENVptr env, ZLVLPptr lp, int, int, int, const double *, const double *, const char *, const ZLVSNNZ *, const int *, const int *, const double *, const double *, const double *, const double *, const char *const *, const char *const *);
ZLVLIBAPI int ZLVScopynettolp(ZLVCENVptr env, ZLVLPptr lp, ZLVCNETptr net);
ZLVLIBAPI int ZLVScopyobjname(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVScopypnorms(ZLVCENVptr env, ZLVLPptr lp, const double *, const double *, int);
ZLVLIBAPI int ZLVScopyprotected(ZLVCENVptr env, ZLVLPptr lp, int, const int *);
ZLVLIBAPI int ZLVScopystart(ZLVCENVptr env, ZLVLPptr lp, const int *, const int *, const double *, const double *, const double *, const double *);
ZLVLIBAPI ZLVLPptr ZLVScreateprob(ZLVCENVptr env, int *status_p, const char *);
ZLVLIBAPI int ZLVScrushform(ZLVCENVptr env, ZLVCLPptr lp, int, const int *, const double *, int *, double *, int *, double *);
ZLVLIBAPI int ZLVScrushpi(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *);
ZLVLIBAPI int ZLVScrushx(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *);
ZLVLIBAPI int ZLVSdelcols(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVSdeldblannotation(ZLVCENVptr env, ZLVLPptr lp, int);
ZLVLIBAPI int ZLVSdeldblannotations(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVSdelfuncdest(ZLVCENVptr env, ZLVCHANNELptr channel, void *, ZLVmsgfunction);
ZLVLIBAPI int ZLVSdellongannotation(ZLVCENVptr env, ZLVLPptr lp, int);
ZLVLIBAPI int ZLVSdellongannotations(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVSdelnames(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVSdelpwl(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVSdelrows(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVSdelsetcols(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVSdelsetpwl(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVSdelsetrows(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVSdisconnectchannel(ZLVCENVptr env, ZLVCHANNELptr channel);
ZLVLIBAPI int ZLVSdjfrompi(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *);
ZLVLIBAPI int ZLVSdperwrite(ZLVCENVptr env, ZLVLPptr lp, const char *, double);
ZLVLIBAPI int ZLVSdratio(ZLVCENVptr env, ZLVLPptr lp, int *, int, double *, double *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVSdualfarkas(ZLVCENVptr env, ZLVCLPptr lp, double *, double *);
ZLVLIBAPI int ZLVSdualopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVSdualwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *, double *);
ZLVLIBAPI int ZLVSembwrite(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVSfeasopt(ZLVCENVptr env, ZLVLPptr lp, const double *, const double *, const double *, const double *);
ZLVLIBAPI int ZLVSfeasoptext(ZLVCENVptr env, ZLVLPptr lp, int, ZLVSNNZ, const double *, const ZLVSNNZ *, const int *, const char *);
ZLVLIBAPI int ZLVSflushchannel(ZLVCENVptr env, ZLVCHANNELptr channel);
ZLVLIBAPI int ZLVSflushstdchannels(ZLVCENVptr env);
ZLVLIBAPI int ZLVSfreepresolve(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVSfreeprob(ZLVCENVptr env, ZLVLPptr *);
ZLVLIBAPI int ZLVSftran(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVSgetax(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI ZLVSCNT ZLVSgetbaritcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetbase(ZLVCENVptr env, ZLVCLPptr lp, int *, int *);
ZLVLIBAPI int ZLVSgetbasednorms(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, double *);
ZLVLIBAPI int ZLVSgetbhead(ZLVCENVptr env, ZLVCLPptr lp, int *, double *);
ZLVLIBAPI int ZLVSgetcallbackinfo(ZLVCENVptr env, void *, int, int, void *);
ZLVLIBAPI int ZLVSgetchannels(ZLVCENVptr env, ZLVCHANNELptr *, ZLVCHANNELptr *, ZLVCHANNELptr *, ZLVCHANNELptr *);
ZLVLIBAPI int ZLVSgetchgparam(ZLVCENVptr env, int *, int *, int, int *);
ZLVLIBAPI int ZLVSgetcoef(ZLVCENVptr env, ZLVCLPptr lp, int, int, double *);
ZLVLIBAPI int ZLVSgetcolindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVSgetcolinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *, int, int);
ZLVLIBAPI int ZLVSgetcolname(ZLVCENVptr env, ZLVCLPptr lp, char **, char *, ZLVSSIZE, ZLVSSIZE *, int, int);
ZLVLIBAPI int ZLVSgetcols(ZLVCENVptr env, ZLVCLPptr lp, ZLVSNNZ *, ZLVSNNZ *, int *, double *, ZLVSNNZ, ZLVSNNZ *, int, int);
ZLVLIBAPI int ZLVSgetconflict(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, int *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVSgetconflictext(ZLVCENVptr env, ZLVCLPptr lp, int *, ZLVSNNZ, ZLVSNNZ);
ZLVLIBAPI int ZLVSgetconflictgroups(ZLVCENVptr env, ZLVCLPptr lp, ZLVSNNZ *, double *, ZLVSNNZ *, int *, char *, ZLVSNNZ, ZLVSNNZ *, int, int);
ZLVLIBAPI ZLVSNNZ ZLVSgetconflictnumgroups(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVSCNT ZLVSgetconflictnumpasses(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVSCNT ZLVSgetcrossdexchcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVSCNT ZLVSgetcrossdpushcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVSCNT ZLVSgetcrosspexchcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVSCNT ZLVSgetcrossppushcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetdblannotationdefval(ZLVCENVptr env, ZLVCLPptr lp, int, double *);
ZLVLIBAPI int ZLVSgetdblannotationindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVSgetdblannotationname(ZLVCENVptr env, ZLVCLPptr lp, int, char *, ZLVSSIZE, ZLVSSIZE *);
ZLVLIBAPI int ZLVSgetdblannotations(ZLVCENVptr env, ZLVCLPptr lp, int, int, double *, int, int);
ZLVLIBAPI int ZLVSgetdblparam(ZLVCENVptr env, int, double *);
ZLVLIBAPI int ZLVSgetdblquality(ZLVCENVptr env, ZLVCLPptr lp, double *, int);
ZLVLIBAPI int ZLVSgetdettime(ZLVCENVptr env, double *);
ZLVLIBAPI int ZLVSgetdj(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVSgetdnorms(ZLVCENVptr env, ZLVCLPptr lp, double *, int *, int *);
ZLVLIBAPI int ZLVSgetdsbcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI char *ZLVSgeterrorstring(ZLVCENVptr env, int, char *);
ZLVLIBAPI int ZLVSgetgrad(ZLVCENVptr env, ZLVCLPptr lp, int, int *, double *);
ZLVLIBAPI int ZLVSgetijdiv(ZLVCENVptr env, ZLVCLPptr lp, int *, int *);
ZLVLIBAPI int ZLVSgetijrow(ZLVCENVptr env, ZLVCLPptr lp, int, int, int *);
ZLVLIBAPI int ZLVSgetintparam(ZLVCENVptr env, int, ZLVINT *);
ZLVLIBAPI int ZLVSgetintquality(ZLVCENVptr env, ZLVCLPptr lp, int *, int);
ZLVLIBAPI ZLVSCNT ZLVSgetitcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetlb(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVSgetlogfilename(ZLVCENVptr env, char *, ZLVSSIZE, ZLVSSIZE *);
ZLVLIBAPI int ZLVSgetlongannotationdefval(ZLVCENVptr env, ZLVCLPptr lp, int, ZLVLONG *);
ZLVLIBAPI int ZLVSgetlongannotationindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVSgetlongannotationname(ZLVCENVptr env, ZLVCLPptr lp, int, char *, ZLVSSIZE, ZLVSSIZE *);
ZLVLIBAPI int ZLVSgetlongannotations(ZLVCENVptr env, ZLVCLPptr lp, int, int, ZLVLONG *, int, int);
ZLVLIBAPI int ZLVSgetlongparam(ZLVCENVptr env, int, ZLVLONG *);
ZLVLIBAPI int ZLVSgetlpcallbackfunc(ZLVCENVptr env, ZLVlpcallbackfunction *, void **);
ZLVLIBAPI int ZLVSgetmethod(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnetcallbackfunc(ZLVCENVptr env, ZLVnetcallbackfunction *, void **);
ZLVLIBAPI int ZLVSgetnumcols(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnumcores(ZLVCENVptr env, int *);
ZLVLIBAPI int ZLVSgetnumdblannotations(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnumlongannotations(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVSNNZ ZLVSgetnumnz(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnumobjs(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnumpwl(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnumrows(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetobj(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVSgetobjname(ZLVCENVptr env, ZLVCLPptr lp, char *, ZLVSSIZE, ZLVSSIZE *);
ZLVLIBAPI int ZLVSgetobjoffset(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVSgetobjsen(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetobjval(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVSgetparamhiername(ZLVCENVptr env, int, char *);
ZLVLIBAPI int ZLVSgetparamname(ZLVCENVptr env, int, char *);
ZLVLIBAPI int ZLVSgetparamnum(ZLVCENVptr env, const char *, int *);
ZLVLIBAPI int ZLVSgetparamtype(ZLVCENVptr env, int, int *);
ZLVLIBAPI ZLVSCNT ZLVSgetphase1cnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetpi(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVSgetpnorms(ZLVCENVptr env, ZLVCLPptr lp, double *, double *, int *);
ZLVLIBAPI int ZLVSgetprestat(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVSgetprobname(ZLVCENVptr env, ZLVCLPptr lp, char *, ZLVSSIZE, ZLVSSIZE *);
ZLVLIBAPI int ZLVSgetprobtype(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetprotected(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, int, int *);
ZLVLIBAPI int ZLVSgetpsbcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetpwl(ZLVCENVptr env, ZLVCLPptr lp, int, int *, int *, double *, double *, int *, double *, double *, int, int *);
ZLVLIBAPI int ZLVSgetpwlindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVSgetpwlname(ZLVCENVptr env, ZLVCLPptr lp, char *, ZLVSSIZE, ZLVSSIZE *, int);
ZLVLIBAPI int ZLVSgetray(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVSgetredlp(ZLVCENVptr env, ZLVCLPptr lp, ZLVCLPptr *);
ZLVLIBAPI int ZLVSgetrhs(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVSgetrngval(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVSgetrowindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVSgetrowinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *, int, int);
ZLVLIBAPI int ZLVSgetrowname(ZLVCENVptr env, ZLVCLPptr lp, char **, char *, ZLVSSIZE, ZLVSSIZE *, int, int);
ZLVLIBAPI int ZLVSgetrows(ZLVCENVptr env, ZLVCLPptr lp, ZLVSNNZ *, ZLVSNNZ *, int *, double *, ZLVSNNZ, ZLVSNNZ *, int, int);
ZLVLIBAPI int ZLVSgetsense(ZLVCENVptr env, ZLVCLPptr lp, char *, int, int);
ZLVLIBAPI ZLVSCNT ZLVSgetsiftitcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVSCNT ZLVSgetsiftphase1cnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetslack(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVSgetsolnpooldblquality(ZLVCENVptr env, ZLVCLPptr lp, int, double *, int);
ZLVLIBAPI int ZLVSgetsolnpoolintquality(ZLVCENVptr env, ZLVCLPptr lp, int, int *, int);
ZLVLIBAPI int ZLVSgetstat(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI char *ZLVSgetstatstring(ZLVCENVptr env, int, char *);
ZLVLIBAPI int ZLVSgetstrparam(ZLVCENVptr env, int, char *);
ZLVLIBAPI int ZLVSgettime(ZLVCENVptr env, double *);
ZLVLIBAPI int ZLVSgettuningcallbackfunc(ZLVCENVptr env, ZLVtuningcallbackfunction *, void **);
ZLVLIBAPI int ZLVSgetub(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVSgetweight(ZLVCENVptr env, ZLVCLPptr lp, int, const ZLVSNNZ *, const int *, const double *, double *, int);
ZLVLIBAPI int ZLVSgetx(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVShybnetopt(ZLVCENVptr env, ZLVLPptr lp, int);
ZLVLIBAPI int ZLVSinfodblparam(ZLVCENVptr env, int, double *, double *, double *);
ZLVLIBAPI int ZLVSinfointparam(ZLVCENVptr env, int, ZLVINT *, ZLVINT *, ZLVINT *);
ZLVLIBAPI int ZLVSinfolongparam(ZLVCENVptr env, int, ZLVLONG *, ZLVLONG *, ZLVLONG *);
ZLVLIBAPI int ZLVSinfostrparam(ZLVCENVptr env, int, char *);
ZLVLIBAPI int ZLVSkilldnorms(ZLVLPptr lp);
ZLVLIBAPI int ZLVSkillpnorms(ZLVLPptr lp);
ZLVLIBAPI int ZLVSlpopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVSmbasewrite(ZLVCENVptr env, ZLVCLPptr lp, const char *);
ZLVLIBAPI int ZLVSmdleave(ZLVCENVptr env, ZLVLPptr lp, const int *, int, double *, double *);
ZLVLIBAPI int ZLVSmodelasstcallbackgetfunc(ZLVCENVptr env, ZLVCLPptr lp, ZLVmodelasstfunction *, void **);
ZLVLIBAPI int ZLVSmodelasstcallbacksetfunc(ZLVENVptr env, ZLVLPptr lp, ZLVmodelasstfunction, void *);
ZLVLIBAPI int ZLVSmsgstr(ZLVCHANNELptr channel, const char *);
ZLVLIBAPI int ZLVSmultiobjchgattribs(ZLVCENVptr env, ZLVLPptr lp, int, double, double, int, double, double, const char *);
ZLVLIBAPI int ZLVSmultiobjgetcntinfo(ZLVCENVptr env, ZLVCLPptr lp, ZLVINT, ZLVLONG *, int);
ZLVLIBAPI int ZLVSmultiobjgetdblinfo(ZLVCENVptr env, ZLVCLPptr lp, int, double *, int);
ZLVLIBAPI int ZLVSmultiobjgetdiminfo(ZLVCENVptr env, ZLVCLPptr lp, ZLVINT, ZLVINT *, int);
ZLVLIBAPI int ZLVSmultiobjgetindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVSmultiobjgetintinfo(ZLVCENVptr env, ZLVCLPptr lp, int, int *, int);
ZLVLIBAPI int ZLVSmultiobjgetlonginfo(ZLVCENVptr env, ZLVCLPptr lp, int, ZLVLONG *, int);
ZLVLIBAPI int ZLVSmultiobjgetname(ZLVCENVptr env, ZLVCLPptr lp, int, char *, ZLVSSIZE, ZLVSSIZE *);
ZLVLIBAPI int ZLVSmultiobjgetnumsolves(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSmultiobjgetobj(ZLVCENVptr env, ZLVCLPptr lp, int, double *, int, int, double *, double *, int *, double *, double *);
ZLVLIBAPI int ZLVSmultiobjgetobjval(ZLVCENVptr env, ZLVCLPptr lp, int, double *);
ZLVLIBAPI int ZLVSmultiobjgetobjvalbypriority(ZLVCENVptr env, ZLVCLPptr lp, int, double *);
ZLVLIBAPI int ZLVSmultiobjopt(ZLVCENVptr env, ZLVLPptr lp, const ZLVCPARAMSETptr *);
ZLVLIBAPI int ZLVSmultiobjsetobj(ZLVCENVptr env, ZLVLPptr lp, int, int, const int *, const double *, double, double, int, double, double, const char *);
ZLVLIBAPI int ZLVSNETextract(ZLVCENVptr env, ZLVNETptr net, ZLVCLPptr lp, int *, int *);
ZLVLIBAPI int ZLVSnewcols(ZLVCENVptr env, ZLVLPptr lp, int, const double *, const double *, const double *, const char *, const char *const *);
ZLVLIBAPI int ZLVSnewdblannotation(ZLVCENVptr env, ZLVLPptr lp, const char *, double);
ZLVLIBAPI int ZLVSnewlongannotation(ZLVCENVptr env, ZLVLPptr lp, const char *, ZLVLONG);
ZLVLIBAPI int ZLVSnewrows(ZLVCENVptr env, ZLVLPptr lp, int, const double *, const char *, const double *, const char *const *);
ZLVLIBAPI int ZLVSobjsa(ZLVCENVptr env, ZLVCLPptr lp, int, int, double *, double *);
ZLVLIBAPI int ZLVSparamsetadddbl(ZLVCENVptr env, ZLVPARAMSETptr, int, double);
ZLVLIBAPI int ZLVSparamsetaddint(ZLVCENVptr env, ZLVPARAMSETptr, int, ZLVINT);
ZLVLIBAPI int ZLVSparamsetaddlong(ZLVCENVptr env, ZLVPARAMSETptr, int, ZLVLONG);
ZLVLIBAPI int ZLVSparamsetaddstr(ZLVCENVptr env, ZLVPARAMSETptr, int, const char *);
ZLVLIBAPI int ZLVSparamsetapply(ZLVENVptr env, ZLVCPARAMSETptr);
ZLVLIBAPI int ZLVSparamsetcopy(ZLVCENVptr env, ZLVPARAMSETptr, ZLVCPARAMSETptr);
ZLVLIBAPI ZLVPARAMSETptr ZLVSparamsetcreate(ZLVCENVptr env, int *status_p);
ZLVLIBAPI int ZLVSparamsetdel(ZLVCENVptr env, ZLVPARAMSETptr, int);
ZLVLIBAPI int ZLVSparamsetfree(ZLVCENVptr env, ZLVPARAMSETptr *);
ZLVLIBAPI int ZLVSparamsetgetdbl(ZLVCENVptr env, ZLVCPARAMSETptr, int, double *);
ZLVLIBAPI int ZLVSparamsetgetids(ZLVCENVptr env, ZLVCPARAMSETptr, int *, int *, int, int *);
ZLVLIBAPI int ZLVSparamsetgetint(ZLVCENVptr env, ZLVCPARAMSETptr, int, ZLVINT *);
ZLVLIBAPI int ZLVSparamsetgetlong(ZLVCENVptr env, ZLVCPARAMSETptr, int, ZLVLONG *);
ZLVLIBAPI int ZLVSparamsetgetstr(ZLVCENVptr env, ZLVCPARAMSETptr, int, char *);
ZLVLIBAPI int ZLVSparamsetreadcopy(ZLVENVptr env, ZLVPARAMSETptr, const char *);
ZLVLIBAPI int ZLVSparamsetwrite(ZLVCENVptr env, ZLVCPARAMSETptr, const char *);
ZLVLIBAPI int ZLVSpivot(ZLVCENVptr env, ZLVLPptr lp, int, int, int);
ZLVLIBAPI int ZLVSpivotin(ZLVCENVptr env, ZLVLPptr lp, const int *, int);
ZLVLIBAPI int ZLVSpivotout(ZLVCENVptr env, ZLVLPptr lp, const int *, int);
ZLVLIBAPI int ZLVSpperwrite(ZLVCENVptr env, ZLVLPptr lp, const char *, double);
ZLVLIBAPI int ZLVSpratio(ZLVCENVptr env, ZLVLPptr lp, int *, int, double *, double *, int *, int *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVSpreaddrows(ZLVCENVptr env, ZLVLPptr lp, int, ZLVSNNZ, const double *, const char *, const ZLVSNNZ *, const int *, const double *, const char *const *);
ZLVLIBAPI int ZLVSprechgobj(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const double *);
ZLVLIBAPI int ZLVSpreslvwrite(ZLVCENVptr env, ZLVLPptr lp, const char *, double *);
ZLVLIBAPI int ZLVSpresolve(ZLVCENVptr env, ZLVLPptr lp, int);
ZLVLIBAPI int ZLVSprimopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVSqpdjfrompi(ZLVCENVptr env, ZLVCLPptr lp, const double *, const double *, double *);
ZLVLIBAPI int ZLVSqpuncrushpi(ZLVCENVptr env, ZLVCLPptr lp, double *, const double *, const double *);
ZLVLIBAPI int ZLVSreadcopyannotations(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVSreadcopybase(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVSreadcopyparam(ZLVENVptr env, const char *);
ZLVLIBAPI int ZLVSreadcopyprob(ZLVCENVptr env, ZLVLPptr lp, const char *, const char *);
ZLVLIBAPI int ZLVSreadcopysol(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVSreadcopystartinfo(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVSrefineconflict(ZLVCENVptr env, ZLVLPptr lp, int *, int *);
ZLVLIBAPI int ZLVSrefineconflictext(ZLVCENVptr env, ZLVLPptr lp, ZLVSNNZ, ZLVSNNZ, const double *, const ZLVSNNZ *, const int *, const char *);
ZLVLIBAPI int ZLVSrhssa(ZLVCENVptr env, ZLVCLPptr lp, int, int, double *, double *);
ZLVLIBAPI int ZLVSrobustopt(ZLVCENVptr env, ZLVLPptr lp, ZLVLPptr, ZLVLPptr, double, const double *);
ZLVLIBAPI int ZLVSsetdblannotations(ZLVCENVptr env, ZLVLPptr lp, int, int, int, const int *, const double *);
ZLVLIBAPI int ZLVSsetdblparam(ZLVENVptr env, int, double);
ZLVLIBAPI int ZLVSsetdefaults(ZLVENVptr env);
ZLVLIBAPI int ZLVSsetintparam(ZLVENVptr env, int, ZLVINT);
ZLVLIBAPI int ZLVSsetlogfilename(ZLVCENVptr env, const char *, const char *);
ZLVLIBAPI int ZLVSsetlongannotations(ZLVCENVptr env, ZLVLPptr lp, int, int, int, const int *, const ZLVLONG *);
ZLVLIBAPI int ZLVSsetlongparam(ZLVENVptr env, int, ZLVLONG);
ZLVLIBAPI int ZLVSsetlpcallbackfunc(ZLVENVptr env, ZLVlpcallbackfunction, void *);
ZLVLIBAPI int ZLVSsetnetcallbackfunc(ZLVENVptr env, ZLVnetcallbackfunction, void *);
ZLVLIBAPI int ZLVSsetnumobjs(ZLVCENVptr env, ZLVCLPptr lp, int);
ZLVLIBAPI int ZLVSsetphase2(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVSsetprofcallbackfunc(ZLVENVptr env, ZLVprofcallbackfunction, void *);
ZLVLIBAPI int ZLVSsetstrparam(ZLVENVptr env, int, const char *);
ZLVLIBAPI int ZLVSsetterminate(ZLVENVptr env, volatile int *);
ZLVLIBAPI int ZLVSsettuningcallbackfunc(ZLVENVptr env, ZLVtuningcallbackfunction, void *);
ZLVLIBAPI int ZLVSsiftopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVSslackfromx(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *);
ZLVLIBAPI int ZLVSsolninfo(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, int *, int *);
ZLVLIBAPI int ZLVSsolution(ZLVCENVptr env, ZLVCLPptr lp, int *, double *, double *, double *, double *, double *);
ZLVLIBAPI int ZLVSsolwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *);
ZLVLIBAPI int ZLVSsolwritesolnpool(ZLVCENVptr env, ZLVCLPptr lp, int, const char *);
ZLVLIBAPI int ZLVSsolwritesolnpoolall(ZLVCENVptr env, ZLVCLPptr lp, const char *);
ZLVLIBAPI int ZLVSstrongbranch(ZLVCENVptr env, ZLVLPptr lp, const int *, int, double *, double *, ZLVSCNT);
ZLVLIBAPI int ZLVStightenbds(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const char *, const double *);
ZLVLIBAPI int ZLVStuneparam(ZLVENVptr env, ZLVLPptr lp, int, const int *, const int *, int, const int *, const double *, int, const int *, const char *const *, int *);
ZLVLIBAPI int ZLVStuneparamprobset(ZLVENVptr env, int, const char *const *, const char *const *, int, const int *, const int *, int, const int *, const double *, int, const int *, const char *const *, int *);
ZLVLIBAPI int ZLVSuncrushform(ZLVCENVptr env, ZLVCLPptr lp, int, const int *, const double *, int *, double *, int *, double *);
ZLVLIBAPI int ZLVSuncrushpi(ZLVCENVptr env, ZLVCLPptr lp, double *, const double *);
ZLVLIBAPI int ZLVSuncrushx(ZLVCENVptr env, ZLVCLPptr lp, double *, const double *);
ZLVLIBAPI int ZLVSunscaleprob(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI const char *ZLVSversion(ZLVCENVptr env);
ZLVLIBAPI int ZLVSversionnumber(ZLVCENVptr env, int *);
ZLVLIBAPI int ZLVSwriteannotations(ZLVCENVptr env, ZLVCLPptr lp, const char *);
ZLVLIBAPI int ZLVSwritebendersannotation(ZLVCENVptr env, ZLVCLPptr lp, const char *);
ZLVLIBAPI int ZLVSwriteparam(ZLVCENVptr env, const char *);
ZLVLIBAPI int ZLVSwriteprob(ZLVCENVptr env, ZLVCLPptr lp, const char *, const char *);

/* Base group, ZLVL width. */
ZLVLIBAPI int ZLVLaddcols(ZLVCENVptr env, ZLVLPptr lp, int, ZLVLNNZ, const double *, const ZLVLNNZ *, const int *, const double *, const double *, const double *, const char *const *);
ZLVLIBAPI int ZLVLaddfuncdest(ZLVCENVptr env, ZLVCHANNELptr channel, void *, ZLVmsgfunction);
ZLVLIBAPI int ZLVLaddpwl(ZLVCENVptr env, ZLVLPptr lp, int, int, double, double, int, const double *, const double *, const char *);
ZLVLIBAPI int ZLVLaddrows(ZLVCENVptr env, ZLVLPptr lp, int, int, ZLVLNNZ, const double *, const char *, const ZLVLNNZ *, const int *, const double *, const char *const *, const char *const *);
ZLVLIBAPI int ZLVLbasicpresolve(ZLVCENVptr env, ZLVLPptr lp, double *, double *, int *);
ZLVLIBAPI int ZLVLbinvacol(ZLVCENVptr env, ZLVCLPptr lp, int, double *);
ZLVLIBAPI int ZLVLbinvarow(ZLVCENVptr env, ZLVCLPptr lp, int, double *);
ZLVLIBAPI int ZLVLbinvcol(ZLVCENVptr env, ZLVCLPptr lp, int, double *);
ZLVLIBAPI int ZLVLbinvrow(ZLVCENVptr env, ZLVCLPptr lp, int, double *);
ZLVLIBAPI int ZLVLboundsa(ZLVCENVptr env, ZLVCLPptr lp, int, int, double *, double *, double *, double *);
ZLVLIBAPI int ZLVLbtran(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVLcallbackgetfunc(ZLVCENVptr env, ZLVCLPptr lp, ZLVLONG *, ZLVcallbackfunction *, void **);
ZLVLIBAPI int ZLVLcallbacksetfunc(ZLVENVptr env, ZLVLPptr lp, ZLVLONG, ZLVcallbackfunction, void *);
ZLVLIBAPI int ZLVLcheckdfeas(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVLcheckpfeas(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVLchecksoln(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVLchgbds(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const char *, const double *);
ZLVLIBAPI int ZLVLchgcoef(ZLVCENVptr env, ZLVLPptr lp, int, int, double);
ZLVLIBAPI int ZLVLchgcoeflist(ZLVCENVptr env, ZLVLPptr lp, ZLVLNNZ, const int *, const int *, const double *);
ZLVLIBAPI int ZLVLchgcolname(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const char *const *);
ZLVLIBAPI int ZLVLchgname(ZLVCENVptr env, ZLVLPptr lp, int, int, const char *);
ZLVLIBAPI int ZLVLchgobj(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const double *);
ZLVLIBAPI int ZLVLchgobjoffset(ZLVCENVptr env, ZLVLPptr lp, double);
ZLVLIBAPI int ZLVLchgobjsen(ZLVCENVptr env, ZLVLPptr lp, int);
ZLVLIBAPI int ZLVLchgprobname(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVLchgprobtype(ZLVCENVptr env, ZLVLPptr lp, int);
ZLVLIBAPI int ZLVLchgprobtypesolnpool(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVLchgrhs(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const double *);
ZLVLIBAPI int ZLVLchgrngval(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const double *);
ZLVLIBAPI int ZLVLchgrowname(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const char *const *);
ZLVLIBAPI int ZLVLchgsense(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const char *);
ZLVLIBAPI int ZLVLcleanup(ZLVCENVptr env, ZLVLPptr lp, double);
ZLVLIBAPI ZLVLPptr ZLVLcloneprob(ZLVCENVptr env, ZLVCLPptr lp, int *status_p);
ZLVLIBAPI int ZLVLcloseZELVO(ZLVENVptr *env_p);
ZLVLIBAPI int ZLVLclpwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *);
ZLVLIBAPI int ZLVLcompletelp(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLcopybase(ZLVCENVptr env, ZLVLPptr lp, const int *, const int *);
ZLVLIBAPI int ZLVLcopybasednorms(ZLVCENVptr env, ZLVLPptr lp, const int *, const int *, const double *);
ZLVLIBAPI int ZLVLcopydnorms(ZLVCENVptr env, ZLVLPptr lp, const double *, const int *, int);
ZLVLIBAPI int ZLVLcopylp(ZLVCENVptr env, ZLVLPptr lp, int, int, int, const double *, const double *, const char *, const ZLVLNNZ *, const int *, const int *, const double *, const double *, const double *, const double *);
ZLVLIBAPI int ZLVLcopylpwnames(ZLVCENVptr env, ZLVLPptr lp, int, int, int, const double *, const double *, const char *, const ZLVLNNZ *, const int *, const int *, const double *, const double *, const double *, const double *, const char *const *, const char *const *);
ZLVLIBAPI int ZLVLcopynettolp(ZLVCENVptr env, ZLVLPptr lp, ZLVCNETptr net);
ZLVLIBAPI int ZLVLcopyobjname(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVLcopypnorms(ZLVCENVptr env, ZLVLPptr lp, const double *, const double *, int);
ZLVLIBAPI int ZLVLcopyprotected(ZLVCENVptr env, ZLVLPptr lp, int, const int *);
ZLVLIBAPI int ZLVLcopystart(ZLVCENVptr env, ZLVLPptr lp, const int *, const int *, const double *, const double *, const double *, const double *);
ZLVLIBAPI ZLVLPptr ZLVLcreateprob(ZLVCENVptr env, int *status_p, const char *);
ZLVLIBAPI int ZLVLcrushform(ZLVCENVptr env, ZLVCLPptr lp, int, const int *, const double *, int *, double *, int *, double *);
ZLVLIBAPI int ZLVLcrushpi(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *);
ZLVLIBAPI int ZLVLcrushx(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *);
ZLVLIBAPI int ZLVLdelcols(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVLdeldblannotation(ZLVCENVptr env, ZLVLPptr lp, int);
ZLVLIBAPI int ZLVLdeldblannotations(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVLdelfuncdest(ZLVCENVptr env, ZLVCHANNELptr channel, void *, ZLVmsgfunction);
ZLVLIBAPI int ZLVLdellongannotation(ZLVCENVptr env, ZLVLPptr lp, int);
ZLVLIBAPI int ZLVLdellongannotations(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVLdelnames(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLdelpwl(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVLdelrows(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVLdelsetcols(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVLdelsetpwl(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVLdelsetrows(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVLdisconnectchannel(ZLVCENVptr env, ZLVCHANNELptr channel);
ZLVLIBAPI int ZLVLdjfrompi(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *);
ZLVLIBAPI int ZLVLdperwrite(ZLVCENVptr env, ZLVLPptr lp, const char *, double);
ZLVLIBAPI int ZLVLdratio(ZLVCENVptr env, ZLVLPptr lp, int *, int, double *, double *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVLdualfarkas(ZLVCENVptr env, ZLVCLPptr lp, double *, double *);
ZLVLIBAPI int ZLVLdualopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLdualwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *, double *);
ZLVLIBAPI int ZLVLembwrite(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVLfeasopt(ZLVCENVptr env, ZLVLPptr lp, const double *, const double *, const double *, const double *);
ZLVLIBAPI int ZLVLfeasoptext(ZLVCENVptr env, ZLVLPptr lp, int, ZLVLNNZ, const double *, const ZLVLNNZ *, const int *, const char *);
ZLVLIBAPI int ZLVLflushchannel(ZLVCENVptr env, ZLVCHANNELptr channel);
ZLVLIBAPI int ZLVLflushstdchannels(ZLVCENVptr env);
ZLVLIBAPI int ZLVLfreepresolve(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLfreeprob(ZLVCENVptr env, ZLVLPptr *);
ZLVLIBAPI int ZLVLftran(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVLgetax(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI ZLVLCNT ZLVLgetbaritcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetbase(ZLVCENVptr env, ZLVCLPptr lp, int *, int *);
ZLVLIBAPI int ZLVLgetbasednorms(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, double *);
ZLVLIBAPI int ZLVLgetbhead(ZLVCENVptr env, ZLVCLPptr lp, int *, double *);
ZLVLIBAPI int ZLVLgetcallbackinfo(ZLVCENVptr env, void *, int, int, void *);
ZLVLIBAPI int ZLVLgetchannels(ZLVCENVptr env, ZLVCHANNELptr *, ZLVCHANNELptr *, ZLVCHANNELptr *, ZLVCHANNELptr *);
ZLVLIBAPI int ZLVLgetchgparam(ZLVCENVptr env, int *, int *, int, int *);
ZLVLIBAPI int ZLVLgetcoef(ZLVCENVptr env, ZLVCLPptr lp, int, int, double *);
ZLVLIBAPI int ZLVLgetcolindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVLgetcolinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *, int, int);
ZLVLIBAPI int ZLVLgetcolname(ZLVCENVptr env, ZLVCLPptr lp, char **, char *, ZLVLSIZE, ZLVLSIZE *, int, int);
ZLVLIBAPI int ZLVLgetcols(ZLVCENVptr env, ZLVCLPptr lp, ZLVLNNZ *, ZLVLNNZ *, int *, double *, ZLVLNNZ, ZLVLNNZ *, int, int);
ZLVLIBAPI int ZLVLgetconflict(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, int *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVLgetconflictext(ZLVCENVptr env, ZLVCLPptr lp, int *, ZLVLNNZ, ZLVLNNZ);
ZLVLIBAPI int ZLVLgetconflictgroups(ZLVCENVptr env, ZLVCLPptr lp, ZLVLNNZ *, double *, ZLVLNNZ *, int *, char *, ZLVLNNZ, ZLVLNNZ *, int, int);
ZLVLIBAPI ZLVLNNZ ZLVLgetconflictnumgroups(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVLCNT ZLVLgetconflictnumpasses(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVLCNT ZLVLgetcrossdexchcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVLCNT ZLVLgetcrossdpushcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVLCNT ZLVLgetcrosspexchcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVLCNT ZLVLgetcrossppushcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetdblannotationdefval(ZLVCENVptr env, ZLVCLPptr lp, int, double *);
ZLVLIBAPI int ZLVLgetdblannotationindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVLgetdblannotationname(ZLVCENVptr env, ZLVCLPptr lp, int, char *, ZLVLSIZE, ZLVLSIZE *);
ZLVLIBAPI int ZLVLgetdblannotations(ZLVCENVptr env, ZLVCLPptr lp, int, int, double *, int, int);
ZLVLIBAPI int ZLVLgetdblparam(ZLVCENVptr env, int, double *);
ZLVLIBAPI int ZLVLgetdblquality(ZLVCENVptr env, ZLVCLPptr lp, double *, int);
ZLVLIBAPI int ZLVLgetdettime(ZLVCENVptr env, double *);
ZLVLIBAPI int ZLVLgetdj(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVLgetdnorms(ZLVCENVptr env, ZLVCLPptr lp, double *, int *, int *);
ZLVLIBAPI int ZLVLgetdsbcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI char *ZLVLgeterrorstring(ZLVCENVptr env, int, char *);
ZLVLIBAPI int ZLVLgetgrad(ZLVCENVptr env, ZLVCLPptr lp, int, int *, double *);
ZLVLIBAPI int ZLVLgetijdiv(ZLVCENVptr env, ZLVCLPptr lp, int *, int *);
ZLVLIBAPI int ZLVLgetijrow(ZLVCENVptr env, ZLVCLPptr lp, int, int, int *);
ZLVLIBAPI int ZLVLgetintparam(ZLVCENVptr env, int, ZLVINT *);
ZLVLIBAPI int ZLVLgetintquality(ZLVCENVptr env, ZLVCLPptr lp, int *, int);
ZLVLIBAPI ZLVLCNT ZLVLgetitcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetlb(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVLgetlogfilename(ZLVCENVptr env, char *, ZLVLSIZE, ZLVLSIZE *);
ZLVLIBAPI int ZLVLgetlongannotationdefval(ZLVCENVptr env, ZLVCLPptr lp, int, ZLVLONG *);
ZLVLIBAPI int ZLVLgetlongannotationindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVLgetlongannotationname(ZLVCENVptr env, ZLVCLPptr lp, int, char *, ZLVLSIZE, ZLVLSIZE *);
ZLVLIBAPI int ZLVLgetlongannotations(ZLVCENVptr env, ZLVCLPptr lp, int, int, ZLVLONG *, int, int);
ZLVLIBAPI int ZLVLgetlongparam(ZLVCENVptr env, int, ZLVLONG *);
ZLVLIBAPI int ZLVLgetlpcallbackfunc(ZLVCENVptr env, ZLVlpcallbackfunction *, void **);
ZLVLIBAPI int ZLVLgetmethod(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnetcallbackfunc(ZLVCENVptr env, ZLVnetcallbackfunction *, void **);
ZLVLIBAPI int ZLVLgetnumcols(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnumcores(ZLVCENVptr env, int *);
ZLVLIBAPI int ZLVLgetnumdblannotations(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnumlongannotations(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVLNNZ ZLVLgetnumnz(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnumobjs(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnumpwl(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnumrows(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetobj(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVLgetobjname(ZLVCENVptr env, ZLVCLPptr lp, char *, ZLVLSIZE, ZLVLSIZE *);
ZLVLIBAPI int ZLVLgetobjoffset(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVLgetobjsen(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetobjval(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVLgetparamhiername(ZLVCENVptr env, int, char *);
ZLVLIBAPI int ZLVLgetparamname(ZLVCENVptr env, int, char *);
ZLVLIBAPI int ZLVLgetparamnum(ZLVCENVptr env, const char *, int *);
ZLVLIBAPI int ZLVLgetparamtype(ZLVCENVptr env, int, int *);
ZLVLIBAPI ZLVLCNT ZLVLgetphase1cnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetpi(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVLgetpnorms(ZLVCENVptr env, ZLVCLPptr lp, double *, double *, int *);
ZLVLIBAPI int ZLVLgetprestat(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVLgetprobname(ZLVCENVptr env, ZLVCLPptr lp, char *, ZLVLSIZE, ZLVLSIZE *);
ZLVLIBAPI int ZLVLgetprobtype(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetprotected(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, int, int *);
ZLVLIBAPI int ZLVLgetpsbcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetpwl(ZLVCENVptr env, ZLVCLPptr lp, int, int *, int *, double *, double *, int *, double *, double *, int, int *);
ZLVLIBAPI int ZLVLgetpwlindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVLgetpwlname(ZLVCENVptr env, ZLVCLPptr lp, char *, ZLVLSIZE, ZLVLSIZE *, int);
ZLVLIBAPI int ZLVLgetray(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVLgetredlp(ZLVCENVptr env, ZLVCLPptr lp, ZLVCLPptr *);
ZLVLIBAPI int ZLVLgetrhs(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVLgetrngval(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVLgetrowindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVLgetrowinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *, int, int);
ZLVLIBAPI int ZLVLgetrowname(ZLVCENVptr env, ZLVCLPptr lp, char **, char *, ZLVLSIZE, ZLVLSIZE *, int, int);
ZLVLIBAPI int ZLVLgetrows(ZLVCENVptr env, ZLVCLPptr lp, ZLVLNNZ *, ZLVLNNZ *, int *, double *, ZLVLNNZ, ZLVLNNZ *, int, int);
ZLVLIBAPI int ZLVLgetsense(ZLVCENVptr env, ZLVCLPptr lp, char *, int, int);
ZLVLIBAPI ZLVLCNT ZLVLgetsiftitcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVLCNT ZLVLgetsiftphase1cnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetslack(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVLgetsolnpooldblquality(ZLVCENVptr env, ZLVCLPptr lp, int, double *, int);
ZLVLIBAPI int ZLVLgetsolnpoolintquality(ZLVCENVptr env, ZLVCLPptr lp, int, int *, int);
ZLVLIBAPI int ZLVLgetstat(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI char *ZLVLgetstatstring(ZLVCENVptr env, int, char *);
ZLVLIBAPI int ZLVLgetstrparam(ZLVCENVptr env, int, char *);
ZLVLIBAPI int ZLVLgettime(ZLVCENVptr env, double *);
ZLVLIBAPI int ZLVLgettuningcallbackfunc(ZLVCENVptr env, ZLVtuningcallbackfunction *, void **);
ZLVLIBAPI int ZLVLgetub(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVLgetweight(ZLVCENVptr env, ZLVCLPptr lp, int, const ZLVLNNZ *, const int *, const double *, double *, int);
ZLVLIBAPI int ZLVLgetx(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVLhybnetopt(ZLVCENVptr env, ZLVLPptr lp, int);
ZLVLIBAPI int ZLVLinfodblparam(ZLVCENVptr env, int, double *, double *, double *);
ZLVLIBAPI int ZLVLinfointparam(ZLVCENVptr env, int, ZLVINT *, ZLVINT *, ZLVINT *);
ZLVLIBAPI int ZLVLinfolongparam(ZLVCENVptr env, int, ZLVLONG *, ZLVLONG *, ZLVLONG *);
ZLVLIBAPI int ZLVLinfostrparam(ZLVCENVptr env, int, char *);
ZLVLIBAPI int ZLVLkilldnorms(ZLVLPptr lp);
ZLVLIBAPI int ZLVLkillpnorms(ZLVLPptr lp);
ZLVLIBAPI int ZLVLlpopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLmbasewrite(ZLVCENVptr env, ZLVCLPptr lp, const char *);
ZLVLIBAPI int ZLVLmdleave(ZLVCENVptr env, ZLVLPptr lp, const int *, int, double *, double *);
ZLVLIBAPI int ZLVLmodelasstcallbackgetfunc(ZLVCENVptr env, ZLVCLPptr lp, ZLVmodelasstfunction *, void **);
ZLVLIBAPI int ZLVLmodelasstcallbacksetfunc(ZLVENVptr env, ZLVLPptr lp, ZLVmodelasstfunction, void *);
ZLVLIBAPI int ZLVLmsgstr(ZLVCHANNELptr channel, const char *);
ZLVLIBAPI int ZLVLmultiobjchgattribs(ZLVCENVptr env, ZLVLPptr lp, int, double, double, int, double, double, const char *);
ZLVLIBAPI int ZLVLmultiobjgetcntinfo(ZLVCENVptr env, ZLVCLPptr lp, ZLVINT, ZLVLONG *, int);
ZLVLIBAPI int ZLVLmultiobjgetdblinfo(ZLVCENVptr env, ZLVCLPptr lp, int, double *, int);
ZLVLIBAPI int ZLVLmultiobjgetdiminfo(ZLVCENVptr env, ZLVCLPptr lp, ZLVINT, ZLVINT *, int);
ZLVLIBAPI int ZLVLmultiobjgetindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVLmultiobjgetintinfo(ZLVCENVptr env, ZLVCLPptr lp, int, int *, int);
ZLVLIBAPI int ZLVLmultiobjgetlonginfo(ZLVCENVptr env, ZLVCLPptr lp, int, ZLVLONG *, int);
ZLVLIBAPI int ZLVLmultiobjgetname(ZLVCENVptr env, ZLVCLPptr lp, int, char *, ZLVLSIZE, ZLVLSIZE *);
ZLVLIBAPI int ZLVLmultiobjgetnumsolves(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLmultiobjgetobj(ZLVCENVptr env, ZLVCLPptr lp, int, double *, int, int, double *, double *, int *, double *, double *);
ZLVLIBAPI int ZLVLmultiobjgetobjval(ZLVCENVptr env, ZLVCLPptr lp, int, double *);
ZLVLIBAPI int ZLVLmultiobjgetobjvalbypriority(ZLVCENVptr env, ZLVCLPptr lp, int, double *);
ZLVLIBAPI int ZLVLmultiobjopt(ZLVCENVptr env, ZLVLPptr lp, const ZLVCPARAMSETptr *);
ZLVLIBAPI int ZLVLmultiobjsetobj(ZLVCENVptr env, ZLVLPptr lp, int, int, const int *, const double *, double, double, int, double, double, const char *);
ZLVLIBAPI int ZLVLNETextract(ZLVCENVptr env, ZLVNETptr net, ZLVCLPptr lp, int *, int *);
ZLVLIBAPI int ZLVLnewcols(ZLVCENVptr env, ZLVLPptr lp, int, const double *, const double *, const double *, const char *, const char *const *);
ZLVLIBAPI int ZLVLnewdblannotation(ZLVCENVptr env, ZLVLPptr lp, const char *, double);
ZLVLIBAPI int ZLVLnewlongannotation(ZLVCENVptr env, ZLVLPptr lp, const char *, ZLVLONG);
ZLVLIBAPI int ZLVLnewrows(ZLVCENVptr env, ZLVLPptr lp, int, const double *, const char *, const double *, const char *const *);
ZLVLIBAPI int ZLVLobjsa(ZLVCENVptr env, ZLVCLPptr lp, int, int, double *, double *);
ZLVLIBAPI int ZLVLparamsetadddbl(ZLVCENVptr env, ZLVPARAMSETptr, int, double);
ZLVLIBAPI int ZLVLparamsetaddint(ZLVCENVptr env, ZLVPARAMSETptr, int, ZLVINT);
ZLVLIBAPI int ZLVLparamsetaddlong(ZLVCENVptr env, ZLVPARAMSETptr, int, ZLVLONG);
ZLVLIBAPI int ZLVLparamsetaddstr(ZLVCENVptr env, ZLVPARAMSETptr, int, const char *);
ZLVLIBAPI int ZLVLparamsetapply(ZLVENVptr env, ZLVCPARAMSETptr);
ZLVLIBAPI int ZLVLparamsetcopy(ZLVCENVptr env, ZLVPARAMSETptr, ZLVCPARAMSETptr);
ZLVLIBAPI ZLVPARAMSETptr ZLVLparamsetcreate(ZLVCENVptr env, int *status_p);
ZLVLIBAPI int ZLVLparamsetdel(ZLVCENVptr env, ZLVPARAMSETptr, int);
ZLVLIBAPI int ZLVLparamsetfree(ZLVCENVptr env, ZLVPARAMSETptr *);
ZLVLIBAPI int ZLVLparamsetgetdbl(ZLVCENVptr env, ZLVCPARAMSETptr, int, double *);
ZLVLIBAPI int ZLVLparamsetgetids(ZLVCENVptr env, ZLVCPARAMSETptr, int *, int *, int, int *);
ZLVLIBAPI int ZLVLparamsetgetint(ZLVCENVptr env, ZLVCPARAMSETptr, int, ZLVINT *);
ZLVLIBAPI int ZLVLparamsetgetlong(ZLVCENVptr env, ZLVCPARAMSETptr, int, ZLVLONG *);
ZLVLIBAPI int ZLVLparamsetgetstr(ZLVCENVptr env, ZLVCPARAMSETptr, int, char *);
ZLVLIBAPI int ZLVLparamsetreadcopy(ZLVENVptr env, ZLVPARAMSETptr, const char *);
ZLVLIBAPI int ZLVLparamsetwrite(ZLVCENVptr env, ZLVCPARAMSETptr, const char *);
ZLVLIBAPI int ZLVLpivot(ZLVCENVptr env, ZLVLPptr lp, int, int, int);
ZLVLIBAPI int ZLVLpivotin(ZLVCENVptr env, ZLVLPptr lp, const int *, int);
ZLVLIBAPI int ZLVLpivotout(ZLVCENVptr env, ZLVLPptr lp, const int *, int);
ZLVLIBAPI int ZLVLpperwrite(ZLVCENVptr env, ZLVLPptr lp, const char *, double);
ZLVLIBAPI int ZLVLpratio(ZLVCENVptr env, ZLVLPptr lp, int *, int, double *, double *, int *, int *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVLpreaddrows(ZLVCENVptr env, ZLVLPptr lp, int, ZLVLNNZ, const double *, const char *, const ZLVLNNZ *, const int *, const double *, const char *const *);
ZLVLIBAPI int ZLVLprechgobj(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const double *);
ZLVLIBAPI int ZLVLpreslvwrite(ZLVCENVptr env, ZLVLPptr lp, const char *, double *);
ZLVLIBAPI int ZLVLpresolve(ZLVCENVptr env, ZLVLPptr lp, int);
ZLVLIBAPI int ZLVLprimopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLqpdjfrompi(ZLVCENVptr env, ZLVCLPptr lp, const double *, const double *, double *);
ZLVLIBAPI int ZLVLqpuncrushpi(ZLVCENVptr env, ZLVCLPptr lp, double *, const double *, const double *);
ZLVLIBAPI int ZLVLreadcopyannotations(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVLreadcopybase(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVLreadcopyparam(ZLVENVptr env, const char *);
ZLVLIBAPI int ZLVLreadcopyprob(ZLVCENVptr env, ZLVLPptr lp, const char *, const char *);
ZLVLIBAPI int ZLVLreadcopysol(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVLreadcopystartinfo(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVLrefineconflict(ZLVCENVptr env, ZLVLPptr lp, int *, int *);
ZLVLIBAPI int ZLVLrefineconflictext(ZLVCENVptr env, ZLVLPptr lp, ZLVLNNZ, ZLVLNNZ, const double *, const ZLVLNNZ *, const int *, const char *);
ZLVLIBAPI int ZLVLrhssa(ZLVCENVptr env, ZLVCLPptr lp, int, int, double *, double *);
ZLVLIBAPI int ZLVLrobustopt(ZLVCENVptr env, ZLVLPptr lp, ZLVLPptr, ZLVLPptr, double, const double *);
ZLVLIBAPI int ZLVLsetdblannotations(ZLVCENVptr env, ZLVLPptr lp, int, int, int, const int *, const double *);
ZLVLIBAPI int ZLVLsetdblparam(ZLVENVptr env, int, double);
ZLVLIBAPI int ZLVLsetdefaults(ZLVENVptr env);
ZLVLIBAPI int ZLVLsetintparam(ZLVENVptr env, int, ZLVINT);
ZLVLIBAPI int ZLVLsetlogfilename(ZLVCENVptr env, const char *, const char *);
ZLVLIBAPI int ZLVLsetlongannotations(ZLVCENVptr env, ZLVLPptr lp, int, int, int, const int *, const ZLVLONG *);
ZLVLIBAPI int ZLVLsetlongparam(ZLVENVptr env, int, ZLVLONG);
ZLVLIBAPI int ZLVLsetlpcallbackfunc(ZLVENVptr env, ZLVlpcallbackfunction, void *);
ZLVLIBAPI int ZLVLsetnetcallbackfunc(ZLVENVptr env, ZLVnetcallbackfunction, void *);
ZLVLIBAPI int ZLVLsetnumobjs(ZLVCENVptr env, ZLVCLPptr lp, int);
ZLVLIBAPI int ZLVLsetphase2(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLsetprofcallbackfunc(ZLVENVptr env, ZLVprofcallbackfunction, void *);
ZLVLIBAPI int ZLVLsetstrparam(ZLVENVptr env, int, const char *);
ZLVLIBAPI int ZLVLsetterminate(ZLVENVptr env, volatile int *);
ZLVLIBAPI int ZLVLsettuningcallbackfunc(ZLVENVptr env, ZLVtuningcallbackfunction, void *);
ZLVLIBAPI int ZLVLsiftopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLslackfromx(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *);
ZLVLIBAPI int ZLVLsolninfo(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, int *, int *);
ZLVLIBAPI int ZLVLsolution(ZLVCENVptr env, ZLVCLPptr lp, int *, double *, double *, double *, double *, double *);
ZLVLIBAPI int ZLVLsolwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *);
ZLVLIBAPI int ZLVLsolwritesolnpool(ZLVCENVptr env, ZLVCLPptr lp, int, const char *);
ZLVLIBAPI int ZLVLsolwritesolnpoolall(ZLVCENVptr env, ZLVCLPptr lp, const char *);
ZLVLIBAPI int ZLVLstrongbranch(ZLVCENVptr env, ZLVLPptr lp, const int *, int, double *, double *, ZLVLCNT);
ZLVLIBAPI int ZLVLtightenbds(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const char *, const double *);
ZLVLIBAPI int ZLVLtuneparam(ZLVENVptr env, ZLVLPptr lp, int, const int *, const int *, int, const int *, const double *, int, const int *, const char *const *, int *);
ZLVLIBAPI int ZLVLtuneparamprobset(ZLVENVptr env, int, const char *const *, const char *const *, int, const int *, const int *, int, const int *, const double *, int, const int *, const char *const *, int *);
ZLVLIBAPI int ZLVLuncrushform(ZLVCENVptr env, ZLVCLPptr lp, int, const int *, const double *, int *, double *, int *, double *);
ZLVLIBAPI int ZLVLuncrushpi(ZLVCENVptr env, ZLVCLPptr lp, double *, const double *);
ZLVLIBAPI int ZLVLuncrushx(ZLVCENVptr env, ZLVCLPptr lp, double *, const double *);
ZLVLIBAPI int ZLVLunscaleprob(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI const char *ZLVLversion(ZLVCENVptr env);
ZLVLIBAPI int ZLVLversionnumber(ZLVCENVptr env, int *);
ZLVLIBAPI int ZLVLwriteannotations(ZLVCENVptr env, ZLVCLPptr lp, const char *);
ZLVLIBAPI int ZLVLwritebendersannotation(ZLVCENVptr env, ZLVCLPptr lp, const char *);
ZLVLIBAPI int ZLVLwriteparam(ZLVCENVptr env, const char *);
ZLVLIBAPI int ZLVLwriteprob(ZLVCENVptr env, ZLVCLPptr lp, const char *, const char *);

/* Indicator group, ZLV width. */
ZLVLIBAPI int ZLVaddindconstr(ZLVCENVptr env, ZLVLPptr lp, int, int, int, double, int, const int *, const double *, const char *);

/* Indicator group, ZLVS width. */
ZLVLIBAPI int ZLVSaddindconstr(ZLVCENVptr env, ZLVLPptr lp, int, int, int, double, int, const int *, const double *, const char *);

/* Indicator group, ZLVL width. */
ZLVLIBAPI int ZLVLaddindconstr(ZLVCENVptr env, ZLVLPptr lp, int, int, int, double, int, const int *, const double *, const char *);

/* MIP group, ZLV width. */
ZLVLIBAPI int ZLVaddindconstraints(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const int *, const int *, ZLVNNZ, const double *, const char *, const ZLVNNZ *, const int *, const double *, char **);
ZLVLIBAPI int ZLVaddlazyconstraints(ZLVCENVptr env, ZLVLPptr lp, int, ZLVNNZ, const double *, const char *, const ZLVNNZ *, const int *, const double *, char **);
ZLVLIBAPI int ZLVaddmipstarts(ZLVCENVptr env, ZLVLPptr lp, int, ZLVNNZ, const ZLVNNZ *, const int *, const double *, const int *, char **);
ZLVLIBAPI int ZLVaddsolnpooldivfilter(ZLVCENVptr env, ZLVLPptr lp, double, double, int, const int *, const double *, const double *, const char *);
ZLVLIBAPI int ZLVaddsolnpoolrngfilter(ZLVCENVptr env, ZLVLPptr lp, double, double, int, const int *, const double *, const char *);
ZLVLIBAPI int ZLVaddsos(ZLVCENVptr env, ZLVLPptr lp, int, ZLVNNZ, const char *, const ZLVNNZ *, const int *, const double *, char **);
ZLVLIBAPI int ZLVaddusercuts(ZLVCENVptr env, ZLVLPptr lp, int, ZLVNNZ, const double *, const char *, const ZLVNNZ *, const int *, const double *, char **);
ZLVLIBAPI int ZLVbendersopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVbranchcallbackbranchasZELVO(ZLVCENVptr env, void *, int, int, void *, ZLVCNT *);
ZLVLIBAPI int ZLVbranchcallbackbranchbds(ZLVCENVptr env, void *, int, int, const int *, const char *, const double *, double, void *, ZLVCNT *);
ZLVLIBAPI int ZLVbranchcallbackbranchconstraints(ZLVCENVptr env, void *, int, int, ZLVNNZ, const double *, const char *, const ZLVNNZ *, const int *, const double *, double, void *, ZLVCNT *);
ZLVLIBAPI int ZLVbranchcallbackbranchgeneral(ZLVCENVptr env, void *, int, int, const int *, const char *, const double *, int, ZLVNNZ, const double *, const char *, const ZLVNNZ *, const int *, const double *, double, void *, ZLVCNT *);
ZLVLIBAPI int ZLVcallbacksetnodeuserhandle(ZLVCENVptr env, void *, int, ZLVCNT, void *, void **);
ZLVLIBAPI int ZLVcallbacksetuserhandle(ZLVCENVptr env, void *, int, void *, void **);
ZLVLIBAPI int ZLVchgctype(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const char *);
ZLVLIBAPI int ZLVchgmipstarts(ZLVCENVptr env, ZLVLPptr lp, int, const int *, ZLVNNZ, const ZLVNNZ *, const int *, const double *, const int *);
ZLVLIBAPI int ZLVcopyctype(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVcopyorder(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const int *, const int *);
ZLVLIBAPI int ZLVcopysos(ZLVCENVptr env, ZLVLPptr lp, int, ZLVNNZ, const char *, const ZLVNNZ *, const int *, const double *, char **);
ZLVLIBAPI int ZLVcutcallbackadd(ZLVCENVptr env, void *, int, int, double, int, const int *, const double *, int);
ZLVLIBAPI int ZLVcutcallbackaddlocal(ZLVCENVptr env, void *, int, int, double, int, const int *, const double *);
ZLVLIBAPI int ZLVdelindconstrs(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVdelmipstarts(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVdelsetmipstarts(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVdelsetsolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVdelsetsolnpoolsolns(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVdelsetsos(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVdelsolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVdelsolnpoolsolns(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVdelsos(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVfltwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *);
ZLVLIBAPI int ZLVfreelazyconstraints(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVfreeusercuts(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVgetbestobjval(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVgetbranchcallbackfunc(ZLVCENVptr env, ZLVbranchcallbackfunction *, void **);
ZLVLIBAPI int ZLVgetbranchnosolncallbackfunc(ZLVCENVptr env, ZLVbranchcallbackfunction *, void **);
ZLVLIBAPI int ZLVgetcallbackbranchconstraints(ZLVCENVptr env, void *, int, int, int *, ZLVNNZ *, double *, char *, ZLVNNZ *, int *, double *, ZLVNNZ, ZLVNNZ *);
ZLVLIBAPI int ZLVgetcallbackctype(ZLVCENVptr env, void *, int, char *, int, int);
ZLVLIBAPI int ZLVgetcallbackgloballb(ZLVCENVptr env, void *, int, double *, int, int);
ZLVLIBAPI int ZLVgetcallbackglobalub(ZLVCENVptr env, void *, int, double *, int, int);
ZLVLIBAPI int ZLVgetcallbackincumbent(ZLVCENVptr env, void *, int, double *, int, int);
ZLVLIBAPI int ZLVgetcallbackindicatorinfo(ZLVCENVptr env, void *, int, int, int, void *);
ZLVLIBAPI int ZLVgetcallbacklp(ZLVCENVptr env, void *, int, ZLVCLPptr *);
ZLVLIBAPI int ZLVgetcallbacknodeinfo(ZLVCENVptr env, void *, int, ZLVCNT, int, void *);
ZLVLIBAPI int ZLVgetcallbacknodeintfeas(ZLVCENVptr env, void *, int, int *, int, int);
ZLVLIBAPI int ZLVgetcallbacknodelb(ZLVCENVptr env, void *, int, double *, int, int);
ZLVLIBAPI int ZLVgetcallbacknodelp(ZLVCENVptr env, void *, int, ZLVLPptr *);
ZLVLIBAPI int ZLVgetcallbacknodeobjval(ZLVCENVptr env, void *, int, double *);
ZLVLIBAPI int ZLVgetcallbacknodestat(ZLVCENVptr env, void *, int, int *);
ZLVLIBAPI int ZLVgetcallbacknodeub(ZLVCENVptr env, void *, int, double *, int, int);
ZLVLIBAPI int ZLVgetcallbacknodex(ZLVCENVptr env, void *, int, double *, int, int);
ZLVLIBAPI int ZLVgetcallbackorder(ZLVCENVptr env, void *, int, int *, int *, int, int);
ZLVLIBAPI int ZLVgetcallbackpseudocosts(ZLVCENVptr env, void *, int, double *, double *, int, int);
ZLVLIBAPI int ZLVgetcallbackseqinfo(ZLVCENVptr env, void *, int, ZLVCNT, int, void *);
ZLVLIBAPI int ZLVgetcallbacksosinfo(ZLVCENVptr env, void *, int, int, int, int, void *);
ZLVLIBAPI int ZLVgetctype(ZLVCENVptr env, ZLVCLPptr lp, char *, int, int);
ZLVLIBAPI int ZLVgetcutoff(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVgetdeletenodecallbackfunc(ZLVCENVptr env, ZLVdeletenodecallbackfunction *, void **);
ZLVLIBAPI int ZLVgetheuristiccallbackfunc(ZLVCENVptr env, ZLVheuristiccallbackfunction *, void **);
ZLVLIBAPI int ZLVgetincumbentcallbackfunc(ZLVCENVptr env, ZLVincumbentcallbackfunction *, void **);
ZLVLIBAPI int ZLVgetindconstr(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, int *, double *, char *, int *, double *, int, int *, int);
ZLVLIBAPI int ZLVgetindconstraints(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, int *, ZLVNNZ *, double *, char *, ZLVNNZ *, int *, double *, ZLVNNZ, ZLVNNZ *, int, int);
ZLVLIBAPI int ZLVgetindconstrindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVgetindconstrinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *, int, int);
ZLVLIBAPI int ZLVgetindconstrname(ZLVCENVptr env, ZLVCLPptr lp, char *, ZLVSIZE, ZLVSIZE *, int);
ZLVLIBAPI int ZLVgetindconstrslack(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVgetinfocallbackfunc(ZLVCENVptr env, ZLVcallbackfunctionlegacy *, void **);
ZLVLIBAPI int ZLVgetlazyconstraintcallbackfunc(ZLVCENVptr env, ZLVcutcallbackfunction *, void **);
ZLVLIBAPI int ZLVgetmipcallbackfunc(ZLVCENVptr env, ZLVcallbackfunctionlegacy *, void **);
ZLVLIBAPI ZLVCNT ZLVgetmipitcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetmiprelgap(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVgetmipstartindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVgetmipstartname(ZLVCENVptr env, ZLVCLPptr lp, char **, char *, ZLVSIZE, ZLVSIZE *, int, int);
ZLVLIBAPI int ZLVgetmipstarts(ZLVCENVptr env, ZLVCLPptr lp, ZLVNNZ *, ZLVNNZ *, int *, double *, int *, ZLVNNZ, ZLVNNZ *, int, int);
ZLVLIBAPI int ZLVgetnodecallbackfunc(ZLVCENVptr env, ZLVnodecallbackfunction *, void **);
ZLVLIBAPI ZLVCNT ZLVgetnodecnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVCNT ZLVgetnodeint(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVCNT ZLVgetnodeleftcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnumbin(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnumcuts(ZLVCENVptr env, ZLVCLPptr lp, int, int *);
ZLVLIBAPI int ZLVgetnumindconstrs(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnumint(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnumlazyconstraints(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnummipstarts(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnumsemicont(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnumsemiint(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnumsos(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnumusercuts(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetorder(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, int *, int *, int, int *);
ZLVLIBAPI int ZLVgetsolnpooldivfilter(ZLVCENVptr env, ZLVCLPptr lp, double *, double *, int *, int *, double *, double *, int, int *, int);
ZLVLIBAPI int ZLVgetsolnpoolfilterindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVgetsolnpoolfiltername(ZLVCENVptr env, ZLVCLPptr lp, char *, ZLVSIZE, ZLVSIZE *, int);
ZLVLIBAPI int ZLVgetsolnpoolfiltertype(ZLVCENVptr env, ZLVCLPptr lp, int *, int);
ZLVLIBAPI int ZLVgetsolnpoolmeanobjval(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVgetsolnpoolnumfilters(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetsolnpoolnumreplaced(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetsolnpoolnumsolns(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetsolnpoolobjval(ZLVCENVptr env, ZLVCLPptr lp, int, double *);
ZLVLIBAPI int ZLVgetsolnpoolqconstrslack(ZLVCENVptr env, ZLVCLPptr lp, int, double *, int, int);
ZLVLIBAPI int ZLVgetsolnpoolrngfilter(ZLVCENVptr env, ZLVCLPptr lp, double *, double *, int *, int *, double *, int, int *, int);
ZLVLIBAPI int ZLVgetsolnpoolslack(ZLVCENVptr env, ZLVCLPptr lp, int, double *, int, int);
ZLVLIBAPI int ZLVgetsolnpoolsolnindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVgetsolnpoolsolnname(ZLVCENVptr env, ZLVCLPptr lp, char *, ZLVSIZE, ZLVSIZE *, int);
ZLVLIBAPI int ZLVgetsolnpoolx(ZLVCENVptr env, ZLVCLPptr lp, int, double *, int, int);
ZLVLIBAPI int ZLVgetsolvecallbackfunc(ZLVCENVptr env, ZLVsolvecallbackfunction *, void **);
ZLVLIBAPI int ZLVgetsos(ZLVCENVptr env, ZLVCLPptr lp, ZLVNNZ *, char *, ZLVNNZ *, int *, double *, ZLVNNZ, ZLVNNZ *, int, int);
ZLVLIBAPI int ZLVgetsosindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVgetsosinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *, int, int);
ZLVLIBAPI int ZLVgetsosname(ZLVCENVptr env, ZLVCLPptr lp, char **, char *, ZLVSIZE, ZLVSIZE *, int, int);
ZLVLIBAPI int ZLVgetsubmethod(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetsubstat(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetusercutcallbackfunc(ZLVCENVptr env, ZLVcutcallbackfunction *, void **);
ZLVLIBAPI int ZLVindconstrslackfromx(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *);
ZLVLIBAPI int ZLVmipopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVordread(ZLVCENVptr env, const char *, int, char **, int *, int *, int *, int *);
ZLVLIBAPI int ZLVordwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *);
ZLVLIBAPI int ZLVpopulate(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVreadcopymipstarts(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVreadcopyorder(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVreadcopysolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVrefinemipstartconflict(ZLVCENVptr env, ZLVLPptr lp, int, int *, int *);
ZLVLIBAPI int ZLVrefinemipstartconflictext(ZLVCENVptr env, ZLVLPptr lp, int, ZLVNNZ, ZLVNNZ, const double *, const ZLVNNZ *, const int *, const char *);
ZLVLIBAPI int ZLVsetbranchcallbackfunc(ZLVENVptr env, ZLVbranchcallbackfunction, void *);
ZLVLIBAPI int ZLVsetbranchnosolncallbackfunc(ZLVENVptr env, ZLVbranchcallbackfunction, void *);
ZLVLIBAPI int ZLVsetdeletenodecallbackfunc(ZLVENVptr env, ZLVdeletenodecallbackfunction, void *);
ZLVLIBAPI int ZLVsetheuristiccallbackfunc(ZLVENVptr env, ZLVheuristiccallbackfunction, void *);
ZLVLIBAPI int ZLVsetincumbentcallbackfunc(ZLVENVptr env, ZLVincumbentcallbackfunction, void *);
ZLVLIBAPI int ZLVsetinfocallbackfunc(ZLVENVptr env, ZLVcallbackfunctionlegacy, void *);
ZLVLIBAPI int ZLVsetlazyconstraintcallbackfunc(ZLVENVptr env, ZLVcutcallbackfunction, void *);
ZLVLIBAPI int ZLVsetmipcallbackfunc(ZLVENVptr env, ZLVcallbackfunctionlegacy, void *);
ZLVLIBAPI int ZLVsetnodecallbackfunc(ZLVENVptr env, ZLVnodecallbackfunction, void *);
ZLVLIBAPI int ZLVsetsolvecallbackfunc(ZLVENVptr env, ZLVsolvecallbackfunction, void *);
ZLVLIBAPI int ZLVsetusercutcallbackfunc(ZLVENVptr env, ZLVcutcallbackfunction, void *);
ZLVLIBAPI int ZLVwritemipstarts(ZLVCENVptr env, ZLVCLPptr lp, const char *, int, int);

/* MIP group, ZLVS width. */
ZLVLIBAPI int ZLVSaddindconstraints(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const int *, const int *, ZLVSNNZ, const double *, const char *, const ZLVSNNZ *, const int *, const double *, const char *const *);
ZLVLIBAPI int ZLVSaddlazyconstraints(ZLVCENVptr env, ZLVLPptr lp, int, ZLVSNNZ, const double *, const char *, const ZLVSNNZ *, const int *, const double *, const char *const *);
ZLVLIBAPI int ZLVSaddmipstarts(ZLVCENVptr env, ZLVLPptr lp, int, ZLVSNNZ, const ZLVSNNZ *, const int *, const double *, const int *, const char *const *);
ZLVLIBAPI int ZLVSaddsolnpooldivfilter(ZLVCENVptr env, ZLVLPptr lp, double, double, int, const int *, const double *, const double *, const char *);
ZLVLIBAPI int ZLVSaddsolnpoolrngfilter(ZLVCENVptr env, ZLVLPptr lp, double, double, int, const int *, const double *, const char *);
ZLVLIBAPI int ZLVSaddsos(ZLVCENVptr env, ZLVLPptr lp, int, ZLVSNNZ, const char *, const ZLVSNNZ *, const int *, const double *, const char *const *);
ZLVLIBAPI int ZLVSaddusercuts(ZLVCENVptr env, ZLVLPptr lp, int, ZLVSNNZ, const double *, const char *, const ZLVSNNZ *, const int *, const double *, const char *const *);
ZLVLIBAPI int ZLVSbendersopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVSbranchcallbackbranchasZELVO(ZLVCENVptr env, void *, int, int, void *, ZLVSCNT *);
ZLVLIBAPI int ZLVSbranchcallbackbranchbds(ZLVCENVptr env, void *, int, int, const int *, const char *, const double *, double, void *, ZLVSCNT *);
ZLVLIBAPI int ZLVSbranchcallbackbranchconstraints(ZLVCENVptr env, void *, int, int, ZLVSNNZ, const double *, const char *, const ZLVSNNZ *, const int *, const double *, double, void *, ZLVSCNT *);
ZLVLIBAPI int ZLVSbranchcallbackbranchgeneral(ZLVCENVptr env, void *, int, int, const int *, const char *, const double *, int, ZLVSNNZ, const double *, const char *, const ZLVSNNZ *, const int *, const double *, double, void *, ZLVSCNT *);
ZLVLIBAPI int ZLVScallbacksetnodeuserhandle(ZLVCENVptr env, void *, int, ZLVSCNT, void *, void **);
ZLVLIBAPI int ZLVScallbacksetuserhandle(ZLVCENVptr env, void *, int, void *, void **);
ZLVLIBAPI int ZLVSchgctype(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const char *);
ZLVLIBAPI int ZLVSchgmipstarts(ZLVCENVptr env, ZLVLPptr lp, int, const int *, ZLVSNNZ, const ZLVSNNZ *, const int *, const double *, const int *);
ZLVLIBAPI int ZLVScopyctype(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVScopyorder(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const int *, const int *);
ZLVLIBAPI int ZLVScopysos(ZLVCENVptr env, ZLVLPptr lp, int, ZLVSNNZ, const char *, const ZLVSNNZ *, const int *, const double *, const char *const *);
ZLVLIBAPI int ZLVScutcallbackadd(ZLVCENVptr env, void *, int, int, double, int, const int *, const double *, int);
ZLVLIBAPI int ZLVScutcallbackaddlocal(ZLVCENVptr env, void *, int, int, double, int, const int *, const double *);
ZLVLIBAPI int ZLVSdelindconstrs(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVSdelmipstarts(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVSdelsetmipstarts(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVSdelsetsolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVSdelsetsolnpoolsolns(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVSdelsetsos(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVSdelsolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVSdelsolnpoolsolns(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVSdelsos(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVSfltwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *);
ZLVLIBAPI int ZLVSfreelazyconstraints(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVSfreeusercuts(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVSgetbestobjval(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVSgetbranchcallbackfunc(ZLVCENVptr env, ZLVbranchcallbackfunction *, void **);
ZLVLIBAPI int ZLVSgetbranchnosolncallbackfunc(ZLVCENVptr env, ZLVbranchcallbackfunction *, void **);
ZLVLIBAPI int ZLVSgetcallbackbranchconstraints(ZLVCENVptr env, void *, int, int, int *, ZLVSNNZ *, double *, char *, ZLVSNNZ *, int *, double *, ZLVSNNZ, ZLVSNNZ *);
ZLVLIBAPI int ZLVSgetcallbackctype(ZLVCENVptr env, void *, int, char *, int, int);
ZLVLIBAPI int ZLVSgetcallbackgloballb(ZLVCENVptr env, void *, int, double *, int, int);
ZLVLIBAPI int ZLVSgetcallbackglobalub(ZLVCENVptr env, void *, int, double *, int, int);
ZLVLIBAPI int ZLVSgetcallbackincumbent(ZLVCENVptr env, void *, int, double *, int, int);
ZLVLIBAPI int ZLVSgetcallbackindicatorinfo(ZLVCENVptr env, void *, int, int, int, void *);
ZLVLIBAPI int ZLVSgetcallbacklp(ZLVCENVptr env, void *, int, ZLVCLPptr *);
ZLVLIBAPI int ZLVSgetcallbacknodeinfo(ZLVCENVptr env, void *, int, ZLVSCNT, int, void *);
ZLVLIBAPI int ZLVSgetcallbacknodeintfeas(ZLVCENVptr env, void *, int, int *, int, int);
ZLVLIBAPI int ZLVSgetcallbacknodelb(ZLVCENVptr env, void *, int, double *, int, int);
ZLVLIBAPI int ZLVSgetcallbacknodelp(ZLVCENVptr env, void *, int, ZLVLPptr *);
ZLVLIBAPI int ZLVSgetcallbacknodeobjval(ZLVCENVptr env, void *, int, double *);
ZLVLIBAPI int ZLVSgetcallbacknodestat(ZLVCENVptr env, void *, int, int *);
ZLVLIBAPI int ZLVSgetcallbacknodeub(ZLVCENVptr env, void *, int, double *, int, int);
ZLVLIBAPI int ZLVSgetcallbacknodex(ZLVCENVptr env, void *, int, double *, int, int);
ZLVLIBAPI int ZLVSgetcallbackorder(ZLVCENVptr env, void *, int, int *, int *, int, int);
ZLVLIBAPI int ZLVSgetcallbackpseudocosts(ZLVCENVptr env, void *, int, double *, double *, int, int);
ZLVLIBAPI int ZLVSgetcallbackseqinfo(ZLVCENVptr env, void *, int, ZLVSCNT, int, void *);
ZLVLIBAPI int ZLVSgetcallbacksosinfo(ZLVCENVptr env, void *, int, int, int, int, void *);
ZLVLIBAPI int ZLVSgetctype(ZLVCENVptr env, ZLVCLPptr lp, char *, int, int);
ZLVLIBAPI int ZLVSgetcutoff(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVSgetdeletenodecallbackfunc(ZLVCENVptr env, ZLVdeletenodecallbackfunction *, void **);
ZLVLIBAPI int ZLVSgetheuristiccallbackfunc(ZLVCENVptr env, ZLVheuristiccallbackfunction *, void **);
ZLVLIBAPI int ZLVSgetincumbentcallbackfunc(ZLVCENVptr env, ZLVincumbentcallbackfunction *, void **);
ZLVLIBAPI int ZLVSgetindconstr(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, int *, double *, char *, int *, double *, int, int *, int);
ZLVLIBAPI int ZLVSgetindconstraints(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, int *, ZLVSNNZ *, double *, char *, ZLVSNNZ *, int *, double *, ZLVSNNZ, ZLVSNNZ *, int, int);
ZLVLIBAPI int ZLVSgetindconstrindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVSgetindconstrinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *, int, int);
ZLVLIBAPI int ZLVSgetindconstrname(ZLVCENVptr env, ZLVCLPptr lp, char *, ZLVSSIZE, ZLVSSIZE *, int);
ZLVLIBAPI int ZLVSgetindconstrslack(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVSgetinfocallbackfunc(ZLVCENVptr env, ZLVcallbackfunctionlegacy *, void **);
ZLVLIBAPI int ZLVSgetlazyconstraintcallbackfunc(ZLVCENVptr env, ZLVcutcallbackfunction *, void **);
ZLVLIBAPI int ZLVSgetmipcallbackfunc(ZLVCENVptr env, ZLVcallbackfunctionlegacy *, void **);
ZLVLIBAPI ZLVSCNT ZLVSgetmipitcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetmiprelgap(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVSgetmipstartindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVSgetmipstartname(ZLVCENVptr env, ZLVCLPptr lp, char **, char *, ZLVSSIZE, ZLVSSIZE *, int, int);
ZLVLIBAPI int ZLVSgetmipstarts(ZLVCENVptr env, ZLVCLPptr lp, ZLVSNNZ *, ZLVSNNZ *, int *, double *, int *, ZLVSNNZ, ZLVSNNZ *, int, int);
ZLVLIBAPI int ZLVSgetnodecallbackfunc(ZLVCENVptr env, ZLVnodecallbackfunction *, void **);
ZLVLIBAPI ZLVSCNT ZLVSgetnodecnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVSCNT ZLVSgetnodeint(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVSCNT ZLVSgetnodeleftcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnumbin(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnumcuts(ZLVCENVptr env, ZLVCLPptr lp, int, int *);
ZLVLIBAPI int ZLVSgetnumindconstrs(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnumint(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnumlazyconstraints(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnummipstarts(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnumsemicont(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnumsemiint(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnumsos(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnumusercuts(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetorder(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, int *, int *, int, int *);
ZLVLIBAPI int ZLVSgetsolnpooldivfilter(ZLVCENVptr env, ZLVCLPptr lp, double *, double *, int *, int *, double *, double *, int, int *, int);
ZLVLIBAPI int ZLVSgetsolnpoolfilterindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVSgetsolnpoolfiltername(ZLVCENVptr env, ZLVCLPptr lp, char *, ZLVSSIZE, ZLVSSIZE *, int);
ZLVLIBAPI int ZLVSgetsolnpoolfiltertype(ZLVCENVptr env, ZLVCLPptr lp, int *, int);
ZLVLIBAPI int ZLVSgetsolnpoolmeanobjval(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVSgetsolnpoolnumfilters(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetsolnpoolnumreplaced(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetsolnpoolnumsolns(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetsolnpoolobjval(ZLVCENVptr env, ZLVCLPptr lp, int, double *);
ZLVLIBAPI int ZLVSgetsolnpoolqconstrslack(ZLVCENVptr env, ZLVCLPptr lp, int, double *, int, int);
ZLVLIBAPI int ZLVSgetsolnpoolrngfilter(ZLVCENVptr env, ZLVCLPptr lp, double *, double *, int *, int *, double *, int, int *, int);
ZLVLIBAPI int ZLVSgetsolnpoolslack(ZLVCENVptr env, ZLVCLPptr lp, int, double *, int, int);
ZLVLIBAPI int ZLVSgetsolnpoolsolnindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVSgetsolnpoolsolnname(ZLVCENVptr env, ZLVCLPptr lp, char *, ZLVSSIZE, ZLVSSIZE *, int);
ZLVLIBAPI int ZLVSgetsolnpoolx(ZLVCENVptr env, ZLVCLPptr lp, int, double *, int, int);
ZLVLIBAPI int ZLVSgetsolvecallbackfunc(ZLVCENVptr env, ZLVsolvecallbackfunction *, void **);
ZLVLIBAPI int ZLVSgetsos(ZLVCENVptr env, ZLVCLPptr lp, ZLVSNNZ *, char *, ZLVSNNZ *, int *, double *, ZLVSNNZ, ZLVSNNZ *, int, int);
ZLVLIBAPI int ZLVSgetsosindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVSgetsosinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *, int, int);
ZLVLIBAPI int ZLVSgetsosname(ZLVCENVptr env, ZLVCLPptr lp, char **, char *, ZLVSSIZE, ZLVSSIZE *, int, int);
ZLVLIBAPI int ZLVSgetsubmethod(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetsubstat(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetusercutcallbackfunc(ZLVCENVptr env, ZLVcutcallbackfunction *, void **);
ZLVLIBAPI int ZLVSindconstrslackfromx(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *);
ZLVLIBAPI int ZLVSmipopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVSordread(ZLVCENVptr env, const char *, int, const char *const *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVSordwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *);
ZLVLIBAPI int ZLVSpopulate(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVSreadcopymipstarts(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVSreadcopyorder(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVSreadcopysolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVSrefinemipstartconflict(ZLVCENVptr env, ZLVLPptr lp, int, int *, int *);
ZLVLIBAPI int ZLVSrefinemipstartconflictext(ZLVCENVptr env, ZLVLPptr lp, int, ZLVSNNZ, ZLVSNNZ, const double *, const ZLVSNNZ *, const int *, const char *);
ZLVLIBAPI int ZLVSsetbranchcallbackfunc(ZLVENVptr env, ZLVbranchcallbackfunction, void *);
ZLVLIBAPI int ZLVSsetbranchnosolncallbackfunc(ZLVENVptr env, ZLVbranchcallbackfunction, void *);
ZLVLIBAPI int ZLVSsetdeletenodecallbackfunc(ZLVENVptr env, ZLVdeletenodecallbackfunction, void *);
ZLVLIBAPI int ZLVSsetheuristiccallbackfunc(ZLVENVptr env, ZLVheuristiccallbackfunction, void *);
ZLVLIBAPI int ZLVSsetincumbentcallbackfunc(ZLVENVptr env, ZLVincumbentcallbackfunction, void *);
ZLVLIBAPI int ZLVSsetinfocallbackfunc(ZLVENVptr env, ZLVcallbackfunctionlegacy, void *);
ZLVLIBAPI int ZLVSsetlazyconstraintcallbackfunc(ZLVENVptr env, ZLVcutcallbackfunction, void *);
ZLVLIBAPI int ZLVSsetmipcallbackfunc(ZLVENVptr env, ZLVcallbackfunctionlegacy, void *);
ZLVLIBAPI int ZLVSsetnodecallbackfunc(ZLVENVptr env, ZLVnodecallbackfunction, void *);
ZLVLIBAPI int ZLVSsetsolvecallbackfunc(ZLVENVptr env, ZLVsolvecallbackfunction, void *);
ZLVLIBAPI int ZLVSsetusercutcallbackfunc(ZLVENVptr env, ZLVcutcallbackfunction, void *);
ZLVLIBAPI int ZLVSwritemipstarts(ZLVCENVptr env, ZLVCLPptr lp, const char *, int, int);

/* MIP group, ZLVL width. */
ZLVLIBAPI int ZLVLaddindconstraints(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const int *, const int *, ZLVLNNZ, const double *, const char *, const ZLVLNNZ *, const int *, const double *, const char *const *);
ZLVLIBAPI int ZLVLaddlazyconstraints(ZLVCENVptr env, ZLVLPptr lp, int, ZLVLNNZ, const double *, const char *, const ZLVLNNZ *, const int *, const double *, const char *const *);
ZLVLIBAPI int ZLVLaddmipstarts(ZLVCENVptr env, ZLVLPptr lp, int, ZLVLNNZ, const ZLVLNNZ *, const int *, const double *, const int *, const char *const *);
ZLVLIBAPI int ZLVLaddsolnpooldivfilter(ZLVCENVptr env, ZLVLPptr lp, double, double, int, const int *, const double *, const double *, const char *);
ZLVLIBAPI int ZLVLaddsolnpoolrngfilter(ZLVCENVptr env, ZLVLPptr lp, double, double, int, const int *, const double *, const char *);
ZLVLIBAPI int ZLVLaddsos(ZLVCENVptr env, ZLVLPptr lp, int, ZLVLNNZ, const char *, const ZLVLNNZ *, const int *, const double *, const char *const *);
ZLVLIBAPI int ZLVLaddusercuts(ZLVCENVptr env, ZLVLPptr lp, int, ZLVLNNZ, const double *, const char *, const ZLVLNNZ *, const int *, const double *, const char *const *);
ZLVLIBAPI int ZLVLbendersopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLbranchcallbackbranchasZELVO(ZLVCENVptr env, void *, int, int, void *, ZLVLCNT *);
ZLVLIBAPI int ZLVLbranchcallbackbranchbds(ZLVCENVptr env, void *, int, int, const int *, const char *, const double *, double, void *, ZLVLCNT *);
ZLVLIBAPI int ZLVLbranchcallbackbranchconstraints(ZLVCENVptr env, void *, int, int, ZLVLNNZ, const double *, const char *, const ZLVLNNZ *, const int *, const double *, double, void *, ZLVLCNT *);
ZLVLIBAPI int ZLVLbranchcallbackbranchgeneral(ZLVCENVptr env, void *, int, int, const int *, const char *, const double *, int, ZLVLNNZ, const double *, const char *, const ZLVLNNZ *, const int *, const double *, double, void *, ZLVLCNT *);
ZLVLIBAPI int ZLVLcallbacksetnodeuserhandle(ZLVCENVptr env, void *, int, ZLVLCNT, void *, void **);
ZLVLIBAPI int ZLVLcallbacksetuserhandle(ZLVCENVptr env, void *, int, void *, void **);
ZLVLIBAPI int ZLVLchgctype(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const char *);
ZLVLIBAPI int ZLVLchgmipstarts(ZLVCENVptr env, ZLVLPptr lp, int, const int *, ZLVLNNZ, const ZLVLNNZ *, const int *, const double *, const int *);
ZLVLIBAPI int ZLVLcopyctype(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVLcopyorder(ZLVCENVptr env, ZLVLPptr lp, int, const int *, const int *, const int *);
ZLVLIBAPI int ZLVLcopysos(ZLVCENVptr env, ZLVLPptr lp, int, ZLVLNNZ, const char *, const ZLVLNNZ *, const int *, const double *, const char *const *);
ZLVLIBAPI int ZLVLcutcallbackadd(ZLVCENVptr env, void *, int, int, double, int, const int *, const double *, int);
ZLVLIBAPI int ZLVLcutcallbackaddlocal(ZLVCENVptr env, void *, int, int, double, int, const int *, const double *);
ZLVLIBAPI int ZLVLdelindconstrs(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVLdelmipstarts(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVLdelsetmipstarts(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVLdelsetsolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVLdelsetsolnpoolsolns(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVLdelsetsos(ZLVCENVptr env, ZLVLPptr lp, int *);
ZLVLIBAPI int ZLVLdelsolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVLdelsolnpoolsolns(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVLdelsos(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVLfltwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *);
ZLVLIBAPI int ZLVLfreelazyconstraints(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLfreeusercuts(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLgetbestobjval(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVLgetbranchcallbackfunc(ZLVCENVptr env, ZLVbranchcallbackfunction *, void **);
ZLVLIBAPI int ZLVLgetbranchnosolncallbackfunc(ZLVCENVptr env, ZLVbranchcallbackfunction *, void **);
ZLVLIBAPI int ZLVLgetcallbackbranchconstraints(ZLVCENVptr env, void *, int, int, int *, ZLVLNNZ *, double *, char *, ZLVLNNZ *, int *, double *, ZLVLNNZ, ZLVLNNZ *);
ZLVLIBAPI int ZLVLgetcallbackctype(ZLVCENVptr env, void *, int, char *, int, int);
ZLVLIBAPI int ZLVLgetcallbackgloballb(ZLVCENVptr env, void *, int, double *, int, int);
ZLVLIBAPI int ZLVLgetcallbackglobalub(ZLVCENVptr env, void *, int, double *, int, int);
ZLVLIBAPI int ZLVLgetcallbackincumbent(ZLVCENVptr env, void *, int, double *, int, int);
ZLVLIBAPI int ZLVLgetcallbackindicatorinfo(ZLVCENVptr env, void *, int, int, int, void *);
ZLVLIBAPI int ZLVLgetcallbacklp(ZLVCENVptr env, void *, int, ZLVCLPptr *);
ZLVLIBAPI int ZLVLgetcallbacknodeinfo(ZLVCENVptr env, void *, int, ZLVLCNT, int, void *);
ZLVLIBAPI int ZLVLgetcallbacknodeintfeas(ZLVCENVptr env, void *, int, int *, int, int);
ZLVLIBAPI int ZLVLgetcallbacknodelb(ZLVCENVptr env, void *, int, double *, int, int);
ZLVLIBAPI int ZLVLgetcallbacknodelp(ZLVCENVptr env, void *, int, ZLVLPptr *);
ZLVLIBAPI int ZLVLgetcallbacknodeobjval(ZLVCENVptr env, void *, int, double *);
ZLVLIBAPI int ZLVLgetcallbacknodestat(ZLVCENVptr env, void *, int, int *);
ZLVLIBAPI int ZLVLgetcallbacknodeub(ZLVCENVptr env, void *, int, double *, int, int);
ZLVLIBAPI int ZLVLgetcallbacknodex(ZLVCENVptr env, void *, int, double *, int, int);
ZLVLIBAPI int ZLVLgetcallbackorder(ZLVCENVptr env, void *, int, int *, int *, int, int);
ZLVLIBAPI int ZLVLgetcallbackpseudocosts(ZLVCENVptr env, void *, int, double *, double *, int, int);
ZLVLIBAPI int ZLVLgetcallbackseqinfo(ZLVCENVptr env, void *, int, ZLVLCNT, int, void *);
ZLVLIBAPI int ZLVLgetcallbacksosinfo(ZLVCENVptr env, void *, int, int, int, int, void *);
ZLVLIBAPI int ZLVLgetctype(ZLVCENVptr env, ZLVCLPptr lp, char *, int, int);
ZLVLIBAPI int ZLVLgetcutoff(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVLgetdeletenodecallbackfunc(ZLVCENVptr env, ZLVdeletenodecallbackfunction *, void **);
ZLVLIBAPI int ZLVLgetheuristiccallbackfunc(ZLVCENVptr env, ZLVheuristiccallbackfunction *, void **);
ZLVLIBAPI int ZLVLgetincumbentcallbackfunc(ZLVCENVptr env, ZLVincumbentcallbackfunction *, void **);
ZLVLIBAPI int ZLVLgetindconstr(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, int *, double *, char *, int *, double *, int, int *, int);
ZLVLIBAPI int ZLVLgetindconstraints(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, int *, ZLVLNNZ *, double *, char *, ZLVLNNZ *, int *, double *, ZLVLNNZ, ZLVLNNZ *, int, int);
ZLVLIBAPI int ZLVLgetindconstrindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVLgetindconstrinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *, int, int);
ZLVLIBAPI int ZLVLgetindconstrname(ZLVCENVptr env, ZLVCLPptr lp, char *, ZLVLSIZE, ZLVLSIZE *, int);
ZLVLIBAPI int ZLVLgetindconstrslack(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVLgetinfocallbackfunc(ZLVCENVptr env, ZLVcallbackfunctionlegacy *, void **);
ZLVLIBAPI int ZLVLgetlazyconstraintcallbackfunc(ZLVCENVptr env, ZLVcutcallbackfunction *, void **);
ZLVLIBAPI int ZLVLgetmipcallbackfunc(ZLVCENVptr env, ZLVcallbackfunctionlegacy *, void **);
ZLVLIBAPI ZLVLCNT ZLVLgetmipitcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetmiprelgap(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVLgetmipstartindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVLgetmipstartname(ZLVCENVptr env, ZLVCLPptr lp, char **, char *, ZLVLSIZE, ZLVLSIZE *, int, int);
ZLVLIBAPI int ZLVLgetmipstarts(ZLVCENVptr env, ZLVCLPptr lp, ZLVLNNZ *, ZLVLNNZ *, int *, double *, int *, ZLVLNNZ, ZLVLNNZ *, int, int);
ZLVLIBAPI int ZLVLgetnodecallbackfunc(ZLVCENVptr env, ZLVnodecallbackfunction *, void **);
ZLVLIBAPI ZLVLCNT ZLVLgetnodecnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVLCNT ZLVLgetnodeint(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI ZLVLCNT ZLVLgetnodeleftcnt(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnumbin(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnumcuts(ZLVCENVptr env, ZLVCLPptr lp, int, int *);
ZLVLIBAPI int ZLVLgetnumindconstrs(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnumint(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnumlazyconstraints(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnummipstarts(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnumsemicont(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnumsemiint(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnumsos(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnumusercuts(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetorder(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, int *, int *, int, int *);
ZLVLIBAPI int ZLVLgetsolnpooldivfilter(ZLVCENVptr env, ZLVCLPptr lp, double *, double *, int *, int *, double *, double *, int, int *, int);
ZLVLIBAPI int ZLVLgetsolnpoolfilterindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVLgetsolnpoolfiltername(ZLVCENVptr env, ZLVCLPptr lp, char *, ZLVLSIZE, ZLVLSIZE *, int);
ZLVLIBAPI int ZLVLgetsolnpoolfiltertype(ZLVCENVptr env, ZLVCLPptr lp, int *, int);
ZLVLIBAPI int ZLVLgetsolnpoolmeanobjval(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVLgetsolnpoolnumfilters(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetsolnpoolnumreplaced(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetsolnpoolnumsolns(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetsolnpoolobjval(ZLVCENVptr env, ZLVCLPptr lp, int, double *);
ZLVLIBAPI int ZLVLgetsolnpoolqconstrslack(ZLVCENVptr env, ZLVCLPptr lp, int, double *, int, int);
ZLVLIBAPI int ZLVLgetsolnpoolrngfilter(ZLVCENVptr env, ZLVCLPptr lp, double *, double *, int *, int *, double *, int, int *, int);
ZLVLIBAPI int ZLVLgetsolnpoolslack(ZLVCENVptr env, ZLVCLPptr lp, int, double *, int, int);
ZLVLIBAPI int ZLVLgetsolnpoolsolnindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVLgetsolnpoolsolnname(ZLVCENVptr env, ZLVCLPptr lp, char *, ZLVLSIZE, ZLVLSIZE *, int);
ZLVLIBAPI int ZLVLgetsolnpoolx(ZLVCENVptr env, ZLVCLPptr lp, int, double *, int, int);
ZLVLIBAPI int ZLVLgetsolvecallbackfunc(ZLVCENVptr env, ZLVsolvecallbackfunction *, void **);
ZLVLIBAPI int ZLVLgetsos(ZLVCENVptr env, ZLVCLPptr lp, ZLVLNNZ *, char *, ZLVLNNZ *, int *, double *, ZLVLNNZ, ZLVLNNZ *, int, int);
ZLVLIBAPI int ZLVLgetsosindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVLgetsosinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *, int, int);
ZLVLIBAPI int ZLVLgetsosname(ZLVCENVptr env, ZLVCLPptr lp, char **, char *, ZLVLSIZE, ZLVLSIZE *, int, int);
ZLVLIBAPI int ZLVLgetsubmethod(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetsubstat(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetusercutcallbackfunc(ZLVCENVptr env, ZLVcutcallbackfunction *, void **);
ZLVLIBAPI int ZLVLindconstrslackfromx(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *);
ZLVLIBAPI int ZLVLmipopt(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLordread(ZLVCENVptr env, const char *, int, const char *const *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVLordwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *);
ZLVLIBAPI int ZLVLpopulate(ZLVCENVptr env, ZLVLPptr lp);
ZLVLIBAPI int ZLVLreadcopymipstarts(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVLreadcopyorder(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVLreadcopysolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, const char *);
ZLVLIBAPI int ZLVLrefinemipstartconflict(ZLVCENVptr env, ZLVLPptr lp, int, int *, int *);
ZLVLIBAPI int ZLVLrefinemipstartconflictext(ZLVCENVptr env, ZLVLPptr lp, int, ZLVLNNZ, ZLVLNNZ, const double *, const ZLVLNNZ *, const int *, const char *);
ZLVLIBAPI int ZLVLsetbranchcallbackfunc(ZLVENVptr env, ZLVbranchcallbackfunction, void *);
ZLVLIBAPI int ZLVLsetbranchnosolncallbackfunc(ZLVENVptr env, ZLVbranchcallbackfunction, void *);
ZLVLIBAPI int ZLVLsetdeletenodecallbackfunc(ZLVENVptr env, ZLVdeletenodecallbackfunction, void *);
ZLVLIBAPI int ZLVLsetheuristiccallbackfunc(ZLVENVptr env, ZLVheuristiccallbackfunction, void *);
ZLVLIBAPI int ZLVLsetincumbentcallbackfunc(ZLVENVptr env, ZLVincumbentcallbackfunction, void *);
ZLVLIBAPI int ZLVLsetinfocallbackfunc(ZLVENVptr env, ZLVcallbackfunctionlegacy, void *);
ZLVLIBAPI int ZLVLsetlazyconstraintcallbackfunc(ZLVENVptr env, ZLVcutcallbackfunction, void *);
ZLVLIBAPI int ZLVLsetmipcallbackfunc(ZLVENVptr env, ZLVcallbackfunctionlegacy, void *);
ZLVLIBAPI int ZLVLsetnodecallbackfunc(ZLVENVptr env, ZLVnodecallbackfunction, void *);
ZLVLIBAPI int ZLVLsetsolvecallbackfunc(ZLVENVptr env, ZLVsolvecallbackfunction, void *);
ZLVLIBAPI int ZLVLsetusercutcallbackfunc(ZLVENVptr env, ZLVcutcallbackfunction, void *);
ZLVLIBAPI int ZLVLwritemipstarts(ZLVCENVptr env, ZLVCLPptr lp, const char *, int, int);

/* Network group, ZLV width. */
ZLVLIBAPI int ZLVNETaddarcs(ZLVCENVptr env, ZLVNETptr net, int, const int *, const int *, const double *, const double *, const double *, char **);
ZLVLIBAPI int ZLVNETaddnodes(ZLVCENVptr env, ZLVNETptr net, int, const double *, char **);
ZLVLIBAPI int ZLVNETbasewrite(ZLVCENVptr env, ZLVCNETptr net, const char *);
ZLVLIBAPI int ZLVNETchgarcname(ZLVCENVptr env, ZLVNETptr net, int, const int *, char **);
ZLVLIBAPI int ZLVNETchgarcnodes(ZLVCENVptr env, ZLVNETptr net, int, const int *, const int *, const int *);
ZLVLIBAPI int ZLVNETchgbds(ZLVCENVptr env, ZLVNETptr net, int, const int *, const char *, const double *);
ZLVLIBAPI int ZLVNETchgname(ZLVCENVptr env, ZLVNETptr net, int, int, const char *);
ZLVLIBAPI int ZLVNETchgnodename(ZLVCENVptr env, ZLVNETptr net, int, const int *, char **);
ZLVLIBAPI int ZLVNETchgobj(ZLVCENVptr env, ZLVNETptr net, int, const int *, const double *);
ZLVLIBAPI int ZLVNETchgobjsen(ZLVCENVptr env, ZLVNETptr net, int);
ZLVLIBAPI int ZLVNETchgsupply(ZLVCENVptr env, ZLVNETptr net, int, const int *, const double *);
ZLVLIBAPI int ZLVNETcopybase(ZLVCENVptr env, ZLVNETptr net, const int *, const int *);
ZLVLIBAPI int ZLVNETcopynet(ZLVCENVptr env, ZLVNETptr net, int, int, const double *, char **, int, const int *, const int *, const double *, const double *, const double *, char **);
ZLVLIBAPI ZLVNETptr ZLVNETcreateprob(ZLVENVptr env, int *status_p, const char *);
ZLVLIBAPI int ZLVNETdelarcs(ZLVCENVptr env, ZLVNETptr net, int, int);
ZLVLIBAPI int ZLVNETdelnodes(ZLVCENVptr env, ZLVNETptr net, int, int);
ZLVLIBAPI int ZLVNETdelset(ZLVCENVptr env, ZLVNETptr net, int *, int *);
ZLVLIBAPI int ZLVNETfreeprob(ZLVENVptr env, ZLVNETptr *);
ZLVLIBAPI int ZLVNETgetarcindex(ZLVCENVptr env, ZLVCNETptr net, const char *, int *);
ZLVLIBAPI int ZLVNETgetarcname(ZLVCENVptr env, ZLVCNETptr net, char **, char *, ZLVSIZE, ZLVSIZE *, int, int);
ZLVLIBAPI int ZLVNETgetarcnodes(ZLVCENVptr env, ZLVCNETptr net, int *, int *, int, int);
ZLVLIBAPI int ZLVNETgetbase(ZLVCENVptr env, ZLVCNETptr net, int *, int *);
ZLVLIBAPI int ZLVNETgetdj(ZLVCENVptr env, ZLVCNETptr net, double *, int, int);
ZLVLIBAPI ZLVCNT ZLVNETgetitcnt(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVNETgetlb(ZLVCENVptr env, ZLVCNETptr net, double *, int, int);
ZLVLIBAPI int ZLVNETgetnodearcs(ZLVCENVptr env, ZLVCNETptr net, int *, int *, int *, int, int *, int, int);
ZLVLIBAPI int ZLVNETgetnodeindex(ZLVCENVptr env, ZLVCNETptr net, const char *, int *);
ZLVLIBAPI int ZLVNETgetnodename(ZLVCENVptr env, ZLVCNETptr net, char **, char *, ZLVSIZE, ZLVSIZE *, int, int);
ZLVLIBAPI int ZLVNETgetnumarcs(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVNETgetnumnodes(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVNETgetobj(ZLVCENVptr env, ZLVCNETptr net, double *, int, int);
ZLVLIBAPI int ZLVNETgetobjsen(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVNETgetobjval(ZLVCENVptr env, ZLVCNETptr net, double *);
ZLVLIBAPI ZLVCNT ZLVNETgetphase1cnt(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVNETgetpi(ZLVCENVptr env, ZLVCNETptr net, double *, int, int);
ZLVLIBAPI int ZLVNETgetprobname(ZLVCENVptr env, ZLVCNETptr net, char *, ZLVSIZE, ZLVSIZE *);
ZLVLIBAPI int ZLVNETgetslack(ZLVCENVptr env, ZLVCNETptr net, double *, int, int);
ZLVLIBAPI int ZLVNETgetstat(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVNETgetsupply(ZLVCENVptr env, ZLVCNETptr net, double *, int, int);
ZLVLIBAPI int ZLVNETgetub(ZLVCENVptr env, ZLVCNETptr net, double *, int, int);
ZLVLIBAPI int ZLVNETgetx(ZLVCENVptr env, ZLVCNETptr net, double *, int, int);
ZLVLIBAPI int ZLVNETprimopt(ZLVCENVptr env, ZLVNETptr net);
ZLVLIBAPI int ZLVNETreadcopybase(ZLVCENVptr env, ZLVNETptr net, const char *);
ZLVLIBAPI int ZLVNETreadcopyprob(ZLVCENVptr env, ZLVNETptr net, const char *);
ZLVLIBAPI int ZLVNETsolninfo(ZLVCENVptr env, ZLVCNETptr net, int *, int *);
ZLVLIBAPI int ZLVNETsolution(ZLVCENVptr env, ZLVCNETptr net, int *, double *, double *, double *, double *, double *);
ZLVLIBAPI int ZLVNETwriteprob(ZLVCENVptr env, ZLVCNETptr net, const char *, const char *);

/* Network group, ZLVS width. */
ZLVLIBAPI int ZLVSNETaddarcs(ZLVCENVptr env, ZLVNETptr net, int, const int *, const int *, const double *, const double *, const double *, const char *const *);
ZLVLIBAPI int ZLVSNETaddnodes(ZLVCENVptr env, ZLVNETptr net, int, const double *, const char *const *);
ZLVLIBAPI int ZLVSNETbasewrite(ZLVCENVptr env, ZLVCNETptr net, const char *);
ZLVLIBAPI int ZLVSNETchgarcname(ZLVCENVptr env, ZLVNETptr net, int, const int *, const char *const *);
ZLVLIBAPI int ZLVSNETchgarcnodes(ZLVCENVptr env, ZLVNETptr net, int, const int *, const int *, const int *);
ZLVLIBAPI int ZLVSNETchgbds(ZLVCENVptr env, ZLVNETptr net, int, const int *, const char *, const double *);
ZLVLIBAPI int ZLVSNETchgname(ZLVCENVptr env, ZLVNETptr net, int, int, const char *);
ZLVLIBAPI int ZLVSNETchgnodename(ZLVCENVptr env, ZLVNETptr net, int, const int *, const char *const *);
ZLVLIBAPI int ZLVSNETchgobj(ZLVCENVptr env, ZLVNETptr net, int, const int *, const double *);
ZLVLIBAPI int ZLVSNETchgobjsen(ZLVCENVptr env, ZLVNETptr net, int);
ZLVLIBAPI int ZLVSNETchgsupply(ZLVCENVptr env, ZLVNETptr net, int, const int *, const double *);
ZLVLIBAPI int ZLVSNETcopybase(ZLVCENVptr env, ZLVNETptr net, const int *, const int *);
ZLVLIBAPI int ZLVSNETcopynet(ZLVCENVptr env, ZLVNETptr net, int, int, const double *, const char *const *, int, const int *, const int *, const double *, const double *, const double *, const char *const *);
ZLVLIBAPI ZLVNETptr ZLVSNETcreateprob(ZLVENVptr env, int *status_p, const char *);
ZLVLIBAPI int ZLVSNETdelarcs(ZLVCENVptr env, ZLVNETptr net, int, int);
ZLVLIBAPI int ZLVSNETdelnodes(ZLVCENVptr env, ZLVNETptr net, int, int);
ZLVLIBAPI int ZLVSNETdelset(ZLVCENVptr env, ZLVNETptr net, int *, int *);
ZLVLIBAPI int ZLVSNETfreeprob(ZLVENVptr env, ZLVNETptr *);
ZLVLIBAPI int ZLVSNETgetarcindex(ZLVCENVptr env, ZLVCNETptr net, const char *, int *);
ZLVLIBAPI int ZLVSNETgetarcname(ZLVCENVptr env, ZLVCNETptr net, char **, char *, ZLVSSIZE, ZLVSSIZE *, int, int);
ZLVLIBAPI int ZLVSNETgetarcnodes(ZLVCENVptr env, ZLVCNETptr net, int *, int *, int, int);
ZLVLIBAPI int ZLVSNETgetbase(ZLVCENVptr env, ZLVCNETptr net, int *, int *);
ZLVLIBAPI int ZLVSNETgetdj(ZLVCENVptr env, ZLVCNETptr net, double *, int, int);
ZLVLIBAPI ZLVSCNT ZLVSNETgetitcnt(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVSNETgetlb(ZLVCENVptr env, ZLVCNETptr net, double *, int, int);
ZLVLIBAPI int ZLVSNETgetnodearcs(ZLVCENVptr env, ZLVCNETptr net, int *, int *, int *, int, int *, int, int);
ZLVLIBAPI int ZLVSNETgetnodeindex(ZLVCENVptr env, ZLVCNETptr net, const char *, int *);
ZLVLIBAPI int ZLVSNETgetnodename(ZLVCENVptr env, ZLVCNETptr net, char **, char *, ZLVSSIZE, ZLVSSIZE *, int, int);
ZLVLIBAPI int ZLVSNETgetnumarcs(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVSNETgetnumnodes(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVSNETgetobj(ZLVCENVptr env, ZLVCNETptr net, double *, int, int);
ZLVLIBAPI int ZLVSNETgetobjsen(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVSNETgetobjval(ZLVCENVptr env, ZLVCNETptr net, double *);
ZLVLIBAPI ZLVSCNT ZLVSNETgetphase1cnt(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVSNETgetpi(ZLVCENVptr env, ZLVCNETptr net, double *, int, int);
ZLVLIBAPI int ZLVSNETgetprobname(ZLVCENVptr env, ZLVCNETptr net, char *, ZLVSSIZE, ZLVSSIZE *);
ZLVLIBAPI int ZLVSNETgetslack(ZLVCENVptr env, ZLVCNETptr net, double *, int, int);
ZLVLIBAPI int ZLVSNETgetstat(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVSNETgetsupply(ZLVCENVptr env, ZLVCNETptr net, double *, int, int);
ZLVLIBAPI int ZLVSNETgetub(ZLVCENVptr env, ZLVCNETptr net, double *, int, int);
ZLVLIBAPI int ZLVSNETgetx(ZLVCENVptr env, ZLVCNETptr net, double *, int, int);
ZLVLIBAPI int ZLVSNETprimopt(ZLVCENVptr env, ZLVNETptr net);
ZLVLIBAPI int ZLVSNETreadcopybase(ZLVCENVptr env, ZLVNETptr net, const char *);
ZLVLIBAPI int ZLVSNETreadcopyprob(ZLVCENVptr env, ZLVNETptr net, const char *);
ZLVLIBAPI int ZLVSNETsolninfo(ZLVCENVptr env, ZLVCNETptr net, int *, int *);
ZLVLIBAPI int ZLVSNETsolution(ZLVCENVptr env, ZLVCNETptr net, int *, double *, double *, double *, double *, double *);
ZLVLIBAPI int ZLVSNETwriteprob(ZLVCENVptr env, ZLVCNETptr net, const char *, const char *);

/* Network group, ZLVL width. */
ZLVLIBAPI int ZLVLNETaddarcs(ZLVCENVptr env, ZLVNETptr net, int, const int *, const int *, const double *, const double *, const double *, const char *const *);
ZLVLIBAPI int ZLVLNETaddnodes(ZLVCENVptr env, ZLVNETptr net, int, const double *, const char *const *);
ZLVLIBAPI int ZLVLNETbasewrite(ZLVCENVptr env, ZLVCNETptr net, const char *);
ZLVLIBAPI int ZLVLNETchgarcname(ZLVCENVptr env, ZLVNETptr net, int, const int *, const char *const *);
ZLVLIBAPI int ZLVLNETchgarcnodes(ZLVCENVptr env, ZLVNETptr net, int, const int *, const int *, const int *);
ZLVLIBAPI int ZLVLNETchgbds(ZLVCENVptr env, ZLVNETptr net, int, const int *, const char *, const double *);
ZLVLIBAPI int ZLVLNETchgname(ZLVCENVptr env, ZLVNETptr net, int, int, const char *);
ZLVLIBAPI int ZLVLNETchgnodename(ZLVCENVptr env, ZLVNETptr net, int, const int *, const char *const *);
ZLVLIBAPI int ZLVLNETchgobj(ZLVCENVptr env, ZLVNETptr net, int, const int *, const double *);
ZLVLIBAPI int ZLVLNETchgobjsen(ZLVCENVptr env, ZLVNETptr net, int);
ZLVLIBAPI int ZLVLNETchgsupply(ZLVCENVptr env, ZLVNETptr net, int, const int *, const double *);
ZLVLIBAPI int ZLVLNETcopybase(ZLVCENVptr env, ZLVNETptr net, const int *, const int *);
ZLVLIBAPI int ZLVLNETcopynet(ZLVCENVptr env, ZLVNETptr net, int, int, const double *, const char *const *, int, const int *, const int *, const double *, const double *, const double *, const char *const *);
ZLVLIBAPI ZLVNETptr ZLVLNETcreateprob(ZLVENVptr env, int *status_p, const char *);
ZLVLIBAPI int ZLVLNETdelarcs(ZLVCENVptr env, ZLVNETptr net, int, int);
ZLVLIBAPI int ZLVLNETdelnodes(ZLVCENVptr env, ZLVNETptr net, int, int);
ZLVLIBAPI int ZLVLNETdelset(ZLVCENVptr env, ZLVNETptr net, int *, int *);
ZLVLIBAPI int ZLVLNETfreeprob(ZLVENVptr env, ZLVNETptr *);
ZLVLIBAPI int ZLVLNETgetarcindex(ZLVCENVptr env, ZLVCNETptr net, const char *, int *);
ZLVLIBAPI int ZLVLNETgetarcname(ZLVCENVptr env, ZLVCNETptr net, char **, char *, ZLVLSIZE, ZLVLSIZE *, int, int);
ZLVLIBAPI int ZLVLNETgetarcnodes(ZLVCENVptr env, ZLVCNETptr net, int *, int *, int, int);
ZLVLIBAPI int ZLVLNETgetbase(ZLVCENVptr env, ZLVCNETptr net, int *, int *);
ZLVLIBAPI int ZLVLNETgetdj(ZLVCENVptr env, ZLVCNETptr net, double *, int, int);
ZLVLIBAPI ZLVLCNT ZLVLNETgetitcnt(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVLNETgetlb(ZLVCENVptr env, ZLVCNETptr net, double *, int, int);
ZLVLIBAPI int ZLVLNETgetnodearcs(ZLVCENVptr env, ZLVCNETptr net, int *, int *, int *, int, int *, int, int);
ZLVLIBAPI int ZLVLNETgetnodeindex(ZLVCENVptr env, ZLVCNETptr net, const char *, int *);
ZLVLIBAPI int ZLVLNETgetnodename(ZLVCENVptr env, ZLVCNETptr net, char **, char *, ZLVLSIZE, ZLVLSIZE *, int, int);
ZLVLIBAPI int ZLVLNETgetnumarcs(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVLNETgetnumnodes(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVLNETgetobj(ZLVCENVptr env, ZLVCNETptr net, double *, int, int);
ZLVLIBAPI int ZLVLNETgetobjsen(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVLNETgetobjval(ZLVCENVptr env, ZLVCNETptr net, double *);
ZLVLIBAPI ZLVLCNT ZLVLNETgetphase1cnt(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVLNETgetpi(ZLVCENVptr env, ZLVCNETptr net, double *, int, int);
ZLVLIBAPI int ZLVLNETgetprobname(ZLVCENVptr env, ZLVCNETptr net, char *, ZLVLSIZE, ZLVLSIZE *);
ZLVLIBAPI int ZLVLNETgetslack(ZLVCENVptr env, ZLVCNETptr net, double *, int, int);
ZLVLIBAPI int ZLVLNETgetstat(ZLVCENVptr env, ZLVCNETptr net);
ZLVLIBAPI int ZLVLNETgetsupply(ZLVCENVptr env, ZLVCNETptr net, double *, int, int);
ZLVLIBAPI int ZLVLNETgetub(ZLVCENVptr env, ZLVCNETptr net, double *, int, int);
ZLVLIBAPI int ZLVLNETgetx(ZLVCENVptr env, ZLVCNETptr net, double *, int, int);
ZLVLIBAPI int ZLVLNETprimopt(ZLVCENVptr env, ZLVNETptr net);
ZLVLIBAPI int ZLVLNETreadcopybase(ZLVCENVptr env, ZLVNETptr net, const char *);
ZLVLIBAPI int ZLVLNETreadcopyprob(ZLVCENVptr env, ZLVNETptr net, const char *);
ZLVLIBAPI int ZLVLNETsolninfo(ZLVCENVptr env, ZLVCNETptr net, int *, int *);
ZLVLIBAPI int ZLVLNETsolution(ZLVCENVptr env, ZLVCNETptr net, int *, double *, double *, double *, double *, double *);
ZLVLIBAPI int ZLVLNETwriteprob(ZLVCENVptr env, ZLVCNETptr net, const char *, const char *);

/* QP group, ZLV width. */
ZLVLIBAPI int ZLVchgqpcoef(ZLVCENVptr env, ZLVLPptr lp, int, int, double);
ZLVLIBAPI int ZLVcopyqpsep(ZLVCENVptr env, ZLVLPptr lp, const double *);
ZLVLIBAPI int ZLVcopyquad(ZLVCENVptr env, ZLVLPptr lp, const ZLVNNZ *, const int *, const int *, const double *);
ZLVLIBAPI ZLVNNZ ZLVgetnumqpnz(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetnumquad(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetqpcoef(ZLVCENVptr env, ZLVCLPptr lp, int, int, double *);
ZLVLIBAPI int ZLVgetquad(ZLVCENVptr env, ZLVCLPptr lp, ZLVNNZ *, ZLVNNZ *, int *, double *, ZLVNNZ, ZLVNNZ *, int, int);
ZLVLIBAPI int ZLVqpindefcertificate(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVqpopt(ZLVCENVptr env, ZLVLPptr lp);

/* QP group, ZLVS width. */
ZLVLIBAPI int ZLVSchgqpcoef(ZLVCENVptr env, ZLVLPptr lp, int, int, double);
ZLVLIBAPI int ZLVScopyqpsep(ZLVCENVptr env, ZLVLPptr lp, const double *);
ZLVLIBAPI int ZLVScopyquad(ZLVCENVptr env, ZLVLPptr lp, const ZLVSNNZ *, const int *, const int *, const double *);
ZLVLIBAPI ZLVSNNZ ZLVSgetnumqpnz(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetnumquad(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetqpcoef(ZLVCENVptr env, ZLVCLPptr lp, int, int, double *);
ZLVLIBAPI int ZLVSgetquad(ZLVCENVptr env, ZLVCLPptr lp, ZLVSNNZ *, ZLVSNNZ *, int *, double *, ZLVSNNZ, ZLVSNNZ *, int, int);
ZLVLIBAPI int ZLVSqpindefcertificate(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVSqpopt(ZLVCENVptr env, ZLVLPptr lp);

/* QP group, ZLVL width. */
ZLVLIBAPI int ZLVLchgqpcoef(ZLVCENVptr env, ZLVLPptr lp, int, int, double);
ZLVLIBAPI int ZLVLcopyqpsep(ZLVCENVptr env, ZLVLPptr lp, const double *);
ZLVLIBAPI int ZLVLcopyquad(ZLVCENVptr env, ZLVLPptr lp, const ZLVLNNZ *, const int *, const int *, const double *);
ZLVLIBAPI ZLVLNNZ ZLVLgetnumqpnz(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetnumquad(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetqpcoef(ZLVCENVptr env, ZLVCLPptr lp, int, int, double *);
ZLVLIBAPI int ZLVLgetquad(ZLVCENVptr env, ZLVCLPptr lp, ZLVLNNZ *, ZLVLNNZ *, int *, double *, ZLVLNNZ, ZLVLNNZ *, int, int);
ZLVLIBAPI int ZLVLqpindefcertificate(ZLVCENVptr env, ZLVCLPptr lp, double *);
ZLVLIBAPI int ZLVLqpopt(ZLVCENVptr env, ZLVLPptr lp);

/* Quadratic-constraint group, ZLV width. */
ZLVLIBAPI int ZLVaddqconstr(ZLVCENVptr env, ZLVLPptr lp, int, ZLVNNZ, double, int, const int *, const double *, const int *, const int *, const double *, const char *);
ZLVLIBAPI int ZLVdelqconstrs(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVgetnumqconstrs(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVgetqconstr(ZLVCENVptr env, ZLVCLPptr lp, int *, ZLVNNZ *, double *, char *, int *, double *, int, int *, int *, int *, double *, ZLVNNZ, ZLVNNZ *, int);
ZLVLIBAPI int ZLVgetqconstrdslack(ZLVCENVptr env, ZLVCLPptr lp, int, int *, int *, double *, int, int *);
ZLVLIBAPI int ZLVgetqconstrindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVgetqconstrinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *, int, int);
ZLVLIBAPI int ZLVgetqconstrname(ZLVCENVptr env, ZLVCLPptr lp, char *, ZLVSIZE, ZLVSIZE *, int);
ZLVLIBAPI int ZLVgetqconstrslack(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVgetxqxax(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVqconstrslackfromx(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *);

/* Quadratic-constraint group, ZLVS width. */
ZLVLIBAPI int ZLVSaddqconstr(ZLVCENVptr env, ZLVLPptr lp, int, ZLVSNNZ, double, int, const int *, const double *, const int *, const int *, const double *, const char *);
ZLVLIBAPI int ZLVSdelqconstrs(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVSgetnumqconstrs(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVSgetqconstr(ZLVCENVptr env, ZLVCLPptr lp, int *, ZLVSNNZ *, double *, char *, int *, double *, int, int *, int *, int *, double *, ZLVSNNZ, ZLVSNNZ *, int);
ZLVLIBAPI int ZLVSgetqconstrdslack(ZLVCENVptr env, ZLVCLPptr lp, int, int *, int *, double *, int, int *);
ZLVLIBAPI int ZLVSgetqconstrindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVSgetqconstrinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *, int, int);
ZLVLIBAPI int ZLVSgetqconstrname(ZLVCENVptr env, ZLVCLPptr lp, char *, ZLVSSIZE, ZLVSSIZE *, int);
ZLVLIBAPI int ZLVSgetqconstrslack(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVSgetxqxax(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVSqconstrslackfromx(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *);

/* Quadratic-constraint group, ZLVL width. */
ZLVLIBAPI int ZLVLaddqconstr(ZLVCENVptr env, ZLVLPptr lp, int, ZLVLNNZ, double, int, const int *, const double *, const int *, const int *, const double *, const char *);
ZLVLIBAPI int ZLVLdelqconstrs(ZLVCENVptr env, ZLVLPptr lp, int, int);
ZLVLIBAPI int ZLVLgetnumqconstrs(ZLVCENVptr env, ZLVCLPptr lp);
ZLVLIBAPI int ZLVLgetqconstr(ZLVCENVptr env, ZLVCLPptr lp, int *, ZLVLNNZ *, double *, char *, int *, double *, int, int *, int *, int *, double *, ZLVLNNZ, ZLVLNNZ *, int);
ZLVLIBAPI int ZLVLgetqconstrdslack(ZLVCENVptr env, ZLVCLPptr lp, int, int *, int *, double *, int, int *);
ZLVLIBAPI int ZLVLgetqconstrindex(ZLVCENVptr env, ZLVCLPptr lp, const char *, int *);
ZLVLIBAPI int ZLVLgetqconstrinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *, int, int);
ZLVLIBAPI int ZLVLgetqconstrname(ZLVCENVptr env, ZLVCLPptr lp, char *, ZLVLSIZE, ZLVLSIZE *, int);
ZLVLIBAPI int ZLVLgetqconstrslack(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVLgetxqxax(ZLVCENVptr env, ZLVCLPptr lp, double *, int, int);
ZLVLIBAPI int ZLVLqconstrslackfromx(ZLVCENVptr env, ZLVCLPptr lp, const double *, double *);

/* Exports without a dispatch slot, ZLV width. */
ZLVLIBAPI ZLVENVptr ZLVopenZELVO(int *);
ZLVLIBAPI void ZLVinitialize(void);
ZLVLIBAPI void ZLVfinalize(void);
ZLVLIBAPI int ZLVserializercreate(ZLVSERIALIZERptr *);
ZLVLIBAPI void ZLVserializerdestroy(ZLVSERIALIZERptr);
ZLVLIBAPI ZLVLONG ZLVserializerlength(ZLVCSERIALIZERptr);
ZLVLIBAPI const void *ZLVserializerpayload(ZLVCSERIALIZERptr);
ZLVLIBAPI int ZLVdeserializercreate(ZLVDESERIALIZERptr *, ZLVLONG, const void *);
ZLVLIBAPI void ZLVdeserializerdestroy(ZLVDESERIALIZERptr);
ZLVLIBAPI ZLVLONG ZLVdeserializerleft(ZLVCDESERIALIZERptr);
ZLVLIBAPI int ZLVcallbackgetinfoint(ZLVCALLBACKCONTEXTptr context, int, ZLVINT *);
ZLVLIBAPI int ZLVcallbackgetinfolong(ZLVCALLBACKCONTEXTptr context, int, ZLVLONG *);
ZLVLIBAPI int ZLVcallbackgetinfodbl(ZLVCALLBACKCONTEXTptr context, int, double *);
ZLVLIBAPI int ZLVcallbackcandidateispoint(ZLVCALLBACKCONTEXTptr context, int *);
ZLVLIBAPI int ZLVcallbackcandidateisray(ZLVCALLBACKCONTEXTptr context, int *);
ZLVLIBAPI int ZLVcallbackgetcandidatepoint(ZLVCALLBACKCONTEXTptr context, double *, int, int, double *);
ZLVLIBAPI int ZLVcallbackgetcandidateray(ZLVCALLBACKCONTEXTptr context, double *, int, int);
ZLVLIBAPI int ZLVcallbackgetincumbent(ZLVCALLBACKCONTEXTptr context, double *, int, int, double *);
ZLVLIBAPI int ZLVcallbackgetrelaxationpoint(ZLVCALLBACKCONTEXTptr context, double *, int, int, double *);
ZLVLIBAPI int ZLVcallbackgetrelaxationpi(ZLVCALLBACKCONTEXTptr context, double *, int, int, double *, int *, int, int, double *);
ZLVLIBAPI int ZLVcallbackgetrelaxationstatus(ZLVCALLBACKCONTEXTptr context, int *, ZLVLONG);
ZLVLIBAPI int ZLVcallbackgetgloballb(ZLVCALLBACKCONTEXTptr context, double *, int, int);
ZLVLIBAPI int ZLVcallbackgetglobalub(ZLVCALLBACKCONTEXTptr context, double *, int, int);
ZLVLIBAPI int ZLVcallbackgetlocallb(ZLVCALLBACKCONTEXTptr context, double *, int, int);
ZLVLIBAPI int ZLVcallbackgetlocalub(ZLVCALLBACKCONTEXTptr context, double *, int, int);
ZLVLIBAPI int ZLVcallbackrejectcandidate(ZLVCALLBACKCONTEXTptr context, int, ZLVNNZ, const double *, const char *, const ZLVNNZ *, const int *, const double *);
ZLVLIBAPI int ZLVcallbackrejectcandidatelocal(ZLVCALLBACKCONTEXTptr context, int, ZLVNNZ, const double *, const char *, const ZLVNNZ *, const int *, const double *);
ZLVLIBAPI int ZLVcallbackaddusercuts(ZLVCALLBACKCONTEXTptr context, int, ZLVNNZ, const double *, const char *, const ZLVNNZ *, const int *, const double *, const int *, const int *);
ZLVLIBAPI int ZLVcallbackmakebranch(ZLVCALLBACKCONTEXTptr context, int, const int *, const char *, const double *, int, ZLVNNZ, const double *, const char *, const ZLVNNZ *, const int *, const double *, double, ZLVCNT *);
ZLVLIBAPI int ZLVcallbackprunenode(ZLVCALLBACKCONTEXTptr context);
ZLVLIBAPI int ZLVcallbackpostheursoln(ZLVCALLBACKCONTEXTptr context, int, const int *, const double *, double, int);
ZLVLIBAPI int ZLVcallbackexitcutloop(ZLVCALLBACKCONTEXTptr context);
ZLVLIBAPI int ZLVcallbackabort(ZLVCALLBACKCONTEXTptr context);
ZLVLIBAPI int ZLVEgetThreadNumber(ZLVCENVptr env);
ZLVLIBAPI int ZLVEsetJNI(ZLVENVptr env, void *);
ZLVLIBAPI double ZLVEgetbigreal(void);
ZLVLIBAPI int *ZLVEnewNativeInt(void);
ZLVLIBAPI void ZLVEdeleteNativeInt(int *);
ZLVLIBAPI void ZLVEsetNativeInt(int *, int);
ZLVLIBAPI int ZLVEgetNativeInt(int *);
ZLVLIBAPI int ZLVEgetlazyconstraints(ZLVCENVptr env, ZLVCLPptr lp, int *, ZLVLONG *, ZLVLONG *, const double **, const char **, const ZLVLONG **, const int **, const double **);
ZLVLIBAPI int ZLVEgetusercuts(ZLVCENVptr env, ZLVCLPptr lp, int *, ZLVLONG *, ZLVLONG *, const double **, const char **, const ZLVLONG **, const int **, const double **);
ZLVLIBAPI int ZLVEgetprobstats(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVEgethist(ZLVCENVptr env, ZLVCLPptr lp, int, int *);
ZLVLIBAPI int ZLVEgetqualitymetrics(ZLVCENVptr env, ZLVCLPptr lp, int, double *, int *);
ZLVLIBAPI int ZLVEshowquality(ZLVCENVptr env, ZLVCLPptr lp, int);
ZLVLIBAPI int ZLVEreadcopybase(ZLVCENVptr env, ZLVLPptr lp, const char *, const ZLVBYTE *, ZLVLONG);
ZLVLIBAPI int ZLVEreadcopysol(ZLVCENVptr env, ZLVLPptr lp, const char *, const ZLVBYTE *, ZLVLONG);
ZLVLIBAPI int ZLVEreadcopystartinfo(ZLVCENVptr env, ZLVLPptr lp, const char *, const ZLVBYTE *, ZLVLONG);
ZLVLIBAPI int ZLVEreadcopymipstarts(ZLVCENVptr env, ZLVLPptr lp, const char *, const ZLVBYTE *, ZLVLONG);
ZLVLIBAPI int ZLVEordread(ZLVCENVptr env, const char *, const ZLVBYTE *, ZLVLONG, int, char **, int *, int *, int *, int *);
ZLVLIBAPI int ZLVEreadcopysolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, const char *, const ZLVBYTE *, ZLVLONG);
ZLVLIBAPI int ZLVsiftgetphase(ZLVCENVptr env, void *);
ZLVLIBAPI int ZLVsiftgetnumrows(ZLVCENVptr env, void *);
ZLVLIBAPI int ZLVsiftgetnumcols(ZLVCENVptr env, void *);
ZLVLIBAPI int ZLVsiftgetobjval(ZLVCENVptr env, void *, double *);
ZLVLIBAPI int ZLVsiftgetdj(ZLVCENVptr env, void *, double *, int, int);
ZLVLIBAPI int ZLVsiftgetx(ZLVCENVptr env, void *, double *, int, int);
ZLVLIBAPI int ZLVsiftgetpi(ZLVCENVptr env, void *, double *, int, int);
ZLVLIBAPI int ZLVsiftgetslack(ZLVCENVptr env, void *, double *, int, int);
ZLVLIBAPI int ZLVsiftdelcols(ZLVCENVptr env, void *, const int *, int);
ZLVLIBAPI int ZLVsiftaddcols(ZLVCENVptr env, void *, const int *, int);
ZLVLIBAPI int ZLVsiftsetmethod(ZLVCENVptr env, void *, int);
ZLVLIBAPI int ZLVENETreadcopyprob(ZLVCENVptr env, ZLVNETptr net, const char *, const char *, ZLVLONG);
ZLVLIBAPI int ZLVENETreadcopybase(ZLVCENVptr env, ZLVNETptr net, const char *, const char *, ZLVLONG);

/* Exports without a dispatch slot, ZLVS width. */
ZLVLIBAPI ZLVENVptr ZLVSopenZELVO(int *);
ZLVLIBAPI void ZLVSinitialize(void);
ZLVLIBAPI void ZLVSfinalize(void);
ZLVLIBAPI int ZLVSserializercreate(ZLVSERIALIZERptr *);
ZLVLIBAPI void ZLVSserializerdestroy(ZLVSERIALIZERptr);
ZLVLIBAPI ZLVLONG ZLVSserializerlength(ZLVCSERIALIZERptr);
ZLVLIBAPI const void *ZLVSserializerpayload(ZLVCSERIALIZERptr);
ZLVLIBAPI int ZLVSdeserializercreate(ZLVDESERIALIZERptr *, ZLVLONG, const void *);
ZLVLIBAPI void ZLVSdeserializerdestroy(ZLVDESERIALIZERptr);
ZLVLIBAPI ZLVLONG ZLVSdeserializerleft(ZLVCDESERIALIZERptr);
ZLVLIBAPI int ZLVScallbackgetinfoint(ZLVCALLBACKCONTEXTptr context, int, ZLVINT *);
ZLVLIBAPI int ZLVScallbackgetinfolong(ZLVCALLBACKCONTEXTptr context, int, ZLVLONG *);
ZLVLIBAPI int ZLVScallbackgetinfodbl(ZLVCALLBACKCONTEXTptr context, int, double *);
ZLVLIBAPI int ZLVScallbackcandidateispoint(ZLVCALLBACKCONTEXTptr context, int *);
ZLVLIBAPI int ZLVScallbackcandidateisray(ZLVCALLBACKCONTEXTptr context, int *);
ZLVLIBAPI int ZLVScallbackgetcandidatepoint(ZLVCALLBACKCONTEXTptr context, double *, int, int, double *);
ZLVLIBAPI int ZLVScallbackgetcandidateray(ZLVCALLBACKCONTEXTptr context, double *, int, int);
ZLVLIBAPI int ZLVScallbackgetincumbent(ZLVCALLBACKCONTEXTptr context, double *, int, int, double *);
ZLVLIBAPI int ZLVScallbackgetrelaxationpoint(ZLVCALLBACKCONTEXTptr context, double *, int, int, double *);
ZLVLIBAPI int ZLVScallbackgetrelaxationpi(ZLVCALLBACKCONTEXTptr context, double *, int, int, double *, int *, int, int, double *);
ZLVLIBAPI int ZLVScallbackgetrelaxationstatus(ZLVCALLBACKCONTEXTptr context, int *, ZLVLONG);
ZLVLIBAPI int ZLVScallbackgetgloballb(ZLVCALLBACKCONTEXTptr context, double *, int, int);
ZLVLIBAPI int ZLVScallbackgetglobalub(ZLVCALLBACKCONTEXTptr context, double *, int, int);
ZLVLIBAPI int ZLVScallbackgetlocallb(ZLVCALLBACKCONTEXTptr context, double *, int, int);
ZLVLIBAPI int ZLVScallbackgetlocalub(ZLVCALLBACKCONTEXTptr context, double *, int, int);
ZLVLIBAPI int ZLVScallbackrejectcandidate(ZLVCALLBACKCONTEXTptr context, int, ZLVSNNZ, const double *, const char *, const ZLVSNNZ *, const int *, const double *);
ZLVLIBAPI int ZLVScallbackrejectcandidatelocal(ZLVCALLBACKCONTEXTptr context, int, ZLVSNNZ, const double *, const char *, const ZLVSNNZ *, const int *, const double *);
ZLVLIBAPI int ZLVScallbackaddusercuts(ZLVCALLBACKCONTEXTptr context, int, ZLVSNNZ, const double *, const char *, const ZLVSNNZ *, const int *, const double *, const int *, const int *);
ZLVLIBAPI int ZLVScallbackmakebranch(ZLVCALLBACKCONTEXTptr context, int, const int *, const char *, const double *, int, ZLVSNNZ, const double *, const char *, const ZLVSNNZ *, const int *, const double *, double, ZLVSCNT *);
ZLVLIBAPI int ZLVScallbackprunenode(ZLVCALLBACKCONTEXTptr context);
ZLVLIBAPI int ZLVScallbackpostheursoln(ZLVCALLBACKCONTEXTptr context, int, const int *, const double *, double, int);
ZLVLIBAPI int ZLVScallbackexitcutloop(ZLVCALLBACKCONTEXTptr context);
ZLVLIBAPI int ZLVScallbackabort(ZLVCALLBACKCONTEXTptr context);
ZLVLIBAPI int ZLVSEgetThreadNumber(ZLVCENVptr env);
ZLVLIBAPI int ZLVSEsetJNI(ZLVENVptr env, void *);
ZLVLIBAPI double ZLVSEgetbigreal(void);
ZLVLIBAPI int ZLVSEgetprobstats(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVSEgethist(ZLVCENVptr env, ZLVCLPptr lp, int, int *);
ZLVLIBAPI int ZLVSEgetqualitymetrics(ZLVCENVptr env, ZLVCLPptr lp, int, double *, int *);
ZLVLIBAPI int ZLVSEshowquality(ZLVCENVptr env, ZLVCLPptr lp, int);
ZLVLIBAPI int ZLVSEreadcopybase(ZLVCENVptr env, ZLVLPptr lp, const char *, const ZLVBYTE *, ZLVLONG);
ZLVLIBAPI int ZLVSEreadcopysol(ZLVCENVptr env, ZLVLPptr lp, const char *, const ZLVBYTE *, ZLVLONG);
ZLVLIBAPI int ZLVSEreadcopystartinfo(ZLVCENVptr env, ZLVLPptr lp, const char *, const ZLVBYTE *, ZLVLONG);
ZLVLIBAPI int ZLVSEreadcopymipstarts(ZLVCENVptr env, ZLVLPptr lp, const char *, const ZLVBYTE *, ZLVLONG);
ZLVLIBAPI int ZLVSEordread(ZLVCENVptr env, const char *, const ZLVBYTE *, ZLVLONG, int, const char *const *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVSEreadcopysolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, const char *, const ZLVBYTE *, ZLVLONG);
ZLVLIBAPI int ZLVSENETreadcopyprob(ZLVCENVptr env, ZLVNETptr net, const char *, const char *, ZLVLONG);
ZLVLIBAPI int ZLVSENETreadcopybase(ZLVCENVptr env, ZLVNETptr net, const char *, const char *, ZLVLONG);
ZLVLIBAPI int ZLVSEiodeviceOpenFile(const char *, int, ZLVIODEVptr *);
ZLVLIBAPI int ZLVSEiodeviceOpenMemory(const void *, ZLVLONG, int, ZLVIODEVptr *);
ZLVLIBAPI const void *ZLVSEiodeviceMemoryData(ZLVIODEVptr);
ZLVLIBAPI ZLVLONG ZLVSEiodeviceMemoryLength(ZLVIODEVptr);
ZLVLIBAPI int ZLVSEiodeviceClose(ZLVIODEVptr *);

/* Exports without a dispatch slot, ZLVL width. */
ZLVLIBAPI ZLVENVptr ZLVLopenZELVO(int *);
ZLVLIBAPI void ZLVLinitialize(void);
ZLVLIBAPI void ZLVLfinalize(void);
ZLVLIBAPI int ZLVLserializercreate(ZLVSERIALIZERptr *);
ZLVLIBAPI void ZLVLserializerdestroy(ZLVSERIALIZERptr);
ZLVLIBAPI ZLVLONG ZLVLserializerlength(ZLVCSERIALIZERptr);
ZLVLIBAPI const void *ZLVLserializerpayload(ZLVCSERIALIZERptr);
ZLVLIBAPI int ZLVLdeserializercreate(ZLVDESERIALIZERptr *, ZLVLONG, const void *);
ZLVLIBAPI void ZLVLdeserializerdestroy(ZLVDESERIALIZERptr);
ZLVLIBAPI ZLVLONG ZLVLdeserializerleft(ZLVCDESERIALIZERptr);
ZLVLIBAPI int ZLVLcallbackgetinfoint(ZLVCALLBACKCONTEXTptr context, int, ZLVINT *);
ZLVLIBAPI int ZLVLcallbackgetinfolong(ZLVCALLBACKCONTEXTptr context, int, ZLVLONG *);
ZLVLIBAPI int ZLVLcallbackgetinfodbl(ZLVCALLBACKCONTEXTptr context, int, double *);
ZLVLIBAPI int ZLVLcallbackcandidateispoint(ZLVCALLBACKCONTEXTptr context, int *);
ZLVLIBAPI int ZLVLcallbackcandidateisray(ZLVCALLBACKCONTEXTptr context, int *);
ZLVLIBAPI int ZLVLcallbackgetcandidatepoint(ZLVCALLBACKCONTEXTptr context, double *, int, int, double *);
ZLVLIBAPI int ZLVLcallbackgetcandidateray(ZLVCALLBACKCONTEXTptr context, double *, int, int);
ZLVLIBAPI int ZLVLcallbackgetincumbent(ZLVCALLBACKCONTEXTptr context, double *, int, int, double *);
ZLVLIBAPI int ZLVLcallbackgetrelaxationpoint(ZLVCALLBACKCONTEXTptr context, double *, int, int, double *);
ZLVLIBAPI int ZLVLcallbackgetrelaxationpi(ZLVCALLBACKCONTEXTptr context, double *, int, int, double *, int *, int, int, double *);
ZLVLIBAPI int ZLVLcallbackgetrelaxationstatus(ZLVCALLBACKCONTEXTptr context, int *, ZLVLONG);
ZLVLIBAPI int ZLVLcallbackgetgloballb(ZLVCALLBACKCONTEXTptr context, double *, int, int);
ZLVLIBAPI int ZLVLcallbackgetglobalub(ZLVCALLBACKCONTEXTptr context, double *, int, int);
ZLVLIBAPI int ZLVLcallbackgetlocallb(ZLVCALLBACKCONTEXTptr context, double *, int, int);
ZLVLIBAPI int ZLVLcallbackgetlocalub(ZLVCALLBACKCONTEXTptr context, double *, int, int);
ZLVLIBAPI int ZLVLcallbackrejectcandidate(ZLVCALLBACKCONTEXTptr context, int, ZLVLNNZ, const double *, const char *, const ZLVLNNZ *, const int *, const double *);
ZLVLIBAPI int ZLVLcallbackrejectcandidatelocal(ZLVCALLBACKCONTEXTptr context, int, ZLVLNNZ, const double *, const char *, const ZLVLNNZ *, const int *, const double *);
ZLVLIBAPI int ZLVLcallbackaddusercuts(ZLVCALLBACKCONTEXTptr context, int, ZLVLNNZ, const double *, const char *, const ZLVLNNZ *, const int *, const double *, const int *, const int *);
ZLVLIBAPI int ZLVLcallbackmakebranch(ZLVCALLBACKCONTEXTptr context, int, const int *, const char *, const double *, int, ZLVLNNZ, const double *, const char *, const ZLVLNNZ *, const int *, const double *, double, ZLVLCNT *);
ZLVLIBAPI int ZLVLcallbackprunenode(ZLVCALLBACKCONTEXTptr context);
ZLVLIBAPI int ZLVLcallbackpostheursoln(ZLVCALLBACKCONTEXTptr context, int, const int *, const double *, double, int);
ZLVLIBAPI int ZLVLcallbackexitcutloop(ZLVCALLBACKCONTEXTptr context);
ZLVLIBAPI int ZLVLcallbackabort(ZLVCALLBACKCONTEXTptr context);
ZLVLIBAPI int ZLVLEgetThreadNumber(ZLVCENVptr env);
ZLVLIBAPI int ZLVLEsetJNI(ZLVENVptr env, void *);
ZLVLIBAPI double ZLVLEgetbigreal(void);
ZLVLIBAPI int ZLVLEgetprobstats(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, double *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVLEgethist(ZLVCENVptr env, ZLVCLPptr lp, int, int *);
ZLVLIBAPI int ZLVLEgetqualitymetrics(ZLVCENVptr env, ZLVCLPptr lp, int, double *, int *);
ZLVLIBAPI int ZLVLEshowquality(ZLVCENVptr env, ZLVCLPptr lp, int);
ZLVLIBAPI int ZLVLEreadcopybase(ZLVCENVptr env, ZLVLPptr lp, const char *, const ZLVBYTE *, ZLVLONG);
ZLVLIBAPI int ZLVLEreadcopysol(ZLVCENVptr env, ZLVLPptr lp, const char *, const ZLVBYTE *, ZLVLONG);
ZLVLIBAPI int ZLVLEreadcopystartinfo(ZLVCENVptr env, ZLVLPptr lp, const char *, const ZLVBYTE *, ZLVLONG);
ZLVLIBAPI int ZLVLEreadcopymipstarts(ZLVCENVptr env, ZLVLPptr lp, const char *, const ZLVBYTE *, ZLVLONG);
ZLVLIBAPI int ZLVLEordread(ZLVCENVptr env, const char *, const ZLVBYTE *, ZLVLONG, int, const char *const *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVLEreadcopysolnpoolfilters(ZLVCENVptr env, ZLVLPptr lp, const char *, const ZLVBYTE *, ZLVLONG);
ZLVLIBAPI int ZLVLENETreadcopyprob(ZLVCENVptr env, ZLVNETptr net, const char *, const char *, ZLVLONG);
ZLVLIBAPI int ZLVLENETreadcopybase(ZLVCENVptr env, ZLVNETptr net, const char *, const char *, ZLVLONG);
ZLVLIBAPI int ZLVLEiodeviceOpenFile(const char *, int, ZLVIODEVptr *);
ZLVLIBAPI int ZLVLEiodeviceOpenMemory(const void *, ZLVLONG, int, ZLVIODEVptr *);
ZLVLIBAPI const void *ZLVLEiodeviceMemoryData(ZLVIODEVptr);
ZLVLIBAPI ZLVLONG ZLVLEiodeviceMemoryLength(ZLVIODEVptr);
ZLVLIBAPI int ZLVLEiodeviceClose(ZLVIODEVptr *);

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
/* Accepted for compatibility; does nothing and returns 0. */
ZLVLIBAPI int ZLVEsetnamedef(ZLVCENVptr env, const char *names, int length);
/* Terminate function polled by the optimisers: a nonzero result stops the
 * run as aborted by the user. */
ZLVLIBAPI void ZLVEsetterminatefunc(ZLVENVptr env, int (*func)(ZLVENVptr env, void *handle),
                                    void *handle);
/* Pause function polled on the first thread of a run: receives the
 * environment, the address of the current problem, the raw tick count (0
 * when ticks are not counted) and the handle; nonzero stops the run. */
ZLVLIBAPI void ZLVEsetpausecallbackfunc(ZLVENVptr env,
                                        int (*func)(ZLVENVptr env, ZLVLPptr *problem,
                                                    uint64_t ticks, void *handle),
                                        void *handle);
/* Reads parameter settings from a memory buffer in the parameter-file
 * format and applies them on top of the defaults, all or nothing. name is
 * used in messages; a negative length counts as 0. */
ZLVLIBAPI int ZLVEreadcopyparam(ZLVENVptr env, const char *name, const char *buffer,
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
