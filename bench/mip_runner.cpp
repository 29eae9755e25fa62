// Whole-process runs of ZLVmipopt on the MIPLIB 3 models.
//
// Usage: bench_mip_runner [--dir D] [--tilim S] [--dettilim T] [--param NAME=VALUE ...]
//                         [--compare NAME=V1,V2,...] [--families] [--threads [--opportunistic]] [model ...]
//
// Every model of the directory (default: the shared miplib3 data), or the
// models named, is read and solved in a fresh process of this program at
// one thread with default parameters and a time limit (--tilim, seconds, default 60; or
// --dettilim, ticks, which replaces it). One row per model: status, objective,
// best bound, nodes, ticks, seconds of the solve call, nodes per second and
// whether the outcome agrees with the optimum of optimal.tsv ("ok", "limit",
// "WRONG" for a wrong objective or a bound past the optimum). The summary
// gives the count solved correctly, the shifted geometric mean of the solve
// times (shift 1 s, a model not solved counted at the limit) and the mean
// nodes per second.
//
// --param NAME=VALUE (repeatable) sets a parameter in every child before the
// solve (after the thread count, so it may change that too); NAME is a
// parameter number or either of its names, as the library's parameter
// lookup takes them (ZLV_PARAM_PREIND, ZLVPARAM_Preprocessing_Presolve or
// 1030). A parameter the library refuses stops the runner before any run.
//
// Each row also gives, without --threads:
//  - "root gap": the share of the gap closed at the root,
//    (root bound - LP bound) / (optimum - LP bound), with the LP bound the
//    LP relaxation of the model as read (the same for every parameter
//    setting) and the root bound the best bound when root processing ended;
//    "-" where undefined (no optimum, optimum = LP bound);
//  - "1st inc": seconds to the first incumbent, as seen by the first
//    progress check that found one (so at most a cut round or a node late);
//    the solve time when none saw one but the run ends with a solution;
//    "1st nd" gives the node count at that check;
//  - "root s": seconds until root processing first ended (the solve time
//    when it never ended);
//  - rows, columns and nonzeros presolve removed (the model as read against
//    the first reduced MIP the log reports; "-" without one), and the
//    seconds and ticks of all presolve runs of the solve;
//  - the cuts the solve applied (ZLVgetnumcuts summed over the cut types);
//  - the peak resident memory of the child process and the largest
//    lifting table of the cover procedures it allocated;
//  - factorisations per node: all of the solve's ("fact/nd", the root
//    and the searches nested in it included) and those of its
//    branch-and-cut phases ("tree f/nd", the searches nested in the tree
//    included);
//  - bytes per node pushed into the store, its packed state and norms
//    per node, and bytes per open node at the store's largest.
// The summary adds the total nodes, the mean root gap closed, the shifted
// geometric mean of the times to the first incumbent (shift 1 s, over the
// models that found one), the total cuts and the largest lifting table,
// and per separator family of the separation rounds (root and nodes) the
// calls, the seconds and ticks spent and the milliseconds and ticks per
// call (families never called are left out). A call is counted whenever a
// round's mask selects the family, also when its setting then makes it
// return at once, and the searches nested in the solve (its sub-MIPs)
// count too, so a family switched off in the solve may still show
// calls.
//
// With the environment variable ZLV_BENCH_HEURSTATS naming a file, every
// child appends the per-code heuristic statistics of its solve to it
// (model, code, successes, failures, ticks).
//
// The setting callback=KIND (with --param or --compare) installs a
// callback that does nothing: KIND is none, branch, lazy, usercut, node,
// heuristic, incumbent, solve (legacy) or generic (candidate and
// relaxation contexts), to measure the cost of a callback per node.
//
// --compare NAME=V1,V2,... runs the whole set once per value of the
// parameter (on top of the --param settings), one table each, and closes
// with one summary line per value: one build measures a cut family (or any
// other switch) off and on (not with --threads).
//
// --families runs the whole set with the cover, GUB cover, flow cover,
// MIR, Gomory and implied-bound families all off, then with each of them
// alone at its default setting (the others off), then with all at their
// defaults, and closes with one summary line per setting, giving also the
// separation time per call of those families (not with --threads or
// --compare).
//
// --threads runs every model at 1, 2, 4 and 8 threads and at the automatic
// count in deterministic parallel mode, twice each, and reports per thread
// count whether nodes, ticks and objective repeat, and the speed-up of 2, 4,
// 8 and the automatic count over 1 (ratio of
// the shifted geometric means of the solve times). Runs stopped by a wall
// clock limit need not repeat; use --dettilim for a repeatable limit.
// --opportunistic runs the thread counts 2, 4 and 8 in opportunistic parallel
// mode instead (the automatic count keeps the default mode): the runs need
// not repeat, but each must reach the optimum.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "process_runner.h"
#include "zelvo.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/heur/heurstat.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mipstruct/mipcgknap.h"

namespace {

// Sets each NAME=VALUE of settings on env; 0, or the failing setting in *bad.
// Callbacks that do nothing, to measure what installing one costs.
int noop_branch(ZLVCENVptr, void *, int, void *, int, int, int, int, const int *, const int *, const char *,
                const double *, const double *, int *action) {
  *action = 0;
  return 0;
}
int noop_cut(ZLVCENVptr, void *, int, void *, int *action) {
  *action = 0;
  return 0;
}
int noop_node(ZLVCENVptr, void *, int, void *, int *, int *action) {
  *action = 0;
  return 0;
}
int noop_heuristic(ZLVCENVptr, void *, int, void *, double *, double *, int *, int *action) {
  *action = 0;
  return 0;
}
int noop_incumbent(ZLVCENVptr, void *, int, void *, double, double *, int *, int *action) {
  *action = 0;
  return 0;
}
int noop_generic(ZLVCALLBACKCONTEXTptr, ZLVLONG, void *) { return 0; }

// The kind of the no-op callback "callback=KIND" asked for; a generic one
// is installed on the problem once it exists.
std::string g_callback = "none";

// Installs the legacy no-op callback of the kind (none and generic install
// nothing here); 1 for an unknown kind.
int install_noop(ZLVENVptr env, const std::string &kind) {
  if (kind == "none" || kind == "generic") return 0;
  if (kind == "branch") return ZLVsetbranchcallbackfunc(env, noop_branch, nullptr);
  if (kind == "lazy") return ZLVsetlazyconstraintcallbackfunc(env, noop_cut, nullptr);
  if (kind == "usercut") return ZLVsetusercutcallbackfunc(env, noop_cut, nullptr);
  if (kind == "node") return ZLVsetnodecallbackfunc(env, noop_node, nullptr);
  if (kind == "heuristic") return ZLVsetheuristiccallbackfunc(env, noop_heuristic, nullptr);
  if (kind == "incumbent") return ZLVsetincumbentcallbackfunc(env, noop_incumbent, nullptr);
  if (kind == "solve") return ZLVsetsolvecallbackfunc(env, noop_cut, nullptr);
  return 1;
}

int apply_params(ZLVENVptr env, const std::vector<std::string> &settings, std::string *bad) {
  for (const std::string &setting : settings) {
    *bad = setting;
    const size_t eq = setting.find('=');
    if (eq == std::string::npos || eq == 0) return 1;
    const std::string name = setting.substr(0, eq), value = setting.substr(eq + 1);
    if (name == "callback") {
      if (install_noop(env, value) != 0) return 1;
      g_callback = value;
      continue;
    }
    int id = 0;
    char *end = nullptr;
    const long num = std::strtol(name.c_str(), &end, 10);
    if (*end == '\0') id = int(num);
    else if (ZLVgetparamnum(env, name.c_str(), &id) != 0) return 1;
    int type = 0;
    if (ZLVgetparamtype(env, id, &type) != 0) return 1;
    int rc = 1;
    end = nullptr;
    if (type == 3) {
      rc = ZLVsetstrparam(env, id, value.c_str());
    } else if (type == 2) {
      const double v = std::strtod(value.c_str(), &end);
      if (!value.empty() && *end == '\0') rc = ZLVsetdblparam(env, id, v);
    } else if (type == 1 || type == 4) {
      const long long v = std::strtoll(value.c_str(), &end, 10);
      if (!value.empty() && *end == '\0')
        rc = type == 1 ? (v >= INT32_MIN && v <= INT32_MAX ? ZLVsetintparam(env, id, int(v)) : 1)
                       : ZLVsetlongparam(env, id, ZLVLONG(v));
    }
    if (rc != 0) return 1;
  }
  bad->clear();
  return 0;
}

// What the child watches during the solve: root end, first incumbent and
// the presolve lines of the log.
struct Watch {
  double t0 = 0;
  bool in_root = false, root_ended = false, root_bound_set = false;
  // Factorisations inside the branch-and-cut phases (outermost bracket).
  int bc_depth = 0;
  uint64_t bc_factors = 0, bc_start = 0;
  double root_bound = NAN, first_incumbent = NAN;
  double first_nodes = NAN;  // the node count at that check
  double root_seconds = NAN;  // when root processing first ended
  double presolve_seconds = NAN, presolve_ticks = NAN;
  double rows = 0, cols = 0, nz = 0;  // the model as read
  double red_rows = NAN, red_cols = NAN, red_nz = NAN;
  std::string line;  // the log line being assembled
};

int profile_hook(ZLVCENVptr, int phase, void *handle) {
  auto *w = static_cast<Watch *>(handle);
  if (phase == 14) w->in_root = true;
  if (phase == 15) {
    w->in_root = false;
    if (!w->root_ended) w->root_seconds = bench::now_seconds() - w->t0;
    w->root_ended = true;
  }
  if (phase == 12 && w->bc_depth++ == 0) w->bc_start = factor_count_total();
  if (phase == 13 && w->bc_depth > 0 && --w->bc_depth == 0) w->bc_factors += factor_count_total() - w->bc_start;
  return 0;
}

// The informational callback runs at the progress checks of the root cut
// rounds and of every node.
int info_hook(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle) {
  auto *w = static_cast<Watch *>(handle);
  if (wherefrom < 101 || wherefrom > 119) return 0;
  if (std::isnan(w->first_incumbent)) {
    int has = 0;
    if (ZLVgetcallbackinfo(env, cbdata, wherefrom, 109, &has) == 0 && has) {
      w->first_incumbent = bench::now_seconds() - w->t0;
      int nodes = 0;
      if (ZLVgetcallbackinfo(env, cbdata, wherefrom, 103, &nodes) == 0) w->first_nodes = nodes;
    }
  }
  // The first check after root processing (a restart's second root included).
  if (w->root_ended && !w->in_root && !w->root_bound_set) {
    double b = NAN;
    if (ZLVgetcallbackinfo(env, cbdata, wherefrom, 102, &b) == 0) {
      w->root_bound = b;
      w->root_bound_set = true;
    }
  }
  return 0;
}

void log_line(Watch *w, const std::string &l) {
  double sec = 0, ticks = 0;
  long long r = 0, c = 0, n = 0;
  if (std::sscanf(l.c_str(), "Presolve time = %lf sec. (%lf ticks)", &sec, &ticks) == 2) {
    w->presolve_seconds = (std::isnan(w->presolve_seconds) ? 0 : w->presolve_seconds) + sec;
    w->presolve_ticks = (std::isnan(w->presolve_ticks) ? 0 : w->presolve_ticks) + ticks;
  } else if (std::isnan(w->red_rows) &&
             std::sscanf(l.c_str(), "Reduced MIP has %lld rows, %lld columns, and %lld nonzeros.", &r, &c, &n) == 3) {
    w->red_rows = double(r);
    w->red_cols = double(c);
    w->red_nz = double(n);
  } else if (std::isnan(w->red_rows) && l.rfind("All rows and columns eliminated.", 0) == 0) {
    w->red_rows = w->red_cols = w->red_nz = 0;
  } else if (std::isnan(w->red_rows) && l.rfind("No MIP presolve or aggregator reductions.", 0) == 0) {
    w->red_rows = w->rows;
    w->red_cols = w->cols;
    w->red_nz = w->nz;
  }
}

void log_text(void *handle, const char *text) {
  auto *w = static_cast<Watch *>(handle);
  for (const char *p = text; *p != '\0'; ++p) {
    if (*p != '\n') {
      w->line.push_back(*p);
      continue;
    }
    log_line(w, w->line);
    w->line.clear();
  }
}

// Child: one model, one line on stdout:
// rc status objective bestbound nodes ticks seconds objsense, then
// rootbound firstincumbent rows cols nonzeros reducedrows reducedcols
// reducednonzeros presolveseconds presolveticks lpbound ("nan" when unknown)
// cuts liftingtablekb, then calls, seconds and ticks of every separator
// family
int run_child(const char *path, double tilim, double dettilim, int threads,
              const std::vector<std::string> &params) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  if (env == nullptr) return 2;
  if (dettilim > 0)
    ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, dettilim);
  else
    ZLVsetdblparam(env, ZLV_PARAM_TILIM, tilim);
  // A negative count asks for opportunistic mode.
  if (threads != 0) {
    ZLVsetintparam(env, ZLV_PARAM_THREADS, std::abs(threads));
    ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, threads > 0 ? 1 : -1);
  }
  std::string bad;
  if (apply_params(env, params, &bad) != 0) {
    std::printf("param-failed %s\n", bad.c_str());
    ZLVcloseZELVO(&env);
    return 1;
  }
  Watch watch;
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  if (ZLVgetchannels(env, &results, &warning, &error, &log) == 0 && results != nullptr)
    ZLVaddfuncdest(env, results, &watch, log_text);
  ZLVsetprofcallbackfunc(env, profile_hook, &watch);
  ZLVsetinfocallbackfunc(env, info_hook, &watch);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "model");
  if (lp != nullptr && g_callback == "generic")
    ZLVcallbacksetfunc(env, lp, ZLVCB_CTX_CANDIDATE | ZLVCB_CTX_RELAXATION, noop_generic, nullptr);
  int rc = 0;
  if (lp == nullptr || ZLVreadcopyprob(env, lp, path, nullptr) != 0) {
    std::printf("read-failed\n");
    rc = 1;
  } else {
    const int rows = ZLVgetnumrows(env, lp), cols = ZLVgetnumcols(env, lp);
    const double nz = double(ZLVgetnumnz(env, lp));
    double tick0 = 0, tick1 = 0;
    ZLVgetdettime(env, &tick0);
    mipnode_figures_reset();
    const uint64_t factors0 = factor_count_total();
    const double t0 = bench::now_seconds();
    watch.t0 = t0;
    watch.rows = rows;
    watch.cols = cols;
    watch.nz = nz;
    const int st = ZLVmipopt(env, lp);
    const double t1 = bench::now_seconds();
    ZLVgetdettime(env, &tick1);
    const uint64_t factors_end = factor_count_total();
    const uint64_t factors = factors_end - factors0;
    const uint64_t tree_factors = watch.bc_factors;
    // With ZLV_BENCH_HEURSTATS naming a file, the heuristic statistics the
    // solve accumulated are appended to it: one line per code that ran
    // (model, code, runs that found a solution, runs that failed, ticks).
    if (const char *hs = std::getenv("ZLV_BENCH_HEURSTATS"); hs != nullptr && *hs != 0) {
      const MipSearchState *search = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
      const HeurStats *h = search != nullptr ? search->heur2 : nullptr;
      if (FILE *f = std::fopen(hs, "a"); f != nullptr) {
        for (int code = 1; h != nullptr && code < kHeurCodes; ++code) {
          const HeurStatEntry &e = h->entry[code];
          if (e.found + e.failed > 0)
            std::fprintf(f, "%s %d %lld %lld %lld\n", path, code, (long long)e.found, (long long)e.failed,
                         (long long)e.ticks);
        }
        std::fclose(f);
      }
    }
    MipNodeFigures fig{};
    mipnode_figures(&fig);
    if (!watch.line.empty()) log_line(&watch, watch.line);
    double obj = std::nan(""), bound = std::nan("");
    if (ZLVgetobjval(env, lp, &obj) != 0) obj = std::nan("");
    if (ZLVgetbestobjval(env, lp, &bound) != 0) bound = std::nan("");
    const int stat = ZLVgetstat(env, lp), nodes = ZLVgetnodecnt(env, lp), sense = ZLVgetobjsen(env, lp);
    // Solved or stopped during root processing: the final bound is the root's.
    if (!watch.root_bound_set) watch.root_bound = bound;
    if (std::isnan(watch.first_incumbent) && !std::isnan(obj)) {
      watch.first_incumbent = t1 - t0;
      watch.first_nodes = nodes;
    }
    // The LP relaxation of the model as read, after the measured solve and
    // out of its watch.
    ZLVsetinfocallbackfunc(env, nullptr, nullptr);
    ZLVsetprofcallbackfunc(env, nullptr, nullptr);
    if (results != nullptr) ZLVdelfuncdest(env, results, &watch, log_text);
    results = nullptr;
    int cuts = 0;
    for (int type = 0; type < 30; ++type) {
      int c = 0;
      if (ZLVgetnumcuts(env, lp, type, &c) == 0 && c > 0) cuts += c;
    }
    double lpbound = std::nan("");
    if (ZLVchgprobtype(env, lp, 0) != 0 || ZLVlpopt(env, lp) != 0 || ZLVgetstat(env, lp) != 1 ||
        ZLVgetobjval(env, lp, &lpbound) != 0)
      lpbound = std::nan("");
    std::printf("%d %d %.17g %.17g %d %.6f %.6f %d %.17g %.6f %d %d %.0f %.0f %.0f %.0f %.6f %.6f %.17g %d %.1f",
                st, stat, obj, bound, nodes, tick1 - tick0, t1 - t0, sense, watch.root_bound, watch.first_incumbent,
                rows, cols, nz, watch.red_rows, watch.red_cols, watch.red_nz, watch.presolve_seconds,
                watch.presolve_ticks, lpbound, cuts, double(mipcgknap_table_peak_bytes()) / 1024.0);
    for (int f = 0; f < kSepFamilies; ++f) {
      int64_t calls = 0;
      double sec = 0, ticks = 0;
      mipbb_septime_get(f, &calls, &sec, &ticks);
      std::printf(" %lld %.6f %.3f", (long long)calls, sec, ticks);
    }
    // Factorisations of the solve and of its tree, then the node-store figures.
    // Solved or stopped during root processing: the root took the whole solve.
    if (std::isnan(watch.root_seconds)) watch.root_seconds = t1 - t0;
    std::printf(" %llu %llu %llu %.0f %.0f %.0f %.0f %.0f %lld %.6f %.0f\n", (unsigned long long)factors,
                (unsigned long long)tree_factors,
                (unsigned long long)fig.pushed, fig.record_bytes, fig.packed_bytes, fig.norms_bytes, fig.list_bytes,
                fig.peak_bytes, (long long)fig.peak_nodes, watch.root_seconds, watch.first_nodes);
  }
  if (lp != nullptr) ZLVfreeprob(env, &lp);
  if (results != nullptr) ZLVdelfuncdest(env, results, &watch, log_text);
  ZLVcloseZELVO(&env);
  return rc;
}

struct Result {
  bool ok = false;  // the process ran and printed a result
  int rc = -1, stat = 0, nodes = 0, sense = 1;
  double obj = NAN, bound = NAN, ticks = 0, seconds = 0;
  double root_bound = NAN, first_incumbent = NAN, lp_bound = NAN, root_seconds = NAN;
  double first_nodes = NAN;
  double rows = NAN, cols = NAN, nz = NAN, red_rows = NAN, red_cols = NAN, red_nz = NAN;
  double presolve_seconds = NAN, presolve_ticks = NAN;
  int cuts = 0;
  double lift_kb = 0;
  long rss_kb = 0;
  // Per separator family: calls, seconds, ticks.
  double sep_calls[kSepFamilies] = {}, sep_seconds[kSepFamilies] = {}, sep_ticks[kSepFamilies] = {};
  // Factorisations; nodes pushed into the store with their bytes (records,
  // packed state, norms, lists); the largest store in bytes and its nodes.
  double factors = 0, tree_factors = 0, pushed = 0, record_bytes = 0, packed_bytes = 0, norms_bytes = 0, list_bytes = 0;
  double peak_bytes = 0, peak_nodes = 0;
  // Bytes per node pushed into the store.
  double bytes_per_node() const {
    return pushed > 0 ? (record_bytes + packed_bytes + norms_bytes + list_bytes) / pushed : NAN;
  }
  std::string raw;
};

Result spawn(const std::string &self, const std::string &model, const std::vector<std::string> &limit,
             int threads, const std::vector<std::string> &params) {
  Result r;
  std::vector<std::string> args = {model, limit[0], limit[1], std::to_string(threads)};
  args.insert(args.end(), params.begin(), params.end());
  const bench::Run run = bench::spawn(self, args);
  r.raw = run.line;
  r.rss_kb = run.rss_kb;
  // Fields parsed with strtod: the objective of a run without an incumbent is "nan".
  std::istringstream in(r.raw);
  std::vector<double> f;
  std::string word;
  while (in >> word) {
    char *end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (end == word.c_str() || *end != '\0') break;
    f.push_back(v);
  }
  constexpr size_t kFields = 21 + 3 * size_t(kSepFamilies) + 11;
  if (f.size() == kFields) {
    r.rc = int(f[0]);
    r.stat = int(f[1]);
    r.obj = f[2];
    r.bound = f[3];
    r.nodes = int(f[4]);
    r.ticks = f[5];
    r.seconds = f[6];
    r.sense = int(f[7]);
    r.root_bound = f[8];
    r.first_incumbent = f[9];
    r.rows = f[10];
    r.cols = f[11];
    r.nz = f[12];
    r.red_rows = f[13];
    r.red_cols = f[14];
    r.red_nz = f[15];
    r.presolve_seconds = f[16];
    r.presolve_ticks = f[17];
    r.lp_bound = f[18];
    r.cuts = int(f[19]);
    r.lift_kb = f[20];
    for (int k = 0; k < kSepFamilies; ++k) {
      r.sep_calls[k] = f[21 + 3 * size_t(k)];
      r.sep_seconds[k] = f[22 + 3 * size_t(k)];
      r.sep_ticks[k] = f[23 + 3 * size_t(k)];
    }
    const size_t e = 21 + 3 * size_t(kSepFamilies);
    r.factors = f[e];
    r.tree_factors = f[e + 1];
    r.pushed = f[e + 2];
    r.record_bytes = f[e + 3];
    r.packed_bytes = f[e + 4];
    r.norms_bytes = f[e + 5];
    r.list_bytes = f[e + 6];
    r.peak_bytes = f[e + 7];
    r.peak_nodes = f[e + 8];
    r.root_seconds = f[e + 9];
    r.first_nodes = f[e + 10];
  }
  r.ok = run.ok && f.size() == kFields;
  return r;
}

std::map<std::string, double> read_optima(const std::string &dir) {
  std::map<std::string, double> m;
  std::ifstream f(dir + "/optimal.tsv");
  std::string name, value;
  while (f >> name >> value) {
    char *end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    if (end != value.c_str()) m[name] = v;
  }
  return m;
}

// "ok": optimal within the default gap tolerances; "limit": stopped with a
// bound and incumbent on the right sides of the optimum; "WRONG" otherwise
// for an outcome the optimum contradicts; "other" for any other status.
const char *verdict(const Result &r, double opt) {
  if (!r.ok) return "FAILED";
  if (std::isnan(opt)) return "?";
  const double s = r.sense;
  const double slack = 1e-5 * std::max(1.0, std::fabs(opt));  // digits of optimal.tsv
  const bool bound_ok = std::isnan(r.bound) || s * r.bound <= s * opt + slack;
  if (r.stat == 101 || r.stat == 102) {
    const double tol = std::max(1e-6, 1e-4 * std::fabs(r.obj)) + slack;
    return std::fabs(r.obj - opt) <= tol && bound_ok ? "ok" : "WRONG";
  }
  const bool inc_ok = std::isnan(r.obj) || s * r.obj >= s * opt - slack;
  if (r.stat == 103 || !bound_ok || !inc_ok) return "WRONG";
  return r.stat == 107 || r.stat == 108 || r.stat == 131 || r.stat == 132 ? "limit" : "other";
}

// The share of the root gap closed; NaN where undefined.
double root_gap_closed(const Result &r, double opt) {
  if (!r.ok || std::isnan(opt) || std::isnan(r.lp_bound) || std::isnan(r.root_bound) ||
      std::fabs(r.root_bound) >= 1e75)
    return NAN;
  const double den = opt - r.lp_bound;
  if (std::fabs(den) <= 1e-9 * std::max(1.0, std::fabs(opt))) return NAN;
  return (r.root_bound - r.lp_bound) / den;
}

struct Summary {
  int solved = 0, counted = 0;
  double log_sum = 0, nps_sum = 0;
  int nps_count = 0;
  long long nodes = 0;
  double gap_sum = 0;
  int gap_count = 0;
  double inc_log_sum = 0;
  int inc_count = 0;
  long long cuts = 0;
  double lift_kb = 0;
  double sep_calls[kSepFamilies] = {}, sep_seconds[kSepFamilies] = {}, sep_ticks[kSepFamilies] = {};
  void add(const Result &r, const char *v, double limit_seconds, double gap = NAN) {
    const bool solved_ok = std::strcmp(v, "ok") == 0;
    solved += solved_ok;
    if (r.ok) {
      nodes += r.nodes;
      cuts += r.cuts;
      lift_kb = std::max(lift_kb, r.lift_kb);
      for (int k = 0; k < kSepFamilies; ++k) {
        sep_calls[k] += r.sep_calls[k];
        sep_seconds[k] += r.sep_seconds[k];
        sep_ticks[k] += r.sep_ticks[k];
      }
      if (!std::isnan(r.first_incumbent)) {
        inc_log_sum += std::log(r.first_incumbent + 1.0);
        ++inc_count;
      }
    }
    if (!std::isnan(gap)) {
      gap_sum += gap;
      ++gap_count;
    }
    const double t = solved_ok ? r.seconds : std::max(r.seconds, limit_seconds);
    log_sum += std::log(t + 1.0);
    ++counted;
    if (r.ok && r.seconds > 0) {
      nps_sum += r.nodes / r.seconds;
      ++nps_count;
    }
  }
  double sgm() const { return counted ? std::exp(log_sum / counted) - 1.0 : 0.0; }
  double nps() const { return nps_count ? nps_sum / nps_count : 0.0; }
  double gap() const { return gap_count ? gap_sum / gap_count : NAN; }
  double first_inc() const { return inc_count ? std::exp(inc_log_sum / inc_count) - 1.0 : NAN; }
  // Calls and seconds of the families in mask (bit k: family k).
  double calls_of(uint32_t mask) const {
    double c = 0;
    for (int k = 0; k < kSepFamilies; ++k)
      if ((mask >> k) & 1u) c += sep_calls[k];
    return c;
  }
  double seconds_of(uint32_t mask) const {
    double t = 0;
    for (int k = 0; k < kSepFamilies; ++k)
      if ((mask >> k) & 1u) t += sep_seconds[k];
    return t;
  }
  void print_separation() const {
    std::printf("separation by family (root and nodes): %-22s %9s %9s %11s %9s %10s\n", "family", "calls", "seconds",
                "ticks", "ms/call", "ticks/call");
    for (int k = 0; k < kSepFamilies; ++k) {
      if (sep_calls[k] <= 0) continue;
      std::printf("%39s %-22s %9.0f %9.3f %11.1f %9.3f %10.2f\n", "", mipbb_septime_name(k), sep_calls[k],
                  sep_seconds[k], sep_ticks[k], 1e3 * sep_seconds[k] / sep_calls[k], sep_ticks[k] / sep_calls[k]);
    }
  }
};

// The separator families the cover, flow cover, MIR, Gomory and implied
// bound settings steer.
constexpr uint32_t kCutFamilies =
    (1u << kSepCovers) | (1u << kSepFlowMir) | (1u << kSepGomory) | (1u << kSepImplBounds);

void print_row(const std::string &label, const Result &r, const char *v) {
  if (!r.ok) {
    std::printf("%-16s process failed: %s\n", label.c_str(), r.raw.c_str());
    return;
  }
  std::printf("%-16s %4d %4d %18.10g %18.10g %9d %12.1f %9.3f %10.1f  %s\n", label.c_str(), r.rc,
              r.stat, r.obj, r.bound, r.nodes, r.ticks, r.seconds,
              r.seconds > 0 ? r.nodes / r.seconds : 0.0, v);
  std::fflush(stdout);
}

// A number, or "-" when unknown.
std::string num(double v, const char *fmt) {
  if (std::isnan(v)) return "-";
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  std::string out = buf;
  // A value that rounds to zero prints without a sign.
  if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

// The row of a single run with the root and presolve figures.
void print_full_row(const std::string &label, const Result &r, const char *v, double gap) {
  if (!r.ok) {
    std::printf("%-16s process failed: %s\n", label.c_str(), r.raw.c_str());
    std::fflush(stdout);
    return;
  }
  auto removed = [](double before, double after) { return std::isnan(after) ? NAN : before - after; };
  std::printf("%-10s %4d %4d %16.10g %16.10g %8d %11.1f %8.3f %9.1f  %-6s %6s %8s %6s %6s %7s %7s %9s %6d %8.1f %8.1f"
              " %8s %9s %8s %8s %8s %8s %8s %8s %7s\n",
              label.c_str(), r.rc, r.stat, r.obj, r.bound, r.nodes, r.ticks, r.seconds,
              r.seconds > 0 ? r.nodes / r.seconds : 0.0, v, num(gap, "%.3f").c_str(),
              num(r.first_incumbent, "%.3f").c_str(), num(removed(r.rows, r.red_rows), "%.0f").c_str(),
              num(removed(r.cols, r.red_cols), "%.0f").c_str(), num(removed(r.nz, r.red_nz), "%.0f").c_str(),
              num(r.presolve_seconds, "%.2f").c_str(), num(r.presolve_ticks, "%.1f").c_str(), r.cuts,
              double(r.rss_kb) / 1024.0, r.lift_kb,
              num(r.nodes > 0 ? r.factors / r.nodes : NAN, "%.2f").c_str(),
              num(r.nodes > 0 ? r.tree_factors / r.nodes : NAN, "%.2f").c_str(), num(r.bytes_per_node(), "%.0f").c_str(),
              num(r.pushed > 0 ? r.packed_bytes / r.pushed : NAN, "%.0f").c_str(),
              num(r.pushed > 0 ? r.norms_bytes / r.pushed : NAN, "%.0f").c_str(),
              num(r.peak_nodes > 0 ? r.peak_bytes / r.peak_nodes : NAN, "%.0f").c_str(),
              num(r.peak_nodes, "%.0f").c_str(), num(r.root_seconds, "%.3f").c_str(),
              num(r.first_nodes, "%.0f").c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 6 && std::strcmp(argv[1], "--child") == 0)
    return run_child(argv[2], std::atof(argv[3]), std::atof(argv[4]), std::atoi(argv[5]),
                     std::vector<std::string>(argv + 6, argv + argc));

  std::string dir = std::string(ZELVO_SHARED_DATA) + "/miplib3";
  double tilim = 60.0, dettilim = 0.0;
  bool threads_mode = false, opportunistic = false;
  std::vector<std::string> named, params;
  std::string compare_name;
  std::vector<std::string> compare_values;
  bool families = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--dir" && i + 1 < argc) dir = argv[++i];
    else if (a == "--tilim" && i + 1 < argc) tilim = std::atof(argv[++i]);
    else if (a == "--dettilim" && i + 1 < argc) dettilim = std::atof(argv[++i]);
    else if (a == "--param" && i + 1 < argc) params.push_back(argv[++i]);
    else if (a == "--compare" && i + 1 < argc) {
      const std::string c = argv[++i];
      const size_t eq = c.find('=');
      if (eq == std::string::npos || eq == 0) {
        std::fprintf(stderr, "%s: --compare takes NAME=V1,V2,...\n", argv[0]);
        return 2;
      }
      compare_name = c.substr(0, eq);
      std::stringstream values(c.substr(eq + 1));
      for (std::string v; std::getline(values, v, ',');)
        if (!v.empty()) compare_values.push_back(v);
    }
    else if (a == "--families") families = true;
    else if (a == "--threads") threads_mode = true;
    else if (a == "--opportunistic") opportunistic = true;
    else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr,
                   "usage: %s [--dir D] [--tilim S] [--dettilim T] [--param NAME=VALUE ...] "
                   "[--compare NAME=V1,V2,...] [--families] [--threads [--opportunistic]] [model ...]\n",
                   argv[0]);
      return 2;
    } else named.push_back(a);
  }
  if (families && (threads_mode || !compare_values.empty())) {
    std::fprintf(stderr, "%s: --families goes with neither --threads nor --compare\n", argv[0]);
    return 2;
  }
  // A bad parameter is refused here rather than in every child.
  {
    int status = 0;
    ZLVENVptr env = ZLVopenZELVO(&status);
    if (env == nullptr) return 1;
    std::string bad;
    std::vector<std::string> all = params;
    for (const std::string &v : compare_values) all.push_back(compare_name + "=" + v);
    const int rc = apply_params(env, all, &bad);
    ZLVcloseZELVO(&env);
    if (rc != 0) {
      std::fprintf(stderr, "%s: parameter not accepted: %s\n", argv[0], bad.c_str());
      return 2;
    }
  }
  std::vector<std::string> models = named;
  if (models.empty()) {
    for (const std::string &name : bench::list_models(dir)) models.push_back(name.substr(0, name.find(".mps")));
  }
  const std::map<std::string, double> optima = read_optima(dir);
  const std::string self = bench::self_path();
  if (self.empty()) return 1;
  const std::vector<std::string> limit = {std::to_string(tilim), std::to_string(dettilim)};
  // Seconds a model not solved is counted at: the wall limit, or with a
  // deterministic limit the time the run actually took.
  const double limit_seconds = dettilim > 0 ? 0.0 : tilim;
  auto path_of = [&](const std::string &m) {
    const std::string gz = dir + "/" + m + ".mps.gz";
    return access(gz.c_str(), R_OK) == 0 ? gz : dir + "/" + m + ".mps";
  };
  auto optimum = [&](const std::string &m) {
    const auto it = optima.find(m);
    return it == optima.end() ? std::nan("") : it->second;
  };

  std::string setting = "parameters:";
  for (const std::string &p : params) setting += " " + p;
  if (params.empty()) setting += " default";
  if (!threads_mode) {
    // One table per compared value (one table without --compare).
    std::vector<std::vector<std::string>> runs;
    std::vector<std::string> labels, short_labels;
    if (families) {
      const char *const names[] = {"ZLV_PARAM_COVERS",   "ZLV_PARAM_GUBCOVERS", "ZLV_PARAM_FLOWCOVERS",
                                   "ZLV_PARAM_MIRCUTS",  "ZLV_PARAM_FRACCUTS",  "ZLV_PARAM_IMPLBD"};
      const char *const shorts[] = {"covers", "GUB covers", "flow covers", "MIR", "Gomory", "implied bounds"};
      // -1: every family off; 0..5: that family alone; 6: all at defaults.
      for (int alone = -1; alone <= 6; ++alone) {
        runs.push_back(params);
        std::string label = alone < 0 ? "all off" : alone == 6 ? "all at defaults" : std::string(shorts[alone]) + " alone";
        if (alone < 6)
          for (int k = 0; k < 6; ++k)
            if (k != alone) runs.back().push_back(std::string(names[k]) + "=-1");
        short_labels.push_back(label);
        labels.push_back(setting + ", cut families: " + label);
      }
    } else if (compare_values.empty()) {
      runs.push_back(params);
      labels.push_back(setting);
      short_labels.push_back(setting);
    }
    for (const std::string &v : compare_values) {
      runs.push_back(params);
      runs.back().push_back(compare_name + "=" + v);
      labels.push_back(setting + " " + compare_name + "=" + v);
      short_labels.push_back(compare_name + "=" + v);
    }
    std::vector<Summary> sums;
    for (size_t k = 0; k < runs.size(); ++k) {
      // One thread unless a --param says otherwise.
      std::printf("%s%s (1 thread unless set)\n", k > 0 ? "\n" : "", labels[k].c_str());
      std::printf("%-10s %4s %4s %16s %16s %8s %11s %8s %9s  %-6s %6s %8s %6s %6s %7s %7s %9s %6s %8s %8s"
                  " %8s %9s %8s %8s %8s %8s %8s %8s %7s\n",
                  "model", "rc", "stat", "objective", "best bound", "nodes", "ticks", "seconds", "nodes/s", "verdict",
                  "rootgap", "1st inc", "rows-", "cols-", "nz-", "pre s", "pre tick", "cuts", "peak MB", "lift KB",
                  "fact/nd", "tree f/nd", "B/node", "packed", "norms", "B/open", "peak nd", "root s", "1st nd");
      Summary sum;
      for (const std::string &m : models) {
        const Result r = spawn(self, path_of(m), limit, 1, runs[k]);
        const char *v = verdict(r, optimum(m));
        const double gap = root_gap_closed(r, optimum(m));
        print_full_row(m, r, v, gap);
        sum.add(r, v, limit_seconds, gap);
      }
      std::printf("solved correctly: %d of %d\n", sum.solved, sum.counted);
      std::printf("shifted geometric mean of solve times (shift 1 s): %.4f s\n", sum.sgm());
      std::printf("total nodes: %lld\n", sum.nodes);
      std::printf("mean root gap closed: %s over %d models\n", num(sum.gap(), "%.3f").c_str(), sum.gap_count);
      std::printf("shifted geometric mean of the time to the first incumbent (shift 1 s): %s s over %d models\n",
                  num(sum.first_inc(), "%.4f").c_str(), sum.inc_count);
      std::printf("total cuts applied: %lld; largest lifting table: %.1f KB\n", sum.cuts, sum.lift_kb);
      std::printf("mean nodes per second: %.1f\n", sum.nps());
      sum.print_separation();
      sums.push_back(sum);
    }
    if (runs.size() > 1) {
      // The last two columns: calls and milliseconds per call of the
      // cover, flow cover/MIR, Gomory and implied-bound separators.
      std::printf("\n%-28s %7s %10s %10s %8s %9s %9s %10s %9s %9s\n", "setting", "solved", "sgm s", "nodes",
                  "rootgap", "1st inc", "cuts", "lift KB", "sep calls", "ms/call");
      for (size_t k = 0; k < runs.size(); ++k) {
        const double calls = sums[k].calls_of(kCutFamilies);
        std::printf("%-28s %3d/%-3d %10.4f %10lld %8s %9s %9lld %10.1f %9.0f %9s\n", short_labels[k].c_str(),
                    sums[k].solved, sums[k].counted, sums[k].sgm(), sums[k].nodes, num(sums[k].gap(), "%.3f").c_str(),
                    num(sums[k].first_inc(), "%.4f").c_str(), sums[k].cuts, sums[k].lift_kb, calls,
                    num(calls > 0 ? 1e3 * sums[k].seconds_of(kCutFamilies) / calls : NAN, "%.3f").c_str());
      }
    }
    return 0;
  }

  std::printf("%s\n", setting.c_str());
  std::printf("%-16s %4s %4s %18s %18s %9s %12s %9s %10s  %s\n", "model", "rc", "stat", "objective",
              "best bound", "nodes", "ticks", "seconds", "nodes/s", "verdict");
  // Count 0 leaves the thread count automatic.
  const int counts[5] = {1, 2, 4, 8, 0};
  constexpr int kCounts = 5;
  auto count_name = [&](int k) { return counts[k] == 0 ? std::string("auto") : std::to_string(counts[k]); };
  Summary sums[kCounts];
  int repeats[kCounts] = {}, same_opt = 0;
  for (const std::string &m : models) {
    double objs[kCounts];
    for (int k = 0; k < kCounts; ++k) {
      const int t = opportunistic && counts[k] > 1 ? -counts[k] : counts[k];
      const Result a = spawn(self, path_of(m), limit, t, params);
      const Result b = spawn(self, path_of(m), limit, t, params);
      const std::string label = m + "/" + count_name(k);
      const char *va = verdict(a, optimum(m));
      print_row(label + "a", a, va);
      print_row(label + "b", b, verdict(b, optimum(m)));
      const bool same = a.ok && b.ok && a.stat == b.stat && a.nodes == b.nodes && a.ticks == b.ticks &&
                        std::memcmp(&a.obj, &b.obj, sizeof a.obj) == 0;
      std::printf("%-16s repeats: %s\n", label.c_str(), same ? "yes" : "NO");
      repeats[k] += same;
      sums[k].add(a, va, limit_seconds);
      objs[k] = a.obj;
    }
    // Runs without an incumbent (objective NaN) agree with each other.
    const double tol = std::max(1e-6, 1e-4 * std::fabs(objs[0]));
    auto agree = [&](double a, double b) {
      return (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) <= tol;
    };
    bool all = true;
    for (int k = 1; k < kCounts; ++k) all = all && agree(objs[k], objs[0]);
    same_opt += all;
  }
  for (int k = 0; k < kCounts; ++k)
    std::printf("%s thread(s): solved correctly %d of %zu, repeated %d of %zu, shifted geometric mean "
                "%.4f s, mean nodes per second %.1f, total nodes %lld\n",
                count_name(k).c_str(), sums[k].solved, models.size(), repeats[k], models.size(), sums[k].sgm(),
                sums[k].nps(), sums[k].nodes);
  std::printf("same objective at every thread count: %d of %zu\n", same_opt, models.size());
  for (int k = 1; k < kCounts; ++k)
    std::printf("speed-up of %s threads over 1: %.3f\n", count_name(k).c_str(),
                sums[k].sgm() > 0 ? sums[0].sgm() / sums[k].sgm() : 0.0);
  return 0;
}
