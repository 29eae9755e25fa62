// The enumeration helper of the structure tests, linked into the heuristic
// test binaries.
#include "../mipstruct/bruteforce.cpp"
