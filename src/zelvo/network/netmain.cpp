/*
 * Solves an LP by giving the simplex method a basis found by the network simplex, and gives
 * callers the embedded network itself or an MPS file of it. netmain_opt checks the problem, saves
 * four parameters and hands over to run_presolved, which works on the reduced problem and then on
 * the original, or falls back to run_direct. Both call netmain_report for the network phase and
 * then run_engine. A RunState carries timer, tolerance, pricing and the stop flag from one run to
 * the next. The helpers overwrite parameters freely because netmain_opt puts them back at its end.
 */
#include "zelvo/network/netmain.h"

#include <cstdint>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/ouris.h"
#include "zelvo/network/netfind.h"
#include "zelvo/network/netprim.h"
#include "zelvo/network/netwrite.h"
#include "zelvo/network/network.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/unpreslv.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/simplex/disable.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/primopt.h"

namespace {

// A parameter that cannot be read counts as its fallback, so callers need no error path.
int32_t iparam(ZLVENV *env, int id, int32_t fallback) {
  int32_t v = fallback;
  return zlvparams_get_int(env, id, &v) == 0 ? v : fallback;
}

// Codes without a line give null, among them the 0 of a network phase without a result; the report
// then leaves out the heading but still prints its figures.
const char *status_line(int stat) {
  switch (stat) {
    case 1: return "Network - Optimal:  ";
    case 2: return "Network - Unbounded:  ";
    case 3: return "Network - Infeasible:  ";
    case 4: return "Network - Unbounded or Infeasible:  ";
    case 10: return "Network - Iteration limit exceeded:  ";
    case 11: return "Network - Time limit exceeded:  ";
    case 13: return "Network - Aborted:  ";
    case 25: return "Network - Deterministic time limit exceeded:  ";
    default: return nullptr;
  }
}

// Problem-kind refusals of the network optimiser.
int refuse_kind(const ZLVLP *lp) {
  // The first match decides: a mixed-integer problem that also has quadratic constraints gives
  // 1017, not 1031.
  if (ouris_is_mip(lp)) return 1017;
  if (ouris_is_qp(lp)) return 1018;
  if (ouris_has_qconstraints(lp)) return 1031;
  return 0;
}

}  // namespace

// Returns 0 with *netstat 0 when the problem has no network rows, so callers go on to the simplex
// without a special case. A nonzero *netstat means that the network's basis has reached the
// problem.
int netmain_report(ZLVENV *env, ZLVLP *lp, int *netstat) {
  *netstat = 0;
  const bool display = iparam(env, ZLV_PARAM_SIMDISPLAY, 1) != 0;
  TimerRecord timer;
  zeit_timer_zero(&timer);
  if (display) zeit_timer_start(env, &timer);
  freezer_invalidate(env, lp, 42);
  load_prepare_for_change(env, lp);
  int s = 0;
  ExtractRec *rec = netfind_new(env, &s);
  if (rec == nullptr) return s;
  ZLVNET *net = network_new(env, &s, nullptr);
  // From here on the extraction record exists and has to be released on this way out too.
  if (net == nullptr) {
    netfind_free(env, &rec);
    return s;
  }
  s = netfind_extract(env, rec, lp, net, 0);
  if (s == 0 && rec->nodes > 0) {
    // Carries the LP's constant term over, so that the objective printed below includes it.
    net->objective_offset = lp->lpdata->objoffset;
    // This start survives only while ADVIND is on: netprim_opt resets the network's state when
    // ADVIND is 0 and begins from the slack basis.
    if (ouris_has_basis(lp)) s = netfind_basis_fromlp(env, rec, lp, net);
    if (s == 0) {
      if (display) {
        zeit_print_elapsed(env, env_results_channel(env), "Extraction time = ", &timer, -1, nullptr);
        // Restarted so that the network time printed below leaves out the extraction.
        zeit_timer_start(env, &timer);
      }
      if (lp->probtype == 4) net_setquiet(net);
      const int r = netprim_opt(env, net, nullptr);
      if (r == 0) {
        *netstat = net_getstat(env, net);
        // The status is read before the basis is moved and set back to 0 when the move fails, so
        // it does not announce a basis the problem lacks.
        s = netfind_tolp(env, rec, net, lp);
        if (s != 0) {
          *netstat = 0;
        } else if (display) {
          ZLVCHNL *ch = env_results_channel(env);
          const char *line = status_line(*netstat);
          if (line != nullptr) message_printf(env, ch, "%s", line);
          double inf = 0, obj = 0;
          // Without a solution inf stays 0 and the objective is tried instead; a positive
          // infeasibility replaces the objective line.
          if (net_hassolution(net)) net_getinfeas(env, net, &inf);
          if (inf > 0) {
            message_printf(env, ch, "Infeasibility = %19.10e\n", inf);
          } else if (net_getobjval(env, net, &obj) == 0) {
            message_printf(env, ch, "Objective = %19.10e\n", obj);
          }
          int st = 0;
          message_printf(env, ch, "Network time = %.2f sec. (%.2f ticks)  Iterations = %lld (%lld)\n",
                         zeit_elapsed(env, &timer), zeit_ticks_elapsed(env, &timer),
                         static_cast<long long>(net_getitcnt(env, net, &st)),
                         static_cast<long long>(net_getphase1cnt(env, net, &st)));
        }
      } else {
        // 9034 is what netprim_opt returns when the parallel team was aborted. It counts as
        // success with *netstat 0, and the simplex goes on without a basis from the network.
        s = r == 9034 ? 0 : r;
      }
    }
  } else if (s == 0 && iparam(env, ZLV_PARAM_ADVIND, 1) == 0) {
    // With no network rows there is no new basis to install. The old one must go here when
    // advanced starts are off, because run_engine turns ADVIND on before the simplex.
    load_free_basis(env, lp);
  }
  netfind_free(env, &rec);
  network_free(env, &net);
  return s;
}

namespace {

// What every simplex run of the driver shares: the timer, the Markowitz
// tolerance and the pricing settings read at the start, and the stopped
// flag (a network phase stopped by a limit or an abort, or an aborted
// simplex run before), which the engines take as their aborted flag.
struct RunState {
  TimerRecord *timer;
  bool dual;
  // Handed to the engines by address, so a value changed by one run is the one the next run starts
  // with.
  double markowitz;
  int32_t primal_pricing, dual_pricing;
  int32_t stopped = 0;
  int64_t items[3] = {0, 0, 0};  // warm-start items of the reduced run
  // Stays false when the reduced run left no solution; run_direct then passes zeros.
  bool have_items = false;
};

// The chosen simplex engine on lp with the given pricing and warm-start
// items (none: zeros).
int run_engine(ZLVENV *env, ZLVLP *lp, RunState *rs, int32_t pricing, const int64_t *items) {
  static const int64_t kNoItems[3] = {0, 0, 0};
  const int64_t *c = items != nullptr ? items : kNoItems;
  // The basis left by the network phase or by postsolve is to be used even if the user switched
  // advanced starts off; netmain_opt restores the setting.
  zlvparams_set_int(env, ZLV_PARAM_ADVIND, 1);
  // The primal engine gets the address of this copy, so what it writes there does not reach
  // rs->stopped; the flag is raised below from the solution status instead.
  int32_t permitted = 1, stop = rs->stopped;
  const int s = rs->dual ? dualopt_run(env, lp, c[0], c[1], c[2], rs->timer, pricing, &rs->markowitz,
                                       rs->stopped, &permitted, 0)
                         : primopt_run(env, lp, c[0], c[1], c[2], rs->timer, pricing, &rs->markowitz,
                                       &stop, &permitted, 0);
  if (lp->solstat == 13) rs->stopped = 1;
  return s;
}

// The pricing the parameters ask for, in contrast to the fixed rules used after postsolve.
int own_pricing(const RunState *rs) { return rs->dual ? rs->dual_pricing : rs->primal_pricing; }

// Network phase and simplex on the problem itself, from the warm-start
// items of a reduced run when there was one.
int run_direct(ZLVENV *env, ZLVLP *p, RunState *rs) {
  int netstat = 0;
  int s = netmain_report(env, p, &netstat);
  if (s != 0) return s;
  // A network phase stopped by a limit is not an error: the engine is still called and learns of
  // the stop through this flag.
  rs->stopped = net_status_is_stop(netstat);
  return run_engine(env, p, rs, own_pricing(rs), rs->have_items ? rs->items : nullptr);
}

// Presolve when it applies, the network phase and simplex on the reduced
// problem, postsolve and a final simplex on the problem from the postsolved
// basis; otherwise the run on the problem itself.
int run_presolved(ZLVENV *env, ZLVLP *p, RunState *rs, int32_t advind) {
  const bool dual = rs->dual;
  const int32_t preind = iparam(env, ZLV_PARAM_PREIND, 1);
  // A kept presolve is reused only if it still matches the parameters and both advanced start and
  // presolve are on.
  if (p->presolve != nullptr &&
      (!ouris_presolve_matches_params(env, p, -1) || advind == 0 || preind == 0))
    preutil_free_presolve(env, p);
  freezer_invalidate(env, p, 52);
  // Basis statuses, basis arrays and values count alike as a start.
  const bool start = ouris_has_basis(p) || ouris_has_basis_arrays(p) || ouris_has_basis_values(p);
  bool presolved = false;
  int s = 0;
  if (p->presolve != nullptr) {
    const ZLVLP *red = p->presolve->presolved;
    const bool red_start = red != nullptr && (ouris_has_basis(red) || ouris_has_basis_arrays(red) ||
                                              ouris_has_basis_values(red));
    // The problem has a start that the reduced problem lacks. The start wins: the presolve is
    // dropped, presolved stays false and the problem is solved directly.
    if (advind != 0 && !red_start && start) {
      preutil_free_presolve(env, p);
    } else {
      load_prepare_for_change(env, p);
      presolved = true;
    }
  } else if (preind != 0 && !(advind != 0 && start)) {
    // Presolves afresh only when there is no start to honour. With ADVIND 1 and a basis on the
    // problem this branch is skipped and the run is direct; with ADVIND 0 the same basis does not
    // prevent presolve.
    load_prepare_for_change(env, p);
    s = presolve_lp(env, p, dual ? 2 : 1);
    // Running out of memory here is not fatal: the half-made presolve is dropped and the problem
    // is solved as it stands.
    if (s == 1001) {
      message_printf(env, env_warning_channel(env), "Insufficient memory for presolve.\n");
      preutil_free_presolve(env, p);
      s = 0;
    } else if (s != 0) {
      return s;
    }
    // Presolve may succeed without leaving a record; that too leads to the direct run.
    presolved = p->presolve != nullptr;
  }
  if (!presolved) return run_direct(env, p, rs);
  ZLVLP *red = p->presolve->presolved;
  // Stays true when there is no reduced problem, so that control goes straight to postsolve.
  bool red_basis = true;
  if (red != nullptr) {
    int netstat = 0;
    s = netmain_report(env, red, &netstat);
    if (s != 0) return s;
    rs->stopped = net_status_is_stop(netstat);
    s = run_engine(env, red, rs, own_pricing(rs), nullptr);
    if (s != 0) return s;
    red_basis = ouris_has_simplex_basis(red) != 0;
    if (red->solution != nullptr) {
      // Kept for run_direct, which is reached when the reduced run ends without a simplex basis.
      for (int k = 0; k < 3; ++k) rs->items[k] = red->solution->lscalar[k];
      rs->have_items = true;
    }
    const int32_t st = red->solstat;
    if (st == 1 || st == 2 || st == 3 || st == 5) freezer_invalidate(env, red, 59);
  }
  if (red_basis) {
    s = unpreslv_postsolve(env, p, UNPRESLV_BASIC);
    if (s == 0) {
      if (!ouris_keep_presolve(p)) preutil_free_presolve(env, p);
      // Must follow the reduced run, which still uses the caller's PERIND.
      zlvparams_set_int(env, ZLV_PARAM_PERIND, 0);
      if (dual) return run_engine(env, p, rs, 4, nullptr);
      s = run_engine(env, p, rs, 1, nullptr);
      // A primal run that ends for lack of memory is tried once more, with pricing -1 and the
      // items of the solution reached so far. The dual run above has no second try.
      if (s == 1001) {
        int64_t items[3] = {0, 0, 0};
        if (p->solution != nullptr)
          for (int k = 0; k < 3; ++k) items[k] = p->solution->lscalar[k];
        s = run_engine(env, p, rs, -1, items);
      }
      return s;
    }
  }
  preutil_free_presolve(env, p);
  // A failed postsolve ends the run (also when presolve left no reduced
  // problem, whose postsolve stands for a basis); a reduced run without a
  // simplex basis goes on to the problem itself.
  if (red_basis) return s;
  return run_direct(env, p, rs);
}

}  // namespace

// The early return comes before the parameters are read; after that, errors travel in s to the
// common end, so that parameters, presolve and disable record are dealt with on success and
// failure alike.
int netmain_opt(ZLVENV *env, ZLVLP *lp, TimerRecord *caller, int method) {
  if (env == nullptr || env->self != env) return 1002;
  callback_call_info_hook(env, 2);
  const int32_t advind = iparam(env, ZLV_PARAM_ADVIND, 1);
  const int32_t perind = iparam(env, ZLV_PARAM_PERIND, 0);
  const int32_t h1043 = iparam(env, 1043, 1);
  const int32_t h1137 = iparam(env, 1137, 0);
  if (h1137 == 0) zlvparams_set_int(env, 1137, -1);
  ZLVLP *p = lp;
  // p keeps the caller's pointer when no problem is found, which is why the clean-up below asks
  // ouris_is_problem before touching it.
  int s = ouris_lp_of(lp, &p) ? 0 : 1009;
  if (s == 0) s = cache_sync_lp(env, p);
  if (s == 0) s = refuse_kind(p);
  // Rows of an active disable list stay out of the network and of every
  // simplex run; the record is released on every way out.
  bool disabled = false;
  if (s == 0 && disable_is_active(p) != 0) {
    s = disable_build(env, p);
    disabled = s == 0;
  }
  bool dual = false;
  if (s == 0) {
    switch (method) {
      case 'd': case 'D': case 't': case 'T': case 2: dual = true; break;
      case 'p': case 'P': case 'o': case 'O': case 1: dual = false; break;
      default: s = 1292; break;
    }
  }
  if (s == 0) {
    TimerRecord timer;
    zeit_timer_start(env, &timer);
    if (caller != nullptr && zeit_timer_is_valid(caller)) zeit_elapsed_since(env, &timer, caller);
    RunState rs{&timer, dual, 0.01, 0, 0};
    double mk = 0.01;
    if (zlvparams_get_dbl(env, ZLV_PARAM_EPMRK, &mk) == 0) rs.markowitz = mk;
    // Numerical emphasis replaces the tolerance only while it is exactly 0.01: 0.01 becomes 0.9,
    // but a value of 0.05 set by the user stays.
    if (iparam(env, ZLV_PARAM_NUMERICALEMPHASIS, 0) != 0 && rs.markowitz == 0.01) rs.markowitz = 0.9;
    rs.primal_pricing = iparam(env, ZLV_PARAM_PPRIIND, 0);
    rs.dual_pricing = iparam(env, ZLV_PARAM_DPRIIND, 0);
    if (iparam(env, ZLV_PARAM_NETDISPLAY, 2) == 0) zlvparams_set_int(env, 1043, 0);
    s = run_presolved(env, p, &rs, advind);
  }
  if (p != nullptr && ouris_is_problem(p) && p->presolve != nullptr && !ouris_keep_presolve(p))
    preutil_free_presolve(env, p);
  zlvparams_set_int(env, ZLV_PARAM_ADVIND, advind);
  zlvparams_set_int(env, ZLV_PARAM_PERIND, perind);
  zlvparams_set_int(env, 1043, h1043);
  zlvparams_set_int(env, 1137, h1137);
  if (s != 0 && p != nullptr && ouris_is_problem(p)) s = preutil_presolve_outcome(env, p, s);
  if (disabled) disable_release(env, p);
  callback_call_info_hook(env, 3);
  return s;
}

// Names are extracted as well, unlike in the solve. Either map may be null.
int net_extract(ZLVENV *env, ZLVNET *net, ZLVLP *lp, int *arc_map, int *node_map) {
  if (!ouris_is_problem(lp)) return 1004;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  ExtractRec *rec = netfind_new(env, &s);
  if (rec == nullptr) return s;
  s = netfind_extract(env, rec, lp, net, 1);
  if (s == 0 && rec->nodes > 0 && ouris_has_basis(lp))
    s = netfind_basis_fromlp(env, rec, lp, net);
  if (s == 0 && arc_map != nullptr) {
    // The array goes in holding arc numbers and is translated in place, so it needs room for
    // net->num_arcs entries. The node map works the same way with num_nodes.
    for (int32_t k = 0; k < net->num_arcs; ++k) arc_map[k] = k;
    s = netfind_arc_cols(env, rec, rec->arcs, arc_map);
  }
  if (s == 0 && node_map != nullptr) {
    for (int32_t k = 0; k < net->num_nodes; ++k) node_map[k] = k;
    s = netfind_node_rows(env, rec, rec->nodes, node_map);
  }
  netfind_free(env, &rec);
  return s;
}

int net_embwrite(ZLVENV *env, ZLVLP *lp, const char *filename, ZLVIODEV *device) {
  if (!ouris_is_problem(lp)) return 1009;
  int s = cache_sync_lp(env, lp);
  if (s == 0) s = refuse_kind(lp);
  if (s != 0) return s;
  load_prepare_for_change(env, lp);
  // The network comes from the presolved problem when there is one or
  // presolve is on (a failed presolve falls back to the problem itself).
  ZLVLP *src = lp;
  // Marks a presolve made here, which is released at the end; one the problem already had is left
  // in place.
  bool made = false;
  if (lp->presolve != nullptr) {
    src = lp->presolve->presolved;
    if (src == nullptr) return 1103;
  } else if (iparam(env, ZLV_PARAM_PREIND, 1) != 0) {
    if (presolve_lp(env, lp, -1) == 0 && lp->presolve != nullptr) {
      made = true;
      src = lp->presolve->presolved;
      if (src == nullptr) {
        preutil_free_presolve(env, lp);
        return 1103;
      }
      load_prepare_for_change(env, src);
    } else {
      // The error is swallowed on purpose: src still points to the problem itself.
      preutil_free_presolve(env, lp);
    }
  }
  ZLVNET *net = network_new(env, &s, src->lpdata->name);
  if (net != nullptr) {
    ExtractRec *rec = netfind_new(env, &s);
    if (rec != nullptr) {
      // The written file carries default names.
      s = netfind_extract(env, rec, src, net, 0);
      netfind_free(env, &rec);
    }
    // A failed allocation or extraction has left its code in s, so nothing is written then.
    if (s == 0)
      s = device != nullptr ? net_writeprobdev(env, net, filename, device, "mps")
                            : net_writeprob(env, net, filename, "mps");
    network_free(env, &net);
  }
  // Comes last because src points into the presolve record.
  if (made) preutil_free_presolve(env, lp);
  return s;
}
