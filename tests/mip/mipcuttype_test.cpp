/*
 * Samples the table that maps cut types 0 to 29 to a letter and a name, neither of them unique:
 * 'v' goes with types 0 and 25, "Covers" with 0 and 24.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "zelvo/mip/mipcuttype.h"

TEST(MipCutType, LettersAndNames) {
  EXPECT_EQ(std::strlen(MipCutTypeLetters), 30u);
  struct Case { int type; char letter; const char* name; };
  const Case cases[] = {{0, 'v', "Covers"},      {4, 'r', "Fract"},
                        {9, 'z', "ZeroHalf"},    {15, 'u', "User"},
                        {16, 't', "Table"},      {21, 'E', "Benders"},
                        {24, 'P', "Covers"},     {25, 'v', "EnumCover"},
                        {27, 'u', "UserPurge2"}, {29, 'M', "McCormick"}};
  for (const Case& c : cases) {
    EXPECT_EQ(mipcut_typeletter(c.type), c.letter) << c.type;
    EXPECT_STREQ(mipcut_typename(c.type), c.name) << c.type;
  }
  // Outside the range the letter falls back to '?', but the name is a null pointer.
  EXPECT_EQ(mipcut_typeletter(-1), '?');
  EXPECT_EQ(mipcut_typeletter(30), '?');
  EXPECT_EQ(mipcut_typename(30), nullptr);
}
