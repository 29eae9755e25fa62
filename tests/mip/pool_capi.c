/* A user's program in plain C on p0033: solution-pool filters added, read,
 * named and deleted, written to filter files and read back from a file, a
 * compressed file and memory; the filter-file errors; and the pool queries
 * before any MIP run. Links only the shared library and the public header. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "zelvo.h"
#include "support/capi_check.h"

/* One filter as the API returns it. */
typedef struct {
  int type, nz;
  double lo, up;
  int ind[8];
  double val[8], ref[8];
  char name[32];
} Filter;

static void read_filters(ZLVENVptr env, ZLVLPptr lp, Filter *f, int *count) {
  *count = ZLVgetsolnpoolnumfilters(env, lp);
  for (int i = 0; i < *count && i < 4; ++i) {
    int sur = 0;
    memset(&f[i], 0, sizeof f[i]);
    CHECK(ZLVEgetsolnpoolfilter(env, lp, &f[i].type, &f[i].lo, &f[i].up, &f[i].nz, f[i].ind, f[i].val,
                                f[i].ref, 8, &sur, i) == 0);
    ZLVSIZE nsur = 0;
    CHECK(ZLVgetsolnpoolfiltername(env, lp, f[i].name, sizeof f[i].name, &nsur, i) == 0);
  }
}

static int same_filters(const Filter *a, int na, const Filter *b, int nb) {
  if (na != nb) return 0;
  for (int i = 0; i < na; ++i) {
    if (a[i].type != b[i].type || a[i].nz != b[i].nz || a[i].lo != b[i].lo || a[i].up != b[i].up ||
        strcmp(a[i].name, b[i].name) != 0)
      return 0;
    for (int k = 0; k < a[i].nz; ++k)
      if (a[i].ind[k] != b[i].ind[k] || a[i].val[k] != b[i].val[k] || (a[i].type == 1 && a[i].ref[k] != b[i].ref[k]))
        return 0;
  }
  return 1;
}

static int read_memory(ZLVENVptr env, ZLVLPptr lp, const char *text) {
  return ZLVEreadcopysolnpoolfilters(env, lp, "mem.flt", (const ZLVBYTE *)text, (ZLVLONG)strlen(text));
}

int main(void) {
  char path[8192];
  if (!data_path(path, sizeof path, "miplib3/p0033.mps.gz")) return 1;
  int status = -1;
  ZLVENVptr env = ZLVopenZELVO(&status);
  if (env == NULL || status != 0) return 1;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "p0033");
  CHECK(ZLVreadcopyprob(env, lp, path, NULL) == 0);
  CHECK(ZLVgetnumcols(env, lp) == 33);

  /* Before any MIP run: no solutions, no pool; index -1 is the plain query. */
  CHECK(ZLVgetsolnpoolnumsolns(env, lp) == 0);
  double mean = 0, x[33], obj = 0;
  CHECK(ZLVgetsolnpoolmeanobjval(env, lp, &mean) == 3024);
  CHECK(ZLVgetsolnpoolmeanobjval(env, lp, NULL) == 1004);
  CHECK(ZLVgetsolnpoolx(env, lp, -1, x, 0, 32) == ZLVgetx(env, lp, x, 0, 32));
  CHECK(ZLVgetsolnpoolobjval(env, lp, -1, &obj) == ZLVgetobjval(env, lp, &obj));
  CHECK(ZLVgetsolnpoolx(env, lp, 0, x, 0, 32) == 3024);
  ZLVLPptr plain = ZLVcreateprob(env, &status, "lp");
  double c1 = 1, zero = 0, ten = 10;
  CHECK(ZLVnewcols(env, plain, 1, &c1, &zero, &ten, NULL, NULL) == 0);
  CHECK(ZLVgetsolnpoolnumsolns(env, plain) == 0);
  CHECK(ZLVgetsolnpoolmeanobjval(env, plain, &mean) == 3003);

  /* Filters: two without names, then a named one. */
  int ind[3] = {0, 1, 2};
  double ref[3] = {1, 0, 1}, w[3] = {2, 0.5, 3};
  CHECK(ZLVaddsolnpooldivfilter(env, lp, 0, 2, 3, ind, NULL, ref, NULL) == 0);
  CHECK(ZLVaddsolnpoolrngfilter(env, lp, -1e20, 500, 2, ind, w, NULL) == 0);
  ZLVSIZE nsur = 0;
  char name[32];
  CHECK(ZLVgetsolnpoolfiltername(env, lp, name, sizeof name, &nsur, 0) == 1219);
  CHECK(ZLVaddsolnpoolrngfilter(env, lp, 1.5, 1e20, 1, ind + 2, w + 2, "budget") == 0);
  CHECK(ZLVgetsolnpoolfiltername(env, lp, name, sizeof name, &nsur, 0) == 0 && strcmp(name, "f1") == 0);
  int which = -1, type = 0;
  CHECK(ZLVgetsolnpoolfilterindex(env, lp, "budget", &which) == 0 && which == 2);
  CHECK(ZLVgetsolnpoolfilterindex(env, lp, "none", &which) == 1210);
  CHECK(ZLVgetsolnpoolfiltertype(env, lp, &type, 1) == 0 && type == 2);
  double lo = 0, up = 0, wv[3], rv[3];
  int nz = 0, gi[3], sur = 0;
  CHECK(ZLVgetsolnpooldivfilter(env, lp, &lo, &up, &nz, gi, wv, rv, 3, &sur, 0) == 0);
  CHECK(nz == 3 && wv[1] == 1.0 && rv[2] == 1 && up == 2);
  CHECK(ZLVgetsolnpooldivfilter(env, lp, &lo, &up, &nz, gi, wv, rv, 0, &sur, 0) == 1207 && sur == -3);
  CHECK(ZLVdelsolnpoolfilters(env, lp, 1, 3) == 1200);
  CHECK(ZLVgetsolnpoolnumfilters(env, lp) == 3);
  /* A general integer in a diversity filter. */
  int col = 5;
  char ctI = 'I';
  CHECK(ZLVchgctype(env, lp, 1, &col, &ctI) == 0);
  CHECK(ZLVaddsolnpooldivfilter(env, lp, 0, 1, 1, &col, NULL, ref, NULL) == 3414);
  CHECK(ZLVgetsolnpoolnumfilters(env, lp) == 3);

  /* Written and read back from a file, a compressed file and memory. */
  Filter before[4], after[4];
  int nb = 0, na = 0;
  read_filters(env, lp, before, &nb);
  char base[] = "/tmp/poolcapiXXXXXX";
  int fd = mkstemp(base);
  if (fd < 0) return 2;
  close(fd);
  char file[64], gz[64];
  snprintf(file, sizeof file, "%s.flt", base);
  snprintf(gz, sizeof gz, "%s.flt.gz", base);
  CHECK(ZLVfltwrite(env, lp, file) == 0);
  CHECK(ZLVfltwrite(env, lp, gz) == 0);
  CHECK(ZLVdelsolnpoolfilters(env, lp, 0, 2) == 0);
  CHECK(ZLVgetsolnpoolnumfilters(env, lp) == 0);
  CHECK(ZLVreadcopysolnpoolfilters(env, lp, file) == 0);
  read_filters(env, lp, after, &na);
  CHECK(same_filters(before, nb, after, na));
  CHECK(ZLVreadcopysolnpoolfilters(env, lp, gz) == 0);
  read_filters(env, lp, after, &na);
  CHECK(same_filters(before, nb, after, na));
  FILE *in = fopen(file, "rb");
  char text[4096];
  size_t len = in != NULL ? fread(text, 1, sizeof text - 1, in) : 0;
  if (in != NULL) fclose(in);
  text[len] = 0;
  CHECK(strstr(text, "DIVFILTER  f1  0  2\n") != NULL);
  CHECK(strstr(text, "RNGFILTER  f2  -inf  500\n") != NULL);
  CHECK(strstr(text, "RNGFILTER  budget  1.5  inf\n") != NULL);
  CHECK(read_memory(env, lp, text) == 0);
  read_filters(env, lp, after, &na);
  CHECK(same_filters(before, nb, after, na));

  /* Files that do not parse; each leaves the filters as they were. */
  const struct {
    const char *text;
    int status;
  } errors[] = {
      {"ROWS\n", 1441},
      {"NAME x\nRNGFILTER  r1  -INF\n C157 1\nENDATA\n", 1553},
      {"NAME x\nDIVFILTER\nENDATA\n", 1617},
      {"NAME x\n C157 1\nRNGFILTER  r1  0  1\nENDATA\n", 1553},
  };
  for (size_t k = 0; k < sizeof errors / sizeof errors[0]; ++k) {
    CHECK(read_memory(env, lp, errors[k].text) == errors[k].status);
    read_filters(env, lp, after, &na);
    CHECK(same_filters(before, nb, after, na));
  }
  /* A filter the pool refuses (a general integer in a diversity filter)
   * ends the loading: the old filters are gone, the ones before it stay. */
  CHECK(read_memory(env, lp, "NAME x\nRNGFILTER  r1  0  1\n C157 1\nDIVFILTER  d1  0  1\n C162 1 1\n"
                             "RNGFILTER  r2  0  1\n C157 1\nENDATA\n") == 3414);
  read_filters(env, lp, after, &na);
  CHECK(na == 1 && after[0].type == 2 && after[0].nz == 1 && strcmp(after[0].name, "r1") == 0);
  CHECK(read_memory(env, plain, "NAME x\nENDATA\n") == 1219);
  /* A file without filters replaces them all. */
  CHECK(read_memory(env, lp, "NAME x\nENDATA\n") == 0);
  CHECK(ZLVgetsolnpoolnumfilters(env, lp) == 0);

  remove(file);
  remove(gz);
  remove(base);
  ZLVfreeprob(env, &plain);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  if (failures != 0) fprintf(stderr, "%d checks failed\n", failures);
  return failures == 0 ? 0 : 1;
}
