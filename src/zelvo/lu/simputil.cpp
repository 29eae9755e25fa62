// Simplex utilities: tolerance steps, basis-file names, artificial columns.
#include "zelvo/lu/simputil.h"

#include <algorithm>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvio.h"

void simputil_raise_markowitz(double *x) {
  double v = *x < 0.1 ? 0.1 : *x + 0.1;
  *x = std::min(v, 0.99999);
}

void simputil_tighten_tol(double *x) {
  double v = *x;
  if (v > 1.0000001e-6) {
    v = std::max(1e-6, v / 10);
  } else if (v > 1.000001e-7) {
    v = std::max(1e-7, v / 3.17);
  } else if (v > 1.00001e-8) {
    v = std::max(1e-8, v / 1.33);
  } else if (v > 1.0001e-9) {
    v = std::max(1e-9, v / 1.16);
  } else if (v > 1.001e-10) {
    v = 0.9 * v + 1e-11;
  } else {
    v = v / 1.01;
  }
  *x = v;
}

void simputil_tighten_tol2(double *x) {
  double v = *x;
  if (v > 1.000001e-7) {
    v = std::max(1e-7, v / 10);
  } else if (v > 1.0001e-9) {
    v = std::max(1e-9, v / 4.64);
  } else if (v > 1.01e-11) {
    v = 0.5 * v + 5e-12;
  } else {
    v = v / 1.01;
  }
  *x = v;
}

void simputil_loosen_tol(double *x) {
  double v = *x;
  *x = v >= 9.99999999e-5 ? 1.1 * v : std::min(1e-4, 2 * v);
}

double simputil_residual_step(double t, double g, int mode1, int32_t *set_once, int raise_when_greater) {
  double cand;
  if (mode1) {
    double tp = std::max(1e-10, g);
    bool take = set_once == nullptr || *set_once == 0 || (raise_when_greater ? tp > t : t < tp);
    double nt = take ? tp : t;
    if (set_once != nullptr) *set_once = 1;
    cand = nt;
  } else {
    cand = std::max(g, t);
  }
  double cap = t < 9.999999e-7 ? 1e-6 : 10 * t;
  return std::min(cand, cap);
}

void simputil_file_stem(char *dest, const char *name) {
  size_t n = std::strlen(name);
  size_t end = n;
  for (size_t i = n; i-- > 0;) {
    char c = name[i];
    if (c == '/' || c == '\\') break;
    if (c == '.') {
      end = i;
      break;
    }
  }
  std::memcpy(dest, name, end);
  dest[end] = '\0';
}

namespace {

// True when some '/'- or '\'-separated component of name[0, len) is "..".
bool has_parent_component(const char *name, size_t len) {
  size_t start = 0;
  for (size_t i = 0; i <= len; ++i) {
    if (i == len || name[i] == '/' || name[i] == '\\') {
      if (i - start == 2 && name[start] == '.' && name[start + 1] == '.') return true;
      start = i + 1;
    }
  }
  return false;
}

}  // namespace

int simputil_basis_file_name(char *dest, size_t cap, const char *name) {
  if (dest == nullptr || name == nullptr || cap == 0) return 1004;
  uint64_t len = 0, sfx = 0;
  zlvio_compression_from_name(name, &len, &sfx);
  size_t n = size_t(len - sfx);
  // Last separator: the directory part is name[0, dir).
  size_t dir = 0;
  for (size_t i = n; i-- > 0;) {
    if (name[i] == '/' || name[i] == '\\') {
      dir = i + 1;
      break;
    }
  }
  size_t from = has_parent_component(name, dir) ? dir : 0;
  // A last component ".." itself names no file of its own.
  if (n - dir == 2 && name[dir] == '.' && name[dir + 1] == '.') {
    from = dir;
    n = dir;
  }
  size_t body = n - from;
  if (body + 5 > cap) return 1004;
  std::memcpy(dest, name + from, body);
  dest[body] = '\0';
  // Stem over the kept part, then the extension.
  size_t end = body;
  for (size_t i = body; i-- > 0;) {
    char c = dest[i];
    if (c == '/' || c == '\\') break;
    if (c == '.') {
      end = i;
      break;
    }
  }
  std::memcpy(dest + end, ".xxx", 5);
  return 0;
}

int simputil_write_basis_file(ZLVENV *env, ZLVLP *lp, int kind) {
  if (lp == nullptr || lp->lpdata == nullptr) return 1009;
  (void)kind;
  const char *name = lp->lpdata->name != nullptr ? lp->lpdata->name : "";
  size_t cap = std::strlen(name) + 8;
  char small[256];
  if (cap > sizeof(small)) cap = sizeof(small);
  int st = simputil_basis_file_name(small, cap, name);
  if (st == 0) {
    // The basis-file writers are not part of this library yet.
    st = 1811;
  }
  error_report(env, &st);
  return st;
}

// ---- Artificial columns -------------------------------------------------------------

int32_t simputil_add_artificial(ZLVLP *lp, int32_t row) {
  if (lp == nullptr || lp->lpdata == nullptr) return -1;
  LpData *d = lp->lpdata;
  if (row < 0 || row >= d->rows || d->slack_rows == nullptr || d->slack_coef == nullptr) return -1;
  int32_t at = d->icols_art - d->wcols;
  if (at < 0 || at >= d->rowcap) return -1;
  d->slack_rows[at] = row;
  d->slack_coef[at] = 1.0;
  int32_t j = d->icols_art;
  d->icols_art = j + 1;
  return j;
}

void simputil_drop_artificials(ZLVLP *lp) {
  if (lp == nullptr || lp->lpdata == nullptr) return;
  lp->lpdata->icols_art = lp->lpdata->icols;
}

int32_t simputil_find_row_column(ZLVLP *lp, int32_t row, DetClock *clock) {
  if (lp == nullptr || lp->lpdata == nullptr) return -1;
  const LpData *d = lp->lpdata;
  if (row < 0 || row >= d->rows || d->slack_rows == nullptr) return -1;
  const int32_t slacks = d->icols - d->wcols, arts = d->icols_art - d->icols;
  uint64_t work = 0;
  int32_t found = -1;
  auto scan = [&](int32_t lo, int32_t hi) {
    for (int32_t k = lo; k < hi && found < 0; ++k, ++work)
      if (d->slack_rows[k] == row) found = d->wcols + k;
  };
  if (d->sense != nullptr && d->sense[row] == 'R') {
    scan(0, slacks);
  } else {
    scan(slacks, slacks + arts);
    if (found < 0) scan(0, slacks);
  }
  detclock_charge(clock != nullptr ? clock : detmt_dummy_clock(), work);
  return found;
}

int32_t simputil_find_or_add_artificial(ZLVENV *env, ZLVLP *lp, int32_t row, DetClock *clock) {
  (void)env;
  if (lp == nullptr || lp->lpdata == nullptr || row < 0 || row >= lp->lpdata->rows) return -1;
  int32_t j = simputil_find_row_column(lp, row, clock);
  if (j >= 0) return j;
  return simputil_add_artificial(lp, row);
}

// ---- Bounds check -------------------------------------------------------------------


int simputil_check_bounds(ZLVENV *env, ZLVLP *lp, int32_t *marks, SimpBoundsCounts *counts) {
  if (lp == nullptr || lp->lpdata == nullptr) return 1009;
  const LpData *d = lp->lpdata;
  double eprhs = 1e-6;
  if (env != nullptr) zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &eprhs);
  const int32_t total = std::max(d->icols_art, d->wcols);
  SimpBoundsCounts c{int64_t(total - d->wcols), 0, 0};
  int st = 0;
  bool warned = false;
  uint64_t work = 0;
  for (int32_t j = 0; j < total; ++j) {
    double l, u;
    int64_t len;
    if (j < d->wcols) {
      l = d->lb[j];
      u = d->ub[j];
      len = d->matcnt != nullptr && j < d->colcap ? d->matcnt[j] : 0;
    } else if (j < d->icols) {
      l = 0;
      u = 1e20;
      len = 1;
    } else {
      l = 0;
      u = 0;
      len = 1;
    }
    if (j < d->wcols) c.entries += len;
    int32_t mark = 0;
    if (l <= -1e20 && u >= 1e20) {
      c.free_cols += 1;
    } else if (u < 1e20 && u - l < 1e-10) {
      if (u - l < -eprhs) {
        st = 9022;
        if (!warned) {
          warned = true;
          const int32_t type = lp->probtype;
          if (type != 4 && type != 9 && type != 12) {
            char buf[16];
            const char *name;
            if (j < d->cols) {
              name = nameset_name_or_default(d->colnames, 'x', j, buf);
            } else {
              int32_t k = j - d->wcols;
              int32_t row = j >= d->wcols && d->slack_rows != nullptr && k >= 0 && k < d->rowcap ? d->slack_rows[k] : -1;
              name = row >= 0 ? nameset_name_or_default(d->rownames, 'c', row, buf)
                              : nameset_name_or_default(d->colnames, 'x', j, buf);
            }
            message_printf(env, env_warning_channel(env), "Warning:  Bounds on '%s' contradictory.\n", name);
          }
        }
      } else {
        mark = 2;
        c.fixed_cols += 1;
        c.entries -= len;
      }
    }
    if (marks != nullptr) marks[j] = mark;
    work += 2;
  }
  detclock_charge(env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock(), work);
  if (counts != nullptr) *counts = c;
  return st;
}

int simputil_finish_solve(ZLVENV *env, ZLVLP *lp, int32_t solution_type) {
  (void)solution_type;
  if (lp == nullptr || lp->lpdata == nullptr) return 1009;
  int32_t emphasis = 0;
  if (env != nullptr) zlvparams_get_int(env, ZLV_PARAM_MEMORYEMPHASIS, &emphasis);
  // The MIP data that would hold a reference problem is not part of this
  // library yet: there is never a reference solution to install.
  return 1;
}
