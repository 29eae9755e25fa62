// Packing of name sets for the compression of a problem's data.
#pragma once

#include "zelvo.h"

struct NameSet;
struct LpCompression;

// Compacts the set, turns the name pointers into offsets from the start of
// the store, zero-fills the free tail and offers the used bytes of the store
// to the compression record (which keeps it in place when it does not get
// smaller); the lookup table is freed. An empty set only loses its table.
int nameset_pack(ZLVENV *env, NameSet *set, LpCompression *record);
// Turns the offsets back into pointers once the store has been restored.
void nameset_unpack(ZLVENV *env, NameSet *set);
