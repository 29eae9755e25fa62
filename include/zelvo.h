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
/* --- end section: parameters --- */

/* ---- Operations ------------------------------------------------------- */
/* --- begin section: operations (api owner; generated from the operation list) --- */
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
/* --- end section: runtime exports --- */

#ifdef __cplusplus
}
#endif

#endif /* ZELVO_H */
