#include "zelvo/mip/mipnodelog.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipcuttype.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"

namespace {

constexpr double kBoundLimit = 9.999999999999999e35;  // largest double below 1e36

// Appends formatted text within the buffer.
struct Out {
  char *b;
  size_t size, n = 0;
  void add(const char *fmt, ...) __attribute__((format(printf, 2, 3))) {
    if (n + 1 >= size) return;
    va_list ap;
    va_start(ap, fmt);
    const int k = std::vsnprintf(b + n, size - n, fmt, ap);
    va_end(ap);
    if (k > 0) n = std::min(size - 1, n + size_t(k));
  }
};

void value13(char *out, double v) {
  std::snprintf(out, 14, std::fabs(v) >= 1e7 ? "%13.5e" : "%13.4f", v);
}

void bound_text(char *out, size_t size, int32_t cut_type, int64_t cut_count, double bound) {
  if (cut_type == -1) {
    std::snprintf(out, size, "Cuts: %lld", static_cast<long long>(cut_count));
  } else if (cut_type >= 0 && cut_type < kMipCutTypes) {
    std::snprintf(out, size, "%s: %lld", mipcut_typename(cut_type), static_cast<long long>(cut_count));
  } else if (std::fabs(bound) < 1e7) {
    std::snprintf(out, size, "%13.4f", bound);
  } else if (std::fabs(bound) < kBoundLimit) {
    std::snprintf(out, size, "%13.5e", bound);
  } else {
    std::snprintf(out, size, " ");
  }
}

}  // namespace

void mipnodelog_reduce_cuts(const int32_t *c, int32_t *type, int32_t *count) {
  int32_t t = -2, n = 0;
  for (int k = 0; c != nullptr && k < kMipCutTypes; ++k) {
    if (c[k] <= 0) continue;
    n += c[k];
    t = t == -2 ? k : -1;
  }
  *type = t;
  *count = n;
}

void mipnodelog_format(ZLVENV *env, const MipNodeLogRecord *rec, ZLVLP *lp, int64_t node, int64_t iterations,
                       int64_t nodes_left, double objective, double bound, double best_integer, int32_t lp_status,
                       int32_t kind, int64_t iinf, int32_t heuristic, int32_t sense, int32_t cut_type,
                       int64_t cut_count, int32_t new_incumbent, int32_t has_incumbent, int32_t counts_as_node,
                       char *buffer, size_t size) {
  char objcol[192], best[16] = "", bnd[64], itc[32] = "", gap[32] = "";
  bool blank_best = false;
  if (new_incumbent && heuristic) {
    objcol[0] = 0;
  } else if (new_incumbent) {
    std::snprintf(objcol, sizeof objcol, "%-13s %5d", "     integral", 0);
  } else if (kind == 1) {
    std::snprintf(objcol, sizeof objcol, "%-19s", "   infeasible");
  } else if (kind == 2) {
    std::snprintf(objcol, sizeof objcol, "%-19s", "       cutoff");
  } else if (objective >= 1e75) {
    if (has_incumbent) {
      std::snprintf(objcol, sizeof objcol, "%-19s", "       cutoff");
    } else {
      std::snprintf(objcol, sizeof objcol, "%-19s", "   infeasible");
      blank_best = true;
    }
  } else if (kind == 3 && rec != nullptr && rec->has_solution == 0) {
    char word[128];
    if (lp_status == 0) {
      std::snprintf(word, sizeof word, "no solution");
    } else if (lp_status == 12 || lp_status == 22) {
      std::snprintf(word, sizeof word, "cutoff");
    } else {
      query_getstatstring_short(lp_status == 10 ? 6 : lp_status, word);
    }
    word[19] = 0;
    char field[160];
    if (std::strlen(word) <= 13) std::snprintf(field, sizeof field, "%13s", word);
    else std::snprintf(field, sizeof field, "  %s", word);
    std::snprintf(objcol, sizeof objcol, "%-19s", field);
  } else {
    char in[24] = "     ";
    if (iinf >= 0) std::snprintf(in, sizeof in, "%5lld", static_cast<long long>(iinf));
    std::snprintf(objcol, sizeof objcol, std::fabs(objective) >= 1e7 ? "%13.5e %5s" : "%13.4f %5s", objective, in);
  }
  if (has_incumbent && best_integer < 1e75 && !blank_best) value13(best, best_integer);
  bound_text(bnd, sizeof bnd, cut_type, cut_count, bound);
  if (!heuristic) {
    std::snprintf(itc, sizeof itc, double(iterations) >= 1e8 ? "%8.2e" : "%8.0f", double(iterations));
  }
  if (has_incumbent) {
    if (bound < kBoundLimit) {
      const double g = 100.0 * miputil_reldiff(sense, best_integer, bound);
      if (std::fabs(g) < 999.99) std::snprintf(gap, sizeof gap, "%7.2f%%", g);
      else std::snprintf(gap, sizeof gap, "%8s", "--- ");
    } else if (kind != 3) {
      std::snprintf(gap, sizeof gap, "%7.2f%%", 0.0);
    }
  }
  Out o{buffer, size};
  o.add("%c%6lld%c%5lld %19s %13s %13s %8s %8s", new_incumbent ? '*' : ' ', static_cast<long long>(node),
        heuristic ? '+' : ' ', static_cast<long long>(nodes_left), objcol, best, bnd, itc, gap);
  if (zlvparams_int_or(env, ZLV_PARAM_MIPSEARCH, 0) == 1 && rec != nullptr && lp != nullptr && counts_as_node) {
    if (rec->node_id == 0) {
      o.add("%-16s %c %6lld %6s %6lld", " ", ' ', 0LL, " ", static_cast<long long>(rec->depth));
    } else if (rec->branch_var < 0) {
      const char d = rec->direction == 'C' ? 'C' : rec->direction == 'A' ? 'A' : 'X';
      o.add("%-16s %c %6lld %6lld %6lld", " ", d, static_cast<long long>(rec->node_id),
            static_cast<long long>(rec->parent_id), static_cast<long long>(rec->depth));
    } else {
      char dflt[16];
      const NameSet *names = lp->lpdata != nullptr ? lp->lpdata->colnames : nullptr;
      const char *nm = nameset_name_or_default(names, 'x', rec->branch_var, dflt);
      const size_t len = std::strlen(nm);
      char col[17];
      const size_t shown = len < 16 ? len : 16;
      std::memset(col, ' ', 16 - shown);
      std::memcpy(col + 16 - shown, nm, shown);
      col[16] = 0;
      const unsigned char dc = static_cast<unsigned char>(rec->direction);
      const char d = dc >= 128 ? char(dc) : char(std::toupper(dc));
      o.add("%s %c %6lld %6lld %6lld", col, d, static_cast<long long>(rec->node_id),
            static_cast<long long>(rec->parent_id), static_cast<long long>(rec->depth));
    }
  }
  o.add("\n");
}

void mipnodelog_formatline(ZLVENV *env, const MipNodeLogRecord *rec, ZLVLP *lp, int64_t node, int64_t iterations,
                           int64_t nodes_left, double objective, double bound, double best_integer,
                           int32_t lp_status, int32_t kind, int64_t iinf, int32_t heuristic, int32_t sense,
                           int32_t cut_type, int64_t cut_count, int32_t new_incumbent, int32_t has_incumbent,
                           int32_t counts_as_node) {
  char line[320];
  mipnodelog_format(env, rec, lp, node, iterations, nodes_left, objective, bound, best_integer, lp_status, kind,
                    iinf, heuristic, sense, cut_type, cut_count, new_incumbent, has_incumbent, counts_as_node, line,
                    sizeof line);
  message_printf(env, env_results_channel(env), "%s", line);
  message_flush_channel(env_results_channel(env));
  message_flush_channel(env_log_channel(env));
}

void mipnodelog_format_cutline(int32_t cut_type, int64_t cut_count, char *buffer, size_t size) {
  char bnd[64];
  bound_text(bnd, sizeof bnd, cut_type, cut_count, 0.0);
  std::snprintf(buffer, size, "%c%6s%c%5s %19s %13s %13s %8s %8s\n", ' ', "", ' ', "", "", "", bnd, "", "");
}

void mipnodelog_cutline(ZLVENV *env, int32_t cut_type, int64_t cut_count) {
  char line[160];
  mipnodelog_format_cutline(cut_type, cut_count, line, sizeof line);
  message_printf(env, env_results_channel(env), "%s", line);
  message_flush_channel(env_results_channel(env));
  message_flush_channel(env_log_channel(env));
}

void mipnodelog_found_incumbent(ZLVENV *env, double seconds, double ticks, int32_t sense, double value) {
  const double v = sense * value;
  message_printf(env, env_results_channel(env),
                 std::fabs(v) >= 1e7 ? "Found incumbent of value %.7e after %.2f sec. (%.2f ticks)\n"
                                     : "Found incumbent of value %.6f after %.2f sec. (%.2f ticks)\n",
                 v, seconds, ticks);
}
