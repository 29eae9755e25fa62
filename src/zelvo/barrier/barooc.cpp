// Out-of-core factor store. The factor stream holds panel j's block at
// position colstart[j], cut into files of `chunk` doubles. The
// factorisation streams every panel: consecutive panels whose blocks fit
// the budget form a group held in the buffer; sources outside the group are
// read back from the factor stream one block part at a time.
#include "zelvo/barrier/barooc.h"

#include <cmath>
#include <cstring>

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/edfactor.h"
#include "zelvo/barrier/edinit.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/utildisk.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

inline int32_t last_of(const CholeskyEngine *e, int32_t j) {
  return e->panelmap[j] >= j ? e->panelmap[j] : j;
}

inline int64_t block_size(const CholeskyEngine *e, int32_t j) {
  const int64_t w = last_of(e, j) - j + 1, c = e->colcount[j];
  return c * w - w * (w - 1) / 2;
}

inline int64_t row_offset(const CholeskyEngine *e, int32_t j, int32_t a) {
  const int64_t w = last_of(e, j) - j + 1;
  return a < w ? int64_t(a) * (a + 1) / 2 : w * (w + 1) / 2 + (a - w) * w;
}

void file_name(const OocStore *s, int64_t k, char *out, size_t cap) {
  std::snprintf(out, cap, "%s/zlvtmp%lld", s->dir, static_cast<long long>(k));
}

}  // namespace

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

int barooc_open(ZLVENV *env, CholeskyEngine *e, OocStore *s) {
  Allocator *a = barinit_alloc(env);
  const int32_t N = e->order;
  s->factorsize = e->lnz;
  double f = 131072.0 * zlvparams_dbl_or(env, ZLV_PARAM_WORKMEM, 2048.0);
  const int display = zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1);
  if (2.0 * double(e->maxblock) > f) {
    f = 2.0 * double(e->maxblock);
    if (display != 0)
      message_printf(env, env_warning_channel(env),
                     "Warning: not enough working storage allocated, increasing to %.2fMB\n", f / 131072.0);
  }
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
  s->updarea = s->buffer + s->budget;
  // Every panel is streamed (class 2): no subtree update matrices.
  for (int32_t j = 0; j < N; ++j) s->panelclass[j] = -1;
  for (int32_t j = 0; j < N; j = last_of(e, j) + 1) s->panelclass[j] = 2;
  s->updatesize = 0;
  char workdir[1024] = ".";
  if (zlvparams_get_str(env, ZLV_PARAM_WORKDIR, workdir) != 0) std::strcpy(workdir, ".");
  const int st = utildisk_make_temp_dir(env, workdir, "zlv", sizeof s->dir, s->dir);
  if (st != 0) {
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
  if (s->chunk < e->maxblock) s->chunk = e->maxblock;
  if (s->chunk < 1) s->chunk = 1;
  s->nfactorfiles = (s->factorsize + s->chunk - 1) / s->chunk;
  s->nupdatefiles = (s->updatesize + s->chunk - 1) / s->chunk;
  const int64_t nf = s->nfactorfiles + s->nupdatefiles;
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
    if (std::fflush(fp) != 0) return 1803;
    data += n;
    count -= n;
    ++k;
    off = 0;
  }
  return 0;
}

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
  if (mode == 1) {
    int32_t end = j;
    int64_t total = 0;
    while (end < e->order) {
      const int64_t b = block_size(e, end);
      if (end > j && total + b > s->capacity) break;
      total += b;
      end = last_of(e, end) + 1;
    }
    s->buffirst = s->bufend = -1;
    *status = barooc_read(s, 0, e->colstart[j], e->colstart[end] - e->colstart[j], s->buffer, clk);
    if (*status != 0) return nullptr;
    s->buffirst = j;
    s->bufend = end;
    return s->buffer + off;
  }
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

int barooc_factor(CholeskyEngine *e, DetClock *clk) {
  OocStore *s = e->store;
  const int32_t N = e->order;
  s->buffirst = s->bufend = -1;
  for (int32_t g0 = 0; g0 < N;) {
    const int32_t g1 = barooc_group(e, s->budget, g0, clk);
    s->buffirst = g0;
    s->bufend = g1;
    double *base = s->buffer - e->colstart[g0];
    for (int32_t j = g0; j < g1; j = last_of(e, j) + 1) {
      const int32_t w = last_of(e, j) - j + 1, c = e->colcount[j];
      double *B = base + e->colstart[j];
      std::memset(B, 0, size_t(block_size(e, j)) * sizeof(double));
      edfactor_assemble(e, j, c, w, e->colrows[j], B, clk);
    }
    for (int32_t j = g0; j < g1; j = last_of(e, j) + 1) {
      const int32_t w = last_of(e, j) - j + 1, c = e->colcount[j], lastcol = j + w - 1;
      const int32_t *R = e->colrows[j];
      double *B = base + e->colstart[j];
      for (int32_t p = 0; p < c; ++p) e->posmap[R[p]] = p;
      for (int64_t q = e->updbeg[j]; q < e->updbeg[j + 1]; ++q) {
        const int32_t src = e->updsrc[q], p0 = e->updpos[q];
        const int32_t ws = last_of(e, src) - src + 1, cs = e->colcount[src];
        const int32_t *Rs = e->colrows[src];
        int32_t p1 = p0;
        while (p1 < cs && Rs[p1] <= lastcol) ++p1;
        const double *window;
        if (src >= g0) {
          window = base + e->colstart[src] + row_offset(e, src, p0);
        } else {
          const int64_t at = e->colstart[src] + row_offset(e, src, p0);
          const int st = barooc_read(s, 0, at, block_size(e, src) - row_offset(e, src, p0), s->updarea, clk);
          if (st != 0) return st;
          window = s->updarea;
        }
        edfactor_update(e->kernelchoice, cs, ws, Rs, window, w, B, e->pivots + src, p0, p1, e->posmap,
                        e->idxmap, e->work, e->prodwork, e->runopts, clk);
      }
      edfactor_panel(j, c, w, B, e->pivots, e->work, e->work + w, e, clk);
      const int st = barooc_write(s, 0, e->colstart[j], block_size(e, j), B, clk);
      if (st != 0) return st;
    }
    g0 = g1;
  }
  s->buffirst = s->bufend = -1;
  return 0;
}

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

void barooc_release(ZLVENV *env, OocStore *s) {
  if (s == nullptr) return;
  Allocator *a = barinit_alloc(env);
  zlvsys_free(a, &s->files);
  zlvsys_free(a, &s->panelclass);
  zlvsys_free(a, &s->buffer);
  zlvsys_free(a, &s->updstart);
  zlvsys_free(a, &s->applied);
  s->updarea = nullptr;
  s->nfactorfiles = s->nupdatefiles = 0;
}
