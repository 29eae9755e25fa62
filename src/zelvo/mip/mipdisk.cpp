/*
 * Moves search nodes out of the in-memory list into serialised blocks, kept in memory or as files
 * and optionally compressed, and brings them back. mipdisk_writebatch chooses the nodes with the
 * largest keys and hands them to mipdisk_writeblock; mipdisk_readblock picks a block, decodes it
 * and inserts the nodes below the cutoff. The block index is a binary heap with the smallest key
 * at position 0, and an entry also keeps the minima of five node keys, so bounds and pruning need
 * no block to be read. Both directions finish storage and decoding before they change the tree.
 */
#include "zelvo/mip/mipdisk.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miplclst.h"
#include "zelvo/mip/miplimp.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mipnorms.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstat.h"
#include "zelvo/runtime/compress.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/lebytes.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/pheap64.h"
#include "zelvo/runtime/util.h"
#include "zelvo/runtime/utildisk.h"
#include "zelvo/runtime/zlvlock.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Simulated failure: 1 refuses to open for writing, 2 shortens a write, 3 fails the close, 4
// refuses to open for reading, 5 shortens a read. One value is shared by the whole process.
std::atomic<int> g_fault{0};

DetClock *clock_of(ZLVENV *env) { return env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock(); }
Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

using lebytes::get;
using lebytes::put;

// Without an incumbent record the cutoff is 1e75, so ordinary bounds lie below it and their nodes
// are kept.
double cutoff_locked(ZLVENV *env, MipSearchState *state) {
  MipIncumbentStore *inc = state != nullptr ? state->incumbent : nullptr;
  if (inc == nullptr || inc->record == nullptr) return 1e75;
  return mipincum_get_cutoff_locked(env, inc);
}

// The five node keys a block records, in the order of the rules.
void node_keys(ZLVENV *env, MipSearchState *state, const MipNode *n, double r, double *k) {
  // A block keeps the minimum of these keys, so smaller must mean better; negating seq puts the
  // higher number first: 7 and 12 give -7 and -12.
  k[0] = -double(n->seq);
  k[1] = n->bound;
  k[2] = n->lpobj + n->estimate;
  k[3] = (n->lpobj - r + n->estimate) / (n->estimate + 1e-10);
  const MipIncumbentStore *inc = state != nullptr ? state->incumbent : nullptr;
  const double o = inc != nullptr && inc->record != nullptr ? inc->record->solution.objective : 1e75;
  double g = 1e75;
  if (inc != nullptr) {
    const double a = mipincum_get_poolagap(inc), r = mipincum_get_poolgap(inc) * std::fabs(o);
    g = a < r ? a : r;
  }
  // With no usable gap, a tenth of |o| + 1 takes its place. For o = 99 that is 10, so nodes with a
  // bound beyond about 109 get 1 added to their draw.
  if (g >= 1e74) g = (std::fabs(o) + 1.0) * 0.1;
  const double u = mipnode_pool_draw(env, state);
  k[4] = n->bound > o + g + (std::fabs(o) + 1.0) * 1e-10 ? u + 1.0 : u;
}

// Block 7 becomes zlv7 below the created directory. Write, read and prune build the name here, so
// it must depend on nothing but the directory and the block number.
void block_name(const MipNodeStore *s, int64_t block, char *out, size_t cap) {
  std::snprintf(out, cap, "%s%s%s%lld", s->created_dir, "/", "zlv", (long long)block);
}

// Sum of the node-data part sizes, as the record writes them.
int64_t data_size(const MipNodeData *d) {
  // Must stay in step with mipdisk_writerecord part for part, because buffers are sized from this
  // sum; the 8 is the user handle.
  return mipnorms_size(d->norms) + miplclst_sersize(d->cuts) + mipbdchg_sersize(d->bounds) +
         mipbdchg_sersize(d->bounds2) + miplimp_sersize(d->implications) + 8;
}

int grow_index(ZLVENV *env, MipNodeStore *s) {
  // The slot at block_count must be free on return. Capacity doubles up to 4096 and then rises by
  // 4096, so 50 becomes 100 and 5000 becomes 9096; if that allocation fails, 20 more entries are
  // tried.
  if (s->block_count + 1 < s->block_capacity) return 0;
  const int64_t c = s->block_capacity;
  int64_t nc = c <= 4096 ? 2 * c : c + 4096;
  uint64_t b = 0;
  void *p = nullptr;
  if (zlvsys_size_sum(&b, 1, sizeof(MipNodeFileEntry), nc))
    p = zlvsys_realloc(alloc_of(env), s->blocks, b);
  if (p == nullptr) {
    nc = c + 20;
    if (zlvsys_size_sum(&b, 1, sizeof(MipNodeFileEntry), nc)) p = zlvsys_realloc(alloc_of(env), s->blocks, b);
    if (p == nullptr) return 9012;
  }
  s->blocks = static_cast<MipNodeFileEntry *>(p);
  s->block_capacity = nc;
  return 0;
}

void set_best_key(MipNodeStore *s) { s->file_best_key = s->block_count > 0 ? s->blocks[0].key : 1e75; }

// Removes the entry at position pos, moving the last entry into its place.
void index_remove(MipNodeStore *s, int64_t pos, DetClock *clock) {
  --s->block_count;
  if (pos != s->block_count) {
    s->blocks[pos] = s->blocks[s->block_count];
    // The moved entry comes from the end of the heap and may belong above or below pos, so both
    // directions are tried; at most one of them moves it.
    mipdisk_siftup(s, pos, clock);
    mipdisk_siftdown(s, pos, clock);
  }
  set_best_key(s);
}

// Writes the stored bytes as one block file. 0, 1801 or 1803 (the file is
// then removed).
int write_file(const char *name, const uint8_t *bytes, int64_t len) {
  const int fault = g_fault.load();
  FILE *f = fault == 1 ? nullptr : std::fopen(name, "wb");
  if (f == nullptr) return 1801;
  utildisk_chmod_private(name);
  size_t w = std::fwrite(bytes, 1, size_t(len), f);
  if (fault == 2 && w > 0) w = w - 1;
  int st = w == size_t(len) ? 0 : 1803;
  // Closing flushes buffered bytes and can fail by itself, so its result counts as a write error
  // too.
  if (std::fclose(f) != 0 || fault == 3) st = 1803;
  if (st != 0) utildisk_unlink(name);
  return st;
}

}  // namespace

void mipdisk_set_fault(int which) { g_fault.store(which); }

// ---- Record codec ------------------------------------------------------------

int64_t mipdisk_recordsize(const MipNode *n) {
  // packed_len decides the room even when packed is null. The total must match what
  // mipdisk_writerecord emits, since a reader steps from record to record by this length.
  int64_t size = kMipRecordFixed;
  if (n->packed_len > 0) size += 4 * int64_t(n->packed_len);
  if (n->data != nullptr) size += data_size(n->data);
  if (n->cache_key != 0) size += 8;  // the cache key's trailer
  return size;
}

uint8_t *mipdisk_writerecord(const MipNode *n, uint8_t *out, DetClock *clock) {
  const int64_t len = mipdisk_recordsize(n);
  uint8_t *p = out;
  p = put<int64_t>(p, len);
  p = put<double>(p, n->estimate_base);
  p = put<double>(p, n->estimate);
  p = put<double>(p, n->lpobj);
  p = put<double>(p, n->bound);
  p = put<double>(p, n->branch_value);
  p = put<double>(p, n->aux_value);
  p = put<int32_t>(p, n->packed_len);
  p = put<int32_t>(p, n->list_count);
  p = put<int32_t>(p, n->branch_var);
  p = put<int32_t>(p, n->set_index);
  p = put<int64_t>(p, n->depth);
  p = put<int32_t>(p, n->ninf);
  p = put<int32_t>(p, n->packed_rows);
  p = put<uint64_t>(p, n->domain_word);
  p = put<int64_t>(p, n->seq);
  *p++ = uint8_t(n->state);
  *p++ = uint8_t(n->kind);
  *p++ = uint8_t(n->bin_enc);
  *p++ = uint8_t(n->int_enc);
  p = put<uint32_t>(p, 0);  // padding
  // Bit 2: the record's last 8 bytes hold the node's bound-cache key, so a
  // node read back may still start from its parent's propagated bounds.
  const int32_t flags =
      (n->data != nullptr ? 1 : 0) | (n->packed != nullptr ? 2 : 0) | (n->cache_key != 0 ? 4 : 0);
  p = put<int32_t>(p, flags);
  if (n->packed_len > 0) {
    // An absent array still occupies its room; it is written as zeros.
    for (int32_t k = 0; k < n->packed_len; ++k) p = put<int32_t>(p, n->packed != nullptr ? n->packed[k] : 0);
  }
  if (n->data != nullptr) {
    const MipNodeData *d = n->data;
    p = mipnorms_write(d->norms, p, clock);
    uint8_t *cuts_start = p;
    p = miplclst_write(d->cuts, p, clock);
    // The cut-list identity word means nothing in a file; write zeros.
    if (p - cuts_start > 4) std::memset(p - 8, 0, 8);
    p = mipbdchg_write(d->bounds, p);
    p = mipbdchg_write(d->bounds2, p);
    p = miplimp_write(d->implications, p);
    // The handle goes out as address bits, so it has meaning just within the process that wrote
    // the record.
    p = put<uint64_t>(p, uint64_t(reinterpret_cast<uintptr_t>(d->user_handle)));
  }
  // Zeros fill the gap up to the recorded length, including the room for the cache key, which is
  // then written over the last 8 bytes.
  if (p < out + len) {
    std::memset(p, 0, size_t(out + len - p));
    p = out + len;
  }
  if (n->cache_key != 0) put<int64_t>(out + len - 8, n->cache_key);
  if (clock != nullptr) detclock_charge(clock, 4 + uint64_t(n->packed_len > 0 ? n->packed_len : 0));
  return p;
}

int mipdisk_readrecord(ZLVENV *env, MipNode **out, const uint8_t *in, int64_t avail, int64_t *length) {
  *out = nullptr;
  if (avail < kMipRecordFixed) return 1802;
  const int64_t len = get<int64_t>(in);
  if (len < kMipRecordFixed || len > avail) return 1802;
  if (length != nullptr) *length = len;
  MipNode *n = mipnode_alloc(env);
  if (n == nullptr) return 1001;
  const uint8_t *p = in + 8;
  n->estimate_base = get<double>(p);
  n->estimate = get<double>(p + 8);
  n->lpobj = get<double>(p + 16);
  n->bound = get<double>(p + 24);
  n->branch_value = get<double>(p + 32);
  n->aux_value = get<double>(p + 40);
  n->packed_len = get<int32_t>(p + 48);
  n->list_count = get<int32_t>(p + 52);
  n->branch_var = get<int32_t>(p + 56);
  n->set_index = get<int32_t>(p + 60);
  n->depth = get<int64_t>(p + 64);
  n->ninf = get<int32_t>(p + 72);
  n->packed_rows = get<int32_t>(p + 76);
  n->domain_word = get<uint64_t>(p + 80);
  n->seq = get<int64_t>(p + 88);
  n->state = char(p[96]);
  n->kind = char(p[97]);
  n->bin_enc = char(p[98]);
  n->int_enc = char(p[99]);
  const int32_t flags = get<int32_t>(in + 112);
  p = in + kMipRecordFixed;
  const uint8_t *end = in + len;
  int st = 0;
  if (n->packed_len < 0) st = 1802;
  if (st == 0 && n->packed_len > 0) {
    if (int64_t(n->packed_len) * 4 > end - p) {
      st = 1802;
    } else {
      n->packed = static_cast<int32_t *>(zlvsys_malloc(alloc_of(env), size_t(n->packed_len) * 4));
      if (n->packed == nullptr) st = 1001;
      for (int32_t k = 0; st == 0 && k < n->packed_len; ++k) n->packed[k] = get<int32_t>(p + 4 * k);
      p += 4 * int64_t(n->packed_len);
    }
  }
  if (st == 0 && (flags & 1) != 0) {
    st = mipnode_lpdata_new(env, &n->data);
    MipNodeData *d = n->data;
    // The parts carry no offsets: each reader moves p past its own data, so the order here must
    // equal the order in mipdisk_writerecord.
    if (st == 0) d->norms = mipnorms_read(env, &p, end - p, &st);
    if (st == 0) d->cuts = miplclst_read(env, &p, end - p, &st);
    if (st == 0) d->bounds = mipbdchg_read(env, &p, end - p, &st);
    if (st == 0) d->bounds2 = mipbdchg_read(env, &p, end - p, &st);
    if (st == 0) d->implications = miplimp_read(env, &p, end - p, &st);
    if (st == 0) {
      if (end - p < 8) st = 1802;
      else d->user_handle = reinterpret_cast<void *>(uintptr_t(get<uint64_t>(p)));
    }
  }
  if (st == 0 && (flags & 4) != 0) {
    if (end - p < 8) st = 1802;
    else n->cache_key = get<int64_t>(end - 8);
  }
  if (st == 1003) st = 1802;
  if (st != 0) {
    n->seq = -1;  // a half-read node is no node of the tree
    mipnode_free(env, &n);
    return st;
  }
  *out = n;
  return 0;
}

// ---- Index -------------------------------------------------------------------

int mipdisk_init(ZLVENV *env, MipNodeStore *s, int mode, const char *dir, double trelim) {
  // Ordinary limits are scaled by 2^20, so 128 becomes 134217728; a huge limit is kept unscaled.
  s->tree_limit = trelim < 9.999999999999999e68 ? trelim * 1048576.0 : trelim;
  s->file_mode = mode;
  s->dir[0] = '\0';
  s->dir_too_long = 0;
  if (dir != nullptr) {
    // A directory is never shortened into another one.
    if (std::strlen(dir) >= sizeof s->dir) s->dir_too_long = 1;
    else std::strcpy(s->dir, dir);
  }
  s->created_dir[0] = '\0';
  s->file_counter = 0;
  s->batch_threshold = 1048576;
  s->bytes_files = 0;
  s->bytes_written = 0;
  s->file_nodes = 0;
  s->block_count = 0;
  s->block_capacity = 50;
  s->file_best_key = 1e75;
  s->blocks = static_cast<MipNodeFileEntry *>(zlvsys_calloc(alloc_of(env), 50, sizeof(MipNodeFileEntry)));
  return s->blocks != nullptr ? 0 : 1001;
}

void mipdisk_release(ZLVENV *env, MipNodeStore *s) {
  if (s->created_dir[0] != '\0') {
    utildisk_rmdir(s->created_dir);
    s->created_dir[0] = '\0';
  }
  zlvsys_free(alloc_of(env), &s->blocks);
  s->block_count = 0;
  s->block_capacity = 0;
}

// Lifts the entry at pos by pulling larger parents down into the hole and storing it once at the
// end. With keys 3, 5, 4 and a 2 at position 3, the 5 and then the 3 move down and the 2 lands at
// 0. Equal keys stay put.
void mipdisk_siftup(MipNodeStore *s, int64_t pos, DetClock *clock) {
  MipNodeFileEntry *b = s->blocks;
  const MipNodeFileEntry e = b[pos];
  uint64_t work = 1;
  while (pos > 0) {
    const int64_t parent = (pos - 1) / 2;
    if (!(e.key < b[parent].key)) break;
    b[pos] = b[parent];
    pos = parent;
    ++work;
  }
  b[pos] = e;
  if (clock != nullptr) detclock_charge(clock, work);
}

// Uses block_count as the heap's end, so a removal must lower the count first. The smaller child
// is the one pulled up, which keeps it above its sibling.
void mipdisk_siftdown(MipNodeStore *s, int64_t pos, DetClock *clock) {
  MipNodeFileEntry *b = s->blocks;
  const int64_t n = s->block_count;
  const MipNodeFileEntry e = b[pos];
  uint64_t work = 1;
  for (;;) {
    int64_t c = 2 * pos + 1;
    if (c >= n) break;
    if (c + 1 < n && b[c].key > b[c + 1].key) ++c;
    if (!(e.key > b[c].key)) break;
    b[pos] = b[c];
    pos = c;
    ++work;
  }
  b[pos] = e;
  if (clock != nullptr) detclock_charge(clock, work);
}

double mipdisk_bestbound(const MipNodeStore *s, DetClock *clock) {
  if (s == nullptr || s->block_count == 0) return 1e75;
  // Under rule 1 the heap key is the bound itself, so the root answers; other rules order by
  // something else and need the scan.
  if (s->rule == 1) return s->blocks[0].key;
  double best = 1e75;
  for (int64_t k = 0; k < s->block_count; ++k) best = std::fmin(best, s->blocks[k].min_key[1]);
  if (clock != nullptr) detclock_charge(clock, uint64_t(s->block_count));
  return best;
}

void mipdisk_rekey(MipNodeStore *s, DetClock *clock) {
  if (s == nullptr || s->blocks == nullptr) return;
  const int rule = s->rule >= 0 && s->rule <= 4 ? s->rule : 1;
  // Entries carry their minimum under each of the five rules, so a rule change needs no block to
  // be read. Sifting up in position order then grows a valid heap from the front.
  for (int64_t k = 0; k < s->block_count; ++k) s->blocks[k].key = s->blocks[k].min_key[rule];
  for (int64_t k = 0; k < s->block_count; ++k) mipdisk_siftup(s, k, clock);
  set_best_key(s);
}

int64_t mipdisk_prune(ZLVENV *env, MipNodeStore *s, double cutoff) {
  if (s == nullptr || s->blocks == nullptr) return 0;
  int64_t removed = 0, kept = 0;
  char name[600];
  for (int64_t k = 0; k < s->block_count; ++k) {
    MipNodeFileEntry &e = s->blocks[k];
    // min_key[1] is the smallest bound in the block, so once it reaches the cutoff no node in it
    // can remain: at cutoff 10 a block with minimum 10 goes, while one with 9.5 stays whole.
    if (e.min_key[1] >= cutoff) {
      s->file_nodes -= e.nodes;
      s->bytes_files -= double(e.stored_len);
      s->bytes_written -= double(e.raw_len);
      removed += e.nodes;
      if (e.buffer != nullptr) {
        zlvsys_free(alloc_of(env), &e.buffer);
      } else {
        block_name(s, e.block, name, sizeof name);
        utildisk_unlink(name);
      }
      continue;
    }
    // Survivors close the gaps and are sifted up within the kept prefix, so the heap is rebuilt
    // during the same pass; kept is below k here, so entries not yet visited are untouched.
    if (kept != k) {
      s->blocks[kept] = e;
      const int64_t saved = s->block_count;
      s->block_count = kept + 1;
      mipdisk_siftup(s, kept, clock_of(env));
      s->block_count = saved;
    }
    ++kept;
  }
  s->block_count = kept;
  set_best_key(s);
  return removed;
}

// ---- Selection of a batch ----------------------------------------------------

void mipdisk_select(PHeapPair *p, int64_t k, int64_t n, DetClock *clock) {
  // Partitions around the key at k until position k is final: smaller or equal keys end up before
  // it, larger or equal ones after it, neither side sorted. For keys 5 2 9 2 7 and k = 3, the last
  // two places receive 7 and 9. k must lie in 0..n-1.
  uint64_t work = 0;
  while (n > 1) {
    if (k != 0) std::swap(p[k], p[0]);
    const double pivot = p[0].key;
    int64_t i = 1, j = n - 1, equal = 0;
    while (i <= j) {
      const double key = p[i].key;
      if (key == pivot) {
        ++equal;
        ++i;
      } else if (key < pivot) {
        ++i;
      } else {
        if (i != j) std::swap(p[i], p[j]);
        --j;
      }
    }
    work += uint64_t(n);
    const int64_t m = i - 1;
    if (m != 0) std::swap(p[m], p[0]);
    if (k < m) {
      if (equal == 0) {
        n = m;
        continue;
      }
      // Gather the keys equal to the pivot at the end of 1 .. m-1.
      int64_t l = 1, last = m - 1;
      while (l <= last) {
        if (p[l].key == pivot) {
          std::swap(p[l], p[last]);
          --last;
        } else {
          ++l;
        }
      }
      // k falls within the run of keys equal to the pivot, so its place is final. Without the
      // gathering, a list of equal keys would shrink by one element per round.
      if (k >= l) break;
      n = l;
      continue;
    }
    if (k == m) break;
    p += m + 1;
    k -= m + 1;
    n -= m + 1;
  }
  if (clock != nullptr) detclock_charge(clock, work);
}

// Estimates how many nodes fill the batch threshold from the average record size, capped at a
// quarter of the list and at least one. With 1000 nodes averaging 2048 bytes and a threshold of
// 1048576, 512 would fit but 250 are taken, so selection starts at 750. The pairs are a copy owned
// here; the list itself changes in mipdisk_writeblock.
int mipdisk_writebatch(ZLVENV *env, MipSearchState *state, double reference) {
  MipNodeStore *s = state->nodestore;
  PHeapPair *pairs = nullptr;
  int64_t n = 0;
  int st = mipnodel_heapcopy(env, s->list, &pairs, &n);
  if (st != 0) return st;
  if (n == 0) {
    zlvsys_free(alloc_of(env), &pairs);
    return 0;
  }
  const MipNodeSlot *slots = s->list->slots;
  double sum = 0;
  for (int64_t k = 0; k < n; ++k) sum += double(mipdisk_recordsize(slots[pairs[k].item].node));
  int64_t a = int64_t(sum / double(n));
  if (a <= 0) a = 1;
  int64_t k = s->batch_threshold / a;
  if (k > n / 4) k = n / 4;
  if (k < 1) k = 1;
  const int64_t start = n - k;
  mipdisk_select(pairs, start, n, clock_of(env));
  double t = 0;
  for (int64_t q = start; q < n; ++q) t += double(mipdisk_recordsize(slots[pairs[q].item].node));
  int64_t f = start;
  // The average may mislead, so actual sizes are summed and nodes are dropped from the front until
  // the rest fits. One node is still written even if it exceeds the threshold by itself.
  while (t > double(s->batch_threshold) && f < n) {
    t -= double(mipdisk_recordsize(slots[pairs[f].item].node));
    ++f;
  }
  if (f > n - 1) f = n - 1;
  st = mipdisk_writeblock(env, state, pairs, n, f, reference);
  zlvsys_free(alloc_of(env), &pairs);
  return st;
}

int mipdisk_writeblock(ZLVENV *env, MipSearchState *state, PHeapPair *pairs, int64_t npairs,
                       int64_t first, double reference) {
  MipNodeStore *s = state->nodestore;
  MipNodeList *l = s->list;
  DetClock *clock = clock_of(env);
  Allocator *al = alloc_of(env);
  // A bad range or an empty slot gives 1200 before memory is allocated. Until the removal loop at
  // the end, a failure leaves the nodes in the list, though a block number already taken is not
  // reused.
  if (first < 0 || first >= npairs) return 1200;
  MipNodeFileEntry e{};
  for (double &m : e.min_key) m = 1e75;
  int64_t raw = 0;
  for (int64_t j = first; j < npairs; ++j) {
    const int64_t slot = pairs[j].item;
    if (slot < 0 || slot >= l->high_water || l->slots[slot].node == nullptr) return 1200;
    const MipNode *nd = l->slots[slot].node;
    raw += mipdisk_recordsize(nd);
    double keys[5];
    node_keys(env, state, nd, reference, keys);
    for (int q = 0; q < 5; ++q) e.min_key[q] = std::fmin(e.min_key[q], keys[q]);
  }
  const int64_t room = (raw + 3) / 4 * 4;
  auto *buf = static_cast<uint8_t *>(zlvsys_calloc(al, 1, size_t(room > 0 ? room : 4)));
  if (buf == nullptr) return 1001;
  uint8_t *cmp = nullptr;
  // Modes 1 and 3 compress, modes 2 and 3 store in a file; other modes keep plain bytes in memory.
  if (s->file_mode == 1 || s->file_mode == 3) {
    cmp = static_cast<uint8_t *>(zlvsys_malloc(al, size_t(raw > 0 ? raw : 1)));
    if (cmp == nullptr) {
      zlvsys_free(al, &buf);
      return 1001;
    }
  }
  // Serialise; the nodes stay in the list until the block is stored and
  // indexed.
  uint8_t *p = buf;
  for (int64_t j = first; j < npairs; ++j) p = mipdisk_writerecord(l->slots[pairs[j].item].node, p, clock);
  const int rule = s->rule >= 0 && s->rule <= 4 ? s->rule : 1;
  e.block = s->file_counter++;
  e.nodes = npairs - first;
  e.raw_len = raw;
  e.stored_len = raw;
  e.key = e.min_key[rule];
  e.buffer = buf;
  if (cmp != nullptr) {
    // clen starts above raw, so if the encoder reports nothing shorter the plain bytes stay in
    // use. A reader recognises compression by stored_len differing from raw_len, so a compressed
    // form of equal length must not be kept.
    int64_t clen = raw + 1;
    compress_encode(env, raw, buf, &clen, cmp);
    if (clen < raw) {
      zlvsys_free(al, &buf);
      void *shrunk = zlvsys_realloc(al, cmp, size_t(clen > 0 ? clen : 1));
      if (shrunk == nullptr) {
        zlvsys_free(al, &cmp);
        return 9012;
      }
      e.buffer = static_cast<uint8_t *>(shrunk);
      e.stored_len = clen;
    } else {
      zlvsys_free(al, &cmp);
    }
  }
  int st = 0;
  char name[600];
  if (s->file_mode == 2 || s->file_mode == 3) {
    if (s->dir_too_long) {
      zlvsys_free(al, &e.buffer);
      return 1422;
    }
    if (s->created_dir[0] == '\0') {
      st = utildisk_make_temp_dir(env, s->dir, "zlv", sizeof s->created_dir, s->created_dir);
      if (st != 0) {
        s->created_dir[0] = '\0';
        zlvsys_free(al, &e.buffer);
        return st;
      }
      // A directory of up to 537 characters passes; with the separator, the prefix and a 19-digit
      // block number it takes 560 of the 600 characters in name.
      if (std::strlen(s->created_dir) + 1 + 3 > 541) {
        utildisk_rmdir(s->created_dir);
        s->created_dir[0] = '\0';
        zlvsys_free(al, &e.buffer);
        return 1422;
      }
      // Through the node log: a worker flushing into this store has
      // channels of its own that reach no one.
      if (zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 1) != 0)
        mipnodelog_printf(env, state->nodelog, "Began writing nodes to disk (directory %s created)\n",
                          s->created_dir);
    }
    block_name(s, e.block, name, sizeof name);
    st = write_file(name, e.buffer, e.stored_len);
    // From here on a null buffer means that the block lives in a file. The undo step below,
    // mipdisk_prune and mipdisk_readblock test it to choose between freeing memory and unlinking.
    zlvsys_free(al, &e.buffer);
    if (st != 0) return st;
  }
  st = grow_index(env, s);
  if (st != 0) {
    if (e.buffer != nullptr) zlvsys_free(al, &e.buffer);
    else utildisk_unlink(name);
    return st;
  }
  // The block is stored and indexed: its nodes leave memory.
  for (int64_t j = first; j < npairs; ++j) {
    MipNode *nd = mipnodel_remove(l, pairs[j].item);
    s->bytes_mem -= mipnode_store_release(s, nd);
    // The node lives on in the block, whose record already holds its seq; the copy in memory gets
    // -1 so that freeing it does not pass for a node leaving the tree.
    nd->seq = -1;
    mipnode_free(env, &nd);
  }
  detclock_charge(clock, uint64_t(npairs - first));
  s->file_nodes += e.nodes;
  s->bytes_files += double(e.stored_len);
  // bytes_written holds the raw size of the blocks now stored; reading and pruning subtract it
  // again.
  s->bytes_written += double(e.raw_len);
  s->blocks[s->block_count++] = e;
  mipdisk_siftup(s, s->block_count - 1, clock);
  s->file_best_key = std::fmin(s->file_best_key, e.key);
  return 0;
}

int mipdisk_readblock(ZLVENV *env, MipSearchState *state, int by_bound) {
  MipNodeStore *s = state->nodestore;
  if (s->block_count == 0) return 0;
  DetClock *clock = clock_of(env);
  Allocator *al = alloc_of(env);
  const double cutoff = cutoff_locked(env, state);
  int64_t pos = 0;
  // Position 0 is best under the current rule, which is the smallest bound just for rule 1; for
  // other rules a caller asking by bound needs the scan.
  if (by_bound && s->rule != 1) {
    for (int64_t k = 1; k < s->block_count; ++k)
      if (s->blocks[k].min_key[1] < s->blocks[pos].min_key[1]) pos = k;
    detclock_charge(clock, uint64_t(s->block_count));
  }
  // A copy is taken because index_remove overwrites this position.
  const MipNodeFileEntry e = s->blocks[pos];
  char name[600] = "";
  uint8_t *bytes = nullptr;
  bool owned = false;
  if (e.buffer != nullptr) {
    bytes = e.buffer;
  } else {
    block_name(s, e.block, name, sizeof name);
    FILE *f = g_fault.load() == 4 ? nullptr : std::fopen(name, "rb");
    if (f == nullptr) return 1801;
    bytes = static_cast<uint8_t *>(zlvsys_malloc(al, size_t(e.stored_len > 0 ? e.stored_len : 1)));
    if (bytes == nullptr) {
      std::fclose(f);
      return 9012;
    }
    owned = true;
    size_t r = std::fread(bytes, 1, size_t(e.stored_len), f);
    if (g_fault.load() == 5 && r > 0) r = r - 1;
    std::fclose(f);
    if (r != size_t(e.stored_len)) {
      zlvsys_free(al, &bytes);
      return 1802;
    }
  }
  const uint8_t *raw = bytes;
  uint8_t *inflated = nullptr;
  if (e.raw_len != e.stored_len) {
    inflated = static_cast<uint8_t *>(zlvsys_malloc(al, size_t(e.raw_len > 0 ? e.raw_len : 1)));
    int st = inflated == nullptr ? 9012 : compress_decode(e.stored_len, bytes, e.raw_len, inflated);
    if (st != 0) {
      zlvsys_free(al, &inflated);
      if (owned) zlvsys_free(al, &bytes);
      return st == 9012 ? 9012 : 1802;
    }
    raw = inflated;
  }
  // Decode every record before anything changes, so that a bad block
  // leaves its entry, its file and the tree as they were.
  const bool keep_all = mipnode_has_delete_callback(env);
  MipNode **nodes = static_cast<MipNode **>(zlvsys_calloc(al, size_t(e.nodes > 0 ? e.nodes : 1), sizeof(MipNode *)));
  int st = nodes == nullptr ? 9012 : 0;
  int64_t got = 0, pruned = 0, records = 0;
  int64_t off = 0;
  while (st == 0 && off < e.raw_len) {
    // The nodes array has room for e.nodes pointers, so a surplus record must stop the loop before
    // it is stored.
    if (records >= e.nodes) {
      st = 1802;
      break;
    }
    const int64_t avail = e.raw_len - off;
    if (avail < kMipRecordFixed) {
      st = 1802;
      break;
    }
    const int64_t len = get<int64_t>(raw + off);
    if (len < kMipRecordFixed || len > avail) {
      st = 1802;
      break;
    }
    ++records;
    // The bound sits at byte 32, after the length and three doubles, so a node can be rejected
    // without decoding it. A bound equal to the cutoff is rejected, as in mipdisk_prune.
    const double bound = get<double>(raw + off + 32);
    if (keep_all || cutoff > bound) {
      MipNode *nd = nullptr;
      st = mipdisk_readrecord(env, &nd, raw + off, avail, nullptr);
      if (st != 0) break;
      nodes[got++] = nd;
    } else {
      ++pruned;
    }
    off += len;
  }
  if (st == 0 && records != e.nodes) st = 1802;
  // Room for every node, so that insertion cannot fail half way.
  if (st == 0) st = mipnodel_reserve(env, s, got);
  if (st != 0) {
    for (int64_t k = 0; k < got; ++k) {
      nodes[k]->seq = -1;
      mipnode_free(env, &nodes[k]);
    }
    zlvsys_free(al, &nodes);
    zlvsys_free(al, &inflated);
    if (owned) zlvsys_free(al, &bytes);
    return st == 1001 ? 9012 : st;
  }
  // Commit: the entry, its bytes and its file go; the nodes enter the list.
  index_remove(s, pos, clock);
  s->file_nodes -= e.nodes;
  s->bytes_files -= double(e.stored_len);
  s->bytes_written -= double(e.raw_len);
  if (e.buffer != nullptr) {
    uint8_t *b = e.buffer;
    zlvsys_free(al, &b);
  } else {
    utildisk_unlink(name);
  }
  zlvsys_free(al, &inflated);
  if (owned) zlvsys_free(al, &bytes);
  for (int64_t k = 0; k < got; ++k) {
    MipNode *nd = nodes[k];
    if (nd->data != nullptr && nd->data->cuts != nullptr) {
      // Local cuts index the common list of the pool whose active list holds
      // the LP's cut rows.
      const CutPool *pool = state->cutpool2 != nullptr ? state->cutpool2 : state->cutpool1;
      miplclst_relink(nd->data->cuts, pool != nullptr ? mipcpool_commonlist(pool) : nullptr);
    }
    s->bytes_mem += mipnode_store_charge(s, nd);
    const int ist = mipnodel_insert(env, s, nd, mipnode_priority(env, state, nd), nullptr);
    if (ist != 0) {
      s->bytes_mem -= mipnode_store_release(s, nd);
      if (st == 0) st = ist == 1001 ? 9012 : ist;
      mipnode_free(env, &nd);
    }
  }
  detclock_charge(clock, uint64_t(records));
  zlvsys_free(al, &nodes);
  MipRunStats *rs = static_cast<MipRunStats *>(state->runstats);
  if (pruned > 0 && rs != nullptr) mipstat_nodes_removed(env, rs, pruned);
  if (keep_all) mipnodel_prune(env, s, state, cutoff);
  return st;
}
