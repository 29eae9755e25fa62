// Out-of-core factor store. The factor stream holds panel j's block at
// position colstart[j], cut into files of `chunk` doubles; the update stream
// holds the packed contributions of subtrees that fit the working storage
// (class 1 roots). Panels whose subtree does not fit (class 2) are factored
// in groups held in the buffer, taking their sources from the buffer, the
// factor stream or a subtree's stored contribution.
#include "zelvo/barrier/barooc.h"

#include <cmath>
#include <vector>
#include <cstring>

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/edfactor.h"
#include "zelvo/barrier/edinit.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/utildisk.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Factors a sparse matrix panel by panel, keeping the factor in temporary files and a window of it
// in memory. barooc_open sizes the buffer, classifies the panels and creates the files;
// barooc_factor then walks the panels upwards through fitting_stretch or streaming_group, which
// write each finished block with barooc_write. barooc_fetch pages blocks back, with buffirst and
// bufend telling which panels the buffer holds. barooc_close must run before barooc_release, which
// clears the file counts that close needs for deleting.
inline int32_t last_of(const CholeskyEngine *e, int32_t j) {
  // At a panel's first column the map gives its last column, at later columns the first one, so
  // the answer is right only when j starts a panel.
  return e->panelmap[j] >= j ? e->panelmap[j] : j;
}

// Doubles in a panel stored row by row: the leading triangle grows by one value per row and the
// rows below keep w each. With c = 5 and w = 3 that is 1 + 2 + 3 + 3 + 3 = 12, or 15 - 3.
inline int64_t block_size(const CholeskyEngine *e, int32_t j) {
  const int64_t w = last_of(e, j) - j + 1, c = e->colcount[j];
  return c * w - w * (w - 1) / 2;
}

// The termination poll before each panel, as the in-memory factor does it:
// a time, tick or user limit ends the factorisation with its status, which
// the worker record keeps.
inline int stop_requested(CholeskyEngine *e) {
  // No poll is made once a status is set, so the first limit reached stays the one reported.
  if (e->status == 0) e->status = callback_check_termination(e->env);
  return e->status;
}

// Start of row position a inside the block. With w = 3, row 2 starts at 3 and row 4 at 6 + 3 = 9.
inline int64_t row_offset(const CholeskyEngine *e, int32_t j, int32_t a) {
  const int64_t w = last_of(e, j) - j + 1;
  return a < w ? int64_t(a) * (a + 1) / 2 : w * (w + 1) / 2 + (a - w) * w;
}

void file_name(const OocStore *s, int64_t k, char *out, size_t cap) {
  std::snprintf(out, cap, "%s/zlvtmp%lld", s->dir, static_cast<long long>(k));
}

// Parent panel in the panel tree: the next panel of the supernode, or the
// first panel of the parent supernode; order for a root.
int32_t parent_panel(const CholeskyEngine *e, int32_t j) {
  const int32_t l = last_of(e, j);
  const int32_t sl = e->supermap[j] >= j ? e->supermap[j] : e->supermap[e->supermap[j]];
  if (l < sl) return l + 1;
  const int32_t w = l - j + 1;
  // A panel without rows below its triangle is a root. Its parent index is N, so arrays indexed by
  // parent need N + 1 entries.
  if (e->colcount[j] <= w) return e->order;
  const int32_t r = e->colrows[j][w];
  return e->supermap[r] >= r ? r : e->supermap[r];
}

// Greedy cut: whole panels are added while they stay within limit, and with classes given the
// group ends at the first panel that is not class 2. The first panel is taken even if it alone
// exceeds the limit.
int32_t group_end(const CholeskyEngine *e, int64_t limit, int32_t first, const int32_t *cls) {
  int64_t total = 0;
  int32_t j = first;
  while (j < e->order && (cls == nullptr || cls[j] == 2)) {
    const int64_t b = block_size(e, j);
    if (j > first && total + b > limit) break;
    total += b;
    j = last_of(e, j) + 1;
  }
  return j;
}

// Panel classes: 2 when the subtree does not fit the budget, 1 for the root
// of a largest fitting subtree, 0 inside one; fitting subtrees whose
// outgoing volume is small against their stored contribution are streamed.
int barooc_classes(CholeskyEngine *e, OocStore *s) {
  const int32_t N = e->order;
  int64_t *S = s->applied;  // subtree sizes, N+1
  for (int32_t j = 0; j <= N; ++j) S[j] = 0;
  for (int32_t j = 0; j < N; ++j) s->panelclass[j] = -1;
  // Parents are numbered above their children, so S[j] is complete when the ascending loop adds it
  // to its parent. S[N] gathers the roots.
  for (int32_t j = 0; j < N; j = last_of(e, j) + 1) {
    S[j] += block_size(e, j);
    S[parent_panel(e, j)] += S[j];
  }
  for (int32_t j = 0; j < N; j = last_of(e, j) + 1) {
    const int32_t p = parent_panel(e, j);
    // With a budget of 100, a subtree of 60 is class 1 under a parent subtree of 130 and class 0
    // under one of 90. If the whole factor fits, S[N] does too and no panel becomes class 1.
    if (S[j] > s->budget)
      s->panelclass[j] = 2;
    else
      s->panelclass[j] = S[p] > s->budget ? 1 : 0;
  }
  // Groups of the greedy cut (panel-map convention in updstart as scratch).
  int64_t *grp = s->updstart;
  for (int32_t g0 = 0; g0 < N;) {
    const int32_t g1 = group_end(e, s->budget, g0, nullptr);
    for (int32_t j = g0; j < g1; ++j) grp[j] = g0;
    g0 = g1;
  }
  // V estimates the cost of streaming a subtree: for each foreign group that a panel's lower rows
  // reach, the doubles from there to the end of the block plus a flat 10000. The sums climb the
  // panel tree.
  std::vector<double> V(size_t(N) + 1, 0.0);
  for (int32_t j = 0; j < N; j = last_of(e, j) + 1) {
    if (s->panelclass[j] != 2) {
      const int32_t w = last_of(e, j) - j + 1, c = e->colcount[j];
      const int32_t *R = e->colrows[j];
      for (int32_t q = w; q < c;) {
        const int64_t g = grp[R[q]];
        int32_t q2 = q;
        while (q2 < c && grp[R[q2]] == g) ++q2;
        if (g != grp[j]) V[size_t(j)] += double(w) * double(c - q) + 10000.0;
        q = q2;
      }
    }
    V[size_t(parent_panel(e, j))] += V[size_t(j)];
  }
  for (int32_t r = 0; r < N; r = last_of(e, r) + 1) {
    if (s->panelclass[r] != 1) continue;
    const int32_t w = last_of(e, r) - r + 1, c = e->colcount[r];
    const double D = c - w;
    int32_t G = 0;
    const int32_t *R = e->colrows[r];
    for (int32_t q = w; q < c;) {
      const int64_t g = grp[R[q]];
      while (q < c && grp[R[q]] == g) ++q;
      ++G;
    }
    // Storing is priced at twice the packed contribution plus 10000 per group reached. With D =
    // 100 and G = 2 the bound is 1.1 * (10100 + 20000) + 100 = 33210, and a V below it makes the
    // subtree streamed.
    if (V[size_t(r)] < 1.1 * (D * (D + 1) + 10000.0 * G) + 100.0) {
      s->panelclass[r] = 2;
      // The rest of r's subtree is the run of class 0 panels directly before it, which relies on
      // the panel tree being numbered in postorder.
      for (int32_t j = r; j > 0;) {
        const int32_t prev = e->panelmap[j - 1] < j - 1 ? e->panelmap[j - 1] : j - 1;
        if (s->panelclass[prev] != 0) break;
        s->panelclass[prev] = 2;
        j = prev;
      }
    }
  }
  // Summed after the reclassification, because streamed subtrees store no contribution. Overflow
  // of the 64-bit sum gives 1810.
  s->updatesize = 0;
  for (int32_t r = 0; r < N; r = last_of(e, r) + 1) {
    if (s->panelclass[r] != 1) continue;
    const int64_t D = e->colcount[r] - (last_of(e, r) - r + 1);
    if (__builtin_add_overflow(s->updatesize, D * (D + 1) / 2, &s->updatesize)) return 1810;
  }
  return 0;
}

}  // namespace

// Sets a state that barooc_close and barooc_release accept before anything is opened. The window
// bounds of -1 mean that the buffer holds no panels.
void barooc_init(OocStore *s) {
  s->budget = s->capacity = 0;
  s->dir[0] = '\0';
  s->files = nullptr;
  s->nfactorfiles = s->nupdatefiles = 0;
  s->chunk = kOocChunk;
  s->panelclass = nullptr;
  s->buffer = s->updarea = nullptr;
  s->updstart = nullptr;
  s->applied = nullptr;
  s->buffirst = s->bufend = -1;
  s->factorsize = s->updatesize = 0;
}

// The same greedy cut as group_end without regard to classes, charging the clock for the columns
// covered.
int32_t barooc_group(CholeskyEngine *e, int64_t limit, int32_t first, DetClock *clk) {
  int64_t total = 0;
  int32_t j = first;
  while (j < e->order) {
    const int64_t b = block_size(e, j);
    if (j > first && total + b > limit) break;
    total += b;
    j = last_of(e, j) + 1;
  }
  if (clk != nullptr) detclock_charge(clk, uint64_t(j - first) + 1);
  return j;
}

// Returns zero or a status. After a failure the earlier allocations and files stay in the store,
// to be cleared by barooc_close and barooc_release.
int barooc_open(ZLVENV *env, CholeskyEngine *e, OocStore *s) {
  Allocator *a = barinit_alloc(env);
  const int32_t N = e->order;
  s->factorsize = e->lnz;
  // The parameter is in megabytes and f in doubles, so the default 2048 becomes 268435456.
  double f = 131072.0 * zlvparams_dbl_or(env, ZLV_PARAM_WORKMEM, 2048.0);
  const int display = zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1);
  // The buffer's tail of maxblock doubles serves as scratch. Asking for twice maxblock leaves a
  // budget of at least one largest block, so any panel can be held.
  if (2.0 * double(e->maxblock) > f) {
    f = 2.0 * double(e->maxblock);
    if (display != 0)
      message_printf(env, env_warning_channel(env),
                     "Warning: not enough working storage allocated, increasing to %.2fMB\n", f / 131072.0);
  }
  // The negated comparison also refuses NaN, and the bound keeps the cast to a 64-bit integer
  // defined.
  if (!(f < 9223372036854775808.0) || f != std::floor(f)) return 1001;
  s->capacity = int64_t(f);
  s->budget = s->capacity - e->maxblock;
  uint64_t bytes = 0;
  if (zlvsys_size_sum(&bytes, 1, s->capacity, sizeof(double)) == 0) return 1001;
  s->buffer = static_cast<double *>(zlvsys_aligned_malloc(a, 32, bytes == 0 ? 32 : size_t(bytes)));
  s->panelclass = static_cast<int32_t *>(zlvsys_malloc(a, size_t(N > 0 ? N : 1) * sizeof(int32_t)));
  s->updstart = static_cast<int64_t *>(zlvsys_malloc(a, size_t(N > 0 ? N : 1) * sizeof(int64_t)));
  s->applied = static_cast<int64_t *>(zlvsys_malloc(a, (size_t(N) + 1) * sizeof(int64_t)));
  if (!s->buffer || !s->panelclass || !s->updstart || !s->applied) return 1001;
  // Not an allocation of its own but the end of buffer, past the budget.
  s->updarea = s->buffer + s->budget;
  const int st0 = barooc_classes(e, s);
  if (st0 != 0) return st0;
  char workdir[1024] = ".";
  if (zlvparams_get_str(env, ZLV_PARAM_WORKDIR, workdir) != 0) std::strcpy(workdir, ".");
  const int st = utildisk_make_temp_dir(env, workdir, "zlv", sizeof s->dir, s->dir);
  if (st != 0) {
    // The empty name keeps barooc_close from removing a directory that was not made.
    s->dir[0] = '\0';
    return st;
  }
  if (display >= 1) {
    ZLVCHNL *ch = env_results_channel(env);
    message_printf(env, ch, "Creating directory %s for Barrier out-of-core files\n", s->dir);
    message_printf(env, ch, "Writing %.0fMB factor matrix and %.0fMB update matrix\n",
                   double(s->factorsize) / 131072.0, double(s->updatesize) / 131072.0);
    if (display >= 2)
      message_printf(env, ch, "Out-of-core factorization with %.0fMB of working storage\n", f / 131072.0);
  }
  // A chunk no smaller than the largest block means that a block crosses at most one file
  // boundary.
  if (s->chunk < e->maxblock) s->chunk = e->maxblock;
  if (s->chunk < 1) s->chunk = 1;
  s->nfactorfiles = (s->factorsize + s->chunk - 1) / s->chunk;
  s->nupdatefiles = (s->updatesize + s->chunk - 1) / s->chunk;
  const int64_t nf = s->nfactorfiles + s->nupdatefiles;
  // Zeroed slots show which files were opened if the loop below stops early.
  s->files = static_cast<FILE **>(zlvsys_calloc(a, size_t(nf > 0 ? nf : 1), sizeof(FILE *)));
  if (s->files == nullptr) return 1001;
  for (int64_t k = 0; k < nf; ++k) {
    char name[600];
    file_name(s, k, name, sizeof name);
    s->files[k] = std::fopen(name, "w+b");
    if (s->files[k] == nullptr) {
      message_printf(env, env_error_channel(env), "Trouble opening temporary file %s\n", name);
      return 1801;
    }
  }
  return 0;
}

// Splits the range at file boundaries. With chunk = 100, 120 doubles at position 250 become 50 in
// file 2 from offset 50 and 70 in file 3 from its start. Stream 1 is numbered after the factor
// files.
int barooc_write(OocStore *s, int stream, int64_t pos, int64_t count, const double *data, DetClock *clk) {
  if (clk != nullptr) detclock_charge(clk, uint64_t(count) / 8 + 1);
  int64_t k = pos / s->chunk + (stream == 1 ? s->nfactorfiles : 0);
  int64_t off = pos % s->chunk;
  while (count > 0) {
    if (k >= s->nfactorfiles + s->nupdatefiles || s->files[k] == nullptr) return 1803;
    FILE *fp = s->files[k];
    const int64_t n = count < s->chunk - off ? count : s->chunk - off;
    if (fseeko(fp, off_t(off) * 8, SEEK_SET) != 0) return 1803;
    if (std::fwrite(data, sizeof(double), size_t(n), fp) != size_t(n)) return 1803;
    // Flushing brings out a write error that buffering would hold back, so it becomes this call's
    // status.
    if (std::fflush(fp) != 0) return 1803;
    data += n;
    count -= n;
    ++k;
    off = 0;
  }
  return 0;
}

// Follows the same split as barooc_write. A short read is a failure, and dst may then be partly
// filled.
int barooc_read(OocStore *s, int stream, int64_t pos, int64_t count, double *dst, DetClock *clk) {
  if (clk != nullptr) detclock_charge(clk, uint64_t(count) / 8 + 1);
  int64_t k = pos / s->chunk + (stream == 1 ? s->nfactorfiles : 0);
  int64_t off = pos % s->chunk;
  while (count > 0) {
    if (k >= s->nfactorfiles + s->nupdatefiles || s->files[k] == nullptr) return 1802;
    FILE *fp = s->files[k];
    const int64_t n = count < s->chunk - off ? count : s->chunk - off;
    if (fseeko(fp, off_t(off) * 8, SEEK_SET) != 0) return 1802;
    if (std::fread(dst, sizeof(double), size_t(n), fp) != size_t(n)) return 1802;
    dst += n;
    count -= n;
    ++k;
    off = 0;
  }
  return 0;
}

// The result points at row position a inside the store's own memory, so a later fetch may
// overwrite it. Panels in the current window are served without reading, whatever the mode.
double *barooc_fetch(CholeskyEngine *e, int32_t j, int32_t a, int mode, int *status, DetClock *clk) {
  OocStore *s = e->store;
  *status = 0;
  const int64_t off = row_offset(e, j, a);
  if (s->buffirst >= 0 && j >= s->buffirst && j < s->bufend)
    return s->buffer + (e->colstart[j] - e->colstart[s->buffirst]) + off;
  if (mode == 0) {
    *status = barooc_read(s, 0, e->colstart[j] + off, block_size(e, j) - off, s->updarea, clk);
    return *status == 0 ? s->updarea : nullptr;
  }
  // Loads as many panels from j on as the full capacity takes, updarea included, so that an
  // ascending pass finds its next panels in memory.
  if (mode == 1) {
    int32_t end = j;
    int64_t total = 0;
    while (end < e->order) {
      const int64_t b = block_size(e, end);
      if (end > j && total + b > s->capacity) break;
      total += b;
      end = last_of(e, end) + 1;
    }
    // Emptied before the read, so a failed read cannot leave old bounds over overwritten data.
    s->buffirst = s->bufend = -1;
    *status = barooc_read(s, 0, e->colstart[j], e->colstart[end] - e->colstart[j], s->buffer, clk);
    if (*status != 0) return nullptr;
    s->buffirst = j;
    s->bufend = end;
    return s->buffer + off;
  }
  // For descending passes the window ends with panel j and grows towards lower columns.
  if (mode == 2) {
    const int32_t end = last_of(e, j) + 1;
    int32_t first = j;
    int64_t total = block_size(e, j);
    while (first > 0) {
      const int32_t prev = e->panelmap[first - 1] < first - 1 ? e->panelmap[first - 1] : first - 1;
      const int64_t b = block_size(e, prev);
      if (total + b > s->capacity) break;
      total += b;
      first = prev;
    }
    s->buffirst = s->bufend = -1;
    *status = barooc_read(s, 0, e->colstart[first], e->colstart[end] - e->colstart[first], s->buffer, clk);
    if (*status != 0) return nullptr;
    s->buffirst = first;
    s->bufend = end;
    return s->buffer + (e->colstart[j] - e->colstart[first]) + off;
  }
  return nullptr;
}

namespace {

// Fitting stretch [j0, r]: factored in the buffer, then the contribution of
// r's subtree to the panels above goes to the update stream.
int fitting_stretch(CholeskyEngine *e, int32_t j0, int32_t *next, int64_t *updpos, DetClock *clk) {
  OocStore *s = e->store;
  const int32_t N = e->order;
  // The stretch ends with the first class 1 root from j0 on. If there is none, it runs to N and no
  // contribution has to be stored.
  int32_t r = j0;
  while (r < N && s->panelclass[r] != 1) r = last_of(e, r) + 1;
  const int32_t end = r < N ? last_of(e, r) + 1 : N;
  s->buffirst = j0;
  s->bufend = end;
  // Shifted so that colstart positions of the factor stream can index the buffer directly.
  double *base = s->buffer - e->colstart[j0];
  for (int32_t j = j0; j < end; j = last_of(e, j) + 1) {
    const int32_t w = last_of(e, j) - j + 1, c = e->colcount[j], lastcol = j + w - 1;
    const int32_t *R = e->colrows[j];
    double *B = base + e->colstart[j];
    if (stop_requested(e) != 0) return e->status;
    for (int32_t p = 0; p < c; ++p) e->posmap[R[p]] = p;
    std::memset(B, 0, size_t(block_size(e, j)) * sizeof(double));
    edfactor_assemble(e, j, c, w, R, B, clk);
    // Each source panel is applied with its rows p0 to p1 that fall into panel j. The sources are
    // descendants of j, so they are still in the buffer.
    for (int64_t q = e->updbeg[j]; q < e->updbeg[j + 1]; ++q) {
      const int32_t src = e->updsrc[q], p0 = e->updpos[q];
      const int32_t ws = last_of(e, src) - src + 1, cs = e->colcount[src];
      const int32_t *Rs = e->colrows[src];
      int32_t p1 = p0;
      while (p1 < cs && Rs[p1] <= lastcol) ++p1;
      edfactor_update(e->kernelchoice, cs, ws, Rs, base + e->colstart[src] + row_offset(e, src, p0), w, B,
                      e->pivots + src, p0, p1, e->posmap, e->idxmap, e->work, e->prodwork, e->runopts, clk);
    }
    edfactor_panel(j, c, w, B, e->pivots, e->work, e->work + w, e, clk);
    const int st = barooc_write(s, 0, e->colstart[j], block_size(e, j), B, clk);
    if (st != 0) return st;
  }
  *next = end;
  if (r >= N) return 0;
  // Update matrix of r, run by run of its lower rows.
  const int32_t wr = last_of(e, r) - r + 1, cr = e->colcount[r];
  const int32_t *Rr = e->colrows[r];
  s->updstart[r] = *updpos;
  // r's lower triangle is cut where its rows pass to another panel T, giving one packed trapezoid
  // per run. For 5 rows in runs of 2 and 3 the lengths are 10 - 1 = 9 and 9 - 3 = 6, together the
  // 15 counted in updatesize.
  for (int32_t a = wr; a < cr;) {
    const int32_t T = e->panelmap[Rr[a]] < Rr[a] ? e->panelmap[Rr[a]] : Rr[a];
    const int32_t Tl = last_of(e, T);
    int32_t b = a;
    while (b < cr && Rr[b] <= Tl) ++b;
    const int32_t k = b - a, Rn = cr - a;
    const int64_t len = int64_t(Rn) * k - int64_t(k) * (k - 1) / 2;
    if (stop_requested(e) != 0) return e->status;
    std::memset(s->updarea, 0, size_t(len) * sizeof(double));
    // Positions count from row a of r, not from the start of T, because the trapezoid has just
    // these rows.
    for (int32_t i = 0; i < Rn; ++i) e->posmap[Rr[a + i]] = i;
    for (int64_t q = e->updbeg[T]; q < e->updbeg[T + 1]; ++q) {
      const int32_t src = e->updsrc[q], p0 = e->updpos[q];
      // Panels outside the stretch reach T on their own path; adding them here would count them
      // twice.
      if (src < j0 || src >= end) continue;
      const int32_t ws = last_of(e, src) - src + 1, cs = e->colcount[src];
      const int32_t *Rs = e->colrows[src];
      int32_t p1 = p0;
      while (p1 < cs && Rs[p1] <= Tl) ++p1;
      edfactor_update(e->kernelchoice, cs, ws, Rs, base + e->colstart[src] + row_offset(e, src, p0), k,
                      s->updarea, e->pivots + src, p0, p1, e->posmap, e->idxmap, e->work, e->prodwork,
                      e->runopts, clk);
    }
    const int st = barooc_write(s, 1, *updpos, len, s->updarea, clk);
    if (st != 0) return st;
    *updpos += len;
    a = b;
  }
  return 0;
}

// Streaming group of class-2 panels [g0, g1).
int streaming_group(CholeskyEngine *e, int32_t g0, int32_t *next, DetClock *clk) {
  OocStore *s = e->store;
  const int32_t N = e->order;
  // Cutting at the budget keeps updarea free for the blocks and contributions read while the group
  // fills the buffer.
  const int32_t g1 = group_end(e, s->budget, g0, s->panelclass);
  s->buffirst = g0;
  s->bufend = g1;
  // A source marked g0 has been applied to all its targets in this group. The reset also wipes the
  // subtree sizes left by barooc_classes.
  for (int32_t j = 0; j <= N; ++j) s->applied[j] = -1;
  double *base = s->buffer - e->colstart[g0];
  // The whole group is assembled first, since a source updates later panels of the group as soon
  // as it is first met.
  for (int32_t j = g0; j < g1; j = last_of(e, j) + 1) {
    const int32_t w = last_of(e, j) - j + 1, c = e->colcount[j];
    double *B = base + e->colstart[j];
    std::memset(B, 0, size_t(block_size(e, j)) * sizeof(double));
    edfactor_assemble(e, j, c, w, e->colrows[j], B, clk);
  }
  for (int32_t j = g0; j < g1; j = last_of(e, j) + 1) {
    if (stop_requested(e) != 0) return e->status;
    for (int64_t q = e->updbeg[j]; q < e->updbeg[j + 1]; ++q) {
      const int32_t src = e->updsrc[q], p0 = e->updpos[q];
      const int32_t cls = s->panelclass[src];
      // What a class 0 source adds is already part of the contribution stored for its class 1
      // root.
      if (cls == 0 || s->applied[src] == g0) continue;
      const int32_t ws = last_of(e, src) - src + 1, cs = e->colcount[src];
      const int32_t *Rs = e->colrows[src];
      const double *rows = nullptr;
      if (cls == 2) {
        // A source inside the group precedes j and is already factored in the buffer. An earlier
        // one is read once, from row p0 on, for all its targets here.
        if (src >= g0) {
          rows = base + e->colstart[src] + row_offset(e, src, p0);
        } else {
          const int st = barooc_read(s, 0, e->colstart[src] + row_offset(e, src, p0),
                                     block_size(e, src) - row_offset(e, src, p0), s->updarea, clk);
          if (st != 0) return st;
          rows = s->updarea;
        }
      }
      const int64_t D = cs - ws;
      for (int32_t a = p0; a < cs && Rs[a] < g1;) {
        const int32_t T = e->panelmap[Rs[a]] < Rs[a] ? e->panelmap[Rs[a]] : Rs[a];
        const int32_t Tl = last_of(e, T), wt = Tl - T + 1;
        int32_t b = a;
        while (b < cs && Rs[b] <= Tl) ++b;
        const int32_t *RT = e->colrows[T];
        for (int32_t p = 0; p < e->colcount[T]; ++p) e->posmap[RT[p]] = p;
        double *BT = base + e->colstart[T];
        if (cls == 2) {
          edfactor_update(e->kernelchoice, cs, ws, Rs, rows + int64_t(a - p0) * ws, wt, BT, e->pivots + src, a,
                          b, e->posmap, e->idxmap, e->work, e->prodwork, e->runopts, clk);
        } else {
          // The run starts after u columns of the stored triangle. With D = 5 and u = 2 the offset
          // is 10 - 1 = 9, where fitting_stretch put its second run; both cut runs at the same
          // panel borders, so the packing agrees.
          const int64_t u = a - ws, k = b - a, Rn = cs - a;
          const int64_t len = Rn * k - k * (k - 1) / 2;
          const int st = barooc_read(s, 1, s->updstart[src] + u * D - u * (u - 1) / 2, len, s->updarea, clk);
          if (st != 0) return st;
          edfactor_scatter_update(int32_t(Rn), int32_t(k), Rs + a, s->updarea, wt, BT, e->idxmap, e->posmap, clk);
        }
        a = b;
      }
      s->applied[src] = g0;
    }
    const int32_t w = last_of(e, j) - j + 1, c = e->colcount[j];
    double *B = base + e->colstart[j];
    // Each source of j has been applied by now, in this turn or when an earlier panel of the group
    // met it.
    edfactor_panel(j, c, w, B, e->pivots, e->work, e->work + w, e, clk);
    const int st = barooc_write(s, 0, e->colstart[j], block_size(e, j), B, clk);
    if (st != 0) return st;
  }
  *next = g1;
  return 0;
}

}  // namespace

// updpos carries the length of the update stream from one stretch to the next, so contributions
// lie in the order of their roots.
int barooc_factor(CholeskyEngine *e, DetClock *clk) {
  OocStore *s = e->store;
  const int32_t N = e->order;
  int64_t updpos = 0;
  for (int32_t j = 0; j < N;) {
    int32_t next = j;
    const int st = s->panelclass[j] == 2 ? streaming_group(e, j, &next, clk)
                                          : fitting_stretch(e, j, &next, &updpos, clk);
    if (st != 0) return st;
    j = next;
  }
  s->buffirst = s->bufend = -1;
  return 0;
}

// Clearing the slots and the directory name leaves nothing for a second call to do. The memory
// stays until barooc_release.
void barooc_close(OocStore *s, DetClock *) {
  if (s == nullptr) return;
  const int64_t nf = s->nfactorfiles + s->nupdatefiles;
  if (s->files != nullptr)
    for (int64_t k = 0; k < nf; ++k)
      if (s->files[k] != nullptr) {
        std::fclose(s->files[k]);
        s->files[k] = nullptr;
      }
  if (s->dir[0] != '\0') {
    for (int64_t k = 0; k < nf; ++k) {
      char name[600];
      file_name(s, k, name, sizeof name);
      utildisk_unlink(name);
    }
    utildisk_rmdir(s->dir);
    s->dir[0] = '\0';
  }
  s->buffirst = s->bufend = -1;
}

// Closes files that are still open but does not delete them. updarea lies inside buffer and is not
// freed separately.
void barooc_release(ZLVENV *env, OocStore *s) {
  if (s == nullptr) return;
  Allocator *a = barinit_alloc(env);
  if (s->files != nullptr)
    for (int64_t k = 0; k < s->nfactorfiles + s->nupdatefiles; ++k)
      if (s->files[k] != nullptr) {
        std::fclose(s->files[k]);
        s->files[k] = nullptr;
      }
  zlvsys_free(a, &s->files);
  zlvsys_free(a, &s->panelclass);
  zlvsys_free(a, &s->buffer);
  zlvsys_free(a, &s->updstart);
  zlvsys_free(a, &s->applied);
  s->updarea = nullptr;
  s->nfactorfiles = s->nupdatefiles = 0;
}
