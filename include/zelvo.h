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
ZLVLIBAPI int ZLVEaddabs(ZLVCENVptr, ZLVLPptr, int, int, const char *);
ZLVLIBAPI int ZLVEaddmaxexpr(ZLVCENVptr, ZLVLPptr, int, double, int, ZLVNNZ, const ZLVNNZ *, const int *, const double *, const char *);
ZLVLIBAPI int ZLVEaddminexpr(ZLVCENVptr, ZLVLPptr, int, double, int, ZLVNNZ, const ZLVNNZ *, const int *, const double *, const char *);
ZLVLIBAPI int ZLVEaddpwl(ZLVCENVptr, ZLVLPptr, int, int, const double *, int, const double *, double, double, int, const char *);
ZLVLIBAPI int ZLVEcacheNewCols(ZLVCENVptr, ZLVLPptr, int, const double *, const double *, const double *, const char *, char **);
ZLVLIBAPI int ZLVEcacheNewNZsByNZ(ZLVCENVptr, ZLVLPptr, ZLVNNZ, const int *, const int *, const double *);
ZLVLIBAPI int ZLVEcacheNewRows(ZLVCENVptr, ZLVLPptr, int, const double *, const char *, const double *, char **);
ZLVLIBAPI int ZLVEcangetbase(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVEchgqcname(ZLVCENVptr, ZLVLPptr, int, const int *, char **);
ZLVLIBAPI int ZLVEchgsosname(ZLVCENVptr, ZLVLPptr, int, const int *, char **);
ZLVLIBAPI int ZLVEdelgconstrs(ZLVCENVptr, ZLVLPptr, int, int, int);
ZLVLIBAPI int ZLVEencodedstrparam(ZLVCENVptr, int, int *);
ZLVLIBAPI int ZLVEfeasopt(ZLVCENVptr, ZLVLPptr, const double *, const double *, const double *, const double *, const double *);
ZLVLIBAPI int ZLVEfixparam(ZLVCENVptr, int);
ZLVLIBAPI void *ZLVEgetCache(ZLVLPptr);
ZLVLIBAPI int ZLVEgetlazyconstraintname(ZLVCENVptr, ZLVCLPptr, char *, ZLVSIZE, ZLVSIZE *, int);
ZLVLIBAPI int ZLVEgetmaxthreads(ZLVCENVptr);
ZLVLIBAPI int ZLVEgetnulbytes(ZLVCENVptr, int *);
ZLVLIBAPI int ZLVEgetnumgconstrs(ZLVCENVptr, ZLVCLPptr, int);
ZLVLIBAPI int ZLVEgetnumprios(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVNNZ ZLVEgetnumrownz(ZLVCENVptr, ZLVCLPptr, const int *);
ZLVLIBAPI int ZLVEgetorigcolind(ZLVCENVptr, ZLVCLPptr, int);
ZLVLIBAPI int ZLVEgetorigrowind(ZLVCENVptr, ZLVCLPptr, int);
ZLVLIBAPI int ZLVEgetrootticks(ZLVCENVptr, ZLVCLPptr, double *, double *);
ZLVLIBAPI int ZLVEgetsolnpoolfilter(ZLVCENVptr, ZLVCLPptr, int *, double *, double *, int *, int *, double *, double *, int, int *, int);
ZLVLIBAPI int ZLVEgetusercutname(ZLVCENVptr, ZLVCLPptr, char *, ZLVSIZE, ZLVSIZE *, int);
ZLVLIBAPI int ZLVEgrabactivecuts(ZLVCENVptr, ZLVCLPptr, int *, ZLVNNZ *, ZLVNNZ *, int *, double *, char *, double *, int, ZLVNNZ, int *, ZLVNNZ *);
ZLVLIBAPI int ZLVEgrabglobalinfo(ZLVCENVptr, ZLVLPptr, int *, int *, double *, char *, int, int *, int *, double *, char *, int, int *, ZLVNNZ *, ZLVNNZ *, int *, double *, ZLVNNZ, ZLVNNZ *);
ZLVLIBAPI int ZLVEgrabnodes(ZLVCENVptr, ZLVLPptr, ZLVCNT *, double *, int *, int *, int *, double *, char *, int, int *, int *, int *, double *, char *, int, int *, ZLVNNZ *, ZLVNNZ *, int *, double *, ZLVNNZ, ZLVNNZ *, ZLVCNT);
ZLVLIBAPI int ZLVEismultiobj(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI double ZLVEobjfromx(ZLVCLPptr, const double *);
ZLVLIBAPI int ZLVErangesa(ZLVENVptr, ZLVLPptr, int, int, double *, double *, double *, double *);
ZLVLIBAPI int ZLVEreadcopyannotations(ZLVCENVptr, ZLVLPptr, const char *, const ZLVBYTE *, ZLVLONG);
ZLVLIBAPI int ZLVEreadcopyprob(ZLVCENVptr, ZLVLPptr, const char *, const ZLVBYTE *, ZLVLONG, const char *);
ZLVLIBAPI int ZLVErunseeds(ZLVCENVptr, ZLVCLPptr, int);
ZLVLIBAPI int ZLVEsetobjoffset(ZLVCENVptr, ZLVLPptr, double);
ZLVLIBAPI int ZLVEsetpyterminate(ZLVENVptr, volatile int *);
ZLVLIBAPI int ZLVEwriteprobdev(ZLVCENVptr, ZLVCLPptr, const char *, ZLVIODEVptr, const char *);

/* Extension group, ZLVS width. */
ZLVLIBAPI int ZLVSEaddabs(ZLVCENVptr, ZLVLPptr, int, int, const char *);
ZLVLIBAPI int ZLVSEaddmaxexpr(ZLVCENVptr, ZLVLPptr, int, double, int, ZLVSNNZ, const ZLVSNNZ *, const int *, const double *, const char *);
ZLVLIBAPI int ZLVSEaddminexpr(ZLVCENVptr, ZLVLPptr, int, double, int, ZLVSNNZ, const ZLVSNNZ *, const int *, const double *, const char *);
ZLVLIBAPI int ZLVSEaddpwl(ZLVCENVptr, ZLVLPptr, int, int, const double *, int, const double *, double, double, int, const char *);
ZLVLIBAPI int ZLVSEcacheNewCols(ZLVCENVptr, ZLVLPptr, int, const double *, const double *, const double *, const char *, const char *const *);
ZLVLIBAPI int ZLVSEcacheNewNZsByNZ(ZLVCENVptr, ZLVLPptr, ZLVSNNZ, const int *, const int *, const double *);
ZLVLIBAPI int ZLVSEcacheNewRows(ZLVCENVptr, ZLVLPptr, int, const double *, const char *, const double *, const char *const *);
ZLVLIBAPI int ZLVSEcangetbase(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSEchgqcname(ZLVCENVptr, ZLVLPptr, int, const int *, const char *const *);
ZLVLIBAPI int ZLVSEchgsosname(ZLVCENVptr, ZLVLPptr, int, const int *, const char *const *);
ZLVLIBAPI int ZLVSEdelgconstrs(ZLVCENVptr, ZLVLPptr, int, int, int);
ZLVLIBAPI int ZLVSEencodedstrparam(ZLVCENVptr, int, int *);
ZLVLIBAPI int ZLVSEfeasopt(ZLVCENVptr, ZLVLPptr, const double *, const double *, const double *, const double *, const double *);
ZLVLIBAPI int ZLVSEfixparam(ZLVCENVptr, int);
ZLVLIBAPI void *ZLVSEgetCache(ZLVLPptr);
ZLVLIBAPI int ZLVSEgetlazyconstraintname(ZLVCENVptr, ZLVCLPptr, char *, ZLVSSIZE, ZLVSSIZE *, int);
ZLVLIBAPI int ZLVSEgetmaxthreads(ZLVCENVptr);
ZLVLIBAPI int ZLVSEgetnulbytes(ZLVCENVptr, int *);
ZLVLIBAPI int ZLVSEgetnumgconstrs(ZLVCENVptr, ZLVCLPptr, int);
ZLVLIBAPI int ZLVSEgetnumprios(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVSNNZ ZLVSEgetnumrownz(ZLVCENVptr, ZLVCLPptr, const int *);
ZLVLIBAPI int ZLVSEgetorigcolind(ZLVCENVptr, ZLVCLPptr, int);
ZLVLIBAPI int ZLVSEgetorigrowind(ZLVCENVptr, ZLVCLPptr, int);
ZLVLIBAPI int ZLVSEgetrootticks(ZLVCENVptr, ZLVCLPptr, double *, double *);
ZLVLIBAPI int ZLVSEgetsolnpoolfilter(ZLVCENVptr, ZLVCLPptr, int *, double *, double *, int *, int *, double *, double *, int, int *, int);
ZLVLIBAPI int ZLVSEgetusercutname(ZLVCENVptr, ZLVCLPptr, char *, ZLVSSIZE, ZLVSSIZE *, int);
ZLVLIBAPI int ZLVSEgrabactivecuts(ZLVCENVptr, ZLVCLPptr, int *, ZLVSNNZ *, ZLVSNNZ *, int *, double *, char *, double *, int, ZLVSNNZ, int *, ZLVSNNZ *);
ZLVLIBAPI int ZLVSEgrabglobalinfo(ZLVCENVptr, ZLVLPptr, int *, int *, double *, char *, int, int *, int *, double *, char *, int, int *, ZLVSNNZ *, ZLVSNNZ *, int *, double *, ZLVSNNZ, ZLVSNNZ *);
ZLVLIBAPI int ZLVSEgrabnodes(ZLVCENVptr, ZLVLPptr, ZLVSCNT *, double *, int *, int *, int *, double *, char *, int, int *, int *, int *, double *, char *, int, int *, ZLVSNNZ *, ZLVSNNZ *, int *, double *, ZLVSNNZ, ZLVSNNZ *, ZLVSCNT);
ZLVLIBAPI int ZLVSEismultiobj(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI double ZLVSEobjfromx(ZLVCLPptr, const double *);
ZLVLIBAPI int ZLVSErangesa(ZLVENVptr, ZLVLPptr, int, int, double *, double *, double *, double *);
ZLVLIBAPI int ZLVSEreadcopyannotations(ZLVCENVptr, ZLVLPptr, const char *, const ZLVBYTE *, ZLVLONG);
ZLVLIBAPI int ZLVSEreadcopyprob(ZLVCENVptr, ZLVLPptr, const char *, const ZLVBYTE *, ZLVLONG, const char *);
ZLVLIBAPI int ZLVSErunseeds(ZLVCENVptr, ZLVCLPptr, int);
ZLVLIBAPI int ZLVSEsetobjoffset(ZLVCENVptr, ZLVLPptr, double);
ZLVLIBAPI int ZLVSEsetpyterminate(ZLVENVptr, volatile int *);
ZLVLIBAPI int ZLVSEwriteprobdev(ZLVCENVptr, ZLVCLPptr, const char *, ZLVIODEVptr, const char *);

/* Extension group, ZLVL width. */
ZLVLIBAPI int ZLVLEaddabs(ZLVCENVptr, ZLVLPptr, int, int, const char *);
ZLVLIBAPI int ZLVLEaddmaxexpr(ZLVCENVptr, ZLVLPptr, int, double, int, ZLVLNNZ, const ZLVLNNZ *, const int *, const double *, const char *);
ZLVLIBAPI int ZLVLEaddminexpr(ZLVCENVptr, ZLVLPptr, int, double, int, ZLVLNNZ, const ZLVLNNZ *, const int *, const double *, const char *);
ZLVLIBAPI int ZLVLEaddpwl(ZLVCENVptr, ZLVLPptr, int, int, const double *, int, const double *, double, double, int, const char *);
ZLVLIBAPI int ZLVLEcacheNewCols(ZLVCENVptr, ZLVLPptr, int, const double *, const double *, const double *, const char *, const char *const *);
ZLVLIBAPI int ZLVLEcacheNewNZsByNZ(ZLVCENVptr, ZLVLPptr, ZLVLNNZ, const int *, const int *, const double *);
ZLVLIBAPI int ZLVLEcacheNewRows(ZLVCENVptr, ZLVLPptr, int, const double *, const char *, const double *, const char *const *);
ZLVLIBAPI int ZLVLEcangetbase(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLEchgqcname(ZLVCENVptr, ZLVLPptr, int, const int *, const char *const *);
ZLVLIBAPI int ZLVLEchgsosname(ZLVCENVptr, ZLVLPptr, int, const int *, const char *const *);
ZLVLIBAPI int ZLVLEdelgconstrs(ZLVCENVptr, ZLVLPptr, int, int, int);
ZLVLIBAPI int ZLVLEencodedstrparam(ZLVCENVptr, int, int *);
ZLVLIBAPI int ZLVLEfeasopt(ZLVCENVptr, ZLVLPptr, const double *, const double *, const double *, const double *, const double *);
ZLVLIBAPI int ZLVLEfixparam(ZLVCENVptr, int);
ZLVLIBAPI void *ZLVLEgetCache(ZLVLPptr);
ZLVLIBAPI int ZLVLEgetlazyconstraintname(ZLVCENVptr, ZLVCLPptr, char *, ZLVLSIZE, ZLVLSIZE *, int);
ZLVLIBAPI int ZLVLEgetmaxthreads(ZLVCENVptr);
ZLVLIBAPI int ZLVLEgetnulbytes(ZLVCENVptr, int *);
ZLVLIBAPI int ZLVLEgetnumgconstrs(ZLVCENVptr, ZLVCLPptr, int);
ZLVLIBAPI int ZLVLEgetnumprios(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVLNNZ ZLVLEgetnumrownz(ZLVCENVptr, ZLVCLPptr, const int *);
ZLVLIBAPI int ZLVLEgetorigcolind(ZLVCENVptr, ZLVCLPptr, int);
ZLVLIBAPI int ZLVLEgetorigrowind(ZLVCENVptr, ZLVCLPptr, int);
ZLVLIBAPI int ZLVLEgetrootticks(ZLVCENVptr, ZLVCLPptr, double *, double *);
ZLVLIBAPI int ZLVLEgetsolnpoolfilter(ZLVCENVptr, ZLVCLPptr, int *, double *, double *, int *, int *, double *, double *, int, int *, int);
ZLVLIBAPI int ZLVLEgetusercutname(ZLVCENVptr, ZLVCLPptr, char *, ZLVLSIZE, ZLVLSIZE *, int);
ZLVLIBAPI int ZLVLEgrabactivecuts(ZLVCENVptr, ZLVCLPptr, int *, ZLVLNNZ *, ZLVLNNZ *, int *, double *, char *, double *, int, ZLVLNNZ, int *, ZLVLNNZ *);
ZLVLIBAPI int ZLVLEgrabglobalinfo(ZLVCENVptr, ZLVLPptr, int *, int *, double *, char *, int, int *, int *, double *, char *, int, int *, ZLVLNNZ *, ZLVLNNZ *, int *, double *, ZLVLNNZ, ZLVLNNZ *);
ZLVLIBAPI int ZLVLEgrabnodes(ZLVCENVptr, ZLVLPptr, ZLVLCNT *, double *, int *, int *, int *, double *, char *, int, int *, int *, int *, double *, char *, int, int *, ZLVLNNZ *, ZLVLNNZ *, int *, double *, ZLVLNNZ, ZLVLNNZ *, ZLVLCNT);
ZLVLIBAPI int ZLVLEismultiobj(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI double ZLVLEobjfromx(ZLVCLPptr, const double *);
ZLVLIBAPI int ZLVLErangesa(ZLVENVptr, ZLVLPptr, int, int, double *, double *, double *, double *);
ZLVLIBAPI int ZLVLEreadcopyannotations(ZLVCENVptr, ZLVLPptr, const char *, const ZLVBYTE *, ZLVLONG);
ZLVLIBAPI int ZLVLEreadcopyprob(ZLVCENVptr, ZLVLPptr, const char *, const ZLVBYTE *, ZLVLONG, const char *);
ZLVLIBAPI int ZLVLErunseeds(ZLVCENVptr, ZLVCLPptr, int);
ZLVLIBAPI int ZLVLEsetobjoffset(ZLVCENVptr, ZLVLPptr, double);
ZLVLIBAPI int ZLVLEsetpyterminate(ZLVENVptr, volatile int *);
ZLVLIBAPI int ZLVLEwriteprobdev(ZLVCENVptr, ZLVCLPptr, const char *, ZLVIODEVptr, const char *);

/* Barrier group, ZLV width. */
ZLVLIBAPI int ZLVbaropt(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVhybbaropt(ZLVCENVptr, ZLVLPptr, int);

/* Barrier group, ZLVS width. */
ZLVLIBAPI int ZLVSbaropt(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVShybbaropt(ZLVCENVptr, ZLVLPptr, int);

/* Barrier group, ZLVL width. */
ZLVLIBAPI int ZLVLbaropt(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVLhybbaropt(ZLVCENVptr, ZLVLPptr, int);

/* Base group, ZLV width. */
ZLVLIBAPI int ZLVaddcols(ZLVCENVptr, ZLVLPptr, int, ZLVNNZ, const double *, const ZLVNNZ *, const int *, const double *, const double *, const double *, char **);
ZLVLIBAPI int ZLVaddfuncdest(ZLVCENVptr, ZLVCHANNELptr, void *, ZLVmsgfunction);
ZLVLIBAPI int ZLVaddpwl(ZLVCENVptr, ZLVLPptr, int, int, double, double, int, const double *, const double *, const char *);
ZLVLIBAPI int ZLVaddrows(ZLVCENVptr, ZLVLPptr, int, int, ZLVNNZ, const double *, const char *, const ZLVNNZ *, const int *, const double *, char **, char **);
ZLVLIBAPI int ZLVbasicpresolve(ZLVCENVptr, ZLVLPptr, double *, double *, int *);
ZLVLIBAPI int ZLVbinvacol(ZLVCENVptr, ZLVCLPptr, int, double *);
ZLVLIBAPI int ZLVbinvarow(ZLVCENVptr, ZLVCLPptr, int, double *);
ZLVLIBAPI int ZLVbinvcol(ZLVCENVptr, ZLVCLPptr, int, double *);
ZLVLIBAPI int ZLVbinvrow(ZLVCENVptr, ZLVCLPptr, int, double *);
ZLVLIBAPI int ZLVboundsa(ZLVCENVptr, ZLVCLPptr, int, int, double *, double *, double *, double *);
ZLVLIBAPI int ZLVbtran(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVcallbackgetfunc(ZLVCENVptr, ZLVCLPptr, ZLVLONG *, ZLVcallbackfunction *, void **);
ZLVLIBAPI int ZLVcallbacksetfunc(ZLVENVptr, ZLVLPptr, ZLVLONG, ZLVcallbackfunction, void *);
ZLVLIBAPI int ZLVcheckdfeas(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVcheckpfeas(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVchecksoln(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVchgbds(ZLVCENVptr, ZLVLPptr, int, const int *, const char *, const double *);
ZLVLIBAPI int ZLVchgcoef(ZLVCENVptr, ZLVLPptr, int, int, double);
ZLVLIBAPI int ZLVchgcoeflist(ZLVCENVptr, ZLVLPptr, ZLVNNZ, const int *, const int *, const double *);
ZLVLIBAPI int ZLVchgcolname(ZLVCENVptr, ZLVLPptr, int, const int *, char **);
ZLVLIBAPI int ZLVchgname(ZLVCENVptr, ZLVLPptr, int, int, const char *);
ZLVLIBAPI int ZLVchgobj(ZLVCENVptr, ZLVLPptr, int, const int *, const double *);
ZLVLIBAPI int ZLVchgobjoffset(ZLVCENVptr, ZLVLPptr, double);
ZLVLIBAPI int ZLVchgobjsen(ZLVCENVptr, ZLVLPptr, int);
ZLVLIBAPI int ZLVchgprobname(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVchgprobtype(ZLVCENVptr, ZLVLPptr, int);
ZLVLIBAPI int ZLVchgprobtypesolnpool(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVchgrhs(ZLVCENVptr, ZLVLPptr, int, const int *, const double *);
ZLVLIBAPI int ZLVchgrngval(ZLVCENVptr, ZLVLPptr, int, const int *, const double *);
ZLVLIBAPI int ZLVchgrowname(ZLVCENVptr, ZLVLPptr, int, const int *, char **);
ZLVLIBAPI int ZLVchgsense(ZLVCENVptr, ZLVLPptr, int, const int *, const char *);
ZLVLIBAPI int ZLVcleanup(ZLVCENVptr, ZLVLPptr, double);
ZLVLIBAPI ZLVLPptr ZLVcloneprob(ZLVCENVptr, ZLVCLPptr, int *);
ZLVLIBAPI int ZLVcloseZELVO(ZLVENVptr *);
ZLVLIBAPI int ZLVclpwrite(ZLVCENVptr, ZLVCLPptr, const char *);
ZLVLIBAPI int ZLVcompletelp(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVcopybase(ZLVCENVptr, ZLVLPptr, const int *, const int *);
ZLVLIBAPI int ZLVcopybasednorms(ZLVCENVptr, ZLVLPptr, const int *, const int *, const double *);
ZLVLIBAPI int ZLVcopydnorms(ZLVCENVptr, ZLVLPptr, const double *, const int *, int);
ZLVLIBAPI int ZLVcopylp(ZLVCENVptr, ZLVLPptr, int, int, int, const double *, const double *, const char *, const ZLVNNZ *, const int *, const int *, const double *, const double *, const double *, const double *);
ZLVLIBAPI int ZLVcopylpwnames(ZLVCENVptr, ZLVLPptr, int, int, int, const double *, const double *, const char *, const ZLVNNZ *, const int *, const int *, const double *, const double *, const double *, const double *, char **, char **);
ZLVLIBAPI int ZLVcopynettolp(ZLVCENVptr, ZLVLPptr, ZLVCNETptr);
ZLVLIBAPI int ZLVcopyobjname(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVcopypnorms(ZLVCENVptr, ZLVLPptr, const double *, const double *, int);
ZLVLIBAPI int ZLVcopyprotected(ZLVCENVptr, ZLVLPptr, int, const int *);
ZLVLIBAPI int ZLVcopystart(ZLVCENVptr, ZLVLPptr, const int *, const int *, const double *, const double *, const double *, const double *);
ZLVLIBAPI ZLVLPptr ZLVcreateprob(ZLVCENVptr, int *, const char *);
ZLVLIBAPI int ZLVcrushform(ZLVCENVptr, ZLVCLPptr, int, const int *, const double *, int *, double *, int *, double *);
ZLVLIBAPI int ZLVcrushpi(ZLVCENVptr, ZLVCLPptr, const double *, double *);
ZLVLIBAPI int ZLVcrushx(ZLVCENVptr, ZLVCLPptr, const double *, double *);
ZLVLIBAPI int ZLVdelcols(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVdeldblannotation(ZLVCENVptr, ZLVLPptr, int);
ZLVLIBAPI int ZLVdeldblannotations(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVdelfuncdest(ZLVCENVptr, ZLVCHANNELptr, void *, ZLVmsgfunction);
ZLVLIBAPI int ZLVdellongannotation(ZLVCENVptr, ZLVLPptr, int);
ZLVLIBAPI int ZLVdellongannotations(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVdelnames(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVdelpwl(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVdelrows(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVdelsetcols(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVdelsetpwl(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVdelsetrows(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVdisconnectchannel(ZLVCENVptr, ZLVCHANNELptr);
ZLVLIBAPI int ZLVdjfrompi(ZLVCENVptr, ZLVCLPptr, const double *, double *);
ZLVLIBAPI int ZLVdperwrite(ZLVCENVptr, ZLVLPptr, const char *, double);
ZLVLIBAPI int ZLVdratio(ZLVCENVptr, ZLVLPptr, int *, int, double *, double *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVdualfarkas(ZLVCENVptr, ZLVCLPptr, double *, double *);
ZLVLIBAPI int ZLVdualopt(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVdualwrite(ZLVCENVptr, ZLVCLPptr, const char *, double *);
ZLVLIBAPI int ZLVembwrite(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVfeasopt(ZLVCENVptr, ZLVLPptr, const double *, const double *, const double *, const double *);
ZLVLIBAPI int ZLVfeasoptext(ZLVCENVptr, ZLVLPptr, int, ZLVNNZ, const double *, const ZLVNNZ *, const int *, const char *);
ZLVLIBAPI int ZLVflushchannel(ZLVCENVptr, ZLVCHANNELptr);
ZLVLIBAPI int ZLVflushstdchannels(ZLVCENVptr);
ZLVLIBAPI int ZLVfreepresolve(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVfreeprob(ZLVCENVptr, ZLVLPptr *);
ZLVLIBAPI int ZLVftran(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVgetax(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI ZLVCNT ZLVgetbaritcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetbase(ZLVCENVptr, ZLVCLPptr, int *, int *);
ZLVLIBAPI int ZLVgetbasednorms(ZLVCENVptr, ZLVCLPptr, int *, int *, double *);
ZLVLIBAPI int ZLVgetbhead(ZLVCENVptr, ZLVCLPptr, int *, double *);
ZLVLIBAPI int ZLVgetcallbackinfo(ZLVCENVptr, void *, int, int, void *);
ZLVLIBAPI int ZLVgetchannels(ZLVCENVptr, ZLVCHANNELptr *, ZLVCHANNELptr *, ZLVCHANNELptr *, ZLVCHANNELptr *);
ZLVLIBAPI int ZLVgetchgparam(ZLVCENVptr, int *, int *, int, int *);
ZLVLIBAPI int ZLVgetcoef(ZLVCENVptr, ZLVCLPptr, int, int, double *);
ZLVLIBAPI int ZLVgetcolindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVgetcolinfeas(ZLVCENVptr, ZLVCLPptr, const double *, double *, int, int);
ZLVLIBAPI int ZLVgetcolname(ZLVCENVptr, ZLVCLPptr, char **, char *, ZLVSIZE, ZLVSIZE *, int, int);
ZLVLIBAPI int ZLVgetcols(ZLVCENVptr, ZLVCLPptr, ZLVNNZ *, ZLVNNZ *, int *, double *, ZLVNNZ, ZLVNNZ *, int, int);
ZLVLIBAPI int ZLVgetconflict(ZLVCENVptr, ZLVCLPptr, int *, int *, int *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVgetconflictext(ZLVCENVptr, ZLVCLPptr, int *, ZLVNNZ, ZLVNNZ);
ZLVLIBAPI int ZLVgetconflictgroups(ZLVCENVptr, ZLVCLPptr, ZLVNNZ *, double *, ZLVNNZ *, int *, char *, ZLVNNZ, ZLVNNZ *, int, int);
ZLVLIBAPI ZLVNNZ ZLVgetconflictnumgroups(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVCNT ZLVgetconflictnumpasses(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVCNT ZLVgetcrossdexchcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVCNT ZLVgetcrossdpushcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVCNT ZLVgetcrosspexchcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVCNT ZLVgetcrossppushcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetdblannotationdefval(ZLVCENVptr, ZLVCLPptr, int, double *);
ZLVLIBAPI int ZLVgetdblannotationindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVgetdblannotationname(ZLVCENVptr, ZLVCLPptr, int, char *, ZLVSIZE, ZLVSIZE *);
ZLVLIBAPI int ZLVgetdblannotations(ZLVCENVptr, ZLVCLPptr, int, int, double *, int, int);
ZLVLIBAPI int ZLVgetdblparam(ZLVCENVptr, int, double *);
ZLVLIBAPI int ZLVgetdblquality(ZLVCENVptr, ZLVCLPptr, double *, int);
ZLVLIBAPI int ZLVgetdettime(ZLVCENVptr, double *);
ZLVLIBAPI int ZLVgetdj(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVgetdnorms(ZLVCENVptr, ZLVCLPptr, double *, int *, int *);
ZLVLIBAPI int ZLVgetdsbcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI char *ZLVgeterrorstring(ZLVCENVptr, int, char *);
ZLVLIBAPI int ZLVgetgrad(ZLVCENVptr, ZLVCLPptr, int, int *, double *);
ZLVLIBAPI int ZLVgetijdiv(ZLVCENVptr, ZLVCLPptr, int *, int *);
ZLVLIBAPI int ZLVgetijrow(ZLVCENVptr, ZLVCLPptr, int, int, int *);
ZLVLIBAPI int ZLVgetintparam(ZLVCENVptr, int, ZLVINT *);
ZLVLIBAPI int ZLVgetintquality(ZLVCENVptr, ZLVCLPptr, int *, int);
ZLVLIBAPI ZLVCNT ZLVgetitcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetlb(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVgetlogfilename(ZLVCENVptr, char *, ZLVSIZE, ZLVSIZE *);
ZLVLIBAPI int ZLVgetlongannotationdefval(ZLVCENVptr, ZLVCLPptr, int, ZLVLONG *);
ZLVLIBAPI int ZLVgetlongannotationindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVgetlongannotationname(ZLVCENVptr, ZLVCLPptr, int, char *, ZLVSIZE, ZLVSIZE *);
ZLVLIBAPI int ZLVgetlongannotations(ZLVCENVptr, ZLVCLPptr, int, int, ZLVLONG *, int, int);
ZLVLIBAPI int ZLVgetlongparam(ZLVCENVptr, int, ZLVLONG *);
ZLVLIBAPI int ZLVgetlpcallbackfunc(ZLVCENVptr, ZLVlpcallbackfunction *, void **);
ZLVLIBAPI int ZLVgetmethod(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetnetcallbackfunc(ZLVCENVptr, ZLVnetcallbackfunction *, void **);
ZLVLIBAPI int ZLVgetnumcols(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetnumcores(ZLVCENVptr, int *);
ZLVLIBAPI int ZLVgetnumdblannotations(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetnumlongannotations(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVNNZ ZLVgetnumnz(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetnumobjs(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetnumpwl(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetnumrows(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetobj(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVgetobjname(ZLVCENVptr, ZLVCLPptr, char *, ZLVSIZE, ZLVSIZE *);
ZLVLIBAPI int ZLVgetobjoffset(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVgetobjsen(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetobjval(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVgetparamhiername(ZLVCENVptr, int, char *);
ZLVLIBAPI int ZLVgetparamname(ZLVCENVptr, int, char *);
ZLVLIBAPI int ZLVgetparamnum(ZLVCENVptr, const char *, int *);
ZLVLIBAPI int ZLVgetparamtype(ZLVCENVptr, int, int *);
ZLVLIBAPI ZLVCNT ZLVgetphase1cnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetpi(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVgetpnorms(ZLVCENVptr, ZLVCLPptr, double *, double *, int *);
ZLVLIBAPI int ZLVgetprestat(ZLVCENVptr, ZLVCLPptr, int *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVgetprobname(ZLVCENVptr, ZLVCLPptr, char *, ZLVSIZE, ZLVSIZE *);
ZLVLIBAPI int ZLVgetprobtype(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetprotected(ZLVCENVptr, ZLVCLPptr, int *, int *, int, int *);
ZLVLIBAPI int ZLVgetpsbcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetpwl(ZLVCENVptr, ZLVCLPptr, int, int *, int *, double *, double *, int *, double *, double *, int, int *);
ZLVLIBAPI int ZLVgetpwlindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVgetpwlname(ZLVCENVptr, ZLVCLPptr, char *, ZLVSIZE, ZLVSIZE *, int);
ZLVLIBAPI int ZLVgetray(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVgetredlp(ZLVCENVptr, ZLVCLPptr, ZLVCLPptr *);
ZLVLIBAPI int ZLVgetrhs(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVgetrngval(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVgetrowindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVgetrowinfeas(ZLVCENVptr, ZLVCLPptr, const double *, double *, int, int);
ZLVLIBAPI int ZLVgetrowname(ZLVCENVptr, ZLVCLPptr, char **, char *, ZLVSIZE, ZLVSIZE *, int, int);
ZLVLIBAPI int ZLVgetrows(ZLVCENVptr, ZLVCLPptr, ZLVNNZ *, ZLVNNZ *, int *, double *, ZLVNNZ, ZLVNNZ *, int, int);
ZLVLIBAPI int ZLVgetsense(ZLVCENVptr, ZLVCLPptr, char *, int, int);
ZLVLIBAPI ZLVCNT ZLVgetsiftitcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVCNT ZLVgetsiftphase1cnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetslack(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVgetsolnpooldblquality(ZLVCENVptr, ZLVCLPptr, int, double *, int);
ZLVLIBAPI int ZLVgetsolnpoolintquality(ZLVCENVptr, ZLVCLPptr, int, int *, int);
ZLVLIBAPI int ZLVgetstat(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI char *ZLVgetstatstring(ZLVCENVptr, int, char *);
ZLVLIBAPI int ZLVgetstrparam(ZLVCENVptr, int, char *);
ZLVLIBAPI int ZLVgettime(ZLVCENVptr, double *);
ZLVLIBAPI int ZLVgettuningcallbackfunc(ZLVCENVptr, ZLVtuningcallbackfunction *, void **);
ZLVLIBAPI int ZLVgetub(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVgetweight(ZLVCENVptr, ZLVCLPptr, int, const ZLVNNZ *, const int *, const double *, double *, int);
ZLVLIBAPI int ZLVgetx(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVhybnetopt(ZLVCENVptr, ZLVLPptr, int);
ZLVLIBAPI int ZLVinfodblparam(ZLVCENVptr, int, double *, double *, double *);
ZLVLIBAPI int ZLVinfointparam(ZLVCENVptr, int, ZLVINT *, ZLVINT *, ZLVINT *);
ZLVLIBAPI int ZLVinfolongparam(ZLVCENVptr, int, ZLVLONG *, ZLVLONG *, ZLVLONG *);
ZLVLIBAPI int ZLVinfostrparam(ZLVCENVptr, int, char *);
ZLVLIBAPI int ZLVkilldnorms(ZLVLPptr);
ZLVLIBAPI int ZLVkillpnorms(ZLVLPptr);
ZLVLIBAPI int ZLVlpopt(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVmbasewrite(ZLVCENVptr, ZLVCLPptr, const char *);
ZLVLIBAPI int ZLVmdleave(ZLVCENVptr, ZLVLPptr, const int *, int, double *, double *);
ZLVLIBAPI int ZLVmodelasstcallbackgetfunc(ZLVCENVptr, ZLVCLPptr, ZLVmodelasstfunction *, void **);
ZLVLIBAPI int ZLVmodelasstcallbacksetfunc(ZLVENVptr, ZLVLPptr, ZLVmodelasstfunction, void *);
ZLVLIBAPI int ZLVmsgstr(ZLVCHANNELptr, const char *);
ZLVLIBAPI int ZLVmultiobjchgattribs(ZLVCENVptr, ZLVLPptr, int, double, double, int, double, double, const char *);
ZLVLIBAPI int ZLVmultiobjgetdblinfo(ZLVCENVptr, ZLVCLPptr, int, double *, int);
ZLVLIBAPI int ZLVmultiobjgetindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVmultiobjgetintinfo(ZLVCENVptr, ZLVCLPptr, int, int *, int);
ZLVLIBAPI int ZLVmultiobjgetlonginfo(ZLVCENVptr, ZLVCLPptr, int, ZLVLONG *, int);
ZLVLIBAPI int ZLVmultiobjgetname(ZLVCENVptr, ZLVCLPptr, int, char *, ZLVSIZE, ZLVSIZE *);
ZLVLIBAPI int ZLVmultiobjgetnumsolves(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVmultiobjgetobj(ZLVCENVptr, ZLVCLPptr, int, double *, int, int, double *, double *, int *, double *, double *);
ZLVLIBAPI int ZLVmultiobjgetobjval(ZLVCENVptr, ZLVCLPptr, int, double *);
ZLVLIBAPI int ZLVmultiobjgetobjvalbypriority(ZLVCENVptr, ZLVCLPptr, int, double *);
ZLVLIBAPI int ZLVmultiobjopt(ZLVCENVptr, ZLVLPptr, const ZLVCPARAMSETptr *);
ZLVLIBAPI int ZLVmultiobjsetobj(ZLVCENVptr, ZLVLPptr, int, int, const int *, const double *, double, double, int, double, double, const char *);
ZLVLIBAPI int ZLVNETextract(ZLVCENVptr, ZLVNETptr, ZLVCLPptr, int *, int *);
ZLVLIBAPI int ZLVnewcols(ZLVCENVptr, ZLVLPptr, int, const double *, const double *, const double *, const char *, char **);
ZLVLIBAPI int ZLVnewdblannotation(ZLVCENVptr, ZLVLPptr, const char *, double);
ZLVLIBAPI int ZLVnewlongannotation(ZLVCENVptr, ZLVLPptr, const char *, ZLVLONG);
ZLVLIBAPI int ZLVnewrows(ZLVCENVptr, ZLVLPptr, int, const double *, const char *, const double *, char **);
ZLVLIBAPI int ZLVobjsa(ZLVCENVptr, ZLVCLPptr, int, int, double *, double *);
ZLVLIBAPI int ZLVparamsetadddbl(ZLVCENVptr, ZLVPARAMSETptr, int, double);
ZLVLIBAPI int ZLVparamsetaddint(ZLVCENVptr, ZLVPARAMSETptr, int, ZLVINT);
ZLVLIBAPI int ZLVparamsetaddlong(ZLVCENVptr, ZLVPARAMSETptr, int, ZLVLONG);
ZLVLIBAPI int ZLVparamsetaddstr(ZLVCENVptr, ZLVPARAMSETptr, int, const char *);
ZLVLIBAPI int ZLVparamsetapply(ZLVENVptr, ZLVCPARAMSETptr);
ZLVLIBAPI int ZLVparamsetcopy(ZLVCENVptr, ZLVPARAMSETptr, ZLVCPARAMSETptr);
ZLVLIBAPI ZLVPARAMSETptr ZLVparamsetcreate(ZLVCENVptr, int *);
ZLVLIBAPI int ZLVparamsetdel(ZLVCENVptr, ZLVPARAMSETptr, int);
ZLVLIBAPI int ZLVparamsetfree(ZLVCENVptr, ZLVPARAMSETptr *);
ZLVLIBAPI int ZLVparamsetgetdbl(ZLVCENVptr, ZLVCPARAMSETptr, int, double *);
ZLVLIBAPI int ZLVparamsetgetids(ZLVCENVptr, ZLVCPARAMSETptr, int *, int *, int, int *);
ZLVLIBAPI int ZLVparamsetgetint(ZLVCENVptr, ZLVCPARAMSETptr, int, ZLVINT *);
ZLVLIBAPI int ZLVparamsetgetlong(ZLVCENVptr, ZLVCPARAMSETptr, int, ZLVLONG *);
ZLVLIBAPI int ZLVparamsetgetstr(ZLVCENVptr, ZLVCPARAMSETptr, int, char *);
ZLVLIBAPI int ZLVparamsetreadcopy(ZLVENVptr, ZLVPARAMSETptr, const char *);
ZLVLIBAPI int ZLVparamsetwrite(ZLVCENVptr, ZLVCPARAMSETptr, const char *);
ZLVLIBAPI int ZLVpivot(ZLVCENVptr, ZLVLPptr, int, int, int);
ZLVLIBAPI int ZLVpivotin(ZLVCENVptr, ZLVLPptr, const int *, int);
ZLVLIBAPI int ZLVpivotout(ZLVCENVptr, ZLVLPptr, const int *, int);
ZLVLIBAPI int ZLVpperwrite(ZLVCENVptr, ZLVLPptr, const char *, double);
ZLVLIBAPI int ZLVpratio(ZLVCENVptr, ZLVLPptr, int *, int, double *, double *, int *, int *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVpreaddrows(ZLVCENVptr, ZLVLPptr, int, ZLVNNZ, const double *, const char *, const ZLVNNZ *, const int *, const double *, char **);
ZLVLIBAPI int ZLVprechgobj(ZLVCENVptr, ZLVLPptr, int, const int *, const double *);
ZLVLIBAPI int ZLVpreslvwrite(ZLVCENVptr, ZLVLPptr, const char *, double *);
ZLVLIBAPI int ZLVpresolve(ZLVCENVptr, ZLVLPptr, int);
ZLVLIBAPI int ZLVprimopt(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVqpdjfrompi(ZLVCENVptr, ZLVCLPptr, const double *, const double *, double *);
ZLVLIBAPI int ZLVqpuncrushpi(ZLVCENVptr, ZLVCLPptr, double *, const double *, const double *);
ZLVLIBAPI int ZLVreadcopyannotations(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVreadcopybase(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVreadcopyparam(ZLVENVptr, const char *);
ZLVLIBAPI int ZLVreadcopyprob(ZLVCENVptr, ZLVLPptr, const char *, const char *);
ZLVLIBAPI int ZLVreadcopysol(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVreadcopystartinfo(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVrefineconflict(ZLVCENVptr, ZLVLPptr, int *, int *);
ZLVLIBAPI int ZLVrefineconflictext(ZLVCENVptr, ZLVLPptr, ZLVNNZ, ZLVNNZ, const double *, const ZLVNNZ *, const int *, const char *);
ZLVLIBAPI int ZLVrhssa(ZLVCENVptr, ZLVCLPptr, int, int, double *, double *);
ZLVLIBAPI int ZLVrobustopt(ZLVCENVptr, ZLVLPptr, ZLVLPptr, ZLVLPptr, double, const double *);
ZLVLIBAPI int ZLVsetdblannotations(ZLVCENVptr, ZLVLPptr, int, int, int, const int *, const double *);
ZLVLIBAPI int ZLVsetdblparam(ZLVENVptr, int, double);
ZLVLIBAPI int ZLVsetdefaults(ZLVENVptr);
ZLVLIBAPI int ZLVsetintparam(ZLVENVptr, int, ZLVINT);
ZLVLIBAPI int ZLVsetlogfilename(ZLVCENVptr, const char *, const char *);
ZLVLIBAPI int ZLVsetlongannotations(ZLVCENVptr, ZLVLPptr, int, int, int, const int *, const ZLVLONG *);
ZLVLIBAPI int ZLVsetlongparam(ZLVENVptr, int, ZLVLONG);
ZLVLIBAPI int ZLVsetlpcallbackfunc(ZLVENVptr, ZLVlpcallbackfunction, void *);
ZLVLIBAPI int ZLVsetnetcallbackfunc(ZLVENVptr, ZLVnetcallbackfunction, void *);
ZLVLIBAPI int ZLVsetnumobjs(ZLVCENVptr, ZLVCLPptr, int);
ZLVLIBAPI int ZLVsetphase2(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVsetprofcallbackfunc(ZLVENVptr, ZLVprofcallbackfunction, void *);
ZLVLIBAPI int ZLVsetstrparam(ZLVENVptr, int, const char *);
ZLVLIBAPI int ZLVsetterminate(ZLVENVptr, volatile int *);
ZLVLIBAPI int ZLVsettuningcallbackfunc(ZLVENVptr, ZLVtuningcallbackfunction, void *);
ZLVLIBAPI int ZLVsiftopt(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVslackfromx(ZLVCENVptr, ZLVCLPptr, const double *, double *);
ZLVLIBAPI int ZLVsolninfo(ZLVCENVptr, ZLVCLPptr, int *, int *, int *, int *);
ZLVLIBAPI int ZLVsolution(ZLVCENVptr, ZLVCLPptr, int *, double *, double *, double *, double *, double *);
ZLVLIBAPI int ZLVsolwrite(ZLVCENVptr, ZLVCLPptr, const char *);
ZLVLIBAPI int ZLVsolwritesolnpool(ZLVCENVptr, ZLVCLPptr, int, const char *);
ZLVLIBAPI int ZLVsolwritesolnpoolall(ZLVCENVptr, ZLVCLPptr, const char *);
ZLVLIBAPI int ZLVstrongbranch(ZLVCENVptr, ZLVLPptr, const int *, int, double *, double *, ZLVCNT);
ZLVLIBAPI int ZLVtightenbds(ZLVCENVptr, ZLVLPptr, int, const int *, const char *, const double *);
ZLVLIBAPI int ZLVtuneparam(ZLVENVptr, ZLVLPptr, int, const int *, const int *, int, const int *, const double *, int, const int *, char **, int *);
ZLVLIBAPI int ZLVtuneparamprobset(ZLVENVptr, int, char **, char **, int, const int *, const int *, int, const int *, const double *, int, const int *, char **, int *);
ZLVLIBAPI int ZLVuncrushform(ZLVCENVptr, ZLVCLPptr, int, const int *, const double *, int *, double *, int *, double *);
ZLVLIBAPI int ZLVuncrushpi(ZLVCENVptr, ZLVCLPptr, double *, const double *);
ZLVLIBAPI int ZLVuncrushx(ZLVCENVptr, ZLVCLPptr, double *, const double *);
ZLVLIBAPI int ZLVunscaleprob(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI const char *ZLVversion(ZLVCENVptr);
ZLVLIBAPI int ZLVversionnumber(ZLVCENVptr, int *);
ZLVLIBAPI int ZLVwriteannotations(ZLVCENVptr, ZLVCLPptr, const char *);
ZLVLIBAPI int ZLVwritebendersannotation(ZLVCENVptr, ZLVCLPptr, const char *);
ZLVLIBAPI int ZLVwriteparam(ZLVCENVptr, const char *);
ZLVLIBAPI int ZLVwriteprob(ZLVCENVptr, ZLVCLPptr, const char *, const char *);

/* Base group, ZLVS width. */
ZLVLIBAPI int ZLVSaddcols(ZLVCENVptr, ZLVLPptr, int, ZLVSNNZ, const double *, const ZLVSNNZ *, const int *, const double *, const double *, const double *, const char *const *);
ZLVLIBAPI int ZLVSaddfuncdest(ZLVCENVptr, ZLVCHANNELptr, void *, ZLVmsgfunction);
ZLVLIBAPI int ZLVSaddpwl(ZLVCENVptr, ZLVLPptr, int, int, double, double, int, const double *, const double *, const char *);
ZLVLIBAPI int ZLVSaddrows(ZLVCENVptr, ZLVLPptr, int, int, ZLVSNNZ, const double *, const char *, const ZLVSNNZ *, const int *, const double *, const char *const *, const char *const *);
ZLVLIBAPI int ZLVSbasicpresolve(ZLVCENVptr, ZLVLPptr, double *, double *, int *);
ZLVLIBAPI int ZLVSbinvacol(ZLVCENVptr, ZLVCLPptr, int, double *);
ZLVLIBAPI int ZLVSbinvarow(ZLVCENVptr, ZLVCLPptr, int, double *);
ZLVLIBAPI int ZLVSbinvcol(ZLVCENVptr, ZLVCLPptr, int, double *);
ZLVLIBAPI int ZLVSbinvrow(ZLVCENVptr, ZLVCLPptr, int, double *);
ZLVLIBAPI int ZLVSboundsa(ZLVCENVptr, ZLVCLPptr, int, int, double *, double *, double *, double *);
ZLVLIBAPI int ZLVSbtran(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVScallbackgetfunc(ZLVCENVptr, ZLVCLPptr, ZLVLONG *, ZLVcallbackfunction *, void **);
ZLVLIBAPI int ZLVScallbacksetfunc(ZLVENVptr, ZLVLPptr, ZLVLONG, ZLVcallbackfunction, void *);
ZLVLIBAPI int ZLVScheckdfeas(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVScheckpfeas(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVSchecksoln(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVSchgbds(ZLVCENVptr, ZLVLPptr, int, const int *, const char *, const double *);
ZLVLIBAPI int ZLVSchgcoef(ZLVCENVptr, ZLVLPptr, int, int, double);
ZLVLIBAPI int ZLVSchgcoeflist(ZLVCENVptr, ZLVLPptr, ZLVSNNZ, const int *, const int *, const double *);
ZLVLIBAPI int ZLVSchgcolname(ZLVCENVptr, ZLVLPptr, int, const int *, const char *const *);
ZLVLIBAPI int ZLVSchgname(ZLVCENVptr, ZLVLPptr, int, int, const char *);
ZLVLIBAPI int ZLVSchgobj(ZLVCENVptr, ZLVLPptr, int, const int *, const double *);
ZLVLIBAPI int ZLVSchgobjoffset(ZLVCENVptr, ZLVLPptr, double);
ZLVLIBAPI int ZLVSchgobjsen(ZLVCENVptr, ZLVLPptr, int);
ZLVLIBAPI int ZLVSchgprobname(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVSchgprobtype(ZLVCENVptr, ZLVLPptr, int);
ZLVLIBAPI int ZLVSchgprobtypesolnpool(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVSchgrhs(ZLVCENVptr, ZLVLPptr, int, const int *, const double *);
ZLVLIBAPI int ZLVSchgrngval(ZLVCENVptr, ZLVLPptr, int, const int *, const double *);
ZLVLIBAPI int ZLVSchgrowname(ZLVCENVptr, ZLVLPptr, int, const int *, const char *const *);
ZLVLIBAPI int ZLVSchgsense(ZLVCENVptr, ZLVLPptr, int, const int *, const char *);
ZLVLIBAPI int ZLVScleanup(ZLVCENVptr, ZLVLPptr, double);
ZLVLIBAPI ZLVLPptr ZLVScloneprob(ZLVCENVptr, ZLVCLPptr, int *);
ZLVLIBAPI int ZLVScloseZELVO(ZLVENVptr *);
ZLVLIBAPI int ZLVSclpwrite(ZLVCENVptr, ZLVCLPptr, const char *);
ZLVLIBAPI int ZLVScompletelp(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVScopybase(ZLVCENVptr, ZLVLPptr, const int *, const int *);
ZLVLIBAPI int ZLVScopybasednorms(ZLVCENVptr, ZLVLPptr, const int *, const int *, const double *);
ZLVLIBAPI int ZLVScopydnorms(ZLVCENVptr, ZLVLPptr, const double *, const int *, int);
ZLVLIBAPI int ZLVScopylp(ZLVCENVptr, ZLVLPptr, int, int, int, const double *, const double *, const char *, const ZLVSNNZ *, const int *, const int *, const double *, const double *, const double *, const double *);
ZLVLIBAPI int ZLVScopylpwnames(ZLVCENVptr, ZLVLPptr, int, int, int, const double *, const double *, const char *, const ZLVSNNZ *, const int *, const int *, const double *, const double *, const double *, const double *, const char *const *, const char *const *);
ZLVLIBAPI int ZLVScopynettolp(ZLVCENVptr, ZLVLPptr, ZLVCNETptr);
ZLVLIBAPI int ZLVScopyobjname(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVScopypnorms(ZLVCENVptr, ZLVLPptr, const double *, const double *, int);
ZLVLIBAPI int ZLVScopyprotected(ZLVCENVptr, ZLVLPptr, int, const int *);
ZLVLIBAPI int ZLVScopystart(ZLVCENVptr, ZLVLPptr, const int *, const int *, const double *, const double *, const double *, const double *);
ZLVLIBAPI ZLVLPptr ZLVScreateprob(ZLVCENVptr, int *, const char *);
ZLVLIBAPI int ZLVScrushform(ZLVCENVptr, ZLVCLPptr, int, const int *, const double *, int *, double *, int *, double *);
ZLVLIBAPI int ZLVScrushpi(ZLVCENVptr, ZLVCLPptr, const double *, double *);
ZLVLIBAPI int ZLVScrushx(ZLVCENVptr, ZLVCLPptr, const double *, double *);
ZLVLIBAPI int ZLVSdelcols(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVSdeldblannotation(ZLVCENVptr, ZLVLPptr, int);
ZLVLIBAPI int ZLVSdeldblannotations(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVSdelfuncdest(ZLVCENVptr, ZLVCHANNELptr, void *, ZLVmsgfunction);
ZLVLIBAPI int ZLVSdellongannotation(ZLVCENVptr, ZLVLPptr, int);
ZLVLIBAPI int ZLVSdellongannotations(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVSdelnames(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVSdelpwl(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVSdelrows(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVSdelsetcols(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVSdelsetpwl(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVSdelsetrows(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVSdisconnectchannel(ZLVCENVptr, ZLVCHANNELptr);
ZLVLIBAPI int ZLVSdjfrompi(ZLVCENVptr, ZLVCLPptr, const double *, double *);
ZLVLIBAPI int ZLVSdperwrite(ZLVCENVptr, ZLVLPptr, const char *, double);
ZLVLIBAPI int ZLVSdratio(ZLVCENVptr, ZLVLPptr, int *, int, double *, double *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVSdualfarkas(ZLVCENVptr, ZLVCLPptr, double *, double *);
ZLVLIBAPI int ZLVSdualopt(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVSdualwrite(ZLVCENVptr, ZLVCLPptr, const char *, double *);
ZLVLIBAPI int ZLVSembwrite(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVSfeasopt(ZLVCENVptr, ZLVLPptr, const double *, const double *, const double *, const double *);
ZLVLIBAPI int ZLVSfeasoptext(ZLVCENVptr, ZLVLPptr, int, ZLVSNNZ, const double *, const ZLVSNNZ *, const int *, const char *);
ZLVLIBAPI int ZLVSflushchannel(ZLVCENVptr, ZLVCHANNELptr);
ZLVLIBAPI int ZLVSflushstdchannels(ZLVCENVptr);
ZLVLIBAPI int ZLVSfreepresolve(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVSfreeprob(ZLVCENVptr, ZLVLPptr *);
ZLVLIBAPI int ZLVSftran(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVSgetax(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI ZLVSCNT ZLVSgetbaritcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetbase(ZLVCENVptr, ZLVCLPptr, int *, int *);
ZLVLIBAPI int ZLVSgetbasednorms(ZLVCENVptr, ZLVCLPptr, int *, int *, double *);
ZLVLIBAPI int ZLVSgetbhead(ZLVCENVptr, ZLVCLPptr, int *, double *);
ZLVLIBAPI int ZLVSgetcallbackinfo(ZLVCENVptr, void *, int, int, void *);
ZLVLIBAPI int ZLVSgetchannels(ZLVCENVptr, ZLVCHANNELptr *, ZLVCHANNELptr *, ZLVCHANNELptr *, ZLVCHANNELptr *);
ZLVLIBAPI int ZLVSgetchgparam(ZLVCENVptr, int *, int *, int, int *);
ZLVLIBAPI int ZLVSgetcoef(ZLVCENVptr, ZLVCLPptr, int, int, double *);
ZLVLIBAPI int ZLVSgetcolindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVSgetcolinfeas(ZLVCENVptr, ZLVCLPptr, const double *, double *, int, int);
ZLVLIBAPI int ZLVSgetcolname(ZLVCENVptr, ZLVCLPptr, char **, char *, ZLVSSIZE, ZLVSSIZE *, int, int);
ZLVLIBAPI int ZLVSgetcols(ZLVCENVptr, ZLVCLPptr, ZLVSNNZ *, ZLVSNNZ *, int *, double *, ZLVSNNZ, ZLVSNNZ *, int, int);
ZLVLIBAPI int ZLVSgetconflict(ZLVCENVptr, ZLVCLPptr, int *, int *, int *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVSgetconflictext(ZLVCENVptr, ZLVCLPptr, int *, ZLVSNNZ, ZLVSNNZ);
ZLVLIBAPI int ZLVSgetconflictgroups(ZLVCENVptr, ZLVCLPptr, ZLVSNNZ *, double *, ZLVSNNZ *, int *, char *, ZLVSNNZ, ZLVSNNZ *, int, int);
ZLVLIBAPI ZLVSNNZ ZLVSgetconflictnumgroups(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVSCNT ZLVSgetconflictnumpasses(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVSCNT ZLVSgetcrossdexchcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVSCNT ZLVSgetcrossdpushcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVSCNT ZLVSgetcrosspexchcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVSCNT ZLVSgetcrossppushcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetdblannotationdefval(ZLVCENVptr, ZLVCLPptr, int, double *);
ZLVLIBAPI int ZLVSgetdblannotationindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVSgetdblannotationname(ZLVCENVptr, ZLVCLPptr, int, char *, ZLVSSIZE, ZLVSSIZE *);
ZLVLIBAPI int ZLVSgetdblannotations(ZLVCENVptr, ZLVCLPptr, int, int, double *, int, int);
ZLVLIBAPI int ZLVSgetdblparam(ZLVCENVptr, int, double *);
ZLVLIBAPI int ZLVSgetdblquality(ZLVCENVptr, ZLVCLPptr, double *, int);
ZLVLIBAPI int ZLVSgetdettime(ZLVCENVptr, double *);
ZLVLIBAPI int ZLVSgetdj(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVSgetdnorms(ZLVCENVptr, ZLVCLPptr, double *, int *, int *);
ZLVLIBAPI int ZLVSgetdsbcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI char *ZLVSgeterrorstring(ZLVCENVptr, int, char *);
ZLVLIBAPI int ZLVSgetgrad(ZLVCENVptr, ZLVCLPptr, int, int *, double *);
ZLVLIBAPI int ZLVSgetijdiv(ZLVCENVptr, ZLVCLPptr, int *, int *);
ZLVLIBAPI int ZLVSgetijrow(ZLVCENVptr, ZLVCLPptr, int, int, int *);
ZLVLIBAPI int ZLVSgetintparam(ZLVCENVptr, int, ZLVINT *);
ZLVLIBAPI int ZLVSgetintquality(ZLVCENVptr, ZLVCLPptr, int *, int);
ZLVLIBAPI ZLVSCNT ZLVSgetitcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetlb(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVSgetlogfilename(ZLVCENVptr, char *, ZLVSSIZE, ZLVSSIZE *);
ZLVLIBAPI int ZLVSgetlongannotationdefval(ZLVCENVptr, ZLVCLPptr, int, ZLVLONG *);
ZLVLIBAPI int ZLVSgetlongannotationindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVSgetlongannotationname(ZLVCENVptr, ZLVCLPptr, int, char *, ZLVSSIZE, ZLVSSIZE *);
ZLVLIBAPI int ZLVSgetlongannotations(ZLVCENVptr, ZLVCLPptr, int, int, ZLVLONG *, int, int);
ZLVLIBAPI int ZLVSgetlongparam(ZLVCENVptr, int, ZLVLONG *);
ZLVLIBAPI int ZLVSgetlpcallbackfunc(ZLVCENVptr, ZLVlpcallbackfunction *, void **);
ZLVLIBAPI int ZLVSgetmethod(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetnetcallbackfunc(ZLVCENVptr, ZLVnetcallbackfunction *, void **);
ZLVLIBAPI int ZLVSgetnumcols(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetnumcores(ZLVCENVptr, int *);
ZLVLIBAPI int ZLVSgetnumdblannotations(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetnumlongannotations(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVSNNZ ZLVSgetnumnz(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetnumobjs(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetnumpwl(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetnumrows(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetobj(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVSgetobjname(ZLVCENVptr, ZLVCLPptr, char *, ZLVSSIZE, ZLVSSIZE *);
ZLVLIBAPI int ZLVSgetobjoffset(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVSgetobjsen(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetobjval(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVSgetparamhiername(ZLVCENVptr, int, char *);
ZLVLIBAPI int ZLVSgetparamname(ZLVCENVptr, int, char *);
ZLVLIBAPI int ZLVSgetparamnum(ZLVCENVptr, const char *, int *);
ZLVLIBAPI int ZLVSgetparamtype(ZLVCENVptr, int, int *);
ZLVLIBAPI ZLVSCNT ZLVSgetphase1cnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetpi(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVSgetpnorms(ZLVCENVptr, ZLVCLPptr, double *, double *, int *);
ZLVLIBAPI int ZLVSgetprestat(ZLVCENVptr, ZLVCLPptr, int *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVSgetprobname(ZLVCENVptr, ZLVCLPptr, char *, ZLVSSIZE, ZLVSSIZE *);
ZLVLIBAPI int ZLVSgetprobtype(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetprotected(ZLVCENVptr, ZLVCLPptr, int *, int *, int, int *);
ZLVLIBAPI int ZLVSgetpsbcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetpwl(ZLVCENVptr, ZLVCLPptr, int, int *, int *, double *, double *, int *, double *, double *, int, int *);
ZLVLIBAPI int ZLVSgetpwlindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVSgetpwlname(ZLVCENVptr, ZLVCLPptr, char *, ZLVSSIZE, ZLVSSIZE *, int);
ZLVLIBAPI int ZLVSgetray(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVSgetredlp(ZLVCENVptr, ZLVCLPptr, ZLVCLPptr *);
ZLVLIBAPI int ZLVSgetrhs(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVSgetrngval(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVSgetrowindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVSgetrowinfeas(ZLVCENVptr, ZLVCLPptr, const double *, double *, int, int);
ZLVLIBAPI int ZLVSgetrowname(ZLVCENVptr, ZLVCLPptr, char **, char *, ZLVSSIZE, ZLVSSIZE *, int, int);
ZLVLIBAPI int ZLVSgetrows(ZLVCENVptr, ZLVCLPptr, ZLVSNNZ *, ZLVSNNZ *, int *, double *, ZLVSNNZ, ZLVSNNZ *, int, int);
ZLVLIBAPI int ZLVSgetsense(ZLVCENVptr, ZLVCLPptr, char *, int, int);
ZLVLIBAPI ZLVSCNT ZLVSgetsiftitcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVSCNT ZLVSgetsiftphase1cnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetslack(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVSgetsolnpooldblquality(ZLVCENVptr, ZLVCLPptr, int, double *, int);
ZLVLIBAPI int ZLVSgetsolnpoolintquality(ZLVCENVptr, ZLVCLPptr, int, int *, int);
ZLVLIBAPI int ZLVSgetstat(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI char *ZLVSgetstatstring(ZLVCENVptr, int, char *);
ZLVLIBAPI int ZLVSgetstrparam(ZLVCENVptr, int, char *);
ZLVLIBAPI int ZLVSgettime(ZLVCENVptr, double *);
ZLVLIBAPI int ZLVSgettuningcallbackfunc(ZLVCENVptr, ZLVtuningcallbackfunction *, void **);
ZLVLIBAPI int ZLVSgetub(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVSgetweight(ZLVCENVptr, ZLVCLPptr, int, const ZLVSNNZ *, const int *, const double *, double *, int);
ZLVLIBAPI int ZLVSgetx(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVShybnetopt(ZLVCENVptr, ZLVLPptr, int);
ZLVLIBAPI int ZLVSinfodblparam(ZLVCENVptr, int, double *, double *, double *);
ZLVLIBAPI int ZLVSinfointparam(ZLVCENVptr, int, ZLVINT *, ZLVINT *, ZLVINT *);
ZLVLIBAPI int ZLVSinfolongparam(ZLVCENVptr, int, ZLVLONG *, ZLVLONG *, ZLVLONG *);
ZLVLIBAPI int ZLVSinfostrparam(ZLVCENVptr, int, char *);
ZLVLIBAPI int ZLVSkilldnorms(ZLVLPptr);
ZLVLIBAPI int ZLVSkillpnorms(ZLVLPptr);
ZLVLIBAPI int ZLVSlpopt(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVSmbasewrite(ZLVCENVptr, ZLVCLPptr, const char *);
ZLVLIBAPI int ZLVSmdleave(ZLVCENVptr, ZLVLPptr, const int *, int, double *, double *);
ZLVLIBAPI int ZLVSmodelasstcallbackgetfunc(ZLVCENVptr, ZLVCLPptr, ZLVmodelasstfunction *, void **);
ZLVLIBAPI int ZLVSmodelasstcallbacksetfunc(ZLVENVptr, ZLVLPptr, ZLVmodelasstfunction, void *);
ZLVLIBAPI int ZLVSmsgstr(ZLVCHANNELptr, const char *);
ZLVLIBAPI int ZLVSmultiobjchgattribs(ZLVCENVptr, ZLVLPptr, int, double, double, int, double, double, const char *);
ZLVLIBAPI int ZLVSmultiobjgetcntinfo(ZLVCENVptr, ZLVCLPptr, ZLVINT, ZLVLONG *, int);
ZLVLIBAPI int ZLVSmultiobjgetdblinfo(ZLVCENVptr, ZLVCLPptr, int, double *, int);
ZLVLIBAPI int ZLVSmultiobjgetdiminfo(ZLVCENVptr, ZLVCLPptr, ZLVINT, ZLVINT *, int);
ZLVLIBAPI int ZLVSmultiobjgetindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVSmultiobjgetintinfo(ZLVCENVptr, ZLVCLPptr, int, int *, int);
ZLVLIBAPI int ZLVSmultiobjgetlonginfo(ZLVCENVptr, ZLVCLPptr, int, ZLVLONG *, int);
ZLVLIBAPI int ZLVSmultiobjgetname(ZLVCENVptr, ZLVCLPptr, int, char *, ZLVSSIZE, ZLVSSIZE *);
ZLVLIBAPI int ZLVSmultiobjgetnumsolves(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSmultiobjgetobj(ZLVCENVptr, ZLVCLPptr, int, double *, int, int, double *, double *, int *, double *, double *);
ZLVLIBAPI int ZLVSmultiobjgetobjval(ZLVCENVptr, ZLVCLPptr, int, double *);
ZLVLIBAPI int ZLVSmultiobjgetobjvalbypriority(ZLVCENVptr, ZLVCLPptr, int, double *);
ZLVLIBAPI int ZLVSmultiobjopt(ZLVCENVptr, ZLVLPptr, const ZLVCPARAMSETptr *);
ZLVLIBAPI int ZLVSmultiobjsetobj(ZLVCENVptr, ZLVLPptr, int, int, const int *, const double *, double, double, int, double, double, const char *);
ZLVLIBAPI int ZLVSNETextract(ZLVCENVptr, ZLVNETptr, ZLVCLPptr, int *, int *);
ZLVLIBAPI int ZLVSnewcols(ZLVCENVptr, ZLVLPptr, int, const double *, const double *, const double *, const char *, const char *const *);
ZLVLIBAPI int ZLVSnewdblannotation(ZLVCENVptr, ZLVLPptr, const char *, double);
ZLVLIBAPI int ZLVSnewlongannotation(ZLVCENVptr, ZLVLPptr, const char *, ZLVLONG);
ZLVLIBAPI int ZLVSnewrows(ZLVCENVptr, ZLVLPptr, int, const double *, const char *, const double *, const char *const *);
ZLVLIBAPI int ZLVSobjsa(ZLVCENVptr, ZLVCLPptr, int, int, double *, double *);
ZLVLIBAPI int ZLVSparamsetadddbl(ZLVCENVptr, ZLVPARAMSETptr, int, double);
ZLVLIBAPI int ZLVSparamsetaddint(ZLVCENVptr, ZLVPARAMSETptr, int, ZLVINT);
ZLVLIBAPI int ZLVSparamsetaddlong(ZLVCENVptr, ZLVPARAMSETptr, int, ZLVLONG);
ZLVLIBAPI int ZLVSparamsetaddstr(ZLVCENVptr, ZLVPARAMSETptr, int, const char *);
ZLVLIBAPI int ZLVSparamsetapply(ZLVENVptr, ZLVCPARAMSETptr);
ZLVLIBAPI int ZLVSparamsetcopy(ZLVCENVptr, ZLVPARAMSETptr, ZLVCPARAMSETptr);
ZLVLIBAPI ZLVPARAMSETptr ZLVSparamsetcreate(ZLVCENVptr, int *);
ZLVLIBAPI int ZLVSparamsetdel(ZLVCENVptr, ZLVPARAMSETptr, int);
ZLVLIBAPI int ZLVSparamsetfree(ZLVCENVptr, ZLVPARAMSETptr *);
ZLVLIBAPI int ZLVSparamsetgetdbl(ZLVCENVptr, ZLVCPARAMSETptr, int, double *);
ZLVLIBAPI int ZLVSparamsetgetids(ZLVCENVptr, ZLVCPARAMSETptr, int *, int *, int, int *);
ZLVLIBAPI int ZLVSparamsetgetint(ZLVCENVptr, ZLVCPARAMSETptr, int, ZLVINT *);
ZLVLIBAPI int ZLVSparamsetgetlong(ZLVCENVptr, ZLVCPARAMSETptr, int, ZLVLONG *);
ZLVLIBAPI int ZLVSparamsetgetstr(ZLVCENVptr, ZLVCPARAMSETptr, int, char *);
ZLVLIBAPI int ZLVSparamsetreadcopy(ZLVENVptr, ZLVPARAMSETptr, const char *);
ZLVLIBAPI int ZLVSparamsetwrite(ZLVCENVptr, ZLVCPARAMSETptr, const char *);
ZLVLIBAPI int ZLVSpivot(ZLVCENVptr, ZLVLPptr, int, int, int);
ZLVLIBAPI int ZLVSpivotin(ZLVCENVptr, ZLVLPptr, const int *, int);
ZLVLIBAPI int ZLVSpivotout(ZLVCENVptr, ZLVLPptr, const int *, int);
ZLVLIBAPI int ZLVSpperwrite(ZLVCENVptr, ZLVLPptr, const char *, double);
ZLVLIBAPI int ZLVSpratio(ZLVCENVptr, ZLVLPptr, int *, int, double *, double *, int *, int *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVSpreaddrows(ZLVCENVptr, ZLVLPptr, int, ZLVSNNZ, const double *, const char *, const ZLVSNNZ *, const int *, const double *, const char *const *);
ZLVLIBAPI int ZLVSprechgobj(ZLVCENVptr, ZLVLPptr, int, const int *, const double *);
ZLVLIBAPI int ZLVSpreslvwrite(ZLVCENVptr, ZLVLPptr, const char *, double *);
ZLVLIBAPI int ZLVSpresolve(ZLVCENVptr, ZLVLPptr, int);
ZLVLIBAPI int ZLVSprimopt(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVSqpdjfrompi(ZLVCENVptr, ZLVCLPptr, const double *, const double *, double *);
ZLVLIBAPI int ZLVSqpuncrushpi(ZLVCENVptr, ZLVCLPptr, double *, const double *, const double *);
ZLVLIBAPI int ZLVSreadcopyannotations(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVSreadcopybase(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVSreadcopyparam(ZLVENVptr, const char *);
ZLVLIBAPI int ZLVSreadcopyprob(ZLVCENVptr, ZLVLPptr, const char *, const char *);
ZLVLIBAPI int ZLVSreadcopysol(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVSreadcopystartinfo(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVSrefineconflict(ZLVCENVptr, ZLVLPptr, int *, int *);
ZLVLIBAPI int ZLVSrefineconflictext(ZLVCENVptr, ZLVLPptr, ZLVSNNZ, ZLVSNNZ, const double *, const ZLVSNNZ *, const int *, const char *);
ZLVLIBAPI int ZLVSrhssa(ZLVCENVptr, ZLVCLPptr, int, int, double *, double *);
ZLVLIBAPI int ZLVSrobustopt(ZLVCENVptr, ZLVLPptr, ZLVLPptr, ZLVLPptr, double, const double *);
ZLVLIBAPI int ZLVSsetdblannotations(ZLVCENVptr, ZLVLPptr, int, int, int, const int *, const double *);
ZLVLIBAPI int ZLVSsetdblparam(ZLVENVptr, int, double);
ZLVLIBAPI int ZLVSsetdefaults(ZLVENVptr);
ZLVLIBAPI int ZLVSsetintparam(ZLVENVptr, int, ZLVINT);
ZLVLIBAPI int ZLVSsetlogfilename(ZLVCENVptr, const char *, const char *);
ZLVLIBAPI int ZLVSsetlongannotations(ZLVCENVptr, ZLVLPptr, int, int, int, const int *, const ZLVLONG *);
ZLVLIBAPI int ZLVSsetlongparam(ZLVENVptr, int, ZLVLONG);
ZLVLIBAPI int ZLVSsetlpcallbackfunc(ZLVENVptr, ZLVlpcallbackfunction, void *);
ZLVLIBAPI int ZLVSsetnetcallbackfunc(ZLVENVptr, ZLVnetcallbackfunction, void *);
ZLVLIBAPI int ZLVSsetnumobjs(ZLVCENVptr, ZLVCLPptr, int);
ZLVLIBAPI int ZLVSsetphase2(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVSsetprofcallbackfunc(ZLVENVptr, ZLVprofcallbackfunction, void *);
ZLVLIBAPI int ZLVSsetstrparam(ZLVENVptr, int, const char *);
ZLVLIBAPI int ZLVSsetterminate(ZLVENVptr, volatile int *);
ZLVLIBAPI int ZLVSsettuningcallbackfunc(ZLVENVptr, ZLVtuningcallbackfunction, void *);
ZLVLIBAPI int ZLVSsiftopt(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVSslackfromx(ZLVCENVptr, ZLVCLPptr, const double *, double *);
ZLVLIBAPI int ZLVSsolninfo(ZLVCENVptr, ZLVCLPptr, int *, int *, int *, int *);
ZLVLIBAPI int ZLVSsolution(ZLVCENVptr, ZLVCLPptr, int *, double *, double *, double *, double *, double *);
ZLVLIBAPI int ZLVSsolwrite(ZLVCENVptr, ZLVCLPptr, const char *);
ZLVLIBAPI int ZLVSsolwritesolnpool(ZLVCENVptr, ZLVCLPptr, int, const char *);
ZLVLIBAPI int ZLVSsolwritesolnpoolall(ZLVCENVptr, ZLVCLPptr, const char *);
ZLVLIBAPI int ZLVSstrongbranch(ZLVCENVptr, ZLVLPptr, const int *, int, double *, double *, ZLVSCNT);
ZLVLIBAPI int ZLVStightenbds(ZLVCENVptr, ZLVLPptr, int, const int *, const char *, const double *);
ZLVLIBAPI int ZLVStuneparam(ZLVENVptr, ZLVLPptr, int, const int *, const int *, int, const int *, const double *, int, const int *, const char *const *, int *);
ZLVLIBAPI int ZLVStuneparamprobset(ZLVENVptr, int, const char *const *, const char *const *, int, const int *, const int *, int, const int *, const double *, int, const int *, const char *const *, int *);
ZLVLIBAPI int ZLVSuncrushform(ZLVCENVptr, ZLVCLPptr, int, const int *, const double *, int *, double *, int *, double *);
ZLVLIBAPI int ZLVSuncrushpi(ZLVCENVptr, ZLVCLPptr, double *, const double *);
ZLVLIBAPI int ZLVSuncrushx(ZLVCENVptr, ZLVCLPptr, double *, const double *);
ZLVLIBAPI int ZLVSunscaleprob(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI const char *ZLVSversion(ZLVCENVptr);
ZLVLIBAPI int ZLVSversionnumber(ZLVCENVptr, int *);
ZLVLIBAPI int ZLVSwriteannotations(ZLVCENVptr, ZLVCLPptr, const char *);
ZLVLIBAPI int ZLVSwritebendersannotation(ZLVCENVptr, ZLVCLPptr, const char *);
ZLVLIBAPI int ZLVSwriteparam(ZLVCENVptr, const char *);
ZLVLIBAPI int ZLVSwriteprob(ZLVCENVptr, ZLVCLPptr, const char *, const char *);

/* Base group, ZLVL width. */
ZLVLIBAPI int ZLVLaddcols(ZLVCENVptr, ZLVLPptr, int, ZLVLNNZ, const double *, const ZLVLNNZ *, const int *, const double *, const double *, const double *, const char *const *);
ZLVLIBAPI int ZLVLaddfuncdest(ZLVCENVptr, ZLVCHANNELptr, void *, ZLVmsgfunction);
ZLVLIBAPI int ZLVLaddpwl(ZLVCENVptr, ZLVLPptr, int, int, double, double, int, const double *, const double *, const char *);
ZLVLIBAPI int ZLVLaddrows(ZLVCENVptr, ZLVLPptr, int, int, ZLVLNNZ, const double *, const char *, const ZLVLNNZ *, const int *, const double *, const char *const *, const char *const *);
ZLVLIBAPI int ZLVLbasicpresolve(ZLVCENVptr, ZLVLPptr, double *, double *, int *);
ZLVLIBAPI int ZLVLbinvacol(ZLVCENVptr, ZLVCLPptr, int, double *);
ZLVLIBAPI int ZLVLbinvarow(ZLVCENVptr, ZLVCLPptr, int, double *);
ZLVLIBAPI int ZLVLbinvcol(ZLVCENVptr, ZLVCLPptr, int, double *);
ZLVLIBAPI int ZLVLbinvrow(ZLVCENVptr, ZLVCLPptr, int, double *);
ZLVLIBAPI int ZLVLboundsa(ZLVCENVptr, ZLVCLPptr, int, int, double *, double *, double *, double *);
ZLVLIBAPI int ZLVLbtran(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVLcallbackgetfunc(ZLVCENVptr, ZLVCLPptr, ZLVLONG *, ZLVcallbackfunction *, void **);
ZLVLIBAPI int ZLVLcallbacksetfunc(ZLVENVptr, ZLVLPptr, ZLVLONG, ZLVcallbackfunction, void *);
ZLVLIBAPI int ZLVLcheckdfeas(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVLcheckpfeas(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVLchecksoln(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVLchgbds(ZLVCENVptr, ZLVLPptr, int, const int *, const char *, const double *);
ZLVLIBAPI int ZLVLchgcoef(ZLVCENVptr, ZLVLPptr, int, int, double);
ZLVLIBAPI int ZLVLchgcoeflist(ZLVCENVptr, ZLVLPptr, ZLVLNNZ, const int *, const int *, const double *);
ZLVLIBAPI int ZLVLchgcolname(ZLVCENVptr, ZLVLPptr, int, const int *, const char *const *);
ZLVLIBAPI int ZLVLchgname(ZLVCENVptr, ZLVLPptr, int, int, const char *);
ZLVLIBAPI int ZLVLchgobj(ZLVCENVptr, ZLVLPptr, int, const int *, const double *);
ZLVLIBAPI int ZLVLchgobjoffset(ZLVCENVptr, ZLVLPptr, double);
ZLVLIBAPI int ZLVLchgobjsen(ZLVCENVptr, ZLVLPptr, int);
ZLVLIBAPI int ZLVLchgprobname(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVLchgprobtype(ZLVCENVptr, ZLVLPptr, int);
ZLVLIBAPI int ZLVLchgprobtypesolnpool(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVLchgrhs(ZLVCENVptr, ZLVLPptr, int, const int *, const double *);
ZLVLIBAPI int ZLVLchgrngval(ZLVCENVptr, ZLVLPptr, int, const int *, const double *);
ZLVLIBAPI int ZLVLchgrowname(ZLVCENVptr, ZLVLPptr, int, const int *, const char *const *);
ZLVLIBAPI int ZLVLchgsense(ZLVCENVptr, ZLVLPptr, int, const int *, const char *);
ZLVLIBAPI int ZLVLcleanup(ZLVCENVptr, ZLVLPptr, double);
ZLVLIBAPI ZLVLPptr ZLVLcloneprob(ZLVCENVptr, ZLVCLPptr, int *);
ZLVLIBAPI int ZLVLcloseZELVO(ZLVENVptr *);
ZLVLIBAPI int ZLVLclpwrite(ZLVCENVptr, ZLVCLPptr, const char *);
ZLVLIBAPI int ZLVLcompletelp(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVLcopybase(ZLVCENVptr, ZLVLPptr, const int *, const int *);
ZLVLIBAPI int ZLVLcopybasednorms(ZLVCENVptr, ZLVLPptr, const int *, const int *, const double *);
ZLVLIBAPI int ZLVLcopydnorms(ZLVCENVptr, ZLVLPptr, const double *, const int *, int);
ZLVLIBAPI int ZLVLcopylp(ZLVCENVptr, ZLVLPptr, int, int, int, const double *, const double *, const char *, const ZLVLNNZ *, const int *, const int *, const double *, const double *, const double *, const double *);
ZLVLIBAPI int ZLVLcopylpwnames(ZLVCENVptr, ZLVLPptr, int, int, int, const double *, const double *, const char *, const ZLVLNNZ *, const int *, const int *, const double *, const double *, const double *, const double *, const char *const *, const char *const *);
ZLVLIBAPI int ZLVLcopynettolp(ZLVCENVptr, ZLVLPptr, ZLVCNETptr);
ZLVLIBAPI int ZLVLcopyobjname(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVLcopypnorms(ZLVCENVptr, ZLVLPptr, const double *, const double *, int);
ZLVLIBAPI int ZLVLcopyprotected(ZLVCENVptr, ZLVLPptr, int, const int *);
ZLVLIBAPI int ZLVLcopystart(ZLVCENVptr, ZLVLPptr, const int *, const int *, const double *, const double *, const double *, const double *);
ZLVLIBAPI ZLVLPptr ZLVLcreateprob(ZLVCENVptr, int *, const char *);
ZLVLIBAPI int ZLVLcrushform(ZLVCENVptr, ZLVCLPptr, int, const int *, const double *, int *, double *, int *, double *);
ZLVLIBAPI int ZLVLcrushpi(ZLVCENVptr, ZLVCLPptr, const double *, double *);
ZLVLIBAPI int ZLVLcrushx(ZLVCENVptr, ZLVCLPptr, const double *, double *);
ZLVLIBAPI int ZLVLdelcols(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVLdeldblannotation(ZLVCENVptr, ZLVLPptr, int);
ZLVLIBAPI int ZLVLdeldblannotations(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVLdelfuncdest(ZLVCENVptr, ZLVCHANNELptr, void *, ZLVmsgfunction);
ZLVLIBAPI int ZLVLdellongannotation(ZLVCENVptr, ZLVLPptr, int);
ZLVLIBAPI int ZLVLdellongannotations(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVLdelnames(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVLdelpwl(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVLdelrows(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVLdelsetcols(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVLdelsetpwl(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVLdelsetrows(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVLdisconnectchannel(ZLVCENVptr, ZLVCHANNELptr);
ZLVLIBAPI int ZLVLdjfrompi(ZLVCENVptr, ZLVCLPptr, const double *, double *);
ZLVLIBAPI int ZLVLdperwrite(ZLVCENVptr, ZLVLPptr, const char *, double);
ZLVLIBAPI int ZLVLdratio(ZLVCENVptr, ZLVLPptr, int *, int, double *, double *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVLdualfarkas(ZLVCENVptr, ZLVCLPptr, double *, double *);
ZLVLIBAPI int ZLVLdualopt(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVLdualwrite(ZLVCENVptr, ZLVCLPptr, const char *, double *);
ZLVLIBAPI int ZLVLembwrite(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVLfeasopt(ZLVCENVptr, ZLVLPptr, const double *, const double *, const double *, const double *);
ZLVLIBAPI int ZLVLfeasoptext(ZLVCENVptr, ZLVLPptr, int, ZLVLNNZ, const double *, const ZLVLNNZ *, const int *, const char *);
ZLVLIBAPI int ZLVLflushchannel(ZLVCENVptr, ZLVCHANNELptr);
ZLVLIBAPI int ZLVLflushstdchannels(ZLVCENVptr);
ZLVLIBAPI int ZLVLfreepresolve(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVLfreeprob(ZLVCENVptr, ZLVLPptr *);
ZLVLIBAPI int ZLVLftran(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVLgetax(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI ZLVLCNT ZLVLgetbaritcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetbase(ZLVCENVptr, ZLVCLPptr, int *, int *);
ZLVLIBAPI int ZLVLgetbasednorms(ZLVCENVptr, ZLVCLPptr, int *, int *, double *);
ZLVLIBAPI int ZLVLgetbhead(ZLVCENVptr, ZLVCLPptr, int *, double *);
ZLVLIBAPI int ZLVLgetcallbackinfo(ZLVCENVptr, void *, int, int, void *);
ZLVLIBAPI int ZLVLgetchannels(ZLVCENVptr, ZLVCHANNELptr *, ZLVCHANNELptr *, ZLVCHANNELptr *, ZLVCHANNELptr *);
ZLVLIBAPI int ZLVLgetchgparam(ZLVCENVptr, int *, int *, int, int *);
ZLVLIBAPI int ZLVLgetcoef(ZLVCENVptr, ZLVCLPptr, int, int, double *);
ZLVLIBAPI int ZLVLgetcolindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVLgetcolinfeas(ZLVCENVptr, ZLVCLPptr, const double *, double *, int, int);
ZLVLIBAPI int ZLVLgetcolname(ZLVCENVptr, ZLVCLPptr, char **, char *, ZLVLSIZE, ZLVLSIZE *, int, int);
ZLVLIBAPI int ZLVLgetcols(ZLVCENVptr, ZLVCLPptr, ZLVLNNZ *, ZLVLNNZ *, int *, double *, ZLVLNNZ, ZLVLNNZ *, int, int);
ZLVLIBAPI int ZLVLgetconflict(ZLVCENVptr, ZLVCLPptr, int *, int *, int *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVLgetconflictext(ZLVCENVptr, ZLVCLPptr, int *, ZLVLNNZ, ZLVLNNZ);
ZLVLIBAPI int ZLVLgetconflictgroups(ZLVCENVptr, ZLVCLPptr, ZLVLNNZ *, double *, ZLVLNNZ *, int *, char *, ZLVLNNZ, ZLVLNNZ *, int, int);
ZLVLIBAPI ZLVLNNZ ZLVLgetconflictnumgroups(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVLCNT ZLVLgetconflictnumpasses(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVLCNT ZLVLgetcrossdexchcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVLCNT ZLVLgetcrossdpushcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVLCNT ZLVLgetcrosspexchcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVLCNT ZLVLgetcrossppushcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetdblannotationdefval(ZLVCENVptr, ZLVCLPptr, int, double *);
ZLVLIBAPI int ZLVLgetdblannotationindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVLgetdblannotationname(ZLVCENVptr, ZLVCLPptr, int, char *, ZLVLSIZE, ZLVLSIZE *);
ZLVLIBAPI int ZLVLgetdblannotations(ZLVCENVptr, ZLVCLPptr, int, int, double *, int, int);
ZLVLIBAPI int ZLVLgetdblparam(ZLVCENVptr, int, double *);
ZLVLIBAPI int ZLVLgetdblquality(ZLVCENVptr, ZLVCLPptr, double *, int);
ZLVLIBAPI int ZLVLgetdettime(ZLVCENVptr, double *);
ZLVLIBAPI int ZLVLgetdj(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVLgetdnorms(ZLVCENVptr, ZLVCLPptr, double *, int *, int *);
ZLVLIBAPI int ZLVLgetdsbcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI char *ZLVLgeterrorstring(ZLVCENVptr, int, char *);
ZLVLIBAPI int ZLVLgetgrad(ZLVCENVptr, ZLVCLPptr, int, int *, double *);
ZLVLIBAPI int ZLVLgetijdiv(ZLVCENVptr, ZLVCLPptr, int *, int *);
ZLVLIBAPI int ZLVLgetijrow(ZLVCENVptr, ZLVCLPptr, int, int, int *);
ZLVLIBAPI int ZLVLgetintparam(ZLVCENVptr, int, ZLVINT *);
ZLVLIBAPI int ZLVLgetintquality(ZLVCENVptr, ZLVCLPptr, int *, int);
ZLVLIBAPI ZLVLCNT ZLVLgetitcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetlb(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVLgetlogfilename(ZLVCENVptr, char *, ZLVLSIZE, ZLVLSIZE *);
ZLVLIBAPI int ZLVLgetlongannotationdefval(ZLVCENVptr, ZLVCLPptr, int, ZLVLONG *);
ZLVLIBAPI int ZLVLgetlongannotationindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVLgetlongannotationname(ZLVCENVptr, ZLVCLPptr, int, char *, ZLVLSIZE, ZLVLSIZE *);
ZLVLIBAPI int ZLVLgetlongannotations(ZLVCENVptr, ZLVCLPptr, int, int, ZLVLONG *, int, int);
ZLVLIBAPI int ZLVLgetlongparam(ZLVCENVptr, int, ZLVLONG *);
ZLVLIBAPI int ZLVLgetlpcallbackfunc(ZLVCENVptr, ZLVlpcallbackfunction *, void **);
ZLVLIBAPI int ZLVLgetmethod(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetnetcallbackfunc(ZLVCENVptr, ZLVnetcallbackfunction *, void **);
ZLVLIBAPI int ZLVLgetnumcols(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetnumcores(ZLVCENVptr, int *);
ZLVLIBAPI int ZLVLgetnumdblannotations(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetnumlongannotations(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVLNNZ ZLVLgetnumnz(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetnumobjs(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetnumpwl(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetnumrows(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetobj(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVLgetobjname(ZLVCENVptr, ZLVCLPptr, char *, ZLVLSIZE, ZLVLSIZE *);
ZLVLIBAPI int ZLVLgetobjoffset(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVLgetobjsen(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetobjval(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVLgetparamhiername(ZLVCENVptr, int, char *);
ZLVLIBAPI int ZLVLgetparamname(ZLVCENVptr, int, char *);
ZLVLIBAPI int ZLVLgetparamnum(ZLVCENVptr, const char *, int *);
ZLVLIBAPI int ZLVLgetparamtype(ZLVCENVptr, int, int *);
ZLVLIBAPI ZLVLCNT ZLVLgetphase1cnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetpi(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVLgetpnorms(ZLVCENVptr, ZLVCLPptr, double *, double *, int *);
ZLVLIBAPI int ZLVLgetprestat(ZLVCENVptr, ZLVCLPptr, int *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVLgetprobname(ZLVCENVptr, ZLVCLPptr, char *, ZLVLSIZE, ZLVLSIZE *);
ZLVLIBAPI int ZLVLgetprobtype(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetprotected(ZLVCENVptr, ZLVCLPptr, int *, int *, int, int *);
ZLVLIBAPI int ZLVLgetpsbcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetpwl(ZLVCENVptr, ZLVCLPptr, int, int *, int *, double *, double *, int *, double *, double *, int, int *);
ZLVLIBAPI int ZLVLgetpwlindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVLgetpwlname(ZLVCENVptr, ZLVCLPptr, char *, ZLVLSIZE, ZLVLSIZE *, int);
ZLVLIBAPI int ZLVLgetray(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVLgetredlp(ZLVCENVptr, ZLVCLPptr, ZLVCLPptr *);
ZLVLIBAPI int ZLVLgetrhs(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVLgetrngval(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVLgetrowindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVLgetrowinfeas(ZLVCENVptr, ZLVCLPptr, const double *, double *, int, int);
ZLVLIBAPI int ZLVLgetrowname(ZLVCENVptr, ZLVCLPptr, char **, char *, ZLVLSIZE, ZLVLSIZE *, int, int);
ZLVLIBAPI int ZLVLgetrows(ZLVCENVptr, ZLVCLPptr, ZLVLNNZ *, ZLVLNNZ *, int *, double *, ZLVLNNZ, ZLVLNNZ *, int, int);
ZLVLIBAPI int ZLVLgetsense(ZLVCENVptr, ZLVCLPptr, char *, int, int);
ZLVLIBAPI ZLVLCNT ZLVLgetsiftitcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVLCNT ZLVLgetsiftphase1cnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetslack(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVLgetsolnpooldblquality(ZLVCENVptr, ZLVCLPptr, int, double *, int);
ZLVLIBAPI int ZLVLgetsolnpoolintquality(ZLVCENVptr, ZLVCLPptr, int, int *, int);
ZLVLIBAPI int ZLVLgetstat(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI char *ZLVLgetstatstring(ZLVCENVptr, int, char *);
ZLVLIBAPI int ZLVLgetstrparam(ZLVCENVptr, int, char *);
ZLVLIBAPI int ZLVLgettime(ZLVCENVptr, double *);
ZLVLIBAPI int ZLVLgettuningcallbackfunc(ZLVCENVptr, ZLVtuningcallbackfunction *, void **);
ZLVLIBAPI int ZLVLgetub(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVLgetweight(ZLVCENVptr, ZLVCLPptr, int, const ZLVLNNZ *, const int *, const double *, double *, int);
ZLVLIBAPI int ZLVLgetx(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVLhybnetopt(ZLVCENVptr, ZLVLPptr, int);
ZLVLIBAPI int ZLVLinfodblparam(ZLVCENVptr, int, double *, double *, double *);
ZLVLIBAPI int ZLVLinfointparam(ZLVCENVptr, int, ZLVINT *, ZLVINT *, ZLVINT *);
ZLVLIBAPI int ZLVLinfolongparam(ZLVCENVptr, int, ZLVLONG *, ZLVLONG *, ZLVLONG *);
ZLVLIBAPI int ZLVLinfostrparam(ZLVCENVptr, int, char *);
ZLVLIBAPI int ZLVLkilldnorms(ZLVLPptr);
ZLVLIBAPI int ZLVLkillpnorms(ZLVLPptr);
ZLVLIBAPI int ZLVLlpopt(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVLmbasewrite(ZLVCENVptr, ZLVCLPptr, const char *);
ZLVLIBAPI int ZLVLmdleave(ZLVCENVptr, ZLVLPptr, const int *, int, double *, double *);
ZLVLIBAPI int ZLVLmodelasstcallbackgetfunc(ZLVCENVptr, ZLVCLPptr, ZLVmodelasstfunction *, void **);
ZLVLIBAPI int ZLVLmodelasstcallbacksetfunc(ZLVENVptr, ZLVLPptr, ZLVmodelasstfunction, void *);
ZLVLIBAPI int ZLVLmsgstr(ZLVCHANNELptr, const char *);
ZLVLIBAPI int ZLVLmultiobjchgattribs(ZLVCENVptr, ZLVLPptr, int, double, double, int, double, double, const char *);
ZLVLIBAPI int ZLVLmultiobjgetcntinfo(ZLVCENVptr, ZLVCLPptr, ZLVINT, ZLVLONG *, int);
ZLVLIBAPI int ZLVLmultiobjgetdblinfo(ZLVCENVptr, ZLVCLPptr, int, double *, int);
ZLVLIBAPI int ZLVLmultiobjgetdiminfo(ZLVCENVptr, ZLVCLPptr, ZLVINT, ZLVINT *, int);
ZLVLIBAPI int ZLVLmultiobjgetindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVLmultiobjgetintinfo(ZLVCENVptr, ZLVCLPptr, int, int *, int);
ZLVLIBAPI int ZLVLmultiobjgetlonginfo(ZLVCENVptr, ZLVCLPptr, int, ZLVLONG *, int);
ZLVLIBAPI int ZLVLmultiobjgetname(ZLVCENVptr, ZLVCLPptr, int, char *, ZLVLSIZE, ZLVLSIZE *);
ZLVLIBAPI int ZLVLmultiobjgetnumsolves(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLmultiobjgetobj(ZLVCENVptr, ZLVCLPptr, int, double *, int, int, double *, double *, int *, double *, double *);
ZLVLIBAPI int ZLVLmultiobjgetobjval(ZLVCENVptr, ZLVCLPptr, int, double *);
ZLVLIBAPI int ZLVLmultiobjgetobjvalbypriority(ZLVCENVptr, ZLVCLPptr, int, double *);
ZLVLIBAPI int ZLVLmultiobjopt(ZLVCENVptr, ZLVLPptr, const ZLVCPARAMSETptr *);
ZLVLIBAPI int ZLVLmultiobjsetobj(ZLVCENVptr, ZLVLPptr, int, int, const int *, const double *, double, double, int, double, double, const char *);
ZLVLIBAPI int ZLVLNETextract(ZLVCENVptr, ZLVNETptr, ZLVCLPptr, int *, int *);
ZLVLIBAPI int ZLVLnewcols(ZLVCENVptr, ZLVLPptr, int, const double *, const double *, const double *, const char *, const char *const *);
ZLVLIBAPI int ZLVLnewdblannotation(ZLVCENVptr, ZLVLPptr, const char *, double);
ZLVLIBAPI int ZLVLnewlongannotation(ZLVCENVptr, ZLVLPptr, const char *, ZLVLONG);
ZLVLIBAPI int ZLVLnewrows(ZLVCENVptr, ZLVLPptr, int, const double *, const char *, const double *, const char *const *);
ZLVLIBAPI int ZLVLobjsa(ZLVCENVptr, ZLVCLPptr, int, int, double *, double *);
ZLVLIBAPI int ZLVLparamsetadddbl(ZLVCENVptr, ZLVPARAMSETptr, int, double);
ZLVLIBAPI int ZLVLparamsetaddint(ZLVCENVptr, ZLVPARAMSETptr, int, ZLVINT);
ZLVLIBAPI int ZLVLparamsetaddlong(ZLVCENVptr, ZLVPARAMSETptr, int, ZLVLONG);
ZLVLIBAPI int ZLVLparamsetaddstr(ZLVCENVptr, ZLVPARAMSETptr, int, const char *);
ZLVLIBAPI int ZLVLparamsetapply(ZLVENVptr, ZLVCPARAMSETptr);
ZLVLIBAPI int ZLVLparamsetcopy(ZLVCENVptr, ZLVPARAMSETptr, ZLVCPARAMSETptr);
ZLVLIBAPI ZLVPARAMSETptr ZLVLparamsetcreate(ZLVCENVptr, int *);
ZLVLIBAPI int ZLVLparamsetdel(ZLVCENVptr, ZLVPARAMSETptr, int);
ZLVLIBAPI int ZLVLparamsetfree(ZLVCENVptr, ZLVPARAMSETptr *);
ZLVLIBAPI int ZLVLparamsetgetdbl(ZLVCENVptr, ZLVCPARAMSETptr, int, double *);
ZLVLIBAPI int ZLVLparamsetgetids(ZLVCENVptr, ZLVCPARAMSETptr, int *, int *, int, int *);
ZLVLIBAPI int ZLVLparamsetgetint(ZLVCENVptr, ZLVCPARAMSETptr, int, ZLVINT *);
ZLVLIBAPI int ZLVLparamsetgetlong(ZLVCENVptr, ZLVCPARAMSETptr, int, ZLVLONG *);
ZLVLIBAPI int ZLVLparamsetgetstr(ZLVCENVptr, ZLVCPARAMSETptr, int, char *);
ZLVLIBAPI int ZLVLparamsetreadcopy(ZLVENVptr, ZLVPARAMSETptr, const char *);
ZLVLIBAPI int ZLVLparamsetwrite(ZLVCENVptr, ZLVCPARAMSETptr, const char *);
ZLVLIBAPI int ZLVLpivot(ZLVCENVptr, ZLVLPptr, int, int, int);
ZLVLIBAPI int ZLVLpivotin(ZLVCENVptr, ZLVLPptr, const int *, int);
ZLVLIBAPI int ZLVLpivotout(ZLVCENVptr, ZLVLPptr, const int *, int);
ZLVLIBAPI int ZLVLpperwrite(ZLVCENVptr, ZLVLPptr, const char *, double);
ZLVLIBAPI int ZLVLpratio(ZLVCENVptr, ZLVLPptr, int *, int, double *, double *, int *, int *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVLpreaddrows(ZLVCENVptr, ZLVLPptr, int, ZLVLNNZ, const double *, const char *, const ZLVLNNZ *, const int *, const double *, const char *const *);
ZLVLIBAPI int ZLVLprechgobj(ZLVCENVptr, ZLVLPptr, int, const int *, const double *);
ZLVLIBAPI int ZLVLpreslvwrite(ZLVCENVptr, ZLVLPptr, const char *, double *);
ZLVLIBAPI int ZLVLpresolve(ZLVCENVptr, ZLVLPptr, int);
ZLVLIBAPI int ZLVLprimopt(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVLqpdjfrompi(ZLVCENVptr, ZLVCLPptr, const double *, const double *, double *);
ZLVLIBAPI int ZLVLqpuncrushpi(ZLVCENVptr, ZLVCLPptr, double *, const double *, const double *);
ZLVLIBAPI int ZLVLreadcopyannotations(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVLreadcopybase(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVLreadcopyparam(ZLVENVptr, const char *);
ZLVLIBAPI int ZLVLreadcopyprob(ZLVCENVptr, ZLVLPptr, const char *, const char *);
ZLVLIBAPI int ZLVLreadcopysol(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVLreadcopystartinfo(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVLrefineconflict(ZLVCENVptr, ZLVLPptr, int *, int *);
ZLVLIBAPI int ZLVLrefineconflictext(ZLVCENVptr, ZLVLPptr, ZLVLNNZ, ZLVLNNZ, const double *, const ZLVLNNZ *, const int *, const char *);
ZLVLIBAPI int ZLVLrhssa(ZLVCENVptr, ZLVCLPptr, int, int, double *, double *);
ZLVLIBAPI int ZLVLrobustopt(ZLVCENVptr, ZLVLPptr, ZLVLPptr, ZLVLPptr, double, const double *);
ZLVLIBAPI int ZLVLsetdblannotations(ZLVCENVptr, ZLVLPptr, int, int, int, const int *, const double *);
ZLVLIBAPI int ZLVLsetdblparam(ZLVENVptr, int, double);
ZLVLIBAPI int ZLVLsetdefaults(ZLVENVptr);
ZLVLIBAPI int ZLVLsetintparam(ZLVENVptr, int, ZLVINT);
ZLVLIBAPI int ZLVLsetlogfilename(ZLVCENVptr, const char *, const char *);
ZLVLIBAPI int ZLVLsetlongannotations(ZLVCENVptr, ZLVLPptr, int, int, int, const int *, const ZLVLONG *);
ZLVLIBAPI int ZLVLsetlongparam(ZLVENVptr, int, ZLVLONG);
ZLVLIBAPI int ZLVLsetlpcallbackfunc(ZLVENVptr, ZLVlpcallbackfunction, void *);
ZLVLIBAPI int ZLVLsetnetcallbackfunc(ZLVENVptr, ZLVnetcallbackfunction, void *);
ZLVLIBAPI int ZLVLsetnumobjs(ZLVCENVptr, ZLVCLPptr, int);
ZLVLIBAPI int ZLVLsetphase2(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVLsetprofcallbackfunc(ZLVENVptr, ZLVprofcallbackfunction, void *);
ZLVLIBAPI int ZLVLsetstrparam(ZLVENVptr, int, const char *);
ZLVLIBAPI int ZLVLsetterminate(ZLVENVptr, volatile int *);
ZLVLIBAPI int ZLVLsettuningcallbackfunc(ZLVENVptr, ZLVtuningcallbackfunction, void *);
ZLVLIBAPI int ZLVLsiftopt(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVLslackfromx(ZLVCENVptr, ZLVCLPptr, const double *, double *);
ZLVLIBAPI int ZLVLsolninfo(ZLVCENVptr, ZLVCLPptr, int *, int *, int *, int *);
ZLVLIBAPI int ZLVLsolution(ZLVCENVptr, ZLVCLPptr, int *, double *, double *, double *, double *, double *);
ZLVLIBAPI int ZLVLsolwrite(ZLVCENVptr, ZLVCLPptr, const char *);
ZLVLIBAPI int ZLVLsolwritesolnpool(ZLVCENVptr, ZLVCLPptr, int, const char *);
ZLVLIBAPI int ZLVLsolwritesolnpoolall(ZLVCENVptr, ZLVCLPptr, const char *);
ZLVLIBAPI int ZLVLstrongbranch(ZLVCENVptr, ZLVLPptr, const int *, int, double *, double *, ZLVLCNT);
ZLVLIBAPI int ZLVLtightenbds(ZLVCENVptr, ZLVLPptr, int, const int *, const char *, const double *);
ZLVLIBAPI int ZLVLtuneparam(ZLVENVptr, ZLVLPptr, int, const int *, const int *, int, const int *, const double *, int, const int *, const char *const *, int *);
ZLVLIBAPI int ZLVLtuneparamprobset(ZLVENVptr, int, const char *const *, const char *const *, int, const int *, const int *, int, const int *, const double *, int, const int *, const char *const *, int *);
ZLVLIBAPI int ZLVLuncrushform(ZLVCENVptr, ZLVCLPptr, int, const int *, const double *, int *, double *, int *, double *);
ZLVLIBAPI int ZLVLuncrushpi(ZLVCENVptr, ZLVCLPptr, double *, const double *);
ZLVLIBAPI int ZLVLuncrushx(ZLVCENVptr, ZLVCLPptr, double *, const double *);
ZLVLIBAPI int ZLVLunscaleprob(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI const char *ZLVLversion(ZLVCENVptr);
ZLVLIBAPI int ZLVLversionnumber(ZLVCENVptr, int *);
ZLVLIBAPI int ZLVLwriteannotations(ZLVCENVptr, ZLVCLPptr, const char *);
ZLVLIBAPI int ZLVLwritebendersannotation(ZLVCENVptr, ZLVCLPptr, const char *);
ZLVLIBAPI int ZLVLwriteparam(ZLVCENVptr, const char *);
ZLVLIBAPI int ZLVLwriteprob(ZLVCENVptr, ZLVCLPptr, const char *, const char *);

/* Indicator group, ZLV width. */
ZLVLIBAPI int ZLVaddindconstr(ZLVCENVptr, ZLVLPptr, int, int, int, double, int, const int *, const double *, const char *);

/* Indicator group, ZLVS width. */
ZLVLIBAPI int ZLVSaddindconstr(ZLVCENVptr, ZLVLPptr, int, int, int, double, int, const int *, const double *, const char *);

/* Indicator group, ZLVL width. */
ZLVLIBAPI int ZLVLaddindconstr(ZLVCENVptr, ZLVLPptr, int, int, int, double, int, const int *, const double *, const char *);

/* MIP group, ZLV width. */
ZLVLIBAPI int ZLVaddindconstraints(ZLVCENVptr, ZLVLPptr, int, const int *, const int *, const int *, ZLVNNZ, const double *, const char *, const ZLVNNZ *, const int *, const double *, char **);
ZLVLIBAPI int ZLVaddlazyconstraints(ZLVCENVptr, ZLVLPptr, int, ZLVNNZ, const double *, const char *, const ZLVNNZ *, const int *, const double *, char **);
ZLVLIBAPI int ZLVaddmipstarts(ZLVCENVptr, ZLVLPptr, int, ZLVNNZ, const ZLVNNZ *, const int *, const double *, const int *, char **);
ZLVLIBAPI int ZLVaddsolnpooldivfilter(ZLVCENVptr, ZLVLPptr, double, double, int, const int *, const double *, const double *, const char *);
ZLVLIBAPI int ZLVaddsolnpoolrngfilter(ZLVCENVptr, ZLVLPptr, double, double, int, const int *, const double *, const char *);
ZLVLIBAPI int ZLVaddsos(ZLVCENVptr, ZLVLPptr, int, ZLVNNZ, const char *, const ZLVNNZ *, const int *, const double *, char **);
ZLVLIBAPI int ZLVaddusercuts(ZLVCENVptr, ZLVLPptr, int, ZLVNNZ, const double *, const char *, const ZLVNNZ *, const int *, const double *, char **);
ZLVLIBAPI int ZLVbendersopt(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVbranchcallbackbranchasZELVO(ZLVCENVptr, void *, int, int, void *, ZLVCNT *);
ZLVLIBAPI int ZLVbranchcallbackbranchbds(ZLVCENVptr, void *, int, int, const int *, const char *, const double *, double, void *, ZLVCNT *);
ZLVLIBAPI int ZLVbranchcallbackbranchconstraints(ZLVCENVptr, void *, int, int, ZLVNNZ, const double *, const char *, const ZLVNNZ *, const int *, const double *, double, void *, ZLVCNT *);
ZLVLIBAPI int ZLVbranchcallbackbranchgeneral(ZLVCENVptr, void *, int, int, const int *, const char *, const double *, int, ZLVNNZ, const double *, const char *, const ZLVNNZ *, const int *, const double *, double, void *, ZLVCNT *);
ZLVLIBAPI int ZLVcallbacksetnodeuserhandle(ZLVCENVptr, void *, int, ZLVCNT, void *, void **);
ZLVLIBAPI int ZLVcallbacksetuserhandle(ZLVCENVptr, void *, int, void *, void **);
ZLVLIBAPI int ZLVchgctype(ZLVCENVptr, ZLVLPptr, int, const int *, const char *);
ZLVLIBAPI int ZLVchgmipstarts(ZLVCENVptr, ZLVLPptr, int, const int *, ZLVNNZ, const ZLVNNZ *, const int *, const double *, const int *);
ZLVLIBAPI int ZLVcopyctype(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVcopyorder(ZLVCENVptr, ZLVLPptr, int, const int *, const int *, const int *);
ZLVLIBAPI int ZLVcopysos(ZLVCENVptr, ZLVLPptr, int, ZLVNNZ, const char *, const ZLVNNZ *, const int *, const double *, char **);
ZLVLIBAPI int ZLVcutcallbackadd(ZLVCENVptr, void *, int, int, double, int, const int *, const double *, int);
ZLVLIBAPI int ZLVcutcallbackaddlocal(ZLVCENVptr, void *, int, int, double, int, const int *, const double *);
ZLVLIBAPI int ZLVdelindconstrs(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVdelmipstarts(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVdelsetmipstarts(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVdelsetsolnpoolfilters(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVdelsetsolnpoolsolns(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVdelsetsos(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVdelsolnpoolfilters(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVdelsolnpoolsolns(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVdelsos(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVfltwrite(ZLVCENVptr, ZLVCLPptr, const char *);
ZLVLIBAPI int ZLVfreelazyconstraints(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVfreeusercuts(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVgetbestobjval(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVgetbranchcallbackfunc(ZLVCENVptr, ZLVbranchcallbackfunction *, void **);
ZLVLIBAPI int ZLVgetbranchnosolncallbackfunc(ZLVCENVptr, ZLVbranchcallbackfunction *, void **);
ZLVLIBAPI int ZLVgetcallbackbranchconstraints(ZLVCENVptr, void *, int, int, int *, ZLVNNZ *, double *, char *, ZLVNNZ *, int *, double *, ZLVNNZ, ZLVNNZ *);
ZLVLIBAPI int ZLVgetcallbackctype(ZLVCENVptr, void *, int, char *, int, int);
ZLVLIBAPI int ZLVgetcallbackgloballb(ZLVCENVptr, void *, int, double *, int, int);
ZLVLIBAPI int ZLVgetcallbackglobalub(ZLVCENVptr, void *, int, double *, int, int);
ZLVLIBAPI int ZLVgetcallbackincumbent(ZLVCENVptr, void *, int, double *, int, int);
ZLVLIBAPI int ZLVgetcallbackindicatorinfo(ZLVCENVptr, void *, int, int, int, void *);
ZLVLIBAPI int ZLVgetcallbacklp(ZLVCENVptr, void *, int, ZLVCLPptr *);
ZLVLIBAPI int ZLVgetcallbacknodeinfo(ZLVCENVptr, void *, int, ZLVCNT, int, void *);
ZLVLIBAPI int ZLVgetcallbacknodeintfeas(ZLVCENVptr, void *, int, int *, int, int);
ZLVLIBAPI int ZLVgetcallbacknodelb(ZLVCENVptr, void *, int, double *, int, int);
ZLVLIBAPI int ZLVgetcallbacknodelp(ZLVCENVptr, void *, int, ZLVLPptr *);
ZLVLIBAPI int ZLVgetcallbacknodeobjval(ZLVCENVptr, void *, int, double *);
ZLVLIBAPI int ZLVgetcallbacknodestat(ZLVCENVptr, void *, int, int *);
ZLVLIBAPI int ZLVgetcallbacknodeub(ZLVCENVptr, void *, int, double *, int, int);
ZLVLIBAPI int ZLVgetcallbacknodex(ZLVCENVptr, void *, int, double *, int, int);
ZLVLIBAPI int ZLVgetcallbackorder(ZLVCENVptr, void *, int, int *, int *, int, int);
ZLVLIBAPI int ZLVgetcallbackpseudocosts(ZLVCENVptr, void *, int, double *, double *, int, int);
ZLVLIBAPI int ZLVgetcallbackseqinfo(ZLVCENVptr, void *, int, ZLVCNT, int, void *);
ZLVLIBAPI int ZLVgetcallbacksosinfo(ZLVCENVptr, void *, int, int, int, int, void *);
ZLVLIBAPI int ZLVgetctype(ZLVCENVptr, ZLVCLPptr, char *, int, int);
ZLVLIBAPI int ZLVgetcutoff(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVgetdeletenodecallbackfunc(ZLVCENVptr, ZLVdeletenodecallbackfunction *, void **);
ZLVLIBAPI int ZLVgetheuristiccallbackfunc(ZLVCENVptr, ZLVheuristiccallbackfunction *, void **);
ZLVLIBAPI int ZLVgetincumbentcallbackfunc(ZLVCENVptr, ZLVincumbentcallbackfunction *, void **);
ZLVLIBAPI int ZLVgetindconstr(ZLVCENVptr, ZLVCLPptr, int *, int *, int *, double *, char *, int *, double *, int, int *, int);
ZLVLIBAPI int ZLVgetindconstraints(ZLVCENVptr, ZLVCLPptr, int *, int *, int *, ZLVNNZ *, double *, char *, ZLVNNZ *, int *, double *, ZLVNNZ, ZLVNNZ *, int, int);
ZLVLIBAPI int ZLVgetindconstrindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVgetindconstrinfeas(ZLVCENVptr, ZLVCLPptr, const double *, double *, int, int);
ZLVLIBAPI int ZLVgetindconstrname(ZLVCENVptr, ZLVCLPptr, char *, ZLVSIZE, ZLVSIZE *, int);
ZLVLIBAPI int ZLVgetindconstrslack(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVgetinfocallbackfunc(ZLVCENVptr, ZLVcallbackfunctionlegacy *, void **);
ZLVLIBAPI int ZLVgetlazyconstraintcallbackfunc(ZLVCENVptr, ZLVcutcallbackfunction *, void **);
ZLVLIBAPI int ZLVgetmipcallbackfunc(ZLVCENVptr, ZLVcallbackfunctionlegacy *, void **);
ZLVLIBAPI ZLVCNT ZLVgetmipitcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetmiprelgap(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVgetmipstartindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVgetmipstartname(ZLVCENVptr, ZLVCLPptr, char **, char *, ZLVSIZE, ZLVSIZE *, int, int);
ZLVLIBAPI int ZLVgetmipstarts(ZLVCENVptr, ZLVCLPptr, ZLVNNZ *, ZLVNNZ *, int *, double *, int *, ZLVNNZ, ZLVNNZ *, int, int);
ZLVLIBAPI int ZLVgetnodecallbackfunc(ZLVCENVptr, ZLVnodecallbackfunction *, void **);
ZLVLIBAPI ZLVCNT ZLVgetnodecnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVCNT ZLVgetnodeint(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVCNT ZLVgetnodeleftcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetnumbin(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetnumcuts(ZLVCENVptr, ZLVCLPptr, int, int *);
ZLVLIBAPI int ZLVgetnumindconstrs(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetnumint(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetnumlazyconstraints(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetnummipstarts(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetnumsemicont(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetnumsemiint(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetnumsos(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetnumusercuts(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetorder(ZLVCENVptr, ZLVCLPptr, int *, int *, int *, int *, int, int *);
ZLVLIBAPI int ZLVgetsolnpooldivfilter(ZLVCENVptr, ZLVCLPptr, double *, double *, int *, int *, double *, double *, int, int *, int);
ZLVLIBAPI int ZLVgetsolnpoolfilterindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVgetsolnpoolfiltername(ZLVCENVptr, ZLVCLPptr, char *, ZLVSIZE, ZLVSIZE *, int);
ZLVLIBAPI int ZLVgetsolnpoolfiltertype(ZLVCENVptr, ZLVCLPptr, int *, int);
ZLVLIBAPI int ZLVgetsolnpoolmeanobjval(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVgetsolnpoolnumfilters(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetsolnpoolnumreplaced(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetsolnpoolnumsolns(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetsolnpoolobjval(ZLVCENVptr, ZLVCLPptr, int, double *);
ZLVLIBAPI int ZLVgetsolnpoolqconstrslack(ZLVCENVptr, ZLVCLPptr, int, double *, int, int);
ZLVLIBAPI int ZLVgetsolnpoolrngfilter(ZLVCENVptr, ZLVCLPptr, double *, double *, int *, int *, double *, int, int *, int);
ZLVLIBAPI int ZLVgetsolnpoolslack(ZLVCENVptr, ZLVCLPptr, int, double *, int, int);
ZLVLIBAPI int ZLVgetsolnpoolsolnindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVgetsolnpoolsolnname(ZLVCENVptr, ZLVCLPptr, char *, ZLVSIZE, ZLVSIZE *, int);
ZLVLIBAPI int ZLVgetsolnpoolx(ZLVCENVptr, ZLVCLPptr, int, double *, int, int);
ZLVLIBAPI int ZLVgetsolvecallbackfunc(ZLVCENVptr, ZLVsolvecallbackfunction *, void **);
ZLVLIBAPI int ZLVgetsos(ZLVCENVptr, ZLVCLPptr, ZLVNNZ *, char *, ZLVNNZ *, int *, double *, ZLVNNZ, ZLVNNZ *, int, int);
ZLVLIBAPI int ZLVgetsosindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVgetsosinfeas(ZLVCENVptr, ZLVCLPptr, const double *, double *, int, int);
ZLVLIBAPI int ZLVgetsosname(ZLVCENVptr, ZLVCLPptr, char **, char *, ZLVSIZE, ZLVSIZE *, int, int);
ZLVLIBAPI int ZLVgetsubmethod(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetsubstat(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetusercutcallbackfunc(ZLVCENVptr, ZLVcutcallbackfunction *, void **);
ZLVLIBAPI int ZLVindconstrslackfromx(ZLVCENVptr, ZLVCLPptr, const double *, double *);
ZLVLIBAPI int ZLVmipopt(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVordread(ZLVCENVptr, const char *, int, char **, int *, int *, int *, int *);
ZLVLIBAPI int ZLVordwrite(ZLVCENVptr, ZLVCLPptr, const char *);
ZLVLIBAPI int ZLVpopulate(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVreadcopymipstarts(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVreadcopyorder(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVreadcopysolnpoolfilters(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVrefinemipstartconflict(ZLVCENVptr, ZLVLPptr, int, int *, int *);
ZLVLIBAPI int ZLVrefinemipstartconflictext(ZLVCENVptr, ZLVLPptr, int, ZLVNNZ, ZLVNNZ, const double *, const ZLVNNZ *, const int *, const char *);
ZLVLIBAPI int ZLVsetbranchcallbackfunc(ZLVENVptr, ZLVbranchcallbackfunction, void *);
ZLVLIBAPI int ZLVsetbranchnosolncallbackfunc(ZLVENVptr, ZLVbranchcallbackfunction, void *);
ZLVLIBAPI int ZLVsetdeletenodecallbackfunc(ZLVENVptr, ZLVdeletenodecallbackfunction, void *);
ZLVLIBAPI int ZLVsetheuristiccallbackfunc(ZLVENVptr, ZLVheuristiccallbackfunction, void *);
ZLVLIBAPI int ZLVsetincumbentcallbackfunc(ZLVENVptr, ZLVincumbentcallbackfunction, void *);
ZLVLIBAPI int ZLVsetinfocallbackfunc(ZLVENVptr, ZLVcallbackfunctionlegacy, void *);
ZLVLIBAPI int ZLVsetlazyconstraintcallbackfunc(ZLVENVptr, ZLVcutcallbackfunction, void *);
ZLVLIBAPI int ZLVsetmipcallbackfunc(ZLVENVptr, ZLVcallbackfunctionlegacy, void *);
ZLVLIBAPI int ZLVsetnodecallbackfunc(ZLVENVptr, ZLVnodecallbackfunction, void *);
ZLVLIBAPI int ZLVsetsolvecallbackfunc(ZLVENVptr, ZLVsolvecallbackfunction, void *);
ZLVLIBAPI int ZLVsetusercutcallbackfunc(ZLVENVptr, ZLVcutcallbackfunction, void *);
ZLVLIBAPI int ZLVwritemipstarts(ZLVCENVptr, ZLVCLPptr, const char *, int, int);

/* MIP group, ZLVS width. */
ZLVLIBAPI int ZLVSaddindconstraints(ZLVCENVptr, ZLVLPptr, int, const int *, const int *, const int *, ZLVSNNZ, const double *, const char *, const ZLVSNNZ *, const int *, const double *, const char *const *);
ZLVLIBAPI int ZLVSaddlazyconstraints(ZLVCENVptr, ZLVLPptr, int, ZLVSNNZ, const double *, const char *, const ZLVSNNZ *, const int *, const double *, const char *const *);
ZLVLIBAPI int ZLVSaddmipstarts(ZLVCENVptr, ZLVLPptr, int, ZLVSNNZ, const ZLVSNNZ *, const int *, const double *, const int *, const char *const *);
ZLVLIBAPI int ZLVSaddsolnpooldivfilter(ZLVCENVptr, ZLVLPptr, double, double, int, const int *, const double *, const double *, const char *);
ZLVLIBAPI int ZLVSaddsolnpoolrngfilter(ZLVCENVptr, ZLVLPptr, double, double, int, const int *, const double *, const char *);
ZLVLIBAPI int ZLVSaddsos(ZLVCENVptr, ZLVLPptr, int, ZLVSNNZ, const char *, const ZLVSNNZ *, const int *, const double *, const char *const *);
ZLVLIBAPI int ZLVSaddusercuts(ZLVCENVptr, ZLVLPptr, int, ZLVSNNZ, const double *, const char *, const ZLVSNNZ *, const int *, const double *, const char *const *);
ZLVLIBAPI int ZLVSbendersopt(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVSbranchcallbackbranchasZELVO(ZLVCENVptr, void *, int, int, void *, ZLVSCNT *);
ZLVLIBAPI int ZLVSbranchcallbackbranchbds(ZLVCENVptr, void *, int, int, const int *, const char *, const double *, double, void *, ZLVSCNT *);
ZLVLIBAPI int ZLVSbranchcallbackbranchconstraints(ZLVCENVptr, void *, int, int, ZLVSNNZ, const double *, const char *, const ZLVSNNZ *, const int *, const double *, double, void *, ZLVSCNT *);
ZLVLIBAPI int ZLVSbranchcallbackbranchgeneral(ZLVCENVptr, void *, int, int, const int *, const char *, const double *, int, ZLVSNNZ, const double *, const char *, const ZLVSNNZ *, const int *, const double *, double, void *, ZLVSCNT *);
ZLVLIBAPI int ZLVScallbacksetnodeuserhandle(ZLVCENVptr, void *, int, ZLVSCNT, void *, void **);
ZLVLIBAPI int ZLVScallbacksetuserhandle(ZLVCENVptr, void *, int, void *, void **);
ZLVLIBAPI int ZLVSchgctype(ZLVCENVptr, ZLVLPptr, int, const int *, const char *);
ZLVLIBAPI int ZLVSchgmipstarts(ZLVCENVptr, ZLVLPptr, int, const int *, ZLVSNNZ, const ZLVSNNZ *, const int *, const double *, const int *);
ZLVLIBAPI int ZLVScopyctype(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVScopyorder(ZLVCENVptr, ZLVLPptr, int, const int *, const int *, const int *);
ZLVLIBAPI int ZLVScopysos(ZLVCENVptr, ZLVLPptr, int, ZLVSNNZ, const char *, const ZLVSNNZ *, const int *, const double *, const char *const *);
ZLVLIBAPI int ZLVScutcallbackadd(ZLVCENVptr, void *, int, int, double, int, const int *, const double *, int);
ZLVLIBAPI int ZLVScutcallbackaddlocal(ZLVCENVptr, void *, int, int, double, int, const int *, const double *);
ZLVLIBAPI int ZLVSdelindconstrs(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVSdelmipstarts(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVSdelsetmipstarts(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVSdelsetsolnpoolfilters(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVSdelsetsolnpoolsolns(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVSdelsetsos(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVSdelsolnpoolfilters(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVSdelsolnpoolsolns(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVSdelsos(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVSfltwrite(ZLVCENVptr, ZLVCLPptr, const char *);
ZLVLIBAPI int ZLVSfreelazyconstraints(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVSfreeusercuts(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVSgetbestobjval(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVSgetbranchcallbackfunc(ZLVCENVptr, ZLVbranchcallbackfunction *, void **);
ZLVLIBAPI int ZLVSgetbranchnosolncallbackfunc(ZLVCENVptr, ZLVbranchcallbackfunction *, void **);
ZLVLIBAPI int ZLVSgetcallbackbranchconstraints(ZLVCENVptr, void *, int, int, int *, ZLVSNNZ *, double *, char *, ZLVSNNZ *, int *, double *, ZLVSNNZ, ZLVSNNZ *);
ZLVLIBAPI int ZLVSgetcallbackctype(ZLVCENVptr, void *, int, char *, int, int);
ZLVLIBAPI int ZLVSgetcallbackgloballb(ZLVCENVptr, void *, int, double *, int, int);
ZLVLIBAPI int ZLVSgetcallbackglobalub(ZLVCENVptr, void *, int, double *, int, int);
ZLVLIBAPI int ZLVSgetcallbackincumbent(ZLVCENVptr, void *, int, double *, int, int);
ZLVLIBAPI int ZLVSgetcallbackindicatorinfo(ZLVCENVptr, void *, int, int, int, void *);
ZLVLIBAPI int ZLVSgetcallbacklp(ZLVCENVptr, void *, int, ZLVCLPptr *);
ZLVLIBAPI int ZLVSgetcallbacknodeinfo(ZLVCENVptr, void *, int, ZLVSCNT, int, void *);
ZLVLIBAPI int ZLVSgetcallbacknodeintfeas(ZLVCENVptr, void *, int, int *, int, int);
ZLVLIBAPI int ZLVSgetcallbacknodelb(ZLVCENVptr, void *, int, double *, int, int);
ZLVLIBAPI int ZLVSgetcallbacknodelp(ZLVCENVptr, void *, int, ZLVLPptr *);
ZLVLIBAPI int ZLVSgetcallbacknodeobjval(ZLVCENVptr, void *, int, double *);
ZLVLIBAPI int ZLVSgetcallbacknodestat(ZLVCENVptr, void *, int, int *);
ZLVLIBAPI int ZLVSgetcallbacknodeub(ZLVCENVptr, void *, int, double *, int, int);
ZLVLIBAPI int ZLVSgetcallbacknodex(ZLVCENVptr, void *, int, double *, int, int);
ZLVLIBAPI int ZLVSgetcallbackorder(ZLVCENVptr, void *, int, int *, int *, int, int);
ZLVLIBAPI int ZLVSgetcallbackpseudocosts(ZLVCENVptr, void *, int, double *, double *, int, int);
ZLVLIBAPI int ZLVSgetcallbackseqinfo(ZLVCENVptr, void *, int, ZLVSCNT, int, void *);
ZLVLIBAPI int ZLVSgetcallbacksosinfo(ZLVCENVptr, void *, int, int, int, int, void *);
ZLVLIBAPI int ZLVSgetctype(ZLVCENVptr, ZLVCLPptr, char *, int, int);
ZLVLIBAPI int ZLVSgetcutoff(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVSgetdeletenodecallbackfunc(ZLVCENVptr, ZLVdeletenodecallbackfunction *, void **);
ZLVLIBAPI int ZLVSgetheuristiccallbackfunc(ZLVCENVptr, ZLVheuristiccallbackfunction *, void **);
ZLVLIBAPI int ZLVSgetincumbentcallbackfunc(ZLVCENVptr, ZLVincumbentcallbackfunction *, void **);
ZLVLIBAPI int ZLVSgetindconstr(ZLVCENVptr, ZLVCLPptr, int *, int *, int *, double *, char *, int *, double *, int, int *, int);
ZLVLIBAPI int ZLVSgetindconstraints(ZLVCENVptr, ZLVCLPptr, int *, int *, int *, ZLVSNNZ *, double *, char *, ZLVSNNZ *, int *, double *, ZLVSNNZ, ZLVSNNZ *, int, int);
ZLVLIBAPI int ZLVSgetindconstrindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVSgetindconstrinfeas(ZLVCENVptr, ZLVCLPptr, const double *, double *, int, int);
ZLVLIBAPI int ZLVSgetindconstrname(ZLVCENVptr, ZLVCLPptr, char *, ZLVSSIZE, ZLVSSIZE *, int);
ZLVLIBAPI int ZLVSgetindconstrslack(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVSgetinfocallbackfunc(ZLVCENVptr, ZLVcallbackfunctionlegacy *, void **);
ZLVLIBAPI int ZLVSgetlazyconstraintcallbackfunc(ZLVCENVptr, ZLVcutcallbackfunction *, void **);
ZLVLIBAPI int ZLVSgetmipcallbackfunc(ZLVCENVptr, ZLVcallbackfunctionlegacy *, void **);
ZLVLIBAPI ZLVSCNT ZLVSgetmipitcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetmiprelgap(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVSgetmipstartindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVSgetmipstartname(ZLVCENVptr, ZLVCLPptr, char **, char *, ZLVSSIZE, ZLVSSIZE *, int, int);
ZLVLIBAPI int ZLVSgetmipstarts(ZLVCENVptr, ZLVCLPptr, ZLVSNNZ *, ZLVSNNZ *, int *, double *, int *, ZLVSNNZ, ZLVSNNZ *, int, int);
ZLVLIBAPI int ZLVSgetnodecallbackfunc(ZLVCENVptr, ZLVnodecallbackfunction *, void **);
ZLVLIBAPI ZLVSCNT ZLVSgetnodecnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVSCNT ZLVSgetnodeint(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVSCNT ZLVSgetnodeleftcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetnumbin(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetnumcuts(ZLVCENVptr, ZLVCLPptr, int, int *);
ZLVLIBAPI int ZLVSgetnumindconstrs(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetnumint(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetnumlazyconstraints(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetnummipstarts(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetnumsemicont(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetnumsemiint(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetnumsos(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetnumusercuts(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetorder(ZLVCENVptr, ZLVCLPptr, int *, int *, int *, int *, int, int *);
ZLVLIBAPI int ZLVSgetsolnpooldivfilter(ZLVCENVptr, ZLVCLPptr, double *, double *, int *, int *, double *, double *, int, int *, int);
ZLVLIBAPI int ZLVSgetsolnpoolfilterindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVSgetsolnpoolfiltername(ZLVCENVptr, ZLVCLPptr, char *, ZLVSSIZE, ZLVSSIZE *, int);
ZLVLIBAPI int ZLVSgetsolnpoolfiltertype(ZLVCENVptr, ZLVCLPptr, int *, int);
ZLVLIBAPI int ZLVSgetsolnpoolmeanobjval(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVSgetsolnpoolnumfilters(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetsolnpoolnumreplaced(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetsolnpoolnumsolns(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetsolnpoolobjval(ZLVCENVptr, ZLVCLPptr, int, double *);
ZLVLIBAPI int ZLVSgetsolnpoolqconstrslack(ZLVCENVptr, ZLVCLPptr, int, double *, int, int);
ZLVLIBAPI int ZLVSgetsolnpoolrngfilter(ZLVCENVptr, ZLVCLPptr, double *, double *, int *, int *, double *, int, int *, int);
ZLVLIBAPI int ZLVSgetsolnpoolslack(ZLVCENVptr, ZLVCLPptr, int, double *, int, int);
ZLVLIBAPI int ZLVSgetsolnpoolsolnindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVSgetsolnpoolsolnname(ZLVCENVptr, ZLVCLPptr, char *, ZLVSSIZE, ZLVSSIZE *, int);
ZLVLIBAPI int ZLVSgetsolnpoolx(ZLVCENVptr, ZLVCLPptr, int, double *, int, int);
ZLVLIBAPI int ZLVSgetsolvecallbackfunc(ZLVCENVptr, ZLVsolvecallbackfunction *, void **);
ZLVLIBAPI int ZLVSgetsos(ZLVCENVptr, ZLVCLPptr, ZLVSNNZ *, char *, ZLVSNNZ *, int *, double *, ZLVSNNZ, ZLVSNNZ *, int, int);
ZLVLIBAPI int ZLVSgetsosindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVSgetsosinfeas(ZLVCENVptr, ZLVCLPptr, const double *, double *, int, int);
ZLVLIBAPI int ZLVSgetsosname(ZLVCENVptr, ZLVCLPptr, char **, char *, ZLVSSIZE, ZLVSSIZE *, int, int);
ZLVLIBAPI int ZLVSgetsubmethod(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetsubstat(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetusercutcallbackfunc(ZLVCENVptr, ZLVcutcallbackfunction *, void **);
ZLVLIBAPI int ZLVSindconstrslackfromx(ZLVCENVptr, ZLVCLPptr, const double *, double *);
ZLVLIBAPI int ZLVSmipopt(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVSordread(ZLVCENVptr, const char *, int, const char *const *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVSordwrite(ZLVCENVptr, ZLVCLPptr, const char *);
ZLVLIBAPI int ZLVSpopulate(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVSreadcopymipstarts(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVSreadcopyorder(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVSreadcopysolnpoolfilters(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVSrefinemipstartconflict(ZLVCENVptr, ZLVLPptr, int, int *, int *);
ZLVLIBAPI int ZLVSrefinemipstartconflictext(ZLVCENVptr, ZLVLPptr, int, ZLVSNNZ, ZLVSNNZ, const double *, const ZLVSNNZ *, const int *, const char *);
ZLVLIBAPI int ZLVSsetbranchcallbackfunc(ZLVENVptr, ZLVbranchcallbackfunction, void *);
ZLVLIBAPI int ZLVSsetbranchnosolncallbackfunc(ZLVENVptr, ZLVbranchcallbackfunction, void *);
ZLVLIBAPI int ZLVSsetdeletenodecallbackfunc(ZLVENVptr, ZLVdeletenodecallbackfunction, void *);
ZLVLIBAPI int ZLVSsetheuristiccallbackfunc(ZLVENVptr, ZLVheuristiccallbackfunction, void *);
ZLVLIBAPI int ZLVSsetincumbentcallbackfunc(ZLVENVptr, ZLVincumbentcallbackfunction, void *);
ZLVLIBAPI int ZLVSsetinfocallbackfunc(ZLVENVptr, ZLVcallbackfunctionlegacy, void *);
ZLVLIBAPI int ZLVSsetlazyconstraintcallbackfunc(ZLVENVptr, ZLVcutcallbackfunction, void *);
ZLVLIBAPI int ZLVSsetmipcallbackfunc(ZLVENVptr, ZLVcallbackfunctionlegacy, void *);
ZLVLIBAPI int ZLVSsetnodecallbackfunc(ZLVENVptr, ZLVnodecallbackfunction, void *);
ZLVLIBAPI int ZLVSsetsolvecallbackfunc(ZLVENVptr, ZLVsolvecallbackfunction, void *);
ZLVLIBAPI int ZLVSsetusercutcallbackfunc(ZLVENVptr, ZLVcutcallbackfunction, void *);
ZLVLIBAPI int ZLVSwritemipstarts(ZLVCENVptr, ZLVCLPptr, const char *, int, int);

/* MIP group, ZLVL width. */
ZLVLIBAPI int ZLVLaddindconstraints(ZLVCENVptr, ZLVLPptr, int, const int *, const int *, const int *, ZLVLNNZ, const double *, const char *, const ZLVLNNZ *, const int *, const double *, const char *const *);
ZLVLIBAPI int ZLVLaddlazyconstraints(ZLVCENVptr, ZLVLPptr, int, ZLVLNNZ, const double *, const char *, const ZLVLNNZ *, const int *, const double *, const char *const *);
ZLVLIBAPI int ZLVLaddmipstarts(ZLVCENVptr, ZLVLPptr, int, ZLVLNNZ, const ZLVLNNZ *, const int *, const double *, const int *, const char *const *);
ZLVLIBAPI int ZLVLaddsolnpooldivfilter(ZLVCENVptr, ZLVLPptr, double, double, int, const int *, const double *, const double *, const char *);
ZLVLIBAPI int ZLVLaddsolnpoolrngfilter(ZLVCENVptr, ZLVLPptr, double, double, int, const int *, const double *, const char *);
ZLVLIBAPI int ZLVLaddsos(ZLVCENVptr, ZLVLPptr, int, ZLVLNNZ, const char *, const ZLVLNNZ *, const int *, const double *, const char *const *);
ZLVLIBAPI int ZLVLaddusercuts(ZLVCENVptr, ZLVLPptr, int, ZLVLNNZ, const double *, const char *, const ZLVLNNZ *, const int *, const double *, const char *const *);
ZLVLIBAPI int ZLVLbendersopt(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVLbranchcallbackbranchasZELVO(ZLVCENVptr, void *, int, int, void *, ZLVLCNT *);
ZLVLIBAPI int ZLVLbranchcallbackbranchbds(ZLVCENVptr, void *, int, int, const int *, const char *, const double *, double, void *, ZLVLCNT *);
ZLVLIBAPI int ZLVLbranchcallbackbranchconstraints(ZLVCENVptr, void *, int, int, ZLVLNNZ, const double *, const char *, const ZLVLNNZ *, const int *, const double *, double, void *, ZLVLCNT *);
ZLVLIBAPI int ZLVLbranchcallbackbranchgeneral(ZLVCENVptr, void *, int, int, const int *, const char *, const double *, int, ZLVLNNZ, const double *, const char *, const ZLVLNNZ *, const int *, const double *, double, void *, ZLVLCNT *);
ZLVLIBAPI int ZLVLcallbacksetnodeuserhandle(ZLVCENVptr, void *, int, ZLVLCNT, void *, void **);
ZLVLIBAPI int ZLVLcallbacksetuserhandle(ZLVCENVptr, void *, int, void *, void **);
ZLVLIBAPI int ZLVLchgctype(ZLVCENVptr, ZLVLPptr, int, const int *, const char *);
ZLVLIBAPI int ZLVLchgmipstarts(ZLVCENVptr, ZLVLPptr, int, const int *, ZLVLNNZ, const ZLVLNNZ *, const int *, const double *, const int *);
ZLVLIBAPI int ZLVLcopyctype(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVLcopyorder(ZLVCENVptr, ZLVLPptr, int, const int *, const int *, const int *);
ZLVLIBAPI int ZLVLcopysos(ZLVCENVptr, ZLVLPptr, int, ZLVLNNZ, const char *, const ZLVLNNZ *, const int *, const double *, const char *const *);
ZLVLIBAPI int ZLVLcutcallbackadd(ZLVCENVptr, void *, int, int, double, int, const int *, const double *, int);
ZLVLIBAPI int ZLVLcutcallbackaddlocal(ZLVCENVptr, void *, int, int, double, int, const int *, const double *);
ZLVLIBAPI int ZLVLdelindconstrs(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVLdelmipstarts(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVLdelsetmipstarts(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVLdelsetsolnpoolfilters(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVLdelsetsolnpoolsolns(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVLdelsetsos(ZLVCENVptr, ZLVLPptr, int *);
ZLVLIBAPI int ZLVLdelsolnpoolfilters(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVLdelsolnpoolsolns(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVLdelsos(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVLfltwrite(ZLVCENVptr, ZLVCLPptr, const char *);
ZLVLIBAPI int ZLVLfreelazyconstraints(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVLfreeusercuts(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVLgetbestobjval(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVLgetbranchcallbackfunc(ZLVCENVptr, ZLVbranchcallbackfunction *, void **);
ZLVLIBAPI int ZLVLgetbranchnosolncallbackfunc(ZLVCENVptr, ZLVbranchcallbackfunction *, void **);
ZLVLIBAPI int ZLVLgetcallbackbranchconstraints(ZLVCENVptr, void *, int, int, int *, ZLVLNNZ *, double *, char *, ZLVLNNZ *, int *, double *, ZLVLNNZ, ZLVLNNZ *);
ZLVLIBAPI int ZLVLgetcallbackctype(ZLVCENVptr, void *, int, char *, int, int);
ZLVLIBAPI int ZLVLgetcallbackgloballb(ZLVCENVptr, void *, int, double *, int, int);
ZLVLIBAPI int ZLVLgetcallbackglobalub(ZLVCENVptr, void *, int, double *, int, int);
ZLVLIBAPI int ZLVLgetcallbackincumbent(ZLVCENVptr, void *, int, double *, int, int);
ZLVLIBAPI int ZLVLgetcallbackindicatorinfo(ZLVCENVptr, void *, int, int, int, void *);
ZLVLIBAPI int ZLVLgetcallbacklp(ZLVCENVptr, void *, int, ZLVCLPptr *);
ZLVLIBAPI int ZLVLgetcallbacknodeinfo(ZLVCENVptr, void *, int, ZLVLCNT, int, void *);
ZLVLIBAPI int ZLVLgetcallbacknodeintfeas(ZLVCENVptr, void *, int, int *, int, int);
ZLVLIBAPI int ZLVLgetcallbacknodelb(ZLVCENVptr, void *, int, double *, int, int);
ZLVLIBAPI int ZLVLgetcallbacknodelp(ZLVCENVptr, void *, int, ZLVLPptr *);
ZLVLIBAPI int ZLVLgetcallbacknodeobjval(ZLVCENVptr, void *, int, double *);
ZLVLIBAPI int ZLVLgetcallbacknodestat(ZLVCENVptr, void *, int, int *);
ZLVLIBAPI int ZLVLgetcallbacknodeub(ZLVCENVptr, void *, int, double *, int, int);
ZLVLIBAPI int ZLVLgetcallbacknodex(ZLVCENVptr, void *, int, double *, int, int);
ZLVLIBAPI int ZLVLgetcallbackorder(ZLVCENVptr, void *, int, int *, int *, int, int);
ZLVLIBAPI int ZLVLgetcallbackpseudocosts(ZLVCENVptr, void *, int, double *, double *, int, int);
ZLVLIBAPI int ZLVLgetcallbackseqinfo(ZLVCENVptr, void *, int, ZLVLCNT, int, void *);
ZLVLIBAPI int ZLVLgetcallbacksosinfo(ZLVCENVptr, void *, int, int, int, int, void *);
ZLVLIBAPI int ZLVLgetctype(ZLVCENVptr, ZLVCLPptr, char *, int, int);
ZLVLIBAPI int ZLVLgetcutoff(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVLgetdeletenodecallbackfunc(ZLVCENVptr, ZLVdeletenodecallbackfunction *, void **);
ZLVLIBAPI int ZLVLgetheuristiccallbackfunc(ZLVCENVptr, ZLVheuristiccallbackfunction *, void **);
ZLVLIBAPI int ZLVLgetincumbentcallbackfunc(ZLVCENVptr, ZLVincumbentcallbackfunction *, void **);
ZLVLIBAPI int ZLVLgetindconstr(ZLVCENVptr, ZLVCLPptr, int *, int *, int *, double *, char *, int *, double *, int, int *, int);
ZLVLIBAPI int ZLVLgetindconstraints(ZLVCENVptr, ZLVCLPptr, int *, int *, int *, ZLVLNNZ *, double *, char *, ZLVLNNZ *, int *, double *, ZLVLNNZ, ZLVLNNZ *, int, int);
ZLVLIBAPI int ZLVLgetindconstrindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVLgetindconstrinfeas(ZLVCENVptr, ZLVCLPptr, const double *, double *, int, int);
ZLVLIBAPI int ZLVLgetindconstrname(ZLVCENVptr, ZLVCLPptr, char *, ZLVLSIZE, ZLVLSIZE *, int);
ZLVLIBAPI int ZLVLgetindconstrslack(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVLgetinfocallbackfunc(ZLVCENVptr, ZLVcallbackfunctionlegacy *, void **);
ZLVLIBAPI int ZLVLgetlazyconstraintcallbackfunc(ZLVCENVptr, ZLVcutcallbackfunction *, void **);
ZLVLIBAPI int ZLVLgetmipcallbackfunc(ZLVCENVptr, ZLVcallbackfunctionlegacy *, void **);
ZLVLIBAPI ZLVLCNT ZLVLgetmipitcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetmiprelgap(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVLgetmipstartindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVLgetmipstartname(ZLVCENVptr, ZLVCLPptr, char **, char *, ZLVLSIZE, ZLVLSIZE *, int, int);
ZLVLIBAPI int ZLVLgetmipstarts(ZLVCENVptr, ZLVCLPptr, ZLVLNNZ *, ZLVLNNZ *, int *, double *, int *, ZLVLNNZ, ZLVLNNZ *, int, int);
ZLVLIBAPI int ZLVLgetnodecallbackfunc(ZLVCENVptr, ZLVnodecallbackfunction *, void **);
ZLVLIBAPI ZLVLCNT ZLVLgetnodecnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVLCNT ZLVLgetnodeint(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI ZLVLCNT ZLVLgetnodeleftcnt(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetnumbin(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetnumcuts(ZLVCENVptr, ZLVCLPptr, int, int *);
ZLVLIBAPI int ZLVLgetnumindconstrs(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetnumint(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetnumlazyconstraints(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetnummipstarts(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetnumsemicont(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetnumsemiint(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetnumsos(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetnumusercuts(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetorder(ZLVCENVptr, ZLVCLPptr, int *, int *, int *, int *, int, int *);
ZLVLIBAPI int ZLVLgetsolnpooldivfilter(ZLVCENVptr, ZLVCLPptr, double *, double *, int *, int *, double *, double *, int, int *, int);
ZLVLIBAPI int ZLVLgetsolnpoolfilterindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVLgetsolnpoolfiltername(ZLVCENVptr, ZLVCLPptr, char *, ZLVLSIZE, ZLVLSIZE *, int);
ZLVLIBAPI int ZLVLgetsolnpoolfiltertype(ZLVCENVptr, ZLVCLPptr, int *, int);
ZLVLIBAPI int ZLVLgetsolnpoolmeanobjval(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVLgetsolnpoolnumfilters(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetsolnpoolnumreplaced(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetsolnpoolnumsolns(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetsolnpoolobjval(ZLVCENVptr, ZLVCLPptr, int, double *);
ZLVLIBAPI int ZLVLgetsolnpoolqconstrslack(ZLVCENVptr, ZLVCLPptr, int, double *, int, int);
ZLVLIBAPI int ZLVLgetsolnpoolrngfilter(ZLVCENVptr, ZLVCLPptr, double *, double *, int *, int *, double *, int, int *, int);
ZLVLIBAPI int ZLVLgetsolnpoolslack(ZLVCENVptr, ZLVCLPptr, int, double *, int, int);
ZLVLIBAPI int ZLVLgetsolnpoolsolnindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVLgetsolnpoolsolnname(ZLVCENVptr, ZLVCLPptr, char *, ZLVLSIZE, ZLVLSIZE *, int);
ZLVLIBAPI int ZLVLgetsolnpoolx(ZLVCENVptr, ZLVCLPptr, int, double *, int, int);
ZLVLIBAPI int ZLVLgetsolvecallbackfunc(ZLVCENVptr, ZLVsolvecallbackfunction *, void **);
ZLVLIBAPI int ZLVLgetsos(ZLVCENVptr, ZLVCLPptr, ZLVLNNZ *, char *, ZLVLNNZ *, int *, double *, ZLVLNNZ, ZLVLNNZ *, int, int);
ZLVLIBAPI int ZLVLgetsosindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVLgetsosinfeas(ZLVCENVptr, ZLVCLPptr, const double *, double *, int, int);
ZLVLIBAPI int ZLVLgetsosname(ZLVCENVptr, ZLVCLPptr, char **, char *, ZLVLSIZE, ZLVLSIZE *, int, int);
ZLVLIBAPI int ZLVLgetsubmethod(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetsubstat(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetusercutcallbackfunc(ZLVCENVptr, ZLVcutcallbackfunction *, void **);
ZLVLIBAPI int ZLVLindconstrslackfromx(ZLVCENVptr, ZLVCLPptr, const double *, double *);
ZLVLIBAPI int ZLVLmipopt(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVLordread(ZLVCENVptr, const char *, int, const char *const *, int *, int *, int *, int *);
ZLVLIBAPI int ZLVLordwrite(ZLVCENVptr, ZLVCLPptr, const char *);
ZLVLIBAPI int ZLVLpopulate(ZLVCENVptr, ZLVLPptr);
ZLVLIBAPI int ZLVLreadcopymipstarts(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVLreadcopyorder(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVLreadcopysolnpoolfilters(ZLVCENVptr, ZLVLPptr, const char *);
ZLVLIBAPI int ZLVLrefinemipstartconflict(ZLVCENVptr, ZLVLPptr, int, int *, int *);
ZLVLIBAPI int ZLVLrefinemipstartconflictext(ZLVCENVptr, ZLVLPptr, int, ZLVLNNZ, ZLVLNNZ, const double *, const ZLVLNNZ *, const int *, const char *);
ZLVLIBAPI int ZLVLsetbranchcallbackfunc(ZLVENVptr, ZLVbranchcallbackfunction, void *);
ZLVLIBAPI int ZLVLsetbranchnosolncallbackfunc(ZLVENVptr, ZLVbranchcallbackfunction, void *);
ZLVLIBAPI int ZLVLsetdeletenodecallbackfunc(ZLVENVptr, ZLVdeletenodecallbackfunction, void *);
ZLVLIBAPI int ZLVLsetheuristiccallbackfunc(ZLVENVptr, ZLVheuristiccallbackfunction, void *);
ZLVLIBAPI int ZLVLsetincumbentcallbackfunc(ZLVENVptr, ZLVincumbentcallbackfunction, void *);
ZLVLIBAPI int ZLVLsetinfocallbackfunc(ZLVENVptr, ZLVcallbackfunctionlegacy, void *);
ZLVLIBAPI int ZLVLsetlazyconstraintcallbackfunc(ZLVENVptr, ZLVcutcallbackfunction, void *);
ZLVLIBAPI int ZLVLsetmipcallbackfunc(ZLVENVptr, ZLVcallbackfunctionlegacy, void *);
ZLVLIBAPI int ZLVLsetnodecallbackfunc(ZLVENVptr, ZLVnodecallbackfunction, void *);
ZLVLIBAPI int ZLVLsetsolvecallbackfunc(ZLVENVptr, ZLVsolvecallbackfunction, void *);
ZLVLIBAPI int ZLVLsetusercutcallbackfunc(ZLVENVptr, ZLVcutcallbackfunction, void *);
ZLVLIBAPI int ZLVLwritemipstarts(ZLVCENVptr, ZLVCLPptr, const char *, int, int);

/* Network group, ZLV width. */
ZLVLIBAPI int ZLVNETaddarcs(ZLVCENVptr, ZLVNETptr, int, const int *, const int *, const double *, const double *, const double *, char **);
ZLVLIBAPI int ZLVNETaddnodes(ZLVCENVptr, ZLVNETptr, int, const double *, char **);
ZLVLIBAPI int ZLVNETbasewrite(ZLVCENVptr, ZLVCNETptr, const char *);
ZLVLIBAPI int ZLVNETchgarcname(ZLVCENVptr, ZLVNETptr, int, const int *, char **);
ZLVLIBAPI int ZLVNETchgarcnodes(ZLVCENVptr, ZLVNETptr, int, const int *, const int *, const int *);
ZLVLIBAPI int ZLVNETchgbds(ZLVCENVptr, ZLVNETptr, int, const int *, const char *, const double *);
ZLVLIBAPI int ZLVNETchgname(ZLVCENVptr, ZLVNETptr, int, int, const char *);
ZLVLIBAPI int ZLVNETchgnodename(ZLVCENVptr, ZLVNETptr, int, const int *, char **);
ZLVLIBAPI int ZLVNETchgobj(ZLVCENVptr, ZLVNETptr, int, const int *, const double *);
ZLVLIBAPI int ZLVNETchgobjsen(ZLVCENVptr, ZLVNETptr, int);
ZLVLIBAPI int ZLVNETchgsupply(ZLVCENVptr, ZLVNETptr, int, const int *, const double *);
ZLVLIBAPI int ZLVNETcopybase(ZLVCENVptr, ZLVNETptr, const int *, const int *);
ZLVLIBAPI int ZLVNETcopynet(ZLVCENVptr, ZLVNETptr, int, int, const double *, char **, int, const int *, const int *, const double *, const double *, const double *, char **);
ZLVLIBAPI ZLVNETptr ZLVNETcreateprob(ZLVENVptr, int *, const char *);
ZLVLIBAPI int ZLVNETdelarcs(ZLVCENVptr, ZLVNETptr, int, int);
ZLVLIBAPI int ZLVNETdelnodes(ZLVCENVptr, ZLVNETptr, int, int);
ZLVLIBAPI int ZLVNETdelset(ZLVCENVptr, ZLVNETptr, int *, int *);
ZLVLIBAPI int ZLVNETfreeprob(ZLVENVptr, ZLVNETptr *);
ZLVLIBAPI int ZLVNETgetarcindex(ZLVCENVptr, ZLVCNETptr, const char *, int *);
ZLVLIBAPI int ZLVNETgetarcname(ZLVCENVptr, ZLVCNETptr, char **, char *, ZLVSIZE, ZLVSIZE *, int, int);
ZLVLIBAPI int ZLVNETgetarcnodes(ZLVCENVptr, ZLVCNETptr, int *, int *, int, int);
ZLVLIBAPI int ZLVNETgetbase(ZLVCENVptr, ZLVCNETptr, int *, int *);
ZLVLIBAPI int ZLVNETgetdj(ZLVCENVptr, ZLVCNETptr, double *, int, int);
ZLVLIBAPI ZLVCNT ZLVNETgetitcnt(ZLVCENVptr, ZLVCNETptr);
ZLVLIBAPI int ZLVNETgetlb(ZLVCENVptr, ZLVCNETptr, double *, int, int);
ZLVLIBAPI int ZLVNETgetnodearcs(ZLVCENVptr, ZLVCNETptr, int *, int *, int *, int, int *, int, int);
ZLVLIBAPI int ZLVNETgetnodeindex(ZLVCENVptr, ZLVCNETptr, const char *, int *);
ZLVLIBAPI int ZLVNETgetnodename(ZLVCENVptr, ZLVCNETptr, char **, char *, ZLVSIZE, ZLVSIZE *, int, int);
ZLVLIBAPI int ZLVNETgetnumarcs(ZLVCENVptr, ZLVCNETptr);
ZLVLIBAPI int ZLVNETgetnumnodes(ZLVCENVptr, ZLVCNETptr);
ZLVLIBAPI int ZLVNETgetobj(ZLVCENVptr, ZLVCNETptr, double *, int, int);
ZLVLIBAPI int ZLVNETgetobjsen(ZLVCENVptr, ZLVCNETptr);
ZLVLIBAPI int ZLVNETgetobjval(ZLVCENVptr, ZLVCNETptr, double *);
ZLVLIBAPI ZLVCNT ZLVNETgetphase1cnt(ZLVCENVptr, ZLVCNETptr);
ZLVLIBAPI int ZLVNETgetpi(ZLVCENVptr, ZLVCNETptr, double *, int, int);
ZLVLIBAPI int ZLVNETgetprobname(ZLVCENVptr, ZLVCNETptr, char *, ZLVSIZE, ZLVSIZE *);
ZLVLIBAPI int ZLVNETgetslack(ZLVCENVptr, ZLVCNETptr, double *, int, int);
ZLVLIBAPI int ZLVNETgetstat(ZLVCENVptr, ZLVCNETptr);
ZLVLIBAPI int ZLVNETgetsupply(ZLVCENVptr, ZLVCNETptr, double *, int, int);
ZLVLIBAPI int ZLVNETgetub(ZLVCENVptr, ZLVCNETptr, double *, int, int);
ZLVLIBAPI int ZLVNETgetx(ZLVCENVptr, ZLVCNETptr, double *, int, int);
ZLVLIBAPI int ZLVNETprimopt(ZLVCENVptr, ZLVNETptr);
ZLVLIBAPI int ZLVNETreadcopybase(ZLVCENVptr, ZLVNETptr, const char *);
ZLVLIBAPI int ZLVNETreadcopyprob(ZLVCENVptr, ZLVNETptr, const char *);
ZLVLIBAPI int ZLVNETsolninfo(ZLVCENVptr, ZLVCNETptr, int *, int *);
ZLVLIBAPI int ZLVNETsolution(ZLVCENVptr, ZLVCNETptr, int *, double *, double *, double *, double *, double *);
ZLVLIBAPI int ZLVNETwriteprob(ZLVCENVptr, ZLVCNETptr, const char *, const char *);

/* Network group, ZLVS width. */
ZLVLIBAPI int ZLVSNETaddarcs(ZLVCENVptr, ZLVNETptr, int, const int *, const int *, const double *, const double *, const double *, const char *const *);
ZLVLIBAPI int ZLVSNETaddnodes(ZLVCENVptr, ZLVNETptr, int, const double *, const char *const *);
ZLVLIBAPI int ZLVSNETbasewrite(ZLVCENVptr, ZLVCNETptr, const char *);
ZLVLIBAPI int ZLVSNETchgarcname(ZLVCENVptr, ZLVNETptr, int, const int *, const char *const *);
ZLVLIBAPI int ZLVSNETchgarcnodes(ZLVCENVptr, ZLVNETptr, int, const int *, const int *, const int *);
ZLVLIBAPI int ZLVSNETchgbds(ZLVCENVptr, ZLVNETptr, int, const int *, const char *, const double *);
ZLVLIBAPI int ZLVSNETchgname(ZLVCENVptr, ZLVNETptr, int, int, const char *);
ZLVLIBAPI int ZLVSNETchgnodename(ZLVCENVptr, ZLVNETptr, int, const int *, const char *const *);
ZLVLIBAPI int ZLVSNETchgobj(ZLVCENVptr, ZLVNETptr, int, const int *, const double *);
ZLVLIBAPI int ZLVSNETchgobjsen(ZLVCENVptr, ZLVNETptr, int);
ZLVLIBAPI int ZLVSNETchgsupply(ZLVCENVptr, ZLVNETptr, int, const int *, const double *);
ZLVLIBAPI int ZLVSNETcopybase(ZLVCENVptr, ZLVNETptr, const int *, const int *);
ZLVLIBAPI int ZLVSNETcopynet(ZLVCENVptr, ZLVNETptr, int, int, const double *, const char *const *, int, const int *, const int *, const double *, const double *, const double *, const char *const *);
ZLVLIBAPI ZLVNETptr ZLVSNETcreateprob(ZLVENVptr, int *, const char *);
ZLVLIBAPI int ZLVSNETdelarcs(ZLVCENVptr, ZLVNETptr, int, int);
ZLVLIBAPI int ZLVSNETdelnodes(ZLVCENVptr, ZLVNETptr, int, int);
ZLVLIBAPI int ZLVSNETdelset(ZLVCENVptr, ZLVNETptr, int *, int *);
ZLVLIBAPI int ZLVSNETfreeprob(ZLVENVptr, ZLVNETptr *);
ZLVLIBAPI int ZLVSNETgetarcindex(ZLVCENVptr, ZLVCNETptr, const char *, int *);
ZLVLIBAPI int ZLVSNETgetarcname(ZLVCENVptr, ZLVCNETptr, char **, char *, ZLVSSIZE, ZLVSSIZE *, int, int);
ZLVLIBAPI int ZLVSNETgetarcnodes(ZLVCENVptr, ZLVCNETptr, int *, int *, int, int);
ZLVLIBAPI int ZLVSNETgetbase(ZLVCENVptr, ZLVCNETptr, int *, int *);
ZLVLIBAPI int ZLVSNETgetdj(ZLVCENVptr, ZLVCNETptr, double *, int, int);
ZLVLIBAPI ZLVSCNT ZLVSNETgetitcnt(ZLVCENVptr, ZLVCNETptr);
ZLVLIBAPI int ZLVSNETgetlb(ZLVCENVptr, ZLVCNETptr, double *, int, int);
ZLVLIBAPI int ZLVSNETgetnodearcs(ZLVCENVptr, ZLVCNETptr, int *, int *, int *, int, int *, int, int);
ZLVLIBAPI int ZLVSNETgetnodeindex(ZLVCENVptr, ZLVCNETptr, const char *, int *);
ZLVLIBAPI int ZLVSNETgetnodename(ZLVCENVptr, ZLVCNETptr, char **, char *, ZLVSSIZE, ZLVSSIZE *, int, int);
ZLVLIBAPI int ZLVSNETgetnumarcs(ZLVCENVptr, ZLVCNETptr);
ZLVLIBAPI int ZLVSNETgetnumnodes(ZLVCENVptr, ZLVCNETptr);
ZLVLIBAPI int ZLVSNETgetobj(ZLVCENVptr, ZLVCNETptr, double *, int, int);
ZLVLIBAPI int ZLVSNETgetobjsen(ZLVCENVptr, ZLVCNETptr);
ZLVLIBAPI int ZLVSNETgetobjval(ZLVCENVptr, ZLVCNETptr, double *);
ZLVLIBAPI ZLVSCNT ZLVSNETgetphase1cnt(ZLVCENVptr, ZLVCNETptr);
ZLVLIBAPI int ZLVSNETgetpi(ZLVCENVptr, ZLVCNETptr, double *, int, int);
ZLVLIBAPI int ZLVSNETgetprobname(ZLVCENVptr, ZLVCNETptr, char *, ZLVSSIZE, ZLVSSIZE *);
ZLVLIBAPI int ZLVSNETgetslack(ZLVCENVptr, ZLVCNETptr, double *, int, int);
ZLVLIBAPI int ZLVSNETgetstat(ZLVCENVptr, ZLVCNETptr);
ZLVLIBAPI int ZLVSNETgetsupply(ZLVCENVptr, ZLVCNETptr, double *, int, int);
ZLVLIBAPI int ZLVSNETgetub(ZLVCENVptr, ZLVCNETptr, double *, int, int);
ZLVLIBAPI int ZLVSNETgetx(ZLVCENVptr, ZLVCNETptr, double *, int, int);
ZLVLIBAPI int ZLVSNETprimopt(ZLVCENVptr, ZLVNETptr);
ZLVLIBAPI int ZLVSNETreadcopybase(ZLVCENVptr, ZLVNETptr, const char *);
ZLVLIBAPI int ZLVSNETreadcopyprob(ZLVCENVptr, ZLVNETptr, const char *);
ZLVLIBAPI int ZLVSNETsolninfo(ZLVCENVptr, ZLVCNETptr, int *, int *);
ZLVLIBAPI int ZLVSNETsolution(ZLVCENVptr, ZLVCNETptr, int *, double *, double *, double *, double *, double *);
ZLVLIBAPI int ZLVSNETwriteprob(ZLVCENVptr, ZLVCNETptr, const char *, const char *);

/* Network group, ZLVL width. */
ZLVLIBAPI int ZLVLNETaddarcs(ZLVCENVptr, ZLVNETptr, int, const int *, const int *, const double *, const double *, const double *, const char *const *);
ZLVLIBAPI int ZLVLNETaddnodes(ZLVCENVptr, ZLVNETptr, int, const double *, const char *const *);
ZLVLIBAPI int ZLVLNETbasewrite(ZLVCENVptr, ZLVCNETptr, const char *);
ZLVLIBAPI int ZLVLNETchgarcname(ZLVCENVptr, ZLVNETptr, int, const int *, const char *const *);
ZLVLIBAPI int ZLVLNETchgarcnodes(ZLVCENVptr, ZLVNETptr, int, const int *, const int *, const int *);
ZLVLIBAPI int ZLVLNETchgbds(ZLVCENVptr, ZLVNETptr, int, const int *, const char *, const double *);
ZLVLIBAPI int ZLVLNETchgname(ZLVCENVptr, ZLVNETptr, int, int, const char *);
ZLVLIBAPI int ZLVLNETchgnodename(ZLVCENVptr, ZLVNETptr, int, const int *, const char *const *);
ZLVLIBAPI int ZLVLNETchgobj(ZLVCENVptr, ZLVNETptr, int, const int *, const double *);
ZLVLIBAPI int ZLVLNETchgobjsen(ZLVCENVptr, ZLVNETptr, int);
ZLVLIBAPI int ZLVLNETchgsupply(ZLVCENVptr, ZLVNETptr, int, const int *, const double *);
ZLVLIBAPI int ZLVLNETcopybase(ZLVCENVptr, ZLVNETptr, const int *, const int *);
ZLVLIBAPI int ZLVLNETcopynet(ZLVCENVptr, ZLVNETptr, int, int, const double *, const char *const *, int, const int *, const int *, const double *, const double *, const double *, const char *const *);
ZLVLIBAPI ZLVNETptr ZLVLNETcreateprob(ZLVENVptr, int *, const char *);
ZLVLIBAPI int ZLVLNETdelarcs(ZLVCENVptr, ZLVNETptr, int, int);
ZLVLIBAPI int ZLVLNETdelnodes(ZLVCENVptr, ZLVNETptr, int, int);
ZLVLIBAPI int ZLVLNETdelset(ZLVCENVptr, ZLVNETptr, int *, int *);
ZLVLIBAPI int ZLVLNETfreeprob(ZLVENVptr, ZLVNETptr *);
ZLVLIBAPI int ZLVLNETgetarcindex(ZLVCENVptr, ZLVCNETptr, const char *, int *);
ZLVLIBAPI int ZLVLNETgetarcname(ZLVCENVptr, ZLVCNETptr, char **, char *, ZLVLSIZE, ZLVLSIZE *, int, int);
ZLVLIBAPI int ZLVLNETgetarcnodes(ZLVCENVptr, ZLVCNETptr, int *, int *, int, int);
ZLVLIBAPI int ZLVLNETgetbase(ZLVCENVptr, ZLVCNETptr, int *, int *);
ZLVLIBAPI int ZLVLNETgetdj(ZLVCENVptr, ZLVCNETptr, double *, int, int);
ZLVLIBAPI ZLVLCNT ZLVLNETgetitcnt(ZLVCENVptr, ZLVCNETptr);
ZLVLIBAPI int ZLVLNETgetlb(ZLVCENVptr, ZLVCNETptr, double *, int, int);
ZLVLIBAPI int ZLVLNETgetnodearcs(ZLVCENVptr, ZLVCNETptr, int *, int *, int *, int, int *, int, int);
ZLVLIBAPI int ZLVLNETgetnodeindex(ZLVCENVptr, ZLVCNETptr, const char *, int *);
ZLVLIBAPI int ZLVLNETgetnodename(ZLVCENVptr, ZLVCNETptr, char **, char *, ZLVLSIZE, ZLVLSIZE *, int, int);
ZLVLIBAPI int ZLVLNETgetnumarcs(ZLVCENVptr, ZLVCNETptr);
ZLVLIBAPI int ZLVLNETgetnumnodes(ZLVCENVptr, ZLVCNETptr);
ZLVLIBAPI int ZLVLNETgetobj(ZLVCENVptr, ZLVCNETptr, double *, int, int);
ZLVLIBAPI int ZLVLNETgetobjsen(ZLVCENVptr, ZLVCNETptr);
ZLVLIBAPI int ZLVLNETgetobjval(ZLVCENVptr, ZLVCNETptr, double *);
ZLVLIBAPI ZLVLCNT ZLVLNETgetphase1cnt(ZLVCENVptr, ZLVCNETptr);
ZLVLIBAPI int ZLVLNETgetpi(ZLVCENVptr, ZLVCNETptr, double *, int, int);
ZLVLIBAPI int ZLVLNETgetprobname(ZLVCENVptr, ZLVCNETptr, char *, ZLVLSIZE, ZLVLSIZE *);
ZLVLIBAPI int ZLVLNETgetslack(ZLVCENVptr, ZLVCNETptr, double *, int, int);
ZLVLIBAPI int ZLVLNETgetstat(ZLVCENVptr, ZLVCNETptr);
ZLVLIBAPI int ZLVLNETgetsupply(ZLVCENVptr, ZLVCNETptr, double *, int, int);
ZLVLIBAPI int ZLVLNETgetub(ZLVCENVptr, ZLVCNETptr, double *, int, int);
ZLVLIBAPI int ZLVLNETgetx(ZLVCENVptr, ZLVCNETptr, double *, int, int);
ZLVLIBAPI int ZLVLNETprimopt(ZLVCENVptr, ZLVNETptr);
ZLVLIBAPI int ZLVLNETreadcopybase(ZLVCENVptr, ZLVNETptr, const char *);
ZLVLIBAPI int ZLVLNETreadcopyprob(ZLVCENVptr, ZLVNETptr, const char *);
ZLVLIBAPI int ZLVLNETsolninfo(ZLVCENVptr, ZLVCNETptr, int *, int *);
ZLVLIBAPI int ZLVLNETsolution(ZLVCENVptr, ZLVCNETptr, int *, double *, double *, double *, double *, double *);
ZLVLIBAPI int ZLVLNETwriteprob(ZLVCENVptr, ZLVCNETptr, const char *, const char *);

/* QP group, ZLV width. */
ZLVLIBAPI int ZLVchgqpcoef(ZLVCENVptr, ZLVLPptr, int, int, double);
ZLVLIBAPI int ZLVcopyqpsep(ZLVCENVptr, ZLVLPptr, const double *);
ZLVLIBAPI int ZLVcopyquad(ZLVCENVptr, ZLVLPptr, const ZLVNNZ *, const int *, const int *, const double *);
ZLVLIBAPI ZLVNNZ ZLVgetnumqpnz(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetnumquad(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetqpcoef(ZLVCENVptr, ZLVCLPptr, int, int, double *);
ZLVLIBAPI int ZLVgetquad(ZLVCENVptr, ZLVCLPptr, ZLVNNZ *, ZLVNNZ *, int *, double *, ZLVNNZ, ZLVNNZ *, int, int);
ZLVLIBAPI int ZLVqpindefcertificate(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVqpopt(ZLVCENVptr, ZLVLPptr);

/* QP group, ZLVS width. */
ZLVLIBAPI int ZLVSchgqpcoef(ZLVCENVptr, ZLVLPptr, int, int, double);
ZLVLIBAPI int ZLVScopyqpsep(ZLVCENVptr, ZLVLPptr, const double *);
ZLVLIBAPI int ZLVScopyquad(ZLVCENVptr, ZLVLPptr, const ZLVSNNZ *, const int *, const int *, const double *);
ZLVLIBAPI ZLVSNNZ ZLVSgetnumqpnz(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetnumquad(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetqpcoef(ZLVCENVptr, ZLVCLPptr, int, int, double *);
ZLVLIBAPI int ZLVSgetquad(ZLVCENVptr, ZLVCLPptr, ZLVSNNZ *, ZLVSNNZ *, int *, double *, ZLVSNNZ, ZLVSNNZ *, int, int);
ZLVLIBAPI int ZLVSqpindefcertificate(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVSqpopt(ZLVCENVptr, ZLVLPptr);

/* QP group, ZLVL width. */
ZLVLIBAPI int ZLVLchgqpcoef(ZLVCENVptr, ZLVLPptr, int, int, double);
ZLVLIBAPI int ZLVLcopyqpsep(ZLVCENVptr, ZLVLPptr, const double *);
ZLVLIBAPI int ZLVLcopyquad(ZLVCENVptr, ZLVLPptr, const ZLVLNNZ *, const int *, const int *, const double *);
ZLVLIBAPI ZLVLNNZ ZLVLgetnumqpnz(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetnumquad(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetqpcoef(ZLVCENVptr, ZLVCLPptr, int, int, double *);
ZLVLIBAPI int ZLVLgetquad(ZLVCENVptr, ZLVCLPptr, ZLVLNNZ *, ZLVLNNZ *, int *, double *, ZLVLNNZ, ZLVLNNZ *, int, int);
ZLVLIBAPI int ZLVLqpindefcertificate(ZLVCENVptr, ZLVCLPptr, double *);
ZLVLIBAPI int ZLVLqpopt(ZLVCENVptr, ZLVLPptr);

/* Quadratic-constraint group, ZLV width. */
ZLVLIBAPI int ZLVaddqconstr(ZLVCENVptr, ZLVLPptr, int, ZLVNNZ, double, int, const int *, const double *, const int *, const int *, const double *, const char *);
ZLVLIBAPI int ZLVdelqconstrs(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVgetnumqconstrs(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVgetqconstr(ZLVCENVptr, ZLVCLPptr, int *, ZLVNNZ *, double *, char *, int *, double *, int, int *, int *, int *, double *, ZLVNNZ, ZLVNNZ *, int);
ZLVLIBAPI int ZLVgetqconstrdslack(ZLVCENVptr, ZLVCLPptr, int, int *, int *, double *, int, int *);
ZLVLIBAPI int ZLVgetqconstrindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVgetqconstrinfeas(ZLVCENVptr, ZLVCLPptr, const double *, double *, int, int);
ZLVLIBAPI int ZLVgetqconstrname(ZLVCENVptr, ZLVCLPptr, char *, ZLVSIZE, ZLVSIZE *, int);
ZLVLIBAPI int ZLVgetqconstrslack(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVgetxqxax(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVqconstrslackfromx(ZLVCENVptr, ZLVCLPptr, const double *, double *);

/* Quadratic-constraint group, ZLVS width. */
ZLVLIBAPI int ZLVSaddqconstr(ZLVCENVptr, ZLVLPptr, int, ZLVSNNZ, double, int, const int *, const double *, const int *, const int *, const double *, const char *);
ZLVLIBAPI int ZLVSdelqconstrs(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVSgetnumqconstrs(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVSgetqconstr(ZLVCENVptr, ZLVCLPptr, int *, ZLVSNNZ *, double *, char *, int *, double *, int, int *, int *, int *, double *, ZLVSNNZ, ZLVSNNZ *, int);
ZLVLIBAPI int ZLVSgetqconstrdslack(ZLVCENVptr, ZLVCLPptr, int, int *, int *, double *, int, int *);
ZLVLIBAPI int ZLVSgetqconstrindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVSgetqconstrinfeas(ZLVCENVptr, ZLVCLPptr, const double *, double *, int, int);
ZLVLIBAPI int ZLVSgetqconstrname(ZLVCENVptr, ZLVCLPptr, char *, ZLVSSIZE, ZLVSSIZE *, int);
ZLVLIBAPI int ZLVSgetqconstrslack(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVSgetxqxax(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVSqconstrslackfromx(ZLVCENVptr, ZLVCLPptr, const double *, double *);

/* Quadratic-constraint group, ZLVL width. */
ZLVLIBAPI int ZLVLaddqconstr(ZLVCENVptr, ZLVLPptr, int, ZLVLNNZ, double, int, const int *, const double *, const int *, const int *, const double *, const char *);
ZLVLIBAPI int ZLVLdelqconstrs(ZLVCENVptr, ZLVLPptr, int, int);
ZLVLIBAPI int ZLVLgetnumqconstrs(ZLVCENVptr, ZLVCLPptr);
ZLVLIBAPI int ZLVLgetqconstr(ZLVCENVptr, ZLVCLPptr, int *, ZLVLNNZ *, double *, char *, int *, double *, int, int *, int *, int *, double *, ZLVLNNZ, ZLVLNNZ *, int);
ZLVLIBAPI int ZLVLgetqconstrdslack(ZLVCENVptr, ZLVCLPptr, int, int *, int *, double *, int, int *);
ZLVLIBAPI int ZLVLgetqconstrindex(ZLVCENVptr, ZLVCLPptr, const char *, int *);
ZLVLIBAPI int ZLVLgetqconstrinfeas(ZLVCENVptr, ZLVCLPptr, const double *, double *, int, int);
ZLVLIBAPI int ZLVLgetqconstrname(ZLVCENVptr, ZLVCLPptr, char *, ZLVLSIZE, ZLVLSIZE *, int);
ZLVLIBAPI int ZLVLgetqconstrslack(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVLgetxqxax(ZLVCENVptr, ZLVCLPptr, double *, int, int);
ZLVLIBAPI int ZLVLqconstrslackfromx(ZLVCENVptr, ZLVCLPptr, const double *, double *);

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
ZLVLIBAPI int ZLVcallbackgetinfoint(ZLVCALLBACKCONTEXTptr, int, ZLVINT *);
ZLVLIBAPI int ZLVcallbackgetinfolong(ZLVCALLBACKCONTEXTptr, int, ZLVLONG *);
ZLVLIBAPI int ZLVcallbackgetinfodbl(ZLVCALLBACKCONTEXTptr, int, double *);
ZLVLIBAPI int ZLVcallbackcandidateispoint(ZLVCALLBACKCONTEXTptr, int *);
ZLVLIBAPI int ZLVcallbackcandidateisray(ZLVCALLBACKCONTEXTptr, int *);
ZLVLIBAPI int ZLVcallbackgetcandidatepoint(ZLVCALLBACKCONTEXTptr, double *, int, int, double *);
ZLVLIBAPI int ZLVcallbackgetcandidateray(ZLVCALLBACKCONTEXTptr, double *, int, int);
ZLVLIBAPI int ZLVcallbackgetincumbent(ZLVCALLBACKCONTEXTptr, double *, int, int, double *);
ZLVLIBAPI int ZLVcallbackgetrelaxationpoint(ZLVCALLBACKCONTEXTptr, double *, int, int, double *);
ZLVLIBAPI int ZLVcallbackgetrelaxationpi(ZLVCALLBACKCONTEXTptr, double *, int, int, double *, int, int);
ZLVLIBAPI int ZLVcallbackgetrelaxationstatus(ZLVCALLBACKCONTEXTptr, int *, ZLVLONG);
ZLVLIBAPI int ZLVcallbackrejectcandidate(ZLVCALLBACKCONTEXTptr, int, ZLVNNZ, const double *, const char *, const ZLVNNZ *, const int *, const double *);
ZLVLIBAPI int ZLVcallbackrejectcandidatelocal(ZLVCALLBACKCONTEXTptr, int, ZLVNNZ, const double *, const char *, const ZLVNNZ *, const int *, const double *);
ZLVLIBAPI int ZLVcallbackaddusercuts(ZLVCALLBACKCONTEXTptr, int, ZLVNNZ, const double *, const char *, const ZLVNNZ *, const int *, const double *, const int *, const int *);
ZLVLIBAPI int ZLVcallbackmakebranch(ZLVCALLBACKCONTEXTptr, int, const int *, const char *, const double *, int, ZLVNNZ, const double *, const char *, const ZLVNNZ *, const int *, const double *, double, ZLVCNT *);
ZLVLIBAPI int ZLVcallbackprunenode(ZLVCALLBACKCONTEXTptr);
ZLVLIBAPI int ZLVcallbackpostheursoln(ZLVCALLBACKCONTEXTptr, int, const int *, const double *, double, int);
ZLVLIBAPI int ZLVcallbackexitcutloop(ZLVCALLBACKCONTEXTptr);
ZLVLIBAPI int ZLVcallbackabort(ZLVCALLBACKCONTEXTptr);
ZLVLIBAPI int ZLVEgetThreadNumber(ZLVCENVptr);
ZLVLIBAPI int ZLVEsetJNI(ZLVENVptr, void *);
ZLVLIBAPI double ZLVEgetbigreal(void);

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
ZLVLIBAPI int ZLVScallbackgetinfoint(ZLVCALLBACKCONTEXTptr, int, ZLVINT *);
ZLVLIBAPI int ZLVScallbackgetinfolong(ZLVCALLBACKCONTEXTptr, int, ZLVLONG *);
ZLVLIBAPI int ZLVScallbackgetinfodbl(ZLVCALLBACKCONTEXTptr, int, double *);
ZLVLIBAPI int ZLVScallbackcandidateispoint(ZLVCALLBACKCONTEXTptr, int *);
ZLVLIBAPI int ZLVScallbackcandidateisray(ZLVCALLBACKCONTEXTptr, int *);
ZLVLIBAPI int ZLVScallbackgetcandidatepoint(ZLVCALLBACKCONTEXTptr, double *, int, int, double *);
ZLVLIBAPI int ZLVScallbackgetcandidateray(ZLVCALLBACKCONTEXTptr, double *, int, int);
ZLVLIBAPI int ZLVScallbackgetincumbent(ZLVCALLBACKCONTEXTptr, double *, int, int, double *);
ZLVLIBAPI int ZLVScallbackgetrelaxationpoint(ZLVCALLBACKCONTEXTptr, double *, int, int, double *);
ZLVLIBAPI int ZLVScallbackgetrelaxationpi(ZLVCALLBACKCONTEXTptr, double *, int, int, double *, int, int);
ZLVLIBAPI int ZLVScallbackgetrelaxationstatus(ZLVCALLBACKCONTEXTptr, int *, ZLVLONG);
ZLVLIBAPI int ZLVScallbackrejectcandidate(ZLVCALLBACKCONTEXTptr, int, ZLVSNNZ, const double *, const char *, const ZLVSNNZ *, const int *, const double *);
ZLVLIBAPI int ZLVScallbackrejectcandidatelocal(ZLVCALLBACKCONTEXTptr, int, ZLVSNNZ, const double *, const char *, const ZLVSNNZ *, const int *, const double *);
ZLVLIBAPI int ZLVScallbackaddusercuts(ZLVCALLBACKCONTEXTptr, int, ZLVSNNZ, const double *, const char *, const ZLVSNNZ *, const int *, const double *, const int *, const int *);
ZLVLIBAPI int ZLVScallbackmakebranch(ZLVCALLBACKCONTEXTptr, int, const int *, const char *, const double *, int, ZLVSNNZ, const double *, const char *, const ZLVSNNZ *, const int *, const double *, double, ZLVSCNT *);
ZLVLIBAPI int ZLVScallbackprunenode(ZLVCALLBACKCONTEXTptr);
ZLVLIBAPI int ZLVScallbackpostheursoln(ZLVCALLBACKCONTEXTptr, int, const int *, const double *, double, int);
ZLVLIBAPI int ZLVScallbackexitcutloop(ZLVCALLBACKCONTEXTptr);
ZLVLIBAPI int ZLVScallbackabort(ZLVCALLBACKCONTEXTptr);
ZLVLIBAPI int ZLVSEgetThreadNumber(ZLVCENVptr);
ZLVLIBAPI int ZLVSEsetJNI(ZLVENVptr, void *);
ZLVLIBAPI double ZLVSEgetbigreal(void);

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
ZLVLIBAPI int ZLVLcallbackgetinfoint(ZLVCALLBACKCONTEXTptr, int, ZLVINT *);
ZLVLIBAPI int ZLVLcallbackgetinfolong(ZLVCALLBACKCONTEXTptr, int, ZLVLONG *);
ZLVLIBAPI int ZLVLcallbackgetinfodbl(ZLVCALLBACKCONTEXTptr, int, double *);
ZLVLIBAPI int ZLVLcallbackcandidateispoint(ZLVCALLBACKCONTEXTptr, int *);
ZLVLIBAPI int ZLVLcallbackcandidateisray(ZLVCALLBACKCONTEXTptr, int *);
ZLVLIBAPI int ZLVLcallbackgetcandidatepoint(ZLVCALLBACKCONTEXTptr, double *, int, int, double *);
ZLVLIBAPI int ZLVLcallbackgetcandidateray(ZLVCALLBACKCONTEXTptr, double *, int, int);
ZLVLIBAPI int ZLVLcallbackgetincumbent(ZLVCALLBACKCONTEXTptr, double *, int, int, double *);
ZLVLIBAPI int ZLVLcallbackgetrelaxationpoint(ZLVCALLBACKCONTEXTptr, double *, int, int, double *);
ZLVLIBAPI int ZLVLcallbackgetrelaxationpi(ZLVCALLBACKCONTEXTptr, double *, int, int, double *, int, int);
ZLVLIBAPI int ZLVLcallbackgetrelaxationstatus(ZLVCALLBACKCONTEXTptr, int *, ZLVLONG);
ZLVLIBAPI int ZLVLcallbackrejectcandidate(ZLVCALLBACKCONTEXTptr, int, ZLVLNNZ, const double *, const char *, const ZLVLNNZ *, const int *, const double *);
ZLVLIBAPI int ZLVLcallbackrejectcandidatelocal(ZLVCALLBACKCONTEXTptr, int, ZLVLNNZ, const double *, const char *, const ZLVLNNZ *, const int *, const double *);
ZLVLIBAPI int ZLVLcallbackaddusercuts(ZLVCALLBACKCONTEXTptr, int, ZLVLNNZ, const double *, const char *, const ZLVLNNZ *, const int *, const double *, const int *, const int *);
ZLVLIBAPI int ZLVLcallbackmakebranch(ZLVCALLBACKCONTEXTptr, int, const int *, const char *, const double *, int, ZLVLNNZ, const double *, const char *, const ZLVLNNZ *, const int *, const double *, double, ZLVLCNT *);
ZLVLIBAPI int ZLVLcallbackprunenode(ZLVCALLBACKCONTEXTptr);
ZLVLIBAPI int ZLVLcallbackpostheursoln(ZLVCALLBACKCONTEXTptr, int, const int *, const double *, double, int);
ZLVLIBAPI int ZLVLcallbackexitcutloop(ZLVCALLBACKCONTEXTptr);
ZLVLIBAPI int ZLVLcallbackabort(ZLVCALLBACKCONTEXTptr);
ZLVLIBAPI int ZLVLEgetThreadNumber(ZLVCENVptr);
ZLVLIBAPI int ZLVLEsetJNI(ZLVENVptr, void *);
ZLVLIBAPI double ZLVLEgetbigreal(void);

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
/* --- end section: runtime exports --- */

#ifdef __cplusplus
}
#endif

#endif /* ZELVO_H */
