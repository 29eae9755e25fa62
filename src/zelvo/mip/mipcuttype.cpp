/*
 * Translates a cut type number into its letter or family name through two tables indexed alike, so
 * their order must match; numbers out of range touch neither table.
 */
#include "zelvo/mip/mipcuttype.h"

const char* const MipCutTypeNames[kMipCutTypes] = {
    "Covers",    "GUBcuts",   "Flowcuts",   "Cliques",    "Fract",
    "MIRcuts",   "Flowpaths", "Disjcuts",   "Impl Bds",   "ZeroHalf",
    "MCF",       "Local Cov", "Tighten",    "ObjDisj",    "LiftProj",
    "User",      "Table",     "Pool",       "Local Imp",  "BQP",
    "RLT",       "Benders",   "Discard",    "Local Cut",  "Covers",
    "EnumCover", "UserPurge1", "UserPurge2", "Cone",      "McCormick"};

// Letters repeat, 'v' for types 0 and 25, so a letter does not identify its type.
const char MipCutTypeLetters[kMipCutTypes + 1] = "vgfqrmpdizFanoLutsIBRExjPvuucM";

char mipcut_typeletter(int type) {
  if (type < 0 || type >= kMipCutTypes) return '?';
  return MipCutTypeLetters[type];
}

const char* mipcut_typename(int type) {
  if (type < 0 || type >= kMipCutTypes) return nullptr;
  return MipCutTypeNames[type];
}
