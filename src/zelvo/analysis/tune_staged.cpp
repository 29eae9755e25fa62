// Staged tuning for hard mixed-integer sets: many candidate settings are
// tried with short runs on a private list, four parameter groups level by
// level and then combined, and the (at most three) best-scoring ones go to
// the mixed-integer design as long tests.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "zelvo/analysis/tune.h"
#include "zelvo/env/env.h"
#include "zelvo/env/paramset.h"
#include "zelvo/env/zlvparams.h"

namespace {

constexpr int32_t kGroups = 4;
// Upper bounds on the choices per group when the groups are combined. Choice 0, leaving the group
// out, counts as one of them, so 3 lets group 0 contribute level 1 or 2.
constexpr int32_t kMaxOptions[kGroups] = {3, 2, 2, 2};
// Subtracted from kind just before a group's turn, even if the group then adds no test: 35 becomes
// 28, 24, 20 and 18.
constexpr int32_t kKindDrop[kGroups] = {7, 4, 4, 2};

// Stops at the first failure and leaves the entries made before it in the set. tune_add_setting
// skips a fixed parameter without an error, so success does not mean that anything was entered.
int enter(ZLVENV *env, const TuneTestList *list, ZLVPARAMSET *set, std::initializer_list<std::pair<int, int64_t>> items) {
  for (const auto &it : items) {
    const int s = tune_add_setting(env, list, set, it.first, it.second);
    if (s != 0) return s;
  }
  return 0;
}

// Kind 0 enters nothing and succeeds, so the combination step can call this whether or not the
// node LP setting won.
int tune_node_lp_setting(ZLVENV *env, const TuneTestList *list, ZLVPARAMSET *set, int32_t kind) {
  if (kind == 1) return enter(env, list, set, {{ZLV_PARAM_STARTALG, 1}, {ZLV_PARAM_SUBALG, 1}});
  if (kind == 2) return enter(env, list, set, {{ZLV_PARAM_STARTALG, 5}, {ZLV_PARAM_SUBALG, 5}});
  return 0;
}

// An empty problem list also gives true.
bool all_miqcp(const TuneProblemList *plist) {
  for (const TuneProblemEntry &e : plist->entries)
    if (!(e.is_mip && e.is_qcp)) return false;
  return true;
}

struct SetHolder {
  ZLVENV *env;
  ZLVPARAMSET *set = nullptr;
  explicit SetHolder(ZLVENV *e) : env(e) {}
  ~SetHolder() { paramset_free(env, &set); }
  // Replaces the held set by a fresh one, filled from the given set or left empty for null. The
  // old set is freed first, so the argument must not be the held set itself. After a failed copy
  // the new set is still held and is freed by the next make or the destructor.
  int make(ZLVCPARAMSETptr from) {
    paramset_free(env, &set);
    int st = 0;
    set = paramset_create(env, &st);
    if (set == nullptr) return st != 0 ? st : 1001;
    return from != nullptr ? paramset_copy(env, set, from) : 0;
  }
};

}  // namespace

// Group and level are folded into one case number, group 2 level 3 being 203, so levels must stay
// below 100. The settings go on top of what the set already holds.
int tune_mip_group_setting(ZLVENV *env, const TuneTestList *list, ZLVPARAMSET *set, int32_t group, int32_t level) {
  const auto cuts2 = {std::pair<int, int64_t>{ZLV_PARAM_PROBE, 2}, {ZLV_PARAM_FRACCUTS, 2}, {ZLV_PARAM_FLOWPATHS, 2},
                      {ZLV_PARAM_FLOWCOVERS, 2}, {ZLV_PARAM_COVERS, 2}, {ZLV_PARAM_GUBCOVERS, 2},
                      {ZLV_PARAM_CLIQUES, 2}, {ZLV_PARAM_MIRCUTS, 2}, {ZLV_PARAM_IMPLBD, 2}};
  int s = 0;
  switch (group * 100 + level) {
    case 1: return enter(env, list, set, {{ZLV_PARAM_CUTPASS, -1}});
    case 2: return enter(env, list, set, {{ZLV_PARAM_CUTPASS, 1}});
    case 3: return enter(env, list, set, {{ZLV_PARAM_FRACCUTS, 2}});
    case 4: return enter(env, list, set, {{ZLV_PARAM_FRACPASS, 10}, {ZLV_PARAM_FRACCAND, 10000}});
    case 5: return enter(env, list, set, {{ZLV_PARAM_MIRCUTS, 1}});
    case 6: return enter(env, list, set, {{ZLV_PARAM_MIRCUTS, 1}, {ZLV_PARAM_FLOWCOVERS, 1}});
    case 7: return tune_add_dbl_setting(env, list, set, ZLV_PARAM_CUTSFACTOR, 30.0);
    case 8: return enter(env, list, set, cuts2);
    case 9:
      s = enter(env, list, set, cuts2);
      return s != 0 ? s : tune_add_dbl_setting(env, list, set, ZLV_PARAM_CUTSFACTOR, 30.0);
    case 101: return enter(env, list, set, {{ZLV_PARAM_HEURFREQ, -1}});
    case 102:
      s = enter(env, list, set, {{ZLV_PARAM_RINSHEUR, 100000}, {ZLV_PARAM_HEURFREQ, 100000}});
      return s != 0 ? s : tune_add_dbl_setting(env, list, set, ZLV_PARAM_BTTOL, 0.0);
    case 103:
      s = enter(env, list, set, {{ZLV_PARAM_HEURFREQ, 100}});
      return s != 0 ? s : tune_add_dbl_setting(env, list, set, ZLV_PARAM_BTTOL, 0.1);
    case 104: return enter(env, list, set, {{ZLV_PARAM_RINSHEUR, 100}});
    case 105: return enter(env, list, set, {{ZLV_PARAM_RINSHEUR, 20}, {ZLV_PARAM_HEURFREQ, 3}});
    case 106: return enter(env, list, set, {{ZLV_PARAM_BRDIR, 1}});
    case 201: return enter(env, list, set, {{ZLV_PARAM_PROBE, -1}});
    case 202: return enter(env, list, set, {{ZLV_PARAM_PROBE, 1}});
    case 203: return enter(env, list, set, {{ZLV_PARAM_PROBE, 2}, {ZLV_PARAM_PRESLVND, 2}});
    case 204: return enter(env, list, set, {{ZLV_PARAM_PROBE, 3}, {ZLV_PARAM_PRESLVND, 2}});
    case 301: return enter(env, list, set, {{ZLV_PARAM_VARSEL, 4}});
    case 302: return enter(env, list, set, {{ZLV_PARAM_VARSEL, 3}});
    default: return 0;  // a level outside the group's table adds nothing
  }
}

// Steps choice like a counter whose lowest digit is group 0, but goes on to step the next group
// too while fewer than two groups are chosen. From all zeros, options {3,2,1,1} give {1,1,0,0},
// then {2,1,0,0}, then a return of 1, which means the end and leaves choice at zero. Groups with
// one option are passed over.
int tune_next_combination(int32_t groups, const int32_t *options, int32_t *choice) {
  int32_t z = 0;
  for (int32_t i = 0; i < groups; ++i)
    if (choice[i] != 0) ++z;
  for (int32_t i = 0; i < groups; ++i) {
    if (options[i] <= 1) continue;
    if (choice[i] >= options[i] - 1) {
      choice[i] = 0;
      --z;
      continue;
    }
    ++choice[i];
    ++z;
    if (z >= 2) return 0;
  }
  return 1;
}

// Lower is better. With 4 problems and a cap of 10, a is 80, so s[5] of 40 adds 50 points, as much
// as half a unit of s[0]. The first term falls from 10 to 1 as s[4] goes from 0 to 9.
double tune_short_score(const TuneTestStats &s, int32_t nprob, double short_cap, double largest_gap) {
  const double a = 2.0 * nprob * short_cap;
  // The test holding the largest value gets 1.5 and the others a ratio below 1. If the largest is
  // 0, all get 1.5 and nothing is divided by zero.
  const double gap_term = largest_gap > s.s[1] ? s.s[1] / largest_gap : 1.5;
  return 10.0 / (s.s[4] + 1.0) + 100.0 * ((a > 0 ? s.s[5] / a : 0.0) + s.s[0]) + gap_term + 1.0 / (100.0 + s.s[14]);
}

int tune_mip_staged_tests(ZLVENV *env, const TuneProblemList *plist, TuneRunEnv *run,
                          const TuneTestStats &S, TuneResults *results, TuneTestList *tests,
                          int32_t *tunestat) {
  TuneTestList shortl;
  TuneResults *table = nullptr;
  int s = tune_testlist_init(env, &shortl, tests->base, tests->fixed);
  const int32_t n = plist->count();
  // Short runs are capped at a tenth of the per-run cap, or of the default
  // test's measure when it finished every problem faster than the cap.
  TuneRunEnv shortrun = *run;
  double T = run->cap / 10.0;
  const double Y = tune_best_complete(results, 1, run->measure);
  // With a cap of 1000 T is 100, and a default measure of 200 lowers it to 20.
  if (Y < 1e74 && Y < run->cap) T = Y / 10.0;
  shortrun.cap = T;
  SetHolder work(env), base(env);
  if (s == 0) s = work.make(nullptr);
  // The empty set is the reference run. It must be the first test, because index 0 is compared
  // with short2 below and left out of the long tests.
  if (s == 0) s = tune_testlist_add(env, &shortl, work.set, "short1");
  int32_t node_kind = 0;
  const double dim = S.s[18] + S.s[19];
  bool have_short2 = false;
  if (s == 0 && 2 * dim + 0.5 * S.s[14] * (std::sqrt(dim) + 30) < S.s[10] && !all_miqcp(plist)) {
    node_kind = S.s[18] > 50 * S.s[19] ? 2 : 1;
    // tune_testlist_add has emptied work.set, so short2 holds the node LP setting alone. If both
    // its parameters are fixed, the set stays empty and there is no short2.
    s = tune_node_lp_setting(env, &shortl, work.set, node_kind);
    if (s == 0 && tune_set_size(work.set) > 0) {
      s = tune_testlist_add(env, &shortl, work.set, "short2");
      have_short2 = s == 0;
    }
  }
  int32_t kind = 35;
  // Progress is carried into the copied run environment and back, so that it continues across the
  // short runs while the caller's own cap stays untouched.
  auto run_short = [&](int32_t start, int32_t k) {
    shortrun.progress = run->progress;
    const int r = tune_run_tests(env, plist, &shortl, 0, start, &shortrun, k, &table, tunestat);
    run->progress = shortrun.progress;
    return r;
  };
  // Needs two passes, since the largest s[1] of the whole range must be known before any test in
  // it can be scored.
  auto scores = [&](int32_t from, int32_t to, std::vector<double> &score, std::vector<TuneTestStats> &st) {
    double G = 0.0;
    for (int32_t j = from; j < to; ++j) {
      tune_test_stats(table, j, &st[size_t(j)]);
      G = std::max(G, st[size_t(j)].s[1]);
    }
    for (int32_t j = from; j < to; ++j) score[size_t(j)] = tune_short_score(st[size_t(j)], n, T, G);
  };
  bool go = s == 0;
  if (go) {
    s = run_short(0, kind);
    // A nonzero tunestat is not an error: the design stops, no long test is added, and the caller
    // still gets 0.
    go = s == 0 && *tunestat == 0;
  }
  std::vector<double> score;
  std::vector<TuneTestStats> st;
  if (go) {
    score.assign(size_t(shortl.count()), 1e75);
    st.assign(size_t(shortl.count()), TuneTestStats{});
    scores(0, shortl.count(), score, st);
    int32_t base_index = 0;
    // short2 has to win by more than 5 percent: against a score of 100 it needs less than 95.
    // Otherwise node_kind is reset, which also keeps the setting out of the combinations.
    if (have_short2 && score[1] < 0.95 * score[0]) base_index = 1;
    else node_kind = 0;
    s = base.make(shortl.sets[size_t(base_index)]);
  }
  // One option means that only choice 0 exists; a group that adds no test keeps this value and is
  // passed over when combining.
  int32_t options[kGroups] = {1, 1, 1, 1};
  const double S2 = S.s[2], S3 = S.s[3], S14 = S.s[14], S16 = S.s[16];
  int32_t lo = 1, hi = 1;
  for (int32_t g = 0; g < kGroups && go && s == 0; ++g) {
    if (g == 0) {
      // S2 of 0.6 against S3 of 0.1 gives levels 3 to 9, 0.2 against 0.1 gives 2 to 7, and 0.1
      // against 0.2 gives 1 to 6.
      if (S3 > 0.001 && S2 > 5 * S3) lo = 3, hi = 9;
      else if (S3 < S2) lo = 2, hi = 7;
      else lo = 1, hi = 6;
    } else if (g == 1) {
      // Between the three cases the heuristics group keeps the cut range.
      if (S16 < 10) lo = 1, hi = 3;
      else if (S16 > 0.5 * S14) lo = 3, hi = 6;
      else if (S16 > 0.1 * S14) lo = 2, hi = 3;
    } else if (g == 2) {
      lo = 1, hi = 4;
    } else {
      lo = 1;
      hi = S3 > 0.01 && S3 > 3 * S2 ? 2 : 1;
    }
    kind -= kKindDrop[g];
    const int32_t first = shortl.count();
    for (int32_t level = lo; level <= hi && s == 0; ++level) {
      // Each level starts again from the base set, so levels of one group do not pile up.
      s = work.make(base.set);
      if (s == 0) s = tune_mip_group_setting(env, &shortl, work.set, g, level);
      if (s == 0 && tune_set_size(work.set) > 0) {
        char name[32];
        std::snprintf(name, sizeof name, "short_test%d", shortl.count() + 1);
        s = tune_testlist_add(env, &shortl, work.set, name);
      }
    }
    const int32_t added = shortl.count() - first;
    if (s != 0 || added == 0) continue;
    s = run_short(first, kind);
    if (s != 0 || *tunestat != 0) {
      go = false;
      break;
    }
    score.resize(size_t(shortl.count()), 1e75);
    st.resize(size_t(shortl.count()));
    scores(first, shortl.count(), score, st);
    // The extra one is choice 0. Seven added cut tests give min(3, 8), that is 3.
    options[g] = std::min(kMaxOptions[g], added + 1);
    int32_t best = first;
    for (int32_t j = first + 1; j < shortl.count(); ++j)
      if (score[size_t(j)] < score[size_t(best)]) best = j;
    // The group's best test becomes the base for the next group, which is how settings build up
    // from group to group.
    s = base.make(shortl.sets[size_t(best)]);
  }
  if (go && s == 0) {
    int32_t choice[kGroups] = {0, 0, 0, 0};
    const int32_t first = shortl.count();
    while (s == 0 && tune_next_combination(kGroups, options, choice) == 0) {
      // Combinations start from an empty set rather than from base, so the node LP setting has to
      // be entered again.
      s = work.make(nullptr);
      if (s == 0) s = tune_node_lp_setting(env, &shortl, work.set, node_kind);
      for (int32_t g = 0; g < kGroups && s == 0; ++g)
        if (choice[g] != 0) s = tune_mip_group_setting(env, &shortl, work.set, g, choice[g]);
      if (s == 0 && tune_set_size(work.set) > 0) {
        char name[32];
        std::snprintf(name, sizeof name, "short_test%d", shortl.count() + 1);
        s = tune_testlist_add(env, &shortl, work.set, name);
      }
    }
    if (s == 0 && shortl.count() > first) {
      s = run_short(first, 0);
      if (s != 0 || *tunestat != 0) go = false;
    }
    if (go && s == 0) {
      // Earlier scores used the largest s[1] of their own group only. Scoring everything again
      // with one common value makes tests from different groups comparable.
      score.assign(size_t(shortl.count()), 1e75);
      st.assign(size_t(shortl.count()), TuneTestStats{});
      scores(0, shortl.count(), score, st);
      // Long tests: the best-scoring short tests other than "short1".
      for (int32_t k = 1; k <= 3 && shortl.count() >= 2 && s == 0; ++k) {
        int32_t pick = -1;
        for (int32_t j = 1; j < shortl.count(); ++j)
          if (score[size_t(j)] < 1e75 && (pick < 0 || score[size_t(j)] < score[size_t(pick)])) pick = j;
        if (pick < 0) break;
        if (tune_set_size(shortl.sets[size_t(pick)]) > 0) {
          s = work.make(shortl.sets[size_t(pick)]);
          char name[32];
          std::snprintf(name, sizeof name, "long_test%d", k);
          if (s == 0) s = tune_testlist_add(env, tests, work.set, name);
        }
        // Marks the test as taken, so the next round finds the runner-up.
        score[size_t(pick)] = 1e75;
        // Stops after the first pick whose s[0] is 0: picks with 2 and then 0 give two long tests,
        // not three.
        if (st[size_t(pick)].s[0] == 0) break;
      }
    }
  }
  tune_results_free(&table);
  tune_testlist_free(env, &shortl);
  return s;
}
