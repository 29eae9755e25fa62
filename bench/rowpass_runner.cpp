// Effect and cost of the row passes of the MIP presolve on each MIPLIB 3
// model: single-row strengthening (mode 3) of every inequality row, the
// subset sums of binary knapsack rows, hydraulic lifting and the
// auxiliary-LP coefficients.
//
// Usage: bench_rowpass_runner [directory]
//
// Each pass runs on a fresh presolve state of the model as read (no other
// reduction before it). Per model and pass: rows changed, coefficients
// changed (the pass's own count), seconds and ticks; for hydraulic lifting
// also the one-row sub-MIPs solved and those that ended without a proven
// optimum. The last lines sum every column per pass.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipimpr.h"
#include "zelvo/mipstruct/mippreredcoef.h"
#include "zelvo/mipstruct/mippreso.h"
#include "zelvo/mipstruct/mippreso_pass.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/precoeff.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"

namespace {

struct Figure {
  int64_t rows = 0, coefs = 0, submips = 0, unproven = 0;
  double seconds = 0, ticks = 0;
  int status = 0;
};

// Fingerprint of a row: rhs and its entries.
std::vector<double> row_print(const PresolveState *ps, int32_t i) {
  std::vector<double> v{ps->rhs[i], double(ps->row_count[i])};
  for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
    v.push_back(ps->row_colidx[k]);
    v.push_back(ps->row_value[k]);
  }
  return v;
}

// Single-row strengthening of each 'L' and 'G' row of the state, counted
// but not written back.
void strengthen_all(ZLVENV *env, PresolveState *ps, Figure *f) {
  std::vector<int32_t> ind;
  std::vector<double> val;
  for (int32_t i = 0; i < ps->nrows; ++i) {
    if (ps->row_count[i] <= 0 || (ps->sense[i] != 'L' && ps->sense[i] != 'G')) continue;
    const double s = ps->sense[i] == 'G' ? -1.0 : 1.0;
    ind.clear();
    val.clear();
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
      if (ps->col_count0[ps->row_colidx[k]] <= 0) continue;
      ind.push_back(ps->row_colidx[k]);
      val.push_back(s * ps->row_value[k]);
    }
    const std::vector<int32_t> ind0 = ind;
    const std::vector<double> val0 = val;
    int32_t n = int32_t(ind.size());
    double b = s * ps->rhs[i];
    int code = 0;
    mipimpr_strengthenrow(env, ps->ctype, ps->lb, ps->ub, 3, &n, &b, ind.data(), val.data(), nullptr, &code);
    if (code == 0) continue;
    ++f->rows;
    // Entries whose coefficient changed or left the row, plus the rhs.
    int64_t changed = b != s * ps->rhs[i] ? 1 : 0;
    size_t p = 0;
    for (size_t k = 0; k < ind0.size(); ++k) {
      if (p < size_t(n) && ind[p] == ind0[k]) {
        if (val[p] != val0[k]) ++changed;
        ++p;
      } else {
        ++changed;
      }
    }
    f->coefs += changed;
  }
}

Figure run_pass(const char *path, int pass) {
  Figure f;
  int status = 0;
  ZLVENVptr handle = ZLVopenZELVO(&status);
  ZLVsetintparam(handle, ZLVPARAM_Threads, 1);
  ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0);
  ZLVENV *env = api_inner_env(handle);
  ZLVLPptr lp = ZLVcreateprob(handle, &status, "model");
  if (ZLVreadcopyprob(handle, lp, path, nullptr) != 0 || preutil_create_presolve(env, lp, nullptr, 0, 0, 0) != 0) {
    f.status = -1;
  } else {
    PresolveState *ps = lp->presolve;
    DetClock *clock = detmt_env_clock(env);
    preutil_row_activities(ps, clock);
    mippreso_count_row_integers(ps, clock);
    std::vector<std::vector<double>> before(size_t(ps->nrows));
    for (int32_t i = 0; i < ps->nrows; ++i) before[size_t(i)] = row_print(ps, i);
    const int64_t coefs0 = ps->coefs_modified;
    double t0 = 0, t1 = 0;
    ZLVgetdettime(handle, &t0);
    const auto w0 = std::chrono::steady_clock::now();
    HydraulicStats hs{};
    switch (pass) {
      case 0: strengthen_all(env, ps, &f); break;
      case 1: f.status = mippreso_binary_row_pass(env, ps); break;
      case 2: f.status = precoeff_hydraulic_lifting_counted(env, ps, &hs); break;
      default: f.status = mippreredcoef_reduce(env, ps); break;
    }
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    ZLVgetdettime(handle, &t1);
    f.ticks = t1 - t0;
    if (pass != 0) {
      for (int32_t i = 0; i < ps->nrows && i < int32_t(before.size()); ++i)
        if (row_print(ps, i) != before[size_t(i)]) ++f.rows;
      f.coefs = ps->coefs_modified - coefs0;
    }
    f.submips = hs.submips;
    f.unproven = hs.unproven;
  }
  ZLVfreeprob(handle, &lp);
  ZLVcloseZELVO(&handle);
  return f;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string dir = argc > 1 ? argv[1] : std::string(ZELVO_SHARED_DATA) + "/miplib3";
  std::vector<std::string> files;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d))
      if (std::strstr(e->d_name, ".mps") != nullptr) files.push_back(e->d_name);
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  const char *names[4] = {"strengthen", "subsetsum", "hydraulic", "auxlp"};
  Figure total[4];
  std::printf("%-10s %-10s %4s %7s %7s %9s %9s %7s %7s\n", "model", "pass", "rc", "rows", "coefs", "seconds",
              "ticks", "submips", "unprov");
  for (const std::string &file : files) {
    const std::string path = dir + "/" + file;
    const std::string model = file.substr(0, file.find('.'));
    for (int p = 0; p < 4; ++p) {
      const Figure f = run_pass(path.c_str(), p);
      std::printf("%-10s %-10s %4d %7lld %7lld %9.3f %9.2f %7lld %7lld\n", model.c_str(), names[p], f.status,
                  (long long)f.rows, (long long)f.coefs, f.seconds, f.ticks, (long long)f.submips,
                  (long long)f.unproven);
      std::fflush(stdout);
      total[p].rows += f.rows;
      total[p].coefs += f.coefs;
      total[p].seconds += f.seconds;
      total[p].ticks += f.ticks;
      total[p].submips += f.submips;
      total[p].unproven += f.unproven;
    }
  }
  for (int p = 0; p < 4; ++p)
    std::printf("%-10s %-10s %4s %7lld %7lld %9.3f %9.2f %7lld %7lld\n", "total", names[p], "", (long long)total[p].rows,
                (long long)total[p].coefs, total[p].seconds, total[p].ticks, (long long)total[p].submips,
                (long long)total[p].unproven);
  return 0;
}
