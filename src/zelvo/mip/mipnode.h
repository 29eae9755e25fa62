// Branch-and-bound nodes and the node store: the node record with what it
// restores when processed, its memory size and its priority key under each
// node-selection rule; the node list (a slot table indexed by min-heaps on
// key and bound), the per-worker pending arrays, and the store that picks
// the next node, keeps the best open bound and exact byte counts, and moves
// batches of nodes to node files when memory runs short (mipdisk).
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/zlvlock.h"

struct DetClock;
struct PHeap64;
struct MipSearchState;
struct MipNodeStore;
struct MipNormsRecord;
struct LocalCutList;
struct BoundChangeList;
struct LocalImplicationList;

// The cuts behind the rows of the LP a team worker packed a node from.
// Leaving out the node's local rows, the LP's first `prefix` rows are those
// every worker's LP of the team run holds in the same order; each later row
// has an identity in ids: the common cut-pool position of its cut, or -1
// when it has none (a staged position until the packing worker's next
// synchronisation). Nodes packed from one LP state share the record.
struct MipRowIds {
  std::atomic<int32_t> refs;
  int32_t prefix;
  int32_t count;
  uint64_t run;       // the team run
  const void *owner;  // the packing worker's cut pool
  int32_t *ids;       // count entries
};

// A record with room for count identities and one reference. 0 or 1001.
int mipnode_rowids_new(ZLVENV *env, int32_t count, MipRowIds **out);
// One more reference; returns r.
MipRowIds *mipnode_rowids_share(MipRowIds *r);
// Drops a reference (freeing the record with the last) and clears *r.
void mipnode_rowids_release(ZLVENV *env, MipRowIds **r);

// What a node restores when it is processed. All but the user handle are
// owned (the row identities by reference).
struct MipNodeData {
  MipNormsRecord *norms;
  LocalCutList *cuts;
  BoundChangeList *bounds;   // branching (and continuous) bound changes
  BoundChangeList *bounds2;  // further bound changes, integer kind
  LocalImplicationList *implications;
  void *user_handle;  // given by the user's branch callback; never freed here
  MipRowIds *rowids;  // null outside a team or when not known
};

// One open node. The fixed fields up to `int_enc` are the node-file
// record's fixed part, in this order.
struct MipNode {
  double estimate_base;
  double estimate;
  double lpobj;
  double bound;
  double branch_value;
  double aux_value;
  int32_t packed_len;   // words of the packed array
  int32_t list_count;   // entries of the packed record's explicit list
  int32_t branch_var;   // -1 none
  int32_t set_index;    // -1 none
  int64_t depth;
  int32_t ninf;
  int32_t packed_rows;
  uint64_t domain_word;
  int64_t seq;          // -1 none
  // The node-bound cache id of the node whose propagated bounds this one
  // may start from (its parent's, copied with the parent's record); 0 none.
  int64_t cache_key;
  char state;           // 'F' unpacked, 'T' packed
  char kind;            // 'N' none, else the branch record's kind
  char bin_enc;         // packed binary encoding
  char int_enc;         // packed integer encoding
  // How its norms were charged as it entered a store: 0 not (or no
  // norms), 1 as a holder of the record's store charge, 2 in full.
  char norms_charge;
  MipNodeData *data;
  int32_t *packed;
};

MipNode *mipnode_alloc(ZLVENV *env);
MipNode *mipnode_new(ZLVENV *env);
// Copies every field, then clears node data, packed array and sequence
// number of the copy.
void mipnode_copy(MipNode *dst, const MipNode *src);
// Reports the node to the delete-node callback (when set and the node has
// a sequence number), frees what it owns and clears the pointer.
void mipnode_free(ZLVENV *env, MipNode **node);
// The delete-node callback call alone; nothing without a callback or for a
// node without sequence number.
void mipnode_report_deleted(ZLVENV *env, const MipNode *node);
// True when the environment has a delete-node callback.
bool mipnode_has_delete_callback(ZLVENV *env);
double mipnode_bytes(const MipNode *node);
// The bytes a node adds to a store's bytes in memory as it enters it, and
// those it takes away as it leaves: every call of the first is matched by
// one of the second for the same store before the node enters another.
// A norms record that sibling nodes share is charged once per store: to
// the first store one of its holders enters, for as long as a holder stays
// in it; a holder in another store meanwhile is charged in full.
double mipnode_store_charge(MipNodeStore *store, MipNode *node);
double mipnode_store_release(MipNodeStore *store, MipNode *node);

// Process-wide figures of the nodes put into stores, for benchmarks: nodes
// pushed, their bytes by part, and the largest in-memory store seen with
// its node count at that moment. Relaxed counting across threads.
struct MipNodeFigures {
  uint64_t pushed;
  double record_bytes;  // node and node-data records
  double packed_bytes;  // packed LP state
  double norms_bytes;   // warm-start norms, a shared record once
  double list_bytes;    // local cuts, bound changes, implications
  double peak_bytes;
  int64_t peak_nodes;
};
void mipnode_figures(MipNodeFigures *out);
void mipnode_figures_reset();
// A uniform draw in [0, 1) for random node keys: from the generator state
// of the search's solution pool when it has one (the advanced state is
// written back), else from the environment's generator.
double mipnode_pool_draw(ZLVENV *env, MipSearchState *state);
double mipnode_priority(ZLVENV *env, MipSearchState *state, MipNode *node);
int mipnode_lpdata_new(ZLVENV *env, MipNodeData **out);
void mipnode_lpdata_free(ZLVENV *env, MipNodeData **data);
bool mipnode_lpdata_isempty(const MipNodeData *data);

// ---- Node list --------------------------------------------------------------

struct MipNodeSlot {
  MipNode *node;
  int64_t link;  // free: next free slot; occupied: the node's sequence number
};

constexpr int kMipPendingCap = 10;

struct MipNodeList {
  uint64_t capacity;
  int64_t count;
  int64_t high_water;
  int64_t free_head;
  double heap_bytes;
  MipNodeSlot *slots;
  PHeap64 *bound_heap;
  PHeap64 *main_heap;
  PHeap64 *third_heap;  // null unless the environment's internal flag is set
  MipNode ***pending;
  double **pending_keys;
  int64_t *pending_count;
  int32_t workers;
  pthread_mutex_t mutex_storage;
  pthread_mutex_t *mutex;  // &mutex_storage once initialised
};

// ---- Node files -------------------------------------------------------------

struct MipNodeFileEntry {
  int64_t block;      // names the block file
  int64_t nodes;
  int64_t raw_len;
  int64_t stored_len;
  double min_key[5];  // depth first, bound, estimate, alternative estimate, random
  double key;         // min_key[rule]
  uint8_t *buffer;    // the stored bytes while kept in memory; null in a file
};

// ---- Store ------------------------------------------------------------------

struct MipNodeStore {
  MipNodeStore *parent;
  ZlvRwLock lock;
  int32_t lock_ready;
  int32_t worker_count;
  int64_t worker_counter1;
  int32_t worker_counter2;
  double mem_threshold;
  double tree_limit;
  int64_t file_counter;
  int32_t rule;
  int32_t varsel;
  int64_t selections;
  int64_t bb_interval;
  int32_t file_mode;
  double best_bound;
  char dir[562];         // room for every name a block file can use
  int32_t dir_too_long;  // the given directory did not fit: no block file
  double bytes_mem;
  uint32_t charge_id;  // names the store in the norms records it charges; never 0
  double bytes_written;
  double bytes_files;
  MipNodeList *list;
  // Node-file state.
  int64_t block_count;
  int64_t block_capacity;
  int64_t batch_threshold;
  char created_dir[562];
  int64_t file_nodes;
  MipNodeFileEntry *blocks;
  double file_best_key;
  // A team worker's store: the open nodes outside it (the master store's
  // and the other workers' pending ones) and the master store's bytes in
  // memory and in node files (before and after compression), as of the
  // worker's last batch. The node log adds them to the store's own.
  int64_t outside_open;
  double outside_membytes;
  double outside_filebytes;
  double outside_filebytes_packed;
};

// ---- List operations ---------------------------------------------------------
int mipnodel_new(ZLVENV *env, MipNodeList **out, int64_t capacity, int third);
// Grows the slot table and heaps until n more nodes fit. 0, 1001 or 9012.
int mipnodel_reserve(ZLVENV *env, MipNodeStore *store, int64_t n);
int mipnodel_insert(ZLVENV *env, MipNodeStore *store, MipNode *node, double key, int64_t *slot);
MipNode *mipnodel_remove(MipNodeList *list, int64_t slot);
int mipnodel_setrule(ZLVENV *env, MipSearchState *state, int rule);
void mipnodel_rekey(ZLVENV *env, MipSearchState *state);
int64_t mipnodel_prune(ZLVENV *env, MipNodeStore *store, MipSearchState *state, double cutoff);
// (key, slot) pairs of the main heap in heap order; *count receives their
// number. 0 or 1001.
int mipnodel_heapcopy(ZLVENV *env, MipNodeList *list, struct PHeapPair **pairs, int64_t *count);
int mipnodel_pendingnew(ZLVENV *env, MipNodeList *list, int32_t workers);
void mipnodel_pendingfree(ZLVENV *env, MipNodeList *list);
bool mipnodel_pendingfree_flag(ZLVENV *env, MipNodeList *list);
void mipnodel_free(ZLVENV *env, MipNodeList **list, MipSearchState *state);
int64_t mipnodel_size(const MipNodeList *list);
int64_t mipnodel_top(const MipNodeList *list);
int64_t mipnodel_topbound(const MipNodeList *list);
int64_t mipnodel_topthird(const MipNodeList *list);
double mipnodel_bestbound(const MipNodeList *list);
double mipnodel_slotbound(const MipNodeList *list, int64_t slot);
double mipnodel_topkey(const MipNodeList *list);
// Bytes the list itself holds: record, slot table and heaps.
double mipnodel_bytes(const MipNodeList *list);

// ---- Store operations --------------------------------------------------------
int mipnode_storenew(ZLVENV *env, MipNodeStore **store, int64_t capacity, int rule, int varsel,
                     int filemode, double workmem, double trelim, const char *dir);
int mipnode_storeclone(ZLVENV *env, MipNodeStore **store, const MipNodeStore *from);
int mipnode_storesettings(ZLVENV *env, MipSearchState *state, int rule, int varsel, int filemode,
                          const char *dir, double workmem, double trelim, int64_t interval);
void mipnode_storefree(ZLVENV *env, MipSearchState *state);
int mipnode_storeinsert(ZLVENV *env, MipSearchState *state, int32_t worker, MipNode *node);
int mipnode_storeflush(ZLVENV *env, MipSearchState *state, int32_t worker);
int mipnode_storepush(ZLVENV *env, MipSearchState *state, MipNode **node, double key);
int mipnode_storetakenext(ZLVENV *env, MipSearchState *state, MipNode **node);
int ZLVPremovebestdistmipbbnode(ZLVENV *env, MipSearchState *state, MipNode **node);
int mipnode_storeselect(ZLVENV *env, MipSearchState *state, int peekonly, int usethird, int take,
                        int64_t *slot, double *value, MipNode **node);
double mipnode_storepeekbound(ZLVENV *env, MipSearchState *state, double *out);
int mipnode_storesteal(ZLVENV *env, MipSearchState *state, MipSearchState *other, MipNode **node);
MipNode *mipnode_storeremove(MipNodeStore *store, int64_t slot, DetClock *clock);
int64_t mipnode_storeprune(ZLVENV *env, MipNodeStore *store, MipSearchState *state, double cutoff);
void mipnode_storebestbound(MipNodeStore *store, DetClock *clock);
bool mipnode_storeempty(const MipNodeStore *store, int64_t *count);
int64_t mipnode_storecount(MipNodeStore *store);
int64_t mipnode_store_memcount(const MipNodeStore *store);
int64_t mipnode_store_filecount(const MipNodeStore *store);
double mipnode_store_membytes(const MipNodeStore *store);
double mipnode_store_filebytes(const MipNodeStore *store);
double mipnode_store_filebytes_packed(const MipNodeStore *store);
void mipnode_storesetworkers(MipNodeStore *store, int32_t count);
