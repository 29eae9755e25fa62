// The thirty cut types of the mixed-integer search: the letter each type
// gives to LP row names and the family name under which the node log and
// the callback statistics count it.
#pragma once

#include <cstdint>

inline constexpr int kMipCutTypes = 30;

// Cut types that other modules refer to by number.
enum MipCutType : int32_t {
  kCutCover = 0,
  kCutFract = 4,
  kCutLiftProj = 14,
  kCutUser = 15,
  kCutLazy = 16,
  kCutBenders = 21,
  kCutLocal = 23,
  kCutUserPurge1 = 26,
  kCutUserPurge2 = 27,
  kCutMcCormick = 29,
};

// Family names by cut type; type 24 repeats the name of type 0.
extern const char* const MipCutTypeNames[kMipCutTypes];

// Row-name letters by cut type.
extern const char MipCutTypeLetters[kMipCutTypes + 1];

// Letter of a cut type; '?' for a type outside 0..29.
char mipcut_typeletter(int type);

// Family name of a cut type; null for a type outside 0..29.
const char* mipcut_typename(int type);
