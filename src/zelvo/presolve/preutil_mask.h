// Named bits of the presolve state's three reduction masks (mask1, mask2,
// mask3). A set bit switches one reduction off. The mixed-integer presolve
// driver and the integer passes test the second and third masks through
// these names; the first mask belongs to the continuous presolve passes.
#pragma once
#include <cstdint>

constexpr uint64_t preutil_mask_bit(int b) { return uint64_t(1) << b; }

// ---- Second mask (mask2) ----------------------------------------------------
constexpr uint64_t PRESKIP2_DEPENDENCY = preutil_mask_bit(0);        // dependent-row check
constexpr uint64_t PRESKIP2_QUADRATIC = preutil_mask_bit(1);         // quadratic reductions
constexpr uint64_t PRESKIP2_EMPTY_COLUMNS = preutil_mask_bit(2);     // empty and singleton columns
constexpr uint64_t PRESKIP2_EMPTY_ROWS = preutil_mask_bit(3);        // empty rows
constexpr uint64_t PRESKIP2_DUAL_PASS = preutil_mask_bit(4);         // dual reduction pass
constexpr uint64_t PRESKIP2_FREE_SINGLETONS = preutil_mask_bit(5);   // free singleton columns
constexpr uint64_t PRESKIP2_CHECK_COLUMNS = preutil_mask_bit(6);     // column check
constexpr uint64_t PRESKIP2_COLUMN_SCAN = preutil_mask_bit(7);       // column scan / split candidates
constexpr uint64_t PRESKIP2_SINGLETON_COLUMNS = preutil_mask_bit(8); // singleton columns of equalities
constexpr uint64_t PRESKIP2_FORCING_ROWS = preutil_mask_bit(9);      // forcing and redundant rows
constexpr uint64_t PRESKIP2_ROW_PASS = preutil_mask_bit(10);         // row reduction pass
constexpr uint64_t PRESKIP2_SUBSTITUTE_C = preutil_mask_bit(12);     // third round substitution
constexpr uint64_t PRESKIP2_DUAL_BOUNDS = preutil_mask_bit(13);      // dual bounds of rows
constexpr uint64_t PRESKIP2_AGGREGATOR = preutil_mask_bit(14);       // aggregator
constexpr uint64_t PRESKIP2_QCONSTR = preutil_mask_bit(15);          // quadratic-constraint presolve
constexpr uint64_t PRESKIP2_STRENGTHEN_BOUNDS = preutil_mask_bit(20);  // exact integer-row bounds
constexpr uint64_t PRESKIP2_LATTICE_ROUNDING = preutil_mask_bit(21);   // lattice bound rounding
constexpr uint64_t PRESKIP2_REDUCE_COEFFICIENTS = preutil_mask_bit(22);  // inequality coefficients
constexpr uint64_t PRESKIP2_DETECT_BINARIES = preutil_mask_bit(23);  // 0/1 integers to binaries
constexpr uint64_t PRESKIP2_BINARY_SQUARES = preutil_mask_bit(24);   // squares of binaries
constexpr uint64_t PRESKIP2_GCD_ROWS = preutil_mask_bit(25);         // gcd of all-integer rows
constexpr uint64_t PRESKIP2_LATTICE_DETECT = preutil_mask_bit(26);   // column lattice detection
constexpr uint64_t PRESKIP2_LATTICE_REDUCE = preutil_mask_bit(27);   // column lattice reduction
constexpr uint64_t PRESKIP2_SINGLETON_KNAPSACK = preutil_mask_bit(28);  // identical singletons
constexpr uint64_t PRESKIP2_COEF_TIGHTEN = preutil_mask_bit(29);     // coefficient tightening
constexpr uint64_t PRESKIP2_AUXLP_COEFFICIENTS = preutil_mask_bit(30);  // auxiliary-LP coefficients
constexpr uint64_t PRESKIP2_DISAGGREGATE = preutil_mask_bit(31);     // switched-row disaggregation
constexpr uint64_t PRESKIP2_SOS_REDUNDANT = preutil_mask_bit(32);    // redundant SOS
constexpr uint64_t PRESKIP2_INDICATOR = preutil_mask_bit(33);        // indicator presolve
constexpr uint64_t PRESKIP2_PROBING = preutil_mask_bit(34);          // probing
constexpr uint64_t PRESKIP2_SUBSTITUTE_A = preutil_mask_bit(35);     // first round substitution
constexpr uint64_t PRESKIP2_SUBSTITUTE_B = preutil_mask_bit(36);     // second round substitution
constexpr uint64_t PRESKIP2_GUB = preutil_mask_bit(37);              // GUB and cardinality rows
constexpr uint64_t PRESKIP2_COLUMN_DOMINANCE = preutil_mask_bit(38); // dominance in the rounds
constexpr uint64_t PRESKIP2_SINGLETON_DUAL_BOUNDS = preutil_mask_bit(39);  // singleton dual bounds
constexpr uint64_t PRESKIP2_PAIR_B = preutil_mask_bit(40);           // row pairs, aggregator stage
constexpr uint64_t PRESKIP2_PAIR_A = preutil_mask_bit(41);           // row pairs under 1094
constexpr uint64_t PRESKIP2_LATTICE_TO_BINARY = preutil_mask_bit(42);  // one-step lattice columns
constexpr uint64_t PRESKIP2_CLIQUE = preutil_mask_bit(43);           // clique presolve
constexpr uint64_t PRESKIP2_SUBSTITUTE_D = preutil_mask_bit(44);     // closing substitution
constexpr uint64_t PRESKIP2_BINARY_DOMINANCE = preutil_mask_bit(45); // dominance when closing
constexpr uint64_t PRESKIP2_SUBSET_SUMS = preutil_mask_bit(46);      // knapsack subset sums
constexpr uint64_t PRESKIP2_HYDRAULIC_LIFTING = preutil_mask_bit(47);  // hydraulic lifting
constexpr uint64_t PRESKIP2_IMPLIED_BOUNDS = preutil_mask_bit(48);   // bounds to implied bounds
constexpr uint64_t PRESKIP2_SNAP_300 = preutil_mask_bit(49);         // snapping to k/300
constexpr uint64_t PRESKIP2_INDICATOR_ROWS = preutil_mask_bit(50);   // indicator reformulation
constexpr uint64_t PRESKIP2_BINARY_PRODUCTS = preutil_mask_bit(51);  // binary product linearisation

// ---- Third mask (mask3) -----------------------------------------------------
constexpr uint64_t PRESKIP3_PRECEDENCE = preutil_mask_bit(12);       // precedence presolve
constexpr uint64_t PRESKIP3_DOMINATED_SINGLETONS = preutil_mask_bit(14);  // dominated singletons
constexpr uint64_t PRESKIP3_PARITY = preutil_mask_bit(15);           // parity presolve
constexpr uint64_t PRESKIP3_SPLIT_COMPLEMENTARITY = preutil_mask_bit(18);  // split-column pairs
constexpr uint64_t PRESKIP3_EXACT_COEF_PATH = preutil_mask_bit(26);  // exact coefficient path
constexpr uint64_t PRESKIP3_INTEGRAL_ROW_STEP = preutil_mask_bit(28);  // exact integral-row bound step
constexpr uint64_t PRESKIP3_PLAIN_ACTIVITIES = preutil_mask_bit(29);  // no extended-precision activities
constexpr uint64_t PRESKIP3_INTEGRAL_TWO_ONLY = preutil_mask_bit(30);  // integral step on two-entry rows only
constexpr uint64_t PRESKIP3_COUNTING_COLUMNS = preutil_mask_bit(35); // counting columns
constexpr uint64_t PRESKIP3_KNAPSACK_PATTERNS = preutil_mask_bit(38);  // covering-row patterns
constexpr uint64_t PRESKIP3_GCD_INTEGRAL_ONLY = preutil_mask_bit(39);  // gcd: integral divisors only
constexpr uint64_t PRESKIP3_CONCAVE_TO_BINARY = preutil_mask_bit(40);  // concave columns to binaries
constexpr uint64_t PRESKIP3_SOS_REFORM = preutil_mask_bit(41);       // SOS reformulation
constexpr uint64_t PRESKIP3_SOS2_OF_THREE = preutil_mask_bit(42);   // three-member SOS2 to SOS1

// Default of the second mask: only the snapping to multiples of 1/300 off.
constexpr uint64_t PRESKIP2_DEFAULT = PRESKIP2_SNAP_300;

// True when the bit (one of the names above) is set, i.e. the pass is off.
inline bool preutil_skips(uint64_t mask, uint64_t bit) { return (mask & bit) != 0; }
