// Word-oriented sliding-window compressor.
//
// The input is read as 32-bit words (plus up to three tail bytes). Items are
// grouped eight to a flag byte; an item is a literal word or a match of 1 to
// 270 words, either copied from up to 4,095 words back or, with the code
// 4095, a run of zero words. Window positions live in 4,096 slots whose
// hash chains are doubly linked through two index tables, so that insertion
// and removal are constant time.
#include "zelvo/runtime/compress.h"

#include <cstring>

#include "zelvo/runtime/envcore.h"
#include "zelvo/runtime/zlvallocator.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int32_t kWindow = 4096;      // window slots; also "no entry"
constexpr int32_t kNone = kWindow;
constexpr int32_t kHeads = 65536;      // hash chains
constexpr int32_t kHeadBase = kWindow + 1;
constexpr int64_t kMaxMatch = 270;
constexpr uint32_t kZeroCode = 4095;
constexpr int kGroupMax = 1 + 8 * 4;   // flag byte and eight literals

uint32_t load_word(const uint8_t *p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

uint32_t word_hash(uint32_t w) { return (w & 0xFFFF) ^ (w >> 16); }

// Hash chains over the window slots. back[s] names the predecessor of slot
// s (a slot, or the head entry kHeadBase + h) or kNone when s is in no
// chain; fwd[] holds the successors of the slots and, from kHeadBase on,
// the first slot of each chain. Index kNone of both tables is a spare that
// absorbs writes through "no entry" links.
struct Chains {
  int32_t *back;  // kWindow + 1 entries
  int32_t *fwd;   // kHeadBase + kHeads entries

  void insert(int32_t slot, uint32_t h) {
    int32_t head = kHeadBase + static_cast<int32_t>(h);
    int32_t old = fwd[head];
    fwd[slot] = old;
    back[old] = slot;
    fwd[head] = slot;
    back[slot] = head;
  }

  void remove(int32_t slot) {
    int32_t pred = back[slot];
    if (pred == kNone) return;
    int32_t next = fwd[slot];
    fwd[pred] = next;
    back[next] = pred;
    back[slot] = kNone;
    fwd[slot] = kNone;
  }
};

int32_t slot_of(int64_t p) { return static_cast<int32_t>(p & (kWindow - 1)); }

// Collects items of one group behind its flag byte.
struct Group {
  uint8_t bytes[kGroupMax];
  int len = 1;
  int items = 0;

  void literal(const uint8_t *word) {
    std::memcpy(bytes + len, word, 4);
    len += 4;
    ++items;
  }
  void match(int64_t k, uint32_t code) {
    bytes[0] = static_cast<uint8_t>(bytes[0] | (1u << items));
    if (k <= 15) {
      bytes[len++] = static_cast<uint8_t>(((k - 1) << 4) | (code >> 8));
      bytes[len++] = static_cast<uint8_t>(code & 0xFF);
    } else {
      bytes[len++] = static_cast<uint8_t>(0xF0 | (code >> 8));
      bytes[len++] = static_cast<uint8_t>(code & 0xFF);
      bytes[len++] = static_cast<uint8_t>(k - 15);
    }
    ++items;
  }
  void reset() {
    bytes[0] = 0;
    len = 1;
    items = 0;
  }
};

}  // namespace

void compress_encode(ZLVENV *env, int64_t length, const void *input,
                     int64_t *compressed_length, void *output) {
  if (compressed_length == nullptr) return;
  *compressed_length = length + 1;
  if (length < 4 || input == nullptr || output == nullptr) return;

  Allocator *alloc = env != nullptr && envcore(env)->allocator != nullptr ? envcore(env)->allocator
                                                                  : zlvallocator_default;
  Chains ch;
  ch.back = static_cast<int32_t *>(zlvsys_malloc(alloc, sizeof(int32_t) * (kWindow + 1)));
  ch.fwd = static_cast<int32_t *>(zlvsys_malloc(alloc, sizeof(int32_t) * (kHeadBase + kHeads)));
  if (ch.back == nullptr || ch.fwd == nullptr) {
    zlvsys_free(alloc, &ch.back);
    zlvsys_free(alloc, &ch.fwd);
    return;
  }
  for (int32_t i = 0; i <= kWindow; ++i) ch.back[i] = kNone;
  for (int32_t i = 0; i < kHeadBase + kHeads; ++i) ch.fwd[i] = kNone;

  const auto *in = static_cast<const uint8_t *>(input);
  auto *out = static_cast<uint8_t *>(output);
  const int64_t n = length / 4;
  const int64_t t = length % 4;
  int64_t out_len = 0;
  bool fits = true;
  Group g;
  g.reset();

  auto word = [in](int64_t p) { return load_word(in + 4 * p); };
  auto flush_group = [&]() {
    // A group is kept only while the output stays strictly shorter than the
    // input.
    if (out_len + g.len >= length) {
      fits = false;
      return;
    }
    std::memcpy(out + out_len, g.bytes, static_cast<size_t>(g.len));
    out_len += g.len;
    g.reset();
  };
  // Drops from their chains the slots of positions from..to-1 that leave
  // the window (those at 4,096 or later).
  auto drop_range = [&ch](int64_t from, int64_t to) {
    if (from < kWindow) from = kWindow;
    for (int64_t i = from; i < to; ++i) ch.remove(slot_of(i));
  };

  int64_t p = 0;
  while (p < n && fits) {
    if (p >= kWindow) ch.remove(slot_of(p));
    const int64_t m = n - p < kMaxMatch ? n - p : kMaxMatch;
    const uint32_t w = word(p);

    if (m >= 2 && w == 0 && word(p + 1) == 0) {
      int64_t k = 2;
      while (k < m && word(p + k) == 0) ++k;
      drop_range(p + 1, p + k);
      g.match(k, kZeroCode);
      p += k;
    } else {
      const uint32_t h = word_hash(w);
      int64_t best = 0;
      int64_t best_q = 0;
      for (int32_t s = ch.fwd[kHeadBase + static_cast<int32_t>(h)]; s != kNone; s = ch.fwd[s]) {
        const int64_t d = (p - s) & (kWindow - 1);
        const int64_t q = p - d;
        const int64_t u = d < m ? d : m;
        if (best >= u || word(p + best) != word(q + best)) continue;
        int64_t c = 0;
        while (c < u && word(p + c) == word(q + c)) ++c;
        if (c > best) {
          best = c;
          best_q = q;
          if (c >= 4) break;
        }
      }
      if (best == 0) {
        ch.insert(slot_of(p), h);
        g.literal(in + 4 * p);
        p += 1;
      } else {
        if (best == kMaxMatch) ch.remove(slot_of(best_q));
        drop_range(p + 1, p + best);
        ch.insert(slot_of(p), h);
        if (best <= 4)
          for (int64_t i = p + 1; i < p + best && i < n; ++i)
            ch.insert(slot_of(i), word_hash(word(i)));
        g.match(best, static_cast<uint32_t>(p - best_q - 1));
        p += best;
      }
    }
    if (g.items == 8) flush_group();
  }
  if (fits && g.items > 0) {
    static const uint8_t zero[4] = {0, 0, 0, 0};
    while (g.items < 8) g.literal(zero);
    flush_group();
  }

  zlvsys_free(alloc, &ch.back);
  zlvsys_free(alloc, &ch.fwd);

  if (!fits || out_len >= 4 * n) return;
  std::memcpy(out + out_len, in + 4 * n, static_cast<size_t>(t));
  *compressed_length = out_len + t;
}

int compress_decode(int64_t compressed_length, const void *compressed, int64_t length,
                    void *output) {
  constexpr int kCorrupt = 1003;
  if (length < 0 || compressed_length < 0) return kCorrupt;
  if (length == 0) return 0;
  if (compressed == nullptr || output == nullptr) return 1004;
  const int64_t t = length % 4;
  const int64_t v = length - t;  // bytes of whole words
  if (compressed_length < t) return kCorrupt;
  const int64_t end = compressed_length - t;  // end of the groups
  const auto *in = static_cast<const uint8_t *>(compressed);
  auto *out = static_cast<uint8_t *>(output);
  int64_t r = 0;  // read position
  int64_t o = 0;  // output position

  while (r < end && o < v) {
    unsigned flags = in[r++];
    for (int item = 0; item < 8 && o < v; ++item) {
      if ((flags >> item) == 0) {
        // Only literals remain in this group: copy them at once, never
        // beyond the words' end.
        int64_t want = 4 * static_cast<int64_t>(8 - item);
        if (want > v - o) want = v - o;
        if (want > end - r) return kCorrupt;
        std::memcpy(out + o, in + r, static_cast<size_t>(want));
        o += want;
        r += want;
        break;
      }
      if ((flags & (1u << item)) == 0) {
        if (end - r < 4) return kCorrupt;
        std::memcpy(out + o, in + r, 4);
        o += 4;
        r += 4;
        continue;
      }
      if (end - r < 2) return kCorrupt;
      const unsigned b0 = in[r];
      const uint32_t code = ((b0 & 0x0F) << 8) | in[r + 1];
      int64_t k;
      if (b0 < 0xF0) {
        k = static_cast<int64_t>(b0 >> 4) + 1;
        r += 2;
      } else {
        if (end - r < 3) return kCorrupt;
        k = static_cast<int64_t>(in[r + 2]) + 15;
        r += 3;
      }
      const int64_t bytes = 4 * k;
      if (bytes > v - o) return kCorrupt;
      if (code == kZeroCode) {
        std::memset(out + o, 0, static_cast<size_t>(bytes));
      } else {
        const int64_t back = 4 * (static_cast<int64_t>(code) + 1);
        if (back > o) return kCorrupt;
        // Word by word, so that an overlapping source repeats its words.
        for (int64_t i = 0; i < k; ++i) std::memcpy(out + o + 4 * i, out + o - back + 4 * i, 4);
      }
      o += bytes;
    }
  }
  if (o != v) return kCorrupt;
  // Whatever follows the last word up to the end of the groups is padding.
  std::memcpy(out + v, in + end, static_cast<size_t>(t));
  return 0;
}
