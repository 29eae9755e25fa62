// Node files: batches of the least promising in-memory nodes serialised
// into blocks (little-endian records written field by field), kept
// compressed in memory (mode 1) or written to block files raw (mode 2) or
// compressed (mode 3) in a private directory under the working directory,
// indexed by a min-heap on each block's smallest key, and read back whole.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct DetClock;
struct MipNode;
struct MipNodeStore;
struct MipSearchState;
struct PHeapPair;

// Fixed part of a record: length, the node's fixed fields, flags.
constexpr int64_t kMipRecordFixed = 116;

int mipdisk_init(ZLVENV *env, MipNodeStore *store, int mode, const char *dir, double trelim);
int mipdisk_writebatch(ZLVENV *env, MipSearchState *state, double reference);
int mipdisk_writeblock(ZLVENV *env, MipSearchState *state, PHeapPair *pairs, int64_t npairs,
                       int64_t first, double reference);
int mipdisk_readblock(ZLVENV *env, MipSearchState *state, int by_bound);
int64_t mipdisk_prune(ZLVENV *env, MipNodeStore *store, double cutoff);
void mipdisk_rekey(MipNodeStore *store, DetClock *clock);
double mipdisk_bestbound(const MipNodeStore *store, DetClock *clock);
void mipdisk_siftup(MipNodeStore *store, int64_t pos, DetClock *clock);
void mipdisk_siftdown(MipNodeStore *store, int64_t pos, DetClock *clock);
void mipdisk_select(PHeapPair *pairs, int64_t k, int64_t n, DetClock *clock);
// Frees the block index and removes the private directory.
void mipdisk_release(ZLVENV *env, MipNodeStore *store);

// Record codec. The size is -1 when the node's parts are too large to
// describe.
int64_t mipdisk_recordsize(const MipNode *node);
uint8_t *mipdisk_writerecord(const MipNode *node, uint8_t *out, DetClock *clock);
// Reads the record at in, of at most avail bytes, into a fresh node. 0,
// 1001, or 1802 for a record whose lengths or counts do not fit.
int mipdisk_readrecord(ZLVENV *env, MipNode **node, const uint8_t *in, int64_t avail,
                       int64_t *length);

// Fault injection for tests: 0 none; 1 open for writing fails, 2 write is
// short, 3 close fails, 4 open for reading fails, 5 read is short.
void mipdisk_set_fault(int which);
