// Models written as algebraic files read back unchanged through each
// algebraic reader present: every model of the data folder (read from its
// column-oriented file) and a fixture whose names need repair. A model is
// compared as the algebraic file states it: columns by name, rows in order,
// ranged rows as equalities with their range columns.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lpimage.h"

namespace {

const char *const kMiplib3[] = {
    "bell3a", "bell5",  "blend2", "dcmulti", "egout",    "enigma",  "fixnet6", "flugpl", "gesa2",
    "gt2",    "khb05250", "l152lav", "lseu", "misc03",   "mod008",  "mod010",  "p0033",  "p0201",
    "p0282",  "p0548",  "qnet1",  "rgn",     "stein27",  "vpm1",    "vpm2"};

TEST_F(LpRoundTripTest, EveryModelReadsBackUnchanged) {
  for (const char *name : kNetlib) {
    if (std::strcmp(name, "forplan") == 0) continue;  // the column-oriented reader refuses it
    EXPECT_EQ(check_model(std::string("netlib/") + name + ".mps.gz"), 2);
  }
  for (const char *name : kMiplib3) EXPECT_EQ(check_model(std::string("miplib3/") + name + ".mps.gz"), 2);
}

TEST_F(LpRoundTripTest, RepairedNamesMaximisationAndTypes) {
  const std::string mps =
      "NAME          ODD\n"
      "ROWS\n"
      " N  profit\n"
      " L  cap|a\n"
      " G  2nd\n"
      " E  end\n"
      "COLUMNS\n"
      "    x-1       profit       3.5   cap|a        1.0\n"
      "    x-1       2nd          1.0\n"
      "    MARKER                 'MARKER'                 'INTORG'\n"
      "    e7        profit       2.0   cap|a        1.0\n"
      "    e7        end         -1.0\n"
      "    int       profit       1.0   2nd          2.0\n"
      "    MARKER                 'MARKER'                 'INTEND'\n"
      "    free      end          1.0   2nd          1e-7\n"
      "    [q]       profit      -1e15\n"
      "RHS\n"
      "    RHS       profit      -4.25  cap|a        4.0\n"
      "    RHS       2nd         -1.0   end          7.0\n"
      "RANGES\n"
      "    RNG       end         -2.5   cap|a        3\n"
      "BOUNDS\n"
      " UP BND       x-1         -1.0\n"
      " LO BND       x-1         -9.0\n"
      " UP BND       int          12\n"
      " FR BND       free\n"
      " MI BND       [q]\n"
      " UP BND       [q]          0\n"
      "ENDATA\n";
  ASSERT_EQ(ZLVEreadcopyprob(handle, lp, "odd.mps", reinterpret_cast<const ZLVBYTE *>(mps.data()),
                             static_cast<ZLVLONG>(mps.size()), nullptr),
            0)
      << errors;
  ASSERT_EQ(ZLVchgobjsen(handle, lp, -1), 0);
  EXPECT_EQ(check_problem("odd"), 2);
  // Special ordered sets, one of them with a name that needs repair.
  const char types[] = {'1', '2'};
  const ZLVNNZ beg[] = {0, 2};
  const int members[] = {0, 1, 1, 2, 3};
  const double weights[] = {1, 2.5, -1, 0, 1e-3};
  char *names[] = {const_cast<char *>("set one"), const_cast<char *>("s2")};
  ASSERT_EQ(ZLVaddsos(handle, lp, 2, 5, types, beg, members, weights, names), 0) << errors;
  EXPECT_EQ(check_problem("oddsos"), 2);
}

}  // namespace
