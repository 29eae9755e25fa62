// In-memory compression of a problem's arrays during a presolved solve.
#include "zelvo/simplex/lpcomp.h"

#include <algorithm>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/compress.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/nameset32.h"

// Shrinks a problem's arrays in memory while another solve runs, and puts them back afterwards.
// lpcomp_compress offers each array to lpcomp_add_block, which replaces it by a packed buffer if
// that is smaller and notes the address of its pointer in the record. lpcomp_decompress goes
// through those notes, so the LpData must stay at the same address in between and its packed
// arrays must not be used. The record's placeholder problem shows that compression took place and
// also stands in for the problem if restoring fails.
void lpcomp_init(LpCompression *rec) { rec->count = 0; }

// Returns the packed size, or 0 when the array stays where it is, which is not an error. The
// restore argument is the size in bytes to allocate on the way back; it may exceed input so that
// the array regains its spare capacity.
int64_t lpcomp_add_block(ZLVENV *env, LpCompression *rec, void **slot, int64_t input,
                         int64_t restore) {
  if (slot == nullptr || *slot == nullptr || input < 0) return 0;
  // Both totals grow even if the array is not packed, since it then still takes up its full size.
  // For 1000 bytes packed to 300, bytes_now first gains 1000 and then loses 700.
  rec->bytes_before += double(input);
  rec->bytes_now += double(input);
  // A full record keeps further arrays in place rather than write past it.
  if (rec->count >= kLpCompMaxEntries) return 0;
  if (uint64_t(input) > ~uint64_t{0} - 17) return 0;
  Allocator *a = env->allocator;
  void *buf = zlvsys_malloc(a, input > 0 ? size_t(input) : 1);
  if (buf == nullptr) return 0;
  int64_t size = input + 1;
  if (input > 0) compress_encode(env, input, *slot, &size, buf);
  // Packing must save at least one byte to be worth an entry. Since size starts at input + 1, a
  // block the encoder did not shrink, or an empty one that skipped it, fails this test.
  if (size < input && size > 0) {
    void *small = zlvsys_realloc(a, buf, size_t(size));
    if (small != nullptr) {
      const int32_t k = rec->count++;
      rec->slot[k] = slot;
      rec->input[k] = input;
      rec->restore[k] = restore;
      rec->buffer[k] = small;
      rec->packed[k] = size;
      // The original is released only now, when the packed bytes are held in their final buffer
      // and recorded; until this point every way out leaves the array untouched.
      zlvsys_free(a, slot);
      rec->bytes_now += double(size) - double(input);
      return size;
    }
  }
  zlvsys_free(a, &buf);
  return 0;
}

void lpcomp_compress(ZLVENV *env, ZLVLP *lp, LpCompression *rec) {
  TimerRecord timer;
  zeit_timer_start(env, &timer);
  rec->count = 0;
  rec->bytes_before = rec->bytes_now = 0.0;
  rec->names_packed[0] = rec->names_packed[1] = 0;
  int st = 0;
  // Created before anything is packed, because a failed restore needs it and memory may be short
  // by then. If it cannot be made, the problem simply stays uncompressed.
  rec->placeholder = load_createprob(env, &st, "error");
  if (rec->placeholder == nullptr) return;
  LpData *d = lp->lpdata;
  const int32_t W = d->wcols;
  int64_t E = 0;
  // E is the end of the furthest used entry, so spare storage behind it is not packed. Columns at
  // 0 with 3 entries and at 10 with 4 give E = 14. It must be found before matbeg and matcnt are
  // packed away.
  for (int32_t j = 0; j < W; ++j) E = std::max(E, d->matbeg[j] + d->matcnt[j]);
  uint64_t work = 3 * uint64_t(std::max(W, 0));
  if (d->matbeg != nullptr && d->matend != nullptr) {
    // Zeroed gaps compress to almost nothing. The gaps are found in storage
    // order (a column may lie behind the ones after it), so that no entry
    // of another column is zeroed.
    auto zero = [&](int64_t from, int64_t to) {
      // Columns that touch or overlap leave no gap, and an unguarded negative length would turn
      // into a huge size.
      if (to <= from) return;
      std::memset(d->matind + from, 0, sizeof(int32_t) * size_t(to - from));
      std::memset(d->matval + from, 0, sizeof(double) * size_t(to - from));
      work += uint64_t(to - from) + uint64_t(to - from) / 2;
    };
    // Columns usually lie in index order; only otherwise is an order sorted.
    bool stored_in_order = true;
    for (int32_t j = 1; j < W && stored_in_order; ++j)
      stored_in_order = d->matbeg[j - 1] <= d->matbeg[j];
    if (stored_in_order) {
      // reach is the furthest column end seen so far. With columns 0..3 and 10..14 (ends excluded)
      // and room for 20, the ranges 3..10 and 14..20 are zeroed. Taking the maximum keeps a short
      // column inside a longer one from pulling reach back.
      int64_t reach = 0;
      for (int32_t j = 0; j < W; ++j) {
        zero(reach, d->matbeg[j]);
        reach = std::max(reach, d->matend[j]);
      }
      zero(reach, d->nzcap);
    }
    // Without room for the order nothing is zeroed (the gaps then only
    // compress less well).
    int32_t *order = stored_in_order ? nullptr
                                     : static_cast<int32_t *>(zlvsys_malloc(
                                           env->allocator, sizeof(int32_t) * size_t(std::max(W, 1))));
    if (order != nullptr) {
      for (int32_t j = 0; j < W; ++j) order[j] = j;
      std::sort(order, order + std::max(W, 0),
                [d](int32_t a, int32_t b) { return d->matbeg[a] < d->matbeg[b]; });
      int64_t reach = 0;
      for (int32_t k = 0; k < W; ++k) {
        zero(reach, d->matbeg[order[k]]);
        reach = std::max(reach, d->matend[order[k]]);
      }
      zero(reach, d->nzcap);
      zlvsys_free(env->allocator, &order);
    }
  }
  // The flag is set only if names exist and were packed successfully, so that decompression
  // unpacks exactly those sets.
  rec->names_packed[0] = nameset_pack(env, d->colnames, rec) == 0 && d->colnames != nullptr;
  rec->names_packed[1] = nameset_pack(env, d->rownames, rec) == 0 && d->rownames != nullptr;
  const int64_t cc = d->colcap, rc = d->rowcap, nc = d->nzcap;
  auto offer = [&](void **slot, int64_t in, int64_t out) { lpcomp_add_block(env, rec, slot, in, out); };
  // The input covers the columns in use and the restore size covers the capacity: 100 columns with
  // room for 150 pack 800 bytes of lb and later get back an array of 1200.
  offer(reinterpret_cast<void **>(&d->lb), 8 * int64_t(W), 8 * cc);
  offer(reinterpret_cast<void **>(&d->ub), 8 * int64_t(W), 8 * cc);
  offer(reinterpret_cast<void **>(&d->obj), 8 * int64_t(W), 8 * cc);
  offer(reinterpret_cast<void **>(&d->rhs), 8 * int64_t(d->rows), 8 * rc);
  offer(reinterpret_cast<void **>(&d->matbeg), 8 * int64_t(W), 8 * cc);
  offer(reinterpret_cast<void **>(&d->matcnt), 4 * int64_t(W), 4 * cc);
  offer(reinterpret_cast<void **>(&d->matind), 4 * E, 4 * nc);
  offer(reinterpret_cast<void **>(&d->matval), 8 * E, 8 * nc);
  // matend is dropped rather than packed, as it can be rebuilt from matbeg and matcnt. It
  // therefore counts towards the size before but not towards the size now.
  rec->bytes_before += 8.0 * double(cc);
  zlvsys_free(env->allocator, &d->matend);
  int32_t display = 0;
  zlvparams_get_int(env, ZLV_PARAM_SIMDISPLAY, &display);
  if (display != 0) {
    ZLVCHNL *ch = env_results_channel(env);
    zeit_print_elapsed(env, ch, "Compression time = ", &timer, -1, nullptr);
    message_printf(env, ch, "Compression reduced %.2f MB A matrix to %.2f MB\n",
                   rec->bytes_before / 1048576.0, rec->bytes_now / 1048576.0);
  }
  detclock_charge(detmt_env_clock(env), work);
}

namespace {

// Reports 1001 but returns 1027, which tells the caller that the problem itself is lost.
int restore_failed(ZLVENV *env, ZLVLP *lp, LpCompression *rec) {
  int code = 1001;
  error_report(env, &code);
  // The loop also passes over buffers that were already unpacked, and so relies on zlvsys_free
  // leaving null in a pointer it has freed.
  for (int32_t k = 0; k < rec->count; ++k) zlvsys_free(env->allocator, &rec->buffer[k]);
  rec->count = 0;
  // After the swap lp holds the empty placeholder problem and remains usable as an object; the
  // damaged contents are then freed under the placeholder's name.
  load_swap_problems(env, lp, rec->placeholder);
  load_freeprob(env, &rec->placeholder);
  return 1027;
}

}  // namespace

int lpcomp_decompress(ZLVENV *env, ZLVLP *lp, LpCompression *rec) {
  if (rec->placeholder == nullptr) return 0;
  Allocator *a = env->allocator;
  uint64_t work = 0;
  for (int32_t k = 0; k < rec->count; ++k) {
    // Only the first input bytes are filled by decoding; the spare capacity behind them comes back
    // uninitialised.
    const int64_t size = std::max(rec->restore[k], rec->input[k]);
    uint64_t bytes = 0;
    if (!zlvsys_size_sum(&bytes, 1, 1, size)) return restore_failed(env, lp, rec);
    void *p = zlvsys_malloc(a, bytes > 0 ? bytes : 1);
    if (p == nullptr) return restore_failed(env, lp, rec);
    // Corrupt compressed bytes are handled as a lost array.
    if (compress_decode(rec->packed[k], rec->buffer[k], rec->input[k], p) != 0) {
      // The new block is not yet stored in any slot, so restore_failed could not release it.
      zlvsys_free(a, &p);
      return restore_failed(env, lp, rec);
    }
    *rec->slot[k] = p;
    zlvsys_free(a, &rec->buffer[k]);
    work += 4;
  }
  // Cleared before matend is rebuilt, so that a failure there finds no entries left to release.
  rec->count = 0;
  LpData *d = lp->lpdata;
  if (d->matend == nullptr && d->matbeg != nullptr && d->matcnt != nullptr) {
    d->matend = static_cast<int64_t *>(
        zlvsys_malloc(a, sizeof(int64_t) * size_t(std::max(d->colcap, 1))));
    if (d->matend == nullptr) return restore_failed(env, lp, rec);
    // matend comes back as the end of the used entries, whatever slack a column had before
    // compression.
    for (int32_t j = 0; j < d->wcols; ++j) d->matend[j] = d->matbeg[j] + d->matcnt[j];
    work += 3 * uint64_t(std::max(d->wcols, 0));
  }
  if (rec->names_packed[0]) nameset_unpack(env, d->colnames);
  if (rec->names_packed[1]) nameset_unpack(env, d->rownames);
  rec->names_packed[0] = rec->names_packed[1] = 0;
  load_freeprob(env, &rec->placeholder);
  detclock_charge(detmt_env_clock(env), work);
  return 0;
}
