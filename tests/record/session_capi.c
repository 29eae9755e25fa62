/* A user's program in plain C: the same session run unrecorded and with
 * the Record parameter on, in a private working directory. The results
 * agree, one recording database is made, and its rows, rendered one line
 * per row, equal the listing written out below. The program links only the
 * shared library; it reads the database through the SQLite C API loaded at
 * run time. */
#define _DEFAULT_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <sqlite3.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "support/capi_check.h"
#include "zelvo.h"

struct results {
  int status[12];
  double obj;
  double x[3];
  char store[16];
  ZLVLSIZE surplus;
};

/* The handles of the recorded run, to print addresses by name. */
struct handles {
  ZLVENVptr env;
  ZLVENVptr *env_var;
  ZLVLPptr lp;
  ZLVPARAMSETptr ps;
};

static ZLVENVptr session_env;

static void session(int record, const char *model, struct results *r, struct handles *h) {
  int st = -1;
  memset(r, 0, sizeof *r);
  session_env = ZLVopenZELVO(&st);
  CHECK(session_env != NULL);
  if (session_env == NULL) return;
  ZLVENVptr env = session_env;
  h->env = env;
  h->env_var = &session_env;
  if (record) CHECK(ZLVsetintparam(env, ZLV_PARAM_RECORD, 1) == 0);
  ZLVLPptr lp = ZLVcreateprob(env, &r->status[0], "afiro");
  h->lp = lp;
  r->status[1] = ZLVreadcopyprob(env, lp, model, NULL);
  r->status[2] = ZLVlpopt(env, lp);
  r->status[3] = ZLVgetobjval(env, lp, &r->obj);
  r->status[4] = ZLVSgetx(env, lp, r->x, 0, 2);
  char *names[1] = {NULL};
  r->status[5] = ZLVLgetcolname(env, lp, names, r->store, sizeof r->store, &r->surplus, 0, 0);
  CHECK(names[0] == r->store);
  ZLVPARAMSETptr ps = ZLVparamsetcreate(env, &r->status[6]);
  h->ps = ps;
  r->status[7] = ZLVparamsetaddint(env, ps, ZLV_PARAM_THREADS, 2);
  r->status[8] = ZLVparamsetfree(env, &ps);
  r->status[9] = ZLVwriteprob(env, lp, "afiro.lp", NULL);
  r->status[10] = ZLVfreeprob(env, &lp);
  r->status[11] = ZLVcloseZELVO(&session_env);
}

static int databases(char *first, size_t size) {
  int n = 0;
  DIR *d = opendir(".");
  struct dirent *e;
  while (d != NULL && (e = readdir(d)) != NULL)
    if (strncmp(e->d_name, "zelvo.db.", 9) == 0) {
      if (n++ == 0 && first != NULL) snprintf(first, size, "%s", e->d_name);
    }
  if (d != NULL) closedir(d);
  return n;
}

static void clean(const char *dir) {
  DIR *d = opendir(dir);
  struct dirent *e;
  char path[4200];
  while (d != NULL && (e = readdir(d)) != NULL) {
    if (e->d_name[0] == '.') continue;
    snprintf(path, sizeof path, "%s/%s", dir, e->d_name);
    unlink(path);
  }
  if (d != NULL) closedir(d);
  rmdir(dir);
}

/* ---- Reading the database ---------------------------------------------- */

struct sql {
  int (*open_v2)(const char *, sqlite3 **, int, const char *);
  int (*close)(sqlite3 *);
  int (*prepare_v2)(sqlite3 *, const char *, int, sqlite3_stmt **, const char **);
  int (*bind_int64)(sqlite3_stmt *, int, sqlite3_int64);
  int (*step)(sqlite3_stmt *);
  int (*finalize)(sqlite3_stmt *);
  int (*column_type)(sqlite3_stmt *, int);
  sqlite3_int64 (*column_int64)(sqlite3_stmt *, int);
  double (*column_double)(sqlite3_stmt *, int);
  const unsigned char *(*column_text)(sqlite3_stmt *, int);
  int (*column_bytes)(sqlite3_stmt *, int);
};

static int load_sql(struct sql *q) {
  void *lib = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
  if (lib == NULL) return 0;
#define LOAD(field, name) *(void **)&q->field = dlsym(lib, name)
  LOAD(open_v2, "sqlite3_open_v2");
  LOAD(close, "sqlite3_close");
  LOAD(prepare_v2, "sqlite3_prepare_v2");
  LOAD(bind_int64, "sqlite3_bind_int64");
  LOAD(step, "sqlite3_step");
  LOAD(finalize, "sqlite3_finalize");
  LOAD(column_type, "sqlite3_column_type");
  LOAD(column_int64, "sqlite3_column_int64");
  LOAD(column_double, "sqlite3_column_double");
  LOAD(column_text, "sqlite3_column_text");
  LOAD(column_bytes, "sqlite3_column_bytes");
#undef LOAD
  return q->open_v2 && q->close && q->prepare_v2 && q->bind_int64 && q->step && q->finalize &&
         q->column_type && q->column_int64 && q->column_double && q->column_text && q->column_bytes;
}

struct text {
  char buf[16384];
  size_t len;
};

/* Appends n bytes, cut to the room left. */
static void put(struct text *t, const char *s, size_t n) {
  if (t->len >= sizeof t->buf - 1) return;
  const size_t room = sizeof t->buf - 1 - t->len;
  if (n > room) n = room;
  memcpy(t->buf + t->len, s, n);
  t->len += n;
  t->buf[t->len] = '\0';
}
static void puts_(struct text *t, const char *s) { put(t, s, strlen(s)); }

/* Addresses of the session's handles print as their names. */
static const struct handles *named;

static void put_value(struct sql *q, struct text *t, sqlite3_stmt *st, int col, const char *kind) {
  char b[64];
  if (q->column_type(st, col) == SQLITE_NULL) {
    puts_(t, "NULL");
  } else if (strcmp(kind, "DBL") == 0) {
    snprintf(b, sizeof b, "%.17g", q->column_double(st, col));
    puts_(t, b);
  } else if (strcmp(kind, "TXT") == 0) {
    /* NUL bytes inside a recorded buffer print as '~'. */
    const unsigned char *s = q->column_text(st, col);
    int n = q->column_bytes(st, col);
    puts_(t, "\"");
    for (int i = 0; i < n; ++i) put(t, s[i] != 0 ? (const char *)&s[i] : "~", 1);
    puts_(t, "\"");
  } else {
    int64_t v = q->column_int64(st, col);
    if (v != 0 && v == (int64_t)(intptr_t)named->env) puts_(t, "ENV");
    else if (v != 0 && v == (int64_t)(intptr_t)named->env_var) puts_(t, "ENVVAR");
    else if (v != 0 && v == (int64_t)(intptr_t)named->lp) puts_(t, "LP");
    else if (v != 0 && v == (int64_t)(intptr_t)named->ps) puts_(t, "PS");
    else {
      snprintf(b, sizeof b, "%lld", (long long)v);
      puts_(t, b);
    }
  }
}

static int value_column(const char *kind) {
  return strcmp(kind, "CHR") == 0 ? 1 : strcmp(kind, "DBL") == 0 ? 2 : strcmp(kind, "INT") == 0 ? 3 : 4;
}

/* One parameter's line: "p3 DBL_CONST_PTR in DBL [0,1.5]". */
static void put_param(struct sql *q, sqlite3 *db, struct text *t, sqlite3_stmt *ps, int64_t call) {
  const char *kind = (const char *)q->column_text(ps, 4) + strlen("ARG_TYPE_");
  char b[160];
  snprintf(b, sizeof b, "p%lld %s %s %s", (long long)q->column_int64(ps, 1),
           (const char *)q->column_text(ps, 2) + strlen("DATA_TYPE_"),
           q->column_int64(ps, 3) == 1 ? "in" : "out", kind);
  puts_(t, b);
  if (strcmp(kind, "NULL") != 0) {
    sqlite3_stmt *as = NULL;
    q->prepare_v2(db,
                  "SELECT param_index, chr_value, dbl_value, int_value, txt_value FROM arguments "
                  "WHERE call_id = ?1 AND param_id = ?2 ORDER BY param_index",
                  -1, &as, NULL);
    q->bind_int64(as, 1, call);
    q->bind_int64(as, 2, q->column_int64(ps, 0));
    int n = 0, scalar = 0;
    while (q->step(as) == SQLITE_ROW) {
      if (n == 0) {
        scalar = q->column_int64(as, 0) == -1;
        puts_(t, scalar ? " " : " [");
      } else {
        puts_(t, ",");
      }
      put_value(q, t, as, value_column(kind), kind);
      ++n;
    }
    if (n > 0 && !scalar) puts_(t, "]");
    q->finalize(as);
  }
  puts_(t, "\n");
}

/* Every call: its name, its inputs, the return row, its outputs. */
static void listing(struct sql *q, const char *file, struct text *t) {
  sqlite3 *db = NULL;
  CHECK(q->open_v2(file, &db, SQLITE_OPEN_READONLY, NULL) == SQLITE_OK);
  sqlite3_stmt *calls = NULL;
  q->prepare_v2(db, "SELECT c.id, f.name FROM calls c JOIN functions f ON f.id = c.func_id ORDER BY c.id",
                -1, &calls, NULL);
  while (q->step(calls) == SQLITE_ROW) {
    int64_t call = q->column_int64(calls, 0);
    puts_(t, (const char *)q->column_text(calls, 1));
    puts_(t, "\n");
    for (int direction = 1; direction <= 2; ++direction) {
      if (direction == 2) {
        sqlite3_stmt *rs = NULL;
        q->prepare_v2(db,
                      "SELECT d.name, a.name, dbl_value, int_value, txt_value FROM return_values r "
                      "JOIN data_types d ON d.id = r.data_type JOIN arg_types a ON a.id = r.arg_type "
                      "WHERE call_id = ?1",
                      -1, &rs, NULL);
        q->bind_int64(rs, 1, call);
        if (q->step(rs) == SQLITE_ROW) {
          const char *kind = (const char *)q->column_text(rs, 1) + strlen("ARG_TYPE_");
          puts_(t, "ret ");
          puts_(t, (const char *)q->column_text(rs, 0) + strlen("DATA_TYPE_"));
          puts_(t, " ");
          put_value(q, t, rs, strcmp(kind, "DBL") == 0 ? 2 : strcmp(kind, "INT") == 0 ? 3 : 4, kind);
          puts_(t, "\n");
        }
        q->finalize(rs);
      }
      sqlite3_stmt *ps = NULL;
      q->prepare_v2(db,
                    "SELECT p.id, p.number, d.name, p.param_type, a.name FROM parameters p "
                    "JOIN data_types d ON d.id = p.data_type JOIN arg_types a ON a.id = p.arg_type "
                    "WHERE p.param_type = ?2 AND p.id IN (SELECT param_id FROM arguments WHERE call_id = ?1) "
                    "ORDER BY p.id",
                    -1, &ps, NULL);
      q->bind_int64(ps, 1, call);
      q->bind_int64(ps, 2, direction);
      while (q->step(ps) == SQLITE_ROW) put_param(q, db, t, ps, call);
      q->finalize(ps);
    }
  }
  q->finalize(calls);
  q->close(db);
}

/* ---- The listing written out by hand ----------------------------------- */

static void expected(struct text *t, const char *model, const struct results *r) {
  char b[4200];
  char store[sizeof r->store + 1];
  for (size_t i = 0; i < sizeof r->store; ++i) store[i] = r->store[i] != 0 ? r->store[i] : '~';
  store[sizeof r->store] = '\0';
  puts_(t,
        "ZLVcreateprob\n"
        "p0 ZLVENV_CONST_PTR in INT ENV\n"
        "p2 CHR_CONST_PTR in TXT \"afiro\"\n"
        "ret ZLVLP_PTR LP\n"
        "p1 INT_PTR out INT 0\n"
        "ZLVreadcopyprob\n"
        "p0 ZLVENV_CONST_PTR in INT ENV\n"
        "p1 ZLVLP_PTR in INT LP\n");
  snprintf(b, sizeof b, "p2 CHR_CONST_PTR in TXT \"%s\"\n", model);
  puts_(t, b);
  puts_(t,
        "p3 CHR_CONST_PTR in TXT NULL\n"
        "ret INT 0\n"
        "ZLVlpopt\n"
        "p0 ZLVENV_CONST_PTR in INT ENV\n"
        "p1 ZLVLP_PTR in INT LP\n"
        "ret INT 0\n"
        "ZLVgetobjval\n"
        "p0 ZLVENV_CONST_PTR in INT ENV\n"
        "p1 ZLVLP_CONST_PTR in INT LP\n"
        "ret INT 0\n");
  snprintf(b, sizeof b, "p2 DBL_PTR out DBL %.17g\n", r->obj);
  puts_(t, b);
  /* The S width: its own name, dimensions as ZLVINT. */
  puts_(t,
        "ZLVSgetx\n"
        "p0 ZLVENV_CONST_PTR in INT ENV\n"
        "p1 ZLVLP_CONST_PTR in INT LP\n"
        "p3 ZLVINT in INT 0\n"
        "p4 ZLVINT in INT 2\n"
        "ret INT 0\n");
  snprintf(b, sizeof b, "p2 DBL_PTR out DBL [%.17g,%.17g,%.17g]\n", r->x[0], r->x[1], r->x[2]);
  puts_(t, b);
  /* The L width: buffer size and surplus as ZLVSIZE, the store whole. */
  puts_(t,
        "ZLVLgetcolname\n"
        "p0 ZLVENV_CONST_PTR in INT ENV\n"
        "p1 ZLVLP_CONST_PTR in INT LP\n"
        "p4 ZLVSIZE in INT 16\n"
        "p6 ZLVINT in INT 0\n"
        "p7 ZLVINT in INT 0\n"
        "ret INT 0\n");
  snprintf(b, sizeof b,
           "p2 CHR_PTR_PTR out TXT [\"%s\"]\n"
           "p3 CHR_PTR out TXT \"%s\"\n"
           "p5 ZLVSIZE_PTR out INT %lld\n",
           r->store, store, (long long)r->surplus);
  puts_(t, b);
  puts_(t,
        "ZLVparamsetcreate\n"
        "p0 ZLVENV_CONST_PTR in INT ENV\n"
        "ret ZLVPARAMSET_PTR PS\n"
        "p1 INT_PTR out INT 0\n"
        "ZLVparamsetaddint\n"
        "p0 ZLVENV_CONST_PTR in INT ENV\n"
        "p1 ZLVPARAMSET_PTR in INT PS\n"
        "p2 INT in INT 1067\n"
        "p3 ZLVINT in INT 2\n"
        "ret INT 0\n"
        "ZLVparamsetfree\n"
        "p0 ZLVENV_CONST_PTR in INT ENV\n"
        "p1 ZLVPARAMSET_PTR_PTR in INT PS\n"
        "ret INT 0\n"
        "ZLVwriteprob\n"
        "p0 ZLVENV_CONST_PTR in INT ENV\n"
        "p1 ZLVLP_CONST_PTR in INT LP\n"
        "p2 CHR_CONST_PTR in TXT \"afiro.lp\"\n"
        "p3 CHR_CONST_PTR in TXT NULL\n"
        "ret INT 0\n"
        "ZLVfreeprob\n"
        "p0 ZLVENV_CONST_PTR in INT ENV\n"
        "p1 ZLVLP_PTR_PTR in INT LP\n"
        "ret INT 0\n"
        "ZLVcloseZELVO\n"
        "p0 ZLVENV_PTR_PTR in INT ENVVAR\n"
        "ret INT 0\n");
}

int main(void) {
  char model[4096], cwd[4096], dir[] = "/tmp/zelvo_session_XXXXXX", file[256] = "";
  CHECK(data_path(model, sizeof model, "netlib/afiro.mps.gz"));
  CHECK(getcwd(cwd, sizeof cwd) != NULL);
  CHECK(mkdtemp(dir) != NULL);
  CHECK(chdir(dir) == 0);

  struct results plain, rec;
  struct handles plain_h, rec_h;
  session(0, model, &plain, &plain_h);
  CHECK(databases(NULL, 0) == 0);
  session(1, model, &rec, &rec_h);
  CHECK(databases(file, sizeof file) == 1);
  for (int i = 0; i < 12; ++i) CHECK(plain.status[i] == 0 && rec.status[i] == 0);
  CHECK(plain.obj == rec.obj);
  CHECK(memcmp(plain.x, rec.x, sizeof plain.x) == 0);
  CHECK(memcmp(plain.store, rec.store, sizeof plain.store) == 0);
  CHECK(plain.surplus == rec.surplus);

  struct sql q;
  CHECK(load_sql(&q));
  if (failures == 0) {
    static struct text got, want;
    named = &rec_h;
    listing(&q, file, &got);
    expected(&want, model, &rec);
    if (strcmp(got.buf, want.buf) != 0) {
      fprintf(stderr, "recorded rows:\n%s\nexpected:\n%s\n", got.buf, want.buf);
      ++failures;
    }
  }

  CHECK(chdir(cwd) == 0);
  clean(dir);
  return failures == 0 ? 0 : 1;
}
