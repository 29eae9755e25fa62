// The indefinite solver on the augmented systems of the shared QPs: for
// every model, the augmented system with Q is ordered and analysed as the
// augmented-system barrier does it, the solver is set up, and the system is
// factored repeatedly with a barrier-like diagonal (-1 on the columns, 0 on
// equality rows, 1 on the others) at 1, 2, 4 and 8 threads, inside one
// parallel run as in the barrier. Prints the order, the supernodes, the
// tasks the threaded run makes, the factor's entries and operations, and the
// seconds per factorisation at each thread count (the best of three blocks
// of repetitions; "s" marks a record of several threads that chose the
// serial run, "g" one whose serial run split large supernodes over helpers).
//
//   build/bench/bench_indef_qp_bench [models...] [--reps N] [--threads 1,2,4,8]
//                                    [--plan-only] [--profile] [--panel W]
//
// --panel W sets the pivots a square front's panel delays (1: every
// pivot's trailing update at once; default the solver's width).
//
// A name cvxqp3:N stands for the generated member of the cvxqp3 family
// with N columns (cvxqp_gen.h).
//
// Three forms of the threaded run per model: "task", one supernode per
// task on the team whatever the size (the library's form); "plan", the
// task plan with its choice between the team and the serial run; "serial",
// the record of several threads factored serially on the calling thread,
// as when the team has no idle threads (its times at several threads are
// to be no worse than at one). --plan-only shows the second alone.
//
// --profile shows, for one thread, where one factorisation spends its
// time: the serial run is replayed supernode by supernode with a clock
// around the front assembly, the updates by the descendants and the
// supernode's own elimination, and the costliest supernodes are listed.
//
// Without model names, every model of the shared qp data whose single-thread
// factorisation takes at least 2 ms is shown (smaller ones are counted).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include "benchenv.h"
#include "cvxqp_gen.h"
#include "zelvo.h"
#include "zelvo/barrier/indef_glue.h"
#include "zelvo/barrier/indefspmat.h"
#include "zelvo/barrier/nbd.h"
#include "zelvo/barrier/qldl.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/par.h"

namespace {

int g_panel = 0;  // the solver's panel width (--panel)

struct Figures {
  int status = 0;
  int32_t dim = 0, nsuper = 0, ntasks = 0, threads = 0, deferred = 0, team = 0, gangs = 0;
  double nnz = 0, flops = 0, seconds = 0;
};

struct RunArgs {
  ZLVLP *lp;
  int reps;
  int team_mode;
  Figures *out;
  bool profile = false;
};

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One serial factorisation replayed as the driver runs it, timed per
// supernode (the record was factored before, so its structure is final).
struct SnodeTime {
  int32_t s, nrows, npiv, nupd;
  double assemble, update, own;
};

int profile_factor(ZLVENV *env, IndefSpMat *sp) {
  const int32_t n = sp->n;
  std::vector<int32_t> work(4 * size_t(n) + 1, -1);
  int32_t *dst = work.data(), *dcol = dst + n, *colmap = dst + 2 * n, *rowmap = dst + 3 * n;
  std::vector<SnodeTime> times;
  IndefUpdateScratch scratch;
  int32_t nidle = 0, ndef = 0, npert = 0;
  int st = indefspmat_pool_reset(env, &sp->pools[0]);
  const double t_start = now();
  for (int32_t j = 0; st == 0 && j < sp->nsuper; ++j) {
    SnodeTime tm{j, 0, 0, 0, 0, 0, 0};
    double t0 = now();
    st = indefspmat_assemble_front(env, sp, j, sp->perm, colmap, 0);
    double t1 = now();
    tm.assemble = t1 - t0;
    IndefSupernode *t = sp->sn[j];
    if (st == 0 && t->npiv > 0 && t->updaters->count > 0) {
      const int32_t no = t->nrows - t->npiv;
      for (int32_t k = 0; k < t->npiv; ++k) colmap[t->cols[k]] = k;
      for (int32_t k = 0; k < no; ++k) rowmap[t->rows[k]] = t->npiv + k;
      const int32_t lo = no > 0 ? std::min(t->cols[0], t->rows[0]) : t->cols[0];
      const int32_t last = t->cols[t->npiv - 1];
      for (int32_t k = 0; st == 0 && k < t->updaters->count; ++k) {
        const IndefSupernode *u = sp->sn[t->updaters->data[k]];
        if (u->npiv == 0) continue;
        ++tm.nupd;
        st = indefspmat_update_from(env, u, n, t->npiv, t->nrows, t->cols, lo, last, t->values,
                                    dst, dcol, colmap, rowmap, sp->posacc, sp->negacc, &nidle,
                                    &scratch);
      }
      for (int32_t k = 0; k < t->npiv; ++k) colmap[t->cols[k]] = -1;
      for (int32_t k = 0; k < no; ++k) rowmap[t->rows[k]] = -1;
    }
    double t2 = now();
    tm.update = t2 - t1;
    tm.nrows = t->nrows;
    tm.npiv = t->npiv;
    if (st == 0) st = indefsnode_factor(env, t, j, sp, 0, &ndef, sp->pivot_tol, &npert);
    tm.own = now() - t2;
    times.push_back(tm);
  }
  const double total = now() - t_start;
  indefspmat_update_scratch_free(env, &scratch);
  if (st != 0) return st;
  double sa = 0, su = 0, so = 0;
  for (const SnodeTime &x : times) {
    sa += x.assemble;
    su += x.update;
    so += x.own;
  }
  std::sort(times.begin(), times.end(), [](const SnodeTime &a, const SnodeTime &b) {
    return a.assemble + a.update + a.own > b.assemble + b.update + b.own;
  });
  std::printf("  one factorisation %.5f s: assembly %.5f, updates %.5f, own eliminations %.5f "
              "(%d supernodes)\n", total, sa, su, so, sp->nsuper);
  std::printf("  %7s %7s %7s %6s %10s %10s %10s %6s\n", "snode", "rows", "pivots", "upd",
              "assemble", "updates", "own", "share");
  for (size_t k = 0; k < times.size() && k < 6; ++k) {
    const SnodeTime &x = times[k];
    std::printf("  %7d %7d %7d %6d %10.5f %10.5f %10.5f %5.1f%%\n", x.s, x.nrows, x.npiv, x.nupd,
                x.assemble, x.update, x.own, 100.0 * (x.assemble + x.update + x.own) / total);
  }
  return 0;
}

int body(ZLVENV *env, ParallelCall *call) {
  auto *args = static_cast<RunArgs *>(call->args);
  ZLVLP *lp = args->lp;
  Figures &fig = *args->out;
  LpData *d = lp->lpdata;
  if (d->matend == nullptr && load_build_column_ends(env, lp) != 0) return 1001;
  const int32_t n = d->wcols, m = d->rows, c = n + m;
  NbdIterate it;
  NbdWork w;
  QLdlFactor *f = nullptr;
  int st = nbd_work_new(env, &it, &w, m, n);
  if (st == 0) st = nbd_factor_new(env, &f, c);
  if (st == 0) {
    f->mode = 1;
    nbd_mark_range_rows(lp, 'E', detmt_dummy_clock());
    st = nbd_row_copy(env, lp, &w);
  }
  if (st == 0) st = nbsymb_aug_order(env, lp, &w, f, 1);
  if (st == 0) st = nbsymb_analyse(env, lp, &w, f, 1, 0, 'b');
  if (st == 0) st = nbd_augsetup(env, lp, &w, f, 1);
  if (st == 0) {
    static_cast<IndefSpMat *>(f->solver)->team_mode = args->team_mode;
    static_cast<IndefSpMat *>(f->solver)->panel_width = g_panel;
  }
  if (st == 0) {
    for (int32_t j = 0; j < n; ++j) w.diag[j] = -1.0;
    for (int32_t i = 0; i < m; ++i) w.diag[n + i] = d->sense[i] == 'E' ? 0.0 : 1.0;
    st = nbd_factor(env, lp, &w, f, 1, 'b');  // warms the pools
  }
  if (st == 0 && args->profile) {
    st = profile_factor(env, static_cast<IndefSpMat *>(f->solver));
    fig.status = st;
    nbd_free_augdata(env, &f);
    nbd_work_free(env, &it, &w);
    return st;
  }
  if (st == 0) {
    // The best of three blocks: the machine may be shared.
    fig.seconds = 1e300;
    for (int b = 0; b < 3 && st == 0; ++b) {
      const double t0 = now();
      for (int r = 0; r < args->reps && st == 0; ++r) st = nbd_factor(env, lp, &w, f, 1, 'b');
      fig.seconds = std::min(fig.seconds, (now() - t0) / args->reps);
    }
    const IndefSpMat *sp = static_cast<const IndefSpMat *>(f->solver);
    fig.dim = c;
    fig.nsuper = sp->nsuper;
    fig.ntasks = sp->ntasks;
    fig.team = sp->team_used;
    fig.gangs = sp->gang_sections;
    fig.threads = sp->nthreads;
    fig.deferred = sp->ndeferred;
    fig.nnz = f->factor_nnz;
    fig.flops = f->factor_flops;
  }
  fig.status = st;
  nbd_free_augdata(env, &f);
  nbd_work_free(env, &it, &w);
  return st;
}

Figures factor_model(const std::string &path, int threads, int reps, int team_mode,
                     bool profile = false) {
  Figures fig;
  Env e(true);
  ZLVsetintparam(e.handle, ZLVPARAM_Barrier_Display, 0);
  ZLVsetintparam(e.handle, ZLV_PARAM_THREADS, threads);
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(e.handle, &status, "m");
  // "cvxqp3:N": the generated member of the cvxqp3 family with N columns.
  const bool gen = path.rfind("cvxqp3:", 0) == 0;
  if (lp == nullptr || (gen ? cvxqp::load(e.handle, lp, cvxqp::build(std::atoi(path.c_str() + 7)))
                            : ZLVreadcopyprob(e.handle, lp, path.c_str(), nullptr)) != 0) {
    fig.status = -1;
    if (lp != nullptr) ZLVfreeprob(e.handle, &lp);
    return fig;
  }
  RunArgs args{reinterpret_cast<ZLVLP *>(lp), reps, team_mode, &fig, profile};
  ParallelCall call{nullptr, 0, &args};
  if (threads > 1)
    par_run_parallel(e.env, &call, body, threads, 1);
  else
    body(e.env, &call);
  ZLVfreeprob(e.handle, &lp);
  return fig;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> names;
  std::vector<int> threads{1, 2, 4, 8};
  int reps = 0;
  bool plain = true, profile = false;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--reps") == 0 && k + 1 < argc) {
      reps = std::atoi(argv[++k]);
    } else if (std::strcmp(argv[k], "--threads") == 0 && k + 1 < argc) {
      threads.clear();
      for (char *s = std::strtok(argv[++k], ","); s != nullptr; s = std::strtok(nullptr, ","))
        threads.push_back(std::atoi(s));
    } else if (std::strcmp(argv[k], "--plan-only") == 0) {
      plain = false;
    } else if (std::strcmp(argv[k], "--profile") == 0) {
      profile = true;
    } else if (std::strcmp(argv[k], "--panel") == 0 && k + 1 < argc) {
      g_panel = std::atoi(argv[++k]);
    } else {
      names.push_back(argv[k]);
    }
  }
  const std::string dir = std::string(ZELVO_SHARED_DATA) + "/qp/";
  const bool all = names.empty();
  if (all) {
    if (DIR *dd = opendir(dir.c_str())) {
      while (dirent *de = readdir(dd)) {
        std::string f = de->d_name;
        const size_t p = f.find(".qps");
        if (p != std::string::npos) names.push_back(f.substr(0, p));
      }
      closedir(dd);
    }
    std::sort(names.begin(), names.end());
  }
  std::printf("%-10s %-6s %7s %7s %6s %11s %11s", "model", "form", "order", "supnod", "tasks",
              "L entries", "flops");
  for (int t : threads) std::printf("   %2d thr (s)", t);
  std::printf("  best/1\n");
  int small = 0;
  for (const std::string &name : names) {
    const std::string path = name.rfind("cvxqp3:", 0) == 0 ? name : dir + name + ".qps.gz";
    if (profile) {
      std::printf("%s\n", name.c_str());
      factor_model(path, 1, 1, 0, true);
      continue;
    }
    // One factorisation first to size the repetitions.
    Figures probe = factor_model(path, 1, 1, 0);
    if (probe.status != 0) {
      std::printf("%-10s status %d\n", name.c_str(), probe.status);
      continue;
    }
    if (all && probe.seconds < 2e-3) {
      ++small;
      continue;
    }
    const int r = reps > 0 ? reps : std::clamp(int(0.3 / std::max(probe.seconds, 1e-6)), 2, 100);
    // form "task": one supernode per task, always on the team; "plan": the
    // task plan and its choice between the team and the serial run;
    // "serial": the serial run alone.
    for (int mode : {0, 2, 3}) {
      if (mode != 2 && !plain) continue;
      std::vector<Figures> figs;
      for (int t : threads) figs.push_back(factor_model(path, t, r, mode));
      std::printf("%-10s %-6s %7d %7d %6d %11.4g %11.4g", name.c_str(), mode == 0 ? "task" : mode == 2 ? "plan" : "serial",
                  probe.dim, probe.nsuper, figs.back().ntasks, probe.nnz, probe.flops);
      double best = 1e300;
      for (const Figures &g : figs) {
        if (g.status != 0)
          std::printf("   status %4d", g.status);
        else
          std::printf("  %10.5f%c", g.seconds,
                      g.threads > 1 && g.team == 0 ? (g.gangs > 0 ? 'g' : 's') : ' ');
        if (g.status == 0) best = std::min(best, g.seconds);
      }
      std::printf("  %6.2f\n", figs[0].status == 0 ? best / figs[0].seconds : 0.0);
      std::fflush(stdout);
    }
  }
  if (all) std::printf("%d smaller models (below 2 ms per factorisation) not shown\n", small);
  std::printf("s: the threaded record chose the serial run (g: with helpers on large supernodes);"
              " tasks: of the last threaded plan\n");
  return 0;
}
