// MIP-start files read back as the problem's MIP starts.
#include "zelvo/fileio/mstread.h"

#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/fileio/xmlread.h"
#include "zelvo/mip/mipstart.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// The first capacity for starts. The reader gets it by address with the arrays, so a document with
// more starts is not refused for it.
constexpr int32_t kInitialStarts = 50;

// The reader's arrays, freed on every path.
struct ReadArrays {
  // The allocator comes first because the destructor passes it to each free. An array the reader
  // never filled is still null there.
  Allocator *a;
  int64_t *begins = nullptr;
  int32_t *indices = nullptr;
  double *values = nullptr;
  int32_t *efforts = nullptr;
  int32_t *levels = nullptr;
  char **names = nullptr;
  char *store = nullptr;
  const char **colnames = nullptr;
  explicit ReadArrays(Allocator *al) : a(al) {}
  ~ReadArrays() {
    zlvsys_free(a, &begins);
    zlvsys_free(a, &indices);
    zlvsys_free(a, &values);
    zlvsys_free(a, &efforts);
    zlvsys_free(a, &levels);
    zlvsys_free(a, &names);
    zlvsys_free(a, &store);
    zlvsys_free(a, &colnames);
  }
};

void warn_none(ZLVENV *env) {
  message_printf(env, env_warning_channel(env),
                 "Warning: no MIP start values read, no MIP start loaded.\n");
}

// A non-null path selects the file and data is then ignored; otherwise the memory block is read. A
// null block of length 0 is replaced by the address of a static byte, so the stream still gets a
// valid pointer.
int read_stream(ZLVENV *env, ZLVLP *lp, const char *path, const void *data, int64_t length) {
  static const unsigned char empty = 0;
  ZLVFILE *stream = nullptr;
  int s = path != nullptr
              ? zlvio_open_stream(env->allocator, env, path, nullptr, nullptr, nullptr, nullptr,
                                  "rb", ".mst", 0, nullptr, "no_encoding",
                                  ZLVIO_COMPRESS_DETECT, &stream)
              : zlvio_open_stream(env->allocator, env, nullptr, data != nullptr ? data : &empty,
                                  nullptr, nullptr, nullptr, "rb", nullptr, uint64_t(length),
                                  nullptr, "no_encoding", ZLVIO_COMPRESS_DETECT, &stream);
  if (s != 0) return s;
  s = xmlread_read_solutions(env, lp, stream);
  return zlvio_close_stream(env->allocator, s, &stream);
}

}  // namespace

int xmlread_read_solutions(ZLVENV *env, ZLVLP *lp, ZLVFILE *stream) {
  // The column count, the names and the types below come from lpdata, so pending changes to the
  // problem must be applied first.
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  Allocator *a = env->allocator;
  ReadArrays arr(a);
  int32_t start_cap = kInitialStarts;
  // Sizes are kept at 1 or more, so that a problem without columns does not ask for zero bytes and
  // take a null answer for a lack of memory.
  int64_t entry_cap = n > 0 ? n : 1;
  arr.begins = static_cast<int64_t *>(zlvsys_malloc(a, sizeof(int64_t) * size_t(start_cap)));
  arr.efforts = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(start_cap)));
  arr.levels = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(start_cap)));
  arr.indices = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(entry_cap)));
  arr.values = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(entry_cap)));
  if (d->colnames != nullptr) {
    arr.colnames = static_cast<const char **>(zlvsys_malloc(a, sizeof(char *) * size_t(n > 0 ? n : 1)));
    if (arr.colnames == nullptr) return 1001;
    for (int32_t j = 0; j < n; ++j) {
      const char *t = nameset_getname(d->colnames, j);
      // A column without a name is entered as an empty string, which keeps position j of the table
      // for column j.
      arr.colnames[j] = t != nullptr ? t : "";
    }
  }
  // One test covers the five arrays, as an early return leaves the freeing to the destructor of
  // arr.
  if (arr.begins == nullptr || arr.efforts == nullptr || arr.levels == nullptr ||
      arr.indices == nullptr || arr.values == nullptr)
    return 1001;
  int32_t mcnt = 0;
  int64_t nzcnt = 0;
  s = xmlread_read_mipstarts(env, stream, n, arr.colnames, &mcnt, &nzcnt, &arr.begins,
                             &arr.indices, &arr.values, &arr.efforts, &arr.levels, &arr.names,
                             &arr.store, &start_cap, &entry_cap);
  if (s != 0) return s;
  // Every entry the document gives is a column of the problem.
  for (int64_t q = 0; q < nzcnt; ++q)
    if (arr.indices[q] < 0 || arr.indices[q] >= n) return 1200;
  // The old starts are removed only after the whole document was read and its indices checked,
  // which is what keeps them in place when the reader fails.
  const int32_t have = mipstart_getnummipstarts(env, lp, &s);
  if (s != 0) return s;
  if (have > 0 && (s = mipstart_delmipstarts(env, lp, 0, have - 1)) != 0) return s;
  if (mcnt == 0) {
    warn_none(env);
    return 0;
  }
  // Scratch for one start with the columns its write level leaves out.
  int32_t *ind = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(n > 0 ? n : 1)));
  double *val = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(n > 0 ? n : 1)));
  // The marks must be all zero when a start begins. The loop below clears the ones it set, which
  // costs the start's length and not n.
  char *listed = static_cast<char *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), 1));
  if (ind == nullptr || val == nullptr || listed == nullptr) s = 1001;
  bool first_empty = false;
  for (int32_t k = 0; s == 0 && k < mcnt; ++k) {
    // A start ends where the next begins, and the last one ends at nzcnt. With begins 0 and 3 and
    // nzcnt 5, the starts take entries 0 to 2 and 3 to 4.
    const int64_t b = arr.begins[k], e = k + 1 < mcnt ? arr.begins[k + 1] : nzcnt;
    // Emptiness is judged by the document's own entries, before any zeros are filled in.
    if (k == 0) first_empty = e <= b;
    const int32_t level = arr.levels[k];
    int32_t cnt = 0;
    // Repeated columns merge inside the start (the last value wins).
    for (int64_t q = b; q < e && cnt < n; ++q) {
      ind[cnt] = arr.indices[q];
      val[cnt++] = arr.values[q];
      listed[arr.indices[q]] = 1;
    }
    // Level 3 adds a zero for each column not listed, level 4 just for those that are not
    // continuous. With types C, B, I, C and column 1 listed, level 3 adds columns 0, 2 and 3, and
    // level 4 adds column 2. Without a type array level 4 adds nothing.
    if (level == 3 || level == 4)
      for (int32_t j = 0; j < n && cnt < n; ++j)
        if (!listed[j] && (level == 3 || (d->ctype != nullptr && d->ctype[j] != 'C'))) {
          ind[cnt] = j;
          val[cnt++] = 0.0;
        }
    for (int64_t q = b; q < e; ++q) listed[arr.indices[q]] = 0;
    // Starts are added one at a time, so the array of begins is this single zero.
    const int64_t zero = 0;
    const char *name = arr.names != nullptr ? arr.names[k] : nullptr;
    s = mipstart_addmipstarts(env, lp, 1, cnt, &zero, ind, val, &arr.efforts[k],
                              name != nullptr ? &name : nullptr);
  }
  zlvsys_free(a, &ind);
  zlvsys_free(a, &val);
  zlvsys_free(a, &listed);
  if (s == 0 && first_empty) warn_none(env);
  return s;
}

int rwutil_readcopymipstarts(ZLVENV *env, ZLVLP *lp, const char *filename) {
  if (filename == nullptr) return 1004;
  return read_stream(env, lp, filename, nullptr, 0);
}

int mstread_readcopymipstarts_ext(ZLVENV *env, ZLVLP *lp, const void *data, int64_t length) {
  if (length < 0) length = 0;
  // A null block is accepted only with length 0; a negative length has already become 0 above.
  if (data == nullptr && length > 0) return 1004;
  return read_stream(env, lp, nullptr, data, length);
}
